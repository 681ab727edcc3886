#include "dxPopupEdits.h"

#include "Convert.h"

#include <algorithm>

namespace tvk {

namespace {

DWORD (*gPickTickSource)() = nullptr;

DWORD PickTickCount() { return gPickTickSource ? gPickTickSource() : GetTickCount(); }

constexpr DWORD kPickSearchPause = 2000;
constexpr std::size_t kPickSearchLength = 32;

// A character typed as text that completes and searches: every printable one,
// not only the first 256; the halves of a pair pass as the window types them.
bool IsSearchChar(wchar_t key) { return key >= 32 && (key < 0xD800 || key > 0xDFFF); }

// Raises a counter for one scope.
using TCounterGuard = TCountScope<int>;

}  // namespace

// ---- pick list

void TCustomdxPopupPickListBox::SetTickSource(DWORD (*source)()) { gPickTickSource = source; }

void TCustomdxPopupPickListBox::KeyPress(wchar_t& key) {
  if (key == L'\b' || key == VK_ESCAPE) {
    FSearchText.clear();
  } else if (IsSearchChar(key)) {
    const DWORD now = PickTickCount();
    if (now - FSearchTickCount > kPickSearchPause) FSearchText.clear();
    FSearchTickCount = now;
    if (FSearchText.size() < kPickSearchLength) {
      FSearchText += key;
      // From the first item: a start of 0xFFFF would search from item 65,536 on in a longer list.
      const LRESULT found =
          SendMessageW(Handle(), LB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(FSearchText.c_str()));
      if (found == LB_ERR) FSearchText.pop_back();
    }
    key = 0;
  }
  TCustomdxPopupListBox::KeyPress(key);
}

void TdxPopupPickListBox::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  const auto closeUp = [this, button](bool accept) {
    if (button != TMouseButton::mbLeft) return;
    if (auto* edit = dynamic_cast<TdxInplaceDropDownEdit*>(Owner())) edit->CloseUp(accept);
  };
  // A raising OnMouseUp closes the list as its cancel does.
  CancelIfRaises([&] { TCustomdxPopupPickListBox::MouseUp(button, shift, x, y); }, [&] { closeUp(false); });
  closeUp(x >= 0 && y >= 0 && x < Width() && y < Height());
}

// ---- pick editor

TdxInplacePickEdit::TdxInplacePickEdit(TComponent* owner)
    : TdxInplaceDropDownEdit(owner), FItems(std::make_unique<TStringList>()) {
  FPickList = CreatePickList();
  FPickList->SetVisible(false);
  FPickList->SetIntegralHeight(true);
  FPickList->SetItemHeight(11);
  FSearchStyle = true;
}

TCustomdxPopupListBox* TdxInplacePickEdit::CreatePickList() { return new TdxPopupPickListBox(this); }

void TdxInplacePickEdit::SetSorted(bool value) {
  if (value == FSorted) return;
  SetDroppedDown(false);
  FSorted = value;
  FItems->SetSorted(value);
}

void TdxInplacePickEdit::SetDropDownListStyle(bool value) {
  if (value == FDropDownListStyle) return;
  FDropDownListStyle = value;
  ApplyReadOnly(GetReadOnly());
}

int TdxInplacePickEdit::ItemIndex() {
  const WideString text = GetTextValue();
  for (int i = 0; i < FItems->Count(); ++i) {
    const WideString item = FItems->Get(i);
    if (FItems->CaseSensitive() ? item == text
                                : CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, item.c_str(), -1, text.c_str(),
                                                 -1) == CSTR_EQUAL)
      return i;
  }
  return -1;
}

void TdxInplacePickEdit::SetItemIndex(int index) {
  if (index < 0 || index >= FItems->Count()) return;
  ResetFind();
  if (CanEditValue()) SetPickText(FItems->Get(index));
  SelectAll();
}

