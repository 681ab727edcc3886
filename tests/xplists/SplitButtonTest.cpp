// The split button: the arrow part, the pop-up container's size and place,
// Escape, and freeing the button while its pop-up is open.
#include "Menus.h"
#include "XPListsTest.h"
#include "XPSplitButton.h"
#include "support/FreedObjectWatch.h"
#include "support/MenuKey.h"
#include "support/RealInput.h"

namespace {

using tvk::TXPSplitButton;

struct SplitTest : xplists_test::ListsFixture {
  TXPSplitButton* MakeButton(int left = 10) {
    auto* button = Make<TXPSplitButton>(left, 10, 100, 25);
    button->SetCaption(L"Details");
    return button;
  }
  tvk::TPanel* MakePanel(int width, int height) {
    auto* panel = new tvk::TPanel(form.get());
    panel->SetBounds(0, 0, width, height);
    return panel;
  }
  // The user's click on the arrow part, and on the main part.
  static void ClickArrow(TXPSplitButton* button) {
    instrument_test::ClickAt(button->Handle(), button->Width() - 5, 10, button->Width() - 5, 10);
  }
  static void ClickMain(TXPSplitButton* button) { instrument_test::ClickAt(button->Handle(), 10, 10, 10, 10); }
  static void Pump() { instrument_test::Pump(30); }
};

// The tests of the pop-up's container send the button's own show and hide
// messages by hand (what its arrow posts), so that the container's size,
// place and the form's procedure are checked apart from the arrow's click.

TEST_F(SplitTest, AnArrowWithNothingToShowTogglesOnly) {
  auto* button = MakeButton();
  int clicks = 0, shown = 0;
  button->OnClick = [&](tvk::TObject*) { ++clicks; };
  button->OnBeforeShowPopup = [&](tvk::TObject*) { ++shown; };
  ClickArrow(button);
  Pump();
  EXPECT_TRUE(button->ArrowButtonPressed());
  EXPECT_EQ(clicks, 0) << "the arrow part never clicks";
  EXPECT_EQ(shown, 0);
  ClickArrow(button);
  Pump();
  EXPECT_FALSE(button->ArrowButtonPressed());
  ClickMain(button);
  EXPECT_EQ(clicks, 1) << "the main part is a button";
  EXPECT_FALSE(button->ControlStyle() & tvk::csDoubleClicks);
}

// A press let go over the other part ends as its cancel: no click, the face
// comes up, and Space clicks the button again. The arrow keeps what its own
// press made of it.
TEST_F(SplitTest, APressReleasedOverTheOtherPartEndsAsItsCancel) {
  struct Row {
    const char* Name;
    bool FromArrow;
  } rows[] = {{"main part to arrow", false}, {"arrow to main part", true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    auto* button = MakeButton();
    int clicks = 0;
    button->OnClick = [&](tvk::TObject*) { ++clicks; };
    const POINT main{10, 10}, arrow{button->Width() - 5, 10};
    testsupport::TUserHand hand;
    testsupport::MoveMouseTo(button->ClientToScreen(row.FromArrow ? arrow : main));
    testsupport::WaitOutDoubleClick();
    testsupport::MouseDown();
    testsupport::Settle();
    ASSERT_EQ(!row.FromArrow, button->Pressed());
    testsupport::MoveMouseTo(button->ClientToScreen(row.FromArrow ? main : arrow));
    testsupport::MouseUp();
    testsupport::Settle();
    Pump();
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(button->Pressed());
    EXPECT_EQ(row.FromArrow, button->ArrowButtonPressed());
    EXPECT_NE(button->Handle(), GetCapture());
    ASSERT_TRUE(testsupport::TakeKeyboard(button->Handle()));
    testsupport::PressKey(VK_SPACE);
    testsupport::Settle();
    EXPECT_EQ(clicks, 1) << "Space clicks the button again";
    delete button;
  }
}

TEST_F(SplitTest, TheContainerMakesRoomForTheCloseButton) {
  auto* button = MakeButton();
  auto* panel = MakePanel(60, 40);
  button->SetPopupControl(panel);
  EXPECT_EQ(panel->Parent(), nullptr) << "taken off the form";
  SendMessageW(button->Handle(), TXPSplitButton::WM_SHOWPOPUP, 0, 0);
  tvk::TForm* holder = button->PopupHolder();
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(holder->ClientWidth(), 91);
  EXPECT_EQ(holder->ClientHeight(), 73);
  EXPECT_EQ(panel->Parent(), holder);
  tvk::TControl* close = nullptr;
  for (int i = 0; i < holder->ControlCount(); ++i)
    if (holder->Controls(i) != panel) close = holder->Controls(i);
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->Left(), 91 - 83);
  EXPECT_EQ(close->Top(), 73 - 33);
  POINT below{1, button->Height() - 1};
  ClientToScreen(button->Handle(), &below);
  EXPECT_EQ(holder->Top(), below.y);
  EXPECT_TRUE(button->MainFormProcedureReplaced());
  EXPECT_EQ(SendMessageW(form->Handle(), WM_NCACTIVATE, FALSE, 0), 1) << "the form keeps its active caption";
  SendMessageW(button->Handle(), TXPSplitButton::WM_HIDEPOPUP, 0, 0);
  EXPECT_EQ(button->PopupHolder(), nullptr);
  EXPECT_FALSE(button->MainFormProcedureReplaced());
  EXPECT_EQ(panel->Parent(), nullptr) << "kept for the next showing";
}

TEST_F(SplitTest, ThePopupControlHearsEnterAndExitAndIsAnchoredInItsContainer) {
  auto* button = MakeButton();
  auto* panel = MakePanel(60, 40);
  button->SetPopupControl(panel);
  std::vector<std::string> events;
  button->OnBeforeShowPopup = [&](tvk::TObject*) { events.push_back("before show"); };
  button->OnAfterHidePopup = [&](tvk::TObject*) { events.push_back("after hide"); };
  panel->OnEnter = [&](tvk::TObject* sender) { events.push_back(sender == panel ? "panel enter" : "enter"); };
  panel->OnExit = [&](tvk::TObject* sender) { events.push_back(sender == panel ? "panel exit" : "exit"); };
  SendMessageW(button->Handle(), TXPSplitButton::WM_SHOWPOPUP, 0, 0);
  tvk::TForm* holder = button->PopupHolder();
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ((std::vector<std::string>{"before show", "panel enter"}), events);
  tvk::TControl* close = nullptr;
  for (int i = 0; i < holder->ControlCount(); ++i)
    if (holder->Controls(i) != panel) close = holder->Controls(i);
  ASSERT_NE(close, nullptr);
  // The container grows: the control with it, the close button keeps its corner.
  const int closeRight = holder->ClientWidth() - close->Left(), closeBottom = holder->ClientHeight() - close->Top();
  SetWindowPos(holder->Handle(), nullptr, 0, 0, holder->Width() + 40, holder->Height() + 20,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(100, panel->Width());
  EXPECT_EQ(60, panel->Height());
  EXPECT_EQ(closeRight, holder->ClientWidth() - close->Left());
  EXPECT_EQ(closeBottom, holder->ClientHeight() - close->Top());
  SendMessageW(button->Handle(), TXPSplitButton::WM_HIDEPOPUP, 0, 0);
  EXPECT_EQ((std::vector<std::string>{"before show", "panel enter", "panel exit", "after hide"}), events);
  EXPECT_EQ(0u, panel->Anchors()) << "no anchors while it waits off screen";
}

TEST_F(SplitTest, EscapeClosesWithOrWithoutTheVisibleCloseButton) {
  for (bool visibleClose : {true, false}) {
    auto* button = MakeButton();
    button->SetAutoAddCloseButton(visibleClose);
    auto* panel = MakePanel(120, 40);
    button->SetPopupControl(panel);
    int hidden = 0;
    button->OnAfterHidePopup = [&](tvk::TObject*) { ++hidden; };
    SendMessageW(button->Handle(), TXPSplitButton::WM_SHOWPOPUP, 0, 0);
    ASSERT_NE(button->PopupHolder(), nullptr);
    tvk::TForm* holder = button->PopupHolder();
    tvk::TMessage escape{tvk::CM_DIALOGKEY, VK_ESCAPE, 0, 0};
    holder->WindowProc()(escape);
    Pump();
    EXPECT_EQ(button->PopupHolder(), nullptr) << "close button shown: " << visibleClose;
    EXPECT_EQ(hidden, 1);
    delete button;
    delete panel;
  }
}

TEST_F(SplitTest, AContainerNearTheRightEdgeEndsAtIt) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor);
  form->SetBounds(monitor.rcMonitor.right - 150, 0, 150, 100);
  auto* button = MakeButton(20);
  button->SetPopupControl(MakePanel(200, 50));
  SendMessageW(button->Handle(), TXPSplitButton::WM_SHOWPOPUP, 0, 0);
  ASSERT_NE(button->PopupHolder(), nullptr);
  RECT r;
  GetWindowRect(button->PopupHolder()->Handle(), &r);
  EXPECT_EQ(r.right, monitor.rcMonitor.right);
  SendMessageW(button->Handle(), TXPSplitButton::WM_HIDEPOPUP, 0, 0);
}

