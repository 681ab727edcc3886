// The flash memory utility dialog on the host's road: the loaded module's
// STM32F103 driver opens it for a device link, a script plays the user
// through windows alone, and the simulated chip's flash is the reference.
#include "HostExports.h"
#include "ModuleCalls.h"
#include "SimDeviceLink.h"
#include "SimFlashCallback.h"
#include "SimFlashProgrammer.h"
#include "SimHost.h"
#include "SimInput.h"
#include "SimScript.h"
#include "images/ImageTestSupport.h"
#include "support/FlashDialogHistory.h"
#include "support/HexFile.h"
#include "support/StoringProgram.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace road_flash_test {

using hostsim::CallModule;
namespace served = hostsim::served;

constexpr std::uint32_t kFlash = 0x08000000, kSector = 0x400;  // 1 KB pages
constexpr DISPID kDriverSupports = 503761;
constexpr std::size_t kCommandBlock = 0x400, kCommandBlockSize = 0x40;  // in SRAM

bool Shown(const wchar_t* component) {
  const HWND window = hostsim::SimScript::FindControl(component);
  return window && IsWindowVisible(window);
}

std::wstring SystemFolder() {
  wchar_t folder[MAX_PATH + 1] = {};
  GetFullPathNameW(HOSTSIM_SYSTEM_DIR, MAX_PATH + 1, folder, nullptr);
  return folder;
}

using testsupport::WriteHexFile;

class FlashDialogRoad : public ::testing::Test {
protected:
  explicit FlashDialogRoad(const hostsim::SimChipConfig& config = hostsim::SimChipConfig::Stm32F103())
      : Board(hostsim::SimBoard::Stm32F103BehindBypass(config)) {}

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
    Chip.PowerOnReset();
    Driver = FModule->Driver(kind);
    ASSERT_NE(nullptr, Driver);
    ASSERT_EQ(true, CallModule(Driver, served::Driver_SetTovikDevice, {hostsim::ArgObject(Board->DeviceDispatch())}).Bool());
    ASSERT_EQ(true, CallModule(Driver, served::Driver_ProcessorIsRunning).Bool());
    ASSERT_TRUE(hostsim::SetDriverManagerDevice(SystemFolder(), Device(), Board->DeviceDispatch()));
  }
  void TearDown() override {
    hostsim::SetDriverManagerDevice(SystemFolder(), Device(), nullptr);
    if (Driver) CallModule(Driver, served::Driver_SetTovikDevice, {hostsim::ArgObject(nullptr)});
    EXPECT_EQ(std::vector<std::wstring>{}, Board->ProtocolErrors());
    testsupport::ForgetFlashDialogHistory();
  }

  const std::wstring& Device() { return Chip.Config().DeviceName; }

  // The host opens the dialog for the device's link while Script plays;
  // the dialog closed with Close, the script done.
  void RunDialog(hostsim::SimScript& script,
                 hostsim::SimRef<hostsim::SimProject> project = hostsim::SimRef<hostsim::SimProject>()) {
    auto link = hostsim::SimRef<hostsim::SimDeviceLink>::Adopt(new hostsim::SimDeviceLink(Device()));
    if (project) link->SetProject(project);
    script.Start();
    const HRESULT shown =
        CallModule(Driver, served::Driver_ShowFlashMemoryUtilityDialog, {hostsim::ArgObject(link.Get())}).Result;
    EXPECT_EQ(S_OK, shown);
    EXPECT_TRUE(script.Finished()) << "stopped after " << script.Ticks() << " ticks";
    EXPECT_FALSE(script.Failed()) << testing::PrintToString(script.Failure());
  }
  std::vector<std::uint8_t> OnChip(std::uint32_t address, std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    EXPECT_TRUE(Chip.Peek(address, bytes));
    return bytes;
  }
  // Count bytes of which no two pages are alike.
  static std::vector<std::uint8_t> Pattern(std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = std::uint8_t(k * 7 + k / 256);
    return bytes;
  }
  // The CFI NOR chosen and queried at 0x10000000, its report closed.
  static hostsim::SimScript& QueryNor(hostsim::SimScript& script) {
    return script.Choose(L"FlashDeviceDropDownList", L"CFI Flash Device")
        .Paste(L"EditFlashBaseAddress", L"0x10000000")
        .Click(L"ButtonCfiQuery")
        .Click(L"buttonClose", L"Tree_CfiQuery")
        .WaitFor(L"the query's end", [] { return !Shown(L"buttonAbort") && !Shown(L"progressMainProgressBar"); });
  }
  static std::vector<std::wstring> Texts(const hostsim::SimScript& script) {
    std::vector<std::wstring> texts;
    for (const auto& box : script.Boxes()) texts.push_back(box.Text);
    return texts;
  }

  // Blocks written over Old (at Base, its bytes) by a download: each sector a
  // block touches is erased first unless Preserve, then the blocks written.
  std::vector<std::uint8_t> Written(std::uint32_t base, std::vector<std::uint8_t> old,
                                    const std::vector<testsupport::HexBlock>& blocks, bool preserve) const {
    for (const auto& block : blocks) {
      for (const auto& bank : Flash.Layout().Banks) {
        if (preserve || !bank.Contains(block.Address, std::uint32_t(block.Bytes.size()))) continue;
        for (int s = bank.SectorAt(block.Address); s <= bank.SectorAt(block.Address + std::uint32_t(block.Bytes.size()) - 1); ++s) {
          const std::uint32_t start = bank.SectorStart(std::size_t(s));
          for (std::uint32_t k = 0; k < bank.Sectors[std::size_t(s)]; ++k)
            if (start + k >= base && start + k - base < old.size()) old[start + k - base] = 0xFF;
        }
      }
    }
    for (const auto& block : blocks)
      for (std::size_t k = 0; k < block.Bytes.size(); ++k) old[block.Address + k - base] = block.Bytes[k];
    return old;
  }
  // Where Expected and Chip (from Base) first differ: empty when they do not.
  static std::string FirstDifference(std::uint32_t base, const std::vector<std::uint8_t>& expected,
                                     const std::vector<std::uint8_t>& chip) {
    if (chip.size() != expected.size()) return "the flash was not read";
    const auto differs = std::mismatch(expected.begin(), expected.end(), chip.begin());
    if (differs.first == expected.end()) return {};
    char text[96];
    std::snprintf(text, sizeof text, "byte 0x%08X is 0x%02X, not 0x%02X", unsigned(base + (differs.first - expected.begin())),
                  unsigned(*differs.second), unsigned(*differs.first));
    return text;
  }

  static hostsim::LoadedModule* FModule;
  std::unique_ptr<hostsim::SimBoard> Board;
  hostsim::SimCortexM3& Chip = Board->Chip();
  // The chip's own flash and the board's CFI NOR at 0x10000000.
  hostsim::SimFlashProgrammer Flash{Chip, hostsim::SimFlashLayout::Stm32F10x(Chip.Config().FlashSize).WithCfiFlash()};
  IDispatch* Driver = nullptr;  // the module's; it counts no references
};
hostsim::LoadedModule* FlashDialogRoad::FModule = nullptr;

// A saved "12" of an earlier session in the start sector's history: the
// typed "1" completes to it, and the user deletes the proposed rest.
TEST_F(FlashDialogRoad, SectorOneIsErasedAloneAndThenChecksBlankWhileSectorZeroDoesNot) {
  testsupport::SaveFlashDialogHistory(L"EditStartSectorNumber", L"12\r\n");
  const std::vector<std::uint8_t> pattern(3 * kSector, 0x5A);
  ASSERT_TRUE(Chip.Load(kFlash, pattern));
  hostsim::SimScript script;
  script.Type(L"EditStartSectorNumber", L"1")
      .Type(L"EditEndSectorNumber", L"1")
      .Click(L"ButtonEraseSectorRange")
      .Box(IDOK)
      .Type(L"EditBlankCheckStart", L"1")
      .Type(L"EditBlankCheckEnd", L"1")
      .Click(L"ButtonBlankCheck")
      .Box(IDOK)
      .Type(L"EditBlankCheckStart", L"0")
      .Type(L"EditBlankCheckEnd", L"0")
      .Click(L"ButtonBlankCheck")
      .Box(IDCANCEL)
      .Click(L"buttonClose");
  RunDialog(script);
  EXPECT_EQ((std::vector<std::wstring>{L"Confirm erase sectors:  1  ->  1?",
                                       L"All valid sectors within the selected range are blank.",
                                       L"Sector [0] not blank!\r\nContinue checking ?"}),
            Texts(script));
  EXPECT_EQ(std::vector<std::uint8_t>(kSector, 0x5A), OnChip(kFlash, kSector));
  EXPECT_EQ(std::vector<std::uint8_t>(kSector, 0xFF), OnChip(kFlash + kSector, kSector));
  EXPECT_EQ(std::vector<std::uint8_t>(kSector, 0x5A), OnChip(kFlash + 2 * kSector, kSector));
}

// A file longer than the chip's 128 KB is refused before the writer is handed
// anything, also when the Flash Size typed in the dialog is larger than the
// chip, and so is a short file whose last block lies past the chip's end:
// the user is told where the chip's flash ends, no program is installed,
// and the old program stays whole.
TEST_F(FlashDialogRoad, AFileTooLongForTheChipIsRefusedAndTheOldProgramStays) {
  const struct {
    const wchar_t* FlashSize;  // typed into the dialog, or left as the chip's
    std::size_t Pages;
    const wchar_t* End;
    std::uint32_t FarBlock = 0;  // a second block of 256 bytes there
  } cases[] = {{nullptr, 129, L"0x080203FF"}, {L"262144", 130, L"0x080207FF"}, {nullptr, 1, L"0x080200FF", 0x08020000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Pages);
    const std::vector<std::uint8_t> old(Chip.Config().FlashSize, 0x5A);
    ASSERT_EQ(128u * kSector, old.size());
    ASSERT_TRUE(Chip.Load(kFlash, old));
    std::vector<testsupport::HexBlock> blocks = {{kFlash, Pattern(c.Pages * kSector)}};
    if (c.FarBlock) blocks.push_back({c.FarBlock, Pattern(256)});
    const std::wstring file = testsupport::WriteHexBlocks(L"tvk_road_too_long.hex", blocks);
    const std::uint64_t resets = Chip.Resets();
    hostsim::SimScript script;
    if (c.FlashSize) script.Paste(L"EditFlashSize", c.FlashSize);
    script.Click(L"radioDownloadFile")
        .Type(L"EditFilename", file)
        .Click(L"ButtonDownloadToFlash")
        .Box(IDOK)
        .Click(L"buttonClose");
    RunDialog(script);
    EXPECT_EQ(std::vector<std::wstring>{std::wstring(L"The file ends at ") + c.End +
                                        L", past the end of the device's flash at 0x08020000!\r\n"
                                        L"Choose a shorter file or a lower target address."},
              Texts(script));
    EXPECT_EQ(old, OnChip(kFlash, old.size()));
    EXPECT_TRUE(Flash.Commands().empty()) << "no writer job ran";
    EXPECT_EQ(resets, Chip.Resets()) << "no program was installed";
    DeleteFileW(file.c_str());
  }
}

// The flash base typed as the chip's boot alias, 0x00000000: the space the
// user set lies below the chip's flash. An address range there is refused
// in words before anything runs; sector numbers are the chip's own, so a
// sector job runs on the chip's sector. No box is a bare error code.
TEST_F(FlashDialogRoad, AFlashBaseBelowTheChipIsToldInWordsAndSectorsStayTheChips) {
  const std::vector<std::uint8_t> old(2 * kSector, 0x5A);
  ASSERT_TRUE(Chip.Load(kFlash, old));
  const std::wstring refused = L"Start address is not within the device's flash: its sectors are 0 to 127!";
  struct Row {
    const char* Name;
    std::function<void(hostsim::SimScript&)> Job;
    std::vector<std::wstring> Boxes;
    std::vector<std::uint8_t> Chip;  // pages 0 and 1 afterwards
  };
  std::vector<std::uint8_t> pageOneErased = old;
  std::fill(pageOneErased.begin() + kSector, pageOneErased.end(), std::uint8_t(0xFF));
  const Row rows[] = {
      {"an address range below the chip",
       [](hostsim::SimScript& s) {
         s.Paste(L"EditEraseStartAddress", L"0x00000000").Paste(L"EditEraseEndAddress", L"0x000003FF");
         s.Click(L"ButtonEraseAddressRange").Box(IDOK);
       },
       {refused}, old},
      {"the chip's sector 1 erased",
       [](hostsim::SimScript& s) {
         s.Paste(L"EditStartSectorNumber", L"1").Paste(L"EditEndSectorNumber", L"1");
         s.Click(L"ButtonEraseSectorRange").Box(IDOK);
       },
       {L"Confirm erase sectors:  1  ->  1?"}, pageOneErased},
      {"the chip's sector 0 checked",
       [](hostsim::SimScript& s) {
         s.Paste(L"EditBlankCheckStart", L"0").Paste(L"EditBlankCheckEnd", L"0");
         s.Click(L"ButtonBlankCheck").Box(IDOK).Box(IDOK).Box(IDCANCEL);
       },
       // The sector's address lies past the space's end: the user is asked first.
       {L"Entered start sector number exceeds total sectors reported for this device!\r\nContinue anyway?",
        L"Entered end sector number exceeds total sectors reported for this device!\r\nContinue anyway?",
        L"Sector [0] not blank!\r\nContinue checking ?"},
       old},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    ASSERT_TRUE(Chip.Load(kFlash, old));
    hostsim::SimScript script;
    script.Paste(L"EditFlashBaseAddress", L"0x00000000").Click(L"EditFlashSize");
    row.Job(script);
    script.WaitFor(L"the job's end", [] { return !Shown(L"buttonAbort") && !Shown(L"progressMainProgressBar"); })
        .Click(L"buttonClose");
    RunDialog(script);
    EXPECT_EQ(row.Boxes, Texts(script));
    EXPECT_EQ("", FirstDifference(kFlash, row.Chip, OnChip(kFlash, 2 * kSector)));
  }
}

// A blank-check sector past the chip's 128 pages is refused before anything
// reaches the chip: the halted core keeps its registers, SRAM its bytes, and
// the writer's program is neither installed nor removed.
TEST_F(FlashDialogRoad, ARefusedBlankCheckSectorLeavesTheHaltedCoreAndItsRamAsTheyWere) {
  ASSERT_EQ(S_OK, CallModule(Driver, served::Driver_PauseProcessor).Result);
  ASSERT_TRUE(Chip.Halted());
  Chip.SetCoreRegisterValue(4, 0x12345678);
  std::vector<std::uint8_t> ram(0x5000);
  for (std::size_t k = 0; k < ram.size(); ++k) ram[k] = std::uint8_t(k * 13 + 5);
  ASSERT_TRUE(Chip.Load(0x20000000, ram));
  auto registers = [this] {
    std::vector<std::uint32_t> values;
    for (unsigned selector = hostsim::cm3::REG_R0; selector <= hostsim::cm3::REG_PSP; ++selector)
      values.push_back(Chip.CoreRegisterValue(selector));
    return values;
  };
  const std::vector<std::uint32_t> before = registers();
  const std::uint64_t resets = Chip.Resets();
  hostsim::SimScript script;
  script.Type(L"EditBlankCheckStart", L"128")
      .Type(L"EditBlankCheckEnd", L"128")
      .Click(L"ButtonBlankCheck")
      .Box(IDOK)
      .Click(L"buttonClose");
  RunDialog(script);
  EXPECT_EQ(std::vector<std::wstring>{L"Start sector is not within the flash memory space: its sectors are 0 to 127!"},
            Texts(script));
  EXPECT_TRUE(Chip.Halted());
  EXPECT_EQ(before, registers());
  EXPECT_EQ(0x12345678u, Chip.CoreRegisterValue(4));
  EXPECT_EQ(resets, Chip.Resets());
  EXPECT_EQ(ram, OnChip(0x20000000, ram.size()));
  EXPECT_TRUE(Flash.Commands().empty());
}

