// Run control through the device's control register (debug register 64 of the
// host device, which the simulated device echoes), transactions, and the
// register reset; nothing reaches the host without a device.
#include "FrameworkTest.h"

#include "HostExports.h"
#include "support/HostCall.h"

#include <cstdint>

#include <optional>

using namespace tvk;
namespace framework_test {
using namespace testsupport;

namespace {

constexpr DISPID kResetTovikRegisters = 503793, kSingleStep = 503794, kSubstitutionStep = 503795,
                 kResetProcessor = 503796, kPauseProcessor = 503797, kContinueProcessor = 503798,
                 kRunSteps = 503799, kIsPaused = 503800, kIsReset = 503801, kIsRunning = 503802;

const std::wstring kOpen = L"Open()", kClose = L"Close()", kRead = L"ReadDebugRegister(64,8)";
// Builds the log text of a register write, two hex digits at least: Write(0x54) gives
// WriteDebugRegister(64,8,0x54). Even eight digits make 35 characters, which fit the buffer with
// their terminator.
std::wstring Write(unsigned value) {
  wchar_t text[48];
  swprintf(text, 48, L"WriteDebugRegister(64,8,0x%02X)", value);
  return text;
}
// PauseProcessor from a register whose bits are all set: everything but
// DebugEnable, DebugRequest and the unused bit 6 is cleared.
std::vector<std::wstring> Pause() { return {kOpen, kRead, Write(0x54), kRead, kClose}; }

// Flattens the parts in order, so a sequence can hold all of Pause() in its middle, with the inner
// Open and Close that PauseProcessor makes while the outer channel is still open.
std::vector<std::wstring> Join(std::initializer_list<std::vector<std::wstring>> parts) {
  std::vector<std::wstring> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

class RunControl : public BoardTest {
protected:
  void SetUp() override {
    BoardTest::SetUp();
    Driver = MakeGenericDriver();
    Lend(*Driver);
  }
  DriverPtr<TTovikDriver> Driver;
};

TEST_F(RunControl, ControlRegisterWriteSequences) {
  struct Case {
    const char* Name;
    DISPID Id;
    std::optional<long> Arg;  // RunSteps' count
    // Set in the simulated device before the call. Starting from 0xFF shows which bits an
    // operation clears; the substitution step starts from 0x00 and shows which it sets.
    unsigned Initial;
    std::vector<std::wstring> Expected;
    unsigned Final;
  };
  // Pause keeps 0x54 of 0xFF. Reset then raises 0x20 and drops it again: 0x74, 0x54. Continue
  // clears 0x04, giving 0x50. A step sets 0x02 on the paused value, giving 0x56, and RunSteps
  // repeats that write once for each step, though the value does not change. A count of 0 or -2
  // writes no step and leaves the register paused at 0x54.
  const Case cases[] = {
      {"pause", kPauseProcessor, {}, 0xFF, Pause(), 0x54},
      {"reset", kResetProcessor, {}, 0xFF,
       Join({{kOpen}, Pause(), {Write(0x74), Write(0x54), kRead, kClose}}), 0x54},
      {"continue", kContinueProcessor, {}, 0xFF, {kOpen, kRead, Write(0x54), Write(0x50), kRead, kClose}, 0x50},
      {"step", kSingleStep, {}, 0xFF, Join({{kOpen}, Pause(), {kRead, Write(0x54), Write(0x56), kRead, kClose}}),
       0x56},
      {"RunSteps(0)", kRunSteps, 0, 0xFF, Join({{kOpen, kRead}, Pause(), {Write(0x54), kRead, kClose}}), 0x54},
      {"RunSteps(3)", kRunSteps, 3, 0xFF,
       Join({{kOpen, kRead}, Pause(), {Write(0x54), Write(0x56), Write(0x56), Write(0x56), kRead, kClose}}), 0x56},
      {"RunSteps(-2)", kRunSteps, -2, 0xFF, Join({{kOpen, kRead}, Pause(), {Write(0x54), kRead, kClose}}), 0x54},
      {"substitution step", kSubstitutionStep, {}, 0x00,
       {kOpen, kRead, Write(0x14), Write(0x15), Write(0x17), Write(0x14), kRead, kClose}, 0x14},
  };
  for (const Case& c : cases) {
    // Each case needs its own start value, since the device keeps what the case before wrote. The
    // logs are cleared after it, so that Calls() holds the operation alone.
    Board->Device().SetDebugRegister(64, c.Initial);
    ClearLogs();
    auto call = c.Arg ? Call(Driver.get(), c.Id, {I4(*c.Arg)}) : Call(Driver.get(), c.Id);
    EXPECT_EQ(S_OK, call.Hr) << c.Name;
    EXPECT_EQ(VT_EMPTY, call.Type()) << c.Name;
    EXPECT_EQ(c.Expected, Calls()) << c.Name;
    EXPECT_EQ(c.Final, Board->Device().DebugRegister(64)) << c.Name;
    // Every sequence reads the register again just before its last close, and the driver's value
    // must then agree with the device's.
    EXPECT_EQ(c.Final, Driver->ControlRegister()) << c.Name;
  }
  // Reset, step and RunSteps open the channel twice, once themselves and once inside the pause, so
  // each open needs its own close.
  EXPECT_EQ(Board->Channel().Opens(), Board->Channel().Closes());
}

TEST_F(RunControl, StateQueriesReadTheRegister) {
  struct Case {
    unsigned Register;
    bool Reset, Paused, Running;
    std::size_t RunningReads;  // reads ProcessorIsRunning makes
  };
  // Paused takes both 0x10 and 0x08: 0x18 is paused, while either bit alone counts as running.
  // Running means neither reset nor paused, so 0x3F is not running although it is paused too.
  const Case cases[] = {
      {0x20, true, false, false, 1},  // Reset: the pause state is not asked
      {0x3F, true, true, false, 1},
      {0x18, false, true, false, 2},  // DebugEnable and DebugAcknowledge
      {0x10, false, false, true, 2},
      {0x08, false, false, true, 2},
  };
  for (const Case& c : cases) {
    Board->Device().SetDebugRegister(64, c.Register);
    auto flag = [&](DISPID id) { return Call(Driver.get(), id).Result.Ptr()->boolVal != VARIANT_FALSE; };
    EXPECT_EQ(c.Reset, flag(kIsReset)) << c.Register;
    EXPECT_EQ(c.Paused, flag(kIsPaused)) << c.Register;
    // The reset and pause queries above also read the register; clearing here leaves the reads of
    // ProcessorIsRunning alone to be counted.
    ClearLogs();
    EXPECT_EQ(c.Running, flag(kIsRunning)) << c.Register;
    EXPECT_EQ(c.RunningReads, Board->Device().CallCount(hostsim::disp::TovikDevice_ReadDebugRegister)) << c.Register;
  }
}

TEST_F(RunControl, TransactionsAndTheRegisterReset) {
  Driver->TransactionBegin();
  Driver->TransactionEnd();
  // Begin leaves the channel open and End closes it, so the pair shares one Open and one Close. An
  // End left out would keep the channel open.
  EXPECT_EQ((std::vector<std::wstring>{kOpen, L"TransactionBegin()", L"TransactionEnd()", kClose}), Calls());
  ClearLogs();
  EXPECT_EQ(S_OK, Call(Driver.get(), kResetTovikRegisters).Hr);
  EXPECT_EQ((std::vector<std::wstring>{kOpen, L"ShiftIR(2,1)", kClose}), Calls());
  EXPECT_EQ(std::vector<std::wstring>{}, Board->ProtocolErrors());
}

TEST_F(RunControl, WithoutADeviceOperationsFailAndNothingIsCalled) {
  auto unlent = MakeGenericDriver();
  for (DISPID id : {kSingleStep, kSubstitutionStep, kResetProcessor, kPauseProcessor, kContinueProcessor, kIsPaused,
                    kIsReset, kIsRunning})
    EXPECT_EQ(kE_UNEXPECTED, Call(unlent.get(), id).Hr) << id;
  EXPECT_EQ(kE_UNEXPECTED, Call(unlent.get(), kRunSteps, {I4(2)}).Hr);
  // Called directly, these two report the missing device by an exception, whereas the operations
  // above answer a failure code through dispatch.
  EXPECT_THROW(unlent->TransactionBegin(), Exception);
  EXPECT_THROW(unlent->ReadControlRegister(), Exception);
  EXPECT_EQ(S_OK, Call(unlent.get(), kResetTovikRegisters).Hr);  // no channel: nothing to do
  EXPECT_EQ(0u, HostCallCount());
}

// Each host call of a run-control operation or query failing once in turn
// (an error answered, or raised): the operation fails and closes the channel
// it opened; only a close the host itself refused stays owed, and the next
// clean call settles it.
TEST_F(RunControl, AHostCallFailingInsideAnOperationClosesItsChannel) {
  struct Row {
    const char* Name;
    DISPID Id;
    std::optional<long> Arg;
  };
  const Row rows[] = {
      {"register reset", kResetTovikRegisters, {}}, {"reset", kResetProcessor, {}},
      {"pause", kPauseProcessor, {}},               {"continue", kContinueProcessor, {}},
      {"step", kSingleStep, {}},                    {"RunSteps(2)", kRunSteps, 2},
      {"substitution step", kSubstitutionStep, {}}, {"paused?", kIsPaused, {}},
      {"reset?", kIsReset, {}},                     {"running?", kIsRunning, {}},
  };
  const auto leftOpen = [&] { return long(Board->Channel().Opens()) - long(Board->Channel().Closes()); };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    const auto run = [&] { return row.Arg ? Call(Driver.get(), row.Id, {I4(*row.Arg)}) : Call(Driver.get(), row.Id); };
    // k is the host call to fail, counted from 1. The loop has no fixed end: it stops at the first
    // k beyond the calls the operation makes, when neither kind of fault met a call to hit.
    for (std::uint64_t k = 1;; ++k) {
      bool failedOne = false;
      for (const hostsim::HostFault fault : {hostsim::HostFault::Error, hostsim::HostFault::Raise}) {
        // Both faults start from the same register value, whatever the run before wrote. With 0x18
        // the reset bit is clear, so ProcessorIsRunning goes on to its second read and that call
        // is failed in its turn too.
        Board->Device().SetDebugRegister(64, 0x18);
        hostsim::RecordHostCalls(true);
        HRESULT hr = S_OK;
        {
          // The fault is armed for this block only; the clean run further down must not meet it.
          hostsim::HostCallFailure failure(k, fault);
          hr = run().Hr;
        }
        const std::vector<DISPID> calls = hostsim::RecordedHostCalls();
        hostsim::RecordHostCalls(false);
        // Fewer than k calls were made, so nothing failed and there is no failure to check.
        if (k > calls.size()) continue;
        failedOne = true;
        SCOPED_TRACE(testing::Message() << "host call " << k << " (" << calls[k - 1] << ") fault " << int(fault));
        EXPECT_EQ(kE_UNEXPECTED, hr);
        // If the failed call was the Close, the channel is still open and the count is 1. After a
        // failure anywhere else the operation has closed it, and the count is 0.
        EXPECT_EQ(calls[k - 1] == hostsim::disp::JTagChannel_Close ? 1 : 0, leftOpen());
        EXPECT_EQ(S_OK, run().Hr);
        // The next round counts from zero open channels, so a channel still open here ends the
        // test instead of upsetting every later count.
        ASSERT_EQ(0, leftOpen());
      }
      if (!failedOne) break;
    }
  }
}

// A level that replaces PauseProcessor changes every sequence built on it.
class TOwnPause : public TTovikDriver {
public:
  TOwnPause() : TTovikDriver(L".EDN") {}
  // Makes no host call, so whatever the log shows comes from the sequence around the pause.
  HRESULT PauseProcessor() override {
    ++Pauses;
    return Result;
  }
  int Pauses = 0;
  HRESULT Result = S_OK;
};

TEST_F(RunControl, SequencesUseTheLevelsPause) {
  auto driver = MakeDriver<TOwnPause>();
  Lend(*driver);
  EXPECT_EQ(S_OK, Call(driver.get(), kResetProcessor).Hr);
  EXPECT_EQ(S_OK, Call(driver.get(), kSingleStep).Hr);
  EXPECT_EQ(S_OK, Call(driver.get(), kRunSteps, {I4(1)}).Hr);
  // Reset, single step and RunSteps(1) each pause once, through the override.
  EXPECT_EQ(3, driver->Pauses);
  // Its failure ends the sequence there.
  driver->Result = HRESULT(0x80004005);
  ClearLogs();
  EXPECT_EQ(kE_UNEXPECTED, Call(driver.get(), kResetProcessor).Hr);
  // The outer channel was opened before the pause failed and is closed all the same, with no
  // register read or write between. The caller sees kE_UNEXPECTED, not the code the override
  // returned.
  EXPECT_EQ((std::vector<std::wstring>{kOpen, kClose}), Calls());
}

}  // namespace

}  // namespace framework_test
