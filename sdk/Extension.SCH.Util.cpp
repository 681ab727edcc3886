#include "Extension.SCH.Util.h"

#include "Extension.Util.h"
#include "Files.h"
#include "ZUL.Util.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>

namespace tvk {

namespace {

struct THandleCloser {
  void operator()(HANDLE h) const {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};
using TFileHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, THandleCloser>;

// The file opened for reading; raises when it cannot be opened.
TFileHandle OpenForReading(const WideString& path) {
  TFileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) throw Exception(L"Cannot open file \"" + path + L"\"");
  return file;
}

// The whole file into Bytes; answers the number of read errors (0 or 1: a
// short read, or a file too large to hold, ends the reading). Raises when
// the file cannot be opened.
int ReadWholeFile(const WideString& path, std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  const TFileHandle file = OpenForReading(path);
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.get(), &size) || std::uint64_t(size.QuadPart) > kMaxCellCount) return 1;
  bytes.resize(std::size_t(size.QuadPart));
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD got = 0;
    const DWORD want = DWORD(std::min<std::size_t>(bytes.size() - done, 1 << 20));
    if (!ReadFile(file.get(), bytes.data() + done, want, &got, nullptr) || got == 0) {
      bytes.resize(done);
      return 1;
    }
    done += got;
  }
  return 0;
}

// The first Count bytes of a file, or as many as it has. Raises when the file
// cannot be opened.
std::vector<std::uint8_t> ReadFileHead(const WideString& path, std::size_t count) {
  const TFileHandle file = OpenForReading(path);
  std::vector<std::uint8_t> bytes(count);
  DWORD got = 0;
  if (!ReadFile(file.get(), bytes.data(), DWORD(count), &got, nullptr)) got = 0;
  bytes.resize(got);
  return bytes;
}

bool HasElfMagic(const std::vector<std::uint8_t>& bytes) {
  return bytes.size() >= 4 && bytes[0] == 0x7F && bytes[1] == 'E' && bytes[2] == 'L' && bytes[3] == 'F';
}

// ELF32 file header: its size and the fields this loader reads.
constexpr std::size_t kElfDataEncoding = 5;          // EI_DATA
constexpr std::uint8_t kElfLittleEndian = 1;         // ELFDATA2LSB
constexpr std::size_t kElfHeaderSize = 52;
constexpr std::size_t kElfFileType = 16;             // e_type
constexpr std::uint16_t kElfRelocatable = 1;         // ET_REL: an object file
constexpr std::size_t kElfProgramHeaderOffset = 28;  // e_phoff
constexpr std::size_t kElfSectionHeaderOffset = 32;  // e_shoff
constexpr std::size_t kElfProgramEntrySize = 42;     // e_phentsize
constexpr std::size_t kElfProgramCount = 44;         // e_phnum
constexpr std::size_t kElfSectionEntrySize = 46;     // e_shentsize
constexpr std::size_t kElfSectionCount = 48;         // e_shnum
constexpr std::size_t kElfNameSectionIndex = 50;     // e_shstrndx

// A program header: the fields read of it (p_type, p_offset, p_vaddr,
// p_paddr, p_filesz), and the type of a loadable segment.
constexpr std::size_t kElfProgramHeaderSize = 32;
constexpr std::uint32_t kElfSegmentLoad = 1;

// The longest name prefix a reported section is recognised by (".rodata").
constexpr std::size_t kReportedPrefixLength = 7;

// A line of nothing but white space (an editor's or a tool's trailing line)
// holds no record and is no error.
bool IsBlankLine(std::wstring_view line) {
  return std::all_of(line.begin(), line.end(), [](wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\v' || c == L'\f' || c == L'\r' || c == L'\n';
  });
}

// One region of an Intel HEX file: 64 KB and the longest record past its end.
constexpr std::size_t kHexRegionCells = 65536 + 512;
constexpr std::uint32_t kNoLowOffset = std::numeric_limits<std::int32_t>::max();