// The project's one embedded memory names the file that project mode
// programs; the driver answers "PROC", so the flash information shows only
// for more than one writer. A file whose addresses lie in the flash (a
// program linked behind a boot loader) lands where it says and leaves the
// bytes before it alone; one whose addresses lie outside the flash starts
// at the flash base, as the target field shows.
TEST_F(FlashDialogRoad, ProjectModeProgramsTheEmbeddedMemorysFileAndTheWritersDecideThePanel) {
  const struct {
    const char* Name;
    std::uint32_t FileAddress;
    std::uint32_t ChipAddress;
  } cases[] = {{"linked at the flash base", kFlash, kFlash},
               {"linked behind a boot loader", kFlash + 2 * kSector + 0x10, kFlash + 2 * kSector + 0x10},
               {"addresses outside the flash", 0x00000010, kFlash}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::vector<std::uint8_t> loader(3 * kSector, 0x5A);
    ASSERT_TRUE(Chip.Load(kFlash, loader));
    std::vector<std::uint8_t> bytes(40);
    for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = std::uint8_t(0xC0 + k);
    const std::wstring file = WriteHexFile(L"tvk_road_memory.hex", c.FileAddress, bytes);
    auto project = hostsim::SimRef<hostsim::SimProject>::Adopt(new hostsim::SimProject(L"C:\\nowhere\\out.hex"));
    project->MemoryFiles = {L"C:\\nowhere\\missing.hex", file};
    auto workspace = hostsim::SimRef<hostsim::FakeHostObject>::Adopt(new hostsim::FakeHostObject);
    hostsim::ServeEmbeddedMemories(*workspace);
    ASSERT_TRUE(hostsim::SetHostWorkspace(SystemFolder(), workspace.Get()));
    ASSERT_EQ(true, CallModule(Driver, kDriverSupports, {hostsim::ArgString(L"PROC")}).Bool());
    Board->Device().SetDriver(Driver);  // the device manager's device fronts the driver
    const std::optional<std::uint32_t> writers = CallModule(Driver, served::Driver_GetFlashWriterCount).Unsigned();
    ASSERT_TRUE(writers);
    bool panelShown = false;
    std::wstring target;
    hostsim::SimScript script;
    script.Do([&] { panelShown = Shown(L"panelADVANCED"); })
        .Click(L"ButtonDownloadToFlash")
        .Click(L"ButtonVerify")
        .Box(IDOK)
        .Do([&] { target = hostsim::SimScript::WindowText(hostsim::SimScript::FindControl(L"editTargetAddress")); })
        .Click(L"buttonClose");
    RunDialog(script, project);
    hostsim::SetHostWorkspace(SystemFolder(), nullptr);
    Board->Device().SetDriver(nullptr);
    // The chip's driver has two writers, its on-chip flash's and the CFI one:
    // the flash information shows.
    EXPECT_EQ(2u, *writers);
    EXPECT_TRUE(panelShown);
    EXPECT_EQ(std::vector<std::wstring>{L"Compared Bytes: 40\r\nFile and Flash are identical"}, Texts(script));
    EXPECT_EQ(bytes, OnChip(c.ChipAddress, bytes.size()));
    // The disabled target field shows where the file went.
    wchar_t placed[16] = {};
    std::swprintf(placed, 16, L"0x%08X", c.ChipAddress);
    EXPECT_EQ(placed, target);
    // The sectors before the file's own are not the file's.
    if (c.ChipAddress >= kFlash + 2 * kSector) {
      EXPECT_EQ(std::vector<std::uint8_t>(2 * kSector, 0x5A), OnChip(kFlash, 2 * kSector));
    }
    DeleteFileW(file.c_str());
  }
}

// The flash base address typed key by key ("0x" does not parse yet) and the
// size emptied with Delete and typed again: no box while typing and no key
// lost; the size left empty is refused once, when the user leaves it; the
// erase and target fields follow the base as typed, and a job then runs.
TEST_F(FlashDialogRoad, AHalfTypedBaseOrSizeIsRefusedOnlyWhenTheUserLeavesIt) {
  std::wstring eraseStart, target;
  hostsim::SimScript script;
  script.Type(L"EditFlashBaseAddress", L"0x0800_4000")
      .Type(L"EditFlashSize", L"")
      .Key(VK_TAB)
      .Box(IDOK)
      .Type(L"EditFlashSize", L"114688")
      .Key(VK_TAB)
      .Do([&] {
        eraseStart = hostsim::SimScript::WindowText(hostsim::SimScript::FindControl(L"EditEraseStartAddress"));
        target = hostsim::SimScript::WindowText(hostsim::SimScript::FindControl(L"editTargetAddress"));
      })
      .Type(L"EditBlankCheckStart", L"20")
      .Type(L"EditBlankCheckEnd", L"20")
      .Click(L"ButtonBlankCheck")
      .Box(IDOK)
      .Click(L"buttonClose");
  RunDialog(script);
  EXPECT_EQ((std::vector<std::wstring>{L"Please enter a valid Flash size!",
                                       L"All valid sectors within the selected range are blank."}),
            Texts(script));
  EXPECT_EQ(L"0x0800_4000", eraseStart);
  EXPECT_EQ(L"0x0800_4000", target);
}

// A flash base or size refused as a whole, though its first keys parsed
// ("0" of "0xZZ", "12" of "12x"), and the dialog then closed by Enter,
// Escape or Alt+F4, at once or once the user was told on leaving the field:
// the on-chip writer keeps the flash space it had, for the host's own
// programming as for the dialog opened again, whose fields show it and whose
// download lands at the flash's base.
TEST_F(FlashDialogRoad, AFlashBaseOrSizeRefusedWhenTheDialogClosesLeavesTheWriterItsSpace) {
  struct TRow {
    const char* Name;
    const wchar_t* Field;
    const wchar_t* Typed;
    bool LeftFirst;  // Tab first, its box answered
    WORD Close;      // the key that closes the dialog (F4 with Alt)
  };
  const TRow rows[] = {
      {"base, Enter", L"EditFlashBaseAddress", L"0xZZ", false, VK_RETURN},
      {"size, Escape", L"EditFlashSize", L"12x", false, VK_ESCAPE},
      {"base, Alt+F4", L"EditFlashBaseAddress", L"0xZZ", false, VK_F4},
      {"size left, Enter", L"EditFlashSize", L"12x", true, VK_RETURN},
      {"base left, Escape", L"EditFlashBaseAddress", L"0xZZ", true, VK_ESCAPE},
  };
  const std::vector<std::uint8_t> bytes = Pattern(64);
  const std::wstring file = WriteHexFile(L"tvk_road_refused_space.hex", kFlash + 0x1000, bytes);
  const hostsim::ModuleAnswer selected = CallModule(Driver, served::Driver_GetSelectedFlashWriter);
  IDispatch* writer = selected.Object();
  ASSERT_NE(nullptr, writer);
  const std::optional<std::uint32_t> width = CallModule(writer, 508734).Unsigned();  // its default width
  ASSERT_TRUE(width);
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    ASSERT_TRUE(Chip.Load(kFlash, std::vector<std::uint8_t>(0x2000, 0x5A)));
    // Each row starts from the chip's flash as the writer's space.
    CallModule(writer, 508725);
    CallModule(writer, 508727,
               {hostsim::ArgInt(0), hostsim::ArgInt(long(kFlash)), hostsim::ArgInt(long(kFlash + 0x20000)),
                hostsim::ArgInt(long(*width))});
    hostsim::SimScript typing;
    typing.Type(row.Field, row.Typed);
    if (row.LeftFirst) typing.Key(VK_TAB).Box(IDOK);
    if (row.Close == VK_F4)
      typing.Add(L"Alt+F4", [](hostsim::SimScript& s) {
        s.Send(hostsim::input::Chord(VK_F4, {VK_MENU}));
        return true;
      });
    else
      typing.Key(row.Close);
    RunDialog(typing);
    EXPECT_EQ(row.LeftFirst ? 1u : 0u, typing.Boxes().size());

    // The writer's flash space 0, read through the driver.
    long space = -1, start = 0, end = 0, spaceWidth = 0;
    CallModule(writer, 508746,
               {hostsim::ArgInt(0), hostsim::ArgIntRef(&space), hostsim::ArgIntRef(&start), hostsim::ArgIntRef(&end),
                hostsim::ArgIntRef(&spaceWidth)});
    EXPECT_EQ(kFlash, std::uint32_t(start));
    EXPECT_EQ(kFlash + 0x20000, std::uint32_t(end));

    // The host programs 64 bytes at 0x08001000 through the same writer: it
    // checks them against the chip's flash, so it lands also where the space is wrong.
    auto image = hostsim::SimRef<hostsim::SimFlashImage>::Adopt(new hostsim::SimFlashImage(kFlash + 0x1000, bytes));
    const hostsim::ModuleAnswer programmed =
        CallModule(writer, served::Writer_ProgramImage,
                   {hostsim::ArgInt(0), hostsim::ArgObject(image.Get()), hostsim::ArgBool(false),
                    hostsim::ArgBool(false), hostsim::ArgBool(false), hostsim::ArgBool(true)});
    EXPECT_EQ(std::optional<std::uint32_t>(0u), programmed.Unsigned());
    EXPECT_EQ(bytes, OnChip(kFlash + 0x1000, bytes.size()));

    // Opened again: the fields show that space, and the file goes to its base.
    std::wstring base, size;
    hostsim::SimScript reopened;
    reopened
        .Do([&] {
          base = hostsim::SimScript::WindowText(hostsim::SimScript::FindControl(L"EditFlashBaseAddress"));
          size = hostsim::SimScript::WindowText(hostsim::SimScript::FindControl(L"EditFlashSize"));
        })
        .Click(L"radioDownloadFile")
        .Paste(L"EditFilename", file)
        .Click(L"ButtonDownloadToFlash")
        .WaitFor(L"the job's end", [] { return !Shown(L"buttonAbort") && !Shown(L"progressMainProgressBar"); })
        .Click(L"buttonClose");
    RunDialog(reopened);
    EXPECT_EQ(L"0x08000000", base);
    EXPECT_EQ(L"131072", size);
    EXPECT_EQ(std::vector<std::wstring>{}, Texts(reopened));
    EXPECT_EQ(bytes, OnChip(kFlash, bytes.size()));
    testsupport::ForgetFlashDialogHistory();
  }
  DeleteFileW(file.c_str());
}

// Escape once the first bytes are in flash: the writer stops at its next
// question, the tail stays erased, and the dialog, whose user stopped the
// job, says nothing of the chip.
TEST_F(FlashDialogRoad, EscapeStopsADownloadPartWayAndTheDialogSaysNothingOfTheChip) {
  const std::vector<std::uint8_t> bytes = Pattern(32 * kSector);
  const std::wstring file = WriteHexFile(L"tvk_road_escape.hex", kFlash, bytes);
  hostsim::SimScript script;
  script.Click(L"radioDownloadFile")
      .Type(L"EditFilename", file)
      .Click(L"ButtonDownloadToFlash")
      .WaitFor(L"the first bytes programmed", [&] { return OnChip(kFlash, 16) == std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 16); })
      .Key(VK_ESCAPE)
      .WaitFor(L"the job's end", [] { return !Shown(L"buttonAbort") && !Shown(L"progressMainProgressBar"); })
      .Click(L"buttonClose");
  RunDialog(script);
  EXPECT_EQ(std::vector<std::wstring>{}, Texts(script));
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 16), OnChip(kFlash, 16));
  EXPECT_EQ(std::vector<std::uint8_t>(kSector, 0xFF), OnChip(kFlash + 31 * kSector, kSector)) << "the tail is not written";
  DeleteFileW(file.c_str());
}

