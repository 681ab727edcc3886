// The panel's pictures: the symbol and footprint drawn by the host's
// painters inside the panel, their "not found" messages, the pins they
// highlight, show and rename, and the selection they share with the list.
#include "LivePanelTest.h"

#include "HostExports.h"
#include "support/CaptureTaker.h"
#include "support/ModuleMessageBoxes.h"
#include "SimInput.h"

#include <functional>

namespace harddeviceviewer_test {
namespace {

namespace hd = hostsim::disp;

// The library manager's FindComponentLibrary.
constexpr DISPID kFindComponentLibrary = 503282;

class PanelViews : public LiveHost {
protected:
  // Line Kind of every symbol view, in part order.
  std::vector<std::wstring> SymbolLines(const std::wstring& kind) const {
    std::vector<std::wstring> lines;
    for (const hostsim::SimComponentPainterView* view : Sch->Views()) lines.push_back(view->Line(kind));
    return lines;
  }
  std::wstring FootprintLine(const std::wstring& kind) const { return Footprint->Form()->Line(kind); }
  HWND Dock() const { return Panels->PanelWindow(Panel->FPanelName); }
  // The user's click on the docked panel's control of that name.
  bool UserClicks(const wchar_t* name) { return UserClicksModuleControl(Dock(), name); }
  // The user's click on the check cell of a pin's live update switch.
  void UserSwitches(const wchar_t* number) {
    tvk::TdxTreeList& list = *Panel->PinList;
    const RECT cell = list.CellRect(Row(number), list.GetFocusedVisibleIndex(Panel->PinColumn_LiveUpdate->Index()));
    POINT at{};
    ASSERT_TRUE(hostsim::input::PointOver(list.Handle(), cell, at)) << "the cell does not show";
    MoveMouseTo(at);
    WaitOutDoubleClick();
    Click();
    Settle();
    if (list.State() == tvk::tsEditing) list.CloseEditor();
  }
  // The user clicks pin 12's name in the list, then Update, which reads
  // pins 12 and 40 high.
  void UserSelectsPin12AndUpdatesWithPins12And40High() {
    tvk::TdxTreeList& list = *Panel->PinList;
    ASSERT_TRUE(TakeKeyboard(list.Handle()));
    const RECT cell = list.CellRect(Row(L"12"), list.GetFocusedVisibleIndex(Panel->PinColumn_PinName->Index()));
    MoveMouseTo(list.ClientToScreen(POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2}));
    WaitOutDoubleClick();
    Click();
    Settle();
    ASSERT_TRUE(Row(L"12")->Selected());
    Sample({1, 0, 1, 0, 0, 0, 0});
    ASSERT_TRUE(UserClicks(L"Button_Update"));
  }
  // A tick of the panel's scan timer, as the host fires it.
  HRESULT Tick() {
    for (const hostsim::SimClient::SimTimer& timer : Host.Timers())
      if (timer.Handler == Panel->HostDispatch()) return Host.FireTimer(timer.Id);
    ADD_FAILURE() << "no scan timer";
    return E_FAIL;
  }
};

TEST_F(PanelViews, TheSymbolsPartsAndTheFootprintAreDrawnWithTheLinkedPinsRenamed) {
  MakePanel();
  tvk::TWinXPPageControl* pages = Panel->SchSymbol()->TabSheetsHolder();
  ASSERT_EQ(3, pages->PageCount());
  EXPECT_EQ(L"Part A", pages->Pages(0)->Caption());
  EXPECT_EQ(L"Part C", pages->Pages(2)->Caption());
  ASSERT_EQ(3u, Sch->Views().size());
  const std::wstring part = std::wstring(L"XC3S200 in ") + kSymbolLibrary + L", part ";
  EXPECT_EQ((std::vector<std::wstring>{part + L"1", part + L"2", part + L"3"}), SymbolLines(L"part"));
  // Pins by numeric pin number, each with its port's name; 13 has none.
  EXPECT_EQ(std::vector<std::wstring>(3, L"12=LED0|20=D(0)|21=D(1)|22=D(2)|23=D(3)|40=CLK"), SymbolLines(L"renamed"));
  EXPECT_EQ(L"FT256 in C:\\Libraries\\Spartan3.ilib|FT256.flib", FootprintLine(L"footprint"));
  EXPECT_EQ(L"", FootprintLine(L"renamed")) << "footprint pins keep their names";
  EXPECT_FALSE(Panel->Panel_SchematicSymbolNotFound->Visible());
  EXPECT_FALSE(Panel->Panel_PCBFootprintNotFound->Visible());
  EXPECT_TRUE(IsChild(Dock(), Footprint->Form()->Window()));
  EXPECT_TRUE(IsChild(Dock(), Sch->Views()[0]->Window()));

  // The pictures report selections to the panel's own handler.
  for (const hostsim::SimComponentPainterView* view : Sch->Views()) EXPECT_EQ(Panel->HostDispatch(), view->Listener());
  EXPECT_EQ(Panel->HostDispatch(), Footprint->Listener());

  // Hiding the unassigned pins hides them in both pictures too.
  Panel->CheckBox_HideUnassignedPins->SetChecked(true);
  EXPECT_EQ(std::vector<std::wstring>(3, L",12,20,21,22,23,40"), SymbolLines(L"only"));
  EXPECT_EQ(L",12,20,21,22,23,40", FootprintLine(L"only"));
  EXPECT_EQ(1u, Sch->CallCount(hd::SchServer_LoadComponentFromLibrary)) << "the pages stay once loaded";
}

// A panel linked to a design database of its own comes and goes first, as
// in a session that opens another project: the database it leaves behind
// answers nothing, and the next panel finds the host's schematic server.
class PanelViewsAfterALinkedPanel : public PanelViews {
protected:
  void BeforeServers() override {
    hostsim::SimDesign design(Host, HostSystemFolder());
    ASSERT_TRUE(design.Installed());
    hostsim::SimDesignItem& project = design.AddProject(L"C:\\Other\\Other.PrjFpg", L"FPGAPROJECT");
    hostsim::SimDesignItem& sheet = design.AddDocument(project, L"C:\\Other\\Other.SchDoc", L"SCH", true);
    hostsim::SimDesignItem& net = design.AddNet(sheet, L"BUTTON");
    design.AddParameter(design.AddPort(sheet, L"BUTTON", &net, 1, 0, 0, L"Input"), L"FPGA_PINNUM", L"13");
    tvk::THardDevicePinsPanel* linked =
        tvk::CreatePinStatesPanel(tvk::ITovikDevice(Device.Get()), tvk::IJTagDevice(JTag.Get()));
    linked->SetVisible();
    linked->SetState_Controls();
    linked->SetProjectDetails(L"C:\\Other\\Other.PrjFpg", L"Board1");
    tvk::TScanPinLink* button = linked->FindScanPinLinkByDesignator(L"13");
    ASSERT_NE(nullptr, button);
    EXPECT_EQ(L"BUTTON", button->NetName_FPGA);
    tvk::DestroyPinStatesPanel(linked);
    hostsim::PumpMessages();
  }
};

TEST_F(PanelViewsAfterALinkedPanel, TheLivePanelsSymbolIsDrawn) {
  MakePanel();
  ASSERT_EQ(3, Panel->SchSymbol()->TabSheetsHolder()->PageCount());
  ASSERT_EQ(3u, Sch->Views().size());
  EXPECT_EQ(std::vector<std::wstring>(3, L"12=LED0|20=D(0)|21=D(1)|22=D(2)|23=D(3)|40=CLK"), SymbolLines(L"renamed"));
  EXPECT_FALSE(Panel->Panel_SchematicSymbolNotFound->Visible());
  Sample({1, 0, 1, 0, 0, 0, 0});
  Panel->Button_UpdateClick(nullptr);
  EXPECT_EQ(std::vector<std::wstring>(3, L",12,40 (255,0)"), SymbolLines(L"highlight"));
}

TEST_F(PanelViews, PinsReadingHighAreHighlightedInTheExpandedSectionsOnly) {
  MakePanel();
  Sample({1, 0, 1, 0, 0, 0, 0});
  Panel->Button_UpdateClick(nullptr);
  EXPECT_EQ(std::vector<std::wstring>(3, L",12,40 (255,0)"), SymbolLines(L"highlight"));
  EXPECT_EQ(L",12,40 (0,255)", FootprintLine(L"highlight"));

  Panel->CollapseSection_SchematicSymbol->SetCollapsed(true);
  Sample({2, 1, 0, 0, 0, 0, 0});  // toggling is not high
  Panel->Button_UpdateClick(nullptr);
  EXPECT_EQ(std::vector<std::wstring>(3, L",12,40 (255,0)"), SymbolLines(L"highlight")) << "collapsed: left as it was";
  EXPECT_EQ(L",13 (0,255)", FootprintLine(L"highlight"));

  // Expanded again, it shows the levels of the last update, not older ones.
  Panel->CollapseSection_SchematicSymbol->SetCollapsed(false);
  EXPECT_EQ(std::vector<std::wstring>(3, L",13 (255,0)"), SymbolLines(L"highlight"));
  const std::size_t told = Footprint->Editor()->CallCount(hd::ModelEditor_HighlightPins);
  Panel->CollapseSection_PCBFootprint->SetCollapsed(true);
  Panel->CollapseSection_PCBFootprint->SetCollapsed(false);
  EXPECT_EQ(told, Footprint->Editor()->CallCount(hd::ModelEditor_HighlightPins)) << "nothing new to show";
}

// Live Update unticked: no picture keeps a pin marked high, also the picture
// of a collapsed section (expanded later, it would show the old level).
TEST_F(PanelViews, UntickingLiveUpdateClearsThePicturesHighlights) {
  MakePanel();
  ASSERT_TRUE(UserClicks(L"CheckBox_ScanPins"));
  ASSERT_TRUE(Panel->CheckBox_ScanPins->Checked());
  Sample({1, 0, 1, 0, 0, 0, 0});
  ASSERT_EQ(S_OK, Tick());
  ASSERT_EQ(std::vector<std::wstring>(3, L",12,40 (255,0)"), SymbolLines(L"highlight"));
  ASSERT_EQ(L",12,40 (0,255)", FootprintLine(L"highlight"));
  Panel->CollapseSection_SchematicSymbol->SetCollapsed(true);

  ASSERT_TRUE(UserClicks(L"CheckBox_ScanPins"));
  ASSERT_FALSE(Panel->CheckBox_ScanPins->Checked());
  EXPECT_EQ(std::vector<std::wstring>(3, L" (255,0)"), SymbolLines(L"highlight"));
  EXPECT_EQ(L" (0,255)", FootprintLine(L"highlight"));
}

// The pictures show the pins the list shows: "Hide Unassigned I/O Pins"
// unticked brings the unassigned pins back, a pin switched off is hidden
// whatever that box says, and a rebuild that switches every pin on again
// shows them all.
TEST_F(PanelViews, ThePicturesShowThePinsTheSwitchesAndTheHideBoxLeave) {
  MakePanel();
  const struct {
    const char* Step;
    std::function<void()> Act;
    const wchar_t *Symbol, *Footprint;
  } steps[] = {
      {"unassigned hidden", [&] { ASSERT_TRUE(UserClicks(L"CheckBox_HideUnassignedPins")); }, L",12,20,21,22,23,40",
       L",12,20,21,22,23,40"},
      {"unassigned shown again", [&] { ASSERT_TRUE(UserClicks(L"CheckBox_HideUnassignedPins")); }, L"all",
       L",12,13,40,20,21,22,23"},
      {"pin 40 switched off", [&] { UserSwitches(L"40"); }, L",12,13,20,21,22,23", L",12,13,20,21,22,23"},
      {"unassigned hidden, pin 12 off", [&] { ASSERT_TRUE(UserClicks(L"CheckBox_HideUnassignedPins")); UserSwitches(L"12"); },
       L",20,21,22,23,40", L",20,21,22,23,40"},
      {"unassigned shown, every pin on again", [&] { ASSERT_TRUE(UserClicks(L"CheckBox_HideUnassignedPins")); }, L"all",
       L",12,13,40,20,21,22,23"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.Step);
    step.Act();
    EXPECT_EQ(std::vector<std::wstring>(3, step.Symbol), SymbolLines(L"only"));
    EXPECT_EQ(step.Footprint, FootprintLine(L"only"));
  }
}

TEST_F(PanelViews, SwitchingPinsShowsOnlyTheSwitchedOnOnes) {
  MakePanel();
  Panel->PinList->SetFocusedNode(Row(L"13"));
  Panel->PinColumn_LiveUpdateToggleClick(nullptr, L"False", tvk::cbsUnchecked);
  EXPECT_EQ(std::vector<std::wstring>(3, L",12,40,20,21,22,23"), SymbolLines(L"only"));
  EXPECT_EQ(L",12,40,20,21,22,23", FootprintLine(L"only"));
  Panel->MenuItem_DisableAllClick(nullptr);
  EXPECT_EQ(L"", FootprintLine(L"only"));
  Panel->MenuItem_EnableAllClick(nullptr);
  EXPECT_EQ(L",12,13,40,20,21,22,23", FootprintLine(L"only"));
}

TEST_F(PanelViews, ASelectionReachesThePicturesWhenTheKeyOrButtonIsReleased) {
  TUserHand hand;
  MakePanel();
  tvk::TdxTreeList& list = *Panel->PinList;
  ASSERT_TRUE(TakeKeyboard(list.Handle()));
  // The pointer at the centre of the row's pin name.
  auto pointAt = [&](const wchar_t* row) {
    const RECT cell = list.CellRect(Row(row), list.GetFocusedVisibleIndex(Panel->PinColumn_PinName->Index()));
    ASSERT_LT(cell.left, cell.right) << "row " << std::wstring(row) << " shown";
    MoveMouseTo(list.ClientToScreen(POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2}));
  };
  auto told = [&] { return Footprint->Editor()->CallCount(hd::ModelEditor_ShowPinsAsSelected); };

