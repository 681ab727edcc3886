#pragma once
// The J-Link probe binding: when the host's JTAG chain runs through a J-Link
// probe, the Cortex-M3 level hands memory, register, run-control and
// breakpoint work to the probe library instead of shifting scans itself.
//
//   TJlink                   the library handle and its 57 entry points, each
//                            behind a guarded call
//   TARMJlink                the ARM operations the core calls, and the test
//                            whether the J-Link path is active
//   TARMJlinkHardBreakpoint  a hardware breakpoint the probe sets
#include "ORV.SCH.AbstractClasses.h"
#include "Tovik.ARM.CortexM3.h"
#include "Tovik.ForeignModule.h"
#include "Tovik.JlinkLibrary.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace tvk {

// Statuses of a guarded call: it took place (0), the entry point is not bound
// (nothing was called), or the call raised a fault inside the library.
inline constexpr uint32_t kJlinkCallDone = 0;
inline constexpr uint32_t kJlinkCallMissing = 224;
inline constexpr uint32_t kJlinkCallRaised = 225;

inline constexpr std::wstring_view kJlinkLibraryName = L"JLINKARM.dll";
inline constexpr std::wstring_view kJlinkPortService = L"JlinkPort";
// A target counts as powered above this supply.
inline constexpr uint16_t kJlinkMinTargetMillivolts = 500;
// The most breakpoint units registered, whatever the probe claims: the count
// sizes an allocation.
inline constexpr int32_t kJlinkMaxBreakpointUnits = 64;
// The probe's breakpoint handle of a hardware breakpoint that is not set.
inline constexpr int32_t kJlinkNoBreakpoint = -1;

// The library a breakpoint handle came from: the handle names a breakpoint in
// that library alone. Held loaded while a handle of it is kept, so that a
// library bound at the same address later is that very one.
using TJlinkLibraryHold = std::shared_ptr<const TForeignLibrary>;

struct TJlinkFunction {
  const char* Name = nullptr;  // the entry point's name
  void* Func = nullptr;        // its address; null when not bound
};

// A device of the probe's JTAG chain.
struct TJlinkDeviceInfo {
  const char* sName = nullptr;  // the library's text
  uint32_t IRLen = 0;           // instruction register length
  uint32_t IRPrint = 0;         // not filled here
  uint32_t Id = 0;              // JTAG identification code
};

// The signature traits of an entry point's pointer type.
template <class Fn>
struct TJlinkSignature;
template <class R, class... P>
struct TJlinkSignature<R(TVK_JLINK_CALL*)(P...)> {
  using Result = R;
  static constexpr std::size_t Arity = sizeof...(P);
};

// The entry point type of each index.
template <std::size_t Entry>
struct TJlinkEntryType;
#define TVK_JLINK_ENTRY_TYPE(Index, Name, Result, Params) \
  template <>                                             \
  struct TJlinkEntryType<Index> {                         \
    using Type = jlink::Name##_Fn;                        \
  };
TVK_JLINK_ENTRY_POINTS(TVK_JLINK_ENTRY_TYPE)
#undef TVK_JLINK_ENTRY_TYPE

// The library handle and its entry points. Served, but its interfaces count
// no references: adding or releasing one does nothing and answers -1; the
// binding's owners hold it.
class TJlink final : public TAbstractJlinkDriver {
public:
  ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(-1); }
  ULONG STDMETHODCALLTYPE Release() override { return ULONG(-1); }

  // A binding on the handle of the library that the host's J-Link driver
  // loaded; that library is the host's and is never freed here.
  static std::shared_ptr<TJlink> CreateJlinkDriver(HMODULE handle);
  // A binding on the library loaded from the host's System folder, freed
  // with the binding; null when it does not load.
  static std::shared_ptr<TJlink> OpenJlinkDriver();
  ~TJlink() override;

  // Takes Handle (a host's) and binds every entry point again; a library the
  // binding loaded itself is freed first.
  void Rebind(HMODULE handle);
  // Lets the library go, with every entry point: the host's driver that lent
  // it is gone, and the host may free the library with it. Until a rebind
  // nothing is called.
  void Unbind();
  // Whether a library is bound (a handle that names no library binds no
  // entry point, but is bound all the same).
  bool Bound() const { return FBound; }
  HMODULE Handle() const { return FJlinkHandle.Get(); }
  // A hold on the library bound now, shared by every handle kept of it; null
  // when it cannot be held (no handle is then asked of it).
  TJlinkLibraryHold HoldLibrary();
  // Whether Library (a hold) is the library bound now.
  bool Binds(const TJlinkLibraryHold& library) const { return library && *library && library->Get() == Handle(); }
  // A breakpoint of Library that is no longer wanted while another library
  // is bound: given back when Library is bound again.
  void Owe(int32_t handle, TJlinkLibraryHold library);
  // Clears the owed breakpoints of the library bound now; one it does not
  // clear stays owed.
  void GiveBackOwed();
  bool OwnsLibrary() const { return FJlinkHandle.Owned(); }
  const std::vector<TJlinkFunction>& FunctionList() const { return FFunctionList; }

  // ---- Guarded calls: one operation per entry point, named after it. Each
  // takes the entry point's arguments and then, when it answers something, a
  // reference that receives the answer (0 unless the call took place), and
  // returns kJlinkCallDone, kJlinkCallMissing or kJlinkCallRaised.