// "Verify against Flash" with a file as large as the flash, stopped by Escape
// or a click on Abort once the compare reads the chip: the compare reads at
// most a block or two more, and the dialog, whose user stopped the job, says
// nothing of the flash (no "identical", no count of differences).
TEST_F(FlashDialogRoad, AbortStopsAVerifyOfTheWholeFlashAtItsNextBlock) {
  constexpr std::uint32_t kNor = 0x10000000, kNorSize = 4 * 1024 * 1024, kBlock = 1024;
  const std::vector<std::uint8_t> chipBytes = Pattern(Chip.Config().FlashSize), norBytes = Pattern(kNorSize);
  const std::wstring chipFile = WriteHexFile(L"tvk_road_verify_abort.hex", kFlash, chipBytes);
  const std::wstring norFile = WriteHexFile(L"tvk_road_verify_abort_nor.hex", kNor, norBytes);
  const struct {
    const char* Name;
    bool Nor;
    bool ByButton;  // a click on Abort, else Escape
  } rows[] = {
      // The chip's flash first: the dialog keeps the device chosen last.
      {"the chip's flash, Escape", false, false},
      {"the chip's flash, Abort", false, true},
      {"the NOR, Escape", true, false},
      {"the NOR, Abort", true, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    const std::uint32_t base = row.Nor ? kNor : kFlash;
    const std::vector<std::uint8_t>& bytes = row.Nor ? norBytes : chipBytes;
    ASSERT_TRUE(Chip.Load(base, bytes));
    // The debugger's reads of the flash so far, and when the user stopped the job.
    std::uint64_t read = 0, readAtAbort = 0;
    const auto tally = [&] {
      for (const hostsim::SimBusAccess& access : Chip.TakeBusLog())
        if (!access.Write && access.Address >= base && access.Address - base < bytes.size()) read += access.Size;
    };
    std::vector<std::wstring> seen;
    HWND answered = nullptr;
    hostsim::SimScript script;
    if (row.Nor) QueryNor(script);
    script.Click(L"radioDownloadFile")
        .Paste(L"EditFilename", row.Nor ? norFile : chipFile)
        .Paste(L"editTargetAddress", row.Nor ? L"0x10000000" : L"0x08000000")
        .Do([&] { Chip.StartBusLog(); })
        .Click(L"ButtonVerify");
    // Escape, or the click on Abort, goes in the step that sees the first reads.
    script.Add(L"stop once the compare reads the flash", [&](hostsim::SimScript& s) {
      tally();
      if (read == 0) return false;
      std::vector<INPUT> stop = hostsim::input::Chord(VK_ESCAPE);
      if (row.ByButton) {
        RECT bounds{};
        POINT at{};
        const HWND abort = hostsim::SimScript::FindControl(L"buttonAbort", &bounds);
        if (!abort || !IsWindowVisible(abort) || !hostsim::input::PointOver(abort, bounds, at)) return false;
        stop = {hostsim::input::MoveInput(at), hostsim::input::ButtonInput(hostsim::TInputButton::Left, true),
                hostsim::input::ButtonInput(hostsim::TInputButton::Left, false)};
      }
      readAtAbort = read;
      s.Send(stop);
      return true;
    });
    script
        .Add(L"the job's end",
             [&](hostsim::SimScript& s) {
               tally();
               return !s.AnswerMessageBox(seen, answered) && !Shown(L"buttonAbort") &&
                      !Shown(L"progressMainProgressBar");
             })
        .Do([&] {
          Chip.StopBusLog();
          tally();
        })
        .Click(L"buttonClose");
    RunDialog(script);
    EXPECT_EQ(std::vector<std::wstring>{}, seen);
    EXPECT_EQ(std::vector<std::wstring>{}, Texts(script));
    EXPECT_LT(read, bytes.size()) << "the compare stopped before the flash's end";
    EXPECT_GE(readAtAbort + 2 * kBlock, read) << "bytes read after the user stopped the job: " << read - readAtAbort;
  }
  DeleteFileW(chipFile.c_str());
  DeleteFileW(norFile.c_str());
}

// Counts the thread's shown flash dialogs into the int that Counted points to.
BOOL CALLBACK CountShownFlashDialogs(HWND window, LPARAM counted) {
  if (IsWindowVisible(window) && hostsim::SimScript::WindowText(window) == L"Flash Memory Controller")
    ++*reinterpret_cast<int*>(counted);
  return TRUE;
}

// The host opens the dialog again while it shows, and the second one is
// closed: the first still hears the writers, so that Escape stops its
// download part way, the erase of the sectors after the first not run.
TEST_F(FlashDialogRoad, ADialogOpenedOverTheFirstAndClosedLeavesTheFirstItsAbort) {
  const std::vector<std::uint8_t> old = Pattern(4 * kSector), bytes(3 * kSector, 0x11);
  ASSERT_TRUE(Chip.Load(kFlash + 4 * kSector, old));
  const std::wstring file = WriteHexFile(L"tvk_road_twice.hex", kFlash + 4 * kSector, bytes);
  auto dialogs = [] {
    int count = 0;
    EnumThreadWindows(GetCurrentThreadId(), &CountShownFlashDialogs, reinterpret_cast<LPARAM>(&count));
    return count;
  };
  hostsim::SimScript script;
  script.Do([&] {
          auto link = hostsim::SimRef<hostsim::SimDeviceLink>::Adopt(new hostsim::SimDeviceLink(Device()));
          const auto shown =
              CallModule(Driver, served::Driver_ShowFlashMemoryUtilityDialog, {hostsim::ArgObject(link.Get())});
          EXPECT_EQ(S_OK, shown.Result);
        })
      .WaitFor(L"the second dialog", [&] { return dialogs() == 2; })
      .Click(L"buttonClose")
      .WaitFor(L"the first dialog alone", [&] { return dialogs() == 1; })
      .Click(L"radioDownloadFile")
      .Type(L"EditFilename", file)
      .Paste(L"editTargetAddress", L"0x08001000")
      .Do([&] { Flash.SlowCommand(52, Flash.Runs(52) + 1, std::chrono::milliseconds(3000)); })
      .Click(L"ButtonDownloadToFlash")
      .WaitFor(L"the first erase running", [&] { return Flash.SlowRunUnderWay(); })
      .Key(VK_ESCAPE)
      .WaitFor(L"the job's end", [] { return !Shown(L"buttonAbort") && !Shown(L"progressMainProgressBar"); })
      .Click(L"buttonClose");
  RunDialog(script);
  EXPECT_EQ(std::vector<std::wstring>{}, Texts(script));
  // The sector under way when the user stopped may be erased; the rest keep their bytes.
  EXPECT_EQ(std::vector<std::uint8_t>(old.begin() + kSector, old.end()), OnChip(kFlash + 5 * kSector, 3 * kSector));
  DeleteFileW(file.c_str());
}

// A chip that stops answering: whatever the writer meets, the user hears of
// it, the dialog comes back idle (Close works) with target RAM as it was, and
// no job ends in its success message.
TEST_F(FlashDialogRoad, AChipThatStopsAnsweringNeverEndsAJobAsIfItHadWorked) {
  const std::vector<std::uint8_t> bytes = {1, 2, 3, 4, 5, 6, 7, 8};
  const std::wstring file = WriteHexFile(L"tvk_road_stops.hex", kFlash, bytes);
  std::vector<std::uint8_t> ram(0x5000);
  for (std::size_t k = 0; k < ram.size(); ++k) ram[k] = std::uint8_t(k * 13 + 5);
  struct Row {
    const char* Name;
    std::function<void()> Arm;
    std::function<void(hostsim::SimScript&)> Play;
    std::vector<std::wstring> Boxes;
  } rows[] = {
      {"dead debug port, verify",
       [this] { Board->Dp().SetDead(hostsim::SimJtagDp::Dead::AllOnes); },
       [&](hostsim::SimScript& s) {
         s.Click(L"radioDownloadFile").Type(L"EditFilename", file).Click(L"ButtonVerify").Box(IDOK).Box(IDOK);
       },
       // What failed and why, in words, with the code kept for reference:
       // the program's removal, asked after the failed install, first.
       {L"Removing the flash program failed: the writer gave no reason; the target may not have responded.\r\n"
        L"(error code 0x8000FFFF)",
        L"Verify failed: the writer gave no reason; the target may not have responded.\r\n(error code 0x8000FFFF)"}},
      // Stopped by the user, the check says nothing of the sector.
      {"command never ends, blank check stopped by Escape",
       [this] { Flash.SetKeepRunning(true); },
       [](hostsim::SimScript& s) {
         s.Type(L"EditBlankCheckStart", L"1")
             .Type(L"EditBlankCheckEnd", L"1")
             .Click(L"ButtonBlankCheck")
             .WaitFor(L"the job running", [] { return Shown(L"buttonAbort"); })
             .Key(VK_ESCAPE)
             .WaitFor(L"the job's end", [] { return !Shown(L"buttonAbort"); });
       },
       {}},
      {"injected status while programming",
       [this] { Flash.FailCommand(51, 8, 1); },
       [&](hostsim::SimScript& s) {
         s.Click(L"radioDownloadFile").Type(L"EditFilename", file).Click(L"ButtonDownloadToFlash").Box(IDCANCEL).Box(IDOK);
       },
       {L"Error: SECTOR_NOT_BLANK\r\n OK to continue?", L"Download failed (status 8)!"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    ASSERT_TRUE(Chip.Load(0x20000000, ram));
    row.Arm();
    hostsim::SimScript script;
    row.Play(script);
    script.Click(L"buttonClose");
    RunDialog(script);
    EXPECT_EQ(row.Boxes, Texts(script));
    for (const std::wstring& text : Texts(script)) {
      EXPECT_EQ(std::wstring::npos, text.find(L"identical")) << testing::PrintToString(text);
      EXPECT_EQ(std::wstring::npos, text.find(L"are blank")) << testing::PrintToString(text);
    }
    Board->Dp().SetDead(hostsim::SimJtagDp::Dead::No);
    Flash.SetKeepRunning(false);
    // The writer's command and result block is left as the last command left it.
    std::vector<std::uint8_t> expected = ram, after = OnChip(0x20000000, ram.size());
    std::copy_n(after.begin() + kCommandBlock, kCommandBlockSize, expected.begin() + kCommandBlock);
    EXPECT_EQ(expected, after) << "target RAM restored";
  }
  DeleteFileW(file.c_str());
}

// The host withdraws the device while a download's command runs on the chip:
// refused, the job ends on its chip as if nothing had been asked. Withdrawn
// after the job, the user's RAM is back; given back with other RAM (powered
// up again, the user's program run), the next jobs read that RAM as the chip
// holds it and put it back: nothing saved earlier is written over it.
TEST_F(FlashDialogRoad, ADeviceWithdrawnDuringAJobIsRefusedAndTheRamItComesBackWithIsKept) {
  const std::vector<std::uint8_t> bytes = Pattern(8 * kSector);
  const std::wstring file = WriteHexFile(L"tvk_road_withdrawn.hex", kFlash + 4 * kSector, bytes);
  std::vector<std::uint8_t> ram(0x5000), other(0x5000);
  for (std::size_t k = 0; k < ram.size(); ++k) {
    ram[k] = std::uint8_t(k * 13 + 5);
    other[k] = std::uint8_t(ram[k] ^ 0xA5);
  }
  ASSERT_TRUE(Chip.Load(kFlash, std::vector<std::uint8_t>(16 * kSector, 0x5A)));
  ASSERT_TRUE(Chip.Load(0x20000000, ram));
  Flash.SlowCommand(51, Flash.Runs(51) + 2, std::chrono::milliseconds(2000));
  std::optional<HRESULT> duringJob, afterJob;
  const auto idle = [] {
    return !Shown(L"buttonAbort") && !Shown(L"progressMainProgressBar") && !hostsim::SimScript::FindMessageBox();
  };
  std::vector<std::uint8_t> withdrawnRam, afterDownload;
  hostsim::SimScript script;
  script.Click(L"radioDownloadFile")
      .Paste(L"EditFilename", file)
      .Paste(L"editTargetAddress", L"0x08001000")
      .Click(L"ButtonDownloadToFlash")
      .WaitFor(L"a chunk's command under way", [this] { return Flash.SlowRunUnderWay(); })
      .Do([&] { duringJob = CallModule(Driver, served::Driver_SetTovikDevice, {hostsim::ArgObject(nullptr)}).Result; })
      .WaitFor(L"the job's end", idle)
      .Do([&] {
        afterJob = CallModule(Driver, served::Driver_SetTovikDevice, {hostsim::ArgObject(nullptr)}).Result;
        withdrawnRam = OnChip(0x20000000, ram.size());
        CallModule(Driver, served::Driver_SetTovikDevice, {hostsim::ArgObject(Board->DeviceDispatch())});
        ASSERT_TRUE(Chip.Load(0x20000000, other));
      })
      .Click(L"ButtonDownloadToFlash")
      .WaitFor(L"the job's end", idle)
      .Do([&] { afterDownload = OnChip(0x20000000, other.size()); })
      .Click(L"ButtonVerify")
      .Box(IDOK)
      .Click(L"buttonClose");
  RunDialog(script);
  ASSERT_TRUE(duringJob.has_value() && afterJob.has_value());
  EXPECT_NE(S_OK, *duringJob) << "the device was let go under a running command";
  EXPECT_EQ(S_OK, *afterJob);
  EXPECT_EQ((std::vector<std::wstring>{L"Compared Bytes: 8192\r\nFile and Flash are identical"}), Texts(script));
  EXPECT_EQ(ram, withdrawnRam) << "the user's RAM when the device went";
  EXPECT_EQ(other, afterDownload) << "saved bytes written over the RAM the chip came back with";
  EXPECT_EQ(other, OnChip(0x20000000, other.size())) << "after the verify";
  EXPECT_EQ(bytes, OnChip(kFlash + 4 * kSector, bytes.size()));
  DeleteFileW(file.c_str());
}

// A writer's failing status is said as the failure it is: a blank check
// that failed says nothing of its sector ("not blank" is the program's own
// answer), nor does a CFI query that failed say no flash answered; the flash
// stays as it was.
TEST_F(FlashDialogRoad, AWritersFailingStatusIsSaidAsTheFailureNotAsAFactOfTheFlash) {
  constexpr std::uint32_t kNor = 0x10000000;
  struct Row {
    const char* Name;
    std::uint32_t Command, Status;
    unsigned Occurrence;  // of the command in the job
    std::function<void(hostsim::SimScript&)> Play;
    std::vector<std::wstring> Boxes;
  };
  const auto blankCheck = [](const wchar_t* first, const wchar_t* last, std::vector<int> answers) {
    return [=](hostsim::SimScript& s) {
      s.Paste(L"EditBlankCheckStart", first).Paste(L"EditBlankCheckEnd", last).Click(L"ButtonBlankCheck");
      for (int answer : answers) s.Box(answer);
    };
  };
  const auto eraseSector2 = [](hostsim::SimScript& s) {
    s.Paste(L"EditStartSectorNumber", L"2").Paste(L"EditEndSectorNumber", L"2").Click(L"ButtonEraseSectorRange");
    s.Box(IDOK).Box(IDOK);
  };
  const auto query = [](const wchar_t* at) {
    return [=](hostsim::SimScript& s) {
      s.Choose(L"FlashDeviceDropDownList", L"CFI Flash Device").Paste(L"EditFlashBaseAddress", at).Click(L"ButtonCfiQuery").Box(IDOK);
    };
  };
  const Row rows[] = {
      {"blank check, a blank sector after one that holds data", 53, 2, 2, blankCheck(L"1", L"2", {IDOK, IDOK}),
       {L"Sector [1] not blank!\r\nContinue checking ?", L"Blank check of sector 2 failed (SRC_ADDR_ERROR)!"}},
      {"blank check, a sector that holds data", 53, 12, 1, blankCheck(L"1", L"1", {IDOK}),
       {L"Blank check of sector 1 failed (STATUS_12)!"}},
      {"blank check, the first of blank sectors", 53, 9, 1, blankCheck(L"2", L"3", {IDOK}),
       {L"Blank check of sector 2 failed (SECTOR_NOT_PREPARED_FOR_WRITE_OPERATION)!"}},
      {"erase of a sector", 52, 2, 1,
       eraseSector2,
       {L"Confirm erase sectors:  2  ->  2?", L"Erase of sector 2 failed (status 2)!"}},
      // A program's own status of 256, the number the writer answers for a
      // command that ran past its limit, is the program's failure, said as such.
      {"blank check, the program answering 256", 53, 256, 1, blankCheck(L"2", L"2", {IDOK}),
       {L"Blank check of sector 2 failed (STATUS_256)!"}},
      {"erase of a sector, the program answering 256", 52, 256, 1,
       eraseSector2,
       {L"Confirm erase sectors:  2  ->  2?", L"Erase of sector 2 failed (status 256)!"}},
      {"CFI query where the NOR answers", 41, 2, 1, query(L"0x10000000"),
       {L"CFI query at address 0x10000000 failed (SRC_ADDR_ERROR)!"}},
      {"CFI query, the program answering 256", 41, 256, 1, query(L"0x10000000"),
       {L"CFI query at address 0x10000000 failed (STATUS_256)!"}},
      {"CFI query where nothing answers", 0, 0, 0, query(L"0x14000000"),
       {L"No CFI flash detected at address 0x14000000 !"}},
  };
  const auto runsOf = [this](std::uint32_t command) {
    unsigned runs = 0;
    for (const hostsim::SimRemoteCommand& c : Flash.Commands()) runs += c.Command == command;
    return runs;
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    // Sector 1 holds data, 2 and 3 are erased; the NOR's first sector holds data.
    ASSERT_TRUE(Chip.Load(kFlash + kSector, std::vector<std::uint8_t>(kSector, 0x5A)));
    ASSERT_TRUE(Chip.Load(kFlash + 2 * kSector, std::vector<std::uint8_t>(2 * kSector, 0xFF)));
    ASSERT_TRUE(Chip.Load(kNor, std::vector<std::uint8_t>(kSector, 0x5A)));
    const std::vector<std::uint8_t> onChip = OnChip(kFlash, 4 * kSector), nor = OnChip(kNor, kSector);
    if (row.Command) Flash.FailCommand(row.Command, row.Status, runsOf(row.Command) + row.Occurrence);
    hostsim::SimScript script;
    row.Play(script);
    script.Click(L"buttonClose");
    RunDialog(script);
    EXPECT_EQ(row.Boxes, Texts(script));
    EXPECT_EQ(onChip, OnChip(kFlash, 4 * kSector));
    EXPECT_EQ(nor, OnChip(kNor, kSector));
    Flash.ClearFaults();
  }
}

// The user's abort, by Escape or a click on Abort, while a step of a job
// runs slowly on the chip: at the install of the writer's program, in the
// middle and at the last step, on the chip's own flash and on the CFI NOR.
// Nothing untrue is said of the flash (no "not blank", no "not detected"),
// no sector is erased after the abort, the bytes "preserve" keeps around a
// file or a range are as they were, target RAM is put back, and the same
// job then runs to its end and tells the truth.
TEST_F(FlashDialogRoad, AnAbortStopsTheJobKeepsWhatPreserveKeepsAndSaysNothingUntrue) {
  constexpr std::uint32_t kPage4 = kFlash + 4 * kSector, kNor = 0x10000000, kNorSector = 8 * 1024;
  const std::vector<std::uint8_t> file = Pattern(3 * kSector);
  const std::wstring chipFile = WriteHexFile(L"tvk_road_abort.hex", kPage4, file);
  const std::wstring norFile = WriteHexFile(L"tvk_road_abort_nor.hex", kNor + 16, file);
  // Abort shows from the job's start, before the program's install; the bar
  // goes last, once the program is out.
  const auto jobEnded = [] { return !Shown(L"buttonAbort") && !Shown(L"progressMainProgressBar"); };
  std::vector<std::uint8_t> ram(0x5000);
  for (std::size_t k = 0; k < ram.size(); ++k) ram[k] = std::uint8_t(k * 13 + 5);
  // What a region holds: old bytes (0x5A), erased ones, or the file's from an offset of it.
  struct Run {
    std::uint32_t Count;
    int Fill;  // 0x5A, 0xFF, or -1: the file's bytes
    std::uint32_t FileOffset = 0;
  };
  const auto region = [&](std::initializer_list<Run> runs) {
    std::vector<std::uint8_t> bytes;
    for (const Run& r : runs)
      for (std::uint32_t k = 0; k < r.Count; ++k)
        bytes.push_back(r.Fill < 0 ? file[r.FileOffset + k] : std::uint8_t(r.Fill));
    return bytes;
  };
  const std::uint32_t kTail = kSector - 16;  // after a file 16 bytes into page 4, in page 7
  struct Row {
    const char* Name;
    bool Nor;
    std::uint32_t SlowCommand;
    unsigned Occurrence;  // of the slowed command in the job
    bool ByButton;        // a click on Abort, else Escape
    // The job played; Again: the second time, its boxes ticked already.
    std::function<void(hostsim::SimScript&, bool Again)> Job;
    std::vector<std::wstring> Boxes;  // of the aborted job
    std::vector<std::uint8_t> Aborted, Done;  // the flash region after the aborted job and after the same job again
    std::vector<std::wstring> DoneBoxes;      // of the job again
  };
  const auto download = [](const std::wstring& name, const wchar_t* target, bool preserve) {
    return [=](hostsim::SimScript& s, bool again) {
      s.Click(L"radioDownloadFile").Paste(L"EditFilename", name).Paste(L"editTargetAddress", target);
      if (preserve && !again) s.Click(L"CheckPreserveSectorData");
      s.Click(L"ButtonDownloadToFlash");
    };
  };
  const auto blankCheck = [](const wchar_t* first, const wchar_t* last) {
    return [=](hostsim::SimScript& s, bool) {
      s.Paste(L"EditBlankCheckStart", first).Paste(L"EditBlankCheckEnd", last).Click(L"ButtonBlankCheck");
    };
  };
  const auto verify = [](const std::wstring& name, const wchar_t* target) {
    return [=](hostsim::SimScript& s, bool) {
      s.Click(L"radioDownloadFile").Paste(L"EditFilename", name).Paste(L"editTargetAddress", target).Click(L"ButtonVerify");
    };
  };
  // What a verify of the file over the old bytes finds.
  const std::wstring compared =
      L"Compared Bytes: 3072\r\nThere are (" +
      std::to_wstring(std::count_if(file.begin(), file.end(), [](std::uint8_t b) { return b != 0x5A; })) + L") differences.";
  const Row rows[] = {
      {"download, the first erase", false, 52, 1, false, download(chipFile, L"0x08001000", false), {},
       region({{4 * kSector, 0x5A}}), region({{3 * kSector, -1}, {kSector, 0x5A}}), {}},
      {"download with preserve, a middle chunk", false, 51, 4, true, download(chipFile, L"0x08001010", true), {},
       region({{16, 0x5A}, {1536 - 16, -1}, {3088 - 1536, 0xFF}, {kTail, 0x5A}}),
       region({{16, 0x5A}, {3 * kSector, -1}, {kTail, 0x5A}}), {}},
      {"download with preserve, the last chunk", false, 51, 8, false, download(chipFile, L"0x08001010", true), {},
       // The file's last bytes went with the chunk before: the last holds kept bytes alone.
       region({{16, 0x5A}, {3 * kSector, -1}, {kTail, 0x5A}}), region({{16, 0x5A}, {3 * kSector, -1}, {kTail, 0x5A}}),
       {}},
      {"download, the program's install", false, 40, 1, true, download(chipFile, L"0x08001000", false), {},
       region({{4 * kSector, 0x5A}}), region({{3 * kSector, -1}, {kSector, 0x5A}}), {}},
      // Stopped at the last chunk's verify, the file is all in: no failure is said of it.
      {"download with Verify Write, the last chunk's verify", false, 56, 6, true,
       [&](hostsim::SimScript& s, bool again) {
         s.Click(L"radioDownloadFile").Paste(L"EditFilename", chipFile).Paste(L"editTargetAddress", L"0x08001000");
         if (!again) s.Click(L"CheckVerifyWrite");
         s.Click(L"ButtonDownloadToFlash");
       },
       {}, region({{3 * kSector, -1}, {kSector, 0x5A}}), region({{3 * kSector, -1}, {kSector, 0x5A}}), {}},
      // The range is erased and the bytes around it written back before the
      // last verify: an abort there says no "Erase failed".
      {"erase range with preserve, the write-back's last verify", false, 56, 4, false,
       [](hostsim::SimScript& s, bool again) {
         s.Paste(L"EditEraseStartAddress", L"0x08001010").Paste(L"EditEraseEndAddress", L"0x08001C0F");
         if (!again) s.Click(L"CheckPreserveData");
         s.Click(L"ButtonEraseAddressRange").Box(IDOK);
       },
       {L"Confirm erase address range:0x08001010 -> 0x08001C0F ?"},
       region({{16, 0x5A}, {3 * kSector, 0xFF}, {kTail, 0x5A}}), region({{16, 0x5A}, {3 * kSector, 0xFF}, {kTail, 0x5A}}),
       {L"Confirm erase address range:0x08001010 -> 0x08001C0F ?"}},
      {"erase range with preserve, the second sector's erase", false, 52, 2, false,
       [](hostsim::SimScript& s, bool again) {
         s.Paste(L"EditEraseStartAddress", L"0x08001010").Paste(L"EditEraseEndAddress", L"0x08001C0F");
         if (!again) s.Click(L"CheckPreserveData");
         s.Click(L"ButtonEraseAddressRange").Box(IDOK);
       },
       // The whole sector's erase is stopped: it ends silently, as an aborted erase does.
       {L"Confirm erase address range:0x08001010 -> 0x08001C0F ?"},
       region({{16, 0x5A}, {kSector - 16, 0xFF}, {3 * kSector, 0x5A}}),
       region({{16, 0x5A}, {3 * kSector, 0xFF}, {kTail, 0x5A}}),
       {L"Confirm erase address range:0x08001010 -> 0x08001C0F ?"}},
      {"verify, the program's install", false, 40, 1, false, verify(chipFile, L"0x08001000"), {},
       region({{4 * kSector, 0x5A}}), region({{4 * kSector, 0x5A}}), {compared}},
      {"verify, the program's install, by the button", false, 40, 1, true, verify(chipFile, L"0x08001000"), {},
       region({{4 * kSector, 0x5A}}), region({{4 * kSector, 0x5A}}), {compared}},
      {"blank check, the program's install", false, 40, 1, false, blankCheck(L"4", L"4"), {},
       region({{4 * kSector, 0x5A}}), region({{4 * kSector, 0x5A}}), {L"Sector [4] not blank!\r\nContinue checking ?"}},
      {"blank check, the last sector", false, 53, 3, true, blankCheck(L"8", L"10"), {}, region({{4 * kSector, 0x5A}}),
       region({{4 * kSector, 0x5A}}), {L"All valid sectors within the selected range are blank."}},
      {"NOR download with preserve, a middle chunk", true, 51, 2, false, download(norFile, L"0x10000010", true),
       {}, region({{16, 0x5A}, {1024 - 16, -1}, {3088 - 1024, 0xFF}, {kNorSector - 3088, 0x5A}}),
       region({{16, 0x5A}, {3 * kSector, -1}, {kNorSector - 3088, 0x5A}}), {}},
      {"NOR blank check, the check", true, 53, 1, true, blankCheck(L"1", L"1"), {}, region({{kNorSector, 0x5A}}),
       region({{kNorSector, 0x5A}}), {L"All valid sectors within the selected range are blank."}},
      // After the row's own first query: the query that is stopped keeps what that one found.
      {"NOR query, the query", true, 41, 2, false,
       [](hostsim::SimScript& s, bool again) {
         s.Click(L"ButtonCfiQuery");
         if (again) s.Click(L"buttonClose", L"Tree_CfiQuery");
       },
       {}, region({{kNorSector, 0x5A}}), region({{kNorSector, 0x5A}}), {}},
      // The chip answers a query at once: the abort asked at the install stops it before it asks.
      {"NOR query, the program's install", true, 40, 2, true,
       [](hostsim::SimScript& s, bool again) {
         s.Click(L"ButtonCfiQuery");
         if (again) s.Click(L"buttonClose", L"Tree_CfiQuery");
       },
       {}, region({{kNorSector, 0x5A}}), region({{kNorSector, 0x5A}}), {}},
  };
  // The commands each run so far: the programmer counts a command's runs from its first.
  std::map<std::uint32_t, unsigned> runs;
  const auto tally = [&] {
    for (const hostsim::SimRemoteCommand& c : Flash.Commands()) ++runs[c.Command];
    Flash.ClearCommands();
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    const std::uint32_t at = row.Nor ? kNor : kPage4;
    const std::size_t size = row.Nor ? kNorSector : 4 * kSector;
    ASSERT_TRUE(Chip.Load(at, std::vector<std::uint8_t>(size, 0x5A)));
    // The blank checks look at erased sectors 8 to 10 and NOR sector 1.
    ASSERT_TRUE(Chip.Load(kFlash + 8 * kSector, std::vector<std::uint8_t>(3 * kSector, 0xFF)));
    ASSERT_TRUE(Chip.Load(kNor + kNorSector, std::vector<std::uint8_t>(kNorSector, 0xFF)));
    ASSERT_TRUE(Chip.Load(0x20000000, ram));
    tally();
    Flash.SlowCommand(row.SlowCommand, runs[row.SlowCommand] + row.Occurrence, std::chrono::milliseconds(4000));
    std::vector<std::uint8_t> aborted, ramAfterAbort;
    std::size_t abortedBoxes = 0;
    bool jobsAfterAbort = false;
    hostsim::SimScript script;
    if (row.Nor)
      QueryNor(script);
    row.Job(script, false);
    script.WaitFor(L"the slowed step running", [&] { return Flash.SlowRunUnderWay(); });
    if (row.ByButton)
      script.Click(L"buttonAbort");
    else
      script.Key(VK_ESCAPE);
    script.WaitFor(L"the job's end", jobEnded);
    for (std::size_t k = 0; k < row.Boxes.size(); ++k)
      if (row.Boxes[k].starts_with(L"Confirm") == false) script.Box(IDOK);
    script.Do([&] {
      aborted = OnChip(at, size);
      ramAfterAbort = OnChip(0x20000000, ram.size());
      abortedBoxes = script.Boxes().size();
      jobsAfterAbort = IsWindowEnabled(hostsim::SimScript::FindControl(L"ButtonBlankCheck"));
    });
    // The same job again, nothing slowed.
    row.Job(script, true);
    for (const std::wstring& box : row.DoneBoxes)
      if (!box.starts_with(L"Confirm")) script.Box(box.starts_with(L"Sector") ? IDCANCEL : IDOK);
    script.WaitFor(L"the job's end again", jobEnded).Click(L"buttonClose");
    RunDialog(script);
    tally();
    ++runs[row.SlowCommand];  // the abandoned run: counted, never carried out, so not listed

    const std::vector<std::wstring> texts = Texts(script);
    EXPECT_EQ(row.Boxes, std::vector<std::wstring>(texts.begin(), texts.begin() + std::ptrdiff_t(std::min(abortedBoxes, texts.size()))));
    EXPECT_EQ(row.DoneBoxes, std::vector<std::wstring>(texts.begin() + std::ptrdiff_t(std::min(abortedBoxes, texts.size())), texts.end()));
    const auto differs = [](const std::vector<std::uint8_t>& expected, const std::vector<std::uint8_t>& actual) {
      const auto d = std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
      return d.first == expected.end() && d.second == actual.end() ? std::string()
                                                                  : "first difference at offset " +
                                                                        std::to_string(d.first - expected.begin());
    };
    EXPECT_EQ("", differs(row.Aborted, aborted)) << "after the abort";
    EXPECT_EQ("", differs(row.Done, OnChip(at, size))) << "after the job again";
    EXPECT_TRUE(jobsAfterAbort) << "the jobs stay enabled";
    ASSERT_EQ(ram.size(), ramAfterAbort.size()) << "the script reached the end of the aborted job";
    // The writer's command and result block is left as the last command left it.
    const std::size_t block = row.Nor ? 0x900 : kCommandBlock, blockSize = row.Nor ? 0x34 : kCommandBlockSize;
    std::vector<std::uint8_t> expected = ram;
    std::copy_n(ramAfterAbort.begin() + std::ptrdiff_t(block), blockSize, expected.begin() + std::ptrdiff_t(block));
    EXPECT_EQ(expected, ramAfterAbort) << "target RAM put back";
  }
  DeleteFileW(chipFile.c_str());
  DeleteFileW(norFile.c_str());
}

// A message box answered from the keyboard: once it is the active window,
// its text is noted in Seen and Enter goes down on it; with Release it comes
// up in the same stroke, else it stays held.
hostsim::SimScript::Step EnterOnBox(std::vector<std::wstring>& seen, bool release) {
  return [&seen, release](hostsim::SimScript& s) {
    const HWND box = hostsim::SimScript::FindMessageBox();
    if (!box || GetActiveWindow() != box) return false;
    seen.push_back(hostsim::SimScript::WindowText(GetDlgItem(box, 0xFFFF)));
    std::vector<INPUT> press{hostsim::input::KeyInput(VK_RETURN, true)};
    if (release) press.push_back(hostsim::input::KeyInput(VK_RETURN, false));
    s.Send(press);
    return true;
  };
}

// Enter pressed while a job runs presses Abort, the default button then, and
// stops the job as Escape does: a sector erase of 2 and 3 stopped during its
// first erase, which the chip takes long over, erases neither sector, shows
// nothing past its confirmation and gives the keyboard back to the button
// that started it. The job is the dialog's first, or follows another (a
// blank check), and is started by a click, or by Enter on its button with
// its confirmation answered by Enter too. A CFI query, the dialog's other
// job, stopped while the chip is asked, shows no report.
TEST_F(FlashDialogRoad, EnterDuringAJobStopsItAsEscapeDoes) {
  const auto jobEnded = [] { return !Shown(L"buttonAbort") && !Shown(L"progressMainProgressBar"); };
  const std::wstring blank = L"All valid sectors within the selected range are blank.",
                     confirm = L"Confirm erase sectors:  2  ->  3?";
  enum TJob { FirstErase, Erase, EraseByKeys, CfiQuery };  // all but the first after a blank check
  const struct {
    const char* Name;
    TJob Job;
    WORD Stop;
  } rows[] = {
      {"an erase after another job, started by a click, Escape", Erase, VK_ESCAPE},
      {"the first job, an erase started by a click, Enter", FirstErase, VK_RETURN},
      {"an erase after another job, started by a click, Enter", Erase, VK_RETURN},
      {"an erase after another job, started by Enter on its button, Enter", EraseByKeys, VK_RETURN},
      {"a CFI query after another job, started by a click, Enter", CfiQuery, VK_RETURN},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    ASSERT_TRUE(Chip.Load(kFlash, std::vector<std::uint8_t>(4 * kSector, 0x5A)));
    ASSERT_TRUE(Chip.Load(kFlash + 4 * kSector, std::vector<std::uint8_t>(kSector, 0xFF)));
    Flash.ClearCommands();
    const bool query = row.Job == CfiQuery;
    const std::uint32_t command = query ? 41 : 52;
    Flash.SlowCommand(command, Flash.Runs(command) + 1, std::chrono::milliseconds(3000));
    std::vector<std::wstring> boxes;
    HWND button = nullptr, focus = nullptr;
    bool jobsAfter = false;
    hostsim::SimScript script;
    if (row.Job != FirstErase)
      script.Paste(L"EditBlankCheckStart", L"4")
          .Paste(L"EditBlankCheckEnd", L"4")
          .Click(L"ButtonBlankCheck")
          .Box(IDOK)
          .WaitFor(L"the blank check's end", jobEnded);
    if (query)
      script.Choose(L"FlashDeviceDropDownList", L"CFI Flash Device")
          .Paste(L"EditFlashBaseAddress", L"0x10000000")
          .Click(L"ButtonCfiQuery");
    else
      script.Type(L"EditStartSectorNumber", L"2").Type(L"EditEndSectorNumber", L"3");
    if (row.Job == EraseByKeys)
      script.Key(VK_TAB)
          .WaitFor(L"the erase button focused",
                   [] { return GetFocus() == hostsim::SimScript::FindControl(L"ButtonEraseSectorRange"); })
          .Key(VK_RETURN)
          .Add(L"the confirmation answered with Enter", EnterOnBox(boxes, true));
    else if (!query)
      script.Click(L"ButtonEraseSectorRange").Box(IDOK);
    script.WaitFor(L"the slowed step under way", [this] { return Flash.SlowRunUnderWay(); })
        .Key(row.Stop)
        .WaitFor(L"the job's end", jobEnded)
        .Do([&] {
          button = hostsim::SimScript::FindControl(query ? L"ButtonCfiQuery" : L"ButtonEraseSectorRange");
          focus = GetFocus();
          jobsAfter = IsWindowEnabled(hostsim::SimScript::FindControl(L"ButtonBlankCheck"));
        })
        .Click(L"buttonClose");
    RunDialog(script);
    for (const std::wstring& text : Texts(script)) boxes.push_back(text);
    std::sort(boxes.begin(), boxes.end());  // a box answered by Enter is noted apart from those clicked
    const std::vector<std::wstring> expected = query                   ? std::vector<std::wstring>{blank}
                                               : row.Job == FirstErase ? std::vector<std::wstring>{confirm}
                                                                       : std::vector<std::wstring>{blank, confirm};
    EXPECT_EQ(expected, boxes);
    EXPECT_EQ(std::vector<std::uint8_t>(2 * kSector, 0x5A), OnChip(kFlash + 2 * kSector, 2 * kSector))
        << "neither sector erased";
    EXPECT_EQ(0, std::count_if(Flash.Commands().begin(), Flash.Commands().end(),
                               [&](const hostsim::SimRemoteCommand& c) { return c.Command == command; }))
        << "the stopped step never carried out, nor any after it";
    // A CFI writer whose query never answered takes no jobs.
    EXPECT_EQ(!query, jobsAfter) << "the jobs enabled as before";
    EXPECT_EQ(button, focus) << "the keyboard back on the button that started the job";
    Flash.ClearFaults();
  }
}

// The Enter that answers a box of the job's own, or the confirmation that
// starts it, answers that box alone: pressed once, or held so that it
// repeats into the dialog while the job goes on, it never stops the job. A
// blank check of sectors 2 to 4, of which 2 and 3 hold data, goes on after
// each "not blank" box and checks every sector; an erase of 2 and 3
// confirmed with Enter erases both. Each job runs twice, as the dialog's
// first and after another; the run that follows each box is made to take
// long, so that the held key's repeats come while it runs.
TEST_F(FlashDialogRoad, EnterThatAnswersABoxOfTheJobLeavesTheJobRunning) {
  const auto jobEnded = [] { return !Shown(L"buttonAbort") && !Shown(L"progressMainProgressBar"); };
  constexpr unsigned kRepeats = 4;  // a held key's repeats after each box
  const std::wstring notBlank2 = L"Sector [2] not blank!\r\nContinue checking ?",
                     notBlank3 = L"Sector [3] not blank!\r\nContinue checking ?",
                     confirm = L"Confirm erase sectors:  2  ->  3?";
  const struct {
    const char* Name;
    bool Held;
    bool Erase;  // else a blank check
  } rows[] = {
      {"blank check, pressed once", false, false},
      {"blank check, held", true, false},
      {"erase, pressed once", false, true},
      {"erase, held", true, true},
  };
  const auto load = [this] {
    EXPECT_TRUE(Chip.Load(kFlash, std::vector<std::uint8_t>(4 * kSector, 0x5A)));
    EXPECT_TRUE(Chip.Load(kFlash + 4 * kSector, std::vector<std::uint8_t>(kSector, 0xFF)));
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    const std::uint32_t command = row.Erase ? 52 : 53;
    const std::size_t boxesPerJob = row.Erase ? 1 : 2;
    // The runs that follow each box, in the first job and in the second.
    const std::vector<unsigned> slowed = row.Erase ? std::vector<unsigned>{1, 3} : std::vector<unsigned>{2, 3, 5, 6};
    const unsigned before = Flash.Runs(command);
    for (unsigned run : slowed) Flash.SlowCommand(command, before + run, std::chrono::milliseconds(1500));
    load();
    Flash.ClearCommands();
    std::vector<std::wstring> boxes;
    hostsim::SimScript script;
    for (int job = 0; job < 2; ++job) {
      if (job == 1) script.Do(load);
      if (row.Erase)
        script.Paste(L"EditStartSectorNumber", L"2").Paste(L"EditEndSectorNumber", L"3").Click(L"ButtonEraseSectorRange");
      else
        script.Paste(L"EditBlankCheckStart", L"2").Paste(L"EditBlankCheckEnd", L"4").Click(L"ButtonBlankCheck");
      for (std::size_t box = 0; box < boxesPerJob; ++box) {
        script.Add(L"a box answered with Enter", EnterOnBox(boxes, !row.Held));
        if (!row.Held) continue;
        script.WaitFor(L"the next run under way", [this] { return Flash.SlowRunUnderWay(); })
            .Add(L"Enter repeating in the dialog",
                 [](hostsim::SimScript& s) {
                   s.Send(std::vector<INPUT>(kRepeats, hostsim::input::KeyInput(VK_RETURN, true)));
                   return true;
                 })
            .Add(L"Enter let go", [](hostsim::SimScript& s) {
              s.Send({hostsim::input::KeyInput(VK_RETURN, false)});
              return true;
            });
      }
      script.WaitFor(L"the job's end", jobEnded);
    }
    script.Click(L"buttonClose");
    RunDialog(script);
    std::vector<std::uint32_t> done;  // the sectors' addresses, of the commands carried out
    for (const hostsim::SimRemoteCommand& c : Flash.Commands())
      if (c.Command == command) done.push_back(c.Args[0]);
    const std::uint32_t s2 = kFlash + 2 * kSector, s3 = kFlash + 3 * kSector, s4 = kFlash + 4 * kSector;
    if (row.Erase) {
      EXPECT_EQ((std::vector<std::wstring>{confirm, confirm}), boxes);
      EXPECT_EQ((std::vector<std::uint32_t>{s2, s3, s2, s3}), done);
      EXPECT_EQ(std::vector<std::uint8_t>(2 * kSector, 0xFF), OnChip(s2, 2 * kSector));
    } else {
      EXPECT_EQ((std::vector<std::wstring>{notBlank2, notBlank3, notBlank2, notBlank3}), boxes);
      EXPECT_EQ((std::vector<std::uint32_t>{s2, s3, s4, s2, s3, s4}), done);
    }
    EXPECT_EQ(std::vector<std::wstring>{}, Texts(script)) << "no other box";
    Flash.ClearFaults();
  }
}

// "Preserve" keeps the bytes around the file; when a job ends early, they go
// back before its answer. Where the chip still does not hold them (it
// refused them again, or the writer's program never finished and the core
// is halted), the user is told which: the box names exactly the kept bytes
// the chip lacks.
TEST_F(FlashDialogRoad, KeptBytesTheChipDoesNotTakeBackAreNamedToTheUser) {
  constexpr std::uint32_t kPage4 = kFlash + 4 * kSector, kSize = 4 * kSector;
  const std::vector<std::uint8_t> file = Pattern(3 * kSector);
  const std::wstring path = WriteHexFile(L"tvk_road_kept.hex", kPage4 + 16, file);
  const auto jobEnded = [] { return !Shown(L"buttonAbort") && !Shown(L"progressMainProgressBar"); };
  // The writer programs 512 bytes a chunk from page 4: the 16 kept bytes
  // before the file go with the first; the 1008 after it go back as two
  // pieces, from 0x08001C10 and 0x08001E10.
  struct Run {
    std::uint32_t Count;
    int Fill;  // 0x5A, 0xFF, or -1: the file's bytes from FileOffset
    std::uint32_t FileOffset = 0;
  };
  const auto region = [&](std::initializer_list<Run> runs) {
    std::vector<std::uint8_t> bytes;
    for (const Run& r : runs)
      for (std::uint32_t k = 0; k < r.Count; ++k) bytes.push_back(r.Fill < 0 ? file[r.FileOffset + k] : std::uint8_t(r.Fill));
    return bytes;
  };
  const auto lost = [](const wchar_t* ranges) {
    return std::wstring(L"The lead/trail data kept from ") + ranges +
           L" could not all be programmed back: the flash may no longer hold it!";
  };
  const std::wstring refused = L"Error: SECTOR_NOT_BLANK\r\n OK to continue?";
  struct Row {
    const char* Name;
    std::vector<unsigned> Refused;  // runs of the copy command (from the job's first) the chip refuses
    unsigned Slowed;                // the run slowed, 0: none
    std::chrono::milliseconds SlowFor;
    int Answer;   // to "OK to continue?"
    bool Escape;  // once the slowed run is under way
    bool HostCallFails;  // the next host call once the first chunk is in
    std::vector<std::wstring> Boxes;
    std::vector<std::uint8_t> Chip;  // pages 4 to 7 after the job; empty: the kept bytes as they were
  };
  const Row rows[] = {
      {"a chunk refused, the user stops there; the chip refuses the first piece after the file again",
       {2, 3}, 0, {}, IDCANCEL, false, false,
       {refused, lost(L"0x08001C10 to 0x08001E0F"), L"Download failed (status 8)!"},
       region({{16, 0x5A}, {512 - 16, -1}, {0xC10 - 512, 0xFF}, {512, 0xFF}, {496, 0x5A}})},
      {"a chunk refused, the user goes on; the chip refuses the bytes before the file again",
       {1, 9}, 0, {}, IDOK, false, false,
       {refused, lost(L"0x08001000 to 0x0800100F"), L"Download failed (status 8)!"},
       region({{512, 0xFF}, {3 * kSector - (512 - 16), -1, 512 - 16}, {kSize - 16 - 3 * kSector, 0x5A}})},
      {"Escape while the first chunk runs; the chip refuses the bytes before the file when they go back",
       {2}, 1, std::chrono::milliseconds(4000), IDOK, true, false,
       {lost(L"0x08001000 to 0x0800100F")},
       region({{16 + 3 * kSector, 0xFF}, {kSize - 16 - 3 * kSector, 0x5A}})},
      {"the second chunk never finishes: the core is halted, nothing goes back",
       {}, 2, std::chrono::milliseconds(9000), IDOK, false, false,
       {L"The flash program did not finish the programming of 0x08001200 to 0x080013FF in time!",
        lost(L"0x08001C10 to 0x08001FFF")},
       region({{16, 0x5A}, {512 - 16, -1}, {kSize - 512, 0xFF}})},
      {"a host call fails once the first chunk is in", {}, 0, {}, IDOK, false, true, {}, {}},
  };
  std::map<std::uint32_t, unsigned> runs;  // the commands each run so far, abandoned runs included
  const auto tally = [&] {
    for (const hostsim::SimRemoteCommand& c : Flash.Commands()) ++runs[c.Command];
    Flash.ClearCommands();
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    const std::vector<std::uint8_t> old(kSize, 0x5A);
    ASSERT_TRUE(Chip.Load(kPage4, old));
    tally();
    for (unsigned run : row.Refused) Flash.FailCommand(51, 8, runs[51] + run);
    if (row.Slowed) Flash.SlowCommand(51, runs[51] + row.Slowed, row.SlowFor);
    hostsim::SimScript script;
    script.Click(L"radioDownloadFile").Paste(L"EditFilename", path).Paste(L"editTargetAddress", L"0x08001010");
    script.Click(L"CheckPreserveSectorData").Click(L"ButtonDownloadToFlash");
    if (row.Escape) script.WaitFor(L"the slowed chunk running", [&] { return Flash.SlowRunUnderWay(); }).Key(VK_ESCAPE);
    if (row.HostCallFails)
      script.WaitFor(L"the first chunk in", [&] { return OnChip(kPage4 + 16, 16) == std::vector<std::uint8_t>(file.begin(), file.begin() + 16); })
          .Do([] { hostsim::FailHostCall(hostsim::HostCallCount() + 1, hostsim::HostFault::Error); });
    for (const std::wstring& box : row.Boxes) script.Box(box == refused ? row.Answer : IDOK);
    if (row.Boxes.empty()) script.WaitFor(L"a box", [] { return hostsim::SimScript::FindMessageBox() != nullptr; }).Box(IDOK);
    script.WaitFor(L"the job's end", jobEnded).Click(L"buttonClose");
    RunDialog(script);
    hostsim::FailHostCall(0, hostsim::HostFault::None);
    Flash.ClearFaults();
    tally();
    if (row.Slowed) ++runs[51];  // the abandoned run: counted, never carried out, so not listed

    const std::vector<std::uint8_t> after = OnChip(kPage4, kSize);
    if (!row.Boxes.empty()) {
      EXPECT_EQ(row.Boxes, Texts(script));
    }
    if (!row.Chip.empty()) {
      const auto d = std::mismatch(row.Chip.begin(), row.Chip.end(), after.begin());
      EXPECT_TRUE(d.first == row.Chip.end()) << "first difference at 0x" << std::hex << kPage4 + (d.first - row.Chip.begin());
    } else {
      EXPECT_EQ(std::vector<std::uint8_t>(old.begin(), old.begin() + 16), std::vector<std::uint8_t>(after.begin(), after.begin() + 16));
      EXPECT_EQ(std::vector<std::uint8_t>(old.begin() + 0xC10, old.end()), std::vector<std::uint8_t>(after.begin() + 0xC10, after.end()));
      for (const std::wstring& text : Texts(script)) EXPECT_EQ(std::wstring::npos, text.find(L"lead/trail")) << testing::PrintToString(text);
    }
  }
  DeleteFileW(path.c_str());
}

// A file of two blocks with old bytes between them in a shared sector,
// downloaded with "preserve": those bytes are kept as much as the ones
// around the file. When the write fails once the sector was erased (its
// first sector's erase refused and the next erased, a chunk refused and the
// user going on or stopping there), the old bytes between the blocks are on
// the chip again when the job answers its failure.
TEST_F(FlashDialogRoad, OldBytesBetweenTwoBlocksStayWhenAPreservingDownloadFails) {
  constexpr std::uint32_t kNor = 0x10000000;
  const std::wstring refused = L"Error: SECTOR_NOT_BLANK\r\n OK to continue?";
  const std::wstring failed = L"Download failed (status 8)!";
  const std::wstring eraseFailed = L"Erase failed (SECTOR_NOT_BLANK): nothing was programmed!";
  struct Row {
    const char* Name;
    bool Nor;
    std::uint32_t Base, A, ALength, B, BLength;  // the region judged (pages 4 to 6, NOR sectors 0 to 2) and the blocks
    std::uint32_t Command;                       // refused (status 8) at its Run-th run in the job
    unsigned Run;
    int Answer;  // to "OK to continue?"
    bool Verify;
    std::vector<std::wstring> Boxes;
    std::uint32_t Erased, ErasedLength;  // the first block's bytes in its second sector, erased and not programmed
  };
  // On-chip: 1 KB pages, 512 bytes a chunk; the NOR: 8 KB sectors, 1 KB a chunk.
  const Row rows[] = {
      {"the first page's erase refused, the next page erased", false, kFlash + 4 * kSector, 0x08001200, 0x300, 0x08001700,
       0x100, 52, 1, IDOK, false, {eraseFailed, failed}, 0x08001400, 0x100},
      {"a chunk with bytes between the blocks refused, the user goes on", false, kFlash + 4 * kSector, 0x08001200, 0x300,
       0x08001700, 0x100, 51, 3, IDOK, false, {refused, failed}, 0x08001400, 0x100},
      {"a chunk with bytes between the blocks refused, the user stops", false, kFlash + 4 * kSector, 0x08001200, 0x300,
       0x08001700, 0x100, 51, 3, IDCANCEL, true, {refused, failed}, 0x08001400, 0x100},
      {"NOR, the first sector's erase refused, the next sector erased", true, kNor, kNor + 0x1F00, 0x200, kNor + 0x2800,
       0x100, 52, 1, IDOK, true, {eraseFailed, failed}, kNor + 0x2000, 0x100},
  };
  std::map<std::uint32_t, unsigned> runs;  // the commands each run so far
  const auto tally = [&] {
    for (const hostsim::SimRemoteCommand& c : Flash.Commands()) ++runs[c.Command];
    Flash.ClearCommands();
  };
  const auto jobEnded = [] { return !Shown(L"buttonAbort") && !Shown(L"progressMainProgressBar"); };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    const std::uint32_t size = row.Nor ? 3 * 8 * 1024 : 3 * kSector;
    std::vector<std::uint8_t> old(size);
    for (std::size_t k = 0; k < old.size(); ++k) old[k] = std::uint8_t(0x5A ^ (k >> 4));
    ASSERT_TRUE(Chip.Load(row.Base, old));
    const std::wstring path = testsupport::WriteHexBlocks(
        L"tvk_road_between.hex", {{row.A, Pattern(row.ALength)}, {row.B, std::vector<std::uint8_t>(row.BLength, 0x11)}});
    wchar_t typed[16] = {};
    std::swprintf(typed, std::size(typed), L"0x%08X", unsigned(row.A));
    hostsim::SimScript script;
    if (row.Nor)
      QueryNor(script);
    script.Do([&] {
      tally();
      Flash.FailCommand(row.Command, 8, runs[row.Command] + row.Run);
    });
    script.Click(L"radioDownloadFile").Paste(L"EditFilename", path).Paste(L"editTargetAddress", typed);
    script.Click(L"CheckPreserveSectorData");
    if (row.Verify) script.Click(L"CheckVerifyWrite");
    script.Click(L"ButtonDownloadToFlash");
    for (const std::wstring& box : row.Boxes) script.Box(box == refused ? row.Answer : IDOK);
    script.WaitFor(L"the job's end", jobEnded).Click(L"buttonClose");
    RunDialog(script);
    Flash.ClearFaults();
    tally();
    DeleteFileW(path.c_str());

    EXPECT_EQ(row.Boxes, Texts(script));
    // A failed write stops there: the first block's bytes up to its second
    // sector are in, the rest of it erased; every old byte is as it was.
    std::vector<std::uint8_t> expected = old;
    const std::vector<std::uint8_t> a = Pattern(row.ALength);
    std::copy(a.begin(), a.begin() + (row.Erased - row.A), expected.begin() + (row.A - row.Base));
    std::fill_n(expected.begin() + (row.Erased - row.Base), row.ErasedLength, std::uint8_t(0xFF));
    if (row.Command == 52)  // the refused erase: nothing programmed, the first sector as it was
      std::copy_n(old.begin() + (row.A - row.Base), row.Erased - row.A, expected.begin() + (row.A - row.Base));
    EXPECT_EQ("", FirstDifference(row.Base, expected, OnChip(row.Base, size)));
  }
}

// While a job's box waits for the user, the writer's program holds the core
// between its commands: the host's run, single step or register write would
// run that program or be undone when it is removed, so each is refused and
// moves nothing; the job then goes on as asked, and the core ends halted.
// A memory write to the core's run-control registers is the same request by
// another door (halt control, register selector, the reset request, the
// exception and monitor control), whole or inside a longer block, through
// the memory interface or the served single writes.
TEST_F(FlashDialogRoad, TheHostsRunStepOrRegisterWriteDuringAJobsBoxIsRefusedAndMovesNothing) {
  constexpr std::uint32_t kAircr = 0xE000ED0C, kDhcsr = 0xE000EDF0, kDcrsr = 0xE000EDF4, kDcrdr = 0xE000EDF8,
                          kDemcr = 0xE000EDFC;
  constexpr std::uint32_t kRunRequest = 0xA05F0001, kStepRequest = 0xA05F000D, kPcWrite = 15 | (1u << 16),
                          kSystemResetRequest = 0x05FA0004;
  constexpr DISPID kWriteMemoryWord = 509038, kWriteRegister = 509030;
  // Words written through the memory interface from Address, in the target's byte order.
  const auto written = [](IDispatch* d, std::uint32_t address, std::initializer_list<std::uint32_t> words) {
    std::vector<std::uint32_t> cells;
    for (const std::uint32_t word : words)
      for (int k = 0; k < 4; ++k) cells.push_back((word >> (8 * k)) & 0xFF);
    return hostsim::WriteMemory(hostsim::MemoryAccessOf(d), cells.data(), address, std::int32_t(cells.size()));
  };
  const struct {
    const char* Name;
    std::function<bool(IDispatch*)> Call;  // true: answered as done
  } calls[] = {
      {"run", [](IDispatch* d) { return CallModule(d, served::Driver_ContinueProcessor).Result == S_OK; }},
      {"single step", [](IDispatch* d) { return CallModule(d, served::Driver_SingleStepProcessor).Result == S_OK; }},
      {"program counter written",
       [](IDispatch* d) {
         const std::optional<std::uint32_t> pc = CallModule(d, served::Driver_GetRegisterIndex_PC).Unsigned();
         return pc && CallModule(d, served::Driver_SetProcessorRegisterValue,
                                 {hostsim::ArgInt(long(*pc)), hostsim::ArgInt64(kFlash + 0x200)})
                              .Bool() == true;
       }},
      // The ARM level's own register write.
      {"program counter written by number",
       [](IDispatch* d) {
         return CallModule(d, kWriteRegister, {hostsim::ArgInt(15), hostsim::ArgInt(long(kFlash + 0x200))}).Result ==
                S_OK;
       }},
      {"run written to the halt control", [&](IDispatch* d) { return written(d, kDhcsr, {kRunRequest}); }},
      {"step written to the halt control", [&](IDispatch* d) { return written(d, kDhcsr, {kStepRequest}); }},
      {"run written to the halt control by the served word write",
       [](IDispatch* d) {
         return CallModule(d, kWriteMemoryWord, {hostsim::ArgInt(long(kDhcsr)), hostsim::ArgInt(long(kRunRequest))})
                    .Result == S_OK;
       }},
      {"program counter written through the register selector",
       [&](IDispatch* d) { return written(d, kDcrdr, {kFlash + 0x200}) && written(d, kDcrsr, {kPcWrite}); }},
      {"one block from the halt control to the monitor control",
       [&](IDispatch* d) { return written(d, kDhcsr, {kRunRequest, kPcWrite, kFlash + 0x200, 0}); }},
      {"system reset requested", [&](IDispatch* d) { return written(d, kAircr, {kSystemResetRequest}); }},
      {"exception and monitor control cleared", [&](IDispatch* d) { return written(d, kDemcr, {0}); }},
  };
  ASSERT_TRUE(Chip.Load(kFlash, std::vector<std::uint8_t>(2 * kSector, 0x5A)));
  for (const auto& c : calls) {
    SCOPED_TRACE(c.Name);
    Flash.ClearCommands();
    std::optional<bool> done;
    bool haltedBefore = false, haltedAfter = false;
    std::uint32_t pcBefore = 0, pcAfter = 0, demcrBefore = 0, demcrAfter = 0;
    std::uint64_t resetsBefore = 0, resetsAfter = 0;
    hostsim::SimScript script;
    script.Paste(L"EditBlankCheckStart", L"0")
        .Paste(L"EditBlankCheckEnd", L"2")
        .Click(L"ButtonBlankCheck")
        .WaitFor(L"the first box", [] { return hostsim::SimScript::FindMessageBox() != nullptr; })
        .Do([&] {
          haltedBefore = Chip.Halted();
          pcBefore = Chip.CoreRegisterValue(hostsim::cm3::REG_PC);
          demcrBefore = Chip.Demcr();
          resetsBefore = Chip.Resets();
          done = c.Call(Driver);
          haltedAfter = Chip.Halted();
          pcAfter = Chip.CoreRegisterValue(hostsim::cm3::REG_PC);
          demcrAfter = Chip.Demcr();
          resetsAfter = Chip.Resets();
        })
        .Box(IDOK)
        .Box(IDOK)
        .Click(L"buttonClose");
    RunDialog(script);
    EXPECT_EQ(false, done);
    EXPECT_TRUE(haltedBefore);
    EXPECT_TRUE(haltedAfter) << "the writer's program was set running";
    EXPECT_EQ(pcBefore, pcAfter);
    EXPECT_EQ(demcrBefore, demcrAfter);
    EXPECT_EQ(resetsBefore, resetsAfter) << "the core was reset";
    EXPECT_EQ((std::vector<std::wstring>{L"Sector [0] not blank!\r\nContinue checking ?",
                                         L"Sector [1] not blank!\r\nContinue checking ?"}),
              Texts(script));
    std::vector<std::uint32_t> ran;
    for (const hostsim::SimRemoteCommand& command : Flash.Commands()) ran.push_back(command.Command);
    EXPECT_EQ((std::vector<std::uint32_t>{40, 53, 53, 53}), ran);
    EXPECT_TRUE(Chip.Halted());
    EXPECT_EQ(false, CallModule(Driver, served::Driver_ProcessorIsRunning).Bool());
  }
}

// "Reset Device" (checked when the dialog opens) restarts the device after
// the download: the program runs from its reset vector and what it stores
// stays; cleared, the core is left halted and target RAM as it was.
TEST_F(FlashDialogRoad, DownloadWithResetDeviceLeavesTheProgramRunningAndWithoutItHalted) {
  namespace program = testsupport::storing_program;
  const std::wstring file = WriteHexFile(L"tvk_road_reset.hex", program::kAddress, program::Bytes());
  for (const bool reset : {true, false}) {
    SCOPED_TRACE(reset ? "Reset Device checked" : "Reset Device cleared");
    ASSERT_TRUE(Chip.Load(0x20000000, std::vector<std::uint8_t>(0x1000, 0xEE)));
    hostsim::SimScript script;
    script.Click(L"radioDownloadFile").Type(L"EditFilename", file);
    if (!reset) script.Click(L"CheckResetDeviceAfterLoad");
    script.Click(L"ButtonDownloadToFlash").Click(L"buttonClose");
    RunDialog(script);
    EXPECT_EQ(std::vector<std::wstring>{}, Texts(script));
    // The host asks a few times; a running core goes on meanwhile.
    std::optional<bool> running;
    for (int poll = 0; poll < 4; ++poll) running = CallModule(Driver, served::Driver_ProcessorIsRunning).Bool();
    EXPECT_EQ(reset, running);
    EXPECT_EQ(!reset, Chip.Halted());
    EXPECT_EQ(reset ? program::kLoop : program::kResetVector, Chip.CoreRegisterValue(hostsim::cm3::REG_PC));
    EXPECT_EQ(reset ? program::kValue : 0xEEEEEEEEu, Chip.PeekWord(program::kStored));
  }
  DeleteFileW(file.c_str());
}

// "Reset Device" restarts the device only after a download that went in:
// one whose erase was refused, or stopped by the user (Escape, Abort), or
// whose failed chunk the user stopped at, leaves the core halted, and the
// program, partly erased, does not run.
TEST_F(FlashDialogRoad, ADownloadStoppedOrRefusedBeforeItsEndDoesNotStartTheDevice) {
  namespace program = testsupport::storing_program;
  const std::wstring file = WriteHexFile(L"tvk_road_stopped_reset.hex", kFlash + 4 * kSector, Pattern(3 * kSector));
  const std::wstring eraseFailed = L"Erase failed (SECTOR_NOT_BLANK): nothing was programmed!";
  const std::wstring failed = L"Download failed (status 8)!";
  struct Row {
    const char* Name;
    std::uint32_t Command;
    unsigned Run;    // of the command in the job
    bool Slow;       // slowed and stopped (Abort clicked when Button, else Escape); else refused with status 8
    bool Button;
    std::vector<int> Answers;
    std::vector<std::wstring> Boxes;
  };
  const Row rows[] = {
      {"the second page's erase refused", 52, 2, false, false, {IDOK, IDOK}, {eraseFailed, failed}},
      {"Escape during the second page's erase", 52, 2, true, false, {}, {}},
      {"Abort during the first page's erase", 52, 1, true, true, {}, {}},
      {"a chunk refused, the user stops", 51, 2, false, false, {IDCANCEL, IDOK},
       {L"Error: SECTOR_NOT_BLANK\r\n OK to continue?", failed}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    ASSERT_TRUE(Chip.Load(program::kAddress, program::Bytes()));
    ASSERT_TRUE(Chip.Load(0x20000000, std::vector<std::uint8_t>(0x1000, 0xEE)));
    if (row.Slow)
      Flash.SlowCommand(row.Command, Flash.Runs(row.Command) + row.Run, std::chrono::milliseconds(3000));
    else
      Flash.FailCommand(row.Command, 8, Flash.Runs(row.Command) + row.Run);
    hostsim::SimScript script;
    script.Click(L"radioDownloadFile").Paste(L"EditFilename", file).Paste(L"editTargetAddress", L"0x08001000");
    script.Click(L"ButtonDownloadToFlash");
    if (row.Slow) {
      script.WaitFor(L"the slowed command running", [&] { return Flash.SlowRunUnderWay(); });
      if (row.Button)
        script.Click(L"buttonAbort");
      else
        script.Key(VK_ESCAPE);
    }
    for (int answer : row.Answers) script.Box(answer);
    script.WaitFor(L"the job's end", [] { return !Shown(L"buttonAbort") && !Shown(L"progressMainProgressBar"); })
        .Click(L"buttonClose");
    RunDialog(script);
    Flash.ClearFaults();
    EXPECT_EQ(row.Boxes, Texts(script));
    std::optional<bool> running;
    for (int poll = 0; poll < 4; ++poll) running = CallModule(Driver, served::Driver_ProcessorIsRunning).Bool();
    EXPECT_EQ(false, running);
    EXPECT_TRUE(Chip.Halted());
    EXPECT_EQ(0xEEEEEEEEu, Chip.PeekWord(program::kStored)) << "the program ran";
  }
  DeleteFileW(file.c_str());
}

// A host call failing while a download with "Reset Device" takes the
// writer's program out: the user hears that the removal failed, and the
// device is not started, neither then nor after the next download, whose
// "Reset Device" the user cleared.
TEST_F(FlashDialogRoad, ARunLostWithAFailedRemovalIsNotMadeAfterTheNextJob) {
  namespace program = testsupport::storing_program;
  const std::wstring file = WriteHexFile(L"tvk_road_lost_run.hex", kFlash + 4 * kSector, Pattern(64));
  ASSERT_TRUE(Chip.Load(program::kAddress, program::Bytes()));
  ASSERT_TRUE(Chip.Load(0x20000000, std::vector<std::uint8_t>(0x1000, 0xEE)));
  // The page's second and last chunk programmed, a host call of the removal
  // that follows it fails (the removal puts back some 1.5 KB of RAM).
  unsigned chunks = 0;
  Flash.SetAfterCommand([&] {
    if (Flash.Commands().back().Command == 51 && ++chunks == 2)
      hostsim::FailHostCall(hostsim::HostCallCount() + 1000, hostsim::HostFault::Error);
  });
  const auto jobEnded = [] { return !Shown(L"buttonAbort") && !Shown(L"progressMainProgressBar"); };
  std::optional<bool> runningAfterFirst;
  hostsim::SimScript script;
  script.Click(L"radioDownloadFile").Paste(L"EditFilename", file).Paste(L"editTargetAddress", L"0x08001000");
  script.Click(L"ButtonDownloadToFlash").Box(IDOK).WaitFor(L"the first job's end", jobEnded);
  script.Do([&] {
    hostsim::FailHostCall(0, hostsim::HostFault::None);
    Flash.SetAfterCommand({});
    runningAfterFirst = !Chip.Halted();
  });
  script.Click(L"CheckResetDeviceAfterLoad").Click(L"ButtonDownloadToFlash").WaitFor(L"the second job's end", jobEnded);
  script.Click(L"CheckResetDeviceAfterLoad").Click(L"buttonClose");
  RunDialog(script);
  ASSERT_EQ(1u, Texts(script).size());
  EXPECT_EQ(0u, Texts(script)[0].find(L"Removing the flash program failed")) << testing::PrintToString(Texts(script)[0]);
  EXPECT_EQ(false, runningAfterFirst);
  EXPECT_TRUE(Chip.Halted()) << "started after the download without Reset Device";
  EXPECT_EQ(0xEEEEEEEEu, Chip.PeekWord(program::kStored)) << "the program ran";
  EXPECT_EQ(Pattern(64), OnChip(kFlash + 4 * kSector, 64));
  DeleteFileW(file.c_str());
}

// The CFI NOR's last sector (sector 70, 0x103F0000 to 0x103FFFFF) with both
// "preserve" boxes ticked: a file programmed into it, one that ends on the
// NOR's last byte, and an address range erased there. Only what was named
// changes; the rest of the sector keeps its bytes, which a blank check of
// sector 70 then finds.
TEST_F(FlashDialogRoad, PreserveInTheNorsLastSectorKeepsTheRestOfIt) {
  constexpr std::uint32_t kLastSector = 0x103F0000, kLastSectorSize = 0x10000;
  const struct {
    const char* Name;
    std::uint32_t File, FileSize;  // where the file goes, and its length
    const wchar_t *EraseStart, *EraseEnd;
    std::uint32_t Erased, ErasedSize;
    bool EraseFirst;
  } rows[] = {
      {"a file in the sector, a range erased before it", 0x103F8000, 0x200, L"0x103F0100", L"0x103F01FF", 0x103F0100,
       0x100, false},
      {"a range and a file up to the last byte", 0x103FFFC0, 0x40, L"0x103FFF00", L"0x103FFFFF", 0x103FFF00, 0x100,
       true},
  };
  const auto jobEnded = [] { return !Shown(L"progressMainProgressBar"); };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    std::vector<std::uint8_t> expected(kLastSectorSize);
    for (std::size_t k = 0; k < expected.size(); ++k) expected[k] = std::uint8_t(0x35 + k * 3 + (k >> 8));
    ASSERT_TRUE(Chip.Load(kLastSector, expected));
    std::vector<std::uint8_t> bytes(row.FileSize);
    for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = std::uint8_t(0xA0 ^ (k * 5));
    const std::wstring file = WriteHexFile(L"tvk_road_nor_end.hex", row.File, bytes);
    std::fill_n(expected.begin() + (row.Erased - kLastSector), row.ErasedSize, std::uint8_t(0xFF));
    std::copy(bytes.begin(), bytes.end(), expected.begin() + (row.File - kLastSector));

    wchar_t target[16] = {};
    std::swprintf(target, std::size(target), L"0x%08X", unsigned(row.File));
    const auto download = [&](hostsim::SimScript& s) {
      s.Click(L"radioDownloadFile")
          .Type(L"EditFilename", file)
          .Paste(L"editTargetAddress", target)
          .Click(L"CheckPreserveSectorData")
          .Click(L"ButtonDownloadToFlash")
          .WaitFor(L"the download's end", jobEnded);
    };
    const auto erase = [&](hostsim::SimScript& s) {
      s.Paste(L"EditEraseStartAddress", row.EraseStart)
          .Paste(L"EditEraseEndAddress", row.EraseEnd)
          .Click(L"CheckPreserveData")
          .Click(L"ButtonEraseAddressRange")
          .Box(IDOK)
          .WaitFor(L"the erase's end", jobEnded);
    };
    hostsim::SimScript script;
    QueryNor(script);
    if (row.EraseFirst) erase(script);
    download(script);
    if (!row.EraseFirst) erase(script);
    // The sector fields reach sector 70 and no further.
    script.Type(L"EditBlankCheckStart", L"70")
        .Type(L"EditBlankCheckEnd", L"70")
        .Click(L"ButtonBlankCheck")
        .Box(IDCANCEL)
        .WaitFor(L"the blank check's end", jobEnded)
        .Type(L"EditBlankCheckStart", L"71")
        .Click(L"ButtonBlankCheck")
        .Box(IDOK)
        .Click(L"buttonClose");
    RunDialog(script);
    EXPECT_EQ((std::vector<std::wstring>{
                  L"Confirm erase address range:" + std::wstring(row.EraseStart) + L" -> " + row.EraseEnd + L" ?",
                  L"Sector [70] not blank!\r\nContinue checking ?",
                  L"Start sector is not within the flash memory space: its sectors are 0 to 70!"}),
              Texts(script));
    const std::vector<std::uint8_t> sector = OnChip(kLastSector, kLastSectorSize);
    const auto differs = std::mismatch(expected.begin(), expected.end(), sector.begin());
    EXPECT_TRUE(differs.first == expected.end())
        << "byte 0x" << std::hex << (kLastSector + (differs.first - expected.begin())) << " is 0x"
        << int(*differs.second) << ", not 0x" << int(*differs.first);
    DeleteFileW(file.c_str());
  }
}

// A program file whose blocks lie apart, downloaded with its first address
// typed as the target and "Verify Write" ticked, over flash that held an old
// pattern: each block lands at its own address; a sector no block touches
// keeps the old bytes, and so does every byte the file does not name when
// "preserve" is ticked (erased without it). "Verify against Flash" compares
// the bytes the file names and, once the old pattern is back under the last
// block, counts each byte that differs there.
struct BlocksRow {
  const char* Name;
  std::vector<testsupport::HexBlock> Blocks;
  bool Preserve;
  int Elf = 0;  // an ELF file, one section a block, stored where it runs: 1 little-endian, 2 big-endian; 0: Intel HEX
};

class BlocksRoad : public FlashDialogRoad {
protected:
  using FlashDialogRoad::FlashDialogRoad;

  // One row on the chip; Base and Size bound the flash judged, Cfi: the NOR,
  // after its query.
  void Run(const BlocksRow& row, std::uint32_t base, std::uint32_t size, bool cfi) {
    SCOPED_TRACE(row.Name);
    std::vector<std::uint8_t> old(size);
    for (std::size_t k = 0; k < old.size(); ++k) old[k] = std::uint8_t(0x5A ^ (k >> 10));
    ASSERT_TRUE(Chip.Load(base, old));
    testsupport::TestFolder folder;
    std::wstring file;
    if (row.Elf) {
      images_test::ElfFileImage elf;
      elf.LittleEndian = row.Elf == 1;
      // A big-endian file's code and constants are what it programs.
      const char* littleNames[] = {".isr_vector", ".text", ".rodata", ".data"};
      const char* bigNames[] = {".text", ".rodata", ".text.more", ".rodata.more"};
      const char* const* names = elf.LittleEndian ? littleNames : bigNames;
      for (std::size_t k = 0; k < row.Blocks.size(); ++k) {
        const auto& block = row.Blocks[k];
        elf.Sections.push_back(images_test::Section(names[k % 4], block.Address,
                                                    std::string(block.Bytes.begin(), block.Bytes.end()))
                                   .LoadAt(block.Address));
      }
      file = folder.Write(L"blocks.elf", elf.Build());
    } else {
      file = testsupport::WriteHexBlocks(L"tvk_road_blocks.hex", row.Blocks);
    }
    const testsupport::HexBlock& lastBlock = row.Blocks.back();
    const std::vector<std::uint8_t> oldUnderLast(old.begin() + (lastBlock.Address - base),
                                                 old.begin() + (lastBlock.Address - base + lastBlock.Bytes.size()));
    std::vector<std::uint8_t> chipAfterDownload;
    wchar_t typed[16] = {};
    std::swprintf(typed, std::size(typed), L"0x%08X", unsigned(row.Blocks.front().Address));
    const auto jobEnded = [] { return !Shown(L"progressMainProgressBar"); };
    hostsim::SimScript script;
    if (cfi)
      QueryNor(script);
    script.Click(L"radioDownloadFile")
        .Type(L"EditFilename", file)
        .Paste(L"editTargetAddress", typed)
        .Click(L"CheckVerifyWrite")
        .Click(L"CheckResetDeviceAfterLoad");
    if (row.Preserve) script.Click(L"CheckPreserveSectorData");
    script.Click(L"ButtonDownloadToFlash")
        .WaitFor(L"the download's end", jobEnded)
        .Click(L"ButtonVerify")
        .Box(IDOK)
        .Do([&] {
          chipAfterDownload = OnChip(base, size);
          Chip.Load(lastBlock.Address, oldUnderLast);
        })
        .Click(L"ButtonVerify")
        .Box(IDOK)
        .Click(L"buttonClose");
    RunDialog(script);
    std::size_t named = 0, differences = 0;
    for (const auto& block : row.Blocks) named += block.Bytes.size();
    for (std::size_t k = 0; k < lastBlock.Bytes.size(); ++k) differences += lastBlock.Bytes[k] != oldUnderLast[k];
    EXPECT_EQ((std::vector<std::wstring>{
                  L"Compared Bytes: " + std::to_wstring(named) + L"\r\nFile and Flash are identical",
                  L"Compared Bytes: " + std::to_wstring(named) + L"\r\nThere are (" + std::to_wstring(differences) +
                      L") differences."}),
              Texts(script));
    EXPECT_EQ("", FirstDifference(base, Written(base, old, row.Blocks, row.Preserve), chipAfterDownload));
    DeleteFileW(file.c_str());
  }
};

std::vector<std::uint8_t> Bytes(std::size_t count, std::uint8_t seed) {
  std::vector<std::uint8_t> bytes(count);
  for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = std::uint8_t(seed + k * 7 + k / 256);
  return bytes;
}

TEST_F(BlocksRoad, EachBlockOfAFileLandsWhereTheFilePutsItOnTheChipsFlash) {
  const BlocksRow rows[] = {
      {"HEX, two regions", {{0x08000000, Bytes(256, 1)}, {0x08010000, Bytes(256, 2)}}, false},
      {"HEX, two regions, preserve", {{0x08000000, Bytes(256, 3)}, {0x08010000, Bytes(256, 4)}}, true},
      {"HEX, pages between the blocks", {{0x08000000, Bytes(256, 5)}, {0x08008000, Bytes(256, 6)}}, false},
      {"HEX, pages between the blocks, preserve", {{0x08000000, Bytes(256, 7)}, {0x08008000, Bytes(256, 8)}}, true},
      {"HEX, a gap inside one page", {{0x08000400, Bytes(16, 9)}, {0x08000500, Bytes(16, 10)}}, false},
      {"HEX, a gap inside one page, preserve", {{0x08000400, Bytes(16, 11)}, {0x08000500, Bytes(16, 12)}}, true},
      {"ELF, two sections far apart", {{0x08000000, Bytes(256, 13)}, {0x0801F000, Bytes(256, 14)}}, false, 1},
      {"big-endian ELF, two sections far apart", {{0x08000000, Bytes(256, 15)}, {0x0801F000, Bytes(256, 16)}}, false, 2},
  };
  for (const BlocksRow& row : rows) Run(row, 0x08000000, 128 * 1024, false);
}

// A big-endian ELF file cut inside its magic, its header or its section
// headers, or with its first byte cleared, picked in the dialog: refused with
// the loader's words before the writer is handed anything; the flash keeps
// every byte.
TEST_F(FlashDialogRoad, ACutBigEndianElfIsRefusedAndTheFlashKeepsItsBytes) {
  images_test::ElfFileImage elf;
  elf.Sections = {images_test::Section(".text", kFlash, std::string(256, '\x11'))};
  const std::string whole = elf.Build();
  std::string cleared = whole;
  cleared[0] = '\0';
  const std::vector<std::uint8_t> old = Pattern(4 * kSector);
  const struct {
    const char* What;
    std::string Bytes;
    const wchar_t* Said;
  } rows[] = {{"cut inside its magic", whole.substr(0, 3), L"cut.elf is not an ELF file"},
              {"its first byte cleared", cleared, L"cut.elf is not an ELF file"},
              {"cut inside its header", whole.substr(0, 51), L"cut.elf is not an valid ELF file"},
              {"cut inside its section headers", whole.substr(0, 52 + 40 + 20), L"cut.elf is not an valid ELF file"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.What);
    ASSERT_TRUE(Chip.Load(kFlash, old));
    Flash.ClearCommands();
    testsupport::TestFolder folder;
    const std::wstring file = folder.Write(L"cut.elf", row.Bytes);
    hostsim::SimScript script;
    script.Click(L"radioDownloadFile")
        .Type(L"EditFilename", file)
        .Paste(L"editTargetAddress", L"0x08000000")
        .Click(L"ButtonDownloadToFlash");
    std::vector<std::wstring> boxes;
    auto quiet = std::make_shared<int>(0);
    auto answered = std::make_shared<HWND>(nullptr);
    script.Add(L"every box answered", [&boxes, quiet, answered](hostsim::SimScript& s) {
      if (s.AnswerMessageBox(boxes, *answered)) {
        *quiet = 0;
        return false;
      }
      return !Shown(L"progressMainProgressBar") && ++*quiet > 20;
    });
    script.Click(L"buttonClose");
    RunDialog(script);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(row.Said, boxes.front());
    EXPECT_EQ(old, OnChip(kFlash, old.size()));
    EXPECT_TRUE(Flash.Commands().empty()) << "nothing ran on the chip";
  }
}

// Files a user picks whose records cannot be programmed as they stand: text
// of S-records (not read), and Intel HEX whose address record was lost, so
// that a region's bytes lie over the one before. Both are refused in words
// and nothing runs; Intel HEX under another name than ".hex" is read by its
// text and lands as its records say, never as its characters.
TEST_F(FlashDialogRoad, RecordFilesAreReadByTheirTextAndAFileGivingAByteTwoValuesIsRefused) {
  using testsupport::HexData;
  using testsupport::HexEnd;
  using testsupport::HexLinear;
  const std::vector<std::uint8_t> bytes = Pattern(64), other(64, 0x33);
  std::string records;
  for (std::size_t k = 0; k < bytes.size(); k += 16)
    records += HexData(unsigned(k), std::vector<std::uint8_t>(bytes.begin() + std::ptrdiff_t(k), bytes.begin() + std::ptrdiff_t(k + 16)));
  std::string lost = HexLinear(0x0800) + records;  // the second region's address record lost
  for (std::size_t k = 0; k < other.size(); k += 16) lost += HexData(unsigned(k), std::vector<std::uint8_t>(16, 0x33));
  const std::vector<std::uint8_t> old = Pattern(2 * kSector);
  // As an editor saves text: UTF-16 with its byte-order mark, line breaks CRLF.
  auto utf16 = [](const std::string& text) {
    std::string out = "\xFF\xFE";
    for (char c : text) {
      if (c == '\n') out += std::string("\r\0", 2);
      out += c;
      out += '\0';
    }
    return out;
  };
  const std::wstring identical = L"Compared Bytes: 64\r\nFile and Flash are identical";
  const std::wstring noSRecords =
      L"holds S-records, which are not read: convert it to Intel HEX, ELF or a binary image.";
  const struct {
    const wchar_t* Name;
    std::string Text;
    std::vector<std::wstring> Said;  // by the download, then the verify
    bool Programmed;
  } rows[] = {
      // Text an editor saved: a byte-order mark, an empty first line, UTF-16.
      {L"program.txt", "\xEF\xBB\xBF" + HexLinear(0x0800) + records + HexEnd(), {identical}, true},
      {L"program.dat", "\r\n" + HexLinear(0x0800) + records + HexEnd(), {identical}, true},
      {L"program.ihx", utf16(HexLinear(0x0800) + records + HexEnd()), {identical}, true},
      {L"program.bin", "\xEF\xBB\xBFS00600004844521B\r\nS1130000000102030405060708090A0B0C0D0E0F74\r\nS9030000FC\r\n",
       {L"The file program.bin " + noSRecords, L"The file program.bin " + noSRecords}, false},
      {L"program.s19",
       "S00600004844521B\r\nS1130000000102030405060708090A0B0C0D0E0F74\r\nS9030000FC\r\n",
       {L"The file program.s19 holds S-records, which are not read: convert it to Intel HEX, ELF or a binary image.",
        L"The file program.s19 holds S-records, which are not read: convert it to Intel HEX, ELF or a binary image."},
       false},
      {L"program.ihx", HexLinear(0x0800) + records + HexEnd(), {L"Compared Bytes: 64\r\nFile and Flash are identical"}, true},
      {L"program lost record.hex",
       lost + HexEnd(),
       {L"Hex File Error : Two records give the byte at 0x08000000 different values",
        L"Errors Found When Loading Hex File: program lost record.hex\r\r     Lines With Errors: 1",
        L"Hex File Error : Two records give the byte at 0x08000000 different values",
        L"Errors Found When Loading Hex File: program lost record.hex\r\r     Lines With Errors: 1"},
       false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(row.Name)));
    ASSERT_TRUE(Chip.Load(kFlash, old));
    Flash.ClearCommands();
    testsupport::TestFolder folder;
    const std::wstring file = folder.Write(row.Name, row.Text);
    std::vector<std::wstring> boxes;
    auto quiet = std::make_shared<int>(0);
    auto answered = std::make_shared<HWND>(nullptr);
    auto everyBox = [&boxes, quiet, answered](hostsim::SimScript& s) {
      if (s.AnswerMessageBox(boxes, *answered)) {
        *quiet = 0;
        return false;
      }
      return !Shown(L"progressMainProgressBar") && ++*quiet > 20;
    };
    std::vector<std::uint8_t> downloaded;
    hostsim::SimScript script;
    script.Click(L"radioDownloadFile")
        .Type(L"EditFilename", file)
        .Click(L"ButtonDownloadToFlash")
        .Add(L"the download's boxes answered", everyBox)
        .Do([&] {
          downloaded = OnChip(kFlash, old.size());
          *quiet = 0;
        })
        .Click(L"ButtonVerify")
        .Add(L"the verify's boxes answered", everyBox)
        .Click(L"buttonClose");
    RunDialog(script);
    EXPECT_EQ(row.Said, boxes);
    std::vector<std::uint8_t> expected = old;
    if (row.Programmed) {
      std::fill_n(expected.begin(), kSector, 0xFF);
      std::copy(bytes.begin(), bytes.end(), expected.begin());
    }
    EXPECT_EQ("", FirstDifference(kFlash, expected, downloaded));
    if (!row.Programmed) {
      EXPECT_TRUE(Flash.Commands().empty()) << "nothing ran on the chip";
    }
  }
}

TEST_F(BlocksRoad, EachBlockOfAFileLandsWhereTheFilePutsItOnTheNor) {
  const BlocksRow rows[] = {
      {"two blocks in sectors 0 and 9", {{0x10000000, Bytes(256, 21)}, {0x10020000, Bytes(256, 22)}}, false},
      {"two blocks in one 8 KB sector, preserve", {{0x10000100, Bytes(300, 23)}, {0x10001000, Bytes(40, 24)}}, true},
  };
  for (const BlocksRow& row : rows) Run(row, 0x10000000, 0x30000, true);
}

// "Erase Address Range" with "preserve" over twelve sectors of the NOR: the
// ten it holds whole are erased by command, and only the two it cuts are
// written back, so that their bytes outside the range keep their values.
TEST_F(FlashDialogRoad, ErasingARangeWithPreserveWritesBackOnlyTheSectorsItCuts) {
  constexpr std::uint32_t kBase = 0x10000000, kSize = 0x60000;
  constexpr std::uint32_t kStart = 0x10000100, kEnd = 0x1004FEFF;  // into sector 0 (8 KB) to into sector 11 (64 KB)
  std::vector<std::uint8_t> expected(kSize);
  for (std::size_t k = 0; k < expected.size(); ++k) expected[k] = std::uint8_t(0x35 + k * 3 + (k >> 8));
  ASSERT_TRUE(Chip.Load(kBase, expected));
  std::fill(expected.begin() + (kStart - kBase), expected.begin() + (kEnd - kBase + 1), std::uint8_t(0xFF));
  const auto jobEnded = [] { return !Shown(L"progressMainProgressBar"); };
  hostsim::SimScript script;
  QueryNor(script)
      .Do([&] { Flash.ClearCommands(); })
      .Paste(L"EditEraseStartAddress", L"0x10000100")
      .Paste(L"EditEraseEndAddress", L"0x1004FEFF")
      .Click(L"CheckPreserveData")
      .Click(L"ButtonEraseAddressRange")
      .Box(IDOK)
      .WaitFor(L"the erase's end", jobEnded)
      .Click(L"buttonClose");
  RunDialog(script);
  EXPECT_EQ(std::vector<std::wstring>{L"Confirm erase address range:0x10000100 -> 0x1004FEFF ?"}, Texts(script));
  EXPECT_EQ("", FirstDifference(kBase, expected, OnChip(kBase, kSize)));
  std::size_t programmed = 0;
  for (const auto& command : Flash.Commands()) programmed += command.Command == 51 ? 1 : 0;
  // 1 KB a command: the 8 KB of sector 0 and the 64 KB of sector 11 at most.
  EXPECT_GE(72u, programmed);
}

// The chip with 512 KB of flash, in 2 KB pages above 128 KB.
class BlocksRoadZE : public BlocksRoad {
protected:
  BlocksRoadZE() : BlocksRoad(hostsim::SimChipConfig::Stm32F103ZE()) {}
};

TEST_F(BlocksRoadZE, EachBlockOfAFileLandsWhereTheFilePutsItOnTheLargerChip) {
  const BlocksRow rows[] = {
      {"HEX, 128 KB apart", {{0x08000000, Bytes(256, 31)}, {0x08020000, Bytes(256, 32)}}, false},
  };
  for (const BlocksRow& row : rows) Run(row, 0x08000000, 512 * 1024, false);
}

}  // namespace road_flash_test

