// The host's road through the loaded module: a driver from the export is lent
// the simulated board's debug device, asked for its status, and then reads and
// writes SRAM through IMemoryAccess and runs the core to a hardware breakpoint
// through dispatch identifiers only. The chip's back door is the reference.
#include "HostExports.h"
#include "ModuleCalls.h"
#include "SimHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using hostsim::CallModule;
namespace served = hostsim::served;

constexpr std::uint32_t kFlash = 0x08000000, kSram = 0x20000000;
constexpr std::uint32_t kCounter = 0x20000400;

// Counts to 100 in kCounter, then stays at kDone:
//   08000008  MOVS R0,#0
//   0800000A  LDR  R1,[PC,#16]   ; =kCounter
//   0800000C  ADDS R0,#1         ; loop
//   0800000E  STR  R0,[R1]
//   08000010  CMP  R0,#100
//   08000012  BNE  loop
//   08000014  MOVS R2,#1         ; done
//   08000016  B    .
constexpr std::uint32_t kProgram = 0x08000008, kDone = 0x08000014, kLiteral = 0x0800001C;

class LoadedModuleRoad : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    FModule = new hostsim::LoadedModule(TVK_MODULE_PATH);
    FKind = FModule->FindKind(hostsim::SimChipConfig::Stm32F103().DeviceName);
  }
  static void TearDownTestSuite() {
    delete FModule;
    FModule = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(FModule->Ready());
    ASSERT_LE(0, FKind);
    LoadProgram(Chip);

    Driver = FModule->Driver(FKind);
    ASSERT_NE(nullptr, Driver);
    ASSERT_EQ(true, CallModule(Driver, served::Driver_SetTovikDevice, {hostsim::ArgObject(Board->DeviceDispatch())}).Bool());
    if (!FStatusFirst) return;
    // The first status query sets the core up: its comparators reach the debug manager.
    ASSERT_EQ(true, CallModule(Driver, served::Driver_ProcessorIsRunning).Bool());
    ASSERT_EQ(6u, CallModule(Driver, served::DebugManager_GetHardBreakpointCount).Unsigned());
  }

  static void LoadProgram(hostsim::SimCortexM3& chip) {
    chip.LoadWords(kFlash, {0x20005000, kProgram | 1});
    chip.LoadHalfwords(kProgram, {0x2000, 0x4904, 0x3001, 0x6008, 0x2864, 0xD1FB, 0x2201, 0xE7FE});
    chip.LoadWords(kLiteral, {kCounter});
    chip.PowerOnReset();
  }

  void TearDown() override {
    if (Driver) CallModule(Driver, served::Driver_SetTovikDevice, {hostsim::ArgObject(nullptr)});
    EXPECT_EQ(std::vector<std::wstring>{}, Board->ProtocolErrors());
    EXPECT_EQ(Board->Channel().Opens(), Board->Channel().Closes());
  }

  std::optional<std::uint32_t> Register(std::int32_t index) {
    return CallModule(Driver, served::Driver_GetProcessorRegisterValue, {hostsim::ArgInt(index)}).Unsigned();
  }
  std::optional<std::uint32_t> ProgramCounter() {
    const std::optional<std::uint32_t> index = CallModule(Driver, served::Driver_GetRegisterIndex_PC).Unsigned();
    return index ? Register(std::int32_t(*index)) : std::nullopt;
  }
  // Polls the status as the host does, at most Polls times; the last answer.
  std::optional<bool> PausedWithin(int polls) {
    std::optional<bool> paused;
    for (int k = 0; k < polls && (paused = CallModule(Driver, served::Driver_ProcessorIsPaused).Bool()) == false; ++k) {
    }
    return paused;
  }
  std::vector<std::uint8_t> OnChip(std::uint32_t address, std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    EXPECT_TRUE(Chip.Peek(address, bytes));
    return bytes;
  }

  bool FStatusFirst = true;  // SetUp asks the status before the test does anything
  static hostsim::LoadedModule* FModule;
  static std::int32_t FKind;
  std::unique_ptr<hostsim::SimBoard> Board = hostsim::SimBoard::Stm32F103BehindBypass();
  hostsim::SimCortexM3& Chip = Board->Chip();
  IDispatch* Driver = nullptr;  // the module's; it counts no references
};
hostsim::LoadedModule* LoadedModuleRoad::FModule = nullptr;
std::int32_t LoadedModuleRoad::FKind = -1;

