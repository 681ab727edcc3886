/*
 * Stacks sections along one axis of a panel, with a draggable bar after each visible section but
 * the last, and lets sections collapse to buttons at the panel's edge. Each section carries a size
 * coefficient; a layout pass turns the coefficients of the visible sections into pixel sizes,
 * places windows and bars, then the collapse and expand buttons. A drag writes a proposed bar
 * position, the resize mode turns that into new coefficients, and the same layout pass applies
 * them. Program code can run inside nearly any step and free controls, so flags block re-entry and
 * watches detect freed objects. Sizes, visibility and collapsed states can be kept in the registry
 * by section index.
 */
#include "XPSplit.h"

#include "Application.h"
#include "Forms.h"
#include "InstrumentTypes.h"
#include "Maths.h"
#include "Registry.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <deque>
#include <memory>
#include <utility>

namespace tvk {

// Null unless the program sets it. When set, it supplies the base path and LayoutKey appends
// FRegistryKey, or failing that the owner's class name, or the panel's name. When null,
// FRegistryKey alone is the key, and an empty one means that no layout is loaded or saved.
void (*SectionsRegistryBase)(WideString& basePath) = nullptr;

namespace {

// Coefficient sums at or below this count as zero, so nothing is divided by them. It serves both
// scales in use: fractions near 1 in proportional mode and pixel lengths in the other modes.
constexpr double kEpsilon = 0.000001;

// Length x Coef / Weight rounded: the quotient first, so a huge coefficient
// cannot overflow the product, and held to a size's range (either sign).
int ShareOf(std::int64_t length, double coef, double weight) {
  // A length of 400 with coefficient 0.25 out of a weight of 1 gives 100; pixel coefficients work
  // as well, since 100 out of 400 is the same quotient.
  const double share = double(length) * (coef / weight);
  // 0 / 0 gives NaN, which clamp passes through because its comparisons are false; converting it
  // to int would be undefined.
  if (std::isnan(share)) return 0;
  return int(Round(std::clamp(share, -double(kMaxSize), double(kMaxSize))));
}

}  // namespace

// ---- TXPSectionSplitter

TXPSectionSplitter::TXPSectionSplitter(TXPCustomSection* section) : TGraphicControl(section), FSection(section) {
  FHeight = 5;
  SetCursor(crVSplit);
}

// A drag still running is ended with the bar: its line is erased and the key handler, which
// captures this object, is let go.
TXPSectionSplitter::~TXPSectionSplitter() { StopSizing(); }

void TXPSectionSplitter::SetTransparent(bool value) {
  if (value == FTransparent) return;
  FTransparent = value;
  Invalidate();
}

// True for a panel whose sections lie side by side: the bar then stands upright and moves along x.
// Each layout pass sets it from the panel's direction, so a value set by hand lasts until the next
// pass.
void TXPSectionSplitter::SetVertical(bool value) {
  FVertical = value;
  SetCursor(value ? crHSplit : crVSplit);
}

void TXPSectionSplitter::Paint() {
  if (OnPaint) CallHandler(OnPaint, this);
  else if (!FTransparent) {
    Canvas().Brush().SetColor(Color());
    Canvas().FillRect(ClientRect());
  }
}

// The mouse's distance from the press point along the drag axis, in the bar's own coordinates. It
// shrinks again when the bar itself moves, which MouseMove makes up for.
int TXPSectionSplitter::ParentOffset(int x, int y) const {
  return FVertical ? x - FDownPos.x : y - FDownPos.y;
}

// Inverts pixels, so the first call shows the line and the second erases it. Both calls must find
// the same FNewSize, or the old line stays on the screen; callers therefore erase before they
// change the position and draw again afterwards. Without an active drag neither the screen nor
// FLineVisible changes.
void TXPSectionSplitter::DrawLine() {
  if (!FDrag.Active()) return;
  FLineVisible = !FLineVisible;
  auto invert = [this](TXPSectionSplitter* s) {
    if (FVertical) FDrag.Invert(RECT{s->FNewSize, s->Top(), s->FNewSize + s->Width(), s->Top() + s->Height()});
    else FDrag.Invert(RECT{s->Left(), s->FNewSize, s->Left() + s->Width(), s->FNewSize + s->Height()});
  };
  // With extended resize the lines of all visible bars are inverted, each at its own FNewSize.
  // Preview must have filled those in before the first line is drawn.
  TXPCustomSectionsPanel* panel = FSection->Panel();
  if (!panel || !panel->FExtendedResize) {
    invert(this);
    return;
  }
  for (TXPCustomSection* s : panel->VisibleSections())
    if (s->FSplitter->Visible()) invert(s->FSplitter);
}

void TXPSectionSplitter::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TGraphicControl::MouseDown(button, shift, x, y);
  if (button != TMouseButton::mbLeft || !Parent()) return;
  // The program's OnMouseDown may have let another window take the mouse: the
  // press is over then, and no drag starts without a button held.
  if (!(ControlState() & csLButtonDown)) return;
  FInSizing = true;
  FDownPos = POINT{x, y};
  // Despite the names, FOrigTop is the bar's position along the panel (its left edge in a
  // horizontal one) and FOrigHeight the section's extent. Adjacent mode computes each move from
  // these starting values, so they must be taken before anything moves.
  FOrigTop = Position();
  if (TXPCustomSectionsPanel* panel = FSection->Panel())
    for (TXPCustomSection* s : panel->SectionList()) s->FOrigHeight = s->Extent();
  // FNewSize is a position of the bar, not a size: the section's new extent is FNewSize minus the
  // section's own position.
  FNewSize = FOrigTop;
  // Applied is where the bar is now, whatever an earlier drag left.
  FOldSize = FOrigTop;
  // Escape applies the position the line shows; other keys go to the focused control.
  // Only a call: ending the drag frees this handler while it runs.
  FDrag.Begin(*this, FResizeStyle == TResizeStyle::rsPattern,
              [this](TObject* sender, WORD& key, TShiftState sh) { KeyDuringDrag(sender, key, sh); });
  if (TXPCustomSectionsPanel* panel = FSection->Panel(); panel && panel->FExtendedResize) panel->Preview(FSection);
  if (FResizeStyle == TResizeStyle::rsLine || FResizeStyle == TResizeStyle::rsPattern) DrawLine();
}

// Turns the mouse position into a proposed bar position, lets OnCanResize limit or refuse it, then
// shows or applies it. With the bar at 100, pressed at y = 2 and now at y = 12, the proposal is
// 110. If the bar has already moved to 110, the same screen point reads y = 2 and the offset is 0,
// but Position() - FOrigTop adds the 10 back.
void TXPSectionSplitter::MouseMove(TShiftState shift, int x, int y) {
  TGraphicControl::MouseMove(shift, x, y);
  if (!FInSizing) return;
  // The bar may have moved under the mouse (rsUpdate): measure from its start.
  int proposed = FOrigTop + ParentOffset(x, y) + (Position() - FOrigTop);
  bool accept = true;
  if (OnCanResize) CallHandler(OnCanResize, this, proposed, accept);
  if (!accept) return;
  const bool line = FResizeStyle == TResizeStyle::rsLine || FResizeStyle == TResizeStyle::rsPattern;
  // The old line has to go while FNewSize still holds the place it was drawn at.
  if (line && FLineVisible) DrawLine();
  FNewSize = proposed;
  if (TXPCustomSectionsPanel* panel = FSection->Panel(); panel && panel->FExtendedResize) panel->Preview(FSection);
  if (FResizeStyle == TResizeStyle::rsUpdate) ApplyMove();
  if (line) DrawLine();
}

void TXPSectionSplitter::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  // Read first, because StopSizing clears the flag before the move is applied.
  const bool sizing = FInSizing;
  // The drag ends whatever OnMouseUp raises; the error goes on.
  TryFinally([&] { TGraphicControl::MouseUp(button, shift, x, y); }, [this] { StopSizing(); });
  // Applied after the drag has ended, so the inverted line is off the screen before the layout
  // changes the pixels under it.
  if (sizing) ApplyMove();
}

