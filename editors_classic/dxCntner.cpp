/*
 * Lays out, paints and drives edit controls that stand alone or sit in a cell of a host container,
 * along with their styles, drop-downs and hint window. A style takes each value from its own
 * assigned ones or else from a style controller; CreateViewData gathers them into view data, and
 * the class functions turn that into rectangles, regions and pixels. A changed controller tells
 * its linked editors, which then lay themselves out again. In a host, keys, focus and showing pass
 * between editor and container, and as handlers may free either, the code watches for that after
 * such calls.
 */
#include "dxCntner.h"

#include "Application.h"
#include "CommonUtils.h"
#include "Convert.h"
#include "FlatSB.h"
#include "HintWindow.h"
#include "Lists.h"
#include "Maths.h"
#include "ResStrings.h"
#include "Streams.h"
#include "dxEditorStrings.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace tvk {

namespace {

// Owned here: made at start-up, deleted at shutdown and null outside that span, so each reader
// tests it.
TdxEditStyleController* gDefaultEditStyleController = nullptr;

bool IsRectEmptyArea(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// A key message of Shift, Ctrl or Alt alone.
bool IsModifierKey(const TMessage& message) {
  // WM_CHAR carries a character, not a key code: the character of Ctrl+P is 16, the same number as
  // VK_SHIFT.
  if (message.Msg == WM_CHAR) return false;
  switch (message.WParam) {
    case VK_SHIFT: case VK_CONTROL: case VK_MENU: case VK_LSHIFT: case VK_RSHIFT: case VK_LCONTROL:
    case VK_RCONTROL: case VK_LMENU: case VK_RMENU:
      return true;
    default: return false;
  }
}

// The values an edit style and a style controller share, copied from Source.
template <class T, class S>
void CopyEditStyleValues(T& target, const S& source) {
  // Goes through getters and setters, not fields: a value the source merely inherits is copied as
  // it resolves, and when the target is a style, each setter marks its value as assigned there.
  target.SetBorderColor(source.BorderColor());
  target.SetBorderStyle(source.BorderStyle());
  target.SetButtonStyle(source.ButtonStyle());
  target.SetButtonTransparence(source.ButtonTransparence());
  target.SetEdges(source.Edges());
  target.SetHotTrack(source.HotTrack());
  target.SetShadow(source.Shadow());
}

}  // namespace

TdxEditStyleController* DefaultEditStyleController() { return gDefaultEditStyleController; }

// May be called again: the controller already there is kept, and with it the editors linked to it.
bool DxCntnerUnitStartup() {
  if (!gDefaultEditStyleController) gDefaultEditStyleController = new TdxEditStyleController(nullptr);
  return true;
}

void DxCntnerUnitShutdown() {
  delete gDefaultEditStyleController;
  // Nulled so that a style destroyed after this finds no controller to unlink from.
  gDefaultEditStyleController = nullptr;
  FreeShadowBrush();
}

void RemovePendingMessage(HWND wnd, UINT msg) {
  // The system reads no window as every window of the thread, and the range 0..0 as every
  // message: neither names one message of one window, so nothing goes.
  if (!wnd || msg == WM_NULL) return;
  MSG m{};
  // PeekMessage returns WM_QUIT whatever the filter says. Having been removed, it must be posted
  // again, or the thread's message loop would never end.
  if (PeekMessageW(&m, wnd, msg, msg, PM_REMOVE) && m.message == WM_QUIT)
    PostQuitMessage(static_cast<int>(m.wParam));
}

// --- class functions

const TdxInplaceEditClass& TdxInplaceEditClass::Instance() {
  static const TdxInplaceEditClass instance;
  return instance;
}

// A descendant with more fields returns its own type here; CreateViewData fills whichever object
// it gets.
std::unique_ptr<TdxEditViewData> TdxInplaceEditClass::CreateViewDataObject() const {
  return std::make_unique<TdxEditViewData>();
}

namespace {

// A rectangle shrunk by its margins collapses to nothing at the centre of
// what it shrank from, never turning inside out.
void ShrinkRect(RECT& r, int left, int top, int right, int bottom) {
  const RECT from = r;
  r.left += left;
  r.top += top;
  r.right -= right;
  r.bottom -= bottom;
  // From left 10 to right 12 with margins of 2, the sides would cross at 12 and 10, so both become
  // 10 + 2 / 2 = 11. The difference is taken in 64 bits because it may not fit in an int.
  if (r.right < r.left) r.left = r.right = int(from.left + (int64_t(from.right) - from.left) / 2);
  if (r.bottom < r.top) r.top = r.bottom = int(from.top + (int64_t(from.bottom) - from.top) / 2);
}

// The rectangle pulled inside the cell it belongs to.
void KeepInside(RECT& r, const RECT& cell) {
  // The inner max guards std::clamp, whose bounds must not be reversed, in case the cell itself is
  // inside out.
  r.left = std::clamp(r.left, cell.left, std::max(cell.left, cell.right));
  // The lower bound is the new left side, so the result is never inverted.
  r.right = std::clamp(r.right, r.left, std::max(r.left, cell.right));
  r.top = std::clamp(r.top, cell.top, std::max(cell.top, cell.bottom));
  r.bottom = std::clamp(r.bottom, r.top, std::max(r.top, cell.bottom));
}

}  // namespace

// Every frame has the same room, 2 pixels on each side, and a shadow takes 2 more at the right and
// bottom. Bounds of 100 by 20 with a shadow give a client of {2,2,96,16}.
void TdxInplaceEditClass::CalcBoundsInfo(TdxEditViewData& viewData, TdxEditViewInfo& viewInfo) const {
  viewInfo = TdxEditViewInfo{};
  viewInfo.ShadowSize = viewData.Shadow ? 2 : 0;
  viewInfo.Bounds = viewData.ViewBounds;
  viewInfo.ClientBounds = viewInfo.Bounds;
  ShrinkRect(viewInfo.ClientBounds, 2, 2, 2, 2);
  ShrinkRect(viewInfo.ClientBounds, 0, 0, viewInfo.ShadowSize, viewInfo.ShadowSize);
  // No border is wider than the 2-pixel margin, so changing the border style does not move the
  // client area.
  static constexpr int kBorderSizes[] = {0, 1, 2, 2, 2};  // by TdxEditBorderStyle
  viewInfo.BorderSize = kBorderSizes[viewData.BorderStyle];
}

// Moves only the sides whose flags are set, so the flags must be filled in first. With a size of 1
// and all four sides, {2,2,98,18} grows outward to {1,1,99,19}.
void TdxInplaceEditClass::AdjustRectByBorder(RECT& r, const TdxEditViewInfo& viewInfo, bool outward) {
  if (viewInfo.BorderSize <= 0) return;
  int d = outward ? viewInfo.BorderSize : -viewInfo.BorderSize;
  if (viewInfo.FlagLeft) r.left -= d;
  if (viewInfo.FlagTop) r.top -= d;
  if (viewInfo.FlagRight) r.right += d;
  if (viewInfo.FlagBottom) r.bottom += d;
}

// Works from the inside out: the client area first, the border around it, then the shadow beside
// the border. With autoSize the given bounds keep their top left corner and take their size from
// the content.
void TdxInplaceEditClass::CalcViewInfo(TdxEditViewData& viewData, bool autoSize, TdxEditViewInfo& viewInfo) const {
  CalcBoundsInfo(viewData, viewInfo);
  if (autoSize) {
    RECT m{};
    GetMinRect(viewData, m);
    int height;
    // Only a class that gives a minimum rectangle sets the width; with an empty one the width
    // stays and only the height is fitted.
    if (!IsRectEmptyArea(m)) {
      int width = m.right - m.left;
      viewInfo.Bounds.right = viewInfo.Bounds.left + width + 4 + viewInfo.ShadowSize;
      viewInfo.ClientBounds.right = viewInfo.Bounds.left + width + 2;
      height = m.bottom - m.top;
    } else {
      height = GetMinHeight(viewData);
    }
    // The 4 is the margin above and below: a content 16 high without a shadow makes bounds of 20
    // and a client from 2 to 18.
    viewInfo.Bounds.bottom = viewInfo.Bounds.top + height + 4 + viewInfo.ShadowSize;
    viewInfo.ClientBounds.bottom = viewInfo.Bounds.top + height + 2;
  }
  // Set before AdjustRectByBorder, which reads these flags.
  viewInfo.FlagLeft = viewData.Edges & edgLeft;
  viewInfo.FlagTop = viewData.Edges & edgTop;
  viewInfo.FlagRight = viewData.Edges & edgRight;
  viewInfo.FlagBottom = viewData.Edges & edgBottom;
  viewInfo.BorderRect = viewInfo.ClientBounds;
  AdjustRectByBorder(viewInfo.BorderRect, viewInfo, true);
  // In a cell smaller than its margins the border would otherwise reach outside the cell.
  KeepInside(viewInfo.BorderRect, viewInfo.Bounds);
  if (viewInfo.ShadowSize > 0) {
    viewInfo.ShadowRect = viewInfo.BorderRect;
    // The border rectangle moved down and right; CalcBoundsInfo has already left room for it.
    OffsetRect(&viewInfo.ShadowRect, viewInfo.ShadowSize, viewInfo.ShadowSize);
    KeepInside(viewInfo.ShadowRect, viewInfo.Bounds);
  }
}

// Paints a cell that has no window, frame and content, at the size the view data gives. A region
// passed in loses the area just painted, so the caller can still fill the rest.
void TdxInplaceEditClass::Draw(HDC dc, const RECT& rect, TdxEditViewData& viewData, HRGN rgn) const {
  (void)rect;  // the cell is the view data's
  TdxEditViewInfo vi;
  CalcViewInfo(viewData, false, vi);
  {
    // A cell smaller than its border's margins still paints only itself.
    const TSavedDC saved(dc);
    IntersectClipRect(dc, vi.Bounds.left, vi.Bounds.top, vi.Bounds.right, vi.Bounds.bottom);
    DrawBorder(dc, vi, viewData);
    DrawClientArea(dc, vi.ClientBounds, viewData, false);
  }
  if (rgn) {
    HRGN shape = GetEditRgn(vi);
    // A null shape means the border rectangle is the whole picture. The holder frees the region in
    // either case.
    const TGdiObject<HRGN> area(shape ? shape : CreateRectRgnIndirect(&vi.BorderRect));
    CombineRgn(rgn, rgn, area, RGN_DIFF);
  }
}

// Relies on the rectangles and flags of CalcViewInfo; only the sides in Edges are drawn.
void TdxInplaceEditClass::DrawBorder(HDC dc, const TdxEditViewInfo& viewInfo, TdxEditViewData& viewData) const {
  RECT r = viewInfo.BorderRect;
  UINT flags = (viewInfo.FlagLeft ? BF_LEFT : 0) | (viewInfo.FlagTop ? BF_TOP : 0) |
               (viewInfo.FlagRight ? BF_RIGHT : 0) | (viewInfo.FlagBottom ? BF_BOTTOM : 0);
  switch (viewData.BorderStyle) {
    case xbsNone: break;
    case xbsSingle:
    case xbsThick: {
      const TGdiObject<HBRUSH> brush(CreateSolidBrush(ColorToRGB(viewData.BorderColor)));
      const int size = viewInfo.BorderSize;
      if (viewData.Edges == kAllEdges) {
        // FrameRect draws a line one pixel wide, so a thicker border is made of nested frames.
        for (int i = 0; i < size; ++i) {
          FrameRect(dc, &r, brush);
          InflateRect(&r, -1, -1);
        }
      } else {
        // Without a top edge the border rectangle was not extended upward, so the side strips
        // start higher by the border's size to cover the margin there.
        int top = viewInfo.FlagTop ? r.top : r.top - size;
        RECT strip;
        if (viewInfo.FlagLeft) {
          strip = {r.left, top, r.left + size, r.bottom};
          FillRect(dc, &strip, brush);
        }
        if (viewInfo.FlagTop) {
          strip = {r.left, r.top, r.right, r.top + size};
          FillRect(dc, &strip, brush);
        }
        if (viewInfo.FlagRight) {
          strip = {r.right - size, top, r.right, r.bottom};
          FillRect(dc, &strip, brush);
        }
        if (viewInfo.FlagBottom) {
          strip = {r.left, r.bottom - size, r.right, r.bottom};
          FillRect(dc, &strip, brush);
        }
      }
      break;
    }
    case xbsFlat:
      // BF_ADJUST shrinks the rectangle past the outer line, so that the second call draws just
      // inside it.
      DrawEdge(dc, &r, BDR_SUNKENOUTER, flags | BF_ADJUST);
      DrawEdge(dc, &r, BDR_SUNKENINNER, flags | BF_FLAT);
      break;
    case xbs3D: DrawEdge(dc, &r, EDGE_SUNKEN, flags); break;
  }
  if (viewData.Shadow) PaintShadowEdges(dc, viewInfo.ShadowRect, viewInfo.ShadowSize, GetShadowBrush());
}

void TdxInplaceEditClass::DrawClientArea(HDC dc, const RECT& rect, TdxEditViewData& viewData, bool isControl) const {
  (void)isControl;
  // The base has no content of its own, only the background; a measuring pass paints nothing.
  if (!viewData.CalcHeight && !IsRectEmpty(&rect)) FillRect(dc, &rect, viewData.Brush);
}

// Null tells that the plain window rectangle will do: no shadow, all four sides, and a border that
// fills the margin. Otherwise the margin, or the corners beside the shadow, must be cut away, and
// the region is the border joined with the shadow.
HRGN TdxInplaceEditClass::GetEditRgn(const TdxEditViewInfo& viewInfo) const {
  if (viewInfo.ShadowSize == 0 && viewInfo.BorderSize > 1 && viewInfo.FlagLeft && viewInfo.FlagTop &&
      viewInfo.FlagRight && viewInfo.FlagBottom)
    return nullptr;
  HRGN rgn = CreateRectRgnIndirect(&viewInfo.BorderRect);  // the caller's to free
  const TGdiObject<HRGN> shadow(CreateRectRgnIndirect(&viewInfo.ShadowRect));
  CombineRgn(rgn, rgn, shadow, RGN_OR);
  return rgn;
}

TCursor TdxInplaceEditClass::GetEditCursor(int x, int y, TdxEditViewData& viewData) const {
  (void)x;
  (void)y;
  // A cursor set on the editor wins. For a text editor crDefault leaves the choice to the window
  // itself, see WMSetCursor.
  if (viewData.Cursor != crDefault) return viewData.Cursor;
  return IsEditClass() ? crDefault : crArrow;
}

int TdxInplaceEditClass::GetMinHeight(TdxEditViewData& viewData) const {
  TWindowDC dc(nullptr);
  // The former font is selected back below, before the device context goes.
  HGDIOBJ old = SelectObject(dc, viewData.Font ? viewData.Font : GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  // In place 3 pixels are added to the font's height; on its own, with a system border of 1, it is
  // (1 + 1) * 2 = 4.
  return tm.tmHeight + (IsInplace() ? 3 : (GetSystemMetrics(SM_CYBORDER) + 1) * 2);
}

// An empty rectangle means no size of its own, and CalcViewInfo then asks GetMinHeight.
void TdxInplaceEditClass::GetMinRect(TdxEditViewData& viewData, RECT& rect) const {
  (void)viewData;
  rect = RECT{};
}

bool TdxInplaceEditClass::DoesEditorNeedActivating(const RECT& rect, TAlignment alignment, int x, int y) const {
  (void)rect;
  (void)alignment;
  (void)x;
  (void)y;
  return false;
}

// --- style controllers

TdxStyleController::~TdxStyleController() = default;

void TdxStyleController::EndUpdate() {
  // An end without its beginning leaves the next bracket whole.
  if (FLockUpdate > 0) --FLockUpdate;
  // Does nothing while an outer bracket is still open, so nested updates tell the links only at
  // the outermost end.
  NotifyLinks();
}

void TdxStyleController::Loaded() {
  TComponent::Loaded();
  // NotifyLinks keeps silent during loading, so the values read from the stream are made known
  // here.
  Update();
}

// Takes out one entry; an item not listed is ignored, so destructors may call this without asking
// first.
void TdxStyleController::RemoveLink(TObject* item) {
  auto it = std::find(FLinks.begin(), FLinks.end(), item);
  if (it != FLinks.end()) FLinks.erase(it);
}

void TdxStyleController::LinkStyleChanged(TObject* link) {
  if (OnStyleChanged) CallHandler(OnStyleChanged, this, link);
}

void TdxStyleController::NotifyLinks() {
  if (FLockUpdate > 0 || Loading()) return;
  // A link may unlink itself while told, and a handler may free another link (an editor, with its form).
  TellListed(FLinks, TListOrder::FirstToLast, [this](TObject* link) { LinkStyleChanged(link); });
}

template <class T>
void TdxEditStyleController::SetValue(T& field, T value) {
  // Only a real change tells the links, since each notice makes an editor lay itself out again.
  if (field == value) return;
  field = value;
  NotifyLinks();
}

void TdxEditStyleController::SetBorderColor(TColor value) { SetValue(FBorderColor, value); }
void TdxEditStyleController::SetBorderStyle(TdxEditBorderStyle value) { SetValue(FBorderStyle, value); }
void TdxEditStyleController::SetButtonStyle(TdxEditButtonViewStyle value) { SetValue(FButtonStyle, value); }
void TdxEditStyleController::SetButtonTransparence(TdxEditButtonTransparence value) {
  SetValue(FButtonTransparence, value);
}
void TdxEditStyleController::SetEdges(TdxEditEdges value) { SetValue(FEdges, value); }
void TdxEditStyleController::SetHotTrack(bool value) { SetValue(FHotTrack, value); }
void TdxEditStyleController::SetShadow(bool value) { SetValue(FShadow, value); }

void TdxEditStyleController::Assign(const TPersistent& source) {
  auto* other = dynamic_cast<const TdxEditStyleController*>(&source);
  // A source of another kind is left to the base class.
  if (!other) return TdxStyleController::Assign(source);
  WithinUpdate(*this, [&] {
    CopyEditStyleValues(*this, *other);
  });
}

// These values are the same as the fallbacks a style uses without a controller, see the Default
// functions of TdxEditStyle; change both together.
void TdxEditStyleController::RestoreDefaults() {
  WithinUpdate(*this, [&] {
    SetBorderColor(clWindowFrameColor());
    SetBorderStyle(xbs3D);
    SetButtonStyle(btsDefault);
    SetButtonTransparence(ebtNone);
    SetEdges(kAllEdges);
    SetHotTrack(false);
    SetShadow(false);
  });
}

void TdxEditStyleController::LinkStyleChanged(TObject* link) {
  auto* edit = dynamic_cast<TdxInplaceEdit*>(link);
  // An editor stays in the default controller's list even when it has a controller of its own; its
  // values do not come from here, so it is passed over.
  if (edit && edit->StyleController() && edit->StyleController() != this) return;
  // Laid out before the event, so that a handler meets the editor in its new shape.
  if (edit) edit->LayoutChanged();
  TdxStyleController::LinkStyleChanged(link);
}

// --- TdxEditStyle

TdxEditStyle::TdxEditStyle(TdxInplaceEdit* edit) : FEdit(edit) {
  // Asks the global function, not the virtual one, which in a constructor would not reach a
  // descendant. A style with another default controller must therefore move the link itself.
  if (auto* controller = DefaultEditStyleController(); controller && edit) controller->AddLink(edit);
}

TdxEditStyle::~TdxEditStyle() {
  if (auto* controller = DefaultEditStyleController()) controller->RemoveLink(FEdit);
}

// The editor's own controller comes first, then the default one, which a descendant may replace.
// The answer may be null, and then the fallbacks below serve.
const TdxEditStyleController* TdxEditStyle::Source() const {
  if (FEdit && FEdit->StyleController()) return FEdit->StyleController();
  return GetDefaultEditStyleController();
}

namespace {

// A style's inherited value: its controller's, or the fallback without one.
template <class T, class Fallback>
T FromStyleController(const TdxEditStyleController* controller, T (TdxEditStyleController::*get)() const,
                      Fallback fallback) {
  return controller ? (controller->*get)() : T(fallback);
}

}  // namespace

TColor TdxEditStyle::DefaultBorderColor() const {
  return FromStyleController(Source(), &TdxEditStyleController::BorderColor,
                             TdxEditStyleController::clWindowFrameColor());
}
TdxEditBorderStyle TdxEditStyle::DefaultBorderStyle() const {
  return FromStyleController(Source(), &TdxEditStyleController::BorderStyle, xbs3D);
}
TdxEditButtonViewStyle TdxEditStyle::DefaultButtonStyle() const {
  return FromStyleController(Source(), &TdxEditStyleController::ButtonStyle, btsDefault);
}
TdxEditButtonTransparence TdxEditStyle::DefaultButtonTransparence() const {
  return FromStyleController(Source(), &TdxEditStyleController::ButtonTransparence, ebtNone);
}
TdxEditEdges TdxEditStyle::DefaultEdges() const {
  return FromStyleController(Source(), &TdxEditStyleController::Edges, kAllEdges);
}
bool TdxEditStyle::DefaultHotTrack() const {
  return FromStyleController(Source(), &TdxEditStyleController::HotTrack, false);
}
bool TdxEditStyle::DefaultShadow() const {
  return FromStyleController(Source(), &TdxEditStyleController::Shadow, false);
}

// The bit alone decides. Without it the field is ignored whatever it holds, and the value follows
// the controller, later changes included.
TColor TdxEditStyle::BorderColor() const {
  return (FAssignedValues & Bit(svBorderColor)) ? FBorderColor : DefaultBorderColor();
}
TdxEditBorderStyle TdxEditStyle::BorderStyle() const {
  return (FAssignedValues & Bit(svBorderStyle)) ? FBorderStyle : DefaultBorderStyle();
}
TdxEditButtonViewStyle TdxEditStyle::ButtonStyle() const {
  return (FAssignedValues & Bit(svButtonStyle)) ? FButtonStyle : DefaultButtonStyle();
}
TdxEditButtonTransparence TdxEditStyle::ButtonTransparence() const {
  return (FAssignedValues & Bit(svButtonTransparence)) ? FButtonTransparence : DefaultButtonTransparence();
}
TdxEditEdges TdxEditStyle::Edges() const { return (FAssignedValues & Bit(svEdges)) ? FEdges : DefaultEdges(); }
bool TdxEditStyle::HotTrack() const { return (FAssignedValues & Bit(svHotTrack)) ? FHotTrack : DefaultHotTrack(); }
bool TdxEditStyle::Shadow() const { return (FAssignedValues & Bit(svShadow)) ? FShadow : DefaultShadow(); }

template <class T>
void TdxEditStyle::SetValue(T& field, T value, TdxEditStyleValue which) {
  // Setting the inherited value still marks it as set here.
  if ((FAssignedValues & Bit(which)) && field == value) return;
  field = value;
  FAssignedValues |= Bit(which);
  // Comes last, because the layout reads the value back through the getters, which need both the
  // field and its bit.
  Changed();
}

void TdxEditStyle::SetBorderColor(TColor value) { SetValue(FBorderColor, value, svBorderColor); }
void TdxEditStyle::SetBorderStyle(TdxEditBorderStyle value) { SetValue(FBorderStyle, value, svBorderStyle); }
void TdxEditStyle::SetButtonStyle(TdxEditButtonViewStyle value) { SetValue(FButtonStyle, value, svButtonStyle); }
void TdxEditStyle::SetButtonTransparence(TdxEditButtonTransparence value) {
  SetValue(FButtonTransparence, value, svButtonTransparence);
}
void TdxEditStyle::SetEdges(TdxEditEdges value) { SetValue(FEdges, value, svEdges); }
void TdxEditStyle::SetHotTrack(bool value) { SetValue(FHotTrack, value, svHotTrack); }
void TdxEditStyle::SetShadow(bool value) { SetValue(FShadow, value, svShadow); }

// Clearing a bit returns that value to the controller's. The field keeps its content, so setting
// the bit again brings the former value back.
void TdxEditStyle::SetAssignedValues(TdxEditStyleValues values) {
  if (values == FAssignedValues) return;
  FAssignedValues = values;
  Changed();
}

void TdxEditStyle::Changed() {
  if (FEdit) FEdit->LayoutChanged();
}

void TdxEditStyle::RestoreDefaults() {
  FAssignedValues = 0;
  Changed();
}

void TdxEditStyle::Assign(const TPersistent& source) {
  auto* other = dynamic_cast<const TdxEditStyle*>(&source);
  if (!other) return TPersistent::Assign(source);
  // From itself the copy would fix every inherited value as its own.
  if (other == this) return;
  CopyEditStyleValues(*this, *other);
}

// --- TdxInplaceEdit

TdxInplaceEdit::TdxInplaceEdit(TComponent* owner) : TWinControl(owner) {
  TCustomdxContainer* host = Container();
  // A host may supply a style class of its own, so the owner has to be known by now.
  FStyle = host ? host->CreateEditStyle(this) : std::make_unique<TdxEditStyle>(this);
  // A cell editor draws its own frame: it takes neither the host's colour nor its 3-D look.
  SetParentColor(false);
  SetParentCtl3D(false);
  SetCtl3D(false);
  SetTabStop(false);
}

TdxInplaceEdit::~TdxInplaceEdit() {
  // A controller that is itself being destroyed is not asked to change its list any more.
  if (FStyleController && !FStyleController->IsDestroying()) FStyleController->RemoveLink(this);
  RemoveFreeNotifications();
}

void TdxInplaceEdit::AfterConstruction() {
  TWinControl::AfterConstruction();
  FAlignment = DefaultAlignment();
}

// Null for an editor that stands alone, and also for one in place whose owner is no container;
// callers have to test it.
TCustomdxContainer* TdxInplaceEdit::Container() const {
  return IsInplace() ? dynamic_cast<TCustomdxContainer*>(Owner()) : nullptr;
}

bool TdxInplaceEdit::WantsDoubleClick(int x, int y) {
  TCustomdxContainer* host = Container();
  if (!host) return TWinControl::WantsDoubleClick(x, y);
  // The editor's own OnDblClick never runs in place: it gives the double click no meaning.
  TNotifyEvent own;
  // With the handler in place the base could answer yes on its account, so it is set aside for the
  // question and put back right after.
  std::swap(own, OnDblClick);
  const bool window = TWinControl::WantsDoubleClick(x, y);
  std::swap(own, OnDblClick);
  if (window) return true;
  // The host decides in its own client coordinates, so the point travels by way of the screen.
  const POINT p = host->ScreenToClient(ClientToScreen(POINT{x, y}));
  return host->WantsDoubleClick(p.x, p.y);
}

void TdxInplaceEdit::DblClick() {
  if (TCustomdxContainer* host = Container())
    host->DblClick();
  else
    TWinControl::DblClick();
}

void TdxInplaceEdit::Notification(TComponent* component, TOperation operation) {
  TWinControl::Notification(component, operation);
  if (operation == TOperation::opRemove && component == FStyleController) {
    // The pointer is dropped before the layout, which then takes its values from the default
    // controller.
    FStyleController = nullptr;
    LayoutChanged();
  }
}

// Moves the link and the free notification together: the link brings style changes, the
// notification clears the pointer when the controller is freed.
void TdxInplaceEdit::SetStyleController(TdxEditStyleController* controller) {
  if (controller == FStyleController) return;
  if (FStyleController) {
    if (!FStyleController->IsDestroying()) FStyleController->RemoveLink(this);
    RemoveFreeNotification(FStyleController);
  }
  FStyleController = controller;
  if (controller) {
    controller->AddLink(this);
    FreeNotification(controller);
    // Lays the editor out and raises the controller's event. FStyleController must be set by now,
    // as an editor that follows another controller is passed over.
    controller->LinkStyleChanged(this);
  } else {
    LayoutChanged();
  }
}

void TdxInplaceEdit::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  params.Style |= WS_CLIPCHILDREN;
  // In place, Show and Hide govern the window: one made anew after its host hid the editor (the
  // host's own window made anew, which closes the editor) stays hidden.
  if (IsInplace() && FHiddenByHost) params.Style &= ~WS_VISIBLE;
}

// For a cell newly entered: a selection kept from an earlier Hide is dropped and the whole text
// selected. An empty rectangle changes nothing.
void TdxInplaceEdit::Move(const RECT& loc) {
  if (IsRectEmptyArea(loc)) return;
  FHiddenSelection.reset();
  Place(loc, true);
}

// For the same cell coming back into view: the selection is not reset to the whole text but put
// back as Hide found it.
void TdxInplaceEdit::ShowAgain(const RECT& loc) {
  if (IsRectEmptyArea(loc)) return;
  // Taken out as it is read, so it can be used only once.
  const std::optional<THiddenSelection> kept = std::exchange(FHiddenSelection, std::nullopt);
  Place(loc, false);
  // The selection belongs to the text it was made in; if that has changed since, its positions may
  // no longer fit.
  if (kept && kept->Text == GetEditingText()) SetCaretSelection(kept->Selection);
}

// Makes the window 2 pixels larger than the cell on each side, so the frame's margin lies outside
// and the client area covers the cell. {10,10,60,30} gives a window at 8,8 of 54 by 24.
void TdxInplaceEdit::Place(const RECT& loc, bool selectAll) {
  // A cell at the ends of the range: its margin is worked out in 64 bits, the size clamped.
  const int left = ClampSize(std::int64_t(loc.left) - 2, INT_MIN, INT_MAX);
  const int top = ClampSize(std::int64_t(loc.top) - 2, INT_MIN, INT_MAX);
  const int width = ClampSize(std::int64_t(loc.right) - loc.left + 4);
  // The host shows the editor here. A resize handler that ends the editing (the host hides the
  // editor) or has it load another cell leaves the editor as the host put it.
  FHiddenByHost = false;
  const unsigned edit = EditMark();
  SetBounds(left, top, width, ClampSize(std::int64_t(loc.bottom) - loc.top + 4));
  if (!StillEdits(edit)) return;
  // Read before Show sets the flag; only an editor that was hidden is activated below.
  bool wasVisible = FVisible;
  Show();
  HWND focus = GetFocus();
  HWND own = Handle();
  // Takes the focus over only from a window inside the editor or one around it, such as the host;
  // a focus elsewhere is left alone.
  if (focus != own && focus && (IsChild(own, focus) || IsChild(focus, own))) ::SetFocus(own);
  if (selectAll) SelectAll();
  if (!wasVisible && FLockActivate == 0) ActivateEdit();
}

void TdxInplaceEdit::Show() {
  if (!IsInplace()) return TWinControl::Show();
  FHiddenByHost = false;
  // In place the window is shown directly, without the Visible property; FVisible keeps the state
  // that IsVisible reports.
  SetWindowPos(Handle(), nullptr, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
  FVisible = true;
}

void TdxInplaceEdit::Hide() {
  if (!IsInplace()) return TWinControl::Hide();
  // Shown again mid-edit (ShowAgain), the editor takes these back.
  if (TSelection selection; FVisible && HandleAllocated() && !IsDestroying() && GetCaretSelection(selection))
    FHiddenSelection = THiddenSelection{GetEditingText(), selection};
  FVisible = false;
  FHiddenByHost = true;
  if (!HandleAllocated()) return;
  // Has to precede the hiding: the next call moves the window to 0,0 with no size and without
  // repainting, and the place to repaint would then be lost.
  if (IsWindowVisible(Handle())) InvalidateEdit();
  SetWindowPos(Handle(), nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOREDRAW | SWP_NOZORDER);
  // Takes the window's changed place and size into the control's own bounds.
  UpdateBounds();
}

bool TdxInplaceEdit::IsVisible() const { return IsInplace() ? FVisible : Visible(); }

// Marks both the editor and the part of the host beneath it for painting.
void TdxInplaceEdit::InvalidateEdit() {
  TCustomdxContainer* host = Container();
  if (!host || !HandleAllocated()) return;
  ValidateRect(Handle(), nullptr);
  InvalidateRect(Handle(), nullptr, TRUE);
  RECT r{};
  GetWindowRect(Handle(), &r);
  // A rectangle is passed as two points, converted from the screen to the host's client area.
  MapWindowPoints(nullptr, host->Handle(), reinterpret_cast<POINT*>(&r), 2);
  ValidateRect(host->Handle(), &r);
  InvalidateRect(host->Handle(), &r, FALSE);
}

// Only answers a width and sets nothing. If the host asks for room, a button 17 wide makes it at
// least 17 + 20 = 37.
int TdxInplaceEdit::CheckWidth(int buttonWidth) {
  int width = Width();
  TCustomdxContainer* host = Container();
  const int wanted = ClampSize(std::int64_t(buttonWidth) + 20);
  if (host && host->CheckEditButtonWidth() && width < wanted) width = wanted;
  return width;
}

void TdxInplaceEdit::Reset() { RestorePrevText(); }

void TdxInplaceEdit::InvalidateClient() {
  if (HandleAllocated()) InvalidateRect(Handle(), nullptr, FALSE);
}

// Fits the window to the computed layout and cuts it to the border and shadow. Without automatic
// sizing the bounds come out as they were, and only the region is new.
void TdxInplaceEdit::UpdateEditBounds() {
  // Setting the region resizes the frame, which brings WM_SIZE back here.
  if (!HandleAllocated() || FUpdatingBounds) return;
  TValueScope guard(FUpdatingBounds, true);
  auto vd = CreateViewData(false);
  TdxEditViewInfo vi;
  EditClass().CalcViewInfo(*vd, IsAutoSizeActive(), vi);
  SetBounds(Left(), Top(), vi.Bounds.right - vi.Bounds.left, vi.Bounds.bottom - vi.Bounds.top);
  // The system owns the region from here on, so it is not freed. A null one removes the former
  // region.
  SetWindowRgn(Handle(), EditClass().GetEditRgn(vi), TRUE);
}

// A new layout is needed only when hovering or focus can alter the look, by hot tracking or by one
// of these button settings.
void TdxInplaceEdit::RefreshStateView() {
  if (IsDestroying()) return;
  TdxEditButtonTransparence t = FStyle->ButtonTransparence();
  if (FStyle->HotTrack() || t == ebtInactive || t == ebtAlways || t == ebtHideInactive) UpdateEditBounds();
}

// While the count is above zero EntryAccepted accepts everything, so that focus moves during key
// handling do not validate. Each call needs its UnlockValidate.
void TdxInplaceEdit::LockValidate() {
  if (IsInplace()) ++FLockValidate;
}

void TdxInplaceEdit::UnlockValidate() {
  if (IsInplace()) LowerLock(FLockValidate);
}

bool TdxInplaceEdit::GetReadOnly() const {
  // A value set on the editor wins; otherwise the default is asked for afresh each time.
  return (FStoredValues & Bit(svReadOnly)) ? FReadOnly : const_cast<TdxInplaceEdit*>(this)->DefaultReadOnly();
}

// For values that have no text: an array or a failed conversion gives an empty string and no
// error.
WideString EditValueText(const Variant& value) {
  if (VarIsArray(value)) return {};
  try {
    return VarToStr(value);
  } catch (const Exception&) {
    return {};
  }
}

// An empty string counts as empty, the number 0 does not.
bool IsEmptyEditValue(const Variant& value) {
  return VarIsNull(value) || VarIsEmpty(value) || (VarIsStr(value) && VarToStr(value).empty());
}

void TdxInplaceEdit::SetEditValue(const Variant& value) { SetTextValue(EditValueText(value)); }

Variant TdxInplaceEdit::GetEditValue() { return Variant(GetTextValue()); }

Variant TdxInplaceEdit::GetDisplayValue(bool isPaintCopy) {
  (void)isPaintCopy;
  return Variant(GetTextValue());
}

void TdxInplaceEdit::RefreshDefaults() {
  // A read-only state that was set explicitly is not overwritten by a changed default.
  if (!(FStoredValues & Bit(svReadOnly))) ApplyReadOnly(InternalReadOnly());
}

bool TdxInplaceEdit::IsQuickButtonClick() { return IsInplace() && Container() && Container()->IsShowButtonAlways(); }

// The key state of the message being handled, so a key a test or a program
// queued with its modifiers reads as it was typed.
bool TdxInplaceEdit::IsCtrlOnlyDown() { return GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_MENU) >= 0; }

// Takes the snapshot of text and modified flag that RestorePrevText gives back. In place it is
// renewed at each call, for the cell may have changed; standing alone only when the active state
// really changes.
void TdxInplaceEdit::SetActive(bool value) {
  // A new mark shows that another edit has begun, so code that took the mark earlier can tell that
  // its own edit is over.
  if (TCustomdxContainer* host = Container(); value && host && host->InitEdit()) ++FEditMark;
  if (IsInplace() || value != FActive) {
    FPrevModified = GetEditModified();
    FPrevTextValue = GetTextValue();
  }
  if (!IsInplace() && value != FActive) FActive = value;
  // The focus decides between the cell's look and the live text (see WMPaint).
  if (IsNeededRedraw() && HandleAllocated()) InvalidateRect(Handle(), nullptr, TRUE);
}

bool TdxInplaceEdit::EntryAccepted(WideString& errorText) {
  // Accepted without asking: an untouched text, a locked validation, and a question that comes
  // back here while the handler is still running.
  if (!GetEditModified() || FLockValidate != 0 || Validating()) return true;
  bool accept = true;
  // The standard message; the handler may replace it.
  errorText = LoadResString(&sdxInvalidInput);
  // Lowered again even when the handler raises, or no later entry would be validated.
  TCountScope<int> validating(FValidating);
  if (OnValidate) CallHandler(OnValidate, this, errorText, accept);
  return accept;
}

// Refuses by raising, which is what stops callers such as KeyDown and CMExit before they let the
// entry go.
void TdxInplaceEdit::ValidateEdit() {
  WideString errorText;
  if (EntryAccepted(errorText)) return;
  MessageBeep(0);
  // The focus goes back first, so the user returns to the refused text after the message.
  if (HandleAllocated() && IsWindowVisible(Handle())) ::SetFocus(Handle());
  throw EdxEditInvalidInput(errorText);
}

// The same question as ValidateEdit, but without sound, focus change or exception.
bool TdxInplaceEdit::IsEditValid() {
  WideString errorText;
  return EntryAccepted(errorText);
}

// In place the host has the last word, and without a host nothing can be edited.
bool TdxInplaceEdit::CanEditValue() {
  if (GetReadOnly()) return false;
  if (IsInplace()) return Container() && Container()->CanEditModify();
  return true;
}

bool TdxInplaceEdit::IsValidChar(wchar_t key) {
  if (IsInplace()) return Container() && Container()->CanEditAcceptKey(key);
  return true;
}

// The keys that change text: Backspace, Delete, and the keyboard forms of cut and paste. Copying
// is left out because it changes nothing.
bool TdxInplaceEdit::IsEditingKey(WORD key, TShiftState shift) {
  return key == VK_BACK || key == VK_DELETE || (key == VK_INSERT && (shift & ssShift)) ||
         ((shift & ssCtrl) && (key == 'V' || key == 'X'));
}

void TdxInplaceEdit::GoToNeighbourCell(bool left) {
  if (IsInplace() && Container()) Container()->MoveToNeighbourCell(left);
}

void TdxInplaceEdit::RestorePrevText() {
  if (GetEditModified() && IsResetTextClass()) {
    SetTextValue(FPrevTextValue);
    // Put back after the text, so that whatever setting the text does to the flag does not remain.
    SetEditModified(FPrevModified);
  }
}

void TdxInplaceEdit::ApplyAlignment(TAlignment value) {
  if (value == FAlignment) return;
  FAlignment = value;
  if (HandleAllocated()) RecreateWnd();
}

void TdxInplaceEdit::LayoutChanged() {
  // The size and region are settled first, then the client area is marked for painting in its new
  // shape.
  UpdateEditBounds();
  InvalidateClient();
}

// Uses the Apply functions because the public setters would mark the values as stored again.
void TdxInplaceEdit::RestoreDefaults() {
  FStoredValues = 0;
  ApplyAlignment(DefaultAlignment());
  ApplyReadOnly(InternalReadOnly());
}

void TdxInplaceEdit::SetEditingText(const WideString& value) {
  const unsigned edit = EditMark();
  if (CanEditValue()) SetTextValue(value);
  // A change handler that closed the editor, or moved it to another cell, leaves that edit as it was.
  if (StillEdits(edit)) SetEditModified(true);
}

void TdxInplaceEdit::SetAlignment(TAlignment value) {
  // Marked even when the value equals the default: from now on it is the editor's own and is
  // written to the form file.
  FStoredValues |= Bit(svAlignment);
  ApplyAlignment(value);
}

void TdxInplaceEdit::SetReadOnly(bool value) {
  FStoredValues |= Bit(svReadOnly);
  ApplyReadOnly(value);
}

void TdxInplaceEdit::SetOffsetSize(const RECT& value) {
  if (EqualRect(&value, &FOffsetSize)) return;
  FOffsetSize = value;
  if (HandleAllocated()) RecreateWnd();
}

void TdxInplaceEdit::SetAutoSize(bool value) {
  if (value == FAutoSize) return;
  FAutoSize = value;
  LayoutChanged();
}

// A snapshot of all that layout and painting need, so the class functions never touch the editor
// itself. Font and brush handles are borrowed, so it should be used at once and not kept.
std::unique_ptr<TdxEditViewData> TdxInplaceEdit::CreateViewData(bool isPaintCopy) {
  auto vd = EditClass().CreateViewDataObject();
  vd->Enabled = Enabled();
  vd->Focused = IsFocused();
  vd->Selected = IsSelected();
  vd->BorderColor = FStyle->BorderColor();
  vd->BorderStyle = FStyle->BorderStyle();
  // Hovering raises the frame one step: none becomes flat, single changes its colour, flat becomes
  // 3-D, and the others stay. Only the view data changes, not the style.
  if (vd->Selected && FStyle->HotTrack()) {
    switch (vd->BorderStyle) {
      case xbsNone: vd->BorderStyle = xbsFlat; break;
      case xbsSingle: vd->BorderColor = kHotSingleBorderColor; break;
      case xbsFlat: vd->BorderStyle = xbs3D; break;
      default: break;
    }
  }
  vd->ButtonStyle = FStyle->ButtonStyle();
  // Derived after the hot tracking above, so the button matches the border really shown: no border
  // raised to flat takes the button style of flat.
  if (vd->ButtonStyle == btsDefault) {
    static constexpr TdxEditButtonViewStyle kByBorder[] = {btsSimple, btsHotFlat, bts3D, btsFlat, bts3D};
    vd->ButtonStyle = kByBorder[vd->BorderStyle];
  }
  TdxEditButtonTransparence t = FStyle->ButtonTransparence();
  // Transparent always, or when set for inactive editors, until the mouse comes over the editor.
  vd->ButtonTransparence = t == ebtAlways || (t == ebtInactive && !vd->Selected);
  vd->Edges = FStyle->Edges();
  vd->Shadow = FStyle->Shadow();
  // The focused editor fills its background whatever the setting.
  vd->Transparent = FTransparent && !vd->Focused;
  // Window coordinates: the frame starts at 0,0 and not at the editor's place in its parent.
  vd->ViewBounds = RECT{0, 0, Width(), Height()};
  vd->OffsetSize = FOffsetSize;
  vd->DrawAlignment = daSingleLine;
  vd->Font = Font().Handle();
  // A disabled editor takes fixed system colours in place of its own colour and font colour.
  if (vd->Enabled) {
    vd->Brush = Brush().Handle();  // the fill matches the text background
    vd->BkColor = ColorToRGB(Color());
    vd->TextColor = ColorToRGB(Font().Color());
  } else {
    vd->Brush = GetSysColorBrush(COLOR_BTNFACE);
    vd->BkColor = GetSysColor(COLOR_BTNFACE);
    vd->TextColor = GetSysColor(COLOR_BTNSHADOW);
  }
  vd->Alignment = FAlignment;
  vd->IsEditClass = IsEditClass();
  vd->DataLength = 0;
  vd->Data = GetDisplayValue(isPaintCopy);
  vd->Cursor = Cursor();
  return vd;
}

// Filer properties: "Height" (unless auto-sized) and "StoredValues" (bit n: value n); a
// failed load puts back what the editor held, stored or not.
void TdxInplaceEdit::DefineProperties(TFiler& filer) {
  TWinControl::DefineProperties(filer);
  filer.DefineBinaryProperty(
      L"Height",
      [this](TStream& s) {
        std::int32_t h = 0;
        s.ReadBuffer(&h, sizeof h);
        SetHeight(h);
      },
      [this](TStream& s) {
        std::int32_t h = Height();
        s.WriteBuffer(&h, sizeof h);
      },
      !IsAutoSizeActive(), [this, held = Height()] { SetHeight(held); });
  filer.DefineBinaryProperty(
      L"StoredValues",
      [this](TStream& s) {
        std::int32_t v = 0;
        s.ReadBuffer(&v, sizeof v);
        // Only the lowest nine bits are taken, so a stream with others set, say 0x3FF, ends as
        // 0x1FF.
        FStoredValues = static_cast<TdxEditStoredValues>(v) & 0x1FF;
      },
      [this](TStream& s) {
        std::int32_t v = static_cast<std::int32_t>(FStoredValues);
        s.WriteBuffer(&v, sizeof v);
      },
      FStoredValues != 0, [this, held = FStoredValues] { FStoredValues = held; });
}

// Keys

void TdxInplaceEdit::DoInplaceEditKeyDown(WORD& key, TShiftState shift) {
  if (IsInplace() && Container()) Container()->InplaceEditKeyDown(key, shift);
}

// The key is passed by reference, and 0 means it is used up. Standing alone, the editor handles it
// by itself; in place it validates first, then lets the host take navigation keys, and treats what
// remains as text input.
void TdxInplaceEdit::KeyDown(WORD& key, TShiftState shift) {
  TCustomdxContainer* host = Container();
  if (!IsInplace() || !host) {
    if (IsEditingKey(key, shift) && CanModify() && !CanEditValue()) key = 0;
    // A refused entry raises here, so OnKeyDown does not see that Enter.
    if (key == VK_RETURN && IsEnterValidate()) ValidateEdit();
    if (key && OnKeyDown) CallHandler(OnKeyDown, this, key, shift);
    return;
  }
  // Precedes the validation, so Escape brings back the former text and its flag instead of being
  // stopped by a refused entry.
  if (key == VK_ESCAPE) Reset();
  switch (key) {
    case VK_TAB: case VK_RETURN: case VK_ESCAPE: case VK_PRIOR: case VK_NEXT: case VK_UP: case VK_DOWN:
    case VK_INSERT:
      ValidateEdit();  // an error stops the key here
      break;
    default: break;
  }
  // The entry has been checked above; the host moving the focus while it handles the key must not
  // check it again.
  LockValidate();
  // The host's key handling may free the host and this editor with it (a handler of the store).
  TControlFreeWatch watch(*this);
  TFinally unlock([&] {
    if (!watch.Freed()) UnlockValidate();
  });
  const bool plain = (shift & (ssShift | ssCtrl | ssAlt)) == 0;
  switch (key) {
    case VK_TAB:
      // Tab with Alt is not the host's to use for moving between cells.
      if (!(shift & ssAlt)) {
        host->KeyDown(key, shift);
        key = 0;
      }
      break;
    case VK_RETURN: case VK_ESCAPE: case VK_PRIOR: case VK_NEXT: case VK_UP: case VK_DOWN:
      host->KeyDown(key, shift);
      // The 0 also keeps the code below from touching the host, which its own key handling may
      // have freed.
      key = 0;
      break;
    case VK_INSERT:
      // Plain Insert belongs to the host; with Shift it means paste and is dropped when the host
      // allows no changes.
      if (plain) {
        host->KeyDown(key, shift);
        key = 0;
      } else if ((shift & ssShift) && !host->CanEditModify()) {
        key = 0;
      }
      break;
    case VK_F2:
      DoInplaceEditKeyDown(key, shift);
      // If the host has left F2 alone, the editor uses it to remove the selection.
      if (key == VK_F2) {
        Deselect();
        return;
      }
      break;
    default: break;
  }
  if (key == VK_DELETE && !host->CanEditModify()) key = 0;
  if (key != 0) {
    // The host's handler comes before the editor's own, and either can use the key up.
    DoInplaceEditKeyDown(key, shift);
    if (IsEditingKey(key, shift) && CanModify() && !CanEditValue()) key = 0;
    if (key && OnKeyDown) CallHandler(OnKeyDown, this, key, shift);
  }
}

// Filters a character in stages, each of which may turn it into 0: the host first, then the check
// for allowed characters, then Tab and text that cannot be edited. Control characters below 32,
// such as Backspace, are not put to IsValidChar.
void TdxInplaceEdit::KeyPress(wchar_t& key) {
  TCustomdxContainer* host = Container();
  if (host) host->KeyPress(key);
  // Every printable character is checked, also those above #255: a host that
  // refuses edits refuses them all.
  if (key >= 32 && !IsValidChar(key)) {
    key = 0;
    MessageBeep(0);
  }
  if (IsInplace() && key == L'\t' && !WantTabs()) key = 0;
  if ((key == L'\t' || key >= 32) && IsEditClass() && !CanEditValue()) key = 0;
  // Escape, and the DEL of Ctrl+Backspace, which the window would type as text.
  if (key == 27 || key == kDeleteChar) key = 0;
}

void TdxInplaceEdit::KeyUp(WORD& key, TShiftState shift) {
  if (IsInplace() && Container()) Container()->KeyUp(key, shift);
}

// In place, some messages are settled with the host before the normal dispatch; all others, and
// all messages of an editor standing alone, go straight on.
void TdxInplaceEdit::WndProc(TMessage& message) {
  TCustomdxContainer* host = Container();
  if (IsInplace() && host) {
    switch (message.Msg) {
      case WM_KEYDOWN: case WM_CHAR: case WM_SYSKEYDOWN:
        // The key is dropped whole: neither the handlers nor the window procedure see it.
        if (host->IsEditorKeyBlocked()) return;
        // The editor its host hid with its cell (scrolled away) keeps the focus: the user's key
        // brings the cell back first. A modifier alone is no key of the text.
        if (!FVisible && !IsModifierKey(message)) host->ShowInplaceEditCell();
        break;
      case WM_SETFOCUS: {
        // The class library (and the window's own procedure) hears of the
        // focus only when the form lets the host be its focused control; the
        // host and the editor always do. Focus that comes back to the editor
        // its form still holds (the form active again, or the editor's window
        // made anew) leaves nothing: asking for the host would first take it
        // out of the editor (CM_EXIT, and so its validation).
        TCustomForm* form = GetParentForm(this);
        const bool returning = form && form->FocusedControl() == this;
        if (!form || returning || form->SetFocusedControl(host) || (host->ControlState() & csFocusing))
          DispatchByNumber(message);
        // The host learns of the focus even when the form refused to make it the focused control.
        host->InplaceEditFocusChanged();
        DoSetFocus();
        message.Result = 0;
        return;
      }
      case WM_LBUTTONDOWN:
        // The first click may have gone to the host and opened this editor, so a second one soon
        // after is turned into a double click. The unsigned difference survives the wrap of the
        // tick count: from 0xFFFFFFF0 to 0x10 is 32.
        if (host->IsImmediateEditor(-1) &&
            static_cast<UINT>(GetMessageTime()) - static_cast<UINT>(FClickTime) < GetDoubleClickTime())
          message.Msg = WM_LBUTTONDBLCLK;
        // Used up, so a third click does not count from the same moment.
        FClickTime = 0;
        break;
      case WM_MOUSEWHEEL:
        if (IsMouseWheelHandled()) break;
        host->Perform(CM_CANCELMODE, 0, 0);
        SendMessageW(host->Handle(), WM_MOUSEWHEEL, message.WParam, message.LParam);
        // The system's default would hand the wheel to the host a second time.
        message.Result = 0;
        return;
      default: break;
    }
  }
  TWinControl::WndProc(message);
}

TVK_MESSAGE_MAP(TdxInplaceEdit, {WM_KEYDOWN, &TdxInplaceEdit::WMKeyDown}, {WM_SYSKEYDOWN, &TdxInplaceEdit::WMKeyDown},
                {WM_CHAR, &TdxInplaceEdit::WMChar}, {WM_KEYUP, &TdxInplaceEdit::WMKeyUp},
                {WM_GETDLGCODE, &TdxInplaceEdit::WMGetDlgCode}, {WM_PAINT, &TdxInplaceEdit::WMPaint},
                {WM_ERASEBKGND, &TdxInplaceEdit::WMEraseBkgnd}, {WM_NCCALCSIZE, &TdxInplaceEdit::WMNCCalcSize},
                {WM_NCPAINT, &TdxInplaceEdit::WMNCPaint}, {WM_KILLFOCUS, &TdxInplaceEdit::WMKillFocus},
                {WM_SIZE, &TdxInplaceEdit::WMSize}, {WM_SETCURSOR, &TdxInplaceEdit::WMSetCursor},
                {WM_CUT, &TdxInplaceEdit::WMClipboard},
                {WM_PASTE, &TdxInplaceEdit::WMClipboard}, {WM_CLEAR, &TdxInplaceEdit::WMClipboard},
                {CM_ENTER, &TdxInplaceEdit::CMEnter}, {CM_EXIT, &TdxInplaceEdit::CMExit},
                {CM_MOUSEENTER, &TdxInplaceEdit::CMMouseEnter}, {CM_MOUSELEAVE, &TdxInplaceEdit::CMMouseLeave},
                {CM_SHOWINGCHANGED, &TdxInplaceEdit::CMShowingChanged},
                {CM_ENABLEDCHANGED, &TdxInplaceEdit::CMEnabledChanged})

void TdxInplaceEdit::WMKeyDown(TMessage& message) {
  WORD key = static_cast<WORD>(message.WParam);
  // The form hears of the key first, as it does of every control's (its F1
  // help, or the host's shortcut for F1 with a modifier); a key it takes is done.
  if (TControl* top = TopParent(); top != this && top->Perform(CM_CHILDKEY, key, reinterpret_cast<LPARAM>(this)) != 0) {
    message.Result = 0;
    return;
  }
  // The key's character is already in the queue by now. KeyDown deals with the key itself, so the
  // character is taken out first, or it would still arrive as typed text.
  if (IsInplace() && message.Msg == WM_KEYDOWN && (key == VK_RETURN || (key == VK_TAB && !WantTabs())))
    RemovePendingMessage(Handle(), WM_CHAR);
  KeyDown(key, KeyboardShiftState(message.LParam));
  // A handler may have put another key in its place, and the window procedure then sees that one.
  message.WParam = key;
  if (key == 0) {
    message.Result = 0;
    return;
  }
  DefaultHandler(message);
}

void TdxInplaceEdit::WMChar(TMessage& message) {
  wchar_t key = static_cast<wchar_t>(message.WParam);
  // As with WMKeyDown, 0 keeps the character from the window, and a character changed by a handler
  // is typed in its changed form.
  KeyPress(key);
  message.WParam = key;
  if (key == 0) {
    message.Result = 0;
    return;
  }
  DefaultHandler(message);
}

void TdxInplaceEdit::WMKeyUp(TMessage& message) {
  WORD key = static_cast<WORD>(message.WParam);
  KeyUp(key, KeyboardShiftState(message.LParam));
  message.WParam = key;
  if (key) DefaultHandler(message);
}

void TdxInplaceEdit::WMGetDlgCode(TMessage& message) {
  DefaultHandler(message);
  message.Result |= DLGC_WANTCHARS;
  // In place even Enter and Escape must come here and not to a dialog, since KeyDown passes them
  // to the host.
  if (IsInplace()) message.Result |= DLGC_WANTALLKEYS;
  // Tab is claimed only for a host that wants it. Otherwise the claim is cleared, even if the
  // window procedure made it, so that Tab moves the focus.
  if (Container() && Container()->InplaceEditWantTabs())
    message.Result |= DLGC_WANTTAB;
  else
    message.Result &= ~static_cast<LRESULT>(DLGC_WANTTAB);
}

// Takes one of three ways: a live text window paints itself, perhaps covered by a custom drawing;
// a paint copy is drawn as a whole cell, frame included; all else has its client area drawn by the
// class functions.
void TdxInplaceEdit::WMPaint(TMessage& message) {
  const bool paintCopy = (ControlState() & csPaintCopy) != 0;
  // An editor nobody is typing in shows what its cell would when its class asks for that
  // (a currency editor's display format); once it has the focus its window paints what is typed.
  const bool showsCell = !paintCopy && !FActive && !Focused() && IsNeededRedraw();
  if (IsEditClass() && !paintCopy && !showsCell && !(ComponentState() & csDesigning)) {
    // A live text window paints itself; a custom drawing may cover it.
    bool done = false;
    // The flag keeps a paint that the handler itself sets off from calling the handler again.
    if (OnCustomDraw && !FCustomDrawing) {
      TValueScope<bool> drawing(FCustomDrawing, true);
      auto vd = CreateViewData(false);
      // Held in an optional so that it can be released early, before the window procedure paints
      // for itself.
      std::optional<TWindowDC> dc(std::in_place, Handle());
      RECT r = ClientRect();
      try {
        TryFinally([&] { CallHandler(OnCustomDraw, this, dc->Get(), r, *vd, true, done); }, [&] { dc.reset(); });
      } catch (...) {
        // A failed custom drawing still ends the paint: the text window paints itself and is
        // not asked to paint again and again.
        auto paint = [&] { DefaultHandler(message); };
        CloseAfterError(paint);
        throw;
      }
    }
    if (done) {
      // No BeginPaint ran on this path, so the area must be validated by hand, or WM_PAINT would
      // come again without end.
      ValidateRect(Handle(), nullptr);
      message.Result = 0;
      return;
    }
    DefaultHandler(message);
    return;
  }
  auto vd = CreateViewData(true);
  PAINTSTRUCT ps{};
  // A caller that wants the picture elsewhere passes its device context here; only without one
  // does the window begin a paint of its own.
  HDC dc = reinterpret_cast<HDC>(message.WParam);
  const bool began = dc == nullptr;
  // A custom drawing that fails still ends the paint: the window is not asked to paint again and again.
  WithinBracket(
      [&] {
        if (began) dc = BeginPaint(Handle(), &ps);
      },
      [&] {
        if (began) EndPaint(Handle(), &ps);
      },
      [&] {
        if (paintCopy) {
          EditClass().Draw(dc, vd->ViewBounds, *vd, nullptr);
        } else if (showsCell) {
          // Only the client area: the frame of a live window is drawn by WMNCPaint.
          EditClass().DrawClientArea(dc, ClientRect(), *vd, false);
        } else {
          RECT r = ClientRect();
          // Nothing is drawn, and no handler called, when the frame leaves no client area.
          if (r.right > r.left) {
            bool done = false;
            if (OnCustomDraw) CallHandler(OnCustomDraw, this, dc, r, *vd, true, done);
            if (!done) EditClass().DrawClientArea(dc, r, *vd, true);
          }
        }
      });
  message.Result = 0;
}

void TdxInplaceEdit::WMEraseBkgnd(TMessage& message) {
  // An editor that paints itself reports the background as erased, because its drawing fills the
  // whole area; erasing first would only flicker.
  if (IsEditClass())
    DefaultHandler(message);
  else
    message.Result = 1;
}

// Turns the margins of the layout into the window's non-client area, where WMNCPaint draws the
// border. The default goes first and takes off the scroll bars.
void TdxInplaceEdit::WMNCCalcSize(TMessage& message) {
  DefaultHandler(message);
  auto vd = CreateViewData(false);
  TdxEditViewInfo vi;
  EditClass().CalcViewInfo(*vd, false, vi);
  // With either form of the message the window rectangle stands at the start of what LParam points
  // to.
  RECT& r = *reinterpret_cast<RECT*>(message.LParam);
  // Only the margins' widths are used, 2 a side plus any shadow, because the rectangle here is not
  // in the layout's coordinates.
  r.left += vi.ClientBounds.left - vi.Bounds.left;
  r.top += vi.ClientBounds.top - vi.Bounds.top;
  r.right -= vi.Bounds.right - vi.ClientBounds.right;
  r.bottom -= vi.Bounds.bottom - vi.ClientBounds.bottom;
  // A window smaller than its frame keeps an empty client, never an inverted one.
  if (r.left >= r.right) r.right = r.left;
  if (r.top >= r.bottom) r.bottom = r.top;
}

void TdxInplaceEdit::WMNCPaint(TMessage& message) {
  DefaultHandler(message);
  auto vd = CreateViewData(false);
  TdxEditViewInfo vi;
  EditClass().CalcViewInfo(*vd, false, vi);
  HDC dc = GetWindowDC(Handle());
  // Releases the context also when drawing the border raises.
  TFinally release([wnd = Handle(), dc] { ReleaseDC(wnd, dc); });
  EditClass().DrawBorder(dc, vi, *vd);
  LONG style = GetWindowLongW(Handle(), GWL_STYLE);
  // With both scroll bars shown a square is left between their ends that neither bar paints.
  if ((style & WS_HSCROLL) && (style & WS_VSCROLL)) {
    RECT r = vi.BorderRect;
    InflateRect(&r, -vi.BorderSize, -vi.BorderSize);
    RECT corner{r.right - GetSystemMetrics(SM_CXVSCROLL), r.bottom - GetSystemMetrics(SM_CYHSCROLL), r.right,
                r.bottom};
    FillRect(dc, &corner, GetSysColorBrush(COLOR_BTNFACE));
  }
}

void TdxInplaceEdit::DoSetFocus() {
  RefreshStateView();
  if (NeedsFocusRedraw()) InvalidateClient();
}

void TdxInplaceEdit::DoKillFocus(TMessage& message) {
  RefreshStateView();
  if (NeedsFocusRedraw()) InvalidateClient();
  TCustomdxContainer* host = Container();
  // When the focus merely goes back to the host's own window, the host is not told here.
  if (IsInplace() && host && reinterpret_cast<HWND>(message.WParam) != host->Handle())
    host->InplaceEditFocusChanged();
}

void TdxInplaceEdit::WMKillFocus(TMessage& message) {
  // The host's store as the focus leaves may free the host and this editor with it.
  TControlFreeWatch watch(*this);
  // The editor settles its own look first; the host, which may store the value and close the
  // editor, hears of it afterwards.
  DoKillFocus(message);
  if (TCustomdxContainer* host = watch.Freed() ? nullptr : Container())
    host->InplaceEditKillFocus(reinterpret_cast<HWND>(message.WParam));
  if (watch.Freed()) return;
  TVK_INHERITED(message);
}

void TdxInplaceEdit::WMSize(TMessage& message) {
  TVK_INHERITED(message);
  UpdateEditBounds();
}

void TdxInplaceEdit::WMSetCursor(TMessage& message) {
  // Only over the client area of this very window; the frame and child windows choose for
  // themselves.
  if (LOWORD(message.LParam) == HTCLIENT && reinterpret_cast<HWND>(message.WParam) == Handle()) {
    POINT p{};
    GetCursorPos(&p);
    auto vd = CreateViewData(false);
    const TCursor cursor = EditClass().GetEditCursor(p.x, p.y, *vd);
    // crDefault hands the choice on, which gives a text window its usual cursor.
    if (cursor != crDefault) {
      ::SetCursor(Screen().Cursors(cursor));
      message.Result = 1;
      return;
    }
  }
  TVK_INHERITED(message);
}

// Cut, paste and clear reach the window only while the value can be edited; otherwise they end
// here without effect.
void TdxInplaceEdit::WMClipboard(TMessage& message) {
  if (CanEditValue()) DefaultHandler(message);
}

void TdxInplaceEdit::CMEnter(TMessage& message) {
  // Before the inherited handling, so the snapshot holds the text as it was before any handler for
  // entering could change it.
  SetActive(true);
  TVK_INHERITED(message);
}

void TdxInplaceEdit::CMExit(TMessage& message) {
  ValidateEdit();  // an error keeps the focus here
  // An OnExit that raises keeps the focus here too: the editor stays active
  // with the snapshot Escape gives back.
  const bool active = FActive, prevModified = FPrevModified;
  const WideString prevText = FPrevTextValue;
  TControlFreeWatch watch(*this);
  // This takes a new snapshot over the old one, which is why the old one was copied above.
  SetActive(false);
  try {
    TVK_INHERITED(message);
  } catch (...) {
    if (!watch.Freed()) {
      FActive = active;
      FPrevModified = prevModified;
      FPrevTextValue = prevText;
      if (IsNeededRedraw() && HandleAllocated()) InvalidateRect(Handle(), nullptr, TRUE);
    }
    throw;
  }
}

void TdxInplaceEdit::CMMouseEnter(TMessage& message) {
  TVK_INHERITED(message);
  // Set before the refresh, because CreateViewData reads it to decide on hot tracking and
  // transparency.
  SetSelected(true);
  RefreshStateView();
  if (OnMouseEnter) CallHandler(OnMouseEnter, this);
}

void TdxInplaceEdit::CMMouseLeave(TMessage& message) {
  TVK_INHERITED(message);
  SetSelected(false);
  RefreshStateView();
  if (OnMouseLeave) CallHandler(OnMouseLeave, this);
}

void TdxInplaceEdit::CMShowingChanged(TMessage& message) {
  // In a host, its Show and Hide govern the window; an editor of its own follows Visible.
  if (!Container()) TVK_INHERITED(message);
}

void TdxInplaceEdit::CMEnabledChanged(TMessage& message) {
  TVK_INHERITED(message);
  // Disabled editors have other colours, and the new picture comes from fresh view data.
  LayoutChanged();
}

// --- TCustomdxContainer

std::unique_ptr<TdxEditStyle> TCustomdxContainer::CreateEditStyle(TdxInplaceEdit* edit) {
  return std::make_unique<TdxEditStyle>(edit);
}

void TCustomdxContainer::ScrollByLines(bool up, int count) {
  // One message for each line, just as clicks on the bar's arrow would send, so the scroll code
  // needs no case for the wheel. A count of 0 sends none.
  for (int i = 0; i < count; ++i) SendMessageW(Handle(), WM_VSCROLL, up ? SB_LINEUP : SB_LINEDOWN, 0);
}

// Posted, not sent, so the editor gets it only after the current message is done. The characters
// of Ctrl+V and Ctrl+X go as clipboard messages, which pass the editing check in WMClipboard.
void TCustomdxContainer::PostTypedChar(TdxInplaceEdit& editor, wchar_t ch) {
  const UINT message = ch == kCtrlV ? WM_PASTE : ch == kCtrlX ? WM_CUT : WM_CHAR;
  PostMessageW(editor.Handle(), message, message == WM_CHAR ? WPARAM(ch) : 0, 0);
}

void TCustomdxContainer::InplaceEditKeyDown(WORD& key, TShiftState shift) {
  if (OnKeyDown) CallHandler(OnKeyDown, this, key, shift);
}

void TCustomdxContainer::CreateWnd() {
  TCustomControl::CreateWnd();
  if (!HandleAllocated()) return;  // a handler moved it where no window is made yet
  const TFlatScrollBarApi& api = FlatScrollBars();
  // Flat bars are drawn left to right only.
  if (!GetSystemMetrics(SM_MIDEASTENABLED)) api.InitializeFlatSB(Handle());
  static constexpr INT_PTR kModes[] = {FSB_REGULAR_MODE, FSB_ENCARTA_MODE, FSB_FLAT_MODE};  // by TScrollBarStyle
  // The style is the index, so the table must follow the order of TScrollBarStyle.
  const INT_PTR mode = kModes[static_cast<int>(FScrollBarStyle)];
  api.FlatSB_SetScrollProp(Handle(), WSB_PROP_VSTYLE, mode, TRUE);
  api.FlatSB_SetScrollProp(Handle(), WSB_PROP_HSTYLE, mode, TRUE);
}

void TCustomdxContainer::GetFlatScrollInfo(int barFlag, SCROLLINFO& scrollInfo) {
  FlatScrollBars().FlatSB_GetScrollInfo(Handle(), barFlag, &scrollInfo);
}

int TCustomdxContainer::SetFlatScrollInfo(int barFlag, const SCROLLINFO& scrollInfo, bool redraw) {
  // A copy, because the function takes a pointer to data that it may change.
  SCROLLINFO info = scrollInfo;
  return FlatScrollBars().FlatSB_SetScrollInfo(Handle(), barFlag, &info, redraw ? TRUE : FALSE);
}

void TCustomdxContainer::SetScrollBarStyle(TScrollBarStyle value) {
  if (value == FScrollBarStyle) return;
  FScrollBarStyle = value;
  // CreateWnd is where the style is applied to the bars, so an existing window is made anew.
  if (HandleAllocated()) RecreateWnd();
}

TVK_MESSAGE_MAP(TCustomdxContainer, {WM_MOUSEWHEEL, &TCustomdxContainer::WMMouseWheel})

void TCustomdxContainer::WMMouseWheel(TMessage& message) {
  // The library has no wheel events of its own; the system's default would hand the wheel on to the parent.
  const short delta = static_cast<short>(HIWORD(message.WParam));
  const bool up = delta > 0;
  // A setting of 3 sends three line messages for each wheel message.
  const int lines = Mouse().WheelScrollLines();
  // The system's "one screen at a time" setting answers no count of lines: a page.
  if (lines < 0)
    SendMessageW(Handle(), WM_VSCROLL, up ? SB_PAGEUP : SB_PAGEDOWN, 0);
  else
    ScrollByLines(up, lines);
  message.Result = 0;
}

// --- pop-up frames

int PopupBorderWidth(TdxPopupBorderStyle borderStyle) {
  static constexpr int kWidths[] = {0, 1, 4, 2};  // by TdxPopupBorderStyle
  return kWidths[borderStyle];
}

// Changes r: what is left afterwards is the area inside shadow and border.
void DrawPopupFrame(HDC dc, RECT& r, TdxPopupBorderStyle borderStyle, int shadowSize, bool shadow,
                    bool scrollCorner) {
  RECT shadowRect{};
  if (shadow) {
    // The shadow's strip is taken off first, so the edges below frame the body alone.
    r.right -= shadowSize;
    r.bottom -= shadowSize;
    shadowRect = r;
    OffsetRect(&shadowRect, shadowSize, shadowSize);
  }
  switch (borderStyle) {
    case pbSingle: DrawEdge(dc, &r, BDR_RAISEDOUTER, BF_RECT | BF_ADJUST | BF_MONO); break;
    case pbFrame3D:
      // A raised edge of two lines and two edges of one line each, every one inside the last: 2 +
      // 1 + 1 = 4 pixels.
      DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
      DrawEdge(dc, &r, BDR_SUNKENINNER, BF_RECT | BF_ADJUST | BF_FLAT);
      DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
      break;
    case pbFlat: DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST); break;
    case pbDefault: break;
  }
  // Uses the rectangle noted before the edges shrank r.
  if (shadow) PaintShadowEdges(dc, shadowRect, shadowSize, GetShadowBrush());
  if (scrollCorner) {
    // R already leaves the shadow out: the square sits between the two bars.
    RECT corner{r.right - GetSystemMetrics(SM_CXVSCROLL), r.bottom - GetSystemMetrics(SM_CYHSCROLL), r.right,
                r.bottom};
    FillRect(dc, &corner, GetSysColorBrush(COLOR_BTNFACE));
  }
}

