#include "Tovik.Classes.FlashWrite.h"

#include "Classes.h"
#include "Extension.Util.h"
#include "Tovik.Utils.h"
#include "ZUL.Util.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace tvk {

namespace {

using namespace remote_command;

// Progress of one program run: 0 at the start, 50 after widening, 50 after
// erasing, 900 spread over the chunks, 1000 at the end.
constexpr int32_t kProgressStart = 0, kProgressWiden = 50, kProgressErase = 50, kProgressChunks = 900,
                  kProgressEnd = 1000;

constexpr uint32_t kErasedCell = 0xFF;

// Sets the progress to its end however the run ends, before the transaction
// that encloses it closes.
template <class F>
int32_t EndingAt1000(TProgressUpdaterHelper& progress, F&& run) {
  int32_t result;
  try {
    result = run();
  } catch (...) {
    progress.Update(kProgressEnd);
    throw;
  }
  progress.Update(kProgressEnd);
  return result;
}

// Opens the transaction of a run whose progress has begun: an install that
// fails ends the progress too, before its error goes on.
TDriverTransaction OpenedEndingAt1000(TProgressUpdaterHelper& progress, TQLBAbstractRemoteExecuteBaseDriver& writer) {
  try {
    return TDriverTransaction(writer);
  } catch (...) {
    progress.Update(kProgressEnd);
    throw;
  }
}

}  // namespace

// ---- Served operations

HRESULT TRemoteExecuteBaseDriver::ProgramImage(uint32_t FlashSpace, const IDataChunkImageInterface& Image,
                                               bool AutoChecksum, bool PreserveSectorData, bool ResetAfterLoad,
                                               bool Verify, int32_t& Result) {
  Result = 0;
  return Guard([&] {
    if ((Result = InUse()) != 0) return;  // asked from the callback of an open operation
    TDataChunkImage image;
    ImportDataChunkImage(Image, image);
    Result = FlashWrite(FlashSpace, image, AutoChecksum, PreserveSectorData, ResetAfterLoad, Verify);
  });
}

HRESULT TRemoteExecuteBaseDriver::BlankCheckSectors(uint32_t, uint32_t FirstSector, uint32_t LastSector,
                                                    int32_t& Result) {
  Result = 0;
  return Guard([&] { Result = RunFlashCommand(kBlankCheck, {FirstSector, LastSector, 0}); });
}

HRESULT TRemoteExecuteBaseDriver::EraseDevice(uint32_t, int32_t& Result) {
  Result = 0;
  return Guard([&] {
    if ((Result = InUse()) == 0) Result = RunFlashCommand(kEraseDevice, {0});
  });
}

HRESULT TRemoteExecuteBaseDriver::EraseAddressRange(uint32_t FlashSpace, uint32_t StartAddress, uint32_t EndAddress,
                                                    bool ByProgramming, int32_t& Result) {
  Result = 0;
  return Guard([&] {
    // A range that ends below its start names no bytes, by either road: it is
    // refused before the program is installed (which resets the core), and
    // never read as the sector its two ends share.
    if (EndAddress < StartAddress) {
      Result = kRemoteInvalidSector;
      return;
    }
    // Erasing by programming writes the range as any image (its own checks).
    if (!ByProgramming && (!HoldsAddress(StartAddress) || !HoldsAddress(EndAddress))) {
      Result = kRemoteInvalidSector;
      return;
    }
    if ((Result = InUse()) == 0) Result = FlashErase(FlashSpace, StartAddress, EndAddress, ByProgramming);
  });
}

HRESULT TRemoteExecuteBaseDriver::EraseSectorRange(uint32_t FlashSpace, uint32_t FirstSector, uint32_t LastSector,
                                                   int32_t& Result) {
  Result = 0;
  return Guard([&] {
    if (!HoldsSector(FirstSector) || !HoldsSector(LastSector)) {
      Result = kRemoteInvalidSector;
      return;
    }
    CheckResult(EraseAddressRange(FlashSpace, AddressFromSector(FlashSpace, FirstSector),
                                  AddressFromSector(FlashSpace, LastSector), false, Result));
  });
}

