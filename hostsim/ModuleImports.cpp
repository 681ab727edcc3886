/*
 * Reroutes single imports of a loaded module and hangs counters and recorders on them. ImportSlot
 * walks the module's import table to the pointer through which the module calls a function;
 * ImportPatch swaps that pointer and puts it back when destroyed. The other instruments build on
 * this: one waits for a module's load, one counts look-ups and one records painted text. The
 * counting and painting replacements get no context argument, so they find their instrument
 * through globals, which have to be set before a call can arrive.
 */
#include "ModuleImports.h"

#include <cstdint>
#include <cstring>
#include <cwchar>
#include <string_view>
#include <utility>

namespace hostsim {

namespace {

// The import table's slot of Library!Function in Module; null when the module
// imports no such function by name (or carries no names for its table).
void** ImportSlot(HMODULE module, const char* library, const char* function) {
  auto* base = reinterpret_cast<std::uint8_t*>(module);
  if (!base) return nullptr;
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  if (dos->e_magic != IMAGE_DOS_SIGNATURE) return nullptr;
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  if (nt->Signature != IMAGE_NT_SIGNATURE) return nullptr;
  const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (!imports.VirtualAddress) return nullptr;
  // Addresses in the table are offsets from the module's base. A descriptor whose Name is zero
  // ends the list.
  for (auto* entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); entry->Name;
       ++entry) {
    // Library names compare without regard to case, function names exactly. Without
    // OriginalFirstThunk there are no names left to search, since FirstThunk holds bound addresses
    // once the module is loaded.
    if (_stricmp(reinterpret_cast<const char*>(base + entry->Name), library) != 0 || !entry->OriginalFirstThunk)
      continue;
    // The two arrays run in parallel: the third name belongs to the third slot, so both pointers
    // must advance together, even past imports by ordinal.
    auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + entry->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->FirstThunk);
    for (; names->u1.AddressOfData; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) == 0)
        return reinterpret_cast<void**>(&slots->u1.Function);
    }
  }
  return nullptr;
}

// Writes a slot of the import table, which the loader may have left read-only.
bool WriteSlot(void** slot, void* value) {
  DWORD previous = 0;
  if (!VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &previous)) return false;
  *slot = value;
  // Puts the page's protection back. The call needs somewhere to store the old value, so the
  // variable is used again.
  VirtualProtect(slot, sizeof *slot, previous, &previous);
  return true;
}

// The loader's notification of loads and unloads (ntdll, looked up by name).
constexpr ULONG kDllLoaded = 1, kDllUnloaded = 2;
template <typename TFunction>
TFunction NtdllFunction(const char* name) {
  // Null when ntdll exports no such name; the caller has to test for it.
  return reinterpret_cast<TFunction>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), name)));
}

// What the loader tells of a module loaded or unloaded (one layout for both).
struct TLoadNote {
  struct TName {
    USHORT Length, MaximumLength;  // in bytes
    const wchar_t* Buffer;
  };
  ULONG Flags;
  const TName* FullName;
  const TName* FileName;
  void* Base;
  ULONG SizeOfImage;
};

// The one live ModuleLookups. Counted is a static function and finds its counters here.
std::atomic<ModuleLookups*> gLookups{nullptr};

// The painting being read (PaintedTexts), on the thread that paints.
std::vector<std::wstring>* gPainted = nullptr;
using DrawTextFn = int(WINAPI*)(HDC, LPCWSTR, int, LPRECT, UINT);
using ExtTextOutFn = BOOL(WINAPI*)(HDC, int, int, UINT, const RECT*, LPCWSTR, UINT, const INT*);
DrawTextFn gDrawText = nullptr;
ExtTextOutFn gExtTextOut = nullptr;

