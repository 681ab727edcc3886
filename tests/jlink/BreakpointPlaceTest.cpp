// Where the loaded module's breakpoints can stop the core, driven as the host
// drives them on the debug port's road and on the probe's: a chip with
// external RAM on its static-memory bank runs small programs, and whether
// the core stops is the reference for every "enabled" answered.
#include "FakeHostObject.h"
#include "JlinkFixture.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace jlink_test {
namespace breakpoint_place {
using hostsim::CallModule;
namespace served = hostsim::served;

constexpr DISPID kAddHardBreakPoint = 503948, kGetNewSoftBreakpoint = 503950,
                 kReleaseAllocatedHardBreakpoints = 503953, kDisableAllocatedHardBreakpoints = 503956,
                 kDisableAllAllocatedBreakpoints = 503958, kEnableAllocatedHardBreakpoints = 503959,
                 kEnableAllAllocatedBreakpoints = 503961, kGetAllocatedSoftBreakPointCount = 503962,
                 kGetNewBreakpoint = 508567, kAddSoftBreakpoint = 508552, kRemoveSoftBreakpoint = 508553,
                 kSetProcessorRegisterValue = 503766, kSupportsService = 1023, kSetMemorySpace = 503456;
constexpr long kRegisterPC = 15;

// The chip's last SRAM halfword, its external RAM, and a read-only bank
// standing for NOR flash on the static-memory bank.
constexpr std::uint32_t kSramLastHalfword = kSram + 64 * 1024 - 2;
constexpr std::uint32_t kExternalRam = 0x64000100;
constexpr std::uint32_t kNor = 0x6C000000;

// MOVS R0,#0; ADDS R0,#1; B .: a run from its start reaches the branch with
// R0 = 1 and loops there unless something stops it.
constexpr std::uint16_t kMovs = 0x2000, kAdds = 0x3001, kBranchToItself = 0xE7FE;

class BreakpointPlace : public LoadedDriverTest {
public:
  BreakpointPlace() : LoadedDriverTest(SimChipConfig::Stm32F103ZE()) {}
  void SetUp() override {
    ASSERT_TRUE(FModule->Ready());
    Chip.AddReadOnlyBank(kNor, 0x100, 0xFF);
    PowerOnAtABranchToItself();
  }
  // Attached, and set up as by the host's first status query: the core's
  // breakpoint units are then with the debug manager.
  void AttachOn(bool probe) {
    Attach(probe);
    EXPECT_EQ(S_OK, CallModule(Driver, served::Driver_ProcessorIsPaused).Result);
  }
  // The program placed so that its branch lies at At.
  void PlaceProgram(std::uint32_t at) { ASSERT_TRUE(Chip.LoadHalfwords(at - 4, {kMovs, kAdds, kBranchToItself})); }
  // Runs the program whose branch lies at At from its start: where the core
  // stopped, or nothing when it ran on (it is halted again then).
  std::optional<std::uint32_t> RunTo(std::uint32_t at) {
    EXPECT_EQ(true, CallModule(Driver, kSetProcessorRegisterValue, {ArgInt(kRegisterPC), ArgInt(long(at - 4))}).Bool());
    EXPECT_EQ(S_OK, CallModule(Driver, served::Driver_ContinueProcessor).Result);
    for (int poll = 0; poll < 50; ++poll) {
      if (CallModule(Driver, served::Driver_ProcessorIsPaused).Bool() == true)
        return Chip.CoreRegisterValue(cm3::REG_PC);
    }
    EXPECT_EQ(S_OK, CallModule(Driver, served::Driver_PauseProcessor).Result);
    return std::nullopt;
  }
  bool IsHard(IDispatch* breakpoint) {
    return CallModule(breakpoint, kSupportsService, {ArgString(L"HardBreakpoint")}).Bool() == true;
  }
  long Count(DISPID id) { return long(CallModule(Driver, id).Unsigned().value_or(0xDEAD)); }
  void Release(IDispatch* breakpoint) {
    EXPECT_EQ(S_OK, CallModule(Driver, served::DebugManager_ReleaseBreakpoint, {ArgObject(breakpoint)}).Result);
  }
};

// GetNewBreakpoint lends a flash patch comparator only in the code region,
// where one can match; elsewhere a soft breakpoint where its instruction can
// be written (the last SRAM halfword too, though four bytes from there run
// past the SRAM), and no breakpoint where neither can stop the core (NOR
// that takes no plain write). Whatever it answers, Enable says true exactly
// when a run then stops there. The probe sets soft breakpoints in the code
// region only: outside it, Enable answers false and the run goes on.
TEST_F(BreakpointPlace, ABreakpointIsLentOnlyWhereItCanStopTheCore) {
  enum Kind { None, Soft, Hard };
  const struct Case {
    const char* Name;
    std::uint32_t At;
    Kind Lent;
    bool StopsOnPort, StopsOnProbe;
  } cases[] = {
      {"flash", kFlash + 0x204, Hard, true, true},
      {"external RAM", kExternalRam, Soft, true, false},
      {"the last SRAM halfword", kSramLastHalfword, Soft, true, false},
      {"NOR on the static-memory bank", kNor + 0x10, None, false, false},
  };
  for (bool probe : {false, true}) {
    AttachOn(probe);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << (probe ? "probe: " : "debug port: ") << c.Name);
      PlaceProgram(c.At);
      const hostsim::ModuleAnswer lent = CallModule(Driver, kGetNewBreakpoint, {ArgInt(0), ArgInt64(c.At)});
      ASSERT_EQ(S_OK, lent.Result);
      IDispatch* breakpoint = lent.Object();
      EXPECT_EQ(c.Lent, !breakpoint ? None : IsHard(breakpoint) ? Hard : Soft);
      EXPECT_EQ(c.Lent == Hard ? 1 : 0, Count(served::DebugManager_GetAllocatedHardBreakPointCount));
      const bool enabled = breakpoint && CallModule(breakpoint, served::Breakpoint_Enable).Bool() == true;
      const std::optional<std::uint32_t> stop = RunTo(c.At);
      EXPECT_EQ(probe ? c.StopsOnProbe : c.StopsOnPort, stop.has_value())
          << "stopped at 0x" << std::hex << stop.value_or(0);
      EXPECT_EQ(enabled, stop == c.At) << "Enable answered " << enabled;
      if (stop) {
        EXPECT_EQ(1u, Chip.CoreRegisterValue(0));
      }
      if (breakpoint) {
        CallModule(breakpoint, served::Breakpoint_Disable);
        Release(breakpoint);
      }
      EXPECT_EQ(0, ComparatorsInUse());
    }
    Detach();
  }
}

