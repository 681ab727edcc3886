// The hard-device viewer: its plate, the device actions with real clicks, the
// lamps on the host's timer, the project line, what it passes to its panel,
// and the order in which it lets go of the host.
#include "ViewerTest.h"

#include "HostConstants.h"
#include "ZUL.Util.h"
#include "support/FreedObjectWatch.h"

namespace harddeviceviewer_test {
namespace {

using tvk::THardDeviceViewerForm;
namespace hn = tvk::host;

template <class F>
F HostHook(const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"TovikManager.dll"), name)));
}

std::vector<std::wstring> DeviceInformationCalls() {
  auto count = HostHook<int32_t(__stdcall*)()>("HostSim_DeviceInformationCount");
  auto item = HostHook<const wchar_t*(__stdcall*)(int32_t)>("HostSim_DeviceInformation");
  std::vector<std::wstring> calls;
  if (!count || !item) return {L"no hooks"};
  for (int32_t k = 0; k < count(); ++k) calls.emplace_back(item(k));
  return calls;
}

void SetDeviceManagerAbsent(bool absent) {
  if (auto set = HostHook<void(__stdcall*)(int32_t)>("HostSim_SetDeviceManagerAbsent")) set(absent);
}

// Calls the viewer's own dispatch interface as the host's timer does.
HRESULT TimerCall(THardDeviceViewerForm& viewer, long id) {
  return Call(viewer.Dispatch(), hostsim::disp::TimerHandler_HandleTimer, {I4(id)}).Hr;
}

TEST_F(Viewer, ThePlateAndEveryCaptionAsDesigned) {
  auto viewer = MakeViewer();
  EXPECT_EQ(L"Hard Device Viewer", Text(viewer.get()));
  EXPECT_EQ(724, viewer->ClientWidth());
  EXPECT_EQ(129, viewer->ClientHeight());
  EXPECT_EQ(97, viewer->Panel_Main->Height());
  EXPECT_EQ(97, viewer->GetPreferredHeight());
  EXPECT_EQ(L"Discrete Device Controller", viewer->Panel_Main->Title());
  EXPECT_EQ(-1, viewer->Panel_Main->PortID());
  const std::pair<const tvk::TControl*, const wchar_t*> captions[] = {
      {viewer->Header_DeviceActions, L"DEVICE ACTIONS"},
      {viewer->Header_DeviceStatus, L"DEVICE STATUS"},
      {viewer->Button_ResetHardDevice, L"Reset"},
      {viewer->Button_Download, L"Download"},
      {viewer->Button_CompileAndDownload, L"Compile && Download"},
      {viewer->Button_ChooseAndDownload, L"Choose && Download"},
      {viewer->Button_DeviceInformation, L"Device Information"},
      {viewer->Button_ShowPinsState, L"JTAG Viewer Panel"},
      {viewer->Label_Programmed, L"Programmed"},
      {viewer->Label_Reset, L"Reset"},
      {viewer->Label_Status, L""},  // emptied at construction
  };
  for (const auto& [control, caption] : captions) EXPECT_EQ(caption, Text(control)) << control->Name();
  EXPECT_EQ(380, viewer->Panel_Status->Width());
  EXPECT_EQ(L"Arial", std::wstring(viewer->Label_Status->Font().Name()));
  EXPECT_FALSE(viewer->CheckBox_LEDProgrammed->Enabled());  // display only
  EXPECT_FALSE(viewer->CheckBox_LEDReset->Enabled());
  EXPECT_EQ(tvk::TInstrumentCheckStyle::icsGreen, viewer->CheckBox_LEDProgrammed->GlyphStyle());
  EXPECT_EQ(tvk::TFormBorderStyle::bsNone, viewer->BorderStyle());  // the rack base's
}

