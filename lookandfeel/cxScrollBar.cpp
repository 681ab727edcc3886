#include "cxScrollBar.h"

#include "LookAndFeelResources.h"
#include "cxGraphics.h"

#include <algorithm>
#include <cstdint>

namespace tvk {

TResStringRec SScrollBarRange(IDS_SScrollBarRange);

namespace {

// MulDiv's rounding (half away from zero) in 64 bits: a range of the full
// 32-bit span (Max - Min + 1 up to 2^32) does not fit an int.
int64_t ScrollBarMulDiv(int64_t ANumber, int64_t ANumerator, int64_t ADenominator) {
  int64_t product = ANumber * ANumerator;
  if (ADenominator < 0) {
    product = -product;
    ADenominator = -ADenominator;
  }
  return product >= 0 ? (product + ADenominator / 2) / ADenominator : -((-product + ADenominator / 2) / ADenominator);
}

int RectLength(const RECT& R, bool AVertical) { return AVertical ? R.bottom - R.top : R.right - R.left; }
bool IsRectEmptyBox(const RECT& R) { return R.right <= R.left || R.bottom <= R.top; }

}  // namespace


// ---- TcxScrollBarViewInfo

void TcxScrollBarViewInfo::DoCalculate() {
  TcxScrollBar& bar = *FScrollBar;
  const int width = bar.Width(), height = bar.Height();
  if (bar.Kind() == sbVertical) {
    const int arrow = std::min(GetSystemMetrics(SM_CXVSCROLL), height / 2);
    FTopLeftArrowRect = {0, 0, width, arrow};
    FBottomRightArrowRect = {0, height - arrow, width, height};
  } else {
    const int arrow = std::min(GetSystemMetrics(SM_CYHSCROLL), width / 2);
    FTopLeftArrowRect = {0, 0, arrow, height};
    FBottomRightArrowRect = {width - arrow, 0, width, height};
  }
  CalculateThumbnailRect();
}

void TcxScrollBarViewInfo::CalculateMinThumnailSize() { FThumbnailSize = FScrollBar->GetMinThumbnailSizeValue(); }

void TcxScrollBarViewInfo::CalculateThumbnailRect() {
  FThumbnailRect = {};
  FPageUpRect = {};
  FPageDownRect = {};
  TcxScrollBar& bar = *FScrollBar;
  if (!bar.Enabled()) return;
  const bool vertical = bar.Kind() == sbVertical;
  const int trackStart = vertical ? FTopLeftArrowRect.bottom : FTopLeftArrowRect.right;
  const int trackEnd = vertical ? FBottomRightArrowRect.top : FBottomRightArrowRect.left;
  const int track = trackEnd - trackStart;
  const int64_t range = int64_t(bar.Max()) - bar.Min();
  const int64_t fromMin = int64_t(bar.Position()) - bar.Min();
  int length = 0, offset = 0;
  if (bar.PageSize() != 0) {
    length = int(std::min<int64_t>(track, ScrollBarMulDiv(bar.PageSize(), track, range + 1)));
    if (track < FThumbnailSize || range == 0) return;
    length = std::max(length, FThumbnailSize);
    const int64_t d = range - bar.PageSize() + 1;
    offset = d > 0 ? int(ScrollBarMulDiv(track - length, std::min(fromMin, d), d)) : 0;
  } else {
    length = GetSystemMetrics(vertical ? SM_CYVTHUMB : SM_CXHTHUMB);
    if (track < length) return;
    offset = track - length > 0 && range != 0 ? int(ScrollBarMulDiv(track - length, fromMin, range)) : 0;
  }
  if (vertical)
    FThumbnailRect = {0, trackStart + offset, bar.Width(), trackStart + offset + length};
  else
    FThumbnailRect = {trackStart + offset, 0, trackStart + offset + length, bar.Height()};
  AdjustPageRects();
}

void TcxScrollBarViewInfo::AdjustPageRects() {
  if (IsRectEmptyBox(FThumbnailRect)) {
    FPageUpRect = {};
    FPageDownRect = {};
    return;
  }
  const int width = FScrollBar->Width(), height = FScrollBar->Height();
  if (FScrollBar->Kind() == sbVertical) {
    FPageUpRect = {0, FTopLeftArrowRect.bottom, width, FThumbnailRect.top};
    FPageDownRect = {0, FThumbnailRect.bottom, width, FBottomRightArrowRect.top};
  } else {
    FPageUpRect = {FTopLeftArrowRect.right, 0, FThumbnailRect.left, height};
    FPageDownRect = {FThumbnailRect.right, 0, FBottomRightArrowRect.left, height};
  }
}

void TcxScrollBarViewInfo::SetThumbnailPos(POINT APos) {
  if (FScrollBar->Kind() == sbVertical)
    OffsetRect(&FThumbnailRect, 0, APos.y - FThumbnailRect.top);
  else
    OffsetRect(&FThumbnailRect, APos.x - FThumbnailRect.left, 0);
}

// ---- TcxScrollBar

TcxScrollBar::TcxScrollBar(TComponent* AOwner) : TCustomControl(AOwner) {
  FLookAndFeel = std::make_unique<TcxLookAndFeel>(this);
  FLookAndFeel->OnChanged = [this](TcxLookAndFeel* ASender, TcxLookAndFeelValues AValues) {
    LookAndFeelChanged(ASender, AValues);
  };
  FViewInfo.reset(CreateViewInfo());
  TControl::SetBounds(Left(), Top(), 121, GetSystemMetrics(SM_CYHSCROLL));
  SetControlStyle(csCaptureMouse | csFramed | csOpaque);
  FThemeChangedNotificator = std::make_unique<TdxThemeChangedNotificator>();
  FThemeChangedNotificator->OnThemeChanged = [this] { ThemeChanged(); };
  FTimer = std::make_unique<TcxTimer>(nullptr);
  FTimer->SetInterval(cxScrollBarInitialRepeatPause);
  FTimer->SetEnabled(false);
  FTimer->SetOnTimer([this](TObject* ASender) { TimerHandler(ASender); });
  FViewInfo->CalculateMinThumnailSize();
  FViewInfo->Calculate();
}

TcxScrollBar::~TcxScrollBar() {
  FTimer.reset();
  FThemeChangedNotificator.reset();
  FViewInfo.reset();
  FLookAndFeel.reset();
}

void TcxScrollBar::SetScrollParams(int AMin, int AMax, int APosition, int APageSize, bool ARedraw) {
  APageSize = std::max(APageSize, 0);  // a page below zero is no page
  if (AMax < AMin || int64_t(AMax) - AMin < APageSize) throw EInvalidOperation(LoadResString(&SScrollBarRange));
  ARedraw = ARedraw && HandleAllocated();
  APosition = std::clamp(APosition, AMin, AMax);
  if (FMin == AMin && FMax == AMax && FPageSize == APageSize && FPosition == APosition) return;
  FMin = AMin;
  FMax = AMax;
  FPageSize = APageSize;
  if (FPosition == APosition) {
    FViewInfo->CalculateThumbnailRect();
    if (ARedraw) Invalidate();
    return;
  }
  // A disabled bar stays disabled: it shows the new position once enabled.
  FPosition = APosition;
  FViewInfo->CalculateThumbnailRect();
  if (ARedraw) Invalidate();
  Change();
}

void TcxScrollBar::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  const RECT old = BoundsRect();
  if (!LivesThrough(*this, [&] { TCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight); })) return;
  const RECT now = BoundsRect();
  if (!EqualRect(&old, &now) && Width() > 0 && Height() > 0) FViewInfo->Calculate();
}

