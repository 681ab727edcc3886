// Every served call of the loaded module's STM32F103 driver, its writers and
// its breakpoints, under every fault the simulated board can raise on each
// road: one table, rows from the served levels, the chip as the oracle.
#include "FaultTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>

namespace faults_test {

namespace {

// ---- The columns

enum class TFaultKind {
  None,
  Sticky,       // a sticky flag raised at the port from elsewhere before the request
  WaitRetried,  // a few WAITs, fewer than the driver retries
  WaitForever,  // WAIT past the retries
  Dead,         // a port that never answers
  PowerLost,
  BusError,     // over the request's range
  Running,      // a running core, for the calls that need a halted one
  FlashDrop,    // the row's plain write goes to flash, which drops it
  EntryFaults,  // the probe library's entry point faults
  EntryRefuses  // the probe library's entry point answers "not done"
};

struct TFault {
  explicit TFault(std::string name, TFaultKind kind = TFaultKind::None) : Name(std::move(name)), Kind(kind) {}
  TFault(std::string name, TFaultKind kind, std::uint32_t flags) : TFault(std::move(name), kind) { Flags = flags; }
  TFault(std::string name, SimJtagDp::Dead mode) : TFault(std::move(name), TFaultKind::Dead) { DeadMode = mode; }
  TFault(std::string name, TFaultKind kind, std::string entry) : TFault(std::move(name), kind) {
    Entry = std::move(entry);
  }

  std::string Name;
  TFaultKind Kind;
  std::uint32_t Flags = 0;
  SimJtagDp::Dead DeadMode = SimJtagDp::Dead::No;
  std::string Entry;
};

// The columns of Row on Road; Entries: the probe library's entry points the
// row called without a fault.
std::vector<TFault> Columns(TRoad road, const TRow& row, const std::vector<std::string>& entries) {
  std::vector<TFault> columns{TFault("no fault")};
  if (road == TRoad::Port) {
    for (const auto& [name, flag] : {std::pair{"STICKYERR", adi::STICKYERR}, {"STICKYORUN", adi::STICKYORUN},
                                     {"STICKYCMP", adi::STICKYCMP}, {"WDATAERR", adi::WDATAERR}})
      columns.emplace_back(std::string(name) + " raised from elsewhere", TFaultKind::Sticky, flag);
    columns.emplace_back("WAIT, retried", TFaultKind::WaitRetried);
    columns.emplace_back("WAIT past the retries", TFaultKind::WaitForever);
    columns.emplace_back("a port stuck at 1", SimJtagDp::Dead::AllOnes);
    columns.emplace_back("a port stuck at 0", SimJtagDp::Dead::AllZeros);
    columns.emplace_back("power lost", TFaultKind::PowerLost);
  }
  if (row.Range && (road == TRoad::Port || !row.RangeOnPortOnly))
    columns.emplace_back("a bus error over the request's range", TFaultKind::BusError);
  if (row.NeedsHalt) columns.emplace_back("a running core", TFaultKind::Running);
  if (row.PlainWrite) columns.emplace_back("a write that the flash drops", TFaultKind::FlashDrop);
  if (road == TRoad::Probe)
    for (const std::string& entry : entries) {
      columns.emplace_back(entry + " faults", TFaultKind::EntryFaults, entry);
      columns.emplace_back(entry + " answers not done", TFaultKind::EntryRefuses, entry);
    }
  return columns;
}

class TTable {
public:
  explicit TTable(TFaultBoard& board) : B(board) {}

  // Every cell of Rows on the board's road.
  void Run(const TRows& rows) {
    for (const TRow& row : rows) {
      ++FRows;
      if (row.NotCalled) continue;
      FQuiet += row.Quiet != nullptr;
      for (std::size_t object = 0; object < Objects(row); ++object) {
        if (row.Quiet) {
          RunQuiet(row, object);
          continue;
        }
        std::vector<std::string> entries;
        RunCell(row, TFault("no fault"), object, &entries);
        for (const TFault& fault : Columns(B.Road(), row, entries))
          if (fault.Kind != TFaultKind::None) RunCell(row, fault, object, nullptr);
      }
    }
  }
  long Rows() const { return FRows; }
  long QuietRows() const { return FQuiet; }
  long Cells() const { return FCells; }

private:
  // How many objects of the row's kind the driver has: its writers; one
  // driver; one breakpoint, made by the row's Prepare.
  std::size_t Objects(const TRow& row) const { return row.On == TOn::Writer ? B.Writers().size() : 1; }
  // The row's object: looked up for each cell, as a cell that failed gives
  // the board a new driver.
  IDispatch* Object(const TRow& row, std::size_t k) const {
    switch (row.On) {
      case TOn::Driver: return B.Driver();
      case TOn::Writer: return B.Writers()[k].Get();
      default: return nullptr;
    }
  }