  pointAt(L"12");
  MouseDown();
  EXPECT_TRUE(Row(L"12")->Selected());
  EXPECT_EQ(0u, told()) << "not while the button is down";
  MouseUp();
  EXPECT_EQ(std::vector<std::wstring>(3, L",12"), SymbolLines(L"selected"));
  EXPECT_EQ(L",12", FootprintLine(L"selected"));

  KeyDown(VK_CONTROL);
  pointAt(L"40");
  Click();
  EXPECT_EQ(std::vector<std::wstring>(3, L",12,40"), SymbolLines(L"selected"));
  EXPECT_EQ(L",12,40", FootprintLine(L"selected"));

  // Once: a release without a new selection tells nobody.
  KeyUp(VK_CONTROL);
  MouseUp();
  EXPECT_EQ(2u, told());

  // Down moves on from 40 to the next row, 20, and selects it alone: the
  // pictures hear of it when the key is released.
  KeyDown(VK_DOWN);
  EXPECT_TRUE(Row(L"20")->Selected());
  EXPECT_EQ(2u, told()) << "not while the key is down";
  KeyUp(VK_DOWN);
  EXPECT_EQ(L",20", FootprintLine(L"selected"));
  EXPECT_EQ(std::vector<std::wstring>(3, L",20"), SymbolLines(L"selected"));