void TcxScrollBar::SetKind(TScrollBarKind AValue) {
  if (FKind == AValue) return;
  FKind = AValue;
  // Its resize handler may free the bar as it turns: nothing of it is laid out or painted then.
  if (!(ComponentState() & csLoading) && !LivesThrough(*this, [this] { SetBounds(Left(), Top(), Height(), Width()); }))
    return;
  FViewInfo->Calculate();
  Invalidate();
}

void TcxScrollBar::SetCtl3D(bool AValue) {
  FRealCtl3D = AValue;
  // A value set on the bar is its own, as the class library's setter makes it.
  TWinControl::SetParentCtl3D(false);
  StoreCtl3D(AValue);
  LookAndFeelChanged(FLookAndFeel.get(), 0);
}

void TcxScrollBar::StoreCtl3D(bool AValue) {
  TValueScope storing(FStoringCtl3D, true);
  ApplyCtl3D(AValue);
}

void TcxScrollBar::CMParentCtl3DChanged(TMessage& Message) {
  if (ParentCtl3D() && Parent()) FRealCtl3D = Parent()->Ctl3D();
  TVK_INHERITED(Message);
}

void TcxScrollBar::CMCtl3DChanged(TMessage& Message) {
  TVK_INHERITED(Message);
  // The bar's own switching under a skin painter must not lose the setting.
  if (FStoringCtl3D) return;
  FRealCtl3D = TWinControl::Ctl3D();
  LookAndFeelChanged(FLookAndFeel.get(), 0);
}

