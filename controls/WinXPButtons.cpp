/*
 * Draws push buttons, glyph buttons, check boxes and radio buttons in code, from a custom picture,
 * the classic Windows frame, a built-in skin or the Windows theme. Mouse, key and focus messages
 * become the flags FMouseDown, FSpaceDown, FPressed and FHot; painting turns these into a theme
 * state number, and that number picks the picture cell or theme state to draw. The pictures sit in
 * one cache shared by the controls and released by WinXPButtonsShutdown. OnClick and focus
 * handlers can free a control while it is still handling a message, so several paths hold a
 * TControlFreeWatch and leave as soon as it reports the control gone.
 */
#include "WinXPButtons.h"

#include "Maths.h"
#include "StdCtrls.h"
#include "Themes.h"
#include "XPControlUtils.h"
#include "XPSystem.h"

#include <shellapi.h>
#include <uxtheme.h>
#include <vssym32.h>

#include <algorithm>

namespace tvk {

namespace {

// Rows are found by position. The first ten follow the button kinds after bkCustom, so kind k uses
// row k - 1 (bkOK, 1, takes row 0), and the last four are reached through the constants below the
// table. A row inserted or moved here needs both to follow.
constexpr TSkinRow kButtonSkinRows[] = {
    {L"BBOK", TSkinKind::skBitmap},       {L"BBCANCEL", TSkinKind::skBitmap}, {L"BBHELP", TSkinKind::skBitmap},
    {L"BBYES", TSkinKind::skBitmap},      {L"BBNO", TSkinKind::skBitmap},     {L"BBCLOSE", TSkinKind::skBitmap},
    {L"BBABORT", TSkinKind::skBitmap},    {L"BBRETRY", TSkinKind::skBitmap},  {L"BBIGNORE", TSkinKind::skBitmap},
    {L"BBALL", TSkinKind::skBitmap},      {L"XPPUSHBUTTON", TSkinKind::skAlphaImage},
    {L"XPCHECKBOX", TSkinKind::skAlphaImage}, {L"XPRADIOBUTTON", TSkinKind::skAlphaImage},
    {nullptr, TSkinKind::skStockIcon, SIID_SHIELD, false},
};
TSkinCache gButtonSkins(kButtonSkinRows);
constexpr std::size_t kPushButtonSkin = 10, kCheckBoxSkin = 11, kRadioButtonSkin = 12, kShieldSkin = 13;

// The kinds in declaration order.
constexpr TBitBtnKindRow kKindRows[] = {
    {L"", mrNone, false, false},        {L"OK", mrOk, true, false},          {L"Cancel", mrCancel, false, true},
    {L"&Help", mrNone, false, false},   {L"&Yes", mrYes, true, false},       {L"&No", mrNo, false, true},
    {L"&Close", mrNone, false, false},  {L"Abort", mrAbort, false, false},   {L"&Retry", mrRetry, false, false},
    {L"&Ignore", mrIgnore, false, false}, {L"&All", mrAll, false, false},
};

// The part Shows of a one-cell glyph placed at At, drawn greyed as a disabled
// button without a disabled cell draws it: copied to an alpha bitmap, the
// transparent colour left out, then made monochrome. Only what shows is
// copied and greyed, however large the glyph.
void DrawGreyedGlyph(TCanvas& canvas, TBitmap& glyph, POINT at, const RECT& shows, TColor transparent) {
  const int width = shows.right - shows.left, height = shows.bottom - shows.top;
  TAlphaBitmap grey;
  grey.SetWidth(width);
  grey.SetHeight(height);
  // Moves the visible part from canvas to glyph coordinates. With at = (10, 5) and shows = (12,
  // 5)-(20, 13), the copy takes (2, 0)-(10, 8) of the glyph.
  const RECT from{shows.left - at.x, shows.top - at.y, shows.left - at.x + width, shows.top - at.y + height};
  grey.Canvas().CopyRect(RECT{0, 0, width, height}, glyph.Canvas(), from);
  const COLORREF key = ColorToRGB(transparent);
  // A COLORREF holds red in its low byte, a 32-bit bitmap pixel holds blue there, so the bytes are
  // swapped before comparing: RGB(255, 0, 128) is 0x8000FF as a COLORREF and 0xFF0080 as a pixel.
  const std::uint32_t keyPixel = GetBValue(key) | (GetGValue(key) << 8) | (GetRValue(key) << 16);
  for (int row = 0; row < height; ++row) {
    auto* pixels = static_cast<std::uint32_t*>(grey.ScanLine(row));
    for (int x = 0; x < width; ++x) {
      // GDI copying gives no usable alpha, so the top byte is masked off before the comparison and
      // then set by hand to opaque or to nothing.
      const std::uint32_t colour = pixels[x] & 0xFFFFFF;
      pixels[x] = colour == keyPixel ? 0 : colour | 0xFF000000;  // premultiplied: left out is all 0
    }
  }
  grey.SetMonochrome(true);
  grey.DrawBit(canvas, shows.left, shows.top);
}

// The push button's theme states (BP_PUSHBUTTON).
constexpr int kPushNormal = PBS_NORMAL, kPushHot = PBS_HOT, kPushPressed = PBS_PRESSED,
              kPushDisabled = PBS_DISABLED, kPushDefaulted = PBS_DEFAULTED;

// ColorToRGB comes first because callers also pass system colour codes, such as the window frame
// colour of the classic default button. The brush lives only for this one fill.
void SolidRect(HDC dc, const RECT& r, TColor color) {
  HBRUSH brush = CreateSolidBrush(ColorToRGB(color));
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// The offset of a state among the four of a mark: 3 disabled, 2 pressed, 1 hot, 0 normal.
int MarkStateOffset(bool enabled, bool pressed, bool hot) {
  // The order of the tests is the rule: disabled beats pressed, and pressed beats hot.
  if (!enabled) return 3;
  if (pressed) return 2;
  return hot ? 1 : 0;
}

}  // namespace

// The index is not checked: kind must be one of the eleven declared kinds, and kKindRows must keep
// their order.
const TBitBtnKindRow& BitBtnKindRow(TBitBtnKind kind) { return kKindRows[int(kind)]; }

// ---- Resources

TBitmap& TXPButtonResources::BitBtnGlyph(TBitBtnKind kind) {
  // bkCustom has no skin row, and kind - 1 would wrap to a huge index for it. It gets this one
  // shared empty bitmap instead, which callers must leave empty.
  static TBitmap empty;
  if (kind == TBitBtnKind::bkCustom) return empty;
  return gButtonSkins.Bitmap(std::size_t(int(kind) - 1));
}
TAlphaImage& TXPButtonResources::PushButton() { return gButtonSkins.AlphaImage(kPushButtonSkin); }
TAlphaImage& TXPButtonResources::CheckBox() { return gButtonSkins.AlphaImage(kCheckBoxSkin); }
TAlphaImage& TXPButtonResources::RadioButton() { return gButtonSkins.AlphaImage(kRadioButtonSkin); }
TIcon& TXPButtonResources::ShieldIcon() { return gButtonSkins.Icon(kShieldSkin); }
bool TXPButtonResources::Loaded() { return gButtonSkins.Loaded(); }

bool WinXPButtonsStartup() { return true; }
void WinXPButtonsShutdown() { gButtonSkins.Release(); }

// ---- TWinXPCustomButtonControl

TWinXPCustomButtonControl::TWinXPCustomButtonControl(TComponent* owner) : TXPCustomControl(owner) {
  SetControlStyle(ControlStyle() | csClickEvents | csDoubleClicks);
  SetTabStop(true);
}

// The wrap setting reaches the window as BS_MULTILINE, which CreateParams reads only at creation,
// so an existing window has to be made anew. Without a handle the value just waits for the first
// creation.
void TWinXPCustomButtonControl::SetWordWrap(bool value) {
  if (value == FWordWrap) return;
  FWordWrap = value;
  if (HandleAllocated()) RecreateWnd();
}

void TWinXPCustomButtonControl::SetLookAndFeel(TXPLookAndFeel value) {
  if (value == FLookAndFeel) return;
  FLookAndFeel = value;
  Invalidate();
}

void TWinXPCustomButtonControl::CreateParams(TCreateParams& params) {
  TXPCustomControl::CreateParams(params);
  if (FWordWrap) params.Style |= BS_MULTILINE;
}

void TWinXPCustomButtonControl::SetPressed(bool value) {
  if (value == FPressed) return;
  FPressed = value;
  Invalidate();
}

void TWinXPCustomButtonControl::MouseDownAction(int, int) {
  FMouseDown = true;
  SetPressed(true);
}

void TWinXPCustomButtonControl::MouseMoveAction(int x, int y) {
  // Moves count only during a press that the mouse began; a Space press must not be let up by the
  // mouse passing over.
  if (!FMouseDown) return;
  RECT r = ClientRect();
  // Dragging off the control raises the face but leaves FMouseDown set, so dragging back on
  // presses it again.
  SetPressed(PtInRect(&r, POINT{x, y}) != 0);
}

void TWinXPCustomButtonControl::MouseUpAction() {
  FMouseDown = false;
  SetPressed(false);
}

// Ends a mouse press whose release will go elsewhere. A Space press does not depend on the capture
// and is left alone.
void TWinXPCustomButtonControl::CaptureLost() {
  if (FMouseDown) MouseUpAction();
}

// A press on an unfocused control first moves the focus, and only then goes on to the mouse
// handlers. FSpaceDown is set just for the length of that SetFocus call and must be cleared before
// the press is handled, or WMLButtonDown would ignore it.
void TWinXPCustomButtonControl::WndProc(TMessage& message) {
  bool press = message.Msg == WM_LBUTTONDOWN || message.Msg == WM_LBUTTONDBLCLK;
  if (press && HandleAllocated() && !Focused() && !(ComponentState() & csDesigning)) {
    // Focusing by mouse counts as Space held, so that a focus-driven check
    // (a radio button's CM_ENTER) does not act as well.
    FSpaceDown = true;
    TControlFreeWatch watch(*this);  // another control's OnExit may free this one
    ::SetFocus(Handle());
    if (watch.Freed()) return;
    FSpaceDown = false;
    // The focus may have been refused or passed on by an enter or exit handler; the press is then
    // dropped, so the control does not look pressed without having the focus.
    if (!Focused()) return;
  }
  // Our windows are no system buttons, but a reflected command while Space
  // is held would click twice.
  if (message.Msg == CN_COMMAND && FSpaceDown) return;
  TXPCustomControl::WndProc(message);
}

void TWinXPCustomButtonControl::WMLButtonDown(TMessage& message) {
  // While Space holds the control, a mouse press starts nothing, so the two ways of pressing never
  // overlap.
  if (!FSpaceDown) MouseDownAction(short(LOWORD(message.LParam)), short(HIWORD(message.LParam)));
  TVK_INHERITED(message);
}

void TWinXPCustomButtonControl::WMMouseMove(TMessage& message) {
  // The casts to short keep the sign. With the mouse captured, a point 5 pixels left of the
  // control arrives as 0xFFFB; read unsigned that would be 65531 instead of -5.
  MouseMoveAction(short(LOWORD(message.LParam)), short(HIWORD(message.LParam)));
  TVK_INHERITED(message);
}

void TWinXPCustomButtonControl::WMLButtonUp(TMessage& message) {
  // A release always ends a press the mouse began; one the mouse did not
  // begin leaves a Space press alone.
  if (FMouseDown || !FSpaceDown) MouseUpAction();
  TVK_INHERITED(message);  // the class library's click on a release inside
}

void TWinXPCustomButtonControl::WMLButtonDblClk(TMessage& message) {
  // A double click acts as a second click.
  Perform(WM_LBUTTONUP, message.WParam, message.LParam);
  // Windows sends the second press of a double click as WM_LBUTTONDBLCLK in place of
  // WM_LBUTTONDOWN. The up and down performed here end the first press and begin a new one, so
  // FMouseDown and derived handlers see an ordinary press.
  Perform(WM_LBUTTONDOWN, message.WParam, message.LParam);
  TVK_INHERITED(message);
}

void TWinXPCustomButtonControl::WMKeyDown(TMessage& message) {
  // Any key other than Space lets a Space press up. The later release of Space then finds FPressed
  // false and does not click, so another key cancels the press. Auto-repeat of Space changes
  // nothing, since SetPressed ignores an equal value.
  if (!FMouseDown) SetPressed(message.WParam == VK_SPACE);
  // Only Space holds the control; another key during a mouse press does not.
  FSpaceDown = FPressed && message.WParam == VK_SPACE;
  TVK_INHERITED(message);
}

void TWinXPCustomButtonControl::WMKeyUp(TMessage& message) {
  // Read before SetPressed(false) clears FPressed. The click itself comes last in the method,
  // after the state is reset, so nothing here touches the control once a handler that may free it
  // has run.
  bool byKeyboard = !FMouseDown && FPressed;
  if (!FMouseDown) SetPressed(false);
  FSpaceDown = false;
  TVK_INHERITED(message);
  if (byKeyboard) ClickAction();
}

void TWinXPCustomButtonControl::WMSetFocus(TMessage& message) {
  TVK_INHERITED(message);
  Invalidate();
}

void TWinXPCustomButtonControl::WMKillFocus(TMessage& message) {
  // Space held now goes to another control: its release never comes here.
  FSpaceDown = false;
  // A mouse press ends with the focus, as a system button's does: the mouse
  // is given back and the release clicks nothing, so what the release does
  // agrees with the face drawn up.
  if (FMouseDown) {
    TControlFreeWatch watch(*this);
    Perform(WM_CANCELMODE, 0, 0);
    if (watch.Freed()) return;
  }
  // Also raises a face held down by Space, which the branch above does not cover; with FPressed
  // false, a key release that still arrives clicks nothing.
  SetPressed(false);
  TVK_INHERITED(message);
  Invalidate();
}

// Serves both the enabled and the text change, as either one alters the face that has been
// painted.
void TWinXPCustomButtonControl::CMInvalidating(TMessage& message) {
  TVK_INHERITED(message);
  Invalidate();
}

void TWinXPCustomButtonControl::CMMouseEnter(TMessage& message) {
  FHot = true;
  TVK_INHERITED(message);
  Invalidate();
}

void TWinXPCustomButtonControl::CMMouseLeave(TMessage& message) {
  FHot = false;
  TVK_INHERITED(message);
  Invalidate();
}

void TWinXPCustomButtonControl::CNCommand(TMessage& message) {
  // The high word is the notification code, and 0 is BN_CLICKED; notifications such as focus
  // changes must not click.
  if (HIWORD(message.WParam) == 0) Click();
}

TVK_MESSAGE_MAP(TWinXPCustomButtonControl, {WM_LBUTTONDOWN, &TWinXPCustomButtonControl::WMLButtonDown},
                {WM_MOUSEMOVE, &TWinXPCustomButtonControl::WMMouseMove},
                {WM_LBUTTONUP, &TWinXPCustomButtonControl::WMLButtonUp},
                {WM_LBUTTONDBLCLK, &TWinXPCustomButtonControl::WMLButtonDblClk},
                {WM_KEYDOWN, &TWinXPCustomButtonControl::WMKeyDown}, {WM_KEYUP, &TWinXPCustomButtonControl::WMKeyUp},
                {WM_SETFOCUS, &TWinXPCustomButtonControl::WMSetFocus},
                {WM_KILLFOCUS, &TWinXPCustomButtonControl::WMKillFocus},
                {CM_ENABLEDCHANGED, &TWinXPCustomButtonControl::CMInvalidating},
                {CM_TEXTCHANGED, &TWinXPCustomButtonControl::CMInvalidating},
                {CM_MOUSEENTER, &TWinXPCustomButtonControl::CMMouseEnter},
                {CM_MOUSELEAVE, &TWinXPCustomButtonControl::CMMouseLeave},
                {CN_COMMAND, &TWinXPCustomButtonControl::CNCommand})

// ---- TWinXPCustomButton

TWinXPCustomButton::TWinXPCustomButton(TComponent* owner) : TWinXPCustomButtonControl(owner) {
  FCustomImage = std::make_unique<TAlphaBitmap>();
  // The callback holds a bare this, so the destructor takes it off before the members go. The
  // picture matters only to the custom look, hence the test before repainting.
  FCustomImage->OnChange = [this](TObject*) {
    if (FLookAndFeel == TXPLookAndFeel::xlfCustom) Invalidate();
  };
  SetColor(clBtnFace);
  SetBounds(Left(), Top(), 75, 25);
}

TWinXPCustomButton::~TWinXPCustomButton() { FCustomImage->OnChange = nullptr; }

// Does not return early on an equal value: the message makes the buttons work out FActive afresh
// in CMFocusChanged. Before there is a handle only FDefault is stored, and CreateWnd copies it to
// FActive.
void TWinXPCustomButton::SetDefault(bool value) {
  FDefault = value;
  if (!HandleAllocated()) return;
  if (TCustomForm* form = GetParentForm(this))
    form->Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(form->ActiveControl()));
}

void TWinXPCustomButton::SetStyle(TXPButtonStyle value) {
  if (value == FStyle) return;
  FStyle = value;
  Invalidate();
}

void TWinXPCustomButton::SetFrameColor(TColor value) {
  if (value == FFrameColor) return;
  FFrameColor = value;
  Invalidate();
}

void TWinXPCustomButton::CreateWnd() {
  TWinXPCustomButtonControl::CreateWnd();
  FActive = FDefault;
}

void TWinXPCustomButton::CMFocusChanged(TMessage& message) {
  // May be null when nothing has the focus; the casts then fail and FActive falls back to
  // FDefault. For example, with a default OK button, focusing Cancel makes Cancel active and OK
  // not; moving on to an edit field makes OK active again.
  auto* focused = reinterpret_cast<TWinControl*>(message.LParam);
  // A focused push button of the class library's is the one Enter presses as
  // well: the default button steps back for it, as for one of these.
  if (dynamic_cast<TWinXPCustomButton*>(focused) || dynamic_cast<TButton*>(focused))
    FActive = focused == this;
  else
    FActive = FDefault;
  Invalidate();
  TVK_INHERITED(message);
}

void TWinXPCustomButton::CMDialogKey(TMessage& message) {
  WORD key = WORD(message.WParam);
  // Only the three modifier keys are kept, so a held mouse button does not matter, while Alt+Enter
  // or Shift+Escape is passed on.
  TShiftState shift = KeyboardShiftState(message.LParam) & (ssShift | ssAlt | ssCtrl);
  // The button need not have the focus: FActive lets the default button answer Enter from another
  // control, and FCancel does the same for Escape.
  if (Enabled() && shift == 0 && ((key == VK_RETURN && FActive) || (key == VK_ESCAPE && FCancel))) {
    Click();
    message.Result = 1;
    return;
  }
  TVK_INHERITED(message);
}

void TWinXPCustomButton::CMDialogChar(TMessage& message) {
  auto c = wchar_t(message.WParam);
  // Worked out before SetFocus, which can change FActive on its way.
  const bool dialogKey = (c == L'\r' && FActive) || (c == 27 && FCancel);
  if (HasAccel(c) || (dialogKey && Enabled() && CanFocus())) {
    SetFocus();
    // The control left may keep the focus, for instance when its exit handler takes it back. Then
    // there is no click, but the character still counts as handled.
    if (Focused()) Click();
    message.Result = 1;
    return;
  }
  TVK_INHERITED(message);
}

void TWinXPCustomButton::Click() {
  // The form gets the modal result before OnClick runs, so a handler can still replace it, for
  // example to keep a dialog open.
  if (Enabled())
    if (TCustomForm* form = GetParentForm(this)) form->SetModalResult(FModalResult);
  TWinXPCustomButtonControl::Click();
}

int TWinXPCustomButton::GetThemeState(bool enabled, bool pressed, bool hot) {
  // Disabled comes first, then pressed, then hot. The default look shows only when none of these
  // applies, so a default button under the mouse is drawn hot.
  if (!enabled) return kPushDisabled;
  if (pressed) return kPushPressed;
  if (hot) return kPushHot;
  return FActive ? kPushDefaulted : kPushNormal;
}

RECT TWinXPCustomButton::GetFocusRect() {
  RECT r = ClientRect();
  InflateRect(&r, -3, -3);
  return r;
}

void TWinXPCustomButton::Paint() {
  TColor textColor = Enabled() ? Font().Color() : SubstGrayTextColor;
  // The Office style works only with the native look; with another look the button is drawn by
  // DrawButton whatever FStyle says.
  if (FLookAndFeel == TXPLookAndFeel::xlfNative && FStyle == TXPButtonStyle::xpbsOffice)
    DrawOfficeButton(textColor);
  else
    DrawButton(textColor, ClientRect(), true, FHot, FPressed, Enabled(), nullptr);
  if (HandleAllocated() && Focused()) {
    RECT focus = GetFocusRect();
    Canvas().Brush().SetStyle(TBrushStyle::bsClear);
    // DrawFocusRect builds its dotted pattern from the colours set in the DC, and drawing the
    // caption may have changed the text colour; black gives the same dots each time.
    SetTextColor(Canvas().Handle(), ColorToRGB(clBlack));
    ::DrawFocusRect(Canvas().Handle(), &focus);
  }
}

void TWinXPCustomButton::DrawOfficeButton(TColor textColor) {
  TColor pen = FFrameColor, brush = Color();
  if (!Enabled()) {
    pen = SubstBtnShadowColor;
    brush = SubstBtnHighlightColor;
  } else if (FPressed) {
    pen = FHotFrameColor;
    brush = FPressedColor;
  } else if (FHot) {
    pen = FHotFrameColor;
    brush = FHotColor;
  }
  HDC dc = Canvas().Handle();
  RECT r = ClientRect();
  // The frame is made from nested fills, each one pixel smaller on every side. A 75 by 25 button
  // is filled with the frame colour and then 73 by 23 with the face; when FActive is set, the face
  // shrinks to 71 by 21 and the frame becomes two pixels wide.
  SolidRect(dc, r, pen);
  InflateRect(&r, -1, -1);
  if (FActive) {
    SolidRect(dc, r, pen);
    InflateRect(&r, -1, -1);
  }
  SolidRect(dc, r, brush);
  DrawContent(r, textColor);
}

void TWinXPCustomButton::DrawButton(TColor textColor, RECT rect, bool withContent, bool, bool pressed, bool enabled,
                                    const RECT* clipRect) {
  HDC dc = Canvas().Handle();
  const TClipRect clip(dc, clipRect ? *clipRect : RECT{}, clipRect != nullptr);
  int mode = GetThemeMode();
  int state = GetCurrentThemeState();
  if (FLookAndFeel == TXPLookAndFeel::xlfCustom) {
    DrawParentBackground(*this, dc, &rect);
    if (!IsGraphicEmpty(FCustomImage.get())) {
      // The picture holds six equal cells along its longer side; a square one counts as vertical.
      // At 120 by 23 a cell is 20 wide and 23 high, and the pressed state (3, so k = 2) takes x
      // from 40 to 60.
      bool across = FCustomImage->Width() > FCustomImage->Height();
      int cw = across ? FCustomImage->Width() / 6 : FCustomImage->Width();
      int ch = across ? FCustomImage->Height() : FCustomImage->Height() / 6;
      int k = state - kPushNormal;
      RECT source = across ? RECT{k * cw, 0, k * cw + cw, ch} : RECT{0, k * ch, cw, k * ch + ch};
      DrawSkinBitmap(rect, RECT{4, 4, cw - 5, ch - 5}, source, dc, FCustomImage->Handle(), true);
    }
  } else if (mode == 0) {
    // The extra frame of the default button is drawn first and rect shrunk, so the classic edge
    // lies inside it.
    if (FActive) {
      SolidRect(dc, rect, kSystemColor | COLOR_WINDOWFRAME);
      InflateRect(&rect, -1, -1);
    }
    UINT flags = DFCS_BUTTONPUSH | DFCS_ADJUSTRECT;
    if (pressed) flags |= DFCS_PUSHED;
    if (!enabled) flags |= DFCS_INACTIVE;
    // DFCS_ADJUSTRECT makes the call shrink rect to the area within the edges, and DrawContent
    // below then lays out in what is left.
    DrawFrameControl(dc, &rect, DFC_BUTTON, flags);
  } else if (mode == 1) {
    DrawParentBackground(*this, dc, &rect);
    int k = state - kPushNormal;
    // Skin cells are 20 by 23 and stacked downwards in theme state order: pressed gives k = 2 and
    // so rows 46 to 69.
    DrawSkinBitmap(rect, RECT{8, 8, 11, 14}, RECT{0, 23 * k, 20, 23 * k + 23}, dc,
                   TXPButtonResources::PushButton().Handle(), true);
  } else if (auto theme = TThemeHandle::System(Handle(), L"BUTTON")) {
    {
      TSavedDC kept(dc);
      // Theme parts can have see-through edges, such as rounded corners. The parent is drawn under
      // them first, or old pixels would show there.
      if (IsThemeBackgroundPartiallyTransparent(theme, BP_PUSHBUTTON, state))
        DrawThemeParentBackground(Handle(), dc, &rect);
    }
    DrawThemeBackground(theme, dc, BP_PUSHBUTTON, state, &rect, nullptr);
  }
  if (withContent) DrawContent(rect, textColor);
}

void TWinXPCustomButton::DrawCaption(const RECT& rect, TColor color) {
  if (Caption().empty()) return;
  RECT r = ClientRect(), caption;
  InflateRect(&r, -3, -3);
  // Keeps a long caption three pixels clear of the client edge, whatever rectangle the layout
  // asked for.
  IntersectRect(&caption, &r, &rect);
  // The shift comes after the intersection, so the caption moves as a whole with the classic
  // pressed face and is not cut smaller.
  if (FPressed && GetThemeMode() == 0) OffsetRect(&caption, 1, 1);
  TXPDrawCaptionFlags flags = 0;
  if (!Enabled() && FStyle == TXPButtonStyle::xpbsWindows && FLookAndFeel == TXPLookAndFeel::xlfNative)
    flags |= dcfSunkenDisabled;
  if (FWordWrap) flags |= dcfMultiline;
  if (SmoothDraw()) flags |= dcfSmoothText;
  DrawXPCaption(Canvas(), caption, Caption(), Font(), color, TAlignment::taCenter, TTextLayout::tlCenter, flags,
                TEllipsisPosition::epNone, 100);
}

TVK_MESSAGE_MAP(TWinXPCustomButton, {CM_DIALOGCHAR, &TWinXPCustomButton::CMDialogChar},
                {CM_DIALOGKEY, &TWinXPCustomButton::CMDialogKey},
                {CM_FOCUSCHANGED, &TWinXPCustomButton::CMFocusChanged})

// ---- TXPCustomBitBtn

TXPCustomBitBtn::TXPCustomBitBtn(TComponent* owner) : TWinXPCustomButton(owner) {
  FGlyph = std::make_unique<TBitmap>();
  FGlyph->OnChange = [this](TObject*) { GlyphChanged(); };
}

TXPCustomBitBtn::~TXPCustomBitBtn() { FGlyph->OnChange = nullptr; }

void TXPCustomBitBtn::GlyphChanged() {
  // Guesses the number of cells from the shape: 32 by 16 is 2 cells, 64 by 16 is 4, and 80 by 16
  // would be 5 and so counts as 1. A width that is no multiple of the height leaves the earlier
  // number in place, and a height of 0 never reaches the division.
  if (FGlyph->Height() != 0 && FGlyph->Width() % FGlyph->Height() == 0) {
    // A strip holds at most four square cells; a wider picture is no strip
    // and shows whole, as one glyph, never cut to a quarter.
    const int cells = FGlyph->Width() / FGlyph->Height();
    FNumGlyphs = cells >= 1 && cells <= 4 ? cells : 1;
  }
  // A glyph put in by SetKind is part of the kind. Marking it as modified would make Kind() turn
  // to bkCustom at once.
  if (!FSettingKind) FModifiedGlyph = true;
  Invalidate();
}

void TXPCustomBitBtn::SetLayout(TButtonLayout value) {
  if (value == FLayout) return;
  FLayout = value;
  Invalidate();
}

void TXPCustomBitBtn::SetMargin(int value) {
  if (value < -1) return;  // -1 is centred; a value below it means nothing and is ignored
  value = ClampSize(value, -1);
  if (value == FMargin) return;
  FMargin = value;
  Invalidate();
}

void TXPCustomBitBtn::SetSpacing(int value) {
  value = ClampSize(value, -1);  // -1: centred between glyph and edge
  if (value == FSpacing) return;
  FSpacing = value;
  Invalidate();
}

void TXPCustomBitBtn::SetNumGlyphs(int value) {
  // The lower bound also protects DrawContent, which divides the glyph width by this number.
  value = std::clamp(value, 1, 4);
  if (value == FNumGlyphs) return;
  FNumGlyphs = value;
  FModifiedGlyph = true;
  Invalidate();
}

void TXPCustomBitBtn::SetShowShieldIcon(bool value) {
  if (value == FShowShieldIcon) return;
  FShowShieldIcon = value;
  Invalidate();
}

void TXPCustomBitBtn::SetPressed(bool value) { TWinXPCustomButton::SetPressed(value); }

// Reading the kind can change it: once a property the kind stands for, or the glyph, differs from
// its row, FKind drops to bkCustom and stays there even if the values are put back. The caption is
// not compared, so a reworded OK button is still bkOK.
TBitBtnKind TXPCustomBitBtn::Kind() {
  if (FKind != TBitBtnKind::bkCustom) {
    const TBitBtnKindRow& row = BitBtnKindRow(FKind);
    if (row.Default != FDefault || row.Cancel != FCancel || row.ModalResult != FModalResult || FModifiedGlyph)
      FKind = TBitBtnKind::bkCustom;
  }
  return FKind;
}

void TXPCustomBitBtn::SetKind(TBitBtnKind value) {
  if (value == FKind) return;
  // Going to bkCustom only drops the label; caption, glyph and modal result stay as they are.
  if (value == TBitBtnKind::bkCustom) {
    FKind = value;
    Invalidate();
    return;
  }
  const TBitBtnKindRow& row = BitBtnKindRow(value);
  // Through the setter: the default button of the form is worked out again at once.
  SetDefault(row.Default);
  SetCancel(row.Cancel);
  // While loading, a caption already read from the form is kept and only an empty one is filled
  // in; at other times the kind's caption replaces the old one.
  if (!Loading() || Caption().empty()) SetCaption(row.Caption);
  FModalResult = row.ModalResult;
  FSettingKind = true;
  try {
    FGlyph->Assign(TXPButtonResources::BitBtnGlyph(value));
  } catch (...) {
    // Left set, the flag would hide every later glyph change from Kind(), so it is cleared on the
    // way out of a failed Assign as well.
    FSettingKind = false;
    throw;
  }
  FSettingKind = false;
  // Set after Assign, whose change notice has just guessed a number of its own in GlyphChanged.
  // Two cells stand for normal and disabled.
  FNumGlyphs = 2;
  FModifiedGlyph = false;
  FKind = value;
  Invalidate();
}

void TXPCustomBitBtn::Click() {
  // Asks Kind() and not FKind, so a Close button whose modal result has been changed clicks like
  // any other. A true Close button on a form closes it and returns, without setting a modal result
  // or raising OnClick.
  TBitBtnKind kind = Kind();
  if (kind == TBitBtnKind::bkClose) {
    if (TCustomForm* form = GetParentForm(this)) {
      form->Close();
      return;
    }
  }
  // Help has no help system to show here: it clicks as any other kind.
  TWinXPCustomButton::Click();
}

int TXPCustomBitBtn::GetGlyphIndex() {
  // The cells are normal, disabled, pressed. A picture with too few falls back to the first: with
  // 2 cells, pressed gives index 2, and as 2 + 1 > 2 the result is 0.
  int index = !Enabled() ? 1 : (FPressed ? 2 : 0);
  return index + 1 > FNumGlyphs ? 0 : index;
}

void TXPCustomBitBtn::DrawContent(const RECT& rect, TColor color) {
  POINT glyphSize{0, 0};
  bool shield = false;
  // A glyph of the button's own wins over the shield, which is used only when there is no glyph.
  if (!FGlyph->Empty() && FGlyph->Width() > 0) {
    glyphSize = POINT{FGlyph->Width() / FNumGlyphs, FGlyph->Height()};
  } else if (FShowShieldIcon && IsVistaOrLater()) {
    glyphSize = POINT{GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON)};
    shield = true;
  }
  TXPDrawCaptionFlags flags = 0;
  if (FWordWrap) flags |= dcfMultiline;
  if (SmoothDraw()) flags |= dcfSmoothText;
  POINT glyphPos{};
  RECT textRect{};
  CalcGlyphCaptionLayout(Canvas(), rect, Font(), Caption(), glyphSize, FLayout, FMargin, FSpacing, flags, glyphPos,
                         textRect);
  // Moves the glyph alone; DrawCaption shifts the text by its own rule.
  if (ShiftWhenPressed() && FPressed) {
    glyphPos.x += 1;
    glyphPos.y += 1;
  }
  HDC dc = Canvas().Handle();
  if (shield) {
    TIcon& icon = TXPButtonResources::ShieldIcon();
    if (!icon.Empty()) {
      if (Enabled()) {
        DrawIconEx(dc, glyphPos.x, glyphPos.y, icon.Handle(), glyphSize.x, glyphSize.y, 0, nullptr, DI_NORMAL);
      } else {
        // DrawIconEx cannot fade an icon, so the disabled shield is first drawn on a
        // button-coloured bitmap and that is blended onto the button at a constant 128.
        TAlphaBitmap half;
        half.SetBackgroundColor(clBtnFace);
        half.SetWidth(glyphSize.x);
        half.SetHeight(glyphSize.y);
        half.Canvas().Brush().SetColor(clBtnFace);
        half.Canvas().FillRect(RECT{0, 0, glyphSize.x, glyphSize.y});
        DrawIconEx(half.Canvas().Handle(), 0, 0, icon.Handle(), glyphSize.x, glyphSize.y, 0, nullptr, DI_NORMAL);
        AlphaBlitConst(dc, glyphPos.x, glyphPos.y, glyphSize.x, glyphSize.y, half.Canvas().Handle(), 0, 0, 128, 0);
      }
    }
  } else if (glyphSize.x > 0) {
    int index = GetGlyphIndex();
    RECT glyphRect{glyphPos.x, glyphPos.y, glyphPos.x + glyphSize.x, glyphPos.y + glyphSize.y};
    TClipRect clip(dc, glyphRect);
    HDC source = FGlyph->Canvas().Handle();
    // The bottom left pixel of the glyph names its transparent colour, so pixels of that colour
    // anywhere in the picture are left out.
    TColor transparent = TColor(GetPixel(source, 0, FGlyph->Height() - 1));
    if (!Enabled() && FNumGlyphs < 2) {
      // No disabled cell: the glyph greyed, as much of it as shows.
      RECT shown{}, shows{};
      const RECT client = ClientRect();
      // The greying makes a bitmap of exactly this size, so it runs only when something of the
      // glyph really shows and shows is not empty.
      if (ShownBox(dc, shown) && IntersectRect(&shows, &glyphRect, &shown) && IntersectRect(&shows, &shows, &client))
        DrawGreyedGlyph(Canvas(), *FGlyph, glyphPos, shows, transparent);
    } else {
      TransparentBlit(dc, glyphPos.x, glyphPos.y, glyphSize.x, glyphSize.y, source, index * glyphSize.x, 0,
                      transparent);
    }
  }
  DrawCaption(textRect, color);
}

