#pragma once
// The flash algorithm every concrete writer shares: an image is widened to
// whole flash units, the range erased, and the data written chunk by chunk
// through the RAM data area, each chunk programmed (and verified) by a
// remote command; and the erase, blank-check and compare operations built on
// the same steps. Each served operation answers a status: 0 success, 1 no
// remote driver loaded or aborted through the callback, otherwise the remote
// driver's status.
#include "Tovik.Classes.RemoteExecute.h"

#include <algorithm>
#include <utility>

namespace tvk {

class TRemoteExecuteBaseDriver : public TQLBAbstractRemoteExecuteBaseDriver {
public:
  using TQLBAbstractRemoteExecuteBaseDriver::TQLBAbstractRemoteExecuteBaseDriver;

  // ---- Served flash operations
  // Those that change flash answer busy, moving nothing, while another
  // operation of the writer is open (asked from the host's callback).
  HRESULT ProgramImage(uint32_t FlashSpace, const IDataChunkImageInterface& Image, bool AutoChecksum,
                       bool PreserveSectorData, bool ResetAfterLoad, bool Verify, int32_t& Result) override;
  // Command 53 (first sector, last sector, 0): the remote driver checks the range.
  HRESULT BlankCheckSectors(uint32_t FlashSpace, uint32_t FirstSector, uint32_t LastSector, int32_t& Result) override;
  // Command 58 (0): the whole device in one command.
  HRESULT EraseDevice(uint32_t FlashSpace, int32_t& Result) override;
  // By command, a range whose ends the flash does not both hold is refused
  // (invalid sector) before anything runs: its sectors would be others, or none.
  HRESULT EraseAddressRange(uint32_t FlashSpace, uint32_t StartAddress, uint32_t EndAddress, bool ByProgramming,
                            int32_t& Result) override;
  // The sectors' start addresses to EraseAddressRange, by command. A sector
  // the writer knows its flash does not hold is refused (invalid sector)
  // before anything runs: its address would name another sector, or none.
  HRESULT EraseSectorRange(uint32_t FlashSpace, uint32_t FirstSector, uint32_t LastSector, int32_t& Result) override;
  // The number of differing bytes (0: identical); 1 also when unloaded, and
  // when the callback asked to abort before the last block was read.
  HRESULT CompareImage(uint32_t FlashSpace, const IDataChunkImageInterface& Image, uint32_t StartAddress,
                       uint32_t ByteCount, bool AutoChecksum, int32_t& Result) override;

  // ---- The algorithm
  int32_t FlashWrite(uint32_t FlashSpace, TDataChunkImage& Image, bool AutoChecksum, bool Preserve,
                     bool ResetAfterLoad, bool Verify) override;
  // Widens Source to whole sectors (Preserve: their other bytes read back
  // from flash) or whole pages (the other bytes 0xFF).
  void BuildFlashImage(uint32_t FlashSpace, const TDataChunkImage& Source, bool Preserve,
                       TDataChunkImage& FlashImage) override;
  // By programming: the bytes from Start up to, not including, End become
  // 0xFF and the rest of each touched sector keeps its contents. Otherwise
  // every sector from Start's to End's is erased.
  int32_t FlashErase(uint32_t FlashSpace, uint32_t StartAddress, uint32_t EndAddress, bool ByProgramming);
  int32_t FlashCompare(uint32_t FlashSpace, TDataChunkImage& Image, uint32_t StartAddress, uint32_t ByteCount,
                       bool AutoChecksum);
  // RemoteDataRead that raises when the read did not take place: a writer
  // that reads through its program's data area answers the program's status,
  // and the buffer then holds whatever the area held before.
  void ReadFlash(uint32_t FlashSpace, uint32_t* Buffer, uint32_t Address, uint32_t ByteCount);
  // IFlashWriterFace: ReadFlash inside a driver transaction.
  void ReadFlashBytes(uint32_t FlashSpace, uint32_t Address, uint32_t Count, uint32_t* Cells) override;

