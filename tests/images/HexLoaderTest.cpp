// Intel HEX files through the program image loader: single records, address
// regions, and the exact texts and empty result of a bad file.
#include "ImageTestSupport.h"

#include <gtest/gtest.h>

#include <cctype>

using namespace tvk;
namespace images_test {
using testsupport::RecordedDialogs;
using testsupport::TestFolder;

namespace {

std::wstring Widen(const std::string& s) { return std::wstring(s.begin(), s.end()); }
std::vector<std::uint32_t> Of(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }
// A line without its line break.
std::string Bare(std::string line) { return line.substr(0, line.size() - 1); }
std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

TEST(HexRecord, LinesParseByTheirFields) {
  const std::string line = Bare(HexData(0, Bytes(0x10, 16)));
  struct Case {
    const char* what;
    std::string text;
    bool valid;
  };
  const Case cases[] = {
      {"16 data bytes, checksum right", line, true},
      {"checksum off by one", Bare(HexLine(0, 0, Bytes(0x10, 16), 1)), false},
      {"lower-case digits", Lower(Bare(HexData(0x10, {1, 0xAB, 0xCD, 0xEF}))), true},
      // A line holds one record: a second one run into it (a lost line
      // break) would be dropped without a word.
      {"blanks after the checksum", line + " \t\r", true},
      {"text after the checksum", line + "ZZ junk", false},
      {"a second record after the checksum", line + Bare(HexData(0x10, Bytes(0x20, 16))), false},
      {"no colon", line.substr(1) + "0", false},
      {"eight characters", ":0000000", false},
      {"cut inside the data", line.substr(0, 20), false},
      {"cut inside the checksum", line.substr(0, line.size() - 1), false},
      {"count claims more than the line holds", ":FF000000" + std::string(40, '0'), false},
      // Each line below sums right only when its field is read up to the
      // other character ("0G" as 0, "01p0" as 0x01): a damaged line, not a record.
      {"non-hex inside a data field", ":0200000001" "0G" "FD", false},
      {"non-hex inside the load offset", ":01" "01p0" "00" "AA" "54", false},
      {"a blank inside the load offset", ":01" "110 " "00" "AA" "44", false},
      {"non-hex inside the count", ":0Z" "0000" "00" "00", false},
      {"non-hex inside the type", ":00" "0000" "0." "00", false},
      {"non-hex inside the checksum", ":01" "0000" "00" "F0" "FZ", false},
  };
  for (const Case& c : cases) {
    THexRecord record;
    EXPECT_EQ(c.valid, record.Import_FromHex(Widen(c.text))) << c.what;
  }
}

TEST(HexRecord, FieldsAndChecksumSum) {
  THexRecord record;
  ASSERT_TRUE(record.Import_FromHex(Widen(HexLine(0, 0x1234, {0xAA, 0x55}))));
  EXPECT_EQ(2, record.BytesInLine);
  EXPECT_EQ(0x1234, record.StartAddress);
  EXPECT_EQ(eHexLine_Data, record.HexLineKind);
  EXPECT_EQ(0xAA, record.DataBytes[0]);
  EXPECT_EQ(0x55, record.DataBytes[1]);
  EXPECT_EQ(0, record.CheckSum);
  ASSERT_FALSE(record.Import_FromHex(Widen(HexLine(7, 0, {1}, 3))));
  EXPECT_EQ(7, record.HexLineKind) << "the type byte is kept as it is";
  EXPECT_EQ(3, record.CheckSum) << "the low byte of the sum of the whole line";
}

class HexFiles : public ::testing::Test {
protected:
  bool Load(const std::string& text, const std::wstring& name = L"image.hex") {
    return LoadProgramFile(folder.Write(name, text), log.Sink());
  }
  // The file read whole and reported as exactly these chunks, in order.
  void LoadsAs(const char* what, const std::string& text, const std::vector<Chunk>& chunks) {
    log.Chunks.clear();
    ASSERT_TRUE(Load(text)) << what;
    ASSERT_EQ(chunks.size(), log.Chunks.size()) << what;
    for (std::size_t k = 0; k < chunks.size(); ++k) {
      EXPECT_EQ(chunks[k].Address, log.Chunks[k].Address) << what << ", chunk " << k;
      EXPECT_EQ(chunks[k].Cells, log.Chunks[k].Cells) << what << ", chunk " << k;
    }
  }
  TestFolder folder;
  RecordedDialogs dialogs;
  ChunkLog log;
};

// A gap between records is no byte of the program: each run of bytes the
// records name is a chunk of its own, and the gap is in none.
TEST_F(HexFiles, RecordsOfOneRegionWithAGapBecomeOneChunkPerRun) {
  ASSERT_TRUE(Load(HexLinear(0x0800) + HexData(0x0000, Bytes(1, 16)) + HexData(0x0020, Bytes(0x40, 16)) +
                   HexData(0x0010, Bytes(0x20, 4)) + HexEnd()));
  EXPECT_TRUE(dialogs.All().empty());
  ASSERT_EQ(2u, log.Chunks.size());
  EXPECT_EQ(0x08000000u, log.Chunks[0].Address);
  std::vector<std::uint32_t> first, second;
  for (std::uint32_t i = 0; i < 20; ++i) first.push_back(i < 16 ? 1 + i : 0x20 + (i - 16));
  for (std::uint32_t i = 0; i < 16; ++i) second.push_back(0x40 + i);
  EXPECT_EQ(first, log.Chunks[0].Cells) << "records that meet are one run, whatever their order";
  EXPECT_EQ(0x08000020u, log.Chunks[1].Address);
  EXPECT_EQ(second, log.Chunks[1].Cells);
}

TEST_F(HexFiles, EachLinearRegionHasItsOwnBase) {
  ASSERT_TRUE(Load(HexLinear(0x0800) + HexData(0x0010, Bytes(1, 4)) + HexData(0x0008, Bytes(9, 2)) +
                   HexLinear(0x2000) + HexData(0xFFFE, Bytes(0x70, 4)) + HexEnd()));
  ASSERT_EQ(3u, log.Chunks.size());
  EXPECT_EQ(0x08000008u, log.Chunks[0].Address) << "a region's runs in address order";
  EXPECT_EQ((std::vector<std::uint32_t>{9, 10}), log.Chunks[0].Cells);
  EXPECT_EQ(0x08000010u, log.Chunks[1].Address);
  EXPECT_EQ((std::vector<std::uint32_t>{1, 2, 3, 4}), log.Chunks[1].Cells);
  EXPECT_EQ(0x2000FFFEu, log.Chunks[2].Address) << "a record may run past the region's 64 KB";
  EXPECT_EQ((std::vector<std::uint32_t>{0x70, 0x71, 0x72, 0x73}), log.Chunks[2].Cells);
}

// Regions whose records lie far apart, or reach past a region's 64 KB: each
// chunk holds its own bytes only, whatever an earlier region wrote at the
// same offsets.
TEST_F(HexFiles, FarApartRegionsAndTheRegionEdgeKeepTheirOwnBytes) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<Chunk> chunks;
  };
  const std::vector<std::uint8_t> longest = Bytes(0x01, 255);
  const Case cases[] = {
      {"two regions, offsets 60 KB apart",
       HexLinear(0x0800) + HexData(0x0010, Bytes(1, 4)) + HexLinear(0x2000) + HexData(0xF000, Bytes(0x50, 2)) +
           HexData(0xF004, Bytes(0x60, 1)) + HexEnd(),
       {{0x08000010, {1, 2, 3, 4}}, {0x2000F000, {0x50, 0x51}}, {0x2000F004, {0x60}}}},
      {"the longest record at the last offset, then a region over the same cells",
       HexLinear(0x0800) + HexData(0xFFFF, longest) + HexLinear(0x0801) + HexData(0xFFF0, Bytes(0x90, 2)) +
           HexData(0xFFFE, Bytes(0xA0, 16)) + HexEnd(),
       {{0x0800FFFF, std::vector<std::uint32_t>(longest.begin(), longest.end())},
        {0x0801FFF0, {0x90, 0x91}},
        {0x0801FFFE, [] {
           std::vector<std::uint32_t> cells;
           for (unsigned i = 0; i < 16; ++i) cells.push_back(0xA0 + i);
           return cells;
         }()}}},
      {"an empty record names no byte",
       HexData(0x0004, {}) + HexData(0x0008, Bytes(7, 2)) + HexEnd(), {{0x0008, {7, 8}}}},
  };
  for (const Case& c : cases) LoadsAs(c.what, c.text, c.chunks);
  EXPECT_TRUE(dialogs.All().empty());
}

