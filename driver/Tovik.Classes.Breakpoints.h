#pragma once
// Breakpoints and the debug manager: software breakpoints that the driver
// plants in memory, the Cortex-M3 flash patch comparators and the EmbeddedICE
// watchpoints as hardware breakpoints, and the manager that lends them out.
//
// Everything these objects need of their driver goes through the two hook
// interfaces below, which the driver levels implement. The manager reaches
// every breakpoint, its own included, only through the breakpoint records,
// that is through each object's dispatch table.
#include "ORV.SCH.AbstractClasses.h"
#include "ORV.SCH.RecordInterfaces.h"
#include "ORV.SCH.Types.h"
#include "Tovik.Classes.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace tvk {

class TSoftBreakpointPlantings;

// What software breakpoints and the debug manager need of their driver. Each
// call raises on failure (a failed result code of the driver's own operation
// included).
class IBreakpointDriver {
public:
  // The host device the driver was lent; empty while none is set.
  virtual ITovikDevice GetTovikDevice() = 0;
  // The driver's JTAG channel; both do nothing while there is no channel.
  virtual void OpenChannel() = 0;
  virtual void CloseChannel() = 0;
  // Plants the breakpoint instruction; Replaced is the instruction it
  // replaced. Answers whether the instruction was planted.
  virtual bool AddSoftBreakpoint(int32_t memorySpace, int64_t address, uint32_t& replaced) = 0;
  // Puts Replaced back; answers whether it was done.
  virtual bool RemoveSoftBreakpoint(int32_t memorySpace, int64_t address, uint32_t replaced) = 0;
  // Count bytes through the driver's memory access, one byte per cell's low
  // 8 bits; the answer is the success flag.
  virtual bool MemoryRead(int32_t memorySpace, uint32_t* cells, int64_t address, int32_t count) = 0;
  virtual bool MemoryWrite(int32_t memorySpace, const uint32_t* cells, int64_t address, int32_t count) = 0;
  // The bytes a software breakpoint at Address takes: where the debug
  // manager tries whether memory takes one. By default the four from Address.
  struct TBreakpointBytes {
    int64_t Address;
    int32_t Count;
  };
  virtual TBreakpointBytes SoftBreakpointBytes(int64_t address) { return {address, 4}; }
  // The memory space a breakpoint asked in Space is planted under: breakpoints
  // the driver plants alike (the probe's, by address alone) share one planting.
  virtual int32_t PlantingSpace(int32_t memorySpace) { return memorySpace; }
  // The plantings of the driver's software breakpoints, shared with the
  // driver's own served AddSoftBreakpoint; none: the debug manager keeps its own.
  virtual std::shared_ptr<TSoftBreakpointPlantings> SoftBreakpointPlantings() { return nullptr; }
  // Around a write of other bytes over memory the program may run or read:
  // a running core is halted (true) and then sent on. By default the core is
  // left as it is.
  virtual bool HoldCoreStill() { return false; }
  virtual void LetCoreRunOn() {}

protected:
  ~IBreakpointDriver() = default;
};

// What a flash patch comparator needs of the Cortex-M3 driver besides.
class ICortexM3BreakpointDriver : public IBreakpointDriver {
public:
  // The driver's OpenJtagChannel / CloseJtagChannel operations.
  virtual void OpenJtagChannel() = 0;
  virtual void CloseJtagChannel() = 0;
  // A word written through the memory access port, then the debug-port
  // status check; answers whether both succeeded. Nothing is sent and the
  // answer is false while there is no channel.
  virtual bool WriteWordChecked(uint32_t address, uint32_t value) = 0;
  // Whether a write can go out at all: false while the debug port's device
  // offers no JTAG channel and no probe is in use (WriteWordChecked then
  // sends nothing).
  virtual bool CoreReachable() { return true; }
  // Whether the probe holds a breakpoint of its own in the code region: it
  // then holds a comparator the flash patch breakpoints know nothing of.
  virtual bool ProbeHoldsCodeRegionBreakpoint() { return false; }
  // Whether the flash patch unit is on (turned on again where the chip may
  // have lost it): a comparator matches nothing while it is off.
  virtual bool FlashPatchUnitOn() { return true; }
  // A comparator's word, written as WriteWordChecked does; the value the
  // chip took is kept, to be given back should its reset clear it.
  virtual bool WriteComparator(uint32_t address, uint32_t value) { return WriteWordChecked(address, value); }

protected:
  ~ICortexM3BreakpointDriver() = default;
};

