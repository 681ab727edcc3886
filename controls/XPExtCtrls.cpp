/*
 * Implements the painted controls of a Windows control library: a pair of repeating spin buttons,
 * speed buttons with group, drop-down and fade behaviour, a splitter and a small glyph button.
 * Mouse and control messages set flags such as hot, pressed and down and invalidate the control;
 * painting later turns these flags into one state number, which picks a cell of a skin image or a
 * state of the system theme. The spin and speed buttons share one skin cache. Handlers of the
 * program can end a press or free a control, so the code checks its state again after running
 * them.
 */
#include "XPExtCtrls.h"

#include "InstrumentTypes.h"
#include "Maths.h"
#include "Themes.h"
#include "WindowClasses.h"
#include "XPBitmapUtils.h"
#include "XPColors.h"
#include "XPControlUtils.h"
#include "XPGraphics.h"

#include <uxtheme.h>
#include <vssym32.h>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace tvk {

namespace {

// The values index kSkins, so the order here and the order of the rows there must stay the same; a
// name inserted in one only would shift every later skin.
enum TSkinIndex : std::size_t {
  kSpinBtnUp, kSpinBtnDown, kSpinBtnLeft, kSpinBtnRight, kSpinGlyphUp, kSpinGlyphDown, kSpinGlyphLeft,
  kSpinGlyphRight, kStdArrows, kSpeedBtn, kSpeedSplit, kSpeedDropDown
};
// The kind in a row must agree with the accessor used for it: kStdArrows is read through Bitmap(),
// and the other entries through AlphaImage().
constexpr TSkinRow kSkins[] = {
    {L"XPSPINBTNUP", TSkinKind::skAlphaImage},    {L"XPSPINBTNDOWN", TSkinKind::skAlphaImage},
    {L"XPSPINBTNLEFT", TSkinKind::skAlphaImage},  {L"XPSPINBTNRIGHT", TSkinKind::skAlphaImage},
    {L"XPSPINGLYPHUP", TSkinKind::skAlphaImage},  {L"XPSPINGLYPHDOWN", TSkinKind::skAlphaImage},
    {L"XPSPINGLYPHLEFT", TSkinKind::skAlphaImage}, {L"XPSPINGLYPHRIGHT", TSkinKind::skAlphaImage},
    {L"STDARROWS", TSkinKind::skBitmap},          {L"XPSPEEDBTN", TSkinKind::skAlphaImage},
    {L"XPSPEEDSPLIT", TSkinKind::skAlphaImage},   {L"XPSPEEDDROPDOWN", TSkinKind::skAlphaImage},
};
// One cache serves every control of these classes. The painting code asks for its image again on
// each paint and keeps no reference between paints.
TSkinCache gSkins(kSkins);

// A theme element drawn on Rect of Dc (with the parent's background where
// the element is see-through); false when the theme has no such class.
bool DrawThemed(HWND window, const wchar_t* themeClass, int part, int state, HDC dc, const RECT& rect) {
  // The theme is opened for each drawing call and held by a local only, so no control has a handle
  // to renew when the user changes the theme.
  auto theme = TThemeHandle::System(window, themeClass);
  if (!theme) return false;
  RECT r = rect;
  if (IsThemeBackgroundPartiallyTransparent(theme, part, state)) DrawThemeParentBackground(window, dc, &r);
  DrawThemeBackground(theme, dc, part, state, &rect, nullptr);
  return true;
}

// ColorToRGB is needed because a TColor may name a system colour such as clBtnFace, which
// CreateSolidBrush does not understand. The brush lives for this one call.
void FillSolid(HDC dc, const RECT& r, TColor color) {
  HBRUSH b = CreateSolidBrush(ColorToRGB(color));
  FillRect(dc, &r, b);
  DeleteObject(b);
}

}  // namespace

TAlphaImage& TXPExtResources::SpinBtnUp() { return gSkins.AlphaImage(kSpinBtnUp); }
TAlphaImage& TXPExtResources::SpinBtnDown() { return gSkins.AlphaImage(kSpinBtnDown); }
TAlphaImage& TXPExtResources::SpinBtnLeft() { return gSkins.AlphaImage(kSpinBtnLeft); }
TAlphaImage& TXPExtResources::SpinBtnRight() { return gSkins.AlphaImage(kSpinBtnRight); }
TAlphaImage& TXPExtResources::SpinGlyphUp() { return gSkins.AlphaImage(kSpinGlyphUp); }
TAlphaImage& TXPExtResources::SpinGlyphDown() { return gSkins.AlphaImage(kSpinGlyphDown); }
TAlphaImage& TXPExtResources::SpinGlyphLeft() { return gSkins.AlphaImage(kSpinGlyphLeft); }
TAlphaImage& TXPExtResources::SpinGlyphRight() { return gSkins.AlphaImage(kSpinGlyphRight); }
TBitmap& TXPExtResources::StdArrows() { return gSkins.Bitmap(kStdArrows); }
TAlphaImage& TXPExtResources::SpeedButton() { return gSkins.AlphaImage(kSpeedBtn); }
TAlphaImage& TXPExtResources::SpeedSplit() { return gSkins.AlphaImage(kSpeedSplit); }
TAlphaImage& TXPExtResources::SpeedDropDown() { return gSkins.AlphaImage(kSpeedDropDown); }
int TXPExtResources::LoadCount() { return gSkins.LoadCount(); }

void XPExtCtrlsShutdown() { gSkins.Release(); }

// ---- TXPUpDown

TXPUpDown::TXPUpDown(TComponent* owner) : TXPCustomControl(owner) {
  // The spin buttons work by mouse alone here, so Tab passes over them.
  SetTabStop(false);
  UpdateSize();
}

// The timer's handler captures this and reads other members, so the timer is destroyed before any
// of them.
TXPUpDown::~TXPUpDown() { FTimer.reset(); }

// Keeps the position but forces the standard size for the orientation, two 16 by 16 halves.
// SetKind and SetFlat both come here, so a size given earlier is lost when either value changes.
void TXPUpDown::UpdateSize() {
  if (FKind == TUpDownKind::udkHorizontal) SetBounds(Left(), Top(), 32, 16);
  else SetBounds(Left(), Top(), 16, 32);
}

void TXPUpDown::SetKind(TUpDownKind value) {
  if (value == FKind) return;
  FKind = value;
  UpdateSize();
  Invalidate();
}

void TXPUpDown::SetFlat(bool value) {
  if (value == FFlat) return;
  FFlat = value;
  UpdateSize();
  Invalidate();
}

// Clears the pressed look even when the value is unchanged. A running repetition is not stopped
// here: its ticks go on but end in UpClick, which does nothing while the half is disabled.
void TXPUpDown::SetUpEnabled(bool value) {
  FUpEnabled = value;
  FUpPressed = false;
  Invalidate();
}

void TXPUpDown::SetDownEnabled(bool value) {
  FDownEnabled = value;
  FDownPressed = false;
  Invalidate();
}

// The up half is the upper one, or the left one in a horizontal control. An odd pixel goes to the
// other half: with a height of 33 this one covers 0 to 16 and DownRect covers 16 to 33, so no gap
// is left between them.
RECT TXPUpDown::UpRect() {
  const int w = ClientWidth(), h = ClientHeight();
  return FKind == TUpDownKind::udkVertical ? RECT{0, 0, w, h / 2} : RECT{0, 0, w / 2, h};
}

RECT TXPUpDown::DownRect() {
  const int w = ClientWidth(), h = ClientHeight();
  return FKind == TUpDownKind::udkVertical ? RECT{0, h / 2, w, h} : RECT{w / 2, 0, w, h};
}

// False means only "not in the up half": a point outside the control gives false too, and the
// callers then treat it as the down half.
bool TXPUpDown::InUpHalf(POINT p) {
  RECT r = UpRect();
  return PtInRect(&r, p) != 0;
}

void TXPUpDown::DoUpClick() {
  if (OnUpClick) CallHandler(OnUpClick, this);
}