void TXPCustomBitBtn::BCMSetShield(TMessage& message) {
  SetShowShieldIcon(message.WParam != 0);
  message.Result = 1;
}

TVK_MESSAGE_MAP(TXPCustomBitBtn, {BCM_SETSHIELD, &TXPCustomBitBtn::BCMSetShield})

// ---- TXPCheckControl

TXPCheckControl::TXPCheckControl(TComponent* owner) : TWinXPCustomButtonControl(owner) {
  FCheckImage = std::make_unique<TPicture>();
  FCheckImage->OnChange = [this](TObject*) {
    if (FLookAndFeel == TXPLookAndFeel::xlfCustom) Invalidate();
  };
  SetColor(clWindow);
  SetBounds(Left(), Top(), 113, 17);
}

TXPCheckControl::~TXPCheckControl() { FCheckImage->OnChange = nullptr; }

void TXPCheckControl::SetAlignment(TLeftRight value) {
  if (value == FAlignment) return;
  FAlignment = value;
  Invalidate();
}

// A custom picture is a column of square cells, so its width serves as both sides of the mark.
// Otherwise the theme is asked, which needs a window; without one, or without a theme, the mark is
// 13 by 13.
POINT TXPCheckControl::GetCheckSize() {
  if (FLookAndFeel == TXPLookAndFeel::xlfCustom && !IsGraphicEmpty(FCheckImage->Graphic()))
    return POINT{FCheckImage->Width(), FCheckImage->Width()};
  if (GetThemeMode() == 2 && HandleAllocated()) {
    if (auto theme = TThemeHandle::System(Handle(), L"BUTTON")) {
      SIZE size{13, 13};
      TWindowDC dc(Handle());
      GetThemePartSize(theme, dc, GetThemePart(), GetThemeState(Enabled(), FPressed, FHot) - GetFirstThemeState() + 1,
                       nullptr, TS_TRUE, &size);
      return POINT{size.cx, size.cy};
    }
  }
  return POINT{13, 13};
}