// The bytes a file's records or sections gave so far, as runs apart from
// each other by address (they may come in any order): a file may give one
// byte twice, but never two values for it (one would be lost under the other,
// and a verify reads the file alike).
class TGivenBytes {
public:
  // The Count bytes from Address (ByteAt(k) the k-th) added; the first
  // address given another value before answered instead, nothing added.
  template <class ByteAt>
  std::optional<std::uint64_t> Add(std::uint64_t address, std::uint64_t count, ByteAt&& byteAt) {
    std::uint64_t start = address, stop = address + count;
    auto at = FRuns.upper_bound(address);
    if (at != FRuns.begin() && std::prev(at)->first + std::prev(at)->second.size() >= address) --at;
    const auto joined = at;
    for (; at != FRuns.end() && at->first <= stop; ++at) {
      const std::uint64_t from = std::max(address, at->first), to = std::min(stop, at->first + at->second.size());
      for (std::uint64_t a = from; a < to; ++a)
        if (byteAt(a - address) != at->second[std::size_t(a - at->first)]) return a;
      start = std::min(start, at->first);
      stop = std::max<std::uint64_t>(stop, at->first + at->second.size());
    }
    // The run and those it meets become one.
    std::vector<std::uint8_t> bytes(std::size_t(stop - start));
    for (auto k = joined; k != at; ++k)
      std::copy(k->second.begin(), k->second.end(), bytes.begin() + std::ptrdiff_t(k->first - start));
    for (std::uint64_t k = 0; k < count; ++k) bytes[std::size_t(address - start + k)] = byteAt(k);
    FRuns.erase(joined, at);
    FRuns.emplace(start, std::move(bytes));
    return std::nullopt;
  }

private:
  std::map<std::uint64_t, std::vector<std::uint8_t>> FRuns;
};

}  // namespace

// ---- Intel HEX

bool THexRecord::Import_FromHex(std::wstring_view line) {
  if (line.size() <= 8 || line[0] != L':') return false;
  auto field = [&](std::size_t at, std::size_t width) { return ParseLeadingHex(line.substr(at, width)); };
  // Every character of a field is a digit: a field cut short at another
  // character reads as another value whose line can still sum right (an
  // offset "0100" damaged to "01?0" reads 0x01, and its bytes would go there).
  auto digits = [&](std::size_t from, std::size_t to) {
    return std::all_of(line.begin() + std::ptrdiff_t(from), line.begin() + std::ptrdiff_t(to), [](wchar_t c) {
      return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F') || (c >= L'a' && c <= L'f');
    });
  };
  BytesInLine = std::uint8_t(field(1, 2));
  StartAddress = std::uint16_t(field(3, 4));
  HexLineKind = THexLineKind(field(7, 2));
  if (line.size() < 11 + 2 * std::size_t(BytesInLine)) return false;
  if (!digits(1, 11 + 2 * std::size_t(BytesInLine))) return false;
  unsigned sum = BytesInLine + (StartAddress >> 8) + (StartAddress & 0xFF) + HexLineKind;
  for (unsigned k = 0; k < BytesInLine; ++k) {
    DataBytes[k] = std::uint8_t(field(9 + 2 * k, 2));
    sum += DataBytes[k];
  }
  const std::size_t checksumAt = 9 + 2 * std::size_t(BytesInLine);
  sum += field(checksumAt, 2) & 0xFF;
  CheckSum = std::uint8_t(sum);
  // A line holds one record: text after its checksum (a second record run
  // into it when a line break was lost) would be dropped without a word.
  return CheckSum == 0 && IsBlankLine(line.substr(checksumAt + 2));
}

THexLoader::THexLoader(const WideString& fileName, TBytesLoaded callBack, int bytesPerInstruction)
    : HexFileName(fileName), BytesPerInstruction(bytesPerInstruction), CallBack(std::move(callBack)) {}

