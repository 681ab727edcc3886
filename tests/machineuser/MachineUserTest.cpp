// A machine user of the flash memory utility dialog and its CFI query: a
// seeded random sequence of a user's actions, played through the input queue
// over the loaded module's dialog on the simulated board (the chip's own
// flash and the board's CFI NOR), with the simulator's faults and failing
// host calls mixed in. After every action an oracle states the truth from the
// simulator alone: every box the dialog shows is true of the chip when it is
// shown, the flash changed only as the user's files and erases say, target
// RAM is as it was, the debugger touched no flash outside what was named (the
// chip's bus log), and the dialog is idle again with no box open. A failing
// sequence prints its seed and is shrunk to the shortest prefix that fails.
#include "MachineUserRunner.h"
#include "ModuleCalls.h"
#include "HostExports.h"
#include "SimDeviceLink.h"
#include "SimFlashProgrammer.h"
#include "SimHost.h"
#include "SimInput.h"
#include "SimScript.h"
#include "support/FlashDialogHistory.h"
#include "images/ImageTestSupport.h"
#include "support/HexFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace machine_user {

using hostsim::CallModule;
namespace served = hostsim::served;

constexpr std::uint32_t kFlash = 0x08000000, kPage = 0x400, kNor = 0x10000000, kNowhere = 0x14000000;
// The target RAM each writer borrows while its program runs (offsets in SRAM):
// the program, its command and result blocks, its data area.
struct TRamArea {
  std::uint32_t From = 0, To = 0;
};
constexpr TRamArea kOnChipAreas[] = {{0x000, 0x400}, {0x400, 0x434}, {0x434, 0x634}};
constexpr TRamArea kNorAreas[] = {{0x000, 0x900}, {0x900, 0x940}, {0x940, 0xD40}};
constexpr std::uint8_t kErased = 0xFF;
// The stand-in programs' commands (hostsim/SimFlashProgrammer.cpp).
constexpr std::uint32_t kCopyToFlash = 51, kEraseSector = 52, kBlankCheckSector = 53, kCompare = 56, kEraseDevice = 58;
constexpr wchar_t kOnChipWriter[] = L"STM32F10X Flash Memory", kCfiWriter[] = L"CFI Flash Device";

// A flash as its writer numbers it: sectors from 0, in address order.
struct TRegion {
  std::uint32_t Base = 0;
  std::vector<std::uint32_t> Starts;  // each sector's, and the end after the last

  TRegion() = default;
  TRegion(std::uint32_t base, const std::vector<std::uint32_t>& sizes) : Base(base), Starts{base} {
    for (std::uint32_t size : sizes) Starts.push_back(Starts.back() + size);
  }
  int Count() const { return int(Starts.size()) - 1; }
  std::uint32_t Size() const { return Starts.back() - Base; }
  std::uint32_t Start(int sector) const { return Starts[std::size_t(sector)]; }
  std::uint32_t End(int sector) const { return Starts[std::size_t(sector) + 1]; }
  std::uint32_t SizeOf(int sector) const { return End(sector) - Start(sector); }
  int SectorOf(std::uint32_t address) const {
    const auto after = std::upper_bound(Starts.begin(), Starts.end(), address);
    return std::clamp(int(after - Starts.begin()) - 1, 0, Count() - 1);
  }
  bool Holds(std::uint32_t address) const { return address >= Base && address - Base < Size(); }
};

TRegion OnChipRegion(std::uint32_t size) { return {kFlash, std::vector<std::uint32_t>(size / kPage, kPage)}; }
TRegion NorRegion() {
  std::vector<std::uint32_t> sizes(8, 8 * 1024);
  sizes.insert(sizes.end(), 63, 64 * 1024);
  return {kNor, sizes};
}

using TDice = machine_user_runner::TSeededDice<0x243F6A8885A308D3ull>;

enum class TKind { Download, Verify, EraseSectors, EraseRange, BlankCheck, EraseDevice, UseNor, UseOnChip, QueryNowhere, Reopen };
enum class TStop { None, Escape, AbortButton };
enum class TFault { None, WriterStatus, SlowCommand, DeadPort, HostCall };
// Before an action the user may first edit the base address or the size of
// the flash (the field as the dialog shows it): a bad text typed or pasted
// and the field left (one box, nothing done), then the text put back; or the
// text typed with a slip that Backspace takes out again (no box).
enum class TSettingsEdit { None, BadTyped, BadPasted, Slip, Emptied };

// What the user does, drawn before the run; sectors and places are taken in
// the flash of the writer the dialog shows when the action begins.
struct TAction {
  TKind Kind = TKind::Reopen;
  unsigned First = 0, Span = 0;                // sectors: the first (modulo the count), and how many more
  unsigned Offset = 0, Length = 0, Pattern = 0;  // a file's place in its sector, its bytes
  unsigned Blocks = 1, Gap = 0, Second = 0;      // a file of two blocks: how far apart, the second's length
  bool Elf = false;                            // the file as a little-endian ELF program, else Intel HEX
  TSettingsEdit Settings = TSettingsEdit::None;
  bool SizeField = false;                      // the settings edited: the size, else the base address
  unsigned BadText = 0;                        // which bad text
  bool PutBackByBackspace = false;             // the refused text deleted with Backspace, else selected and replaced
  unsigned RangeFrom = 0, RangeTo = 0;         // an address range's ends in its sectors
  bool Paste = false;                          // fields pasted rather than typed
  bool Answer = true;                          // OK to the job's question
  unsigned Continue = ~0u;                     // bit k: OK to the k-th "not blank, continue?"
  bool Verify = false, Preserve = false, Reset = false;
  TStop Stop = TStop::None;
  unsigned StopTicks = 0;
  TFault Fault = TFault::None;
  unsigned FaultAt = 0, FaultStatus = 0;
  bool ContinuePastChunkError = false;
  // A failing host call counted from the end of each writer command (the
  // last one's: the result read and the program's removal), else from the click.
  bool AfterCommand = false;
  unsigned AfterCommandAt = 0;

  std::string Text() const;
};

std::string TAction::Text() const {
  static const char* const kinds[] = {"download", "verify", "erase sectors", "erase range", "blank check",
                                      "erase device", "use the NOR (query)", "use on-chip", "query nowhere", "reopen"};
  static const char* const faults[] = {"", " +writer status", " +slow command", " +dead port", " +host call"};
  static const char* const edits[] = {"", " settings:bad-typed", " settings:bad-pasted", " settings:slip", " settings:emptied"};
  char text[400];
  std::snprintf(text, sizeof text,
                "%s first=%u span=%u off=%u len=%u pat=%u blocks=%u gap=%u second=%u%s range=%u..%u %s%s%s%s%s answer=%s cont=%x "
                "stop=%s@%u%s@%u/%u%s%s%s%s%s",
                kinds[int(Kind)], First, Span, Offset, Length, Pattern, Blocks, Gap, Second, Elf ? " elf" : "", RangeFrom,
                RangeTo, Paste ? "pasted" : "typed",
                Verify ? " verify" : "", Preserve ? " preserve" : "", Reset ? " reset" : "", "",
                Answer ? "OK" : "Cancel", Continue,
                Stop == TStop::None ? "none" : Stop == TStop::Escape ? "Escape" : "Abort", StopTicks,
                faults[int(Fault)], FaultAt, FaultStatus,
                Fault == TFault::HostCall && AfterCommand ? (" after a command +" + std::to_string(AfterCommandAt)).c_str() : "",
                ContinuePastChunkError ? " OK-past-chunk-error" : "",
                edits[int(Settings)], Settings == TSettingsEdit::None ? "" : SizeField ? "(size)" : "(base)",
                Settings == TSettingsEdit::None ? "" : PutBackByBackspace ? " back:Backspace" : " back:selected");
  return text;
}

// Shapes of action that meet faults already known and being mended beside
// this runner (none now); the fixed seeds of the suite's run draw none of
// them, the long run draws them all.
enum class TKnownFault {};
struct TMix {
  std::set<TKnownFault> Excluded;
  bool Excludes(TKnownFault f) const { return Excluded.count(f) != 0; }
};
const TMix kSuiteMix{};
const TMix kFullMix{};

