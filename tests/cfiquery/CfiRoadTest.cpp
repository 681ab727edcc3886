// The CFI query on the user's road, over the module's code: the host opens
// the flash dialog of an STM32F103 driver whose board carries a CFI NOR at
// 0x10000000, and a script plays the user through windows alone. The
// simulated chip runs the writer's query and erase commands on that NOR.
#include "CfiQueryTest.h"

#include "DriverExports.h"
#include "SimClient.h"
#include "SimDeviceLink.h"
#include "SimFlashProgrammer.h"
#include "SimHost.h"
#include "SimRack.h"
#include "SimScript.h"
#include "ModuleInit.h"
#include "Tovik.Classes.RemoteExecute.h"
#include "ZUL.Classes.h"
#include "ZUL.Util.h"
#include "support/FlashDialogHistory.h"
#include "support/HexFile.h"
#include "support/HostCall.h"
#include "support/TestFolder.h"

#include <chrono>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

namespace cfiquery_test {

constexpr DISPID kSetTovikDevice = 503754, kReleaseResources = 503812, kDeviceName = 503380,
                 kShowFlashMemoryUtilityDialog = 508736;
constexpr std::uint32_t kNor = 0x10000000, kNorSector = 8 * 1024;

// The first of the module's drivers whose device name starts with Device's.
int32_t KindOf(const std::wstring& device) {
  for (int32_t kind = 0;; ++kind) {
    IDispatch* driver = nullptr;
    if (FAILED(tvk::GetTovikDriverImpl(kind, &driver)) || !driver) return -1;
    const std::wstring name = testsupport::Call(driver, kDeviceName).Text();
    driver->Release();
    if (name.starts_with(device)) return kind;
  }
}

// A job that has begun has ended once its progress bar is hidden again: the
// dialog processes messages while a job runs and ends, so the script's next
// step waits for that.
bool JobEnded() {
  const HWND bar = hostsim::SimScript::FindControl(L"progressMainProgressBar");
  return bar && !IsWindowVisible(bar);
}

bool Enabled(const wchar_t* component) {
  const HWND window = hostsim::SimScript::FindControl(component);
  return window && IsWindowEnabled(window);
}

class CfiRoad : public ::testing::Test {
protected:
  CfiRoad() = default;
  // A NOR that answers the query with these bus widths (bit 0 x8, bit 1 x16).
  explicit CfiRoad(std::uint32_t widths)
      : Flash{Chip, hostsim::SimFlashLayout::Stm32F10x(Chip.Config().FlashSize)
                        .WithCfiFlash({{8, 8 * 1024}, {63, 64 * 1024}}, widths)} {}

  void SetUp() override {
    testsupport::ForgetFlashDialogHistory();
    tvk::ReleaseHostClient();
    tvk::BindHostClientExport(GetModuleHandleW(nullptr));
    Host.Install();
    Chip.PowerOnReset();
    static const int32_t kind = KindOf(Chip.Config().DeviceName);
    ASSERT_LE(0, kind);
    MakeDriver(kind);
    ASSERT_NE(nullptr, Driver);
    ASSERT_EQ(S_OK, testsupport::Call(Driver, kSetTovikDevice, {testsupport::Obj(Board->DeviceDispatch())}).Hr);
  }
  void TearDown() override {
    if (Driver) {
      testsupport::Call(Driver, kReleaseResources);
      Driver->Release();
    }
    hostsim::PumpMessages();
    tvk::ReleaseHostClient();
    hostsim::SimClient::Uninstall();
    EXPECT_EQ(std::vector<std::wstring>{}, Board->ProtocolErrors());
    testsupport::ForgetFlashDialogHistory();
  }

  // The driver and its writers, which read their programs' files as they are made.
  virtual void MakeDriver(int32_t kind) { ASSERT_EQ(S_OK, tvk::GetTovikDriverImpl(kind, &Driver)); }

  // The host opens the dialog while Script plays; Close ends both.
  void RunDialog(hostsim::SimScript& script) {
    script.Click(L"buttonClose");
    auto link = hostsim::SimRef<hostsim::SimDeviceLink>::Adopt(new hostsim::SimDeviceLink(Chip.Config().DeviceName));
    script.Start();
    EXPECT_EQ(S_OK, testsupport::Call(Driver, kShowFlashMemoryUtilityDialog, {testsupport::Obj(link.Get())}).Hr);
    EXPECT_TRUE(script.Finished()) << "stopped after " << script.Ticks() << " ticks";
    EXPECT_FALSE(script.Failed()) << testing::PrintToString(script.Failure());
  }
  // The user chooses the CFI writer and queries at the NOR, reads the
  // report and closes it with its own Close (the dialog beneath has one too).
  static hostsim::SimScript& QueryTheNor(hostsim::SimScript& script) {
    return script.Choose(L"FlashDeviceDropDownList", L"CFI Flash Device")
        .Paste(L"EditFlashBaseAddress", L"0x10000000")
        .Click(L"ButtonCfiQuery")
        .Read(L"Tree_CfiQuery", &ReadTreeLines)
        .Click(L"buttonClose", L"Tree_CfiQuery")
        .WaitFor(L"the query's end", &JobEnded);
  }
  static std::vector<std::wstring> Texts(const hostsim::SimScript& script) {
    std::vector<std::wstring> texts;
    for (const auto& box : script.Boxes()) texts.push_back(box.Text);
    return texts;
  }
  std::vector<std::uint8_t> OnChip(std::uint32_t address, std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    EXPECT_TRUE(Chip.Peek(address, bytes));
    return bytes;
  }

