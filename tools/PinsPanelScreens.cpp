// Renders the module's pin-state panel as the simulated host docks it, at its
// preferred size: pins with their cells expanded and linked ports, one pin
// switched off (grey); the description's details in the split button's
// pop-up; the unassigned pins hidden; the panel linked to an FPGA project
// and a board project of the simulated design database; and the panel
// live-updating over a linked FPGA project, its symbol and footprint drawn by
// the host's painters with the high pins marked.
//
// usage: pins_panel_screens OUTPUT_FOLDER     (scripts/screenshots.sh runs it)
#include "ScreenshotProgram.h"
#include "ControlSteps.h"
#include "DriverUISteps.h"
#include "EditorSteps.h"
#include "HostConstants.h"
#include "ModuleCalls.h"
#include "ScreenshotImages.h"
#include "SimClient.h"
#include "SimDesign.h"
#include "SimHost.h"
#include "SimLiveUpdate.h"
#include "SimPainters.h"
#include "SimPanels.h"
#include "SimRack.h"
#include "Tovik.Classes.BSDL.h"
#include "Tovik.Form.HardDeviceViewer_PinsPanel.h"
#include "TreeListSteps.h"
#include "ZUL.DispatchFix.h"
#include "ZUL.VFS.h"
#include "ZUL.Util.h"
#include "dxCore.h"

#include <memory>
#include <string>

using namespace tvk;