void TXPCheckControl::CreateHandle() {
  // The window has to exist before the lines below: GetCheckSize asks the theme only with a
  // handle, and CMFontChanged does nothing without one, so earlier font changes are made up for
  // here.
  TWinXPCustomButtonControl::CreateHandle();
  POINT mark = GetCheckSize();
  if (Height() < mark.y + 4) SetHeight(mark.y + 4);
  Perform(CM_FONTCHANGED);
}

void TXPCheckControl::CMFontChanged(TMessage& message) {
  TVK_INHERITED(message);
  if (!HandleAllocated()) return;
  TMeasureCanvas canvas;
  canvas.Font().Assign(Font());
  // An empty caption is measured as "0", so the control still keeps the height of a text line. The
  // height only grows: a smaller font does not shrink the control.
  int h = canvas.TextHeight(RemoveAmpersands(Caption().empty() ? WideString(L"0") : Caption())) + 2;
  if (Height() < h) SetHeight(h);
}

void TXPCheckControl::Paint() {
  int mode = GetThemeMode();
  HDC dc = Canvas().Handle();
  RECT client = ClientRect();
  if (mode == 2)
    DrawThemeParentBackground(Handle(), dc, &client);
  else
    DrawParentBackground(*this, dc, nullptr);
  TColor textColor = Font().Color();
  if (!Enabled()) textColor = mode != 0 ? SubstBtnShadowColor : clGrayText;
  DrawCheck();
  DrawContent(Color(), textColor);
}

