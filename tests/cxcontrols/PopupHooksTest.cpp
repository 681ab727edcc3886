// The popup-closing hooks, their procedures called by hand with the structures
// the system would hand them (no input goes through the queue here): a click outside a popup closes it (swallowed when the popup asks), a
// press on the owner's button reaches the owner only while it stays visible,
// hiding an owner closes its popup and the newer ones, deactivating the
// application closes what is not an active own-activation popup, and with no
// popup open the hooks only block locked messages.
#include "cxContainerHooks.h"
#include "cxContainer.h"
#include "cxControls.h"
#include "lookandfeel/LookAndFeelTest.h"
#include "support/ForeignWindow.h"
#include "support/RealInput.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tvk;

namespace {

// Every call of ClosePopup is appended here, across all popups, so a test can check the order of
// closing and the number of requests. SetUp empties it, and tests with several rounds clear it
// between them.
std::vector<TcxCustomPopupWindow*> gPopupCloses;

// A popup in the list while shown, following the hooks' contract.
class TTestPopup : public TcxCustomPopupWindow {
public:
  using TcxCustomPopupWindow::TcxCustomPopupWindow;
  // The owner's button in screen coordinates, handed out by GetOwnerClickBounds. Left empty it
  // contains no point, so a press on the owner then counts as one outside the popup.
  RECT OwnerButton{};
  bool Swallow = false;
  bool Active = false;
  // Makes closing hide the owner as well, which is how a test gets an owner that is no longer
  // visible once its popup has closed.
  bool HideOwnerOnClose = false;
  // Stays open when asked to close (as a close query that says no would);
  // gives in after a while, so that a scan that keeps asking ends.
  bool Refuse = false;
  int Refusals = 0;

