// The flash memory utility dialog's jobs when something goes wrong part way:
// one host call failing (a fault of the host's JTAG port or of its objects),
// or the user stopping the job by Escape or by a click on Abort while a
// command of the writer's program runs. A script plays the user through
// windows alone over the loaded module, on the simulated board with the
// external CFI NOR, and on the larger chips: one of 512 KB in 2 KB pages and
// one whose sectors are of three sizes.
//
// Each job is first played whole, to learn the host calls and writer
// commands it makes; then once for each point picked, with the failure or
// the stop at that point, and asked again at once. Judged by the chip and
// the screen:
//  - no box states something of the flash that is not so; a job that did
//    not run to its end says so, unless the chip holds what its end would;
//  - nothing outside what the job names is changed (the bytes "preserve"
//    keeps included); what it names holds the old bytes, erased ones or its
//    own;
//  - target RAM is put back, the core is left halted, and the jobs are
//    enabled;
//  - the same job asked again runs to its end and tells the truth.
//
// The default run picks a handful of points of each job; the long run
// (FlashJobSweep*.DISABLED_*, CTest label "long") picks some 300 host calls
// of the NOR's blank check and CFI query, and every writer command of each
// job on the larger chips, stopped both ways, and loses the link to the chip
// for good at points of a program's install.
#include "HostExports.h"
#include "ModuleCalls.h"
#include "SimDeviceLink.h"
#include "SimFlashProgrammer.h"
#include "SimHost.h"
#include "SimInput.h"
#include "SimScript.h"
#include "support/FlashDialogHistory.h"
#include "support/HexFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <commctrl.h>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace flash_job_sweep {

using hostsim::CallModule;
namespace served = hostsim::served;

constexpr std::uint32_t kNor = 0x10000000, kSram = 0x20000000, kRamSpan = 0x5000;
// The writers' command and result blocks: left as their last command left them.
constexpr std::uint32_t kChipBlock = 0x400, kChipBlockSize = 0x40, kNorBlock = 0x900, kNorBlockSize = 0x34;

bool Shown(const wchar_t* component) {
  const HWND window = hostsim::SimScript::FindControl(component);
  return window && IsWindowVisible(window);
}
// Abort shows from the job's start; the bar goes last, once the program is out.
bool JobEnded() { return !Shown(L"buttonAbort") && !Shown(L"progressMainProgressBar"); }

std::wstring SystemFolder() {
  wchar_t folder[MAX_PATH + 1] = {};
  GetFullPathNameW(HOSTSIM_SYSTEM_DIR, MAX_PATH + 1, folder, nullptr);
  return folder;
}

std::string Narrow(const std::wstring& text) {
  std::string s;
  for (wchar_t c : text) s += c == L'\r' ? ' ' : c == L'\n' ? '|' : char(c);
  return s;
}
std::string Join(const std::vector<std::wstring>& texts) {
  std::string s;
  for (const std::wstring& t : texts) s += "[" + Narrow(t) + "] ";
  return s;
}

// Count bytes, no two pages alike, from Seed.
std::vector<std::uint8_t> Pattern(std::size_t count, unsigned seed) {
  std::vector<std::uint8_t> bytes(count);
  for (std::size_t k = 0; k < count; ++k) bytes[k] = std::uint8_t(seed + k * 7 + k / 253);
  return bytes;
}

// Where Found, read from At, first differs from Wanted ("" where it does not).
std::string FirstDifference(std::uint32_t at, const std::vector<std::uint8_t>& wanted, const std::vector<std::uint8_t>& found) {
  if (found.size() != wanted.size()) return "the flash was not read";
  const auto k = std::size_t(std::mismatch(wanted.begin(), wanted.end(), found.begin()).first - wanted.begin());
  if (k == wanted.size()) return "";
  char text[64];
  std::snprintf(text, sizeof text, "0x%08X holds 0x%02X, not 0x%02X", unsigned(at + k), unsigned(found[k]), unsigned(wanted[k]));
  return text;
}

// The report of a CFI query, as a box's place in the list of what showed.
constexpr wchar_t kReport[] = L"<the query's report>";

// One job of the dialog, over a region of flash the test watches.
struct Job {
  std::string Name;
  std::function<void(hostsim::SimScript&)> Setup;  // fields and boxes, before the click
  const wchar_t* Button;
  std::uint32_t At = 0, Size = 0;              // the region watched
  std::vector<std::uint8_t> Old;               // what it holds first
  std::vector<std::uint8_t> Done;              // what it holds once the job ran whole
  std::uint32_t NamedFrom = 0, NamedTo = 0;    // what the job may change: [From, To)
  std::vector<std::wstring> DoneBoxes;         // of the job run whole, its confirmation first
  std::vector<std::wstring> Untrue;            // what no box of it may say, wherever it stops
  bool Nor = false;                            // the NOR queried first
  bool Confirms = false;                       // the first box asks to go on
};

