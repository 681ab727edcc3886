// The pins' links to the ports of the FPGA project and the nets of the board
// project, on a simulated design database.
#include "PinsPanelTest.h"

#include "HostConstants.h"
#include "HostExports.h"
#include "ModuleCalls.h"
#include "SimDesign.h"
#include "SimDeviceLink.h"
#include "../bsdl/BSDLFixture.h"  // beside this file: its fixture paths follow from where it lies
#include "support/TestFolder.h"

namespace pinspanel_test {

namespace {

using hostsim::SimDesignItem;
using tvk::TScanPinLink;

const std::wstring kFpgaProject = L"C:\\Design\\Fpga\\Top.PrjFpg";
const std::wstring kSheet = L"C:\\Design\\Fpga\\Top.SchDoc";
const std::wstring kDevice = L"STM32F103C8";  // the panel's library reference

std::wstring SystemFolder() {
  wchar_t folder[MAX_PATH + 1] = {};
  GetFullPathNameW(HOSTSIM_SYSTEM_DIR, MAX_PATH + 1, folder, nullptr);
  return folder;
}

class PinLinks : public PinsPanel {
protected:
  void SetUp() override {
    PinsPanel::SetUp();
    Design = std::make_unique<hostsim::SimDesign>(Host, SystemFolder());
    ASSERT_TRUE(Design->Installed());
  }
  void TearDown() override {
    Destroy();
    Design.reset();
    PinsPanel::TearDown();
  }

  // A description of the given pin numbers (a "!" in front: a ground pin).
  void UseDescription(std::initializer_list<std::wstring> numbers) {
    Description = std::make_unique<tvk::TBSDLEntity>();
    Description->Name = L"Links";
    Description->FProcessedBoundaryInfo = true;
    for (const std::wstring& text : numbers) {
      const bool ground = text.starts_with(L"!");
      auto* pin = new tvk::TScanPin(Description.get());
      pin->SetPinName(L"IO" + text);
      pin->SetPinNumber(ground ? text.substr(1) : text);
      pin->SetDirection(ground ? tvk::eElectricPower : tvk::eElectricIO);
      pin->SetKind(ground ? tvk::eScanPinKind_Ground : tvk::eScanPinKind_Normal);
      Description->AddPin(pin);
    }
    JTag->SetBsdlEntity(Description->GetImpl());
  }

  SimDesignItem& FpgaSheet() {
    if (!Sheet) {
      SimDesignItem& project = Design->AddProject(kFpgaProject, L"FPGAPROJECT");
      FpgaProjectItem = &project;
      Sheet = &Design->AddDocument(project, kSheet, L"SCH", true);
    }
    return *Sheet;
  }

  // A bus port D of four bits over the nets D0..D3; answers the member nets.
  std::vector<SimDesignItem*> AddBusPort(long busIndex, long busOrder, const std::wstring& pinNumbers) {
    SimDesignItem& sheet = FpgaSheet();
    SimDesignItem& bus = Design->AddNet(sheet, L"D[0..3]");
    std::vector<SimDesignItem*> members;
    for (long i = 0; i < 4; ++i) {
      members.push_back(&Design->AddNet(sheet, L"D" + std::to_wstring(i)));
      Design->AddMemberNet(bus, *members.back(), i);
    }
    BusPort = &Design->AddPort(sheet, L"D", &bus, 4, busIndex, busOrder);
    Design->AddParameter(*BusPort, L"FPGA_PINNUM", pinNumbers);
    return members;
  }

  TScanPinLink& Link(const wchar_t* number) {
    TScanPinLink* link = Panel->FindScanPinLinkByDesignator(number);
    if (!link) throw std::runtime_error("no link");
    return *link;
  }

