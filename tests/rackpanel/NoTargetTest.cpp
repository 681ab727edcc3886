// The ARM panel over a board whose target goes away (unplugged, or powered
// off) while the panel polls and the user clicks its keys: on the probe's
// road as on the debug port's, nothing is shown of a core nobody answered
// for, every key fails with one box, and once the target is back the panel
// shows the chip as it is.
#include "RackPanelTest.h"

#include "SimJlink.h"
#include "support/RecordedDialogs.h"

namespace rackpanel_test {
namespace {

using tvk::TARM_BaseInstrumentForm;

class NoTarget : public RackPanel, public ::testing::WithParamInterface<bool> {
protected:
  void SetUp() override {
    RackPanel::SetUp();
    if (HasFatalFailure()) return;
    const std::wstring system = std::wstring(HOSTSIM_SYSTEM_DIR) + L"\\";
    Library = std::make_shared<hostsim::SimJlinkLibrary>(system + L"JLINKARM.dll");
    HostDriver = hostsim::AttachJlinkProbe(*Board, Library);
    Ports = std::make_unique<hostsim::SimHostPorts>(system + L"TovikManager.dll");
    // The probe's road: the host lists the board's port as a J-Link port.
    Ports->Set(GetParam() ? std::vector<IDispatch*>{&Board->Port()} : std::vector<IDispatch*>{});
    HaltAt(kLoop);
    Panel = MakePanel();
    Panel->Show();
  }
  void TearDown() override {
    Panel.reset();
    RackPanel::TearDown();
    Ports.reset();
  }
  // The board loses its target, or gets it back: the probe reaches no chip,
  // and its debug port answers nothing.
  void TargetGone(bool gone) {
    Library->Connect(gone ? nullptr : &Board->Chip());
    Board->Dp().SetDead(gone ? hostsim::SimJtagDp::Dead::AllOnes : hostsim::SimJtagDp::Dead::No);
  }
  bool Running() const { return Panel->CheckBox_Running->Checked(); }
  std::vector<std::wstring> Fields() const {
    return {Text(Panel->Label_Edit_PC), Text(Panel->Label_Edit_SP), Text(Panel->Label_Edit_Instruction),
            Text(Panel->Label_Edit_Assembler)};
  }

  std::shared_ptr<hostsim::SimJlinkLibrary> Library;
  hostsim::SimRef<hostsim::SimJlinkDriver> HostDriver;
  std::unique_ptr<hostsim::SimHostPorts> Ports;
  std::unique_ptr<TARM_BaseInstrumentForm> Panel;
};

// The core halted or running when the target goes: the poll shows one box,
// stops polling and lights no lamp the last poll did not; each key clicked
// shows one box and leaves the lamps. With the target back, ticking Polling
// shows the chip again, halted or running.
TEST_P(NoTarget, NothingIsShownOfACoreNobodyAnsweredForUntilItIsBack) {
  for (const bool running : {false, true}) {
    SCOPED_TRACE(running ? "running" : "halted");
    if (running) {
      ASSERT_TRUE(hostsim::ClickModuleControl(Panel->Handle(), L"Button_Continue"));
    }
    Tick(*Panel);
    ASSERT_EQ(running, Running());
    ASSERT_EQ(running, !Board->Chip().Halted());

    TargetGone(true);
    {
      testsupport::RecordedDialogs dialogs;
      Tick(*Panel);
      EXPECT_EQ(1u, dialogs.All().size()) << "the poll of no target";
      EXPECT_EQ(running, Running());
      EXPECT_FALSE(Panel->CheckBox_Reset->Checked());
      EXPECT_FALSE(Panel->CheckBox_Polling->Checked());
      EXPECT_EQ((std::vector<std::wstring>{L"", L"", L"", L"Polling stopped: no answer"}), Fields());
    }
    for (const wchar_t* key : {L"Button_Pause", L"Button_Continue", L"Button_Step", L"Button_Reset"}) {
      SCOPED_TRACE(testing::Message() << key);
      testsupport::RecordedDialogs dialogs;
      ASSERT_TRUE(hostsim::ClickModuleControl(Panel->Handle(), key));
      EXPECT_EQ(1u, dialogs.All().size());
      EXPECT_EQ(running, Running());
      EXPECT_FALSE(Panel->CheckBox_Reset->Checked());
    }
    EXPECT_EQ(running, !Board->Chip().Halted()) << "no key reached the chip";

    TargetGone(false);
    testsupport::RecordedDialogs dialogs;
    ASSERT_TRUE(hostsim::ClickModuleControl(Panel->Handle(), L"CheckBox_Polling"));
    Tick(*Panel);
    EXPECT_EQ(0u, dialogs.All().size());
    EXPECT_EQ(running, Running());
    EXPECT_EQ(running ? L"" : L"0x08000100", Text(Panel->Label_Edit_PC));
    ASSERT_TRUE(hostsim::ClickModuleControl(Panel->Handle(), L"Button_Pause"));
    Tick(*Panel);
    EXPECT_EQ(0u, dialogs.All().size());
    EXPECT_FALSE(Running());
    EXPECT_TRUE(Board->Chip().Halted());
    ASSERT_TRUE(hostsim::ClickModuleControl(Panel->Handle(), L"Button_Reset"));
    Tick(*Panel);
    EXPECT_EQ(0u, dialogs.All().size());
    EXPECT_TRUE(Panel->CheckBox_Reset->Checked());
    HaltAt(kLoop);
  }
}

INSTANTIATE_TEST_SUITE_P(Roads, NoTarget, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Probe" : "DebugPort"; });

}  // namespace
}  // namespace rackpanel_test