TEST_F(HexFiles, NoEmptyChunkAndStartRecordsMoveNothing) {
  // A start address record between the data and a linear record at the end.
  ASSERT_TRUE(Load(HexData(0x0000, Bytes(1, 4)) + HexData(0x0004, Bytes(5, 4)) + HexLine(3, 0, {0, 0, 0, 0}) +
                   HexLinear(0x0800) + HexEnd()));
  ASSERT_EQ(1u, log.Chunks.size());
  EXPECT_EQ(0u, log.Chunks[0].Address);
  EXPECT_EQ((std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7, 8}), log.Chunks[0].Cells);
}

// A segment record places the records after it at 16 times the segment, as a
// linear record does at its base: no record lands on another's bytes.
TEST_F(HexFiles, SegmentRecordsPlaceTheirRecords) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<Chunk> chunks;
  };
  const Case cases[] = {
      {"a second segment over the same offsets",
       HexData(0x0000, Bytes(1, 4)) + HexLine(2, 0, {0x10, 0x00}) + HexData(0x0000, Bytes(0x50, 4)) + HexEnd(),
       {{0x0000, {1, 2, 3, 4}}, {0x10000, {0x50, 0x51, 0x52, 0x53}}}},
      {"a segment off a 64 KB boundary",
       HexLine(2, 0, {0x12, 0x34}) + HexData(0x0010, Bytes(7, 2)) + HexEnd(), {{0x12350, {7, 8}}}},
      {"a linear record after a segment",
       HexLine(2, 0, {0x10, 0x00}) + HexData(0x0000, Bytes(1, 2)) + HexLinear(0x0800) + HexData(0x0000, Bytes(9, 2)) +
           HexEnd(),
       {{0x10000, {1, 2}}, {0x08000000, {9, 10}}}},
  };
  for (const Case& c : cases) LoadsAs(c.what, c.text, c.chunks);
}