  Panel->MenuItem_ClearSelections->Click();
  EXPECT_EQ(0, Panel->PinList->SelectedCount());
  EXPECT_EQ(std::vector<std::wstring>(3, L""), SymbolLines(L"selected"));
  EXPECT_EQ(L"", FootprintLine(L"selected"));
}

// Another window takes the mouse while the button that selected a row is
// down: the release never reaches the list, yet the selection it made
// reaches the pictures, once.
TEST_F(PanelViews, ASelectionWhoseReleaseAnotherWindowTookReachesThePictures) {
  TUserHand hand;
  MakePanel();
  tvk::TdxTreeList& list = *Panel->PinList;
  ASSERT_TRUE(TakeKeyboard(list.Handle()));
  const RECT cell = list.CellRect(Row(L"12"), list.GetFocusedVisibleIndex(Panel->PinColumn_PinName->Index()));
  MoveMouseTo(list.ClientToScreen(POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2}));
  auto told = [&] { return Footprint->Editor()->CallCount(hd::ModelEditor_ShowPinsAsSelected); };
  MouseDown();
  ASSERT_TRUE(Row(L"12")->Selected());
  {
    testsupport::TCaptureTaker taker;
    ASSERT_TRUE(taker.Holds());
    MouseUp();
  }
  Settle();
  EXPECT_EQ(1u, told());
  EXPECT_EQ(L",12", FootprintLine(L"selected"));
  EXPECT_EQ(std::vector<std::wstring>(3, L",12"), SymbolLines(L"selected"));
  // Handled: a later release with no new selection tells nobody.
  KeyDown(VK_CONTROL);
  KeyUp(VK_CONTROL);
  EXPECT_EQ(1u, told());
}

