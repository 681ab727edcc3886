// A register write answers true only for what the core holds afterwards: the
// loaded module's drivers driven as the host drives them, on the debug port's
// road and on the probe's; the simulated core is the reference.
#include "JlinkFixture.h"

#include <optional>

namespace jlink_test {
namespace register_writes {
using hostsim::CallModule;
namespace served = hostsim::served;

constexpr DISPID kSetRegister = 503766, kGetRegister = 503767;
// The core's own numbers of xPSR and of CONTROL/FAULTMASK/BASEPRI/PRIMASK.
constexpr unsigned kCoreXpsr = 16, kCoreSpecial = 20;
constexpr std::uint32_t kFlagN = 0x80000000;

class RegisterWrites : public LoadedDriverTest {
public:
  void SetUp() override {
    ASSERT_TRUE(FModule->Ready());
    PowerOnAtABranchToItself();
    // The running core moves only when a test lets it.
    Chip.SetInstructionsPerPoll(0);
  }
  std::optional<bool> Set(long index, std::uint32_t value) {
    const hostsim::ModuleAnswer a = CallModule(Driver, kSetRegister, {ArgInt(index), ArgInt(long(value))});
    EXPECT_EQ(S_OK, a.Result) << "register " << index;
    return a.Bool();
  }
  std::uint32_t Get(long index) {
    const hostsim::ModuleAnswer a = CallModule(Driver, kGetRegister, {ArgInt(index)});
    EXPECT_EQ(S_OK, a.Result) << "register " << index;
    return a.Unsigned().value_or(0xDEADBEEF);
  }
  std::vector<std::uint32_t> CoreRegisters() const {
    std::vector<std::uint32_t> values;
    for (unsigned n = 0; n <= kCoreSpecial; ++n) values.push_back(Chip.CoreRegisterValue(n));
    return values;
  }
};

// A write of xPSR or of a special register's part reaches the core even when
// the value is the one last read: the driver keeps what it wrote, and a value
// the core changed since is written again.
TEST_F(RegisterWrites, AWriteBackToTheValueLastReadReachesTheCore) {
  for (bool probe : {false, true}) {
    SCOPED_TRACE(probe ? "probe" : "debug port");
    Attach(probe);
    const std::uint32_t xpsr = Get(16);
    EXPECT_EQ(true, Set(16, xpsr ^ kFlagN));
    EXPECT_EQ(xpsr ^ kFlagN, Chip.CoreRegisterValue(kCoreXpsr));
    EXPECT_EQ(true, Set(16, xpsr));
    EXPECT_EQ(xpsr, Chip.CoreRegisterValue(kCoreXpsr));

    // The flags changed on the core behind the driver's back (a run would).
    Chip.SetCoreRegisterValue(kCoreXpsr, xpsr ^ kFlagN);
    EXPECT_EQ(true, Set(16, xpsr));
    EXPECT_EQ(xpsr, Chip.CoreRegisterValue(kCoreXpsr));

    const std::uint32_t special = Get(20);
    ASSERT_EQ(0u, special & 1) << "PRIMASK starts clear";
    EXPECT_EQ(true, Set(24, 1));  // PRIMASK
    EXPECT_EQ(special | 1, Chip.CoreRegisterValue(kCoreSpecial));
    EXPECT_EQ(true, Set(24, 0));
    EXPECT_EQ(special, Chip.CoreRegisterValue(kCoreSpecial));
    Detach();
  }
}

// A write of a part of the CONTROL/FAULTMASK/BASEPRI/PRIMASK word keeps the
// other parts the core holds, also those the program changed while it ran
// after the word was last read.
TEST_F(RegisterWrites, AViewWriteKeepsWhatTheProgramChangedWhileItRan) {
  const struct {
    long Index;
    std::uint32_t Value, Word;
  } writes[] = {{24, 1, 0x02002001}, {22, 1, 0x02012001}, {21, 0, 0x00012001}};
  for (bool probe : {false, true}) {
    SCOPED_TRACE(probe ? "probe" : "debug port");
    Attach(probe);
    Chip.SetCoreRegisterValue(kCoreSpecial, 0);
    EXPECT_EQ(0u, Get(20));
    ASSERT_EQ(S_OK, CallModule(Driver, served::Driver_ContinueProcessor).Result);
    Chip.SetCoreRegisterValue(kCoreSpecial, 0x02002000);  // CONTROL = 2, BASEPRI = 0x20
    ASSERT_EQ(S_OK, CallModule(Driver, served::Driver_PauseProcessor).Result);
    for (const auto& w : writes) {
      EXPECT_EQ(true, Set(w.Index, w.Value)) << "register " << w.Index;
      EXPECT_EQ(w.Word, Chip.CoreRegisterValue(kCoreSpecial)) << "register " << w.Index;
    }
    Detach();
  }
}

// A write that changes nothing on the core answers false: a number past the
// level's registers (the level takes and ignores 30 to 46), and a write of
// xPSR or a part of it or of CFBP on a running core, as of any register there. Halted, the
// same writes of the core's registers answer true.
TEST_F(RegisterWrites, AWriteThatReachesNoRegisterAnswersFalse) {
  for (bool probe : {false, true}) {
    SCOPED_TRACE(probe ? "probe" : "debug port");
    Attach(probe);
    const std::vector<std::uint32_t> before = CoreRegisters();
    for (long index : {30L, 35L, 46L}) EXPECT_EQ(false, Set(index, 0x12345678)) << "register " << index;
    EXPECT_EQ(before, CoreRegisters());

    const std::uint32_t xpsr = Get(16);
    const struct {
      long Index;
      std::uint32_t Value;
    } writes[] = {{16, xpsr}, {17, xpsr & 0xF8000000}, {28, 1}, {24, 0}, {0, 0x55}};
    ASSERT_EQ(S_OK, CallModule(Driver, served::Driver_ContinueProcessor).Result);
    ASSERT_FALSE(Chip.Halted());
    for (const auto& w : writes) EXPECT_EQ(false, Set(w.Index, w.Value)) << "running, register " << w.Index;
    ASSERT_EQ(S_OK, CallModule(Driver, served::Driver_PauseProcessor).Result);
    for (const auto& w : writes) EXPECT_EQ(true, Set(w.Index, w.Value)) << "halted, register " << w.Index;
    EXPECT_EQ(xpsr, Chip.CoreRegisterValue(kCoreXpsr));
    EXPECT_EQ(0x55u, Chip.CoreRegisterValue(0));
    Detach();
  }
}


// A reset sets xPSR (the Thumb bit alone) while the driver still holds the
// halted core's state from before it: a write of a part of xPSR keeps what
// the core holds now, never the flags, exception number or IT bits of the
// word read before the reset.
TEST_F(RegisterWrites, AnXpsrViewWriteAfterAResetKeepsWhatTheResetLeft) {
  const struct {
    long Index;
    std::uint32_t Value, Word;
  } writes[] = {{17, kFlagN, 0x81000000}, {19, 0x3, 0x81000003}, {27, 0xC5, 0x87001403}, {28, 1, 0x87001403}};
  for (bool probe : {false, true}) {
    SCOPED_TRACE(probe ? "probe" : "debug port");
    Attach(probe);
    Chip.SetCoreRegisterValue(kCoreXpsr, 0x6700FC0B);  // Z C, IT bits, in exception 11
    EXPECT_EQ(0x6700FC0Bu, Get(16));
    ASSERT_EQ(S_OK, CallModule(Driver, served::Driver_ResetProcessor).Result);
    ASSERT_EQ(0x01000000u, Chip.CoreRegisterValue(kCoreXpsr));
    for (const auto& w : writes) {
      EXPECT_EQ(true, Set(w.Index, w.Value)) << "register " << w.Index;
      EXPECT_EQ(w.Word, Chip.CoreRegisterValue(kCoreXpsr)) << "register " << w.Index;
    }
    Detach();
  }
}

// A part of xPSR or of CONTROL/FAULTMASK/BASEPRI/PRIMASK read on its own
// shows what the core holds, after a run or a reset changed its word behind
// the value the driver read last.
TEST_F(RegisterWrites, AStatusWordsPartReadAloneShowsWhatTheCoreHolds) {
  for (bool probe : {false, true}) {
    SCOPED_TRACE(probe ? "probe" : "debug port");
    Attach(probe);
    Chip.SetCoreRegisterValue(kCoreXpsr, 0x6700FC0B);
    Chip.SetCoreRegisterValue(kCoreSpecial, 0x00000001);
    EXPECT_EQ(0x6700FC0Bu, Get(16));
    EXPECT_EQ(0x00000001u, Get(20));
    // The program clears PRIMASK and sets N while it runs.
    ASSERT_EQ(S_OK, CallModule(Driver, served::Driver_ContinueProcessor).Result);
    Chip.SetCoreRegisterValue(kCoreSpecial, 0);
    Chip.SetCoreRegisterValue(kCoreXpsr, 0x81000000);
    ASSERT_EQ(S_OK, CallModule(Driver, served::Driver_PauseProcessor).Result);
    EXPECT_EQ(0u, Get(24)) << "PRIMASK after a run";
    EXPECT_EQ(kFlagN, Get(17)) << "APSR after a run";
    EXPECT_EQ(0u, Get(27)) << "ITSTATE after a run";
    Get(16);
    ASSERT_EQ(S_OK, CallModule(Driver, served::Driver_ResetProcessor).Result);
    ASSERT_EQ(0x01000000u, Chip.CoreRegisterValue(kCoreXpsr));
    EXPECT_EQ(0u, Get(17)) << "APSR after a reset";
    EXPECT_EQ(1u, Get(28)) << "TBIT after a reset";
    Detach();
  }
}

}  // namespace register_writes
}  // namespace jlink_test
