// The data-chunk image through its dispatch identifiers (as the host and the
// writers read it) and the helper that collects a program file into one run.
#include "ImageTestSupport.h"
#include "ORV.SCH.RecordInterfaces.h"
#include "Tovik.Classes.DataChunkImage.h"
#include "ZUL.DispatchFix.h"
#include "support/HostCall.h"

#include <gtest/gtest.h>

using namespace tvk;
using namespace testsupport;
namespace images_test {

namespace {

namespace id {
constexpr DISPID GetTargetAddress = 508709, SetTargetAddress = 508710, GetDataLength = 508711,
                 SetDataLength = 508712, GetDataWord = 508713, ExtendDataLength = 508714;
}

class DataChunkImage : public ::testing::Test {
protected:
  DataChunkImage() {
    DispatchFixStartup();  // the records' calls go through the module's dispatcher
    record.TargetAddr = 0x08000000;
    record.DataArray = TDynamicLongWordArray({1, 2, 3, 4, 5});
    record.DataLen = 5;
    // The image is built on the fixture's record and shares its array, so tests can change or
    // inspect the data from either side.
    image = ComRef<TDataChunkImageInterface>(New<TDataChunkImageInterface>(record));
  }
  IDispatch* Image() { return static_cast<IDispatch*>(image.Get()); }
  unsigned long Length() { return unsigned(Call(Image(), id::GetDataLength).Int()); }
  // Asks for as many words as told, whatever the image's length, so tests can also read past its
  // end.
  std::vector<unsigned long> Words(unsigned long count) {
    std::vector<unsigned long> words;
    for (unsigned long i = 0; i < count; ++i) words.push_back(unsigned(Call(Image(), id::GetDataWord, {I4(long(i))}).Int()));
    return words;
  }
  TDataChunkImage record;
  ComRef<TDataChunkImageInterface> image;
};

TEST_F(DataChunkImage, ReadThroughItsIdentifiers) {
  TCall address = Call(Image(), id::GetTargetAddress);
  ASSERT_EQ(S_OK, address.Hr);
  EXPECT_EQ(VT_I4, address.Type());
  EXPECT_EQ(0x08000000, address.Int());
  EXPECT_EQ(5u, Length());
  EXPECT_EQ((std::vector<unsigned long>{1, 2, 3, 4, 5, 0}), Words(6)) << "the word at the length is 0";
  EXPECT_EQ(0, Call(Image(), id::GetDataWord, {I4(-1)}).Int()) << "0xFFFFFFFF is past the end too";

  // The elements are the record's own, not a copy.
  record.DataArray[2] = 0x33;
  EXPECT_EQ(0x33, Call(Image(), id::GetDataWord, {I4(2)}).Int());
  // Sharing matters because a later resize must show in the record as well.
  EXPECT_TRUE(image->DataArray().SharesWith(record.DataArray));

  // As the writers read a served image: through the host-interface record.
  const IDataChunkImageInterface wrapped(Image());
  EXPECT_EQ(0x08000000u, wrapped.GetTargetAddress());
  EXPECT_EQ(5, wrapped.GetDataLength());
  EXPECT_EQ(0x33u, wrapped.GetDataWord(2));

  ASSERT_EQ(S_OK, Call(Image(), id::SetTargetAddress, {I4(0x20000000)}).Hr);
  EXPECT_EQ(0x20000000, Call(Image(), id::GetTargetAddress).Int());
}

TEST_F(DataChunkImage, SetDataLengthResizesWithZerosOrChangesNothing) {
  // Growing from 5 to 7 keeps the five words and adds two zeros.
  ASSERT_EQ(S_OK, Call(Image(), id::SetDataLength, {I4(7)}).Hr);
  EXPECT_EQ(7u, Length());
  EXPECT_EQ((std::vector<unsigned long>{1, 2, 3, 4, 5, 0, 0}), Words(7));

  // Too large to hold: the call fails and the image stays as it was.
  EXPECT_EQ(kE_UNEXPECTED, Call(Image(), id::SetDataLength, {I4(-1)}).Hr);
  EXPECT_EQ(7u, Length());
  // The record's array has grown too, since both sides share it.
  EXPECT_EQ(7u, record.DataArray.Length());
  EXPECT_EQ((std::vector<unsigned long>{1, 2, 3, 4, 5, 0, 0}), Words(7));

  ASSERT_EQ(S_OK, Call(Image(), id::SetDataLength, {I4(0)}).Hr);
  EXPECT_EQ(0u, Length());
  // After shrinking to nothing, the old words can't be read any more; each index is past the end
  // and gives 0.
  EXPECT_EQ((std::vector<unsigned long>{0, 0, 0}), Words(3));
}

TEST_F(DataChunkImage, ExtendDataLengthOnlyGrows) {
  // 3 is below the current length of 5, so the call succeeds without cutting the data, where
  // SetDataLength would shrink it.
  ASSERT_EQ(S_OK, Call(Image(), id::ExtendDataLength, {I4(3), I4(99)}).Hr);
  EXPECT_EQ(5u, Length()) << "a length inside the image changes nothing";
  EXPECT_EQ((std::vector<unsigned long>{1, 2, 3, 4, 5}), Words(5));
  ASSERT_EQ(S_OK, Call(Image(), id::ExtendDataLength, {I4(8), I4(99)}).Hr);
  EXPECT_EQ(8u, Length());
  EXPECT_EQ((std::vector<unsigned long>{1, 2, 3, 4, 5, 0, 0, 0}), Words(8)) << "the second value is not stored";
  // The length is taken as unsigned, so -1 means 0xFFFFFFFF and fails; read as a signed number it
  // would pass as a length inside the image.
  EXPECT_EQ(kE_UNEXPECTED, Call(Image(), id::ExtendDataLength, {I4(-1), I4(0)}).Hr);
  EXPECT_EQ(8u, Length());
}

// A served image is never longer than the largest flash a writer serves: a
// longer length through either setter fails and leaves the image as it was.
TEST_F(DataChunkImage, LengthsPastTheLargestFlashFailAndChangeNothing) {
  // Besides the first length over the limit, the values lie where sizes tend to wrap: at four
  // bytes a word, 0x1FFFFFFF words stay just under 2 GB, 0x20000000 reach 0x80000000 bytes, and
  // 0x7FFFFFFF is the largest positive I4.
  for (unsigned long n : {static_cast<unsigned long>(kMaxServedImageLength) + 1, 0x1FFFFFFFul, 0x20000000ul, 0x7FFFFFFFul}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(kE_UNEXPECTED, Call(Image(), id::SetDataLength, {I4(long(n))}).Hr);
    EXPECT_EQ(kE_UNEXPECTED, Call(Image(), id::ExtendDataLength, {I4(long(n)), I4(0)}).Hr);
    EXPECT_EQ(5u, Length());
    // The shared array is checked as well as the reported length, so a resize made before the
    // failure would show.
    EXPECT_EQ(5u, record.DataArray.Length());
  }
  EXPECT_EQ((std::vector<unsigned long>{1, 2, 3, 4, 5}), Words(5));
  ASSERT_EQ(S_OK, Call(Image(), id::ExtendDataLength, {I4(long(kMaxServedImageLength)), I4(0)}).Hr);
  EXPECT_EQ(kMaxServedImageLength, Length()) << "the largest flash's length itself";
}

TEST_F(DataChunkImage, ServiceNameAndOtherIdentifiers) {
  // Service names are compared without case.
  EXPECT_TRUE(Supports(Image(), L"datachunkimageinterface"));
  EXPECT_FALSE(Supports(Image(), L"FlashWriter"));
  // The numbers just after and just before the six served identifiers, 508709 to 508714, are
  // answered as not implemented.
  EXPECT_EQ(kE_NOTIMPL, Call(Image(), 508715, {I4(0)}).Hr);
  EXPECT_EQ(kE_NOTIMPL, Call(Image(), 508708).Hr);
  // An image made without a record is empty but usable: its length is 0 and its first word reads
  // as 0.
  ComRef<TDataChunkImageInterface> empty{New<TDataChunkImageInterface>()};
  EXPECT_EQ(0, Call(static_cast<IDispatch*>(empty.Get()), id::GetDataLength).Int());
  EXPECT_EQ(0, Call(static_cast<IDispatch*>(empty.Get()), id::GetDataWord, {I4(0)}).Int());
}

// ---- The program-file loading helper

// The chunks the stand-in loader reports: (address, size, first byte).
struct PlannedChunk {
  // Size counts bytes of the program, though each byte travels in a 32-bit cell of its own.
  std::uint64_t Address, Size;
  std::uint32_t First;
};
// The loader is a plain function that can't carry state, so each test puts its plan here before
// calling ProcessFile.
std::vector<PlannedChunk> gPlanned;
// A test that sets this to false must set it back, or later tests would see a failing loader.
bool gLoaderAnswer = true;

// Ignores the file name and reports the planned chunks in the order listed, which need not be the
// order of their addresses.
bool PlannedLoader(const WideString&, const TBytesLoaded& sink) {
  for (const PlannedChunk& c : gPlanned) {
    // The cells live just for this round, so the receiver has to copy them during the call.
    std::vector<std::uint32_t> cells(std::size_t(c.Size));
    // The values count up from First: {20, 16, 100} gives 100 to 115 at addresses 20 to 35.
    for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = c.First + std::uint32_t(i);
    sink(c.Address, c.Size, cells.data());
  }
  return gLoaderAnswer;
}

// The runs of bytes a file names, each at its address: chunks far apart stay
// apart, chunks that overlap or meet join (the later one's bytes over the
// earlier's), and a byte no chunk names is in no block. The buffer of a
// target-resident program keeps the distances, zeros between.
TEST(LoadFileCallBackHelper, BlocksAreTheRunsTheFileNamesEachAtItsAddress) {
  // Builds the same counting values as the loader, so run(5, 4) is 5, 6, 7, 8.
  auto run = [](std::uint32_t first, std::size_t count) {
    std::vector<std::uint32_t> v(count);
    for (std::size_t i = 0; i < count; ++i) v[i] = first + std::uint32_t(i);
    return v;
  };
  auto join = [](std::vector<std::vector<std::uint32_t>> parts) {
    std::vector<std::uint32_t> all;
    for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  struct Block {
    std::uint32_t Address;
    std::vector<std::uint32_t> Cells;
  };
  // An empty buffer means it is not compared for that case; the far gap is checked after the loop
  // instead.
  struct Case {
    const char* what;
    std::vector<PlannedChunk> chunks;
    std::vector<Block> blocks;
    std::vector<std::uint32_t> buffer;
  };
  // In the short gap the first chunk ends at 16 and the next starts at 20, so the buffer has four
  // zeros between. In the overlap, 1 to 8 are laid down first and 50, 51 replace the cells at 2
  // and 3, giving 1, 2, 50, 51, 5, 6, 7, 8.
  const Case cases[] = {
      {"a short gap", {{0, 16, 1}, {20, 16, 100}}, {{0, run(1, 16)}, {20, run(100, 16)}},
       join({run(1, 16), std::vector<std::uint32_t>(4, 0), run(100, 16)})},
      {"a far gap, reported last first", {{0x08020000, 4, 100}, {0x08000000, 4, 1}},
       {{0x08000000, run(1, 4)}, {0x08020000, run(100, 4)}}, {}},
      {"an absolute address", {{0x20000000, 4, 7}}, {{0x20000000, run(7, 4)}}, run(7, 4)},
      {"an overlap: the later chunk's bytes", {{0, 8, 1}, {2, 2, 50}}, {{0, join({run(1, 2), run(50, 2), run(5, 4)})}},
       join({run(1, 2), run(50, 2), run(5, 4)})},
      {"chunks that meet", {{16, 4, 1}, {0, 16, 100}}, {{0, join({run(100, 16), run(1, 4)})}},
       join({run(100, 16), run(1, 4)})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gPlanned = c.chunks;
    TLoadFileCallBackHelper helper(&PlannedLoader);
    EXPECT_TRUE(helper.ProcessFile(L"planned"));
    // The count must match before the loop below may index the blocks.
    ASSERT_EQ(c.blocks.size(), helper.Blocks().size());
    for (std::size_t k = 0; k < c.blocks.size(); ++k) {
      EXPECT_EQ(c.blocks[k].Address, helper.Blocks()[k].Address) << k;
      EXPECT_EQ(c.blocks[k].Cells, helper.Blocks()[k].Cells) << k;
    }
    if (!c.buffer.empty()) {
      EXPECT_EQ(c.buffer, helper.GetBuffer().Cells());
    }
  }
  // A program's bytes 128 KB apart are placed 128 KB apart.
  gPlanned = {{0x08020000, 4, 100}, {0x08000000, 4, 1}};
  TLoadFileCallBackHelper helper(&PlannedLoader);
  ASSERT_TRUE(helper.ProcessFile(L"planned"));
  const TDynamicLongWordArray buffer = helper.GetBuffer();
  // The buffer starts at the lowest address, not at zero: 0x08020000 - 0x08000000 = 0x20000, plus
  // the four cells of the upper chunk.
  ASSERT_EQ(0x20004u, buffer.Length());
  // The upper chunk was reported first but still lands at its distance from the lower one; index 4
  // is the first cell of the gap.
  EXPECT_EQ(100u, buffer[0x20000]);
  EXPECT_EQ(0u, buffer[4]);
}

TEST(LoadFileCallBackHelper, EachFileStartsAFreshBuffer) {
  gPlanned = {{0, 4, 1}};
  gLoaderAnswer = true;
  TLoadFileCallBackHelper helper(&PlannedLoader);
  ASSERT_TRUE(helper.ProcessFile(L"first"));
  // Taken before the second file is loaded, to show that the helper starts a new buffer instead of
  // rewriting this one.
  const TDynamicLongWordArray kept = helper.GetBuffer();
  gPlanned = {{0, 2, 9}};
  gLoaderAnswer = false;
  // ProcessFile passes on the loader's false, yet the cells reported before it are still
  // collected, as the buffer check below shows.
  EXPECT_FALSE(helper.ProcessFile(L"second")) << "the loader's answer";
  gLoaderAnswer = true;
  EXPECT_EQ((std::vector<std::uint32_t>{9, 10}), helper.GetBuffer().Cells());
  EXPECT_EQ((std::vector<std::uint32_t>{1, 2, 3, 4}), kept.Cells()) << "an image made from the first file keeps it";
}

TEST(LoadFileCallBackHelper, ChunkTooLargeRaises) {
  TLoadFileCallBackHelper helper(&PlannedLoader);
  const std::uint32_t cell = 0;
  // There is one cell behind the pointer, so the size must be refused before any data is read.
  EXPECT_THROW(helper.Callback(0, 0xFFFFFFFFFFFFull, &cell), Exception);
  EXPECT_EQ(0u, helper.GetBuffer().Length());
  const std::vector<std::uint32_t> cells(32, 0x5A);
  // 0xFFFFFFF0 + 32 is 0x100000010, beyond a 32-bit address.
  EXPECT_THROW(helper.Callback(0xFFFFFFF0, cells.size(), cells.data()), Exception) << "past the address space";
  // An address whose sum with the size wraps 64 bits lies past it too.
  EXPECT_THROW(helper.Callback(0xFFFFFFFFFFFFFFF0ull, 16, cells.data()), Exception) << "wrapping 64 bits";
  // A refused chunk must leave nothing behind in the buffer.
  EXPECT_EQ(0u, helper.GetBuffer().Length());
}

TEST(LoadFileCallBackHelper, HexFileFromRamCollectsItsDataBytes) {
  TestFolder folder;
  // The linear record sets the upper half of the address, so the data starts at 0x20000000. The
  // three data records follow each other without a gap at offsets 0, 16 and 32.
  const std::wstring path = folder.Write(L"driver.hex", HexLinear(0x2000) + HexData(0, Bytes(0x10, 16)) +
                                                          HexData(16, Bytes(0x20, 16)) + HexData(32, Bytes(0x30, 3)) +
                                                          HexEnd());
  // This test uses the real file loader instead of the planned one, so parsing and collecting are
  // checked together.
  TLoadFileCallBackHelper helper(&LoadProgramFile);
  ASSERT_TRUE(helper.ProcessFile(path));
  std::vector<std::uint32_t> expected;
  for (const auto& part : {Bytes(0x10, 16), Bytes(0x20, 16), Bytes(0x30, 3)}) expected.insert(expected.end(), part.begin(), part.end());
  // The buffer holds just the 16 + 16 + 3 = 35 data bytes, one per cell, with no zeros for the
  // addresses below the first.
  EXPECT_EQ(expected, helper.GetBuffer().Cells());
}

}  // namespace

}  // namespace images_test