HRESULT TRemoteExecuteBaseDriver::CompareImage(uint32_t FlashSpace, const IDataChunkImageInterface& Image,
                                               uint32_t StartAddress, uint32_t ByteCount, bool AutoChecksum,
                                               int32_t& Result) {
  Result = 0;
  return Guard([&] {
    TDataChunkImage image;
    ImportDataChunkImage(Image, image);
    Result = FlashCompare(FlashSpace, image, StartAddress, ByteCount, AutoChecksum);
  });
}

// ---- The algorithm

int32_t TRemoteExecuteBaseDriver::FlashWrite(uint32_t FlashSpace, TDataChunkImage& Image, bool AutoChecksum,
                                             bool Preserve, bool ResetAfterLoad, bool Verify) {
  if (const int32_t refused = Refusal()) return refused;
  TProgressUpdaterHelper progress(FInternalFlashWriterCallbackInterface, kProgressStart);
  progress.Update(kProgressStart);
  // A program file without data: nothing to widen, erase or program.
  if (Image.DataLen == 0) {
    progress.Update(kProgressEnd);
    return 0;
  }
  // Bytes the flash does not hold are refused before the program is
  // installed: installing resets the core, which a refused write leaves as it was.
  const uint64_t last = uint64_t(Image.TargetAddr) + Image.DataLen - 1;
  if (last > 0xFFFFFFFF) {
    progress.Update(kProgressEnd);
    throw Exception(L"The image runs past the end of the address space");
  }
  if (CannotErase(Image.TargetAddr, last)) {
    progress.Update(kProgressEnd);
    return kRemoteInvalidSector;
  }
  // The bytes its sectors keep around the image are read back from flash:
  // through a memory space the driver has not, that read fails, so the
  // write is refused before the program is installed.
  if (Preserve && FlashSpaceUnreadable(FlashSpace)) {
    bool keeps = true;
    try {
      const auto [a0, a1] = UnitSpan(FlashSpace, Image.TargetAddr, last, true);
      keeps = a0 < Image.TargetAddr || a1 > last;
    } catch (...) {
      progress.Update(kProgressEnd);
      throw;
    }
    if (keeps) {
      progress.Update(kProgressEnd);
      throw Exception(L"The flash space lies in a memory space the driver does not have");
    }
  }
  TDriverTransaction transaction = OpenedEndingAt1000(progress, *this);
  return EndingAt1000(progress, [&]() -> int32_t {
    if (DoAbortCheck()) return kRemoteUnloadedOrAborted;
    if (AutoChecksum) InjectChecksum(Image);
    TDataChunkImage flash;
    BuildFlashImage(FlashSpace, Image, Preserve, flash);
    progress.UpdateStep(kProgressWiden);
    if (DoAbortCheck()) return kRemoteUnloadedOrAborted;
    const uint32_t n = flash.DataLen;
    // The bytes around the image that preserve keeps, read back from flash.
    const uint32_t head = Preserve ? Image.TargetAddr - flash.TargetAddr : 0;
    const uint32_t tail = Preserve ? n - head - Image.DataLen : 0;
    FCallbackAborted = false;
    bool ranToEnd = true;
    // Erases, then programs chunk by chunk; the first status that is not 0
    // answers for the write.
    const auto eraseAndProgram = [&]() -> int32_t {
      int32_t result = FlashErase(FlashSpace, flash.TargetAddr, flash.TargetAddr + n - 1, false);
      progress.UpdateStep(kProgressErase);
      // Programming over flash that was not erased would leave the chip with
      // neither the old program nor the new one: nothing is programmed, and
      // the device is not started on what the erase left of the old one.
      if (result != 0) {
        ranToEnd = false;
        if (TimedOut(result))
          ShowErrorMessage(RemoteTimedOutText(FTimedOutStep));
        else if (!FCallbackAborted)
          ShowErrorMessage(L"Erase failed (" + RemoteStatusName(uint32_t(result)) + L"): nothing was programmed!");
        return result;
      }

      const uint32_t c = std::min(GetDataAreaSize(), n + 1);
      // After each chunk the bar stands at the share of the chunks written
      // (in 64 bits): a whole step per chunk would round to 0 past 900 chunks.
      const uint64_t chunks = (uint64_t(n) + c - 1) / c;
      const int32_t chunksFrom = progress.Value();
      uint64_t written = 0;
      // The first chunk that failed answers for the write, whatever the later
      // ones answer: its bytes are not in flash.
      int32_t failed = 0;
      for (uint32_t o = 0; o < n; o += c) {
        if (DoAbortCheck()) {
          result = kRemoteUnloadedOrAborted;
          ranToEnd = false;
          break;
        }
        // Only the image's bytes: a short last chunk is not padded.
        const uint32_t length = std::min(c, n - o);
        result = RemoteDataWrite(DataBase(), flash.DataArray.Data() + o, length, false);
        if (result != 0) {
          ranToEnd = false;
          break;
        }
        {
          const uint32_t at = flash.TargetAddr + o;
          TRemoteStepName name(*this, L"the programming of " + FormatHex0x(at, 8) + L" to " +
                                          FormatHex0x(int64_t(at) + length - 1, 8));
          result = ProgramChunk(FlashSpace, DataBase(), Verify, length, at);
        }
        if (result != 0 && failed == 0) failed = result;
        // A program that never finished has its core halted: no question, no next chunk.
        if (TimedOut(result)) {
          ShowErrorMessage(RemoteTimedOutText(FTimedOutStep));
          ranToEnd = false;
          break;
        }
        // The user's abort while the chunk ran: no question about it.
        if (result != 0 && FCallbackAborted) {
          ranToEnd = false;
          break;
        }
        if (result != 0 &&
            !ConfirmOkCancel(L"Error: " + RemoteStatusName(uint32_t(result)) + L"\r\n" + L" OK to continue?")) {
          ranToEnd = false;
          break;
        }
        progress.Update(chunksFrom + int32_t(++written * kProgressChunks / chunks));
      }
      return failed != 0 ? failed : result;
    };
    // However the write ends once its erase began (a refused or aborted
    // erase or chunk, a time-out, a failed host call), the erased sectors
    // took the kept bytes with them: they go back before the answer.
    int32_t failed;
    try {
      failed = eraseAndProgram();
    } catch (...) {
      ProgramKeptBytesBack(FlashSpace, flash, head, tail, Verify);
      throw;
    }
    if (failed != 0) ProgramKeptBytesBack(FlashSpace, flash, head, tail, Verify);
    // Started only once the remote driver is gone and target RAM restored,
    // at the end of the outermost installation.
    if (ranToEnd && ResetAfterLoad) RunAfterRemoval();
    return failed;
  });
}