TEST_F(LoadedModuleRoad, MemoryAccessReadsAndWritesSramAsTheChipHoldsIt) {
  hostsim::IMemoryAccess* memory = hostsim::MemoryAccessOf(Driver);
  ASSERT_NE(nullptr, memory);
  std::vector<std::uint8_t> pattern(96);
  for (std::size_t k = 0; k < pattern.size(); ++k) pattern[k] = std::uint8_t(0x3C + 11 * k);
  ASSERT_TRUE(Chip.Load(kSram + 0x200, pattern));

  // Head bytes, tail bytes and middle words in every mix, and the short forms.
  struct Case {
    std::uint32_t Offset;
    std::int32_t Count;
  } cases[] = {{0x203, 37}, {0x201, 6}, {0x202, 9}, {0x204, 4}, {0x205, 4}, {0x206, 3}, {0x200, 64}, {0x20F, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "offset 0x" << std::hex << c.Offset << std::dec << ", " << c.Count << " bytes");
    const std::uint32_t address = kSram + c.Offset;
    std::vector<std::uint32_t> cells(std::size_t(c.Count), 0xFFFFFFFF);
    BOOL success = FALSE;
    ASSERT_EQ(S_OK, memory->MemoryRead(0, cells.data(), address, c.Count, &success));
    EXPECT_TRUE(success);
    const std::vector<std::uint8_t> before = OnChip(address, cells.size());
    EXPECT_EQ(std::vector<std::uint32_t>(before.begin(), before.end()), cells);

    // Written complemented; the bytes on either side stay as they were.
    for (std::uint32_t& cell : cells) cell = ~cell & 0xFF;
    const std::vector<std::uint8_t> around = OnChip(address - 1, cells.size() + 2);
    success = FALSE;
    ASSERT_EQ(S_OK, memory->MemoryWrite(0, cells.data(), address, c.Count, &success));
    EXPECT_TRUE(success);
    std::vector<std::uint8_t> expected = around;
    for (std::size_t k = 0; k < cells.size(); ++k) expected[k + 1] = std::uint8_t(cells[k]);
    EXPECT_EQ(expected, OnChip(address - 1, cells.size() + 2));

    std::vector<std::uint32_t> back(cells.size(), 0xFFFFFFFF);
    success = FALSE;
    ASSERT_EQ(S_OK, memory->MemoryRead(0, back.data(), address, c.Count, &success));
    EXPECT_TRUE(success);
    EXPECT_EQ(cells, back);
    ASSERT_TRUE(Chip.Load(kSram + 0x200, pattern));
  }
  memory->Release();
}

TEST_F(LoadedModuleRoad, TheCoreRunsToAHardwareBreakpointSetThroughTheDriver) {
  ASSERT_EQ(S_OK, CallModule(Driver, served::Driver_PauseProcessor).Result);
  ASSERT_EQ(true, PausedWithin(1));

  // The debug manager's identifiers reach it through the driver.
  hostsim::ModuleAnswer lent = CallModule(Driver, served::DebugManager_GetNewHardBreakpoint);
  IDispatch* breakpoint = lent.Object();
  ASSERT_NE(nullptr, breakpoint);
  EXPECT_EQ(S_OK, CallModule(breakpoint, served::Breakpoint_SetAddress, {hostsim::ArgInt64(kDone)}).Result);
  EXPECT_EQ(true, CallModule(breakpoint, served::Breakpoint_Enable).Bool());
  EXPECT_EQ(1u, CallModule(Driver, served::DebugManager_GetAllocatedHardBreakPointCount).Unsigned());
  EXPECT_EQ(0x48000015u, Chip.FpComparator(0));  // lower halfword of 0x08000014, enabled

  // From a reset at the vector table's entry, the program counts to 100 and stops.
  ASSERT_EQ(S_OK, CallModule(Driver, served::Driver_ResetProcessor).Result);
  EXPECT_EQ(true, CallModule(Driver, served::Driver_ProcessorIsReset).Bool());
  EXPECT_EQ(kProgram, ProgramCounter());
  EXPECT_EQ(0x20005000u, Register(13));
  ASSERT_EQ(S_OK, CallModule(Driver, served::Driver_ContinueProcessor).Result);
  ASSERT_EQ(true, PausedWithin(1000));
  EXPECT_EQ(kDone, ProgramCounter());
  EXPECT_EQ(100u, Register(0));
  EXPECT_EQ(100u, Chip.PeekWord(kCounter));
  EXPECT_EQ(hostsim::SimStop::Comparator, Chip.LastStop());

  // Disabled and released, the comparator no longer stops the core.
  EXPECT_EQ(true, CallModule(breakpoint, served::Breakpoint_Disable).Bool());
  EXPECT_EQ(0u, Chip.FpComparator(0) & 1);
  EXPECT_EQ(S_OK,
            CallModule(Driver, served::DebugManager_ReleaseBreakpoint, {hostsim::ArgObject(breakpoint)}).Result);
  EXPECT_EQ(0u, CallModule(Driver, served::DebugManager_GetAllocatedHardBreakPointCount).Unsigned());
  ASSERT_EQ(S_OK, CallModule(Driver, served::Driver_ResetProcessor).Result);
  ASSERT_EQ(S_OK, CallModule(Driver, served::Driver_ContinueProcessor).Result);
  EXPECT_EQ(false, PausedWithin(50));
  EXPECT_FALSE(Chip.Halted());
  EXPECT_EQ(kDone + 2, Chip.CoreRegisterValue(hostsim::cm3::REG_PC));  // past it, at the closing branch
}

