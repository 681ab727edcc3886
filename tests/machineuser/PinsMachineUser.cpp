// A machine user of the pin-state panel: a seeded random sequence of what a
// user does to the docked panel (drags of columns and bands, sorts, check
// cells, the pop-up menu, Live Update, Hide Unassigned I/O Pins, Rebuild
// Links, the panel closed and made again), played through the input queue,
// with what the host does meanwhile (the scan timer's ticks, project changes)
// and the board's pins changing, and failing host calls mixed in. After every
// action an oracle states the truth from the simulated pins and documents
// alone: each value the list shows is its pin's, each document object the
// panel wrote shows its pins' value or nothing, the device is sampled only by
// a tick or an update, no box tells of a failure that did not happen, no
// batch stays open. A failing sequence prints its seed and is shrunk.
#include "harddeviceviewer/LivePanelTest.h"

#include "MachineUserRunner.h"

#include "ControlSteps.h"
#include "DriverUISteps.h"
#include "EditorSteps.h"
#include "HostExports.h"
#include "SimInput.h"
#include "SimHostModules.h"
#include "SimScript.h"
#include "TreeListSteps.h"
#include "ZUL.DispatchFix.h"
#include "dxCore.h"
#include "support/ApplicationErrors.h"
#include "support/FolderTests.h"
#include "support/MenuKey.h"
#include "support/RealInput.h"
#include "support/RecordedDialogs.h"

#include <objbase.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace pins_machine_user {

using namespace harddeviceviewer_test;

// The module's own windows in this process: what the panel needs started.
constexpr tvk::TInitStep kSteps[] = {
    tvk::TInitStep{"ZUL.DispatchFix", &tvk::DispatchFixStartup, nullptr},
    TVK_STYLED_CONTROLS_STEPS
    tvk::TInitStep{"dxCore", &tvk::DxCoreUnitStartup, &tvk::DxCoreUnitShutdown},
    TVK_EDITORS_CLASSIC_STEPS
    TVK_TREELIST_STEPS
    TVK_DRIVER_UI_STEPS
};

class PanelEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ASSERT_NE(nullptr, hostsim::HostDeviceManager());
    ASSERT_TRUE(tvk::RunStartup(kSteps));
  }
  void TearDown() override {
    tvk::RunShutdown(kSteps);
    CoUninitialize();
  }
};
TVK_FOLDER_ENVIRONMENT(PanelEnvironment);

using TDice = machine_user_runner::TSeededDice<0x13198A2E03707344ull>;
using machine_user_runner::TFinding;

enum class TKind { Tick, Pins, LiveBox, CheckCell, DragColumn, DragBand, Sort, Hide, Rebuild, Menu, Update, Project, Reopen };
enum class TProject { Fpga, Other, None };

struct TAction {
  TKind Kind = TKind::Tick;
  unsigned A = 0, B = 0;        // a pin, column or band, and another (or a menu item)
  bool Shift = false;           // the menu: Shift+Down from the clicked row first
  std::vector<long> Values;     // the pins' next values, in description order
  unsigned FailAt = 0;          // the Nth host call from the action's start fails (0: none)
  bool Raise = false;

  std::string Text() const {
    static const char* const kinds[] = {"tick", "pins change", "click Live Update", "click a check cell", "drag a column",
                                        "drag a band", "sort by a header", "click Hide Unassigned", "click Rebuild Links",
                                        "menu", "click Update", "project", "close and make the panel"};
    std::string text = kinds[int(Kind)];
    text += " a=" + std::to_string(A) + " b=" + std::to_string(B) + (Shift ? " shift" : "");
    if (Kind == TKind::Pins) {
      text += " values=";
      for (long v : Values) text += std::to_string(v);
    }
    if (FailAt) text += " +host call " + std::to_string(FailAt) + (Raise ? " raises" : " fails");
    return text;
  }
};