void TXPUpDown::DoDownClick() {
  if (OnDownClick) CallHandler(OnDownClick, this);
}

// Timer steps and the click of a release both pass through here, so the enabled test holds for
// both of them.
void TXPUpDown::UpClick() {
  if (FUpEnabled) DoUpClick();
}

void TXPUpDown::DownClick() {
  if (FDownEnabled) DoDownClick();
}

// The first tick comes 500 ms after the press; from then on the interval is 100 ms. Setting it on
// each tick is simpler than remembering which tick was the first.
void TXPUpDown::TimerTick() {
  FTimer->SetInterval(100);
  FRepeatSteps.Step(*this, [this] {
    if (FIsUpTimer) UpClick();
    else DownClick();
  });
}

// Copies FIsUpTimer into the lambda instead of reading it later, because End may run the click
// after a delay and a new press could have changed the field by then.
void TXPUpDown::Click() {
  // The release's click, once a step whose handler let the release through has returned.
  FRepeatSteps.End([this, up = FIsUpTimer] {
    if (up) UpClick();
    else DownClick();
  });
}

namespace {
// The casts to short keep the sign. With the mouse captured, a point left of or above the control
// has negative coordinates: a low word of 0xFFFF must become -1, not 65535.
POINT MousePoint(const TMessage& m) { return POINT{short(LOWORD(m.LParam)), short(HIWORD(m.LParam))}; }
}  // namespace

void TXPUpDown::WMLButtonDown(TMessage& message) {
  // Set before the inherited call, since EndPress acts only on a press in progress: a capture lost
  // during OnMouseDown can then clear the flag, which the test below notices.
  FMouseDown = true;
  TVK_INHERITED(message);
  POINT p = MousePoint(message);
  UpdateButtonStates(p);
  // The program's OnMouseDown may have let another window take the mouse: the
  // press has ended already and nothing is held to repeat.
  if (!FMouseDown) return;
  // The timer is created by the first press and then kept; later presses and releases only switch
  // it on and off.
  if (!FTimer) {
    FTimer = std::make_unique<TTimer>(nullptr);
    FTimer->SetOnTimer([this](TObject*) { TimerTick(); });
  }
  // An earlier repetition has left the interval at 100 ms, so the longer first delay must be set
  // again for each press.
  FTimer->SetInterval(500);
  FTimer->SetEnabled(true);
  // Remembers the half that was pressed. WMMouseMove compares the mouse with this half, and the
  // ticks click it.
  FIsUpTimer = InUpHalf(p);
}

// Leaving the pressed half pauses the repetition and coming back resumes it. Sliding onto the
// other half shows that one pressed, through UpdateButtonStates, but does not make it repeat.
void TXPUpDown::WMMouseMove(TMessage& message) {
  POINT p = MousePoint(message);
  if (FMouseDown && FTimer) {
    // The repetition runs only while the mouse stays on the half that was pressed.
    RECT half = FIsUpTimer ? UpRect() : DownRect();
    FTimer->SetEnabled(PtInRect(&half, p) != 0);
  }
  TVK_INHERITED(message);
  UpdateButtonStates(p);
}

// The order matters. The timer stops first so that no step follows the release, and FMouseDown is
// cleared so that a capture change during the inherited call finds no press to end. FIsUpTimer is
// set to the half under the release before the inherited call, because Click, raised from there,
// reads it.
void TXPUpDown::WMLButtonUp(TMessage& message) {
  if (FTimer) FTimer->SetEnabled(false);
  FMouseDown = false;
  POINT p = MousePoint(message);
  FIsUpTimer = InUpHalf(p);
  TVK_INHERITED(message);
  UpdateButtonStates(p);
}

// Windows sends a double click in place of the second button-down message. Replaying a release and
// a press lets the second of two quick clicks start its own press and repetition.
void TXPUpDown::WMLButtonDblClk(TMessage& message) {
  Perform(WM_LBUTTONUP, message.WParam, message.LParam);
  Perform(WM_LBUTTONDOWN, message.WParam, message.LParam);
  TVK_INHERITED(message);
}

// A press that ends without a release (the capture taken by a menu, a modal
// form or another window) stops the repetition and clicks nothing.
void TXPUpDown::EndPress() {
  if (!FMouseDown) return;
  if (FTimer) FTimer->SetEnabled(false);
  FMouseDown = false;
  // The point (-1, -1) lies in neither half, so it stands for "mouse elsewhere" when there is no
  // window to convert the cursor position for.
  POINT p{-1, -1};
  if (HandleAllocated() && GetCursorPos(&p)) ::ScreenToClient(Handle(), &p);
  UpdateButtonStates(p);
}

void TXPUpDown::WMCancelMode(TMessage& message) {
  EndPress();
  TVK_INHERITED(message);
}

void TXPUpDown::WMCaptureChanged(TMessage& message) {
  // LParam is the window that gains the capture. When it is this control itself, the press goes
  // on.
  if (reinterpret_cast<HWND>(message.LParam) != Handle()) EndPress();
  TVK_INHERITED(message);
}

// Lights nothing yet, as the message brings no position used here; the next mouse move tells
// UpdateButtonStates which half is hot.
void TXPUpDown::CMMouseEnter(TMessage& message) {
  FMouseInside = true;
  TVK_INHERITED(message);
}

void TXPUpDown::CMMouseLeave(TMessage& message) {
  FMouseInside = false;
  TVK_INHERITED(message);
  UpdateButtonStates(POINT{-1, -1});
}

void TXPUpDown::CMEnabledChanged(TMessage& message) {
  TVK_INHERITED(message);
  Invalidate();
}

// Works out both halves' flags from one mouse point: a half is hot when the mouse is inside the
// control and over it, and pressed when it is also held. Only a half whose flags changed is
// invalidated, so moving within one half causes no painting. Enabled state is left out on purpose
// of this step, and DrawSpinButton gives it precedence.
void TXPUpDown::UpdateButtonStates(POINT p) {
  RECT up = UpRect(), down = DownRect();
  bool upHot = FMouseInside && PtInRect(&up, p), downHot = FMouseInside && PtInRect(&down, p);
  bool upPressed = upHot && FMouseDown, downPressed = downHot && FMouseDown;
  bool upChanged = upHot != FUpHot || upPressed != FUpPressed;
  bool downChanged = downHot != FDownHot || downPressed != FDownPressed;
  FUpHot = upHot;
  FUpPressed = upPressed;
  FDownHot = downHot;
  FDownPressed = downPressed;
  // The flags are stored even without a window, so the first paint shows the right state. Asking
  // for Handle() here could create the window too early.
  if (!HandleAllocated()) return;
  if (upChanged) InvalidateRect(Handle(), &up, FALSE);
  if (downChanged) InvalidateRect(Handle(), &down, FALSE);
  // Paints at once instead of waiting for the queue to empty, so the pressed look appears before a
  // handler's work can delay it.
  if (upChanged || downChanged) UpdateWindow(Handle());
}

// The background is filled first because the skins and themed parts drawn over it may be partly
// see-through.
void TXPUpDown::Paint() {
  FillSolid(Canvas().Handle(), ClientRect(), ParentOrOwnColor(*this));
  DrawSpinButton(UpRect(), FUpPressed, true, FUpHot);
  DrawSpinButton(DownRect(), FDownPressed, false, FDownHot);
}

// Draws a triangle from four lines of 7, 5, 3 and 1 pixels, as LineTo leaves out its end point. In
// a vertical control with a half of 0 to 16 each way, x0 is 4; the up arrow starts with its widest
// line at y 9 and climbs to 6, while the down arrow runs from 6 to 9. A horizontal control swaps
// the axes.
void TXPUpDown::DrawFlatArrow(const RECT& rect, TColor color, bool isUp) {
  TCanvas& c = Canvas();
  c.Pen().SetStyle(TPenStyle::psSolid);
  c.Pen().SetColor(color);
  if (FKind == TUpDownKind::udkVertical) {
    int y0 = (rect.top + rect.bottom - 4) / 2 + (isUp ? 3 : 0);
    int x0 = (rect.left + rect.right - 7) / 2;
    for (int i = 0; i < 4; ++i) {
      int y = isUp ? y0 - i : y0 + i;
      c.MoveTo(x0 + i, y);
      c.LineTo(x0 + 7 - i, y);
    }
  } else {
    int x0 = (rect.left + rect.right - 4) / 2 + (isUp ? 3 : 0);
    int y0 = (rect.top + rect.bottom - 7) / 2;
    for (int i = 0; i < 4; ++i) {
      int x = isUp ? x0 - i : x0 + i;
      c.MoveTo(x, y0 + i);
      c.LineTo(x, y0 + 7 - i);
    }
  }
}