  std::string Where(const TRow& row, std::size_t object) const {
    std::ostringstream text;
    text << (B.Road() == TRoad::Port ? "debug port" : "probe") << ", " << ObjectName(row.On);
    if (row.On == TOn::Writer) text << ' ' << object;
    text << ", " << row.Name << " (" << row.Id << ")";
    return text.str();
  }

  static int Failures() {
    return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
  }

  void RunQuiet(const TRow& row, std::size_t object) {
    SCOPED_TRACE(Where(row, object) + ", no effect on the chip: " + row.Quiet);
    ++FCells;
    const int failures = Failures();
    if (!B.StartCell()) ADD_FAILURE() << "the status query before the call failed";
    TCell cell{B, B.Road(), Object(row, object)};
    if (row.Prepare) row.Prepare(cell);
    cell.Before = B.View();
    B.TakeTraffic();
    row.Run(cell);
    EXPECT_EQ(0, B.TakeTraffic()) << "transfers made";
    for (const std::string& moved : B.Moved(cell, cell.Before, B.View(), row.May)) ADD_FAILURE() << moved;
    if (row.Undo) row.Undo(cell);
    if (Failures() != failures) B.Recover();
  }

  void Inject(const TFault& fault, TCell& cell, const TRow& row) {
    SimJtagDp& dp = B.Board->Dp();
    switch (fault.Kind) {
      case TFaultKind::Sticky: dp.RaiseSticky(fault.Flags); break;
      case TFaultKind::WaitRetried: dp.SetWaitScans(2); break;
      case TFaultKind::WaitForever: dp.SetWaitScans(SimJtagDp::kForever); break;
      case TFaultKind::Dead: dp.SetDead(fault.DeadMode); break;
      case TFaultKind::PowerLost: dp.LosePower(); break;
      case TFaultKind::BusError: {
        const auto [at, size] = row.Range(cell);
        B.Chip.SetDebugBusErrorRange(at, size);
        break;
      }
      case TFaultKind::EntryFaults: B.Library->FaultIn(fault.Entry); break;
      case TFaultKind::EntryRefuses: B.Library->RefuseIn(fault.Entry); break;
      default: break;
    }
  }

  void Lift(const TFault& fault) {
    SimJtagDp& dp = B.Board->Dp();
    switch (fault.Kind) {
      case TFaultKind::WaitRetried:
      case TFaultKind::WaitForever: dp.SetWaitScans(0); break;
      case TFaultKind::Dead: dp.SetDead(SimJtagDp::Dead::No); break;
      case TFaultKind::BusError: B.Chip.SetDebugBusErrorRange(0, 0); break;
      case TFaultKind::EntryFaults: B.Library->FaultIn(""); break;
      case TFaultKind::EntryRefuses: B.Library->RefuseIn(""); break;
      default: break;  // a sticky flag is the driver's to clear; power, its to request again
    }
  }

  // The row's call, its accesses on the chip's bus logged.
  TAnswer Logged(const TRow& row, TCell& cell, std::vector<SimBusAccess>& log) {
    B.Chip.StartBusLog();
    TAnswer answer = row.Run(cell);
    log = B.Chip.TakeBusLog();
    B.Chip.StopBusLog();
    return answer;
  }

  // The chip after a call: what a success did, nothing moved that the row
  // may not move, and the call went nowhere on the bus but where it may.
  // PoweredAgain: the port lost its power under the call's fault, so the
  // procedures that follow a power-up may run.
  void Judge(const TRow& row, TCell& cell, const TAnswer& answer, const std::vector<SimBusAccess>& log,
             const char* which, bool poweredAgain) {
    TReaches reaches = row.Reaches ? row.Reaches(cell) : TReaches{};
    if (!poweredAgain)
      std::erase_if(reaches, [](const TReach& r) { return r.Why == kComparatorsGivenBack.Why; });
    for (const SimBusAccess& access : log) {
      if (std::any_of(reaches.begin(), reaches.end(), [&](const TReach& r) { return r.Holds(access); })) continue;
      char text[160];
      std::snprintf(text, sizeof text, "%s %u byte(s) at 0x%08X, which the call neither names nor goes to by a "
                    "procedure of its own", access.Write ? "wrote" : "read", access.Size, unsigned(access.Address));
      ADD_FAILURE() << which << (answer.Done ? " done, and " : " failed, and ") << text;
      break;  // the first says enough
    }
    const TChipView after = B.View();
    if (answer.Done && row.Did) row.Did(cell, answer);
    for (const std::string& moved : B.Moved(cell, cell.Before, after, row.May))
      ADD_FAILURE() << which << (answer.Done ? " done, and " : " failed, and ") << moved;
  }