void DrawPopupWindowFrame(HWND wnd, TdxPopupBorderStyle borderStyle, bool scrollCorner, int shadowSize, bool shadow) {
  RECT r{};
  GetWindowRect(wnd, &r);
  // A window's device context counts from the window's own corner, so the screen position is taken
  // out.
  OffsetRect(&r, -r.left, -r.top);
  HDC dc = GetWindowDC(wnd);
  TFinally release([wnd, dc] { ReleaseDC(wnd, dc); });
  DrawPopupFrame(dc, r, borderStyle, shadowSize, shadow, scrollCorner);
}

// The shape is the body joined with the same rectangle moved by the shadow's size. A window of 100
// by 50 with a shadow of 4 joins {0,0,96,46} with {4,4,100,50}, which leaves out the top right and
// bottom left corners.
void SetPopupShadowRegion(HWND wnd, bool shadow, int shadowSize) {
  HRGN rgn = nullptr;
  if (shadow) {
    RECT r{};
    GetWindowRect(wnd, &r);
    OffsetRect(&r, -r.left, -r.top);
    r.right -= shadowSize;
    r.bottom -= shadowSize;
    rgn = CreateRectRgnIndirect(&r);
    OffsetRect(&r, shadowSize, shadowSize);
    HRGN moved = CreateRectRgnIndirect(&r);
    CombineRgn(rgn, rgn, moved, RGN_OR);
    // Only the helper region is deleted; the joined one belongs to the system once it is set.
    DeleteObject(moved);
  }
  // Without a shadow the null region takes away any shape set earlier.
  SetWindowRgn(wnd, rgn, TRUE);
}