// A panel that tells when it is freed.
struct TFreedPanel : tvk::TPanel {
  using tvk::TPanel::TPanel;
  bool* Freed = nullptr;
  ~TFreedPanel() override {
    if (Freed) *Freed = true;
  }
};

// The program replaces or clears the pop-up control while the container
// shows it: the container, freed at the hide, does not take the program's
// control with it.
TEST_F(SplitTest, AControlReplacedOrClearedWhileOpenIsNotFreedWithTheContainer) {
  for (bool replaced : {true, false}) {
    SCOPED_TRACE(replaced ? "replaced" : "cleared");
    auto* button = MakeButton();
    bool freed = false;
    auto* first = new TFreedPanel(form.get());
    first->Freed = &freed;
    first->SetBounds(0, 0, 60, 40);
    auto* second = MakePanel(70, 50);
    button->SetPopupControl(first);
    SendMessageW(button->Handle(), TXPSplitButton::WM_SHOWPOPUP, 0, 0);
    ASSERT_NE(nullptr, button->PopupHolder());
    ASSERT_EQ(button->PopupHolder(), first->Parent());
    button->SetPopupControl(replaced ? second : nullptr);
    EXPECT_EQ(nullptr, first->Parent());
    EXPECT_EQ(0u, first->Anchors());
    SendMessageW(button->Handle(), TXPSplitButton::WM_HIDEPOPUP, 0, 0);
    Pump();
    EXPECT_EQ(nullptr, button->PopupHolder());
    ASSERT_FALSE(freed) << "the hide freed the program's own control";
    EXPECT_EQ(60, first->Width());
    first->Freed = nullptr;
    delete first;
    delete second;
    delete button;
  }
}

