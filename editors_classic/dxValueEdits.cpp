/*
 * Implements the cell editors for numbers with spin buttons, times of day, currency amounts and
 * hyperlinks. The text in the control is the working state: key handlers filter what may be typed,
 * GetValue parses the text, and SetValue applies the limits and writes the text back. Limits that
 * are both 0 mean no limits. Arrow keys, spin buttons and the mouse wheel all set FStatePressed
 * and then call Spin, which reads that state for its direction. Setters that mark FStoredValues
 * record a user's choice, while their unmarked counterparts apply defaults, so that
 * RefreshDefaults replaces only what the user did not set.
 */
#include "dxValueEdits.h"

#include "Maths.h"
#include "Variants.h"
#include "Shell.h"
#include "dxGrDate.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <limits>

namespace tvk {

namespace {

// Judges the single character only. Whether it makes sense at its place is settled by
// IsValidAmountChar, which parses the text as it would become.
bool IsAmountSymbol(wchar_t key, wchar_t decimal, wchar_t thousand, bool thousands) {
  return key == L'+' || key == L'-' || (key >= L'0' && key <= L'9') || key == L'E' || key == L'e' ||
         key == decimal || (thousands && key == thousand);
}

// Digits after the decimal separator, up to an exponent that follows it.
int DecimalsAfterSeparator(const WideString& text, wchar_t decimal) {
  const std::size_t point = text.find(decimal);
  if (point == WideString::npos) return 0;
  int count = 0;
  // Stops at the exponent: "1.25E3" has 2 decimals, not 3.
  for (std::size_t i = point + 1; i < text.size() && text[i] != L'E' && text[i] != L'e'; ++i)
    if (text[i] >= L'0' && text[i] <= L'9') ++count;
  return count;
}

// A text that stops inside its exponent ("1E", "1E-") reads as the number
// that the next digit completes, so that an exponent can be typed.
WideString CompletedExponent(const WideString& text) {
  WideString t = text;
  // "1E-" becomes "1E-0" and "1E" becomes "1E0", both read as 1. The character before the sign
  // must be an E, so "5-" is passed on unchanged and is not made into a number.
  if (!t.empty() && (t.back() == L'+' || t.back() == L'-') && t.size() >= 2 &&
      (t[t.size() - 2] == L'E' || t[t.size() - 2] == L'e'))
    return t + L"0";
  if (!t.empty() && (t.back() == L'E' || t.back() == L'e')) return t + L"0";
  return t;
}

double Clamped(double value, double minValue, double maxValue) {
  if (minValue == 0 && maxValue == 0) return value;
  return std::min(std::max(value, minValue), maxValue);
}

// Value rounded halves to even, held at the ends of the 64-bit range; false for NaN.
bool HeldWhole(double value, std::int64_t& whole) {
  if (TryRound(value, whole)) return true;
  // NaN sets no number here, so callers give their variable a fallback beforehand: 0 in IntValue,
  // the ends of the 64-bit range in SetIntValue.
  if (std::isnan(value)) return false;
  whole = value > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  return true;
}

// Number moved by Step and rounded halves to even, worked in whole numbers so
// that no digit of Number is lost; false when the result, or the step itself,
// lies outside the 64-bit range.
bool SteppedWhole(std::int64_t number, double step, std::int64_t& result) {
  if (!std::isfinite(step)) return false;
  const double wholeStep = std::trunc(step);
  std::int64_t by = 0, sum = 0;
  if (!TryRound(wholeStep, by) || __builtin_add_overflow(number, by, &sum)) return false;
  // What is left of the step lies strictly between -1 and 1.
  const double fraction = step - wholeStep;
  // The fraction is rounded against the parity of the whole sum. Number 7 with step 0.5 is 7.5 and
  // becomes 8, since 7 is odd; number 6 gives 6.5 and stays 6; number 7 with step -0.5 is 6.5 and
  // becomes 6.
  const bool odd = (sum & 1) != 0;
  int last = 0;
  if (fraction > 0.5 || (fraction == 0.5 && odd)) last = 1;
  else if (fraction < -0.5 || (fraction == -0.5 && odd)) last = -1;
  return !__builtin_add_overflow(sum, std::int64_t(last), &result);
}

}  // namespace

// ---- spin

namespace {

// Display and Mask must describe the same layout, because the time editor finds the part under the
// caret by using the caret position as an index into Display.
struct TTimeFormatRow {
  const wchar_t* Display;
  const wchar_t* Mask;
};
// TimeFormatRow indexes this table with the enum's ordinal, so the rows must keep the order of
// TdxTimeEditFormat.
constexpr TTimeFormatRow kTimeFormats[] = {
    {L"hh:nn:ss", L"00:00:00;1;0"}, {L"hh:nn", L"00:00;1;0"}, {L"hh", L"00;1;0"}};

const TTimeFormatRow& TimeFormatRow(TdxTimeEditFormat format) { return kTimeFormats[static_cast<int>(format)]; }

void DrawSpinButton(HDC dc, const RECT& r, bool up, bool pressed, bool hot, const TdxEditViewData& vd) {
  RECT face = r;
  // The face is filled before the edges, since the hot-flat style draws no edge at rest.
  // BF_MIDDLE, left out below for transparent buttons, would paint over this fill.
  FillRect(dc, &face, vd.ButtonTransparence && !vd.Transparent && vd.Brush ? vd.Brush : GetSysColorBrush(COLOR_BTNFACE));
  switch (vd.ButtonStyle) {
    case btsFlat:
    case btsSimple:
      DrawEdge(dc, &face, pressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT | (vd.ButtonTransparence ? 0 : BF_MIDDLE));
      break;
    case btsHotFlat:
      if (pressed || hot) DrawEdge(dc, &face, pressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
      break;
    default:
      DrawEdge(dc, &face, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | (vd.ButtonTransparence ? 0 : BF_MIDDLE));
      break;
  }
  int h = (r.right - r.left - 2) / 2;
  // An odd base gives the arrow one middle pixel for its tip. For a button 17 wide and 10 high h
  // is 7, x is 5 and y is 2, so the upward arrow runs through (5,5), (8,2) and (11,5).
  if (h % 2 == 0) --h;
  if (h < 1) return;
  const int x = (r.left + r.right - h) / 2;
  const int y = (r.top + r.bottom - h / 2) / 2 - 1;
  POINT points[3];
  if (up)
    points[0] = {x, y + h / 2}, points[1] = {x + h / 2, y}, points[2] = {x + h - 1, y + h / 2};
  else
    points[0] = {x, y + 1}, points[1] = {x + h - 1, y + 1}, points[2] = {x + h / 2, y + h / 2 + 1};
  auto triangle = [&](int colour, int offset) {
    POINT p[3];
    for (int i = 0; i < 3; ++i) p[i] = POINT{points[i].x + offset, points[i].y + offset};
    HBRUSH brush = CreateSolidBrush(GetSysColor(colour));
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(colour));
    HGDIOBJ oldBrush = SelectObject(dc, brush), oldPen = SelectObject(dc, pen);
    ::Polygon(dc, p, 3);
    // The old objects go back first, as a brush or pen that is still selected must not be deleted.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
  };
  if (vd.Enabled) {
    triangle(COLOR_BTNTEXT, 0);
  } else {
    // The highlight, shifted by one pixel, goes first so that the shadow-coloured arrow covers it
    // and leaves only a light rim: the embossed look of a disabled button.
    triangle(COLOR_BTNHIGHLIGHT, 1);
    triangle(COLOR_BTNSHADOW, 0);
  }
}

}  // namespace

std::unique_ptr<TdxEditViewData> TdxInplaceSpinEditClass::CreateViewDataObject() const {
  return std::make_unique<TdxSpinEditViewData>();
}

// Gives 0 for a hidden button, which makes the callers' layout collapse by itself. An even scroll
// bar width of 16 becomes 15, then 14 in the flat styles. Layout, painting and hit testing all use
// this width, so the painted buttons are also the ones that react.
int TdxInplaceSpinEditClass::CalcSpinButtonWidth(const TdxEditViewData& viewData) {
  auto* spin = dynamic_cast<const TdxSpinEditViewData*>(&viewData);
  if (!spin || !spin->ShowButton) return 0;
  int width = GetSystemMetrics(SM_CXVSCROLL);
  if (width % 2 == 0) --width;
  width = std::max(width, 13);
  if (viewData.ButtonStyle == btsFlat || viewData.ButtonStyle == btsSimple) --width;
  return width;
}

void TdxInplaceSpinEditClass::CalcViewInfo(TdxEditViewData& viewData, bool autoSize, TdxEditViewInfo& viewInfo) const {
  TdxInplaceMaskEditClass::CalcViewInfo(viewData, autoSize, viewInfo);
  viewInfo.ClientBounds.right -= CalcSpinButtonWidth(viewData);
}

RECT TdxInplaceSpinEditClass::SpinButtonColumn(const TdxEditViewInfo& viewInfo, int width) {
  RECT r = viewInfo.BorderRect;
  AdjustRectByBorder(r, viewInfo, false);
  r.left = r.right - width;
  return r;
}

void TdxInplaceSpinEditClass::DrawBorder(HDC dc, const TdxEditViewInfo& viewInfo, TdxEditViewData& viewData) const {
  TdxInplaceMaskEditClass::DrawBorder(dc, viewInfo, viewData);
  auto* spin = dynamic_cast<TdxSpinEditViewData*>(&viewData);
  const int width = CalcSpinButtonWidth(viewData);
  if (!spin || width <= 0) return;
  const RECT column = SpinButtonColumn(viewInfo, width);
  // With an odd height the lower half gets the extra pixel: 21 rows split into 10 and 11.
  // WMNCHitTest splits the column by the same formula.
  const int middle = (column.top + column.bottom) / 2;
  const RECT upper{column.left, column.top, column.right, middle};
  const RECT lower{column.left, middle, column.right, column.bottom};
  // A half looks pressed only while it is also the active one, so a held button is drawn raised
  // when the pointer has left it.
  auto pressed = [&](TdxSpinButtonState half) { return spin->StatePressed == half && spin->StateActive == half; };
  DrawSpinButton(dc, upper, true, pressed(sbTopDown), spin->StateActive == sbTopDown, viewData);
  DrawSpinButton(dc, lower, false, pressed(sbBottomDown), spin->StateActive == sbBottomDown, viewData);
}

const TdxInplaceSpinEditClass& TdxInplaceSpinEditClass::Instance() {
  static const TdxInplaceSpinEditClass instance;
  return instance;
}

TdxInplaceSpinEdit::TdxInplaceSpinEdit(TComponent* owner) : TdxInplaceMaskEdit(owner) {
  SetControlStyle(ControlStyle() & ~static_cast<TControlStyle>(csSetCaption));
  SetText(L"0");
}

// Empty or unreadable text counts as the lower limit. GetValue and IntValue hand over to each
// other, but under opposite answers of HoldsWholeNumber, so they do not recurse endlessly;
// SetValue and SetIntValue share that arrangement.
double TdxInplaceSpinEdit::GetValue() {
  if (HoldsWholeNumber()) return static_cast<double>(IntValue());
  const WideString text = GetTextValue();
  if (text.empty()) return FMinValue;
  // A text without "," reads with "." too, through settings of its own.
  TFormatSettings settings = FormatSettings();
  // With a decimal comma in the settings, "1.5" still reads as 1.5, while "1,5" keeps to the
  // settings because it contains a comma.
  if (text.find(L',') == WideString::npos && settings.DecimalSeparator != L'.') settings.DecimalSeparator = L'.';
  long double value = 0;
  return TryStrToFloat(text, value, settings) ? static_cast<double>(value) : FMinValue;
}

std::int64_t TdxInplaceSpinEdit::IntValue() {
  std::int64_t value = 0;
  if (!HoldsWholeNumber()) {
    // A fractional value is cut towards zero: 2.9 gives 2 and -2.9 gives -2.
    HeldWhole(std::trunc(GetValue()), value);
    return value;
  }
  // The tree list and the inspector write whole numbers as 64-bit text.
  if (TryStrToInt64(GetTextValue(), value)) return value;
  value = 0;
  HeldWhole(std::trunc(FMinValue), value);
  return value;
}

bool TdxInplaceSpinEdit::IsValidNumberChar(wchar_t key) {
  // With typing disabled, control characters still pass except backspace, which would change the
  // text.
  if (!FEditorEnabled) return key < 32 && key != L'\b';
  return (key >= L'0' && key <= L'9') || key == L'+' || key == L'-' || key < 32 ||
         (FValueType == vtFloat && key == FormatSettings().DecimalSeparator);
}

void TdxInplaceSpinEdit::SetValue(double value) {
  if (HoldsWholeNumber()) {
    // Clamping before or after rounding gives the same whole number.
    std::int64_t whole = 0;
    // NaN leaves the text as it is. The limits are applied in SetIntValue, on whole numbers.
    if (HeldWhole(value, whole)) SetIntValue(whole);
    return;
  }
  // Limits that are equal but not 0 still hold: 5 and 5 force the value to 5.
  if (FMaxValue != FMinValue || FMinValue != 0) value = std::min(std::max(value, FMinValue), FMaxValue);
  const WideString text = FloatToStrF(value, TFloatFormat::ffGeneral, 15, 0);
  if (text != GetText()) SetText(text);
}

void TdxInplaceSpinEdit::SetIntValue(std::int64_t value) {
  if (!HoldsWholeNumber()) {
    SetValue(static_cast<double>(value));
    return;
  }
  if (FMaxValue != FMinValue || FMinValue != 0) {
    // The limits as whole numbers, so that the number is compared with all its digits.
    std::int64_t lower = std::numeric_limits<std::int64_t>::min(), upper = std::numeric_limits<std::int64_t>::max();
    HeldWhole(FMinValue, lower);
    HeldWhole(FMaxValue, upper);
    value = std::min(std::max(value, lower), upper);
  }
  const WideString text = IntToStr(value);
  if (text != GetText()) SetText(text);
}

// The cell's text is tried first because a double cannot hold every 64-bit number:
// 9007199254740993 would come back as 9007199254740992.
void TdxInplaceSpinEdit::SetCellNumber(const WideString& text, double number) {
  std::int64_t whole = 0;
  if (TryStrToInt64(text, whole))
    SetIntValue(whole);
  else
    SetValue(number);
}

Variant TdxInplaceSpinEdit::CellValue() {
  return FValueType == vtFloat ? Variant(GetValue()) : Variant(IntValue());
}

WideString TdxInplaceSpinEdit::CellText() {
  return FValueType == vtFloat ? FloatToStrF(GetValue(), TFloatFormat::ffGeneral, 15, 0) : IntToStr(IntValue());
}

// Reads the value and writes it back, which brings it under the current type and limits. An empty
// text would turn into the lower limit, so SetValueTypeInternal does not call this for one.
void TdxInplaceSpinEdit::ReapplyValue() {
  if (HoldsWholeNumber())
    SetIntValue(IntValue());
  else
    SetValue(GetValue());
}

void TdxInplaceSpinEdit::SetMaxValue(double value) {
  value = std::max(value, FMinValue);
  if (value == FMaxValue) return;
  FMaxValue = value;
  ReapplyValue();
}

// A limit cannot pass the other one. Starting from 0 and 0, SetMinValue(5) is cut to 0 and changes
// nothing, so a caller raises the maximum first or sets both through SetMinMax.
void TdxInplaceSpinEdit::SetMinValue(double value) {
  value = std::min(value, FMaxValue);
  if (value == FMinValue) return;
  FMinValue = value;
  ReapplyValue();
}

void TdxInplaceSpinEdit::SetMinMax(double minValue, double maxValue) {
  // Both limits change before the value is applied again, so the value never meets one new and one
  // old limit. A minimum above the maximum is lowered to it.
  FMinValue = minValue > maxValue ? maxValue : minValue;
  FMaxValue = maxValue;
  ReapplyValue();
}

void TdxInplaceSpinEdit::SetValueTypeInternal(TdxValueType value) {
  if (value == FValueType) return;
  FValueType = value;
  if (!GetTextValue().empty()) ReapplyValue();
}

void TdxInplaceSpinEdit::SetMinMaxValues(double minValue, double maxValue) {
  // The marks are set even when the values equal the defaults, so a later RefreshDefaults leaves
  // them alone.
  FStoredValues |= Bit(svMinValue) | Bit(svMaxValue);
  SetMinMax(minValue, maxValue);
}

void TdxInplaceSpinEdit::SetValueType(TdxValueType value) {
  FStoredValues |= Bit(svIsFloat);
  SetValueTypeInternal(value);
}

void TdxInplaceSpinEdit::RestoreDefaults() {
  TdxInplaceMaskEdit::RestoreDefaults();
  // The unmarked setters are used here, so that restored defaults do not count as the user's own
  // settings.
  SetMinMax(DefaultMinValue(), DefaultMaxValue());
  SetValueTypeInternal(DefaultValueType());
}

namespace {
// The limits a user did not set follow the editor's defaults again.
template <class Editor, class Stored>
void RefreshDefaultLimits(Editor& editor, Stored stored) {
  const bool maxStored = stored & Bit(svMaxValue), minStored = stored & Bit(svMinValue);
  // With neither limit stored, both change together; set one by one, an old limit could cut the
  // new one. With one stored, the other default is applied through its single setter and so stays
  // on the right side of the stored limit.
  if (!maxStored && !minStored) {
    editor.SetMinMax(editor.DefaultMinValue(), editor.DefaultMaxValue());
  } else {
    if (!maxStored) editor.SetMaxValue(editor.DefaultMaxValue());
    if (!minStored) editor.SetMinValue(editor.DefaultMinValue());
  }
}
}  // namespace

void TdxInplaceSpinEdit::RefreshDefaults() {
  TdxInplaceMaskEdit::RefreshDefaults();
  // The type comes before the limits, so the value is applied again in its new type.
  if (!(FStoredValues & Bit(svIsFloat))) SetValueTypeInternal(DefaultValueType());
  RefreshDefaultLimits(*this, FStoredValues);
}

void TdxInplaceSpinEdit::ValidateEdit() {
  TdxInplaceMaskEdit::ValidateEdit();
  // Text the user did not touch is not rewritten, so merely visiting a cell does not change a
  // number outside the limits.
  if (GetEditModified()) ReapplyValue();
}

bool TdxInplaceSpinEdit::HoldsCapture() { return HandleAllocated() && GetCapture() == Handle(); }

void TdxInplaceSpinEdit::RepaintButtons() {
  // The buttons lie in the non-client area, which InvalidateRect does not reach; a WM_NCPAINT with
  // 1 asks for the whole frame.
  if (HandleAllocated()) Perform(WM_NCPAINT, 1, 0);
}

void TdxInplaceSpinEdit::Spin() {
  if (!CanModify()) {
    MessageBeep(0);
    return;
  }
  if (!CanEditValue()) return;
  if (FStatePressed != sbNotDown) {
    // Taken before the step: its change handler may end the edit.
    const unsigned edit = EditMark();
    const double step = FStatePressed == sbTopDown ? GetIncrement() : -GetIncrement();
    if (HoldsWholeNumber()) {
      std::int64_t stepped = 0;
      // A step past either end of the range leaves the number as it is.
      if (!SteppedWhole(IntValue(), step, stepped)) return;
      SetIntValue(stepped);
    } else {
      // A step past the largest number leaves the number as it is, unless a limit takes it.
      const double stepped = GetValue() + step;
      const bool limited = FMaxValue != FMinValue || FMinValue != 0;
      if (std::isnan(stepped) || (std::isinf(stepped) && !limited)) return;
      SetValue(stepped);
    }
    // A handler that closed the editor, or moved it to another cell, ends the
    // press: the held button or key steps no cell from here on.
    if (!StillEdits(edit)) {
      StopSpin();
      StopRepeatTimer();
      return;
    }
    SetEditModified(true);
  }
}

void TdxInplaceSpinEdit::StopSpin() {
  if (FStatePressed == sbNotDown) return;
  // Cleared before the capture is released: ReleaseCapture sends WM_CAPTURECHANGED, whose handler
  // calls StopSpin again, and that call must find nothing left to do.
  FStatePressed = FStateActive = sbNotDown;
  if (HoldsCapture()) ReleaseCapture();
  RepaintButtons();
}

void TdxInplaceSpinEdit::StopRepeatTimer() {
  if (FTimer && HandleAllocated()) KillTimer(Handle(), kSpinRepeatTimer);
  FTimer = 0;
}

void TdxInplaceSpinEdit::SetSelected(bool value) {
  TdxInplaceMaskEdit::SetSelected(value);
  if (!value) FStateActive = sbNotDown;
}

std::unique_ptr<TdxEditViewData> TdxInplaceSpinEdit::CreateViewData(bool isPaintCopy) {
  auto vd = TdxInplaceMaskEdit::CreateViewData(isPaintCopy);
  if (auto* spin = dynamic_cast<TdxSpinEditViewData*>(vd.get())) {
    const TdxEditButtonTransparence t = Style().ButtonTransparence();
    spin->ShowButton = !(t == ebtHideAlways || (t == ebtHideInactive && !IsSelected()));
    spin->StatePressed = FStatePressed;
    // A key press has no pointer over a button and no capture, so its half is reported as active
    // and gets drawn pressed. A mouse press reports the half that hit testing found.
    spin->StateActive = FStatePressed != sbNotDown && !HoldsCapture() ? FStatePressed : FStateActive;
  }
  return vd;
}

// The condition matches the one in KeyDown. With FUseCtrlIncrement set, a plain arrow key does not
// step and therefore goes through to the edit control.
void TdxInplaceSpinEdit::DefaultHandler(TMessage& message) {
  // Up and Down step the value; the caret stays where it is.
  if (message.Msg == WM_KEYDOWN && (message.WParam == VK_UP || message.WParam == VK_DOWN) &&
      !(FUseCtrlIncrement && !(KeyboardShiftState() & ssCtrl)))
    return;
  TdxInplaceMaskEdit::DefaultHandler(message);
}

void TdxInplaceSpinEdit::KeyDown(WORD& key, TShiftState shift) {
  // Zeroing the key drops it, so keys that would edit have no effect while stepping still works.
  if (!FEditorEnabled && IsEditingKey(key, shift)) {
    key = 0;
    return;
  }
  if ((key == VK_UP || key == VK_DOWN) && !(FUseCtrlIncrement && !(shift & ssCtrl))) {
    // First: losing the capture ends a held button's press, which would end the key's too.
    if (HoldsCapture()) ReleaseCapture();
    FStatePressed = FStateActive = key == VK_UP ? sbTopDown : sbBottomDown;
    RepaintButtons();
    Spin();
    return;
  }
  TdxInplaceMaskEdit::KeyDown(key, shift);
}

void TdxInplaceSpinEdit::KeyUp(WORD& key, TShiftState shift) {
  if (key == VK_UP || key == VK_DOWN) StopSpin();
  TdxInplaceMaskEdit::KeyUp(key, shift);
}

void TdxInplaceSpinEdit::KeyPress(wchar_t& key) {
  // Both signs become the decimal separator before the check, so the point of a numeric keypad
  // works with a decimal comma.
  if (key == L'.' || key == L',') key = FormatSettings().DecimalSeparator;
  if ((key == L'\b' || key >= 32) && !IsValidNumberChar(key)) {
    key = 0;
    MessageBeep(0);
    return;
  }
  TdxInplaceMaskEdit::KeyPress(key);
}

TVK_MESSAGE_MAP(TdxInplaceSpinEdit, {WM_CANCELMODE, &TdxInplaceSpinEdit::WMStopSpin},
                {WM_CAPTURECHANGED, &TdxInplaceSpinEdit::WMStopSpin},
                {WM_LBUTTONUP, &TdxInplaceSpinEdit::WMStopSpin}, {WM_CUT, &TdxInplaceSpinEdit::WMEditCommand},
                {WM_PASTE, &TdxInplaceSpinEdit::WMEditCommand}, {WM_CLEAR, &TdxInplaceSpinEdit::WMEditCommand},
                {WM_KILLFOCUS, &TdxInplaceSpinEdit::WMKillFocus},
                {WM_MOUSEWHEEL, &TdxInplaceSpinEdit::WMMouseWheel},
                {WM_NCHITTEST, &TdxInplaceSpinEdit::WMNCHitTest},
                {WM_NCLBUTTONDOWN, &TdxInplaceSpinEdit::WMNCLButtonDown},
                {WM_NCLBUTTONDBLCLK, &TdxInplaceSpinEdit::WMNCLButtonDblClk},
                {WM_TIMER, &TdxInplaceSpinEdit::WMTimer})

void TdxInplaceSpinEdit::WMStopSpin(TMessage& message) {
  StopSpin();
  TVK_INHERITED(message);
}

void TdxInplaceSpinEdit::WMEditCommand(TMessage& message) {
  // With typing disabled, cut, paste and clear are dropped by not being passed on.
  if (FEditorEnabled) TVK_INHERITED(message);
}

void TdxInplaceSpinEdit::WMKillFocus(TMessage& message) {
  TVK_INHERITED(message);
  // The release of a key still held now goes to another window, so KeyUp would not come and the
  // half would stay drawn as pressed.
  if ((GetAsyncKeyState(VK_UP) & 0x8000) || (GetAsyncKeyState(VK_DOWN) & 0x8000)) StopSpin();
}

void TdxInplaceSpinEdit::WMMouseWheel(TMessage& message) {
  const TdxSpinButtonState saved = FStatePressed;
  // Spin takes its direction from FStatePressed, so the wheel borrows that field and puts it back.
  // Each message makes one step whatever its distance. The cast to short matters: a turn of -120
  // reads as 65416 without it and would step up.
  FStatePressed = static_cast<short>(HIWORD(message.WParam)) > 0 ? sbTopDown : sbBottomDown;
  Spin();
  FStatePressed = saved;
  message.Result = 0;
}

void TdxInplaceSpinEdit::WMNCHitTest(TMessage& message) {
  TVK_INHERITED(message);
  auto vd = CreateViewData(false);
  TdxEditViewInfo vi;
  EditClass().CalcViewInfo(*vd, false, vi);
  RECT window{};
  GetWindowRect(Handle(), &window);
  // The message carries screen coordinates, while the view info is relative to the window. The
  // GET_ macros keep the sign, which is negative on monitors left of or above the primary one.
  const POINT p{GET_X_LPARAM(message.LParam) - window.left, GET_Y_LPARAM(message.LParam) - window.top};
  const RECT column = TdxInplaceSpinEditClass::SpinButtonColumn(vi, TdxInplaceSpinEditClass::CalcSpinButtonWidth(*vd));
  const bool inside = PtInRect(&column, p) != FALSE;
  if ((ComponentState() & csDesigning) || !inside || (GetCapture() != nullptr && FStatePressed == sbNotDown)) {
    FStateActive = sbNotDown;
    return;
  }
  const TdxSpinButtonState half = p.y < (column.top + column.bottom) / 2 ? sbTopDown : sbBottomDown;
  // While one half is held, the other does not become active, so dragging across the middle does
  // not reverse the stepping.
  FStateActive = FStatePressed != sbNotDown && FStatePressed != half ? sbNotDown : half;
  // Reporting a border makes Windows send clicks here as non-client messages, which
  // WMNCLButtonDown handles, instead of placing the caret.
  message.Result = HTBORDER;
}

void TdxInplaceSpinEdit::WMNCLButtonDown(TMessage& message) {
  TVK_INHERITED(message);
  // FStateActive comes from the hit test Windows makes before the press; without an active half
  // the click is an ordinary border click.
  if (FStateActive == sbNotDown) return;
  FStatePressed = FStateActive;
  // With the capture, the release arrives as WM_LBUTTONUP even outside the window and ends the
  // press.
  SetCapture(Handle());
  RepaintButtons();
  // The first step comes at once, the second after 400 milliseconds, and WMTimer sets 100 for the
  // following ones.
  Spin();
  // Nothing repeats when the step's handler ended the press (it ended the edit).
  if (FStatePressed != sbNotDown) {
    if (FTimer)
      StopRepeatTimer();
    else
      FTimer = SetTimer(Handle(), kSpinRepeatTimer, 400, nullptr);
  }
  if (CanFocus() && GetFocus() != Handle()) SetFocus();
}

void TdxInplaceSpinEdit::WMNCLButtonDblClk(TMessage& message) {
  DefaultHandler(message);
  // Windows sends a double click in place of every second quick press, so it is replayed as a
  // press and release; otherwise fast clicking would lose steps. The old press and timer are ended
  // first, so the replayed press starts from a clean state.
  StopSpin();
  StopRepeatTimer();
  Perform(WM_NCLBUTTONDOWN, message.WParam, message.LParam);
  Perform(WM_NCLBUTTONUP, message.WParam, message.LParam);
}

void TdxInplaceSpinEdit::WMTimer(TMessage& message) {
  if (message.WParam != kSpinRepeatTimer) {
    TVK_INHERITED(message);
    return;
  }
  // The timer fires once per start and is set again only after the step, so a slow change handler
  // does not let ticks pile up.
  StopRepeatTimer();
  if (FStatePressed == sbNotDown || !HoldsCapture()) return;
  // When the pointer has left the held half no step is made, but the timer goes on, so stepping
  // resumes when it returns. A false answer from Step ends the repeat.
  if (FStatePressed == FStateActive && !FRepeatSteps.Step(*this, [this] { Spin(); })) return;
  // A release the step's handler let through ended the press: nothing repeats after it.
  if (FStatePressed != sbNotDown && HoldsCapture()) FTimer = SetTimer(Handle(), kSpinRepeatTimer, 100, nullptr);
}

// ---- time

TdxInplaceTimeEdit::TdxInplaceTimeEdit(TComponent* owner) : TdxInplaceSpinEdit(owner) {
  SetEditMask(TimeFormatRow(FTimeEditFormat).Mask);
  SetIgnoreMaskBlank(true);
}

int TdxInplaceTimeEdit::Caret() { return HandleAllocated() ? SelStart() : 0; }

wchar_t TdxInplaceTimeEdit::PartAtCaret() {
  WideString format = TimeFormatRow(FTimeEditFormat).Display;
  for (wchar_t& c : format) c = AsciiUpper(c);
  const int length = static_cast<int>(format.size());
  // Positions count from 1 here. In HH:NN:SS caret 4 is position 5, an N; caret 8 behind the text
  // is held at position 8, an S.
  const int p = std::min(Caret() + 1, length);
  auto at = [&](int index) { return index >= 1 && index <= length ? format[static_cast<std::size_t>(index - 1)] : L' '; };
  const wchar_t c = at(p);
  if (c == L'H' || c == L'N' || c == L'S') return c;
  // On a separator the part to its left counts: caret 2 is position 3, the colon, and answers H.
  return p < 2 ? at(1) : at(p - 1);
}

// The step depends on the caret: an hour, a minute or a second as a fraction of a day, so an hour
// is 1/24. Spin adds it to GetValue like any other increment.
double TdxInplaceTimeEdit::GetIncrement() {
  switch (PartAtCaret()) {
    case L'H': return EncodeTime(1, 0, 0, 0);
    case L'N': return EncodeTime(0, 1, 0, 0);
    case L'S': return EncodeTime(0, 0, 1, 0);
    default: return 0;
  }
}

double TdxInplaceTimeEdit::GetValue() {
  TDateTime time = 0;
  return TryStrToTime(GetTextValue(), time) ? time : 0;
}

bool TdxInplaceTimeEdit::IsValidNumberChar(wchar_t key) {
  const int caret = Caret();
  const WideString text = GetTextValue();
  // The checks go by caret position: the first hour digit is 0 to 2, the second 0 to 3 after a 2,
  // and the tens of minutes and seconds 0 to 5. Other places are left to the edit mask.
  if (caret == 0) return key >= L'0' && key <= L'2';
  if (caret == 1 && !text.empty() && text[0] == L'2') return key >= L'0' && key <= L'3';
  if ((caret == 3 && FTimeEditFormat != tfHour) || (caret == 6 && FTimeEditFormat == tfHourMinSec))
    return key >= L'0' && key <= L'5';
  return true;
}

void TdxInplaceTimeEdit::SetValue(double value) {
  // Values outside one day are refused and not wrapped, so stepping 23:30 up by an hour leaves it
  // unchanged. The tolerance of 1e-9 days, about 0.09 milliseconds, absorbs rounding from added
  // steps.
  if (value < 0 || value > EncodeTime(23, 59, 59, 0) + 1e-9) return;
  // Read before SetEditText replaces the text. The second digit of the same part is selected
  // afterwards (position 1, 4 or 7), so that the next step finds that part again.
  const int caret = Caret();
  const int position = caret < 3 ? 1 : caret <= 5 ? 4 : 7;
  FTime = value;
  WideString text;
  try {
    text = FormatDateTime(TimeFormatRow(FTimeEditFormat).Display, value);
  } catch (const Exception&) {
    text = FormatDateTime(FormatSettings().LongTimeFormat, Now());
  }
  SetEditText(text);
  if (HandleAllocated()) SendMessageW(Handle(), EM_SETSEL, static_cast<WPARAM>(position), position + 1);
}

void TdxInplaceTimeEdit::SetTime(TDateTime value) {
  if (value == FTime) return;
  TCustomdxContainer* host = Container();
  if ((host && host->InitEdit()) || CanEditValue()) SetValue(value);
}

void TdxInplaceTimeEdit::SetTimeEditFormat(TdxTimeEditFormat value) {
  if (value == FTimeEditFormat) return;
  FTimeEditFormat = value;
  SetEditMask(TimeFormatRow(value).Mask);
}

void TdxInplaceTimeEdit::SetEditValue(const Variant& value) {
  // Loading a cell's value is not an edit, so the flag is put back at the end whatever SetValue
  // does to it.
  const bool modified = GetEditModified();
  double moment = 0;
  if (!IsEmptyEditValue(value)) {
    const WideString text = VarIsStr(value) ? WideString(TrimBlanks(VarToStr(value))) : WideString();
    // A text is tried as a plain number first and only then as a date or time; what reads as
    // neither becomes 0.
    if (!(VarIsStr(value) && TryStrToFloat(text, moment)) && !TryVarToDateTime(value, moment)) moment = 0;
    // A value that is no number reads as none, as an infinity does.
    if (!std::isfinite(moment)) moment = 0;
  }
  // The time counts away from zero, with the date's sign; it is shown in
  // whole seconds, so that a time just before midnight is never refused.
  // The date is kept only once the time is read: a failure leaves it as it was.
  const TDateTime date = DatePart(moment);
  int hour = 0, minute = 0, second = 0, msec = 0;
  // For -1.25 the date is -1 and the time 0.25, which is 06:00. GetEditValue puts them together as
  // -1 - 0.25.
  DecodeTime(std::fabs(moment - date), hour, minute, second, msec);
  const TDateTime time = EncodeTime(hour, minute, second, 0);
  FSavedDate = date;
  SetValue(time);
  SetEditModified(modified);
}

Variant TdxInplaceTimeEdit::GetEditValue() {
  if (FSavedDate == 0 && FTime == 0) return VarFromCurrency(0);
  // signbit instead of a comparison with 0, because a negative zero date also has its time
  // subtracted, which "less than 0" would miss.
  return Variant(std::signbit(FSavedDate) ? FSavedDate - FTime : FSavedDate + FTime);
}

// ---- currency

TdxInplaceCurrencyEdit::TdxInplaceCurrencyEdit(TComponent* owner) : TdxInplaceMaskEdit(owner) {
  SetControlStyle(ControlStyle() & ~static_cast<TControlStyle>(csSetCaption));
  FDisplayFormat = BuildCurrencyDisplayFormat();
}

// Tries the key on a copy of the text: the selection is removed, the character inserted, and the
// result must have few enough decimals and read as an amount. With two places, "12.50" refuses
// another digit at its end, but takes a 3 when "50" is selected.
bool TdxInplaceCurrencyEdit::IsValidAmountChar(wchar_t key) {
  const TFormatSettings& s = FormatSettings();
  if (!IsAmountSymbol(key, s.DecimalSeparator, s.ThousandSeparator, FUseThousandSeparator)) return false;
  WideString text = GetTextValue();
  int start = 0;
  if (HandleAllocated()) {
    CHARRANGE range{};
    GetSelection(range);
    // The selection's ends are held within the text, since erase and insert need valid positions.
    start = std::clamp<int>(range.cpMin, 0, static_cast<int>(text.size()));
    const int end = std::clamp<int>(range.cpMax, start, static_cast<int>(text.size()));
    text.erase(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
  } else {
    start = static_cast<int>(text.size());
  }
  // A lone minus is no number yet, but without this case no negative amount could be started.
  if (key == L'-' && text.empty()) return true;
  text.insert(text.begin() + start, key);
  if (DecimalsAfterSeparator(text, s.DecimalSeparator) > FDecimalPlaces) return false;
  long double amount = 0;
  return TextToAmount(CompletedExponent(text), amount);
}

void TdxInplaceCurrencyEdit::SetDisplayFormatInternal(const WideString& value) {
  if (value == FDisplayFormat) return;
  FDisplayFormat = value;
  InvalidateClient();
}

void TdxInplaceCurrencyEdit::SetDisplayFormat(const WideString& value) {
  FStoredValues |= Bit(svDisplayFormat);
  SetDisplayFormatInternal(value);
}

void TdxInplaceCurrencyEdit::SetNullable(bool value) {
  if (value == FNullable) return;
  FNullable = value;
  InvalidateClient();
}

void TdxInplaceCurrencyEdit::SetNullString(const WideString& value) {
  if (value == FNullString) return;
  FNullString = value;
  InvalidateClient();
}

void TdxInplaceCurrencyEdit::SetMaxValue(double value) {
  value = std::max(value, FMinValue);
  if (value == FMaxValue) return;
  FMaxValue = value;
  SetValue(GetValue());
}

void TdxInplaceCurrencyEdit::SetMinValue(double value) {
  value = std::min(value, FMaxValue);
  if (value == FMinValue) return;
  FMinValue = value;
  SetValue(GetValue());
}

void TdxInplaceCurrencyEdit::SetMinMax(double minValue, double maxValue) {
  FMinValue = minValue > maxValue ? maxValue : minValue;
  FMaxValue = maxValue;
  SetValue(GetValue());
}

void TdxInplaceCurrencyEdit::SetMinMaxValues(double minValue, double maxValue) {
  FStoredValues |= Bit(svMinValue) | Bit(svMaxValue);
  SetMinMax(minValue, maxValue);
}

// Empty text is 0 here, unlike in the spin editor, where it is the lower limit. Unreadable text
// does give the lower limit.
double TdxInplaceCurrencyEdit::GetValue() {
  const WideString text = GetTextValue();
  if (text.empty()) return 0;
  long double amount = 0;
  // Read as the keys were checked: a text stopped inside its exponent is the number typed so far.
  return TextToAmount(CompletedExponent(text), amount) ? static_cast<double>(amount) : FMinValue;
}

void TdxInplaceCurrencyEdit::SetValue(double value) {
  // The modified flag is put back also when an error passes, so applying new limits does not look
  // like an edit by the user.
  const bool modified = GetEditModified();
  try {
    const WideString text =
        FloatToStrF(Clamped(value, FMinValue, FMaxValue), TFloatFormat::ffGeneral, 15, 0);
    if (text != GetText()) SetText(text);
  } catch (...) {
    SetEditModified(modified);
    throw;
  }
  SetEditModified(modified);
}

Variant TdxInplaceCurrencyEdit::GetDisplayValue(bool isPaintCopy) {
  Variant shown = TdxInplaceMaskEdit::GetDisplayValue(isPaintCopy);
  if (FDisplayFormat.empty()) return shown;
  const WideString text = EditValueText(shown);
  // A nullable editor shows its null string for an empty value; otherwise the empty value is
  // formatted as 0. Without a display format neither applies and the inherited value is shown.
  if (text.empty() && FNullable) return Variant(FNullString);
  long double amount = 0;
  if (!text.empty()) TextToAmount(CompletedExponent(text), amount);
  return Variant(FormatFloat(FDisplayFormat, amount));
}

Variant TdxInplaceCurrencyEdit::GetEditValue() {
  if (FNullable && GetTextValue().empty()) return Null();
  return TdxInplaceMaskEdit::GetEditValue();
}


void TdxInplaceCurrencyEdit::RestoreDefaults() {
  TdxInplaceMaskEdit::RestoreDefaults();
  SetDisplayFormatInternal(DefaultDisplayFormat());
  SetMinMax(DefaultMinValue(), DefaultMaxValue());
}

void TdxInplaceCurrencyEdit::RefreshDefaults() {
  TdxInplaceMaskEdit::RefreshDefaults();
  if (!(FStoredValues & Bit(svDisplayFormat))) SetDisplayFormatInternal(DefaultDisplayFormat());
  RefreshDefaultLimits(*this, FStoredValues);
}

void TdxInplaceCurrencyEdit::ValidateEdit() {
  TdxInplaceMaskEdit::ValidateEdit();
  // An empty text in a nullable editor is left alone, since SetValue would turn it into "0" and
  // GetEditValue could no longer answer Null.
  if (GetEditModified() && (!GetTextValue().empty() || !FNullable)) SetValue(GetValue());
}

void TdxInplaceCurrencyEdit::KeyPress(wchar_t& key) {
  const TFormatSettings& s = FormatSettings();
  // A comma that is the thousand separator in use stays a comma. If thousand separators are off,
  // it becomes the decimal separator.
  if ((key == L'.' || key == L',') && !(FUseThousandSeparator && key == s.ThousandSeparator))
    key = s.DecimalSeparator;
  // Every printable character is checked, the ones beyond 255 (full-width
  // digits from an input method, other scripts) too.
  if (key >= 32 && !IsValidAmountChar(key)) {
    key = 0;
    MessageBeep(0);
  }
  if (key != 0) TdxInplaceMaskEdit::KeyPress(key);
}

TVK_MESSAGE_MAP(TdxInplaceCurrencyEdit, {WM_PASTE, &TdxInplaceCurrencyEdit::WMPaste},
                {CM_WININICHANGE, &TdxInplaceCurrencyEdit::CMWinIniChange})

void TdxInplaceCurrencyEdit::WMPaste(TMessage& message) {
  if (!CanModify()) return;
  // The paste goes ahead and the whole text is judged afterwards, because a fragment alone does
  // not tell what it makes with the text around it. If the result is no number, the earlier text
  // comes back, fully selected.
  const WideString before = GetTextValue();
  TVK_INHERITED(message);
  long double value = 0;
  if (!TryStrToFloat(GetTextValue(), value, FormatSettings())) {
    SetEditText(before);
    SelectAll();
  }
}

void TdxInplaceCurrencyEdit::CMWinIniChange(TMessage& message) {
  TVK_INHERITED(message);
  if (FStoredValues & Bit(svDisplayFormat)) return;
  // The locale is read again before the default format is requested. A format the user stored has
  // already returned above and stays.
  ReadLocaleFormatSettings();
  SetDisplayFormatInternal(DefaultDisplayFormat());
}

// ---- hyperlink

std::unique_ptr<TdxEditViewData> TdxInplaceHyperLinkEditClass::CreateViewDataObject() const {
  return std::make_unique<TdxHyperLinkEditViewData>();
}

TCursor TdxInplaceHyperLinkEditClass::GetEditCursor(int x, int y, TdxEditViewData& viewData) const {
  auto* link = dynamic_cast<TdxHyperLinkEditViewData*>(&viewData);
  if (link && link->IsLink) return crdxHandPoint;
  return TdxInplaceTextEditClass::GetEditCursor(x, y, viewData);
}

const TdxInplaceHyperLinkEditClass& TdxInplaceHyperLinkEditClass::Instance() {
  static const TdxInplaceHyperLinkEditClass instance;
  return instance;
}

TdxInplaceHyperLinkEdit::TdxInplaceHyperLinkEdit(TComponent* owner) : TdxInplaceTextEdit(owner) {
  FAutoSelect = false;
}

TFont& TdxInplaceHyperLinkEdit::LinkFont() {
  if (!FLinkFont) {
    FLinkFont = std::make_unique<TFont>();
    // FLinkFont must exist by now: CMFontChanged returns early while it is null, and it is that
    // handler which copies the editor's font and adds underline and colour.
    Perform(CM_FONTCHANGED);
  }
  return *FLinkFont;
}

void TdxInplaceHyperLinkEdit::SetLinkColor(TColor value) {
  if (value == FLinkColor) return;
  FLinkColor = value;
  // Two copies of the colour need updating: the link font used for painting, through
  // CM_FONTCHANGED, and the character format of the edit window, if there is one.
  Perform(CM_FONTCHANGED);
  if (HandleAllocated()) ApplyLinkCharFormat();
  InvalidateClient();
}

void TdxInplaceHyperLinkEdit::StartLink() {
  // A handler replaces the opening altogether. Without one the text is handed to the shell, except
  // when it is blank.
  if (OnStartClick) {
    CallHandler(OnStartClick, this);
    return;
  }
  const WideString text = GetTextValue();
  if (TrimBlanks(text).empty()) return;
  TCustomForm* form = GetParentForm(this);
  ShellExecuteDocument(form ? form->Handle() : nullptr, L"OPEN", text.c_str(), nullptr, nullptr, SW_SHOWMAXIMIZED);
}

std::unique_ptr<TdxEditViewData> TdxInplaceHyperLinkEdit::CreateViewData(bool isPaintCopy) {
  auto vd = TdxInplaceTextEdit::CreateViewData(isPaintCopy);
  TFont& font = LinkFont();
  if (auto* link = dynamic_cast<TdxHyperLinkEditViewData*>(vd.get()))
    link->IsLink = (ComponentState() & csDesigning) == 0;
  vd->TextColor = ColorToRGB(font.Color());
  vd->Font = font.Handle();
  return vd;
}

void TdxInplaceHyperLinkEdit::KeyDown(WORD& key, TShiftState shift) {
  const TShortCut shortCut = ShortCut(key, shift);
  // A shortcut of 0 means no key is set, so it is excluded before comparing. The waiting WM_CHAR
  // is removed below, or the key that starts the link would also be typed into the text.
  if (shortCut != 0 && shortCut == FStartKey) {
    if (HandleAllocated()) RemovePendingMessage(Handle(), WM_CHAR);
    StartLink();
    key = 0;
    return;
  }
  TdxInplaceTextEdit::KeyDown(key, shift);
}

void TdxInplaceHyperLinkEdit::MouseClick(int x, int y) {
  if (!FSingleClick) return TdxInplaceTextEdit::MouseClick(x, y);
  // Pending painting is finished first, so the cell does not stay half drawn while the link
  // starts.
  if (HandleAllocated()) UpdateWindow(Handle());
  StartLink();
}

void TdxInplaceHyperLinkEdit::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  // A plain left press begins a new series of clicks and forgets both flags. The press of a double
  // click keeps them, because they say whether the link has already started.
  if (button == TMouseButton::mbLeft && !(shift & ssDouble)) FReleaseStarted = FDoubleClickStarted = false;
  TdxInplaceTextEdit::MouseDown(button, shift, x, y);
}

void TdxInplaceHyperLinkEdit::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TdxInplaceTextEdit::MouseUp(button, shift, x, y);
  if (button != TMouseButton::mbLeft) return;
  // The release that ends a double click starts nothing when the double click already has.
  const bool started = std::exchange(FDoubleClickStarted, false);
  RECT client = ClientRect();
  if (started || !PtInRect(&client, POINT{x, y})) return;
  FReleaseStarted = true;
  StartLink();
}