// A write whose bus stalls past the status check's re-reads (the debug port
// answering WAIT to them) fails. Once the port answers again, the next calls
// work as on a fresh driver: no reset is needed to read, write or ask the status.
TEST_F(LoadedModuleRoad, APortThatAnsweredWaitThroughAStatusCheckWorksOnceItAnswersAgain) {
  hostsim::IMemoryAccess* memory = hostsim::MemoryAccessOf(Driver);
  ASSERT_NE(nullptr, memory);
  std::uint32_t cells[4] = {0x11, 0x22, 0x33, 0x44};
  // A clean write, once more with the port's registers as they stay: its
  // data shifts end with the status check's two.
  struct Shifts {
    int Count = 0, WaitFrom = 0;
  };
  const auto shifts = std::make_shared<Shifts>();
  hostsim::SimJtagDp& dp = Board->Dp();
  Board->Channel().Before(hostsim::disp::JTagChannel_ShiftDRString, [shifts, &dp] {
    if (++shifts->Count == shifts->WaitFrom) dp.SetWaitScans(hostsim::SimJtagDp::kForever);
  });
  ASSERT_TRUE(hostsim::WriteMemory(memory, cells, kSram + 0x100, 4));
  shifts->Count = 0;
  ASSERT_TRUE(hostsim::WriteMemory(memory, cells, kSram + 0x100, 4));
  ASSERT_LE(4, shifts->Count);

  // The same write again, the port answering WAIT from the check on.
  shifts->WaitFrom = shifts->Count - 1;
  shifts->Count = 0;
  for (std::uint32_t& cell : cells) cell ^= 0xFF;
  EXPECT_FALSE(hostsim::WriteMemory(memory, cells, kSram + 0x100, 4));
  shifts->WaitFrom = 0;
  dp.SetWaitScans(0);

  const std::uint64_t resets = Chip.Resets();
  ASSERT_TRUE(Chip.LoadWords(kSram + 0x200, {0x89ABCDEF}));
  std::uint32_t read[4] = {};
  EXPECT_TRUE(hostsim::ReadMemory(memory, read, kSram + 0x200, 4));
  EXPECT_EQ((std::vector<std::uint32_t>{0xEF, 0xCD, 0xAB, 0x89}), std::vector<std::uint32_t>(read, read + 4));
  std::uint32_t word[4] = {0x01, 0x02, 0x03, 0x04};
  EXPECT_TRUE(hostsim::WriteMemory(memory, word, kSram + 0x204, 4));
  EXPECT_EQ(0x04030201u, Chip.PeekWord(kSram + 0x204));
  EXPECT_EQ(true, CallModule(Driver, served::Driver_ProcessorIsRunning).Bool());
  EXPECT_EQ(S_OK, CallModule(Driver, served::Driver_PauseProcessor).Result);
  EXPECT_EQ(true, CallModule(Driver, served::Driver_ProcessorIsPaused).Bool());
  EXPECT_EQ(resets, Chip.Resets());
  memory->Release();
}

// The host refusing the end of the driver's transaction, then the close of its
// channel, inside an operation: each refusal fails that operation, and the
// next one, the host healed, answers as before and makes what was refused:
// the host's transaction depth and channel count are as before them. The
// host's own close asked again after a refusal closes once.
TEST_F(LoadedModuleRoad, AnEndOrCloseTheHostRefusedIsMadeAtTheNextCall) {
  constexpr DISPID kTransactionEnd = 503676, kChannelClose = 503426;
  constexpr DISPID kOpenJtagChannel = 509025, kCloseJtagChannel = 509026;
  ASSERT_EQ(S_OK, CallModule(Driver, served::Driver_PauseProcessor).Result);
  hostsim::IMemoryAccess* memory = hostsim::MemoryAccessOf(Driver);
  ASSERT_NE(nullptr, memory);
  struct Operation {
    const char* Name;
    std::function<std::wstring()> Answer;  // "failed" when it failed
  };
  const auto text = [](const hostsim::ModuleAnswer& a, std::optional<std::uint32_t> value) {
    return FAILED(a.Result) ? std::wstring(L"failed") : std::to_wstring(value.value_or(0xDEAD));
  };
  const Operation operations[] = {
      {"register read",
       [&] {
         const hostsim::ModuleAnswer a = CallModule(Driver, served::Driver_GetProcessorRegisterValue, {hostsim::ArgInt(15)});
         return text(a, a.Unsigned());
       }},
      {"memory read",
       [&] {
         std::uint32_t cells[4] = {};
         BOOL success = FALSE;
         const HRESULT hr = memory->MemoryRead(0, cells, kFlash, 4, &success);
         return FAILED(hr) || !success ? std::wstring(L"failed") : std::to_wstring(cells[0] | cells[3] << 24);
       }},
      {"status",
       [&] {
         const hostsim::ModuleAnswer a = CallModule(Driver, served::Driver_ProcessorIsRunning);
         return text(a, a.Bool());
       }},
      {"pause", [&] { return text(CallModule(Driver, served::Driver_PauseProcessor), 0); }},
  };
  hostsim::SimTovikDevice& device = Board->Device();
  hostsim::SimJtagChannel& channel = Board->Channel();
  for (const Operation& op : operations) {
    SCOPED_TRACE(op.Name);
    const std::wstring answer = op.Answer();
    ASSERT_NE(L"failed", answer);
    for (DISPID refused : {kTransactionEnd, kChannelClose}) {
      SCOPED_TRACE(refused);
      const std::uint64_t failures = hostsim::FailedHostCalls();
      hostsim::FailNextHostCallOf(refused, hostsim::HostFault::Error);
      const std::wstring failed = op.Answer();
      hostsim::FailNextHostCallOf(refused, hostsim::HostFault::None);
      if (hostsim::FailedHostCalls() == failures) continue;  // the operation makes no such call
      EXPECT_EQ(L"failed", failed);
    }
    EXPECT_EQ(answer, op.Answer());
    EXPECT_EQ(0, device.TransactionDepth());
    EXPECT_EQ(channel.Opens(), channel.Closes());
  }
  memory->Release();

  // The host's own bracket: its close refused, then asked again.
  ASSERT_EQ(S_OK, CallModule(Driver, kOpenJtagChannel).Result);
  hostsim::FailNextHostCallOf(kChannelClose, hostsim::HostFault::Error);
  EXPECT_TRUE(FAILED(CallModule(Driver, kCloseJtagChannel).Result));
  EXPECT_EQ(S_OK, CallModule(Driver, kCloseJtagChannel).Result);
  EXPECT_EQ(channel.Opens(), channel.Closes());
}

