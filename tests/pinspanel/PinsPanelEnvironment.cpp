// The run stands between the start-up and shut-down of what the panel needs,
// as in the module: the styled controls, the in-place editors and the tree
// list, the driver user interface.
#include "PinsPanelTest.h"

#include "ControlSteps.h"
#include "DriverUISteps.h"
#include "EditorSteps.h"
#include "ModuleCalls.h"
#include "SimRack.h"
#include "TreeListSteps.h"
#include "ZUL.DispatchFix.h"
#include "ZUL.VFS.h"
#include "dxCore.h"
#include "support/FolderTests.h"
#include "support/StepsEnvironment.h"
#include "support/RealInput.h"

#include <algorithm>

namespace pinspanel_test {

namespace {

// Supplies the environment and fixture bodies that the pin panel's tests run on. The step table
// brings the units up around the whole run, while SetUp and TearDown give each test a fresh
// simulated host, JTAG device and host device. MakeDescription builds the boundary-scan data that
// the JTAG device hands to the panel. A test then calls Create, uses Panel, and may call Destroy
// itself, since TearDown calls it again without harm.
constexpr tvk::TInitStep kSteps[] = {
    tvk::TInitStep{"ZUL.DispatchFix", &tvk::DispatchFixStartup, nullptr},
    tvk::TInitStep{"ZUL.VFS", &tvk::VFSUnitStartup, &tvk::VFSUnitShutdown},
    TVK_STYLED_CONTROLS_STEPS
    tvk::TInitStep{"dxCore", &tvk::DxCoreUnitStartup, &tvk::DxCoreUnitShutdown},
    TVK_EDITORS_CLASSIC_STEPS
    TVK_TREELIST_STEPS
    TVK_DRIVER_UI_STEPS
};

using PinsPanelEnvironment = testsupport::TStepsEnvironment<kSteps>;

TVK_FOLDER_ENVIRONMENT(PinsPanelEnvironment);

// The entity is passed to the constructor and the cell is also added to its list. The returned
// pointer serves for linking cells and is not deleted here.
tvk::TBoundaryCell* AddCell(tvk::TBSDLEntity& e, int32_t number, tvk::TCellKind kind, const wchar_t* port) {
  auto* cell = new tvk::TBoundaryCell(&e);
  cell->SetCellNumber(number);
  cell->SetCellKind(kind);
  cell->SetPortId(port);
  e.AddBoundaryCell(cell);
  return cell;
}

tvk::TScanPin* AddPin(tvk::TBSDLEntity& e, const wchar_t* name, const wchar_t* number, tvk::TPinElectrical direction,
                      tvk::TScanPinKind kind) {
  auto* pin = new tvk::TScanPin(&e);
  pin->SetPinName(name);
  pin->SetPinNumber(number);
  pin->SetDirection(direction);
  pin->SetKind(kind);
  e.AddPin(pin);
  return pin;
}

}  // namespace

// The order of the AddPin calls matters: tests address pins by position, so 0 is PA0, 1 the
// unnamed pin and 2 VDD.
std::unique_ptr<tvk::TBSDLEntity> MakeDescription() {
  auto e = std::make_unique<tvk::TBSDLEntity>();
  e->Name = L"STM32F1_Test";
  e->InstructionLength = 5;
  e->IdCode = 0x3BA00477;
  e->ScanClockMaxSpeed = 10000000.0;
  e->ScanClockHaltMode = tvk::eScanClockHaltMode_Low;
  e->ConformanceStatement = L"STD_1149_1_2001";
  e->Filename = L"C:\\Library\\BSDL\\STM32F1_Test.bsd";
  e->Instruction_SAMPLE = 2;
  e->Instruction_IDCODE = 0x1E;
  e->FProcessedBoundaryInfo = true;
  tvk::TBoundaryCell* control = AddCell(*e, 0, tvk::eCellKind_BC_1, L"*");
  tvk::TBoundaryCell* target = AddCell(*e, 1, tvk::eCellKind_BC_1, L"PA0");
  tvk::TBoundaryCell* pad = AddCell(*e, 2, tvk::eCellKind_BC_7, L"PA0");
  pad->SetControlCell(control);
  pad->SetTargetCell(target);
  tvk::TBoundaryCell* named = AddCell(*e, 3, tvk::eCellKind_BC_4, L"PB5");
  // Matches the cells added above, numbered 0 to 3; a further cell needs this raised too.
  e->BoundaryLength = 4;
  tvk::TScanPin* pa0 = AddPin(*e, L"PA0", L"10", tvk::eElectricIO, tvk::eScanPinKind_Normal);
  pa0->AddBoundaryCell(pad);
  tvk::TScanPin* unnamed = AddPin(*e, L"", L"11", tvk::eElectricInput, tvk::eScanPinKind_Normal);
  unnamed->AddBoundaryCell(named);
  AddPin(*e, L"VDD", L"12", tvk::eElectricPower, tvk::eScanPinKind_Power);
  e->TAP_TDI = pa0;
  return e;
}

void PinsPanel::SetUp() {
  // Drops any client still bound before binding to the export of the running executable, which is
  // what a null module name yields.
  tvk::ReleaseHostClient();
  tvk::BindHostClientExport(GetModuleHandleW(nullptr));
  Panels = std::make_unique<hostsim::SimPanelHost>(Host);
  Host.Install();
  Description = MakeDescription();
  JTag = hostsim::SimRef<hostsim::SimJtagDevice>::Adopt(new hostsim::SimJtagDevice(L"STM32F103", 0x3BA00477));
  // The device works from the entity's interface while Description keeps the entity itself, so
  // Description has to outlive JTag.
  JTag->SetBsdlEntity(Description->GetImpl());
  // The fixture holds the reference that comes with new and gives it back in TearDown.
  Device = new hostsim::FakeHostObject;
  Device->ReturnString(hostsim::disp::TovikDevice_GetDeviceName, L"STM32F103C8");
  Device->ReturnString(hostsim::disp::TovikDevice_GetFamilyName, L"STM32F1");
  // Shows up in the panel's caption, as in "Pin States on JTAG 1".
  Device->ReturnInt(hostsim::disp::TovikDevice_GetJTagIndex, 1);
  // No library of its own: its pictures are looked for and not found.
  Device->ReturnString(hostsim::disp::TovikDevice_GetLibraryName, L"");
  Device->ReturnString(hostsim::disp::TovikDevice_GetVendorName, L"ST");
}

void PinsPanel::FitDockToScreen() {
  const std::wstring name = Panel->FPanelName;
  HWND dock = Panels->PanelWindow(name);
  ASSERT_NE(nullptr, dock);
  RECT work{}, frame{}, client{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  GetWindowRect(dock, &frame);
  // Each side is only ever reduced: a frame 1100 wide in a work area of 1024 becomes 1024, while
  // one of 900 stays 900.
  SetWindowPos(dock, nullptr, work.left, work.top, std::min(frame.right - frame.left, work.right - work.left),
               std::min(frame.bottom - frame.top, work.bottom - work.top), SWP_NOZORDER | SWP_NOACTIVATE);
  // Measured after the resize, because the view must get the new inner size without the frame. A
  // client rectangle starts at 0,0, so right and bottom are its width and height.
  GetClientRect(dock, &client);
  hostsim::CallModule(Panels->View(name), 56,
                      {hostsim::ArgInt(0), hostsim::ArgInt(0), hostsim::ArgInt(client.right), hostsim::ArgInt(client.bottom)});
  testsupport::Settle();
}

// The failure recorded here does not stop the test, so callers must check the result before using
// the point.
bool PinsPanel::PointToPress(HWND window, const RECT& bounds, POINT& at) {
  if (hostsim::input::PointOver(window, bounds, at)) return true;
  ADD_FAILURE() << "the part pressed does not show on the screen";
  return false;
}

// The panel goes first, while the host and devices it calls on still exist, and the description
// goes after the JTAG device that refers to it.
void PinsPanel::TearDown() {
  Destroy();
  // Null when a test has already released the device and cleared the pointer.
  if (Device) Device->Release();
  Panels.reset();
  JTag = {};
  Description.reset();
  tvk::ReleaseHostClient();
  hostsim::SimClient::Uninstall();
}

tvk::THardDevicePinsPanel* PinsPanel::Create() {
  try {
    Panel = tvk::CreatePinStatesPanel(tvk::ITovikDevice(Device), tvk::IJTagDevice(JTag.Get()));
  } catch (const tvk::Exception& e) {
    ADD_FAILURE() << "the panel was not made: " << std::string(e.Message().begin(), e.Message().end());
    // Rethrown so that the test body ends here instead of going on with a null Panel.
    throw;
  }
  return Panel;
}

void PinsPanel::Destroy() {
  // Clears Panel on success. If the host fails the removal this raises, Panel stays set, and a
  // second call can finish the job.
  tvk::DestroyPinStatesPanel(Panel);
  hostsim::PumpMessages();
}

}  // namespace pinspanel_test