  // Joins the popup list after Show, as the hooks look for open popups there. A popup that was
  // closed can be opened again with this call.
  void Popup(TWinControl* AOwner) {
    SetOwnerControl(AOwner);
    SetBorderStyle(TFormBorderStyle::bsNone);
    SetBounds(300, 300, 80, 60);
    Show();
    PopupWindowListAdd(this);
  }
  // The request is recorded before the refusal is looked at, so gPopupCloses counts how often a
  // popup was asked and not how often it closed. With Refuse set, the first 49 requests are turned
  // down and the 50th goes through. The popup leaves the list before it hides, so messages sent by
  // the hiding no longer find it open.
  void ClosePopup() override {
    gPopupCloses.push_back(this);
    if (Refuse && ++Refusals < 50) return;
    PopupWindowListRemove(this);
    Hide();
    if (HideOwnerOnClose && OwnerControl()) OwnerControl()->Hide();
  }
  bool IsActive() override { return Active; }
  // A popup closed like a form leaves the list too.
  void DoClose(TCloseAction& AAction) override {
    PopupWindowListRemove(this);
    TcxCustomPopupWindow::DoClose(AAction);
  }
  RECT GetOwnerClickBounds() override { return OwnerButton; }
  bool SwallowsClosingClick(HWND, UINT, POINT, TShiftState) override {
    // Counted apart from the closes, because a popup can be closed without being asked about the
    // click.
    ++Asked;
    return Swallow;
  }
  int Asked = 0;
  // F4 is the one key this popup holds back, so the tests can tell a system key that is stopped
  // from one that passes.
  bool PassesSysKey(WORD AKey) override { return AKey != VK_F4; }
};

class PopupHooks : public laf_test::LookAndFeel {
protected:
  void SetUp() override {
    laf_test::LookAndFeel::SetUp();
    // The tests call the hook procedures themselves; the system's hooks would
    // also hand them what other programs on the desktop do (an activation).
    RemoveContainerHooks();
    gPopupCloses.clear();
    FForm = std::make_unique<TForm>(nullptr, kCreateNew);
    FForm->SetBounds(0, 0, 400, 200);
    for (int i = 0; i < 3; ++i) {
      auto& owner = FOwners[i];
      owner = std::make_unique<TWinControl>(nullptr);
      // The owners stand below one another at 10, 50 and 90, each 30 high, so a point on one is
      // never on another.
      owner->SetBounds(10, 10 + 40 * i, 100, 30);
      owner->SetParent(FForm.get());
    }
    FForm->Show();
  }
  void TearDown() override {
    // The list keeps plain pointers, so each popup is taken off it before being freed. The popups
    // go before the owners they point to, and the hooks come back only when no test window is
    // left.
    for (auto& popup : FPopups) PopupWindowListRemove(popup.get());
    FPopups.clear();
    for (auto& owner : FOwners) owner.reset();
    FForm.reset();
    InstallContainerHooks();
    laf_test::LookAndFeel::TearDown();
  }
  // FPopups keeps each popup until TearDown, closed or not. The references handed out stay valid
  // when the vector grows, since it moves the pointers and not the popups.
  TTestPopup& Open(int AOwner) {
    FPopups.push_back(std::make_unique<TTestPopup>(nullptr));
    FPopups.back()->Popup(FOwners[AOwner].get());
    return *FPopups.back();
  }
  // Calls the mouse hook as the system would for a message about to reach AWnd. An answer of 0
  // lets the message through and 1 swallows it.
  static LRESULT Mouse(UINT AMsg, HWND AWnd, POINT P) {
    MOUSEHOOKSTRUCT data{};
    data.pt = P;
    data.hwnd = AWnd;
    LRESULT result = 0;
    ContainerMouseHook(HC_ACTION, AMsg, reinterpret_cast<LPARAM>(&data), result);
    return result;
  }
  // Drops whatever the hook changes in the structure. Tests that check for a blanked message build
  // their own CWPSTRUCT and call the hook directly.
  static void Sent(HWND AWnd, UINT AMsg, WPARAM wParam = 0) {
    CWPSTRUCT data{0, wParam, AMsg, AWnd};
    LRESULT result = 0;
    ContainerWndProcHook(HC_ACTION, 0, reinterpret_cast<LPARAM>(&data), result);
  }
  static POINT ScreenPoint(TWinControl& AControl, int X, int Y) {
    POINT p{X, Y};
    ClientToScreen(AControl.Handle(), &p);
    return p;
  }
  std::size_t OpenCount() const { return PopupWindowList()->size(); }

  std::unique_ptr<TForm> FForm;
  std::unique_ptr<TWinControl> FOwners[3];
  std::vector<std::unique_ptr<TTestPopup>> FPopups;
};

}  // namespace

TEST_F(PopupHooks, WithNoPopupOpenOnlyLockedMessagesAreBlocked) {
  ASSERT_TRUE(PopupWindowList()->empty());
  HWND window = FOwners[0]->Handle();
  EXPECT_EQ(0, Mouse(WM_LBUTTONDOWN, FForm->Handle(), POINT{5, 5}));

  // VK_F4 as a system key is Alt+F4, which TTestPopup would hold back. With no popup to ask, the
  // message has to come through unchanged.
  MSG key{window, WM_SYSKEYDOWN, VK_F4, 0, 0, {}};
  LRESULT result = 0;
  ContainerGetMessageHook(HC_ACTION, PM_REMOVE, reinterpret_cast<LPARAM>(&key), result);
  EXPECT_EQ(UINT(WM_SYSKEYDOWN), key.message);

  // With a popup open, messages such as these can close it or block the window. Here the hook must
  // leave each of them as it was.
  for (UINT message : {UINT(WM_CLOSE), UINT(WM_ACTIVATEAPP), UINT(WM_NCACTIVATE), UINT(WM_SHOWWINDOW)}) {
    CWPSTRUCT data{0, 0, message, window};
    ContainerWndProcHook(HC_ACTION, 0, reinterpret_cast<LPARAM>(&data), result);
    EXPECT_EQ(message, data.message);
  }
  EXPECT_FALSE(GetMessagesController()->BlockPending());
  EXPECT_TRUE(IsWindowVisible(FForm->Handle()));

  // A locked message: the window's next message is swallowed and answers 1.
  constexpr UINT kLocked = WM_USER + 51;
  GetMessagesController()->LockMessages({kLocked});
  CWPSTRUCT locked{0, 0, kLocked, window};
  ContainerWndProcHook(HC_ACTION, 0, reinterpret_cast<LPARAM>(&locked), result);
  // Blanking the structure is only the first half. The hook also leaves a block waiting on the
  // window, and the next message sent there uses it up: WM_USER + 52 is not locked itself, yet it
  // is answered with 1.
  EXPECT_EQ(0u, locked.message);
  EXPECT_TRUE(GetMessagesController()->BlockPending());
  EXPECT_EQ(1, SendMessageW(window, WM_USER + 52, 0, 0));
  EXPECT_FALSE(GetMessagesController()->BlockPending());
  // The controller is shared, so a lock left behind would go on blocking this message in later
  // tests.
  GetMessagesController()->UnlockMessages({kLocked});
  EXPECT_TRUE(gPopupCloses.empty());
}

