/*
 * Runs a pocket calculator whose current number lives in the display text rather than in a field:
 * each step reads it back through Value() and writes it through SetValue or WriteDisplayText.
 * Mouse and keyboard input are turned into a button kind, and ProcessCalculatorButton acts on it
 * using the pending operator, its left operand, the memory and the entry status. CalcLayout places
 * the buttons and resets that engine, so a resize also drops the memory and the pending operator.
 * Drawing goes through one bitmap shared by the calculators, which exists between
 * DxCalcUnitStartup and the matching DxCalcUnitShutdown.
 */
#include "dxCalc.h"

#include "Clipbrd.h"
#include "DateTimes.h"
#include "EditorsClassicResources.h"
#include "ResStrings.h"

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <memory>

namespace tvk {

using enum TdxCalcButtonKind;

namespace {

TResStringRec sdxCalcError(IDS_sdxCalcError);

// Shared by the calculators: DrawButton composes each button in Bitmap, and EnterErrorState shows
// ErrorText. Both are filled while RefCount is above zero.
struct TCalcUnitState {
  int RefCount = 0;
  std::unique_ptr<TBitmap> Bitmap;
  WideString ErrorText;
};

TCalcUnitState& CalcUnit() {
  static TCalcUnitState state;
  return state;
}

struct TCalcButtonRow {
  TdxCalcButtonKind Kind;
  const wchar_t* Caption;
  TColor Color;
};

// CalcLayout finds the button through Kind, so the order of rows is free. A kind without a row
// would still compile, but the zero-filled row left over has a null Caption and the Kind of
// cbBack, so a new kind needs its row here.
constexpr TCalcButtonRow kCalcButtons[kCalcButtonCount] = {
    {cbBack, L"Back", clMaroon}, {cbCancel, L"CE", clMaroon}, {cbClear, L"C", clMaroon},
    {cbMC, L"MC", clRed},        {cbMR, L"MR", clRed},        {cbMS, L"MS", clRed},
    {cbMP, L"M+", clRed},        {cbNum0, L"0", clBlue},      {cbNum1, L"1", clBlue},
    {cbNum2, L"2", clBlue},      {cbNum3, L"3", clBlue},      {cbNum4, L"4", clBlue},
    {cbNum5, L"5", clBlue},      {cbNum6, L"6", clBlue},      {cbNum7, L"7", clBlue},
    {cbNum8, L"8", clBlue},      {cbNum9, L"9", clBlue},      {cbSign, L"+/-", clBlue},
    {cbDecimal, L",", clBlue},   {cbDiv, L"/", clRed},        {cbMul, L"*", clRed},
    {cbSub, L"-", clRed},        {cbAdd, L"+", clRed},        {cbSqrt, L"sqrt", clNavy},
    {cbPercent, L"%", clNavy},   {cbRev, L"1/x", clNavy},     {cbEqual, L"=", clRed},
};

// Grid places: row 1..4 and column 0..4 (column -1: the memory column).
struct TCalcGridPlace {
  TdxCalcButtonKind Kind;
  int Row;
  int Column;
};

// Back, CE and C are absent because they are wider than the grid's cells; CalcLayout places them
// in the top row by itself.
constexpr TCalcGridPlace kCalcGrid[] = {
    {cbMC, 1, -1},    {cbMR, 2, -1},      {cbMS, 3, -1},      {cbMP, 4, -1},   {cbNum7, 1, 0}, {cbNum8, 1, 1},
    {cbNum9, 1, 2},   {cbNum4, 2, 0},     {cbNum5, 2, 1},     {cbNum6, 2, 2},  {cbNum1, 3, 0}, {cbNum2, 3, 1},
    {cbNum3, 3, 2},   {cbNum0, 4, 0},     {cbSign, 4, 1},     {cbDecimal, 4, 2}, {cbDiv, 1, 3}, {cbMul, 2, 3},
    {cbSub, 3, 3},    {cbAdd, 4, 3},      {cbSqrt, 1, 4},     {cbPercent, 2, 4}, {cbRev, 3, 4}, {cbEqual, 4, 4},
};

// One keyboard shortcut. Digits and operator signs are not listed, as they arrive as characters
// through GetButtonKindChar.
struct TCalcKeyRow {
  WORD Key;
  int CtrlRule;  // -1 without Ctrl, 0 any, 1 with Ctrl
  TdxCalcButtonKind Kind;
};

// The first matching row wins. 'R' has two rows told apart by Ctrl: Ctrl+R recalls the memory and
// plain R takes the reciprocal. 'C' clears only without Ctrl, which leaves Ctrl+C to the copying
// in KeyPress.
constexpr TCalcKeyRow kCalcKeys[] = {
    {VK_RETURN, 0, cbEqual}, {VK_ESCAPE, 0, cbClear}, {VK_DELETE, 0, cbCancel}, {'C', -1, cbClear},
    {'L', 1, cbMC},          {'R', 1, cbMR},          {'R', -1, cbRev},         {'M', 1, cbMS},
    {'P', 1, cbMP},          {VK_F9, 0, cbSign},
};

bool IsBinaryOperator(TdxCalcButtonKind kind) {
  return kind == cbDiv || kind == cbMul || kind == cbSub || kind == cbAdd;
}

// Relies on cbNum0 to cbNum9 standing next to each other and in order in the enumeration, as does
// the arithmetic that turns a kind into its digit and back.
bool IsDigitKind(TdxCalcButtonKind kind) { return kind >= cbNum0 && kind <= cbNum9; }

// Clears the key on the way out once the calculator was freed: the caller
// then acts on it no more.
template <class K>
struct TKeyStopWhenFreed {
  K& Key;
  const TControlFreeWatch& Watch;
  ~TKeyStopWhenFreed() {
    if (Watch.Freed()) Key = 0;
  }
};

// Whether a display shows its number with an exponent ("1E20", "2.5E-7").
bool HasExponent(const WideString& text) { return text.find_first_of(L"Ee") != WideString::npos; }

}  // namespace

const WideString& CalcErrorText() { return CalcUnit().ErrorText; }

// Every call counts, and the first one creates the bitmap and loads the text. Each call needs its
// own DxCalcUnitShutdown.
bool DxCalcUnitStartup() {
  TCalcUnitState& unit = CalcUnit();
  if (unit.RefCount++ == 0) {
    unit.Bitmap = std::make_unique<TBitmap>();
    unit.ErrorText = LoadResString(&sdxCalcError);
  }
  return true;
}

void DxCalcUnitShutdown() {
  TCalcUnitState& unit = CalcUnit();
  // A shutdown without a start-up is ignored, so the count cannot go below zero.
  if (unit.RefCount == 0 || --unit.RefCount > 0) return;
  unit.Bitmap.reset();
  unit.ErrorText.clear();
}

// The layout is done here without touching the display: CalcLayout and ResetEngine call neither
// ReadDisplayText nor WriteDisplayText, whose overrides in a descendant are not yet in force
// during this constructor.
TCustomdxCalculator::TCustomdxCalculator(TComponent* owner) : TdxInplacePopupControl(owner) {
  SetBounds(Left(), Top(), FCalcWidth, FCalcHeight);
  SetControlStyle(csCaptureMouse | csOpaque);
  SetColor(clBtnFace);
  SetCtl3D(false);
  SetTabStop(true);
  CalcLayout();
}

WideString TCustomdxCalculator::DisplayText() {
  WideString text;
  ReadDisplayText(text);
  return text;
}

// The display is the engine's store, so a result is carried on with the digits shown. With a
// precision of 13, the reciprocal of 3 shows thirteen 3s after the separator, and multiplying that
// by 3 gives 0.9999999999999 rather than 1.
long double TCustomdxCalculator::Value() {
  // The display holds the error text then, which is no number to parse.
  if (FStatus == csError) return 0;
  WideString text(TrimBlanks(DisplayText()));
  if (text.empty()) text = L"0";
  return StrToFloat(text);
}

void TCustomdxCalculator::SetValue(long double value) {
  // A result past the largest number is an error, as a division by zero is:
  // the display could not be read back.
  if (!std::isfinite(value)) {
    EnterErrorState();
    return;
  }
  // At least two significant digits are kept, even if FPrecision is set to 0 or 1.
  const WideString text = FloatToStrF(value, TFloatFormat::ffGeneral, std::max<int>(2, FPrecision), 0);
  // An unchanged text is neither written nor reported. Typed digits, the separator and Back write
  // the display directly, so they do not raise OnDisplayChange from here.
  if (text == DisplayText()) return;
  // The display's writing runs the program's handlers, which may free the calculator.
  TControlFreeWatch watch(*this);
  WriteDisplayText(text);
  if (!watch.Freed() && OnDisplayChange) CallHandler(OnDisplayChange, this);
}

// Starts a new number if the last step finished one: csFirst means the display shows a result or a
// starting value that typing replaces, csValid that a number is being entered. In csValid it does
// nothing, so the typing goes on with the text shown.
void TCustomdxCalculator::BeginEntry() {
  if (FStatus != csFirst) return;
  FStatus = csValid;
  WriteDisplayText(L"0");
}

void TCustomdxCalculator::EnterErrorState() {
  // Set before the text is written, so that a handler run by the writing and asking for Value()
  // gets 0 instead of having the error text parsed.
  FStatus = csError;
  TControlFreeWatch watch(*this);
  WriteDisplayText(CalcErrorText());
  if (watch.Freed()) return;
  if (FBeepOnError) MessageBeep(0);
  if (OnError) CallHandler(OnError, this);
}

// FOperand may keep its old value, because it is read only while a binary operator is pending and
// cbEqual stands for none. The display is left as it is; with csFirst the next digit replaces it.
void TCustomdxCalculator::ResetEngine() {
  FOperator = cbEqual;
  FStatus = csFirst;
  FMemory = 0;
  UpdateMemoryButtons();
}

void TCustomdxCalculator::UpdateMemoryButtons() {
  const bool empty = FMemory == 0;
  ButtonRef(cbMC).Grayed = empty;
  ButtonRef(cbMR).Grayed = empty;
  InvalidateButton(cbMC);
  InvalidateButton(cbMR);
}

void TCustomdxCalculator::InvalidateButton(TdxCalcButtonKind kind) {
  // cbNone has no entry in FButtons: its index is one past the last button. The check lets callers
  // pass FActiveButton without testing it.
  if (kind == cbNone || !HandleAllocated()) return;
  const RECT r = Button(kind).BtnRect;
  // No background erase is asked for, since DrawButton covers the button's whole rectangle.
  InvalidateRect(Handle(), &r, FALSE);
}

void TCustomdxCalculator::ProcessCalculatorButton(TdxCalcButtonKind kind) {
  // Every step below may run the program's handlers (the button's, the
  // display's, the result's), and any of them may free the calculator: each
  // step is followed by a look at the watch, and a freed calculator stops there.
  TControlFreeWatch watch(*this);
  if (OnButtonClick) CallHandler(OnButtonClick, this, kind);
  // OnButtonClick takes the kind by reference, so cbNone is tested after the call and not before
  // it.
  if (watch.Freed() || kind == cbNone) return;
  // In the error state only CE and C get through. Another button repeats the error, with its text,
  // beep and OnError.
  if (FStatus == csError && kind != cbCancel && kind != cbClear) {
    EnterErrorState();
    return;
  }
  const wchar_t separator = FormatSettings().DecimalSeparator;
  if (kind == cbDecimal) {
    BeginEntry();
    if (watch.Freed()) return;
    const WideString text = DisplayText();
    // A recalled number shown with an exponent would be no number with a separator after it.
    if (text.find(separator) == WideString::npos && !HasExponent(text)) WriteDisplayText(text + separator);
  } else if (IsDigitKind(kind)) {
    BeginEntry();
    if (watch.Freed()) return;
    WideString text = DisplayText();
    // A lone zero gives way to the first digit, so 0 then 5 shows "5" and not "05".
    if (text == L"0") text.clear();
    // The limit counts characters, the separator included, and allows for what stands up to and
    // including the first minus. With a precision of 13, a positive number may grow to 13
    // characters and "-1..." to 14.
    const std::size_t minus = text.find(L'-');
    const std::size_t limit =
        static_cast<std::size_t>(std::max<int>(2, FPrecision)) + (minus == WideString::npos ? 0 : minus + 1);
    const WideString entered = text + wchar_t(L'0' + (static_cast<int>(kind) - static_cast<int>(cbNum0)));
    // A digit that takes a recalled exponent past the largest number would leave no number to read.
    long double unused = 0;
    if (text.size() < limit && TryStrToFloat(entered, unused, FormatSettings()))
      WriteDisplayText(entered);
    else if (FBeepOnError)
      MessageBeep(0);
  } else if (kind == cbBack) {
    // Back on a finished result does not shorten it: BeginEntry puts "0" there first. On a number
    // being entered it drops the last character, so "-5" passes through "-" and ends as "0".
    BeginEntry();
    if (watch.Freed()) return;
    const WideString text = DisplayText();
    WideString rest = text.size() <= 1 ? WideString() : text.substr(0, text.size() - 1);
    // Back over an exponent's last digit takes what is left of it too: "1E" is no number.
    if (HasExponent(rest) && !iswdigit(rest.back())) rest.erase(rest.find_last_of(L"Ee"));
    if (rest.empty() || rest == L"-")
      WriteDisplayText(L"0");
    else
      WriteDisplayText(rest);
  } else if (kind == cbSign) {
    // The status stays as it was, so a number being entered can be typed on after the sign change.
    SetValue(-Value());
  } else if (kind == cbSqrt || kind == cbRev) {
    // With an operator pending the result counts as its second operand: 9, +, sqrt, = gives 9 + 3
    // = 12, although no digit followed the plus. Without one it is a finished result, which the
    // next digit replaces.
    FStatus = IsBinaryOperator(FOperator) ? csValid : csFirst;
    const long double value = Value();
    if (kind == cbSqrt) {
      if (value < 0)
        EnterErrorState();
      else
        SetValue(std::sqrt(value));
    } else if (value == 0) {
      EnterErrorState();
    } else {
      SetValue(1 / value);
    }
  } else if (IsBinaryOperator(kind) || kind == cbPercent || kind == cbEqual) {
    // A pending operator is worked out only if a second operand was entered, which gives
    // left-to-right order: 2 + 3 * 4 = first makes 5 at the "*", then 20. Pressing + and then *
    // without a number between them just replaces the operator.
    if (FStatus == csValid) {
      // Set before the calculation, because EnterErrorState may change it to csError and that has
      // to stay.
      FStatus = csFirst;
      long double x = Value();
      // After * or / the percentage is a plain fraction: 200 * 10 % is 200 * 0.1 = 20. After + or
      // - it is a share of the left operand: 200 + 10 % takes x = 200 * 10 / 100 = 20 and shows
      // 220.
      if (kind == cbPercent) {
        if (FOperator == cbDiv || FOperator == cbMul)
          x = x / 100;
        else if (FOperator == cbSub || FOperator == cbAdd)
          x = FOperand * x / 100;
      }
      switch (FOperator) {
        case cbDiv:
          if (x == 0)
            EnterErrorState();
          else
            SetValue(FOperand / x);
          break;
        case cbMul: SetValue(FOperand * x); break;
        case cbSub: SetValue(FOperand - x); break;
        case cbAdd: SetValue(FOperand + x); break;
        // After cbEqual or cbPercent nothing is pending, and the number entered simply stays in
        // the display as the next left operand.
        default: break;
      }
      if (watch.Freed()) return;
    }
    FOperator = kind;
    // Read back from the display, so the next step starts from the rounded number shown. After an
    // error Value() gives 0.
    FOperand = Value();
    if ((kind == cbPercent || kind == cbEqual) && OnResult) CallHandler(OnResult, this);
  } else if (kind == cbCancel || kind == cbClear) {
    // The status leaves csError before SetValue. CE and C do the same here: both zero the display
    // and drop the pending operator, and both keep the memory.
    FStatus = csFirst;
    SetValue(0);
    if (watch.Freed()) return;
    FOperator = cbEqual;
  } else if (kind == cbMP || kind == cbMS) {
    // The stored number stays in the display, and the next digit starts a new one.
    FStatus = csFirst;
    FMemory = kind == cbMP ? FMemory + Value() : Value();
    UpdateMemoryButtons();
  } else if (kind == cbMR) {
    // Going through csFirst and BeginEntry ends in csValid, so the recalled number counts as an
    // entered operand: 2 + MR = adds the memory.
    FStatus = csFirst;
    BeginEntry();
    if (watch.Freed()) return;
    SetValue(FMemory);
  } else if (kind == cbMC) {
    FMemory = 0;
    UpdateMemoryButtons();
  }
}

// A point in the gap between two buttons gives cbNone. PtInRect leaves out a rectangle's right and
// bottom edges.
TdxCalcButtonKind TCustomdxCalculator::GetButtonKindAt(int x, int y) const {
  const POINT p{x, y};
  for (const TdxButtonInfo& button : FButtons)
    if (PtInRect(&button.BtnRect, p)) return button.Kind;
  return cbNone;
}

TdxCalcButtonKind TCustomdxCalculator::GetButtonKindChar(wchar_t ch) {
  if (ch >= L'0' && ch <= L'9') return static_cast<TdxCalcButtonKind>(static_cast<int>(cbNum0) + (ch - L'0'));
  // Tested ahead of the signs below, so the locale's separator wins if it is one of them. A point
  // typed where the separator is a comma gives cbNone.
  if (ch == FormatSettings().DecimalSeparator) return cbDecimal;
  switch (ch) {
    case L'+': return cbAdd;
    case L'-': return cbSub;
    case L'*': return cbMul;
    case L'/': return cbDiv;
    case L'%': return cbPercent;
    case L'=': return cbEqual;
    case L'@': return cbSqrt;
    case L'\b': return cbBack;
    default: return cbNone;
  }
}

TdxCalcButtonKind TCustomdxCalculator::GetButtonKindKey(WORD key, TShiftState shift) {
  const bool ctrl = (shift & ssCtrl) != 0;
  for (const TCalcKeyRow& row : kCalcKeys)
    if (row.Key == key && (row.CtrlRule == 0 || (row.CtrlRule > 0) == ctrl)) return row.Kind;
  return cbNone;
}

void TCustomdxCalculator::CopyToClipboard() { Clipboard().SetAsText(DisplayText()); }

void TCustomdxCalculator::PasteFromClipboard() {
  if (!Clipboard().HasFormat(CF_TEXT)) return;
  WideString text = Clipboard().AsText();
  const WideString& currency = FormatSettings().CurrencyString;
  // An empty currency string would be found at every position without anything being erased, and
  // the loop would not end.
  if (!currency.empty())
    for (std::size_t at = text.find(currency); at != WideString::npos; at = text.find(currency, at))
      text.erase(at, currency.size());
  long double value = 0;
  if (TryStrToFloat(TrimBlanks(text), value, FormatSettings())) {
    SetValue(value);
    // Marks the pasted number as entered, so a pending operator takes it as its second operand.
    FStatus = csValid;
  } else {
    SetValue(0);
  }
}

void TCustomdxCalculator::SetButtonStyle(TdxButtonStyle value) {
  if (value == FButtonStyle) return;
  FButtonStyle = value;
  Invalidate();
}

void TCustomdxCalculator::SetButtonFrameVisible(bool value) {
  if (value == FButtonFrameVisible) return;
  FButtonFrameVisible = value;
  Invalidate();
}

void TCustomdxCalculator::SetFocusRectVisible(bool value) {
  if (value == FFocusRectVisible) return;
  FFocusRectVisible = value;
  Invalidate();
}

// With the starting metrics (gaps 4, buttons 28 by 22, large ones 47) the memory column spans 4 to
// 32 and the grid starts at 44. "7" then lies at 44, 30 to 72, 52, and "=" ends at 200, 130.
void TCustomdxCalculator::CalcLayout() {
  const int x = FCalcXOfs, y = FCalcYOfs, w = FCalcBtnWidth, h = FCalcBtnHeight, large = FCalcLargeBtnWidth;
  const int gridLeft = x + w + 2 * x + 4;
  for (const TCalcButtonRow& row : kCalcButtons) {
    TdxButtonInfo& button = ButtonRef(row.Kind);
    // Also wipes Down and Grayed; ResetEngine at the end grays MC and MR again.
    button = TdxButtonInfo{};
    button.Kind = row.Kind;
    button.Text = row.Kind == cbDecimal ? WideString(1, FormatSettings().DecimalSeparator) : row.Caption;
    button.Text = button.Text.substr(0, 4);
    button.FontColor = row.Color;
  }
  for (const TCalcGridPlace& place : kCalcGrid) {
    RECT& r = ButtonRef(place.Kind).BtnRect;
    r.top = y + place.Row * (y + h);
    r.bottom = (place.Row + 1) * (y + h);
    r.left = place.Column < 0 ? x : gridLeft + place.Column * (x + w);
    r.right = place.Column < 0 ? x + w : r.left + w;
  }
  // The top row is built from right to left, flush with the right edge of "=": C from 153 to 200,
  // CE from 102 to 149 and Back from 51 to 98 at the starting metrics.
  const int clearRight = Button(cbEqual).BtnRect.right;
  ButtonRef(cbClear).BtnRect = RECT{clearRight - large, y, clearRight, y + h};
  const int cancelRight = clearRight - large - y;
  ButtonRef(cbCancel).BtnRect = RECT{cancelRight - large, y, cancelRight, y + h};
  const int backRight = cancelRight - large - y;
  ButtonRef(cbBack).BtnRect = RECT{backRight - large, y, backRight, y + h};
  ResetEngine();
}

void TCustomdxCalculator::CreateParams(TCreateParams& params) {
  TdxInplacePopupControl::CreateParams(params);
  params.Style |= WS_TABSTOP | WS_CLIPCHILDREN;
  // Without double-click messages the second of two quick clicks arrives as an ordinary button
  // press, so fast clicking on a digit enters it each time.
  params.WindowClassStyle &= ~static_cast<UINT>(CS_DBLCLKS);
  if (IsPopupControl())
    params.Style &= ~static_cast<DWORD>(WS_BORDER);
  else if (FBorderStyle == TdxCalcBorderStyle::bsSingle && Ctl3D())
    params.ExStyle |= WS_EX_CLIENTEDGE;
  else if (FBorderStyle == TdxCalcBorderStyle::bsSingle)
    params.Style |= WS_BORDER;
}

void TCustomdxCalculator::CMCtl3DChanged(TMessage& message) {
  TVK_INHERITED(message);
  // The border is the window's style.
  if (HandleAllocated() && FBorderStyle == TdxCalcBorderStyle::bsSingle) RecreateWnd();
}

// Draws the buttons first and fills only what is left of the client area, so no pixel is painted
// with the background and then again with a button. The canvas font and brush colour are set
// before the loop because DrawButton copies them.
void TCustomdxCalculator::Paint() {
  TCanvas& canvas = Canvas();
  HRGN rest = CreateRectRgn(0, 0, ClientWidth(), ClientHeight());
  canvas.Font().Assign(Font());
  if (FAutoFontSize) {
    canvas.Font().SetSize(FCalcFontSize);
    TFontStyles style = canvas.Font().Style();
    // Bold starts at size 10, which WMSize reaches at a button height of 27.
    style = FCalcFontSize >= 10 ? (style | fsBold) : (style & ~static_cast<TFontStyles>(fsBold));
    canvas.Font().SetStyle(style);
  }
  canvas.Brush().SetColor(Color());
  for (const TdxButtonInfo& button : FButtons) {
    // A skipped button stays in the region filled below, but it lies outside the clipping area, so
    // the fill does not show there.
    if (!RectVisible(canvas.Handle(), &button.BtnRect)) continue;
    DrawButton(button);
    HRGN cut = CreateRectRgnIndirect(&button.BtnRect);
    CombineRgn(rest, rest, cut, RGN_DIFF);
    DeleteObject(cut);
  }
  HBRUSH brush = CreateSolidBrush(ColorToRGB(Color()));
  FillRgn(canvas.Handle(), rest, brush);
  DeleteObject(brush);
  DeleteObject(rest);
}

// Composes the button in the shared bitmap and copies it over in one go, which avoids flicker. The
// bitmap grows to the largest button met and does not shrink, so only its top left w by h part is
// used.
void TCustomdxCalculator::DrawButton(const TdxButtonInfo& button) {
  TBitmap* bitmap = CalcUnit().Bitmap.get();
  if (!bitmap) return;
  const RECT& b = button.BtnRect;
  const int w = b.right - b.left, h = b.bottom - b.top;
  if (w <= 0 || h <= 0) return;
  if (bitmap->Width() < w || bitmap->Height() < h)
    bitmap->SetSize(std::max(bitmap->Width(), w), std::max(bitmap->Height(), h));
  TCanvas& bc = bitmap->Canvas();
  const bool down = button.Down && !button.Grayed;
  bc.Font().Assign(Canvas().Font());
  bc.Font().SetColor(button.Grayed ? clBtnShadow : button.FontColor);
  bc.Brush().SetColor(Canvas().Brush().Color());
  bc.Brush().SetStyle(TBrushStyle::bsSolid);
  RECT area{0, 0, w, h};
  bc.FillRect(area);
  HDC dc = bc.StateHandle();
  if (FButtonStyle == bsStandard) {
    RECT face = area;
    DrawFrameControl(dc, &face, DFC_BUTTON, DFCS_BUTTONPUSH | (down ? DFCS_PUSHED : 0));
  } else if (down || FButtonStyle != bsExtraFlat || button.Kind == FActiveButton) {
    RECT face = area;
    DrawEdge(dc, &face, down ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
  }
  RECT text{2, 2, w - 2, h - 2};
  // The left and top edges move by 2 while the right and bottom end where they were, so the
  // centred caption of a pressed button shifts by one pixel, as the frame below does.
  if (down) OffsetRect(&text, 2, 2), text.right -= 2, text.bottom -= 2;
  const UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_EXPANDTABS | DT_NOPREFIX;
  SetBkMode(dc, TRANSPARENT);
  // A disabled caption is drawn twice, light and one pixel lower right, then dark on top, which
  // makes it look engraved.
  if (!Enabled()) {
    RECT raised = text;
    OffsetRect(&raised, 1, 1);
    SetTextColor(dc, ColorToRGB(clBtnHighlight));
    DrawTextW(dc, button.Text.c_str(), -1, &raised, format);
    SetTextColor(dc, ColorToRGB(clBtnShadow));
  }
  DrawTextW(dc, button.Text.c_str(), -1, &text, format);
  if (FButtonFrameVisible) {
    RECT frame = area;
    InflateRect(&frame, -3, -3);
    if (down) OffsetRect(&frame, 1, 1);
    HPEN pen = CreatePen(PS_SOLID, 1, ColorToRGB(clBtnShadow));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    // The hollow brush keeps RoundRect from painting over the caption already drawn.
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    const int corner = frame.bottom - frame.top - 4;
    RoundRect(dc, frame.left, frame.top, frame.right, frame.bottom, corner, corner);
    // The old objects go back first, as a pen still selected into a device context must not be
    // deleted.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
  }
  Canvas().CopyRect(b, bc, area);
  // Drawn on the control after the copy: DrawFocusRect inverts pixels, so it needs a freshly drawn
  // button beneath it, or a second call would remove the rectangle.
  if (button.Kind == cbEqual && FFocusRectVisible && HandleAllocated() && GetFocus() == Handle()) {
    RECT focus = b;
    InflateRect(&focus, -3, -3);
    DrawFocusRect(Canvas().Handle(), &focus);
  }
}

// Shows the held button as down while the mouse is over it and as up while it is elsewhere. It
// repaints only when that changes.
void TCustomdxCalculator::TrackButton(int x, int y) {
  if (FDownButton == cbNone) return;
  TdxButtonInfo& button = ButtonRef(FDownButton);
  const POINT p{x, y};
  const bool over = PtInRect(&button.BtnRect, p) != FALSE;
  if (over == button.Down) return;
  button.Down = over;
  InvalidateButton(FDownButton);
}

void TCustomdxCalculator::StopTracking() {
  if (!FTracking) return;
  // The point -1, -1 lies outside the buttons, so the held one comes up and is repainted.
  TrackButton(-1, -1);
  // Cleared before the capture is released, so that a CaptureLost arising from the release finds
  // nothing left to stop.
  FTracking = false;
  SetMouseCapture(false);
  if (FDownButton != cbNone) ButtonRef(FDownButton).Down = false;
}

void TCustomdxCalculator::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  // The focus change runs the handlers of the control the focus leaves, which may free the calculator.
  TControlFreeWatch watch(*this);
  if (!IsPopup && CanFocus() && HandleAllocated() && GetFocus() != Handle()) SetFocus();
  if (watch.Freed()) return;
  // A handler of the focus the click brought may have hidden or disabled the
  // calculator: no button is pressed then, and the mouse it was given goes.
  const bool reachable = HandleAllocated() && IsWindowVisible(Handle()) && Enabled();
  if (!reachable && MouseCapture()) SetMouseCapture(false);
  if (button == TMouseButton::mbLeft && reachable) {
    const TdxCalcButtonKind kind = GetButtonKindAt(x, y);
    if (kind != cbNone) {
      SetMouseCapture(true);
      FTracking = true;
      // Has to be set before TrackButton, which does nothing while there is no held button. The
      // click itself counts in MouseUp.
      FDownButton = kind;
      TrackButton(x, y);
    }
  }
  TdxInplacePopupControl::MouseDown(button, shift, x, y);
}

void TCustomdxCalculator::MouseMove(TShiftState shift, int x, int y) {
  if (FTracking) {
    TrackButton(x, y);
  } else if (FButtonStyle == bsExtraFlat && Enabled()) {
    const TdxCalcButtonKind kind = GetButtonKindAt(x, y);
    if (kind != FActiveButton) {
      const TdxCalcButtonKind old = FActiveButton;
      FActiveButton = kind;
      InvalidateButton(old);
      InvalidateButton(kind);
    }
  }
  TdxInplacePopupControl::MouseMove(shift, x, y);
}

void TCustomdxCalculator::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  const TdxCalcButtonKind kind = FDownButton;
  // Read before StopTracking, which lifts the button. A release away from the pressed button
  // therefore does not count, and the release of another mouse button ends the press without
  // counting it.
  const bool counted = FTracking && kind != cbNone && Button(kind).Down;
  StopTracking();
  TControlFreeWatch watch(*this);
  if (counted && button == TMouseButton::mbLeft) ProcessCalculatorButton(kind);
  if (watch.Freed()) return;
  FDownButton = cbNone;
  TdxInplacePopupControl::MouseUp(button, shift, x, y);
}