int TdxInplacePickEdit::FindItem(const WideString& s) {
  if (s.empty() || FItems->Count() == 0) return -1;
  const DWORD flags = FItems->CaseSensitive() ? 0 : NORM_IGNORECASE;
  const int length = static_cast<int>(s.size());
  for (int i = 0; i < FItems->Count(); ++i) {
    const WideString item = FItems->Get(i);
    if (static_cast<int>(item.size()) < length) continue;
    if (CompareStringW(LOCALE_USER_DEFAULT, flags, item.c_str(), length, s.c_str(), length) == CSTR_EQUAL) return i;
  }
  return -1;
}

void TdxInplacePickEdit::SetPickText(const WideString& value) {
  if (GetText() == value) return;
  const unsigned edit = EditMark();
  SetText(value);
  // A change handler that closed the editor, or moved it to another cell, leaves that edit as it was.
  if (StillEdits(edit)) SetEditModified(true);
}

void TdxInplacePickEdit::ClearText() {
  if (!CanEditValue()) return;
  TCounterGuard guard(FDisableRefresh);
  SetPickText(WideString());
}

void TdxInplacePickEdit::ResetFind() {
  if (FDisableRefresh) return;
  FFindSelection = false;
  FFindStr.clear();
}

void TdxInplacePickEdit::SelectTail(int from) {
  const int length = static_cast<int>(GetTextValue().size());
  // The caret stands at the start of the completed tail.
  if (HandleAllocated()) SendMessageW(Handle(), EM_SETSEL, static_cast<WPARAM>(length), from);
}

bool TdxInplacePickEdit::AutoComplete() {
  const int index = FindItem(FFindStr);
  if (index < 0) return false;
  {
    TCounterGuard guard(FDisableRefresh);
    if (CanEditValue()) SetPickText(FItems->Get(index));
  }
  SelectTail(static_cast<int>(FFindStr.size()));
  return true;
}

bool TdxInplacePickEdit::WholeTextSelected() {
  const int length = static_cast<int>(GetTextValue().size());
  return length > 0 && SelStart() == 0 && SelLength() >= length;
}

bool TdxInplacePickEdit::CanModify() { return !FDropDownListStyle && TdxInplaceDropDownEdit::CanModify(); }

void TdxInplacePickEdit::SetEditValue(const Variant& value) {
  ResetFind();
  FItemIndex = -1;
  TdxInplaceDropDownEdit::SetEditValue(value);
}

void TdxInplacePickEdit::SetActive(bool value) {
  ResetFind();
  TdxInplaceDropDownEdit::SetActive(value);
}

void TdxInplacePickEdit::ApplyReadOnly(bool value) {
  TdxInplaceDropDownEdit::ApplyReadOnly(value);
  if (FDropDownListStyle && HandleAllocated()) SendMessageW(Handle(), EM_SETREADONLY, TRUE, 0);
}

void TdxInplacePickEdit::KeyDown(WORD& key, TShiftState shift) {
  if (key == VK_ESCAPE) ResetFind();
  if (key == VK_DELETE && FDropDownListStyle && FCanDeleteText && WholeTextSelected()) ClearText();
  // Backspace works on its character (KeyPress), after the completion has seen it.
  if (key == VK_BACK && !(shift & (ssCtrl | ssAlt))) {
    key = 0;
    return;
  }
  TdxInplaceDropDownEdit::KeyDown(key, shift);
}

