// Keys and presses reaching the custom-drawn control base through its window:
// key-down offered as a notification first (menu short cuts, ending a library
// drag), cancelling mouse operations, the control's own automatic-drag press,
// and the inner list box handing its keys to the container.
#include "Forms.h"
#include "Menus.h"
#include "cxContainer.h"
#include "cxControls.h"
#include "cxInnerListBox.h"
#include "lookandfeel/LookAndFeelTest.h"
#include "support/FreedObjectWatch.h"
#include "support/RealInput.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace tvk;

namespace {

// The fixture installs this as the CtrlDown query, so library code that asks through
// cxControlSystemQueries() hears "up" whatever the real keyboard holds.
bool KeyDeliveryCtrlUp() { return false; }

class TKeyDeliveryDragObject : public TcxDragAndDropObject {
public:
  using TcxDragAndDropObject::TcxDragAndDropObject;
};

// Counts what reaches the control's own handlers; may start a library drag.
class TKeyDeliveryControl : public TcxControl {
public:
  using TcxControl::TcxControl;
  // The answer StartDragAndDrop gives. It is false by default, so a press starts no library drag
  // unless the test asks for one.
  bool StartsDrag = false;
  int MouseDowns = 0;
  bool FocusedAfterDown = false;

protected:
  TcxDragAndDropObject* CreateDragAndDropObject() override { return new TKeyDeliveryDragObject(this); }
  bool StartDragAndDrop(POINT) override { return StartsDrag; }
  // The focus is read after the inherited handler has run, so FocusedAfterDown tells whether the
  // control had the focus by the end of the press, not before it.
  void MouseDown(TMouseButton AButton, TShiftState AShift, int X, int Y) override {
    ++MouseDowns;
    TcxControl::MouseDown(AButton, AShift, X, Y);
    FocusedAfterDown = Focused();
  }
};

class KeyDelivery : public laf_test::LookAndFeel {
protected:
  void SetUp() override {
    laf_test::LookAndFeel::SetUp();
    // The queries are one shared object, so the copy has to be taken before CtrlDown is replaced.
    // TearDown writes the whole copy back for the tests that follow.
    FSavedQueries = cxControlSystemQueries();
    cxControlSystemQueries().CtrlDown = &KeyDeliveryCtrlUp;
    FHost = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr, nullptr, nullptr,
                            nullptr);
    FControl = std::make_unique<TKeyDeliveryControl>(nullptr);
    FControl->SetBounds(20, 30, 100, 60);
    FControl->SetParentWindow(FHost);
    FControl->HandleNeeded();
    // The presses of the modifiers held aside.
    FControl->OnKeyDown = [this](TObject*, WORD& Key, TShiftState) {
      // Pressing 'D' with Ctrl held can give two key-downs, VK_CONTROL and 'D'. Counting just the
      // second lets the tests expect exactly 1 for a combination.
      if (Key != VK_SHIFT && Key != VK_CONTROL && Key != VK_MENU) ++FKeyDowns;
    };
  }
  void TearDown() override {
    // The control goes before its host: destroying FHost first would destroy the child window
    // under a control object that is still alive.
    FControl.reset();
    DestroyWindow(FHost);
    cxControlSystemQueries() = FSavedQueries;
    laf_test::LookAndFeel::TearDown();
  }

  // The screen point of the control's client point (X, Y).
  POINT At(int X, int Y) const { return FControl->ClientToScreen(POINT{X, Y}); }

  testsupport::TUserHand FHand;
  HWND FHost = nullptr;
  std::unique_ptr<TKeyDeliveryControl> FControl;
  int FKeyDowns = 0;

private:
  TcxControlSystemQueries FSavedQueries{};
};

}  // namespace

