#include "Tovik.Classes.RemoteExecute.h"

#include "Classes.h"
#include "Convert.h"
#include "Extension.Util.h"
#include "Files.h"
#include "ModuleInit.h"
#include "RecordCall.h"
#include "Tovik.Utils.h"
#include "ZUL.Classes.h"

#include <algorithm>
#include <array>
#include <exception>
#include <new>
#include <utility>
#include <vector>

namespace tvk {

namespace {

// The ARM branch-to-itself instruction that ends a remote driver's command.
constexpr uint32_t kStopWord = 0xEAFFFFFE;
constexpr uint32_t kPollIntervalMs = 100;
constexpr uint32_t kDeviceClockFrequency = 12000000;  // Hz
constexpr uint32_t kCommandBlockWords = 5;             // the command and four arguments

uint32_t ImageByte(uint32_t cell) { return cell & 0xFF; }

TRemoteCommandTimeLimits gCommandTimeLimits;

// The writers whose program (or a restore still owed) holds target RAM. The
// writers of one driver borrow the same RAM: each install first has the
// others of its driver give theirs back. Made when one holds it, freed when
// none does: no destructor of its own runs at unload, after a writer's.
constinit TModuleHeld<std::vector<TQLBAbstractRemoteExecuteBaseDriver*>> gRamHolders;
// Reads and writes of a writer's own under way: the host's are the others.
constinit int gWriterOwnAccess = 0;

// The holders as they are now, a copy a removal cannot change under its walk.
std::vector<TQLBAbstractRemoteExecuteBaseDriver*> RamHoldersNow() {
  std::vector<TQLBAbstractRemoteExecuteBaseDriver*> holders = gRamHolders.Get();
  if (holders.empty()) gRamHolders.Free();
  return holders;
}
TRemoteCommandClock gCommandClock;

uint64_t ClockNow() {
  const auto now = gCommandClock.Now;
  return now ? now() : GetTickCount64();
}

// A command's step in words, where no caller named it.
WideString CommandStep(uint32_t command, std::initializer_list<uint32_t> arguments) {
  using namespace remote_command;
  const uint32_t* a = arguments.begin();
  switch (command) {
    case kInitialise: return L"its start-up";
    case kCfiQuery: return L"the CFI query";
    case kPrepare:
      if (arguments.size() >= 2)
        return L"the preparation of sectors " + std::to_wstring(a[0]) + L" to " + std::to_wstring(a[1]);
      return L"the preparation of sectors";
    case kCopyToFlash: return L"the programming of a chunk";
    case kErase: return L"an erase";
    case kBlankCheck: return L"a blank check";
    case kCompare: return L"the verify of a chunk";
    case kReadFlash: return L"a read of flash";
    case kEraseDevice: return L"the erase of the whole device";
    default: return L"command " + std::to_wstring(command);
  }
}

}  // namespace

const TRemoteCommandTimeLimits& RemoteCommandTimeLimits() { return gCommandTimeLimits; }

TRemoteCommandTimeLimits SetRemoteCommandTimeLimits(const TRemoteCommandTimeLimits& Limits) {
  const TRemoteCommandTimeLimits replaced = gCommandTimeLimits;
  gCommandTimeLimits = Limits;
  return replaced;
}

TRemoteCommandClock SetRemoteCommandClock(const TRemoteCommandClock& Clock) {
  return std::exchange(gCommandClock, Clock);
}

uint32_t TargetWord(const uint32_t* cells, bool bigEndian) {
  uint32_t w = 0;
  for (int k = 0; k < 4; ++k) {
    const uint32_t b = ImageByte(cells[k]);
    w |= bigEndian ? b << (8 * (3 - k)) : b << (8 * k);
  }
  return w;
}

void PutTargetWord(uint32_t* cells, uint32_t word, bool bigEndian) {
  for (int k = 0; k < 4; ++k) cells[k] = (bigEndian ? word >> (8 * (3 - k)) : word >> (8 * k)) & 0xFF;
}

WideString RemoteStatusName(uint32_t status) {
  if (status < kIAPStatusNames.size()) return WideString(kIAPStatusNames[status]);
  return L"STATUS_" + std::to_wstring(status);
}

// ---- TProgressUpdaterHelper

TProgressUpdaterHelper::TProgressUpdaterHelper(const IFlashWriterCallback& callback, int32_t initial)
    : FInternalCallBackInterface(callback), FValue(initial) {
  Update(initial);
}

void TProgressUpdaterHelper::Update(int32_t value) {
  FValue = value;
  if (!FInternalCallBackInterface.IsEmpty()) FInternalCallBackInterface.SetProgress(value);
}

// ---- TDriverTransaction

TDriverTransaction::TDriverTransaction(TQLBAbstractRemoteExecuteBaseDriver& driver)
    : FDriver(driver), FUncaught(std::uncaught_exceptions()) {
  // Each operation starts afresh: a time-out or an abort of an earlier one is
  // over. An inner step keeps the host's abort asked while the operation runs.
  if (FDriver.FTransactionDepth++ == 0) FDriver.FTimedOut = FDriver.FCallbackAborted = FDriver.FInternalAbort = false;
  try {
    // A program that never answered its start-up is not installed again in
    // the same operation: its commands answer the time-out.
    if (!FDriver.FInternalIsDriverInstalled && !FDriver.FTimedOut) FNeedToUninstallDriver = FDriver.Install() == 1;
  } catch (...) {
    --FDriver.FTransactionDepth;
    throw;
  }
}

TDriverTransaction::~TDriverTransaction() noexcept(false) {
  const bool outermost = --FDriver.FTransactionDepth == 0;
  try {
    if (FNeedToUninstallDriver) FDriver.Uninstall();
    if (outermost) FDriver.FInternalAbort = false;
  } catch (...) {
    if (outermost) FDriver.FInternalAbort = false;
    // An error already on its way wins; the removal's own error otherwise.
    if (std::uncaught_exceptions() == FUncaught) throw;
  }
}

// ---- TRemoteStepName

TRemoteStepName::TRemoteStepName(TQLBAbstractRemoteExecuteBaseDriver& driver, WideString step)
    : FDriver(driver), FOuter(std::move(driver.FStep)) {
  FDriver.FStep = std::move(step);
}

TRemoteStepName::~TRemoteStepName() { FDriver.FStep = std::move(FOuter); }

// ---- TQLBAbstractRemoteExecuteBaseDriver

TQLBAbstractRemoteExecuteBaseDriver::TQLBAbstractRemoteExecuteBaseDriver(const ITovikDriver& ADriver, bool AEnable)
    : FInternalIsEnabled(AEnable), FTovikBaseDriver(ADriver) {}

TQLBAbstractRemoteExecuteBaseDriver::~TQLBAbstractRemoteExecuteBaseDriver() {
  NoteRamHeld(false);
  std::vector<ComRef<IDispatch>> held = TakeHeld();
  FInternalFlashWriterCallbackInterface.Clear();
  LetGo(std::move(held));
}

void TQLBAbstractRemoteExecuteBaseDriver::AppendHeld(std::vector<ComRef<IDispatch>>& held) const {
  if (IDispatch* callback = FInternalFlashWriterCallbackInterface.ToPointer()) held.emplace_back(callback);
}

void TQLBAbstractRemoteExecuteBaseDriver::AfterConstruction() {
  LoadAndInitDriver();  // the concrete writer's, now that the object is complete
  TAbstractFlashWriter::AfterConstruction();
}

HRESULT STDMETHODCALLTYPE TQLBAbstractRemoteExecuteBaseDriver::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (AnswerHolder(iid, out, static_cast<IDispatch&>(static_cast<TAbstractSupportService&>(*this)))) return S_OK;
  if (IsEqualIID(iid, IID_IMemoryAccess)) {
    *out = static_cast<IMemoryAccess*>(this);
  } else if (IsEqualIID(iid, IID_IFlashWriterDriverLink)) {
    *out = static_cast<IFlashWriterDriverLink*>(this);
  } else if (IsEqualIID(iid, IID_IFlashWriterFace)) {
    *out = static_cast<IFlashWriterFace*>(this);
  } else {
    return TAbstractFlashWriter::QueryInterface(iid, out);
  }
  AddRef();
  return S_OK;
}