  // One call of the row and what the chip says of it; a failed one is made
  // again once the fault is gone, on what it left. Entries: the probe entry
  // points it called, when asked for.
  void Call(const TRow& row, const TFault& fault, TCell& cell, std::vector<std::string>* entries) {
    if (row.Prepare) row.Prepare(cell);
    if (fault.Kind == TFaultKind::Running) B.RunCore();
    const bool canDo = !row.CanDo || row.CanDo(cell);
    cell.Before = B.View();
    B.TakeEntries();
    Inject(fault, cell, row);
    std::vector<SimBusAccess> log;
    const TAnswer answer = Logged(row, cell, log);
    Lift(fault);
    if (entries) *entries = B.TakeEntries();
    const bool poweredAgain = fault.Kind == TFaultKind::PowerLost;
    Judge(row, cell, answer, log, "the call", poweredAgain);
    if (fault.Kind == TFaultKind::None) {
      EXPECT_EQ(canDo, answer.Done) << (canDo ? "without a fault the call is not done"
                                              : "a call that cannot be done answered done");
    }
    if (!answer.Done && canDo && row.Repeatable && fault.Kind != TFaultKind::None &&
        fault.Kind != TFaultKind::Running && fault.Kind != TFaultKind::FlashDrop) {
      const TAnswer again = Logged(row, cell, log);
      EXPECT_TRUE(again.Done) << "once the fault is gone, the same call again is not done";
      Judge(row, cell, again, log, "the call again", poweredAgain);
    }
    if (row.Undo) row.Undo(cell);
  }

  void RunCell(const TRow& row, const TFault& fault, std::size_t object, std::vector<std::string>* entries) {
    SCOPED_TRACE(Where(row, object) + " under " + fault.Name);
    ++FCells;
    const int failures = Failures();
    if (!B.StartCell()) ADD_FAILURE() << "the status query before the call failed";
    TCell cell{B, B.Road(), Object(row, object)};
    if (fault.Kind == TFaultKind::FlashDrop) {
      cell.At = kFlashScratch;
      cell.InFlash = true;
    }
    Call(row, fault, cell, entries);
    if (fault.Kind != TFaultKind::None) {
      // The fault is gone: the next status query and the next call work.
      const bool paused = B.StartCell();
      EXPECT_TRUE(paused) << "once the fault is gone, the status query does not answer the halted core";
      TCell next{B, B.Road(), Object(row, object)};
      Call(row, TFault("no fault"), next, nullptr);
    }
    if (Failures() != failures) B.Recover();
  }

  TFaultBoard& B;
  long FRows = 0, FQuiet = 0, FCells = 0;
};

class ServedFaultTable : public ::testing::Test {
protected:
  static void SetUpTestSuite() { TFaultBoard::LoadModule(); }
  static void TearDownTestSuite() { TFaultBoard::UnloadModule(); }

  void RunRoad(TRoad road, std::initializer_list<TRows (*)()> lists = {&DriverRows, &WriterRows, &BreakpointRows}) {
    ASSERT_TRUE(TFaultBoard::Module()->Ready());
    TFaultBoard board;
    ASSERT_TRUE(board.Boxes().Routed());
    board.Attach(road);
    if (HasFatalFailure()) return;
    TTable table(board);
    for (TRows (*rows)() : lists) table.Run(rows());
    std::printf("%s: %ld rows (%ld of them with no effect on the chip), %ld cells\n",
                road == TRoad::Port ? "debug port" : "probe", table.Rows(), table.QuietRows(), table.Cells());
    board.Detach();
  }
};

// Each row's identifier is one its object serves, and each identifier its
// object serves has a row.
TEST_F(ServedFaultTable, EveryServedIdentifierHasARow) {
  std::map<TOn, std::set<DISPID>> rows;
  for (TRows (*list)() : {&DriverRows, &WriterRows, &BreakpointRows})
    for (const TRow& row : list()) {
      EXPECT_TRUE(rows[row.On].insert(row.Id).second) << ObjectName(row.On) << " " << row.Id << " has two rows";
      if (row.Quiet || row.NotCalled) continue;
      EXPECT_TRUE(row.Run) << row.Name;
    }
  for (TOn on : {TOn::Driver, TOn::Writer, TOn::SoftBreakpoint, TOn::HardBreakpoint}) {
    const std::set<DISPID> served = ServedIdentifiers(on);
    for (DISPID id : served)
      EXPECT_TRUE(rows[on].count(id)) << "the " << ObjectName(on) << " serves " << id << " ("
                                      << OperationName(on, id) << "), which has no row";
    for (DISPID id : rows[on])
      EXPECT_TRUE(served.count(id)) << "a row of the " << ObjectName(on) << " for " << id
                                    << ", which it does not serve";
  }
}

TEST_F(ServedFaultTable, OnTheDebugPortEveryCallTellsTheTruthUnderEveryFault) { RunRoad(TRoad::Port); }

TEST_F(ServedFaultTable, OnTheProbeEveryCallTellsTheTruthUnderEveryFault) { RunRoad(TRoad::Probe); }

TEST_F(ServedFaultTable, RegisterFieldWritesTellTheTruthUnderEveryFault) {
  for (TRoad road : {TRoad::Port, TRoad::Probe}) RunRoad(road, {&RegisterFieldRows});
}

}  // namespace

}  // namespace faults_test
