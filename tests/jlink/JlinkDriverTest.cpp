// The loaded module's drivers on a board whose port is a J-Link probe, driven
// as the host drives them (exports, dispatch identifiers, IMemoryAccess): the
// choice between the probe and the JTAG scans, and a debugging session that
// runs through the stand-in probe library without a single scan.
#include "JlinkFixture.h"
#include "ModuleCalls.h"

#include <array>
#include <functional>
#include <optional>
#include <set>

namespace jlink_test {
using hostsim::CallModule;
using hostsim::IMemoryAccess;
using hostsim::LoadedModule;
namespace served = hostsim::served;

namespace {

constexpr std::uint32_t kCounter = 0x20000400;
// Counts to 100 in kCounter, then stays at kDone (as the JTAG road's program).
constexpr std::uint32_t kProgram = 0x08000008, kDone = 0x08000014, kLiteral = 0x0800001C;
constexpr DISPID kGetNewSoftBreakpoint = 503950, kReleaseAllocatedHardBreakpoints = 503953,
                 kEnableAllocatedHardBreakpoints = 503959,
                 kEnableAllAllocatedBreakpoints = 503961, kSetProcessorRegisterValue = 503766,
                 kSetMemorySpace = 503456;

class JlinkDriver : public ::testing::Test, protected JlinkBoard {
protected:
  static void SetUpTestSuite() {
    FModule = new LoadedModule(TVK_MODULE_PATH);
    FKind = FModule->FindKind(SimChipConfig::Stm32F103().DeviceName);
  }
  static void TearDownTestSuite() {
    delete FModule;
    FModule = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(FModule->Ready());
    ASSERT_LE(0, FKind);
    ASSERT_TRUE(Ports.Loaded());
    Chip.LoadWords(kFlash, {0x20005000, kProgram | 1});
    Chip.LoadHalfwords(kProgram, {0x2000, 0x4904, 0x3001, 0x6008, 0x2864, 0xD1FB, 0x2201, 0xE7FE});
    Chip.LoadWords(kLiteral, {kCounter});
    Chip.PowerOnReset();
    Driver = NewDriver();
  }
  void TearDown() override {
    if (Memory) Memory->Release();
    if (Driver) CallModule(Driver, served::Driver_SetTovikDevice, {ArgObject(nullptr)});
  }

  // A new driver of the board's kind, lent the board's device and asked for
  // its status, which sets the core up; the library's counts start after.
  IDispatch* NewDriver() {
    IDispatch* driver = FModule->Driver(FKind);
    EXPECT_EQ(true, CallModule(driver, served::Driver_SetTovikDevice, {ArgObject(Board->DeviceDispatch())}).Bool());
    EXPECT_EQ(true, CallModule(driver, served::Driver_ProcessorIsRunning).Bool());
    Library->ResetCounts();
    Library->TakeLog();
    return driver;
  }
  // A new driver on the road asked for (the probe's or the debug port's),
  // the chip just powered on and its core halted.
  void HaltedDriverOnRoad(bool probe) {
    Ports.Set(probe ? std::vector<IDispatch*>{Port()} : std::vector<IDispatch*>{});
    Chip.PowerOnReset();
    Driver = NewDriver();
    ASSERT_EQ(S_OK, CallModule(Driver, served::Driver_PauseProcessor).Result);
  }
  IMemoryAccess& MemoryOf() {
    if (!Memory) Memory = MemoryAccessOf(Driver);
    return *Memory;
  }
  // Count bytes at Address through the driver; checked against the chip.
  void ReadAndCompare(std::uint32_t address, std::int32_t count) {
    std::vector<std::uint32_t> cells(std::size_t(count), 0xFFFFFFFF);
    BOOL success = FALSE;
    ASSERT_EQ(S_OK, MemoryOf().MemoryRead(0, cells.data(), address, count, &success));
    EXPECT_TRUE(success);
    std::vector<std::uint8_t> bytes(cells.size());
    ASSERT_TRUE(Chip.Peek(address, bytes));
    EXPECT_EQ(std::vector<std::uint32_t>(bytes.begin(), bytes.end()), cells);
  }
  std::optional<std::uint32_t> Register(std::int32_t index) {
    return CallModule(Driver, served::Driver_GetProcessorRegisterValue, {ArgInt(index)}).Unsigned();
  }
  std::optional<bool> PausedWithin(int polls) {
    std::optional<bool> paused;
    for (int k = 0; k < polls && (paused = CallModule(Driver, served::Driver_ProcessorIsPaused).Bool()) == false; ++k) {
    }
    return paused;
  }