// The host holds the timer's own counted handler, not the viewer's dispatch
// (which counts nothing): a host that fails to kill the timer keeps a handler
// that has forgotten the viewer, and its ticks reach nothing freed.
TEST_F(Viewer, TheStatusTimerRunsEverySecondOnAHandlerThatOutlivesTheViewer) {
  auto viewer = MakeViewer();
  ASSERT_EQ(1u, Host.Timers().size());
  const hostsim::SimClient::SimTimer timer = Host.Timers()[0];
  EXPECT_EQ(1000, timer.Interval);
  EXPECT_TRUE(timer.Enabled);  // created running
  EXPECT_NE(static_cast<IDispatch*>(viewer->Dispatch()), timer.Handler);
  EXPECT_EQ(uint32_t(timer.Id), viewer->StatusUpdateTimerID());
  EXPECT_EQ((TEventLog{L"panel created"}), Log);
  DeviceState = 2;
  ASSERT_EQ(S_OK, Host.FireTimer(timer.Id));
  EXPECT_TRUE(viewer->CheckBox_LEDProgrammed->Checked());

  hostsim::Fault refused;
  refused.Result = E_FAIL;
  Host.TimerManager().FailWith(hostsim::disp::TimerManager_KillTimer, refused);
  std::vector<tvk::WideString> errors;
  {
    tvk::TValueScope<tvk::TApplication::TExceptionEvent> handled(
        tvk::Application().OnException,
        [&](tvk::TObject*, const std::exception_ptr& e) { errors.push_back(tvk::ExceptionMessage(e)); });
    viewer.reset();
  }
  EXPECT_TRUE(errors.empty());  // the failed kill is owed, not shown
  ASSERT_EQ(1u, Host.Timers().size());  // still the host's
  EXPECT_EQ(S_OK, Host.FireTimer(timer.Id));
}

TEST_F(Viewer, DeviceActionsRunTheirProcessWithTheChainPositionFromOne) {
  struct Case {
    const wchar_t* Button;
    const wchar_t* Process;
    const wchar_t* Parameters;
  };
  const Case cases[] = {
      {L"Button_ResetHardDevice", hn::kFpgaFlowDeviceAction, L"Target=HardDevice|Action=ResetDevice|Index=1"},
      {L"Button_Download", hn::kFpgaFlowFlowAction, L"Action=DownloadExistingHardDeviceFile|Index=1"},
      {L"Button_CompileAndDownload", hn::kFpgaFlowFlowAction, L"Action=CompileHardDeviceFileAndDownload|Index=1"},
      {L"Button_ChooseAndDownload", hn::kFpgaFlowDeviceAction, L"Target=HardDevice|Action=ChooseAndDownload|Index=1"},
  };
  auto viewer = MakeViewer();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Button);
    Host.Client().ClearCalls();
    Driver->ClearCalls();
    DeviceState = 1;
    ASSERT_TRUE(hostsim::ClickModuleControl(viewer->Handle(), c.Button));
    EXPECT_EQ((std::vector<std::wstring>{std::wstring(c.Process) + L";" + c.Parameters}), Launches());
    EXPECT_EQ(1u, Driver->CallCount(kGetDeviceState));  // the lamps at once, from one state
    EXPECT_TRUE(viewer->CheckBox_LEDReset->Checked());
    viewer->CheckBox_LEDReset->SetChecked(false);
  }
  // Devices further down the chain, to the last index the host can give.
  const std::pair<long, const wchar_t*> positions[] = {{11, L"12"}, {2147483647, L"2147483648"}};
  for (const auto& [index, position] : positions) {
    Device->ReturnInt(kGetJTagIndex, index);
    Host.Client().ClearCalls();
    ASSERT_TRUE(hostsim::ClickModuleControl(viewer->Handle(), L"Button_ResetHardDevice"));
    EXPECT_EQ((std::vector<std::wstring>{std::wstring(hn::kFpgaFlowDeviceAction) +
                                         L";Target=HardDevice|Action=ResetDevice|Index=" + position}),
              Launches());
  }
}