// The mix leaves out the shapes of the known faults it names (none now).
TAction DrawAction(TDice& dice, const TMix&) {
  static const std::pair<TKind, unsigned> weights[] = {
      {TKind::Download, 24}, {TKind::Verify, 12},     {TKind::EraseSectors, 12}, {TKind::EraseRange, 10},
      {TKind::BlankCheck, 14}, {TKind::EraseDevice, 3}, {TKind::UseNor, 8},      {TKind::UseOnChip, 7},
      {TKind::QueryNowhere, 3}, {TKind::Reopen, 4}};
  TAction a;
  a.Kind = machine_user_runner::Weighted(dice, weights);
  a.First = dice.Below(1 << 16);
  a.Span = dice.Chance(60) ? 0 : dice.Below(4);
  a.Offset = dice.Below(1 << 16) & ~3u;
  a.Length = 4 + (dice.Below(3072) & ~3u);
  a.Pattern = dice.Below(256);
  a.RangeFrom = dice.Below(1 << 16);
  a.RangeTo = dice.Below(1 << 16);
  a.Paste = dice.Chance(40);
  a.Answer = dice.Chance(85);
  a.Continue = unsigned(dice.Next()) | unsigned(dice.Next());  // mostly OK
  a.Verify = dice.Chance(50);
  a.Preserve = dice.Chance(35);
  a.Reset = dice.Chance(30);
  const bool job = a.Kind == TKind::Download || a.Kind == TKind::Verify || a.Kind == TKind::EraseSectors ||
                   a.Kind == TKind::EraseRange || a.Kind == TKind::BlankCheck || a.Kind == TKind::EraseDevice ||
                   a.Kind == TKind::UseNor;
  if (job && dice.Chance(22)) {
    a.Stop = dice.Chance(50) ? TStop::Escape : TStop::AbortButton;
    a.StopTicks = dice.Below(12);
  }
  if (job && a.Kind != TKind::UseNor) {
    const unsigned f = dice.Below(100);
    a.Fault = f < 70 ? TFault::None : f < 78 ? TFault::WriterStatus : f < 86 ? TFault::SlowCommand
                                                  : f < 93 ? TFault::HostCall : TFault::DeadPort;
    a.FaultAt = 1 + dice.Below(60);
    static const unsigned statuses[] = {2, 8, 12};
    a.FaultStatus = statuses[dice.Below(3)];
    a.ContinuePastChunkError = dice.Chance(50);
    // A blank check's own "not blank" answer is the writer's word, not a failure.
    if (a.Kind == TKind::BlankCheck && a.FaultStatus == 8) a.FaultStatus = 12;
  }
  return a;
}

// A file of two blocks far apart, drawn from dice of their own so that the
// rest of a seed's sequence stays as it was drawn before.
void DrawBlocks(TDice& dice, TAction& a) {
  const bool two = dice.Chance(30);
  a.Gap = dice.Below(1 << 16);
  a.Second = 4 + (dice.Below(1024) & ~3u);
  if (two && (a.Kind == TKind::Download || a.Kind == TKind::Verify)) a.Blocks = 2;
}

// A file as a little-endian ELF program, and an edit of the flash settings
// before the action, from dice of their own as well.
void DrawFileKindAndSettings(TDice& dice, TAction& a, const TMix&) {
  a.Elf = dice.Chance(35) && (a.Kind == TKind::Download || a.Kind == TKind::Verify);
  const unsigned edit = dice.Below(100);
  a.Settings = edit < 76 ? TSettingsEdit::None : edit < 82 ? TSettingsEdit::BadTyped : edit < 88 ? TSettingsEdit::BadPasted
               : edit < 94 ? TSettingsEdit::Slip : TSettingsEdit::Emptied;
  a.SizeField = dice.Chance(50);
  a.BadText = dice.Below(4);
  a.PutBackByBackspace = dice.Chance(50);
}

// Where a failing host call falls, from dice of their own too: half of
// them after the writer's commands, through the removal of its program.
void DrawHostCallPoint(TDice& dice, TAction& a) {
  a.AfterCommand = dice.Chance(50);
  a.AfterCommandAt = 1 + dice.Below(2500);
}

std::vector<TAction> DrawSequence(std::uint64_t seed, std::size_t count, const TMix& mix) {
  TDice dice(seed), blocks(seed ^ 0xB10C5), kinds(seed ^ 0xE1F5E7), points(seed ^ 0xFA17);
  std::vector<TAction> actions;
  for (std::size_t k = 0; k < count; ++k) {
    actions.push_back(DrawAction(dice, mix));
    DrawBlocks(blocks, actions.back());
    DrawFileKindAndSettings(kinds, actions.back(), mix);
    DrawHostCallPoint(points, actions.back());
  }
  return actions;
}

// Blocks as a Cortex-M program's little-endian ELF file in the temporary
// folder, as its toolchain writes one: the first block a vector table and
// code, the second the initial values of .data (run in RAM, stored after the
// code); .bss and a comment hold no bytes to program.
std::wstring WriteElf(const std::wstring& name, const std::vector<testsupport::HexBlock>& blocks) {
  images_test::ElfFileImage elf;
  elf.LittleEndian = true;
  const auto text = [](const testsupport::HexBlock& b, std::size_t from, std::size_t to) {
    return std::string(b.Bytes.begin() + std::ptrdiff_t(from), b.Bytes.begin() + std::ptrdiff_t(to));
  };
  const testsupport::HexBlock& first = blocks.front();
  const std::size_t vectors = first.Bytes.size() > 16 ? 16 : 0;
  if (vectors)
    elf.Sections.push_back(images_test::Section(".isr_vector", first.Address, text(first, 0, vectors)).LoadAt(first.Address));
  elf.Sections.push_back(images_test::Section(".text", first.Address + std::uint32_t(vectors), text(first, vectors, first.Bytes.size()))
                             .LoadAt(first.Address + std::uint32_t(vectors)));
  if (blocks.size() > 1)
    elf.Sections.push_back(images_test::Section(".data", 0x20000000, text(blocks[1], 0, blocks[1].Bytes.size()))
                               .WithFlags(3)
                               .LoadAt(blocks[1].Address));
  elf.Sections.push_back(images_test::Section(".bss", 0x20001000).WithType(8).WithSize(256).WithFlags(3));
  elf.Sections.push_back(images_test::Section(".comment", 0, "machine user").WithFlags(0x30));
  wchar_t folder[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, folder);
  const std::wstring path = std::wstring(folder) + name;
  testsupport::WriteBytes(path, elf.Build());
  return path;
}

std::wstring Hex(std::uint32_t value) {
  wchar_t text[16];
  std::swprintf(text, 16, L"0x%08X", unsigned(value));
  return text;
}
std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += c == L'\r' ? '|' : c == L'\n' ? ' ' : c < 128 ? char(c) : '?';
  return out;
}

bool Shown(const wchar_t* component, const std::wstring& holder = {}) {
  const HWND window = hostsim::SimScript::FindControl(component, nullptr, holder);
  return window && IsWindowVisible(window);
}

// The dialog waits for the user: no box, no report, no job, its Close there.
bool DialogIdle() {
  if (hostsim::SimScript::FindMessageBox() || hostsim::SimScript::FindWindowOf(L"Tree_CfiQuery")) return false;
  const HWND close = hostsim::SimScript::FindControl(L"buttonClose", nullptr, L"ButtonDownloadToFlash");
  if (!close || !IsWindowVisible(close) || !IsWindowEnabled(close)) return false;
  const HWND root = GetAncestor(close, GA_ROOT);
  return IsWindowEnabled(root) && GetActiveWindow() == root && !Shown(L"buttonAbort", L"ButtonDownloadToFlash");
}

// A left click where the user sees Window's control of Bounds.
std::vector<INPUT> ClickOver(HWND window, const RECT& bounds) {
  POINT at{};
  if (!hostsim::input::PointOver(window, bounds, at)) return {};
  return {hostsim::input::MoveInput(at), hostsim::input::ButtonInput(hostsim::TInputButton::Left, true),
          hostsim::input::ButtonInput(hostsim::TInputButton::Left, false)};
}
std::vector<INPUT> ClickOver(HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  return ClickOver(window, r);
}

struct TFinding {
  std::size_t Index = 0;
  std::string Text;
};

// The dialog's options as the user last left them in this opening.
struct TSession {
  bool FileMode = false, Verify = false, Preserve = false, Reset = true, PreserveData = false;
};

// One action as it runs, with what the oracle needs to judge it.
struct TJob {
  const TAction* Action = nullptr;
  bool Begun = false, Checked = false, Skipped = false, Cancelled = false;
  bool Nor = false;
  TRegion Region;
  std::uint32_t FileAddress = 0;            // typed: where the file's first byte goes
  std::vector<testsupport::HexBlock> File;  // the file's blocks where the user expects them on the chip
  std::wstring FilePath;
  int First = 0, Last = 0;
  std::uint32_t RangeStart = 0, RangeEnd = 0;  // inclusive
  std::uint32_t QueryAt = 0;
  std::vector<std::uint8_t> OnChip, Nor_, Ram;  // before
  std::vector<std::uint8_t> StopOnChip, StopNor;  // when the stop was sent
  bool StopSent = false;
  std::uint64_t HostFailures = 0;
  std::size_t Commands = 0;
  bool Preserve = false;
  // What the boxes said.
  std::vector<std::wstring> Boxes;
  bool Failure = false, Compared = false, AllBlank = false, Report = false, NotDetected = false;
  bool BlankStopped = false;
  int BlankNext = 0;
  std::vector<int> NotBlank;
  unsigned ContinueAsked = 0;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> KeptNotBack;  // [first, last] the boxes said were not put back
  HWND Answered = nullptr, AnsweredButton = nullptr;  // the box answered, the button clicked
  unsigned AnsweredTicks = 0;
  // The settings edited before the action: as the dialog showed them, while
  // the edit runs, whether the field could be edited, the boxes refusing it.
  std::wstring SettingsShown;
  bool InSettings = false, SettingsSkipped = false;
  unsigned Refusals = 0;
};