// What one play showed and left.
struct Played {
  std::vector<std::wstring> Boxes, AgainBoxes;
  std::vector<std::uint8_t> Region, RegionAgain;
  std::string Leftovers;  // RAM, core or dialog not as before; empty when they are
  std::uint64_t HostCalls = 0;
  std::vector<std::uint32_t> Commands;  // the writer's commands, in order
  bool Scripted = true;                 // the script played to its end
};

class FlashJobSweep : public ::testing::Test {
protected:
  FlashJobSweep(const hostsim::SimChipConfig& config, hostsim::SimFlashLayout layout)
      : Board(hostsim::SimBoard::Stm32F103BehindBypass(config)), Flash(Board->Chip(), std::move(layout)) {
    // Judged by the chip: a log of every host call over a sweep's plays
    // outgrew the 32-bit build's memory.
    Board->SetLogging(false);
  }
  FlashJobSweep()
      : FlashJobSweep(hostsim::SimChipConfig::Stm32F103(), hostsim::SimFlashLayout::Stm32F10x(128 * 1024).WithCfiFlash()) {}

  static void SetUpTestSuite() { FModule = new hostsim::LoadedModule(TVK_MODULE_PATH); }
  static void TearDownTestSuite() {
    delete FModule;
    FModule = nullptr;
  }
  void SetUp() override {
    testsupport::ForgetFlashDialogHistory();
    ASSERT_TRUE(FModule->Ready());
    const std::int32_t kind = FModule->FindKind(Device());
    ASSERT_LE(0, kind);
    Chip().PowerOnReset();
    Driver = FModule->Driver(kind);
    ASSERT_NE(nullptr, Driver);
    ASSERT_EQ(true, CallModule(Driver, served::Driver_SetTovikDevice, {hostsim::ArgObject(Board->DeviceDispatch())}).Bool());
    ASSERT_TRUE(hostsim::SetDriverManagerDevice(SystemFolder(), Device(), Board->DeviceDispatch()));
    ASSERT_EQ(S_OK, CallModule(Driver, served::Driver_PauseProcessor).Result);
    ASSERT_TRUE(Chip().Halted());
  }
  void TearDown() override {
    hostsim::FailHostCall(0, hostsim::HostFault::None);
    hostsim::SetDriverManagerDevice(SystemFolder(), Device(), nullptr);
    if (Driver) CallModule(Driver, served::Driver_SetTovikDevice, {hostsim::ArgObject(nullptr)});
    testsupport::ForgetFlashDialogHistory();
  }
  hostsim::SimCortexM3& Chip() { return Board->Chip(); }
  const std::wstring& Device() { return Board->Chip().Config().DeviceName; }
  std::vector<std::uint8_t> OnChip(std::uint32_t address, std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    Chip().Peek(address, bytes);
    return bytes;
  }
  static std::vector<std::uint8_t> Ram() {
    std::vector<std::uint8_t> ram(kRamSpan);
    for (std::size_t k = 0; k < ram.size(); ++k) ram[k] = std::uint8_t(k * 13 + 5);
    return ram;
  }
  // RAM, the core and the dialog's jobs as before the job: what is not.
  std::string Leftovers() {
    std::string found;
    std::vector<std::uint8_t> now = OnChip(kSram, kRamSpan), ram = Ram();
    for (std::uint32_t k = 0; k < kRamSpan; ++k) {
      if ((k >= kChipBlock && k < kChipBlock + kChipBlockSize) || (k >= kNorBlock && k < kNorBlock + kNorBlockSize)) continue;
      if (now[k] != ram[k]) {
        found += "RAM at +" + std::to_string(k) + " not put back; ";
        break;
      }
    }
    // The writers reset the core to run their program: it ends halted.
    if (!Chip().Halted()) found += "core running; ";
    const HWND check = hostsim::SimScript::FindControl(L"ButtonBlankCheck");
    if (!check || !IsWindowEnabled(check)) found += "jobs disabled; ";
    return found;
  }