TEST_F(PopupHooks, AClickOutsideClosesThePopupAndIsSwallowedOnlyWhenThePopupAsks) {
  for (bool swallow : {false, true}) {
    SCOPED_TRACE(swallow);
    gPopupCloses.clear();
    // Each round opens a popup of its own, so the counters and flags of the round before do not
    // carry over.
    TTestPopup& popup = Open(0);
    popup.Swallow = swallow;
    // Inside the popup, or not a press: it stays open.
    EXPECT_EQ(0, Mouse(WM_LBUTTONDOWN, popup.Handle(), POINT{310, 310}));
    EXPECT_EQ(0, Mouse(WM_MOUSEMOVE, FForm->Handle(), POINT{5, 5}));
    EXPECT_EQ(1u, OpenCount());

    EXPECT_EQ(swallow ? 1 : 0, Mouse(WM_RBUTTONDOWN, FOwners[1]->Handle(), ScreenPoint(*FOwners[1], 5, 5)));
    EXPECT_EQ(0u, OpenCount());
    EXPECT_EQ(std::vector<TcxCustomPopupWindow*>{&popup}, gPopupCloses);
    EXPECT_EQ(0, popup.CloseLockCount) << "the lock is raised only around the close";
    EXPECT_FALSE(PopupHookBusy());
  }
}

TEST_F(PopupHooks, AnOwnerPressReachesTheOwnerOnlyWhileItStaysVisible) {
  struct Case {
    bool HideOwner;
    bool Swallow;
    LRESULT Result;
  };
  for (const Case c : {Case{false, false, 0}, Case{false, true, 0}, Case{true, false, 1}}) {
    SCOPED_TRACE(testing::Message() << c.HideOwner << c.Swallow);
    // A round with HideOwner leaves the owner hidden, so each round first makes it visible again.
    FOwners[0]->Show();
    TTestPopup& popup = Open(0);
    popup.HideOwnerOnClose = c.HideOwner;
    popup.Swallow = c.Swallow;
    POINT topLeft = ScreenPoint(*FOwners[0], 0, 0);
    // The button is the right-hand 20 pixels of the 100-pixel owner. The press at x = 90 falls
    // inside it, which makes it an owner press.
    popup.OwnerButton = RECT{topLeft.x + 80, topLeft.y, topLeft.x + 100, topLeft.y + 30};
    // Swallow does not change this result: in the second case the hook still answers 0 and the
    // popup's wish is kept in OwnerRectClicked. Only the hidden owner of the third case gives 1,
    // as there is nothing visible left to press.
    EXPECT_EQ(c.Result, Mouse(WM_LBUTTONDOWN, FOwners[0]->Handle(), ScreenPoint(*FOwners[0], 90, 5)));
    EXPECT_EQ(0u, OpenCount());
    EXPECT_EQ(c.Swallow, popup.OwnerRectClicked) << "an owner press records the popup's answer";
  }
}