// --- application state

namespace {

// While it holds a value, that value is the answer and the system is not asked.
std::optional<bool> gApplicationActiveOverride;

}  // namespace

void SetApplicationActiveOverride(std::optional<bool> active) { gApplicationActiveOverride = active; }

// Active means that the foreground window belongs to this process; with no foreground window at
// all the answer is false.
bool ApplicationActive() {
  if (gApplicationActiveOverride) return *gApplicationActiveOverride;
  DWORD process = 0;
  HWND foreground = GetForegroundWindow();
  return foreground && GetWindowThreadProcessId(foreground, &process) && process == GetCurrentProcessId();
}

// --- TdxContainerHintWindow

TdxContainerHintWindow::TdxContainerHintWindow(TComponent* owner) : TCustomControl(owner) {
  SetColor(kSystemColor | COLOR_INFOBK);
  // Stays hidden until ActivateHintEx shows it.
  SetVisible(false);
}

void TdxContainerHintWindow::CreateParams(TCreateParams& params) {
  TCustomControl::CreateParams(params);
  params.Style = WS_POPUP;
  // Lets the system keep the pixels under the hint, so hiding it need not make the windows beneath
  // repaint.
  params.WindowClassStyle |= CS_SAVEBITS;
  params.ExStyle = WS_EX_TOOLWINDOW;
  // The mouse goes through it to the cell or row beneath.
  LetMouseThrough(params);
}

