// A target-resident program that takes far longer than any sound command:
// the writer gives up at the command's limit (shortened here), halts the
// core, answers its time-out status and puts target RAM back, with or
// without a callback to ask. The writer times it by a clock of the test's,
// which its waits move on: a busy machine changes nothing.
#include "FlashWriterFixture.h"

#include <algorithm>
#include <chrono>
#include <functional>

namespace flashwrite_test {
using namespace testsupport;

namespace {

constexpr std::uint32_t kCommandLimitMs = 100, kSectorLimitMs = 300, kDeviceLimitMs = 500;
// Longer than every limit: a writer without one waits it out and succeeds.
constexpr std::chrono::milliseconds kSlowRun{3000};

// The writer's clock: each wait moves it on by what was asked, and lets a
// real millisecond pass for the simulated core.
std::uint64_t gClockMs = 0;
std::uint64_t ClockNow() { return gClockMs; }
void ClockWait(std::uint32_t milliseconds) {
  gClockMs += milliseconds;
  Sleep(1);
}

class FlashTimeOut : public FlashWriterTest {
protected:
  FlashTimeOut() {
    Saved = tvk::SetRemoteCommandTimeLimits({kCommandLimitMs, kSectorLimitMs, kDeviceLimitMs});
    SavedClock = tvk::SetRemoteCommandClock({&ClockNow, &ClockWait});
    EXPECT_TRUE(Board->Chip().Load(kSram, Before));
    std::int32_t result = -1;
    EXPECT_EQ(S_OK, Writer->SetFlashWriterCallback(tvk::IFlashWriterCallback(), result)) << "no callback to ask";
  }
  ~FlashTimeOut() override {
    tvk::SetRemoteCommandClock(SavedClock);
    tvk::SetRemoteCommandTimeLimits(Saved);
  }

  tvk::TRemoteCommandTimeLimits Saved;
  tvk::TRemoteCommandClock SavedClock;
  std::vector<std::uint8_t> Before = Pattern(0x800, 0x44);
};

TEST_F(FlashTimeOut, EachCommandEndsAtItsLimitWithTheCoreHaltedAndRamPutBack) {
  const auto old = Pattern(kPage, 0x77);
  struct Row {
    const char* Name;
    std::uint32_t SlowCommand;
    std::uint32_t LimitMs;
    std::function<TCall()> Run;
    std::vector<std::wstring> Boxes;
  } rows[] = {
      {"install", 40, kCommandLimitMs, [this] { return Call(W(), id::InstallDriver); }, {}},
      {"sector erase", 52, kSectorLimitMs, [this] { return Call(W(), id::EraseSectorRange, {I4(0), I4(3), I4(3)}); }, {}},
      {"device erase", 58, kDeviceLimitMs, [this] { return Call(W(), id::EraseDevice, {I4(0)}); }, {}},
      {"programming",
       51,
       kCommandLimitMs,
       [this] {
         auto image = Image(kFlash + 3 * kPage, Pattern(kPage, 5));
         return Call(W(), id::ProgramImage, {I4(0), Obj(D(image)), Bool(false), Bool(false), Bool(false), Bool(false)});
       },
       {L"The flash program did not finish the programming of 0x08000C00 to 0x08000DFF in time!"}},
      // Nothing was programmed: the device is not started on what is left.
      {"programming's erase, with reset after load",
       52,
       kSectorLimitMs,
       [this] {
         auto image = Image(kFlash + 3 * kPage, Pattern(kPage, 5));
         return Call(W(), id::ProgramImage, {I4(0), Obj(D(image)), Bool(false), Bool(false), Bool(true), Bool(false)});
       },
       {L"The flash program did not finish the erase of sector 3 in time!"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    ASSERT_TRUE(Board->Chip().Load(kFlash + 3 * kPage, old));
    Programmer.SlowCommand(row.SlowCommand, Programmer.Runs(row.SlowCommand) + 1, kSlowRun);
    const std::uint64_t started = gClockMs;
    const TCall call = row.Run();
    const std::uint64_t took = gClockMs - started;
    EXPECT_EQ(S_OK, call.Hr);
    EXPECT_EQ(tvk::kRemoteTimedOut, call.Int());
    EXPECT_GE(took, row.LimitMs);
    EXPECT_LT(took, std::uint64_t(kSlowRun.count() - 500)) << "ended at the limit, not by the program";
    EXPECT_EQ(row.Boxes, Dialogs.Texts());
    Dialogs.Clear();
    EXPECT_TRUE(Board->Chip().Halted());
    EXPECT_FALSE(Writer->IsDriverInstalled());
    // Programming never finished: no later command ran, and the page keeps
    // what the erase left.
    std::vector<std::uint32_t> commands = TakeCommands();
    EXPECT_TRUE(std::find(commands.begin(), commands.end(), row.SlowCommand) == commands.end());
    EXPECT_TRUE(row.SlowCommand != 51 || commands == std::vector<std::uint32_t>({40, 50, 52, 50}))
        << testing::PrintToString(commands);
    if (row.SlowCommand != 51) {
      EXPECT_EQ(old, Peek(kFlash + 3 * kPage, kPage)) << "sector 3 not erased";
    }
    const auto after = Peek(kSram, 0x800);
    EXPECT_TRUE(std::equal(Before.begin(), Before.begin() + 0x400, after.begin())) << "the image area";
    EXPECT_TRUE(std::equal(Before.begin() + 0x434, Before.begin() + 0x634, after.begin() + 0x434)) << "the data area";
  }
}

}  // namespace

}  // namespace flashwrite_test