// A byte given twice with the same value (a record repeated, a region
// given again) is one byte of the program.
TEST_F(HexFiles, BytesGivenAgainWithTheSameValuesLoadOnce) {
  LoadsAs("a record repeated and one overlapping it",
          HexLinear(0x0800) + HexData(0, Bytes(0, 16)) + HexData(0, Bytes(0, 16)) + HexData(8, Bytes(8, 16)) + HexEnd(),
          {{0x08000000, Of(Bytes(0, 24))}});
  LoadsAs("a region given again under a later address record",
          HexLinear(0x0800) + HexData(0x10, Bytes(0x10, 16)) + HexLinear(0x0900) + HexData(0, Bytes(0, 4)) +
              HexLinear(0x0800) + HexData(0x08, Bytes(8, 16)) + HexEnd(),
          {{0x08000010, Of(Bytes(0x10, 16))}, {0x09000000, Of(Bytes(0, 4))}, {0x08000008, Of(Bytes(8, 16))}});
  EXPECT_TRUE(dialogs.All().empty());
}

// The format is the file's own where its name does not say it: Intel HEX
// text read as such, S-record text refused in words; either programmed as
// raw bytes would put its characters in flash.
TEST_F(HexFiles, RecordTextUnderAnotherNameIsNeverTakenForRawBytes) {
  const std::string hex = HexLinear(0x0800) + HexData(0x10, Bytes(0xA0, 4)) + HexEnd();
  // Also as an editor saves the text: after a byte-order mark or an empty
  // line, or in UTF-16 of either byte order.
  auto utf16 = [](const std::string& text, bool highFirst) {
    std::string out = highFirst ? "\xFE\xFF" : "\xFF\xFE";
    for (char c : text) out += highFirst ? std::string{'\0', c} : std::string{c, '\0'};
    return out;
  };
  for (const auto& [text, name] : {std::pair{hex, L"image.ihx"}, std::pair{"\xEF\xBB\xBF" + hex, L"image.txt"},
                                   std::pair{" \r\n\r\n" + hex, L"image.dat"}, std::pair{utf16(hex, false), L"image.txt"},
                                   std::pair{utf16(hex, true), L"image.txt"}}) {
    log.Chunks.clear();
    ASSERT_TRUE(Load(text, name)) << text;
    ASSERT_EQ(1u, log.Chunks.size()) << text;
    EXPECT_EQ(0x08000010u, log.Chunks[0].Address);
    EXPECT_EQ(Of(Bytes(0xA0, 4)), log.Chunks[0].Cells);
  }

  const std::string srec = "S00600004844521B\r\nS1070000A0A1A2A372\r\nS9030000FC\r\n";
  for (const auto& [text, name] : {std::pair{srec, L"image.s19"}, std::pair{srec, L"image.srec"},
                                   std::pair{srec, L"image.bin"}, std::pair{"\xEF\xBB\xBF" + srec, L"image.txt"}}) {
    dialogs.Clear();
    log.Chunks.clear();
    EXPECT_FALSE(Load(text, name));
    EXPECT_TRUE(log.Chunks.empty());
    EXPECT_EQ(std::vector<std::wstring>{std::wstring(L"The file ") + name +
                                        L" holds S-records, which are not read: convert it to Intel HEX, ELF or a binary image."},
              dialogs.Texts());
  }
  // Raw bytes that only start like a record stay raw bytes.
  for (const std::string& raw : {std::string(":10000000") + std::string(24, 'x'), std::string("S1070000A0A1A2A373\r\n")}) {
    log.Chunks.clear();
    ASSERT_TRUE(Load(raw, L"image.bin")) << raw;
    ASSERT_EQ(1u, log.Chunks.size()) << raw;
    EXPECT_EQ(raw.size(), log.Chunks[0].Cells.size()) << raw;
  }
}