int TcxScrollBar::GetMinThumbnailSizeValue() { return GetMinThumbnailSize(); }

int TcxScrollBar::GetMinThumbnailSize() { return GetPainter()->ScrollBarMinimalThumbSize(FKind == sbVertical); }

void TcxScrollBar::Change() {
  if (OnChange) CallHandler(OnChange, this);
}

void TcxScrollBar::Scroll(TScrollCode AScrollCode, int& AScrollPos) {
  if (OnScroll) CallHandler(OnScroll, this, AScrollCode, AScrollPos);
}

TcxScrollBarPart TcxScrollBar::HitTest(POINT P) {
  const RECT client = ClientRect();
  if (!PtInRect(&client, P)) return sbpNone;
  if (PtInRect(&FViewInfo->TopLeftArrowRect(), P)) return sbpLineUp;
  if (PtInRect(&FViewInfo->BottomRightArrowRect(), P)) return sbpLineDown;
  if (IsRectEmptyBox(FViewInfo->ThumbnailRect())) return sbpNone;
  if (PtInRect(&FViewInfo->ThumbnailRect(), P)) return sbpThumbnail;
  if (PtInRect(&FViewInfo->PageUpRect(), P)) return sbpPageUp;
  if (PtInRect(&FViewInfo->PageDownRect(), P)) return sbpPageDown;
  return sbpNone;
}

int TcxScrollBar::GetPositionFromThumbnail() {
  const bool vertical = FKind == sbVertical;
  const RECT& thumb = FViewInfo->ThumbnailRect();
  const int trackStart = vertical ? FViewInfo->TopLeftArrowRect().bottom : FViewInfo->TopLeftArrowRect().right;
  const int trackEnd = vertical ? FViewInfo->BottomRightArrowRect().top : FViewInfo->BottomRightArrowRect().left;
  const int free = trackEnd - trackStart - RectLength(thumb, vertical);
  // A thumb that fills the whole track cannot move: it stands for where the bar is.
  if (free <= 0) return FPosition;
  const int offset = (vertical ? thumb.top : thumb.left) - trackStart;
  const int64_t span = int64_t(FMax) - FMin + (FPageSize > 0 ? 1 - int64_t(FPageSize) : 0);
  return int(std::clamp<int64_t>(FMin + ScrollBarMulDiv(span, offset, free), FMin, FMax));
}

void TcxScrollBar::DoScroll(TScrollCode AScrollCode) {
  // A step past either end of the int range stops at that end.
  int64_t next = FPosition;
  switch (AScrollCode) {
    case scLineUp: next -= FSmallChange; break;
    case scLineDown: next += FSmallChange; break;
    case scPageUp: next -= FLargeChange; break;
    case scPageDown: next += FLargeChange; break;
    case scTop: next = FMin; break;
    case scBottom: next = FMax; break;
    default: break;
  }
  int pos = int(std::clamp<int64_t>(next, FMin, FMax));
  Scroll(AScrollCode, pos);
  pos = std::clamp(pos, FMin, FMax);
  if (pos == FPosition) return;
  if (AScrollCode == scTrack) {
    FPosition = pos;
    FViewInfo->CalculateThumbnailRect();
    Redraw();
  } else {
    SetPosition(pos);
  }
}

void TcxScrollBar::ScrollByPart(TcxScrollBarPart APart) {
  switch (APart) {
    case sbpLineUp: DoScroll(scLineUp); break;
    case sbpLineDown: DoScroll(scLineDown); break;
    case sbpThumbnail: DoScroll(scTrack); break;
    case sbpPageUp: DoScroll(scPageUp); break;
    case sbpPageDown: DoScroll(scPageDown); break;
    default: break;
  }
}