TEST_F(Viewer, DeviceInformationBrowsesTheDeviceManagerAndLeavesTheLampsAlone) {
  auto viewer = MakeViewer();
  const auto before = DeviceInformationCalls();
  Driver->ClearCalls();
  ASSERT_TRUE(hostsim::ClickModuleControl(viewer->Handle(), L"Button_DeviceInformation"));
  auto expected = before;
  expected.push_back(L"XC3S200|Mode=Browse");
  EXPECT_EQ(expected, DeviceInformationCalls());
  EXPECT_TRUE(Launches().empty());
  EXPECT_EQ(0u, Driver->CallCount(kGetDeviceState));

  // Without a device manager nothing happens.
  SetDeviceManagerAbsent(true);
  ASSERT_TRUE(hostsim::ClickModuleControl(viewer->Handle(), L"Button_DeviceInformation"));
  SetDeviceManagerAbsent(false);
  EXPECT_EQ(expected, DeviceInformationCalls());
  EXPECT_TRUE(Launches().empty());
}

// The click decides on one name and browses that name: a host whose answer
// changes between two questions (or that runs its messages inside the call)
// is asked once.
TEST_F(Viewer, DeviceInformationAsksForTheNameOnceAndBrowsesTheNameItDecidedOn) {
  auto viewer = MakeViewer();
  int calls = 0;
  Device->On(kGetDeviceName, [&](std::vector<VARIANT*>&, VARIANT* r) {
    hostsim::SetResultString(r, ++calls == 1 ? L"XC3S200" : L"GenericDevice");
    return S_OK;
  });
  auto expected = DeviceInformationCalls();
  Host.Client().ClearCalls();
  ASSERT_TRUE(hostsim::ClickModuleControl(viewer->Handle(), L"Button_DeviceInformation"));
  expected.push_back(L"XC3S200|Mode=Browse");
  EXPECT_EQ(expected, DeviceInformationCalls());
  EXPECT_EQ(1, calls);
  EXPECT_TRUE(Launches().empty());
}

TEST_F(Viewer, AGenericDeviceHasNoDownloadsAndMapsItsJtagId) {
  Device->ReturnString(kGetDeviceName, L"genericdevice");
  Device->ReturnInt(kGetJTagIndex, 0);
  auto viewer = MakeViewer();
  viewer->SetState_Controls();
  for (const tvk::TControl* key : {static_cast<tvk::TControl*>(viewer->Button_ResetHardDevice),
                                   static_cast<tvk::TControl*>(viewer->Button_Download),
                                   static_cast<tvk::TControl*>(viewer->Button_CompileAndDownload),
                                   static_cast<tvk::TControl*>(viewer->Button_ChooseAndDownload)})
    EXPECT_FALSE(key->Enabled()) << key->Name();
  EXPECT_TRUE(viewer->Button_DeviceInformation->Enabled());
  EXPECT_TRUE(viewer->Button_ShowPinsState->Enabled());

  const auto before = DeviceInformationCalls();
  Host.Client().ClearCalls();
  ASSERT_TRUE(hostsim::ClickModuleControl(viewer->Handle(), L"Button_DeviceInformation"));
  EXPECT_EQ((std::vector<std::wstring>{std::wstring(hn::kFpgaFlowDeviceAction) +
                                       L";Target=HardDevice|Action=ConfigureJTAGIdMapping|Index=1"}),
            Launches());
  EXPECT_EQ(before, DeviceInformationCalls());

  // Another name enables them again.
  Device->ReturnString(kGetDeviceName, L"XC3S200");
  viewer->SetState_Controls();
  EXPECT_TRUE(viewer->Button_Download->Enabled());
}

