/*
 * Moves bytes between callers and files, memory blocks or module resources, and stores objects'
 * properties as frames in such streams. The concrete streams supply reading, writing and seeking;
 * the shared helpers for exact reads, sizes and copies are built on those calls, and the COM
 * adapter forwards to them with exceptions turned into result codes. For properties, an object
 * first declares its readers and writers to a collecting filer. Writing then emits a frame for
 * those with data and closes the list with an end mark. Loading parses and checks the whole list
 * first, takes a snapshot of the object, and then applies the frames, going back to the snapshot
 * and the undo routines if one raises.
 */
#include "Streams.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <stdexcept>

namespace tvk {

namespace {

// The library's modes say what others are denied, the system's flags what they may still do, so
// the sense is turned round: fmShareDenyWrite (0x20) gives FILE_SHARE_READ. fmCreate alone has
// none of these bits and ends in the default.
DWORD ShareModeOf(std::uint16_t mode) {
  switch (mode & 0xF0) {
    case fmShareDenyWrite: return FILE_SHARE_READ;
    case fmShareDenyRead: return FILE_SHARE_WRITE;
    case fmShareDenyNone: return FILE_SHARE_READ | FILE_SHARE_WRITE;
    default: return 0;  // compatible and exclusive: no sharing
  }
}

// The two low bits select the access; the undefined value 3 falls to read access like fmOpenRead.
DWORD AccessOf(std::uint16_t mode) {
  switch (mode & 0x3) {
    case fmOpenWrite: return GENERIC_WRITE;
    case fmOpenReadWrite: return GENERIC_READ | GENERIC_WRITE;
    default: return GENERIC_READ;
  }
}

// Whether N bytes or a position N can be held in memory (a 32-bit process's limit).
bool FitsInMemory(std::int64_t n) {
  // Negative values pass on either branch, so callers test the sign themselves.
  if constexpr (sizeof(std::size_t) < sizeof(std::int64_t))
    return n <= std::int64_t(std::numeric_limits<std::ptrdiff_t>::max());
  else
    return true;
}

// Reads the calling thread's last error, which a later system call may replace, so it belongs
// right after the call that failed.
WideString LastErrorText() { return SysErrorMessage(long(HRESULT_FROM_WIN32(GetLastError()))); }

// The position Offset from Origin would give, for a stream of Size bytes at Position.
std::int64_t SeekTarget(std::int64_t offset, TSeekOrigin origin, std::int64_t position, std::int64_t size) {
  // A target beyond the end is accepted and a negative one is refused: with Size 100, soEnd and
  // -10 give 90, soEnd and 10 give 110, and soBeginning with -1 raises.
  std::int64_t base = origin == TSeekOrigin::soBeginning ? 0 : origin == TSeekOrigin::soCurrent ? position : size;
  std::int64_t target = base + offset;
  if (target < 0 || !FitsInMemory(target)) throw EStreamError(L"Invalid stream position");
  return target;
}

// One system read or write moves at most this much (a DWORD count).
constexpr std::size_t kMaxChunk = 0x40000000;

}  // namespace

// ---- TStream

std::int64_t TStream::Size() {
  // Measures by moving to the end, so the old position is taken first and restored last. Streams
  // that know their length override this; THandleStream relies on it.
  std::int64_t position = Seek(0, TSeekOrigin::soCurrent);
  std::int64_t size = Seek(0, TSeekOrigin::soEnd);
  Seek(position, TSeekOrigin::soBeginning);
  return size;
}

void TStream::SetSize(std::int64_t) { throw EStreamError(L"Stream size cannot be changed"); }

void TStream::ReadBuffer(void* buffer, std::size_t count) {
  auto* p = static_cast<std::uint8_t*>(buffer);
  while (count > 0) {
    // Read may answer with less than was asked, as THandleStream does above kMaxChunk, so the loop
    // goes on until the count is met. Bytes already taken stay consumed when 0 ends it with an
    // error.
    std::size_t n = Read(p, count);
    if (n == 0) throw EReadError(L"Stream read error");
    p += n;
    count -= n;
  }
}

void TStream::WriteBuffer(const void* buffer, std::size_t count) {
  // One call has to take everything, and a short write is an error although part may have been
  // written. A count of 0 does not reach Write, so writing nothing succeeds even on a resource
  // stream.
  if (count > 0 && Write(buffer, count) != count) throw EWriteError(L"Stream write error");
}

std::int64_t TStream::CopyFrom(TStream& source, std::int64_t count) {
  // Zero is replaced by the source's full size, so it cannot be used to ask for an empty copy; an
  // empty source then simply gives 0.
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  // The buffer holds at most 0xF000 (61440) bytes: a count of 100000 is copied as 61440 and then
  // 38560.
  std::vector<std::uint8_t> buffer(std::size_t(std::min<std::int64_t>(count, 0xF000)));
  std::int64_t left = count;
  while (left > 0) {
    std::size_t n = std::size_t(std::min<std::int64_t>(left, std::int64_t(buffer.size())));
    source.ReadBuffer(buffer.data(), n);
    WriteBuffer(buffer.data(), n);
    left -= std::int64_t(n);
  }
  return count;
}

// ---- THandleStream

std::size_t THandleStream::Read(void* buffer, std::size_t count) {
  // A system error and the end of the file both answer 0 here; ReadBuffer turns either into
  // EReadError.
  DWORD done = 0;
  if (count == 0 || !ReadFile(FHandle, buffer, DWORD(std::min(count, kMaxChunk)), &done, nullptr)) return 0;
  return done;
}

std::size_t THandleStream::Write(const void* buffer, std::size_t count) {
  DWORD done = 0;
  if (count == 0 || !WriteFile(FHandle, buffer, DWORD(std::min(count, kMaxChunk)), &done, nullptr)) return 0;
  return done;
}

std::int64_t THandleStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  // Indexed by the numeric value of TSeekOrigin, so the entries must keep the order of that enum.
  static constexpr DWORD kMethods[] = {FILE_BEGIN, FILE_CURRENT, FILE_END};
  LARGE_INTEGER distance, result;
  distance.QuadPart = offset;
  if (!SetFilePointerEx(FHandle, distance, &result, kMethods[int(origin)]))
    throw EStreamError(L"Invalid stream position");
  return result.QuadPart;
}