class MachineUser : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    FModule = new hostsim::LoadedModule(TVK_MODULE_PATH);
    FKind = FModule->FindKind(hostsim::SimChipConfig::Stm32F103().DeviceName);
  }
  static void TearDownTestSuite() {
    delete FModule;
    FModule = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(FModule->Ready());
    ASSERT_LE(0, FKind);
    Log = std::getenv("TVK_MACHINE_USER_LOG") != nullptr;
    // What was played shows even when the run is cut short.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
  }

  static std::wstring SystemFolder() {
    wchar_t folder[MAX_PATH + 1] = {};
    GetFullPathNameW(HOSTSIM_SYSTEM_DIR, MAX_PATH + 1, folder, nullptr);
    return folder;
  }

  // Plays Actions on a fresh board; the first finding, if any.
  std::optional<TFinding> Play(std::uint64_t seed, const std::vector<TAction>& actions);
  // The seed's sequence played, and when it fails, shrunk and printed.
  void PlaySeed(std::uint64_t seed, std::size_t count, const TMix& mix, std::size_t& clean);

private:
  struct TBoard {
    // The oracle judges by the chip alone: the host objects keep no log of
    // their calls, which over a seed's jobs outgrew the 32-bit build's memory.
    TBoard() { Board->SetLogging(false); }
    std::unique_ptr<hostsim::SimBoard> Board = hostsim::SimBoard::Stm32F103BehindBypass();
    hostsim::SimCortexM3& Chip = Board->Chip();
    hostsim::SimFlashProgrammer Flash{Chip, hostsim::SimFlashLayout::Stm32F10x(Chip.Config().FlashSize).WithCfiFlash()};
  };

  void AddAction(hostsim::SimScript& script, std::size_t index);
  template <class TAnswers>
  void AddSettingsEdit(hostsim::SimScript& script, std::size_t index, const TAnswers& answers);
  void Begin(std::size_t index);
  void Arm(TJob& job);
  void Disarm(TJob& job);
  // The oracle's end of an action; a finding fails Script (when running).
  void Check(std::size_t index, hostsim::SimScript* script);
  std::optional<std::string> Judge(TJob& job);
  std::optional<std::string> JudgeBox(TJob& job, const std::wstring& text, int& button);
  std::optional<std::string> JudgeRamAndCore(const TJob& job, const std::vector<std::uint8_t>& ram, bool hostFailed,
                                             bool portDead);
  std::vector<std::uint8_t> Read(std::uint32_t address, std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    FB->Chip.Peek(address, bytes);
    return bytes;
  }
  bool Blank(std::uint32_t from, std::uint32_t to) {
    const std::vector<std::uint8_t> bytes = Read(from, to - from);
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == kErased; });
  }
  void Found(std::size_t index, std::string text, hostsim::SimScript* script) {
    if (!Finding) Finding = TFinding{index, std::move(text)};
    if (script) script->Fail(L"the oracle: " + std::wstring(Finding->Text.begin(), Finding->Text.end()));
  }
  void Note(const std::string& text) {
    if (Log) std::printf("    %s\n", text.c_str());
  }

  static hostsim::LoadedModule* FModule;
  static std::int32_t FKind;
  bool Log = false;
  std::unique_ptr<TBoard> FB;
  IDispatch* Driver = nullptr;
  const std::vector<TAction>* Actions = nullptr;
  std::vector<TJob> Jobs;
  TSession Session;
  std::optional<std::size_t> Current;
  std::optional<TFinding> Finding;
  std::uint64_t Seed = 0;
  // Target RAM as the user has it, and per writer (on-chip, NOR) the bytes a
  // removal the host failed left as the program had them: owed, for that
  // writer's next removal to put back.
  std::vector<std::uint8_t> UserRam;
  std::array<std::vector<bool>, 2> Owed;
  bool CoreStoppedInProgram = false;  // by a reset the host refused
};
hostsim::LoadedModule* MachineUser::FModule = nullptr;
std::int32_t MachineUser::FKind = -1;

// ---- Steps

void MachineUser::Begin(std::size_t index) {
  TJob& job = Jobs[index];
  const TAction& a = *job.Action;
  job.Begun = true;
  Current = index;
  const HWND list = hostsim::SimScript::FindControl(L"FlashDeviceDropDownList");
  job.Nor = list && hostsim::SimScript::WindowText(list) == kCfiWriter;
  job.Region = job.Nor ? NorRegion() : OnChipRegion(FB->Chip.Config().FlashSize);
  const int count = job.Region.Count();
  // The on-chip flash's first page holds the program the chip starts; files
  // go elsewhere, so that a reset never runs the dice's bytes.
  const int lowest = job.Nor ? 0 : 1;
  job.First = lowest + int(a.First % unsigned(count - lowest));
  job.Last = std::min(count - 1, job.First + int(a.Span));
  const std::uint32_t sectorSize = job.Region.SizeOf(job.First);
  const std::uint32_t length = std::min(a.Length, sectorSize * 3);
  // A second block lies one to four sectors past the first's end.
  const bool twoBlocks = a.Blocks == 2 && (a.Kind == TKind::Download || a.Kind == TKind::Verify);
  const std::uint32_t second = std::min(a.Second, sectorSize);
  const std::uint32_t distance =
      twoBlocks ? length + sectorSize * (1 + a.Gap % 4) + ((a.Gap >> 2) % sectorSize & ~3u) : 0;
  const std::uint32_t span = twoBlocks ? distance + second : length;
  job.FileAddress = job.Region.Start(job.First) + (a.Offset % sectorSize & ~3u);
  if (job.FileAddress + span > job.Region.Base + job.Region.Size())
    job.FileAddress = (job.Region.Base + job.Region.Size() - span) & ~3u;
  if (a.Kind == TKind::Download || a.Kind == TKind::Verify) {
    job.File.push_back({job.FileAddress, std::vector<std::uint8_t>(length)});
    if (twoBlocks) job.File.push_back({job.FileAddress + distance, std::vector<std::uint8_t>(second)});
    for (std::size_t b = 0; b < job.File.size(); ++b) {
      std::vector<std::uint8_t>& bytes = job.File[b].Bytes;
      for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = std::uint8_t(a.Pattern * 31 + b * 101 + k * 7 + (k >> 8));
      // A verify is as often of the flash as it is now, identical or nearly.
      if (a.Kind == TKind::Verify && a.Pattern % 3 != 0) {
        bytes = Read(job.File[b].Address, bytes.size());
        if (a.Pattern % 3 == 2 && b + 1 == job.File.size()) bytes[a.Offset % bytes.size()] ^= std::uint8_t(1 + a.Pattern);
      }
    }
    // The file's own addresses: the typed address for one block; elsewhere
    // for two, which keep their distance from the file's first byte.
    const std::uint32_t fileBase = twoBlocks ? 0x00400000u * (1 + a.Pattern % 3) + (a.Offset & 0xFFFCu) : job.FileAddress;
    std::vector<testsupport::HexBlock> written = job.File;
    for (testsupport::HexBlock& block : written) block.Address = block.Address - job.FileAddress + fileBase;
    wchar_t name[64];
    std::swprintf(name, 64, L"tvk_machine_user_%u.%ls", unsigned(index % 8), a.Elf ? L"elf" : L"hex");
    job.FilePath = a.Elf ? WriteElf(name, written) : testsupport::WriteHexBlocks(name, written);
  }
  job.RangeStart = job.Region.Start(job.First) + (a.RangeFrom % sectorSize);
  const std::uint32_t lastSize = job.Region.SizeOf(job.Last);
  job.RangeEnd = job.Region.Start(job.Last) + (a.RangeTo % lastSize);
  if (job.RangeEnd < job.RangeStart) std::swap(job.RangeStart, job.RangeEnd);
  job.QueryAt = a.Kind == TKind::QueryNowhere ? kNowhere : kNor;
  job.Preserve = (a.Kind == TKind::Download || a.Kind == TKind::EraseRange) && a.Preserve;
  job.BlankNext = job.First;
  job.OnChip = Read(kFlash, FB->Chip.Config().FlashSize);
  job.Nor_ = Read(kNor, NorRegion().Size());
  // RAM the user changes (a program of theirs that runs) is theirs; while a
  // writer still owes a restore, the user's RAM is what it held before.
  if (std::none_of(Owed.begin(), Owed.end(), [](const std::vector<bool>& owed) {
        return std::find(owed.begin(), owed.end(), true) != owed.end();
      }))
    UserRam = Read(FB->Chip.Config().SramBase, FB->Chip.Config().SramSize);
  job.Ram = UserRam;
  job.HostFailures = hostsim::FailedHostCalls();
  job.Commands = FB->Flash.Commands().size();
  if (Log)
  {
    std::string blocks;
    for (const testsupport::HexBlock& block : job.File) {
      char text[40];
      std::snprintf(text, sizeof text, " %08X+%zu", unsigned(block.Address), block.Bytes.size());
      blocks += text;
    }
    std::printf("  [%zu] %s (%s, sectors %d..%d, file%s, range %08X..%08X)\n", index, a.Text().c_str(),
                job.Nor ? "NOR" : "on-chip", job.First, job.Last, blocks.c_str(), unsigned(job.RangeStart),
                unsigned(job.RangeEnd));
  }
  if (Log) {
    wchar_t name[64] = L"(none)";
    if (const HWND focus = GetFocus()) GetClassNameW(focus, name, 64);
    std::printf("    focus: %s, active %p, foreground %p\n", Narrow(name).c_str(), static_cast<void*>(GetActiveWindow()),
                static_cast<void*>(GetForegroundWindow()));
  }
  FB->Chip.StartBusLog();
}

