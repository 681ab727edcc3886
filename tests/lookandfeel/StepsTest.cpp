// The library's start-up and shut-down: the order of its units, their
// counters, what start-up leaves in the process and that shut-down takes all
// of it away again, twice in one process.
#include "ClassRegistry.h"
#include "Forms.h"
#include "LookAndFeelTest.h"
#include "support/FreedObjectWatch.h"
#include "Threads.h"
#include "cxContainerHooks.h"
#include "cxControls.h"
#include "cxGeometry.h"
#include "cxGraphics.h"
#include "cxLibraryStrs.h"
#include "cxLookAndFeelPainters.h"
#include "cxLookAndFeels.h"
#include "dxHooks.h"
#include "dxOffice11.h"
#include "dxThemeManager.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace tvk;
using laf_test::LookAndFeel;
using laf_test::StopSteps;

namespace {

// The order matters: ExpectStarted compares the whole sequence with CursorIndexes, so -2099 must
// stand between 2113 and 2114. TakePresence reads the handles in this order too, so position i
// here names the cursor at position i there.
constexpr int kCursorIds[] = {2100, 2101, 2102, 2103, 2104, 2105, 2106, 2107, 2108,
                              2109, 2110, 2111, 2112, 2113, -2099, 2114, 2115};

// Tells a live cursor from a destroyed one by asking for its details, which fails on a dead
// handle. On success GetIconInfo makes new bitmaps that belong to the caller, so both are deleted
// here; the colour one is null for a monochrome cursor.
bool IsCursorAlive(HCURSOR cursor) {
  ICONINFO info{};
  if (!GetIconInfo(cursor, &info)) return false;
  if (info.hbmMask) DeleteObject(info.hbmMask);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  return true;
}

// A hidden top-level window of this thread (it hears the system's broadcasts).
bool IsHiddenTopLevel(HWND window) {
  // A message-only window would pass as hidden but hear no broadcasts, so the parent must be the
  // desktop itself. IsWindow comes first and turns a null or dead handle into a plain false.
  return IsWindow(window) && !IsWindowVisible(window) && GetAncestor(window, GA_PARENT) == GetDesktopWindow() &&
         GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId();
}

// What start-up leaves behind, as handles a test can look at after shut-down.
struct TPresence {
  std::vector<HCURSOR> Cursors;
  HWND SystemController = nullptr;
  HWND ThemeReceiver = nullptr;
  HWND PaletteListener = nullptr;
};

// Call it between start-up and shut-down. It copies bare handle values, which can still be probed
// once the objects behind them are gone. A missing controller or listener gives null, so
// ExpectStarted reports a failure instead of the test crashing here.
TPresence TakePresence() {
  TPresence p;
  for (int id : kCursorIds) p.Cursors.push_back(Screen().Cursors(id));
  p.SystemController = SystemController() ? SystemController()->Handle() : nullptr;
  p.ThemeReceiver = ThemeChangedReceiverHandle();
  p.PaletteListener = SystemPaletteListener() ? SystemPaletteListener()->Handle() : nullptr;
  return p;
}

void ExpectStarted(const TPresence& p) {
  EXPECT_EQ(std::vector<int>(std::begin(kCursorIds), std::end(kCursorIds)), Screen().CursorIndexes())
      << "the hand cursor comes between the drag and the colour-picker cursors";
  for (std::size_t i = 0; i < p.Cursors.size(); ++i)
    EXPECT_TRUE(IsCursorAlive(p.Cursors[i])) << "cursor " << kCursorIds[i];
  // Liveness alone would also pass if every id answered one shared cursor.
  EXPECT_NE(p.Cursors[0], p.Cursors[1]);

  EXPECT_NE(0, cxRegisteredMessage1());
  // Registering the same text again yields the same number for the whole session, so the expected
  // value can be worked out here. Both sides are compared in 16 bits, which hold every registered
  // message number.
  EXPECT_EQ(RegisterWindowMessageW(kcxMessageName1) & 0xFFFF, cxRegisteredMessage1());
  EXPECT_EQ(RegisterWindowMessageW(kcxMessageName2) & 0xFFFF, cxRegisteredMessage2());
  EXPECT_NE(cxRegisteredMessage1(), cxRegisteredMessage2());

  EXPECT_TRUE(IsHiddenTopLevel(p.SystemController));
  // Wine's prefixes carry the visual-styles library.
  EXPECT_TRUE(IsUxThemeLoaded());
  EXPECT_TRUE(IsHiddenTopLevel(p.ThemeReceiver));
  EXPECT_TRUE(IsHiddenTopLevel(p.PaletteListener)) << "the root look and feel listens to the palette";
  EXPECT_EQ(1, Office11ColorsRefCount()) << "the palette listener holds the scheme colours";
  EXPECT_NE(nullptr, Office11SchemeBrush(22));
  EXPECT_NE(nullptr, Office11ExpandButtonBitmap(true));
  // The next line dereferences the manager, hence the fatal check. It leaves only this function:
  // the calling test goes on and still shuts the library down.
  ASSERT_NE(nullptr, cxLookAndFeelPaintersManager());
  EXPECT_EQ(5, cxLookAndFeelPaintersManager()->Count());

  ASSERT_NE(nullptr, HookController());
  // The popup-closing hooks are the library's only ones.
  for (int kind = 0; kind < kHookTypeCount; ++kind) {
    // These three kinds must each hold an installed hook with one subscriber; every other kind
    // must have a null handle and a count of 0, so a stray hook fails as surely as a missing one.
    const bool popupHook = kind == htWndProc || kind == htGetMessage || kind == htMouse;
    EXPECT_EQ(popupHook, HookController()->SystemHook(TdxHookType(kind)).Handle() != nullptr) << kind;
    EXPECT_EQ(popupHook ? 1 : 0, HookController()->SystemHook(TdxHookType(kind)).Count()) << kind;
  }
  ASSERT_NE(nullptr, PopupWindowList());
  EXPECT_TRUE(PopupWindowList()->empty());

  EXPECT_EQ(&TcxRect::StaticClassInfo(), GetClass(L"TcxRect"));
  EXPECT_EQ(&TcxBitmap32::StaticClassInfo(), GetClass(L"TcxBitmap32"));
  EXPECT_EQ(&TControl::StaticClassInfo(), ClassGroupOf(&TcxComponent::StaticClassInfo()));
  EXPECT_EQ(&TControl::StaticClassInfo(), ClassGroupOf(&TcxLookAndFeelController::StaticClassInfo()))
      << "streamed with the forms";
  EXPECT_EQ(L"Button", ThemeClassNames(totButton));
  EXPECT_EQ(L"TreeView", ThemeClassNames(totTreeview));
}

// After the library's shut-down and the class library's (which owns the cursor table).
void ExpectStopped(const TPresence& p) {
  EXPECT_TRUE(Screen().CursorIndexes().empty());
  for (HCURSOR cursor : p.Cursors) EXPECT_FALSE(IsCursorAlive(cursor));
  EXPECT_FALSE(IsWindow(p.SystemController));
  EXPECT_FALSE(IsWindow(p.ThemeReceiver));
  EXPECT_FALSE(IsWindow(p.PaletteListener));
  EXPECT_EQ(nullptr, SystemController());
  EXPECT_EQ(nullptr, SystemPaletteListener());
  EXPECT_EQ(0, Office11ColorsRefCount());
  EXPECT_EQ(nullptr, Office11SchemeBrush(22));
  EXPECT_EQ(nullptr, cxLookAndFeelPaintersManager());
  EXPECT_EQ(nullptr, HookController());
  EXPECT_EQ(nullptr, PopupWindowList());
  EXPECT_EQ(nullptr, GetClass(L"TcxRect"));
  EXPECT_EQ(nullptr, GetClass(L"TcxBitmap"));
  // The repository is still asked after shut-down, and -1 is its answer for a name it does not
  // hold.
  EXPECT_EQ(-1, GetResourceStringsRepository().GetProductIndexByName(kcxLibraryProductName));
  EXPECT_FALSE(IsUxThemeLoaded());
  EXPECT_TRUE(ThemeClassNames(totButton).empty());
  // The lazily made objects are refused during and after unload.
  EXPECT_EQ(nullptr, GetTimerList());
  EXPECT_EQ(nullptr, GetTimerWindow());
  EXPECT_EQ(nullptr, GetMessagesController());
  EXPECT_EQ(nullptr, GetWindowProcController());
  EXPECT_EQ(nullptr, GetSettingsController());
  EXPECT_EQ(nullptr, GetMouseTrackingTimerList());
  EXPECT_EQ(nullptr, GetScreenCanvas());
  EXPECT_EQ(nullptr, GetPaintCanvas());
}

}  // namespace