void TXPUpDown::DrawSpinButton(const RECT& rect, bool pressed, bool isUp, bool hot) {
  const bool halfEnabled = isUp ? FUpEnabled : FDownEnabled;
  const bool disabled = !Enabled() || !halfEnabled;
  // The order of the tests is the order of precedence: disabled hides pressed, and pressed hides
  // hot. The numbers 0 to 3 also select the skin cells below, and adding 1 gives the theme's
  // normal, hot, pressed and disabled states.
  const int state = disabled ? 3 : pressed ? 2 : hot ? 1 : 0;
  const bool vertical = FKind == TUpDownKind::udkVertical;
  HDC dc = Canvas().Handle();
  if (FFlat) {
    TColor fill = !Enabled() ? SubstBtnHighlightColor : !halfEnabled ? clBtnFace
                  : pressed ? TColor(0xB59285) : hot ? TColor(0xD2BDB6) : clBtnFace;
    FillSolid(dc, rect, fill);
    if (!disabled && (pressed || hot)) {
      Canvas().Brush().SetColor(0x6A240A);
      Canvas().FrameRect(rect);
    }
    DrawFlatArrow(rect, disabled ? SubstBtnShadowColor : pressed ? clWindow : clWindowText, isUp);
    return;
  }
  // Mode 0 draws the classic frame, mode 1 draws from the skin images, and any other mode goes to
  // the system theme.
  switch (GetThemeMode()) {
    case 0: {
      RECT r = rect;
      UINT flags = DFCS_BUTTONPUSH | (hot ? DFCS_HOT : 0) | (pressed ? DFCS_PUSHED : 0) | (disabled ? DFCS_INACTIVE : 0);
      DrawFrameControl(dc, &r, DFC_BUTTON, flags);
      TBitmap& arrows = TXPExtResources::StdArrows();
      int x = (rect.left + rect.right - 8) / 2 + (pressed ? 1 : 0);
      int y = (rect.top + rect.bottom - 8) / 2 + (pressed ? 1 : 0);
      // The arrow bitmap holds 8 by 8 cells, one arrow per row: down at 0, up at 8, right at 16
      // and left at 24. A horizontal up arrow, for example, gives (1 + 2) * 8 = 24.
      int row = ((isUp ? 1 : 0) + (vertical ? 0 : 2)) * 8;
      TransparentBlit(dc, x, y, 8, 8, arrows.Canvas().Handle(), Enabled() ? 0 : 8, row, 0xFF00FF);
      break;
    }
    case 1: {
      TAlphaImage& face = vertical ? (isUp ? TXPExtResources::SpinBtnUp() : TXPExtResources::SpinBtnDown())
                                   : (isUp ? TXPExtResources::SpinBtnLeft() : TXPExtResources::SpinBtnRight());
      // The four states are stacked from top to bottom in cells 16 pixels high, so the pressed
      // state, 2, reads rows 32 to 48. The other rectangle gives the margins by which the cell is
      // fitted to the button.
      DrawSkinBitmap(rect, RECT{4, 4, 11, 12}, RECT{0, 16 * state, 15, 16 * state + 16}, dc, face.Handle(), true);
      TAlphaImage& glyph = vertical ? (isUp ? TXPExtResources::SpinGlyphUp() : TXPExtResources::SpinGlyphDown())
                                    : (isUp ? TXPExtResources::SpinGlyphLeft() : TXPExtResources::SpinGlyphRight());
      const int gw = vertical ? 7 : 6, gh = vertical ? 6 : 7;
      TCompatibleDC src(dc);
      HGDIOBJ old = SelectObject(src, glyph.Handle());
      AlphaBlit(dc, (rect.left + rect.right - gw) / 2, (rect.top + rect.bottom - gh) / 2, gw, gh, src, 0, gh * state);
      // The glyph belongs to the shared cache and a bitmap can be selected into only one device
      // context at a time, so it is taken out again before src goes away.
      SelectObject(src, old);
      break;
    }
    default: {
      // In a horizontal control the up half is on the left, and the theme's left-pointing part is
      // SPNP_DOWNHORZ; the names look swapped but the arrows match the positions.
      int part = vertical ? (isUp ? SPNP_UP : SPNP_DOWN) : (isUp ? SPNP_DOWNHORZ : SPNP_UPHORZ);
      DrawThemed(Handle(), L"SPIN", part, 1 + state, dc, rect);
      break;
    }
  }
}

TVK_MESSAGE_MAP(TXPUpDown, {WM_LBUTTONDOWN, &TXPUpDown::WMLButtonDown}, {WM_MOUSEMOVE, &TXPUpDown::WMMouseMove},
                {WM_LBUTTONUP, &TXPUpDown::WMLButtonUp}, {WM_LBUTTONDBLCLK, &TXPUpDown::WMLButtonDblClk},
                {WM_CANCELMODE, &TXPUpDown::WMCancelMode}, {WM_CAPTURECHANGED, &TXPUpDown::WMCaptureChanged},
                {CM_MOUSEENTER, &TXPUpDown::CMMouseEnter}, {CM_MOUSELEAVE, &TXPUpDown::CMMouseLeave},
                {CM_ENABLEDCHANGED, &TXPUpDown::CMEnabledChanged})

// ---- TXPBaseCustomSpeedButton

TXPBaseCustomSpeedButton::TXPBaseCustomSpeedButton(TComponent* owner) : TXPCustomTransparentControl(owner) {
  SetBounds(0, 0, 24, 24);
  SetControlStyle(ControlStyle() & ~csSetCaption);
  SetTabStop(false);
}

TXPBaseCustomSpeedButton::~TXPBaseCustomSpeedButton() {
  // The fade timer's handler captures this, so it must be gone first. Clearing the menu then
  // withdraws the notification, so that the menu does not later notify a destroyed button.
  StopFade();
  SetDropdownMenu(nullptr);
}

// The veil that GlyphLoaded builds depends on both the kind and the glyph, so it is prepared again
// once all properties have been read.
void TXPBaseCustomSpeedButton::Loaded() {
  TXPCustomTransparentControl::Loaded();
  GlyphLoaded();
}

void TXPBaseCustomSpeedButton::SetAllowAllUp(bool value) {
  if (value == FAllowAllUp) return;
  FAllowAllUp = value;
  UpdateExclusive();
}

void TXPBaseCustomSpeedButton::SetGroupIndex(int value) {
  if (value == FGroupIndex) return;
  FGroupIndex = value;
  // Outside every group no button stays down, and none could raise it again.
  if (value == 0 && FDown) ApplyDown(false);
  // Announces the new membership: a button that is down when it joins a group raises the one that
  // was down there.
  UpdateExclusive();
}

void TXPBaseCustomSpeedButton::SetFlat(bool value) {
  if (value == FFlat) return;
  FFlat = value;
  Invalidate();
}

void TXPBaseCustomSpeedButton::SetStyle(TXPSpeedStyle value) {
  if (value == FStyle) return;
  FStyle = value;
  Invalidate();
}

void TXPBaseCustomSpeedButton::SetKind(TXPSpeedKind value) {
  if (value == FKind) return;
  FKind = value;
  GlyphLoaded();
  Invalidate();
}

void TXPBaseCustomSpeedButton::SetLayout(TButtonLayout value) {
  if (value == FLayout) return;
  FLayout = value;
  Invalidate();
}