// Does nothing when the bar is already where the last applied move put it, so a click without
// movement raises no OnMoved. FOldSize is updated after the handler returns; a handler that throws
// leaves the move counted as not applied.
void TXPSectionSplitter::ApplyMove() {
  if (FNewSize == FOldSize) return;
  // The repaint and the layout OnMoved runs raise the program's handlers, which
  // may free this bar's section: nothing of the bar is touched after that.
  const TControlFreeWatch watch(*this);
  if (Parent() && Parent()->HandleAllocated()) UpdateWindow(Parent()->Handle());
  if (watch.Freed()) return;
  if (OnMoved) CallHandler(OnMoved, this);
  if (watch.Freed()) return;
  FOldSize = FNewSize;
}

void TXPSectionSplitter::KeyDuringDrag(TObject* sender, WORD& key, TShiftState shift) {
  if (key != VK_ESCAPE) return FDrag.PassKey(sender, key, shift);
  EndAsEscape();
}

// Shared by the Escape key and a lost capture. Unlike ApplyMove it raises OnMoved even when the
// position did not change. The drag is stopped first, so a capture loss that arrives meanwhile
// finds FInSizing false and does nothing.
void TXPSectionSplitter::EndAsEscape() {
  StopSizing();
  const TControlFreeWatch watch(*this);
  if (OnMoved) CallHandler(OnMoved, this);
  if (watch.Freed()) return;
  FOldSize = FNewSize;
}

void TXPSectionSplitter::CaptureLost() {
  if (FInSizing) EndAsEscape();
}

// May be called at any time; without a drag it returns at once. The line is erased before
// FDrag.End because DrawLine does nothing once the drag is inactive.
void TXPSectionSplitter::StopSizing() {
  if (!FInSizing) return;
  FInSizing = false;
  if (FLineVisible) DrawLine();
  FDrag.End();
}

// ---- TXPCustomSection

TXPCustomSection::TXPCustomSection(TComponent* owner) : TXPNonFlickingControl(owner) {
  // The section owns its bar, but SetParent makes the bar a sibling inside the same panel, since
  // it lies beyond the section's edge. The two handlers below route the bar's limits and its moves
  // back through the section to the panel.
  FSplitter = new TXPSectionSplitter(this);
  SetControlStyle(ControlStyle() | csAcceptsControls);
  FSplitter->SetHeight(5);
  FSplitter->SetMinSize(50);
  FSplitter->SetTransparent(true);
  FSplitter->OnCanResize = [this](TObject* s, int& n, bool& a) { SplitterCanResize(s, n, a); };
  FSplitter->OnMoved = [this](TObject* s) { SplitterMoved(s); };
  SetTabStop(false);
  FWidth = 185;
  FHeight = 41;
}

TXPCustomSection::~TXPCustomSection() {
  TXPCustomSectionsPanel* panel = Panel();
  if (!panel) return;
  // ComputeSizes looks this pointer up among the visible sections, so it must not name a section
  // that is gone.
  if (panel->FLastResized == this) panel->FLastResized = nullptr;
  // Freed in place, it leaves as a removed section does: the others take its room and the
  // collapsed ones their buttons now, not at the next layout.
  if (!panel->IsDestroying()) panel->RemoveSection(this);
}

// NaN is ignored, since clamp would let it through and it would spoil every sum it enters. No
// layout runs here; the value counts from the next one.
void TXPCustomSection::SetSizeCoef(double value) {
  if (!std::isnan(value)) FSizeCoef = std::clamp(value, 0.0, kMaxSizeCoef);
}

// Found from the parent at each call, so there is no pointer to keep in step. Null while the
// section has no parent or stands in another kind of control.
TXPCustomSectionsPanel* TXPCustomSection::Panel() const { return dynamic_cast<TXPCustomSectionsPanel*>(Parent()); }

// The size along the stacking direction: width in a horizontal panel, otherwise height, also when
// there is no panel.
int TXPCustomSection::Extent() const {
  TXPCustomSectionsPanel* panel = Panel();
  return panel && panel->FHorizontal ? Width() : Height();
}

int TXPCustomSection::Position() const {
  TXPCustomSectionsPanel* panel = Panel();
  return panel && panel->FHorizontal ? Left() : Top();
}

void TXPCustomSection::SetShowBorder(bool value) {
  FShowBorder = value;
  // The border takes one pixel from each side of the children's area (AdjustClientRect), so they
  // must be aligned again when it comes or goes.
  Realign();
  Invalidate();
}

void TXPCustomSection::AdjustClientRect(RECT& rect) {
  TXPNonFlickingControl::AdjustClientRect(rect);
  if (FShowBorder) InflateRect(&rect, -1, -1);
}

void TXPCustomSection::SetBorderColor(TColor value) {
  FBorderColor = value;
  if (FShowBorder) Invalidate();
}

void TXPCustomSection::SetParent(TWinControl* parent) {
  if (parent == Parent()) return;
  // Taken before the parent changes, since Panel() follows the parent. The old panel closes the
  // gap first, then the bar follows the section and takes the new panel's style and width, and the
  // new panel makes room. Inside an update scope both layouts wait for its end.
  TXPCustomSectionsPanel* old = Panel();
  TXPNonFlickingControl::SetParent(parent);
  if (old) {
    old->NormalizeCoefs();
    old->Rearrange();
  }
  FSplitter->SetParent(parent);
  if (TXPCustomSectionsPanel* panel = Panel()) {
    FSplitter->SetResizeStyle(panel->FResizeStyle);
    FSplitter->SetHeight(panel->FSplitterWidth);
    panel->NormalizeCoefs();
    panel->Rearrange();
  }
}

void TXPCustomSection::ValidateContainer(TWinControl* container) {
  TXPNonFlickingControl::ValidateContainer(container);
  // Sections without an owner are let through whatever the container is.
  if (Owner() && !dynamic_cast<TXPCustomSectionsPanel*>(container))
    throw Exception(ClassName() + L" can be inserted only in TXPCustomSectionsPanel.");
}

// A size set from outside becomes a coefficient, so the next layout keeps it. While loading or
// during a layout pass the bounds are a result and not a request, and are not fed back.
void TXPCustomSection::SetBounds(int left, int top, int width, int height) {
  if (!LivesThrough(*this, [&] { TXPNonFlickingControl::SetBounds(left, top, width, height); })) return;
  TXPCustomSectionsPanel* panel = Panel();
  if (!panel || (ComponentState() & (csLoading | csReading)) || panel->FInRearranging) return;
  const int a = panel->AvailableLength();
  if (a <= 0) return;
  // With 400 pixels available, a section set to 200 gets 0.5. Two resizable others at 0.25 and
  // 0.75 are then multiplied by (1 - 0.5) / 1, giving 0.125 and 0.375, so the total is 1 again.
  // Sections that are not resizable count as fixed and keep their coefficient.
  FSizeCoef = double(Extent()) / a;
  double fixed = FSizeCoef, others = 0;
  auto visible = panel->VisibleSections();
  for (TXPCustomSection* s : visible)
    if (s != this) (s->FResizeable ? others : fixed) += s->FSizeCoef;
  if (others > 0)
    for (TXPCustomSection* s : visible)
      if (s != this && s->FResizeable) s->FSizeCoef *= (1 - fixed) / others;
  panel->Rearrange();
}

// Virtual so that the collapsible section can expand itself before this layout runs. Showing the
// bar here is provisional: the layout hides it again if the section turns out to be the last
// visible one.
void TXPCustomSection::VisibleChanged() {
  FSplitter->SetVisible(Visible());
  if (TXPCustomSectionsPanel* panel = Panel()) panel->Rearrange();
}

void TXPCustomSection::CMVisibleChanged(TMessage& message) {
  TVK_INHERITED(message);
  VisibleChanged();
}

void TXPCustomSection::Resize() {
  TXPNonFlickingControl::Resize();
  // The border is drawn when the background is erased; without a full repaint the old edge would
  // stay inside a section that has grown.
  Invalidate();
}

void TXPCustomSection::WMEraseBkgnd(TMessage& message) {
  // The inherited erase fills the background first, otherwise it would paint over the border.
  TVK_INHERITED(message);
  if (FShowBorder && message.WParam) {
    RECT r = ClientRect();
    HBRUSH b = CreateSolidBrush(ColorToRGB(FBorderColor));
    FrameRect(reinterpret_cast<HDC>(message.WParam), &r, b);
    DeleteObject(b);
  }
}