void TdxInplacePickEdit::KeyPress(wchar_t& key) {
  if (GetReadOnly()) {
    key = 0;
    return;
  }
  const WideString text = GetTextValue();
  const int length = static_cast<int>(text.size());
  const bool atEnd = SelStart() >= length;
  bool found = false;
  if (key == L'\b') {
    if (!atEnd && !FDropDownListStyle) ResetFind();
    bool cleared = false;
    if (FDropDownListStyle) {
      if (WholeTextSelected() && FCanDeleteText) {
        ClearText();
        cleared = true;
      } else if (!FFindSelection) {
        FFindStr = text;
        FFindSelection = true;
      }
    }
    if (!cleared && FFindSelection) {
      // The last character goes: a surrogate pair whole.
      FFindStr.resize(PrevCharStart(FFindStr, FFindStr.size()));
      if (!FFindStr.empty() || (FDropDownListStyle && !FCanDeleteText)) {
        SelectTail(static_cast<int>(FFindStr.size()));
        found = AutoComplete();
      } else {
        ClearText();
      }
    }
  } else if (IsSearchChar(key)) {
    if (!atEnd || static_cast<int>(FFindStr.size()) != length) ResetFind();
    if (FFindSelection && (FMaxLength == 0 || length < FMaxLength)) {
      FFindStr += key;
    } else {
      CHARRANGE range{};
      GetSelection(range);
      const int start = std::clamp<int>(range.cpMin, 0, length);
      const int end = std::clamp<int>(range.cpMax, start, length);
      FFindStr = text.substr(0, static_cast<std::size_t>(start)) + text.substr(static_cast<std::size_t>(end)) + key;
      FFindSelection = true;
    }
    found = AutoComplete();
    // The change may have closed the editor (its host's OnChange): a hidden
    // editor drops nothing down.
    if (FImmediateDropDown && !FListVisible && HandleAllocated() && IsWindowVisible(Handle())) {
      DropDown();
      SearchList(GetTextValue());
    }
  }
  if (found) key = 0;
  if (key == L'\b') {
    DeleteBack();
    key = 0;
  }
  if (key) TdxInplaceDropDownEdit::KeyPress(key);
}

void TdxInplacePickEdit::DeleteBack() {
  if (!CanEditValue() || !CanModify()) return;
  CHARRANGE range{};
  GetSelection(range);
  if (range.cpMax == range.cpMin) {
    if (range.cpMin <= 0) return;
    // The character before the caret: a surrogate pair whole.
    const int start = int(PrevCharStart(GetTextValue(), std::size_t(range.cpMin)));
    SetSelection(start, range.cpMin);
  }
  SetSelText(WideString());
}

void TdxInplacePickEdit::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == TMouseButton::mbLeft && (shift & ssDouble) && FRevertable && FItems->Count() > 1) {
    SelectNext(1, true);
    SearchList(GetTextValue());
  }
  TdxInplaceDropDownEdit::MouseDown(button, shift, x, y);
}

void TdxInplacePickEdit::SelectNext(int delta, bool wrapAtEnd) {
  if (GetReadOnly() || FItems->Count() == 0) return;
  ResetFind();
  const int count = FItems->Count();
  const int stepped = SteppedItemShown();
  const int p = stepped != -1 ? stepped : FindItem(GetTextValue());
  int index = 0;
  if (p >= 0 && p < count) {
    // In 64 bits: a step of any whole number lands past the end it points at, not round the other.
    const std::int64_t stepped = std::max<std::int64_t>(std::int64_t(p) + delta, 0);
    index = stepped >= count ? (wrapAtEnd ? 0 : count - 1) : int(stepped);
  }
  FItemIndex = index;
  if (CanEditValue()) SetPickText(FItems->Get(index));
  SelectAll();
}

int TdxInplacePickEdit::SteppedItemShown() {
  // Typing, a completion or the host's value since the step leave another text.
  if (FItemIndex < 0 || FItemIndex >= FItems->Count() || FItems->Get(FItemIndex) != GetTextValue()) return -1;
  return FItemIndex;
}

void TdxInplacePickEdit::PreparePickList() {
  TCustomdxPopupListBox& list = *FPickList;
  list.SetParent(this);
  list.SetColor(Color());
  list.Font().Assign(Font());
  list.SetPopupBorderStyle(PopupBorderStyle());
  list.SetShadow(Style().Shadow());
  list.Items().Assign(*FItems);
  list.HandleNeeded();
  const int nonClientWidth = list.Width() - list.ClientWidth();
  const int nonClientHeight = list.Height() - list.ClientHeight();
  // The host's rows and width, as a program gave them, kept within the size bound.
  const int rows = std::min(list.Items().Count(), ClampSize(FDropDownRows, 1));
  int width = ClampSize(FDropDownWidth);
  if (width == 0) {
    int widest = 10;
    TScreenCanvas screen;
    HDC dc = screen.Handle();
    const TSelectedObject selected(dc, Font().Handle());
    for (int i = 0; i < list.Items().Count(); ++i) {
      const WideString item = list.Items().Get(i);
      SIZE size{};
      GetTextExtentPoint32W(dc, item.c_str(), static_cast<int>(item.size()), &size);
      widest = std::max<int>(widest, size.cx);
    }
    width = widest + 4 + nonClientWidth;
  }
  list.SetBounds(list.Left(), list.Top(), width,
                 ClampSize(std::int64_t(rows) * list.RealItemHeight() + nonClientHeight));
  list.SetItemIndex(list.Items().IndexOf(GetTextValue()));
  PlacePopup(&list, true);
}

