// The panel's rows, details, options, switches and menu.
#include "PinsPanelTest.h"

#include "HostConstants.h"
#include "HostExports.h"
#include "ModuleCalls.h"
#include "SimRack.h"
#include "XPSplitButton.h"
#include "support/RealInput.h"

namespace pinspanel_test {

namespace {

using tvk::THardDevicePinsPanel;
using tvk::TdxTreeListNode;

// Checks a pin states panel against a simulated host: the rows it lists, the texts it formats, the
// details it drops down, the options it stores and how its menu and switches act on rows. A
// typical test prepares the description or the stored options, calls Create(), then
// SetState_Controls() to fill the list, and reads the result back through the columns. Links in
// ScanPinLinks_UnSorted and the rows of PinList point at each other, so tests change a link and
// look at its row, or the other way round. Stored options are compared after Destroy(), once the
// panel has gone. The two tests at the end look at pixels of the embedded pictures and at
// comma-separated text.
const std::wstring kServer(tvk::host::kOptionsServer), kSection(tvk::host::kPinStatesSection);

// Goes one level deep only, in list order. Rows further down need a call of their own on the
// child, as is done for the cell under PA0.
std::vector<std::wstring> Children(const tvk::THardDevicePinsPanel& panel, const TdxTreeListNode* row) {
  std::vector<std::wstring> names;
  for (int i = 0; i < row->Count(); ++i) names.push_back(panel.PinColumn_PinName->GetNodeText(row->GetItem(i)));
  return names;
}

TEST(PinsPanelFormat, Opcodes) {
  // The bit length sets both widths: 4 bits take one hex digit, 5 bits take two (02H) and 16 bits
  // take four. The binary digits are grouped in fours from the right, so 0x1E in 5 bits reads
  // 1-1110. An opcode of -1 stands for an instruction the device lacks.
  struct {
    int64_t Opcode;
    int32_t Bits;
    const wchar_t* Text;
  } const cases[] = {
      {2, 4, L"2H  0010"},
      {2, 5, L"02H  0-0010"},
      {10, 16, L"000AH  0000-0000-0000-1010"},
      {-1, 5, L"Undefined"},
      {0x1E, 5, L"1EH  1-1110"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.Text, THardDevicePinsPanel::FormatOpcode(c.Opcode, c.Bits)) << c.Opcode;
}

TEST(PinsPanelFormat, NumericPinNumbers) {
  // The leading capital P goes when digits or nothing follow it: P17 gives 17 and P alone gives an
  // empty text. With a letter after it (PA) or in lower case (p5) the number stays whole. The
  // first element is spelled std::pair so that the braced ones after it have a type to convert to.
  for (auto [number, numeric] : {std::pair{L"P17", L"17"}, {L"P", L""}, {L"A3", L"A3"}, {L"PA", L"PA"}, {L"p5", L"p5"}})
    EXPECT_EQ(numeric, tvk::NumericPinNumber(number)) << number;
}

TEST_F(PinsPanel, RowsFollowTheDescription) {
  Create();
  EXPECT_EQ(0, Panel->PinList->Count());  // empty until the viewer asks
  // Making the panel does not read the description. This call builds the rows, so each test that
  // needs rows makes it after Create().
  Panel->SetState_Controls();
  ASSERT_EQ(3, Panel->PinList->Count());
  // A pin with a cell whose control and target cells follow, control first.
  TdxTreeListNode* pa0 = Row(0);
  EXPECT_EQ(L"PA0", Panel->PinColumn_PinName->GetNodeText(pa0));
  EXPECT_EQ(L"I/O", Panel->PinColumn_IO->GetNodeText(pa0));
  EXPECT_EQ(L"Normal", Panel->PinColumn_Kind->GetNodeText(pa0));
  EXPECT_EQ(L"True", Panel->PinColumn_LiveUpdate->GetNodeText(pa0));
  EXPECT_EQ(L"10", Panel->PinColumn_Number->GetNodeText(pa0));
  EXPECT_EQ(19, pa0->ImageIndex());
  ASSERT_EQ(std::vector<std::wstring>{L"Cell 2"}, Children(*Panel, pa0));
  TdxTreeListNode* cell = pa0->GetItem(0);
  EXPECT_EQ(L"PA0", Panel->PinColumn_IO->GetNodeText(cell));
  EXPECT_EQ(L"BC_7", Panel->PinColumn_Kind->GetNodeText(cell));
  EXPECT_EQ(L"None", Panel->PinColumn_LiveUpdate->GetNodeText(cell));
  EXPECT_EQ(41, cell->ImageIndex());
  // The children are known by position as well as by text, so the order control before target is
  // part of what is checked.
  EXPECT_EQ((std::vector<std::wstring>{L"Control Cell 0", L"Target Cell 1"}), Children(*Panel, cell));
  // An unnamed pin takes its cell's port; a pin without cells has no children.
  EXPECT_EQ(L"PB5", Panel->PinColumn_PinName->GetNodeText(Row(1)));
  EXPECT_EQ(L"VDD", Panel->PinColumn_PinName->GetNodeText(Row(2)));
  EXPECT_EQ(L"Power", Panel->PinColumn_Kind->GetNodeText(Row(2)));
  EXPECT_EQ(0, Row(2)->Count());
  // Row data: links on top, wrappers below.
  EXPECT_EQ(Panel->ScanPinLinks_UnSorted[0].get(), pa0->Data());
  // The link must find its row again to refresh the texts, and the row must find its link when the
  // user switches it, so both directions are checked on the same pair.
  EXPECT_EQ(pa0, Panel->ScanPinLinks_UnSorted[0]->TreeNode);
  // One wrapper stands behind each cell row: cells 2, 0 and 1 below PA0 make three, VDD has none,
  // and the fourth belongs to PB5.
  EXPECT_EQ(4u, Panel->CellWrappers.size());
  EXPECT_EQ(L"STM32F103C8 Pin States on JTAG 1", Panel->Caption());
}

TEST_F(PinsPanel, DetailsShowTheDescription) {
  Create();
  // Planted before the fill, so that the empty field expected further down proves the fill cleared
  // it and did not merely skip it.
  Panel->Edit_Pin_TRST->SetText(L"kept");
  Panel->SetState_Controls();
  EXPECT_EQ(L"5", Panel->Edit_InstructionLength->Text());
  EXPECT_EQ(L"3BA00477", Panel->Edit_IdCode->Text());
  EXPECT_EQ(L"4", Panel->Edit_BoundaryLength->Text());
  EXPECT_EQ(L"3", Panel->Edit_PinCount->Text());
  EXPECT_EQ(L"10", Panel->Edit_Pin_TDI->Text());
  EXPECT_EQ(L"", Panel->Edit_Pin_TRST->Text());  // no TRST pin: nothing of an earlier one shows
  EXPECT_EQ(L"02H  0-0010", Panel->Edit_Instruction_SAMPLE->Text());
  EXPECT_EQ(L"1EH  1-1110", Panel->Edit_Instruction_IDCODE->Text());
  EXPECT_EQ(L"Undefined", Panel->Edit_Instruction_HIGHZ->Text());
  EXPECT_EQ(L"10.00 MHz", Panel->Edit_ScanClockMaxSpeed->Text());
  EXPECT_EQ(L"Low", Panel->Edit_ScanClockHaltMode->Text());
  EXPECT_EQ(L"STM32F1_Test.bsd", Panel->Edit_BSDLFilename->Text());
  EXPECT_EQ(L"STD_1149_1_2001", Panel->Edit_ConformanceStatement->Text());
  // The field shows Low before the loop, so the order None, Both, Low changes the text at every
  // step, and a field left stale by a rebuild fails at once.
  for (auto [mode, text] : {std::pair{tvk::eScanClockHaltMode_None, L"None"}, {tvk::eScanClockHaltMode_Both, L"Both"},
                            {tvk::eScanClockHaltMode_Low, L"Low"}}) {
    Description->ScanClockHaltMode = mode;
    Panel->SetState_Controls();
    EXPECT_EQ(text, Panel->Edit_ScanClockHaltMode->Text());
  }
}

// Docked and shown, clicked by the user's hand: a
// click on the arrow of "BSDL Information" drops the
// description's details down under the button as its pop-up, every field
// showing its text from the first character however long, also when set
// again while shown (a rebuild); the pop-up's Close button puts the details
// away, and so does a second click on the arrow.
TEST_F(PinsPanel, TheBSDLInformationArrowDropsDownTheDetailsFromTheirFirstCharacter) {
  // Both texts are set before the panel is made and are far longer than the short ones of the
  // other tests, so a field scrolled to its end would hide its first characters.
  Description->Filename = L"C:\\Library\\BSDL\\ST\\STM32F103_LQFP48_boundary_scan_description_revision_2.bsd";
  Description->ConformanceStatement = L"STD_1149_1_2001_with_the_2013_corrections";
  CreateShown();
  tvk::TXPSplitButton& button = *Panel->Button_BSDL;
  ASSERT_TRUE(IsWindowVisible(button.Handle()));
  ASSERT_TRUE(button.Enabled());
  testsupport::TUserHand hand;
  ClickArrow(button);
  tvk::TForm* popup = button.PopupHolder();
  ASSERT_NE(nullptr, popup);
  EXPECT_TRUE(IsWindowVisible(popup->Handle()));
  EXPECT_EQ(popup, Panel->Panel_Details->Parent());
  EXPECT_TRUE(Panel->Panel_Details->Visible());
  EXPECT_TRUE(IsWindowVisible(Panel->Panel_Details->Handle()));
  RECT under{}, dropped{};
  GetWindowRect(button.Handle(), &under);
  GetWindowRect(popup->Handle(), &dropped);
  // The bottom of a window rectangle lies one past its last pixel row. For a button ending at 100
  // the last row is 99, and the pop-up starts there, covering that one row and leaving no gap.
  EXPECT_EQ(under.bottom - 1, dropped.top);

  // The folders of the path are cut off for display; what remains is the name after the last
  // backslash.
  EXPECT_EQ(L"STM32F103_LQFP48_boundary_scan_description_revision_2.bsd", Panel->Edit_BSDLFilename->Text());
  EXPECT_EQ(0, Panel->Edit_BSDLFilename->SelStart());
  // Counted because the loop below passes silently over controls that are not edits. With no edit
  // found it would check nothing and still succeed.
  std::size_t fields = 0;
  for (tvk::TWinControl* group : {static_cast<tvk::TWinControl*>(Panel->Group_Others),
                                  static_cast<tvk::TWinControl*>(Panel->Group_Instructions),
                                  static_cast<tvk::TWinControl*>(Panel->Group_TAP)})
    for (int i = 0; i < group->ControlCount(); ++i)
      if (auto* edit = dynamic_cast<tvk::TXPEdit*>(group->Controls(i))) {
        ++fields;
        // Which character comes first in view is a state of the live edit window, so the field
        // needs its handle before the next check says anything.
        EXPECT_TRUE(edit->HandleAllocated()) << edit->Name();
        EXPECT_EQ(0, edit->FirstChar()) << edit->Name() << ": " << edit->Text();
      }
  EXPECT_EQ(21u, fields);
  // Setting the text again can move the scroll position of an edit that is already on screen,
  // which the first fill, made before the drop-down, would not reveal.
  Panel->SetState_Controls();
  EXPECT_EQ(0, Panel->Edit_BSDLFilename->FirstChar()) << "set again while shown";

  tvk::TWinControl* close = nullptr;
  // The Close button is found by its type among the direct children of the pop-up, since the panel
  // has no member for it.
  for (int i = 0; i < popup->ControlCount(); ++i)
    if (auto* b = dynamic_cast<tvk::TXPBitBtn*>(popup->Controls(i))) close = b;
  ASSERT_NE(nullptr, close);
  POINT closeAt{};
  // Must succeed before the click: closeAt starts as 0,0, and a click there would land on whatever
  // lies in the corner of the screen.
  ASSERT_TRUE(PointToPress(close->Handle(), close->ClientRect(), closeAt));
  testsupport::ClickAt(closeAt);
  // The click arrives as input messages, so they have to be worked off before the holder is read.
  testsupport::Settle();
  EXPECT_EQ(nullptr, button.PopupHolder()) << "closed by its Close button";

  // Opened once more, which shows that closing by the button left the arrow usable and gives the
  // second click something to close.
  ClickArrow(button);
  ASSERT_NE(nullptr, button.PopupHolder());
  ClickArrow(button);
  EXPECT_EQ(nullptr, button.PopupHolder()) << "closed by a second click on the arrow";
  EXPECT_FALSE(button.ArrowButtonPressed());
}

// The details dropped down by the user's click go with the panel when the
// host hides it: nothing of a hidden panel stays on the screen, and once
// shown again the arrow drops them down at the next click.
TEST_F(PinsPanel, TheDroppedDownDetailsGoWithThePanelTheHostHides) {
  CreateShown();
  tvk::TXPSplitButton& button = *Panel->Button_BSDL;
  testsupport::TUserHand hand;
  ClickArrow(button);
  ASSERT_NE(nullptr, button.PopupHolder());
  // The handle is kept now because PopupHolder() is null once the panel is hidden, and the window
  // could not be asked about any more.
  const HWND dropped = button.PopupHolder()->Handle();
  ASSERT_TRUE(IsWindowVisible(dropped));

  Panel->SetHidden();
  testsupport::Settle();
  EXPECT_FALSE(IsWindowVisible(Panel->Handle()));
  // Either outcome is accepted: the pop-up window destroyed, or still there but hidden. IsWindow
  // comes first so that a dead handle is not asked for its visibility.
  EXPECT_FALSE(IsWindow(dropped) && IsWindowVisible(dropped)) << "the details stayed on the screen";
  EXPECT_EQ(nullptr, button.PopupHolder());
  EXPECT_FALSE(button.ArrowButtonPressed());

  Panel->SetVisible();
  testsupport::Settle();
  EXPECT_EQ(nullptr, button.PopupHolder()) << "shown again, the panel drops nothing down by itself";
  ClickArrow(button);
  ASSERT_NE(nullptr, button.PopupHolder());
  EXPECT_TRUE(IsWindowVisible(button.PopupHolder()->Handle()));
  EXPECT_EQ(button.PopupHolder(), Panel->Panel_Details->Parent());
}

// Every label and edit of the details lies inside its group and clear of the others.
TEST_F(PinsPanel, TheDetailsLayOutEveryFieldApart) {
  Create();
  for (tvk::TWinControl* group : {static_cast<tvk::TWinControl*>(Panel->Group_Others),
                                  static_cast<tvk::TWinControl*>(Panel->Group_Instructions),
                                  static_cast<tvk::TWinControl*>(Panel->Group_TAP)}) {
    // Started afresh for each group, because positions are relative to the group and rectangles of
    // different groups cannot be compared.
    std::vector<RECT> placed;
    for (int i = 0; i < group->ControlCount(); ++i) {
      tvk::TControl* c = group->Controls(i);
      const RECT r{c->Left(), c->Top(), c->Left() + c->Width(), c->Top() + c->Height()};
      EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= group->Width() && r.bottom <= group->Height())
          << c->Name();
      for (const RECT& other : placed) {
        RECT overlap{};
        // IntersectRect reports an overlap only when the shared area is not empty, so a label
        // ending at 50 and an edit starting at 50 pass. Each rectangle is compared with the
        // earlier ones before it joins them, which covers every pair once.
        EXPECT_FALSE(IntersectRect(&overlap, &r, &other)) << c->Name();
      }
      placed.push_back(r);
    }
  }
  // A label and an edit make one field, so ten controls give the five fields of this group.
  EXPECT_EQ(5, Panel->Group_TAP->ControlCount() / 2);
}

// What the list shows: each row, its level and its texts, in order.
std::vector<std::wstring> ShownRows(const THardDevicePinsPanel& panel) {
  // The rows are kept as plain texts and not as node pointers, so a snapshot can still be compared
  // after a rebuild has replaced the nodes.
  std::vector<std::wstring> rows;
  // A std::function, since the lambda has to call itself by name. A row is pushed before its
  // children, so the result reads from top to bottom as the list does when fully expanded.
  std::function<void(const TdxTreeListNode*, int)> add = [&](const TdxTreeListNode* row, int level) {
    std::wstring text = std::to_wstring(level);
    // This order sets the fields of each text, with the live update last. Pin PA0 becomes
    // 0|PA0|I/O|Normal|10|True, and a column without text leaves two bars side by side.
    const tvk::TdxTreeListColumn* const columns[] = {panel.PinColumn_PinName, panel.PinColumn_IO, panel.PinColumn_Kind,
                                                     panel.PinColumn_Number, panel.PinColumn_LiveUpdate};
    for (const tvk::TdxTreeListColumn* column : columns)
      text += L"|" + column->GetNodeText(const_cast<TdxTreeListNode*>(row));
    rows.push_back(text);
    for (int i = 0; i < row->Count(); ++i) add(row->GetItem(i), level + 1);
  };
  for (int i = 0; i < panel.PinList->Count(); ++i) add(panel.PinList->GetItem(i), 0);
  return rows;
}

// A host's own description: two pins, each with a cell under its control
// cell; the first pin unnamed (its cell names its port). Every call is a host call.
struct THostDescription {
  THostDescription() {
    // Makes one fake cell that answers by dispatch id. A null control makes a cell with no control
    // below it, as the control cells themselves are.
    const auto cell = [](long number, const wchar_t* port, IDispatch* control) {
      auto c = hostsim::SimRef<hostsim::FakeHostObject>::Adopt(new hostsim::FakeHostObject);
      c->ReturnInt(503501, number);
      c->ReturnInt(503502, 3);
      c->ReturnString(503503, port);
      c->ReturnObject(503510, control);
      c->ReturnObject(503511, nullptr);
      return c;
    };
    // The first round makes control cell 0 and cell 1, the second control cell 10 and cell 11. The
    // control comes first because the cell takes it from Controls.back().
    for (long k = 0; k < 2; ++k) {
      Controls.push_back(cell(10 * k, L"*", nullptr));
      Cells.push_back(cell(10 * k + 1, k == 0 ? L"PA0" : L"PB1", Controls.back().Get()));
      auto pin = hostsim::SimRef<hostsim::FakeHostObject>::Adopt(new hostsim::FakeHostObject);
      pin->ReturnInt(503490, 1);
      pin->ReturnString(503491, k == 0 ? L"" : L"PB1");
      pin->ReturnString(503492, k == 0 ? L"10" : L"11");
      pin->ReturnInt(503493, 0);
      pin->ReturnInt(503495, 1);
      pin->ReturnObject(503496, Cells.back().Get());
      Pins.push_back(pin);
    }
    Entity->ReturnString(503458, L"HOSTCHIP");
    Entity->ReturnInt(503459, 4);
    Entity->ReturnInt(503460, 0x3BA00477);
    Entity->ReturnInt(503461, 4);
    Entity->ReturnInt(503467, 2);
    // Pins are handed out by index, so the answer is computed at each call. The handler keeps
    // this, so the description must stay at its address and outlive any use of the entity.
    Entity->On(503462, [this](std::vector<VARIANT*>& args, VARIANT* result) {
      IDispatch* pin = Pins.at(std::size_t(args.at(0)->lVal)).Get();
      // A COM result carries a reference that the caller releases. Without this AddRef each call
      // would use up one of the references held by Pins.
      pin->AddRef();
      result->vt = VT_DISPATCH;
      result->pdispVal = pin;
      return S_OK;
    });
    for (DISPID id = 503472; id <= 503476; ++id) Entity->ReturnObject(id, nullptr);
    for (DISPID id = 503478; id <= 503483; ++id) Entity->ReturnInt(id, 2);
    Entity->ReturnDouble(503484, 10e6);
    Entity->ReturnInt(503485, 1);
    for (DISPID id : {503486, 503487, 503489}) Entity->ReturnString(id, L"x");
  }
  // Default member initialisers run before the constructor body, so the entity already exists when
  // the body gives it its answers.
  hostsim::SimRef<hostsim::FakeHostObject> Entity =
      hostsim::SimRef<hostsim::FakeHostObject>::Adopt(new hostsim::FakeHostObject);
  // These keep a reference to each fake object for as long as the description lives.
  std::vector<hostsim::SimRef<hostsim::FakeHostObject>> Pins, Cells, Controls;
};

// The rows remade with any one host call failing (or raising) leave the list
// as it was: no row missing, none without its name or its cells; asked again,
// the rows are whole.
TEST_F(PinsPanel, RowsRemadeWithAHostCallFailingStayAsTheyWere) {
  THostDescription host;
  JTag->SetBsdlEntity(host.Entity.Get());
  Create();
  Panel->SetState_Controls();
  const std::vector<std::wstring> rows = ShownRows(*Panel);
  // The snapshot is pinned to exact texts first. Otherwise an incomplete first build would become
  // the measure for all the later comparisons.
  ASSERT_EQ((std::vector<std::wstring>{L"0|PA0|I/O|Normal|10|True", L"1|Cell 1|PA0|BC_2||None",
                                       L"2|Control Cell 0||||None", L"0|PB1|I/O|Normal|11|True",
                                       L"1|Cell 11|PB1|BC_2||None", L"2|Control Cell 10||||None"}),
            rows);
  // One undisturbed rebuild is measured to learn how many host calls it makes; that number is the
  // range of the loop below.
  const std::uint64_t before = hostsim::HostCallCount();
  Panel->SetState_Controls();
  const std::uint64_t calls = hostsim::HostCallCount() - before;
  // Guards the loop: if the rebuild asked the host almost nothing, there would be few or no calls
  // to fail and the test would prove little.
  ASSERT_GT(calls, 20u);
  for (std::uint64_t n = 1; n <= calls; ++n) {
    // Odd calls return an error and even calls raise, so both kinds of failure are spread over the
    // whole rebuild: call 1 fails, call 2 raises, and so on.
    const hostsim::HostFault fault = n % 2 ? hostsim::HostFault::Error : hostsim::HostFault::Raise;
    SCOPED_TRACE(testing::Message() << "host call " << n << (n % 2 ? " failed" : " raised"));
    bool failed = false;
    {
      // The failure is in force until the end of this block. The braces matter, because the
      // rebuild after them has to run with the host answering normally.
      const hostsim::HostCallFailure failure(n, fault);
      try {
        Panel->SetState_Controls();
      } catch (const tvk::Exception&) {
        failed = true;
      }
    }
    // A rebuild may also cope with a failing call and not throw. The list is compared here only
    // when it threw; the rebuild below is checked in both cases.
    if (failed) {
      EXPECT_EQ(rows, ShownRows(*Panel)) << "the rows as they were";
    }
    Panel->SetState_Controls();
    EXPECT_EQ(rows, ShownRows(*Panel));
  }
  // The panel goes first and the entity is taken from the device next, while host still lives. The
  // entity's handler points into that local object and must not be reached after it.
  Destroy();
  JTag->SetBsdlEntity(nullptr);
}

// SetState_Controls() has to be harmless without an entity: no rows, no links, and the field keeps
// Not Defined. That differs from Undefined, which a present description gives for an opcode of -1.
TEST_F(PinsPanel, WithoutADescriptionNothingChanges) {
  JTag->SetBsdlEntity(nullptr);
  Create();
  Panel->SetState_Controls();
  EXPECT_EQ(0, Panel->PinList->Count());
  EXPECT_TRUE(Panel->ScanPinLinks_UnSorted.empty());
  EXPECT_EQ(L"Not Defined", Panel->Edit_Instruction_SAMPLE->Text());
}

TEST_F(PinsPanel, OptionsDefaultReadAndWrittenBack) {
  Create();
  // Defaults: the designed columns, the library box checked.
  EXPECT_TRUE(Panel->CheckBox_InstallLibrary->Checked());
  // The casts give the list one element type, because the toggle and image columns are of other
  // classes than the text columns.
  for (auto* column : {Panel->PinColumn_PinName, Panel->PinColumn_IO, Panel->PinColumn_Kind,
                       static_cast<tvk::TdxTreeListColumn*>(Panel->PinColumn_LiveUpdate), Panel->PinColumn_Number,
                       Panel->PinColumn_PortName, Panel->PinColumn_PortDirection,
                       static_cast<tvk::TdxTreeListColumn*>(Panel->PinColumn_Value)})
    EXPECT_TRUE(column->Visible()) << column->Name();
  for (auto* column : {Panel->PinColumn_BankNumber, Panel->PinColumn_IOPin, Panel->PinColumn_VREFPin,
                       Panel->PinColumn_CLKPin, Panel->PinColumn_ConfigPin, Panel->PinColumn_IOStandard})
    EXPECT_FALSE(column->Visible()) << column->Name();
  Destroy();
  // Nothing was changed by the user, yet the whole set is stored when the panel goes, defaults
  // included.
  EXPECT_EQ(16u, Panels->OptionCount());
  EXPECT_EQ(true, Panels->Option(kServer, kSection, L"Auto Install Library"));
  EXPECT_EQ(true, Panels->Option(kServer, kSection, L"Pin Direction"));
  EXPECT_EQ(false, Panels->Option(kServer, kSection, L"IO Bank #"));

  // Stored values set the check marks; the IO attributes stay hidden without a project.
  Panels->SetOption(kServer, kSection, L"Pin Name", false);
  Panels->SetOption(kServer, kSection, L"IO Bank #", true);
  Panels->SetOption(kServer, kSection, L"IO Standard", true);
  Panels->SetOption(kServer, kSection, L"Auto Install Library", false);
  Create();
  EXPECT_FALSE(Panel->PinColumn_PinName->Visible());
  EXPECT_TRUE(Panel->PinColumn_BankNumber->Visible());
  // The check mark holds the user's choice and the column shows it only when a project is known,
  // so the two differ here until SetProjectDetails() is called.
  EXPECT_TRUE(Panel->MenuItem_IOStandard->Checked());
  EXPECT_FALSE(Panel->PinColumn_IOStandard->Visible());
  EXPECT_FALSE(Panel->CheckBox_InstallLibrary->Checked());
  Panel->SetProjectDetails(L"C:\\Fpga\\Top.PrjFpg", L"Board");
  EXPECT_TRUE(Panel->PinColumn_IOStandard->Visible());
  // An item's click toggles its own mark and the column with it.
  Panel->MenuItem_PinType->Click();
  EXPECT_FALSE(Panel->PinColumn_Kind->Visible());
  Destroy();
  // The option is stored as Pin Type although the column member is PinColumn_Kind; the stored name
  // is what keeps the user's choice between panels.
  EXPECT_EQ(false, Panels->Option(kServer, kSection, L"Pin Type"));
  EXPECT_EQ(false, Panels->Option(kServer, kSection, L"Auto Install Library"));
}

// A panel whose stored options the host fails to give is not made, and its
// going writes nothing over them: the user's choices are still there for
// the next panel, made once the host answers.
TEST_F(PinsPanel, StoredOptionsThatCouldNotBeReadAreKept) {
  // Pin Name, IO Bank # and Auto Install Library are stored opposite to their defaults, so a panel
  // that wrote its defaults over them would be noticed.
  const std::pair<const wchar_t*, bool> stored[] = {
      {L"Pin Name", false}, {L"IO Bank #", true}, {L"Drive Strength", true}, {L"Auto Install Library", false}};
  hostsim::FakeHostObject& options = Panels->OptionsManager();
  auto* reader = new hostsim::FakeHostObject;
  int reads = 0, failingRead = 0;
  // Answers from the same store as the normal reader, but counts the reads so that a chosen one
  // can fail. A value that is not stored comes back as the default passed in the third argument.
  reader->On(hostsim::disp::OptionsReader_ReadBoolean, [&](std::vector<VARIANT*>& a, VARIANT* r) -> HRESULT {
    // The count is raised before the comparison, so the first read is 1 and a failingRead of 0
    // matches none.
    if (++reads == failingRead) return DISP_E_EXCEPTION;
    const auto value = Panels->Option(kServer, hostsim::ArgString(a[0]), hostsim::ArgString(a[1]));
    r->vt = VT_BOOL;
    r->boolVal = value.value_or(a[2]->boolVal != VARIANT_FALSE) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  });
  const struct {
    const char* Road;
    std::function<void()> Fail, Heal;
  } roads[] = {
      {"the reader refused",
       [&] { options.FailWith(hostsim::disp::OptionsManager_GetOptionsReader, hostsim::Fault{}); },
       [&] { options.Heal(hostsim::disp::OptionsManager_GetOptionsReader); }},
      {"the third value refused",
       [&] {
         // From here on the manager hands out the counting reader, also after Heal, which merely
         // stops the failing. With failingRead at 3 two values have been read already, so the
         // panel fails with its options half known.
         options.On(hostsim::disp::OptionsManager_GetOptionsReader, [&](std::vector<VARIANT*>&, VARIANT* r) {
           hostsim::SetResultObject(r, reader);
           return S_OK;
         });
         reads = 0;
         failingRead = 3;
       },
       [&] { failingRead = 0; }},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.Road);
    // Stored anew for each road, since the panel made at the end of the previous one has written
    // its own options on leaving.
    for (const auto& [name, value] : stored) Panels->SetOption(kServer, kSection, name, value);
    const std::size_t count = Panels->OptionCount();
    road.Fail();
    // Called directly and not through Create(), because here the making itself is expected to
    // throw.
    EXPECT_THROW(tvk::CreatePinStatesPanel(tvk::ITovikDevice(Device), tvk::IJTagDevice(JTag.Get())), tvk::Exception);
    // Lets messages posted by the half-made panel run, so that a late write would show in the
    // checks that follow.
    hostsim::PumpMessages();
    // An unchanged count shows that no option was added either, which comparing the four stored
    // values alone would miss.
    EXPECT_EQ(count, Panels->OptionCount());
    for (const auto& [name, value] : stored)
      EXPECT_EQ(value, Panels->Option(kServer, kSection, name)) << testing::PrintToString(std::wstring(name));

    road.Heal();
    Create();
    EXPECT_FALSE(Panel->PinColumn_PinName->Visible());
    EXPECT_TRUE(Panel->PinColumn_BankNumber->Visible());
    EXPECT_TRUE(Panel->MenuItem_DriveStrength->Checked());
    EXPECT_FALSE(Panel->CheckBox_InstallLibrary->Checked());
    Destroy();
  }
  // Gives up the test's own reference, after the last panel that could ask for the reader has
  // gone.
  reader->Release();
}

TEST_F(PinsPanel, SwitchesMenuAndGreyText) {
  Create();
  Panel->SetState_Controls();
  // Only cell rows selected: the selection items are off.
  Row(0)->GetItem(0)->SetSelected(true);
  Panel->UpdateMenuItems();
  EXPECT_FALSE(Panel->MenuItem_EnableSelected->Enabled());
  EXPECT_FALSE(Panel->MenuItem_DisableSelected->Enabled());
  EXPECT_TRUE(Panel->MenuItem_ClearSelections->Enabled());
  // The cell row stays selected, so the selection is now mixed. One pin row is enough to enable
  // the items, and the click must then act on that row and pass over the cell.
  Row(1)->SetSelected(true);
  Panel->UpdateMenuItems();
  EXPECT_TRUE(Panel->MenuItem_DisableSelected->Enabled());
  Panel->MenuItem_DisableSelected->Click();
  EXPECT_EQ(L"False", Panel->PinColumn_LiveUpdate->GetNodeText(Row(1)));
  EXPECT_FALSE(Panel->ScanPinLinks_UnSorted[1]->UpdateEnabled());
  EXPECT_EQ(L"True", Panel->PinColumn_LiveUpdate->GetNodeText(Row(0)));
  EXPECT_EQ(L"None", Panel->PinColumn_LiveUpdate->GetNodeText(Row(0)->GetItem(0)));  // cell rows take no switch

  // A switched-off row draws grey; others keep their colour.
  tvk::TFont font;
  // A known starting colour. The same font goes through both calls by reference, so black after
  // the first and another colour after the second show which row changed it.
  font.SetColor(tvk::clBlack);
  tvk::WideString text;
  tvk::TColor color = tvk::clWindow;
  tvk::TAlignment alignment = tvk::TAlignment::taLeftJustify;
  bool done = false;
  tvk::TBitmap canvasOwner;
  canvasOwner.SetSize(4, 4);
  Panel->PinListCustomDrawCell(nullptr, canvasOwner.Canvas(), RECT{}, Row(0), nullptr, false, false, false, text, color,
                               font, alignment, done);
  EXPECT_EQ(tvk::clBlack, font.Color());
  Panel->PinListCustomDrawCell(nullptr, canvasOwner.Canvas(), RECT{}, Row(1), nullptr, false, false, false, text, color,
                               font, alignment, done);
  EXPECT_EQ(tvk::TColor(0xFF000011), font.Color());

  // Works on all rows whatever is selected, so row 1, switched off above, comes back on together
  // with the others.
  Panel->MenuItem_EnableAllClick(nullptr);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(L"True", Panel->PinColumn_LiveUpdate->GetNodeText(Row(i)));
  Panel->MenuItem_ClearSelectionsClick(nullptr);
  EXPECT_EQ(0, Panel->PinList->SelectedCount());
}

TEST_F(PinsPanel, CellRowsRefuseTheSwitch) {
  Create();
  Panel->SetState_Controls();
  // Called for its effect: asking for the handle makes the list's window, and the focus is set
  // after that.
  Panel->PinList->Handle();
  // The focused column is given by its position among the visible columns, not by its index, so
  // the index has to be converted first.
  Panel->PinList->SetFocusedColumn(Panel->PinList->GetFocusedVisibleIndex(Panel->PinColumn_LiveUpdate->Index()));
  // Starts as true so that a refusal must come from the handler. It is set back before the second
  // call, or the first answer would carry over.
  bool allow = true;
  Panel->PinListEditing(nullptr, Row(0)->GetItem(0), allow);
  EXPECT_FALSE(allow);
  allow = true;
  Panel->PinListEditing(nullptr, Row(0), allow);
  EXPECT_TRUE(allow);
  // A toggle on a focused cell row changes nothing.
  Panel->PinList->SetFocusedNode(Row(0)->GetItem(0));
  // The toggle handler is given no row and works on the focused node, so the focus has to be set
  // before each call.
  Panel->PinColumn_LiveUpdateToggleClick(nullptr, L"", tvk::cbsUnchecked);
  EXPECT_EQ(L"None", Panel->PinColumn_LiveUpdate->GetNodeText(Row(0)->GetItem(0)));
  Panel->PinList->SetFocusedNode(Row(2));
  Panel->PinColumn_LiveUpdateToggleClick(nullptr, L"", tvk::cbsUnchecked);
  EXPECT_EQ(L"False", Panel->PinColumn_LiveUpdate->GetNodeText(Row(2)));
  EXPECT_FALSE(Panel->ScanPinLinks_UnSorted[2]->UpdateEnabled());
  // Switched on again, it has no last value: the next cycle writes its documents again.
  Panel->ScanPinLinks_UnSorted[2]->LastValue = 1;  // followed the samples while off
  Panel->PinColumn_LiveUpdateToggleClick(nullptr, L"", tvk::cbsChecked);
  EXPECT_EQ(L"True", Panel->PinColumn_LiveUpdate->GetNodeText(Row(2)));
  EXPECT_TRUE(Panel->ScanPinLinks_UnSorted[2]->UpdateEnabled());
  EXPECT_EQ(-1, Panel->ScanPinLinks_UnSorted[2]->LastValue);
}

TEST_F(PinsPanel, HideUnassignedBothWays) {
  Create();
  Panel->SetState_Controls();
  // Only this link gets a net name, so it is the only one that counts as assigned when the others
  // are hidden.
  Panel->ScanPinLinks_UnSorted[1]->NetName_FPGA = L"LED";
  Panel->CheckBox_HideUnassignedPins->SetChecked(true);  // runs its click
  ASSERT_EQ(1, Panel->PinList->Count());
  // Row numbers shift when rows are hidden: Row(0) now shows link 1. The links themselves keep
  // their places in ScanPinLinks_UnSorted.
  EXPECT_EQ(L"LED", Panel->PinColumn_PortName->GetNodeText(Row(0)));
  EXPECT_FALSE(Panel->ScanPinLinks_UnSorted[0]->UpdateEnabled());
  // A hidden pin must drop its pointer to the removed row, otherwise a later refresh would write
  // to a node that no longer exists.
  EXPECT_EQ(nullptr, Panel->ScanPinLinks_UnSorted[0]->TreeNode);
  Panel->CheckBox_HideUnassignedPins->SetChecked(false);
  ASSERT_EQ(3, Panel->PinList->Count());
  for (const auto& link : Panel->ScanPinLinks_UnSorted) EXPECT_TRUE(link->UpdateEnabled());
}

// A rebuild of a large description paints the list once, inside one update bracket.
TEST_F(PinsPanel, ARebuildOfManyPinsPaintsOnce) {
  // Added before the panel is made, on top of the three pins of the fixture, which gives the 303
  // rows expected below.
  for (int i = 0; i < 300; ++i) {
    auto* pin = new tvk::TScanPin(Description.get());
    pin->SetPinName(L"IO" + std::to_wstring(i));
    pin->SetPinNumber(std::to_wstring(100 + i));
    Description->AddPin(pin);
  }
  Create();
  Panel->SetState_Controls();
  // The list has to be on screen, since a hidden window is not painted and the counter would stay
  // at zero. The pump then gets the first paint out of the way before counting starts.
  Panel->Show();
  hostsim::PumpMessages();
  int paints = 0;
  // Counts drawn cells, not paints. One full paint therefore gives some number perPaint, and that
  // number is the unit for the comparison at the end.
  Panel->PinList->OnCustomDrawCell = [&paints](auto&&...) { ++paints; };
  Panel->PinList->Invalidate();
  // Update paints the invalid area at once and does not wait for the message loop, so the count is
  // complete on the next line.
  Panel->PinList->Update();
  const int perPaint = paints;
  // With nothing drawn, the last comparison would be 0 with 0 and pass without meaning.
  ASSERT_GT(perPaint, 0);
  paints = 0;
  Panel->SetState_Controls();
  EXPECT_EQ(303, Panel->PinList->Count());
  Panel->PinList->Update();
  hostsim::PumpMessages();
  // If one paint draws 100 cells, a second paint during the rebuild would make it 200. Equality
  // also rules out a rebuild that leaves the list unpainted.
  EXPECT_EQ(perPaint, paints);
}

}  // namespace

}  // namespace pinspanel_test