void MachineUser::Arm(TJob& job) {
  const TAction& a = *job.Action;
  // The programmer's own count: a slowed run the user stopped is never listed
  // among the commands carried out, yet the next run comes after it.
  const auto runsOf = [&](std::uint32_t command) { return FB->Flash.Runs(command); };
  std::uint32_t command = kEraseSector;
  switch (a.Kind) {
    case TKind::Download: command = a.FaultAt % 2 ? kCopyToFlash : kEraseSector; break;
    case TKind::Verify: command = kCompare; break;
    case TKind::BlankCheck: command = kBlankCheckSector; break;
    case TKind::EraseDevice: command = kEraseDevice; break;
    default: break;
  }
  switch (a.Fault) {
    case TFault::None: break;
    case TFault::WriterStatus: FB->Flash.FailCommand(command, a.FaultStatus, runsOf(command) + 1 + a.FaultAt % 2); break;
    case TFault::SlowCommand:
      FB->Flash.SlowCommand(command, runsOf(command) + 1, std::chrono::milliseconds(50 + 5 * a.FaultAt));
      break;
    case TFault::DeadPort: FB->Board->Dp().SetDead(hostsim::SimJtagDp::Dead::AllOnes); break;
    case TFault::HostCall:
      if (a.AfterCommand) {
        // Counted again from each command's end, until one call has failed.
        FB->Flash.SetAfterCommand([&job, at = a.AfterCommandAt] {
          if (hostsim::FailedHostCalls() == job.HostFailures)
            hostsim::FailHostCall(hostsim::HostCallCount() + at, hostsim::HostFault::Error);
        });
      } else {
        hostsim::FailHostCall(hostsim::HostCallCount() + a.FaultAt, hostsim::HostFault::Error);
      }
      break;
  }
}

void MachineUser::Disarm(TJob& job) {
  FB->Flash.ClearFaults();
  FB->Flash.SetAfterCommand(nullptr);
  if (job.Action->Fault == TFault::HostCall) hostsim::FailHostCall(0, hostsim::HostFault::None);
  if (job.Action->Fault == TFault::DeadPort) FB->Board->Dp().SetDead(hostsim::SimJtagDp::Dead::No);
}

void MachineUser::AddAction(hostsim::SimScript& script, std::size_t index) {
  TJob& job = Jobs[index];
  const TAction& a = *job.Action;
  // A step that does nothing once the action turned out not to be the user's
  // to do (its button disabled, its question cancelled).
  const auto unlessSkipped = [&job](hostsim::SimScript::Step step) {
    return [&job, step = std::move(step)](hostsim::SimScript& s) { return job.Skipped || step(s); };
  };
  // A click on the dialog's Component; a control the user cannot press
  // (disabled, hidden) ends the action there.
  const auto press = [&](const std::wstring& component) {
    script.Add(L"press " + component, unlessSkipped([&job, component](hostsim::SimScript& s) {
                 if (hostsim::SimScript::FindMessageBox()) return false;
                 RECT r{};
                 const HWND window = hostsim::SimScript::FindControl(component, &r, L"ButtonDownloadToFlash");
                 if (!window || !IsWindowVisible(window) || !IsWindowEnabled(window)) {
                   job.Skipped = true;
                   return true;
                 }
                 if (GetActiveWindow() != GetAncestor(window, GA_ROOT)) return false;
                 const std::vector<INPUT> click = ClickOver(window, r);
                 if (click.empty()) return false;
                 s.Send(click);
                 return true;
               }));
  };
  const auto enter = [&](const std::wstring& component, hostsim::SimScript::Text text) {
    if (a.Paste)
      script.PasteLater(component, std::move(text));
    else
      script.TypeLater(component, std::move(text));
  };
  // A check box (or the file radio button) clicked when it is not as wanted.
  const auto option = [&](const std::wstring& component, bool TSession::*state, bool want) {
    script.Add(L"set " + component, [this, &job, component, state, want](hostsim::SimScript& s) {
      if (job.Skipped || Session.*state == want) return true;
      RECT r{};
      const HWND window = hostsim::SimScript::FindControl(component, &r, L"ButtonDownloadToFlash");
      if (!window || !IsWindowEnabled(window) || hostsim::SimScript::FindMessageBox()) return false;
      const std::vector<INPUT> click = ClickOver(window, r);
      if (click.empty()) return false;
      s.Send(click);
      Session.*state = want;
      return true;
    });
  };
  const auto arm = [&] {
    script.Add(L"arm the fault", [this, &job](hostsim::SimScript&) {
      Arm(job);
      return true;
    });
  };
  // Every box and report answered, each judged as it shows, until the dialog
  // waits for the user again.
  const auto answers = [&] {
    auto idle = std::make_shared<unsigned>(0), ticks = std::make_shared<unsigned>(0);
    script.Add(L"answer until idle", [this, index, &job, idle, ticks](hostsim::SimScript& s) {
      if (Finding) return true;
      if (job.Answered && IsWindow(job.Answered) && IsWindowVisible(job.Answered)) {
        // A click the loaded machine lost: the user clicks the same button again.
        if (++job.AnsweredTicks % 50 == 0 && GetActiveWindow() == job.Answered && IsWindow(job.AnsweredButton)) {
          const std::vector<INPUT> again = ClickOver(job.AnsweredButton);
          if (!again.empty()) s.Send(again);
        }
        return false;
      }
      job.Answered = nullptr;
      if (const HWND box = hostsim::SimScript::FindMessageBox()) {
        *idle = 0;
        if (GetActiveWindow() != box) return false;
        const std::wstring text = hostsim::SimScript::WindowText(GetDlgItem(box, 0xFFFF));
        job.Boxes.push_back(text);
        Note("box: " + Narrow(text));
        int button = IDOK;
        if (const std::optional<std::string> untrue = JudgeBox(job, text, button)) {
          Found(index, *untrue, &s);
          return true;
        }
        HWND pressed = GetDlgItem(box, button);
        if (!pressed) pressed = GetDlgItem(box, IDOK);
        const std::vector<INPUT> click = pressed ? ClickOver(pressed) : std::vector<INPUT>{};
        if (click.empty()) return false;
        job.Answered = box;
        job.AnsweredButton = pressed;
        job.AnsweredTicks = 0;
        s.Send(click);
        return false;
      }
      if (hostsim::SimScript::FindWindowOf(L"Tree_CfiQuery")) {
        *idle = 0;
        if (!job.Report) {
          job.Report = true;
          Note("the CFI report");
          // The report says a CFI flash answered where the user asked.
          if (!NorRegion().Holds(job.QueryAt)) {
            Found(index, "a CFI report for an address where no flash answers", &s);
            return true;
          }
        }
        RECT r{};
        const HWND close = hostsim::SimScript::FindControl(L"buttonClose", &r, L"Tree_CfiQuery");
        if (!close || GetActiveWindow() != GetAncestor(close, GA_ROOT)) return false;
        const std::vector<INPUT> click = ClickOver(close, r);
        if (click.empty()) return false;
        s.Send(click);
        return false;
      }
      // The user stops the job at a moment of the dice: Escape, or a click on Abort.
      RECT r{};
      const HWND abort = hostsim::SimScript::FindControl(L"buttonAbort", &r, L"ButtonDownloadToFlash");
      const TAction& a = *job.Action;
      if (abort && IsWindowVisible(abort) && a.Stop != TStop::None && !job.StopSent && (*ticks)++ >= a.StopTicks) {
        std::vector<INPUT> keys = a.Stop == TStop::Escape ? hostsim::input::Chord(VK_ESCAPE) : ClickOver(abort, r);
        if (keys.empty()) return false;
        job.StopOnChip = Read(kFlash, FB->Chip.Config().FlashSize);
        job.StopNor = Read(kNor, NorRegion().Size());
        job.StopSent = true;
        Note(a.Stop == TStop::Escape ? "Escape" : "click on Abort");
        s.Send(keys);
        return false;
      }
      if (!DialogIdle()) {
        *idle = 0;
        return false;
      }
      return ++*idle >= 4;
    });
  };

  // The job's own button: disabled (a CFI writer that found no flash), the
  // user has nothing to do here.
  static const std::pair<TKind, const wchar_t*> buttons[] = {
      {TKind::Download, L"ButtonDownloadToFlash"}, {TKind::Verify, L"ButtonVerify"},
      {TKind::EraseSectors, L"ButtonEraseSectorRange"}, {TKind::EraseRange, L"ButtonEraseAddressRange"},
      {TKind::BlankCheck, L"ButtonBlankCheck"}, {TKind::EraseDevice, L"ButtonEraseEntireDevice"}};
  const wchar_t* button = nullptr;
  for (const auto& b : buttons)
    if (b.first == a.Kind) button = b.second;
  script.Add(L"begin action " + std::to_wstring(index), [this, index, button](hostsim::SimScript&) {
    if (!DialogIdle()) return false;
    Begin(index);
    if (button) {
      const HWND window = hostsim::SimScript::FindControl(button, nullptr, L"ButtonDownloadToFlash");
      if (!window || !IsWindowVisible(window) || !IsWindowEnabled(window)) {
        Jobs[index].Skipped = true;
        Note("not the user's to do: " + Narrow(button) + " is disabled");
      }
    }
    return true;
  });
  if (a.Settings != TSettingsEdit::None) AddSettingsEdit(script, index, answers);
  // A field's text, none once the action is not the user's to do.
  const auto fieldText = [this, index](auto pick) {
    return [this, index, pick]() -> std::optional<std::wstring> {
      if (Jobs[index].Skipped) return std::nullopt;
      return pick(Jobs[index]);
    };
  };
  const auto number = [](int n) { return std::to_wstring(n); };
  switch (a.Kind) {
    case TKind::Download:
    case TKind::Verify:
      option(L"radioDownloadFile", &TSession::FileMode, true);
      enter(L"EditFilename", fieldText([](const TJob& j) { return j.FilePath; }));
      enter(L"editTargetAddress", fieldText([](const TJob& j) { return Hex(j.FileAddress); }));
      if (a.Kind == TKind::Download) {
        option(L"CheckVerifyWrite", &TSession::Verify, a.Verify);
        option(L"CheckPreserveSectorData", &TSession::Preserve, a.Preserve);
        option(L"CheckResetDeviceAfterLoad", &TSession::Reset, a.Reset);
      }
      arm();
      press(a.Kind == TKind::Download ? L"ButtonDownloadToFlash" : L"ButtonVerify");
      answers();
      break;
    case TKind::EraseSectors:
      enter(L"EditStartSectorNumber", fieldText([number](const TJob& j) { return number(j.First); }));
      enter(L"EditEndSectorNumber", fieldText([number](const TJob& j) { return number(j.Last); }));
      arm();
      press(L"ButtonEraseSectorRange");
      answers();
      break;
    case TKind::EraseRange:
      enter(L"EditEraseStartAddress", fieldText([](const TJob& j) { return Hex(j.RangeStart); }));
      enter(L"EditEraseEndAddress", fieldText([](const TJob& j) { return Hex(j.RangeEnd); }));
      option(L"CheckPreserveData", &TSession::PreserveData, a.Preserve);
      arm();
      press(L"ButtonEraseAddressRange");
      answers();
      break;
    case TKind::BlankCheck:
      enter(L"EditBlankCheckStart", fieldText([number](const TJob& j) { return number(j.First); }));
      enter(L"EditBlankCheckEnd", fieldText([number](const TJob& j) { return number(j.Last); }));
      arm();
      press(L"ButtonBlankCheck");
      answers();
      break;
    case TKind::EraseDevice:
      arm();
      press(L"ButtonEraseEntireDevice");
      answers();
      break;
    case TKind::UseNor:
    case TKind::QueryNowhere:
      script.Choose(L"FlashDeviceDropDownList", kCfiWriter);
      script.Paste(L"EditFlashBaseAddress", Hex(a.Kind == TKind::UseNor ? kNor : kNowhere));
      press(L"ButtonCfiQuery");
      answers();
      break;
    case TKind::UseOnChip:
      script.Choose(L"FlashDeviceDropDownList", kOnChipWriter);
      answers();
      break;
    case TKind::Reopen:
      press(L"buttonClose");
      break;
  }
  script.Add(L"judge action " + std::to_wstring(index), [this, index](hostsim::SimScript& s) {
    Check(index, &s);
    return true;
  });
}

