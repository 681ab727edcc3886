#pragma once
// The Cortex-M3 core behind the ADIv5 engine: identification and set-up of
// the core's debug units (flash patch and data watchpoint units, the
// comparators handed to the debug manager), core registers through
// DCRSR/DCRDR, halt, step, run and reset through DHCSR, DEMCR and AIRCR, the
// halt check and the save of the halted core's state, and the memory
// initialisation after a reset.
//
// Every operation that has a J-Link form asks first whether the driver's
// J-Link binding holds the device's channel and, when it does, hands the
// operation to the binding; otherwise it goes through the engine over the
// host's JTAG channel. What the core needs of the driver levels around it
// (channel, debug manager, the ARMv7-M register caches, the ARM base's reset
// and memory walk) it asks through ICortexM3Levels.
#include "Tovik.ARM.ADIv5.h"
#include "Tovik.Classes.Breakpoints.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>

namespace tvk {

namespace cortexm3 {
// The code region, where flash and ROM lie, ends where SRAM begins.
inline constexpr uint32_t CODE_REGION_END = fpb::CODE_REGION_END;
// The default memory map's regions that never hold an instruction (execute
// never): the peripherals, the external devices and the system region. The
// code, SRAM and external RAM regions between them do.
inline constexpr uint32_t PERIPHERAL_REGION = 0x40000000;       // to 0x5FFFFFFF
inline constexpr uint32_t EXTERNAL_RAM_REGION = 0x60000000;     // to 0x9FFFFFFF: instructions run here
inline constexpr uint32_t EXTERNAL_DEVICE_REGION = 0xA0000000;  // to 0xDFFFFFFF, then the system region
// Whether the core can run an instruction at Address: only there can a
// breakpoint stop it.
constexpr bool MayHoldInstructions(int64_t address) {
  return (address >= 0 && address < int64_t(PERIPHERAL_REGION)) ||
         (address >= int64_t(EXTERNAL_RAM_REGION) && address < int64_t(EXTERNAL_DEVICE_REGION));
}

// System control space and debug units.
inline constexpr uint32_t CPUID = 0xE000ED00;
inline constexpr uint32_t AIRCR = 0xE000ED0C;
inline constexpr uint32_t DHCSR = 0xE000EDF0;  // halting control and status
inline constexpr uint32_t DCRSR = 0xE000EDF4;  // core register selector
inline constexpr uint32_t DCRDR = 0xE000EDF8;  // core register data
inline constexpr uint32_t DEMCR = 0xE000EDFC;  // exception and monitor control
inline constexpr uint32_t FP_CTRL = 0xE0002000;
inline constexpr uint32_t DWT_CTRL = 0xE0001000;

// CPUID: the part number field as compared (bits 15:4, some bits masked).
inline constexpr uint32_t CPUID_PARTNO_MASK = 0xC3F;
inline constexpr uint32_t CPUID_PARTNO_CORTEX_M3 = 0xC23;

// DHCSR.
inline constexpr uint32_t DBGKEY = 0xA05F0000;  // written with every request
inline constexpr uint32_t C_DEBUGEN = 1u << 0;
inline constexpr uint32_t C_HALT = 1u << 1;
inline constexpr uint32_t C_STEP = 1u << 2;
inline constexpr uint32_t C_MASKINTS = 1u << 3;
inline constexpr uint32_t S_REGRDY = 1u << 16;  // the last DCRSR transfer is done
inline constexpr uint32_t S_HALT = 1u << 17;
inline constexpr uint32_t S_RETIRE_ST = 1u << 24;  // an instruction retired since the last DHCSR read
inline constexpr uint32_t S_RESET_ST = 1u << 25;   // the core was reset since the last DHCSR read
inline constexpr uint32_t DHCSR_HALT_REQUEST = DBGKEY | C_DEBUGEN | C_HALT;                // 0xA05F0003
inline constexpr uint32_t DHCSR_RUN_REQUEST = DBGKEY | C_DEBUGEN;                          // 0xA05F0001
inline constexpr uint32_t DHCSR_STEP_REQUEST = DBGKEY | C_DEBUGEN | C_STEP | C_MASKINTS;  // 0xA05F000D

// DCRSR: bits 4:0 select the register, bit 16 writes it.
inline constexpr uint32_t DCRSR_REGWNR = 1u << 16;

// DEMCR: trace on, halt on core reset, bus fault and hard fault.
inline constexpr uint32_t VC_CORERESET = 1u << 0;
inline constexpr uint32_t VC_BUSERR = 1u << 8;
inline constexpr uint32_t VC_HARDERR = 1u << 10;
inline constexpr uint32_t TRCENA = 1u << 24;
inline constexpr uint32_t DEMCR_RESET_CATCH = TRCENA | VC_HARDERR | VC_BUSERR | VC_CORERESET;  // 0x01000501

// AIRCR.
inline constexpr uint32_t VECTKEY = 0x05FA0000;  // written with every request
inline constexpr uint32_t VECTRESET = 1u << 0;
inline constexpr uint32_t AIRCR_ENDIANNESS = 1u << 15;  // set: big-endian data
inline constexpr uint32_t AIRCR_CORE_RESET = VECTKEY | VECTRESET;  // 0x05FA0001

// FP_CTRL: KEY must be set for a write of ENABLE to take.
inline constexpr uint32_t FP_CTRL_ENABLE = 1u << 0;
inline constexpr uint32_t FP_CTRL_KEY = 1u << 1;

// The Thumb breakpoint instruction a soft breakpoint plants.
inline constexpr uint32_t THUMB_BKPT = 0xBE00;

// The vector table at address 0.
inline constexpr uint32_t VECTOR_INITIAL_SP = 0;
inline constexpr uint32_t VECTOR_RESET = 4;

// Core register numbers of the ARMv7-M register table.
inline constexpr int32_t REG_SP = 13;
inline constexpr int32_t REG_PC = 15;
inline constexpr int32_t REG_XPSR = 16;
inline constexpr int32_t REG_CFBP = 20;  // CONTROL, FAULTMASK, BASEPRI, PRIMASK in one word
inline constexpr int32_t REG_MSP = 25;
inline constexpr int32_t REG_PSP = 26;
inline constexpr uint32_t XPSR_THUMB = 1u << 24;

// A halt is looked for this many times, without a delay between the checks.
inline constexpr unsigned HALT_CHECKS = 11;
// Loaded after a halt check that did not see the core halted.
inline constexpr uint32_t HALT_CHECK_INSTRUCTION = 4;

// The DCRSR selector of a core register number; none for a number that has no
// core register behind it (it reads 0 and writes nothing).
std::optional<uint32_t> DcrsrSelector(int32_t number);
}  // namespace cortexm3

// The J-Link probe binding as the core uses it. Each operation answers a
// result code; a failed one ends the operation that called it.
class ICortexM3Jlink {
public:
  virtual ~ICortexM3Jlink() = default;
  // Whether the binding has Channel open (an empty record when the device has none).
  virtual HRESULT ARM_IsOpen(const IJTagChannel& channel, bool& isOpen) = 0;
  virtual HRESULT ARM_Initialize(const IDeviceDebugManager& manager, bool& initialized) = 0;
  // Run control and single memory items answer S_FALSE when the probe did
  // not do them.
  virtual HRESULT ARM_Halt() = 0;
  virtual HRESULT ARM_Continue() = 0;
  virtual HRESULT ARM_SingleStep() = 0;
  virtual HRESULT ARM_Reset() = 0;
  virtual HRESULT ARM_ResetRegisters() = 0;
  // S_FALSE (Halted false): the probe gave no status.
  virtual HRESULT ARM_IsHalted(bool& halted) = 0;
  // S_FALSE: the register was not moved (a running core, an error of the probe).
  virtual HRESULT ARM_ReadRegister(int32_t number, uint32_t& value) = 0;
  virtual HRESULT ARM_WriteRegister(int32_t number, uint32_t value) = 0;
  virtual HRESULT ARM_ReadByte(int64_t address, uint32_t& value) = 0;
  virtual HRESULT ARM_ReadHalfWord(int64_t address, uint32_t& value) = 0;
  virtual HRESULT ARM_ReadWord(int64_t address, uint32_t& value) = 0;
  virtual HRESULT ARM_WriteByte(int64_t address, uint32_t value) = 0;
  virtual HRESULT ARM_WriteHalfWord(int64_t address, uint32_t value) = 0;
  virtual HRESULT ARM_WriteWord(int64_t address, uint32_t value) = 0;
  // Cells hold one byte each; Count is a byte count, the whole request at
  // once. S_FALSE: the library did not move the block (read cells are 0).
  virtual HRESULT ARM_ReadBytes(uint32_t* cells, int32_t index, int64_t address, int32_t count) = 0;
  virtual HRESULT ARM_ReadWords(uint32_t* cells, int32_t index, int64_t address, int32_t count) = 0;
  virtual HRESULT ARM_WriteBytes(uint32_t* cells, int32_t index, int64_t address, int32_t count) = 0;
  virtual HRESULT ARM_WriteWords(uint32_t* cells, int32_t index, int64_t address, int32_t count) = 0;
  virtual HRESULT ARM_AddBreakpoint(int64_t address, uint32_t& handle) = 0;
  virtual HRESULT ARM_RemoveBreakpoint(int64_t address, bool& removed) = 0;
};

// What the core needs of the driver levels it sits in. The operations named
// after a level's operation are that level's versions (not the core's
// overrides), so the core can run "the parent's" step of each sequence.
class ICortexM3Levels {
public:
  virtual ~ICortexM3Levels() = default;