ComRef<IMemoryAccess> TQLBAbstractRemoteExecuteBaseDriver::DriverMemoryAccess() const {
  ComRef<IMemoryAccess> memory;
  if (IDispatch* driver = FTovikBaseDriver.ToPointer())
    if (FAILED(driver->QueryInterface(IID_IMemoryAccess, reinterpret_cast<void**>(memory.Receive())))) memory.Reset();
  return memory;
}

namespace {

// The driver's count of its memory spaces.
constexpr auto kGetMemorySpaceCount = MakeCallDescriptor(503780, 0x03);

}  // namespace

bool TQLBAbstractRemoteExecuteBaseDriver::DriverLacksMemorySpace(uint32_t Space) const {
  if (FTovikBaseDriver.IsEmpty()) return false;
  int32_t count = -1;
  try {
    count = RecordCall<int32_t, kGetMemorySpaceCount>(FTovikBaseDriver, L"ITovikDriver.GetMemorySpaceCount");
  } catch (...) {
    return false;
  }
  return count >= 0 && Space >= uint32_t(count);
}

HRESULT STDMETHODCALLTYPE TQLBAbstractRemoteExecuteBaseDriver::MemoryRead(int32_t MemorySpace, uint32_t* Buffer,
                                                                         int64_t Address, int32_t Count,
                                                                         BOOL* Success) {
  return Guard([&] {
    if (Success) *Success = FALSE;
    if (ComRef<IMemoryAccess> memory = DriverMemoryAccess())
      CheckResult(memory->MemoryRead(MemorySpace, Buffer, Address, Count, Success));
  });
}

HRESULT STDMETHODCALLTYPE TQLBAbstractRemoteExecuteBaseDriver::MemoryWrite(int32_t MemorySpace, uint32_t* Buffer,
                                                                          int64_t Address, int32_t Count,
                                                                          BOOL* Success) {
  return Guard([&] {
    if (Success) *Success = FALSE;
    if (ComRef<IMemoryAccess> memory = DriverMemoryAccess())
      CheckResult(memory->MemoryWrite(MemorySpace, Buffer, Address, Count, Success));
  });
}

void STDMETHODCALLTYPE TQLBAbstractRemoteExecuteBaseDriver::DriverDestroyed() {
  // The driver counts no references: dropping the record touches nothing.
  FTovikBaseDriver.Clear();
  ForgetInstall();
}

void STDMETHODCALLTYPE TQLBAbstractRemoteExecuteBaseDriver::DeviceLeaving() {
  if (FTransactionDepth > 0 || (!FRestoreMemorySaved && !FInternalIsDriverInstalled)) return;
  try {
    Uninstall();
  } catch (...) {
    // The device is going: what could not be put back is not written later.
  }
  ForgetInstall();
}

void TQLBAbstractRemoteExecuteBaseDriver::ForgetInstall() {
  FInternalIsDriverInstalled = false;
  FRestoreMemorySaved = false;
  FRunAfterRemoval = false;
  NoteRamHeld(false);
}

