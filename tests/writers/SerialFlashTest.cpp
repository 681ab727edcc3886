// The serial flash family, which no device of this module names: the SPI
// controllers it finds in the embedded design, the configuration block it
// writes for its remote driver, and the commands it sends (recorded here, as
// no stand-in speaks its big-endian protocol).
#include "WritersFixture.h"

#include "FakeHostObject.h"
#include "HostExports.h"
#include "ORV.SCH.Util.h"
#include "SimClient.h"
#include "Tovik.Classes.FlashDevices.h"
#include "ZUL.Util.h"
#include "support/FakeHost.h"
#include "support/SpiStack.h"

#include <functional>
#include <map>
#include <optional>

namespace writers_test {
namespace {

using namespace tvk;
using hostsim::FakeHostObject;

// ---- SPI controllers of the embedded design

using testsupport::Controller;
using testsupport::FakeStack;
using testsupport::Item;
using testsupport::StackItems;

struct SPICase {
  const char* Label;
  std::vector<Controller> Controllers;
  bool Found;
  std::vector<std::wstring> Listed;  // controller ids
  TSPIData Selected;
  bool SPIClock;
};

Controller Bootloader(std::map<std::wstring, std::wstring> options = {}) {
  Controller c;
  c.Type = L"WB_BOOTLOADER_V2";
  c.Options = std::move(options);
  c.Driver.reset();
  c.Flash.reset();
  return c;
}
Controller WithDriver(std::wstring name, std::map<std::wstring, std::wstring> options) {
  Controller c;
  c.Driver = Item{L"", std::move(name), std::move(options), {}, {L"F"}};
  return c;
}
Controller WithoutFlashDriver() {
  Controller c;
  c.Driver->Stacked.clear();
  c.Flash.reset();
  return c;
}
Controller Typed(std::wstring type) {
  Controller c;
  c.Type = std::move(type);
  return c;
}

class SPIControllers : public ::testing::Test {
protected:
  void SetUp() override {
    DispatchFixStartup();
    ReleaseHostClient();
    BindHostClientExport(GetModuleHandleW(nullptr));
    Host.Install();
    Link->ReturnObject(504082, AsDispatch(Project));                 // GetProject
    Project->ReturnString(501469, L"C:\\Design\\Platform.SwPlatform");  // GetSoftwarePlatformFile
  }
  void TearDown() override {
    ReleaseHostClient();
    hostsim::SimClient::Uninstall();
  }