TAction DrawAction(TDice& dice) {
  static const std::pair<TKind, unsigned> weights[] = {
      {TKind::Tick, 22},     {TKind::Pins, 14},   {TKind::LiveBox, 8}, {TKind::CheckCell, 10}, {TKind::DragColumn, 7},
      {TKind::DragBand, 4},  {TKind::Sort, 5},    {TKind::Hide, 4},    {TKind::Rebuild, 5},    {TKind::Menu, 7},
      {TKind::Update, 3},    {TKind::Project, 6}, {TKind::Reopen, 3}};
  TAction a;
  a.Kind = machine_user_runner::Weighted(dice, weights);
  a.A = dice.Below(1 << 16);
  a.B = dice.Below(1 << 16);
  a.Shift = dice.Chance(40);
  for (int k = 0; k < kLivePins; ++k) a.Values.push_back(long(dice.Below(3)));
  if (a.Kind != TKind::Pins && dice.Chance(12)) {
    a.FailAt = 1 + dice.Below(24);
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

std::wstring Hex4(unsigned value) {
  wchar_t text[16];
  std::swprintf(text, 16, L"%04X", value);
  return text;
}

constexpr wchar_t kOtherProject[] = L"C:\\Design\\Other\\Other.PrjFpg";
const wchar_t* const kNumbers[kLivePins] = {L"12", L"13", L"40", L"20", L"21", L"22", L"23"};

class PinsMachineUser : public LiveHost {
protected:
  std::optional<TFinding> Play(const std::vector<TAction>& actions);
  void PlaySeed(std::uint64_t seed, std::size_t count, std::size_t& clean);

private:
  tvk::TdxTreeList& List() const { return *Panel->PinList; }
  HWND PanelWindow() const { return Panels->PanelWindow(Panel->FPanelName); }
  // The host's scan timer of the panel, when the host runs it.
  std::optional<long> RunningTimer() const {
    for (const hostsim::SimClient::SimTimer& timer : Host.Timers())
      if (Panel && timer.Handler == Panel->HostDispatch() && timer.Enabled) return timer.Id;
    return std::nullopt;
  }
  std::vector<tvk::TdxTreeListColumn*> ShownColumns() const {
    std::vector<tvk::TdxTreeListColumn*> shown;
    for (int k = 0; k < List().ColumnCount(); ++k)
      if (List().Columns(k)->Visible()) shown.push_back(List().Columns(k));
    return shown;
  }
  std::optional<RECT> HeaderOf(const tvk::TdxTreeListColumn* column) const {
    tvk::TdxGridDrawInfo info;
    List().CalcDrawInfo(info);
    for (const tvk::TdxGridHeaderDrawInfo& header : info.HeadersInfo)
      if (header.AbsoluteIndex == column->Index() && header.HeaderRect.right - header.HeaderRect.left > 8) return header.HeaderRect;
    return std::nullopt;
  }
  std::optional<RECT> CaptionOf(const tvk::TdxTreeListBand* band) const {
    tvk::TdxGridDrawInfo info;
    List().CalcDrawInfo(info);
    const int shown = List().Bands().GetVisibleIndex(band->Index());
    for (const tvk::TdxGridBandDrawInfo& caption : info.BandsInfo)
      if (caption.Index == shown && caption.BandRect.right - caption.BandRect.left > 8) return caption.BandRect;
    return std::nullopt;
  }
  std::optional<POINT> PressAt(const RECT& part) const {
    POINT at{};
    if (!hostsim::input::PointOver(List().Handle(), part, at)) return std::nullopt;
    return at;
  }
  void Drag(const RECT& from, const RECT& onto) {
    const std::optional<POINT> start = PressAt(from);
    if (!start) return;
    const POINT end = List().ClientToScreen(POINT{onto.left + 4, (onto.top + onto.bottom) / 2});
    testsupport::MoveMouseTo(*start);
    testsupport::WaitOutDoubleClick();
    testsupport::MouseDown();
    testsupport::MoveMouseTo(POINT{start->x + 10, start->y});
    testsupport::MoveMouseTo(POINT{(start->x + end.x) / 2, end.y});
    testsupport::MoveMouseTo(end);
    testsupport::MouseUp();
    testsupport::Settle();
  }
  bool Click(const RECT& part, testsupport::TInputButton button = testsupport::TInputButton::Left) {
    const std::optional<POINT> at = PressAt(part);
    if (!at) return false;
    testsupport::MoveMouseTo(*at);
    testsupport::WaitOutDoubleClick();
    testsupport::Click(button);
    testsupport::Settle();
    return true;
  }
  // The row of a pin as the list shows it; null when hidden.
  tvk::TdxTreeListNode* ShownRow(int pin) const {
    tvk::TScanPinLink* link = Panel->FindScanPinLinkByDesignator(kNumbers[pin]);
    if (!link || !link->TreeNode) return nullptr;
    for (int i = 0; i < List().Count(); ++i)
      if (List().GetItem(i) == link->TreeNode) return link->TreeNode;
    return nullptr;
  }
  std::optional<RECT> CellOf(int pin, const tvk::TdxTreeListColumn* column) const {
    tvk::TdxTreeListNode* row = ShownRow(pin);
    if (!row || !column->Visible()) return std::nullopt;
    const RECT r = List().CellRect(row, List().GetFocusedVisibleIndex(column->Index()));
    if (r.right - r.left < 4 || r.bottom - r.top < 4) return std::nullopt;
    return r;
  }
  bool UserClicks(const wchar_t* name) {
    return Panel && UserClicksModuleControl(PanelWindow(), name);
  }

  void Do(const TAction& a);
  void SetProject();
  std::optional<std::string> Judge(const TAction& a, bool ticked, long samplingsBefore, long batchesBefore, long openBefore, bool failed,
                                   const testsupport::RecordedDialogs& dialogs, testsupport::TApplicationErrors& errors);

  std::vector<long> Values;
  TProject Project = TProject::Fpga;
  HRESULT TickResult = S_OK;
  bool Ticked = false;
  bool OneCycle = false;  // documents written by "Update" while Live Update is off
  bool ProjectChanged = false;
  bool Log = false;
};

// The project as the viewer hands it on; a call that failed the host asks again.
void PinsMachineUser::SetProject() {
  const wchar_t* path = Project == TProject::Fpga ? kFpgaProject : Project == TProject::Other ? kOtherProject : L"";
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      Panel->SetProjectDetails(path, Project == TProject::None ? L"" : L"Board1");
      break;
    } catch (const tvk::Exception&) {
    }
  }
  hostsim::PumpMessages();
}

