// Where sectors and pages lie: the STM32 sector maps at their boundaries, the
// CFI geometry that a query reads from the chip, the vector checksum of the
// parallel writers and the serial device selection.
#include "WritersFixture.h"

#include "HostExports.h"
#include "Tovik.Classes.FlashDevices.h"

#include <tuple>

namespace writers_test {
namespace {

using namespace tvk;

// Builds a writer on a default ITovikDriver, with no simulated chip set up. That is enough for the
// tests that only compute addresses, sizes and names.
template <class Writer>
ComRef<Writer> Make() {
  return ComRef<Writer>(New<Writer>(ITovikDriver(), true));
}

// The start value 0xDEAD is returned if the call leaves its output alone, and it matches no sector
// expected in these tests. The status check does not end the test, so further failures are still
// reported.
std::uint32_t SectorOf(TAbstractFlashWriter& w, std::uint32_t address) {
  std::uint32_t sector = 0xDEAD;
  EXPECT_EQ(S_OK, w.GetFlashSectorFromAddress(0, address, sector));
  return sector;
}

// The reverse of SectorOf, with the same marker value. It yields the first address of the sector.
std::uint32_t AddressOf(TAbstractFlashWriter& w, std::uint32_t sector) {
  std::uint32_t address = 0xDEAD;
  EXPECT_EQ(S_OK, w.GetFlashAddressFromSector(0, sector, address));
  return address;
}

// The maps are checked on both sides of a border, because an error of one shows only there. With 1
// KB sectors from 0x08000000, offset 0xC00 starts sector 3, 0xBFF still belongs to sector 2, and
// 0x1FFFF is the last byte of sector 127.
TEST(OnChipSectorMaps, STM32F1SectorsAndPagesAreOneAndTheSame) {
  auto f128 = Make<TFLASH_STM32F10X_128>();
  EXPECT_EQ(L"128K", f128->GetFlashSizeText());
  EXPECT_EQ(128u * 1024, f128->GetFlashSize());
  EXPECT_EQ(3u, SectorOf(*f128.Get(), 0x08000C00));
  EXPECT_EQ(3u, f128->GetFlashPageFromAddress(0, 0x08000C00));
  EXPECT_EQ(2u, SectorOf(*f128.Get(), 0x08000BFF));
  EXPECT_EQ(127u, SectorOf(*f128.Get(), 0x0801FFFF));
  EXPECT_EQ(0x08000C00u, f128->GetFlashAddressFromPage(0, 3));

  // This size has 2 KB sectors: sector 5 starts at 5 * 0x800 = 0x2800, one byte after the end of
  // sector 4.
  auto f256 = Make<TFLASH_STM32F10X_256>();
  EXPECT_EQ(0x08002800u, AddressOf(*f256.Get(), 5));
  EXPECT_EQ(4u, SectorOf(*f256.Get(), 0x080027FF));
  EXPECT_EQ(5u, SectorOf(*f256.Get(), 0x08002800));
}

// Four sectors of 16 KB fill the first 64 KB, sector 4 takes the next 64 KB, and from 0x08020000
// on each sector has 128 KB. So 0x080E0000 lies in sector 5 + 0xC0000 / 0x20000 = 11. A single
// division cannot give these numbers.
TEST(OnChipSectorMaps, STM32F2SectorsGrowFrom16KBTo64KBTo128KB) {
  auto f2 = Make<TFLASH_STM32F2XX_1024>();
  struct Case {
    std::uint32_t Address, Sector;
  };
  for (const Case& c : {Case{0x08000000, 0}, Case{0x08003FFF, 0}, Case{0x08004000, 1}, Case{0x0800FFFF, 3},
                        Case{0x08010000, 4}, Case{0x0801FFFF, 4}, Case{0x08020000, 5}, Case{0x0803FFFF, 5},
                        Case{0x08040000, 6}, Case{0x080E0000, 11}, Case{0x080FFFFF, 11}})
    EXPECT_EQ(c.Sector, SectorOf(*f2.Get(), c.Address)) << std::hex << c.Address;
  struct Start {
    std::uint32_t Sector, Address, Size;
  };
  for (const Start& s : {Start{0, 0x08000000, 0x4000}, Start{3, 0x0800C000, 0x4000}, Start{4, 0x08010000, 0x10000},
                         Start{5, 0x08020000, 0x20000}, Start{11, 0x080E0000, 0x20000}}) {
    EXPECT_EQ(s.Address, AddressOf(*f2.Get(), s.Sector)) << s.Sector;
    EXPECT_EQ(s.Size, f2->GetFlashSectorSizeAt(s.Sector)) << s.Sector;
  }
  // The uniform size stays 1024 although no sector of this chip is that small. Whoever needs the
  // extent of a sector has to ask GetFlashSectorSizeAt.
  EXPECT_EQ(1024u, f2->GetFlashSectorSize()) << "only the end offset of the erase command";
  // Five sectors make 128 KB, six 256 KB.
  EXPECT_EQ(0x20000u, Make<TFLASH_STM32F2XX_128>()->GetFlashSize());
  // The sum is 4 * 16 KB + 64 KB = 128 KB; the sixth sector adds another 128 KB. The count follows
  // from the uneven map, not from dividing the size by GetFlashSectorSize.
  EXPECT_EQ(5u, Make<TFLASH_STM32F2XX_128>()->GetFlashSectorCount());
  EXPECT_EQ(0x40000u, Make<TFLASH_STM32F2XX_256>()->GetFlashSize());
  EXPECT_EQ(6u, Make<TFLASH_STM32F2XX_256>()->GetFlashSectorCount());
}

TEST(OnChipSectorMaps, STM32L1DataEepromIsOne4KBSectorWrittenOnly32BitsWide) {
  auto data = Make<TFLASH_STM32L1XX_DATA_4>();
  EXPECT_EQ(L"4+4K", data->GetFlashSizeText());
  // The data area is counted from its own base 0x08080000 in steps of 0x1000, so offset 0xFFF is
  // still in sector 0 and offset 0x1000 gives 1.
  EXPECT_EQ(0u, SectorOf(*data.Get(), 0x08080FFF));
  EXPECT_EQ(1u, SectorOf(*data.Get(), 0x08081000));
  EXPECT_EQ(0x08080000u, AddressOf(*data.Get(), 0));
  // It starts as true so that a call which does not write the answer fails the first check; the
  // false left by that call does the same for the second.
  bool supported = true;
  data->IsFlashWidthSupported(16, supported);
  EXPECT_FALSE(supported);
  data->IsFlashWidthSupported(32, supported);
  EXPECT_TRUE(supported);
  std::int32_t width = 0;
  data->GetDefaultFlashWidth(width);
  EXPECT_EQ(16, width);
  EXPECT_EQ(16u, data->FlashMemorySpaces().at(0).widthInBits);
}

// ---- CFI geometry, read from the simulated NOR flash by command 41

class CfiGeometry : public DriverOnChip {
protected:
  // The default layout adds a CFI flash to a 128 KB STM32F10x. Derived fixtures pass another
  // layout to get other erase regions or widths from the same queries.
  explicit CfiGeometry(hostsim::SimFlashLayout layout = hostsim::SimFlashLayout::Stm32F10x(128 * 1024).WithCfiFlash())
      : DriverOnChip({"F103", eSTM32F103RBT6, hostsim::SimChipConfig::Stm32F103(), std::move(layout)}) {}
  TCFI_FLASH_ARM_CORTEX_M3& Cfi() { return *WriterObject<TCFI_FLASH_ARM_CORTEX_M3>(CFIWriter()); }
  // Runs the query on the simulated chip and keeps the raw answer in Result. The geometry getters
  // of the writer reflect a query only after this has been called.
  bool Query() { return Cfi().QueryFlash(Result); }
  // An answer that is not written counts as unsupported, because the flag starts as false.
  bool Width(std::int32_t w) {
    bool supported = false;
    EXPECT_EQ(S_OK, Cfi().IsFlashWidthSupported(w, supported));
    return supported;
  }
  // Takes the value the output has before the call, so that a test can tell a width that was set
  // from an output left untouched.
  std::int32_t DefaultWidth(std::int32_t before) {
    EXPECT_EQ(S_OK, Cfi().GetDefaultFlashWidth(before));
    return before;
  }