bool THexLoader::LoadHexFile() {
  ErrorCount = 0;
  InstructionCount = 0;
  if (!FileExists(HexFileName)) {
    ShowErrorMessage(L"File " + HexFileName + L" Not Found");
    return false;
  }
  // The text is walked twice and never split into a list: a file of short
  // lines costs no more than its text.
  TextBuffer = LoadTextFile(HexFileName);
  THexRecord record;
  // The offsets the data records span in any region: the region buffer holds
  // these cells only (a small program's few dozen bytes, not 64 KB of zeros).
  std::size_t first = kHexRegionCells, end = 0, lineNumber = 0;
  bool ended = false;
  ForEachTextLine(TextBuffer, [&](std::wstring_view line) {
    ++lineNumber;
    if (IsBlankLine(line)) return;
    if (!record.Import_FromHex(line)) {
      if (ErrorCount++ == 0) ShowErrorMessage(L"Hex File Error : Line " + std::to_wstring(lineNumber));
    } else if (record.HexLineKind == eHexLine_Data) {
      first = std::min<std::size_t>(first, record.StartAddress);
      end = std::max<std::size_t>(end, std::size_t(record.StartAddress) + record.BytesInLine);
    } else if (record.HexLineKind == eHexLine_End) {
      ended = true;
    }
  });
  // A file cut short (a copy or download that did not finish) must not be
  // programmed as if it were whole: its end-of-file record is what says so.
  if (ErrorCount == 0 && !ended) {
    ShowErrorMessage(L"Hex File Error : End Of File Record Missing");
    ErrorCount = 1;
  }
  if (ErrorCount != 0) return false;

  // Every line is valid: walk them again, one address region at a time,
  // first to see that no two records give one byte different values (a
  // file whose address record was lost lays its next region over the one
  // before), then to report the runs of bytes.
  std::optional<std::uint64_t> clash;
  {
    // A region may come back under a later address record.
    TGivenBytes given;
    WalkRegions(first, end, [&](std::uint64_t address, std::size_t count, const std::uint32_t* cells) {
      if (!clash) clash = given.Add(address, count, [cells](std::uint64_t k) { return std::uint8_t(cells[k]); });
    }, &clash);
  }
  if (clash) {
    ShowErrorMessage(L"Hex File Error : Two records give the byte at " + FormatHex0x(std::int64_t(*clash), 8) +
                     L" different values");
    ErrorCount = 1;
    return false;
  }
  WalkRegions(first, end, [this](std::uint64_t address, std::size_t count, const std::uint32_t* cells) {
    if (CallBack) CallHandler(CallBack, address, count, cells);
  }, nullptr);
  return true;
}

void THexLoader::WalkRegions(std::size_t first, std::size_t end, const TRunSink& run,
                             std::optional<std::uint64_t>* clash) {
  // Cell K of the buffer is offset First + K of the region; Named[K] tells
  // whether a record gave it.
  std::vector<std::uint32_t> region(end > first ? end - first : 0, 0);
  std::vector<bool> named(region.size(), false);
  std::uint32_t low = kNoLowOffset, base = 0;
  InstructionCount = 0;
  THexRecord record;
  ForEachTextLine(TextBuffer, [&](std::wstring_view line) {
    if (IsBlankLine(line)) return;
    record.Import_FromHex(line);
    if (record.HexLineKind == eHexLine_Data) {
      const std::size_t at = record.StartAddress - first;
      if (clash && !*clash)
        for (std::size_t k = 0; k < record.BytesInLine; ++k)
          if (named[at + k] && region[at + k] != record.DataBytes[k]) {
            *clash = std::uint64_t(base) + record.StartAddress + k;
            break;
          }
      std::copy_n(record.DataBytes.begin(), record.BytesInLine, region.begin() + at);
      std::fill_n(named.begin() + at, record.BytesInLine, true);
      InstructionCount = std::max<std::uint32_t>(InstructionCount, record.StartAddress + record.BytesInLine);
      low = std::min<std::uint32_t>(low, record.StartAddress);
    } else if (record.HexLineKind == eHexLine_ExtendedLinearAddress ||
               record.HexLineKind == eHexLine_ExtendedSegmentAddress) {
      if (InstructionCount != 0) ReportRegion(region, named, first, base, low, run);
      InstructionCount = 0;
      low = kNoLowOffset;
      // A short record gives zero for a missing byte.
      const std::uint32_t high = record.BytesInLine > 0 ? record.DataBytes[0] : 0;
      const std::uint32_t next = record.BytesInLine > 1 ? record.DataBytes[1] : 0;
      // A segment is a paragraph number: its records lie at 16 times it, not
      // over the bytes of the segment before.
      base = record.HexLineKind == eHexLine_ExtendedLinearAddress ? high << 24 | next << 16 : (high << 8 | next) << 4;
    }
    // End and start records are passed over: they name no byte.
  });
  if (InstructionCount != 0) ReportRegion(region, named, first, base, low, run);
}