// The position of a name in this list is also the unit number that LookAndFeelUnitCounter takes,
// so a new unit changes both. This suite has no fixture: its tests run start-up and shut-down
// themselves.
TEST(LookAndFeelSteps, UnitsInTheirStartUpOrderEachWithACounter) {
  const std::vector<std::string> expected = {
      "dxUxTheme",  "dxThemeManager", "dxOffice11",   "cxGeometry",       "cxDrawTextUtils", "cxLookAndFeelPainters",
      "cxLookAndFeels", "cxLibraryStrs", "cxDWMApi", "cxControls", "cxClasses", "dxGDIPlusAPI", "dxGDIPlusClasses",
      "cxGraphics", "dxHooks", "cxContainer"};
  std::vector<std::string> names;
  for (const TInitStep& step : LookAndFeelSteps()) names.push_back(step.Name);
  EXPECT_EQ(expected, names);

  auto steps = LookAndFeelSteps();
  ASSERT_TRUE(RunStartup(steps));
  HWND controller = SystemController()->Handle();
  // A second initialisation only counts: nothing is made again.
  for (const TInitStep& step : steps) ASSERT_TRUE(step.Startup());
  // RunStartup brought each counter to 1 and the loop above to 2. One round of stopping leaves the
  // units running, so the controller's window survives it; RunShutdown then takes the counters to
  // 0 and the window goes.
  for (int unit = 0; unit < int(steps.size()); ++unit) EXPECT_EQ(2, LookAndFeelUnitCounter(unit)) << unit;
  EXPECT_EQ(controller, SystemController()->Handle());
  StopSteps(steps);
  EXPECT_TRUE(IsWindow(controller)) << "only the last finalisation stops a unit";
  RunShutdown(steps);
  for (int unit = 0; unit < int(steps.size()); ++unit) EXPECT_EQ(0, LookAndFeelUnitCounter(unit)) << unit;
  EXPECT_FALSE(IsWindow(controller));
  StopSteps(steps);  // a finalisation too many does nothing
  // The counter must rest at 0 and not fall to -1, which would put the next start-up in this
  // process out of step.
  EXPECT_EQ(0, LookAndFeelUnitCounter(0));
  DxCoreUnitShutdown();
}