  // Answers each box with Enter (OK, Yes) and closes a query's report, noting
  // each, until the job has ended and nothing shows. A job runs for as long
  // as it takes, which a busy machine stretches: the wait gives up only once
  // nothing has moved (a box, a writer command begun, the progress bar) for
  // the script's bound (or runs past a safety bound), noting what showed last.
  void Settle(hostsim::SimScript& script, std::vector<std::wstring>& seen) {
    auto quiet = std::make_shared<int>(0);
    auto answered = std::make_shared<HWND>(nullptr);
    auto last = std::make_shared<std::string>();
    auto began = std::make_shared<std::optional<std::chrono::steady_clock::time_point>>();
    script.Add(L"the job's end", [this, &seen, quiet, answered, last, began](hostsim::SimScript& s) {
      // However it moves, a job this sweep plays ends well within this.
      constexpr auto kSafety = std::chrono::minutes(30);
      if (!*began) *began = std::chrono::steady_clock::now();
      if (std::chrono::steady_clock::now() - **began > kSafety) {
        s.Fail(L"not done within 30 min at: the job's end, though it moved");
        return false;
      }
      if (s.AnswerMessageBox(seen, *answered)) {
        *quiet = 0;
        s.Progressed();
        return false;
      }
      if (HWND report = hostsim::SimScript::FindWindowOf(L"Tree_CfiQuery")) {
        *quiet = 0;
        if (GetActiveWindow() == report && IsWindowEnabled(report) && *answered != report) {
          seen.push_back(kReport);
          *answered = report;
          s.Send(hostsim::input::Chord(VK_ESCAPE));
          s.Progressed();
        }
        return false;
      }
      if (!JobEnded()) {
        *quiet = 0;
        std::string now = Showing();
        if (now != *last) s.Progressed();
        *last = std::move(now);
        FLastSeen = *last;
        return false;
      }
      return ++*quiet > 20;
    });
  }
  // What the user and the simulated programmer show while a job runs.
  std::string Showing() {
    std::string d;
    const HWND abort = hostsim::SimScript::FindControl(L"buttonAbort");
    d += !abort || !IsWindowVisible(abort) ? "Abort hidden; " : IsWindowEnabled(abort) ? "Abort enabled; " : "Abort disabled; ";
    const HWND bar = hostsim::SimScript::FindControl(L"progressMainProgressBar");
    if (bar && IsWindowVisible(bar))
      d += "bar at " + std::to_string(SendMessageW(bar, PBM_GETPOS, 0, 0)) + " of " +
           std::to_string(SendMessageW(bar, PBM_GETRANGE, FALSE, 0)) + "; ";
    else
      d += "bar hidden; ";
    if (const HWND box = hostsim::SimScript::FindMessageBox()) {
      wchar_t caption[256] = {};
      GetWindowTextW(box, caption, 256);
      d += "box [" + Narrow(caption) + "]; ";
    }
    d += Chip().Halted() ? "core halted; " : "core running; ";
    if (Flash.SlowRunUnderWay()) d += "the slowed command under way; ";
    d += "commands begun: " + std::to_string(Flash.Commands().size());
    if (!Flash.Commands().empty()) d += ", the last " + std::to_string(Flash.Commands().back().Command);
    return d + "; ";
  }
  static hostsim::SimScript& QueryNor(hostsim::SimScript& script) {
    return script.Choose(L"FlashDeviceDropDownList", L"CFI Flash Device")
        .Paste(L"EditFlashBaseAddress", L"0x10000000")
        .Click(L"ButtonCfiQuery")
        .Click(L"buttonClose", L"Tree_CfiQuery")
        .WaitFor(L"the query's end", JobEnded);
  }

