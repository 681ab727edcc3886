// The rows of the objects a driver hands out: its flash writers, its debug
// manager (reached through the driver) and the breakpoints it lends.
#include "FaultTable.h"

#include <gtest/gtest.h>

namespace faults_test {

namespace {

// ---- Writers

// The words at the start of every stand-in flash program.
constexpr std::uint32_t kProgramEntry = SimFlashProgrammer::kEntryWord, kProgramMagic = SimFlashProgrammer::kMagic;
constexpr std::uint32_t kMovedBase = 0x20002000;  // where the base-address row moves a writer's program
constexpr std::uint32_t kImageSize = 64;

ModuleAnswer WriterCall(TCell& cell, DISPID id, std::initializer_list<VARIANT> args = {}) {
  return CallModule(cell.Object, id, args);
}

std::uint32_t WriterWord(TCell& cell, DISPID id) { return WriterCall(cell, id).Unsigned().value_or(0); }

// The writer's flash space Index: its global memory space, start, end and width.
std::array<std::uint32_t, 4> FlashSpaceOf(TCell& cell, std::uint32_t index) {
  std::array<long, 4> words{};
  std::vector<VARIANT> args{ArgInt(long(index))};
  for (long& word : words) args.push_back(ArgIntRef(&word));
  CallModuleWith(cell.Object, 508746, args);
  return {std::uint32_t(words[0]), std::uint32_t(words[1]), std::uint32_t(words[2]), std::uint32_t(words[3])};
}

// Where the writer programs: an erased sector of its flash.
std::uint32_t Target(TCell& cell) {
  const std::uint32_t start = FlashSpaceOf(cell, 0)[1];
  return start >= kExternal && start < kSramBase ? kExternalTarget : kFlashTarget;
}

std::uint32_t SectorOf(TCell& cell, std::uint32_t address) {
  return WriterCall(cell, 508730, {ArgInt(0), ArgInt(long(address))}).Unsigned().value_or(0);
}

std::vector<std::uint8_t> Image(std::uint8_t seed) {
  std::vector<std::uint8_t> bytes(kImageSize);
  for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = std::uint8_t(seed + 11 * k);
  return bytes;
}

SimRef<SimFlashImage> ServedImage(std::uint32_t at, std::uint8_t seed) {
  return SimRef<SimFlashImage>::Adopt(new SimFlashImage(at, Image(seed)));
}

std::vector<std::uint8_t> OnChipBytes(const TCell& cell, std::uint32_t address, std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  cell.Board.Chip.Peek(address, bytes);
  return bytes;
}

void Erased(TCell& cell, std::uint32_t address, std::size_t count) {
  EXPECT_EQ(std::vector<std::uint8_t>(count, 0xFF), OnChipBytes(cell, address, count))
      << "flash at 0x" << std::hex << address << " after the erase";
}

// Data at the target, for an erase to take away.
void TargetWritten(TCell& cell) { cell.Board.Chip.Load(Target(cell), Image(0x40)); }

// The writer's program lies at Base.
void ProgramAt(TCell& cell, std::uint32_t base) {
  EXPECT_EQ(kProgramEntry, cell.Board.Chip.PeekWord(base)) << "the program's first word at 0x" << std::hex << base;
  EXPECT_EQ(kProgramMagic, cell.Board.Chip.PeekWord(base + 4)) << "the program's mark at 0x" << std::hex << base;
}

// Where a writer's operation goes on the bus: the RAM its program, parameter
// and data areas take (saved before and put back after), and the core it
// resets, runs and stops (by the core's own run requests and status queries).
TReaches WriterReaches(TCell& cell) {
  const std::uint32_t base = WriterWord(cell, 508699), data = WriterWord(cell, 508702);
  return {{base, data - base + 4096, true, true, "the writer's program, parameter and data areas, saved and put back"},
          kCoreDebugRegisters, kResetAndByteOrder, kResetVectors, kComparatorsGivenBack};
}

TRow WriterRow(DISPID id, std::function<TAnswer(TCell&)> run) {
  TRow row = CallRow(TOn::Writer, id, std::move(run));
  // Every writer operation resets the core and runs its program on it.
  row.May.Registers = row.May.RunState = true;
  row.NeedsHalt = true;
  row.Range = [](TCell& cell) { return std::pair{WriterWord(cell, 508699), 64u}; };
  row.Reaches = WriterReaches;
  return row;
}

TAnswer Installed(ModuleAnswer value) {
  TAnswer answer = Answered(std::move(value));
  answer.Done = answer.Done && answer.Value.Unsigned() == 1u;
  return answer;
}

// A setter of the writer, its value put back afterwards from its getter.
TRow WriterSetter(DISPID set, DISPID get) {
  TRow row = QuietRow(TOn::Writer, set, "a property of the writer's program, used at its next install");
  row.Prepare = [get](TCell& c) {
    c.Text = WriterCall(c, get).Text().value_or(L"");
    c.Value = WriterWord(c, get);
  };
  row.Undo = [set, get](TCell& c) {
    const ModuleAnswer was = WriterCall(c, get);
    if (was.Type() == VT_BSTR) WriterCall(c, set, {ArgString(c.Text.c_str())});
    else WriterCall(c, set, {ArgInt(long(c.Value))});
  };
  return row;
}

}  // namespace

TRows WriterRows() {
  TRows rows;
  for (const auto& [set, get] : {std::pair{508687, 508695}, {508688, 508697}, {508689, 508696}, {508690, 508698},
                                 {508692, 508700}, {508693, 508701}, {508694, 508702}})
    rows.push_back(WriterSetter(set, get));
  for (DISPID id : {508695, 508696, 508697, 508698, 508699, 508700, 508701, 508702, 508703, 508704, 508705, 508706,
                    508707, 508708, 508726, 508729, 508730, 508731, 508733, 508734, 508735, 508746, 508837})
    rows.push_back(QuietRow(TOn::Writer, id, "answers what the writer keeps"));
  rows.push_back(QuietRow(TOn::Writer, tvk::kDispSupportsService, "names the services the writer offers"));
  rows.push_back(QuietRow(TOn::Writer, 508728, "asks the operation under way to stop"));
  rows.push_back(QuietRow(TOn::Writer, 508732, "keeps the host's callback"));
  // The flash spaces, put back afterwards.
  for (DISPID id : {508725, 508727}) {
    rows.push_back(QuietRow(TOn::Writer, id, "the writer's list of flash spaces"));
    rows.back().Prepare = [](TCell& c) {
      const std::uint32_t count = WriterWord(c, 508726);
      for (std::uint32_t k = 0; k < count; ++k) {
        const std::array<std::uint32_t, 4> space = FlashSpaceOf(c, k);
        c.Words.insert(c.Words.end(), space.begin(), space.end());
      }
    };
    rows.back().Undo = [](TCell& c) {
      WriterCall(c, 508725);
      for (std::size_t k = 0; k + 4 <= c.Words.size(); k += 4)
        WriterCall(c, 508727, {ArgInt(long(c.Words[k])), ArgInt(long(c.Words[k + 1])), ArgInt(long(c.Words[k + 2])),
                               ArgInt(long(c.Words[k + 3]))});
    };
  }

  rows.push_back(WriterRow(508717, [](TCell& c) { return Installed(WriterCall(c, 508717)); }));
  rows.back().Did = [](TCell& c, const TAnswer&) { ProgramAt(c, WriterWord(c, 508699)); };
  rows.back().May.WriterAreas = true;
  rows.back().Undo = [](TCell& c) { WriterCall(c, 508718); };

  rows.push_back(WriterRow(508718, [](TCell& c) { return AnsweredStatus(WriterCall(c, 508718)); }));
  rows.back().Prepare = [](TCell& c) {
    c.Start = c.Board.View();
    EXPECT_EQ(1u, WriterCall(c, 508717).Unsigned()) << "the install before the uninstall";
  };
  rows.back().Did = [](TCell& c, const TAnswer&) {
    TMay may;
    may.Registers = may.RunState = true;
    for (const std::string& moved : c.Board.Moved(c, c.Start, c.Board.View(), may))
      ADD_FAILURE() << "not put back by the uninstall: " << moved;
  };
  rows.back().May.WriterAreas = true;

  // The base address moves the program: the next install writes it there,
  // and the RAM at the old base stays the user's.
  rows.push_back(WriterRow(508691, [](TCell& c) {
    WriterCall(c, 508691, {ArgInt(long(kMovedBase))});
    return Installed(WriterCall(c, 508717));
  }));
  rows.back().Name = "SetRemoteDriverBaseAddress, then InstallDriver";
  rows.back().Reaches = [](TCell& c) {
    TReaches reaches = WriterReaches(c);
    reaches.push_back({kMovedBase, WriterWord(c, 508702) - WriterWord(c, 508699) + 4096, true, true,
                       "the writer's areas at the base the row moves them to"});
    return reaches;
  };
  rows.back().Prepare = [](TCell& c) { c.Value = WriterWord(c, 508699); };
  rows.back().Did = [](TCell& c, const TAnswer&) { ProgramAt(c, kMovedBase); };
  rows.back().Undo = [](TCell& c) {
    WriterCall(c, 508718);
    WriterCall(c, 508691, {ArgInt(long(c.Value))});
  };
  rows.back().May.WriterAreas = true;

  rows.push_back(WriterRow(508719, [](TCell& c) {
    const SimRef<SimFlashImage> image = ServedImage(Target(c), 0x21);
    return AnsweredStatus(WriterCall(c, 508719, {ArgInt(0), ArgObject(image.Get()), ArgBool(false), ArgBool(false),
                                                 ArgBool(false), ArgBool(true)}));
  }));
  rows.back().Did = [](TCell& c, const TAnswer&) {
    EXPECT_EQ(Image(0x21), OnChipBytes(c, Target(c), kImageSize)) << "flash after programming";
  };

  rows.push_back(WriterRow(508720, [](TCell& c) {
    const std::uint32_t sector = SectorOf(c, Target(c));
    return AnsweredStatus(WriterCall(c, 508720, {ArgInt(0), ArgInt(long(sector)), ArgInt(long(sector))}));
  }));
  rows.back().Did = [](TCell& c, const TAnswer&) { Erased(c, Target(c), kImageSize); };

  rows.push_back(WriterRow(508721, [](TCell& c) { return AnsweredStatus(WriterCall(c, 508721, {ArgInt(0)})); }));
  rows.back().Prepare = TargetWritten;
  rows.back().Did = [](TCell& c, const TAnswer&) { Erased(c, Target(c), kImageSize); };

  rows.push_back(WriterRow(508722, [](TCell& c) {
    const std::uint32_t at = Target(c);
    return AnsweredStatus(
        WriterCall(c, 508722, {ArgInt(0), ArgInt(long(at)), ArgInt(long(at + kImageSize - 1)), ArgBool(false)}));
  }));
  rows.back().Prepare = TargetWritten;
  rows.back().Did = [](TCell& c, const TAnswer&) { Erased(c, Target(c), kImageSize); };

  rows.push_back(WriterRow(508723, [](TCell& c) {
    const std::uint32_t sector = SectorOf(c, Target(c));
    return AnsweredStatus(WriterCall(c, 508723, {ArgInt(0), ArgInt(long(sector)), ArgInt(long(sector))}));
  }));
  rows.back().Prepare = TargetWritten;
  rows.back().Did = [](TCell& c, const TAnswer&) { Erased(c, Target(c), kImageSize); };

  // A compare answers how many bytes differ: three here.
  rows.push_back(WriterRow(508724, [](TCell& c) {
    const SimRef<SimFlashImage> image = ServedImage(Target(c), 0x52);
    return Answered(WriterCall(c, 508724, {ArgInt(0), ArgObject(image.Get()), ArgInt(long(Target(c))),
                                           ArgInt(long(kImageSize)), ArgBool(false)}));
  }));
  rows.back().Prepare = [](TCell& c) {
    std::vector<std::uint8_t> bytes = Image(0x52);
    for (std::size_t k : {3, 20, 63}) bytes[k] ^= 0x10;
    c.Board.Chip.Load(Target(c), bytes);
  };
  rows.back().Did = [](TCell&, const TAnswer& answer) {
    EXPECT_EQ(3u, answer.Value.Unsigned()) << "bytes that differ";
  };
  rows.back().Reaches = [](TCell& c) {
    TReaches reaches = WriterReaches(c);
    reaches.push_back({Target(c), kImageSize, true, false, "the flash the compare names"});
    return reaches;
  };

  for (TRow& row : rows) {
    if (!row.Quiet && row.Id != 508717 && row.Id != 508718 && row.Id != 508691) row.May.Flash = true;
    // Sectors come from the CFI query, which only the flash dialog makes: a
    // CFI writer never queried knows none.
    if (row.Id == 508719 || row.Id == 508720 || row.Id == 508722 || row.Id == 508723)
      row.CanDo = [](TCell& c) { return Target(c) != kExternalTarget; };
  }
  for (TRow& row : MemoryRows(TOn::Writer)) rows.push_back(std::move(row));
  return rows;
}

// ---- Breakpoints

namespace {

ModuleAnswer DriverCall(TCell& cell, DISPID id, std::initializer_list<VARIANT> args = {}) {
  return CallModule(cell.Board.Driver(), id, args);
}

// A breakpoint lent by the debug manager at Place, enabled when asked.
tvk::ComRef<IDispatch> Lend(TCell& cell, bool hard, std::uint32_t place, bool enable) {
  tvk::ComRef<IDispatch> breakpoint(DriverCall(cell, hard ? 503949 : 503950).Object());
  EXPECT_TRUE(breakpoint) << "no breakpoint lent";
  if (!breakpoint) return breakpoint;
  CallModule(breakpoint.Get(), 503456, {ArgInt(0)});
  CallModule(breakpoint.Get(), 508548, {ArgInt64(place)});
  if (enable) {
    EXPECT_EQ(true, CallModule(breakpoint.Get(), 503453).Bool()) << "the breakpoint lent is not enabled";
  }
  return breakpoint;
}

// Disabled and given back.
void GiveBack(TCell& cell, tvk::ComRef<IDispatch>& breakpoint) {
  if (!breakpoint) return;
  CallModule(breakpoint.Get(), 503454);
  DriverCall(cell, 503952, {ArgObject(breakpoint.Get())});
  breakpoint.Reset();
}

// The hard breakpoint of the rows that use one beside a soft one.
constexpr std::uint32_t kHardPlace = kProgram + 12;

}  // namespace

TRows BreakpointRows() {
  TRows rows;
  for (TOn on : {TOn::SoftBreakpoint, TOn::HardBreakpoint}) {
    const bool hard = on == TOn::HardBreakpoint;
    auto place = [hard](const TCell& c) { return hard ? kProgram + 4 : BreakpointPlace(c); };
    auto prepare = [hard, place](bool enable) {
      return [hard, place, enable](TCell& c) {
        c.At = place(c);
        c.Made = Lend(c, hard, c.At, enable);
        c.Object = c.Made.Get();
      };
    };
    auto undo = [](TCell& c) { GiveBack(c, c.Made); };
    std::vector<DISPID> quiet{tvk::kDispSupportsService, 503448, 503449, 503450, 503451, 503452, 503455, 503456,
                              508547, 508548};
    if (hard)
      quiet.insert(quiet.end(), {508556, 508557, 508558, 508559, 508560, 508561, 508562, 508563, 508564, 508565});
    else quiet.push_back(503457);
    for (DISPID id : quiet) {
      rows.push_back(QuietRow(on, id, "a value the breakpoint keeps"));
      rows.back().Prepare = prepare(false);
      rows.back().Undo = undo;
    }
    auto add = [&](DISPID id, bool enabled, bool plants) {
      // Enable and Disable answer whether they did it; Reset answers nothing.
      TRow row = CallRow(on, id, [id](TCell& c) {
        return id == 503457 ? Answered(CallModule(c.Object, id)) : AnsweredTrue(CallModule(c.Object, id));
      });
      row.Prepare = prepare(enabled);
      row.Undo = undo;
      row.Did = [plants, hard](TCell& c, const TAnswer&) {
        if (plants) Planted(c, c.At, hard);
        else Unplanted(c, c.At);
      };
      row.Range = hard ? [](TCell&) { return std::pair{cm3::FP_COMP0, 4 * cm3::FP_NUM_CODE}; }
                       : std::function<std::pair<std::uint32_t, std::uint32_t>(TCell&)>(BreakpointRange);
      row.PlainWrite = !hard && plants;  // a planting in flash; the others need one planted first
      row.May.Bytes = 4;
      row.May.Comparators = true;
      row.Reaches = [](TCell& c) { return TReaches{Instruction(c.At), kComparatorUnit}; };
      rows.push_back(row);
    };
    add(503453, false, true);
    add(503454, true, false);
    if (hard) add(503457, true, false);
  }
  return rows;
}

TRows DebugManagerRows() {
  TRows rows;
  auto quiet = [&](DISPID id, const char* why) { rows.push_back(QuietRow(TOn::Driver, id, why)); };
  for (DISPID id : {503951, 503962, 503963, 503964, 503965, 503969, 503970, 503971, 503972, 508568, 508569})
    quiet(id, "answers what the debug manager keeps");
  quiet(503948, "lists a breakpoint with the manager");
  for (DISPID id : {503949, 503950}) {
    quiet(id, "lends a breakpoint; nothing is set yet");
    rows.back().Run = [id](TCell& c) {
      TAnswer answer = Answered(DriverCall(c, id));
      c.Made = tvk::ComRef<IDispatch>(answer.Value.Object());
      return answer;
    };
    rows.back().Undo = [](TCell& c) { GiveBack(c, c.Made); };
  }
  // The manager's modes, put back afterwards.
  for (const auto& [set, get] : {std::pair{503966, 503969}, {503967, 503970}, {503968, 503971}}) {
    quiet(set, "a mode of the debug manager");
    rows.back().Prepare = [get](TCell& c) {
      const ModuleAnswer was = DriverCall(c, get);
      c.Value = was.Bool() ? std::uint32_t(*was.Bool()) : was.Unsigned().value_or(0);
    };
    rows.back().Undo = [set](TCell& c) {
      DriverCall(c, set, {set == 503968 ? ArgBool(c.Value != 0) : ArgInt(long(c.Value))});
    };
  }

  // Rows that enable, disable or release the breakpoints lent: a soft one at
  // the row's place, a hard one at kHardPlace where the row takes both.
  struct TLent {
    DISPID Id;
    bool Soft, Hard, Enabled, Plants;
  };
  for (const TLent& lent : {TLent{503952, true, false, true, false}, TLent{503953, false, true, true, false},
                            TLent{503954, true, false, true, false}, TLent{503955, true, true, true, false},
                            TLent{503956, false, true, true, false}, TLent{503957, true, false, true, false},
                            TLent{503958, true, true, true, false}, TLent{503959, false, true, false, true},
                            TLent{503960, true, false, false, true}, TLent{503961, true, true, false, true}}) {
    // ReleaseBreakpoint names the breakpoint; the others take all.
    TRow row = CallRow(TOn::Driver, lent.Id, [lent](TCell& c) {
      return Answered(lent.Id == 503952 ? DriverCall(c, lent.Id, {ArgObject(c.Made.Get())}) : DriverCall(c, lent.Id));
    });
    row.Prepare = [lent](TCell& c) {
      c.At = BreakpointPlace(c);
      if (lent.Soft) c.Made = Lend(c, false, c.At, lent.Enabled);
      if (lent.Hard) c.Made2 = Lend(c, true, kHardPlace, lent.Enabled);
    };
    row.Did = [lent](TCell& c, const TAnswer&) {
      if (lent.Soft) lent.Plants ? Planted(c, c.At, false) : Unplanted(c, c.At);
      if (lent.Hard) lent.Plants ? Planted(c, kHardPlace, true) : Unplanted(c, kHardPlace);
    };
    row.Undo = [](TCell& c) {
      GiveBack(c, c.Made);
      GiveBack(c, c.Made2);
    };
    row.Range = lent.Soft ? std::function<std::pair<std::uint32_t, std::uint32_t>(TCell&)>(BreakpointRange)
                          : [](TCell&) { return std::pair{cm3::FP_COMP0, 4 * cm3::FP_NUM_CODE}; };
    row.PlainWrite = lent.Soft && lent.Plants;
    row.May.Bytes = 4;
    row.May.Comparators = true;
    row.Reaches = [](TCell& c) { return TReaches{Instruction(c.At), kComparatorUnit}; };
    rows.push_back(row);
  }

  // The place is probed for soft breakpoints: written, read back and put back.
  TRow supports = CallRow(TOn::Driver, 508566, [](TCell& c) {
    return Answered(DriverCall(c, 508566, {ArgInt(0), ArgInt64(c.At)}));
  });
  // Writable only where a write takes; a place it could not probe is no place for one.
  supports.Did = [](TCell& c, const TAnswer& answer) {
    if (answer.Value.Bool() == true) {
      EXPECT_FALSE(c.InFlash) << "flash answered as writable";
    }
  };
  supports.Range = [](TCell& c) { return std::pair{c.At, 4u}; };
  supports.PlainWrite = true;
  // The core's status first: a running core is held still while its memory is tried.
  supports.Reaches = [](TCell& c) {
    return TReaches{{c.At, 4, true, true, "the place probed for soft breakpoints: read, written, read back, put back"},
                    kCoreDebugRegisters};
  };
  rows.push_back(supports);

  TRow lend = supports;
  lend.Id = 508567;
  lend.Name = OperationName(TOn::Driver, 508567);
  lend.Run = [](TCell& c) {
    TAnswer answer = Answered(DriverCall(c, 508567, {ArgInt(0), ArgInt64(c.At)}));
    c.Made = tvk::ComRef<IDispatch>(answer.Value.Object());
    answer.Done = answer.Done && c.Made;
    return answer;
  };
  lend.Did = {};
  lend.Undo = [](TCell& c) { GiveBack(c, c.Made); };
  // Where the probe found writes do not stick, a hardware breakpoint is lent, reset: its comparator cleared.
  lend.Reaches = [supportsReaches = supports.Reaches](TCell& c) {
    TReaches reaches = supportsReaches(c);
    reaches.push_back(kComparatorUnit);
    return reaches;
  };
  rows.push_back(lend);
  return rows;
}

}  // namespace faults_test
