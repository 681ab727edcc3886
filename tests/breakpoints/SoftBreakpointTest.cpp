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

// A planter that records what reaches it. Plant answers what it replaced
// from Memory; FailAfterPlant raises once planted, RemoveAnswer says whether
// the instruction goes back.
struct RecordingPlanter final : public ISoftBreakpointPlanter {
  void Plant(const TSoftBreakpointPlace& place, uint32_t& replaced, bool& planted) override {
    Calls.push_back({"Plant", {place.Address}});
    replaced = Memory[place.Address & ~1];
    planted = true;
    if (FailAfterPlant) throw Exception(L"failed after the planting");
  }
  void Remove(const TSoftBreakpointPlace& place, uint32_t replaced, bool& removed) override {
    Calls.push_back({"Remove", {place.Address, replaced}});
    removed = RemoveAnswer;
  }
  std::map<long long, uint32_t> Memory;
  bool FailAfterPlant = false;
  bool RemoveAnswer = true;
  std::vector<DriverCall> Calls;
};

// The driver's own remove leaves only the planting at the place it names:
// one it holds among others stays for them; one only others hold is theirs
// (false, nothing moves); one that nobody holds (a planting that failed and
// could not go back) takes what the remove hands; none there is no answer.
TEST(SoftBreakpointPlantings, ARemoveByPlaceLeavesOnlyWhatItsHolderHolds) {
  constexpr long long kA = 0x20000100, kB = 0x20000200, kC = 0x20000300;
  TSoftBreakpointPlantings plantings;
  RecordingPlanter planter;
  planter.Memory = {{kA, 0x4770}, {kB, 0xBF00}, {kC, 0x2000}};
  int host = 0, manager = 0;  // two holders
  uint32_t replaced = 0;
  ASSERT_TRUE(plantings.Join(planter, &host, {0, kA + 1}, replaced));
  EXPECT_EQ(0x4770u, replaced);
  ASSERT_TRUE(plantings.Join(planter, &host, {0, kB}, replaced));
  ASSERT_TRUE(plantings.Join(planter, &manager, {0, kA}, replaced));
  EXPECT_EQ(0x4770u, replaced) << "joined, not planted again";
  EXPECT_EQ((std::vector<DriverCall>{{"Plant", {kA + 1}}, {"Plant", {kB}}}), planter.Calls);

  planter.Calls.clear();
  EXPECT_EQ(std::optional<bool>(true), plantings.LeaveAt(planter, &host, {0, kB + 1}, 0xBF00));
  EXPECT_EQ(std::optional<bool>(true), plantings.LeaveAt(planter, &host, {0, kA}, 0x4770));
  EXPECT_EQ((std::vector<DriverCall>{{"Remove", {kB, 0xBF00}}}), planter.Calls) << "the manager still holds A";
  EXPECT_EQ(std::optional<bool>(false), plantings.LeaveAt(planter, &host, {0, kA}, 0x4770));
  EXPECT_EQ(std::nullopt, plantings.LeaveAt(planter, &host, {0, kB}, 0xBF00));
  EXPECT_EQ(1u, planter.Calls.size());
  EXPECT_TRUE(plantings.Leave(planter, &manager, 0x4770));
  EXPECT_EQ((DriverCall{"Remove", {kA + 1, 0x4770}}), planter.Calls.back()) << "where it was planted";

  // A planting that failed and stayed: nobody holds it.
  planter.FailAfterPlant = true;
  planter.RemoveAnswer = false;
  EXPECT_THROW(plantings.Join(planter, &manager, {0, kC}, replaced), Exception);
  planter.FailAfterPlant = false;
  planter.RemoveAnswer = true;
  planter.Calls.clear();
  EXPECT_EQ(std::optional<bool>(true), plantings.LeaveAt(planter, &host, {0, kC}, 0x2000));
  EXPECT_EQ((std::vector<DriverCall>{{"Remove", {kC, 0x2000}}}), planter.Calls);
  EXPECT_EQ(std::nullopt, plantings.LeaveAt(planter, &host, {0, kC}, 0x2000));
}

}  // namespace

}  // namespace bp_test