// Limits a proposed bar position. Moving back stops at the section's start plus its minimum size.
// Moving on stops where the sections after it can give no more: in a panel 400 long with no
// margin, a bar of 5 and one following section with a minimum of 50, the limit is 345, so the bar
// takes 345 to 350 and the section the rest.
void TXPCustomSection::SplitterCanResize(TObject*, int& newSize, bool& accept) {
  TXPCustomSectionsPanel* panel = Panel();
  accept = FResizeable && panel;
  if (!accept) return;
  const int pos = FSplitter->Position();
  if (newSize < pos) {
    newSize = std::max(newSize, Position() + (FResizeable ? FMinSize : Extent()));
  } else {
    const int clientExtent = panel->FHorizontal ? panel->ClientWidth() : panel->ClientHeight();
    const int farMargin = panel->FHorizontal ? panel->GetRightMargin() : panel->GetBottomMargin();
    newSize = std::min(newSize, clientExtent - farMargin - panel->FSplitterWidth - panel->SectionsLimit(this));
  }
}

// The order matters. FLastResized makes the layout honour the dragged size exactly, RecomputeCoefs
// reads the bar's new position while the sections still have their old bounds, and Rearrange then
// moves them and clears FLastResized.
void TXPCustomSection::SplitterMoved(TObject*) {
  TXPCustomSectionsPanel* panel = Panel();
  if (!panel) return;
  panel->FLastResized = this;
  panel->RecomputeCoefs(this);
  panel->NormalizeCoefs();
  panel->Rearrange();
}

TVK_MESSAGE_MAP(TXPCustomSection, {CM_VISIBLECHANGED, &TXPCustomSection::CMVisibleChanged},
                {WM_ERASEBKGND, &TXPCustomSection::WMEraseBkgnd})

// ---- TXPCustomSectionsPanel

TXPCustomSectionsPanel::TXPCustomSectionsPanel(TComponent* owner) : TXPNonFlickingControl(owner) {
  SetControlStyle(ControlStyle() | csAcceptsControls);
  FWidth = 185;
  FHeight = 185;
  SetTabStop(false);
}

TXPCustomSectionsPanel::~TXPCustomSectionsPanel() {
  SaveLayoutAsItGoes();
  FLastResized = nullptr;
  BeginUpdate();  // no layout while the sections go
}

// The first call wins. The collapsible panel calls it from its own destructor, while its virtual
// methods still apply, and the call from this class's destructor then finds the flag set.
void TXPCustomSectionsPanel::SaveLayoutAsItGoes() {
  if (!FSaveInRegistry || FSavedAsItGoes) return;
  FSavedAsItGoes = true;
  try {
    SaveLayout();
  } catch (...) {
    // A layout that cannot be kept is not worth failing the destruction for.
  }
}

void TXPCustomSectionsPanel::CreateParams(TCreateParams& params) {
  TXPNonFlickingControl::CreateParams(params);
  params.Style |= WS_CLIPCHILDREN;
  params.WindowClassStyle &= ~UINT(CS_HREDRAW | CS_VREDRAW);
}

// Bars are admitted beside sections because each section puts its bar into the panel as a sibling.
void TXPCustomSectionsPanel::ValidateInsert(TControl* control) {
  TXPNonFlickingControl::ValidateInsert(control);
  if (!dynamic_cast<TXPCustomSection*>(control) && !dynamic_cast<TXPSectionSplitter*>(control))
    throw Exception(control->ClassName() + L" can't be inserted into " + ClassName() + L".");
}

// The order of the child controls is the layout order and also the index under which a section is
// saved. The list is built anew for each call and holds plain pointers, which go stale when a
// section is freed.
std::vector<TXPCustomSection*> TXPCustomSectionsPanel::SectionList() const {
  std::vector<TXPCustomSection*> list;
  for (int i = 0; i < ControlCount(); ++i)
    if (auto* s = dynamic_cast<TXPCustomSection*>(Controls(i))) list.push_back(s);
  return list;
}

// Decides which sections take room. At design time all of them do, so that a hidden one can still
// be reached.
bool TXPCustomSectionsPanel::IsSectionVisible(TXPCustomSection* section) {
  return section->Visible() || (ComponentState() & csDesigning);
}

std::vector<TXPCustomSection*> TXPCustomSectionsPanel::VisibleSections() {
  std::vector<TXPCustomSection*> list;
  for (TXPCustomSection* s : SectionList())
    if (IsSectionVisible(s)) list.push_back(s);
  return list;
}

int TXPCustomSectionsPanel::SectionCount() const { return int(SectionList().size()); }

// An index out of range throws; a negative one becomes a huge unsigned value and throws as well.
TXPCustomSection* TXPCustomSectionsPanel::Sections(int index) const { return SectionList().at(std::size_t(index)); }

// The length the sections share, after margins and the bars between them. For three sections in
// 400 pixels with bars of 5 and no margins it is 400 - 2 * 5 = 390.
int TXPCustomSectionsPanel::AvailableLength() {
  const int n = int(VisibleSections().size());
  const int length = FHorizontal ? ClientWidth() - GetLeftMargin() - GetRightMargin()
                                 : ClientHeight() - GetTopMargin() - GetBottomMargin();
  // Margins and bars wider than the panel leave no length, never a negative one.
  return ClampSize(std::int64_t(length) - std::int64_t(std::max(n - 1, 0)) * FSplitterWidth, 0, INT_MAX);
}

void TXPCustomSectionsPanel::SetMargin(int value) {
  value = ClampSize(value);
  if (value == FMargin) return;
  FMargin = value;
  Rearrange();
}

void TXPCustomSectionsPanel::SetSplitterWidth(int value) {
  value = ClampSize(value);
  if (value == FSplitterWidth) return;
  FSplitterWidth = value;
  Rearrange();
}

void TXPCustomSectionsPanel::SetHorizontal(bool value) {
  FHorizontal = value;
  Rearrange();
}

void TXPCustomSectionsPanel::SetResizeMode(TXPResizeMode value) {
  if (value == FResizeMode) return;
  FResizeMode = value;
  // The other modes leave pixel lengths in the coefficients. Proportional mode works with
  // fractions of the available length, so they are taken afresh from the present sizes.
  if (value == TXPResizeMode::xrmProportional) InitCoefsFromExtents();
}

void TXPCustomSectionsPanel::SetResizeStyle(TResizeStyle value) {
  if (value == FResizeStyle) return;
  FResizeStyle = value;
  for (TXPCustomSection* s : SectionList()) s->FSplitter->SetResizeStyle(value);
}

TXPCustomSection* TXPCustomSectionsPanel::CreateSection(TComponent* owner) { return new TXPSection(owner); }

TXPCustomSection* TXPCustomSectionsPanel::AddNewSection() {
  auto* section = CreateSection(Owner());
  AddSection(section);
  return section;
}

void TXPCustomSectionsPanel::AddSection(TXPCustomSection* section, bool keepSizeCoef) {
  if (section->Parent() == this) return;
  TUpdateScope update(this);
  // A new section starts with the coefficient of the last one, or 1 in an empty panel. In
  // proportional mode the end of the update scales the sum back: a third section added to two at
  // 0.5 makes 1.5, and each ends at one third.
  if (!keepSizeCoef) {
    auto list = SectionList();
    section->FSizeCoef = list.empty() ? 1.0 : list.back()->FSizeCoef;
  }
  section->SetParent(this);
}

void TXPCustomSectionsPanel::RemoveSection(TXPCustomSection* section) {
  if (section->Parent() != this) return;
  TUpdateScope update(this);
  section->SetParent(nullptr);
}

void TXPCustomSectionsPanel::ClearSections() {
  // Each section leaves the panel as it is deleted. The outer scope holds the layouts back, so one
  // runs at the end instead of one per section.
  TUpdateScope update(this);
  auto list = SectionList();
  for (auto it = list.rbegin(); it != list.rend(); ++it) delete *it;
}

// Only the outermost call runs the layout. A call without a matching BeginUpdate is ignored, as
// the count is already 0. While the panel loads, Loaded does the work instead.
void TXPCustomSectionsPanel::EndUpdate() {
  if (FUpdateCount > 0 && --FUpdateCount == 0 && !(ComponentState() & (csLoading | csReading))) {
    NormalizeCoefs();
    Rearrange();
  }
}

