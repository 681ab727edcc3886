// The choice of path per operation: while the J-Link binding holds the
// device's channel every operation goes to it whole and no scan is made.
#include "CortexM3Fixture.h"

#include <cstdio>

namespace cortexm3_test {
namespace m3 = tvk::cortexm3;

namespace {

// The cast to unsigned makes a negative value print as 16 two's-complement digits, which with the
// prefix and terminator still fit in text. Nothing is padded, so 0x08000100 becomes "0x8000100",
// and the expected strings in the tests must drop leading zeros too.
std::string Hex(std::int64_t v) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(v));
  return text;
}

// Notes every call but ARM_IsOpen, whose answers it counts.
class RecordingJlink : public tvk::ICortexM3Jlink {
public:
  bool Open = true, Halted = false;
  // Affects ARM_Halt alone; the other calls noted here answer S_OK.
  HRESULT FailHalt = S_OK;
  int OpenQueries = 0;
  // Overwritten by each ARM_IsOpen call, so it tells only whether the latest query carried a
  // channel.
  bool ChannelGiven = false;
  std::vector<std::string> Calls;

  // Left out of Calls so that the expected lists do not depend on how often the core asks who
  // holds the channel.
  HRESULT ARM_IsOpen(const tvk::IJTagChannel& channel, bool& isOpen) override {
    ++OpenQueries;
    ChannelGiven = bool(channel);
    isOpen = Open;
    return S_OK;
  }
  // The noted text differs with and without a manager, so a list that expects "ARM_Initialize
  // manager" also checks that the core passed a non-null one.
  HRESULT ARM_Initialize(const tvk::IDeviceDebugManager& manager, bool& initialized) override {
    Calls.push_back(manager ? "ARM_Initialize manager" : "ARM_Initialize");
    initialized = true;
    return S_OK;
  }
  HRESULT ARM_Halt() override { return Note("ARM_Halt", FailHalt); }
  HRESULT ARM_Continue() override { return Note("ARM_Continue"); }
  HRESULT ARM_SingleStep() override { return Note("ARM_SingleStep"); }
  HRESULT ARM_Reset() override { return Note("ARM_Reset"); }
  HRESULT ARM_ResetRegisters() override { return Note("ARM_ResetRegisters"); }
  HRESULT ARM_IsHalted(bool& halted) override {
    halted = Halted;
    return Note("ARM_IsHalted");
  }
  // The value is the same whatever the number, so a test tells registers apart by the noted call
  // and not by the result.
  HRESULT ARM_ReadRegister(std::int32_t number, std::uint32_t& value) override {
    value = 0x08000200;
    return Note("ARM_ReadRegister " + std::to_string(number));
  }
  HRESULT ARM_WriteRegister(std::int32_t number, std::uint32_t value) override {
    return Note("ARM_WriteRegister " + std::to_string(number) + " " + Hex(value));
  }
  HRESULT ARM_ReadByte(std::int64_t a, std::uint32_t& v) override { return Read("ARM_ReadByte", a, v); }
  HRESULT ARM_ReadHalfWord(std::int64_t a, std::uint32_t& v) override { return Read("ARM_ReadHalfWord", a, v); }
  HRESULT ARM_ReadWord(std::int64_t a, std::uint32_t& v) override { return Read("ARM_ReadWord", a, v); }
  HRESULT ARM_WriteByte(std::int64_t a, std::uint32_t v) override { return Write("ARM_WriteByte", a, v); }
  HRESULT ARM_WriteHalfWord(std::int64_t a, std::uint32_t v) override { return Write("ARM_WriteHalfWord", a, v); }
  HRESULT ARM_WriteWord(std::int64_t a, std::uint32_t v) override { return Write("ARM_WriteWord", a, v); }
  // The buffer is ignored in the block calls: nothing is copied either way, and only the start
  // index, address and count are noted.
  HRESULT ARM_ReadBytes(std::uint32_t*, std::int32_t i, std::int64_t a, std::int32_t n) override {
    return Block("ARM_ReadBytes", i, a, n);
  }
  HRESULT ARM_ReadWords(std::uint32_t*, std::int32_t i, std::int64_t a, std::int32_t n) override {
    return Block("ARM_ReadWords", i, a, n);
  }
  HRESULT ARM_WriteBytes(std::uint32_t*, std::int32_t i, std::int64_t a, std::int32_t n) override {
    return Block("ARM_WriteBytes", i, a, n);
  }
  HRESULT ARM_WriteWords(std::uint32_t*, std::int32_t i, std::int64_t a, std::int32_t n) override {
    return Block("ARM_WriteWords", i, a, n);
  }
  // A fixed handle lets a test see that the binding's own handle comes back through the core.
  HRESULT ARM_AddBreakpoint(std::int64_t address, std::uint32_t& handle) override {
    handle = 7;
    return Note("ARM_AddBreakpoint " + Hex(address));
  }
  HRESULT ARM_RemoveBreakpoint(std::int64_t address, bool& removed) override {
    removed = true;
    return Note("ARM_RemoveBreakpoint " + Hex(address));
  }

private:
  // The call is noted before its result is returned, so a call made to fail still appears in
  // Calls.
  HRESULT Note(std::string call, HRESULT result = S_OK) {
    Calls.push_back(std::move(call));
    return result;
  }
  HRESULT Read(const char* name, std::int64_t address, std::uint32_t& value) {
    value = 0x5A;
    return Note(std::string(name) + " " + Hex(address));
  }
  HRESULT Write(const char* name, std::int64_t address, std::uint32_t value) {
    return Note(std::string(name) + " " + Hex(address) + " " + Hex(value));
  }
  HRESULT Block(const char* name, std::int32_t index, std::int64_t address, std::int32_t count) {
    return Note(std::string(name) + " " + std::to_string(index) + " " + Hex(address) + " " + std::to_string(count));
  }
};