void TCustomdxCalculator::PressKeyButton(TdxCalcButtonKind kind) {
  // A held key repeats its message, but its button is already FPressedButton, so it counts once
  // until released.
  if (kind == cbNone || kind == FPressedButton) return;
  ReleaseKeyButton();
  ButtonRef(kind).Down = true;
  InvalidateButton(kind);
  // Paints the pressed look at once, before the calculation and its handlers run.
  if (HandleAllocated()) UpdateWindow(Handle());
  // Set before the processing, which may free the calculator; no member is used after it.
  FPressedButton = kind;
  // Back is left to KeyPress, which processes it for every repeated character, so holding the key
  // goes on deleting.
  if (kind != cbBack) ProcessCalculatorButton(kind);
}

void TCustomdxCalculator::ReleaseKeyButton() {
  if (FPressedButton == cbNone) return;
  ButtonRef(FPressedButton).Down = false;
  InvalidateButton(FPressedButton);
  FPressedButton = cbNone;
  if (HandleAllocated()) UpdateWindow(Handle());
}

void TCustomdxCalculator::KeyDown(WORD& key, TShiftState shift) {
  // The program's key handler and the display's writing may free the
  // calculator: the key then goes no further, here or in the caller.
  TControlFreeWatch watch(*this);
  // Declared after the watch and therefore destroyed before it, so the destructor can still ask
  // the watch on each way out.
  const TKeyStopWhenFreed stop{key, watch};
  TdxInplacePopupControl::KeyDown(key, shift);
  if (watch.Freed()) return;
  if (key == VK_INSERT && shift == ssShift)
    PasteFromClipboard();
  else if (key == VK_INSERT && shift == ssCtrl)
    CopyToClipboard();
  if (watch.Freed()) return;
  PressKeyButton(GetButtonKindKey(key, shift));
}