  std::unique_ptr<hostsim::SimDesign> Design;
  SimDesignItem* Sheet = nullptr;
  SimDesignItem* FpgaProjectItem = nullptr;
  SimDesignItem* BusPort = nullptr;
};

TEST_F(PinLinks, ShorteningNeedsEveryNumberToBeginWithP) {
  UseDescription({L"P1", L"P17", L"P"});
  Create();
  EXPECT_EQ(&Link(L"P17"), Panel->FindScanPinLinkByDesignator(L"17"));
  EXPECT_EQ(L"", Link(L"P").PinNumber_Numeric());
  Destroy();

  UseDescription({L"P12", L"A3"});
  Create();
  EXPECT_EQ(nullptr, Panel->FindScanPinLinkByDesignator(L"12"));
  EXPECT_EQ(L"P12", Link(L"P12").PinNumber_Numeric());
}

TEST_F(PinLinks, BusPortBitsInBothOrders) {
  struct {
    long Index, Order;
    const wchar_t* Names[4];
    int32_t Bits[4];
  } const cases[] = {
      {0, 1, {L"D(0)", L"D(1)", L"D(2)", L"D(3)"}, {0, 1, 2, 3}},
      {3, 0, {L"D(3)", L"D(2)", L"D(1)", L"D(0)"}, {3, 2, 1, 0}},
  };
  const wchar_t* const pins[] = {L"10", L"11", L"12", L"13"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Order);
    Design.reset();  // hands the workspace back before the next takes its place
    Design = std::make_unique<hostsim::SimDesign>(Host, SystemFolder());
    Sheet = nullptr;
    UseDescription({L"10", L"11", L"12", L"13"});
    const std::vector<SimDesignItem*> members = AddBusPort(c.Index, c.Order, L"10,11,12,13");
    Design->AddPin(nullptr, L"1", members[0], L"D");  // a sheet pin on a bit: the sheet is linked
    Create();
    Panel->SetProjectDetails(kFpgaProject, L"Board1");
    for (int i = 0; i < 4; ++i) {
      TScanPinLink& link = Link(pins[i]);
      EXPECT_EQ(c.Names[i], link.NetName_FPGA);
      EXPECT_EQ(&link, Panel->FindScanPinLinkByPortName(c.Names[i]));
      EXPECT_EQ(Panel->FDevicePinDefaultIOStandard, link.IOStandard);
      EXPECT_EQ(L"Output", link.PortDirection);
      ASSERT_EQ(1u, link.NetLinks.size());
      const tvk::TNetLink& net = *link.NetLinks[0];
      EXPECT_EQ(tvk::eNetLink_Bus, net.NetLinkKind);
      EXPECT_EQ(c.Bits[i], net.BitIndex);
      EXPECT_EQ(static_cast<IDispatch*>(members[std::size_t(i)]), net.TargetNet.ToPointer());
      EXPECT_EQ(static_cast<IDispatch*>(BusPort), net.FPGAProject_Port.ToPointer());
      ASSERT_NE(nullptr, link.TreeNode);
      EXPECT_EQ(c.Names[i], Panel->PinColumn_PortName->GetNodeText(link.TreeNode));
    }
    EXPECT_EQ(L"To Project: Top.PrjFpg", Panel->Band_Project->Caption());
    EXPECT_EQ(L"Top.SchDoc", Panel->Edit_TopDocumentFileName->Text());
    EXPECT_EQ(1u, FpgaProjectItem->CallCount(hostsim::disp::Project_SetTarget));
    EXPECT_NE(nullptr, Panel->FindDocumentLink(tvk::IDocument(Sheet)));
    Destroy();
  }
}

TEST_F(PinLinks, FewerItemsThanTheBusIsOnePinNumberAndFindsNothing) {
  UseDescription({L"10", L"11", L"12", L"13"});
  AddBusPort(0, 1, L"10,11");
  Create();
  Panel->SetProjectDetails(kFpgaProject, L"");
  for (const wchar_t* pin : {L"10", L"11"}) {
    EXPECT_EQ(L"", Link(pin).NetName_FPGA);
    EXPECT_TRUE(Link(pin).NetLinks.empty());
  }
  EXPECT_EQ(0, Panel->ScanPinLinks_ByFPGAPortName->Count());
}

TEST_F(PinLinks, ASingleAttributeGoesToEveryBitOrBitByBit) {
  UseDescription({L"10", L"11", L"12", L"13", L"20", L"!21"});
  AddBusPort(0, 1, L"10,11,12,13");
  Design->AddParameter(*BusPort, L"fpga_iostandard", L"LVCMOS33");
  Design->AddParameter(*BusPort, L"FPGA_SLEW", L"FAST SLOW FAST \"SLOW\"");
  Design->AddParameter(*BusPort, L"FPGA_DRIVE", L"8 16");  // neither one value a bit nor one value
  // A single port: its attributes whole; a port on a ground pin links nothing.
  SimDesignItem& clock = Design->AddPort(FpgaSheet(), L"CLK", &Design->AddNet(FpgaSheet(), L"CLK"), 1, 0, 0, L"Input");
  Design->AddParameter(clock, L"FPGA_DRIVE", L"12");  // before the pin number: read after it all the same
  Design->AddParameter(clock, L"PINNUM", L"20");
  SimDesignItem& ground = Design->AddPort(FpgaSheet(), L"GNDPORT", &Design->AddNet(FpgaSheet(), L"G"));
  Design->AddParameter(ground, L"FPGA_PINNUM", L"21");
  Design->AddParameter(ground, L"FPGA_IOSTANDARD", L"LVDS");
  Create();
  Panel->SetProjectDetails(kFpgaProject, L"");

  const std::wstring fallback = Panel->FDevicePinDefaultIOStandard;
  ASSERT_NE(L"LVCMOS33", fallback);
  const wchar_t* const slews[] = {L"FAST", L"SLOW", L"FAST", L"SLOW"};
  const wchar_t* const pins[] = {L"10", L"11", L"12", L"13"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(L"LVCMOS33", Link(pins[i]).IOStandard) << pins[i];
    EXPECT_EQ(slews[i], Link(pins[i]).SlewRate) << pins[i];
    EXPECT_EQ(L"8 16", Link(pins[i]).DriveStrength) << pins[i];
  }
  EXPECT_EQ(L"CLK", Link(L"20").NetName_FPGA);
  EXPECT_EQ(L"12", Link(L"20").DriveStrength);
  EXPECT_EQ(L"Input", Link(L"20").PortDirection);
  ASSERT_EQ(1u, Link(L"20").NetLinks.size());
  EXPECT_EQ(tvk::eNetLink_Wire, Link(L"20").NetLinks[0]->NetLinkKind);
  EXPECT_EQ(-1, Link(L"20").NetLinks[0]->BitIndex);
  EXPECT_EQ(L"", Link(L"21").NetName_FPGA);
  EXPECT_EQ(L"", Link(L"21").IOStandard);
  EXPECT_TRUE(Link(L"21").NetLinks.empty());
}

TEST_F(PinLinks, ABusWhoseLastBitFindsNoPinStillGivesItsPlacedBitsTheirAttributes) {
  UseDescription({L"10", L"11", L"12"});
  AddBusPort(0, 1, L"10,11,12,99");
  Design->AddParameter(*BusPort, L"FPGA_IOSTANDARD", L"LVCMOS33");
  Design->AddParameter(*BusPort, L"FPGA_SLEW", L"FAST SLOW FAST SLOW");
  Create();
  Panel->SetProjectDetails(kFpgaProject, L"");
  const wchar_t* const slews[] = {L"FAST", L"SLOW", L"FAST"};
  const wchar_t* const pins[] = {L"10", L"11", L"12"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(L"D(" + std::to_wstring(i) + L")", Link(pins[i]).NetName_FPGA);
    EXPECT_EQ(L"LVCMOS33", Link(pins[i]).IOStandard) << pins[i];
    EXPECT_EQ(slews[i], Link(pins[i]).SlewRate) << pins[i];
  }
}

TEST_F(PinLinks, APortNotWiredYetIsPlacedWithoutANet) {
  UseDescription({L"10", L"11"});
  SimDesignItem& loose = Design->AddPort(FpgaSheet(), L"LOOSE", nullptr, 1, 0, 0, L"Input");
  Design->AddParameter(loose, L"FPGA_PINNUM", L"10");
  Design->AddParameter(loose, L"FPGA_SLEW", L"SLOW");
  SimDesignItem& wired = Design->AddPort(FpgaSheet(), L"WIRED", &Design->AddNet(FpgaSheet(), L"WIRED"));
  Design->AddParameter(wired, L"FPGA_PINNUM", L"11");
  Create();
  Panel->SetState_Controls();
  Panel->SetProjectDetails(kFpgaProject, L"");  // the ports after the loose one are linked all the same
  EXPECT_EQ(L"LOOSE", Link(L"10").NetName_FPGA);
  EXPECT_EQ(L"SLOW", Link(L"10").SlewRate);
  EXPECT_TRUE(Link(L"10").NetLinks.empty());
  EXPECT_EQ(L"WIRED", Link(L"11").NetName_FPGA);
  EXPECT_EQ(1u, Link(L"11").NetLinks.size());
  EXPECT_FALSE(Panel->RebuildRequired);
  ASSERT_EQ(2, Panel->PinList->Count());
  EXPECT_EQ(L"LOOSE", Panel->PinColumn_PortName->GetNodeText(Row(0)));
}

TEST_F(PinLinks, ARebuildStoppedByTheHostLeavesNoRowOnAFreedLink) {
  UseDescription({L"10", L"11"});
  SimDesignItem& port = Design->AddPort(FpgaSheet(), L"BROKEN", &Design->AddNet(FpgaSheet(), L"BROKEN"));
  port.FailWith(hostsim::disp::NetItem_GetParameterCount, hostsim::Fault{});
  Create();
  Panel->SetState_Controls();
  ASSERT_EQ(2, Panel->PinList->Count());
  EXPECT_ANY_THROW(Panel->SetProjectDetails(kFpgaProject, L""));
  EXPECT_TRUE(Panel->RebuildRequired);
  // A row may only hold a live link that knows it as its row (a freed link's
  // memory may well hold a new link by now).
  for (int i = 0; i < Panel->PinList->Count(); ++i) {
    const auto& links = Panel->ScanPinLinks_UnSorted;
    const auto live = std::find_if(links.begin(), links.end(), [&](const auto& l) { return l.get() == Row(i)->Data(); });
    EXPECT_TRUE(live != links.end() && (*live)->TreeNode == Row(i)) << "row " << i;
  }
}

TEST_F(PinLinks, WithoutAProjectNothingIsLinkedAndTheAttributesHide) {
  UseDescription({L"10"});
  AddBusPort(0, 1, L"10,11,12,13");
  Create();
  Panel->SetProjectDetails(L"C:\\Design\\Elsewhere.PrjFpg", L"");
  EXPECT_EQ(L"No Project Assigned", Panel->Band_Project->Caption());
  EXPECT_TRUE(Panel->MenuItem_IOStandard->Visible());
  EXPECT_TRUE(Link(L"10").NetLinks.empty());
  Panel->SetProjectDetails(L"", L"");
  for (tvk::TMenuItem* item : {Panel->MenuItem_IOStandard, Panel->MenuItem_SlewRate, Panel->MenuItem_DriveStrength})
    EXPECT_FALSE(item->Visible());
  EXPECT_EQ(L"", Panel->Edit_TopDocumentFileName->Text());
}

// A board project holding the device as U1 on a schematic and a PCB.
struct Board {
  SimDesignItem *Project, *Schematic, *Pcb, *SchComponent, *PcbComponent;
};

Board AddBoard(hostsim::SimDesign& design, const std::wstring& folder, const std::wstring& subProject = {},
               const std::wstring& name = L"Board") {
  Board b{};
  b.Project = &design.AddProject(folder + L"\\" + name + L".PrjPcb", L"PCBPROJECT");
  b.Schematic = &design.AddDocument(*b.Project, folder + L"\\Board.SchDoc", L"SCH", true);
  b.Pcb = &design.AddDocument(*b.Project, folder + L"\\Board.PcbDoc", L"PCB");
  design.AddComponent(*b.Schematic, L"R1", L"RES");
  b.SchComponent = &design.AddComponent(*b.Schematic, L"U1", kDevice, subProject);
  b.PcbComponent = &design.AddComponent(*b.Pcb, L"u1", kDevice);
  return b;
}

TEST_F(PinLinks, BoardPinsLinkValidNetsOnly) {
  UseDescription({L"P10", L"P11", L"P12", L"P13", L"P14"});
  Board b = AddBoard(*Design, L"C:\\Design\\Board");
  // Schematic: P10 with a real load; P11 whose other pins are only supply pins.
  SimDesignItem& data = Design->AddNet(*b.Schematic, L"DATA");
  Design->AddPin(b.SchComponent, L"10", &data);
  Design->AddPin(nullptr, L"1", &data, L"SDA");
  SimDesignItem& supply = Design->AddNet(*b.Schematic, L"SUPPLY");
  Design->AddPin(b.SchComponent, L"11", &supply, L"GND");
  Design->AddPin(nullptr, L"2", &supply, L"vcc");
  Design->AddPin(nullptr, L"3", &supply, L"VIN", true);
  // PCB: a net of one pad and a net of two.
  SimDesignItem& lone = Design->AddNet(*b.Pcb, L"LONE");
  Design->SetPCBPinCount(lone, 1);
  Design->AddPin(b.PcbComponent, L"12", &lone);
  SimDesignItem& pair = Design->AddNet(*b.Pcb, L"PAIR");
  Design->SetPCBPinCount(pair, 2);
  Design->AddPin(b.PcbComponent, L"13", &pair);
  Create();
  Panel->SetProjectDetails(kFpgaProject, L"");  // not open: board links only

  ASSERT_EQ(1, Panel->ComboBox_PCBComponent->Items().Count());
  EXPECT_EQ(L"Board.PrjPcb / U1", Panel->ComboBox_PCBComponent->Text());
  EXPECT_TRUE(Panel->ComboBox_PCBComponent->Enabled());
  struct {
    const wchar_t* Pin;
    const wchar_t* NetName;
    SimDesignItem* Net;
  } const cases[] = {
      {L"P10", L"DATA", &data}, {L"P11", L"SUPPLY", nullptr}, {L"P12", L"LONE", nullptr},
      {L"P13", L"PAIR", &pair}, {L"P14", L"", nullptr},
  };
  for (const auto& c : cases) {
    TScanPinLink& link = Link(c.Pin);
    EXPECT_EQ(c.NetName, link.NetName_PCB) << c.Pin;
    ASSERT_EQ(c.Net ? 1u : 0u, link.NetLinks.size()) << c.Pin;
    if (c.Net) {
      EXPECT_EQ(static_cast<IDispatch*>(c.Net), link.NetLinks[0]->TargetNet.ToPointer()) << c.Pin;
    }
  }
  EXPECT_NE(nullptr, Panel->FindDocumentLink(tvk::IDocument(b.Schematic)));
  EXPECT_NE(nullptr, Panel->FindDocumentLink(tvk::IDocument(b.Pcb)));
  EXPECT_EQ(0u, b.Project->CallCount(hostsim::disp::Project_GetComponentMappings))
      << "a board that lists its components needs no mappings";

  Panel->ResetLinks();
  EXPECT_TRUE(Link(L"P10").NetLinks.empty());
  EXPECT_EQ(nullptr, Panel->FindDocumentLink(tvk::IDocument(b.Schematic)));
  EXPECT_TRUE(Panel->RebuildRequired);
}

TEST_F(PinLinks, TheTargetsBoardComesFirstAndAChoiceRelinks) {
  UseDescription({L"10"});
  FpgaSheet();
  Board first = AddBoard(*Design, L"C:\\Design\\First", {}, L"First");
  Board second = AddBoard(*Design, L"C:\\Design\\Second", kFpgaProject, L"Second");
  Board same = AddBoard(*Design, L"C:\\Design\\Copy", {}, L"First");  // reads like the first: dropped
  // The second board's top sheet appears only after a compile.
  Design->SetTopLevelAfterCompile(*second.Project, *second.Schematic);
  second.Project->Refer(hostsim::disp::Project_GetTopLevelDocument, nullptr);
  for (Board* b : {&first, &second, &same}) {
    SimDesignItem& net = Design->AddNet(*b->Schematic, b == &second ? L"SECOND" : L"FIRST");
    Design->AddPin(b->SchComponent, L"10", &net);
    Design->AddPin(nullptr, L"1", &net, L"A");
  }
  Create();
  Panel->SetProjectDetails(kFpgaProject, L"");

  tvk::TStrings& items = Panel->ComboBox_PCBComponent->Items();
  ASSERT_EQ(2, items.Count());
  EXPECT_EQ(L"Second.PrjPcb / U1", items.Get(0));
  EXPECT_EQ(L"First.PrjPcb / U1", items.Get(1));
  EXPECT_EQ(1u, second.Project->CallCount(hostsim::disp::Project_Compile));
  EXPECT_EQ(L"SECOND", Link(L"10").NetName_PCB);

  // Another board: relinked at once, the list kept.
  const std::size_t listings = Design->Workspace().CallCount(tvk::host::kDispWorkspace_GetProjectCount);
  Panel->ComboBox_PCBComponent->SetItemIndex(1);
  Panel->ComboBox_PCBComponentChange(nullptr);
  EXPECT_EQ(L"FIRST", Link(L"10").NetName_PCB);
  ASSERT_EQ(1u, Link(L"10").NetLinks.size());
  EXPECT_EQ(L"First.PrjPcb / U1", Panel->ComboBox_PCBComponent->Text());
  EXPECT_EQ(listings, Design->Workspace().CallCount(tvk::host::kDispWorkspace_GetProjectCount))
      << "the list was not refilled";
  EXPECT_TRUE(Panel->RebuildPCBComponentLinksRequired);

  // "Rebuild Links" refills and keeps the choice, and live update where it was.
  Panel->CheckBox_ScanPins->SetChecked(true);
  Panel->Button_RebuildPCBLinksClick(nullptr);
  EXPECT_TRUE(Panel->CheckBox_ScanPins->Checked());
  EXPECT_EQ(2, items.Count());
  EXPECT_EQ(L"First.PrjPcb / U1", Panel->ComboBox_PCBComponent->Text());
  EXPECT_EQ(L"FIRST", Link(L"10").NetName_PCB);
}

// Two board projects of one file name (revisions in folders of their own)
// hold the device as U1 and read alike in the list; only one of them holds
// the FPGA project. Whichever the workspace lists first, that one is listed
// and linked.
TEST_F(PinLinks, TheTargetsBoardIsListedThoughAnotherReadsAlike) {
  UseDescription({L"10"});
  for (const bool targetFirst : {false, true}) {
    SCOPED_TRACE(targetFirst ? "the target first" : "the target second");
    Design.reset();
    Design = std::make_unique<hostsim::SimDesign>(Host, SystemFolder());
    ASSERT_TRUE(Design->Installed());
    Sheet = nullptr;
    FpgaSheet();
    const std::wstring folders[] = {L"C:\\Design\\RevA", L"C:\\Design\\RevB"};
    for (int i = 0; i < 2; ++i) {
      const bool target = (i == 0) == targetFirst;
      Board b = AddBoard(*Design, folders[i], target ? kFpgaProject : std::wstring(), L"Board");
      SimDesignItem& net = Design->AddNet(*b.Schematic, target ? L"TARGET" : L"OTHER");
      Design->AddPin(b.SchComponent, L"10", &net);
      Design->AddPin(nullptr, L"1", &net, L"A");
    }
    Create();
    Panel->SetProjectDetails(kFpgaProject, L"");
    ASSERT_EQ(1, Panel->ComboBox_PCBComponent->Items().Count());
    EXPECT_EQ(L"Board.PrjPcb / U1", Panel->ComboBox_PCBComponent->Text());
    EXPECT_EQ(L"TARGET", Link(L"10").NetName_PCB);
    Destroy();
  }
}

TEST_F(PinLinks, ARelativeSubProjectPathIsTakenFromTheBoardsFolder) {
  UseDescription({L"10"});
  FpgaSheet();
  AddBoard(*Design, L"C:\\Design\\First", L"Top.PrjFpg", L"First");  // C:\Design\First\Top.PrjFpg: another
  AddBoard(*Design, L"C:\\Design\\Second", L"..\\Fpga\\TOP.PrjFpg", L"Second");
  Create();
  Panel->SetProjectDetails(kFpgaProject, L"");
  tvk::TStrings& items = Panel->ComboBox_PCBComponent->Items();
  ASSERT_EQ(2, items.Count());
  EXPECT_EQ(L"Second.PrjPcb / U1", items.Get(0));
  EXPECT_EQ(L"First.PrjPcb / U1", items.Get(1));
}

TEST_F(PinLinks, ABoardThatListsNoComponentsIsAskedForItsMappingsFirst) {
  UseDescription({L"10", L"11"});
  Board b = AddBoard(*Design, L"C:\\Design\\Board");
  // The PCB lists nothing until its mappings are asked for; then U1 on the net PAIR.
  SimDesignItem& pcb = Design->AddDocument(*b.Project, L"C:\\Design\\Board\\Late.PcbDoc", L"PCB");
  SimDesignItem& pair = Design->AddNet(pcb, L"PAIR");
  Design->SetPCBPinCount(pair, 2);
  std::vector<std::wstring> asked;
  b.Project->Serve(hostsim::disp::Project_GetComponentMappings, "s",
                   [&](std::vector<VARIANT*>& args, VARIANT* result) {
                     asked.push_back(hostsim::ArgString(args[0]));
                     if (pcb.List(hostsim::disp::Document_GetComponent).empty()) {
                       SimDesignItem& late = Design->AddComponent(pcb, L"U1", kDevice);
                       Design->AddPin(&late, L"11", &pair);
                     }
                     hostsim::SetResultObject(result, nullptr);
                     return S_OK;
                   });
  Create();
  Panel->SetProjectDetails(kFpgaProject, L"");
  ASSERT_EQ(std::vector<std::wstring>{L"C:\\Design\\Board\\Late.PcbDoc"}, asked) << "the last PCB document";
  EXPECT_EQ(L"PAIR", Link(L"11").NetName_PCB);
  ASSERT_EQ(1u, Link(L"11").NetLinks.size());
  EXPECT_EQ(static_cast<IDispatch*>(&pair), Link(L"11").NetLinks[0]->TargetNet.ToPointer());
  EXPECT_NE(nullptr, Panel->FindDocumentLink(tvk::IDocument(&pcb)));

  // Listed once, it is not asked again.
  Panel->Button_RebuildPCBLinksClick(nullptr);
  EXPECT_EQ(1u, asked.size());
  EXPECT_EQ(L"PAIR", Link(L"11").NetName_PCB);
}

TEST_F(PinLinks, ABoardWithoutTheComponentLinksItsSchematicOnly) {
  UseDescription({L"10", L"11"});
  Board b = AddBoard(*Design, L"C:\\Design\\Board");
  Design->AddDocument(*b.Project, L"C:\\Design\\Board\\Empty.PcbDoc", L"PCB");  // never lists a component
  SimDesignItem& data = Design->AddNet(*b.Schematic, L"DATA");
  Design->AddPin(b.SchComponent, L"10", &data);
  Design->AddPin(nullptr, L"1", &data, L"SDA");
  Create();
  Panel->SetProjectDetails(kFpgaProject, L"");
  EXPECT_EQ(1u, b.Project->CallCount(hostsim::disp::Project_GetComponentMappings));
  EXPECT_EQ(L"DATA", Link(L"10").NetName_PCB);
  EXPECT_EQ(1u, Link(L"10").NetLinks.size());
  EXPECT_EQ(L"", Link(L"11").NetName_PCB);
}

TEST_F(PinLinks, ADocumentLinkFindsTheClientsDocumentByPath) {
  SimDesignItem& sheet = FpgaSheet();
  tvk::TDocumentLink link{tvk::IDocument(&sheet)};
  EXPECT_FALSE(link.GetHighlightedDocument()) << "the client has not opened it";
  hostsim::FakeHostObject& open = Host.AddDocument(L"c:\\design\\fpga\\TOP.SCHDOC");
  EXPECT_EQ(static_cast<IDispatch*>(&open), link.GetHighlightedDocument().ToPointer());
  EXPECT_FALSE(tvk::TDocumentLink(tvk::IDocument()).GetHighlightedDocument());
}

}  // namespace

}  // namespace pinspanel_test