namespace {

// Builds a fake device, its description and a design database in memory, opens the module's pin
// panel over them and writes each state to a PNG. main installs the simulated host before the
// screenshot program starts. One description and device serve the first two panels, while
// ShootLivePanel makes its own set. A panel is created, filled, shown, shot and destroyed, with
// messages pumped before the next one is made. The table pairs a startup with a shutdown for each
// unit, null where there is none.
constexpr TInitStep kSteps[] = {
    TInitStep{"ZUL.DispatchFix", &DispatchFixStartup, nullptr},
    TInitStep{"ZUL.VFS", &VFSUnitStartup, &VFSUnitShutdown},
    TVK_STYLED_CONTROLS_STEPS
    TInitStep{"dxCore", &DxCoreUnitStartup, &DxCoreUnitShutdown},
    TVK_EDITORS_CLASSIC_STEPS
    TVK_TREELIST_STEPS
    TVK_DRIVER_UI_STEPS
};

// Sixteen port pins PA0..PA15, each an output cell with a control cell, and the JTAG pins.
std::unique_ptr<TBSDLEntity> MakeDescription() {
  // Cells and pins are made with plain new, given the entity and added to it; nothing here deletes
  // them.
  auto e = std::make_unique<TBSDLEntity>();
  e->Name = L"STM32F1_LQFP48";
  e->InstructionLength = 5;
  // The same number is passed to the SimJtagDevice objects built in main and ShootLivePanel.
  e->IdCode = 0x16410041;
  e->ScanClockMaxSpeed = 10000000.0;
  e->ScanClockHaltMode = eScanClockHaltMode_Both;
  e->ConformanceStatement = L"STD_1149_1_2001";
  e->Filename = L"C:\\Library\\BSDL\\ST\\STM32F103_LQFP48.bsd";
  e->Instruction_SAMPLE = 2;
  e->Instruction_EXTEST = 0;
  e->Instruction_IDCODE = 0x1E;
  e->Instruction_HIGHZ = 0x1F;
  // Set by hand, because the cells and pins below are built directly instead of being read from
  // the file named above.
  e->FProcessedBoundaryInfo = true;
  // Runs on across both cells of a port, so PAi has control cell 2i and output cell 2i+1: PA3 gets
  // 6 and 7.
  int32_t cellNumber = 0;
  for (int i = 0; i < 16; ++i) {
    const std::wstring port = L"PA" + std::to_wstring(i);
    auto* control = new TBoundaryCell(e.get());
    control->SetCellNumber(cellNumber++);
    control->SetCellKind(eCellKind_BC_1);
    // In BSDL an asterisk stands for a cell that is tied to no port, as a control cell is.
    control->SetPortId(L"*");
    e->AddBoundaryCell(control);
    auto* output = new TBoundaryCell(e.get());
    output->SetCellNumber(cellNumber++);
    output->SetCellKind(eCellKind_BC_1);
    output->SetPortId(port);
    // The control cell has to exist by now, which is why it is made first. The pin below gets just
    // the output cell and reaches its control cell through this link.
    output->SetControlCell(control);
    e->AddBoundaryCell(output);
    auto* pin = new TScanPin(e.get());
    pin->SetPinName(port);
    // PA0 to PA15 take pins 10 to 25. The designs below place their ports by these numbers, so
    // shifting them moves or loses the links.
    pin->SetPinNumber(std::to_wstring(10 + i));
    pin->SetDirection(eElectricIO);
    pin->AddBoundaryCell(output);
    e->AddPin(pin);
  }
  // 32 after the loop: sixteen ports with two cells each.
  e->BoundaryLength = cellNumber;
  const std::pair<const wchar_t*, TScanPinKind> tap[] = {
      {L"JTDI", eScanPinKind_TDI}, {L"JTDO", eScanPinKind_TDO}, {L"JTMS", eScanPinKind_TMS}, {L"JTCK", eScanPinKind_TCK}};
  // The JTAG pins take 37 to 40 in table order, clear of the port pins' 10 to 25.
  int number = 37;
  for (auto [name, kind] : tap) {
    auto* pin = new TScanPin(e.get());
    pin->SetPinName(name);
    pin->SetPinNumber(std::to_wstring(number++));
    pin->SetKind(kind);
    pin->SetDirection(kind == eScanPinKind_TDO ? eElectricOutput : eElectricInput);
    e->AddPin(pin);
    // The entity then refers to the same pin object twice, in its pin list and in the TAP field.
    if (kind == eScanPinKind_TDI) e->TAP_TDI = pin;
    if (kind == eScanPinKind_TDO) e->TAP_TDO = pin;
    if (kind == eScanPinKind_TMS) e->TAP_TMS = pin;
    if (kind == eScanPinKind_TCK) e->TAP_TCK = pin;
  }
  return e;
}

void RunMessages(DWORD milliseconds) {
  const DWORD start = GetTickCount();
  // The unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it
  // gives 32. The loop may overrun the time by one round of pumping and sleeping.
  while (GetTickCount() - start < milliseconds) {
    hostsim::PumpMessages();
    Sleep(10);
  }
}

// An FPGA project whose top sheet places a four-bit bus LED and three single
// ports on the device's pins 10 to 16, with IO attributes; and a board project
// holding the device as U1 (its sub-project the FPGA project, named relative
// to the board) whose pins 10 to 16 carry the board's nets.
const std::wstring kFpgaProject = L"C:\\Design\\Fpga\\Blinky.PrjFpg";

void MakeDesign(hostsim::SimDesign& design) {
  using hostsim::SimDesignItem;
  // The references returned here are used again after further Add calls, so the design has to keep
  // its items at fixed addresses.
  SimDesignItem& fpga = design.AddProject(kFpgaProject, L"FPGAPROJECT");
  SimDesignItem& sheet = design.AddDocument(fpga, L"C:\\Design\\Fpga\\Blinky.SchDoc", L"SCH", true);
  SimDesignItem& bus = design.AddNet(sheet, L"LED[0..3]");
  for (long i = 0; i < 4; ++i) design.AddMemberNet(bus, design.AddNet(sheet, L"LED" + std::to_wstring(i)), i);
  SimDesignItem& leds = design.AddPort(sheet, L"LED", &bus, 4, 0, 1);
  // Each list holds one entry per bus bit, four in all; the third entries are pin 12, SLOW and
  // 8mA. A list of another length would no longer match the port's width.
  design.AddParameter(leds, L"FPGA_PINNUM", L"10,11,12,13");
  design.AddParameter(leds, L"FPGA_SLEW", L"FAST,FAST,SLOW,SLOW");
  design.AddParameter(leds, L"FPGA_DRIVE", L"12mA,12mA,8mA,8mA");
  struct {
    const wchar_t *Name, *Pin, *Direction, *Standard;
  } const singles[] = {
      {L"BUTTON", L"14", L"Input", L"LVCMOS33"},
      {L"UART_TX", L"15", L"Output", L"LVTTL"},
      {L"UART_RX", L"16", L"Input", nullptr},
  };
  for (const auto& single : singles) {
    SimDesignItem& port = design.AddPort(sheet, single.Name, &design.AddNet(sheet, single.Name), 1, 0, 0,
                                         single.Direction);
    design.AddParameter(port, L"FPGA_PINNUM", single.Pin);
    // UART_RX has a null standard and so gets no parameter at all, which puts a port without an IO
    // standard in the picture.
    if (single.Standard) design.AddParameter(port, L"FPGA_IOSTANDARD", single.Standard);
  }

  SimDesignItem& board = design.AddProject(L"C:\\Design\\Board\\Board.PrjPcb", L"PCBPROJECT");
  SimDesignItem& schematic = design.AddDocument(board, L"C:\\Design\\Board\\Board.SchDoc", L"SCH", true);
  design.AddDocument(board, L"C:\\Design\\Board\\Board.PcbDoc", L"PCB");
  // Taken from the board project's folder, C:\Design\Board, the relative path leads to
  // C:\Design\Fpga\Blinky.PrjFpg, which is kFpgaProject. Move either project and this string has
  // to follow.
  SimDesignItem& u1 = design.AddComponent(schematic, L"U1", L"STM32F103C8", L"..\\Fpga\\Blinky.PrjFpg");
  // In pin order from 10: BTN_USER has index 4 and lands on pin 14, where the FPGA project has
  // BUTTON. The names differ from the port names, so the two sources can be told apart.
  const wchar_t* nets[] = {L"LED_RED", L"LED_GREEN", L"LED_BLUE", L"LED_WHITE", L"BTN_USER", L"TXD", L"RXD"};
  for (int i = 0; i < 7; ++i) {
    SimDesignItem& net = design.AddNet(schematic, nets[i]);
    design.AddPin(&u1, std::to_wstring(10 + i), &net);
    // Gives the net a second pin, with no component item, beside the one on U1.
    design.AddPin(nullptr, L"1", &net, L"A");
  }
}

std::wstring SystemFolder() {
  wchar_t folder[MAX_PATH + 1] = {};
  // Makes the path absolute, taking a relative one from the current directory. The buffer starts
  // zeroed, so it reads as empty if the call writes nothing.
  GetFullPathNameW(HOSTSIM_SYSTEM_DIR, MAX_PATH + 1, folder, nullptr);
  return folder;
}

// The docked panel whole, at the size the host gave it: the screen may be
// narrower than the panel's preferred width, so it is painted, not copied.
void ShootPanel(THardDevicePinsPanel& panel, const std::string& folder, const char* file, const char* what) {
  // Lets pending paints and timers run first; the size is read afterwards, so a resize during the
  // wait is taken into account.
  RunMessages(300);
  TBitmap shot;
  shot.SetPixelFormat(TPixelFormat::pf32bit);
  shot.SetSize(panel.Width(), panel.Height());
  RenderControl(panel, shot.Canvas().Handle(), 0, 0);
  SavePng(shot, folder, file, what);
}

void Shoot(HWND window, const std::string& folder, const char* file, const char* what) {
  RunMessages(300);
  RECT r{};
  // Screen coordinates with the window's frame included, hence the differences for the bitmap's
  // size. Unlike ShootPanel, this copies the window.
  GetWindowRect(window, &r);
  TBitmap shot;
  shot.SetPixelFormat(TPixelFormat::pf32bit);
  shot.SetSize(r.right - r.left, r.bottom - r.top);
  CopyWindow(window, shot.Canvas(), 0, 0);
  SavePng(shot, folder, file, what);
}

template <class F>
F LibraryHook(const char* name) {
  // GetModuleHandleW finds a module already loaded but loads none, so LoadLibraryW must come
  // first. The cast is unchecked: F has to match the export's parameters and calling convention
  // exactly.
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"HostLibraries.dll"), name)));
}

