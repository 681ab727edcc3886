// The ARM panel over the board's device: polls of the halted and the running
// core, real clicks on its keys, the debugger request.
#include "RackPanelTest.h"

#include "support/CaptureTaker.h"
#include "support/ForeignWindow.h"
#include "support/RecordedDialogs.h"

#include <algorithm>
#include <cwctype>
#include <functional>

namespace rackpanel_test {
namespace {

using tvk::TARM_BaseInstrumentForm;

constexpr DISPID kGetStateText = 503645, kStep = 503648, kGetPC = 503662, kGetSP = 503663, kGetSpace = 503664,
                 kGetDriver = 503635, kContinue = 503798, kDriverStep = 503794, kRunProcess = 625;

std::wstring Lower(std::wstring text) {
  std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return wchar_t(std::towlower(c)); });
  return text;
}

class ArmPanel : public RackPanel {
protected:
  void SetUp() override {
    RackPanel::SetUp();
    if (HasFatalFailure()) return;
    HaltAt(kLoop);
    Panel = MakePanel();
    Panel->Show();
    Board->Device().ClearCalls();
  }
  void TearDown() override {
    Panel.reset();
    RackPanel::TearDown();
  }
  std::vector<std::wstring> Fields() const {
    return {Text(Panel->Label_Edit_PC), Text(Panel->Label_Edit_SP), Text(Panel->Label_Edit_Instruction),
            Text(Panel->Label_Edit_Assembler)};
  }
  std::unique_ptr<TARM_BaseInstrumentForm> Panel;
};

// The panel as designed, read off the made form: the front plate, the texts
// of its captions, keys, lamps and labels, the value fields' font and the
// polling that runs from the start.
TEST_F(RackPanel, TheDesignAsMade) {
  using tvk::TControl;
  std::unique_ptr<TARM_BaseInstrumentForm> panel(tvk::CreateARMInstrumentForm(Device(), tvk::IJTagDevice()));
  EXPECT_EQ(724, panel->ClientWidth());
  EXPECT_EQ(144, panel->ClientHeight());
  EXPECT_EQ(tvk::TFormBorderStyle::bsNone, panel->BorderStyle());  // the rack holds it without a frame
  EXPECT_EQ(L"MS Sans Serif", panel->Font().Name());
  EXPECT_EQ(8, panel->Font().Size());

  tvk::TInstrumentBackgroundPanel& plate = *panel->Panel_Main;
  EXPECT_EQ(tvk::TAlign::alTop, plate.Align());
  EXPECT_EQ(108, plate.Height());
  EXPECT_EQ(tvk::TInstrumentPanelStyle::ipsDarkGray, plate.Style());
  EXPECT_EQ(L"ARM 32-Bit RISC Processor Core", plate.Title());
  EXPECT_EQ(tvk::TDisplayStyle::dsGray, panel->Panel_Status->DisplayStyle());

  struct TextRow {
    const wchar_t* Name;
    const wchar_t* Text;
  };
  const TextRow texts[] = {
      {L"Header_ProcessorControl", L"PROCESSOR CONTROL"}, {L"Header_Status", L"PROCESSOR STATUS"},
      {L"Button_Reset", L"Reset"},       {L"Button_Pause", L"Pause"},
      {L"Button_Continue", L"Continue"}, {L"Button_Step", L"Step"},
      {L"Button_TovikDebugger", L"Tovik Debugger"}, {L"CheckBox_Polling", L"Polling"},
      {L"Label_Running", L"Running"},    {L"Label_Reset", L"Reset"},
      {L"Label_PC", L"PC :"},            {L"Label_SP", L"SP :"},
      {L"Label_Status", L"IR :"},
  };
  for (const TextRow& row : texts) {
    auto* control = dynamic_cast<TControl*>(panel->FindComponent(row.Name));
    ASSERT_NE(nullptr, control) << row.Name;
    EXPECT_EQ(row.Text, control->Caption()) << row.Name;
  }

  // The value fields: Courier New bold; the disassembly 200 pixels wide.
  for (tvk::TInstrumentLabel* field :
       {panel->Label_Edit_PC, panel->Label_Edit_SP, panel->Label_Edit_Instruction, panel->Label_Edit_Assembler}) {
    EXPECT_EQ(L"Courier New", field->Font().Name()) << field->Name();
    EXPECT_EQ(tvk::TFontStyles(tvk::fsBold), field->Font().Style()) << field->Name();
  }
  EXPECT_EQ(200, panel->Label_Edit_Assembler->Width());

  // "Polling" ticked with the green glyph; the lamps show only.
  EXPECT_TRUE(panel->CheckBox_Polling->Checked());
  EXPECT_EQ(tvk::TInstrumentCheckStyle::icsGreen, panel->CheckBox_Polling->GlyphStyle());
  EXPECT_TRUE(panel->CheckBox_Polling->Enabled());
  EXPECT_EQ(tvk::TInstrumentCheckStyle::icsGreen, panel->CheckBox_Running->GlyphStyle());
  for (tvk::TInstrumentCheckBox* lamp : {panel->CheckBox_Running, panel->CheckBox_Reset})
    EXPECT_FALSE(lamp->Enabled()) << lamp->Name();
  // The timer polls every 250 ms from the start.
  EXPECT_EQ(250u, panel->Timer_Polling->Interval());
  EXPECT_TRUE(panel->Timer_Polling->Enabled());
}