void TRemoteExecuteBaseDriver::ProgramKeptBytesBack(uint32_t FlashSpace, const TDataChunkImage& Flash, uint32_t Head,
                                                     uint32_t Tail, bool Verify) {
  if (Head == 0 && Tail == 0) return;
  const TValueScope<bool> held(FAbortHeld, true);
  const uint32_t c = GetDataAreaSize();
  const uint32_t n = Flash.DataLen;
  const std::pair<uint32_t, uint32_t> margins[] = {{0, Head}, {n - Tail, n}};
  std::vector<uint32_t> read;
  // The first and last kept byte of a piece the flash does not hold; a flash
  // that cannot be read (its program halted) tells nothing: the whole piece.
  const auto notHeld = [&](uint32_t at, uint32_t length, const uint32_t* kept) -> std::optional<std::pair<uint32_t, uint32_t>> {
    read.assign(length, 0);
    try {
      ReadFlash(FlashSpace, read.data(), at, length);
    } catch (const Exception&) {
      return std::pair{0u, length - 1};
    }
    uint32_t first = length, last = 0;
    for (uint32_t k = 0; k < length; ++k)
      if ((read[k] & 0xFF) != (kept[k] & 0xFF)) {
        first = std::min(first, k);
        last = k;
      }
    if (first == length) return std::nullopt;
    return std::pair{first, last};
  };
  // The kept bytes the flash still lacks at the end, as address ranges.
  std::vector<std::pair<uint32_t, uint32_t>> lost;
  for (const auto& [from, to] : margins)
    for (uint32_t o = from; o < to; o += c) {
      const uint32_t length = std::min(c, to - o);
      const uint32_t at = Flash.TargetAddr + o;
      const uint32_t* kept = Flash.DataArray.Data() + o;
      auto missing = notHeld(at, length, kept);
      if (!missing) continue;
      // A core halted mid-command runs nothing more in this operation. A
      // write that raises (the link is gone) leaves the piece missing: the
      // user is still told below, before the write's own error goes on.
      try {
        if (!FTimedOut && RemoteDataWrite(DataBase(), kept, length, false) == 0) {
          TRemoteStepName name(*this, L"the programming back of " + FormatHex0x(at, 8) + L" to " +
                                          FormatHex0x(int64_t(at) + length - 1, 8));
          ProgramChunk(FlashSpace, DataBase(), Verify, length, at);
          missing = notHeld(at, length, kept);
          if (!missing) continue;
        }
      } catch (const Exception&) {
      }
      const uint32_t first = at + missing->first, last = at + missing->second;
      if (!lost.empty() && first - lost.back().second <= c)
        lost.back().second = last;
      else
        lost.emplace_back(first, last);
    }
  if (lost.empty()) return;
  // The user asked for these bytes to stay: where they did not, the user is told where.
  WideString ranges;
  for (const auto& [first, last] : lost)
    ranges += (ranges.empty() ? L"" : L", ") + FormatHex0x(first, 8) + L" to " + FormatHex0x(last, 8);
  ShowErrorMessage(L"The lead/trail data kept from " + ranges +
                   L" could not all be programmed back: the flash may no longer hold it!");
}