// Once one popup swallows the click, the others close without being asked;
// an owner press only ever raises OwnerRectClicked.
TEST_F(PopupHooks, AClickSwallowedByOnePopupClosesTheOthersUnasked) {
  TTestPopup& first = Open(0);
  TTestPopup& second = Open(1);
  first.Swallow = true;
  EXPECT_EQ(1, Mouse(WM_RBUTTONDOWN, FOwners[2]->Handle(), ScreenPoint(*FOwners[2], 5, 5)));
  // A click closes the popups from the oldest to the newest, the reverse of what hiding an owner
  // does.
  EXPECT_EQ((std::vector<TcxCustomPopupWindow*>{&first, &second}), gPopupCloses);
  EXPECT_EQ(1, first.Asked);
  EXPECT_EQ(0, second.Asked);

  TTestPopup& third = Open(0);
  // Raised by hand beforehand, so the check below can tell "left alone" from "set to false".
  third.OwnerRectClicked = true;
  POINT topLeft = ScreenPoint(*FOwners[0], 0, 0);
  third.OwnerButton = RECT{topLeft.x + 80, topLeft.y, topLeft.x + 100, topLeft.y + 30};
  EXPECT_EQ(0, Mouse(WM_LBUTTONDOWN, FOwners[0]->Handle(), ScreenPoint(*FOwners[0], 90, 5)));
  EXPECT_EQ(1, third.Asked);
  EXPECT_TRUE(third.OwnerRectClicked) << "a press the popup does not swallow leaves it as it was";
}

TEST_F(PopupHooks, HidingAnOwnerClosesItsPopupAndTheNewerOnesNewestFirst) {
  TTestPopup& first = Open(0);
  TTestPopup& second = Open(1);
  TTestPopup& third = Open(2);
  Sent(FOwners[1]->Handle(), WM_SHOWWINDOW, 1);  // shown: nothing
  EXPECT_EQ(3u, OpenCount());
  // The owner being hidden is the middle one. The third popup closes although its own owner is
  // still visible, because it was opened later, and the first stays because it is older.
  Sent(FOwners[1]->Handle(), WM_SHOWWINDOW, 0);
  EXPECT_EQ((std::vector<TcxCustomPopupWindow*>{&third, &second}), gPopupCloses);
  ASSERT_EQ(1u, OpenCount());
  EXPECT_EQ(&first, PopupWindowList()->front());
}

TEST_F(PopupHooks, DeactivatingTheApplicationKeepsOnlyActiveOwnActivationPopups) {
  TTestPopup& plain = Open(0);
  TTestPopup& activeOwn = Open(1);
  activeOwn.OwnActivation = true;
  activeOwn.Active = true;
  TTestPopup& inactiveOwn = Open(2);
  inactiveOwn.OwnActivation = true;
  // Empties the queue of what opening the popups left there, so the WM_NCACTIVATE found further
  // down must come from the deactivation.
  laf_test::PumpWaiting();

  Sent(FForm->Handle(), WM_ACTIVATEAPP, 1);  // activation: nothing
  EXPECT_EQ(3u, OpenCount());
  Sent(FForm->Handle(), WM_ACTIVATEAPP, 0);
  // Staying open takes both flags: the plain popup has neither, and inactiveOwn has its own
  // activation but is not active.
  EXPECT_EQ((std::vector<TcxCustomPopupWindow*>{&plain, &inactiveOwn}), gPopupCloses);
  ASSERT_EQ(1u, OpenCount());
  EXPECT_EQ(&activeOwn, PopupWindowList()->front());
  MSG posted;
  EXPECT_TRUE(PeekMessageW(&posted, FForm->Handle(), WM_NCACTIVATE, WM_NCACTIVATE, PM_REMOVE))
      << "the owner form hears it is no longer active";
  EXPECT_EQ(0u, posted.wParam);

  // The owner form keeps its active caption while a popup of it is open.
  Sent(FForm->Handle(), WM_NCACTIVATE, 0);
  EXPECT_TRUE(GetMessagesController()->BlockPending());
  EXPECT_EQ(1, SendMessageW(FForm->Handle(), WM_USER + 53, 0, 0));
  EXPECT_FALSE(GetMessagesController()->BlockPending());
}