  static LoadedModule* FModule;
  static std::int32_t FKind;
  IDispatch* Driver = nullptr;  // the module's; it counts no references
  IMemoryAccess* Memory = nullptr;
};
LoadedModule* JlinkDriver::FModule = nullptr;
std::int32_t JlinkDriver::FKind = -1;

TEST_F(JlinkDriver, TheProbeIsUsedOnlyWhileAJlinkPortOfTheDevicesChainIsListedFirst) {
  auto otherBoard = SimBoard::Stm32F103BehindBypass();
  auto otherDriver = SimRef<SimJlinkDriver>::Adopt(new SimJlinkDriver(Library));
  SimRef<SimJtagPort> foreign = MakeJlinkPort(otherBoard->ChannelDispatch(), otherDriver);
  auto plain = SimRef<SimJtagPort>::Adopt(new SimJtagPort);
  plain->SetServices({L"JTagPort"});

  struct Case {
    const char* Name;
    std::vector<IDispatch*> Ports;
    bool Probe;
  } cases[] = {
      {"the host's own port only", {}, false},
      {"the device's J-Link port", {Port()}, true},
      {"a plain port, then the device's J-Link port", {plain.Get(), Port()}, true},
      {"another chain's J-Link port first", {foreign.Get(), Port()}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Ports.Set(c.Ports);
    if (Memory) Memory->Release();
    Memory = nullptr;
    Driver = NewDriver();
    otherDriver->ClearCalls();
    const std::uint64_t scans = Scans();
    ReadAndCompare(kSram, 16);
    EXPECT_EQ(c.Probe ? 1 : 0, Library->Calls("JLINKARM_ReadMem"));
    EXPECT_EQ(c.Probe, Scans() == scans);
    // The search stops at the foreign port: its driver is not asked.
    EXPECT_EQ(0u, otherDriver->CallCount(disp::JlinkDriver_GetJlinkHandle));
    // Set up by the status query, the driver has the units of its own path only.
    EXPECT_EQ(6u, CallModule(Driver, served::DebugManager_GetHardBreakpointCount).Unsigned());
  }
}

TEST_F(JlinkDriver, ADriverTakesTheProbeFromTheNextOperationOnAndFollowsTheHandle) {
  Ports.Set({});
  // The host's status query sets the core up on the JTAG path.
  EXPECT_EQ(true, CallModule(Driver, served::Driver_ProcessorIsRunning).Bool());
  std::uint64_t scans = Scans();
  ReadAndCompare(kSram + 3, 9);
  EXPECT_GT(Scans(), scans);
  EXPECT_EQ(0, Library->TotalCalls());

  Ports.Set({Port()});
  scans = Scans();
  ReadAndCompare(kSram + 3, 9);
  EXPECT_EQ(scans, Scans());
  EXPECT_EQ(Log{"JLINKARM_ReadMem(0x20000003, 0x9, buffer)"}, Library->TakeLog());

  // The host's J-Link driver loads another library: the binding follows it.
  auto lacking = std::make_shared<SimJlinkLibrary>(LackingStandInPath());
  lacking->Connect(&Chip);
  lacking->OpenProbe();
  lacking->TakeLog();
  HostDriver->SetLibrary(lacking);
  ReadAndCompare(kSram + 3, 9);
  EXPECT_EQ(Log{"JLINKARM_ReadMem(0x20000003, 0x9, buffer)"}, lacking->TakeLog());
  EXPECT_EQ(Log{}, Library->TakeLog());
  EXPECT_EQ(scans, Scans());
}

// A driver set up on the probe, which lent it one breakpoint unit per
// comparator, that then takes the debug port's road lends each comparator
// once: no second set of breakpoints writes the comparators under the
// probe's. Every unit lent and enabled at an address of its own holds a
// comparator that matches there.
TEST_F(JlinkDriver, ADriverThatLeavesTheProbeLendsEachComparatorOnce) {
  ASSERT_NO_FATAL_FAILURE(HaltedDriverOnRoad(true));
  Ports.Set({});
  ASSERT_EQ(true, CallModule(Driver, served::Driver_ProcessorIsPaused).Bool());
  EXPECT_EQ(6u, CallModule(Driver, served::DebugManager_GetHardBreakpointCount).Unsigned());
  std::vector<hostsim::ModuleAnswer> lent;
  std::multiset<std::uint32_t> expected;
  for (std::uint32_t k = 0; k < 2 * cm3::FP_NUM_CODE; ++k) {
    lent.push_back(CallModule(Driver, served::DebugManager_GetNewHardBreakpoint));
    IDispatch* unit = lent.back().Object();
    if (!unit) break;
    const std::uint32_t at = kFlash + 0x100 + 8 * k;
    EXPECT_EQ(S_OK, CallModule(unit, served::Breakpoint_SetAddress, {ArgInt64(at)}).Result);
    EXPECT_EQ(true, CallModule(unit, served::Breakpoint_Enable).Bool());
    expected.insert((at & 0x1FFFFFFC) | 0x40000000 | cm3::FP_COMP_ENABLE);
  }
  EXPECT_EQ(cm3::FP_NUM_CODE, expected.size()) << "units lent";
  std::multiset<std::uint32_t> comparators;
  for (unsigned n = 0; n < cm3::FP_NUM_CODE; ++n) comparators.insert(Chip.FpComparator(n));
  EXPECT_EQ(expected, comparators);
  EXPECT_EQ(S_OK, CallModule(Driver, kReleaseAllocatedHardBreakpoints).Result);
  EXPECT_EQ(0, ComparatorsInUse());
}

// A driver set up on the debug port lends its flash patch comparators
// itself; the probe, when the driver takes its road, knows nothing of them
// and would hand one it thinks free to a breakpoint of its own. So while one
// of them is set, the probe plants no breakpoint in the code region (the
// host's add fails, the manager's soft breakpoint is not enabled), and while
// the probe holds one there, no comparator is set or cleared under it. Each
// answer matches the comparators.
TEST_F(JlinkDriver, ADriverThatTakesTheProbeKeepsItsComparatorsApartFromTheProbes) {
  constexpr DISPID kAddSoftBreakpoint = 508552, kRemoveSoftBreakpoint = 508553;
  const std::uint32_t a = kFlash + 0x100, b = kFlash + 0x200;
  auto comparators = [&] {
    std::multiset<std::uint32_t> set;
    for (unsigned n = 0; n < cm3::FP_NUM_CODE; ++n)
      if (Chip.FpComparator(n) & cm3::FP_COMP_ENABLE) set.insert(Chip.FpComparator(n) & 0x1FFFFFFC);
    return set;
  };
  ASSERT_NO_FATAL_FAILURE(HaltedDriverOnRoad(false));
  hostsim::ModuleAnswer lent = CallModule(Driver, served::DebugManager_GetNewHardBreakpoint);
  IDispatch* hard = lent.Object();
  ASSERT_NE(nullptr, hard);
  EXPECT_EQ(S_OK, CallModule(hard, served::Breakpoint_SetAddress, {ArgInt64(a)}).Result);
  EXPECT_EQ(true, CallModule(hard, served::Breakpoint_Enable).Bool());

  Ports.Set({Port()});
  ASSERT_EQ(S_OK, CallModule(Driver, served::Driver_PauseProcessor).Result);
  EXPECT_NE(S_OK, CallModule(Driver, kAddSoftBreakpoint, {ArgInt(0), ArgInt64(b)}).Result);
  hostsim::ModuleAnswer soft = CallModule(Driver, kGetNewSoftBreakpoint);
  ASSERT_NE(nullptr, soft.Object());
  EXPECT_EQ(S_OK, CallModule(soft.Object(), served::Breakpoint_SetAddress, {ArgInt64(b)}).Result);
  EXPECT_EQ(false, CallModule(soft.Object(), served::Breakpoint_Enable).Bool());
  EXPECT_EQ(std::multiset<std::uint32_t>{a}, comparators());

  // Cleared, the comparator leaves the probe free; the probe's breakpoint
  // then keeps the comparators to itself.
  EXPECT_EQ(true, CallModule(hard, served::Breakpoint_Disable).Bool());
  const hostsim::ModuleAnswer added = CallModule(Driver, kAddSoftBreakpoint, {ArgInt(0), ArgInt64(b)});
  EXPECT_EQ(S_OK, added.Result);
  EXPECT_EQ(false, CallModule(hard, served::Breakpoint_Enable).Bool());
  EXPECT_EQ(true, CallModule(hard, served::Breakpoint_Disable).Bool()) << "nothing of it is set";
  EXPECT_EQ(std::multiset<std::uint32_t>{b}, comparators());
  EXPECT_EQ(true, CallModule(Driver, kRemoveSoftBreakpoint,
                             {ArgInt(0), ArgInt64(b), ArgInt(long(added.Unsigned().value_or(0)))})
                      .Bool());
  EXPECT_EQ(true, CallModule(hard, served::Breakpoint_Enable).Bool());
  EXPECT_EQ(std::multiset<std::uint32_t>{a}, comparators());
  EXPECT_EQ(S_OK, CallModule(Driver, served::DebugManager_ReleaseBreakpoint, {ArgObject(hard)}).Result);
  EXPECT_EQ(S_OK, CallModule(Driver, served::DebugManager_ReleaseBreakpoint, {ArgObject(soft.Object())}).Result);
  EXPECT_EQ(0, ComparatorsInUse());
}

// A device on no chain (its channel gone) has no probe: the J-Link port
// listed first is another chain's to it. Nothing reaches the probe or the
// chip, and nothing is answered as done; with its channel back the probe
// serves it again.
TEST_F(JlinkDriver, ADeviceOnNoChainLeavesTheProbeAndItsChipAlone) {
  ASSERT_FALSE(Chip.Halted());
  ASSERT_TRUE(Chip.LoadWords(kSram, {0x11223344}));
  Board->Device().SetChannelPresent(false);
  const std::uint64_t scans = Scans();

  EXPECT_NE(S_OK, CallModule(Driver, served::Driver_PauseProcessor).Result);
  EXPECT_EQ(false, CallModule(Driver, served::Driver_ProcessorIsRunning).Bool());
  EXPECT_EQ(false, CallModule(Driver, served::Driver_ProcessorIsPaused).Bool());
  std::uint32_t cells[4] = {0xAA, 0xBB, 0xCC, 0xDD};
  BOOL success = TRUE;
  EXPECT_EQ(S_OK, MemoryOf().MemoryWrite(0, cells, kSram, 4, &success));
  EXPECT_FALSE(success);
  success = TRUE;
  EXPECT_EQ(S_OK, MemoryOf().MemoryRead(0, cells, kSram, 4, &success));
  EXPECT_FALSE(success);
  EXPECT_EQ((std::array<std::uint32_t, 4>{}), std::to_array(cells));

  EXPECT_FALSE(Chip.Halted());
  EXPECT_EQ(0x11223344u, Chip.PeekWord(kSram));
  EXPECT_EQ(Log{}, Library->TakeLog());
  EXPECT_EQ(scans, Scans());

  Board->Device().SetChannelPresent(true);
  ASSERT_EQ(S_OK, CallModule(Driver, served::Driver_PauseProcessor).Result);
  EXPECT_TRUE(Chip.Halted());
  EXPECT_EQ(1, Library->Calls("JLINKARM_Halt"));
  EXPECT_EQ(scans, Scans());
}

TEST_F(JlinkDriver, AKibibyteIsOneLibraryCallEachWay) {
  std::vector<std::uint8_t> pattern(1024);
  for (std::size_t k = 0; k < pattern.size(); ++k) pattern[k] = std::uint8_t(k * 7 + 1);
  ASSERT_TRUE(Chip.Load(kSram + 0x800, pattern));
  const std::uint64_t scans = Scans();
  ReadAndCompare(kSram + 0x800, 1024);
  EXPECT_EQ(1, Library->TotalCalls());

  std::vector<std::uint32_t> cells(1024);
  for (std::size_t k = 0; k < cells.size(); ++k) cells[k] = std::uint32_t(0xFF - pattern[k]);
  BOOL success = FALSE;
  ASSERT_EQ(S_OK, MemoryOf().MemoryWrite(0, cells.data(), kSram + 0x800, 1024, &success));
  EXPECT_TRUE(success);
  EXPECT_EQ(2, Library->TotalCalls());
  ReadAndCompare(kSram + 0x800, 1024);
  EXPECT_EQ(0xFEu, *Chip.PeekWord(kSram + 0x800) & 0xFF);
  EXPECT_EQ(scans, Scans());
}

TEST_F(JlinkDriver, ADebuggingSessionRunsThroughTheProbeWithoutAScan) {
  const std::uint64_t scans = Scans();
  // The probe's breakpoint units are the driver's hardware breakpoints.
  EXPECT_EQ(6u, CallModule(Driver, served::DebugManager_GetHardBreakpointCount).Unsigned());
  ASSERT_EQ(S_OK, CallModule(Driver, served::Driver_PauseProcessor).Result);
  ASSERT_EQ(true, PausedWithin(1));
  EXPECT_TRUE(Chip.Halted());

  hostsim::ModuleAnswer lent = CallModule(Driver, served::DebugManager_GetNewHardBreakpoint);
  IDispatch* breakpoint = lent.Object();
  ASSERT_NE(nullptr, breakpoint);
  EXPECT_EQ(S_OK, CallModule(breakpoint, served::Breakpoint_SetAddress, {ArgInt64(kDone)}).Result);
  EXPECT_EQ(true, CallModule(breakpoint, served::Breakpoint_Enable).Bool());
  EXPECT_EQ(0x48000015u, Chip.FpComparator(0));  // lower halfword of 0x08000014, enabled

  // From a reset at the vector table's entry, the program counts to 100 and stops.
  ASSERT_EQ(S_OK, CallModule(Driver, served::Driver_ResetProcessor).Result);
  const std::optional<std::uint32_t> pcIndex = CallModule(Driver, served::Driver_GetRegisterIndex_PC).Unsigned();
  ASSERT_TRUE(pcIndex);
  EXPECT_EQ(kProgram, Register(std::int32_t(*pcIndex)));
  EXPECT_EQ(0x20005000u, Register(13));
  ASSERT_EQ(S_OK, CallModule(Driver, served::Driver_ContinueProcessor).Result);
  ASSERT_EQ(true, PausedWithin(1000));
  EXPECT_EQ(kDone, Register(std::int32_t(*pcIndex)));
  EXPECT_EQ(100u, Register(0));
  EXPECT_EQ(100u, Chip.PeekWord(kCounter));
  EXPECT_EQ(SimStop::Comparator, Chip.LastStop());

  EXPECT_EQ(true, CallModule(breakpoint, served::Breakpoint_Disable).Bool());
  EXPECT_EQ(0u, Chip.FpComparator(0) & 1);
  EXPECT_EQ(S_OK, CallModule(Driver, served::DebugManager_ReleaseBreakpoint, {ArgObject(breakpoint)}).Result);

  EXPECT_EQ(scans, Scans());
  EXPECT_GT(Library->Calls("JLINKARM_IsHalted"), 0);
  EXPECT_EQ(1, Library->Calls("JLINKARM_GoEx"));
  EXPECT_EQ(1, Library->Calls("JLINKARM_Reset"));
}

// The host lends a hard breakpoint and enables it, then enables every lent
// one (as a debugger does before a run) and disables it: the probe holds one
// breakpoint while it is enabled and none after, and the program runs past
// its address. Round after round, nothing is left set.
TEST_F(JlinkDriver, ADisabledHardBreakpointLetsGoHoweverOftenItWasEnabled) {
  ASSERT_EQ(S_OK, CallModule(Driver, served::Driver_PauseProcessor).Result);
  for (int round = 0; round < 7; ++round) {
    SCOPED_TRACE(round);
    hostsim::ModuleAnswer lent = CallModule(Driver, served::DebugManager_GetNewHardBreakpoint);
    IDispatch* breakpoint = lent.Object();
    ASSERT_NE(nullptr, breakpoint);
    EXPECT_EQ(S_OK, CallModule(breakpoint, served::Breakpoint_SetAddress, {ArgInt64(kDone)}).Result);
    EXPECT_EQ(true, CallModule(breakpoint, served::Breakpoint_Enable).Bool());
    EXPECT_EQ(1, ComparatorsInUse());
    for (DISPID enableAll : {kEnableAllocatedHardBreakpoints, kEnableAllAllocatedBreakpoints}) {
      EXPECT_EQ(S_OK, CallModule(Driver, enableAll).Result);
      EXPECT_EQ(1, ComparatorsInUse());
    }
    EXPECT_EQ(true, CallModule(breakpoint, served::Breakpoint_Disable).Bool());
    EXPECT_EQ(0, ComparatorsInUse());
    if (round == 0) {
      ASSERT_EQ(S_OK, CallModule(Driver, served::Driver_ResetProcessor).Result);
      ASSERT_EQ(S_OK, CallModule(Driver, served::Driver_ContinueProcessor).Result);
      EXPECT_EQ(false, PausedWithin(50)) << "the core stopped at " << std::hex << Chip.CoreRegisterValue(cm3::REG_PC);
      EXPECT_EQ(100u, Chip.PeekWord(kCounter));
      ASSERT_EQ(S_OK, CallModule(Driver, served::Driver_PauseProcessor).Result);
    }
    EXPECT_EQ(S_OK, CallModule(Driver, served::DebugManager_ReleaseBreakpoint, {ArgObject(breakpoint)}).Result);
  }
  EXPECT_EQ(0, ComparatorsInUse());
}

// A clear that faults inside the probe library leaves the breakpoint set and
// says so; once the library works, the next Disable clears it.
TEST_F(JlinkDriver, ADisableWhoseClearFaultsAnswersFalseAndALaterOneClears) {
  ASSERT_EQ(S_OK, CallModule(Driver, served::Driver_PauseProcessor).Result);
  hostsim::ModuleAnswer hard = CallModule(Driver, served::DebugManager_GetNewHardBreakpoint);
  hostsim::ModuleAnswer soft = CallModule(Driver, kGetNewSoftBreakpoint);
  ASSERT_NE(nullptr, hard.Object());
  ASSERT_NE(nullptr, soft.Object());
  EXPECT_EQ(S_OK, CallModule(hard.Object(), served::Breakpoint_SetAddress, {ArgInt64(kDone)}).Result);
  EXPECT_EQ(S_OK, CallModule(soft.Object(), served::Breakpoint_SetAddress, {ArgInt64(kProgram)}).Result);
  for (IDispatch* breakpoint : {hard.Object(), soft.Object()}) {
    EXPECT_EQ(true, CallModule(breakpoint, served::Breakpoint_Enable).Bool());
  }
  ASSERT_EQ(2, ComparatorsInUse());

  Library->FaultIn("JLINKARM_ClrBPEx");
  for (IDispatch* breakpoint : {hard.Object(), soft.Object()}) {
    const hostsim::ModuleAnswer disabled = CallModule(breakpoint, served::Breakpoint_Disable);
    EXPECT_EQ(S_OK, disabled.Result);
    EXPECT_EQ(false, disabled.Bool());
  }
  EXPECT_EQ(2, ComparatorsInUse());

  Library->FaultIn("");
  EXPECT_EQ(true, CallModule(hard.Object(), served::Breakpoint_Disable).Bool());
  EXPECT_EQ(1, ComparatorsInUse());
  // The soft breakpoint stayed enabled with its probe breakpoint listed: the
  // next Disable asks the probe again.
  EXPECT_EQ(true, CallModule(soft.Object(), served::Breakpoint_Disable).Bool());
  EXPECT_EQ(0, ComparatorsInUse());
  EXPECT_EQ(false, CallModule(soft.Object(), served::Breakpoint_Disable).Bool());
  for (IDispatch* breakpoint : {hard.Object(), soft.Object()}) {
    EXPECT_EQ(S_OK, CallModule(Driver, served::DebugManager_ReleaseBreakpoint, {ArgObject(breakpoint)}).Result);
  }
}

// A soft breakpoint at the address the program stops at, whose clear faulted
// inside the library: the core would stop there for good. Once the library
// works again, a plain Disable, or the release of the breakpoint, clears it,
// and a run from the reset passes the address.
TEST_F(JlinkDriver, ASoftBreakpointWhoseClearFaultedIsClearedByTheNextDisableOrItsRelease) {
  struct Case {
    const char* Name;
    std::function<void(IDispatch* driver, IDispatch* breakpoint)> Clear;
  } cases[] = {
      {"Disable",
       [](IDispatch*, IDispatch* breakpoint) {
         EXPECT_EQ(true, CallModule(breakpoint, served::Breakpoint_Disable).Bool());
       }},
      {"ReleaseBreakpoint",
       [](IDispatch* driver, IDispatch* breakpoint) {
         EXPECT_EQ(S_OK,
                   CallModule(driver, served::DebugManager_ReleaseBreakpoint, {ArgObject(breakpoint)}).Result);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_EQ(S_OK, CallModule(Driver, served::Driver_PauseProcessor).Result);
    hostsim::ModuleAnswer soft = CallModule(Driver, kGetNewSoftBreakpoint);
    IDispatch* breakpoint = soft.Object();
    ASSERT_NE(nullptr, breakpoint);
    EXPECT_EQ(S_OK, CallModule(breakpoint, served::Breakpoint_SetAddress, {ArgInt64(kDone)}).Result);
    EXPECT_EQ(true, CallModule(breakpoint, served::Breakpoint_Enable).Bool());
    ASSERT_EQ(1, ComparatorsInUse());

    Library->FaultIn("JLINKARM_ClrBPEx");
    const hostsim::ModuleAnswer failed = CallModule(breakpoint, served::Breakpoint_Disable);
    EXPECT_EQ(S_OK, failed.Result);
    EXPECT_EQ(false, failed.Bool());
    EXPECT_EQ(1, ComparatorsInUse());

    Library->FaultIn("");
    c.Clear(Driver, breakpoint);
    EXPECT_EQ(0, ComparatorsInUse());
    ASSERT_EQ(S_OK, CallModule(Driver, served::Driver_ResetProcessor).Result);
    ASSERT_EQ(S_OK, CallModule(Driver, served::Driver_ContinueProcessor).Result);
    EXPECT_EQ(false, PausedWithin(50)) << "the core stopped at " << std::hex << Chip.CoreRegisterValue(cm3::REG_PC);
    EXPECT_EQ(100u, Chip.PeekWord(kCounter));
    // Released already or not, the manager lets it go (again: nothing happens).
    EXPECT_EQ(S_OK, CallModule(Driver, served::DebugManager_ReleaseBreakpoint, {ArgObject(breakpoint)}).Result);
    EXPECT_EQ(0, ComparatorsInUse());
  }
}

// A block the probe library did not move (its entry point faulted) is no
// success: the read answers zeros and says so, the write leaves the memory
// and says so. With the library working, both succeed again.
TEST_F(JlinkDriver, ABlockTheProbeDidNotMoveIsReportedAsFailed) {
  ASSERT_EQ(S_OK, CallModule(Driver, served::Driver_PauseProcessor).Result);
  const std::vector<std::uint8_t> held = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
  for (std::int32_t count : {1, 4, 7}) {
    SCOPED_TRACE(count);
    ASSERT_TRUE(Chip.Load(kSram + 0x41, held));
    std::vector<std::uint32_t> cells(std::size_t(count), 0xEE);
    BOOL success = TRUE;
    Library->FaultIn("JLINKARM_ReadMem");
    EXPECT_EQ(S_OK, MemoryOf().MemoryRead(0, cells.data(), kSram + 0x41, count, &success));
    EXPECT_FALSE(success);
    EXPECT_EQ(std::vector<std::uint32_t>(std::size_t(count), 0), cells);

    std::vector<std::uint32_t> written(std::size_t(count), 0xA5);
    success = TRUE;
    Library->FaultIn("JLINKARM_WriteMem");
    EXPECT_EQ(S_OK, MemoryOf().MemoryWrite(0, written.data(), kSram + 0x41, count, &success));
    EXPECT_FALSE(success);
    std::vector<std::uint8_t> bytes(held.size());
    ASSERT_TRUE(Chip.Peek(kSram + 0x41, bytes));
    EXPECT_EQ(held, bytes);

    Library->FaultIn("");
    EXPECT_EQ(S_OK, MemoryOf().MemoryWrite(0, written.data(), kSram + 0x41, count, &success));
    EXPECT_TRUE(success);
    EXPECT_EQ(S_OK, MemoryOf().MemoryRead(0, cells.data(), kSram + 0x41, count, &success));
    EXPECT_TRUE(success);
    EXPECT_EQ(written, cells);
  }
}

// A soft breakpoint the driver could not set answers false to its Enable and
// keeps nothing to put back: the debug port without its channel, a memory
// space the debug port takes no breakpoint in, the probe whose set faults.
// Its Disable then answers false and writes nothing; set where it can be,
// it is enabled and disabled as usual.
TEST_F(JlinkDriver, ASoftBreakpointThatWasNotSetAnswersFalseAndHasNothingToPutBack) {
  struct Case {
    const char* Name;
    bool Probe;
    std::int32_t Space;
    std::uint32_t Address;                // the probe sets breakpoints in the code region only
    std::function<void(bool)> Break;  // true: the road fails from now on; false: it works again
  } cases[] = {
      {"debug port without its channel", false, 0, kSram + 0x10,
       [this](bool on) { Board->Device().SetChannelPresent(!on); }},
      {"debug port, memory space 1", false, 1, kSram + 0x10, [](bool) {}},
      {"probe whose set faults", true, 0, kDone, [this](bool on) { Library->FaultIn(on ? "JLINKARM_SetBPEx" : ""); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_NO_FATAL_FAILURE(HaltedDriverOnRoad(c.Probe));
    ASSERT_TRUE(Chip.LoadHalfwords(kSram + 0x10, {0x4770, 0xBF00}));
    const std::optional<std::uint32_t> instructions = Chip.PeekWord(c.Address);
    hostsim::ModuleAnswer soft = CallModule(Driver, kGetNewSoftBreakpoint);
    IDispatch* breakpoint = soft.Object();
    ASSERT_NE(nullptr, breakpoint);
    EXPECT_EQ(S_OK, CallModule(breakpoint, kSetMemorySpace, {ArgInt(c.Space)}).Result);
    EXPECT_EQ(S_OK, CallModule(breakpoint, served::Breakpoint_SetAddress, {ArgInt64(c.Address)}).Result);

    c.Break(true);
    const hostsim::ModuleAnswer enabled = CallModule(breakpoint, served::Breakpoint_Enable);
    c.Break(false);
    EXPECT_EQ(S_OK, enabled.Result);
    EXPECT_EQ(false, enabled.Bool());
    EXPECT_EQ(instructions, Chip.PeekWord(c.Address));
    EXPECT_EQ(0, ComparatorsInUse());
    EXPECT_EQ(false, CallModule(breakpoint, served::Breakpoint_Disable).Bool());
    EXPECT_EQ(instructions, Chip.PeekWord(c.Address));

    if (c.Space == 0) {
      EXPECT_EQ(true, CallModule(breakpoint, served::Breakpoint_Enable).Bool());
      if (c.Probe) EXPECT_EQ(1, ComparatorsInUse());
      else EXPECT_NE(instructions, Chip.PeekWord(c.Address));
      EXPECT_EQ(true, CallModule(breakpoint, served::Breakpoint_Disable).Bool());
    }
    EXPECT_EQ(instructions, Chip.PeekWord(c.Address));
    EXPECT_EQ(0, ComparatorsInUse());
    EXPECT_EQ(S_OK, CallModule(Driver, served::DebugManager_ReleaseBreakpoint, {ArgObject(breakpoint)}).Result);
  }
}

// A soft breakpoint counts as planted only where it is: on the debug port a
// plain write that flash drops leaves the instruction as it was, on the probe
// a breakpoint outside the code region gets no handle. Enable answers false
// and nothing is kept as planted: a second breakpoint there does not join a
// planting, and the probe has no handle listed to clear.
TEST_F(JlinkDriver, ASoftBreakpointWhoseInstructionDidNotChangeIsNotPlanted) {
  constexpr DISPID kAddSoftBreakpoint = 508552, kRemoveSoftBreakpoint = 508553;
  const struct {
    const char* Name;
    bool Probe;
    std::uint32_t Address;
  } cases[] = {{"debug port, flash", false, kDone}, {"probe, SRAM", true, kSram + 0x10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_NO_FATAL_FAILURE(HaltedDriverOnRoad(c.Probe));
    const std::optional<std::uint32_t> instructions = Chip.PeekWord(c.Address);
    hostsim::ModuleAnswer first = CallModule(Driver, kGetNewSoftBreakpoint);
    hostsim::ModuleAnswer second = CallModule(Driver, kGetNewSoftBreakpoint);
    for (IDispatch* breakpoint : {first.Object(), second.Object()}) {
      ASSERT_NE(nullptr, breakpoint);
      EXPECT_EQ(S_OK, CallModule(breakpoint, served::Breakpoint_SetAddress, {ArgInt64(c.Address)}).Result);
      EXPECT_EQ(false, CallModule(breakpoint, served::Breakpoint_Enable).Bool());
    }
    EXPECT_EQ(false, CallModule(first.Object(), served::Breakpoint_Disable).Bool());
    EXPECT_EQ(HRESULT(0x8000FFFF), CallModule(Driver, kAddSoftBreakpoint, {ArgInt(0), ArgInt(long(c.Address))}).Result);
    if (c.Probe) {
      EXPECT_EQ(false,
                CallModule(Driver, kRemoveSoftBreakpoint, {ArgInt(0), ArgInt(long(c.Address)), ArgInt(0)}).Bool());
      EXPECT_EQ(0, Library->Calls("JLINKARM_ClrBPEx"));
    }
    EXPECT_EQ(instructions, Chip.PeekWord(c.Address));
    EXPECT_EQ(0, ComparatorsInUse());
    for (IDispatch* breakpoint : {first.Object(), second.Object()})
      EXPECT_EQ(S_OK, CallModule(Driver, served::DebugManager_ReleaseBreakpoint, {ArgObject(breakpoint)}).Result);
  }
}

// Two soft breakpoints at one instruction share its planting: with both
// enabled, whichever is disabled or released first, the core still stops
// there, and the instruction comes back with the second. On the debug port's
// road the breakpoint instruction is in memory, on the probe's the probe's
// breakpoint stands for both.
TEST_F(JlinkDriver, TwoSoftBreakpointsAtOneInstructionShareItsPlanting) {
  constexpr DISPID kGetReplaced = 503450, kRegisterPC = 15;
  const struct Road {
    const char* Name;
    bool Probe;
    std::uint32_t Program;  // the probe sets breakpoints in the code region only
  } roads[] = {{"debug port", false, kSram + 0x40}, {"probe", true, kFlash + 0x40}};
  const struct Order {
    const char* Name;
    int First;           // the breakpoint that goes first
    bool FirstReleased;  // released rather than disabled
  } orders[] = {
      {"first disabled first", 0, false}, {"second disabled first", 1, false}, {"first released first", 0, true}};
  const std::vector<std::uint8_t> original = {0x70, 0x47};  // BX LR
  for (const Road& road : roads) {
    for (const Order& order : orders) {
      SCOPED_TRACE(testing::Message() << road.Name << ", " << order.Name);
      ASSERT_NO_FATAL_FAILURE(HaltedDriverOnRoad(road.Probe));
      // MOVS R0,#0; ADDS R0,#1; BX LR: a run from the start stops at BX LR.
      const std::uint32_t at = road.Program + 4;
      ASSERT_TRUE(Chip.LoadHalfwords(road.Program, {0x2000, 0x3001, 0x4770}));
      auto bytesAt = [&] {
        std::vector<std::uint8_t> bytes(2);
        EXPECT_TRUE(Chip.Peek(at, bytes));
        return bytes;
      };
      auto planted = [&] {
        return road.Probe ? ComparatorsInUse() == 1 && bytesAt() == original
                          : ComparatorsInUse() == 0 && bytesAt() == std::vector<std::uint8_t>{0x00, 0xBE};
      };

      hostsim::ModuleAnswer answers[2] = {CallModule(Driver, kGetNewSoftBreakpoint),
                                          CallModule(Driver, kGetNewSoftBreakpoint)};
      IDispatch* breakpoints[2] = {answers[0].Object(), answers[1].Object()};
      for (IDispatch* breakpoint : breakpoints) {
        ASSERT_NE(nullptr, breakpoint);
        EXPECT_EQ(S_OK, CallModule(breakpoint, served::Breakpoint_SetAddress, {ArgInt64(at)}).Result);
        EXPECT_EQ(true, CallModule(breakpoint, served::Breakpoint_Enable).Bool());
        EXPECT_TRUE(planted());
      }
      if (!road.Probe) {
        for (IDispatch* breakpoint : breakpoints) EXPECT_EQ(0x4770u, CallModule(breakpoint, kGetReplaced).Unsigned());
      }

      IDispatch* first = breakpoints[order.First];
      IDispatch* second = breakpoints[1 - order.First];
      if (order.FirstReleased) {
        EXPECT_EQ(S_OK, CallModule(Driver, served::DebugManager_ReleaseBreakpoint, {ArgObject(first)}).Result);
      } else {
        EXPECT_EQ(true, CallModule(first, served::Breakpoint_Disable).Bool());
      }
      EXPECT_TRUE(planted());

      // The one still enabled stops the run exactly there.
      EXPECT_EQ(true,
                CallModule(Driver, kSetProcessorRegisterValue, {ArgInt(kRegisterPC), ArgInt(long(road.Program))}).Bool());
      ASSERT_EQ(S_OK, CallModule(Driver, served::Driver_ContinueProcessor).Result);
      EXPECT_EQ(true, PausedWithin(100)) << "the core ran on to " << std::hex << Chip.CoreRegisterValue(cm3::REG_PC);
      EXPECT_EQ(at, Register(kRegisterPC));
      EXPECT_EQ(1u, Register(0));
      EXPECT_EQ(road.Probe ? SimStop::Comparator : SimStop::BkptInstruction, Chip.LastStop());

      EXPECT_EQ(true, CallModule(second, served::Breakpoint_Disable).Bool());
      EXPECT_EQ(original, bytesAt());
      EXPECT_EQ(0, ComparatorsInUse());
      EXPECT_EQ(false, CallModule(second, served::Breakpoint_Disable).Bool());
      for (IDispatch* breakpoint : breakpoints)
        EXPECT_EQ(S_OK, CallModule(Driver, served::DebugManager_ReleaseBreakpoint, {ArgObject(breakpoint)}).Result);
      EXPECT_EQ(original, bytesAt());
    }
  }
}

// An instruction has one soft breakpoint whatever name it was added by: one
// added with the Thumb bit goes when removed by the plain address, on both
// roads. (A name above 2^32 is refused: BreakpointPlaceTest.)
TEST_F(JlinkDriver, ASoftBreakpointIsRemovedByAnyNameOfItsInstruction) {
  constexpr DISPID kAddSoftBreakpoint = 508552, kRemoveSoftBreakpoint = 508553;
  const struct {
    const char* Name;
    bool Probe;
    std::uint32_t At;  // the probe sets breakpoints in the code region only
  } roads[] = {{"debug port", false, kSram + 0x100}, {"probe", true, kFlash + 0x100}};
  const struct {
    const char* Name;
    std::int64_t Offset;
  } names[] = {{"with the Thumb bit", 1}};
  for (const auto& road : roads) {
    for (const auto& name : names) {
      SCOPED_TRACE(testing::Message() << road.Name << ", " << name.Name);
      ASSERT_NO_FATAL_FAILURE(HaltedDriverOnRoad(road.Probe));
      ASSERT_TRUE(Chip.LoadHalfwords(road.At, {0xE7FE, 0xE7FE}));
      const std::optional<std::uint32_t> instructions = Chip.PeekWord(road.At);
      const hostsim::ModuleAnswer added =
          CallModule(Driver, kAddSoftBreakpoint, {ArgInt(0), ArgInt64(road.At + name.Offset)});
      ASSERT_EQ(S_OK, added.Result);
      EXPECT_EQ(road.Probe ? 1 : 0, ComparatorsInUse());
      const long clears = Library->Calls("JLINKARM_ClrBPEx");
      EXPECT_EQ(true, CallModule(Driver, kRemoveSoftBreakpoint,
                                 {ArgInt(0), ArgInt64(road.At), ArgInt(long(added.Unsigned().value_or(0)))})
                          .Bool());
      EXPECT_EQ(0, ComparatorsInUse());
      EXPECT_EQ(instructions, Chip.PeekWord(road.At));
      EXPECT_EQ(road.Probe ? 1 : 0, Library->Calls("JLINKARM_ClrBPEx") - clears);
    }
  }
}

// The host's own soft breakpoint (AddSoftBreakpoint and RemoveSoftBreakpoint)
// and a debug manager's at one instruction share its planting, whichever asks
// first, by either name of the instruction: the add answers the program's
// instruction (on the probe, the handle of the probe breakpoint that stands
// for both), the first to leave leaves the planting in place, and only the
// last puts the instruction back (or clears the probe's breakpoint). The
// host's adds at one instruction are one breakpoint, as the probe keeps them:
// one remove takes it. A remove of the host's where it added nothing answers
// false and leaves the manager's planting. The manager's breakpoint is then released like any other.
TEST_F(JlinkDriver, TheHostsSoftBreakpointAndTheManagersShareOnePlanting) {
  constexpr DISPID kAddSoftBreakpoint = 508552, kRemoveSoftBreakpoint = 508553, kGetNewBreakpoint = 508567,
                   kGetReplaced = 503450, kGetAllocatedSoftBreakPointCount = 503962, kRegisterPC = 15;
  constexpr std::uint16_t kBxLr = 0x4770, kBkpt = 0xBE00;
  const struct Road {
    const char* Name;
    bool Probe;
    std::uint32_t Program;   // the probe sets breakpoints in the code region only
    std::uint32_t Replaced;  // what an add answers: the instruction, or the probe's handle
  } roads[] = {{"debug port", false, kSram + 0x40, kBxLr}, {"probe", true, kFlash + 0x40, 1}};
  enum Mechanism { Host, Manager };
  const struct Order {
    const char* Name;
    std::vector<Mechanism> Joins;   // in the order they ask
    std::vector<Mechanism> Leaves;  // in the order they leave; the last puts the instruction back
  } orders[] = {{"host first, leaves first", {Host, Manager}, {Host, Manager}},
                {"host first, leaves last", {Host, Manager}, {Manager, Host}},
                {"manager first, leaves first", {Manager, Host}, {Manager, Host}},
                {"manager first, leaves last", {Manager, Host}, {Host, Manager}},
                {"the host adds twice, once removed", {Host, Manager, Host}, {Manager, Host}},
                {"the host removes what it never added", {Manager}, {Host, Manager}}};
  for (const Road& road : roads) {
    for (const Order& order : orders) {
      for (std::int64_t thumb : {0, 1}) {
        SCOPED_TRACE(testing::Message() << road.Name << ", " << order.Name
                                        << (thumb ? ", the host's name with the Thumb bit" : ""));
        ASSERT_NO_FATAL_FAILURE(HaltedDriverOnRoad(road.Probe));
        // MOVS R0,#0; ADDS R0,#1; BX LR: a run from the start stops at BX LR.
        const std::uint32_t at = road.Program + 4;
        const std::int64_t hostsName = at + thumb;
        ASSERT_TRUE(Chip.LoadHalfwords(road.Program, {0x2000, 0x3001, kBxLr}));
        auto halfword = [&] {
          std::vector<std::uint8_t> bytes(2);
          EXPECT_TRUE(Chip.Peek(at, bytes));
          return std::uint16_t(bytes[0] | bytes[1] << 8);
        };
        auto planted = [&] {
          EXPECT_EQ(road.Probe ? kBxLr : kBkpt, halfword()) << "the program's halfword";
          EXPECT_EQ(road.Probe ? 1 : 0, ComparatorsInUse());
        };

        // The manager's soft breakpoint: where memory takes one on the debug
        // port; on the probe, in flash, asked for as such.
        const hostsim::ModuleAnswer lent = road.Probe
                                               ? CallModule(Driver, kGetNewSoftBreakpoint)
                                               : CallModule(Driver, kGetNewBreakpoint, {ArgInt(0), ArgInt64(at)});
        IDispatch* managers = lent.Object();
        ASSERT_NE(nullptr, managers);
        ASSERT_EQ(S_OK, CallModule(managers, served::Breakpoint_SetAddress, {ArgInt64(at)}).Result);
        std::optional<std::uint32_t> hostsReplaced;  // once the host added
        for (Mechanism joins : order.Joins) {
          if (joins == Host) {
            const hostsim::ModuleAnswer added =
                CallModule(Driver, kAddSoftBreakpoint, {ArgInt(0), ArgInt64(hostsName)});
            EXPECT_EQ(S_OK, added.Result);
            EXPECT_EQ(road.Replaced, added.Unsigned()) << "the add's answer";
            hostsReplaced = added.Unsigned().value_or(0);
          } else {
            EXPECT_EQ(true, CallModule(managers, served::Breakpoint_Enable).Bool());
            EXPECT_EQ(road.Replaced, CallModule(managers, kGetReplaced).Unsigned()) << "the manager's replaced";
          }
          planted();
        }
        for (std::size_t k = 0; k < order.Leaves.size(); ++k) {
          const bool last = k + 1 == order.Leaves.size();
          if (order.Leaves[k] == Host) {
            EXPECT_EQ(hostsReplaced.has_value(),
                      CallModule(Driver, kRemoveSoftBreakpoint,
                                 {ArgInt(0), ArgInt64(hostsName), ArgInt(long(hostsReplaced.value_or(kBxLr)))})
                          .Bool())
                << "the host's remove";
          } else {
            EXPECT_EQ(true, CallModule(managers, served::Breakpoint_Disable).Bool()) << "the manager's Disable";
          }
          if (last) break;
          planted();
          // The one still there stops the run exactly at the instruction.
          EXPECT_EQ(true, CallModule(Driver, kSetProcessorRegisterValue,
                                     {ArgInt(kRegisterPC), ArgInt(long(road.Program))})
                              .Bool());
          ASSERT_EQ(S_OK, CallModule(Driver, served::Driver_ContinueProcessor).Result);
          EXPECT_EQ(true, PausedWithin(100)) << "the core ran on to " << std::hex
                                             << Chip.CoreRegisterValue(cm3::REG_PC);
          EXPECT_EQ(at, Register(kRegisterPC));
          EXPECT_EQ(1u, Register(0));
        }
        EXPECT_EQ(kBxLr, halfword()) << "the program's instruction";
        EXPECT_EQ(0, ComparatorsInUse());
        EXPECT_EQ(S_OK, CallModule(Driver, served::DebugManager_ReleaseBreakpoint, {ArgObject(managers)}).Result);
        EXPECT_EQ(0u, CallModule(Driver, kGetAllocatedSoftBreakPointCount).Unsigned());
        EXPECT_EQ(kBxLr, halfword());
      }
    }
  }
}

// Through the probe as through the debug port: a running core's registers
// are neither read (the call fails) nor written (the write answers false and
// R0 keeps its value); halted, both work.
TEST_F(JlinkDriver, ARunningCoresRegistersAreNeitherReadNorWrittenThroughTheProbe) {
  Chip.SetInstructionsPerPoll(0);  // the program would change R0 meanwhile
  ASSERT_FALSE(Chip.Halted());
  Chip.SetCoreRegisterValue(0, 0x100);
  Chip.SetCoreRegisterValue(1, 0x111);
  const hostsim::ModuleAnswer write = CallModule(Driver, kSetProcessorRegisterValue, {ArgInt(0), ArgInt(0x55)});
  EXPECT_EQ(S_OK, write.Result);
  EXPECT_EQ(false, write.Bool());
  EXPECT_EQ(0x100u, Chip.CoreRegisterValue(0));
  EXPECT_TRUE(FAILED(CallModule(Driver, served::Driver_GetProcessorRegisterValue, {ArgInt(1)}).Result));
  EXPECT_FALSE(Chip.Halted());

  ASSERT_EQ(S_OK, CallModule(Driver, served::Driver_PauseProcessor).Result);
  ASSERT_TRUE(Chip.Halted());
  EXPECT_EQ(true, CallModule(Driver, kSetProcessorRegisterValue, {ArgInt(0), ArgInt(0x55)}).Bool());
  EXPECT_EQ(0x55u, Chip.CoreRegisterValue(0));
  EXPECT_EQ(0x111u, Register(1));
}

// ---- The end of the address space

// A chip that boots from SRAM: its SRAM lies at address 0, where the vector
// table then is and takes writes; and a read-only bank ends the address space.
SimChipConfig SramAtZero() {
  SimChipConfig config = SimChipConfig::Stm32F103();
  config.FlashAliasAtZero = false;
  config.SramBase = 0;
  return config;
}

constexpr std::uint32_t kTopBank = 0xFFFFFF00;

// Public: the test's table reaches it through references.
class AddressSpaceEnd : public LoadedDriverTest {
public:
  AddressSpaceEnd() : LoadedDriverTest(SramAtZero()) {}
  void SetUp() override {
    ASSERT_TRUE(FModule->Ready());
    Chip.AddReadOnlyBank(kTopBank, 0x100, 0);
    ASSERT_TRUE(Chip.Load(0xFFFFFFFC, kTop));
    ASSERT_TRUE(Chip.Load(0, kBottom));
  }
  std::vector<std::uint8_t> Bottom() const {
    std::vector<std::uint8_t> bytes(kBottom.size());
    EXPECT_TRUE(Chip.Peek(0, bytes));
    return bytes;
  }

  static constexpr std::array<std::uint8_t, 4> kTop = {0xF0, 0xF1, 0xF2, 0xF3};
  static constexpr std::array<std::uint8_t, 8> kBottom = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7};
};

// A request whose bytes run past 0xFFFFFFFF moves none, not one at address
// 0 either, and answers failure: success false through IMemoryAccess, a
// failed call for the served word and halfword calls. One that ends at
// 0xFFFFFFFF is done; one that starts below 0 or at 2^32 and above, or
// counts below 0 bytes, is refused whole. On the debug port's road and on the
// probe's alike.
TEST_F(AddressSpaceEnd, ARequestRunningPastTheEndMovesNothingAndFails) {
  auto block = [](bool write, std::int64_t address, std::int32_t count) {
    return [=](AddressSpaceEnd& t) {
      // A count below 0 is given a buffer all the same, to show that nothing moves.
      std::vector<std::uint32_t> cells(std::size_t(count < 0 ? 4 : count), write ? 0x5A : 0xEE);
      BOOL success = TRUE;
      const HRESULT hr = write ? t.Memory->MemoryWrite(0, cells.data(), address, count, &success)
                               : t.Memory->MemoryRead(0, cells.data(), address, count, &success);
      EXPECT_EQ(S_OK, hr);
      return Outcome{success != FALSE, write ? std::vector<std::uint32_t>{} : cells};
    };
  };
  auto served = [](DISPID id, std::uint32_t address, unsigned bytes) {
    return [=](AddressSpaceEnd& t) {
      const bool write = id == kWriteMemoryHalfWord || id == kWriteMemoryWord;
      const hostsim::ModuleAnswer answer =
          write ? CallModule(t.Driver, id, {ArgInt(long(address)), ArgInt(0x5A5A5A5A)})
                : CallModule(t.Driver, id, {ArgInt(long(address))});
      Outcome outcome{answer.Result == S_OK, {}};
      if (outcome.Done && !write) {
        const std::uint32_t value = answer.Unsigned().value_or(0xDEAD);
        for (unsigned k = 0; k < bytes; ++k) outcome.Read.push_back((value >> (8 * k)) & 0xFF);
      }
      return outcome;
    };
  };
  using Cells = std::vector<std::uint32_t>;
  const struct Case {
    const char* Name;
    std::function<Outcome(AddressSpaceEnd&)> Request;
    bool Done;
    Cells Read;  // when done
  } cases[] = {
      {"read 8 at 0xFFFFFFFC", block(false, 0xFFFFFFFC, 8), false, {}},
      {"write 8 at 0xFFFFFFFC", block(true, 0xFFFFFFFC, 8), false, {}},
      {"write 4 at 0xFFFFFFFE", block(true, 0xFFFFFFFE, 4), false, {}},
      {"read 8 at 0x1FFFFFFFC", block(false, 0x1FFFFFFFCll, 8), false, {}},
      {"served word read at 0xFFFFFFFE", served(kReadMemoryWord, 0xFFFFFFFE, 4), false, {}},
      {"served halfword read at 0xFFFFFFFF", served(kReadMemoryHalfWord, 0xFFFFFFFF, 2), false, {}},
      {"served word write at 0xFFFFFFFD", served(kWriteMemoryWord, 0xFFFFFFFD, 4), false, {}},
      {"served halfword write at 0xFFFFFFFF", served(kWriteMemoryHalfWord, 0xFFFFFFFF, 2), false, {}},
      // Up to the last byte.
      {"read 4 at 0xFFFFFFFC", block(false, 0xFFFFFFFC, 4), true, {0xF0, 0xF1, 0xF2, 0xF3}},
      {"read 3 at 0xFFFFFFFD", block(false, 0xFFFFFFFD, 3), true, {0xF1, 0xF2, 0xF3}},
      {"write 4 at 0xFFFFFFFC", block(true, 0xFFFFFFFC, 4), true, {}},
      {"served word read at 0xFFFFFFFC", served(kReadMemoryWord, 0xFFFFFFFC, 4), true, {0xF0, 0xF1, 0xF2, 0xF3}},
      {"served halfword read at 0xFFFFFFFE", served(kReadMemoryHalfWord, 0xFFFFFFFE, 2), true, {0xF2, 0xF3}},
      {"served byte read at 0xFFFFFFFF", served(kReadMemoryByte, 0xFFFFFFFF, 1), true, {0xF3}},
      // An address outside the space is no other address, not its low 32 bits.
      {"read 4 at 2^32", block(false, 0x100000000ll, 4), false, {}},
      {"write 4 at 2^32", block(true, 0x100000000ll, 4), false, {}},
      {"read 4 at 2^63 - 2^32", block(false, 0x7FFFFFFF00000000ll, 4), false, {}},
      {"write 4 at 2^63 - 2^32", block(true, 0x7FFFFFFF00000000ll, 4), false, {}},
      {"read 4 at -2^32", block(false, -0x100000000ll, 4), false, {}},
      {"write 4 at -2^32", block(true, -0x100000000ll, 4), false, {}},
      {"write 1 at -1", block(true, -1, 1), false, {}},
      {"read 0 at 2^32", block(false, 0x100000000ll, 0), false, {}},
      // A count below 0 is no request.
      {"write -1 at 0x20", block(true, 0x20, -1), false, {}},
      {"read -1 at 0x20", block(false, 0x20, -1), false, {}},
  };
  for (bool probe : {false, true}) {
    Attach(probe);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << (probe ? "probe: " : "debug port: ") << c.Name);
      const std::uint64_t scans = Scans();
      Library->ResetCounts();
      const Outcome outcome = c.Request(*this);
      EXPECT_EQ(c.Done, outcome.Done);
      if (c.Done) {
        EXPECT_EQ(c.Read, outcome.Read);
      } else {
        // Refused before anything went to the target: the cells keep what they held.
        EXPECT_EQ(scans, Scans());
        EXPECT_EQ(0, Library->TotalCalls());
        for (std::uint32_t cell : outcome.Read) EXPECT_EQ(0xEEu, cell);
      }
      EXPECT_EQ(std::vector<std::uint8_t>(kBottom.begin(), kBottom.end()), Bottom());
    }
    Detach();
  }
}

}  // namespace

}  // namespace jlink_test