  hostsim::SimClient Host;
  std::unique_ptr<hostsim::SimBoard> Board = hostsim::SimBoard::Stm32F103BehindBypass();
  hostsim::SimCortexM3& Chip = Board->Chip();
  // 8 sectors of 8 KB and 63 of 64 KB, 16 bits wide only.
  hostsim::SimFlashProgrammer Flash{
      Chip, hostsim::SimFlashLayout::Stm32F10x(Chip.Config().FlashSize).WithCfiFlash({{8, 8 * 1024}, {63, 64 * 1024}}, 2)};
  IDispatch* Driver = nullptr;  // counted
};

TEST_F(CfiRoad, TheQueryShowsTheNorsGeometryAndEnablesAnEraseThatReachesItUntilAQueryElsewhereFails) {
  ASSERT_TRUE(Chip.Load(kNor, std::vector<std::uint8_t>(2 * kNorSector, 0x5A)));
  bool enabledBefore = true, enabledAfterQuery = false, enabledAfterFailure = true;
  hostsim::SimScript script;
  script.Choose(L"FlashDeviceDropDownList", L"CFI Flash Device")
      .Paste(L"EditFlashBaseAddress", L"0x10000000")
      .Do([&] { enabledBefore = Enabled(L"ButtonEraseSectorRange"); })
      .Click(L"ButtonCfiQuery")
      .Read(L"Tree_CfiQuery", &ReadTreeLines)
      // The report's own Close: the dialog beneath has one too.
      .Click(L"buttonClose", L"Tree_CfiQuery")
      .WaitFor(L"the query's end", &JobEnded)
      .Do([&] { enabledAfterQuery = Enabled(L"ButtonEraseSectorRange"); })
      .Type(L"EditStartSectorNumber", L"0")
      .Type(L"EditEndSectorNumber", L"0")
      .Click(L"ButtonEraseSectorRange")
      .Box(IDOK)
      .WaitFor(L"the erase's end", [&] { return OnChip(kNor, 1)[0] == 0xFF && JobEnded(); })
      .Paste(L"EditFlashBaseAddress", L"0x14000000")
      .Click(L"ButtonCfiQuery")
      .Box(IDOK)
      .WaitFor(L"the query's end", &JobEnded)
      .Do([&] { enabledAfterFailure = Enabled(L"ButtonEraseSectorRange"); });
  RunDialog(script);

  ASSERT_EQ(1u, script.Readings().size());
  EXPECT_EQ((std::vector<std::wstring>{L"Primary vendor command set: AMD/Fujitsu Standard Command Set",
                                       L"Size: 4194304 (Hex: 0x00400000)", L"Supported widths: 16",
                                       L"Number of erase block regions: 2", L"Erase Block Region 1: 8 x 8K",
                                       L"Erase Block Region 2: 63 x 64K"}),
            script.Readings()[0]);
  const std::vector<std::wstring> boxes = Texts(script);
  EXPECT_EQ((std::vector<std::wstring>{L"Confirm erase sectors:  0  ->  0?",
                                       L"No CFI flash detected at address 0x14000000 !"}),
            boxes);
  EXPECT_FALSE(enabledBefore);
  EXPECT_TRUE(enabledAfterQuery);
  EXPECT_FALSE(enabledAfterFailure);
  EXPECT_EQ(std::vector<std::uint8_t>(kNorSector, 0xFF), OnChip(kNor, kNorSector));
  EXPECT_EQ(std::vector<std::uint8_t>(kNorSector, 0x5A), OnChip(kNor + kNorSector, kNorSector)) << "sector 1 kept";
  // The chip ran the query twice: at the NOR, and where nothing answers.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> queries;
  for (const hostsim::SimRemoteCommand& c : Flash.Commands())
    if (c.Command == 41) queries.push_back({c.Args[0], c.Status});
  EXPECT_EQ((std::vector<std::pair<std::uint32_t, std::uint32_t>>{{kNor, 0}, {0x14000000, 3}}), queries);
}

// A NOR answers the query at any address inside it, not only at its base.
// Typed inside it (its second sector, its last), the base is no flash base:
// the user is told where the flash starts, the jobs stay disabled, and no
// sector of the NOR is erased by a job numbered from the address typed.
TEST_F(CfiRoad, AQueryAnsweredInsideTheNorNamesItsBaseAndEnablesNoJob) {
  for (const wchar_t* inside : {L"0x10002000", L"0x103F0000"}) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(inside)));
    ASSERT_TRUE(Chip.Load(kNor, std::vector<std::uint8_t>(2 * kNorSector, 0x5A)));
    ASSERT_TRUE(Chip.Load(0x103F0000, std::vector<std::uint8_t>(kNorSector, 0x5A)));
    bool enabled = true, erasedAfterwards = false;
    hostsim::SimScript script;
    script.Choose(L"FlashDeviceDropDownList", L"CFI Flash Device")
        .Paste(L"EditFlashBaseAddress", inside)
        .Click(L"ButtonCfiQuery")
        .Box(IDOK)
        .WaitFor(L"the query's end", &JobEnded)
        .Do([&] { enabled = Enabled(L"ButtonEraseSectorRange"); });
    // A query at the base then enables the jobs there.
    QueryTheNor(script).Do([&] { erasedAfterwards = Enabled(L"ButtonEraseSectorRange"); });
    RunDialog(script);
    EXPECT_EQ(std::vector<std::wstring>{L"The CFI flash that answers at " + std::wstring(inside) +
                                        L" is 4194304 bytes long: its base address is 0x10000000!\r\n"
                                        L"Query the flash at its base address."},
              Texts(script));
    EXPECT_FALSE(enabled);
    EXPECT_TRUE(erasedAfterwards) << "the query at the base enables the jobs";
    EXPECT_EQ(std::vector<std::uint8_t>(2 * kNorSector, 0x5A), OnChip(kNor, 2 * kNorSector));
    EXPECT_EQ(std::vector<std::uint8_t>(kNorSector, 0x5A), OnChip(0x103F0000, kNorSector));
  }
}

