// The module's driver class with the Cortex-M3 level in its chain, driven
// through its dispatch interface and IMemoryAccess as the host drives it,
// against the simulated STM32F103.
#include "CortexM3Fixture.h"

#include "Device_ST_CortexM3_Data.h"
#include "Tarnwell_Driver.h"
#include "support/HostCall.h"

#include <climits>
#include <functional>
#include <optional>

namespace cortexm3_test {
using namespace testsupport;

namespace {

constexpr DISPID kResetRegisters = 503793, kSingleStep = 503794, kReset = 503796, kPause = 503797, kContinue = 503798;
constexpr DISPID kIsPaused = 503800, kIsReset = 503801, kIsRunning = 503802, kRegisterValue = 503767;
constexpr DISPID kInitWatchPoints = 509046, kGetNewHardBreakpoint = 503949, kGetNewSoftBreakpoint = 503950;
constexpr DISPID kReadHalfWord = 509034, kWriteHalfWord = 509037, kReadWord = 509035, kWriteWord = 509038;
constexpr DISPID kSetRegisterValue = 503766, kSetRegisterWide = 503807, kRegisterWide = 503808;
constexpr DISPID kTranslateVirtualAddress = 509048;
constexpr std::int32_t kLC = 29;  // the register the host shows as the program counter

bool Bool(const TCall& call) { return call.Hr == S_OK && call.Type() == VT_BOOL && call.Result.Ptr()->boolVal; }

class CortexM3Driver : public ::testing::Test {
protected:
  CortexM3Driver() {
    tvk::DispatchFixStartup();
    EXPECT_TRUE(tvk::DeviceDataUnitStartup());
    Chip.LoadWords(kFlash, {kInitialSp, kResetVector});
    Chip.LoadHalfwords(kProgram, {0x2000, 0x3001, 0xE7FD});
    Chip.PowerOnReset();
    Driver.reset(tvk::New<tvk::TCortexM3>(0));
    bool lent = false;
    EXPECT_EQ(S_OK, Driver->SetTovikDevice(tvk::ITovikDevice(Board->DeviceDispatch()), lent));
    EXPECT_TRUE(lent);
  }
  ~CortexM3Driver() override {
    EXPECT_TRUE(Board->ProtocolErrors().empty());
    EXPECT_EQ(Board->Channel().Opens(), Board->Channel().Closes());
  }

  IDispatch* D() { return static_cast<IDispatch*>(Driver.get()); }
  std::int32_t HardBreakpoints() { return Driver->DeviceDebugManager().GetHardBreakpointCount(); }
  std::uint32_t Register(std::int32_t index) { return std::uint32_t(Call(D(), kRegisterValue, {I4(index)}).Int()); }