// ---- Served properties

#define TVK_REMOTE_SETTER(Name, Field, Type) \
  HRESULT TQLBAbstractRemoteExecuteBaseDriver::Name(Type Value) { \
    Field = Value;                                                 \
    return S_OK;                                                   \
  }
#define TVK_REMOTE_GETTER(Name, Field, Type)                         \
  HRESULT TQLBAbstractRemoteExecuteBaseDriver::Name(Type& Result) { \
    Result = Field;                                                  \
    return S_OK;                                                     \
  }
TVK_REMOTE_SETTER(SetRemoteDriverDeviceTitle, FDriverDeviceTitle, const WideString&)
TVK_REMOTE_SETTER(SetRemoteDriverVendorName, FDriverVendorName, const WideString&)
TVK_REMOTE_SETTER(SetRemoteDriverDeviceName, FDriverDeviceName, const WideString&)
TVK_REMOTE_SETTER(SetRemoteDriverFileName, FDriverFileName, const WideString&)
TVK_REMOTE_SETTER(SetRemoteDriverBaseAddress, FDriverBaseAddress, uint32_t)
TVK_REMOTE_SETTER(SetRemoteDriverMainEntryPoint, FDriverMainEntryPointOffset, uint32_t)
TVK_REMOTE_SETTER(SetRemoteDriverParamBaseAddress, FParamBaseAddress, uint32_t)
TVK_REMOTE_SETTER(SetRemoteDriverDataBaseAddress, FDataBaseAddress, uint32_t)
TVK_REMOTE_GETTER(GetRemoteDriverDeviceName, FDriverDeviceName, WideString)
TVK_REMOTE_GETTER(GetRemoteDriverVendorName, FDriverVendorName, WideString)
TVK_REMOTE_GETTER(GetRemoteDriverFileName, FDriverFileName, WideString)
TVK_REMOTE_GETTER(GetRemoteDriverBaseAddress, FDriverBaseAddress, uint32_t)
TVK_REMOTE_GETTER(GetRemoteDriverMainEntryPoint, FDriverMainEntryPointOffset, uint32_t)
TVK_REMOTE_GETTER(GetRemoteDriverParamBaseAddress, FParamBaseAddress, uint32_t)
TVK_REMOTE_GETTER(GetRemoteDriverDataBaseAddress, FDataBaseAddress, uint32_t)
TVK_REMOTE_GETTER(GetIsEnabled, FInternalIsEnabled, bool)
TVK_REMOTE_GETTER(GetIsInitialized, FInternalIsInitialized, bool)
TVK_REMOTE_GETTER(GetIsDriverLoaded, FInternalIsDriverLoaded, bool)
TVK_REMOTE_GETTER(GetIsDriverInstalled, FInternalIsDriverInstalled, bool)
TVK_REMOTE_GETTER(GetPreserveState, FInternalPreserveState, bool)
TVK_REMOTE_GETTER(GetIsAborting, FInternalAbort, bool)
#undef TVK_REMOTE_SETTER
#undef TVK_REMOTE_GETTER

HRESULT TQLBAbstractRemoteExecuteBaseDriver::GetRemoteDriverDeviceTitle(WideString& Result) {
  Result = FDriverDeviceTitle.empty() ? FDriverVendorName + L" " + FDriverDeviceName : FDriverDeviceTitle;
  return S_OK;
}

// ---- Served flash-writer operations

HRESULT TQLBAbstractRemoteExecuteBaseDriver::InstallDriver(int32_t& Result) {
  Result = 0;
  return Guard([&] { Result = FInternalIsDriverInstalled && CanRun() ? 1 : Install(); });
}

HRESULT TQLBAbstractRemoteExecuteBaseDriver::UninstallDriver(int32_t& Result) {
  Result = 0;
  return Guard([&] {
    // Asked from the host's callback while an operation runs: its commands
    // still need the program and its data area. Refused, nothing moved; the
    // operation's own end removes what it installed.
    if (FTransactionDepth > 0) throw Exception(L"The flash program is in use");
    Result = Uninstall();
  });
}

HRESULT TQLBAbstractRemoteExecuteBaseDriver::ClearFlashMemorySpaces() {
  return Guard([&] {
    // The open operation's flash addresses are counted from these spaces.
    if (InUse()) throw Exception(L"The flash writer is in use");
    FFlashMemorySpaceArray.clear();
  });
}

HRESULT TQLBAbstractRemoteExecuteBaseDriver::GetFlashMemorySpaceCount(int32_t& Result) {
  Result = int32_t(FFlashMemorySpaceArray.size());
  return S_OK;
}

HRESULT TQLBAbstractRemoteExecuteBaseDriver::AddFlashMemorySpace(uint32_t GlobalMemorySpace, uint32_t StartAddress,
                                                                 uint32_t EndAddress, uint32_t WidthInBits,
                                                                 int32_t& Result) {
  Result = 0;
  return Guard([&] {
    // Its end is its last address: one below the start holds none, and every
    // sector count and address walk of the space would run backwards.
    if (EndAddress < StartAddress) throw Exception(L"The flash space ends below its start");
    FFlashMemorySpaceArray.push_back({GlobalMemorySpace, StartAddress, EndAddress, WidthInBits});
  });
}