// The user sizes the on-chip writer's flash in KByte, then picks the CFI
// writer, whose size field and unit list stay disabled until a query: its
// size is shown in bytes, the unit reads Byte, and the query runs at the NOR.
TEST_F(CfiRoad, AUnitChosenForAnotherWriterLeavesTheCfiQueryItsOwnSize) {
  std::wstring sizeBefore, unitBefore, sizeAfter, unitAfter;
  hostsim::SimScript script;
  script.Choose(L"comboFlashSizeUnits", L"KByte")
      .Choose(L"FlashDeviceDropDownList", L"CFI Flash Device")
      .Do([&] {
        sizeBefore = hostsim::SimScript::WindowText(hostsim::SimScript::FindControl(L"EditFlashSize"));
        unitBefore = hostsim::SimScript::WindowText(hostsim::SimScript::FindControl(L"comboFlashSizeUnits"));
      });
  QueryTheNor(script).Do([&] {
    sizeAfter = hostsim::SimScript::WindowText(hostsim::SimScript::FindControl(L"EditFlashSize"));
    unitAfter = hostsim::SimScript::WindowText(hostsim::SimScript::FindControl(L"comboFlashSizeUnits"));
  });
  RunDialog(script);

  EXPECT_EQ(L"33554432", sizeBefore);  // the writer's space before a query: 32 MB
  EXPECT_EQ(L"Byte", unitBefore);
  EXPECT_EQ(std::vector<std::wstring>{}, Texts(script));
  EXPECT_EQ(1u, script.Readings().size()) << "the query's report";
  EXPECT_EQ(L"4194304", sizeAfter);
  EXPECT_EQ(L"Byte", unitAfter);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> queries;
  for (const hostsim::SimRemoteCommand& c : Flash.Commands())
    if (c.Command == 41) queries.push_back({c.Args[0], c.Status});
  EXPECT_EQ((std::vector<std::pair<std::uint32_t, std::uint32_t>>{{kNor, 0}}), queries);
}