  // The job played once: Arm just before its click (a failure armed or a
  // command slowed), Interrupt after it (the user's stop, noting the boxes it
  // answers); Again: the same job asked once more with nothing armed.
  using Interrupt = std::function<void(hostsim::SimScript&, std::vector<std::wstring>&)>;
  static void Uninterrupted(hostsim::SimScript&, std::vector<std::wstring>&) {}
  Played Play(const Job& job, const std::function<void()>& arm, const Interrupt& interrupt, bool again) {
    Played played;
    testsupport::ForgetFlashDialogHistory();
    Chip().Load(job.At, job.Old);
    Chip().Load(kSram, Ram());
    std::uint64_t calls = 0;
    hostsim::SimScript script(std::chrono::seconds(120));
    FLastSeen.clear();
    if (job.Nor) QueryNor(script);
    job.Setup(script);
    script.Do([&] {
      Flash.ClearCommands();
      calls = hostsim::HostCallCount();
      arm();
    });
    script.Click(job.Button);
    interrupt(script, played.Boxes);
    Settle(script, played.Boxes);
    script.Do([&] {
      played.HostCalls = hostsim::HostCallCount() - calls;
      hostsim::FailHostCall(0, hostsim::HostFault::None);
      for (const hostsim::SimRemoteCommand& c : Flash.Commands()) played.Commands.push_back(c.Command);
      Flash.ClearFaults();
      played.Region = OnChip(job.At, job.Size);
      played.Leftovers = Leftovers();
    });
    if (again) {
      script.Click(job.Button);
      Settle(script, played.AgainBoxes);
      script.Do([&] {
        played.RegionAgain = OnChip(job.At, job.Size);
        const std::string left = Leftovers();
        if (!left.empty()) played.Leftovers += "again: " + left;
      });
    }
    script.Click(L"buttonClose");
    auto link = hostsim::SimRef<hostsim::SimDeviceLink>::Adopt(new hostsim::SimDeviceLink(Device()));
    script.Start();
    CallModule(Driver, served::Driver_ShowFlashMemoryUtilityDialog, {hostsim::ArgObject(link.Get())});
    played.Scripted = script.Finished() && !script.Failed();
    if (!played.Scripted) played.Leftovers += "script: " + Narrow(script.Failure()) + "; last seen: " + FLastSeen;
    hostsim::FailHostCall(0, hostsim::HostFault::None);
    Flash.ClearFaults();
    return played;
  }

  // What is wrong with a play that failed (HostFailure) or was stopped part
  // way; empty: nothing.
  static std::string Judge(const Job& job, const Played& p, bool hostFailure) {
    // A play the script could not carry out shows nothing of the job.
    if (!p.Scripted) return "not played: " + p.Leftovers;
    std::string wrong = p.Leftovers;
    // A host call failing while the program is taken out leaves the RAM under
    // it owed, put back by the next removal that reaches the chip (the job
    // asked again); the user is told.
    const std::string ram = "RAM at +";
    if (const std::size_t at = wrong.find(ram); at == 0 && hostFailure &&
        std::any_of(p.Boxes.begin(), p.Boxes.end(), [](const std::wstring& box) {
          return box.starts_with(L"Removing the flash program failed");
        }))
      wrong.erase(0, wrong.find("; ") + 2);
    for (std::size_t k = 0; k < p.Region.size() && k < job.Old.size(); ++k) {
      const std::uint32_t address = job.At + std::uint32_t(k);
      const std::uint8_t b = p.Region[k];
      const bool named = address >= job.NamedFrom && address < job.NamedTo;
      if (named ? (b != job.Old[k] && b != 0xFF && b != job.Done[k]) : b != job.Old[k]) {
        char text[96];
        std::snprintf(text, sizeof text, "0x%08X holds 0x%02X (old 0x%02X)%s; ", unsigned(address), unsigned(b),
                      unsigned(job.Old[k]), named ? "" : ", outside what the job names");
        wrong += text;
        break;
      }
    }
    if (p.Region.size() != job.Old.size()) wrong += "the flash was not read; ";
    for (const std::wstring& box : p.Boxes)
      for (const std::wstring& untrue : job.Untrue)
        if (box.find(untrue) != std::wstring::npos) wrong += "untrue: " + Narrow(box) + "; ";
    // Ended as the whole job ends (a stopped erase may end so: the user knows
    // it was stopped), the chip must hold what the whole job makes.
    if (hostFailure && p.Boxes == job.DoneBoxes && p.Region != job.Done) wrong += "ended as if whole; ";
    if (p.Boxes != job.DoneBoxes) {
      // The boxes of the job's end, beside its confirmation.
      const std::vector<std::wstring> results(job.DoneBoxes.begin() + (job.Confirms ? 1 : 0), job.DoneBoxes.end());
      bool failureSaid = false;
      for (std::size_t k = job.Confirms ? 1 : 0; k < p.Boxes.size(); ++k) {
        const bool result = std::find(results.begin(), results.end(), p.Boxes[k]) != results.end();
        failureSaid |= !result;
        // A stopped job states nothing of the flash it did not finish looking at.
        if (result && !hostFailure) wrong += "said after the stop: " + Narrow(p.Boxes[k]) + "; ";
      }
      if (hostFailure && !failureSaid) wrong += "the failure was not said; ";
    }
    if (p.AgainBoxes != job.DoneBoxes) wrong += "again: " + Join(p.AgainBoxes) + "; ";
    if (p.RegionAgain != job.Done) wrong += "again: " + FirstDifference(job.At, job.Done, p.RegionAgain) + "; ";
    return wrong;
  }

