#include "Tovik.ARM.Jlink.h"

#include "Extension.Util.h"
#include "ZUL.HostModules.h"
#include "ZUL.Util.h"

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <span>

namespace tvk {

using jlink::kBreakpointHardware;

// ---- TJlink

TJlink::TJlink(TForeignLibrary library) : FJlinkHandle(std::move(library)) { ImportJlinkFunctions(); }

// The entry points go before the handle: a library loaded here is freed last.
TJlink::~TJlink() = default;

std::shared_ptr<TJlink> TJlink::CreateJlinkDriver(HMODULE handle) {
  return std::shared_ptr<TJlink>(new TJlink(TForeignLibrary::Borrow(handle)));
}

std::shared_ptr<TJlink> TJlink::OpenJlinkDriver() {
  TForeignLibrary library = TForeignLibrary::Load(GetSystemFolder() + WideString(kJlinkLibraryName));
  if (!library) return nullptr;
  return std::shared_ptr<TJlink>(new TJlink(std::move(library)));
}

void TJlink::Rebind(HMODULE handle) {
  // The entry points go first: none may outlive a library freed here.
  FFunctionList.clear();
  FJlinkHandle = TForeignLibrary::Borrow(handle);
  FBound = true;
  ImportJlinkFunctions();
}

void TJlink::Unbind() {
  FFunctionList.clear();
  FJlinkHandle.Reset();
  FBound = false;
}

TJlinkLibraryHold TJlink::HoldLibrary() {
  if (TJlinkLibraryHold held = FHeld.lock(); Binds(held)) return held;
  TForeignLibrary library = TForeignLibrary::Hold(Handle());
  if (!library) return nullptr;
  auto held = std::make_shared<const TForeignLibrary>(std::move(library));
  FHeld = held;
  return held;
}

void TJlink::Owe(int32_t handle, TJlinkLibraryHold library) {
  if (handle > 0 && library) FOwed.push_back({handle, std::move(library)});
}

void TJlink::GiveBackOwed() {
  // Each clear is a call into the library: what is owed is looked at afresh
  // after it.
  for (std::size_t index = 0; index < FOwed.size();) {
    if (!Binds(FOwed[index].Library)) {
      ++index;
      continue;
    }
    int32_t answer = 0;
    if (JLINKARM_ClrBPEx(FOwed[index].Handle, answer) == kJlinkCallDone && answer == 0)
      FOwed.erase(FOwed.begin() + std::ptrdiff_t(index));
    else
      ++index;
  }
}

void TJlink::ImportJlinkFunctions() {
  FFunctionList.clear();
  for (const char* name : jlink::kEntryPointNames) FFunctionList.push_back({name, nullptr});
  try {
    for (TJlinkFunction& function : FFunctionList) function.Func = FJlinkHandle.Export(function.Name);
  } catch (...) {
    // The binding ends at the entry point that failed; the rest stay unbound.
  }
}

bool TJlink::Initialize() {
  try {
    if (FInitialized) {
      jlink::TJlinkHWStatus status{};
      int32_t answer = 0;
      if (JLINKARM_GetHWStatus(&status, answer) == kJlinkCallDone)
        FInitialized = status.TargetMillivolts > kJlinkMinTargetMillivolts;
      return FInitialized;
    }
    jlink::TJlinkEmuInfo probe{};
    int32_t probes = 0;
    uint8_t open = 0;
    if (JLINKARM_EMU_GetList(jlink::kHostInterfaceUsb, &probe, int32_t(1), probes) != kJlinkCallDone ||
        JLINKARM_IsOpen(open) != kJlinkCallDone)
      return false;
    if (open) JLINKARM_Close();
    int32_t initRegs = 0;
    if (probes <= 0 || JLINKARM_SetInitRegsOnReset(int32_t(1), initRegs) != kJlinkCallDone) return false;
    const char* openError = nullptr;
    if (JLINKARM_Open(openError) != kJlinkCallDone) return false;
    jlink::TJlinkHWStatus status{};
    int32_t answer = 0;
    JLINKARM_GetHWStatus(&status, answer);
    FInitialized = status.TargetMillivolts > kJlinkMinTargetMillivolts;
    if (JLINKARM_SetSpeed(uint32_t(0)) != kJlinkCallDone || !FInitialized) {
      // A closed connection is no initialised probe.
      JLINKARM_Close();
      FInitialized = false;
    }
    return FInitialized;
  } catch (...) {
    return false;
  }
}

uint32_t TJlink::CreateDeviceInfoList() {
  FDeviceInfoList.clear();
  FDeviceCount = 0;
  try {
    if (!Initialize()) return kJlinkCallMissing;
    uint32_t id = 0;
    if (const uint32_t status = JLINKARM_GetId(id); status != kJlinkCallDone) return status;
    jlink::TJlinkIdData data{};
    if (const uint32_t status = JLINKARM_GetIdData(&data); status != kJlinkCallDone) return status;
    for (uint32_t position = 0; position < data.DeviceCount; ++position) {
      uint32_t deviceId = 0;
      JLINKARM_JTAG_GetDeviceId(position, deviceId);
      if (deviceId == 0) continue;
      jlink::TJlinkJtagDeviceInfo info{};
      int32_t found = -1;
      JLINKARM_JTAG_GetDeviceInfo(position, &info, found);
      if (found >= 0) FDeviceInfoList.push_back({info.Name, info.IRLen, 0, deviceId});
    }
    if (data.DeviceCount == 0 || FDeviceInfoList.empty()) {
      // No JTAG chain to scan: ask for the core over the serial wire.
      int32_t selected = 0;
      uint32_t core = 0;
      if (JLINKARM_TIF_Select(jlink::kInterfaceSwd, selected) == kJlinkCallDone &&
          JLINKARM_CORE_GetFound(core) == kJlinkCallDone &&
          (core == jlink::kCoreCortexM0 || core == jlink::kCoreCortexM3)) {
        const uint32_t idcode = core == jlink::kCoreCortexM0 ? jlink::kIdcodeCortexM0 : jlink::kIdcodeCortexM3;
        FDeviceInfoList.push_back({nullptr, 0, 0, idcode});
        JLINKARM_SetSpeed(uint32_t(0));
      } else {
        FInitialized = false;
      }
    }
    FDeviceCount = int32_t(FDeviceInfoList.size());
    return kJlinkCallDone;
  } catch (...) {
    FDeviceInfoList.clear();
    FDeviceCount = 0;
    return kJlinkCallRaised;
  }
}

TJlinkDeviceInfo TJlink::GetDeviceInfo(int32_t index) const {
  return index >= 0 && index < int32_t(FDeviceInfoList.size()) ? FDeviceInfoList[std::size_t(index)]
                                                                : TJlinkDeviceInfo{};
}

void TJlink::Close() {
  JLINKARM_Close();
  FInitialized = false;
}

HRESULT TJlink::GetJlinkHandle(uint32_t& Result) {
  Result = ModuleHandleToHost(FJlinkHandle.Get());
  return S_OK;
}

// ---- Register maps and breakpoint keys

namespace {

struct TRegisterIndex {
  int32_t Number;
  int32_t ProbeIndex;
};

// Driver register number -> probe register index; numbers not listed pass unchanged.
constexpr TRegisterIndex kV7MRegisterMap[] = {
    {17, 21}, {18, 22}, {19, 23}, {20, 20}, {21, 27}, {22, 26}, {23, 25}, {24, 24}, {25, 17}, {26, 18},
};

// The banked numbering of the ARM levels.
constexpr TRegisterIndex kARMRegisterMap[] = {
    {8, 10},  {20, 10}, {9, 11},  {21, 11}, {10, 12}, {22, 12}, {11, 13}, {23, 13}, {12, 14}, {24, 14},
    {13, 15}, {25, 15}, {14, 16}, {26, 16}, {15, 9},  {19, 9},  {16, 8},  {17, 25}, {29, 25}, {27, 26},
    {28, 27}, {30, 29}, {31, 30}, {32, 28}, {33, 35}, {34, 36}, {35, 34}, {36, 32}, {37, 33}, {38, 31},
    {39, 18}, {40, 19}, {41, 20}, {42, 21}, {43, 22}, {44, 23}, {45, 24}, {46, 17},
};

}  // namespace

int32_t JlinkRegisterIndex(TJlinkRegisterMap map, int32_t number) {
  const auto rows = map == TJlinkRegisterMap::V7M ? std::span<const TRegisterIndex>(kV7MRegisterMap)
                                                  : std::span<const TRegisterIndex>(kARMRegisterMap);
  const auto row = std::find_if(rows.begin(), rows.end(), [&](const TRegisterIndex& r) { return r.Number == number; });
  return row != rows.end() ? row->ProbeIndex : number;
}

// The library sees the low 32 bits, and the Thumb bit names no other
// instruction: both names of one instruction are one key.
WideString JlinkBreakpointKey(int64_t address) { return FormatHex0x(uint32_t(address) & ~1u, 8); }

// ---- TARMJlink

TARMJlink::TARMJlink() = default;
TARMJlink::~TARMJlink() = default;

template <class F>
HRESULT TARMJlink::OnBinding(F&& body) {
  return Guard([&] {
    if (FJlink) body(*FJlink);
  });
}

HRESULT TARMJlink::ARM_IsOpen(const IJTagChannel& channel, bool& isOpen) {
  isOpen = false;
  // A device on no chain has no probe of its own: another chain's is not its.
  if (!channel) return S_OK;
  return Guard([&] {
    // Asked before every operation: the name is made once.
    static const Bstr kService(kJlinkPortService);
    const int32_t ports = GetHostJTagPortCount();
    bool ofChannel = false;  // a J-Link port of the channel was found
    bool lent = false;       // and one of them lent its driver's library
    for (int32_t index = 0; index < ports; ++index) {
      const IJtagPort port = GetHostJTagPort(index);
      ComRef<IUnknown> service;
      if (!GetSupportedService(port.ToPointer(), kService, service)) continue;
      const IJlinkPort jlinkPort = IJlinkPort::FromInterface(service.Get());
      // The first J-Link port of another chain ends the search.
      if (jlinkPort.GetJTagChannel().ToPointer() != channel.ToPointer()) break;
      ofChannel = true;
      if (const IJlinkDriver driver = jlinkPort.GetJlinkDriver()) {
        lent = true;
        const HMODULE handle = ModuleHandleFromHost(driver.GetJlinkHandle());
        if (!FJlink) {
          FJlink = TJlink::CreateJlinkDriver(handle);
        } else if (!FJlink->Bound() || FJlink->Handle() != handle) {
          // The breakpoints listed stay their libraries': a library the host
          // comes back to still holds its own, and gets back those the user
          // let go of meanwhile.
          FJlink->Rebind(handle);
          FJlink->GiveBackOwed();
        }
      }
    }
    // The channel's port no longer offers a driver, and the host may free
    // the library with it: the binding lets it go and the channel is used,
    // as by a driver that never had a binding. Breakpoints listed keep their
    // libraries held.
    if (ofChannel && !lent && FJlink && FJlink->Bound()) FJlink->Unbind();
    isOpen = ofChannel && FJlink != nullptr && FJlink->Bound();
  });
}

HRESULT TARMJlink::ARM_Initialize(const IDeviceDebugManager& manager, bool& initialized) {
  initialized = false;
  return Guard([&] {
    if (!FInitialized) {
      int32_t units = 0;
      // A set-up that failed partway goes on from the units it lent: the
      // manager's count then holds them, and none is lent twice.
      if ((FUnitsLent > 0 || manager.GetHardBreakpointCount() == 0) && FJlink) {
        const uint32_t call = FJlink->JLINKARM_GetNumBPUnits(kBreakpointHardware, units);
        // A count the library did not give (the call raised, or it answered
        // an error) is asked again at the next set-up, or the probe's units
        // would be lost for good. A library without the entry point has none.
        if (call == kJlinkCallRaised || (call == kJlinkCallDone && units < 0)) return;
        if (call == kJlinkCallDone) {
          manager.SetSoftbreakpointsRequireHardware(false);
          for (int32_t count = std::min(units, kJlinkMaxBreakpointUnits); FUnitsLent < count; ++FUnitsLent)
            manager.AddHardBreakPoint(IHardBreakpoint(New<TARMJlinkHardBreakpoint>(FJlink)));
        }
      }
      FInitialized = true;  // only once every unit is lent
    }
    initialized = true;
  });
}

HRESULT TARMJlink::ARM_Open() {
  return Guard([&] {
    FJlink = TJlink::OpenJlinkDriver();
    if (FJlink) FJlink->Initialize();
  });
}

HRESULT TARMJlink::ARM_Close() {
  return Guard([&] {
    if (FJlink) FJlink->Close();
    FJlink.reset();
  });
}

HRESULT TARMJlink::ARM_SaveSate() { return S_OK; }

namespace {

// The core's DHCSR read through the probe: whether a target answered behind
// it. The library's run-control answers cannot tell: with no target (the
// board unplugged or powered off) a halt status reads "running", and a run
// or reset request answers nothing.
bool ReadDhcsr(TJlink& jlink, uint32_t& dhcsr) {
  uint32_t word = 0;
  uint8_t status = 1;
  int32_t answer = -1;
  const bool read = jlink.JLINKARM_ReadMemU32(cortexm3::DHCSR, uint32_t(1), &word, &status, answer) == kJlinkCallDone &&
                    answer >= 0 && status == 0;
  dhcsr = read ? word : 0;
  return read;
}

bool TargetAnswers(TJlink& jlink) {
  uint32_t dhcsr = 0;
  return ReadDhcsr(jlink, dhcsr);
}

}  // namespace

// A request or transfer the library did not do (no binding, an entry point
// missing or faulting, an error answered) answers S_FALSE.
template <class F>
HRESULT TARMJlink::OnBindingDone(F&& body) {
  bool done = false;
  const HRESULT hr = OnBinding([&](TJlink& jlink) { done = body(jlink); });
  return FAILED(hr) || done ? hr : S_FALSE;
}

HRESULT TARMJlink::ARM_SingleStep() {
  return OnBindingDone([](TJlink& jlink) {
    // The library answers 0 for a step it made; a running core takes none.
    uint8_t answer = 1;
    return jlink.JLINKARM_Step(answer) == kJlinkCallDone && answer == 0;
  });
}

HRESULT TARMJlink::ARM_Reset() {
  return OnBindingDone([](TJlink& jlink) {
    // A reset with no target behind the probe resets nothing. The target is
    // asked first: a reset answered as failed has reset nothing either.
    if (!TargetAnswers(jlink)) return false;
    jlink.JLINKARM_ResetPullsRESET(uint32_t(1));
    return jlink.JLINKARM_Reset() == kJlinkCallDone;
  });
}

HRESULT TARMJlink::ARM_SetResetType(int32_t type) {
  return OnBinding([&](TJlink& jlink) { jlink.JLINKARM_SetResetType(type); });
}

HRESULT TARMJlink::ARM_ResetRegisters() {
  return Guard([&] {
    // Each step must be done: a vector the probe did not read is no start address.
    constexpr const wchar_t* kNotSet = L"The probe did not set the start registers";
    uint32_t reset = 0, stack = 0;
    CheckProbeDone(ARM_ReadWord(cortexm3::VECTOR_RESET, reset), kNotSet);
    CheckProbeDone(ARM_WriteRegister(cortexm3::REG_PC, reset & ~1u), kNotSet);
    CheckProbeDone(ARM_ReadWord(cortexm3::VECTOR_INITIAL_SP, stack), kNotSet);
    CheckProbeDone(ARM_WriteRegister(cortexm3::REG_SP, stack & ~3u), kNotSet);
  });
}

HRESULT TARMJlink::ARM_Halt() {
  return OnBindingDone([](TJlink& jlink) {
    // The library answers 0 for a core it halted; a halt it refused (no
    // target, the probe busy) left the core running.
    uint8_t answer = 1;
    return jlink.JLINKARM_Halt(answer) == kJlinkCallDone && answer == 0;
  });
}

HRESULT TARMJlink::ARM_Continue() {
  return OnBindingDone([](TJlink& jlink) {
    // With no target behind the probe nothing runs. The target is asked
    // first: a run request answered as failed has started nothing either.
    return TargetAnswers(jlink) &&
           jlink.JLINKARM_GoEx(jlink::kGoMaxEmulatedInstructions, jlink::kGoFlags) == kJlinkCallDone;
  });
}

HRESULT TARMJlink::ARM_IsHalted(bool& halted) {
  halted = false;
  // A status the library did not give is no "running", nor is its "not
  // halted" when no target answers behind the probe: the core's own status
  // says which (it may have halted since).
  return OnBindingDone([&](TJlink& jlink) {
    uint8_t answer = 0;
    if (jlink.JLINKARM_IsHalted(answer) != kJlinkCallDone) return false;
    if (answer != 0) {
      halted = true;
      return true;
    }
    uint32_t dhcsr = 0;
    if (!ReadDhcsr(jlink, dhcsr)) return false;
    halted = (dhcsr & cortexm3::S_HALT) != 0;
    return true;
  });
}

HRESULT TARMJlink::ARM_ReadRegister(int32_t number, uint32_t& value) {
  return ARM_ReadRegister(TJlinkRegisterMap::V7M, number, value);
}

HRESULT TARMJlink::ARM_WriteRegister(int32_t number, uint32_t value) {
  return ARM_WriteRegister(TJlinkRegisterMap::V7M, number, value);
}

HRESULT TARMJlink::ARM_ReadRegister(TJlinkRegisterMap map, int32_t number, uint32_t& value) {
  value = 0;
  bool read = false;
  const HRESULT hr = OnBinding([&](TJlink& jlink) {
    // The library answers a running core's register with a value all the
    // same: only a halted core's is read.
    uint8_t halted = 0;
    if (jlink.JLINKARM_IsHalted(halted) != kJlinkCallDone || !halted) return;
    read = jlink.JLINKARM_ReadReg(uint32_t(JlinkRegisterIndex(map, number)), value) == kJlinkCallDone;
    if (!read) value = 0;
  });
  return FAILED(hr) || read ? hr : S_FALSE;
}

HRESULT TARMJlink::ARM_WriteRegister(TJlinkRegisterMap map, int32_t number, uint32_t value) {
  bool written = false;
  const HRESULT hr = OnBinding([&](TJlink& jlink) {
    uint8_t answer = 1;
    written = jlink.JLINKARM_WriteReg(uint32_t(JlinkRegisterIndex(map, number)), value, answer) == kJlinkCallDone &&
              answer == 0;
  });
  return FAILED(hr) || written ? hr : S_FALSE;
}

namespace {

// One item at Address through a ReadMemU8/U16/U32 entry point: read only
// when the call took place and the library reports the item read (a
// negative answer or a status other than 0 is a transfer that failed); 0
// otherwise.
template <class T, class Read>
bool ReadItem(Read read, int64_t address, uint32_t& value) {
  T data = 0;
  uint8_t status = 1;
  int32_t answer = -1;
  const bool done =
      read(uint32_t(address), uint32_t(1), &data, &status, answer) == kJlinkCallDone && answer >= 0 && status == 0;
  value = done ? uint32_t(data) : 0;
  return done;
}

// A WriteU8/U16/U32 or block call: done when it took place and the library
// answered 0. The answer is read after the call.
template <class Call>
bool Written(Call call) {
  int32_t answer = -1;
  return call(answer) == kJlinkCallDone && answer == 0;
}

}  // namespace

HRESULT TARMJlink::ARM_ReadByte(int64_t address, uint32_t& value) {
  value = 0;
  return OnBindingDone([&](TJlink& jlink) {
    return ReadItem<uint8_t>([&](auto&&... a) { return jlink.JLINKARM_ReadMemU8(a...); }, address, value);
  });
}

HRESULT TARMJlink::ARM_ReadHalfWord(int64_t address, uint32_t& value) {
  value = 0;
  return OnBindingDone([&](TJlink& jlink) {
    return ReadItem<uint16_t>([&](auto&&... a) { return jlink.JLINKARM_ReadMemU16(a...); }, address, value);
  });
}

HRESULT TARMJlink::ARM_ReadWord(int64_t address, uint32_t& value) {
  value = 0;
  return OnBindingDone([&](TJlink& jlink) {
    return ReadItem<uint32_t>([&](auto&&... a) { return jlink.JLINKARM_ReadMemU32(a...); }, address, value);
  });
}

HRESULT TARMJlink::ARM_WriteByte(int64_t address, uint32_t value) {
  return OnBindingDone([&](TJlink& jlink) {
    return Written([&](int32_t& answer) { return jlink.JLINKARM_WriteU8(uint32_t(address), uint8_t(value), answer); });
  });
}

HRESULT TARMJlink::ARM_WriteHalfWord(int64_t address, uint32_t value) {
  return OnBindingDone([&](TJlink& jlink) {
    return Written(
        [&](int32_t& answer) { return jlink.JLINKARM_WriteU16(uint32_t(address), uint16_t(value), answer); });
  });
}

HRESULT TARMJlink::ARM_WriteWord(int64_t address, uint32_t value) {
  return OnBindingDone([&](TJlink& jlink) {
    return Written([&](int32_t& answer) { return jlink.JLINKARM_WriteU32(uint32_t(address), value, answer); });
  });
}

// A block is one library call on a buffer of exactly Count bytes; one the
// library did not read whole reads as zeros.
HRESULT TARMJlink::ARM_ReadBytes(uint32_t* cells, int32_t index, int64_t address, int32_t count) {
  bool read = true;
  const HRESULT hr = OnBinding([&](TJlink& jlink) {
    if (count <= 0) return;
    std::vector<uint8_t> buffer(std::size_t(count), 0);
    read = Written(
        [&](int32_t& answer) { return jlink.JLINKARM_ReadMem(uint32_t(address), uint32_t(count), buffer.data(), answer); });
    if (!read) std::fill(buffer.begin(), buffer.end(), uint8_t(0));
    std::copy(buffer.begin(), buffer.end(), cells + index);
  });
  return FAILED(hr) || read ? hr : S_FALSE;
}

HRESULT TARMJlink::ARM_ReadWords(uint32_t* cells, int32_t index, int64_t address, int32_t count) {
  return ARM_ReadBytes(cells, index, address, count);
}

HRESULT TARMJlink::ARM_WriteBytes(uint32_t* cells, int32_t index, int64_t address, int32_t count) {
  bool written = true;
  const HRESULT hr = OnBinding([&](TJlink& jlink) {
    if (count <= 0) return;
    std::vector<uint8_t> buffer(static_cast<std::size_t>(count));
    std::transform(cells + index, cells + index + count, buffer.begin(), [](uint32_t cell) { return uint8_t(cell); });
    written = Written([&](int32_t& answer) {
      return jlink.JLINKARM_WriteMem(uint32_t(address), uint32_t(count), static_cast<const void*>(buffer.data()),
                                     answer);
    });
  });
  return FAILED(hr) || written ? hr : S_FALSE;
}

HRESULT TARMJlink::ARM_WriteWords(uint32_t* cells, int32_t index, int64_t address, int32_t count) {
  return ARM_WriteBytes(cells, index, address, count);
}

namespace {

// A probe breakpoint given back: only when the call took place and the
// library answered 0. A missing or faulting entry point, or a clear the
// library refused, leaves the probe holding it.
bool ClearProbeBreakpoint(TJlink* jlink, int32_t handle) {
  int32_t answer = 0;
  return jlink && jlink->JLINKARM_ClrBPEx(handle, answer) == kJlinkCallDone && answer == 0;
}

}  // namespace

HRESULT TARMJlink::ARM_AddBreakpoint(int64_t address, uint32_t& handle) {
  return AddBreakpointInMode(address, jlink::kBreakpointAny, handle);
}

HRESULT TARMJlink::ARM_AddBreakpointEx(int64_t address, bool thumb, uint32_t& handle) {
  return AddBreakpointInMode(address, thumb ? jlink::kBreakpointThumb : jlink::kBreakpointArm, handle);
}

std::size_t TARMJlink::BoundList() const {
  if (!FJlink) return FBPList.size();
  return std::size_t(std::find_if(FBPList.begin(), FBPList.end(),
                                  [&](const TLibraryBreakpoints& list) { return FJlink->Binds(list.Library); }) -
                     FBPList.begin());
}

void TARMJlink::DropEmptyLists() {
  std::erase_if(FBPList, [](const TLibraryBreakpoints& list) { return list.Handles.empty(); });
}

const std::map<WideString, int32_t>& TARMJlink::BreakpointList() const {
  static const std::map<WideString, int32_t> kNone;
  const std::size_t bound = BoundList();
  return bound < FBPList.size() ? FBPList[bound].Handles : kNone;
}

HRESULT TARMJlink::AddBreakpointInMode(int64_t address, uint32_t mode, uint32_t& handle) {
  handle = 0;
  return OnBinding([&](TJlink& jlink) {
    const WideString key = JlinkBreakpointKey(address);
    // Set again: the probe breakpoint set before goes back first, or its unit
    // would stay taken with no key to clear it by. One that could not go back
    // (the clear did not take place, or the library refused it) still stops
    // the core at this address: it stays listed and answers.
    if (const std::size_t bound = BoundList(); bound < FBPList.size()) {
      std::map<WideString, int32_t>& listed = FBPList[bound].Handles;
      if (const auto old = listed.find(key); old != listed.end()) {
        if (!ClearProbeBreakpoint(&jlink, old->second)) {
          handle = uint32_t(old->second);
          return;
        }
        listed.erase(old);
      }
    }
    // A handle is asked for only with its library held: it could not be told
    // from another library's later.
    TJlinkLibraryHold library = jlink.HoldLibrary();
    int32_t set = 0;
    // A handle of 0 is no breakpoint: nothing is listed to clear later.
    if (library && jlink.JLINKARM_SetBPEx(uint32_t(address), mode, set) == kJlinkCallDone && set != 0) {
      if (const std::size_t bound = BoundList(); bound < FBPList.size())
        FBPList[bound].Handles[key] = set;
      else
        FBPList.push_back({std::move(library), {{key, set}}});
      handle = uint32_t(set);
    }
    // A library with no breakpoint left is no longer held.
    DropEmptyLists();
  });
}

HRESULT TARMJlink::ARM_RemoveBreakpoint(int64_t address, bool& removed) {
  removed = false;
  return Guard([&] {
    // Only the bound library's own handles are passed to it.
    const std::size_t bound = BoundList();
    if (bound >= FBPList.size()) return;
    std::map<WideString, int32_t>& handles = FBPList[bound].Handles;
    const auto listed = handles.find(JlinkBreakpointKey(address));
    if (listed == handles.end()) return;
    // A clear that did not take place, or that the library refused, keeps
    // the handle for a later remove: the probe still holds the breakpoint.
    if (!ClearProbeBreakpoint(FJlink.get(), listed->second)) return;
    removed = true;
    handles.erase(listed);
    // A library with no breakpoint left is no longer held.
    DropEmptyLists();
  });
}

// Those of every library: a library the host left still holds its
// comparators on the core.
bool TARMJlink::HoldsCodeRegionBreakpoint() const {
  return std::any_of(FBPList.begin(), FBPList.end(), [](const TLibraryBreakpoints& list) {
    return std::any_of(list.Handles.begin(), list.Handles.end(), [](const auto& listed) {
      return fpb::InCodeRegion(int64_t(std::wcstoul(listed.first.c_str(), nullptr, 16)));
    });
  });
}

HRESULT TARMJlink::GetJlinkHandle(uint32_t& Result) {
  Result = 0;
  return S_OK;
}

// ---- TARMJlinkHardBreakpoint

TARMJlinkHardBreakpoint::TARMJlinkHardBreakpoint(std::shared_ptr<TJlink> jlink) : FJlink(std::move(jlink)) {
  CheckResult(Reset());
}

TVK_DEFINE_HARD_BREAKPOINT_VALUES(TARMJlinkHardBreakpoint)

// The breakpoint holds no device.
HRESULT TARMJlinkHardBreakpoint::GetTovikDevice(ITovikDevice& Result) {
  Result = ITovikDevice();
  return S_OK;
}

void TARMJlinkHardBreakpoint::OweHandleOfAnotherLibrary() {
  if (FId <= 0 || HandleOfBoundLibrary()) return;
  if (FJlink) FJlink->Owe(FId, FIdLibrary);
  FId = kJlinkNoBreakpoint;
  FIdLibrary.reset();
}

HRESULT TARMJlinkHardBreakpoint::Enable(bool& Result) {
  Result = false;
  return Guard([&] {
    if (FJlink) FJlink->GiveBackOwed();
    OweHandleOfAnotherLibrary();
    // Enabled again: the probe breakpoint set before goes back first, so that
    // one is set, at the current address, or none where it cannot stop the
    // core. One that could not go back (not cleared, or refused) stays ours,
    // to be given back later.
    if (FId > 0) {
      if (!ClearProbeBreakpoint(FJlink.get(), FId)) return;
      FId = kJlinkNoBreakpoint;
      FIdLibrary.reset();
    }
    // The probe's hardware breakpoints are the core's flash patch
    // comparators: outside the code region the probe is not asked.
    if (!fpb::InCodeRegion(FValues.Address) || !FJlink) return;
    // A handle is asked for only with its library held.
    TJlinkLibraryHold library = FJlink->HoldLibrary();
    if (!library) return;
    int32_t handle = 0;
    FJlink->JLINKARM_SetBPEx(FValues.Address, kBreakpointHardware, handle);
    if (handle == 0) return;
    FId = handle;
    FIdLibrary = std::move(library);
    Result = true;
  });
}

HRESULT TARMJlinkHardBreakpoint::Disable(bool& Result) {
  Result = false;
  return Guard([&] {
    if (FJlink) FJlink->GiveBackOwed();
    // A handle of a library not bound now is not cleared here: it stays, and
    // a Disable once that library is back clears it.
    if (!HandleOfBoundLibrary()) return;
    // Only a clear the library answered keeps nothing: otherwise the handle
    // stays, for a later Disable.
    if (!ClearProbeBreakpoint(FJlink.get(), FId)) return;
    FId = kJlinkNoBreakpoint;
    FIdLibrary.reset();
    Result = true;
  });
}

HRESULT TARMJlinkHardBreakpoint::Reset() {
  return Guard([&] {
    if (FJlink) FJlink->GiveBackOwed();
    OweHandleOfAnotherLibrary();
    // A breakpoint still set goes back; one the probe did not clear (the
    // call did not take place, or the library refused) keeps its handle, and
    // the reset fails.
    if (FId > 0 && !ClearProbeBreakpoint(FJlink.get(), FId))
      throw Exception(L"The probe breakpoint was not cleared");
    FId = kJlinkNoBreakpoint;
    FIdLibrary.reset();
  });
}

}  // namespace tvk