void TcxScrollBar::MouseDown(TMouseButton AButton, TShiftState AShift, int X, int Y) {
  TCustomControl::MouseDown(AButton, AShift, X, Y);
  if (AButton != TMouseButton::mbLeft) return;
  // Hidden or disabled before its press began (by the focus the click brought,
  // or by the press's own handler): no press, and the mouse it was given goes.
  if (!Visible() || !Enabled()) {
    if (MouseCapture()) SetMouseCapture(false);
    return;
  }
  const POINT p{X, Y};
  const TcxScrollBarPart part = HitTest(p);
  if (part == sbpNone) return;
  if (part == sbpThumbnail) {
    FDownMousePos = p;
    FSavePosition = FPosition;
    FSaveThumbnailPos = {FViewInfo->ThumbnailRect().left, FViewInfo->ThumbnailRect().top};
  }
  // Pressed before the press's own report: a handler that takes the capture,
  // hides or disables the bar ends this press as a cancel does.
  FState.PressedPart = part;
  FState.HotPart = part;
  if (!FRepeatSteps.Step(*this, [&] { ScrollByPart(part); }) || FState.PressedPart != part) return;
  if (part != sbpThumbnail) {
    FTimer->SetEnabled(false);
    FTimer->SetInterval(cxScrollBarInitialRepeatPause);
    FTimer->SetEnabled(true);
  }
  Redraw();
}

POINT TcxScrollBar::CursorClientPos() {
  POINT p{};
  GetCursorPos(&p);
  return ScreenToClient(p);
}

void TcxScrollBar::TimerHandler(TObject*) {
  const TcxScrollBarPart pressed = FState.PressedPart;
  if (MouseCapture() && pressed != sbpNone && pressed != sbpThumbnail) {
    if (FTimer->Interval() == cxScrollBarInitialRepeatPause) FTimer->SetInterval(cxScrollBarRepeatPause);
    if (!FRepeatSteps.Step(*this, [&] { ScrollByPart(pressed); })) return;
    // The step's report may have ended the press.
    FTimer->SetEnabled(FState.PressedPart == pressed && HitTest(CursorClientPos()) == pressed);
  } else {
    CancelScroll();
  }
}

void TcxScrollBar::TrackThumbnail(POINT P) {
  RECT zone = ClientRect();
  if (FKind == sbVertical)
    InflateRect(&zone, cxScrollBarTrackZoneAcross, cxScrollBarTrackZoneAlong);
  else
    InflateRect(&zone, cxScrollBarTrackZoneAlong, cxScrollBarTrackZoneAcross);
  if (!FUnlimitedTracking && !PtInRect(&zone, P)) {
    if (FSavePosition != FPosition) {
      SetPosition(FSavePosition);
      // The change's handler may have ended the drag: nothing is tracked after its end.
      if (FState.PressedPart != sbpThumbnail) return;
      int pos = FPosition;
      Scroll(scTrack, pos);
    }
    return;
  }
  const bool vertical = FKind == sbVertical;
  int delta = vertical ? P.y - FDownMousePos.y : P.x - FDownMousePos.x;
  const int trackStart = vertical ? FViewInfo->TopLeftArrowRect().bottom : FViewInfo->TopLeftArrowRect().right;
  const int trackEnd = vertical ? FViewInfo->BottomRightArrowRect().top : FViewInfo->BottomRightArrowRect().left;
  const int length = RectLength(FViewInfo->ThumbnailRect(), vertical);
  const int savedStart = vertical ? FSaveThumbnailPos.y : FSaveThumbnailPos.x;
  delta = std::max(delta, trackStart - savedStart);
  delta = std::min(delta, trackEnd - length - savedStart);
  POINT pos = FSaveThumbnailPos;
  (vertical ? pos.y : pos.x) += delta;
  FViewInfo->SetThumbnailPos(pos);
  FViewInfo->AdjustPageRects();
  Redraw();
  // Back at the press point the bar is where the drag began.
  const int newPosition = delta == 0 ? FSavePosition : GetPositionFromThumbnail();
  if (newPosition != FPosition) {
    FPosition = newPosition;
    int reported = FPosition;
    Scroll(scTrack, reported);
    Change();
  }
}

void TcxScrollBar::MouseMove(TShiftState AShift, int X, int Y) {
  TCustomControl::MouseMove(AShift, X, Y);
  const POINT p{X, Y};
  if (FState.PressedPart == sbpThumbnail) {
    TrackThumbnail(p);
    return;
  }
  const TcxScrollBarPart part = HitTest(p);
  if (FState.PressedPart != sbpNone) FTimer->SetEnabled(part == FState.PressedPart);
  if (part != FState.HotPart) {
    FState.HotPart = part;
    if (IsButtonHotTrack()) Redraw();
  }
}