TEST_F(Viewer, TheLampsFollowTheDriverStateOnTheStatusTimerOnly) {
  auto viewer = MakeViewer();
  const long id = Host.Timers().at(0).Id;
  struct Case {
    long State;
    bool Reset, Programmed;
  };
  for (const Case c : {Case{1, true, false}, Case{2, false, true}, Case{3, false, false}, Case{0, false, false},
                       Case{-1, false, false}}) {
    SCOPED_TRACE(c.State);
    DeviceState = c.State;
    Driver->ClearCalls();
    EXPECT_EQ(S_OK, Host.FireTimer(id));
    EXPECT_EQ(c.Reset, viewer->CheckBox_LEDReset->Checked());
    EXPECT_EQ(c.Programmed, viewer->CheckBox_LEDProgrammed->Checked());
    EXPECT_EQ(1u, Driver->CallCount(kGetDeviceState));
  }
  // Another timer's call reaches the viewer and changes nothing.
  DeviceState = 2;
  Driver->ClearCalls();
  EXPECT_EQ(S_OK, TimerCall(*viewer, id + 7));
  EXPECT_FALSE(viewer->CheckBox_LEDProgrammed->Checked());
  EXPECT_EQ(0u, Driver->CallCount(kGetDeviceState));
  // The base answers no other identifier, nor does the timer handler.
  EXPECT_NE(S_OK, Call(viewer->Dispatch(), 4711).Hr);
}

// The host lets the viewer go inside the process an action button's click
// (the user's) runs. The viewer lives on guarded pages; the click's handler
// ends there, and the host is asked nothing more.
TEST_F(Viewer, AHostThatLetsTheViewerGoInsideAnActionIsAskedNothingMore) {
  for (const wchar_t* button : {L"Button_ResetHardDevice", L"Button_Download", L"Button_CompileAndDownload",
                                L"Button_ChooseAndDownload"}) {
    SCOPED_TRACE(testing::Message() << button);
    testsupport::TFreedObjectWatch watch;
    std::unique_ptr<THardDeviceViewerForm> viewer(tvk::CreateComponent<testsupport::TGuarded<THardDeviceViewerForm>>(
        tvk::ITovikDevice(Device.Get()), tvk::IJTagDevice()));
    viewer->Show();
    const HWND root = viewer->Handle();
    Host.Client().On(hostsim::disp::Client_RunProcess, [&](std::vector<VARIANT*>&, VARIANT*) {
      viewer.reset();
      return S_OK;
    });
    Driver->ClearCalls();
    ASSERT_TRUE(UserClicksModuleControl(root, button));
    Settle();
    EXPECT_EQ(nullptr, viewer);
    EXPECT_EQ(0u, Driver->CallCount(kGetDeviceState));
    EXPECT_EQ(0, watch.Touches()) << "nothing touched the freed viewer";
    Host.Client().Accept(hostsim::disp::Client_RunProcess);
  }
}

// The host lets the viewer go inside a name call: the project line's base
// name, and the device name a user's Device Information click decides on.
// Nothing of the viewer is touched after, and the host is asked nothing more.
TEST_F(Viewer, AHostThatLetsTheViewerGoInsideANameCallIsAskedNothingMore) {
  // The module keeps the client API it was given first: this host's, and
  // none of it past the test.
  struct TForgetClientAPI {
    TForgetClientAPI() { tvk::UtilUnitShutdown(); }
    ~TForgetClientAPI() { tvk::UtilUnitShutdown(); }
  } forget;
  struct Case {
    const char* Name;
    hostsim::FakeHostObject* Object;
    DISPID Id;
  };
  for (const Case c : {Case{"base name", &Host.ClientAPI(), hostsim::disp::ClientAPI_ExtractFileBaseName},
                       Case{"device name", Device.Get(), kGetDeviceName}}) {
    SCOPED_TRACE(c.Name);
    testsupport::TFreedObjectWatch watch;
    std::unique_ptr<THardDeviceViewerForm> viewer(tvk::CreateComponent<testsupport::TGuarded<THardDeviceViewerForm>>(
        tvk::ITovikDevice(Device.Get()), tvk::IJTagDevice()));
    viewer->Show();
    const HWND root = viewer->Handle();
    int calls = 0;
    c.Object->On(c.Id, [&](std::vector<VARIANT*>&, VARIANT*) {
      ++calls;
      viewer.reset();
      return S_OK;
    });
    Log.clear();
    Host.Client().ClearCalls();
    const auto informationBefore = DeviceInformationCalls();
    if (c.Id == kGetDeviceName)
      ASSERT_TRUE(UserClicksModuleControl(root, L"Button_DeviceInformation"));
    else
      viewer->SetProjectDetails(L"C:\\Designs\\Counter.PrjFpg", L"Board");
    Settle();
    c.Object->Accept(c.Id);
    EXPECT_EQ(nullptr, viewer);
    EXPECT_EQ(1, calls);
    EXPECT_EQ(TEventLog{L"panel destroyed"}, Log);  // the panel heard nothing after
    EXPECT_TRUE(Launches().empty());
    EXPECT_EQ(informationBefore, DeviceInformationCalls());
    EXPECT_EQ(0, watch.Touches()) << "nothing touched the freed viewer";
  }
}

