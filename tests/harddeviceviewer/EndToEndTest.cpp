// The viewer and its real pin-state panel end to end, as the host drives
// them: a framework driver puts the viewer in the rack, the host names the
// project, fires the timers, clicks, notifies, hides and releases.
#include "LivePanelTest.h"

#include "HostExports.h"
#include "Tovik.Classes.h"

namespace harddeviceviewer_test {
namespace {

namespace hd = hostsim::disp;

constexpr DISPID kDriverSetDevice = 503754, kDriverCreateRack = 503759, kDriverGetRack = 503760,
                 kDriverRelease = 503812, kViewGetProjectDetails = 503698, kViewSetProjectDetails = 503699,
                 kViewHidden = 503704;

// A framework driver without a panel of its own, whose device state the test sets.
class TLiveStateDriver final : public tvk::TTovikDriver {
public:
  TLiveStateDriver() : tvk::TTovikDriver(L".EDN") {}
  HRESULT GetDeviceState(int32_t& Result) override {
    Result = State;
    return S_OK;
  }
  int32_t State = 0;
};

class EndToEnd : public LiveHost {
protected:
  void SetUp() override {
    LiveHost::SetUp();
    tvk::SetPinStatesPanelMaker(tvk::DockedPinStatesPanelMaker());
    Board = hostsim::SimBoard::Stm32F103BehindBypass();
    Board->Channel().SetJtagDevice(1, JTag);
    Board->Device().SetNames(L"XC3S200", L"Spartan3", L"Spartan3.slib", L"Xilinx");
    Driver.reset(tvk::New<TLiveStateDriver>());
    ASSERT_EQ(S_OK, Call(Driver.get(), kDriverSetDevice, {Obj(Board->DeviceDispatch())}).Hr);
    Board->Device().SetDriver(Driver.get());
  }
  void TearDown() override {
    if (Driver) {
      Call(Driver.get(), kDriverRelease);
      Board->Device().SetDriver(nullptr);
      Driver.reset();
    }
    hostsim::PumpMessages();
    Board.reset();
    LiveHost::TearDown();
  }
  // The name the viewer gave its panel, from the host's GUI manager.
  std::wstring PanelName() {
    for (const hostsim::LoggedCall& call : Host.GUIManager().Calls())
      if (call.Id == hostsim::disp::GUIManager_SetPanelSize) return call.Str(0);
    return {};
  }

  // The module's panel among the windows of the dock.
  static tvk::THardDevicePinsPanel* DockedPanel(HWND dock) {
    tvk::THardDevicePinsPanel* found = nullptr;
    EnumChildWindows(dock, &TakePanelWindow, reinterpret_cast<LPARAM>(&found));
    return found;
  }
  static BOOL CALLBACK TakePanelWindow(HWND window, LPARAM into) {
    auto* panel = dynamic_cast<tvk::THardDevicePinsPanel*>(tvk::TWinControl::FindControl(window));
    if (panel) *reinterpret_cast<tvk::THardDevicePinsPanel**>(into) = panel;
    return panel ? FALSE : TRUE;
  }

  // The viewer made and held in a rack (View, Rack), and its panel docked and
  // shown by the user's click on "JTAG Viewer Panel": the panel (the
  // viewer's), or null.
  tvk::THardDevicePinsPanel* ShowTheViewersPanel() {
    if (Call(Driver.get(), kDriverCreateRack).Hr != S_OK) return nullptr;
    View = Call(Driver.get(), kDriverGetRack).Dispatch();
    Rack = hostsim::SimRack::Make(724, 97);
    if (!View || Call(View, 49, {Obj(Rack.Get())}).Hr != S_OK || Call(View, 50).Hr != S_OK ||
        Call(View, 58).Hr != S_OK || !UserClicksModuleControl(Rack->Window(), L"Button_ShowPinsState"))
      return nullptr;
    hostsim::PumpMessages();
    Panel = nullptr;  // the viewer's, not the fixture's
    return DockedPanel(Panels->PanelWindow(PanelName()));
  }

