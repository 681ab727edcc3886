// The flash memory utility dialog's fields under the user's own mouse and
// keyboard, through the system's input queue: a history field's menu.
#include "FlashDialogFixture.h"
#include "Clipbrd.h"
#include "support/MenuKey.h"
#include "support/PumpUntil.h"
#include "support/RealInput.h"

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
