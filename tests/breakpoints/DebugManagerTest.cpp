// The debug manager: which kind of breakpoint a request gets under each
// breakpoint and debugger mode, lending and release, the system breakpoint,
// the walks over all breakpoints, look-ups, and the memory probe that decides
// between software and hardware breakpoints.
#include <cstdint>
#include <utility>
#include <vector>

#include "BreakpointTestSupport.h"

using namespace tvk;
namespace bp_test {

namespace {

// The writable window is half open: 0x20000000 up to but not including 0x20005000. kFlash lies
// outside it, so a write there never reaches the memory map.
constexpr long long kRam = 0x20000000, kRamEnd = 0x20005000, kFlash = 0x08000000;

// The tests reach the manager only through IDispatch calls, as the host does. The fake hardware
// breakpoints and the driver hook below write into one shared events list, so a test can check the
// order of calls across both kinds of breakpoint.
class DebugManager : public DispatcherFixture {
protected:
  void SetUp() override {
    DispatcherFixture::SetUp();
    // The driver still answers true for a write outside this range and merely drops the bytes. The
    // manager can therefore learn that an address is read-only only by reading it back.
    driver.Writable = [](long long a) { return a >= kRam && a < kRamEnd; };
    // Only placing and removing a software breakpoint is logged here. The memory and channel calls
    // of the probe stay in driver.Calls, so they do not disturb comparisons of the events list.
    driver.OnCall = [this](const DriverCall& c) {
      if (c.Op == "AddSoftBreakpoint" || c.Op == "RemoveSoftBreakpoint") events->push_back("soft." + c.Op);
    };
  }
  IDispatch* M() { return manager.ToPointer(); }
  IDispatch* Hw(std::size_t i) { return AsDispatch(hard.at(i)); }
  // Name and data follow the position in hard: the third one added is "hw2" with data 0x102. After
  // hard.clear() the numbering starts again at hw0, which the tests that loop over cases rely on.
  // The manager gets them in the same order, so that is also the first lending order.
  void AddHard(int n) {
    for (int i = 0; i < n; ++i) {
      hard.push_back(MakeFakeBreakpoint("hw" + std::to_string(hard.size()), events, 0x100 + long(hard.size())));
      ASSERT_EQ(S_OK, Invoke(M(), id::AddHardBreakPoint, {Obj(hard.back().Get())}));
    }
  }
  // The total counts free and lent units but not the one reserved as system breakpoint. With two
  // added and one reserved this gives 1 - 0 = 1.
  long Free() { return AskInt(M(), id::GetHardBreakpointCount) - AskInt(M(), id::GetAllocatedHardBreakPointCount); }
  IDispatch* System() { return AskObject(M(), id::GetSystemBreakpoint); }
  IDispatch* NewSoft() { return AskObject(M(), id::GetNewSoftBreakpoint); }
  IDispatch* NewHard() { return AskObject(M(), id::GetNewHardBreakpoint); }
  // A refused breakpoint mode is a normal answer of false with S_OK, while a refused debugger mode
  // is a failing HRESULT. That is why this helper returns the answer and SetDebugger asserts
  // success.
  bool SetMode(long mode) { return AskBool(M(), id::SetBreakpointMode, {I4(mode)}); }
  void SetDebugger(long mode) { ASSERT_EQ(S_OK, Invoke(M(), id::SetDebuggerMode, {I4(mode)})); }
  void RequireHardware(bool on) { ASSERT_EQ(S_OK, Invoke(M(), id::SetSoftbreakpointsRequireHardware, {Bool(on)})); }
  // The HRESULT goes back unchecked, so that tests can also release null, free or foreign objects
  // and judge the outcome themselves.
  HRESULT Release(IDispatch* bp) { return Invoke(M(), id::ReleaseBreakpoint, {Obj(bp)}); }

