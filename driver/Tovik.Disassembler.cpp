/*
 * Turns the code at a target address into one line of assembly text, using a disassembler library
 * loaded at run time for each processor family. A target name selects a family class, whose
 * loading step fetches the library's entry points. The library then calls back for code, and the
 * family's ReadCode assembles each unit from the cells of an IMemoryReader. Errors raised during
 * such a callback are kept in the object and raised again once the library has returned. The
 * one-line entry point at the end runs load, flags, disassemble and unload in that order, and
 * remembers its last answer.
 */
#include "Tovik.Disassembler.h"

#include "Files.h"
#include "Tovik.Utils.h"
#include "ZUL.Util.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tvk {

// ---- TMemoryReader

TMemoryReader::TMemoryReader(int64_t ABaseAddress, std::span<const uint32_t> AMemory)
    : FMemory(AMemory), FBaseAddress(ABaseAddress) {}

void* TMemoryReader::InterfaceFor(REFIID iid) {
  // The cast selects the interface's own part of the object; whoever receives the void pointer can
  // no longer adjust it.
  if (IsEqualIID(iid, IID_IMemoryReader)) return static_cast<IMemoryReader*>(this);
  return TReferencedObject::InterfaceFor(iid);
}

HRESULT STDMETHODCALLTYPE TMemoryReader::ReadMemory(uint32_t* Dest, int64_t Address, int32_t Count) {
  if (!Dest) return E_POINTER;
  // In unsigned arithmetic an address below the base is far beyond the end.
  const uint64_t first = uint64_t(Address) - uint64_t(FBaseAddress);
  // Comparing Count with what is left, not first + Count with the size, keeps the sum from
  // overflowing. With base 0x100 and 4 cells, address 0x102 gives first = 2, so a Count of 2
  // passes and 3 is out of bounds. Nothing is copied unless the whole range fits.
  if (Count < 1 || first >= FMemory.size() || uint64_t(Count) > FMemory.size() - first) return kE_BOUNDS;
  std::copy_n(FMemory.begin() + std::ptrdiff_t(first), Count, Dest);
  return S_OK;
}

// ---- TRawDisassembler

namespace {

// The module's 8-bit text as a wide string.
WideString AnsiToWide(const char* text) {
  if (!text || !*text) return {};
  // The length -1 makes the count include the terminating null: "AB" gives 3, and a result of 1 is
  // an empty string. The null is written into the buffer and then cut off by the resize.
  const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (length <= 1) return {};
  WideString wide(std::size_t(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), length);
  wide.resize(std::size_t(length - 1));
  return wide;
}

// A memory cell is 32 bits wide, but the byte-oriented families use only its low 8 bits.
uint32_t CodeByte(uint32_t cell) { return cell & 0xFF; }

}  // namespace

TRawDisassembler::TRawDisassembler() { throw Exception(L"Use CreateInstance insted!"); }

TRawDisassembler::TRawDisassembler(IMemoryReader* AMemoryReader, const WideString& ABasePath)
    : FBasePath(ABasePath), FMemoryReader(AMemoryReader) {}

TRawDisassembler::~TRawDisassembler() = default;

void* TRawDisassembler::InterfaceFor(REFIID iid) {
  if (IsEqualIID(iid, IID_IRawDisassembler)) return static_cast<IRawDisassembler*>(this);
  return TReferencedObject::InterfaceFor(iid);
}

WideString TRawDisassembler::ModuleFolder() const {
  // The comparison comes after the append, so a base path that amounts to a lone backslash counts
  // as none and GetModuleFolder is used.
  const WideString folder = AppendCharIfMissing(FBasePath, L'\\');
  return folder == L"\\" ? GetModuleFolder() : folder;
}

HRESULT STDMETHODCALLTYPE TRawDisassembler::LoadModule() {
  // Calls the virtual DoLoadModule, so a family's own loading steps run under the same guard.
  return Guard([&] { DoLoadModule(); });
}