  // Driver: the host device's JTAG channel (empty while there is none), the
  // channel bracket, the ARM base's transaction bracket.
  virtual IJTagChannel JTagChannel() = 0;
  virtual void OpenChannel() = 0;
  virtual void CloseChannel() = 0;
  virtual void TransactionBegin() = 0;
  virtual void TransactionEnd() = 0;

  // The driver's debug manager, and the driver as the flash patch
  // comparators it creates reach it.
  virtual IDeviceDebugManager DebugManager() = 0;
  virtual ICortexM3BreakpointDriver& BreakpointDriver() = 0;

  // The J-Link binding; null when the driver has none.
  virtual ICortexM3Jlink* Jlink() = 0;

  // ARMv7-M level: register access through its caches (ReadRegister(15) and
  // (16) refresh the saved PC and xPSR), its state operations and its soft
  // breakpoints.
  virtual uint32_t ReadRegister(int32_t number) = 0;
  virtual void WriteRegister(int32_t number, uint32_t value) = 0;
  virtual void ARMv7MSaveState() = 0;
  virtual void RestoreState() = 0;
  virtual void ClearState() = 0;
  virtual void ARMv7MInitWatchPoints() = 0;
  // Replaced is set once the instruction is read, before the breakpoint's
  // write goes out: a failure after that may have left it planted.
  virtual void ARMv7MAddSoftBreakpoint(int32_t space, int64_t address, std::optional<uint32_t>& replaced) = 0;
  virtual bool ARMv7MRemoveSoftBreakpoint(int32_t space, int64_t address, uint32_t replaced) = 0;
  // ARMv7-M level: the reset after the core's own part (the ARM base's
  // reset, then the saved PC cleared).
  virtual void ARMv7MResetProcessor() = 0;