namespace road_flash_test {

// A chip whose writer lists only a width its default is not (32, where it
// programs 16 bits at a time): the list opens with no entry chosen.
class FlashDialogRoadL152 : public FlashDialogRoad {
protected:
  FlashDialogRoadL152() : FlashDialogRoad(hostsim::SimChipConfig::Stm32L152()) {}
};

// The flash base or size typed again, while no width is chosen, keeps the
// width the writer's program starts with; a width chosen from the list is
// the one it gets.
TEST_F(FlashDialogRoadL152, ABaseOrSizeTypedWithNoWidthChosenKeepsTheWritersWidth) {
  const struct {
    const char* Name;
    std::function<void(hostsim::SimScript&)> Play;
    std::uint32_t Width;  // the program's start-up command's
  } rows[] = {
      {"nothing typed", [](hostsim::SimScript&) {}, 16},
      {"size typed", [](hostsim::SimScript& s) { s.Type(L"EditFlashSize", L"131072").Key(VK_TAB); }, 16},
      {"base typed", [](hostsim::SimScript& s) { s.Type(L"EditFlashBaseAddress", L"0x08000000").Key(VK_TAB); }, 16},
      {"32 chosen", [](hostsim::SimScript& s) { s.Choose(L"comboFlashWidths", L"32"); }, 32},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    Flash.ClearCommands();
    hostsim::SimScript script;
    row.Play(script);
    script.Paste(L"EditBlankCheckStart", L"0")
        .Paste(L"EditBlankCheckEnd", L"0")
        .Click(L"ButtonBlankCheck")
        .Box(IDOK)
        .Click(L"buttonClose");
    RunDialog(script);
    EXPECT_EQ(std::vector<std::wstring>{L"All valid sectors within the selected range are blank."}, Texts(script));
    ASSERT_FALSE(Flash.Commands().empty());
    EXPECT_EQ(40u, Flash.Commands().front().Command);
    EXPECT_EQ(kFlash, Flash.Commands().front().Args[0]);
    EXPECT_EQ(row.Width, Flash.Commands().front().Args[1]);
  }
}

}  // namespace road_flash_test