void TXPBaseCustomSpeedButton::SetMargin(int value) {
  value = ClampSize(value, -1);  // -1: centred
  if (value == FMargin) return;
  FMargin = value;
  Invalidate();
}

void TXPBaseCustomSpeedButton::SetSpacing(int value) {
  value = ClampSize(value, -1);  // -1: centred between glyph and edge
  if (value == FSpacing) return;
  FSpacing = value;
  Invalidate();
}

void TXPBaseCustomSpeedButton::SetFadeStrength(TXPFadeStrength value) {
  FFadeStrength = std::clamp(value, kMinFadeStrength, kMaxFadeStrength);
}

void TXPBaseCustomSpeedButton::SetDropdownMenu(TPopupMenu* menu) {
  if (menu == FDropdownMenu) return;
  // The popup menu may be the same one, through the same notification.
  ReleaseFreeNotification(std::exchange(FDropdownMenu, menu));
  if (menu) menu->FreeNotification(this);
}

// SetDropdownMenu stores the new menu before it releases the old one, so at that moment this no
// longer answers true for the old menu on account of FDropdownMenu.
bool TXPBaseCustomSpeedButton::HoldsReferenceTo(const TComponent* component) const {
  return component == FDropdownMenu || TXPCustomTransparentControl::HoldsReferenceTo(component);
}

// A menu being destroyed is forgotten here, so that SetDropdownDown finds null and not a dangling
// pointer.
void TXPBaseCustomSpeedButton::Notification(TComponent* component, TOperation operation) {
  TXPCustomTransparentControl::Notification(component, operation);
  if (operation == TOperation::opRemove && component == FDropdownMenu) FDropdownMenu = nullptr;
}

void TXPBaseCustomSpeedButton::SetDown(bool value) {
  // Outside a group a request to go down is turned into a request to be up, which changes nothing
  // for a button that is up already.
  if (FGroupIndex == 0) value = false;
  // A button that is down in its group goes up only with AllowAllUp.
  if (value != FDown && (!FDown || FAllowAllUp)) ApplyDown(value);
}

// Sets the state without SetDown's rules. SetGroupIndex relies on this: it must raise a button
// that has just left its group even when AllowAllUp is false.
void TXPBaseCustomSpeedButton::ApplyDown(bool value) {
  FDown = value;
  if (value) {
    if (FState == TButtonState::bsUp) Invalidate();
    FState = TButtonState::bsExclusive;
  } else {
    FState = TButtonState::bsUp;
    RedrawButton(1);
  }
  // Comes last because the receivers look at this button's FDown, which must already be true for
  // them to go up.
  if (value) UpdateExclusive();
}

// Sends the group number and this button to all controls of the parent, itself included; each
// receiver decides whether it is concerned. Nothing is sent while loading, when the siblings may
// not have their properties yet.
void TXPBaseCustomSpeedButton::UpdateExclusive() {
  if (FGroupIndex == 0 || !Parent() || Loading()) return;
  TMessage message{CM_BUTTONPRESSED, WPARAM(FGroupIndex), reinterpret_cast<LPARAM>(this), 0};
  for (int i = 0; i < Parent()->ControlCount(); ++i) Parent()->Controls(i)->WndProc(message);
}

// Goes up when another button of the same group is down. With A down in group 1, pressing B sets
// B's FDown and broadcasts; A finds the group equal and both buttons down, and rises, while B
// ignores its own message. LParam must be a TXPBaseCustomSpeedButton, as UpdateExclusive sends it.
void TXPBaseCustomSpeedButton::CMButtonPressed(TMessage& message) {
  TVK_INHERITED(message);
  auto* sender = reinterpret_cast<TXPBaseCustomSpeedButton*>(message.LParam);
  if (int(message.WParam) != FGroupIndex || sender == this || !sender || !sender->FDown || !FDown) return;
  // The fields are set directly because SetDown would refuse to raise the button without
  // AllowAllUp.
  FDown = false;
  FState = TButtonState::bsUp;
  if (auto* action = dynamic_cast<TCustomAction*>(Action())) action->SetChecked(false);
  RedrawButton(1);
}

// The argument is ignored here, so the different numbers passed by the callers all lead to the
// same full repaint.
void TXPBaseCustomSpeedButton::RedrawButton(int) { Invalidate(); }

void TXPBaseCustomSpeedButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TXPCustomTransparentControl::MouseDown(button, shift, x, y);
  if (button != TMouseButton::mbLeft || !Enabled()) return;
  // The program's OnMouseDown may have let another window take the mouse (a
  // message box would): the press is over then, and nothing shows it or opens.
  if (!(ControlState() & csLButtonDown)) return;
  // A press left of the drop-down strip starts a click and sets FDragging, which MouseUp needs to
  // finish it. A press on the strip toggles the menu and leaves FDragging alone, so its release
  // clicks nothing.
  if (!HasDropDownPart() || x < ClientWidth() - kDropDownWidth) {
    if (!FDown) {
      FState = TButtonState::bsDown;
      RedrawButton(1);
    }
    FDragging = true;
  } else {
    SetDropdownDown(!FDropdownDown);
  }
}

// CMMouseEnter leaves the button unlit while some window holds the capture. The next move after
// that puts the hot state right.
void TXPBaseCustomSpeedButton::MouseMove(TShiftState shift, int x, int y) {
  TXPCustomTransparentControl::MouseMove(shift, x, y);
  if (!FDragging && !FHot) UpdateHotState();
}

void TXPBaseCustomSpeedButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  // A raising OnMouseUp ends the press as a release outside the button does; the error goes on.
  try {
    TXPCustomTransparentControl::MouseUp(button, shift, x, y);
  } catch (...) {
    auto endPress = [this] { CaptureLost(); };
    CloseAfterError(endPress);
    throw;
  }
  if (!FDragging) return;
  // Cleared before the click runs, so that a capture lost during the click finds no press to end
  // in CaptureLost.
  FDragging = false;
  RECT client = ClientRect();
  const bool inside = PtInRect(&client, POINT{x, y}) != 0;
  // Settles the state by the kind of button: one that cannot stay down or has no group springs
  // back, and one in a group takes its new position only on a release inside. A release outside
  // restores what FDown says.
  if (!CanStayDown()) {
    if (!FDown) FState = TButtonState::bsUp;
    FHot = false;
  } else if (FGroupIndex == 0) {
    FState = TButtonState::bsUp;
    FHot = false;
  } else if (inside) {
    // A button that is up goes down. One that is down goes up only with AllowAllUp; otherwise this
    // asks for "down" again, which SetDown treats as no change.
    SetDown(!(FAllowAllUp && FDown));
  } else {
    FState = FDown ? TButtonState::bsExclusive : TButtonState::bsUp;
  }
  RedrawButton(1);
  if (inside) {
    // The click may free the button (a choice that closes its form).
    TControlFreeWatch watch(*this);
    ClickAction();
    if (watch.Freed()) return;
  }
  // The branches above may have cleared FHot, and the click may have moved the cursor or covered
  // the button, so the hot state is read afresh.
  UpdateHotState();
}

void TXPBaseCustomSpeedButton::CaptureLost() {
  if (!FDragging) return;
  FDragging = false;
  // As a release outside the button leaves it.
  FState = FDown ? TButtonState::bsExclusive : TButtonState::bsUp;
  FHot = false;
  RedrawButton(1);
}

// Real messages start a fade, while those sent by UpdateHotState only correct the flag; otherwise
// each click would set off the fade again.
void TXPBaseCustomSpeedButton::CMMouseEnter(TMessage& message) {
  TVK_INHERITED(message);
  if (!FHot && Enabled() && !GetCapture()) {
    FHot = true;
    Invalidate();
    if (message.WParam != kSyntheticMouseMessage) StartFade(TXPFadeMode::xfmFadeIn);
  }
}

