/*
 * Works out where the tabs, their close buttons and the navigator buttons of a tab control lie,
 * and holds which tab is main, focused, hot, pressed or tracked. Calculate drives it: the tab view
 * infos are rebuilt on request, indexes checked, widths measured, rows formed and placed, and last
 * the image, caption and close button set inside each tab. The interaction state is kept as
 * indexes into one list of view infos, so code that changes the list must correct these indexes
 * too. Event handlers may free tabs in the middle of a walk, which is reported to Walks so that
 * the walk can end.
 */
#include "cxPCViewInfo.h"

#include "cxLookAndFeels.h"
#include "cxPCCustomPainter.h"

#include <algorithm>
#include <cmath>

namespace tvk {

namespace {
// Left and top edges belong to the rectangle, right and bottom do not. Two rectangles that share
// an edge therefore never both claim a point, and an empty one claims none.
bool PCPointInRect(const RECT& R, POINT P) { return P.x >= R.left && P.x < R.right && P.y >= R.top && P.y < R.bottom; }
bool PCSameRect(const RECT& A, const RECT& B) { return EqualRect(&A, &B) != FALSE; }
}  // namespace

// ---- Elements

bool TcxPCCustomElementViewInfo::GetHitTest(TcxPCHitTest& AHitTest) {
  // A miss leaves AHitTest untouched, which lets Recalculate go on and ask the next element.
  if (!ContainsPoint(AHitTest.HitPoint())) return false;
  FillHitTest(AHitTest);
  return true;
}

bool TcxPCCustomElementViewInfo::ContainsPoint(POINT P) const { return PCPointInRect(FBounds, P); }

void TcxPCCustomElementViewInfo::FillHitTest(TcxPCHitTest& AHitTest) {
  AHitTest.SetHitTestCode(GetHitTestCode(), true);
  AHitTest.SetHitObject(this);
}

TcxPCCustomButtonViewInfo::~TcxPCCustomButtonViewInfo() = default;

// Makes the control view info forget its hot, pressed and hit-test pointers to this button. It has
// to run while the button's owner is still alive, because ControlViewInfo is reached through that
// owner.
void TcxPCCustomButtonViewInfo::Detach() {
  if (TcxCustomTabControlViewInfo* viewInfo = ControlViewInfo()) viewInfo->ButtonDestroyed(this);
}

void TcxPCCustomButtonViewInfo::Invalidate() {
  if (TcxCustomTabControlViewInfo* viewInfo = ControlViewInfo()) viewInfo->InvalidateRect(GetDisplayBounds(), false);
}

void TcxPCCustomButtonViewInfo::SetState(TcxPCNavigatorButtonState AValue) {
  if (FState == AValue) return;
  FState = AValue;
  Invalidate();
}

bool TcxPCCustomButtonViewInfo::ContainsPoint(POINT P) const { return PCPointInRect(GetDisplayBounds(), P); }

TcxCustomTabControlViewInfo* TcxPCTabCloseButtonViewInfo::ControlViewInfo() const {
  return FTabViewInfo->ControlViewInfo();
}

// The properties expect the tab's place in the tab collection, so Index is passed here and not the
// visible index.
void TcxPCTabCloseButtonViewInfo::Click() { FTabViewInfo->Properties()->DoCloseButtonClick(FTabViewInfo->Index()); }

RECT TcxPCTabCloseButtonViewInfo::GetDisplayBounds() const { return FTabViewInfo->ToCanvasRect(FBounds); }

// Disabled is worked out on each request and not written to FState. The stored normal, hot or
// pressed state thus shows again as soon as the tab becomes accessible.
TcxPCNavigatorButtonState TcxPCTabCloseButtonViewInfo::State() const {
  return ControlViewInfo()->IsTabAccessible(FTabViewInfo->VisibleIndex()) ? FState : nbsDisabled;
}

void TcxPCNavigatorButtonViewInfo::Click() {
  switch (FButtonType) {
    case nbGoDialog:
      // The button is marked pressed and the showing flag raised before the dialog opens, since
      // UpdateHotTrack leaves the hot state alone while the controller reports the dialog as
      // showing. Neither is taken back here.
      FTabControlViewInfo->SetPressedNavigatorButton(this);
      if (TcxCustomTabControlController* controller = FTabControlViewInfo->Controller()) {
        controller->SetGoDialogShowing(true);
        controller->ShowGoDialog();
      }
      break;
    case nbClose: FTabControlViewInfo->Properties()->CloseActiveTab(); break;
    default: break;  // the controller scrolls
  }
}

// In design mode the dialog and close buttons do not light up under the mouse; the two scroll
// buttons still do.
bool TcxPCNavigatorButtonViewInfo::CanHotTrack() const {
  return !(ButtonIsEither(FButtonType, nbGoDialog, nbClose) && FTabControlViewInfo->Properties()->InDesignMode());
}

// ---- TcxTabViewInfo

TcxTabViewInfo::TcxTabViewInfo(TcxTab* ATab, TcxTabsViewInfo* ATabsViewInfo)
    : FTab(ATab), FTabsViewInfo(ATabsViewInfo) {
  FTab->DestroyHandlers().Add(EventHandlerOf<&TcxTabViewInfo::TabDestroyed>(this));
}

TcxTabViewInfo::~TcxTabViewInfo() {
  // The close button finds the control view info through this object, so it is released while the
  // members are still whole. FTab is null when TabDestroyed has already unsubscribed.
  FCloseButtonInfo.reset();
  if (FTab) FTab->DestroyHandlers().Remove(EventHandlerOf<&TcxTabViewInfo::TabDestroyed>(this));
}

void TcxTabViewInfo::TabDestroyed(TObject* Sender, const void* AArgs) {
  (void)Sender, (void)AArgs;
  // The order matters. Unsubscribing and clearing FTab first keeps the destructor away from the
  // dying tab. TabViewInfoDestroyed needs VisibleIndex, so it must run while this object is still
  // in the list. RemoveViewInfo comes last because no member may be touched after it.
  FTab->DestroyHandlers().Remove(EventHandlerOf<&TcxTabViewInfo::TabDestroyed>(this));
  FTab = nullptr;
  ControlViewInfo()->TabViewInfoDestroyed(this);
  FTabsViewInfo->RemoveViewInfo(this);  // frees this object
}

TcxCustomTabControlViewInfo* TcxTabViewInfo::ControlViewInfo() const { return FTabsViewInfo->ControlViewInfo(); }
TcxPCCustomPainter* TcxTabViewInfo::Painter() const { return ControlViewInfo()->Painter(); }
TcxCustomTabControlProperties* TcxTabViewInfo::Properties() const { return ControlViewInfo()->Properties(); }
int TcxTabViewInfo::VisibleIndex() const { return FTabsViewInfo->VisibleIndexOf(this); }
WideString TcxTabViewInfo::Caption() const { return FTab ? FTab->Caption() : WideString(); }
TColor TcxTabViewInfo::Color() const { return FTab ? FTab->Color() : clDefault; }
bool TcxTabViewInfo::Enabled() const { return FTab && FTab->Enabled(); }
int TcxTabViewInfo::ImageIndex() const {
  if (!FTab) return -1;
  // The handler may free this view info: nothing of it is read afterwards.
  TcxCustomTabControlProperties* properties = Properties();
  const TcxTab* tab = FTab;
  int index = -1;
  ControlViewInfo()->Walks().Raise([&] { index = properties->GetTabImageIndex(tab); });
  return index;
}
// Counts hidden tabs, which VisibleIndex does not. With tabs A, B and C and B hidden, C has Index
// 2 and VisibleIndex 1. TabIndex of the control is compared with this value, while the main,
// focused and hot fields hold visible indexes.
int TcxTabViewInfo::Index() const { return FTab ? FTab->Index() : -1; }

bool TcxTabViewInfo::ContainsPoint(POINT P) const {
  const int index = VisibleIndex();
  // The rectangle test clips to the part of the tab that is shown. The painter then decides on the
  // tab's own outline, so tabs whose rectangles overlap can still be told apart.
  return PCPointInRect(VisibleRect(), P) && Painter()->IsPointInTab(index, P.x, P.y);
}

// The tab enters its code and itself first, then the close button may add its own. Codes add up
// while the hit object is replaced, so a click on the cross leaves both codes set with the button
// as hit object. UpdateHotTrack relies on this when it casts the hit object.
void TcxTabViewInfo::FillHitTest(TcxPCHitTest& AHitTest) {
  TcxPCCustomElementViewInfo::FillHitTest(AHitTest);
  if (!Properties()->InDesignMode() && HasCloseButton())
    if (TcxPCTabCloseButtonViewInfo* button = CloseButtonInfo()) button->GetHitTest(AHitTest);
}

bool TcxTabViewInfo::IsMultiSelectable() const {
  return Properties()->MultiSelect() && Painter()->PainterClass()->IsMultiSelectionAccepted();
}

void TcxTabViewInfo::DoTabAction() {
  if (TcxCustomTabControlController* controller = ControlViewInfo()->Controller())
    controller->DoTabAction(VisibleIndex(), 0);
}

// With the multi-select key, the main tab is given up by setting the tab index to -1, while
// another tab just flips its selected flag and leaves the main tab alone. Without the key, or with
// a painter class that takes no multi-selection, the tab becomes the active one.
void TcxTabViewInfo::SelectTab(bool AMultiSelectKey) {
  if (AMultiSelectKey && IsMultiSelectable()) {
    if (IsMainTab())
      ControlViewInfo()->SetTabIndex(-1);
    else
      FTab->SetSelected(!FTab->Selected());
  } else {
    ControlViewInfo()->SetTabIndex(Index());
  }
}

void TcxTabViewInfo::FocusTab() { ControlViewInfo()->SetFocusedTabVisibleIndex(VisibleIndex()); }

void TcxTabViewInfo::ClickTab(TShiftState AShift) {
  if (TcxCustomTabControlController* controller = ControlViewInfo()->Controller())
    controller->TabClick(VisibleIndex(), AShift);
}

bool TcxTabViewInfo::IsPressable() const { return Painter()->PainterClass()->IsTabPressable(); }

// In the active-tab mode the answer follows TabIndex, so it can change between two layouts without
// the tab itself changing.
bool TcxTabViewInfo::HasCloseButton() const {
  switch (Properties()->CloseButtonMode()) {
    case cbmEveryTab: return true;
    case cbmActiveTab: return IsActive();
    default: return false;
  }
}

bool TcxTabViewInfo::IsVisibleForGoDialog() const { return ControlViewInfo()->IsTabAccessible(VisibleIndex()); }
int TcxTabViewInfo::GetDefinedWidth() const { return int16_t(ControlViewInfo()->TabWidth()); }
void TcxTabViewInfo::CorrectTabNormalWidth(int& AWidth) const { Painter()->ApplyMinTabWidth(AWidth); }

// The button is made on first need and kept when HasCloseButton later turns false. Code that
// places or hit-tests it must therefore ask HasCloseButton too, and CalculateParts empties its old
// bounds.
TcxPCTabCloseButtonViewInfo* TcxTabViewInfo::CloseButtonInfo() {
  if (!FCloseButtonInfo && HasCloseButton()) FCloseButtonInfo = std::make_unique<TcxPCTabCloseButtonViewInfo>(this);
  return FCloseButtonInfo.get();
}

bool TcxTabViewInfo::ActuallyEnabled() const { return ControlViewInfo()->IsEnabled() && Enabled(); }
bool TcxTabViewInfo::ActuallyVisible() const { return ControlViewInfo()->IsTabVisibleInRange(VisibleIndex()); }
bool TcxTabViewInfo::IsActive() const { return Index() == ControlViewInfo()->TabIndex(); }
// FocusedTabVisibleIndex falls back to the main tab when no focus is stored, so the main tab
// counts as focused in that case.
bool TcxTabViewInfo::IsFocused() const { return VisibleIndex() == ControlViewInfo()->FocusedTabVisibleIndex(); }
bool TcxTabViewInfo::IsHotTrack() const { return VisibleIndex() == ControlViewInfo()->HotTrackTabVisibleIndex(); }
bool TcxTabViewInfo::IsMainTab() const { return VisibleIndex() == ControlViewInfo()->MainTabVisibleIndex(); }
bool TcxTabViewInfo::IsPressed() const { return VisibleIndex() == ControlViewInfo()->PressedTabVisibleIndex(); }
bool TcxTabViewInfo::IsTracking() const { return VisibleIndex() == ControlViewInfo()->TrackingTabVisibleIndex(); }
bool TcxTabViewInfo::IsHighlighted() const { return FTab && FTab->Highlighted(); }
bool TcxTabViewInfo::IsSelected() const { return FTab && FTab->Selected(); }

// The side along the text is the tab's own width, or the common row height when tabs are rotated;
// the other side is the common tab height. Vertical text exchanges the two. With a measured width
// of 80 and tab height of 20, an unrotated top row gives 80 by 20 and an unrotated left row 20 by
// 80.
RECT TcxTabViewInfo::NormalRect() const {
  TcxCustomTabControlViewInfo* viewInfo = ControlViewInfo();
  const bool rotated = viewInfo->ActuallyRotate();
  int width, height;
  if (viewInfo->IsVerticalText()) {
    width = FTabsViewInfo->TabNormalHeight();
    height = rotated ? viewInfo->RowHeight() : FNormalWidth;
  } else {
    width = rotated ? viewInfo->RowHeight() : FNormalWidth;
    height = FTabsViewInfo->TabNormalHeight();
  }
  return {FNormalPosition.x, FNormalPosition.y, FNormalPosition.x + width, FNormalPosition.y + height};
}

// The painter may let a tab reach beyond its normal rectangle, so full rectangles of neighbours
// can overlap although the normal ones are spaced by the gap.
RECT TcxTabViewInfo::FullRect() const {
  RECT extension;
  Painter()->GetTabRectExtension(VisibleIndex(), extension);
  return AddRectOffsets(NormalRect(), extension);
}

// Clips the tab to the strip that holds its row, and gives an empty rectangle for a tab scrolled
// out of range. Callers compare the result with FullRect to learn whether the tab is cut off.
RECT TcxTabViewInfo::VisibleRect() const {
  if (!ActuallyVisible()) return {};
  TcxCustomTabControlViewInfo* viewInfo = ControlViewInfo();
  const RECT part = FVisibleRow < viewInfo->TopOrLeftPartRowCount() ? viewInfo->ExtendedTopOrLeftTabsRect()
                                                                     : viewInfo->ExtendedBottomOrRightTabsRect();
  const RECT full = FullRect();
  RECT result;
  return IntersectRect(&result, &full, &part) ? result : RECT{};
}

// The side a tab is painted for can differ from TabPosition when rows stand on both sides. With
// tpTop, three rows and one of them in the near part, rows 1 and 2 are painted as tpBottom.
TcxTabPosition TcxTabViewInfo::PaintingPosition() const {
  TcxCustomTabControlViewInfo* viewInfo = ControlViewInfo();
  const bool horizontal = viewInfo->TabPosition() == tpTop || viewInfo->TabPosition() == tpBottom;
  if (FVisibleRow < viewInfo->TopOrLeftPartRowCount()) return horizontal ? tpTop : tpLeft;
  return horizontal ? tpBottom : tpRight;
}

int TcxTabViewInfo::PaintingPositionIndex() const {
  // Both enum values index the table directly, so their order must not change without it. The
  // codes serve as case labels in GetRelativeTextRotationAngle, and the two must be kept in step.
  static constexpr int kCodes[4][4] = {{1, 2, 3, 0}, {10, 11, 12, 0}, {6, 4, 5, 0}, {9, 7, 8, 0}};
  return kCodes[PaintingPosition()][ControlViewInfo()->GetTextRotationAngle()];
}

TcxRotationAngle TcxTabViewInfo::GetRelativeTextRotationAngle() const {
  switch (PaintingPositionIndex()) {
    case 2: case 9: case 12: return raPlus90;
    case 3: case 6: case 11: return raMinus90;
    case 5: case 7: case 10: return ra180;
    default: return ra0;
  }
}

// Each measurement is counted; CalculateNormalSizes stores the result, which row stretching may
// change afterwards.
int TcxTabViewInfo::CalculateNormalWidth() {
  ++ControlViewInfo()->LayoutCounts().WidthMeasurements;
  return Painter()->MeasureTabNormalWidth(this);
}

// Turns a rectangle from the tab's own coordinates into control coordinates when painting is
// native; otherwise parts are already in control coordinates. Take a tab that is not the main one,
// 20 wide and 80 high at (100, 10), with raPlus90. The local {5, 2, 25, 18} becomes {2, 55, 18,
// 75} and, after the shift, {102, 65, 118, 85}.
RECT TcxTabViewInfo::ToCanvasRect(const RECT& R) const {
  TcxCustomTabControlViewInfo* viewInfo = ControlViewInfo();
  if (!viewInfo->IsNativePainting()) return R;
  const RECT plain = FullRect();
  RECT full = plain;
  // Only left and top of the adjusted rectangle are used, for the final shift. Height and width
  // come from the plain one, so the adjustment does not disturb the turn.
  if (IsMainTab()) full = DeflateRectForPosition(full, {0, 0, 0, -1}, PaintingPosition());
  const int h = plain.bottom - plain.top, w = plain.right - plain.left;
  RECT result = R;
  switch (viewInfo->GetTextRotationAngle()) {
    case raPlus90: result = {R.top, h - R.right, R.bottom, h - R.left}; break;
    case raMinus90: result = {w - R.bottom, R.left, w - R.top, R.right}; break;
    default: break;
  }
  OffsetRect(&result, full.left, full.top);
  return result;
}

// Under native painting the parts are laid out as if the text ran left to right from the origin,
// so a tab 20 wide and 80 high with vertical text yields {0, 0, 80, 20}. ToCanvasRect undoes
// exactly this, so both must test the same conditions.
RECT TcxTabViewInfo::LocalFullRect() const {
  const RECT full = FullRect();
  if (!ControlViewInfo()->IsNativePainting()) return full;
  int w = full.right - full.left, h = full.bottom - full.top;
  if (ControlViewInfo()->IsVerticalText()) std::swap(w, h);
  return {0, 0, w, h};
}

// Gives the distance from the start of the space to the start of the content. For a space of 100
// and a length of 40, centred gives 30, left 0 and right 60.
int TcxTabViewInfo::GetCaptionAlignmentOffset(int ASpace, int ALength) const {
  TcxCustomTabControlViewInfo* viewInfo = ControlViewInfo();
  const TAlignment alignment = Properties()->TabCaptionAlignment();
  if (alignment == TAlignment::taCenter) return (ASpace - ALength) / 2;
  // Rotated tabs without a fixed or maximum width align inside a block as wide as
  // MaxTabCaptionWidth, centred in the space. For a space of 100, a block of 60 and a caption of
  // 40, left gives 20 and right 60 + 20 - 40 = 40. CalculateRowHeight must have set the block
  // width before.
  if (viewInfo->ActuallyRotate() && GetDefinedWidth() <= 0 && viewInfo->RotatedTabsMaxWidth() <= 0) {
    const int cw = viewInfo->MaxTabCaptionWidth();
    const int lead = (ASpace - cw) / 2;
    return alignment == TAlignment::taLeftJustify ? lead : cw + lead - ALength;
  }
  return alignment == TAlignment::taLeftJustify ? 0 : ASpace - ALength;
}

namespace {
WideString SystemCaptionShortener(HDC ADC, const WideString& ACaption, int AMaxWidth) {
  // The system writes up to four characters past the text when it shortens it.
  std::vector<wchar_t> buffer(ACaption.begin(), ACaption.end());
  // Four characters of room for the shortening and one for the closing zero, which DrawTextW needs
  // because it gets -1 as the length, and which ends the string returned below.
  buffer.resize(buffer.size() + 5, L'\0');
  RECT r{0, 0, AMaxWidth, 0};
  DrawTextW(ADC, buffer.data(), -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_END_ELLIPSIS | DT_MODIFYSTRING);
  return WideString(buffer.data());
}
TcxPCCaptionShortener GCaptionShortener = &SystemCaptionShortener;
}  // namespace

// The shortener is shared by all tab controls. Null brings the system one back, and the previous
// one is returned so that a caller can restore it.
TcxPCCaptionShortener SetCaptionShortener(TcxPCCaptionShortener AShortener) {
  const TcxPCCaptionShortener previous = GCaptionShortener;
  GCaptionShortener = AShortener ? AShortener : &SystemCaptionShortener;
  return previous;
}

// Returns the width of the caption after shortening, not the text. Zero stands for no caption to
// show: there is no canvas or no room, nothing but the mark is left, or even the shortened text is
// wider than allowed.
int TcxTabViewInfo::FitCaption(int AMaxWidth) const {
  TcxCanvas* canvas = ControlViewInfo()->Canvas();
  if (!canvas || AMaxWidth <= 0) return 0;
  const WideString truncated = GCaptionShortener(canvas->Handle(), Caption(), AMaxWidth);
  // Only the accelerator mark left of the caption: nothing worth showing.
  if (truncated == L"&...") return 0;
  // The shortener hands back a string without its width, so it is measured again. Without
  // DT_NOPREFIX the accelerator mark adds nothing to the width.
  RECT measured{0, 0, 0, 0};
  DrawTextW(canvas->Handle(), truncated.c_str(), -1, &measured, DT_CALCRECT | DT_SINGLELINE);
  const int width = measured.right - measured.left;
  return width > AMaxWidth ? 0 : width;
}

// Sets the two sides of R that lie across the text and leaves the sides along it alone. With
// unrotated text, R from 0 to 20, offsets of 2 above and 4 below and an extent of 10, the free
// room is 4 and the result runs from 4 to 14.
void TcxTabViewInfo::CentreAcross(RECT& R, int AExtent, const RECT& AOffsets) const {
  RECT o = AOffsets;
  Painter()->AdjustTabElementOffsets(VisibleIndex(), o);
  switch (GetEffectiveTextRotation(ControlViewInfo())) {
    case raPlus90: {
      R.left += o.top;
      R.right -= o.bottom;
      const int free = R.right - R.left - AExtent;
      R.left += free / 2;
      R.right = R.left + AExtent;
      break;
    }
    case raMinus90: {
      // Here the top of the text faces right, so the top offset comes off the right side and
      // centring counts from there. An odd leftover pixel thus falls below the text in each
      // rotation: of 5 free pixels, 2 lie above it and 3 below.
      R.left += o.bottom;
      R.right -= o.top;
      const int free = R.right - R.left - AExtent;
      R.right -= free / 2;
      R.left = R.right - AExtent;
      break;
    }
    default: {
      R.top += o.top;
      R.bottom -= o.bottom;
      const int free = R.bottom - R.top - AExtent;
      R.top += free / 2;
      R.bottom = R.top + AExtent;
      if (ControlViewInfo()->IsNativePainting() && IsMainTab() && GetRelativeTextRotationAngle() == ra180)
        OffsetRect(&R, 0, 1);
      break;
    }
  }
}

// Fixes the button's place along the text; the sides across it were set by CentreAcross and are
// kept from the current bounds. The button must already exist. With unrotated text, content from
// 10 to 110, a width of 12 and a right margin of 3, it lies from 95 to 107.
void TcxTabViewInfo::PlaceCloseButton(const RECT& AContent) {
  TcxPCCustomPainter* painter = Painter();
  const int index = VisibleIndex();
  RECT m;
  painter->GetCloseButtonMargins(index, m);
  SIZE size;
  painter->GetCloseButtonSize(size);
  const int w = size.cx;
  const TcxRotationAngle rotation = GetEffectiveTextRotation(ControlViewInfo());
  const bool first = IsCloseButtonPlacedFirst();
  RECT r = FCloseButtonInfo->Bounds();
  if (rotation == raPlus90 || rotation == raMinus90) {
    m = RotateRectForPosition(m, rotation == raPlus90 ? tpLeft : tpRight);
    if (first) std::swap(m.top, m.bottom);
    // Text turned by raPlus90 starts at the bottom and by raMinus90 at the top. The button thus
    // goes to the bottom when it comes first in the former case or last in the latter.
    // ContentWithoutCloseButton uses the same test, so that the room is taken from the end where
    // the button stands.
    if (first == (rotation == raPlus90)) {
      r.bottom = AContent.bottom - m.bottom;
      r.top = r.bottom - w;
    } else {
      r.top = AContent.top + m.top;
      r.bottom = r.top + w;
    }
  } else if (first) {
    // The margin given for the outer side moves with the button: placed first, it keeps the right
    // margin from the left edge. In the example above it would lie from 13 to 25.
    std::swap(m.left, m.right);
    r.left = AContent.left + m.left;
    r.right = r.left + w;
  } else {
    r.right = AContent.right - m.right;
    r.left = r.right - w;
  }
  FCloseButtonInfo->SetBounds(r);
}

// Takes the close button's area off the end where PlaceCloseButton put it. A space of 0 leaves the
// content rectangle as it is.
RECT TcxTabViewInfo::ContentWithoutCloseButton(int ACloseSpace) const {
  RECT r = FContentRect;
  const TcxRotationAngle rotation = GetEffectiveTextRotation(ControlViewInfo());
  const bool first = IsCloseButtonPlacedFirst();
  if (rotation == raPlus90 || rotation == raMinus90) {
    if (first == (rotation == raPlus90))
      r.bottom -= ACloseSpace;
    else
      r.top += ACloseSpace;
  } else if (first) {
    r.left += ACloseSpace;
  } else {
    r.right -= ACloseSpace;
  }
  return r;
}

// Centres the image along the text for a tab without a caption; the sides across the text are
// already set. The first offset belongs to the end where the text starts, which is the bottom for
// raPlus90.
void TcxTabViewInfo::PlaceImageOnly(RECT R) {
  TcxPCDistance offsets;
  Painter()->GetTabImageOnlyOffsets(VisibleIndex(), offsets);
  const int w = ControlViewInfo()->GetTabImageSize().cx;
  switch (GetEffectiveTextRotation(ControlViewInfo())) {
    case raMinus90: {
      R.top += offsets.First;
      R.bottom -= offsets.Second;
      FImageRect.top = R.top + (R.bottom - R.top - w) / 2;
      FImageRect.bottom = FImageRect.top + w;
      break;
    }
    case raPlus90: {
      R.bottom -= offsets.First;
      R.top += offsets.Second;
      const int free = R.bottom - R.top - w;
      // The two branches differ in which end gets the odd pixel. With 5 free pixels, a pressable
      // painter leaves 2 above the image and 3 below, and the others 3 above and 2 below.
      if (Painter()->PainterClass()->IsTabPressable()) {
        FImageRect.top = R.top + free / 2;
        FImageRect.bottom = FImageRect.top + w;
      } else {
        FImageRect.bottom = R.bottom - free / 2;
        FImageRect.top = FImageRect.bottom - w;
      }
      break;
    }
    default: {
      R.left += offsets.First;
      R.right -= offsets.Second;
      FImageRect.left = R.left + (R.right - R.left - w) / 2;
      FImageRect.right = FImageRect.left + w;
      break;
    }
  }
}

// Sets the sides along the text for image and caption; those across it come from CentreAcross. For
// unrotated centred text with 100 free, an image of 16, a border of 1, a distance of 4 and a
// caption of 40, the image part is 18 and the total 62. The content starts at 19, so the image
// lies from 20 to 36 and the caption from 41 to 81.
void TcxTabViewInfo::PlaceImageAndText(RECT R) {
  TcxCustomTabControlViewInfo* viewInfo = ControlViewInfo();
  TcxPCCustomPainter* painter = Painter();
  const int index = VisibleIndex();
  const TcxRotationAngle rotation = GetEffectiveTextRotation(viewInfo);
  const bool vertical = rotation == raPlus90 || rotation == raMinus90;
  const int avail = vertical ? R.bottom - R.top : R.right - R.left;
  // Among rotated tabs, once the painter has images, a tab without one keeps the room free as
  // well, so that captions line up from tab to tab.
  const bool reserve = painter->HasImages() && viewInfo->ActuallyRotate();
  const bool hasImage = painter->TabHasImage(index);
  const bool shown = reserve || hasImage;
  const int border = viewInfo->ImageBorder();
  const int imageWidth = viewInfo->GetTabImageSize().cx;
  const int dist = shown ? painter->GetImageTextDistance(index) : 0;
  const int imagePart = shown ? imageWidth + 2 * border : 0;
  const int textWidth = FitCaption(avail - imagePart - dist);
  const int c = dist + imagePart;
  const int total = c + textWidth;
  // Neither image room nor a caption width is left, so the sides set by CentreAcross are dropped
  // and both rectangles become empty.
  if (total <= 0) {
    FImageRect = {};
    FTextRect = {};
    return;
  }
  const int lead = GetCaptionAlignmentOffset(avail, total);
  // A caption that is too long starts at the edge, since no room is left to align it. With
  // reserved image room the image stays at the edge, and the caption alone is aligned in what
  // remains after it.
  const int start = !FIsTextTooLong && !reserve ? lead : 0;
  switch (rotation) {
    case raPlus90: {
      R.bottom -= start;
      if (hasImage) {
        FImageRect.bottom = R.bottom - border;
        FImageRect.top = FImageRect.bottom - imageWidth;
      }
      R.bottom -= c;
      const int space = R.bottom - R.top;
      if (reserve && !FIsTextTooLong) R.bottom -= GetCaptionAlignmentOffset(space, textWidth);
      FTextRect.bottom = R.bottom;
      FTextRect.top = R.bottom - textWidth;
      break;
    }
    case raMinus90: {
      R.top += start;
      if (hasImage) {
        FImageRect.top = R.top + border;
        FImageRect.bottom = FImageRect.top + imageWidth;
      }
      R.top += c;
      const int space = R.bottom - R.top;
      if (reserve && !FIsTextTooLong) R.top += GetCaptionAlignmentOffset(space, textWidth);
      FTextRect.top = R.top;
      FTextRect.bottom = R.top + textWidth;
      break;
    }
    default: {
      R.left += start;
      if (hasImage) {
        FImageRect.left = R.left + border;
        FImageRect.right = FImageRect.left + imageWidth;
      }
      R.left += c;
      const int space = R.right - R.left;
      if (reserve && !FIsTextTooLong) R.left += GetCaptionAlignmentOffset(space, textWidth);
      FTextRect.left = R.left;
      FTextRect.right = R.left + textWidth;
      break;
    }
  }
}

// Lays out the inside of one tab in two passes: first the position of each part across the text,
// then the position along it. It needs the final tab rectangle and row height, so CalculateLayout
// runs it last.
void TcxTabViewInfo::CalculateParts() {
  TcxCustomTabControlViewInfo* viewInfo = ControlViewInfo();
  TcxPCCustomPainter* painter = Painter();
  TcxCanvas* canvas = viewInfo->Canvas();
  const int index = VisibleIndex();
  FImageRect = {};
  FTextRect = {};
  if (FCloseButtonInfo) FCloseButtonInfo->SetBounds({});
  FIsTextTooLong = false;
  // Without a canvas nothing can be measured, and the rectangles emptied above stay empty.
  if (!canvas) return;
  // The tab's font must be on the canvas before the text is measured below, because a handler may
  // give each tab a different one.
  viewInfo->PrepareTabCanvasFont(this, *canvas);

  const TcxRotationAngle rotation = GetEffectiveTextRotation(viewInfo);
  const bool vertical = rotation == raPlus90 || rotation == raMinus90;
  const RECT local = LocalFullRect();
  const int avail = vertical ? local.bottom - local.top : local.right - local.left;
  TcxPCDistance offsets;
  painter->GetTabContentOffsets(index, offsets);
  const bool imageSpaced = painter->TabHasImage(index) || (painter->HasImages() && viewInfo->ActuallyRotate());
  const int imageSpace = imageSpaced ? painter->GetImageTextDistance(index) + viewInfo->GetTabImageSize().cx +
                                           2 * viewInfo->ImageBorder()
                                     : 0;
  const bool hasCloseButton = HasCloseButton();
  const int closeSpace = hasCloseButton ? painter->GetCloseButtonAreaWidth(index) : 0;
  // Compares the caption with what the other parts leave over. With 100 available, offsets of 4
  // and 4, an image space of 22 and a close button area of 14, 56 remain, so a caption of 60 is
  // too long.
  FIsTextTooLong =
      avail - offsets.First - offsets.Second - imageSpace - closeSpace < canvas->TextWidth(Caption());

  // A long caption gets offsets of its own for the content rectangle. The test above is not
  // repeated with them.
  if (FIsTextTooLong) painter->GetTabContentOffsetsLongText(index, offsets);
  FContentRect = local;
  switch (rotation) {
    case raMinus90:
      FContentRect.top += offsets.First;
      FContentRect.bottom -= offsets.Second;
      break;
    case raPlus90:
      FContentRect.bottom -= offsets.First;
      FContentRect.top += offsets.Second;
      break;
    default:
      FContentRect.left += offsets.First;
      FContentRect.right -= offsets.Second;
      break;
  }

  // CloseButtonInfo makes the button here if the tab has none yet; later steps use the field
  // directly.
  if (hasCloseButton && CloseButtonInfo()) {
    SIZE size;
    painter->GetCloseButtonSize(size);
    RECT margins;
    painter->GetCloseButtonMargins(index, margins);
    RECT r = FContentRect;
    CentreAcross(r, size.cy, margins);
    FCloseButtonInfo->SetBounds(r);
  }
  if (painter->TabHasImage(index)) {
    RECT imageOffsets;
    painter->GetTabImageOffsets(index, imageOffsets);
    FImageRect = FContentRect;
    // Across the tab the turned image extends by its turned width when it lies along a vertical text.
    const SIZE turned = painter->GetRotatedImageSize();
    CentreAcross(FImageRect, vertical ? turned.cx : turned.cy, imageOffsets);
  }
  if (HasCaption()) {
    RECT textOffsets;
    painter->GetTabTextOffsets(index, textOffsets);
    FTextRect = FContentRect;
    // The height comes from a fixed sample with a tall letter and a descender, not from the
    // caption, so that under one font a caption without such letters sits on the same line as its
    // neighbours.
    CentreAcross(FTextRect, canvas->TextHeight(L"Zg"), textOffsets);
  }

  if (hasCloseButton && FCloseButtonInfo) PlaceCloseButton(FContentRect);
  const RECT rest = ContentWithoutCloseButton(closeSpace);
  if (!HasCaption()) {
    if (painter->TabHasImage(index)) PlaceImageOnly(rest);
  } else {
    PlaceImageAndText(rest);
  }
}

// ---- TcxPCNewButtonViewInfo

bool TcxPCNewButtonViewInfo::IsFocusable() const { return !Properties()->ActivateFocusedTab() && ActuallyEnabled(); }

void TcxPCNewButtonViewInfo::ClickTab(TShiftState AShift) {
  (void)AShift;
  Properties()->NewTabButtonClick();
}

int TcxPCNewButtonViewInfo::GetDefinedWidth() const {
  // The cast is unchecked: this view info must be built for a TcxPCNewButton and for no other kind
  // of tab.
  return static_cast<TcxPCNewButton*>(Tab())->Width();
}

// ---- TcxTabsViewInfo

TcxTabsViewInfo::TcxTabsViewInfo(TcxTabs* ATabs, TcxCustomTabControlViewInfo* AControlViewInfo)
    : FControlViewInfo(AControlViewInfo), FTabs(ATabs) {
  FTabs->ChangedHandlers().Add(EventHandlerOf<&TcxTabsViewInfo::TabsChanged>(this));
  FTabs->DestroyHandlers().Add(EventHandlerOf<&TcxTabsViewInfo::TabsDestroyed>(this));
}

TcxTabsViewInfo::~TcxTabsViewInfo() {
  // The view infos go first, while the control view info can still be reached through this object.
  // FTabs is null here when the tab collection went first and TabsDestroyed has already
  // unsubscribed.
  DestroyViewInfos();
  if (FTabs) {
    FTabs->ChangedHandlers().Remove(EventHandlerOf<&TcxTabsViewInfo::TabsChanged>(this));
    FTabs->DestroyHandlers().Remove(EventHandlerOf<&TcxTabsViewInfo::TabsDestroyed>(this));
  }
}

void TcxTabsViewInfo::TabsChanged(TObject* Sender, const void* AArgs) {
  (void)Sender;
  const auto* args = static_cast<const TcxTabChangedArgs*>(AArgs);
  FControlViewInfo->TabsChanged(args->Tab, args->Kind);
}

void TcxTabsViewInfo::TabsDestroyed(TObject* Sender, const void* AArgs) {
  (void)Sender, (void)AArgs;
  // Running walks are told before anything is freed. FTabs is cleared ahead of the reset so that
  // the destructor does not touch the dying collection, and nothing may follow the reset.
  // Afterwards the control view info reports no tabs, and Calculate returns at once.
  FControlViewInfo->Walks().Freed();
  DestroyViewInfos();
  FTabs->ChangedHandlers().Remove(EventHandlerOf<&TcxTabsViewInfo::TabsChanged>(this));
  FTabs->DestroyHandlers().Remove(EventHandlerOf<&TcxTabsViewInfo::TabsDestroyed>(this));
  FTabs = nullptr;
  FControlViewInfo->FTabsViewInfo.reset();  // frees this object
}

// Answers null for an index outside the list. Callers depend on this, passing -1 for no tab or an
// old index without a check of their own.
TcxTabViewInfo* TcxTabsViewInfo::ViewInfos(int AVisibleIndex) const {
  return AVisibleIndex >= 0 && AVisibleIndex < ViewInfoCount() ? FViewInfos[std::size_t(AVisibleIndex)].get()
                                                                : nullptr;
}

int TcxTabsViewInfo::VisibleIndexOf(const TcxTabViewInfo* AViewInfo) const {
  // Asked of every tab as the row is laid out and painted: no search per tab.
  if (!AViewInfo) return -1;
  return HintedIndexOf(FViewInfos, AViewInfo, [](const TcxTabViewInfo* v) -> int& { return v->FVisibleIndexHint; });
}

TcxTabViewInfo* TcxTabsViewInfo::FindViewInfo(const TcxTab* ATab) const {
  for (const auto& viewInfo : FViewInfos)
    if (viewInfo->Tab() == ATab) return viewInfo.get();
  return nullptr;
}

// Passes over trailing entries with a negative Index, which have no place in the tab collection.
// The result is 0 even for an empty list, so it still has to go through ViewInfos.
int TcxTabsViewInfo::LastRealTabIndex() const {
  for (int i = ViewInfoCount() - 1; i > 0; --i)
    if (FViewInfos[std::size_t(i)]->Index() >= 0) return i;
  return 0;
}

// The height is shared and the widths are single. Widths are measured anew because
// DistributeShortfall changes them in place; without this, each layout would stretch or shrink the
// result of the one before.
void TcxTabsViewInfo::CalculateNormalSizes() {
  FTabNormalHeight = FControlViewInfo->Painter()->CalculateTabNormalHeight();
  for (const auto& viewInfo : FViewInfos) viewInfo->SetNormalWidth(viewInfo->CalculateNormalWidth());
}

void TcxTabsViewInfo::CalculateTabParts() {
  for (const auto& viewInfo : FViewInfos) viewInfo->CalculateParts();
}

void TcxTabsViewInfo::UpdateViewInfos() {
  // A pending rebuild waits while updates are locked, and the flag keeps the request until then.
  if (FControlViewInfo->Properties()->IsUpdateLocked() || !FNeedRecreateViewInfos) return;
  // The tabs the indexes name, found again in the new list: a tab deleted,
  // hidden or moved before them moves them, a tab gone takes its own away.
  std::array<std::pair<int*, const TcxTab*>, 5> named{};
  const std::array<int*, 5> indexes = FControlViewInfo->TabNamingIndexes();
  for (std::size_t i = 0; i < indexes.size(); ++i) {
    const TcxTabViewInfo* viewInfo = ViewInfos(*indexes[i]);
    // The tab is remembered instead of its view info, which is about to be freed. With A, B, C and
    // main index 2, moving C to the front turns the index into 0. The remembered pointers are only
    // compared, not followed.
    named[i] = {indexes[i], viewInfo ? viewInfo->Tab() : nullptr};
  }
  DestroyViewInfos();
  CreateViewInfos();
  FNeedRecreateViewInfos = false;
  for (const auto& [index, tab] : named)
    if (tab) {
      const TcxTabViewInfo* viewInfo = FindViewInfo(tab);
      *index = viewInfo ? VisibleIndexOf(viewInfo) : -1;
    }
}

// Visible tabs enter in collection order, so the position in this list is the visible index. The
// new-tab button comes last and is left out in design mode, so adding it does not shift a tab's
// index.
void TcxTabsViewInfo::CreateViewInfos() {
  for (int i = 0; i < FTabs->Count(); ++i)
    if (TcxTab* tab = FTabs->Tabs(i); tab->Visible()) FViewInfos.push_back(tab->CreateViewInfo(this));
  TcxPCNewButton* newButton = FTabs->NewButton();
  if (newButton && newButton->Visible() && !FControlViewInfo->Properties()->InDesignMode())
    FViewInfos.push_back(newButton->CreateViewInfo(this));
}

void TcxTabsViewInfo::DestroyViewInfos() {
  if (!FViewInfos.empty()) FControlViewInfo->Walks().Freed();
  // Freed one by one from the end, so that a view info going finds the list whole.
  while (!FViewInfos.empty()) {
    // The entry leaves the vector before its destructor runs at the end of the pass, so the list
    // holds no empty slot at that moment.
    std::unique_ptr<TcxTabViewInfo> last = std::move(FViewInfos.back());
    FViewInfos.pop_back();
  }
}

int TcxTabsViewInfo::GetTabDefaultHeight() const { return FControlViewInfo->Properties()->TabHeight(); }

void TcxTabsViewInfo::RemoveViewInfo(TcxTabViewInfo* AViewInfo) {
  for (auto it = FViewInfos.begin(); it != FViewInfos.end(); ++it)
    if (it->get() == AViewInfo) {
      FControlViewInfo->Walks().Freed();
      // The indexes are corrected before the entry goes. The view info itself lives in the local
      // pointer until the return, so it is destroyed after the list has closed the gap.
      FControlViewInfo->TabViewInfoRemoved(int(it - FViewInfos.begin()));
      std::unique_ptr<TcxTabViewInfo> owned = std::move(*it);
      FViewInfos.erase(it);
      return;
    }
}

// ---- TcxPCHitTest

void TcxPCHitTest::ClearHitTest() {
  FHitTestCodes = 0;
  FHitObject = nullptr;
}

// ACode is a bit number and not a mask, so it has to lie within the width of an unsigned int.
void TcxPCHitTest::SetHitTestCode(int ACode, bool AInclude) {
  if (AInclude)
    FHitTestCodes |= 1u << ACode;
  else
    FHitTestCodes &= ~(1u << ACode);
}

void TcxPCHitTest::SetHitTestPoint(TShiftState AShift, POINT P) {
  FShift = AShift;
  FHitPoint = P;
  Recalculate();
}

// The old result is cleared first, so without a controller or view info nothing counts as hit.
// Navigator buttons are asked before tabs, so a button lying over a tab wins. Among overlapping
// tabs the lowest visible index wins, because the first hit ends the search.
void TcxPCHitTest::Recalculate() {
  ClearHitTest();
  IcxTabControl* control = FController ? FController->Control() : nullptr;
  TcxCustomTabControlViewInfo* viewInfo = control ? control->QueryViewInfo() : nullptr;
  if (!viewInfo) return;
  for (int i = 0; i < viewInfo->NavigatorButtonCount(); ++i)
    if (viewInfo->NavigatorButtonInfos(i)->GetHitTest(*this)) return;
  for (int i = 0; i < viewInfo->TabViewInfoCount(); ++i)
    if (viewInfo->TabViewInfo(i)->GetHitTest(*this)) return;
}

// ---- TcxCustomTabControlViewInfo

TcxCustomTabControlViewInfo::TcxCustomTabControlViewInfo(TObject* AOwner) : FOwner(AOwner) {
  // Properties reads FIControl, so the interface must be fetched before the tab list is built. An
  // owner without the interface leaves both the control and the tab list null.
  FIControl = Supports<IcxTabControl>(AOwner, IID_IcxTabControl);
  if (TcxCustomTabControlProperties* properties = Properties())
    FTabsViewInfo = properties->Tabs().CreateTabsViewInfo(this);
}

TcxCustomTabControlViewInfo::~TcxCustomTabControlViewInfo() {
  // The tab view infos and buttons reach back into this object while they go, and ButtonDestroyed
  // asks for the controller through FIControl. The interface pointer is therefore cleared last.
  FTabsViewInfo.reset();
  FNavigatorButtonInfos.clear();
  FIControl = nullptr;
}

TcxCustomTabControlProperties* TcxCustomTabControlViewInfo::Properties() const {
  return FIControl ? FIControl->QueryProperties() : nullptr;
}
TcxPCCustomPainter* TcxCustomTabControlViewInfo::Painter() const {
  return FIControl ? FIControl->QueryPainter() : nullptr;
}
TcxCustomTabControlController* TcxCustomTabControlViewInfo::Controller() const {
  return FIControl ? FIControl->QueryController() : nullptr;
}

RECT TcxCustomTabControlViewInfo::BoundsRect() const {
  RECT r{};
  if (FIControl) FIControl->QueryBoundsRect(r);
  return r;
}
TcxCanvas* TcxCustomTabControlViewInfo::Canvas() const { return FIControl ? FIControl->QueryCanvas() : nullptr; }
RECT TcxCustomTabControlViewInfo::ClientRect() const {
  RECT r = BoundsRect();
  OffsetRect(&r, -r.left, -r.top);
  return r;
}
RECT TcxCustomTabControlViewInfo::ControlBounds() const { return {0, 0, Width(), Height()}; }
// Unset colour falls back to the button face, as does a control view info without a control.
TColor TcxCustomTabControlViewInfo::Color() const {
  const TColor color = FIControl ? FIControl->QueryColor() : clBtnFace;
  return color == clNone ? clBtnFace : color;
}
TFont* TcxCustomTabControlViewInfo::Font() const { return FIControl ? FIControl->QueryFont() : nullptr; }
int TcxCustomTabControlViewInfo::Width() const {
  const RECT r = BoundsRect();
  return r.right - r.left;
}
int TcxCustomTabControlViewInfo::Height() const {
  const RECT r = BoundsRect();
  return r.bottom - r.top;
}

// This and the plain getters that follow go straight through Properties, so they need an owner
// that offers the tab control interface.
TcxPCNavigatorPosition TcxCustomTabControlViewInfo::NavigatorPosition() const {
  return Properties()->NavigatorPosition();
}
TcxPCOptions TcxCustomTabControlViewInfo::Options() const { return Properties()->Options(); }
bool TcxCustomTabControlViewInfo::HideTabs() const { return Properties()->HideTabs(); }
bool TcxCustomTabControlViewInfo::MultiLine() const { return Properties()->MultiLine(); }
bool TcxCustomTabControlViewInfo::RaggedRight() const { return Properties()->RaggedRight(); }
bool TcxCustomTabControlViewInfo::ShowFrame() const { return Properties()->ShowFrame(); }
bool TcxCustomTabControlViewInfo::TabsScroll() const { return Properties()->TabsScroll(); }
TcxTabSlants& TcxCustomTabControlViewInfo::TabSlants() const { return Properties()->TabSlants(); }
TcxTabPosition TcxCustomTabControlViewInfo::TabPosition() const { return Properties()->TabPosition(); }
int TcxCustomTabControlViewInfo::ImageBorder() const { return Properties()->ImageBorder(); }
int TcxCustomTabControlViewInfo::TabHeight() const { return Properties()->TabHeight(); }
int TcxCustomTabControlViewInfo::TabWidth() const { return Properties()->TabWidth(); }
int TcxCustomTabControlViewInfo::TabIndex() const { return Properties()->TabIndex(); }
void TcxCustomTabControlViewInfo::SetTabIndex(int AValue) { Properties()->SetTabIndex(AValue); }

TcxTabViewInfo* TcxCustomTabControlViewInfo::TabViewInfo(int AVisibleIndex) const {
  return FTabsViewInfo ? FTabsViewInfo->ViewInfos(AVisibleIndex) : nullptr;
}
int TcxCustomTabControlViewInfo::TabViewInfoCount() const {
  return FTabsViewInfo ? FTabsViewInfo->ViewInfoCount() : 0;
}

RECT TcxCustomTabControlViewInfo::PageClientRect() const {
  RECT r{};
  if (TcxPCCustomPainter* painter = Painter()) painter->CalculatePageClientRect(r);
  return r;
}

RECT TcxCustomTabControlViewInfo::PageClientRectOffset() const {
  RECT r{};
  if (TcxPCCustomPainter* painter = Painter()) painter->GetPageClientRectOffset(r);
  return RotateRectForPosition(r, TabPosition());
}

// Takes the whole client area and cuts it at the frame edge that faces the tabs. Without a painter
// the frame is all zero, so with tpTop the strip has no height.
RECT TcxCustomTabControlViewInfo::TabsAreaRect() const {
  RECT r = ClientRect();
  RECT frame{};
  if (TcxPCCustomPainter* painter = Painter()) painter->GetFrameRect(frame);
  switch (TabPosition()) {
    case tpTop: r.bottom = frame.top; break;
    case tpBottom: r.top = frame.bottom; break;
    case tpLeft: r.right = frame.left; break;
    case tpRight: r.left = frame.right; break;
  }
  return r;
}

// An index outside the list throws here, unlike TabViewInfo, which answers null. The pointer does
// not outlast a layout, because SetNavigatorButtons makes the buttons anew.
TcxPCNavigatorButtonViewInfo* TcxCustomTabControlViewInfo::NavigatorButtonInfos(int AIndex) const {
  return FNavigatorButtonInfos.at(std::size_t(AIndex)).get();
}

TcxPCNavigatorButtonViewInfo* TcxCustomTabControlViewInfo::FindNavigatorButton(TcxPCNavigatorButton AButton) const {
  for (const auto& button : FNavigatorButtonInfos)
    if (button->ButtonType() == AButton) return button.get();
  return nullptr;
}

// ---- Derived answers

bool TcxCustomTabControlViewInfo::IsHorizontalRow() const {
  const TcxTabPosition position = TabPosition();
  return position == tpTop || position == tpBottom;
}

TcxPCPainterClass TcxCustomTabControlViewInfo::GetPainterClass() const {
  TcxPCPaintersFactory* factory = PaintersFactory();
  if (!factory) return nullptr;
  TcxPCStyleID style = Properties()->Style();
  // The default style first goes to the last registered class that has the look and feel, then to
  // the factory's default. An explicit style that nobody registered gives null, with no fallback.
  if (style == cxPCDefaultStyle) {
    TcxLookAndFeel* lookAndFeel = GetLookAndFeel();
    style = factory->GetStyleID(lookAndFeel);
    if (style == cxPCNoStyle) style = factory->GetDefaultStyleID(lookAndFeel);
  }
  return factory->GetPainterClass(style);
}

// The property alone is not enough: a painter class that cannot rotate keeps the tabs unrotated.
bool TcxCustomTabControlViewInfo::ActuallyRotate() const {
  if (!Properties()->Rotate()) return false;
  TcxPCCustomPainter* painter = Painter();
  return painter && painter->PainterClass()->IsRotationSupported();
}

// Text follows its row unless the tabs are rotated. It is thus vertical in a rotated top or bottom
// row and in an unrotated left or right one, the two cases where both answers are equal.
bool TcxCustomTabControlViewInfo::IsVerticalText() const {
  return IsHorizontalRow() == ActuallyRotate();
}

TcxRotationAngle TcxCustomTabControlViewInfo::GetTextRotationAngle() const {
  if (!IsVerticalText()) return ra0;
  return HasOption(Options(), pcoTopToBottomText) ? raMinus90 : raPlus90;
}

// In such a row the first tab stands at the right end, and with IsBottomToTopAlignment at the
// bottom end. PositionTabsInRow then fills from the far side, and the two scroll buttons exchange
// their roles.
bool TcxCustomTabControlViewInfo::IsRightToLeftAlignment() const {
  return IsHorizontalRow() && ActuallyRotate() && HasOption(Options(), pcoTopToBottomText);
}

bool TcxCustomTabControlViewInfo::IsBottomToTopAlignment() const {
  return !IsHorizontalRow() && !ActuallyRotate() && !HasOption(Options(), pcoTopToBottomText);
}

// Rows from 0 up to the part count stand on the near side, the rest on the far side. With three
// rows and a part of 1, tpTop has two rows on the far side. For tpBottom or tpRight one near row
// is enough.
bool TcxCustomTabControlViewInfo::IsTabsOnBothSides() const {
  const TcxTabPosition position = TabPosition();
  if (position == tpTop || position == tpLeft) return FTopOrLeftPartRowCount < FRowCount;
  return FTopOrLeftPartRowCount >= 1;
}

bool TcxCustomTabControlViewInfo::IsTabsContainer() const { return Properties()->IsTabsContainer(); }
bool TcxCustomTabControlViewInfo::IsNativePainting() const {
  TcxPCCustomPainter* painter = Painter();
  return painter && painter->UseNativePainting();
}
bool TcxCustomTabControlViewInfo::IsEnabled() const { return FIControl && FIControl->QueryEnabled(); }
bool TcxCustomTabControlViewInfo::IsFocused() const { return FIControl && FIControl->QueryFocused(); }
bool TcxCustomTabControlViewInfo::ParentBackground() const { return FIControl && FIControl->QueryParentBackground(); }
bool TcxCustomTabControlViewInfo::CanDrawParentBackground() const {
  return FIControl && FIControl->QueryCanDrawParentBackground();
}
TcxLookAndFeel* TcxCustomTabControlViewInfo::GetLookAndFeel() const {
  return FIControl ? FIControl->QueryLookAndFeel() : nullptr;
}
bool TcxCustomTabControlViewInfo::HasTabCloseButtons() const {
  return Properties()->CloseButtonMode() != cbmNone;
}

bool TcxCustomTabControlViewInfo::IsTabAccessible(int AVisibleIndex) const {
  TcxTabViewInfo* tab = TabViewInfo(AVisibleIndex);
  if (!tab) return false;
  return tab->Enabled() || Properties()->AllowDisabledTabAccess() || Properties()->InDesignMode();
}

bool TcxCustomTabControlViewInfo::IsTabVisibleInRange(int AVisibleIndex) const {
  if (MultiLine()) return AVisibleIndex >= 0 && AVisibleIndex < TabViewInfoCount();
  // The last test is needed when no tab is shown: first and last may both be -1 then, and -1 would
  // pass the range.
  return AVisibleIndex >= FFirstTabVisibleIndex && AVisibleIndex <= FLastTabVisibleIndex && AVisibleIndex >= 0;
}

void TcxCustomTabControlViewInfo::InitializeVisibleTabRange(int& AFirst, int& ALast) const {
  if (MultiLine()) {
    AFirst = 0;
    ALast = TabViewInfoCount() - 1;
  } else if (FFirstTabVisibleIndex == -1) {
    // Last lies below first, so a loop from the larger of first and 0 up to last does not run at
    // all.
    AFirst = -1;
    ALast = -2;
  } else {
    AFirst = FFirstTabVisibleIndex;
    ALast = FLastTabVisibleIndex;
  }
}

void TcxCustomTabControlViewInfo::InitializeLineBoundsArray(TcxPCLineIndexBoundsArray& AArray) const {
  FillRowBounds(AArray, true);
}

void TcxCustomTabControlViewInfo::InitializeTabOrderRowBounds(TcxPCLineIndexBoundsArray& AArray) const {
  // Row is set while tabs are broken into rows, VisibleRow later by CalculateRowOrder.
  // StretchedRows runs between the two, so it needs this order and not the displayed one.
  FillRowBounds(AArray, false);
}

// Each row holds a run of neighbouring tabs whichever order the rows are shown in;
// tabs scrolled out of a single row belong to none, so nothing walks them.
void TcxCustomTabControlViewInfo::FillRowBounds(TcxPCLineIndexBoundsArray& AArray, bool ADisplayOrder) const {
  // An empty row keeps {-1, -2}. With tabs 0 to 2 in row 0 and 3 to 4 in row 1 the result is {0,
  // 2}, {3, 4}; shown in reverse order it is {3, 4}, {0, 2}.
  AArray.assign(std::size_t(std::max(FRowCount, 0)), {-1, -2});
  for (int i = 0; i < TabViewInfoCount(); ++i) {
    if (!IsTabVisibleInRange(i)) continue;
    const int row = ADisplayOrder ? TabViewInfo(i)->VisibleRow() : TabViewInfo(i)->Row();
    if (row < 0 || row >= FRowCount) continue;
    TcxPCIndexInterval& interval = AArray[std::size_t(row)];
    if (interval.Left < 0) interval.Left = i;
    interval.Right = i;
  }
}

// Zero or less means no limit and is passed through. A real limit is raised to the painter's
// smallest tab width, asked for with -1 because no single tab is meant.
int TcxCustomTabControlViewInfo::RotatedTabsMaxWidth() const {
  const int value = Properties()->RotatedTabsMaxWidth();
  if (value <= 0) return value;
  TcxPCCustomPainter* painter = Painter();
  return std::max(value, painter ? painter->GetTabMinWidth(-1) : 0);
}

SIZE TcxCustomTabControlViewInfo::GetTabImageSize() const { return Properties()->Images().BaseImageSize(); }

void TcxCustomTabControlViewInfo::InvalidateRect(const RECT& R, bool AEraseBackground) {
  if (FIControl) FIControl->RequestInvalidateRect(R, AEraseBackground);
}

TColor TcxCustomTabControlViewInfo::GetTabOwnColor(int AVisibleIndex) const {
  TcxTabViewInfo* tab = TabViewInfo(AVisibleIndex);
  return tab ? tab->Color() : clDefault;
}

TWinControl* TcxCustomTabControlViewInfo::GetPopupOwner() const {
  auto* owner = Supports<IcxTabControlPopupOwner>(FOwner, IID_IcxTabControlPopupOwner);
  TObject* object = owner ? owner->GetPopupOwnerObject() : nullptr;
  return object && object->Is<TWinControl>() ? static_cast<TWinControl*>(object) : nullptr;
}

void TcxCustomTabControlViewInfo::PrepareTabCanvasFont(TcxTabViewInfo* ATabViewInfo, TcxCanvas& ACanvas) {
  TCanvasLock lock(*ACanvas.Canvas());
  // Later steps override earlier ones: the control's font, then the painter's text colour, then
  // the two handlers, which have the last word.
  if (TFont* font = Font()) ACanvas.Font().Assign(*font);
  const int index = ATabViewInfo->VisibleIndex();
  if (TcxPCCustomPainter* painter = Painter()) ACanvas.Font().SetColor(painter->GetTabTextColor(index));
  // Both font handlers run inside the layout's and the paint's walks: one that
  // freed tabs ends the walk before anything touches them.
  FWalks.Raise([&] { Properties()->DoDrawTabEx(index, ACanvas.Font()); });
  FWalks.Raise([&] { Properties()->DoPrepareTabCanvasFont(ATabViewInfo->Tab(), ACanvas); });
}

bool TcxCustomTabControlViewInfo::IsActiveTabAt(int X, int Y) const {
  const int index = IndexOfTabAt(X, Y);
  return index != -1 && index == TabIndex();
}

int TcxCustomTabControlViewInfo::VisibleIndexOfTabAt(int X, int Y) const {
  for (int i = 0; i < TabViewInfoCount(); ++i)
    if (TabViewInfo(i)->ContainsPoint({X, Y})) return i;
  return -1;
}

int TcxCustomTabControlViewInfo::IndexOfTabAt(int X, int Y) const {
  TcxTabViewInfo* tab = TabViewInfo(VisibleIndexOfTabAt(X, Y));
  return tab ? tab->Index() : -1;
}

// ---- Calculate

void TcxCustomTabControlViewInfo::Calculate() {
  // FUpdating turns away a layout requested by a handler while this one runs.
  if (FUpdating || !FTabsViewInfo || !Painter()) return;
  TValueScope clear(FUpdating, true);
  // A handler that freed tabs' view infos ended the layout, and its own
  // request for a layout was not taken: lay out afresh once.
  const auto layout = [this] { CalculateLayout(); };
  // The flag is cleared only after the runs return, so an exception leaving a handler keeps it
  // set.
  FLayoutBrokenOff = true;
  if (FWalks.Run(FLastLayoutEnded, layout)) FWalks.Run(FLastLayoutEnded, layout);
  FLayoutBrokenOff = false;
  Properties()->Images().SetImageRotationAngle(GetEffectiveTextRotation(this));
  // Tabs may have moved under a resting mouse, so the hot state is worked out again once the
  // positions are final.
  UpdateHotTrack(KeyboardShiftState());
}

// Brings indexes left from an earlier layout back into the present list. When five tabs shrink to
// three, a main index of 4 becomes -1, a first index of 4 becomes 2, and a last index of 4 becomes
// -1 until PositionTabsInRow sets it. TabIndex is held against the whole collection, hidden tabs
// included.
void TcxCustomTabControlViewInfo::ValidateIndexes() {
  const int n = TabViewInfoCount();
  for (int* index : {&FMainTabVisibleIndex, &FHotTrackTabVisibleIndex, &FPressedTabVisibleIndex})
    if (*index >= n) *index = -1;
  if (Properties()->ActivateFocusedTab() || FFocusedTabVisibleIndex >= n) FFocusedTabVisibleIndex = -1;
  if (n == 0)
    FFirstTabVisibleIndex = -1;
  else if (FFirstTabVisibleIndex == -1)
    FFirstTabVisibleIndex = 0;
  else
    FFirstTabVisibleIndex = std::min(FFirstTabVisibleIndex, n - 1);
  FLastTabVisibleIndex = std::max(FLastTabVisibleIndex, FFirstTabVisibleIndex);
  if (FLastTabVisibleIndex >= n) FLastTabVisibleIndex = -1;
  const int count = Properties()->Tabs().Count();
  if (TabIndex() >= count) SetTabIndex(count - 1);
}

// Translates TabIndex into a visible index. If the active tab has no view info, being hidden for
// instance, the old main index stays, pulled back to the last real tab when it lies beyond it.
// ValidateIndexes must run first so that TabIndex names an existing tab.
void TcxCustomTabControlViewInfo::UpdateMainTab() {
  int main = FMainTabVisibleIndex;
  const int tabIndex = TabIndex();
  if (tabIndex == -1) {
    main = -1;
  } else {
    TcxTabViewInfo* tab = FTabsViewInfo->FindViewInfo(Properties()->Tabs().Tabs(tabIndex));
    if (tab)
      main = tab->VisibleIndex();
    else if (main > FTabsViewInfo->LastRealTabIndex())
      main = FTabsViewInfo->LastRealTabIndex();
  }
  SetMainTabVisibleIndex(main);
}

// One layout pass, in an order that matters. The list is rebuilt before any visible index is used,
// and the row data is zeroed so that an early return leaves nothing stale. Widths come before
// rows, and rows before the parts inside the tabs.
void TcxCustomTabControlViewInfo::CalculateLayout() {
  FTabsViewInfo->UpdateViewInfos();
  const int oldTabIndex = TabIndex();
  FExtendedTopOrLeftTabsRect = {};
  FExtendedBottomOrRightTabsRect = {};
  FRowCount = 0;
  FTopOrLeftPartRowCount = 0;
  ValidateIndexes();
  const int previousMain = FMainTabVisibleIndex;
  auto checkTabIndex = [this] {
    if (!FTabsViewInfo->NeedCheckTabIndex()) return;
    // The flag goes down before the tab index is set, so a repeated check caused by that change
    // finds nothing to do.
    FTabsViewInfo->SetNeedCheckTabIndex(false);
    if (TcxTabViewInfo* main = TabViewInfo(FMainTabVisibleIndex)) SetTabIndex(main->Index());
  };
  if (TabViewInfoCount() == 0) {
    SetNavigatorButtons(0);
    Painter()->CalculateTabsPosition(0, FTabsPosition);
    checkTabIndex();
    return;
  }
  Painter()->PrepareLayout();
  UpdateMainTab();
  FTabsViewInfo->CalculateNormalSizes();
  if (MultiLine())
    CalculateMultiLine();
  else
    CalculateSingleRow();
  // Scrolls to the main tab only when this pass moved it while TabIndex stayed the same. Doing so
  // in each layout would undo a scroll position the user has chosen.
  if (TabIndex() == oldTabIndex && FMainTabVisibleIndex != previousMain && FMainTabVisibleIndex != -1)
    EnsureTabVisible(FMainTabVisibleIndex);
  checkTabIndex();
  FTabsViewInfo->CalculateTabParts();
}

// ---- Rows

int TcxCustomTabControlViewInfo::TabSize(int AVisibleIndex) const {
  // The length a tab takes along its row. Rotated tabs all take the common height, so changing
  // their widths cannot make a row longer or shorter; this is why squeezing and stretching leave
  // them out.
  return ActuallyRotate() ? FTabsViewInfo->TabNormalHeight() : TabViewInfo(AVisibleIndex)->NormalWidth();
}

// Along and Across return references, so the row code can write one coordinate without knowing
// which way the row runs.
LONG& TcxCustomTabControlViewInfo::Along(POINT& P) const { return IsHorizontalRow() ? P.x : P.y; }
LONG& TcxCustomTabControlViewInfo::Across(POINT& P) const { return IsHorizontalRow() ? P.y : P.x; }

namespace {
// The along gap (between neighbours in a row) and the across gap (between rows).
TcxPCDistance TabGaps(TcxPCCustomPainter* APainter, bool ARotated) {
  TcxPCDistance gap;
  APainter->GetTabsGap(gap);
  // Rotation exchanges the two gaps, so callers can read First as the gap along the row and Second
  // as the one between rows.
  if (ARotated) std::swap(gap.First, gap.Second);
  return gap;
}
}  // namespace

// The room for tabs is worked out from the button set, so both are renewed together.
void TcxCustomTabControlViewInfo::UpdateTabsPosition(TcxPCNavigatorButtons AButtons) {
  SetNavigatorButtons(AButtons);
  Painter()->CalculateTabsPosition(AButtons, FTabsPosition);
}

void TcxCustomTabControlViewInfo::SetNavigatorButtons(TcxPCNavigatorButtons AValue) {
  FNavigatorButtons = AValue;
  // All buttons are freed and made anew, so their earlier states are lost and are worked out again
  // at the end.
  FNavigatorButtonInfos.clear();
  const TcxPCNavigatorPosition position = NavigatorPosition();
  const bool atStart = IsHorizontalRow() ? (position == npLeftTop || position == npLeftBottom)
                                         : (position == npLeftTop || position == npRightTop);
  // The two orders exchange the ends and keep the scroll pair as it is: the close button comes
  // first when the group stands at the start of the row and last when it stands at the end.
  static constexpr TcxPCNavigatorButton kStartOrder[] = {nbClose, nbTopLeft, nbBottomRight, nbGoDialog};
  static constexpr TcxPCNavigatorButton kEndOrder[] = {nbGoDialog, nbTopLeft, nbBottomRight, nbClose};
  for (TcxPCNavigatorButton button : atStart ? kStartOrder : kEndOrder)
    if (HasButton(AValue, button))
      FNavigatorButtonInfos.push_back(std::make_unique<TcxPCNavigatorButtonViewInfo>(this, button));
  UpdateNavigatorButtonStates();
}

// Places tabs one after another with inclusive ends, and records the last one placed. In a row of
// 100 from 0 with a gap of 2 and tabs of 40, they lie at 0 to 39, 42 to 81 and 84 to 123. The
// third is placed because it starts inside the row, but it is not fully visible. Filled from the
// far end, the first tab would lie from 60 to 99.
void TcxCustomTabControlViewInfo::PositionTabsInRow(int AFirst, int ALast, bool APlaceAll) {
  if (AFirst < 0 || AFirst > ALast) return;
  POINT topLeft{FTabsPosition.NormalTabsRect.left, FTabsPosition.NormalTabsRect.top};
  // In 64 bits: many tabs at the size bound reach past an int; a tab past the extent is kept at its
  // edge, out of sight and never inverted.
  const std::int64_t s = Along(topLeft);
  const std::int64_t e = s + FTabsPosition.NormalRowWidth - 1;
  const bool fromFar = IsRightToLeftAlignment() || IsBottomToTopAlignment();
  const int direction = fromFar ? -1 : 1;
  auto beyond = [&](std::int64_t c) { return fromFar ? c < s : c > e; };
  const int gap = TabGaps(Painter(), ActuallyRotate()).First;
  std::int64_t position = fromFar ? e : s;
  std::int64_t lastEnd = position;
  for (int i = AFirst; i <= ALast; ++i) {
    ++FCounts.TabPlacements;
    FLastTabVisibleIndex = i;
    const std::int64_t end = position + direction * (std::int64_t(TabSize(i)) - 1);
    TcxTabViewInfo* tab = TabViewInfo(i);
    POINT p = tab->NormalPosition();
    Along(p) = LONG(std::clamp<std::int64_t>(direction > 0 ? position : end, s - kMaxExtent, s + kMaxExtent));
    tab->SetNormalPosition(p);
    lastEnd = end;
    position = end + direction * (gap + 1);
    // With APlaceAll the walk goes past the end of the row, which ScrollingRow uses to learn
    // whether all tabs fit.
    if (!APlaceAll && beyond(position)) break;
  }
  FIsLastTabFullyVisible = !beyond(lastEnd) && FLastTabVisibleIndex == ALast;
}

void TcxCustomTabControlViewInfo::CalculateSingleRow() {
  FRowCount = 1;
  // A single row belongs to the near side for tpTop and tpLeft, and otherwise to the far side.
  FTopOrLeftPartRowCount = TabPosition() == tpTop || TabPosition() == tpLeft ? 1 : 0;
  ArrangeTabsInRows();
  if (IsTooNarrow()) return;
  // Hidden tabs too, so that no row of an earlier multi-line layout puts them on another side.
  for (int i = 0; i < TabViewInfoCount(); ++i) {
    TabViewInfo(i)->SetRow(0);
    TabViewInfo(i)->SetVisibleRow(0);
  }
  // PositionRows computes with the row height, so this must come first.
  CalculateRowHeight();
  PositionRows();
}

void TcxCustomTabControlViewInfo::ArrangeTabsInRows() {
  if (TabViewInfoCount() == 0) return;
  // A multi-line control whose tabs fit into one row also takes the single-row paths.
  if (FRowCount >= 2)
    StretchedRows();
  else if (TabsScroll())
    ScrollingRow();
  else
    SqueezedRow();
  // This sets the ends of the strips along the row; PositionRows sets the sides across it. Both
  // are needed for a complete rectangle.
  if (!IsTooNarrow()) CopyAlongFromExtended();
}

void TcxCustomTabControlViewInfo::CopyAlongFromExtended() {
  const RECT& extended = FTabsPosition.ExtendedTabsRect;
  for (RECT* r : {&FExtendedTopOrLeftTabsRect, &FExtendedBottomOrRightTabsRect}) {
    if (IsHorizontalRow()) {
      r->left = extended.left;
      r->right = extended.right;
    } else {
      r->top = extended.top;
      r->bottom = extended.bottom;
    }
  }
}

void TcxCustomTabControlViewInfo::ScrollingRow() {
  const int n = TabViewInfoCount();
  const int saved = FFirstTabVisibleIndex;
  // First try: all tabs from the start, with the buttons meant for a row where everything fits.
  // Only if the last tab does not fit is the old scroll position restored and the row laid out
  // again with the scrolling set of buttons.
  FFirstTabVisibleIndex = 0;
  UpdateTabsPosition(Properties()->CalcNavigatorButtons(true));
  if (IsTooNarrow()) return;
  PositionTabsInRow(0, n - 1, true);
  if (!FIsLastTabFullyVisible) {
    FFirstTabVisibleIndex = saved;
    UpdateTabsPosition(Properties()->CalcNavigatorButtons(false));
    if (IsTooNarrow()) return;
    PositionTabsInRow(FFirstTabVisibleIndex, n - 1, false);
    // The end of the list is in view, so room may be unused. The first index steps back while the
    // last tab still fits, and the step too far is undone. With five equal tabs, room for three
    // and a first index of 4, it goes to 3, 2 and 1 and back to 2.
    if (FIsLastTabFullyVisible)
      while (FFirstTabVisibleIndex > 0) {
        --FFirstTabVisibleIndex;
        PositionTabsInRow(FFirstTabVisibleIndex, n - 1, false);
        if (!FIsLastTabFullyVisible) {
          ++FFirstTabVisibleIndex;
          PositionTabsInRow(FFirstTabVisibleIndex, n - 1, false);
          break;
        }
      }
  }
  UpdateNavigatorButtonStates();
}

// Spreads AAmount over the tabs in proportion to their widths; a negative amount shrinks them.
// Widths of 50, 30 and 20 with an amount of 11 get 5, 3 and 3.
void TcxCustomTabControlViewInfo::DistributeShortfall(int AFirst, int ALast, int AAmount) {
  long long total = 0;
  for (int i = AFirst; i <= ALast; ++i) total += TabViewInfo(i)->NormalWidth();
  // All widths are zero: there is no proportion to go by, and the division below would fail.
  if (total == 0) return;
  long long given = 0;
  for (int i = AFirst; i <= ALast; ++i) {
    TcxTabViewInfo* tab = TabViewInfo(i);
    // Shares are cut to whole pixels, and the last tab takes what is left over, so the sum is
    // exact.
    const long long share = i == ALast ? AAmount - given : (long long)AAmount * tab->NormalWidth() / total;
    given += share;
    tab->SetNormalWidth(int(tab->NormalWidth() + share));
  }
}

void TcxCustomTabControlViewInfo::SqueezedRow() {
  const int n = TabViewInfoCount();
  UpdateTabsPosition(0);
  if (IsTooNarrow()) return;
  const int gap = TabGaps(Painter(), ActuallyRotate()).First;
  long long length = (long long)gap * (n - 1);
  for (int i = 0; i < n; ++i) length += TabSize(i);
  // A row that fits needs no squeezing, and a rotated one cannot be squeezed. Both are handled as
  // a scrolling row.
  if (ActuallyRotate() || length <= FTabsPosition.NormalRowWidth) {
    ScrollingRow();
    return;
  }
  FFirstTabVisibleIndex = 0;
  // The amount is negative here. Three tabs of 100 in a row of 200 without gaps give -100, shared
  // as -33, -33 and -34, so the tabs become 67, 67 and 66.
  DistributeShortfall(0, n - 1, int(FTabsPosition.NormalRowWidth - length));
  PositionTabsInRow(0, n - 1, false);
}

// The row count must be known before tabs are stretched, and stretched widths before the row
// height is taken. CalculateRowOrder comes last because it ends by placing the rows with that
// height.
void TcxCustomTabControlViewInfo::CalculateMultiLine() {
  UpdateTabsPosition(0);
  if (IsTooNarrow()) return;
  BreakIntoRows();
  ArrangeTabsInRows();
  CalculateRowHeight();
  CalculateRowOrder();
}

// Fills rows greedily. A tab as wide as the row or wider stands alone and ends a segment, and
// segments are balanced separately. With a row of 100, no gap and sizes of 40, 40, 40, 120 and 30,
// the tabs get rows 0, 0, 1, 2 and 3.
void TcxCustomTabControlViewInfo::BreakIntoRows() {
  const int n = TabViewInfoCount();
  const int w = FTabsPosition.NormalRowWidth;
  const int gap = TabGaps(Painter(), ActuallyRotate()).First;
  const bool rotated = ActuallyRotate();
  FRowCount = 1;
  int used = 0, segmentStart = 0;
  auto balanceSegment = [&](int AFirst, int ALast) {
    if (ALast - AFirst + 1 >= 2 && TabViewInfo(ALast)->Row() > TabViewInfo(AFirst)->Row())
      BalanceSegment(AFirst, ALast, TabViewInfo(AFirst)->Row());
  };
  for (int i = 0; i < n; ++i) {
    TcxTabViewInfo* tab = TabViewInfo(i);
    const int s = TabSize(i);
    if (s < w) {
      // The used length already holds the gap after the previous tab, so the new tab's size alone
      // is added.
      if (used + s > w) {
        ++FRowCount;
        used = s + gap;
      } else {
        used += s + gap;
      }
      tab->SetRow(FRowCount - 1);
    } else {
      if (used != 0) {
        ++FRowCount;
        used = 0;
      }
      balanceSegment(segmentStart, i - 1);
      segmentStart = i + 1;
      // An overlong unrotated tab is cut to the row width, provided the painter allows a tab that
      // narrow.
      if (!rotated && Painter()->GetTabMinWidth(i) < w) tab->SetNormalWidth(w);
      tab->SetRow(FRowCount - 1);
      // A new row is opened only when another tab follows, so none is left empty at the end.
      if (i != n - 1) ++FRowCount;
    }
  }
  balanceSegment(segmentStart, n - 1);
}

namespace {
// A row's deviation is 2 raised to its free length. Above 16,000 pixels even
// 80-bit powers overflow (infinite totals never compare lower, and a host that
// unmasks the overflow trap faults), so rows wider than that count their free
// length from (width - 16,000): every deviation is scaled by one power of two,
// which keeps each comparison's answer, and the exponent stays in range.
constexpr int kMaxDeviationExponent = 16000;
long double RowDeviation(long long AFree, int ARowWidth) {
  // For a row of 20,000 pixels the shift is 4,000, so a free length of 5,000 gives 2 to the power
  // of 1,000.
  const long long shift = std::max(0, ARowWidth - kMaxDeviationExponent);
  return std::ldexp(1.0L, int(std::clamp<long long>(AFree - shift, -kMaxDeviationExponent, kMaxDeviationExponent)));
}
}  // namespace

// Evens out the rows of one segment by moving tabs over row borders; neither the number of rows
// nor the tab order changes. As the deviation doubles with each free pixel, the emptiest row
// dominates the total. Four tabs of 30 in a row of 100 start as 90 and 30, with powers 10 and 70,
// and end as 60 and 60, with 40 twice.
void TcxCustomTabControlViewInfo::BalanceSegment(int AFirst, int ALast, int AFirstRow) {
  if (ActuallyRotate() && RaggedRight()) return;
  const int w = FTabsPosition.NormalRowWidth;
  const int gap = TabGaps(Painter(), ActuallyRotate()).First;
  TcxPCLineIndexBoundsArray rows;
  for (int i = AFirst; i <= ALast; ++i) {
    const int row = TabViewInfo(i)->Row() - AFirstRow;
    // Rows in a segment follow each other without a hole from AFirstRow on, so adding one entry at
    // a time is enough.
    if (row >= int(rows.size())) rows.push_back({i, i});
    rows[std::size_t(row)].Right = i;
  }
  // Lengths are asked for again and again below, so the sizes are taken once. The vector is
  // indexed by visible index, hence its length of ALast + 1.
  std::vector<int> sizes(std::size_t(ALast + 1), 0);
  for (int i = AFirst; i <= ALast; ++i) sizes[std::size_t(i)] = TabSize(i);
  auto rowLength = [&](const TcxPCIndexInterval& r) {
    long long length = (long long)gap * (r.Right - r.Left);
    for (int i = r.Left; i <= r.Right; ++i) length += sizes[std::size_t(i)];
    return length;
  };
  auto deviation = [&](const TcxPCIndexInterval& r) {
    return RowDeviation(w - rowLength(r), w);
  };
  auto total = [&](const TcxPCLineIndexBoundsArray& a) {
    long double sum = 0;
    for (const TcxPCIndexInterval& r : a) sum += deviation(r);
    return sum;
  };
  // Row ARow takes the boundary tab of its neighbour in ADirection.
  auto move = [&](TcxPCLineIndexBoundsArray& a, int ARow, int ADirection) {
    if (ADirection < 0 ? ARow == 0 : ARow == int(a.size()) - 1) return false;
    TcxPCIndexInterval& row = a[std::size_t(ARow)];
    TcxPCIndexInterval& neighbour = a[std::size_t(ARow + ADirection)];
    if (neighbour.Left == neighbour.Right) return false;  // a row never empties
    TcxPCIndexInterval grown = row;
    if (ADirection < 0)
      --grown.Left;
    else
      ++grown.Right;
    // A row takes a tab only if it still fits and the row comes closer to being full. Whether the
    // neighbour loses more by it is judged by the callers through the total.
    if (rowLength(grown) > w || !(deviation(grown) < deviation(row))) return false;
    row = grown;
    if (ADirection < 0)
      --neighbour.Right;
    else
      ++neighbour.Left;
    return true;
  };
  auto complexStep = [&] {
    // The copy is kept from row to row on the way up, so a shift can run through several rows
    // before the total is compared with the starting one.
    TcxPCLineIndexBoundsArray copy = rows;
    const long double before = total(rows);
    for (int current = int(copy.size()) - 1; current >= 0; --current) {
      for (;;) {
        const long double previous = total(copy);
        if (!move(copy, current, -1)) break;
        if (total(copy) > previous) break;
      }
      if (total(copy) < before) {
        rows = copy;
        return true;
      }
    }
    return false;
  };
  // Tries single moves, each on a fresh copy, and takes the first that lowers the total.
  auto simpleStep = [&](int ADirection) {
    const long double current = total(rows);
    for (int r = 0; r < int(rows.size()); ++r) {
      TcxPCLineIndexBoundsArray copy = rows;
      if (move(copy, r, ADirection) && total(copy) < current) {
        rows = copy;
        return true;
      }
    }
    return false;
  };
  while (complexStep() || simpleStep(+1) || simpleStep(-1)) ++FCounts.BalancingSteps;
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (int i = rows[r].Left; i <= rows[r].Right; ++i) TabViewInfo(i)->SetRow(AFirstRow + int(r));
}

void TcxCustomTabControlViewInfo::StretchedRows() {
  UpdateTabsPosition(0);
  if (IsTooNarrow()) return;
  TcxPCLineIndexBoundsArray rows;
  InitializeTabOrderRowBounds(rows);
  const int w = FTabsPosition.NormalRowWidth;
  const int gap = TabGaps(Painter(), ActuallyRotate()).First;
  for (const TcxPCIndexInterval& row : rows) {
    if (row.Left < 0) continue;
    // Rows are filled to the full width unless a ragged edge is wanted. Tabs of 30 and 50 in a row
    // of 100 without a gap lack 20; they get 7 and 13 and become 37 and 63.
    if (!ActuallyRotate() && !RaggedRight()) {
      long long length = (long long)gap * (row.Right - row.Left);
      for (int i = row.Left; i <= row.Right; ++i) length += TabSize(i);
      if (length < w) DistributeShortfall(row.Left, row.Right, int(w - length));
    }
    PositionTabsInRow(row.Left, row.Right, false);
  }
}

// Unrotated rows are as high as a tab. Rotated rows take the width of the widest tab, up to
// RotatedTabsMaxWidth: a widest tab of 150 with a limit of 120 gives 120.
void TcxCustomTabControlViewInfo::CalculateRowHeight() {
  if (!ActuallyRotate()) {
    FRowHeight = FTabsViewInfo->TabNormalHeight();
    return;
  }
  int first = 0, last = TabViewInfoCount() - 1;
  // Without the fixed-width option only the tabs in view are compared, so the row height can
  // change as the row is scrolled.
  if (!HasOption(Options(), pcoFixedTabWidthWhenRotated)) InitializeVisibleTabRange(first, last);
  TcxTabViewInfo* widest = nullptr;
  for (int i = std::max(first, 0); i <= last; ++i)
    if (!widest || TabViewInfo(i)->NormalWidth() > widest->NormalWidth()) widest = TabViewInfo(i);
  if (!widest) {
    FMaxTabCaptionWidth = 0;
    FRowHeight = 0;
    return;
  }
  // GetCaptionAlignmentOffset uses this width to line captions up, so it has to be set before the
  // tab parts are calculated.
  FMaxTabCaptionWidth = MeasureTabText(widest, widest->Caption()).cx;
  FRowHeight = widest->NormalWidth();
  const int maxWidth = RotatedTabsMaxWidth();
  if (maxWidth > 0 && maxWidth < FRowHeight) FRowHeight = maxWidth;
}

// Turns tab-order rows into displayed rows and decides how many stand on the near side. The middle
// steps are written for tabs at the top or left; for the bottom and right the result is mirrored
// at the end, which is why the position also enters into the reversal.
void TcxCustomTabControlViewInfo::CalculateRowOrder() {
  const int n = TabViewInfoCount();
  const TcxTabPosition position = TabPosition();
  bool reversed;
  if (IsHorizontalRow())
    reversed = (ActuallyRotate() && !HasOption(Options(), pcoTopToBottomText)) != (position == tpBottom);
  else
    reversed = (!ActuallyRotate() && HasOption(Options(), pcoTopToBottomText)) != (position == tpRight);
  for (int i = 0; i < n; ++i) {
    TcxTabViewInfo* tab = TabViewInfo(i);
    tab->SetVisibleRow(reversed ? FRowCount - tab->Row() - 1 : tab->Row());
  }
  int part = FRowCount;
  if (TcxTabViewInfo* main = TabViewInfo(FMainTabVisibleIndex)) {
    const int m = main->VisibleRow();
    if (Properties()->ScrollOpposite()) {
      // Rows up to the main tab's stay on this side and the others go opposite. With tpTop, three
      // rows and the main tab in row 0, the part is 1 and two rows move to the bottom.
      part = m + 1;
    } else if (Painter()->PainterClass()->IsMainTabBoundWithClient()) {
      for (int i = 0; i < n; ++i) {
        TcxTabViewInfo* tab = TabViewInfo(i);
        // Rotates the rows so that the main tab's row comes last, next to the client area. With
        // three rows and the main tab in row 0, rows 0, 1 and 2 become 2, 0 and 1.
        tab->SetVisibleRow((tab->VisibleRow() + FRowCount - m - 1) % FRowCount);
      }
    }
  }
  if (position == tpBottom || position == tpRight) {
    for (int i = 0; i < n; ++i) {
      TcxTabViewInfo* tab = TabViewInfo(i);
      tab->SetVisibleRow(FRowCount - tab->VisibleRow() - 1);
    }
    part = FRowCount - part;
  }
  FTopOrLeftPartRowCount = part;
  PositionRows();
}

// Places rows across the strip: near rows are counted from the near edge, the others back from the
// far edge. With edges 0 and 200, a height of 20, a gap of 2, three rows and a part of 1, the rows
// start at 0, 158 and 180.
void TcxCustomTabControlViewInfo::PositionRows() {
  POINT nearPoint{FTabsPosition.NormalTabsRect.left, FTabsPosition.NormalTabsRect.top};
  POINT farPoint{FTabsPosition.NormalTabsRect.right, FTabsPosition.NormalTabsRect.bottom};
  const int nearSide = Across(nearPoint), farSide = Across(farPoint);
  const int a = TabGaps(Painter(), ActuallyRotate()).Second;
  const int h = FRowHeight;
  int first, last;
  InitializeVisibleTabRange(first, last);
  for (int i = std::max(first, 0); i <= last; ++i) {
    TcxTabViewInfo* tab = TabViewInfo(i);
    const int r = tab->VisibleRow();
    POINT p = tab->NormalPosition();
    Across(p) = r < FTopOrLeftPartRowCount ? r * (h + a) + nearSide
                                            : farSide - (FRowCount - r) * h - (FRowCount - r - 1) * a;
    tab->SetNormalPosition(p);
  }
  const RECT& extended = FTabsPosition.ExtendedTabsRect;
  const bool horizontal = IsHorizontalRow();
  auto nearOf = [horizontal](RECT& r) -> LONG& { return horizontal ? r.top : r.left; };
  auto farOf = [horizontal](RECT& r) -> LONG& { return horizontal ? r.bottom : r.right; };
  RECT ext = extended;
  const int extNear = nearOf(ext), extFar = farOf(ext);
  const int part = FTopOrLeftPartRowCount;
  nearOf(FExtendedTopOrLeftTabsRect) = extNear;
  farOf(FExtendedBottomOrRightTabsRect) = extFar;
  // The near strip ends after its last row, without the gap that would follow, and the far strip
  // begins at its first row. In the example these are 20 and 158 before the painter's offsets.
  // Neither goes beyond the whole tab area.
  farOf(FExtendedTopOrLeftTabsRect) =
      std::min(extFar, (h + a) * part + nearSide +
                           FTabsPosition.ExtendedTopOrLeftTabsRectBottomOrRightBorderOffset - a);
  nearOf(FExtendedBottomOrRightTabsRect) =
      std::max(extNear, farSide + a + FTabsPosition.ExtendedBottomOrRightTabsRectTopOrLeftBorderOffset -
                            (FRowCount - part) * (h + a));
  // The strips must keep a minimum distance. The one on the tab position's own side holds its
  // ground, and the opposite one gives way.
  if (IsTabsOnBothSides()) {
    const int distance = FTabsPosition.MinDistanceBetweenTopOrLeftAndBottomOrRightExtendedTabsRects;
    const TcxTabPosition position = TabPosition();
    if (position == tpTop || position == tpLeft) {
      const int value = std::min<int>(extFar, farOf(FExtendedTopOrLeftTabsRect) + distance);
      if (value > nearOf(FExtendedBottomOrRightTabsRect)) nearOf(FExtendedBottomOrRightTabsRect) = value;
    } else {
      const int value = std::max<int>(extNear, nearOf(FExtendedBottomOrRightTabsRect) - distance);
      if (value < farOf(FExtendedTopOrLeftTabsRect)) farOf(FExtendedTopOrLeftTabsRect) = value;
    }
  }
}

// ---- Optimal size and scrolling

int TcxCustomTabControlViewInfo::GetOptimalSize() {
  const int n = TabViewInfoCount();
  if (n == 0 || !Painter()) return 0;
  FTabsViewInfo->CalculateNormalSizes();
  UpdateTabsPosition(Properties()->CalcNavigatorButtons(true));
  POINT topLeft{FTabsPosition.NormalTabsRect.left, FTabsPosition.NormalTabsRect.top};
  const int start = Along(topLeft);
  const int gap = TabGaps(Painter(), ActuallyRotate()).First;
  int position = start, lastEnd = start;
  for (int i = 0; i < n; ++i) {
    lastEnd = position + TabSize(i) - 1;
    position = lastEnd + gap + 1;
  }
  const int limit = start + FTabsPosition.NormalRowWidth - 1;
  FIsLastTabFullyVisible = lastEnd <= limit;
  return (IsHorizontalRow() ? Width() : Height()) + (lastEnd - limit);
}

void TcxCustomTabControlViewInfo::EnsureTabVisible(int AVisibleIndex) {
  if (MultiLine()) return;
  TcxTabViewInfo* tab = TabViewInfo(AVisibleIndex);
  // A tab shown in full needs no scrolling, and an index without a tab is ignored.
  if (!tab || PCSameRect(tab->FullRect(), tab->VisibleRect())) return;
  const int oldFirst = FFirstTabVisibleIndex;
  if (AVisibleIndex < FFirstTabVisibleIndex) {
    FFirstTabVisibleIndex = AVisibleIndex;
  } else {
    // Cut at the row's end: past the last shown tab, or, where tabs overlap, under the next one.
    UpdateTabsPosition(FNavigatorButtons);
    if (IsTooNarrow()) {
      FFirstTabVisibleIndex = AVisibleIndex;
    } else {
      const int rowWidth = FTabsPosition.NormalRowWidth;
      const int gap = TabGaps(Painter(), ActuallyRotate()).First;
      int first = AVisibleIndex;
      int w = TabSize(AVisibleIndex);
      // Walks back from the wanted tab to fill the row, then gives up tabs that made it too long.
      // With a row of 100, no gap, tabs of 40 and tab 4 wanted, the span grows to tabs 2 to 4 with
      // 120 and shrinks to 3 and 4 with 80.
      while (gap + w < rowWidth && first > 0) {
        --first;
        w += gap + TabSize(first);
      }
      // Back while the span is too wide (a negative gap may leave it so by more than one tab),
      // never past the tab itself: a tab wider than the row still starts the range.
      while (w > rowWidth && first < AVisibleIndex) {
        w -= TabSize(first) + gap;
        ++first;
      }
      FFirstTabVisibleIndex = first;
    }
  }
  if (FFirstTabVisibleIndex != oldFirst) {
    // Positions are brought up to date at once for the code that follows. The parts inside the
    // tabs are not redone here, hence the request for a full layout.
    CalculateSingleRow();
    if (FIControl) FIControl->RequestLayout();
  }
}

// ---- Interaction state

void TcxCustomTabControlViewInfo::RepaintTab(int AVisibleIndex, int AType) {
  TcxPCCustomPainter* painter = Painter();
  // Callers may pass -1 or an index from before the list shrank; both are ignored here.
  if (painter && TabViewInfo(AVisibleIndex)) painter->RepaintTab(AVisibleIndex, AType);
}

void TcxCustomTabControlViewInfo::SetMainTabVisibleIndex(int AValue) {
  if (FMainTabVisibleIndex == AValue) return;
  // A new main tab ends tracking and drops any separate focus, so FocusedTabVisibleIndex follows
  // the main tab again.
  FTrackingTabVisibleIndex = -1;
  FFocusedTabVisibleIndex = -1;
  const int old = FMainTabVisibleIndex;
  FMainTabVisibleIndex = AValue;
  if (TabViewInfo(old)) RepaintTab(old, tpcIsMainTab);
  if (AValue != -1) RepaintTab(AValue, tpcIsMainTab);
  // The close button is enabled only while there is a main tab.
  UpdateNavigatorButtonStates();
}

int TcxCustomTabControlViewInfo::FocusedTabVisibleIndex() const {
  return FFocusedTabVisibleIndex == -1 ? FMainTabVisibleIndex : FFocusedTabVisibleIndex;
}

void TcxCustomTabControlViewInfo::SetFocusedTabVisibleIndex(int AValue) {
  const int old = FocusedTabVisibleIndex();
  // The comparison uses the effective focus: naming the main tab while no focus is stored changes
  // nothing and stores nothing.
  if (AValue == old) return;
  FFocusedTabVisibleIndex = AValue;
  RepaintTab(old, tpcFocused);
  if (TcxTabViewInfo* tab = TabViewInfo(AValue)) {
    // A tab in full view is just repainted; a cut one is scrolled into view, which lays the row
    // out again.
    if (PCSameRect(tab->FullRect(), tab->VisibleRect()))
      RepaintTab(AValue, tpcFocused);
    else
      EnsureTabVisible(AValue);
  }
}

void TcxCustomTabControlViewInfo::SetTrackingTabVisibleIndex(int AValue) {
  const int old = FTrackingTabVisibleIndex;
  if (AValue == old) return;
  FTrackingTabVisibleIndex = AValue;
  RepaintTab(old, tpcTracking);
  if (TcxTabViewInfo* tab = TabViewInfo(AValue)) {
    if (PCSameRect(tab->FullRect(), tab->VisibleRect()))
      RepaintTab(AValue, tpcTracking);
    else
      EnsureTabVisible(AValue);
  }
}

// Unlike focus and tracking, the hot state does not scroll a cut tab into view.
void TcxCustomTabControlViewInfo::SetHotTrackTabVisibleIndex(int AValue) {
  const int old = FHotTrackTabVisibleIndex;
  if (AValue == old) return;
  FHotTrackTabVisibleIndex = AValue;
  if (old != -1) RepaintTab(old, tpcHotTrack);
  if (AValue != -1) RepaintTab(AValue, tpcHotTrack);
}

bool TcxCustomTabControlViewInfo::IsHotTrackActive() const {
  TcxPCCustomPainter* painter = Painter();
  return Properties()->HotTrack() || (painter && painter->IsHotTrackRequired());
}

void TcxCustomTabControlViewInfo::SetHotTrackTabCloseButton(TcxPCTabCloseButtonViewInfo* AValue) {
  if (FHotTrackTabCloseButton == AValue) return;
  // The old button is released before the field changes. A button still held down shows as pressed
  // again when the mouse comes back to it.
  if (FHotTrackTabCloseButton) FHotTrackTabCloseButton->SetState(nbsNormal);
  FHotTrackTabCloseButton = AValue;
  if (AValue)
    AValue->SetState(AValue == FPressedTabCloseButton ? nbsPressed : IsHotTrackActive() ? nbsHotTrack : nbsNormal);
}

void TcxCustomTabControlViewInfo::SetHotTrackNavigatorButton(TcxPCNavigatorButtonViewInfo* AValue) {
  if (FHotTrackNavigatorButton == AValue) return;
  if (FHotTrackNavigatorButton) FHotTrackNavigatorButton->SetState(nbsNormal);
  FHotTrackNavigatorButton = AValue;
  if (AValue)
    AValue->SetState(AValue == FPressedNavigatorButton ? nbsPressed : IsHotTrackActive() ? nbsHotTrack : nbsNormal);
}

void TcxCustomTabControlViewInfo::SetPressedNavigatorButton(TcxPCNavigatorButtonViewInfo* AValue) {
  if (FPressedNavigatorButton == AValue) return;
  // On release, a button that still has the mouse over it goes back to hot and not to normal.
  if (FPressedNavigatorButton)
    FPressedNavigatorButton->SetState(
        FPressedNavigatorButton == FHotTrackNavigatorButton && IsHotTrackActive() ? nbsHotTrack : nbsNormal);
  FPressedNavigatorButton = AValue;
  if (AValue) AValue->SetState(nbsPressed);
}

void TcxCustomTabControlViewInfo::UpdateNavigatorButtonStates() {
  const int n = TabViewInfoCount();
  // In a row filled from the far end the later tabs lie to the left or top, so the other button
  // leads towards the end.
  const TcxPCNavigatorButton endButton =
      IsRightToLeftAlignment() || IsBottomToTopAlignment() ? nbTopLeft : nbBottomRight;
  for (const auto& button : FNavigatorButtonInfos) {
    bool enabled;
    switch (button->ButtonType()) {
      case nbGoDialog: continue;
      case nbClose: enabled = FMainTabVisibleIndex != -1; break;
      default:
        if (button->ButtonType() == endButton)
          enabled = !(FLastTabVisibleIndex == n - 1 &&
                      (FIsLastTabFullyVisible || FLastTabVisibleIndex == FFirstTabVisibleIndex));
        else
          enabled = FFirstTabVisibleIndex > 0;
        break;
    }
    if (!enabled) {
      if (button->State() != nbsDisabled) {
        button->SetState(nbsDisabled);
        // The fields are cleared directly. Their setters would put the old button back to normal
        // and could undo the disabling just done.
        FHotTrackNavigatorButton = nullptr;
        FPressedNavigatorButton = nullptr;
      }
    } else if (button->State() == nbsDisabled) {
      button->SetState(nbsNormal);
    }
  }
}

// Works out what lies under the mouse and hands the result to the three setters, where null or -1
// ends the old hot state. A usable navigator button wins over tabs, and a disabled control has no
// hot element.
void TcxCustomTabControlViewInfo::UpdateHotTrack(TShiftState AShift) {
  TcxCustomTabControlController* controller = Controller();
  if (!controller || controller->IsGoDialogShowing()) return;
  TcxPCHitTest& hitTest = controller->HitTest();
  hitTest.SetHitTestPoint(AShift, controller->MousePos());
  TcxPCCustomElementViewInfo* hit = hitTest.HitObject();
  auto* navigator = hit && hit->Is<TcxPCNavigatorButtonViewInfo>() ? static_cast<TcxPCNavigatorButtonViewInfo*>(hit)
                                                                    : nullptr;
  int hotTab = -1;
  TcxPCTabCloseButtonViewInfo* hotClose = nullptr;
  TcxPCNavigatorButtonViewInfo* hotNavigator = navigator;
  if (IsEnabled()) {
    // FIControl is not null here, because IsEnabled answers true only with a control.
    if (FIControl->QueryHotTrackSuppressed()) {
      hotNavigator = nullptr;
    } else if (!(navigator && navigator->State() != nbsDisabled && navigator->CanHotTrack())) {
      const POINT p = hitTest.HitPoint();
      const int tab = VisibleIndexOfTabAt(p.x, p.y);
      if (IsHotTrackActive() && tab != -1 && TabViewInfo(tab)->Enabled()) hotTab = tab;
      // The cast rests on TcxTabViewInfo::FillHitTest, where the close button enters itself after
      // the tab, so with this code set the hit object is the button.
      if (hitTest.HasHitTestCode(pchtTabCloseButton)) hotClose = static_cast<TcxPCTabCloseButtonViewInfo*>(hit);
      hotNavigator = nullptr;
    }
  } else {
    hotNavigator = nullptr;
  }
  SetHotTrackTabVisibleIndex(hotTab);
  SetHotTrackTabCloseButton(hotClose);
  SetHotTrackNavigatorButton(hotNavigator);
}

// Drops each pointer that still names the dying button. The button is only compared, not used, and
// nothing is repainted.
void TcxCustomTabControlViewInfo::ButtonDestroyed(TcxPCCustomButtonViewInfo* AButton) {
  if (TcxCustomTabControlController* controller = Controller())
    if (controller->HitTest().HitObject() == AButton) controller->HitTest().ClearHitTest();
  if (FHotTrackTabCloseButton == AButton) FHotTrackTabCloseButton = nullptr;
  if (FPressedTabCloseButton == AButton) FPressedTabCloseButton = nullptr;
  if (FHotTrackNavigatorButton == AButton) FHotTrackNavigatorButton = nullptr;
  if (FPressedNavigatorButton == AButton) FPressedNavigatorButton = nullptr;
}

void TcxCustomTabControlViewInfo::TabViewInfoDestroyed(TcxTabViewInfo* AViewInfo) {
  const int index = AViewInfo->VisibleIndex();
  if (index == -1) return;
  // Indexes naming this tab are blanked while its position is still known; RemoveViewInfo then
  // shifts the ones behind it.
  for (int* field : TabNamingIndexes())
    if (*field == index) *field = -1;
}

void TcxCustomTabControlViewInfo::TabViewInfoRemoved(int AVisibleIndex) {
  // Removing position 1 turns a focused index of 1 into -1 and a main index of 3 into 2, so the
  // latter still names the same tab.
  for (int* field : TabNamingIndexes()) {
    if (*field == AVisibleIndex)
      *field = -1;
    else if (*field > AVisibleIndex)
      --*field;
  }
}

// An index field that names a tab has to be listed here to follow it through rebuilds and
// removals. The first and last shown tabs are positions of the row and are corrected by
// ValidateIndexes and the row layout.
std::array<int*, 5> TcxCustomTabControlViewInfo::TabNamingIndexes() {
  return {&FMainTabVisibleIndex, &FTrackingTabVisibleIndex, &FFocusedTabVisibleIndex, &FHotTrackTabVisibleIndex,
          &FPressedTabVisibleIndex};
}

void TcxCustomTabControlViewInfo::TabsChanged(TcxTab* ATab, int AKind) {
  if (!FTabsViewInfo) return;
  // The request is recorded before the lock is looked at, so a change made under a lock still
  // leads to a rebuild later.
  if (AKind == tpcLayout || AKind == tpcVisible) FTabsViewInfo->RequestRecreation();
  TcxTabViewInfo* tab = ATab ? FTabsViewInfo->FindViewInfo(ATab) : nullptr;
  if (AKind == tpcVisible && tab) {
    // IsMainTab compares positions, so it must be asked before the view info leaves the list. The
    // next layout then moves TabIndex to the tab that has become main.
    if (Properties()->RejectsHiddenTabIndex() && tab->IsMainTab()) FTabsViewInfo->SetNeedCheckTabIndex(true);
    // A tab that has a view info and changes visibility is taken out at once, so that nothing
    // paints or hits it before the next layout. A tab just made visible has none yet and enters
    // with the rebuild.
    FTabsViewInfo->RemoveViewInfo(tab);
    tab = nullptr;
  }
  if (Properties()->IsUpdateLocked()) return;
  if (AKind == tpcLayout || AKind == tpcVisible) {
    if (FIControl) FIControl->RequestLayout();
  } else if (tab) {
    RepaintTab(tab->VisibleIndex(), AKind);
  }
}

}  // namespace tvk