void NotePainted(LPCWSTR text, std::size_t length) noexcept {
  // Outside PaintedTexts there is no list, and the draw goes through unrecorded.
  if (!gPainted || !text) return;
  const std::wstring_view painted(text, length);
  if (painted.find_first_not_of(L" \t\r\n") == std::wstring_view::npos) return;
  try {
    gPainted->emplace_back(painted);
  } catch (...) {  // called by the module: nothing may leave
  }
}

int WINAPI PaintedDrawText(HDC dc, LPCWSTR text, int length, LPRECT rect, UINT format) noexcept {
  // With DT_CALCRECT the call only measures. A negative length means that the text ends at its
  // terminator, so it is counted here.
  if (!(format & DT_CALCRECT) && text) NotePainted(text, length < 0 ? wcslen(text) : std::size_t(length));
  return gDrawText(dc, text, length, rect, format);
}

BOOL WINAPI PaintedExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT length,
                              const INT* dx) noexcept {
  // With ETO_GLYPH_INDEX the array holds glyph numbers, which are not readable as characters.
  if (!(options & ETO_GLYPH_INDEX)) NotePainted(text, length);
  return gExtTextOut(dc, x, y, options, rect, text, length, dx);
}
using GetModuleHandleFn = HMODULE(WINAPI*)(LPCWSTR);
// Set once and left in place when an instrument ends, so that a call already inside Counted still
// finds the system function.
std::atomic<GetModuleHandleFn> gGetModuleHandle{nullptr};

}  // namespace

ImportPatch::ImportPatch(HMODULE module, const char* library, const char* function, void* replacement) {
  void** slot = ImportSlot(module, library, function);
  if (!slot) return;
  void* original = *slot;
  // The fields are set only after a successful write, so FSlot doubles as the sign that there is
  // something to undo.
  if (WriteSlot(slot, replacement)) {
    FSlot = slot;
    FOriginal = original;
  }
}

ImportPatch::~ImportPatch() {
  if (FSlot) WriteSlot(FSlot, FOriginal);
}

using TLoadNotification = void(CALLBACK*)(ULONG, const void*, void*);
using TRegisterLoadNotification = LONG(NTAPI*)(ULONG, TLoadNotification, void*, void**);
using TUnregisterLoadNotification = LONG(NTAPI*)(void*);

// Library and function are kept as bare pointers, so both strings must outlive the instrument.
// Enrolment comes after the fields are set, as Notified reads them through the context pointer.
ImportPatchAtLoad::ImportPatchAtLoad(std::wstring fileName, const char* library, const char* function,
                                     void* replacement)
    : FFileName(std::move(fileName)), FLibrary(library), FFunction(function), FReplacement(replacement) {
  auto enroll = NtdllFunction<TRegisterLoadNotification>("LdrRegisterDllNotification");
  if (enroll && enroll(0, &Notified, this, &FCookie) != 0) FCookie = nullptr;
}

ImportPatchAtLoad::~ImportPatchAtLoad() {
  // The notification ends first, so that no load can set FPatch while it is being taken down.
  if (FCookie) NtdllFunction<TUnregisterLoadNotification>("LdrUnregisterDllNotification")(FCookie);
  FPatch.reset();
}

void CALLBACK ImportPatchAtLoad::Notified(ULONG reason, const void* data, void* context) noexcept {
  auto* self = static_cast<ImportPatchAtLoad*>(context);
  const auto* note = static_cast<const TLoadNote*>(data);
  if (!note || !note->FileName || !note->FileName->Buffer) return;
  // Length counts bytes: a name of 9 characters has a Length of 18. The view relies on that length
  // and not on a terminator.
  const std::wstring_view name(note->FileName->Buffer, note->FileName->Length / sizeof(wchar_t));
  // The sizes must agree because the comparison covers only that many characters; otherwise a
  // longer wanted name would match on its beginning. Once FPatch exists, further loads are passed
  // over.
  if (reason == kDllLoaded && !self->FPatch && name.size() == self->FFileName.size() &&
      _wcsnicmp(name.data(), self->FFileName.c_str(), name.size()) == 0) {
    try {
      self->FModule = static_cast<HMODULE>(note->Base);
      self->FPatch = std::make_unique<ImportPatch>(self->FModule, self->FLibrary, self->FFunction, self->FReplacement);
    } catch (...) {  // the loader's callback: nothing may leave it
    }
  } else if (reason == kDllUnloaded && self->FPatch && note->Base == self->FModule) {
    // Only the slot is forgotten. FPatch itself stays, so its destructor writes nothing into the
    // unloaded image.
    self->FPatch->Forget();
  }
}

