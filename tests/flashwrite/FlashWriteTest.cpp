// The flash algorithm through the writer's dispatch identifiers, as the host
// and the flash memory utility dialog call it, on simulated STM32 flash:
// program and verify, progress, widening with and without preserve, chunk
// errors and the user's answer, erase, blank check and compare.
#include "FlashWriterFixture.h"
#include "HostExports.h"

#include <array>
#include <chrono>
#include <map>

namespace flashwrite_test {
using namespace testsupport;

namespace {

class FlashWrite : public FlashWriterTest {
protected:
  using FlashWriterTest::FlashWriterTest;

  TCall Program(std::uint32_t address, const std::vector<std::uint8_t>& bytes, bool preserve = false,
                bool verify = true, long space = 0) {
    auto image = Image(address, bytes);
    return Call(W(), id::ProgramImage,
                {I4(space), Obj(D(image)), Bool(false), Bool(preserve), Bool(false), Bool(verify)});
  }
  TCall Compare(std::uint32_t address, const std::vector<std::uint8_t>& bytes) {
    auto image = Image(address, bytes);
    return Call(W(), id::CompareImage, {I4(0), Obj(D(image)), I4(long(address)), I4(long(bytes.size())), Bool(false)});
  }
  // Flash set as if programmed long ago (the back door).
  void Preload(std::uint32_t address, const std::vector<std::uint8_t>& bytes) {
    ASSERT_TRUE(Board->Chip().Load(address, bytes));
  }
  std::vector<long> Progress() { return Callback->Progress(); }
  std::vector<std::uint8_t> Erased(std::size_t n) { return std::vector<std::uint8_t>(n, 0xFF); }
};

TEST_F(FlashWrite, ProgramsAndVerifiesChunkByChunk) {
  const auto data = Pattern(4096, 0x10);
  const auto ram = Peek(kSram, 0x800);
  TCall call = Program(kFlash + 0x1000, data);
  ASSERT_EQ(S_OK, call.Hr);
  EXPECT_EQ(0, call.Int());
  EXPECT_EQ(data, Peek(kFlash + 0x1000, 4096));
  EXPECT_EQ(Erased(0x1000), Peek(kFlash, 0x1000)) << "nothing else changed";

  std::vector<std::uint32_t> expected = {40, 50, 52, 52, 52, 52};  // prepare and erase pages 4-7
  for (int chunk = 0; chunk < 8; ++chunk) expected.insert(expected.end(), {50, 51, 56});
  EXPECT_EQ(expected, TakeCommands());
  // After chunk k of 8 the bar stands at 100 + k x 900 / 8, then 1000.
  std::vector<long> progress = {0, 0, 50, 100};
  for (int chunk = 1; chunk <= 8; ++chunk) progress.push_back(100 + chunk * 900 / 8);
  progress.push_back(1000);
  EXPECT_EQ(progress, Progress());
  const auto after = Peek(kSram, 0x800);
  EXPECT_TRUE(std::equal(ram.begin(), ram.begin() + 0x400, after.begin())) << "the image area put back";
  EXPECT_TRUE(std::equal(ram.begin() + 0x434, ram.begin() + 0x634, after.begin() + 0x434)) << "the data area";
  EXPECT_TRUE(Dialogs.All().empty());
}

TEST_F(FlashWrite, CommandArgumentsAndStatusesThatAreNotLookedAt) {
  Programmer.FailCommand(40, 5, 1);  // the install's initialisation
  ASSERT_EQ(0, Program(kFlash + kPage, Pattern(512, 2), false, false).Int());
  EXPECT_EQ(Pattern(512, 2), Peek(kFlash + kPage, 512)) << "programming went on";
  const auto& commands = Programmer.Commands();
  ASSERT_EQ(7u, commands.size()) << "the page: two chunks";
  EXPECT_EQ((std::array<std::uint32_t, 4>{1, 1, 0, 0}), commands[1].Args) << "prepare: the page's sector";
  EXPECT_EQ((std::array<std::uint32_t, 4>{kFlash + kPage, kFlash + 2 * kPage, 0, 0}), commands[2].Args);
  EXPECT_EQ((std::array<std::uint32_t, 4>{kFlash + kPage, kDataArea, 512, 12000}), commands[4].Args)
      << "copy to flash: flash, RAM, count, kHz";
  TakeCommands();

  // The general erase: one command for the sector range, with kHz.
  TestWriterConfig general;
  general.EraseEachSector = false;
  auto writer = MakeWriter(general);
  std::int32_t result = -1;
  ASSERT_EQ(S_OK, writer->EraseSectorRange(0, 3, 5, result));
  ASSERT_EQ(3u, Programmer.Commands().size());
  EXPECT_EQ((std::array<std::uint32_t, 4>{3, 5, 12000, 0}), Programmer.Commands()[2].Args);
}

TEST_F(FlashWrite, OneKilobyteAtAPageBoundary) {
  ASSERT_EQ(0, Program(kFlash + 3 * kPage, Pattern(1024, 1), false, false).Int());
  EXPECT_EQ((std::vector<std::uint32_t>{40, 50, 52, 50, 51, 50, 51}), TakeCommands())
      << "one page erased, two chunks of 512";
  EXPECT_EQ((std::vector<long>{0, 0, 50, 100, 550, 1000, 1000}), Progress());
}

TEST_F(FlashWrite, PreserveKeepsTheSectorAndPadErasesThePage) {
  const auto old = Pattern(kPage, 0x80);
  for (bool preserve : {true, false}) {
    Preload(kFlash + kPage, old);
    const std::vector<std::uint8_t> ten = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    ASSERT_EQ(0, Program(kFlash + kPage + 4, ten, preserve).Int()) << preserve;
    std::vector<std::uint8_t> expected = preserve ? old : Erased(kPage);
    std::copy(ten.begin(), ten.end(), expected.begin() + 4);
    EXPECT_EQ(expected, Peek(kFlash + kPage, kPage)) << (preserve ? "preserve" : "pad");
    EXPECT_EQ(Erased(kPage), Peek(kFlash, kPage)) << "the page before";
  }
}

TEST_F(FlashWrite, ACancelledChunkErrorEndsTheWrite) {
  Programmer.FailCommand(51, 9, 2);  // the second chunk
  Dialogs.AnswerNext({IDCANCEL});
  const auto ram = Peek(kSram, 0x400);
  TCall call = Program(kFlash, Pattern(2048, 3), false, false);
  ASSERT_EQ(S_OK, call.Hr);
  EXPECT_EQ(9, call.Int());
  ASSERT_EQ(1u, Dialogs.All().size());
  EXPECT_EQ(L"Error: SECTOR_NOT_PREPARED_FOR_WRITE_OPERATION\r\n OK to continue?", Dialogs.All()[0].Text);
  EXPECT_EQ(L"Confirm", Dialogs.All()[0].Caption);
  EXPECT_EQ(Pattern(512, 3), Peek(kFlash, 512)) << "the first chunk";
  EXPECT_EQ(Erased(1536), Peek(kFlash + 512, 1536)) << "the failed and the later chunks";
  EXPECT_EQ((std::vector<long>{0, 0, 50, 100, 325, 1000}), Progress());
  EXPECT_EQ(ram, Peek(kSram, 0x400));
}

// The second of four pages fails to erase: the write stops before any chunk,
// says so, and answers the erase's status; the old data of the failed page
// stays, and no byte of the image reaches flash.
TEST_F(FlashWrite, AFailedEraseProgramsNothingAndAnswersItsStatus) {
  const auto old = Pattern(4 * kPage, 0x60);
  Preload(kFlash, old);
  Programmer.FailCommand(52, 7, 2);
  const auto ram = Peek(kSram, 0x400);
  TCall call = Program(kFlash, Pattern(4 * kPage, 3), false, false);
  ASSERT_EQ(S_OK, call.Hr);
  EXPECT_EQ(7, call.Int());
  EXPECT_EQ((std::vector<std::wstring>{L"Erase failed (INVALID_SECTOR): nothing was programmed!"}), Dialogs.Texts());
  EXPECT_EQ((std::vector<std::uint32_t>{40, 50, 52, 52, 52, 52}), TakeCommands()) << "every page's erase, no chunk";
  EXPECT_EQ(Erased(kPage), Peek(kFlash, kPage));
  EXPECT_EQ(std::vector<std::uint8_t>(old.begin() + kPage, old.begin() + 2 * kPage), Peek(kFlash + kPage, kPage));
  EXPECT_EQ(Erased(2 * kPage), Peek(kFlash + 2 * kPage, 2 * kPage));
  EXPECT_EQ((std::vector<long>{0, 0, 50, 100, 1000}), Progress());
  EXPECT_EQ(ram, Peek(kSram, 0x400));
}

// The user goes past a failed chunk, and the rest goes in; the write still
// answers the failure, whose bytes are not in flash.
TEST_F(FlashWrite, AnAnsweredChunkErrorGoesOn) {
  Programmer.FailCommand(51, 12, 1);
  TCall call = Program(kFlash, Pattern(1024, 3), false, false);
  EXPECT_EQ((std::vector<std::wstring>{L"Error: STATUS_12\r\n OK to continue?"}), Dialogs.Texts());
  EXPECT_EQ(12, call.Int()) << "the failed chunk's status, whatever the later one answered";
  EXPECT_EQ(Erased(512), Peek(kFlash, 512)) << "the failed chunk";
  const auto data = Pattern(1024, 3);
  EXPECT_EQ(std::vector<std::uint8_t>(data.begin() + 512, data.end()), Peek(kFlash + 512, 512))
      << "the second chunk is written";
  EXPECT_EQ((std::vector<long>{0, 0, 50, 100, 550, 1000, 1000}), Progress());
}

// A program that answers 256, the writer's own number for a command that ran
// past its limit, failed; it did not run out of time: its chunk is asked
// about and the write goes on, its erase is said to have failed, and a later
// page is still erased.
TEST_F(FlashWrite, AProgramsOwnStatusOf256IsItsFailureNotATimeOut) {
  Programmer.FailCommand(51, 256, 1);
  TCall chunk = Program(kFlash, Pattern(1024, 3), false, false);
  EXPECT_EQ((std::vector<std::wstring>{L"Error: STATUS_256\r\n OK to continue?"}), Dialogs.Texts());
  EXPECT_EQ(256, chunk.Int());
  const auto data = Pattern(1024, 3);
  EXPECT_EQ(std::vector<std::uint8_t>(data.begin() + 512, data.end()), Peek(kFlash + 512, 512))
      << "the second chunk is written";
  Programmer.ClearFaults();
  Dialogs.Clear();
  TakeCommands();

  Programmer.FailCommand(52, 256, Programmer.Runs(52) + 1);
  TCall erase = Program(kFlash, Pattern(2 * kPage, 5), false, false);
  EXPECT_EQ(256, erase.Int());
  EXPECT_EQ((std::vector<std::wstring>{L"Erase failed (STATUS_256): nothing was programmed!"}), Dialogs.Texts());
  EXPECT_EQ((std::vector<std::uint32_t>{40, 50, 52, 52}), TakeCommands()) << "the second page is erased all the same";
}

// Three pages of old data, 4 to 6, programmed over (with "preserve", 16
// bytes into page 4 to 16 bytes into page 7: the head and tail are old data
// to keep). The write stops at the host's abort or the user's Cancel: no
// page is erased after it, and the kept bytes that an erased page lost are
// programmed back before the write answers its failure.
TEST_F(FlashWrite, AStoppedWriteErasesNoMoreAndPutsBackWhatPreserveKept) {
  constexpr std::uint32_t kAt = kFlash + 4 * kPage;
  const auto old = Pattern(4 * kPage, 0x5A);
  const auto data = Pattern(3 * kPage, 0x11);
  const struct {
    const char* Name;
    bool Preserve;
    unsigned AbortAt;      // the callback's abort answer from this question on (0: none)
    bool SlowErase;        // the first erase runs long, so that it is asked about meanwhile
    unsigned FailedChunk;  // a chunk whose program fails and is cancelled (0: none)
    std::uint32_t Status;
    std::uint32_t ErasedPages;  // pages 4 ... erased before the stop
    std::uint32_t Written;      // image bytes in flash
  } rows[] = {
      // Asked before the write, before erasing, in the erase, then before each page after the first.
      {"abort between two pages", false, 4, false, 0, 1, 1, 0},
      {"abort while a page erases", false, 4, true, 0, 1, 0, 0},
      {"preserve, abort between two pages", true, 4, false, 0, 1, 1, 0},
      {"preserve, abort before the fourth chunk", true, 10, false, 0, 1, 4, 1536 - 16},
      {"preserve, the last chunk cancelled", true, 0, false, 8, 9, 4, 3 * kPage},
  };
  std::map<std::uint32_t, unsigned> runs;  // of each command so far: the programmer counts from the first
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    Preload(kAt, old);
    Callback->Clear();
    Callback->AbortFromQuestion(row.AbortAt);
    if (row.SlowErase) Programmer.SlowCommand(52, runs[52] + 1, std::chrono::milliseconds(500));
    if (row.FailedChunk) {
      Programmer.FailCommand(51, 9, runs[51] + row.FailedChunk);
      Dialogs.AnswerNext({IDCANCEL});
    }
    const std::uint32_t file = row.Preserve ? kAt + 16 : kAt;
    const auto ram = Peek(kSram, 0x800);
    EXPECT_EQ(long(row.Status), Program(file, data, row.Preserve, false).Int());
    for (const auto& c : Programmer.Commands()) ++runs[c.Command];
    if (row.SlowErase) ++runs[52];  // abandoned: never carried out, so not listed
    // The old data, what the erase took, then the image's bytes that went in.
    auto expected = old;
    std::fill_n(expected.begin(), row.ErasedPages * kPage, 0xFF);
    if (row.Preserve) {
      std::copy_n(old.begin(), 16, expected.begin());
      if (row.ErasedPages == 4) std::copy(old.end() - (kPage - 16), old.end(), expected.end() - (kPage - 16));
    }
    const std::uint32_t skip = file - kAt;
    std::copy_n(data.begin(), row.Written, expected.begin() + skip);
    EXPECT_EQ(expected, Peek(kAt, 4 * kPage));
    const auto after = Peek(kSram, 0x800);
    EXPECT_TRUE(std::equal(ram.begin(), ram.begin() + 0x400, after.begin())) << "the image area put back";
    EXPECT_TRUE(std::equal(ram.begin() + 0x434, ram.end(), after.begin() + 0x434)) << "the data area and above";
    Callback->AbortFromQuestion(0);
    Programmer.ClearCommands();
    Dialogs.Clear();
  }
}

TEST_F(FlashWrite, AbortBeforeAChunk) {
  Callback->AbortFromQuestion(4);  // two before widening and erasing, one in the erase, then the first chunk's
  EXPECT_EQ(1, Program(kFlash, Pattern(1024, 3)).Int());
  EXPECT_EQ((std::vector<std::uint32_t>{40, 50, 52}), TakeCommands());
  EXPECT_EQ((std::vector<long>{0, 0, 50, 100, 1000}), Progress());
}

TEST_F(FlashWrite, AnEmptyImageProgramsNothing) {
  EXPECT_EQ(0, Program(kFlash, {}).Int());
  EXPECT_TRUE(TakeCommands().empty());
  EXPECT_EQ((std::vector<long>{0, 0, 1000}), Progress());
}

// However a program run ends once its progress has started, the host's
// callback hears 1000 last: a host call failing while the program goes in,
// and an image the address space cannot hold.
TEST_F(FlashWrite, AProgramRunThatFailsEndsItsProgressAt1000) {
  const auto flash = Peek(kFlash + kPage, kPage);
  struct Row {
    const char* Name;
    std::uint32_t Address;
    std::size_t Count;
    bool FailInstall;
  };
  const Row rows[] = {
      {"a host call of the install failing", kFlash + kPage, 64, true},
      {"an image past the end of the address space", 0xFFFFFF00, 0x200, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    Callback->Clear();
    // The start's two values sent: a call a few further on is the install's.
    Callback->OnProgress([&](long) {
      if (row.FailInstall && Callback->Progress().size() == 2)
        hostsim::FailHostCall(hostsim::HostCallCount() + 5, hostsim::HostFault::Error);
    });
    TCall call = Program(row.Address, Pattern(row.Count, 3));
    hostsim::FailHostCall(0, hostsim::HostFault::None);
    Callback->OnProgress({});
    EXPECT_EQ(tvk::kE_UNEXPECTED, call.Hr);
    EXPECT_EQ((std::vector<long>{0, 0, 1000}), Progress());
    EXPECT_EQ(flash, Peek(kFlash + kPage, kPage));
    TakeCommands();
  }
  EXPECT_EQ(0, Program(kFlash + kPage, Pattern(64, 3)).Int()) << "the same program again";
  EXPECT_EQ(Pattern(64, 3), Peek(kFlash + kPage, 64));
}

TEST_F(FlashWrite, AnUnknownFlashSpaceIsTheFirst) {
  EXPECT_EQ(0, Program(kFlash + kPage, Pattern(16, 9), false, true, 7).Int());
  EXPECT_EQ(Pattern(16, 9), Peek(kFlash + kPage, 16));
}

TEST_F(FlashWrite, EraseByProgrammingLeavesTheEndAndTheRest) {
  const auto old = Pattern(kPage, 0x40);
  Preload(kFlash + 2 * kPage, old);
  TCall call = Call(W(), id::EraseAddressRange, {I4(0), I4(kFlash + 2 * kPage + 16), I4(kFlash + 2 * kPage + 32), Bool(true)});
  ASSERT_EQ(S_OK, call.Hr);
  EXPECT_EQ(0, call.Int());
  auto expected = old;
  std::fill(expected.begin() + 16, expected.begin() + 32, 0xFF);
  EXPECT_EQ(expected, Peek(kFlash + 2 * kPage, kPage));
}

TEST_F(FlashWrite, EraseBySectorAndDevice) {
  for (std::uint32_t s : {2u, 3u, 4u}) Preload(kFlash + s * kPage, Pattern(kPage, std::uint8_t(s)));
  ASSERT_EQ(0, Call(W(), id::EraseSectorRange, {I4(0), I4(3), I4(3)}).Int());
  EXPECT_EQ(Pattern(kPage, 2), Peek(kFlash + 2 * kPage, kPage));
  EXPECT_EQ(Erased(kPage), Peek(kFlash + 3 * kPage, kPage));
  EXPECT_EQ(Pattern(kPage, 4), Peek(kFlash + 4 * kPage, kPage));
  EXPECT_EQ((std::vector<std::uint32_t>{40, 50, 52}), TakeCommands());

  ASSERT_EQ(0, Call(W(), id::EraseDevice, {I4(0)}).Int());
  EXPECT_EQ((std::vector<std::uint32_t>{40, 58}), TakeCommands());
  EXPECT_EQ(Erased(5 * kPage), Peek(kFlash, 5 * kPage));
}

TEST_F(FlashWrite, BlankCheckOfTheFirstSector) {
  EXPECT_EQ(0, Call(W(), id::BlankCheckSectors, {I4(0), I4(5), I4(5)}).Int());
  Preload(kFlash + 5 * kPage + 100, {0x00});
  EXPECT_EQ(8, Call(W(), id::BlankCheckSectors, {I4(0), I4(5), I4(5)}).Int()) << "SECTOR_NOT_BLANK";
  EXPECT_EQ(0, Call(W(), id::BlankCheckSectors, {I4(0), I4(6), I4(6)}).Int());
}

TEST_F(FlashWrite, CompareCountsDifferingBytesInReadBlocks) {
  auto data = Pattern(2500, 0x21);
  Preload(kFlash + kPage, data);
  TCall same = Compare(kFlash + kPage, data);
  ASSERT_EQ(S_OK, same.Hr);
  EXPECT_EQ(0, same.Int());
  EXPECT_EQ((std::vector<long>{0, 500, 1000, 1000}), Progress()) << "two blocks of 1024, then 452";
  data[0] ^= 1;
  data[1500] ^= 0x80;
  data[2499] ^= 0xFF;
  EXPECT_EQ(3, Compare(kFlash + kPage, data).Int());
  EXPECT_EQ(std::vector<std::uint32_t>(2, 40), TakeCommands()) << "each compare installs; it reads, it runs no command";
  Callback->Clear();
  // Nothing to compare: the core is not reset for it, and the host still hears the end.
  const std::uint64_t scans = Board->Counters().DrScans;
  EXPECT_EQ(0, Compare(kFlash, {}).Int());
  EXPECT_TRUE(TakeCommands().empty());
  EXPECT_EQ(scans, Board->Counters().DrScans);
  ASSERT_FALSE(Progress().empty());
  EXPECT_EQ(1000, Progress().back());
}

// The user's abort, seen by the host once some blocks of a compare were read
// (its progress): the compare reads no block after it and answers 1, as an
// aborted write does, not the count of the bytes it read; the host hears 1000 last.
TEST_F(FlashWrite, AnAbortStopsACompareAtItsNextBlock) {
  constexpr std::uint32_t kAt = kFlash + 2 * kPage, kBlock = 1024;
  const auto data = Pattern(8 * kBlock + 100, 0x44);  // eight blocks, then 100 bytes: steps of 125
  Preload(kAt, data);
  const struct {
    const char* Name;
    long AbortAt;        // the progress from which the user asks to abort
    std::uint32_t Read;  // bytes of flash read
  } rows[] = {
      {"before the first block", 0, 0},
      {"after the first block", 125, kBlock},
      {"in the middle", 625, 5 * kBlock},
      {"before the last short read", 1000, 8 * kBlock},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    Callback->Clear();
    Callback->AbortFromQuestion(0);
    bool asked = false;
    Callback->OnProgress([&](long position) {
      if (asked || position != row.AbortAt) return;
      asked = true;
      Callback->AbortFromQuestion(Callback->Questions() + 1);
    });
    Board->Chip().StartBusLog();
    TCall call = Compare(kAt, data);
    Board->Chip().StopBusLog();
    std::uint32_t read = 0;
    for (const hostsim::SimBusAccess& access : Board->Chip().TakeBusLog())
      if (!access.Write && access.Address >= kAt && access.Address < kAt + data.size()) read += access.Size;
    ASSERT_EQ(S_OK, call.Hr);
    EXPECT_EQ(1, call.Int());
    EXPECT_EQ(row.Read, read);
    ASSERT_FALSE(Progress().empty());
    EXPECT_EQ(1000, Progress().back());
  }
  Callback->OnProgress(nullptr);
  Callback->AbortFromQuestion(0);
  EXPECT_EQ(0, Compare(kAt, data).Int()) << "the same compare, not aborted";
}

// The bar stands at the share of the blocks read: the last of three is the end,
// not the sum of three rounded steps.
TEST_F(FlashWrite, ACompareMovesTheBarByTheShareOfItsBlocksRead) {
  Preload(kFlash + kPage, Pattern(3072, 0x21));
  ASSERT_EQ(0, Compare(kFlash + kPage, Pattern(3072, 0x21)).Int());
  EXPECT_EQ((std::vector<long>{0, 333, 666, 1000, 1000}), Progress());
}

// A compare whose range runs past 0xFFFFFFFF would read its last blocks from
// address 0 and count them: it fails before anything is installed or read.
TEST_F(FlashWrite, ACompareRunningPastTheEndOfTheAddressSpaceFailsAndReadsNothing) {
  const std::uint64_t scans = Board->Counters().DrScans;
  TCall call = Compare(0xFFFFFC00, Pattern(0x800, 0x31));
  EXPECT_TRUE(FAILED(call.Hr));
  EXPECT_EQ(scans, Board->Counters().DrScans);
  EXPECT_TRUE(TakeCommands().empty());
  // Memory at the top of the space, so that the reads there are done.
  Board->Chip().AddReadOnlyBank(0xFFFFFC00, 0x400, 0x00);
  EXPECT_EQ(S_OK, Compare(0xFFFFFC00, std::vector<std::uint8_t>(0x400, 0)).Hr) << "up to the last byte it compares";
}

// ---- Progress that the chunk count divides

// 256 sectors of 512 bytes, programmed through a data area of AreaSize bytes.
template <std::uint32_t AreaSize>
class FlashWriteArea : public FlashWrite {
protected:
  FlashWriteArea() : FlashWrite(Config(), hostsim::SimFlashLayout::Uniform(kFlash, 512, 256)) {}
  static TestWriterConfig Config() {
    TestWriterConfig config;
    config.SectorSize = 512;
    config.SectorCount = 256;
    config.DataAreaSize = AreaSize;
    return config;
  }
};
using FlashWriteLargeArea = FlashWriteArea<1024>;
using FlashWriteSmallArea = FlashWriteArea<16>;

TEST_F(FlashWriteLargeArea, OneAndAHalfDataAreasEndAt1000) {
  const auto data = Pattern(1536, 5);
  ASSERT_EQ(0, Program(kFlash + 1024, data).Int());
  EXPECT_EQ(data, Peek(kFlash + 1024, 1536));
  // Two chunks (1024 and 512): 450 each, where 900 / ((n + 1) / c) would give 900.
  EXPECT_EQ((std::vector<long>{0, 0, 50, 100, 550, 1000, 1000}), Progress());
  for (long p : Progress()) EXPECT_LE(p, 1000);
}

// A long download moves the bar with its chunks, however many there are: the
// share of the chunks done, not a whole step per chunk that rounds to 0.
TEST_F(FlashWriteSmallArea, OverAThousandChunksMoveTheBarWithEachChunk) {
  constexpr int kChunks = 1024;  // 32 whole sectors of 512
  const auto data = Pattern(16 * kChunks, 7);
  ASSERT_EQ(0, Program(kFlash, data, false, false).Int());
  EXPECT_EQ(data, Peek(kFlash, data.size()));
  const std::vector<long> progress = Progress();
  ASSERT_EQ(std::size_t(4 + kChunks + 1), progress.size());
  EXPECT_EQ((std::vector<long>{0, 0, 50, 100}), std::vector<long>(progress.begin(), progress.begin() + 4));
  for (int chunk = 1; chunk <= kChunks; ++chunk)
    EXPECT_EQ(100 + chunk * 900 / kChunks, progress[std::size_t(3 + chunk)]) << "after chunk " << chunk;
  EXPECT_EQ(1000, progress.back());
}

// The host's own image claiming more bytes than any flash a writer serves:
// programming and compare fail before a byte is asked for or a command runs.
TEST_F(FlashWrite, AHostImageLongerThanAnyFlashIsRefusedBeforeItsBytesAreRead) {
  auto image = hostsim::SimRef<hostsim::FakeHostObject>::Adopt(new hostsim::FakeHostObject);
  image->ReturnInt(508709, long(kFlash));
  image->ReturnInt(508711, long(tvk::kMaxServedImageLength) + 1);
  // Each cell asked for fails, so that a writer that reads them stops at the first.
  image->Serve(508713, "i", [](std::vector<VARIANT*>&, VARIANT*) { return E_FAIL; });
  const auto flash = Peek(kFlash, 0x400);
  IDispatch* served = static_cast<IDispatch*>(image.Get());
  EXPECT_EQ(tvk::kE_UNEXPECTED,
            Call(W(), id::ProgramImage, {I4(0), Obj(served), Bool(false), Bool(false), Bool(false), Bool(false)}).Hr);
  EXPECT_EQ(tvk::kE_UNEXPECTED,
            Call(W(), id::CompareImage, {I4(0), Obj(served), I4(long(kFlash)), I4(16), Bool(false)}).Hr);
  EXPECT_EQ(0u, image->CallCount(508713)) << "no cell asked for";
  EXPECT_TRUE(TakeCommands().empty());
  EXPECT_EQ(flash, Peek(kFlash, 0x400));
}

}  // namespace

}  // namespace flashwrite_test