void THandleStream::SetSize(std::int64_t size) {
  // SetEndOfFile cuts or extends the file at its current position, so the position must move to
  // the new size first. Going from 100 bytes to 50, a position of 20 is restored, while one of 80
  // stays at 50.
  std::int64_t position = Position();
  SetPosition(size);
  if (!SetEndOfFile(FHandle)) throw EStreamError(L"Stream size cannot be changed");
  if (position < size) SetPosition(position);
}

// ---- TFileStream

TFileStream::TFileStream(std::wstring_view fileName, std::uint16_t mode)
    : THandleStream(INVALID_HANDLE_VALUE), FFileName(fileName) {
  // The high byte alone decides on creation, so sharing bits or'ed into fmCreate still count,
  // whereas access bits do not: a created file is opened for both reading and writing.
  if ((mode & 0xFF00) == fmCreate) {
    FHandle = CreateFileW(FFileName.c_str(), GENERIC_READ | GENERIC_WRITE, ShareModeOf(mode), nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    if (FHandle == INVALID_HANDLE_VALUE)
      throw EFCreateError(L"Cannot create file \"" + FFileName + L"\". " + LastErrorText());
  } else {
    FHandle = CreateFileW(FFileName.c_str(), AccessOf(mode), ShareModeOf(mode), nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    if (FHandle == INVALID_HANDLE_VALUE)
      throw EFOpenError(L"Cannot open file \"" + FFileName + L"\". " + LastErrorText());
  }
}

// The base class does not close its handle, so the file is closed here.
TFileStream::~TFileStream() {
  if (FHandle != INVALID_HANDLE_VALUE) CloseHandle(FHandle);
}

// ---- TMemoryStream

std::size_t TCustomMemoryStream::Read(void* buffer, std::size_t count) {
  // Seek may have left the position beyond the end. This test must come before the subtraction
  // below, which is unsigned and would wrap to a huge count.
  if (FPosition >= FSize) return 0;
  std::size_t n = std::min(count, FSize - FPosition);
  if (n) std::memcpy(buffer, FMemory + FPosition, n);
  FPosition += n;
  return n;
}

std::int64_t TCustomMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  FPosition = std::size_t(SeekTarget(offset, origin, std::int64_t(FPosition), std::int64_t(FSize)));
  return std::int64_t(FPosition);
}

void TCustomMemoryStream::SetPointer(const void* memory, std::size_t size) {
  FMemory = static_cast<const std::uint8_t*>(memory);
  // A null block gets size 0 whatever the caller passed, so Read stops before it touches the
  // pointer.
  FSize = memory ? size : 0;
  FPosition = 0;
}

// Answering 0 makes WriteBuffer raise EWriteError for a count above 0, while a direct caller of
// Write has to look at the result.
std::size_t TMemoryView::Write(const void*, std::size_t) { return 0; }

std::size_t TMemoryStream::Read(void* buffer, std::size_t count) {
  if (FPosition >= FBytes.size()) return 0;
  std::size_t n = std::min(count, FBytes.size() - FPosition);
  if (n) std::memcpy(buffer, FBytes.data() + FPosition, n);
  FPosition += n;
  return n;
}

std::size_t TMemoryStream::Write(const void* buffer, std::size_t count) {
  // Returning here keeps an empty write at a position beyond the end from growing the stream.
  if (count == 0) return 0;
  // Refuses a count whose end position would wrap round, since the size test below would then pass
  // wrongly and the copy would run outside the buffer.
  if (count > std::numeric_limits<std::size_t>::max() - FPosition) return 0;
  // A gap left by seeking beyond the end is filled with zeros: with 4 bytes held and the position
  // at 10, writing 3 gives 13 bytes, of which 4 to 9 are zero.
  if (FPosition + count > FBytes.size()) SetSize(std::int64_t(FPosition + count));
  std::memcpy(FBytes.data() + FPosition, buffer, count);
  FPosition += count;
  return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  FPosition = std::size_t(SeekTarget(offset, origin, std::int64_t(FPosition), std::int64_t(FBytes.size())));
  return std::int64_t(FPosition);
}

void TMemoryStream::SetSize(std::int64_t size) {
  static const wchar_t* const kNoMemory = L"Out of memory while expanding memory stream";
  if (size < 0 || !FitsInMemory(size)) throw EStreamError(kNoMemory);
  // Both ways in which the vector can refuse to grow become EStreamError, so callers handle one
  // kind of error. The old bytes and position are unchanged then.
  try {
    FBytes.resize(std::size_t(size));
  } catch (const std::bad_alloc&) {
    throw EStreamError(kNoMemory);
  } catch (const std::length_error&) {
    throw EStreamError(kNoMemory);
  }
  FPosition = std::min(FPosition, FBytes.size());
}

void TMemoryStream::Clear() {
  FBytes.clear();
  FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream& source) {
  source.SetPosition(0);
  // Read whole before the old content goes: a source that fails leaves it.
  TMemoryStream whole;
  whole.SetSize(source.Size());
  if (!whole.FBytes.empty()) source.ReadBuffer(whole.FBytes.data(), whole.FBytes.size());
  FBytes = std::move(whole.FBytes);
  FPosition = 0;
}

void TMemoryStream::LoadFromFile(std::wstring_view fileName) {
  // Denying writers while the file is open keeps its length steady between LoadFromStream asking
  // for the size and reading that many bytes.
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file);
}