// The base address or size of the flash edited as the action's first part,
// and put back as the dialog showed it.
template <class TAnswers>
void MachineUser::AddSettingsEdit(hostsim::SimScript& script, std::size_t index, const TAnswers& answers) {
  TJob& job = Jobs[index];
  const TAction& a = *job.Action;
  const std::wstring field = a.SizeField ? L"EditFlashSize" : L"EditFlashBaseAddress";
  static const wchar_t* const badBase[] = {L"0x", L"0xZ8000000", L"base?", L"0x1_0000_0000_0"};
  static const wchar_t* const badSize[] = {L"-5", L"12?", L"0x", L"size"};
  const std::wstring bad = a.Settings == TSettingsEdit::Emptied ? L"" : a.SizeField ? badSize[a.BadText % 4] : badBase[a.BadText % 4];
  script.Add(L"begin the settings edit", [this, &job, field](hostsim::SimScript&) {
    if (!DialogIdle()) return false;
    const HWND window = hostsim::SimScript::FindControl(field, nullptr, L"ButtonDownloadToFlash");
    job.SettingsSkipped = !window || !IsWindowVisible(window) || !IsWindowEnabled(window);
    if (!job.SettingsSkipped) job.SettingsShown = hostsim::SimScript::WindowText(window);
    job.InSettings = !job.SettingsSkipped;
    Note(job.SettingsSkipped ? "the settings field is not the user's to edit" : "settings shown: " + Narrow(job.SettingsShown));
    return true;
  });
  const auto text = [&job](std::function<std::wstring()> pick) -> hostsim::SimScript::Text {
    return [&job, pick]() -> std::optional<std::wstring> {
      if (job.SettingsSkipped) return std::nullopt;
      return pick();
    };
  };
  const auto key = [&job](WORD virtualKey) {
    return [&job, virtualKey](hostsim::SimScript& s) {
      if (!job.SettingsSkipped) s.Send(hostsim::input::Chord(virtualKey));
      return true;
    };
  };
  const bool paste = a.Settings == TSettingsEdit::BadPasted;
  const auto enter = [&](hostsim::SimScript::Text t) {
    if (paste)
      script.PasteLater(field, std::move(t));
    else
      script.TypeLater(field, std::move(t));
  };
  if (a.Settings == TSettingsEdit::Slip) {
    // A slip at the end of the text, taken out again: the field never left bad.
    enter(text([&job] { return job.SettingsShown + L"?"; }));
    script.Add(L"Backspace", key(VK_BACK));
  } else {
    enter(text([bad] { return bad; }));
  }
  script.Add(L"leave the field", key(VK_TAB));
  answers();
  if (a.Settings != TSettingsEdit::Slip) {
    // The user reads the box away and looks back at the field before typing again.
    auto settled = std::make_shared<unsigned>(0);
    auto focus = std::make_shared<HWND>(nullptr);
    script.Add(L"the focus settled", [&job, settled, focus](hostsim::SimScript&) {
      if (job.SettingsSkipped) return true;
      if (!DialogIdle() || GetFocus() != *focus) {
        *focus = GetFocus();
        *settled = 0;
        return false;
      }
      return ++*settled >= 10;
    });
    if (a.PutBackByBackspace) {
      // A click at the field's end, and Backspace until it is empty.
      auto clicked = std::make_shared<bool>(false);
      script.Add(L"empty the field with Backspace", [&job, field, clicked](hostsim::SimScript& s) {
        if (job.SettingsSkipped) return true;
        RECT r{};
        const HWND window = hostsim::SimScript::FindControl(field, &r, L"ButtonDownloadToFlash");
        if (!window || hostsim::SimScript::FindMessageBox() || GetActiveWindow() != GetAncestor(window, GA_ROOT)) return false;
        if (!*clicked) {
          const std::vector<INPUT> click = ClickOver(window, r);
          if (click.empty()) return false;
          s.Send(click);
          *clicked = true;
          return false;
        }
        if (GetFocus() != window && !IsChild(window, GetFocus())) return false;
        const std::size_t length = hostsim::SimScript::WindowText(window).size();
        if (length == 0) return true;
        std::vector<INPUT> keys = hostsim::input::Chord(VK_END);
        for (std::size_t k = 0; k < length; ++k) {
          const std::vector<INPUT> back = hostsim::input::Chord(VK_BACK);
          keys.insert(keys.end(), back.begin(), back.end());
        }
        s.Send(keys);
        return false;
      });
    }
    enter(text([&job] { return job.SettingsShown; }));
    script.Add(L"leave the field again", key(VK_TAB));
    answers();
  }
  script.Add(L"end the settings edit", [this, index, &job, field](hostsim::SimScript& s) {
    job.InSettings = false;
    if (job.SettingsSkipped || Finding) return true;
    const HWND window = hostsim::SimScript::FindControl(field, nullptr, L"ButtonDownloadToFlash");
    const unsigned expected = job.Action->Settings == TSettingsEdit::Slip ? 0 : 1;
    if (job.Refusals != expected)
      Found(index, std::to_string(job.Refusals) + " boxes refused the settings edit, " + std::to_string(expected) + " expected", &s);
    else if (!window || hostsim::SimScript::WindowText(window) != job.SettingsShown)
      Found(index, "the settings field does not read as the user left it", &s);
    return true;
  });
}

// ---- The oracle