namespace road_flash_test {

BOOL CALLBACK FindOpenDropDownList(HWND window, LPARAM out) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  if (!IsWindowVisible(window) || std::wstring(name) != L"TXPPopupListBox") return TRUE;
  *reinterpret_cast<HWND*>(out) = window;
  return FALSE;
}

// The drop-down list of a combo now open (a tool window of this thread), or null.
HWND OpenDropDownList() {
  HWND found = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), &FindOpenDropDownList, LPARAM(&found));
  return found;
}

// The mouse pressed and released at Point of Window's client area.
std::vector<INPUT> ClickInside(HWND window, POINT point) {
  ClientToScreen(window, &point);
  return {hostsim::input::MoveInput(point), hostsim::input::ButtonInput(hostsim::TInputButton::Left, true),
          hostsim::input::ButtonInput(hostsim::TInputButton::Left, false)};
}

// The user opens the list of Combo with a click on its arrow and clicks row
// Row of its Rows, where the open list shows it.
hostsim::SimScript& PickByMouse(hostsim::SimScript& script, const std::wstring& combo, int row, int rows) {
  script.Add(L"open " + combo, [combo](hostsim::SimScript& s) {
    RECT r{};
    const HWND window = hostsim::SimScript::FindControl(combo, &r);
    if (!window || !IsWindowEnabled(window) || GetActiveWindow() != GetAncestor(window, GA_ROOT)) return false;
    s.Send(ClickInside(window, POINT{r.right - 8, (r.top + r.bottom) / 2}));
    return true;
  });
  return script.Add(L"pick row of " + combo, [row, rows](hostsim::SimScript& s) {
    const HWND list = OpenDropDownList();
    if (!list) return false;
    RECT client{};
    GetClientRect(list, &client);
    const int height = client.bottom / rows;
    s.Send(ClickInside(list, POINT{client.right / 2, row * height + height / 2}));
    return true;
  });
}