// A hardware breakpoint the host places outside the code region (external
// RAM, SRAM) cannot stop the core: Enable answers false and nothing new
// reaches the comparators or the probe. Moved there from flash, it no longer
// stops the core at its old address either.
TEST_F(BreakpointPlace, AHardwareBreakpointOutsideTheCodeRegionIsNotEnabled) {
  const std::uint32_t inFlash = kFlash + 0x204;
  for (bool probe : {false, true}) {
    AttachOn(probe);
    for (std::int64_t named : {std::int64_t(kExternalRam), std::int64_t(kSram + 0x104)}) {
      SCOPED_TRACE(testing::Message() << (probe ? "probe: 0x" : "debug port: 0x") << std::hex << named);
      const std::uint32_t at = std::uint32_t(named);
      PlaceProgram(inFlash);
      PlaceProgram(at);
      const hostsim::ModuleAnswer lent = CallModule(Driver, served::DebugManager_GetNewHardBreakpoint);
      IDispatch* breakpoint = lent.Object();
      ASSERT_NE(nullptr, breakpoint);
      EXPECT_EQ(S_OK, CallModule(breakpoint, served::Breakpoint_SetAddress, {ArgInt64(inFlash)}).Result);
      ASSERT_EQ(true, CallModule(breakpoint, served::Breakpoint_Enable).Bool());
      const long sets = Library->Calls("JLINKARM_SetBPEx");

      EXPECT_EQ(S_OK, CallModule(breakpoint, served::Breakpoint_SetAddress, {ArgInt64(named)}).Result);
      const hostsim::ModuleAnswer enabled = CallModule(breakpoint, served::Breakpoint_Enable);
      EXPECT_EQ(S_OK, enabled.Result);
      EXPECT_EQ(false, enabled.Bool());
      EXPECT_EQ(0, ComparatorsInUse()) << "the old address is still set";
      EXPECT_EQ(sets, Library->Calls("JLINKARM_SetBPEx"));
      EXPECT_EQ(std::nullopt, RunTo(at)) << "the core stopped";
      EXPECT_EQ(std::nullopt, RunTo(inFlash)) << "the core stopped at the old address";
      Release(breakpoint);
    }
    Detach();
  }
}

// An address past the address space names no instruction (its low 32 bits
// name flash here): the hardware breakpoint refuses it and keeps the address
// it had, still set there, and nothing reaches the comparators or the probe.
TEST_F(BreakpointPlace, AHardwareBreakpointRefusesAnAddressPastTheAddressSpace) {
  const std::uint32_t inFlash = kFlash + 0x204;
  for (bool probe : {false, true}) {
    AttachOn(probe);
    for (std::int64_t named : {(std::int64_t(1) << 32) + kFlash + 0x304, std::int64_t(-2)}) {
      SCOPED_TRACE(testing::Message() << (probe ? "probe: 0x" : "debug port: 0x") << std::hex << named);
      PlaceProgram(inFlash);
      PlaceProgram(kFlash + 0x304);
      IDispatch* breakpoint = CallModule(Driver, served::DebugManager_GetNewHardBreakpoint).Object();
      ASSERT_NE(nullptr, breakpoint);
      ASSERT_EQ(S_OK, CallModule(breakpoint, served::Breakpoint_SetAddress, {ArgInt64(inFlash)}).Result);
      ASSERT_EQ(true, CallModule(breakpoint, served::Breakpoint_Enable).Bool());
      const long sets = Library->Calls("JLINKARM_SetBPEx"), clears = Library->Calls("JLINKARM_ClrBPEx");

      EXPECT_EQ(HRESULT(0x8000FFFF), CallModule(breakpoint, served::Breakpoint_SetAddress, {ArgInt64(named)}).Result);
      const hostsim::ModuleAnswer address = CallModule(breakpoint, served::Breakpoint_GetAddress);
      ASSERT_EQ(VT_I8, address.Type());
      EXPECT_EQ(std::int64_t(inFlash), address.Ptr()->llVal);
      EXPECT_EQ(1, ComparatorsInUse());
      EXPECT_EQ(sets, Library->Calls("JLINKARM_SetBPEx"));
      EXPECT_EQ(clears, Library->Calls("JLINKARM_ClrBPEx"));
      EXPECT_EQ(inFlash, RunTo(inFlash)) << "the breakpoint no longer stops the core where it was set";
      EXPECT_EQ(std::nullopt, RunTo(kFlash + 0x304));
      Release(breakpoint);
    }
    Detach();
  }
}