void TRawDisassembler::DoLoadModule() {
  // Cleared before the load, so a load that fails cannot leave pointers into a library that is
  // gone.
  FFuncDisassembleInstruction = nullptr;
  FFuncInitDisassembler = nullptr;
  FDllHandle = TForeignLibrary::Load(ModulePath());
  // An absent library is no error here: the entry points stay null, and callers ask ModuleLoaded
  // to tell the difference.
  if (!FDllHandle) return;
  FFuncInitDisassembler = reinterpret_cast<disasm::TInitDisassemblerFn>(ModuleExport(disasm::kInitDisassembler));
  FFuncDisassembleInstruction =
      reinterpret_cast<disasm::TDisassembleInstructionFn>(ModuleExport(disasm::kDisassembleInstruction));
  // Runs before anything else is asked of the library. Overrides call this method first, so their
  // own exports are used only after it.
  if (FFuncInitDisassembler) FFuncInitDisassembler();
}

HRESULT STDMETHODCALLTYPE TRawDisassembler::Disassemble(uint32_t Options, int64_t* Address, BSTR* Text) {
  if (!Address || !Text) return E_POINTER;
  *Text = nullptr;
  return Guard([&] {
    // With no library the call succeeds with a null text and leaves the address unchanged.
    if (!FFuncDisassembleInstruction) return;
    // The module takes a 32-bit address: past the end of the space its low
    // half would name another instruction.
    uint32_t address = AddressInSpace(*Address, 1);
    // A kept error makes ReadCodeFunction answer 0 at once, so each disassembly has to start
    // without one.
    FReadError = nullptr;
    // The address is passed by pointer and may be changed by the library. The changed value goes
    // back to the caller only at the end, so a failed call leaves *Address as it was.
    const char* answer = FFuncDisassembleInstruction(Options, &address, &ReadCodeFunction, static_cast<void*>(this));
    // The read function cannot raise through the module: the error it kept ends the disassembly here.
    if (FReadError) std::rethrow_exception(std::exchange(FReadError, nullptr));
    const WideString text = AnsiToWide(answer);
    *Text = text.empty() ? nullptr : AllocBstr(text);  // inside the guard: a failed allocation fails the call
    *Address = int64_t(address);
  });
}

HRESULT STDMETHODCALLTYPE TRawDisassembler::SetReducedInstructionSet(int32_t Flag) {
  return Guard([&] { DoSetReducedInstructionSet(Flag); });
}

HRESULT STDMETHODCALLTYPE TRawDisassembler::SetLittleEndian(int32_t Flag) {
  return Guard([&] { DoSetLittleEndian(Flag); });
}

HRESULT STDMETHODCALLTYPE TRawDisassembler::UnloadModule() {
  // The pointers go before the library does, so none of them outlives the code it points to.
  FFuncDisassembleInstruction = nullptr;
  FFuncInitDisassembler = nullptr;
  FDllHandle.Reset();
  return S_OK;
}

// Defaults for families that do not override them. The byte order is only stored here, and matters
// just to the families whose reads consult FLittleEndian.
uint32_t TRawDisassembler::ReadCode(int64_t) { return 0; }
std::wstring_view TRawDisassembler::ModuleFileName() const { return {}; }
void TRawDisassembler::DoSetReducedInstructionSet(int32_t) {}
void TRawDisassembler::DoSetLittleEndian(int32_t Flag) { FLittleEndian = Flag != 0; }

// Called by the library, with the object that Disassemble passed as Context. No exception may
// leave it, because the frames above belong to the library; a failure is stored in FReadError and
// answered with 0.
uint32_t TVK_DISASSEMBLER_CALL TRawDisassembler::ReadCodeFunction(uint32_t AddressLow, uint32_t AddressHigh,
                                                                  uint32_t, void* Context) {
  auto* self = static_cast<TRawDisassembler*>(Context);
  if (self->FReadError) return 0;  // the disassembly already failed; the module finishes on nothing
  try {
    // The address space ends at 0xFFFFFFFF: a high half is no address of the target.
    if (AddressHigh != 0) throw Exception(L"The code address lies past the end of the address space");
    return self->ReadCode(int64_t(AddressLow));
  } catch (...) {
    self->FReadError = std::current_exception();
    return 0;
  }
}