namespace pinspanel_test {

namespace {

TEST_F(PinsPanel, TheLampsAndTheUpdateGlyphAreTheModulesPictures) {
  Create();
  tvk::TXPImageList& lamps = *Panel->ImageList_PinStates;
  ASSERT_EQ(3, lamps.Count());
  EXPECT_EQ(18, lamps.Width());
  EXPECT_EQ(18, lamps.Height());
  struct Colours {
    COLORREF Corner, Centre, Rim;
  };
  std::vector<Colours> seen;
  for (int i = 0; i < 3; ++i) {
    tvk::TBitmap picture;
    // Drawn on white, so the places the mask leaves out show as white and can be told from the
    // lamp.
    lamps.GetBitmap(i, picture, tvk::clWhite);
    tvk::TCanvas& c = picture.Canvas();
    // Three points of the 18 by 18 picture: the bottom left corner outside the lamp, its middle,
    // and a point near the upper edge where the ring runs.
    seen.push_back({tvk::ColorToRGB(c.Pixel(0, 17)), tvk::ColorToRGB(c.Pixel(9, 9)), tvk::ColorToRGB(c.Pixel(9, 3))});
  }
  for (const Colours& lamp : seen) EXPECT_EQ(RGB(255, 255, 255), lamp.Corner) << "the mask keeps the corner clear";
  EXPECT_LT(GetRValue(seen[0].Centre), 128) << "dark red";
  EXPECT_GT(GetRValue(seen[1].Centre), 200) << "bright red";
  // Lamps 1 and 2 share their middle, so only the rim tells them apart. Yellow is red with green
  // added, which is why the green part of the rim is measured.
  EXPECT_EQ(seen[1].Centre, seen[2].Centre);
  EXPECT_LT(GetGValue(seen[1].Rim), 64);
  EXPECT_GT(GetGValue(seen[2].Rim), 128) << "a yellow ring: toggling";

  tvk::TBitmap& glyph = Panel->Button_Update->Glyph();
  ASSERT_EQ(16, glyph.Width());
  ASSERT_EQ(16, glyph.Height());
  EXPECT_EQ(1, Panel->Button_Update->NumGlyphs());
  EXPECT_EQ(RGB(255, 0, 255), tvk::ColorToRGB(glyph.Canvas().Pixel(0, 15))) << "its transparent colour";
  EXPECT_EQ(RGB(0, 128, 0), tvk::ColorToRGB(glyph.Canvas().Pixel(7, 2))) << "the arrows";
}

TEST(PinsPanelFormat, CommaTextSplitsAndQuotes) {
  // Blanks separate items just as commas do, and a blank next to a comma adds no item. Two commas
  // in a row, or one at the end, do give an empty item, while an empty text gives none. Inside
  // quotes blanks are kept and a doubled quote stands for one.
  struct {
    const wchar_t* Text;
    std::vector<std::wstring> Items;
  } const cases[] = {
      {L"10,11,12,13", {L"10", L"11", L"12", L"13"}},
      {L" 10, 11 12", {L"10", L"11", L"12"}},
      {L"\"a b\",c", {L"a b", L"c"}},
      {L"\"say \"\"hi\"\"\"", {L"say \"hi\""}},
      {L"a,,b", {L"a", L"", L"b"}},
      {L"a,", {L"a", L""}},
      {L"", {}},
  };
  for (const auto& c : cases) {
    tvk::TStringList list;
    list.SetCommaText(c.Text);
    std::vector<std::wstring> items;
    for (int i = 0; i < list.Count(); ++i) items.push_back(list.Get(i));
    EXPECT_EQ(c.Items, items) << std::wstring(c.Text).size();
  }
  // The way back: an item is quoted if it holds a blank or a quote or is empty, and x stays bare.
  // The empty item is written as two quotes so that it is not lost, and the quote inside the last
  // item is doubled.
  tvk::TStringList list;
  for (const wchar_t* item : {L"x", L"a b", L"", L"q\""}) list.Add(item);
  EXPECT_EQ(L"x,\"a b\",\"\",\"q\"\"\"", list.CommaText());
}

}  // namespace

}  // namespace pinspanel_test