// A breakpoint the host holds set, asked for again at its address (as the
// host does for "a breakpoint there"), is the same one and still stops the
// core there: a comparator's, and a soft one's in SRAM.
TEST_F(BreakpointPlace, ABreakpointSetAndAskedForAgainStillStopsTheCore) {
  const struct {
    const char* Name;
    bool Probe;
    std::uint32_t At;
  } cases[] = {{"debug port, flash", false, kFlash + 0x200},
               {"debug port, SRAM", false, kSram + 0x200},
               {"probe, flash", true, kFlash + 0x200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    AttachOn(c.Probe);
    PlaceProgram(c.At);
    hostsim::ModuleAnswer first = CallModule(Driver, kGetNewBreakpoint, {ArgInt(0), ArgInt64(c.At)});
    IDispatch* breakpoint = first.Object();
    ASSERT_TRUE(breakpoint);
    ASSERT_EQ(true, CallModule(breakpoint, served::Breakpoint_Enable).Bool());
    EXPECT_EQ(c.At, RunTo(c.At));
    hostsim::ModuleAnswer again = CallModule(Driver, kGetNewBreakpoint, {ArgInt(0), ArgInt64(c.At)});
    EXPECT_EQ(S_OK, again.Result);
    EXPECT_EQ(breakpoint, again.Object());
    EXPECT_EQ(c.At, RunTo(c.At)) << "the breakpoint the host holds set";
    EXPECT_EQ(true, CallModule(breakpoint, served::Breakpoint_Disable).Bool());
    EXPECT_EQ(std::nullopt, RunTo(c.At)) << "the core stopped once it was disabled";
    Release(breakpoint);
    Detach();
  }
}

// An address with a high half is no name of the instruction at its low 32
// bits: AddSoftBreakpoint, RemoveSoftBreakpoint and GetNewBreakpoint refuse
// it before anything reaches the chip, and a soft breakpoint refuses it as
// its address. The instruction keeps the one planting of its own name, which
// its Disable takes back.
TEST_F(BreakpointPlace, AnAddressWithAHighHalfIsRefusedBeforeAnythingMoves) {
  const struct {
    const char* Name;
    bool Probe;
    std::uint32_t At;  // the probe sets breakpoints in the code region only
  } roads[] = {{"debug port", false, kSram + 0x102}, {"probe", true, kFlash + 0x102}};
  for (const auto& road : roads) {
    for (std::int64_t high : {std::int64_t(1) << 32, -(std::int64_t(1) << 32)}) {
      SCOPED_TRACE(testing::Message() << road.Name << ", high half 0x" << std::hex << (std::uint64_t(high) >> 32));
      AttachOn(road.Probe);
      PlaceProgram(road.At);
      const std::int64_t named = high + road.At + 1;  // with the Thumb bit
      const std::optional<std::uint32_t> instructions = Chip.PeekWord(road.At);
      const std::uint64_t scans = Scans();
      Library->ResetCounts();
      EXPECT_NE(S_OK, CallModule(Driver, kAddSoftBreakpoint, {ArgInt(0), ArgInt64(named)}).Result);
      EXPECT_NE(S_OK, CallModule(Driver, kRemoveSoftBreakpoint, {ArgInt(0), ArgInt64(named), ArgInt(0)}).Result);
      EXPECT_NE(S_OK, CallModule(Driver, kGetNewBreakpoint, {ArgInt(0), ArgInt64(named)}).Result);
      EXPECT_EQ(instructions, Chip.PeekWord(road.At));
      EXPECT_EQ(scans, Scans());
      EXPECT_EQ(0, Library->TotalCalls());
      EXPECT_EQ(0, Count(served::DebugManager_GetAllocatedHardBreakPointCount));
      EXPECT_EQ(0, Count(kGetAllocatedSoftBreakPointCount));

      // Two soft breakpoints, by the plain name and by the high one.
      hostsim::ModuleAnswer answers[2] = {CallModule(Driver, kGetNewSoftBreakpoint),
                                          CallModule(Driver, kGetNewSoftBreakpoint)};
      IDispatch* plain = answers[0].Object();
      IDispatch* other = answers[1].Object();
      ASSERT_TRUE(plain && other);
      EXPECT_EQ(S_OK, CallModule(plain, served::Breakpoint_SetAddress, {ArgInt64(road.At + 1)}).Result);
      EXPECT_NE(S_OK, CallModule(other, served::Breakpoint_SetAddress, {ArgInt64(named)}).Result);
      const hostsim::ModuleAnswer kept = CallModule(other, served::Breakpoint_GetAddress);
      ASSERT_EQ(VT_I8, kept.Type());
      EXPECT_EQ(0, kept.Ptr()->llVal) << "the high name was taken";
      EXPECT_EQ(true, CallModule(plain, served::Breakpoint_Enable).Bool());
      EXPECT_EQ(road.At, RunTo(road.At));
      EXPECT_EQ(true, CallModule(plain, served::Breakpoint_Disable).Bool());
      EXPECT_EQ(instructions, Chip.PeekWord(road.At));
      EXPECT_EQ(0, ComparatorsInUse());
      EXPECT_EQ(std::nullopt, RunTo(road.At)) << "the core stopped";
      Release(plain);
      Release(other);
      Detach();
    }
  }
}

// A suite of its own: the host's breakpoints stay with the manager of the
// module it loads.
class SelfReleasingBreakpoint : public BreakpointPlace {};

// A host breakpoint that releases itself from inside its own Disable (asked
// by its release, or by the release of all lent ones) goes back to the free
// list once: the manager's count stays what it was once the breakpoint was
// added, and each is lent once.
TEST_F(SelfReleasingBreakpoint, ABreakpointReleasedInsideItsOwnDisableIsFreedOnce) {
  const struct {
    const char* Name;
    DISPID Release;
  } releases[] = {{"ReleaseBreakpoint", served::DebugManager_ReleaseBreakpoint},
                  {"ReleaseAllocatedHardBreakpoints", kReleaseAllocatedHardBreakpoints}};
  AttachOn(false);
  for (const auto& release : releases) {
    SCOPED_TRACE(release.Name);
    auto host = hostsim::SimRef<hostsim::FakeHostObject>::Adopt(new hostsim::FakeHostObject);
    host->SetServices({L"SoftBreakpoint", L"HardBreakpoint"});
    IDispatch* const self = host.Get();
    // The first Disable releases the breakpoint it is asked of.
    host->On(served::Breakpoint_Disable,
             [disables = 0, self, driver = Driver](std::vector<VARIANT*>&, VARIANT* result) mutable {
               if (++disables == 1) CallModule(driver, served::DebugManager_ReleaseBreakpoint, {ArgObject(self)});
               hostsim::SetResultBool(result, true);
               return S_OK;
             });
    host->Accept(503457);  // Reset
    const long before = Count(served::DebugManager_GetHardBreakpointCount);
    ASSERT_EQ(S_OK, CallModule(Driver, kAddHardBreakPoint, {ArgObject(self)}).Result);
    const long units = before + 1;
    ASSERT_EQ(units, Count(served::DebugManager_GetHardBreakpointCount));

    std::vector<hostsim::ModuleAnswer> lent;
    for (long k = 0; k < units; ++k) lent.push_back(CallModule(Driver, served::DebugManager_GetNewHardBreakpoint));
    ASSERT_EQ(self, lent.back().Object());
    if (release.Release == kReleaseAllocatedHardBreakpoints) {
      EXPECT_EQ(S_OK, CallModule(Driver, release.Release).Result);
    } else {
      EXPECT_EQ(S_OK, CallModule(Driver, release.Release, {ArgObject(self)}).Result);
    }
    EXPECT_EQ(units, Count(served::DebugManager_GetHardBreakpointCount));

    // Lent again until none is left: the host's once.
    std::vector<hostsim::ModuleAnswer> again;
    while (again.size() <= std::size_t(units)) {
      again.push_back(CallModule(Driver, served::DebugManager_GetNewHardBreakpoint));
      if (!again.back().Object()) break;
    }
    EXPECT_EQ(1, std::count_if(again.begin(), again.end(), [&](const auto& a) { return a.Object() == self; }));
    EXPECT_EQ(nullptr, again.back().Object());
    EXPECT_EQ(units, Count(served::DebugManager_GetAllocatedHardBreakPointCount));
    EXPECT_EQ(S_OK, CallModule(Driver, kReleaseAllocatedHardBreakpoints).Result);
    EXPECT_EQ(units, Count(served::DebugManager_GetHardBreakpointCount));
  }
  Detach();
}

// A suite of its own, as above.
class ReenteringBreakpoint : public BreakpointPlace {};

// A host breakpoint whose Enable or Disable asks the manager for the walk it
// is called from (every time it is called) gets that walk once: the walk
// asked again from inside it is the one under way, and answers as it does.
TEST_F(ReenteringBreakpoint, AWalkAskedAgainFromInsideItsOwnCallsRunsOnce) {
  const struct {
    const char* Name;
    DISPID Walk, Operation;
  } walks[] = {
      {"EnableAllocatedHardBreakpoints", kEnableAllocatedHardBreakpoints, served::Breakpoint_Enable},
      {"EnableAllAllocatedBreakpoints", kEnableAllAllocatedBreakpoints, served::Breakpoint_Enable},
      {"DisableAllocatedHardBreakpoints", kDisableAllocatedHardBreakpoints, served::Breakpoint_Disable},
      {"DisableAllAllocatedBreakpoints", kDisableAllAllocatedBreakpoints, served::Breakpoint_Disable},
  };
  AttachOn(false);
  auto host = hostsim::SimRef<hostsim::FakeHostObject>::Adopt(new hostsim::FakeHostObject);
  host->SetServices({L"SoftBreakpoint", L"HardBreakpoint"});
  // Each call asks the manager for Walk again; a walk that does not see
  // itself under way would go on without end (cut off here after a few).
  const auto calls = std::make_shared<int>(0);
  const auto walk = std::make_shared<DISPID>(0);
  for (DISPID operation : {served::Breakpoint_Enable, served::Breakpoint_Disable})
    host->On(operation, [calls, walk, depth = 0, driver = Driver](std::vector<VARIANT*>&, VARIANT* result) mutable {
      ++*calls;
      if (*walk && ++depth < 8) CallModule(driver, *walk);
      depth = 0;
      hostsim::SetResultBool(result, true);
      return S_OK;
    });
  host->Accept(503457);  // Reset
  ASSERT_EQ(S_OK, CallModule(Driver, kAddHardBreakPoint, {ArgObject(host.Get())}).Result);
  std::vector<hostsim::ModuleAnswer> lent;
  const long units = Count(served::DebugManager_GetHardBreakpointCount);
  for (long k = 0; k < units; ++k) lent.push_back(CallModule(Driver, served::DebugManager_GetNewHardBreakpoint));
  ASSERT_EQ(host.Get(), lent.back().Object());

  for (const auto& w : walks) {
    SCOPED_TRACE(w.Name);
    *calls = 0;
    *walk = w.Walk;
    EXPECT_EQ(S_OK, CallModule(Driver, w.Walk).Result);
    *walk = 0;
    EXPECT_EQ(1, *calls);
    EXPECT_EQ(w.Operation == served::Breakpoint_Enable ? int(units) - 1 : 0, ComparatorsInUse());
  }
  EXPECT_EQ(S_OK, CallModule(Driver, kReleaseAllocatedHardBreakpoints).Result);
  Detach();
}

// A host breakpoint whose Enable releases another lent one, one the walk
// has not reached yet: that one is free again, its comparator clear, and the
// walk leaves it so. Enabled from the walk's old list, it would stop the core
// for a breakpoint nobody holds, and no release would ever clear it.
TEST_F(ReenteringBreakpoint, ABreakpointReleasedFromInsideAWalkIsNotEnabledByIt) {
  for (DISPID walk : {kEnableAllocatedHardBreakpoints, kEnableAllAllocatedBreakpoints}) {
    SCOPED_TRACE(walk);
    AttachOn(false);
    auto host = hostsim::SimRef<hostsim::FakeHostObject>::Adopt(new hostsim::FakeHostObject);
    host->SetServices({L"SoftBreakpoint", L"HardBreakpoint"});
    const auto victim = std::make_shared<IDispatch*>(nullptr);
    host->On(served::Breakpoint_Enable, [victim, driver = Driver](std::vector<VARIANT*>&, VARIANT* result) {
      if (IDispatch* other = std::exchange(*victim, nullptr)) {
        EXPECT_EQ(S_OK, CallModule(driver, served::DebugManager_ReleaseBreakpoint, {ArgObject(other)}).Result);
      }
      hostsim::SetResultBool(result, true);
      return S_OK;
    });
    host->ReturnBool(served::Breakpoint_Disable, true);
    host->Accept(503457);  // Reset
    ASSERT_EQ(S_OK, CallModule(Driver, kAddHardBreakPoint, {ArgObject(host.Get())}).Result);
    const long units = Count(served::DebugManager_GetHardBreakpointCount);
    std::vector<hostsim::ModuleAnswer> lent;
    for (long k = 0; k < units; ++k) lent.push_back(CallModule(Driver, served::DebugManager_GetNewHardBreakpoint));
    ASSERT_EQ(host.Get(), lent.back().Object());
    // The first comparator given back and lent again comes after the host's;
    // set at 0x08000200, it would hold 0x48000201.
    IDispatch* first = lent.front().Object();
    Release(first);
    const hostsim::ModuleAnswer relent = CallModule(Driver, served::DebugManager_GetNewHardBreakpoint);
    ASSERT_EQ(first, relent.Object());
    ASSERT_EQ(S_OK, CallModule(first, served::Breakpoint_SetAddress, {ArgInt64(kFlash + 0x200)}).Result);
    *victim = first;

    EXPECT_EQ(S_OK, CallModule(Driver, walk).Result);
    EXPECT_EQ(nullptr, *victim) << "the host's Enable ran";
    EXPECT_EQ(units - 1, Count(served::DebugManager_GetAllocatedHardBreakPointCount));
    for (unsigned n = 0; n < cm3::FP_NUM_CODE; ++n)
      EXPECT_NE(0x48000201u, Chip.FpComparator(n)) << "the released comparator is clear: " << n;
    EXPECT_EQ(int(cm3::FP_NUM_CODE) - 1, ComparatorsInUse()) << "the lent comparators are set";
    EXPECT_EQ(S_OK, CallModule(Driver, kReleaseAllocatedHardBreakpoints).Result);
    EXPECT_EQ(0, ComparatorsInUse());
    Detach();
  }
}

// A host that runs its messages inside the module's calls may enable a
// breakpoint from inside the channel's open of another enable at the same
// instruction: that of the breakpoint itself, or of a second one there. The
// two share one planting of the program's instruction; once both are
// disabled it is back and the core runs through.
TEST_F(BreakpointPlace, AnEnableInsideAnotherAtTheSameInstructionSharesItsPlanting) {
  constexpr DISPID kChannelOpen = 503425;
  AttachOn(false);
  IDispatch* within = nullptr;  // enabled inside the next channel open, once
  Board->Channel().Before(kChannelOpen, [&] {
    if (IDispatch* breakpoint = std::exchange(within, nullptr)) {
      EXPECT_EQ(true, CallModule(breakpoint, served::Breakpoint_Enable).Bool());
    }
  });
  for (bool itself : {true, false}) {
    SCOPED_TRACE(itself ? "the breakpoint itself" : "a second breakpoint there");
    const std::uint32_t at = kSram + (itself ? 0x104 : 0x204);
    PlaceProgram(at);
    const std::optional<std::uint32_t> instructions = Chip.PeekWord(at);
    const tvk::ComRef<IDispatch> outer(CallModule(Driver, kGetNewSoftBreakpoint).Object());
    const tvk::ComRef<IDispatch> second(CallModule(Driver, kGetNewSoftBreakpoint).Object());
    ASSERT_TRUE(outer && second);
    for (IDispatch* breakpoint : {outer.Get(), second.Get()})
      CallModule(breakpoint, served::Breakpoint_SetAddress, {ArgInt64(at)});
    within = itself ? outer.Get() : second.Get();
    EXPECT_EQ(true, CallModule(outer.Get(), served::Breakpoint_Enable).Bool());
    EXPECT_EQ(nullptr, within) << "the host's message did not come";
    EXPECT_EQ(at, RunTo(at));
    for (IDispatch* breakpoint : {outer.Get(), second.Get()}) {
      CallModule(breakpoint, served::Breakpoint_Disable);
      Release(breakpoint);
    }
    EXPECT_EQ(instructions, Chip.PeekWord(at)) << "the program's instruction";
    EXPECT_EQ(std::nullopt, RunTo(at)) << "the core stopped";
  }
  Detach();
}

// A host that runs its messages inside the module's calls may take a
// breakpoint away from inside its own Enable (its Disable, its release, the
// release of all): asked after the Enable, that is what the breakpoint ends
// as, also when it was enabled already. Enable answers exactly whether the
// core then stops there, and nothing of it is left on the chip: the
// program's instruction is back, no comparator is set, and the release of
// all breakpoints finds nothing left to clear.
TEST_F(BreakpointPlace, ABreakpointTakenAwayFromInsideItsOwnEnableIsLeftCleared) {
  constexpr DISPID kChannelOpen = 503425, kReleaseAllBreakpoints = 503955;
  const struct {
    const char* Name;
    DISPID Nested;  // asked of the driver, the breakpoint its argument; a Disable is asked of the breakpoint
  } takings[] = {{"its Disable", served::Breakpoint_Disable},
                 {"its release", served::DebugManager_ReleaseBreakpoint},
                 {"the release of all", kReleaseAllBreakpoints}};
  const struct {
    const char* Name;
    DISPID Lend;
    std::uint32_t At;
  } kinds[] = {{"soft, in SRAM", kGetNewSoftBreakpoint, kSram + 0x104},
               {"hard, in flash", served::DebugManager_GetNewHardBreakpoint, kFlash + 0x204}};
  AttachOn(false);
  IDispatch* within = nullptr;  // taken away inside the next channel open, once
  DISPID nested = 0;
  Board->Channel().Before(kChannelOpen, [&] {
    IDispatch* const breakpoint = std::exchange(within, nullptr);
    if (!breakpoint) return;
    if (nested == served::Breakpoint_Disable)
      CallModule(breakpoint, nested);
    else if (nested == served::DebugManager_ReleaseBreakpoint)
      EXPECT_EQ(S_OK, CallModule(Driver, nested, {ArgObject(breakpoint)}).Result);
    else
      EXPECT_EQ(S_OK, CallModule(Driver, nested).Result);
  });
  for (const auto& kind : kinds)
    for (const auto& taking : takings)
      for (bool again : {false, true}) {
        SCOPED_TRACE(testing::Message() << kind.Name << ", " << taking.Name << (again ? ", enabled before" : ""));
        PlaceProgram(kind.At);
        const std::optional<std::uint32_t> instructions = Chip.PeekWord(kind.At);
        const tvk::ComRef<IDispatch> breakpoint(CallModule(Driver, kind.Lend).Object());
        ASSERT_TRUE(breakpoint);
        ASSERT_EQ(S_OK, CallModule(breakpoint.Get(), served::Breakpoint_SetAddress, {ArgInt64(kind.At)}).Result);
        if (again) {
          ASSERT_EQ(true, CallModule(breakpoint.Get(), served::Breakpoint_Enable).Bool());
        }
        within = breakpoint.Get();
        nested = taking.Nested;
        const bool enabled = CallModule(breakpoint.Get(), served::Breakpoint_Enable).Bool() == true;
        EXPECT_EQ(nullptr, within) << "the host's message did not come";
        within = nullptr;
        EXPECT_FALSE(enabled) << "answered enabled";
        EXPECT_EQ(std::nullopt, RunTo(kind.At)) << "the core stopped";
        EXPECT_EQ(instructions, Chip.PeekWord(kind.At)) << "the program's instruction";
        EXPECT_EQ(0, ComparatorsInUse());
        EXPECT_EQ(S_OK, CallModule(Driver, kReleaseAllBreakpoints).Result);
        EXPECT_EQ(instructions, Chip.PeekWord(kind.At)) << "the program's instruction, once all are released";
        EXPECT_EQ(0, ComparatorsInUse()) << "once all are released";
        EXPECT_EQ(0, Count(kGetAllocatedSoftBreakPointCount));
      }
  Detach();
}

// The probe sets a breakpoint by its address alone, whatever memory space it
// is asked in: breakpoints asked at one instruction in two spaces are one
// probe breakpoint, which stops the core until the last of them is taken
// away. Taken away with the first, the other would answer enabled and never
// stop the core, and its own Disable would find nothing to clear.
TEST_F(BreakpointPlace, OnTheProbeBreakpointsAtOneInstructionInTwoSpacesShareOnePlanting) {
  const std::uint32_t at = kFlash + 0x104;
  // A breakpoint the host holds in Space, set and then taken away.
  struct Holder {
    const char* Name;
    bool Own;  // the driver's own add and remove, else a soft breakpoint of the debug manager
    long Space;
  };
  const struct Case {
    Holder First, Second;
  } cases[] = {
      {{"a soft breakpoint in space 0", false, 0}, {"a soft breakpoint in space 1", false, 1}},
      {{"the driver's own in space 0", true, 0}, {"a soft breakpoint in space 1", false, 1}},
      {{"a soft breakpoint in space 1", false, 1}, {"the driver's own in space 0", true, 0}},
  };
  AttachOn(true);
  PlaceProgram(at);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.First.Name << ", then " << c.Second.Name);
    std::vector<tvk::ComRef<IDispatch>> softs;
    std::vector<std::uint32_t> handles;
    const auto set = [&](const Holder& h) {
      if (h.Own) {
        const hostsim::ModuleAnswer added = CallModule(Driver, kAddSoftBreakpoint, {ArgInt(h.Space), ArgInt64(at)});
        handles.push_back(added.Unsigned().value_or(0));
        return added.Result == S_OK;
      }
      softs.emplace_back(CallModule(Driver, kGetNewSoftBreakpoint).Object());
      CallModule(softs.back().Get(), kSetMemorySpace, {ArgInt(h.Space)});
      CallModule(softs.back().Get(), served::Breakpoint_SetAddress, {ArgInt64(at)});
      return CallModule(softs.back().Get(), served::Breakpoint_Enable).Bool() == true;
    };
    const auto clear = [&](const Holder& h, std::size_t k) {
      if (h.Own)
        return CallModule(Driver, kRemoveSoftBreakpoint, {ArgInt(h.Space), ArgInt64(at), ArgInt(long(handles.at(k)))})
                   .Bool() == true;
      const bool done = CallModule(softs.at(k).Get(), served::Breakpoint_Disable).Bool() == true;
      Release(softs.at(k).Get());
      return done;
    };
    ASSERT_TRUE(set(c.First));
    ASSERT_TRUE(set(c.Second));
    EXPECT_EQ(at, RunTo(at));
    EXPECT_TRUE(clear(c.Second, c.First.Own == c.Second.Own ? 1 : 0));
    EXPECT_EQ(at, RunTo(at)) << "the first still holds its breakpoint";
    EXPECT_TRUE(clear(c.First, 0));
    EXPECT_EQ(std::nullopt, RunTo(at)) << "the core stopped";
    EXPECT_EQ(0, ComparatorsInUse());
  }
  Detach();
}