#define TVK_JLINK_GUARDED_OPERATION(Index, Name, Result, Params) \
  template <class... A>                                           \
  uint32_t Name(A&&... args) {                                    \
    return Call<Index>(std::forward<A>(args)...);                 \
  }
  TVK_JLINK_ENTRY_POINTS(TVK_JLINK_GUARDED_OPERATION)
#undef TVK_JLINK_GUARDED_OPERATION

  // Opens the probe when needed; true while it sees a powered target.
  bool Initialize();
  bool Initialized() const { return FInitialized; }
  // The devices of the probe's chain (nothing in the module calls it); a status.
  uint32_t CreateDeviceInfoList();
  int32_t GetDeviceCount() const { return FDeviceCount; }
  // An empty record outside 0 .. GetDeviceCount() - 1.
  TJlinkDeviceInfo GetDeviceInfo(int32_t index) const;
  void Close();

  // Served: the library handle as the host carries it.
  HRESULT GetJlinkHandle(uint32_t& Result) override;

private:
  explicit TJlink(TForeignLibrary library);
  void ImportJlinkFunctions();

  // Entry points that are bound but never called: their calls answer missing.
  static constexpr bool NeverCalled(std::size_t entry) {
    return entry == jlink::eJLINKARM_IsConnected || entry == jlink::eJLINKARM_ResetNoHalt;
  }

  template <std::size_t Entry, class... A>
  uint32_t Call(A&&... args);

  TForeignLibrary FJlinkHandle;                // the library; freed only when loaded here
  bool FBound = true;                          // not let go by Unbind since
  std::vector<TJlinkFunction> FFunctionList;   // the 57 entry points in table order
  int32_t FDeviceCount = 0;                    // devices found on the probe's chain
  std::vector<TJlinkDeviceInfo> FDeviceInfoList;
  bool FInitialized = false;                   // open, with a powered target
  std::weak_ptr<const TForeignLibrary> FHeld;  // the hold handles of the library bound now share
  struct TOwed {
    int32_t Handle;
    TJlinkLibraryHold Library;
  };
  std::vector<TOwed> FOwed;                    // breakpoints to give back to a library not bound now
};

template <std::size_t Entry, class... A>
uint32_t TJlink::Call(A&&... args) {
  using Fn = typename TJlinkEntryType<Entry>::Type;
  using Signature = TJlinkSignature<Fn>;
  using R = typename Signature::Result;
  constexpr std::size_t N = Signature::Arity;
  auto all = std::forward_as_tuple(args...);
  // The answer reads as 0 until the library delivered one.
  if constexpr (!std::is_void_v<R>) {
    static_assert(sizeof...(A) == N + 1, "the arguments, then a reference for the answer");
    static_assert(std::is_same_v<std::tuple_element_t<N, decltype(all)>, R&>, "the answer's reference type");
    std::get<N>(all) = R{};
  } else {
    static_assert(sizeof...(A) == N, "the entry point's arguments");
  }
  if (NeverCalled(Entry) || Entry >= FFunctionList.size() || !FFunctionList[Entry].Func) return kJlinkCallMissing;
  const Fn fn = reinterpret_cast<Fn>(FFunctionList[Entry].Func);
  const auto invoke = [&]<std::size_t... K>(std::index_sequence<K...>) { return fn(std::get<K>(all)...); };
  if constexpr (std::is_void_v<R>) {
    return CallForeign([&] { invoke(std::make_index_sequence<N>{}); }) ? kJlinkCallDone : kJlinkCallRaised;
  } else {
    R answer{};
    if (!CallForeign([&] { answer = invoke(std::make_index_sequence<N>{}); })) return kJlinkCallRaised;
    std::get<N>(all) = answer;
    return kJlinkCallDone;
  }
}