TEST(LookAndFeelSteps, StartUpLeavesItsPresenceAndShutDownTakesItAwayTwice) {
  auto steps = LookAndFeelSteps();
  // The second round finds what the first left behind: a registration not undone, or a flag that
  // refuses objects for good.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(RunStartup(steps));
    TPresence presence = TakePresence();
    ExpectStarted(presence);
    RunShutdown(steps);
    // The library's own shut-down must already have destroyed this window. The cursors live until
    // ScreenUnitShutdown empties their table, so ExpectStopped can only follow that call.
    EXPECT_FALSE(IsWindow(presence.SystemController));
    ScreenUnitShutdown();
    ExpectStopped(presence);
    DxCoreUnitShutdown();
  }
}

TEST_F(LookAndFeel, LibraryStringsAreRegisteredUnderTheProductWithTheirTexts) {
  auto& repository = GetResourceStringsRepository();
  int index = repository.GetProductIndexByName(kcxLibraryProductName);
  ASSERT_GE(index, 0);
  TdxProductResourceStrings* product = repository.ProductAt(index);
  // The exact count catches a string added or dropped, which the eight samples below would miss.
  ASSERT_EQ(25, product->ResStringsCount());
  struct {
    const wchar_t* Name;
    const wchar_t* Text;
  } const cases[] = {
      {L"scxCantCreateRegistryKey", L"Can't create the registry key: \\%s"},
      {L"scxErrorStoreObject", L"Error store %s object"},
      {L"scxLockedStateText", L"Please wait..."},
      {L"cxSDateToday", L"today"},
      {L"cxSDateWednesday", L"Wednesday"},
      {L"cxSDateSeventh", L"seventh"},
      {L"cxSDateBOM", L"bom"},
      {L"cxSDateNow", L"now"},
  };
  for (const auto& c : cases) {
    int at = product->GetIndexByName(c.Name);
    ASSERT_GE(at, 0) << c.Name;
    EXPECT_EQ(c.Text, product->TextAt(at)) << c.Name;
  }
  // This goes by the address of the string's variable instead of by product and name, so it checks
  // the other way to a text.
  EXPECT_EQ(L"eom", LoadResString(&cxSDateEOM));
}

