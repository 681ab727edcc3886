#pragma once
// The served calls of a Cortex-M3 driver under every fault the simulated
// board can raise, on both roads (the debug port over JTAG; the J-Link
// probe). The rows are every identifier the driver, its flash writers and
// its breakpoints serve, as the served levels list them, and the two
// IMemoryAccess methods; the columns are the faults of the road. The chip is
// the oracle: a call that answers success did what it says; a call that
// fails moved nothing it was not asked to; either went on the chip's bus
// only to the addresses it names and where the driver's own procedures take
// it (each row's places, each with its reason); once the fault is gone the
// next call works.
#include "ModuleCalls.h"
#include "SimFlashCallback.h"
#include "SimFlashProgrammer.h"
#include "jlink/JlinkFixture.h"
#include "ZUL.Types.h"
#include "support/ModuleMessageBoxes.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace faults_test {

using namespace hostsim;

enum class TRoad { Port, Probe };

// The object a row is called on.
enum class TOn { Driver, Writer, SoftBreakpoint, HardBreakpoint };
const char* ObjectName(TOn on);

// IMemoryAccess has no identifiers: its two methods' rows go by these.
constexpr DISPID kMemoryRead = -1, kMemoryWrite = -2;

// The board's memory as the rows use it.
constexpr std::uint32_t kFlashBase = 0x08000000, kSramBase = 0x20000000, kExternal = 0x10000000;
constexpr std::uint32_t kProgram = 0x08000100;     // eight NOPs, then a branch to itself
constexpr std::uint32_t kSpin = kProgram + 16;     // the branch: a core run from here changes nothing
constexpr std::uint32_t kScratch = 0x20001000;     // SRAM a row reads or writes
constexpr std::uint32_t kCodeInSram = 0x20001800;  // NOPs, then a branch to itself
constexpr std::uint32_t kFlashScratch = 0x08000200;  // flash a row writes to under the flash column
constexpr std::uint32_t kFlashTarget = 0x08004000;   // an erased 1 KB sector the writers program
constexpr std::uint32_t kExternalTarget = kExternal + 0x2000;  // an erased 8 KB sector of the CFI flash
constexpr std::uint32_t kExternalSize = 8 * 8 * 1024;

// What a call answered. Done: success by the call's own answer (S_OK, and
// true, status 0, or success where the call has such an answer).
struct TAnswer {
  HRESULT Result = E_FAIL;
  bool Done = false;
  ModuleAnswer Value;
  std::vector<std::uint32_t> Cells;  // a memory read's
};

// What a row may change on the chip; all else must stay as it was.
struct TMay {
  bool Registers = false;    // core registers
  bool RunState = false;     // halted or running
  bool Comparators = false;  // flash patch code comparators
  bool Flash = false;        // on-chip and external flash
  bool WriterAreas = false;  // the writer's RAM: its program, parameter and data areas
  std::uint32_t Bytes = 0;   // memory at the cell's place
};

// A place on the chip's bus where a row's call may go: the bytes the call
// names, or where a procedure of its own takes it (Why). The bus log is the
// oracle: an access of the call that no place of its row holds, in its
// direction, fails the cell.
struct TReach {
  std::uint32_t At = 0, Size = 0;
  bool Reads = false, Writes = false;
  const char* Why = "";

  bool Holds(const SimBusAccess& access) const {
    return (access.Write ? Writes : Reads) && access.Address - At < Size && access.Size <= At + Size - access.Address;
  }
};
using TReaches = std::vector<TReach>;

// The places the driver's own procedures take a call to.
// Halt, run and step requests and status (DHCSR), core register transfers
// (DCRSR, DCRDR) and the reset's vector catch (DEMCR).
constexpr TReach kCoreDebugRegisters{cm3::DHCSR, 16, true, true, "the core's debug registers"};
// The reset request, and the target's byte order that a halt's saved state reads (AIRCR).
constexpr TReach kResetAndByteOrder{cm3::AIRCR, 4, true, true,
                                    "AIRCR: the reset request, and the byte order a halt's saved state reads"};
// After a reset the registers' reset takes SP and PC from the vector table,
// in the code region, where reads have no effects.
constexpr TReach kResetVectors{0, 8, true, false, "the vector table the registers' reset reads"};
// The flash patch unit's enable and code comparators, which breakpoints set.
constexpr TReach kComparatorUnit{cm3::FP_CTRL, 8 + 4 * cm3::FP_NUM_CODE, true, true,
                                 "the flash patch unit's comparators a breakpoint sets"};