  // The host calls the sweep fails: a handful (the first two, the last two
  // and two between), or with Many also one in every 1/300 of the job's
  // calls (a job's calls run to tens of thousands: each in turn would take days).
  static std::vector<std::uint64_t> HostPicks(std::uint64_t calls, bool many) {
    std::vector<std::uint64_t> picks;
    if (many)
      for (std::uint64_t n = 3; n < calls; n += std::max<std::uint64_t>(1, calls / 300)) picks.push_back(n);
    for (std::uint64_t n : {std::uint64_t(1), std::uint64_t(2), calls / 3, 2 * calls / 3, calls - 1, calls})
      if (n >= 1 && n <= calls) picks.push_back(n);
    std::sort(picks.begin(), picks.end());
    picks.erase(std::unique(picks.begin(), picks.end()), picks.end());
    return picks;
  }

  // Each job: played whole (which must be right), then with each host call
  // picked failing once, then asked again.
  void SweepHostCalls(const std::vector<Job>& jobs, bool every) {
    for (const Job& job : jobs) {
      SCOPED_TRACE(job.Name);
      const Played whole = Play(job, [] {}, Uninterrupted, false);
      ASSERT_EQ(job.DoneBoxes, whole.Boxes) << Join(whole.Boxes);
      ASSERT_EQ("", FirstDifference(job.At, job.Done, whole.Region)) << "the job run whole";
      ASSERT_EQ("", whole.Leftovers);
      ASSERT_LT(0u, whole.HostCalls);
      std::printf("  %s: %llu host calls\n", job.Name.c_str(), static_cast<unsigned long long>(whole.HostCalls));
      for (std::uint64_t pick : HostPicks(whole.HostCalls, every)) {
        const Played p = Play(job, [pick] { hostsim::FailHostCall(hostsim::HostCallCount() + pick, hostsim::HostFault::Error); },
                              Uninterrupted, true);
        EXPECT_EQ("", Judge(job, p, true)) << "host call " << pick << " of " << whole.HostCalls << " failing; boxes "
                                           << Join(p.Boxes);
      }
    }
  }

  // Each job: played whole, then stopped by Escape or a click on Abort while
  // a command picked runs slowly (its first, middle and last one, or every
  // one), then asked again.
  void SweepAborts(const std::vector<Job>& jobs, bool every) {
    for (const Job& job : jobs) {
      SCOPED_TRACE(job.Name);
      const Played whole = Play(job, [] {}, Uninterrupted, false);
      ASSERT_EQ(job.DoneBoxes, whole.Boxes) << Join(whole.Boxes);
      ASSERT_EQ("", FirstDifference(job.At, job.Done, whole.Region)) << "the job run whole";
      ASSERT_EQ("", whole.Leftovers);
      ASSERT_FALSE(whole.Commands.empty());
      std::vector<std::size_t> picks;
      if (every)
        for (std::size_t k = 0; k < whole.Commands.size(); ++k) picks.push_back(k);
      else
        picks = {0, whole.Commands.size() / 2, whole.Commands.size() - 1};
      for (std::size_t n = 0; n < picks.size(); ++n) {
        const std::size_t at = picks[n];
        const std::uint32_t command = whole.Commands[at];
        const unsigned occurrence = unsigned(std::count(whole.Commands.begin(), whole.Commands.begin() + std::ptrdiff_t(at) + 1, command));
        for (const bool button : {false, true}) {
          if (!every && button != (n % 2 == 1)) continue;
          const Played p = Play(
              job, [&] { Flash.SlowCommand(command, Flash.Runs(command) + occurrence, std::chrono::milliseconds(4000)); },
              [this, button, &job](hostsim::SimScript& s, std::vector<std::wstring>& boxes) {
                // The job asks first: no command runs until the user answers.
                if (job.Confirms) {
                  auto answered = std::make_shared<HWND>(nullptr);
                  s.Add(L"the job's confirmation", [&boxes, answered](hostsim::SimScript& script) {
                    if (*answered) return hostsim::SimScript::FindMessageBox() != *answered;
                    script.AnswerMessageBox(boxes, *answered);
                    return false;
                  });
                }
                s.WaitFor(L"the slowed command running", [this] { return Flash.SlowRunUnderWay(); });
                if (button)
                  s.Click(L"buttonAbort");
                else
                  s.Key(VK_ESCAPE);
              },
              true);
          EXPECT_EQ("", Judge(job, p, false)) << "command " << command << " #" << occurrence << " stopped by "
                                              << (button ? "Abort" : "Escape") << "; boxes " << Join(p.Boxes);
        }
      }
    }
  }