// Scales the coefficients to a sum of 1 in proportional mode. Hidden sections are included and so
// keep a share for their return; ComputeSizes divides by the sum of the visible ones, which lets
// those fill the panel meanwhile.
void TXPCustomSectionsPanel::NormalizeCoefs() {
  if (FResizeMode != TXPResizeMode::xrmProportional || FUpdateCount > 0 || FInRearranging) return;
  auto list = SectionList();
  double sum = 0;
  for (TXPCustomSection* s : list) sum += s->FSizeCoef;
  // Coefficients that sum to nothing cannot be scaled to 1: they stay.
  if (sum == 1.0 || std::fabs(sum) <= kEpsilon) return;
  for (TXPCustomSection* s : list) s->FSizeCoef /= sum;
}

void TXPCustomSectionsPanel::InitCoefsFromExtents() {
  const int a = AvailableLength();
  if (a <= 0) return;
  for (TXPCustomSection* s : SectionList()) s->FSizeCoef = double(s->Extent()) / a;
  NormalizeCoefs();
}

void TXPCustomSectionsPanel::Loaded() {
  TXPNonFlickingControl::Loaded();
  // The sizes just loaded give the starting coefficients, which also serve as defaults for values
  // missing in the registry. A loaded layout needs no Rearrange here, since the end of its update
  // scope runs one.
  InitCoefsFromExtents();
  if (!(FSaveInRegistry && LoadLayout())) Rearrange();
}

void TXPCustomSectionsPanel::Resize() {
  TXPNonFlickingControl::Resize();
  Rearrange();
  Invalidate();
}

// Splits length a among the visible sections. While it works, a negative entry marks a section
// held at its minimum and 0 one still waiting for its share. With a = 390, coefficients 0.5, 0.3,
// 0.2 and minimums of 100, the third share of 78 becomes -100; the other two divide the remaining
// 290 by 0.5 / 0.8 and 0.3 / 0.8 into 181 and 109. It can also change coefficients, as the last
// step shows.
std::vector<int> TXPCustomSectionsPanel::ComputeSizes(const std::vector<TXPCustomSection*>& visible, int a) {
  const std::size_t n = visible.size();
  std::vector<int> sizes(n, 0);
  double w = 0;
  for (TXPCustomSection* s : visible) w += s->FSizeCoef;
  // Many sections of the largest sizes pass an int: sums run in 64 bits, and
  // a size is stored within the farthest extent.
  auto fit = [](std::int64_t v) { return int(std::clamp<std::int64_t>(v, -kMaxExtent, kMaxExtent)); };
  std::int64_t remaining = a;
  std::size_t start = 0;
  // The section just resized keeps its new size; those before it theirs.
  if (auto it = std::find(visible.begin(), visible.end(), FLastResized); it != visible.end()) {
    std::size_t k = std::size_t(it - visible.begin());
    for (std::size_t i = 0; i < k; ++i) sizes[i] = visible[i]->Extent();
    // The extent the drag asks for: from the section's start to the bar's proposed position.
    // Sections after it are then fitted into what remains.
    sizes[k] = FLastResized->FSplitter->NewSize() - FLastResized->Position();
    for (std::size_t i = 0; i <= k; ++i) remaining -= std::abs(sizes[i]);
    start = k + 1;
  }
  double flexible = 0;
  for (std::size_t i = start; i < n; ++i) {
    TXPCustomSection* s = visible[i];
    // Fixed sections keep their present extent, and so do all sections when the coefficients sum
    // to nothing.
    if (!s->FResizeable || std::fabs(w) <= kEpsilon) {
      sizes[i] = s->Extent();
    } else {
      int ideal = ShareOf(a, s->FSizeCoef, w);
      if (s->FMinSize >= ideal) sizes[i] = -s->FMinSize;  // clamped
      else {
        // Its entry stays 0 and nothing is taken from the remaining length yet, because the share
        // depends on how many others are held at their minimum.
        flexible += s->FSizeCoef;
        continue;
      }
    }
    remaining -= std::abs(sizes[i]);
  }
  std::size_t last = n;
  if (flexible > kEpsilon)
    for (std::size_t i = start; i < n; ++i)
      if (sizes[i] == 0 && visible[i]->FResizeable && std::fabs(w) > kEpsilon) {
        sizes[i] = ShareOf(remaining, visible[i]->FSizeCoef, flexible);
        last = i;
      }
  auto absSum = [&] {
    std::int64_t sum = 0;
    for (int v : sizes) sum += std::abs(v);
    return sum;
  };
  // Shares are rounded one by one, so the last flexible section takes the exact rest and no pixel
  // is lost or used twice.
  if (last < n) sizes[last] = fit(a - (absSum() - std::abs(sizes[last])));
  if (absSum() < a) {
    // Clamped sections share the free length with their minimums.
    std::int64_t minimums = 0;
    double p = 0;
    for (std::size_t i = 0; i < n; ++i)
      if (sizes[i] < 0) {
        minimums += -sizes[i];
        p += visible[i]->FSizeCoef;
      }
    // Reached when no flexible section absorbed the rest, as after a drag. With a = 300, the
    // dragged section at 100 and two at a minimum of 80 with coefficients of 0.2, the sum is 260:
    // e is 40 + 160 = 200 and each gets 100. Their coefficients become 0.2 / 0.4 * 200 / 300,
    // about 0.33, to match the new size.
    const std::int64_t e = a - absSum() + minimums;
    if (p > kEpsilon)
      for (std::size_t i = 0; i < n; ++i)
        if (sizes[i] < 0) {
          sizes[i] = ShareOf(e, visible[i]->FSizeCoef, p);
          if (a > 0) visible[i]->FSizeCoef = visible[i]->FSizeCoef / p * double(e) / a;
        }
  }
  for (int& v : sizes) v = std::abs(v);
  return sizes;
}

// Waits for an open update, a running pass or a missing window handle. A pass during which a
// section was freed is followed by one more and no further, so handlers that keep freeing sections
// cannot hold it in a loop.
void TXPCustomSectionsPanel::Rearrange() {
  if (FUpdateCount > 0 || FInRearranging || !HandleAllocated()) return;
  // A section's OnResize may free another section: the pass skips it, and
  // the layout runs once more for the sections left.
  const TControlFreeWatch panelWatch(*this);
  for (int pass = 0; pass < 2; ++pass) {
    const TPassResult result = RearrangePass();
    if (result == TPassResult::PanelFreed) return;
    if (result == TPassResult::Whole || panelWatch.Freed()) break;
  }
}

