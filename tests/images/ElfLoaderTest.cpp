// ELF32 and raw binary files through the program image loader: which
// sections are reported, where names come from, and what bad files give.
#include "ImageTestSupport.h"

#include <gtest/gtest.h>

using namespace tvk;
namespace images_test {
using testsupport::RecordedDialogs;
using testsupport::TestFolder;

namespace {

class ElfFiles : public ::testing::Test {
protected:
  bool Load(const std::string& bytes, const std::wstring& name = L"image.elf") {
    path = folder.Write(name, bytes);
    return LoadProgramFile(path, log.Sink());
  }
  std::vector<std::uint64_t> Addresses() const {
    std::vector<std::uint64_t> a;
    for (const Chunk& c : log.Chunks) a.push_back(c.Address);
    return a;
  }
  std::vector<std::wstring> InvalidTexts() const {
    return {L"image.elf is not an valid ELF file", L"Errors Found When Loading Elf File: image.elf\r\r"};
  }
  TestFolder folder;
  RecordedDialogs dialogs;
  ChunkLog log;
  std::wstring path;
};

TEST_F(ElfFiles, AllocatedCodeAndConstantSectionsAreReportedInAddressOrder) {
  ElfFileImage elf;
  elf.Sections = {
      Section(".rodata.str1.4", 0x300, Body('a', 8)),
      Section(".text.startup", 0x100, Body(1, 16)),
      Section(".data", 0x200, Body(2, 4)).WithFlags(3),
      Section(".TEXT", 0x400, Body(3, 4)),
      Section(".text.debug", 0x500, Body(4, 4)).WithFlags(0),  // not allocated
      Section(".text.empty", 0x600),                           // size 0
      Section(".text.zero", 0x700).WithType(8).WithSize(6),    // no bits
      Section(".text.note", 0x800, Body(5, 4)).WithType(6),    // neither bit 0 nor 3
  };
  ASSERT_TRUE(Load(elf.Build()));
  EXPECT_TRUE(dialogs.All().empty());
  ASSERT_EQ((std::vector<std::uint64_t>{0x100, 0x300, 0x700}), Addresses());
  EXPECT_EQ(Cells(Body(1, 16)), log.Chunks[0].Cells);
  EXPECT_EQ(Cells(Body('a', 8)), log.Chunks[1].Cells);
  EXPECT_EQ(std::vector<std::uint32_t>(6, 0), log.Chunks[2].Cells) << "a no-bits section reports its size in zeros";
}

// A little-endian Cortex-M program as its toolchain writes it: a vector
// table, code, constants, and the initial values of .data stored after the
// constants though .data runs in RAM; .bss holds no bytes in the file. Read
// by its data-encoding byte, every allocated section with bytes in the file
// is reported at its load address; the same program big-endian is read as
// it always was.
TEST_F(ElfFiles, ALittleEndianProgramReportsEverySectionItStoresAtItsLoadAddress) {
  const struct {
    bool LittleEndian;
    std::vector<Chunk> Chunks;
  } cases[] = {
      {true,
       {{0x08000000, Cells(Body(1, 16))},
        {0x08000010, Cells(Body(0x20, 32))},
        {0x08000030, Cells(Body('a', 8))},
        {0x08000038, Cells(Body(0x70, 12))}}},
      {false, {{0x08000010, Cells(Body(0x20, 32))}, {0x08000030, Cells(Body('a', 8))}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.LittleEndian ? "little-endian" : "big-endian");
    ElfFileImage elf;
    elf.LittleEndian = c.LittleEndian;
    elf.Sections = {
        Section(".isr_vector", 0x08000000, Body(1, 16)).LoadAt(0x08000000),
        Section(".text", 0x08000010, Body(0x20, 32)).LoadAt(0x08000010),
        Section(".rodata", 0x08000030, Body('a', 8)).LoadAt(0x08000030),
        Section(".data", 0x20000000, Body(0x70, 12)).WithFlags(3).LoadAt(0x08000038),
        Section(".bss", 0x2000000C).WithType(8).WithSize(64).WithFlags(3),
        Section(".comment", 0, Body('c', 5)).WithFlags(0x30),  // not allocated
    };
    log.Chunks.clear();
    ASSERT_TRUE(Load(elf.Build()));
    EXPECT_TRUE(dialogs.All().empty());
    ASSERT_EQ(c.Chunks.size(), log.Chunks.size());
    for (std::size_t k = 0; k < c.Chunks.size(); ++k) {
      EXPECT_EQ(c.Chunks[k].Address, log.Chunks[k].Address) << k;
      EXPECT_EQ(c.Chunks[k].Cells, log.Chunks[k].Cells) << k;
    }
  }
}

// The segment that stores a section's bytes is the one whose file bytes hold
// them all: a segment without file bytes (a RAM area) listed at the same
// offset stores nothing, and a section only partly inside the file bytes of
// a segment is damaged: it is refused, never programmed where it runs.
TEST_F(ElfFiles, ASectionIsStoredByTheSegmentWhoseFileBytesHoldItWhole) {
  const struct {
    const char* What;
    ElfSection Data;
    bool Loads;
  } cases[] = {
      {"an empty RAM segment at the same offset", Section(".data", 0x20000000, Body(0x70, 12)).WithFlags(3)
           .LoadAt(0x08000030).WithEmptySegmentAt(0x2000000C), true},
      {"its segment holds 8 of its 12 bytes", Section(".data", 0x20000000, Body(0x70, 12)).WithFlags(3)
           .LoadAt(0x08000030).WithSegmentBytes(8), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    ElfFileImage elf;
    elf.LittleEndian = true;
    elf.Sections = {Section(".text", 0x08000000, Body(0x20, 48)).LoadAt(0x08000000), c.Data};
    log.Chunks.clear();
    dialogs.Clear();
    if (!c.Loads) {
      EXPECT_FALSE(Load(elf.Build()));
      EXPECT_EQ(InvalidTexts(), dialogs.Texts());
      EXPECT_TRUE(log.Chunks.empty());
      continue;
    }
    ASSERT_TRUE(Load(elf.Build()));
    EXPECT_TRUE(dialogs.All().empty());
    EXPECT_EQ((std::vector<std::uint64_t>{0x08000000, 0x08000030}), Addresses());
  }
}

TEST_F(ElfFiles, SectionNamesComeFromTheTableTheHeaderNames) {
  ElfFileImage elf;
  elf.Sections = {Section(".text", 0x10, Body(1, 4))};
  // .strtab (symbol names) stands before .shstrtab, as linkers write it.
  TElfFile file(folder.Write(L"names.elf", elf.Build()), nullptr);
  ASSERT_TRUE(file.Load());
  ASSERT_NE(nullptr, file.StrTab());
  EXPECT_EQ(L".shstrtab", file.StrTab()->GetName());
  std::vector<std::wstring> names;
  for (const auto& s : file.Sections()) names.push_back(s->GetName());
  EXPECT_EQ((std::vector<std::wstring>{L"", L".strtab", L".shstrtab", L".text"}), names);

  // An index out of range, or naming no string table: the first string table.
  for (std::uint16_t index : {std::uint16_t(99), std::uint16_t(1)}) {
    elf.NameSectionIndex = index;
    elf.SymbolNamesFirst = false;
    TElfFile fallback(folder.Write(L"fallback.elf", elf.Build()), nullptr);
    ASSERT_TRUE(fallback.Load()) << index;
    EXPECT_EQ(L".shstrtab", fallback.StrTab()->GetName()) << index;
  }
}

TEST_F(ElfFiles, HostileNameOffsetsGiveEmptyOrCutNames) {
  ElfFileImage elf;
  elf.SymbolNamesFirst = false;
  elf.Sections = {
      Section(".text", 0x10, Body(1, 4)).WithNameOffset(0xFFFFFFF0),  // outside the table
      Section(".rodata", 0x20, Body(2, 4)),
  };
  const std::string built = elf.Build();
  TElfFile file(folder.Write(L"hostile.elf", built), nullptr);
  ASSERT_TRUE(file.Load());
  const TSection* text = nullptr;
  for (const auto& s : file.Sections())
    if (s->VirtualAddress() == 0x10) text = s.get();
  ASSERT_NE(nullptr, text);
  EXPECT_EQ(L"", text->GetName());
  ASSERT_TRUE(Load(built));
  EXPECT_EQ((std::vector<std::uint64_t>{0x20}), Addresses()) << "an unnamed section is not reported";

  // The table's last name without its terminator stops at the table's end.
  const std::size_t lastName = built.rfind(".shstrtab");
  std::string cut = built;
  cut[lastName + 9] = 'X';  // overwrite the terminator, the table's last byte
  TElfFile unterminated(folder.Write(L"cut.elf", cut), nullptr);
  ASSERT_TRUE(unterminated.Load());
  EXPECT_EQ(L".shstrtabX", unterminated.StrTab()->GetName());
}

TEST_F(ElfFiles, BadFilesGiveTheirTextsAndNoChunks) {
  ElfFileImage pastEnd;
  pastEnd.Sections = {Section(".text", 0, Body(1, 4))};
  pastEnd.TableOffset = 0x10000;
  ElfFileImage tooLarge;  // a size no buffer can hold
  tooLarge.Sections = {Section(".rodata", 0, Body(1, 4)), Section(".text", 0).WithSize(0x7FFFFFFF)};
  ElfFileImage wraps;  // past the end of the 32-bit address space
  wraps.Sections = {Section(".text", 0xFFFFFF00).WithSize(0x200)};
  std::string shortHeader = ElfFileImage{}.Build().substr(0, 40);
  ElfFileImage program;  // its code cut by the end of the file: never programmed with zeros
  program.Sections = {Section(".text", 0x08000000, Body(1, 32))};
  const std::string whole = program.Build();
  ElfFileImage namedTooFar;  // a name table past the end: its names would be cut
  namedTooFar.Sections = {Section(".text", 0x100, Body(1, 4))};
  namedTooFar.SymbolNamesFirst = false;
  std::string names = namedTooFar.Build();
  names[52 + 2 * 40 + 20] = '\x7F';  // the name table's size, high byte of its 32 bits
  ElfFileImage twice;  // two reported sections over the same bytes, together more than the file
  twice.Sections = {Section(".text", 0x100, Body(1, 4))};
  std::string shared = twice.Build();
  {
    // A copy of the .text header at another address, claiming the whole file from its start.
    std::string header = shared.substr(52 + 40, 40);
    const std::uint32_t size = std::uint32_t(shared.size());
    for (int k = 0; k < 4; ++k) {
      header[16 + k] = 0;
      header[20 + k] = char(size >> (8 * (3 - k)));
    }
    header[12] = 0x10;
    shared.replace(52, 40, header);  // over the empty first entry
  }

  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"section-header table past the end", pastEnd.Build()},
      {"a reported section too large to hold", tooLarge.Build()},
      {"a reported section wrapping the address space", wraps.Build()},
      {"a header cut short", shortHeader},
      {"a reported section cut by the end of the file", whole.substr(0, whole.size() - 20)},
      {"a name table running past the end of the file", names},
      {"reported sections claiming more bytes than the file", shared},
  };
  for (const Case& c : cases) {
    dialogs.Clear();
    log.Chunks.clear();
    EXPECT_FALSE(Load(c.bytes)) << c.what;
    EXPECT_EQ(InvalidTexts(), dialogs.Texts()) << c.what;
    EXPECT_TRUE(log.Chunks.empty()) << c.what;
  }
}

// What the linker never writes: an object file, whose sections all start at
// 0 and whose code is not yet linked, or two sections that give one byte
// different values. Laid over each other, every section but the last would
// be lost from what is programmed, and a verify reads the file the same way.
// Sections that agree where they meet load as they are.
TEST_F(ElfFiles, ObjectFilesAndSectionsGivingOneByteTwoValuesAreRefused) {
  const auto objectFile = [](bool littleEndian) {
    ElfFileImage elf;
    elf.LittleEndian = littleEndian;
    elf.Sections = {Section(".text", 0, Body(1, 8)), Section(".rodata", 0, Body('a', 8))};
    std::string bytes = elf.Build();
    bytes[littleEndian ? 16 : 17] = 1;  // relocatable
    bytes[littleEndian ? 17 : 16] = 0;
    return bytes;
  };
  const auto overlapping = [](bool littleEndian, std::string second) {
    ElfFileImage elf;
    elf.LittleEndian = littleEndian;
    elf.Sections = {Section(".text", 0x08000000, Body(1, 16)).LoadAt(0x08000000),
                    Section(".rodata", 0x08000008, std::move(second)).LoadAt(0x08000008)};
    return elf.Build();
  };
  const std::vector<std::wstring> objectTexts = {
      L"image.elf is an object file, not a linked program",
      L"Errors Found When Loading Elf File: image.elf\r\r"};
  const std::vector<std::wstring> clashTexts = {
      L"Elf File Error : Two sections give the byte at 0x08000008 different values",
      L"Errors Found When Loading Elf File: image.elf\r\r"};
  const struct {
    const char* What;
    std::string Bytes;
    std::vector<std::wstring> Texts;  // none: loaded
  } cases[] = {
      {"a little-endian object file", objectFile(true), objectTexts},
      {"a big-endian object file", objectFile(false), objectTexts},
      {"little-endian sections that disagree", overlapping(true, Body(0x40, 16)), clashTexts},
      {"big-endian sections that disagree", overlapping(false, Body(0x40, 16)), clashTexts},
      {"sections that agree where they meet", overlapping(true, Body(9, 16)), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    dialogs.Clear();
    log.Chunks.clear();
    EXPECT_EQ(c.Texts.empty(), Load(c.Bytes));
    EXPECT_EQ(c.Texts, dialogs.Texts());
    if (c.Texts.empty())
      EXPECT_EQ((std::vector<std::uint64_t>{0x08000000, 0x08000008}), Addresses());
    else
      EXPECT_TRUE(log.Chunks.empty());
  }
}

TEST_F(ElfFiles, HugeSectionsThatAreNotReportedLoad) {
  ElfFileImage elf;
  elf.Sections = {Section(".comment", 0).WithFlags(0).WithSize(0xFFFFFFF0),
                  Section(".text", 0x40, Body(1, 2))};
  ASSERT_TRUE(Load(elf.Build()));
  EXPECT_EQ((std::vector<std::uint64_t>{0x40}), Addresses());
}

// Only the little-endian encoding byte (1) reads the headers least
// significant byte first: a big-endian file that claims it is damaged; any
// other byte reads them big-endian, as the host's own toolchain writes them.
TEST_F(ElfFiles, TheDataEncodingByteChoosesTheByteOrder) {
  ElfFileImage elf;
  elf.Sections = {Section(".text", 0x80, Body(1, 4))};
  for (const char encoding : {0, 2, 3}) {
    std::string bytes = elf.Build();
    bytes[5] = encoding;
    log.Chunks.clear();
    ASSERT_TRUE(Load(bytes)) << int(encoding);
    EXPECT_EQ((std::vector<std::uint64_t>{0x80}), Addresses()) << int(encoding);
  }
  std::string bytes = elf.Build();
  bytes[5] = 1;
  log.Chunks.clear();
  EXPECT_FALSE(Load(bytes));
  EXPECT_TRUE(log.Chunks.empty());
}

// Big-endian files, as the host's own toolchain writes them: read by their
// section headers whether or not they carry program headers (code and
// constants at the addresses their sections name, nothing else), and refused
// with the loader's texts when the header is cut, never taken for raw data.
TEST_F(ElfFiles, ABigEndianFileIsReadByItsSectionsOrRefusedWhole) {
  ElfFileImage withSegments;  // code linked to run in RAM, stored in flash
  withSegments.Sections = {
      Section(".text", 0x00000100, Body(0x20, 32)).LoadAt(0x08000100),
      Section(".rodata", 0x00000200, Body('a', 8)).LoadAt(0x08000200),
      Section(".data", 0x20000000, Body(0x70, 12)).WithFlags(3).LoadAt(0x08000208),
  };
  ElfFileImage sectionsOnly = withSegments;
  for (ElfSection& s : sectionsOnly.Sections) s.LoadAddress.reset();
  std::string segmentsPastTheEnd = withSegments.Build();
  segmentsPastTheEnd[31] = char(0xF0);  // the program headers' offset, its low byte: past the end
  segmentsPastTheEnd[30] = char(0xFF);
  const std::string whole = sectionsOnly.Build();
  const std::vector<Chunk> reported = {{0x100, Cells(Body(0x20, 32))}, {0x200, Cells(Body('a', 8))}};
  const struct {
    const char* What;
    std::string Bytes;
    bool Read;
  } cases[] = {
      {"program headers that store the sections elsewhere", withSegments.Build(), true},
      {"sections only", whole, true},
      {"program headers past the end, which are not read", segmentsPastTheEnd, true},
      {"the identification alone", whole.substr(0, 16), false},
      {"the header one byte short", whole.substr(0, 51), false},
      {"the header whole, the section headers cut", whole.substr(0, 52 + 40 + 20), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    ASSERT_EQ(2, c.Bytes[5]) << "big-endian";
    dialogs.Clear();
    log.Chunks.clear();
    EXPECT_EQ(c.Read, Load(c.Bytes));
    if (!c.Read) {
      EXPECT_EQ(InvalidTexts(), dialogs.Texts());
      EXPECT_TRUE(log.Chunks.empty());
      continue;
    }
    EXPECT_TRUE(dialogs.All().empty());
    ASSERT_EQ(reported.size(), log.Chunks.size());
    for (std::size_t k = 0; k < reported.size(); ++k) {
      EXPECT_EQ(reported[k].Address, log.Chunks[k].Address) << k;
      EXPECT_EQ(reported[k].Cells, log.Chunks[k].Cells) << k;
    }
  }
}

TEST(ElfFile, ConvertToInstructionBufferStaysInsideTheBuffer) {
  TestFolder folder;
  ElfFileImage elf;
  elf.Sections = {Section(".TEXT", 4, Body(1, 4)),
                  Section(".text", 14, Body(0x20, 8)),
                  Section(".rodata", 0, Body(0x40, 2))};
  TElfFile file(folder.Write(L"convert.elf", elf.Build()), nullptr);
  ASSERT_TRUE(file.Load());
  std::vector<std::uint32_t> buffer(16, 0xEE);
  std::uint32_t count = 0;
  file.ConvertToInstructionBuffer(buffer, count);
  EXPECT_EQ(22u, count);
  EXPECT_EQ((std::vector<std::uint32_t>{0xEE, 0xEE, 0xEE, 0xEE, 1, 2, 3, 4, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0x20,
                                        0x21}),
            buffer);
}

TEST(ElfFile, NotAnElfFileAndMissingFile) {
  TestFolder folder;
  RecordedDialogs dialogs;
  TElfFile missing(folder / L"absent.elf", nullptr);
  EXPECT_FALSE(missing.Load());
  EXPECT_TRUE(dialogs.All().empty());
  TElfFile other(folder.Write(L"other.elf", "\x7F" "ELX and more"), nullptr);
  EXPECT_FALSE(other.Load());
  EXPECT_EQ((std::vector<std::wstring>{L"other.elf is not an ELF file"}), dialogs.Texts());
}

// ---- Raw binary and the choice of format

TEST_F(ElfFiles, OtherFilesAreRawBinaryAtZero) {
  ASSERT_TRUE(Load(std::string("\x7F" "EL\0\x01\x02", 6), L"image.bin"));
  ASSERT_EQ(1u, log.Chunks.size());
  EXPECT_EQ(0u, log.Chunks[0].Address);
  EXPECT_EQ((std::vector<std::uint32_t>{0x7F, 'E', 'L', 0, 1, 2}), log.Chunks[0].Cells);
  EXPECT_TRUE(dialogs.All().empty());
}

// A file named as an ELF file whose first bytes are damaged or cut is a bad
// ELF file: read as raw bytes, it would be programmed over the user's flash.
TEST_F(ElfFiles, AnElfFileWhoseMagicIsDamagedIsRefusedNotReadAsRawBytes) {
  ElfFileImage elf;
  elf.Sections = {Section(".text", 0x100, Body(1, 16))};
  std::string cleared = elf.Build();
  cleared[0] = '\0';
  const struct {
    const char* What;
    std::string Bytes;
  } cases[] = {{"its first byte cleared", cleared}, {"cut to three bytes", "\x7F" "EL"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    dialogs.Clear();
    log.Chunks.clear();
    EXPECT_FALSE(Load(c.Bytes));
    EXPECT_TRUE(log.Chunks.empty());
    EXPECT_EQ((std::vector<std::wstring>{L"image.elf is not an ELF file", L"Errors Found When Loading Elf File: image.elf\r\r"}),
              dialogs.Texts());
  }
}

TEST_F(ElfFiles, MissingFilesOfOtherFormats) {
  EXPECT_THROW(LoadProgramFile(folder / L"absent.elf", log.Sink()), Exception) << "raised to the caller";
  EXPECT_FALSE(LoadBinaryFile(folder / L"absent.bin", log.Sink()));
  EXPECT_TRUE(dialogs.All().empty());
  EXPECT_TRUE(log.Chunks.empty());
}

}  // namespace

}  // namespace images_test