  static hostsim::LoadedModule* FModule;
  std::unique_ptr<hostsim::SimBoard> Board;
  hostsim::SimFlashProgrammer Flash;
  IDispatch* Driver = nullptr;  // the module's; it counts no references
  std::string FLastSeen;        // what the last look at a running job saw
};
hostsim::LoadedModule* FlashJobSweep::FModule = nullptr;

// ---- The link to the chip lost while the writer's program goes in

// Every host call failing from a point on (the link to the chip lost until
// the job has ended), at points through the end of the program's install:
// the failure is said, the flash keeps its bytes, and RAM the program
// borrowed is put back or a box says that taking the program out failed.
// Each play's job is asked again once the link is back. A play whose link
// stays lost waits out every failing step: in the long run.
TEST_F(FlashJobSweep, DISABLED_TheLinkLostWhileTheProgramGoesInLeavesNoRamUntold) {
  std::vector<std::uint8_t> old = Pattern(3 * 1024, 0x35);
  std::fill(old.begin() + 1024, old.begin() + 2048, std::uint8_t(0xFF));  // page 9 erased
  const Job job{"blank check of an erased page",
                [](hostsim::SimScript& s) { s.Paste(L"EditBlankCheckStart", L"9").Paste(L"EditBlankCheckEnd", L"9"); },
                L"ButtonBlankCheck", 0x08002000, 3 * 1024, old, old, 0, 0,
                {L"All valid sectors within the selected range are blank."}, {L"not blank"}};
  const Played whole = Play(job, [] {}, Uninterrupted, false);
  ASSERT_EQ(job.DoneBoxes, whole.Boxes) << Join(whole.Boxes);
  ASSERT_EQ("", whole.Leftovers);
  const auto lost = [&](std::uint64_t from) {
    const Played p = Play(job, [from] { hostsim::FailHostCallsFrom(hostsim::HostCallCount() + from, hostsim::HostFault::Error); },
                          Uninterrupted, true);
    SCOPED_TRACE(testing::Message() << "host calls lost from " << from << " of " << whole.HostCalls << "; boxes "
                                    << Join(p.Boxes));
    const bool left = p.Leftovers.starts_with("RAM at +");
    const bool told = std::any_of(p.Boxes.begin(), p.Boxes.end(), [](const std::wstring& box) {
      return box.starts_with(L"Removing the flash program failed");
    });
    EXPECT_TRUE(!left || told) << p.Leftovers;
    EXPECT_FALSE(p.Boxes.empty() || p.Boxes == job.DoneBoxes) << "the failure is said";
    EXPECT_TRUE(p.Region == job.Old) << "the flash keeps its bytes";
    EXPECT_TRUE(p.Scripted) << p.Leftovers;
    return left;
  };
  // A point at which losing the link leaves RAM changed (the program's
  // image going in; its install starts the job), next to one that does not.
  std::uint64_t clean = 1, changed = 1 + (whole.HostCalls - 1) / 2;
  ASSERT_FALSE(lost(clean));
  ASSERT_TRUE(lost(changed)) << "the link was lost while the program was in RAM";
  while (changed - clean > 1) {
    const std::uint64_t middle = clean + (changed - clean) / 2;
    (lost(middle) ? changed : clean) = middle;
  }
  for (std::uint64_t from : {changed + 1, changed + 8, changed + 64}) lost(from);
}

// ---- The external NOR's blank check and CFI query

class FlashJobSweepNor : public FlashJobSweep {
protected:
  static constexpr std::uint32_t kNorSector = 8 * 1024;
  std::vector<Job> Jobs() {
    std::vector<std::uint8_t> old = Pattern(3 * kNorSector, 0x35);
    std::fill(old.begin() + kNorSector, old.begin() + 2 * kNorSector, std::uint8_t(0xFF));  // sector 1 erased
    const auto check = [](const wchar_t* first, const wchar_t* last) {
      return [=](hostsim::SimScript& s) { s.Paste(L"EditBlankCheckStart", first).Paste(L"EditBlankCheckEnd", last); };
    };
    std::vector<Job> jobs;
    jobs.push_back({"NOR blank check of an erased sector", check(L"1", L"1"), L"ButtonBlankCheck", kNor,
                    3 * kNorSector, old, old, 0, 0, {L"All valid sectors within the selected range are blank."},
                    {L"not blank"}, true});
    jobs.push_back({"NOR blank check of a sector that holds data", check(L"0", L"0"), L"ButtonBlankCheck", kNor,
                    3 * kNorSector, old, old, 0, 0, {L"Sector [0] not blank!\r\nContinue checking ?"},
                    {L"are blank"}, true});
    // Asked again after a first query: one that fails keeps what that one found.
    jobs.push_back({"CFI query", [](hostsim::SimScript&) {}, L"ButtonCfiQuery", kNor, 3 * kNorSector, old, old, 0, 0,
                    {kReport}, {L"No CFI"}, true});
    return jobs;
  }
};