// The values every hardware breakpoint keeps and reports. The address keeps
// bit 0 clear (one past the address space is refused: the address set before
// stays); the others keep the low 32 bits of what they were set to.
struct THardBreakpointValues {
  uint32_t Address = 0;
  uint32_t AddressMask = 0;
  uint32_t Data = 0;
  uint32_t DataMask = 0;
  uint32_t Control = 0;
  uint32_t ControlMask = 0;
  uint32_t MemorySpace = 0;
};

// The qualifiers with plain get/set operations (the address has its own):
// Q(Class, Name) for each.
#define TVK_HARD_BREAKPOINT_QUALIFIERS(Q, Class) \
  Q(Class, AddressMask) Q(Class, Data) Q(Class, DataMask) Q(Class, Control) Q(Class, ControlMask)

// The operations of a hardware breakpoint class that only read or set its
// values (a THardBreakpointValues field FValues): nothing of them reaches
// the target. For the class's source file.
#define TVK_DEFINE_QUALIFIER(Class, Name)              \
  HRESULT Class::Get##Name(int64_t& Result) {          \
    Result = int64_t(FValues.Name);                    \
    return S_OK;                                       \
  }                                                    \
  HRESULT Class::Set##Name(int64_t Value) {            \
    FValues.Name = uint32_t(uint64_t(Value));          \
    return S_OK;                                       \
  }

#define TVK_DEFINE_HARD_BREAKPOINT_VALUES(Class)                                   \
  HRESULT Class::Import_FromCore() { return S_OK; }                                \
  HRESULT Class::Export_ToCore() { return S_OK; }                                  \
  HRESULT Class::GetReplaced(int32_t& Result) {                                    \
    Result = 0;                                                                    \
    return S_OK;                                                                   \
  }                                                                                \
  HRESULT Class::SetReplaced(uint32_t) { return S_OK; }                            \
  HRESULT Class::GetMemorySpace(int32_t& Result) {                                 \
    Result = int32_t(FValues.MemorySpace);                                         \
    return S_OK;                                                                   \
  }                                                                                \
  HRESULT Class::SetMemorySpace(int32_t Value) {                                   \
    FValues.MemorySpace = uint32_t(Value);                                         \
    return S_OK;                                                                   \
  }                                                                                \
  HRESULT Class::GetAddress(int64_t& Result) {                                     \
    Result = int64_t(FValues.Address & ~1u);                                       \
    return S_OK;                                                                   \
  }                                                                                \
  HRESULT Class::SetAddress(int64_t Value) {                                       \
    return Guard([&] { FValues.Address = AddressInSpace(Value, 1) & ~1u; });       \
  }                                                                                \
  TVK_HARD_BREAKPOINT_QUALIFIERS(TVK_DEFINE_QUALIFIER, Class)

// {CA91B0FA-29D3-4706-9AA5-2EB6DE85C3D5}: what a breakpoint of this module
// says of itself beside its served operations. Held: whether anything of it
// is still set on the target (an instruction, a comparator, a probe
// breakpoint); Disable answers false both for one never set and for one
// whose clear failed, and the debug manager asks this to tell them apart.
// StopsAt: whether it can stop the core at Address at all (a flash patch
// comparator matches the code region only), so that none is lent where it
// would answer "enabled" and never stop. One from elsewhere is taken at its
// word: cleared once it says so, and able to stop anywhere.
extern const IID IID_IBreakpointHold;

struct IBreakpointHold : public IUnknown {
  virtual bool STDMETHODCALLTYPE Held() = 0;
  virtual bool STDMETHODCALLTYPE StopsAt(int64_t address) = 0;
};