// The keyboard goes elsewhere while the key that moved the selection is
// down: to another control of the panel, or to another program's window,
// where the panel's form keeps the list as its active control. The release
// never reaches the list, yet the selection it made reaches the pictures, once.
TEST_F(PanelViews, ASelectionWhoseKeyIsReleasedElsewhereReachesThePictures) {
  TUserHand hand;
  // A window of another program, on the screen beside the host's.
  const HWND program = CreateWindowExW(0, L"EDIT", L"Other program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 600, 40, 300,
                                       200, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, program);
  struct Elsewhere {
    const char* Name;
    std::function<HWND()> Window;
  };
  const Elsewhere rows[] = {
      {"another control of the panel", [&] { return Panel->CheckBox_HideUnassignedPins->Handle(); }},
      {"another program", [&] { return program; }},
  };
  MakePanel();
  tvk::TdxTreeList& list = *Panel->PinList;
  for (const Elsewhere& row : rows) {
    SCOPED_TRACE(row.Name);
    ASSERT_TRUE(TakeKeyboard(list.Handle()));
    const RECT cell = list.CellRect(Row(L"12"), list.GetFocusedVisibleIndex(Panel->PinColumn_PinName->Index()));
    MoveMouseTo(list.ClientToScreen(POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2}));
    WaitOutDoubleClick();
    auto told = [&, start = Footprint->Editor()->CallCount(hd::ModelEditor_ShowPinsAsSelected)] {
      return Footprint->Editor()->CallCount(hd::ModelEditor_ShowPinsAsSelected) - start;
    };
    Click();
    ASSERT_EQ(1u, told());
    KeyDown(VK_DOWN);
    ASSERT_TRUE(Row(L"13")->Selected());
    ASSERT_EQ(1u, told()) << "not while the key is down";
    ASSERT_TRUE(TakeKeyboard(row.Window()));
    KeyUp(VK_DOWN);
    Settle();
    EXPECT_EQ(2u, told());
    EXPECT_EQ(L",13", FootprintLine(L"selected"));
    EXPECT_EQ(std::vector<std::wstring>(3, L",13"), SymbolLines(L"selected"));
    // Handled: the list taking the keyboard back and a later release tell nobody.
    ASSERT_TRUE(TakeKeyboard(list.Handle()));
    KeyDown(VK_CONTROL);
    KeyUp(VK_CONTROL);
    EXPECT_EQ(2u, told());
  }
  DestroyWindow(program);
}

TEST_F(PanelViews, ASelectionInOnePictureSelectsTheRowsAndGoesToTheOtherPicture) {
  MakePanel();
  // The user picks pins in the symbol: rows 40 and 21 are selected, the last in row order focused.
  ASSERT_EQ(S_OK, Sch->Views()[1]->UserSelects(L",40,21"));
  EXPECT_TRUE(Row(L"40")->Selected());
  EXPECT_TRUE(Row(L"21")->Selected());
  EXPECT_FALSE(Row(L"12")->Selected());
  EXPECT_EQ(Row(L"21"), Panel->PinList->FocusedNode());
  EXPECT_EQ(L",40,21", FootprintLine(L"selected"));
  EXPECT_EQ(std::vector<std::wstring>(3, L""), SymbolLines(L"selected")) << "not back to the symbol";
  EXPECT_FALSE(Panel->FHasSelectionChangesToHandle) << "the list's own event stayed quiet";

  // And from the footprint to the symbol.
  ASSERT_EQ(S_OK, Footprint->UserSelects(L",12"));
  EXPECT_TRUE(Row(L"12")->Selected());
  EXPECT_FALSE(Row(L"40")->Selected());
  EXPECT_EQ(std::vector<std::wstring>(3, L",12"), SymbolLines(L"selected"));
  EXPECT_EQ(L",40,21", FootprintLine(L"selected"));
}

// A description port that no pin of the package carries: its row has no pin
// number, and a pin list's leading comma names no pin.
class PanelViewsWithAnUnmappedPort : public PanelViews {
protected:
  void BeforeServers() override {
    auto* port = new tvk::TScanPin(Description.get());
    port->SetPinName(L"UNBONDED");
    port->SetPinNumber(L"");
    port->SetDirection(tvk::eElectricIO);
    port->SetKind(tvk::eScanPinKind_Normal);
    Description->AddPin(port);
  }
  tvk::TdxTreeListNode* UnmappedRow() const {
    for (int i = 0; i < Panel->PinList->Count(); ++i) {
      tvk::TdxTreeListNode* row = Panel->PinList->GetItem(i);
      if (const auto* link = static_cast<const tvk::TScanPinLink*>(row->Data()); link && link->PinNumber_Full().empty())
        return row;
    }
    return nullptr;
  }
};

TEST_F(PanelViewsWithAnUnmappedPort, APictureSelectionSelectsOnlyThePinsItNames) {
  MakePanel();
  tvk::TdxTreeListNode* unmapped = UnmappedRow();
  ASSERT_NE(nullptr, unmapped);
  ASSERT_EQ(S_OK, Sch->Views()[1]->UserSelects(L",40"));
  EXPECT_TRUE(Row(L"40")->Selected());
  EXPECT_FALSE(unmapped->Selected());
  EXPECT_EQ(1, Panel->PinList->SelectedCount());
  EXPECT_EQ(L",40", FootprintLine(L"selected"));

  ASSERT_EQ(S_OK, Footprint->UserSelects(L",12,13"));
  EXPECT_FALSE(unmapped->Selected());
  EXPECT_EQ(2, Panel->PinList->SelectedCount());
  EXPECT_EQ(std::vector<std::wstring>(3, L",12,13"), SymbolLines(L"selected"));
}

