// A machine user of the ARM panel in the host's rack: a seeded random
// sequence of what a user does to it (the Reset, Pause, Continue, Step and
// debugger keys, the Polling box), played through the input queue, with what
// the host does meanwhile (the timer's ticks, the view hidden, shown, let go
// of and made again) and what the board does (the core stopping on its own,
// its registers changed by another debugger window, the link lost and back,
// the bus faulting at the code), and failing host calls mixed in. After
// every action an oracle states the truth from the simulated chip alone: the
// lamps and fields show the core as the poll that read it found it, a key
// did to the core what it names, every box tells of something that failed,
// the debugger touched no memory but the instruction it showed, no box stays
// open. A failing sequence prints its seed and is shrunk.
#include "MachineUserRunner.h"
#include "Device_ST_CortexM3_Data.h"
#include "DriverExports.h"
#include "DriverUISteps.h"
#include "HostExports.h"
#include "SimClient.h"
#include "SimHost.h"
#include "SimRack.h"
#include "SimScript.h"
#include "Tovik.Disassembler.h"
#include "Tovik.Form.ARM.BaseInstrument.h"
#include "support/FolderTests.h"
#include "support/HostCall.h"
#include "support/RealInput.h"
#include "support/RecordedDialogs.h"

#include <gtest/gtest.h>
#include <objbase.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace rack_machine_user {

using testsupport::Call;
using testsupport::I4;
using testsupport::Obj;
namespace disp = hostsim::disp;

// What the ARM panel needs beyond the pin-state panel's start-up: the device
// table, the driver and the disassembler the module's code looks for beside
// the program.
constexpr tvk::TInitStep kSteps[] = {
    tvk::TInitStep{"device data", &tvk::DeviceDataUnitStartup, &tvk::DeviceDataUnitShutdown},
    tvk::TInitStep{"driver", &tvk::DriverUnitStartup, &tvk::DriverUnitShutdown},
    tvk::TInitStep{"disassembler", nullptr, &tvk::DisassemblerUnitShutdown},
};

std::wstring FolderOf(const std::wstring& path) { return path.substr(0, path.find_last_of(L"\\/") + 1); }

class RackEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    FDisassembler = FolderOf(path) + L"DisasmARM.dll";
    ASSERT_TRUE(CopyFileW((FolderOf(TVK_MODULE_PATH) + L"DisasmARM.dll").c_str(), FDisassembler.c_str(), FALSE));
    ASSERT_TRUE(tvk::RunStartup(kSteps));
  }
  void TearDown() override {
    tvk::RunShutdown(kSteps);
    DeleteFileW(FDisassembler.c_str());
  }

private:
  std::wstring FDisassembler;
};
TVK_FOLDER_ENVIRONMENT(RackEnvironment);

using TDice = machine_user_runner::TSeededDice<0xA4093822299F31D0ull>;
using machine_user_runner::TFinding;

enum class TKind {
  Tick, Reset, Pause, Continue, Step, Debugger, Polling,                  // the user and the host's timer
  Hide, Show, Reopen,                                                     // the host's view
  CoreStops, Registers, LinkLost, LinkBack, BusFault, BusHeals            // the board
};
constexpr bool ByTheBoard(TKind kind) { return kind >= TKind::CoreStops; }
constexpr bool IsKey(TKind kind) { return kind >= TKind::Reset && kind <= TKind::Debugger; }

struct TAction {
  TKind Kind = TKind::Tick;
  unsigned A = 0;           // a register's new value, a place in the loop
  unsigned FailAt = 0;      // the Nth host call from the action's start fails (0: none)
  bool Raise = false;

  std::string Text() const {
    static const char* const kinds[] = {"tick",           "click Reset",      "click Pause",  "click Continue",
                                        "click Step",     "click the debugger key", "click Polling", "host hides the view",
                                        "host shows the view", "host lets the view go and makes it again",
                                        "the core stops on its own", "another window writes PC and SP",
                                        "the link is lost", "the link is back", "the bus faults at the code",
                                        "the bus answers again"};
    std::string text = kinds[int(Kind)];
    if (Kind == TKind::Registers) text += " a=" + std::to_string(A);
    if (FailAt) text += " +host call " + std::to_string(FailAt) + (Raise ? " raises" : " fails");
    return text;
  }
};