// A driver set up on one board and lent another (halted by a driver of its
// own, its port then without power) answers as a fresh driver for the new
// board: the first status query powers the port and sets the core up, and
// registers come from the new core, the saved program counter too.
TEST_F(LoadedModuleRoad, ADriverLentAnotherBoardSetsItsCoreUp) {
  ASSERT_EQ(S_OK, CallModule(Driver, served::Driver_PauseProcessor).Result);
  ASSERT_EQ(Chip.CoreRegisterValue(hostsim::cm3::REG_PC), ProgramCounter());

  auto other = hostsim::SimBoard::Stm32F103BehindBypass();
  hostsim::SimCortexM3& next = other->Chip();
  LoadProgram(next);
  IDispatch* first = FModule->Driver(FKind);
  ASSERT_EQ(true, CallModule(first, served::Driver_SetTovikDevice, {hostsim::ArgObject(other->DeviceDispatch())}).Bool());
  ASSERT_EQ(S_OK, CallModule(first, served::Driver_PauseProcessor).Result);
  CallModule(first, served::Driver_SetTovikDevice, {hostsim::ArgObject(nullptr)});
  other->Dp().LosePower();  // nothing this driver learnt of its port holds
  ASSERT_TRUE(next.Halted());
  next.SetCoreRegisterValue(hostsim::cm3::REG_PC, kDone);
  next.SetCoreRegisterValue(4, 0x44444444);

  ASSERT_EQ(true, CallModule(Driver, served::Driver_SetTovikDevice, {hostsim::ArgObject(other->DeviceDispatch())}).Bool());
  EXPECT_EQ(true, CallModule(Driver, served::Driver_ProcessorIsPaused).Bool());
  EXPECT_EQ(0x44444444u, Register(4));
  EXPECT_EQ(kDone, ProgramCounter());
  EXPECT_EQ(6u, CallModule(Driver, served::DebugManager_GetHardBreakpointCount).Unsigned());
  CallModule(Driver, served::Driver_SetTovikDevice, {hostsim::ArgObject(nullptr)});
  EXPECT_EQ(std::vector<std::wstring>{}, other->ProtocolErrors());
  EXPECT_EQ(other->Channel().Opens(), other->Channel().Closes());
}

