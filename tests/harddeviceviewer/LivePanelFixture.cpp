// The live panel's host: see LivePanelTest.h.
#include "LivePanelTest.h"

namespace harddeviceviewer_test {

namespace {

// The name, number, direction and kind are set before AddPin, so the entity is handed a finished
// pin. SetUp ignores the returned pointer, and nothing in this fixture deletes the pin.
tvk::TScanPin* AddLivePin(tvk::TBSDLEntity& e, const wchar_t* name, const wchar_t* number) {
  auto* pin = new tvk::TScanPin(&e);
  pin->SetPinName(name);
  pin->SetPinNumber(number);
  pin->SetDirection(tvk::eElectricIO);
  pin->SetKind(tvk::eScanPinKind_Normal);
  e.AddPin(pin);
  return pin;
}

}  // namespace

// HOSTSIM_SYSTEM_DIR may be relative, in which case GetFullPathNameW resolves it against the
// current directory. The buffer starts zeroed, so a call that writes nothing gives an empty
// string.
std::wstring LiveHost::HostSystemFolder() {
  wchar_t folder[MAX_PATH + 1] = {};
  GetFullPathNameW(HOSTSIM_SYSTEM_DIR, MAX_PATH + 1, folder, nullptr);
  return folder;
}

// The order matters: the base class comes first because Host and Device are used at once, then the
// description and JTAG device, then the servers, and last the design, whose projects and data
// model the tests look into.
void LiveHost::SetUp() {
  Viewer::SetUp();
  namespace hd = hostsim::disp;
  Panels = std::make_unique<hostsim::SimPanelHost>(Host);
  Device->ReturnString(hd::TovikDevice_GetFamilyName, L"Spartan3");
  Device->ReturnString(hd::TovikDevice_GetLibraryName, L"Spartan3.slib");
  Device->ReturnString(hd::TovikDevice_GetVendorName, L"Xilinx");

  // The description: the module's own, as the host's JTAG device hands it out.
  Description = std::make_unique<tvk::TBSDLEntity>();
  Description->Name = L"XC3S200_FT256";
  Description->FProcessedBoundaryInfo = true;
  // Both arrays run in the order of TLivePin, and the same index reads both: pin40 is 2, which
  // gives GCLK0 on 40. A new pin needs an enumerator before kLivePins and an entry at the same
  // place in each array.
  const wchar_t* const numbers[kLivePins] = {L"12", L"13", L"40", L"20", L"21", L"22", L"23"};
  const wchar_t* const names[kLivePins] = {L"IO_L01P", L"IO_L01N", L"GCLK0", L"IO_L20", L"IO_L21", L"IO_L22",
                                           L"IO_L23"};
  for (int i = 0; i < kLivePins; ++i) AddLivePin(*Description, names[i], numbers[i]);
  JTag = hostsim::SimRef<hostsim::SimJtagDevice>::Adopt(new hostsim::SimJtagDevice(L"XC3S200", 0x01414093));
  // The JTAG device gets the entity's interface while Description stays the owner, so TearDown
  // lets the device go before the entity.
  JTag->SetBsdlEntity(Description->GetImpl());

  BeforeServers();
  // A fatal assertion inside BeforeServers returns only from that hook, so it has to be looked for
  // here to stop the rest of the set-up.
  if (HasFatalFailure()) return;

  // The installed library, the symbol of three parts and the footprint editor.
  ASSERT_NE(nullptr, LoadLibraryW(HOSTSIM_SYSTEM_DIR L"\\HostLibraries.dll"));
  // The list of libraries belongs to the loaded module and not to this object, so it is emptied
  // before the test's one component is added.
  LibraryControl<void(__stdcall*)()>("HostSim_ClearLibraries")();
  // The compiler cannot check this cast against the export, so the parameter types and calling
  // convention have to be kept equal to the function's own by hand.
  LibraryControl<void(__stdcall*)(const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*, int32_t)>(
      "HostSim_AddLibraryComponent")(L"Spartan3.slib", L"XC3S200", kSymbolLibrary, L"FT256",
                                     L"C:\\Libraries\\Spartan3.ilib|FT256.flib", 1);
  Sch = hostsim::SimSchServer::Make();
  Sch->AddComponent(L"XC3S200", kSymbolLibrary, 3);
  Host.AddServerModule(L"SCH", Sch.Get());
  Host.OnStartServer([](const std::wstring&) { return true; });
  Footprint = hostsim::SimFootprintModelType::Make(L"PCB");
  // This setting is the host's, not the fixture's, and would outlast the test if TearDown did not
  // put it back to null.
  hostsim::SetHostModelType(tvk::host::kFootprintModelType, Footprint.Get());
  Pcb = hostsim::MakePCBServer();
  Host.AddServerModule(L"PCB", Pcb.Get());

  // The FPGA project: ports LED0 on 12, CLK on 40 and the bus D on 20..23.
  Design = std::make_unique<hostsim::SimDesign>(Host, HostSystemFolder());
  ASSERT_TRUE(Design->Installed());
  Model = &Design->DataModel();
  FpgaProject = &Design->AddProject(kFpgaProject, L"FPGAPROJECT");
  hostsim::SimDesignItem& sheet = Design->AddDocument(*FpgaProject, kFpgaSheet, L"SCH", true);
  LedNet = &Design->AddNet(sheet, L"LED0");
  // The unique id is the key that joins the design to the data model: the same text, sch:led0, is
  // given to AddSchObject below to make LedPin.
  Design->SetUniqueId(Design->AddPin(nullptr, L"1", LedNet, L"LED0"), L"sch:led0");
  Design->AddLine(*LedNet, L"wire:led0");
  Design->AddParameter(Design->AddPort(sheet, L"LED0", LedNet), L"FPGA_PINNUM", L"12");
  hostsim::SimDesignItem& clk = Design->AddNet(sheet, L"CLK");
  Design->SetUniqueId(Design->AddPin(nullptr, L"2", &clk, L"CLK"), L"sch:clk");
  Design->AddParameter(Design->AddPort(sheet, L"CLK", &clk, 1, 0, 0, L"Input"), L"FPGA_PINNUM", L"40");
  hostsim::SimDesignItem& bus = Design->AddNet(sheet, L"D[0..3]");
  Design->AddLine(bus, L"wire:bus");
  // Each bit gets its own net, sheet pin and data-model object. For i = 2 these are net D2, pin 5
  // and the id sch:d2, kept in BitPins[2].
  for (long i = 0; i < 4; ++i) {
    hostsim::SimDesignItem& member = Design->AddNet(sheet, L"D" + std::to_wstring(i));
    Design->AddMemberNet(bus, member, i);
    Design->SetUniqueId(Design->AddPin(nullptr, std::to_wstring(3 + i), &member, L"D"), L"sch:d" + std::to_wstring(i));
    BitPins[i] = &Model->AddSchObject(L"sch:d" + std::to_wstring(i));
  }
  // One parameter serves the whole bus, with bit 0 first: D0 is on 20 and D3 on 23.
  Design->AddParameter(Design->AddPort(sheet, L"D", &bus, 4, 0, 1), L"FPGA_PINNUM", L"20,21,22,23");
  LedPin = &Model->AddSchObject(L"sch:led0");
  LedWire = &Model->AddSchObject(L"wire:led0");
  ClkPin = &Model->AddSchObject(L"sch:clk");
  BusWire = &Model->AddSchObject(L"wire:bus");

  // The board: U1 is the device, its pin 12 on the PCB net LED with another pad.
  BoardProject = &Design->AddProject(kBoardProject, L"PCBPROJECT");
  hostsim::SimDesignItem& boardSheet = Design->AddDocument(*BoardProject, kBoardSheet, L"SCH", true);
  hostsim::SimDesignItem& boardPcb = Design->AddDocument(*BoardProject, kBoardPcb, L"PCB");
  Design->AddComponent(boardSheet, L"U1", L"XC3S200", kFpgaProject);
  hostsim::SimDesignItem& pcbComponent = Design->AddComponent(boardPcb, L"U1", L"XC3S200");
  BoardNet = &Design->AddNet(boardPcb, L"LED");
  // The count is 2 although only U1's pin is added below; the other pad exists as a number only.
  Design->SetPCBPinCount(*BoardNet, 2);
  Design->SetModelKey(*BoardNet, L"pcb:led");
  Design->AddPin(&pcbComponent, L"12", BoardNet);
  BoardLed = &Model->AddPCBNet(L"pcb:led");
}

// The panel goes first, while the objects it was made over still exist. Model points into Design
// and is cleared before Design is freed.
void LiveHost::TearDown() {
  DestroyPanel();
  Panels.reset();
  Model = nullptr;
  Design.reset();
  hostsim::SetHostModelType(tvk::host::kFootprintModelType, nullptr);
  LibraryControl<void(__stdcall*)()>("HostSim_ClearLibraries")();
  JTag = {};
  Description.reset();
  Viewer::TearDown();
}

// With link false the panel is made and shown but given no project, for tests that start unlinked
// or link it themselves.
tvk::THardDevicePinsPanel* LiveHost::MakePanel(bool link) {
  try {
    Panel = tvk::CreatePinStatesPanel(tvk::ITovikDevice(Device.Get()), tvk::IJTagDevice(JTag.Get()));
    Panel->SetVisible();
    Panel->SetState_Controls();
    if (link) Panel->SetProjectDetails(kFpgaProject, L"Board1");
  } catch (const tvk::Exception& e) {
    ADD_FAILURE() << "the panel was not made: " << std::string(e.Message().begin(), e.Message().end());
    // Thrown on after being reported, so the test does not carry on with a panel that is only
    // partly made.
    throw;
  }
  hostsim::PumpMessages();
  return Panel;
}

void LiveHost::DestroyPanel() {
  tvk::DestroyPinStatesPanel(Panel);
  hostsim::PumpMessages();
}

// An unknown number throws instead of giving null, so callers such as Row can use the result
// without a check.
tvk::TScanPinLink& LiveHost::Link(const wchar_t* number) const {
  tvk::TScanPinLink* link = Panel->FindScanPinLinkByDesignator(number);
  if (!link) throw std::runtime_error("no such pin");
  return *link;
}

std::wstring LiveHost::Writes(const hostsim::SimLiveObject& object) {
  std::wstring text;
  for (const std::wstring& write : object.Writes) text += (text.empty() ? L"" : L"|") + write;
  return text;
}

}  // namespace harddeviceviewer_test