TAction DrawAction(TDice& dice) {
  static const std::pair<TKind, unsigned> weights[] = {
      {TKind::Tick, 28},     {TKind::Reset, 5},      {TKind::Pause, 8},     {TKind::Continue, 8},
      {TKind::Step, 9},      {TKind::Debugger, 3},   {TKind::Polling, 6},   {TKind::Hide, 2},
      {TKind::Show, 3},      {TKind::Reopen, 3},     {TKind::CoreStops, 4}, {TKind::Registers, 5},
      {TKind::LinkLost, 3},  {TKind::LinkBack, 5},   {TKind::BusFault, 2},  {TKind::BusHeals, 3}};
  TAction a;
  a.Kind = machine_user_runner::Weighted(dice, weights);
  a.A = dice.Below(1 << 16);
  if (!ByTheBoard(a.Kind) && dice.Chance(12)) {
    a.FailAt = 1 + dice.Below(16);
    a.Raise = dice.Chance(50);
  }
  return a;
}

std::vector<TAction> DrawSequence(std::uint64_t seed, std::size_t count) {
  TDice dice(seed);
  std::vector<TAction> actions;
  for (std::size_t k = 0; k < count; ++k) actions.push_back(DrawAction(dice));
  return actions;
}

std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += c < 128 && c >= 32 ? char(c) : '?';
  return out;
}

std::wstring Hex(std::uint32_t value, int digits) {
  wchar_t text[16];
  std::swprintf(text, 16, L"0x%0*X", digits, value);
  return text;
}

// The board's program: a loop of four Thumb instructions, entered from reset.
constexpr std::uint32_t kFlash = 0x08000000, kLoop = 0x08000100, kStack = 0x20005000;
constexpr std::uint16_t kCode[] = {0x3001, 0xBF00, 0x3101, 0xE7FB};  // ADDS r0,#1; NOP; ADDS r1,#1; B back
// The private peripheral bus: the debug, breakpoint and system control registers.
constexpr std::uint32_t kPpb = 0xE0000000, kPpbEnd = 0xE0100000;
constexpr DISPID kCreateRackViewer = 503759, kGetRackViewer = 503760, kReleaseResources = 503812, kSetTovikDevice = 503754,
                 kDeviceName = 503380, kSetParentWindow = 49, kAttachToParent = 50, kGetHandle = 54, kHide = 55,
                 kSetBounds = 56, kShow = 58, kRelease = 503704, kRunProcess = 625;
constexpr wchar_t kDeviceId[] = L"U7";

// The core as the simulator has it.
struct TTruth {
  bool Halted = false;
  std::uint32_t Pc = 0, Sp = 0;
  std::optional<std::uint16_t> Instruction;  // none where the debugger's reads fault
  std::uint64_t Retired = 0, Resets = 0;
};

// What the panel shows.
struct TShown {
  bool Running = false, InReset = false, Polling = false, Timer = false;
  std::wstring Pc, Sp, Instruction, Assembler;
  bool FieldsAs(const TShown& o) const {
    return Pc == o.Pc && Sp == o.Sp && Instruction == o.Instruction && Assembler == o.Assembler;
  }
};

class RackMachineUser : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;
  std::optional<TFinding> Play(const std::vector<TAction>& actions);
  void PlaySeed(std::uint64_t seed, std::size_t count, std::size_t& clean);