// "Compile && Download" and "Choose && Download" show an ampersand and mark
// no letter: Alt with their letters, the user's keys, runs nothing.
TEST_F(Viewer, TheDeviceKeysDoubledAmpersandsMarkNoLetter) {
  auto viewer = MakeViewer();
  Host.Client().ClearCalls();
  ASSERT_TRUE(testsupport::TakeKeyboard(viewer->Handle()));
  for (const WORD letter : {WORD('D'), WORD('C')}) {
    testsupport::KeyDown(VK_MENU);
    testsupport::PressKey(letter);
    testsupport::KeyUp(VK_MENU);
  }
  Settle();
  EXPECT_TRUE(Launches().empty());
}

TEST_F(Viewer, AFailingDriverFailsOnlyTheTimerCall) {
  auto viewer = MakeViewer();
  bool fail = true;
  Driver->On(kGetDeviceState, [&](std::vector<VARIANT*>&, VARIANT* r) {
    if (fail) return DISP_E_EXCEPTION;
    hostsim::SetResultInt(r, 1);
    return S_OK;
  });
  const long id = Host.Timers().at(0).Id;
  EXPECT_TRUE(FAILED(Host.FireTimer(id)));  // caught at the boundary, answered as a failure
  fail = false;
  EXPECT_EQ(S_OK, Host.FireTimer(id));
  EXPECT_TRUE(viewer->CheckBox_LEDReset->Checked());

  // Both lamps show one state the driver gave: programmed, then reset by a
  // driver that would fail a second question. Never both lit.
  int calls = 0;
  long state = 2;
  Driver->On(kGetDeviceState, [&](std::vector<VARIANT*>&, VARIANT* r) {
    if (++calls % 2 == 0) return DISP_E_EXCEPTION;
    hostsim::SetResultInt(r, state);
    return S_OK;
  });
  for (long next : {2L, 1L}) {
    SCOPED_TRACE(next);
    state = next;
    calls = 0;
    EXPECT_EQ(S_OK, Host.FireTimer(id));
    EXPECT_EQ(next == 1, viewer->CheckBox_LEDReset->Checked());
    EXPECT_EQ(next == 2, viewer->CheckBox_LEDProgrammed->Checked());
  }
}

TEST_F(Viewer, TheProjectLineAndThePanelGetTheProjectDetails) {
  auto viewer = MakeViewer();
  Log.clear();
  viewer->SetProjectDetails(L"", L"");
  EXPECT_EQ(L"No Compatible Project Configurations Found", Text(viewer->Label_Status));
  viewer->SetProjectDetails(L"C:\\Designs\\Board Demo\\Counter.PrjFpg", L"Spartan3 Starter");
  EXPECT_EQ(L"Counter / Spartan3 Starter", Text(viewer->Label_Status));
  viewer->SetProjectDetails(L"", L"T");
  EXPECT_EQ(L" / T", Text(viewer->Label_Status));
  EXPECT_EQ((TEventLog{L"panel SetProjectDetails(,)",
                       L"panel SetProjectDetails(C:\\Designs\\Board Demo\\Counter.PrjFpg,Spartan3 Starter)",
                       L"panel SetProjectDetails(,T)"}),
            Log);
}

