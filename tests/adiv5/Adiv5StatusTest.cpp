// Power-up, the CTRL/STAT status check (WAIT, sticky flags, re-power, the
// latched guard), WAIT on data scans and the failure report of memory
// accesses, against the simulated JTAG-DP.
#include "Adiv5Fixture.h"
#include "HostExports.h"
#include "support/ScanRules.h"
#include "support/WriteTraffic.h"

#include <algorithm>
#include <functional>

namespace adiv5_test {

namespace {

std::vector<Access> Repeat(std::vector<Access> block, unsigned times) {
  std::vector<Access> out;
  for (unsigned k = 0; k < times; ++k) out.insert(out.end(), block.begin(), block.end());
  return out;
}

const std::vector<Access> kCtrlStatRead = {{DP, adi::DP_CTRL_STAT, R}, {DP, adi::DP_RDBUFF, R}};

std::vector<Access> Concat(std::initializer_list<std::vector<Access>> parts) {
  std::vector<Access> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST_F(Adiv5Test, PowerUpWaitsForDelayedAcknowledgesThenIdentifiesTheAccessPort) {
  Dp.SetPowerUpAckDelay(2, 3);
  ASSERT_TRUE(Engine->PowerUpDebugPort());

  const std::vector<Access> want = Concat({
      kCtrlStatRead,
      {{DP, adi::DP_CTRL_STAT, W, 0x20}},  // clears a sticky error left from before
      kCtrlStatRead,
      {{DP, adi::DP_CTRL_STAT, W, 0x50000000}},
      kCtrlStatRead,
      Repeat(kCtrlStatRead, 2),  // debug acknowledge: two polls
      kCtrlStatRead,             // system acknowledge: one more
      kCtrlStatRead,
      {{DP, adi::DP_CTRL_STAT, W, 0x50000001}},
      kCtrlStatRead,
      {{DP, adi::DP_SELECT, W, 0xF0}, {AP, 0xC, R}, {DP, adi::DP_RDBUFF, R}},  // IDR
      kCtrlStatRead,  // maintenance mode: each transfer checked
      {{AP, 0x8, R}, {DP, adi::DP_RDBUFF, R}},  // BASE
      kCtrlStatRead,
  });
  EXPECT_EQ(want, TakeScans());
  const std::vector<std::wstring> log = {
      L"DEBUG DAP : wait CDBGPWRUPACK", L"DEBUG DAP : wait CDBGPWRUPACK", L"DEBUG DAP : wait CSYSPWRUPACK",
      L"DEBUG MEM-AP #0 ID Register 0x24770011, Debug ROM Address 0xe00ff003"};
  EXPECT_EQ(log, LogLines);
  EXPECT_EQ((std::vector<unsigned>{10, 10, 10}), Waits);
  EXPECT_EQ(0xF0000001u, Dp.CtrlStat());
  EXPECT_EQ(0x50000001u, Engine->DpCtrlStat());
  EXPECT_EQ(tvk::adiv5::TRANS_MODE_MAINTENANCE, Engine->TransMode());
  EXPECT_EQ(0xF0u, Engine->DPSelectValue());
  EXPECT_EQ(tvk::adiv5::CACHE_INVALID, Engine->ApCswValue());
  EXPECT_EQ(tvk::adiv5::CACHE_INVALID, Engine->ApTarValue());
}

TEST_F(Adiv5Test, PowerUpGoesOnWhenAnAcknowledgeNeverComes) {
  Dp.SetPowerUpAckDelay(0, 50);
  EXPECT_TRUE(Engine->PowerUpDebugPort());
  EXPECT_EQ(10, std::count(LogLines.begin(), LogLines.end(), L"DEBUG DAP : wait CSYSPWRUPACK"));
  EXPECT_EQ(10u, Waits.size());
  EXPECT_EQ(0x50000001u, Engine->DpCtrlStat());
  TakeScans();
}

TEST_F(Adiv5Test, PowerUpFailsAtTheFirstStepThatFails) {
  struct Case {
    const char* Name;
    std::function<void(SimBoard&)> Arrange;
    std::uint64_t Scans;
  } cases[] = {
      {"no channel", [](SimBoard& b) { b.Device().SetChannelPresent(false); }, 0},
      {"dead port, TDO high", [](SimBoard& b) { b.Dp().SetDead(SimJtagDp::Dead::AllOnes); }, 1},
      {"dead port, TDO low", [](SimBoard& b) { b.Dp().SetDead(SimJtagDp::Dead::AllZeros); }, 1},
      {"port answering WAIT", [](SimBoard& b) { b.Dp().SetWaitScans(SimJtagDp::kForever); }, 12},
  };
  for (const Case& c : cases) {
    Board = SimBoard::Stm32F103BehindBypass();
    Device = tvk::ITovikDevice(Board->DeviceDispatch());
    Engine = MakeEngine();
    c.Arrange(*Board);
    EXPECT_FALSE(Engine->PowerUpDebugPort()) << c.Name;
    EXPECT_EQ(c.Scans, Board->Counters().DrScans) << c.Name;
    EXPECT_TRUE(Waits.empty()) << c.Name;
  }
}

TEST_F(PoweredAdiv5Test, StatusCheckLatchesAfterTwelveUnacknowledgedReadsUntilTheGuardIsCleared) {
  struct Entry {
    const char* Name;
    std::function<void(TADIv5Engine&)> Clear;
  } entries[] = {
      {"InitializeCore", [](TADIv5Engine& e) { e.InitializeCore(); }},
      {"processor reset", [](TADIv5Engine& e) { e.ClearStatusCheckGuard(); }},
      {"new host device", [](TADIv5Engine& e) { e.HostDeviceChanged(); }},
  };
  for (const Entry& entry : entries) {
    TakeScans();
    Dp.SetWaitScans(SimJtagDp::kForever);
    EXPECT_TRUE(Engine->CheckDebugPortStatus()) << entry.Name << ": the last read's scans were made";
    EXPECT_EQ(Repeat(kCtrlStatRead, 12), TakeScans()) << entry.Name;
    EXPECT_TRUE(Engine->JTAGCheckPending()) << entry.Name;
    EXPECT_TRUE(Engine->TransferFailed()) << entry.Name << ": an acknowledge that never came is a failure";

    Dp.SetWaitScans(0);
    Engine->ResetTransferFailed();
    EXPECT_FALSE(Engine->CheckDebugPortStatus()) << entry.Name;
    EXPECT_TRUE(TakeScans().empty()) << entry.Name << ": a latched check makes no scan";

    entry.Clear(*Engine);
    Engine->ResetTransferFailed();
    TakeScans();
    EXPECT_EQ(0x44332211u, Engine->ReadMemWord(kSram)) << entry.Name;
    EXPECT_FALSE(Engine->TransferFailed()) << entry.Name;
    // The WAITs left STICKYORUN (overrun detection is on); it was cleared before the next request.
    EXPECT_EQ(0xF0000001u, Dp.CtrlStat()) << entry.Name;
  }
}

TEST_F(PoweredAdiv5Test, NewHostDeviceForgetsTheCachedPortRegisters) {
  Engine->ReadMemWord(kSram);
  Engine->HostDeviceChanged();
  TakeScans();
  EXPECT_EQ(0x88776655u, Engine->ReadMemWord(kSram + 4));
  EXPECT_EQ(7u, TakeScans().size()) << "SELECT, CSW and TAR written again";
}

TEST_F(PoweredAdiv5Test, StatusCheckRereadsAWaitedRequestInsteadOfTakingTheStaleAnswer) {
  // The first CTRL/STAT request answers WAIT and is dropped; the RDBUFF scan
  // after it is acknowledged but carries no CTRL/STAT. Overrun detection
  // makes the WAIT leave STICKYORUN, which the check must see and clear.
  Engine->ReadMemWord(kSram);  // memory mode: the check's own access-port reads are not checked again
  Waiter->Arm(0, 1);
  EXPECT_TRUE(Engine->CheckDebugPortStatus());
  EXPECT_FALSE(Engine->JTAGCheckPending());
  EXPECT_EQ(0xF0000001u, Dp.CtrlStat());
  EXPECT_NE(std::find(LogLines.begin(), LogLines.end(),
                      L"ERROR JTAG-DP OVERRUN - check clock, memaccess, or reduce jtag speed"),
            LogLines.end());
  TakeScans();
}

TEST_F(PoweredAdiv5Test, StickyFlagsAreClearedKeepingTheRequestsAndFailTheTransfer) {
  std::uint32_t dhcsr = 0;
  ASSERT_TRUE(Engine->ReadWordBanked(0xE000EDF0, dhcsr));
  Dp.RaiseSticky(adi::STICKYERR | adi::STICKYORUN);
  TakeScans();
  LogLines.clear();
  // Cleared, and still a failure: the sticky error says a transfer faulted.
  EXPECT_FALSE(Engine->CheckDebugPortStatus());
  const std::vector<Access> want = Concat({
      kCtrlStatRead,
      {{DP, adi::DP_CTRL_STAT, W, 0x50000023}},
      kCtrlStatRead,
      {{DP, adi::DP_SELECT, W, 0x00}, {AP, 0x0, R}, {DP, adi::DP_RDBUFF, R}, {AP, 0x4, R}, {DP, adi::DP_RDBUFF, R}},
  });
  EXPECT_EQ(want, TakeScans());
  const std::vector<std::wstring> log = {
      L"DEBUG MEM-AP Cached values: ap_bank 0x10, ap_csw 0xa2000002, ap_tar 0xe000edf0",
      L"ERROR JTAG-DP OVERRUN - check clock, memaccess, or reduce jtag speed",
      L"ERROR JTAG-DP STICKY ERROR",
      L"DEBUG jtag-dp: CTRL/STAT 0xf0000001",
      L"ERROR MEM-AP_CSW 0xa2000042, MEM_AP_TAR 0xe000edf0",
  };
  EXPECT_EQ(log, LogLines);
  EXPECT_EQ(0xF0000001u, Dp.CtrlStat());
  EXPECT_FALSE(Engine->JTAGCheckPending());
  EXPECT_TRUE(Engine->TransferFailed());

  // An unmapped address: the bus error is cleared and the word reads as 0, a
  // transfer that failed; the next one is whole again.
  Engine->ResetTransferFailed();
  EXPECT_EQ(0u, Engine->ReadMemWord(0x60000000));
  EXPECT_EQ(1u, Dp.BusErrors());
  EXPECT_TRUE(Engine->TransferFailed());
  Engine->ResetTransferFailed();
  EXPECT_EQ(0x44332211u, Engine->ReadMemWord(kSram));
  EXPECT_FALSE(Engine->TransferFailed());
  TakeScans();
}

TEST_F(PoweredAdiv5Test, ASecondEngineMeetingAStickyFlagFirstWritesOnlyThePowerRequestsAndTheClearBits) {
  // Another driver powered the port up; this one has not, so it knows no
  // request bits of its own when its first access meets a sticky error.
  std::unique_ptr<TADIv5Engine> second = MakeEngine();
  ASSERT_EQ(tvk::adiv5::CACHE_INVALID, second->DpCtrlStat());
  Dp.RaiseSticky(adi::STICKYERR);
  TakeScans();
  second->ReadMemWord(kSram);  // the port dropped it while the flag was up: the check clears the flag
  const std::vector<Access> scans = TakeScans();
  std::vector<std::uint32_t> ctrlStatWrites;
  for (const Access& a : scans)
    if (a.Ir == DP && !a.Read && a.Address == adi::DP_CTRL_STAT) ctrlStatWrites.push_back(a.Value);
  EXPECT_EQ(std::vector<std::uint32_t>{0x50000022}, ctrlStatWrites);
  EXPECT_EQ(0u, Dp.CtrlStat() & (adi::STICKY_FLAGS | adi::CDBGRSTREQ | adi::TRNMODE));
  EXPECT_EQ(tvk::adiv5::CACHE_INVALID, second->DpCtrlStat());  // still not its own power-up
  EXPECT_EQ(0x44332211u, second->ReadMemWord(kSram));
  TakeScans();
}

TEST_F(PoweredAdiv5Test, AWaitBeforeTheEnginesOwnPowerUpLeavesNoOverrunThatFailsIt) {
  // Another driver left overrun detection on; this engine cannot know it
  // yet when its power-up's first scan answers WAIT, which sets STICKYORUN.
  std::unique_ptr<TADIv5Engine> second = MakeEngine();
  Waiter->Arm(0, 1);
  EXPECT_TRUE(second->PowerUpDebugPort());
  EXPECT_FALSE(second->TransferFailed());
  EXPECT_EQ(0u, Dp.CtrlStat() & adi::STICKY_FLAGS);
  EXPECT_NE(std::find(LogLines.begin(), LogLines.end(),
                      L"DEBUG MEM-AP #0 ID Register 0x24770011, Debug ROM Address 0xe00ff003"),
            LogLines.end());
  TakeScans();
}

TEST_F(PoweredAdiv5Test, LostPowerRerunsThePowerUpWhichResetsEveryCache) {
  Engine->ReadMemWord(kSram);
  Dp.LosePower();
  Engine->ReadMemWord(kSram + 4);
  EXPECT_TRUE(Engine->TransferFailed()) << "a re-power loses what the transfer moved";
  EXPECT_EQ(0xF0000001u, Dp.CtrlStat());
  EXPECT_EQ(0x50000001u, Engine->DpCtrlStat());
  EXPECT_EQ(tvk::adiv5::CACHE_INVALID, Engine->ApCswValue());
  EXPECT_EQ(tvk::adiv5::CACHE_INVALID, Engine->ApTarValue());
  EXPECT_EQ(tvk::adiv5::TRANS_MODE_MAINTENANCE, Engine->TransMode());
  EXPECT_FALSE(Engine->JTAGCheckPending());

  Engine->ResetTransferFailed();
  EXPECT_EQ(0x88776655u, Engine->ReadMemWord(kSram + 4));
  EXPECT_FALSE(Engine->TransferFailed());
  TakeScans();
}

TEST_F(PoweredAdiv5Test, HostErrorsPassThroughWithoutLatchingTheCheck) {
  hostsim::Fault fault;
  fault.Description = L"channel gone";
  Board->Channel().FailWith(disp::JTagChannel_ShiftDRString, fault);
  EXPECT_ANY_THROW(Engine->CheckDebugPortStatus());
  EXPECT_FALSE(Engine->JTAGCheckPending());
  EXPECT_TRUE(Board->ProtocolErrors().empty()) << ProtocolErrorText();
  Board->Channel().ClearCalls();
}

// One channel call of a scan failing, as an error or raised: the scan passes
// the error on with the TAP back in Run-Test/Idle, so the next access scans
// from there (a protocol error otherwise, and every later access fails).
struct ChannelCallCase {
  bool Instruction;  // the instruction scan, else one access scan
  unsigned Call;     // 0-based among the scan's channel calls
  DISPID Id;
  HostFault Fault;
};

void PrintTo(const ChannelCallCase& c, std::ostream* os) {
  *os << (c.Instruction ? "instruction" : "access") << " scan, call " << c.Call << ", "
      << (c.Fault == HostFault::Raise ? "raised" : "error");
}

class ScanChannelCallFailureTest : public PoweredAdiv5Test, public ::testing::WithParamInterface<ChannelCallCase> {};

TEST_P(ScanChannelCallFailureTest, LeavesTheTapInRunTestIdleForTheNextAccess) {
  const ChannelCallCase& c = GetParam();
  tvk::TJTagChannelDapTransport transport([this] { return Device; });
  const std::uint64_t failedBefore = FailedHostCalls();
  {
    // The device's channel and chain index are asked first, then the scan's calls.
    HostCallFailure failure(3 + c.Call, c.Fault);
    tvk::TDapScanAnswer answer;
    if (c.Instruction) EXPECT_ANY_THROW(transport.InstructionScan(DP));
    else EXPECT_ANY_THROW(transport.AccessScan(DP, adi::DP_CTRL_STAT, R, 0, answer));
    EXPECT_EQ(1u, FailedHostCalls() - failedBefore);
  }
  const auto& calls = Board->Channel().Calls();
  ASSERT_GT(calls.size(), c.Call);
  EXPECT_EQ(c.Id, calls[c.Call].Id) << "the call that failed";
  EXPECT_TRUE(Board->ProtocolErrors().empty()) << ProtocolErrorText();
  Board->Channel().ClearCalls();

  EXPECT_EQ(0x88776655u, Engine->ReadMemWord(kSram + 4));
  EXPECT_FALSE(Engine->TransferFailed());
  EXPECT_EQ(testsupport::kWordReadScans.AfterPowerUp, TakeScans().size());
}

constexpr DISPID kMove = disp::JTagChannel_MoveTAPState, kLoadIr = disp::JTagChannel_LoadIR,
                 kShiftDr = disp::JTagChannel_ShiftDRString;
INSTANTIATE_TEST_SUITE_P(EachCall, ScanChannelCallFailureTest,
                         ::testing::Values(ChannelCallCase{false, 0, kMove, HostFault::Error},
                                           ChannelCallCase{false, 1, kLoadIr, HostFault::Error},
                                           ChannelCallCase{false, 2, kMove, HostFault::Error},
                                           ChannelCallCase{false, 3, kShiftDr, HostFault::Error},
                                           ChannelCallCase{false, 4, kMove, HostFault::Error},
                                           ChannelCallCase{false, 0, kMove, HostFault::Raise},
                                           ChannelCallCase{false, 1, kLoadIr, HostFault::Raise},
                                           ChannelCallCase{false, 2, kMove, HostFault::Raise},
                                           ChannelCallCase{false, 3, kShiftDr, HostFault::Raise},
                                           ChannelCallCase{false, 4, kMove, HostFault::Raise},
                                           ChannelCallCase{true, 0, kMove, HostFault::Error},
                                           ChannelCallCase{true, 1, kLoadIr, HostFault::Error},
                                           ChannelCallCase{true, 2, kMove, HostFault::Error},
                                           ChannelCallCase{true, 0, kMove, HostFault::Raise},
                                           ChannelCallCase{true, 1, kLoadIr, HostFault::Raise},
                                           ChannelCallCase{true, 2, kMove, HostFault::Raise}));

// A data shift the host refuses leaves the port holding what it captured on
// the way into Shift-DR, and every way back to Run-Test/Idle passes
// Update-DR, which runs what the register holds as a request. That request
// reaches nothing on the chip's bus but what the access names: each data
// shift of each access refused once, as an error and raised.
TEST_F(PoweredAdiv5Test, ARefusedDataShiftReachesOnlyWhatTheAccessNames) {
  constexpr std::uint32_t kWord = kSram + 0x10;
  struct Op {
    const char* Name;
    std::uint32_t At;
    std::function<void(TADIv5Engine&)> Run;
  };
  const Op ops[] = {
      {"banked read of DCRDR", cm3::DCRDR, [](TADIv5Engine& e) { std::uint32_t v = 0; e.ReadWordBanked(cm3::DCRDR, v); }},
      {"banked write of DCRSR", cm3::DCRSR, [](TADIv5Engine& e) { e.WriteWordBanked(cm3::DCRSR, 1); }},
      {"checked read of AIRCR", cm3::AIRCR, [](TADIv5Engine& e) { std::uint32_t v = 0; e.ReadWordChecked(cm3::AIRCR, v); }},
      {"word read", kWord, [](TADIv5Engine& e) { e.ReadMemWord(kWord); }},
      {"word write", kWord, [](TADIv5Engine& e) { e.WriteMemWord(kWord, 0x5A5A5A5A); }},
  };
  for (const Op& op : ops) {
    // The host calls of the access when nothing fails, and which are shifts.
    RecordHostCalls(true);
    op.Run(*Engine);
    const std::vector<DISPID> body = RecordedHostCalls();
    RecordHostCalls(false);
    for (std::size_t n = 1; n <= body.size(); ++n) {
      if (body[n - 1] != kShiftDr) continue;
      for (HostFault fault : {HostFault::Error, HostFault::Raise}) {
        SCOPED_TRACE(testing::Message() << op.Name << ", host call " << n << (fault == HostFault::Raise ? " raised" : " refused"));
        Engine->ResetTransferFailed();
        Chip.StartBusLog();
        try {
          HostCallFailure failure(n, fault);
          op.Run(*Engine);
        } catch (...) {
        }
        for (const SimBusAccess& access : Chip.TakeBusLog())
          EXPECT_EQ(op.At, access.Address) << (access.Write ? "wrote " : "read ") << access.Size << " byte(s) at 0x"
                                           << std::hex << access.Address;
        Chip.StopBusLog();
      }
      // The link lost from that shift on, the walk back fails too; once it
      // is back, the next access's own walk back reaches nothing more.
      SCOPED_TRACE(testing::Message() << op.Name << ", link lost from host call " << n);
      Engine->ResetTransferFailed();
      Chip.StartBusLog();
      FailHostCallsFrom(HostCallCount() + n, HostFault::Error);
      try {
        op.Run(*Engine);
      } catch (...) {
      }
      FailHostCall(0, HostFault::None);
      Engine->ResetTransferFailed();
      EXPECT_EQ(0x88776655u, Engine->ReadMemWord(kSram + 4));
      for (const SimBusAccess& access : Chip.TakeBusLog())
        EXPECT_TRUE(access.Address == op.At || access.Address == kSram + 4)
            << (access.Write ? "wrote " : "read ") << access.Size << " byte(s) at 0x" << std::hex << access.Address;
      Chip.StopBusLog();
    }
  }
  Board->Channel().ClearCalls();
}

// WAIT answers before one scan of a steady-state word access: only that
// scan is repeated, the data and the memory stay right, nothing is reported.
struct WaitCase {
  bool Write;
  unsigned Scan;  // read: TAR, DRW, RDBUFF, CTRL/STAT request, RDBUFF; write: TAR, DRW, request, RDBUFF
  unsigned Waits;
};

void PrintTo(const WaitCase& c, std::ostream* os) {
  *os << (c.Write ? "write" : "read") << ", scan " << c.Scan << ", " << c.Waits << " WAIT";
}

class DataScanWait : public PoweredAdiv5Test, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(DataScanWait, IsRetriedOnItsOwn) {
  const WaitCase c = GetParam();
  Engine->ReadMemWord(kSram + 8);  // leaves the port's TAR away from the next address
  Engine->ResetTransferFailed();
  Dp.ResetCounters();
  Waiter->Arm(c.Scan, c.Waits);
  if (c.Write) {
    Engine->WriteMemWord(kSram + 4, 0xA5A5A5A5);
    EXPECT_EQ(0xA5A5A5A5u, *Chip.PeekWord(kSram + 4));
    EXPECT_EQ(0xCCBBAA99u, *Chip.PeekWord(kSram + 8)) << "the write ran once, at its address";
  } else {
    EXPECT_EQ(0x88776655u, Engine->ReadMemWord(kSram + 4));
  }
  EXPECT_EQ(c.Waits, Dp.WaitAnswers());
  EXPECT_FALSE(Engine->TransferFailed());
  EXPECT_FALSE(Engine->JTAGCheckPending());
  // Nothing left behind: the next access reads right without a WAIT.
  EXPECT_EQ(0xCCBBAA99u, Engine->ReadMemWord(kSram + 8));
  EXPECT_EQ(0xF0000001u, Dp.CtrlStat());
  EXPECT_FALSE(Engine->TransferFailed());
  TakeScans();
}

std::vector<WaitCase> WaitCases() {
  std::vector<WaitCase> cases;
  for (unsigned waits : {1u, 3u, 11u}) {
    for (unsigned scan = 0; scan < 5; ++scan) cases.push_back({false, scan, waits});
    for (unsigned scan = 0; scan < 4; ++scan) cases.push_back({true, scan, waits});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Adiv5, DataScanWait, ::testing::ValuesIn(WaitCases()),
                         [](const ::testing::TestParamInfo<WaitCase>& info) {
                           return std::string(info.param.Write ? "Write" : "Read") + "Scan" +
                                  std::to_string(info.param.Scan) + "Waits" + std::to_string(info.param.Waits);
                         });

// What a memory access reports when it failed (and that a failed write
// left the memory), and what it does not.
struct FailureCase {
  const char* Name;
  std::function<void(SimBoard&, TADIv5Engine&)> Arrange;
  bool Failed;
  bool WriteLands = false;  // the port ran the write (a latched check only cannot confirm it)
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.Name; }

class TransferFailure : public PoweredAdiv5Test, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(TransferFailure, IsReportedByReadsAndWrites) {
  const FailureCase& c = GetParam();
  Engine->ReadMemWord(kSram);
  Engine->ResetTransferFailed();
  const std::uint32_t address = kSram + 4;
  const std::uint32_t held = *Chip.PeekWord(address);
  c.Arrange(*Board, *Engine);
  EXPECT_EQ(c.Failed ? 0u : held, Engine->ReadMemWord(address));
  EXPECT_EQ(c.Failed, Engine->TransferFailed());
  Engine->ResetTransferFailed();
  c.Arrange(*Board, *Engine);
  Engine->WriteMemWord(address, 0x5A5A5A5A);
  EXPECT_EQ(c.Failed, Engine->TransferFailed());
  EXPECT_EQ(c.WriteLands ? 0x5A5A5A5Au : held, *Chip.PeekWord(address));
  Board->Channel().ClearCalls();
  if (std::string(c.Name).ends_with("Answer")) Board->Chain().ClearProtocolErrors();  // no data was shifted
}

void NoChannel(SimBoard& b, TADIv5Engine&) { b.Device().SetChannelPresent(false); }

INSTANTIATE_TEST_SUITE_P(
    Adiv5, TransferFailure,
    ::testing::Values(
        FailureCase{"NoChannel", NoChannel, true},
        FailureCase{"WaitNeverCleared",
                    [](SimBoard& b, TADIv5Engine&) { b.Dp().SetWaitScans(SimJtagDp::kForever); }, true},
        // A check latched while the port gave no acknowledge (that check's
        // failure noted and taken), the port answering again: its next
        // acknowledged scan lifts the latch, and the access is checked afresh.
        FailureCase{"LatchedCheck",
                    [](SimBoard& b, TADIv5Engine& e) {
                      b.Dp().SetWaitScans(SimJtagDp::kForever);
                      e.CheckDebugPortStatus();
                      b.Dp().SetWaitScans(0);
                      e.ResetTransferFailed();
                    },
                    false, true},
        FailureCase{"PowerLost", [](SimBoard& b, TADIv5Engine&) { b.Dp().LosePower(); }, true},
        FailureCase{"ShortAnswer",
                    [](SimBoard& b, TADIv5Engine&) {
                      b.Channel().On(disp::JTagChannel_ShiftDRString, [](std::vector<VARIANT*>&, VARIANT* r) {
                        SetResultString(r, std::wstring(34, L'0'));
                        return S_OK;
                      });
                    },
                    true},
        // An answer of the right length that holds something other than bits
        // is no answer either: nothing in it says what the port shifted out.
        FailureCase{"NonBinaryAnswer",
                    [](SimBoard& b, TADIv5Engine&) {
                      b.Channel().On(disp::JTagChannel_ShiftDRString, [](std::vector<VARIANT*>&, VARIANT* r) {
                        SetResultString(r, L"X" + std::wstring(31, L'0') + L"010");
                        return S_OK;
                      });
                    },
                    true},
        FailureCase{"BlankedAnswer",
                    [](SimBoard& b, TADIv5Engine&) {
                      b.Channel().On(disp::JTagChannel_ShiftDRString, [](std::vector<VARIANT*>&, VARIANT* r) {
                        SetResultString(r, std::wstring(15, L'0') + L" " + std::wstring(15, L'0') + L"1010");
                        return S_OK;
                      });
                    },
                    true},
        FailureCase{"StickyError", [](SimBoard& b, TADIv5Engine&) { b.Dp().RaiseSticky(adi::STICKYERR); }, true},
        FailureCase{"BusError",
                    [](SimBoard& b, TADIv5Engine&) { b.Chip().SetDebugBusErrorRange(kSram + 4, 4); }, true},
        // An overrun whose request was scanned again moved its data.
        FailureCase{"OverrunRetried", [](SimBoard& b, TADIv5Engine&) { b.Dp().SetWaitScans(1); }, false, true}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.Name); });

// An unaligned halfword or word is written in pieces, in address order, each
// on its own lanes. When one piece cannot be written (past the end of SRAM, a
// bus error on one byte, a sticky flag raised elsewhere) the write stops
// there and fails: the pieces before it landed, the ones after it are not
// tried, nothing is read. A write that can be made costs its pieces' writes.
TEST_F(PoweredAdiv5Test, AnUnalignedWriteStopsAtThePieceThatFailsAndReadsNothing) {
  constexpr std::uint32_t kSramEnd = kSram + 20 * 1024;
  struct Case {
    const char* Name;
    bool Word;
    std::uint32_t Address;
    std::function<void(SimBoard&)> Arrange;
    std::uint32_t Landed;  // the bytes from Address that landed before the piece that failed
  };
  const Case cases[] = {
      {"halfword across the end of SRAM", false, kSramEnd - 1, [](SimBoard&) {}, 1},
      {"word at +1 across the end of SRAM", true, kSramEnd - 3, [](SimBoard&) {}, 3},
      {"word at +2 across the end of SRAM", true, kSramEnd - 2, [](SimBoard&) {}, 2},
      {"word at +3 across the end of SRAM", true, kSramEnd - 1, [](SimBoard&) {}, 1},
      {"halfword, bus error on its second byte", false, kSram + 0x101,
       [](SimBoard& b) { b.Chip().SetDebugBusErrorRange(kSram + 0x102, 1); }, 1},
      {"word, bus error on its last byte", true, kSram + 0x101,
       [](SimBoard& b) { b.Chip().SetDebugBusErrorRange(kSram + 0x104, 1); }, 3},
      {"word, bus error on its middle halfword", true, kSram + 0x103,
       [](SimBoard& b) { b.Chip().SetDebugBusErrorRange(kSram + 0x104, 1); }, 1},
      {"word, sticky error raised elsewhere", true, kSram + 0x101,
       [](SimBoard& b) { b.Dp().RaiseSticky(adi::STICKYERR); }, 0},
      {"halfword, sticky error raised elsewhere", false, kSram + 0x101,
       [](SimBoard& b) { b.Dp().RaiseSticky(adi::STICKYERR); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::uint32_t from = (c.Address & ~3u) - 4, size = c.Word ? 4 : 2;
    ASSERT_TRUE(Chip.LoadWords(from, {0x44332211, 0x88776655}));
    std::vector<std::uint8_t> want(12), after(12);
    Chip.Peek(from, want);
    for (std::uint32_t k = 0; k < c.Landed; ++k) want[c.Address + k - from] = 0xA5;
    c.Arrange(*Board);
    Engine->ResetTransferFailed();
    Chip.StartBusLog();
    if (c.Word) Engine->WriteMemWord(c.Address, 0xA5A5A5A5);
    else Engine->WriteMemHalfWord(c.Address, 0xA5A5);
    const testsupport::WriteTraffic traffic = testsupport::JudgeWriteTraffic(Chip.TakeBusLog(), c.Address, size);
    Chip.StopBusLog();
    EXPECT_TRUE(Engine->TransferFailed());
    for (const std::string& fault : traffic.Faults) ADD_FAILURE() << fault;
    Chip.Peek(from, after);
    EXPECT_EQ(want, after);
    Chip.SetDebugBusErrorRange(0, 0);
    Engine->ResetTransferFailed();
  }
  Board->Channel().ClearCalls();

  // Made: the pieces' writes, a status check each.
  using testsupport::kWordWriteScans;
  struct Cost {
    bool Word;
    std::uint32_t Offset;
    std::size_t Scans;
  };
  // Aligned: one piece (a halfword also sets CSW). Unaligned: two bytes, two
  // halfwords or byte, halfword, byte, each setting CSW where the size changes.
  const Cost costs[] = {{true, 0, kWordWriteScans.Steady}, {false, 2, 5}, {false, 1, 9},
                        {true, 2, 9},                       {true, 1, 15}, {true, 3, 15}};
  for (const Cost& c : costs) {
    SCOPED_TRACE(testing::Message() << (c.Word ? "word at +" : "halfword at +") << c.Offset);
    Engine->ReadMemWord(kSram + 8);  // steady state: a word access before
    TakeScans();
    if (c.Word) Engine->WriteMemWord(kSram + 0x200 + c.Offset, 0xA5A4A3A2);
    else Engine->WriteMemHalfWord(kSram + 0x200 + c.Offset, 0xA3A2);
    EXPECT_FALSE(Engine->TransferFailed());
    EXPECT_EQ(c.Scans, TakeScans().size());
  }
}

TEST_F(PoweredAdiv5Test, WithoutAChannelNothingButTheChannelRequestIsMade) {
  Engine->ReadMemWord(kSram);
  Board->Device().SetChannelPresent(false);
  Board->ResetCounters();
  Board->Device().ClearCalls();
  EXPECT_EQ(0u, Engine->ReadMemWord(kSram + 4));
  EXPECT_EQ(0u, Engine->ReadMemHalfWord(kSram + 2));
  EXPECT_EQ(0u, Engine->ReadMemByte(kSram + 1));
  const SimCounters counters = Board->Counters();
  EXPECT_EQ(0u, counters.ChannelCalls);
  EXPECT_EQ(3u, counters.DeviceCalls);
  EXPECT_EQ(3u, Board->Device().CallCount(disp::TovikDevice_GetJTagChannel));
  EXPECT_FALSE(Engine->InstructionScan(4));
}

TEST_F(PoweredAdiv5Test, ShortAnswerStillLeavesTheTapInIdle) {
  Board->Channel().On(disp::JTagChannel_ShiftDRString, [](std::vector<VARIANT*>&, VARIANT* r) {
    SetResultString(r, std::wstring(34, L'1'));
    return S_OK;
  });
  std::uint32_t value = 0x1234;
  EXPECT_FALSE(Engine->ReadDP(adi::DP_CTRL_STAT, value));
  EXPECT_EQ(0u, value);
  const auto& calls = Board->Channel().Calls();
  ASSERT_EQ(5u, calls.size()) << "the read stops at its first scan";
  EXPECT_EQ(disp::JTagChannel_MoveTAPState, calls[4].Id);
  EXPECT_EQ(6, calls[4].Int(0));
  EXPECT_EQ(2, calls[4].Int(1));
  Board->Channel().ClearCalls();
  Board->Chain().ClearProtocolErrors();  // the replaced shift never entered Shift-DR's data
}

}  // namespace

}  // namespace adiv5_test
