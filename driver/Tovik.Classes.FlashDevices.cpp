/*
 * Turns flash jobs given as sectors and addresses into numbered commands for a program on the
 * target, for three kinds of flash. The parallel writer computes with one fixed sector size, and
 * the CFI writer derives from it, replacing that arithmetic with a walk over erase-block regions
 * that a query has to fill in first. The serial writer takes its geometry from a device table and
 * its controller settings from the embedded design, then places them in target memory when the
 * remote driver starts. Sector numbers count from the start of flash space 0, so moving that space
 * changes what a sector number means.
 */
#include "Tovik.Classes.FlashDevices.h"

#include "Application.h"
#include "Extension.Util.h"
#include "Files.h"
#include "ZUL.HostModules.h"

#include <algorithm>
#include <array>
#include <bit>
#include <exception>
#include <tuple>

namespace tvk {

namespace {

using namespace remote_command;

constexpr wchar_t kParallelDeviceTitle[] = L"S29GLXXXA/M/N";
constexpr wchar_t kCFIDeviceTitle[] = L"CFI Flash Device";
constexpr wchar_t kSerialDevicePrefix[] = L"Embedded Flash - ";

constexpr uint32_t kFlashDataAreaSize = 1024;  // parallel and CFI
constexpr uint32_t kCFIResultBlockSize = 32;   // the status and seven result words
constexpr uint32_t kSerialDataAreaSize = 512;
constexpr uint32_t kSerialParameterBlockSize = 16;
constexpr uint32_t kSerialResultBlockSize = 8;

// The project memory holding parallel flash.
constexpr wchar_t kParallelFlashMemoryName[] = L"pflash";

// The exception vectors that the checksum covers: words 0-7, the sum going into word 5.
constexpr uint32_t kVectorBytes = 32;
constexpr uint32_t kChecksumOffset = 20;

// An SPI controller of the embedded design and the software stacked on it.
constexpr wchar_t kSPIPeripheralId[] = L"per_spi";
constexpr wchar_t kBootloaderV2Type[] = L"WB_BOOTLOADER_V2";
constexpr wchar_t kBootloaderType[] = L"WB_BOOTLOADER";
constexpr wchar_t kSPIControllerType[] = L"WB_SPI";
constexpr wchar_t kSarmodeckOption[] = L"Option_IsSarmodeck";
constexpr wchar_t kSPIDriverName[] = L"drv_spi";
constexpr wchar_t kMultiplexOption[] = L"sm_multiplex_support";
constexpr wchar_t kSPIFrequencyOption[] = L"spi_frequency";
constexpr wchar_t kSerialFlashDriverName[] = L"drv_m25px0";
constexpr wchar_t kBaseAddressOption[] = L"baseaddress";
// Used for a controller that has no driver stacked on it; with a driver, the text of the driver's
// own option replaces it.
constexpr wchar_t kDefaultSPIClock[] = L"2500000";

bool IsTrue(const WideString& text) { return SameTextIgnoringCase(text, L"True"); }

// The width bit a bus width needs (8 -> 1, 16 -> 2, 32 -> 4); 0 for widths below 8.
uint32_t WidthMask(int32_t widthInBits) {
  // Without this test a width of 4 would give bit_width 3 and a shift count of 3 - 1 - 3 = -1.
  // Negative widths end here too, before the cast makes them huge.
  if (widthInBits < 8) return 0;
  // For 32, bit_width is 6, and 6 - 1 - 3 = 2 gives 1 << 2 = 4.
  return uint32_t(1) << (std::bit_width(uint32_t(widthInBits)) - 1 - 3);
}

// A text of the host's SPI description as a configuration word, read as the
// dialog reads it ("_" apart, "0x" hexadecimal); 0 when it is no number. A
// value the controller's 32-bit word cannot hold is refused, not cut.
uint32_t ConfigurationWord(const wchar_t* what, const WideString& text) {
  // Parsed in 64 bits so that an oversized number is still visible below: 4294967296 cut to 32
  // bits would pass as 0.
  uint64_t value = 0;
  if (!TryParseWholeSizeValue(text, value)) return 0;
  if (value > UINT32_MAX)
    throw Exception(WideString(L"The SPI ") + what + L" \"" + text + L"\" does not fit in 32 bits");
  return uint32_t(value);
}

}  // namespace

// DataArray keeps one target byte per 32-bit cell, so the byte offsets of the vectors serve
// directly as cell indexes.
void InjectVectorChecksum(TDataChunkImage& Image) {
  // Both the stated length and the real length of the array count, because the code below touches
  // cells 0 to 31 whatever DataLen says.
  if (Image.TargetAddr != 0 || std::min<std::size_t>(Image.DataLen, Image.DataArray.Length()) < kVectorBytes) return;
  uint32_t* cells = Image.DataArray.Data();
  uint32_t sum = 0;
  for (uint32_t offset = 0; offset < kVectorBytes; offset += 4)
    if (offset != kChecksumOffset) sum += TargetWord(cells + offset, false);
  // The subtraction wraps modulo 2^32: if the other seven words sum to 0x20000001, word 5 becomes
  // 0xDFFFFFFF and all eight sum to 0. The false selects little-endian, independent of the
  // big-endian order used for the remote driver's own blocks.
  PutTargetWord(cells + kChecksumOffset, 0u - sum, false);
}

// ---- TRemoteExecuteBaseDriverParallelFlash

TRemoteExecuteBaseDriverParallelFlash::TRemoteExecuteBaseDriverParallelFlash(const ITovikDriver& ADriver,
                                                                             bool AEnable)
    : TRemoteExecuteBaseDriver(ADriver, AEnable) {
  FDriverDeviceTitle = kParallelDeviceTitle;
}

HRESULT TRemoteExecuteBaseDriverParallelFlash::BlankCheckSectors(uint32_t FlashSpace, uint32_t FirstSector,
                                                                 uint32_t LastSector, int32_t& Result) {
  // Set before the guarded part, so the caller finds a defined value even when the check throws
  // before giving an answer.
  Result = 0;
  return Guard([&] {
    Result = BlankCheckEachSector(FirstSector, LastSector, [&](uint32_t sector) {
      // The command counts from the flash base, so the base comes off again: sector 3 lies at base
      // + 0x60000 and is sent as 0x60000 with size 0x20000.
      const uint32_t offset = AddressFromSector(FlashSpace, sector) - FlashStart();
      return RunFlashCommand(kBlankCheck, {offset, GetSectorSize(sector)});
    });
  });
}

HRESULT TRemoteExecuteBaseDriverParallelFlash::GetFlashSectorFromAddress(uint32_t, uint32_t Address,
                                                                         uint32_t& Result) {
  return Guard([&] {
    // SectorNumber subtracts without a check, and an address below the base would wrap round to a
    // large sector number. Callers from outside therefore pass this test first.
    if (!ConvertsAddress(Address)) throw Exception(L"The address lies outside the flash");
    Result = SectorNumber(Address);
  });
}

uint32_t TRemoteExecuteBaseDriverParallelFlash::SectorNumber(uint32_t Address) {
  // Rounds down to the sector holding the address: with the base at 0x10000000, address 0x10050000
  // gives 0x50000 / 0x20000 = 2.
  return (Address - FlashStart()) / kSectorSize;
}

int32_t TRemoteExecuteBaseDriverParallelFlash::PrepareSectors(uint32_t, uint32_t StartAddress, uint32_t EndAddress) {
  // Declared ahead of the command so that it lasts until the status has been obtained. EndAddress
  // is inclusive: the sector it falls in is prepared as well.
  TDriverTransaction transaction(*this);
  return RunCommand(kPrepare, {SectorNumber(StartAddress), SectorNumber(EndAddress)});
}

// A sector past the address space has no address: wrapped, it would name one
// at the bottom of the flash.
HRESULT TRemoteExecuteBaseDriverParallelFlash::GetFlashAddressFromSector(uint32_t, uint32_t Sector,
                                                                         uint32_t& Result) {
  // Widened before multiplying: in 32 bits, sector 0x8000 times 0x20000 would wrap to 0 and come
  // out as the flash base.
  return Guard([&] { Result = FlashAddress(uint64_t(FlashStart()) + uint64_t(Sector) * kSectorSize); });
}

HRESULT TRemoteExecuteBaseDriverParallelFlash::IsFlashWidthSupported(int32_t WidthInBits, bool& Result) {
  Result = WidthInBits == 8 || WidthInBits == 16;
  return S_OK;
}

HRESULT TRemoteExecuteBaseDriverParallelFlash::GetDefaultFlashWidth(int32_t& Result) {
  Result = 16;
  return S_OK;
}

HRESULT TRemoteExecuteBaseDriverParallelFlash::SupportsAction(uint32_t Command, bool& Result) {
  // Reading through the remote driver is not offered here, whereas the serial writer also lists
  // kReadFlash.
  Result = Command == kCopyToFlash || Command == kErase || Command == kBlankCheck || Command == kCompare;
  return S_OK;
}

int32_t TRemoteExecuteBaseDriverParallelFlash::GetProcessorByteOrder() { return 1; }

void TRemoteExecuteBaseDriverParallelFlash::InjectChecksum(TDataChunkImage& Image) { InjectVectorChecksum(Image); }

int32_t TRemoteExecuteBaseDriverParallelFlash::ProgramChunk(uint32_t FlashSpace, uint32_t RamAddress, bool Verify,
                                                            uint32_t ByteCount, uint32_t FlashAddress) {
  // The qualified name matters: an unqualified call would re-enter this override and take the base
  // off again.
  return TRemoteExecuteBaseDriver::ProgramChunk(FlashSpace, RamAddress, Verify, ByteCount,
                                                FlashAddress - FlashStart());
}

// The CFI writer reaches this too, after it has refused addresses outside its regions. A command
// is sent per sector, so sectors of different sizes need no special handling here.
int32_t TRemoteExecuteBaseDriverParallelFlash::InternalFlashErase(uint32_t FlashSpace, uint32_t StartAddress,
                                                                  uint32_t EndAddress) {
  return EraseSectorBySector(FlashSpace, StartAddress, EndAddress, [&](uint32_t sector) {
    const uint32_t offset = AddressFromSector(FlashSpace, sector) - FlashStart();
    return RunCommand(kErase, {offset, offset, Kilohertz()});
  });
}

void TRemoteExecuteBaseDriverParallelFlash::InternalRemoteDriverInit() {
  // Space 0 is the same one FlashStart reads, so the base given to the remote driver agrees with
  // the offsets that later commands carry.
  const TFlashMemorySpace space = FlashSpace(0);
  RunCommand(kInitialise, {space.startAddress, space.widthInBits});
}

uint32_t TRemoteExecuteBaseDriverParallelFlash::GetFlashPageFromAddress(uint32_t, uint32_t Address) {
  // Pages count from address 0, unlike sectors, which count from the flash base. Address
  // 0x10000300 is page 0x80001, and GetFlashAddressFromPage turns that back into 0x10000200, the
  // start of the page.
  return Address / kPageSize;
}

uint32_t TRemoteExecuteBaseDriverParallelFlash::GetFlashAddressFromPage(uint32_t, uint32_t Page) {
  return Page * kPageSize;
}

uint32_t TRemoteExecuteBaseDriverParallelFlash::GetDataAreaSize() { return kFlashDataAreaSize; }
uint32_t TRemoteExecuteBaseDriverParallelFlash::GetReadBlockSize() { return kFlashDataAreaSize; }
uint32_t TRemoteExecuteBaseDriverParallelFlash::GetEntryPointAddress() { return DriverBase(); }

// Each missing link of the chain from project to memory gives false with the base and size
// untouched, so a caller can try this on a project that has no embedded design.
bool TRemoteExecuteBaseDriverParallelFlash::GetFlashData(const IProject& Project) {
  if (!Project || !IEmbeddedProject::FromProject(Project)) return false;
  const IEmbeddedMemoryManager manager = GetEmbeddedMemoryManager();
  if (!manager) return false;
  const IEmbeddedMemories memories = manager.GetMemories(kEmbeddedMemoryKind);
  if (!memories) return false;
  memories.LoadFromProject(Project, true);
  const int32_t count = memories.GetCount();
  for (int32_t i = 0; i < count; ++i) {
    const IEmbeddedMemory memory = memories.GetMemory(i);
    // Empty entries are passed over, and the first memory with a matching name wins; later ones of
    // the same name are not looked at.
    if (!memory || !SameTextIgnoringCase(memory.GetName(), kParallelFlashMemoryName)) continue;
    // Both read before either is kept: a half that fails leaves the flash known before.
    const int64_t base = memory.GetBaseAddress();
    const int64_t size = memory.GetSize();
    FBaseAddress = base;
    FSize = size;
    return true;
  }
  return false;
}

uint32_t TRemoteExecuteBaseDriverParallelFlash::GetSectorSize(uint32_t) { return kSectorSize; }

// ---- TRemoteExecuteBaseDriverCFIFlash

TRemoteExecuteBaseDriverCFIFlash::TRemoteExecuteBaseDriverCFIFlash(const ITovikDriver& ADriver, bool AEnable)
    : TRemoteExecuteBaseDriverParallelFlash(ADriver, AEnable) {
  // The parallel constructor has already run and set its own title; this one replaces it.
  FDriverDeviceTitle = kCFIDeviceTitle;
}

bool TRemoteExecuteBaseDriverCFIFlash::QueryFlash(TRemoteCommandResult& Result) {
  // The query runs knowing nothing (the program's start-up takes the command
  // set); one that raises before the chip answered leaves what was known.
  const auto known = std::tuple(FCommandSet, FSupportedWidths, FNumberOfEraseBlockRegions, FEraseBlockRegions);
  // Zero regions also make the sector arithmetic see an empty flash while the query is running.
  FCommandSet = FSupportedWidths = FNumberOfEraseBlockRegions = 0;
  FEraseBlockRegions = {};
  const uint32_t start = FlashStart();
  int32_t status = 0;
  try {
    // The abort status shares its number with the unloaded case, and this flag tells them apart
    // afterwards. It is cleared first so that an abort of an earlier command is not taken for one
    // of this query.
    FCallbackAborted = false;
    status = DispatchRemoteCommand(kCfiQuery, Result, {start});
  } catch (...) {
    std::tie(FCommandSet, FSupportedWidths, FNumberOfEraseBlockRegions, FEraseBlockRegions) = known;
    throw;
  }
  // The user's abort: the chip's answer was not waited for, so what the last
  // query found stays, as after an error.
  if (status == kRemoteUnloadedOrAborted && FCallbackAborted) {
    // FQueryOk, the base and the size have not been touched at this point, so restoring these four
    // brings back the whole earlier state.
    std::tie(FCommandSet, FSupportedWidths, FNumberOfEraseBlockRegions, FEraseBlockRegions) = known;
    // Cleared so that no result words come back with the abort status and pass for an answer.
    Result = {};
    Result.statusCode = uint32_t(status);
    return false;
  }
  // A flash answers the query at any address inside it, and sits at a
  // multiple of its size: an address that is not one lies inside the flash,
  // and jobs numbered from it would reach sectors other than those named.
  // The answer is left to the caller; the query is not taken.
  if (status == 0 && Result.resultArray[1] < 32 && (start & ((uint32_t(1) << Result.resultArray[1]) - 1)) != 0) {
    // With a size word of 24 the mask is 0xFFFFFF; a start of 0x10800000 leaves 0x800000 and ends
    // here, while 0x10000000 leaves 0 and goes on. The limit of 32 keeps the shift within the
    // 32-bit type.
    FQueryOk = false;
    return false;
  }
  if (status == 0) {
    const auto& words = Result.resultArray;  // result word k is element k - 1
    FCommandSet = words[0];
    FBaseAddress = start;
    // The chip gives the size as a power of two: 24 means 16777216 bytes. A shift by 63 would no
    // longer fit the signed type, hence the limit.
    FSize = words[1] < 63 ? int64_t(1) << words[1] : -1;  // a size no address can reach stays unknown
    FSupportedWidths = words[2];
    // Capped because the array holds three regions. The last one then comes from words[6], the
    // seventh and final result word.
    FNumberOfEraseBlockRegions = std::min(words[3], kMaxEraseBlockRegions);
    for (uint32_t k = 0; k < FNumberOfEraseBlockRegions; ++k) FEraseBlockRegions[k] = words[4 + k];
  }
  // After a nonzero status other than the user's abort, the command set, widths and regions stay
  // cleared, and the geometry methods act as they do before a query.
  FQueryOk = status == 0;
  return FQueryOk;
}

// The queried regions lie from the base the chip answered at: moved to a
// base the design names, they would number other sectors than the chip's,
// and a job's offsets would reach flash the user did not name.
bool TRemoteExecuteBaseDriverCFIFlash::GetFlashData(const IProject& Project) {
  if (FQueryOk) return false;
  return TRemoteExecuteBaseDriverParallelFlash::GetFlashData(Project);
}

TRemoteExecuteBaseDriverCFIFlash::TEraseRegion TRemoteExecuteBaseDriverCFIFlash::Region(uint32_t Index) const {
  // The word 0x0200007F gives 0x7F + 1 = 128 blocks of 0x200 * 256 = 131072 bytes, 16 MB in all.
  const uint32_t word = FEraseBlockRegions[Index];
  return {(word & 0xFFFF) + 1, (word >> 16) * 256};
}

// The regions lie one after the other from the flash base. An address before
// the base (a chunk's offset, say) is in sector 0; one past the last region
// is the total number of blocks.
uint32_t TRemoteExecuteBaseDriverCFIFlash::SectorNumber(uint32_t Address) {
  // Signed 64-bit, because the base is -1 while unknown and a region can end beyond 0xFFFFFFFF.
  int64_t start = FBaseAddress;
  if (int64_t(Address) < start) return 0;
  uint64_t first = 0;
  for (uint32_t k = 0; k < FNumberOfEraseBlockRegions; ++k) {
    const TEraseRegion r = Region(k);
    const int64_t end = start + int64_t(r.Blocks) * r.BlockSize;
    if (int64_t(Address) < end)  // so the block size is not 0
      return uint32_t(first + uint64_t(int64_t(Address) - start) / r.BlockSize);
    // The running count carries the number of the next region's first sector. With base 0, 8
    // blocks of 0x2000 and then 127 of 0x10000, address 0x25000 passes the first region (end
    // 0x10000, count 8) and gives 8 + 0x15000 / 0x10000 = 9.
    first += r.Blocks;
    start = end;
  }
  return uint32_t(first);
}

HRESULT TRemoteExecuteBaseDriverCFIFlash::GetFlashSectorFromAddress(uint32_t, uint32_t Address, uint32_t& Result) {
  return Guard([&] {
    if (!ConvertsAddress(Address)) throw Exception(L"The address lies outside the flash");
    Result = SectorNumber(Address);
  });
}

// The sector after the last region starts at their end; a later one has no
// address, nor has one of regions that run past 0xFFFFFFFF. Before a query
// every sector is the flash base.
HRESULT TRemoteExecuteBaseDriverCFIFlash::GetFlashAddressFromSector(uint32_t, uint32_t Sector, uint32_t& Result) {
  return Guard([&] {
    int64_t start = FBaseAddress;
    uint64_t first = 0;
    for (uint32_t k = 0; k < FNumberOfEraseBlockRegions; ++k) {
      const TEraseRegion r = Region(k);
      // The sum is 64-bit, so the block counts cannot wrap it. In a flash with 8 blocks of 0x2000
      // and then 127 of 0x10000 from base 0, sector 9 gives 0x10000 + (9 - 8) * 0x10000 = 0x20000.
      if (Sector < first + r.Blocks) {
        Result = FlashAddress(uint64_t(start + int64_t(Sector - first) * r.BlockSize));
        return;
      }
      first += r.Blocks;
      start += int64_t(r.Blocks) * r.BlockSize;
    }
    if (!FQueryOk) {
      Result = uint32_t(FBaseAddress);
      return;
    }
    // After the walk, first is the total number of sectors. That one number is accepted so that
    // the end of the flash can be expressed: 8 blocks of 0x2000 and 127 of 0x10000 make sector 135
    // start at 0x800000.
    if (Sector != first) throw Exception(L"The flash has no such sector");
    Result = FlashAddress(uint64_t(start));
  });
}

bool TRemoteExecuteBaseDriverCFIFlash::DeviceFlash(TDeviceFlash& Flash) {
  // False means that no queried geometry exists and leaves Flash unfilled; an empty range with
  // true means that the geometry exists but cannot be reached now.
  if (!FQueryOk || FBaseAddress < 0) return false;
  Flash.Start = uint32_t(FBaseAddress);
  // One past the last byte, kept in 64 bits because a flash at the top of the address space ends
  // at 0x100000000. Starting equal to Start, it makes the range empty until the regions are added.
  Flash.End = uint64_t(FBaseAddress);
  Flash.Sectors = 0;
  // A space moved off the base the chip answered at numbers sectors and
  // offsets from another base: no job reaches the chip there until the
  // space is back, or the flash is queried where it now starts.
  if (int64_t(FlashStart()) != FBaseAddress) return true;
  for (uint32_t k = 0; k < FNumberOfEraseBlockRegions; ++k) {
    const TEraseRegion r = Region(k);
    Flash.End += uint64_t(r.Blocks) * r.BlockSize;
    Flash.Sectors += r.Blocks;
  }
  return true;
}

bool TRemoteExecuteBaseDriverCFIFlash::HoldsSector(uint32_t Sector) {
  TDeviceFlash flash;
  return DeviceFlash(flash) && Sector < flash.Sectors;
}

bool TRemoteExecuteBaseDriverCFIFlash::HoldsAddress(uint32_t Address) {
  TDeviceFlash flash;
  // End is exclusive, so the first address after the last region is refused here although
  // GetFlashAddressFromSector can return it.
  return DeviceFlash(flash) && Address >= flash.Start && Address < flash.End;
}

HRESULT TRemoteExecuteBaseDriverCFIFlash::BlankCheckSectors(uint32_t FlashSpace, uint32_t FirstSector,
                                                            uint32_t LastSector, int32_t& Result) {
  // Checking the two ends is enough for an ascending range, since the regions follow one another
  // without gaps in numbering.
  if (HoldsSector(FirstSector) && HoldsSector(LastSector))
    return TRemoteExecuteBaseDriverParallelFlash::BlankCheckSectors(FlashSpace, FirstSector, LastSector, Result);
  // The refusal travels as a command status in Result with S_OK as the call's own outcome, just as
  // an answer from the remote driver would.
  Result = kRemoteInvalidSector;
  return S_OK;
}

int32_t TRemoteExecuteBaseDriverCFIFlash::InternalFlashErase(uint32_t FlashSpace, uint32_t StartAddress,
                                                             uint32_t EndAddress) {
  // Tested on addresses rather than sector numbers: SectorNumber turns an address before the base
  // into sector 0, and the erase would then hit a real sector.
  if (!HoldsAddress(StartAddress) || !HoldsAddress(EndAddress)) return kRemoteInvalidSector;
  return TRemoteExecuteBaseDriverParallelFlash::InternalFlashErase(FlashSpace, StartAddress, EndAddress);
}

uint32_t TRemoteExecuteBaseDriverCFIFlash::GetSectorSize(uint32_t Sector) {
  uint64_t first = 0;
  for (uint32_t k = 0; k < FNumberOfEraseBlockRegions; ++k) {
    const TEraseRegion r = Region(k);
    if (Sector < first + r.Blocks) return r.BlockSize;
    first += r.Blocks;
  }
  // No region holds the sector, which is also the answer for every sector before a query.
  return 0;
}

HRESULT TRemoteExecuteBaseDriverCFIFlash::IsFlashWidthSupported(int32_t WidthInBits, bool& Result) {
  const uint32_t mask = WidthMask(WidthInBits);
  // The test against 0 is needed because an empty mask matches whatever the chip supports, so a
  // width of 4 would be accepted. Before a query FSupportedWidths is 0 and no width passes.
  Result = mask != 0 && (FSupportedWidths & mask) == mask;
  return S_OK;
}

HRESULT TRemoteExecuteBaseDriverCFIFlash::GetDefaultFlashWidth(int32_t& Result) {
  // Narrowest first: a chip reporting bits 6 supports 16 and 32, and gets 16.
  for (int32_t width : {8, 16, 32}) {
    bool supported = false;
    CheckResult(IsFlashWidthSupported(width, supported));
    if (supported) {
      Result = width;
      break;
    }
  }
  return S_OK;
}

void TRemoteExecuteBaseDriverCFIFlash::InternalRemoteDriverInit() {
  const TFlashMemorySpace space = FlashSpace(0);
  // The third word is what sets this apart from the parallel start-up: it tells the remote driver
  // which command set the chip answered with, or 0 when that is not known yet.
  RunCommand(kInitialise, {space.startAddress, space.widthInBits, FCommandSet});
}

uint32_t TRemoteExecuteBaseDriverCFIFlash::GetResultBlockSize() { return kCFIResultBlockSize; }

// ---- TRemoteExecuteBaseDriverSerialFlash

TRemoteExecuteBaseDriverSerialFlash::TRemoteExecuteBaseDriverSerialFlash(const ITovikDriver& ADriver, bool AEnable)
    : TRemoteExecuteBaseDriver(ADriver, AEnable) {
  // FKind already has its initial value here, since member initialisers run before the constructor
  // body.
  FDriverDeviceTitle = DeviceName(FKind);
}

WideString TRemoteExecuteBaseDriverSerialFlash::DeviceName(TSerialDeviceKind Kind) {
  // The kind is used as an index, so the table has to list the devices in the order of the
  // enumeration. Wrapping the name in WideString gives + a string to work on, as two plain
  // pointers cannot be added.
  return kSerialDevicePrefix + WideString(kSerialDeviceParameters[std::size_t(Kind)].Name);
}

std::vector<WideString> TRemoteExecuteBaseDriverSerialFlash::SupportedDeviceNames() {
  std::vector<WideString> names;
  for (const TSerialDeviceParameters& device : kSerialDeviceParameters) names.push_back(DeviceName(device.Kind));
  return names;
}

// Searches for the table's name inside the given one, so the full titles from SupportedDeviceNames
// work as well as bare device names. Table order decides when more than one name occurs in the
// text.
void TRemoteExecuteBaseDriverSerialFlash::SetSelectedDevice(const WideString& Name) {
  const WideString name = UpperCaseText(Name);
  const auto device = std::find_if(kSerialDeviceParameters.begin(), kSerialDeviceParameters.end(),
                                   [&](const TSerialDeviceParameters& d) {
                                     return name.find(UpperCaseText(d.Name)) != WideString::npos;
                                   });
  if (device == kSerialDeviceParameters.end()) return;
  FKind = device->Kind;
  FDriverDeviceTitle = DeviceName(FKind);
  // Replaces all earlier spaces with one that starts at 0 and is 8 bits wide. SectorSize is in
  // units of 1024 bytes, so 16 sectors of 64 give 1048576 bytes.
  FFlashMemorySpaceArray = {{0, 0, uint32_t(device->SectorSize) * 1024 * uint32_t(device->SectorNum), 8}};
}

void TRemoteExecuteBaseDriverSerialFlash::SetSelectedSPI(const WideString& Id) {
  const auto entry = std::find_if(FSPIList.begin(), FSPIList.end(),
                                  [&](const auto& e) { return SameTextIgnoringCase(e.first, Id); });
  if (entry != FSPIList.end()) FSPISelected = entry->second;
}

bool TRemoteExecuteBaseDriverSerialFlash::GetSPIData(const IDeviceLink& DeviceLink, bool& SoftwarePlatform,
                                                     bool& SPIClock) {
  bool found = false;
  if (!DeviceLink) return found;
  // A walk the host fails part way leaves the controllers found before, and
  // the one selected among them.
  const TSPIList listed = FSPIList;
  const TSPIData selected = FSPISelected;
  // Compared by count rather than tested for being nonzero, so a call made while another exception
  // is already unwinding still counts as a normal exit when it returns.
  const int unwinding = std::uncaught_exceptions();
  const TFinally restore([&] {
    if (std::uncaught_exceptions() == unwinding) return;
    FSPIList = listed;
    FSPISelected = selected;
  });
  // Cleared once the restore is in place. An ordinary return, even one caused by a broken rule,
  // keeps the controllers listed so far, and the old selection survives if none was added.
  FSPIList.clear();
  IEmbeddedStackSync sync;
  if (const IProject project = DeviceLink.GetProject())
    if (const IEmbeddedProject embedded = IEmbeddedProject::FromProject(project)) {
      IEmbeddedStack stack;
      CheckResult(OpenEmbeddedStack(embedded.GetSoftwarePlatformFile(), stack));
      if (stack) sync = stack.GetStackSync();
    }
  if (!sync) return found;
  // The two flags are not reset on entry, so their starting values are up to the caller. SPIClock
  // is written when a controller has a driver stacked on it.
  SoftwarePlatform = true;
  // The name of the stack doubles as the text of the processor clock, which
  // InternalRemoteDriverInit later parses as a number.
  const WideString processorClock = sync.GetStackName();

  // The first item stacked on Item, or empty.
  auto stackedOn = [&](const WideString& item) {
    return sync.GetStackedItemCount(item) > 0 ? sync.GetStackedItem(item, 0) : WideString();
  };
  const int32_t items = sync.GetItemCount();
  for (int32_t i = 0; i < items; ++i) {
    const WideString item = sync.GetItemId(i);
    if (!sync.IsValidItem(item) || !SameTextIgnoringCase(item, kSPIPeripheralId)) continue;
    const int32_t links = sync.GetLinkCount(item);
    for (int32_t l = 0; l < links; ++l) {
      const WideString link = sync.GetLink(item, l);
      const WideString type = sync.GetItemType(link);
      const bool bootloader = type == kBootloaderV2Type || type == kBootloaderType;
      if (!bootloader && type != kSPIControllerType) continue;
      // A description that breaks a rule ends the whole search.
      if (bootloader && IsTrue(sync.GetItemOption(link, kSarmodeckOption))) return found;
      // The stack is two levels deep: the driver sits on the controller and the flash on the
      // driver. With no driver there is nothing to ask about a flash.
      const WideString driver = stackedOn(link);
      const WideString flash = driver.empty() ? WideString() : stackedOn(driver);
      // A plain controller whose driver carries no flash ends the search; a bootloader may have a
      // driver without one, and a controller with no driver at all goes on with the default clock.
      if (!bootloader && !driver.empty() && flash.empty()) return found;
      WideString clock = kDefaultSPIClock;
      if (!driver.empty()) {
        if (sync.GetItemName(driver) != kSPIDriverName || IsTrue(sync.GetItemOption(driver, kMultiplexOption)))
          return found;
        // An empty option overwrites the default clock, and the configuration word made from it
        // later is then 0.
        clock = sync.GetItemOption(driver, kSPIFrequencyOption);
        SPIClock = !clock.empty();
      }
      if (!flash.empty() && sync.GetItemName(flash) != kSerialFlashDriverName) return found;
      const WideString base = sync.GetItemOption(link, kBaseAddressOption);
      if (base.empty()) return found;
      // Kept as text: a value that is no number or too large does not stop the search but shows up
      // when the configuration block is built.
      FSPIList.emplace_back(link, TSPIData{processorClock, base, clock});
      // Repeated for each controller added, so with distinct ids the last one found ends up
      // selected.
      SetSelectedSPI(link);
      found = true;
    }
  }
  return found;
}

HRESULT TRemoteExecuteBaseDriverSerialFlash::BlankCheckSectors(uint32_t FlashSpace, uint32_t FirstSector,
                                                               uint32_t LastSector, int32_t& Result) {
  Result = 0;
  return Guard([&] {
    Result = BlankCheckEachSector(FirstSector, LastSector, [&](uint32_t sector) {
      // The address goes out whole, whereas the erase command below takes it relative to the flash
      // base.
      const uint32_t address = AddressFromSector(FlashSpace, sector);
      return RunFlashCommand(kBlankCheck, {address, address, 0});
    });
  });
}

HRESULT TRemoteExecuteBaseDriverSerialFlash::GetFlashSectorFromAddress(uint32_t, uint32_t Address, uint32_t& Result) {
  Result = (Address - FlashStart()) / SectorBytes();
  return S_OK;
}

HRESULT TRemoteExecuteBaseDriverSerialFlash::GetFlashAddressFromSector(uint32_t, uint32_t Sector, uint32_t& Result) {
  return Guard([&] { Result = FlashAddress(uint64_t(Sector) * SectorBytes() + FlashStart()); });
}

HRESULT TRemoteExecuteBaseDriverSerialFlash::IsFlashWidthSupported(int32_t WidthInBits, bool& Result) {
  Result = WidthInBits == 8;
  return S_OK;
}

HRESULT TRemoteExecuteBaseDriverSerialFlash::GetDefaultFlashWidth(int32_t& Result) {
  Result = 8;
  return S_OK;
}

HRESULT TRemoteExecuteBaseDriverSerialFlash::SupportsAction(uint32_t Command, bool& Result) {
  // kReadFlash is included because RemoteDataRead fetches the contents through the remote driver
  // with it.
  Result = Command == kCopyToFlash || Command == kErase || Command == kBlankCheck || Command == kCompare ||
           Command == kReadFlash;
  return S_OK;
}

int32_t TRemoteExecuteBaseDriverSerialFlash::GetProcessorByteOrder() { return 1; }

int32_t TRemoteExecuteBaseDriverSerialFlash::RemoteDataRead(uint32_t, uint32_t* Buffer, uint32_t Address,
                                                            uint32_t ByteCount) {
  TDriverTransaction transaction(*this);
  // The program copies into the data area: never more than it holds, or RAM
  // past it (which no uninstall restores) would be overwritten.
  const uint32_t piece = GetDataAreaSize();
  int32_t status = 0;
  // A read of 1200 bytes goes as 512, 512 and 176. The first nonzero status ends the loop and is
  // returned; a count of 0 runs no command and returns 0.
  for (uint32_t done = 0; done < ByteCount && status == 0; done += piece) {
    const uint32_t count = std::min(piece, ByteCount - done);
    status = RunCommand(kReadFlash, {Address + done, count});
    // Has to come before the next command, which would overwrite the data area. Buffer holds one
    // byte per cell, so the byte count done is also the index.
    ReadTarget(FDriverMemorySpaceIndex, DataBase(), Buffer + done, count);  // whatever the status
  }
  return status;
}

int32_t TRemoteExecuteBaseDriverSerialFlash::InternalFlashErase(uint32_t FlashSpace, uint32_t StartAddress,
                                                                uint32_t EndAddress) {
  return EraseSectorBySector(FlashSpace, StartAddress, EndAddress, [&](uint32_t sector) {
    return RunCommand(kErase, {AddressFromSector(FlashSpace, sector) - FlashStart()});
  });
}

// Returns 0, the success status, so that an erase or a write carries on without a prepare command.
int32_t TRemoteExecuteBaseDriverSerialFlash::PrepareSectors(uint32_t, uint32_t, uint32_t) { return 0; }

void TRemoteExecuteBaseDriverSerialFlash::InternalRemoteDriverInit() {
  // The block goes into memory next to the remote driver's own areas, so there is nowhere to put
  // it until the driver is loaded.
  if (!FInternalIsDriverLoaded) return;
  // The order is the layout the remote driver reads, so words must not be swapped. All texts are
  // converted before anything is written: one that does not fit raises here and leaves target
  // memory as it was.
  const uint32_t words[kConfigurationWords] = {ConfigurationWord(L"base address", FSPISelected.FSPIBaseAddress),
                                               ConfigurationWord(L"clock", FSPISelected.FSPIClockFreq),
                                               ConfigurationWord(L"processor clock", FSPISelected.FProcessorClockFreq),
                                               SectorBytes(),
                                               PageBytes(),
                                               0};
  // One cell per target byte, so six words take 24 cells.
  std::array<uint32_t, 4 * kConfigurationWords> block{};
  const bool bigEndian = GetProcessorByteOrder() == 1;
  // Big-endian puts the high byte first: a clock of 2500000 is 0x002625A0 and fills its four cells
  // with 00, 26, 25, A0.
  for (uint32_t k = 0; k < kConfigurationWords; ++k) PutTargetWord(block.data() + 4 * k, words[k], bigEndian);
  // The areas lie one after the other from ParamBase: 16 bytes of parameters, 8 of result and 512
  // of data put this block at ParamBase + 536. Changing one of those sizes moves it, and the
  // remote driver has to agree.
  WriteTarget(FDriverMemorySpaceIndex,
              ParamBase() + GetParameterBlockSize() + GetResultBlockSize() + GetDataAreaSize(), block.data(),
              uint32_t(block.size()));
}

uint32_t TRemoteExecuteBaseDriverSerialFlash::GetFlashPageFromAddress(uint32_t, uint32_t Address) {
  // Counted from address 0, as in the parallel writer, but with the page size of the selected
  // device; a page number therefore loses its meaning when another device is chosen.
  return Address / PageBytes();
}

uint32_t TRemoteExecuteBaseDriverSerialFlash::GetFlashAddressFromPage(uint32_t, uint32_t Page) {
  return Page * PageBytes();
}

uint32_t TRemoteExecuteBaseDriverSerialFlash::GetDataAreaSize() { return kSerialDataAreaSize; }
uint32_t TRemoteExecuteBaseDriverSerialFlash::GetReadBlockSize() { return kSerialDataAreaSize; }
uint32_t TRemoteExecuteBaseDriverSerialFlash::GetParameterBlockSize() { return kSerialParameterBlockSize; }
uint32_t TRemoteExecuteBaseDriverSerialFlash::GetResultBlockSize() { return kSerialResultBlockSize; }
uint32_t TRemoteExecuteBaseDriverSerialFlash::GetEntryPointAddress() { return DriverBase(); }

void TRemoteExecuteBaseDriverSerialFlash::GetRemoteCommandResult(TRemoteCommandResult& Result) {
  uint32_t block[kSerialResultBlockSize] = {};
  // The result block follows the parameter block directly. All 8 bytes are read, though the status
  // takes just the first four.
  ReadTarget(FDriverMemorySpaceIndex, ParamBase() + GetParameterBlockSize(), block, kSerialResultBlockSize);
  // Clears the result words, so a caller that looks at them finds zeros and not the values of an
  // earlier command.
  Result = {};
  Result.statusCode = TargetWord(block, GetProcessorByteOrder() == 1);
}

}  // namespace tvk
