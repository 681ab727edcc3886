/*
 * Gathers support code for the library: listener lists, file access behind a virtual interface,
 * streams over resources in executables, and registries of design-time classes. A resource path
 * goes through SplitResName to a TResWriteStream, which copies the bytes into memory and, on Flush
 * or destruction, passes them to UpdateResourceFile; that uses the system's update calls on NT and
 * edits the mapped file with TResourceWriter elsewhere. SystemUnitStartup installs hooks that lead
 * component registrations into the shared ClassItems list, and SystemUnitShutdown takes them out
 * and frees the list.
 */
#include "dcsystem.h"

#include "Application.h"
#include "Files.h"
#include "XPTypes.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <vector>

namespace tvk {

// ---- TNotifierList

TNotifierList::TNotifierList() : FCollection(std::make_unique<TCollection>(CollectionItemClassOf<TNotifierListItem>())) {}

TNotifierList::~TNotifierList() = default;

// The cast holds because the constructor gives the collection TNotifierListItem as its item class.
// The reference points into the item and dies with it.
const TNotifierProc& TNotifierList::Methods(int index) const {
  return static_cast<TNotifierListItem*>(FCollection->Items(index))->Method;
}

// Removing an equal method first keeps each listener in the list once. Adding it again moves it to
// the end: A, B, C becomes B, C, A, and as NotifyEvents runs from the back, A is then called
// first.
void TNotifierList::AddMethod(const TNotifierProc& method) {
  DeleteMethod(method);
  static_cast<TNotifierListItem*>(FCollection->Add())->Method = method;
}

// Stopping at the first match is enough, since AddMethod lets no duplicate in. A method that is
// not listed is ignored.
void TNotifierList::DeleteMethod(const TNotifierProc& method) {
  for (int i = 0; i < Count(); ++i)
    if (Methods(i) == method) {
      FCollection->Delete(i);
      return;
    }
}

// One object may have several methods here, so the whole list is searched. It runs downwards
// because a deletion moves the later items down; going up would skip the neighbour of each deleted
// item.
void TNotifierList::DeleteWithData(const TObject* data) {
  for (int i = Count() - 1; i >= 0; --i)
    if (Methods(i).Data() == data) FCollection->Delete(i);
}

bool TNotifierList::Contains(const TNotifierProc& method) const {
  for (int i = 0; i < Count(); ++i)
    if (Methods(i) == method) return true;
  return false;
}

// The listener added last is called first. One that is added during the round is not in the copy
// and waits for the next round.
void TNotifierList::NotifyEvents(TObject* sender, std::int32_t wParam, std::int32_t lParam) {
  // The listeners of the moment, each called once unless it has been removed
  // by the time its turn comes. (Following an index alone would call a
  // listener twice once one below it is removed.)
  std::vector<TNotifierProc> methods;
  for (int i = 0; i < Count(); ++i) methods.push_back(Methods(i));
  for (auto it = methods.rbegin(); it != methods.rend(); ++it)
    if (Contains(*it)) (*it)(sender, wParam, lParam);
}

// ---- TSimpleParser

TSimpleParser::TSimpleParser(TComponent* owner) : TComponent(owner), FNotifiers(std::make_unique<TNotifierList>()) {}

TSimpleParser::~TSimpleParser() {
  // Listener components hear while the parser is still whole (and may still
  // unregister); the links end, so the component part tells nobody again.
  RemoveFreeNotifications();
  // From here on FNotifiers is null, which is the case the null tests in UnRegisterNotifier and
  // Notification cover.
  FNotifiers.reset();
}

void TSimpleParser::RegisterNotifier(const TNotifierProc& method) {
  FNotifiers->AddMethod(method);
  // When the listener's object is a component, its destruction reaches Notification, which drops
  // its methods. Listeners of other kinds get no such link and must unregister before they die, or
  // the list keeps a dangling pointer.
  if (auto* component = dynamic_cast<TComponent*>(method.Data())) component->FreeNotification(this);
}

void TSimpleParser::UnRegisterNotifier(const TNotifierProc& method) {
  // The free notification is left in place: the component may have other methods registered, and
  // if it has none, DeleteWithData finds nothing to delete.
  if (FNotifiers) FNotifiers->DeleteMethod(method);
}

void TSimpleParser::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == TOperation::opRemove && FNotifiers) FNotifiers->DeleteWithData(component);
}

TFont* TSimpleParser::GetFont(int) { return nullptr; }

bool TSimpleParser::GetBackColor(int, TColor&) { return false; }

// The result has one zero entry for each character of s. Earlier contents are replaced, so a
// buffer can be reused from line to line.
void TSimpleParser::PrepareColorData(int, const WideString& s, TColorData& colorData) {
  colorData.assign(s.size(), '\0');
}

// ---- List helpers

void FillStringsFromArray(TStrings& strings, std::span<const wchar_t* const> words) {
  WithinUpdate(strings, [&] {
    strings.Clear();
    // The word's position travels as its object, so the number survives if the list puts the words
    // in another order: "read" from the Pascal table keeps 77. These objects are numbers and not
    // pointers to anything, so such a list must never go to FreeStringsWithObjects.
    for (std::size_t i = 0; i < words.size(); ++i) strings.AddObject(words[i], IntToObject(std::intptr_t(i)));
  });
}

std::unique_ptr<TStringList> CreateSortedList() {
  auto list = std::make_unique<TStringList>();
  list->SetSorted(true);
  return list;
}