// Writes the whole content wherever the position stands, and does not move it.
void TMemoryStream::SaveToStream(TStream& dest) { dest.WriteBuffer(FBytes.data(), FBytes.size()); }

void TMemoryStream::SaveToFile(std::wstring_view fileName) {
  TFileStream file(fileName, fmCreate);
  SaveToStream(file);
}

// ---- TResourceStream

TResourceStream::TResourceStream(HINSTANCE instance, const WideString& name, const wchar_t* type) {
  // The data is used in place inside the loaded module, with no copy made and nothing to free, so
  // the module must stay loaded as long as the stream is read.
  HRSRC info = FindResourceW(instance, name.c_str(), type);
  HGLOBAL data = info ? LoadResource(instance, info) : nullptr;
  if (!data) throw EResNotFound(L"Resource " + name + L" not found");
  FData = static_cast<const std::uint8_t*>(LockResource(data));
  FSize = SizeofResource(instance, info);
}

std::size_t TResourceStream::Read(void* buffer, std::size_t count) {
  if (FPosition >= FSize) return 0;
  std::size_t n = std::min(count, FSize - FPosition);
  std::memcpy(buffer, FData + FPosition, n);
  FPosition += n;
  return n;
}

std::size_t TResourceStream::Write(const void*, std::size_t) {
  // Raises even for a direct call with count 0, unlike TMemoryView, which answers 0.
  throw EWriteError(L"Cannot write to a resource stream");
}