void PinsMachineUser::Do(const TAction& a) {
  tvk::THardDevicePinsPanel& p = *Panel;
  const std::vector<tvk::TdxTreeListColumn*> shown = ShownColumns();
  const std::vector<tvk::TdxTreeListBand*> bands = {p.Band_Device, p.Band_LinkedBy, p.Band_Project};
  switch (a.Kind) {
    case TKind::Tick:
      if (const std::optional<long> timer = RunningTimer()) {
        TickResult = Host.FireTimer(*timer);
        Ticked = true;
      }
      break;
    case TKind::Pins:
      Values = a.Values;
      Sample(Values);
      break;
    case TKind::LiveBox: UserClicks(L"CheckBox_ScanPins"); break;
    case TKind::CheckCell:
      if (const std::optional<RECT> cell = CellOf(int(a.A % kLivePins), p.PinColumn_LiveUpdate)) {
        Click(*cell);
        if (List().State() == tvk::tsEditing) List().CloseEditor();
      }
      break;
    case TKind::DragColumn: {
      if (shown.size() < 2) break;
      const std::optional<RECT> from = HeaderOf(shown[a.A % shown.size()]), onto = HeaderOf(shown[a.B % shown.size()]);
      if (from && onto) Drag(*from, *onto);
      break;
    }
    case TKind::DragBand: {
      const std::optional<RECT> from = CaptionOf(bands[a.A % 3]), onto = CaptionOf(bands[a.B % 3]);
      if (from && onto) Drag(*from, *onto);
      break;
    }
    case TKind::Sort:
      if (!shown.empty())
        if (const std::optional<RECT> header = HeaderOf(shown[a.A % shown.size()])) Click(*header);
      break;
    case TKind::Hide: UserClicks(L"CheckBox_HideUnassignedPins"); break;
    case TKind::Rebuild: UserClicks(L"Button_RebuildPCBLinks"); break;
    case TKind::Update: UserClicks(L"Button_Update"); break;
    case TKind::Menu: {
      static const WORD letters[] = {'E', 'D', 'A', 'B'};
      const std::optional<RECT> cell = CellOf(int(a.A % kLivePins), p.PinColumn_PinName);
      if (!cell) break;
      if (a.Shift) {
        Click(*cell);
        if (testsupport::TakeKeyboard(List().Handle())) {
          testsupport::PressKey(VK_DOWN, {VK_SHIFT});
          testsupport::Settle();
        }
      }
      testsupport::TMenuKey key(letters[a.B % 4]);
      Click(*cell, testsupport::TInputButton::Right);
      hostsim::PumpMessages();
      break;
    }
    case TKind::Project: {
      ProjectChanged = Project != TProject(a.A % 3);
      Project = TProject(a.A % 3);
      SetProject();
      break;
    }
    case TKind::Reopen:
      // The panel the host failed to let go of is still held: asked again.
      for (int attempt = 0; attempt < 2 && Panel; ++attempt) {
        try {
          tvk::DestroyPinStatesPanel(Panel);
        } catch (const tvk::Exception&) {
        }
        hostsim::PumpMessages();
      }
      if (Panel) return;
      // As the viewer makes it; a panel whose making failed is made again.
      for (int attempt = 0; attempt < 2 && !Panel; ++attempt) {
        try {
          Panel = tvk::CreatePinStatesPanel(tvk::ITovikDevice(Device.Get()), tvk::IJTagDevice(JTag.Get()));
          Panel->SetVisible();
          Panel->SetState_Controls();
        } catch (const tvk::Exception&) {
          if (Panel) DestroyPanel();
          Panel = nullptr;
        }
      }
      hostsim::PumpMessages();
      if (Panel && Project != TProject::None) SetProject();
      break;
  }
}