void TcxScrollBar::MouseUp(TMouseButton AButton, TShiftState AShift, int X, int Y) {
  // The press ends whatever OnMouseUp raises; the error goes on.
  TryFinally([&] { TCustomControl::MouseUp(AButton, AShift, X, Y); }, [this] { CancelScroll(); });
  FState.HotPart = HitTest({X, Y});
}

void TcxScrollBar::CancelScroll() {
  const TcxScrollBarPart pressed = FState.PressedPart;
  if (pressed == sbpNone) return;
  // Ended before the reports: a handler that hides or disables the bar
  // cancels again, and that cancel finds nothing left to end.
  FTimer->SetEnabled(false);
  FState.PressedPart = sbpNone;
  FState.HotPart = sbpNone;
  // Told once a step whose handler let the end through has landed.
  FRepeatSteps.End([this, pressed] {
    if (pressed == sbpThumbnail) {
      // The drag ends where it tracked to: every move already stored its
      // position (the press point's is the one it began at). Reading the
      // thumb's pixel again would round to a position the user never reached.
      int pos = FPosition;
      Scroll(scPosition, pos);
    }
    int pos = FPosition;
    Scroll(scEndScroll, pos);
    FViewInfo->CalculateThumbnailRect();
    Invalidate();
  });
}

TcxButtonState TcxScrollBar::GetPartState(TcxScrollBarPart APart) {
  if (!Enabled()) return cxbsDisabled;
  if (APart == sbpThumbnail && !GetPainter()->IsButtonHotTrack()) return cxbsNormal;
  if (APart != FState.HotPart) return cxbsNormal;
  if (FState.PressedPart == sbpNone) return (ComponentState() & csDesigning) ? cxbsNormal : cxbsHot;
  return APart == FState.PressedPart ? cxbsPressed : cxbsNormal;
}

void TcxScrollBar::DrawScrollBar(TcxCanvas& ACanvas) {
  DrawScrollBarBackground(ACanvas, {0, 0, Width(), Height()});
  DrawScrollBarPart(ACanvas, FViewInfo->TopLeftArrowRect(), sbpLineUp);
  DrawScrollBarPart(ACanvas, FViewInfo->BottomRightArrowRect(), sbpLineDown);
  if (IsRectEmptyBox(FViewInfo->ThumbnailRect())) return;
  DrawScrollBarPart(ACanvas, FViewInfo->ThumbnailRect(), sbpThumbnail);
  DrawScrollBarPart(ACanvas, FViewInfo->PageUpRect(), sbpPageUp);
  DrawScrollBarPart(ACanvas, FViewInfo->PageDownRect(), sbpPageDown);
}

void TcxScrollBar::DrawScrollBarBackground(TcxCanvas& ACanvas, const RECT& R) {
  GetPainter()->DrawScrollBarBackground(ACanvas, R, FKind == sbHorizontal);
}

void TcxScrollBar::DoDrawScrollBarPart(TcxCanvas& ACanvas, const RECT& R, TcxScrollBarPart APart,
                                       TcxButtonState AState) {
  GetPainter()->DrawScrollBarPart(ACanvas, FKind == sbHorizontal, R, APart, AState);
}

void TcxScrollBar::DrawScrollBarPart(TcxCanvas& ACanvas, const RECT& R, TcxScrollBarPart APart) {
  if (IsRectEmptyBox(R)) return;
  DoDrawScrollBarPart(ACanvas, R, APart, GetPartState(APart));
}

void TcxScrollBar::Paint() {
  // Only what shows is buffered, at its own place: a bar far longer than its
  // window costs what a paint of the shown part costs.
  HDC dc = Canvas().Handle();
  const RECT client{0, 0, Width(), Height()};
  RECT shown{};
  if (!ShownBox(dc, shown) || !IntersectRect(&shown, &shown, &client)) return;
  const int width = shown.right - shown.left, height = shown.bottom - shown.top;
  TcxBitmap bitmap(width, height);
  TcxCanvas& canvas = bitmap.cxCanvas();
  // The buffer's corner is the shown part's: a pattern brush keeps the bar's phase.
  canvas.SetWindowOrg({shown.left, shown.top});
  SetBrushOrgEx(canvas.Handle(), (-shown.left % 8 + 8) % 8, (-shown.top % 8 + 8) % 8, nullptr);
  DrawScrollBar(canvas);
  canvas.SetWindowOrg({0, 0});
  BitBlt(dc, shown.left, shown.top, width, height, canvas.Handle(), 0, 0, SRCCOPY);
}