// During a press the button stays hot even when the mouse leaves it; MouseUp or CaptureLost
// settles the flag afterwards.
void TXPBaseCustomSpeedButton::CMMouseLeave(TMessage& message) {
  TVK_INHERITED(message);
  if (FHot && Enabled() && !FDragging) {
    FHot = false;
    Invalidate();
    if (message.WParam != kSyntheticMouseMessage) StartFade(TXPFadeMode::xfmFadeOut);
  }
}

// Replays an enter or leave message according to where the cursor is now. The enter handler acts
// only when FHot is false and the leave handler only when it is true, hence the reversed value. If
// a window holds the capture, the enter handler declines and the button stays unlit.
void TXPBaseCustomSpeedButton::UpdateHotState() {
  if (!Enabled()) return;
  POINT cursor;
  GetCursorPos(&cursor);
  const bool under = FindDragTarget(cursor, true) == this;
  // Set to the opposite so that the message below settles it.
  FHot = !under;
  Perform(under ? CM_MOUSEENTER : CM_MOUSELEAVE, kSyntheticMouseMessage);
}

// StripAccelChars gives the accelerator's position counted from 1, so a position of 1 reads
// text[0], and 0 means there is none. CharUpperW converts a single character when the pointer's
// high part is zero, which the casts arrange; the comparison thus ignores case.
bool TXPBaseCustomSpeedButton::HasAccel(wchar_t key) {
  WideString text = Caption();
  int pos = StripAccelChars(text);
  return pos > 0 && pos <= int(text.size()) &&
         CharUpperW(reinterpret_cast<LPWSTR>(std::uintptr_t(text[std::size_t(pos - 1)]))) ==
             CharUpperW(reinterpret_cast<LPWSTR>(std::uintptr_t(WORD(key)))) &&
         ShownAndEnabled();
}

void TXPBaseCustomSpeedButton::CMDialogChar(TMessage& message) {
  if (HasAccel(wchar_t(message.WParam))) {
    ClickAction();
    message.Result = 1;
    return;
  }
  TVK_INHERITED(message);
}

// The flag is set before the menu opens so that the button is painted pressed while the menu
// shows. PopupFromPart returns once the menu has closed; the flag is then cleared directly and the
// hot state read again, as the cursor has probably moved.
void TXPBaseCustomSpeedButton::SetDropdownDown(bool value) {
  if (value == FDropdownDown) return;
  FDropdownDown = value;
  auto cursorInside = [this] {
    POINT p;
    GetCursorPos(&p);
    p = ScreenToClient(p);
    RECT r = ClientRect();
    return PtInRect(&r, p) != 0;
  };
  FHot = cursorInside();
  Invalidate();
  if (!value || !FDropdownMenu) return;
  FDropdownMenu->SetPopupComponent(this);
  // The menu opens at the button's lower left corner, but the part it belongs to is the strip on
  // the right; both are passed in screen coordinates.
  POINT corner = ClientToScreen(POINT{0, Height()});
  const POINT dropTopLeft = ClientToScreen(POINT{ClientWidth() - kDropDownWidth, 0});
  const RECT drop{dropTopLeft.x, dropTopLeft.y, dropTopLeft.x + kDropDownWidth, dropTopLeft.y + ClientHeight()};
  {
    // The chosen item's click may free the button (with its form).
    TControlFreeWatch watch(*this);
    PopupFromPart(*FDropdownMenu, corner.x, corner.y, drop);
    if (watch.Freed()) return;
  }
  FDropdownDown = false;
  FHot = cursorInside();
  Invalidate();
}

// Any running fade is dropped and counting begins again at 0, also when the direction turns round
// midway. With 20 ms between ticks, the eight steps take about 160 ms.
void TXPBaseCustomSpeedButton::StartFade(TXPFadeMode mode) {
  StopFade();
  if (!Enabled() || Loading() || FKind != TXPSpeedKind::xskFading) return;
  FFadeMode = mode;
  FFadeStep = 0;
  FFadeTimer = std::make_unique<TTimer>(nullptr);
  FFadeTimer->SetInterval(20);
  FFadeTimer->SetOnTimer([this](TObject*) { FadeTick(); });
}

// Steps run from 1 to 8. The timer is off while a step is counted and is switched on again only up
// to step 7, so step 8 is the last one painted.
void TXPBaseCustomSpeedButton::FadeTick() {
  FFadeTimer->SetEnabled(false);
  ++FFadeStep;
  Invalidate();
  // After the eighth step the timer stays off; it cannot free itself inside
  // its own tick, so the next fade or the button frees it.
  if (FFadeStep <= 7) FFadeTimer->SetEnabled(true);
}

// Ends the ticks only. FFadeMode and FFadeStep keep their values, so painting goes on showing the
// step last reached until a new fade or CMEnabledChanged changes them.
void TXPBaseCustomSpeedButton::StopFade() { FFadeTimer.reset(); }

// UpdateHotState returns early for a disabled button, so FHot is corrected only on enabling.
// Setting the mode to xfmNone removes the veil of a fade that was under way or finished.
void TXPBaseCustomSpeedButton::CMEnabledChanged(TMessage& message) {
  TVK_INHERITED(message);
  UpdateHotState();
  StopFade();
  FFadeMode = TXPFadeMode::xfmNone;
  RedrawButton(0);
}

void TXPBaseCustomSpeedButton::CMFontChanged(TMessage& message) {
  TVK_INHERITED(message);
  Invalidate();
}

void TXPBaseCustomSpeedButton::CMTextChanged(TMessage& message) {
  TVK_INHERITED(message);
  Invalidate();
}

void TXPBaseCustomSpeedButton::CMSysColorChange(TMessage& message) {
  TVK_INHERITED(message);
  RedrawButton(0);
}

// Paint covers the whole client area itself, so erasing first would only add flicker.
void TXPBaseCustomSpeedButton::WMEraseBkgnd(TMessage& message) { message.Result = 1; }

void TXPBaseCustomSpeedButton::WMSize(TMessage& message) {
  TVK_INHERITED(message);
  if (Transparent()) RedrawButton(2);
}

// A see-through button shows the parent's background at its own place, so moving it makes the old
// picture wrong.
void TXPBaseCustomSpeedButton::WMWindowPosChanged(TMessage& message) {
  TVK_INHERITED(message);
  RedrawButton(3);
}

// Returns 0 for flat at rest, 1 for raised or hot, 2 pressed, 3 disabled, 4 down and 5 down and
// hot. These select skin cells and, plus 1, the toolbar theme's states. FDown is tested before
// FState because a button that is down is also bsExclusive and would otherwise count as pressed. A
// button that is not flat never returns 0, so it looks raised even at rest.
int TXPBaseCustomSpeedButton::GetDrawState() {
  if (ComponentState() & csDesigning) return FDown ? 4 : 1;
  if (!Enabled()) return 3;
  if (FDown && FHot) return 5;
  if (FDown) return 4;
  if (FState == TButtonState::bsDown || FState == TButtonState::bsExclusive) return 2;
  if (FFlat && !FHot) return 0;
  return 1;
}

// While the menu is open the strip alone looks pressed and the main part keeps its own state. A
// button that is down keeps the same state on both parts.
int TXPBaseCustomSpeedButton::GetDropDrawState() {
  if (!(ComponentState() & csDesigning) && Enabled() && FDropdownDown && !FDown) return 2;
  return GetDrawState();
}

TXPDrawCaptionFlags TXPBaseCustomSpeedButton::GetTextFlags() {
  TXPDrawCaptionFlags flags = 0;
  if (!Enabled()) flags |= dcfSunkenDisabled;
  if (SmoothDraw()) flags |= dcfSmoothText;
  return flags;
}

