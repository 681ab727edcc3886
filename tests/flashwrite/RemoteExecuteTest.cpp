// The remote-execute base on the module's Cortex-M3 driver and the simulated
// chip: installing the stand-in program and putting target RAM back, the
// command block, one command's road to the core and back, aborts, and a
// writer without a program or without its driver.
#include "FlashWriterFixture.h"
#include "HostExports.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <tuple>
#include <utility>

namespace flashwrite_test {
using namespace testsupport;

namespace {

constexpr std::uint32_t kPatternBytes = 0x800;  // the image, the parameter block and the data area

class RemoteExecute : public FlashWriterTest {
protected:
  RemoteExecute() {
    EXPECT_TRUE(Board->Chip().Load(kSram, Before));
    Board->Chip().SetCoreRegisterValue(hostsim::cm3::REG_PC, 0);
  }
  std::int32_t Served(DISPID id) {
    TCall call = Call(W(), id);
    EXPECT_EQ(S_OK, call.Hr) << id;
    return call.Int();
  }
  // The stand-in image length.
  std::uint32_t ImageLength() const { return Writer->DriverImage().DataLen; }
  std::vector<std::uint8_t> Before = Pattern(kPatternBytes, 0x31);
};

// A host that keeps no reference of its own to the callback it installed,
// and takes it away from the writer in its first abort question (its job
// window went) while the install's command runs: the callback lives to the
// end of that call, the install goes on without it, and nothing keeps the
// callback after.
TEST_F(RemoteExecute, ACallbackTakenAwayInsideItsOwnQuestionOutlivesTheQuestion) {
  Fake callback = MakeFake();  // the test's reference: the object's memory, no host's
  unsigned questions = 0;
  LONG heldInside = -1;
  callback->Serve(hostsim::SimFlashCallback::kSetProgress, "i", [](std::vector<VARIANT*>&, VARIANT*) { return S_OK; });
  callback->Serve(hostsim::SimFlashCallback::kIsAbortRequested, "", [&](std::vector<VARIANT*>&, VARIANT* result) {
    if (++questions == 1) {
      EXPECT_EQ(S_OK, Call(W(), id::SetFlashWriterCallback, {Obj(nullptr)}).Hr);
      heldInside = callback->RefCount() - 1;  // the module's references left
    }
    hostsim::SetResultBool(result, false);
    return S_OK;
  });
  std::int32_t set = -1;
  ASSERT_EQ(S_OK, Writer->SetFlashWriterCallback(tvk::IFlashWriterCallback(AsDispatch(callback)), set));
  Programmer.SlowCommand(40, 1, std::chrono::milliseconds(300));  // the install's initialisation
  EXPECT_EQ(1, Served(id::InstallDriver));
  ASSERT_EQ(1u, questions);
  EXPECT_LT(0, heldInside) << "the callback was let go inside its own call";
  EXPECT_TRUE(Writer->IsDriverInstalled());
  EXPECT_EQ(1, callback->RefCount());
  EXPECT_EQ(0, Served(id::UninstallDriver));
}

TEST_F(RemoteExecute, InstallThenUninstallPutsTheImageBlocksAndDataAreaBack) {
  ASSERT_TRUE(Writer->IsDriverLoaded());
  ASSERT_GT(ImageLength(), 28u);
  ASSERT_EQ(1, Served(id::InstallDriver));
  EXPECT_TRUE(Writer->IsDriverInstalled());
  EXPECT_EQ(std::vector<std::uint32_t>{40}, TakeCommands()) << "the stand-in is initialised once";
  EXPECT_EQ(0xE7FEE7FEu, *Board->Chip().PeekWord(kSram)) << "the stand-in is in RAM";
  EXPECT_EQ(std::uint8_t(40), Peek(kParamBlock, 1)[0]) << "command 40 went through the parameter block";
  EXPECT_EQ(1, Served(id::InstallDriver)) << "installed already: nothing more";
  EXPECT_TRUE(TakeCommands().empty());

  ASSERT_EQ(0, Served(id::UninstallDriver));
  EXPECT_FALSE(Writer->IsDriverInstalled());
  // The image, the command and result blocks and the data area are the user's again.
  EXPECT_EQ(Before, Peek(kSram, kPatternBytes));
}

TEST_F(RemoteExecute, UninstallWithoutAnInstallWritesNothing) {
  const auto resets = Board->Chip().Resets();
  ASSERT_EQ(0, Served(id::UninstallDriver));
  EXPECT_EQ(Before, Peek(kSram, kPatternBytes));
  EXPECT_EQ(resets + 1, Board->Chip().Resets()) << "the processor is still reset";

  // Nor does a second uninstall after one that put RAM back.
  ASSERT_EQ(1, Served(id::InstallDriver));
  ASSERT_EQ(0, Served(id::UninstallDriver));
  const std::vector<std::uint8_t> changed(16, 0x5A);
  ASSERT_TRUE(Board->Chip().Load(kSram, changed));
  ASSERT_EQ(0, Served(id::UninstallDriver));
  EXPECT_EQ(changed, Peek(kSram, 16));
}

// The debug port dies while the program is in RAM: the restore fails and
// stays owed; a later install must not save the program as the user's RAM,
// and the next uninstall that reaches the chip puts the image and data areas back.
TEST_F(RemoteExecute, ARestoreThatFailedIsOwedUntilAnUninstallReachesTheChip) {
  ASSERT_EQ(1, Served(id::InstallDriver));
  ASSERT_EQ(0, Writer->Command(50, {0, 0}));
  Board->Dp().SetDead(hostsim::SimJtagDp::Dead::AllOnes);
  EXPECT_EQ(E_UNEXPECTED, Call(W(), id::UninstallDriver).Hr);
  Board->Dp().SetDead(hostsim::SimJtagDp::Dead::No);
  const std::uint32_t image = ImageLength(), data = kDataArea - kSram;
  EXPECT_NE(std::vector<std::uint8_t>(Before.begin(), Before.begin() + image), Peek(kSram, image))
      << "the program is still there";

  ASSERT_EQ(1, Served(id::InstallDriver));
  EXPECT_EQ(0, Writer->Command(50, {1, 1}));
  ASSERT_EQ(0, Served(id::UninstallDriver));
  const auto after = Peek(kSram, kPatternBytes);
  EXPECT_TRUE(std::equal(Before.begin(), Before.begin() + image, after.begin())) << "the image area";
  EXPECT_TRUE(std::equal(Before.begin() + data, Before.begin() + data + 512, after.begin() + data))
      << "the data area";
}

// One host call fails while the program is removed, at calls spread over
// the whole removal (the processor's reset, then the writes of each area):
// every area of target RAM whose own writes went through is the user's
// again, a removal that leaves any area as the program left it answers
// failure, and the next removal puts back what is owed.
TEST_F(RemoteExecute, AHostCallFailingWhileTheProgramIsRemovedLeavesNoAreaItCouldPutBack) {
  ASSERT_EQ(1, Served(id::InstallDriver));
  const std::uint64_t start = hostsim::HostCallCount();
  ASSERT_EQ(0, Served(id::UninstallDriver));
  const std::uint64_t calls = hostsim::HostCallCount() - start;
  ASSERT_EQ(Before, Peek(kSram, kPatternBytes));
  // The image, the command and result blocks, the data area: offsets in SRAM.
  const std::pair<std::uint32_t, std::uint32_t> areas[] = {
      {0, ImageLength()}, {kParamBlock - kSram, kDataArea - kSram}, {kDataArea - kSram, kDataArea - kSram + 512}};
  std::vector<std::uint64_t> picks;
  for (std::uint64_t k = 1; k <= std::min<std::uint64_t>(calls, 48); ++k) picks.push_back(k);
  for (std::uint64_t k = 49; k <= calls; k += std::max<std::uint64_t>(1, calls / 120)) picks.push_back(k);
  picks.push_back(calls);
  unsigned failed = 0;
  for (const std::uint64_t k : picks) {
    SCOPED_TRACE(testing::Message() << "call " << k << " of " << calls);
    ASSERT_TRUE(Board->Chip().Load(kSram, Before));
    ASSERT_EQ(1, Served(id::InstallDriver));
    HRESULT hr = S_OK;
    {
      hostsim::HostCallFailure failure(k, hostsim::HostFault::Error);
      hr = Call(W(), id::UninstallDriver).Hr;
    }
    failed += hr != S_OK;
    const std::vector<std::uint8_t> ram = Peek(kSram, kPatternBytes);
    std::string left;  // the areas not put back, as offsets
    unsigned areasLeft = 0;
    for (const auto& [from, to] : areas)
      if (!std::equal(Before.begin() + from, Before.begin() + to, ram.begin() + from)) {
        left += " [" + std::to_string(from) + ", " + std::to_string(to) + ")";
        ++areasLeft;
      }
    // A failed write leaves its own area at most.
    EXPECT_GE(1u, areasLeft) << "areas left as the program left them:" << left;
    if (!left.empty()) {
      EXPECT_NE(S_OK, hr) << "RAM not all put back, answered as success:" << left;
    }
    ASSERT_EQ(0, Served(id::UninstallDriver));
    EXPECT_EQ(Before, Peek(kSram, kPatternBytes)) << "the next removal puts back what was owed";
  }
  EXPECT_LT(0u, failed) << "the failures reached the removal";
}

// The link to the chip lost for good from each call of the install's first
// scans (a way into and out of a shift among them), then back: the same job
// asked again, and once more, installs, runs its command and puts RAM back,
// and no scan starts from a TAP state the chip is not in.
TEST_F(RemoteExecute, AfterALostLinkComesBackTheNextJobsRunAsOnAFreshModule) {
  for (std::uint64_t from = 1; from <= 12; ++from) {
    SCOPED_TRACE(testing::Message() << "host calls lost from " << from);
    ASSERT_TRUE(Board->Chip().Load(kSram, Before));
    hostsim::FailHostCallsFrom(hostsim::HostCallCount() + from, hostsim::HostFault::Error);
    EXPECT_NE(S_OK, Call(W(), id::InstallDriver).Hr);
    Call(W(), id::UninstallDriver);
    hostsim::FailHostCall(0, hostsim::HostFault::None);
    for (const char* job : {"again", "once more"}) {
      SCOPED_TRACE(job);
      EXPECT_EQ(1, Served(id::InstallDriver));
      std::int32_t status = -1;
      EXPECT_NO_THROW(status = Writer->Command(50, {0, 0}));
      EXPECT_EQ(0, status);
      EXPECT_EQ(0, Served(id::UninstallDriver));
      EXPECT_EQ(Before, Peek(kSram, kPatternBytes)) << "RAM put back";
    }
    const auto errors = Board->ProtocolErrors();
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? std::string() : std::string(errors.front().begin(), errors.front().end()));
  }
}

TEST_F(RemoteExecute, NestedScopesInstallOnceAndRestoreAtTheOuterEnd) {
  {
    tvk::TDriverTransaction outer(*Writer.Get());
    EXPECT_EQ(0, Writer->Command(50, {0, 0}));
    {
      tvk::TDriverTransaction inner(*Writer.Get());
      EXPECT_EQ(0, Writer->Command(50, {1, 1}));
    }
    EXPECT_TRUE(Writer->IsDriverInstalled());
    EXPECT_EQ(0xE7FEE7FEu, *Board->Chip().PeekWord(kSram));
  }
  EXPECT_EQ((std::vector<std::uint32_t>{40, 50, 50}), TakeCommands());
  EXPECT_FALSE(Writer->IsDriverInstalled());
  EXPECT_EQ(std::vector<std::uint8_t>(Before.begin(), Before.begin() + 0x400), Peek(kSram, 0x400));

  // The host keeps it installed over a series of operations.
  ASSERT_EQ(1, Served(id::InstallDriver));
  EXPECT_EQ(0, Writer->Command(50, {0, 0}));
  EXPECT_EQ(0, Writer->Command(50, {2, 2}));
  EXPECT_EQ(0xE7FEE7FEu, *Board->Chip().PeekWord(kSram)) << "no operation removed it";
  ASSERT_EQ(0, Served(id::UninstallDriver));
  EXPECT_EQ((std::vector<std::uint32_t>{40, 50, 50}), TakeCommands());
}

TEST_F(RemoteExecute, OneCommandResetsStartsAtTheEntryAndReadsItsResult) {
  Programmer.FailCommand(53, 8, 1);
  const auto resets = Board->Chip().Resets();
  EXPECT_EQ(8, Writer->Command(53, {0x08000000, 1024, 0}));
  EXPECT_EQ(8u, Writer->CommandResult().statusCode);
  // Install, command 40, command 53 and the uninstall each reset the processor.
  EXPECT_EQ(resets + 4, Board->Chip().Resets());
  EXPECT_EQ((std::vector<std::uint32_t>{40, 53}), TakeCommands());

  // The stand-in ran where the writer started the core and stopped it there.
  ASSERT_EQ(1, Served(id::InstallDriver));
  EXPECT_EQ(0, Writer->Command(53, {0x08000000, 1024, 0}));
  EXPECT_EQ(kSram, Board->Chip().CoreRegisterValue(hostsim::cm3::REG_PC));
  EXPECT_EQ(hostsim::SimStop::BkptInstruction, Board->Chip().LastStop());
  ASSERT_EQ(0, Served(id::UninstallDriver));
}

TEST_F(RemoteExecute, CommandBlocksInTheTargetsByteOrder) {
  ASSERT_EQ(1, Served(id::InstallDriver));
  Writer->Command(0x33, {0x01020304, 2, 3, 4, 5});
  EXPECT_EQ((std::vector<std::uint8_t>{0x33, 0, 0, 0, 4, 3, 2, 1, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0}),
            Peek(kParamBlock, 20))
      << "four arguments fill the block; the fifth is not sent";
  Writer->Command(0x33, {});
  EXPECT_EQ((std::vector<std::uint8_t>{0x33, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
            Peek(kParamBlock, 20));
  ASSERT_EQ(0, Served(id::UninstallDriver));

  TestWriterConfig bigEndian;
  bigEndian.ByteOrder = 1;
  auto writer = MakeWriter(bigEndian);
  std::int32_t result = 0;
  ASSERT_EQ(S_OK, writer->InstallDriver(result));
  writer->Command(0x33, {0x01020304});
  EXPECT_EQ((std::vector<std::uint8_t>{0, 0, 0, 0x33, 1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
            Peek(kParamBlock, 20));
  // The little-endian stand-in answered INVALID_COMMAND (1); read big-endian.
  EXPECT_EQ(0x01000000u, writer->CommandResult().statusCode);
  ASSERT_EQ(S_OK, writer->UninstallDriver(result));
}

TEST_F(RemoteExecute, AnAbortEndsTheWaitWithinOnePollAndPutsRamBack) {
  Programmer.SetKeepRunning(true);
  Callback->AbortFromQuestion(1);
  EXPECT_EQ(1, Writer->Command(50, {0, 0}));
  // The install's command 40 and command 50 each end at their first question.
  EXPECT_EQ(2u, Callback->Questions());
  EXPECT_TRUE(TakeCommands().empty()) << "the stand-in never finished";
  EXPECT_EQ(std::vector<std::uint8_t>(Before.begin(), Before.begin() + 0x400), Peek(kSram, 0x400)) << "the image area";
  EXPECT_EQ(std::vector<std::uint8_t>(Before.begin() + 0x434, Before.begin() + 0x634), Peek(kDataArea, 512));
  EXPECT_FALSE(Writer->IsDriverInstalled());
  bool aborting = true;
  EXPECT_EQ(S_OK, Writer->GetIsAborting(aborting));
  EXPECT_FALSE(aborting) << "cleared when the scope closed";
}

// The host's callback asks for the program's removal while a job runs: at
// each of the job's questions, and while a slow command keeps the core
// running. The removal is refused and moves nothing; the job programs its
// whole image and answers success, and target RAM is the user's again once
// the program goes (at the job's end, or when the host that installed it
// removes it).
TEST_F(RemoteExecute, AnUninstallAskedWhileAJobRunsIsRefusedAndTheJobEndsWhole) {
  constexpr unsigned kWhileRunning = ~0u;
  constexpr std::uint32_t kAt = kFlash + 0x2000;
  unsigned questions = 0, uninstallAt = 0;
  std::vector<HRESULT> asked;
  Fake callback = MakeFake();
  callback->Serve(hostsim::SimFlashCallback::kSetProgress, "i", [](std::vector<VARIANT*>&, VARIANT*) { return S_OK; });
  callback->Serve(hostsim::SimFlashCallback::kIsAbortRequested, "", [&](std::vector<VARIANT*>&, VARIANT* result) {
    ++questions;
    const bool now = uninstallAt == kWhileRunning ? asked.empty() && !Board->Chip().Halted() : questions == uninstallAt;
    if (now) asked.push_back(Call(W(), id::UninstallDriver).Hr);
    hostsim::SetResultBool(result, false);
    return S_OK;
  });
  std::int32_t set = -1;
  ASSERT_EQ(S_OK, Writer->SetFlashWriterCallback(tvk::IFlashWriterCallback(AsDispatch(callback)), set));
  // The bytes of SRAM that differ from the user's.
  auto ramChanged = [this] {
    const auto ram = Peek(kSram, kPatternBytes);
    std::size_t changed = 0;
    for (std::uint32_t i = 0; i < kPatternBytes; ++i) changed += ram[i] != Before[i];
    return changed;
  };

  std::uint8_t seed = 0;
  auto program = [&] {
    const auto bytes = Pattern(3 * kPage, ++seed);
    auto image = Image(kAt, bytes);
    TCall call =
        Call(W(), id::ProgramImage, {I4(0), Obj(D(image)), Bool(false), Bool(false), Bool(false), Bool(false)});
    return std::pair(call, Peek(kAt, bytes.size()) == bytes);
  };
  program();
  const unsigned jobQuestions = questions;
  ASSERT_LE(4u, jobQuestions);
  // The next run of Command, counting from the first (no run here is abandoned).
  auto nextRun = [this](std::uint32_t command) {
    const auto& done = Programmer.Commands();
    return unsigned(std::count_if(done.begin(), done.end(), [&](const auto& c) { return c.Command == command; })) + 1;
  };

  struct Cell {
    unsigned At;                // the question, or while the slow command runs
    std::uint32_t SlowCommand;  // 0: none
  };
  std::vector<Cell> cells;
  for (unsigned k = 1; k <= jobQuestions; ++k) cells.push_back({k, 0});
  for (std::uint32_t slow : {51u, 52u}) cells.push_back({kWhileRunning, slow});
  for (const Cell& cell : cells)
    for (bool hostInstalled : {false, true}) {
      SCOPED_TRACE(testing::Message() << (cell.SlowCommand ? "while command " : "at question ")
                                      << (cell.SlowCommand ? cell.SlowCommand : cell.At)
                                      << (hostInstalled ? ", installed by the host" : ""));
      ASSERT_TRUE(Board->Chip().Load(kSram, Before));
      if (cell.SlowCommand)
        Programmer.SlowCommand(cell.SlowCommand, nextRun(cell.SlowCommand), std::chrono::milliseconds(300));
      if (hostInstalled) {
        ASSERT_EQ(1, Served(id::InstallDriver));
      }
      questions = 0;
      asked.clear();
      uninstallAt = cell.At;
      const auto [call, holds] = program();
      ASSERT_EQ(S_OK, call.Hr);
      EXPECT_EQ(0, call.Int());
      EXPECT_TRUE(holds) << "flash holds the image";
      EXPECT_EQ(std::vector<HRESULT>{E_UNEXPECTED}, asked) << "the removal asked once, and refused";
      EXPECT_EQ(hostInstalled, Writer->IsDriverInstalled());
      if (hostInstalled) {
        EXPECT_EQ(0xE7FEE7FEu, *Board->Chip().PeekWord(kSram)) << "the host's program is still there";
        ASSERT_EQ(0, Served(id::UninstallDriver));
      }
      EXPECT_EQ(0u, ramChanged()) << "bytes of the user's SRAM changed";
    }
}

// The host's callback calls the writer's own operations while a job runs (a
// program with verify, or a compare), once, at the first progress past 100.
// What would change flash, or what the job's addresses mean, is refused and
// moves nothing; reads run. The job then answers only for what is on the chip.
TEST_F(RemoteExecute, OperationsAskedFromTheProgressEventChangeNoFlashUnderTheJob) {
  constexpr std::uint32_t kAt = kFlash + 0x1000, kOther = kFlash + 0x8000;
  constexpr long kBusy = 11, kNotChecked = -1;
  const auto data = Pattern(4 * kPage, 0x10);
  const auto other = Pattern(kPage, 0x55);
  auto dataImage = Image(kAt, data);
  auto otherImage = Image(kOther, other);
  const std::vector<std::uint8_t> erased(kPage, 0xFF);
  struct Row {
    const char* What;
    std::function<TCall()> Inside;
    HRESULT Hr;
    long Status;  // the inner call's answer
  };
  const Row rows[] = {
      {"EraseDevice", [&] { return Call(W(), id::EraseDevice, {I4(0)}); }, S_OK, kBusy},
      {"EraseSectorRange over the job's sectors", [&] { return Call(W(), id::EraseSectorRange, {I4(0), I4(4), I4(7)}); },
       S_OK, kBusy},
      {"EraseAddressRange by command",
       [&] { return Call(W(), id::EraseAddressRange, {I4(0), I4(long(kAt)), I4(long(kAt + 0xFFF)), Bool(false)}); },
       S_OK, kBusy},
      {"EraseAddressRange by programming",
       [&] { return Call(W(), id::EraseAddressRange, {I4(0), I4(long(kAt)), I4(long(kAt + 0xFFF)), Bool(true)}); },
       S_OK, kBusy},
      {"ProgramImage elsewhere",
       [&] {
         return Call(W(), id::ProgramImage,
                     {I4(0), Obj(D(otherImage)), Bool(false), Bool(false), Bool(false), Bool(true)});
       },
       S_OK, kBusy},
      {"ClearFlashMemorySpaces", [&] { return Call(W(), 508725); }, E_UNEXPECTED, kNotChecked},
      // Reads run: a blank sector, and the job's first bytes as they are now.
      {"BlankCheckSectors elsewhere", [&] { return Call(W(), id::BlankCheckSectors, {I4(0), I4(32), I4(32)}); }, S_OK,
       0},
      {"CompareImage of the first block",
       [&] { return Call(W(), id::CompareImage, {I4(0), Obj(D(dataImage)), I4(long(kAt)), I4(256), Bool(false)}); },
       S_OK, 0},
  };
  for (bool compare : {false, true})
    for (const Row& row : rows) {
      SCOPED_TRACE(testing::Message() << (compare ? "compare, " : "program, ") << row.What);
      ASSERT_TRUE(Board->Chip().Load(kFlash, std::vector<std::uint8_t>(0x10000, 0xFF)));
      if (compare) {
        ASSERT_TRUE(Board->Chip().Load(kAt, data));
      }
      ASSERT_TRUE(Board->Chip().Load(kSram, Before));
      unsigned asked = 0;
      TCall inner{S_FALSE, {}};
      Callback->OnProgress([&](long value) {
        if (value > 100 && asked++ == 0) inner = row.Inside();
      });
      const TCall outer =
          compare ? Call(W(), id::CompareImage, {I4(0), Obj(D(dataImage)), I4(long(kAt)), I4(long(data.size())), Bool(false)})
                  : Call(W(), id::ProgramImage, {I4(0), Obj(D(dataImage)), Bool(false), Bool(false), Bool(false), Bool(true)});
      Callback->OnProgress(nullptr);
      ASSERT_LT(0u, asked) << "the progress never passed 100";
      EXPECT_EQ(row.Hr, inner.Hr);
      if (row.Status != kNotChecked) {
        EXPECT_EQ(row.Status, inner.Int());
      }
      EXPECT_EQ(S_OK, outer.Hr);
      EXPECT_EQ(0, outer.Int()) << (compare ? "bytes differ" : "the program's status");
      EXPECT_EQ(data, Peek(kAt, data.size())) << "the job's bytes are in flash";
      EXPECT_EQ(erased, Peek(kOther, kPage)) << "flash elsewhere unchanged";
      EXPECT_EQ(1, Served(508726)) << "the flash spaces";
      EXPECT_FALSE(Writer->IsDriverInstalled());
      EXPECT_EQ(Before, Peek(kSram, kPatternBytes)) << "target RAM is the user's again";
    }
}

TEST_F(RemoteExecute, AbortOperationOnlySetsTheReportedFlag) {
  std::int32_t result = -1;
  ASSERT_EQ(S_OK, Writer->AbortOperation(result));
  EXPECT_EQ(0, result);
  EXPECT_TRUE(Call(W(), 508708).Bool());
  EXPECT_EQ(0, Writer->Command(50, {0, 0})) << "the command still runs";
  EXPECT_FALSE(Call(W(), 508708).Bool());
}

TEST_F(RemoteExecute, StopWordBreakpointsOnlyWhereAWriterKeepsThem) {
  EXPECT_EQ(std::vector<std::uint32_t>{28}, Writer->DriverBreakPoints()) << "the stand-in's branch to itself";
  Board->Device().ClearCalls();
  Board->Device().SetLogging(true);
  Writer->Command(50, {0, 0});
  EXPECT_EQ(0u, Board->Device().CallCount(508550)) << "no concrete writer sets them";

  TestWriterConfig keeps;
  keeps.StopWordBreakpoints = true;
  auto writer = MakeWriter(keeps);
  Fake breakpoint = MakeFake();
  Board->Device().ReturnObject(508550, AsDispatch(breakpoint));
  writer->Command(50, {0, 0});
  ASSERT_EQ(2u, Board->Device().CallCount(508550)) << "one per command: 40 and 50";
  for (const auto& call : Board->Device().Calls())
    if (call.Id == 508550) {
      EXPECT_EQ(0, call.Int(0));
      EXPECT_EQ(0x2000001C, call.Int64(1));
    }
}

TEST_F(RemoteExecute, StatusNames) {
  const std::pair<std::uint32_t, const wchar_t*> names[] = {
      {0, L"CMD_SUCCESS"}, {1, L"INVALID_COMMAND"}, {7, L"INVALID_SECTOR"},
      {9, L"SECTOR_NOT_PREPARED_FOR_WRITE_OPERATION"}, {11, L"BUSY"}, {12, L"STATUS_12"}, {256, L"STATUS_256"},
      {4294967295u, L"STATUS_4294967295"}};
  for (const auto& [code, name] : names) EXPECT_EQ(name, tvk::RemoteStatusName(code)) << code;
}

TEST_F(RemoteExecute, WithoutItsProgramTheWriterAnswersUnloaded) {
  TestWriterConfig missing;
  missing.FileName = L"absent.hex";
  auto writer = MakeWriter(missing);
  IDispatch* w = static_cast<IDispatch*>(static_cast<tvk::TAbstractSupportService*>(writer.Get()));
  EXPECT_FALSE(Call(w, 508705).Bool());
  EXPECT_TRUE(Call(w, 508704).Bool()) << "initialised all the same";
  auto image = Image(kFlash, {1, 2, 3, 4});
  EXPECT_EQ(0, Call(w, id::InstallDriver).Int());
  EXPECT_EQ(0, Call(w, id::UninstallDriver).Int());
  EXPECT_EQ(1, Call(w, id::ProgramImage, {I4(0), Obj(D(image)), Bool(false), Bool(false), Bool(false), Bool(true)}).Int());
  EXPECT_EQ(1, Call(w, id::EraseDevice, {I4(0)}).Int());
  EXPECT_EQ(1, Call(w, id::EraseSectorRange, {I4(0), I4(1), I4(1)}).Int());
  EXPECT_EQ(1, Call(w, id::BlankCheckSectors, {I4(0), I4(1), I4(1)}).Int());
  EXPECT_EQ(1, Call(w, id::CompareImage, {I4(0), Obj(D(image)), I4(kFlash), I4(4), Bool(false)}).Int());
  EXPECT_EQ(1, writer->Command(50, {0, 0}));
  EXPECT_TRUE(TakeCommands().empty());
  EXPECT_EQ(Before, Peek(kSram, kPatternBytes));
  EXPECT_TRUE(Callback->Progress().empty());
  EXPECT_TRUE(Dialogs.All().empty());
}

TEST_F(RemoteExecute, AProgramFileWithErrorsLeavesTheWriterUnloaded) {
  const std::wstring name = L"Broken_test_stand-in.hex";
  const std::wstring path = tvk::GetTemplatesFolder() + name;
  std::ofstream(path.c_str()) << ":020000042000DA\n:04000000FEE7FEE7FF\n:00000001FF\n";  // a checksum off
  TestWriterConfig broken;
  broken.FileName = name;
  auto writer = MakeWriter(broken);
  DeleteFileW(path.c_str());
  bool loaded = true;
  EXPECT_EQ(S_OK, writer->GetIsDriverLoaded(loaded));
  EXPECT_FALSE(loaded);
  EXPECT_EQ(2u, Dialogs.All().size()) << "the loader's messages";
  EXPECT_EQ(1, writer->Command(50, {0, 0}));
  EXPECT_EQ(Before, Peek(kSram, kPatternBytes));
}

TEST_F(RemoteExecute, AWriterThatOutlivesItsDriverAnswersUnloaded) {
  static constexpr tvk::TFlashWriterClass kClass{L"TTestFlashWriter", &tvk::CreateFlashWriter<TestFlashWriter>};
  auto* driver = tvk::New<tvk::TTovikProcessorDriver>(tvk::eDeviceProcessor_CORE_ARM_CORTEX_M3,
                                                      tvk::eDeviceProcessor_TYPE_HARD, &kClass);
  IDispatch* d = static_cast<IDispatch*>(driver);
  ASSERT_EQ(1, Call(d, 508745).Int());
  TCall selected = Call(d, 508744);
  ASSERT_NE(nullptr, selected.Dispatch());
  tvk::ComRef<IDispatch> held(selected.Dispatch());  // the host's reference
  EXPECT_TRUE(Call(held.Get(), 508705).Bool()) << "made through the virtual constructor, its program loaded";
  delete driver;

  auto image = Image(kFlash, {1, 2});
  EXPECT_EQ(0, Call(held.Get(), id::InstallDriver).Int());
  EXPECT_EQ(1, Call(held.Get(), id::ProgramImage, {I4(0), Obj(D(image)), Bool(false), Bool(false), Bool(false),
                                                   Bool(false)})
                   .Int());
  EXPECT_EQ(1, Call(held.Get(), id::EraseDevice, {I4(0)}).Int());
  EXPECT_EQ(0, Call(held.Get(), id::UninstallDriver).Int());
}

TEST_F(RemoteExecute, PropertiesAndFlashSpaces) {
  ASSERT_EQ(S_OK, Call(W(), 508688, {Str(L"Vendor")}).Hr);
  ASSERT_EQ(S_OK, Call(W(), 508689, {Str(L"Device")}).Hr);
  EXPECT_EQ(L"Vendor Device", Call(W(), 508695).Text()) << "no title: vendor, a blank, device";
  ASSERT_EQ(S_OK, Call(W(), 508687, {Str(L"Title")}).Hr);
  EXPECT_EQ(L"Title", Call(W(), 508695).Text());
  EXPECT_EQ(0x20000000, Call(W(), 508699).Int());
  EXPECT_EQ(0, Call(W(), 508700).Int()) << "the entry property stays 0";
  EXPECT_EQ(long(kParamBlock), Call(W(), 508701).Int());
  EXPECT_EQ(long(kDataArea), Call(W(), 508702).Int());

  EXPECT_EQ(1, Call(W(), 508726).Int());
  EXPECT_TRUE(Call(W(), 508731, {I4(0), I4(0x08020000)}).Bool()) << "the end address is inside";
  EXPECT_FALSE(Call(W(), 508731, {I4(1), I4(0x08000000)}).Bool()) << "another global space";
  EXPECT_FALSE(Call(W(), 508731, {I4(0), I4(0x08020001)}).Bool());
  EXPECT_EQ(0, Call(W(), 508727, {I4(2), I4(0x10000000), I4(0x10FFFFFF), I4(8)}).Int());
  long space = -1, start = -1, end = -1, width = -1;
  ASSERT_EQ(S_OK, Call(W(), 508746, {I4(1), RefI4(&space), RefI4(&start), RefI4(&end), RefI4(&width)}).Hr);
  EXPECT_EQ((std::vector<long>{2, 0x10000000, 0x10FFFFFF, 8}), (std::vector<long>{space, start, end, width}));
  ASSERT_EQ(S_OK, Call(W(), 508746, {I4(2), RefI4(&space), RefI4(&start), RefI4(&end), RefI4(&width)}).Hr);
  EXPECT_EQ(2, space) << "outside the list: untouched";
  ASSERT_EQ(S_OK, Call(W(), 508725).Hr);
  EXPECT_EQ(0, Call(W(), 508726).Int());
  EXPECT_TRUE(Call(W(), 508733, {I4(7)}).Bool());
  EXPECT_EQ(16, Call(W(), 508734).Int());
  for (long action : {50, 51, 52, 53, 56}) EXPECT_TRUE(Call(W(), 508735, {I4(action)}).Bool()) << action;
  for (long action : {40, 57, 58}) EXPECT_FALSE(Call(W(), 508735, {I4(action)}).Bool()) << action;
}

// A space whose end lies below its start holds no address: refused, and the
// list stays as it was. One of a single address is a space.
TEST_F(RemoteExecute, AFlashSpaceEndingBelowItsStartIsRefused) {
  ASSERT_EQ(1, Served(508726));
  const struct {
    std::uint32_t Start, End;
    bool Added;
  } cases[] = {{0x10000000, 0x0FFFFFFF, false}, {0xFFFFFFFF, 0, false}, {0x10000000, 0x10000000, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.Start << ".." << c.End);
    const long before = Served(508726);
    TCall add = Call(W(), 508727, {I4(2), I4(long(c.Start)), I4(long(c.End)), I4(8)});
    EXPECT_EQ(c.Added ? S_OK : E_UNEXPECTED, add.Hr);
    EXPECT_EQ(before + (c.Added ? 1 : 0), Served(508726));
    EXPECT_EQ(c.Added, Call(W(), 508731, {I4(2), I4(long(c.Start))}).Bool());
  }
}

}  // namespace


namespace {

// The writers and sections the ring test makes, each counted while it lives.
int gLiveHolders = 0;

template <class Object>
class TCountedHolder : public Object {
public:
  template <class... Args>
  explicit TCountedHolder(Args&&... args) : Object(std::forward<Args>(args)...) {
    ++gLiveHolders;
  }
  ~TCountedHolder() override { --gLiveHolders; }
};

}  // namespace

// A writer that held its callback in a ring (itself, another writer, a section
// naming it as parent) would be kept for good once the host let go: the link
// that would close the ring is refused and changes nothing, and every object is
// freed after. The driver counts no references, so it closes no ring.
TEST_F(RemoteExecute, ACallbackThatWouldCloseARingIsRefusedAndEveryObjectIsFreed) {
  enum : int { W0, W1, L0, Drv };
  constexpr DISPID kCallback = id::SetFlashWriterCallback, kParent = 503909, kGetParent = 503900;
  const struct {
    const char* What;
    std::vector<std::tuple<int, DISPID, int>> Links;  // holder, operation, target
    bool LastClosesARing;
  } rows[] = {
      {"a writer as its own callback", {{W0, kCallback, W0}}, true},
      {"two writers, each the other's callback", {{W0, kCallback, W1}, {W1, kCallback, W0}}, true},
      {"a section naming the writer as parent, made its callback", {{L0, kParent, W0}, {W0, kCallback, L0}}, true},
      {"the writer's callback section, given the writer as parent", {{W0, kCallback, L0}, {L0, kParent, W0}}, true},
      {"one writer the callback of the other", {{W0, kCallback, W1}}, false},
      {"the driver as the callback", {{W0, kCallback, Drv}}, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.What);
    {
      tvk::ComRef<IDispatch> objects[Drv + 1];
      for (int i : {W0, W1})
        objects[i] = tvk::ComRef<IDispatch>(static_cast<IDispatch*>(static_cast<tvk::TAbstractSupportService*>(
            tvk::New<TCountedHolder<TestFlashWriter>>(tvk::ITovikDriver(DriverDispatch()), true, TestWriterConfig{}))));
      objects[L0] = tvk::ComRef<IDispatch>(
          static_cast<IDispatch*>(tvk::New<TCountedHolder<tvk::TDeviceMemoryLogicalSection>>()));
      objects[Drv] = tvk::ComRef<IDispatch>(DriverDispatch());
      for (std::size_t i = 0; i < row.Links.size(); ++i) {
        const auto [holder, op, target] = row.Links[i];
        const bool refused = row.LastClosesARing && i + 1 == row.Links.size();
        IDispatch* kept = op == kParent ? Call(objects[holder].Get(), kGetParent).Dispatch() : nullptr;
        EXPECT_EQ(refused ? E_UNEXPECTED : S_OK, Call(objects[holder].Get(), op, {Obj(objects[target].Get())}).Hr)
            << "link " << i;
        if (refused && op == kParent) {
          EXPECT_EQ(kept, Call(objects[holder].Get(), kGetParent).Dispatch()) << "the refused link changed its holder";
        }
      }
    }
    EXPECT_EQ(0, gLiveHolders) << "objects still held after the host let go";
    gLiveHolders = 0;
  }
}

}  // namespace flashwrite_test