// The CFI query and an erase by the mouse alone: the writer picked from the
// device list at its first opening, the base address from the field's
// history, the report closed with its button, the question answered with a
// click. Only the NOR's sector 0 is erased.
TEST_F(FlashDialogRoad, TheCfiQueryAndAnEraseDoneByTheMouseAloneReachTheNor) {
  constexpr std::uint32_t kNor = 0x10000000, kNorSector = 8 * 1024;
  testsupport::SaveFlashDialogHistory(L"EditFlashBaseAddress", L"0x10000000\r\n");
  ASSERT_TRUE(Chip.Load(kNor, std::vector<std::uint8_t>(2 * kNorSector, 0x5A)));
  std::wstring device;
  hostsim::SimScript script;
  PickByMouse(script, L"FlashDeviceDropDownList", 1, 2)
      .WaitFor(L"the list closed", [] { return !OpenDropDownList(); })
      .Do([&] {
        device = hostsim::SimScript::WindowText(hostsim::SimScript::FindControl(L"FlashDeviceDropDownList"));
      });
  PickByMouse(script, L"EditFlashBaseAddress", 0, 1)
      .WaitFor(L"the history closed", [] { return !OpenDropDownList(); })
      .Click(L"ButtonCfiQuery")
      .Click(L"buttonClose", L"Tree_CfiQuery")
      .WaitFor(L"the query's end", [] { return !Shown(L"buttonAbort") && !Shown(L"progressMainProgressBar"); })
      .Click(L"ButtonEraseSectorRange")
      .Box(IDOK)
      .WaitFor(L"the erase's end", [] { return !Shown(L"buttonAbort") && !Shown(L"progressMainProgressBar"); })
      .Click(L"buttonClose");
  RunDialog(script);
  EXPECT_EQ(L"CFI Flash Device", device);
  EXPECT_EQ(std::vector<std::wstring>{L"Confirm erase sectors:  0  ->  0?"}, Texts(script));
  EXPECT_EQ(std::vector<std::uint8_t>(kNorSector, 0xFF), OnChip(kNor, kNorSector));
  EXPECT_EQ(std::vector<std::uint8_t>(kNorSector, 0x5A), OnChip(kNor + kNorSector, kNorSector));
}