// After a query, the size refused and then the base moved: the writer's
// space stays at the NOR, not at the base shown, so the jobs are disabled
// and sector 0 keeps its data; a query with the size still refused runs
// nowhere, and once the size is given it runs at the typed base. The size
// and the base are refused as the user leaves them.
TEST_F(CfiRoad, ASizeRefusedWhereTheBaseMovedDisablesTheJobsAndTheNextQueryRunsAtTheTypedBase) {
  ASSERT_TRUE(Chip.Load(kNor, std::vector<std::uint8_t>(kNorSector, 0x5A)));
  bool enabledAfterQuery = false, enabledAfterRefusals = true;
  hostsim::SimScript script;
  QueryTheNor(script)
      .Do([&] { enabledAfterQuery = Enabled(L"ButtonEraseSectorRange"); })
      .Paste(L"EditFlashSize", L"")
      .Key(VK_TAB)
      .Box(IDOK)
      .Paste(L"EditFlashBaseAddress", L"0x14000000")
      .Key(VK_TAB)
      .Box(IDOK)
      .Do([&] { enabledAfterRefusals = Enabled(L"ButtonEraseSectorRange"); })
      .Click(L"ButtonCfiQuery")
      .Box(IDOK)
      .Paste(L"EditFlashSize", L"4194304")
      .Click(L"ButtonCfiQuery")
      .Box(IDOK)
      .WaitFor(L"the query's end", &JobEnded);
  RunDialog(script);

  const std::wstring sizeRefused = L"Please enter a valid Flash size!";
  const std::vector<std::wstring> boxes = Texts(script);
  EXPECT_EQ((std::vector<std::wstring>{sizeRefused, sizeRefused, sizeRefused,
                                       L"No CFI flash detected at address 0x14000000 !"}),
            boxes);
  EXPECT_TRUE(enabledAfterQuery);
  EXPECT_FALSE(enabledAfterRefusals);
  EXPECT_EQ(std::vector<std::uint8_t>(kNorSector, 0x5A), OnChip(kNor, kNorSector)) << "NOR sector 0 kept";
  std::vector<std::pair<std::uint32_t, std::uint32_t>> queries;
  for (const hostsim::SimRemoteCommand& c : Flash.Commands())
    if (c.Command == 41) queries.push_back({c.Args[0], c.Status});
  EXPECT_EQ((std::vector<std::pair<std::uint32_t, std::uint32_t>>{{kNor, 0}, {0x14000000, 3}}), queries);
}

// Before a query the size field is disabled and shows the writer's space
// (32 MB), which from a base near the top of the address space would run
// past its end: the user, who cannot change that size, is not told to, and
// the query runs at the base typed, as it does lower down.
TEST_F(CfiRoad, AQueryNearTheTopOfTheAddressSpaceRunsWhateverSizeTheDisabledFieldShows) {
  bool sizeEnabled = true;
  hostsim::SimScript script;
  script.Choose(L"FlashDeviceDropDownList", L"CFI Flash Device")
      .Do([&] { sizeEnabled = Enabled(L"EditFlashSize"); })
      .Paste(L"EditFlashBaseAddress", L"0xFFF00000")
      .Key(VK_TAB)
      .Click(L"ButtonCfiQuery")
      .Box(IDOK)
      .WaitFor(L"the query's end", &JobEnded);
  RunDialog(script);

  EXPECT_FALSE(sizeEnabled);
  EXPECT_EQ(std::vector<std::wstring>{L"No CFI flash detected at address 0xFFF00000 !"}, Texts(script));
  std::vector<std::pair<std::uint32_t, std::uint32_t>> queries;
  for (const hostsim::SimRemoteCommand& c : Flash.Commands())
    if (c.Command == 41) queries.push_back({c.Args[0], c.Status});
  EXPECT_EQ((std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0xFFF00000, 3}}), queries);
}

// The writer maps a sector past its last region onto the flash base: sector
// 71 of the 71 (0 to 70) is refused, named by its field, before any question,
// in the erase and in the blank check, and so is the space's end address
// (in the space, its sector past the last); sector 0 keeps its data.
TEST_F(CfiRoad, ASectorPastTheNorIsRefusedAndSectorZeroKeepsItsData) {
  ASSERT_TRUE(Chip.Load(kNor, std::vector<std::uint8_t>(kNorSector, 0x5A)));
  hostsim::SimScript script;
  QueryTheNor(script)
      .Type(L"EditStartSectorNumber", L"71")
      .Type(L"EditEndSectorNumber", L"71")
      .Click(L"ButtonEraseSectorRange")
      .Box(IDOK)
      .Type(L"EditBlankCheckStart", L"71")
      .Type(L"EditBlankCheckEnd", L"71")
      .Click(L"ButtonBlankCheck")
      .Box(IDOK)
      .WaitFor(L"the blank check's end", &JobEnded)
      .Type(L"EditEraseEndAddress", L"0x10400000")
      .Click(L"ButtonEraseAddressRange")
      .Box(IDOK);
  RunDialog(script);

  const std::wstring refused = L"Start sector is not within the flash memory space: its sectors are 0 to 70!";
  const std::vector<std::wstring> boxes = Texts(script);
  EXPECT_EQ((std::vector<std::wstring>{refused, refused,
                                       L"End address is not within the flash memory space: its sectors are 0 to 70!"}),
            boxes);
  EXPECT_EQ(std::vector<std::uint8_t>(kNorSector, 0x5A), OnChip(kNor, kNorSector));
  // The chip ran the query after the program's initialisation, and nothing
  // more: the refused erase and blank check installed nothing.
  constexpr std::uint32_t kInitialise = 40, kCfiQuery = 41;
  std::vector<std::uint32_t> commands;
  for (const hostsim::SimRemoteCommand& c : Flash.Commands()) commands.push_back(c.Command);
  EXPECT_EQ((std::vector<std::uint32_t>{kInitialise, kCfiQuery}), commands);
}