// A served breakpoint class that answers IBreakpointHold beside its own
// interfaces.
template <class Base>
class THeldBreakpoint : public Base, public IBreakpointHold {
public:
  using Base::Base;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out && IsEqualIID(iid, IID_IBreakpointHold)) {
      *out = static_cast<IBreakpointHold*>(this);
      Base::AddRef();
      return S_OK;
    }
    return Base::QueryInterface(iid, out);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return Base::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return Base::Release(); }
  bool STDMETHODCALLTYPE StopsAt(int64_t) override { return true; }
};

// Declarations of a class's operations from an operation list.
#define TVK_BREAKPOINT_OVERRIDE(Id, Name, Params, Args) HRESULT Name Params override;
#define TVK_BREAKPOINT_OPERATION(Id, Name, Params, Args) HRESULT Name Params;

// ---- Software breakpoint

// Where a software breakpoint is planted. An address with the Thumb bit set
// names the same instruction as the one without.
struct TSoftBreakpointPlace {
  int32_t Space = 0;
  int64_t Address = 0;
  bool SameInstruction(const TSoftBreakpointPlace& other) const {
    return Space == other.Space && (Address | 1) == (other.Address | 1);
  }
};

// How a planting is made and taken back: the driver's add and remove, in
// the bracket the asking mechanism takes them in. Planted and Removed are set
// as soon as the driver answered, before a call after it may fail.
class ISoftBreakpointPlanter {
public:
  virtual void Plant(const TSoftBreakpointPlace& place, uint32_t& replaced, bool& planted) = 0;
  virtual void Remove(const TSoftBreakpointPlace& place, uint32_t replaced, bool& removed) = 0;

protected:
  ~ISoftBreakpointPlanter() = default;
};

// The software breakpoints of one driver at one instruction share one
// planting, whichever mechanism asks (the debug manager's breakpoints, the
// driver's own served add and remove): the first to ask plants and keeps the
// instruction it replaced, the others join it, and the instruction goes back
// only when the last one leaves. A second planting would save the first
// one's breakpoint instruction as the one it replaced and put that back into
// the program (or, on the probe, clear the probe breakpoint the first holds).
class TSoftBreakpointPlantings {
public:
  // Holder joins the planting at Place; the planter plants when none is in
  // place there, or again when Holder holds it already. Answers whether the
  // breakpoint instruction is in place; Replaced is the instruction it took.
  bool Join(ISoftBreakpointPlanter& planter, const void* holder, const TSoftBreakpointPlace& place,
            uint32_t& replaced);
  // Holder leaves its planting; the last to leave has the planter put back
  // Replaced (what it holds as replaced). False when that failed: Holder
  // still holds it.
  bool Leave(ISoftBreakpointPlanter& planter, const void* holder, uint32_t replaced);
  // Holder leaves the planting at Place, as Leave. Held by others only: false,
  // and nothing moves (the instruction is theirs). Held by none (a failed
  // planting that could not go back): the planter puts Replaced back there.
  // None at Place: nothing, and no answer.
  std::optional<bool> LeaveAt(ISoftBreakpointPlanter& planter, const void* holder, const TSoftBreakpointPlace& place,
                              uint32_t replaced);
  // Holder goes without a word to the target (freed while enabled): the
  // planting stays, with what it replaced, for a later one at the place.
  void Forget(const void* holder);
  // Bytes (in address order) landed at Address in Space. A planting's
  // instruction is Width bytes from its address rounded down to Width,
  // Little or big endian. A byte written there is the program's now: the
  // planting's remove puts that byte back, not the one it replaced, and a
  // joining holder is answered it. Once the bytes written make Breakpoint's
  // instruction whole again, it is planted again over the one it replaced.
  void Rewritten(int32_t space, int64_t address, std::span<const uint8_t> bytes, int32_t width, uint32_t breakpoint,
                 bool little);

private:
  struct TPlanting {
    TSoftBreakpointPlace Place;  // where the driver planted it
    uint32_t Replaced = 0;
    std::vector<const void*> Holders;
    uint32_t Written = 0;      // bytes written over it since its instruction was last whole
    uint32_t WrittenMask = 0;  // which bytes of the instruction those are
    // Replaced (the planting's, or what a holder holds) with the written bytes.
    uint32_t Instruction(uint32_t replaced) const { return (replaced & ~WrittenMask) | (Written & WrittenMask); }
  };
  std::vector<TPlanting>::iterator Held(const void* holder);
  std::vector<TPlanting>::iterator At(const TSoftBreakpointPlace& place);
  // Holder, one of Planting's, leaves it, as Leave.
  bool LeavePlanting(ISoftBreakpointPlanter& planter, std::vector<TPlanting>::iterator planting, const void* holder,
                     uint32_t replaced);
  // The planter puts Replaced back at At; the planting there goes from the
  // list once that is done.
  bool Unplant(ISoftBreakpointPlanter& planter, const TSoftBreakpointPlace& at, uint32_t replaced);
  std::vector<TPlanting> FPlantings;
};

