// The ARM operations on the probe, bound as the core binds them (through the
// host's J-Link port of the device's channel), against the stand-in library
// on the simulated chip: what reaches the library, and what the chip holds.
#include "JlinkFixture.h"
#include "FakeHostObject.h"
#include "Tovik.ARM.Jlink.h"
#include "Tovik.Classes.Breakpoints.h"
#include "ZUL.Util.h"

#include <windows.h>

#include <algorithm>
#include <functional>

namespace jlink_test {
using tvk::TARMJlink;
using tvk::TJlinkRegisterMap;
namespace cm3 = hostsim::cm3;

namespace {

constexpr std::uint32_t kCode = 0x08000010;

class JlinkBinding : public ::testing::Test, protected JlinkBoard {
protected:
  void SetUp() override {
    PowerOnAtABranchToItself();
    ASSERT_TRUE(Bind(Jlink));
    ASSERT_EQ(S_OK, Jlink.ARM_Halt());
    ASSERT_TRUE(Chip.Halted());
    Library->TakeLog();
  }
  // Jlink's binding, found through the host's ports as the core asks for it.
  bool Bind(TARMJlink& jlink) {
    bool open = false;
    EXPECT_EQ(S_OK, jlink.ARM_IsOpen(Device.GetJTagChannel(), open));
    return open;
  }
  tvk::ITovikDevice Device{Board->DeviceDispatch()};
  TARMJlink Jlink;
};

TEST(JlinkRegisterMap, NumbersMapToProbeIndices) {
  struct Case {
    TJlinkRegisterMap Map;
    std::int32_t Number, Index;
  } cases[] = {
      {TJlinkRegisterMap::V7M, 5, 5},   {TJlinkRegisterMap::V7M, 15, 15}, {TJlinkRegisterMap::V7M, 16, 16},
      {TJlinkRegisterMap::V7M, 17, 21}, {TJlinkRegisterMap::V7M, 20, 20}, {TJlinkRegisterMap::V7M, 21, 27},
      {TJlinkRegisterMap::V7M, 24, 24}, {TJlinkRegisterMap::V7M, 25, 17}, {TJlinkRegisterMap::V7M, 26, 18},
      {TJlinkRegisterMap::V7M, 27, 27}, {TJlinkRegisterMap::ARM, 7, 7},   {TJlinkRegisterMap::ARM, 8, 10},
      {TJlinkRegisterMap::ARM, 20, 10}, {TJlinkRegisterMap::ARM, 15, 9},  {TJlinkRegisterMap::ARM, 19, 9},
      {TJlinkRegisterMap::ARM, 16, 8},  {TJlinkRegisterMap::ARM, 29, 25}, {TJlinkRegisterMap::ARM, 32, 28},
      {TJlinkRegisterMap::ARM, 33, 35}, {TJlinkRegisterMap::ARM, 38, 31}, {TJlinkRegisterMap::ARM, 46, 17},
      {TJlinkRegisterMap::ARM, 47, 47},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.Index, tvk::JlinkRegisterIndex(c.Map, c.Number))
        << (c.Map == TJlinkRegisterMap::V7M ? "v7-M " : "ARM ") << c.Number;
}

TEST(JlinkBreakpointKey, EightUpperCaseHexDigitsOfTheInstructionsAddress) {
  EXPECT_EQ(L"0x0000001A", tvk::JlinkBreakpointKey(0x1A));
  EXPECT_EQ(L"0x0800ABCC", tvk::JlinkBreakpointKey(0x0800ABCD));  // the Thumb bit names the same instruction
  EXPECT_EQ(L"0x23456788", tvk::JlinkBreakpointKey(0x123456789));  // the library sees the low 32 bits
}

TEST_F(JlinkBinding, RegistersGoThroughTheV7MMap) {
  Chip.SetCoreRegisterValue(cm3::REG_MSP, 0x20004FF0);
  Chip.SetCoreRegisterValue(5, 0x55AA);
  std::uint32_t msp = 0, r5 = 0;
  EXPECT_EQ(S_OK, Jlink.ARM_ReadRegister(25, msp));
  EXPECT_EQ(S_OK, Jlink.ARM_ReadRegister(5, r5));
  EXPECT_EQ(S_OK, Jlink.ARM_WriteRegister(26, 0x20003000));
  EXPECT_EQ(0x20004FF0u, msp);
  EXPECT_EQ(0x55AAu, r5);
  EXPECT_EQ(0x20003000u, Chip.CoreRegisterValue(cm3::REG_PSP));
  // A register is read only from a halted core.
  EXPECT_EQ((Log{"JLINKARM_IsHalted()", "JLINKARM_ReadReg(0x11)", "JLINKARM_IsHalted()", "JLINKARM_ReadReg(0x5)",
                 "JLINKARM_WriteReg(0x12, 0x20003000)"}),
            Library->TakeLog());

  // Running, the core moves no register: nothing is read, and the library's
  // error on the write is answered.
  ASSERT_EQ(S_OK, Jlink.ARM_Continue());
  Chip.SetInstructionsPerPoll(0);
  r5 = 7;
  EXPECT_EQ(S_FALSE, Jlink.ARM_ReadRegister(5, r5));
  EXPECT_EQ(0u, r5);
  EXPECT_EQ(S_FALSE, Jlink.ARM_WriteRegister(5, 0x1234));
  EXPECT_EQ(0x55AAu, Chip.CoreRegisterValue(5));
  EXPECT_EQ(0u, Library->Calls("JLINKARM_ReadReg") - 2);
}

TEST_F(JlinkBinding, BlocksAreOneCallWithOneByteACell) {
  ASSERT_TRUE(Chip.LoadWords(kSram + 0x100, {0x44332211, 0x88776655}));
  std::uint32_t cells[8];
  std::fill(std::begin(cells), std::end(cells), 0xDEADBEEF);
  EXPECT_EQ(S_OK, Jlink.ARM_ReadBytes(cells, 2, kSram + 0x101, 5));
  EXPECT_EQ((std::vector<std::uint32_t>{0xDEADBEEF, 0xDEADBEEF, 0x22, 0x33, 0x44, 0x55, 0x66, 0xDEADBEEF}),
            std::vector<std::uint32_t>(std::begin(cells), std::end(cells)));

  // Only the low byte of a cell is written.
  std::uint32_t out[5] = {0xFFFFFFA1, 0xA2, 0x1A3, 0xA4, 0xA5};
  EXPECT_EQ(S_OK, Jlink.ARM_WriteWords(out, 1, kSram + 0x201, 4));
  EXPECT_EQ(0xA4A3A2u << 8, *Chip.PeekWord(kSram + 0x200) & 0xFFFFFF00);
  EXPECT_EQ(0xA5u, *Chip.PeekWord(kSram + 0x204) & 0xFF);
  EXPECT_EQ((Log{"JLINKARM_ReadMem(0x20000101, 0x5, buffer)", "JLINKARM_WriteMem(0x20000201, 0x4, buffer)"}),
            Library->TakeLog());

  // A read the library answered with an error reads as 0 and says so.
  EXPECT_EQ(S_FALSE, Jlink.ARM_ReadBytes(cells, 0, 0x40000000, 3));
  EXPECT_EQ(0u, cells[0] | cells[1] | cells[2]);
}

TEST_F(JlinkBinding, SingleItemsUseTheSizedEntryPoints) {
  ASSERT_TRUE(Chip.LoadWords(kSram, {0xCAFEF00D}));
  std::uint32_t byte = 0, half = 0, word = 0;
  EXPECT_EQ(S_OK, Jlink.ARM_ReadByte(kSram + 1, byte));
  EXPECT_EQ(S_OK, Jlink.ARM_ReadHalfWord(kSram + 2, half));
  EXPECT_EQ(S_OK, Jlink.ARM_ReadWord(kSram, word));
  EXPECT_EQ(0xF0u, byte);
  EXPECT_EQ(0xCAFEu, half);
  EXPECT_EQ(0xCAFEF00Du, word);
  EXPECT_EQ(S_OK, Jlink.ARM_WriteByte(kSram + 4, 0x1FF));
  EXPECT_EQ(S_OK, Jlink.ARM_WriteHalfWord(kSram + 6, 0xBEEF));
  EXPECT_EQ(S_OK, Jlink.ARM_WriteWord(kSram + 8, 0x12345678));
  EXPECT_EQ(0xBEEF00FFu, *Chip.PeekWord(kSram + 4));
  EXPECT_EQ(0x12345678u, *Chip.PeekWord(kSram + 8));
  EXPECT_EQ((Log{"JLINKARM_ReadMemU8(0x20000001, 0x1, buffer, buffer)",
                 "JLINKARM_ReadMemU16(0x20000002, 0x1, buffer, buffer)",
                 "JLINKARM_ReadMemU32(0x20000000, 0x1, buffer, buffer)", "JLINKARM_WriteU8(0x20000004, 0xFF)",
                 "JLINKARM_WriteU16(0x20000006, 0xBEEF)", "JLINKARM_WriteU32(0x20000008, 0x12345678)"}),
            Library->TakeLog());
}

TEST_F(JlinkBinding, ResetRegistersTakesPcAndSpFromTheVectorTable) {
  ASSERT_TRUE(Chip.LoadWords(kFlash, {9, 7}));  // seen at address 0 as well
  EXPECT_EQ(S_OK, Jlink.ARM_ResetRegisters());
  EXPECT_EQ(8u, Chip.CoreRegisterValue(cm3::REG_SP));
  EXPECT_EQ(6u, Chip.CoreRegisterValue(cm3::REG_PC));
  EXPECT_EQ((Log{"JLINKARM_ReadMemU32(0x4, 0x1, buffer, buffer)", "JLINKARM_WriteReg(0xF, 0x6)",
                 "JLINKARM_ReadMemU32(0x0, 0x1, buffer, buffer)", "JLINKARM_WriteReg(0xD, 0x8)"}),
            Library->TakeLog());
}

TEST_F(JlinkBinding, RunControlPassesTheValuesTheProbeExpects) {
  struct Case {
    const char* Name;
    std::function<HRESULT(TARMJlink&)> Run;
    Log Want;
  } cases[] = {
      // A run and a reset are made only where a target answers behind the
      // probe: its DHCSR is read before them.
      {"continue", [](auto& j) { return j.ARM_Continue(); },
       {"JLINKARM_ReadMemU32(0xE000EDF0, 0x1, buffer, buffer)", "JLINKARM_GoEx(0x5, 0x1)"}},
      {"halt", [](auto& j) { return j.ARM_Halt(); }, {"JLINKARM_Halt()"}},
      {"step", [](auto& j) { return j.ARM_SingleStep(); }, {"JLINKARM_Step()"}},
      {"reset", [](auto& j) { return j.ARM_Reset(); },
       {"JLINKARM_ReadMemU32(0xE000EDF0, 0x1, buffer, buffer)", "JLINKARM_ResetPullsRESET(0x1)", "JLINKARM_Reset()"}},
      {"reset type", [](auto& j) { return j.ARM_SetResetType(2); }, {"JLINKARM_SetResetType(0x2)"}},
      {"halted?",
       [](auto& j) {
         bool halted = false;
         const HRESULT hr = j.ARM_IsHalted(halted);
         EXPECT_TRUE(halted);
         return hr;
       },
       {"JLINKARM_IsHalted()"}},
      {"save state", [](auto& j) { return j.ARM_SaveSate(); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(S_OK, c.Run(Jlink));
    EXPECT_EQ(c.Want, Library->TakeLog());
  }
  EXPECT_TRUE(Chip.Halted());  // the reset stopped at the reset vector
  EXPECT_EQ(0x08000008u, Chip.CoreRegisterValue(cm3::REG_PC));
}

TEST_F(JlinkBinding, SoftBreakpointsAreProbeBreakpointsByAddress) {
  bool removed = true;
  EXPECT_EQ(S_OK, Jlink.ARM_RemoveBreakpoint(kCode, removed));  // never added
  EXPECT_FALSE(removed);
  EXPECT_EQ(Log{}, Library->TakeLog());

  std::uint32_t handle = 0;
  EXPECT_EQ(S_OK, Jlink.ARM_AddBreakpoint(kCode, handle));
  EXPECT_NE(0u, handle);
  EXPECT_EQ(1, ComparatorsInUse());
  ASSERT_EQ(1u, Jlink.BreakpointList().size());
  EXPECT_EQ(L"0x08000010", Jlink.BreakpointList().begin()->first);

  // The same address again: the first probe breakpoint is given back.
  std::uint32_t again = 0;
  EXPECT_EQ(S_OK, Jlink.ARM_AddBreakpoint(kCode, again));
  EXPECT_EQ(1, ComparatorsInUse());
  EXPECT_EQ(1u, Jlink.BreakpointList().size());
  EXPECT_EQ(S_OK, Jlink.ARM_RemoveBreakpoint(kCode, removed));
  EXPECT_TRUE(removed);
  EXPECT_EQ(0, ComparatorsInUse());
  EXPECT_TRUE(Jlink.BreakpointList().empty());
  EXPECT_EQ((Log{"JLINKARM_SetBPEx(0x8000010, 0xF0)", "JLINKARM_ClrBPEx(0x" + std::to_string(handle) + ")",
                 "JLINKARM_SetBPEx(0x8000010, 0xF0)", "JLINKARM_ClrBPEx(0x" + std::to_string(again) + ")"}),
            Library->TakeLog());

  // A breakpoint the probe could not set (handle 0) is listed nowhere:
  // setting it again asks nothing to be cleared, removing it asks nothing.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(S_OK, Jlink.ARM_AddBreakpoint(kSram, handle));
    EXPECT_EQ(0u, handle);
    EXPECT_TRUE(Jlink.BreakpointList().empty());
  }
  EXPECT_EQ(S_OK, Jlink.ARM_RemoveBreakpoint(kSram, removed));
  EXPECT_FALSE(removed);
  EXPECT_EQ((Log{"JLINKARM_SetBPEx(0x20000000, 0xF0)", "JLINKARM_SetBPEx(0x20000000, 0xF0)"}), Library->TakeLog());

  EXPECT_EQ(S_OK, Jlink.ARM_AddBreakpointEx(kCode, true, handle));
  EXPECT_EQ(S_OK, Jlink.ARM_AddBreakpointEx(kCode + 4, false, handle));
  EXPECT_EQ((Log{"JLINKARM_SetBPEx(0x8000010, 0xF2)", "JLINKARM_SetBPEx(0x8000014, 0xF1)"}), Library->TakeLog());
}

TEST_F(JlinkBinding, ALibraryWithoutSetBPExListsNoBreakpoint) {
  auto lacking = std::make_shared<SimJlinkLibrary>(LackingStandInPath());
  lacking->Connect(&Chip);
  lacking->OpenProbe();
  HostDriver->SetLibrary(lacking);
  ASSERT_TRUE(Bind(Jlink));  // the changed handle is bound again
  EXPECT_EQ(lacking->Handle(), Jlink.Binding()->Handle());
  lacking->TakeLog();

  std::uint32_t handle = 5;
  EXPECT_EQ(S_OK, Jlink.ARM_AddBreakpoint(kCode, handle));
  EXPECT_EQ(0u, handle);
  EXPECT_TRUE(Jlink.BreakpointList().empty());
  EXPECT_EQ(Log{}, lacking->TakeLog());
  EXPECT_EQ(0, ComparatorsInUse());
}

// The driver hooks a debug manager needs; none is used here.
class NoDriver : public tvk::IBreakpointDriver {
public:
  tvk::ITovikDevice GetTovikDevice() override { return {}; }
  void OpenChannel() override {}
  void CloseChannel() override {}
  bool AddSoftBreakpoint(std::int32_t, std::int64_t, std::uint32_t&) override { return false; }
  bool RemoveSoftBreakpoint(std::int32_t, std::int64_t, std::uint32_t) override { return false; }
  bool MemoryRead(std::int32_t, std::uint32_t*, std::int64_t, std::int32_t) override { return false; }
  bool MemoryWrite(std::int32_t, const std::uint32_t*, std::int64_t, std::int32_t) override { return false; }
};

// A debug manager of its own, as the driver's processor level makes it.
struct Manager {
  NoDriver Hooks;
  tvk::ComRef<tvk::TDeviceDebugManager> Object{tvk::New<tvk::TDeviceDebugManager>(Hooks)};
  tvk::IDeviceDebugManager Record{Object.Get()};

  std::int32_t HardBreakpoints() const { return Record.GetHardBreakpointCount(); }
  bool SoftBreakpointsRequireHardware() const {
    bool require = false;
    EXPECT_EQ(S_OK, Object->GetSoftBreakpointsRequireHardware(require));
    return require;
  }
};

TEST_F(JlinkBinding, InitializeRegistersTheProbesUnitsOnceWithinTheCap) {
  struct Case {
    const char* Name;
    bool Claim;
    std::int32_t Claimed, Want;
  } cases[] = {
      {"the chip's comparators", false, 0, 6}, {"none", true, 0, 0}, {"two", true, 2, 2},
      {"above the cap", true, 1000, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Manager manager;
    manager.Record.SetSoftbreakpointsRequireHardware(true);
    if (c.Claim) Library->ClaimBreakpointUnits(c.Claimed);
    TARMJlink jlink;
    ASSERT_TRUE(Bind(jlink));
    Library->TakeLog();
    for (int round = 0; round < 2; ++round) {
      bool initialized = false;
      EXPECT_EQ(S_OK, jlink.ARM_Initialize(manager.Record, initialized));
      EXPECT_TRUE(initialized);
    }
    EXPECT_EQ(c.Want, manager.HardBreakpoints());
    EXPECT_FALSE(manager.SoftBreakpointsRequireHardware());
    EXPECT_EQ(Log{"JLINKARM_GetNumBPUnits(0xFFFFFF00)"}, Library->TakeLog());
    Library->ResetCounts();
  }
}

// A unit count the library did not give (its entry point faulted, or it
// answered an error) lends nothing and is asked again: once the library
// answers, the probe's units are lent, once.
TEST_F(JlinkBinding, AUnitCountTheLibraryDidNotGiveIsAskedAgain) {
  const struct {
    const char* Name;
    std::function<void(SimJlinkLibrary&)> Fail;
  } rows[] = {{"faults", [](SimJlinkLibrary& l) { l.FaultIn("JLINKARM_GetNumBPUnits"); }},
              {"refuses", [](SimJlinkLibrary& l) { ASSERT_TRUE(l.RefuseIn("JLINKARM_GetNumBPUnits")); }},
              {"answers a negative count", [](SimJlinkLibrary& l) { l.ClaimBreakpointUnits(-3); }}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    Manager manager;
    TARMJlink jlink;
    ASSERT_TRUE(Bind(jlink));
    row.Fail(*Library);
    bool initialized = true;
    EXPECT_EQ(S_OK, jlink.ARM_Initialize(manager.Record, initialized));
    EXPECT_FALSE(initialized);
    EXPECT_EQ(0, manager.HardBreakpoints());
    Library->ResetCounts();
    for (int round = 0; round < 2; ++round) {
      EXPECT_EQ(S_OK, jlink.ARM_Initialize(manager.Record, initialized));
      EXPECT_TRUE(initialized);
    }
    EXPECT_EQ(6, manager.HardBreakpoints());
    EXPECT_EQ(1, Library->Calls("JLINKARM_GetNumBPUnits"));
  }
}

// A debug manager that refuses one unit once, partway (as a host's manager
// may); it keeps what it was given.
TEST_F(JlinkBinding, InitializeThatFailedPartwayRegistersEveryUnitOnceWhenAskedAgain) {
  Library->ClaimBreakpointUnits(4);
  auto manager = hostsim::SimRef<hostsim::FakeHostObject>::Adopt(new hostsim::FakeHostObject);
  std::vector<IDispatch*> units;  // identities, in order
  int adds = 0;
  manager->On(503972, [&](std::vector<VARIANT*>&, VARIANT* result) {  // GetHardBreakpointCount
    hostsim::SetResultInt(result, long(units.size()));
    return S_OK;
  });
  manager->On(503968, [](std::vector<VARIANT*>&, VARIANT*) { return S_OK; });  // SetSoftbreakpointsRequireHardware
  manager->On(503948, [&](std::vector<VARIANT*>& args, VARIANT* result) {  // AddHardBreakPoint
    if (++adds == 3) return HRESULT(E_FAIL);
    IDispatch* unit = args.at(0)->vt == (VT_DISPATCH | VT_BYREF) ? *args.at(0)->ppdispVal : args.at(0)->pdispVal;
    unit->AddRef();  // held, as a manager holds its units: no identity is reused
    units.push_back(unit);
    hostsim::SetResultInt(result, 0);
    return S_OK;
  });
  const tvk::IDeviceDebugManager record(static_cast<IDispatch*>(manager.Get()));
  TARMJlink jlink;
  ASSERT_TRUE(Bind(jlink));
  bool initialized = true;
  EXPECT_NE(S_OK, jlink.ARM_Initialize(record, initialized));
  EXPECT_FALSE(initialized);
  EXPECT_EQ(2u, units.size());
  // Healed: the rest are added, none twice, and it is set up for good.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(S_OK, jlink.ARM_Initialize(record, initialized));
    EXPECT_TRUE(initialized);
  }
  ASSERT_EQ(4u, units.size()) << "the probe's units registered";
  std::vector<IDispatch*> distinct = units;
  std::sort(distinct.begin(), distinct.end());
  EXPECT_EQ(distinct.end(), std::adjacent_find(distinct.begin(), distinct.end())) << "a unit added twice";
  for (IDispatch* unit : units) unit->Release();
}

TEST_F(JlinkBinding, InitializeLeavesAManagerThatHasHardBreakpoints) {
  Manager manager;
  manager.Record.AddHardBreakPoint(tvk::IHardBreakpoint(tvk::New<tvk::TARMJlinkHardBreakpoint>(Jlink.Binding())));
  bool initialized = false;
  EXPECT_EQ(S_OK, Jlink.ARM_Initialize(manager.Record, initialized));
  EXPECT_TRUE(initialized);
  EXPECT_EQ(1, manager.HardBreakpoints());
  EXPECT_EQ(Log{}, Library->TakeLog());
}

TEST_F(JlinkBinding, HardBreakpointsSetAProbeBreakpointAtTheirAddress) {
  tvk::ComRef<tvk::TARMJlinkHardBreakpoint> bp(tvk::New<tvk::TARMJlinkHardBreakpoint>(Jlink.Binding()));
  bool ok = true;
  EXPECT_EQ(S_OK, bp->Disable(ok));  // not set: nothing is called
  EXPECT_FALSE(ok);
  EXPECT_EQ(Log{}, Library->TakeLog());

  // An address past the address space is refused; the one set stays.
  EXPECT_EQ(S_OK, bp->SetAddress(0x0800'0013));
  EXPECT_EQ(HRESULT(0x8000FFFF), bp->SetAddress(0x1'0800'0013));
  std::int64_t address = 0;
  EXPECT_EQ(S_OK, bp->GetAddress(address));
  EXPECT_EQ(0x08000012, address);
  EXPECT_EQ(S_OK, bp->SetData(0x1'2345'6789));
  std::int64_t data = 0;
  EXPECT_EQ(S_OK, bp->GetData(data));
  EXPECT_EQ(0x23456789, data);

  EXPECT_EQ(S_OK, bp->SetAddress(0x0800'0013));
  EXPECT_EQ(S_OK, bp->Enable(ok));
  EXPECT_TRUE(ok);
  EXPECT_GT(bp->Id(), 0);
  EXPECT_EQ(1, ComparatorsInUse());
  const std::int32_t id = bp->Id();
  EXPECT_EQ(S_OK, bp->Disable(ok));
  EXPECT_TRUE(ok);
  EXPECT_EQ(tvk::kJlinkNoBreakpoint, bp->Id());
  EXPECT_EQ(0, ComparatorsInUse());
  EXPECT_EQ((Log{"JLINKARM_SetBPEx(0x8000012, 0xFFFFFF00)", "JLINKARM_ClrBPEx(0x" + std::to_string(id) + ")"}),
            Library->TakeLog());

  // A probe that sets none leaves the breakpoint unset.
  EXPECT_EQ(S_OK, bp->SetAddress(0x20000000));  // outside the comparators' reach
  EXPECT_EQ(S_OK, bp->Enable(ok));
  EXPECT_FALSE(ok);
  EXPECT_EQ(tvk::kJlinkNoBreakpoint, bp->Id());
}

// A clear that faults inside the library did not take place: the handle
// stays (the hard breakpoint's, the soft one's listed key), and once the
// library works the next Disable, Reset or remove gives the probe breakpoint
// back. Enabled again, a hard breakpoint gives its probe breakpoint back
// before it sets one, and sets none while it cannot.
TEST_F(JlinkBinding, AClearThatDidNotTakePlaceKeepsTheProbeBreakpointForALaterOne) {
  tvk::ComRef<tvk::TARMJlinkHardBreakpoint> bp(tvk::New<tvk::TARMJlinkHardBreakpoint>(Jlink.Binding()));
  ASSERT_EQ(S_OK, bp->SetAddress(kCode));
  struct Row {
    const char* Name;
    std::function<bool()> Clear;  // whether it let go
  } rows[] = {{"Disable",
               [&] {
                 bool disabled = true;
                 EXPECT_EQ(S_OK, bp->Disable(disabled));
                 return disabled;
               }},
              {"Reset", [&] {
                 const HRESULT hr = bp->Reset();
                 const bool let = bp->Id() == tvk::kJlinkNoBreakpoint;
                 EXPECT_EQ(let ? S_OK : HRESULT(0x8000FFFF), hr) << "a reset that kept the breakpoint";
                 return let;
               }}};
  bool ok = false;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    for (int round = 0; round < 3; ++round) {
      EXPECT_EQ(S_OK, bp->Enable(ok));
      EXPECT_TRUE(ok);
      EXPECT_EQ(1, ComparatorsInUse());
    }
    const std::int32_t id = bp->Id();
    Library->FaultIn("JLINKARM_ClrBPEx");
    EXPECT_FALSE(row.Clear());
    EXPECT_EQ(id, bp->Id());
    EXPECT_EQ(S_OK, bp->Enable(ok));
    EXPECT_FALSE(ok);
    EXPECT_EQ(id, bp->Id());
    EXPECT_EQ(1, ComparatorsInUse());
    Library->FaultIn("");
    EXPECT_TRUE(row.Clear());
    EXPECT_EQ(0, ComparatorsInUse());
  }

  std::uint32_t handle = 0;
  bool removed = true;
  ASSERT_EQ(S_OK, Jlink.ARM_AddBreakpoint(kCode, handle));
  Library->FaultIn("JLINKARM_ClrBPEx");
  EXPECT_EQ(S_OK, Jlink.ARM_RemoveBreakpoint(kCode, removed));
  EXPECT_FALSE(removed);
  EXPECT_EQ(1u, Jlink.BreakpointList().count(L"0x08000010"));
  // Set again meanwhile: the probe breakpoint still there answers.
  std::uint32_t again = 0;
  EXPECT_EQ(S_OK, Jlink.ARM_AddBreakpoint(kCode, again));
  EXPECT_EQ(handle, again);
  EXPECT_EQ(1, ComparatorsInUse());
  Library->FaultIn("");
  EXPECT_EQ(S_OK, Jlink.ARM_RemoveBreakpoint(kCode, removed));
  EXPECT_TRUE(removed);
  EXPECT_TRUE(Jlink.BreakpointList().empty());
  EXPECT_EQ(0, ComparatorsInUse());
}

// A clear the library refused leaves the probe breakpoint where it was, as
// one that did not take place does: a breakpoint moved or set again meanwhile
// keeps its handle and sets no second one, and once the library clears again
// nothing of it is left on the chip.
TEST_F(JlinkBinding, AClearTheLibraryRefusedKeepsTheProbeBreakpointForALaterOne) {
  tvk::ComRef<tvk::TARMJlinkHardBreakpoint> bp(tvk::New<tvk::TARMJlinkHardBreakpoint>(Jlink.Binding()));
  ASSERT_EQ(S_OK, bp->SetAddress(kCode));
  bool ok = false;
  ASSERT_EQ(S_OK, bp->Enable(ok));
  ASSERT_TRUE(ok);
  const std::int32_t id = bp->Id();
  ASSERT_TRUE(Library->RefuseIn("JLINKARM_ClrBPEx"));
  ASSERT_EQ(S_OK, bp->SetAddress(kCode + 0x20));
  EXPECT_EQ(S_OK, bp->Enable(ok));
  EXPECT_FALSE(ok);
  EXPECT_EQ(id, bp->Id());
  EXPECT_EQ(1, ComparatorsInUse());
  Library->RefuseIn("");
  EXPECT_EQ(S_OK, bp->Enable(ok));
  EXPECT_TRUE(ok);
  EXPECT_EQ(1, ComparatorsInUse());
  EXPECT_EQ(S_OK, bp->Disable(ok));
  EXPECT_TRUE(ok);
  EXPECT_EQ(0, ComparatorsInUse());

  std::uint32_t handle = 0, again = 0;
  bool removed = false;
  ASSERT_EQ(S_OK, Jlink.ARM_AddBreakpoint(kCode, handle));
  ASSERT_TRUE(Library->RefuseIn("JLINKARM_ClrBPEx"));
  EXPECT_EQ(S_OK, Jlink.ARM_AddBreakpoint(kCode, again));
  EXPECT_EQ(handle, again);
  EXPECT_EQ(1, ComparatorsInUse());
  Library->RefuseIn("");
  EXPECT_EQ(S_OK, Jlink.ARM_RemoveBreakpoint(kCode, removed));
  EXPECT_TRUE(removed);
  EXPECT_EQ(0, ComparatorsInUse());
}

// ---- TJlink's own operations

TEST_F(JlinkBinding, InitializeNeedsATargetAbove500Millivolts) {
  struct Case {
    std::uint32_t Millivolts;
    bool Initialized;
  } cases[] = {{500, false}, {501, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Millivolts);
    Library->SetTargetMillivolts(c.Millivolts);
    auto jlink = tvk::TJlink::CreateJlinkDriver(Library->Handle());
    EXPECT_EQ(c.Initialized, jlink->Initialize());
    EXPECT_EQ(c.Initialized, Library->ProbeOpen());
    Log want{"JLINKARM_EMU_GetList(0x1, buffer, 0x1)", "JLINKARM_IsOpen()", "JLINKARM_Close()",
             "JLINKARM_SetInitRegsOnReset(0x1)", "JLINKARM_Open()", "JLINKARM_GetHWStatus(buffer)",
             "JLINKARM_SetSpeed(0x0)"};
    if (!c.Initialized) want.push_back("JLINKARM_Close()");
    EXPECT_EQ(want, Library->TakeLog());
    Library->OpenProbe();
    Library->TakeLog();
  }
  // Initialised, only the supply is looked at again.
  Library->SetTargetMillivolts(3300);
  auto jlink = tvk::TJlink::CreateJlinkDriver(Library->Handle());
  ASSERT_TRUE(jlink->Initialize());
  Library->TakeLog();
  Library->SetTargetMillivolts(400);
  EXPECT_FALSE(jlink->Initialize());
  EXPECT_EQ(Log{"JLINKARM_GetHWStatus(buffer)"}, Library->TakeLog());
}

TEST_F(JlinkBinding, InitializeFailsWithoutAProbe) {
  Library->SetProbesFound(0);
  auto jlink = tvk::TJlink::CreateJlinkDriver(Library->Handle());
  EXPECT_FALSE(jlink->Initialize());
  EXPECT_EQ((Log{"JLINKARM_EMU_GetList(0x1, buffer, 0x1)", "JLINKARM_IsOpen()", "JLINKARM_Close()"}),
            Library->TakeLog());
}

TEST_F(JlinkBinding, TheDeviceListHoldsTheChipOnTheProbesChain) {
  auto jlink = tvk::TJlink::CreateJlinkDriver(Library->Handle());
  EXPECT_EQ(tvk::kJlinkCallDone, jlink->CreateDeviceInfoList());
  ASSERT_EQ(1, jlink->GetDeviceCount());
  const tvk::TJlinkDeviceInfo info = jlink->GetDeviceInfo(0);
  EXPECT_EQ(0x3BA00477u, info.Id);
  EXPECT_EQ(4u, info.IRLen);
  EXPECT_STREQ("STM32F103", info.sName);
  EXPECT_EQ(0u, jlink->GetDeviceInfo(1).Id);

  Library->SetTargetMillivolts(0);
  EXPECT_EQ(tvk::kJlinkCallMissing, jlink->CreateDeviceInfoList());
  EXPECT_EQ(0, jlink->GetDeviceCount());
}

// The library copied into the host's System folder, removed again.
class SystemFolderCopy {
public:
  SystemFolderCopy()
      : FFolder(tvk::GetSystemFolder()), FCreated(CreateDirectoryW(FFolder.c_str(), nullptr) != 0),
        FPath(FFolder + L"JLINKARM.dll") {
    EXPECT_TRUE(CopyFileW(StandInPath().c_str(), FPath.c_str(), FALSE));
  }
  ~SystemFolderCopy() {
    DeleteFileW(FPath.c_str());
    if (FCreated) RemoveDirectoryW(FFolder.c_str());
  }
  const std::wstring& Path() const { return FPath; }
  HMODULE Loaded() const { return GetModuleHandleW(FPath.c_str()); }

private:
  std::wstring FFolder;
  bool FCreated;
  std::wstring FPath;
};

TEST_F(JlinkBinding, ABindingOfItsOwnLoadsFromTheSystemFolderAndFreesItsLibrary) {
  EXPECT_EQ(nullptr, tvk::TJlink::OpenJlinkDriver());  // nothing there yet
  SystemFolderCopy copy;
  {
    auto jlink = tvk::TJlink::OpenJlinkDriver();
    ASSERT_NE(nullptr, jlink);
    EXPECT_TRUE(jlink->OwnsLibrary());
    EXPECT_NE(nullptr, copy.Loaded());
    EXPECT_NE(Library->Handle(), jlink->Handle());
    EXPECT_NE(nullptr, jlink->FunctionList()[tvk::jlink::eJLINKARM_EMU_GetList].Func);
    // Taking a host's handle gives the own library back first.
    jlink->Rebind(Library->Handle());
    EXPECT_EQ(nullptr, copy.Loaded());
    EXPECT_FALSE(jlink->OwnsLibrary());
  }
  EXPECT_EQ(Library->Handle(), GetModuleHandleW(StandInPath().c_str()));

  // ARM_Open makes one and opens the probe; ARM_Close closes it and lets it go.
  TARMJlink own;
  EXPECT_EQ(S_OK, own.ARM_Open());
  ASSERT_NE(nullptr, own.Binding());
  EXPECT_TRUE(own.Binding()->OwnsLibrary());
  EXPECT_EQ(S_OK, own.ARM_Close());
  EXPECT_EQ(nullptr, own.Binding());
  EXPECT_EQ(nullptr, copy.Loaded());
}

}  // namespace

}  // namespace jlink_test