  std::unique_ptr<hostsim::SimBoard> Board;
  std::unique_ptr<TLiveStateDriver> Driver;
  IDispatch* View = nullptr;  // the driver's
  hostsim::SimRef<hostsim::SimRack> Rack;
};

TEST_F(EndToEnd, TheViewerMakesTheDockedPanelWhichSamplesLinksAndFollowsTheHost) {
  ASSERT_EQ(S_OK, Call(Driver.get(), kDriverCreateRack).Hr);
  IDispatch* view = Call(Driver.get(), kDriverGetRack).Dispatch();
  ASSERT_NE(nullptr, view);
  auto* viewer = dynamic_cast<tvk::THardDeviceViewerForm*>(Driver->GetRackForm());
  ASSERT_NE(nullptr, viewer);
  const std::wstring name = PanelName();
  ASSERT_EQ(1u, Panels->ViewCount());
  ASSERT_NE(nullptr, Panels->View(name));
  EXPECT_GT(Panels->PanelSize(name).cx, 1000);

  const auto rack = hostsim::SimRack::Make(724, 97);
  ASSERT_EQ(S_OK, Call(view, 49, {Obj(rack.Get())}).Hr);
  ASSERT_EQ(S_OK, Call(view, 50).Hr);
  ASSERT_EQ(S_OK, Call(view, 58).Hr);
  ASSERT_EQ(S_OK, Call(view, kViewSetProjectDetails, {Str(kFpgaProject), Str(L"Board1")}).Hr);
  EXPECT_EQ(L"Top / Board1", Text(viewer->Label_Status));

  // The host fires the viewer's timer: the lamps follow the driver.
  long status = 0, scan = 0;
  for (const hostsim::SimClient::SimTimer& timer : Host.Timers()) {
    if (timer.Interval == 100) scan = timer.Id;
    if (timer.Interval == 1000) status = timer.Id;
  }
  ASSERT_TRUE(scan && status);
  const auto scanTimer = [&] {
    for (const hostsim::SimClient::SimTimer& timer : Host.Timers())
      if (timer.Id == scan) return timer;
    return hostsim::SimClient::SimTimer{};
  };
  Driver->State = 2;
  ASSERT_EQ(S_OK, Host.FireTimer(status));
  EXPECT_TRUE(viewer->CheckBox_LEDProgrammed->Checked());

  // A real click on "JTAG Viewer Panel" docks and shows the panel.
  ASSERT_TRUE(hostsim::ClickModuleControl(rack->Window(), L"Button_ShowPinsState"));
  hostsim::PumpMessages();
  ASSERT_TRUE(Panels->PanelVisible(name));
  HWND dock = Panels->PanelWindow(name);
  ASSERT_EQ(0u, name.find(L"HardDeviceViewer_PinPanels_"));
  tvk::THardDevicePinsPanel* panel = DockedPanel(dock);
  ASSERT_NE(nullptr, panel);
  EXPECT_TRUE(IsChild(dock, panel->Handle()));
  Panel = nullptr;  // the viewer's, not the fixture's
  ASSERT_EQ(7, panel->PinList->Count());
  EXPECT_EQ(L"LED0", panel->FindScanPinLinkByDesignator(L"12")->NetName_FPGA);
  EXPECT_EQ(3u, Sch->Views().size());

  // A real click on "Live Update".
  ASSERT_TRUE(hostsim::ClickModuleControl(dock, L"CheckBox_ScanPins"));
  EXPECT_TRUE(panel->CheckBox_ScanPins->Checked());
  EXPECT_TRUE(scanTimer().Enabled);
  EXPECT_EQ(1u, Host.TimerManager().CallCount(hd::TimerManager_SetTimerEnabled));
  EXPECT_EQ(1u, Sch->CallCount(hd::SchServer_SetLiveUpdate));
  EXPECT_EQ(1u, Pcb->CallCount(hd::PCBServer_StartLiveHighlight));

  // Scan ticks with a value table.
  Sample({1, 0, 1, 1, 0, 1, 0});
  ASSERT_EQ(S_OK, Host.FireTimer(scan));
  EXPECT_EQ(L"1", panel->PinColumn_Value->GetNodeText(panel->FindScanPinLinkByDesignator(L"12")->TreeNode));
  EXPECT_EQ(L"1", Writes(*LedPin));
  EXPECT_EQ(L"2", Writes(*BoardLed));
  EXPECT_EQ(L"0005", BusWire->Text);
  EXPECT_EQ(L",12,20,22,40 (0,255)", Footprint->Form()->Line(L"highlight"));

  // Notifications relink: a code 7 for the FPGA project holds the documents (the pins
  // stay live), a code 6 relinks.
  Host.AddDocument(kFpgaProject).ReturnString(hd::ServerDocument_GetKind, L"FPGAPROJECT");
  auto stop = hostsim::MakeNotification(L"quelby.zul.document", 7, kFpgaProject, L"FPGAPROJECT");
  ASSERT_EQ(S_OK, Host.Notify(stop.Get()));
  EXPECT_TRUE(panel->RebuildRequired);
  const long samplings = JTag->Samplings();
  const std::wstring written = Writes(*LedPin);
  ASSERT_EQ(S_OK, Host.FireTimer(scan));
  EXPECT_EQ(samplings + 1, JTag->Samplings());
  EXPECT_EQ(written, Writes(*LedPin));
  auto relink = hostsim::MakeNotification(L"quelby.zul.document", 6, kFpgaSheet, L"SCH");
  ASSERT_EQ(S_OK, Host.Notify(relink.Get()));
  EXPECT_FALSE(panel->RebuildRequired);
  ASSERT_EQ(S_OK, Host.FireTimer(scan));
  EXPECT_EQ(samplings + 2, JTag->Samplings());

  // The host hides the viewer: the panel goes out of sight.
  ASSERT_EQ(S_OK, Call(view, kViewHidden).Hr);
  EXPECT_FALSE(Panels->PanelVisible(name));

  // Released: timers killed, the view removed, the options written.
  ASSERT_EQ(S_OK, Call(Driver.get(), kDriverRelease).Hr);
  hostsim::PumpMessages();
  EXPECT_TRUE(Host.Timers().empty());
  EXPECT_EQ(0u, Panels->ViewCount());
  EXPECT_TRUE(Panels->Option(L"TovikManager", L"Pin States Panel", L"Auto Install Library").has_value());
  EXPECT_EQ(nullptr, Driver->GetRackForm());
  // Live Update was ticked: no document is left live, nor shows a pin's value.
  EXPECT_EQ(hd::SchServer_SetLiveUpdate, Sch->Calls().back().Id);
  EXPECT_EQ(VARIANT_FALSE, Sch->Calls().back().Args.at(0).boolVal);
  ASSERT_LE(2u, Pcb->Calls().size());
  EXPECT_EQ(hd::PCBServer_StopLiveHighlight, Pcb->Calls().end()[-2].Id);
  EXPECT_EQ(hd::PCBServer_RefreshDocument, Pcb->Calls().back().Id);
  EXPECT_EQ(L"", LedPin->Writes.back());
  EXPECT_EQ(L"0", BoardLed->Writes.back());
}

// The host names the project with each host call of the naming failing once:
// a naming that failed leaves the view answering the details it had, and the
// same details named again link the panel.
TEST_F(EndToEnd, ANamingThatFailedIsNotAnsweredAsTheViewsDetails) {
  tvk::THardDevicePinsPanel* panel = ShowTheViewersPanel();
  ASSERT_NE(nullptr, panel);
  const auto named = [&](const wchar_t* path, const wchar_t* target) {
    return Call(View, kViewSetProjectDetails, {Str(path), Str(target)}).Hr;
  };
  const auto details = [&] {
    BSTR path = nullptr, target = nullptr;
    EXPECT_EQ(S_OK, Call(View, kViewGetProjectDetails, {RefStr(&path), RefStr(&target)}).Hr);
    const std::wstring answer = std::wstring(path ? path : L"") + L" / " + (target ? target : L"");
    SysFreeString(path);
    SysFreeString(target);
    return answer;
  };
  const std::wstring none = L" / ", project = std::wstring(kFpgaProject) + L" / Board1";
  ASSERT_EQ(S_OK, named(L"", L""));
  const std::uint64_t before = hostsim::HostCallCount();
  ASSERT_EQ(S_OK, named(kFpgaProject, L"Board1"));
  const std::uint64_t calls = hostsim::HostCallCount() - before;
  int failed = 0;
  for (std::uint64_t n = 1; n <= calls; ++n) {
    SCOPED_TRACE(n);
    ASSERT_EQ(S_OK, named(L"", L""));
    HRESULT hr = S_OK;
    {
      hostsim::HostCallFailure failure(n, hostsim::HostFault::Error);
      hr = named(kFpgaProject, L"Board1");
    }
    failed += FAILED(hr);
    EXPECT_EQ(SUCCEEDED(hr) ? project : none, details());
    ASSERT_EQ(S_OK, named(kFpgaProject, L"Board1"));
    EXPECT_EQ(project, details());
    EXPECT_FALSE(panel->FindScanPinLinkByDesignator(L"12")->NetLinks.empty()) << "linked";
  }
  EXPECT_GT(failed, 0);
}

// A host that releases the docked panel's view by itself before it lets go
// of the viewer (at its shut-down, or dropping a closed panel) frees the
// panel: the viewer's button, its hiding and its release then use nothing
// of it, and ask the host nothing about a panel that is gone.
TEST_F(EndToEnd, AfterTheHostReleasedThePanelsViewTheViewerUsesNothingOfThePanel) {
  TUserHand hand;
  tvk::THardDevicePinsPanel* panel = ShowTheViewersPanel();
  ASSERT_NE(nullptr, panel);
  const std::wstring name = PanelName();
  const HWND panelWindow = panel->Handle();

  ASSERT_EQ(S_OK, Call(&Host.Client(), hd::Client_RemoveServerView, {Obj(Panels->View(name))}).Hr);
  hostsim::PumpMessages();
  ASSERT_EQ(0u, Panels->ViewCount());
  ASSERT_FALSE(IsWindow(panelWindow)) << "the panel went with its view";

  const std::size_t shown = Host.GUIManager().CallCount(hd::GUIManager_SetPanelVisible);
  const std::size_t lookedUp = Host.Client().CallCount(hd::Client_GetServerViewByName);
  ASSERT_TRUE(UserClicksModuleControl(Rack->Window(), L"Button_ShowPinsState"));
  hostsim::PumpMessages();
  ASSERT_EQ(S_OK, Call(View, kViewHidden).Hr);
  ASSERT_EQ(S_OK, Call(Driver.get(), kDriverRelease).Hr);
  hostsim::PumpMessages();
  EXPECT_EQ(shown, Host.GUIManager().CallCount(hd::GUIManager_SetPanelVisible));
  EXPECT_EQ(lookedUp, Host.Client().CallCount(hd::Client_GetServerViewByName));
  EXPECT_EQ(nullptr, Driver->GetRackForm());
  EXPECT_TRUE(Host.Timers().empty());
}

}  // namespace
}  // namespace harddeviceviewer_test