  std::unique_ptr<SimBoard> Board = SimBoard::Stm32F103BehindBypass();
  SimCortexM3& Chip = Board->Chip();
  std::unique_ptr<tvk::TCortexM3> Driver;
};

TEST_F(CortexM3Driver, TheHostsRoadFromTheFirstStatusQueryToAHardwareBreakpoint) {
  // A memory read before the first status query sets nothing up.
  tvk::IMemoryAccess* memory = nullptr;
  ASSERT_EQ(S_OK, Driver->QueryInterface(tvk::IID_IMemoryAccess, reinterpret_cast<void**>(&memory)));
  std::uint32_t cells[10] = {};
  BOOL success = FALSE;
  EXPECT_EQ(S_OK, memory->MemoryRead(0, cells, kSram, 4, &success));
  EXPECT_FALSE(Driver->Core().Initialized());
  EXPECT_EQ(0, HardBreakpoints());

  // The status query does; the host's watchpoint set-up adds no comparator twice.
  EXPECT_TRUE(Bool(Call(D(), kIsRunning)));
  EXPECT_TRUE(Driver->Core().Initialized());
  EXPECT_EQ(6, HardBreakpoints());
  EXPECT_EQ(S_OK, Call(D(), kInitWatchPoints).Hr);
  EXPECT_EQ(S_OK, Call(D(), kInitWatchPoints).Hr);
  EXPECT_EQ(6, HardBreakpoints());

  EXPECT_EQ(S_OK, Call(D(), kPause).Hr);
  EXPECT_TRUE(Chip.Halted());
  EXPECT_TRUE(Bool(Call(D(), kIsPaused)));

  EXPECT_EQ(S_OK, Call(D(), kReset).Hr);
  EXPECT_TRUE(Bool(Call(D(), kIsReset)));
  EXPECT_EQ(kProgram, Register(kLC));
  EXPECT_EQ(kInitialSp, Register(13));
  EXPECT_EQ(S_OK, Call(D(), kSingleStep).Hr);
  EXPECT_EQ(kLoop, Register(kLC));
  EXPECT_FALSE(Bool(Call(D(), kIsReset)));

  // Ten bytes across words, written and read back through the memory interface.
  const std::uint32_t bytes[10] = {0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87, 0x98, 0xA9};
  std::copy(std::begin(bytes), std::end(bytes), cells);
  EXPECT_EQ(S_OK, memory->MemoryWrite(0, cells, kSram + 3, 10, &success));
  EXPECT_TRUE(success);
  std::uint8_t onChip[10] = {};
  ASSERT_TRUE(Chip.Peek(kSram + 3, onChip));
  for (int k = 0; k < 10; ++k) EXPECT_EQ(bytes[k], onChip[k]) << k;
  std::fill(std::begin(cells), std::end(cells), 0u);
  EXPECT_EQ(S_OK, memory->MemoryRead(0, cells, kSram + 3, 10, &success));
  EXPECT_TRUE(success);
  EXPECT_TRUE(std::equal(std::begin(bytes), std::end(bytes), cells));

  // A hardware breakpoint from the debug manager stops the running core.
  TCall lent = Call(Driver->DeviceDebugManager().ToPointer(), kGetNewHardBreakpoint);
  ASSERT_NE(nullptr, lent.Dispatch());
  const tvk::ISoftBreakpoint breakpoint(lent.Dispatch());
  breakpoint.SetAddress(kBranch);
  EXPECT_TRUE(breakpoint.Enable());
  EXPECT_EQ(0x4800000Du, Chip.FpComparator(0));
  EXPECT_EQ(S_OK, Call(D(), kContinue).Hr);
  EXPECT_TRUE(Bool(Call(D(), kIsPaused)));
  EXPECT_EQ(SimStop::Comparator, Chip.LastStop());
  EXPECT_EQ(kBranch, Register(kLC));
}

// A transfer that failed at the port is reported, also one whose sticky
// error could be cleared (an unmapped address): it reads zeros and is no success.
TEST_F(CortexM3Driver, MemoryReadAndWriteReportATransferThatFailed) {
  tvk::IMemoryAccess* memory = nullptr;
  ASSERT_EQ(S_OK, Driver->QueryInterface(tvk::IID_IMemoryAccess, reinterpret_cast<void**>(&memory)));
  ASSERT_FALSE(Bool(Call(D(), kIsPaused)));  // sets the core up
  ASSERT_TRUE(Chip.LoadWords(kSram, {0x44332211}));
  struct Case {
    const char* Name;
    std::function<void(SimBoard&)> Arrange, Restore;
    std::uint32_t Address;
    bool Success;
    std::uint32_t FirstCell;
  } cases[] = {
      {"SRAM", [](SimBoard&) {}, [](SimBoard&) {}, kSram, true, 0x11},
      {"unmapped address", [](SimBoard&) {}, [](SimBoard&) {}, 0x30000000, false, 0},
      {"no channel", [](SimBoard& b) { b.Device().SetChannelPresent(false); },
       [](SimBoard& b) { b.Device().SetChannelPresent(true); }, kSram, false, 0},
      {"debug port answering WAIT", [](SimBoard& b) { b.Dp().SetWaitScans(SimJtagDp::kForever); },
       [](SimBoard& b) { b.Dp().SetWaitScans(0); }, kSram, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    c.Arrange(*Board);
    std::uint32_t cells[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    BOOL success = !c.Success;
    EXPECT_EQ(S_OK, memory->MemoryRead(0, cells, c.Address, 4, &success));
    EXPECT_EQ(c.Success, success != FALSE);
    EXPECT_EQ(c.FirstCell, cells[0]);
    success = !c.Success;
    EXPECT_EQ(S_OK, memory->MemoryWrite(0, cells, c.Address, 4, &success));
    EXPECT_EQ(c.Success, success != FALSE);
    c.Restore(*Board);
    // A reset clears what a port that stopped answering latched.
    EXPECT_EQ(S_OK, Call(D(), kReset).Hr);
  }
}

// A block at an address below 0 or at 2^32 and above is refused before any
// scan, by the driver's block calls as by the host's memory interface: its
// low 32 bits are another address, whose memory stays as it was.
TEST_F(CortexM3Driver, ABlockOutsideTheAddressSpaceIsRefusedBeforeAnyScan) {
  tvk::IMemoryAccess* memory = nullptr;
  ASSERT_EQ(S_OK, Driver->QueryInterface(tvk::IID_IMemoryAccess, reinterpret_cast<void**>(&memory)));
  ASSERT_FALSE(Bool(Call(D(), kIsPaused)));  // sets the core up
  using Block = std::function<bool(std::int64_t, std::uint32_t*)>;  // true: done
  tvk::TCortexM3& d = *Driver;
  const struct {
    const char* Name;
    Block Run;
  } calls[] = {
      {"MemoryRead", [&](std::int64_t a, std::uint32_t* c) {
         BOOL success = TRUE;
         return memory->MemoryRead(0, c, a, 8, &success) == S_OK && success;
       }},
      {"MemoryWrite", [&](std::int64_t a, std::uint32_t* c) {
         BOOL success = TRUE;
         return memory->MemoryWrite(0, c, a, 8, &success) == S_OK && success;
       }},
      {"ReadMainMemory", [&](std::int64_t a, std::uint32_t* c) { return d.ReadMainMemory(c, a, 8) == S_OK; }},
      {"WriteMainMemory", [&](std::int64_t a, std::uint32_t* c) { return d.WriteMainMemory(c, a, 8) == S_OK; }},
      {"ReadBytes", [&](std::int64_t a, std::uint32_t* c) { return d.ReadBytes(c, 0, a, 8) == S_OK; }},
      {"WriteBytes", [&](std::int64_t a, std::uint32_t* c) { return d.WriteBytes(c, 0, a, 8) == S_OK; }},
      {"ReadWords", [&](std::int64_t a, std::uint32_t* c) { return d.ReadWords(c, 0, a, 8) == S_OK; }},
      {"WriteWords", [&](std::int64_t a, std::uint32_t* c) { return d.WriteWords(c, 0, a, 8) == S_OK; }},
  };
  const std::uint32_t target = kSram + 0x1000;
  const std::int64_t addresses[] = {0x100000000ll + target, 0x7FFFFFFF00000000ll + target,
                                    -0x100000000ll + target};
  ASSERT_TRUE(Chip.LoadWords(target, {0x44332211, 0x88776655}));
  for (const auto& call : calls) {
    for (std::int64_t address : addresses) {
      SCOPED_TRACE(testing::Message() << call.Name << " at 0x" << std::hex << address);
      std::uint32_t cells[8] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7};
      const std::uint64_t scans = Board->Counters().DrScans;
      EXPECT_FALSE(call.Run(address, cells));
      EXPECT_EQ(scans, Board->Counters().DrScans);
      EXPECT_EQ(0xA0u, cells[0]);
      EXPECT_EQ(std::optional<std::uint32_t>(0x44332211), Chip.PeekWord(target));
      EXPECT_EQ(std::optional<std::uint32_t>(0x88776655), Chip.PeekWord(target + 4));
    }
  }
  memory->Release();
}

// A halfword at an odd address has no lane pair in the word, and a word at an
// address that is not a multiple of 4 lies across two words: each is read as
// its bytes from the address on, in the target's (little-endian) order, and
// written on exactly those bytes, also where they run into the next word. The
// bytes around them stay.
TEST_F(CortexM3Driver, AnUnalignedHalfwordOrWordIsItsOwnBytesAndNoOther) {
  ASSERT_FALSE(Bool(Call(D(), kIsPaused)));  // sets the core up
  const std::vector<std::uint8_t> ram = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
  struct Case {
    DISPID ReadId, WriteId;
    std::uint32_t Offset;
    std::uint32_t Read;
    std::uint32_t Value;
    std::vector<std::uint8_t> Written;  // after Value is written there
  } cases[] = {
      {kReadHalfWord, kWriteHalfWord, 1, 0x3322, 0xBEEF, {0x11, 0xEF, 0xBE, 0x44, 0x55, 0x66, 0x77, 0x88}},
      {kReadHalfWord, kWriteHalfWord, 3, 0x5544, 0xBEEF, {0x11, 0x22, 0x33, 0xEF, 0xBE, 0x66, 0x77, 0x88}},
      {kReadHalfWord, kWriteHalfWord, 2, 0x4433, 0xBEEF, {0x11, 0x22, 0xEF, 0xBE, 0x55, 0x66, 0x77, 0x88}},
      {kReadWord, kWriteWord, 1, 0x55443322, 0xAABBCCDD, {0x11, 0xDD, 0xCC, 0xBB, 0xAA, 0x66, 0x77, 0x88}},
      {kReadWord, kWriteWord, 2, 0x66554433, 0xAABBCCDD, {0x11, 0x22, 0xDD, 0xCC, 0xBB, 0xAA, 0x77, 0x88}},
      {kReadWord, kWriteWord, 3, 0x77665544, 0xAABBCCDD, {0x11, 0x22, 0x33, 0xDD, 0xCC, 0xBB, 0xAA, 0x88}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.ReadId == kReadWord ? "word at +" : "halfword at +") << c.Offset);
    ASSERT_TRUE(Chip.Load(kSram, ram));
    const TCall read = Call(D(), c.ReadId, {I4(kSram + c.Offset)});
    EXPECT_EQ(S_OK, read.Hr);
    EXPECT_EQ(c.Read, std::uint32_t(read.Int()));
    EXPECT_EQ(S_OK, Call(D(), c.WriteId, {I4(kSram + c.Offset), I4(long(c.Value))}).Hr);
    std::vector<std::uint8_t> onChip(ram.size());
    ASSERT_TRUE(Chip.Peek(kSram, onChip));
    EXPECT_EQ(c.Written, onChip);
    EXPECT_EQ(c.Value, std::uint32_t(Call(D(), c.ReadId, {I4(kSram + c.Offset)}).Int()));
  }
}

// A core register moves only when the core says it moved it: a running core
// moves none, so a read fails (no value from the transfer register) and a
// write answers false and changes nothing, DCRDR kept. Halted, both work.
TEST_F(CortexM3Driver, ARunningCoresRegistersAreNeitherReadNorWritten) {
  ASSERT_TRUE(Bool(Call(D(), kIsRunning)));  // sets the core up
  Chip.SetInstructionsPerPoll(0);            // the program would change R0 meanwhile
  Chip.SetCoreRegisterValue(0, 0x100);
  Chip.SetCoreRegisterValue(1, 0x111);
  const std::uint32_t held = Chip.Dcrdr();

  const TCall write = Call(D(), kSetRegisterValue, {I4(0), I4(0x55)});
  EXPECT_EQ(S_OK, write.Hr);
  EXPECT_FALSE(Bool(write));
  EXPECT_EQ(0x100u, Chip.CoreRegisterValue(0));
  EXPECT_EQ(held, Chip.Dcrdr());
  EXPECT_EQ(tvk::kE_UNEXPECTED, Call(D(), kRegisterValue, {I4(1)}).Hr);
  EXPECT_EQ(held, Chip.Dcrdr());
  EXPECT_FALSE(Chip.Halted());

  ASSERT_EQ(S_OK, Call(D(), kPause).Hr);
  ASSERT_TRUE(Chip.Halted());
  EXPECT_TRUE(Bool(Call(D(), kSetRegisterValue, {I4(0), I4(0x55)})));
  EXPECT_EQ(0x55u, Chip.CoreRegisterValue(0));
  const TCall read = Call(D(), kRegisterValue, {I4(1)});
  EXPECT_EQ(S_OK, read.Hr);
  EXPECT_EQ(0x111u, std::uint32_t(read.Int()));
}

// The parts of xPSR and of CONTROL/FAULTMASK/BASEPRI/PRIMASK that the host
// reads on their own show what the core holds, however the word changed
// since the host last read it whole.
TEST_F(CortexM3Driver, EachPartOfAStatusWordShowsWhatTheCoreHoldsNow) {
  ASSERT_FALSE(Bool(Call(D(), kIsPaused)));  // sets the core up
  ASSERT_EQ(S_OK, Call(D(), kPause).Hr);
  Chip.SetCoreRegisterValue(cm3::REG_XPSR, 0xA1000023);
  Chip.SetCoreRegisterValue(cm3::REG_SPECIAL, 0x01000080);
  // The part's value from the word the core holds.
  const auto truth = [this](std::int32_t index) -> std::uint32_t {
    const std::uint32_t x = Chip.CoreRegisterValue(cm3::REG_XPSR), c = Chip.CoreRegisterValue(cm3::REG_SPECIAL);
    switch (index) {
      case 17: return x & 0xF8000000;
      case 19: return x & 0x1FF;
      case 21: return c >> 24;
      case 23: return (c >> 8) & 0xFF;
      case 24: return c & 0xFF;
      case 27: return (((x >> 25) & 3) << 6) | ((x >> 10) & 0x3F);
      default: return (x >> 24) & 1;  // 28: TBIT
    }
  };
  const std::int32_t parts[] = {17, 19, 21, 23, 24, 27, 28};
  for (std::int32_t index : parts) EXPECT_EQ(truth(index), Register(index)) << index;

  struct Change {
    const char* Name;
    std::function<void()> Make;
  } const changes[] = {
      {"the program changed them, then halted",
       [&] {
         ASSERT_EQ(S_OK, Call(D(), kContinue).Hr);
         Chip.SetCoreRegisterValue(cm3::REG_SPECIAL, 0x00000001);
         Chip.SetCoreRegisterValue(cm3::REG_XPSR, 0x61000011);
         ASSERT_EQ(S_OK, Call(D(), kPause).Hr);
       }},
      {"the registers reset", [&] { ASSERT_EQ(S_OK, Call(D(), kResetRegisters).Hr); }},
      {"the processor reset",
       [&] {
         Chip.SetCoreRegisterValue(cm3::REG_SPECIAL, 0x00004001);
         ASSERT_EQ(S_OK, Call(D(), kReset).Hr);
       }},
      {"a step", [&] { ASSERT_EQ(S_OK, Call(D(), kSingleStep).Hr); }},
      {"a write the core keeps only part of",
       [&] { ASSERT_TRUE(Bool(Call(D(), kSetRegisterValue, {I4(24), I4(0xFF)}))); }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.Name);
    change.Make();
    for (std::int32_t index : parts) EXPECT_EQ(truth(index), Register(index)) << index;
  }
}

// On the debug port as through a probe, a software breakpoint whose remove
// failed (here: the port could not be reached) stays enabled with the
// instruction it replaced, and the next Disable puts that instruction back.
TEST_F(CortexM3Driver, ASoftBreakpointWhoseRemoveFailedIsRemovedByTheNextDisable) {
  ASSERT_FALSE(Bool(Call(D(), kIsPaused)));  // sets the core up
  ASSERT_EQ(S_OK, Call(D(), kPause).Hr);
  ASSERT_TRUE(Chip.LoadHalfwords(kSram + 0x10, {0x4770, 0xBF00}));
  TCall made = Call(Driver->DeviceDebugManager().ToPointer(), kGetNewSoftBreakpoint);
  ASSERT_NE(nullptr, made.Dispatch());
  const tvk::ISoftBreakpoint breakpoint(made.Dispatch());
  breakpoint.SetAddress(kSram + 0x10);
  ASSERT_TRUE(breakpoint.Enable());
  const std::optional<std::uint32_t> planted = Chip.PeekWord(kSram + 0x10);
  ASSERT_NE(0xBF004770u, planted);

  Board->Device().SetChannelPresent(false);
  EXPECT_FALSE(breakpoint.Disable());
  Board->Device().SetChannelPresent(true);
  EXPECT_EQ(planted, Chip.PeekWord(kSram + 0x10));
  EXPECT_TRUE(breakpoint.Disable());
  EXPECT_EQ(0xBF004770u, Chip.PeekWord(kSram + 0x10));
  EXPECT_FALSE(breakpoint.Disable());
}

// The host's memory writes over planted software breakpoints (an edit, a
// download into SRAM) are the program from then on: a Disable puts back the
// bytes the host wrote there, the ones it did not write as they were, and
// undoes nothing of a write that failed. A block read with the breakpoint in
// it and written back leaves the breakpoint's instruction as it was.
TEST_F(CortexM3Driver, TheHostsWritesOverAPlantedSoftBreakpointOutliveItsDisable) {
  tvk::IMemoryAccess* memory = nullptr;
  ASSERT_EQ(S_OK, Driver->QueryInterface(tvk::IID_IMemoryAccess, reinterpret_cast<void**>(&memory)));
  ASSERT_FALSE(Bool(Call(D(), kIsPaused)));  // sets the core up
  ASSERT_EQ(S_OK, Call(D(), kPause).Hr);
  constexpr std::uint32_t base = kSram + 0x100;
  struct Case {
    const char* Name;
    std::vector<std::uint32_t> Breakpoints;  // offsets from base
    std::uint32_t At;                        // offset of the host's write
    std::vector<std::uint32_t> Bytes;        // empty: read 8 bytes at At, first one 0x07, written back
    std::uint32_t BusError;                  // offset of 4 bytes the debug port cannot write; 0: none
    std::vector<std::uint16_t> After;        // the program once every breakpoint is disabled
  } cases[] = {
      {"whole halfword", {2}, 2, {0x11, 0x22}, 0, {0x2000, 0x2211, 0x2202, 0x2303}},
      {"its low byte", {2}, 2, {0x11}, 0, {0x2000, 0x2111, 0x2202, 0x2303}},
      {"its high byte", {2}, 3, {0x24}, 0, {0x2000, 0x2401, 0x2202, 0x2303}},
      {"across two breakpoints", {2, 4}, 2, {0x11, 0x22, 0x33, 0x24}, 0, {0x2000, 0x2211, 0x2433, 0x2303}},
      // A written byte that happens to equal the breakpoint's own is still the program's.
      {"whole halfword, its low byte the breakpoint's", {2}, 2, {0x00, 0x24}, 0, {0x2000, 0x2400, 0x2202, 0x2303}},
      {"whole halfword, its high byte the breakpoint's", {2}, 2, {0x11, 0xBE}, 0, {0x2000, 0xBE11, 0x2202, 0x2303}},
      {"two breakpoints, low bytes the breakpoint's", {2, 4}, 2, {0x00, 0x24, 0x00, 0x25}, 0,
       {0x2000, 0x2400, 0x2500, 0x2303}},
      {"block read and written back", {2}, 0, {}, 0, {0x2007, 0x2101, 0x2202, 0x2303}},
      {"failing at the breakpoint", {4}, 0, {0x07, 0x20, 0x11, 0x21, 0x12, 0x22, 0x13, 0x23}, 4,
       {0x2007, 0x2111, 0x2202, 0x2303}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_TRUE(Chip.LoadHalfwords(base, {0x2000, 0x2101, 0x2202, 0x2303}));
    std::vector<tvk::ISoftBreakpoint> breakpoints;
    for (std::uint32_t offset : c.Breakpoints) {
      TCall made = Call(Driver->DeviceDebugManager().ToPointer(), kGetNewSoftBreakpoint);
      ASSERT_NE(nullptr, made.Dispatch());
      breakpoints.emplace_back(made.Dispatch());
      breakpoints.back().SetAddress(base + offset + 1);
      ASSERT_TRUE(breakpoints.back().Enable());
    }
    std::vector<std::uint32_t> cells = c.Bytes;
    BOOL success = FALSE;
    if (cells.empty()) {
      cells.assign(8, 0);
      ASSERT_EQ(S_OK, memory->MemoryRead(0, cells.data(), base + c.At, 8, &success));
      ASSERT_TRUE(success);
      cells[0] = 0x07;
    }
    if (c.BusError) Chip.SetDebugBusErrorRange(base + c.BusError, 4);
    EXPECT_EQ(S_OK, memory->MemoryWrite(0, cells.data(), base + c.At, std::int32_t(cells.size()), &success));
    EXPECT_EQ(c.BusError == 0, success != FALSE);
    Chip.SetDebugBusErrorRange(0, 0);
    for (const tvk::ISoftBreakpoint& breakpoint : breakpoints) EXPECT_TRUE(breakpoint.Disable());
    for (std::size_t k = 0; k < c.After.size(); ++k) {
      std::uint8_t half[2] = {};
      ASSERT_TRUE(Chip.Peek(base + 2 * std::uint32_t(k), half));
      EXPECT_EQ(c.After[k], half[0] | half[1] << 8) << "halfword " << k;
    }
  }

  // The host's instruction is what the core runs: enabled again over it, the
  // breakpoint stops the core there, and once disabled a step carries it out.
  ASSERT_TRUE(Chip.LoadHalfwords(base, {0x2000, 0x2101, 0x2202, 0xE7FE}));
  TCall made = Call(Driver->DeviceDebugManager().ToPointer(), kGetNewSoftBreakpoint);
  ASSERT_NE(nullptr, made.Dispatch());
  const tvk::ISoftBreakpoint breakpoint(made.Dispatch());
  breakpoint.SetAddress(base + 3);
  ASSERT_TRUE(breakpoint.Enable());
  std::uint32_t cells[2] = {0x11, 0x21};  // MOVS R1,#0x11
  BOOL success = FALSE;
  ASSERT_EQ(S_OK, memory->MemoryWrite(0, cells, base + 2, 2, &success));
  ASSERT_TRUE(success);
  ASSERT_TRUE(breakpoint.Enable());
  ASSERT_TRUE(Bool(Call(D(), kSetRegisterValue, {I4(kLC), I4(std::int32_t(base))})));
  ASSERT_EQ(S_OK, Call(D(), kContinue).Hr);
  EXPECT_TRUE(Bool(Call(D(), kIsPaused)));
  EXPECT_EQ(SimStop::BkptInstruction, Chip.LastStop());
  EXPECT_EQ(base + 2, Register(kLC));
  EXPECT_TRUE(breakpoint.Disable());
  ASSERT_EQ(S_OK, Call(D(), kSingleStep).Hr);
  EXPECT_EQ(base + 4, Register(kLC));
  EXPECT_EQ(0x11u, Register(1));
}

// A breakpoint set where a Thumb function's symbol points (its address with
// bit 0 set) stops the core at the instruction, bit 0 clear: asked by the
// address it stopped at, the manager names the host's breakpoint (no second
// one for that instruction), and once it is released the instruction is back
// and a step carries it out. In SRAM a software breakpoint, in flash a
// comparator.
TEST_F(CortexM3Driver, ABreakpointSetAtAThumbSymbolIsTheOneTheCoreStopsAt) {
  constexpr DISPID kGetNewBreakpoint = 508567, kGetBreakpointByAddress = 508568, kReleaseBreakpoint = 503952;
  constexpr DISPID kSoftCount = 503962, kHardCount = 503963;
  ASSERT_FALSE(Bool(Call(D(), kIsPaused)));  // sets the core up
  ASSERT_EQ(S_OK, Call(D(), kPause).Hr);
  IDispatch* const manager = Driver->DeviceDebugManager().ToPointer();
  const struct {
    const char* Name;
    std::uint32_t Start;  // MOVS R0,#0; ADDS R0,#1; B back to the ADDS
  } rows[] = {{"software, in SRAM", kSram + 0x100}, {"comparator, in flash", kProgram}};
  ASSERT_TRUE(Chip.LoadHalfwords(kSram + 0x100, {0x2000, 0x3001, 0xE7FD}));
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    const std::uint32_t adds = row.Start + 2;
    TCall made = Call(manager, kGetNewBreakpoint, {I4(0), I8(adds | 1)});
    ASSERT_NE(nullptr, made.Dispatch());
    const tvk::ISoftBreakpoint breakpoint(made.Dispatch());
    ASSERT_TRUE(breakpoint.Enable());
    const std::int64_t soft = Call(manager, kSoftCount).Int(), hard = Call(manager, kHardCount).Int();
    ASSERT_TRUE(Bool(Call(D(), kSetRegisterValue, {I4(kLC), I4(std::int32_t(row.Start))})));
    ASSERT_EQ(S_OK, Call(D(), kContinue).Hr);
    ASSERT_TRUE(Bool(Call(D(), kIsPaused)));
    const std::uint32_t pc = Register(kLC);
    ASSERT_EQ(adds, pc);
    EXPECT_EQ(0u, Register(0) & 0xFF) << "stopped before the ADDS ran";
    TCall found = Call(manager, kGetBreakpointByAddress, {I4(0), I8(pc)});
    EXPECT_EQ(made.Dispatch(), found.Dispatch()) << "the stop is the host's breakpoint's";
    TCall again = Call(manager, kGetNewBreakpoint, {I4(0), I8(pc)});
    EXPECT_EQ(made.Dispatch(), again.Dispatch());
    EXPECT_EQ(soft, Call(manager, kSoftCount).Int());
    EXPECT_EQ(hard, Call(manager, kHardCount).Int());
    ASSERT_EQ(S_OK, Call(manager, kReleaseBreakpoint, {Obj(made.Dispatch())}).Hr);
    EXPECT_EQ(0, Call(manager, kSoftCount).Int() + Call(manager, kHardCount).Int()) << "none left with the manager";
    std::uint8_t half[2] = {};
    ASSERT_TRUE(Chip.Peek(adds, half));
    EXPECT_EQ(0x3001, half[0] | half[1] << 8) << "the instruction is back";
    ASSERT_EQ(S_OK, Call(D(), kSingleStep).Hr);
    EXPECT_EQ(1u, Register(0));
    EXPECT_EQ(adds + 2, Register(kLC));
  }
}

// The host's first call may be a pause: the core is set up as the first
// status query would set it up, and halted. Where it cannot be set up (no
// channel) the pause fails instead of answering success for a core it never
// reached.
TEST_F(CortexM3Driver, APauseAsTheFirstCallSetsTheCoreUpAndHaltsIt) {
  ASSERT_FALSE(Chip.Halted());
  EXPECT_EQ(S_OK, Call(D(), kPause).Hr);
  EXPECT_TRUE(Chip.Halted());
  EXPECT_EQ(SimStop::HaltRequest, Chip.LastStop());
  EXPECT_TRUE(Driver->Core().Initialized());
  EXPECT_EQ(6, HardBreakpoints());
  EXPECT_TRUE(Bool(Call(D(), kIsPaused)));

  auto board = SimBoard::Stm32F103BehindBypass();
  std::unique_ptr<tvk::TCortexM3> driver(tvk::New<tvk::TCortexM3>(0));
  bool lent = false;
  ASSERT_EQ(S_OK, driver->SetTovikDevice(tvk::ITovikDevice(board->DeviceDispatch()), lent));
  board->Device().SetChannelPresent(false);
  EXPECT_EQ(tvk::kE_UNEXPECTED, Call(static_cast<IDispatch*>(driver.get()), kPause).Hr);
  EXPECT_FALSE(driver->Core().Initialized());
  EXPECT_FALSE(board->Chip().Halted());
  EXPECT_EQ(board->Channel().Opens(), board->Channel().Closes());
}

// With no channel nothing is read, so no state is claimed: a halted core is
// not answered as running, nor a running one as paused or reset. With the
// channel back the answers are the core's again.
TEST_F(CortexM3Driver, WithoutAChannelTheStatusQueriesClaimNoState) {
  for (const bool halted : {false, true}) {
    SCOPED_TRACE(halted ? "halted core" : "running core");
    if (halted) ASSERT_EQ(S_OK, Call(D(), kPause).Hr);
    else ASSERT_TRUE(Bool(Call(D(), kIsRunning)));
    ASSERT_EQ(halted, Chip.Halted());
    Board->Device().SetChannelPresent(false);
    for (const DISPID id : {kIsPaused, kIsReset, kIsRunning}) {
      const TCall answer = Call(D(), id);
      EXPECT_EQ(S_OK, answer.Hr) << id;
      EXPECT_EQ(VT_BOOL, answer.Type()) << id;
      EXPECT_FALSE(Bool(answer)) << id;
    }
    Board->Device().SetChannelPresent(true);
    EXPECT_EQ(halted, Bool(Call(D(), kIsPaused)));
    EXPECT_EQ(!halted, Bool(Call(D(), kIsRunning)));
    EXPECT_EQ(halted, Chip.Halted());
  }
}

// The wide register forms go through the core's own register access: a
// register's value as a bit string of its width, most significant bit first;
// a bit string written reads back through the 32-bit form. An index past the
// core's registers, or a text that is no bit string of the register's width,
// writes nothing.
TEST_F(CortexM3Driver, WideRegisterValuesAreTheCoreRegistersAsBitStrings) {
  ASSERT_FALSE(Bool(Call(D(), kIsPaused)));  // sets the core up
  ASSERT_EQ(S_OK, Call(D(), kPause).Hr);
  ASSERT_TRUE(Bool(Call(D(), kSetRegisterValue, {I4(0), I4(0x12345678)})));
  ASSERT_TRUE(Bool(Call(D(), kSetRegisterValue, {I4(7), I4(0x80000001)})));
  // Data scans that reach neither the debug port nor its access port.
  const auto otherScans = [this] {
    const SimCounters c = Board->Counters();
    return c.DrScans - c.DpScans - c.ApScans;
  };
  const std::uint64_t others = otherScans();
  struct Read {
    std::int32_t Index;
    std::wstring Bits;
  } reads[] = {
      {0, L"00010010001101000101011001111000"},
      {7, L"10000000000000000000000000000001"},
      {28, L"1"},  // TBIT, one bit wide: a halted Thumb core
      {30, L"0"},
      {-1, L"0"},
  };
  for (const Read& r : reads) {
    SCOPED_TRACE(r.Index);
    const TCall wide = Call(D(), kRegisterWide, {I4(r.Index)});
    EXPECT_EQ(S_OK, wide.Hr);
    EXPECT_EQ(r.Bits, wide.Text());
  }

  struct Write {
    std::int32_t Index;
    std::wstring Bits;
    bool Answer;
    std::uint32_t R0;  // afterwards
  } writes[] = {
      {0, L"00000000000000000000000000000001", true, 1},
      {0, L"101", true, 5},
      {0, L"0000" L"10000000000000000000000000000011", true, 0x80000003},  // leading zeros beyond the width
      {0, L"1" L"00000000000000000000000000000000", false, 0x80000003},    // a bit beyond the width
      {0, L"10x1", false, 0x80000003},
      {0, L"", false, 0x80000003},
      {30, L"1", false, 0x80000003},
      {-1, L"1", false, 0x80000003},
  };
  for (const Write& w : writes) {
    SCOPED_TRACE(testing::PrintToString(w.Bits) + " at " + std::to_string(w.Index));
    const TCall written = Call(D(), kSetRegisterWide, {I4(w.Index), Str(w.Bits)});
    EXPECT_EQ(S_OK, written.Hr);
    EXPECT_EQ(w.Answer, Bool(written));
    EXPECT_EQ(w.R0, Register(0));
    EXPECT_EQ(w.R0, Chip.CoreRegisterValue(0));
  }
  EXPECT_EQ(0x80000001u, Register(7));
  // Core registers go through the debug port's DCRSR/DCRDR: no scan of a
  // register instruction the port does not have.
  EXPECT_EQ(others, otherScans());
}

// The level's register operations, plain and mode-banked, fail for a number
// no level knows and send nothing to the chip; a known number still works.
TEST_F(CortexM3Driver, ARegisterNumberNoLevelKnowsFailsTheCallAndReachesNoChip) {
  ASSERT_FALSE(Bool(Call(D(), kIsPaused)));  // sets the core up
  ASSERT_EQ(S_OK, Call(D(), kPause).Hr);
  Chip.SetCoreRegisterValue(0, 0x100);
  const auto bus = [this] {
    const SimCounters c = Board->Counters();
    return std::vector<std::uint64_t>{c.IrScans, c.DrScans, c.ChannelCalls};
  };
  // Each call's arguments after the register number (value, mode).
  const struct {
    DISPID Id;
    const char* Name;
    std::vector<long> After;
  } calls[] = {
      {509029, "ReadRegister", {}},
      {509030, "WriteRegister", {0x55}},
      {509031, "ReadRegister (banked)", {0x13}},
      {509032, "WriteRegister (banked)", {0x55, 0x13}},
  };
  for (const auto& call : calls) {
    for (std::int32_t number : {30, 47, -1, INT_MAX, INT_MIN}) {
      SCOPED_TRACE(std::string(call.Name) + " of " + std::to_string(number));
      std::vector<VARIANT> args{I4(number)};
      for (long a : call.After) args.push_back(I4(a));
      const auto before = bus();
      EXPECT_EQ(tvk::kE_UNEXPECTED, CallWith(D(), call.Id, args).Hr);
      EXPECT_EQ(before, bus());
    }
  }
  EXPECT_EQ(0x100u, Chip.CoreRegisterValue(0));
  ASSERT_EQ(S_OK, Call(D(), 509030, {I4(0), I4(0x55)}).Hr);
  EXPECT_EQ(0x55u, Chip.CoreRegisterValue(0));
  EXPECT_EQ(0x55, Call(D(), 509029, {I4(0)}).Int());
  // A Cortex-M3 has no banked modes: a mode's register is neither read as 0
  // nor written as if done, and its own register keeps its value.
  Chip.SetCoreRegisterValue(8, 0x1055);
  const auto before = bus();
  EXPECT_EQ(tvk::kE_UNEXPECTED, Call(D(), 509031, {I4(8), I4(0x13)}).Hr);
  EXPECT_EQ(tvk::kE_UNEXPECTED, Call(D(), 509032, {I4(8), I4(0x66), I4(0x13)}).Hr);
  EXPECT_EQ(before, bus());
  EXPECT_EQ(0x1055u, Chip.CoreRegisterValue(8));
}

// A Cortex-M3 has no MMU: an address is its own physical address, with the
// cache, domain and access outputs 0, and the target is not read (its flash
// at the table base would otherwise read as descriptors).
TEST_F(CortexM3Driver, TranslateVirtualAddressAnswersTheAddressItselfAndReadsNothing) {
  ASSERT_TRUE(Chip.LoadWords(kFlash + 0x800, {0x60112202}));
  ASSERT_FALSE(Bool(Call(D(), kIsPaused)));  // sets the core up
  ASSERT_EQ(S_OK, Call(D(), kPause).Hr);
  const std::uint64_t apScans = Board->Counters().ApScans;
  for (const long long address : {0x20000010LL, 0x00123456LL}) {
    SCOPED_TRACE(address);
    long cacheBits = 77, domain = 77, access = 77;
    const TCall t =
        Call(D(), kTranslateVirtualAddress, {I8(address), RefI4(&cacheBits), RefI4(&domain), RefI4(&access)});
    EXPECT_EQ(S_OK, t.Hr);
    EXPECT_EQ(address, t.Int64());
    EXPECT_EQ(0, cacheBits);
    EXPECT_EQ(0, domain);
    EXPECT_EQ(0, access);
  }
  EXPECT_EQ(apScans, Board->Counters().ApScans) << "no memory read";
}

// The host fails the device's TransactionBegin or TransactionEnd: each
// served call answers the failure, and the channel opened for it is closed.
TEST_F(CortexM3Driver, AHostThatFailsTheTransactionLeavesNoChannelOpen) {
  for (const DISPID failing : {disp::TovikDevice_TransactionBegin, disp::TovikDevice_TransactionEnd}) {
    SCOPED_TRACE(failing);
    auto board = SimBoard::Stm32F103BehindBypass();
    std::unique_ptr<tvk::TCortexM3> driver(tvk::New<tvk::TCortexM3>(0));
    IDispatch* d = static_cast<IDispatch*>(driver.get());
    bool lent = false;
    ASSERT_EQ(S_OK, driver->SetTovikDevice(tvk::ITovikDevice(board->DeviceDispatch()), lent));
    ASSERT_TRUE(Bool(Call(d, kIsRunning)));  // sets the core up
    board->Device().FailWith(failing, hostsim::Fault{});
    for (int call = 0; call < 3; ++call) EXPECT_EQ(tvk::kE_UNEXPECTED, Call(d, kRegisterValue, {I4(0)}).Hr);
    EXPECT_GT(board->Channel().Opens(), 0);
    EXPECT_EQ(board->Channel().Opens(), board->Channel().Closes());
  }
}

// The board switched off and on while the debugger keeps it: the chip's
// power-on reset turned the flash patch unit off. A hardware breakpoint
// enabled afterwards answers enabled only with the unit on, and stops the
// running core there, whether or not a status query came between.
TEST_F(CortexM3Driver, AHardwareBreakpointEnabledAfterTheBoardWasPowerCycledStopsTheCore) {
  for (const bool queryBetween : {true, false}) {
    SCOPED_TRACE(queryBetween ? "status query after the power cycle" : "no query between");
    ASSERT_EQ(S_OK, Call(D(), kIsRunning).Hr);  // sets the core up
    ASSERT_TRUE(Chip.FpEnabled());
    Chip.PowerOnReset();
    Board->Dp().PowerOnReset();
    if (queryBetween) {
      Call(D(), kIsRunning);  // meets the port without power, and powers it
      Call(D(), kIsRunning);
    }
    TCall lent = Call(Driver->DeviceDebugManager().ToPointer(), kGetNewHardBreakpoint);
    ASSERT_NE(nullptr, lent.Dispatch());
    const tvk::ISoftBreakpoint breakpoint(lent.Dispatch());
    breakpoint.SetAddress(kBranch);
    // Without a query between, the first write meets the port without power
    // and fails; the host asks again.
    EXPECT_TRUE(breakpoint.Enable() || (!queryBetween && breakpoint.Enable()));
    EXPECT_TRUE(Chip.FpEnabled());
    EXPECT_EQ(S_OK, Call(D(), kContinue).Hr);
    EXPECT_TRUE(Bool(Call(D(), kIsPaused)));
    EXPECT_EQ(SimStop::Comparator, Chip.LastStop());
    EXPECT_TRUE(breakpoint.Disable());
  }
}

// A hardware breakpoint enabled, then the board switched off and on while
// the debugger keeps it: the chip's power-on reset cleared the unit and the
// comparator, while the host is still shown the breakpoint enabled. The
// host's next poll, or its run request, gives the chip the breakpoint back:
// the core stops there. So does the set-up after the host sets the device
// again (a board plugged in anew).
TEST_F(CortexM3Driver, AHardwareBreakpointEnabledBeforeThePowerCycleStillStopsTheCore) {
  const struct {
    const char* Name;
    bool Polled, DeviceSetAgain;
  } rows[] = {{"the host polls after the power cycle", true, false},
              {"the host asks for a run at once", false, false},
              {"the host sets the device again, then polls", true, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    const bool polled = row.Polled;
    ASSERT_EQ(S_OK, Call(D(), kIsRunning).Hr);  // sets the core up
    TCall lent = Call(Driver->DeviceDebugManager().ToPointer(), kGetNewHardBreakpoint);
    ASSERT_NE(nullptr, lent.Dispatch());
    const tvk::ISoftBreakpoint breakpoint(lent.Dispatch());
    breakpoint.SetAddress(kBranch);
    ASSERT_TRUE(breakpoint.Enable());
    std::uint32_t comparator = 0;
    for (unsigned n = 0; n < cm3::FP_NUM_CODE && !comparator; ++n) comparator = Chip.FpComparator(n);
    ASSERT_NE(0u, comparator);
    const auto chipHoldsIt = [&] {
      for (unsigned n = 0; n < cm3::FP_NUM_CODE; ++n)
        if (Chip.FpComparator(n) == comparator) return true;
      return false;
    };
    Chip.PowerOnReset();
    Board->Dp().PowerOnReset();
    if (row.DeviceSetAgain) {
      bool lentAgain = false;
      ASSERT_EQ(S_OK, Driver->SetTovikDevice(tvk::ITovikDevice(Board->DeviceDispatch()), lentAgain));
    }
    if (polled) {
      Call(D(), kIsRunning);  // meets the port without power, and powers it
      Call(D(), kIsRunning);
      EXPECT_TRUE(Chip.FpEnabled());
      EXPECT_TRUE(chipHoldsIt()) << "the host is shown the breakpoint enabled";
    }
    // The first request may meet the port without power and fail; the host asks again.
    EXPECT_TRUE(Call(D(), kContinue).Hr == S_OK || Call(D(), kContinue).Hr == S_OK);
    EXPECT_TRUE(Bool(Call(D(), kIsPaused)));
    EXPECT_EQ(SimStop::Comparator, Chip.LastStop());
    EXPECT_TRUE(breakpoint.Disable());
  }
}

TEST_F(CortexM3Driver, SettingTheDeviceAgainClearsALatchedStatusCheckButSetsNothingUpAgain) {
  ASSERT_FALSE(Bool(Call(D(), kIsPaused)));
  ASSERT_TRUE(Chip.LoadWords(kSram, {0x44332211}));
  Board->Dp().SetWaitScans(SimJtagDp::kForever);
  Driver->Adi().CheckDebugPortStatus();
  Board->Dp().SetWaitScans(0);
  ASSERT_TRUE(Driver->Adi().JTAGCheckPending());

  bool lent = false;
  ASSERT_EQ(S_OK, Driver->SetTovikDevice(tvk::ITovikDevice(Board->DeviceDispatch()), lent));
  EXPECT_FALSE(Driver->Adi().JTAGCheckPending());
  std::uint32_t value = 0;
  EXPECT_EQ(S_OK, Driver->ReadMemory_Word(kSram, value));
  EXPECT_EQ(0x44332211u, value);
  EXPECT_FALSE(Bool(Call(D(), kIsPaused)));
  EXPECT_EQ(6, HardBreakpoints());
}

}  // namespace

namespace {

// A core that does not halt when asked. The pause itself answers success
// whether or not the halt came, as the driver's pause is specified (it checks
// up to eleven times and reports nothing); every operation that asks for the
// halt state answers from what the core shows.
TEST_F(CortexM3Driver, ACoreThatIgnoresTheHaltRequestIsNeverReportedPaused) {
  ASSERT_TRUE(Bool(Call(D(), kIsRunning)));  // the first status query sets the core up
  Chip.SetHaltDelay(SimCortexM3::kNever);
  EXPECT_EQ(S_OK, Call(D(), kPause).Hr);
  EXPECT_FALSE(Chip.Halted());
  EXPECT_FALSE(Bool(Call(D(), kIsPaused)));
  EXPECT_TRUE(Bool(Call(D(), kIsRunning)));
  EXPECT_FALSE(Bool(Call(D(), kIsReset)));

  // A step needs a halted core: nothing is stepped, and the step fails.
  EXPECT_EQ(tvk::kE_UNEXPECTED, Call(D(), kSingleStep).Hr);
  EXPECT_FALSE(Chip.Halted());
  EXPECT_NE(SimStop::Step, Chip.LastStop());

  // A register read of a running core: the selector write moves nothing, and
  // the read fails rather than answer whatever DCRDR held.
  EXPECT_EQ(tvk::kE_UNEXPECTED, Call(D(), kRegisterValue, {I4(kLC)}).Hr);

  // A reset still halts it: vector catch is no halt request.
  EXPECT_EQ(S_OK, Call(D(), kReset).Hr);
  EXPECT_TRUE(Chip.Halted());
  EXPECT_EQ(SimStop::VectorCatch, Chip.LastStop());
  EXPECT_TRUE(Bool(Call(D(), kIsPaused)));
}

TEST_F(CortexM3Driver, ADelayedHaltIsSeenByThePausesChecksOrByALaterStatusQuery) {
  ASSERT_TRUE(Bool(Call(D(), kIsRunning)));
  // Within the pause's eleven checks: paused when the pause returns.
  Chip.SetHaltDelay(5);
  EXPECT_EQ(S_OK, Call(D(), kPause).Hr);
  EXPECT_TRUE(Chip.Halted());
  EXPECT_TRUE(Bool(Call(D(), kIsPaused)));
  EXPECT_EQ(Chip.CoreRegisterValue(cm3::REG_PC), Register(kLC));

  // Beyond them: running when the pause returns, paused once a status query sees it.
  EXPECT_EQ(S_OK, Call(D(), kContinue).Hr);
  ASSERT_FALSE(Chip.Halted());
  Chip.SetHaltDelay(20);
  EXPECT_EQ(S_OK, Call(D(), kPause).Hr);
  EXPECT_FALSE(Chip.Halted());
  int queries = 0;
  bool paused = false;
  while (!paused && queries < 20) {
    paused = Bool(Call(D(), kIsPaused));
    ++queries;
  }
  EXPECT_TRUE(paused);
  EXPECT_EQ(9, queries);  // the pause's eleven checks and nine more reads of DHCSR
  EXPECT_EQ(SimStop::HaltRequest, Chip.LastStop());
  EXPECT_EQ(Chip.CoreRegisterValue(cm3::REG_PC), Register(kLC));
}

// The host may ask for a breakpoint while the program runs. Whether the
// memory takes a software breakpoint is tried by writing other bytes over the
// instruction and putting it back: the running program must never meet those
// bytes. Here the core runs on while the debugger's scans go out, as a real
// one does. A core that cannot be held still for it is not written to.
TEST_F(CortexM3Driver, TryingTheMemoryForASoftBreakpointLeavesARunningProgramAsItWas) {
  constexpr DISPID kSendDR = 503588, kExchangeDR = 503589, kShiftDRString = 503591;
  constexpr DISPID kAddressSupportsSoftBreakpoints = 508566, kGetNewBreakpoint = 508567, kRelease = 503952;
  IDispatch* const manager = Driver->DeviceDebugManager().ToPointer();
  ASSERT_FALSE(Bool(Call(D(), kIsPaused)));  // sets the core up
  ASSERT_EQ(S_OK, Call(D(), kPause).Hr);
  bool concurrent = false;
  for (DISPID id : {kSendDR, kExchangeDR, kShiftDRString})
    Board->Channel().Before(id, [&] {
      if (concurrent && !Chip.Halted()) Chip.Advance(3);
    });
  constexpr std::uint32_t base = kSram + 0x40, at = base + 4;
  struct Case {
    const char* Name;
    std::uint16_t Instruction;  // the loop's first; the probe's bytes of NOP fault, those of ADDS R0 add to R1
    DISPID Asked;
    unsigned HaltDelay;
  } cases[] = {
      {"a new breakpoint at a NOP", 0xBF00, kGetNewBreakpoint, 0},
      {"a new breakpoint at an ADDS", 0x3001, kGetNewBreakpoint, 0},
      {"whether an ADDS takes one", 0x3001, kAddressSupportsSoftBreakpoints, 0},
      {"a core slow to halt", 0x3001, kGetNewBreakpoint, 5},
      {"a core that never halts", 0x3001, kGetNewBreakpoint, SimCortexM3::kNever},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // MOVS R0,#0; MOVS R1,#0; then a loop: the instruction, NOP, B back to it.
    ASSERT_TRUE(Chip.LoadHalfwords(base, {0x2000, 0x2100, c.Instruction, 0xBF00, 0xE7FC}));
    ASSERT_TRUE(Bool(Call(D(), kSetRegisterValue, {I4(kLC), I4(std::int32_t(base))})));
    ASSERT_EQ(S_OK, Call(D(), kContinue).Hr);
    Chip.SetHaltDelay(c.HaltDelay);
    concurrent = true;
    TCall answer = Call(manager, c.Asked, {I4(0), I8(at)});
    const bool runningAfter = Bool(Call(D(), kIsRunning));
    concurrent = false;
    Chip.SetHaltDelay(0);
    EXPECT_FALSE(Chip.LockedUp());
    ASSERT_EQ(S_OK, Call(D(), kPause).Hr);
    EXPECT_TRUE(runningAfter);
    EXPECT_EQ(0u, Chip.CoreRegisterValue(1)) << "R1, which the program never writes";
    EXPECT_EQ(std::uint32_t(c.Instruction) | 0xBF000000u, Chip.PeekWord(at));
    if (c.HaltDelay == SimCortexM3::kNever) {
      EXPECT_EQ(E_UNEXPECTED, answer.Hr);
    } else if (c.Asked == kGetNewBreakpoint) {
      ASSERT_EQ(S_OK, answer.Hr);
      ASSERT_NE(nullptr, answer.Dispatch()) << "SRAM takes a software breakpoint";
      EXPECT_EQ(S_OK, Call(manager, kRelease, {Obj(answer.Dispatch())}).Hr);
    } else {
      EXPECT_TRUE(Bool(answer));
    }
  }
}

}  // namespace

}  // namespace cortexm3_test
