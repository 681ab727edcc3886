/*
 * Draws a push button without a window of its own and keeps its pressed look in step with the
 * mouse. Mouse, capture and enabled-state handlers change FState, and Paint derives frame, offset
 * and text colour from it and from the flat and hover flags. Changes that affect the look call
 * Invalidate, so drawing is left to Paint. The click on a mouse release is left to the inherited
 * MouseUp, while an accelerator key calls Click directly.
 */
#include "Buttons.h"

#include "Messages.h"

namespace tvk {

namespace {
constexpr int kSpeedButtonSpacing = 4;  // between glyph and caption
}

TSpeedButton::TSpeedButton(TComponent* owner) : TGraphicControl(owner) {
  SetControlStyle(csCaptureMouse | csClickEvents | csDoubleClicks);
  SetBounds(0, 0, 23, 22);
}

void TSpeedButton::SetFlat(bool value) {
  if (FFlat == value) return;
  FFlat = value;
  Invalidate();
}

void TSpeedButton::SetMargin(int value) {
  // Any negative margin becomes -1, so Paint needs to test only for a value of 0 or more.
  value = ClampSize(value, -1);  // -1: centred
  if (FMargin == value) return;
  FMargin = value;
  Invalidate();
}

void TSpeedButton::SetGlyph(const TBitmap& glyph) {
  FGlyph.Assign(glyph);
  // Set again after each Assign, so that transparency does not depend on the bitmap passed in.
  FGlyph.SetTransparent(true);
  Invalidate();
}

void TSpeedButton::SetState(TButtonState value) {
  if (value == FState) return;
  FState = value;
  Invalidate();
}

TVK_MESSAGE_MAP(TSpeedButton, {CM_ENABLEDCHANGED, &TSpeedButton::CMEnabledChanged},
                {CM_MOUSEENTER, &TSpeedButton::CMMouseEnter}, {CM_MOUSELEAVE, &TSpeedButton::CMMouseLeave},
                {CM_DIALOGCHAR, &TSpeedButton::CMDialogChar})

void TSpeedButton::CMDialogChar(TMessage& message) {
  // A key that is not this button's accelerator leaves Result untouched; 1 reports it as handled.
  if (!HasAccel(wchar_t(message.WParam))) return;
  Click();
  message.Result = 1;
}

void TSpeedButton::CMEnabledChanged(TMessage& message) {
  // Replaces whatever state was there, so disabling a pressed button also ends its press.
  FState = Enabled() ? TButtonState::bsUp : TButtonState::bsDisabled;
  TVK_INHERITED(message);
  Invalidate();
}

void TSpeedButton::CMMouseEnter(TMessage& message) {
  TVK_INHERITED(message);
  FMouseInControl = true;
  // Hover changes the frame of a flat button alone, so a raised one is not redrawn.
  if (FFlat) Invalidate();
}

void TSpeedButton::CMMouseLeave(TMessage& message) {
  TVK_INHERITED(message);
  FMouseInControl = false;
  if (FFlat) Invalidate();
}

void TSpeedButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TGraphicControl::MouseDown(button, shift, x, y);
  // The program's OnMouseDown may have let another window take the mouse: the
  // press is over then, and the button shows none.
  if (button != TMouseButton::mbLeft || !Enabled() || !(ControlState() & csLButtonDown)) return;
  SetState(TButtonState::bsDown);
}

void TSpeedButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  // The button comes up before the inherited handler runs, so program code called from there no
  // longer finds it down.
  if (FState == TButtonState::bsDown) SetState(Enabled() ? TButtonState::bsUp : TButtonState::bsDisabled);
  TGraphicControl::MouseUp(button, shift, x, y);
}

void TSpeedButton::CaptureLost() {
  if (FState == TButtonState::bsDown) SetState(Enabled() ? TButtonState::bsUp : TButtonState::bsDisabled);
}

void TSpeedButton::Paint() {
  TCanvas& canvas = Canvas();
  HDC dc = canvas.Handle();
  RECT r{0, 0, Width(), Height()};
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  if (Down())
    DrawEdge(dc, &r, FFlat ? BDR_SUNKENOUTER : EDGE_SUNKEN, BF_RECT);
  else if (!FFlat || (FMouseInControl && Enabled()))
    DrawEdge(dc, &r, FFlat ? BDR_RAISEDINNER : EDGE_RAISED, BF_RECT);
  // Glyph and caption move one pixel right and down while pressed.
  const int shift = Down() ? 1 : 0;

  SIZE textSize{};
  const WideString& caption = Caption();
  HDC textDC = dc;
  // Selected before measuring, as DT_CALCRECT uses the font in the device context; the old font is
  // put back at the end.
  HGDIOBJ oldFont = SelectObject(dc, Font().Handle());
  if (!caption.empty()) {
    RECT measure{0, 0, 0, 0};
    DrawTextW(textDC, caption.c_str(), int(caption.size()), &measure, DT_CALCRECT | DT_SINGLELINE);
    textSize = SIZE{measure.right - measure.left, measure.bottom - measure.top};
  }
  const int glyphWidth = FGlyph.Empty() ? 0 : FGlyph.Width();
  const int glyphHeight = FGlyph.Empty() ? 0 : FGlyph.Height();
  const int spacing = glyphWidth && !caption.empty() ? kSpeedButtonSpacing : 0;
  const int total = glyphWidth + spacing + textSize.cx;
  // With width 100, a 16-pixel glyph and a 40-pixel caption, total is 16 + 4 + 40 = 60: the glyph
  // starts at 20 and the caption at 40, or at 21 and 41 while pressed. A margin of 6 puts the
  // glyph at 6 instead.
  const int x = (FMargin >= 0 ? FMargin : (Width() - total) / 2) + shift;
  if (glyphWidth) {
    RECT g{x, (Height() - glyphHeight) / 2 + shift, 0, 0};
    g.right = g.left + glyphWidth;
    g.bottom = g.top + glyphHeight;
    FGlyph.Draw(canvas, g);
  }
  if (!caption.empty()) {
    RECT t{x + glyphWidth + spacing, shift, Width(), Height() + shift};
    SetBkMode(textDC, TRANSPARENT);
    SetTextColor(textDC, GetSysColor(Enabled() ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    DrawTextW(textDC, caption.c_str(), int(caption.size()), &t, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
  }
  SelectObject(dc, oldFont);
}

}  // namespace tvk