// The user's designs name pins by number; an empty number (a port not placed
// on a pin yet, a pad without a number) names none, not the unmapped port.
TEST_F(PanelViewsWithAnUnmappedPort, AnEmptyPinNumberInTheDesignsLinksNothingToIt) {
  // A port on the FPGA project's sheet not placed yet, and a pad of U1 on a board layout without a number.
  hostsim::SimDesignItem& sheet = *LedNet->Document;
  Design->AddParameter(Design->AddPort(sheet, L"SPARE", &Design->AddNet(sheet, L"SPARE")), L"FPGA_PINNUM", L"");
  hostsim::SimDesignItem& board = Design->AddDocument(*BoardProject, L"C:\\Design\\Board\\Spare.PcbDoc", L"PCB");
  Design->AddPin(&Design->AddComponent(board, L"U1", L"XC3S200"), L"", &Design->AddNet(board, L"PADNET"));
  MakePanel();
  tvk::TdxTreeListNode* unmapped = UnmappedRow();
  ASSERT_NE(nullptr, unmapped);
  const auto& link = *static_cast<const tvk::TScanPinLink*>(unmapped->Data());
  EXPECT_EQ(L"", link.NetName_FPGA);
  EXPECT_EQ(L"", link.NetName_PCB);
  EXPECT_EQ(nullptr, Panel->FindScanPinLinkByDesignator(L""));
  EXPECT_EQ(L"LED0", Link(L"12").NetName_FPGA) << "the numbered pins are linked as before";
  EXPECT_EQ(std::vector<std::wstring>(3, L"12=LED0|20=D(0)|21=D(1)|22=D(2)|23=D(3)|40=CLK"), SymbolLines(L"renamed"));
}

// A rebuild makes the rows anew, none selected: no picture goes on showing
// the pins the list selected before it, by any road of a rebuild.
TEST_F(PanelViews, ARebuildThatDropsTheSelectionClearsItInThePictures) {
  MakePanel();
  const struct {
    const char* Road;
    std::function<void()> Rebuild;
  } roads[] = {
      {"Hide Unassigned I/O Pins", [&] { ASSERT_TRUE(UserClicks(L"CheckBox_HideUnassignedPins")); }},
      {"Rebuild Links", [&] { ASSERT_TRUE(UserClicks(L"Button_RebuildPCBLinks")); }},
      {"the project taken away", [&] { Panel->SetProjectDetails(L"", L""); }},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.Road);
    ASSERT_EQ(S_OK, Footprint->UserSelects(L",12,40"));
    ASSERT_EQ(2, Panel->PinList->SelectedCount());
    ASSERT_EQ(std::vector<std::wstring>(3, L",12,40"), SymbolLines(L"selected"));
    const std::size_t toldFootprint = Footprint->Editor()->CallCount(hd::ModelEditor_ShowPinsAsSelected);
    road.Rebuild();
    ASSERT_EQ(0, Panel->PinList->SelectedCount());
    EXPECT_EQ(std::vector<std::wstring>(3, L""), SymbolLines(L"selected"));
    // The footprint shows the selection its user made there until told otherwise.
    EXPECT_EQ(toldFootprint + 1, Footprint->Editor()->CallCount(hd::ModelEditor_ShowPinsAsSelected));
    EXPECT_EQ(L"", FootprintLine(L"selected"));
  }
}

// The device's symbol found in another library file at a rebuild (the user
// installed a newer library) may have other parts: the symbol shows the parts
// of the component it now draws, each drawn from the file it now comes from.
TEST_F(PanelViews, ASymbolFoundInAnotherLibraryShowsItsOwnParts) {
  auto clear = LibraryControl<void(__stdcall*)()>("HostSim_ClearLibraries");
  auto add = LibraryControl<void(__stdcall*)(const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*,
                                             const wchar_t*, int32_t)>("HostSim_AddLibraryComponent");
  MakePanel();
  ASSERT_EQ(3, Panel->SchSymbol()->TabSheetsHolder()->PageCount());
  const struct {
    const wchar_t* Library;
    long Parts;
  } rows[] = {{L"C:\\Libraries\\Spartan3One.ilib", 1},
              {L"C:\\Libraries\\Spartan3Five.ilib", 5},
              {L"C:\\Libraries\\Spartan3Two.ilib", 2},
              {L"C:\\Libraries\\Spartan3Also2.ilib", 2}};
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.Parts << " parts");
    Sch->AddComponent(L"XC3S200", row.Library, row.Parts);
    clear();
    add(L"Spartan3.slib", L"XC3S200", row.Library, L"FT256", L"C:\\Libraries\\Spartan3.ilib|FT256.flib", 1);
    ASSERT_TRUE(UserClicks(L"Button_RebuildPCBLinks"));
    tvk::TWinXPPageControl* pages = Panel->SchSymbol()->TabSheetsHolder();
    ASSERT_EQ(row.Parts, pages->PageCount());
    EXPECT_EQ(std::wstring(L"Part ") + wchar_t(L'A' + row.Parts - 1), pages->Pages(int(row.Parts) - 1)->Caption());
    // The views of the pages shown, each drawing its own part of the new file.
    std::vector<std::wstring> drawn;
    for (int i = 0; i < row.Parts; ++i) {
      const std::size_t at = Sch->Views().size() - std::size_t(row.Parts) + std::size_t(i);
      drawn.push_back(Sch->Views()[at]->Line(L"part"));
    }
    for (int i = 0; i < row.Parts; ++i)
      EXPECT_EQ(std::wstring(L"XC3S200 in ") + row.Library + L", part " + std::to_wstring(i + 1), drawn[std::size_t(i)]);
    EXPECT_EQ(0, Sch->LiveComponents());
  }
}

