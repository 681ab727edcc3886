// Every program-file format the loader reads, straight and through the
// data-chunk image's collecting helper, against damaged files whose headers
// claim huge sizes, counts, offsets and entry sizes, and against every cut of
// a small sound file: the memory held and the work done stay within a small
// multiple of the file, a damaged file fails with its error, and nothing is
// held afterwards. The formats come from the loader's own table: a format
// without rows here fails the test.
#include "ImageTestSupport.h"

#include "Dialogs.h"
#include "Tovik.Classes.DataChunkImage.h"
#include "support/HeapCount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <functional>
#include <stdexcept>

using namespace tvk;
namespace images_test {
using testsupport::TestFolder;
using testsupport::THeapWatch;
using testsupport::THeapWatchPause;

namespace {

// Bytes a load may hold at once: per byte of the file, per cell it reports
// (a collected image's cells, and their copy while the buffer grows), and a
// fixed part (an Intel HEX region's buffer of 64 KB and 512 cells among it).
constexpr std::int64_t kHeldPerFileByte = 8, kHeldPerCell = 16, kHeldFixed = 768 * 1024;
// Bytes a load may allocate in all: each byte held a few times over.
constexpr std::int64_t kAllocatedPerFileByte = 24, kAllocatedPerCell = 24, kAllocatedFixed = 2 * 1024 * 1024;
// Allocations a load may make: a few per chunk it reports, one per 8 bytes of
// the file, and a fixed part; a load that runs away (a loop over damaged
// data, a copy of the rest of the file per record) makes far more.
constexpr std::int64_t kAllocationsPerChunk = 8, kFileBytesPerAllocation = 8, kAllocationsFixed = 4096;

// The message dialogs a load shows, recorded outside the heap watch.
class QuietDialogs {
public:
  QuietDialogs() : FPrevious(SetDialogHandler(&Record)) { Texts().clear(); }
  ~QuietDialogs() {
    SetDialogHandler(FPrevious);
    Texts().clear();
    Texts().shrink_to_fit();
  }
  static std::vector<std::wstring>& Texts() {
    static std::vector<std::wstring> texts;
    return texts;
  }

private:
  static int Record(HWND, const std::wstring& text, const std::wstring&, UINT) {
    const THeapWatchPause outside;
    Texts().push_back(text);
    return IDOK;
  }
  TDialogHandler FPrevious;
};

// What one load did.
struct Outcome {
  bool Loaded = false;
  std::uint64_t Cells = 0;  // reported or collected
  std::size_t Chunks = 0;
  std::size_t Dialogs = 0;
  std::int64_t PeakHeld = 0, HeldAfter = 0;
  std::uint64_t Allocated = 0;
  std::size_t Allocations = 0;
};

// A format's loader straight, with a sink that only counts, or through the
// helper that collects a file into one image.
Outcome Load(const TProgramFileFormat& format, bool collected, const std::wstring& path) {
  Outcome outcome;
  TBytesLoaded sink = [&](std::uint64_t, std::uint64_t size, const std::uint32_t*) {
    ++outcome.Chunks;
    outcome.Cells += size;
  };
  const std::size_t shown = QuietDialogs::Texts().size();
  {
    THeapWatch watch;
    try {
      if (collected) {
        TLoadFileCallBackHelper helper(format.Load);
        outcome.Loaded = helper.ProcessFile(path);
        outcome.Cells = helper.GetBuffer().Length();
      } else {
        outcome.Loaded = format.Load(path, sink);
      }
    } catch (...) {
      ADD_FAILURE() << "a damaged file raised";
    }
    outcome.PeakHeld = watch.PeakHeldBytes();
    outcome.HeldAfter = watch.HeldBytes();
    outcome.Allocated = watch.AllocatedBytes();
    outcome.Allocations = watch.Allocations();
  }
  outcome.Dialogs = QuietDialogs::Texts().size() - shown;
  return outcome;
}

// Every format the loader reads has a row: a format added without one fails.
template <class Row>
void ExpectEveryFormatIn(const std::vector<Row>& rows, const char* what) {
  for (const TProgramFileFormat& format : ProgramFileFormats())
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const Row& r) { return format.Name == r.Format; }))
        << "no " << what << " of the format " << std::string(format.Name.begin(), format.Name.end());
}

const TProgramFileFormat& FormatNamed(std::wstring_view name) {
  for (const TProgramFileFormat& format : ProgramFileFormats())
    if (format.Name == name) return format;
  throw std::runtime_error("no such format");
}