TEST_F(Viewer, ThePanelHearsNotificationsNetsStateVisibilityAndHiding) {
  auto viewer = MakeViewer();
  Log.clear();
  auto notification = hostsim::SimRef<hostsim::FakeHostObject>::Adopt(new hostsim::FakeHostObject);
  auto net = hostsim::SimRef<hostsim::FakeHostObject>::Adopt(new hostsim::FakeHostObject);
  viewer->ReceiveNotification(tvk::INotification(notification.Get()));
  EXPECT_TRUE(viewer->LiveUpdateNet(tvk::INet(net.Get()), true));
  EXPECT_FALSE(viewer->LiveUpdateNet(tvk::INet(net.Get()), false));
  viewer->SetState_Controls();
  ASSERT_TRUE(hostsim::ClickModuleControl(viewer->Handle(), L"Button_ShowPinsState"));
  viewer->Hidden();
  EXPECT_EQ((TEventLog{L"panel ReceiveNotification", L"panel LiveUpdateNet(true)", L"panel LiveUpdateNet(false)",
                       L"panel SetState_Controls", L"panel SetVisible", L"panel SetHidden"}),
            Log);
}

TEST_F(Viewer, WithoutAPanelTheViewerStillWorks) {
  tvk::SetPinStatesPanelMaker(nullptr);
  auto viewer = MakeViewer();
  EXPECT_EQ(nullptr, viewer->PinStatesPanel());
  ASSERT_TRUE(hostsim::ClickModuleControl(viewer->Handle(), L"Button_ShowPinsState"));
  EXPECT_FALSE(viewer->LiveUpdateNet(tvk::INet(), true));
  viewer->SetState_Controls();
  viewer->Hidden();
  EXPECT_TRUE(Log.empty());
}

TEST_F(Viewer, DestructionKillsTheTimerThenRemovesThePanelAndNoCallReachesTheFreedForm) {
  Timers = &Host;
  auto viewer = MakeViewer();
  const long id = Host.Timers().at(0).Id;
  // The host's counting on the viewer's dispatch does not end the form.
  IDispatch* dispatch = viewer->Dispatch();
  for (int k = 0; k < 3; ++k) dispatch->AddRef();
  for (int k = 0; k < 5; ++k) dispatch->Release();
  EXPECT_EQ(S_OK, Host.FireTimer(id));

  Log.clear();
  viewer.reset();
  // The timer was gone when the panel went.
  EXPECT_EQ((TEventLog{L"panel destroyed with 0 timers"}), Log);
  EXPECT_EQ(S_FALSE, Host.FireTimer(id));
}

TEST_F(Viewer, DestroyedViewersLeaveNoTimerBehind) {
  {
    auto first = MakeViewer();
    auto second = MakeViewer();
    EXPECT_EQ(2u, Host.Timers().size());
    EXPECT_NE(first->StatusUpdateTimerID(), second->StatusUpdateTimerID());
  }
  EXPECT_TRUE(Host.Timers().empty());
  EXPECT_EQ(S_FALSE, Host.FireTimer(1));  // nothing left to call
}

TEST_F(Viewer, TheModulesDriverUserInterfaceMakesTheViewer) {
  std::unique_ptr<tvk::TDriverForm> form =
      tvk::ModuleDriverUI().CreateHardDeviceViewerForm(tvk::ITovikDevice(Device.Get()), tvk::IJTagDevice());
  ASSERT_NE(nullptr, dynamic_cast<THardDeviceViewerForm*>(form.get()));
  EXPECT_EQ(1u, Host.Timers().size());
  form.reset();
  EXPECT_TRUE(Host.Timers().empty());
}

}  // namespace
}  // namespace harddeviceviewer_test