HRESULT TQLBAbstractRemoteExecuteBaseDriver::GetFlashMemorySpace(uint32_t Index, uint32_t* GlobalMemorySpace,
                                                                 uint32_t* StartAddress, uint32_t* EndAddress,
                                                                 uint32_t* WidthInBits) {
  if (Index < FFlashMemorySpaceArray.size()) {
    const TFlashMemorySpace& s = FFlashMemorySpaceArray[Index];
    *GlobalMemorySpace = s.globalMemorySpaceIndex;
    *StartAddress = s.startAddress;
    *EndAddress = s.endAddress;
    *WidthInBits = s.widthInBits;
  }
  return S_OK;
}

HRESULT TQLBAbstractRemoteExecuteBaseDriver::IsAddressInFlashMemorySpace(uint32_t GlobalMemorySpace, uint32_t Address,
                                                                         bool& Result) {
  Result = std::any_of(FFlashMemorySpaceArray.begin(), FFlashMemorySpaceArray.end(), [&](const TFlashMemorySpace& s) {
    return s.globalMemorySpaceIndex == GlobalMemorySpace && s.startAddress <= Address && Address <= s.endAddress;
  });
  return S_OK;
}

HRESULT TQLBAbstractRemoteExecuteBaseDriver::AbortOperation(int32_t& Result) {
  FInternalAbort = true;
  Result = 0;
  return S_OK;
}

HRESULT TQLBAbstractRemoteExecuteBaseDriver::SetFlashWriterCallback(const IFlashWriterCallback& Callback,
                                                                    int32_t& Result) {
  Result = -1;
  return Guard([&] {
    RefuseRingThrough(Callback.ToPointer());
    FInternalFlashWriterCallbackInterface = Callback;
    Result = 0;
  });
}

HRESULT TQLBAbstractRemoteExecuteBaseDriver::IsFlashWidthSupported(int32_t, bool& Result) {
  Result = true;
  return S_OK;
}

HRESULT TQLBAbstractRemoteExecuteBaseDriver::GetDefaultFlashWidth(int32_t& Result) {
  Result = 16;
  return S_OK;
}

HRESULT TQLBAbstractRemoteExecuteBaseDriver::SupportsAction(uint32_t Command, bool& Result) {
  using namespace remote_command;
  Result = Command == kPrepare || Command == kCopyToFlash || Command == kErase || Command == kBlankCheck ||
           Command == kCompare;
  return S_OK;
}

HRESULT TQLBAbstractRemoteExecuteBaseDriver::GetSupportedDevicesList(IStrings& Result) {
  Result.Clear();
  return Guard([&] {
    TADStrings* list = New<TADStrings>();
    IStrings strings(static_cast<IDispatch*>(static_cast<TAbstractSupportService*>(list)));  // holds it from here
    for (const WideString& name : SupportedDeviceNames()) {
      int32_t index = 0;
      CheckResult(list->Add(name, index));
    }
    Result = strings;
  });
}

std::vector<WideString> TQLBAbstractRemoteExecuteBaseDriver::SupportedDeviceNames() { return {}; }

const TSPIList& TQLBAbstractRemoteExecuteBaseDriver::SPIList() const {
  static const TSPIList none;
  return none;
}

const TSPIData& TQLBAbstractRemoteExecuteBaseDriver::SelectedSPI() const {
  static const TSPIData none;
  return none;
}

// ---- Operations the writers build on

void TQLBAbstractRemoteExecuteBaseDriver::InjectChecksum(TDataChunkImage&) {}

void TQLBAbstractRemoteExecuteBaseDriver::ImportDataChunkImage(const IDataChunkImageInterface& Source,
                                                               TDataChunkImage& Image) {
  Image.TargetAddr = Source.GetTargetAddress();
  const int32_t length = Source.GetDataLength();
  if (length < 0) throw Exception(L"Invalid image length");
  // Checked before a cell is asked for: the length is the host's word.
  if (uint32_t(length) > kMaxServedImageLength)
    throw Exception(L"The image is longer than any flash it could program");
  TDynamicLongWordArray cells;
  cells.SetLength(uint32_t(length));
  for (int32_t i = 0; i < length; ++i) cells[std::size_t(i)] = Source.GetDataWord(i);
  Image.DataArray = cells;
  Image.DataLen = uint32_t(length);
}

void TQLBAbstractRemoteExecuteBaseDriver::LoadAndInitDriver() {}

void TQLBAbstractRemoteExecuteBaseDriver::InternalRemoteDriverInit() {}

uint32_t TQLBAbstractRemoteExecuteBaseDriver::GetDataAreaSize() { return 4096; }
uint32_t TQLBAbstractRemoteExecuteBaseDriver::GetReadBlockSize() { return 1024; }
uint32_t TQLBAbstractRemoteExecuteBaseDriver::GetParameterBlockSize() { return 20; }
uint32_t TQLBAbstractRemoteExecuteBaseDriver::GetResultBlockSize() { return 20; }

uint32_t TQLBAbstractRemoteExecuteBaseDriver::GetEntryPointAddress() {
  return GetParameterBlockSize() + DriverBase() + GetResultBlockSize();
}

uint32_t TQLBAbstractRemoteExecuteBaseDriver::DriverBase() const {
  return FRestoreMemorySaved ? FDriverRestoreMemory.TargetAddr : FDriverBaseAddress;
}

uint32_t TQLBAbstractRemoteExecuteBaseDriver::ParamBase() const {
  return FRestoreMemorySaved ? FParamRestoreMemory.TargetAddr : FParamBaseAddress;
}

uint32_t TQLBAbstractRemoteExecuteBaseDriver::DataBase() const {
  return FRestoreMemorySaved ? FDataRestoreMemory.TargetAddr : FDataBaseAddress;
}