TEST_F(HexFiles, UpperCaseExtensionIsHex) {
  ASSERT_TRUE(Load(HexData(0x0100, Bytes(0xA0, 2)) + HexEnd(), L"IMAGE.HEX"));
  ASSERT_EQ(1u, log.Chunks.size());
  EXPECT_EQ(0x100u, log.Chunks[0].Address);
}

TEST_F(HexFiles, BadLinesReportNothingAndNameTheFirst) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::wstring> messages;
  };
  const std::wstring summary = L"Errors Found When Loading Hex File: image.hex\r\r     Lines With Errors: ";
  const Case cases[] = {
      {"checksum off by one on line 1", HexLine(0, 0, Bytes(0, 16), 1) + HexEnd(),
       {L"Hex File Error : Line 1", summary + L"1"}},
      {"a short line 3 after good ones", HexData(0, Bytes(0, 16)) + HexData(16, Bytes(0, 16)) + ":10002000010203\n" + HexEnd(),
       {L"Hex File Error : Line 3", summary + L"1"}},
      {"two bad lines, one message for the first", HexData(0, Bytes(0, 4)) + "junk\n" + HexData(4, Bytes(0, 4)) +
                                                       HexLine(0, 8, Bytes(0, 4), -1) + HexEnd(),
       {L"Hex File Error : Line 2", summary + L"2"}},
      {"two records run into line 2", HexLinear(0x0800) + Bare(HexData(0, Bytes(0, 16))) + HexData(16, Bytes(0, 16)) +
                                           HexEnd(),
       {L"Hex File Error : Line 2", summary + L"1"}},
      // Read up to the "p", its offset 0x0100 would be 0x0001 with the line
      // still summing right: its bytes would go over the vector table.
      {"an offset damaged on line 2", HexLinear(0x0800) + ":10" "01p0" "00" "000102030405060708090A0B0C0D0E0F" "77\n" +
                                          HexEnd(),
       {L"Hex File Error : Line 2", summary + L"1"}},
      // The address record before line 3 lost: its bytes land on line 2's.
      {"a lost address record lays a region over the one before", HexLinear(0x0800) + HexData(0, Bytes(0, 16)) +
                                                                      HexData(0, Bytes(0x40, 16)) + HexEnd(),
       {L"Hex File Error : Two records give the byte at 0x08000000 different values", summary + L"1"}},
      {"a region given again under a later address record, with other bytes",
       HexLinear(0x0800) + HexData(0x10, Bytes(0, 16)) + HexLinear(0x0900) + HexData(0, Bytes(0, 4)) + HexLinear(0x0800) +
           HexData(0x08, Bytes(8, 8)) + HexData(0x20, Bytes(0, 4)) + HexData(0x1C, Bytes(1, 4)) + HexEnd(),
       {L"Hex File Error : Two records give the byte at 0x0800001C different values", summary + L"1"}},
  };
  for (const Case& c : cases) {
    dialogs.Clear();
    log.Chunks.clear();
    EXPECT_FALSE(Load(c.text)) << c.what;
    EXPECT_TRUE(log.Chunks.empty()) << c.what;
    EXPECT_EQ(c.messages, dialogs.Texts()) << c.what;
    for (const auto& shown : dialogs.All()) EXPECT_EQ(L"Error", shown.Caption) << c.what;
  }
}