std::optional<std::string> PinsMachineUser::Judge(const TAction& a, bool ticked, long samplingsBefore, long batchesBefore,
                                                   long openBefore, bool failed,
                                                   const testsupport::RecordedDialogs& dialogs,
                                                   testsupport::TApplicationErrors& errors) {
  if (hostsim::SimScript::FindMessageBox()) return "a box left open";
  if (!failed) {
    if (!dialogs.All().empty()) return "a box with nothing failed: " + Narrow(dialogs.All().front().Text);
    if (!errors.Messages.empty()) return "an error with nothing failed: " + Narrow(errors.Messages.front());
    if (ticked && TickResult != S_OK) return "the tick answered failure with nothing failed";
  }
  // A close the host refused is owed, and made before the next batch opens.
  if (!failed && Model->OpenBatches() != 0 && (Model->Batches() != batchesBefore || openBefore == 0))
    return "the data model's batch left open";
  if (!Panel) return "no panel";
  tvk::THardDevicePinsPanel& p = *Panel;
  // The device is sampled by a tick of the running timer or by Update, once.
  const long sampled = JTag->Samplings() - samplingsBefore;
  const bool mayScan = (a.Kind == TKind::Tick && ticked) || a.Kind == TKind::Update;
  if (sampled > (mayScan ? 1 : 0)) return "the device sampled " + std::to_string(sampled) + " times";

  const bool live = p.CheckBox_ScanPins->Checked();
  const auto switchedOn = [&](int pin) {
    tvk::TdxTreeListNode* row = ShownRow(pin);
    return row && p.PinColumn_LiveUpdate->GetNodeText(row) == L"True";
  };
  // A scan that ran with nothing failed: every switched-on row shows its pin's value.
  const bool scanned = !failed && sampled == 1;
  if (scanned)
    for (int pin = 0; pin < kLivePins; ++pin)
      if (switchedOn(pin)) {
        const std::wstring shownValue = p.PinColumn_Value->GetNodeText(ShownRow(pin));
        if (shownValue != std::to_wstring(Values[std::size_t(pin)]))
          return "pin " + Narrow(kNumbers[pin]) + " shows \"" + Narrow(shownValue) + "\", its value is " +
                 std::to_string(Values[std::size_t(pin)]);
      }

  // The documents: an object whose pins are not updated shows nothing; after
  // a scan, one whose pins are shows their value.
  // The FPGA sheet's objects are linked through the FPGA project, the board's
  // net through the board component the combo shows, whichever project.
  const bool sheetLinked = Project == TProject::Fpga;
  const bool boardLinked = !p.ComboBox_PCBComponent->Text().empty();
  // "Update" with Live Update unticked is one cycle: what it wrote stays
  // until the update stops (a pin off, the box ticked and unticked, another
  // project, the panel closed); a click on the box that failed left it as it was.
  if (live || (a.Kind == TKind::LiveBox && !failed) || ProjectChanged || a.Kind == TKind::Reopen) OneCycle = false;
  if (a.Kind == TKind::Update && sampled == 1 && !live) OneCycle = true;
  bool pcb = false;
  const auto updated = [&](int pin) { return (live || OneCycle) && (pcb ? boardLinked : sheetLinked) && switchedOn(pin); };
  struct TObject {
    const char* Name;
    hostsim::SimLiveObject* Object;
    std::vector<int> Pins;
    bool Pcb;
  };
  const std::vector<TObject> objects = {
      {"LED0's pin", LedPin, {pin12}, false},   {"LED0's wire", LedWire, {pin12}, false},
      {"CLK's pin", ClkPin, {pin40}, false},    {"the bus's wire", BusWire, {pinD0, pinD1, pinD2, pinD3}, false},
      {"D0's pin", BitPins[0], {pinD0}, false}, {"D1's pin", BitPins[1], {pinD1}, false},
      {"D2's pin", BitPins[2], {pinD2}, false}, {"D3's pin", BitPins[3], {pinD3}, false},
      {"the board's net", BoardLed, {pin12}, true}};
  const bool documentsDue = scanned && !p.RebuildRequired && !failed;
  for (const TObject& o : objects) {
    pcb = o.Pcb;
    const std::wstring last = o.Object->Writes.empty() ? (o.Pcb ? L"0" : L"") : o.Object->Writes.back();
    const bool any = std::any_of(o.Pins.begin(), o.Pins.end(), updated);
    if (!any && !failed && last != (o.Pcb ? L"0" : L""))
      return std::string(o.Name) + " keeps \"" + Narrow(last) + "\" with none of its pins updated";
    if (!any || !documentsDue) continue;
    std::wstring expected;
    if (o.Pcb) {
      expected = Values[pin12] == 1 ? L"2" : L"1";
    } else if (o.Pins.size() > 1 || (o.Pins[0] >= pinD0)) {
      unsigned bus = 0;
      for (int pin : o.Pins)
        if (updated(pin) && Values[std::size_t(pin)] != 0) bus |= 1u << unsigned(pin - pinD0);
      expected = Hex4(bus);
    } else {
      expected = std::to_wstring(Values[std::size_t(o.Pins[0])]);
    }
    if (last != expected)
      return std::string(o.Name) + " shows \"" + Narrow(last) + "\" after a scan, \"" + Narrow(expected) + "\" expected";
  }
  return std::nullopt;
}