void TQLBAbstractRemoteExecuteBaseDriver::InitDriver(const WideString& FileName, uint32_t DriverBase,
                                                     uint32_t ParamBase, uint32_t DataBase,
                                                     uint32_t MemorySpaceIndex) {
  FDeviceClockFrequency = kDeviceClockFrequency;
  FDriverFileName = FileName;
  FDriverBaseAddress = DriverBase;
  FParamBaseAddress = ParamBase;
  FDataBaseAddress = DataBase;
  FDriverMemorySpaceIndex = MemorySpaceIndex;
  FInternalIsInitialized = true;
  FInternalIsDriverInstalled = false;
  FInternalIsDriverLoaded = false;
  LoadDriverImage();
  FFlashMemorySpaceArray.clear();
}

void TQLBAbstractRemoteExecuteBaseDriver::LoadDriverImage() {
  FInternalIsDriverLoaded = false;
  if (!FileExists(FDriverFileName)) return;
  TLoadFileCallBackHelper helper(&LoadProgramFile);
  // A file the loader refused (its errors shown) leaves the writer unloaded:
  // an empty or partial image must never run. So does one it could not read
  // (another program holds it, it is too large to hold), which must not cost
  // the device its driver, whose creation loads it.
  // The program's bytes keep their distances from its first byte, which goes
  // to the driver base wherever the file put it.
  TDynamicLongWordArray image;
  try {
    if (!helper.ProcessFile(FDriverFileName)) return;
    image = helper.GetBuffer();
  } catch (const Exception&) {
    return;
  } catch (const std::bad_alloc&) {
    return;
  }
  FDriverImage.TargetAddr = FDriverBaseAddress;
  FDriverImage.DataArray = image;
  FDriverImage.DataLen = uint32_t(FDriverImage.DataArray.Length());
  FDriverRestoreMemory = {};
  FDriverRestoreMemory.DataArray.SetLength(FDriverImage.DataLen);
  FDriverRestoreMemory.DataLen = FDriverImage.DataLen;
  FDataRestoreMemory = {};
  FDataRestoreMemory.DataArray.SetLength(GetDataAreaSize());
  FDataRestoreMemory.DataLen = GetDataAreaSize();
  const uint32_t blocks = GetParameterBlockSize() + GetResultBlockSize();
  FParamRestoreMemory = {};
  FParamRestoreMemory.DataArray.SetLength(blocks);
  FParamRestoreMemory.DataLen = blocks;
  FDriverBreakPointArray.clear();
  const uint32_t* cells = FDriverImage.DataArray.Data();
  for (uint32_t i = 0; i + 4 <= FDriverImage.DataLen; i += 4)
    if (TargetWord(cells + i, false) == kStopWord || TargetWord(cells + i, true) == kStopWord)
      FDriverBreakPointArray.push_back(i);
  FInternalIsDriverLoaded = true;
}

void TQLBAbstractRemoteExecuteBaseDriver::SetDriverBreakpoints() {
  const ITovikDevice device = Driver().GetTovikDevice();
  for (uint32_t offset : FDriverBreakPointArray)
    device.CreateSoftBreakpoint(int32_t(FDriverMemorySpaceIndex), int64_t(DriverBase()) + offset);
}

void TQLBAbstractRemoteExecuteBaseDriver::InitRemoteCommand(uint32_t Command,
                                                            std::initializer_list<uint32_t> Arguments) {
  if (!CanRun()) return;
  SetDriverBreakpoints();
  const bool bigEndian = GetProcessorByteOrder() == 1;
  std::vector<uint32_t> block(std::max<std::size_t>(4 * kCommandBlockWords, GetParameterBlockSize()), 0);
  PutTargetWord(block.data(), Command, bigEndian);
  uint32_t k = 1;
  for (uint32_t argument : Arguments) {
    if (k == kCommandBlockWords) break;  // a fifth argument and more are not sent
    PutTargetWord(block.data() + 4 * k++, argument, bigEndian);
  }
  // The result's status word follows the block: it says busy until the
  // program answers, so a command the core never finished reads as not done.
  const uint32_t size = GetParameterBlockSize();
  block.resize(std::max<std::size_t>(block.size(), size + 4), 0);
  PutTargetWord(block.data() + size, uint32_t(kRemoteBusy), bigEndian);
  WriteTarget(FDriverMemorySpaceIndex, ParamBase(), block.data(), size + 4);
  const ITovikDriver& driver = Driver();
  const TValueScope<int> own(gWriterOwnAccess, gWriterOwnAccess + 1);
  driver.ResetProcessor();
  if (!driver.SetProcessorRegisterValue(driver.GetRegisterIndex_PC(), GetEntryPointAddress()))
    throw Exception(L"The program counter was not set");
}

int32_t TQLBAbstractRemoteExecuteBaseDriver::DispatchRemoteCommand(uint32_t Command, TRemoteCommandResult& Result,
                                                                   std::initializer_list<uint32_t> Arguments) {
  return RunRemoteCommand(Command, Result, Arguments, CommandTimeLimit(Command));
}

uint32_t TQLBAbstractRemoteExecuteBaseDriver::CommandTimeLimit(uint32_t Command) {
  const TRemoteCommandTimeLimits& limits = RemoteCommandTimeLimits();
  if (Command == remote_command::kErase) return limits.SectorEraseMs;
  if (Command == remote_command::kEraseDevice) return limits.DeviceEraseMs;
  return limits.CommandMs;
}