// Presses Tab until the control named Component has the focus; fails when
// Tab never reaches it.
hostsim::SimScript& TabTo(hostsim::SimScript& script, const std::wstring& component) {
  auto presses = std::make_shared<int>(0);
  return script.Add(L"Tab to " + component, [component, presses](hostsim::SimScript& s) {
    const HWND control = hostsim::SimScript::FindControl(component);
    if (control && GetFocus() == control) return true;
    if (++*presses > 60) {
      s.Fail(L"Tab never reached " + component);
      return true;
    }
    s.Send(hostsim::input::Chord(VK_TAB));
    return false;
  });
}

// The keyboard alone: "Download file" is no tab stop while "Download current
// project" is checked, so Tab reaches the pair at the project's button and
// Down chooses the file's; the path is typed, "Reset Device" cleared with
// Space, and Space on "Download to Flash" programs the file; Enter on the
// focused "Verify against Flash" compares it (it does not press Close, the
// default button) and answers the box; Escape closes.
TEST_F(FlashDialogRoad, TheKeyboardAloneChoosesDownloadFileAndProgramsIt) {
  const std::vector<std::uint8_t> bytes = Pattern(3 * kSector);
  ASSERT_TRUE(Chip.Load(kFlash, std::vector<std::uint8_t>(4 * kSector, 0x5A)));
  const std::wstring file = WriteHexFile(L"tvk_road_keyboard.hex", kFlash, bytes);
  auto filenameEnabled = [] { return IsWindowEnabled(hostsim::SimScript::FindControl(L"EditFilename")) != FALSE; };
  hostsim::SimScript script(std::chrono::seconds(20));
  TabTo(script, L"RadioDownloadCurrentProject").Key(VK_DOWN).WaitFor(L"file mode", filenameEnabled);
  TabTo(script, L"EditFilename").Add(L"type the path", [file](hostsim::SimScript& s) {
    s.Send(hostsim::input::TextInputs(file));
    return true;
  });
  TabTo(script, L"CheckResetDeviceAfterLoad").Key(VK_SPACE);
  TabTo(script, L"ButtonDownloadToFlash")
      .Key(VK_SPACE)
      .WaitFor(L"the job's end", [] { return !Shown(L"buttonAbort") && !Shown(L"progressMainProgressBar"); });
  TabTo(script, L"ButtonVerify").Key(VK_RETURN).Box(IDOK).Key(VK_ESCAPE);
  RunDialog(script);
  EXPECT_EQ(std::vector<std::wstring>{L"Compared Bytes: 3072\r\nFile and Flash are identical"}, Texts(script));
  EXPECT_EQ(bytes, OnChip(kFlash, bytes.size()));
  EXPECT_EQ(std::vector<std::uint8_t>(kSector, 0x5A), OnChip(kFlash + 3 * kSector, kSector));
  DeleteFileW(file.c_str());
}