  // ARMv7-M level's caches of the halted core.
  virtual bool StateSaved() = 0;
  virtual void SetStateSaved(bool saved) = 0;
  virtual void SetThumbState() = 0;
  virtual void SetBigEndian(bool bigEndian) = 0;
  virtual uint32_t SavedPC() = 0;

  // ARM base: the walk over the initial values of the embedded memories of
  // the project linked to the device, in order (address and value in their
  // low 32 bits, width in bytes); a value past 0xFFFFFFFF raises.
  using TInitialValueVisitor =
      std::function<void(const WideString& Name, uint32_t Address, uint32_t Value, int64_t Width)>;
  virtual void ForEachInitialValue(const TInitialValueVisitor& visit) = 0;
};

// A probe operation answers S_FALSE when the probe did not do it: raises
// What then, and the failure of a failed result code.
void CheckProbeDone(HRESULT hr, const wchar_t* what);

// The block memory operations that go to the J-Link binding whole.
enum class TJlinkBlock { ReadBytes, ReadWords, WriteBytes, WriteWords };

class TCortexM3Core {
public:
  TCortexM3Core(TADIv5Engine& adi, ICortexM3Levels& levels) : FAdi(adi), FLevels(levels) {}
  TCortexM3Core(const TCortexM3Core&) = delete;
  TCortexM3Core& operator=(const TCortexM3Core&) = delete;