int32_t TQLBAbstractRemoteExecuteBaseDriver::RunRemoteCommand(uint32_t Command, TRemoteCommandResult& Result,
                                                              std::initializer_list<uint32_t> Arguments,
                                                              uint32_t LimitMs) {
  if (const int32_t refused = Refusal()) return refused;
  TDriverTransaction transaction(*this);
  auto timedOut = [&] {
    Result = {};
    Result.statusCode = uint32_t(kRemoteTimedOut);
    return kRemoteTimedOut;
  };
  // The core stopped mid-command earlier in this operation: nothing more runs on it.
  if (FTimedOut) return timedOut();
  // The callback asked below may call this writer again: it is refused until
  // the result is read.
  const TValueScope<bool> running(FCommandRunning, true);
  InitRemoteCommand(Command, Arguments);
  {
    const TValueScope<int> own(gWriterOwnAccess, gWriterOwnAccess + 1);
    Driver().ContinueProcessor();
  }
  // The callback may end the wait (the core keeps running); a program that
  // never stops the core (a secured or faulty flash, a crashed program, the
  // wrong device) ends it at the limit, with the core halted.
  const uint64_t started = ClockNow();
  while (Driver().ProcessorIsRunning()) {
    const uint64_t elapsed = ClockNow() - started;
    if (elapsed >= LimitMs) {
      FTimedOut = true;
      FTimedOutStep = FStep.empty() ? CommandStep(Command, Arguments) : FStep;
      Driver().PauseProcessor();
      return timedOut();
    }
    WaitForCommand(uint32_t(std::min<uint64_t>(kPollIntervalMs, LimitMs - elapsed)));
    if (DoAbortCheck()) return kRemoteUnloadedOrAborted;
  }
  GetRemoteCommandResult(Result);
  return int32_t(Result.statusCode);
}

void TQLBAbstractRemoteExecuteBaseDriver::WaitForCommand(uint32_t Milliseconds) {
  if (const auto wait = gCommandClock.Wait)
    wait(Milliseconds);
  else
    Sleep(Milliseconds);
}

void TQLBAbstractRemoteExecuteBaseDriver::GetRemoteCommandResult(TRemoteCommandResult& Result) {
  const uint32_t size = std::min<uint32_t>(GetResultBlockSize(), 4 * (1 + uint32_t(Result.resultArray.size())));
  std::vector<uint32_t> block(std::max<uint32_t>(size, 4), 0);
  ReadTarget(FDriverMemorySpaceIndex, ParamBase() + GetParameterBlockSize(), block.data(), size);
  const bool bigEndian = GetProcessorByteOrder() == 1;
  Result = {};
  Result.statusCode = TargetWord(block.data(), bigEndian);
  for (uint32_t k = 1; 4 * k + 4 <= size; ++k) Result.resultArray[k - 1] = TargetWord(block.data() + 4 * k, bigEndian);
}

int32_t TQLBAbstractRemoteExecuteBaseDriver::RemoteDataWrite(const TDataChunkImage& Image, bool) {
  WriteTarget(FDriverMemorySpaceIndex, Image.TargetAddr, Image.DataArray.Data(), Image.DataLen);
  return 0;
}

int32_t TQLBAbstractRemoteExecuteBaseDriver::RemoteDataWrite(uint32_t Address, const uint32_t* Data, uint32_t Length,
                                                             bool InjectChecksum) {
  TDataChunkImage image;
  image.TargetAddr = Address;
  image.DataArray = TDynamicLongWordArray(std::vector<uint32_t>(Data, Data + Length));
  image.DataLen = Length;
  return RemoteDataWrite(image, InjectChecksum);
}

// ---- Internal steps

bool TQLBAbstractRemoteExecuteBaseDriver::DoAbortCheck() {
  if (FAbortHeld) return false;
  const bool asked =
      !FInternalFlashWriterCallbackInterface.IsEmpty() && FInternalFlashWriterCallbackInterface.IsAbortRequested();
  // The host may also ask the writer itself (AbortOperation) from its
  // callback: an operation under way stops on that as on the callback's answer.
  const bool abort = asked || (FInternalAbort && FTransactionDepth > 0);
  if (abort) FCallbackAborted = true;
  return abort;
}

const ITovikDriver& TQLBAbstractRemoteExecuteBaseDriver::Driver() const {
  if (FTovikBaseDriver.IsEmpty()) throw Exception(L"The flash writer's driver is gone");
  return FTovikBaseDriver;
}

TFlashMemorySpace TQLBAbstractRemoteExecuteBaseDriver::FlashSpace(uint32_t Index) const {
  if (Index < FFlashMemorySpaceArray.size()) return FFlashMemorySpaceArray[Index];
  return FFlashMemorySpaceArray.empty() ? TFlashMemorySpace{} : FFlashMemorySpaceArray.front();
}

uint32_t TQLBAbstractRemoteExecuteBaseDriver::SectorFromAddress(uint32_t FlashSpace, uint32_t Address) {
  uint32_t sector = 0;
  CheckResult(GetFlashSectorFromAddress(FlashSpace, Address, sector));
  return sector;
}

uint32_t TQLBAbstractRemoteExecuteBaseDriver::FlashAddress(uint64_t Address) {
  if (Address >= kAddressSpaceEnd) throw Exception(L"The sector lies past the end of the address space");
  return uint32_t(Address);
}

uint32_t TQLBAbstractRemoteExecuteBaseDriver::AddressFromSector(uint32_t FlashSpace, uint32_t Sector) {
  uint32_t address = 0;
  CheckResult(GetFlashAddressFromSector(FlashSpace, Sector, address));
  return address;
}

