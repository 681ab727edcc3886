// Soft breakpoint work on the debug port with each host call it makes
// failing once, as an error and as a raise: whatever the answer, the user's
// bytes are as they were, and the next clean request works as a fresh one.
#include "JlinkFixture.h"
#include "HostExports.h"
#include "support/WriteTraffic.h"

#include <optional>

namespace jlink_test {

namespace served = hostsim::served;

namespace {

constexpr hostsim::HostFault kFaults[] = {hostsim::HostFault::Error, hostsim::HostFault::Raise};

class HostCallSweep : public LoadedDriverTest {
public:
  void SetUp() override {
    ASSERT_TRUE(FModule->Ready());
    PowerOnAtABranchToItself();
    Attach(false);
  }
  std::vector<std::uint8_t> Bytes(std::uint32_t at, std::size_t count) {
    std::vector<std::uint8_t> b(count);
    EXPECT_TRUE(Chip.Peek(at, b));
    return b;
  }
  // The host calls Call makes when nothing fails.
  template <class F>
  static std::uint64_t CallsOf(F call) {
    const std::uint64_t before = hostsim::HostCallCount();
    call();
    return hostsim::HostCallCount() - before;
  }
};

TEST_F(HostCallSweep, ProbingForSoftBreakpointsPutsEveryByteBack) {
  constexpr std::uint32_t at = kSram + 0x200;
  auto probe = [&] {
    return CallModule(Driver, served::DebugManager_AddressSupportsSoftBreakpoints, {ArgInt(0), ArgInt(long(at))});
  };
  // Zeros: a byte whose first value is 0 must go back too.
  for (const std::vector<std::uint8_t>& start :
       {std::vector<std::uint8_t>{0, 0, 0, 0}, std::vector<std::uint8_t>{0x10, 0x11, 0x12, 0x13}}) {
    Chip.Load(at, start);
    const std::uint64_t calls = CallsOf([&] { ASSERT_EQ(std::optional<bool>(true), probe().Bool()); });
    ASSERT_EQ(start, Bytes(at, 4));
    for (hostsim::HostFault fault : kFaults)
      for (std::uint64_t n = 1; n <= calls; ++n) {
        SCOPED_TRACE(testing::Message() << "start " << int(start[0]) << ", fault " << int(fault) << " at call " << n);
        hostsim::ModuleAnswer answer;
        {
          hostsim::HostCallFailure failure(n, fault);
          answer = probe();
        }
        EXPECT_EQ(start, Bytes(at, 4));
        if (answer.Result == S_OK) {
          EXPECT_EQ(std::optional<bool>(true), answer.Bool());
        }
        EXPECT_EQ(std::optional<bool>(true), probe().Bool());
        EXPECT_EQ(start, Bytes(at, 4));
        Chip.Load(at, start);
      }
  }
}

TEST_F(HostCallSweep, SoftBreakpointEnableAndDisableLeaveTheProgramsInstruction) {
  constexpr std::uint32_t at = kSram + 0x500;
  const std::vector<std::uint8_t> instruction = {0x70, 0x47}, breakpoint = {0x00, 0xBE};
  IDispatch* soft = CallModule(Driver, served::DebugManager_GetNewSoftBreakpoint).Object();
  ASSERT_NE(nullptr, soft);
  soft->AddRef();
  ASSERT_EQ(S_OK, CallModule(soft, served::Breakpoint_SetAddress, {ArgInt64(at)}).Result);
  auto enable = [&] { return CallModule(soft, served::Breakpoint_Enable); };
  auto disable = [&] { return CallModule(soft, served::Breakpoint_Disable); };
  auto done = [](const hostsim::ModuleAnswer& a) { return a.Result == S_OK && a.Bool() == std::optional<bool>(true); };
  // A clean Enable then Disable: planted, then the program's instruction back.
  auto cleanCycle = [&] {
    EXPECT_TRUE(done(enable()));
    EXPECT_EQ(breakpoint, Bytes(at, 2));
    EXPECT_TRUE(done(disable()));
    EXPECT_EQ(instruction, Bytes(at, 2));
  };
  Chip.Load(at, instruction);
  const std::uint64_t enableCalls = CallsOf([&] { ASSERT_TRUE(done(enable())); });
  const std::uint64_t disableCalls = CallsOf([&] { ASSERT_TRUE(done(disable())); });
  for (hostsim::HostFault fault : kFaults) {
    for (std::uint64_t n = 1; n <= enableCalls; ++n) {
      SCOPED_TRACE(testing::Message() << "enable, fault " << int(fault) << " at call " << n);
      hostsim::ModuleAnswer answer;
      {
        hostsim::HostCallFailure failure(n, fault);
        answer = enable();
      }
      EXPECT_EQ(done(answer) ? breakpoint : instruction, Bytes(at, 2));
      if (done(answer)) {
        EXPECT_TRUE(done(disable()));
      }
      cleanCycle();
    }
    for (std::uint64_t n = 1; n <= disableCalls; ++n) {
      SCOPED_TRACE(testing::Message() << "disable, fault " << int(fault) << " at call " << n);
      ASSERT_TRUE(done(enable()));
      hostsim::ModuleAnswer answer;
      {
        hostsim::HostCallFailure failure(n, fault);
        answer = disable();
      }
      EXPECT_EQ(done(answer) ? instruction : breakpoint, Bytes(at, 2));
      if (!done(answer)) {
        EXPECT_TRUE(done(disable()));
      }
      cleanCycle();
    }
  }
  CallModule(Driver, served::DebugManager_ReleaseBreakpoint, {ArgObject(soft)});
  soft->Release();
}

// A flash patch comparator's Enable and Disable with each host call failing
// once: an Enable that answers failure leaves the comparator as it was, so
// the core never stops at a breakpoint the host was told is not set; one
// done, or a Disable done, holds what it answered. The same call again, once
// the host answers, is done.
TEST_F(HostCallSweep, HardBreakpointEnableAndDisableAnswerWhatTheComparatorHolds) {
  constexpr std::uint32_t kAt = kFlash + 0x8, kEnabled = 0x48000009;  // the lower halfword at kAt
  IDispatch* hard = CallModule(Driver, served::DebugManager_GetNewHardBreakpoint).Object();
  ASSERT_NE(nullptr, hard);
  hard->AddRef();
  auto comparator = [&] { return Chip.FpComparator(0); };
  auto call = [&](DISPID id) { return CallModule(hard, id); };
  auto done = [](const hostsim::ModuleAnswer& a) { return a.Result == S_OK && a.Bool() == std::optional<bool>(true); };
  ASSERT_EQ(S_OK, CallModule(hard, served::Breakpoint_SetAddress, {ArgInt64(kAt)}).Result);
  const std::uint64_t enableCalls = CallsOf([&] { ASSERT_TRUE(done(call(served::Breakpoint_Enable))); });
  ASSERT_EQ(kEnabled, comparator());
  const std::uint64_t disableCalls = CallsOf([&] { ASSERT_TRUE(done(call(served::Breakpoint_Disable))); });
  ASSERT_EQ(0u, comparator());
  const struct Step {
    const char* Name;
    DISPID Id;
    std::uint64_t Calls;
    std::uint32_t Before, After;  // the comparator before the call, and once it is done
    bool FailureKeepsBefore;      // a clear that failed after it landed may leave it clear
  } steps[] = {
      {"enable", served::Breakpoint_Enable, enableCalls, 0, kEnabled, true},
      {"disable", served::Breakpoint_Disable, disableCalls, kEnabled, 0, false},
  };
  for (const Step& step : steps)
    for (hostsim::HostFault fault : kFaults)
      for (std::uint64_t n = 1; n <= step.Calls; ++n) {
        SCOPED_TRACE(testing::Message() << step.Name << ", fault " << int(fault) << " at call " << n);
        ASSERT_TRUE(done(call(step.Before ? served::Breakpoint_Enable : served::Breakpoint_Disable)));
        hostsim::ModuleAnswer answer;
        {
          hostsim::HostCallFailure failure(n, fault);
          answer = call(step.Id);
        }
        if (done(answer) || step.FailureKeepsBefore) {
          EXPECT_EQ(done(answer) ? step.After : step.Before, comparator());
        }
        // The same call again, now that the host answers: done.
        EXPECT_TRUE(done(call(step.Id)));
        EXPECT_EQ(step.After, comparator());
      }
  EXPECT_TRUE(done(call(served::Breakpoint_Disable)));
  CallModule(Driver, served::DebugManager_ReleaseBreakpoint, {ArgObject(hard)});
  hard->Release();
}

// The same on the probe's road, where a soft breakpoint in flash is the
// probe's breakpoint (a flash patch comparator of the chip): whatever the
// answer of an Enable or a Disable with one host call failing, it is what
// the probe holds; the next Disable or Enable works, and a new breakpoint at
// the same instruction is set on the probe.
class ProbeHostCallSweep : public HostCallSweep {
public:
  void SetUp() override {
    ASSERT_TRUE(FModule->Ready());
    PowerOnAtABranchToItself();
    Attach(true);
    ASSERT_EQ(S_OK, CallModule(Driver, served::Driver_ProcessorIsPaused).Result);
  }
  IDispatch* NewSoftBreakpoint(std::uint32_t at) {
    IDispatch* soft = CallModule(Driver, served::DebugManager_GetNewSoftBreakpoint).Object();
    EXPECT_NE(nullptr, soft);
    if (!soft) return nullptr;
    soft->AddRef();
    EXPECT_EQ(S_OK, CallModule(soft, served::Breakpoint_SetAddress, {ArgInt64(at)}).Result);
    return soft;
  }
  void Release(IDispatch* soft) {
    EXPECT_EQ(S_OK, CallModule(Driver, served::DebugManager_ReleaseBreakpoint, {ArgObject(soft)}).Result);
    soft->Release();
  }
};

TEST_F(ProbeHostCallSweep, SoftBreakpointEnableAndDisableAnswerWhatTheProbeHolds) {
  constexpr std::uint32_t at = kFlash + 0x100;
  IDispatch* soft = NewSoftBreakpoint(at);
  ASSERT_NE(nullptr, soft);
  auto enable = [&](IDispatch* b) { return CallModule(b, served::Breakpoint_Enable); };
  auto disable = [&](IDispatch* b) { return CallModule(b, served::Breakpoint_Disable); };
  auto done = [](const hostsim::ModuleAnswer& a) { return a.Result == S_OK && a.Bool() == std::optional<bool>(true); };
  auto cleanCycle = [&] {
    EXPECT_TRUE(done(enable(soft)));
    EXPECT_EQ(1, ComparatorsInUse());
    EXPECT_TRUE(done(disable(soft)));
    EXPECT_EQ(0, ComparatorsInUse());
  };
  const std::uint64_t enableCalls = CallsOf([&] { ASSERT_TRUE(done(enable(soft))); });
  ASSERT_EQ(1, ComparatorsInUse());
  const std::uint64_t disableCalls = CallsOf([&] { ASSERT_TRUE(done(disable(soft))); });
  ASSERT_EQ(0, ComparatorsInUse());
  for (hostsim::HostFault fault : kFaults) {
    for (std::uint64_t n = 1; n <= enableCalls; ++n) {
      SCOPED_TRACE(testing::Message() << "enable, fault " << int(fault) << " at call " << n);
      hostsim::ModuleAnswer answer;
      {
        hostsim::HostCallFailure failure(n, fault);
        answer = enable(soft);
      }
      EXPECT_EQ(done(answer) ? 1 : 0, ComparatorsInUse());
      if (done(answer)) {
        EXPECT_TRUE(done(disable(soft)));
      }
      cleanCycle();
    }
    for (std::uint64_t n = 1; n <= disableCalls; ++n) {
      SCOPED_TRACE(testing::Message() << "disable, fault " << int(fault) << " at call " << n);
      ASSERT_TRUE(done(enable(soft)));
      hostsim::ModuleAnswer answer;
      {
        hostsim::HostCallFailure failure(n, fault);
        answer = disable(soft);
      }
      EXPECT_EQ(done(answer) ? 0 : 1, ComparatorsInUse());
      if (!done(answer)) {
        EXPECT_TRUE(done(disable(soft)));
      }
      EXPECT_EQ(0, ComparatorsInUse());
      // Another breakpoint at the instruction is set on the probe.
      IDispatch* other = NewSoftBreakpoint(at);
      ASSERT_NE(nullptr, other);
      EXPECT_TRUE(done(enable(other)));
      EXPECT_EQ(1, ComparatorsInUse());
      EXPECT_TRUE(done(disable(other)));
      Release(other);
      cleanCycle();
    }
  }
  Release(soft);
}

// A block write of many transfers across a 1 KiB boundary with each host
// call it makes failing once: its traffic on the bus is the writes it names
// alone, each byte once, and nothing is read; the bytes that landed are
// written and every other byte is as it was. One that answers done wrote
// every byte.
TEST_F(HostCallSweep, ABlockWriteFailingAtAnyHostCallWritesOnlyWhatItNames) {
  constexpr std::uint32_t at = kSram + 0x1400 - 6;
  constexpr std::int32_t count = 12;
  const std::vector<std::uint8_t> start = {0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27,
                                           0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F};
  std::vector<std::uint32_t> cells(count);
  for (std::size_t k = 0; k < cells.size(); ++k) cells[k] = std::uint32_t(0x90 + k);
  std::vector<std::uint8_t> written = start;
  for (std::size_t k = 0; k < cells.size(); ++k) written[2 + k] = std::uint8_t(cells[k]);
  auto write = [&] {
    BOOL success = FALSE;
    Memory->MemoryWrite(0, cells.data(), at, count, &success);
    return success != FALSE;
  };
  Chip.Load(at - 2, start);
  const std::uint64_t calls = CallsOf([&] { ASSERT_TRUE(write()); });
  ASSERT_EQ(written, Bytes(at - 2, start.size()));
  for (std::uint64_t n = 1; n <= calls; ++n) {
    SCOPED_TRACE(testing::Message() << "fault at call " << n << " of " << calls);
    Chip.Load(at - 2, start);
    bool done = false;
    Chip.StartBusLog();
    {
      hostsim::HostCallFailure failure(n, hostsim::HostFault::Error);
      done = write();
    }
    const testsupport::WriteTraffic traffic = testsupport::JudgeWriteTraffic(Chip.TakeBusLog(), at, count);
    Chip.StopBusLog();
    for (const std::string& fault : traffic.Faults) ADD_FAILURE() << fault;
    std::vector<std::uint8_t> want = start;
    for (std::size_t k = 0; k < cells.size(); ++k)
      if (traffic.Landed[k]) want[2 + k] = std::uint8_t(cells[k]);
    EXPECT_EQ(want, Bytes(at - 2, start.size()));
    if (done) {
      EXPECT_EQ(written, want) << "done, with bytes not written";
    }
  }
}

// A memory request whose host call fails anywhere, as its transaction
// closes too, answers a failure both ways: a failed result code never comes
// with the success flag set, whatever the bytes had moved before.
TEST_F(HostCallSweep, AMemoryRequestsResultAndSuccessFlagAgreeWhicheverHostCallFails) {
  constexpr std::uint32_t at = kSram + 0x300;
  std::vector<std::uint32_t> cells = {0x31, 0x32, 0x33, 0x34, 0x35, 0x36};
  for (bool read : {false, true}) {
    auto request = [&](BOOL& success) {
      success = FALSE;
      return read ? Memory->MemoryRead(0, cells.data(), at, std::int32_t(cells.size()), &success)
                  : Memory->MemoryWrite(0, cells.data(), at, std::int32_t(cells.size()), &success);
    };
    BOOL success = FALSE;
    const std::uint64_t calls = CallsOf([&] { ASSERT_EQ(S_OK, request(success)); });
    ASSERT_TRUE(success);
    for (std::uint64_t n = 1; n <= calls; ++n) {
      SCOPED_TRACE(testing::Message() << (read ? "read" : "write") << ", fault at call " << n << " of " << calls);
      HRESULT result = S_OK;
      {
        hostsim::HostCallFailure failure(n, hostsim::HostFault::Error);
        result = request(success);
      }
      if (FAILED(result)) {
        EXPECT_FALSE(success) << "result 0x" << std::hex << result << " with the success flag set";
      }
    }
  }
}

}  // namespace

}  // namespace jlink_test