TEST_F(LookAndFeel, SystemControllerRunsAnotherThreadsCallOnlyWhenItsMessageIsDelivered) {
  HWND window = SystemController()->Handle();
  // Empties the queue first, so that a wake-up left from earlier is not taken for the worker's.
  laf_test::PumpWaiting();
  bool ran = false;
  DWORD ranOn = 0;
  // Both captured variables are plain ones because the inner call is expected on this thread, not
  // on the worker; ranOn proves it at the end.
  std::thread worker([&] {
    Synchronize([&] {
      ran = true;
      ranOn = GetCurrentThreadId();
    });
  });
  // The worker only queues and posts; nothing runs until the loop delivers the message.
  DWORD start = GetTickCount();
  while (PendingSynchronizedCalls() == 0 && GetTickCount() - start < 3000) Sleep(1);
  ASSERT_EQ(1, PendingSynchronizedCalls());
  // Gives the worker time to run the call by itself, should it wrongly do so, before the flag is
  // read.
  Sleep(20);
  EXPECT_FALSE(ran);
  MSG msg;
  start = GetTickCount();
  // PM_NOREMOVE leaves the message queued: IsMessageInQueue must still find it, and PumpWaiting
  // must still deliver it. The tick difference is unsigned, so the time limit holds even when the
  // counter wraps.
  while (!PeekMessageW(&msg, window, WM_CX_WAKEMAINTHREAD, WM_CX_WAKEMAINTHREAD, PM_NOREMOVE) &&
         GetTickCount() - start < 3000)
    Sleep(1);
  EXPECT_TRUE(GetMessagesController()->IsMessageInQueue(window, WM_CX_WAKEMAINTHREAD));
  EXPECT_FALSE(ran);
  // Pump before joining. The worker sits in Synchronize until this thread runs its call, so
  // joining first would block both for ever.
  laf_test::PumpWaiting();
  worker.join();
  EXPECT_TRUE(ran);
  EXPECT_EQ(GetCurrentThreadId(), ranOn);
}

// A thread that took the wake-up hook just before the controller was freed
// (the module unloading) wakes nobody and touches nothing freed; the hook
// the controller replaced is back.
TEST_F(LookAndFeel, AWakeUpTakenBeforeItsControllerIsFreedTouchesNothingFreed) {
  testsupport::TFreedObjectWatch watch;
  const TNotifyEvent before = WakeMainThread();
  TcxSystemController* controller = new testsupport::TGuarded<TcxSystemController>();
  const HWND window = controller->Handle();
  // A copy of the handler, taken while the controller lives, so that it can still be called after
  // the delete.
  const TNotifyEvent taken = WakeMainThread();
  ASSERT_TRUE(taken);
  delete controller;
  // Compares only whether a handler is set, not which one it is.
  EXPECT_EQ(bool(before), bool(WakeMainThread())) << "the replaced hook is back";
  // The join finishes the call before the watch is read.
  std::thread([&] { taken(nullptr); }).join();
  EXPECT_EQ(0, watch.Touches()) << "the freed controller was touched";
  EXPECT_FALSE(IsWindow(window));
  MSG msg;
  // The null window covers every window of this thread and messages posted to the thread itself,
  // so a wake-up sent elsewhere would show as well.
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_CX_WAKEMAINTHREAD, WM_CX_WAKEMAINTHREAD, PM_NOREMOVE));
}