// The painters made anew and drawn with one host call of theirs failing: the
// error reaches the caller, and once the host answers again the next refresh
// shows the symbol's three parts and the footprint, with every loaded
// component back with the server.
TEST_F(PanelViews, PaintersMadeWithAHostCallFailingAreWholeAtTheNextRefresh) {
  MakePanel();
  const auto remake = [&] {
    Panel->CreateViews();
    Panel->SetState_Controls();
  };
  hostsim::RecordHostCalls(true);
  remake();
  const std::vector<DISPID> calls = hostsim::RecordedHostCalls();
  hostsim::RecordHostCalls(false);
  const struct {
    const char* Call;
    DISPID Id;
    int Occurrence;
  } failing[] = {
      {"the footprint editor", hd::ModelType_GetModelEditor, 1},
      {"the part count", hd::SchComponent_GetPartCount, 1},
      {"the component's return", hd::SchServer_DestroySchObject, 1},
  };
  for (const auto& f : failing) {
    SCOPED_TRACE(f.Call);
    std::uint64_t n = 0;
    for (int seen = 0; n < calls.size() && seen < f.Occurrence; ++n) seen += calls[n] == f.Id;
    ASSERT_TRUE(n > 0 && calls[n - 1] == f.Id);
    const long loaded = Sch->LiveComponents();
    {
      hostsim::HostCallFailure failure(n, hostsim::HostFault::Error);
      EXPECT_THROW(remake(), tvk::Exception);
    }
    Panel->SetState_Controls();
    if (!Panel->SchSymbol() || !Panel->PCBFootprint()) {
      ADD_FAILURE() << "no painters";
      Panel->CreateViews();
      continue;
    }
    EXPECT_EQ(3, Panel->SchSymbol()->PartCount());
    EXPECT_EQ(3, Panel->SchSymbol()->TabSheetsHolder()->PageCount());
    EXPECT_EQ(loaded, Sch->LiveComponents());
    EXPECT_EQ(L"FT256 in C:\\Libraries\\Spartan3.ilib|FT256.flib", FootprintLine(L"footprint"));
  }
}

// Pictures that report the selection they are shown as a selection of their
// own: the user's one selection is passed on once, not bounced between them;
// the same when the list tells both pictures.
TEST_F(PanelViews, PicturesThatEchoTheSelectionTheyAreShownAreToldOnce) {
  MakePanel();
  int symbolTold = 0, footprintTold = 0;
  for (hostsim::SimComponentPainterView* view : Sch->Views())
    view->On(hd::PainterView_ShowPinsAsSelected, [&, view](std::vector<VARIANT*>& args, VARIANT*) {
      if (++symbolTold > 50) return S_OK;  // bounds the bounce without the panel's own stop
      const VARIANT* pins = args.at(0);
      return view->UserSelects(pins->vt == VT_BSTR && pins->bstrVal ? pins->bstrVal : L"");
    });
  Footprint->Editor()->On(hd::ModelEditor_ShowPinsAsSelected, [&](std::vector<VARIANT*>& args, VARIANT*) {
    if (++footprintTold > 50) return S_OK;
    std::wstring pins;
    for (VARIANT* a : args)
      if (a && a->vt == VT_BSTR && a->bstrVal) pins = a->bstrVal;
    return Footprint->UserSelects(pins);
  });
  ASSERT_EQ(S_OK, Sch->Views()[0]->UserSelects(L",12"));
  EXPECT_EQ(0, symbolTold);
  EXPECT_EQ(1, footprintTold);
  EXPECT_TRUE(Row(L"12")->Selected());

  symbolTold = footprintTold = 0;
  Panel->MenuItem_ClearSelections->Click();
  EXPECT_EQ(3, symbolTold);
  EXPECT_EQ(1, footprintTold);
  EXPECT_FALSE(Row(L"12")->Selected());
}