ModuleLookups::ModuleLookups(HMODULE caller, std::vector<std::wstring> fileNames)
    : FFileNames(std::move(fileNames)), FCounts(std::make_unique<std::atomic<long>[]>(FFileNames.size())) {
  ModuleLookups* none = nullptr;
  // Succeeds only while no other instrument is registered. A later one keeps FOwner false, routes
  // nothing and leaves its counts at zero.
  FOwner = gLookups.compare_exchange_strong(none, this);
  if (!FOwner) return;
  // The system function itself, bound before any import is routed here.
  if (!gGetModuleHandle.load())
    gGetModuleHandle = reinterpret_cast<GetModuleHandleFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetModuleHandleW")));
  // Routed last: from here on the module's calls land in Counted, which needs both gLookups and
  // the system function.
  FPatch = std::make_unique<ImportPatch>(caller, "kernel32.dll", "GetModuleHandleW", reinterpret_cast<void*>(&Counted));
}

ModuleLookups::~ModuleLookups() {
  FPatch.reset();  // the import holds the system function again before the count goes
  // An instrument that never became owner must not unregister the one that did.
  if (FOwner) gLookups = nullptr;
}

long ModuleLookups::Take() {
  long all = 0;
  // Each counter is read and zeroed on its own, so a look-up made during the loop is either in
  // this sum or left for the next.
  for (std::size_t k = 0; k < FFileNames.size(); ++k) all += Take(k);
  return all;
}

std::vector<std::wstring> PaintedTexts(HMODULE module, HWND window) {
  std::vector<std::wstring> texts;
  // A list already being filled means that a repaint is under way, and a nested call would take it
  // over. That case and a dead window give an empty result.
  if (gPainted || !IsWindow(window)) return texts;
  // Both patches are locals, so each return from here on restores the module's imports.
  ImportPatch drawText(module, "user32.dll", "DrawTextW", reinterpret_cast<void*>(&PaintedDrawText));
  ImportPatch extTextOut(module, "gdi32.dll", "ExtTextOutW", reinterpret_cast<void*>(&PaintedExtTextOut));
  if (!drawText.Active() && !extTextOut.Active()) return texts;
  // The system functions, bound before a repaint comes through here.
  gDrawText = drawText.Active() ? reinterpret_cast<DrawTextFn>(drawText.Original()) : &DrawTextW;
  // A function the module does not import still gets a valid target, the simulator's own import of
  // it.
  gExtTextOut = extTextOut.Active() ? reinterpret_cast<ExtTextOutFn>(extTextOut.Original()) : &ExtTextOutW;
  gPainted = &texts;
  // RDW_UPDATENOW has the painting done before the call returns, which is why a pointer to a local
  // list is enough.
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  gPainted = nullptr;
  return texts;
}

HMODULE WINAPI ModuleLookups::Counted(LPCWSTR name) noexcept {
  // The whole string must match, so a name given with its folder does not count as its bare file
  // name. A null name is passed on uncounted. A name listed twice raises both counters.
  if (ModuleLookups* lookups = gLookups.load(); lookups && name)
    for (std::size_t k = 0; k < lookups->FFileNames.size(); ++k)
      if (_wcsicmp(name, lookups->FFileNames[k].c_str()) == 0) ++lookups->FCounts[k];
  return gGetModuleHandle.load()(name);
}

}  // namespace hostsim