  // The driver must stay declared before the manager: the manager is created from it, and members
  // are destroyed in reverse order, so the driver outlives it.
  RecordingDriver driver;
  IDeviceDebugManager manager = CreateDeviceDebugManager(driver);
  std::shared_ptr<std::vector<std::string>> events = std::make_shared<std::vector<std::string>>();
  // Keeps the fakes reachable by index for Hw(i), whether the manager holds them as free, lent or
  // reserved.
  std::vector<Fake> hard;
};

constexpr long SOFT = eBreakpointMode_SOFT, HARD = eBreakpointMode_HARD, ANY = eBreakpointMode_ANY;
constexpr long MANUAL = eDebuggerMode_MANUAL, AUTO = eDebuggerMode_AUTO;

// Later tests build on these defaults: those that never call SetMode run in ANY, and those that
// never call SetDebugger run in AUTO.
TEST_F(DebugManager, StartsInModeAnyAutoWithoutRequiredHardware) {
  EXPECT_EQ(ANY, AskInt(M(), id::GetBreakpointMode));
  EXPECT_EQ(AUTO, AskInt(M(), id::GetDebuggerMode));
  EXPECT_FALSE(AskBool(M(), id::GetSoftBreakpointsRequireHardware));
  EXPECT_EQ(0, AskInt(M(), id::GetHardBreakpointCount));
  EXPECT_EQ(0, AskInt(M(), id::GetAllocatedSoftBreakPointCount));
}

// Each row sets up a manager, performs one action and checks the answer together with the state
// left behind. The state matters as much as the answer, because a request in AUTO mode may switch
// the breakpoint mode and reserve a unit before it succeeds or fails.
TEST_F(DebugManager, AllocationTable) {
  enum Action { NewSoftBp, NewHardBp, ModeSoft, ModeHard, ModeAny, ModeUnknown };
  struct Case {
    const char* name;
    // Hardware breakpoints added before the action. A row that starts in HARD needs at least one,
    // since the change to HARD is refused when none is free and the set-up asserts that it
    // succeeds.
    int free;
    bool requireHard;
    long mode, debugger;
    Action action;
    bool answer;  // a breakpoint was given, or the mode change was accepted
    long modeAfter;
    long freeAfter;
    // Whether a hardware breakpoint is held in reserve for the software ones afterwards. Such a
    // unit is missing from freeAfter: two added and one reserved leaves 1.
    bool systemAfter;
  };
  const Case cases[] = {
      {"soft reserves a system breakpoint", 2, true, ANY, AUTO, NewSoftBp, true, ANY, 1, true},
      {"soft needing hardware, none free", 0, true, ANY, AUTO, NewSoftBp, false, ANY, 0, false},
      {"soft in HARD, MANUAL", 1, false, HARD, MANUAL, NewSoftBp, false, HARD, 1, false},
      {"soft in HARD, AUTO switches to SOFT", 1, false, HARD, AUTO, NewSoftBp, true, SOFT, 1, false},
      {"soft in HARD, AUTO, needing hardware", 1, true, HARD, AUTO, NewSoftBp, true, SOFT, 0, true},
      {"hard in SOFT, MANUAL", 1, false, SOFT, MANUAL, NewHardBp, false, SOFT, 1, false},
      {"hard in SOFT, AUTO switches to ANY", 1, false, SOFT, AUTO, NewHardBp, true, ANY, 0, false},
      {"hard in SOFT, AUTO, the only one reserved", 1, true, SOFT, AUTO, NewHardBp, false, ANY, 0, true},
      {"hard with none free", 0, false, ANY, AUTO, NewHardBp, false, ANY, 0, false},
      {"hard in HARD", 2, false, HARD, MANUAL, NewHardBp, true, HARD, 1, false},
      {"HARD with none free", 0, false, ANY, AUTO, ModeHard, false, ANY, 0, false},
      {"HARD with one free", 1, false, ANY, MANUAL, ModeHard, true, HARD, 1, false},
      {"SOFT reserves when hardware is needed", 1, true, ANY, AUTO, ModeSoft, true, SOFT, 0, true},
      {"SOFT needing hardware, none free", 0, true, ANY, AUTO, ModeSoft, false, ANY, 0, false},
      {"ANY from SOFT needing hardware", 2, true, SOFT, MANUAL, ModeAny, true, ANY, 1, true},
      {"the current mode", 0, true, ANY, AUTO, ModeAny, true, ANY, 0, false},
      {"an unknown mode", 1, false, ANY, AUTO, ModeUnknown, false, ANY, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new manager per row, so that modes, lent units and a reserved unit of the previous row
    // cannot leak into this one. It starts in ANY and AUTO with no hardware breakpoints.
    manager = CreateDeviceDebugManager(driver);
    hard.clear();
    AddHard(c.free);
    SetDebugger(c.debugger);
    ASSERT_TRUE(SetMode(c.mode));
    // Set after the mode on purpose: changing to SOFT while hardware is required reserves a unit,
    // so the other order would use one up during set-up and falsify the free count of the SOFT
    // rows.
    RequireHardware(c.requireHard);

    bool answer = false;
    switch (c.action) {
      case NewSoftBp: answer = NewSoft() != nullptr; break;
      case NewHardBp: answer = NewHard() != nullptr; break;
      case ModeSoft: answer = SetMode(SOFT); break;
      case ModeHard: answer = SetMode(HARD); break;
      case ModeAny: answer = SetMode(ANY); break;
      case ModeUnknown: answer = SetMode(7); break;
    }
    // A false answer does not mean that nothing changed. In "the only one reserved", the hard
    // request first switches SOFT to ANY, the single unit goes to the system breakpoint, and
    // nothing is left to lend: answer false, mode ANY, free 0, system breakpoint present.
    EXPECT_EQ(c.answer, answer);
    EXPECT_EQ(c.modeAfter, AskInt(M(), id::GetBreakpointMode));
    EXPECT_EQ(c.freeAfter, Free());
    EXPECT_EQ(c.systemAfter, System() != nullptr);
  }
}

TEST_F(DebugManager, LendsInOrderAndTakesBackToTheEndOfTheFreeList) {
  AddHard(3);
  EXPECT_EQ(Hw(0), NewHard());
  EXPECT_EQ(Hw(1), NewHard());
  EXPECT_EQ(2, AskInt(M(), id::GetAllocatedHardBreakPointCount));
  EXPECT_EQ(3, AskInt(M(), id::GetHardBreakpointCount));
  // The index counts lent units from 0 in lending order, here hw0 then hw1. An index outside that
  // range, such as -1 or 2, is answered with an empty record and not with an error.
  EXPECT_EQ(Hw(1), AskObject(M(), id::GetAllocatedHardBreakpointByIndex, {I4(1)}));
  for (long outside : {-1L, 2L})
    EXPECT_EQ(nullptr, AskObject(M(), id::GetAllocatedHardBreakpointByIndex, {I4(outside)}));
  // Lending alone makes no noted call on the unit; disabling and resetting happen on release.
  EXPECT_TRUE(events->empty());

  // Before this the free list is hw2 alone and the lent list hw0, hw1. Afterwards they are hw2,
  // hw0 and hw1, so index 0 moves to hw1 and the next two requests give hw2 and then hw0.
  ASSERT_EQ(S_OK, Release(Hw(0)));
  EXPECT_EQ((std::vector<std::string>{"hw0.Disable", "hw0.Reset"}), *events);
  EXPECT_EQ(Hw(1), AskObject(M(), id::GetAllocatedHardBreakpointByIndex, {I4(0)}));
  EXPECT_EQ(Hw(2), NewHard());
  EXPECT_EQ(Hw(0), NewHard());
  EXPECT_EQ(nullptr, NewHard());

  // Objects the manager did not lend change nothing: a stranger, a free one.
  events->clear();
  Fake stranger = MakeFakeBreakpoint("stranger", events);
  ASSERT_EQ(S_OK, Release(AsDispatch(stranger)));
  ASSERT_EQ(S_OK, Release(Hw(1)));
  // The second release finds hw1 already free. It must neither call the unit again nor add it to
  // the free list twice, which is why Disable and Reset appear once and the total stays 3.
  ASSERT_EQ(S_OK, Release(Hw(1)));
  ASSERT_EQ(S_OK, Release(nullptr));
  EXPECT_EQ((std::vector<std::string>{"hw1.Disable", "hw1.Reset"}), *events);
  EXPECT_EQ(2, AskInt(M(), id::GetAllocatedHardBreakPointCount));
  EXPECT_EQ(3, AskInt(M(), id::GetHardBreakpointCount));
}

TEST_F(DebugManager, TheSystemBreakpointComesBackWithTheLastSoftBreakpointInAutoMode) {
  AddHard(2);
  RequireHardware(true);
  // Both software breakpoints share one reserved unit. The first request takes hw0 from the front
  // of the free list and leaves hw1 as the only counted one.
  IDispatch* a = NewSoft();
  IDispatch* b = NewSoft();
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  EXPECT_EQ(Hw(0), System());
  EXPECT_EQ(1, AskInt(M(), id::GetHardBreakpointCount)) << "the reserved one is not counted";

  ASSERT_EQ(S_OK, Release(a));
  EXPECT_EQ(Hw(0), System()) << "a software breakpoint is still allocated";
  // With the last software breakpoint gone, hw0 is appended behind hw1, so the total returns to 2
  // and hw1 is lent first.
  ASSERT_EQ(S_OK, Release(b));
  EXPECT_EQ(nullptr, System());
  EXPECT_EQ(0, AskInt(M(), id::GetAllocatedSoftBreakPointCount));
  EXPECT_EQ(2, AskInt(M(), id::GetHardBreakpointCount));
  EXPECT_EQ(Hw(1), NewHard()) << "the system breakpoint went to the end of the free list";
  EXPECT_EQ(Hw(0), NewHard());
}

TEST_F(DebugManager, TheSystemBreakpointStaysReservedOtherwise) {
  AddHard(2);
  RequireHardware(true);
  // MANUAL: releasing the last software breakpoint keeps it.
  SetDebugger(MANUAL);
  ASSERT_EQ(S_OK, Release(NewSoft()));
  EXPECT_EQ(Hw(0), System());
  // Release-all of the software breakpoints keeps it, in AUTO mode too.
  SetDebugger(AUTO);
  // hw0 is still reserved from the MANUAL part, so these requests reuse it and do not reserve a
  // second unit.
  NewSoft();
  NewSoft();
  ASSERT_EQ(S_OK, Invoke(M(), id::ReleaseAllocatedSoftBreakpoints));
  EXPECT_EQ(0, AskInt(M(), id::GetAllocatedSoftBreakPointCount));
  EXPECT_EQ(Hw(0), System());
  // Switching to HARD gives it back.
  EXPECT_TRUE(SetMode(HARD));
  EXPECT_EQ(nullptr, System());
  // The returned unit counts again and joins the end of the free list, now hw1, hw0. The next
  // request therefore gets hw1.
  EXPECT_EQ(2, AskInt(M(), id::GetHardBreakpointCount));
  EXPECT_EQ(Hw(1), NewHard());
  EXPECT_TRUE(events->empty()) << "the system breakpoint is reserved and returned without calls";
}

TEST_F(DebugManager, WalksGoHardwareFirstInListOrder) {
  AddHard(2);
  NewHard();
  NewHard();
  // The address lies in the writable window, so the probe picks a software breakpoint although the
  // mode is ANY.
  IDispatch* s1 = AskObject(M(), id::GetNewBreakpoint, {I4(0), I8(kRam + 0x10)});
  IDispatch* s2 = AskObject(M(), id::GetNewBreakpoint, {I4(0), I8(kRam + 0x20)});
  ASSERT_TRUE(s1 && s2);
  events->clear();

  ASSERT_EQ(S_OK, Invoke(M(), id::EnableAllAllocatedBreakpoints));
  EXPECT_EQ((std::vector<std::string>{"hw0.Enable", "hw1.Enable", "soft.AddSoftBreakpoint", "soft.AddSoftBreakpoint"}),
            *events);
  // The events list carries no addresses. The driver's own record shows that the two software
  // breakpoints are placed in the order in which they were lent.
  EXPECT_EQ((std::vector<DriverCall>{{"AddSoftBreakpoint", {0, kRam + 0x10}}, {"AddSoftBreakpoint", {0, kRam + 0x20}}}),
            driver.CallsOf("AddSoftBreakpoint"));

  events->clear();
  ASSERT_EQ(S_OK, Invoke(M(), id::DisableAllAllocatedBreakpoints));
  EXPECT_EQ((std::vector<std::string>{"hw0.Disable", "hw1.Disable", "soft.RemoveSoftBreakpoint",
                                      "soft.RemoveSoftBreakpoint"}),
            *events);

  // The software breakpoints are placed again so that release-all has instructions to put back.
  // Without this the walk would start from disabled breakpoints.
  ASSERT_EQ(S_OK, Invoke(M(), id::EnableAllAllocatedBreakpoints));
  events->clear();
  ASSERT_EQ(S_OK, Invoke(M(), id::ReleaseAllBreakpoints));
  // Each hardware unit is disabled and reset before the next one is touched; the walk does not
  // disable them all first and reset them afterwards.
  EXPECT_EQ((std::vector<std::string>{"hw0.Disable", "hw0.Reset", "hw1.Disable", "hw1.Reset",
                                      "soft.RemoveSoftBreakpoint", "soft.RemoveSoftBreakpoint"}),
            *events);
  EXPECT_EQ(0, AskInt(M(), id::GetAllocatedHardBreakPointCount));
  EXPECT_EQ(0, AskInt(M(), id::GetAllocatedSoftBreakPointCount));
  EXPECT_EQ(2, Free());
  // This memory was never filled and so read 0 before the breakpoint was placed. A breakpoint left
  // behind would read 0xBE00.
  EXPECT_EQ(0u, driver.Half(kRam + 0x10)) << "the instructions were put back";
}

TEST_F(DebugManager, LookUpsByAddressAndByData) {
  AddHard(3);  // data 0x100, 0x101, 0x102
  // This is hw0 with data 0x100. hw1 and hw2 stay free, so neither may turn up in a look-up, even
  // when its address or data matches.
  IDispatch* lent = NewHard();
  ASSERT_EQ(S_OK, Invoke(lent, id::SetAddress, {I8(kRam + 0x40)}));
  ASSERT_EQ(S_OK, Invoke(Hw(2), id::SetAddress, {I8(kRam + 0x80)}));  // free: not looked at
  IDispatch* soft = NewSoft();
  // The same address as the lent hardware breakpoint, so the look-up has two candidates and its
  // preference shows. Once this one is released, the same address finds hw0.
  ASSERT_EQ(S_OK, Invoke(soft, id::SetAddress, {I8(kRam + 0x40)}));

  EXPECT_EQ(soft, AskObject(M(), id::GetBreakpointByAddress, {I4(5), I8(kRam + 0x40)})) << "software first, any space";
  ASSERT_EQ(S_OK, Release(soft));
  EXPECT_EQ(lent, AskObject(M(), id::GetBreakpointByAddress, {I4(0), I8(kRam + 0x40)}));
  EXPECT_EQ(nullptr, AskObject(M(), id::GetBreakpointByAddress, {I4(0), I8(kRam + 0x80)}));

  EXPECT_EQ(lent, AskObject(M(), id::GetBreakpointByData, {I8(0x100)}));
  // 0x101 is the data of hw1, which is free.
  EXPECT_EQ(nullptr, AskObject(M(), id::GetBreakpointByData, {I8(0x101)}));
}

TEST_F(DebugManager, AHardwareBreakpointIsHeldOnce) {
  AddHard(1);
  // The manager recognises the object whether it is free, as here, or lent, as below. Held twice,
  // one unit could be lent to two requesters.
  ASSERT_EQ(S_OK, Invoke(M(), id::AddHardBreakPoint, {Obj(Hw(0))}));
  EXPECT_EQ(1, AskInt(M(), id::GetHardBreakpointCount));
  EXPECT_EQ(Hw(0), NewHard());
  ASSERT_EQ(S_OK, Invoke(M(), id::AddHardBreakPoint, {Obj(Hw(0))}));
  EXPECT_EQ(1, AskInt(M(), id::GetHardBreakpointCount)) << "a lent one is not made free again";
  EXPECT_EQ(nullptr, NewHard());
  // An empty record is no breakpoint.
  EXPECT_EQ(kE_UNEXPECTED, Invoke(M(), id::AddHardBreakPoint, {Obj(nullptr)}));
  EXPECT_EQ(1, AskInt(M(), id::GetHardBreakpointCount));
}

TEST_F(DebugManager, GetNewBreakpointPicksByMemory) {
  AddHard(2);
  // Fill stores straight into the map and bypasses Writable, so flash can have contents although
  // the manager cannot write there.
  driver.Fill(kFlash + 0x100, {0x01, 0x02, 0x03, 0x04});

  // Flash does not take the probe's write: a hardware breakpoint is lent,
  // reset and placed.
  IDispatch* onFlash = AskObject(M(), id::GetNewBreakpoint, {I4(1), I8(kFlash + 0x100)});
  EXPECT_EQ(Hw(0), onFlash);
  // Reset comes before the space and address are set, so what the setters write is what remains.
  // The look-up's GetAddress calls are not noted by the fake and do not appear here.
  EXPECT_EQ((std::vector<std::string>{"hw0.Reset", "hw0.SetMemorySpace", "hw0.SetAddress"}), *events);
  EXPECT_EQ(kFlash + 0x100, AskInt64(onFlash, id::GetAddress));
  EXPECT_EQ(1, AskInt(M(), id::GetAllocatedHardBreakPointCount));

  // The same address again: the same breakpoint, reset again.
  events->clear();
  // The unit is found by its address and set up anew. A second lending would return hw1 and raise
  // the count to 2.
  EXPECT_EQ(Hw(0), AskObject(M(), id::GetNewBreakpoint, {I4(1), I8(kFlash + 0x100)}));
  EXPECT_EQ((std::vector<std::string>{"hw0.Reset", "hw0.SetMemorySpace", "hw0.SetAddress"}), *events);
  EXPECT_EQ(1, AskInt(M(), id::GetAllocatedHardBreakPointCount));

  // RAM takes a software breakpoint; the probe leaves it as it was.
  driver.Fill(kRam + 0x200, {0x10, 0xFF, 0x00, 0x7F});
  IDispatch* onRam = AskObject(M(), id::GetNewBreakpoint, {I4(0), I8(kRam + 0x200)});
  ASSERT_NE(nullptr, onRam);
  EXPECT_FALSE(Supports(onRam, L"HardBreakpoint"));
  EXPECT_EQ(kRam + 0x200, AskInt64(onRam, id::GetAddress));
  EXPECT_EQ(0, AskInt(onRam, id::GetMemorySpace));
  EXPECT_EQ(1, AskInt(M(), id::GetAllocatedSoftBreakPointCount));
  // The probe changes these bytes for a moment to see whether the memory takes a write. The values
  // include 0xFF, whose change wraps around to 0x00.
  EXPECT_EQ((std::vector<uint8_t>{0x10, 0xFF, 0x00, 0x7F}), driver.Bytes(kRam + 0x200, 4));
  EXPECT_EQ(onRam, AskObject(M(), id::GetNewBreakpoint, {I4(0), I8(kRam + 0x200)}));
  EXPECT_EQ(1, AskInt(M(), id::GetAllocatedSoftBreakPointCount));

  // Flash again, with the last hardware breakpoint, then with none free.
  EXPECT_EQ(Hw(1), AskObject(M(), id::GetNewBreakpoint, {I4(0), I8(kFlash + 0x200)}));
  // With no hardware left the answer is empty. The manager does not fall back to a software
  // breakpoint on memory that does not take writes.
  EXPECT_EQ(nullptr, AskObject(M(), id::GetNewBreakpoint, {I4(0), I8(kFlash + 0x300)}));
}

// A flash patch comparator keeps its address with bit 0 clear; an address
// with the Thumb bit set (a function symbol's value) still finds it, so asking
// twice lends one comparator. A software breakpoint keeps the address it was
// given, and is found by either address of its instruction (the core stops at
// the one with bit 0 clear).
TEST_F(DebugManager, AnOddFlashAddressFindsTheComparatorAlreadyLentForIt) {
  // Real comparator objects replace the fakes here, because the fake stores the address exactly as
  // given and would not clear bit 0. There are two of them, so a missed look-up would lend the
  // second and show as a count of 2.
  std::vector<ComRef<TARM_Cortex_M3HardBreakpoint>> comparators;
  for (uint32_t reg : {0xE0002008u, 0xE000200Cu}) {
    comparators.emplace_back(New<TARM_Cortex_M3HardBreakpoint>(driver, reg));
    IDispatch* comparator = comparators.back().Get();
    ASSERT_EQ(S_OK, Invoke(M(), id::AddHardBreakPoint, {Obj(comparator)}));
  }
  IDispatch* first = AskObject(M(), id::GetNewBreakpoint, {I4(0), I8(kFlash + 0x10D)});
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(kFlash + 0x10C, AskInt64(first, id::GetAddress));
  EXPECT_EQ(first, AskObject(M(), id::GetNewBreakpoint, {I4(0), I8(kFlash + 0x10D)}));
  EXPECT_EQ(1, AskInt(M(), id::GetAllocatedHardBreakPointCount));
  EXPECT_EQ(first, AskObject(M(), id::GetBreakpointByAddress, {I4(0), I8(kFlash + 0x10D)}));
  EXPECT_EQ(first, AskObject(M(), id::GetBreakpointByAddress, {I4(0), I8(kFlash + 0x10C)}));
  // Only bit 0 is ignored. 0x10E lies in the same word as 0x10C but is the next halfword, and so a
  // different instruction address.
  EXPECT_EQ(nullptr, AskObject(M(), id::GetBreakpointByAddress, {I4(0), I8(kFlash + 0x10E)}));

  IDispatch* soft = AskObject(M(), id::GetNewBreakpoint, {I4(0), I8(kRam + 0x41)});
  ASSERT_NE(nullptr, soft);
  EXPECT_EQ(1, AskInt(M(), id::GetAllocatedSoftBreakPointCount));
  EXPECT_EQ(soft, AskObject(M(), id::GetBreakpointByAddress, {I4(0), I8(kRam + 0x40)}));
  EXPECT_EQ(soft, AskObject(M(), id::GetBreakpointByAddress, {I4(0), I8(kRam + 0x41)}));
  EXPECT_EQ(nullptr, AskObject(M(), id::GetBreakpointByAddress, {I4(0), I8(kRam + 0x42)}));
  EXPECT_EQ(kRam + 0x41, AskInt64(soft, id::GetAddress));
}

TEST_F(DebugManager, GetNewBreakpointWithoutHardwareOnFlashIsEmpty) {
  // Having no suitable breakpoint is not an error: the call succeeds with an empty record and
  // lends nothing.
  EXPECT_EQ(nullptr, AskObject(M(), id::GetNewBreakpoint, {I4(0), I8(kFlash)}));
  EXPECT_EQ(0, AskInt(M(), id::GetAllocatedSoftBreakPointCount));
}

// The probe reads four bytes, writes each one plus 1, reads them back and restores the bytes that
// changed. The answer is true only if all four took the write.
TEST_F(DebugManager, TheProbePutsBackEveryByteItChanged) {
  struct Case {
    const char* name;
    long long address;
    std::function<bool(long long)> writable;
    bool answer;
    // One entry per run of neighbouring bytes that took the write, in address order. With only a +
    // 2 read-only, the runs are two bytes at a and one byte at a + 3; the read-only byte is not
    // written again.
    std::vector<std::vector<long long>> restores;  // space, address, count, bytes...
  };
  const long long a = kRam + 0x300;
  const Case cases[] = {
      {"RAM", a, [](long long) { return true; }, true, {{0, a, 4, 0xFF, 0x00, 0x7F, 0x80}}},
      {"flash", a, [](long long) { return false; }, false, {}},
      {"across the end of RAM", a, [a](long long x) { return x < a + 2; }, false, {{0, a, 2, 0xFF, 0x00}}},
      {"one read-only byte", a, [a](long long x) { return x != a + 2; }, false,
       {{0, a, 2, 0xFF, 0x00}, {0, a + 3, 1, 0x80}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    driver.Calls.clear();
    driver.Memory.clear();
    driver.Writable = [](long long) { return true; };
    driver.Fill(a, {0xFF, 0x00, 0x7F, 0x80});
    driver.Writable = c.writable;

    EXPECT_EQ(c.answer, AskBool(M(), id::AddressSupportsSoftBreakpoints, {I4(0), I8(c.address)}));
    EXPECT_EQ((std::vector<uint8_t>{0xFF, 0x00, 0x7F, 0x80}), driver.Bytes(a, 4));

    // Each byte is raised on its own, without carry: 0xFF, 0x00, 0x7F, 0x80 become 0x00, 0x01,
    // 0x80, 0x81. Every byte thus differs from its original, so an unchanged byte in the second
    // read means that the write did not take.
    std::vector<DriverCall> want = {{"OpenChannel", {}},
                                    {"MemoryRead", {0, a, 4}},
                                    {"MemoryWrite", {0, a, 4, 0x00, 0x01, 0x80, 0x81}},
                                    {"MemoryRead", {0, a, 4}}};
    for (const auto& r : c.restores) want.push_back({"MemoryWrite", r});
    // The restoring writes need the open channel, so closing it comes last, also when nothing had
    // to be restored.
    want.push_back({"CloseChannel", {}});
    EXPECT_EQ(want, driver.Calls);
  }
}

TEST_F(DebugManager, AFailingProbeClosesTheChannel) {
  // The driver records the call and then throws. The setting stays in force for the rest of the
  // test, so the request further down fails at the same point.
  driver.FailOn = "MemoryWrite";
  EXPECT_EQ(kE_UNEXPECTED, Invoke(M(), id::AddressSupportsSoftBreakpoints, {I4(0), I8(kRam)}));
  EXPECT_EQ("CloseChannel", driver.Calls.back().Op);
  // GetNewBreakpoint fails the same way and hands out nothing.
  AddHard(1);
  // A hardware unit is free here, so a zero hardware count shows that a failed probe is not
  // mistaken for read-only memory, which would have lent that unit.
  EXPECT_EQ(kE_UNEXPECTED, Invoke(M(), id::GetNewBreakpoint, {I4(0), I8(kRam)}));
  EXPECT_EQ(0, AskInt(M(), id::GetAllocatedSoftBreakPointCount));
  EXPECT_EQ(0, AskInt(M(), id::GetAllocatedHardBreakPointCount));
}

// A hand-out whose set-up fails lends nothing: the unit lent for it is free
// again and the next request gets it. One already lent for the address stays lent.
TEST_F(DebugManager, AHandOutWhoseSetUpFailsGivesTheUnitBack) {
  const long long at = kFlash + 0x100;
  for (const DISPID failing : {id::Reset, id::SetMemorySpace, id::SetAddress}) {
    SCOPED_TRACE(failing);
    for (const bool lentBefore : {false, true}) {
      SCOPED_TRACE(lentBefore ? "already lent" : "newly lent");
      hard.clear();
      manager = CreateDeviceDebugManager(driver);
      AddHard(1);
      // The fake keeps the address from this request, so the next one finds the unit by look-up
      // and sets it up again without a new lending.
      if (lentBefore) {
        ASSERT_EQ(Hw(0), AskObject(M(), id::GetNewBreakpoint, {I4(1), I8(at)}));
      }
      hard[0]->FailWith(failing, hostsim::Fault{});
      EXPECT_EQ(kE_UNEXPECTED, Invoke(M(), id::GetNewBreakpoint, {I4(1), I8(at)}));
      EXPECT_EQ(lentBefore ? 1 : 0, AskInt(M(), id::GetAllocatedHardBreakPointCount));
      // The total is 1 in both variants: the failure neither loses the unit nor enters it in the
      // lists twice.
      EXPECT_EQ(1, AskInt(M(), id::GetHardBreakpointCount));

      hard[0]->Heal(failing);
      EXPECT_EQ(Hw(0), AskObject(M(), id::GetNewBreakpoint, {I4(1), I8(at)}));
      EXPECT_EQ(1, AskInt(M(), id::GetAllocatedHardBreakPointCount));
    }
  }
}

// A host breakpoint that is released from inside one of the calls a request
// makes of it (a host that runs its messages inside the call) is free again:
// the request must not hand it out as lent, or the next request lends the
// same unit a second time and one of the two is set over the other.
TEST_F(DebugManager, ABreakpointReleasedInsideTheCallsOfARequestIsNotHandedOut) {
  const long long at = kFlash + 0x100;
  const struct {
    const char* Name;
    DISPID Inside;      // the call of the breakpoint the release comes from
    bool LentBefore;    // lent for the address by an earlier request
    DISPID Request;
    // Builds new arguments for each run, since the call takes its VARIANTs over. The lambdas
    // capture nothing, which lets them convert to a plain function pointer.
    std::vector<VARIANT> (*Args)(long long);
  } cases[] = {
      {"new, inside Reset", id::Reset, false, id::GetNewBreakpoint,
       [](long long a) { return std::vector{I4(1), I8(a)}; }},
      {"new, inside SetMemorySpace", id::SetMemorySpace, false, id::GetNewBreakpoint,
       [](long long a) { return std::vector{I4(1), I8(a)}; }},
      {"new, inside SetAddress", id::SetAddress, false, id::GetNewBreakpoint,
       [](long long a) { return std::vector{I4(1), I8(a)}; }},
      {"found, inside SetAddress", id::SetAddress, true, id::GetNewBreakpoint,
       [](long long a) { return std::vector{I4(1), I8(a)}; }},
      {"by address, inside GetAddress", id::GetAddress, true, id::GetBreakpointByAddress,
       [](long long a) { return std::vector{I4(1), I8(a)}; }},
      {"by data, inside GetData", id::GetData, true, id::GetBreakpointByData,
       [](long long) { return std::vector{I8(0x100)}; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    hard.clear();
    manager = CreateDeviceDebugManager(driver);
    AddHard(1);
    if (c.LentBefore) {
      ASSERT_EQ(Hw(0), AskObject(M(), id::GetNewBreakpoint, {I4(1), I8(at)}));
    }
    bool released = false;
    hard[0]->Before(c.Inside, [&] {
      // The flag is set before Release is called. Release itself calls Reset on the unit, so in
      // the "inside Reset" case the hook runs again within it and would otherwise recurse without
      // end.
      if (!std::exchange(released, true)) {
        EXPECT_EQ(S_OK, Release(Hw(0)));
      }
    });
    std::vector<VARIANT> args = c.Args(at);
    Variant answer;
    EXPECT_EQ(S_OK, testsupport::Invoke(M(), c.Request, args.data(), args.size(), answer.Ptr(), DISPATCH_METHOD));
    // Guards against an empty proof: if the request never made the hooked call, the checks below
    // would say nothing about a release from inside it.
    ASSERT_TRUE(released);
    ASSERT_EQ(VT_DISPATCH, answer.Type());
    EXPECT_EQ(nullptr, answer.Ptr()->pdispVal) << "a free unit answered as lent";
    EXPECT_EQ(0, AskInt(M(), id::GetAllocatedHardBreakPointCount));
    // The unit is lent once.
    EXPECT_EQ(Hw(0), NewHard());
    // The single unit was lent just above. A second non-null answer would mean that the inner
    // release and the request had both put it on the free list.
    EXPECT_EQ(nullptr, NewHard());
  }
}

TEST_F(DebugManager, ModesAreKeptAsGiven) {
  SetDebugger(MANUAL);
  EXPECT_EQ(MANUAL, AskInt(M(), id::GetDebuggerMode));
  RequireHardware(true);
  EXPECT_TRUE(AskBool(M(), id::GetSoftBreakpointsRequireHardware));
  RequireHardware(false);
  EXPECT_FALSE(AskBool(M(), id::GetSoftBreakpointsRequireHardware));
}

// A debugger mode is manual or automatic: any other number is refused, with
// the one failure code every served operation answers, and the mode kept,
// never cut to a byte that may read as "automatic".
TEST_F(DebugManager, AnUnknownDebuggerModeIsRefusedAndTheModeKept) {
  // Both modes are tried as the one to keep, so a refusal that quietly falls back to a fixed mode
  // fails in one of the two passes.
  for (long kept : {MANUAL, AUTO}) {
    SetDebugger(kept);
    // Cut to its low byte, 257 would read 1 and 256 would read 0. The others are the near
    // neighbours -1 and 2 and the two ends of the 32-bit range.
    for (long mode : {257L, 256L, -1L, 2L, long(INT32_MIN), long(INT32_MAX)}) {
      EXPECT_EQ(kE_UNEXPECTED, Invoke(M(), id::SetDebuggerMode, {I4(mode)})) << mode;
      EXPECT_EQ(kept, AskInt(M(), id::GetDebuggerMode)) << mode;
    }
  }
}

}  // namespace

}  // namespace bp_test