private:
  hostsim::SimCortexM3& Chip() { return Board->Chip(); }
  TTruth Truth() {
    TTruth t;
    t.Halted = Chip().Halted();
    t.Pc = Chip().CoreRegisterValue(15);
    t.Sp = Chip().CoreRegisterValue(13);
    std::uint8_t bytes[2] = {};
    const bool faults = BusFault && t.Pc >= kLoop && t.Pc < kLoop + 0x10;
    if (!faults && Chip().Peek(t.Pc, bytes)) t.Instruction = std::uint16_t(bytes[0] | bytes[1] << 8);
    t.Retired = Chip().Retired();
    t.Resets = Chip().Resets();
    return t;
  }
  TShown Shown() const {
    TShown s;
    if (!Panel) return s;
    s.Running = Panel->CheckBox_Running->Checked();
    s.InReset = Panel->CheckBox_Reset->Checked();
    s.Polling = Panel->CheckBox_Polling->Checked();
    s.Timer = Panel->Timer_Polling->Enabled();
    s.Pc = Panel->Label_Edit_PC->Caption();
    s.Sp = Panel->Label_Edit_SP->Caption();
    s.Instruction = Panel->Label_Edit_Instruction->Caption();
    s.Assembler = Panel->Label_Edit_Assembler->Caption();
    return s;
  }
  void StartBoard();
  void ReleaseDriver();
  void MakeView();    // the rack asks the driver for its viewer and holds it; asked again once
  void ReleaseView();
  void Do(const TAction& a);
  std::optional<std::string> Judge(const TAction& a, const TShown& before, const TShown& after, const TTruth& was,
                                   const TTruth& now, bool failed, bool deadBefore, std::size_t polls,
                                   const std::vector<hostsim::SimBusAccess>& bus, const testsupport::RecordedDialogs& dialogs);

  testsupport::TUserHand Hand;
  hostsim::SimClient Host;
  std::unique_ptr<hostsim::SimBoard> Board;
  IDispatch* Driver = nullptr;  // counted
  hostsim::SimRef<hostsim::SimRack> Rack;
  IDispatch* View = nullptr;    // counted
  tvk::TARM_BaseInstrumentForm* Panel = nullptr;
  bool Visible = true, Dead = false, BusFault = false, Log = false;
  bool Refused = false;  // the driver answered the last ask for its viewer with a failure
  // The instructions run when the core was last reset, and whether another
  // window wrote its registers since.
  std::uint64_t RetiredAtReset = ~0ull;
  bool WrittenSinceReset = false;
};

// The STM32F103C8's kind among the module's drivers.
int32_t Stm32F103C8Kind() {
  static const int32_t kind = [] {
    for (int32_t k = 0;; ++k) {
      IDispatch* driver = nullptr;
      if (FAILED(tvk::GetTovikDriverImpl(k, &driver)) || !driver) return -1;
      const std::wstring name = Call(driver, kDeviceName).Text();
      driver->Release();
      if (name.starts_with(L"STM32F103C8")) return k;
    }
  }();
  return kind;
}

void RackMachineUser::SetUp() {
  tvk::ReleaseHostClient();
  tvk::BindHostClientExport(GetModuleHandleW(nullptr));
  Host.Install();
  Log = std::getenv("TVK_MACHINE_USER_LOG") != nullptr;
}

void RackMachineUser::TearDown() {
  ReleaseDriver();
  Rack = {};
  Board.reset();
  hostsim::PumpMessages();
  tvk::ReleaseHostClient();
  hostsim::SimClient::Uninstall();
}

// A fresh board and driver for each sequence, the core halted in its loop.
void RackMachineUser::ReleaseDriver() {
  ReleaseView();
  if (!Driver) return;
  Call(Driver, kReleaseResources);
  Board->Device().SetDriver(nullptr);
  Driver->Release();
  Driver = nullptr;
}

void RackMachineUser::StartBoard() {
  ReleaseDriver();
  Board = hostsim::SimBoard::Stm32F103BehindBypass();
  Board->Device().SetDeviceId(kDeviceId);
  hostsim::SimCortexM3& chip = Board->Chip();
  chip.LoadWords(kFlash, {kStack, kLoop | 1});
  chip.LoadHalfwords(kLoop, {kCode[0], kCode[1], kCode[2], kCode[3]});
  chip.PowerOnReset();
  Dead = BusFault = WrittenSinceReset = false;
  Visible = true;
  RetiredAtReset = ~0ull;
  const int32_t kind = Stm32F103C8Kind();
  ASSERT_LE(0, kind);
  ASSERT_EQ(S_OK, tvk::GetTovikDriverImpl(kind, &Driver));
  ASSERT_EQ(S_OK, Call(Driver, kSetTovikDevice, {Obj(Board->DeviceDispatch())}).Hr);
  Board->Device().SetDriver(Driver);
  if (!Rack) Rack = hostsim::SimRack::Make();
  MakeView();
  ASSERT_NE(nullptr, Panel);
}