void THexLoader::ReportRegion(std::vector<std::uint32_t>& region, std::vector<bool>& named, std::size_t first,
                              std::uint32_t base, std::uint32_t low, const TRunSink& run) {
  // Only empty data records leave a region without bytes: nothing to report
  // and nothing written to clear.
  if (InstructionCount <= low) return;
  // Each run of bytes the records name is a chunk of its own: a gap between
  // records is no byte of the program, and must not reach flash as zeros.
  const std::size_t stop = InstructionCount - first;
  for (std::size_t at = low - first; at < stop;) {
    if (!named[at]) {
      ++at;
      continue;
    }
    std::size_t runEnd = at;
    while (runEnd < stop && named[runEnd]) ++runEnd;
    run(std::uint64_t(base) + first + at, runEnd - at, region.data() + at);
    at = runEnd;
  }
  std::fill(region.begin() + (low - first), region.begin() + std::ptrdiff_t(stop), 0);
  std::fill(named.begin() + (low - first), named.begin() + std::ptrdiff_t(stop), false);
}

// ---- ELF32

TSection::TSection(TElfFile& file, const TELF32_SectionHeader& header, std::span<const std::uint8_t> data)
    : Header(header), DataBuffer(data), ElfFile(&file), LoadAddress(header.VirtualAddress) {}

std::uint8_t TSection::GetByte(std::uint64_t i) const {
  return i < Header.SectionSize && i < DataBuffer.size() ? DataBuffer[std::size_t(i)] : 0;
}

WideString TSection::GetName(std::size_t MaxLength) const {
  const TSection* table = ElfFile->StrTab();
  WideString name;
  if (!table) return name;
  for (std::uint64_t at = Header.SectionName; at < table->Size() && name.size() < MaxLength; ++at) {
    const std::uint8_t c = table->GetByte(at);
    if (c == 0) break;
    name += wchar_t(c);
  }
  return name;
}

bool TSection::ShouldDownload() const {
  return Header.SectionSize != 0 && (Header.SectionType & 0x9) != 0 && (Header.SectionFlags & kElfSectionFlag_Alloc);
}

TElfFile::TElfFile(const WideString& fileName, TBytesLoaded callBack)
    : FFileName(fileName), FCallBack(std::move(callBack)) {}

std::uint16_t TElfFile::Field16(std::size_t at) const {
  const std::uint8_t* p = &FStream[at];
  return FLittleEndian ? std::uint16_t(p[1] << 8 | p[0]) : std::uint16_t(p[0] << 8 | p[1]);
}

std::uint32_t TElfFile::Field32(std::size_t at) const {
  const std::uint32_t high = Field16(at + (FLittleEndian ? 2 : 0)), low = Field16(at + (FLittleEndian ? 0 : 2));
  return high << 16 | low;
}

bool TElfFile::Invalid() {
  ShowErrorMessage(ExtractFileName(FFileName) + L" is not an valid ELF file");
  return false;
}

bool TElfFile::IsReported(const TSection& section) const {
  // What a chip's toolchain writes: every allocated section that holds bytes
  // in the file (vector table, code, constants, initial values of data).
  if (FLittleEndian)
    return (section.Header.SectionFlags & kElfSectionFlag_Alloc) && section.Size() != 0 &&
           section.Header.SectionType != 0 && section.Header.SectionType != kElfSectionType_NoBits;
  if (!section.ShouldDownload()) return false;
  // The prefixes are all a name is read for: a name runs to the end of its
  // table, and every section may name the same long one.
  const WideString name = section.GetName(kReportedPrefixLength);
  return name.starts_with(L".text") || name.starts_with(L".rodata");
}

bool TElfFile::Holds(const TSection& section) const {
  return section.Header.SectionType == kElfSectionType_NoBits ||
         std::uint64_t(section.FileOffset()) + section.Size() <= FStream.size();
}