// Two drivers of the kind lent the same device, the host's calls on them
// interleaved: what either does on the port between two calls of the other
// (a status query, a register read, a memory read elsewhere) leaves the other
// reading and writing what its calls name, and answering what the chip holds.
TEST_F(LoadedModuleRoad, TwoDriversLentOneDeviceEachReachOnlyWhatItsCallsName) {
  IDispatch* other = FModule->Driver(FKind);
  ASSERT_NE(nullptr, other);
  ASSERT_NE(Driver, other);
  ASSERT_EQ(true, CallModule(other, served::Driver_SetTovikDevice, {hostsim::ArgObject(Board->DeviceDispatch())}).Bool());
  ASSERT_EQ(S_OK, CallModule(Driver, served::Driver_PauseProcessor).Result);
  hostsim::IMemoryAccess* memory = hostsim::MemoryAccessOf(Driver);
  hostsim::IMemoryAccess* otherMemory = hostsim::MemoryAccessOf(other);
  ASSERT_TRUE(memory && otherMemory);
  const std::vector<std::uint8_t> pattern = {0xA0, 0xA1, 0xA2, 0xA3, 0xB4, 0xB5, 0xB6, 0xB7};
  ASSERT_TRUE(Chip.Load(kSram + 0x100, pattern));
  const std::uint32_t at = kSram + 0x100;

  struct Between {
    const char* Name;
    std::function<void()> Call;
  };
  const Between rows[] = {
      {"status query", [&] { CallModule(other, served::Driver_ProcessorIsPaused); }},
      {"register read", [&] { CallModule(other, served::Driver_GetProcessorRegisterValue, {hostsim::ArgInt(4)}); }},
      {"memory read", [&] {
         std::uint32_t cells[4] = {};
         hostsim::ReadMemory(otherMemory, cells, kSram + 0x300, 4);
       }},
  };
  for (const Between& row : rows) {
    SCOPED_TRACE(row.Name);
    // Each call of the first driver follows one of the other's on the same port.
    std::uint32_t cells[8] = {};
    ASSERT_TRUE(hostsim::ReadMemory(memory, cells, at, 4));
    row.Call();
    std::fill(std::begin(cells), std::end(cells), 0xFFFFFFFF);
    Chip.StartBusLog();
    EXPECT_TRUE(hostsim::ReadMemory(memory, cells, at, 8));
    Chip.StopBusLog();
    EXPECT_EQ(std::vector<std::uint32_t>(pattern.begin(), pattern.end()), std::vector<std::uint32_t>(cells, cells + 8));
    EXPECT_EQ((std::vector<hostsim::SimBusAccess>{{at, 4, false, false}, {at + 4, 4, false, false}}), Chip.TakeBusLog());

    row.Call();
    ASSERT_EQ(true, CallModule(Driver, served::Driver_SetProcessorRegisterValue,
                               {hostsim::ArgInt(4), hostsim::ArgInt(0x12345678)}).Bool());
    EXPECT_EQ(0x12345678u, Chip.CoreRegisterValue(4));
    row.Call();
    EXPECT_EQ(0x12345678u, Register(4));
    EXPECT_EQ(pattern, OnChip(at, pattern.size()));
    Chip.SetCoreRegisterValue(4, 0);
  }
  CallModule(other, served::Driver_SetTovikDevice, {hostsim::ArgObject(nullptr)});
}

