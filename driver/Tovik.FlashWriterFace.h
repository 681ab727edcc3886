#pragma once
// The module-private face of the module's own flash writers: what the flash
// memory utility dialog needs beyond their dispatch interface (the family,
// the serial writers' SPI controllers and devices, the parallel writers'
// flash data, the CFI writers' query). A writer may come from outside the
// module, so the dialog asks for this face through QueryInterface and never
// casts a dispatch reference; a writer that does not answer is "other".
#include "ORV.SCH.RecordInterfaces.h"
#include "Tovik.Types.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace tvk {

enum class TFlashWriterKind { fwkOther, fwkSerial, fwkParallel, fwkCFI };

// The status a flash operation of the module's writers answers when the
// target-resident program did not finish a command in the time allowed: the
// core is halted, and nothing further ran. Far above the programs' own codes,
// yet a faulty program may answer it too: the writer's CommandTimedOut tells
// the two apart.
inline constexpr std::int32_t kRemoteTimedOut = 256;

// Answered by every flash operation of the module's writers when no remote
// driver is loaded (or the writer's driver is gone) and when the host's
// callback asked to abort.
inline constexpr std::int32_t kRemoteUnloadedOrAborted = 1;

// The target-resident programs' answer to a blank check of a sector that
// holds data (SECTOR_NOT_BLANK); every other non-zero status of theirs is a
// failure of the check. DST_ADDR_ERROR and DST_ADDR_NOT_MAPPED are their
// answer to a CFI query where no flash answers.
inline constexpr std::int32_t kRemoteSectorNotBlank = 8;
inline constexpr std::int32_t kRemoteFlashAddressError = 3, kRemoteFlashAddressNotMapped = 5;

// The name of a remote status in the writer's questions. A status of 12 or
// more has no name of its own: "STATUS_" and its decimal code (a time-out is
// told in words, never by a name).
WideString RemoteStatusName(std::uint32_t status);

// The words for a time-out in Step ("the erase of sector 3").
inline WideString RemoteTimedOutText(const WideString& Step) {
  return L"The flash program did not finish " + Step + L" in time!";
}

// The flash the chip really has: from its first byte to one past its last,
// and its sectors (numbered from 0 at Start).
struct TDeviceFlash {
  std::uint32_t Start = 0;
  std::uint64_t End = 0;
  std::uint32_t Sectors = 0;
};

// One SPI controller of the embedded design, as texts from the host.
struct TSPIData {
  WideString FProcessorClockFreq;
  WideString FSPIBaseAddress;
  WideString FSPIClockFreq;
};
using TSPIList = std::vector<std::pair<WideString, TSPIData>>;

// {6F1D2C8A-3B57-4E09-9A42-1C7D5E8B03F6}
extern const IID IID_IFlashWriterFace;

// Calls stay inside the module (one compiler, one heap); errors raise.
struct IFlashWriterFace : public IUnknown {
  virtual TFlashWriterKind WriterKind() = 0;
  // ---- Serial writers (others: nothing found, nothing changed)
  virtual bool GetSPIData(const IDeviceLink& DeviceLink, bool& SoftwarePlatform, bool& SPIClock) = 0;
  virtual const TSPIList& SPIList() const = 0;
  virtual const TSPIData& SelectedSPI() const = 0;
  virtual void SetSelectedSPI(const WideString& Id) = 0;
  // The values the user set for the selected controller.
  virtual void SetSelectedSPIData(const TSPIData& Data) = 0;
  virtual void SetSelectedDevice(const WideString& Name) = 0;
  // ---- Parallel writers (others: no flash data)
  virtual bool GetFlashData(const IProject& Project) = 0;
  virtual int64_t BaseAddress() const = 0;  // -1 when not known
  virtual int64_t Size() const = 0;         // -1 when not known
  // ---- CFI writers (others: never queried)
  virtual bool QueryOk() const = 0;
  virtual bool QueryFlash(TRemoteCommandResult& Result) = 0;
  // ---- Every family: the chip's own flash, which the typed Flash Size may
  // overstate; false when the writer does not know it (a CFI writer before
  // its query).
  virtual bool DeviceFlash(TDeviceFlash& Flash) = 0;
  // ---- Every family: Count bytes of flash space FlashSpace from Address, as
  // the writer reads them back; raises when the read did not take place.
  virtual void ReadFlashBytes(uint32_t FlashSpace, uint32_t Address, uint32_t Count, uint32_t* Cells) = 0;
  // ---- Every family: whether the target-resident program was read from its
  // file (File: that file's name); without it no job reaches the chip.
  virtual bool ProgramLoaded(WideString& File) const = 0;
  // ---- Every family: whether the last operation answered kRemoteTimedOut
  // because a command ran past its limit (not because the program said 256).
  virtual bool CommandTimedOut() const = 0;

protected:
  ~IFlashWriterFace() = default;
};

}  // namespace tvk