  hostsim::SimClient Host;
  Fake Link = MakeFake(), Project = MakeFake();
  ComRef<TRemoteExecuteBaseDriverSerialFlash> Serial{New<TRemoteExecuteBaseDriverSerialFlash>(ITovikDriver(), true)};
};

TEST_F(SPIControllers, EachControllerThatKeepsTheRulesIsListedUntilOneBreaksThem) {
  const TSPIData good{L"50000000", L"0xFF000000", L"1000000"};
  const SPICase cases[] = {
      {"a controller with its drivers", {Controller{}}, true, {L"L1"}, good, true},
      {"a bootloader on its own", {Bootloader()}, true, {L"L1"}, {L"50000000", L"0xFF000000", L"2500000"}, false},
      {"other link types are passed over", {Typed(L"WB_UART"), Controller{}}, true, {L"L2"}, good, true},
      {"a broken rule ends the search", {Controller{}, WithoutFlashDriver(), Controller{}}, true, {L"L1"}, good, true},
      {"a driver without a flash driver", {WithoutFlashDriver()}, false, {}, {}, false},
      {"a Sarmodeck bootloader", {Bootloader({{L"Option_IsSarmodeck", L"TRUE"}})}, false, {}, {}, false},
      {"a multiplexed SPI driver", {WithDriver(L"drv_spi", {{L"sm_multiplex_support", L"true"}})}, false, {}, {}, false},
      {"another SPI driver", {WithDriver(L"drv_uart", {})}, false, {}, {}, false},
      // The clock is noted before the flash driver and the base address are looked at.
      {"another flash driver", {[] { Controller c; c.Flash->Name = L"drv_at45"; return c; }()}, false, {}, {}, true},
      {"no base address", {[] { Controller c; c.Base = L""; return c; }()}, false, {}, {}, true},
      {"a driver without a frequency", {WithDriver(L"drv_spi", {})}, true, {L"L1"}, {L"50000000", L"0xFF000000", L""},
       false},
      {"two controllers: the last is selected",
       {Controller{}, [] { Controller c; c.Base = L"0xFF100000"; return c; }()}, true, {L"L1", L"L2"},
       {L"50000000", L"0xFF100000", L"1000000"}, true},
  };
  int n = 0;
  for (const SPICase& c : cases) {
    SCOPED_TRACE(c.Label);
    FakeStack stack(StackItems(c.Controllers));
    const std::wstring platformFile = L"C:\\Design\\Platform" + std::to_wstring(++n) + L".SwPlatform";
    Project->ReturnString(501469, platformFile);
    Host.AddDocument(platformFile).ReturnObject(508788, AsDispatch(stack.Sync));
    Serial = ComRef<TRemoteExecuteBaseDriverSerialFlash>(New<TRemoteExecuteBaseDriverSerialFlash>(ITovikDriver(), true));
    bool platform = false, clock = false;
    EXPECT_EQ(c.Found, Serial->GetSPIData(IDeviceLink(AsDispatch(Link)), platform, clock));
    EXPECT_TRUE(platform);
    EXPECT_EQ(c.SPIClock, clock);
    std::vector<std::wstring> listed;
    for (const auto& [linkId, data] : Serial->SPIList()) listed.push_back(linkId);
    EXPECT_EQ(c.Listed, listed);
    EXPECT_EQ(c.Selected.FProcessorClockFreq, Serial->SelectedSPI().FProcessorClockFreq);
    EXPECT_EQ(c.Selected.FSPIBaseAddress, Serial->SelectedSPI().FSPIBaseAddress);
    EXPECT_EQ(c.Selected.FSPIClockFreq, Serial->SelectedSPI().FSPIClockFreq);
  }
}

TEST_F(SPIControllers, WithoutALinkOrASoftwarePlatformNothingIsFound) {
  bool platform = false, clock = false;
  EXPECT_FALSE(Serial->GetSPIData(IDeviceLink(), platform, clock));
  EXPECT_FALSE(Serial->GetSPIData(IDeviceLink(AsDispatch(Link)), platform, clock)) << "no such document";
  EXPECT_FALSE(platform);

  FakeStack stack(StackItems({Controller{}, [] { Controller c; c.Base = L"0xFF100000"; return c; }()}));
  Host.AddDocument(L"C:\\Design\\Platform.SwPlatform").ReturnObject(508788, AsDispatch(stack.Sync));
  ASSERT_TRUE(Serial->GetSPIData(IDeviceLink(AsDispatch(Link)), platform, clock));
  Serial->SetSelectedSPI(L"l1");
  EXPECT_EQ(L"0xFF000000", Serial->SelectedSPI().FSPIBaseAddress) << "ids match without regard to case";
  Serial->SetSelectedSPI(L"L9");
  EXPECT_EQ(L"0xFF000000", Serial->SelectedSPI().FSPIBaseAddress) << "an unknown id changes nothing";
}

// Each host call of a walk failing once in turn: a walk that raises leaves
// the controllers found before and the one selected; healed, the next walk
// finds them again.
TEST_F(SPIControllers, AWalkTheHostFailsLeavesTheControllersFoundBefore) {
  FakeStack stack(StackItems({Controller{}, [] { Controller c; c.Base = L"0xFF100000"; return c; }()}));
  Host.AddDocument(L"C:\\Design\\Platform.SwPlatform").ReturnObject(508788, AsDispatch(stack.Sync));
  const IDeviceLink link(AsDispatch(Link));
  bool platform = false, clock = false;
  const auto found = [&] {
    std::wstring text;
    for (const auto& [linkId, data] : Serial->SPIList()) text += linkId + L" at " + data.FSPIBaseAddress + L"; ";
    return text + L"selected " + Serial->SelectedSPI().FSPIBaseAddress;
  };
  hostsim::RecordHostCalls(true);
  ASSERT_TRUE(Serial->GetSPIData(link, platform, clock));
  const std::size_t calls = hostsim::RecordedHostCalls().size();
  hostsim::RecordHostCalls(false);
  const std::wstring before = found();
  ASSERT_EQ(L"L1 at 0xFF000000; L2 at 0xFF100000; selected 0xFF100000", before);
  int raised = 0;
  for (std::uint64_t k = 1; k <= calls; ++k) {
    SCOPED_TRACE(k);
    try {
      hostsim::HostCallFailure failure(k, hostsim::HostFault::Raise);
      Serial->GetSPIData(link, platform, clock);
      continue;
    } catch (const Exception&) {
      ++raised;
    }
    EXPECT_EQ(before, found());
    ASSERT_TRUE(Serial->GetSPIData(link, platform, clock));
    EXPECT_EQ(before, found());
  }
  EXPECT_LT(0, raised);
}

// ---- Commands and the configuration block, on the simulated chip

// A serial writer with a loaded remote driver (any stand-in serves: its
// commands are recorded, not run): parameter block at 0x20000400, result
// block 16 bytes on, the data area after the 8-byte result block.
class TRecordingSerialFlash : public TRemoteExecuteBaseDriverSerialFlash {
public:
  static constexpr std::uint32_t kParam = 0x20000400, kData = kParam + 16 + 8;