TVK_MESSAGE_MAP(TdxInplaceHyperLinkEdit, {WM_LBUTTONDBLCLK, &TdxInplaceHyperLinkEdit::WMLButtonDblClk},
                {WM_SETFONT, &TdxInplaceHyperLinkEdit::WMSetFont},
                {CM_FONTCHANGED, &TdxInplaceHyperLinkEdit::CMFontChanged})

void TdxInplaceHyperLinkEdit::WMLButtonDblClk(TMessage& message) {
  // The first click's release may have started the link: the double click is that start.
  FDoubleClickStarted = std::exchange(FReleaseStarted, false);
  if (!FSingleClick && CanModify()) {
    // Reached when the first release already started the link. If it did not, for instance because
    // it fell outside the client area, the double click starts it below.
    if (FDoubleClickStarted) return;
    FDoubleClickStarted = true;
    StartLink();
  } else {
    TVK_INHERITED(message);
  }
}

void TdxInplaceHyperLinkEdit::ApplyLinkCharFormat() {
  CHARFORMAT2W format{};
  static_assert(sizeof(CHARFORMAT2W) == 116, "the rich edit reads a CHARFORMAT2W of 116 bytes");
  format.cbSize = sizeof(format);
  format.dwMask = CFM_COLOR | CFM_UNDERLINETYPE;
  format.bUnderlineType = CFU_UNDERLINE;
  // These two follow the system's window text colour, so the automatic colour is set as an effect
  // instead of a fixed RGB value.
  if (FLinkColor == clWindowText || FLinkColor == clDefault)
    format.dwEffects = CFE_AUTOCOLOR;
  else
    format.crTextColor = ColorToRGB(FLinkColor);
  // Sets the default character format. It needs a window, which is why SetLinkColor checks for one
  // first.
  SendMessageW(Handle(), EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
}

void TdxInplaceHyperLinkEdit::WMSetFont(TMessage& message) {
  TVK_INHERITED(message);
  // After the inherited handling, since the new font would otherwise take away the link's
  // underline and colour.
  ApplyLinkCharFormat();
}

void TdxInplaceHyperLinkEdit::CMFontChanged(TMessage& message) {
  TVK_INHERITED(message);
  if (!FLinkFont) return;
  // Assign overwrites style and colour, so the underline and link colour are added after it.
  FLinkFont->Assign(Font());
  FLinkFont->SetStyle(FLinkFont->Style() | fsUnderline);
  FLinkFont->SetColor(FLinkColor);
}

}  // namespace tvk