// A host that runs its messages while it answers a call of a scan (its
// polling, a memory view) calls the driver again in the middle of a memory
// request. Whenever that happens, the request still reaches only the bytes it
// names and answers success only when they hold what it moved; the nested
// call answers the truth or fails; and the request asked again works.
TEST_F(LoadedModuleRoad, DriverCallsTheHostRunsInsideAScanLeaveTheRequestItsBytes) {
  ASSERT_EQ(S_OK, CallModule(Driver, served::Driver_PauseProcessor).Result);
  hostsim::IMemoryAccess* memory = hostsim::MemoryAccessOf(Driver);
  ASSERT_NE(nullptr, memory);
  const std::uint32_t at = kSram + 0x501, elsewhere = kSram + 0x700;
  const std::vector<std::uint8_t> start = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17};
  const std::vector<std::uint8_t> other = {0x71, 0x72, 0x73, 0x74};
  Chip.SetCoreRegisterValue(4, 0x44444444);
  // Another board whose port's TAR was left elsewhere by a read of its own.
  auto another = hostsim::SimBoard::Stm32F103BehindBypass();
  LoadProgram(another->Chip());
  ASSERT_EQ(true, CallModule(Driver, served::Driver_SetTovikDevice, {hostsim::ArgObject(another->DeviceDispatch())}).Bool());
  std::uint32_t seen[4] = {};
  ASSERT_TRUE(hostsim::ReadMemory(memory, seen, elsewhere, 4));
  ASSERT_EQ(true, CallModule(Driver, served::Driver_SetTovikDevice, {hostsim::ArgObject(Board->DeviceDispatch())}).Bool());
  ASSERT_EQ(S_OK, CallModule(Driver, served::Driver_PauseProcessor).Result);
  another->Chip().StartBusLog();
  bool lentAnother = false;

  struct Nested {
    const char* Name;
    std::function<bool()> Call;  // false: a success that is not the truth
  };
  const Nested rows[] = {
      {"memory read elsewhere", [&] {
         std::uint32_t cells[4] = {};
         BOOL success = FALSE;
         const HRESULT hr = memory->MemoryRead(0, cells, elsewhere, 4, &success);
         return !(hr == S_OK && success) || std::vector<std::uint32_t>(cells, cells + 4) ==
                                                std::vector<std::uint32_t>(other.begin(), other.end());
       }},
      {"register read", [&] {
         const hostsim::ModuleAnswer r4 = CallModule(Driver, served::Driver_GetProcessorRegisterValue, {hostsim::ArgInt(4)});
         return r4.Result != S_OK || r4.Unsigned() == 0x44444444u;
       }},
      {"status query", [&] {
         const hostsim::ModuleAnswer paused = CallModule(Driver, served::Driver_ProcessorIsPaused);
         return paused.Result != S_OK || paused.Bool() == true;
       }},
      // Refused while the request runs, or taken without the rest of the
      // request following it there: the other board is not reached (its bus
      // log is checked below), and is given back before the request is asked
      // again.
      {"device replaced by another board's", [&] {
         lentAnother =
             CallModule(Driver, served::Driver_SetTovikDevice, {hostsim::ArgObject(another->DeviceDispatch())}).Result == S_OK;
         return true;
       }},
  };
  long calls = 0, inside = -1;
  const Nested* nested = nullptr;
  bool nestedTrue = true;
  Board->Device().Before(hostsim::disp::TovikDevice_GetJTagChannel, [&] {
    if (++calls == inside) nestedTrue = nested->Call();
  });
  for (const Nested& row : rows)
    for (const bool write : {false, true})
      for (long k = 1;; ++k) {
        SCOPED_TRACE(testing::Message() << row.Name << " inside channel request " << k << " of a "
                                        << (write ? "write" : "read"));
        ASSERT_TRUE(Chip.Load(at - 1, start));
        ASSERT_TRUE(Chip.Load(elsewhere, other));
        std::uint32_t cells[6] = {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6};
        if (!write) std::fill(std::begin(cells), std::end(cells), 0xFFFFFFFF);
        std::vector<std::uint8_t> moved(start.begin() + 1, start.end() - 1);
        if (write) moved = {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6};
        calls = 0;
        inside = k;
        nested = &row;
        nestedTrue = true;
        BOOL success = FALSE;
        Chip.StartBusLog();
        write ? memory->MemoryWrite(0, cells, at, 6, &success) : memory->MemoryRead(0, cells, at, 6, &success);
        Chip.StopBusLog();
        inside = -1;
        const bool reached = calls >= k;
        EXPECT_TRUE(nestedTrue);
        const std::vector<std::uint8_t> now = OnChip(at, 6);
        if (success) {
          EXPECT_EQ(moved, now);
          if (!write) {
            EXPECT_EQ(std::vector<std::uint32_t>(moved.begin(), moved.end()), std::vector<std::uint32_t>(cells, cells + 6));
          }
        }
        EXPECT_EQ(start.front(), OnChip(at - 1, 1)[0]);
        EXPECT_EQ(start.back(), OnChip(at + 6, 1)[0]);
        EXPECT_EQ(other, OnChip(elsewhere, other.size()));
        for (const hostsim::SimBusAccess& access : Chip.TakeBusLog()) {
          const bool named = access.Write == write && access.Address >= at && access.Address + access.Size <= at + 6;
          const bool nestedRead = !access.Write && access.Address >= elsewhere && access.Address + access.Size <= elsewhere + 4;
          const bool coreDebug = access.Address >= 0xE000EDF0 && access.Address < 0xE000EE00;
          EXPECT_TRUE(named || nestedRead || coreDebug)
              << (access.Write ? "W 0x" : "R 0x") << std::hex << access.Address << "/" << access.Size;
        }
        EXPECT_EQ(std::vector<hostsim::SimBusAccess>{}, another->Chip().TakeBusLog());
        if (std::exchange(lentAnother, false)) {
          ASSERT_EQ(true, CallModule(Driver, served::Driver_SetTovikDevice, {hostsim::ArgObject(Board->DeviceDispatch())}).Bool());
          ASSERT_EQ(S_OK, CallModule(Driver, served::Driver_PauseProcessor).Result);
        }
        success = FALSE;
        write ? memory->MemoryWrite(0, cells, at, 6, &success) : memory->MemoryRead(0, cells, at, 6, &success);
        EXPECT_TRUE(success);
        EXPECT_EQ(write ? moved : std::vector<std::uint8_t>(start.begin() + 1, start.end() - 1), OnChip(at, 6));
        if (!reached || HasFailure()) break;
      }
  another->Chip().StopBusLog();
  memory->Release();
}