// Once the port was powered again (the chip's power-on reset may have come
// with it), a status query and a run or step request read the unit's enable,
// and where it is off give the comparators and the unit back.
constexpr TReach kComparatorsGivenBack{cm3::FP_CTRL, 8 + 4 * cm3::FP_NUM_CODE, true, true,
                                       "after a power-up, the flash patch unit read and its breakpoints given back"};

// The bytes a call names, read or written; a write in the code region
// (below SRAM, where reads have no effects) is read back besides.
TReaches Named(std::uint32_t at, std::uint32_t size, bool write);
// A soft breakpoint's instruction at Place: read, replaced, read back and
// put back.
TReach Instruction(std::uint32_t place);

// The chip as the oracle compares it.
struct TChipView {
  std::vector<std::uint8_t> Sram, Flash, External;
  std::array<std::uint32_t, 21> Registers{};  // by DCRSR selector
  bool Halted = false;
  std::array<std::uint32_t, 6> Comparators{};
};

class TFaultBoard;

// One cell: a row's call on one object, on one road, under one fault.
struct TCell {
  TCell(TFaultBoard& board, TRoad road, IDispatch* object) : Board(board), Road(road), Object(object) {}

  TFaultBoard& Board;
  TRoad Road;
  IDispatch* Object;  // the row's object (a breakpoint row's is made by Prepare)
  std::uint32_t At = kScratch;  // the row's place
  bool InFlash = false;         // the place was moved into flash (the flash column)
  // What Prepare leaves for Run, the checks and Undo.
  tvk::ComRef<IDispatch> Made, Made2;
  std::uint32_t Value = 0;
  std::wstring Text;
  std::vector<std::uint32_t> Words;
  TChipView Start;   // before Prepare
  TChipView Before;  // before the call
};

// A row: one served identifier (or IMemoryAccess method) of one kind of object.
struct TRow {
  TOn On = TOn::Driver;
  DISPID Id = 0;
  std::string Name;
  // Set for a row that has no effect on the chip: why. Such a row is run
  // once on each road, where it must make no transfer and change nothing.
  const char* Quiet = nullptr;
  // Not called at all (a modal window): why, and where it is driven.
  const char* NotCalled = nullptr;
  std::function<TAnswer(TCell&)> Run;
  // What a success must have done, checked on the chip (EXPECT...).
  std::function<void(TCell&, const TAnswer&)> Did;
  TMay May;
  bool NeedsHalt = false;   // run under the running-core column
  // After a call that failed, once the fault is gone, the same call on what
  // the failure left does what it says (not for steps, which would step on).
  bool Repeatable = true;
  // Whether the call can be done at all on the cell's object (a CFI writer
  // that was never queried knows no sectors); none: always. Where it cannot,
  // it must fail and move nothing, with or without a fault.
  std::function<bool(TCell&)> CanDo;
  bool PlainWrite = false;  // run under the flash column (its place moved into flash)
  // The bytes the bus-error column faults; none: the column is not run.
  std::function<std::pair<std::uint32_t, std::uint32_t>(TCell&)> Range;
  // The range is core debug registers, which the probe library reaches by
  // itself and gives no account of (its register reads answer a value, its
  // run requests nothing): on the probe the column is not run, the library's
  // own faults are its entry points' columns.
  bool RangeOnPortOnly = false;
  // Before the call and after the checks, on each run of the cell.
  std::function<void(TCell&)> Prepare, Undo;
  // Where on the bus the call may go (none for a quiet row, which makes no
  // transfer at all).
  std::function<TReaches(TCell&)> Reaches;
};

using TRows = std::vector<TRow>;

// The rows of each kind of object (DriverRows.cpp, ObjectRows.cpp).
TRows DriverRows();
TRows WriterRows();
TRows BreakpointRows();
// Rows beyond the one of each identifier: the driver's register writes
// naming a field of a composite word, which takes a path of its own.
TRows RegisterFieldRows();
// The rows of the debug manager the driver passes identifiers on to.
TRows DebugManagerRows();
// The IMemoryAccess rows of the driver or a writer; the driver's served
// memory items besides.
TRows MemoryRows(TOn on);