// Frees the objects, then the list, and leaves the caller's pointer null. Each object must be null
// or a heap object that nothing else will delete.
void FreeStringsWithObjects(TStrings*& strings) {
  if (!strings) return;
  for (int i = 0; i < strings->Count(); ++i) {
    TObject* object = strings->Objects(i);
    strings->PutObject(i, nullptr);  // a list that owns its objects must not free it again
    delete object;
  }
  FreeAndNil(strings);
}

// ---- TFileSystem

void TFileSystem::RenameFileExcept(const WideString& oldName, const WideString& newName) {
  // Turns a false result into an exception. The call is virtual, so the file system in use decides
  // what renaming means.
  if (!RenameFile(oldName, newName)) RaiseErrorFmt(L"Can't rename file %s to file %s", {oldName, newName});
}

void TFileSystem::DeleteFileExcept(const WideString& fileName) {
  // A file that is already absent counts as deleted; only an existing one that will not go raises.
  if (FileExists(fileName) && !DeleteFile(fileName)) RaiseErrorFmt(L"Can't delete file %S", {fileName});
}

// Defaults for file systems without these notions. FileAge leaves its output untouched, while
// RenameFile and DeleteFile report success without doing anything, so the Except methods pass
// where they are not overridden.
bool TFileSystem::FileAge(const WideString&, TDateTime&) { return false; }
bool TFileSystem::RenameFile(const WideString&, const WideString&) { return true; }
bool TFileSystem::IsReadonly(const WideString&) { return false; }
bool TFileSystem::DeleteFile(const WideString&) { return true; }
WideString TFileSystem::GetTempFileName(const WideString& fileName) { return fileName; }

WideString TFileSystem::GetBackupFileName(const WideString& fileName) {
  WideString extension = ExtractFileExt(fileName);
  // Puts ".~" before the extension's letters and cuts the result to four characters: ".pas" gives
  // ".~pas" and then ".~pa", while ".c" gives ".~c". A name without an extension gets ".~" alone.
  extension = extension.empty() ? WideString(L".~") : (L".~" + extension.substr(1)).substr(0, 4);
  WideString folder = ExtractFilePath(fileName);
  // "C:" names the drive's current folder: a backslash would make it the root.
  if (!folder.empty() && folder.back() != L':') folder = AddTrailingBackslash(folder);
  return folder + ChangeFileExt(ExtractFileName(fileName), extension);
}

WideString TFileSystem::ChangeFileExt(const WideString& fileName, const WideString& extension) {
  // The qualification picks the free function. Without it the name would resolve to this member,
  // which would call itself without end.
  return ::tvk::ChangeFileExt(fileName, extension);
}

WideString TFileSystem::ExtractFileExt(const WideString& fileName) { return ::tvk::ExtractFileExt(fileName); }

// ---- TWin32FileSystem

std::unique_ptr<TStream> TWin32FileSystem::GetFileStream(const WideString& fileName, std::uint16_t mode) {
  return std::make_unique<TFileStream>(fileName, mode);
}

bool TWin32FileSystem::FileExists(const WideString& fileName) { return ::tvk::FileExists(fileName); }

// Gives the last write time in local time as a count of days with a fraction. Directories and
// missing files return false, and dateTime is written only on success.
bool TWin32FileSystem::FileAge(const WideString& fileName, TDateTime& dateTime) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  FILETIME local;
  if (!GetFileAttributesExW(fileName.c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !FileTimeToLocalFileTime(&data.ftLastWriteTime, &local))
    return false;
  // File times count 100 ns from 1 January 1601, which is 109205 days before day 0.
  constexpr double kTicksPerDay = 864000000000.0;
  constexpr double kDaysFrom1601 = 109205.0;
  // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined. A
  // file written at noon on day 0 has 109205.5 days' worth of ticks and yields 0.5.
  std::uint64_t ticks = (std::uint64_t(local.dwHighDateTime) << 32) | local.dwLowDateTime;
  dateTime = double(ticks) / kTicksPerDay - kDaysFrom1601;
  return true;
}

bool TWin32FileSystem::RenameFile(const WideString& oldName, const WideString& newName) {
  // An existing file under the new name makes this fail; it is not overwritten.
  return MoveFileW(oldName.c_str(), newName.c_str()) != 0;
}

bool TWin32FileSystem::IsReadonly(const WideString& fileName) {
  // A missing file's attributes read as all bits set.
  return (GetFileAttributesW(fileName.c_str()) & FILE_ATTRIBUTE_READONLY) != 0;
}

bool TWin32FileSystem::DeleteFile(const WideString& fileName) { return ::DeleteFileW(fileName.c_str()) != 0; }

WideString TWin32FileSystem::GetCurrentDir() {
  // With no buffer the call returns the size including the terminator, and the second call returns
  // the length without it, so the resize trims the spare character: 8 and then 7 for "C:\Work".
  DWORD size = GetCurrentDirectoryW(0, nullptr);
  WideString dir(size, L'\0');
  dir.resize(GetCurrentDirectoryW(size, dir.data()));
  return dir;
}

void TWin32FileSystem::SetCurrentDir(const WideString& dir) { SetCurrentDirectoryW(dir.c_str()); }

// Passing 0 as the number makes the system choose a free name and create an empty file under it,
// so the caller has a file to use or delete. At most the first three characters of the file's own
// name go into the result.
WideString TWin32FileSystem::GetTempFileName(const WideString& fileName) {
  wchar_t buffer[MAX_PATH] = {};
  if (!::GetTempFileNameW(ExtractFilePath(fileName).c_str(), ExtractFileName(fileName).c_str(), 0, buffer))
    RaiseError(L"Can't create temporary filename");
  return buffer;
}

// ---- Resource names