void TdxContainerHintWindow::CreateWnd() {
  TCustomControl::CreateWnd();
  if (!HandleAllocated()) return;  // a handler moved it where no window is made yet
  ShowMouseThroughWindowOpaque(Handle());
}

// Answering every hit test as transparent sends the mouse on to the thread's windows underneath.
TVK_MESSAGE_MAP(TdxContainerHintWindow, {WM_NCHITTEST, &TdxContainerHintWindow::WMNCHitTest})

void TdxContainerHintWindow::WMNCHitTest(TMessage& message) { message.Result = HTTRANSPARENT; }

void TdxContainerHintWindow::Paint() {
  HDC dc = Canvas().Handle();
  RECT r = ClientRect();
  HBRUSH back = CreateSolidBrush(ColorToRGB(Color()));
  FillRect(dc, &r, back);
  DeleteObject(back);
  DrawEdge(dc, &r, BDR_RAISEDOUTER, BF_RECT);
  // One pixel for the edge and 2 more of margin start the text at 3,3; the 6 added in
  // ActivateHintEx gives the same on the far sides.
  InflateRect(&r, -1, -1);
  r.left += 2;
  r.top += 2;
  SetBkMode(dc, TRANSPARENT);
  const TSelectedObject font(dc, Canvas().Font().Handle());
  SetTextColor(dc, ColorToRGB(Canvas().Font().Color()));
  DrawTextW(dc, Text().c_str(), static_cast<int>(Text().size()), &r, DT_NOPREFIX | DT_NOCLIP | DT_WORDBREAK);
}