void TRawDisassembler::ReadCells(int64_t Address, int32_t Count, uint32_t* cells) {
  if (!FMemoryReader) throw Exception(L"No memory to disassemble");
  AddressInSpace(Address, Count);  // a code unit across 0xFFFFFFFF is no code
  // A read outside the reader's memory becomes an exception here, which ReadCodeFunction catches
  // and keeps for Disassemble.
  CheckResult(FMemoryReader->ReadMemory(cells, Address, Count));
}

uint32_t TRawDisassembler::ReadHalfWord(int64_t Address) {
  uint32_t cells[2] = {};
  ReadCells(Address, 2, cells);
  // Cells 0x12, 0x34 give 0x3412 in little-endian order and 0x1234 otherwise.
  return FLittleEndian ? (CodeByte(cells[1]) << 8) | CodeByte(cells[0]) : (CodeByte(cells[0]) << 8) | CodeByte(cells[1]);
}

uint32_t TRawDisassembler::ReadWord(int64_t Address, bool littleEndian) {
  uint32_t cells[4] = {};
  ReadCells(Address, 4, cells);
  uint32_t word = 0;
  // The byte taken first ends up highest. For cells 11 22 33 44 (hex), little-endian order starts
  // with cells[3] and gives 0x44332211; big-endian order gives 0x11223344.
  for (int k = 0; k < 4; ++k) word = (word << 8) | CodeByte(cells[littleEndian ? 3 - k : k]);
  return word;
}

// ---- The families

uint32_t TRawDisassembler::ReadCodeUnit(TCodeUnitRule rule, int64_t Address) {
  uint32_t cell = 0;
  switch (rule) {
    // Address bits above the 24th are dropped before the read, so 0x01000010 reads the cell at
    // 0x000010.
    case TCodeUnitRule::Byte24BitAddress: ReadCells(Address & 0xFFFFFF, 1, &cell); return CodeByte(cell);
    // Here a single cell holds a whole 16-bit unit, unlike the byte rules, where a unit of 16 bits
    // would take two cells.
    case TCodeUnitRule::Low16Bits: ReadCells(Address, 1, &cell); return cell & 0xFFFF;
    case TCodeUnitRule::Byte: ReadCells(Address, 1, &cell); return CodeByte(cell);
    case TCodeUnitRule::BigEndianWord: return ReadWord(Address, false);
    case TCodeUnitRule::SelectedOrderWord: return ReadWord(Address, FLittleEndian);
  }
  // Reached only for a value outside the enumerators handled above.
  return 0;
}

void TRawDisassemblerARM::DoLoadModule() {
  FFuncSetReducedInstructionSet = nullptr;
  TRawDisassembler::DoLoadModule();
  if (!ModuleLoaded()) return;
  FFuncSetReducedInstructionSet =
      reinterpret_cast<disasm::TSetReducedInstructionSetFn>(ModuleExport(disasm::kSetReducedInstructionSet));
  // Every successful load puts both settings back to little-endian and the full instruction set,
  // so a caller has to set its flags after LoadModule, not before.
  FLittleEndian = true;
  FReducedInstructionSet = false;
}

uint32_t TRawDisassemblerARM::ReadCode(int64_t Address) {
  // The reduced set is read in units of two bytes, the full one in units of four.
  return FReducedInstructionSet ? ReadHalfWord(Address) : ReadWord(Address, FLittleEndian);
}

void TRawDisassemblerARM::DoSetReducedInstructionSet(int32_t Flag) {
  FReducedInstructionSet = Flag != 0;
  // The flag is kept for ReadCode and also passed on, so that the width of the units read here
  // agrees with what the library decodes.
  if (FFuncSetReducedInstructionSet && ModuleLoaded()) FFuncSetReducedInstructionSet(Flag);
}