void RackMachineUser::MakeView() {
  Refused = false;
  for (int attempt = 0; attempt < 2 && !View; ++attempt) {
    Refused = Call(Driver, kCreateRackViewer).Hr != S_OK;
    if (Refused) continue;
    View = Call(Driver, kGetRackViewer).Dispatch();
    if (View) View->AddRef();
  }
  if (!View) return;
  // The rack holds it as the host does; a call that failed is made again.
  for (DISPID id : {kSetParentWindow, kAttachToParent, kSetBounds, kShow})
    for (int attempt = 0; attempt < 2; ++attempt) {
      const testsupport::TCall call = id == kSetParentWindow ? Call(View, id, {Obj(Rack.Get())})
                                      : id == kSetBounds     ? Call(View, id, {I4(0), I4(0), I4(724), I4(108)})
                                                             : Call(View, id);
      if (call.Hr == S_OK) break;
    }
  const testsupport::TCall handle = Call(View, kGetHandle);
  Panel = dynamic_cast<tvk::TARM_BaseInstrumentForm*>(
      tvk::TWinControl::FindControl(reinterpret_cast<HWND>(static_cast<intptr_t>(handle.Int()))));
  // The host's timer messages are the runner's ticks.
  if (Panel) Panel->Timer_Polling->SetInterval(600000);
  Visible = true;
  hostsim::PumpMessages();
}

void RackMachineUser::ReleaseView() {
  if (View) {
    for (int attempt = 0; attempt < 2 && Call(View, kRelease).Hr != S_OK; ++attempt) {
    }
    View->Release();
    View = nullptr;
  }
  Panel = nullptr;
  if (Driver) Call(Driver, kReleaseResources);
  hostsim::PumpMessages();
}

void RackMachineUser::Do(const TAction& a) {
  const auto click = [&](const wchar_t* name) {
    if (Panel && Visible) hostsim::ClickModuleControl(Rack->Window(), name);
  };
  switch (a.Kind) {
    case TKind::Tick:
      // The system sends the message only while the timer runs.
      if (Panel && Panel->Timer_Polling->Enabled()) SendMessageW(Panel->Timer_Polling->WindowHandle(), WM_TIMER, 1, 0);
      break;
    case TKind::Reset: click(L"Button_Reset"); break;
    case TKind::Pause: click(L"Button_Pause"); break;
    case TKind::Continue: click(L"Button_Continue"); break;
    case TKind::Step: click(L"Button_Step"); break;
    case TKind::Debugger: click(L"Button_TovikDebugger"); break;
    case TKind::Polling: click(L"CheckBox_Polling"); break;
    case TKind::Hide:
      if (View && Call(View, kHide).Hr == S_OK) Visible = false;
      break;
    case TKind::Show:
      if (View && Call(View, kShow).Hr == S_OK) Visible = true;
      break;
    case TKind::Reopen:
      ReleaseView();
      MakeView();
      break;
    case TKind::CoreStops:
      if (!Chip().Halted()) Chip().HaltAtBreakpoint();
      break;
    case TKind::Registers:
      if (Chip().Halted()) {
        Chip().SetCoreRegisterValue(15, kLoop + 2 * (a.A % 4));
        Chip().SetCoreRegisterValue(13, kStack - 4 * ((a.A >> 2) % 64));
      }
      break;
    case TKind::LinkLost:
      Board->Dp().SetDead(hostsim::SimJtagDp::Dead::AllOnes);
      Dead = true;
      break;
    case TKind::LinkBack:
      Board->Dp().SetDead(hostsim::SimJtagDp::Dead::No);
      Dead = false;
      break;
    case TKind::BusFault:
      Chip().SetDebugBusErrorRange(kLoop, 0x10);
      BusFault = true;
      break;
    case TKind::BusHeals:
      Chip().SetDebugBusErrorRange(0, 0);
      BusFault = false;
      break;
  }
}