void TRemoteExecuteBaseDriver::BuildFlashImage(uint32_t FlashSpace, const TDataChunkImage& Source, bool Preserve,
                                               TDataChunkImage& FlashImage) {
  if (FlashSpace >= FFlashMemorySpaceArray.size()) FlashSpace = 0;  // an unknown flash space is the first
  if (Source.DataLen == 0 || Source.DataLen > Source.DataArray.Length())
    throw Exception(L"The image holds no data to program");
  const uint64_t first = Source.TargetAddr;
  const uint64_t last = first + Source.DataLen - 1;
  if (last > 0xFFFFFFFF) throw Exception(L"The image runs past the end of the address space");
  const auto [a0, a1] = UnitSpan(FlashSpace, first, last, Preserve);
  const uint64_t n = a1 - a0 + 1;
  FlashImage = {};
  FlashImage.TargetAddr = uint32_t(a0);
  FlashImage.DataArray.SetLength(n);  // raises for a range no buffer can hold
  FlashImage.DataLen = uint32_t(n);
  uint32_t* cells = FlashImage.DataArray.Data();
  const uint32_t head = uint32_t(first - a0), tail = uint32_t(a1 - last);
  if (Preserve) {
    if (head != 0) ReadFlash(FlashSpace, cells, uint32_t(a0), head);
    if (tail != 0) ReadFlash(FlashSpace, cells + (last + 1 - a0), uint32_t(last + 1), tail);
  } else {
    std::fill_n(cells, n, kErasedCell);
  }
  std::copy_n(Source.DataArray.Data(), Source.DataLen, cells + head);
}