  // Kept so that tests can compare the raw words with the geometry derived from them.
  TRemoteCommandResult Result;  // of the last query
};

// The flash has 8 blocks of 8 KB followed by 63 blocks of 64 KB: 64 KB + 4032 KB = 4 MB, or 2 to
// the power of 22. The second region starts at 0x10010000 with sector 8, so sector 9 starts at
// 0x10020000.
TEST_F(CfiGeometry, TwoRegionsFromTheFlashBase) {
  ASSERT_TRUE(Query());
  auto& cfi = Cfi();
  EXPECT_EQ(4194304, cfi.Size()) << "size word 22";
  EXPECT_EQ(0x10000000, cfi.BaseAddress());
  EXPECT_EQ(2u, cfi.NumberOfEraseBlockRegions());
  EXPECT_EQ(2u, cfi.CommandSet());
  EXPECT_EQ(8u, SectorOf(cfi, 0x10010000));
  EXPECT_EQ(7u, SectorOf(cfi, 0x1000FFFF));
  EXPECT_EQ(0x10020000u, AddressOf(cfi, 9));
  EXPECT_EQ(0x1000E000u, AddressOf(cfi, 7));
  EXPECT_EQ(8192u, cfi.GetSectorSize(7));
  EXPECT_EQ(65536u, cfi.GetSectorSize(8));
  // Past the last region: the total number of blocks, starting at the
  // regions' end, no size; no later sector has an address.
  EXPECT_EQ(71u, SectorOf(cfi, 0x10400000));
  EXPECT_EQ(0x10400000u, AddressOf(cfi, 71));
  EXPECT_EQ(0u, cfi.GetSectorSize(71));
  std::uint32_t none = 0xDEAD;
  EXPECT_EQ(kE_UNEXPECTED, cfi.GetFlashAddressFromSector(0, 72, none));
  // An address before the base is in no sector.
  EXPECT_EQ(kE_UNEXPECTED, cfi.GetFlashSectorFromAddress(0, 0x00010000, none));
  // Both refused calls were given the same variable, and neither may have written to it.
  EXPECT_EQ(0xDEADu, none);
  EXPECT_TRUE(Width(8));
  EXPECT_TRUE(Width(16));
  EXPECT_FALSE(Width(32));
  // With 8 and 16 bits both supported, the default is 8, and it replaces the 77 passed in.
  EXPECT_EQ(8, DefaultWidth(77));
  // The install after the query initialises with the command set.
  TakeCommands();
  std::int32_t installed = 0;
  ASSERT_EQ(S_OK, cfi.InstallDriver(installed));
  // The commands taken before the install were thrown away, so this list holds only what
  // InstallDriver itself caused.
  const auto commands = TakeCommands();
  ASSERT_EQ(1u, commands.size());
  // The first argument is the base address and the third the command set, both as the query found
  // them. An install without a query before it would have no such values to pass.
  EXPECT_EQ((std::array<std::uint32_t, 4>{0x10000000, 16, 2, 0}), commands[0].Args);
  cfi.UninstallDriver(installed);
}

TEST_F(CfiGeometry, AFailedQueryLeavesNoRegionsAndNoWidths) {
  // The good query comes first so that there is geometry to clear; without it, empty results would
  // prove nothing.
  ASSERT_TRUE(Query());
  // Makes command 41, the query, fail on the chip side. The call still returns normally and
  // reports false, unlike the host failure in the next test, which raises and leaves the old
  // geometry in place.
  Programmer.FailCommand(41, 7, 2);
  EXPECT_FALSE(Query());
  auto& cfi = Cfi();
  EXPECT_FALSE(cfi.QueryOk());
  EXPECT_EQ(0u, cfi.NumberOfEraseBlockRegions());
  // With no regions the total number of blocks is 0, and that is the sector returned. The lookups
  // still answer S_OK, so success here does not show that the sector exists; QueryOk does.
  EXPECT_EQ(0u, SectorOf(cfi, 0x10010000));
  EXPECT_EQ(0x10000000u, AddressOf(cfi, 5)) << "the base of the last good query";
  EXPECT_FALSE(Width(8));
  EXPECT_EQ(77, DefaultWidth(77)) << "no width: the output is left as it was";
}

// A query the host fails (the call raises) finds nothing and answers no
// status: the writer keeps what the last good query found, its jobs
// allowed at that flash as before.
TEST_F(CfiGeometry, AQueryTheHostFailsKeepsWhatTheLastOneFound) {
  ASSERT_TRUE(Query());
  auto& cfi = Cfi();
  // Reads the state afresh on each call and packs it into one tuple, so that a single comparison
  // covers the regions, the widths, the command set and both address lookups.
  const auto found = [&] {
    return std::tuple(cfi.QueryOk(), cfi.NumberOfEraseBlockRegions(), cfi.CommandSet(), cfi.SupportedWidths(),
                      SectorOf(cfi, 0x10010000), cfi.GetSectorSize(8), cfi.BaseAddress(), cfi.Size());
  };
  const auto before = found();
  {
    // The fault lasts only as long as this object. The block ends before the state is compared and
    // before the next query, which has to succeed again.
    hostsim::HostCallFailure failure(1, hostsim::HostFault::Raise);
    EXPECT_ANY_THROW(Query());
  }
  EXPECT_EQ(before, found());
  EXPECT_TRUE(Query());
  EXPECT_EQ(before, found());
}

class CfiOneRegion : public CfiGeometry {
protected:
  // One region of 63 blocks of 16 KB, with 2 as the widths word, in place of the default two
  // regions.
  CfiOneRegion() : CfiGeometry(hostsim::SimFlashLayout::Stm32F10x(128 * 1024).WithCfiFlash({{63, 16 * 1024}}, 2)) {}
};

TEST_F(CfiOneRegion, RegionWord0040003EIs63BlocksOf16KB) {
  ASSERT_TRUE(Query());
  auto& cfi = Cfi();
  // The low half holds the number of blocks less one, 0x3E + 1 = 63. The high half holds the block
  // size in units of 256 bytes, 0x40 * 256 = 16384.
  EXPECT_EQ(0x0040003Eu, Result.resultArray[4]) << "region word 1";
  EXPECT_EQ(1u, cfi.NumberOfEraseBlockRegions());
  EXPECT_EQ(62u, SectorOf(cfi, 0x10000000 + 62 * 16384));
  // One past the last block gives the total, 63, and that sector has no size. The last real sector
  // is 62.
  EXPECT_EQ(63u, SectorOf(cfi, 0x10000000 + 63 * 16384));
  EXPECT_EQ(16384u, cfi.GetSectorSize(62));
  EXPECT_EQ(0u, cfi.GetSectorSize(63));
  // Widths word 2: 16 bits only.
  EXPECT_FALSE(Width(8));
  EXPECT_TRUE(Width(16));
  EXPECT_EQ(16, DefaultWidth(77));
}

// ---- The vector checksum of the parallel writers

TDataChunkImage VectorImage(std::uint32_t address, std::uint32_t length) {
  // The length decides how many vectors the image contains, so one helper serves both complete and
  // truncated images.
  TDataChunkImage image;
  image.TargetAddr = address;
  image.DataArray.SetLength(length);
  image.DataLen = length;
  // Words 0-4, 6 and 7 sum to 0x10; word 5 holds a stale value.
  std::uint32_t words[8] = {0x20005000, 0x08000101, 2, 3, 4, 0x12345678, 0xE0000000, 0};
  // Unsigned arithmetic wraps at 32 bits, which the sum relies on. The other six words add up to
  // 0x0800510A after wrapping, so word 7 becomes 0xF7FFAF06 and the seven together give 0x10.
  words[7] = 0x10u - (words[0] + words[1] + words[2] + words[3] + words[4] + words[6]);
  // Only words that fit completely are stored: 28 bytes take words 0 to 6, and word 7, which would
  // end at byte 31, is left out.
  for (std::uint32_t k = 0; k < 8 && 4 * k + 3 < length; ++k)
    PutTargetWord(image.DataArray.Data() + 4 * k, words[k], false);
  return image;
}

TEST(VectorChecksum, OnlyAnImageAtAddressZeroWithItsVectorsGetsIt) {
  auto parallel = Make<TRemoteExecuteBaseDriverParallelFlash>();
  TDataChunkImage atZero = VectorImage(0, 64);
  std::uint32_t sum = 0;
  // Checks the prepared image first, leaving out word 5 because that is the one to be replaced. A
  // mistake in the test data then shows up here and not as a wrong checksum.
  for (std::uint32_t k : {0u, 1u, 2u, 3u, 4u, 6u, 7u}) sum += TargetWord(atZero.DataArray.Data() + 4 * k, false);
  ASSERT_EQ(0x10u, sum);
  parallel->InjectChecksum(atZero);
  // Word 5 becomes the negative of the sum, 0 - 0x10 = 0xFFFFFFF0, stored lowest byte first at
  // bytes 20 to 23. All eight words then add up to zero. Each cell of the array holds one byte,
  // though its type is 32 bits wide.
  EXPECT_EQ((std::vector<std::uint32_t>{0xF0, 0xFF, 0xFF, 0xFF}),
            std::vector<std::uint32_t>(atZero.DataArray.Data() + 20, atZero.DataArray.Data() + 24));

  // Two images lie at other addresses, and the third starts at zero but is four bytes short of
  // eight vectors. The loop variable is a copy, as InjectChecksum works on the image in place.
  for (TDataChunkImage image : {VectorImage(0x100, 64), VectorImage(0x08000000, 64), VectorImage(0, 28)}) {
    const std::vector<std::uint32_t> before = image.DataArray.Cells();
    parallel->InjectChecksum(image);
    EXPECT_EQ(before, image.DataArray.Cells()) << std::hex << image.TargetAddr << " " << image.DataLen;
  }
  // The on-chip writers add none.
  TDataChunkImage onChip = VectorImage(0, 64);
  // The same image that the parallel writer changed above, so only the kind of writer makes the
  // difference.
  const std::vector<std::uint32_t> before = onChip.DataArray.Cells();
  Make<TFLASH_STM32F10X_128>()->InjectChecksum(onChip);
  EXPECT_EQ(before, onChip.DataArray.Cells());
}

// A sector whose start would lie past 0xFFFFFFFF has no address: a wrapped
// one would name a sector at the bottom of the flash.
TEST(SectorAddresses, APastTheAddressSpaceIsRefusedByTheParallelAndSerialWriters) {
  auto parallel = Make<TRemoteExecuteBaseDriverParallelFlash>();
  auto serial = Make<TRemoteExecuteBaseDriverSerialFlash>();
  serial->SetSelectedDevice(L"M25P80");  // 64 KB sectors from 0
  const struct {
    const char* Name;
    // Refers to the objects held by parallel and serial, which therefore have to outlive the
    // table.
    TAbstractFlashWriter& Writer;
    // The last sector that still has an address. With 128 KB sectors, 0x7FFF * 0x20000 =
    // 0xFFFE0000 and sector 0x8000 would wrap to 0; with 64 KB sectors the limit is 0xFFFF.
    std::uint32_t LastSector, LastAddress;
  } rows[] = {{"parallel", *parallel.Get(), 0x7FFF, 0xFFFE0000}, {"serial", *serial.Get(), 0xFFFF, 0xFFFF0000}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(row.LastAddress, AddressOf(row.Writer, row.LastSector));
    // The largest number is tried as well, because its wrapped product looks plausible: 0xFFFFFFFF
    // * 0x20000 cut to 32 bits is 0xFFFE0000, the address of the last valid sector. A check for a
    // zero result would miss it.
    for (std::uint32_t sector : {row.LastSector + 1, 0xFFFFFFFFu}) {
      std::uint32_t address = 0xDEAD;
      EXPECT_TRUE(FAILED(row.Writer.GetFlashAddressFromSector(0, sector, address))) << sector;
      EXPECT_EQ(0xDEADu, address) << sector;
    }
  }
}

// ---- Serial devices

TEST(SerialDevices, SelectionByNameSetsTheDeviceAndItsFlashSpace) {
  auto serial = Make<TRemoteExecuteBaseDriverSerialFlash>();
  // A new writer already reports M25P80 but has no memory space. The space appears only once a
  // device has been selected by name.
  EXPECT_EQ(eM25P80, serial->Kind());
  EXPECT_TRUE(serial->FlashMemorySpaces().empty());

  // The name is matched regardless of case, and further down the full title with its prefix is
  // accepted too, so a title read from the writer can be used to select the device again.
  serial->SetSelectedDevice(L"m25p16");
  EXPECT_EQ(eM25P16, serial->Kind());
  WideString title;
  serial->GetRemoteDriverDeviceTitle(title);
  EXPECT_EQ(L"Embedded Flash - M25P16", title);
  ASSERT_EQ(1u, serial->FlashMemorySpaces().size());
  const TFlashMemorySpace space = serial->FlashMemorySpaces()[0];
  EXPECT_EQ(0u, space.globalMemorySpaceIndex);
  EXPECT_EQ(0u, space.startAddress);
  // The end address is exclusive: 2 MB is 0x200000, and the last byte, 0x1FFFFF, lies in sector 31
  // of 32.
  EXPECT_EQ(2u * 1024 * 1024, space.endAddress);
  EXPECT_EQ(8u, space.widthInBits);
  EXPECT_EQ(31u, SectorOf(*serial.Get(), 0x1FFFFF));
  EXPECT_EQ(0x10000u, AddressOf(*serial.Get(), 1));
  // Pages have 256 bytes, so 0x3FF is the last byte of page 3.
  EXPECT_EQ(3u, serial->GetFlashPageFromAddress(0, 0x3FF));

  serial->SetSelectedDevice(L"Embedded Flash - M25P128");
  EXPECT_EQ(eM25P128, serial->Kind());
  EXPECT_EQ(64u * 256 * 1024, serial->FlashMemorySpaces()[0].endAddress);
  serial->SetSelectedDevice(L"AT45DB161");
  EXPECT_EQ(eM25P128, serial->Kind()) << "an unknown name changes nothing";
  // Still one space after two successful selections: a selection replaces the space of the
  // previous device and does not add another.
  EXPECT_EQ(1u, serial->FlashMemorySpaces().size());

}

// The list the flash memory utility dialog offers: the serial writer's nine
// devices in table order; every other writer's is empty.
TEST(SupportedDevices, AServedListOfTheSerialDevicesAndEmptyForTheOthers) {
  DispatchFixStartup();
  auto serial = Make<TRemoteExecuteBaseDriverSerialFlash>();
  // The step through TAbstractSupportService names the base class whose IDispatch is called.
  IDispatch* s = static_cast<IDispatch*>(static_cast<TAbstractSupportService*>(serial.Get()));
  TCall list = Call(s, 508837);
  ASSERT_EQ(S_OK, list.Hr);
  ASSERT_TRUE(list.Dispatch());
  EXPECT_TRUE(Supports(list.Dispatch(), L"Strings"));
  // Member 660 gives the number of entries and 661 the text at an index counted from zero, so the
  // nine devices end at index 8.
  ASSERT_EQ(9, Call(list.Dispatch(), 660).Int());
  EXPECT_EQ(L"Embedded Flash - M25P05", Call(list.Dispatch(), 661, {I4(0)}).Text());
  EXPECT_EQ(L"Embedded Flash - M25P80", Call(list.Dispatch(), 661, {I4(4)}).Text());
  EXPECT_EQ(L"Embedded Flash - M25P128", Call(list.Dispatch(), 661, {I4(8)}).Text());
  // The first list is still held here, so a different pointer really means a second object.
  EXPECT_NE(list.Dispatch(), Call(s, 508837).Dispatch()) << "a new list each time";

  for (TFlashWriterCreate create : {&CreateFlashWriter<TFLASH_STM32F10X_128>, &CreateFlashWriter<TCFI_FLASH_ARM_CORTEX_M3>}) {
    ComRef<IDispatch> writer(create(nullptr, true));
    TCall empty = Call(writer.Get(), 508837);
    // A writer without selectable devices answers with a list of no entries, not with an error or
    // a null object, so a caller can read the count in the same way for each writer.
    ASSERT_EQ(S_OK, empty.Hr);
    ASSERT_TRUE(empty.Dispatch());
    EXPECT_EQ(0, Call(empty.Dispatch(), 660).Int());
  }
}

}  // namespace

}  // namespace writers_test