std::int64_t TResourceStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  FPosition = std::size_t(SeekTarget(offset, origin, std::int64_t(FPosition), std::int64_t(FSize)));
  return std::int64_t(FPosition);
}

// ---- TStreamAdapter

TStreamAdapter* TStreamAdapter::Create(TStream& stream, TStreamOwnership ownership) {
  return new TStreamAdapter(stream, ownership);
}

// The destructor is private, so the adapter ends through Release. With soReference the caller must
// keep the stream alive until then.
TStreamAdapter::~TStreamAdapter() {
  if (FOwnership == TStreamOwnership::soOwned) delete &FStream;
}

HRESULT TStreamAdapter::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_ISequentialStream || iid == IID_IStream) {
    *object = static_cast<IStream*>(this);
    // The pointer handed out carries its own reference, which the receiver must release.
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG TStreamAdapter::AddRef() { return ULONG(InterlockedIncrement(&FRefCount)); }

ULONG TStreamAdapter::Release() {
  // The result comes from the decrement itself, because the member no longer exists once the
  // object is deleted.
  LONG count = InterlockedDecrement(&FRefCount);
  if (count == 0) delete this;
  return ULONG(count);
}

// The adapter's calls come from system code: an error becomes a failure code.
template <class F>
static HRESULT Guarded(F&& body) noexcept {
  // Whatever is thrown becomes the same code, so the kind and text of the original error do not
  // reach the caller.
  try {
    return body();
  } catch (...) {
    return STG_E_INVALIDFUNCTION;
  }
}

HRESULT TStreamAdapter::Read(void* buffer, ULONG count, ULONG* read) {
  return Guarded([&] {
    std::size_t n = FStream.Read(buffer, count);
    if (read) *read = ULONG(n);
    // A short read is a success code of its own, S_FALSE, and the caller learns the real count
    // through `read`.
    return n == count ? S_OK : S_FALSE;
  });
}

HRESULT TStreamAdapter::Write(const void* buffer, ULONG count, ULONG* written) {
  return Guarded([&] {
    std::size_t n = FStream.Write(buffer, count);
    if (written) *written = ULONG(n);
    return n == count ? S_OK : STG_E_CANTSAVE;
  });
}

HRESULT TStreamAdapter::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) {
  // The system's origins 0, 1 and 2 have the same order as TSeekOrigin, which makes the cast below
  // valid; larger values are turned away first.
  if (origin > STREAM_SEEK_END) return STG_E_INVALIDFUNCTION;
  return Guarded([&] {
    std::int64_t p = FStream.Seek(move.QuadPart, TSeekOrigin(origin));
    if (position) position->QuadPart = std::uint64_t(p);
    return S_OK;
  });
}

HRESULT TStreamAdapter::SetSize(ULARGE_INTEGER size) {
  return Guarded([&] {
    // A size of 2^63 or more becomes negative in this cast, and TMemoryStream::SetSize refuses
    // negative sizes.
    FStream.SetSize(std::int64_t(size.QuadPart));
    return S_OK;
  });
}

HRESULT TStreamAdapter::CopyTo(IStream* dest, ULARGE_INTEGER count, ULARGE_INTEGER* read, ULARGE_INTEGER* written) {
  return Guarded([&] {
    std::uint8_t buffer[4096];
    std::uint64_t left = count.QuadPart, totalRead = 0, totalWritten = 0;
    HRESULT hr = S_OK;
    // A count larger than what remains is no error: asked for 10000 with 6000 left in a memory
    // stream, it moves 4096 and 1904, then stops at a read of 0 and returns S_OK.
    while (left > 0) {
      std::size_t n = FStream.Read(buffer, std::size_t(std::min<std::uint64_t>(left, sizeof buffer)));
      if (n == 0) break;
      totalRead += n;
      ULONG w = 0;
      hr = dest->Write(buffer, ULONG(n), &w);
      totalWritten += w;
      // A destination that takes less than it was given ends the copy. Unless its code is a
      // failure the result is still S_OK, so the two totals are what reveals the difference.
      if (FAILED(hr) || w != n) break;
      left -= n;
    }
    if (read) read->QuadPart = totalRead;
    if (written) written->QuadPart = totalWritten;
    return FAILED(hr) ? hr : S_OK;
  });
}