void TXPCheckControl::DrawCheck() {
  HDC dc = Canvas().Handle();
  POINT mark = GetCheckSize();
  // The alignment speaks of the text: right-justified text has the mark on its left.
  bool left = FAlignment == TLeftRight::taRightJustify;
  int x = left ? 0 : Width() - mark.x - 1;
  int y = (Height() - mark.y) / 2;
  int state = GetCurrentThemeState();
  int cell = state - GetFirstThemeState();
  int mode = GetThemeMode();
  if (FLookAndFeel == TXPLookAndFeel::xlfCustom && !IsGraphicEmpty(FCheckImage->Graphic())) {
    TClipRect clip(dc, RECT{x, y, x + mark.x, y + mark.y});
    int ch = mark.x;
    // The whole column is drawn, moved up until the wanted cell lies in the clip rectangle. With a
    // 13-pixel mark, a control 17 high and cell 2, top is 2 - 26 = -24, so cell 2 begins at 2,
    // where the clip does.
    int top = (Height() - ch) / 2 - ch * cell;
    FCheckImage->Graphic()->Draw(Canvas(), RECT{x, top, x + FCheckImage->Width(), top + FCheckImage->Height()});
  } else if (mode == 0) {
    POINT size;
    GetSystemCheckSize(size);
    RECT r{left ? 0 : Width() - size.x - 1, (Height() - size.y) / 2, 0, 0};
    r.right = r.left + size.x;
    r.bottom = r.top + size.y;
    DrawFrameControl(dc, &r, DFC_BUTTON, GetFrameControlState());
  } else if (mode == 1) {
    int sx = left ? 0 : Width() - 14;
    RECT dest{sx, (Height() - 13) / 2, sx + 13, (Height() - 13) / 2 + 13};
    DrawSkinBitmap(dest, RECT{0, 0, 13, 13}, RECT{0, 13 * cell, 13, 13 * cell + 13}, dc, GetSkinImage().Handle(), true);
  } else if (auto theme = TThemeHandle::System(Handle(), L"BUTTON")) {
    // Only the sides are narrowed to the mark; the full height is kept and the theme places the
    // mark within it.
    RECT r = ClientRect();
    if (left)
      r.right = r.left + mark.x;
    else
      r.left = r.right - mark.x;
    DrawThemeBackground(theme, dc, GetThemePart(), state, &r, nullptr);
  }
}