std::optional<TFinding> PinsMachineUser::Play(const std::vector<TAction>& actions) {
  Log = std::getenv("TVK_MACHINE_USER_LOG") != nullptr;
  if (Panel) DestroyPanel();
  Panel = nullptr;
  for (hostsim::SimLiveObject* o : {LedPin, LedWire, ClkPin, BusWire, BoardLed, BitPins[0], BitPins[1], BitPins[2], BitPins[3]})
    o->Writes.clear();
  Values.assign(kLivePins, 0);
  Sample(Values);
  Project = TProject::Fpga;
  OneCycle = false;
  MakePanel();
  std::optional<TFinding> finding;
  for (std::size_t k = 0; k < actions.size() && !finding; ++k) {
    const TAction& a = actions[k];
    if (Log) std::printf("  [%zu] %s\n", k, a.Text().c_str());
    testsupport::RecordedDialogs dialogs;
    testsupport::TApplicationErrors errors;
    const long samplings = JTag->Samplings(), batches = Model->Batches(), open = Model->OpenBatches();
    const std::uint64_t failures = hostsim::FailedHostCalls();
    Ticked = false;
    ProjectChanged = false;
    TickResult = S_OK;
    if (Log && a.FailAt) hostsim::RecordHostCalls(true);
    if (a.FailAt) hostsim::FailHostCall(hostsim::HostCallCount() + a.FailAt, a.Raise ? hostsim::HostFault::Raise : hostsim::HostFault::Error);
    try {
      Do(a);
    } catch (const tvk::Exception& e) {
      finding = TFinding{k, "an exception reached the user: " + Narrow(e.Message())};
    } catch (const std::exception& e) {
      finding = TFinding{k, std::string("an exception reached the user: ") + e.what()};
    }
    hostsim::FailHostCall(0, hostsim::HostFault::None);
    if (Log && a.FailAt) {
      const std::vector<DISPID>& calls = hostsim::RecordedHostCalls();
      std::printf("    host call %u of %zu: %ld\n", a.FailAt, calls.size(), a.FailAt <= calls.size() ? long(calls[a.FailAt - 1]) : -1L);
      hostsim::RecordHostCalls(false);
    }
    if (finding) break;
    const bool failed = hostsim::FailedHostCalls() != failures;
    if (std::optional<std::string> untrue = Judge(a, Ticked, samplings, batches, open, failed, dialogs, errors)) finding = TFinding{k, *untrue};
  }
  return finding;
}