// A Flash Size of 0 leaves the space no sector, as one shorter than a sector
// does: a sector erase or blank check there is refused by its field, on the
// on-chip flash and on the queried NOR, and nothing runs on the chip.
TEST_F(CfiRoad, AnEmptyFlashSpaceHoldsNoSectorForAnEraseOrABlankCheck) {
  const struct {
    const char* Name;
    bool Nor;
    std::uint32_t Base;
    std::vector<std::uint32_t> Commands;
  } rows[] = {{"on-chip flash", false, 0x08000000, {}}, {"queried NOR", true, kNor, {40, 41}}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.Name);
    ASSERT_TRUE(Chip.Load(r.Base, std::vector<std::uint8_t>(kNorSector, 0x5A)));
    Flash.ClearCommands();
    hostsim::SimScript script;
    if (r.Nor) QueryTheNor(script);
    script.Paste(L"EditFlashSize", L"0")
        .Type(L"EditStartSectorNumber", L"0")
        .Type(L"EditEndSectorNumber", L"0")
        .Click(L"ButtonEraseSectorRange")
        .Box(IDOK)
        .Type(L"EditBlankCheckStart", L"0")
        .Type(L"EditBlankCheckEnd", L"0")
        .Click(L"ButtonBlankCheck")
        .Box(IDOK);
    RunDialog(script);

    const std::wstring refused = L"Start sector is not within the flash memory space: it holds no whole sector!";
    EXPECT_EQ((std::vector<std::wstring>{refused, refused}), Texts(script));
    EXPECT_EQ(std::vector<std::uint8_t>(kNorSector, 0x5A), OnChip(r.Base, kNorSector));
    std::vector<std::uint32_t> commands;
    for (const hostsim::SimRemoteCommand& c : Flash.Commands()) commands.push_back(c.Command);
    EXPECT_EQ(r.Commands, commands);
  }
}

// A file that runs past the queried NOR's end is refused before the writer
// is handed anything: the last sector keeps its old data, and the chip ran
// the query alone.
TEST_F(CfiRoad, AFileRunningPastTheNorsEndIsRefusedAndItsLastSectorKeepsItsData) {
  constexpr std::uint32_t kLastSector = kNor + 0x3F0000, kLastSectorSize = 64 * 1024;
  const std::vector<std::uint8_t> old(kLastSectorSize, 0x5A);
  ASSERT_TRUE(Chip.Load(kLastSector, old));
  const std::wstring file =
      testsupport::WriteHexFile(L"tvk_cfi_past_the_end.hex", 0x103FE000, std::vector<std::uint8_t>(16 * 1024, 0x12));
  hostsim::SimScript script;
  QueryTheNor(script)
      .Click(L"radioDownloadFile")
      .Type(L"EditFilename", file)
      .Paste(L"editTargetAddress", L"0x103FE000")
      .Click(L"ButtonDownloadToFlash")
      .Box(IDOK);
  RunDialog(script);
  const std::vector<std::wstring> boxes = Texts(script);
  EXPECT_EQ(std::vector<std::wstring>{L"The file ends at 0x10401FFF, past the end of the device's flash at "
                                      L"0x10400000!\r\nChoose a shorter file or a lower target address."},
            boxes);
  EXPECT_EQ(old, OnChip(kLastSector, kLastSectorSize));
  std::vector<std::uint32_t> commands;
  for (const hostsim::SimRemoteCommand& c : Flash.Commands()) commands.push_back(c.Command);
  EXPECT_EQ((std::vector<std::uint32_t>{40, 41}), commands) << "the program's initialisation and the query";
  DeleteFileW(file.c_str());
}

// A NOR wired for 8 and 16 bits: a file downloaded at one width and
// compared at either (the target typed again, as choosing a width puts the
// flash base back into it) is on the NOR and compares identical, and each
// job's program starts at the width the list shows.
class CfiRoadBothWidths : public CfiRoad {
protected:
  CfiRoadBothWidths() : CfiRoad(3) {}
};