void TXPCheckControl::DrawContent(TColor, TColor textColor) {
  if (Caption().empty()) return;
  POINT mark = GetCheckSize();
  TXPDrawCaptionFlags flags = 0;
  if (FWordWrap) flags |= dcfMultiline;
  if (SmoothDraw()) flags |= dcfSmoothText;
  POINT glyphPos{};
  RECT textRect{};
  RECT client = ClientRect();
  bool left = FAlignment == TLeftRight::taRightJustify;
  CalcGlyphCaptionLayout(Canvas(), client, Font(), Caption(), mark,
                         left ? TButtonLayout::blGlyphLeft : TButtonLayout::blGlyphRight, 0, 3, flags, glyphPos,
                         textRect);
  // With the mark on the right, the text is moved to start at the left edge instead of beside the
  // mark.
  if (!left) OffsetRect(&textRect, -textRect.left, 0);
  RECT bounds = client, clipped;
  InflateRect(&bounds, -1, -1);
  IntersectRect(&clipped, &textRect, &bounds);
  if (HandleAllocated() && Focused() && FDrawFocusRect) flags |= dcfFocusRect;
  DrawXPCaption(Canvas(), clipped, Caption(), Font(), textColor, TAlignment::taLeftJustify, TTextLayout::tlCenter,
                flags, TEllipsisPosition::epNone, 100);
}