bool TElfFile::Load() {
  FSections.clear();
  FStrTab = nullptr;
  if (!FileExists(FFileName)) return false;
  const int readErrors = ReadWholeFile(FFileName, FStream);
  if (!HasElfMagic(FStream)) {
    ShowErrorMessage(ExtractFileName(FFileName) + L" is not an ELF file");
    return false;
  }
  if (readErrors != 0 || FStream.size() < kElfHeaderSize) return Invalid();
  FLittleEndian = FStream[kElfDataEncoding] == kElfLittleEndian;
  // An object file's sections all start at 0 and its code is not linked:
  // laid over each other they would be no program.
  if (Field16(kElfFileType) == kElfRelocatable) {
    ShowErrorMessage(ExtractFileName(FFileName) + L" is an object file, not a linked program");
    return false;
  }
  const std::uint64_t tableOffset = Field32(kElfSectionHeaderOffset);
  const std::uint64_t entrySize = Field16(kElfSectionEntrySize);
  const unsigned count = Field16(kElfSectionCount);
  const unsigned nameSection = Field16(kElfNameSectionIndex);
  if (count != 0) {
    // Headers closer than a header's size overlap: no linker writes them, and
    // they would let a small file claim any number of sections.
    if (entrySize < sizeof(TELF32_SectionHeader)) return Invalid();
    if (tableOffset + (count - 1) * entrySize + sizeof(TELF32_SectionHeader) > FStream.size()) return Invalid();
  }
  // A little-endian file's loadable segments say where its sections' bytes
  // are stored (their load addresses), which may not be where they run.
  struct TSegment {
    std::uint64_t Offset, FileSize;
    std::uint32_t PhysicalAddress;
  };
  std::vector<TSegment> segments;
  if (FLittleEndian) {
    const std::uint64_t programOffset = Field32(kElfProgramHeaderOffset);
    const std::uint64_t programEntrySize = Field16(kElfProgramEntrySize);
    const unsigned programCount = Field16(kElfProgramCount);
    if (programCount != 0) {
      if (programEntrySize < kElfProgramHeaderSize) return Invalid();
      if (programOffset + (programCount - 1) * programEntrySize + kElfProgramHeaderSize > FStream.size())
        return Invalid();
    }
    // A segment without file bytes (a RAM area such as .bss) stores no
    // section: its offset may be any, the same as the segment before it.
    for (unsigned i = 0; i < programCount; ++i) {
      const std::size_t at = std::size_t(programOffset + i * programEntrySize);
      if (Field32(at) == kElfSegmentLoad && Field32(at + 16) != 0)
        segments.push_back({Field32(at + 4), Field32(at + 16), Field32(at + 12)});
    }
    // Looked up by file offset: each section finds its segment in log time.
    std::stable_sort(segments.begin(), segments.end(), [](const TSegment& a, const TSegment& b) { return a.Offset < b.Offset; });
  }
  try {
    FSections.reserve(count);
    const std::span<const std::uint8_t> image(FStream);
    for (unsigned i = 0; i < count; ++i) {
      const std::size_t at = std::size_t(tableOffset + i * entrySize);
      std::uint32_t fields[10];
      for (unsigned k = 0; k < 10; ++k) fields[k] = Field32(at + 4 * k);
      TELF32_SectionHeader header;
      static_assert(sizeof fields == sizeof header);
      std::memcpy(&header, fields, sizeof header);
      // The section's bytes stay in the image: a view, as far as the file holds them.
      std::span<const std::uint8_t> data;
      if (header.SectionType != kElfSectionType_NoBits && header.FileOffset < image.size())
        data = image.subspan(header.FileOffset,
                             std::size_t(std::min<std::uint64_t>(header.SectionSize, image.size() - header.FileOffset)));
      FSections.push_back(std::make_unique<TSection>(*this, header, data));
      // A section whose bytes a loadable segment holds is stored at that
      // segment's physical address, as far into it as it lies in the file.
      // One that a segment holds only in part is stored only in part.
      const auto after = std::upper_bound(segments.begin(), segments.end(), std::uint64_t(header.FileOffset),
                                          [](std::uint64_t offset, const TSegment& s) { return offset < s.Offset; });
      if (header.SectionType != kElfSectionType_NoBits) {
        const std::uint64_t start = header.FileOffset, end = start + header.SectionSize;
        const TSegment* holder = after != segments.begin() ? &*std::prev(after) : nullptr;
        if (holder && end <= holder->Offset + holder->FileSize)
          FSections.back()->LoadAddress = holder->PhysicalAddress + (start - holder->Offset);
        else
          FSections.back()->StoredInPart = (holder && start < holder->Offset + holder->FileSize) ||
                                           (after != segments.end() && after->Offset < end);
      }
    }
    // Linkers put .strtab before .shstrtab: the table the header names, when
    // it is one, gives the section names; else the first string table.
    if (nameSection < FSections.size() && FSections[nameSection]->Header.SectionType == kElfSectionType_StringTable)
      FStrTab = FSections[nameSection].get();
    else
      for (const auto& section : FSections)
        if (section->Header.SectionType == kElfSectionType_StringTable) {
          FStrTab = section.get();
          break;
        }
    // A name table cut by the end of the file would rename sections, and drop
    // them from what is reported, without a word.
    if (FStrTab && !Holds(*FStrTab)) return Invalid();
    std::stable_sort(FSections.begin(), FSections.end(), [this](const auto& a, const auto& b) {
      return ReportedAddress(*a) < ReportedAddress(*b);
    });
    // What is reported comes whole from the file, fits the target's address
    // space, and is no larger than the file: sections of a file share no
    // bytes, so headers claiming more are damaged (and would cost memory as
    // the square of the file).
    std::uint64_t reported = 0;
    // Two sections may meet, but never give one byte two values.
    TGivenBytes given;
    for (const auto& section : FSections) {
      if (!IsReported(*section)) continue;
      reported += section->Size();
      const std::uint64_t start = ReportedAddress(*section), end = start + section->Size();
      if (!Holds(*section) || section->StoredInPart || end > (1ull << 32) || reported > FStream.size())
        return Invalid();
      const auto clash = given.Add(start, section->Size(), [&](std::uint64_t k) { return section->GetByte(k); });
      if (clash) {
        ShowErrorMessage(L"Elf File Error : Two sections give the byte at " + FormatHex0x(std::int64_t(*clash), 8) +
                         L" different values");
        return false;
      }
    }
  } catch (...) {
    Invalid();
    throw;
  }
  return true;
}