TEST_F(CfiRoadBothWidths, AFileWrittenAtOneWidthComparesIdenticalAtEitherAndEachJobStartsAtTheWidthChosen) {
  const std::vector<std::uint8_t> data = [] {
    std::vector<std::uint8_t> bytes(64);
    for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = std::uint8_t(0xA7 + 7 * k);
    return bytes;
  }();
  const std::wstring file = testsupport::WriteHexFile(L"tvk_cfi_widths.hex", kNor + 0x4000, data);
  const struct {
    const wchar_t* Written;
    const wchar_t* Compared;
  } rows[] = {{L"8", L"8"}, {L"16", L"16"}, {L"8", L"16"}, {L"16", L"8"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(row.Written) + L" then " + row.Compared));
    ASSERT_TRUE(Chip.Load(kNor, std::vector<std::uint8_t>(3 * kNorSector, 0x3C)));
    hostsim::SimScript script;
    QueryTheNor(script)
        .Choose(L"comboFlashWidths", row.Written)
        .Click(L"radioDownloadFile")
        .Type(L"EditFilename", file)
        .Paste(L"editTargetAddress", L"0x10004000")
        .Do([this] { Flash.ClearCommands(); })
        .Click(L"ButtonDownloadToFlash")
        .Choose(L"comboFlashWidths", row.Compared)
        .Paste(L"editTargetAddress", L"0x10004000")
        .Click(L"ButtonVerify")
        .Box(IDOK);
    RunDialog(script);
    EXPECT_EQ(data, OnChip(kNor + 0x4000, data.size()));
    EXPECT_EQ(std::vector<std::wstring>{L"Compared Bytes: 64\r\nFile and Flash are identical"}, Texts(script));
    // The download's program starts first, then the compare's.
    std::vector<std::uint32_t> startWidths;
    for (const hostsim::SimRemoteCommand& c : Flash.Commands())
      if (c.Command == 40) startWidths.push_back(c.Args[1]);
    EXPECT_EQ((std::vector<std::uint32_t>{std::uint32_t(std::wcstoul(row.Written, nullptr, 10)),
                                          std::uint32_t(std::wcstoul(row.Compared, nullptr, 10))}),
              startWidths);
  }
  DeleteFileW(file.c_str());
}

// The width the user chose for the NOR stays its space's width: the CFI
// writer chosen again after another, and the dialog opened again, show that
// width, not the NOR's narrowest, and the download runs at the width shown.
TEST_F(CfiRoadBothWidths, TheWidthChosenIsShownAgainAfterAnotherWriterAndInTheNextDialogAndTheJobRunsAtIt) {
  const std::vector<std::uint8_t> data(64, 0x5A);
  const std::wstring file = testsupport::WriteHexFile(L"tvk_cfi_width_again.hex", kNor + 0x4000, data);
  const auto shown = [](HWND window) { return std::vector<std::wstring>{hostsim::SimScript::WindowText(window)}; };
  hostsim::SimScript first;
  QueryTheNor(first)
      .Choose(L"comboFlashWidths", L"16")
      .Choose(L"FlashDeviceDropDownList", L"STM32F10X Flash Memory")
      .Choose(L"FlashDeviceDropDownList", L"CFI Flash Device")
      .Read(L"comboFlashWidths", shown);
  RunDialog(first);
  hostsim::SimScript second;
  second.Read(L"comboFlashWidths", shown)
      .Do([this] { Flash.ClearCommands(); })
      .Click(L"radioDownloadFile")
      .Type(L"EditFilename", file)
      .Paste(L"editTargetAddress", L"0x10004000")
      .Click(L"ButtonDownloadToFlash");
  RunDialog(second);
  ASSERT_FALSE(first.Readings().empty());
  EXPECT_EQ(std::vector<std::wstring>{L"16"}, first.Readings().back());  // after the query's report
  EXPECT_EQ(std::vector<std::vector<std::wstring>>{{L"16"}}, second.Readings());
  std::vector<std::uint32_t> startWidths;
  for (const hostsim::SimRemoteCommand& c : Flash.Commands())
    if (c.Command == 40) startWidths.push_back(c.Args[1]);
  EXPECT_EQ(std::vector<std::uint32_t>{16}, startWidths);
  EXPECT_EQ(data, OnChip(kNor + 0x4000, data.size()));
  DeleteFileW(file.c_str());
}