// ---- Damaged files

// Raw ELF32 pieces, big-endian: the file header with its section-table fields,
// and one section header.
std::string ElfHeader(std::uint32_t tableOffset, std::uint16_t entrySize, std::uint16_t count, std::uint16_t names) {
  std::string file = "\x7F" "ELF";
  file += "\x01\x02\x01";
  file.resize(16, '\0');
  ElfFileImage::Put16(file, 2);
  ElfFileImage::Put16(file, 40);
  ElfFileImage::Put32(file, 1);
  ElfFileImage::Put32(file, 0);
  ElfFileImage::Put32(file, 0);
  ElfFileImage::Put32(file, tableOffset);
  ElfFileImage::Put32(file, 0);
  ElfFileImage::Put16(file, 52);
  ElfFileImage::Put16(file, 32);
  ElfFileImage::Put16(file, 0);
  ElfFileImage::Put16(file, entrySize);
  ElfFileImage::Put16(file, count);
  ElfFileImage::Put16(file, names);
  return file;
}
struct RawSection {
  std::uint32_t Name, Type, Flags, Address, Offset, Size;
};
std::string SectionHeader(const RawSection& s) {
  std::string out;
  for (std::uint32_t f : {s.Name, s.Type, s.Flags, s.Address, s.Offset, s.Size, 0u, 0u, 4u, 0u})
    ElfFileImage::Put32(out, f);
  return out;
}
constexpr std::uint32_t kText = 1;  // ".text" in the names "\0.text\0"
constexpr std::uint32_t kAlloc = 2, kProgBits = 1, kNoBits = 8, kStrings = 3;

// Section headers right after the file header, then Tail; section 0 is the
// names "\0.text\0" placed at the end of Tail.
std::string ElfWith(std::vector<RawSection> sections, std::string tail = {}) {
  const std::uint32_t count = std::uint32_t(sections.size()) + 1;
  const std::uint32_t namesAt = 52 + 40 * count + std::uint32_t(tail.size());
  std::string file = ElfHeader(52, 40, std::uint16_t(count), 0);
  file += SectionHeader({0, kStrings, 0, 0, namesAt, 7});
  for (const RawSection& s : sections) file += SectionHeader(s);
  return file + tail + std::string("\0.text\0", 7);
}

std::string HeadersOverTheWholeFile() {
  constexpr std::uint32_t n = 1600;
  const std::uint32_t size = 52 + 40 * (n + 1) + 7;
  std::vector<RawSection> sections;
  for (std::uint32_t i = 0; i < n; ++i) sections.push_back({kText, kProgBits, kAlloc, i << 16, 0, size});
  return ElfWith(sections);
}

// Count headers Entry bytes apart over one whole header and the bytes after it.
std::string HeadersCloserThanAHeader(std::uint16_t entrySize, std::uint16_t count) {
  constexpr std::uint32_t size = 16 * 1024;
  std::string file = ElfHeader(52, entrySize, count, 0) + SectionHeader({0, kProgBits, 0, 0, 0, size});
  file.resize(size, '\x55');
  return file;
}

std::string NamesRunningToTheEnd() {
  constexpr std::uint32_t n = 6000, table = 64 * 1024;
  const std::uint32_t tableAt = 52 + 40 * (n + 1);
  std::string file = ElfHeader(52, 40, n + 1, 0) + SectionHeader({0, kStrings, 0, 0, tableAt, table});
  for (std::uint32_t i = 0; i < n; ++i) file += SectionHeader({0, kProgBits, kAlloc, 4 * i, 52, 4});
  return file + std::string(table, 'x');
}

std::string HexRegionsSpanningTheirOffsets(unsigned regions) {
  std::string text;
  for (unsigned r = 0; r < regions; ++r)
    text += HexLinear(0x0800 + r) + HexData(0x0000, {std::uint8_t(r)}) + HexData(0xFFFF, {std::uint8_t(~r)});
  return text + HexEnd();
}

// The loader's region buffer at its longest while the file reports few
// bytes: it spans the offsets of every region's records, here a byte at the
// start of one region and the longest record at the end of another (64 KB
// and 255 cells past it), which the fixed part of the bound must hold.
std::string HexRegionBufferAtItsLongest() {
  return HexLinear(0x0800) + HexData(0x0000, {0x11}) + HexLinear(0x0801) + HexData(0xFFFF, Bytes(0x22, 255)) +
         HexEnd();
}

