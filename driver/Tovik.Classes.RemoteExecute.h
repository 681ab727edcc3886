#pragma once
// The base of every flash writer: it keeps a small target-resident program
// (the remote driver, an Intel HEX file in the module's "Templates\" folder),
// installs it in target RAM and removes it again, runs one command at a time
// through the parameter block in RAM and reads its result, and reports
// progress to, and asks for aborts from, the host's flash-writer callback.
//
// The writer reaches the core only through its driver's dispatch interface
// (an ITovikDriver record) and the driver's IMemoryAccess, so each of its
// calls follows the road of a host call. The record is a back reference that
// owns nothing; the driver clears it when it goes.
//
// Cells: every buffer exchanged with IMemoryAccess, every image and every
// command block holds one byte of target memory in each 32-bit element.
#include "ORV.SCH.AbstractClasses.h"
#include "Tovik.Classes.DataChunkImage.h"
#include "Tovik.Classes.h"
#include "Tovik.FlashWriterFace.h"
#include "Tovik.Types.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace tvk {

// Commands of the target-resident programs.
namespace remote_command {
inline constexpr std::uint32_t kInitialise = 40;   // flash start, width in bits
inline constexpr std::uint32_t kCfiQuery = 41;     // flash base
inline constexpr std::uint32_t kPrepare = 50;      // first sector, last sector
inline constexpr std::uint32_t kCopyToFlash = 51;  // flash address, RAM address, byte count, kHz
inline constexpr std::uint32_t kErase = 52;
inline constexpr std::uint32_t kBlankCheck = 53;
inline constexpr std::uint32_t kCompare = 56;      // flash address, RAM address, byte count
inline constexpr std::uint32_t kReadFlash = 57;    // flash address, byte count
inline constexpr std::uint32_t kEraseDevice = 58;  // 0
}  // namespace remote_command

// A sector or address the flash does not hold, as the remote program names it.
inline constexpr std::int32_t kRemoteInvalidSector = 7;
// The status word of a command block until the program answers; the answer
// of an operation asked while one of the writer's commands runs.
inline constexpr std::int32_t kRemoteBusy = 11;

// How long the target-resident program may take over one command before the
// writer gives up on it, in milliseconds. A sound command never comes near:
// the start-up, one chunk's programming and the other short commands take
// milliseconds; a sector erase at most a few seconds; a whole-device erase
// of the largest parts served well under a minute.
struct TRemoteCommandTimeLimits {
  std::uint32_t CommandMs = 5 * 1000;
  std::uint32_t SectorEraseMs = 60 * 1000;
  std::uint32_t DeviceEraseMs = 10 * 60 * 1000;
};
// The limits every writer of the module keeps to.
const TRemoteCommandTimeLimits& RemoteCommandTimeLimits();
// Puts Limits in force (the tests shorten them); answers the ones replaced.
TRemoteCommandTimeLimits SetRemoteCommandTimeLimits(const TRemoteCommandTimeLimits& Limits);

// What the writers time a command by: the milliseconds now, and a wait of
// some milliseconds between looks at the core. Either part null is the
// system's: its tick count, a sleep.
struct TRemoteCommandClock {
  std::uint64_t (*Now)() = nullptr;
  void (*Wait)(std::uint32_t Milliseconds) = nullptr;
};
// Puts Clock in force (the tests give one of their own); answers the one replaced.
TRemoteCommandClock SetRemoteCommandClock(const TRemoteCommandClock& Clock);

// The word in the four byte cells at Cells, in the target's byte order; and
// a word put there.
uint32_t TargetWord(const uint32_t* Cells, bool BigEndian);
void PutTargetWord(uint32_t* Cells, uint32_t Word, bool BigEndian);

// Sends progress (0 ... 1000) to the host's callback; without a callback
// nothing is sent.
class TProgressUpdaterHelper {
public:
  // Sends the initial value.
  TProgressUpdaterHelper(const IFlashWriterCallback& callback, std::int32_t initial);
  void Update(std::int32_t value);
  void UpdateStep(std::int32_t step) { Update(FValue + step); }
  std::int32_t Value() const { return FValue; }

private:
  IFlashWriterCallback FInternalCallBackInterface;
  std::int32_t FValue;
};