void TCustomdxCalculator::KeyPress(wchar_t& key) {
  TControlFreeWatch watch(*this);
  const TKeyStopWhenFreed stop{key, watch};
  TdxInplacePopupControl::KeyPress(key);
  if (watch.Freed()) return;
  // Ctrl+V and Ctrl+C arrive as the control characters 22 and 3.
  if (key == 22)
    PasteFromClipboard();
  else if (key == 3)
    CopyToClipboard();
  if (watch.Freed()) return;
  PressKeyButton(GetButtonKindChar(key));
  if (watch.Freed()) return;
  if (FPressedButton == cbBack) ProcessCalculatorButton(cbBack);
}

void TCustomdxCalculator::KeyUp(WORD& key, TShiftState shift) {
  (void)key;
  (void)shift;
  // Whichever key comes up, the button shown as pressed is let go.
  ReleaseKeyButton();
}

TVK_MESSAGE_MAP(TCustomdxCalculator, {WM_ERASEBKGND, &TCustomdxCalculator::WMEraseBkgnd},
                {WM_GETDLGCODE, &TCustomdxCalculator::WMGetDlgCode}, {WM_SIZE, &TCustomdxCalculator::WMSize},
                {WM_SETFOCUS, &TCustomdxCalculator::WMFocusChanged},
                {WM_KILLFOCUS, &TCustomdxCalculator::WMFocusChanged}, {WM_KEYUP, &TCustomdxCalculator::WMKeyUp},
                {CM_FONTCHANGED, &TCustomdxCalculator::CMRepaintChanged},
                {CM_ENABLEDCHANGED, &TCustomdxCalculator::CMRepaintChanged},
                {CM_MOUSELEAVE, &TCustomdxCalculator::CMMouseLeave},
                {CM_CTL3DCHANGED, &TCustomdxCalculator::CMCtl3DChanged})