// Closed by the user, the panel only hides: the same window comes back with
// its fields, and it polls again once shown.
TEST_F(ArmPanel, ClosingHidesTheWindow) {
  Tick(*Panel);
  const HWND window = Panel->Handle();
  const std::wstring pc = Text(Panel->Label_Edit_PC);
  ASSERT_EQ(L"0x08000100", pc);
  Board->Device().ClearCalls();
  SendMessageW(window, WM_CLOSE, 0, 0);
  hostsim::PumpMessages();
  EXPECT_TRUE(IsWindow(window));
  EXPECT_FALSE(IsWindowVisible(window));
  EXPECT_FALSE(Panel->Visible());
  EXPECT_EQ(pc, Text(Panel->Label_Edit_PC));
  Tick(*Panel);
  EXPECT_EQ(0u, DeviceCalls(kGetStateText)) << "no poll while closed";

  Panel->Show();
  EXPECT_EQ(window, Panel->Handle());
  Tick(*Panel);
  EXPECT_EQ(1u, DeviceCalls(kGetStateText));
}

TEST_F(ArmPanel, APollOfTheHaltedCoreShowsItsRegistersAndInstruction) {
  Tick(*Panel);
  const auto fields = Fields();
  EXPECT_EQ(L"0x08000100", fields[0]);
  EXPECT_EQ(L"0x20005000", fields[1]);
  EXPECT_EQ(L"0xBF00", fields[2]);  // 00 BF, little-endian Thumb
  EXPECT_NE(std::wstring::npos, Lower(fields[3]).find(L"nop")) << fields[3];
  EXPECT_FALSE(Panel->CheckBox_Running->Checked());
  EXPECT_FALSE(Panel->CheckBox_Reset->Checked());
  EXPECT_FALSE(Panel->Polling());
  // A second poll at the same address shows the disassembler's kept text.
  Tick(*Panel);
  EXPECT_EQ(fields, Fields());
}

// The "arm" target decodes Thumb halfword by halfword: the first halfword of a
// 32-bit instruction is what the fields show.
TEST_F(ArmPanel, AThumb2InstructionShowsItsFirstHalfword) {
  constexpr std::uint32_t kCall = kLoop + 0x40;  // BL back to the loop
  ASSERT_TRUE(Board->Chip().LoadHalfwords(kCall, {0xF7FF, 0xFFDE}));
  HaltAt(kCall);
  Tick(*Panel);
  EXPECT_EQ(L"0xF7FF", Text(Panel->Label_Edit_Instruction));
  EXPECT_NE(std::wstring::npos, Lower(Text(Panel->Label_Edit_Assembler)).find(L"0xf7ff"));
}