std::string HexLineWithALongTail(char tail) {
  std::string line = HexData(0, Bytes(1, 16));
  line.pop_back();
  return line + std::string(256 * 1024, tail) + "\n" + HexEnd();
}

std::string HexCountsPastTheirLines() {
  std::string text;
  for (int k = 0; k < 4096; ++k) text += ":FF00000001020304\n";
  return text + HexEnd();
}

struct Damaged {
  const wchar_t* Format;
  const char* What;
  const wchar_t* Name;
  std::function<std::string()> Bytes;
  bool Loads;
};

std::vector<Damaged> DamagedFiles() {
  return {
      {L"ELF32", "1,600 section headers each naming the whole file as .text", L"damaged.elf", HeadersOverTheWholeFile,
       false},
      {L"ELF32", "a section-header entry size of 0 and 8,000 sections", L"damaged.elf",
       [] { return HeadersCloserThanAHeader(0, 8000); }, false},
      {L"ELF32", "400 section headers overlapping by one byte", L"damaged.elf",
       [] { return HeadersCloserThanAHeader(39, 400); }, false},
      {L"ELF32", "6,000 sections named from one name table without an end", L"damaged.elf", NamesRunningToTheEnd,
       true},
      {L"ELF32", "a no-bits .text of 64 MB", L"damaged.elf",
       [] { return ElfWith({{kText, kNoBits, kAlloc, 0x20000000, 0, 64u << 20}}); }, false},
      {L"ELF32", "a .text running 16 MB past the end of the file", L"damaged.elf",
       [] { return ElfWith({{kText, kProgBits, kAlloc, 0x08000000, 52, 16u << 20}}); }, false},
      {L"ELF32", "65,535 sections in a table past the end", L"damaged.elf",
       [] { return ElfHeader(0xFFFFFF00, 40, 0xFFFF, 0) + std::string(64, '\0'); }, false},
      {L"Intel HEX", "256 KB of blank lines", L"damaged.hex", [] { return std::string(256 * 1024, '\n'); }, false},
      {L"Intel HEX", "byte counts claiming more than their lines hold", L"damaged.hex", HexCountsPastTheirLines, false},
      {L"Intel HEX", "a line with 256 KB after its checksum", L"damaged.hex", [] { return HexLineWithALongTail('Z'); },
       false},
      {L"Intel HEX", "a line with 256 KB of blanks after its checksum", L"damaged.hex",
       [] { return HexLineWithALongTail(' '); }, true},
      {L"Intel HEX", "a byte at the start of one region, the longest record at the end of another", L"damaged.hex",
       HexRegionBufferAtItsLongest, true},
      {L"Intel HEX", "100 regions with data at both ends of their offsets", L"damaged.hex",
       [] { return HexRegionsSpanningTheirOffsets(100); }, true},
      {L"raw binary", "256 KB that start like an ELF file but are none", L"damaged.bin",
       [] { return "\x7F" "ELX" + std::string(256 * 1024, '\x7F'); }, true},
  };
}

class LoaderBounds : public ::testing::Test {
protected:
  void SetUp() override {
    // What the first error shown builds once and keeps is not the loaders'.
    LoadProgramFile(folder.Write(L"warm.hex", "junk\n"), nullptr);
    LoadProgramFile(folder.Write(L"warm.elf", "\x7F" "ELF"), nullptr);
  }
  TestFolder folder;
  QuietDialogs dialogs;
};