class TSoftBreakpoint final : public THeldBreakpoint<TAbstractSoftBreakpoint> {
public:
  // Driver may be absent: the breakpoint then never touches a target. The
  // breakpoints of one driver share Plantings; without it one of its own.
  explicit TSoftBreakpoint(IBreakpointDriver* driver, int32_t memorySpace = 0, int64_t address = 0,
                           std::shared_ptr<TSoftBreakpointPlantings> plantings = nullptr);
  ~TSoftBreakpoint() override;

  TVK_SOFT_BREAKPOINT_OPERATIONS(TVK_BREAKPOINT_OVERRIDE)

  bool Enabled() const { return FEnabled; }
  bool STDMETHODCALLTYPE Held() override { return FEnabled; }

private:
  int64_t FAddress;
  uint32_t FReplaced = 0;           // what the planting it holds replaced
  IBreakpointDriver* FTovikDriver;  // plain reference; may be null
  int32_t FMemorySpace;
  bool FEnabled = false;  // holds a planting: the instruction is in place, or its remove failed
  TSoftBreakpointPlace FPlace;  // of the planting held while enabled
  uint32_t FDisablesAsked = 0;  // Disables asked so far: an Enable sees one asked from inside its calls
  std::shared_ptr<TSoftBreakpointPlantings> FPlantings;
};

// ---- Cortex-M3 flash patch comparator

namespace fpb {
// A comparator matches addresses of the code region only, below SRAM: bits
// 31:29 of its address are not compared.
inline constexpr uint32_t CODE_REGION_END = 0x20000000;
constexpr bool InCodeRegion(int64_t address) { return address >= 0 && address < int64_t(CODE_REGION_END); }
inline constexpr uint32_t FP_COMP0 = 0xE0002008;          // code comparator n at FP_COMP0 + 4 x n
inline constexpr uint32_t FP_COMP_ADDRESS = 0x1FFFFFFC;   // word address; bits 31:29 are not compared
inline constexpr uint32_t FP_COMP_REPLACE_LOWER = 0x40000000;  // break on the lower halfword
inline constexpr uint32_t FP_COMP_REPLACE_UPPER = 0x80000000;  // break on the upper halfword
inline constexpr uint32_t FP_COMP_ENABLE = 0x1;
// The comparator value that breaks at Address (bit 1 picks the halfword).
constexpr uint32_t ComparatorValue(uint32_t address) {
  return (address & FP_COMP_ADDRESS) | ((address & 2) ? FP_COMP_REPLACE_UPPER : FP_COMP_REPLACE_LOWER) |
         FP_COMP_ENABLE;
}
}  // namespace fpb

class TARM_Cortex_M3HardBreakpoint final : public THeldBreakpoint<TAbstractHardBreakpoint> {
public:
  // Clears the comparator on the target; raises when the channel fails (a
  // clear the core did not take leaves the comparator held).
  TARM_Cortex_M3HardBreakpoint(ICortexM3BreakpointDriver& driver, uint32_t flashPatchRegisterComp);

  TVK_SOFT_BREAKPOINT_OPERATIONS(TVK_BREAKPOINT_OVERRIDE)
  TVK_HARD_BREAKPOINT_OPERATIONS(TVK_BREAKPOINT_OVERRIDE)

