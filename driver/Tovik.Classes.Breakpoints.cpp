#include "Tovik.Classes.Breakpoints.h"

#include "Tovik.Utils.h"

#include <algorithm>
#include <type_traits>

namespace tvk {

namespace {

template <class Body>
auto WithChannel(IBreakpointDriver& driver, Body&& body) {
  return Bracketed([&] { driver.OpenChannel(); }, [&] { driver.CloseChannel(); }, body);
}

template <class Body>
auto WithJtagChannel(ICortexM3BreakpointDriver& driver, Body&& body) {
  return Bracketed([&] { driver.OpenJtagChannel(); }, [&] { driver.CloseJtagChannel(); }, body);
}

template <class Body>
auto WithIceChannel(const IARMEmbeddedICE& ice, Body&& body) {
  return Bracketed([&] { ice.OpenJtagChannel(); }, [&] { ice.CloseJtagChannel(); }, body);
}

// Breakpoint lists hold records; an object is recognised by its reference.
template <class R>
typename std::vector<R>::iterator Find(std::vector<R>& list, IDispatch* breakpoint) {
  return std::find_if(list.begin(), list.end(), [&](const R& r) { return r.ToPointer() == breakpoint; });
}

template <class R>
bool Contains(const std::vector<R>& list, IDispatch* breakpoint) {
  return std::any_of(list.begin(), list.end(), [&](const R& r) { return r.ToPointer() == breakpoint; });
}

// What Breakpoint says of itself when it is one of this module's; for one
// from elsewhere, Otherwise.
template <class F>
bool AskHold(IDispatch* breakpoint, bool otherwise, F&& ask) {
  IBreakpointHold* hold = nullptr;
  if (!breakpoint || FAILED(breakpoint->QueryInterface(IID_IBreakpointHold, reinterpret_cast<void**>(&hold))) ||
      !hold)
    return otherwise;
  const bool answer = ask(*hold);
  hold->Release();
  return answer;
}

// Whether anything of Breakpoint is still set on the target; one from
// elsewhere is taken as cleared.
bool StillSet(IDispatch* breakpoint) {
  return AskHold(breakpoint, false, [](IBreakpointHold& hold) { return hold.Held(); });
}

// Whether Breakpoint can stop the core at Address; one from elsewhere is
// taken as able to.
bool StopsAt(const IHardBreakpoint& breakpoint, int64_t address) {
  return AskHold(breakpoint.ToPointer(), true, [&](IBreakpointHold& hold) { return hold.StopsAt(address); });
}

const wchar_t* const kNotCleared = L"A breakpoint could not be cleared";

// The breakpoints whose release is under way. A release of one of them asked
// from inside its own calls (its Disable, say) is that release: it runs once.
using TReleasing = std::vector<IDispatch*>;

// release-one: disables and resets Breakpoint when List holds it, moves it to
// Target (when given) and drops it from List. One still set on the target
// stays where it is and the release fails: dropped, nothing would ever clear it.
template <class R>
bool ReleaseOne(TReleasing& releasing, IDispatch* breakpoint, std::vector<R>& list,
                std::type_identity_t<std::vector<R>>* target) {
  auto it = Find(list, breakpoint);
  if (it == list.end()) return false;
  if (std::find(releasing.begin(), releasing.end(), breakpoint) != releasing.end()) return true;
  const R held = *it;  // keeps the object for the calls below
  const auto clear = [&] {
    const ISoftBreakpoint soft = RecordAs<ISoftBreakpoint>(held);
    soft.Disable();
    soft.Reset();
    return !StillSet(breakpoint);
  };
  const auto begin = [&] { releasing.push_back(breakpoint); };
  const auto end = [&] { releasing.erase(std::find(releasing.begin(), releasing.end(), breakpoint)); };
  if (!Bracketed(begin, end, clear)) throw Exception(kNotCleared);
  // The calls went out to the object: look again (one of them may have
  // moved it), and list it once.
  it = Find(list, breakpoint);
  if (it == list.end()) return true;
  list.erase(it);
  if (target && !Contains(*target, breakpoint)) target->push_back(held);
  return true;
}

// Each on every item of a snapshot of List, in list order, also after one failed.
// The calls go out to the objects, whose calls may move items meanwhile: one
// no longer in List (released from inside an earlier one's Enable, say) is
// left alone.
template <class R, class F>
void ForEachOf(const std::vector<R>& list, F&& each) {
  const std::vector<R> snapshot = list;
  TFirstError steps;
  for (const R& r : snapshot)
    if (Contains(list, r.ToPointer())) steps.Run([&] { each(r); });
  steps.Raise();
}

// release-all: releases every item of the list; those that stay set stay listed.
template <class R>
void ReleaseAll(TReleasing& releasing, std::vector<R>& list, std::type_identity_t<std::vector<R>>* target) {
  ForEachOf(list, [&](const R& r) { ReleaseOne(releasing, r.ToPointer(), list, target); });
}

// Enable on each breakpoint: one that answers false was not set.
template <class R>
void EnableEach(const std::vector<R>& list) {
  ForEachOf(list, [](const R& r) {
    if (!RecordAs<ISoftBreakpoint>(r).Enable()) throw Exception(L"A breakpoint could not be set");
  });
}

// Disable on each breakpoint: one still set afterwards was not cleared.
template <class R>
void DisableEach(const std::vector<R>& list) {
  ForEachOf(list, [](const R& r) {
    RecordAs<ISoftBreakpoint>(r).Disable();
    if (StillSet(r.ToPointer())) throw Exception(kNotCleared);
  });
}

}  // namespace

// ---- TSoftBreakpointPlantings

std::vector<TSoftBreakpointPlantings::TPlanting>::iterator TSoftBreakpointPlantings::Held(const void* holder) {
  return std::find_if(FPlantings.begin(), FPlantings.end(), [&](const TPlanting& p) {
    return std::find(p.Holders.begin(), p.Holders.end(), holder) != p.Holders.end();
  });
}

std::vector<TSoftBreakpointPlantings::TPlanting>::iterator TSoftBreakpointPlantings::At(
    const TSoftBreakpointPlace& place) {
  return std::find_if(FPlantings.begin(), FPlantings.end(),
                      [&](const TPlanting& p) { return p.Place.SameInstruction(place); });
}

bool TSoftBreakpointPlantings::Join(ISoftBreakpointPlanter& planter, const void* holder,
                                    const TSoftBreakpointPlace& place, uint32_t& replaced) {
  auto planting = At(place);
  if (planting != FPlantings.end()) {
    replaced = planting->Instruction(planting->Replaced);
    const auto& holders = planting->Holders;
    const bool holds = std::find(holders.begin(), holders.end(), holder) != holders.end();
    // Planted already, its instruction whole: in place.
    if (!holds && planting->WrittenMask == 0) {
      planting->Holders.push_back(holder);
      return true;
    }
    // Asked again, or the program written over it since: planted again where
    // it was; what the driver answers now is its own instruction.
    const TSoftBreakpointPlace at = planting->Place;
    uint32_t ignored = 0;
    bool planted = false;
    planter.Plant(at, ignored, planted);
    if (!planted) return false;
    // The calls went out to the host: look again before joining. A planting
    // taken back meanwhile (its last holder left from inside them) has its
    // instruction planted again now, over the program's instruction it put back.
    if (const auto now = At(at); now != FPlantings.end()) {
      auto& joined = now->Holders;
      if (std::find(joined.begin(), joined.end(), holder) == joined.end()) joined.push_back(holder);
      return true;
    }
    FPlantings.push_back({at, replaced, {holder}});
    return true;
  }
  uint32_t taken = 0;
  bool planted = false;
  try {
    planter.Plant(place, taken, planted);
  } catch (...) {
    // Planted, then a call after it failed: the instruction goes back and the
    // failure stands. One that cannot go back stays a planting without
    // holders, so that a later one there keeps the program's instruction.
    if (planted) {
      bool back = false;
      try {
        planter.Remove(place, taken, back);
      } catch (...) {
      }
      if (!back) FPlantings.push_back({place, taken, {}});
    }
    throw;
  }
  // Not planted: nothing of it is in place to be put back, and what was
  // answered as replaced is no instruction.
  if (!planted) return false;
  // The calls went out to the host, which may have planted here meanwhile
  // (an enable of this holder's or another's from inside them): what was
  // taken then is that planting's breakpoint instruction. The holder joins
  // that planting, which keeps the program's instruction.
  if (const auto made = At(place); made != FPlantings.end()) {
    replaced = made->Instruction(made->Replaced);
    auto& holders = made->Holders;
    if (std::find(holders.begin(), holders.end(), holder) == holders.end()) holders.push_back(holder);
    return true;
  }
  FPlantings.push_back({place, taken, {holder}});
  replaced = taken;
  return true;
}

bool TSoftBreakpointPlantings::Unplant(ISoftBreakpointPlanter& planter, const TSoftBreakpointPlace& at,
                                       uint32_t replaced) {
  // A remove the driver did not manage leaves the breakpoint instruction (or
  // the probe's breakpoint) where it was: the planting stays, so that a later
  // remove asks the driver again.
  bool removed = false;
  try {
    planter.Remove(at, replaced, removed);
  } catch (...) {
    // The instruction went back though a call after it failed: that is done.
    if (!removed) throw;
  }
  if (!removed) return false;
  const auto planting = At(at);  // the calls went out to the host: look again
  if (planting != FPlantings.end()) FPlantings.erase(planting);
  return true;
}

bool TSoftBreakpointPlantings::LeavePlanting(ISoftBreakpointPlanter& planter, std::vector<TPlanting>::iterator planting,
                                             const void* holder, uint32_t replaced) {
  auto& holders = planting->Holders;
  if (holders.size() > 1) {
    holders.erase(std::find(holders.begin(), holders.end(), holder));
    return true;
  }
  // The last holder: it keeps the planting until the instruction is back.
  return Unplant(planter, TSoftBreakpointPlace(planting->Place), planting->Instruction(replaced));
}

bool TSoftBreakpointPlantings::Leave(ISoftBreakpointPlanter& planter, const void* holder, uint32_t replaced) {
  const auto planting = Held(holder);
  return planting == FPlantings.end() || LeavePlanting(planter, planting, holder, replaced);
}

std::optional<bool> TSoftBreakpointPlantings::LeaveAt(ISoftBreakpointPlanter& planter, const void* holder,
                                                      const TSoftBreakpointPlace& place, uint32_t replaced) {
  const auto planting = At(place);
  if (planting == FPlantings.end()) return std::nullopt;
  const auto& holders = planting->Holders;
  if (std::find(holders.begin(), holders.end(), holder) != holders.end())
    return LeavePlanting(planter, planting, holder, replaced);
  if (!holders.empty()) return false;
  return Unplant(planter, TSoftBreakpointPlace(planting->Place), planting->Instruction(replaced));
}

void TSoftBreakpointPlantings::Rewritten(int32_t space, int64_t address, std::span<const uint8_t> bytes,
                                         int32_t width, uint32_t breakpoint, bool little) {
  if (width <= 0 || width > 4) return;
  const int64_t end = address + int64_t(bytes.size());
  for (TPlanting& planting : FPlantings) {
    if (planting.Place.Space != space) continue;
    const int64_t start = planting.Place.Address - planting.Place.Address % width;
    bool touched = false;
    for (int32_t i = 0; i < width; ++i) {
      if (start + i < address || start + i >= end) continue;
      const int shift = 8 * (little ? i : width - 1 - i);
      const uint32_t byte = bytes[std::size_t(start + i - address)];
      planting.Written = (planting.Written & ~(0xFFu << shift)) | (byte << shift);
      planting.WrittenMask |= 0xFFu << shift;
      touched = true;
    }
    // The breakpoint's instruction whole again (a block read with the
    // breakpoint in it and written back, a probe of the memory putting its
    // bytes back): it is planted again over what it replaced. Otherwise every
    // byte written since it was last whole is the program's, one that happens
    // to equal the breakpoint's own byte too: the instruction there is no
    // longer the breakpoint.
    if (touched && (planting.Written & planting.WrittenMask) == (breakpoint & planting.WrittenMask))
      planting.WrittenMask = 0;
  }
}

void TSoftBreakpointPlantings::Forget(const void* holder) {
  const auto planting = Held(holder);
  if (planting == FPlantings.end()) return;
  auto& holders = planting->Holders;
  holders.erase(std::find(holders.begin(), holders.end(), holder));
}

namespace {

// The debug manager's breakpoints reach their driver inside its channel.
class TChannelPlanter final : public ISoftBreakpointPlanter {
public:
  explicit TChannelPlanter(IBreakpointDriver& driver) : FDriver(driver) {}
  void Plant(const TSoftBreakpointPlace& place, uint32_t& replaced, bool& planted) override {
    WithChannel(FDriver, [&] { planted = FDriver.AddSoftBreakpoint(place.Space, place.Address, replaced); });
  }
  void Remove(const TSoftBreakpointPlace& place, uint32_t replaced, bool& removed) override {
    WithChannel(FDriver, [&] { removed = FDriver.RemoveSoftBreakpoint(place.Space, place.Address, replaced); });
  }

private:
  IBreakpointDriver& FDriver;
};

}  // namespace

// ---- TSoftBreakpoint

TSoftBreakpoint::TSoftBreakpoint(IBreakpointDriver* driver, int32_t memorySpace, int64_t address,
                                 std::shared_ptr<TSoftBreakpointPlantings> plantings)
    : FAddress(address),
      FTovikDriver(driver),
      FMemorySpace(memorySpace),
      FPlantings(plantings ? std::move(plantings) : std::make_shared<TSoftBreakpointPlantings>()) {}

TSoftBreakpoint::~TSoftBreakpoint() {
  if (FEnabled) FPlantings->Forget(this);
}

HRESULT TSoftBreakpoint::Import_FromCore() { return S_OK; }
HRESULT TSoftBreakpoint::Export_ToCore() { return S_OK; }
HRESULT TSoftBreakpoint::Reset() { return S_OK; }

HRESULT TSoftBreakpoint::GetReplaced(int32_t& Result) {
  Result = int32_t(FReplaced);
  return S_OK;
}

HRESULT TSoftBreakpoint::SetReplaced(uint32_t Value) {
  FReplaced = Value;
  return S_OK;
}

HRESULT TSoftBreakpoint::GetTovikDevice(ITovikDevice& Result) {
  Result = ITovikDevice();
  return Guard([&] {
    if (FTovikDriver) Result = FTovikDriver->GetTovikDevice();
  });
}

HRESULT TSoftBreakpoint::Enable(bool& Result) {
  Result = false;
  return Guard([&] {
    if (!FTovikDriver) {
      FEnabled = false;
      return;
    }
    const TSoftBreakpointPlace place{FTovikDriver->PlantingSpace(FMemorySpace), FAddress};
    // Moved while enabled: the planting at the old place is left first.
    TChannelPlanter planter(*FTovikDriver);
    if (FEnabled && !FPlace.SameInstruction(place)) {
      if (!FPlantings->Leave(planter, this, FReplaced)) return;
      FEnabled = false;
    }
    uint32_t replaced = 0;
    const uint32_t disables = FDisablesAsked;
    const bool planted = FPlantings->Join(planter, this, place, replaced);
    // Enabled already, the planting made before stays held whatever the
    // driver answers now.
    if (!planted) return;
    FReplaced = replaced;
    FPlace = place;
    FEnabled = true;
    // Disabled from inside the calls that planted it (a release the host ran
    // meanwhile): asked after this Enable, that is what the breakpoint ends
    // as. Left in place, its instruction would stop the core for a
    // breakpoint taken away, and no release would clear it.
    if (FDisablesAsked != disables) {
      if (FPlantings->Leave(planter, this, FReplaced)) FEnabled = false;
      return;
    }
    Result = true;
  });
}

HRESULT TSoftBreakpoint::Disable(bool& Result) {
  Result = false;
  return Guard([&] {
    if (!FTovikDriver) return;
    ++FDisablesAsked;
    if (!FEnabled) return;
    TChannelPlanter planter(*FTovikDriver);
    Result = FPlantings->Leave(planter, this, FReplaced);
    if (Result) FEnabled = false;
  });
}

HRESULT TSoftBreakpoint::GetMemorySpace(int32_t& Result) {
  Result = FMemorySpace;
  return S_OK;
}

HRESULT TSoftBreakpoint::SetMemorySpace(int32_t Value) {
  FMemorySpace = Value;
  return S_OK;
}

HRESULT TSoftBreakpoint::GetAddress(int64_t& Result) {
  Result = FAddress;
  return S_OK;
}

// An address with a high half names no instruction: refused, the one set stays.
HRESULT TSoftBreakpoint::SetAddress(int64_t Value) {
  return Guard([&] { FAddress = AddressInSpace(Value, 1); });
}

// ---- TARM_Cortex_M3HardBreakpoint

TARM_Cortex_M3HardBreakpoint::TARM_Cortex_M3HardBreakpoint(ICortexM3BreakpointDriver& driver,
                                                           uint32_t flashPatchRegisterComp)
    : FFlashPatchRegister_COMP(flashPatchRegisterComp), FDriver(driver) {
  // Made also where the clear cannot reach the core; it stays held until one does.
  bool cleared = false;
  CheckResult(Disable(cleared));
}

TVK_DEFINE_HARD_BREAKPOINT_VALUES(TARM_Cortex_M3HardBreakpoint)

bool TARM_Cortex_M3HardBreakpoint::WriteComparator(uint32_t value) {
  const uint32_t asked = ++FWritesAsked;
  FLastAsked = value;
  const bool written = WriteComparatorOnce(value);
  if (FWritesAsked == asked) return written;
  // Another write was asked from inside this one's calls (a release or an
  // enable the host ran meanwhile), and this one may have landed after it.
  // Asked later, its value is what the comparator ends holding: a unit
  // released from inside its own enable must not stop the core. This write
  // is done only where that is its own value.
  const uint32_t latest = FLastAsked;
  return WriteComparatorOnce(latest) && latest == value;
}

bool TARM_Cortex_M3HardBreakpoint::WriteComparatorOnce(uint32_t value) {
  if (!FSet && FDriver.ProbeHoldsCodeRegionBreakpoint()) return value == 0;
  // Nothing can go out: the comparator holds what it held, and so does FSet.
  if (!FDriver.CoreReachable()) return false;
  if (value) FSet = true;
  bool sent = false;    // the write went out: the comparator may hold Value
  bool landed = false;  // and the chip took it
  bool written = false;
  try {
    // A comparator set while the unit is off stops nothing: no enable then.
    written = WithJtagChannel(FDriver, [&] {
      sent = true;
      landed = FDriver.WriteComparator(FFlashPatchRegister_COMP, value);
      return landed && (value == 0 || FDriver.FlashPatchUnitOn());
    });
  } catch (...) {
    // A host call failed after the write went out (its status check, the
    // close): the chip may hold it all the same.
    if (sent && value) PutBackAfterFailedEnable();
    throw;
  }
  if (written) {
    FHeld = value;
    if (!value) FSet = false;
  } else if (landed && value) {
    PutBackAfterFailedEnable();  // taken, but the unit could not be turned on
  }
  return written;
}

// A breakpoint answered as not enabled must not stop the core.
void TARM_Cortex_M3HardBreakpoint::PutBackAfterFailedEnable() {
  try {
    if (WithJtagChannel(FDriver, [&] { return FDriver.WriteComparator(FFlashPatchRegister_COMP, FHeld); }))
      FSet = FHeld != 0;
  } catch (...) {
    // It stays set: a later Disable clears it.
  }
}

HRESULT TARM_Cortex_M3HardBreakpoint::GetTovikDevice(ITovikDevice& Result) {
  Result = ITovikDevice();
  return Guard([&] { Result = FDriver.GetTovikDevice(); });
}

// An address outside the code region is one the comparator never matches: the breakpoint is not enabled, and one moved there no longer stops the core
// at its old address (its comparator is cleared; one that held nothing is
// not written).
HRESULT TARM_Cortex_M3HardBreakpoint::Enable(bool& Result) {
  Result = false;
  return Guard([&] {
    if (fpb::InCodeRegion(FValues.Address))
      Result = WriteComparator(fpb::ComparatorValue(FValues.Address & ~1u));
    else if (FSet)
      WriteComparator(0);
  });
}

HRESULT TARM_Cortex_M3HardBreakpoint::Disable(bool& Result) {
  Result = false;
  return Guard([&] { Result = WriteComparator(0); });
}

// A comparator that may still be set and could not be cleared is no reset
// one; one that holds nothing is reset also where no clear can go out.
HRESULT TARM_Cortex_M3HardBreakpoint::Reset() {
  bool cleared = false;
  const HRESULT hr = Disable(cleared);
  return FAILED(hr) || cleared || !FSet ? hr : kE_UNEXPECTED;
}

// ---- TFlashPatchRegistration

void TFlashPatchRegistration::Register(ICortexM3BreakpointDriver& driver, const IDeviceDebugManager& manager,
                                       int32_t codeComparators) {
  manager.SetSoftbreakpointsRequireHardware(false);
  for (int32_t n = FRegistered; n < codeComparators; ++n) {
    const IHardBreakpoint comparator(New<TARM_Cortex_M3HardBreakpoint>(driver, fpb::FP_COMP0 + 4 * uint32_t(n)));
    manager.AddHardBreakPoint(comparator);
    FUnits.push_back(comparator);
    FRegistered = n + 1;
  }
}

bool TFlashPatchRegistration::AnyHeld() const {
  return std::any_of(FUnits.begin(), FUnits.end(),
                     [](const IHardBreakpoint& unit) { return StillSet(unit.ToPointer()); });
}

// ---- THardBreakpoint_Impl

ULONG STDMETHODCALLTYPE THardBreakpoint_Impl::AddRef() { return Ex->AddRef(); }
// May free the watchpoint and with it this adapter: nothing is touched afterwards.
ULONG STDMETHODCALLTYPE THardBreakpoint_Impl::Release() { return Ex->Release(); }

#define TVK_FORWARD_TO_EX(Id, Name, Params, Args) \
  HRESULT THardBreakpoint_Impl::Name Params { return Ex->Name Args; }
TVK_SOFT_BREAKPOINT_OPERATIONS(TVK_FORWARD_TO_EX)
TVK_HARD_BREAKPOINT_OPERATIONS(TVK_FORWARD_TO_EX)
#undef TVK_FORWARD_TO_EX

// ---- TARMHardBreakpointPoint

namespace {
constexpr uint32_t kWatchpointControlEnable = 0x100;
}  // namespace

IHardBreakpoint TARMHardBreakpointPoint::Create(const IARMEmbeddedICE& armDriver, int32_t regCtrl,
                                                int32_t regCtrlMask, int32_t regData, int32_t regDataMask,
                                                int32_t regAddress, int32_t regAddressMask) {
  auto* point =
      new TARMHardBreakpointPoint(armDriver, regCtrl, regCtrlMask, regData, regDataMask, regAddress, regAddressMask);
  IHardBreakpoint adapter(point->Impl_HardBreakpoint.get());
  point->AfterConstruction();  // the adapter's record holds the only reference now
  return adapter;
}

TARMHardBreakpointPoint::TARMHardBreakpointPoint(const IARMEmbeddedICE& armDriver, int32_t regCtrl,
                                                 int32_t regCtrlMask, int32_t regData, int32_t regDataMask,
                                                 int32_t regAddress, int32_t regAddressMask)
    : Impl_HardBreakpoint(std::make_unique<THardBreakpoint_Impl>(*this)),
      FWatchPointRegister_CTRL(regCtrl),
      FWatchPointRegister_CTRLMASK(regCtrlMask),
      FWatchPointRegister_DATA(regData),
      FWatchPointRegister_DATAMASK(regDataMask),
      FWatchPointRegister_ADDRESS(regAddress),
      FWatchPointRegister_ADDRESSMASK(regAddressMask),
      FArmBaseDriver(armDriver) {
  CheckResult(Reset());
}

TARMHardBreakpointPoint::~TARMHardBreakpointPoint() = default;

TVK_DEFINE_HARD_BREAKPOINT_VALUES(TARMHardBreakpointPoint)

// The driver's dispatch interface answers the driver's operations as well as
// the EmbeddedICE ones: its device is asked there.
HRESULT TARMHardBreakpointPoint::GetTovikDevice(ITovikDevice& Result) {
  Result = ITovikDevice();
  return Guard([&] {
    if (FArmBaseDriver) Result = RecordAs<ITovikDriver>(FArmBaseDriver).GetTovikDevice();
  });
}

HRESULT TARMHardBreakpointPoint::Enable(bool& Result) {
  Result = false;
  return Guard([&] {
    Result = WithIceChannel(FArmBaseDriver, [&] {
      const IARMEmbeddedICE& ice = FArmBaseDriver;
      ice.SetICERegister(FWatchPointRegister_CTRL, 0);  // off while it is programmed
      ice.SetICERegister(FWatchPointRegister_ADDRESSMASK, FValues.AddressMask);
      ice.SetICERegister(FWatchPointRegister_ADDRESS, FValues.Address & ~1u);
      ice.SetICERegister(FWatchPointRegister_DATAMASK, FValues.DataMask);
      ice.SetICERegister(FWatchPointRegister_DATA, FValues.Data);
      ice.SetICERegister(FWatchPointRegister_CTRLMASK, FValues.ControlMask);
      ice.SetICERegister(FWatchPointRegister_CTRL, FValues.Control | kWatchpointControlEnable);
      return true;
    });
  });
}

HRESULT TARMHardBreakpointPoint::Disable(bool& Result) {
  Result = false;
  return Guard([&] {
    Result = WithIceChannel(FArmBaseDriver, [&] {
      FArmBaseDriver.SetICERegister(FWatchPointRegister_CTRL, 0);
      return true;
    });
  });
}

// Control and control mask keep their values; the target is not touched.
HRESULT TARMHardBreakpointPoint::Reset() {
  FValues.DataMask = 0xFFFFFFFF;
  FValues.Data = 0;
  FValues.Address = 0;
  FValues.AddressMask = 0;
  return S_OK;
}

#undef TVK_DEFINE_HARD_BREAKPOINT_VALUES
#undef TVK_DEFINE_QUALIFIER

// ---- TDeviceDebugManager

TDeviceDebugManager::TDeviceDebugManager(IBreakpointDriver& driver) : FTovikDriver(driver) {
  if (auto shared = driver.SoftBreakpointPlantings()) FSoftPlantings = std::move(shared);
}

IDeviceDebugManager CreateDeviceDebugManager(IBreakpointDriver& driver) {
  return IDeviceDebugManager(New<TDeviceDebugManager>(driver));
}

bool TDeviceDebugManager::Holds(IDispatch* breakpoint) const {
  return FSoftSystemBreakpoint.ToPointer() == breakpoint || Contains(FAvailableHardBreakpoints, breakpoint) ||
         Contains(FUserHardBreakpoints, breakpoint);
}

bool TDeviceDebugManager::HandedOut(IDispatch* breakpoint) const {
  return Contains(FSoftBreakpoints, breakpoint) || Contains(FUserHardBreakpoints, breakpoint);
}

void TDeviceDebugManager::ReturnSystemBreakpoint() {
  if (!FSoftSystemBreakpoint) return;
  FAvailableHardBreakpoints.push_back(FSoftSystemBreakpoint);
  FSoftSystemBreakpoint.Clear();
}

bool TDeviceDebugManager::ReserveSystemBreakpoint() {
  if (FAvailableHardBreakpoints.empty()) return false;
  FSoftSystemBreakpoint = FAvailableHardBreakpoints.front();
  FAvailableHardBreakpoints.erase(FAvailableHardBreakpoints.begin());
  return true;
}

bool TDeviceDebugManager::ChangeBreakpointMode(int32_t mode) {
  if (mode == FCurrentBreakpointMode) return true;
  switch (mode) {
    case eBreakpointMode_HARD:
      ReturnSystemBreakpoint();
      if (FAvailableHardBreakpoints.empty()) return false;
      break;
    case eBreakpointMode_SOFT:
    case eBreakpointMode_ANY:
      if (FSoftBreakpointsRequireHard && !FSoftSystemBreakpoint && !ReserveSystemBreakpoint()) return false;
      break;
    default:
      return false;
  }
  FCurrentBreakpointMode = uint8_t(mode);
  return true;
}

IHardBreakpoint TDeviceDebugManager::NewHardBreakpoint(std::optional<int64_t> stopAt) {
  if (FCurrentBreakpointMode == eBreakpointMode_SOFT &&
      (FCurrentDebuggerMode != eDebuggerMode_AUTO || !ChangeBreakpointMode(eBreakpointMode_ANY)))
    return IHardBreakpoint();
  const auto free = std::find_if(FAvailableHardBreakpoints.begin(), FAvailableHardBreakpoints.end(),
                                 [&](const IHardBreakpoint& hard) { return !stopAt || StopsAt(hard, *stopAt); });
  if (free == FAvailableHardBreakpoints.end()) return IHardBreakpoint();
  IHardBreakpoint lent = *free;
  FUserHardBreakpoints.push_back(lent);
  FAvailableHardBreakpoints.erase(free);
  return lent;
}

void TDeviceDebugManager::GiveBackUnset(const IHardBreakpoint& lent) {
  // The calls that failed went out to the object: it may have moved since.
  const auto it = Find(FUserHardBreakpoints, lent.ToPointer());
  if (it == FUserHardBreakpoints.end()) return;
  FUserHardBreakpoints.erase(it);
  // At the front, where the next request looks first.
  if (!Contains(FAvailableHardBreakpoints, lent.ToPointer()))
    FAvailableHardBreakpoints.insert(FAvailableHardBreakpoints.begin(), lent);
}

ISoftBreakpoint TDeviceDebugManager::NewSoftBreakpoint() {
  if (FCurrentBreakpointMode == eBreakpointMode_HARD &&
      (FCurrentDebuggerMode != eDebuggerMode_AUTO || !ChangeBreakpointMode(eBreakpointMode_SOFT)))
    return ISoftBreakpoint();
  if (FSoftBreakpointsRequireHard && !FSoftSystemBreakpoint && !ReserveSystemBreakpoint()) return ISoftBreakpoint();
  ISoftBreakpoint created(New<TSoftBreakpoint>(&FTovikDriver, 0, 0, FSoftPlantings));
  FSoftBreakpoints.push_back(created);
  return created;
}

int32_t TDeviceDebugManager::HardBreakpointCount() const {
  return int32_t(FAvailableHardBreakpoints.size() + FUserHardBreakpoints.size());
}

ISoftBreakpoint TDeviceDebugManager::BreakpointByAddress(int64_t address) const {
  const std::vector softs(FSoftBreakpoints);
  for (const ISoftBreakpoint& soft : softs)
    if (soft.GetAddress() == address) return soft;
  // An address with the Thumb bit set (a function symbol's value) names the
  // instruction at it with the bit clear, where the core stops: a breakpoint
  // set at the one is the breakpoint asked for at the other.
  for (const ISoftBreakpoint& soft : softs)
    if ((soft.GetAddress() | 1) == (address | 1)) return soft;
  // A hardware breakpoint keeps its address with bit 0 clear: an address with
  // the Thumb bit set names the same instruction.
  for (const IHardBreakpoint& hard : std::vector(FUserHardBreakpoints))
    if ((hard.ToSoftBreakpoint().GetAddress() | 1) == (address | 1)) return hard.ToSoftBreakpoint();
  return ISoftBreakpoint();
}

// Writable memory takes software breakpoints: each byte the breakpoint would
// take is written plus one and read back.
bool TDeviceDebugManager::SupportsSoftBreakpoints(int32_t memorySpace, int64_t address) {
  const IBreakpointDriver::TBreakpointBytes bytes = FTovikDriver.SoftBreakpointBytes(address);
  const int32_t count = bytes.Count;
  const int64_t at = bytes.Address;
  if (count <= 0) return false;
  std::vector<uint32_t> original(std::size_t(count), 0), probe(std::size_t(count), 0), readBack(std::size_t(count), 0);
  // Until a read-back shows otherwise, each byte may hold its probe value.
  std::vector<bool> changed(std::size_t(count), true);
  bool pending = false;  // the probe's write went out and its bytes are not yet back
  // Every byte the probe may have changed gets its first value back, also
  // when only some took the write (a probe across the end of RAM); adjacent
  // ones in one write.
  auto putBack = [&] {
    bool done = true;
    for (int32_t i = 0; i < count;) {
      if (!changed[std::size_t(i)]) {
        ++i;
        continue;
      }
      int32_t end = i;
      while (end < count && changed[std::size_t(end)]) ++end;
      done = FTovikDriver.MemoryWrite(memorySpace, original.data() + i, at + i, end - i) && done;
      i = end;
    }
    return done;
  };
  auto trial = [&] {
    try {
      return WithChannel(FTovikDriver, [&] {
        // Bytes that could not be read cannot be put back: nothing is written.
        if (!FTovikDriver.MemoryRead(memorySpace, original.data(), at, count)) return false;
        for (std::size_t i = 0; i < original.size(); ++i) probe[i] = (original[i] + 1) & 0xFF;
        pending = true;
        FTovikDriver.MemoryWrite(memorySpace, probe.data(), at, count);
        if (!FTovikDriver.MemoryRead(memorySpace, readBack.data(), at, count))
          throw Exception(L"The probed memory could not be read back");
        bool writable = true;
        for (std::size_t i = 0; i < original.size(); ++i) {
          writable = writable && (readBack[i] & 0xFF) == probe[i];
          changed[i] = (readBack[i] & 0xFF) != (original[i] & 0xFF);
        }
        if (!putBack()) throw Exception(L"The probed memory could not be restored");
        pending = false;
        return writable;
      });
    } catch (...) {
      // The call fails; the user's bytes go back first, in a channel of their own
      // (the failure may have closed the first one).
      if (pending) try {
          WithChannel(FTovikDriver, putBack);
        } catch (...) {
        }
      throw;
    }
  };
  // A running program must never meet the probe's bytes: the core is held
  // still for the whole trial and runs on once they are back.
  bool held = false;
  return Bracketed([&] { held = FTovikDriver.HoldCoreStill(); },
                   [&] {
                     if (held) FTovikDriver.LetCoreRunOn();
                   },
                   trial);
}

HRESULT TDeviceDebugManager::AddHardBreakPoint(const IHardBreakpoint& Breakpoint, int32_t& Result) {
  Result = 0;
  return Guard([&] {
    if (!Breakpoint) throw Exception(L"No hardware breakpoint to add");
    // A breakpoint held already stays where it is: one unit must not be lent twice.
    if (!Holds(Breakpoint.ToPointer())) FAvailableHardBreakpoints.push_back(Breakpoint);
  });
}

HRESULT TDeviceDebugManager::GetNewHardBreakpoint(IHardBreakpoint& Result) {
  Result = IHardBreakpoint();
  return Guard([&] { Result = NewHardBreakpoint(); });
}

HRESULT TDeviceDebugManager::GetNewSoftBreakpoint(ISoftBreakpoint& Result) {
  Result = ISoftBreakpoint();
  return Guard([&] { Result = NewSoftBreakpoint(); });
}

HRESULT TDeviceDebugManager::GetSystemBreakpoint(IHardBreakpoint& Result) {
  Result = FSoftSystemBreakpoint;
  return S_OK;
}

HRESULT TDeviceDebugManager::ReleaseBreakpoint(const ISoftBreakpoint& Breakpoint) {
  return Guard([&] {
    IDispatch* const breakpoint = Breakpoint.ToPointer();
    const bool released = ReleaseOne(FReleasing, breakpoint, FSoftBreakpoints, nullptr) ||
                          ReleaseOne(FReleasing, breakpoint, FUserHardBreakpoints, &FAvailableHardBreakpoints);
    if (released && FCurrentDebuggerMode == eDebuggerMode_AUTO && FSoftBreakpoints.empty())
      ReturnSystemBreakpoint();
  });
}

const IID IID_IBreakpointHold = {0xCA91B0FA, 0x29D3, 0x4706, {0x9A, 0xA5, 0x2E, 0xB6, 0xDE, 0x85, 0xC3, 0xD5}};

HRESULT TDeviceDebugManager::ReleaseAllocatedHardBreakpoints() {
  return Guard([&] { ReleaseAll(FReleasing, FUserHardBreakpoints, &FAvailableHardBreakpoints); });
}

HRESULT TDeviceDebugManager::ReleaseAllocatedSoftBreakpoints() {
  return Guard([&] { ReleaseAll(FReleasing, FSoftBreakpoints, nullptr); });
}

HRESULT TDeviceDebugManager::ReleaseAllBreakpoints() {
  return Guard([&] {
    TFirstError steps;
    steps.Run([&] { ReleaseAll(FReleasing, FUserHardBreakpoints, &FAvailableHardBreakpoints); });
    steps.Run([&] { ReleaseAll(FReleasing, FSoftBreakpoints, nullptr); });
    steps.Raise();
  });
}

namespace {
// The walks of FWalksUnderWay, one bit per kind and list.
constexpr uint8_t kEnablingHard = 1, kEnablingSoft = 2, kDisablingHard = 4, kDisablingSoft = 8;
constexpr auto kEnableEach = [](const auto& list) { EnableEach(list); };
constexpr auto kDisableEach = [](const auto& list) { DisableEach(list); };
}  // namespace

template <class Each>
void TDeviceDebugManager::WalkOnce(uint8_t walks, Each&& each) {
  const uint8_t mine = uint8_t(walks & ~FWalksUnderWay);
  Bracketed([&] { FWalksUnderWay |= mine; }, [&] { FWalksUnderWay &= uint8_t(~mine); },
            [&] {
              // Each list is tried whatever the other did; the first failure goes on.
              TFirstError steps;
              if (mine & (kEnablingHard | kDisablingHard)) steps.Run([&] { each(FUserHardBreakpoints); });
              if (mine & (kEnablingSoft | kDisablingSoft)) steps.Run([&] { each(FSoftBreakpoints); });
              steps.Raise();
            });
}

HRESULT TDeviceDebugManager::DisableAllocatedHardBreakpoints() {
  return Guard([&] { WalkOnce(kDisablingHard, kDisableEach); });
}

HRESULT TDeviceDebugManager::DisableAllocatedSoftBreakpoints() {
  return Guard([&] { WalkOnce(kDisablingSoft, kDisableEach); });
}

HRESULT TDeviceDebugManager::DisableAllAllocatedBreakpoints() {
  return Guard([&] { WalkOnce(kDisablingHard | kDisablingSoft, kDisableEach); });
}

HRESULT TDeviceDebugManager::EnableAllocatedHardBreakpoints() {
  return Guard([&] { WalkOnce(kEnablingHard, kEnableEach); });
}

HRESULT TDeviceDebugManager::EnableAllocatedSoftBreakpoints() {
  return Guard([&] { WalkOnce(kEnablingSoft, kEnableEach); });
}

HRESULT TDeviceDebugManager::EnableAllAllocatedBreakpoints() {
  return Guard([&] { WalkOnce(kEnablingHard | kEnablingSoft, kEnableEach); });
}

HRESULT TDeviceDebugManager::GetAllocatedSoftBreakPointCount(int32_t& Result) {
  Result = int32_t(FSoftBreakpoints.size());
  return S_OK;
}

HRESULT TDeviceDebugManager::GetAllocatedHardBreakPointCount(int32_t& Result) {
  Result = int32_t(FUserHardBreakpoints.size());
  return S_OK;
}

HRESULT TDeviceDebugManager::GetAllocatedSoftBreakpointByIndex(int32_t Index, ISoftBreakpoint& Result) {
  Result = ISoftBreakpoint();
  if (Index >= 0 && std::size_t(Index) < FSoftBreakpoints.size()) Result = FSoftBreakpoints[std::size_t(Index)];
  return S_OK;
}

HRESULT TDeviceDebugManager::GetAllocatedHardBreakpointByIndex(int32_t Index, IHardBreakpoint& Result) {
  Result = IHardBreakpoint();
  if (Index >= 0 && std::size_t(Index) < FUserHardBreakpoints.size())
    Result = FUserHardBreakpoints[std::size_t(Index)];
  return S_OK;
}

HRESULT TDeviceDebugManager::SetBreakpointMode(int32_t Mode, bool& Result) {
  Result = false;
  return Guard([&] { Result = ChangeBreakpointMode(Mode); });
}

HRESULT TDeviceDebugManager::SetDebuggerMode(int32_t Mode) {
  // Kept in a byte: a number that is no mode would be cut to one. Refused as
  // every served operation fails.
  if (Mode != eDebuggerMode_MANUAL && Mode != eDebuggerMode_AUTO) return kE_UNEXPECTED;
  FCurrentDebuggerMode = uint8_t(Mode);
  return S_OK;
}

HRESULT TDeviceDebugManager::SetSoftbreakpointsRequireHardware(bool Value) {
  FSoftBreakpointsRequireHard = Value;
  return S_OK;
}

HRESULT TDeviceDebugManager::GetBreakpointMode(int32_t& Result) {
  Result = FCurrentBreakpointMode;
  return S_OK;
}

HRESULT TDeviceDebugManager::GetDebuggerMode(int32_t& Result) {
  Result = FCurrentDebuggerMode;
  return S_OK;
}

HRESULT TDeviceDebugManager::GetSoftBreakpointsRequireHardware(bool& Result) {
  Result = FSoftBreakpointsRequireHard;
  return S_OK;
}

HRESULT TDeviceDebugManager::GetHardBreakpointCount(int32_t& Result) {
  Result = HardBreakpointCount();
  return S_OK;
}

HRESULT TDeviceDebugManager::AddressSupportsSoftBreakpoints(int32_t MemorySpace, int64_t Address, bool& Result) {
  Result = false;
  return Guard([&] { Result = SupportsSoftBreakpoints(MemorySpace, Address); });
}

HRESULT TDeviceDebugManager::GetNewBreakpoint(int32_t MemorySpace, int64_t Address, ISoftBreakpoint& Result) {
  Result = ISoftBreakpoint();
  return Guard([&] {
    // An address with a high half is no other address, not its low 32 bits.
    if (!FitsAddressSpace(Address, 1)) throw Exception(L"The breakpoint address lies outside the address space");
    ISoftBreakpoint found = BreakpointByAddress(Address);
    IHardBreakpoint lentNow;
    if (!found) {
      // A hardware breakpoint only where it can stop the core.
      if (SupportsSoftBreakpoints(MemorySpace, Address)) {
        found = NewSoftBreakpoint();
      } else if (HardBreakpointCount() > 0) {
        lentNow = NewHardBreakpoint(Address);
        found = lentNow.ToSoftBreakpoint();
      }
    }
    if (found) {
      // One found set stays set: the host holds it enabled and has no way to
      // see a reset, so its core would no longer stop where the host has it.
      const bool set = !lentNow && StillSet(found.ToPointer());
      try {
        if (!set) found.Reset();
        found.SetMemorySpace(MemorySpace);
        found.SetAddress(Address);
      } catch (...) {
        // Nothing was set with a unit lent for this request: it is free again.
        if (lentNow) GiveBackUnset(lentNow);
        throw;
      }
    }
    Result = StillHandedOut(found);
  });
}

HRESULT TDeviceDebugManager::GetBreakpointByAddress(int32_t, int64_t Address, ISoftBreakpoint& Result) {
  Result = ISoftBreakpoint();
  return Guard([&] { Result = StillHandedOut(BreakpointByAddress(Address)); });
}

HRESULT TDeviceDebugManager::GetBreakpointByData(int64_t Data, IHardBreakpoint& Result) {
  Result = IHardBreakpoint();
  return Guard([&] {
    for (const IHardBreakpoint& hard : std::vector(FUserHardBreakpoints))
      if (hard.GetData() == Data) {
        Result = StillHandedOut(hard);
        return;
      }
  });
}

}  // namespace tvk
