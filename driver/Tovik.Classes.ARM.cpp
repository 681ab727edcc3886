/*
 * Builds an ARM debug driver as a chain of levels: a base with do-nothing defaults, ARMv4T,
 * ARMv7-M, a debug-port level, and the Cortex-M3 driver that does real transfers through its core
 * object. Host calls enter at the base, which checks numbers and ranges, opens a transaction,
 * splits memory requests and reaches the target through methods that later levels replace. The
 * Cortex-M3 core calls back into the lower levels through an adapter, so the two directions must
 * not be mixed up. Levels share the register caches, the saved-state flags and the transaction
 * depth. At the Cortex-M3 level, writes, runs and breakpoints are also checked against a flash
 * writer's program that borrows the target.
 */
#include "Tovik.Classes.ARM.h"

#include "Tovik.ARM.Jlink.h"
#include "Tovik.Classes.Breakpoints.h"
#include "Tovik.Classes.RemoteExecute.h"
#include "Extension.Util.h"
#include "Tovik.Utils.h"
#include "ZUL.HostModules.h"

#include <windows.h>

#include <algorithm>

namespace tvk {

// ---- ARMv7-M views

namespace {

// A linear search over the view table; null tells the callers that the number is no masked part of
// a word. ITSTATE must be handled before coming here, since its two separate bit fields do not fit
// one mask and one shift.
const TARMv7MView* FindARMv7MView(int32_t number) {
  for (const TARMv7MView& view : kARMv7MViews)
    if (view.Number == number) return &view;
  return nullptr;
}

// ITSTATE bits 7:6 live in xPSR bits 26:25, bits 5:0 in xPSR bits 15:10.
constexpr uint32_t ITStateOf(uint32_t xpsr) {
  // For example, an xPSR of 0x02000C00 has 1 in bits 26:25 and 3 in bits 15:10, which gives (1 <<
  // 6) | 3 = 0x43.
  return (((xpsr & arm::XPSR_IT_HIGH_MASK) >> 25) << 6) | ((xpsr & arm::XPSR_IT_LOW_MASK) >> 10);
}

// The inverse of ITStateOf. Both fields are cleared before the new bits go in, so old IT bits
// cannot survive, and bits of itstate above bit 7 are dropped. An itstate of 0x43 puts back
// 0x02000C00 and leaves the rest of xPSR as it was.
constexpr uint32_t WithITState(uint32_t xpsr, uint32_t itstate) {
  return (xpsr & ~(arm::XPSR_IT_HIGH_MASK | arm::XPSR_IT_LOW_MASK)) | (((itstate >> 6) & 3) << 25) |
         ((itstate & 0x3F) << 10);
}

}  // namespace

// Extracts a view from words the caller has already read; no core access happens here. For a
// number that is no view it answers false and leaves value untouched.
bool ReadARMv7MView(int32_t number, uint32_t xpsr, uint32_t cfbp, uint32_t& value) {
  if (number == arm::V7M_REG_ITSTATE) {
    value = ITStateOf(xpsr);
    return true;
  }
  const TARMv7MView* view = FindARMv7MView(number);
  if (!view) return false;
  const uint32_t word = view->Cache == TARMv7MCache::XPSR ? xpsr : cfbp;
  value = (word & view->Mask) >> view->Shift;
  return true;
}

// Tells which of the two words a view is cut from, so that ReadRegister can fetch that word from
// the core before the view is extracted. An empty answer means the number is no view.
std::optional<TARMv7MCache> ARMv7MViewWord(int32_t number) {
  if (number == arm::V7M_REG_ITSTATE) return TARMv7MCache::XPSR;
  if (const TARMv7MView* view = FindARMv7MView(number)) return view->Cache;
  return std::nullopt;
}

// Builds the whole word that a write of a view needs, because the core takes xPSR or CFBP as a
// unit. Nothing is written here: cache names the word and word holds its new contents. On a false
// answer neither output is set.
bool ComposeARMv7MView(int32_t number, uint32_t value, uint32_t xpsr, uint32_t cfbp, TARMv7MCache& cache,
                       uint32_t& word) {
  if (number == arm::V7M_REG_ITSTATE) {
    cache = TARMv7MCache::XPSR;
    word = WithITState(xpsr, value);
    return true;
  }
  if (number == arm::V7M_REG_TBIT) {
    // The core runs Thumb only: a TBIT write can only set it.
    cache = TARMv7MCache::XPSR;
    word = xpsr | arm::XPSR_T;
    return true;
  }
  const TARMv7MView* view = FindARMv7MView(number);
  if (!view) return false;
  cache = view->Cache;
  const uint32_t old = cache == TARMv7MCache::XPSR ? xpsr : cfbp;
  // The neighbouring fields are kept, and a value too wide for its field is cut by the mask rather
  // than spilling over. With a mask of 0xFF00 and a shift of 8, a value of 0x1FF becomes 0x1FF00
  // and is cut to 0xFF00.
  word = (old & ~view->Mask) | ((value << view->Shift) & view->Mask);
  return true;
}

// ---- MMU walk

TARMTranslation WalkTranslationTable(uint64_t virtualAddress, uint64_t tableBase, bool hasTinyPages,
                                     const TARMDescriptorReader& readDescriptor) {
  using namespace arm;
  TARMTranslation t;
  // The identity is the answer until a descriptor maps the address, so each early return below
  // hands back the virtual address as the physical one.
  t.Physical = virtualAddress;
  const uint64_t base = tableBase & MMU_TABLE_BASE_MASK;
  const uint32_t va = uint32_t(virtualAddress);
  // The top 12 address bits pick one of 4096 word entries: for 0x12345678 the index is 0x123 and
  // the descriptor lies at base + 0x48C.
  const uint32_t d1 = readDescriptor(base + uint64_t((va >> 20) & 0xFFF) * 4);
  const uint32_t type1 = d1 & 3;
  if (type1 == MMU_DESC_FAULT) return t;
  // Fine tables exist only for cores with tiny pages; on the others this type maps nothing, so the
  // walk ends as for a fault.
  if (type1 == MMU_DESC_FINE && !hasTinyPages) return t;
  t.Domain = (d1 >> 5) & 0xF;
  if (type1 == MMU_DESC_SECTION) {
    t.CacheBits = (d1 >> 2) & 3;
    t.Access = (d1 >> 10) & 3;
    // A section maps 1 MiB in one step, so the low 20 bits pass through: 0x12345678 under a
    // section base of 0x40000000 becomes 0x40045678.
    t.Physical = (d1 & 0xFFF00000) | (va & 0xFFFFF);
    return t;
  }
  // A coarse table has 256 entries of 4 KiB each and is indexed by address bits 19:12, a fine one
  // has 1024 entries of 1 KiB indexed by bits 19:10. For 0x12345678 the coarse offset is 0x45 * 4
  // = 0x114 and the fine offset is 0x115 * 4 = 0x454.
  const uint64_t second = type1 == MMU_DESC_COARSE ? uint64_t(d1 & 0xFFFFFC00) + uint64_t((va >> 12) & 0xFF) * 4
                                                   : uint64_t(d1 & 0xFFFFF000) + uint64_t((va >> 10) & 0x3FF) * 4;
  const uint32_t d2 = readDescriptor(second);
  const uint32_t type2 = d2 & 3;
  if (type2 == MMU_DESC_FAULT) return t;
  t.CacheBits = (d2 >> 2) & 3;
  // The second-level type is a two-bit code too, with other meanings for the same numbers; the
  // first-level constants serve here as plain labels for them. Fault has already returned, so the
  // default takes the one code left.
  switch (type2) {
    case MMU_DESC_COARSE:  // large page, 64 KiB
      // Large and small pages carry four two-bit access fields, one for each quarter of the page,
      // and all eight bits are handed out together. A tiny page has a single field, so its case
      // masks with 3.
      t.Access = (d2 >> 4) & 0xFF;
      t.Physical = (d2 & 0xFFFF0000) | (va & 0xFFFF);
      break;
    case MMU_DESC_SECTION:  // small page, 4 KiB
      t.Access = (d2 >> 4) & 0xFF;
      t.Physical = (d2 & 0xFFFFF000) | (va & 0xFFF);
      break;
    default:  // tiny page, 1 KiB
      t.Access = (d2 >> 4) & 3;
      t.Physical = (d2 & 0xFFFFFC00) | (va & 0x3FF);
      break;
  }
  return t;
}

// ---- Diagnostic log

namespace {
struct TFileHandleCloser {
  void operator()(HANDLE h) const {
    // CreateFileW reports failure with INVALID_HANDLE_VALUE, not null, so unique_ptr would call
    // the deleter for a file that was not opened; such a value must not be closed.
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};
using TFileHandle = std::unique_ptr<void, TFileHandleCloser>;
}  // namespace

void TARMDebugLog::Debug(std::wstring_view text) {
  // Lines are gathered in memory and reach the disk when SaveToFile runs, which the driver's
  // destructor does.
  FLines.push_back(WideString(L"DEBUG :DEBUG :") + WideString(text));
}

void TARMDebugLog::Error(std::wstring_view text) {
  FLines.push_back(WideString(L"DEBUG :ERROR :") + WideString(text));
}

// Converts the lines to the system's ANSI code page, joins them with CR LF and writes them in one
// call, replacing a file of that name. It raises when the file cannot be created or written whole,
// so the caller has to be ready for an exception.
void TARMDebugLog::SaveToFile(const WideString& fileName) const {
  std::string text;
  for (const WideString& line : FLines) {
    // An empty line skips the conversion, because WideCharToMultiByte fails for a length of 0, but
    // it still gets its line end below.
    if (!line.empty()) {
      // The first call has no output buffer and returns the byte count; the text is then grown by
      // that much and the second call fills the new part in place.
      const int n = WideCharToMultiByte(CP_ACP, 0, line.data(), int(line.size()), nullptr, 0, nullptr, nullptr);
      const std::size_t at = text.size();
      text.resize(at + std::size_t(n));
      WideCharToMultiByte(CP_ACP, 0, line.data(), int(line.size()), text.data() + at, n, nullptr, nullptr);
    }
    text += "\r\n";
  }
  const TFileHandle file(
      CreateFileW(fileName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) throw Exception(L"Cannot create file \"" + fileName + L"\"");
  DWORD written = 0;
  // A write that succeeds but stores fewer bytes than asked counts as a failure too.
  if (!WriteFile(file.get(), text.data(), DWORD(text.size()), &written, nullptr) || written != text.size())
    throw Exception(L"Cannot write file \"" + fileName + L"\"");
}

// ---- TARMBase

namespace {

// The process-flow actions an ARM driver supports whatever the core says.
constexpr std::wstring_view kARMForcedActions[] = {
    L"PauseProcessor", L"ContinueProcessor", L"ResetProcessor", L"SingleStepProcessor", L"CompileProgram",
    L"DownloadProgram", L"StartDebug", L"StartAttach", L"EndDebug", L"ShowAboutDialog", L"ResetDevice",
    L"DownloadToDevice", L"ShowViewer", L"ProcessorMenu", L"VerifyProgram",
};

bool ValidARMRegister(int32_t index) { return index >= 0 && index < arm::ARM_REGISTER_COUNT; }

// A register number no level of this driver knows fails the call before
// anything reaches the core.
void RequireLevelRegister(TARMBase& level, int32_t number) {
  // The count comes from the object's own level, so the same check admits the larger ARMv7-M
  // register set on an ARMv7-M driver. It raises instead of returning a result, and so must run
  // inside a Guard.
  int32_t count = 0;
  CheckResult(level.GetProcessorRegisterCount(count));
  if (number < 0 || number >= count) throw Exception(L"No register " + IntToStr(number));
}

void CheckBuffer(const uint32_t* buffer, int32_t count) {
  // A null buffer is accepted when no cell would be touched, that is for a count of 0 or less.
  if (!buffer && count > 0) throw Exception(L"No memory buffer");
}

// Served rows whose operation is overloaded name its signature.
template <class Sig>
constexpr Sig Overload(Sig method) {
  // The parameter's type picks the overload at compile time: handing it the name of an overloaded
  // method compiles only when one version has exactly the signature Sig.
  return method;
}

// 509033: the byte zero-extended in a VT_I4.
HRESULT CallReadMemoryByte(TARMBase& self, const TServedArgs& args, VARIANT* result) {
  uint8_t value = 0;
  const HRESULT hr = self.ReadMemory_Byte(ServedArgUInt(args.Arg(1)), value);
  if (FAILED(hr)) return hr;
  ServedResultInt(result, int32_t(value));
  return hr;
}

// 509036: the value as a 32-bit integer, of which the low byte is written.
HRESULT CallWriteMemoryByte(TARMBase& self, const TServedArgs& args, VARIANT*) {
  const uint32_t address = ServedArgUInt(args.Arg(1));
  return self.WriteMemory_Byte(address, uint8_t(ServedArgInt(args.Arg(2)) & 0xFF));
}

#define TVK_ARM_ROW(Id, Method) TVK_SERVED_ROW(TARMBase, Id, Method)
// The outer parentheses around the ServeCall expression keep its template commas from being read
// as separators of macro arguments.
#define TVK_ARM_ROW_OVERLOAD(Id, Method, Sig) \
  TVK_SERVED_ROW_CALL(TARMBase, Id, (::tvk::ServeCall<Overload<HRESULT(TARMBase::*) Sig>(&TARMBase::Method), TARMBase>))

// Binds the host's call numbers to methods. Two kinds of row do not name the plain method: the
// register write goes to WriteRegisterOfHost, which can refuse it, and the byte accesses go
// through adapters, since their narrow value has to be widened or cut for the host's VARIANT.
constexpr TServedRow<TARMBase> kARMBaseRows[] = {
    TVK_ARM_ROW(509025, OpenJtagChannel),
    TVK_ARM_ROW(509026, CloseJtagChannel),
    TVK_ARM_ROW(509027, SetICERegister),
    TVK_ARM_ROW(509028, GetICERegister),
    TVK_ARM_ROW_OVERLOAD(509029, ReadRegister, (int32_t, uint32_t&)),
    TVK_ARM_ROW(509030, WriteRegisterOfHost),
    // the mode-banked versions of this level, called directly
    TVK_ARM_ROW_OVERLOAD(509031, ReadRegister, (int32_t, int32_t, uint32_t&)),
    TVK_ARM_ROW_OVERLOAD(509032, WriteRegister, (int32_t, uint32_t, int32_t)),
    TVK_SERVED_ROW_CALL(TARMBase, 509033, CallReadMemoryByte),
    TVK_ARM_ROW(509034, ReadMemory_HalfWord),
    TVK_ARM_ROW(509035, ReadMemory_Word),
    TVK_SERVED_ROW_CALL(TARMBase, 509036, CallWriteMemoryByte),
    TVK_ARM_ROW(509037, WriteMemory_HalfWord),
    TVK_ARM_ROW(509038, WriteMemory_Word),
    TVK_ARM_ROW(509039, SaveState),
    TVK_ARM_ROW(509040, RestoreState),
    TVK_ARM_ROW(509041, ClearState),
    TVK_ARM_ROW(509042, SwitchProcessorMode_Begin),
    TVK_ARM_ROW(509043, SwitchProcessorMode_End),
    TVK_ARM_ROW(509044, ChangeToARMState),
    TVK_ARM_ROW(509045, ChangeToThumbState),
    TVK_ARM_ROW(509046, InitWatchPoints),
    TVK_ARM_ROW(509047, GetTranslationTableBase),
    TVK_ARM_ROW(509048, TranslateVirtualAddress),
    TVK_ARM_ROW(509049, HasTinyPages),
    TVK_ARM_ROW(509050, EnableMMUCaches),
    TVK_ARM_ROW_OVERLOAD(509051, DisableMMUCaches, ()),
    TVK_ARM_ROW_OVERLOAD(509052, DisableMMUCaches, (bool, bool, bool)),
    TVK_ARM_ROW(509053, InitializeMemory),
};

#undef TVK_ARM_ROW
#undef TVK_ARM_ROW_OVERLOAD

}  // namespace

TVK_SERVED_LEVEL_IMPL(TARMBase, TARMBaseParent, kARMBaseRows, L"ARMEmbeddedICE", L"ARMTovikDriver")

TARMBase::~TARMBase() {
  // Nothing is saved unless logging was started. The save can raise, and an exception that leaves
  // a destructor ends the process, so it is caught here.
  if (!FDebugLogging) return;
  try {
    FDebugLogging->SaveToFile(WideString(kARMDebugLogFileName));
  } catch (...) {
    // a log that cannot be saved is dropped with the driver
  }
}

// ---- Diagnostic log

void TARMBase::StartDebugLogging() {
  // Starting twice is harmless: the log already running is kept with its lines.
  if (!FDebugLogging) FDebugLogging = std::make_unique<TARMDebugLog>();
}

void TARMBase::LogDebug(std::wstring_view text) {
  // Without a running log the text is dropped, so callers can log without asking first.
  if (FDebugLogging) FDebugLogging->Debug(text);
}

void TARMBase::LogError(std::wstring_view text) {
  if (FDebugLogging) FDebugLogging->Error(text);
}

// ---- Transactions

void TARMBase::TransactionBegin() {
  // Counted before the host is asked to begin: a call the host runs inside
  // that already finds the driver's operation under way (DeviceBusy).
  if (++FTransactionDepth > 1) return;
  // A begin that fails must take its count back. Otherwise the depth would stay at 1, the next
  // begin would look like a nested one, and the host's transaction would not be opened for it.
  try {
    TARMBaseParent::TransactionBegin();
  } catch (...) {
    --FTransactionDepth;
    throw;
  }
}

bool TARMBase::DeviceBusy() noexcept { return FTransactionDepth > 0 || TARMBaseParent::DeviceBusy(); }

void TARMBase::TransactionEnd() {
  // An end whose begin raised before counting would otherwise take the depth
  // below 0, and the driver's transaction would never be opened again.
  if (FTransactionDepth <= 0) return;
  // Only the outermost pair reaches the parent level. With two nested operations the depth goes 1,
  // 2, 1, 0: the parent's begin runs at the first step and its end at the last.
  if (--FTransactionDepth == 0) TARMBaseParent::TransactionEnd();
}

// ---- Operations that do nothing at this level

HRESULT TARMBase::ReadRegister(int32_t Number, uint32_t& Value) {
  // A register this level knows reads as 0 with success; a number outside the level's count fails.
  // Value is set before the check, so the caller gets a defined 0 in both cases.
  Value = 0;
  return Guard([&] { RequireLevelRegister(*this, Number); });
}
HRESULT TARMBase::WriteRegister(int32_t Number, uint32_t) {
  return Guard([&] { RequireLevelRegister(*this, Number); });
}
HRESULT TARMBase::ReadMemory_Byte(uint32_t, uint8_t& Value) {
  // This level has no way to the target, so reads answer 0 and writes succeed without effect. The
  // block transfers below are built on these calls and start moving real data once a derived level
  // replaces them.
  Value = 0;
  return S_OK;
}
HRESULT TARMBase::ReadMemory_HalfWord(uint32_t, uint32_t& Value) {
  Value = 0;
  return S_OK;
}
HRESULT TARMBase::ReadMemory_Word(uint32_t, uint32_t& Value) {
  Value = 0;
  return S_OK;
}
HRESULT TARMBase::WriteMemory_Byte(uint32_t, uint8_t) { return S_OK; }
HRESULT TARMBase::WriteMemory_HalfWord(uint32_t, uint32_t) { return S_OK; }
HRESULT TARMBase::WriteMemory_Word(uint32_t, uint32_t) { return S_OK; }
HRESULT TARMBase::SaveState() { return S_OK; }
HRESULT TARMBase::RestoreState() { return S_OK; }
HRESULT TARMBase::ClearState() { return S_OK; }
HRESULT TARMBase::ChangeToARMState() { return S_OK; }
HRESULT TARMBase::ChangeToThumbState() { return S_OK; }
HRESULT TARMBase::InitWatchPoints() { return S_OK; }
HRESULT TARMBase::GetTranslationTableBase(int64_t& Base) {
  Base = 0;
  return S_OK;
}
HRESULT TARMBase::TranslateVirtualAddress(int64_t Virtual, uint32_t*, uint32_t*, uint32_t*, int64_t& Physical) {
  // Without an MMU the physical address is the virtual one. The three attribute outputs are left
  // as the caller passed them at this level.
  Physical = Virtual;
  return S_OK;
}
HRESULT TARMBase::HasTinyPages(bool& Result) {
  Result = false;
  return S_OK;
}
HRESULT TARMBase::EnableMMUCaches() { return S_OK; }
HRESULT TARMBase::DisableMMUCaches() { return S_OK; }
HRESULT TARMBase::DisableMMUCaches(bool, bool, bool) { return S_OK; }
// No level of this driver has an EmbeddedICE unit, and the host's mode-banked
// calls reach this level only: such a register is neither read nor written,
// so these fail rather than answer 0 or claim a write that never happened.
HRESULT TARMBase::SetICERegister(int32_t, uint32_t) {
  return Guard([] { throw Exception(L"No EmbeddedICE unit"); });
}
HRESULT TARMBase::GetICERegister(int32_t, uint32_t& Value) {
  Value = 0;
  return Guard([] { throw Exception(L"No EmbeddedICE unit"); });
}
HRESULT TARMBase::ReadRegister(int32_t Number, int32_t, uint32_t& Value) {
  // The number is checked first, so that an unknown register fails with the message about its
  // number and a known one with the message about banked access.
  Value = 0;
  return Guard([&] {
    RequireLevelRegister(*this, Number);
    throw Exception(L"No mode-banked register access");
  });
}
HRESULT TARMBase::WriteRegister(int32_t Number, uint32_t, int32_t) {
  return Guard([&] {
    RequireLevelRegister(*this, Number);
    throw Exception(L"No mode-banked register access");
  });
}
HRESULT TARMBase::WriteRegisterOfHost(int32_t Number, uint32_t Value) {
  // The way in for the host's register writes. The driver's own code calls WriteRegister directly
  // and is not stopped by this refusal, which guards the core while a flash writer's program
  // occupies it.
  return Guard([&] {
    RefuseWhileWriterHoldsCore();
    CheckResult(WriteRegister(Number, Value));
  });
}
HRESULT TARMBase::SwitchProcessorMode_Begin(int32_t) { return S_OK; }
HRESULT TARMBase::SwitchProcessorMode_End() { return S_OK; }

HRESULT TARMBase::OpenJtagChannel() {
  // OpenChannel reports trouble by raising; Guard turns that into the failed result that the
  // host's interface can carry. The other operations in this file follow the same scheme, with
  // CheckResult going the opposite way.
  return Guard([&] { OpenChannel(); });
}

HRESULT TARMBase::CloseJtagChannel() {
  return Guard([&] { CloseChannel(); });
}

// ---- Memory

bool TARMBase::TargetLittleEndian() {
  bool little = false;
  CheckResult(LittleEndian(little));
  return little;
}

// Moves one byte for each buffer cell, although a cell has 32 bits. The whole range is checked
// before the first transfer; when a later transfer fails, the cells already read keep their values
// and the call fails.
HRESULT TARMBase::ReadBytes(uint32_t* Buffer, int32_t Index, int64_t Address, int32_t Count) {
  return Guard([&] {
    CheckBuffer(Buffer, Count);
    const uint32_t at = AddressInSpace(Address, Count);
    for (int32_t i = 0; i < Count; ++i) {
      uint8_t byte = 0;
      CheckResult(ReadMemory_Byte(at + uint32_t(i), byte));
      Buffer[Index + i] = byte;
    }
  });
}

HRESULT TARMBase::WriteBytes(uint32_t* Buffer, int32_t Index, int64_t Address, int32_t Count) {
  return Guard([&] {
    CheckBuffer(Buffer, Count);
    const uint32_t at = AddressInSpace(Address, Count);
    for (int32_t i = 0; i < Count; ++i)
      CheckResult(WriteMemory_Byte(at + uint32_t(i), uint8_t(Buffer[Index + i] & 0xFF)));
  });
}

// Count is in bytes, as for ReadBytes, and only whole words are moved: a count of 10 reads two
// words into 8 cells and leaves the last two bytes to the caller. Each word is spread over four
// cells in the target's byte order, so the buffer looks the same as after a byte read.
HRESULT TARMBase::ReadWords(uint32_t* Buffer, int32_t Index, int64_t Address, int32_t Count) {
  return Guard([&] {
    CheckBuffer(Buffer, Count);
    uint32_t at = AddressInSpace(Address, Count);
    const int32_t words = Count / 4;
    // Returning here spares a request without a whole word the question for the target's byte
    // order.
    if (words <= 0) return;
    const bool little = TargetLittleEndian();
    for (int32_t w = 0; w < words; ++w, Index += 4, at += 4) {
      uint32_t word = 0;
      CheckResult(ReadMemory_Word(at, word));
      StoreWordToCells(Buffer + Index, word, little);
    }
  });
}

// The counterpart of ReadWords: four cells make one word in the target's byte order, and 1 to 3
// bytes left over at the end are not written.
HRESULT TARMBase::WriteWords(uint32_t* Buffer, int32_t Index, int64_t Address, int32_t Count) {
  return Guard([&] {
    CheckBuffer(Buffer, Count);
    uint32_t at = AddressInSpace(Address, Count);
    const int32_t words = Count / 4;
    if (words <= 0) return;
    const bool little = TargetLittleEndian();
    for (int32_t w = 0; w < words; ++w, Index += 4, at += 4)
      CheckResult(WriteMemory_Word(at, LoadWordFromCells(Buffer + Index, little)));
  });
}

// Cuts the request into word and byte pieces and hands each to ReadWords or ReadBytes. A piece
// carries its own cell index, so its data lands in the right cells whatever order the pieces come
// in.
HRESULT TARMBase::ReadMainMemory(uint32_t* Buffer, int64_t Address, int32_t Count) {
  return Guard([&] {
    // Checked whole before any piece moves: no piece may wrap to address 0.
    for (const TARMMemoryPiece& p : SplitMainMemoryRequest(AddressInSpace(Address, Count), Count))
      CheckResult(p.Kind == TARMAccessKind::Words ? ReadWords(Buffer, p.CellIndex, int64_t(p.Address), p.Count)
                                                  : ReadBytes(Buffer, p.CellIndex, int64_t(p.Address), p.Count));
  });
}

HRESULT TARMBase::WriteMainMemory(uint32_t* Buffer, int64_t Address, int32_t Count) {
  return Guard([&] {
    // Checked whole before any piece moves: no piece may wrap to address 0.
    // Nothing is read first: a read of a peripheral register acts (pops a
    // FIFO, clears flags), and a write that fails leaves what landed. The
    // pieces go in address order, so a write that stops at a failed transfer
    // has landed nothing past it and registers see their writes in order.
    for (const TARMMemoryPiece& p : InAddressOrder(SplitMainMemoryRequest(AddressInSpace(Address, Count), Count)))
      CheckResult(p.Kind == TARMAccessKind::Words ? WriteWords(Buffer, p.CellIndex, int64_t(p.Address), p.Count)
                                                  : WriteBytes(Buffer, p.CellIndex, int64_t(p.Address), p.Count));
  });
}

// Brackets a main memory read with the level's own MMU and cache calls. At this level those do
// nothing, which makes it a plain read. The ARMv4T translation fetches its table descriptors
// through this method, so it must not translate addresses itself.
HRESULT TARMBase::ReadPhysicalMemory(uint32_t* Buffer, int64_t Address, int32_t Count) {
  return Guard([&] {
    CheckResult(DisableMMUCaches(true, true, false));
    CheckResult(ReadMainMemory(Buffer, Address, Count));
    CheckResult(EnableMMUCaches());
  });
}

HRESULT TARMBase::WritePhysicalMemory(uint32_t* Buffer, int64_t Address, int32_t Count) {
  return Guard([&] {
    CheckResult(DisableMMUCaches(true, true, false));
    CheckResult(WriteMainMemory(Buffer, Address, Count));
    CheckResult(EnableMMUCaches());
  });
}

// The common path of the host's memory reads and writes; Move selects the direction. There are two
// kinds of refusal: a foreign space, a negative count or a range that does not fit answers S_OK
// with Success FALSE, while a transfer that raises gives a failed result, again with Success
// FALSE. Success may be null.
HRESULT TARMBase::ServeMemoryRequest(int32_t MemorySpace, uint32_t* Buffer, int64_t Address, int32_t Count,
                                     BOOL* Success, HRESULT (TARMBase::*Move)(uint32_t*, int64_t, int32_t)) {
  if (Success) *Success = FALSE;
  // Set inside the transaction but evaluated after it has closed, so a close that fails cannot
  // leave Success TRUE behind.
  bool done = false;
  const HRESULT result = Guard([&] {
    InTransaction([&] {
      // A request that counts below 0 bytes or runs past the address
      // space's end moves nothing.
      if (MemorySpace != arm::ARM_MEMORY_SPACE_MAIN || Count < 0 || !FitsAddressSpace(Address, Count)) return;
      CheckBuffer(Buffer, Count);
      CheckResult((this->*Move)(Buffer, Address, Count));
      done = true;
    });
  });
  // Only for what was done, and once the transaction closed too: a failure
  // there is the answer's, whatever had moved.
  if (Success && done && result == S_OK) *Success = TRUE;
  return result;
}

HRESULT STDMETHODCALLTYPE TARMBase::MemoryRead(int32_t MemorySpace, uint32_t* Buffer, int64_t Address,
                                               int32_t Count, BOOL* Success) {
  return ServeMemoryRequest(MemorySpace, Buffer, Address, Count, Success, &TARMBase::ReadMainMemory);
}

HRESULT STDMETHODCALLTYPE TARMBase::MemoryWrite(int32_t MemorySpace, uint32_t* Buffer, int64_t Address,
                                                int32_t Count, BOOL* Success) {
  return ServeMemoryRequest(MemorySpace, Buffer, Address, Count, Success, &TARMBase::WriteMainMemory);
}

// ---- Memory initialisation

bool TARMBase::WriteInitialValue(int64_t Width, uint32_t Address, uint32_t Value) {
  // Width counts bytes and selects the size of the access, with the value cut to a byte for width
  // 1. Any other width writes nothing and answers false.
  switch (Width) {
    case 4:
      CheckResult(WriteMemory_Word(Address, Value));
      return true;
    case 2:
      CheckResult(WriteMemory_HalfWord(Address, Value));
      return true;
    case 1:
      CheckResult(WriteMemory_Byte(Address, uint8_t(Value & 0xFF)));
      return true;
    default:
      return false;
  }
}

void TARMBase::ForEachInitialValue(const TInitialValueVisitor& visit) {
  // No link to a device or no project means there is nothing to initialise, which is a quiet
  // success. Once a project is linked, failing to get at its memories raises.
  const IDeviceLink link = FindDeviceLink(GetTovikWorkbench(), TovikDevice());
  if (!link) return;
  const IProject project = link.GetProject();
  if (!project) return;
  // The linked project's initial values that cannot be read are not written:
  // no success for an initialisation that did nothing.
  const IEmbeddedMemoryManager manager = GetEmbeddedMemoryManager();
  if (!manager) throw Exception(L"The embedded memories cannot be read without a design workspace");
  const IEmbeddedMemories memories = manager.GetMemories(kEmbeddedMemoryKind);
  if (!memories) throw Exception(L"The design workspace gave no embedded memories");
  memories.LoadFromProject(project, true);
  const int32_t memoryCount = memories.GetCount();
  for (int32_t m = 0; m < memoryCount; ++m) {
    const IEmbeddedMemory memory = memories.GetMemory(m);
    if (!memory) continue;
    const int32_t count = memory.GetInitializerCount();
    for (int32_t i = 0; i < count; ++i) {
      WideString name;
      int64_t address = 0, value = 0, width = 0;
      if (!memory.GetInitializer(i, name, address, value, width)) continue;
      // A value that is written lies in the address space whole: one past
      // 0xFFFFFFFF is not cut to its low 32 bits but fails as a write would.
      const bool written = width == 4 || width == 2 || width == 1;
      // The end of the value is checked, not just its start: 4 bytes at 0xFFFFFFFE would end at
      // 0x100000002 and raise, while 4 bytes at 0xFFFFFFFC end exactly at the limit and pass.
      // Values of other widths are still handed to the visitor and skip this test, since they are
      // not written.
      if (written && (address < 0 || uint64_t(address) + uint64_t(width) > kAddressSpaceEnd))
        throw Exception(L"The initial value \"" + name + L"\" lies past the end of the address space");
      visit(name, uint32_t(address), uint32_t(value), width);
    }
  }
}

HRESULT TARMBase::InitializeMemory() {
  return Guard([&] {
    // The answer of WriteInitialValue is not looked at, so a value with an unsupported width is
    // passed over, while a failed write raises and ends the initialisation at that value.
    ForEachInitialValue([&](const WideString&, uint32_t address, uint32_t value, int64_t width) {
      WriteInitialValue(width, address, value);
    });
  });
}

// ---- Registers

HRESULT TARMBase::GetProcessorRegisterCount(int32_t& Result) {
  Result = arm::ARM_REGISTER_COUNT;
  return S_OK;
}

HRESULT TARMBase::GetProcessorRegisterName(int32_t Index, WideString& Result) {
  // An index outside the register set answers an empty name with success, and the table is not
  // touched for it.
  Result = ValidARMRegister(Index) ? WideString(kARMRegisterNames[std::size_t(Index)]) : WideString();
  return S_OK;
}

HRESULT TARMBase::GetProcessorRegisterShortName(int32_t Index, WideString& Result) {
  Result = ValidARMRegister(Index) ? WideString(kARMRegisterShortNames[std::size_t(Index)]) : WideString();
  return S_OK;
}

HRESULT TARMBase::GetProcessorRegisterWidth(int32_t, uint32_t& Result) {
  Result = arm::ARM_REGISTER_WIDTH;
  return S_OK;
}

HRESULT TARMBase::GetRegisterIndex_PC(int32_t& Result) {
  Result = arm::ARM_REGISTER_INDEX_PC;
  return S_OK;
}

HRESULT TARMBase::GetRegisterIndex_SP(int32_t& Result) {
  Result = arm::ARM_REGISTER_INDEX_SP;
  return S_OK;
}

HRESULT TARMBase::SetProcessorRegisterValue(int32_t Index, uint32_t Value, bool& Result) {
  Result = false;
  return Guard([&] {
    // A number past the level's registers is answered false: nothing written.
    if (!LevelRegister(Index)) return;
    InTransaction([&] { CheckResult(WriteRegister(Index, Value)); });
    // Reached only when the write and the closing of the transaction both went through; a failure
    // in either leaves Result false and returns a failed result.
    Result = true;
  });
}

HRESULT TARMBase::GetProcessorRegisterValue(int32_t Index, uint32_t& Result) {
  Result = 0;
  return Guard([&] {
    // An unknown index is no error here: the value stays 0 and the call succeeds, in contrast to
    // ReadRegister, which fails for such a number.
    if (!LevelRegister(Index)) return;
    InTransaction([&] { CheckResult(ReadRegister(Index, Result)); });
  });
}

namespace {

// A bit string, most significant bit first, as a value of Width bits: only
// '0' and '1', and no 1 beyond the width.
bool ParseRegisterBits(std::wstring_view text, uint32_t width, uint32_t& value) {
  value = 0;
  if (text.empty()) return false;
  for (std::size_t k = 0; k < text.size(); ++k) {
    const wchar_t bit = text[k];
    if (bit != L'0' && bit != L'1') return false;
    // The digits from this one to the end are text.size() - k, so a 1 is too high when that
    // exceeds the width. With a width of 3, "0101" passes and gives 5, because its extra leading
    // digit is 0, while "1101" is refused at its first digit.
    if (bit == L'1' && text.size() - k > width) return false;
    value = (value << 1) | (bit == L'1' ? 1u : 0u);
  }
  return true;
}

}  // namespace

bool TARMBase::LevelRegister(int32_t Index) {
  int32_t count = 0;
  // Asks the object's own level for the count, as RequireLevelRegister does, but answers false
  // instead of raising. The host's register calls use it to pass over unknown numbers quietly.
  CheckResult(GetProcessorRegisterCount(count));
  return Index >= 0 && Index < count;
}

HRESULT TARMBase::GetProcessorRegisterWideValue(int32_t Index, WideString& Result) {
  // An unknown index answers the text "0". For a known one the value is fetched with
  // GetProcessorRegisterValue, which brings its own transaction, and is formatted with the
  // register's width.
  Result = L"0";
  return Guard([&] {
    if (!LevelRegister(Index)) return;
    uint32_t width = 0, value = 0;
    CheckResult(GetProcessorRegisterWidth(Index, width));
    CheckResult(GetProcessorRegisterValue(Index, value));
    Result = FormatBinary(value, int(width));
  });
}

HRESULT TARMBase::SetProcessorRegisterWideValue(int32_t Index, const WideString& Value, bool& Result) {
  Result = false;
  return Guard([&] {
    if (!LevelRegister(Index)) return;
    uint32_t width = 0, value = 0;
    CheckResult(GetProcessorRegisterWidth(Index, width));
    // Text that is empty, holds other characters or has a 1 beyond the register's width leaves
    // Result false with success, and nothing is written. Accepted text goes on through
    // SetProcessorRegisterValue, so that method's refusals hold for it as well.
    if (!ParseRegisterBits(Value, width, value)) return;
    CheckResult(SetProcessorRegisterValue(Index, value, Result));
  });
}

HRESULT TARMBase::GetSoftBreakpointAddressByteAlign(int32_t& Result) {
  Result = arm::ARM_SOFT_BREAKPOINT_ALIGN;
  return S_OK;
}

// ---- Memory space

HRESULT TARMBase::GetMemorySpaceCount(int32_t& Result) {
  Result = 1;
  return S_OK;
}

HRESULT TARMBase::GetMemorySpace_Program(int32_t& Result) {
  Result = arm::ARM_MEMORY_SPACE_MAIN;
  return S_OK;
}

HRESULT TARMBase::GetMemorySpaceName(int32_t Space, WideString& Result) {
  // A number other than the main space answers an empty name with success, so a caller has to look
  // at the text and not at the result code.
  Result = Space == arm::ARM_MEMORY_SPACE_MAIN ? WideString(arm::ARM_MEMORY_SPACE_NAME) : WideString();
  return S_OK;
}

HRESULT TARMBase::GetMemorySpaceShortName(int32_t Space, WideString& Result) {
  Result = Space == arm::ARM_MEMORY_SPACE_MAIN ? WideString(arm::ARM_MEMORY_SPACE_NAME) : WideString();
  return S_OK;
}

HRESULT TARMBase::GetMemorySpaceWidth(int32_t Space, uint32_t& Result) {
  Result = Space == arm::ARM_MEMORY_SPACE_MAIN ? arm::ARM_MEMORY_SPACE_WIDTH : 0;
  return S_OK;
}

HRESULT TARMBase::GetMemorySpaceBytesPerUnit(int32_t Space, uint32_t& Result) {
  Result = Space == arm::ARM_MEMORY_SPACE_MAIN ? 1 : 4;
  return S_OK;
}

HRESULT TARMBase::GetMemorySpaceKind(int32_t, int32_t& Result) {
  Result = 0;
  return S_OK;
}

HRESULT TARMBase::GetMemorySpaceLength(int32_t Space, int64_t& Result) {
  Result = Space == arm::ARM_MEMORY_SPACE_MAIN ? arm::ARM_MEMORY_SPACE_LENGTH : 0;
  return S_OK;
}

// ---- Run control and device operations

HRESULT TARMBase::RunDiagnostic(bool& Result) {
  Result = true;
  return S_OK;
}

HRESULT TARMBase::LittleEndian(bool& Result) {
  // The default for levels that do not know better; ARMv4T and ARMv7-M answer from their
  // big-endian flag instead. The word transfers and the table walk rely on this answer for their
  // byte order.
  Result = true;
  return S_OK;
}

HRESULT TARMBase::RunSingleStepInSubstitutionRegister() { return S_OK; }

HRESULT TARMBase::ResetTovikRegisters() {
  return Guard([&] {
    WithChannel([&] { CheckResult(PauseProcessor()); });
  });
}

HRESULT TARMBase::ResetProcessor() {
  return Guard([&] {
    // The order matters: the registers' reset pauses the processor first, then the MMU and caches
    // go off, and only then are the project's initial values written. Turned round, a running
    // program could overwrite the initial values.
    CheckResult(ResetTovikRegisters());
    WithChannel([&] {
      CheckResult(DisableMMUCaches(true, true, true));
      CheckResult(InitializeMemory());
    });
  });
}

HRESULT TARMBase::RunSteps(int32_t Count) {
  return Guard([&] {
    // Ends at the first step that fails; a count of 0 or less makes no step and succeeds.
    for (int32_t i = 0; i < Count; ++i) CheckResult(SingleStepProcessor());
  });
}

HRESULT TARMBase::ProcessorIsPaused(bool& Result) {
  Result = false;
  return S_OK;
}

HRESULT TARMBase::ProcessorIsReset(bool& Result) {
  Result = false;
  return S_OK;
}

HRESULT TARMBase::ProcessorIsRunning(bool& Result) {
  Result = false;
  return Guard([&] {
    // Running is derived as the opposite of paused, so a level that replaces ProcessorIsPaused
    // gets a matching answer here. With this level's default of not paused, the processor reads as
    // running.
    bool paused = false;
    CheckResult(ProcessorIsPaused(paused));
    Result = !paused;
  });
}

HRESULT TARMBase::ProcessorIsUsingReducedInstructionSet(bool& Result) {
  Result = false;
  return S_OK;
}

HRESULT TARMBase::ResetDevice(bool& Result) {
  Result = false;
  return Guard([&] {
    CheckResult(ResetProcessor());
    Result = true;
  });
}

HRESULT TARMBase::GetDeviceState(int32_t& Result) {
  Result = arm::ARM_DEVICE_STATE;
  return S_OK;
}

HRESULT TARMBase::InitDownload(int32_t, bool& Result) {
  Result = false;
  return Guard([&] {
    WithChannel([&] {
      // The flag stands from InitDownload until FinishDownload. It changes before the MMU and
      // cache call in both of them, so a level that replaces those calls already sees the new
      // phase.
      FDownloading = true;
      CheckResult(DisableMMUCaches());
    });
    Result = true;
  });
}

HRESULT TARMBase::FinishDownload(int32_t, bool& Result) {
  Result = false;
  return Guard([&] {
    WithChannel([&] {
      FDownloading = false;
      CheckResult(EnableMMUCaches());
    });
    Result = true;
  });
}

HRESULT TARMBase::AddSoftBreakpoint(int32_t, int64_t, uint32_t& Result) {
  Result = 0;
  return S_OK;
}

HRESULT TARMBase::RemoveSoftBreakpoint(int32_t, int64_t, uint32_t, bool& Result) {
  Result = false;
  return S_OK;
}

HRESULT TARMBase::Supports(const WideString& Name, bool& Result) {
  Result = false;
  return Guard([&] {
    CheckResult(TARMBaseParent::Supports(Name, Result));
    const std::wstring_view action = kProcessFlowCommands[std::size_t(GetFlowActionIndex(Name))];
    // The forced list can only turn the answer to true: an action the parent level supports stays
    // supported when it is missing from the list.
    if (std::ranges::find(kARMForcedActions, action) != std::end(kARMForcedActions)) Result = true;
  });
}

std::unique_ptr<TDriverForm> TARMBase::CreateRackForm() {
  const IJTagChannel channel = JTagChannel();
  // Without a channel the form is created with an empty JTAG device; a Tovik device that cannot be
  // fetched raises in the check below.
  const IJTagDevice jtagDevice = channel ? channel.GetJTagDevice(JTagIndex()) : IJTagDevice();
  ITovikDevice device;
  CheckResult(GetTovikDevice(device));
  return DriverUI().CreateARMInstrumentForm(device, jtagDevice);
}

// ---- TARMv4T

HRESULT TARMv4T::LittleEndian(bool& Result) {
  Result = !FBigEndian;
  return S_OK;
}

HRESULT TARMv4T::ResetTovikRegisters() {
  // The core is paused and brought to ARM state before any register is written. CPSR precedes the
  // general registers because its mode bits decide which banked copies of R8 to R14 a write
  // reaches; PC is set last.
  return Guard([&] {
    WithChannel([&] {
      CheckResult(PauseProcessor());
      CheckResult(ChangeToARMState());
      FState = eARM_State_ARM;
      CheckResult(WriteRegister(arm::ARM_REG_CPSR, arm::ARM_CPSR_RESET));
      for (int32_t n = 0; n <= arm::ARM_REG_LR; ++n) CheckResult(WriteRegister(n, 0));
      CheckResult(WriteRegister(arm::ARM_REG_PC, 0));
    });
  });
}

HRESULT TARMv4T::ProcessorIsUsingReducedInstructionSet(bool& Result) {
  // The state field means something only while a state is saved; without one the answer is ARM
  // state.
  Result = FStateSaved && FState == eARM_State_Thumb;
  return S_OK;
}

HRESULT TARMv4T::ReadRegister(int32_t Number, uint32_t& Value) {
  Value = 0;
  return Guard([&] {
    RequireLevelRegister(*this, Number);
    if (Number == arm::ARM_REG_TBIT) {
      // TBIT is no register of the core: it is answered from the state the driver keeps, without a
      // transfer.
      Value = FState == eARM_State_Thumb ? 1 : 0;
    } else if (const TARMBankedRegister* banked = FindARMv4TBankedRegister(Number)) {
      // A banked register, such as a mode's own stack pointer, is read as its plain number within
      // its mode. Naming the class in the call pins it to this level's three-argument version,
      // past any replacement in a derived level.
      CheckResult(TARMv4T::ReadRegister(banked->Register, int32_t(banked->Mode), Value));
    }
  });
}

HRESULT TARMv4T::WriteRegister(int32_t Number, uint32_t Value) {
  return Guard([&] {
    RequireLevelRegister(*this, Number);
    if (const TARMBankedRegister* banked = FindARMv4TBankedRegister(Number))
      CheckResult(TARMv4T::WriteRegister(banked->Register, Value, int32_t(banked->Mode)));
  });
}

namespace {
// The registers a mode has banked copies of.
bool BankedInModes(int32_t number) {
  // FIQ mode has its own R8 to R14, the other exception modes their own R13 and R14, and each of
  // these modes has an SPSR. R0 to R7 and PC are common to all modes.
  return (number >= 8 && number <= arm::ARM_REG_LR) || number == arm::ARM_REG_SPSR;
}
}  // namespace

HRESULT TARMv4T::ReadRegister(int32_t Number, int32_t Mode, uint32_t& Value) {
  Value = 0;
  return Guard([&] {
    RequireLevelRegister(*this, Number);
    // The access goes between the begin and the end of a mode switch. The inner call takes no mode
    // and therefore reaches the copy of the mode that is current at that moment.
    CheckResult(SwitchProcessorMode_Begin(Mode));
    if (BankedInModes(Number)) CheckResult(ReadRegister(Number, Value));
    CheckResult(SwitchProcessorMode_End());
  });
}

HRESULT TARMv4T::WriteRegister(int32_t Number, uint32_t Value, int32_t Mode) {
  return Guard([&] {
    RequireLevelRegister(*this, Number);
    CheckResult(SwitchProcessorMode_Begin(Mode));
    if (BankedInModes(Number)) CheckResult(WriteRegister(Number, Value));
    CheckResult(SwitchProcessorMode_End());
  });
}

HRESULT TARMv4T::SwitchProcessorMode_Begin(int32_t Mode) {
  return Guard([&] {
    // When the core is already in the wanted mode nothing is saved or written, and the matching
    // end finds nothing to undo. There is room for one saved mode only, so a begin must be
    // followed by its end before the next one that changes the mode.
    if (uint32_t(Mode) == FMode) return;
    FSavedMode = FMode;
    FModeSaved = true;
    uint32_t cpsr = 0;
    CheckResult(ReadRegister(arm::ARM_REG_CPSR, cpsr));
    // CPSR is read first and written back with a new mode field, so that flags and interrupt masks
    // are not lost with the switch.
    CheckResult(WriteRegister(arm::ARM_REG_CPSR, CPSRWithMode(cpsr, uint32_t(Mode))));
  });
}

HRESULT TARMv4T::SwitchProcessorMode_End() {
  return Guard([&] {
    // Makes an end without an effective begin harmless: CPSR is neither read nor written.
    if (!FModeSaved) return;
    FModeSaved = false;
    uint32_t cpsr = 0;
    CheckResult(ReadRegister(arm::ARM_REG_CPSR, cpsr));
    CheckResult(WriteRegister(arm::ARM_REG_CPSR, CPSRWithMode(cpsr, FSavedMode)));
  });
}

HRESULT TARMv4T::SaveState() { return ChangeToARMState(); }

HRESULT TARMv4T::RestoreState() {
  FStateSaved = false;
  return S_OK;
}

HRESULT TARMv4T::ClearState() {
  FStateSaved = false;
  return S_OK;
}

HRESULT TARMv4T::InitWatchPoints() {
  return Guard([&] {
    const IARMEmbeddedICE ice(static_cast<IDispatch*>(this));
    // Turns each watchpoint register set of the table into a hard breakpoint object tied to this
    // driver and registers it with the debug manager, which can hand it out from then on.
    for (const arm::TEmbeddedICEWatchpointRegisters& r : arm::ICE_WATCHPOINTS) {
      const IHardBreakpoint watchpoint = TARMHardBreakpointPoint::Create(
          ice, r.Control, r.ControlMask, r.Data, r.DataMask, r.Address, r.AddressMask);
      DeviceDebugManager().AddHardBreakPoint(watchpoint);
    }
  });
}

HRESULT TARMv4T::AddSoftBreakpoint(int32_t MemorySpace, int64_t Address, uint32_t& Result) {
  Result = 0;
  return Guard([&] {
    if (MemorySpace != arm::ARM_MEMORY_SPACE_MAIN) return;
    // Bit 0 of the address marks Thumb code and is no part of the location: 0x8001 plants a
    // halfword at 0x8000, while 0x8000 plants an ARM word there. The old instruction is read
    // before the breakpoint covers it and is answered as the value to give back later.
    if (Address & 1) {  // Thumb
      const uint32_t at = uint32_t(Address) & ~1u;
      CheckResult(ReadMemory_HalfWord(at, Result));
      CheckResult(WriteMemory_HalfWord(at, arm::THUMB_BKPT_PAIR));
    } else {
      CheckResult(ReadMemory_Word(uint32_t(Address), Result));
      CheckResult(WriteMemory_Word(uint32_t(Address), arm::ARM_BKPT));
    }
  });
}

// Puts back what AddSoftBreakpoint answered, with the same meaning of bit 0, so the address must
// be passed exactly as it was planted. A Thumb instruction is doubled into both halves of the
// word, as the planted pair is: 0x4770 is written as 0x47704770. A space other than main answers
// false.
HRESULT TARMv4T::RemoveSoftBreakpoint(int32_t MemorySpace, int64_t Address, uint32_t Replaced, bool& Result) {
  Result = false;
  return Guard([&] {
    if (MemorySpace != arm::ARM_MEMORY_SPACE_MAIN) return;
    if (Address & 1)
      CheckResult(WriteMemory_HalfWord(uint32_t(Address) & ~1u, Replaced | (Replaced << 16)));
    else
      CheckResult(WriteMemory_Word(uint32_t(Address), Replaced));
    Result = true;
  });
}

HRESULT TARMv4T::TranslateVirtualAddress(int64_t Virtual, uint32_t* CacheBits, uint32_t* Domain, uint32_t* Access,
                                         int64_t& Physical) {
  Physical = Virtual;
  return Guard([&] {
    // The attribute outputs are optional. Those given are zeroed first, so that they hold 0 even
    // when the walk raises later.
    for (uint32_t* out : {CacheBits, Domain, Access})
      if (out) *out = 0;
    int64_t base = 0;
    CheckResult(GetTranslationTableBase(base));
    bool tiny = false;
    CheckResult(HasTinyPages(tiny));
    const bool little = TargetLittleEndian();
    const TARMTranslation t =
        WalkTranslationTable(uint64_t(Virtual), uint64_t(base), tiny, [&](uint64_t address) {
          uint32_t cells[4] = {};
          // Descriptors are fetched as four bytes by physical address and assembled in the
          // target's byte order. A read that fails raises out of the walk, and Physical then still
          // holds the virtual address.
          CheckResult(ReadPhysicalMemory(cells, int64_t(address), 4));
          return LoadWordFromCells(cells, little);
        });
    if (CacheBits) *CacheBits = t.CacheBits;
    if (Domain) *Domain = t.Domain;
    if (Access) *Access = t.Access;
    Physical = int64_t(t.Physical);
  });
}

// ---- TARMv7M

HRESULT TARMv7M::ReadCoreRegister(int32_t, uint32_t& Value) {
  // A placeholder that reads 0; the Cortex-M3 level replaces it and its write counterpart. The
  // register mapping below goes through these two methods alone to reach the core.
  Value = 0;
  return S_OK;
}

HRESULT TARMv7M::WriteCoreRegister(int32_t, uint32_t) { return S_OK; }

HRESULT TARMv7M::LittleEndian(bool& Result) {
  Result = !FBigEndian;
  return S_OK;
}

HRESULT TARMv7M::ResetTovikRegisters() {
  return Guard([&] {
    WithChannel([&] {
      CheckResult(PauseProcessor());
      for (int32_t n = 0; n <= arm::V7M_REG_PC; ++n) CheckResult(WriteRegister(n, 0));
    });
  });
}

HRESULT TARMv7M::ResetProcessor() {
  return Guard([&] {
    CheckResult(TARMBase::ResetProcessor());
    // The base reset writes 0 to PC through WriteRegister, which does not touch the cached PC; it
    // is set to 0 here so that the cache agrees with the register.
    FSavedPC = 0;
  });
}

HRESULT TARMv7M::ProcessorIsUsingReducedInstructionSet(bool& Result) {
  Result = true;
  return S_OK;
}

namespace {
bool ValidV7MRegister(int32_t index) { return index >= 0 && index < arm::V7M_REGISTER_COUNT; }
}  // namespace

HRESULT TARMv7M::GetProcessorRegisterCount(int32_t& Result) {
  // Widens the set of valid numbers for the checks in the base level too, since LevelRegister and
  // RequireLevelRegister ask this method.
  Result = arm::V7M_REGISTER_COUNT;
  return S_OK;
}

HRESULT TARMv7M::GetProcessorRegisterName(int32_t Index, WideString& Result) {
  Result = ValidV7MRegister(Index) ? WideString(kARMv7MRegisters[std::size_t(Index)].Name) : WideString();
  return S_OK;
}

HRESULT TARMv7M::GetProcessorRegisterShortName(int32_t Index, WideString& Result) {
  Result = ValidV7MRegister(Index) ? WideString(kARMv7MRegisters[std::size_t(Index)].ShortName) : WideString();
  return S_OK;
}

HRESULT TARMv7M::GetProcessorRegisterWidth(int32_t Index, uint32_t& Result) {
  // Numbers outside the table get the inherited fixed width instead of an error.
  if (!ValidV7MRegister(Index)) return TARMv4T::GetProcessorRegisterWidth(Index, Result);
  Result = kARMv7MRegisters[std::size_t(Index)].Width;
  return S_OK;
}

HRESULT TARMv7M::GetRegisterIndex_PC(int32_t& Result) {
  Result = arm::V7M_REGISTER_INDEX_PC;
  return S_OK;
}

HRESULT TARMv7M::GetRegisterIndex_SP(int32_t& Result) {
  Result = arm::V7M_REGISTER_INDEX_SP;
  return S_OK;
}

HRESULT TARMv7M::ReadRegister(int32_t Number, uint32_t& Value) {
  using namespace arm;
  Value = 0;
  return Guard([&] {
    RequireLevelRegister(*this, Number);
    if (Number >= 0 && Number < V7M_REG_PC) {
      CheckResult(ReadCoreRegister(Number, Value));
    } else if (Number == V7M_REG_MSP || Number == V7M_REG_PSP) {
      CheckResult(ReadCoreRegister(Number, Value));
    } else if (Number == V7M_REG_PC) {
      CheckResult(ReadCoreRegister(V7M_REG_PC, Value));
      // Kept for the Cortex-M3 core, which asks for it through SavedPC. The LC number below reads
      // the same register and deliberately leaves this value alone.
      FSavedPC = Value;
    } else if (Number == V7M_REG_XPSR) {
      CheckResult(ReadCoreRegister(V7M_REG_XPSR, Value));
      FSavedXPSR = Value;
    } else if (Number == V7M_REG_CFBP) {
      CheckResult(ReadCoreRegister(V7M_REG_CFBP, Value));
      FSavedCFBP = Value;
    } else if (Number == V7M_REG_LC) {
      CheckResult(ReadCoreRegister(V7M_REG_PC, Value));  // the cache is not touched
    } else if (const std::optional<TARMv7MCache> word = ARMv7MViewWord(Number)) {
      // A view is a part of its word as the core holds it now: the core may
      // have run, been reset or kept only part of a write since the word was
      // last read, so it is read again (and kept, for composed writes).
      const bool xpsr = *word == TARMv7MCache::XPSR;
      uint32_t held = 0;
      // Read into a local first: a failed read raises here, and the cached word keeps its last
      // good contents.
      CheckResult(ReadCoreRegister(xpsr ? V7M_REG_XPSR : V7M_REG_CFBP, held));
      (xpsr ? FSavedXPSR : FSavedCFBP) = held;
      ReadARMv7MView(Number, FSavedXPSR, FSavedCFBP, Value);
    }
  });
}

// A cached word is written unless the core already holds it. The cache
// alone cannot say so (the core may have run since), so a value equal to it
// is read back first; every write made is kept in the cache.
void TARMv7M::WriteCachedWord(int32_t Number, uint32_t Word, uint32_t& Cache) {
  uint32_t held = 0;
  // Three conditions allow the write to be skipped: the word equals the cache, the core can be
  // read, and the core holds the same word. A read-back that fails does not fail the call; it
  // leads to the write instead. The cache changes only after a write that succeeded.
  if (Word == Cache && SUCCEEDED(ReadCoreRegister(Number, held)) && held == Word) return;
  CheckResult(WriteCoreRegister(Number, Word));
  Cache = Word;
}

HRESULT TARMv7M::WriteRegister(int32_t Number, uint32_t Value) {
  using namespace arm;
  return Guard([&] {
    RequireLevelRegister(*this, Number);
    // These registers have no cached word to compare with, so the write is sent to the core in any
    // case.
    if ((Number >= 0 && Number <= V7M_REG_PC) || Number == V7M_REG_MSP || Number == V7M_REG_PSP) {
      CheckResult(WriteCoreRegister(Number, Value));
    } else if (Number == V7M_REG_LC) {
      CheckResult(WriteCoreRegister(V7M_REG_PC, Value));
    } else if (Number == V7M_REG_XPSR) {
      WriteCachedWord(V7M_REG_XPSR, Value, FSavedXPSR);
    } else if (Number == V7M_REG_CFBP) {
      WriteCachedWord(V7M_REG_CFBP, Value, FSavedCFBP);
    } else {
      // A view: a part of xPSR or of CFBP. Neither cache need hold what the
      // core holds: no halt refreshes CFBP, the program may have changed it
      // since it was read, and a reset sets xPSR while the halted core's
      // saved state is kept. The word is read afresh, and written only when
      // it changes.
      TARMv7MCache cache{};
      uint32_t word = 0;
      // This first composition only finds out whether the number is a view and which word it
      // belongs to. The word it builds from the cached contents is thrown away and built again
      // once the core's current word has been read.
      if (!ComposeARMv7MView(Number, Value, FSavedXPSR, FSavedCFBP, cache, word)) return;
      const bool xpsr = cache == TARMv7MCache::XPSR;
      const int32_t number = xpsr ? V7M_REG_XPSR : V7M_REG_CFBP;
      uint32_t& saved = xpsr ? FSavedXPSR : FSavedCFBP;
      uint32_t held = 0;
      // The failure is noted before the exception: SetProcessorRegisterValue of the Cortex-M3
      // level looks for that note and then answers false with success instead of passing on a
      // failed result.
      if (FAILED(ReadCoreRegister(number, held))) {
        // Nothing is composed from a word the core did not give: no write,
        // and no success for it.
        RegisterWriteNotMade();
        throw Exception(L"The register's word could not be read: its part was not written");
      }
      saved = held;
      ComposeARMv7MView(Number, Value, FSavedXPSR, FSavedCFBP, cache, word);
      // A view that already has the wanted value costs a read but no write; the cache has been
      // refreshed either way.
      if (word == held) return;
      CheckResult(WriteCoreRegister(number, word));
      saved = word;
    }
  });
}

HRESULT TARMv7M::SaveState() { return ChangeToARMState(); }

HRESULT TARMv7M::RestoreState() {
  FStateSaved = false;
  return S_OK;
}

HRESULT TARMv7M::ClearState() {
  FStateSaved = false;
  return S_OK;
}

HRESULT TARMv7M::InitWatchPoints() { return S_OK; }

HRESULT TARMv7M::AddSoftBreakpoint(int32_t MemorySpace, int64_t Address, uint32_t& Result) {
  Result = 0;
  return Guard([&] {
    std::optional<uint32_t> replaced;
    PlantThumbBreakpoint(MemorySpace, Address, replaced);
    // A space other than main plants nothing and comes out as 0 here. Callers that have to tell
    // this from a replaced instruction of 0 use PlantThumbBreakpoint, whose optional stays empty
    // in that case.
    Result = replaced.value_or(0);
  });
}

void TARMv7M::PlantThumbBreakpoint(int32_t MemorySpace, int64_t Address, std::optional<uint32_t>& Replaced) {
  if (MemorySpace != arm::ARM_MEMORY_SPACE_MAIN) return;
  const uint32_t at = uint32_t(Address) & ~1u;
  uint32_t instruction = 0;
  CheckResult(ReadMemory_HalfWord(at, instruction));
  // Handed out before the breakpoint is written: if that write raises, perhaps after landing, the
  // caller already holds the instruction it needs for putting the memory back.
  Replaced = instruction;
  CheckResult(WriteMemory_HalfWord(at, arm::THUMB_BKPT_PAIR));
}

HRESULT TARMv7M::RemoveSoftBreakpoint(int32_t MemorySpace, int64_t Address, uint32_t Replaced, bool& Result) {
  Result = false;
  return Guard([&] {
    if (MemorySpace != arm::ARM_MEMORY_SPACE_MAIN) return;
    // Only Thumb exists here, so bit 0 is cleared without choosing a size. The instruction is
    // doubled into both halves: 0xBF00 goes out as 0xBF00BF00.
    CheckResult(WriteMemory_HalfWord(uint32_t(Address) & ~1u, Replaced | (Replaced << 16)));
    Result = true;
  });
}

HRESULT TARMv7M::TranslateVirtualAddress(int64_t Virtual, uint32_t* CacheBits, uint32_t* Domain, uint32_t* Access,
                                         int64_t& Physical) {
  for (uint32_t* out : {CacheBits, Domain, Access})
    if (out) *out = 0;
  // ARMv7-M has no address translation, so no table is read and the attributes given read as 0.
  Physical = Virtual;
  return S_OK;
}

// ---- TARMADI_V5

void TARMADI_V5::InitializeCore() { FAdi.InitializeCore(); }

HRESULT TARMADI_V5::SetTovikDevice(const ITovikDevice& Device, bool& Result) {
  const HRESULT hr = TARMv7M::SetTovikDevice(Device, Result);
  // Called after the parent has taken the new device, so that whoever reacts to the change finds
  // it in place; it runs whatever the parent's result was.
  HostDeviceChanged();
  return hr;
}

void TARMADI_V5::HostDeviceChanged() { FAdi.HostDeviceChanged(); }

std::unique_ptr<IDapTransport> TARMADI_V5::MakeTransport() {
  // The transport receives a way to ask for the device rather than the device itself, so it sees
  // the one set at the time of use. The callback captures this driver and must not be called after
  // the driver is gone.
  return std::make_unique<TJTagChannelDapTransport>([this] { return TovikDevice(); });
}

TADIv5Hooks TARMADI_V5::MakeHooks() {
  TADIv5Hooks hooks;
  // Leads the debug port's messages into the driver's log. They are dropped while logging is off,
  // because LogError and LogDebug check for that.
  hooks.Log = [this](TDapLogKind kind, const WideString& text) {
    if (kind == TDapLogKind::Error) LogError(text);
    else LogDebug(text);
  };
  return hooks;
}

// ---- TARM_Cortex_M3

// The levels' versions of what the core builds on; a failed result code raises.
class TARM_Cortex_M3::TLevels final : public ICortexM3Levels, public ICortexM3BreakpointDriver {
public:
  // Holds a plain reference to the driver that owns this adapter through FLevels, so the adapter
  // must not be used beyond the driver's life.
  explicit TLevels(TARM_Cortex_M3& driver) : D(driver) {}

  // ---- ICortexM3Levels
  IJTagChannel JTagChannel() override { return D.JTagChannel(); }
  void OpenChannel() override { D.OpenChannel(); }
  void CloseChannel() override { D.CloseChannel(); }
  void TransactionBegin() override { D.TransactionBegin(); }
  void TransactionEnd() override { D.TransactionEnd(); }
  IDeviceDebugManager DebugManager() override { return D.DeviceDebugManager(); }
  ICortexM3BreakpointDriver& BreakpointDriver() override { return *this; }
  ICortexM3Jlink* Jlink() override { return D.FJlink.get(); }

  uint32_t ReadRegister(int32_t number) override {
    uint32_t value = 0;
    // The class is named in the call on purpose. An unqualified call would be dispatched to the
    // Cortex-M3 version where one exists, and that one goes to the core, which would come back
    // here without end. The other methods prefixed ARMv7M follow the same rule.
    CheckResult(D.TARMv7M::ReadRegister(number, value));
    return value;
  }
  void WriteRegister(int32_t number, uint32_t value) override { CheckResult(D.TARMv7M::WriteRegister(number, value)); }
  void ARMv7MSaveState() override { CheckResult(D.TARMv7M::SaveState()); }
  void RestoreState() override { CheckResult(D.RestoreState()); }
  void ClearState() override { CheckResult(D.ClearState()); }
  void ARMv7MInitWatchPoints() override { CheckResult(D.TARMv7M::InitWatchPoints()); }
  void ARMv7MAddSoftBreakpoint(int32_t space, int64_t address, std::optional<uint32_t>& replaced) override {
    // Passes the optional through, so that the core can tell that nothing was planted from a
    // replaced instruction of 0.
    D.TARMv7M::PlantThumbBreakpoint(space, address, replaced);
  }
  bool ARMv7MRemoveSoftBreakpoint(int32_t space, int64_t address, uint32_t replaced) override {
    bool done = false;
    CheckResult(D.TARMv7M::RemoveSoftBreakpoint(space, address, replaced, done));
    return done;
  }
  void ARMv7MResetProcessor() override { CheckResult(D.TARMv7M::ResetProcessor()); }
  bool StateSaved() override { return D.FStateSaved; }
  void SetStateSaved(bool saved) override { D.FStateSaved = saved; }
  void SetThumbState() override { D.FState = eARM_State_Thumb; }
  void SetBigEndian(bool bigEndian) override { D.FBigEndian = bigEndian; }
  uint32_t SavedPC() override { return D.FSavedPC; }
  void ForEachInitialValue(const TInitialValueVisitor& visit) override { D.ForEachInitialValue(visit); }

  // ---- ICortexM3BreakpointDriver
  ITovikDevice GetTovikDevice() override { return D.BreakpointHooks().GetTovikDevice(); }
  bool AddSoftBreakpoint(int32_t space, int64_t address, uint32_t& replaced) override {
    return D.BreakpointHooks().AddSoftBreakpoint(space, address, replaced);
  }
  bool RemoveSoftBreakpoint(int32_t space, int64_t address, uint32_t replaced) override {
    return D.BreakpointHooks().RemoveSoftBreakpoint(space, address, replaced);
  }
  bool MemoryRead(int32_t space, uint32_t* cells, int64_t address, int32_t count) override {
    return D.BreakpointHooks().MemoryRead(space, cells, address, count);
  }
  bool MemoryWrite(int32_t space, const uint32_t* cells, int64_t address, int32_t count) override {
    return D.BreakpointHooks().MemoryWrite(space, cells, address, count);
  }
  TBreakpointBytes SoftBreakpointBytes(int64_t address) override {
    return D.BreakpointHooks().SoftBreakpointBytes(address);
  }
  void OpenJtagChannel() override { CheckResult(D.OpenJtagChannel()); }
  void CloseJtagChannel() override { CheckResult(D.CloseJtagChannel()); }
  bool WriteWordChecked(uint32_t address, uint32_t value) override { return D.FCore->WriteWordChecked(address, value); }
  // Either path will do: an active probe reaches the core without the driver having a JTAG channel
  // of its own.
  bool CoreReachable() override { return D.FCore->JlinkActive() || bool(D.JTagChannel()); }
  bool ProbeHoldsCodeRegionBreakpoint() override { return D.FJlink->HoldsCodeRegionBreakpoint(); }
  bool FlashPatchUnitOn() override { return D.FCore->FlashPatchUnitOn(); }
  bool WriteComparator(uint32_t address, uint32_t value) override { return D.FCore->WriteComparator(address, value); }

private:
  TARM_Cortex_M3& D;
};

// The members depend on each other: the adapter keeps a reference to this driver, and the core
// receives the debug port and the adapter, so the core has to be built last.
TARM_Cortex_M3::TARM_Cortex_M3(TDeviceProcessor_Core AProcessorCore, TDeviceProcessor_Type AProcessorType,
                               const TFlashWriterClass* ARemoteExecutionClass)
    : TARMADI_V5(AProcessorCore, AProcessorType, ARemoteExecutionClass),
      FJlink(std::make_unique<TARMJlink>()),
      FLevels(std::make_unique<TLevels>(*this)),
      FCore(std::make_unique<TCortexM3Core>(FAdi, *FLevels)) {}

TARM_Cortex_M3::TARM_Cortex_M3(TDeviceProcessor_Core AProcessorCore, TDeviceProcessor_Type AProcessorType,
                               std::span<const TFlashWriterClass* const> ARemoteExecutionClasses)
    : TARMADI_V5(AProcessorCore, AProcessorType, ARemoteExecutionClasses),
      FJlink(std::make_unique<TARMJlink>()),
      FLevels(std::make_unique<TLevels>(*this)),
      FCore(std::make_unique<TCortexM3Core>(FAdi, *FLevels)) {}

// Defined here, where TLevels is a complete type: deleting through a unique_ptr to a class that is
// only declared does not compile.
TARM_Cortex_M3::~TARM_Cortex_M3() = default;

void TARM_Cortex_M3::AfterCreate() {
  TARMADI_V5::AfterCreate();
  // Runs once the parent's creation is complete; the saved state is then marked as absent, so the
  // first operations do not rely on registers that nobody has read.
  InitializeCore();
  FStateSaved = false;
}

void TARM_Cortex_M3::InitializeCore() { FCore->InitializeCore(); }

void TARM_Cortex_M3::HostDeviceChanged() {
  // With a core present the notice goes to it instead of directly to the debug port; without one
  // the parent level's handling applies.
  if (FCore) FCore->HostDeviceChanged();
  else TARMADI_V5::HostDeviceChanged();
}

HRESULT TARM_Cortex_M3::ReadCoreRegister(int32_t Number, uint32_t& Value) {
  Value = 0;
  return Guard([&] { Value = FCore->ReadCoreRegister(Number); });
}

HRESULT TARM_Cortex_M3::WriteCoreRegister(int32_t Number, uint32_t Value) {
  return Guard([&] {
    // The core reports a refused write as false. Raising here makes it a failed result, which
    // keeps the cached words of the ARMv7-M level from taking over a value that the core does not
    // hold.
    if (!FCore->WriteCoreRegister(Number, Value)) throw Exception(L"The core did not take the register");
  });
}

HRESULT TARM_Cortex_M3::SaveState() {
  return Guard([&] { FCore->SaveState(); });
}

HRESULT TARM_Cortex_M3::InitWatchPoints() {
  return Guard([&] { FCore->InitWatchPoints(); });
}

HRESULT TARM_Cortex_M3::InitializeMemory() {
  return Guard([&] { FCore->InitializeMemory(); });
}

// The byte, halfword and word calls meet a flash writer's installed program
// as the memory interface does: what the program borrows reads as the user's
// saved bytes, and a write there is refused before anything moves (the
// removal would undo it, or it would break the running program).
uint32_t TARM_Cortex_M3::UserValueOfHeldRam(uint32_t Address, uint32_t Value, int32_t Size) {
  const bool little = TargetLittleEndian();
  uint32_t cells[4] = {};
  // Lays the value out in memory order, so that single bytes can be exchanged by address. The
  // halfword 0x1234 gives the cells 0x34, 0x12 on a little-endian target and 0x12, 0x34 on a
  // big-endian one; the loop below joins them by the same rule.
  for (int32_t i = 0; i < Size; ++i) cells[i] = (Value >> (8 * (little ? i : Size - 1 - i))) & 0xFF;
  TQLBAbstractRemoteExecuteBaseDriver::ShowUserBytesOfHeldRam(static_cast<IDispatch*>(this),
                                                              arm::ARM_MEMORY_SPACE_MAIN, Address, cells,
                                                              uint64_t(Size));
  uint32_t value = 0;
  for (int32_t i = 0; i < Size; ++i) value |= (cells[i] & 0xFF) << (8 * (little ? i : Size - 1 - i));
  return value;
}

HRESULT TARM_Cortex_M3::ReadMemory_Byte(uint32_t Address, uint8_t& Value) {
  Value = 0;
  return Guard([&] { Value = uint8_t(UserValueOfHeldRam(Address, FCore->ReadMemory_Byte(Address), 1)); });
}

HRESULT TARM_Cortex_M3::ReadMemory_HalfWord(uint32_t Address, uint32_t& Value) {
  Value = 0;
  return Guard([&] { Value = UserValueOfHeldRam(Address, FCore->ReadMemory_HalfWord(Address), 2); });
}

HRESULT TARM_Cortex_M3::ReadMemory_Word(uint32_t Address, uint32_t& Value) {
  Value = 0;
  return Guard([&] { Value = UserValueOfHeldRam(Address, FCore->ReadMemory_Word(Address), 4); });
}

HRESULT TARM_Cortex_M3::WriteMemory_Byte(uint32_t Address, uint8_t Value) {
  return Guard([&] {
    // The check comes before the transfer, so a refused write leaves the target untouched. After
    // the transfer Landed passes on what was written, in case it covers a planted breakpoint.
    if (HeldByWriter(arm::ARM_MEMORY_SPACE_MAIN, Address, 1)) throw Exception(L"A flash writer's program holds that memory");
    FCore->WriteMemory_Byte(Address, Value);
    Landed(Address, Value, 1);
  });
}

HRESULT TARM_Cortex_M3::WriteMemory_HalfWord(uint32_t Address, uint32_t Value) {
  return Guard([&] {
    if (HeldByWriter(arm::ARM_MEMORY_SPACE_MAIN, Address, 2)) throw Exception(L"A flash writer's program holds that memory");
    FCore->WriteMemory_HalfWord(Address, Value);
    Landed(Address, Value, 2);
  });
}

HRESULT TARM_Cortex_M3::WriteMemory_Word(uint32_t Address, uint32_t Value) {
  return Guard([&] {
    if (HeldByWriter(arm::ARM_MEMORY_SPACE_MAIN, Address, 4)) throw Exception(L"A flash writer's program holds that memory");
    FCore->WriteMemory_Word(Address, Value);
    Landed(Address, Value, 4);
  });
}

void TARM_Cortex_M3::Landed(uint32_t Address, uint32_t Value, int32_t Size) {
  // The probe keeps its own breakpoints, and what it answered as replaced is
  // a handle, not an instruction.
  if (FCore->JlinkActive()) return;
  // A flash writer's program and data borrow RAM and put it back as it was:
  // the breakpoint instruction they cover goes back with it.
  if (TQLBAbstractRemoteExecuteBaseDriver::OwnAccessUnderWay()) return;
  const bool little = TargetLittleEndian();
  uint8_t bytes[4] = {};
  for (int32_t i = 0; i < Size; ++i) bytes[i] = uint8_t(Value >> (8 * (little ? i : Size - 1 - i)));
  // Inside MemoryWrite the bytes are only collected, since one request arrives here as many small
  // transfers; GiveLandedBytes hands them over together at the end. A write outside of it is
  // reported at once.
  if (FCollectingLanded) {
    for (int32_t i = 0; i < Size; ++i) FLandedBytes.emplace_back(Address + uint32_t(i), bytes[i]);
    return;
  }
  SoftPlantings().Rewritten(arm::ARM_MEMORY_SPACE_MAIN, Address, std::span<const uint8_t>(bytes, std::size_t(Size)),
                            2, cortexm3::THUMB_BKPT, little);
}

void TARM_Cortex_M3::GiveLandedBytes() {
  // The list is taken over and emptied before anything is reported, so the next write starts with
  // an empty list even if the report raises.
  std::vector<std::pair<uint32_t, uint8_t>> landed = std::move(FLandedBytes);
  FLandedBytes.clear();
  if (landed.empty()) return;
  // In address order, the last landing at an address counting; each run of
  // adjacent bytes is one write.
  std::stable_sort(landed.begin(), landed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<uint8_t> run;
  uint32_t start = landed.front().first;
  const bool little = TargetLittleEndian();
  const auto give = [&] {
    SoftPlantings().Rewritten(arm::ARM_MEMORY_SPACE_MAIN, start, run, 2, cortexm3::THUMB_BKPT, little);
  };
  // Landings of A at 0x100, B at 0x101, C at 0x100 and D at 0x104 are sorted to A, C, B, D. C
  // replaces A at the same address, B extends the run, and the gap before D ends it, so the
  // plantings see {C, B} at 0x100 and {D} at 0x104. Stable sorting is what keeps C behind A.
  for (std::size_t k = 0; k < landed.size(); ++k) {
    const auto [address, byte] = landed[k];
    if (k > 0 && address == landed[k - 1].first) {
      run.back() = byte;
      continue;
    }
    if (k > 0 && address != landed[k - 1].first + 1) {
      give();
      run.clear();
      start = address;
    }
    run.push_back(byte);
  }
  // The loop hands over a run when a gap follows it, so the last one is still waiting here. It
  // holds at least one byte, since an empty list has returned above.
  give();
}

HRESULT TARM_Cortex_M3::ReadBytes(uint32_t* Buffer, int32_t Index, int64_t Address, int32_t Count) {
  // The probe's block transfer and the inherited transfer are offered together; the callback holds
  // the inherited way and is run only if it is chosen.
  return ProbeOrJtag(TJlinkBlock::ReadBytes, Buffer, Index, Address, Count, [&] { return TARMADI_V5::ReadBytes(Buffer, Index, Address, Count); });
}

HRESULT TARM_Cortex_M3::ReadWords(uint32_t* Buffer, int32_t Index, int64_t Address, int32_t Count) {
  return ProbeOrJtag(TJlinkBlock::ReadWords, Buffer, Index, Address, Count, [&] { return TARMADI_V5::ReadWords(Buffer, Index, Address, Count); });
}

HRESULT TARM_Cortex_M3::ReadMainMemory(uint32_t* Buffer, int64_t Address, int32_t Count) {
  // For the probe the request is one block of bytes starting at cell 0; the split into word and
  // byte pieces belongs to the inherited way in the callback.
  return ProbeOrJtag(TJlinkBlock::ReadBytes, Buffer, 0, Address, Count, [&] { return TARMADI_V5::ReadMainMemory(Buffer, Address, Count); });
}

HRESULT TARM_Cortex_M3::WriteBytes(uint32_t* Buffer, int32_t Index, int64_t Address, int32_t Count) {
  return ProbeOrJtag(TJlinkBlock::WriteBytes, Buffer, Index, Address, Count, [&] { return TARMADI_V5::WriteBytes(Buffer, Index, Address, Count); });
}

HRESULT TARM_Cortex_M3::WriteWords(uint32_t* Buffer, int32_t Index, int64_t Address, int32_t Count) {
  return ProbeOrJtag(TJlinkBlock::WriteWords, Buffer, Index, Address, Count, [&] { return TARMADI_V5::WriteWords(Buffer, Index, Address, Count); });
}

HRESULT TARM_Cortex_M3::WriteMainMemory(uint32_t* Buffer, int64_t Address, int32_t Count) {
  return ProbeOrJtag(TJlinkBlock::WriteBytes, Buffer, 0, Address, Count, [&] { return TARMADI_V5::WriteMainMemory(Buffer, Address, Count); });
}

HRESULT TARM_Cortex_M3::PauseProcessor() {
  // Unlike a run or a step, a pause is not refused while a flash writer's program holds the core.
  return Guard([&] { FCore->PauseProcessor(); });
}

// A writer's installed program holds the core between its commands: the
// host's run or step would run that program (its last command again), so
// either is refused and moves nothing.
HRESULT TARM_Cortex_M3::ContinueProcessor() {
  return Guard([&] {
    RefuseWhileWriterHoldsCore();
    FCore->ContinueProcessor();
  });
}

HRESULT TARM_Cortex_M3::SingleStepProcessor() {
  return Guard([&] {
    RefuseWhileWriterHoldsCore();
    FCore->SingleStepProcessor();
  });
}

void TARM_Cortex_M3::RefuseWhileWriterHoldsCore() {
  // Reports by raising, so it has to be called inside a Guard and before the action it protects.
  if (TQLBAbstractRemoteExecuteBaseDriver::WriterHoldsCore(static_cast<IDispatch*>(this)))
    throw Exception(L"A flash writer's program holds the core");
}

namespace {

// The core's run-control registers: a write there runs or steps the core
// (halting control), writes one of its registers (the selector with its write
// bit), resets the core or the whole system (the reset request; without the
// reset catch the user's program would run from flash over the borrowed RAM),
// or changes what halts it and its monitor (exception and monitor control,
// written again by every reset). The transfer's data word moves nothing by
// itself, and the driver's transfers put it back as they found it.
constexpr std::pair<uint32_t, uint32_t> kRunControlRegisters[] = {
    {cortexm3::AIRCR, 4}, {cortexm3::DHCSR, 4}, {cortexm3::DCRSR, 4}, {cortexm3::DEMCR, 4}};

bool ReachesRunControl(uint64_t address, uint64_t length) {
  return std::any_of(std::begin(kRunControlRegisters), std::end(kRunControlRegisters), [&](const auto& reg) {
    // Two half-open ranges overlap when each starts before the other ends. For a register at R, 4
    // bytes from R - 2 touch it, and 4 bytes from R - 4 end just before it and do not. The sums
    // are made in 64 bits, so they cannot wrap at the end of the address space.
    return address < uint64_t(reg.first) + reg.second && uint64_t(reg.first) < address + length;
  });
}

}  // namespace

bool TARM_Cortex_M3::RunControlHeldByWriter(uint64_t Address, uint64_t Length) {
  // An empty range must be ruled out first: with a length of 0 and an address inside a register,
  // the overlap test would still say yes. The writer is asked last, for ranges that do touch a
  // run-control register.
  return Length > 0 && ReachesRunControl(Address, Length) &&
         TQLBAbstractRemoteExecuteBaseDriver::WriterHoldsCore(static_cast<IDispatch*>(this));
}

bool TARM_Cortex_M3::HeldByWriter(int32_t MemorySpace, uint64_t Address, uint64_t Length) {
  // Memory is held for one of two reasons: the writer's program borrows those bytes, or the range
  // reaches a run-control register while the program holds the core. The second applies to the
  // main space alone, where these registers are mapped.
  return TQLBAbstractRemoteExecuteBaseDriver::WriterHoldsRam(static_cast<IDispatch*>(this), MemorySpace, Address,
                                                             Length) ||
         (MemorySpace == arm::ARM_MEMORY_SPACE_MAIN && RunControlHeldByWriter(Address, Length));
}

HRESULT TARM_Cortex_M3::ResetProcessor() {
  return Guard([&] { FCore->ResetProcessor(); });
}

HRESULT TARM_Cortex_M3::ResetTovikRegisters() {
  return Guard([&] { FCore->ResetTovikRegisters(); });
}

HRESULT TARM_Cortex_M3::SetProcessorRegisterValue(int32_t Index, uint32_t Value, bool& Result) {
  // The removal's reset would undo the write, or the program would run from it.
  if (TQLBAbstractRemoteExecuteBaseDriver::WriterHoldsCore(static_cast<IDispatch*>(this))) {
    // Answers as for a write that was not made, false with success, and not with a failed result.
    Result = false;
    return S_OK;
  }
  // The failure note stays set until it is cleared, so it is reset before the write and looked at
  // after it; an older failure would otherwise turn this answer to false.
  FCore->ResetRegisterWriteFailed();
  const HRESULT hr = TARMADI_V5::SetProcessorRegisterValue(Index, Value, Result);
  if (!FCore->RegisterWriteFailed()) return hr;
  // The operation's own answer for a write the core did not take: false.
  Result = false;
  return S_OK;
}

// Called by the ARMv7-M level when a view's word could not be read; SetProcessorRegisterValue
// looks at the note afterwards.
void TARM_Cortex_M3::RegisterWriteNotMade() { FCore->NoteRegisterWriteFailed(); }

HRESULT TARM_Cortex_M3::ProcessorIsPaused(bool& Result) {
  Result = false;
  return Guard([&] { Result = FCore->ProcessorIsPaused(); });
}

HRESULT TARM_Cortex_M3::ProcessorIsReset(bool& Result) {
  Result = false;
  return Guard([&] { Result = FCore->ProcessorIsReset(); });
}

HRESULT TARM_Cortex_M3::ProcessorIsRunning(bool& Result) {
  Result = false;
  return Guard([&] { Result = FCore->ProcessorIsRunning(); });
}

namespace {

// A breakpoint instruction planted or taken away at Address is a write of the
// host's: refused where a flash writer's program holds the bytes.
void RefuseBreakpointInHeldRam(IDispatch* driver, int32_t space, int64_t address) {
  // Bit 0 is cleared to get the halfword's real place: a breakpoint asked at 0x20000101 covers the
  // two bytes from 0x20000100.
  if (TQLBAbstractRemoteExecuteBaseDriver::WriterHoldsRam(driver, space, uint64_t(address) & ~uint64_t(1), 2))
    throw Exception(L"A flash writer's program holds that RAM: remove the writer first");
}

// The driver's served add and remove plant through the core, inside the
// transaction each of its operations runs in.
class TCorePlanter final : public ISoftBreakpointPlanter {
public:
  explicit TCorePlanter(TCortexM3Core& core) : FCore(core) {}
  void Plant(const TSoftBreakpointPlace& place, uint32_t& replaced, bool& planted) override {
    // The replaced value cannot show whether planting worked, because 0 is a possible instruction;
    // the core reports that separately through the pointer.
    replaced = FCore.AddSoftBreakpoint(place.Space, place.Address, &planted);
  }
  void Remove(const TSoftBreakpointPlace& place, uint32_t replaced, bool& removed) override {
    removed = FCore.RemoveSoftBreakpoint(place.Space, place.Address, replaced);
  }

private:
  TCortexM3Core& FCore;
};

}  // namespace

TSoftBreakpointPlantings& TARM_Cortex_M3::SoftPlantings() { return *BreakpointHooks().SoftBreakpointPlantings(); }

HRESULT TARM_Cortex_M3::AddSoftBreakpoint(int32_t MemorySpace, int64_t Address, uint32_t& Result) {
  Result = 0;
  return Guard([&] {
    AddressInSpace(Address, 1);  // refused before anything moves
    RefuseBreakpointInHeldRam(static_cast<IDispatch*>(this), MemorySpace, Address);
    // The planter lives on the stack and refers to the core, so it is good for the length of this
    // call only. The place is recorded with the address as given and with the space that
    // SoftBreakpointPlantingSpace settles on, which RemoveSoftBreakpoint must repeat to find it
    // again.
    TCorePlanter planter(*FCore);
    uint32_t replaced = 0;
    const bool planted =
        SoftPlantings().Join(planter, this, {SoftBreakpointPlantingSpace(MemorySpace), Address}, replaced);
    // Not planted: the probe set none (a handle of 0), or the debug port's
    // transfers failed. On the debug port a space other than 0 takes none,
    // and answers 0 as it always did.
    if (!planted && (MemorySpace == arm::ARM_MEMORY_SPACE_MAIN || FCore->JlinkActive()))
      throw Exception(L"The breakpoint was not planted");
    // Set only after the check, so a failed call leaves Result at 0 instead of a value that looks
    // like a replaced instruction.
    Result = replaced;
  });
}

HRESULT STDMETHODCALLTYPE TARM_Cortex_M3::MemoryRead(int32_t MemorySpace, uint32_t* Buffer, int64_t Address,
                                                      int32_t Count, BOOL* Success) {
  // The core notes failed transfers separately from result codes. The note is cleared before the
  // request and asked after it, so one left by an earlier operation cannot spoil this answer.
  FCore->ResetTransferFailed();
  const HRESULT hr = TARMADI_V5::MemoryRead(MemorySpace, Buffer, Address, Count, Success);
  if (!FCore->TransferFailed()) {
    // What a flash writer's program borrows reads as the user's saved bytes.
    if (SUCCEEDED(hr) && Success && *Success && Count > 0)
      TQLBAbstractRemoteExecuteBaseDriver::ShowUserBytesOfHeldRam(static_cast<IDispatch*>(this), MemorySpace,
                                                                  uint64_t(Address), Buffer, uint64_t(Count));
    return hr;
  }
  // No cell keeps what a failed request read before it ended.
  if (Buffer && Count > 0) std::fill(Buffer, Buffer + Count, 0u);
  // A failed transfer is reported as S_OK with Success FALSE, which replaces whatever result the
  // inherited read came back with.
  if (Success) *Success = FALSE;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TARM_Cortex_M3::MemoryWrite(int32_t MemorySpace, uint32_t* Buffer, int64_t Address,
                                                       int32_t Count, BOOL* Success) {
  // Bytes a flash writer's program holds: the removal would undo the write,
  // or the write would break the running program; refused, nothing moves.
  // So are the core's run-control registers while its program holds the core.
  if (Count > 0 && Address >= 0 && HeldByWriter(MemorySpace, uint64_t(Address), uint64_t(Count))) {
    // Nothing has been started at this point: the transfer note, the collecting flag and the
    // target are as they were before the call.
    if (Success) *Success = FALSE;
    return S_OK;
  }
  FCore->ResetTransferFailed();
  // What landed goes to the plantings once the write ends, a failed one too.
  const bool outermost = !FCollectingLanded;
  // Collecting is switched on for the time of the write, and the closing step runs when the write
  // ends. A write nested in another leaves the flag and the collected bytes to the outer one, so a
  // request is reported once and as a whole.
  const HRESULT hr = Bracketed([&] { FCollectingLanded = true; },
                               [&] {
                                 if (!outermost) return;
                                 FCollectingLanded = false;
                                 // A report that raises is swallowed, so that the write's own
                                 // answer stands.
                                 try {
                                   GiveLandedBytes();
                                 } catch (...) {
                                 }
                               },
                               [&] { return TARMADI_V5::MemoryWrite(MemorySpace, Buffer, Address, Count, Success); });
  if (!FCore->TransferFailed()) return hr;
  if (Success) *Success = FALSE;
  return S_OK;
}

bool TARM_Cortex_M3::PlantSoftBreakpoint(int32_t MemorySpace, int64_t Address, uint32_t& Replaced) {
  // Goes straight to the core without entering a planting in the shared record, in contrast to
  // AddSoftBreakpoint. The held RAM is checked here again because this path does not pass through
  // that method.
  RefuseBreakpointInHeldRam(static_cast<IDispatch*>(this), MemorySpace, Address);
  bool planted = false;
  Replaced = FCore->AddSoftBreakpoint(MemorySpace, Address, &planted);
  return planted;
}

void TARM_Cortex_M3::SoftBreakpointBytes(int64_t Address, int64_t& Start, int32_t& Count) {
  // A Thumb breakpoint occupies the halfword at the even address: 0x08000101 gives a start of
  // 0x08000100 and a count of 2.
  Start = Address & ~int64_t(1);
  // Where no instruction runs, none is tried: the trial would act on
  // registers (a byte sent, a received one taken) and can never stop the core.
  Count = cortexm3::MayHoldInstructions(Address) ? 2 : 0;
}

// The probe sets a breakpoint by its address whatever the space asked: one
// asked in another space is the same probe breakpoint, and taken away with
// the other it would leave a breakpoint answered as set that stops nothing.
int32_t TARM_Cortex_M3::SoftBreakpointPlantingSpace(int32_t MemorySpace) {
  // Adding and removing both take their space from here, so a breakpoint set through the probe is
  // found again under the main space whichever space the caller names.
  return FCore->JlinkActive() ? int32_t(arm::ARM_MEMORY_SPACE_MAIN) : MemorySpace;
}

bool TARM_Cortex_M3::HoldCoreStill() { return FCore->HoldStill(); }

void TARM_Cortex_M3::LetCoreRunOn() { FCore->LetRunOn(); }

bool TARM_Cortex_M3::UnplantSoftBreakpoint(int32_t MemorySpace, int64_t Address, uint32_t Replaced) {
  // Taking a breakpoint away writes to the target as well, so held RAM refuses it just as it
  // refuses planting.
  RefuseBreakpointInHeldRam(static_cast<IDispatch*>(this), MemorySpace, Address);
  return FCore->RemoveSoftBreakpoint(MemorySpace, Address, Replaced);
}

HRESULT TARM_Cortex_M3::RemoveSoftBreakpoint(int32_t MemorySpace, int64_t Address, uint32_t Replaced,
                                             bool& Result) {
  Result = false;
  return Guard([&] {
    AddressInSpace(Address, 1);  // refused before anything moves
    RefuseBreakpointInHeldRam(static_cast<IDispatch*>(this), MemorySpace, Address);
    TCorePlanter planter(*FCore);
    // Where nothing is planted, the remove writes what it is handed.
    const std::optional<bool> left =
        SoftPlantings().LeaveAt(planter, this, {SoftBreakpointPlantingSpace(MemorySpace), Address}, Replaced);
    // An empty answer from the plantings means that they know nothing at this place, and the core
    // then puts back the value the caller passed. Otherwise the plantings' own verdict counts, be
    // it true or false.
    Result = left ? *left : FCore->RemoveSoftBreakpoint(MemorySpace, Address, Replaced);
  });
}

}  // namespace tvk