  // True when the J-Link binding holds the device's JTAG channel.
  bool JlinkActive();

  // Identifies the core and sets its debug units up, once; a power-up that
  // fails shows "Target is not responding." once per loss and is tried again
  // at the next call. Without a channel: nothing.
  void InitializeCore();
  // Hands each flash patch code comparator to the debug manager once,
  // however often it runs; none when the probe lent the manager its units
  // for them first.
  void InitWatchPoints();

  // Core registers through DCRSR/DCRDR. A transfer counts only when the
  // core reports it done (DHCSR.S_REGRDY after the selector write; a running
  // core transfers nothing). One that failed or did not count gives nothing
  // and puts the DCRDR value it found back; a read that counted leaves the
  // register's value in DCRDR.
  std::optional<uint32_t> ReadDebugCoreRegister(uint32_t selector);
  bool WriteDebugCoreRegister(uint32_t selector, uint32_t value);
  // By the ARMv7-M register number; the PC is written with bit 0 clear. A
  // number without a core register reads 0 and writes nothing. A read the
  // core (or the probe) did not make raises; a write it did not make
  // answers false and is noted (RegisterWriteFailed).
  uint32_t ReadCoreRegister(int32_t number);
  bool WriteCoreRegister(int32_t number, uint32_t value);
  // Whether a register write since the last reset of the note was not made.
  bool RegisterWriteFailed() const { return FRegisterWriteFailed; }
  void ResetRegisterWriteFailed() { FRegisterWriteFailed = false; }
  // A level above did not make a register write it was asked for.
  void NoteRegisterWriteFailed() { FRegisterWriteFailed = true; }

  // Memory through the MEM-AP (or the binding). A transfer that failed (the
  // port's or the probe's) is noted (TransferFailed) and raises: no value is
  // made up for it and no write is reported done. A write to the code region
  // (below SRAM, where flash and ROM lie: the bus takes a plain write and the
  // chip drops it) is read back, and one that did not take failed too.
  uint32_t ReadMemory_Byte(uint32_t address);
  uint32_t ReadMemory_HalfWord(uint32_t address);
  uint32_t ReadMemory_Word(uint32_t address);
  void WriteMemory_Byte(uint32_t address, uint32_t value);
  void WriteMemory_HalfWord(uint32_t address, uint32_t value);
  void WriteMemory_Word(uint32_t address, uint32_t value);
  // The J-Link form of a block operation: true when the binding took the
  // whole request; false when the ARM base's own version is to run. A block
  // the probe did not move is noted and raises, as a single transfer does.
  // A write reads nothing but its part in the code region, read back.
  bool JlinkBlockTransfer(TJlinkBlock kind, uint32_t* cells, int32_t index, int64_t address, int32_t count);
  // Whether a memory transfer failed since the note was reset, on either road.
  bool TransferFailed() const { return FTransferFailed; }
  void ResetTransferFailed() { FTransferFailed = false; }