// The visible windows the form owns: the button's open containers.
int ShownContainers(HWND form) {
  int n = 0;
  for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT))
    if (IsWindowVisible(w) && GetWindow(w, GW_OWNER) == form) ++n;
  return n;
}

// OnBeforeShowPopup asks for a show (once, from the message itself, or from
// the user's arrow) or a hide: one container at most, the arrow shown pressed
// exactly while it is open, and none left after a hide.
TEST_F(SplitTest, AShowOrHideAskedForInsideTheShowsOwnEventRunsOnce) {
  struct Case {
    const char* name;
    UINT inner;
    bool byArrow;
    int open;
  };
  for (const Case& c : {Case{"show by message", TXPSplitButton::WM_SHOWPOPUP, false, 1},
                        Case{"show by the arrow", TXPSplitButton::WM_SHOWPOPUP, true, 1},
                        Case{"hide by the arrow", TXPSplitButton::WM_HIDEPOPUP, true, 0}}) {
    SCOPED_TRACE(c.name);
    auto* button = MakeButton();
    button->SetPopupControl(MakePanel(60, 40));
    int shown = 0;
    button->OnBeforeShowPopup = [&](tvk::TObject*) {
      if (++shown == 1) SendMessageW(button->Handle(), c.inner, 0, 0);
    };
    if (c.byArrow)
      ClickArrow(button);
    else
      SendMessageW(button->Handle(), TXPSplitButton::WM_SHOWPOPUP, 0, 0);
    Pump();
    EXPECT_EQ(1, shown);
    EXPECT_EQ(c.open, ShownContainers(form->Handle()));
    EXPECT_EQ(c.open == 1, button->PopupHolder() != nullptr);
    if (c.byArrow) {
      EXPECT_EQ(c.open == 1, button->ArrowButtonPressed());
    }
    SendMessageW(button->Handle(), TXPSplitButton::WM_HIDEPOPUP, 0, 0);
    Pump();
    EXPECT_EQ(0, ShownContainers(form->Handle()));
    EXPECT_FALSE(button->MainFormProcedureReplaced());
    delete button;
  }
}