// The host writes the program again over a planted breakpoint (a reload):
// the instruction there is the program's now. A breakpoint set there next,
// a second soft breakpoint or the driver's own add, plants it again: its
// "set" stops the core. Once all are taken away the program's instruction
// is back and the core runs through.
TEST_F(BreakpointPlace, ABreakpointJoiningOneWrittenOverPlantsItAgain) {
  AttachOn(false);
  const struct Case {
    const char* Name;
    bool Own;  // the driver's own add, else a second soft breakpoint of the debug manager
  } cases[] = {{"a second soft breakpoint", false}, {"the driver's own add", true}};
  std::uint32_t at = kSram + 0x404;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    at += 0x40;
    PlaceProgram(at);
    const std::vector<std::uint8_t> program = {kMovs & 0xFF,          kMovs >> 8, kAdds & 0xFF, kAdds >> 8,
                                               kBranchToItself & 0xFF, kBranchToItself >> 8};
    const tvk::ComRef<IDispatch> first(CallModule(Driver, kGetNewSoftBreakpoint).Object());
    ASSERT_TRUE(first);
    CallModule(first.Get(), served::Breakpoint_SetAddress, {ArgInt64(at)});
    ASSERT_EQ(true, CallModule(first.Get(), served::Breakpoint_Enable).Bool());
    std::vector<std::uint32_t> cells(program.begin(), program.end());
    BOOL written = FALSE;
    ASSERT_EQ(S_OK, Memory->MemoryWrite(0, cells.data(), at - 4, long(cells.size()), &written));
    ASSERT_TRUE(written);

    tvk::ComRef<IDispatch> second;
    std::uint32_t handle = 0;
    if (c.Own) {
      const hostsim::ModuleAnswer added = CallModule(Driver, kAddSoftBreakpoint, {ArgInt(0), ArgInt64(at)});
      EXPECT_EQ(S_OK, added.Result);
      handle = added.Unsigned().value_or(0);
      EXPECT_EQ(kBranchToItself, handle) << "the instruction it replaced";
    } else {
      second = tvk::ComRef<IDispatch>(CallModule(Driver, kGetNewSoftBreakpoint).Object());
      ASSERT_TRUE(second);
      CallModule(second.Get(), served::Breakpoint_SetAddress, {ArgInt64(at)});
      EXPECT_EQ(true, CallModule(second.Get(), served::Breakpoint_Enable).Bool());
    }
    EXPECT_EQ(at, RunTo(at));

    if (c.Own) {
      EXPECT_EQ(true, CallModule(Driver, kRemoveSoftBreakpoint, {ArgInt(0), ArgInt64(at), ArgInt(long(handle))}).Bool());
    } else {
      EXPECT_EQ(true, CallModule(second.Get(), served::Breakpoint_Disable).Bool());
      Release(second.Get());
    }
    EXPECT_EQ(at, RunTo(at)) << "the first still holds its breakpoint";
    EXPECT_EQ(true, CallModule(first.Get(), served::Breakpoint_Disable).Bool());
    Release(first.Get());
    EXPECT_EQ(kBranchToItself, Chip.PeekWord(at).value_or(0) & 0xFFFF) << "the program's instruction";
    EXPECT_EQ(std::nullopt, RunTo(at)) << "the core stopped";
  }
  Detach();
}