TEST_F(LoaderBounds, DamagedFilesCostNoMoreThanASmallMultipleOfThemselves) {
  const std::vector<Damaged> rows = DamagedFiles();
  ExpectEveryFormatIn(rows, "damaged file");

  for (const Damaged& row : rows) {
    const std::string bytes = row.Bytes();
    const std::wstring path = folder.Write(row.Name, bytes);
    ASSERT_EQ(std::wstring_view(row.Format), ProgramFileFormatOf(path).Name) << row.What;
    const std::int64_t size = std::int64_t(bytes.size());
    for (bool collected : {false, true}) {
      SCOPED_TRACE(testing::Message() << row.What << (collected ? ", collected" : "") << " (" << size << " bytes)");
      const Outcome o = Load(FormatNamed(row.Format), collected, path);
      EXPECT_EQ(row.Loads, o.Loaded);
      if (!o.Loaded) {
        EXPECT_LE(1u, o.Dialogs) << "a failure says so";
        EXPECT_EQ(0u, o.Chunks);
      } else if (row.Format != std::wstring_view(L"Intel HEX")) {
        // An Intel HEX region may leave gaps between its records; the other
        // formats hold every byte they report.
        EXPECT_LE(std::int64_t(o.Cells), size);
      }
      const std::int64_t cells = std::int64_t(o.Cells);
      EXPECT_LE(o.PeakHeld, kHeldPerFileByte * size + kHeldPerCell * cells + kHeldFixed);
      EXPECT_LE(std::int64_t(o.Allocated), kAllocatedPerFileByte * size + kAllocatedPerCell * cells + kAllocatedFixed);
      EXPECT_EQ(0, o.HeldAfter) << "held after the load";
      EXPECT_LE(std::int64_t(o.Allocations),
                kAllocationsPerChunk * std::int64_t(o.Chunks) + size / kFileBytesPerAllocation + kAllocationsFixed)
          << o.Chunks << " chunks";
    }
  }
}

// ---- Cuts of sound files

struct Sample {
  const wchar_t* Format;
  const wchar_t* Name;
  std::string Bytes;
};

std::vector<Sample> SoundSamples() {
  std::string hex = HexLinear(0x0800);
  for (unsigned k = 0; k < 3; ++k) hex += HexData(16 * k, Bytes(std::uint8_t(0x10 * k), 16));
  ElfFileImage elf;
  elf.Sections = {Section(".text", 0x08000000, Body(1, 24)), Section(".rodata", 0x08000100, Body('a', 8))};
  return {{L"Intel HEX", L"sample.hex", hex + HexEnd()},
          {L"ELF32", L"sample.elf", elf.Build()},
          {L"raw binary", L"sample.bin", Body(0x30, 64)}};
}

using Image = std::map<std::uint64_t, std::uint8_t>;

// Every cut of a sound file either fails with its error, holding nothing, or
// loads only what the whole file holds: a structured file never passes for
// a shorter image, a raw one gives the bytes it keeps.
TEST_F(LoaderBounds, EveryCutOfASoundFileFailsOrLoadsOnlyWhatItHolds) {
  const std::vector<Sample> samples = SoundSamples();
  ExpectEveryFormatIn(samples, "sample");

  for (const Sample& sample : samples) {
    // What the whole file gives, read as each format a cut may be taken for.
    std::map<std::wstring_view, Image> whole;
    const std::wstring full = folder.Write(sample.Name, sample.Bytes);
    for (const TProgramFileFormat& format : ProgramFileFormats()) {
      ChunkLog log;
      if (format.Load(full, log.Sink())) whole[format.Name] = log.Map();
    }
    ASSERT_TRUE(whole.contains(sample.Format));

    for (std::size_t length = 0; length < sample.Bytes.size(); ++length) {
      SCOPED_TRACE(testing::Message() << std::string(sample.Name, sample.Name + wcslen(sample.Name)) << " cut to "
                                      << length << " bytes");
      const std::wstring path = folder.Write(sample.Name, sample.Bytes.substr(0, length));
      const TProgramFileFormat& format = ProgramFileFormatOf(path);
      const std::size_t shown = QuietDialogs::Texts().size();
      ChunkLog log;
      bool loaded = false;
      std::int64_t heldAfter = 0;
      {
        const TBytesLoaded sink = log.Sink();
        THeapWatch watch;
        try {
          loaded = format.Load(path, [&](std::uint64_t a, std::uint64_t n, const std::uint32_t* cells) {
            const THeapWatchPause records;  // the chunks the log keeps
            sink(a, n, cells);
          });
        } catch (...) {
          ADD_FAILURE() << "a cut file raised";
        }
        heldAfter = watch.HeldBytes();
      }
      EXPECT_EQ(0, heldAfter);
      if (!loaded) {
        EXPECT_LT(shown, QuietDialogs::Texts().size()) << "a failure says so";
        EXPECT_TRUE(log.Chunks.empty());
        continue;
      }
      const Image image = log.Map();
      if (format.Name == std::wstring_view(L"raw binary")) {
        Image kept;
        for (std::size_t k = 0; k < length; ++k) kept[k] = std::uint8_t(sample.Bytes[k]);
        EXPECT_EQ(kept, image);
      } else {
        EXPECT_EQ(whole[format.Name], image) << "a cut file passed for a shorter image";
      }
    }
  }
}

}  // namespace

}  // namespace images_test
