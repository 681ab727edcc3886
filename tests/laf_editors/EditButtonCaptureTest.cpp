// A look-and-feel editor's button held down by a real press when another
// window of the program takes the mouse (a message box, a pop-up or a tool
// tip window would): it comes up unclicked, and the release and the moves
// after it are those of a mouse with no button held. And a button a window
// covered (a dialog its click opened, closed by the keyboard) takes the next
// press on it, though the pointer never moved.
#include "EditorsTest.h"

#include "Forms.h"
#include "cxTextEdit.h"
#include "support/CaptureTaker.h"
#include "support/PumpUntil.h"
#include "support/RealInput.h"

#include <memory>

using namespace tvk;

namespace laf_editors_test {

namespace {

POINT MiddleOf(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

}  // namespace

TEST_F(EditorsUnits, APressedEditorButtonWhoseCaptureAnotherWindowTakesComesUpUnclicked) {
  std::unique_ptr<TForm> form(CreateComponent<TForm>(nullptr, kCreateNew));
  form->SetBounds(40, 40, 400, 200);
  form->Show();
  auto* edit = CreateComponent<TcxTextEdit>(form.get(), false);
  edit->SetParent(form.get());
  edit->SetBounds(20, 20, 160, 24);
  int clicks = 0;
  edit->Properties().OnButtonClick = [&](TObject*, int) { ++clicks; };
  edit->Properties().Buttons().Add();
  edit->ShortRefreshContainer(false);
  ASSERT_EQ(1, edit->ViewInfo().ButtonCount());
  const auto pressedLook = [&] { return edit->ViewInfo().Button(0).Data.State == ebsPressed; };
  const POINT button = MiddleOf(edit->ViewInfo().Button(0).Bounds);

  testsupport::TUserHand hand;
  testsupport::MoveMouseTo(edit->ClientToScreen(button));
  testsupport::MouseDown();
  testsupport::MoveMouseTo(edit->ClientToScreen(POINT{button.x + 1, button.y}));
  ASSERT_TRUE(pressedLook()) << "the press is tracked";
  ASSERT_EQ(0, edit->ViewInfo().PressedButton);
  {
    testsupport::TCaptureTaker taker;
    ASSERT_TRUE(taker.Holds());
    EXPECT_FALSE(pressedLook());
    EXPECT_EQ(-1, edit->ViewInfo().PressedButton);
    testsupport::MouseUp();
  }
  // Plain moves across the button and away.
  for (POINT p : {button, POINT{button.x - 1, button.y}, POINT{4, button.y}, button})
    testsupport::MoveMouseTo(edit->ClientToScreen(p));
  testsupport::PumpFor(100);
  EXPECT_FALSE(pressedLook());
  EXPECT_EQ(0, clicks) << "no click after the capture went";

  // The next real click is a click of its own.
  testsupport::WaitOutDoubleClick();
  testsupport::Click();
  EXPECT_EQ(1, clicks);
}

TEST_F(EditorsUnits, AButtonAWindowCoveredIsClickedAgainWithoutAMoveFirst) {
  std::unique_ptr<TForm> form(CreateComponent<TForm>(nullptr, kCreateNew));
  form->SetBounds(40, 40, 400, 200);
  form->Show();
  auto* edit = CreateComponent<TcxTextEdit>(form.get(), false);
  edit->SetParent(form.get());
  edit->SetBounds(20, 20, 160, 24);
  edit->Properties().Buttons().Add();
  edit->ShortRefreshContainer(false);
  ASSERT_EQ(1, edit->ViewInfo().ButtonCount());
  const POINT at = edit->ClientToScreen(MiddleOf(edit->ViewInfo().Button(0).Bounds));
  int clicks = 0;
  edit->Properties().OnButtonClick = [&](TObject*, int) {
    ++clicks;
    // The dialog the click opens lies over the button until the keyboard closes it.
    std::unique_ptr<TForm> dialog(CreateComponent<TForm>(nullptr, kCreateNew));
    dialog->SetBounds(at.x - 50, at.y - 50, 100, 100);
    dialog->Show();
    laf_test::PumpUntil([&] { return !IsMouseTracking(edit); }, 2000);
  };

  testsupport::TUserHand hand;
  testsupport::MoveMouseTo(at);
  for (int click = 1; click <= 3; ++click) {
    testsupport::WaitOutDoubleClick();
    testsupport::Click();
    EXPECT_EQ(click, clicks);
  }
}

}  // namespace laf_editors_test