void TXPCheckControl::CMDialogChar(TMessage& message) {
  if (HasAccel(wchar_t(message.WParam))) {
    SetFocus();
    Toggle();
    message.Result = 1;
    return;
  }
  TVK_INHERITED(message);
}

// Replaces the base handling, which would call Click. A check box still raises OnClick, because
// SetState does so when the state changes.
void TXPCheckControl::CNCommand(TMessage& message) {
  if (HIWORD(message.WParam) == 0) Toggle();
}

TVK_MESSAGE_MAP(TXPCheckControl, {CM_FONTCHANGED, &TXPCheckControl::CMFontChanged},
                {CM_DIALOGCHAR, &TXPCheckControl::CMDialogChar}, {CN_COMMAND, &TXPCheckControl::CNCommand})

// ---- TXPCheckBox

void TXPCheckBox::Toggle() {
  // With FAllowGrayed the order is unchecked, grayed, checked, unchecked; without it the grayed
  // step is skipped. A box set to grayed by code goes on to checked either way.
  switch (FState) {
    case TCheckBoxState::cbUnchecked:
      SetState(FAllowGrayed ? TCheckBoxState::cbGrayed : TCheckBoxState::cbChecked);
      break;
    case TCheckBoxState::cbChecked: SetState(TCheckBoxState::cbUnchecked); break;
    case TCheckBoxState::cbGrayed: SetState(TCheckBoxState::cbChecked); break;
  }
}

