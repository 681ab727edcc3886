/*
 * Supplies the default geometry, colours and drawing steps from which a tab control's painter is
 * built, reading layout and state from the view info. A paint runs inside the view info's paint
 * guard: tabs, page area and frame are drawn and their areas taken out of the clip, then the
 * background fills what is left, so the order of the steps matters. Margins are kept relative to
 * the tabs, with top meaning the side the tabs sit on, and are turned to real sides when applied
 * to a rectangle. Tabs are addressed by visible index throughout.
 */
#include "cxPCCustomPainter.h"

#include "cxLookAndFeels.h"
#include "cxPCViewInfo.h"
#include "dxThemeManager.h"
#include "dxUxTheme.h"

#include <algorithm>

namespace tvk {

// ---- Free functions

RECT RotateRectForPosition(const RECT& S, TcxTabPosition APosition) {
  // Turns side values from tab-relative to real sides, where the relative top is the tabs' side.
  // {1, 2, 3, 4} becomes {3, 4, 1, 2} for tpBottom, {2, 3, 4, 1} for tpLeft and {4, 1, 2, 3} for
  // tpRight. The values are moved between sides, not treated as coordinates.
  switch (APosition) {
    case tpTop: return S;
    case tpBottom: return {S.right, S.bottom, S.left, S.top};
    case tpLeft: return {S.top, S.right, S.bottom, S.left};
    case tpRight: return {S.bottom, S.left, S.top, S.right};
  }
  return S;
}

RECT UnrotateRectForPosition(const RECT& S, TcxTabPosition APosition) {
  // The left and right turns undo one another and the bottom turn undoes itself: for tpLeft, {2,
  // 3, 4, 1} comes back as {1, 2, 3, 4}.
  switch (APosition) {
    case tpTop: return S;
    case tpBottom: return RotateRectForPosition(S, tpBottom);
    case tpLeft: return RotateRectForPosition(S, tpRight);
    case tpRight: return RotateRectForPosition(S, tpLeft);
  }
  return S;
}

// AMargins is tab-relative. Margins larger than the bounds give an inverted rectangle, which the
// callers here pass through NormalizeRectSize.
RECT DeflateRectForPosition(const RECT& ABounds, const RECT& AMargins, TcxTabPosition APosition) {
  const RECT m = RotateRectForPosition(AMargins, APosition);
  return {ABounds.left + m.left, ABounds.top + m.top, ABounds.right - m.right, ABounds.bottom - m.bottom};
}

RECT AddRectOffsets(const RECT& R, const RECT& O) {
  return {R.left + O.left, R.top + O.top, R.right + O.right, R.bottom + O.bottom};
}

RECT NormalizeRectSize(const RECT& R) {
  // An inverted side collapses onto left or top, so the corner is kept: {10, 10, 4, 20} becomes
  // {10, 10, 10, 20}.
  return {R.left, R.top, std::max(R.left, R.right), std::max(R.top, R.bottom)};
}

// Unlike NormalizeRectSize this drops the position too: an inverted rectangle becomes all zeros.
// One of zero width or height passes unchanged.
RECT EmptyRectIfInverted(const RECT& R) { return R.right < R.left || R.bottom < R.top ? RECT{} : R; }

int PickSizeComponent(const TcxPCDistance& ASize, bool AFirst) { return AFirst ? ASize.First : ASize.Second; }

int GetPointCoordinate(POINT P, bool AIsY) { return AIsY ? P.y : P.x; }

void SetPointCoordinate(POINT& P, bool AIsY, int AValue) { (AIsY ? P.y : P.x) = AValue; }

void SetRectSide(RECT& R, bool ALeftOrTop, bool AIsY, int AValue) {
  if (ALeftOrTop)
    (AIsY ? R.top : R.left) = AValue;
  else
    (AIsY ? R.bottom : R.right) = AValue;
}

bool ButtonIsEither(TcxPCNavigatorButton AButton, TcxPCNavigatorButton A, TcxPCNavigatorButton B) {
  return AButton == A || AButton == B;
}

// Native painting counts as unrotated here whatever the view info's angle, so the drawing code
// that asks this function takes its plain path then.
TcxRotationAngle GetEffectiveTextRotation(const TcxCustomTabControlViewInfo* AViewInfo) {
  return AViewInfo->IsNativePainting() ? ra0 : AViewInfo->GetTextRotationAngle();
}

bool IsEffectiveTextVertical(const TcxCustomTabControlViewInfo* AViewInfo) {
  return !AViewInfo->IsNativePainting() && AViewInfo->IsVerticalText();
}

SIZE MeasureTabText(TcxTabViewInfo* ATabViewInfo, const WideString& AText, TFont* AFont) {
  TcxScreenCanvas* canvas = GetScreenCanvas();
  // Without a screen canvas the text measures as (0, 0).
  if (!canvas) return {0, 0};
  // A font handler may end the layout: the screen canvas goes dormant then too.
  return TryFinally(
      [&] {
        if (AFont)
          canvas->Font().Assign(*AFont);
        else
          ATabViewInfo->ControlViewInfo()->PrepareTabCanvasFont(ATabViewInfo, *canvas);
        return canvas->TextExtent(AText);
      },
      [canvas] { canvas->Dormant(); });
}

// ---- TcxPCCustomPainter: slots

TcxPCImageList& TcxPCCustomPainter::ImagePainter() const { return FViewInfo->Properties()->Images(); }

bool TcxPCCustomPainter::CanPaintParentBackground() { return FViewInfo->CanDrawParentBackground(); }

void TcxPCCustomPainter::AdjustTabElementOffsets(int ATabVisibleIndex, RECT& AOffsets) {
  if (PainterClass()->IsTabPressable()) {
    // Moves the content down one pixel without changing its height. The two conditions cancel: an
    // active tab whose text is turned by raMinus90 stays put, while an inactive one with that turn
    // is shifted.
    if (IsTabActiveLook(ATabVisibleIndex) != (GetEffectiveTextRotation(FViewInfo) == raMinus90)) {
      ++AOffsets.top;
      --AOffsets.bottom;
    }
  } else if (FViewInfo->ActuallyRotate()) {
    AOffsets.top = 0;
    AOffsets.bottom = 0;
  }
  // Text turned upside down relative to its tab sees top and bottom exchanged, so the offsets
  // follow it. This must come after the adjustments above, as it swaps their result.
  if (PainterClass()->IsMainTabBoundWithClient() &&
      GetTabViewInfo(ATabVisibleIndex)->GetRelativeTextRotationAngle() == ra180)
    std::swap(AOffsets.top, AOffsets.bottom);
}

void TcxPCCustomPainter::GetTabRectExtension(int ATabVisibleIndex, RECT& AOffsets) {
  (void)ATabVisibleIndex;
  AOffsets = {};
}

void TcxPCCustomPainter::PaintBackground(TcxCanvas& ACanvas) {
  const RECT bounds = FViewInfo->ControlBounds();
  // Runs after PaintContent, so the fill reaches just what the clip still allows. With native
  // painting and a parent background, nothing is filled here: the parent's background is drawn if
  // it can be, through the owning control.
  if (!UseNativePainting() || !FViewInfo->ParentBackground())
    FillBackgroundRect(ACanvas, bounds);
  else if (CanPaintParentBackground())
    if (TWinControl* control = FViewInfo->IControl()->QueryControl())
      DrawControlParentBackground(control, ACanvas, bounds);
}

namespace {
TcxRotationAngle PCCounterAngle(TcxRotationAngle AAngle) {
  switch (AAngle) {
    case raMinus90: return raPlus90;
    case raPlus90: return raMinus90;
    default: return ra0;
  }
}

TcxButtonState CloseButtonLookAndFeelState(TcxPCNavigatorButtonState AState) {
  // Indexed by the navigator button state, so the entries must keep the order of
  // TcxPCNavigatorButtonState.
  constexpr TcxButtonState kStates[] = {cxbsNormal, cxbsPressed, cxbsHot, cxbsDisabled};
  return kStates[AState];
}
}  // namespace

void TcxPCCustomPainter::PaintTabCloseButton(TcxCanvas& ACanvas, int ATabVisibleIndex) {
  TcxPCTabCloseButtonViewInfo* button = GetTabViewInfo(ATabVisibleIndex)->CloseButtonInfo();
  if (!button) return;
  const RECT r = button->Bounds();
  const TcxPCNavigatorButtonState state = button->State();
  auto drawGlyph = [&](TcxCanvas& ACanvasToUse, const RECT& AGlyphRect) {
    if (UsesLookAndFeelCloseButton())
      GetLookAndFeelPainter()->DrawSmallCloseButton(ACanvasToUse, AGlyphRect, CloseButtonLookAndFeelState(state));
    else
      DrawCloseButtonGlyph(ACanvasToUse, AGlyphRect, state);
  };
  const TcxRotationAngle angle = GetEffectiveTextRotation(FViewInfo);
  if (angle == ra0) {
    drawGlyph(ACanvas, r);
    return;
  }
  // The glyph is drawn upright in a bitmap and turned with it. The bitmap starts as a copy of the
  // canvas under the button, so the tab's background must already be painted there.
  TcxBitmap bitmap(r, TPixelFormat::pf32bit);
  const TCanvasLock lock(bitmap.Canvas());
  BitBlt(bitmap.Canvas().Handle(), 0, 0, bitmap.Width(), bitmap.Height(), ACanvas.Handle(), r.left, r.top, SRCCOPY);
  // For a quarter turn this makes the bitmap upright, exchanging its width and height; the client
  // rectangle is therefore read after it. The second turn restores the size that the copy back
  // expects.
  bitmap.Rotate(PCCounterAngle(angle));
  drawGlyph(bitmap.cxCanvas(), bitmap.ClientRect());
  bitmap.Rotate(angle);
  BitBlt(ACanvas.Handle(), r.left, r.top, r.right - r.left, r.bottom - r.top, bitmap.Canvas().Handle(), 0, 0, SRCCOPY);
}

void TcxPCCustomPainter::PaintTabImage(TcxCanvas& ACanvas, const RECT& R, int ATabVisibleIndex, TColor ABkColor,
                                       bool AEnabled, int AImageIndex) {
  const bool hot = GetTabViewInfo(ATabVisibleIndex)->IsHotTrack();
  const TcxRotationAngle angle = GetEffectiveTextRotation(FViewInfo);
  if (angle == ra0) {
    ImagePainter().Draw(ACanvas, R.left, R.top, hot, AEnabled, UseNativePainting(), ABkColor, AImageIndex);
    return;
  }
  const int width = R.right - R.left, height = R.bottom - R.top;
  // The tab's background under R, turned back to the image's own orientation: the image list
  // draws the image on it and turns both together.
  TcxBitmap32 background(width, height);
  const TCanvasLock backgroundLock(background.Canvas());
  TcxCanvas& backgroundCanvas = background.cxCanvas();
  // PaintTabBackground works in control coordinates. With the origin at R's corner, a tab image at
  // (40, 10) lands at the bitmap's (0, 0); the origin is reset afterwards because the later copy
  // reads from (0, 0).
  backgroundCanvas.SetWindowOrg({R.left, R.top});
  PaintTabBackground(backgroundCanvas, R, ATabVisibleIndex, ABkColor);
  backgroundCanvas.SetWindowOrg({0, 0});
  if (angle != ra180) background.Rotate(PCCounterAngle(angle));
  // Square, so that the turned result fits whichever way the image lies.
  const int side = std::max(width, height);
  // For an R of 16 by 24 the background lies 24 by 16 after a quarter turn, so a side of 24 holds
  // it both before and after the image list turns it. The final copy takes just the 16 by 24 part.
  TcxBitmap32 work(side, side);
  const TCanvasLock workLock(work.Canvas());
  BitBlt(work.Canvas().Handle(), 0, 0, background.Width(), background.Height(), background.Canvas().Handle(), 0, 0,
         SRCCOPY);
  ImagePainter().Draw(work.cxCanvas(), 0, 0, hot, AEnabled, UseNativePainting(), ABkColor, AImageIndex);
  BitBlt(ACanvas.Handle(), R.left, R.top, width, height, work.Canvas().Handle(), 0, 0, SRCCOPY);
}

bool TcxPCCustomPainter::IsTabImageShown(int ATabVisibleIndex) const {
  TcxTabViewInfo* tab = GetTabViewInfo(ATabVisibleIndex);
  const TcxPCImageList& images = FViewInfo->Properties()->Images();
  const int index = tab->ImageIndex();
  // Follows the same choice of list as TcxPCImageList::GetImages, since Draw raises for an index
  // outside the list it uses. With 5 base and 3 hot images, index 4 is shown normally but not
  // while the tab is hot: there is no fallback to the base image.
  if (!tab->IsHotTrack()) return IsImageIndexValid(images.BaseImages(), index);
  if (images.BaseHotImages()) return IsImageIndexValid(images.BaseHotImages(), index);
  return IsImageIndexValid(images.BaseImages(), index);
}

void TcxPCCustomPainter::PaintTabContent(TcxCanvas& ACanvas, int ATabVisibleIndex) {
  TcxTabViewInfo* tab = GetTabViewInfo(ATabVisibleIndex);
  // The font is prepared before the text is drawn because PaintTabText changes nothing but its
  // colour, and that just for disabled tabs. The close button comes last; when rotated it copies
  // what is already on the canvas.
  FViewInfo->PrepareTabCanvasFont(tab, ACanvas);
  const TColor color = GetTabColor(ATabVisibleIndex);
  const bool enabled = tab->ActuallyEnabled();
  if (IsTabImageShown(ATabVisibleIndex))
    PaintTabImage(ACanvas, tab->ImageRect(), ATabVisibleIndex, color, enabled, tab->ImageIndex());
  if (tab->HasCaption()) PaintTabText(ACanvas, tab->TextRect(), ATabVisibleIndex, color, enabled, tab->Caption());
  if (tab->HasCloseButton()) PaintTabCloseButton(ACanvas, ATabVisibleIndex);
}

void TcxPCCustomPainter::PaintTabText(TcxCanvas& ACanvas, const RECT& R, int ATabVisibleIndex, TColor ABkColor,
                                      bool AEnabled, const WideString& ACaption) {
  (void)ABkColor;
  // A disabled caption gets its engraved look from two passes: a copy in the highlight colour,
  // shifted by one pixel, and then the text in the shadow colour over it. The reverse order would
  // cover the text.
  if (!AEnabled) {
    ACanvas.Font().SetColor(GetButtonHighlightColor());
    if (HasDisabledTextShadow()) {
      // Indexed by the rotation angle's enum value, so the entries depend on the order of
      // TcxRotationAngle.
      static constexpr POINT kShadowShift[] = {{1, 1}, {1, -1}, {-1, 1}, {1, 1}};
      const POINT d = kShadowShift[GetEffectiveTextRotation(FViewInfo)];
      RECT shadow = R;
      OffsetRect(&shadow, d.x, d.y);
      DrawTabText(ACanvas, ACaption, ATabVisibleIndex, shadow);
    }
    ACanvas.Font().SetColor(GetButtonShadowColor());
  }
  DrawTabText(ACanvas, ACaption, ATabVisibleIndex, R);
}

void TcxPCCustomPainter::FillBackgroundRect(TcxCanvas& ACanvas, const RECT& R) {
  ACanvas.Brush().SetStyle(TBrushStyle::bsSolid);
  ACanvas.FillRect(R, GetBackgroundColor());
}

void TcxPCCustomPainter::PaintPageClientBackground(TcxCanvas& ACanvas) {
  RECT r;
  GetPageClientBackgroundRect(r);
  ACanvas.Brush().SetStyle(TBrushStyle::bsSolid);
  ACanvas.FillRect(r, GetPageClientColor());
}

TColor TcxPCCustomPainter::GetPageClientColor() {
  return FViewInfo->UseActivePageColor() ? FViewInfo->GetActivePageColor() : GetDefaultPageClientColor();
}

int TcxPCCustomPainter::GetCloseButtonAreaHeight(int ATabVisibleIndex) {
  RECT margins;
  SIZE size;
  GetCloseButtonMargins(ATabVisibleIndex, margins);
  GetCloseButtonSize(size);
  // Without a particular tab the vertical margins are 2 and 2, so a button 14 high needs 18.
  return margins.top + size.cy + margins.bottom;
}

int TcxPCCustomPainter::GetCloseButtonAreaWidth(int ATabVisibleIndex) {
  RECT margins;
  SIZE size;
  GetCloseButtonMargins(ATabVisibleIndex, margins);
  GetCloseButtonSize(size);
  return margins.left + size.cx + margins.right;
}

void TcxPCCustomPainter::GetCloseButtonMargins(int ATabVisibleIndex, RECT& AMargins) {
  AMargins = {4, 2, 0, 2};
  // An index of -1 asks for the margins without a particular tab and keeps the defaults. Otherwise
  // the vertical margins follow the tab's image: image offsets of 3 above and 4 below give 3 and
  // 3, with left 4 and right 0 unchanged.
  if (ATabVisibleIndex == -1) return;
  RECT image;
  GetTabImageOffsets(ATabVisibleIndex, image);
  AMargins.top = image.top;
  AMargins.bottom = image.bottom - 1;
}

TColor TcxPCCustomPainter::GetBackgroundColor() { return FViewInfo->Color(); }

void TcxPCCustomPainter::GetPageClientRectOffset(RECT& AOffsets) {
  GetTabsAreaMargins(AOffsets);
  if (!HasFrame()) return;
  RECT widths;
  GetFrameWidths(widths);
  // The side bits name real sides of the control while AOffsets is tab-relative, so the frame is
  // turned back before it is added. With tabs at the left and a frame width of 2, {2, 0, 0, 0}
  // becomes {0, 2, 0, 0} and adds to the tabs' side.
  const unsigned sides = GetTabSideBorders();
  RECT frame{};
  if (sides & cxPCSideLeft) frame.left = widths.left;
  if (sides & cxPCSideTop) frame.top = widths.top;
  if (sides & cxPCSideRight) frame.right = widths.right;
  if (sides & cxPCSideBottom) frame.bottom = widths.bottom;
  AOffsets = AddRectOffsets(AOffsets, UnrotateRectForPosition(frame, FViewInfo->TabPosition()));
}

TColor TcxPCCustomPainter::GetDefaultPageClientColor() { return FViewInfo->Color(); }

void TcxPCCustomPainter::GetFrameRect(RECT& R) {
  R = {};
  // Empty when the tab rows leave no room for a page. Otherwise just the tab margins are taken
  // off, so the result still holds the frame that CalculatePageClientRect leaves out.
  if (!HasPageArea()) return;
  RECT margins;
  GetTabsAreaMargins(margins);
  R = NormalizeRectSize(DeflateRectForPosition(FViewInfo->ControlBounds(), margins, FViewInfo->TabPosition()));
}

void TcxPCCustomPainter::GetTabsAreaMargins(RECT& AMargins) {
  AMargins = {};
  // Hidden tabs or a layout without rows take no space, and the row rectangles are not consulted
  // then.
  if (FViewInfo->HideTabs() || FViewInfo->RowCount() == 0) return;
  CalculateTabsAreaMargins(AMargins);
}

TcxCustomLookAndFeelPainter* TcxPCCustomPainter::GetLookAndFeelPainter() {
  TcxLookAndFeel* lookAndFeel = FViewInfo->GetLookAndFeel();
  // Null when the view info has no look and feel.
  return lookAndFeel ? lookAndFeel->GetAvailablePainter() : nullptr;
}

void TcxPCCustomPainter::GetFrameWidths(RECT& AWidths) {
  const int width = GetFrameWidth();
  AWidths = {width, width, width, width};
}

void TcxPCCustomPainter::DoAfterPaintTab(TcxCanvas& ACanvas, int ATabVisibleIndex) {
  TcxTabViewInfo* tab = GetTabViewInfo(ATabVisibleIndex);
  // Handlers get the image and text rectangles in canvas coordinates, so both are converted before
  // the notification.
  const TcxPCOutTabImageAndTextData data{tab->ToCanvasRect(tab->ImageRect()), tab->ToCanvasRect(tab->TextRect()),
                                         ATabVisibleIndex};
  FViewInfo->NotifyAfterPaintTab(ACanvas, tab->Tab(), data);
}

void TcxPCCustomPainter::GetNativeContentOffsets(RECT& AOffsets) {
  AOffsets = {};
  // A 100 by 100 sample makes the theme's content margins readable as differences: content {2, 3,
  // 98, 97} gives {2, 3, 2, 3}. Without a theme the content stays equal to the sample and all
  // offsets are 0.
  const RECT bounds{0, 0, 100, 100};
  RECT content = bounds;
  if (HTHEME theme = GetThemeHandleForType(totTab))
    GetThemeBackgroundContentRect(theme, nullptr, 9, 0, bounds, content);
  AOffsets = {content.left, content.top, 100 - content.right, 100 - content.bottom};
  if (IsXPStandardVisualStyle()) {
    // Replaces the measured margins: {2, 3, 2, 3} becomes {3, 3, 6, 6}. The lines depend on their
    // order, as top is copied from the new left and bottom is doubled from the new top.
    AOffsets.left = FViewInfo->IsTabsContainer() ? 3 : std::max(AOffsets.left, AOffsets.top);
    AOffsets.top = AOffsets.left;
    AOffsets.right = 2 * AOffsets.left;
    AOffsets.bottom = 2 * AOffsets.top;
  }
}

TColor TcxPCCustomPainter::GetTabDefinedColor(int ATabVisibleIndex) {
  return FViewInfo->GetTabOwnColor(ATabVisibleIndex);
}

std::unique_ptr<TcxRegion> TcxPCCustomPainter::GetTabClipRegion(TcxCanvas& ACanvas, int ATabVisibleIndex) {
  (void)ACanvas;
  // The default region is the tab's visible rectangle; a painter with shaped tabs can answer
  // another. The caller owns the region.
  return std::make_unique<TcxRegion>(GetTabViewInfo(ATabVisibleIndex)->VisibleRect());
}

void TcxPCCustomPainter::GetTabNativePartAndState(int ATabVisibleIndex, int& APartId, int& AStateId) {
  (void)ATabVisibleIndex;
  APartId = 0;
  AStateId = 0;
}

TColor TcxPCCustomPainter::GetTabTextColor(int ATabVisibleIndex) {
  TcxTabViewInfo* tab = GetTabViewInfo(ATabVisibleIndex);
  // Highlighting wins over hot tracking when a tab has both. The font's colour passed here is used
  // just when native painting finds no theme colour.
  if (tab->IsHighlighted()) return GetHighlightedTabTextColor(ATabVisibleIndex, FViewInfo->Font()->Color());
  if (tab->IsHotTrack()) return GetHotTrackColor();
  return clBtnText;
}

namespace {
constexpr UINT kTabTextFlags = 0x8020;  // single line, end ellipsis
constexpr int kTabItemPart = 1;        // the theme's tab item
constexpr int kTextColorProperty = 3803;
}  // namespace

void TcxPCCustomPainter::DrawTabText(TcxCanvas& ACanvas, const WideString& AText, int ATabVisibleIndex,
                                     const RECT& R) {
  // A disabled tab avoids the theme even with native painting, because PaintTabText sets its
  // colours through the canvas font and may draw the caption twice.
  if (UseNativePainting() && GetTabViewInfo(ATabVisibleIndex)->ActuallyEnabled() && AreThemesAvailable()) {
    int part = 0, state = 0;
    GetTabNativePartAndState(ATabVisibleIndex, part, state);
    RECT r = R;
    // The theme draws with the context's font: select the tab's, which the text rectangle was measured in.
    tvk::DrawThemeText(GetThemeHandleForType(totTab), ACanvas.Canvas()->StateHandle(), part, state, AText.c_str(), -1,
                       kTabTextFlags, 0, r);
    return;
  }
  DrawRotatedText(ACanvas, AText, R, GetEffectiveTextRotation(FViewInfo), clDefault, kTabTextFlags);
}

void TcxPCCustomPainter::CalculateTabsAreaMargins(RECT& AMargins) {
  const RECT& topOrLeft = FViewInfo->ExtendedTopOrLeftTabsRect();
  const RECT& bottomOrRight = FViewInfo->ExtendedBottomOrRightTabsRect();
  const int h = FViewInfo->Height(), w = FViewInfo->Width();
  const bool bottomRows = FViewInfo->TopOrLeftPartRowCount() < FViewInfo->RowCount();
  const bool topRows = FViewInfo->TopOrLeftPartRowCount() > 0;
  const bool narrow = FViewInfo->IsTooNarrow();
  // Fills the tab-relative top and, when rows also lie on the opposite side, bottom. With tabs at
  // the bottom, a height of 200 and rows starting at 176, top becomes 24. Sides not set here keep
  // their value, so AMargins must come in zeroed, as GetTabsAreaMargins leaves it.
  switch (FViewInfo->TabPosition()) {
    case tpTop:
      AMargins.top = topOrLeft.bottom;
      if (bottomRows) AMargins.bottom = h - bottomOrRight.top;
      break;
    case tpLeft:
      AMargins.top = topOrLeft.right;
      if (bottomRows) AMargins.bottom = w - bottomOrRight.left;
      break;
    case tpBottom:
      AMargins.top = narrow ? topOrLeft.top : h - bottomOrRight.top;
      if (topRows) AMargins.bottom = topOrLeft.bottom;
      break;
    case tpRight:
      AMargins.top = narrow ? topOrLeft.left : w - bottomOrRight.left;
      if (topRows) AMargins.bottom = topOrLeft.right;
      break;
  }
}

void TcxPCCustomPainter::PaintContent(TcxCanvas& ACanvas) {
  // Painters differ in whether tabs go under or over the page and frame. When the tabs come last,
  // the page client and frame rectangles are already out of the clip, which keeps the tabs from
  // drawing over them.
  const bool tabsFirst = PaintTabsFirst();
  if (tabsFirst && !FViewInfo->HideTabs()) PaintTabsArea(ACanvas);
  PaintPageClientArea(ACanvas);
  PaintFrameAndExclude(ACanvas);
  if (!tabsFirst && !FViewInfo->HideTabs()) PaintTabsArea(ACanvas);
}

void TcxPCCustomPainter::InvalidateTab(int ATabVisibleIndex) {
  FViewInfo->InvalidateRect(GetTabViewInfo(ATabVisibleIndex)->VisibleRect(), false);
}

bool TcxPCCustomPainter::IsTabsAreaVisible(TcxCanvas& ACanvas) {
  const RECT b = FViewInfo->ControlBounds();
  RECT p;
  CalculatePageClientRect(p);
  // The four strips around the page client rectangle; they overlap at the corners, which does no
  // harm to a visibility test. If there is no page area the rectangle is all zeros, and for a
  // control at (0, 0) the third strip then covers the whole control.
  const RECT bands[] = {{b.left, b.top, p.left, b.bottom},
                        {b.left, b.top, b.right, p.top},
                        {p.right, b.top, b.right, b.bottom},
                        {b.left, p.bottom, b.right, b.bottom}};
  for (const RECT& band : bands)
    if (ACanvas.RectVisible(band)) return true;
  return false;
}

bool TcxPCCustomPainter::HasFrame() { return FViewInfo->ShowFrame(); }

void TcxPCCustomPainter::PaintTabsArea(TcxCanvas& ACanvas) {
  const bool vertical = FViewInfo->TabPosition() == tpLeft || FViewInfo->TabPosition() == tpRight;
  // Vertical tabs in a control that is too narrow show no navigator buttons. The buttons go before
  // the tabs and do not depend on the visibility test, which guards the tabs alone.
  if (!(vertical && FViewInfo->IsTooNarrow())) PaintNavigatorButtons(ACanvas);
  if (IsTabsAreaVisible(ACanvas)) PaintTabs(ACanvas);
}

void TcxPCCustomPainter::PaintTabBackground(TcxCanvas& ACanvas, const RECT& R, int ATabVisibleIndex,
                                            TColor AColor) {
  (void)ATabVisibleIndex;
  // R is in control coordinates. An override must keep to them, since PaintTabImage calls this on
  // a bitmap whose origin is shifted to match.
  ACanvas.FillRect(R, AColor);
}

void TcxPCCustomPainter::Paint(TcxCanvas& ACanvas) {
  // A paint a handler ended gives back the clip regions it saved on the way.
  const int saved = ACanvas.SavedClipRegionCount();
  FViewInfo->RunPaint([&] {
    TryFinally(
        [&] {
          PaintContent(ACanvas);
          // The background comes last because it covers whatever the content has not taken out of
          // the clip; painted earlier it would need the content drawn over it.
          PaintBackground(ACanvas);
        },
        [&] {
          while (ACanvas.SavedClipRegionCount() > saved) ACanvas.RestoreClipRegion();
        });
  });
}

void TcxPCCustomPainter::PaintPageClientArea(TcxCanvas& ACanvas) {
  // The fill must precede the exclusion, or the clip would block it. The rectangle filled and the
  // one excluded are computed separately and may differ.
  PaintPageClientBackground(ACanvas);
  RECT r;
  CalculatePageClientRect(r);
  ACanvas.ExcludeClipRect(r);
}

// ---- Services

TcxTabViewInfo* TcxPCCustomPainter::GetTabViewInfo(int ATabVisibleIndex) const {
  return FViewInfo->TabViewInfo(ATabVisibleIndex);
}

unsigned TcxPCCustomPainter::GetTabSideBorders() const {
  // The answer names real sides of the control, not tab-relative ones. A full frame has all four.
  // Otherwise a side gets a border where tab rows lie: with tabs at the top and 2 of 3 rows in the
  // top part, both top and bottom are set.
  if (FViewInfo->HasFullFrame()) return cxPCSideLeft | cxPCSideTop | cxPCSideRight | cxPCSideBottom;
  if (FViewInfo->HideTabs() || FViewInfo->RowCount() == 0) return 0;
  const int part = FViewInfo->TopOrLeftPartRowCount();
  const bool allNear = part == FViewInfo->RowCount();
  switch (FViewInfo->TabPosition()) {
    case tpTop: return allNear ? cxPCSideTop : cxPCSideTop | cxPCSideBottom;
    case tpBottom: return part == 0 ? cxPCSideBottom : cxPCSideTop | cxPCSideBottom;
    case tpLeft: return allNear ? cxPCSideLeft : cxPCSideLeft | cxPCSideRight;
    case tpRight: return part == 0 ? cxPCSideRight : cxPCSideLeft | cxPCSideRight;
  }
  return 0;
}

void TcxPCCustomPainter::CalculatePageClientRect(RECT& R) {
  R = {};
  // A control filled by its tab rows has no page, and R stays all zeros.
  if (!HasPageArea()) return;
  RECT offsets;
  GetPageClientRectOffset(offsets);
  R = NormalizeRectSize(DeflateRectForPosition(FViewInfo->ControlBounds(), offsets, FViewInfo->TabPosition()));
}

bool TcxPCCustomPainter::HasPageArea() const {
  // An empty or inverted rectangle counts as zero, so a negative extent cannot reduce the sum. Two
  // parts 24 high in a control 100 high leave a page (48 < 100); rows that fill the height exactly
  // leave none.
  auto area = [](const RECT& r) { return r.right > r.left && r.bottom > r.top ? r : RECT{}; };
  const RECT a = area(FViewInfo->ExtendedTopOrLeftTabsRect());
  const RECT b = area(FViewInfo->ExtendedBottomOrRightTabsRect());
  const TcxTabPosition position = FViewInfo->TabPosition();
  if (position == tpTop || position == tpBottom)
    return (a.bottom - a.top) + (b.bottom - b.top) < FViewInfo->Height();
  return (a.right - a.left) + (b.right - b.left) < FViewInfo->Width();
}

bool TcxPCCustomPainter::DoCustomDrawTab(int ATabVisibleIndex) {
  // The owner's drawing may delete tabs: the paint walk then ends.
  bool drawn = false;
  // Raised through the view info's walks because a handler can change the tabs while they are
  // being painted.
  FViewInfo->Walks().Raise([&] { drawn = FViewInfo->Properties()->CustomDrawTab(ATabVisibleIndex); });
  return drawn;
}

void TcxPCCustomPainter::ExcludeTabFromClip(TcxCanvas& ACanvas, int ATabVisibleIndex) {
  // With native painting the clip is left alone. Otherwise the part of the tab inside its clip
  // region is subtracted, so that later steps, the background among them, do not paint over it.
  if (UseNativePainting()) return;
  auto region = std::make_unique<TcxRegion>(GetTabViewInfo(ATabVisibleIndex)->FullRect());
  // Both regions are released from their smart pointers on being passed on, so the receiving call
  // takes over ownership.
  region->Combine(GetTabClipRegion(ACanvas, ATabVisibleIndex).release(), roIntersect);
  ACanvas.SetClipRegion(region.release(), roSubtract);
}

bool TcxPCCustomPainter::ClipToRect(TcxCanvas& ACanvas, const RECT& R, bool AIntersect) {
  // True means a clip region was saved and RestoreClip must follow; on false nothing was saved and
  // it must not be called. Without AIntersect, R replaces the current clip and its visibility is
  // not tested.
  if (R.right <= R.left || R.bottom <= R.top) return false;
  if (AIntersect && !ACanvas.RectVisible(R)) return false;
  ACanvas.SaveClipRegion();
  ACanvas.SetClipRegion(new TcxRegion(R), AIntersect ? roIntersect : roSet);
  return true;
}

void TcxPCCustomPainter::RestoreClip(TcxCanvas& ACanvas) { ACanvas.RestoreClipRegion(); }

void TcxPCCustomPainter::InvalidateTabsPart(int ATabVisibleIndex) {
  TcxTabViewInfo* tab = GetTabViewInfo(ATabVisibleIndex);
  // Repaints the whole group of rows the tab belongs to: row 1 of 3 with 2 rows in the top or left
  // part invalidates that part, row 2 the opposite one.
  FViewInfo->InvalidateRect(tab->VisibleRow() < FViewInfo->TopOrLeftPartRowCount()
                                ? FViewInfo->ExtendedTopOrLeftTabsRect()
                                : FViewInfo->ExtendedBottomOrRightTabsRect(),
                            false);
}

void TcxPCCustomPainter::PaintFrameAndExclude(TcxCanvas& ACanvas) {
  // The frame is drawn while its rectangle is still in the clip. The rectangle is excluded even
  // without a frame, so the background never fills it.
  if (HasFrame()) PaintFrame(ACanvas);
  RECT r;
  GetFrameRect(r);
  ACanvas.ExcludeClipRect(r);
}

TColor TcxPCCustomPainter::GetHotTrackColor() const { return clHotLight; }

TColor TcxPCCustomPainter::GetHighlightedTabTextColor(int ATabVisibleIndex, TColor ADefaultColor) {
  if (!UseNativePainting()) return clHighlightText;
  // The theme's text colour for the tab's current state is used if it can be read; a missing theme
  // or a failed query falls back to ADefaultColor.
  COLORREF color = 0;
  if (HTHEME theme = GetThemeHandleForType(totTab))
    if (SUCCEEDED(GetThemeColor(theme, kTabItemPart, GetTabNativeState(ATabVisibleIndex), kTextColorProperty, color)))
      return TColor(color);
  return ADefaultColor;
}

int TcxPCCustomPainter::GetTabNativeState(int ATabVisibleIndex) const {
  // The main tab is tested first, so it keeps state 3 even while the mouse is over it.
  if (ATabVisibleIndex == FViewInfo->MainTabVisibleIndex()) return 3;
  if (ATabVisibleIndex == FViewInfo->HotTrackTabVisibleIndex()) return 2;
  return 1;
}

int TcxPCCustomPainter::GetMaxCaptionHeight() const {
  int result = 0;
  // A fixed sample is measured instead of the captions, so the height does not change with their
  // wording. Without tabs the result is 0.
  for (int i = 0; i < FViewInfo->TabViewInfoCount(); ++i)
    result = std::max<int>(result, MeasureTabText(GetTabViewInfo(i), L"Zg").cy);
  return result;
}

SIZE TcxPCCustomPainter::GetImageSize() const { return FViewInfo->GetTabImageSize(); }
SIZE TcxPCCustomPainter::GetRotatedImageSize() const { return ImagePainter().RotatedImageSize(); }
// The border counts on both sides: an image 16 wide with a border of 2 takes 20.
int TcxPCCustomPainter::GetImageAreaWidth() const { return GetImageSize().cx + 2 * FViewInfo->ImageBorder(); }
int TcxPCCustomPainter::GetImageAreaHeight() const { return GetImageSize().cy + 2 * FViewInfo->ImageBorder(); }
bool TcxPCCustomPainter::HasImages() const { return ImagePainter().IsImagesAssigned(); }
bool TcxPCCustomPainter::TabHasImage(int ATabVisibleIndex) const { return GetTabViewInfo(ATabVisibleIndex)->HasImage(); }
bool TcxPCCustomPainter::IsPageActive() const { return FViewInfo->IsActivePagePresent(); }
bool TcxPCCustomPainter::IsActivePageColorUsed() const { return FViewInfo->UseActivePageColor(); }

void TcxPCCustomPainter::DrawLines(const POINT* APoints, int ALastIndex, TcxCanvas& ACanvas, TColor AColor) {
  // Through the canvas, so that the pen of that colour is the one selected.
  ACanvas.Pen().SetColor(AColor);
  // ALastIndex is an index, not a count, hence the added one. A polyline leaves out its final
  // pixel, so that point is set separately.
  ACanvas.Canvas()->Polyline({APoints, std::size_t(ALastIndex + 1)});
  const POINT last = APoints[ALastIndex];
  ACanvas.SetPixel(last.x, last.y, AColor);
}

void TcxPCCustomPainter::DrawRotatedLines(TcxCanvas& ACanvas, const RECT& R, TColor AColor, TcxTabPosition APosition,
                                          int ALastIndex, const POINT* APoints) {
  // Works on a copy, so the caller's points stay in their top-tab orientation and can be reused.
  std::vector<POINT> points(APoints, APoints + ALastIndex + 1);
  for (POINT& p : points) RotatePointInRect(R, p, APosition);
  DrawLines(points.data(), ALastIndex, ACanvas, AColor);
}

void TcxPCCustomPainter::RotatePointInRect(const RECT& R, POINT& P, TcxTabPosition APosition) {
  const LONG x = P.x, y = P.y;
  // Points are given as for a tab at the top, with R.bottom as the edge towards the page. For R
  // {0, 0, 20, 100}, the point (0, 99) goes to (19, 99) with tabs at the left and stays (0, 99) at
  // the right: the page edge in both cases. The -1 is there because right and bottom lie just
  // outside the rectangle.
  switch (APosition) {
    case tpTop: break;
    case tpBottom: P.y = R.top + R.bottom - y - 1; break;
    case tpLeft: P = {y + R.right - R.bottom, R.bottom + R.left - x - 1}; break;
    case tpRight: P = {R.bottom + R.left - y - 1, R.bottom + R.left - x - 1}; break;
  }
}

}  // namespace tvk