  using TRemoteExecuteBaseDriverSerialFlash::TRemoteExecuteBaseDriverSerialFlash;
  void LoadAndInitDriver() override {
    InitDriver(GetTemplatesFolder() + L"ARM_RD_STM32F10X.hex", 0x20000000, kParam, kData, 0);
  }
  int32_t DispatchRemoteCommand(uint32_t Command, TRemoteCommandResult& Result,
                                std::initializer_list<uint32_t> Arguments) override {
    Runs.push_back({Command, std::vector<std::uint32_t>(Arguments)});
    if (OnRun) OnRun(Runs.back());
    Result = {};
    const auto status = Statuses.find(Command);
    Result.statusCode = status == Statuses.end() ? 0 : std::uint32_t(status->second);
    return std::int32_t(Result.statusCode);
  }
  void Select(TSPIData data) { FSPISelected = std::move(data); }

  struct Run {
    std::uint32_t Command;
    std::vector<std::uint32_t> Args;
    bool operator==(const Run&) const = default;
  };
  std::vector<Run> Runs;
  std::function<void(const Run&)> OnRun;
  std::map<std::uint32_t, std::int32_t> Statuses;  // a command's answer; 0 when not listed
};

class SerialCommands : public DriverOnChip {
protected:
  SerialCommands() {
    Serial->SetSelectedDevice(L"M25P16");  // 64 KB sectors, 256-byte pages, 2 MB
  }
  ComRef<TRecordingSerialFlash> Serial{New<TRecordingSerialFlash>(ITovikDriver(D()), true)};
};

TEST_F(SerialCommands, TheConfigurationBlockFollowsTheDataAreaInBigEndianWords) {
  Serial->Select({L"50000000", L"0xFF000000", L"$F4240"});
  std::int32_t installed = 0;
  ASSERT_EQ(S_OK, Serial->InstallDriver(installed));
  ASSERT_EQ(1, installed);
  EXPECT_TRUE(Serial->Runs.empty()) << "no command";
  const std::uint32_t block = TRecordingSerialFlash::kParam + 16 + 8 + 512;
  EXPECT_EQ((std::vector<std::uint8_t>{0xFF, 0, 0, 0,  0, 0x0F, 0x42, 0x40,  0x02, 0xFA, 0xF0, 0x80,
                                       0, 1, 0, 0,     0, 0, 1, 0,           0, 0, 0, 0}),
            Peek(block, 24))
      << "SPI base, SPI clock, processor clock, sector size, page size, 0";
  Serial->UninstallDriver(installed);
}

// The design's SPI texts are read as the dialog reads them; one that does
// not fit the controller's 32-bit word fails the start-up, and RAM keeps
// what it held.
TEST_F(SerialCommands, TheDesignsSPITextsAreReadAsTheDialogReadsThem) {
  const struct {
    TSPIData Texts;  // processor clock, SPI base, SPI clock
    std::optional<std::vector<std::uint8_t>> Words;  // the first three words; none: refused
  } cases[] = {
      {{L"50000000", L"0x4000_0000", L"1000000"}, {{0x40, 0, 0, 0, 0, 0x0F, 0x42, 0x40, 0x02, 0xFA, 0xF0, 0x80}}},
      {{L"50000000", L"0xFFFF_FFFF", L"2_500_000"},
       {{0xFF, 0xFF, 0xFF, 0xFF, 0, 0x26, 0x25, 0xA0, 0x02, 0xFA, 0xF0, 0x80}}},
      {{L"50000000", L"0x1_0000_0000", L"1000000"}, std::nullopt},
      {{L"50000000", L"0x4000000000000000", L"1000000"}, std::nullopt},
      {{L"50000000", L"0xFF000000", L"4294967296"}, std::nullopt},
      {{L"8000000000", L"0xFF000000", L"1000000"}, std::nullopt},
      {{L"50000000", L"0xFF000000", L"-1"}, std::nullopt},
  };
  const std::uint32_t block = TRecordingSerialFlash::kParam + 16 + 8 + 512;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Texts.FProcessorClockFreq + L" " + c.Texts.FSPIBaseAddress + L" " +
                                        c.Texts.FSPIClockFreq));
    Serial->Select(c.Texts);
    const std::vector<std::uint8_t> before = Peek(block, 12);
    std::int32_t installed = -1;
    const HRESULT hr = Serial->InstallDriver(installed);
    if (c.Words) {
      ASSERT_EQ(S_OK, hr);
      EXPECT_EQ(1, installed);
      EXPECT_EQ(*c.Words, Peek(block, 12));
      Serial->UninstallDriver(installed);
    } else {
      EXPECT_TRUE(FAILED(hr));
      EXPECT_EQ(0, installed);
      EXPECT_EQ(before, Peek(block, 12));
    }
  }
}