std::optional<std::string> MachineUser::JudgeBox(TJob& job, const std::wstring& text, int& button) {
  const TAction& a = *job.Action;
  const TRegion& region = job.Region;
  const auto has = [&text](const wchar_t* part) { return text.find(part) != std::wstring::npos; };
  // A field the user left holding a bad text: one clear box naming it, nothing done.
  if (job.InSettings) {
    const wchar_t* refusal = a.SizeField ? L"Please enter a valid Flash size!" : L"Please enter a valid base Flash address!";
    if (text != refusal) return "a box while the settings are edited: " + Narrow(text);
    if (a.Settings == TSettingsEdit::Slip) return "a box refusing a text the user had put right: " + Narrow(text);
    ++job.Refusals;
    button = IDOK;
    return std::nullopt;
  }
  // Questions the user answers.
  if (text.starts_with(L"Confirm erase") || text == L"Erase entire device ?") {
    button = a.Answer ? IDOK : IDCANCEL;
    if (!a.Answer) job.Cancelled = true;
    return std::nullopt;
  }
  if (text == L"All valid sectors within the selected range are blank.") {
    job.AllBlank = true;
    for (int k = job.First; k <= job.Last; ++k)
      if (!Blank(region.Start(k), region.End(k)))
        return "\"all blank\" while sector " + std::to_string(k) + " holds data";
    if (!job.NotBlank.empty()) return "\"all blank\" after a sector was found not blank";
    return std::nullopt;
  }
  int sector = -1;
  if (std::swscanf(text.c_str(), L"Sector [%d] not blank!", &sector) == 1) {
    if (sector < job.BlankNext || sector > job.Last) return "\"not blank\" of a sector outside the range checked";
    if (Blank(region.Start(sector), region.End(sector)))
      return "\"sector " + std::to_string(sector) + " not blank\" of a blank sector";
    for (int k = job.BlankNext; k < sector; ++k)
      if (!Blank(region.Start(k), region.End(k))) return "sector " + std::to_string(k) + " holds data and was passed over";
    job.NotBlank.push_back(sector);
    job.BlankNext = sector + 1;
    const bool go = (a.Continue >> (job.ContinueAsked++ % 32)) & 1;
    button = go ? IDOK : IDCANCEL;
    if (!go) job.BlankStopped = true;
    return std::nullopt;
  }
  unsigned compared = 0, differences = 0;
  if (std::swscanf(text.c_str(), L"Compared Bytes: %u", &compared) == 1) {
    job.Compared = true;
    if (a.Kind != TKind::Verify) return "a comparison the user did not ask for";
    // The bytes the file names, each block where the user put it.
    std::size_t named = 0, differ = 0;
    for (const testsupport::HexBlock& block : job.File) {
      const std::vector<std::uint8_t> chip = Read(block.Address, block.Bytes.size());
      for (std::size_t k = 0; k < chip.size(); ++k) differ += chip[k] != block.Bytes[k];
      named += block.Bytes.size();
    }
    if (compared != named) return "compared " + std::to_string(compared) + " bytes of a file of " + std::to_string(named);
    if (has(L"File and Flash are identical")) {
      if (differ) return "\"identical\" where " + std::to_string(differ) + " bytes differ";
    } else if (const std::size_t at = text.find(L"There are ("); at != std::wstring::npos &&
               std::swscanf(text.c_str() + at, L"There are (%u) differences.", &differences) == 1) {
      if (differences != differ)
        return std::to_string(differences) + " differences said where " + std::to_string(differ) + " bytes differ";
    } else {
      return "a comparison that says neither";
    }
    return std::nullopt;
  }
  if (text.starts_with(L"No CFI flash detected at address ")) {
    job.NotDetected = true;
    if (NorRegion().Holds(job.QueryAt)) return "\"no CFI flash detected\" where the NOR answers";
    if (text != L"No CFI flash detected at address " + Hex(job.QueryAt) + L" !") return "the query named another address";
    return std::nullopt;
  }
  // Kept bytes the chip did not take back, named: judged by the chip at the action's end.
  if (text.starts_with(L"The lead/trail data kept from ")) {
    job.Failure = true;
    for (std::size_t at = text.find(L"from ") + 5;; at += 2) {
      unsigned first = 0, last = 0;
      int used = 0;
      if (std::swscanf(text.c_str() + at, L"0x%x to 0x%x%n", &first, &last, &used) != 2 || used == 0)
        return "kept bytes named unreadably: " + Narrow(text);
      job.KeptNotBack.emplace_back(first, last);
      at += std::size_t(used);
      if (text.compare(at, 2, L", ") != 0) break;
    }
    return std::nullopt;
  }
  if (has(L"OK to continue?")) {
    // A chunk the writer failed: the user goes on or stops there.
    job.Failure = true;
    button = a.ContinuePastChunkError ? IDOK : IDCANCEL;
    return std::nullopt;
  }
  // Anything else reports a failure or refuses the fields, which hold what
  // the flash takes: judged at the action's end, by what made it fail.
  job.Failure = true;
  button = IDCANCEL;  // a box with OK alone is answered with OK
  return std::nullopt;
}

std::optional<std::string> MachineUser::Judge(TJob& job) {
  const TAction& a = *job.Action;
  const std::vector<std::uint8_t> onChip = Read(kFlash, FB->Chip.Config().FlashSize);
  const std::vector<std::uint8_t> nor = Read(kNor, NorRegion().Size());
  const std::vector<std::uint8_t> ram = Read(FB->Chip.Config().SramBase, FB->Chip.Config().SramSize);
  const std::vector<hostsim::SimBusAccess> bus = FB->Chip.TakeBusLog();
  FB->Chip.StopBusLog();

  const bool hostFailed = hostsim::FailedHostCalls() != job.HostFailures;
  bool writerRefused = false;
  for (std::size_t k = job.Commands; k < FB->Flash.Commands().size(); ++k)
    writerRefused |= a.Fault == TFault::WriterStatus && FB->Flash.Commands()[k].Status == a.FaultStatus;
  const bool portDead = a.Fault == TFault::DeadPort;
  const bool cause = job.StopSent || hostFailed || writerRefused || portDead;
  if (job.Failure && !cause) return "a failure said where nothing failed: " + Narrow(job.Boxes.back());

  // What the action leaves on the writer's flash when it works.
  const bool changes = !job.Skipped && !job.Cancelled &&
                       (a.Kind == TKind::Download || a.Kind == TKind::EraseSectors || a.Kind == TKind::EraseRange ||
                        a.Kind == TKind::EraseDevice);
  const std::vector<std::uint8_t>& before = job.Nor ? job.Nor_ : job.OnChip;
  const std::vector<std::uint8_t>& after = job.Nor ? nor : onChip;
  const std::vector<std::uint8_t>& other = job.Nor ? job.OnChip : job.Nor_;
  const std::vector<std::uint8_t>& otherAfter = job.Nor ? onChip : nor;
  const std::uint32_t base = job.Region.Base;
  if (other != otherAfter) return std::string("the ") + (job.Nor ? "on-chip flash" : "NOR") + " changed, which the job does not name";
  std::vector<std::uint8_t> success = before;
  std::vector<bool> touched(before.size(), false), kept(before.size(), false);
  const auto eraseSectors = [&](int from, int to) {
    for (int k = from; k <= to; ++k)
      for (std::uint32_t at = job.Region.Start(k) - base; at < job.Region.End(k) - base; ++at) {
        success[at] = kErased;
        touched[at] = true;
      }
  };
  using TSpan = std::pair<std::uint32_t, std::uint32_t>;  // [from, to)
  const auto inside = [](const std::vector<TSpan>& spans, std::uint32_t at) {
    return std::any_of(spans.begin(), spans.end(), [at](const TSpan& s) { return at >= s.first && at < s.second; });
  };
  const auto keepOutside = [&](const std::vector<TSpan>& spans) {  // the spans named, the rest of their sectors kept
    for (const TSpan& span : spans)
      for (int k = job.Region.SectorOf(span.first); k <= job.Region.SectorOf(span.second - 1); ++k)
        for (std::uint32_t at = job.Region.Start(k); at < job.Region.End(k); ++at)
          if (!inside(spans, at)) {
            success[at - base] = before[at - base];
            kept[at - base] = true;
          }
  };
  std::vector<TSpan> fileSpans;
  for (const testsupport::HexBlock& block : job.File)
    fileSpans.emplace_back(block.Address, block.Address + std::uint32_t(block.Bytes.size()));
  std::vector<TSpan> named;  // flash the action names
  if (changes) {
    switch (a.Kind) {
      case TKind::Download:
        // Each block's sectors erased (a sector no block touches stays), the
        // rest of them kept with preserve, the blocks written.
        for (const TSpan& span : fileSpans) eraseSectors(job.Region.SectorOf(span.first), job.Region.SectorOf(span.second - 1));
        if (job.Preserve) keepOutside(fileSpans);
        for (const testsupport::HexBlock& block : job.File)
          std::copy(block.Bytes.begin(), block.Bytes.end(), success.begin() + (block.Address - base));
        break;
      case TKind::EraseSectors: eraseSectors(job.First, job.Last); break;
      case TKind::EraseRange:
        eraseSectors(job.Region.SectorOf(job.RangeStart), job.Region.SectorOf(job.RangeEnd));
        if (job.Preserve) keepOutside({{job.RangeStart, job.RangeEnd + 1}});
        break;
      case TKind::EraseDevice: eraseSectors(0, job.Region.Count() - 1); break;
      default: break;
    }
  }
  switch (a.Kind) {
    case TKind::Download:
    case TKind::Verify:
      named = fileSpans;
      // "Preserve" reads what it keeps: the rest of the blocks' sectors.
      if (job.Preserve)
        for (TSpan& span : named)
          span = {job.Region.Start(job.Region.SectorOf(span.first)), job.Region.End(job.Region.SectorOf(span.second - 1))};
      break;
    case TKind::BlankCheck:
    case TKind::EraseSectors: named = {{job.Region.Start(job.First), job.Region.End(job.Last)}}; break;
    case TKind::EraseRange:
      named = {{job.Region.Start(job.Region.SectorOf(job.RangeStart)), job.Region.End(job.Region.SectorOf(job.RangeEnd))}};
      break;
    case TKind::EraseDevice: named = {{base, base + job.Region.Size()}}; break;
    default: break;
  }
  const auto place = [&](std::size_t at) {
    char text[64];
    std::snprintf(text, sizeof text, "0x%08X holds 0x%02X", unsigned(base + at), after[at]);
    return std::string(text);
  };
  if (!job.Failure && !job.StopSent) {
    // Nothing said it failed: the flash holds exactly what the user asked.
    for (std::size_t at = 0; at < after.size(); ++at)
      if (after[at] != success[at]) {
        char text[64];
        std::snprintf(text, sizeof text, ", 0x%02X expected (was 0x%02X)", success[at], before[at]);
        return "no failure said, yet " + place(at) + text;
      }
  } else {
    // A job that stopped or failed leaves each byte it names as it was,
    // erased or as asked; bytes the user asked to keep stay, unless the link
    // itself was lost; and nothing outside.
    // Kept bytes the user was told were not put back are the exception,
    // where that is true of the chip: the first and the last named are kept
    // bytes that lack their old values.
    const bool keptHold = !portDead && !hostFailed;
    const auto told = [&](std::size_t at) {
      return std::any_of(job.KeptNotBack.begin(), job.KeptNotBack.end(),
                         [&](const auto& s) { return base + at >= s.first && base + at <= s.second; });
    };
    for (const auto& [first, last] : job.KeptNotBack)
      for (const std::uint32_t end : {first, last})
        if (end < base || end - base >= after.size() || !kept[end - base])
          return "bytes said kept that the job did not keep: " + Narrow(Hex(end));
        else if (after[end - base] == before[end - base])
          return "kept bytes said not put back where the chip holds them: " + place(end - base);
    for (std::size_t at = 0; at < after.size(); ++at) {
      const std::uint8_t v = after[at];
      if (!touched[at] && v != before[at]) return "outside the job: " + place(at);
      if (kept[at] && keptHold && v != before[at] && !told(at)) return "a byte kept by \"preserve\" lost: " + place(at);
      if (touched[at] && v != before[at] && v != kErased && v != success[at]) return "neither old, erased nor the file's: " + place(at);
    }
    if (job.StopSent) {
      // After the user's stop at most the sector under way goes on erasing.
      const std::vector<std::uint8_t>& atStop = job.Nor ? job.StopNor : job.StopOnChip;
      int erasedAfter = 0;
      for (int k = 0; k < job.Region.Count(); ++k) {
        const std::uint32_t from = job.Region.Start(k) - base, to = job.Region.End(k) - base;
        const bool wasData = std::any_of(atStop.begin() + from, atStop.begin() + to, [](std::uint8_t b) { return b != kErased; });
        const bool nowErased = std::all_of(after.begin() + from, after.begin() + to, [](std::uint8_t b) { return b == kErased; });
        erasedAfter += wasData && nowErased;
      }
      if (erasedAfter > 1) return std::to_string(erasedAfter) + " sectors erased after the user stopped the job";
    }
  }
  // What the job had to say, once nothing stopped or failed it.
  if (!cause && !job.Skipped) {
    if (a.Kind == TKind::Verify && !job.Compared) return "a verify that said nothing";
    if (a.Kind == TKind::BlankCheck && !job.BlankStopped) {
      std::vector<int> holding;
      for (int k = job.First; k <= job.Last; ++k)
        if (!Blank(job.Region.Start(k), job.Region.End(k))) holding.push_back(k);
      if (holding != job.NotBlank) return "the blank check did not name every sector that holds data";
      if (holding.empty() && !job.AllBlank) return "a blank check of blank sectors that said nothing";
    }
    if (a.Kind == TKind::UseNor && !job.Report) return "no CFI report where the NOR answers";
    if (a.Kind == TKind::QueryNowhere && !job.NotDetected) return "a query where nothing answers that said nothing";
  }
  if (const std::optional<std::string> left = JudgeRamAndCore(job, ram, hostFailed, portDead)) return left;
  // The debugger writes no flash itself and reads only what the job names.
  for (const hostsim::SimBusAccess& access : bus) {
    const bool flash = (access.Address >= kFlash && access.Address - kFlash < FB->Chip.Config().FlashSize) ||
                       NorRegion().Holds(access.Address);
    if (!flash) continue;
    char text[96];
    std::snprintf(text, sizeof text, "the debugger %s 0x%08X", access.Write ? "wrote" : "read", unsigned(access.Address));
    if (access.Write) return text;
    if (!inside(named, access.Address)) return std::string(text) + ", which the job does not name";
  }
  return std::nullopt;
}