// An editor's or a tool's line of nothing but white space is passed over
// (the lines after it keep their numbers); any other short line is an error.
TEST_F(HexFiles, WhiteSpaceLinesArePassedOverAndOtherShortLinesAreNot) {
  const std::wstring summary = L"Errors Found When Loading Hex File: image.hex\r\r     Lines With Errors: ";
  const struct {
    const char* what;
    std::string text;
    std::vector<std::wstring> messages;  // none: loaded
  } cases[] = {
      {"an empty line between records", HexData(0, Bytes(1, 4)) + "\n" + HexData(4, Bytes(5, 4)) + HexEnd(), {}},
      {"blanks, a tab and CR LF endings", HexData(0, Bytes(1, 4)) + "   \t \r\n" + HexData(4, Bytes(5, 4)) + "\r\n" +
                                             HexEnd() + " \n\n",
       {}},
      {"a line after an empty one keeps its number", HexData(0, Bytes(1, 4)) + "\n" + ":000\n" + HexEnd(),
       {L"Hex File Error : Line 3", summary + L"1"}},
      {"a short line with a character", HexData(0, Bytes(1, 4)) + " x \n" + HexEnd(),
       {L"Hex File Error : Line 2", summary + L"1"}},
  };
  for (const auto& c : cases) {
    dialogs.Clear();
    log.Chunks.clear();
    EXPECT_EQ(c.messages.empty(), Load(c.text)) << c.what;
    EXPECT_EQ(c.messages, dialogs.Texts()) << c.what;
    if (c.messages.empty()) {
      ASSERT_EQ(1u, log.Chunks.size()) << c.what;
      EXPECT_EQ((std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7, 8}), log.Chunks[0].Cells) << c.what;
    }
  }
}

TEST_F(HexFiles, MissingHexFileIsReported) {
  const std::wstring path = folder / L"absent.Hex";
  EXPECT_FALSE(LoadProgramFile(path, log.Sink()));
  EXPECT_EQ((std::vector<std::wstring>{L"File " + path + L" Not Found",
                                       L"Errors Found When Loading Hex File: absent.Hex\r\r     Lines With Errors: 0"}),
            dialogs.Texts());
  EXPECT_TRUE(log.Chunks.empty());
}

}  // namespace

}  // namespace images_test