TEST_F(SerialCommands, EachSectorIsErasedByItsOffsetAndBlankCheckNamesEachAddressTwice) {
  std::int32_t result = -1;
  ASSERT_EQ(S_OK, Serial->EraseSectorRange(0, 1, 2, result));
  EXPECT_EQ(0, result);
  ASSERT_EQ(S_OK, Serial->BlankCheckSectors(0, 3, 5, result));
  using Run = TRecordingSerialFlash::Run;
  EXPECT_EQ((std::vector<Run>{{52, {0x10000}},
                              {52, {0x20000}},
                              {53, {0x30000, 0x30000, 0}},
                              {53, {0x40000, 0x40000, 0}},
                              {53, {0x50000, 0x50000, 0}}}),
            Serial->Runs)
      << "nothing to prepare";
}

// The remote driver copies flash into the data area: a read longer than the
// area goes in pieces, so that no RAM past it is overwritten.
TEST_F(SerialCommands, ReadBackGoesThroughTheDataAreaInPiecesItHolds) {
  Serial->OnRun = [&](const TRecordingSerialFlash::Run& run) {
    ASSERT_EQ(57u, run.Command);
    ASSERT_LE(run.Args[1], 512u);
    std::vector<std::uint8_t> flash(run.Args[1]);
    for (std::size_t i = 0; i < flash.size(); ++i) flash[i] = std::uint8_t((run.Args[0] + i) * 7);
    Board->Chip().Load(TRecordingSerialFlash::kData, flash);
  };
  std::vector<std::uint32_t> buffer(1300);
  EXPECT_EQ(0, Serial->RemoteDataRead(0, buffer.data(), 0x1000, 1300));
  using Run = TRecordingSerialFlash::Run;
  EXPECT_EQ((std::vector<Run>{{57, {0x1000, 512}}, {57, {0x1200, 512}}, {57, {0x1400, 276}}}), Serial->Runs);
  for (std::uint32_t i = 0; i < 1300; ++i) ASSERT_EQ(std::uint8_t((0x1000 + i) * 7), buffer[i]) << i;
}

// A read the program refuses leaves in the data area what was there before
// (here the very bytes of the image, as after programming them): the bytes
// around an image are not taken from it, nor is a compare counted on it.
TEST_F(SerialCommands, AReadBackTheProgramRefusesIsNeitherWrittenBackNorCompared) {
  const std::vector<std::uint8_t> bytes = Pattern(16, 0x40);
  Board->Chip().Load(TRecordingSerialFlash::kData, bytes);
  Serial->Statuses[57] = 4;  // SRC_ADDR_NOT_MAPPED
  IDispatch* serial = static_cast<IDispatch*>(static_cast<TAbstractSupportService*>(Serial.Get()));
  const auto image = Image(0x100010, bytes);  // 16 bytes into sector 16
  using Run = TRecordingSerialFlash::Run;

  TCall program = Call(serial, id::ProgramImage,
                       {I4(0), Obj(ImageDispatch(image)), Bool(false), Bool(true), Bool(false), Bool(false)});
  EXPECT_EQ(E_UNEXPECTED, program.Hr) << "answered " << program.Int();
  EXPECT_EQ((std::vector<Run>{{57, {0x100000, 16}}}), Serial->Runs) << "nothing erased, nothing programmed";

  Serial->Runs.clear();
  TCall compare =
      Call(serial, id::CompareImage, {I4(0), Obj(ImageDispatch(image)), I4(0x100010), I4(16), Bool(false)});
  EXPECT_EQ(E_UNEXPECTED, compare.Hr) << compare.Int() << " differences";
  EXPECT_EQ((std::vector<Run>{{57, {0x100010, 16}}}), Serial->Runs);
  EXPECT_FALSE(Serial->IsDriverInstalled());
  EXPECT_TRUE(Dialogs.All().empty());
}

}  // namespace

}  // namespace writers_test