void TdxInplacePickEdit::DropDown() {
  if (InternalReadOnly() || !HandleAllocated()) return;
  if (GetFocus() != Handle()) ::SetFocus(Handle());
  if (GetFocus() != Handle()) return;
  if (!DropDownGoesOn()) return;
  FActiveList = FPickList;
  if (FItems->Count() == 0) return;
  PreparePickList();
  SetWindowPos(FPickList->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  FListVisible = true;
  Invalidate();
}

void TdxInplacePickEdit::SearchList(const WideString& text) {
  if (!FListVisible) return;
  if (const int stepped = SteppedItemShown(); !FFindSelection && stepped != -1 && stepped < FPickList->Items().Count())
    FPickList->SetItemIndex(stepped);
  else
    FPickList->SetItemIndex(FindItem(text));
}

void TdxInplacePickEdit::CloseUp(bool accept) {
  if (!FListVisible) return;
  // Closed from here on: the end of a press in the list, which cancelling it brings, closes nothing again.
  FListVisible = false;
  ResetFind();
  CancelCaptureModeWithin({FPickList, this});
  FocusEditor();
  if (FPickList->HandleAllocated()) ShowWindow(FPickList->Handle(), SW_HIDE);
  Invalidate();
  WideString value = GetTextValue();
  const int index = FPickList->ItemIndex();
  if (index >= 0) value = FPickList->Items().Get(index);
  if (CloseUpApplies(value, accept) && CanEditValue()) {
    SetPickText(value);
    SelectAll();
    if (PostEditorOnCloseUp && HandleAllocated()) PostMessageW(Handle(), WM_KEYDOWN, VK_RETURN, 0);
  }
}

// ---- calculator editor

TdxPopupCalculator::TdxPopupCalculator(TComponent* owner) : TCustomdxCalculator(owner) { SetIsPopupControl(true); }

void TdxPopupCalculator::SetIsFlat(bool value) {
  if (value == FFlat) return;
  FFlat = value;
  if (HandleAllocated()) RecreateWnd();
}

void TdxPopupCalculator::ReadDisplayText(WideString& text) {
  text = FEdit ? FEdit->GetTextValue() : L"0";
  // A cell whose text is no number starts the calculator from 0, as an empty
  // one does; only its own error state shows a text that is no number.
  long double value = 0;
  if (Status() != csError && !TryStrToFloat(TrimBlanks(text), value, FormatSettings())) text.clear();
}

void TdxPopupCalculator::SetEdit(TdxInplaceCalcEdit* value) {
  FEdit = value;
  FEditMark = value ? value->EditMark() : 0;
}

void TdxPopupCalculator::WriteDisplayText(const WideString& text) {
  // Once a change handler closed the editor, or moved it to another cell, the keys write nothing.
  if (!FEdit || !FEdit->StillEdits(FEditMark) || !FEdit->CanEditValue()) return;
  // The editor owns the calculator: a change handler that frees the editor frees both.
  TControlFreeWatch watch(*this);
  try {
    FEdit->SetText(text);
    if (!watch.Freed() && FEdit->StillEdits(FEditMark)) FEdit->SetEditModified(true);
  } catch (...) {
    if (!watch.Freed()) HidePopup(false);
    throw;
  }
  if (watch.Freed()) return;
  // A change handler that hid the host, or what it sits on, leaves no calculator over the form.
  if (FEdit->StillEdits(FEditMark) && FEdit->HandleAllocated() && !IsWindowVisible(FEdit->Handle())) HidePopup(false);
}

void TdxPopupCalculator::HidePopup(bool byMouse) {
  // The focus handed back to the editor, and the editor's change, run
  // handlers that may free the editor and the calculator with it.
  TControlFreeWatch watch(*this);
  TCustomdxCalculator::HidePopup(byMouse);
  if (watch.Freed()) return;
  if (FEdit && FEdit->StillEdits(FEditMark) && FEdit->GetTextValue() == CalcErrorText()) {
    FEdit->SetText(L"0");
    if (!watch.Freed() && FEdit->StillEdits(FEditMark)) FEdit->SetEditModified(true);
  }
}

void TdxPopupCalculator::CreateParams(TCreateParams& params) {
  TCustomdxCalculator::CreateParams(params);
  params.Style = WS_POPUP;
  params.WindowClassStyle |= CS_SAVEBITS;
}

void TdxPopupCalculator::KeyDown(WORD& key, TShiftState shift) {
  if (((key == VK_UP || key == VK_DOWN) && (shift & ssAlt)) || key == VK_F4) {
    HidePopup(false);
    key = 0;
  } else if (key == VK_RETURN) {
    // A handler of the key may free the calculator (with its editor).
    TControlFreeWatch watch(*this);
    TCustomdxCalculator::KeyDown(key, shift);
    if (!watch.Freed()) HidePopup(false);
    key = 0;
  } else if (key == VK_ESCAPE) {
    HidePopup(false);
    key = 0;
  } else {
    TCustomdxCalculator::KeyDown(key, shift);
  }
}

void TdxPopupCalculator::KeyPress(wchar_t& key) {
  const wchar_t typed = key;
  TControlFreeWatch watch(*this);
  TCustomdxCalculator::KeyPress(key);
  if (!watch.Freed() && typed == L'=' && FQuickClose) HidePopup(false);
}

TdxInplaceCalcEdit::TdxInplaceCalcEdit(TComponent* owner) : TdxInplaceDropDownEdit(owner) {
  FSendChildrenStyle = false;
}

TdxInplaceCalcEdit::~TdxInplaceCalcEdit() = default;

void TdxInplaceCalcEdit::DropDown() {
  if (FListVisible || !CanModify()) return;
  if (!FPopupCalculator)
    FPopupCalculator = std::make_unique<TdxPopupCalculator>(nullptr);
  else
    FPopupCalculator->DestroyHandle();
  TdxPopupCalculator& calc = *FPopupCalculator;
  calc.OwnerControl = this;
  FActiveList = &calc;
  if (!DropDownGoesOn()) return;
  calc.SetPopupBorderStyle(PopupBorderStyle());
  calc.SetShadow(Style().Shadow());
  calc.IsPopup = true;
  calc.SetIsQuickClose(FQuickClose);
  calc.SetEdit(this);
  calc.Font().Assign(Font());
  calc.SetFocusRectVisible(false);
  calc.FBeepOnError = FBeepOnError;
  calc.SetButtonStyle(FButtonStyle);
  calc.SetButtonFrameVisible(FShowButtonFrame);
  calc.FPrecision = FPrecision;
  calc.CalcLayout();
  PlacePopup(&calc, false);
  FListVisible = true;
  calc.ShowPopup();
}

// ---- date editor

TdxInplaceDateEdit::TdxInplaceDateEdit(TComponent* owner) : TdxInplaceDropDownEdit(owner) {
  SetControlStyle(ControlStyle() & ~static_cast<TControlStyle>(csSetCaption));
  FSendChildrenStyle = false;
}

TdxInplaceDateEdit::~TdxInplaceDateEdit() = default;

void TdxInplaceDateEdit::DoDateValidateInput(const WideString& text, TDateTime& date, WideString& message,
                                             bool& error) {
  if (FOnDateValidateInput) CallHandler(FOnDateValidateInput, this, text, date, message, error);
}

WideString TdxInplaceDateEdit::BlankText() { return BlankMaskText(EditMask(), GetMaskBlankChar(EditMask())); }

void TdxInplaceDateEdit::SetUseEditMask(bool value) {
  if (value == FUseEditMask) return;
  FUseEditMask = value;
  ApplyDateMask();
}

void TdxInplaceDateEdit::ApplyDateMask() {
  TCounterGuard guard(FInternalChanging);
  SetEditText(WideString());
  if (FUseEditMask) {
    SetEditMask(BuildDateEditMask());
  } else {
    SetEditMask(WideString());
    FStoredValues &= ~Bit(svEditMask);
  }
  ShowDate(FDate);
}

void TdxInplaceDateEdit::ShowDate(TDateTime date) {
  // No date outside the years 1 to 9999 (NaN and infinities too) is kept.
  if (!IsDateInRange(date)) date = NullDate;
  const TDateTime old = FDate;
  const bool modified = GetEditModified();
  // The date is kept only once its text is made: a failure leaves the editor whole.
  const WideString text = DateToEditText(IsMasked(), date);
  FDate = date;
  const unsigned edit = EditMark();
  SetText(text);
  // A change handler that closed the editor, or moved it to another cell, leaves that edit as it was.
  if (!StillEdits(edit)) return;
  SetEditModified(modified);
  FTextChanged = false;
  if (!FInternalChanging && FDate != old && FOnDateChange) CallHandler(FOnDateChange, this);
}

void TdxInplaceDateEdit::DoChange() {
  if (FInternalChanging) return;
  TdxInplaceDropDownEdit::DoChange();
  FTextChanged = true;
}

void TdxInplaceDateEdit::CommitDate(TDateTime date) {
  if (date == FDate && !FTextChanged) return;
  TCustomdxContainer* host = Container();
  if ((host && host->InitEdit()) || CanEditValue()) ShowDate(date);
}

WideString TdxInplaceDateEdit::GetEditingText() {
  const WideString text = TdxInplaceDropDownEdit::GetEditingText();
  if (IsMasked() && GetTextValue() == BlankText()) return WideString();
  return text;
}

void TdxInplaceDateEdit::ValidateEdit() {
  if (Validating()) return;
  TDateTime d = FDateOnError == deToday ? tvk::Date() : NullDate;
  if (GetEditModified()) {
    const unsigned edit = EditMark();
    const WideString text = GetTextValue();
    bool error = false;
    if ((IsMasked() && text == BlankText()) || (!IsMasked() && TrimBlanks(text).empty()))
      d = NullDate;
    else
      error = !TextToDate(text, d);
    if (FDateValidation || error) {
      if (FCloseFlag) {
        // The closing host takes the entry snapshot back; the date stays.
        Reset();
        SetEditText(WideString());
        return;
      }
      bool reject = error && FDateValidation;
      WideString message = InvalidDateText();
      {
        TCounterGuard validating(FValidating);
        DoDateValidateInput(text, d, message, reject);
      }
      // A handler that closed the editor, or moved it to another cell, gets no date.
      if (!StillEdits(edit)) return;
      if (reject) {
        if (!(ComponentState() & csDesigning)) MarkReEnter();
        if (HandleAllocated() && IsWindowVisible(Handle()) && GetFocus() != Handle()) ::SetFocus(Handle());
        MessageBeep(0);
        throw Exception(message);
      }
    }
    CommitDate(d);
    // A change handler that closed the editor, or moved it to another cell, ends the check here.
    if (!StillEdits(edit)) return;
    SetEditModified(true);
  }
  TdxInplaceDropDownEdit::ValidateEdit();
}

bool TdxInplaceDateEdit::IsEditValid() {
  if (!GetEditModified()) return TdxInplaceDropDownEdit::IsEditValid();
  const WideString text = GetTextValue();
  TDateTime d = NullDate;
  const bool blank = (IsMasked() && text == BlankText()) || (!IsMasked() && TrimBlanks(text).empty());
  const bool error = !blank && !TextToDate(text, d);
  if (FDateValidation || error) {
    bool reject = error && FDateValidation;
    WideString message = InvalidDateText();
    DoDateValidateInput(text, d, message, reject);
    if (reject) return false;
  }
  // A date that reads is shown in the editor's own format before its mask is checked.
  return TdxInplaceEdit::IsEditValid();
}

void TdxInplaceDateEdit::SetEditValue(const Variant& value) {
  TCounterGuard guard(FInternalChanging);
  TDateTime date = NullDate;
  if (VarIsStr(value)) {
    // A text reads by the editor's own date rules (a number of days too).
    const WideString text(TrimBlanks(VarToStr(value)));
    double days = 0;
    if (text.empty())
      date = NullDate;
    else if (TryStrToFloat(text, days))
      // A number of days outside the years 1 to 9999 names no date.
      date = IsDateInRange(days) ? days : NullDate;
    else if (!TextToDate(text, date))
      date = NullDate;
  } else if (double moment = 0; TryVarToDateTime(value, moment)) {
    date = moment;
  }
  const bool modified = GetEditModified();
  ShowDate(date);
  SetEditModified(modified);
}

Variant TdxInplaceDateEdit::GetEditValue() { return FDate == NullDate ? Null() : VarFromDateTime(FDate); }

void TdxInplaceDateEdit::DropDown() {
  if (FListVisible || !CanModify()) return;
  if (!FDateNavigator)
    FDateNavigator = std::make_unique<TdxGridDatePopup>(nullptr);
  else
    FDateNavigator->DestroyHandle();
  TdxGridDatePopup& calendar = *FDateNavigator;
  calendar.OwnerControl = this;
  FActiveList = &calendar;
  if (!DropDownGoesOn()) return;
  calendar.SetPopupBorderStyle(PopupBorderStyle());
  calendar.SetShadow(Style().Shadow());
  calendar.Font().Assign(Font());
  calendar.ShowTodayButton = (FDateButtons & btnToday) != 0;
  calendar.ShowClearButton = (FDateButtons & btnClear) != 0;
  calendar.OnDateTimeChanged = nullptr;
  TDateTime d = tvk::Date();
  const WideString text = GetTextValue();
  // Only what the text names now: a date an earlier opening read (another
  // cell's, perhaps) neither opens this calendar nor lends its time to a pick.
  FDateDropDown = NullDate;
  if (!(IsMasked() && text == BlankText())) {
    TDateTime parsed = 0;
    if (TextToDate(text, parsed)) FDateDropDown = parsed;
  }
  if (FDateDropDown != NullDate) d = DatePart(FDateDropDown);
  calendar.SetFirstDate(d);
  calendar.SetSelStart(d);
  calendar.OnDateTimeChanged = [this](TObject* sender) { CalendarDateChanged(sender); };
  calendar.HandleNeeded();
  calendar.SetSize();
  PlacePopup(&calendar, false);
  FListVisible = true;
  calendar.ShowPopup();
}

void TdxInplaceDateEdit::CalendarDateChanged(TObject* sender) {
  (void)sender;
  TDateTime d = FDateNavigator->SelStart();
  if (FSaveTime && d != NullDate && FDateDropDown != NullDate) {
    const TDateTime time = TimeOfDay(FDateDropDown);
    d = d < 0 ? d - time : d + time;
  }
  SetEditModified(true);
  const unsigned edit = EditMark();
  CommitDate(d);
  // A change handler that closed the editor, or moved it to another cell, leaves that edit as it was.
  if (StillEdits(edit)) SetEditModified(true);
}

TVK_MESSAGE_MAP(TdxInplaceDateEdit, {CM_WININICHANGE, &TdxInplaceDateEdit::CMWinIniChange})

void TdxInplaceDateEdit::CMWinIniChange(TMessage& message) {
  TVK_INHERITED(message);
  ReadLocaleFormatSettings();
  ReadFirstDayOfWeek();
  ApplyDateMask();
}

}  // namespace tvk