// A target address typed, then the flash base field entered and left without
// a change (a look at it, a Tab through it): the file still goes where the
// target says, and the first pages keep their bytes.
TEST_F(FlashDialogRoad, LeavingTheUnchangedFlashBaseKeepsTheTypedTarget) {
  const std::vector<std::uint8_t> bytes = Pattern(2 * kSector);
  ASSERT_TRUE(Chip.Load(kFlash, std::vector<std::uint8_t>(8 * kSector, 0x5A)));
  const std::wstring file = WriteHexFile(L"tvk_road_kept_target.hex", kFlash + 4 * kSector, bytes);
  std::wstring target, eraseStart;
  hostsim::SimScript script;
  script.Click(L"radioDownloadFile")
      .Paste(L"EditFilename", file)
      .Paste(L"editTargetAddress", L"0x08001000")
      .Paste(L"EditEraseStartAddress", L"0x08001C00")
      .Click(L"EditFlashBaseAddress")
      .Click(L"CheckResetDeviceAfterLoad")
      .Do([&] {
        target = hostsim::SimScript::WindowText(hostsim::SimScript::FindControl(L"editTargetAddress"));
        eraseStart = hostsim::SimScript::WindowText(hostsim::SimScript::FindControl(L"EditEraseStartAddress"));
      })
      .Click(L"ButtonDownloadToFlash")
      .WaitFor(L"the job's end", [] { return !Shown(L"buttonAbort") && !Shown(L"progressMainProgressBar"); })
      .Click(L"buttonClose");
  RunDialog(script);
  EXPECT_EQ(std::vector<std::wstring>{}, Texts(script));
  EXPECT_EQ(L"0x08001000", target);
  EXPECT_EQ(L"0x08001C00", eraseStart);
  EXPECT_EQ(std::vector<std::uint8_t>(4 * kSector, 0x5A), OnChip(kFlash, 4 * kSector));
  EXPECT_EQ(bytes, OnChip(kFlash + 4 * kSector, bytes.size()));
  DeleteFileW(file.c_str());
}

}  // namespace road_flash_test