// The host answers the calls the rack panel makes while it is put together
// (the device's channel, position, state and registers) and may run its
// messages inside any of them: the rack viewer released, the device withdrawn
// or the viewer asked for again from there. Nothing freed is touched, the
// viewer is made once, and what each call answers is what the driver holds.
TEST_F(LoadedModuleRoad, DriverCallsTheHostRunsWhileTheRackViewerIsMadeLeaveItWhole) {
  constexpr DISPID kCreateRackViewer = 503759, kGetRackViewer = 503760, kReleaseResources = 503812;
  const auto viewer = [&] { return CallModule(Driver, kGetRackViewer).Object(); };
  enum class Nested { Release, Withdraw, MakeAgain };
  long calls = 0, inside = -1;
  Nested nested = Nested::Release;
  HRESULT nestedResult = E_FAIL;
  IDispatch* viewInside = nullptr;
  for (const DISPID id : {hostsim::disp::TovikDevice_GetJTagChannel, hostsim::disp::TovikDevice_GetJTagIndex,
                          hostsim::disp::TovikDevice_GetStateText, hostsim::disp::TovikDevice_GetProcessorRegister_PC,
                          hostsim::disp::TovikDevice_GetProcessorRegister_SP, hostsim::disp::TovikDevice_GetDeviceName})
    Board->Device().Before(id, [&] {
      if (++calls != inside) return;
      switch (nested) {
        case Nested::Release: nestedResult = CallModule(Driver, kReleaseResources).Result; break;
        case Nested::Withdraw:
          nestedResult = CallModule(Driver, served::Driver_SetTovikDevice, {hostsim::ArgObject(nullptr)}).Result;
          break;
        case Nested::MakeAgain:
          nestedResult = CallModule(Driver, kCreateRackViewer).Result;
          viewInside = viewer();
          break;
      }
    });
  for (const Nested kind : {Nested::Release, Nested::Withdraw, Nested::MakeAgain})
    for (long k = 1;; ++k) {
      SCOPED_TRACE(testing::Message() << "nested call " << int(kind) << " inside host call " << k);
      calls = 0;
      inside = k;
      nested = kind;
      nestedResult = E_FAIL;
      viewInside = nullptr;
      const HRESULT made = CallModule(Driver, kCreateRackViewer).Result;
      inside = -1;
      const bool reached = calls >= k;
      IDispatch* const view = viewer();
      EXPECT_EQ(made == S_OK, view != nullptr);
      const bool withdrawn = kind == Nested::Withdraw && nestedResult == S_OK;
      EXPECT_EQ(withdrawn, CallModule(Driver, served::Driver_GetTovikDevice).Object() == nullptr);
      if (withdrawn) {
        EXPECT_EQ(nullptr, view);
      }
      if (viewInside) {
        EXPECT_EQ(viewInside, view);  // made once
      }
      // Released, the driver makes it afresh on its board.
      EXPECT_EQ(S_OK, CallModule(Driver, kReleaseResources).Result);
      EXPECT_EQ(nullptr, viewer());
      if (withdrawn) {
        ASSERT_EQ(true, CallModule(Driver, served::Driver_SetTovikDevice, {hostsim::ArgObject(Board->DeviceDispatch())}).Bool());
      }
      EXPECT_EQ(S_OK, CallModule(Driver, kCreateRackViewer).Result);
      EXPECT_NE(nullptr, viewer());
      EXPECT_EQ(S_OK, CallModule(Driver, kReleaseResources).Result);
      if (!reached || HasFailure()) break;
    }
}

// The comparators a driver handed over serve the board it is lent next: a
// hardware breakpoint enabled there before any status query reaches the new
// chip's comparator, whose port nobody has powered yet.
TEST_F(LoadedModuleRoad, AHardwareBreakpointOfADriverLentAnotherBoardReachesItsComparator) {
  auto other = hostsim::SimBoard::Stm32F103BehindBypass();
  LoadProgram(other->Chip());
  ASSERT_EQ(true, CallModule(Driver, served::Driver_SetTovikDevice, {hostsim::ArgObject(other->DeviceDispatch())}).Bool());
  const hostsim::ModuleAnswer lent = CallModule(Driver, served::DebugManager_GetNewHardBreakpoint);
  IDispatch* unit = lent.Object();
  ASSERT_NE(nullptr, unit);
  EXPECT_EQ(S_OK, CallModule(unit, served::Breakpoint_SetAddress, {hostsim::ArgInt64(kDone)}).Result);
  EXPECT_EQ(true, CallModule(unit, served::Breakpoint_Enable).Bool());
  std::vector<std::uint32_t> enabled;
  for (unsigned n = 0; n < hostsim::cm3::FP_NUM_CODE; ++n)
    if (other->Chip().FpComparator(n) & hostsim::cm3::FP_COMP_ENABLE) enabled.push_back(other->Chip().FpComparator(n));
  EXPECT_EQ(std::vector<std::uint32_t>{(kDone & 0x1FFFFFFC) | 0x40000000 | hostsim::cm3::FP_COMP_ENABLE}, enabled);
  EXPECT_EQ(true, CallModule(unit, served::Breakpoint_Disable).Bool());
  CallModule(Driver, served::Driver_SetTovikDevice, {hostsim::ArgObject(nullptr)});
  EXPECT_EQ(std::vector<std::wstring>{}, other->ProtocolErrors());
  EXPECT_EQ(other->Channel().Opens(), other->Channel().Closes());
}

// A host may ask anything first, before any status query: each operation
// must still reach the core, whose debug port nobody has powered yet.
struct FirstCall {
  const char* Name;
  bool Halted;  // the core stopped by a BKPT before the call, R5 = 0x66666666
  bool (*Run)(IDispatch* driver);
  void (*Did)(hostsim::SimCortexM3& chip);
};

void PrintTo(const FirstCall& call, std::ostream* out) { *out << call.Name; }

void ExpectStartRegisters(hostsim::SimCortexM3& chip) {
  EXPECT_TRUE(chip.Halted());
  for (unsigned r = 0; r <= 14; ++r) {
    if (r != 13) {
      EXPECT_EQ(0u, chip.CoreRegisterValue(r)) << "R" << r;
    }
  }
  EXPECT_EQ(0x01000000u, chip.CoreRegisterValue(hostsim::cm3::REG_XPSR));
  EXPECT_EQ(kProgram, chip.CoreRegisterValue(hostsim::cm3::REG_PC));
  EXPECT_EQ(0x20005000u, chip.CoreRegisterValue(hostsim::cm3::REG_SP));
}