// The adapter holds nothing back, as each write goes straight to the stream, so there is nothing
// to commit.
HRESULT TStreamAdapter::Commit(DWORD) { return S_OK; }
HRESULT TStreamAdapter::Revert() { return STG_E_REVERTED; }
HRESULT TStreamAdapter::LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) { return STG_E_INVALIDFUNCTION; }
HRESULT TStreamAdapter::UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) { return STG_E_INVALIDFUNCTION; }

HRESULT TStreamAdapter::Stat(STATSTG* stat, DWORD) {
  if (!stat) return STG_E_INVALIDPOINTER;
  return Guarded([&] {
    *stat = STATSTG{};
    stat->type = STGTY_STREAM;
    // The name stays null whatever flags were passed, so the caller has no string to free. Asking
    // for the size leaves the stream's position where it was.
    stat->cbSize.QuadPart = std::uint64_t(FStream.Size());
    return S_OK;
  });
}

HRESULT TStreamAdapter::Clone(IStream** clone) {
  // The output is cleared before failing, so the caller does not see a stale pointer.
  if (clone) *clone = nullptr;
  return STG_E_INVALIDFUNCTION;
}

// ---- Binary and named properties

namespace {

// One declaration, binary or named as Named tells; the pair of handlers for the other sort stays
// null. HasData matters when writing and is not consulted when reading.
struct TDefinedProperty {
  WideString Name;
  TStreamProc ReadData, WriteData;
  TReaderProc ReadValue;
  TWriterProc WriteValue;
  bool HasData;
  bool Named;
  TUnsetProc Unset;
};

// Collects what an object's DefineProperties declares.
class TCollectingFiler : public TFiler {
public:
  explicit TCollectingFiler(TPersistent* ancestor) { FAncestor = ancestor; }
  void DefineBinaryProperty(const WideString& name, TStreamProc readData, TStreamProc writeData, bool hasData,
                            TUnsetProc unset) override {
    Properties.push_back(
        {name, std::move(readData), std::move(writeData), nullptr, nullptr, hasData, false, std::move(unset)});
  }
  void DefineProperty(const WideString& name, TReaderProc readData, TWriterProc writeData, bool hasData,
                      TUnsetProc unset) override {
    Properties.push_back(
        {name, nullptr, nullptr, std::move(readData), std::move(writeData), hasData, true, std::move(unset)});
  }
  // Frames keep pointers to these elements, so the list must not grow, and the filer must not go
  // away, while frames read with it are in use.
  std::vector<TDefinedProperty> Properties;
};

WideString ReadName(TStream& stream) {
  // The length counts characters, not bytes, and 0 is the end mark of a list. Being 16 bits wide
  // it can ask for 65535 characters at most, so it is not checked against the stream before
  // allocating.
  auto length = stream.ReadValue<std::uint16_t>();
  WideString name(length, L'\0');
  if (length) stream.ReadBuffer(name.data(), length * sizeof(wchar_t));
  return name;
}

// A length read from the stream is believed only when the stream holds that
// many bytes, so a damaged one cannot make us reserve gigabytes first.
void CheckAvailable(TStream& stream, std::uint64_t bytes) {
  // Needs a stream that can seek, and leaves its position unchanged. The difference is negative
  // when the position lies beyond the end.
  const std::int64_t left = stream.Size() - stream.Position();
  if (left < 0 || bytes > std::uint64_t(left)) throw EReadError(L"Stream read error");
}

std::vector<std::uint8_t> ReadPropertyBytes(TStream& stream) {
  auto size = stream.ReadValue<std::uint32_t>();
  CheckAvailable(stream, size);
  std::vector<std::uint8_t> bytes(size);
  if (size) stream.ReadBuffer(bytes.data(), size);
  return bytes;
}

void WritePropertyFrame(TStream& stream, const WideString& name, TMemoryStream& data) {
  // An empty name would be read back as the end mark, and longer names or data would not fit their
  // length fields. All of this is tested before the first byte goes out. A 5-letter name with 100
  // data bytes makes a frame of 2 + 10 + 4 + 100 = 116 bytes.
  if (name.empty() || name.size() > std::numeric_limits<std::uint16_t>::max() ||
      data.Size() > std::numeric_limits<std::uint32_t>::max())
    throw EWriteError(L"Stream write error");
  stream.WriteValue(std::uint16_t(name.size()));
  stream.WriteBuffer(name.data(), name.size() * sizeof(wchar_t));
  stream.WriteValue(std::uint32_t(data.Size()));
  data.SaveToStream(stream);
}

void WritePropertyList(TPersistent& instance, TStream& stream, TPersistent* ancestor, bool binaryOnly) {
  // Lives until the function returns, so it spans DefineProperties as well as the handlers called
  // below.
  const TComponentWriting writing(instance);
  TCollectingFiler filer(ancestor);
  instance.DefineProperties(filer);
  for (const TDefinedProperty& p : filer.Properties) {
    // Passes over properties without data, those with no writer of their own sort, and named ones
    // when only binary ones are wanted.
    if (!p.HasData || (p.Named ? binaryOnly || !p.WriteValue : !p.WriteData)) continue;
    // The length precedes the data but is known only once the handler has run, so the value is
    // built in memory first. A handler that raises thus leaves no partial frame in the stream.
    TMemoryStream data;
    if (p.Named) {
      TWriter writer(data);
      CallHandler(p.WriteValue, writer);
    } else {
      CallHandler(p.WriteData, data);
    }
    WritePropertyFrame(stream, p.Name, data);
  }
  // A name length of 0 ends the list; without it ReadFrames would take whatever follows for
  // another frame.
  stream.WriteValue(std::uint16_t(0));
}

// One property's frame as read: the property it names and its bytes.
using TFrames = std::vector<std::pair<const TDefinedProperty*, std::vector<std::uint8_t>>>;

// Declared ahead because the two call each other: ReadFrames checks values through
// TPropertyChecker, which reads a nested object's frames through ReadFrames.
TFrames ReadFrames(TCollectingFiler& filer, TStream& stream, bool binaryOnly);

// Ends a property's reader once its nested object has been checked.
struct TNestedChecked {};

}  // namespace