TXPCustomSectionsPanel::TPassResult TXPCustomSectionsPanel::RearrangePass() {
  const TControlFreeWatch panelWatch(*this);
  // While this is set, nested Rearrange and NormalizeCoefs calls return at once, and SetBounds of
  // a section leaves the coefficients alone.
  FInRearranging = true;
  auto sections = SectionList();
  // The sections' OnResize (raised by the placement) may free any of them.
  std::deque<TControlFreeWatch> watches;
  // A deque builds each watch in place and does not move the earlier ones as it grows.
  for (TXPCustomSection* s : sections) watches.emplace_back(*s);
  // Compares addresses and asks the watch, so it may be called with a section that no longer
  // exists; the pointer must come from the sections list.
  auto freed = [&](TXPCustomSection* s) {
    auto it = std::find(sections.begin(), sections.end(), s);
    return watches[std::size_t(it - sections.begin())].Freed();
  };
  for (TXPCustomSection* s : sections) s->FSplitter->SetVertical(FHorizontal);
  // Runs on each way out, exceptions included, but touches nothing when the panel itself is gone.
  // FLastResized holds for one pass: a second pass works from the coefficients alone.
  TFinally done{[&] {
    if (panelWatch.Freed()) return;
    FLastResized = nullptr;
    FInRearranging = false;
  }};
  auto visible = VisibleSections();
  const int a = AvailableLength();
  std::vector<int> sizes = ComputeSizes(visible, a);
  const int crossStart = FHorizontal ? GetTopMargin() : GetLeftMargin();
  const int crossLength = std::max(FHorizontal ? ClientHeight() - GetTopMargin() - GetBottomMargin()
                                               : ClientWidth() - GetLeftMargin() - GetRightMargin(),
                                   0);
  // Placed in 64 bits and held at the farthest extent: bars never go back up.
  std::int64_t position = FHorizontal ? GetLeftMargin() : GetTopMargin();
  // The batch is applied however the placement ends.
  struct TBatch {
    HDWP Handle;
    ~TBatch() {
      if (Handle) EndDeferWindowPos(Handle);
    }
    // The handle is cleared before the call, so the destructor does not end the same batch again.
    void End() { EndDeferWindowPos(std::exchange(Handle, nullptr)); }
  } batch{BeginDeferWindowPos(int(visible.size()))};
  for (std::size_t i = 0; i < visible.size(); ++i) {
    TXPCustomSection* s = visible[i];
    if (freed(s)) continue;
    // The minimum holds here even for a dragged or fixed section, so the sections together may run
    // past the available length.
    const int size = std::max(sizes[i], s->FMinSize);
    const int at = int(std::min<std::int64_t>(position, kMaxExtent));
    RECT r = FHorizontal ? RECT{at, crossStart, at + size, crossStart + crossLength}
                         : RECT{crossStart, at, crossStart + crossLength, at + size};
    // Windows are moved in one batch. A section without a handle, or any section when there is no
    // batch, is placed through the inherited SetBounds, which bypasses the conversion of bounds to
    // coefficients.
    if (batch.Handle && s->HandleAllocated())
      batch.Handle = DeferWindowPos(batch.Handle, s->Handle(), nullptr, r.left, r.top, r.right - r.left,
                                    r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    else
      s->TXPNonFlickingControl::SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
    if (panelWatch.Freed()) return TPassResult::PanelFreed;
    if (freed(s)) continue;
    // Each placed section gets its bar shown; the last one's is hidden after the loop, when it is
    // known which sections survived.
    s->FSplitter->SetVisible(true);
    if (FHorizontal) s->FSplitter->SetBounds(at + size, crossStart, FSplitterWidth, crossLength);
    else s->FSplitter->SetBounds(crossStart, at + size, crossLength, FSplitterWidth);
    s->SetTabOrder(int(i));
    position += std::int64_t(size) + FSplitterWidth;
  }
  // The windows move here, and their OnResize handlers run, so the panel and the sections are
  // checked again below.
  if (batch.Handle) batch.End();
  if (panelWatch.Freed()) return TPassResult::PanelFreed;
  std::erase_if(visible, freed);
  if (!visible.empty()) visible.back()->FSplitter->SetVisible(false);
  bool disturbed = false;
  for (TXPCustomSection* s : sections)
    if (freed(s)) disturbed = true;
    else if (!IsSectionVisible(s)) s->FSplitter->SetVisible(false);
  for (TXPCustomSection* s : visible) s->Invalidate();
  return disturbed ? TPassResult::Disturbed : TPassResult::Whole;
}

// Turns the dragged bar's new position into coefficients for the visible sections. The standard
// and adjacent modes store pixel lengths and proportional mode stores fractions; ComputeSizes
// divides by the sum, so either scale works.
void TXPCustomSectionsPanel::RecomputeCoefs(TXPCustomSection* dragged) {
  auto visible = VisibleSections();
  auto it = std::find(visible.begin(), visible.end(), dragged);
  if (it == visible.end()) return;
  const std::size_t i = std::size_t(it - visible.begin()), n = visible.size();
  TXPSectionSplitter* bar = dragged->FSplitter;
  const int a = AvailableLength();
  switch (FResizeMode) {
    case TXPResizeMode::xrmStandard: {
      // Standard mode: three sections of 130 in 390 with the first bar moved by 20 become 150, 130
      // and 110, so the move is paid for by the last resizable section while those between keep
      // their size.
      const int d = bar->NewSize() - bar->Position();
      for (TXPCustomSection* s : visible) s->FSizeCoef = s->Extent();
      dragged->FSizeCoef = dragged->Extent() + d;
      // The last resizable section takes what is left.
      for (std::size_t k = n; k-- > 0;)
        if (visible[k]->FResizeable) {
          double others = 0;
          for (std::size_t j = 0; j < n; ++j)
            if (j != k) others += visible[j]->FSizeCoef;
          visible[k]->FSizeCoef = a - others;
          break;
        }
      break;
    }
    case TXPResizeMode::xrmAdjacent: {
      // Measured from the start of the drag and not from the last move, so sections squeezed by an
      // earlier move get their room back when the mouse returns.
      const int d = bar->NewSize() - bar->OrigTop();
      for (TXPCustomSection* s : visible) s->FSizeCoef = s->FOrigHeight;
      dragged->FSizeCoef = dragged->FOrigHeight + d;
      // The next sections give what the move takes, each down to its minimum.
      int shortfall = d;
      for (std::size_t k = i + 1; k < n && shortfall != 0; ++k) {
        double value = visible[k]->FOrigHeight - shortfall;
        if (value < visible[k]->FMinSize) {
          shortfall = int(visible[k]->FMinSize - value);
          value = visible[k]->FMinSize;
        } else {
          shortfall = 0;
        }
        visible[k]->FSizeCoef = value;
      }
      break;
    }
    case TXPResizeMode::xrmProportional: {
      // No length to share: the move changes no proportion.
      if (a <= 0) break;
      const int clientExtent = (FHorizontal ? ClientWidth() : ClientHeight()) -
                               (FHorizontal ? GetRightMargin() : GetBottomMargin());
      dragged->FSizeCoef = double(bar->NewSize() - dragged->Position()) / a;
      // q is the section length beyond the bar at its new position, h the same for the present
      // one, read from where the next section starts. With two sections, 405 pixels and a bar of 5
      // moved from 200 to 300, h is 200 and q is 100: the dragged section becomes 300 / 400 = 0.75
      // and the other falls from 0.5 to 0.25. Without a next section h is 0 and the others are not
      // scaled.
      const double q = clientExtent - bar->NewSize() - FSplitterWidth * (int(n) - 1);
      const double h = i + 1 < n ? clientExtent - visible[i + 1]->Position() - FSplitterWidth * (int(n) - 2) : 0;
      if (std::fabs(h) > kEpsilon)
        for (TXPCustomSection* s : visible)
          if (s != dragged) s->FSizeCoef *= q / h;
      NormalizeCoefs();
      break;
    }
  }
}

// The length that the sections after this one cannot give up, with the bars between them. Two that
// can shrink to 50 with a bar of 5 make 105; the bar of the section itself is left to the caller.
// In standard mode just the last resizable section shrinks, so the others count with their full
// extent.
int TXPCustomSectionsPanel::SectionsLimit(TXPCustomSection* section) {
  auto visible = VisibleSections();
  auto it = std::find(visible.begin(), visible.end(), section);
  if (it == visible.end()) return 0;
  int lastResizable = -1;
  for (int k = int(visible.size()) - 1; k >= 0; --k)
    if (visible[std::size_t(k)]->FResizeable) {
      lastResizable = k;
      break;
    }
  std::int64_t room = 0, count = 0;
  for (auto k = it + 1; k != visible.end(); ++k, ++count) {
    TXPCustomSection* s = *k;
    const bool keepsExtent = !s->FResizeable || (FResizeMode == TXPResizeMode::xrmStandard &&
                                                 int(k - visible.begin()) != lastResizable);
    room += keepsExtent ? s->Extent() : s->FMinSize;
  }
  return ClampSize(room + std::max<std::int64_t>(count - 1, 0) * FSplitterWidth, 0, kMaxExtent);
}

// Computes where all bars would stand if the drag ended now and stores it in their FNewSize,
// without moving a section. The dragged bar's own FNewSize is input as well as output, so it must
// be set before the call.
void TXPCustomSectionsPanel::Preview(TXPCustomSection* section) {
  FLastResized = section;
  // In proportional mode RecomputeCoefs multiplies the existing coefficients, and calling it at
  // each mouse move would compound the change. The other modes rebuild them from extents and can
  // be repeated.
  if (FResizeMode != TXPResizeMode::xrmProportional) RecomputeCoefs(section);
  auto visible = VisibleSections();
  std::vector<int> sizes = ComputeSizes(visible, AvailableLength());
  std::int64_t position = FHorizontal ? GetLeftMargin() : GetTopMargin();
  for (std::size_t i = 0; i < visible.size(); ++i) {
    // Where Rearrange will put the bar.
    const int size = std::max(sizes[i], visible[i]->FMinSize);
    visible[i]->FSplitter->FNewSize = int(std::min<std::int64_t>(position, kMaxExtent)) + size;
    position += std::int64_t(size) + FSplitterWidth;
  }
}

WideString TXPCustomSectionsPanel::LayoutKey() {
  WideString key = FRegistryKey;
  if (SectionsRegistryBase) {
    WideString base;
    SectionsRegistryBase(base);
    WideString leaf = !FRegistryKey.empty() ? FRegistryKey : Owner() ? Owner()->ClassName() : Name();
    key = base + L"\\" + leaf;
  }
  // Empty at design time, which makes both loading and saving do nothing.
  return (ComponentState() & csDesigning) ? WideString() : key;
}

// True means a key was available, not that values were found: a missing value leaves the section
// as it is. The scope delays the layout until all sections have been read.
bool TXPCustomSectionsPanel::LoadLayout() {
  const WideString key = LayoutKey();
  if (key.empty()) return false;
  TUpdateScope update(this);
  TRegistryIniFile ini(key);
  auto list = SectionList();
  for (std::size_t i = 0; i < list.size(); ++i) LoadSectionLayout(list[i], ini, int(i));
  return true;
}

void TXPCustomSectionsPanel::SaveLayout() {
  const WideString key = LayoutKey();
  if (key.empty()) return;
  TRegistryIniFile ini(key);
  auto list = SectionList();
  for (std::size_t i = 0; i < list.size(); ++i) SaveSectionLayout(list[i], ini, int(i));
}

// Value names join the panel's name, the kind and the index, as in Panel1_SizeCoef0. They follow
// the order of the sections, so reordering sections hands one the stored values of another.
void TXPCustomSectionsPanel::LoadSectionLayout(TXPCustomSection* section, TRegistryIniFile& ini, int index) {
  const WideString i = std::to_wstring(index);
  // A damaged value (not a number, negative or past kMaxSizeCoef) leaves the section as it is.
  const double coef = ini.ReadFloat(L"", Name() + L"_SizeCoef" + i, section->FSizeCoef);
  if (coef >= 0 && coef <= kMaxSizeCoef) section->FSizeCoef = coef;
  section->SetVisible(ini.ReadBool(L"", Name() + L"_Visibility" + i, section->Visible()));
}

void TXPCustomSectionsPanel::SaveSectionLayout(TXPCustomSection* section, TRegistryIniFile& ini, int index) {
  const WideString i = std::to_wstring(index);
  ini.WriteFloat(L"", Name() + L"_SizeCoef" + i, section->FSizeCoef);
  ini.WriteBool(L"", Name() + L"_Visibility" + i, section->Visible());
}

void TXPCustomSectionsPanel::WMEraseBkgnd(TMessage& message) { TVK_INHERITED(message); }

TVK_MESSAGE_MAP(TXPCustomSectionsPanel, {WM_ERASEBKGND, &TXPCustomSectionsPanel::WMEraseBkgnd})

// ---- Collapsible sections

void TXPCollapseProperties::Assign(const TPersistent& source) {
  if (const auto* other = dynamic_cast<const TXPCollapseProperties*>(&source)) {
    FAnimationKind = other->FAnimationKind;
    FSteps = other->FSteps;
    FInterval = other->FInterval;
    return;
  }
  TPersistent::Assign(source);
}

TXPArrowButton::TXPArrowButton(TComponent* owner, const WideString& resName) : TXPTransButton(owner, resName, false) {
  SetControlStyle(ControlStyle() | csNoDesignVisible);
  SetShowHint(true);
}

// Sends the button its own hint message, so the text is the one a hover would get, with any change
// by OnGetButtonHint.
WideString TXPArrowButton::HintText() {
  THintInfo info;
  info.HintControl = this;
  info.HintStr = Hint();
  TMessage message{CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info), 0};
  Perform(message.Msg, message.WParam, message.LParam);
  return info.HintStr;
}