// While the board's device is withdrawn nothing reaches the chip: a hardware
// breakpoint enabled then answers false and sends nothing, and one that holds
// nothing on the chip (never enabled, or enabled only then) is released at
// once, free for the next request.
TEST_F(BreakpointPlace, AHardwareBreakpointHoldingNothingIsReleasedWithoutADevice) {
  AttachOn(false);
  for (bool enable : {false, true}) {
    SCOPED_TRACE(enable ? "enabled while the device is withdrawn" : "never enabled");
    const tvk::ComRef<IDispatch> hard(CallModule(Driver, served::DebugManager_GetNewHardBreakpoint).Object());
    ASSERT_TRUE(hard);
    CallModule(hard.Get(), served::Breakpoint_SetAddress, {ArgInt64(kFlash + 0x204)});
    ASSERT_EQ(S_OK, CallModule(Driver, served::Driver_SetTovikDevice, {ArgObject(nullptr)}).Result);
    Chip.StartBusLog();
    if (enable) {
      const hostsim::ModuleAnswer enabled = CallModule(hard.Get(), served::Breakpoint_Enable);
      EXPECT_EQ(S_OK, enabled.Result);
      EXPECT_EQ(false, enabled.Bool());
    }
    Release(hard.Get());
    EXPECT_EQ(0u, Chip.TakeBusLog().size());
    EXPECT_EQ(0, Count(served::DebugManager_GetAllocatedHardBreakPointCount));
    ASSERT_EQ(true, CallModule(Driver, served::Driver_SetTovikDevice, {ArgObject(Board->DeviceDispatch())}).Bool());
    EXPECT_EQ(0, ComparatorsInUse());
  }
  Detach();
}

}  // namespace breakpoint_place
}  // namespace jlink_test