TEST_F(PanelViews, NotFoundMessagesOfferARetryAndTheInstallBoxRetriesWhileOneShows) {
  TUserHand hand;
  // The symbol's library is known to the host but not installed.
  auto clear = LibraryControl<void(__stdcall*)()>("HostSim_ClearLibraries");
  auto add = LibraryControl<void(__stdcall*)(const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*,
                                             const wchar_t*, int32_t)>("HostSim_AddLibraryComponent");
  clear();
  add(L"Spartan3.slib", L"XC3S200", kSymbolLibrary, L"FT256", L"C:\\Libraries\\Spartan3.ilib|FT256.flib", 0);
  Panels->SetOption(L"TovikManager", L"Pin States Panel", L"Auto Install Library", false);
  MakePanel();
  EXPECT_TRUE(Panel->Panel_SchematicSymbolNotFound->Visible());
  EXPECT_TRUE(Panel->Panel_PCBFootprintNotFound->Visible());
  EXPECT_FALSE(Panel->SchSymbol()->TabSheetsHolder()->Visible());
  EXPECT_EQ(L"Schematic symbol with library reference XC3S200 cannot be found in installed libraries. Please "
            L"install library Spartan3.slib and click here to try again.",
            Panel->Label_SchematicSymbolNotFound->Caption());
  EXPECT_EQ(L"Footprint model with library reference XC3S200 cannot be found in installed libraries. Please "
            L"install library Spartan3.slib and click here to try again.",
            Panel->Label_PCBFootprintNotFound->Caption());
  EXPECT_TRUE(Sch->Views().empty());

  // The user installs it by hand and clicks the message: the symbol comes without a rebuild of the list.
  clear();
  add(L"Spartan3.slib", L"XC3S200", kSymbolLibrary, L"FT256", L"C:\\Libraries\\Spartan3.ilib|FT256.flib", 1);
  tvk::TdxTreeListNode* row = Panel->PinList->GetItem(0);
  ASSERT_TRUE(UserClicksModuleControl(Dock(), L"Label_SchematicSymbolNotFound"));
  EXPECT_EQ(row, Panel->PinList->GetItem(0));
  EXPECT_FALSE(Panel->Panel_SchematicSymbolNotFound->Visible());
  EXPECT_TRUE(Panel->SchSymbol()->TabSheetsHolder()->Visible());
  EXPECT_EQ(3u, Sch->Views().size());
  EXPECT_FALSE(Panel->Panel_PCBFootprintNotFound->Visible());

  // Ticking "Auto Install" with both pictures shown looks nothing up and installs nothing.
  const std::size_t lookups = LibraryManagerCallCount(kFindComponentLibrary);
  ASSERT_TRUE(UserClicksModuleControl(Dock(), L"CheckBox_InstallLibrary"));
  EXPECT_TRUE(Panel->CheckBox_InstallLibrary->Checked());
  EXPECT_FALSE(Panel->Panel_SchematicSymbolNotFound->Visible());
  EXPECT_EQ(lookups, LibraryManagerCallCount(kFindComponentLibrary));
  EXPECT_EQ(std::vector<std::wstring>{}, InstalledLibraryFiles());

  // Ticked while both messages show, it installs the device's library from
  // the module's library folder, with its footprint library, and tries again.
  DestroyPanel();
  const std::wstring symbols = MakeLibraryFile(L"Spartan3.slib");
  clear();
  add(L"Spartan3.slib", L"XC3S200", symbols.c_str(), L"FT256", L"", 0);
  Panels->SetOption(L"TovikManager", L"Pin States Panel", L"Auto Install Library", false);
  MakePanel();
  ASSERT_TRUE(Panel->Panel_SchematicSymbolNotFound->Visible());
  ASSERT_TRUE(Panel->Panel_PCBFootprintNotFound->Visible());
  ASSERT_TRUE(UserClicksModuleControl(Dock(), L"CheckBox_InstallLibrary"));
  const std::vector<std::wstring> installed{symbols, tvk::ChangeFileExt(symbols, L".flib")};
  EXPECT_EQ(installed, InstalledLibraryFiles());
  EXPECT_FALSE(Panel->Panel_SchematicSymbolNotFound->Visible());
  EXPECT_FALSE(Panel->Panel_PCBFootprintNotFound->Visible());
  // Unticked and ticked again with both pictures shown: nothing more.
  ASSERT_TRUE(UserClicksModuleControl(Dock(), L"CheckBox_InstallLibrary"));
  EXPECT_FALSE(Panel->CheckBox_InstallLibrary->Checked());
  ASSERT_TRUE(UserClicksModuleControl(Dock(), L"CheckBox_InstallLibrary"));
  EXPECT_TRUE(Panel->CheckBox_InstallLibrary->Checked());
  EXPECT_EQ(installed, InstalledLibraryFiles());
  DeleteFileW(symbols.c_str());
}

// The symbol found only after the list was shown, by a retry that rebuilds
// nothing: its new pages show the rows the user selected and the pins the
// last update read high, as the footprint does, without another update.
TEST_F(PanelViews, ASymbolFoundByARetryShowsTheSelectionAndTheHighPins) {
  TUserHand hand;
  auto clear = LibraryControl<void(__stdcall*)()>("HostSim_ClearLibraries");
  auto add = LibraryControl<void(__stdcall*)(const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*,
                                             const wchar_t*, int32_t)>("HostSim_AddLibraryComponent");
  const std::wstring symbols = MakeLibraryFile(L"Spartan3.slib");
  const struct {
    const char* Road;
    const wchar_t* Library;
    std::function<void()> Retry;
  } roads[] = {
      {"the message clicked after installing by hand", kSymbolLibrary,
       [&] {
         clear();
         add(L"Spartan3.slib", L"XC3S200", kSymbolLibrary, L"FT256", L"C:\\Libraries\\Spartan3.ilib|FT256.flib", 1);
         ASSERT_TRUE(UserClicksModuleControl(Dock(), L"Label_SchematicSymbolNotFound"));
       }},
      {"Auto Install ticked", symbols.c_str(),
       [&] { ASSERT_TRUE(UserClicksModuleControl(Dock(), L"CheckBox_InstallLibrary")); }},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.Road);
    Sch->AddComponent(L"XC3S200", road.Library, 3);
    clear();
    add(L"Spartan3.slib", L"XC3S200", road.Library, L"FT256", L"C:\\Libraries\\Spartan3.ilib|FT256.flib", 0);
    Panels->SetOption(L"TovikManager", L"Pin States Panel", L"Auto Install Library", false);
    MakePanel();
    ASSERT_TRUE(Panel->Panel_SchematicSymbolNotFound->Visible());
    const std::size_t views = Sch->Views().size();
    ASSERT_NO_FATAL_FAILURE(UserSelectsPin12AndUpdatesWithPins12And40High());
    ASSERT_EQ(L",12,40 (0,255)", FootprintLine(L"highlight"));

    road.Retry();
    ASSERT_FALSE(Panel->Panel_SchematicSymbolNotFound->Visible());
    ASSERT_EQ(views + 3, Sch->Views().size());
    std::vector<std::wstring> selected, high;
    for (std::size_t i = views; i < Sch->Views().size(); ++i) {
      selected.push_back(Sch->Views()[i]->Line(L"selected"));
      high.push_back(Sch->Views()[i]->Line(L"highlight"));
    }
    EXPECT_EQ(std::vector<std::wstring>(3, L",12"), selected);
    EXPECT_EQ(std::vector<std::wstring>(3, L",12,40 (255,0)"), high);
    EXPECT_EQ(L",12", FootprintLine(L"selected"));
    DestroyPanel();
  }
  DeleteFileW(symbols.c_str());
}