class TQLBAbstractRemoteExecuteBaseDriver;

// The scope of every remote operation: installs the remote driver when it is
// not installed and removes it again (restoring target RAM) at the end; the
// abort flag is cleared on entry and exit. Inner scopes find the driver
// installed and do nothing, so only the outermost removes it.
class TDriverTransaction {
public:
  explicit TDriverTransaction(TQLBAbstractRemoteExecuteBaseDriver& driver);
  // Raises what the removal raised, unless an error is already on its way.
  ~TDriverTransaction() noexcept(false);
  TDriverTransaction(const TDriverTransaction&) = delete;
  TDriverTransaction& operator=(const TDriverTransaction&) = delete;

private:
  TQLBAbstractRemoteExecuteBaseDriver& FDriver;  // not counted
  bool FNeedToUninstallDriver = false;
  int FUncaught;
};

// Names what the writer is doing while the scope lasts, for the words of a
// time-out ("the erase of sector 3"); the outer name comes back at its end.
class TRemoteStepName {
public:
  TRemoteStepName(TQLBAbstractRemoteExecuteBaseDriver& driver, WideString step);
  ~TRemoteStepName();
  TRemoteStepName(const TRemoteStepName&) = delete;
  TRemoteStepName& operator=(const TRemoteStepName&) = delete;

private:
  TQLBAbstractRemoteExecuteBaseDriver& FDriver;
  WideString FOuter;
};