// A host call of the NOR's blank check and of the CFI query failing once:
// a handful here, some 300 a job in the long run.
TEST_F(FlashJobSweepNor, AHostCallFailingInABlankCheckOrAQueryIsSaidAndTheJobAgainIsRight) {
  SweepHostCalls(Jobs(), false);
}
TEST_F(FlashJobSweepNor, DISABLED_HostCallsFailingThroughoutABlankCheckOrAQuery) { SweepHostCalls(Jobs(), true); }

// ---- The larger chips: a download, with and without "preserve", an erase of
// an address range with "preserve", the whole device's erase and a verify.

class FlashJobSweepDevice : public FlashJobSweep {
protected:
  using FlashJobSweep::FlashJobSweep;
  ~FlashJobSweepDevice() override {
    for (const std::wstring& file : Files) DeleteFileW(file.c_str());
  }
  // Around File (at Address, in the Watch bytes from At): with Preserve,
  // "preserve" ticked and only the file named; without, the sectors it
  // touches, Erased = [From, To), are named and erased first.
  void Add(std::vector<Job>& jobs, const std::string& device, std::uint32_t at, std::uint32_t watch,
           std::uint32_t address, std::uint32_t eraseFrom, std::uint32_t eraseTo, bool preserve) {
    const std::vector<std::uint8_t> old = Pattern(watch, 0x21), file = Pattern(3 * 1024, 0x90);
    wchar_t name[64], target[16], last[16];
    std::swprintf(name, 64, L"tvk_sweep_%hs_%08X.hex", device.c_str(), unsigned(address));
    std::swprintf(target, 16, L"0x%08X", unsigned(address));
    std::swprintf(last, 16, L"0x%08X", unsigned(address + file.size() - 1));
    const std::wstring path = testsupport::WriteHexFile(name, address, file);
    Files.push_back(path);
    std::vector<std::uint8_t> written = old;
    if (!preserve) std::fill(written.begin() + (eraseFrom - at), written.begin() + (eraseTo - at), std::uint8_t(0xFF));
    std::copy(file.begin(), file.end(), written.begin() + (address - at));
    const std::uint32_t namedFrom = preserve ? address : eraseFrom, namedTo = preserve ? address + 3 * 1024 : eraseTo;
    const std::wstring t = target;
    jobs.push_back({device + (preserve ? " download with preserve" : " download"),
                    [=](hostsim::SimScript& s) {
                      s.Click(L"radioDownloadFile").Paste(L"EditFilename", path).Paste(L"editTargetAddress", t);
                      if (preserve) s.Click(L"CheckPreserveSectorData");
                      s.Click(L"CheckResetDeviceAfterLoad");
                    },
                    L"ButtonDownloadToFlash", at, watch, old, written, namedFrom, namedTo, {}, {L"identical"}});
    if (!preserve) return;
    jobs.push_back({device + " verify",
                    [=](hostsim::SimScript& s) {
                      s.Click(L"radioDownloadFile").Paste(L"EditFilename", path).Paste(L"editTargetAddress", t);
                    },
                    L"ButtonVerify", at, watch, written, written, 0, 0,
                    {L"Compared Bytes: 3072\r\nFile and Flash are identical"}, {L"differences"}});
    std::vector<std::uint8_t> erased = old;
    std::fill(erased.begin() + (address - at), erased.begin() + (address - at) + 3 * 1024, std::uint8_t(0xFF));
    const std::wstring l = last;
    jobs.push_back({device + " erase range with preserve",
                    [=](hostsim::SimScript& s) {
                      s.Paste(L"EditEraseStartAddress", t).Paste(L"EditEraseEndAddress", l).Click(L"CheckPreserveData");
                    },
                    L"ButtonEraseAddressRange", at, watch, old, erased, namedFrom, namedTo,
                    {L"Confirm erase address range:" + t + L" -> " + l + L" ?"}, {L"identical"}, false, true});
  }
  void AddEraseAll(std::vector<Job>& jobs, const std::string& device) {
    const std::uint32_t size = Chip().Config().FlashSize;
    jobs.push_back({device + " erase entire device", [](hostsim::SimScript&) {}, L"ButtonEraseEntireDevice", 0x08000000,
                    size, Pattern(size, 3), std::vector<std::uint8_t>(size, 0xFF), 0x08000000, 0x08000000 + size,
                    {L"Erase entire device ?"}, {L"identical"}, false, true});
  }
  // A download's place: the file at Address, the Watch bytes from At, the
  // sectors [EraseFrom, EraseTo) it touches.
  struct Download {
    std::uint32_t At, Watch, Address, EraseFrom, EraseTo;
  };
  // The device's job Index names: its download with "preserve", the other
  // without, then its erase of the whole chip (kDeviceJobs' order).
  std::vector<Job> DeviceJob(int index, const std::string& device, const Download& preserving, const Download& plain) {
    std::vector<Job> jobs;
    for (const auto& [d, preserve] : {std::pair{preserving, true}, std::pair{plain, false}})
      Add(jobs, device, d.At, d.Watch, d.Address, d.EraseFrom, d.EraseTo, preserve);
    AddEraseAll(jobs, device);
    return {jobs.at(std::size_t(index))};
  }
  std::vector<std::wstring> Files;
};