void TQLBAbstractRemoteExecuteBaseDriver::ReadTarget(uint32_t MemorySpace, uint32_t Address, uint32_t* Cells,
                                                     uint32_t Count) {
  if (Count == 0) return;
  BOOL success = FALSE;
  const TValueScope<int> own(gWriterOwnAccess, gWriterOwnAccess + 1);
  CheckResult(MemoryRead(int32_t(MemorySpace), Cells, Address, int32_t(Count), &success));
  if (!success) throw Exception(L"Target memory could not be read");
}

void TQLBAbstractRemoteExecuteBaseDriver::WriteTarget(uint32_t MemorySpace, uint32_t Address, const uint32_t* Cells,
                                                      uint32_t Count) {
  if (Count == 0) return;
  BOOL success = FALSE;
  const TValueScope<int> own(gWriterOwnAccess, gWriterOwnAccess + 1);
  // The interface takes a writable buffer but only reads it.
  CheckResult(MemoryWrite(int32_t(MemorySpace), const_cast<uint32_t*>(Cells), Address, int32_t(Count), &success));
  if (!success) throw Exception(L"Target memory could not be written");
}

bool TQLBAbstractRemoteExecuteBaseDriver::MayBorrow(uint32_t Address, uint64_t Length) {
  if (Length == 0) return true;
  const uint64_t last = uint64_t(Address) + Length - 1;
  if (last >= kAddressSpaceEnd) return false;
  for (const TFlashMemorySpace& space : FFlashMemorySpaceArray)
    if (Address <= space.endAddress && last >= space.startAddress) return false;
  return true;
}

int32_t TQLBAbstractRemoteExecuteBaseDriver::Install() {
  if (!CanRun()) return 0;
  // An area the host moved off the RAM the writer may borrow is refused before
  // the core is reset or a byte read: bytes saved from flash or registers
  // could never be written back, and the restore they owed would hold every
  // later install to that layout. A restore still owed keeps its own layout.
  if (!FRestoreMemorySaved) {
    const std::pair<uint32_t, uint64_t> areas[] = {
        {FDriverBaseAddress, FDriverRestoreMemory.DataLen},
        {FParamBaseAddress, uint64_t(GetParameterBlockSize()) + GetResultBlockSize()},
        {FDataBaseAddress, GetDataAreaSize()}};
    for (const auto& [address, length] : areas)
      if (!MayBorrow(address, length))
        throw Exception(L"The flash program's RAM from " + FormatHex0x(address, 8) + L" (" +
                        IntToStr(int64_t(length)) + L" bytes) is not RAM the flash writer may use");
  }
  GiveBackOtherWritersRam();
  FTimedOut = false;  // a transaction installs only while nothing ran past its limit
  // The RAM is saved before the core is reset: a save that fails (an area
  // past the end of the chip's RAM, a read the bus refuses) answers failure
  // with the core as it was, the halted program's place and registers kept.
  // A restore still owed by a failed uninstall keeps what it saved: RAM now
  // holds the program, and reading it again would lose the user's bytes.
  const bool savedNow = !FRestoreMemorySaved;
  if (savedNow) SaveRestoreMemory();
  try {
    Driver().ResetProcessor();
  } catch (...) {
    // Nothing was written: what this install saved is owed to nobody.
    if (savedNow) {
      FRestoreMemorySaved = false;
      NoteRamHeld(false);
    }
    throw;
  }
  // The program lies over exactly the bytes saved: at the base set now, or
  // where a restore still owed saved them.
  FDriverImage.TargetAddr = FDriverRestoreMemory.TargetAddr;
  try {
    RemoteDataWrite(FDriverImage, false);
    FInternalIsDriverInstalled = true;
    TRemoteStepName step(*this, L"its start-up");
    InternalRemoteDriverInit();  // its status is not looked at
  } catch (...) {
    // Put back what was saved before the error goes on.
    try {
      Uninstall();
    } catch (...) {
    }
    throw;
  }
  // A program that never answered its start-up takes no commands: out it
  // goes, and RAM is put back.
  if (FTimedOut) {
    Uninstall();
    return kRemoteTimedOut;
  }
  return 1;
}

void TQLBAbstractRemoteExecuteBaseDriver::SaveRestoreMemory() {
  // Everything is read before anything is written, so areas that overlap
  // each keep the user's bytes.
  const std::pair<TDataChunkImage*, uint32_t> areas[] = {
      {&FDriverRestoreMemory, FDriverBaseAddress}, {&FParamRestoreMemory, FParamBaseAddress},
      {&FDataRestoreMemory, FDataBaseAddress}};
  for (const auto& [saved, address] : areas) {
    ReadTarget(FDriverMemorySpaceIndex, address, saved->DataArray.Data(), saved->DataLen);
    saved->TargetAddr = address;
  }
  FRestoreMemorySaved = true;
  NoteRamHeld(true);
}

void TQLBAbstractRemoteExecuteBaseDriver::NoteRamHeld(bool Held) {
  std::vector<TQLBAbstractRemoteExecuteBaseDriver*>& holders = gRamHolders.Get();
  const auto found = std::find(holders.begin(), holders.end(), this);
  if (Held && found == holders.end()) holders.push_back(this);
  if (!Held && found != holders.end()) holders.erase(found);
  if (holders.empty()) gRamHolders.Free();
}