void TCustomdxCalculator::WMEraseBkgnd(TMessage& message) {
  DefaultHandler(message);
  // Reports the background as done, since Paint fills the area around the buttons itself.
  message.Result = 1;
}

void TCustomdxCalculator::WMGetDlgCode(TMessage& message) { message.Result = DLGC_WANTARROWS; }

void TCustomdxCalculator::WMSize(TMessage& message) {
  // The program's OnResize may free the calculator.
  TControlFreeWatch watch(*this);
  TVK_INHERITED(message);
  if (watch.Freed()) return;
  // The size set below comes back here: the buttons are fitted to the size
  // asked, and fitted again to their own size they would shrink a step each time.
  if (FFittingSize) return;
  const int cw = ClientWidth(), ch = ClientHeight();
  if (cw <= 0 || ch <= 0) return;
  // The tighter of the two dimensions decides, with the width turned into a height by the 137 to
  // 207 proportion.
  const int a = std::min(ch, MulDiv(cw, 137, 207));
  auto span = [](int h) { return h * 5 + MulDiv(h, 4, 22) * 6; };
  // Grows the height from 22, the smallest used, while the next one comes nearer to the target. A
  // client area of 414 by 274 gives 274 as target: height 45 spans 273 and 46 would span 278, so
  // 45 is kept, and the calculator becomes 410 by 273.
  int h = 22;
  while (std::abs(span(h + 1) - a) < std::abs(span(h) - a)) ++h;
  FCalcBtnHeight = h;
  FCalcBtnWidth = MulDiv(h, 28, 22);
  FCalcXOfs = FCalcYOfs = MulDiv(h, 4, 22);
  FCalcLargeBtnWidth = MulDiv(FCalcBtnWidth, 17, 10);
  FCalcFontSize = MulDiv(h, 8, 22);
  FCalcHeight = 5 * h + 6 * FCalcYOfs;
  FCalcWidth = 6 * FCalcBtnWidth + 8 * FCalcXOfs + 4;
  CalcLayout();
  if (cw != FCalcWidth || ch != FCalcHeight) {
    TValueScope fitting(FFittingSize, true);
    // Width() - cw and Height() - ch are the border's share, which is added to the fitted client
    // size.
    SetBounds(Left(), Top(), Width() - cw + FCalcWidth, Height() - ch + FCalcHeight);
  }
  Invalidate();
}