class TQLBAbstractRemoteExecuteBaseDriver : public TAbstractFlashWriter,
                                           public IMemoryAccess,
                                           public IFlashWriterDriverLink,
                                           public IFlashWriterFace,
                                           public TReferenceHolder {
public:
  // Create(driver, enable): the driver's dispatch interface and the enable
  // flag; LoadAndInitDriver runs once the object is complete.
  TQLBAbstractRemoteExecuteBaseDriver(const ITovikDriver& ADriver, bool AEnable);
  ~TQLBAbstractRemoteExecuteBaseDriver() override;

  void AfterConstruction() override;

  // True when a writer of Driver keeps its program, or a restore still owed,
  // in any of Length bytes at Address of memory space Space: the host's write
  // or breakpoint there is refused (the removal would undo it, or it would
  // break the running program). Never for a writer's own access.
  static bool WriterHoldsRam(IDispatch* Driver, int32_t Space, uint64_t Address, uint64_t Length);
  // Puts the user's bytes that such writers saved into Cells, the host's read
  // of Count bytes at Address of Space, over what their programs hold there.
  static void ShowUserBytesOfHeldRam(IDispatch* Driver, int32_t Space, uint64_t Address, uint32_t* Cells,
                                     uint64_t Count);
  // True while a writer of Driver has its program installed: between its
  // commands the core is the program's, so the host's run, step or register
  // write would run it or be undone by the removal's reset. Never for the
  // writer's own steering of the core.
  static bool WriterHoldsCore(IDispatch* Driver);
  // True while a writer reads or writes target memory for its own program:
  // bytes it borrows and puts back, never a program written over a breakpoint.
  static bool OwnAccessUnderWay();

  // IUnknown of every interface entry.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return TAbstractSupportService::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return TAbstractSupportService::Release(); }

  // IMemoryAccess: forwarded unchanged to the driver's; without one (or
  // without a driver) Success is false and the call still succeeds.
  HRESULT STDMETHODCALLTYPE MemoryRead(int32_t MemorySpace, uint32_t* Buffer, int64_t Address, int32_t Count,
                                       BOOL* Success) override;
  HRESULT STDMETHODCALLTYPE MemoryWrite(int32_t MemorySpace, uint32_t* Buffer, int64_t Address, int32_t Count,
                                        BOOL* Success) override;

  // IFlashWriterDriverLink: the driver is gone; the writer answers as unloaded.
  void STDMETHODCALLTYPE DriverDestroyed() override;
  // The driver's device goes: a program kept installed is removed now, and
  // whatever the removal did the writer keeps no install nor a restore owed
  // (the chip given back later may hold other RAM). The driver keeps its
  // device while one of the writer's operations runs (OperationRunning).
  void STDMETHODCALLTYPE DeviceLeaving() override;
  bool STDMETHODCALLTYPE OperationRunning() override { return FTransactionDepth > 0; }

  // IFlashWriterFace: a writer of no family; the families override their part.
  TFlashWriterKind WriterKind() override { return TFlashWriterKind::fwkOther; }
  bool GetSPIData(const IDeviceLink&, bool&, bool&) override { return false; }
  const TSPIList& SPIList() const override;
  const TSPIData& SelectedSPI() const override;
  void SetSelectedSPI(const WideString&) override {}
  void SetSelectedSPIData(const TSPIData&) override {}
  void SetSelectedDevice(const WideString&) override {}
  bool GetFlashData(const IProject&) override { return false; }
  int64_t BaseAddress() const override { return -1; }
  int64_t Size() const override { return -1; }
  bool QueryOk() const override { return false; }
  bool QueryFlash(TRemoteCommandResult&) override { return false; }
  bool DeviceFlash(TDeviceFlash&) override { return false; }
  bool ProgramLoaded(WideString& File) const override {
    File = FDriverFileName;
    return FInternalIsDriverLoaded;
  }
  bool CommandTimedOut() const override { return FTimedOut; }
  // Status is the module's own time-out, not a program's status of that value.
  bool TimedOut(int32_t Status) const { return Status == kRemoteTimedOut && FTimedOut; }

  // ---- Served properties of the remote driver (plain field accesses)
  HRESULT SetRemoteDriverDeviceTitle(const WideString& Value) override;
  HRESULT SetRemoteDriverVendorName(const WideString& Value) override;
  HRESULT SetRemoteDriverDeviceName(const WideString& Value) override;
  HRESULT SetRemoteDriverFileName(const WideString& Value) override;
  HRESULT SetRemoteDriverBaseAddress(uint32_t Value) override;
  HRESULT SetRemoteDriverMainEntryPoint(uint32_t Value) override;
  HRESULT SetRemoteDriverParamBaseAddress(uint32_t Value) override;
  HRESULT SetRemoteDriverDataBaseAddress(uint32_t Value) override;
  // The device title, or the vendor and device names joined by a blank.
  HRESULT GetRemoteDriverDeviceTitle(WideString& Result) override;
  HRESULT GetRemoteDriverDeviceName(WideString& Result) override;
  HRESULT GetRemoteDriverVendorName(WideString& Result) override;
  HRESULT GetRemoteDriverFileName(WideString& Result) override;
  HRESULT GetRemoteDriverBaseAddress(uint32_t& Result) override;
  HRESULT GetRemoteDriverMainEntryPoint(uint32_t& Result) override;
  HRESULT GetRemoteDriverParamBaseAddress(uint32_t& Result) override;
  HRESULT GetRemoteDriverDataBaseAddress(uint32_t& Result) override;
  HRESULT GetIsEnabled(bool& Result) override;
  HRESULT GetIsInitialized(bool& Result) override;
  HRESULT GetIsDriverLoaded(bool& Result) override;
  HRESULT GetIsDriverInstalled(bool& Result) override;
  HRESULT GetPreserveState(bool& Result) override;
  HRESULT GetIsAborting(bool& Result) override;

  // ---- Served flash-writer operations of this level
  // 1 when the remote driver is installed (installing it if it is not), 0
  // when none is loaded; the time-out status when the program never answered
  // its start-up (the core halted, RAM put back).
  HRESULT InstallDriver(int32_t& Result) override;
  // Resets the processor and writes back the RAM an install saved, then
  // starts the core from reset when a write asked for it; 0. Fails, moving
  // nothing, while an operation of the writer runs (from its callback).
  HRESULT UninstallDriver(int32_t& Result) override;
  // Fails, changing nothing, while an operation of the writer runs.
  HRESULT ClearFlashMemorySpaces() override;
  HRESULT GetFlashMemorySpaceCount(int32_t& Result) override;
  // Refused, nothing added, when EndAddress lies below StartAddress.
  HRESULT AddFlashMemorySpace(uint32_t GlobalMemorySpace, uint32_t StartAddress, uint32_t EndAddress,
                              uint32_t WidthInBits, int32_t& Result) override;
  // An index outside the list leaves the outputs as they were.
  HRESULT GetFlashMemorySpace(uint32_t Index, uint32_t* GlobalMemorySpace, uint32_t* StartAddress,
                              uint32_t* EndAddress, uint32_t* WidthInBits) override;
  // Some space of that global index holds start <= Address <= end.
  HRESULT IsAddressInFlashMemorySpace(uint32_t GlobalMemorySpace, uint32_t Address, bool& Result) override;
  // Only sets the reported flag: running operations stop on the callback's answer.
  HRESULT AbortOperation(int32_t& Result) override;
  // An empty record removes the callback.
  // A callback that holds this writer, itself or through others, is refused.
  HRESULT SetFlashWriterCallback(const IFlashWriterCallback& Callback, int32_t& Result) override;
  HRESULT IsFlashWidthSupported(int32_t WidthInBits, bool& Result) override;  // every width
  HRESULT GetDefaultFlashWidth(int32_t& Result) override;                     // 16
  HRESULT SupportsAction(uint32_t Command, bool& Result) override;            // 50, 51, 52, 53, 56
  // A new list of the devices the writer can program (SupportedDeviceNames).
  HRESULT GetSupportedDevicesList(IStrings& Result) override;

  // The names GetSupportedDevicesList serves: none.
  virtual std::vector<WideString> SupportedDeviceNames();

  // ---- Operations the writers build on (slot order after the served ones)
  virtual int32_t GetProcessorByteOrder() = 0;  // 0 little-endian, 1 big-endian
  virtual void InjectChecksum(TDataChunkImage& Image);
  // Copies a served image: target address, length, then every element by index.
  virtual void ImportDataChunkImage(const IDataChunkImageInterface& Source, TDataChunkImage& Image);
  virtual void LoadAndInitDriver();
  virtual int32_t ProgramChunk(uint32_t FlashSpace, uint32_t RamAddress, bool Verify, uint32_t ByteCount,
                               uint32_t FlashAddress) = 0;
  virtual int32_t RemoteDataRead(uint32_t FlashSpace, uint32_t* Buffer, uint32_t Address, uint32_t ByteCount) = 0;
  virtual int32_t InternalFlashErase(uint32_t FlashSpace, uint32_t StartAddress, uint32_t EndAddress) = 0;
  virtual int32_t PrepareSectors(uint32_t FlashSpace, uint32_t StartAddress, uint32_t EndAddress) = 0;
  // The first command after an install.
  virtual void InternalRemoteDriverInit();
  virtual uint32_t GetFlashPageFromAddress(uint32_t FlashSpace, uint32_t Address) = 0;
  virtual uint32_t GetFlashAddressFromPage(uint32_t FlashSpace, uint32_t Page) = 0;
  virtual uint32_t GetDataAreaSize();
  virtual uint32_t GetReadBlockSize();
  virtual uint32_t GetParameterBlockSize();
  virtual uint32_t GetResultBlockSize();
  virtual uint32_t GetEntryPointAddress();
  // Loads the remote driver's HEX file, placed at the driver base address.
  virtual void LoadDriverImage();
  // A software breakpoint through the host device on every stop word.
  virtual void SetDriverBreakpoints();
  // Writes the command block (the command and at most four arguments, each in
  // the target's byte order) to the parameter block and starts the core at
  // the entry point; further arguments are not sent.
  virtual void InitRemoteCommand(uint32_t Command, std::initializer_list<uint32_t> Arguments);
  // Runs one command to its end: its status, 1 when unloaded or aborted, the
  // time-out status when it ran past its time limit (CommandTimeLimit).
  virtual int32_t DispatchRemoteCommand(uint32_t Command, TRemoteCommandResult& Result,
                                        std::initializer_list<uint32_t> Arguments);
  // The time a command may take: an erase command the sector limit, a
  // whole-device erase the device limit, every other the short one.
  virtual uint32_t CommandTimeLimit(uint32_t Command);
  virtual void GetRemoteCommandResult(TRemoteCommandResult& Result);
  virtual int32_t FlashWrite(uint32_t FlashSpace, TDataChunkImage& Image, bool AutoChecksum, bool Preserve,
                             bool ResetAfterLoad, bool Verify) = 0;
  virtual void BuildFlashImage(uint32_t FlashSpace, const TDataChunkImage& Source, bool Preserve,
                               TDataChunkImage& FlashImage) = 0;
  // Writes Image to target memory at its address; the checksum flag is not used.
  virtual int32_t RemoteDataWrite(const TDataChunkImage& Image, bool InjectChecksum);
  int32_t RemoteDataWrite(uint32_t Address, const uint32_t* Data, uint32_t Length, bool InjectChecksum);
  // Whether the program, its blocks or its data area may borrow Length bytes
  // at Address: inside the address space and clear of every flash space. A
  // family that knows where its chip's RAM lies narrows it.
  virtual bool MayBorrow(uint32_t Address, uint64_t Length);

  // ---- State (for the writers and the tests)
  bool IsDriverLoaded() const { return FInternalIsDriverLoaded; }
  bool IsDriverInstalled() const { return FInternalIsDriverInstalled; }
  const TDataChunkImage& DriverImage() const { return FDriverImage; }
  const std::vector<uint32_t>& DriverBreakPoints() const { return FDriverBreakPointArray; }
  const std::vector<TFlashMemorySpace>& FlashMemorySpaces() const { return FFlashMemorySpaceArray; }
  const TRemoteCommandResult& CommandResult() const { return FCommandResult; }
  // What the command that ran past its limit was doing, in words.
  const WideString& TimedOutStep() const { return FTimedOutStep; }

protected:
  friend class TDriverTransaction;
  friend class TRemoteStepName;

  // Stores the remote driver's file and RAM layout, loads the image and
  // empties the flash-space list; the concrete writer's LoadAndInitDriver calls it.
  void InitDriver(const WideString& FileName, uint32_t DriverBase, uint32_t ParamBase, uint32_t DataBase,
                  uint32_t MemorySpaceIndex);
  // The host's callback answered that the user asked to abort (remembered
  // in FCallbackAborted). Not asked while an abort is held off (FAbortHeld).
  bool DoAbortCheck();
  // A remote driver is loaded and the driver is there to reach the core.
  bool CanRun() const { return FInternalIsDriverLoaded && !FTovikBaseDriver.IsEmpty(); }
  // Why an operation may not start now (unloaded, or busy with a command the
  // host's callback interrupted); 0 when it may.
  int32_t Refusal() const {
    return !CanRun() ? kRemoteUnloadedOrAborted : FCommandRunning ? kRemoteBusy : 0;
  }
  // An operation that changes flash, or what the open one's addresses mean,
  // asked (from the host's callback) while another operation of this writer
  // is open: it would change under that operation the flash it answers for.
  // Busy then, nothing moved; 0 when it may start.
  int32_t InUse() const { return FTransactionDepth > 0 ? kRemoteBusy : 0; }
  // The driver record; raises when the driver is gone.
  const ITovikDriver& Driver() const;
  // The driver's IMemoryAccess; null without a driver or when it offers none.
  ComRef<IMemoryAccess> DriverMemoryAccess() const;
  // True when the driver counts its memory spaces and Space is not among
  // them: nothing of that space can be read. False without a driver or a
  // count (the access itself then answers).
  bool DriverLacksMemorySpace(uint32_t Space) const;
  // The flash space Index names, or the first when it names none.
  TFlashMemorySpace FlashSpace(uint32_t Index) const;
  uint32_t SectorFromAddress(uint32_t FlashSpace, uint32_t Address);
  uint32_t AddressFromSector(uint32_t FlashSpace, uint32_t Sector);
  // A flash address summed in 64 bits as a target address: one past
  // 0xFFFFFFFF raises rather than wrap to another sector's.
  static uint32_t FlashAddress(uint64_t Address);
  // Target memory through IMemoryAccess; a failed access raises.
  void ReadTarget(uint32_t MemorySpace, uint32_t Address, uint32_t* Cells, uint32_t Count);
  void WriteTarget(uint32_t MemorySpace, uint32_t Address, const uint32_t* Cells, uint32_t Count);
  // A command with its result in FCommandResult.
  int32_t RunCommand(uint32_t Command, std::initializer_list<uint32_t> Arguments) {
    return DispatchRemoteCommand(Command, FCommandResult, Arguments);
  }
  // DispatchRemoteCommand with the limit given.
  int32_t RunRemoteCommand(uint32_t Command, TRemoteCommandResult& Result, std::initializer_list<uint32_t> Arguments,
                           uint32_t LimitMs);
  // The install and uninstall steps.
  int32_t Install();
  int32_t Uninstall();
  // The core is reset and started as the last step of the next uninstall:
  // nothing may write target RAM once the programmed code runs.
  void RunAfterRemoval() { FRunAfterRemoval = true; }
  // Reads the RAM the program, its command and result blocks and its data
  // area will overwrite, at the addresses set now: the layout of the install.
  void SaveRestoreMemory();
  // Keeps the list of writers holding target RAM: in it while a restore is owed.
  void NoteRamHeld(bool Held);
  // Keeps no install and owes no restore (the driver or its device went).
  void ForgetInstall();
  // The other writers of this driver whose program or owed restore holds
  // target RAM remove it; raises when one is in an operation.
  void GiveBackOtherWritersRam();
  // True when an install's save is held and covers any of Length bytes at Address of Space.
  bool HoldsRam(int32_t Space, uint64_t Address, uint64_t Length) const;
  // Waits between two questions to a running core.
  virtual void WaitForCommand(uint32_t Milliseconds);
  // The layout in force: while an install's save is held (installed, or a
  // restore still owed) the addresses it saved, else the ones set. An
  // address set while installed takes effect at the next install.
  uint32_t DriverBase() const;
  uint32_t ParamBase() const;
  uint32_t DataBase() const;
  void AppendHeld(std::vector<ComRef<IDispatch>>& held) const override;

  bool FInternalIsEnabled = false;
  bool FInternalIsInitialized = false;
  bool FInternalIsDriverLoaded = false;
  bool FInternalIsDriverInstalled = false;
  bool FInternalPreserveState = false;
  bool FInternalAbort = false;
  IFlashWriterCallback FInternalFlashWriterCallbackInterface;
  TRemoteCommandResult FCommandResult;
  uint32_t FDeviceClockFrequency = 0;  // Hz; commands take kHz
  ITovikDriver FTovikBaseDriver;       // a back reference: owns nothing, cleared when the driver goes
  uint32_t FDriverBaseAddress = 0;
  uint32_t FDriverMainEntryPointOffset = 0;
  uint32_t FParamBaseAddress = 0;
  uint32_t FDataBaseAddress = 0;
  std::vector<uint32_t> FDriverBreakPointArray;  // byte offsets of the stop words in the image
  uint32_t FDriverMemorySpaceIndex = 0;
  WideString FDriverDeviceTitle, FDriverVendorName, FDriverDeviceName, FDriverFileName;
  TDataChunkImage FDriverImage;
  TDataChunkImage FDriverRestoreMemory;  // the RAM the image overwrites, saved at install
  TDataChunkImage FDataRestoreMemory;    // the RAM of the data area, saved at install
  TDataChunkImage FParamRestoreMemory;   // the RAM of the command and result blocks, saved at install
  bool FRestoreMemorySaved = false;      // an install saved them and no uninstall wrote them all back yet
  bool FRunAfterRemoval = false;         // a write asked the core to run once the remote driver is gone
  int FTransactionDepth = 0;             // driver transactions open
  // A command ran past its limit in the operation of the outermost transaction
  // (or in an install): the core is halted mid-command, so nothing more runs.
  bool FTimedOut = false;
  bool FCommandRunning = false;  // a command block is out and its result not read yet
  WideString FStep;          // what the writer is doing, for a time-out's words
  WideString FTimedOutStep;  // what it was doing when the command ran past its limit
  bool FCallbackAborted = false;  // the callback answered, in this operation, that the user asked to abort
  // The user's abort is not asked for: the writer puts back bytes it owes the
  // flash, which an abort must not leave half done.
  bool FAbortHeld = false;
  std::vector<TFlashMemorySpace> FFlashMemorySpaceArray;
};

// The virtual constructor of a writer class, as the device table's writer
// classes and the processor driver use it (TFlashWriterCreate): the new
// writer, its first reference for the caller to take.
template <class Writer>
IDispatch* CreateFlashWriter(IDispatch* driver, bool enable) {
  return static_cast<IDispatch*>(static_cast<TAbstractSupportService*>(New<Writer>(ITovikDriver(driver), enable)));
}

}  // namespace tvk