// Every area a writer's program borrowed is the user's again once the job
// ends, however it ended. Only where the host refused the very write that
// puts an area back (one failing call: one area), or the link to the chip
// is gone, may bytes stay as the program left them; the user was told, and
// the writer's next removal puts them back. The core is never left running
// the program, nor stopped in it unless the host refused the reset.
std::optional<std::string> MachineUser::JudgeRamAndCore(const TJob& job, const std::vector<std::uint8_t>& ram,
                                                        bool hostFailed, bool portDead) {
  const std::uint32_t sram = FB->Chip.Config().SramBase;
  // The writer the action used: a query's is the NOR's, whatever showed before.
  const TKind kind = job.Action->Kind;
  const bool nor = kind == TKind::UseNor || kind == TKind::QueryNowhere || (kind != TKind::UseOnChip && job.Nor);
  std::vector<bool>& owed = Owed[nor];
  std::vector<bool>& otherOwed = Owed[!nor];
  owed.resize(ram.size());
  otherOwed.resize(ram.size());
  std::vector<std::size_t> differ;
  for (std::size_t k = 0; k < ram.size(); ++k)
    if (ram[k] != job.Ram[k]) differ.push_back(k);
  const auto at = [&](std::size_t k, const char* what) {
    char text[160];
    std::snprintf(text, sizeof text, "target RAM at 0x%08X holds 0x%02X, 0x%02X the user's: %s", unsigned(sram + k),
                  ram[k], job.Ram[k], what);
    return std::string(text);
  };
  const bool ran = FB->Flash.Commands().size() > job.Commands;  // the program was installed
  if (portDead) {
    for (std::size_t k : differ) owed[k] = true;
  } else if (hostFailed) {
    if (!differ.empty()) {
      if (!job.Failure) return at(differ.front(), "left after a host failure the user was not told of");
      const auto& areas = nor ? std::span<const TRamArea>(kNorAreas) : std::span<const TRamArea>(kOnChipAreas);
      const auto one = std::find_if(areas.begin(), areas.end(), [&](const TRamArea& area) {
        return std::all_of(differ.begin(), differ.end(),
                           [&](std::size_t k) { return otherOwed[k] || (k >= area.From && k < area.To); });
      });
      if (one == areas.end()) return at(differ.front(), "more than the one area a failed write leaves, after a host failure");
      for (std::size_t k : differ) owed[k] = true;
    }
  } else {
    // A removal that ran puts back what its writer owed; the other writer's
    // debt stays until its own next removal.
    for (std::size_t k : differ)
      if (!otherOwed[k] && (ran || !owed[k]))
        return at(k, owed[k] ? "a restore owed since a host failure not made by the writer's next removal"
                             : "not put back");
    if (ran) std::fill(owed.begin(), owed.end(), false);
  }
  for (std::vector<bool>* debt : {&owed, &otherOwed})
    for (std::size_t k = 0; k < ram.size(); ++k)
      if ((*debt)[k] && ram[k] == job.Ram[k]) (*debt)[k] = false;
  const std::uint32_t pc = FB->Chip.CoreRegisterValue(hostsim::cm3::REG_PC);
  const bool inRam = pc >= sram && pc - sram < FB->Chip.Config().SramSize;
  char text[96];
  std::snprintf(text, sizeof text, "the core is left %s the writer's program (PC 0x%08X)",
                FB->Chip.Halted() ? "stopped in" : "running", unsigned(pc));
  if (!inRam) {
    CoreStoppedInProgram = false;
  } else if (!FB->Chip.Halted() || !(hostFailed || portDead || (!ran && CoreStoppedInProgram))) {
    return std::string(text);
  } else {
    CoreStoppedInProgram = true;  // until a writer's next job resets it
  }
  return std::nullopt;
}

void MachineUser::Check(std::size_t index, hostsim::SimScript* script) {
  TJob& job = Jobs[index];
  if (job.Checked || !job.Begun) return;
  job.Checked = true;
  if (Log)
    for (std::size_t k = job.Commands; k < FB->Flash.Commands().size(); ++k) {
      const hostsim::SimRemoteCommand& c = FB->Flash.Commands()[k];
      char text[96];
      std::snprintf(text, sizeof text, "command %u (%08X, %08X, %08X): %u", unsigned(c.Command), unsigned(c.Args[0]),
                    unsigned(c.Args[1]), unsigned(c.Args[2]), unsigned(c.Status));
      Note(text);
    }
  Disarm(job);
  if (Finding) return;
  if (const std::optional<std::string> untrue = Judge(job)) Found(index, *untrue, script);
}

// ---- Runs