void TXPArrowButton::CMHintShow(TMessage& message) {
  auto* info = reinterpret_cast<THintInfo*>(message.LParam);
  if (!info) return;
  TList list;
  GetButtonSections(list);
  if (list.Count() > 0) {
    // The cast is unchecked: the lists filled by GetButtonSections must hold collapsible sections
    // and nothing else.
    auto* first = static_cast<TXPCustomCollapseSection*>(list.Items(0));
    if (!IsExpandButton()) info->HintStr = L"Hide " + first->Caption();
    else if (list.Count() == 1) info->HintStr = L"Show " + first->Caption();
    else info->HintStr = L"Show hidden sections";
  }
  auto* section = dynamic_cast<TXPCustomCollapseSection*>(Owner());
  auto* panel = section ? dynamic_cast<TXPCustomCollapseSectionsPanel*>(section->Parent()) : nullptr;
  // The handler receives the text by reference after the default has been set, so it can replace
  // or keep it.
  if (panel && panel->OnGetButtonHint)
    CallHandler(panel->OnGetButtonHint, panel, list, IsExpandButton(), info->HintStr);
}

TVK_MESSAGE_MAP(TXPArrowButton, {CM_HINTSHOW, &TXPArrowButton::CMHintShow})

void TXPCollapseButton::GetButtonSections(TList& list) {
  if (Owner()) list.Add(Owner());
}

// Switches between the picture for one hidden section and the one for a run that shares this
// button; ExpandClick opens a menu for the latter.
void TXPExpandButton::SetMultiple(bool value) {
  if (value == FMultiple) return;
  FMultiple = value;
  UpdateGlyph(value ? L"XPEXPANDSECTIONS" : L"XPEXPANDSECTION");
}

void TXPExpandButton::GetButtonSections(TList& list) {
  // The caller gets a copy, so later changes to the button's own list do not reach it.
  list.Clear();
  for (int i = 0; i < FList.Count(); ++i) list.Add(FList.Items(i));
}

TXPCustomCollapseSection::TXPCustomCollapseSection(TComponent* owner) : TXPCustomSection(owner) {
  // The buttons are owned by the section but stand in the panel. FreeNotification lets
  // Notification clear the pointers if one is freed elsewhere, which is why the other methods test
  // them for null. Both start hidden until the panel's UpdateButtons decides.
  FCollapseBtn = new TXPCollapseButton(this);
  FExpandBtn = new TXPExpandButton(this);
  FCollapseBtn->FreeNotification(this);
  FExpandBtn->FreeNotification(this);
  FCollapseBtn->SetVisible(false);
  FExpandBtn->SetVisible(false);
  FCollapseBtn->OnClick = [this](TObject*) { UserSetCollapsed(true); };
  FExpandBtn->OnClick = [this](TObject*) { ExpandClick(); };
}

TXPCustomCollapseSection::~TXPCustomCollapseSection() {
  // The shared button of a run must not keep a section that is gone.
  if (auto* panel = dynamic_cast<TXPCustomCollapseSectionsPanel*>(Parent()))
    for (TXPCustomCollapseSection* s : panel->CollapseSections())
      if (s->FExpandBtn) s->FExpandBtn->RemoveSection(this);
  delete FCollapseBtn;
  delete FExpandBtn;
}

void TXPCustomCollapseSection::Notification(TComponent* component, TOperation operation) {
  TXPCustomSection::Notification(component, operation);
  if (operation != TOperation::opRemove) return;
  if (component == FCollapseBtn) FCollapseBtn = nullptr;
  if (component == FExpandBtn) FExpandBtn = nullptr;
}

void TXPCustomCollapseSection::SetParent(TWinControl* parent) {
  TXPCustomSection::SetParent(parent);
  if (FCollapseBtn) FCollapseBtn->SetParent(Parent());
  if (FExpandBtn) FExpandBtn->SetParent(Parent());
}

void TXPCustomCollapseSection::AlignButton() {
  if (!FCollapseBtn) return;
  // Puts the button just right of the section, in the strip that GetRightMargin keeps clear.
  FCollapseBtn->SetBounds(Left() + ClientWidth() + 2, Top() + 2, FCollapseBtn->Width(), FCollapseBtn->Height());
}

// Runs after each move of the section's window; the flag stops a second call while the button is
// being placed.
void TXPCustomCollapseSection::CallAlignButton() {
  if (!HandleAllocated() || FInAlignButton) return;
  FInAlignButton = true;
  TFinally reset{[this] { FInAlignButton = false; }};
  AlignButton();
}

void TXPCustomCollapseSection::Loaded() {
  TXPCustomSection::Loaded();
  CallAlignButton();
}

void TXPCustomCollapseSection::WMWindowPosChanged(TMessage& message) {
  TVK_INHERITED(message);
  CallAlignButton();
}

void TXPCustomCollapseSection::CreateParams(TCreateParams& params) {
  TXPCustomSection::CreateParams(params);
  // A window created while the section is collapsed starts hidden, so it does not flash up first.
  if (FCollapsed) params.Style &= ~DWORD(WS_VISIBLE);
}