std::optional<std::string> RackMachineUser::Judge(const TAction& a, const TShown& before, const TShown& after,
                                                  const TTruth& was, const TTruth& now, bool failed, bool deadBefore,
                                                  std::size_t polls, const std::vector<hostsim::SimBusAccess>& bus,
                                                  const testsupport::RecordedDialogs& dialogs) {
  if (hostsim::SimScript::FindMessageBox()) return "a box left open";
  const bool boxed = !dialogs.All().empty();
  const bool dead = deadBefore || Dead;
  const std::string box = boxed ? Narrow(dialogs.All().front().Text) : std::string();
  // A box tells of a failure: a host call, the lost link, a step the running core cannot take.
  const bool clicked = Panel && Visible && IsKey(a.Kind);  // a hidden panel's keys are not there to click
  const bool stepOfRunning = clicked && a.Kind == TKind::Step && !was.Halted;
  if (boxed && !failed && !dead && !stepOfRunning) return "a box with nothing failed: " + box;
  if (dialogs.All().size() > 1) return std::to_string(dialogs.All().size()) + " boxes for one action";
  // A viewer the core did not answer for (its first poll failed) is refused
  // to the host, which asks again with its next try.
  if (!Panel) {
    if (!Refused) return "no panel in the rack, and the host was told it was made";
    if (a.Kind == TKind::Reopen && !failed && !dead) return "the viewer refused with nothing failed";
    return std::nullopt;
  }
  if (after.Timer != after.Polling) return after.Polling ? "Polling ticked with the timer stopped" : "the timer runs with Polling unticked";

  // A poll runs on the timer's tick of a shown panel with Polling ticked, or
  // as the panel is made (again when the host asks again after a failure); once.
  const bool mayPoll = (a.Kind == TKind::Tick && before.Timer && Visible && before.Polling) || a.Kind == TKind::Reopen;
  if (polls > (mayPoll ? (a.Kind == TKind::Reopen && failed ? 2u : 1u) : 0u)) return "the core's state asked " + std::to_string(polls) + " times";
  if (a.Kind == TKind::Tick && mayPoll && polls == 0 && !failed) return "a tick of the shown panel polled nothing";

  if (a.Kind == TKind::Reopen && !after.Polling) {
    // The panel made while the core did not answer: its first poll failed.
    if (!dead && !failed) return "the panel made with polling stopped and nothing failed";
    if (!after.Pc.empty() || !after.Sp.empty() || !after.Instruction.empty())
      return "a panel whose first poll failed shows \"" + Narrow(after.Pc) + "\"";
    if (after.Running || after.InReset) return "a panel whose first poll failed lights a lamp";
  } else if (polls >= 1 && !boxed && !(failed && a.Kind == TKind::Reopen)) {
    // What the poll read is the core as the simulator has it.
    if (after.Running != !now.Halted)
      return std::string("the running lamp ") + (after.Running ? "lit" : "out") + " with the core " + (now.Halted ? "halted" : "running");
    // The reset lamp: the core halted with nothing run since its reset.
    const bool held = now.Halted && now.Retired == RetiredAtReset;
    if (after.InReset && !held) return "the reset lamp lit with the core at " + Narrow(Hex(now.Pc, 8));
    if (!after.InReset && held && !WrittenSinceReset && Chip().LastStop() == hostsim::SimStop::VectorCatch)
      return "the reset lamp out with the core held at its reset";
    if (!now.Halted) {
      if (!after.Pc.empty() || !after.Sp.empty() || !after.Instruction.empty() || !after.Assembler.empty())
        return "fields shown while the core runs: " + Narrow(after.Pc) + " " + Narrow(after.Assembler);
    } else {
      if (after.Pc != Hex(now.Pc, 8)) return "PC shows \"" + Narrow(after.Pc) + "\", the core's is " + Narrow(Hex(now.Pc, 8));
      if (after.Sp != Hex(now.Sp, 8)) return "SP shows \"" + Narrow(after.Sp) + "\", the core's is " + Narrow(Hex(now.Sp, 8));
      const std::wstring instruction = now.Instruction ? Hex(*now.Instruction, 4) : L"";
      if (after.Instruction != instruction)
        return "the instruction shows \"" + Narrow(after.Instruction) + "\", \"" + Narrow(instruction) + "\" is at the PC";
      if (after.Assembler.empty() != instruction.empty())
        return "the disassembly \"" + Narrow(after.Assembler) + "\" beside the instruction \"" + Narrow(instruction) + "\"";
    }
    // A poll reads; it moves nothing.
    if (a.Kind == TKind::Tick && (was.Halted != now.Halted || (was.Halted && (was.Pc != now.Pc || was.Sp != now.Sp))))
      return "the poll changed the core";
  } else if (polls >= 1 && a.Kind != TKind::Reopen) {
    // A failed poll stops polling; what it shows is the last read, or nothing.
    if (after.Polling) return "polling goes on after a failed poll: " + box;
    for (const auto& [shown, last] : {std::pair{after.Pc, before.Pc}, {after.Sp, before.Sp}, {after.Instruction, before.Instruction}})
      if (!shown.empty() && (a.Kind == TKind::Reopen || shown != last)) return "a failed poll shows \"" + Narrow(shown) + "\"";
    if ((after.Running && (a.Kind == TKind::Reopen || !before.Running)) || (after.InReset && !before.InReset))
      return "a failed poll lit a lamp";
  } else if (a.Kind != TKind::Reopen) {
    // Without a poll the fields keep what the last one read; a step's lamp
    // goes out after it, a failed key's shows the last read or nothing.
    if (!after.FieldsAs(before)) return "the fields changed without a poll: PC " + Narrow(after.Pc) + ", " + Narrow(after.Assembler);
    if (after.InReset != before.InReset) return "the reset lamp changed without a poll";
    const bool step = clicked && a.Kind == TKind::Step;
    if (step && !boxed && after.Running) return "the running lamp lit after a step";
    if (after.Running && !before.Running) return "the running lamp lit without a poll";
    if (!after.Running && before.Running && !step && !boxed) return "the running lamp went out without a poll";
  }

  // What each key does to the core; a key that could not reach it says so.
  if (clicked && a.Kind != TKind::Debugger) {
    if (dead && !boxed && !failed) return "no box for a key with the link lost";
    if (stepOfRunning && !boxed && !failed) return "no box for a step of the running core";
    if (stepOfRunning && now.Halted) return "a refused step stopped the core";
    if (!boxed && !failed) {
      if (a.Kind == TKind::Pause && !now.Halted) return "the core runs after Pause";
      if (a.Kind == TKind::Continue && now.Halted) return "the core is halted after Continue";
      if (a.Kind == TKind::Step && (!now.Halted || now.Retired != was.Retired + 1))
        return "a step ran " + std::to_string(now.Retired - was.Retired) + " instructions";
      if (a.Kind == TKind::Reset && (now.Resets != was.Resets + 1 || !now.Halted || now.Pc != kLoop))
        return "after Reset the core is " + std::string(now.Halted ? "halted at " : "running at ") + Narrow(Hex(now.Pc, 8));
    }
  }
  if (a.Kind == TKind::Debugger && clicked && !failed) {
    const std::size_t runs = Host.Client().CallCount(kRunProcess);
    if (runs != 1) return "the debugger key ran " + std::to_string(runs) + " host processes";
    for (const hostsim::LoggedCall& call : Host.Client().Calls())
      if (call.Id == kRunProcess && call.Str(1) != std::wstring(L"ObjectKind=Panel|Action=Show|Id=TovikDebugger") + kDeviceId)
        return "the debugger key asked for " + Narrow(call.Str(1));
  }
  // Keys other than the core's and the host's own doings move no core.
  if (!clicked && !ByTheBoard(a.Kind) && a.Kind != TKind::Tick && a.Kind != TKind::Reopen &&
      (was.Halted != now.Halted || was.Resets != now.Resets))
    return "the core's state changed";

  // The debugger writes no memory and reads none but the instruction at the
  // PC; a reset also takes the reset vector and the initial stack pointer
  // from the vector table (at address 0, or where the flash maps it).
  const bool reset = clicked && a.Kind == TKind::Reset;
  for (const hostsim::SimBusAccess& access : bus) {
    if (access.Address >= kPpb && access.Address < kPpbEnd) continue;
    if (reset && !access.Write && (access.Address < 8 || (access.Address >= kFlash && access.Address < kFlash + 8))) continue;
    char text[96];
    std::snprintf(text, sizeof text, "the debugger %s 0x%08X", access.Write ? "wrote" : "read", unsigned(access.Address));
    if (access.Write) return text;
    const auto nearPc = [&](std::uint32_t pc) { return access.Address + access.Size > (pc & ~3u) && access.Address < pc + 4; };
    if (!nearPc(was.Pc) && !nearPc(now.Pc)) return std::string(text) + ", no instruction shown there";
  }
  return std::nullopt;
}