std::pair<uint64_t, uint64_t> TRemoteExecuteBaseDriver::UnitSpan(uint32_t FlashSpace, uint64_t First, uint64_t Last,
                                                                bool Preserve) {
  if (FlashSpace >= FFlashMemorySpaceArray.size()) FlashSpace = 0;  // an unknown flash space is the first
  // The units holding the first and the last byte; the last ends at its start
  // plus its size: the unit after it may have no address (the CFI flash's
  // last sector has none past it).
  uint64_t a0, lastStart, lastSize;
  if (Preserve) {
    a0 = AddressFromSector(FlashSpace, SectorFromAddress(FlashSpace, uint32_t(First)));
    const uint32_t u1 = SectorFromAddress(FlashSpace, uint32_t(Last));
    lastStart = AddressFromSector(FlashSpace, u1);
    lastSize = SizeOfSector(FlashSpace, u1);
  } else {
    a0 = GetFlashAddressFromPage(FlashSpace, GetFlashPageFromAddress(FlashSpace, uint32_t(First)));
    const uint32_t p1 = GetFlashPageFromAddress(FlashSpace, uint32_t(Last));
    lastStart = GetFlashAddressFromPage(FlashSpace, p1);
    lastSize = SizeOfPage(FlashSpace, p1);
  }
  if (lastSize == 0 || a0 > First || lastStart > Last || lastStart + lastSize - 1 < Last)
    throw Exception(L"The flash units do not cover the image");
  const uint64_t a1 = lastStart + lastSize - 1;
  if (a1 > 0xFFFFFFFF) throw Exception(L"The flash unit runs past the end of the address space");
  return {a0, a1};
}

int32_t TRemoteExecuteBaseDriver::FlashErase(uint32_t FlashSpace, uint32_t StartAddress, uint32_t EndAddress,
                                             bool ByProgramming) {
  if (const int32_t refused = Refusal()) return refused;
  if (ByProgramming) {
    // A range the flash does not hold is refused as the write would refuse
    // it, before its erased bytes are made: it may span most of the address space.
    if (EndAddress > StartAddress && CannotErase(StartAddress, uint64_t(EndAddress) - 1))
      return kRemoteInvalidSector;
    // A write of erased bytes, with the write's own checks before it installs anything.
    TDataChunkImage erased;
    erased.TargetAddr = StartAddress;
    erased.DataLen = EndAddress > StartAddress ? EndAddress - StartAddress : 0;  // End itself stays
    erased.DataArray.SetLength(erased.DataLen);
    std::fill_n(erased.DataArray.Data(), erased.DataLen, kErasedCell);
    return FlashWrite(FlashSpace, erased, false, true, false, false);
  }
  TDriverTransaction transaction(*this);
  if (DoAbortCheck()) return kRemoteUnloadedOrAborted;
  return InternalFlashErase(FlashSpace, StartAddress, EndAddress);
}