// Each device's jobs, in the order Jobs() makes them: one test each, so
// that they run apart.
constexpr const char* kDeviceJobs[] = {"DownloadWithPreserve", "Verify", "EraseRangeWithPreserve", "Download",
                                       "EraseEntireDevice"};
std::string DeviceJobName(const ::testing::TestParamInfo<int>& info) { return kDeviceJobs[info.param]; }

// 512 KB in 2 KB pages: a file over two of the last three pages (the
// chip's last page, past the file's end, keeps its bytes).
class FlashJobSweepHighDensity : public FlashJobSweepDevice, public ::testing::WithParamInterface<int> {
protected:
  FlashJobSweepHighDensity()
      : FlashJobSweepDevice(hostsim::SimChipConfig::Stm32F103ZE(), hostsim::SimFlashLayout::Stm32F10x(512 * 1024)) {}
  std::vector<Job> Jobs() {
    return DeviceJob(GetParam(), "F103ZE", {0x0807E000, 0x2000, 0x0807E810, 0x0807E800, 0x08080000},
                     {0x0807E000, 0x2000, 0x0807E810, 0x0807E800, 0x0807F800});
  }
};

// Four sectors of 16 KB, one of 64 KB, then 128 KB: a file across sectors 0
// and 1 with "preserve", and one across sectors 3 (16 KB) and 4 (64 KB).
class FlashJobSweepMixedSectors : public FlashJobSweepDevice, public ::testing::WithParamInterface<int> {
protected:
  FlashJobSweepMixedSectors()
      : FlashJobSweepDevice(hostsim::SimChipConfig::Stm32F207(), hostsim::SimFlashLayout::Stm32F2xx(1024 * 1024)) {}
  std::vector<Job> Jobs() {
    return DeviceJob(GetParam(), "F207", {0x08000000, 0xC000, 0x08003E10, 0x08000000, 0x08008000},
                     {0x08008000, 0x19000, 0x0800FA00, 0x0800C000, 0x08020000});
  }
};

// In the long run: each job's few stops take from 15 s to a minute and a
// half, its host calls failing minutes (a download makes up to 875,000).
TEST_P(FlashJobSweepHighDensity, DISABLED_AJobStoppedAtEachStepKeepsWhatItMustAndSaysNothingUntrue) { SweepAborts(Jobs(), false); }
TEST_P(FlashJobSweepHighDensity, DISABLED_AHostCallFailingInAJobIsSaidAndTheJobAgainIsRight) { SweepHostCalls(Jobs(), false); }
TEST_P(FlashJobSweepHighDensity, DISABLED_AJobStoppedAtEveryStep) { SweepAborts(Jobs(), true); }
TEST_P(FlashJobSweepMixedSectors, DISABLED_AJobStoppedAtEachStepKeepsWhatItMustAndSaysNothingUntrue) { SweepAborts(Jobs(), false); }
TEST_P(FlashJobSweepMixedSectors, DISABLED_AHostCallFailingInAJobIsSaidAndTheJobAgainIsRight) { SweepHostCalls(Jobs(), false); }
TEST_P(FlashJobSweepMixedSectors, DISABLED_AJobStoppedAtEveryStep) { SweepAborts(Jobs(), true); }
INSTANTIATE_TEST_SUITE_P(Jobs, FlashJobSweepHighDensity, ::testing::Range(0, int(std::size(kDeviceJobs))), DeviceJobName);
INSTANTIATE_TEST_SUITE_P(Jobs, FlashJobSweepMixedSectors, ::testing::Range(0, int(std::size(kDeviceJobs))), DeviceJobName);

}  // namespace flash_job_sweep
