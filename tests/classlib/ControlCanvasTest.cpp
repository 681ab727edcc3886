// The canvas bound to a control, the plain speed button and the system push
// button's font.
#include <gtest/gtest.h>

#include "Buttons.h"
#include "Forms.h"
#include "StdCtrls.h"
#include "support/RealInput.h"

#include <functional>

using namespace tvk;

namespace {

// Each test builds a form, parents one button to it and compares what the class library reports
// with what Win32 or real mouse input shows. The canvas test reads the context's window and origin
// from GDI, the speed button test presses and releases the mouse over a shown form, and the push
// button test fetches the font back from the window. The form owns the buttons, so freeing it ends
// each test.
TEST(ControlCanvas, TakesTheWindowsContextAtTheControlsCornerAndGivesItBack) {
  std::unique_ptr<TForm> form(CreateComponent<TForm>(nullptr, kCreateNew));
  form->SetBounds(0, 0, 200, 100);
  auto* button = new TSpeedButton(form.get());
  button->SetParent(form.get());
  button->SetBounds(10, 20, 30, 15);
  TControlCanvas canvas;
  canvas.SetControl(button);
  EXPECT_FALSE(canvas.HandleAllocated());
  // The windowless button draws in its form's window, so that window is made before a context is
  // asked for.
  form->HandleNeeded();
  HDC dc = canvas.Handle();
  ASSERT_NE(nullptr, dc);
  EXPECT_EQ(form->Handle(), WindowFromDC(dc));
  POINT origin{};
  GetWindowOrgEx(dc, &origin);
  // Logical 0 lands at device 0 - (-10) = 10, and likewise 20 down: the button's corner in the
  // form.
  EXPECT_EQ(-10, origin.x);
  EXPECT_EQ(-20, origin.y);
  canvas.FreeHandle();
  EXPECT_FALSE(canvas.HandleAllocated());
}

// The user's press on the windowless button and releases over it and beside it.
TEST(SpeedButton, IsDownWhilePressedAndClicksOnReleaseOverIt) {
  std::unique_ptr<TForm> form(CreateComponent<TForm>(nullptr, kCreateNew));
  form->SetBounds(0, 0, 200, 100);
  auto* button = new TSpeedButton(form.get());
  button->SetParent(form.get());
  button->SetBounds(10, 10, 30, 20);
  form->HandleNeeded();
  // Real input goes to whichever window is on top at that point, so no other may cover the form.
  SetWindowPos(form->Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  testsupport::Settle();
  testsupport::TUserHand hand;
  int clicks = 0;
  button->OnClick = [&](TObject*) { ++clicks; };
  testsupport::MoveMouseTo(button->ClientToScreen(POINT{5, 5}));
  testsupport::MouseDown();
  EXPECT_EQ(TButtonState::bsDown, button->State());
  testsupport::MouseUp();
  EXPECT_EQ(TButtonState::bsUp, button->State());
  EXPECT_EQ(1, clicks);
  // Otherwise the next press could count as the second half of a double click.
  testsupport::WaitOutDoubleClick();
  testsupport::MouseDown();
  // Outside the 30 by 20 button.
  testsupport::MoveMouseTo(button->ClientToScreen(POINT{50, 50}));
  testsupport::MouseUp();  // released beside it
  EXPECT_EQ(1, clicks);
  button->SetEnabled(false);
  EXPECT_EQ(TButtonState::bsDisabled, button->State());
}

// Without the font handed over the system button draws its caption in the
// system font; a changed font must reach the window, as a live handle.
TEST(PushButton, TheWindowDrawsInTheButtonsFontAndTakesEveryChange) {
  std::unique_ptr<TForm> form(CreateComponent<TForm>(nullptr, kCreateNew));
  auto* button = new TButton(form.get());
  button->SetParent(form.get());
  form->HandleNeeded();
  ASSERT_TRUE(button->HandleAllocated());
  auto windowFont = [&] {
    LOGFONTW font{};
    const auto handle = reinterpret_cast<HFONT>(SendMessageW(button->Handle(), WM_GETFONT, 0, 0));
    // GetObjectW returns 0 for a deleted font.
    EXPECT_EQ(int(sizeof font), GetObjectW(handle, sizeof font, &font)) << "a live font";
    return font;
  };
  // The changes add up on one button, so the last row is checked with the parent's size already
  // changed.
  struct Change {
    const char* What;
    std::function<void()> Apply;
  } changes[] = {{"as made", [] {}},
                 {"the parent's size", [&] { form->Font().SetSize(14); }},
                 {"its own style", [&] { button->Font().SetStyle(fsBold); }}};
  for (const Change& change : changes) {
    change.Apply();
    const LOGFONTW font = windowFont();
    EXPECT_EQ(button->Font().Height(), font.lfHeight) << change.What;
    EXPECT_EQ(button->Font().Name(), WideString(font.lfFaceName)) << change.What;
    EXPECT_EQ((button->Font().Style() & fsBold) != 0, font.lfWeight >= FW_BOLD) << change.What;
  }
}

}  // namespace