// A later replacement of the form's procedure (the host's, say) stays when
// the button goes, and the form answers as it did before the pop-up.
TEST_F(SplitTest, FreeingTheButtonWhileOpenLeavesTheFormWhole) {
  const LRESULT before = SendMessageW(form->Handle(), WM_NCACTIVATE, FALSE, 0);
  auto* button = MakeButton();
  auto* panel = MakePanel(60, 40);
  button->SetPopupControl(panel);
  SendMessageW(button->Handle(), TXPSplitButton::WM_SHOWPOPUP, 0, 0);
  ASSERT_TRUE(button->MainFormProcedureReplaced());
  int later = 0;
  tvk::TWindowSubclass host;
  host.Install(form->Handle(), [&](tvk::TMessage& message) {
    if (message.Msg == WM_APP + 3) ++later;
    return false;
  });
  delete button;
  EXPECT_EQ(panel->Parent(), nullptr);
  EXPECT_EQ(SendMessageW(form->Handle(), WM_NCACTIVATE, FALSE, 0), before);
  SendMessageW(form->Handle(), WM_APP + 3, 0, 0);
  EXPECT_EQ(later, 1);
  Pump();  // a posted hide finds no button
}

}  // namespace

namespace {

// The drop-down menu's item closes and frees the form (a choice made): the
// button that showed the menu is not touched after the menu has gone.
TEST_F(SplitTest, AMenuChoiceThatFreesTheFormLeavesTheButtonAlone) {
  testsupport::TFreedObjectWatch watch;
  auto* button = new testsupport::TGuarded<TXPSplitButton>(form.get());
  button->SetParent(form.get());
  button->SetBounds(10, 10, 100, 25);
  auto* menu = new tvk::TPopupMenu(form.get());
  auto* item = new tvk::TMenuItem(menu);
  item->SetCaption(L"&Go");
  menu->Items().Add(item);
  item->OnClick = [this](tvk::TObject*) { form.reset(); };
  button->SetDropDownMenu(menu);
  testsupport::TUserHand hand;
  testsupport::TMenuKey key('G');
  testsupport::ClickAt(button->ClientToScreen(POINT{button->Width() - 5, 10}));
  testsupport::PumpUntil([this] { return !form; }, 3000);
  testsupport::Settle();
  EXPECT_TRUE(key.Pressed());
  EXPECT_FALSE(form) << "the item freed the form";
  EXPECT_EQ(0, watch.Touches()) << "the freed button was touched";
}

// The pop-up control's own OnEnter (raised as the user's click on the arrow
// opens the pop-up) or OnExit (raised as the close button's click closes it)
// frees the button: nothing of the button is touched afterwards.
TEST_F(SplitTest, APopupControlsEnterOrExitThatFreesTheButtonLeavesItAlone) {
  for (const bool onEnter : {false, true}) {
    SCOPED_TRACE(onEnter ? "OnEnter" : "OnExit");
    testsupport::TFreedObjectWatch watch;
    auto* button = new testsupport::TGuarded<TXPSplitButton>(form.get());
    button->SetParent(form.get());
    button->SetBounds(10, 10, 100, 25);
    auto* panel = MakePanel(60, 40);
    button->SetPopupControl(panel);
    int hidden = 0;
    button->OnAfterHidePopup = [&](tvk::TObject*) { ++hidden; };
    bool freed = false;
    const tvk::TNotifyEvent freeButton = [&](tvk::TObject*) {
      if (freed) return;
      freed = true;
      delete button;
    };
    (onEnter ? panel->OnEnter : panel->OnExit) = freeButton;
    testsupport::TUserHand hand;
    testsupport::ClickAt(button->ClientToScreen(POINT{button->Width() - 5, 10}));
    Pump();
    if (!onEnter) {
      tvk::TForm* holder = button->PopupHolder();
      ASSERT_NE(holder, nullptr);
      tvk::TControl* close = nullptr;
      for (int i = 0; i < holder->ControlCount(); ++i)
        if (holder->Controls(i) != panel) close = holder->Controls(i);
      ASSERT_NE(close, nullptr);
      testsupport::WaitOutDoubleClick();
      testsupport::ClickAt(close->ClientToScreen(POINT{close->Width() / 2, close->Height() / 2}));
    }
    testsupport::PumpUntil([&] { return freed; }, 3000);
    Pump();
    EXPECT_TRUE(freed);
    EXPECT_EQ(0, hidden) << "the freed button told of a hide";
    EXPECT_EQ(0, watch.Touches()) << "the freed button was touched";
    EXPECT_EQ(0, ShownContainers(form->Handle()));
    delete panel;
  }
}

}  // namespace
