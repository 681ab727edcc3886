// One program linked by a real ARM toolchain (data/make_programs.sh), read in
// every format the loader knows: all describe the same bytes.
#include "ImageTestSupport.h"

#include <gtest/gtest.h>

using namespace tvk;
namespace images_test {
using testsupport::RecordedDialogs;

namespace {

constexpr std::uint64_t kFlashBase = 0x08000000;

class RealPrograms : public ::testing::Test {
protected:
  ChunkLog Load(const std::wstring& name) {
    ChunkLog log;
    EXPECT_TRUE(LoadProgramFile(DataFile(name), log.Sink())) << name.c_str();
    return log;
  }
  RecordedDialogs dialogs;
};

TEST_F(RealPrograms, HexAndBinaryHoldWhatTheElfReports) {
  const ChunkLog elf = Load(L"program_be.elf");
  const ChunkLog hex = Load(L"program_be.hex");
  const ChunkLog bin = Load(L"program_be.bin");
  EXPECT_TRUE(dialogs.All().empty());

  // The ELF file: .text at the start of flash, .rodata after a gap.
  ASSERT_EQ(2u, elf.Chunks.size());
  EXPECT_EQ(kFlashBase, elf.Chunks[0].Address);
  EXPECT_EQ(kFlashBase + 0x200, elf.Chunks[1].Address);
  const auto elfMap = elf.Map();
  // The vector table's first word, big-endian as the file stores it.
  EXPECT_EQ(0x20, elfMap.at(kFlashBase));
  EXPECT_EQ(0x00, elfMap.at(kFlashBase + 1));
  EXPECT_EQ(0x50, elfMap.at(kFlashBase + 2));
  EXPECT_EQ('p', elfMap.at(kFlashBase + 0x200)) << "the message in .rodata";

  // The HEX file: the same runs of bytes, none in the gap.
  ASSERT_EQ(elf.Chunks.size(), hex.Chunks.size());
  for (std::size_t k = 0; k < elf.Chunks.size(); ++k) {
    EXPECT_EQ(elf.Chunks[k].Address, hex.Chunks[k].Address) << k;
    EXPECT_EQ(elf.Chunks[k].Cells, hex.Chunks[k].Cells) << k;
  }

  // The binary: from the first byte to the last, the gap in zeros.
  ASSERT_EQ(1u, bin.Chunks.size());
  EXPECT_EQ(0u, bin.Chunks[0].Address);
  const auto binMap = bin.Map(std::int64_t(kFlashBase));
  EXPECT_EQ(elf.Chunks[1].Address + elf.Chunks[1].Cells.size(), kFlashBase + bin.Chunks[0].Cells.size());
  for (const auto& [address, byte] : binMap) {
    const auto named = elfMap.find(address);
    EXPECT_EQ(named == elfMap.end() ? 0 : named->second, byte) << std::hex << address;
  }
}

// The same program assembled little-endian: its data-encoding byte says so,
// and it holds the same sections at the same addresses, its words stored
// least significant byte first.
TEST_F(RealPrograms, LittleEndianElfHoldsTheSameProgram) {
  const ChunkLog be = Load(L"program_be.elf");
  const ChunkLog le = Load(L"program_le.elf");
  EXPECT_TRUE(dialogs.All().empty());
  ASSERT_EQ(be.Chunks.size(), le.Chunks.size());
  for (std::size_t k = 0; k < be.Chunks.size(); ++k) {
    EXPECT_EQ(be.Chunks[k].Address, le.Chunks[k].Address) << k;
    EXPECT_EQ(be.Chunks[k].Cells.size(), le.Chunks[k].Cells.size()) << k;
  }
  const auto map = le.Map();
  EXPECT_EQ((std::vector<std::uint8_t>{0x00, 0x50, 0x00, 0x20}),
            (std::vector<std::uint8_t>{map.at(kFlashBase), map.at(kFlashBase + 1), map.at(kFlashBase + 2),
                                       map.at(kFlashBase + 3)}))
      << "the initial stack pointer 0x20005000";
  EXPECT_EQ('p', map.at(kFlashBase + 0x200)) << "the message in .rodata";
}

}  // namespace

}  // namespace images_test