// Draws rows of 5, 3 and 1 pixels. For a strip from x 0 to 11 and 24 high, x is 5 and y is 12: the
// rows cover 3 to 7 at y 10, 4 to 6 at y 11, and 5 at y 12. Since y comes from the height alone,
// the strip must start at the top of the client area, as Paint's does.
void TXPBaseCustomSpeedButton::DrawDropArrow(const RECT& rect, TColor color, int offset, bool pressed) {
  int shift = pressed && ShiftWhenDown() ? 1 : 0;
  int x = (rect.left + rect.right) / 2 + offset + shift;
  int y = (rect.bottom - rect.top) / 2 + offset + shift;
  TCanvas& c = Canvas();
  c.Pen().SetStyle(TPenStyle::psSolid);
  c.Pen().SetColor(color);
  for (int i = 0; i < 3; ++i) {
    c.MoveTo(x - 2 + i, y - 2 + i);
    c.LineTo(x - 2 + i + (5 - 2 * i), y - 2 + i);
  }
}

// Works from back to front: background, face, then glyph and caption. The drop-down strip is cut
// from the right first, so the content is laid out in what remains of the client area.
void TXPBaseCustomSpeedButton::Paint() {
  HDC dc = Canvas().Handle();
  RECT client = ClientRect();
  if (Transparent()) DrawParentBackground(*this, dc, nullptr);
  else FillSolid(dc, client, Color());
  RECT main = client, drop{};
  if (HasDropDownPart()) {
    drop = RECT{client.right - kDropDownWidth, client.top, client.right, client.bottom};
    main.right = drop.left;
  }
  const bool pressed = FState == TButtonState::bsDown || FState == TButtonState::bsExclusive || FDropdownDown;
  if (FKind == TXPSpeedKind::xskStandard) DrawStandardFace(main, drop, pressed);
  else DrawFadingFace(drop, pressed);
  DrawContent(main, Enabled() ? Font().Color() : SubstGrayTextColor, UseFadeEffects());
}

void TXPBaseCustomSpeedButton::DrawStandardFace(const RECT& rect, const RECT& dropRect, bool pressed) {
  HDC dc = Canvas().Handle();
  const int s = GetDrawState();
  switch (GetThemeMode()) {
    case 1:
      // Paint has filled an opaque button with its own colour. The parent's background replaces it
      // here, so that the see-through parts of the skin show the parent.
      if (!Transparent()) DrawParentBackground(*this, dc, &rect);
      if (FStyle == TXPSpeedStyle::xssButton) {
        // Cells are 23 pixels high and stacked by draw state, so state 2 reads rows 46 to 69. The
        // split and drop-down skins below use the same height with their own widths.
        DrawSkinBitmap(rect, RECT{4, 4, 16, 19}, RECT{0, 23 * s, 20, 23 * s + 23}, dc,
                       TXPExtResources::SpeedButton().Handle(), true);
      } else {
        DrawSkinBitmap(rect, RECT{4, 4, 22, 19}, RECT{0, 23 * s, 24, 23 * s + 23}, dc,
                       TXPExtResources::SpeedSplit().Handle(), true);
        int d = GetDropDrawState();
        DrawSkinBitmap(dropRect, RECT{2, 4, 7, 19}, RECT{0, 23 * d, 11, 23 * d + 23}, dc,
                       TXPExtResources::SpeedDropDown().Handle(), true);
        DrawDropArrow(dropRect, Enabled() ? clBtnText : clBtnShadow, 0, pressed);
      }
      break;
    case 2:
      if (FStyle == TXPSpeedStyle::xssButton) {
        DrawThemed(Handle(), L"TOOLBAR", TP_BUTTON, 1 + s, dc, rect);
      } else {
        DrawThemed(Handle(), L"TOOLBAR", TP_SPLITBUTTON, 1 + s, dc, rect);
        DrawThemed(Handle(), L"TOOLBAR", TP_SPLITBUTTONDROPDOWN, 1 + GetDropDrawState(), dc, dropRect);
      }
      break;
    default:
      DrawClassicFace(rect, dropRect, pressed);
      break;
  }
}

void TXPBaseCustomSpeedButton::DrawClassicFace(RECT rect, const RECT& dropRect, bool pressed) {
  HDC dc = Canvas().Handle();
  const bool designing = ComponentState() & csDesigning;
  if (HasDropDownPart() && !FFlat) rect.right += 1;  // the two borders overlap
  // Painting is what moves FState into bsDisabled and out of it; no other step sets that value.
  // When the button is enabled again its state is rebuilt from FDown and the group, so one that
  // was down returns as bsExclusive. Disabling also drops a press in progress.
  if (Enabled()) {
    if (FState == TButtonState::bsDisabled) FState = FDown && FGroupIndex ? TButtonState::bsExclusive : TButtonState::bsUp;
  } else {
    FState = TButtonState::bsDisabled;
    FDragging = false;
  }
  Canvas().Font().Assign(Font());
  const bool disabled = FState == TButtonState::bsDisabled;
  // Without BF_MIDDLE only the border is drawn, so a see-through button keeps the parent's
  // background that Paint put inside it.
  auto edge = [&](RECT r, bool sunken) {
    DrawEdge(dc, &r, sunken ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT | (Transparent() ? 0 : BF_MIDDLE));
  };
  if (FFlat) {
    if (pressed || (FHot && !disabled) || designing) edge(rect, pressed);
    else if (!Transparent()) FillSolid(dc, rect, Color());
  } else {
    RECT r = rect;
    DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0));
  }
  if (FState == TButtonState::bsExclusive && !(FFlat && FHot)) {
    // The checked look: a dither of face and highlight.
    WORD pattern[8];
    // Alternate rows of 10101010 and 01010101 make a checkerboard. A one-bit pattern brush paints
    // 0 bits in the text colour and 1 bits in the background colour, which is why both are set to
    // the button colours below and restored after the fill.
    for (int i = 0; i < 8; ++i) pattern[i] = (i % 2) ? 0x55 : 0xAA;
    HBITMAP bits = CreateBitmap(8, 8, 1, 1, pattern);
    HBRUSH brush = CreatePatternBrush(bits);
    COLORREF oldText = SetTextColor(dc, ColorToRGB(clBtnFace));
    COLORREF oldBack = SetBkColor(dc, ColorToRGB(clBtnHighlight));
    RECT inside = rect;
    InflateRect(&inside, -1, -1);
    FillRect(dc, &inside, brush);
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBack);
    DeleteObject(brush);
    DeleteObject(bits);
  }
  if (!HasDropDownPart()) return;
  if (!FFlat) {
    RECT r = dropRect;
    DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0));
  } else if (pressed || (FHot && !disabled) || designing) {
    edge(dropRect, pressed);
  } else if (!Transparent()) {
    FillSolid(dc, dropRect, Color());
  }
  if (Enabled()) {
    DrawDropArrow(dropRect, clBtnText, 0, pressed);
  } else {
    // The light arrow goes first, one pixel down and right, and the dark one over it, which gives
    // the engraved look of a disabled button.
    DrawDropArrow(dropRect, clBtnHighlight, 1, pressed);
    DrawDropArrow(dropRect, clBtnShadow, 0, pressed);
  }
}

// A fading button has no face of its own; its effect comes from the caption colour in DrawContent
// and the veil over the glyph.
void TXPBaseCustomSpeedButton::DrawFadingFace(const RECT& dropRect, bool pressed) {
  DrawDesignFrame(*this);
  if (HasDropDownPart()) DrawDropArrow(dropRect, Enabled() ? clBtnText : clBtnShadow, 0, pressed);
}

// The result of GetGlyphSize can be ignored here, because without a glyph the size is zero and the
// caption is laid out alone.
void TXPBaseCustomSpeedButton::CalcLayout(const RECT& rect, RECT& textRect, POINT& glyphPos) {
  POINT glyphSize{};
  GetGlyphSize(glyphSize);
  CalcGlyphCaptionLayout(Canvas(), rect, Font(), Caption(), glyphSize, FLayout, FMargin, FSpacing, GetTextFlags(),
                         glyphPos, textRect);
}