TEST_F(KeyDelivery, AKeyDownAtTheWindowEndsALibraryDragNotDropped) {
  FControl->StartsDrag = true;
  // The keyboard is given to the control by TakeKeyboard, so the click does not need to focus it
  // and the key goes to the control's window all the same.
  FControl->SetFocusOnClick(false);
  ASSERT_TRUE(testsupport::TakeKeyboard(FControl->Handle()));
  testsupport::MoveMouseTo(At(10, 10));
  testsupport::MouseDown();
  // The press alone leaves the drag at its starting stage. This move of 50 pixels makes the
  // control ask StartDragAndDrop, whose true answer puts the state at ddsInProcess.
  testsupport::MoveMouseTo(At(60, 10));
  ASSERT_EQ(ddsInProcess, FControl->DragAndDropState());
  testsupport::PressKey(VK_ESCAPE);
  EXPECT_EQ(ddsNone, FControl->DragAndDropState());
  EXPECT_EQ(0, FKeyDowns) << "the key that ended the drag goes no further";
  // Escape ended the drag but the button is still held. It is let go before the second Escape, so
  // that key meets neither a drag nor a held button.
  testsupport::MouseUp();
  testsupport::PressKey(VK_ESCAPE);
  EXPECT_EQ(1, FKeyDowns) << "without a drag the key is the control's";
}

