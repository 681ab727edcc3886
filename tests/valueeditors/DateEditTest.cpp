// The date editor: validation modes, the masked editor, and picks in the calendar.
#include "support/VariantValues.h"
#include "ValueEditorsTest.h"
#include "dxPopupEdits.h"
#include "dxValueText.h"
#include "support/RealInput.h"

#include <limits>

using namespace tvk;
namespace valueeditors_test {

namespace {

// Checks how a date editor turns text, numbers and calendar picks into a date, a shown text and a
// variant, with the clock held still so that "today" is known. A text goes in by loading or
// typing, and ValidateEdit or the host's Enter then turns it into a date, the null date or an
// error. Some tests run the editor inside the host's cells with real keys and clicks, which shows
// what is written back. Several reuse one editor for a number of values, to show that no date or
// time of day is left over from an earlier one.
struct DateEdit : EditorFixture<TdxInplaceDateEdit> {
  TFormatSettingsScope Locale{Settings()};
  // Six in the morning of 15 January 2025. The quarter of a day is there on purpose: where the
  // tests expect today, they expect the bare date without this time.
  FixedClock Clock{EncodeDate(2025, 1, 15) + 0.25};
  // Selects the whole text first, so that what is typed replaces it.
  void Enter(const std::wstring& text) {
    Edit->SetSelection(0, -1);
    Type(text);
  }
};

}  // namespace

TEST_F(DateEdit, UnreadableTextBecomesTheNullDateOrTodaySilentlyWithoutValidation) {
  Open(L"");
  Enter(L"abc");
  ASSERT_TRUE(Edit->GetEditModified());
  Edit->ValidateEdit();
  EXPECT_EQ(NullDate, Edit->Date());
  // Without validation an unreadable text raises no error. It is wiped, the date becomes the null
  // date and the variant becomes Null.
  EXPECT_EQ(L"", Edit->GetTextValue());
  EXPECT_EQ(Null(), Edit->GetEditValue());
  // From here on an unreadable text stands for today, so the same "abc" gives 15 January 2025.
  Edit->FDateOnError = deToday;
  Enter(L"abc");
  Edit->ValidateEdit();
  EXPECT_EQ(EncodeDate(2025, 1, 15), Edit->Date());
  EXPECT_EQ(DateToText(EncodeDate(2025, 1, 15)), Edit->GetTextValue());
  // A keyword may carry an offset in days: three days after the 15th is the 18th.
  Enter(L"today+3");
  Edit->ValidateEdit();
  EXPECT_EQ(EncodeDate(2025, 1, 18), Edit->Date());
}

TEST_F(DateEdit, AKeywordWhoseOffsetLeadsOutOfTheYearsIsNoDateWhenTypedAndEntered) {
  SetForegroundWindow(Form->Handle());
  Host->EnterEndsEdit = true;
  Host->Cells = {Variant(EncodeDate(2025, 1, 15))};
  // 99,999,999 days are more than 273,000 years, so both offsets leave the range of years 1 to
  // 9999, one at each end.
  for (const wchar_t* typed : {L"today+99999999", L"today-99999999"}) {
    Host->EditCell(0);
    Edit->SetFocus();
    // Home and then Shift+End select the old date with real keys, so that the typed text replaces
    // it.
    testsupport::PressKey(VK_HOME);
    testsupport::PressKey(VK_END, {VK_SHIFT});
    testsupport::TypeText(typed);
    ASSERT_EQ(typed, Edit->GetTextValue());
    testsupport::PressKey(VK_RETURN);
    EXPECT_EQ(-1, Host->EditingCell) << "Enter ended the edit";
    // The cell must become Null; keeping the old date would hide that the text was refused.
    EXPECT_EQ(Null(), Host->Cells[0]) << UTF8Encode(typed);
    // The cell is Null by now, so it gets a date again before the next text.
    Host->Cells = {Variant(EncodeDate(2025, 1, 15))};
  }
}

TEST_F(DateEdit, ValidationRejectsUnreadableTextUnlessTheHandlerSuppliesADate) {
  // With this set, an unreadable text raises an error instead of quietly becoming the null date.
  Edit->FDateValidation = true;
  int changes = 0;
  Edit->FOnDateChange = [&](TObject*) { ++changes; };
  Open(L"");
  Enter(L"abc");
  // Caught by hand rather than with EXPECT_THROW, because the message is checked as well.
  try {
    Edit->ValidateEdit();
    ADD_FAILURE() << "no error raised";
  } catch (const Exception& e) {
    EXPECT_EQ(L"Invalid Date", e.Message());
  }
  EXPECT_EQ(NullDate, Edit->Date());
  // The refused text stays in the editor for the user to correct.
  EXPECT_EQ(L"abc", Edit->GetTextValue());
  // The handler accepts the text by clearing the error flag and supplying a date of its own.
  Edit->FOnDateValidateInput = [](TObject*, const WideString& text, TDateTime& date, WideString&, bool& error) {
    if (text == L"abc") {
      error = false;
      date = EncodeDate(2024, 2, 29);
    }
  };
  // Nothing is typed again: the refused text is still waiting, so a second validation takes it up
  // and asks the handler.
  Edit->ValidateEdit();
  EXPECT_EQ(EncodeDate(2024, 2, 29), Edit->Date());
  // Only the accepted date counts as a change; the refused attempt reported none.
  EXPECT_EQ(1, changes);
}

TEST_F(DateEdit, ARejectedTextKeepsTheEntrySnapshotThroughTheFocusComingBack) {
  Edit->FDateValidation = true;
  const TDateTime day = EncodeDate(2024, 3, 1);
  Open(DateToText(day));
  Enter(L"abc");
  EXPECT_THROW(Edit->ValidateEdit(), Exception);
  Edit->Perform(CM_ENTER, 0, 0);  // the focus taken back: no new snapshot of the refused text
  // Escape brings back the text the edit began with. Had the returning focus taken a new snapshot,
  // "abc" would come back instead of the date.
  testsupport::PressKey(VK_ESCAPE);
  EXPECT_EQ(DateToText(day), Edit->GetTextValue());
  EXPECT_FALSE(Edit->GetEditModified());
}

// The program's check of a typed date closes the editor, as its host ending
// the edit does, perhaps to edit the next cell with it: the typed date lands
// in no cell and leaves no date in the editor.
TEST_F(DateEdit, AValidationHandlerThatClosesTheEditorOrEditsTheNextCellGetsNoDateWritten) {
  SetForegroundWindow(Form->Handle());
  Host->EnterEndsEdit = true;
  Edit->FDateValidation = true;
  const TDateTime first = EncodeDate(2025, 1, 15), second = EncodeDate(2024, 3, 1);
  for (const bool nextCell : {false, true}) {
    SCOPED_TRACE(nextCell ? "edits the next cell" : "closes the editor");
    // Both cells are filled afresh in each round, so a date written by mistake shows up in either
    // of them.
    Host->Cells = {VarFromDateTime(first), VarFromDateTime(second)};
    Host->EditCell(0);
    int checks = 0;
    // The handler closes the editor while its validation is still running. When control returns to
    // the validation, the editor is closed or already belongs to the second cell, and the typed
    // date must be dropped.
    Edit->FOnDateValidateInput = [&](TObject*, const WideString&, TDateTime&, WideString&, bool&) {
      ++checks;
      Host->CloseEditor();
      if (nextCell) Host->EditCell(1);
    };
    ASSERT_TRUE(testsupport::TakeKeyboard(Edit->Handle()));
    testsupport::PressKey(VK_HOME);
    testsupport::PressKey(VK_END, {VK_SHIFT});
    // 6 June 2026 is the date of neither cell, so it would stand out wherever it was written.
    testsupport::TypeText(DateToText(EncodeDate(2026, 6, 6)).c_str());
    testsupport::PressKey(VK_RETURN);
    // Closing the editor from inside the check must not start a second check.
    EXPECT_EQ(1, checks);
    EXPECT_EQ(-1, Host->EditingCell) << "the edit ended";
    EXPECT_EQ(VarFromDateTime(first), Host->Cells[0]);
    EXPECT_EQ(VarFromDateTime(second), Host->Cells[1]) << "the next cell keeps its date";
    EXPECT_EQ(nextCell ? second : first, Edit->Date()) << "the editor holds the date of the cell it edited last";
    // The handler refers to variables of this round, so it is removed before they go out of scope.
    Edit->FOnDateValidateInput = nullptr;
  }
}

TEST_F(DateEdit, AClosingHostClearsARefusedTextButKeepsTheDate) {
  // A small subclass, needed because the closing flag cannot be set from outside the editor.
  struct ClosingDateEdit : TdxInplaceDateEdit {
    using TdxInplaceDateEdit::TdxInplaceDateEdit;
    void SetClosing() { FCloseFlag = true; }
  };
  auto* edit = new ClosingDateEdit(Host);
  edit->SetParent(Host);
  // The host and the fixture both switch to the new editor, so that Open and Enter work on it.
  Host->Editor = Edit = edit;
  edit->FDateValidation = true;
  const TDateTime day = EncodeDate(2024, 3, 1);
  Open(DateToText(day));
  Enter(L"abc");
  edit->SetClosing();
  // With validation on, "abc" would normally raise an error here. While the host is closing
  // nothing is raised: the text is cleared and the loaded date stays.
  edit->ValidateEdit();
  EXPECT_EQ(day, edit->Date());
  EXPECT_EQ(L"", edit->GetTextValue());
}

TEST_F(DateEdit, OnlyTheUsersTypingMarksTheTextChangedAndShowingADateClearsIt) {
  Open(DateToText(EncodeDate(2024, 3, 1)));
  EXPECT_FALSE(Edit->TextChanged());
  Edit->SetEditModified(true);  // a host's flag is no typing: the text stays as it is
  Edit->ValidateEdit();
  EXPECT_FALSE(Edit->TextChanged());
  // The short form names the same day, 1 March 2024. Because it was typed, the text counts as
  // changed although the date does not.
  Enter(L"3/1/24");
  EXPECT_TRUE(Edit->TextChanged());
  Edit->ValidateEdit();  // the same date, but typed: the text is shown in full again
  EXPECT_FALSE(Edit->TextChanged());
  EXPECT_EQ(DateToText(EncodeDate(2024, 3, 1)), Edit->GetTextValue());
}

TEST_F(DateEdit, ABlankMaskedEditorValidatesToTheNullDateAndItsCalendarShowsToday) {
  Open(L"");
  Edit->SetUseEditMask(true);
  // The mask has three fields: the pattern of optional digits, a 1 that keeps the slashes in the
  // text, and a space as the blank character.
  EXPECT_EQ(L"!99/99/9999;1; ", Edit->EditMask());
  // A masked editor with nothing filled in gives an empty text, not the bare slashes.
  EXPECT_EQ(L"", Edit->GetEditingText());
  Edit->SetEditModified(true);
  Edit->ValidateEdit();
  EXPECT_EQ(NullDate, Edit->Date());
  Edit->DropDown();
  ASSERT_NE(nullptr, Edit->DateNavigator());
  // The null date has no day to show, so the calendar selects today and starts from the first of
  // that month.
  EXPECT_EQ(EncodeDate(2025, 1, 15), Edit->DateNavigator()->SelStart());
  EXPECT_EQ(EncodeDate(2025, 1, 1), Edit->DateNavigator()->FirstDate());
  EXPECT_TRUE(IsWindowVisible(Edit->DateNavigator()->Handle()));
  // A number in text form is read as a count of days: 45000 is 15 March 2023. The mask shows it
  // with two digits for the month.
  Edit->SetEditValue(L"45000");
  EXPECT_EQ(L"03/15/2023", Edit->GetTextValue());
}

TEST_F(DateEdit, ACalendarPickKeepsTheTimeOfTheDateItOpenedWith) {
  // The fraction 0.75 is six in the evening. The calendar is given the day alone, and the time
  // must come back after a pick.
  Open(FloatToStr(EncodeDate(2023, 3, 15) + 0.75));
  EXPECT_EQ(EncodeDate(2023, 3, 15) + 0.75, Edit->Date());
  Edit->DropDown();
  TdxGridDatePopup* calendar = Edit->DateNavigator();
  ASSERT_NE(nullptr, calendar);
  EXPECT_EQ(EncodeDate(2023, 3, 15), calendar->SelStart());
  EXPECT_TRUE(calendar->ShowClearButton);
  calendar->SetSelStart(EncodeDate(2023, 3, 20));
  calendar->OnDateTimeChanged(calendar);
  // The picked day gets the kept time, 20 March at 18:00. The small tolerance allows for rounding
  // in the fraction.
  EXPECT_NEAR(EncodeDate(2023, 3, 20) + 0.75, Edit->Date(), 1e-6);
  EXPECT_TRUE(Edit->GetEditModified());
  // Picking no date clears the editor, and the kept time must not be added to the null date.
  calendar->SetSelStart(NullDate);
  calendar->OnDateTimeChanged(calendar);
  EXPECT_EQ(NullDate, Edit->Date());
  EXPECT_EQ(L"", Edit->GetTextValue());
}

// One editor edits cell after cell: the calendar of a cell whose text names
// no date opens on today, and a day picked there takes no time of day from a
// date an earlier cell's calendar opened with.
TEST_F(DateEdit, TheCalendarOfATextWithNoDateOpensOnTodayAndItsPickTakesNoEarlierTime) {
  SetForegroundWindow(Form->Handle());
  const struct {
    bool Masked;
    const wchar_t* Text;
  } cases[] = {{false, L""}, {false, L"abc"}, {true, L""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "masked " << c.Masked << ", text \"" << UTF8Encode(c.Text) << "\"");
    Edit->SetUseEditMask(c.Masked);
    Host->Cells = {Variant(EncodeDate(2023, 3, 15) + 0.75), Variant(c.Text)};
    // Cell 0 always comes first, so that its calendar opens with a time of 18:00 that could
    // wrongly carry over to cell 1.
    for (int cell : {0, 1}) {
      Host->EditCell(cell);
      ASSERT_TRUE(testsupport::TakeKeyboard(Edit->Handle()));
      // Alt+Down opens the calendar, as a user would from the keyboard.
      testsupport::PressKey(VK_DOWN, {VK_MENU});
      TdxGridDatePopup* calendar = Edit->DateNavigator();
      ASSERT_NE(nullptr, calendar);
      ASSERT_TRUE(IsWindowVisible(calendar->Handle()));
      EXPECT_EQ(cell == 0 ? EncodeDate(2023, 3, 15) : EncodeDate(2025, 1, 15), calendar->SelStart());
      if (cell == 0) {
        // Escape closes the calendar without a pick; only then is the editor itself closed.
        testsupport::PressKey(VK_ESCAPE);
        Host->CloseEditor();
        continue;
      }
      // A point in the fourth column and the fourth row of days, worked out from the calendar's
      // own measures.
      const POINT day{calendar->SideWidth() + 3 * calendar->ColWidth() + calendar->ColWidth() / 2,
                      calendar->DaysTop() + calendar->DaysOfWeekHeight() + 3 * calendar->RowHeight() + 2};
      // The calendar itself says which day lies under the point, so the test does not depend on
      // the first day of the week.
      const TDateTime picked = calendar->DateFromPoint(day);
      testsupport::WaitOutDoubleClick();
      testsupport::ClickAt(calendar->ClientToScreen(day));
      EXPECT_FALSE(IsWindowVisible(calendar->Handle()));
      // An exact comparison with a bare day: a leftover 0.75 from the first cell would fail it.
      EXPECT_EQ(picked, Edit->Date()) << UTF8Encode(DateToText(Edit->Date()));
      Host->CloseEditor();
    }
  }
}

TEST_F(DateEdit, ADateBeforeTheSystemsFormatsShowsAndTheCalendarOpensOnIt) {
  SetForegroundWindow(Form->Handle());
  // Windows formats dates only from the year 1601 on, so the text of 1500 cannot come from its
  // date functions.
  Open(L"6/15/1500");
  EXPECT_EQ(EncodeDate(1500, 6, 15), Edit->Date());
  EXPECT_EQ(L"6/15/1500", Edit->GetTextValue());
  // The year is written with four digits, and its leading zero has to be there again in the shown
  // text.
  Open(L"1/1/0100");
  EXPECT_EQ(L"1/1/0100", Edit->GetTextValue());
  ASSERT_TRUE(testsupport::TakeKeyboard(Edit->Handle()));
  testsupport::TUserHand hand;
  testsupport::PressKey(VK_DOWN, {VK_MENU});
  TdxGridDatePopup* calendar = Edit->DateNavigator();
  ASSERT_NE(nullptr, calendar);
  EXPECT_EQ(EncodeDate(100, 1, 1), calendar->SelStart());
  testsupport::PressKey(VK_ESCAPE);
}

TEST_F(DateEdit, ANumberOfDaysOutsideTheYearsIsNoDate) {
  // The first two numbers miss the range of years, 3000000 at the far end and -693594 by one day
  // at the near end. The other two are far too large for any whole number of days.
  for (const wchar_t* days : {L"3000000", L"-693594", L"1e300", L"-1e300"}) {
    Open(days);
    EXPECT_EQ(NullDate, Edit->Date()) << UTF8Encode(days);
    EXPECT_EQ(L"", Edit->GetTextValue());
    EXPECT_EQ(Null(), Edit->GetEditValue());
  }
  // The last day of the range is still a date, and the number after it, 2958466, is not.
  Open(L"2958465");
  EXPECT_EQ(EncodeDate(9999, 12, 31), Edit->Date());
  EXPECT_EQ(L"12/31/9999", Edit->GetTextValue());
}

// Values that name no day of the years 1 to 9999: NaN, infinities, huge and
// just-outside numbers, given as numbers rather than text.
const double kNoDays[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(), 1e300, -1e300,
                          2958466.0 /* 1 Jan 10000 */, -693594.0 /* the day before 1 Jan 1 */};

TEST_F(DateEdit, ANumberValueOutsideTheYearsIsTheNullDateMaskedOrNot) {
  for (bool masked : {false, true}) {
    Edit->SetUseEditMask(masked);
    for (double days : kNoDays) {
      SCOPED_TRACE(testing::Message() << "masked " << masked << ", value " << days);
      // Each round starts from a real date, so the null date checked below must come from the new
      // value and not from an empty start.
      Host->Cells = {Variant(EncodeDate(2020, 5, 17))};
      Host->EditCell(0);
      ASSERT_EQ(EncodeDate(2020, 5, 17), Edit->Date());
      EXPECT_NO_THROW(Edit->SetEditValue(Variant(days)));
      EXPECT_EQ(NullDate, Edit->Date());
      EXPECT_EQ(WideString(), Edit->GetEditingText());
      EXPECT_EQ(Null(), Edit->GetEditValue());
    }
  }
}

TEST_F(DateEdit, AValueOutsideTheYearsHasNoEditTextMaskedOrNot) {
  for (bool masked : {false, true})
    for (double days : kNoDays) {
      SCOPED_TRACE(testing::Message() << "masked " << masked << ", value " << days);
      // Starts as a question mark, so an empty result can only have come from the call.
      WideString text = L"?";
      EXPECT_NO_THROW(text = DateToEditText(masked, days));
      EXPECT_EQ(WideString(), text);
    }
  // The last valid day still gets its text, so the check does not refuse too much.
  EXPECT_EQ(L"12/31/9999", DateToEditText(false, EncodeDate(9999, 12, 31)));
}

}  // namespace valueeditors_test