// Which register numbering a register access uses.
enum class TJlinkRegisterMap { V7M, ARM };

// The probe register index of a driver register number (numbers the map does
// not name pass unchanged).
int32_t JlinkRegisterIndex(TJlinkRegisterMap map, int32_t number);

// The key of an address in the list of probe breakpoints: "0x" and 8
// upper-case hexadecimal digits of its low 32 bits, bit 0 cleared.
WideString JlinkBreakpointKey(int64_t address);

// The ARM operations on the probe. Every Cortex-M3 driver owns one from
// construction on; it gets its binding the first time a J-Link port of its
// channel is found. Served, counting no references. The statuses of the
// guarded calls are not looked at unless said: what did not take place reads
// as 0 and the operation answers success.
class TARMJlink final : public TAbstractJlinkDriver, public ICortexM3Jlink {
public:
  TARMJlink();
  ~TARMJlink() override;
  ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(-1); }
  ULONG STDMETHODCALLTYPE Release() override { return ULONG(-1); }

  // ---- ICortexM3Jlink
  // Walks the host's ports: stops at the first J-Link port whose channel is
  // not Channel (an empty Channel compares nothing); each J-Link port of the
  // channel lends its driver's library handle, bound on first sight and
  // bound again when it changes. When the channel's J-Link ports offer no
  // driver, the bound library is let go: the path is the channel's then, as
  // for a driver that never had a binding.
  HRESULT ARM_IsOpen(const IJTagChannel& channel, bool& isOpen) override;
  // Registers the probe's breakpoint units with Manager once (at most
  // kJlinkMaxBreakpointUnits, none for a negative count).
  HRESULT ARM_Initialize(const IDeviceDebugManager& manager, bool& initialized) override;
  // S_FALSE when the request did not reach the library (no binding, an entry
  // point missing or faulting); a step also when the library answered that
  // it made none, a halt status when the library gave none; a halt status, a
  // run and a reset also when no target answered behind the probe (the
  // core's DHCSR could not be read through it).
  HRESULT ARM_Halt() override;
  HRESULT ARM_Continue() override;
  HRESULT ARM_SingleStep() override;
  HRESULT ARM_Reset() override;
  HRESULT ARM_ResetRegisters() override;
  HRESULT ARM_IsHalted(bool& halted) override;
  // S_FALSE (a read value 0) when the register was not moved: the core is
  // not halted (asked first), the library answered an error, or the call
  // did not take place.
  HRESULT ARM_ReadRegister(int32_t number, uint32_t& value) override;
  HRESULT ARM_WriteRegister(int32_t number, uint32_t value) override;
  // S_FALSE (a read value 0, read cells zeros) when the library did not move
  // the data: no binding, the call did not take place, or the library
  // answered an error.
  HRESULT ARM_ReadByte(int64_t address, uint32_t& value) override;
  HRESULT ARM_ReadHalfWord(int64_t address, uint32_t& value) override;
  HRESULT ARM_ReadWord(int64_t address, uint32_t& value) override;
  HRESULT ARM_WriteByte(int64_t address, uint32_t value) override;
  HRESULT ARM_WriteHalfWord(int64_t address, uint32_t value) override;
  HRESULT ARM_WriteWord(int64_t address, uint32_t value) override;
  HRESULT ARM_ReadBytes(uint32_t* cells, int32_t index, int64_t address, int32_t count) override;
  HRESULT ARM_ReadWords(uint32_t* cells, int32_t index, int64_t address, int32_t count) override;
  HRESULT ARM_WriteBytes(uint32_t* cells, int32_t index, int64_t address, int32_t count) override;
  HRESULT ARM_WriteWords(uint32_t* cells, int32_t index, int64_t address, int32_t count) override;
  // The probe's handle is the soft breakpoint's replaced value. A handle of 0
  // (the probe set none) is listed nowhere: there is nothing to clear. An
  // address that is already listed first gives its old probe breakpoint
  // back, so no unit leaks.
  HRESULT ARM_AddBreakpoint(int64_t address, uint32_t& handle) override;
  // True when the probe cleared the listed breakpoint; a clear that did not
  // take place (missing or faulting entry point) or that the library refused
  // answers false and keeps it listed.
  HRESULT ARM_RemoveBreakpoint(int64_t address, bool& removed) override;

  // ---- Operations nothing in the driver calls
  // A binding of its own, loaded from the host's System folder and opened.
  HRESULT ARM_Open();
  // Closes the probe and lets the binding go.
  HRESULT ARM_Close();
  HRESULT ARM_SaveSate();
  HRESULT ARM_SetResetType(int32_t type);
  // Register access in the numbering of the given map.
  HRESULT ARM_ReadRegister(TJlinkRegisterMap map, int32_t number, uint32_t& value);
  HRESULT ARM_WriteRegister(TJlinkRegisterMap map, int32_t number, uint32_t value);
  HRESULT ARM_AddBreakpointEx(int64_t address, bool thumb, uint32_t& handle);

  // Served: this object has no handle of its own.
  HRESULT GetJlinkHandle(uint32_t& Result) override;

  const std::shared_ptr<TJlink>& Binding() const { return FJlink; }
  bool Initialized() const { return FInitialized; }
  // The probe breakpoints set as soft breakpoints in the library bound now, by key.
  const std::map<WideString, int32_t>& BreakpointList() const;
  // Whether a breakpoint of the list lies in the code region, where the
  // probe sets it with one of the core's comparators.
  bool HoldsCodeRegionBreakpoint() const;