TEST_F(KeyDelivery, PopupMenuShortCutsAreTakenBeforeTheControlSeesTheKey) {
  TPopupMenu menu(nullptr);
  std::vector<WideString> clicked;
  // Builds an item and hooks its OnClick to record the caption, so a case can tell which item ran
  // and not just that some item did.
  auto addItem = [&](TMenuItem& AParent, const wchar_t* ACaption, TShortCut AShortCut, bool AEnabled) {
    auto* item = new TMenuItem(nullptr);
    item->SetCaption(ACaption);
    item->SetShortCut(AShortCut);
    item->SetEnabled(AEnabled);
    item->OnClick = [&clicked, item](TObject*) { clicked.push_back(item->Caption()); };
    AParent.Add(item);
    return item;
  };
  addItem(menu.Items(), L"Copy", scCtrl | 'C', true);
  addItem(menu.Items(), L"Off", scCtrl | 'D', false);
  TMenuItem* sub = addItem(menu.Items(), L"More", scNone, true);
  // This item sits one level down, so Alt+X is found only if the search goes into sub-menus.
  addItem(*sub, L"Deep", scAlt | 'X', true);
  FControl->SetPopupMenu(&menu);

  struct Case {
    const char* Name;
    WORD Key;
    std::initializer_list<WORD> Held;
    const wchar_t* Clicked;  // null: no item, the control gets the key
  };
  // The plain C and Shift+Ctrl+C rows show that the modifiers must match exactly, neither fewer
  // nor more than the short cut names. The Ctrl+D row shows that a disabled item does not use up
  // the key.
  const Case cases[] = {
      {"Ctrl+C", 'C', {VK_CONTROL}, L"Copy"},
      {"plain C", 'C', {}, nullptr},
      {"Shift+Ctrl+C", 'C', {VK_SHIFT, VK_CONTROL}, nullptr},
      {"disabled Ctrl+D", 'D', {VK_CONTROL}, nullptr},
      {"Alt+X in a sub-menu", 'X', {VK_MENU}, L"Deep"},
  };
  ASSERT_TRUE(testsupport::TakeKeyboard(FControl->Handle()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    clicked.clear();
    FKeyDowns = 0;
    testsupport::PressKey(c.Key, c.Held);
    if (c.Clicked) {
      // Comparing the whole list also catches an item that is clicked twice for one key.
      EXPECT_EQ(std::vector<WideString>{c.Clicked}, clicked);
      EXPECT_EQ(0, FKeyDowns);
    } else {
      EXPECT_TRUE(clicked.empty());
      EXPECT_EQ(1, FKeyDowns);
    }
  }
  // The menu is a local object, while the control lives on until TearDown, so the control has to
  // let go of it here.
  FControl->SetPopupMenu(nullptr);
}

TEST_F(KeyDelivery, CancelModeLetsTheCaptureObjectGo) {
  TComponent holder(nullptr);
  FControl->SetMouseCaptureObject(&holder);
  ASSERT_EQ(FControl->Handle(), GetCapture());
  // The system sends this message to a window that must give up its mouse operation, for instance
  // when a dialog box opens.
  SendMessageW(FControl->Handle(), WM_CANCELMODE, 0, 0);
  EXPECT_EQ(nullptr, FControl->MouseCaptureObject());
  EXPECT_NE(FControl->Handle(), GetCapture());
  EXPECT_FALSE(FControl->MouseButtonPressed());
}

// One component as the popup menu and the mouse's capture object, either set
// first: the popup menu let go, the component freed, the capture object is
// forgotten too, and nothing freed is touched.
TEST_F(KeyDelivery, APopupMenuThatHoldsTheMouseIsForgottenByBothWhenFreed) {
  for (const bool menuFirst : {true, false}) {
    SCOPED_TRACE(menuFirst);
    testsupport::TFreedObjectWatch watch;
    auto* menu = new testsupport::TGuarded<TPopupMenu>(nullptr);
    if (menuFirst) FControl->SetPopupMenu(menu);
    FControl->SetMouseCaptureObject(menu);
    if (!menuFirst) FControl->SetPopupMenu(menu);
    // One of the component's two roles ends here. The control must still hear of the deletion on
    // the next line, because the other role still points at the component.
    FControl->SetPopupMenu(nullptr);
    delete menu;
    EXPECT_EQ(nullptr, FControl->MouseCaptureObject());
    // Replacing the capture object would reach into the old one if a pointer to it had been kept,
    // and the watch would count that as a touch.
    FControl->SetMouseCaptureObject(nullptr);
    EXPECT_EQ(0, watch.Touches());
  }
}

TEST_F(KeyDelivery, LettingTheCaptureGoBeforeADragStartsCancelsIt) {
  FControl->StartsDrag = true;
  FControl->SetFocusOnClick(false);
  ASSERT_TRUE(testsupport::TakeKeyboard(FControl->Handle()));
  testsupport::MoveMouseTo(At(10, 10));
  testsupport::MouseDown();
  // The pointer has not moved since the press, so the drag is waiting for its threshold and has
  // not begun.
  ASSERT_EQ(ddsStarting, FControl->DragAndDropState());
  TComponent holder(nullptr);
  FControl->SetMouseCaptureObject(&holder);
  // Taking the capture for the holder and giving it up again ends the press as far as the drag is
  // concerned, although the button is still down.
  FControl->SetMouseCaptureObject(nullptr);
  EXPECT_EQ(ddsNone, FControl->DragAndDropState());
  testsupport::MoveMouseTo(At(60, 10));
  EXPECT_EQ(ddsNone, FControl->DragAndDropState()) << "a later move starts nothing";
}

TEST_F(KeyDelivery, AutomaticDragModePressReachesTheControlAndItsOwnDragDetection) {
  FControl->SetDragMode(TDragMode::dmAutomatic);
  // The focus starts on the host, so finding it on the control afterwards proves that the press
  // moved it there.
  ASSERT_TRUE(testsupport::TakeKeyboard(FHost));
  ASSERT_NE(FControl->Handle(), GetFocus());
  testsupport::MoveMouseTo(At(10, 10));
  // The press looks for a drag start while the release is on its way: a click.
  {
    testsupport::TInputLeftToLoop left;
    testsupport::Click();
  }
  testsupport::Settle();
  EXPECT_EQ(1, FControl->MouseDowns);
  EXPECT_TRUE(FControl->FocusedAfterDown) << "the press focuses the control";
  EXPECT_FALSE(FControl->Dragging());
  // The flag must be clear although the release arrived while the press was still looking for a
  // drag. If it stayed set, the control would go on believing the button was held.
  EXPECT_EQ(0u, FControl->ControlState() & csLButtonDown);

  // A move past the threshold follows the press: the drag starts.
  testsupport::WaitOutDoubleClick();
  {
    testsupport::TInputLeftToLoop left;
    testsupport::MouseDown();
    testsupport::MoveMouseTo(At(60, 40));
  }
  testsupport::Settle();
  EXPECT_EQ(2, FControl->MouseDowns);
  EXPECT_TRUE(FControl->Dragging());
  // The argument false cancels the drag instead of dropping. The button is let go only afterwards,
  // so the release cannot act as a drop.
  FControl->EndDrag(false);
  EXPECT_FALSE(FControl->Dragging());
  testsupport::MouseUp();
}

namespace {

class KeyDeliveryListBox : public KeyDelivery {
protected:
  void SetUp() override {
    KeyDelivery::SetUp();
    FForm = std::make_unique<TForm>(nullptr, kCreateNew);
    FForm->SetBounds(0, 0, 300, 300);
    // The stops and the container join the form in the order before, container, after. The Tab
    // test relies on that order to know which neighbour each direction reaches.
    FBefore = MakeStop(10);
    FContainer = std::make_unique<TcxContainer>(nullptr);
    FContainer->SetBounds(10, 40, 200, 150);
    FContainer->SetParent(FForm.get());
    FList = std::make_unique<TcxCustomInnerListBox>(nullptr);
    FList->SetParent(FContainer.get());
    FList->SetContainer(FContainer.get());
    FContainer->SetInnerControl(FList.get());
    FAfter = MakeStop(200);
    FForm->Show();
    for (const wchar_t* item : {L"one", L"two", L"three"}) FList->Items().Add(item);
  }
  void TearDown() override {
    // The container drops its pointer to the list before the list is freed. Each child then goes
    // before its parent, and the form goes last, so no parent is left holding a control that its
    // unique_ptr also frees.
    FContainer->SetInnerControl(nullptr);
    FList.reset();
    FAfter.reset();
    FContainer.reset();
    FBefore.reset();
    FForm.reset();
    KeyDelivery::TearDown();
  }
  std::unique_ptr<TWinControl> MakeStop(int ATop) {
    auto stop = std::make_unique<TWinControl>(nullptr);
    stop->SetParent(FForm.get());
    stop->SetBounds(10, ATop, 50, 20);
    stop->SetTabStop(true);
    return stop;
  }

  std::unique_ptr<TForm> FForm;
  std::unique_ptr<TWinControl> FBefore;
  std::unique_ptr<TcxContainer> FContainer;
  std::unique_ptr<TcxCustomInnerListBox> FList;
  std::unique_ptr<TWinControl> FAfter;
};

}  // namespace

TEST_F(KeyDeliveryListBox, TabFromAFocusedInnerListBoxMovesTheFocusBothWays) {
  struct Case {
    const char* Way;
    std::initializer_list<WORD> Held;
    TWinControl* Expected;
  };
  for (const Case& c : {Case{"Tab", {}, FAfter.get()}, Case{"Shift+Tab", {VK_SHIFT}, FBefore.get()}}) {
    SCOPED_TRACE(c.Way);
    ASSERT_TRUE(testsupport::TakeKeyboard(FList->Handle()));
    // The list box asks for Tab as an ordinary key, so the focus change checked below has to come
    // from the controls' own key handling.
    ASSERT_NE(0, SendMessageW(FList->Handle(), WM_GETDLGCODE, VK_TAB, 0) & DLGC_WANTTAB);
    testsupport::PressKey(VK_TAB, c.Held);
    EXPECT_EQ(c.Expected->Handle(), GetFocus());
    EXPECT_EQ(c.Expected, FForm->ActiveControl());
  }
}

TEST_F(KeyDeliveryListBox, TheContainerSeesTheListBoxKeysFirstAndMayClearThem) {
  ASSERT_TRUE(testsupport::TakeKeyboard(FList->Handle()));
  FList->SetItemIndex(0);
  std::vector<WORD> seen;
  bool clear = true;
  FContainer->OnKeyDown = [&](TObject*, WORD& Key, TShiftState) {
    seen.push_back(Key);
    // The key is passed by reference, so setting it to 0 tells the list box, which comes after the
    // container, that nothing is left to handle.
    if (clear) Key = 0;
  };
  testsupport::PressKey(VK_DOWN);
  EXPECT_EQ(0, FList->ItemIndex()) << "a key the container cleared does not move the list";
  clear = false;
  testsupport::PressKey(VK_DOWN);
  EXPECT_EQ(1, FList->ItemIndex());
  // The container hears both presses, the one it cleared and the one it let through.
  EXPECT_EQ((std::vector<WORD>{VK_DOWN, VK_DOWN}), seen);
}