// Once the library has shut down nothing runs a queued call any more: a thread
// waiting inside Synchronize is let go with an error, its call not run, and a
// thread that calls afterwards fails at once; a new start-up runs calls again.
TEST(LookAndFeelSteps, ShutDownLetsGoOfEveryThreadInSynchronize) {
  // Atomic because the worker writes them while this thread may be polling them.
  std::atomic<int> ran = 0, failed = 0, returned = 0;
  // Calls Synchronize on a thread of its own; answers whether the thread came
  // back by itself. A thread still waiting after the safety bound is let go by
  // running the queue here, so that the test ends.
  const auto callFromThread = [&](const auto& AWhileItWaits) {
    HANDLE back = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread worker([&] {
      // An exception that left the thread's function would end the whole process, so the refusal
      // is caught and counted here.
      try {
        Synchronize([&] { ++ran; });
      } catch (const Exception&) {
        ++failed;
      }
      // Counted before the event is set, so whoever sees the event also sees the full count.
      ++returned;
      SetEvent(back);
    });
    // Runs on the test's thread while the worker is inside Synchronize, or on its way there.
    AWhileItWaits();
    const bool cameBack = WaitForSingleObject(back, 10000) == WAIT_OBJECT_0;
    // The answer is already fixed at this point: a worker freed by this loop still counts as not
    // having come back by itself.
    while (!cameBack && WaitForSingleObject(back, 0) != WAIT_OBJECT_0) {
      CheckSynchronize();
      Sleep(1);
    }
    worker.join();
    CloseHandle(back);
    return cameBack;
  };
  // Without this wait the shut-down could come before the call is queued, and the test would
  // exercise a late call instead of a waiting one.
  const auto untilQueued = [] {
    const DWORD start = GetTickCount();
    while (PendingSynchronizedCalls() == 0 && GetTickCount() - start < 10000) Sleep(1);
  };

  auto steps = LookAndFeelSteps();
  ASSERT_TRUE(RunStartup(steps));
  EXPECT_TRUE(callFromThread([&] {
    untilQueued();
    EXPECT_EQ(1, PendingSynchronizedCalls());
    RunShutdown(steps);
  })) << "the thread waiting at the shut-down was let go";
  EXPECT_EQ(0, PendingSynchronizedCalls());
  EXPECT_TRUE(callFromThread([] {})) << "a call after the shut-down fails at once";
  EXPECT_EQ(0, ran.load()) << "no call ran after the shut-down";
  // One failure from the thread waiting at the shut-down and one from the late caller; neither
  // call ran.
  EXPECT_EQ(2, failed.load());
  EXPECT_EQ(2, returned.load());

  ASSERT_TRUE(RunStartup(steps));
  // This third call needs a live message loop to run it, so the callback pumps until returned goes
  // from 2 to 3, for at most ten seconds.
  EXPECT_TRUE(callFromThread([&] { laf_test::PumpUntil([&] { return returned == 3; }, 10000); }));
  EXPECT_EQ(1, ran.load()) << "a new start-up runs calls again";
  EXPECT_EQ(2, failed.load());
  RunShutdown(steps);
  laf_test::PumpWaiting();
  DxCoreUnitShutdown();
}

// An installed service that counts its references.
class TCountedSpellChecker : public IcxSpellCheckerService {
public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // The counts only record: Release deletes nothing at 0, because the object lives on the test's
  // stack.
  ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(++References); }
  ULONG STDMETHODCALLTYPE Release() override { return ULONG(--References); }
  bool STDMETHODCALLTYPE QueryPopup(TComponent*, POINT) override { return false; }
  int References = 0;
};

TEST(LookAndFeelSteps, ShutDownReleasesAnInstalledService) {
  auto steps = LookAndFeelSteps();
  ASSERT_TRUE(RunStartup(steps));
  EXPECT_FALSE(SpellCheckerService()) << "the library installs none itself";
  EXPECT_FALSE(KeyboardHookService());
  TCountedSpellChecker checker;
  // The temporary reference is gone after this statement, so the one remaining count belongs to
  // the library's slot. Shut-down must empty that slot before checker leaves its scope.
  SpellCheckerService() = ComRef<IcxSpellCheckerService>(&checker);
  EXPECT_EQ(1, checker.References);
  RunShutdown(steps);
  EXPECT_EQ(0, checker.References);
  EXPECT_FALSE(SpellCheckerService());
  DxCoreUnitShutdown();
}

TEST(LookAndFeelSteps, TheSystemControllerGivesTheWakeHandlerBack) {
  int previousCalls = 0;
  // Installed before start-up, so that the controller finds a handler to replace and later
  // restore.
  SetWakeMainThread([&](TObject*) { ++previousCalls; });
  auto steps = LookAndFeelSteps();
  ASSERT_TRUE(RunStartup(steps));
  TNotifyEvent during = WakeMainThread();
  ASSERT_TRUE(during);
  // The controller's handler must not pass the call on: the count stays 0 here and becomes 1 only
  // when the restored handler is called after shut-down.
  during(nullptr);
  EXPECT_EQ(0, previousCalls) << "the controller's handler replaced it";
  RunShutdown(steps);
  WakeMainThread()(nullptr);
  EXPECT_EQ(1, previousCalls);
  // The handler refers to the local counter, so it is removed before the test returns.
  SetWakeMainThread(nullptr);
  laf_test::PumpWaiting();
  DxCoreUnitShutdown();
}