// Wraps at the width of the screen and leaves the text size to the system's status font.
void TdxContainerHintWindow::ActivateHint(POINT p, const WideString& hint, TFont& font) {
  ActivateHintEx(p, GetSystemMetrics(SM_CXSCREEN), hint, font, false);
}

// Measures the text, sizes the window, moves it inside the monitor and shows it without taking the
// focus. The width given is the limit for wrapping, not the final width.
void TdxContainerHintWindow::ActivateHintEx(POINT p, int width, const WideString& hint, TFont& font,
                                            bool copySize) {
  SetText(hint);
  TFont& f = Canvas().Font();
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  // The height comes from the system's status font, or is 8 points if the system does not answer;
  // name and character set always come from the caller's font.
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
    f.SetHeight(metrics.lfStatusFont.lfHeight);
  else
    f.SetSize(8);
  f.SetColor(kSystemColor | COLOR_INFOTEXT);
  f.SetName(font.Name());
  f.SetCharset(font.Charset());
  // Comes after the system's height, which it replaces.
  if (copySize) f.SetSize(font.Size());
  // No limit given: the text may grow as wide as all the monitors together.
  if (width <= 0) width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
  RECT r{0, 0, width, 0};
  TScreenCanvas screen;
  HDC dc = screen.Handle();
  const TSelectedObject selected(dc, f.Handle());
  // Only measures: the rectangle shrinks or grows to fit the wrapped text, and nothing is drawn.
  DrawTextW(dc, hint.c_str(), static_cast<int>(hint.size()), &r, DT_NOPREFIX | DT_CALCRECT | DT_WORDBREAK);
  const int w = r.right + 6, h = r.bottom + 6;
  SetBounds(Left(), Top(), w, h);
  MONITORINFO info{};
  MonitorInfoAtPoint(p, info);  // all zero when no monitor answers: the hint ends at the origin
  const RECT& m = info.rcMonitor;
  // In 64 bits: a point near the end of the coordinate range plus the hint's size does not wrap.
  std::int64_t left = p.x, top = p.y;
  // The far sides are corrected first and the near ones last, so a hint larger than the monitor
  // still shows its beginning. At x 1900, with a width of 100 and the monitor ending at 1920, it
  // moves to 1820.
  if (top + h > m.bottom) top = std::int64_t(m.bottom) - h;
  if (left + w > m.right) left = std::int64_t(m.right) - w;
  if (left < m.left) left = m.left;
  if (top < m.top) top = m.top;
  SetWindowPos(Handle(), HWND_TOPMOST, ClampSize(left, INT_MIN, INT_MAX), ClampSize(top, INT_MIN, INT_MAX), 0, 0,
               SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOSIZE);
  // The window was moved without the control's own bounds, so they are read back.
  UpdateBounds();
  InvalidateRect(Handle(), nullptr, TRUE);
}