void TXPCheckBox::SetState(TCheckBoxState value) {
  if (value == FState) return;
  FState = value;
  // Repainted before OnClick hears of it: a raising handler leaves the box showing its state.
  Invalidate();
  if (!IsUserAction()) {
    // OnClick may free the box (a choice that closes its form).
    TControlFreeWatch watch(*this);
    // Click normally begins by toggling, which would move on from the value just set; the flag
    // leaves only the event.
    FDisableToggle = true;
    try {
      Click();
    } catch (...) {
      if (!watch.Freed()) FDisableToggle = false;
      throw;
    }
    if (watch.Freed()) return;
    FDisableToggle = false;
  }
}

void TXPCheckBox::Click() {
  // Toggle below may come back here through SetState. The inner call returns at once, so one click
  // changes the state once and raises OnClick once.
  if (FInClick) return;
  FInClick = true;
  TControlFreeWatch watch(*this);
  try {
    if (!FDisableToggle) Toggle();
    if (!watch.Freed()) TXPCheckControl::Click();
  } catch (...) {
    if (!watch.Freed()) FInClick = false;
    throw;
  }
  if (!watch.Freed()) FInClick = false;
}

int TXPCheckBox::GetThemeState(bool enabled, bool pressed, bool hot) {
  // Theme states run in fours for unchecked, checked and grayed, in the order of the enum. Checked
  // and pressed gives 1 + 4 + 2 = 7, which is CBS_CHECKEDPRESSED.
  return CBS_UNCHECKEDNORMAL + 4 * int(FState) + MarkStateOffset(enabled, pressed, hot);
}