// A retry from a "not found" message with one host call of the pictures'
// failing: the message that was clicked shows again, so the user can try
// again, and once the host answers the next click shows the picture whole,
// with the pins selected in the list and those the last update read high.
TEST_F(PanelViews, ARetryThatAHostCallFailsOffersItselfAgainAndTheNextShowsThePictureWhole) {
  TUserHand hand;
  testsupport::ModuleMessageBoxes boxes(GetModuleHandleW(nullptr));
  auto clear = LibraryControl<void(__stdcall*)()>("HostSim_ClearLibraries");
  auto add = LibraryControl<void(__stdcall*)(const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*,
                                             const wchar_t*, int32_t)>("HostSim_AddLibraryComponent");
  const auto install = [&](int32_t installed) {
    clear();
    add(L"Spartan3.slib", L"XC3S200", kSymbolLibrary, L"FT256", L"C:\\Libraries\\Spartan3.ilib|FT256.flib", installed);
  };
  // Both messages show; row 12 selected by the user, pins 12 and 40 read high.
  const auto makeNotFound = [&] {
    install(0);
    Panels->SetOption(L"TovikManager", L"Pin States Panel", L"Auto Install Library", false);
    MakePanel();
    ASSERT_TRUE(Panel->Panel_SchematicSymbolNotFound->Visible());
    ASSERT_TRUE(Panel->Panel_PCBFootprintNotFound->Visible());
    ASSERT_NO_FATAL_FAILURE(UserSelectsPin12AndUpdatesWithPins12And40High());
    install(1);
  };
  makeNotFound();
  hostsim::RecordHostCalls(true);
  ASSERT_TRUE(UserClicks(L"Label_SchematicSymbolNotFound"));
  const std::vector<DISPID> calls = hostsim::RecordedHostCalls();
  hostsim::RecordHostCalls(false);
  DestroyPanel();

  const struct {
    const char* Call;
    DISPID Id;
    bool Symbol;  // whose message is clicked again
  } failing[] = {
      {"the symbol's load", hd::SchServer_LoadComponentFromLibrary, true},
      {"a page's view", hd::PainterView_AddPinSelectionListener, true},
      {"the symbol's drawing", hd::PainterView_DrawComponentPart, true},
      {"the symbol's renaming", hd::PainterView_RenameSpecifiedPins, true},
      {"the symbol's selection", hd::PainterView_ShowPinsAsSelected, true},
      {"the footprint's drawing", hd::ModelEditor_DrawFootprintModel, false},
  };
  for (const auto& f : failing) {
    SCOPED_TRACE(f.Call);
    const auto at = std::find(calls.begin(), calls.end(), f.Id);
    ASSERT_NE(calls.end(), at);
    makeNotFound();
    {
      hostsim::HostCallFailure failure(std::uint64_t(at - calls.begin()) + 1, hostsim::HostFault::Error);
      ASSERT_TRUE(UserClicks(L"Label_SchematicSymbolNotFound"));
      Settle();
    }
    EXPECT_EQ(1u, boxes.Take().size()) << "the error is reported";
    tvk::TPanel* message = f.Symbol ? Panel->Panel_SchematicSymbolNotFound : Panel->Panel_PCBFootprintNotFound;
    if (f.Symbol) {
      EXPECT_FALSE(Panel->SchSymbol()->TabSheetsHolder()->Visible());
    }
    if (!message->Visible()) {
      ADD_FAILURE() << "the retry is not offered again";
      DestroyPanel();
      continue;
    }

    ASSERT_TRUE(UserClicks(f.Symbol ? L"Label_SchematicSymbolNotFound" : L"Label_PCBFootprintNotFound"));
    EXPECT_TRUE(boxes.Take().empty());
    EXPECT_FALSE(Panel->Panel_SchematicSymbolNotFound->Visible());
    EXPECT_FALSE(Panel->Panel_PCBFootprintNotFound->Visible());
    ASSERT_EQ(3, Panel->SchSymbol()->TabSheetsHolder()->PageCount());
    ASSERT_GE(Sch->Views().size(), 3u);
    std::vector<std::wstring> selected, high;
    for (std::size_t i = Sch->Views().size() - 3; i < Sch->Views().size(); ++i) {
      selected.push_back(Sch->Views()[i]->Line(L"selected"));
      high.push_back(Sch->Views()[i]->Line(L"highlight"));
    }
    EXPECT_EQ(std::vector<std::wstring>(3, L",12"), selected);
    EXPECT_EQ(std::vector<std::wstring>(3, L",12,40 (255,0)"), high);
    EXPECT_EQ(L"FT256 in C:\\Libraries\\Spartan3.ilib|FT256.flib", FootprintLine(L"footprint"));
    EXPECT_EQ(L",12", FootprintLine(L"selected"));
    EXPECT_EQ(L",12,40 (0,255)", FootprintLine(L"highlight"));
    DestroyPanel();
  }
}

TEST_F(PanelViews, WithoutTheHostsPaintersTheMessagesShowAndNothingFails) {
  hostsim::SetHostModelTypeManagerAbsent(true);
  auto clear = reinterpret_cast<void(__stdcall*)()>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"HostLibraries.dll"), "HostSim_ClearLibraries")));
  clear();
  MakePanel();
  EXPECT_TRUE(Panel->Panel_SchematicSymbolNotFound->Visible());
  EXPECT_FALSE(Panel->PCBFootprint()->ExternalForm());
  Sample({1, 1, 1, 1, 1, 1, 1});
  EXPECT_NO_THROW(Panel->ScanPins());
  EXPECT_EQ(L"1", Panel->PinColumn_Value->GetNodeText(Row(L"12")));
  hostsim::SetHostModelTypeManagerAbsent(false);
}

}  // namespace
}  // namespace harddeviceviewer_test