namespace pinspanel_test {

namespace {

// The host's device information of the JTAG device: its family and BSDL file.
hostsim::SimRef<hostsim::FakeHostObject> MakeInformation(const std::wstring& family, const std::wstring& bsdlFile) {
  auto information = hostsim::SimRef<hostsim::FakeHostObject>::Adopt(new hostsim::FakeHostObject);
  information->ReturnString(503382, family);    // GetFamilyName
  information->ReturnString(503405, bsdlFile);  // GetBSDLFilename
  information->ReturnString(503407, L"ST");     // GetVendorName
  information->ReturnInt(503409, 0);            // GetDevicePinCount
  return information;
}

class DeviceManagers : public PinsPanel {
protected:
  void TearDown() override {
    Destroy();
    JTag->SetDeviceInformation(nullptr);
    PinsPanel::TearDown();
  }
};

TEST_F(DeviceManagers, TheFamilyGivesTheDefaultIOStandard) {
  ASSERT_TRUE(hostsim::SetDeviceFamilyProperty(SystemFolder(), L"STM32F1", L"wm_defaultiostandard", L"LVCMOS33"));
  auto information = MakeInformation(L"stm32f1", L"");
  JTag->SetDeviceInformation(information.Get());
  Create();
  EXPECT_EQ(L"LVCMOS33", Panel->FDevicePinDefaultIOStandard);
  Destroy();

  auto unknown = MakeInformation(L"OTHER", L"");
  JTag->SetDeviceInformation(unknown.Get());
  Create();
  EXPECT_EQ(L"LVTTL 3.3V", Panel->FDevicePinDefaultIOStandard) << "a family the host does not know keeps the default";
}

TEST_F(DeviceManagers, AGenericDeviceTakesTheGenericManagersReferenceAndBSDLFile) {
  wchar_t folder[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH, folder);
  const std::wstring bsdl = std::wstring(folder) + L"GenericPins.bsd";
  HANDLE file = CreateFileW(bsdl.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  CloseHandle(file);
  ASSERT_TRUE(hostsim::SetGenericDevice(SystemFolder(), 0x3BA00477, 7, bsdl, L"GENERIC_CHIP", L"Generic.IntLib"));
  JTag->SetSecondaryId(7);
  Device->ReturnString(hostsim::disp::TovikDevice_GetFamilyName, L"Generic");
  auto information = MakeInformation(L"Generic", L"");
  JTag->SetDeviceInformation(information.Get());
  Create();
  EXPECT_TRUE(Panel->IsGenericDevice());
  EXPECT_EQ(L"GENERIC_CHIP", Panel->LibraryReference());
  Panel->SetState_Controls();
  EXPECT_EQ(L"GENERIC_CHIP Pin States on JTAG 1", Panel->Caption());
  Panel->FormShow(nullptr);
  EXPECT_TRUE(Panel->Button_BSDL->Enabled());

  DeleteFileW(bsdl.c_str());
  Panel->FormShow(nullptr);
  EXPECT_FALSE(Panel->Button_BSDL->Enabled()) << "a file that is gone";
  JTag->SetSecondaryId(8);  // a device the generic manager does not know
  EXPECT_EQ(L"STM32F103C8", Panel->LibraryReference());
  Panel->FormShow(nullptr);
  EXPECT_FALSE(Panel->Button_BSDL->Enabled());
}

// The host shows the docked panel while a call that its show makes fails: the
// show answers the failure, and the same show asked again shows the panel
// whole, its description's button too, as a first show does.
TEST_F(DeviceManagers, AShowWhoseHostCallFailsOnceShowsThePanelWholeWhenAskedAgain) {
  testsupport::TestFolder folder;
  const std::wstring bsdl = folder.Path() + L"Pins.bsd";
  HANDLE file = CreateFileW(bsdl.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  CloseHandle(file);
  auto information = MakeInformation(L"STM32F1", bsdl);
  JTag->SetDeviceInformation(information.Get());
  Create();
  Panel->SetVisible();  // docked and shown
  IDispatch* view = Panels->View(Panel->FPanelName);
  ASSERT_NE(nullptr, view);
  constexpr DISPID kHide = 55, kShow = 58;
  for (DISPID id : {503551, 503405, 503407}) {  // the device's information, its file name, its vendor
    SCOPED_TRACE(id);
    ASSERT_EQ(S_OK, hostsim::CallModule(view, kHide).Result);
    Panel->Button_BSDL->SetEnabled(false);
    hostsim::FailNextHostCallOf(id, hostsim::HostFault::Raise);
    EXPECT_NE(S_OK, hostsim::CallModule(view, kShow).Result);
    hostsim::FailNextHostCallOf(id, hostsim::HostFault::None);
    EXPECT_EQ(S_OK, hostsim::CallModule(view, kShow).Result);
    EXPECT_TRUE(IsWindowVisible(Panel->Handle()));
    EXPECT_TRUE(Panel->Button_BSDL->Enabled());
  }
}

// Only a zipped copy of the description lies where it is expected, and the
// host's zip library is missing: the panel shows all the same, its button off
// as for any description not found; once the library is there, the next show
// unpacks the copy and turns the button on.
TEST_F(DeviceManagers, AZippedDescriptionWithoutTheZipLibraryStillShowsThePanel) {
  testsupport::TestFolder folder, temp;
  bsdl_test::TempRedirect redirect(temp.Path());
  const std::wstring name = L"STM32F103_LQFP48";
  ASSERT_TRUE(CopyFileW(bsdl_test::Fixture(L"archive\\" + name + L".Zip").c_str(), (folder.Path() + name + L".Zip").c_str(),
                        FALSE));
  ASSERT_FALSE(tvk::FileExists(tvk::GetSystemFolder() + L"ZipComponents.DLL"));
  auto information = MakeInformation(L"STM32F1", folder.Path() + name + L".bsd");
  JTag->SetDeviceInformation(information.Get());
  Create();
  IDispatch* view = Panels->View(Panel->FPanelName);
  ASSERT_NE(nullptr, view);
  constexpr DISPID kHide = 55, kShow = 58;
  EXPECT_EQ(S_OK, hostsim::CallModule(view, kShow).Result);
  EXPECT_TRUE(IsWindowVisible(Panel->Handle()));
  EXPECT_FALSE(Panel->Button_BSDL->Enabled());

  bsdl_test::ZipLibraryCopy zip;
  ASSERT_EQ(S_OK, hostsim::CallModule(view, kHide).Result);
  EXPECT_EQ(S_OK, hostsim::CallModule(view, kShow).Result);
  EXPECT_TRUE(IsWindowVisible(Panel->Handle()));
  EXPECT_TRUE(Panel->Button_BSDL->Enabled());
  EXPECT_TRUE(tvk::FileExists(temp.Path() + name + L".bsd"));
}

}  // namespace

}  // namespace pinspanel_test

namespace pinspanel_test {

namespace {

// The pin map's entries as port and pin number, in the order written:
// "A : 1, B : (2, 3)" gives A 1, B 2, B 3.
std::vector<std::pair<std::wstring, std::wstring>> PinMapEntries(const std::wstring& text) {
  std::vector<std::pair<std::wstring, std::wstring>> entries;
  std::wstring port, token;
  const auto take = [&] {
    if (!token.empty()) entries.emplace_back(port, token);
    token.clear();
  };
  for (wchar_t c : text) {
    if (c == L':') {
      port = token;
      token.clear();
    } else if (c == L',' || c == L')') {
      take();
    } else if (c != L' ' && c != L'(') {
      token += c;
    }
  }
  take();
  return entries;
}

// What a device's builder adds before the boundary register is decoded (the
// parser makes no scan pins): a pin for every entry of the pin map, named and
// directed as its port; the supplies and the TAP pins of their kinds.
void AddThePinMapsPins(tvk::TBSDLEntity& e) {
  const auto objects = [](const tvk::TStringList& list) {
    std::vector<tvk::TObject*> all;
    for (int i = 0; i < list.Count(); ++i) all.push_back(list.Objects(i));
    return all;
  };
  std::wstring map;
  for (tvk::TObject* object : objects(*e.Constants))
    if (auto* constant = static_cast<tvk::TVHDLConstant*>(object);
        tvk::SameTextIgnoringCase(constant->ConstantTypeId, L"PIN_MAP_STRING"))
      map = constant->ConstantExpression;
  const std::pair<const wchar_t*, tvk::TScanPinKind> supplies[] = {{L"VDD", tvk::eScanPinKind_Power},
                                                                   {L"VSS", tvk::eScanPinKind_Ground}};
  for (const auto& [port, number] : PinMapEntries(map)) {
    auto* pin = new tvk::TScanPin(&e);
    pin->SetPinName(port);
    pin->SetPinNumber(number);
    for (tvk::TObject* object : objects(*e.Ports))
      if (auto* element = static_cast<tvk::TVHDLPort*>(object); tvk::SameTextIgnoringCase(element->FName, port))
        pin->SetDirection(element->FMode);
    for (const auto& [name, kind] : supplies)
      if (port == name) {
        pin->SetKind(kind);
        pin->SetDirection(tvk::eElectricPower);
      }
    e.AddPin(pin);
  }
  const struct {
    const wchar_t* Attribute;
    tvk::TScanPinKind Kind;
    tvk::TScanPin* tvk::TBSDLEntity::*Field;
  } taps[] = {{L"TAP_SCAN_IN", tvk::eScanPinKind_TDI, &tvk::TBSDLEntity::TAP_TDI},
              {L"TAP_SCAN_OUT", tvk::eScanPinKind_TDO, &tvk::TBSDLEntity::TAP_TDO},
              {L"TAP_SCAN_MODE", tvk::eScanPinKind_TMS, &tvk::TBSDLEntity::TAP_TMS},
              {L"TAP_SCAN_CLOCK", tvk::eScanPinKind_TCK, &tvk::TBSDLEntity::TAP_TCK}};
  for (tvk::TObject* object : objects(*e.Attributes)) {
    auto* attribute = static_cast<tvk::TVHDLAttribute*>(object);
    for (const auto& tap : taps)
      if (tvk::SameTextIgnoringCase(attribute->AttributeDesignator, tap.Attribute) &&
          attribute->TargetList->Count() > 0)
        for (const auto& pin : e.Pins)
          if (pin->PinName == attribute->TargetList->Get(0)) {
            pin->SetKind(tap.Kind);
            e.*tap.Field = pin.get();
          }
  }
}

// A row and the rows below it as one text: pin rows with their number,
// direction, kind and port; cell rows with their port and kind.
std::wstring RowText(const tvk::THardDevicePinsPanel& panel, const tvk::TdxTreeListNode& row) {
  std::wstring text = panel.PinColumn_PinName->GetNodeText(&row);
  for (const tvk::TdxTreeListColumn* column :
       {panel.PinColumn_Number, panel.PinColumn_IO, panel.PinColumn_Kind, panel.PinColumn_PortName})
    text += L"|" + column->GetNodeText(&row);
  if (row.Count() == 0) return text;
  text += L" {";
  for (int i = 0; i < row.Count(); ++i) text += (i ? L"; " : L"") + RowText(panel, *row.GetItem(i));
  return text + L"}";
}

// The description file the parser's own tests read, parsed by the module's
// parser on the design database's host, completed with pins as a device
// builder does and handed to the panel by the JTAG device.
class ParsedDescription : public PinLinks {
protected:
  void SetUp() override {
    PinLinks::SetUp();
    Entities.SetOwnsObjects(true);
    bsdl_test::TempRedirect redirect(Temp.Path());  // the parser's log goes there
    const std::wstring file = bsdl_test::Fixture(L"STM32F103_LQFP48.bsd");
    std::unique_ptr<tvk::TBSDLParser> parser;
    try {
      parser = bsdl_test::ParseDescription(file, Lines, Entities, nullptr);
    } catch (const tvk::Exception& e) {
      FAIL() << "not parsed: " << std::string(file.begin(), file.end()) << ": "
             << std::string(e.Message().begin(), e.Message().end());
    }
    ASSERT_FALSE(parser->DidErrorOccur());
    ASSERT_EQ(1, Entities.Count());
    Parsed = dynamic_cast<tvk::TBSDLEntity*>(Entities.Objects(0));
    ASSERT_NE(nullptr, Parsed);
    ASSERT_FALSE(Parsed->FProcessedBoundaryInfo);
    AddThePinMapsPins(*Parsed);
    JTag->SetBsdlEntity(Parsed->GetImpl());
  }
  void TearDown() override {
    PinLinks::TearDown();  // the panel goes before the description
    Entities.Clear();
  }