using Calls = std::vector<std::string>;

// Each case runs one or more core operations and lists the exact binding calls they must cause, in
// order. The lists also pin small conversions: writing 0x08000101 to register 15 must reach the
// binding as 0x8000100, with bit 0 cleared.
TEST(CortexM3JlinkPath, EveryOperationGoesToTheBindingWholeWithoutAScan) {
  std::uint32_t cells[16] = {};
  struct Case {
    const char* Name;
    std::function<void(tvk::TCortexM3Core&, RecordingJlink&)> Run;
    Calls Want;
  } cases[] = {
      {"status queries initialise the binding once",
       [](auto& core, auto&) {
         // Two queries must give one ARM_Initialize but two ARM_IsHalted: set-up is remembered,
         // while the halt state is asked for afresh.
         EXPECT_FALSE(core.ProcessorIsPaused());
         EXPECT_FALSE(core.ProcessorIsPaused());
       },
       {"ARM_Initialize manager", "ARM_IsHalted", "ARM_IsHalted"}},
      {"halted core: PC and xPSR saved, no byte-order read",
       [](auto& core, auto& jlink) {
         // Must be set before the first check. The second check then adds only ARM_IsHalted,
         // because registers 15 and 16 were saved by the first and are not read again.
         jlink.Halted = true;
         EXPECT_TRUE(core.CheckHalted());
         EXPECT_TRUE(core.CheckHalted());
       },
       {"ARM_IsHalted", "ARM_ReadRegister 15", "ARM_ReadRegister 16", "ARM_IsHalted"}},
      {"pause", [](auto& core, auto&) { core.PauseProcessor(); }, {"ARM_Halt"}},
      {"continue", [](auto& core, auto&) { core.ContinueProcessor(); }, {"ARM_Continue"}},
      {"step", [](auto& core, auto&) { core.SingleStepProcessor(); }, {"ARM_SingleStep"}},
      {"reset", [](auto& core, auto&) { core.ResetProcessor(); }, {"ARM_Reset", "ARM_ResetRegisters"}},
      {"MSP read by its number", [](auto& core, auto&) { EXPECT_EQ(0x08000200u, core.ReadCoreRegister(25)); },
       {"ARM_ReadRegister 25"}},
      {"PC write", [](auto& core, auto&) { core.WriteCoreRegister(15, 0x08000101); },
       {"ARM_WriteRegister 15 0x8000100"}},
      {"byte, halfword and word access",
       [](auto& core, auto&) {
         // Only this read has its value checked, against the 0x5A that Read hands out; the other
         // accesses are judged by their noted width, address and data.
         EXPECT_EQ(0x5Au, core.ReadMemory_Byte(0x20000003));
         core.ReadMemory_HalfWord(0x20000002);
         core.ReadMemory_Word(0x20000004);
         core.WriteMemory_Byte(0x20000001, 0xA5);
         core.WriteMemory_HalfWord(0x20000002, 0xBEEF);
         core.WriteMemory_Word(0x20000004, 0x12345678);
       },
       {"ARM_ReadByte 0x20000003", "ARM_ReadHalfWord 0x20000002", "ARM_ReadWord 0x20000004",
        "ARM_WriteByte 0x20000001 0xa5", "ARM_WriteHalfWord 0x20000002 0xbeef", "ARM_WriteWord 0x20000004 0x12345678"}},
      {"10 bytes in one request",
       [&cells](auto& core, auto&) {
         // The start address is odd and the count is 10, yet one request is expected, with no
         // splitting at word boundaries. The second transfer checks that a non-zero buffer index,
         // 4, is passed on unchanged.
         EXPECT_TRUE(core.JlinkBlockTransfer(tvk::TJlinkBlock::ReadBytes, cells, 0, 0x20000003, 10));
         EXPECT_TRUE(core.JlinkBlockTransfer(tvk::TJlinkBlock::WriteWords, cells, 4, 0x20000004, 8));
       },
       {"ARM_ReadBytes 0 0x20000003 10", "ARM_WriteWords 4 0x20000004 8"}},
      {"soft breakpoints whatever the space",
       [](auto& core, auto&) {
         // The 7 is the binding's handle. Unlike the write to register 15, the address keeps bit
         // 0, so 0x08000101 is noted as 0x8000101.
         EXPECT_EQ(7u, core.AddSoftBreakpoint(1, 0x08000101));
         EXPECT_TRUE(core.RemoveSoftBreakpoint(1, 0x08000101, 0));
       },
       {"ARM_AddBreakpoint 0x8000101", "ARM_RemoveBreakpoint 0x8000101"}},
  };
  // A new rig and binding per case keep set-up state, saved registers and noted calls from leaking
  // into the next one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Rig rig;
    RecordingJlink jlink;
    rig.Levels.JlinkBinding = &jlink;
    c.Run(rig.Core, jlink);
    // Compares order and number as well as text, so an extra or repeated binding call fails the
    // case.
    EXPECT_EQ(c.Want, jlink.Calls);
    EXPECT_GT(jlink.OpenQueries, 0);
    EXPECT_TRUE(jlink.ChannelGiven);
    // Together these show that nothing bypassed the binding: no scan, no call on the levels, and
    // no hard breakpoint unit left with the manager, even after the breakpoint case.
    EXPECT_TRUE(rig.TakeScans().empty());
    EXPECT_TRUE(rig.Levels.LevelCalls.empty());
    EXPECT_EQ(0, rig.Levels.HardBreakpointCount());
  }
}