// The area shrinks by one pixel on each side, so that the shift by one pixel for states 2, 4 and 5
// still stays inside the button. The caption is cut to the same area, and only an enabled fading
// button has its text colour mixed by the fade step.
void TXPBaseCustomSpeedButton::DrawContent(const RECT& rect, TColor color, bool fade) {
  RECT r = rect;
  InflateRect(&r, -1, -1);
  int s = GetDrawState();
  if (ShiftWhenDown() && (s == 2 || s == 4 || s == 5)) OffsetRect(&r, 1, 1);
  RECT textRect{};
  POINT glyphPos{};
  CalcLayout(r, textRect, glyphPos);
  POINT glyphSize{};
  if (GetGlyphSize(glyphSize))
    DrawGlyphAt(RECT{glyphPos.x, glyphPos.y, glyphPos.x + glyphSize.x, glyphPos.y + glyphSize.y});
  IntersectRect(&textRect, &textRect, &r);
  if (fade && Enabled() && FKind == TXPSpeedKind::xskFading) color = FadeColor(color, FFadeMode, FFadeStep, FFadeStrength);
  DrawCaption(textRect, Caption(), color);
}

void TXPBaseCustomSpeedButton::DrawCaption(const RECT& rect, const WideString& text, TColor color) {
  DrawXPCaption(Canvas(), rect, text, Font(), color, TAlignment::taLeftJustify, TTextLayout::tlCenter, GetTextFlags(),
                GetTextEllipsis(), 100);
}

void TXPBaseCustomSpeedButton::DrawGlyphWithVeil(TCanvas& canvas, const RECT& rect) { DrawGlyph(canvas, rect, true); }

// Only an enabled button of a fading kind gets the veil; a disabled one is drawn greyed whatever
// its kind.
void TXPBaseCustomSpeedButton::DrawGlyphAt(const RECT& rect) {
  if (!Enabled()) DrawGlyph(Canvas(), rect, false);
  else if (FKind == TXPSpeedKind::xskStandard) DrawGlyph(Canvas(), rect, true);
  else DrawGlyphWithVeil(Canvas(), rect);
}

// A double click (a button held down in its group included) is the class
// library's: it raises OnDblClick once.
TVK_MESSAGE_MAP(TXPBaseCustomSpeedButton, {CM_MOUSEENTER, &TXPBaseCustomSpeedButton::CMMouseEnter},
                {CM_MOUSELEAVE, &TXPBaseCustomSpeedButton::CMMouseLeave},
                {CM_BUTTONPRESSED, &TXPBaseCustomSpeedButton::CMButtonPressed},
                {CM_DIALOGCHAR, &TXPBaseCustomSpeedButton::CMDialogChar},
                {CM_ENABLEDCHANGED, &TXPBaseCustomSpeedButton::CMEnabledChanged},
                {CM_FONTCHANGED, &TXPBaseCustomSpeedButton::CMFontChanged},
                {CM_TEXTCHANGED, &TXPBaseCustomSpeedButton::CMTextChanged},
                {WM_SYSCOLORCHANGE, &TXPBaseCustomSpeedButton::CMSysColorChange},
                {WM_ERASEBKGND, &TXPBaseCustomSpeedButton::WMEraseBkgnd},
                {WM_SIZE, &TXPBaseCustomSpeedButton::WMSize},
                {WM_WINDOWPOSCHANGED, &TXPBaseCustomSpeedButton::WMWindowPosChanged})

// ---- TXPSplitter

TXPSplitter::TXPSplitter(TComponent* owner) : TSplitter(owner) {}

void TXPSplitter::SetDrawNotch(bool value) {
  if (value == FDrawNotch) return;
  FDrawNotch = value;
  Invalidate();
}

void TXPSplitter::SetTransparent(bool value) {
  if (value == FTransparent) return;
  FTransparent = value;
  Invalidate();
}

void TXPSplitter::SetUseDefaultColor(bool value) {
  if (value == FUseDefaultColor) return;
  FUseDefaultColor = value;
  Invalidate();
}

void TXPSplitter::Paint() {
  // A handler replaces the painting entirely; neither background nor notch is drawn under it.
  if (OnPaint) {
    CallHandler(OnPaint, this);
    return;
  }
  if (!FTransparent) {
    RECT r = ClientRect();
    FillSolid(Canvas().Handle(), r, FUseDefaultColor ? SubstBtnFaceColor : Color());
    if (Beveled()) {
      // Pushes the two short ends out of sight so that only the long edges show. A left-aligned
      // splitter of 4 by 200 gets a frame from y -2 to 202.
      if (Align() == TAlign::alLeft || Align() == TAlign::alRight) InflateRect(&r, 0, 2);
      else InflateRect(&r, 2, 0);
      DrawEdge(Canvas().Handle(), &r, BDR_RAISEDOUTER, BF_RECT | BF_SOFT);
    }
  }
  // A see-through splitter without notch leaves its parent showing.
  if (FDrawNotch) DrawGripDots(Canvas(), Width(), Height(), Width() < Height(), 9);
}

// Being asked for a new size marks the start of resizing. The flag stays set until StopSizing,
// which clears it after the inherited work so that code run from there still sees a resize.
bool TXPSplitter::DoCanResize(int& newSize) {
  FIsResizing = true;
  return TSplitter::DoCanResize(newSize);
}

void TXPSplitter::StopSizing() {
  TSplitter::StopSizing();
  FIsResizing = false;
}

// ---- TXPTransButton

TXPTransButton::TXPTransButton(TComponent* owner, const WideString& resName, bool inversible)
    : TGraphicControl(owner), FGlyph(std::make_unique<TBitmap>()), FInversible(inversible) {
  SetControlStyle(ControlStyle() & ~csDoubleClicks);
  SetAnchors(akTop | akRight);
  UpdateGlyph(resName);
}

void TXPTransButton::UpdateGlyph(const WideString& resName) {
  FGlyph->LoadFromResourceName(ClassLibraryInstance(), resName);
  // Changing the bounds can run code of the program that frees the control, so Invalidate follows
  // only if it is still there. It is needed as well, since a new picture of the same size changes
  // no bounds.
  if (LivesThrough(*this, [this] { SetBounds(Left(), Top(), FaceWidth(), FGlyph->Height()); })) Invalidate();
}

// The faces lie side by side, so with a width of 16 face 2 starts at x 32. The bitmap's bottom
// left pixel names the colour that is left transparent.
void TXPTransButton::Paint() {
  const int w = FaceWidth();
  if (w <= 0) return;
  TransparentBlit(Canvas().Handle(), 0, 0, w, FGlyph->Height(), FGlyph->Canvas().Handle(), FaceIndex() * w, 0,
                  FGlyph->Canvas().Pixel(0, FGlyph->Height() - 1));
}

// OnClick may free the button (a choice that closes its form): the guards
// are then left alone.
void TXPTransButton::Click() {
  // Click and SetInverted call each other, and the two flags stop the circle. A click inverts
  // first; SetInverted calls back here, returns at once, and OnClick follows one time. When the
  // program calls SetInverted, this runs without inverting again, so OnClick is again raised one
  // time.
  if (FInClick) return;
  FInClick = true;
  TControlFreeWatch watch(*this);
  // Declared after watch because it refers to it: locals are destroyed in reverse order, so the
  // watch still exists when the flag is to be cleared.
  TClearUnlessFreed reset{FInClick, watch};
  if (!FInSetInverted && FInversible) SetInverted(!FInverted);
  if (!watch.Freed()) TGraphicControl::Click();
}

void TXPTransButton::SetInverted(bool value) {
  // Setting the value it already has raises no click, nor does a button that cannot be inverted.
  if (FInSetInverted || !FInversible || value == FInverted) return;
  FInSetInverted = true;
  TControlFreeWatch watch(*this);
  TClearUnlessFreed reset{FInSetInverted, watch};
  FInverted = value;
  Invalidate();
  Click();
}

void TXPTransButton::CMMouseEnter(TMessage& message) {
  TVK_INHERITED(message);
  FHot = true;
  Invalidate();
}

void TXPTransButton::CMMouseLeave(TMessage& message) {
  TVK_INHERITED(message);
  FHot = false;
  Invalidate();
}

TVK_MESSAGE_MAP(TXPTransButton, {CM_MOUSEENTER, &TXPTransButton::CMMouseEnter},
                {CM_MOUSELEAVE, &TXPTransButton::CMMouseLeave})