void TcxScrollBar::LookAndFeelChanged(TcxLookAndFeel*, TcxLookAndFeelValues) {
  if (FLookAndFeel->SkinPainter() && FRealCtl3D)
    StoreCtl3D(false);
  else
    StoreCtl3D(FRealCtl3D);
  FViewInfo->CalculateMinThumnailSize();
  FViewInfo->Calculate();
  Invalidate();
}

void TcxScrollBar::ThemeChanged() {
  FViewInfo->CalculateMinThumnailSize();
  FViewInfo->Calculate();
  PaintScrollBarPatternBitmaps();
  Invalidate();
  if (Parent()) Parent()->Realign();
}

void TcxScrollBar::WMEraseBkgnd(TMessage& Message) { Message.Result = 1; }

void TcxScrollBar::WMCancelMode(TMessage& Message) {
  TVK_INHERITED(Message);
  CancelScroll();
}

void TcxScrollBar::WMLButtonUp(TMessage& Message) {
  TValueScope releasing(FReleasingOnMouseUp, true);
  TVK_INHERITED(Message);
}

// A press whose capture went elsewhere ends as a cancelled one; the
// mouse-up's own release ends it in MouseUp.
void TcxScrollBar::WMCaptureChanged(TMessage& Message) {
  TVK_INHERITED(Message);
  if (!FReleasingOnMouseUp && reinterpret_cast<HWND>(Message.LParam) != Handle()) CancelScroll();
}

void TcxScrollBar::CNHScroll(TMessage& Message) { DoScroll(TScrollCode(LOWORD(Message.WParam))); }

// A hidden window keeps a capture it holds: the bar lets it go, which ends a press as a lost
// capture does.
void TcxScrollBar::CMVisibleChanged(TMessage& Message) {
  TVK_INHERITED(Message);
  if (Visible()) return;
  if (MouseCapture()) SetMouseCapture(false);
  CancelScroll();
}

void TcxScrollBar::CMEnabledChanged(TMessage& Message) {
  TVK_INHERITED(Message);
  if (!Enabled()) {
    FViewInfo->Calculate();
    CancelScroll();
  } else {
    FViewInfo->Calculate();
  }
}

void TcxScrollBar::CMMouseEnter(TMessage& Message) {
  if (IsButtonHotTrack() || (FState.PressedPart != sbpNone && FState.PressedPart != sbpThumbnail)) Redraw();
  TVK_INHERITED(Message);
}

void TcxScrollBar::CMMouseLeave(TMessage& Message) {
  if (FState.PressedPart != sbpThumbnail) {
    FState.HotPart = sbpNone;
    Redraw();
  }
  TVK_INHERITED(Message);
}

void TcxScrollBar::CMSysColorChange(TMessage& Message) {
  PaintScrollBarPatternBitmaps();
  TVK_INHERITED(Message);
}

void TcxScrollBar::CNCtlColorScrollBar(TMessage& Message) {
  PaintScrollBarPatternBitmaps();
  Message.Result = HandleAllocated() ? DefWindowProcW(Handle(), WM_CTLCOLORSCROLLBAR, Message.WParam, Message.LParam) : 0;
}

TVK_MESSAGE_MAP(TcxScrollBar, {WM_ERASEBKGND, &TcxScrollBar::WMEraseBkgnd},
                {WM_CANCELMODE, &TcxScrollBar::WMCancelMode}, {WM_LBUTTONUP, &TcxScrollBar::WMLButtonUp},
                {WM_CAPTURECHANGED, &TcxScrollBar::WMCaptureChanged}, {CN_HSCROLL, &TcxScrollBar::CNHScroll},
                {CN_VSCROLL, &TcxScrollBar::CNHScroll}, {CM_VISIBLECHANGED, &TcxScrollBar::CMVisibleChanged},
                {CM_ENABLEDCHANGED, &TcxScrollBar::CMEnabledChanged}, {CM_MOUSEENTER, &TcxScrollBar::CMMouseEnter},
                {CM_MOUSELEAVE, &TcxScrollBar::CMMouseLeave}, {CM_SYSCOLORCHANGE, &TcxScrollBar::CMSysColorChange},
                {CN_CTLCOLORSCROLLBAR, &TcxScrollBar::CNCtlColorScrollBar},
                {CM_CTL3DCHANGED, &TcxScrollBar::CMCtl3DChanged},
                {CM_PARENTCTL3DCHANGED, &TcxScrollBar::CMParentCtl3DChanged})

}  // namespace tvk
