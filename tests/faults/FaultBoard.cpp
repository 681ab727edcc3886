// The board of the fault table, the served identifiers of each kind of
// object, and the neutral arguments of each operation, made from its list.
#include "FaultTable.h"

#include "Tovik.ARM.Jlink.h"
#include "Tovik.Classes.ARM.h"
#include "Tovik.Classes.Breakpoints.h"
#include "Tovik.Classes.CortexM3Flash.h"
#include "support/HexFile.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <type_traits>

namespace faults_test {

// The switch covers the four named values; any other value of the enumeration falls out of it and
// yields the question mark.
const char* ObjectName(TOn on) {
  switch (on) {
    case TOn::Driver: return "driver";
    case TOn::Writer: return "writer";
    case TOn::SoftBreakpoint: return "soft breakpoint";
    case TOn::HardBreakpoint: return "hard breakpoint";
  }
  return "?";
}

// ---- The identifiers the code serves

std::set<DISPID> ServedIdentifiers(TOn on) {
  // Identifiers are gathered in a list that may hold duplicates, such as those two writer classes
  // both serve. The set built on return merges them and puts them in ascending order.
  std::vector<DISPID> ids;
  auto add = [&](const std::vector<DISPID>& more) { ids.insert(ids.end(), more.begin(), more.end()); };
  switch (on) {
    case TOn::Driver: add(tvk::TARM_Cortex_M3::ServedIds()); break;
    // The classes of the writers an STM32F103 driver makes.
    case TOn::Writer:
      add(tvk::TFLASH_STM32F10X_128::ServedIds());
      add(tvk::TCFI_FLASH_ARM_CORTEX_M3::ServedIds());
      break;
    case TOn::SoftBreakpoint: add(tvk::TSoftBreakpoint::ServedIds()); break;
    // The comparators of each road; they answer the soft breakpoints' identifiers too.
    case TOn::HardBreakpoint:
      add(tvk::TARM_Cortex_M3HardBreakpoint::ServedIds());
      add(tvk::TARMJlinkHardBreakpoint::ServedIds());
      break;
  }
  // The driver and its writers offer IMemoryAccess besides.
  if (on == TOn::Driver || on == TOn::Writer) add({kMemoryRead, kMemoryWrite});
  return {ids.begin(), ids.end()};
}

// ---- Neutral arguments from the operation lists

namespace {

// By-reference referents of the calls, which outlive each call.
std::array<long, 8> gLongReferents{};
std::array<VARIANT_BOOL, 8> gBoolReferents{};

// True for a reference the callee can write through: bool& qualifies, while const bool&, plain
// bool and a pointer do not.
template <class P>
constexpr bool IsResult = std::is_lvalue_reference_v<P> && !std::is_const_v<std::remove_reference_t<P>>;

// The neutral argument of one parameter: 0, false, an empty string or an
// empty object; an output beside the result gets a referent of its own.
template <class P>
VARIANT NeutralArg(std::size_t k) {
  using B = std::remove_cvref_t<P>;
  // B is the parameter type without reference and const, so const WideString& and WideString take
  // the same branch. Order matters below: bool and int64 are integral types too and must be tested
  // before the general integral branch, which would otherwise pass them as a plain int.
  VARIANT v;
  VariantInit(&v);
  if constexpr (std::is_same_v<B, tvk::WideString>) {
    return ArgString(L"");
  } else if constexpr (std::is_same_v<B, bool> && IsResult<P>) {
    // The variant carries the address of a static slot, so it stays valid after this function
    // returns. Each parameter position k has its own slot, which keeps two outputs of one call
    // apart; k must stay below 8, the length of the arrays.
    v.vt = VT_BYREF | VT_BOOL;
    v.pboolVal = &gBoolReferents[k];
  } else if constexpr (std::is_same_v<B, bool>) {
    return ArgBool(false);
  } else if constexpr (std::is_same_v<B, std::int64_t>) {
    return ArgInt64(0);
  } else if constexpr (std::is_integral_v<B>) {
    return ArgInt(0);
  } else if constexpr (std::is_pointer_v<B>) {
    return ArgIntRef(&gLongReferents[k]);
  } else {
    return ArgObject(nullptr);  // a host record
  }
  return v;
}

// The function pointer serves only to deduce the parameter types and is never called, which is why
// the macros can pass a null one. The returned function captures nothing and builds a fresh
// argument list on each call.
template <class... P>
std::function<std::vector<VARIANT>()> NeutralArgsOf(void (*)(P...)) {
  return [] {
    constexpr std::size_t n = sizeof...(P);
    using Params = std::tuple<P...>;
    std::vector<VARIANT> args;
    // The comma fold runs from left to right, so arguments are added in parameter order. For
    // (long, bool&) n is 2: position 0 is pushed, and position 1 is the last and an output, so it
    // is left out. For (bool&, long) both are pushed, the first as a by-reference variant.
    [&]<std::size_t... K>(std::index_sequence<K...>) {
      // The last parameter is the result when it is an output.
      ((K + 1 < n || !IsResult<std::tuple_element_t<K, Params>> ? args.push_back(
                                                                       NeutralArg<std::tuple_element_t<K, Params>>(K))
                                                                 : void()),
       ...);
    }(std::make_index_sequence<n>{});
    return args;
  };
}

struct TOperation {
  std::string Name;
  std::function<std::vector<VARIANT>()> Args;
};

// Params arrives with its parentheses, so the cast reads as void(*)(long, bool&) for such a list.
// The trailing comma lets the entries of one list follow each other inside the braces of an
// initializer.
#define TVK_FAULT_OPERATION(Id, Name, Params) {Id, {#Name, NeutralArgsOf(static_cast<void(*) Params>(nullptr))}},
// The lists that hand over a fourth field use this form or the next; the field is dropped, since
// names and parameter types are enough here.
#define TVK_FAULT_OPERATION_H(Id, Name, Params, Call) TVK_FAULT_OPERATION(Id, Name, Params)
#define TVK_FAULT_OPERATION_4(Id, Name, Params, Args) TVK_FAULT_OPERATION(Id, Name, Params)

// The table is built once, on the first call, and shared afterwards. The kind of object is part of
// the key because the same identifier can be served by more than one kind.
const std::map<std::pair<TOn, DISPID>, TOperation>& Operations() {
  static const std::map<std::pair<TOn, DISPID>, TOperation> operations = [] {
    using namespace tvk;  // the record and string types the lists name
    std::map<std::pair<TOn, DISPID>, TOperation> all;
    auto add = [&](TOn on, std::initializer_list<std::pair<const DISPID, TOperation>> list) {
      // emplace keeps the entry already present, so when lists for the same kind share an
      // identifier, the one added first gives the name and arguments.
      for (const auto& [id, operation] : list) all.emplace(std::pair(on, id), operation);
    };
    add(TOn::Driver, {TVK_DEVICE_INFORMATION_OPERATIONS(TVK_FAULT_OPERATION)});
    add(TOn::Driver, {TVK_TOVIK_DRIVER_OPERATIONS(TVK_FAULT_OPERATION, TVK_FAULT_OPERATION_H)});
    add(TOn::Driver, {TVK_DEVICE_PROCESSOR_INFORMATION_OPERATIONS(TVK_FAULT_OPERATION)});
    add(TOn::Driver, {TVK_DEVICE_MEMORY_INFORMATION_OPERATIONS(TVK_FAULT_OPERATION)});
    add(TOn::Driver, {TVK_DEVICE_DEBUG_MANAGER_OPERATIONS(TVK_FAULT_OPERATION_4)});
    add(TOn::Writer, {TVK_REMOTE_EXECUTE_BASE_DRIVER_OPERATIONS(TVK_FAULT_OPERATION)});
    add(TOn::Writer, {TVK_FLASH_WRITER_OPERATIONS(TVK_FAULT_OPERATION)});
    add(TOn::SoftBreakpoint, {TVK_SOFT_BREAKPOINT_OPERATIONS(TVK_FAULT_OPERATION_4)});
    add(TOn::HardBreakpoint, {TVK_SOFT_BREAKPOINT_OPERATIONS(TVK_FAULT_OPERATION_4)});
    add(TOn::HardBreakpoint, {TVK_HARD_BREAKPOINT_OPERATIONS(TVK_FAULT_OPERATION_4)});
    // This comes after the lists, so an entry they already made for this identifier would stand.
    for (TOn on : {TOn::Driver, TOn::Writer, TOn::SoftBreakpoint, TOn::HardBreakpoint})
      all.emplace(std::pair(on, tvk::kDispSupportsService), TOperation{"SupportsService", [] {
                    return std::vector<VARIANT>{ArgString(L"DeviceDebugManager")};
                  }});
    return all;
  }();
  return operations;
}

#undef TVK_FAULT_OPERATION
#undef TVK_FAULT_OPERATION_H
#undef TVK_FAULT_OPERATION_4

}  // namespace

// An identifier the table does not know gives an empty list, the same answer as for an operation
// without arguments.
std::vector<VARIANT> NeutralArgs(TOn on, DISPID id) {
  const auto found = Operations().find({on, id});
  return found == Operations().end() ? std::vector<VARIANT>{} : found->second.Args();
}

// An unknown identifier is shown as its decimal number, so a row always has a name to print.
std::string OperationName(TOn on, DISPID id) {
  const auto found = Operations().find({on, id});
  return found == Operations().end() ? std::to_string(id) : found->second.Name;
}

// ---- Answers

TAnswer Answered(ModuleAnswer value) {
  // Result and Done are read from value before it is moved into the answer; moving first would
  // leave them reading a moved-from object.
  TAnswer answer;
  answer.Result = value.Result;
  answer.Done = value.Result == S_OK;
  answer.Value = std::move(value);
  return answer;
}

// Stricter than Answered: the call must return S_OK and its value must also be true. A missing or
// non-boolean value does not compare equal to true, so it counts as not done.
TAnswer AnsweredTrue(ModuleAnswer value) {
  TAnswer answer = Answered(std::move(value));
  answer.Done = answer.Done && answer.Value.Bool() == true;
  return answer;
}

// Here zero means success, so S_OK with any other number, or with no number at all, is not done.
TAnswer AnsweredStatus(ModuleAnswer value) {
  TAnswer answer = Answered(std::move(value));
  answer.Done = answer.Done && answer.Value.Unsigned() == 0u;
  return answer;
}

// The call must succeed in both ways, by HRESULT and by its flag. The cells are kept even when it
// did not.
TAnswer AnsweredMemory(HRESULT result, BOOL success, std::vector<std::uint32_t> cells) {
  TAnswer answer;
  answer.Result = result;
  answer.Done = result == S_OK && success;
  answer.Cells = std::move(cells);
  return answer;
}

TRow CallRow(TOn on, DISPID id, std::function<TAnswer(TCell&)> run) {
  TRow row;
  row.On = on;
  row.Id = id;
  row.Name = OperationName(on, id);
  row.Run = std::move(run);
  return row;
}

// An empty args function is allowed and means the table's neutral arguments. Either list is made
// when the row runs, and the object comes from the cell at that moment, so a row can be built
// before any driver exists.
TRow QuietRow(TOn on, DISPID id, const char* why, std::function<std::vector<VARIANT>()> args) {
  TRow row = CallRow(on, id, [on, id, args](TCell& cell) {
    return Answered(CallModuleWith(cell.Object, id, args ? args() : NeutralArgs(on, id)));
  });
  row.Quiet = why;
  return row;
}

// ---- Where calls go on the bus

TReaches Named(std::uint32_t at, std::uint32_t size, bool write) {
  // A read gives one entry. A write gives a write entry and, when it starts below kSramBase, a
  // second entry for reading the same bytes back. Only the start address decides this.
  TReaches reaches{{at, size, !write, write, "the bytes the call names"}};
  if (write && at < kSramBase)
    reaches.push_back({at, size, true, false, "the read-back of a write in the code region"});
  return reaches;
}

// The place is both read and written because the old halfword must be fetched before the
// breakpoint instruction overwrites it. Two bytes are the size of one Thumb halfword.
TReach Instruction(std::uint32_t place) {
  return {place, 2, true, true, "the instruction a soft breakpoint replaces"};
}

// ---- The board

namespace {

// Eight NOPs and a branch to itself.
constexpr std::uint16_t kSled[] = {0xBF00, 0xBF00, 0xBF00, 0xBF00, 0xBF00, 0xBF00, 0xBF00, 0xBF00, 0xE7FE};

// Each halfword is stored low byte first, as the core fetches it: 0xBF00 becomes 00 BF. The nine
// halfwords take 18 bytes, with the closing branch at offset 16, where a running core stays.
void LoadSled(SimCortexM3& chip, std::uint32_t at) {
  std::vector<std::uint8_t> bytes;
  for (std::uint16_t h : kSled) {
    bytes.push_back(std::uint8_t(h));
    bytes.push_back(std::uint8_t(h >> 8));
  }
  chip.Load(at, bytes);
}

std::vector<std::uint8_t> Peeked(const SimCortexM3& chip, std::uint32_t at, std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  chip.Peek(at, bytes);
  return bytes;
}

}  // namespace

// Must run before a board is constructed, since the constructor asks the module for its handle and
// Bind needs the kind found here.
void TFaultBoard::LoadModule() {
  FModule = new LoadedModule(TVK_MODULE_PATH);
  FKind = FModule->FindKind(SimChipConfig::Stm32F103().DeviceName);
}

// Boards must be gone by now, because their destructors still call into the driver through Detach.
void TFaultBoard::UnloadModule() {
  delete FModule;
  FModule = nullptr;
}

TFaultBoard::TFaultBoard()
    : FProgrammer(Chip, SimFlashLayout::Stm32F10x(Chip.Config().FlashSize).WithCfiFlash({{8, 8 * 1024}})),
      FBoxes(std::make_unique<testsupport::ModuleMessageBoxes>(FModule->Handle())) {
  Board->SetLogging(false);
  // The step of 7 is odd, so the 64 bytes all differ even though they wrap at 256: they start
  // 0x31, 0x38, and number 30 is 0x03. A byte written to the wrong place therefore shows up.
  for (std::size_t k = 0; k < 64; ++k) FProgramBytes.push_back(std::uint8_t(0x31 + 7 * k));
  FProgramFile = testsupport::WriteHexFile(L"FaultTableProgram.hex", kFlashTarget, FProgramBytes);
}

// The driver is detached while the simulated board still exists, because detaching is itself a
// call into the driver.
TFaultBoard::~TFaultBoard() {
  Detach();
  DeleteFileW(FProgramFile.c_str());
}

void TFaultBoard::SetUpChip() {
  // The first two words of the vector table are the initial stack pointer and the reset address.
  // Bit 0 of the address must be set, as it selects Thumb state, the only one a Cortex-M3 can
  // execute.
  Chip.LoadWords(kFlashBase, {0x20005000, kProgram | 1});
  LoadSled(Chip, kProgram);
  LoadSled(Chip, kCodeInSram);
  std::vector<std::uint8_t> pattern(0x400);
  // The values repeat only after 256 bytes, since 13 is odd: they start 0x5A, 0x57, so
  // neighbouring cells can be told apart.
  for (std::size_t k = 0; k < pattern.size(); ++k) pattern[k] = std::uint8_t(0x5A ^ (k * 13));
  Chip.Load(kScratch, pattern);
  Chip.Load(kFlashScratch, pattern);
}

// The order is fixed: the device must be set before the processor can be paused through it, and
// the writers are asked for last. A failed ASSERT leaves only this function, with the remaining
// members as Detach left them.
void TFaultBoard::Bind() {
  Detach();
  FDriver = FModule->Driver(FKind);
  ASSERT_NE(nullptr, FDriver);
  ASSERT_EQ(true, CallModule(FDriver, served::Driver_SetTovikDevice, {ArgObject(Board->DeviceDispatch())}).Bool());
  ASSERT_EQ(S_OK, CallModule(FDriver, served::Driver_PauseProcessor).Result);
  FMemory = MemoryAccessOf(FDriver);
  ASSERT_NE(nullptr, FMemory);
  // If the driver gives no number, the count is taken as zero and FWriters stays empty.
  const std::optional<std::uint32_t> writers = CallModule(FDriver, served::Driver_GetFlashWriterCount).Unsigned();
  for (std::uint32_t k = 0; k < writers.value_or(0); ++k)
    FWriters.emplace_back(CallModule(FDriver, 508742, {ArgInt(long(k))}).Object());
}

void TFaultBoard::Attach(TRoad road) {
  FRoad = road;
  // The port list decides the road and must be in place before Bind connects the driver.
  Ports.Set(road == TRoad::Probe ? std::vector<IDispatch*>{Port()} : std::vector<IDispatch*>{});
  // Memory is loaded before the reset, because the reset takes the program counter from the vector
  // table; the check below expects it at kProgram.
  SetUpChip();
  Chip.PowerOnReset();
  Bind();
  ASSERT_TRUE(Chip.Halted());
  ASSERT_EQ(kProgram, Chip.CoreRegisterValue(cm3::REG_PC));
  // Registers a cell would notice if they moved.
  for (unsigned r = 0; r <= 12; ++r) Chip.SetCoreRegisterValue(r, 0x1000 + 0x11 * r);
  Chip.SetCoreRegisterValue(cm3::REG_LR, 0x08000181);
  // Taken after the registers are set, so every later Restore of FStart brings back these values,
  // the memory and the halt together.
  FStart = Chip.Save();
  ASSERT_TRUE(StartCell());
}

// Writers and the memory interface are let go before the driver loses its device. Members are
// emptied on the way, so a second call does nothing; Bind and the destructor both rely on that.
void TFaultBoard::Detach() {
  FWriters.clear();
  if (FMemory) FMemory->Release();
  FMemory = nullptr;
  if (FDriver) CallModule(FDriver, served::Driver_SetTovikDevice, {ArgObject(nullptr)});
  FDriver = nullptr;
}

void TFaultBoard::RunCore() {
  Chip.SetCoreRegisterValue(cm3::REG_PC, kSpin);
  // Writing DHCSR with debug enabled but without the halt bit lets the core run. The key must be
  // in the upper half, or the core ignores the write.
  Chip.DapWrite(cm3::DHCSR, 4, cm3::DBGKEY | cm3::C_DEBUGEN);
  Chip.Advance(4);
}


// Tries whether the core stops at an address, then puts the chip back as it was. It starts 4 bytes
// earlier, which in the sled is two NOPs: for kProgram + 8 it begins at kProgram + 4. A core still
// running at the end is reported as SimStop::None with its current place.
std::pair<std::uint32_t, SimStop> TFaultBoard::RunInto(std::uint32_t address) {
  const std::shared_ptr<const SimCortexM3::State> now = Chip.Save();
  Chip.SetCoreRegisterValue(cm3::REG_PC, address - 4);
  Chip.DapWrite(cm3::DHCSR, 4, cm3::DBGKEY | cm3::C_DEBUGEN);
  Chip.Advance(16);
  const std::pair<std::uint32_t, SimStop> stop{Chip.CoreRegisterValue(cm3::REG_PC),
                                               Chip.Halted() ? Chip.LastStop() : SimStop::None};
  Chip.Restore(*now);
  return stop;
}

bool TFaultBoard::StartCell() {
  // The driver sees the core run and stop, so that nothing it kept of an
  // earlier halt stands for this one.
  RunCore();
  // The answer is not used; asking is what lets the driver notice that the core runs.
  CallModule(FDriver, served::Driver_ProcessorIsPaused);
  Chip.Restore(*FStart);
  const bool paused = CallModule(FDriver, served::Driver_ProcessorIsPaused).Bool() == true;
  // Both results are thrown away, so that the cell's own counts and entries do not include the
  // work of this preparation.
  TakeTraffic();
  TakeEntries();
  return paused;
}

// Needs the FStart that Attach saved. The bus and port settings are put back before Bind, because
// Bind talks to the chip through them.
void TFaultBoard::Recover() {
  Library->FaultIn("");
  Library->RefuseIn("");
  Chip.SetDebugBusErrorRange(0, 0);
  Board->Dp().SetDead(SimJtagDp::Dead::No);
  Board->Dp().SetWaitScans(0);
  Board->Dp().PowerOnReset();
  Chip.Restore(*FStart);
  // The probe forgets the breakpoints the old driver set, as the chip does.
  Library->Connect(&Chip);
  Bind();
  StartCell();
}

// Reads the simulated chip directly and not through the driver, so it works even when a fault has
// cut the driver off.
TChipView TFaultBoard::View() const {
  TChipView view;
  view.Sram = Peeked(Chip, kSramBase, Chip.Config().SramSize);
  view.Flash = Peeked(Chip, kFlashBase, Chip.Config().FlashSize);
  view.External = Peeked(Chip, kExternal, kExternalSize);
  // Only the registers up to REG_PSP and REG_SPECIAL are read; other indexes of the array are
  // skipped.
  for (unsigned r = 0; r < view.Registers.size(); ++r)
    if (r <= cm3::REG_PSP || r == cm3::REG_SPECIAL) view.Registers[r] = Chip.CoreRegisterValue(r);
  view.Halted = Chip.Halted();
  for (unsigned n = 0; n < view.Comparators.size(); ++n) view.Comparators[n] = Chip.FpComparator(n);
  return view;
}

namespace {

// Whether a memory difference at Address is one the row may make.
struct TAllowed {
  // Each pair is a start address and a size in bytes.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> Ranges;
  bool Holds(std::uint32_t address) const {
    // One unsigned comparison checks both ends, because an address below the start wraps to a huge
    // number. For start 0x20000100 and size 4, 0x20000103 gives 3 and is inside, 0x20000104 gives
    // 4 and 0x200000FF gives 0xFFFFFFFF, both outside.
    return std::any_of(Ranges.begin(), Ranges.end(),
                       [&](const auto& r) { return address - r.first < r.second; });
  }
};

// Both views must have the same length, as the loop is bounded by the first alone. At most one
// message is added per call.
void CompareBytes(const char* what, std::uint32_t base, const std::vector<std::uint8_t>& before,
                  const std::vector<std::uint8_t>& after, const TAllowed& allowed, std::vector<std::string>& moved) {
  for (std::size_t k = 0; k < before.size(); ++k) {
    const std::uint32_t address = base + std::uint32_t(k);
    if (before[k] == after[k] || allowed.Holds(address)) continue;
    char text[96];
    std::snprintf(text, sizeof text, "%s at 0x%08X: 0x%02X became 0x%02X", what, unsigned(address), before[k],
                  after[k]);
    moved.push_back(text);
    return;  // the first difference says enough
  }
}

}  // namespace

std::vector<std::string> TFaultBoard::Moved(const TCell& cell, const TChipView& before, const TChipView& after,
                                            const TMay& may) const {
  std::vector<std::string> moved;
  TAllowed allowed;
  // Bit 0 is cleared because a code address may carry the Thumb bit: with At 0x20000101 and 2
  // bytes, 0x20000100 and 0x20000101 may change.
  if (may.Bytes) allowed.Ranges.push_back({cell.At & ~1u, may.Bytes});
  if (may.Flash) {
    allowed.Ranges.push_back({kFlashBase, Chip.Config().FlashSize});
    allowed.Ranges.push_back({kExternal, kExternalSize});
  }
  if (may.WriterAreas && cell.Object) {
    // The program, its parameter and result blocks and its data area.
    const std::uint32_t base = CallModule(cell.Object, 508699).Unsigned().value_or(0);
    const std::uint32_t data = CallModule(cell.Object, 508702).Unsigned().value_or(0);
    // The range runs from the program's start to 4096 bytes past the start of the data area. With
    // base 0x20000000 and data 0x20000400 its size is 0x1400, so the last address is 0x200013FF.
    allowed.Ranges.push_back({base, data - base + 4096});
  } else if (cell.Object && std::find_if(FWriters.begin(), FWriters.end(), [&](const auto& w) {
                                return w.Get() == cell.Object;
                              }) != FWriters.end()) {
    // Every writer's parameter and result blocks are its own, never put back.
    const std::uint32_t parameters = CallModule(cell.Object, 508701).Unsigned().value_or(0);
    // A writer without the wider permission may still change 52 bytes from the address it reports.
    allowed.Ranges.push_back({parameters, 20 + 32});
  }
  CompareBytes("SRAM", kSramBase, before.Sram, after.Sram, allowed, moved);
  CompareBytes("flash", kFlashBase, before.Flash, after.Flash, allowed, moved);
  CompareBytes("external flash", kExternal, before.External, after.External, allowed, moved);
  if (!may.Registers)
    for (unsigned r = 0; r < before.Registers.size(); ++r)
      if (before.Registers[r] != after.Registers[r]) {
        moved.push_back("core register " + std::to_string(r) + " changed");
        break;
      }
  if (!may.RunState && before.Halted != after.Halted)
    moved.push_back(after.Halted ? "the core halted" : "the core runs");
  if (!may.Comparators && before.Comparators != after.Comparators) moved.push_back("a comparator changed");
  return moved;
}

// The counters keep running, so each call returns the difference since the last one and remembers
// the new totals. With 120 scans at the last call and 150 now, the scans add 30. Scans and probe
// calls are summed, so the caller need not know the road.
long TFaultBoard::TakeTraffic() {
  const SimCounters counters = Board->Counters();
  const std::uint64_t scans = counters.DrScans + counters.IrScans;
  const long jtag = long(scans - FScansTaken);
  FScansTaken = scans;
  const long calls = Library->TotalCalls();
  const long probe = calls - FCallsTaken;
  FCallsTaken = calls;
  return jtag + probe;
}

std::vector<std::string> TFaultBoard::TakeEntries() {
  std::vector<std::string> entries;
  for (const std::string& line : Library->TakeLog()) {
    // A line without a parenthesis is kept whole, since find then returns npos.
    const std::string name = line.substr(0, line.find('('));
    // Repeated names are dropped and the order of first use is kept: two calls of one entry with
    // different arguments give one name.
    if (std::find(entries.begin(), entries.end(), name) == entries.end()) entries.push_back(name);
  }
  return entries;
}

}  // namespace faults_test