// Raises EReadError unless a named property's data holds exactly one
// well-formed value: its kind, as many bytes as the kind or its lengths
// claim, and for a nested object frames that object reads.
class TPropertyChecker {
public:
  // The class stands outside the unnamed namespace because TReader names it as a friend, which
  // gives it access to FChecking and FStream.
  static void CheckValue(const TDefinedProperty& property, TStream& data) {
    switch (data.ReadValue<TValueType>()) {
      case TValueType::vaFalse:
      case TValueType::vaTrue: break;
      case TValueType::vaInteger: data.ReadValue<std::int32_t>(); break;
      case TValueType::vaString: {
        const auto length = data.ReadValue<std::uint32_t>();
        // The product is taken in 64 bits so that a large length cannot wrap. The check has to
        // come before the Seek, which would move beyond the end without complaint.
        CheckAvailable(data, std::uint64_t(length) * sizeof(wchar_t));
        data.Seek(std::int64_t(length) * std::int64_t(sizeof(wchar_t)), TSeekOrigin::soCurrent);
        break;
      }
      case TValueType::vaPersistent: {
        // The property's reader, with a reader that only checks: a nested
        // object is read first thing, so nothing of it runs but the check.
        data.SetPosition(0);
        // ReadPersistent reads the kind byte again, hence the return to 0, and then CheckNested
        // leaves the handler by throwing TNestedChecked. A handler that returns normally has read
        // no nested object and is refused below; an EReadError from the nested frames passes
        // through.
        TReader checking(data);
        checking.FChecking = true;
        try {
          CallHandler(property.ReadValue, checking);
        } catch (const TNestedChecked&) {
          break;
        }
        throw EReadError(L"Invalid property value");
      }
      default: throw EReadError(L"Invalid property value");
    }
    // Leftover bytes are refused too: an integer takes 1 + 4 bytes, so a frame of 6 fails.
    if (data.Position() != data.Size()) throw EReadError(L"Invalid property value");
  }
  // Asks the real object what it defines but sets nothing in it. ReadFrames calls CheckValue for
  // its named properties, so deeper levels are checked the same way, and the frames are then
  // dropped.
  static void CheckNested(TReader& reader, TPersistent& value) {
    TCollectingFiler filer(nullptr);
    value.DefineProperties(filer);
    ReadFrames(filer, reader.FStream, false);
    throw TNestedChecked{};
  }
};