// The design names its parallel flash one 64 KB sector above the NOR. The
// user queries the NOR at its base: the chip's answer stands over the
// design's memory, so the dialog keeps the base the chip answered at, and a
// file placed in the NOR's second 64 KB lands there, not at its base.
TEST_F(CfiRoad, ADesignsFlashMemoryElsewhereLeavesTheQueriedNorWhereTheChipAnswered) {
  constexpr std::uint32_t kDesignFlash = kNor + 0x10000;
  const std::vector<std::uint8_t> old(0x20000, 0x5A), data(256, 0x12);
  ASSERT_TRUE(Chip.Load(kNor, old));
  auto memory = hostsim::SimRef<hostsim::FakeHostObject>::Adopt(new hostsim::FakeHostObject);
  memory->ReturnString(508602, L"pflash");  // name, base, size
  memory->ReturnInt64(508609, kDesignFlash);
  memory->ReturnInt64(508610, 0x400000);
  auto memories = hostsim::SimRef<hostsim::FakeHostObject>::Adopt(new hostsim::FakeHostObject);
  memories->Accept(hostsim::disp::EmbeddedMemories_LoadFromProject);
  memories->ReturnInt(hostsim::disp::EmbeddedMemories_GetCount, 1);
  memories->ReturnObject(hostsim::disp::EmbeddedMemories_GetMemory, memory.Get());
  auto workspace = hostsim::SimRef<hostsim::FakeHostObject>::Adopt(new hostsim::FakeHostObject);
  workspace->ReturnObject(hostsim::disp::EmbeddedMemoryManager_GetMemories, memories.Get());
  wchar_t system[MAX_PATH + 1] = {};
  GetFullPathNameW(HOSTSIM_SYSTEM_DIR, MAX_PATH + 1, system, nullptr);
  ASSERT_TRUE(hostsim::SetHostWorkspace(system, workspace.Get()));
  struct TWorkspaceReset {
    std::wstring System;
    ~TWorkspaceReset() { hostsim::SetHostWorkspace(System, nullptr); }
  } workspaceReset{system};
  const std::wstring file = testsupport::WriteHexFile(L"tvk_cfi_design_flash.hex", kDesignFlash, data);
  std::wstring shownBase;
  hostsim::SimScript script;
  QueryTheNor(script)
      .Do([&] {
        wchar_t text[64] = {};
        GetWindowTextW(hostsim::SimScript::FindControl(L"EditFlashBaseAddress"), text, 64);
        shownBase = text;
      })
      .Click(L"radioDownloadFile")
      .Type(L"EditFilename", file)
      .Paste(L"editTargetAddress", L"0x10010000")
      .Click(L"ButtonDownloadToFlash")
      .WaitFor(L"the download's end", &JobEnded)
      .Click(L"buttonClose");
  auto project = hostsim::SimRef<hostsim::SimProject>::Adopt(new hostsim::SimProject);
  auto link = hostsim::SimRef<hostsim::SimDeviceLink>::Adopt(new hostsim::SimDeviceLink(Chip.Config().DeviceName));
  link->SetProject(project);
  script.Start();
  EXPECT_EQ(S_OK, testsupport::Call(Driver, kShowFlashMemoryUtilityDialog, {testsupport::Obj(link.Get())}).Hr);
  EXPECT_TRUE(script.Finished()) << "stopped after " << script.Ticks() << " ticks";
  EXPECT_FALSE(script.Failed()) << testing::PrintToString(script.Failure());
  DeleteFileW(file.c_str());

  EXPECT_EQ(L"0x10000000", shownBase) << "the base the chip answered at";
  EXPECT_EQ(std::vector<std::wstring>{}, Texts(script));
  EXPECT_EQ(std::vector<std::uint8_t>(old.begin(), old.begin() + 0x10000), OnChip(kNor, 0x10000))
      << "the NOR's first 64 KB keep their data";
  EXPECT_EQ(data, OnChip(kDesignFlash, data.size())) << "the file's bytes where the file puts them";
}

// The same road to the on-chip writer, whose program never finishes a
// sector's erase: at the erase's limit (shortened here) the user hears which
// step did not end, the job stops with the core halted, and the sector and
// target RAM keep what they held.
TEST_F(CfiRoad, AnEraseTheFlashProgramNeverFinishesEndsAtItsLimitAndSaysSo) {
  const tvk::TRemoteCommandTimeLimits saved = tvk::SetRemoteCommandTimeLimits({100, 200, 300});
  constexpr std::uint32_t kSector3 = 0x08000C00;
  const std::vector<std::uint8_t> old(1024, 0x5A);
  ASSERT_TRUE(Chip.Load(kSector3, old));
  std::vector<std::uint8_t> ram(0x400);
  for (std::size_t k = 0; k < ram.size(); ++k) ram[k] = std::uint8_t(k * 13 + 5);
  ASSERT_TRUE(Chip.Load(0x20000000, ram));
  Flash.SlowCommand(52, 1, std::chrono::milliseconds(3000));
  hostsim::SimScript script;
  script.Type(L"EditStartSectorNumber", L"3")
      .Type(L"EditEndSectorNumber", L"3")
      .Click(L"ButtonEraseSectorRange")
      .Box(IDOK)
      .Box(IDOK)
      .WaitFor(L"the erase's end", &JobEnded);
  RunDialog(script);
  tvk::SetRemoteCommandTimeLimits(saved);
  EXPECT_EQ((std::vector<std::wstring>{L"Confirm erase sectors:  3  ->  3?",
                                       L"The flash program did not finish the erase of sector 3 in time!"}),
            Texts(script));
  EXPECT_TRUE(Chip.Halted());
  EXPECT_EQ(old, OnChip(kSector3, old.size()));
  EXPECT_EQ(ram, OnChip(0x20000000, ram.size())) << "the program's area put back";
  std::vector<std::uint32_t> commands;
  for (const hostsim::SimRemoteCommand& c : Flash.Commands()) commands.push_back(c.Command);
  EXPECT_EQ((std::vector<std::uint32_t>{40, 50}), commands) << "the erase never finished";
}