int32_t TRemoteExecuteBaseDriver::FlashCompare(uint32_t FlashSpace, TDataChunkImage& Image, uint32_t StartAddress,
                                               uint32_t ByteCount, bool AutoChecksum) {
  // Its blocks would go on at address 0: nothing is read, nothing compared.
  if (!FitsAddressSpace(StartAddress, ByteCount))
    throw Exception(L"The compared range runs past the end of the address space");
  // Nor is flash the writer does not hold read: installing resets the core.
  if (ByteCount != 0 && LiesOutsideTheFlash(StartAddress, uint64_t(StartAddress) + ByteCount - 1))
    throw Exception(L"The compared range lies outside the flash");
  if (const int32_t refused = Refusal()) return refused;
  // Nothing to compare: no difference, and no install (which resets the core) for it.
  if (ByteCount == 0) {
    TProgressUpdaterHelper progress(FInternalFlashWriterCallbackInterface, kProgressStart);
    progress.Update(kProgressEnd);
    return 0;
  }
  if (FlashSpaceUnreadable(FlashSpace))
    throw Exception(L"The flash space lies in a memory space the driver does not have");
  TDriverTransaction transaction(*this);
  TProgressUpdaterHelper progress(FInternalFlashWriterCallbackInterface, kProgressStart);
  return EndingAt1000(progress, [&]() -> int32_t {
    const uint32_t b = GetReadBlockSize();
    const uint32_t blocks = b < ByteCount ? ByteCount / b : 1;
    const uint32_t blockSize = b < ByteCount ? b : ByteCount;
    if (AutoChecksum) InjectChecksum(Image);  // the checksum that programming wrote
    TDynamicLongWordArray read;
    read.SetLength(ByteCount);
    // The user's abort is asked before each block, as a write asks it before
    // each chunk: a compare of a whole large flash stops at the next block,
    // and answers the abort, not a count of the bytes read so far.
    uint32_t o = 0;
    for (uint32_t k = 0; k < blocks; ++k, o += blockSize) {
      if (DoAbortCheck()) return kRemoteUnloadedOrAborted;
      ReadFlash(FlashSpace, read.Data() + o, StartAddress + o, blockSize);
      // The share of the blocks read, in 64 bits: a step of 1000 / blocks
      // would round to 0 past 1000 blocks and fall short at the last.
      progress.Update(int32_t((uint64_t(k) + 1) * kProgressEnd / blocks));
    }
    if (o < ByteCount) {
      if (DoAbortCheck()) return kRemoteUnloadedOrAborted;
      ReadFlash(FlashSpace, read.Data() + o, StartAddress + o, ByteCount - o);
    }
    int32_t differences = 0;
    for (uint32_t i = 0; i < ByteCount; ++i) {
      const uint32_t expected = i < Image.DataArray.Length() ? Image.DataArray[i] & 0xFF : 0;
      differences += (read[i] & 0xFF) != expected;
    }
    return differences;
  });
}

void TRemoteExecuteBaseDriver::ReadFlash(uint32_t FlashSpace, uint32_t* Buffer, uint32_t Address,
                                         uint32_t ByteCount) {
  const int32_t status = RemoteDataRead(FlashSpace, Buffer, Address, ByteCount);
  if (status == 0) return;
  const WideString range = FormatHex0x(Address, 8) + L" to " + FormatHex0x(int64_t(Address) + ByteCount - 1, 8);
  if (TimedOut(status)) throw Exception(RemoteTimedOutText(L"the reading of " + range));
  throw Exception(L"Reading flash from " + range + L" failed (" + RemoteStatusName(uint32_t(status)) + L")");
}

void TRemoteExecuteBaseDriver::ReadFlashBytes(uint32_t FlashSpace, uint32_t Address, uint32_t Count,
                                              uint32_t* Cells) {
  if (Count == 0) return;
  if (FlashSpaceUnreadable(FlashSpace))
    throw Exception(L"The flash space lies in a memory space the driver does not have");
  TDriverTransaction transaction(*this);
  ReadFlash(FlashSpace, Cells, Address, Count);
}

bool TRemoteExecuteBaseDriver::FlashSpaceUnreadable(uint32_t FlashSpace) {
  return ReadsThroughFlashSpace() && DriverLacksMemorySpace(this->FlashSpace(FlashSpace).globalMemorySpaceIndex);
}

// ---- Command-level steps

bool TRemoteExecuteBaseDriver::HoldsAddress(uint32_t Address) {
  TDeviceFlash flash;
  return !DeviceFlash(flash) || (Address >= flash.Start && Address < flash.End);
}

bool TRemoteExecuteBaseDriver::LiesOutsideTheFlash(uint64_t First, uint64_t Last) {
  TDeviceFlash flash;
  return DeviceFlash(flash) && (First < flash.Start || Last >= flash.End);
}