// Where a breakpoint row plants: code in SRAM on the debug port, code in
// flash on the probe (its comparators match code addresses only) and under
// the flash column; and the bytes its bus-error column faults.
std::uint32_t BreakpointPlace(const TCell& cell);
std::pair<std::uint32_t, std::uint32_t> BreakpointRange(TCell& cell);
// Where a soft breakpoint row goes on the bus: the instruction at its place,
// and the comparators, where the probe sets its breakpoints.
TReaches BreakpointReaches(TCell& cell);
// A breakpoint at Place holds the instruction (a soft one on the debug port)
// and stops a run into it; none is left there: the NOP is back and a run
// passes.
void Planted(TCell& cell, std::uint32_t place, bool hard);
void Unplanted(TCell& cell, std::uint32_t place);
std::uint16_t HalfwordAt(const SimCortexM3& chip, std::uint32_t address);

// Every identifier the served levels of On's classes answer.
std::set<DISPID> ServedIdentifiers(TOn on);

// A row calling Run on an object of kind On, named after its operation.
TRow CallRow(TOn on, DISPID id, std::function<TAnswer(TCell&)> run);

// A row that has no effect on the chip, called with neutral arguments made
// from its operation's parameter types, or with Args when given.
TRow QuietRow(TOn on, DISPID id, const char* why, std::function<std::vector<VARIANT>()> args = {});
// The neutral arguments of an identifier's operation (none for one unknown).
std::vector<VARIANT> NeutralArgs(TOn on, DISPID id);
// The operation's name as its list gives it.
std::string OperationName(TOn on, DISPID id);

// An answer: its result code, done when S_OK and the result variant (when
// one is asked for) says so.
TAnswer Answered(ModuleAnswer value);
TAnswer AnsweredTrue(ModuleAnswer value);    // and true
TAnswer AnsweredStatus(ModuleAnswer value);  // and status 0
TAnswer AnsweredMemory(HRESULT result, BOOL success, std::vector<std::uint32_t> cells);

// The board, its two roads and the loaded module's STM32F103 driver. One for
// the whole table: each cell puts the chip back as it was before it.
class TFaultBoard : public jlink_test::JlinkBoard {
public:
  TFaultBoard();
  ~TFaultBoard();

  // The driver lent the board's device on Road, the core halted at kProgram;
  // the chip as every cell starts.
  void Attach(TRoad road);
  void Detach();
  IDispatch* Driver() const { return FDriver; }
  IMemoryAccess* Memory() const { return FMemory; }
  const std::vector<tvk::ComRef<IDispatch>>& Writers() const { return FWriters; }
  TRoad Road() const { return FRoad; }

  // The chip as every cell starts, the driver having seen it run and stop
  // (as the host's polling sees a core that ran): its status query answered
  // the halt. False when that query did not.
  bool StartCell();
  // After a cell that failed: the port powered and answering, and a new
  // driver lent the device (what the failure left in the old one stays
  // there), the chip as every cell starts.
  void Recover();
  TChipView View() const;
  // The differences between two views outside what May allows, in words.
  std::vector<std::string> Moved(const TCell& cell, const TChipView& before, const TChipView& after,
                                 const TMay& may) const;

  // The JTAG scans (debug port) or probe calls (probe) since the last take.
  long TakeTraffic();
  // The probe's entry points called since the last take, each once.
  std::vector<std::string> TakeEntries();

  // Back door: the core runs from kSpin (nothing changes while it does).
  void RunCore();
  // A run from Address - 4 until the core stops, back door only; the
  // address it stopped at and why, then the chip is put back.
  std::pair<std::uint32_t, SimStop> RunInto(std::uint32_t address);

  // A program file of a few bytes for the flash target (kFlashTarget).
  const std::wstring& ProgramFile() const { return FProgramFile; }
  const std::vector<std::uint8_t>& ProgramBytes() const { return FProgramBytes; }
  testsupport::ModuleMessageBoxes& Boxes() { return *FBoxes; }

  static void LoadModule();
  static void UnloadModule();
  static LoadedModule* Module() { return FModule; }

private:
  void SetUpChip();
  // A new driver of the board's kind lent the device, the core paused.
  void Bind();

  inline static LoadedModule* FModule = nullptr;
  inline static std::int32_t FKind = -1;
  SimFlashProgrammer FProgrammer;
  std::unique_ptr<testsupport::ModuleMessageBoxes> FBoxes;
  TRoad FRoad = TRoad::Port;
  IDispatch* FDriver = nullptr;  // the module's; it counts no references
  IMemoryAccess* FMemory = nullptr;
  std::vector<tvk::ComRef<IDispatch>> FWriters;
  std::shared_ptr<const SimCortexM3::State> FStart;
  std::vector<std::uint8_t> FProgramBytes;
  std::wstring FProgramFile;
  std::uint64_t FScansTaken = 0;
  long FCallsTaken = 0;
};

}  // namespace faults_test