void TRawDisassemblerARMv7M::DoLoadModule() {
  FFuncSetThumb2InstructionSet = nullptr;
  TRawDisassemblerARM::DoLoadModule();
  if (!ModuleLoaded()) return;
  FFuncSetThumb2InstructionSet =
      reinterpret_cast<disasm::TSetThumb2InstructionSetFn>(ModuleExport(disasm::kSetThumb2InstructionSet));
  if (FFuncSetThumb2InstructionSet) FFuncSetThumb2InstructionSet();
  // Has to follow the inherited load, which switches the reduced set off; -1 switches it on again
  // here and in the library.
  DoSetReducedInstructionSet(-1);
}

uint32_t TRawDisassemblerARMv7M::ReadCode(int64_t Address) {
  constexpr uint32_t kLastSingleHalfWord = 0xEFFF, kWideMark = 0xE800;
  const uint32_t first = ReadHalfWord(Address);
  // A halfword from 0xE800 up starts a 32-bit instruction. 0xE7FE masks to 0xE000 and stands
  // alone; 0xE92D masks to 0xE800 and is wide; 0xF000 is wide because it exceeds 0xEFFF.
  if (first <= kLastSingleHalfWord && (first & kWideMark) != kWideMark) return first;
  // The second halfword of one at 0xFFFFFFFE would be the one at address 0.
  AddressInSpace(Address, 4);
  // The first halfword goes into the high half whatever the byte order: 0xE92D followed by 0x4FF0
  // gives 0xE92D4FF0.
  return (first << 16) | ReadHalfWord(Address + 2);
}

// ---- CreateInstance

