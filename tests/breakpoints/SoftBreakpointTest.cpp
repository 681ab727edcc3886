// Software breakpoints: enabling plants the driver's breakpoint instruction,
// disabling puts back what it replaced.
#include "BreakpointTestSupport.h"

using namespace tvk;
namespace bp_test {

namespace {

constexpr long long kAddr = 0x20000100;

class SoftBreakpoint : public DispatcherFixture {
protected:
  void SetUp() override {
    DispatcherFixture::SetUp();
    driver.Fill(kAddr, {0x70, 0x47});  // bx lr
    ASSERT_EQ(S_OK, Invoke(B(), id::SetAddress, {I8(kAddr)}));
  }
  RecordingDriver driver;
  ComRef<TSoftBreakpoint> bp{New<TSoftBreakpoint>(&driver)};
  IDispatch* B() { return static_cast<IDispatch*>(bp.Get()); }
};

TEST_F(SoftBreakpoint, EnableAndDisableGoThroughTheDriverInsideTheChannel) {
  ASSERT_EQ(S_OK, Invoke(B(), id::SetMemorySpace, {I4(0)}));
  EXPECT_TRUE(AskBool(B(), id::Enable));
  EXPECT_EQ((std::vector<DriverCall>{{"OpenChannel", {}}, {"AddSoftBreakpoint", {0, kAddr}}, {"CloseChannel", {}}}),
            driver.Calls);
  EXPECT_EQ(0x4770, AskInt(B(), id::GetReplaced));
  EXPECT_EQ(RecordingDriver::kBkpt, driver.Half(kAddr));
  EXPECT_TRUE(bp->Enabled());

  driver.Calls.clear();
  EXPECT_TRUE(AskBool(B(), id::Disable));
  EXPECT_EQ((std::vector<DriverCall>{
                {"OpenChannel", {}}, {"RemoveSoftBreakpoint", {0, kAddr, 0x4770}}, {"CloseChannel", {}}}),
            driver.Calls);
  EXPECT_EQ(0x4770u, driver.Half(kAddr));
  EXPECT_FALSE(bp->Enabled());
}

TEST_F(SoftBreakpoint, ASecondEnableKeepsTheFirstReplacedInstruction) {
  EXPECT_TRUE(AskBool(B(), id::Enable));
  EXPECT_TRUE(AskBool(B(), id::Enable));
  EXPECT_EQ(2u, driver.CallsOf("AddSoftBreakpoint").size()) << "the driver is asked again";
  EXPECT_EQ(0x4770, AskInt(B(), id::GetReplaced));
  EXPECT_TRUE(AskBool(B(), id::Disable));
  EXPECT_EQ(0x4770u, driver.Half(kAddr)) << "the original instruction is back, not the breakpoint";
  // Once disabled, the next Enable replaces afresh.
  driver.Fill(kAddr, {0x00, 0xBF});  // nop
  EXPECT_TRUE(AskBool(B(), id::Enable));
  EXPECT_EQ(0xBF00, AskInt(B(), id::GetReplaced));
}

TEST_F(SoftBreakpoint, DisableWithoutEnableCallsNothing) {
  driver.Calls.clear();
  EXPECT_FALSE(AskBool(B(), id::Disable));
  EXPECT_TRUE(driver.Calls.empty());

}

// A remove the driver did not manage leaves the breakpoint instruction in
// place: the breakpoint stays enabled with what it replaced, each Disable
// asks the driver again, and the one that succeeds puts the instruction back.
TEST_F(SoftBreakpoint, ADisableTheDriverDidNotManageKeepsItEnabledForTheNextOne) {
  EXPECT_TRUE(AskBool(B(), id::Enable));
  driver.RemoveAnswer = false;
  for (int attempt = 0; attempt < 2; ++attempt) {
    driver.Calls.clear();
    EXPECT_FALSE(AskBool(B(), id::Disable));
    EXPECT_EQ(1u, driver.CallsOf("RemoveSoftBreakpoint").size());
    EXPECT_TRUE(bp->Enabled());
    EXPECT_EQ(RecordingDriver::kBkpt, driver.Half(kAddr));
  }
  // Enabled again meanwhile, it keeps the instruction it first replaced.
  EXPECT_TRUE(AskBool(B(), id::Enable));
  EXPECT_EQ(0x4770, AskInt(B(), id::GetReplaced));
  driver.RemoveAnswer = true;
  EXPECT_TRUE(AskBool(B(), id::Disable));
  EXPECT_FALSE(bp->Enabled());
  EXPECT_EQ(0x4770u, driver.Half(kAddr));
  driver.Calls.clear();
  EXPECT_FALSE(AskBool(B(), id::Disable));
  EXPECT_TRUE(driver.Calls.empty());
}

TEST_F(SoftBreakpoint, WithoutADriverNothingIsTouched) {
  ComRef<TSoftBreakpoint> orphan(New<TSoftBreakpoint>(nullptr, 1, kAddr));
  IDispatch* o = static_cast<IDispatch*>(orphan.Get());
  EXPECT_FALSE(AskBool(o, id::Enable));
  EXPECT_FALSE(AskBool(o, id::Disable));
  EXPECT_EQ(nullptr, AskObject(o, id::GetTovikDevice));
  EXPECT_EQ(1, AskInt(o, id::GetMemorySpace));
  EXPECT_EQ(kAddr, AskInt64(o, id::GetAddress));
}

TEST_F(SoftBreakpoint, ValuesAndTheDevice) {
  Fake device = MakeFake();
  driver.Device = ITovikDevice(AsDispatch(device));
  EXPECT_EQ(AsDispatch(device), AskObject(B(), id::GetTovikDevice));
  ASSERT_EQ(S_OK, Invoke(B(), id::SetReplaced, {I4(0x1234)}));
  EXPECT_EQ(0x1234, AskInt(B(), id::GetReplaced));
  // Reset, import and export do nothing.
  driver.Calls.clear();
  for (DISPID nothing : {id::Reset, DISPID(503448), DISPID(503449)}) EXPECT_EQ(S_OK, Invoke(B(), nothing));
  EXPECT_TRUE(driver.Calls.empty());
  EXPECT_EQ(kAddr, AskInt64(B(), id::GetAddress));
  EXPECT_EQ(0x1234, AskInt(B(), id::GetReplaced));
}

TEST_F(SoftBreakpoint, ADriverErrorFailsTheOperationAndClosesTheChannel) {
  driver.FailOn = "AddSoftBreakpoint";
  Variant r;
  *r.Ptr() = I4(4);
  EXPECT_EQ(kE_UNEXPECTED, Invoke(B(), id::Enable, {}, &r));
  EXPECT_EQ(VT_I4, r.Type());
  EXPECT_EQ("CloseChannel", driver.Calls.back().Op);
  EXPECT_FALSE(bp->Enabled());
}

// The manager's software breakpoints at one instruction (the Thumb bit set
// or not) share one planting: the driver plants once and puts the original
// back once, when the last of them is disabled, in either order; each
// answers the original as what it replaced.
TEST_F(SoftBreakpoint, TheManagersBreakpointsAtOneInstructionPlantAndRestoreOnce) {
  const struct Case {
    const char* Name;
    long long Second;  // the second breakpoint's address
    int First;         // the one disabled first
  } cases[] = {{"same address, first off first", kAddr, 0},
               {"same address, second off first", kAddr, 1},
               {"Thumb bit set on the second", kAddr | 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    RecordingDriver shared;
    shared.Fill(kAddr, {0x70, 0x47});
    IDeviceDebugManager manager = CreateDeviceDebugManager(shared);
    IDispatch* const both[2] = {AskObject(manager.ToPointer(), id::GetNewSoftBreakpoint),
                                AskObject(manager.ToPointer(), id::GetNewSoftBreakpoint)};
    ASSERT_EQ(S_OK, Invoke(both[0], id::SetAddress, {I8(kAddr)}));
    ASSERT_EQ(S_OK, Invoke(both[1], id::SetAddress, {I8(c.Second)}));
    for (IDispatch* b : both) EXPECT_TRUE(AskBool(b, id::Enable));
    for (IDispatch* b : both) EXPECT_EQ(0x4770, AskInt(b, id::GetReplaced));
    EXPECT_EQ((std::vector<DriverCall>{{"AddSoftBreakpoint", {0, kAddr}}}), shared.CallsOf("AddSoftBreakpoint"));

    EXPECT_TRUE(AskBool(both[c.First], id::Disable));
    EXPECT_EQ(RecordingDriver::kBkpt, shared.Half(kAddr)) << "the other one still stops the core there";
    EXPECT_TRUE(shared.CallsOf("RemoveSoftBreakpoint").empty());
    EXPECT_TRUE(AskBool(both[1 - c.First], id::Disable));
    EXPECT_EQ(0x4770u, shared.Half(kAddr));
    EXPECT_EQ((std::vector<DriverCall>{{"RemoveSoftBreakpoint", {0, kAddr, 0x4770}}}),
              shared.CallsOf("RemoveSoftBreakpoint"));
    ASSERT_EQ(S_OK, Invoke(manager.ToPointer(), id::ReleaseAllBreakpoints));
  }
}

// Moved while enabled, a breakpoint leaves its planting (the instruction goes
// back where it was) before it plants at the new address.
TEST_F(SoftBreakpoint, AnEnableAfterAMovePutsTheOldPlaceBackFirst) {
  driver.Fill(kAddr + 8, {0x00, 0xBF});  // nop
  EXPECT_TRUE(AskBool(B(), id::Enable));
  ASSERT_EQ(S_OK, Invoke(B(), id::SetAddress, {I8(kAddr + 8)}));
  driver.Calls.clear();
  EXPECT_TRUE(AskBool(B(), id::Enable));
  EXPECT_EQ(0x4770u, driver.Half(kAddr));
  EXPECT_EQ(RecordingDriver::kBkpt, driver.Half(kAddr + 8));
  EXPECT_EQ(0xBF00, AskInt(B(), id::GetReplaced));
  EXPECT_EQ((std::vector<DriverCall>{{"RemoveSoftBreakpoint", {0, kAddr, 0x4770}}}),
            driver.CallsOf("RemoveSoftBreakpoint"));
  EXPECT_TRUE(AskBool(B(), id::Disable));
  EXPECT_EQ(0xBF00u, driver.Half(kAddr + 8));
}

}  // namespace

}  // namespace bp_test