namespace {

// Counts the application's deactivations that reach the thread's windows.
int gDeactivations = 0;
LRESULT CALLBACK CountDeactivations(int ACode, WPARAM wParam, LPARAM lParam) {
  const auto* data = reinterpret_cast<const CWPSTRUCT*>(lParam);
  // A wParam of 0 means the application is losing the activation. A gain sends the same message
  // with a nonzero value and is not counted.
  if (ACode == HC_ACTION && data->message == WM_ACTIVATEAPP && data->wParam == 0) ++gDeactivations;
  return CallNextHookEx(nullptr, ACode, wParam, lParam);
}

}  // namespace

// With the hooks installed, a popup that stays open is asked once for each
// event that closes popups, and the thread goes on.
TEST_F(PopupHooks, APopupThatStaysOpenIsAskedOncePerEvent) {
  InstallContainerHooks();
  // Removes the hooks even when an ASSERT leaves the test early, and does so before TearDown
  // installs them again.
  struct TRemoveHooks {
    ~TRemoveHooks() { RemoveContainerHooks(); }
  } removeHooks;
  TTestPopup& popup = Open(0);
  popup.Refuse = true;
  ASSERT_TRUE(SetForegroundWindow(FForm->Handle()));
  ASSERT_TRUE(laf_test::PumpUntil([this] { return GetActiveWindow() == FForm->Handle(); }, 3000));

  {
    testsupport::TUserHand hand;
    // The point is to the right of the owners, which end at 110, and above the popup, which starts
    // at 300 down the screen. The click therefore lands on bare form.
    testsupport::ClickAt(ScreenPoint(*FForm, 300, 150));
  }
  EXPECT_EQ(1u, gPopupCloses.size()) << "a click on the owner's form";

  gPopupCloses.clear();
  // Hides the owner without moving, resizing, restacking or activating it, so hiding is the single
  // event the popup can be asked about.
  SetWindowPos(FOwners[0]->Handle(), nullptr, 0, 0, 0, 0,
               SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(1u, gPopupCloses.size()) << "the owner hidden";

  gPopupCloses.clear();
  gDeactivations = 0;
  // Counts the deactivation messages actually sent to this thread. Their number depends on how
  // many windows it has, so the test compares the requests with this count and not with a fixed
  // figure.
  HHOOK counter = SetWindowsHookExW(WH_CALLWNDPROC, &CountDeactivations, nullptr, GetCurrentThreadId());
  {
    const RECT form = FForm->BoundsRect();
    testsupport::TForeignWindow other(RECT{form.right + 5, 0, form.right + 200, 200});
    EXPECT_TRUE(other.Activate());
  }
  UnhookWindowsHookEx(counter);
  EXPECT_GT(gDeactivations, 0);
  EXPECT_EQ(std::size_t(gDeactivations), gPopupCloses.size()) << "the application deactivated";
  // The popup gives in at the 50th request, so its still being open also shows that no scan kept
  // asking it over and over.
  EXPECT_EQ(1u, OpenCount()) << "it stayed open throughout";
}

TEST_F(PopupHooks, TheNewestPopupDecidesOnSystemKeysItHasNotOptedOutOf) {
  TTestPopup& popup = Open(0);
  struct Case {
    WPARAM Removal;
    WORD Key;
    bool Ignores;
    UINT Expected;
  };
  // In order: F4 is held back and becomes WM_NULL; X passes because the popup lets it; a mere peek
  // with PM_NOREMOVE leaves the message alone; and a popup that has opted out is not asked, so
  // even F4 passes.
  for (const Case c : {Case{PM_REMOVE, VK_F4, false, WM_NULL}, Case{PM_REMOVE, 'X', false, WM_SYSKEYDOWN},
                       Case{PM_NOREMOVE, VK_F4, false, WM_SYSKEYDOWN}, Case{PM_REMOVE, VK_F4, true, WM_SYSKEYDOWN}}) {
    // A popup opts out here with both flags set together.
    popup.OwnActivation = c.Ignores;
    popup.IgnoresSysKeys = c.Ignores;
    MSG msg{FForm->Handle(), WM_SYSKEYDOWN, c.Key, 0, 0, {}};
    LRESULT result = 0;
    ContainerGetMessageHook(HC_ACTION, c.Removal, reinterpret_cast<LPARAM>(&msg), result);
    EXPECT_EQ(c.Expected, msg.message) << c.Key << ' ' << c.Ignores;
  }
}

TEST_F(PopupHooks, ClosingADestroyedPopupEndsTheApplicationOnlyWhenItAsks) {
  for (bool terminate : {false, true}) {
    TTestPopup& popup = Open(0);
    popup.TerminateOnDestroy = terminate;
    // The message goes to the hook alone and the window is not really destroyed, so the popup
    // object can still be freed normally in TearDown.
    Sent(popup.Handle(), WM_DESTROY);
    EXPECT_EQ(0u, OpenCount()) << "closed on the way out";
    MSG quit;
    // PM_REMOVE takes the quit message off the queue as well as finding it. Left there, it would
    // end the next message loop on this thread.
    EXPECT_EQ(terminate, PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0) << terminate;
  }
}

namespace {

class TFocusCountingContainer : public TcxContainer {
public:
  using TcxContainer::TcxContainer;
  int FocusChanges = 0;

protected:
  // Counts the call and then passes it on, so the container still does its usual work on a focus
  // change.
  void FocusChanged() override {
    ++FocusChanges;
    TcxContainer::FocusChanged();
  }
};

}  // namespace

TEST_F(PopupHooks, AContainerOwnerRedrawsItsFocusWhenDeactivationClosesItsPopup) {
  TFocusCountingContainer container(nullptr);
  container.SetBounds(150, 10, 100, 30);
  container.SetParent(FForm.get());
  container.HandleNeeded();
  // Held locally and not in FPopups, because its owner is a local container. It is freed before
  // the end of the test, while that container still exists.
  auto popup = std::make_unique<TTestPopup>(nullptr);
  popup->Popup(&container);
  Sent(FForm->Handle(), WM_ACTIVATEAPP, 0);
  EXPECT_EQ(0u, OpenCount());
  // Exactly one: closing the popup must tell the container once about the focus, neither skipping
  // nor repeating it.
  EXPECT_EQ(1, container.FocusChanges);
  popup.reset();
  laf_test::PumpWaiting();
}

TEST_F(PopupHooks, WindowsOfAControlItsFormAndItsPopups) {
  TTestPopup& popup = Open(1);
  TWinControl inner(nullptr);
  inner.SetBounds(5, 5, 20, 20);
  // Gives the popup a child window, so the lookups have to climb from inner to the popup before
  // they can reach the popup's owner.
  inner.SetParent(&popup);
  inner.HandleNeeded();
  HWND owner = FOwners[1]->Handle();
  EXPECT_EQ(owner, ResolvePopupOwnerWindow(inner.Handle())) << "a window on the popup stands for its owner";
  EXPECT_EQ(owner, ResolvePopupOwnerWindow(popup.Handle()));
  EXPECT_EQ(FOwners[0]->Handle(), ResolvePopupOwnerWindow(FOwners[0]->Handle()));
  // Cuts the link to the owner for one check and restores it afterwards, as the checks below
  // depend on it.
  popup.SetOwnerControl(nullptr);
  EXPECT_EQ(inner.Handle(), ResolvePopupOwnerWindow(inner.Handle())) << "no owner: the window itself";
  popup.SetOwnerControl(FOwners[1].get());

  EXPECT_TRUE(IsWindowInsideControl(FOwners[1].get(), inner.Handle())) << "inside the popup it opened";
  EXPECT_FALSE(IsWindowInsideControl(FOwners[0].get(), inner.Handle()));
  EXPECT_FALSE(IsWindowInsideControl(FOwners[1].get(), owner)) << "its own window is not inside it";
  EXPECT_TRUE(IsWindowInsideControl(FForm.get(), owner));
  // The last argument decides whether windows of the control's popups count. The inner window is
  // refused with false and accepted with true, while the control's own window is accepted even
  // with false.
  EXPECT_TRUE(OwnsWindowHandle(FOwners[1].get(), owner, false));
  EXPECT_FALSE(OwnsWindowHandle(FOwners[1].get(), inner.Handle(), false));
  EXPECT_TRUE(OwnsWindowHandle(FOwners[1].get(), inner.Handle(), true));

  EXPECT_TRUE(IsWindowOnControlForm(FOwners[2].get(), FForm->Handle()));
  EXPECT_TRUE(IsWindowOnControlForm(FOwners[2].get(), owner));
  EXPECT_FALSE(IsWindowOnControlForm(FOwners[2].get(), inner.Handle())) << "the popup is a form of its own";
  EXPECT_FALSE(IsWindowOnControlForm(nullptr, owner));
  // Takes inner off the popup before inner is destroyed at the end of the test, as the popup lives
  // on until TearDown.
  inner.SetParent(nullptr);
}

namespace {

// A class-library form made an MDI child of an MDI client window.
class TMdiChildTestForm : public TForm {
public:
  explicit TMdiChildTestForm(HWND AClient) : TForm(nullptr, kCreateNew) { SetParentWindow(AClient); }

protected:
  void CreateParams(TCreateParams& AParams) override {
    TForm::CreateParams(AParams);
    // This style is what marks a window as an MDI child. The test checks that the finished window
    // has it, along with the MDI client as its parent.
    AParams.ExStyle |= WS_EX_MDICHILD;
  }
};

// MDI children need this default procedure in place of DefWindowProcW. It serves a child window
// that is not a library form, so the family check cannot rely on finding a control behind the
// handle.
LRESULT CALLBACK RawMdiChildProc(HWND AWnd, UINT AMsg, WPARAM wParam, LPARAM lParam) {
  return DefMDIChildProcW(AWnd, AMsg, wParam, lParam);
}

}  // namespace

TEST_F(PopupHooks, AClickElsewhereInTheOwnersMDIFrameClosesThePopup) {
  TForm frame(nullptr, kCreateNew);
  frame.SetBounds(0, 0, 600, 400);
  TWinControl toolbar(nullptr);
  toolbar.SetParent(&frame);
  toolbar.SetBounds(0, 0, 600, 30);
  frame.Show();
  CLIENTCREATESTRUCT clientData{nullptr, 0xFF00};
  HWND client = CreateWindowExW(0, L"MDICLIENT", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 40, 600, 340,
                                frame.Handle(), nullptr, GetModuleHandleW(nullptr), &clientData);
  ASSERT_NE(nullptr, client);
  WNDCLASSW rawClass{};
  rawClass.lpfnWndProc = &RawMdiChildProc;
  rawClass.hInstance = GetModuleHandleW(nullptr);
  rawClass.lpszClassName = L"TvkTestRawMdiChild";
  RegisterClassW(&rawClass);
  MDICREATESTRUCTW rawData{L"TvkTestRawMdiChild", L"other", GetModuleHandleW(nullptr), 0, 0, 200, 150, 0, 0};
  // Asks the client to create the child, which is how MDI children are normally made. The result
  // is the new window, or null on failure, which the next line catches.
  HWND other = reinterpret_cast<HWND>(SendMessageW(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&rawData)));
  ASSERT_NE(nullptr, other);
  TMdiChildTestForm child(client);
  child.SetBounds(250, 0, 300, 200);
  TWinControl owner(nullptr);
  owner.SetBounds(10, 10, 100, 30);
  owner.SetParent(&child);
  child.Show();
  ASSERT_TRUE(GetWindowLongPtrW(child.Handle(), GWL_EXSTYLE) & WS_EX_MDICHILD);
  ASSERT_EQ(client, GetParent(child.Handle()));

  // Kept in FPopups so that TearDown takes it off the list and frees it even if the test stops
  // early.
  FPopups.push_back(std::make_unique<TTestPopup>(nullptr));
  TTestPopup& popup = *FPopups.back();
  popup.Popup(&owner);
  struct Case {
    const char* Name;
    HWND Wnd;
    bool InFamily;
  };
  // The family is the client, the frame, the frame's controls and the other MDI children. The
  // popup's own window is not part of it, so a click inside the popup does not count as one
  // elsewhere in the frame.
  for (const Case c : {Case{"the MDI client", client, true}, Case{"the frame", frame.Handle(), true},
                       Case{"a control of the frame", toolbar.Handle(), true}, Case{"another MDI child", other, true},
                       Case{"another form", FForm->Handle(), false}, Case{"the popup", popup.Handle(), false}})
    EXPECT_EQ(c.InFamily, IsWindowInMDIFamily(&popup, c.Wnd)) << c.Name;
  TTestPopup& outside = Open(0);
  EXPECT_FALSE(IsWindowInMDIFamily(&outside, client)) << "its owner's form is no MDI child";
  // Closed again so that the counts below see just the popup of the MDI child.
  outside.ClosePopup();

  // Through the mouse hook: each click in the family closes the popup, and
  // is swallowed when the popup asks.
  for (HWND target : {client, other, toolbar.Handle()}) {
    for (bool swallow : {false, true}) {
      SCOPED_TRACE(testing::Message() << target << ' ' << swallow);
      // Closing took the popup off the list and hid it, so the same object is opened afresh for
      // each target and each answer.
      popup.Popup(&owner);
      popup.Swallow = swallow;
      EXPECT_EQ(swallow ? 1 : 0, Mouse(WM_LBUTTONDOWN, target, POINT{5, 5}));
      EXPECT_EQ(0u, OpenCount());
    }
  }
  popup.Popup(&owner);
  // This form is outside the MDI frame, so the click passes through and the popup stays, unlike a
  // click on any of the targets above.
  EXPECT_EQ(0, Mouse(WM_LBUTTONDOWN, FForm->Handle(), ScreenPoint(*FForm, 5, 5)));
  EXPECT_EQ(1u, OpenCount()) << "a click outside the MDI frame leaves it open";
  popup.ClosePopup();
  owner.SetParent(nullptr);
}