void PinsMachineUser::PlaySeed(std::uint64_t seed, std::size_t count, std::size_t& clean) {
  const bool found = machine_user_runner::PlayAndShrink(
      "pins", "TVK_PINS_USER_REPLAY", seed, DrawSequence(seed, count),
      [this](const std::vector<TAction>& actions) { return Play(actions); }, clean, 80);
  if (!found) return;
  if (Panel) DestroyPanel();
  Panel = nullptr;
  MakePanel();
}

constexpr std::uint64_t kSuiteSeeds[] = {1, 2, 3};
constexpr std::size_t kSuiteActions = 20;

TEST_F(PinsMachineUser, FixedSeedsOverThePinStatePanelPlayClean) {
  std::size_t clean = 0;
  for (std::uint64_t seed : kSuiteSeeds) PlaySeed(seed, kSuiteActions, clean);
  std::printf("%zu actions played clean\n", clean);
}

// The long run: TVK_MACHINE_USER_SEEDS=first:count, TVK_MACHINE_USER_ACTIONS.
TEST_F(PinsMachineUser, DISABLED_LongRun) {
  machine_user_runner::LongRun([this](std::uint64_t seed, std::size_t count, std::size_t& clean) { PlaySeed(seed, count, clean); });
}

// TVK_PINS_USER_REPLAY=seed:count:i,j,k plays actions i, j, k of the seed's sequence.
TEST_F(PinsMachineUser, DISABLED_Replay) {
  machine_user_runner::Replay("TVK_PINS_USER_REPLAY", DrawSequence, [this](const std::vector<TAction>& actions) { return Play(actions); });
}

}  // namespace pins_machine_user