TEST(CortexM3JlinkPath, ContinueAndStepForgetTheSavedState) {
  // Both members have the same signature, so one loop of member pointers covers them, each on a
  // fresh rig.
  for (auto run : {&tvk::TCortexM3Core::ContinueProcessor, &tvk::TCortexM3Core::SingleStepProcessor}) {
    Rig rig;
    RecordingJlink jlink;
    rig.Levels.JlinkBinding = &jlink;
    // Set by hand in place of a real halt, so the check below can pass only if the run or step
    // clears it.
    rig.Levels.Saved = true;
    (rig.Core.*run)();
    EXPECT_FALSE(rig.Levels.Saved);
  }
}

TEST(CortexM3JlinkPath, ABindingWithoutTheChannelLeavesTheScans) {
  Rig rig;
  RecordingJlink jlink;
  // ARM_IsOpen still succeeds; it is the false answer, not an error, that turns the core to the
  // scans.
  jlink.Open = false;
  rig.Levels.JlinkBinding = &jlink;
  rig.Core.ProcessorIsPaused();
  rig.Core.PauseProcessor();
  // Not even ARM_Initialize may be noted. The two checks after it show that the work was done by
  // the other road: the core is set up and the chip really halted.
  EXPECT_TRUE(jlink.Calls.empty());
  EXPECT_TRUE(rig.Core.Initialized());
  EXPECT_TRUE(rig.Chip.Halted());
}

TEST(CortexM3JlinkPath, AFailedBindingCallEndsTheOperation) {
  Rig rig;
  RecordingJlink jlink;
  // The failure code from the binding must surface as an exception rather than be dropped.
  jlink.FailHalt = E_FAIL;
  rig.Levels.JlinkBinding = &jlink;
  EXPECT_THROW(rig.Core.PauseProcessor(), tvk::EResultError);
}

// A probe whose set-up lent the manager a unit and then failed: that unit
// is the probe's comparator all the same. A driver that then takes the
// debug port's road lends no comparator over it.
TEST(CortexM3JlinkPath, AUnitLentBeforeTheProbesSetUpFailedKeepsTheComparatorsBack) {
  class PartlyLending : public RecordingJlink {
  public:
    // Keeps a reference only, so the rig that owns the levels has to be declared before this
    // object, as it is below.
    explicit PartlyLending(LevelsStandIn& levels) : FLevels(levels) {}
    HRESULT ARM_Initialize(const tvk::IDeviceDebugManager& manager, bool& initialized) override {
      initialized = false;
      // The unit is lent before the failure is returned, which leaves the manager holding one
      // although initialized stays false.
      manager.AddHardBreakPoint(tvk::IHardBreakpoint(tvk::New<tvk::TARM_Cortex_M3HardBreakpoint>(FLevels, tvk::fpb::FP_COMP0)));
      return E_FAIL;
    }

  private:
    LevelsStandIn& FLevels;
  };
  Rig rig;
  PartlyLending jlink(rig.Levels);
  rig.Levels.JlinkBinding = &jlink;
  EXPECT_THROW(rig.Core.ProcessorIsPaused(), tvk::EResultError);
  // An assertion that stops the test, since the last check means something only if exactly one
  // unit is present at this point.
  ASSERT_EQ(1, rig.Levels.HardBreakpointCount());
  // The same core now finds the binding without the channel, so its next query sets up over the
  // scans.
  jlink.Open = false;
  rig.Core.ProcessorIsPaused();
  EXPECT_TRUE(rig.Core.Initialized());
  // Still one: the second set-up succeeded but added no units beside the one lent earlier.
  EXPECT_EQ(1, rig.Levels.HardBreakpointCount());
}

}  // namespace

}  // namespace cortexm3_test