namespace {

enum class TFamily { D165x, D51, Z80, Tvk, PPC, ARM, MB, NIOS2, ARMv7M };

struct TTargetFamily {
  std::wstring_view Name;
  TFamily Family;
};

// Compared exactly, first match wins.
constexpr TTargetFamily kTargetFamilies[] = {
    {L"165x", TFamily::D165x},
    {L"51", TFamily::D51},
    {L"52", TFamily::D51},
    {L"z80", TFamily::Z80},
    {L"tvk", TFamily::Tvk},
    {L"ppc", TFamily::PPC},
    {L"arm", TFamily::ARM},
    {L"mb", TFamily::MB},
    {L"nios2", TFamily::NIOS2},
    {L"BRX165", TFamily::D165x},
    {L"BRX51", TFamily::D51},
    {L"BRX52", TFamily::D51},
    {L"BRX80", TFamily::Z80},
    {L"BRX3000", TFamily::Tvk},
    {L"PPC405A", TFamily::PPC},
    {L"PPC405", TFamily::PPC},
    {L"BLUESTREAK", TFamily::ARM},
    {L"COREMP7", TFamily::ARM},
    {L"LPC1100L", TFamily::ARMv7M},
    {L"LPC11C00", TFamily::ARMv7M},
    {L"LPC11U00", TFamily::ARMv7M},
    {L"LPC1200", TFamily::ARMv7M},
    {L"LPC-SK", TFamily::ARMv7M},
    {L"LPC1300", TFamily::ARMv7M},
    {L"LPC1700", TFamily::ARMv7M},
    {L"LPC1800", TFamily::ARMv7M},
    {L"MCB1700", TFamily::ARMv7M},
    {L"LPC2000", TFamily::ARM},
    {L"LPC2100", TFamily::ARM},
    {L"LPC2200", TFamily::ARM},
    {L"LPC2300", TFamily::ARM},
    {L"LPC2400", TFamily::ARM},
    {L"LPC2800", TFamily::ARM},
    {L"MICROBLAZE", TFamily::MB},
    {L"NIOS2", TFamily::NIOS2},
    {L"STM32F1XXXX", TFamily::ARMv7M},
    {L"STM32F2XXXX", TFamily::ARMv7M},
    {L"STM32L1XXXX", TFamily::ARMv7M},
    {L"STM32W1XXXX", TFamily::ARMv7M},
    {L"Stellaris", TFamily::ARMv7M},
    {L"LM3S", TFamily::ARMv7M},
    {L"LM3SEVAL", TFamily::ARMv7M},
    {L"Cortex-M3", TFamily::ARMv7M},
    {L"SmartFusion", TFamily::ARMv7M},
    {L"SmartFusion Kits", TFamily::ARMv7M},
    {L"i.MX280", TFamily::ARMv7M},
    {L"IMXEVAL", TFamily::ARMv7M},
    {L"GenericARM7Device", TFamily::ARM},
    {L"GenericARM920TDevice", TFamily::ARM},
    {L"GenericARM926EJSDevice", TFamily::ARM},
    {L"GenericARMCortexM3", TFamily::ARMv7M},
};

// Any other name with one of these beginnings, compared without regard to case.
constexpr std::wstring_view kARMv7MPrefixes[] = {L"STM32", L"Stellaris", L"LPC1"};

bool StartsWithIgnoringCase(std::wstring_view text, std::wstring_view prefix) {
  // The length test comes first, so a text shorter than the prefix is refused before any
  // comparison.
  return text.size() >= prefix.size() && SameTextIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// The exact table is tried before the prefixes. "STM32F4" is in no row but matches the prefix
// STM32, as does "stm32f1xxxx" in lower case. "lpc2000" matches neither and has no family, since
// the table is case-sensitive.
std::optional<TFamily> FamilyOf(std::wstring_view targetName) {
  for (const TTargetFamily& row : kTargetFamilies)
    if (row.Name == targetName) return row.Family;
  for (std::wstring_view prefix : kARMv7MPrefixes)
    if (StartsWithIgnoringCase(targetName, prefix)) return TFamily::ARMv7M;
  return std::nullopt;
}

template <class T>
ComRef<IRawDisassembler> Make(IMemoryReader* reader, const WideString& basePath) {
  return ComRef<IRawDisassembler>(New<T>(reader, basePath));
}

}  // namespace

ComRef<IRawDisassembler> TRawDisassembler::CreateInstance(const WideString& ATargetName, IMemoryReader* AMemoryReader,
                                                          const WideString& ABasePath) {
  const std::optional<TFamily> family = FamilyOf(ATargetName);
  // An unknown target gives an empty reference, not an error. For a known one the object is only
  // built; its library is loaded later, by LoadModule.
  if (!family) return {};
  switch (*family) {
    case TFamily::D165x: return Make<TRawDisassembler165x>(AMemoryReader, ABasePath);
    case TFamily::D51: return Make<TRawDisassembler51>(AMemoryReader, ABasePath);
    case TFamily::Z80: return Make<TRawDisassemblerZ80>(AMemoryReader, ABasePath);
    case TFamily::Tvk: return Make<TRawDisassemblerTvk>(AMemoryReader, ABasePath);
    case TFamily::PPC: return Make<TRawDisassemblerPPC>(AMemoryReader, ABasePath);
    case TFamily::ARM: return Make<TRawDisassemblerARM>(AMemoryReader, ABasePath);
    case TFamily::MB: return Make<TRawDisassemblerMB>(AMemoryReader, ABasePath);
    case TFamily::NIOS2: return Make<TRawDisassemblerNIOS2>(AMemoryReader, ABasePath);
    case TFamily::ARMv7M: return Make<TRawDisassemblerARMv7M>(AMemoryReader, ABasePath);
  }
  return {};
}

// ---- TOneLineDisassembler

WideString TidyDisassemblyText(std::wstring_view text) {
  // Drops everything before the first space, or before the first tab when there is no space at
  // all. "0000 MOV A,B " becomes "MOV A,B". Text without either is kept whole and only trimmed.
  std::size_t start = text.find(L' ');
  if (start == std::wstring_view::npos) start = text.find(L'\t');
  if (start != std::wstring_view::npos) text.remove_prefix(start);
  while (!text.empty() && text.front() <= L' ') text.remove_prefix(1);
  while (!text.empty() && text.back() <= L' ') text.remove_suffix(1);
  return WideString(text);
}

namespace {

// The last call's key and answer, for the module's life. The code read and
// the two flags are part of the key: after a download the same address holds
// another instruction, and its old text would be shown for it.
struct TDisassemblyCache {
  WideString TargetName;
  // A fresh entry matches only an empty target name at address 0 with no code and both flags
  // false. Its empty text is also what GetDisassembly finds for that unknown name.
  int64_t Address = 0;
  std::vector<uint32_t> Code;
  bool ReducedInstructionSet = false, LittleEndian = false;
  WideString Text;