void TdxContainerHintWindow::HideHint() {
  // A hint without a window is already hidden, and asking for its handle would create one.
  if (HandleAllocated())
    SetWindowPos(Handle(), nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOSIZE);
}

// --- TdxInplacePopupControl

HWND TdxInplacePopupControl::OwnerFormWindow() {
  TdxInplaceEdit* owner = OwnerControl.Get();
  TCustomForm* form = owner ? GetParentForm(owner) : nullptr;
  return form ? form->Handle() : nullptr;
}

void TdxInplacePopupControl::CreateParams(TCreateParams& params) {
  TCustomControl::CreateParams(params);
  if (!FIsPopupControl) return;
  // A drop-down is a window of its own over the owner's form, so that it may
  // reach beyond it.
  params.Style = (params.Style & ~static_cast<DWORD>(WS_CHILD)) | WS_POPUP | WS_CLIPCHILDREN;
  params.ExStyle |= WS_EX_TOOLWINDOW;
  // Owned by the form's window, the drop-down stays above it.
  params.WndParent = OwnerFormWindow();
}

void TdxInplacePopupControl::SetPopupBorderStyle(TdxPopupBorderStyle value) {
  if (value == FPopupBorderStyle) return;
  FPopupBorderStyle = value;
  // The width of the border is part of the window's frame, so an existing window is made anew.
  if (HandleAllocated()) RecreateWnd();
}

