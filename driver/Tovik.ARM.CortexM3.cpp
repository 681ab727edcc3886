#include "Tovik.ARM.CortexM3.h"

#include "Files.h"
#include "Tovik.Utils.h"
#include "ZUL.Util.h"

#include <algorithm>
#include <cwchar>
#include <exception>
#include <iterator>
#include <utility>
#include <vector>

namespace tvk {

using namespace cortexm3;

namespace cortexm3 {

std::optional<uint32_t> DcrsrSelector(int32_t number) {
  struct Special {
    int32_t Number;
    uint32_t Selector;
  };
  static constexpr Special kSpecial[] = {{REG_XPSR, 16}, {REG_CFBP, 20}, {REG_MSP, 17}, {REG_PSP, 18}};
  if (number >= 0 && number <= REG_PC) return uint32_t(number);
  for (const Special& s : kSpecial)
    if (s.Number == number) return s.Selector;
  return std::nullopt;
}

}  // namespace cortexm3

namespace {

template <class Body>
auto InChannel(ICortexM3Levels& levels, Body body) {
  return Bracketed([&] { levels.OpenChannel(); }, [&] { levels.CloseChannel(); }, body);
}

template <class Body>
auto InTransaction(ICortexM3Levels& levels, Body body) {
  return Bracketed([&] { levels.TransactionBegin(); }, [&] { levels.TransactionEnd(); }, body);
}

}  // namespace

// ---- path choice ------------------------------------------------------------

ICortexM3Jlink* TCortexM3Core::ActiveJlink() { return ActiveJlink(FLevels.JTagChannel()); }

ICortexM3Jlink* TCortexM3Core::ActiveJlink(const IJTagChannel& channel) {
  ICortexM3Jlink* jlink = FLevels.Jlink();
  if (!jlink) return nullptr;
  bool open = false;
  CheckResult(jlink->ARM_IsOpen(channel, open));
  return open ? jlink : nullptr;
}

bool TCortexM3Core::JlinkActive() { return ActiveJlink() != nullptr; }

void TCortexM3Core::Log(const WideString& text) {
  if (FAdi.Hooks().Log) CallHandler(FAdi.Hooks().Log, TDapLogKind::Debug, text);
}

void CheckProbeDone(HRESULT hr, const wchar_t* what) {
  CheckResult(hr);
  if (hr != S_OK) throw Exception(what);
}

void TCortexM3Core::TransferFailure() {
  FTransferFailed = true;
  throw Exception(L"The memory transfer failed");
}

void TCortexM3Core::ProbeTransferDone(HRESULT hr) {
  CheckResult(hr);
  if (hr != S_OK) TransferFailure();
}

template <class Body>
bool TCortexM3Core::TransferFailsIn(Body body) {
  const bool before = FTransferFailed;
  FTransferFailed = false;
  try {
    body();
  } catch (...) {
    // Only a failed transfer ends Body quietly; any other error goes on.
    if (!FTransferFailed) {
      FTransferFailed = before;
      throw;
    }
  }
  const bool failed = FTransferFailed;
  FTransferFailed = before || failed;
  return failed;
}

// ---- set-up -------------------------------------------------------------------

void TCortexM3Core::InitializeCore() {
  const IJTagChannel channel = FLevels.JTagChannel();
  if (ICortexM3Jlink* jlink = ActiveJlink(channel)) {
    // Without a device on a chain (at construction) the empty channel matches
    // any probe's port: nothing is set up yet, or the probe of another chain
    // would lend this driver its breakpoint units.
    if (!FJlinkInitialized && channel) {
      const IDeviceDebugManager manager = FLevels.DebugManager();
      const int32_t units = manager ? manager.GetHardBreakpointCount() : 0;
      bool initialized = false;
      const HRESULT hr = jlink->ARM_Initialize(manager, initialized);
      // Units lent before a failure partway are the probe's all the same.
      if (manager && manager.GetHardBreakpointCount() > units) FProbeLentUnits = true;
      CheckResult(hr);
      FJlinkInitialized = initialized;
    }
    return;
  }
  if (FInitialized || !channel) return;

  FAdi.InitializeCore();
  if (!FAdi.PowerUpDebugPort()) {
    // Shown once per loss: the next call that needs the core tries the
    // power-up again (a board switched on late answers then), and only a
    // power-up that worked in between makes a new loss. Flagged before the
    // dialog: a status query from a timer while it is up must not show a
    // second one.
    if (!std::exchange(FTargetNotResponding, true)) ShowErrorMessage(L"Target is not responding.");
    return;
  }
  FTargetNotResponding = false;
  FPortPowered = true;

  // A failed read leaves the core uninitialised; the next status query tries again.
  uint32_t cpuid = 0;
  if (!FAdi.ReadWordChecked(CPUID, cpuid)) return;
  if (FAdi.Hooks().Log) {
    wchar_t text[64];
    if (((cpuid >> 4) & CPUID_PARTNO_MASK) == CPUID_PARTNO_CORTEX_M3) {
      std::swprintf(text, std::size(text), L"Cortex-M3 r%d p%d processor detected", int((cpuid >> 20) & 0xF),
                    int(cpuid & 0xF));
      Log(text);
    }
    std::swprintf(text, std::size(text), L"cpuid %x", cpuid);
    Log(text);
  }

  uint32_t fpCtrl = 0;
  if (!FAdi.ReadWordChecked(FP_CTRL, fpCtrl)) return;
  FFpNumCode = int32_t(((fpCtrl >> 8) & 0x70) | ((fpCtrl >> 4) & 0xF));  // NUM_CODE2:NUM_CODE1
  FFpNumLit = int32_t((fpCtrl >> 8) & 0xF);
  FFpEnabled = (fpCtrl & FP_CTRL_ENABLE) != 0;
  // Set up again for a device set anew, a unit found off lost the
  // comparators the breakpoints the host keeps enabled hold.
  if (!FFpEnabled && !TurnFlashPatchUnitOn()) return;
  if (!FAdi.ReadWordChecked(FP_CTRL, fpCtrl)) return;
  FFpEnabled = (fpCtrl & FP_CTRL_ENABLE) != 0;
  FFpPowerUps = FAdi.PowerUps();

  uint32_t dwtCtrl = 0;
  if (!FAdi.ReadWordChecked(DWT_CTRL, dwtCtrl)) return;
  FDwtNumComp = int32_t(dwtCtrl >> 28);

  InitWatchPoints();
  FInitialized = true;
}

void TCortexM3Core::HostDeviceChanged() {
  FAdi.HostDeviceChanged();
  FInitialized = false;
  FPortPowered = false;
  FTargetNotResponding = false;
  FHeldAtReset = false;
  FDhcsrSticky = 0;
  FLevels.ClearState();
}

void TCortexM3Core::PowerPortBeforeSetUp() {
  // A host may ask anything before its first status query: until then nobody
  // powered the port, and a request would reach no core. Once powered, a port
  // that loses power is powered again by the status check.
  if (FInitialized || FPortPowered) return;
  FPortPowered = FAdi.PowerUpDebugPort();
}

bool TCortexM3Core::WriteWordChecked(uint32_t address, uint32_t value) {
  PowerPortBeforeSetUp();
  return FAdi.WriteWordChecked(address, value);
}

bool TCortexM3Core::WriteComparator(uint32_t address, uint32_t value) {
  if (!WriteWordChecked(address, value)) return false;
  if (value)
    FFpCompTaken[address] = value;
  else
    FFpCompTaken.erase(address);
  return true;
}

// A port powered again may have lost its power with the chip's, whose
// power-on reset turns the unit off and clears the comparators: it is read
// again then; found off, it is turned on and the comparators are given back
// what they held.
bool TCortexM3Core::FlashPatchUnitOn() {
  if (FAdi.PowerUps() == FFpPowerUps) return FFpEnabled;
  const uint64_t powerUps = FAdi.PowerUps();
  uint32_t fpCtrl = 0;
  if (!FAdi.ReadWordChecked(FP_CTRL, fpCtrl)) return false;
  if (!(fpCtrl & FP_CTRL_ENABLE) && (!TurnFlashPatchUnitOn() || !FAdi.ReadWordChecked(FP_CTRL, fpCtrl))) return false;
  FFpEnabled = (fpCtrl & FP_CTRL_ENABLE) != 0;
  FFpPowerUps = powerUps;
  return FFpEnabled;
}

bool TCortexM3Core::TurnFlashPatchUnitOn() {
  for (const auto& [address, value] : FFpCompTaken)
    if (!FAdi.WriteWordChecked(address, value)) return false;
  return FAdi.WriteWordChecked(FP_CTRL, FP_CTRL_KEY | FP_CTRL_ENABLE);
}

void TCortexM3Core::RearmAfterPowerUp() {
  if (FInitialized && FAdi.PowerUps() != FFpPowerUps) FlashPatchUnitOn();
}

void TCortexM3Core::InitWatchPoints() {
  FLevels.ARMv7MInitWatchPoints();
  // The probe's units are the same comparators: a breakpoint of each on one
  // comparator would overwrite the other's under it.
  if (FProbeLentUnits && FComparators.Registered() == 0) return;
  FComparators.Register(FLevels.BreakpointDriver(), FLevels.DebugManager(), FFpNumCode);
}

// ---- core registers -------------------------------------------------------------

bool TCortexM3Core::RegisterTransferCompleted() {
  // S_REGRDY: the core moved the register; a running core moves none and
  // leaves DCRDR as it was. DHCSR is in the same banked block: no TAR write.
  uint32_t dhcsr = 0;
  return ReadDhcsr(dhcsr, true) && (dhcsr & S_REGRDY) != 0;
}

bool TCortexM3Core::ReadDhcsr(uint32_t& dhcsr, bool banked) {
  const bool read = banked ? FAdi.ReadWordBanked(DHCSR, dhcsr) : FAdi.ReadWordChecked(DHCSR, dhcsr);
  // Any read clears the sticky bits on the chip: a run or reset it saw is
  // kept for the status read that reports it.
  if (read) FDhcsrSticky |= dhcsr & (S_RETIRE_ST | S_RESET_ST);
  return read;
}

std::optional<uint32_t> TCortexM3Core::ReadDebugCoreRegister(uint32_t selector) {
  // DCRSR and DCRDR sit in the banked block of DHCSR: one TAR for all.
  uint32_t kept = 0, value = 0;
  if (!FAdi.ReadWordBanked(DCRDR, kept)) return std::nullopt;  // nothing known to put back
  if (FAdi.WriteWordBanked(DCRSR, selector) && RegisterTransferCompleted() && FAdi.ReadWordBanked(DCRDR, value) &&
      FAdi.CheckDebugPortStatus())
    return value;
  FAdi.WriteWordChecked(DCRDR, kept);
  return std::nullopt;
}

bool TCortexM3Core::WriteDebugCoreRegister(uint32_t selector, uint32_t value) {
  uint32_t kept = 0;
  if (!FAdi.ReadWordBanked(DCRDR, kept)) return false;
  if (FAdi.WriteWordBanked(DCRDR, value) && FAdi.WriteWordBanked(DCRSR, selector | DCRSR_REGWNR) &&
      RegisterTransferCompleted() && FAdi.CheckDebugPortStatus())
    return true;
  FAdi.WriteWordChecked(DCRDR, kept);
  return false;
}

uint32_t TCortexM3Core::ReadCoreRegister(int32_t number) {
  if (ICortexM3Jlink* jlink = ActiveJlink()) {
    uint32_t value = 0;
    const HRESULT hr = jlink->ARM_ReadRegister(number, value);
    CheckResult(hr);
    if (hr != S_OK) throw Exception(L"The probe did not read the core register");
    return value;
  }
  const std::optional<uint32_t> selector = DcrsrSelector(number);
  if (!selector) return 0;
  PowerPortBeforeSetUp();
  // A value the core did not transfer belongs to no register: no answer at all.
  const std::optional<uint32_t> value = ReadDebugCoreRegister(*selector);
  if (!value) throw Exception(L"The core did not transfer the register");
  return *value;
}

bool TCortexM3Core::WriteCoreRegister(int32_t number, uint32_t value) {
  if (number == REG_PC) value &= ~1u;  // the Thumb bit is no address bit
  bool written = true;
  if (ICortexM3Jlink* jlink = ActiveJlink()) {
    const HRESULT hr = jlink->ARM_WriteRegister(number, value);
    CheckResult(hr);
    written = hr == S_OK;
  } else if (const std::optional<uint32_t> selector = DcrsrSelector(number)) {
    PowerPortBeforeSetUp();
    written = WriteDebugCoreRegister(*selector, value);
  }
  if (!written) FRegisterWriteFailed = true;
  return written;
}

// ---- memory ---------------------------------------------------------------------------

// One memory access: through the probe when its path is active, else through the debug port.
uint32_t TCortexM3Core::ReadThrough(HRESULT (ICortexM3Jlink::*probe)(int64_t, uint32_t&),
                                   uint32_t (TADIv5Engine::*port)(uint32_t), uint32_t address) {
  uint32_t value = 0;
  if (ICortexM3Jlink* jlink = ActiveJlink()) {
    ProbeTransferDone((jlink->*probe)(address, value));
    return value;
  }
  PowerPortBeforeSetUp();
  FAdi.ResetTransferFailed();
  value = (FAdi.*port)(address);
  if (FAdi.TransferFailed()) TransferFailure();
  return value;
}

void TCortexM3Core::WriteThrough(HRESULT (ICortexM3Jlink::*probe)(int64_t, uint32_t),
                                 void (TADIv5Engine::*port)(uint32_t, uint32_t), uint32_t address, uint32_t value,
                                 uint32_t (TCortexM3Core::*readBack)(uint32_t), uint32_t mask) {
  if (ICortexM3Jlink* jlink = ActiveJlink()) {
    ProbeTransferDone((jlink->*probe)(address, value));
  } else {
    PowerPortBeforeSetUp();
    FAdi.ResetTransferFailed();
    (FAdi.*port)(address, value);
    if (FAdi.TransferFailed()) TransferFailure();
  }
  if (address < CODE_REGION_END && ((this->*readBack)(address) & mask) != (value & mask)) TransferFailure();
}

// An unaligned halfword or word at the top of the address space would take
// its upper bytes from address 0: such an access is refused on either path.
uint32_t TCortexM3Core::ReadMemory_Byte(uint32_t address) {
  return ReadThrough(&ICortexM3Jlink::ARM_ReadByte, &TADIv5Engine::ReadMemByte, address);
}

uint32_t TCortexM3Core::ReadMemory_HalfWord(uint32_t address) {
  return ReadThrough(&ICortexM3Jlink::ARM_ReadHalfWord, &TADIv5Engine::ReadMemHalfWord, AddressInSpace(address, 2));
}

uint32_t TCortexM3Core::ReadMemory_Word(uint32_t address) {
  return ReadThrough(&ICortexM3Jlink::ARM_ReadWord, &TADIv5Engine::ReadMemWord, AddressInSpace(address, 4));
}

void TCortexM3Core::WriteMemory_Byte(uint32_t address, uint32_t value) {
  WriteThrough(&ICortexM3Jlink::ARM_WriteByte, &TADIv5Engine::WriteMemByte, address, value,
               &TCortexM3Core::ReadMemory_Byte, 0xFF);
}

void TCortexM3Core::WriteMemory_HalfWord(uint32_t address, uint32_t value) {
  WriteThrough(&ICortexM3Jlink::ARM_WriteHalfWord, &TADIv5Engine::WriteMemHalfWord, AddressInSpace(address, 2),
               value, &TCortexM3Core::ReadMemory_HalfWord, 0xFFFF);
}

void TCortexM3Core::WriteMemory_Word(uint32_t address, uint32_t value) {
  WriteThrough(&ICortexM3Jlink::ARM_WriteWord, &TADIv5Engine::WriteMemWord, AddressInSpace(address, 4), value,
               &TCortexM3Core::ReadMemory_Word, 0xFFFFFFFF);
}

bool TCortexM3Core::JlinkBlockTransfer(TJlinkBlock kind, uint32_t* cells, int32_t index, int64_t address,
                                       int32_t count) {
  ICortexM3Jlink* jlink = ActiveJlink();
  if (!jlink) return false;
  HRESULT hr = S_OK;
  switch (kind) {
    case TJlinkBlock::ReadBytes: hr = jlink->ARM_ReadBytes(cells, index, address, count); break;
    case TJlinkBlock::ReadWords: hr = jlink->ARM_ReadWords(cells, index, address, count); break;
    case TJlinkBlock::WriteBytes: hr = jlink->ARM_WriteBytes(cells, index, address, count); break;
    case TJlinkBlock::WriteWords: hr = jlink->ARM_WriteWords(cells, index, address, count); break;
  }
  ProbeTransferDone(hr);
  // The part of a write in the code region is read back, as a single item's is.
  const bool write = kind == TJlinkBlock::WriteBytes || kind == TJlinkBlock::WriteWords;
  if (write && count > 0 && address < CODE_REGION_END) {
    const int32_t checked = int32_t(std::min<int64_t>(count, CODE_REGION_END - address));
    std::vector<uint32_t> back(std::size_t(checked), 0);
    ProbeTransferDone(jlink->ARM_ReadBytes(back.data(), 0, address, checked));
    for (int32_t k = 0; k < checked; ++k)
      if ((back[std::size_t(k)] & 0xFF) != (cells[index + k] & 0xFF)) TransferFailure();
  }
  return true;
}

// ---- halt state -----------------------------------------------------------------------

void TCortexM3Core::SaveState() {
  if (!FLevels.StateSaved()) FLevels.SetThumbState();
  FLevels.ARMv7MSaveState();
  if (FLevels.StateSaved()) return;
  // The ARMv7-M reads keep the PC and the xPSR in its caches.
  FLevels.ReadRegister(REG_PC);
  FLevels.ReadRegister(REG_XPSR);
  if (!ActiveJlink()) {
    uint32_t aircr = 0;
    if (!FAdi.ReadWordChecked(AIRCR, aircr)) throw Exception(L"The core's byte order could not be read");
    FLevels.SetBigEndian((aircr & AIRCR_ENDIANNESS) != 0);
  }
  // Saved only once every read was made: a state from a failed one is not kept.
  FLevels.SetStateSaved(true);
}

bool TCortexM3Core::CheckHalted(THaltStatus* status) {
  bool halted = false;
  THaltStatus how = THaltStatus::Read;
  if (ICortexM3Jlink* jlink = ActiveJlink()) {
    const HRESULT hr = jlink->ARM_IsHalted(halted);
    CheckResult(hr);
    if (hr != S_OK) how = THaltStatus::Unread;
  } else {
    if (!FLevels.JTagChannel()) {
      if (status) *status = THaltStatus::NoChannel;
      return false;
    }
    PowerPortBeforeSetUp();
    uint32_t dhcsr = 0;
    if (!ReadDhcsr(dhcsr)) how = THaltStatus::Unread;
    halted = how == THaltStatus::Read && (dhcsr & S_HALT) != 0;
    if (!halted) FAdi.InstructionScan(HALT_CHECK_INSTRUCTION);
    // What this read and the driver's other reads since the last status read
    // found; an unread status leaves it for the next.
    const uint32_t sticky = how == THaltStatus::Read ? std::exchange(FDhcsrSticky, 0) : 0;
    if (sticky) {
      // It ran or was reset (another debugger, its power, a pin) since the
      // last read: what was saved of it is gone. Reset with nothing run
      // since, it is held at that reset.
      FLevels.ClearState();
      FHeldAtReset = halted && !(sticky & S_RETIRE_ST);
    }
  }
  if (status) *status = how;
  if (halted) {
    SaveState();
  } else {
    // A status that could not be read says nothing of the core: a core held
    // at its reset stays held, though its state is read again.
    FLevels.ClearState();
    if (how == THaltStatus::Read) FHeldAtReset = false;
  }
  return halted;
}

bool TCortexM3Core::CheckHaltedForQuery(THaltStatus* status) {
  THaltStatus how = THaltStatus::Read;
  const bool halted = CheckHalted(&how);
  if (how == THaltStatus::Unread) throw Exception(L"The core's halt status could not be read");
  if (status) *status = how;
  return halted;
}

bool TCortexM3Core::WaitHalted() {
  for (unsigned check = 0; check < HALT_CHECKS; ++check)
    if (CheckHalted()) return true;
  return false;
}

// ---- run control ------------------------------------------------------------------------

void TCortexM3Core::PauseProcessor() {
  if (ICortexM3Jlink* jlink = ActiveJlink()) {
    CheckProbeDone(jlink->ARM_Halt(), L"The probe did not take the halt request");
    return;
  }
  InChannel(FLevels, [this] {
    // A pause before the first status query sets the core up as that query
    // would: without it the halt request reaches no powered debug port.
    InitializeCore();
    if (!FInitialized) throw Exception(L"The core could not be set up to halt it");
    RequestHalt();
  });
}

void TCortexM3Core::RequestHalt() {
  // A core that never shows the halt still counts as paused; a request that
  // never reached it does not.
  if (!FAdi.WriteWordChecked(DHCSR, DHCSR_HALT_REQUEST)) throw Exception(L"The halt request did not reach the core");
  WaitHalted();
}

void TCortexM3Core::ContinueProcessor() {
  if (ICortexM3Jlink* jlink = ActiveJlink()) {
    CheckProbeDone(jlink->ARM_Continue(), L"The probe did not take the run request");
    FLevels.RestoreState();
    FHeldAtReset = false;
    return;
  }
  InChannel(FLevels, [this] {
    PowerPortBeforeSetUp();
    RearmAfterPowerUp();
    if (!FAdi.WriteWordChecked(DHCSR, DHCSR_RUN_REQUEST)) throw Exception(L"The run request did not reach the core");
    FLevels.RestoreState();
    FHeldAtReset = false;
  });
}

void TCortexM3Core::SingleStepProcessor() {
  if (ICortexM3Jlink* jlink = ActiveJlink()) {
    CheckProbeDone(jlink->ARM_SingleStep(), L"The probe did not take the step request");
    FLevels.RestoreState();
    FHeldAtReset = false;
    return;
  }
  InChannel(FLevels, [this] {
    // A core that is not seen halted takes no step, and the step is no
    // success: halting it first would step from wherever it stopped.
    if (!CheckHalted()) throw Exception(L"The core is not halted: it takes no step");
    RearmAfterPowerUp();
    if (!FAdi.WriteWordChecked(DHCSR, DHCSR_STEP_REQUEST)) throw Exception(L"The step request did not reach the core");
    FLevels.RestoreState();
    FHeldAtReset = false;
    WaitHalted();
  });
}

void TCortexM3Core::ResetProcessor() {
  if (ICortexM3Jlink* jlink = ActiveJlink()) {
    CheckProbeDone(jlink->ARM_Reset(), L"The probe did not take the reset request");
  } else {
    FTargetNotResponding = false;
    // A status check latched by a port that stopped answering would read
    // every later access as 0 for the life of the driver.
    FAdi.ClearStatusCheckGuard();
    // Before the core was set up (no status query yet, or a port that did
    // not answer then) the port may have no power: it is powered as the
    // query would, or the request would reach no core.
    if (!FInitialized) FPortPowered = FAdi.PowerUpDebugPort();
    if (!FAdi.WriteWordBanked(DEMCR, DEMCR_RESET_CATCH) || !FAdi.WriteWordChecked(AIRCR, AIRCR_CORE_RESET))
      throw Exception(L"The reset request did not reach the core");
    // What was seen of the core before this reset is no news after it.
    FDhcsrSticky = 0;
  }
  // The core is reset now: held there, it shows as reset even when a later
  // step (its registers, the initial values) fails.
  FHeldAtReset = true;
  FLevels.ARMv7MResetProcessor();
  FHeldAtReset = true;
}

void TCortexM3Core::ResetTovikRegisters() {
  if (ICortexM3Jlink* jlink = ActiveJlink()) {
    CheckResult(jlink->ARM_ResetRegisters());
    return;
  }
  InChannel(FLevels, [this] {
    // The reset's own halt: the core is not set up here (the status query
    // does that), but its port is powered.
    PowerPortBeforeSetUp();
    InChannel(FLevels, [this] { RequestHalt(); });
    for (int32_t n = 0; n < REG_PC; ++n)
      if (n != REG_SP) FLevels.WriteRegister(n, 0);
    const auto write = [this](int32_t number, uint32_t value) {
      if (!WriteCoreRegister(number, value)) throw Exception(L"The core did not take the register");
    };
    write(REG_XPSR, XPSR_THUMB);
    write(REG_PC, ReadMemory_Word(VECTOR_RESET) & ~1u);
    write(REG_SP, ReadMemory_Word(VECTOR_INITIAL_SP) & ~3u);
  });
}

bool TCortexM3Core::ProcessorIsPaused() {
  return InChannel(FLevels, [this] {
    InitializeCore();
    RearmAfterPowerUp();
    return CheckHaltedForQuery();
  });
}

bool TCortexM3Core::HoldStill() {
  if (ICortexM3Jlink* jlink = ActiveJlink()) {
    bool halted = false;
    if (jlink->ARM_IsHalted(halted) != S_OK) throw Exception(L"The core's halt status could not be read");
    if (halted) return false;
    CheckProbeDone(jlink->ARM_Halt(), L"The probe did not take the halt request");
    if (jlink->ARM_IsHalted(halted) == S_OK && halted) return true;
    (void)jlink->ARM_Continue();  // answers, never raises
    throw Exception(L"The core did not halt: its memory is not tried while it runs");
  }
  return InChannel(FLevels, [this] {
    // Without a channel nothing reaches the memory either.
    if (!FLevels.JTagChannel()) return false;
    uint32_t dhcsr = 0;
    if (!ReadDhcsr(dhcsr)) throw Exception(L"The core's halt status could not be read");
    if (dhcsr & S_HALT) return false;
    if (!FAdi.WriteWordChecked(DHCSR, DHCSR_HALT_REQUEST)) throw Exception(L"The halt request did not reach the core");
    for (unsigned check = 0; check < HALT_CHECKS; ++check)
      if (ReadDhcsr(dhcsr) && (dhcsr & S_HALT)) return true;
    // The request goes again: the program runs on untouched.
    FAdi.WriteWordChecked(DHCSR, DHCSR_RUN_REQUEST);
    throw Exception(L"The core did not halt: its memory is not tried while it runs");
  });
}

void TCortexM3Core::LetRunOn() {
  if (ICortexM3Jlink* jlink = ActiveJlink()) {
    CheckProbeDone(jlink->ARM_Continue(), L"The probe did not take the run request");
    return;
  }
  InChannel(FLevels, [this] {
    if (!FAdi.WriteWordChecked(DHCSR, DHCSR_RUN_REQUEST)) throw Exception(L"The run request did not reach the core");
  });
}

bool TCortexM3Core::ProcessorIsRunning() {
  return InChannel(FLevels, [this] {
    InitializeCore();
    RearmAfterPowerUp();
    THaltStatus status = THaltStatus::Read;
    const bool halted = CheckHaltedForQuery(&status);
    return status != THaltStatus::NoChannel && !halted;
  });
}

bool TCortexM3Core::ProcessorIsReset() {
  return InChannel(FLevels, [this] {
    RearmAfterPowerUp();
    // The hold is kept apart from the saved state, which a status read that
    // failed forgets; a core halted at address 0 counts as reset too.
    const bool halted = CheckHaltedForQuery();  // may read the PC into the saved one
    return halted && (FHeldAtReset || FLevels.SavedPC() == 0);
  });
}

uint32_t TCortexM3Core::AddSoftBreakpoint(int32_t space, int64_t address, bool* planted) {
  // An address with a high half names no instruction: its low 32 bits are
  // another name, which would plant apart from the breakpoints there.
  const uint32_t at = AddressInSpace(address, 1) & ~1u;
  // Where no instruction runs a breakpoint never stops the core: nothing is
  // planted, and the registers there are neither read nor written.
  if (!MayHoldInstructions(at)) {
    if (planted) *planted = false;
    return 0;
  }
  bool set = false;
  bool mayBeInPlace = true;        // no read-back showed the write dropped
  std::optional<uint32_t> taken;   // read before the breakpoint's write went out
  ICortexM3Jlink* probeSet = nullptr;  // the probe set a breakpoint for this call
  uint32_t replaced = 0;
  try {
    replaced = InTransaction(FLevels, [&]() -> uint32_t {
      if (ICortexM3Jlink* jlink = ActiveJlink()) {
        // A flash patch comparator set on the debug port is unknown to the
        // probe, which could give it to this breakpoint: none is set there.
        if (fpb::InCodeRegion(at) && FComparators.AnyHeld()) return 0;
        uint32_t handle = 0;
        CheckResult(jlink->ARM_AddBreakpoint(address, handle));
        set = handle != 0;  // the probe hands out no handle for a breakpoint it did not set
        if (set) probeSet = jlink;
        return handle;
      }
      if (space != 0) return 0;
      // A transfer that failed (the instruction's read or the breakpoint's
      // write) set no breakpoint; nor did a write that the memory acknowledged
      // and dropped (flash): the breakpoint is read back.
      bool inPlace = false;
      set = !TransferFailsIn([&] {
        FLevels.ARMv7MAddSoftBreakpoint(space, address, taken);
        if (const auto kept = FUnrestored.find(at); taken && *taken == THUMB_BKPT && kept != FUnrestored.end())
          taken = kept->second;
        inPlace = ReadMemory_HalfWord(at) == THUMB_BKPT;
        mayBeInPlace = inPlace;
      }) && inPlace;
      return taken.value_or(0);
    });
  } catch (...) {
    if (taken && mayBeInPlace) PutBackInstruction(at, *taken);
    // A host call after the probe set it failed: the probe lets it go again,
    // or it would stop the core for a breakpoint nobody holds.
    if (probeSet) {
      bool removed = false;
      (void)probeSet->ARM_RemoveBreakpoint(address, removed);  // answers, never raises
    }
    throw;
  }
  if (taken) {
    if (set)
      FUnrestored.erase(at);  // the planting holds the instruction now
    else if (mayBeInPlace)
      PutBackInstruction(at, *taken);
  }
  if (planted) *planted = set;
  return replaced;
}

bool TCortexM3Core::RemoveSoftBreakpoint(int32_t space, int64_t address, uint32_t replaced) {
  const uint32_t at = AddressInSpace(address, 1);  // refused before anything moves, as a planting there is
  // Where no instruction runs nothing is ever planted, so there is nothing to
  // take back: the halfword handed in would only land in a register there
  // (over a USART's data register, a byte sent) and be answered as a remove.
  if (!MayHoldInstructions(at)) return false;
  bool written = false;  // the instruction's write went out on the debug port
  bool removedOnProbe = false;
  bool removed = false;
  std::exception_ptr error;
  try {
    removed = InTransaction(FLevels, [&]() -> bool {
      if (ICortexM3Jlink* jlink = ActiveJlink()) {
        CheckResult(jlink->ARM_RemoveBreakpoint(address, removedOnProbe));
        return removedOnProbe;
      }
      if (space != 0) return false;
      // An instruction write whose transfer failed left the breakpoint
      // instruction in place, and is no remove.
      bool done = false;
      written = true;
      const bool failed =
          TransferFailsIn([&] { done = FLevels.ARMv7MRemoveSoftBreakpoint(space, address, replaced); });
      return done && !failed;
    });
  } catch (...) {
    // The probe cleared it before a host call failed: it is removed, as the
    // probe holds it, and a later Enable sets it again.
    if (removedOnProbe) return true;
    if (!written) throw;
    error = std::current_exception();
  }
  if (removed || !written) return removed;
  // The write may have landed before the failure: what is there answers.
  if (HalfWordReadsAs(uint32_t(address) & ~1u, replaced)) return true;
  if (error) std::rethrow_exception(error);
  return false;
}

bool TCortexM3Core::HalfWordReadsAs(uint32_t address, uint32_t value) {
  try {
    return InTransaction(FLevels, [&] {
      uint32_t read = 0;
      return !TransferFailsIn([&] { read = ReadMemory_HalfWord(address); }) && read == (value & 0xFFFF);
    });
  } catch (...) {
    return false;
  }
}

bool TCortexM3Core::PutBackInstruction(uint32_t address, uint32_t instruction) {
  bool back = false;
  try {
    back = InTransaction(FLevels, [&] {
      bool done = false;
      return !TransferFailsIn([&] { done = FLevels.ARMv7MRemoveSoftBreakpoint(0, address, instruction); }) && done;
    });
  } catch (...) {
  }
  // A write answered as failed may still have landed.
  back = back || HalfWordReadsAs(address, instruction);
  if (back)
    FUnrestored.erase(address);
  else
    FUnrestored[address] = instruction;
  return back;
}

// ---- memory initialisation ---------------------------------------------------------

void TCortexM3Core::InitializeMemory() {
  // A name repeated at its address gives a register field by field: each
  // value is ORed with every earlier value of that name there, so that the
  // register ends holding all its fields. The same name at another address
  // (another memory's, another register's) is no field of it: merged, it
  // would write bits the project never gave that location.
  struct Fields {
    WideString Name;
    uint32_t Address;
    uint32_t Value;  // the fields given so far, ORed
  };
  std::vector<Fields> given;
  FLevels.ForEachInitialValue([&](const WideString& name, uint32_t address, uint32_t value, int64_t width) {
    bool repeated = false;
    for (Fields& earlier : given)
      if (earlier.Address == address && SameTextIgnoringCase(earlier.Name, name)) {
        value |= earlier.Value;
        earlier.Value = value;
        repeated = true;
        break;
      }
    if (!repeated) given.push_back({name, address, value});
    switch (width) {
      case 4: WriteMemory_Word(address, value); break;
      case 2: WriteMemory_HalfWord(address, value); break;
      case 1: WriteMemory_Byte(address, value & 0xFF); break;
      default: break;  // no other width is written
    }
  });
}

}  // namespace tvk