  bool Holds(const WideString& ATargetName, int64_t AnAddress, std::span<const uint32_t> ABuffer, bool AReduced,
             bool ALittle) const {
    // The code is compared by length as well as content, so a longer buffer with the same
    // beginning is a different key.
    return ATargetName == TargetName && AnAddress == Address && std::ranges::equal(ABuffer, Code) &&
           AReduced == ReducedInstructionSet && ALittle == LittleEndian;
  }
};

TDisassemblyCache& Cache() {
  // Built on first use and shared by all calls; the reference lets GetDisassembly and
  // DisassemblerUnitShutdown replace its contents.
  static TDisassemblyCache cache;
  return cache;
}

// Unloads the module when the call ends, however it ends.
class TModuleUse {
public:
  explicit TModuleUse(IRawDisassembler& disassembler) : FDisassembler(disassembler) {
    // If this throws, the object was never completed, so the destructor does not run and
    // UnloadModule is not called.
    CheckResult(disassembler.LoadModule());
  }
  ~TModuleUse() { FDisassembler.UnloadModule(); }
  // A copy would unload the library a second time.
  TModuleUse(const TModuleUse&) = delete;
  TModuleUse& operator=(const TModuleUse&) = delete;

private:
  // Only borrowed: the disassembler has to outlive this object.
  IRawDisassembler& FDisassembler;
};

}  // namespace

WideString TOneLineDisassembler::GetDisassembly(const WideString& ATargetName, int64_t AnAddress,
                                                std::span<const uint32_t> ABuffer, bool AReducedInstructionSet,
                                                bool ALittleEndian) {
  TDisassemblyCache& cache = Cache();
  if (cache.Holds(ATargetName, AnAddress, ABuffer, AReducedInstructionSet, ALittleEndian)) return cache.Text;

  // The key is kept only with its own text: a disassembly that fails leaves
  // the cache as it was, and the next call for this instruction tries again.
  // So does a family module that is not there (yet): its empty text is not
  // kept, and the module is looked for again.
  WideString text;
  // The reader covers just ABuffer, placed at AnAddress. If the library asks for code beyond it,
  // the whole call fails, so the buffer has to hold the complete instruction.
  const ComRef<IMemoryReader> reader(New<TMemoryReader>(AnAddress, ABuffer));
  if (const ComRef<IRawDisassembler> disassembler = TRawDisassembler::CreateInstance(ATargetName, reader.Get(), {})) {
    // Declared inside the disassembler's scope, so the library is unloaded before the reference to
    // the disassembler is released.
    TModuleUse use(*disassembler.Get());
    // The cast holds because CreateInstance builds only classes derived from TRawDisassembler.
    // Returning here skips the cache assignment below.
    if (!static_cast<const TRawDisassembler*>(disassembler.Get())->ModuleLoaded()) return text;
    // Both flags are set after the load, which resets them in the ARM family, and before the
    // disassembly, whose reads depend on them.
    CheckResult(disassembler->SetReducedInstructionSet(AReducedInstructionSet ? -1 : 0));
    CheckResult(disassembler->SetLittleEndian(ALittleEndian ? -1 : 0));
    // A local copy, because Disassemble writes the library's address back through the pointer
    // while AnAddress is still needed for the key.
    int64_t address = AnAddress;
    Bstr answer;
    CheckResult(disassembler->Disassemble(0, &address, answer.Receive()));
    text = TidyDisassemblyText(answer.Str());
  }
  // Also reached with empty text for a target without a family, so that answer is remembered too.
  cache = TDisassemblyCache{ATargetName, AnAddress, {ABuffer.begin(), ABuffer.end()}, AReducedInstructionSet,
                            ALittleEndian, text};
  return text;
}

// Replaces the entry with an empty one, dropping the kept text and code. A later GetDisassembly
// simply fills it again.
void DisassemblerUnitShutdown() { Cache() = TDisassemblyCache{}; }

}  // namespace tvk
