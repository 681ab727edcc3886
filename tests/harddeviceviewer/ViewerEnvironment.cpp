// The run stands between the start-up and shut-down of what the viewer and
// its pin-state panel need, as in the module: the styled controls, the
// in-place editors and the tree list, the driver user interface.
#include "ViewerTest.h"

#include "ControlSteps.h"
#include "DriverUISteps.h"
#include "EditorSteps.h"
#include "SimHostModules.h"
#include "TreeListSteps.h"
#include "ZUL.DispatchFix.h"
#include "ZUL.Util.h"
#include "dxCore.h"
#include "support/FolderTests.h"

#include <objbase.h>

#include <fstream>

namespace harddeviceviewer_test {

namespace {

// SetUp and TearDown both pass this one table, so a unit added here is started and shut down
// alike. A null shutdown marks a unit with nothing to undo, as in the first entry.
constexpr tvk::TInitStep kSteps[] = {
    tvk::TInitStep{"ZUL.DispatchFix", &tvk::DispatchFixStartup, nullptr},
    TVK_STYLED_CONTROLS_STEPS
    tvk::TInitStep{"dxCore", &tvk::DxCoreUnitStartup, &tvk::DxCoreUnitShutdown},
    TVK_EDITORS_CLASSIC_STEPS
    TVK_TREELIST_STEPS
    TVK_DRIVER_UI_STEPS
};

class ViewerEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ASSERT_NE(nullptr, hostsim::HostDeviceManager());  // the host has its device manager loaded
    ASSERT_TRUE(tvk::RunStartup(kSteps));
  }
  void TearDown() override {
    // The units go down while COM is still initialised on this thread, mirroring SetUp.
    tvk::RunShutdown(kSteps);
    CoUninitialize();
  }
};

TVK_FOLDER_ENVIRONMENT(ViewerEnvironment);

}  // namespace

// The names are copied out of the host, so a list taken before an action can be compared with one
// taken after it.
std::vector<std::wstring> InstalledLibraryFiles() {
  auto count = LibraryControl<int32_t(__stdcall*)()>("HostSim_InstalledLibraryCount");
  auto item = LibraryControl<const wchar_t*(__stdcall*)(int32_t)>("HostSim_InstalledLibrary");
  std::vector<std::wstring> files;
  for (int32_t k = 0; k < count(); ++k) files.emplace_back(item(k));
  return files;
}

std::size_t LibraryManagerCallCount(DISPID id) {
  return std::size_t(LibraryControl<int32_t(__stdcall*)(int32_t)>("HostSim_LibraryManagerCallCount")(id));
}

std::wstring MakeLibraryFile(const std::wstring& name) {
  const std::wstring folder = tvk::GetLibraryFolder() + L"Xilinx";
  // CreateDirectoryW makes one level at a time, so the parent comes first. A folder that already
  // exists only makes the call fail, which is harmless here.
  CreateDirectoryW(tvk::GetLibraryFolder().c_str(), nullptr);
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring file = folder + L"\\" + name;
  // The temporary stream closes at the end of the statement, so the file is written before its
  // path is returned.
  std::ofstream(file.c_str()) << "library";
  return file;
}

void Viewer::SetUp() {
  tvk::ReleaseHostClient();
  tvk::BindHostClientExport(GetModuleHandleW(nullptr));
  Host.Install();
  Driver = hostsim::SimRef<hostsim::FakeHostObject>::Adopt(new hostsim::FakeHostObject);
  // DeviceState is read at each call, so a test changes the driver's answer by assigning the
  // field.
  Driver->On(kGetDeviceState, [this](std::vector<VARIANT*>&, VARIANT* r) {
    hostsim::SetResultInt(r, DeviceState);
    return S_OK;
  });
  Device = hostsim::SimRef<hostsim::FakeHostObject>::Adopt(new hostsim::FakeHostObject);
  Device->ReturnString(kGetDeviceName, L"XC3S200");
  // Counted from zero: index 0 appears as "Index=1" in the process parameters.
  Device->ReturnInt(kGetJTagIndex, 0);
  Device->ReturnObject(kGetDriver, Driver.Get());
  // The lambda reads Timers when a panel is made, so a test sets it before MakeViewer.
  PreviousMaker = tvk::SetPinStatesPanelMaker([this](const tvk::ITovikDevice& device, const tvk::IJTagDevice&) {
    Log.push_back(device ? L"panel created" : L"panel created without device");
    return std::make_unique<TRecordingPanel>(Log, Timers);
  });
}

void Viewer::TearDown() {
  // The installed maker captures this fixture and must not outlive it.
  tvk::SetPinStatesPanelMaker(std::move(PreviousMaker));
  hostsim::PumpMessages();
  tvk::ReleaseHostClient();
  hostsim::SimClient::Uninstall();
}

std::unique_ptr<tvk::THardDeviceViewerForm> Viewer::MakeViewer() {
  std::unique_ptr<tvk::THardDeviceViewerForm> viewer(
      tvk::CreateHardDeviceViewerForm(tvk::ITovikDevice(Device.Get()), tvk::IJTagDevice()));
  viewer->Show();
  return viewer;
}

// Keeps call order and joins process and parameters with a semicolon, as in
// "process;Action=DownloadExistingHardDeviceFile|Index=1".
std::vector<std::wstring> Viewer::Launches() {
  std::vector<std::wstring> launches;
  for (const hostsim::LoggedCall& call : Host.Client().Calls())
    if (call.Id == hostsim::disp::Client_RunProcess) launches.push_back(call.Str(0) + L";" + call.Str(1));
  return launches;
}

}  // namespace harddeviceviewer_test