std::optional<TFinding> RackMachineUser::Play(const std::vector<TAction>& actions) {
  StartBoard();
  if (!Panel) return TFinding{0, "no panel made"};
  std::optional<TFinding> finding;
  for (std::size_t k = 0; k < actions.size() && !finding; ++k) {
    const TAction& a = actions[k];
    if (Log) std::printf("  [%zu] %s\n", k, a.Text().c_str());
    testsupport::RecordedDialogs dialogs;
    Board->Device().ClearCalls();
    Board->Channel().ClearCalls();
    Host.Client().ClearCalls();
    Chip().StartBusLog();
    const TShown before = Shown();
    const TTruth was = Truth();
    const bool deadBefore = Dead;
    const std::uint64_t failures = hostsim::FailedHostCalls();
    if (a.FailAt) hostsim::FailHostCall(hostsim::HostCallCount() + a.FailAt, a.Raise ? hostsim::HostFault::Raise : hostsim::HostFault::Error);
    try {
      Do(a);
    } catch (const tvk::Exception& e) {
      finding = TFinding{k, "an exception reached the user: " + Narrow(e.Message())};
    } catch (const std::exception& e) {
      finding = TFinding{k, std::string("an exception reached the user: ") + e.what()};
    }
    hostsim::FailHostCall(0, hostsim::HostFault::None);
    const std::vector<hostsim::SimBusAccess> bus = Chip().TakeBusLog();
    Chip().StopBusLog();
    if (finding) break;
    const bool failed = hostsim::FailedHostCalls() != failures;
    if (Chip().Resets() != was.Resets) {
      RetiredAtReset = Chip().Retired();
      WrittenSinceReset = false;
    }
    WrittenSinceReset |= a.Kind == TKind::Registers && was.Halted;
    const std::size_t polls = Board->Device().CallCount(disp::TovikDevice_GetStateText);
    if (std::optional<std::string> untrue = Judge(a, before, Shown(), was, Truth(), failed, deadBefore, polls, bus, dialogs))
      finding = TFinding{k, *untrue};
  }
  return finding;
}