  uint32_t ComparatorRegister() const { return FFlashPatchRegister_COMP; }
  bool STDMETHODCALLTYPE Held() override { return FSet; }
  bool STDMETHODCALLTYPE StopsAt(int64_t address) override { return fpb::InCodeRegion(address); }

private:
  // Writes Value to the comparator inside the driver's JTAG open/close.
  // While the probe holds a breakpoint in the code region, one that holds
  // no comparator writes none (the probe may have given its comparator to
  // that breakpoint): an enable is refused, a clear is done.
  bool WriteComparator(uint32_t value);
  // One write of Value, as WriteComparator describes it.
  bool WriteComparatorOnce(uint32_t value);
  // An enable that failed once its write may have reached the comparator
  // puts back what the comparator held before; the failure stands.
  void PutBackAfterFailedEnable();

  uint32_t FFlashPatchRegister_COMP;
  ICortexM3BreakpointDriver& FDriver;  // plain reference: a driver lives until the module is unloaded
  THardBreakpointValues FValues;
  // The comparator may be enabled: set by every enable written, a failed one
  // included; cleared only by a clear that the core took.
  bool FSet = true;
  // What the comparator held when a write of it was last done: what a
  // failed enable puts back.
  uint32_t FHeld = 0;
  uint32_t FWritesAsked = 0;  // writes asked so far: one sees another asked from inside its calls
  uint32_t FLastAsked = 0;    // the value the last write asked was asked to write
};

// Hands the flash patch code comparators to the debug manager: the Cortex-M3
// level's InitWatchPoints. The host can run that again (it is served), so the
// comparators already handed over are remembered and never created or added
// twice: two breakpoints on one comparator would overwrite each other.
class TFlashPatchRegistration {
public:
  // Soft breakpoints need no hardware on this core; then one breakpoint per
  // code comparator not yet registered, in comparator order.
  void Register(ICortexM3BreakpointDriver& driver, const IDeviceDebugManager& manager, int32_t codeComparators);
  // Comparators 0 .. Registered()-1 are with the manager.
  int32_t Registered() const { return FRegistered; }
  // Whether one of them may be set on the target.
  bool AnyHeld() const;

private:
  int32_t FRegistered = 0;
  std::vector<IHardBreakpoint> FUnits;  // those registered, in comparator order
};

// ---- EmbeddedICE watchpoint

class TARMHardBreakpointPoint;

// The served face of an EmbeddedICE watchpoint. It is part of its watchpoint:
// references to it count on the watchpoint, which frees it when it goes.
class THardBreakpoint_Impl final : public TAbstractHardBreakpoint {
public:
  explicit THardBreakpoint_Impl(TARMHardBreakpointPoint& ex) : Ex(&ex) {}

  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // Each passes the call on to the watchpoint's operation of the same name.
  TVK_SOFT_BREAKPOINT_OPERATIONS(TVK_BREAKPOINT_OVERRIDE)
  TVK_HARD_BREAKPOINT_OPERATIONS(TVK_BREAKPOINT_OVERRIDE)

private:
  TARMHardBreakpointPoint* Ex;  // plain reference: the watchpoint owns this adapter
};

// One EmbeddedICE watchpoint unit, programmed through the driver's
// IARMEmbeddedICE operations. It lives while it or its adapter is referenced.
class TARMHardBreakpointPoint final : public TDispatchObject {
public:
  // The watchpoint's adapter, holding the first reference; the watchpoint
  // starts reset (nothing is written to the target).
  static IHardBreakpoint Create(const IARMEmbeddedICE& armDriver, int32_t regCtrl, int32_t regCtrlMask,
                                int32_t regData, int32_t regDataMask, int32_t regAddress,
                                int32_t regAddressMask);

  TVK_SOFT_BREAKPOINT_OPERATIONS(TVK_BREAKPOINT_OPERATION)
  TVK_HARD_BREAKPOINT_OPERATIONS(TVK_BREAKPOINT_OPERATION)

private:
  TARMHardBreakpointPoint(const IARMEmbeddedICE& armDriver, int32_t regCtrl, int32_t regCtrlMask, int32_t regData,
                          int32_t regDataMask, int32_t regAddress, int32_t regAddressMask);
  ~TARMHardBreakpointPoint() override;

