// Steps and the halt status answer only for what happened on the core: the
// loaded module's drivers driven as the host drives them, on the debug
// port's road and on the probe's.
#include "JlinkFixture.h"

#include <functional>
#include <string>

namespace jlink_test {
using hostsim::CallModule;
namespace served = hostsim::served;

namespace {

constexpr DISPID kSingleStep = 503794, kRunSteps = 503799, kLittleEndian = 503785, kSaveState = 509039,
                 kRestoreState = 509040;
constexpr HRESULT kFailed = HRESULT(0x8000FFFF);

class RunStatus : public LoadedDriverTest {
public:
  void SetUp() override {
    ASSERT_TRUE(FModule->Ready());
    PowerOnAtABranchToItself();
    // The running core moves only when a test lets it.
    Chip.SetInstructionsPerPoll(0);
  }
};

// A running core takes no step: a single step and RunSteps fail and the core
// runs on having retired nothing. Halted, the same calls step it.
TEST_F(RunStatus, AStepOnARunningCoreFailsAndStepsNothing) {
  for (bool probe : {false, true}) {
    SCOPED_TRACE(probe ? "probe" : "debug port");
    Attach(probe);
    const struct {
      const char* Name;
      std::function<HRESULT(IDispatch*)> Run;
      std::uint64_t Steps;
    } calls[] = {
        {"single step", [](IDispatch* d) { return CallModule(d, kSingleStep).Result; }, 1},
        {"RunSteps(3)", [](IDispatch* d) { return CallModule(d, kRunSteps, {ArgInt(3)}).Result; }, 3},
    };
    for (const auto& call : calls) {
      SCOPED_TRACE(call.Name);
      ASSERT_EQ(S_OK, CallModule(Driver, served::Driver_ContinueProcessor).Result);
      ASSERT_FALSE(Chip.Halted());
      std::uint64_t retired = Chip.Retired();
      EXPECT_EQ(kFailed, call.Run(Driver));
      EXPECT_FALSE(Chip.Halted());
      EXPECT_EQ(retired, Chip.Retired());

      ASSERT_EQ(S_OK, CallModule(Driver, served::Driver_PauseProcessor).Result);
      retired = Chip.Retired();
      EXPECT_EQ(S_OK, call.Run(Driver));
      EXPECT_TRUE(Chip.Halted());
      EXPECT_EQ(retired + call.Steps, Chip.Retired());
    }
    Detach();
  }
}

// A halt status that could not be read (DHCSR's read failed on the debug
// port; the probe's IsHalted faulted) fails every status call rather than
// answer "running"; once it reads again, the halted core shows as halted.
TEST_F(RunStatus, AHaltStatusThatCouldNotBeReadFailsTheStatusCalls) {
  const struct {
    const char* Name;
    bool Probe;
    std::function<void(RunStatus&)> Inject, Lift;
  } faults[] = {
      {"DHCSR read fails", false, [](RunStatus& t) { t.Chip.SetDebugBusErrorRange(cm3::DHCSR, 4); },
       [](RunStatus& t) { t.Chip.SetDebugBusErrorRange(0, 0); }},
      {"IsHalted faults", true, [](RunStatus& t) { t.Library->FaultIn("JLINKARM_IsHalted"); },
       [](RunStatus& t) { t.Library->FaultIn(""); }},
  };
  for (const auto& fault : faults) {
    SCOPED_TRACE(fault.Name);
    Attach(fault.Probe);
    ASSERT_TRUE(Chip.Halted());
    fault.Inject(*this);
    for (DISPID id : {served::Driver_ProcessorIsPaused, served::Driver_ProcessorIsRunning,
                      served::Driver_ProcessorIsReset}) {
      SCOPED_TRACE(id);
      EXPECT_EQ(kFailed, CallModule(Driver, id).Result);
    }
    fault.Lift(*this);
    EXPECT_EQ(true, CallModule(Driver, served::Driver_ProcessorIsPaused).Bool());
    EXPECT_EQ(false, CallModule(Driver, served::Driver_ProcessorIsRunning).Bool());
    Detach();
  }
}

// On the debug port, a reset or a run that the core's status showed first to
// another of the driver's reads (a register's transfer, the memory tried for
// a breakpoint) is still the status query's to report: the held core shown
// reset until it ran, and shown reset again after a reset by its pin. (The
// probe answers a halt and nothing of what happened before it.)
TEST_F(RunStatus, AResetOrARunSeenFirstByAnotherReadIsStillReported) {
  const struct {
    const char* Name;
    std::function<void(IDispatch*)> Read;
  } between[] = {
      {"nothing", [](IDispatch*) {}},
      {"a register read", [](IDispatch* d) { CallModule(d, served::Driver_GetProcessorRegisterValue, {ArgInt(1)}); }},
      {"a register written",
       [](IDispatch* d) { CallModule(d, served::Driver_SetProcessorRegisterValue, {ArgInt(1), ArgInt(5)}); }},
      {"the memory tried for a breakpoint",
       [](IDispatch* d) {
         CallModule(d, served::DebugManager_AddressSupportsSoftBreakpoints, {ArgInt(0), ArgInt64(0x20000000)});
       }},
  };
  for (const auto& read : between) {
    SCOPED_TRACE(read.Name);
    Attach(false);
    // The host's reset holds the core at its reset vector, its catch set.
    ASSERT_EQ(S_OK, CallModule(Driver, served::Driver_ResetProcessor).Result);
    ASSERT_EQ(true, CallModule(Driver, served::Driver_ProcessorIsReset).Bool());
    // Another tool lets it run and halts it again.
    Chip.DapWrite(cm3::DHCSR, 4, cm3::DBGKEY | cm3::C_DEBUGEN);
    Chip.Advance(2);
    Chip.DapWrite(cm3::DHCSR, 4, cm3::DBGKEY | cm3::C_DEBUGEN | cm3::C_HALT);
    read.Read(Driver);
    EXPECT_EQ(false, CallModule(Driver, served::Driver_ProcessorIsReset).Bool()) << "after it ran";
    // The host runs and halts it: no reset is held now.
    ASSERT_EQ(S_OK, CallModule(Driver, served::Driver_ContinueProcessor).Result);
    ASSERT_EQ(S_OK, CallModule(Driver, served::Driver_PauseProcessor).Result);
    ASSERT_EQ(false, CallModule(Driver, served::Driver_ProcessorIsReset).Bool());
    // The reset pin: the catch stops the core at its reset vector.
    Chip.SystemReset();
    ASSERT_TRUE(Chip.Halted());
    read.Read(Driver);
    EXPECT_EQ(true, CallModule(Driver, served::Driver_ProcessorIsReset).Bool()) << "after the pin's reset";
    Detach();
  }
}

// The halted core's state is saved once; a byte order that could not be
// read is no saved state: the save fails, and the next one reads it.
TEST_F(RunStatus, AStateWhoseByteOrderCouldNotBeReadIsNotKept) {
  Attach(false);
  Chip.SetReportedBigEndian(true);
  ASSERT_EQ(S_OK, CallModule(Driver, kRestoreState).Result);  // the saved state forgotten
  Chip.SetDebugBusErrorRange(cm3::AIRCR, 4);
  EXPECT_EQ(kFailed, CallModule(Driver, kSaveState).Result);
  Chip.SetDebugBusErrorRange(0, 0);
  EXPECT_EQ(S_OK, CallModule(Driver, kSaveState).Result);
  EXPECT_EQ(false, CallModule(Driver, kLittleEndian).Bool());
  Chip.SetReportedBigEndian(false);
}

// On the probe a run or reset request is answered by the chip: when the
// probe's read of the core fails once (refused or faulting), the request
// either failed and moved nothing, or it answers success for what it did.
TEST_F(RunStatus, ARunOrResetTheProbeAnswersAsFailedLeavesTheCoreAsItWas) {
  const struct {
    const char* Name;
    DISPID Id;
    bool Running;  // the core as the request leaves it, when done
  } requests[] = {
      {"continue", served::Driver_ContinueProcessor, true},
      {"reset", served::Driver_ResetProcessor, false},
  };
  for (const auto& request : requests) {
    for (bool refuse : {true, false}) {
      SCOPED_TRACE(testing::Message() << request.Name << (refuse ? ", read refused" : ", read faulting"));
      Attach(true);
      ASSERT_TRUE(Chip.Halted());
      const std::uint64_t resets = Chip.Resets();
      if (refuse)
        ASSERT_TRUE(Library->RefuseIn("JLINKARM_ReadMemU32"));
      else
        Library->FaultIn("JLINKARM_ReadMemU32");
      const HRESULT hr = CallModule(Driver, request.Id).Result;
      Library->ResetCounts();
      if (hr == S_OK) {
        EXPECT_EQ(request.Running, !Chip.Halted());
      } else {
        EXPECT_TRUE(Chip.Halted()) << "answered failed, yet it runs";
        EXPECT_EQ(resets, Chip.Resets()) << "answered failed, yet it was reset";
      }
      // The fault gone, the same request does what it says.
      EXPECT_EQ(S_OK, CallModule(Driver, request.Id).Result);
      EXPECT_EQ(request.Running, !Chip.Halted());
      Detach();
    }
  }
}

// A reset whose later steps fail (an initial value the chip does not take,
// a start register the probe does not set) still reset the core: it answers
// the failure, and the core held at its reset shows as reset on both roads.
TEST_F(RunStatus, ACoreResetByARequestThatFailedLaterShowsAsReset) {
  for (bool probe : {false, true}) {
    SCOPED_TRACE(probe ? "probe" : "debug port");
    Attach(probe);
    const std::uint64_t resets = Chip.Resets();
    // The registers' reset after the core's: the probe does not write the
    // start registers; on the debug port the vector table does not read.
    if (probe)
      ASSERT_TRUE(Library->RefuseIn("JLINKARM_WriteReg"));
    else
      Chip.SetDebugBusErrorRange(0, 8);
    EXPECT_EQ(kFailed, CallModule(Driver, served::Driver_ResetProcessor).Result);
    Library->ResetCounts();
    Chip.SetDebugBusErrorRange(0, 0);
    ASSERT_EQ(resets + 1, Chip.Resets());
    ASSERT_TRUE(Chip.Halted());
    EXPECT_EQ(true, CallModule(Driver, served::Driver_ProcessorIsReset).Bool());
    Detach();
  }
}

}  // namespace

}  // namespace jlink_test