void TQLBAbstractRemoteExecuteBaseDriver::GiveBackOtherWritersRam() {
  // Another writer's program in the RAM this one borrows would be saved as
  // the user's bytes and written back over them, and that writer's next
  // command would run this one's program. It is removed first, putting the
  // user's RAM back; its next operation installs it again.
  IDispatch* driver = FTovikBaseDriver.ToPointer();
  const std::vector<TQLBAbstractRemoteExecuteBaseDriver*> holders = RamHoldersNow();
  for (TQLBAbstractRemoteExecuteBaseDriver* other : holders) {
    if (other == this || other->FTovikBaseDriver.ToPointer() != driver) continue;
    // Asked from the callback of the other's operation, whose commands still need its program.
    if (other->FTransactionDepth > 0) throw Exception(L"Another flash writer's program is in use");
    // A program it wrote that was to run once its program left runs once this one's leaves.
    const bool run = std::exchange(other->FRunAfterRemoval, false);
    try {
      other->Uninstall();
    } catch (...) {
      other->FRunAfterRemoval = run;
      throw;
    }
    FRunAfterRemoval = FRunAfterRemoval || run;
  }
}

bool TQLBAbstractRemoteExecuteBaseDriver::OwnAccessUnderWay() { return gWriterOwnAccess > 0; }

bool TQLBAbstractRemoteExecuteBaseDriver::HoldsRam(int32_t Space, uint64_t Address, uint64_t Length) const {
  if (!FRestoreMemorySaved || Length == 0 || Space < 0 || uint32_t(Space) != FDriverMemorySpaceIndex) return false;
  for (const TDataChunkImage* saved : {&FDriverRestoreMemory, &FParamRestoreMemory, &FDataRestoreMemory}) {
    const uint64_t start = saved->TargetAddr;
    if (saved->DataLen > 0 && Address < start + saved->DataLen && start < Address + Length) return true;
  }
  return false;
}

// A writer's program kept in RAM between the host's install and uninstall
// holds the user's bytes in its saved copies until the removal puts them
// back: the host reads the user's bytes from there, and a write or a
// breakpoint there would be undone by the removal (or would break the running
// program), so it is refused and moves nothing. Neither touches other target
// addresses than the request's, nor the core.
bool TQLBAbstractRemoteExecuteBaseDriver::WriterHoldsRam(IDispatch* Driver, int32_t Space, uint64_t Address,
                                                         uint64_t Length) {
  if (gWriterOwnAccess > 0 || Length == 0) return false;
  const std::vector<TQLBAbstractRemoteExecuteBaseDriver*> holders = RamHoldersNow();
  return std::any_of(holders.begin(), holders.end(), [&](const TQLBAbstractRemoteExecuteBaseDriver* holder) {
    return holder->FTovikBaseDriver.ToPointer() == Driver && holder->HoldsRam(Space, Address, Length);
  });
}

bool TQLBAbstractRemoteExecuteBaseDriver::WriterHoldsCore(IDispatch* Driver) {
  if (gWriterOwnAccess > 0) return false;
  const std::vector<TQLBAbstractRemoteExecuteBaseDriver*> holders = RamHoldersNow();
  return std::any_of(holders.begin(), holders.end(), [&](const TQLBAbstractRemoteExecuteBaseDriver* holder) {
    return holder->FTovikBaseDriver.ToPointer() == Driver && holder->FInternalIsDriverInstalled;
  });
}

void TQLBAbstractRemoteExecuteBaseDriver::ShowUserBytesOfHeldRam(IDispatch* Driver, int32_t Space, uint64_t Address,
                                                                 uint32_t* Cells, uint64_t Count) {
  if (gWriterOwnAccess > 0 || Count == 0 || !Cells) return;
  const std::vector<TQLBAbstractRemoteExecuteBaseDriver*> holders = RamHoldersNow();
  for (const TQLBAbstractRemoteExecuteBaseDriver* holder : holders) {
    if (holder->FTovikBaseDriver.ToPointer() != Driver || !holder->HoldsRam(Space, Address, Count)) continue;
    for (const TDataChunkImage* saved :
         {&holder->FDriverRestoreMemory, &holder->FParamRestoreMemory, &holder->FDataRestoreMemory}) {
      const uint64_t start = saved->TargetAddr, end = start + saved->DataLen;
      const uint64_t from = std::max(start, Address), to = std::min(end, Address + Count);
      for (uint64_t at = from; at < to; ++at) Cells[at - Address] = saved->DataArray[std::size_t(at - start)] & 0xFFu;
    }
  }
}

int32_t TQLBAbstractRemoteExecuteBaseDriver::Uninstall() {
  if (FTovikBaseDriver.IsEmpty()) return 0;  // no core to reach
  FInternalIsDriverInstalled = false;
  // Every step is tried even when one fails, the first failure going on: a
  // reset that failed leaves the program stopped where it waits for its next
  // command, and the user's RAM still goes back over it.
  std::exception_ptr failure;
  const auto attempt = [&failure](auto&& step) {
    try {
      step();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  };
  attempt([this] { Driver().ResetProcessor(); });
  // Only what an install saved goes back: never the empty buffers over RAM.
  if (FRestoreMemorySaved) {
    bool restored = true;
    for (const TDataChunkImage* saved : {&FDriverRestoreMemory, &FParamRestoreMemory, &FDataRestoreMemory}) {
      bool written = false;
      attempt([&] {
        RemoteDataWrite(*saved, false);
        written = true;
      });
      restored = restored && written;
    }
    // A failed area leaves the restore owed, for the next uninstall to retry.
    if (restored) {
      FRestoreMemorySaved = false;
      NoteRamHeld(false);
    }
  }
  if (failure) {
    // The write that asked its program to run ends here, its user told that
    // the removal failed: the run goes with it, never after a later job that
    // asked none.
    FRunAfterRemoval = false;
    std::rethrow_exception(failure);
  }
  if (FRunAfterRemoval) {
    FRunAfterRemoval = false;
    Driver().ResetProcessor();
    Driver().ContinueProcessor();
  }
  return 0;
}

}  // namespace tvk