TEST_F(PopupHooks, ALockedMessageWhileAnotherWindowsBlockIsPendingPassesWithoutAnError) {
  laf_test::ExceptionRecorder errors;
  TdxMessagesController& controller = *GetMessagesController();
  constexpr UINT kLocked = WM_USER + 54;
  controller.LockMessages({kLocked});
  HWND first = FOwners[0]->Handle();
  // Blanks the locked message and leaves a block waiting on the first window. Nothing is sent
  // there yet, so the block is still unused when the second window gets its message.
  Sent(first, kLocked);
  ASSERT_TRUE(controller.BlockPending());
  // Sent to another window before the first one's block was used (a window
  // told something while the hook works).
  CWPSTRUCT toSecond{0, 0, kLocked, FOwners[1]->Handle()};
  LRESULT result = 0;
  ContainerWndProcHook(HC_ACTION, 0, reinterpret_cast<LPARAM>(&toSecond), result);
  // While one window's block is waiting, the hook does not set up another. The message stays
  // unblanked, and the second window gets it although it is locked.
  EXPECT_EQ(kLocked, toSecond.message) << "it passes";
  EXPECT_TRUE(errors.Messages.empty()) << "no error reaches the user from inside the hook";
  // The waiting block was neither lost nor moved to the second window: the first window's next
  // message still uses it up.
  EXPECT_EQ(1, SendMessageW(first, WM_USER + 55, 0, 0)) << "the first window's block still stands";
  EXPECT_FALSE(controller.BlockPending());
  controller.UnlockMessages({kLocked});
}
