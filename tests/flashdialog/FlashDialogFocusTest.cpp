// The flash memory utility dialog's fields under the user's own mouse and
// keyboard, through the system's input queue: a history field's menu.
#include "FlashDialogFixture.h"
#include "Clipbrd.h"
#include "support/MenuKey.h"
#include "support/PumpUntil.h"
#include "support/RealInput.h"

#include <algorithm>

namespace flashdialog_test {

// Cut from a history field's own menu leaves the caret at the cut point, so
// the address typed next goes in there rather than over the whole field.
TEST_F(FlashDialog, CutFromAHistoryFieldsMenuThenTypingGoesInAtTheCutPoint) {
  testsupport::TUserHand hand;
  tvk::TFlashMemoryUtilityForm& f = Open();
  f.Show();
  SetForegroundWindow(f.Handle());
  ASSERT_TRUE(testsupport::PumpUntil([&] { return GetActiveWindow() == f.Handle(); }));
  tvk::TXPHistoryEdit& field = *f.EditEraseStartAddress;
  field.SetText(L"0x08001000");
  field.SetFocus();
  field.SetSelStart(6);
  field.SetSelLength(4);
  int enters = 0, exits = 0;
  field.OnEnter = [&](tvk::TObject*) { ++enters; };
  field.OnExit = [&](tvk::TObject*) { ++exits; };
  testsupport::TMenuKey cut('T');  // "Cu&t"
  testsupport::ClickAt(field.ClientToScreen(POINT{field.Width() / 2, field.Height() / 2}),
                       testsupport::TInputButton::Right);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return cut.Pressed() && !tvk::ActivePopupMenu(); }));
  ASSERT_TRUE(testsupport::PumpUntil([&] { return GetFocus() == field.Handle(); }));
  EXPECT_EQ(L"1000", tvk::Clipboard().AsText());
  EXPECT_EQ(6, field.CaretPos());
  EXPECT_EQ(0, field.SelLength());
  testsupport::TypeText(L"2000");
  testsupport::PumpUntil([&] { return field.Text().size() == 10; }, 1000);
  EXPECT_EQ(L"0x08002000", field.Text());
  EXPECT_EQ(0, exits);
  EXPECT_EQ(0, enters);
  f.Hide();
}

}  // namespace flashdialog_test

namespace flashdialog_test {

// The dialog's accelerators, the user's keys: Alt with the letter from an
// edit, and the plain letter from a button, which takes no characters. E
// asks before erasing the whole device, as a click does; a letter nothing
// marks does nothing.
TEST_F(FlashDialog, EachAcceleratorActsAsAClickOnItsButton) {
  testsupport::TUserHand hand;
  tvk::TFlashMemoryUtilityForm& f = Open();
  f.Show();
  struct TRow {
    const char* Name;
    tvk::TWinControl* From;
    WORD Letter;
    bool Alt;
    std::vector<std::wstring> Asked;
  };
  const TRow rows[] = {
      {"Alt+E in an edit", f.EditEraseStartAddress, 'E', true, {L"Erase entire device ?"}},
      {"E on a button", f.ButtonBlankCheck, 'E', false, {L"Erase entire device ?"}},
      {"Alt+Q in an edit", f.EditEraseStartAddress, 'Q', true, {}},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    testsupport::RecordedDialogs dialogs(IDCANCEL);
    ASSERT_TRUE(testsupport::TakeKeyboard(row.From->Handle()));
    if (row.Alt) testsupport::KeyDown(VK_MENU);
    testsupport::PressKey(row.Letter);
    if (row.Alt) testsupport::KeyUp(VK_MENU);
    testsupport::Settle();
    EXPECT_EQ(row.Asked, dialogs.Texts());
  }
  EXPECT_TRUE(Main.Log.empty()) << "nothing was erased";
  f.Hide();
}

}  // namespace flashdialog_test

namespace flashdialog_test {

// A job started from the keyboard gives the keyboard back to the button that
// started it, pressed with Space or by its accelerator from a field, once the
// job ends: never to Close, which the next Space or Enter would press and so
// close the dialog.
TEST_F(FlashDialog, AJobStartedByKeyGivesTheFocusBackToTheButtonThatStartedIt) {
  tvk::TFlashMemoryUtilityForm& f = Open();
  f.Show();
  struct TRow {
    const char* Name;
    tvk::TWinControl* From;
    WORD Key;
    std::initializer_list<WORD> Modifiers;
    const wchar_t* Job;  // a line the job leaves in the writer's log
    tvk::TWinControl* Pressed;
  };
  const TRow rows[] = {
      {"Space on Erase Sector Range", f.ButtonEraseSectorRange, VK_SPACE, {}, L"erase 0 0 0", f.ButtonEraseSectorRange},
      {"Space on Blank Check", f.ButtonBlankCheck, VK_SPACE, {}, L"blank 0", f.ButtonBlankCheck},
      {"Alt+E in a sector field", f.EditBlankCheckEnd, 'E', {VK_MENU}, L"erase 0 0 0", f.ButtonEraseEntireDevice},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    Main.Log.clear();
    ASSERT_TRUE(testsupport::TakeKeyboard(row.From->Handle()));
    testsupport::PressKey(row.Key, row.Modifiers);
    testsupport::Settle();
    ASSERT_NE(Main.Log.end(), std::find(Main.Log.begin(), Main.Log.end(), row.Job)) << "the job ran";
    const HWND focus = GetFocus();
    EXPECT_EQ(row.Pressed->Handle(), focus)
        << "the focus is on " << (focus == f.buttonClose->Handle() ? "Close" : "another window");
  }
  f.Hide();
}

}  // namespace flashdialog_test