  // ---- Command-level steps
  // Prepare; copy the data area to flash (51); with Verify and success, compare (56).
  int32_t ProgramChunk(uint32_t FlashSpace, uint32_t RamAddress, bool Verify, uint32_t ByteCount,
                       uint32_t FlashAddress) override;
  // Reads flash through the flash space's global memory space; a failed read raises.
  int32_t RemoteDataRead(uint32_t FlashSpace, uint32_t* Buffer, uint32_t Address, uint32_t ByteCount) override;
  // Prepare, then command 52 (first sector, last sector, kHz).
  int32_t InternalFlashErase(uint32_t FlashSpace, uint32_t StartAddress, uint32_t EndAddress) override;
  // Command 50 with the sectors of both addresses.
  int32_t PrepareSectors(uint32_t FlashSpace, uint32_t StartAddress, uint32_t EndAddress) override;
  uint32_t GetDataAreaSize() override;  // 512
  uint32_t GetParameterBlockSize() override;
  uint32_t GetResultBlockSize() override;

protected:
  // The bytes of a sector, and of a page: a unit ends at its start plus its
  // size, less one (the unit after the last may have no address of its own).
  virtual uint32_t SizeOfSector(uint32_t FlashSpace, uint32_t Sector) = 0;
  virtual uint32_t SizeOfPage(uint32_t FlashSpace, uint32_t Page) = 0;
  // Whether the flash holds Sector. A writer that knows nothing of its
  // sectors holds every one: its remote driver judges them.
  virtual bool HoldsSector(uint32_t) { return true; }
  // Whether the flash holds Address; a writer that does not know its flash
  // holds every address, as every sector.
  virtual bool HoldsAddress(uint32_t Address);
  // Whether the host's conversions answer for Address, and for Sector: those
  // of the flash, and its end (one past its last byte, whose sector is the
  // number of sectors). An address below the flash would come out as some
  // other sector (its offset wraps), one past the end as a sector the flash
  // lacks, a sector past the end as some other address: all are failures. A
  // writer that does not know its flash answers for every one.
  bool ConvertsAddress(uint32_t Address);
  bool ConvertsSector(uint32_t Sector);
  // Whether the bytes First to Last reach outside the flash the writer knows
  // (before it knows its flash, nothing is outside: its program judges).
  bool LiesOutsideTheFlash(uint64_t First, uint64_t Last);
  // Whether a write of the bytes First to Last would erase a sector the
  // writer does not hold (HoldsAddress): refused before its program is
  // installed. The CFI writer holds none until its chip answers a query,
  // though its flash can be read before.
  bool CannotErase(uint64_t First, uint64_t Last);
  // Whether this writer reads its flash through the flash space's memory
  // space (RemoteDataRead here); one that reads through its program does not.
  virtual bool ReadsThroughFlashSpace() { return true; }
  // Whether a read of flash space FlashSpace would fail for a memory space
  // the driver has not: a job that reads it is refused before its program is
  // installed (which resets the core and runs the start-up command).
  bool FlashSpaceUnreadable(uint32_t FlashSpace);
  // The first and last address of the units (Preserve: sectors, else pages)
  // that hold the bytes First to Last; raises where they do not cover them.
  std::pair<uint64_t, uint64_t> UnitSpan(uint32_t FlashSpace, uint64_t First, uint64_t Last, bool Preserve);
  uint32_t Kilohertz() const { return FDeviceClockFrequency / 1000; }
  // A served operation of one command: 1 when unloaded; inside a driver
  // transaction, 1 when the callback asks to abort, else the command's status.
  int32_t RunFlashCommand(uint32_t Command, std::initializer_list<uint32_t> Arguments);
  // Erasing one command per sector, inside a driver transaction: prepare,
  // then EraseSector(sector) for every sector from Start's to End's in
  // ascending order. A failed sector does not stop the loop, but its status
  // is the result: a later sector's success must not hide it. A sector that
  // ran past its time limit ends the loop (the core is halted), and so does
  // the user's abort, asked between two sectors or answered while one ran:
  // no sector is erased after it.
  template <class F>
  int32_t EraseSectorBySector(uint32_t FlashSpace, uint32_t StartAddress, uint32_t EndAddress, F&& EraseSector) {
    TDriverTransaction transaction(*this);
    int32_t status = PrepareSectors(FlashSpace, StartAddress, EndAddress);
    if (status != 0) return status;
    const uint64_t first = SectorFromAddress(FlashSpace, StartAddress);
    const uint64_t last = SectorFromAddress(FlashSpace, EndAddress);  // 64-bit: the last sector may be 0xFFFFFFFF
    for (uint64_t s = first; s <= last; ++s) {
      if (s != first && DoAbortCheck()) return kRemoteUnloadedOrAborted;
      TRemoteStepName step(*this, L"the erase of sector " + std::to_wstring(s));
      const int32_t sectorStatus = EraseSector(uint32_t(s));
      if (TimedOut(sectorStatus)) return sectorStatus;
      if (sectorStatus == kRemoteUnloadedOrAborted && FCallbackAborted) return sectorStatus;
      if (status == 0) status = sectorStatus;
    }
    return status;
  }
  // A blank check of every sector from First to Last (First alone when Last
  // lies below it), one CheckSector(sector) each, inside one driver
  // transaction: the first status that is not 0 (not blank, aborted) is the
  // answer, and no later sector is checked.
  template <class F>
  int32_t BlankCheckEachSector(uint32_t First, uint32_t Last, F&& CheckSector) {
    if (const int32_t refused = Refusal()) return refused;
    TDriverTransaction transaction(*this);
    for (uint64_t s = First; s <= std::max(First, Last); ++s)  // 64-bit: Last may be 0xFFFFFFFF
      if (const int32_t status = CheckSector(uint32_t(s))) return status;
    return 0;
  }
  // After a write that stopped, or failed, once its erase had begun: the
  // bytes Preserve kept around the image (the first Head and the last Tail
  // bytes of Flash) that the flash no longer holds are programmed back, the
  // user's abort held off meanwhile (not after a time-out: the core is
  // halted). Their statuses change nothing, the write already answers its
  // failure; kept bytes the flash still does not hold are named to the user.
  void ProgramKeptBytesBack(uint32_t FlashSpace, const TDataChunkImage& Flash, uint32_t Head, uint32_t Tail,
                            bool Verify);
};

}  // namespace tvk