// The panel linked to an FPGA project whose ports sit on PA0..PA6, live update
// ticked, after a few samples: values in the list, the high pins marked in
// the symbol and footprint.
void ShootLivePanel(hostsim::SimClient& host, hostsim::SimPanelHost& panels, const std::string& folder) {
  constexpr wchar_t kLibrary[] = L"C:\\Libraries\\ST\\STM32F1.ilib";
  constexpr wchar_t kProject[] = L"C:\\Designs\\Blinky\\Blinky.PrjFpg";
  wchar_t system[MAX_PATH + 1] = {};
  GetFullPathNameW(HOSTSIM_SYSTEM_DIR, MAX_PATH + 1, system, nullptr);
  if (!LoadLibraryW((std::wstring(system) + L"\\HostLibraries.dll").c_str()))
    throw Exception(L"no library module");
  // The library and component names are the ones the fake device reports further down, and
  // kLibrary is also the path given to the schematic server. Change them together.
  LibraryHook<void(__stdcall*)(const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*, int32_t)>(
      "HostSim_AddLibraryComponent")(L"STM32F1.slib", L"STM32F103C8", kLibrary, L"LQFP48",
                                     L"C:\\Libraries\\ST\\STM32F1.ilib|LQFP48.flib", 1);
  auto sch = hostsim::SimSchServer::Make();
  sch->AddComponent(L"STM32F103C8", kLibrary, 2);
  host.AddServerModule(L"SCH", sch.Get());
  host.OnStartServer([](const std::wstring&) { return true; });
  auto footprint = hostsim::SimFootprintModelType::Make(L"PCB");
  // Undone at the end by passing null, once the panel is gone.
  hostsim::SetHostModelType(host::kFootprintModelType, footprint.Get());

  hostsim::SimDesign design(host, system);
  hostsim::SimDesignItem& project = design.AddProject(kProject, L"FPGAPROJECT");
  hostsim::SimDesignItem& sheet = design.AddDocument(project, L"C:\\Designs\\Blinky\\Top.SchDoc", L"SCH", true);
  hostsim::SimDesignItem& leds = design.AddNet(sheet, L"LED[0..3]");
  const std::wstring bus = L"wire:leds";
  design.AddLine(leds, bus);
  // The wire's identifier ties the design's line to this live object, whose text is read at the
  // end for the picture's caption.
  hostsim::SimLiveObject& busWire = design.DataModel().AddSchObject(bus);
  for (long i = 0; i < 4; ++i) {
    hostsim::SimDesignItem& bit = design.AddNet(sheet, L"LED" + std::to_wstring(i));
    design.AddMemberNet(leds, bit, i);
    design.AddPin(nullptr, std::to_wstring(i + 1), &bit, L"LED");
  }
  design.AddParameter(design.AddPort(sheet, L"LED", &leds, 4, 0, 1), L"FPGA_PINNUM", L"10,11,12,13");
  const std::pair<const wchar_t*, const wchar_t*> singles[] = {{L"BUTTON", L"14"}, {L"UART_TX", L"15"},
                                                               {L"UART_RX", L"16"}};
  for (auto [name, pin] : singles) {
    hostsim::SimDesignItem& net = design.AddNet(sheet, name);
    design.AddPin(nullptr, L"9", &net, name);
    design.AddParameter(design.AddPort(sheet, name, &net, 1, 0, 0, name[0] == L'B' ? L"Input" : L"Output"),
                        L"FPGA_PINNUM", pin);
  }

  // Declared before the JTAG device that is handed its interface, so it is destroyed after that
  // reference is let go.
  const std::unique_ptr<TBSDLEntity> description = MakeDescription();
  auto jtag = hostsim::SimRef<hostsim::SimJtagDevice>::Adopt(new hostsim::SimJtagDevice(L"STM32F103", 0x16410041));
  jtag->SetBsdlEntity(description->GetImpl());
  auto device = hostsim::SimRef<hostsim::FakeHostObject>::Adopt(new hostsim::FakeHostObject);
  device->ReturnString(hostsim::disp::TovikDevice_GetDeviceName, L"STM32F103C8");
  device->ReturnString(hostsim::disp::TovikDevice_GetFamilyName, L"STM32F1");
  device->ReturnString(hostsim::disp::TovikDevice_GetLibraryName, L"STM32F1.slib");
  device->ReturnString(hostsim::disp::TovikDevice_GetVendorName, L"ST");
  device->ReturnInt(hostsim::disp::TovikDevice_GetJTagIndex, 1);

  THardDevicePinsPanel* panel = CreatePinStatesPanel(ITovikDevice(device.Get()), IJTagDevice(jtag.Get()));
  panel->SetVisible();
  panel->SetState_Controls();
  panel->SetProjectDetails(kProject, L"Blinky Board");
  // Looked up by the panel's name, and only after SetVisible; a null window means the host did not
  // dock it.
  const HWND dock = panels.PanelWindow(panel->FPanelName);
  if (!dock) throw Exception(L"the panel was not docked");
  panel->CheckBox_ScanPins->SetChecked(true);
  //                 LED0..3     BTN UART_TX UART_RX PA7..
  jtag->SetSamples({1, 0, 1, 1, 0, 2, 1, 0, 1});
  // Called directly, so this first set is read before the next one replaces it.
  panel->ScanPins();
  // Just PA1 and PA2 differ from the first set: PA1 goes from 0 to 1 and PA2 from 1 to 0.
  jtag->SetSamples({1, 1, 0, 1, 0, 2, 1, 0, 1});
  panel->ScanPins();
  panel->SchSymbol()->TabSheetsHolder()->SetActivePage(panel->SchSymbol()->TabSheetsHolder()->Pages(0));
  std::string what = "pin-state panel live, bus LED shows ";
  // Narrows character by character, which keeps plain ASCII text intact.
  for (wchar_t c : busWire.Text) what += char(c);
  Shoot(dock, folder, "pins_panel_live.png", what.c_str());
  // Live update is switched off before the panel is destroyed.
  panel->CheckBox_ScanPins->SetChecked(false);
  DestroyPinStatesPanel(panel);
  hostsim::PumpMessages();
  hostsim::SetHostModelType(host::kFootprintModelType, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  hostsim::SimClient host;
  // Held by pointer so that a teardown callback can drop it before main returns; the callbacks
  // therefore capture it by reference.
  auto panels = std::make_unique<hostsim::SimPanelHost>(host);
  BindHostClientExport(GetModuleHandleW(nullptr));
  host.Install();
  return RunScreenshotProgram(argc, argv, "pins_panel_screens", kSteps, [&host, &panels](const std::string& folder) {
    const std::unique_ptr<TBSDLEntity> description = MakeDescription();
    auto jtag = hostsim::SimRef<hostsim::SimJtagDevice>::Adopt(new hostsim::SimJtagDevice(L"STM32F103", 0x16410041));
    jtag->SetBsdlEntity(description->GetImpl());
    auto device = hostsim::SimRef<hostsim::FakeHostObject>::Adopt(new hostsim::FakeHostObject);
    device->ReturnString(hostsim::disp::TovikDevice_GetDeviceName, L"STM32F103C8");
    device->ReturnString(hostsim::disp::TovikDevice_GetFamilyName, L"STM32F1");
    device->ReturnInt(hostsim::disp::TovikDevice_GetJTagIndex, 1);
    device->ReturnString(hostsim::disp::TovikDevice_GetLibraryName, L"");  // its pictures are not found
    device->ReturnString(hostsim::disp::TovikDevice_GetVendorName, L"ST");

    THardDevicePinsPanel* panel = CreatePinStatesPanel(ITovikDevice(device.Get()), IJTagDevice(jtag.Get()));
    // Ports of a design placed on the first pins, as the FPGA project's parameters name them.
    const wchar_t* ports[] = {L"LED(0)", L"LED(1)", L"LED(2)", L"LED(3)", L"BUTTON", L"UART_TX", L"UART_RX"};
    for (std::size_t i = 0; i < std::size(ports); ++i) {
      // Writes into the panel's own link. The unsorted list is indexed, so port i goes to the i-th
      // link whatever order the view shows.
      TScanPinLink& link = *panel->ScanPinLinks_UnSorted[i];
      link.NetName_FPGA = ports[i];
      // Indexes 4 and 6 are BUTTON and UART_RX, the two inputs.
      link.PortDirection = i == 4 || i == 6 ? L"Input" : L"Output";
    }
    // Comes after the links are filled in, so the controls are set up with the ports known.
    panel->SetState_Controls();
    panel->SetVisible();
    const HWND dock = panels->PanelWindow(panel->FPanelName);
    if (!dock) throw Exception(L"the panel was not docked");
    panel->PinList->GetItem(0)->SetExpanded(true);
    panel->PinList->GetItem(1)->SetExpanded(true);
    panel->PinList->GetItem(2)->SetSelected(true);
    // The handler is called directly and works on the selection, so row 2 has to be selected
    // first. Clearing the selection afterwards keeps its highlight off the grey row.
    panel->MenuItem_DisableSelectedClick(nullptr);
    panel->PinList->ClearSelection();
    ShootPanel(*panel, folder, "pins_panel.png", "pin-state panel, cells expanded, PA2 switched off");

    // Posted, so the call returns at once and the pop-up opens while RunMessages pumps. If none
    // appears, its picture is skipped and the rest still runs.
    PostMessageW(panel->Button_BSDL->Handle(), TXPSplitButton::WM_SHOWPOPUP, 0, 0);
    RunMessages(300);
    if (TForm* popup = panel->Button_BSDL->PopupHolder())
      Shoot(popup->Handle(), folder, "pins_panel_details.png", "pin-state panel, description details");
    // The hide request also needs pumping, so that the pop-up is closed before the next picture.
    PostMessageW(panel->Button_BSDL->Handle(), TXPSplitButton::WM_HIDEPOPUP, 0, 0);
    RunMessages(200);

    // Only the first seven links were given a port above, so PA7 to PA15 are among the pins this
    // hides.
    panel->CheckBox_HideUnassignedPins->SetChecked(true);
    ShootPanel(*panel, folder, "pins_panel_assigned_only.png", "pin-state panel, unassigned pins hidden");

    DestroyPinStatesPanel(panel);
    hostsim::PumpMessages();

    {
    // Linked: the ports of the FPGA project and the nets of the board, with the IO columns shown.
    hostsim::SimDesign design(host, SystemFolder());
    // The enclosing braces end this design's life before ShootLivePanel sets up its own on the
    // same host.
    if (!design.Installed()) throw Exception(L"no simulated design database");
    MakeDesign(design);
    panel = CreatePinStatesPanel(ITovikDevice(device.Get()), IJTagDevice(jtag.Get()));
    // The same constant names the project in MakeDesign, which has to run before this.
    panel->SetProjectDetails(kFpgaProject, L"Debug");
    for (TMenuItem* item : {panel->MenuItem_IOStandard, panel->MenuItem_SlewRate, panel->MenuItem_DriveStrength}) {
      // The check mark is set first because the handler is called directly, with no real click to
      // change it.
      item->SetChecked(true);
      panel->MenuItem_ShowHideColumnsClick(item);
    }
    // Values as a scan would leave them, so that the three lamps show.
    const wchar_t* values[] = {L"1", L"0", L"2", L"1", L"0", L"1", L"0"};
    // Written into the cells without a scan, one for each of the first seven rows. The column is
    // asked for its cell index, so the code holds if columns move.
    for (int i = 0; i < 7; ++i) panel->PinList->GetItem(i)->SetString(panel->PinColumn_Value->CellIndex(), values[i]);
    panel->SetVisible();
    const HWND linkedDock = panels->PanelWindow(panel->FPanelName);
    if (!linkedDock) throw Exception(L"the panel was not docked");
    ShootPanel(*panel, folder, "pins_panel_linked.png", "pin-state panel linked to an FPGA project and a board");
    DestroyPinStatesPanel(panel);
    hostsim::PumpMessages();
    }
    ShootLivePanel(host, *panels, folder);
  }, [&panels] { panels.reset(); }, [] {
    // The module's hold on the host client is released before the simulated client is uninstalled.
    ReleaseHostClient();
    hostsim::SimClient::Uninstall();
  });
}
