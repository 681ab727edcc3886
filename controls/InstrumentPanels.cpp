/*
 * Builds the front plate of an instrument and the display windows on it. The plate keeps a picture
 * of its background with labels, lamps and display outlines baked in; changes only mark it stale,
 * and the next Paint makes it again through MakePicture. A plate too large to keep one draws just
 * the part being painted, and FPictureOrigin tells the widgets where that part lies. WalkControls
 * carries styles down to the children and calls the widgets that draw into the picture, first
 * those under the shading, then those over it. Display windows can follow the plate's style until
 * they are given another.
 */
#include "InstrumentPanels.h"

#include "InstrumentChecks.h"
#include "InstrumentLabels.h"
#include "Maths.h"
#include "StdCtrls.h"
#include "XPBitmapUtils.h"
#include "XPColors.h"
#include "XPGraphics.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

namespace tvk {

namespace {

constexpr TSkinRow kPanelSkins[] = {{L"INSTRUMENT_MOUNTING_HOLE", TSkinKind::skBitmap}};
TSkinCache gPanelSkins(kPanelSkins);
// Belongs to the cached bitmap: it is reset when the cache is released, so that a newly loaded
// hole is prepared again.
bool gHolePrepared = false;

// Every control from Root down (Root included), depth first; windowed
// controls are descended into. With VisibleOnly an invisible control is
// neither visited nor descended into. A visit may free controls (a label's
// new font re-places its parent, whose program may free a sibling): each one
// is reached only while the parent it was listed under still holds it, and
// a parent's rest is passed over once it went. No recursion: a program may
// nest panels as deep as it likes.
template <class F>
void WalkControls(TControl* root, bool visibleOnly, F&& visit) {
  // One parent whose children are being visited. Round is a copy of its child list, made after its
  // own visit, and Next the place in it, so the real list may change during the visits.
  struct TLevel {
    TWinControl* Parent;
    std::unique_ptr<TControlFreeWatch> Watch;
    std::vector<TControl*> Round;
    std::size_t Next = 0;
  };
  // Used as a stack. For a plate holding a window with a label in it and then a lamp, the order is
  // plate, window, label, lamp: the window's level goes on top and is used up before the plate's
  // continues.
  std::vector<TLevel> levels;
  // Visits Control; lists its children when it lives on.
  const auto reach = [&](TControl* control) {
    if (visibleOnly && !control->Visible()) return;
    bool freed = false;
    {
      // The visit may free the control itself; after that it must not be cast or asked for its
      // children.
      const TControlFreeWatch watch(*control);
      visit(control);
      freed = watch.Freed();
    }
    auto* parent = freed ? nullptr : dynamic_cast<TWinControl*>(control);
    if (!parent) return;
    TLevel level{parent, std::make_unique<TControlFreeWatch>(*parent), {}, 0};
    for (int i = 0; i < parent->ControlCount(); ++i) level.Round.push_back(parent->Controls(i));
    levels.push_back(std::move(level));
  };
  // Compares addresses only and does not look into the child, which may already be gone.
  const auto holds = [](const TWinControl& parent, const TControl* child) {
    for (int i = 0; i < parent.ControlCount(); ++i)
      if (parent.Controls(i) == child) return true;
    return false;
  };
  reach(root);
  while (!levels.empty()) {
    TLevel& level = levels.back();
    // A freed parent loses its level here, before its child list would be read below.
    if (level.Watch->Freed() || level.Next == level.Round.size()) {
      levels.pop_back();
      continue;
    }
    TControl* child = level.Round[level.Next++];
    if (holds(*level.Parent, child)) reach(child);  // may add a level: Level is not used after
  }
}

}  // namespace

TBitmap& InstrumentMountingHole() {
  TBitmap& hole = gPanelSkins.Bitmap(0);
  if (!gHolePrepared) {
    hole.SetPixelFormat(TPixelFormat::pf32bit);
    hole.SetTransparent(true);
    gHolePrepared = true;
  }
  return hole;
}

void InstrumentPanelsShutdown() {
  gPanelSkins.Release();
  gHolePrepared = false;
}

// ---- TCustomInstrumentPanel

TCustomInstrumentPanel::TCustomInstrumentPanel(TComponent* owner) : TXPCustomControl(owner) {
  // csAcceptsControls lets a form designer drop controls into the window.
  SetControlStyle(ControlStyle() | csAcceptsControls);
  SetTabStop(false);
  FWidth = 100;
  FHeight = 50;
}

bool TCustomInstrumentPanel::GetInterface(const GUID& iid, void** obj) {
  // Through IInstrumentPostPaint the window's outline is drawn after the plate's shading and
  // grooves; through IInstrumentStyleClient the window hears of a new plate style.
  return AnswerInterfaces<IInstrumentPostPaint, IInstrumentStyleClient>(this, iid, obj) ||
         TXPCustomControl::GetInterface(iid, obj);
}

void TCustomInstrumentPanel::SetDisplayStyle(TDisplayStyle value) {
  if (value == FDisplayStyle) return;
  FDisplayStyle = value;
  // A new style set by the program ends the following of the plate. While a form is being read the
  // flag is left alone, so that reading a style does not clear it.
  if (!(ComponentState() & (csLoading | csReading))) FParentDisplayStyle = false;
  NotifyChildren();
  Invalidate();
}

void TCustomInstrumentPanel::SetParentDisplayStyle(bool value) {
  if (value == FParentDisplayStyle) return;
  FParentDisplayStyle = value;
  // Turned on, this takes the plate's style at once; turned off, PanelStyleChanged returns early
  // and the present style stays.
  FollowPlate();
}

void TCustomInstrumentPanel::Loaded() {
  TXPCustomControl::Loaded();
  FollowPlate();
  // FollowPlate reaches the children only when the style changes, so they are told here in any
  // case.
  NotifyChildren();
}

void TCustomInstrumentPanel::SetParent(TWinControl* parent) {
  TXPCustomControl::SetParent(parent);
  FollowPlate();
}

void TCustomInstrumentPanel::FollowPlate() {
  if (ComponentState() & (csLoading | csReading)) return;
  if (auto* plate = FindInstrumentBackgroundPanel(this, true)) PanelStyleChanged(plate->Style());
}

void TCustomInstrumentPanel::PanelStyleChanged(TInstrumentPanelStyle style) {
  // Windows lower than 20 pixels keep their style even while the flag is set.
  if (!FParentDisplayStyle || Height() < 20) return;
  SetDisplayStyle(DisplayStyleForPanelStyle(style));
  // SetDisplayStyle has just cleared the flag as for a style chosen by the program; without this
  // line the window would follow the plate only once.
  FParentDisplayStyle = true;
}

void TCustomInstrumentPanel::NotifyChildren() {
  // Hidden controls are included, so that they have the right colour when they are shown later.
  WalkControls(this, false, [this](TControl* c) {
    c->Invalidate();
    if (auto* client = Supports<IInstrumentDisplayClient>(c, IInstrumentDisplayClient::Iid))
      client->DisplayStyleChanged(FDisplayStyle);
  });
}

void TCustomInstrumentPanel::PaintToBackground(TCustomInstrumentBackgroundPanel* plate) {
  DrawInstrumentDisplay(plate->Bitmap(), plate->PicturePlace(this), plate->Primary(), FDisplayStyle, false);
}

void TCustomInstrumentPanel::Paint() {
  // Only the part that shows is made: the glass is drawn at its place in the
  // whole rectangle, so what shows looks as the whole picture would.
  const RECT shown = RectWithinReach(Canvas().Handle(), RECT{0, 0, Width(), Height()}, 0);
  if (shown.right <= shown.left || shown.bottom <= shown.top) return;
  TBitmap bitmap;
  bitmap.SetPixelFormat(TPixelFormat::pf32bit);
  bitmap.SetSize(shown.right - shown.left, shown.bottom - shown.top);
  auto* plate = FindInstrumentBackgroundPanel(this, true);
  // Shown or moved, this window is painted without its plate: its outline on the plate is drawn there.
  if (plate) plate->CheckBakedPlaces();
  // With (20, 10) to (120, 40) showing, the bitmap is 100 by 30 and the window's rectangle starts
  // at (-20, -10) in it, which brings the visible part to the bitmap's top-left corner.
  DrawInstrumentDisplay(bitmap, RECT{-shown.left, -shown.top, Width() - shown.left, Height() - shown.top},
                        plate && plate->Primary(), FDisplayStyle, true);
  Canvas().Draw(shown.left, shown.top, bitmap);
}

// ---- TCustomInstrumentBackgroundPanel

namespace {

TCustomInstrumentLabel* MakeCaption(TCustomInstrumentBackgroundPanel* plate, const wchar_t* text, int left, int top,
                                    int width, int height) {
  // Owned by the plate, which frees it. The parent is set last, so the label joins the plate with
  // its text, font and size settled.
  auto* label = new TInstrumentLabel(plate);
  label->SetAutoSize(false);
  label->SetAlignment(TAlignment::taRightJustify);
  label->SetTransparent(true);
  label->Font().SetName(L"Arial");
  label->Font().SetColor(clWhite);
  label->Font().SetSize(7);
  label->Font().SetStyle(fsBold | fsItalic);
  label->SetCaption(text);
  label->SetBounds(left, top, width, height);
  label->SetParent(plate);
  return label;
}

TCustomInstrumentPanel* MakeReadout(TCustomInstrumentBackgroundPanel* plate, int left, int top, int width,
                                    int height) {
  auto* panel = new TCustomInstrumentPanel(plate);
  panel->SetBounds(left, top, width, height);
  // Both callers give a height of 14, below the 20 that PanelStyleChanged asks for, so these
  // windows stay red whatever the plate's style.
  panel->SetDisplayStyle(TDisplayStyle::dsRedLed);
  panel->SetParent(plate);
  return panel;
}

TLabel* MakeReadoutText(TCustomInstrumentBackgroundPanel* plate, TCustomInstrumentPanel* window, int width) {
  // A plain TLabel, not an instrument label: its colour and weight are set here and by SetPrimary,
  // not by the window's display style.
  auto* label = new TLabel(plate);
  label->SetAutoSize(false);
  label->SetAlignment(TAlignment::taLeftJustify);
  label->SetTransparent(true);
  label->Font().SetName(L"Arial");
  label->Font().SetColor(0x0000E6);
  label->Font().SetSize(8);
  label->Font().SetStyle(0);
  label->SetBounds(5, 0, width, 13);
  label->SetParent(window);
  return label;
}

void MarkDesignInvisible(TControl* control) {
  // With this flag a part whose Visible is off disappears at design time as well, where hidden
  // controls are otherwise still shown.
  control->SetControlStyle(control->ControlStyle() | csNoDesignVisible);
}

}  // namespace

TCustomInstrumentBackgroundPanel::TCustomInstrumentBackgroundPanel(TComponent* owner) : TXPCustomExtPanel(owner) {
  Bitmap().SetPixelFormat(TPixelFormat::pf32bit);
  SetKind(TXPExtPanelKind::epkBitmap);
  // The size comes before the children, because the title's place is worked out from it: 724 by 50
  // puts the title at (414, 30).
  FHeight = 50;
  FWidth = 724;
  FCoreName = L"CoreName";
  FTitle = L"Instrument Title";
  FLabel_Caption_CoreName = MakeCaption(this, L"CORE", 120, 7, 30, 13);
  FLabel_Caption_JTAG = MakeCaption(this, L"JTAG", 32, 7, 40, 13);
  FLabel_Title = MakeCaption(this, L"Instrument Title", Width() - 310, Height() - 20, 260, 14);
  // Distance of the title's top-left corner from the plate's right and bottom edges, here 310 and
  // 20. Resize places the title by it.
  FTitleAnchor = POINT{Width() - FLabel_Title->Left(), Height() - FLabel_Title->Top()};
  FPanel_CoreName = MakeReadout(this, 155, 6, 500, 14);
  FPanel_JTAG = MakeReadout(this, 75, 6, 35, 14);
  FLabel_CoreName = MakeReadoutText(this, FPanel_CoreName, 480);
  FLabel_CoreName->SetCaption(FCoreName);
  FLabel_JTAG = MakeReadoutText(this, FPanel_JTAG, 35);
  auto* lamp = new TInstrumentCheckBox(this);
  lamp->SetBounds(660, 8, 13, 13);
  // Disabled, the box is a lamp only: it takes no clicks and is switched by SetPrimary.
  lamp->SetEnabled(false);
  lamp->SetParent(this);
  FCheckBox_Primary = lamp;
  for (TControl* c : {static_cast<TControl*>(FPanel_CoreName), static_cast<TControl*>(FPanel_JTAG),
                      static_cast<TControl*>(FLabel_Caption_CoreName), static_cast<TControl*>(FLabel_Caption_JTAG),
                      static_cast<TControl*>(FLabel_Title), FCheckBox_Primary})
    MarkDesignInvisible(c);
  UpdateJtagText();
  SetDoubleBuffered(true);
  // Comes last, because the style is handed down to the children, which must exist by now.
  SetStyle(FInstrumentPanelStyle);
}

// An unchanged value is not skipped: the constructor passes the present one to have the colour and
// the children set up.
void TCustomInstrumentBackgroundPanel::SetStyle(TInstrumentPanelStyle value) {
  FInstrumentPanelStyle = value;
  FBackgroundColor = InstrumentStyleColor(value);
  UpdateChildControls();
}

void TCustomInstrumentBackgroundPanel::SetCoreName(const WideString& value) {
  FCoreName = value;
  FLabel_CoreName->SetCaption(value);
  FLabel_CoreName->Invalidate();
}

// Port 2 with ID 5 shows as 2/5; a negative port is left out and gives just 5.
void TCustomInstrumentBackgroundPanel::UpdateJtagText() {
  WideString text = std::to_wstring(FJtagID);
  if (FPortID >= 0) text = std::to_wstring(FPortID) + L"/" + text;
  FLabel_JTAG->SetCaption(text);
  FLabel_JTAG->Invalidate();
}

void TCustomInstrumentBackgroundPanel::SetJtagID(int value) {
  FJtagID = value;
  UpdateJtagText();
}

void TCustomInstrumentBackgroundPanel::SetPortID(int value) {
  FPortID = value;
  UpdateJtagText();
}

void TCustomInstrumentBackgroundPanel::SetTitle(const WideString& value) {
  FTitle = value;
  FLabel_Title->SetCaption(value);
  FLabel_Title->Invalidate();
}

void TCustomInstrumentBackgroundPanel::SetPrimary(bool value) {
  FPrimary = value;
  // The cast holds because the constructor makes this control a TInstrumentCheckBox.
  static_cast<TInstrumentCheckBox*>(FCheckBox_Primary)->SetChecked(value);
  for (TLabel* label : {FLabel_CoreName, FLabel_JTAG}) {
    // A TColor has red in its low byte: 0x1018FF is full red with a little green and blue,
    // 0x0000E6 a slightly darker pure red.
    label->Font().SetStyle(value ? TFontStyles(fsBold) : TFontStyles(0));
    label->Font().SetColor(value ? 0x1018FF : 0x0000E6);
  }
  // Red LED windows and the plate's outlines of them light up.
  FPanel_CoreName->Invalidate();
  FPanel_JTAG->Invalidate();
  UpdateBackgroundImage();
}

void TCustomInstrumentBackgroundPanel::SetShowJTAG(bool value) {
  FShowJTAG = value;
  FPanel_JTAG->SetVisible(value);
  FLabel_Caption_JTAG->SetVisible(value);
  UpdateBackgroundImage();
  Invalidate();
}

void TCustomInstrumentBackgroundPanel::SetShowCoreName(bool value) {
  FShowCoreName = value;
  FPanel_CoreName->SetVisible(value);
  FLabel_Caption_CoreName->SetVisible(value);
  // The primary lamp has no switch of its own and comes and goes with the core name.
  FCheckBox_Primary->SetVisible(value);
  UpdateBackgroundImage();
  Invalidate();
}

void TCustomInstrumentBackgroundPanel::SetShowTitle(bool value) {
  FShowTitle = value;
  FLabel_Title->SetVisible(value);
  UpdateBackgroundImage();
  Invalidate();
}

void TCustomInstrumentBackgroundPanel::SetShowGrooves(bool value) {
  FShowGrooves = value;
  UpdateBackgroundImage();
  Invalidate();
}

void TCustomInstrumentBackgroundPanel::SetShowMountingHoles(bool value) {
  FShowMountingHoles = value;
  UpdateBackgroundImage();
  Invalidate();
}

// Only marks the picture stale; it is made at the next paint, so several changes in a row cost one
// rebuild. While a form is being read nothing is marked, and Loaded does it at the end.
void TCustomInstrumentBackgroundPanel::UpdateBackgroundImage() {
  if (Loading()) return;
  FBkgndValid = false;
  FShownPlacesKnown = false;
  Invalidate();
}

void TCustomInstrumentBackgroundPanel::UpdateChildControls() {
  WalkControls(this, false, [this](TControl* c) {
    c->Invalidate();
    if (auto* client = Supports<IInstrumentStyleClient>(c, IInstrumentStyleClient::Iid))
      client->PanelStyleChanged(FInstrumentPanelStyle);
  });
  UpdateBackgroundImage();
  Invalidate();
}

void TCustomInstrumentBackgroundPanel::Loaded() {
  TXPCustomExtPanel::Loaded();
  // The sizes read did not move the title: it takes its distance to the right
  // edge now, and its place above the bottom one.
  FLabel_Title->SetBounds(Width() - FTitleAnchor.x, Height() - 20, FLabel_Title->Width(), FLabel_Title->Height());
  // For a plate read as 900 wide, the title still stood at 414 while the anchor kept 310: it moves
  // to 590, and the anchor is taken afresh from there.
  FTitleAnchor = POINT{Width() - FLabel_Title->Left(), Height() - FLabel_Title->Top()};
  FBkgndValid = false;
  UpdateChildControls();
}

// Lists what MakePicture bakes, in the same walk order, with places in the plate's coordinates. At
// design time nothing is baked, so the list is empty.
std::vector<std::pair<const TControl*, RECT>> TCustomInstrumentBackgroundPanel::BakedPlaces() {
  std::vector<std::pair<const TControl*, RECT>> places;
  if (ComponentState() & csDesigning) return places;
  WalkControls(this, true, [&](TControl* ctl) {
    if (ctl == this || (!Supports<IInstrumentPrePaint>(ctl, IInstrumentPrePaint::Iid) &&
                        !Supports<IInstrumentPostPaint>(ctl, IInstrumentPostPaint::Iid)))
      return;
    const POINT p = ctl->ClientToParent(POINT{0, 0}, this);
    places.emplace_back(ctl, RECT{p.x, p.y, p.x + ctl->Width(), p.y + ctl->Height()});
  });
  return places;
}

// Place of a control in the picture being made, which may start elsewhere than the plate: a
// control at x 160 lies at 60 when the origin is at 100. The sums are done in 64 bits and clamped,
// as they could leave the range of an int.
RECT TCustomInstrumentBackgroundPanel::PicturePlace(TControl* control) {
  const POINT p = control->ClientToParent(POINT{0, 0}, this);
  const std::int64_t left = std::int64_t(p.x) - FPictureOrigin.x, top = std::int64_t(p.y) - FPictureOrigin.y;
  return RECT{ClampSize(left, INT_MIN, INT_MAX), ClampSize(top, INT_MIN, INT_MAX),
              ClampSize(left + control->Width(), INT_MIN, INT_MAX), ClampSize(top + control->Height(), INT_MIN, INT_MAX)};
}

// Also stores the present list, so a second call right after a change answers true: ask once for
// each check. The stored pointers are only compared, since an old control may be gone.
bool TCustomInstrumentBackgroundPanel::BakedPlacesKept() {
  const auto places = BakedPlaces();
  const bool same =
      std::equal(places.begin(), places.end(), FBakedPlaces.begin(), FBakedPlaces.end(),
                 [](const auto& a, const auto& b) { return a.first == b.first && EqualRect(&a.second, &b.second); });
  FBakedPlaces = places;
  return same;
}

void TCustomInstrumentBackgroundPanel::CheckBakedPlaces() {
  // The whole plate is invalidated: the part outside this paint shows the new
  // picture next. A widget that moved or hid leaves its outline beside the
  // rectangle the system repaints.
  if (std::int64_t(Width()) * Height() > kMaxKeptPicturePixels) {
    // BakedPlacesKept stands first so that the list is stored even while FShownPlacesKnown is
    // false, when there is no earlier paint to correct.
    if (!BakedPlacesKept() && FShownPlacesKnown) Invalidate();
  } else if (FBkgndValid && !BakedPlacesKept()) {
    // Reached only with a valid picture; for a stale one the comparison is skipped, as
    // RebuildBackground takes a new list anyway.
    UpdateBackgroundImage();
  }
}

void TCustomInstrumentBackgroundPanel::Paint() {
  if (std::int64_t(Width()) * Height() > kMaxKeptPicturePixels) {
    PaintShownPart();
    return;
  }
  CheckBakedPlaces();
  if (!FBkgndValid) RebuildBackground();
  TXPCustomExtPanel::Paint();
}

// Leaves the title alone while it does not exist yet or a form is being read; in the second case
// Loaded places it.
void TCustomInstrumentBackgroundPanel::Resize() {
  // The title keeps its place at the right and bottom edges.
  if (FLabel_Title && !Loading())
    FLabel_Title->SetBounds(Width() - FTitleAnchor.x, Height() - FTitleAnchor.y, FLabel_Title->Width(),
                            FLabel_Title->Height());
  TXPCustomExtPanel::Resize();
}

void TCustomInstrumentBackgroundPanel::WMSize(TMessage& message) {
  TVK_INHERITED(message);
  UpdateBackgroundImage();
}

void TCustomInstrumentBackgroundPanel::RebuildBackground() {
  MakePicture(POINT{0, 0}, Width(), Height(), true);
  // Taken right after the picture is made, so that the next CheckBakedPlaces compares with what is
  // in it.
  FBakedPlaces = BakedPlaces();
  FBkgndValid = true;
}

void TCustomInstrumentBackgroundPanel::PaintShownPart() {
  if (OnPaint) {
    TXPCustomExtPanel::Paint();
    return;
  }
  // The softening of holes and widgets reads the pixels around what it
  // changes: made this far past what shows, its edges leave no trace there.
  const RECT part = RectWithinReach(Canvas().Handle(), RECT{0, 0, Width(), Height()}, kDrawingReach);
  if (part.right <= part.left || part.bottom <= part.top) return;
  // Runs before the flag is set: the first paint only stores the list and asks for no further
  // repaint of the whole plate.
  CheckBakedPlaces();
  FShownPlacesKnown = true;
  TBitmap& picture = Bitmap();
  // MakePicture quiets the bitmap for itself; this outer scope covers the SetSize(0, 0) of the
  // clean-up.
  TValueScope<TNotifyEvent> quiet(picture.OnChange, nullptr);
  // The bitmap holds only a part and then nothing, so a plate later shrunk below the limit has to
  // build a full picture.
  FBkgndValid = false;
  // The clean-up has to run also when the drawing raises: an origin left behind would shift later
  // calls of PicturePlace.
  TryFinally(
      [&] {
        MakePicture(POINT{part.left, part.top}, part.right - part.left, part.bottom - part.top, false);
        Canvas().Draw(part.left, part.top, picture);
      },
      [&] {
        // The plate keeps no picture of its own at this size.
        FPictureOrigin = POINT{0, 0};
        picture.SetSize(0, 0);
      });
}

// The layers go on in a fixed order: gradient, holes, pre-paint widgets, shading, grooves,
// post-paint widgets. Labels and lamps are thus shaded together with the plate, while display
// outlines lie over the shading and the grooves.
void TCustomInstrumentBackgroundPanel::MakePicture(POINT origin, int width, int height, bool whole) {
  TBitmap& picture = Bitmap();
  // Drawing into the picture must not ask for another paint.
  TValueScope<TNotifyEvent> quiet(picture.OnChange, nullptr);
  FPictureOrigin = origin;
  const int w = Width(), h = Height();
  // The plate's point (x, y) lies at (x - ox, y - oy) of the picture.
  const int ox = origin.x, oy = origin.y;
  picture.SetPixelFormat(TPixelFormat::pf32bit);
  picture.SetSize(width, height);
  TCanvas& canvas = picture.Canvas();
  const TColor c = FBackgroundColor, d = ScaleColor(FBackgroundColor, 0.8);
  // On a plate 724 wide the gradient ends at Round(506.8), which is 507. The rest is filled with
  // d, the gradient's second colour, so that no step shows where they meet.
  const int x = int(Round(w * 0.7));
  DrawGradientRect(canvas.Handle(), RECT{-ox, -oy, x - ox, h - oy}, c, d, true);
  canvas.Brush().SetColor(d);
  canvas.FillRect(RECT{x - ox, -oy, w - ox, h - oy});
  if (FShowMountingHoles) {
    TBitmap& hole = InstrumentMountingHole();
    // The centres are in the plate's coordinates, for 724 by 50 at (11, 10), (712, 10), (11, 40)
    // and (712, 40); ox and oy are taken off afterwards.
    for (POINT centre : {POINT{11, 10}, POINT{w - 12, 10}, POINT{11, h - 10}, POINT{w - 12, h - 10}}) {
      int left = centre.x - hole.Width() / 2 - ox, top = centre.y - hole.Height() / 2 - oy;
      canvas.Draw(left, top, hole);
      SmoothBitmapRect(picture, left - 2, top - 2, left + hole.Width() + 2, top + hole.Height() + 2, 20);
    }
  }
  const bool designing = ComponentState() & csDesigning;
  // At design time the widgets stay out of the picture and paint themselves.
  if (!designing)
    WalkControls(this, true, [this](TControl* ctl) {
      if (auto* pre = Supports<IInstrumentPrePaint>(ctl, IInstrumentPrePaint::Iid)) pre->PaintToBackground(this);
    });
  // A part hands over its origin, because its first pixel is not the plate's first one.
  if (whole) RandomShadeFilter(picture, 10, 20, 0.002);
  else PlacedShadeFilter(picture, origin, 10, 20, 0.002);
  if (FShowGrooves) {
    // Each groove is three columns: one darkened, one black, one lightened. On a plate 724 wide
    // the black ones are at 38 and 685. The factors are 0.63 and 1.17 for the left groove, 0.7 and
    // 1.3 for the right one.
    for (auto [gx, f] : {std::pair{38 - ox, 0.9}, std::pair{w - 39 - ox, 1.0}})
      for (int y = 0; y < height; ++y) {
        canvas.SetPixel(gx - 1, y, ScaleColor(canvas.Pixel(gx - 1, y), 0.7 * f));
        canvas.SetPixel(gx, y, clBlack);
        canvas.SetPixel(gx + 1, y, ScaleColor(canvas.Pixel(gx + 1, y), 1.3 * f));
      }
  }
  if (!designing)
    WalkControls(this, true, [this](TControl* ctl) {
      if (auto* post = Supports<IInstrumentPostPaint>(ctl, IInstrumentPostPaint::Iid)) post->PaintToBackground(this);
    });
  ++FBuildCount;
}

TVK_MESSAGE_MAP(TCustomInstrumentBackgroundPanel, {WM_SIZE, &TCustomInstrumentBackgroundPanel::WMSize})

}  // namespace tvk
