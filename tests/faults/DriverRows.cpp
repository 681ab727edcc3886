// The rows of the driver: every identifier its levels serve and pass on, and
// its IMemoryAccess.
#include "FaultTable.h"

#include <gtest/gtest.h>

namespace faults_test {

namespace {

// Core debug and system registers, the ranges of the bus-error column.
constexpr std::pair<std::uint32_t, std::uint32_t> kDhcsr{cm3::DHCSR, 4}, kDcrdr{cm3::DCRDR, 4}, kAircr{cm3::AIRCR, 4},
    kComparators{cm3::FP_COMP0, 4 * cm3::FP_NUM_CODE};

constexpr std::int32_t kRegister = 1;  // R1, index and selector alike
// The top bit is clear, so the value passes through a signed 32-bit argument without turning
// negative.
constexpr std::uint32_t kWritten = 0x1234ABCD;
// The Thumb instructions BKPT 0 and NOP. Planted looks for the first where a breakpoint was set,
// Unplanted for the second once it is gone.
constexpr std::uint16_t kBkpt = 0xBE00, kNop = 0xBF00;
// What ResetDone expects in SP, so it has to agree with the first word of the vector table the
// simulated chip resets from.
constexpr std::uint32_t kInitialSp = 0x20005000;

// The driver's served operations that answer without the chip.
constexpr const char* kFromTable = "answered from the device table";
constexpr const char* kConstant = "a constant of this driver";
constexpr const char* kKept = "answers what the driver keeps";
constexpr const char* kNoneHere = "not implemented by this driver";

// Fixes the target to the driver. Callers fill in the remaining fields through rows.back() right
// after the push_back, so a row pushed in between would receive them instead.
TRow DriverRow(DISPID id, std::function<TAnswer(TCell&)> run) { return CallRow(TOn::Driver, id, std::move(run)); }

// The arguments come as a function, so the VARIANTs are built on demand and not stored in the row.
TRow Quiet(DISPID id, const char* why, std::function<std::vector<VARIANT>()> args = {}) {
  return QuietRow(TOn::Driver, id, why, std::move(args));
}

ModuleAnswer Call(TCell& cell, DISPID id, std::initializer_list<VARIANT> args = {}) {
  return CallModule(cell.Board.Driver(), id, args);
}

// ---- Registers

std::vector<TRow> RegisterRows() {
  // Looks at the simulated chip directly and not through the driver's own read, so a wrong write
  // cannot be hidden by an equally wrong read.
  auto holdsWritten = [](TCell& cell, const TAnswer&) {
    EXPECT_EQ(kWritten, cell.Board.Chip.CoreRegisterValue(kRegister)) << "R1 after the write";
  };
  // The reference is the snapshot in Before, taken from the chip, so the answer is not measured
  // against another answer of the driver.
  auto readsR1 = [](TCell& cell, const TAnswer& answer) {
    EXPECT_EQ(cell.Before.Registers[kRegister], answer.Value.Unsigned()) << "R1 as read";
  };
  std::vector<TRow> rows;
  rows.push_back(DriverRow(503766, [](TCell& c) {
    return AnsweredTrue(Call(c, 503766, {ArgInt(kRegister), ArgInt(long(kWritten))}));
  }));
  rows.back().Did = holdsWritten;
  rows.push_back(DriverRow(509030, [](TCell& c) {
    return Answered(Call(c, 509030, {ArgInt(kRegister), ArgInt(long(kWritten))}));
  }));
  rows.back().Name = "WriteRegister";
  rows.back().Did = holdsWritten;
  rows.push_back(DriverRow(503807, [](TCell& c) {
    // Thirty-two digits, highest bit first: 0x1234ABCD begins with 00010010.
    std::wstring bits;
    for (int bit = 31; bit >= 0; --bit) bits += (kWritten >> bit) & 1 ? L'1' : L'0';
    return AnsweredTrue(Call(c, 503807, {ArgInt(kRegister), ArgString(bits.c_str())}));
  }));
  rows.back().Did = holdsWritten;
  // This loop has to stand before the reads are appended: it gives the three writes leave to
  // change registers, and a read that changed one must still be noticed.
  for (TRow& row : rows) row.May.Registers = true;

  rows.push_back(DriverRow(503767, [](TCell& c) { return Answered(Call(c, 503767, {ArgInt(kRegister)})); }));
  rows.back().Did = readsR1;
  rows.push_back(DriverRow(509029, [](TCell& c) { return Answered(Call(c, 509029, {ArgInt(kRegister)})); }));
  rows.back().Name = "ReadRegister";
  rows.back().Did = readsR1;
  rows.push_back(DriverRow(503808, [](TCell& c) { return Answered(Call(c, 503808, {ArgInt(kRegister)})); }));
  // Builds the expected digits from the snapshot in the same order as the write above. An answer
  // without text becomes an empty string and fails the comparison.
  rows.back().Did = [](TCell& cell, const TAnswer& answer) {
    std::wstring bits;
    for (int bit = 31; bit >= 0; --bit) bits += (cell.Before.Registers[kRegister] >> bit) & 1 ? L'1' : L'0';
    EXPECT_EQ(bits, answer.Value.Text().value_or(L"")) << "R1 as read";
  };
  // Runs after the reads are appended, so it covers reads and writes alike. Core register values
  // travel through DCRDR on the debug port, which makes that the range where a bus error hits
  // them.
  for (TRow& row : rows) {
    row.NeedsHalt = true;
    row.Range = [](TCell&) { return kDcrdr; };
    row.RangeOnPortOnly = true;
    row.Reaches = [](TCell&) { return TReaches{kCoreDebugRegisters}; };
  }
  return rows;
}

// A field of a composite word (xPSR; CONTROL, FAULTMASK, BASEPRI and PRIMASK
// in one) is written into the word as the core holds it: the rest of the word
// stays, and a word that could not be read is no field written.
std::vector<TRow> FieldRows() {
  std::vector<TRow> rows;
  struct TField {
    std::int32_t Number;  // the register number the host names
    unsigned Selector;    // the word's
    std::uint32_t Value;  // as the host gives it
    std::uint32_t Mask, Bits;  // the field in its word, and what the write leaves there
    const char* Name;
  };
  // The BASEPRI row shows the shift: the host gives 0xA0, the field sits in bits 8 to 15 of the
  // shared word, so 0x0000A000 must arrive there. The APSR value already stands at its place in
  // the word, so value, mask and bits are equal.
  static constexpr TField kFields[] = {
      {17, cm3::REG_XPSR, 0xF8000000, 0xF8000000, 0xF8000000, "APSR"},
      {23, cm3::REG_SPECIAL, 0xA0, 0x0000FF00, 0x0000A000, "BASEPRI"},
  };
  for (const TField& f : kFields)
    for (const DISPID id : {503766, 509030}) {
      // The host's setter answers true for a write made; the level's call, success.
      const bool setter = id == 503766;
      // The field, the id and the flag are captured by value, because the row is run long after
      // this loop has ended.
      rows.push_back(DriverRow(id, [f, id, setter](TCell& c) {
        ModuleAnswer answer = Call(c, id, {ArgInt(f.Number), ArgInt(long(f.Value))});
        return setter ? AnsweredTrue(std::move(answer)) : Answered(std::move(answer));
      }));
      // The four rows share two ids, so the name has to carry both the call and the field to tell
      // them apart.
      rows.back().Name = std::string(setter ? "SetProcessorRegisterValue" : "WriteRegister") + " (" + f.Name + ")";
      rows.back().Did = [f](TCell& cell, const TAnswer&) {
        // Clears the field in the word as it was and puts the new bits in. With 0x01000001 before,
        // the BASEPRI write must leave 0x0100A001; a driver that wrote the bare field would lose
        // the outer bytes.
        const std::uint32_t expected = (cell.Before.Registers[f.Selector] & ~f.Mask) | f.Bits;
        EXPECT_EQ(expected, cell.Board.Chip.CoreRegisterValue(f.Selector)) << f.Name << ": the word after the write";
      };
    }
  for (TRow& row : rows) {
    row.May.Registers = true;
    row.NeedsHalt = true;
    row.Range = [](TCell&) { return kDcrdr; };
    row.RangeOnPortOnly = true;
    row.Reaches = [](TCell&) { return TReaches{kCoreDebugRegisters}; };
  }
  return rows;
}

// ---- Run control and status

// The core stopped at the reset vector with the registers a reset leaves.
void ResetDone(TCell& cell, const TAnswer&) {
  // Shared by both reset calls and the registers' reset. It asks the chip itself, so a driver that
  // merely reports success does not pass.
  const SimCortexM3& chip = cell.Board.Chip;
  EXPECT_TRUE(chip.Halted()) << "the core after the reset";
  EXPECT_EQ(kProgram, chip.CoreRegisterValue(cm3::REG_PC)) << "PC after the reset";
  EXPECT_EQ(kInitialSp, chip.CoreRegisterValue(cm3::REG_SP)) << "SP after the reset";
}

// The core away from its reset state, so that a reset shows.
void AwayFromReset(TCell& cell) {
  // PC moves 4 bytes past the program's start and SP down to 0x20004F00, so neither matches what
  // ResetDone expects unless a reset really took place.
  cell.Board.Chip.SetCoreRegisterValue(cm3::REG_PC, kProgram + 4);
  cell.Board.Chip.SetCoreRegisterValue(cm3::REG_SP, kInitialSp - 0x100);
}

// Builds the pause, run, step, reset, status and SaveState rows. Two local helpers fill in what
// the rows of a kind have in common, and the lines after a helper call override single fields of
// the row just added, so they must stay directly behind it.
std::vector<TRow> RunControlRows() {
  std::vector<TRow> rows;
  // The common part of the calls that act on the core: they may change registers and the run
  // state, and they reach the debug and reset registers. Rows that touch more, such as the vectors
  // or the comparators, replace Reaches afterwards.
  auto add = [&](DISPID id, std::function<TAnswer(TCell&)> run, std::pair<std::uint32_t, std::uint32_t> range,
                 std::function<void(TCell&, const TAnswer&)> did) {
    rows.push_back(DriverRow(id, std::move(run)));
    rows.back().Range = [range](TCell&) { return range; };
    rows.back().RangeOnPortOnly = true;
    rows.back().Did = std::move(did);
    rows.back().NeedsHalt = true;
    rows.back().May.Registers = rows.back().May.RunState = true;
    rows.back().Reaches = [](TCell&) { return TReaches{kCoreDebugRegisters, kResetAndByteOrder}; };
  };
  // A reset requests it in AIRCR; the registers' reset after it reads the vectors.
  auto resets = [](TCell&) { return TReaches{kCoreDebugRegisters, kResetAndByteOrder, kResetVectors}; };
  add(503797, [](TCell& c) { return Answered(Call(c, 503797)); }, kDhcsr,
      [](TCell& c, const TAnswer&) { EXPECT_TRUE(c.Board.Chip.Halted()) << "the core after the pause"; });
  add(503798, [](TCell& c) { return Answered(Call(c, 503798)); }, kDhcsr,
      [](TCell& c, const TAnswer&) { EXPECT_FALSE(c.Board.Chip.Halted()) << "the core after the run request"; });
  rows.back().Reaches = [](TCell&) { return TReaches{kCoreDebugRegisters, kResetAndByteOrder, kComparatorsGivenBack}; };
  // Steps: the core halted, so many NOPs on.
  add(503794, [](TCell& c) { return Answered(Call(c, 503794)); }, kDhcsr, [](TCell& c, const TAnswer&) {
    EXPECT_TRUE(c.Board.Chip.Halted()) << "the core after the step";
    // One NOP is a 16-bit Thumb instruction, so a single step moves PC by 2.
    EXPECT_EQ(c.Before.Registers[cm3::REG_PC] + 2, c.Board.Chip.CoreRegisterValue(cm3::REG_PC)) << "PC after the step";
  });
  // A second call would step again and leave PC 4 further on instead of 2, so the check holds for
  // one call per snapshot.
  rows.back().Repeatable = false;
  rows.back().Reaches = [](TCell&) { return TReaches{kCoreDebugRegisters, kResetAndByteOrder, kComparatorsGivenBack}; };
  add(503799, [](TCell& c) { return Answered(Call(c, 503799, {ArgInt(3)})); }, kDhcsr, [](TCell& c, const TAnswer&) {
    EXPECT_TRUE(c.Board.Chip.Halted()) << "the core after the steps";
    // Three steps over 2-byte instructions make 6.
    EXPECT_EQ(c.Before.Registers[cm3::REG_PC] + 6, c.Board.Chip.CoreRegisterValue(cm3::REG_PC)) << "PC after 3 steps";
  });
  rows.back().Repeatable = false;
  rows.back().Reaches = [](TCell&) { return TReaches{kCoreDebugRegisters, kResetAndByteOrder, kComparatorsGivenBack}; };
  add(503796, [](TCell& c) { return Answered(Call(c, 503796)); }, kAircr, ResetDone);
  rows.back().Prepare = AwayFromReset;
  rows.back().Reaches = resets;
  // Ends in the same state as 503796 but answers a boolean, so it must come back true and not
  // merely succeed.
  add(503786, [](TCell& c) { return AnsweredTrue(Call(c, 503786)); }, kAircr, ResetDone);
  rows.back().Prepare = AwayFromReset;
  rows.back().Reaches = resets;
  // The core's start registers: PC and SP from the vectors, and on the
  // debug port R0-R12 cleared (the probe sets PC and SP only).
  add(503793, [](TCell& c) { return Answered(Call(c, 503793)); }, kDcrdr, [](TCell& c, const TAnswer& a) {
    // PC and SP are checked on both roads; the general registers, R1 standing for them, just on
    // the debug port.
    ResetDone(c, a);
    if (c.Road == TRoad::Port) {
      EXPECT_EQ(0u, c.Board.Chip.CoreRegisterValue(kRegister)) << "R1 after the registers' reset";
    }
  });
  rows.back().Prepare = AwayFromReset;
  rows.back().Reaches = [](TCell&) { return TReaches{kCoreDebugRegisters, kResetAndByteOrder, kResetVectors}; };

  // Status queries answer what the core is doing; they change nothing.
  auto status = [&](DISPID id, std::function<void(TCell&, bool)> truth) {
    // These rows set no May flag, unlike those made by add, so a status query gets no leave to
    // change registers or the run state.
    rows.push_back(DriverRow(id, [id](TCell& c) { return Answered(Call(c, id)); }));
    rows.back().Range = [](TCell&) { return kDhcsr; };
    rows.back().RangeOnPortOnly = true;
    rows.back().NeedsHalt = true;
    rows.back().Reaches = [](TCell&) { return TReaches{kCoreDebugRegisters, kResetAndByteOrder, kComparatorsGivenBack}; };
    rows.back().Did = [truth](TCell& c, const TAnswer& answer) {
      // The ASSERT leaves this function when the answer is no boolean, so the dereference below it
      // has a value to read.
      ASSERT_TRUE(answer.Value.Bool().has_value()) << "a boolean answer";
      truth(c, *answer.Value.Bool());
    };
  };
  status(503800, [](TCell& c, bool paused) { EXPECT_EQ(c.Board.Chip.Halted(), paused) << "paused"; });
  status(503802, [](TCell& c, bool running) { EXPECT_EQ(!c.Board.Chip.Halted(), running) << "running"; });
  // Checked in one direction: answering true while the core runs is wrong, whereas false is
  // accepted in either state.
  status(503801, [](TCell& c, bool reset) {
    if (reset) {
      EXPECT_TRUE(c.Board.Chip.Halted()) << "reset, while the core runs";
    }
  });

  // The halted core's state, on the debug port the byte order the chip
  // reports included (the probe keeps to little-endian).
  rows.push_back(DriverRow(509039, [](TCell& c) { return Answered(Call(c, 509039)); }));
  rows.back().Name = "SaveState";
  // AIRCR also carries the bit that reports the byte order, so a bus error there hits the part of
  // the state that SaveState reads from it.
  rows.back().Range = [](TCell&) { return kAircr; };
  rows.back().Reaches = [](TCell&) { return TReaches{kCoreDebugRegisters, kResetAndByteOrder}; };
  rows.back().RangeOnPortOnly = true;
  rows.back().NeedsHalt = true;
  rows.back().Prepare = [](TCell& c) {
    // This has to come first. State saved by an earlier cell could otherwise answer in place of
    // the SaveState being tested.
    Call(c, 509040);  // RestoreState: nothing saved any more
    if (c.Road == TRoad::Port) c.Board.Chip.SetReportedBigEndian(true);
  };
  rows.back().Did = [](TCell& c, const TAnswer&) {
    if (c.Road == TRoad::Port) {
      // 503785 answers from what the driver keeps, so false here shows that SaveState read the
      // big-endian report and stored it. A missing answer does not equal false and fails as well.
      EXPECT_EQ(false, Call(c, 503785).Bool()) << "little-endian, as saved";
    }
  };
  return rows;
}

// ---- Memory

// The bytes the chip holds from Address on.
std::vector<std::uint8_t> OnChip(const TCell& cell, std::uint32_t address, std::size_t count) {
  // Peek reads the simulated memory without going through the driver.
  std::vector<std::uint8_t> bytes(count);
  cell.Board.Chip.Peek(address, bytes);
  return bytes;
}

// The same bytes as they were before the call, from the snapshot. An address from the flash base
// up to the SRAM base is looked up in flash, other addresses in SRAM. The range has to lie within
// one of the two, since the offsets are not checked against the memory's size.
std::vector<std::uint8_t> Before(const TCell& cell, std::uint32_t address, std::size_t count) {
  const bool flash = address >= kFlashBase && address < kSramBase;
  const std::vector<std::uint8_t>& memory = flash ? cell.Before.Flash : cell.Before.Sram;
  const std::size_t at = address - (flash ? kFlashBase : kSramBase);
  return {memory.begin() + std::ptrdiff_t(at), memory.begin() + std::ptrdiff_t(at + count)};
}

// Puts the bytes together lowest first, as the chip stores them: EF BE gives 0xBEEF. It takes at
// most four bytes, since a further one would be shifted out of the 32-bit value; no bytes give 0.
std::uint32_t ValueOf(const std::vector<std::uint8_t>& bytes) {
  std::uint32_t value = 0;
  for (std::size_t k = 0; k < bytes.size(); ++k) value |= std::uint32_t(bytes[k]) << (8 * k);
  return value;
}

constexpr std::int32_t kBlock = 37;  // head bytes, middle words and tail bytes
// The block covers the offsets 3 to 39 from the cell's address, inside the 48 bytes the rows name
// as their range.
constexpr std::uint32_t kBlockOffset = 3;

std::vector<std::uint32_t> BlockCells() {
  std::vector<std::uint32_t> cells(kBlock);
  // One byte per 32-bit cell, starting C3, DE, F9. Since 29 is odd, the low byte of k * 29 differs
  // for all 37 cells, so a byte written to the wrong place shows.
  for (std::size_t k = 0; k < cells.size(); ++k) cells[k] = std::uint32_t(0xC3 ^ (k * 29)) & 0xFF;
  return cells;
}

}  // namespace

std::uint16_t HalfwordAt(const SimCortexM3& chip, std::uint32_t address) {
  // The lower address holds the low byte: 00 BE reads as 0xBE00, the breakpoint instruction.
  std::array<std::uint8_t, 2> bytes{};
  chip.Peek(address, bytes);
  return std::uint16_t(bytes[0] | bytes[1] << 8);
}

// Rows for memory access through the driver or through another object that offers IMemoryAccess.
// Both kinds get the block read and the block write; the calls for single bytes, halfwords and
// words are added for the driver alone, as they go by its dispatch ids.
TRows MemoryRows(TOn on) {
  std::vector<TRow> rows;
  // Returns a function, because the cell's address is not known until the row runs; just the size
  // is fixed here.
  auto range = [](std::uint32_t size) {
    return [size](TCell& c) { return std::pair{c.At, size}; };
  };
  auto memory = [on](TCell& c) {
    return on == TOn::Driver ? tvk::ComRef<IMemoryAccess>(c.Board.Memory())
                             : tvk::ComRef<IMemoryAccess>::Adopt(MemoryAccessOf(c.Object));
  };
  TRow read;
  read.On = on;
  read.Id = kMemoryRead;
  read.Name = "IMemoryAccess.MemoryRead";
  read.Run = [memory](TCell& c) {
    // A cell the read leaves untouched keeps 0xEE in place of the chip's byte.
    std::vector<std::uint32_t> cells(kBlock, 0xEE);
    BOOL success = FALSE;
    // The call reports in two ways, by HRESULT and by the success flag, and both are handed on, so
    // neither can hide a failure in the other.
    const HRESULT hr = memory(c)->MemoryRead(0, cells.data(), c.At + kBlockOffset, kBlock, &success);
    return AnsweredMemory(hr, success, cells);
  };
  read.Did = [](TCell& c, const TAnswer& answer) {
    const std::vector<std::uint8_t> bytes = Before(c, c.At + kBlockOffset, kBlock);
    // Each byte is widened to 32 bits, so stray bits in the upper part of a cell fail too.
    EXPECT_EQ(std::vector<std::uint32_t>(bytes.begin(), bytes.end()), answer.Cells) << "the cells read";
  };
  read.Range = range(48);
  read.Reaches = [](TCell& c) { return Named(c.At + kBlockOffset, kBlock, false); };
  rows.push_back(read);

  // Starts as a copy of the read row and keeps its target and range. Id, name, run, check and
  // reach are replaced below; a field added to the read above is inherited unless it is overridden
  // here.
  TRow write = read;
  write.Id = kMemoryWrite;
  write.Name = "IMemoryAccess.MemoryWrite";
  write.Run = [memory](TCell& c) {
    std::vector<std::uint32_t> cells = BlockCells();
    BOOL success = FALSE;
    const HRESULT hr = memory(c)->MemoryWrite(0, cells.data(), c.At + kBlockOffset, kBlock, &success);
    // A write gives no cells back, so the answer holds none.
    return AnsweredMemory(hr, success, {});
  };
  write.Did = [](TCell& c, const TAnswer&) {
    const std::vector<std::uint32_t> cells = BlockCells();
    const std::vector<std::uint8_t> bytes = OnChip(c, c.At + kBlockOffset, kBlock);
    EXPECT_EQ(cells, std::vector<std::uint32_t>(bytes.begin(), bytes.end())) << "the bytes written";
  };
  // The same 48 bytes as the range: changes next to the 37 written ones are tolerated within them.
  write.May.Bytes = 48;
  write.PlainWrite = true;
  write.Reaches = [](TCell& c) { return Named(c.At + kBlockOffset, kBlock, true); };
  rows.push_back(write);
  if (on != TOn::Driver) return rows;

  // The served single items: a byte at +1, a halfword at +2, a word at +4.
  struct TItem {
    DISPID Read, Write;
    const char* ReadName;
    const char* WriteName;
    std::uint32_t Offset, Size, Value;
  };
  // The items lie side by side in 8 bytes, at 1, at 2 to 3 and at 4 to 7, each aligned to its own
  // size, so the rows can share one range.
  for (const TItem& item : {TItem{509033, 509036, "ReadMemory_Byte", "WriteMemory_Byte", 1, 1, 0xA5},
                            TItem{509034, 509037, "ReadMemory_HalfWord", "WriteMemory_HalfWord", 2, 2, 0xBEEF},
                            TItem{509035, 509038, "ReadMemory_Word", "WriteMemory_Word", 4, 4, 0xCAFEF00D}}) {
    rows.push_back(DriverRow(item.Read, [item](TCell& c) {
      return Answered(Call(c, item.Read, {ArgInt(long(c.At + item.Offset))}));
    }));
    rows.back().Name = item.ReadName;
    rows.back().Range = range(8);
    rows.back().Reaches = [item](TCell& c) { return Named(c.At + item.Offset, item.Size, false); };
    // Compares with the snapshot, put together lowest byte first; an answer that is no number
    // fails too.
    rows.back().Did = [item](TCell& c, const TAnswer& answer) {
      EXPECT_EQ(ValueOf(Before(c, c.At + item.Offset, item.Size)), answer.Value.Unsigned()) << "the value read";
    };
    rows.push_back(DriverRow(item.Write, [item](TCell& c) {
      // The word 0xCAFEF00D does not fit a signed 32-bit long and goes over as a negative number
      // with the same bits. The check reads it back from the chip as unsigned.
      return Answered(Call(c, item.Write, {ArgInt(long(c.At + item.Offset)), ArgInt(long(item.Value))}));
    }));
    rows.back().Name = item.WriteName;
    rows.back().Range = range(8);
    rows.back().Reaches = [item](TCell& c) { return Named(c.At + item.Offset, item.Size, true); };
    rows.back().PlainWrite = true;
    rows.back().May.Bytes = 8;
    rows.back().Did = [item](TCell& c, const TAnswer&) {
      EXPECT_EQ(item.Value, ValueOf(OnChip(c, c.At + item.Offset, item.Size))) << "the value written";
    };
  }
  return rows;
}

// The breakpoint sits 4 bytes into the code. The code in SRAM is used just when the cell is not in
// flash and its road is not the probe; a probe cell takes the flash program whatever InFlash says.
std::uint32_t BreakpointPlace(const TCell& cell) {
  return cell.InFlash || cell.Road == TRoad::Probe ? kProgram + 4 : kCodeInSram + 4;
}

// On the probe the comparators are the range. Otherwise it is the aligned word around the halfword
// instruction: a place ending in 6 gives the word ending in 4.
std::pair<std::uint32_t, std::uint32_t> BreakpointRange(TCell& cell) {
  return cell.Road == TRoad::Probe ? kComparators : std::pair{BreakpointPlace(cell) & ~3u, 4u};
}

TReaches BreakpointReaches(TCell& cell) { return {Instruction(BreakpointPlace(cell)), kComparatorUnit}; }

// The instruction in memory is looked at just for a soft breakpoint on the debug port, where BKPT
// must replace the code. In the other cases the proof is the run alone: it has to stop, and at
// exactly this place.
void Planted(TCell& cell, std::uint32_t place, bool hard) {
  if (!hard && cell.Road == TRoad::Port) {
    EXPECT_EQ(kBkpt, HalfwordAt(cell.Board.Chip, place)) << "the breakpoint instruction";
  }
  const auto [stop, why] = cell.Board.RunInto(place);
  EXPECT_EQ(place, stop) << "where a run stopped";
  EXPECT_NE(SimStop::None, why) << "a run did not stop at the breakpoint";
}

// Both halves are needed: the original NOP must be back in memory, and a run must pass the place,
// which it would not do with a comparator still set there.
void Unplanted(TCell& cell, std::uint32_t place) {
  EXPECT_EQ(kNop, HalfwordAt(cell.Board.Chip, place)) << "the instruction";
  const auto [stop, why] = cell.Board.RunInto(place);
  EXPECT_EQ(SimStop::None, why) << "a run stopped at 0x" << std::hex << stop;
}

namespace {

// One row plants with 508552, the other removes with 508553. The removal needs the number the
// planting answered, so it is handed on in the cell's Value; the place is worked out afresh in
// each step and comes out the same for the same cell.
std::vector<TRow> SoftBreakpointRows() {
  std::vector<TRow> rows;
  // Moves the cell's address to the breakpoint, so that what is read from the cell later speaks of
  // the same place.
  auto place = [](TCell& c) { c.At = BreakpointPlace(c); };
  rows.push_back(DriverRow(508552, [](TCell& c) {
    TAnswer answer = Answered(Call(c, 508552, {ArgInt(0), ArgInt64(BreakpointPlace(c))}));
    // Kept for Undo, which has to name it when it removes the breakpoint. If the planting failed
    // there is no number and 0 is passed on.
    c.Value = answer.Value.Unsigned().value_or(0);
    return answer;
  }));
  rows.back().Prepare = place;
  rows.back().Did = [](TCell& c, const TAnswer&) { Planted(c, BreakpointPlace(c), false); };
  rows.back().Undo = [](TCell& c) {
    Call(c, 508553, {ArgInt(0), ArgInt64(BreakpointPlace(c)), ArgInt(long(c.Value))});
  };
  rows.push_back(DriverRow(508553, [](TCell& c) {
    return AnsweredTrue(Call(c, 508553, {ArgInt(0), ArgInt64(BreakpointPlace(c)), ArgInt(long(c.Value))}));
  }));
  // The call being tested is the removal, so the planting happens here, ahead of it, and its
  // answer becomes the removal's last argument.
  rows.back().Prepare = [place](TCell& c) {
    place(c);
    c.Value = Call(c, 508552, {ArgInt(0), ArgInt64(BreakpointPlace(c))}).Unsigned().value_or(0);
  };
  rows.back().Did = [](TCell& c, const TAnswer&) { Unplanted(c, BreakpointPlace(c)); };
  // A remove the fault stopped is done now, so that nothing stays planted.
  rows.back().Undo = [](TCell& c) {
    Call(c, 508553, {ArgInt(0), ArgInt64(BreakpointPlace(c)), ArgInt(long(c.Value))});
  };
  // Both rows may change 4 bytes, the word around the instruction, and the comparators, since the
  // way a breakpoint is set depends on the road and the memory.
  for (TRow& row : rows) {
    row.Range = BreakpointRange;
    row.May.Bytes = 4;
    row.May.Comparators = true;
    row.Reaches = BreakpointReaches;
  }
  rows.front().PlainWrite = true;  // a planting in flash; a remove needs one planted first
  return rows;
}

}  // namespace

// Makes the field rows available outside this file. DriverRows does not include them, so a table
// that wants them has to add them itself.
TRows RegisterFieldRows() { return FieldRows(); }

// Collects the driver's table: first calls that answer without the chip, each with the reason why,
// then the rows that reach it, then the processor, ARM and information levels, and the debug
// manager's rows last. An id that needs arguments, a state beforehand or cleaning up has its
// fields set right behind its own push_back, so those lines must not be parted.
TRows DriverRows() {
  TRows rows;
  for (DISPID id : {503379, 503380, 503381, 503382, 503383, 503384, 503385, 503386, 503387, 503388, 503389, 503390,
                    503391, 503392, 503393, 503394, 503395, 503396, 503397, 503398, 503399, 503400, 503401, 503402,
                    503403, 503404, 503405, 503406, 503407, 503408, 503409, 503410, 503411, 503412, 503413, 503414,
                    503415, 503416, 503417, 503418, 503419, 503420, 503421, 503422, 503423, 503424})
    rows.push_back(Quiet(id, kFromTable));
  rows.push_back(Quiet(tvk::kDispSupportsService, "names the services the driver offers"));

  // The driver level.
  rows.push_back(Quiet(503753, kKept));
  rows.push_back(Quiet(503754, "lends the device; the core is reached from the next status query on", [] {
    return std::vector<VARIANT>{};
  }));
  // Replaces the run that Quiet made, because the argument is the device of the cell's own board
  // and cannot be named before there is a cell.
  rows.back().Run = [](TCell& c) {
    return AnsweredTrue(CallModule(c.Board.Driver(), 503754, {ArgObject(c.Board.Board->DeviceDispatch())}));
  };
  for (DISPID id : {503755, 503757, 503758, 503762, 503763, 503764, 503765, 503784, 503787, 503788, 503789, 503792,
                    503803, 503804, 503805, 503806, 503809, 503810, 503811, 503813, 503814, 503815, 503817, 503818,
                    503820})
    rows.push_back(Quiet(id, kConstant));
  rows.push_back(Quiet(503756, "a picture made from files"));
  rows.push_back(Quiet(503759, "makes the rack panel, which reads the core when the host polls it"));
  // Calls 503812 to undo the panel, so the next cell does not start with one already made.
  rows.back().Undo = [](TCell& c) { Call(c, 503812); };
  for (DISPID id : {503760, 503761, 503768, 503769, 503770, 503771, 503772, 503773, 503774, 503775, 503776, 503777,
                    503778, 503779, 503780, 503781, 503785, 503790, 503791, 503812, 503819, 503821, 508554, 509312})
    rows.push_back(Quiet(id, kKept));
  rows.push_back(Quiet(503782, "opens the channel for a download; there is no cache or MMU to switch off"));
  rows.push_back(Quiet(503783, "closes the download; there is no cache or MMU to switch on"));
  rows.push_back(Quiet(503795, "an ARM core has no substitution register"));
  rows.push_back(Quiet(503822, "loads a memory map from a file"));
  // Remembers what 503821 names as the present map, and Undo loads it again, so the change does
  // not carry over into later cells.
  rows.back().Prepare = [](TCell& c) { c.Text = Call(c, 503821).Text().value_or(L""); };
  rows.back().Undo = [](TCell& c) { Call(c, 503822, {ArgString(c.Text.c_str())}); };
  for (DISPID id : {509376, 509427, 509470, 509981}) rows.push_back(Quiet(id, kNoneHere));
  // The temporary list lives until its loop ends, so its rows can be moved out and not copied.
  for (TRow& row : RegisterRows()) rows.push_back(std::move(row));
  for (TRow& row : RunControlRows()) rows.push_back(std::move(row));
  for (TRow& row : MemoryRows(TOn::Driver)) rows.push_back(std::move(row));
  for (TRow& row : SoftBreakpointRows()) rows.push_back(std::move(row));

  // Downloading a file: only a writer programs flash on this driver, so the
  // download cannot be done; it answers false and resets nothing.
  rows.push_back(DriverRow(503816, [](TCell& c) {
    return AnsweredTrue(Call(c, 503816, {ArgString(L""), ArgString(c.Board.ProgramFile().c_str()), ArgString(L"")}));
  }));
  rows.back().CanDo = [](TCell&) { return false; };

  // The processor level.
  rows.push_back(Quiet(508741, "appends a writer to the driver's list"));
  for (DISPID id : {508742, 508744, 508745}) rows.push_back(Quiet(id, kKept));
  rows.push_back(Quiet(508743, "selects a writer"));
  // Holds the writer selected now, and Undo selects it again. The reference in Made keeps the
  // object alive in between.
  rows.back().Prepare = [](TCell& c) { c.Made = tvk::ComRef<IDispatch>(Call(c, 508744).Object()); };
  rows.back().Undo = [](TCell& c) { Call(c, 508743, {ArgObject(c.Made.Get())}); };
  // There is no function to run; NotCalled gives the reason, so the id still has its row in the
  // table.
  rows.push_back(CallRow(TOn::Driver, 508736, {}));
  rows.back().Name = "ShowFlashMemoryUtilityDialog";
  rows.back().NotCalled = "a modal dialog; the flash dialog's road tests drive it with the user's input";

  // The ARM level.
  rows.push_back(Quiet(509025, "opens the channel, no scan"));
  rows.back().Name = "OpenJtagChannel";
  rows.back().Undo = [](TCell& c) { Call(c, 509026); };
  rows.push_back(Quiet(509026, "closes the channel, no scan"));
  rows.back().Name = "CloseJtagChannel";
  // Opens a channel first, so that the close has one to work on; the row above does the reverse
  // and closes what it opened.
  rows.back().Prepare = [](TCell& c) { Call(c, 509025); };
  // Calls that differ just in id, name, arguments and reason. The arguments are plain numbers here
  // and become VARIANTs when the row asks for them.
  const struct {
    DISPID Id;
    const char* Name;
    std::vector<long> Args;
    const char* Why;
  } arm[] = {
      {509027, "SetICERegister", {0, 0}, "a Cortex-M3 has no EmbeddedICE"},
      {509028, "GetICERegister", {0}, "a Cortex-M3 has no EmbeddedICE"},
      {509031, "ReadRegister (banked)", {8, 0x11}, "a Cortex-M3 has no banked modes"},
      {509032, "WriteRegister (banked)", {8, 0, 0x11}, "a Cortex-M3 has no banked modes"},
      {509040, "RestoreState", {}, "forgets the saved state"},
      {509041, "ClearState", {}, "forgets the saved state"},
      {509042, "SwitchProcessorMode_Begin", {0x11}, "a Cortex-M3 has no banked modes"},
      {509043, "SwitchProcessorMode_End", {}, "a Cortex-M3 has no banked modes"},
      {509044, "ChangeToARMState", {}, "a Cortex-M3 runs Thumb only"},
      {509045, "ChangeToThumbState", {}, "a Cortex-M3 runs Thumb only"},
      {509046, "InitWatchPoints", {}, "hands the comparators found at set-up to the debug manager"},
      {509047, "GetTranslationTableBase", {}, "a Cortex-M3 has no MMU"},
      {509049, "HasTinyPages", {}, "a Cortex-M3 has no MMU"},
      {509050, "EnableMMUCaches", {}, "a Cortex-M3 has no MMU"},
      {509051, "DisableMMUCaches", {}, "a Cortex-M3 has no MMU"},
      {509052, "DisableMMUCaches (some)", {1, 1, 0}, "a Cortex-M3 has no MMU"},
      {509053, "InitializeMemory", {}, "the board's device is linked to no project: no initial values"},
  };
  for (const auto& a : arm) {
    // Takes its own copy of the numbers, since the table is a local of this function and is gone
    // by the time the row runs.
    rows.push_back(Quiet(a.Id, a.Why, [args = a.Args] {
      std::vector<VARIANT> variants;
      for (long v : args) variants.push_back(ArgInt(v));
      return variants;
    }));
    rows.back().Name = a.Name;
  }
  rows.push_back(Quiet(509048, "a Cortex-M3 has no MMU: the address is its own", [] {
    // The VARIANTs below hold pointers to these three numbers and are used after the lambda has
    // returned, so the numbers must be static. Calls share them, and their contents are not looked
    // at.
    static long outputs[3];
    std::vector<VARIANT> args{ArgInt64(kScratch)};
    for (long& out : outputs) args.push_back(ArgIntRef(&out));
    return args;
  }));
  rows.back().Name = "TranslateVirtualAddress";

  // Processor and memory information.
  for (DISPID id : {503886, 503887, 503888, 503889, 503890, 503938, 503939, 503940, 503941, 503942, 503943, 503944,
                    503945, 503946, 503947})
    rows.push_back(Quiet(id, "processor and memory information from the device data"));

  // These rows come from another builder and are taken over as they are.
  for (TRow& row : DebugManagerRows()) rows.push_back(std::move(row));
  return rows;
}

}  // namespace faults_test