void TElfFile::NotifySections() {
  if (!FCallBack) return;
  std::vector<std::uint32_t> cells;
  for (const auto& section : FSections) {
    if (!IsReported(*section)) continue;
    cells.assign(section->ByteCount(), 0);
    for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = section->GetByte(i);
    CallHandler(FCallBack, ReportedAddress(*section), section->ByteCount(), cells.data());
  }
}

void TElfFile::ConvertToInstructionBuffer(std::span<std::uint32_t> buffer, std::uint32_t& count) const {
  for (const auto& section : FSections) {
    // One character past ".text" tells a longer name from it.
    if (!section->ShouldDownload() || !SameTextIgnoringCase(section->GetName(6), L".text")) continue;
    const std::uint64_t start = section->VirtualAddress();
    const std::uint64_t end = start + section->ByteCount();
    for (std::uint64_t a = start; a < std::min<std::uint64_t>(end, buffer.size()); ++a)
      buffer[std::size_t(a)] = section->GetByte(a - start);
    if (end > count) count = std::uint32_t(std::min<std::uint64_t>(end, 0xFFFFFFFF));
  }
}

// ---- Raw binary and the choice of format

namespace {

// The bytes of a file's start that tell its format: the longest Intel HEX
// line (255 data bytes) and its line break twice over (UTF-16 text), with
// room for the byte-order mark and the empty lines an editor may put first.
constexpr std::size_t kTextHeadBytes = 4096;

// The first line of the file's text that holds more than white space, as far
// as it lies in its first kTextHeadBytes (its line break cut). The text is
// read as the Intel HEX reader reads it: after a UTF-8 byte-order mark, or as
// UTF-16 by its mark; a character past ASCII becomes one no record holds.
std::string FirstTextLine(const std::vector<std::uint8_t>& bytes) {
  const std::size_t size = std::min(bytes.size(), kTextHeadBytes);
  std::string text;
  if (size >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))) {
    const bool highFirst = bytes[0] == 0xFE;
    for (std::size_t k = 2; k + 1 < size; k += 2) {
      const unsigned c = highFirst ? unsigned(bytes[k]) << 8 | bytes[k + 1] : unsigned(bytes[k + 1]) << 8 | bytes[k];
      text += c < 0x80 ? char(c) : '\x7F';
    }
  } else {
    const std::size_t skip = size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF ? 3 : 0;
    text.assign(bytes.begin() + std::ptrdiff_t(skip), bytes.begin() + std::ptrdiff_t(size));
  }
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find_first_of("\r\n", start), text.size());
    const std::string line = text.substr(start, end - start);
    if (!std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }))
      return line;
    start = end + 1;
  }
  return {};
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A line of Intel HEX text: a record with its checksum right.
bool IsHexRecordLine(std::string_view line) {
  THexRecord record;
  return line.size() > 8 && line.size() <= 600 && record.Import_FromHex(std::wstring(line.begin(), line.end()));
}