void TdxInplacePopupControl::SetShadow(bool value) {
  if (value == FShadow) return;
  FShadow = value;
  if (HandleAllocated()) RecreateWnd();
}

void TdxInplacePopupControl::SetShadowSize(int value) {
  // At least 1; a drop-down without a shadow is a matter of SetShadow.
  value = ClampSize(value, 1);
  if (value == FShadowSize) return;
  FShadowSize = value;
  if (HandleAllocated()) RecreateWnd();
}

void TdxInplacePopupControl::ShowPopup() {
  ShowWindow(Handle(), SW_SHOW);
  // The drop-down would make the form look inactive; this has the form's caption drawn as active
  // all the same.
  if (HWND form = OwnerFormWindow()) SendMessageW(form, WM_NCACTIVATE, 1, 0);
}

// Hides the window, gives the focus back to the owning editor and posts it a message. As that is
// posted, the editor acts on the closing only after the handling here is over.
void TdxInplacePopupControl::HidePopup(bool byMouse) {
  (void)byMouse;
  // The focus change runs handlers that may free the owner, or the pop-up itself.
  TControlFreeWatch watch(*this);
  if (HandleAllocated() && IsWindowVisible(Handle())) {
    // Hidden before the focus moves: losing the focus leads through WMKillFocus back here, and
    // that call then finds the window no longer visible.
    SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
    // Only while the application is active, so closing a drop-down does not pull the focus back
    // from another program.
    if (TdxInplaceEdit* owner = OwnerControl.Get(); ApplicationActive() && owner && owner->HandleAllocated())
      ::SetFocus(owner->Handle());
  }
  if (watch.Freed()) return;
  // Read again: the owner may be gone.
  if (TdxInplaceEdit* owner = OwnerControl.Get(); owner && owner->HandleAllocated())
    PostMessageW(owner->Handle(), WM_POPUPCLOSED, 0, 0);
}