// An installation whose Templates folder lost the writers' programs: the
// driver is made where the module's folder holds an empty one.
class CfiRoadWithoutThePrograms : public CfiRoad {
protected:
  void MakeDriver(int32_t kind) override {
    const std::wstring module = Folder.Folder(L"module") + L"StandIn.TVK";
    Folder.Folder(L"module\\Templates");
    wchar_t system[MAX_PATH + 1] = {};
    GetFullPathNameW(HOSTSIM_SYSTEM_DIR, MAX_PATH + 1, system, nullptr);
    ASSERT_TRUE(CopyFileW((std::wstring(system) + L"\\HostToolchains.dll").c_str(), module.c_str(), FALSE));
    StandIn = LoadLibraryW(module.c_str());
    ASSERT_NE(nullptr, StandIn);
    const HINSTANCE previous = tvk::ModuleInstance();
    tvk::SetModuleInstance(StandIn);
    CfiRoad::MakeDriver(kind);
    tvk::SetModuleInstance(previous);
  }
  void TearDown() override {
    CfiRoad::TearDown();
    if (StandIn) FreeLibrary(StandIn);
  }
  std::wstring Missing(const wchar_t* file) const {
    return L"The flash writer's program file \"" + Folder.Path() + L"module\\Templates\\" + file +
           L"\" is missing or could not be read: nothing was done on the chip.";
  }

  testsupport::TestFolder Folder;
  HMODULE StandIn = nullptr;
};

// Every job of the dialog, on the chip's own flash and on the NOR, tells the
// user that its writer's program is missing, and never a result of the flash
// ("1 difference", a failed download or erase, "not blank", "not detected"):
// the flash and target RAM keep what they held, and the chip ran nothing.
TEST_F(CfiRoadWithoutThePrograms, EveryJobSaysTheWritersProgramIsMissingAndTheChipIsUntouched) {
  constexpr std::uint32_t kSector4 = 0x08001000;
  const std::vector<std::uint8_t> old(4 * 1024, 0x5A);
  ASSERT_TRUE(Chip.Load(kSector4, old));
  ASSERT_TRUE(Chip.Load(kNor, old));
  std::vector<std::uint8_t> ram(0x1000);
  for (std::size_t k = 0; k < ram.size(); ++k) ram[k] = std::uint8_t(k * 13 + 5);
  ASSERT_TRUE(Chip.Load(0x20000000, ram));
  const std::wstring file = testsupport::WriteHexFile(L"tvk_cfi_no_program.hex", kSector4, std::vector<std::uint8_t>(256, 0x12));
  hostsim::SimScript script;
  script.Click(L"radioDownloadFile")
      .Type(L"EditFilename", file)
      .Paste(L"editTargetAddress", L"0x08001000")
      .Click(L"ButtonDownloadToFlash")
      .Box(IDOK)
      .Click(L"ButtonVerify")
      .Box(IDOK)
      .Type(L"EditStartSectorNumber", L"4")
      .Type(L"EditEndSectorNumber", L"4")
      .Click(L"ButtonEraseSectorRange")
      .Box(IDOK)
      .Box(IDOK)
      .Paste(L"EditEraseStartAddress", L"0x08001010")
      .Paste(L"EditEraseEndAddress", L"0x080013FF")
      .Click(L"ButtonEraseAddressRange")
      .Box(IDOK)
      .Box(IDOK)
      .Click(L"CheckPreserveData")
      .Click(L"ButtonEraseAddressRange")
      .Box(IDOK)
      .Box(IDOK)
      .Click(L"ButtonEraseEntireDevice")
      .Box(IDOK)
      .Box(IDOK)
      .Type(L"EditBlankCheckStart", L"4")
      .Type(L"EditBlankCheckEnd", L"4")
      .Click(L"ButtonBlankCheck")
      .Box(IDOK)
      .Choose(L"FlashDeviceDropDownList", L"CFI Flash Device")
      .Paste(L"EditFlashBaseAddress", L"0x10000000")
      .Click(L"ButtonCfiQuery")
      .Box(IDOK);
  RunDialog(script);
  DeleteFileW(file.c_str());

  const std::wstring onChip = Missing(L"ARM_RD_STM32F10X.hex"), nor = Missing(L"ARM_RD_STM32_CFI.hex");
  EXPECT_EQ((std::vector<std::wstring>{onChip, onChip, L"Confirm erase sectors:  4  ->  4?", onChip,
                                       L"Confirm erase address range:0x08001010 -> 0x080013FF ?", onChip,
                                       L"Confirm erase address range:0x08001010 -> 0x080013FF ?", onChip,
                                       L"Erase entire device ?", onChip, onChip, nor}),
            Texts(script));
  EXPECT_EQ(old, OnChip(kSector4, old.size()));
  EXPECT_EQ(old, OnChip(kNor, old.size()));
  EXPECT_EQ(ram, OnChip(0x20000000, ram.size()));
  EXPECT_TRUE(Flash.Commands().empty()) << "no program ran";
}

}  // namespace cfiquery_test