  // The halted core's state, read once per halt (PC, xPSR, byte order). A
  // read that failed raises and leaves no state saved: the next save reads
  // it all again.
  void SaveState();
  // How a halt check came by its answer.
  enum class THaltStatus {
    Read,       // the core's status was read
    NoChannel,  // nothing was asked: the device has no JTAG channel
    Unread,     // the read of DHCSR failed, or the probe did not answer
  };
  // Whether the core is halted; saves the state when it is, forgets it when
  // not (also when the status could not be read, or the core ran or was
  // reset since the last read). A status read ends the hold at a reset when
  // it shows the core running or having run; an unread one says nothing.
  bool CheckHalted(THaltStatus* status = nullptr);
  // Up to HALT_CHECKS halt checks without a delay; true at the first halt seen.
  bool WaitHalted();

  // Served operations of the level. A pause on the debug port sets the core
  // up first when no status query has; when it cannot, it raises. A request
  // that did not reach the core (a failed DHCSR, DEMCR or AIRCR transfer, a
  // probe call that did not take place) raises; a core that does not show
  // the halt it was asked for still counts as paused. A step of a core not
  // seen halted raises and steps nothing.
  void PauseProcessor();
  void ContinueProcessor();
  void SingleStepProcessor();
  void ResetProcessor();
  void ResetTovikRegisters();
  // The status query: the only place that initialises the core. A halt
  // status that could not be read raises rather than answer "running"; with
  // no channel nothing is read, and the core is neither paused, reset nor
  // running.
  bool ProcessorIsPaused();
  bool ProcessorIsReset();
  bool ProcessorIsRunning();
  // Memory about to be tried by writing other bytes over it (a probe for
  // software breakpoints) is never met by a running program: a core seen
  // running is halted first, and HoldStill answers true; LetRunOn then sends
  // it on. A running core that does not halt is sent on at once and raises,
  // and so does a status that cannot be read: its memory is not tried.
  bool HoldStill();
  void LetRunOn();
  // Planted (when given): whether the breakpoint was set, on the probe or
  // in memory; a space other than 0 takes none on the debug port. A planting
  // that fails after its write puts the instruction back. Both raise, before
  // anything moves, for an address outside the address space.
  uint32_t AddSoftBreakpoint(int32_t space, int64_t address, bool* planted = nullptr);
  // A remove whose write landed though a transfer or call after it failed
  // is answered by the instruction read back.
  bool RemoveSoftBreakpoint(int32_t space, int64_t address, uint32_t replaced);

  // Writes the initial values; a name repeated (case-blind) at the same
  // address writes its value ORed with the first value of that name there.
  void InitializeMemory();

  // The host set a new device: the engine's latched status check and caches
  // go, and so does what was learnt of the old core (its set-up, the port's
  // power, a failed power-up, the saved state): the next status query sets
  // the new one up. Comparators already handed over stay handed over.
  void HostDeviceChanged();
  // A checked word write through the debug port (a comparator's), its port
  // powered first when nothing set the core up yet.
  bool WriteWordChecked(uint32_t address, uint32_t value);
  // A code comparator's word, written checked; the value the chip took is kept.
  bool WriteComparator(uint32_t address, uint32_t value);
  // Whether the flash patch unit is on, turned on again where a power-on
  // reset of the chip may have turned it off since it was last read; the
  // comparators it cleared then are written again with the values kept.
  bool FlashPatchUnitOn();
  // The unit found off (the chip's power-on reset cleared it): the kept
  // comparators are written again, then it is turned on.
  bool TurnFlashPatchUnitOn();