// Takes the place of the inherited handling: the window is shown or hidden here by the collapsed
// state as well as by Visible. The bar is shown if the section is visible and another visible one
// follows it.
void TXPCustomCollapseSection::CMShowingChanged(TMessage&) {
  if (!HandleAllocated()) return;
  TWinControl* parent = Parent();
  const bool shown = Visible() && !FCollapsed && (!parent || parent->Showing() || !parent->HandleAllocated());
  // A section going out of sight hands the focus it holds to the panel, so
  // that keys typed meanwhile do not reach a control nobody sees.
  if (HWND focus = GetFocus(); !shown && focus && (focus == Handle() || IsChild(Handle(), focus)) && parent &&
                               parent->HandleAllocated() && parent->CanFocus())
    ::SetFocus(parent->Handle());
  SetWindowPos(Handle(), nullptr, 0, 0, 0, 0, shown ? 0x57 : 0x97);
  bool last = true;
  if (auto* panel = dynamic_cast<TXPCustomSectionsPanel*>(parent)) {
    auto visible = panel->VisibleSections();
    last = visible.empty() || visible.back() == this;
  }
  Splitter()->SetVisible(shown && !last);
}

// A request that cannot be met is dropped without an error: the section is not collapsible, or
// CanCollapse refuses because too few sections would stay visible. Expanding is not subject to the
// second test.
void TXPCustomCollapseSection::SetCollapsed(bool value) {
  if (!FCollapsible) return;
  if (value) {
    auto* panel = dynamic_cast<TXPCustomCollapseSectionsPanel*>(Parent());
    if (panel && !panel->CanCollapse()) return;
  }
  ChangeCollapsed(value);
}

void TXPCustomCollapseSection::UserSetCollapsed(bool value) {
  // Marks the change as the user's, which is what permits the animation in ChangeCollapsed;
  // changes made by the program go without it.
  FUserCollapsing = true;
  TFinally reset{[this] { FUserCollapsing = false; }};
  SetCollapsed(value);
}

void TXPCustomCollapseSection::SetCollapsible(bool value) {
  if (value == FCollapsible) return;
  FCollapsible = value;
  // Calls ChangeCollapsed directly, because SetCollapsed returns at once now that the flag is off.
  // A section left collapsed would have no button to bring it back.
  if (!value) ChangeCollapsed(false);
  if (TXPCustomSectionsPanel* panel = Panel()) panel->Rearrange();
}

void TXPCustomCollapseSection::VisibleChanged() {
  // A section made visible again always shows expanded.
  if (Visible() && FCollapsible) ChangeCollapsed(false);
  TXPCustomSection::VisibleChanged();
}

// The order is state, OnCollapsing or OnExpanding, animation, showing or hiding the window,
// layout, then OnCollapse or OnExpand. The first event therefore runs with the old layout and the
// last with the new one.
void TXPCustomCollapseSection::ChangeCollapsed(bool value) {
  if (value == FCollapsed) return;
  FCollapsed = value;
  if (value) DoCollapsing();
  else DoExpanding();
  // The handler changed it back; that change did the rest.
  if (FCollapsed != value) return;
  auto* panel = dynamic_cast<TXPCustomCollapseSectionsPanel*>(Parent());
  // The animation runs before the window is shown or hidden and before the layout, so it uses the
  // rectangles still in place.
  if (panel && FUserCollapsing && panel->CollapseProperties().AnimationKind() != TXPAnimationKind::xakNone)
    Animate(value);
  if (HandleAllocated()) Perform(CM_SHOWINGCHANGED);
  if (TXPCustomSectionsPanel* p = Panel()) p->Rearrange();
  if (value) DoCollapse();
  else DoExpand();
}

void TXPCustomCollapseSection::Animate(bool collapsing) {
  // The caller has already checked the parent's type; calling this from elsewhere needs the same
  // check.
  auto* panel = static_cast<TXPCustomCollapseSectionsPanel*>(Parent());
  if (!HandleAllocated() || !panel->HandleAllocated()) return;
  auto screenRect = [](TControl& c) {
    POINT origin = c.ClientToScreen(POINT{0, 0});
    return RECT{origin.x, origin.y, origin.x + c.Width(), origin.y + c.Height()};
  };
  const RECT sectionRect = screenRect(*this);
  RECT buttonRect{};
  if (collapsing) {
    if (FCollapseBtn) buttonRect = screenRect(*FCollapseBtn);
  } else {
    if (FExpandBtn) buttonRect = screenRect(*FExpandBtn);
    // The shared button of the run: the last visible one up to this section.
    for (TXPCustomCollapseSection* s : panel->CollapseSections()) {
      if (s->FExpandBtn && s->FExpandBtn->Visible()) buttonRect = screenRect(*s->FExpandBtn);
      if (s == this) break;
    }
  }
  const TXPCollapseProperties& props = panel->CollapseProperties();
  // Collapsing runs from the section to its button and expanding the other way. Without a button
  // that end is an empty rectangle at the screen's origin.
  const RECT from = collapsing ? sectionRect : buttonRect, to = collapsing ? buttonRect : sectionRect;
  switch (props.AnimationKind()) {
    case TXPAnimationKind::xakFocusRects:
      AnimateFocusRects(from, to, props.Steps(), props.Interval());
      break;
    case TXPAnimationKind::xakFading:
      AnimateSlide(*this, collapsing, from, to, props.Steps(), props.Interval());
      break;
    case TXPAnimationKind::xakSliding:
      SlideWindow(Handle(), DWORD(props.Interval()), collapsing ? 0x50009 : 0x40006);
      break;
    default:
      break;
  }
}

// A button standing for one section expands it directly; one shared by a run lets the user pick
// from a menu.
void TXPCustomCollapseSection::ExpandClick() {
  if (!FExpandBtn) return;
  if (!FExpandBtn->Multiple()) {
    TList list;
    FExpandBtn->GetButtonSections(list);
    if (list.Count() > 0) static_cast<TXPCustomCollapseSection*>(list.Items(0))->UserSetCollapsed(false);
    return;
  }
  if (auto* panel = dynamic_cast<TXPCustomCollapseSectionsPanel*>(Parent())) panel->PopupHiddenMenu(FExpandBtn);
}

void TXPCustomCollapseSection::DoCollapse() {
  if (OnCollapse) CallHandler(OnCollapse, this);
}
void TXPCustomCollapseSection::DoExpand() {
  if (OnExpand) CallHandler(OnExpand, this);
}
void TXPCustomCollapseSection::DoCollapsing() {
  if (OnCollapsing) CallHandler(OnCollapsing, this);
}
void TXPCustomCollapseSection::DoExpanding() {
  if (OnExpanding) CallHandler(OnExpanding, this);
}

TVK_MESSAGE_MAP(TXPCustomCollapseSection, {CM_SHOWINGCHANGED, &TXPCustomCollapseSection::CMShowingChanged},
                {WM_WINDOWPOSCHANGED, &TXPCustomCollapseSection::WMWindowPosChanged})

TXPCustomCollapseSectionsPanel::TXPCustomCollapseSectionsPanel(TComponent* owner)
    : TXPCustomSectionsPanel(owner), FCollapseProps(std::make_unique<TXPCollapseProperties>()) {
  FHiddenPopupMenu = new TXPExpandPopupMenu(this);
  // Opened at a button in the panel's right-hand column: it reaches back over the panel.
  FHiddenPopupMenu->SetAlignment(TPopupAlignment::paRight);
}

TXPCustomCollapseSectionsPanel::~TXPCustomCollapseSectionsPanel() {
  // Here the collapsed states are still written beside the sizes; from the
  // base destructor only the base's part of each section would be.
  SaveLayoutAsItGoes();
}

std::vector<TXPCustomCollapseSection*> TXPCustomCollapseSectionsPanel::CollapseSections() const {
  std::vector<TXPCustomCollapseSection*> list;
  for (TXPCustomSection* s : SectionList())
    if (auto* c = dynamic_cast<TXPCustomCollapseSection*>(s)) list.push_back(c);
  return list;
}

TXPCustomSection* TXPCustomCollapseSectionsPanel::CreateSection(TComponent* owner) {
  return new TXPCollapseSection(owner);
}

// A collapsed section counts as not visible, so it takes no length and no bar in the inherited
// layout.
bool TXPCustomCollapseSectionsPanel::IsSectionVisible(TXPCustomSection* section) {
  auto* c = dynamic_cast<TXPCustomCollapseSection*>(section);
  return (section->Visible() && !(c && c->Collapsed())) || (ComponentState() & csDesigning);
}