UINT TXPCheckBox::GetFrameControlState() {
  UINT state = DFCS_BUTTONCHECK | DFCS_ADJUSTRECT;
  if (FState != TCheckBoxState::cbUnchecked) state |= DFCS_CHECKED;
  if (FPressed) state |= DFCS_PUSHED;
  // The classic frame shows the grayed state as a checked box drawn inactive.
  if (!Enabled() || FState == TCheckBoxState::cbGrayed) state |= DFCS_INACTIVE;
  return state;
}

TAlphaImage& TXPCheckBox::GetSkinImage() { return TXPButtonResources::CheckBox(); }

// ---- TXPRadioButton

TXPRadioButton::TXPRadioButton(TComponent* owner) : TXPCheckControl(owner) { SetTabStop(false); }

void TXPRadioButton::SetGroupIndex(int value) {
  FGroupIndex = value;
  // Entering a group unchecked keeps it from having two checked buttons. While loading, the stored
  // check must survive, so it is left alone.
  if (!Loading()) SetChecked(false);
}

void TXPRadioButton::SetChecked(bool value) {
  if (value == FChecked) return;
  // Set before the siblings are told. They only get SetChecked(false), which neither unchecks
  // others nor raises OnClick, so the calls end there and only the newly checked button clicks.
  FChecked = value;
  SetTabStop(value);
  Invalidate();
  if (value && !Loading()) {
    UncheckSiblings();
    TControl::Click();
  }
}

void TXPRadioButton::UncheckSiblings() {
  if (!Parent()) return;
  for (int i = 0; i < Parent()->ControlCount(); ++i)
    if (auto* other = dynamic_cast<TXPRadioButton*>(Parent()->Controls(i));
        other && other != this && other->FGroupIndex == FGroupIndex)
      other->SetChecked(false);
}

void TXPRadioButton::Loaded() {
  TXPCheckControl::Loaded();
  // SetChecked leaves the siblings alone while loading, so the rule of one checked button per
  // group is applied here afterwards.
  if (FChecked) UncheckSiblings();
}

void TXPRadioButton::ClickAction() {
  if (!FChecked) TControl::Click();
}

void TXPRadioButton::WMLButtonDown(TMessage& message) {
  TVK_INHERITED(message);
  // The button checks itself on the press, not the release. When the press also brought the focus,
  // CMEnter has held back because FSpaceDown was set, so this is the one Toggle.
  Toggle();
}

void TXPRadioButton::CMEnter(TMessage& message) {
  TVK_INHERITED(message);
  if (!FSpaceDown) Toggle();
}

void TXPRadioButton::WMGetDlgCode(TMessage& message) {
  TVK_INHERITED(message);
  // Without this flag the dialog keyboard handling would take the arrow keys and WMKeyDown would
  // not see them; the flags already given are kept.
  message.Result |= DLGC_WANTARROWS;
}

void TXPRadioButton::WMKeyDown(TMessage& message) {
  const WORD key = WORD(message.WParam);
  if (key != VK_UP && key != VK_DOWN && key != VK_LEFT && key != VK_RIGHT) {
    TVK_INHERITED(message);
    return;
  }
  // Only the checked button of a group is a tab stop: the arrows reach the
  // others, and the one entered checks itself (CM_ENTER).
  message.Result = 0;
  if (TXPRadioButton* next = GroupNeighbour(key == VK_DOWN || key == VK_RIGHT)) next->SetFocus();
}

TXPRadioButton* TXPRadioButton::GroupNeighbour(bool forward) {
  TWinControl* parent = Parent();
  if (!parent) return nullptr;
  std::vector<TXPRadioButton*> group;
  for (int i = 0; i < parent->ControlCount(); ++i)
    if (auto* button = dynamic_cast<TXPRadioButton*>(parent->Controls(i)); button && button->FGroupIndex == FGroupIndex)
      group.push_back(button);
  // Neighbours follow the tab order, not the order of creation; a stable sort keeps the parent's
  // order among equal values.
  std::stable_sort(group.begin(), group.end(),
                   [](const TXPRadioButton* a, const TXPRadioButton* b) { return a->TabOrder() < b->TabOrder(); });
  const auto at = std::find(group.begin(), group.end(), this);
  if (at == group.end()) return nullptr;
  const std::size_t count = group.size(), self = std::size_t(at - group.begin());
  for (std::size_t step = 1; step < count; ++step) {
    // Goes round the ends of the group. Adding count keeps the unsigned subtraction from wrapping:
    // from button 0 of 3 going back, (0 + 3 - 1) % 3 = 2. Buttons that cannot take the focus are
    // passed over, and the search stops before it reaches this button again.
    TXPRadioButton* button = group[(forward ? self + step : self + count - step) % count];
    if (button->CanFocus()) return button;
  }
  return nullptr;
}

int TXPRadioButton::GetThemeState(bool enabled, bool pressed, bool hot) {
  // The same fours as for the check box, with two groups: checked and disabled gives 1 + 4 + 3 =
  // 8, which is RBS_CHECKEDDISABLED.
  return RBS_UNCHECKEDNORMAL + 4 * (FChecked ? 1 : 0) + MarkStateOffset(enabled, pressed, hot);
}

UINT TXPRadioButton::GetFrameControlState() {
  UINT state = DFCS_BUTTONRADIO | DFCS_ADJUSTRECT;
  if (FChecked) state |= DFCS_CHECKED;
  if (FPressed) state |= DFCS_PUSHED;
  if (!Enabled()) state |= DFCS_INACTIVE;
  return state;
}

TAlphaImage& TXPRadioButton::GetSkinImage() { return TXPButtonResources::RadioButton(); }

TVK_MESSAGE_MAP(TXPRadioButton, {WM_LBUTTONDOWN, &TXPRadioButton::WMLButtonDown}, {CM_ENTER, &TXPRadioButton::CMEnter},
                {WM_GETDLGCODE, &TXPRadioButton::WMGetDlgCode}, {WM_KEYDOWN, &TXPRadioButton::WMKeyDown})

}  // namespace tvk