// ---- TXPSpeedButtonActionLink

TXPSpeedButtonActionLink::TXPSpeedButtonActionLink(TXPCustomSpeedButton* client)
    : TControlActionLink(client), FClient(client) {}

// The checked state follows the action only for a grouped button with AllowAllUp, since without it
// SetDown could not raise the button when the action is unchecked. A button whose Down already
// differs from the action is left alone.
bool TXPSpeedButtonActionLink::IsCheckedLinked() {
  auto* action = dynamic_cast<TCustomAction*>(Action());
  return TControlActionLink::IsCheckedLinked() && FClient->GroupIndex() != 0 && FClient->AllowAllUp() && action &&
         action->Checked() == FClient->Down();
}

// A group index that differs from the action's counts as the button's own, and later changes of
// the action do not overwrite it.
bool TXPSpeedButtonActionLink::IsGroupIndexLinked() {
  auto* action = dynamic_cast<TCustomAction*>(Action());
  return FClient && action && action->GroupIndex() == FClient->GroupIndex();
}

void TXPSpeedButtonActionLink::SetChecked(bool value) {
  if (IsCheckedLinked()) FClient->SetDown(value);
}

void TXPSpeedButtonActionLink::SetGroupIndex(int value) {
  if (IsGroupIndexLinked()) FClient->SetGroupIndex(value);
}

// ---- TXPCustomSpeedButton

TXPCustomSpeedButton::TXPCustomSpeedButton(TComponent* owner)
    : TXPBaseCustomSpeedButton(owner), FGlyph(std::make_unique<TAlphaBitmap>()) {
  // Any change to the bitmap, from the program or from ActionChange, arrives in GlyphChanged
  // through this handler.
  FGlyph->OnChange = [this](TObject*) { GlyphChanged(); };
}

TXPCustomSpeedButton::~TXPCustomSpeedButton() {
  FVeilBitmap.reset();
  // Detached before the members are destroyed, so that the glyph's own end cannot call back into a
  // button half taken apart.
  FGlyph->OnChange = nullptr;
}

void TXPCustomSpeedButton::SetNumGlyphs(int value) {
  // Kept at 1 or more because GetGlyphSize divides by it.
  value = ClampSize(value, 1);
  if (value == FNumGlyphs) return;
  FNumGlyphs = value;
  Invalidate();
}

// Guesses the number of cells by assuming they are square: a 64 by 16 bitmap gives 4. For 24 by 16
// the division leaves a remainder and the previous number stays, as it does for an empty bitmap. A
// number set before the glyph can thus be replaced by this guess.
void TXPCustomSpeedButton::GlyphChanged() {
  const int w = FGlyph->Width(), h = FGlyph->Height();
  if (h != 0 && w % h == 0 && w / h > 0) FNumGlyphs = w / h;
  GlyphLoaded();
  RedrawButton(0);
}

// The veil is a white silhouette of the whole strip, not of one cell. It must be rebuilt whenever
// the glyph or kind changes, and it is absent for other kinds and for an empty glyph.
void TXPCustomSpeedButton::GlyphLoaded() {
  FVeilBitmap.reset();
  if (Kind() == TXPSpeedKind::xskFading && !FGlyph->Empty()) FVeilBitmap = CreateShadowBitmap(*FGlyph, clWhite);
}

// The numeric value of TButtonState is the cell number, so the enum's order is the order of
// pictures in the strip. A strip too short for the state falls back to the first cell: with 2
// cells, index 3 gives 0.
int TXPCustomSpeedButton::GetGlyphIndex() {
  int index = Enabled() ? int(FState) : int(TButtonState::bsDisabled);
  return FNumGlyphs < index + 1 ? 0 : index;
}

bool TXPCustomSpeedButton::GetGlyphSize(POINT& size) {
  if (FGlyph->Empty()) {
    size = POINT{0, 0};
    return false;
  }
  size = POINT{FGlyph->Width() / FNumGlyphs, FGlyph->Height()};
  return true;
}

// The width of rect is taken as the cell width, which holds because DrawGlyphAt's rectangle is
// built from GetGlyphSize. A strip ignores enabled, as GetGlyphIndex already picks the disabled
// cell.
void TXPCustomSpeedButton::DrawGlyph(TCanvas& canvas, const RECT& rect, bool enabled) {
  if (FGlyph->Empty()) return;
  const int w = rect.right - rect.left;
  if (FNumGlyphs >= 2) {
    int index = GetGlyphIndex();
    FGlyph->DrawSourceRect(canvas, RECT{index * w, 0, index * w + w, FGlyph->Height()}, rect);
    return;
  }
  if (enabled) {
    FGlyph->Draw(canvas, RECT{rect.left, rect.top, rect.left + FGlyph->Width(), rect.top + FGlyph->Height()});
    return;
  }
  // SetMonochrome changes the bitmap it is called on, so the grey picture is made from a copy and
  // FGlyph keeps its colours.
  TAlphaBitmap copy;
  copy.Assign(*FGlyph);
  copy.SetMonochrome(true);
  copy.Draw(canvas, rect);
}

void TXPCustomSpeedButton::DrawGlyphWithVeil(TCanvas& canvas, const RECT& rect) {
  DrawGlyph(canvas, rect, true);
  if (!UseFadeEffects() || !FVeilBitmap || FadeMode() == TXPFadeMode::xfmNone) return;
  // Fading in counts k from 1 to 8, fading out from 7 down to 0, so the veil ends fully gone. With
  // a strength of 10, step 3 of a fade in gives alpha 120, and step 8 gives 320, which is held to
  // 255.
  const std::int64_t k = FadeMode() == TXPFadeMode::xfmFadeIn ? FadeStep() : 8 - FadeStep();
  const std::int64_t alpha = std::clamp<std::int64_t>(k * FadeStrength() * 4, 0, 255);
  // The silhouette of the cell shown, where DrawGlyph put it: a strip's other cells stay unveiled.
  const int cellWidth = FNumGlyphs >= 2 ? int(rect.right - rect.left) : FVeilBitmap->Width();
  const int cellLeft = FNumGlyphs >= 2 ? GetGlyphIndex() * cellWidth : 0;
  AlphaBlitConst(canvas.Handle(), rect.left, rect.top, cellWidth, FVeilBitmap->Height(),
                 FVeilBitmap->Canvas().Handle(), cellLeft, 0, std::uint8_t(alpha), AC_SRC_ALPHA);
}

std::unique_ptr<TControlActionLink> TXPCustomSpeedButton::CreateActionLink() {
  return std::make_unique<TXPSpeedButtonActionLink>(this);
}

void TXPCustomSpeedButton::ActionChange(TObject* sender, bool checkDefaults) {
  TXPBaseCustomSpeedButton::ActionChange(sender, checkDefaults);
  auto* action = dynamic_cast<TCustomAction*>(sender);
  if (!action) return;
  // The action's group is taken over by a button that has none; a group already set is replaced
  // only when checkDefaults is true.
  if (checkDefaults || GroupIndex() == 0) SetGroupIndex(action->GroupIndex());
  TActionList* list = action->ActionList();
  TCustomImageList* images = list ? list->Images() : nullptr;
  // The action's image only fills a gap: a glyph that was set by other means stays. The index is
  // checked at both ends, since an action without an image may carry a negative one.
  if (FGlyph->Empty() && images && action->ImageIndex() >= 0 && action->ImageIndex() < images->Count()) {
    TBitmap picture;
    picture.SetPixelFormat(TPixelFormat::pf32bit);
    picture.SetSize(images->Width(), images->Height());
    // Pixels that the image does not cover keep this fill colour, the same one that the classic
    // arrows treat as transparent.
    picture.Canvas().Brush().SetColor(0xFF00FF);
    picture.Canvas().FillRect(RECT{0, 0, images->Width(), images->Height()});
    images->Draw(picture.Canvas(), 0, 0, action->ImageIndex());
    FGlyph->Assign(picture);
  }
}

}  // namespace tvk