namespace {

// Every frame read, every name found and every named value checked before
// any property is set: a cut, a damaged length or kind, or an unknown name
// raises with nothing changed.
TFrames ReadFrames(TCollectingFiler& filer, TStream& stream, bool binaryOnly) {
  TFrames frames;
  for (WideString name = ReadName(stream); !name.empty(); name = ReadName(stream)) {
    std::vector<std::uint8_t> bytes = ReadPropertyBytes(stream);
    auto found = std::find_if(filer.Properties.begin(), filer.Properties.end(), [&](const TDefinedProperty& p) {
      // In a binary load named properties count as not found. The first match is used if two names
      // differ only in case.
      return (!binaryOnly || !p.Named) && SameTextIgnoringCase(p.Name, name);
    });
    // A binary load insists on a property that can be read, while a full load skips an unknown
    // name; its bytes have already been consumed, so the next frame lines up.
    if (binaryOnly && (found == filer.Properties.end() || !found->ReadData))
      throw EReadError(L"Property " + name + L" does not exist");
    if (found == filer.Properties.end()) continue;
    // Binary data has no kind byte to check, so a fault in it shows up only when its own handler
    // runs.
    if (found->Named && found->ReadValue) {
      // The view borrows the bytes, so the check must be finished before they are moved into the
      // frame below.
      TMemoryView value(bytes.data(), bytes.size());
      TPropertyChecker::CheckValue(*found, value);
    }
    frames.emplace_back(&*found, std::move(bytes));
  }
  return frames;
}

// Sets each frame's property in turn; `applied` counts those set whole.
void ApplyFrames(TFrames& frames, std::size_t& applied) {
  // The bytes are moved out of each frame, so a list can be applied once; the property pointers
  // remain for the undo afterwards.
  for (auto& [property, bytes] : frames) {
    // The property reads only its own bytes, whatever it thinks it holds.
    TMemoryStream data(std::move(bytes));
    if (!property->Named) {
      // A binary handler may leave bytes unread, whereas a named one must use up its data exactly.
      if (property->ReadData) CallHandler(property->ReadData, data);
    } else if (property->ReadValue) {
      TReader reader(data);
      CallHandler(property->ReadValue, reader);
      if (data.Position() != data.Size()) throw EReadError(L"Invalid property value");
    }
    // Counted after the handler returns, so the count is also the index of the frame that raised:
    // if the second of three fails, it is 1 and only the first is undone.
    ++applied;
  }
}

void ReadPropertyList(TPersistent& instance, TStream& stream, bool binaryOnly) {
  TCollectingFiler filer(nullptr);
  instance.DefineProperties(filer);
  // Parsed before the snapshot and before any handler sets a value, so a damaged stream leaves the
  // object untouched.
  TFrames frames = ReadFrames(filer, stream, binaryOnly);
  // A value the property itself refuses (out of its range) comes to light only
  // as it is set: what was stored before is set again.
  std::optional<TMemoryStream> before;
  try {
    before.emplace();
    WritePropertyList(instance, *before, nullptr, binaryOnly);
  } catch (const Exception&) {
    // An object whose present values cannot be written is still loaded; after a failure the undo
    // routines are then all there is to go back by.
    before.reset();
  }
  std::size_t applied = 0;
  try {
    ApplyFrames(frames, applied);
  } catch (...) {
    // The property that raised keeps itself whole; those set before it get
    // their stored values back, those with an undo are undone, and nothing
    // else is set again (or told). A stored value that cannot be read back
    // (a reference its reader cannot name) still leaves every undo to run.
    try {
      if (before && applied > 0) {
        before->SetPosition(0);
        // Has to outlive `restored`, whose frames point into it.
        TCollectingFiler again(nullptr);
        instance.DefineProperties(again);
        TFrames restored = ReadFrames(again, *before, binaryOnly);
        // The snapshot holds all properties with data, so those the load did not set are dropped.
        // If A and B were set before C raised, and the snapshot has A, C and D, only A is read
        // back; B is left to its undo routine.
        std::erase_if(restored, [&](const auto& frame) {
          return std::none_of(frames.begin(), frames.begin() + std::ptrdiff_t(applied),
                              [&](const auto& set) { return set.first->Name == frame.first->Name; });
        });
        std::size_t again_applied = 0;
        ApplyFrames(restored, again_applied);
      }
    } catch (const Exception&) {
      // The error that raised is the one to tell.
    }
    // Runs after the stored values are back and covers every frame that was set, including those
    // just restored.
    for (std::size_t i = 0; i < applied; ++i) {
      try {
        if (const TDefinedProperty& set = *frames[i].first; set.Unset) CallHandler(set.Unset);
      } catch (const Exception&) {
        // One undo that raises leaves the others to run.
      }
    }
    // Passes on the error that stopped the load, not one met while undoing it.
    throw;
  }
}

}  // namespace