namespace {

struct TStandardResType {
  const wchar_t* Name;
  std::uint16_t Number;
};

// The system's resource types by number (13, 15 and 18 have no name).
constexpr std::array<TStandardResType, 19> kStandardResTypes = {{
    {L"RT_CURSOR", 1},        {L"RT_BITMAP", 2},        {L"RT_ICON", 3},         {L"RT_MENU", 4},
    {L"RT_DIALOG", 5},        {L"RT_STRING", 6},        {L"RT_FONTDIR", 7},      {L"RT_FONT", 8},
    {L"RT_ACCELERATOR", 9},   {L"RT_RCDATA", 10},       {L"RT_MESSAGETABLE", 11}, {L"RT_GROUP_CURSOR", 12},
    {L"RT_GROUP_ICON", 14},   {L"RT_VERSION", 16},      {L"RT_DLGINCLUDE", 17},  {L"RT_PLUGPLAY", 19},
    {L"RT_VXD", 20},          {L"RT_ANICURSOR", 21},    {L"RT_ANIICON", 22},
}};

// A module opened for resource access only; freed with this object.
class TResourceModule {
public:
  // As a data file the module is mapped without its code being run. The handle is null when
  // loading fails, which users of this class have to test.
  explicit TResourceModule(const WideString& fileName)
      : FHandle(LoadLibraryExW(fileName.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE)) {}
  ~TResourceModule() {
    if (FHandle) FreeLibrary(FHandle);
  }
  // A copy would free the same handle a second time.
  TResourceModule(const TResourceModule&) = delete;
  TResourceModule& operator=(const TResourceModule&) = delete;
  HMODULE Handle() const { return FHandle; }

private:
  HMODULE FHandle;
};

// Whether Size bytes from Bytes lie in readable memory of one allocation (the
// module's mapped file).
bool ReadableWithin(const void* bytes, std::size_t size) {
  constexpr DWORD kReadable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                              PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
  auto at = reinterpret_cast<std::uintptr_t>(bytes);
  // Refuses a range that would run past the top of the address space, so the sum below cannot wrap
  // and end the loop early.
  if (size > std::numeric_limits<std::uintptr_t>::max() - at) return false;
  const std::uintptr_t end = at + size;
  void* allocation = nullptr;
  // A query describes one run of pages with equal attributes, so a long range takes several steps.
  // For 0x300 bytes from 0x5F00 with a region ending at 0x6000, the second step asks about 0x6000
  // and the loop ends beyond 0x6200. A size of 0 passes without a query.
  while (at < end) {
    MEMORY_BASIC_INFORMATION region{};
    if (!VirtualQuery(reinterpret_cast<const void*>(at), &region, sizeof region) || region.State != MEM_COMMIT ||
        !(region.Protect & kReadable) || (region.Protect & PAGE_GUARD))
      return false;
    // The first region fixes the allocation. Readable memory that merely happens to follow it
    // belongs to something else and does not count.
    if (!allocation) allocation = region.AllocationBase;
    if (region.AllocationBase != allocation) return false;
    const std::uintptr_t regionEnd = reinterpret_cast<std::uintptr_t>(region.BaseAddress) + region.RegionSize;
    if (regionEnd <= at) return false;
    at = regionEnd;
  }
  return true;
}

}  // namespace

void SplitResName(std::wstring_view fileName, TResType& type, WideString& name) {
  // Both results are cleared first, so a name without a backslash returns them empty. Only the
  // first backslash splits; later ones stay in the name.
  type = TResType();
  name.clear();
  std::size_t slash = fileName.find(L'\\');
  if (slash == std::wstring_view::npos) return;
  name = fileName.substr(slash + 1);
  WideString typeText(fileName.substr(0, slash));
  // The type is written without its prefix: "bitmap\LOGO" gives number 2 and the name "LOGO", in
  // either case of letters. Text that matches no entry, "RT_BITMAP" included, becomes a type known
  // by name.
  for (const auto& standard : kStandardResTypes)
    if (SameTextIgnoringCase(standard.Name, L"RT_" + typeText)) {
      type.Number = standard.Number;
      return;
    }
  type.Name = typeText;
}

// ---- TResFileSystem

TResFileSystem::~TResFileSystem() { CloseModule(); }

void TResFileSystem::CloseModule() {
  if (fModuleHandle) FreeLibrary(fModuleHandle);
  fModuleHandle = nullptr;
}

// A new name only drops the old module; the file itself is first touched by a query or a stream.
// The comparison is exact, so another spelling of the same path counts as a change.
void TResFileSystem::SetFileName(const WideString& fileName) {
  if (fileName == fFileName) return;
  CloseModule();
  fFileName = fileName;
}