// With two sections visible one may collapse; with a single one left it may not, unless
// FCanCloseAll allows an empty panel.
bool TXPCustomCollapseSectionsPanel::CanCollapse() { return FCanCloseAll || VisibleSections().size() > 1; }

void TXPCustomCollapseSectionsPanel::SetCanCloseAll(bool value) {
  if (value == FCanCloseAll) return;
  FCanCloseAll = value;
  UpdateButtons();
}

// The sections the margins are judged by: a hidden one takes no room and
// has no button, as if it were absent.
std::vector<TXPCustomSection*> TXPCustomCollapseSectionsPanel::PresentSections() {
  auto sections = SectionList();
  if (!(ComponentState() & csDesigning))
    std::erase_if(sections, [](TXPCustomSection* s) { return !s->Visible(); });
  return sections;
}

bool TXPCustomCollapseSectionsPanel::AnyPresentCollapsible() {
  auto sections = PresentSections();
  return std::any_of(sections.begin(), sections.end(), [](TXPCustomSection* s) {
    auto* c = dynamic_cast<TXPCustomCollapseSection*>(s);
    return c && c->Collapsible();
  });
}

// When the first present section is collapsed its expand button stands at the top and needs room:
// a margin below 8 gives 7, a larger one is used as it is.
int TXPCustomCollapseSectionsPanel::GetTopMargin() {
  auto sections = PresentSections();
  if (!sections.empty() && AnyPresentCollapsible() && !IsSectionVisible(sections.front()))
    return Margin() >= 8 ? Margin() : 7;
  return Margin();
}

// Any collapsible section needs a strip at the right for the buttons, at least 13 wide;
// UpdateButtons places the expand buttons 2 pixels into it.
int TXPCustomCollapseSectionsPanel::GetRightMargin() {
  if (AnyPresentCollapsible())
    return Margin() < 14 ? 13 : Margin();
  return Margin();
}

int TXPCustomCollapseSectionsPanel::GetBottomMargin() {
  auto sections = PresentSections();
  // Room for the button of a last section that is collapsed: with a bar of 5 and a margin of 0 it
  // is 7.
  if (!sections.empty() && !IsSectionVisible(sections.back())) return std::max(SplitterWidth() + 2, Margin());
  return Margin();
}

void TXPCustomCollapseSectionsPanel::Rearrange() {
  // The sections must be placed first, since the expand buttons take their position from them.
  TXPCustomSectionsPanel::Rearrange();
  UpdateButtons();
}

// Puts the button against the top edge of the next visible section after index, which is the last
// section of the run so far. With that section at 105, a bar of 5 and a button 9 high, the top is
// 96. If none follows, the place is measured from the end of the last visible section, or from the
// top margin when all are collapsed.
void TXPCustomCollapseSectionsPanel::PlaceExpandButton(TXPExpandButton* button, int index) {
  auto sections = SectionList();
  int y = -1;
  for (std::size_t k = std::size_t(index) + 1; k < sections.size() && y < 0; ++k)
    if (IsSectionVisible(sections[k])) y = sections[k]->Top();
  if (y < 0) {
    auto visible = VisibleSections();
    y = visible.empty() ? GetTopMargin() : visible.back()->Top() + visible.back()->Height() + SplitterWidth();
  }
  button->SetTop(y - std::max(SplitterWidth(), button->Height()));
}

// Gives each run of neighbouring collapsed sections one shared expand button, that of its first
// section, the leader. With A and B collapsed and C shown, A becomes leader, B joins A's list and
// hides its own button, and C ends the run. Alignment is off meanwhile, and the flag stops a
// nested call from rearranging the buttons halfway.
void TXPCustomCollapseSectionsPanel::UpdateButtons() {
  if (FUpdateCount > 0 || FInRearranging2 || !HandleAllocated()) return;
  FInRearranging2 = true;
  DisableAlign();
  TFinally done{[this] {
    EnableAlign();
    FInRearranging2 = false;
  }};
  const bool canCollapse = CanCollapse();
  TXPCustomCollapseSection* leader = nullptr;
  auto sections = SectionList();
  for (std::size_t i = 0; i < sections.size(); ++i) {
    auto* s = dynamic_cast<TXPCustomCollapseSection*>(sections[i]);
    if (!s) {
      // A section that cannot collapse also separates two runs.
      leader = nullptr;
      continue;
    }
    const bool shown = IsSectionVisible(s);
    if (s->FCollapseBtn) s->FCollapseBtn->SetVisible(canCollapse && shown && s->Collapsible());
    TXPExpandButton* expand = s->FExpandBtn;
    if (!expand) continue;
    expand->SetVisible(s->Visible() && !shown && s->Collapsible());
    if (!expand->Visible()) {
      // A section the program hid has no place in the panel: the run goes on
      // past it (its own button would sit on the run's, hiding it).
      if (s->Visible()) leader = nullptr;
    } else if (leader && leader->FExpandBtn) {
      leader->FExpandBtn->SetMultiple(true);
      leader->FExpandBtn->AddSection(s);
      // Placed again for each section that joins, since the search for the next visible one starts
      // after the newest member.
      PlaceExpandButton(leader->FExpandBtn, int(i));
      expand->SetVisible(false);
    } else {
      leader = s;
      // The button may still carry the run of an earlier layout, so its picture and list start
      // afresh.
      expand->SetMultiple(false);
      expand->ClearSections();
      expand->AddSection(s);
      expand->SetLeft(ClientWidth() - GetRightMargin() + 2);
      PlaceExpandButton(expand, int(i));
    }
  }
}

void TXPCustomCollapseSectionsPanel::PopupHiddenMenu(TXPExpandButton* button) {
  TMenuItem& items = FHiddenPopupMenu->Items();
  // The menu is rebuilt for each opening, with one item per section of the run, and choosing an
  // item expands just that section.
  items.Clear();
  TList list;
  button->GetButtonSections(list);
  for (int i = 0; i < list.Count(); ++i) {
    auto* section = static_cast<TXPCustomCollapseSection*>(list.Items(i));
    auto* item = new TMenuItem(nullptr);
    item->SetCaption(section->Caption());
    // The program may free the section while the menu shows it.
    auto ref = std::make_shared<TComponentRef<TXPCustomCollapseSection>>();
    ref->Set(section);
    item->OnClick = [ref](TObject*) {
      if (auto* s = ref->Get()) s->UserSetCollapsed(false);
    };
    items.Add(item);
  }
  POINT cursor{};
  GetCursorPos(&cursor);
  const POINT topLeft = button->ClientToScreen(POINT{0, 0});
  const RECT part{topLeft.x, topLeft.y, topLeft.x + button->Width(), topLeft.y + button->Height()};
  PopupFromPart(*FHiddenPopupMenu, cursor.x, cursor.y, part);
}

void TXPCustomCollapseSectionsPanel::LoadSectionLayout(TXPCustomSection* section, TRegistryIniFile& ini, int index) {
  // The visibility has to be restored first: a section that becomes visible expands itself, which
  // would undo a collapsed state set earlier. SetCollapsed still applies its limits, so stored
  // states cannot collapse the last visible section unless FCanCloseAll is set.
  TXPCustomSectionsPanel::LoadSectionLayout(section, ini, index);
  if (auto* c = dynamic_cast<TXPCustomCollapseSection*>(section))
    c->SetCollapsed(ini.ReadBool(L"", Name() + L"_Collapsed" + std::to_wstring(index), c->Collapsed()));
}

void TXPCustomCollapseSectionsPanel::SaveSectionLayout(TXPCustomSection* section, TRegistryIniFile& ini, int index) {
  TXPCustomSectionsPanel::SaveSectionLayout(section, ini, index);
  if (auto* c = dynamic_cast<TXPCustomCollapseSection*>(section))
    ini.WriteBool(L"", Name() + L"_Collapsed" + std::to_wstring(index), c->Collapsed());
}

void TXPCustomCollapseSectionsPanel::ValidateInsert(TControl* control) {
  // The collapse and expand buttons are placed in the panel by their section's SetParent and must
  // pass; the inherited check would throw for them.
  if (control->Is<TXPCollapseButton>() || control->Is<TXPExpandButton>()) return;
  TXPCustomSectionsPanel::ValidateInsert(control);
}

}  // namespace tvk