void TCustomdxCalculator::WMFocusChanged(TMessage& message) {
  // A key held as the focus leaves comes up elsewhere: its button is let go
  // now, or the same key would count no more on return.
  if (message.Msg == WM_KILLFOCUS) ReleaseKeyButton();
  // The pop-up's hiding as the focus leaves runs handlers that may free it.
  TControlFreeWatch watch(*this);
  TVK_INHERITED(message);
  if (watch.Freed()) return;
  // The focus rectangle is drawn on "=", so that button alone needs repainting.
  InvalidateButton(cbEqual);
}

void TCustomdxCalculator::WMKeyUp(TMessage& message) {
  // The window's own handling only: the class library's would run KeyUp too.
  DefaultHandler(message);
  WORD key = static_cast<WORD>(message.WParam);
  KeyUp(key, KeyboardShiftState(message.LParam));
}

void TCustomdxCalculator::CMRepaintChanged(TMessage& message) {
  TVK_INHERITED(message);
  Invalidate();
}

void TCustomdxCalculator::CMMouseLeave(TMessage& message) {
  // The program's OnMouseLeave may free the calculator.
  TControlFreeWatch watch(*this);
  TVK_INHERITED(message);
  if (watch.Freed()) return;
  if (FButtonStyle != bsExtraFlat || !Enabled()) return;
  const TdxCalcButtonKind old = FActiveButton;
  FActiveButton = cbNone;
  InvalidateButton(old);
}

}  // namespace tvk
