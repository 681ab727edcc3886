// The capture column's rows of the styled controls, the in-place editors, the
// tree list and the inspector (CaptureRows.h): each class's control made on a
// fresh form and run by real input twice, once losing the mouse to another
// window and once ended by the class's own cancel (support/CaptureColumn.h).
#include "CaptureRows.h"

#include "DateTimes.h"
#include "HintWindow.h"
#include "TreeListCustomize.h"
#include "TreeListPublished.h"
#include "WinXPButtons.h"
#include "XPCombo.h"
#include "XPDXCombos.h"
#include "XPDXEdits.h"
#include "XPEdits.h"
#include "XPExtCtrls.h"
#include "XPLists.h"
#include "XPPageControl.h"
#include "dxCheckEdit.h"
#include "dxGrDate.h"
#include "dxImageEdit.h"
#include "dxInsCus.h"
#include "dxInspct.h"
#include "dxPopupEdits.h"
#include "dxValueEdits.h"
#include "support/CellHost.h"

#include <array>

namespace dragging_test {
namespace {

using namespace tvk;

using testsupport::EscapeHeld;
using testsupport::MiddleOf;
using testsupport::NewCount;
using testsupport::NextKey;
using testsupport::NoPress;
using testsupport::ReleasedAt;
using testsupport::ReleasedThere;
using testsupport::StateText;
using testsupport::TCaptureRow;
using testsupport::TCaptureSubject;
using testsupport::TEventCount;
using testsupport::Typed;

// A NullDate is answered before DecodeDate is asked, so a cleared date reads as "none" in the
// state text instead of as some calendar day. The parts are joined as plain numbers, year first.
std::string DateText(TDateTime d) {
  if (d == NullDate) return "none";
  int y = 0, m = 0, day = 0;
  DecodeDate(d, y, m, day);
  return StateText(y, "-", m, "-", day);
}

// Handle() is reached only when a window already exists, so reading the state does not ask a
// closed or never shown control for one. IsWindowVisible also answers false while a parent window
// is hidden.
bool Showing(TWinControl& control) {
  return control.HandleAllocated() && IsWindowVisible(control.Handle());
}

// A handler counting its calls.
TNotifyEvent Counting(const TEventCount& count) {
  // The count is captured by copy and reached through a dereference, so this handler and the state
  // text that copied it share one number. Capturing by reference would leave the handler with a
  // local of a subject function that has returned before the input comes.
  return [count](TObject*) { ++*count; };
}

// The client point of Window's window point P (a part in its frame: a button beside the text).
POINT FromWindowPoint(TWinControl& window, POINT p) {
  // GetWindowRect includes the frame, so P is first made a screen point and then measured from the
  // client origin. With a window at screen (100,100) whose client area starts at (102,102), window
  // point (50,10) is screen (150,110) and client (48,8). A point in the frame can come out
  // negative or past the client size, which is how the spin and drop-down buttons are reached.
  RECT w{};
  GetWindowRect(window.Handle(), &w);
  return window.ScreenToClient(POINT{w.left + p.x, w.top + p.y});
}

// ---- presses and hit tests: no dragged part

// A windowless control that counts what its base routes to it.
class TCountingGraphic : public TGraphicControl {
public:
  using TGraphicControl::TGraphicControl;
  // Public because the state text of BaseControl reads both counts from outside the class.
  int Ups = 0, Clicks = 0;

protected:
  // The count is raised before the base handler runs, so it records that the release arrived
  // whatever the base does with it. The inherited call must stay, or the row would no longer
  // exercise the base's own handling.
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override {
    ++Ups;
    TGraphicControl::MouseUp(button, shift, x, y);
  }
  void Click() override {
    ++Clicks;
    TGraphicControl::Click();
  }
};

// Makes the control of the TControl row. Each subject function answers the control, the point of
// the press, the points it is moved over, the way the class's own cancel is brought about, the
// input that follows, and a function reading the state. The points are in the control's client
// coordinates.
TCaptureSubject BaseControl(TForm& form) {
  auto* c = new TCountingGraphic(&form);
  c->SetBounds(20, 20, 120, 60);
  c->SetParent(&form);
  // The graphic has no window of its own, so the keyboard goes to the form that carries it.
  testsupport::TakeKeyboard(form.Handle());
  // The lambda holds the bare pointer, so the state can be read only while the form and its
  // control are alive.
  return {c, {10, 10}, {{30, 12}, {60, 20}}, NoPress(), NextKey(VK_SPACE), [c] {
            return StateText("ups ", c->Ups, " clicks ", c->Clicks, " holding the mouse ", c->MouseCapture());
          }};
}

// A styled check box, its box pressed; Space toggles it.
TCaptureSubject CheckBox(TForm& form) {
  // The box is 120 wide, so the moves to x 20 and 40 stay on it while the release at x 200 falls
  // outside. The state reads both the checked mark and the click count, so a press wrongly taken
  // as a click shows in either.
  auto* box = new TXPCheckBox(&form);
  box->SetBounds(20, 20, 120, 24);
  box->SetParent(&form);
  box->SetCaption(L"check");
  const TEventCount clicks = NewCount();
  box->OnClick = Counting(clicks);
  box->HandleNeeded();
  testsupport::TakeKeyboard(box->Handle());
  return {box,
          {8, 12},
          {{20, 12}, {40, 14}},
          ReleasedAt("let go beside the box", POINT{200, 12}),
          NextKey(VK_SPACE),
          [box, clicks] {
            return StateText("checked ", box->Checked(), " clicks ", *clicks, " pressed ", box->Pressed());
          }};
}

// The keyboard is given to the form and not to the button. The button is 60 wide: the moves at x
// 20 and 40 stay on it, and the release at x 200 is clear of it.
TCaptureSubject SpeedButton(TForm& form) {
  auto* b = new TXPCustomSpeedButton(&form);
  b->SetBounds(20, 20, 60, 24);
  b->SetParent(&form);
  const TEventCount clicks = NewCount();
  b->OnClick = Counting(clicks);
  testsupport::TakeKeyboard(form.Handle());
  return {b,
          {10, 10},
          {{20, 12}, {40, 14}},
          ReleasedAt("let go beside the button", POINT{200, 12}),
          NextKey(VK_SPACE),
          [b, clicks] { return StateText("clicks ", *clicks, " state ", int(b->State())); }};
}

// The arrows are 32 wide and pressed at x 4. Both moves, to x 60 and 90, already leave them, so
// the held press is followed off the control before it ends. The final true is passed only here
// and in SpinEditor, the two subjects whose press repeats while held.
TCaptureSubject UpDown(TForm& form) {
  auto* u = new TXPUpDown(&form);
  u->SetParent(&form);
  u->SetBounds(20, 20, 32, 16);
  const TEventCount ups = NewCount();
  u->OnUpClick = Counting(ups);
  testsupport::TakeKeyboard(form.Handle());
  return {u,
          {4, 8},
          {{60, 8}, {90, 8}},
          ReleasedAt("let go beside the arrows", POINT{200, 8}),
          NextKey(VK_SPACE),
          [ups] { return StateText("up clicks ", *ups); },
          true};
}

// A hint window over the form; a press there is the form's.
TCaptureSubject HintWindow(TForm& form) {
  // ActivateHint takes a screen rectangle, so the form's point (40,40) is converted first. The
  // state reads the real window's width, 160 as asked for here unless the hint adjusts it, and
  // whether the hint is still shown after the press went through it.
  auto* hint = new THintWindow(&form);
  const POINT at = form.ClientToScreen(POINT{40, 40});
  hint->ActivateHint(RECT{at.x, at.y, at.x + 160, at.y + 30}, L"a hint");
  testsupport::TakeKeyboard(form.Handle());
  return {hint, {10, 10}, {{30, 12}, {60, 20}}, NoPress(), NextKey(VK_SPACE), [hint] {
            RECT r{};
            GetWindowRect(hint->Handle(), &r);
            return StateText("shown ", Showing(*hint), " width ", r.right - r.left);
          }};
}

// Here the hint is given a point, a text and a font but no rectangle, so its width is read back
// from the window rather than assumed.
TCaptureSubject ContainerHintWindow(TForm& form) {
  auto* hint = new TdxContainerHintWindow(&form);
  hint->ActivateHint(form.ClientToScreen(POINT{40, 40}), L"a hint", form.Font());
  testsupport::TakeKeyboard(form.Handle());
  return {hint, {5, 5}, {{10, 6}, {20, 8}}, NoPress(), NextKey(VK_SPACE), [hint] {
            RECT r{};
            GetWindowRect(hint->Handle(), &r);
            return StateText("shown ", Showing(*hint), " width ", r.right - r.left);
          }};
}

// An in-place editor of class E on a cell host over the form, editing its first cell.
template <class E>
E* Hosted(TForm& form, const wchar_t* value, std::function<void(E&)> setUp = nullptr) {
  // The order matters: the editor is parented and made the host's Editor, then setUp runs, and
  // only then is the cell filled and opened. Lists that setUp fills are therefore in place when
  // the editor takes its value. The keyboard is taken last, once the editor is editing.
  auto* host = new tvk_test::TCellHost(&form);
  host->SetParent(&form);
  host->SetBounds(20, 20, 300, 120);
  auto* edit = new E(host);
  edit->SetParent(host);
  host->Editor = edit;
  if (setUp) setUp(*edit);
  host->Cells = {Variant(WideString(value))};
  host->EditCell(0);
  testsupport::TakeKeyboard(edit->Handle());
  return edit;
}

// OnChange is attached after Hosted has opened the cell, so loading the empty value is not counted
// and the changes seen come from the input alone. The release at x 400 lies beyond the host's
// width of 300.
TCaptureSubject CheckEditor(TForm& form) {
  auto* check = Hosted<TdxInplaceCheckEdit>(form, L"");
  const TEventCount changes = NewCount();
  check->OnChange = Counting(changes);
  const POINT box{8, check->Height() / 2};
  return {check,
          box,
          {{box.x + 2, box.y}, {box.x + 4, box.y}},
          ReleasedAt("let go beside the editor", POINT{400, box.y}),
          NextKey(VK_SPACE),
          [check, changes] {
            return StateText("state ", int(check->State()), " changes ", *changes, " pressed ", check->Pressed());
          }};
}

// The subject is the pop-up calculator, not the editor that opens it, so the points are in the
// calculator's client area. DropDown comes before PopupCalculator is asked for, because the key's
// rectangle is wanted from the open pop-up.
TCaptureSubject Calculator(TForm& form) {
  auto* edit = Hosted<TdxInplaceCalcEdit>(form, L"12");
  edit->DropDown();
  TdxPopupCalculator* calc = edit->PopupCalculator();
  const POINT five = MiddleOf(calc->Button(TdxCalcButtonKind::cbNum5).BtnRect);
  // A negative x is left of the calculator's client area, so the release is off the 5 key and off
  // every other key as well. The state reads the 5 key's Down flag to show whether the press was
  // let go.
  return {calc,
          five,
          {{five.x + 1, five.y}, {five.x + 2, five.y}},
          ReleasedAt("let go off the key", POINT{-40, five.y}),
          Typed(L"7"),
          [calc] {
            return StateText("value ", double(calc->Value()), " shown ", Showing(*calc), " five down ",
                             calc->Button(TdxCalcButtonKind::cbNum5).Down);
          }};
}

// The place of the buttons is worked out with the editor class's own layout functions, so the
// press follows a change of theme or button width.
TCaptureSubject SpinEditor(TForm& form) {
  auto* edit = Hosted<TdxInplaceSpinEdit>(form, L"0");
  auto vd = edit->CreateViewData(false);
  TdxEditViewInfo vi;
  edit->EditClass().CalcViewInfo(*vd, false, vi);
  const RECT column = TdxInplaceSpinEditClass::SpinButtonColumn(vi, TdxInplaceSpinEditClass::CalcSpinButtonWidth(*vd));
  // The column is split at its middle and the upper half is pressed at its centre. A column from 0
  // to 20 has its middle at 10, so the press is at y 5. The moves then go 20 and 40 pixels left of
  // it, towards the text.
  const int middle = (column.top + column.bottom) / 2;
  const POINT upper = FromWindowPoint(*edit, POINT{(column.left + column.right) / 2, (column.top + middle) / 2});
  return {edit,
          upper,
          {{upper.x - 20, upper.y}, {upper.x - 40, upper.y}},
          ReleasedAt("let go beside the editor", POINT{upper.x + 200, upper.y}),
          NextKey(VK_UP),
          [edit] { return StateText("value ", double(edit->GetValue())); },
          true};
}

// The tabs are added before OnChange is attached, so filling the control is not counted. The press
// is on the middle tab and the moves go to the tabs on either side of it; the release at y 150 is
// inside the control, which is 200 high, but below its tabs.
TCaptureSubject TabControl(TForm& form) {
  auto* tabs = new TWinXPCustomTabControl(&form);
  tabs->SetBounds(20, 20, 400, 200);
  tabs->SetParent(&form);
  for (const wchar_t* caption : {L"One", L"Two", L"Three"}) tabs->Tabs().Add(caption);
  tabs->HandleNeeded();
  const TEventCount changes = NewCount();
  tabs->OnChange = Counting(changes);
  testsupport::TakeKeyboard(tabs->Handle());
  return {tabs,
          MiddleOf(tabs->TabRect(1)),
          {MiddleOf(tabs->TabRect(0)), MiddleOf(tabs->TabRect(2))},
          ReleasedAt("let go below the tabs", POINT{200, 150}),
          NextKey(VK_RIGHT),
          [tabs, changes] { return StateText("tab ", tabs->TabIndex(), " changes ", *changes); }};
}

// ---- what follows the pointer: selections, items, dates

// A styled list box of 12 items, the press on the first, dragged down two.
TCaptureSubject StyledListBox(TForm& form) {
  // Half a row is added to each multiple of the item height to hit the middle of a row. With items
  // 16 high, the press is at y 8 on item 0 and the moves are at y 24 and 40 on items 1 and 2. The
  // release keeps the last height and only leaves sideways, past the width of 120.
  auto* list = new TXPListBox(&form);
  list->SetBounds(20, 20, 120, 200);
  list->SetParent(&form);
  for (int i = 0; i < 12; ++i) list->Items().Add(L"item " + std::to_wstring(i));
  const TEventCount clicks = NewCount();
  list->OnClick = Counting(clicks);
  list->HandleNeeded();
  testsupport::TakeKeyboard(list->Handle());
  const int row = list->ItemHeight();
  return {list,
          {20, row / 2},
          {{20, row + row / 2}, {20, 2 * row + row / 2}},
          ReleasedAt("the list left sideways, the button let go there", POINT{200, 2 * row + row / 2}),
          NextKey(VK_DOWN),
          [list, clicks] { return StateText("item ", list->ItemIndex(), " clicks ", *clicks); }};
}

// A styled combo box's open list, pressed on its second item and dragged over the next two.
TCaptureSubject ComboList(TForm& form) {
  // The press goes to the open list while the results are read from the combo, since a choice
  // shows there as text, item, selection count and a closed list. The list must be dropped down
  // before its rows are measured. With rows 16 high, y 24 is the second item and y 40 and 56 are
  // the next two.
  auto* combo = new TXPComboBox(&form);
  combo->SetParent(&form);
  combo->SetBounds(20, 20, 150, 21);
  for (int i = 0; i < 8; ++i) combo->Items().Add(L"item " + std::to_wstring(i));
  const TEventCount selects = NewCount();
  combo->OnSelect = Counting(selects);
  testsupport::TakeKeyboard(combo->Handle());
  combo->SetDroppedDown(true);
  TXPPopupListBox& list = combo->PopupListBox();
  const int row = list.GetRowHeight(0);
  // Its release chooses wherever it comes: Escape gives the press up.
  return {&list,
          {10, row + row / 2},
          {{10, 2 * row + row / 2}, {10, 3 * row + row / 2}},
          EscapeHeld("Escape while held"),
          NextKey(VK_RETURN),
          [combo, selects] {
            return StateText("open ", combo->DroppedDown(), " text ", UTF8Encode(combo->Text()), " item ",
                             combo->ItemIndex(), " selects ", *selects);
          }};
}

// Unlike ComboList, this row ends its press by a release. The point over the combo is taken
// through screen coordinates into those of the list, the subject, and has a negative y when the
// list hangs below the combo.
TCaptureSubject DxComboList(TForm& form) {
  auto* combo = new TXPDXCombobox(&form);
  combo->SetParent(&form);
  combo->SetBounds(20, 20, 150, 21);
  for (int i = 0; i < 8; ++i) combo->Items().Add(L"item " + std::to_wstring(i));
  combo->SetStyle(TXPComboBoxStyle::csDropDownList);
  combo->HandleNeeded();
  const TEventCount selects = NewCount();
  combo->OnSelect = Counting(selects);
  testsupport::TakeKeyboard(combo->Handle());
  combo->SetDroppedDown(true);
  TXPDXPopupListBox& list = combo->PopupListBox();
  const int row = list.GetRowHeight(0);
  return {&list,
          {10, row + row / 2},
          {{10, 2 * row + row / 2}, {10, 3 * row + row / 2}},
          ReleasedAt("the list left, the button let go over the combo",
                     list.ScreenToClient(combo->ClientToScreen(POINT{10, 10}))),
          NextKey(VK_RETURN),
          [combo, selects] {
            return StateText("open ", combo->DroppedDown(), " item ", combo->ItemIndex(), " selects ", *selects);
          }};
}

// A list editor's drop-down button pressed, and the list it opens dragged over.
TCaptureSubject ListEditor(TdxInplaceDropDownEdit* edit) {
  // Shared by the pick and image editors. The cast relies on a drop-down editor making drop-down
  // view data, and the first rectangle is taken as the drop-down button's.
  auto vd = edit->CreateViewData(false);
  TdxEditViewInfo vi;
  edit->EditClass().CalcViewInfo(*vd, false, vi);
  std::array<RECT, kMaxEditButtons> rects{};
  TdxInplaceDropDownEditClass::CalcButtonRects(static_cast<TdxDropDownEditViewData&>(*vd), vi, rects);
  const POINT button = FromWindowPoint(*edit, MiddleOf(rects[0]));
  // The list opens below the editor at the press: its rows lie below the editor's bottom.
  const int below = edit->ClientHeight() + 6;
  // With a client height of 20, below is 26 and the moves are at y 30 and 50, over rows of the
  // list that the press has opened. They stay in the editor's coordinates because the editor is
  // the subject. The release 300 pixels to the right is meant to clear the list as well.
  return {edit,
          button,
          {{button.x - 10, below + 4}, {button.x - 10, below + 24}},
          ReleasedAt("the list left, the button let go beside it", POINT{button.x + 300, below + 24}),
          NextKey(VK_RETURN),
          [edit] {
            return StateText("open ", edit->ListVisible(), " value ", UTF8Encode(VarToStr(edit->GetEditValue())),
                             " pressed ", edit->PressedButton());
          }};
}

// The items are added through setUp, so the cell's value "a" is already the first of them when the
// editor loads it.
TCaptureSubject PickEditor(TForm& form) {
  return ListEditor(Hosted<TdxInplacePickEdit>(form, L"a", [](TdxInplacePickEdit& e) {
    for (const wchar_t* item : {L"a", L"b", L"c", L"d"}) e.Items().Add(item);
  }));
}

// As for the pick editor, the values exist before the cell is opened; the starting "1" is the
// first of the four.
TCaptureSubject ImageEditor(TForm& form) {
  return ListEditor(Hosted<TdxInplaceImageEdit>(form, L"1", [](TdxInplaceImageEdit& e) {
    for (const wchar_t* value : {L"1", L"2", L"3", L"4"}) e.Values().Add(value);
  }));
}

// The drag starts near the left end of a text of 17 characters. The typed Z afterwards shows what
// was selected: with 8 characters selected the text shrinks to 10, with none it grows to 18. The
// selection's start and length are read too.
TCaptureSubject StyledEdit(TForm& form) {
  auto* edit = new TXPEdit(&form);
  edit->SetParent(&form);
  edit->SetBounds(20, 20, 200, 21);
  edit->SetText(L"hello world again");
  edit->HandleNeeded();
  testsupport::TakeKeyboard(edit->Handle());
  return {edit, {6, 10}, {{30, 10}, {60, 10}}, ReleasedThere("let go where the pointer is"), Typed(L"Z"), [edit] {
            return StateText("text ", edit->GetText().size(), " sel ", edit->SelStart(), "+", edit->SelLength());
          }};
}

// On a cell host, which lets it edit.
TCaptureSubject ThemedEdit(TForm& form) {
  // The host is built by hand instead of through Hosted, because the text is set directly on the
  // editor and no cell is opened. Naming the editor as the host's Editor is still needed.
  auto* host = new tvk_test::TCellHost(&form);
  host->SetParent(&form);
  host->SetBounds(20, 20, 300, 120);
  auto* edit = new TXPDXEdit(host);
  edit->SetParent(host);
  host->Editor = edit;
  edit->SetBounds(0, 0, 200, 21);
  edit->SetText(L"hello world again");
  edit->HandleNeeded();
  testsupport::TakeKeyboard(edit->Handle());
  return {edit, {6, 10}, {{30, 10}, {60, 10}}, ReleasedThere("let go where the pointer is"), Typed(L"Z"), [edit] {
            return StateText("text ", edit->UnicodeText().size(), " sel ", edit->SelStart(), "+", edit->SelLength());
          }};
}

// The month calendar pop-up over the form, September 2024 shown and the 17th
// selected; OnDateTimeChanged counted.
struct TShownCalendar {
  // Copied whole into the state functions. The copies point at the same pop-up and the same
  // counter, and none of them owns the pop-up.
  TdxGridDatePopup* Popup;
  TEventCount Changes;
};
// The dates are set before the handler is attached, so preparing the calendar leaves the count at
// zero. ShowPopup comes before any caller measures day cells or the month name.
TShownCalendar ShowCalendar(TForm& form) {
  auto* popup = new TdxGridDatePopup(&form);
  popup->SetFirstDate(EncodeDate(2024, 9, 17));
  popup->SetSelStart(EncodeDate(2024, 9, 17));
  const TEventCount changes = NewCount();
  popup->OnDateTimeChanged = Counting(changes);
  popup->SetBounds(100, 100, 20, 20);
  popup->HandleNeeded();
  popup->ShowPopup();
  testsupport::TakeKeyboard(popup->Handle());
  return {popup, changes};
}
// Gives both calendar rows the same reading, so that a change of month, a change of selection and
// a closed pop-up can be told apart.
std::string CalendarState(const TShownCalendar& c) {
  return StateText("shown ", Showing(*c.Popup), " month ", DateText(c.Popup->FirstDate()), " sel ",
                   DateText(c.Popup->SelStart()), " changes ", *c.Changes);
}
// The client point of Date's day cell.
POINT DayCell(TdxGridDatePopup& popup, TDateTime date) {
  // Tries the centres of the 6 by 7 cells and lets the pop-up say which date each shows, so the
  // first day of the week need not be known. With a side of 6, columns 20 wide, rows 14 high and a
  // top of 40, row 1 and column 2 give the point (56,61).
  const int top = popup.DaysTop() + popup.DaysOfWeekHeight();
  for (int row = 0; row < 6; ++row)
    for (int col = 0; col < 7; ++col) {
      const POINT p{popup.SideWidth() + col * popup.ColWidth() + popup.ColWidth() / 2,
                    top + row * popup.RowHeight() + popup.RowHeight() / 2};
      if (popup.DateFromPoint(p) == date) return p;
    }
  // ADD_FAILURE records the failure and goes on, as a fatal assertion cannot be used in a function
  // that returns a value. The caller then continues with the point (0,0).
  ADD_FAILURE() << "no cell shows " << DateText(date);
  return POINT{};
}

// A drag across the days from the 10th over the 11th and 12th, the 17th
// selected before the press; Enter reports the selection.
TCaptureSubject CalendarDays(TForm& form) {
  // The days are looked up on the shown pop-up. Pressing the 10th while the 17th is selected makes
  // any movement of the selection visible, and the negative x of the release lies left of the
  // pop-up at the height of the pressed day.
  const TShownCalendar c = ShowCalendar(form);
  TdxGridDatePopup& p = *c.Popup;
  const POINT day10 = DayCell(p, EncodeDate(2024, 9, 10));
  return {&p,
          day10,
          {DayCell(p, EncodeDate(2024, 9, 11)), DayCell(p, EncodeDate(2024, 9, 12))},
          ReleasedAt("the days left, the button let go off the pop-up", POINT{-30, day10.y}),
          NextKey(VK_RETURN),
          [c] { return CalendarState(c); }};
}

// The month list dragged from the month name down its rows.
TCaptureSubject CalendarMonthList(TForm& form) {
  // The first move stays 4 pixels from the press, and the second goes one header height down. The
  // release keeps the height of the month name but lies 60 pixels left of the pop-up.
  const TShownCalendar c = ShowCalendar(form);
  TdxGridDatePopup& p = *c.Popup;
  const POINT name = MiddleOf(p.MonthNameRect());
  return {&p,
          name,
          {{name.x, name.y + 4}, {name.x, name.y + p.HeaderHeight()}},
          ReleasedAt("the list left sideways, the button let go there", POINT{-60, name.y}),
          NextKey(VK_RETURN),
          [c] {
            // Asked for again at each reading, because there may be no list at that moment; a null
            // list is reported as "closed".
            TAMonthListBox* list = c.Popup->MonthList();
            return CalendarState(c) + StateText(" list ", list ? DateText(list->Date()) : "closed");
          }};
}

// ---- drags and drops of the customizing boxes

// A shown tree list with a hidden column in its open customizing box.
TCaptureSubject CustomizingList(TForm& form) {
  // Only "Pin" begins with P, so it alone is visible while a and b are left for the customizing
  // box. The visibility string in the state therefore starts as 100, and a column dropped into the
  // header would turn another digit to 1.
  auto* tree = CreateComponent<TdxTreeList>(&form);
  tree->SetParent(&form);
  tree->SetBounds(0, 0, 300, 200);
  for (const wchar_t* name : {L"Pin", L"a", L"b"}) {
    TdxTreeListColumn* column = tree->CreateColumnEx(ComponentClassOf<TdxTreeListColumn>(), &form);
    column->SetCaption(name);
    column->SetVisible(name[0] == L'P');
  }
  tree->ColumnsCustomizing();
  // Done before the box is asked for its list, so that the items and headers measured below belong
  // to a box that is open.
  testsupport::Settle();
  TdxHeadersListBox* list = tree->CustomizingHeaderListBox();
  list->SetItemIndex(1);
  const RECT item = list->ItemRect(1);
  const POINT at{item.left + 10, item.top + 2};
  TdxGridDrawInfo info;
  tree->CalcDrawInfo(info);
  const RECT pin = info.HeadersInfo.at(0).HeaderRect;
  // The drop point is 5 pixels inside the right edge of the Pin header. It is a point of the tree,
  // so it passes through the screen into the list's coordinates and may lie outside the list's
  // client area.
  const POINT header = list->ScreenToClient(tree->ClientToScreen(POINT{pin.right - 5, (pin.top + pin.bottom) / 2}));
  // The press ends with Escape because letting the button go over the header would be a drop and
  // could show the column.
  return {list, at, {{at.x, at.y + 6}, header}, EscapeHeld("Escape while held"), NextKey(VK_DOWN), [tree, list] {
            std::string shown;
            for (int i = 0; i < tree->ColumnCount(); ++i) shown += tree->Columns(i)->Visible() ? "1" : "0";
            return StateText("state ", int(tree->State()), " shown ", shown, " item ", list->ItemIndex(), " dragged ",
                             list->DragItemIndex());
          }};
}

// Supplies text rows as the default row class; the inherited constructors let CreateComponent make
// it like the other components here.
class TTextRowsInspector : public TCustomdxInspectorControl {
public:
  using TCustomdxInspectorControl::TCustomdxInspectorControl;
  TdxInspectorRowClass GetDefaultRowClass() const override { return ComponentClassOf<TdxInspectorTextRow>(); }
};

// A shown inspector with a hidden row in its open customizing window.
TCaptureSubject InspectorCustomizingList(TForm& form) {
  // The second row is hidden before the customizing window opens, so it is the window's entry at
  // index 0, the one selected and dragged below.
  auto* insp = CreateComponent<TTextRowsInspector>(&form);
  insp->SetBorderStyle(TdxInspectorBorderStyle::bsNone);
  insp->SetParent(&form);
  insp->SetBounds(0, 0, 200, 180);
  std::vector<TdxInspectorTextRow*> rows;
  for (const wchar_t* caption : {L"first", L"hidden"}) {
    auto* row = static_cast<TdxInspectorTextRow*>(insp->CreateRow(ComponentClassOf<TdxInspectorTextRow>()));
    row->SetCaption(caption);
    rows.push_back(row);
  }
  rows[1]->SetVisible(false);
  insp->ShowCustomizeForm();
  testsupport::Settle();
  TdxInspectorCustomizingListBox* list = static_cast<TdxInspectorCustomizeForm*>(insp->CustomizeForm())->RowsList();
  list->SetItemIndex(0);
  RECT r{};
  // LB_GETITEMRECT answers in the list's client coordinates, so the middle of the rectangle serves
  // as the press point without conversion.
  SendMessageW(list->Handle(), LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
  const POINT at = MiddleOf(r);
  // A point 5 pixels above the inspector's bottom edge, y 175 when the client height is the full
  // 180, expressed in the coordinates of the list that holds the mouse.
  const POINT below = list->ScreenToClient(insp->ClientToScreen(POINT{100, insp->ClientHeight() - 5}));
  // The rows are captured as a copy of the vector, so the pointers outlast this function; the rows
  // themselves must still exist when the state is read. Escape ends the drag without a drop, which
  // could show the hidden row.
  return {list, at, {{at.x + 4, at.y}, below}, EscapeHeld("Escape while held"), NextKey(VK_DOWN), [insp, rows, list] {
            return StateText("dragging ", insp->Dragging(), " hidden shown ", rows[1]->Visible(), " item ",
                             list->ItemIndex());
          }};
}

// Each row names the class, says what its mouse handling does and gives the function that makes
// its control. The functions are stored, not called, so building the table makes no windows.
const std::vector<TCaptureRow> kNoDraggedPart = {
    {"TControl", "the base: routes presses and moves to the handlers of the classes below", &BaseControl},
    // Presses: a button held follows whether the pointer is still on it, nothing moves.
    {"TWinXPCustomButtonControl", "a button's press", &CheckBox},
    {"TXPBaseCustomSpeedButton", "a speed button's press", &SpeedButton},
    {"TXPUpDown", "the up-down arrows' press and repeat", &UpDown},
    {"TdxInplaceCheckEdit", "the check box's press", &CheckEditor},
    {"TCustomdxCalculator", "the calculator keys' press", &Calculator},
    {"TdxInplaceSpinEdit", "the spin buttons' press and repeat; its hit test answers no sizing edge", &SpinEditor},
    {"TWinXPCustomTabControl", "a tab's press and hot tracking", &TabControl},
    // Hit tests that answer no sizing edge.
    {"THintWindow", "lets the pointer through", &HintWindow},
    {"TdxContainerHintWindow", "lets the pointer through", &ContainerHintWindow},
};

// TdxInplaceDropDownEdit has two rows because the pick and image editors both stand for it. The
// suffix on the second tells them apart, as googletest needs a distinct name for each parameter of
// a suite.
const std::vector<TCaptureRow> kPointerDrags = {
    {"TdxInplaceDropDownEdit", "the drop-down button's press, dragged on into the list it opens", &PickEditor},
    {"TdxInplaceDropDownEdit", "the drop-down button's press, dragged on into the list it opens", &ImageEditor,
     "_ImageList"},
    // Text selection.
    {"TCustomXPEdit", "text selected by the pointer", &StyledEdit},
    {"TCustomXPDXEdit", "text selected by the pointer", &ThemedEdit},
    // Items picked under the pointer.
    {"TCustomXPListBox", "an item picked under the pointer", &StyledListBox},
    {"TXPPopupListBox", "an item picked under the pointer", &ComboList},
    {"TXPDXPopupListBox", "an item picked under the pointer", &DxComboList},
    {"TdxCustomizingListBox", "an item picked, then dragged and dropped onto the list", &CustomizingList},
    {"TdxInspectorCustomizingListBox", "an item picked, then dragged and dropped onto the inspector",
     &InspectorCustomizingList},
    {"TCustomdxCalendar", "a drag across the days, the selection following the pointer", &CalendarDays},
    {"TdxGridDatePopup", "the month list dragged from the month name, its hot month following the pointer",
     &CalendarMonthList},
};

// Holds no state of its own: the parameter carries the whole case, and each case runs as a
// separate test.
class CaptureColumn : public ::testing::TestWithParam<testsupport::TCaptureCase> {};

TEST_P(CaptureColumn, AnotherWindowTakingTheMouseEndsThePressAsTheClassesCancelDoes) {
  testsupport::CheckCaptureCase(GetParam());
}

// Both tables feed this one suite, so a row added to either becomes a test here without further
// registration.
INSTANTIATE_TEST_SUITE_P(Classes, CaptureColumn,
                         ::testing::ValuesIn(testsupport::CaptureCases(kNoDraggedPart, kPointerDrags)),
                         testsupport::CaptureCaseName);

}  // namespace

// The tables sit in the unnamed namespace, so these two functions are the way to them from other
// files. The vectors are built during start-up; do not call this from another file's static
// initializer, which may run first.
const std::vector<TCaptureRow>& NoDraggedPartRows() {
  return kNoDraggedPart;
}
// Answers a reference to the table itself, under the same start-up rule as NoDraggedPartRows.
const std::vector<TCaptureRow>& PointerDragRows() {
  return kPointerDrags;
}

}  // namespace dragging_test