  std::unique_ptr<THardBreakpoint_Impl> Impl_HardBreakpoint;
  int32_t FWatchPointRegister_CTRL;
  int32_t FWatchPointRegister_CTRLMASK;
  int32_t FWatchPointRegister_DATA;
  int32_t FWatchPointRegister_DATAMASK;
  int32_t FWatchPointRegister_ADDRESS;
  int32_t FWatchPointRegister_ADDRESSMASK;
  IARMEmbeddedICE FArmBaseDriver;
  THardBreakpointValues FValues;
};

// ---- Debug manager

class TDeviceDebugManager final : public TAbstractDeviceDebugManager {
public:
  explicit TDeviceDebugManager(IBreakpointDriver& driver);

  TVK_DEVICE_DEBUG_MANAGER_OPERATIONS(TVK_BREAKPOINT_OVERRIDE)

private:
  // The operations as the manager itself uses them: failures raise.
  bool ChangeBreakpointMode(int32_t mode);
  // The first free hardware breakpoint, or the first that can stop the core
  // at StopAt when one is given.
  IHardBreakpoint NewHardBreakpoint(std::optional<int64_t> stopAt = std::nullopt);
  ISoftBreakpoint NewSoftBreakpoint();
  // Takes back a unit lent by NewHardBreakpoint that was never set, without calls to it.
  void GiveBackUnset(const IHardBreakpoint& lent);
  bool SupportsSoftBreakpoints(int32_t memorySpace, int64_t address);
  ISoftBreakpoint BreakpointByAddress(int64_t address) const;
  int32_t HardBreakpointCount() const;
  // Moves the system breakpoint, when one is reserved, to the end of the free list.
  void ReturnSystemBreakpoint();
  // Reserves the first free breakpoint as the system breakpoint; false when none is free.
  bool ReserveSystemBreakpoint();
  // Whether Breakpoint is already held anywhere (free, lent or reserved).
  bool Holds(IDispatch* breakpoint) const;
  // Whether Breakpoint is handed out: a software one made, or a hardware one lent.
  bool HandedOut(IDispatch* breakpoint) const;
  // What a request answers after its calls to the breakpoint went out: one
  // released from inside them is free again, and is not answered as lent.
  template <class R>
  R StillHandedOut(const R& breakpoint) const {
    return breakpoint && HandedOut(breakpoint.ToPointer()) ? breakpoint : R();
  }
  // Runs Each on the lists that Walks names (bits of FWalksUnderWay: the lent
  // hardware breakpoints, then the software ones), each list also after the
  // other failed. A list that a walk of the same kind is walking already
  // (asked again from inside a breakpoint's own Enable or Disable) is left
  // to that walk: it runs once.
  template <class Each>
  void WalkOnce(uint8_t walks, Each&& each);

  IBreakpointDriver& FTovikDriver;                         // plain reference: the owning driver
  std::vector<IHardBreakpoint> FAvailableHardBreakpoints;  // free, in the order of registration
  std::vector<IHardBreakpoint> FUserHardBreakpoints;       // lent, in the order of lending
  IHardBreakpoint FSoftSystemBreakpoint;                   // reserved; empty when none is
  std::vector<ISoftBreakpoint> FSoftBreakpoints;           // handed out, in the order of creation
  std::vector<IDispatch*> FReleasing;                      // those whose release is under way
  // Shared by the software breakpoints handed out, which may outlive the manager.
  std::shared_ptr<TSoftBreakpointPlantings> FSoftPlantings = std::make_shared<TSoftBreakpointPlantings>();
  bool FSoftBreakpointsRequireHard = false;
  uint8_t FCurrentBreakpointMode = eBreakpointMode_ANY;
  uint8_t FCurrentDebuggerMode = eDebuggerMode_AUTO;
  uint8_t FWalksUnderWay = 0;  // the enables and disables of a list under way
};

#undef TVK_BREAKPOINT_OPERATION

// The processor level's factory of its debug manager.
IDeviceDebugManager CreateDeviceDebugManager(IBreakpointDriver& driver);

}  // namespace tvk