  // State.
  bool Initialized() const { return FInitialized; }
  bool JlinkInitialized() const { return FJlinkInitialized; }
  bool FpEnabled() const { return FFpEnabled; }
  int32_t FpNumCode() const { return FFpNumCode; }
  int32_t FpNumLit() const { return FFpNumLit; }
  int32_t DwtNumComp() const { return FDwtNumComp; }
  bool TargetNotResponding() const { return FTargetNotResponding; }

private:
  // The binding when it holds the channel; null for the ADIv5 path.
  ICortexM3Jlink* ActiveJlink();
  ICortexM3Jlink* ActiveJlink(const IJTagChannel& channel);
  uint32_t ReadThrough(HRESULT (ICortexM3Jlink::*probe)(int64_t, uint32_t&), uint32_t (TADIv5Engine::*port)(uint32_t),
                       uint32_t address);
  // The write, then, in the code region, the item read back (ReadBack, the
  // bits of Mask): one the chip dropped is a transfer that failed.
  void WriteThrough(HRESULT (ICortexM3Jlink::*probe)(int64_t, uint32_t), void (TADIv5Engine::*port)(uint32_t, uint32_t),
                    uint32_t address, uint32_t value, uint32_t (TCortexM3Core::*readBack)(uint32_t), uint32_t mask);
  void Log(const WideString& text);
  // Notes a memory transfer that failed and raises.
  [[noreturn]] void TransferFailure();
  // A probe transfer's answer: a failed result code raises, S_FALSE (not
  // moved) is a transfer that failed.
  void ProbeTransferDone(HRESULT hr);
  // Runs Body and answers whether a memory transfer in it failed; one that
  // failed ends Body (its error is not passed on). What was noted before stays.
  template <class Body>
  bool TransferFailsIn(Body body);
  // Writes Instruction back at Address (debug port), answering whether it
  // is in place; raises nothing. One not put back is remembered.
  bool PutBackInstruction(uint32_t address, uint32_t instruction);
  // Whether the halfword at Address reads as Value; raises nothing.
  bool HalfWordReadsAs(uint32_t address, uint32_t value);
  // After a selector write: whether the core reports the transfer done.
  bool RegisterTransferCompleted();
  // DHCSR read (banked: through the engine's banked block); the sticky bits
  // the read clears on the chip are kept for the next status read.
  bool ReadDhcsr(uint32_t& dhcsr, bool banked = false);
  // The halt request and the wait for the halt, on a core already set up.
  void RequestHalt();
  // Powers the debug port once when nothing set the core up yet.
  void PowerPortBeforeSetUp();
  // CheckHalted for a status query: an unread status raises.
  bool CheckHaltedForQuery(THaltStatus* status = nullptr);
  // Once the core is set up, after the port was powered again (the chip's
  // power-on reset may have come with it): the breakpoints' comparators and
  // their unit back on the chip, before the core is polled or let run.
  void RearmAfterPowerUp();

  TADIv5Engine& FAdi;
  ICortexM3Levels& FLevels;

  bool FInitialized = false;        // the core was identified and its debug units set up
  bool FPortPowered = false;        // a power-up of the debug port succeeded
  bool FJlinkInitialized = false;   // the J-Link binding was initialised for this driver
  bool FFpEnabled = false;          // FP_CTRL's enable bit as last read
  uint64_t FFpPowerUps = 0;         // the engine's power-ups when FP_CTRL was last read
  std::map<uint32_t, uint32_t> FFpCompTaken;  // the code comparators' values the chip took, by address
  int32_t FFpNumCode = 0;           // flash patch code comparators
  int32_t FFpNumLit = 0;            // flash patch literal comparators
  int32_t FDwtNumComp = 0;          // data watchpoint comparators
  bool FTargetNotResponding = false;  // the last power-up failed and was shown; cleared by one that works, or a reset
  bool FRegisterWriteFailed = false;  // a register write was not made since the note was reset
  bool FTransferFailed = false;       // a memory transfer failed since the note was reset
  // The core is held at a reset: set by a reset made, ended by a run or step
  // request, a status read showing it running or having run, a new device.
  bool FHeldAtReset = false;
  // DHCSR's sticky bits (ran, was reset) that reads since the last status
  // read found: the chip cleared them, the status read reports them.
  uint32_t FDhcsrSticky = 0;
  // Instructions a failed planting could not put back, by address: the
  // breakpoint instruction found there later is not the program's.
  std::map<uint32_t, uint32_t> FUnrestored;
  TFlashPatchRegistration FComparators;  // which comparators are with the debug manager
  // The probe handed the debug manager its breakpoint units (the core's
  // comparators) first: the comparators are not handed over a second time.
  bool FProbeLentUnits = false;
};

}  // namespace tvk