std::optional<TFinding> MachineUser::Play(std::uint64_t seed, const std::vector<TAction>& actions) {
  testsupport::ForgetFlashDialogHistory();
  FB = std::make_unique<TBoard>();
  hostsim::SimCortexM3& chip = FB->Chip;
  chip.PowerOnReset();
  // The flash as a user finds it: a program that spins at the start of the
  // chip's flash, some sectors of old data among erased ones, target RAM in
  // use.
  TDice dice(seed ^ 0x5EED);
  std::vector<std::uint8_t> onChip(chip.Config().FlashSize, kErased);
  for (std::uint32_t page = 1; page < onChip.size() / kPage; ++page)
    if (dice.Chance(50))
      for (std::uint32_t k = 0; k < kPage; ++k) onChip[page * kPage + k] = std::uint8_t(0x5A + page + k % 7);
  const std::uint8_t spin[] = {0x00, 0x50, 0x00, 0x20, 0x09, 0x00, 0x00, 0x08, 0xFE, 0xE7, 0xFE, 0xE7};
  std::copy(std::begin(spin), std::end(spin), onChip.begin());
  EXPECT_TRUE(chip.Load(kFlash, onChip));
  const TRegion norRegion = NorRegion();
  std::vector<std::uint8_t> nor(norRegion.Size(), kErased);
  for (int s = 0; s < norRegion.Count(); ++s)
    if (dice.Chance(40))
      for (std::uint32_t at = norRegion.Start(s) - kNor; at < norRegion.End(s) - kNor; ++at) nor[at] = std::uint8_t(0xA5 ^ (at >> 4));
  EXPECT_TRUE(chip.Load(kNor, nor));
  std::vector<std::uint8_t> ram(chip.Config().SramSize);
  for (std::size_t k = 0; k < ram.size(); ++k) ram[k] = std::uint8_t(k * 13 + 5);
  EXPECT_TRUE(chip.Load(chip.Config().SramBase, ram));
  UserRam = ram;
  for (std::vector<bool>& owed : Owed) owed.assign(ram.size(), false);
  CoreStoppedInProgram = false;

  Driver = FModule->Driver(FKind);
  EXPECT_NE(nullptr, Driver);
  if (!Driver) return TFinding{0, "no driver"};
  EXPECT_EQ(true, CallModule(Driver, served::Driver_SetTovikDevice, {hostsim::ArgObject(FB->Board->DeviceDispatch())}).Bool());
  hostsim::SetDriverManagerDevice(SystemFolder(), chip.Config().DeviceName, FB->Board->DeviceDispatch());

  Actions = &actions;
  Jobs.assign(actions.size(), TJob{});
  for (std::size_t k = 0; k < actions.size(); ++k) Jobs[k].Action = &actions[k];
  Finding.reset();
  Current.reset();
  std::size_t next = 0;
  while (next < actions.size() && !Finding) {
    Session = TSession{};
    hostsim::SimScript script(std::chrono::seconds(120));
    for (std::size_t k = next; k < actions.size(); ++k) AddAction(script, k);
    script.Click(L"buttonClose", L"ButtonDownloadToFlash");
    auto link = hostsim::SimRef<hostsim::SimDeviceLink>::Adopt(new hostsim::SimDeviceLink(chip.Config().DeviceName));
    script.Start();
    const HRESULT shown =
        CallModule(Driver, served::Driver_ShowFlashMemoryUtilityDialog, {hostsim::ArgObject(link.Get())}).Result;
    const std::size_t at = Current.value_or(next);
    if (shown != S_OK && !Finding) Finding = TFinding{at, "the dialog answered " + std::to_string(long(shown))};
    if (script.Failed() && !Finding) Finding = TFinding{at, "the user was stuck: " + Narrow(script.Failure())};
    if (hostsim::SimScript::FindMessageBox() && !Finding) Finding = TFinding{at, "a box left open"};
    // An action the dialog's closing cut short is judged by the chip alone.
    if (Current) Check(*Current, nullptr);
    if (Finding) break;
    if (script.Finished()) {
      next = actions.size();
    } else if (Current && Jobs[*Current].Begun) {
      next = *Current + 1;
    } else {
      Finding = TFinding{at, "the dialog closed before the action began"};
    }
  }
  hostsim::SetDriverManagerDevice(SystemFolder(), chip.Config().DeviceName, nullptr);
  CallModule(Driver, served::Driver_SetTovikDevice, {hostsim::ArgObject(nullptr)});
  const std::vector<std::wstring> protocol = FB->Board->ProtocolErrors();
  if (!protocol.empty() && !Finding) Finding = TFinding{actions.size(), "JTAG protocol errors: " + Narrow(protocol.front())};
  FB.reset();
  Jobs.clear();
  Actions = nullptr;
  testsupport::ForgetFlashDialogHistory();
  return Finding;
}

void MachineUser::PlaySeed(std::uint64_t seed, std::size_t count, const TMix& mix, std::size_t& clean) {
  Seed = seed;
  const std::vector<TAction> actions = DrawSequence(seed, count, mix);
  std::printf("seed %llu: %zu actions\n", static_cast<unsigned long long>(seed), actions.size());
  std::fflush(stdout);
  const std::optional<TFinding> found = Play(seed, actions);
  if (!found) {
    clean += actions.size();
    return;
  }
  clean += found->Index;
  // Shrunk: the prefix up to the finding, then each earlier action left out
  // while the rest still fails. Ids are the actions' places in the sequence.
  std::vector<std::size_t> ids;
  for (std::size_t k = 0; k <= found->Index && k < actions.size(); ++k) ids.push_back(k);
  const auto pick = [&actions](const std::vector<std::size_t>& chosen) {
    std::vector<TAction> picked;
    for (std::size_t id : chosen) picked.push_back(actions[id]);
    return picked;
  };
  TFinding last = *found;
  if (const std::optional<TFinding> again = Play(seed, pick(ids))) {
    last = *again;
    ids.resize(std::min(ids.size(), again->Index + 1));
    unsigned tries = 0;
    for (std::size_t k = ids.size() - 1; k-- > 0 && tries < 6; ++tries) {
      std::vector<std::size_t> fewer = ids;
      fewer.erase(fewer.begin() + std::ptrdiff_t(k));
      if (const std::optional<TFinding> still = Play(seed, pick(fewer))) {
        ids = fewer;
        ids.resize(std::min(ids.size(), still->Index + 1));
        last = *still;
        k = std::min(k, ids.size() - 1);
      }
    }
  } else {
    std::printf("  (the prefix did not fail again: the whole sequence is kept)\n");
    ids.clear();
    for (std::size_t k = 0; k < actions.size(); ++k) ids.push_back(k);
  }
  std::string listing, replay;
  for (std::size_t id : ids) {
    listing += "  " + std::to_string(id) + ": " + actions[id].Text() + "\n";
    replay += (replay.empty() ? "" : ",") + std::to_string(id);
  }
  ADD_FAILURE() << "seed " << seed << ", action " << found->Index << ": " << found->Text << "\nshrunk to "
                << ids.size() << " actions, failing at the last (" << last.Text << "):\n"
                << listing << "replay: TVK_MACHINE_USER_REPLAY=" << seed << ":" << count << ":"
                << (&mix == &kSuiteMix ? "suite" : "full") << ":" << replay;
}

// Seeds the suite plays every run; each draws none of the known faults'
// shapes (kSuiteMix).
constexpr std::uint64_t kSuiteSeeds[] = {1, 2, 3};
constexpr std::size_t kSuiteActions = 20;

TEST_F(MachineUser, FixedSeedsOverTheFlashDialogAndItsCfiQueryPlayClean) {
  std::size_t clean = 0;
  for (std::uint64_t seed : kSuiteSeeds) PlaySeed(seed, kSuiteActions, kSuiteMix, clean);
  std::printf("%zu actions played clean\n", clean);
}

// The long run (CTest label "long", outside the suite's run): every shape,
// known faults included (TVK_MACHINE_USER_MIX=suite leaves them out);
// TVK_MACHINE_USER_SEEDS=first:count and TVK_MACHINE_USER_ACTIONS choose the
// seeds and the length.
TEST_F(MachineUser, DISABLED_LongRun) {
  std::uint64_t first = 100, count = 20;
  std::size_t actions = 300;
  if (const char* seeds = std::getenv("TVK_MACHINE_USER_SEEDS"))
    std::sscanf(seeds, "%llu:%llu", reinterpret_cast<unsigned long long*>(&first), reinterpret_cast<unsigned long long*>(&count));
  if (const char* length = std::getenv("TVK_MACHINE_USER_ACTIONS")) actions = std::size_t(std::atoi(length));
  const char* mix = std::getenv("TVK_MACHINE_USER_MIX");
  const TMix& drawn = mix && std::string(mix) == "suite" ? kSuiteMix : kFullMix;
  std::size_t clean = 0;
  for (std::uint64_t seed = first; seed < first + count; ++seed) PlaySeed(seed, actions, drawn, clean);
  std::printf("%zu actions played clean\n", clean);
}

// One shrunk sequence played again: TVK_MACHINE_USER_REPLAY=seed:count:mix:i,j,k
// (as a finding prints it) plays actions i, j, k of the seed's sequence.
TEST_F(MachineUser, DISABLED_Replay) {
  const char* replay = std::getenv("TVK_MACHINE_USER_REPLAY");
  ASSERT_NE(nullptr, replay);
  unsigned long long seed = 0, count = 0;
  char mix[8] = {};
  int used = 0;
  ASSERT_EQ(3, std::sscanf(replay, "%llu:%llu:%7[a-z]:%n", &seed, &count, mix, &used));
  const std::vector<TAction> all = DrawSequence(seed, count, std::string(mix) == "suite" ? kSuiteMix : kFullMix);
  std::vector<TAction> chosen;
  for (const char* at = replay + used; *at;) {
    chosen.push_back(all.at(std::strtoul(at, const_cast<char**>(&at), 10)));
    if (*at == ',') ++at;
  }
  const std::optional<TFinding> found = Play(seed, chosen);
  EXPECT_FALSE(found) << "action " << found->Index << ": " << found->Text;
}

}  // namespace machine_user