// The file starts with a Motorola S-record: "S", its type digit, then byte
// count, address, data and a checksum that sums right, all in hex digits.
bool StartsWithSRecord(const std::vector<std::uint8_t>& head) {
  const std::string line = FirstTextLine(head);
  if (line.size() < 10 || line.size() % 2 != 0 || line[0] != 'S' || line[1] < '0' || line[1] > '9') return false;
  unsigned sum = 0;
  std::vector<unsigned> bytes;
  for (std::size_t k = 2; k < line.size(); k += 2) {
    const int high = HexDigit(line[k]), low = HexDigit(line[k + 1]);
    if (high < 0 || low < 0) return false;
    bytes.push_back(unsigned(high << 4 | low));
  }
  if (bytes[0] + 1 != bytes.size()) return false;
  for (std::size_t k = 0; k + 1 < bytes.size(); ++k) sum += bytes[k];
  return ((~sum) & 0xFF) == bytes.back();
}

bool ReportBinary(const WideString& path, const std::vector<std::uint8_t>& bytes, int errors,
                  const TBytesLoaded& callBack) {
  if (errors != 0) {
    ShowErrorMessage(L"Errors Found When Loading Bin File: " + ExtractFileName(path) + L"\r\r" +
                     L"    Number of Errors: " + std::to_wstring(errors));
    return false;
  }
  const std::vector<std::uint32_t> cells(bytes.begin(), bytes.end());
  if (callBack) callBack(0, cells.size(), cells.data());
  return true;
}

}  // namespace

bool LoadBinaryFile(const WideString& AFileFullPath, const TBytesLoaded& ACallBack) {
  if (!FileExists(AFileFullPath)) return false;
  std::vector<std::uint8_t> bytes;
  const int errors = ReadWholeFile(AFileFullPath, bytes);
  // Motorola S-record text is no image: its characters would be programmed.
  if (StartsWithSRecord(bytes)) {
    ShowErrorMessage(L"The file " + ExtractFileName(AFileFullPath) +
                     L" holds S-records, which are not read: convert it to Intel HEX, ELF or a binary image.");
    return false;
  }
  return ReportBinary(AFileFullPath, bytes, errors, ACallBack);
}

bool LoadHexProgramFile(const WideString& AFileFullPath, const TBytesLoaded& ACallBack) {
  THexLoader loader(AFileFullPath, ACallBack, 1);
  if (loader.LoadHexFile()) return true;
  ShowErrorMessage(L"Errors Found When Loading Hex File: " + ExtractFileName(AFileFullPath) + L"\r\r" +
                   L"     Lines With Errors: " + std::to_wstring(loader.ErrorCount));
  return false;
}

bool LoadElfProgramFile(const WideString& AFileFullPath, const TBytesLoaded& ACallBack) {
  TElfFile elf(AFileFullPath, ACallBack);
  if (!elf.Load()) {
    ShowErrorMessage(L"Errors Found When Loading Elf File: " + ExtractFileName(AFileFullPath) + L"\r\r");
    return false;
  }
  elf.NotifySections();
  return true;
}

namespace {

constexpr TProgramFileFormat kProgramFileFormats[] = {
    {L"Intel HEX", &LoadHexProgramFile},
    {L"ELF32", &LoadElfProgramFile},
    {L"raw binary", &LoadBinaryFile},
};

}  // namespace

std::span<const TProgramFileFormat> ProgramFileFormats() { return kProgramFileFormats; }

const TProgramFileFormat& ProgramFileFormatOf(const WideString& AFileFullPath) {
  const WideString extension = ExtractFileExt(AFileFullPath);
  if (SameTextIgnoringCase(extension, L".Hex")) return kProgramFileFormats[0];
  const std::vector<std::uint8_t> head = ReadFileHead(AFileFullPath, kTextHeadBytes);
  // A file named as ELF whose header is damaged is refused as ELF: read as
  // raw bytes it would be programmed over the flash.
  if (HasElfMagic(head) || SameTextIgnoringCase(extension, L".elf")) return kProgramFileFormats[1];
  // Intel HEX text under another name (".ihx", ".ihex", ".a90", or text an
  // editor saved as ".txt"): its characters programmed as bytes would be no program.
  return IsHexRecordLine(FirstTextLine(head)) ? kProgramFileFormats[0] : kProgramFileFormats[2];
}

bool LoadProgramFile(const WideString& AFileFullPath, const TBytesLoaded& ACallBack) {
  return ProgramFileFormatOf(AFileFullPath).Load(AFileFullPath, ACallBack);
}

}  // namespace tvk