void RackMachineUser::PlaySeed(std::uint64_t seed, std::size_t count, std::size_t& clean) {
  machine_user_runner::PlayAndShrink("rack", "TVK_RACK_USER_REPLAY", seed, DrawSequence(seed, count),
                                     [this](const std::vector<TAction>& actions) { return Play(actions); }, clean);
}

constexpr std::uint64_t kSuiteSeeds[] = {1, 2, 3};
constexpr std::size_t kSuiteActions = 40;

TEST_F(RackMachineUser, FixedSeedsOverTheArmPanelInARackPlayClean) {
  std::size_t clean = 0;
  for (std::uint64_t seed : kSuiteSeeds) PlaySeed(seed, kSuiteActions, clean);
  std::printf("%zu actions played clean\n", clean);
}

// The long run: TVK_MACHINE_USER_SEEDS=first:count, TVK_MACHINE_USER_ACTIONS.
TEST_F(RackMachineUser, DISABLED_LongRun) {
  machine_user_runner::LongRun([this](std::uint64_t seed, std::size_t count, std::size_t& clean) { PlaySeed(seed, count, clean); });
}

// TVK_RACK_USER_REPLAY=seed:count:i,j,k plays actions i, j, k of the seed's sequence.
TEST_F(RackMachineUser, DISABLED_Replay) {
  machine_user_runner::Replay("TVK_RACK_USER_REPLAY", DrawSequence, [this](const std::vector<TAction>& actions) { return Play(actions); });
}

}  // namespace rack_machine_user
