// Every writer class answers its constants through its dispatch identifiers,
// as the host and the flash memory utility dialog read them: texts, remote
// driver file, RAM layout, flash space, sector geometry, widths and the
// actions it supports; and every driver's writer list holds its row's
// classes, then the CFI writer.
#include "WritersFixture.h"

#include "Tovik.Classes.FlashDevices.h"
#include "ZUL.Util.h"

#include <map>
#include <optional>
#include <set>
#include <string>

namespace writers_test {
namespace {

using namespace tvk;

// Each constant is one bit of a mask in which bit k stands for a width of 8 << k bits.
// ExpectConstants builds its mask from the writer's answers in the same order, so the two compare
// directly.
constexpr unsigned k8 = 1, k16 = 2, k32 = 4;  // accepted widths
// ExpectConstants asks about a fixed list of nine action numbers and compares whole sets. A number
// added to one of these sets must also be in that list, or the comparison fails even for a writer
// that supports it.
const std::set<unsigned> kOnChipActions = {40, 51, 52, 53, 56, 57, 58};
const std::set<unsigned> kParallelActions = {51, 52, 53, 56};
const std::set<unsigned> kSerialActions = {51, 52, 53, 56, 57};

// End is Start plus the size in bytes, so End - Start is the size and End - 1 the last byte of the
// flash.
struct Space {
  std::uint32_t Start, End, Width;
};

// One row of expected answers. Rows for on-chip writers come from the helpers below, which derive
// addresses and texts from a sector count and size; the other families are written out field by
// field.
struct Constants {
  std::wstring Class;
  TFlashWriterCreate Create;
  std::wstring Title, DeviceName, File;  // File: in the Templates folder; empty: none
  std::uint32_t DriverBase, ParamBase, DataBase;
  // When this is empty the writer must report zero flash spaces, and the checks that need a start
  // or end address are skipped.
  std::optional<Space> FlashSpace;
  // The sector number counts from 0. The pair is checked in both directions, number to address and
  // address to number.
  std::uint32_t LastSector, LastSectorStart;
  unsigned Widths;
  std::optional<long> DefaultWidth;  // none: the output is left as it was
  std::set<unsigned> Actions;
};

// An on-chip writer: the remote driver at 0x20000000, the parameter block
// after its driver area, the data area 52 bytes on; sectors of one size.
Constants OnChip(std::wstring cls, TFlashWriterCreate create, std::wstring title, std::wstring name,
                 std::wstring file, std::uint32_t base, std::uint32_t sectors, std::uint32_t sectorSize,
                 std::uint32_t width, unsigned widths, std::uint32_t driverArea = 0x400) {
  // With the default driver area of 0x400 the parameter block is at 0x20000400 and the data area
  // at 0x20000434; an area of 0x500 moves them to 0x20000500 and 0x20000534.
  const std::uint32_t param = 0x20000000 + driverArea;
  // For 16 sectors of 1024 bytes at 0x08000000 the space ends at 0x08004000, and the last sector
  // is 15, at 0x08003C00. The width of the flash space also serves as the default width.
  return {std::move(cls), create, std::move(title), std::move(name), std::move(file), 0x20000000, param, param + 52,
          Space{base, base + sectors * sectorSize, width}, sectors - 1, base + (sectors - 1) * sectorSize, widths,
          long(width), kOnChipActions};
}

// STM32F2: 16 KB sectors 0-3, 64 KB sector 4, then 128 KB sectors.
Constants F2(std::wstring cls, TFlashWriterCreate create, std::uint32_t sectors) {
  // Sectors 0 to 4 add up to 4 * 16 + 64 = 128 KB, which is 0x20000, and each further sector adds
  // the same again: 6 sectors give 256 KB, 12 give 1024 KB. The count must be at least 5, as the
  // subtraction is unsigned.
  const std::uint32_t size = 0x20000 + (sectors - 5) * 0x20000;
  // The whole flash is passed as one sector, which gives the right end address for sectors of
  // mixed sizes. The last sector and its start come out wrong for them and are replaced below.
  Constants c = OnChip(std::move(cls), create, L"STM32F2XX Flash Memory",
                       L"STM32F2XXXX/" + std::to_wstring(size / 1024) + L"K", L"ARM_RD_STM32F2XX.hex", 0x08000000, 1,
                       size, 8, k8);
  c.LastSector = sectors - 1;
  // With 5 sectors the last is sector 4, which follows four of 16 KB and so starts at offset
  // 0x10000. From sector 5 on, sector n starts at (n - 4) * 0x20000: sector 5 at 0x08020000,
  // sector 11 at 0x080E0000.
  c.LastSectorStart = 0x08000000 + (sectors == 5 ? 0x10000 : (sectors - 1 - 4) * 0x20000);
  return c;
}

// The size in the device name is computed from the geometry: 128 sectors of 2048 bytes give 256K.
Constants F1(std::wstring cls, TFlashWriterCreate create, std::uint32_t sectors, std::uint32_t sectorSize) {
  return OnChip(std::move(cls), create, L"STM32F10X Flash Memory",
                L"STM32F10X/" + std::to_wstring(sectors * sectorSize / 1024) + L"K", L"ARM_RD_STM32F10X.hex",
                0x08000000, sectors, sectorSize, 16, k16);
}

// Sectors are 4 KB each, so 32 of them give the name STM32L1XX/128+4K$Program Flash. The 4K after
// the plus sign is fixed text and does not count towards the flash space.
Constants L1(std::wstring cls, TFlashWriterCreate create, std::uint32_t sectors) {
  return OnChip(std::move(cls), create, L"STM32L1XX Program Memory",
                L"STM32L1XX/" + std::to_wstring(sectors * 4) + L"+4K$Program Flash", L"ARM_RD_STM32L15X.hex",
                0x08000000, sectors, 4096, 16, k32);
}

// Sectors are 1 KB, so the sector count is also the size in the name. The larger driver area puts
// the parameter block at 0x20000500.
Constants W1(std::wstring cls, TFlashWriterCreate create, std::uint32_t sectors) {
  return OnChip(std::move(cls), create, L"STM32W10X Flash Memory", L"STM32W108/" + std::to_wstring(sectors) + L"K",
                L"ARM_RD_STM32W108.hex", 0x08000000, sectors, 1024, 16, k16, 0x500);
}

// Expands to two arguments, the class name as wide text and its creating function. Both come from
// one token, so a row cannot pair a name with another class's function.
#define WRITER_CLASS_ROW(Class) L## #Class, &CreateFlashWriter<Class>

// The table is built on the first call and kept until the program ends, so references into it,
// such as those ConstantsOf returns, stay valid.
const std::vector<Constants>& AllWriterClasses() {
  static const std::vector<Constants> classes = {
      F1(WRITER_CLASS_ROW(TFLASH_STM32F10X), 16, 1024),
      F1(WRITER_CLASS_ROW(TFLASH_STM32F10X_16), 16, 1024),
      F1(WRITER_CLASS_ROW(TFLASH_STM32F10X_32), 32, 1024),
      F1(WRITER_CLASS_ROW(TFLASH_STM32F10X_64), 64, 1024),
      F1(WRITER_CLASS_ROW(TFLASH_STM32F10X_128), 128, 1024),
      F1(WRITER_CLASS_ROW(TFLASH_STM32F10X_256), 128, 2048),
      F1(WRITER_CLASS_ROW(TFLASH_STM32F10X_384), 192, 2048),
      F1(WRITER_CLASS_ROW(TFLASH_STM32F10X_512), 256, 2048),
      F1(WRITER_CLASS_ROW(TFLASH_STM32F10X_768), 384, 2048),
      F1(WRITER_CLASS_ROW(TFLASH_STM32F10X_1024), 512, 2048),
      F2(WRITER_CLASS_ROW(TFLASH_STM32F2XX), 6),
      F2(WRITER_CLASS_ROW(TFLASH_STM32F2XX_128), 5),
      F2(WRITER_CLASS_ROW(TFLASH_STM32F2XX_256), 6),
      F2(WRITER_CLASS_ROW(TFLASH_STM32F2XX_512), 8),
      F2(WRITER_CLASS_ROW(TFLASH_STM32F2XX_768), 10),
      F2(WRITER_CLASS_ROW(TFLASH_STM32F2XX_1024), 12),
      L1(WRITER_CLASS_ROW(TFLASH_STM32L1XX_32), 8),
      L1(WRITER_CLASS_ROW(TFLASH_STM32L1XX_64), 16),
      L1(WRITER_CLASS_ROW(TFLASH_STM32L1XX_128), 32),
      OnChip(WRITER_CLASS_ROW(TFLASH_STM32L1XX_DATA_4), L"STM32L1XX Data Memory", L"STM32L1XX/4+4K$Data Flash (EEPROM)",
             L"ARM_RD_STM32L15X_DATA.hex", 0x08080000, 1, 4096, 16, k32),
      W1(WRITER_CLASS_ROW(TFLASH_STM32W10X), 64),
      W1(WRITER_CLASS_ROW(TFLASH_STM32W10X_64), 64),
      W1(WRITER_CLASS_ROW(TFLASH_STM32W10X_128), 128),
      // Before a query: no regions, so every address is sector 0 and every
      // sector the base, still -1; no width is known.
      {WRITER_CLASS_ROW(TCFI_FLASH_ARM_CORTEX_M3), L"CFI Flash Device", L"", L"ARM_RD_STM32_CFI.hex", 0x20000000, 0x20000900,
       0x20000940, Space{0x10000000, 0x12000000, 16}, 0, 0xFFFFFFFF, 0, std::nullopt, kParallelActions},
      // The framework's families that no device of this module names.
      {WRITER_CLASS_ROW(TRemoteExecuteBaseDriverParallelFlash), L"S29GLXXXA/M/N", L"", L"", 0, 0, 0, std::nullopt, 1, 0x20000,
       k8 | k16, 16, kParallelActions},
      {WRITER_CLASS_ROW(TRemoteExecuteBaseDriverCFIFlash), L"CFI Flash Device", L"", L"", 0, 0, 0, std::nullopt, 0,
       0xFFFFFFFF, 0, std::nullopt, kParallelActions},
      {WRITER_CLASS_ROW(TRemoteExecuteBaseDriverSerialFlash), L"Embedded Flash - M25P80", L"", L"", 0, 0, 0, std::nullopt, 1,
       0x10000, k8, 8, kSerialActions},
  };
  return classes;
}

#undef WRITER_CLASS_ROW

// A class without a row throws, which fails the calling test. A class newly named by the device
// table therefore needs a row above.
const Constants& ConstantsOf(std::wstring_view cls) {
  for (const Constants& c : AllWriterClasses())
    if (c.Class == cls) return c;
  throw std::runtime_error("no constants for a writer class");
}

// Each wide character is cut down to a char, which keeps plain ASCII names intact. The result is
// used only in trace and failure messages.
std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

// Compares one writer's answers with its constants.
void ExpectConstants(IDispatch* w, const Constants& c) {
  SCOPED_TRACE(Narrow(c.Class));
  EXPECT_EQ(c.Title, Call(w, id::DeviceTitle).Text());
  EXPECT_EQ(c.DeviceName, Call(w, id::DeviceName).Text());
  // A class without a driver file must answer an empty text, not the bare Templates folder.
  EXPECT_EQ(c.File.empty() ? std::wstring() : GetTemplatesFolder() + c.File, Call(w, id::FileName).Text());
  EXPECT_EQ(!c.File.empty(), Call(w, id::IsDriverLoaded).Bool()) << "the stand-in is in the Templates folder";
  EXPECT_EQ(long(c.DriverBase), Call(w, id::DriverBase).Int());
  EXPECT_EQ(long(c.ParamBase), Call(w, id::ParamBase).Int());
  EXPECT_EQ(long(c.DataBase), Call(w, id::DataBase).Int());

  ASSERT_EQ(c.FlashSpace ? 1 : 0, Call(w, id::FlashSpaceCount).Int());
  if (c.FlashSpace) {
    // The outputs start at -1, so one the call leaves unwritten fails the comparisons below.
    long global = -1, start = -1, end = -1, width = -1;
    ASSERT_EQ(S_OK, Call(w, id::FlashSpace, {I4(0), RefI4(&global), RefI4(&start), RefI4(&end), RefI4(&width)}).Hr);
    EXPECT_EQ(0, global);
    EXPECT_EQ(long(c.FlashSpace->Start), start);
    EXPECT_EQ(long(c.FlashSpace->End), end);
    EXPECT_EQ(long(c.FlashSpace->Width), width);
    // The space ends at base + size: the end address itself is in it.
    EXPECT_TRUE(Call(w, id::IsAddressInFlashSpace, {I4(0), I4(long(c.FlashSpace->End))}).Bool());
    EXPECT_FALSE(Call(w, id::IsAddressInFlashSpace, {I4(0), I4(long(c.FlashSpace->End + 1))}).Bool());
    // There is just one flash space, so index 1 must be refused even for an address that lies in
    // space 0.
    EXPECT_FALSE(Call(w, id::IsAddressInFlashSpace, {I4(1), I4(long(c.FlashSpace->Start))}).Bool());
  }

  // Addresses travel as signed 32-bit integers. Casting back to unsigned lets values such as
  // 0xFFFFFFFF compare equal to the table's.
  auto sectorOf = [&](std::uint32_t a) { return std::uint32_t(Call(w, id::SectorFromAddress, {I4(0), I4(long(a))}).Int()); };
  EXPECT_EQ(c.LastSectorStart, std::uint32_t(Call(w, id::AddressFromSector, {I4(0), I4(long(c.LastSector))}).Int()));
  EXPECT_EQ(c.LastSector, sectorOf(c.LastSectorStart));
  // The byte just before the last sector must belong to the sector before it, which catches a
  // boundary that is off by one. In the 128 KB STM32F2 row, 0x0800FFFF must be in sector 3. With a
  // single sector there is none before it, and LastSector - 1 would wrap.
  if (c.LastSector > 0) {
    EXPECT_EQ(c.LastSector - 1, sectorOf(c.LastSectorStart - 1));
  }
  if (c.FlashSpace) {
    EXPECT_EQ(c.LastSector, sectorOf(c.FlashSpace->End - 1));
  }

  unsigned widths = 0;
  // k = 0, 1, 2 asks for widths 8, 16 and 32 and sets bits 1, 2 and 4, matching k8, k16 and k32.
  for (unsigned k = 0; k < 3; ++k) widths |= Call(w, id::IsFlashWidthSupported, {I4(8L << k)}).Bool() ? 1u << k : 0;
  EXPECT_EQ(c.Widths, widths);
  for (long odd : {0L, 4L, 12L, 64L}) EXPECT_FALSE(Call(w, id::IsFlashWidthSupported, {I4(odd)}).Bool()) << odd;
  if (c.DefaultWidth) {
    EXPECT_EQ(*c.DefaultWidth, Call(w, id::DefaultFlashWidth).Int());
  }

  std::set<unsigned> actions;
  // Numbers 41 and 50 are in no expected set, so asking for them checks that every writer denies
  // them.
  for (unsigned action : {40u, 41u, 50u, 51u, 52u, 53u, 56u, 57u, 58u})
    if (Call(w, id::SupportsAction, {I4(long(action))}).Bool()) actions.insert(action);
  EXPECT_EQ(c.Actions, actions);
}

class WriterConstants : public ::testing::Test {
protected:
  void SetUp() override {
    DispatchFixStartup();
    // A fatal failure here keeps the test body from running, so no writer is compared without the
    // device data.
    ASSERT_TRUE(DeviceDataUnitStartup());
  }
  // The first argument is null, so the writer is made without a driver and its answers must come
  // from its own class.
  static ComRef<IDispatch> Make(TFlashWriterCreate create) { return ComRef<IDispatch>(create(nullptr, true)); }
};

TEST_F(WriterConstants, EveryWriterClassAnswersItsConstants) {
  for (const Constants& c : AllWriterClasses()) {
    ComRef<IDispatch> writer = Make(c.Create);
    ASSERT_TRUE(writer.Get());
    ExpectConstants(writer.Get(), c);
  }
}

// The device table's classes create the writers of their names.
TEST_F(WriterConstants, TheClassTableCreatesTheClassesItNames) {
  for (const TFlashWriterClass& cls : FlashWriterClasses()) {
    // Checked before Make, which calls through this pointer.
    ASSERT_NE(nullptr, cls.Create) << Narrow(std::wstring(cls.Name));
    ComRef<IDispatch> writer = Make(cls.Create);
    ExpectConstants(writer.Get(), ConstantsOf(cls.Name));
  }
  EXPECT_EQ(L"TCFI_FLASH_ARM_CORTEX_M3", CFIFlashWriterClass().Name);
}

TEST_F(WriterConstants, EveryDriverListsItsRowsWritersThenTheCFIWriterWithTheFirstSelected) {
  for (const TDeviceParameters& row : kDeviceTable) {
    SCOPED_TRACE(Narrow(std::wstring(row.FullName)));
    // A new driver is made for each row and destroyed at the end of the pass, so the writer
    // pointers taken from it must not be kept beyond the loop body.
    std::unique_ptr<TCortexM3> driver(New<TCortexM3>(row.Kind));
    IDispatch* d = static_cast<IDispatch*>(driver.get());
    // The expected order is the row's main writer, then its data writer if it names one, then the
    // CFI writer: two or three in all.
    std::vector<std::wstring_view> classes = {row.RemoteExecutionDriver};
    if (!row.RemoteExecutionDriverData.empty()) classes.push_back(row.RemoteExecutionDriverData);
    classes.push_back(L"TCFI_FLASH_ARM_CORTEX_M3");
    ASSERT_EQ(long(classes.size()), Call(d, id::WriterCount).Int());
    for (std::size_t k = 0; k < classes.size(); ++k) {
      IDispatch* writer = Call(d, id::GetWriter, {I4(long(k))}).Dispatch();
      ASSERT_TRUE(writer);
      // Writers are told apart by name and title only. TFLASH_STM32F10X and TFLASH_STM32F10X_16
      // share both, so a swap of those two would pass here.
      const Constants& c = ConstantsOf(classes[k]);
      EXPECT_EQ(c.DeviceName, Call(writer, id::DeviceName).Text()) << k;
      EXPECT_EQ(c.Title, Call(writer, id::DeviceTitle).Text()) << k;
      EXPECT_TRUE(Call(writer, id::IsDriverLoaded).Bool()) << k;
      if (k == 0) {
        EXPECT_EQ(writer, Call(d, id::SelectedWriter).Dispatch());
      }
    }
  }
}

// Each device's on-chip writer holds the flash its part number names (the
// letter after the pin count), neither less nor more.
TEST_F(WriterConstants, EachDevicesWriterHoldsTheFlashItsPartNumberNames) {
  const std::map<wchar_t, long> kilobytes = {{L'4', 16},  {L'6', 32},  {L'8', 64},  {L'B', 128}, {L'C', 256},
                                             {L'D', 384}, {L'E', 512}, {L'F', 768}, {L'G', 1024}};
  for (const TDeviceParameters& row : kDeviceTable) {
    const std::wstring name(row.FullName);
    SCOPED_TRACE(Narrow(name));
    // Both conditions guard the lookups below: name[10] needs at least 11 characters, and at()
    // throws for a letter the map lacks. In STM32F103RB the character at index 10 is B, so 128 KB
    // is expected.
    ASSERT_TRUE(name.size() > 10 && kilobytes.count(name[10]));
    std::unique_ptr<TCortexM3> driver(New<TCortexM3>(row.Kind));
    // Index 0 is the row's main writer; a separate data memory writer comes later in the list and
    // is not measured here.
    IDispatch* writer = Call(static_cast<IDispatch*>(driver.get()), id::GetWriter, {I4(0)}).Dispatch();
    ASSERT_TRUE(writer);
    long global = -1, start = -1, end = -1, width = -1;
    ASSERT_EQ(S_OK, Call(writer, id::FlashSpace, {I4(0), RefI4(&global), RefI4(&start), RefI4(&end), RefI4(&width)}).Hr);
    EXPECT_EQ(kilobytes.at(name[10]) * 1024, end - start);
    const std::wstring shown = Call(writer, id::DeviceName).Text();  // "family/" and the size in KB
    // std::stol stops at the first character that is not a digit, so both 128K and 128+4K$Program
    // Flash give 128.
    EXPECT_EQ(kilobytes.at(name[10]), std::stol(shown.substr(shown.find(L'/') + 1))) << Narrow(shown);
  }
}

// A writer whose remote driver file is missing is listed with its title and
// answers 1 to every operation.
TEST_F(WriterConstants, AWriterWithoutItsFileIsListedAndAnswersOne) {
  class TMissingFile : public TFLASH_STM32F10X_128 {
  public:
    using TFLASH_STM32F10X_128::TFLASH_STM32F10X_128;
    // Only the path differs from the base class. The base method is still called, its result
    // dropped, because the test expects the base class's title and device name.
    WideString GetDriverFileName() override {
      TFLASH_STM32F10X_128::GetDriverFileName();  // the titles
      return GetTemplatesFolder() + L"ARM_RD_MISSING.hex";
    }
  };
  ComRef<IDispatch> writer = Make(&CreateFlashWriter<TMissingFile>);
  IDispatch* w = writer.Get();
  EXPECT_EQ(L"STM32F10X Flash Memory", Call(w, id::DeviceTitle).Text());
  EXPECT_EQ(L"STM32F10X/128K", Call(w, id::DeviceName).Text());
  EXPECT_FALSE(Call(w, id::IsDriverLoaded).Bool());
  // The answer 1 is the operation's result value, where a successful one gives 0. The three calls
  // cover the whole device, a blank check and a range of sectors.
  EXPECT_EQ(1, Call(w, id::EraseDevice, {I4(0)}).Int());
  EXPECT_EQ(1, Call(w, id::BlankCheckSectors, {I4(0), I4(0), I4(0)}).Int());
  EXPECT_EQ(1, Call(w, id::EraseSectorRange, {I4(0), I4(0), I4(1)}).Int());
}

}  // namespace

}  // namespace writers_test