// An instruction nothing was read of is no instruction: where the driver
// answers it could not read it (the bus faults there), the host's program
// memory offers no direct access, or the host's device has no program
// counter to read it at or no driver to read it, the fields are cleared, as for a device without
// program memory, while the registers it has still show. Once readable it
// shows again.
TEST_F(ArmPanel, AnInstructionNothingWasReadOfLeavesItsFieldsEmpty) {
  auto withoutAccess = hostsim::SimRef<hostsim::FakeHostObject>::Adopt(new hostsim::FakeHostObject);
  const tvk::ComRef<IDispatch> space(Call(&Board->Device(), kGetSpace).Dispatch());
  const tvk::ComRef<IDispatch> pc(Call(&Board->Device(), kGetPC).Dispatch());
  ASSERT_TRUE(space && pc);
  const struct {
    const char* Name;
    std::function<void()> Hide, Heal;
    std::wstring PC;
  } cases[] = {
      {"the bus faults there", [&] { Board->Chip().SetDebugBusErrorRange(kLoop, 4); },
       [&] { Board->Chip().SetDebugBusErrorRange(0, 0); }, L"0x08000100"},
      {"the memory space offers no direct access",
       [&] { Board->Device().ReturnObject(kGetSpace, withoutAccess.Get()); },
       [&] { Board->Device().ReturnObject(kGetSpace, space.Get()); }, L"0x08000100"},
      {"the device has no program counter", [&] { Board->Device().ReturnObject(kGetPC, nullptr); },
       [&] { Board->Device().ReturnObject(kGetPC, pc.Get()); }, L""},
      {"the device has no driver", [&] { Board->Device().ReturnObject(kGetDriver, nullptr); },
       [&] { Board->Device().ReturnObject(kGetDriver, Driver); }, L"0x08000100"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Tick(*Panel);
    ASSERT_EQ(L"0xBF00", Text(Panel->Label_Edit_Instruction));
    c.Hide();
    Tick(*Panel);
    EXPECT_EQ((std::vector<std::wstring>{c.PC, L"0x20005000", L"", L""}), Fields());
    c.Heal();
    Tick(*Panel);
    EXPECT_EQ(L"0xBF00", Text(Panel->Label_Edit_Instruction));
  }
}

TEST_F(ArmPanel, ABigEndianArmWordIsAssembledFromTheFirstCell) {
  // A driver in ARM state in front of the real one's memory.
  auto armState = hostsim::SimRef<hostsim::FakeHostObject>::Adopt(new hostsim::FakeHostObject);
  armState->ReturnBool(503803, false);
  Board->Device().ReturnObject(kGetDriver, armState.Get());
  Board->Device().SetLittleEndian(false);
  constexpr std::uint32_t kWord = kLoop + 0x80;
  ASSERT_TRUE(Board->Chip().LoadHalfwords(kWord, {0x3412, 0x7856}));  // bytes 12 34 56 78
  HaltAt(kWord);
  Tick(*Panel);
  EXPECT_EQ(L"0x12345678", Text(Panel->Label_Edit_Instruction));
}

TEST_F(ArmPanel, WhileRunningTheFieldsAreEmptyAndNothingIsRead) {
  Tick(*Panel);
  ASSERT_EQ(S_OK, Call(Driver, kContinue).Hr);
  Board->Device().ClearCalls();
  Board->Device().On(kGetStateText, [](std::vector<VARIANT*>&, VARIANT* r) {
    hostsim::SetResultString(r, L"rUNNING");  // any letter case
    return S_OK;
  });
  Tick(*Panel);
  EXPECT_EQ(std::vector<std::wstring>(4), Fields());
  EXPECT_TRUE(Panel->CheckBox_Running->Checked());
  for (DISPID id : {kGetPC, kGetSP, kGetSpace, kGetDriver}) EXPECT_EQ(0u, DeviceCalls(id)) << id;
}

TEST_F(ArmPanel, NoPollWhileHiddenUntickedOrAlreadyPolling) {
  Panel->Hide();
  Tick(*Panel);
  EXPECT_EQ(0u, DeviceCalls(kGetStateText));
  Panel->Show();

  // A poll that lets a tick through (a message loop inside a host call) runs once.
  int nested = 0;
  Board->Device().On(kGetStateText, [&](std::vector<VARIANT*>&, VARIANT* r) {
    ++nested;
    Tick(*Panel);
    hostsim::SetResultString(r, L"Running");
    return S_OK;
  });
  Tick(*Panel);
  EXPECT_EQ(1, nested);
  EXPECT_FALSE(Panel->Polling());

  // Unticking stops the timer and keeps the fields.
  Panel->Label_Edit_PC->SetCaption(L"kept");
  ASSERT_TRUE(hostsim::ClickModuleControl(Panel->Handle(), L"CheckBox_Polling"));
  EXPECT_FALSE(Panel->CheckBox_Polling->Checked());
  EXPECT_FALSE(Panel->Timer_Polling->Enabled());
  Tick(*Panel);
  EXPECT_EQ(1, nested);
  EXPECT_EQ(L"kept", Text(Panel->Label_Edit_PC));
  ASSERT_TRUE(hostsim::ClickModuleControl(Panel->Handle(), L"CheckBox_Polling"));
  EXPECT_TRUE(Panel->Timer_Polling->Enabled());
}

// A lost connection fails every poll. The failed poll shows one box (the
// ticks inside its modal loop start no poll) and stops polling as if the user
// had unticked "Polling", saying so in the status field: the ticks after the
// answer neither query nor show a box. Ticking "Polling" polls again.
TEST_F(ArmPanel, AFailedPollShowsOneBoxAndStopsPollingUntilPollingIsTicked) {
  int queries = 0;
  bool lost = true;
  Board->Device().On(kGetStateText, [&](std::vector<VARIANT*>&, VARIANT* r) {
    ++queries;
    if (lost) return E_FAIL;
    hostsim::SetResultString(r, L"Halted");
    return S_OK;
  });
  RecordedDialogs dialogs;
  int ticksInsideBox = 0;
  dialogs.WhileShown = [&] {
    for (int tick = 0; tick < 4; ++tick, ++ticksInsideBox) Tick(*Panel);
  };
  Tick(*Panel);
  EXPECT_EQ(4, ticksInsideBox);
  EXPECT_EQ(1, queries);
  ASSERT_EQ(1u, dialogs.All().size());
  EXPECT_EQ(L"Error", dialogs.All()[0].Caption);
  EXPECT_FALSE(Panel->Polling());
  EXPECT_FALSE(Panel->CheckBox_Polling->Checked());
  EXPECT_FALSE(Panel->Timer_Polling->Enabled());
  EXPECT_EQ((std::vector<std::wstring>{L"", L"", L"", L"Polling stopped: no answer"}), Fields());

  // Answered: the next ticks neither query nor show a box.
  dialogs.WhileShown = nullptr;
  for (int tick = 0; tick < 3; ++tick) Tick(*Panel);
  EXPECT_EQ(1, queries);
  EXPECT_EQ(1u, dialogs.All().size());

  // The link back, the user ticks "Polling": the timer runs and polls again.
  lost = false;
  ASSERT_TRUE(hostsim::ClickModuleControl(Panel->Handle(), L"CheckBox_Polling"));
  EXPECT_TRUE(Panel->CheckBox_Polling->Checked());
  EXPECT_TRUE(Panel->Timer_Polling->Enabled());
  Tick(*Panel);
  EXPECT_EQ(2, queries);
  EXPECT_EQ(1u, dialogs.All().size());
  EXPECT_EQ(L"0x08000100", Text(Panel->Label_Edit_PC));
}

TEST_F(ArmPanel, RealClicksOnTheKeysDriveTheCore) {
  ASSERT_TRUE(hostsim::ClickModuleControl(Panel->Handle(), L"Button_Continue"));
  EXPECT_TRUE(Call(Driver, kProcessorIsRunning).Bool());
  ASSERT_TRUE(hostsim::ClickModuleControl(Panel->Handle(), L"Button_Pause"));
  EXPECT_FALSE(Call(Driver, kProcessorIsRunning).Bool());
  EXPECT_TRUE(Board->Chip().Halted());
  ASSERT_TRUE(hostsim::ClickModuleControl(Panel->Handle(), L"Button_Reset"));
  EXPECT_EQ(1u, DeviceCalls(503650));

  // Step: the running lamp is lit during the step call and out after it.
  std::vector<bool> litDuringStep;
  Board->Device().On(kStep, [&](std::vector<VARIANT*>&, VARIANT*) {
    litDuringStep.push_back(Panel->CheckBox_Running->Checked());
    return hostsim::CallModule(Driver, kDriverStep).Result;
  });
  const std::uint32_t before = Board->Chip().CoreRegisterValue(15);
  ASSERT_TRUE(hostsim::ClickModuleControl(Panel->Handle(), L"Button_Step"));
  EXPECT_EQ(std::vector<bool>{true}, litDuringStep);
  EXPECT_FALSE(Panel->CheckBox_Running->Checked());
  EXPECT_NE(before, Board->Chip().CoreRegisterValue(15));

  // A step that fails (the link lost) leaves the lamp as the last poll read
  // the core, halted here and running then; the error stops at the window
  // procedure, which reports it as the class library does.
  Board->Device().On(kStep, [](std::vector<VARIANT*>&, VARIANT*) { return E_FAIL; });
  for (const wchar_t* lastRead : {L"Halted", L"Running", L"Halted"}) {
    SCOPED_TRACE(testing::Message() << "last read " << lastRead);
    Board->Device().On(kGetStateText, [lastRead](std::vector<VARIANT*>&, VARIANT* r) {
      hostsim::SetResultString(r, lastRead);
      return S_OK;
    });
    Tick(*Panel);
    const bool running = std::wstring(lastRead) == L"Running";
    ASSERT_EQ(running, Panel->CheckBox_Running->Checked());
    RecordedDialogs dialogs;
    ASSERT_TRUE(hostsim::ClickModuleControl(Panel->Handle(), L"Button_Step"));
    EXPECT_EQ(running, Panel->CheckBox_Running->Checked());
    EXPECT_EQ(1u, dialogs.All().size());
  }
}

// A press on a key or on the "Polling" lamp that another program's window (in
// front, taking the activation) or another window of the program (taking the
// mouse) ends before the release: the release over it does nothing, the core
// is neither stepped, reset nor let run, the lamp keeps its state, and the key
// is drawn up. A click after it works as ever.
TEST_F(ArmPanel, APressThatAnotherWindowEndsDoesNothingAtTheRelease) {
  constexpr DISPID kResetProcessor = 503650;
  struct TTruth {
    std::uint32_t Pc;
    std::size_t Steps, Resets;
    bool Halted, Polling;
    bool operator==(const TTruth&) const = default;
  };
  const auto truth = [&] {
    return TTruth{Board->Chip().CoreRegisterValue(15), DeviceCalls(kStep), DeviceCalls(kResetProcessor),
                  Board->Chip().Halted(), Panel->CheckBox_Polling->Checked()};
  };
  const struct {
    const wchar_t* Name;
    tvk::TControl* (*Control)(TARM_BaseInstrumentForm&);
  } rows[] = {
      {L"Button_Step", [](TARM_BaseInstrumentForm& p) -> tvk::TControl* { return p.Button_Step; }},
      {L"Button_Reset", [](TARM_BaseInstrumentForm& p) -> tvk::TControl* { return p.Button_Reset; }},
      {L"CheckBox_Polling", [](TARM_BaseInstrumentForm& p) -> tvk::TControl* { return p.CheckBox_Polling; }},
      {L"Button_Continue", [](TARM_BaseInstrumentForm& p) -> tvk::TControl* { return p.Button_Continue; }},
  };
  const RECT bounds = Panel->BoundsRect();
  for (const auto& row : rows) {
    tvk::TControl* control = row.Control(*Panel);
    auto* key = dynamic_cast<tvk::TCustomInstrumentButton*>(control);
    // Drawn down: the key's state as its face is drawn.
    const auto down = [key] { return key->State() == tvk::TButtonState::bsDown; };
    for (const bool byAnotherProgram : {true, false}) {
      SCOPED_TRACE(testing::Message() << testing::PrintToString(std::wstring(row.Name))
                                      << (byAnotherProgram ? ", another program comes to the front"
                                                           : ", another window takes the mouse"));
      HaltAt(kLoop);  // a click on Continue before let the core run
      ASSERT_TRUE(TakeKeyboard(Panel->Handle()));
      const POINT at = control->ClientToScreen(POINT{control->Width() / 2, control->Height() / 2});
      MoveMouseTo(at);
      WaitOutDoubleClick();
      const TTruth before = truth();
      MouseDown();
      Settle();
      if (key) {
        ASSERT_TRUE(down());
      }
      {
        std::unique_ptr<TForeignWindow> other;
        std::unique_ptr<TCaptureTaker> taker;
        if (byAnotherProgram) {
          other = std::make_unique<TForeignWindow>(RECT{bounds.right + 20, 0, bounds.right + 220, 200});
          ASSERT_TRUE(other->Activate());
        } else {
          taker = std::make_unique<TCaptureTaker>();
          ASSERT_TRUE(taker->Holds());
        }
        if (key) {
          EXPECT_FALSE(down()) << "drawn up as the press ends";
        }
      }
      MoveMouseTo(POINT{at.x + 1, at.y});
      Settle();
      if (key) {
        EXPECT_FALSE(down()) << "a move over it presses it again";
      }
      MouseUp();
      Settle();
      if (key) {
        EXPECT_FALSE(down());
      }
      EXPECT_TRUE(before == truth()) << "the release did what a click does";
      // A click after it is a click.
      ASSERT_TRUE(TakeKeyboard(Panel->Handle()));
      WaitOutDoubleClick();
      ASSERT_TRUE(hostsim::ClickModuleControl(Panel->Handle(), row.Name));
      EXPECT_FALSE(before == truth()) << "a click after it did nothing";
      if (key) {
        EXPECT_FALSE(down());
      }
    }
  }
}

// The host's window that holds the panel disabled while a press on a key or
// on the "Polling" lamp is held (the host gone busy with a job): the press
// ends, and the release does nothing, also once the window is enabled again.
// A click after it works as ever.
TEST_F(ArmPanel, APressOnAWindowDisabledBeforeTheReleaseDoesNothing) {
  struct TTruth {
    std::size_t Steps, Continues;
    bool Polling;
    bool operator==(const TTruth&) const = default;
  };
  const auto truth = [&] {
    return TTruth{DeviceCalls(kStep), DeviceCalls(503652), Panel->CheckBox_Polling->Checked()};
  };
  const struct {
    const wchar_t* Name;
    tvk::TControl* Control;
  } rows[] = {{L"Button_Step", Panel->Button_Step},
              {L"Button_Continue", Panel->Button_Continue},
              {L"CheckBox_Polling", Panel->CheckBox_Polling}};
  const HWND host = GetAncestor(Panel->Handle(), GA_ROOT);
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(row.Name)));
    auto* key = dynamic_cast<tvk::TCustomInstrumentButton*>(row.Control);
    ASSERT_TRUE(TakeKeyboard(Panel->Handle()));
    MoveMouseTo(row.Control->ClientToScreen(POINT{row.Control->Width() / 2, row.Control->Height() / 2}));
    WaitOutDoubleClick();
    const TTruth before = truth();
    MouseDown();
    Settle();
    EnableWindow(host, FALSE);
    Settle();
    if (key) {
      EXPECT_NE(tvk::TButtonState::bsDown, key->State()) << "drawn up as the press ends";
    }
    MouseUp();
    Settle();
    EnableWindow(host, TRUE);
    Settle();
    EXPECT_TRUE(before == truth()) << "the release did what a click does";
    ASSERT_TRUE(TakeKeyboard(Panel->Handle()));
    WaitOutDoubleClick();
    ASSERT_TRUE(hostsim::ClickModuleControl(Panel->Handle(), row.Name));
    EXPECT_FALSE(before == truth()) << "a click after it did nothing";
  }
}

TEST_F(ArmPanel, TheDebuggerKeyAsksForTheDebuggerPanelOfTheDevice) {
  Board->Device().SetDeviceId(L"ABC");
  Host.Client().ClearCalls();
  ASSERT_TRUE(hostsim::ClickModuleControl(Panel->Handle(), L"Button_TovikDebugger"));
  ASSERT_EQ(1u, Host.Client().CallCount(kRunProcess));
  for (const hostsim::LoggedCall& call : Host.Client().Calls())
    if (call.Id == kRunProcess) {
      EXPECT_EQ(L"Client:CustomizeResources", call.Str(0));
      EXPECT_EQ(L"ObjectKind=Panel|Action=Show|Id=TovikDebuggerABC", call.Str(1));
    }
}

}  // namespace
}  // namespace rackpanel_test