private:
  // Runs Body on the binding when there is one (nothing takes place without).
  template <class F>
  HRESULT OnBinding(F&& body);
  // OnBinding for a request or a transfer; Body answers whether it was done.
  template <class F>
  HRESULT OnBindingDone(F&& body);
  HRESULT AddBreakpointInMode(int64_t address, uint32_t mode, uint32_t& handle);

  // The soft breakpoints one library set: their handles are its own.
  struct TLibraryBreakpoints {
    TJlinkLibraryHold Library;
    std::map<WideString, int32_t> Handles;  // key -> the probe's breakpoint handle
  };
  // The index of the bound library's list; the list count when it has none.
  std::size_t BoundList() const;
  void DropEmptyLists();

  std::shared_ptr<TJlink> FJlink;       // the binding in use; shared with the probe's hard breakpoints
  bool FInitialized = false;            // the breakpoint units have been registered
  int32_t FUnitsLent = 0;               // of them, those the manager took so far
  // Soft breakpoints, by the library that set them. A library the host's
  // J-Link driver left keeps its list: when the host comes back to it, they
  // are its breakpoints still.
  std::vector<TLibraryBreakpoints> FBPList;
};

// A hardware breakpoint set through the probe; the address, masks, data and
// control are kept for the host, the probe is given only the address. It
// holds at most one probe breakpoint: Enable gives the one it set before back
// first, and a handle whose clear did not take place is kept for the next
// Disable, Reset or Enable.
class TARMJlinkHardBreakpoint final : public THeldBreakpoint<TAbstractHardBreakpoint> {
public:
  // Created reset (not set).
  explicit TARMJlinkHardBreakpoint(std::shared_ptr<TJlink> jlink);

  TVK_SOFT_BREAKPOINT_OPERATIONS(TVK_BREAKPOINT_OVERRIDE)
  TVK_HARD_BREAKPOINT_OPERATIONS(TVK_BREAKPOINT_OVERRIDE)

  int32_t Id() const { return FId; }
  // A handle of a library not bound now still stops the core.
  bool STDMETHODCALLTYPE Held() override { return FId > 0; }
  bool STDMETHODCALLTYPE StopsAt(int64_t address) override { return fpb::InCodeRegion(address); }

private:
  // FId is a handle of the library bound now: one of another library is
  // never passed to this one.
  bool HandleOfBoundLibrary() const { return FId > 0 && FJlink && FJlink->Binds(FIdLibrary); }
  // Lets a handle of a library not bound now go to the binding, which gives
  // it back when that library is bound again.
  void OweHandleOfAnotherLibrary();

  std::shared_ptr<TJlink> FJlink;  // the binding that sets it
  int32_t FId = kJlinkNoBreakpoint;
  TJlinkLibraryHold FIdLibrary;    // the library that gave FId out
  THardBreakpointValues FValues;
};

}  // namespace tvk