bool TRemoteExecuteBaseDriver::CannotErase(uint64_t First, uint64_t Last) {
  // The flash is one run of addresses: both ends in it, every byte is.
  return Last > 0xFFFFFFFF || !HoldsAddress(uint32_t(First)) || !HoldsAddress(uint32_t(Last));
}

bool TRemoteExecuteBaseDriver::ConvertsAddress(uint32_t Address) {
  TDeviceFlash flash;
  return !DeviceFlash(flash) || (Address >= flash.Start && Address <= flash.End);
}

bool TRemoteExecuteBaseDriver::ConvertsSector(uint32_t Sector) {
  TDeviceFlash flash;
  return !DeviceFlash(flash) || Sector <= flash.Sectors;
}

int32_t TRemoteExecuteBaseDriver::RunFlashCommand(uint32_t Command, std::initializer_list<uint32_t> Arguments) {
  if (const int32_t refused = Refusal()) return refused;
  TDriverTransaction transaction(*this);
  return DoAbortCheck() ? kRemoteUnloadedOrAborted : RunCommand(Command, Arguments);
}

int32_t TRemoteExecuteBaseDriver::ProgramChunk(uint32_t FlashSpace, uint32_t RamAddress, bool Verify,
                                               uint32_t ByteCount, uint32_t FlashAddress) {
  TDriverTransaction transaction(*this);
  int32_t status = PrepareSectors(FlashSpace, FlashAddress, FlashAddress + ByteCount - 1);
  if (status != 0) return status;
  status = RunCommand(kCopyToFlash, {FlashAddress, RamAddress, ByteCount, Kilohertz()});
  if (Verify && status == 0) status = RunCommand(kCompare, {FlashAddress, RamAddress, ByteCount});
  return status;
}

int32_t TRemoteExecuteBaseDriver::RemoteDataRead(uint32_t FlashSpace, uint32_t* Buffer, uint32_t Address,
                                                 uint32_t ByteCount) {
  ReadTarget(this->FlashSpace(FlashSpace).globalMemorySpaceIndex, Address, Buffer, ByteCount);
  return 0;
}

int32_t TRemoteExecuteBaseDriver::InternalFlashErase(uint32_t FlashSpace, uint32_t StartAddress,
                                                     uint32_t EndAddress) {
  TDriverTransaction transaction(*this);
  const int32_t status = PrepareSectors(FlashSpace, StartAddress, EndAddress);
  if (status != 0) return status;
  const uint32_t first = SectorFromAddress(FlashSpace, StartAddress), last = SectorFromAddress(FlashSpace, EndAddress);
  // One command for the range: a sector's time for each, up to the whole device's.
  const TRemoteCommandTimeLimits& limits = RemoteCommandTimeLimits();
  const uint64_t sectors = last >= first ? uint64_t(last) - first + 1 : 1;
  const uint32_t limit = uint32_t(std::min<uint64_t>(sectors * limits.SectorEraseMs, limits.DeviceEraseMs));
  TRemoteStepName step(*this, first == last ? L"the erase of sector " + std::to_wstring(first)
                                            : L"the erase of sectors " + std::to_wstring(first) + L" to " +
                                                  std::to_wstring(last));
  return RunRemoteCommand(kErase, FCommandResult, {first, last, Kilohertz()}, limit);
}

int32_t TRemoteExecuteBaseDriver::PrepareSectors(uint32_t FlashSpace, uint32_t StartAddress, uint32_t EndAddress) {
  TDriverTransaction transaction(*this);
  return RunCommand(kPrepare, {SectorFromAddress(FlashSpace, StartAddress), SectorFromAddress(FlashSpace, EndAddress)});
}

uint32_t TRemoteExecuteBaseDriver::GetDataAreaSize() { return 512; }
uint32_t TRemoteExecuteBaseDriver::GetParameterBlockSize() { return 20; }
uint32_t TRemoteExecuteBaseDriver::GetResultBlockSize() { return 20; }

}  // namespace tvk