bool TResFileSystem::FileExists(const WideString& fileName) {
  TResType type;
  WideString name;
  SplitResName(ChangeFileExt(fileName, L""), type, name);
  // Without a type there is nothing to find (and the system is not asked with none).
  if (type.Empty() || name.empty()) return false;
  // The module is open for the length of this query only, so the file system does not hold the
  // file when a stream later updates it.
  fModuleHandle = LoadLibraryExW(fFileName.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  bool found = fModuleHandle && FindResourceW(fModuleHandle, name.c_str(), type.Id());
  CloseModule();
  return found;
}

std::unique_ptr<TStream> TResFileSystem::GetFileStream(const WideString& fileName, std::uint16_t mode) {
  TResType type;
  WideString name;
  // The name is prepared just as in FileExists, so both look for the same resource.
  SplitResName(ChangeFileExt(fileName, L""), type, name);
  return std::make_unique<TResWriteStream>(fFileName, mode, type, name);
}

// ---- TResWriteStream

TResWriteStream::TResWriteStream(const WideString& fileName, std::uint16_t mode, TResType resType,
                                 const WideString& resName)
    : fResName(resName), fResType(std::move(resType)), fFileName(fileName) {
  // Creation starts from an empty stream and does not look at the old contents. In the other modes
  // an absent file or resource also leaves the stream empty, without an exception.
  if (mode == fmCreate) return;
  // The module is released when the constructor ends. The bytes have been copied by then, so the
  // later update does not meet a file this stream still has open.
  TResourceModule module(fFileName);
  // Without the module nothing is read: a null module would mean this process's own.
  if (!module.Handle() || fResType.Empty()) return;
  HRSRC info = FindResourceW(module.Handle(), fResName.c_str(), fResType.Id());
  if (!info) return;
  const DWORD size = SizeofResource(module.Handle(), info);
  if (size == 0) return;
  HGLOBAL loaded = LoadResource(module.Handle(), info);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  // A damaged entry names bytes the file does not hold: nothing is read
  // beyond it, and a stream that read nothing must not stand for the resource
  // (let go, it would write back an empty one in its place).
  if (!bytes || size > DWORD(std::numeric_limits<std::int32_t>::max()) || !ReadableWithin(bytes, size))
    throw EReadError(L"Stream read error");
  fInitSize = std::int32_t(size);
  // The base method is called by name because this class's own Write would set fModified, and a
  // stream that was only read would then rewrite the file on destruction.
  TMemoryStream::Write(bytes, size);
  SetPosition(0);
}

// Unsaved changes are written here at the latest. An exception leaving a destructor would end the
// program, so it goes to the application's handler; code that must know whether saving worked
// should call Flush itself beforehand.
TResWriteStream::~TResWriteStream() {
  try {
    Flush();
  } catch (...) {
    Application().HandleException(this);
  }
}

std::size_t TResWriteStream::Write(const void* buffer, std::size_t count) {
  std::size_t written = TMemoryStream::Write(buffer, count);
  fModified = true;
  return written;
}

void TResWriteStream::Flush() {
  // The size is compared as well because a change of length need not pass through Write: a stream
  // of 100 bytes cut to 60 has fModified false but still has to be saved.
  if (!fModified && Size() == fInitSize) return;
  if (!UpdateResourceFile(fFileName, fResType, fResName, std::uint32_t(Size()), Memory(), 0))
    RaiseError(L"Error updating resource");
  // Both marks are reset only after success, so a failed update is tried again by the next Flush.
  fModified = false;
  fInitSize = std::int32_t(Size());
}

// ---- UpdateResourceFile

namespace {

bool IsNTPlatform() {
  OSVERSIONINFOW info = {};
  // The call requires the structure's size to be filled in beforehand. If it fails, the platform
  // counts as not NT.
  info.dwOSVersionInfoSize = sizeof info;
  return GetVersionExW(&info) && info.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

}  // namespace

// The two ways differ for the caller. The system calls report failure by returning false, while
// TResourceWriter raises, replaces only a resource that already exists, and has no use for the
// language.
bool UpdateResourceFile(const WideString& fileName, const TResType& resType, const WideString& resName,
                        std::uint32_t dataLength, const void* data, std::uint16_t language) {
  if (IsNTPlatform()) {
    // FALSE keeps the file's other resources; TRUE would start from none.
    HANDLE update = BeginUpdateResourceW(fileName.c_str(), FALSE);
    if (!update) return false;
    if (!::UpdateResourceW(update, resType.Id(), resName.c_str(), language, const_cast<void*>(data), dataLength)) {
      EndUpdateResourceW(update, TRUE);  // discarded, but ended: the update holds the file's resources
      return false;
    }
    // The changes reach the file only now, so this result decides whether the update took place.
    return EndUpdateResourceW(update, FALSE) != 0;
  }
  // The edits are made in a mapped view; the writer's destructor unmaps it and closes the file, on
  // an exception as well.
  TResourceWriter writer(fileName);
  writer.UpdateResource(resType, resName, dataLength, data);
  return true;
}

// ---- TResourceWriter

namespace {

constexpr std::uint32_t kDirectoryBit = 0x80000000u;
constexpr std::uint32_t kNameBit = 0x80000000u;
constexpr std::uint32_t kPeSignature = 0x00004550u;  // "PE\0\0"
constexpr std::uint16_t kDosSignature = 0x5A4D;      // "MZ"
constexpr std::uint32_t kDosNewHeaderOffset = 0x3C;  // where the DOS header keeps the PE header's offset
constexpr std::uint32_t kGrowthUnit = 4096;
constexpr int kMaxDirectoryDepth = 8;  // a resource tree has three levels; more means a loop

[[noreturn]] void InvalidFormat() { RaiseError(L"Invalid file format"); }

}  // namespace

TResourceWriter::TResourceWriter(const WideString& fileName) : FFileName(fileName) { Open(0); }

TResourceWriter::~TResourceWriter() { Close(); }

void TResourceWriter::OpenError(const wchar_t* text) {
  // The code is read before Close, whose own system calls could replace it.
  std::int64_t code = GetLastError();
  Close();  // a constructor that raises leaves nothing open
  RaiseErrorFmt(WideString(text) + L"\r\nError code : %d", {code});
}

// Opens and maps the file and finds its resource section, checking each header against the view
// before using it. A mappingSize of 0 maps the present length and a larger one extends the file.
// Any earlier opening must be closed first, as the handles are overwritten.
void TResourceWriter::Open(std::uint32_t mappingSize) {
  FFileHandle = CreateFileW(FFileName.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (FFileHandle == INVALID_HANDLE_VALUE) OpenError(L"Can't open file for writing");
  // Read before the mapping extends the file, so after a growing call this is still the old
  // length; viewSize holds the new one.
  fFilesize = GetFileSize(FFileHandle, nullptr);
  FFileMapping = CreateFileMappingW(FFileHandle, nullptr, PAGE_READWRITE, 0, mappingSize, nullptr);
  if (!FFileMapping) OpenError(L"Can't map file");
  FFileBase = static_cast<std::uint8_t*>(MapViewOfFile(FFileMapping, FILE_MAP_WRITE, 0, 0, 0));
  if (!FFileBase) OpenError(L"Can't perform MapViewOfFile");
  std::uint32_t viewSize = mappingSize ? mappingSize : fFilesize;

  std::uint16_t dosSignature = 0;
  std::uint32_t peOffset = 0;
  // A file shorter than 64 bytes leaves both values 0 and fails the signature test below.
  if (viewSize >= kDosNewHeaderOffset + 4) {
    std::memcpy(&dosSignature, FFileBase, 2);
    std::memcpy(&peOffset, FFileBase + kDosNewHeaderOffset, 4);
  }
  // The offset is compared with the view first, because the unsigned subtraction after it would
  // wrap for an offset beyond the end.
  if (dosSignature != kDosSignature || peOffset > viewSize || viewSize - peOffset < sizeof(TPeHeaders32))
    OpenError(L"Invalid file format");
  FNTHeader = reinterpret_cast<TPeHeaders32*>(FFileBase + peOffset);
  // Only the 32-bit layout is known here: another would be edited at the wrong places.
  if (FNTHeader->Signature != kPeSignature || FNTHeader->OptionalHeader.Magic != kPeOptionalMagic32 ||
      FNTHeader->FileHeader.SizeOfOptionalHeader != sizeof(TPeOptionalHeader32))
    OpenError(L"Invalid file format");
  std::uint32_t sectionsOffset = peOffset + sizeof(TPeHeaders32);
  std::uint32_t sectionCount = FNTHeader->FileHeader.NumberOfSections;
  if (std::uint64_t(sectionsOffset) + std::uint64_t(sectionCount) * sizeof(TPeSectionHeader) > viewSize)
    OpenError(L"Invalid file format");
  FSections = reinterpret_cast<TPeSectionHeader*>(FFileBase + sectionsOffset);
  FResSectHdr = nullptr;
  // All eight bytes are compared without regard to case, zero padding included, so ".RSRC" matches
  // and ".rsrc1" does not. The first match wins.
  for (std::uint32_t i = 0; i < sectionCount && !FResSectHdr; ++i) {
    static constexpr char kName[8] = {'.', 'r', 's', 'r', 'c', 0, 0, 0};
    bool same = true;
    for (int k = 0; k < 8 && same; ++k) {
      char c = char(FSections[i].Name[k]);
      if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
      same = c == kName[k];
    }
    if (same) FResSectHdr = &FSections[i];
  }
  if (!FResSectHdr) OpenError(L"This file doesn't contain resources");
  if (FResSectHdr->PointerToRawData > viewSize) OpenError(L"Invalid file format");
  FResourceBase = FFileBase + FResSectHdr->PointerToRawData;
  FResourceRVA = FResSectHdr->VirtualAddress;
  // This is the limit that ResourceAt enforces. A section that claims more than the view holds is
  // cut to what is there.
  FResourceSize = std::min(FResSectHdr->SizeOfRawData, viewSize - FResSectHdr->PointerToRawData);
}

// Can be called repeatedly, since each handle is reset to its empty value. Pointers and references
// into the view are invalid afterwards.
void TResourceWriter::Close() {
  if (FFileBase) UnmapViewOfFile(FFileBase);
  if (FFileMapping) CloseHandle(FFileMapping);
  if (FFileHandle != INVALID_HANDLE_VALUE) CloseHandle(FFileHandle);
  FFileBase = nullptr;
  FFileMapping = nullptr;
  FFileHandle = INVALID_HANDLE_VALUE;
  FNTHeader = nullptr;
  FResSectHdr = nullptr;
  FSections = nullptr;
  FResourceBase = nullptr;
}

// Offsets count from the start of the resource section, as those stored in its tree do. The offset
// is tested before the subtraction so that it cannot wrap: with 100 bytes in the section, an
// 8-byte T at 96 is refused because only 4 remain.
template <class T>
T& TResourceWriter::ResourceAt(std::uint32_t offset) const {
  if (!FResourceBase || offset > FResourceSize || FResourceSize - offset < sizeof(T)) InvalidFormat();
  return *reinterpret_cast<T*>(FResourceBase + offset);
}

const TResDirectory& TResourceWriter::RootDirectory() const { return ResourceAt<TResDirectory>(0); }

// Walks the tree and calls proc for each entry whose subdirectory leads to data, which are the
// entries at the name level. A type entry leads to a directory of directories and is descended
// into; a name entry leads to the languages and is handed to proc. The walk ends with true as soon
// as proc returns true.
bool TResourceWriter::ProcessAllResources(const TResDirectory& directory, TResourceProc proc) {
  auto directoryOffset = std::uint32_t(reinterpret_cast<const std::uint8_t*>(&directory) - FResourceBase);
  // Depth 0 means a new walk, which must not be answered from what an earlier one recorded.
  if (FDepth == 0) FWalked.clear();
  // A directory reached again while it is being walked is a loop; one walked
  // before is shared, and holds nothing the first walk did not find.
  const auto [walked, first] = FWalked.try_emplace(directoryOffset, false);
  if (!first) {
    if (!walked->second) InvalidFormat();
    return false;
  }
  if (FDepth >= kMaxDirectoryDepth) InvalidFormat();
  ++FDepth;
  // Restores the depth on each way out, exceptions included. Otherwise a later walk would not
  // start at 0 and would keep the old record.
  struct DepthGuard {
    int& Depth;
    ~DepthGuard() { --Depth; }
  } guard{FDepth};
  std::uint32_t count = std::uint32_t(directory.NumberOfNamedEntries) + directory.NumberOfIdEntries;
  for (std::uint32_t i = 0; i < count; ++i) {
    const auto& entry =
        ResourceAt<TResDirectoryEntry>(directoryOffset + std::uint32_t(sizeof(TResDirectory) + i * sizeof(TResDirectoryEntry)));
    if (!(entry.OffsetToData & kDirectoryBit)) continue;  // data at this level: no named resource
    const auto& sub = ResourceAt<TResDirectory>(entry.OffsetToData & ~kDirectoryBit);
    // The first entry decides for the whole subdirectory. An empty one counts as holding no
    // directories, so its entry goes to proc.
    bool subHoldsDirectories = false;
    if (sub.NumberOfNamedEntries + sub.NumberOfIdEntries > 0) {
      auto subOffset = std::uint32_t(reinterpret_cast<const std::uint8_t*>(&sub) - FResourceBase);
      subHoldsDirectories = (ResourceAt<TResDirectoryEntry>(subOffset + std::uint32_t(sizeof(TResDirectory))).OffsetToData &
                             kDirectoryBit) != 0;
    }
    if (subHoldsDirectories ? ProcessAllResources(sub, proc) : (this->*proc)(entry)) return true;
  }
  // False marks a directory still being walked and true a finished one. An early return leaves
  // false behind, which does no harm because the whole walk ends there and the next one clears the
  // record.
  walked->second = true;
  return false;
}

WideString TResourceWriter::ResourceName(const TResDirectoryEntry& entry) const {
  std::uint32_t offset = entry.Name & ~kNameBit;
  std::uint16_t length = ResourceAt<std::uint16_t>(offset);
  // A name is a 16-bit length followed by that many characters without a terminator. They start at
  // offset + 2, so the last one begins at offset + 2 * length: for four characters, at 2, 4, 6 and
  // 8 past the offset.
  if (length) ResourceAt<std::uint16_t>(offset + 2u * length);  // the last character lies in the section
  WideString name(length, L'\0');
  std::memcpy(name.data(), FResourceBase + offset + 2, 2u * length);
  return name;
}

// Returns a reference into the mapped view, so writing through it changes the file. Only the first
// language is reached, and a directory that is empty or leads to further directories is refused.
TResDataEntry& TResourceWriter::FirstLanguageData(const TResDirectoryEntry& entry) const {
  std::uint32_t offset = entry.OffsetToData & ~kDirectoryBit;
  const auto& languages = ResourceAt<TResDirectory>(offset);
  if (languages.NumberOfNamedEntries + languages.NumberOfIdEntries == 0) InvalidFormat();
  const auto& first = ResourceAt<TResDirectoryEntry>(offset + std::uint32_t(sizeof(TResDirectory)));
  if (first.OffsetToData & kDirectoryBit) InvalidFormat();
  return ResourceAt<TResDataEntry>(first.OffsetToData);
}

// First pass of an update: it changes nothing and only records that the resource exists. Entries
// identified by number are passed over, and the name must match in case.
bool TResourceWriter::FindProc(const TResDirectoryEntry& entry) {
  if (!(entry.Name & kNameBit) || ResourceName(entry) != fResName) return false;
  fOldSize = FirstLanguageData(entry).Size;
  return true;
}

bool TResourceWriter::ReplaceProc(const TResDirectoryEntry& entry) {
  if (!(entry.Name & kNameBit) || ResourceName(entry) != fResName) return false;
  TResDataEntry& data = FirstLanguageData(entry);
  // Data are recorded by their address in memory, so the section's own address is taken off and
  // its place in the file added. With the section at 0x400 in the file and 0x5000 in memory, data
  // at 0x5100 lie at 0x500 in the file.
  std::uint32_t oldPlace = FResSectHdr->PointerToRawData + (data.OffsetToData - FResourceRVA);
  std::uint32_t newPlace = fOldFileSize;
  // The file has been extended by more than fDataLength before this pass, so there is room at the
  // old end. The old bytes stay where they are, no longer referred to.
  if (fDataLength) std::memcpy(FFileBase + newPlace, fData, fDataLength);
  data.Size = fDataLength;
  // Moves the address by as much as the data moved in the file. In the example above, with an old
  // file length of 0x2000, the shift is 0x1B00 and the address becomes 0x6C00, which is 0x1C00
  // into the section in memory as in the file.
  data.OffsetToData = data.OffsetToData + (newPlace - oldPlace);
  return true;
}

bool TResourceWriter::IsResourceSectionLast() const {
  // The new data go to the end of the file and the section grows over them:
  // no other section may follow it, in the file or in memory.
  for (std::uint32_t i = 0; i < FNTHeader->FileHeader.NumberOfSections; ++i) {
    const TPeSectionHeader& s = FSections[i];
    if (&s == FResSectHdr) continue;
    if (s.VirtualAddress > FResourceRVA || (s.SizeOfRawData && s.PointerToRawData > FResSectHdr->PointerToRawData))
      return false;
  }
  // The section must end exactly at the end of the file: with anything behind it, the grown
  // section would take in those bytes as well. The sum is made in 64 bits so that large header
  // values cannot wrap.
  return std::uint64_t(FResSectHdr->PointerToRawData) + FResSectHdr->SizeOfRawData == fFilesize;
}

void TResourceWriter::UpdateResource(const TResType&, const WideString& resName, std::uint32_t dataLength,
                                     const void* data) {
  fResName = resName;
  fData = data;
  fDataLength = dataLength;
  // A mark for "not found" that no size can equal, so an existing resource of 0 bytes still counts
  // as found.
  fOldSize = -1;
  ProcessAllResources(RootDirectory(), &TResourceWriter::FindProc);
  if (fOldSize == -1) RaiseError(L"Resource not found");
  if (!IsResourceSectionLast()) RaiseError(L"Resource section is not the last section");
  // Rounds up to a multiple of 4096 that is larger than the data: 0 and 4095 give 4096, while 4096
  // and 5000 give 8192.
  fDelta = (std::int64_t(dataLength) / kGrowthUnit + 1) * kGrowthUnit;
  fOldFileSize = fFilesize;
  if (std::int64_t(fOldFileSize) + fDelta > std::numeric_limits<std::uint32_t>::max())
    RaiseError(L"Resource too large");
  auto delta = std::uint32_t(fDelta);
  // The old opening has to end first, since its sharing mode lets nobody else write. The view goes
  // with it, so the root directory is fetched afresh for the second pass.
  Close();
  Open(fOldFileSize + delta);  // the larger mapping grows the file
  ProcessAllResources(RootDirectory(), &TResourceWriter::ReplaceProc);
  TPeOptionalHeader32& optional = FNTHeader->OptionalHeader;
  // The headers grow by the same amount as the file, so that the new tail belongs to the section,
  // the resource directory and the image when the file is loaded.
  optional.SizeOfInitializedData += delta;
  optional.SizeOfImage += delta;
  optional.DataDirectory[kResourceDirectoryIndex].Size += delta;
  FResSectHdr->VirtualSize += delta;
  FResSectHdr->SizeOfRawData += delta;
}

// ---- Packaged collections

namespace {

// The pointers are not owned: each collection enters itself on construction and takes itself out
// on destruction.
std::vector<TPackagedCollection*>& PackagedCollections() {
  static std::vector<TPackagedCollection*> collections;  // made on first use
  return collections;
}

// The package that new items belong to; no package is ever loaded here.
constexpr std::int32_t kCurrentPackage = 0;

}  // namespace

TPackagedCollection::TPackagedCollection(TCollectionItemClass itemClass) : TCollection(itemClass) {
  // This check is what makes the casts in Add, Last and DeleteItems valid. It comes before the
  // registration below, so a refused collection never appears in the shared list.
  if (!itemClass.Class->InheritsFrom(&TPackagedCollectionItem::StaticClassInfo()))
    throw EInvalidOperation(L"A packaged collection holds packaged items");
  PackagedCollections().push_back(this);
}

TPackagedCollection::~TPackagedCollection() { std::erase(PackagedCollections(), this); }

TPackagedCollectionItem* TPackagedCollection::Add() {
  auto* item = static_cast<TPackagedCollectionItem*>(TCollection::Add());
  item->PackageHandle = kCurrentPackage;
  // The group current at the moment of adding is stored in the item, and DeleteItems later uses it
  // to find what a group brought in.
  item->DesignGroup = CurrentGroup;
  return item;
}

TPackagedCollectionItem* TPackagedCollection::Last() const {
  return Count() ? static_cast<TPackagedCollectionItem*>(Items(Count() - 1)) : nullptr;
}

void TPackagedCollection::DeleteItems(std::int32_t designGroup) {
  for (int i = Count() - 1; i >= 0; --i)
    if (static_cast<TPackagedCollectionItem*>(Items(i))->DesignGroup == designGroup) Delete(i);
}

TVK_MESSAGE_MAP(TPackagedCollection, {kMsgDeleteDesignGroup, &TPackagedCollection::WMDeleteDesignGroup})

void TPackagedCollection::WMDeleteDesignGroup(TMessage& message) { DeleteItems(std::int32_t(message.WParam)); }

// Returns false only if stopOnHandled is set and a collection answered with a nonzero result; the
// rest are then not asked. The collection created last is asked first.
bool BroadcastToPackagedCollections(UINT msg, WPARAM wParam, LPARAM lParam, bool stopOnHandled) {
  // As listeners are notified: the collections of the moment, each once
  // unless it is gone by its turn.
  std::vector<TPackagedCollection*> collections = PackagedCollections();
  for (auto it = collections.rbegin(); it != collections.rend(); ++it) {
    const auto& current = PackagedCollections();
    if (std::find(current.begin(), current.end(), *it) == current.end()) continue;
    // Each collection gets a fresh message, so neither a result nor a change made by one is seen
    // by the next.
    TMessage message{msg, wParam, lParam, 0};
    (*it)->Dispatch(message);
    if (stopOnHandled && message.Result != 0) return false;
  }
  return true;
}

// ---- TClassItems

TClassItems::TClassItems() : TPackagedCollection(CollectionItemClassOf<TClassItem>()) {}

// Keeps one item for each class. Registering a class again only adds category bits; taking bits
// away is left to UpdateClassCategory. The item remains the collection's.
TClassItem* TClassItems::RegisterClass(TClass c, TClassItemCats categories) {
  TClassItem* item = FindItem(c);
  if (!item) {
    item = static_cast<TClassItem*>(Add());
    item->ClassPtr = c;
  }
  item->Categories |= categories;
  return item;
}

TClassItem* TClassItems::FindItem(TClass c) const {
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->ClassPtr == c) return Items(i);
  return nullptr;
}

void TClassItems::UpdateClassCategory(TClass c, TClassItemCats addCats, TClassItemCats removeCats) {
  // Removal comes after adding, so a bit given in both sets ends up cleared. A class that is not
  // registered is ignored.
  if (TClassItem* item = FindItem(c)) item->Categories = (item->Categories | addCats) & ~removeCats;
}

void TClassItems::UpdateClassesCategory(std::span<const TClass> classes, TClassItemCats addCats,
                                        TClassItemCats removeCats) {
  for (TClass c : classes) UpdateClassCategory(c, addCats, removeCats);
}

void TClassItems::UpdateAllClassesCategories(TClassItemCats addCats, TClassItemCats removeCats) {
  for (int i = 0; i < Count(); ++i) Items(i)->Categories = (Items(i)->Categories | addCats) & ~removeCats;
}

void TClassItems::ListFieldClasses(std::vector<TClass>& list) const {
  list.clear();
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->Categories & icField) list.push_back(Items(i)->ClassPtr);
}

// The first item, in order of registration, whose class c inherits from decides alone. A class
// related to none of them counts as having an icon.
bool TClassItems::IsIconClass(TClass c) const {
  for (int i = 0; i < Count(); ++i)
    if (c->InheritsFrom(Items(i)->ClassPtr)) return !(Items(i)->Categories & icNoIcon);
  return true;
}

namespace {

std::unique_ptr<TClassItems> gClassItems;
// The areas that registrations made now belong to; nothing fills it here.
WideString gCurrentAreas;
TStartupCounter gSystemCounter;

void RegisterComponentsHook(const WideString& page, std::span<const TClass> classes) {
  RegisterClassesWithCategories(page, classes, icShowinPalette);
}

void RegisterNoIconHook(std::span<const TClass> classes) { RegisterClassesWithCategories(L"", classes, icNoIcon); }

void RegisterNonActiveXHook(std::span<const TClass> classes, int) {
  RegisterClassesWithCategories(L"", classes, icNonActiveX);
}

std::vector<WideString> CommaItems(std::wstring_view list) {
  return SplitDelimitedText(list, L',', L'"', false, NextWideChar);
}

}  // namespace

TClassItems& ClassItems() {
  if (!gClassItems) gClassItems = std::make_unique<TClassItems>();
  return *gClassItems;
}

WideString MergeCommaLists(std::wstring_view a, std::wstring_view b) {
  std::vector<WideString> items = CommaItems(a);
  // Each item is compared with the growing result without regard to case, so repeats within b are
  // dropped as well: "Win,Net" and "net,Web,web" give "Win,Net,Web". Repeats already in a stay.
  for (WideString& item : CommaItems(b))
    if (std::none_of(items.begin(), items.end(), [&](const WideString& x) { return SameTextIgnoringCase(x, item); }))
      items.push_back(std::move(item));
  return JoinDelimitedText(
      int(items.size()), [&](int i) -> const WideString& { return items[std::size_t(i)]; }, L',', L'"', false,
      NextWideChar);
}

void RegisterClassesWithCategories(const WideString& page, std::span<const TClass> classes,
                                   TClassItemCats categories) {
  for (TClass c : classes) {
    try {
      // The registry goes by name, so a class is entered only while its name is free. The
      // design-time list below goes by class and takes it in any case.
      if (!GetClass(c->Name)) RegisterClass(c);
    } catch (...) {
      // A clash in the class registry does not stop the design-time registration.
    }
    TClassItem* item = ClassItems().RegisterClass(c, categories);
    // The first page that is not empty stays; later registrations do not move the class, though
    // they still add categories and areas.
    if (item->PalettePage.empty()) item->PalettePage = page;
    item->Areas = MergeCommaLists(item->Areas, gCurrentAreas);
  }
  // Sent once after the whole batch, so receivers see all of the classes. No answer stops it.
  BroadcastToPackagedCollections(kMsgClassesRegistered, 0, 0, false);
}

bool SystemUnitStartup() {
  return gSystemCounter.Start([] {
    // A hook is set only where none is present, so one installed earlier by the host keeps
    // working.
    if (!RegisterComponentsProc) RegisterComponentsProc = &RegisterComponentsHook;
    if (!RegisterNoIconProc) RegisterNoIconProc = &RegisterNoIconHook;
    if (!RegisterNonActiveXProc) RegisterNonActiveXProc = &RegisterNonActiveXHook;
    for (TClass c : {&TWin32FileSystem::StaticClassInfo(), &TResFileSystem::StaticClassInfo()}) {
      try {
        if (!GetClass(c->Name)) RegisterClass(c);
      } catch (...) {
        // Another class of that name keeps its place.
      }
    }
    return true;
  });
}

void SystemUnitShutdown() {
  gSystemCounter.Stop([] {
    // Only hooks that are still this unit's own are cleared, which leaves one installed in the
    // meantime alone.
    if (RegisterComponentsProc == &RegisterComponentsHook) RegisterComponentsProc = nullptr;
    if (RegisterNoIconProc == &RegisterNoIconHook) RegisterNoIconProc = nullptr;
    if (RegisterNonActiveXProc == &RegisterNonActiveXHook) RegisterNonActiveXProc = nullptr;
    // References obtained from ClassItems() end here. A later call to it would create a new, empty
    // list.
    gClassItems.reset();
  });
}

}  // namespace tvk