void TFiler::DefineProperty(const WideString&, TReaderProc, TWriterProc, bool, TUnsetProc) {}

// The kind byte is itself the value, so a boolean takes one byte.
void TWriter::WriteBoolean(bool value) { FStream.WriteValue(value ? TValueType::vaTrue : TValueType::vaFalse); }

void TWriter::WriteInteger(std::int32_t value) {
  FStream.WriteValue(TValueType::vaInteger);
  FStream.WriteValue(value);
}

void TWriter::WriteString(const WideString& value) {
  // Keeps the length in bytes, not just in characters, within 32 bits.
  if (value.size() > std::numeric_limits<std::uint32_t>::max() / sizeof(wchar_t))
    throw EWriteError(L"Stream write error");
  FStream.WriteValue(TValueType::vaString);
  FStream.WriteValue(std::uint32_t(value.size()));
  if (!value.empty()) FStream.WriteBuffer(value.data(), value.size() * sizeof(wchar_t));
}

void TWriter::WritePersistent(TPersistent& value) {
  // The nested list brings its own end mark and is written with no ancestor, so it is not compared
  // with another object.
  FStream.WriteValue(TValueType::vaPersistent);
  WritePropertyList(value, FStream, nullptr, false);
}

TValueType TReader::NextValue() {
  const auto type = FStream.ReadValue<TValueType>();
  // Steps back over the one-byte kind, so the read that follows finds it again.
  FStream.Seek(-1, TSeekOrigin::soCurrent);
  return type;
}

TValueType TReader::ReadValueType(TValueType expected) {
  const auto type = FStream.ReadValue<TValueType>();
  if (type != expected) throw EReadError(L"Invalid property value");
  return type;
}

bool TReader::ReadBoolean() {
  // Two kinds are valid here, so ReadValueType, which accepts a single one, does not serve.
  const auto type = FStream.ReadValue<TValueType>();
  if (type != TValueType::vaFalse && type != TValueType::vaTrue) throw EReadError(L"Invalid property value");
  return type == TValueType::vaTrue;
}

std::int32_t TReader::ReadInteger() {
  ReadValueType(TValueType::vaInteger);
  return FStream.ReadValue<std::int32_t>();
}

WideString TReader::ReadString() {
  ReadValueType(TValueType::vaString);
  const auto length = FStream.ReadValue<std::uint32_t>();
  // Tested before the string is allocated, for the same reason as in a property's frame.
  CheckAvailable(FStream, std::uint64_t(length) * sizeof(wchar_t));
  WideString value(length, L'\0');
  if (length) FStream.ReadBuffer(value.data(), length * sizeof(wchar_t));
  return value;
}

void TReader::ReadPersistent(TPersistent& value) {
  ReadValueType(TValueType::vaPersistent);
  // CheckNested leaves by throwing in every case, so the line below is not reached while checking.
  if (FChecking) TPropertyChecker::CheckNested(*this, value);
  // The nested load undoes its own changes before its error reaches the outer one, which therefore
  // does not count this property as set.
  ReadPropertyList(value, FStream, false);
}

void WriteBinaryProperties(TPersistent& instance, TStream& stream, TPersistent* ancestor) {
  WritePropertyList(instance, stream, ancestor, true);
}

void ReadBinaryProperties(TPersistent& instance, TStream& stream) { ReadPropertyList(instance, stream, true); }

void WriteProperties(TPersistent& instance, TStream& stream, TPersistent* ancestor) {
  WritePropertyList(instance, stream, ancestor, false);
}

void ReadProperties(TPersistent& instance, TStream& stream) { ReadPropertyList(instance, stream, false); }

std::vector<WideString> BinaryPropertyNames(TStream& stream) {
  std::vector<WideString> names;
  for (WideString name = ReadName(stream); !name.empty(); name = ReadName(stream)) {
    auto size = stream.ReadValue<std::uint32_t>();
    // Seeking beyond the end can succeed, so a damaged length has to be caught here and not by the
    // Seek.
    CheckAvailable(stream, size);
    stream.Seek(size, TSeekOrigin::soCurrent);
    // Names are listed as found, without asking any object, so a stream made by WriteProperties
    // yields its named properties as well.
    names.push_back(std::move(name));
  }
  return names;
}

}  // namespace tvk