  std::vector<std::wstring> Rows() const {
    std::vector<std::wstring> rows;
    for (int i = 0; i < Panel->PinList->Count(); ++i) rows.push_back(RowText(*Panel, *Row(i)));
    return rows;
  }
  // Every row holds a live link that knows the row as its own.
  void ExpectRowsOnLiveLinks() const {
    for (int i = 0; i < Panel->PinList->Count(); ++i) {
      const auto& links = Panel->ScanPinLinks_UnSorted;
      const auto live =
          std::find_if(links.begin(), links.end(), [&](const auto& l) { return l.get() == Row(i)->Data(); });
      EXPECT_TRUE(live != links.end() && (*live)->TreeNode == Row(i)) << "row " << i;
    }
  }

  testsupport::TestFolder Temp;
  tvk::TStringList Lines;
  tvk::TSortedStringList Entities;  // owns what the parser made
  tvk::TBSDLEntity* Parsed = nullptr;
};

TEST_F(ParsedDescription, ThePanelShowsTheFilesPinsAndCellsLinksThemAndRebuildsTheSame) {
  // The FPGA's bus D on PA0..PA3, RESET on NRST, a port on a supply pin; the
  // board's U1 puts PA4 (14) on the net DATA.
  AddBusPort(0, 1, L"10,11,12,13");
  SimDesignItem& reset =
      Design->AddPort(FpgaSheet(), L"RESET", &Design->AddNet(FpgaSheet(), L"RESET"), 1, 0, 0, L"Input");
  Design->AddParameter(reset, L"FPGA_PINNUM", L"7");
  SimDesignItem& supply = Design->AddPort(FpgaSheet(), L"SUPPLY", &Design->AddNet(FpgaSheet(), L"SUPPLY"));
  Design->AddParameter(supply, L"FPGA_PINNUM", L"24");
  Board board = AddBoard(*Design, L"C:\\Design\\Board");
  SimDesignItem& data = Design->AddNet(*board.Schematic, L"DATA");
  Design->AddPin(board.SchComponent, L"14", &data);
  Design->AddPin(nullptr, L"1", &data, L"SDA");
  Create();
  Panel->SetProjectDetails(kFpgaProject, L"");

  // Names, numbers and cells as the file has them; the register decoded on demand.
  EXPECT_TRUE(Parsed->FProcessedBoundaryInfo);
  const std::vector<std::wstring> expected = {
      L"PA0|10|I/O|Normal|D(0) {Cell 13||PA0|BC_4|; Cell 14||PA0|BC_1| {Control Cell 15||||}}",
      L"PA1|11|I/O|Normal|D(1) {Cell 10||PA1|BC_4|; Cell 11||PA1|BC_1| {Control Cell 12||||}}",
      L"PA2|12|I/O|Normal|D(2) {Cell 7||PA2|BC_4|; Cell 8||PA2|BC_1| {Control Cell 9||||}}",
      L"PA3|13|I/O|Normal|D(3) {Cell 4||PA3|BC_4|; Cell 5||PA3|BC_1| {Control Cell 6||||}}",
      L"PA4|14|I/O|Normal| {Cell 1||PA4|BC_4|; Cell 2||PA4|BC_1| {Control Cell 3||||}}",
      L"NRST|7|Input|Normal|RESET {Cell 0||NRST|BC_4|}",
      L"JTDI|38|Input|TDI|",
      L"JTMS|34|Input|TMS|",
      L"JTCK|37|Input|TCK|",
      L"JTDO|39|Output|TDO|",
      L"VDD|1|Power|Power|",
      L"VDD|24|Power|Power|",
      L"VDD|48|Power|Power|",
      L"VSS|23|Power|Ground|",
      L"VSS|35|Power|Ground|",
      L"VSS|47|Power|Ground|",
  };
  EXPECT_EQ(expected, Rows());
  EXPECT_EQ(16u, Panel->CellWrappers.size());
  ExpectRowsOnLiveLinks();
  EXPECT_EQ(L"stm32f1_lqfp48", Panel->Edit_EntityName->Text());
  EXPECT_EQ(L"STM32F103_LQFP48.bsd", Panel->Edit_BSDLFilename->Text());
  EXPECT_EQ(L"16", Panel->Edit_BoundaryLength->Text());
  EXPECT_EQ(L"16", Panel->Edit_PinCount->Text());
  const std::pair<tvk::TXPEdit*, const wchar_t*> taps[] = {{Panel->Edit_Pin_TDI, L"38"},
                                                           {Panel->Edit_Pin_TDO, L"39"},
                                                           {Panel->Edit_Pin_TMS, L"34"},
                                                           {Panel->Edit_Pin_TCK, L"37"}};
  for (const auto& [edit, number] : taps) EXPECT_EQ(number, edit->Text()) << edit->Name();

  // The links behind the rows: the bus bits and RESET on their nets, the
  // supply pin on none, the board's net on PA4.
  EXPECT_EQ(L"To Project: Top.PrjFpg", Panel->Band_Project->Caption());
  EXPECT_EQ(1u, Link(L"10").NetLinks.size());
  EXPECT_EQ(tvk::eNetLink_Bus, Link(L"13").NetLinks[0]->NetLinkKind);
  EXPECT_EQ(3, Link(L"13").NetLinks[0]->BitIndex);
  EXPECT_EQ(L"Input", Link(L"7").PortDirection);
  EXPECT_TRUE(Link(L"24").NetLinks.empty());
  EXPECT_EQ(L"", Link(L"24").NetName_FPGA);
  EXPECT_EQ(L"Board.PrjPcb / U1", Panel->ComboBox_PCBComponent->Text());
  EXPECT_EQ(L"DATA", Link(L"14").NetName_PCB);
  ASSERT_EQ(1u, Link(L"14").NetLinks.size());
  EXPECT_EQ(static_cast<IDispatch*>(&data), Link(L"14").NetLinks[0]->TargetNet.ToPointer());

  // A rebuild of the links, and the unassigned pins hidden and shown again:
  // the same rows on new links, no cell twice.
  Panel->Button_RebuildPCBLinksClick(nullptr);
  EXPECT_EQ(expected, Rows());
  EXPECT_EQ(16u, Panel->CellWrappers.size());
  ExpectRowsOnLiveLinks();
  EXPECT_EQ(L"DATA", Link(L"14").NetName_PCB);
  Panel->CheckBox_HideUnassignedPins->SetChecked(true);
  EXPECT_EQ((std::vector<std::wstring>{expected[0], expected[1], expected[2], expected[3], expected[5]}), Rows());
  ExpectRowsOnLiveLinks();
  Panel->CheckBox_HideUnassignedPins->SetChecked(false);
  EXPECT_EQ(expected, Rows());
  EXPECT_EQ(16u, Parsed->BoundaryCells.size());
}

// A description whose boundary register a user damaged (one cell renumbered
// past the others): its cells cannot be placed, and the rest of the file still
// shows: every pin, the details and the boundary length the file states.
TEST_F(PinLinks, ADescriptionWhoseRegisterCannotBePlacedStillShowsItsPinsAndDetails) {
  testsupport::TestFolder temp;
  bsdl_test::TempRedirect redirect(temp.Path());  // the parser's log goes there
  std::string text = testsupport::ReadAll(bsdl_test::Fixture(L"STM32F103_LQFP48.bsd"));
  const std::string cell15 = "\"15   (BC_1";
  ASSERT_NE(std::string::npos, text.find(cell15));
  text.replace(text.find(cell15), cell15.size(), "\"16   (BC_1");
  const std::wstring file = temp.Path() + L"STM32F103_LQFP48.bsd";
  testsupport::WriteBytes(file, text);
  tvk::TStringList lines;
  tvk::TSortedStringList entities;  // owns what the parser made
  entities.SetOwnsObjects(true);
  const auto parser = bsdl_test::ParseDescription(file, lines, entities, nullptr);
  ASSERT_EQ(1, entities.Count());
  auto* parsed = dynamic_cast<tvk::TBSDLEntity*>(entities.Objects(0));
  ASSERT_NE(nullptr, parsed);
  AddThePinMapsPins(*parsed);
  JTag->SetBsdlEntity(parsed->GetImpl());
  Create();
  EXPECT_NO_THROW(Panel->SetState_Controls());
  EXPECT_EQ(16, Panel->PinList->Count());
  EXPECT_EQ(L"stm32f1_lqfp48", Panel->Edit_EntityName->Text());
  EXPECT_EQ(L"16", Panel->Edit_BoundaryLength->Text());
  EXPECT_EQ(L"16", Panel->Edit_PinCount->Text());
  EXPECT_EQ(L"38", Panel->Edit_Pin_TDI->Text());
  EXPECT_TRUE(Panel->CellWrappers.empty()) << "a cell of a register that was not placed";
  EXPECT_TRUE(parsed->BoundaryCells.empty());
  // The panel goes before the description.
  Destroy();
  Panel = nullptr;
  JTag->SetBsdlEntity(nullptr);
}

}  // namespace

}  // namespace pinspanel_test
