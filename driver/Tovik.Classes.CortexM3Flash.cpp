/*
 * Answers, for STM32 flash of several families, where each sector lies and which RAM a remote
 * driver may use, and starts that driver's commands. TFLASH_CORTEXM3 holds the whole algorithm and
 * reads base, width, sector count and sector size through virtual getters, so a family changes
 * behaviour mostly by overriding these. LoadAndInitDriver loads the driver, then registers the
 * flash space; erasing and blank checking then turn addresses into sectors and send one command
 * per sector. The F2 family also replaces the sector arithmetic, as its sectors differ in size.
 * The CFI writer shares only the SRAM limits and the driver base with the others.
 */
#include "Tovik.Classes.CortexM3Flash.h"

#include "ZUL.Util.h"

#include <string>

namespace tvk {

namespace {

using namespace remote_command;

constexpr uint32_t kSramBase = 0x20000000;
// The SRAM region of the core's memory map: below it flash and ROM (where a
// plain write is dropped), above it the peripherals' registers.
constexpr uint64_t kSramRegionEnd = 0x40000000;
// The remote driver has to fit into this many bytes: the parameter block starts right behind them,
// so a larger driver would run into it.
constexpr uint32_t kDriverAreaSize = 0x400;
constexpr uint32_t kW10XDriverAreaSize = 0x500;
// Parameter block, result block and a gap before the data area.
constexpr uint32_t kDataAreaOffset = 20 + 20 + 12;
constexpr uint32_t kDriverMemorySpace = 0;

constexpr uint32_t kMainFlashBase = 0x08000000;
constexpr uint32_t kL1DataEepromBase = 0x08080000;

// STM32F2 sectors: 0-3 of 16 KB, 4 of 64 KB, 5 and up of 128 KB.
constexpr uint32_t kF2SmallSector = 0x4000, kF2MiddleSector = 0x10000, kF2LargeSector = 0x20000;
constexpr uint32_t kF2MiddleSectorIndex = 4;
constexpr uint32_t kF2SectorCount = 6;

constexpr wchar_t kCFIDriverFile[] = L"ARM_RD_STM32_CFI.hex";
constexpr uint32_t kCFIParamBase = 0x20000900;
// 0x20000900 + 64 = 0x20000940. The gap stays 12 bytes as on chip, but the result block is 32
// bytes instead of 20, so kDataAreaOffset can't be used here.
constexpr uint32_t kCFIDataBase = kCFIParamBase + 20 + 32 + 12;  // after the 32-byte result block
// The end is one past the last byte: 0x12000000 - 0x10000000 is 32 MB.
constexpr uint32_t kCFIFlashStart = 0x10000000, kCFIFlashEnd = 0x12000000, kCFIFlashWidth = 16;

bool InSramRegion(uint32_t Address, uint64_t Length) {
  // The sum is taken in 64 bits because a range near the top would wrap in 32: 0xFFFFFFF0 + 0x20
  // would become 0x10 and pass the upper limit. A range that ends exactly at 0x40000000 is still
  // inside.
  return Address >= kSramBase && uint64_t(Address) + Length <= kSramRegionEnd;
}

}  // namespace

// ---- TFLASH_CORTEXM3

WideString TFLASH_CORTEXM3::GetDriverFileName() { return {}; }
// This value and the defaults below are fallbacks. The base address, driver file, sector count and
// sector size are replaced by every family, so a change here doesn't reach them.
uint32_t TFLASH_CORTEXM3::GetFlashBaseAddress() { return 0; }
// Both factors are virtual, so a size class only states its geometry: 128 sectors of 2048 bytes
// give 262144, which GetFlashSizeText turns into "256K".
uint32_t TFLASH_CORTEXM3::GetFlashSize() { return GetFlashSectorCount() * GetFlashSectorSize(); }
WideString TFLASH_CORTEXM3::GetFlashSizeText() { return std::to_wstring(GetFlashSize() / 1024) + L"K"; }
uint32_t TFLASH_CORTEXM3::GetFlashWidth() { return 32; }
uint32_t TFLASH_CORTEXM3::GetFlashSectorCount() { return 16; }
uint32_t TFLASH_CORTEXM3::GetFlashSectorSize() { return 1024; }
// The index is ignored while all sectors are equal. A family with mixed sizes must override this
// one, since blank checking and the sector and page sizes come from here.
uint32_t TFLASH_CORTEXM3::GetFlashSectorSizeAt(uint32_t) { return GetFlashSectorSize(); }
uint32_t TFLASH_CORTEXM3::GetDriverBaseAddress() { return kSramBase; }
uint32_t TFLASH_CORTEXM3::GetDriverAreaSize() { return kDriverAreaSize; }

void TFLASH_CORTEXM3::RegisterFlashMemorySpace() {
  const uint32_t base = GetFlashBaseAddress();
  int32_t result = 0;
  CheckResult(AddFlashMemorySpace(0, base, base + GetFlashSize(), GetFlashWidth(), result));
}

bool TFLASH_CORTEXM3::DeviceFlash(TDeviceFlash& Flash) {
  Flash.Start = GetFlashBaseAddress();
  // Widened before the addition so that a flash ending at the top of the address space would get
  // the end 0x100000000 and not 0.
  Flash.End = uint64_t(Flash.Start) + GetFlashSize();
  Flash.Sectors = GetFlashSectorCount();
  return true;
}

WideString TFLASH_CORTEXM3::FamilyDriverFile(const WideString& Title, const WideString& DeviceName,
                                             const wchar_t* File) {
  // Asking for the file name thus also changes the title and name held for the remote driver; it
  // isn't a plain getter.
  CheckResult(SetRemoteDriverDeviceTitle(Title));
  CheckResult(SetRemoteDriverDeviceName(DeviceName));
  // Nothing is put between the two parts, so the folder has to come with its trailing separator.
  return GetTemplatesFolder() + File;
}

bool TFLASH_CORTEXM3::HoldsSector(uint32_t Sector) { return Sector < GetFlashSectorCount(); }

HRESULT TFLASH_CORTEXM3::BlankCheckSectors(uint32_t FlashSpace, uint32_t FirstSector, uint32_t LastSector,
                                           int32_t& Result) {
  Result = 0;
  return Guard([&] {
    // Both ends are checked before the first command goes out. The refusal is reported in Result,
    // not raised as an exception.
    if (!HoldsSector(FirstSector) || !HoldsSector(LastSector)) {
      Result = kRemoteInvalidSector;
      return;
    }
    Result = BlankCheckEachSector(FirstSector, LastSector, [&](uint32_t sector) {
      // The size is asked for each sector, not taken as a constant: on an F2, sector 4 is checked
      // as 0x10000 bytes from 0x08010000, sector 5 as 0x20000 bytes from 0x08020000.
      return RunFlashCommand(kBlankCheck, {AddressFromSector(FlashSpace, sector), GetFlashSectorSizeAt(sector), 0});
    });
  });
}

HRESULT TFLASH_CORTEXM3::GetFlashSectorFromAddress(uint32_t, uint32_t Address, uint32_t& Result) {
  return Guard([&] {
    // This must come before the subtraction: an address below the base would wrap to a huge
    // unsigned offset and yield a meaningless sector. With base 0x08000000 and 1 KB sectors,
    // 0x08000C10 gives 0xC10 / 1024 = sector 3.
    if (!ConvertsAddress(Address)) throw Exception(L"The address lies outside the flash");
    Result = (Address - GetFlashBaseAddress()) / GetFlashSectorSize();
  });
}

HRESULT TFLASH_CORTEXM3::GetFlashAddressFromSector(uint32_t, uint32_t Sector, uint32_t& Result) {
  return Guard([&] {
    if (!ConvertsSector(Sector)) throw Exception(L"The flash has no such sector");
    // The product and sum are formed in 64 bits, so FlashAddress sees the true value and not one
    // already wrapped to 32 bits.
    Result = FlashAddress(uint64_t(GetFlashBaseAddress()) + uint64_t(Sector) * GetFlashSectorSize());
  });
}

HRESULT TFLASH_CORTEXM3::IsFlashWidthSupported(int32_t WidthInBits, bool& Result) {
  Result = WidthInBits == int32_t(GetFlashWidth());
  return S_OK;
}

HRESULT TFLASH_CORTEXM3::GetDefaultFlashWidth(int32_t& Result) {
  Result = int32_t(GetFlashWidth());
  return S_OK;
}

HRESULT TFLASH_CORTEXM3::SupportsAction(uint32_t Command, bool& Result) {
  // An unlisted command is answered with false, not with a failing HRESULT.
  Result = Command == kInitialise || Command == kCopyToFlash || Command == kErase || Command == kBlankCheck ||
           Command == kCompare || Command == kReadFlash || Command == kEraseDevice;
  return S_OK;
}

int32_t TFLASH_CORTEXM3::GetProcessorByteOrder() { return 0; }

bool TFLASH_CORTEXM3::MayBorrow(uint32_t Address, uint64_t Length) {
  // The SRAM test narrows the base class's rule and doesn't replace it: both must agree before
  // target memory is borrowed.
  return InSramRegion(Address, Length) && TRemoteExecuteBaseDriver::MayBorrow(Address, Length);
}

void TFLASH_CORTEXM3::LoadAndInitDriver() {
  const uint32_t driverBase = GetDriverBaseAddress();
  const uint32_t paramBase = driverBase + GetDriverAreaSize();
  // With the default area the parameter block is at 0x20000400 and the data area at 0x20000434.
  // GetDriverFileName is evaluated for this call, so the device title and name are set before
  // InitDriver runs.
  InitDriver(GetDriverFileName(), driverBase, paramBase, paramBase + kDataAreaOffset, kDriverMemorySpace);
  RegisterFlashMemorySpace();
}

int32_t TFLASH_CORTEXM3::InternalFlashErase(uint32_t FlashSpace, uint32_t StartAddress, uint32_t EndAddress) {
  return EraseSectorBySector(FlashSpace, StartAddress, EndAddress, [&](uint32_t sector) {
    const uint32_t a = AddressFromSector(FlashSpace, sector);
    // The command takes a start and an end address, not a length. The end uses the nominal sector
    // size, so an F2 sends 0x08020000 and 0x08020400 for sector 5.
    return RunCommand(kErase, {a, FlashAddress(uint64_t(a) + GetFlashSectorSize())});
  });
}

void TFLASH_CORTEXM3::InternalRemoteDriverInit() {
  // Start and width come from the registered space, not from the getters, so the remote driver is
  // told what space 0 holds at that moment.
  const TFlashMemorySpace space = FlashSpace(0);
  RunCommand(kInitialise, {space.startAddress, space.widthInBits});
}

uint32_t TFLASH_CORTEXM3::GetFlashPageFromAddress(uint32_t FlashSpace, uint32_t Address) {
  return SectorFromAddress(FlashSpace, Address);
}

uint32_t TFLASH_CORTEXM3::GetFlashAddressFromPage(uint32_t FlashSpace, uint32_t Page) {
  return AddressFromSector(FlashSpace, Page);
}

// Execution starts at the load address, so the remote driver's file must have its entry code at
// its very first byte.
uint32_t TFLASH_CORTEXM3::GetEntryPointAddress() { return DriverBase(); }

uint32_t TFLASH_CORTEXM3::SizeOfSector(uint32_t, uint32_t Sector) { return GetFlashSectorSizeAt(Sector); }

uint32_t TFLASH_CORTEXM3::SizeOfPage(uint32_t, uint32_t Page) { return GetFlashSectorSizeAt(Page); }

// ---- STM32F1

WideString TFLASH_STM32F10X::GetDriverFileName() {
  return FamilyDriverFile(L"STM32F10X Flash Memory", L"STM32F10X/" + GetFlashSizeText(), L"ARM_RD_STM32F10X.hex");
}
uint32_t TFLASH_STM32F10X::GetFlashBaseAddress() { return kMainFlashBase; }
uint32_t TFLASH_STM32F10X::GetFlashWidth() { return 16; }
uint32_t TFLASH_STM32F10X::GetFlashSectorCount() { return 16; }
uint32_t TFLASH_STM32F10X::GetFlashSectorSize() { return 1024; }

// ---- STM32F2

WideString TFLASH_STM32F2XX::GetDriverFileName() {
  return FamilyDriverFile(L"STM32F2XX Flash Memory", L"STM32F2XXXX/" + GetFlashSizeText(), L"ARM_RD_STM32F2XX.hex");
}
uint32_t TFLASH_STM32F2XX::GetFlashBaseAddress() { return kMainFlashBase; }
uint32_t TFLASH_STM32F2XX::GetFlashWidth() { return 8; }
uint32_t TFLASH_STM32F2XX::GetFlashSectorCount() { return kF2SectorCount; }
uint32_t TFLASH_STM32F2XX::GetFlashSectorSize() { return 1024; }

// The first five sectors make 128 KB; every further one is 128 KB.
uint32_t TFLASH_STM32F2XX::GetFlashSize() {
  // The inherited product of count and sector size can't serve here, because GetFlashSectorSize
  // stays 1024. Eight sectors give 128 KB + 3 x 128 KB = 512 KB.
  const uint32_t count = GetFlashSectorCount();
  return count <= 5 ? kF2LargeSector : kF2LargeSector + (count - 5) * kF2LargeSector;
}

uint32_t TFLASH_STM32F2XX::GetFlashSectorSizeAt(uint32_t Sector) {
  if (Sector == kF2MiddleSectorIndex) return kF2MiddleSector;
  return Sector < kF2MiddleSectorIndex ? kF2SmallSector : kF2LargeSector;
}

// Counted in 16 KB steps from the flash base; from sector 5 on, in steps of
// eight. Counted from the base, not from the address's low bits: an address
// 4 MB past the base is past the last sector, not a low one again.
HRESULT TFLASH_STM32F2XX::GetFlashSectorFromAddress(uint32_t, uint32_t Address, uint32_t& Result) {
  return Guard([&] {
    if (!ConvertsAddress(Address)) throw Exception(L"The address lies outside the flash");
    uint32_t s = (Address - GetFlashBaseAddress()) >> 14;
    // Offset 0x14000 is step 5 and gives 0 + 4, still the 64 KB sector; offset 0x20000 is step 8
    // and gives 1 + 4 = 5; offset 0x40000 is step 16 and gives 6. Steps 0 to 4 already equal their
    // sector.
    if (s > kF2MiddleSectorIndex) s = (s >> 3) + kF2MiddleSectorIndex;
    Result = s;
  });
}

HRESULT TFLASH_STM32F2XX::GetFlashAddressFromSector(uint32_t, uint32_t Sector, uint32_t& Result) {
  return Guard([&] {
    if (!ConvertsSector(Sector)) throw Exception(L"The flash has no such sector");
    const uint64_t base = GetFlashBaseAddress();
    // Sectors 0 to 4 fill exactly one large sector, so from 5 on a sector starts at (Sector - 4) x
    // 128 KB: sector 5 at 0x08020000, sector 6 at 0x08040000. This must stay the inverse of
    // GetFlashSectorFromAddress.
    if (Sector < kF2MiddleSectorIndex)
      Result = FlashAddress(base + uint64_t(Sector) * kF2SmallSector);
    else if (Sector == kF2MiddleSectorIndex)
      Result = FlashAddress(base + kF2MiddleSector);
    else
      Result = FlashAddress(base + uint64_t(Sector - kF2MiddleSectorIndex) * kF2LargeSector);
  });
}

// ---- STM32L1

WideString TFLASH_STM32L1XX_32::GetDriverFileName() {
  // The size text goes into the middle of the device name: eight sectors of 4 KB give
  // "STM32L1XX/32+4K$Program Flash".
  return FamilyDriverFile(L"STM32L1XX Program Memory", L"STM32L1XX/" + GetFlashSizeText() + L"$Program Flash",
                          L"ARM_RD_STM32L15X.hex");
}
uint32_t TFLASH_STM32L1XX_32::GetFlashBaseAddress() { return kMainFlashBase; }
WideString TFLASH_STM32L1XX_32::GetFlashSizeText() { return std::to_wstring(GetFlashSize() / 1024) + L"+4K"; }
uint32_t TFLASH_STM32L1XX_32::GetFlashWidth() { return 16; }
uint32_t TFLASH_STM32L1XX_32::GetFlashSectorCount() { return 8; }
uint32_t TFLASH_STM32L1XX_32::GetFlashSectorSize() { return 4096; }

HRESULT TFLASH_STM32L1XX_32::IsFlashWidthSupported(int32_t WidthInBits, bool& Result) {
  Result = WidthInBits == 32;
  return S_OK;
}

WideString TFLASH_STM32L1XX_DATA_4::GetDriverFileName() {
  return FamilyDriverFile(L"STM32L1XX Data Memory", L"STM32L1XX/" + GetFlashSizeText() + L"$Data Flash (EEPROM)",
                          L"ARM_RD_STM32L15X_DATA.hex");
}
uint32_t TFLASH_STM32L1XX_DATA_4::GetFlashBaseAddress() { return kL1DataEepromBase; }
// Needed because the parent is the 128 KB program flash class, whose 32 sectors would otherwise be
// taken for the EEPROM.
uint32_t TFLASH_STM32L1XX_DATA_4::GetFlashSectorCount() { return 1; }
uint32_t TFLASH_STM32L1XX_DATA_4::GetFlashSectorSize() { return 4096; }

// ---- STM32W108

WideString TFLASH_STM32W10X::GetDriverFileName() {
  return FamilyDriverFile(L"STM32W10X Flash Memory", L"STM32W108/" + GetFlashSizeText(), L"ARM_RD_STM32W108.hex");
}
uint32_t TFLASH_STM32W10X::GetFlashBaseAddress() { return kMainFlashBase; }
uint32_t TFLASH_STM32W10X::GetFlashWidth() { return 16; }
uint32_t TFLASH_STM32W10X::GetFlashSectorCount() { return 64; }
uint32_t TFLASH_STM32W10X::GetFlashSectorSize() { return 1024; }
// Moves the blocks behind the driver too: the parameter block to 0x20000500 and the data area to
// 0x20000534.
uint32_t TFLASH_STM32W10X::GetDriverAreaSize() { return kW10XDriverAreaSize; }

// ---- CFI flash

int32_t TCFI_FLASH_ARM_CORTEX_M3::GetProcessorByteOrder() { return 0; }

bool TCFI_FLASH_ARM_CORTEX_M3::MayBorrow(uint32_t Address, uint64_t Length) {
  return InSramRegion(Address, Length) && TRemoteExecuteBaseDriverCFIFlash::MayBorrow(Address, Length);
}

void TCFI_FLASH_ARM_CORTEX_M3::LoadAndInitDriver() {
  // The addresses are fixed constants here, so a larger remote driver means moving kCFIParamBase;
  // the data area follows from it.
  InitDriver(GetTemplatesFolder() + kCFIDriverFile, kSramBase, kCFIParamBase, kCFIDataBase, kDriverMemorySpace);
  int32_t result = 0;
  CheckResult(AddFlashMemorySpace(0, kCFIFlashStart, kCFIFlashEnd, kCFIFlashWidth, result));
}

}  // namespace tvk