void Scribble(hostsim::SimCortexM3& chip) {
  for (unsigned r = 0; r <= 12; ++r) chip.SetCoreRegisterValue(r, 0x11111111u * (r + 1));
  chip.SetCoreRegisterValue(14, 0x0800FFFF);
}

bool Served(IDispatch* driver, DISPID id) { return CallModule(driver, id).Result == S_OK; }

const FirstCall kFirstCalls[] = {
    {"RegisterReset", false, [](IDispatch* d) { return Served(d, served::Driver_ResetTovikRegisters); },
     ExpectStartRegisters},
    {"ProcessorReset", false, [](IDispatch* d) { return Served(d, served::Driver_ResetProcessor); },
     ExpectStartRegisters},
    {"Pause", false, [](IDispatch* d) { return Served(d, served::Driver_PauseProcessor); },
     [](hostsim::SimCortexM3& chip) { EXPECT_TRUE(chip.Halted()); }},
    {"Continue", true, [](IDispatch* d) { return Served(d, served::Driver_ContinueProcessor); },
     [](hostsim::SimCortexM3& chip) { EXPECT_FALSE(chip.Halted()); }},
    {"IsReset", true, [](IDispatch* d) { return CallModule(d, served::Driver_ProcessorIsReset).Bool() == false; },
     [](hostsim::SimCortexM3&) {}},
    {"SoftBreakpoint", false,
     [](IDispatch* d) {
       IDispatch* breakpoint = CallModule(d, served::DebugManager_GetNewSoftBreakpoint).Object();
       return breakpoint &&
              CallModule(breakpoint, served::Breakpoint_SetAddress, {hostsim::ArgInt64(kSram + 0x10)}).Result == S_OK &&
              CallModule(breakpoint, served::Breakpoint_Enable).Bool() == true;
     },
     [](hostsim::SimCortexM3& chip) { EXPECT_EQ(0xBE00u, chip.PeekWord(kSram + 0x10).value_or(0) & 0xFFFF); }},
    {"MemoryRead", false,
     [](IDispatch* d) {
       std::uint32_t cells[8] = {};
       return hostsim::ReadMemory(hostsim::MemoryAccessOf(d), cells, kFlash, 8) && cells[3] == 0x20 &&
              cells[4] == ((kProgram | 1) & 0xFF);
     },
     [](hostsim::SimCortexM3&) {}},
    {"MemoryWrite", false,
     [](IDispatch* d) {
       std::uint32_t cells[2] = {0xA5, 0x5A};
       return hostsim::WriteMemory(hostsim::MemoryAccessOf(d), cells, kSram + 0x300, 2);
     },
     [](hostsim::SimCortexM3& chip) {
       std::uint8_t bytes[2] = {};
       EXPECT_TRUE(chip.Peek(kSram + 0x300, bytes));
       EXPECT_EQ(0xA5, bytes[0]);
       EXPECT_EQ(0x5A, bytes[1]);
     }},
};

class FreshModuleDriver : public LoadedModuleRoad, public ::testing::WithParamInterface<FirstCall> {
protected:
  FreshModuleDriver() { FStatusFirst = false; }
};

TEST_P(FreshModuleDriver, TheFirstCallReachesTheCore) {
  const FirstCall& call = GetParam();
  Scribble(Chip);
  if (call.Halted) {
    Chip.HaltAtBreakpoint();
    Chip.SetCoreRegisterValue(5, 0x66666666);
  }
  EXPECT_TRUE(call.Run(Driver));
  call.Did(Chip);
}

INSTANTIATE_TEST_SUITE_P(Operations, FreshModuleDriver, ::testing::ValuesIn(kFirstCalls),
                         [](const ::testing::TestParamInfo<FirstCall>& info) { return std::string(info.param.Name); });

// A host call failing once, wherever in a fresh driver's register reset, fails
// that call only: asked again, the reset does all of its work.
TEST_F(LoadedModuleRoad, AFreshRegisterResetHealsAfterAFailedHostCall) {
  for (std::uint64_t n = 1;; ++n) {
    SCOPED_TRACE(testing::Message() << "host call " << n << " failing");
    ASSERT_LT(n, 5000u) << "the reset never ends";
    auto board = hostsim::SimBoard::Stm32F103BehindBypass();
    LoadProgram(board->Chip());
    Scribble(board->Chip());
    IDispatch* driver = FModule->Driver(FKind);
    ASSERT_NE(nullptr, driver);
    ASSERT_EQ(true, CallModule(driver, served::Driver_SetTovikDevice, {hostsim::ArgObject(board->DeviceDispatch())}).Bool());
    const std::uint64_t failed = hostsim::FailedHostCalls();
    {
      hostsim::HostCallFailure failure(n, hostsim::HostFault::Error);
      CallModule(driver, served::Driver_ResetTovikRegisters);
    }
    const bool reached = hostsim::FailedHostCalls() != failed;
    EXPECT_TRUE(Served(driver, served::Driver_ResetTovikRegisters));
    ExpectStartRegisters(board->Chip());
    CallModule(driver, served::Driver_SetTovikDevice, {hostsim::ArgObject(nullptr)});
    if (!reached || HasFailure()) break;
  }
}

}  // namespace