TVK_MESSAGE_MAP(TdxInplacePopupControl, {WM_ACTIVATE, &TdxInplacePopupControl::WMActivate},
                {WM_KILLFOCUS, &TdxInplacePopupControl::WMKillFocus},
                {WM_MOUSEACTIVATE, &TdxInplacePopupControl::WMMouseActivate},
                {WM_NCCALCSIZE, &TdxInplacePopupControl::WMNCCalcSize},
                {WM_NCPAINT, &TdxInplacePopupControl::WMNCPaint}, {WM_SIZE, &TdxInplacePopupControl::WMSize})

void TdxInplacePopupControl::WMActivate(TMessage& message) {
  DefaultHandler(message);
  HWND form = OwnerFormWindow();
  // Undoes what ShowPopup did to the caption when the activation goes to some window other than
  // the form itself.
  if (FIsPopupControl && LOWORD(message.WParam) == WA_INACTIVE && form &&
      reinterpret_cast<HWND>(message.LParam) != form)
    SendMessageW(form, WM_NCACTIVATE, 0, 0);
}

void TdxInplacePopupControl::WMKillFocus(TMessage& message) {
  TVK_INHERITED(message);
  if (!FIsPopupControl) return;
  TControlFreeWatch watch(*this);
  // A drop-down lives only as long as it has the focus.
  HidePopup(false);
  if (watch.Freed()) return;  // a handler of the hiding freed the pop-up
  // The drop-down held the focus in the editor's stead, so the editor now does what it does when
  // it loses its own.
  if (TdxInplaceEdit* owner = OwnerControl.Get()) owner->DoKillFocus(message);
}

void TdxInplacePopupControl::WMMouseActivate(TMessage& message) {
  // A click in the drop-down is handled without activating it, so the form stays the active
  // window.
  if (FIsPopupControl)
    message.Result = MA_NOACTIVATE;
  else
    TVK_INHERITED(message);
}

void TdxInplacePopupControl::WMNCCalcSize(TMessage& message) {
  // The default takes off the scroll bars first; border and shadow then come off what is left.
  // With a border of 2 and a shadow of 4 that is 2 at the left and top, 6 at the right and bottom.
  DefaultHandler(message);
  if (!FIsPopupControl) return;
  RECT& r = *reinterpret_cast<RECT*>(message.LParam);
  const int border = PopupBorderWidth(FPopupBorderStyle);
  InflateRect(&r, -border, -border);
  if (FShadow) {
    r.right -= FShadowSize;
    r.bottom -= FShadowSize;
  }
}

void TdxInplacePopupControl::WMNCPaint(TMessage& message) {
  DefaultHandler(message);
  // With FDrawNC off only the default frame is painted here.
  if (!FIsPopupControl || !FDrawNC) return;
  LONG style = GetWindowLongW(Handle(), GWL_STYLE);
  // The corner between the bars is asked for only when both are there.
  DrawPopupWindowFrame(Handle(), FPopupBorderStyle, (style & WS_HSCROLL) && (style & WS_VSCROLL), FShadowSize,
                       FShadow);
}

void TdxInplacePopupControl::WMSize(TMessage& message) {
  TVK_INHERITED(message);
  // The region is made from the window's size, so each new size needs a new one.
  if (FIsPopupControl) SetPopupShadowRegion(Handle(), FShadow, FShadowSize);
}

}  // namespace tvk
