/*
 * Implements class reference checks, message dispatch, the tree of owned components with its
 * free-notification links, and the reading of registered designs. A component joins its owner's
 * list in its constructor and leaves it in its destructor, which also tells its linked partners.
 * Thread-local pointers connect nested operations: gLoadingList collects what the current
 * ReadDesign makes, gFreeingWalk names the outermost freeing, and gWatchSets heads the chain of
 * live watch sets. Nested owners are freed and marked through pending lists instead of recursion,
 * so a deep tree does not deepen the call stack.
 */
#include "Classes.h"

#include "Chains.h"
#include "ComponentWatch.h"
#include "Convert.h"

#include <windows.h>

#include <algorithm>
#include <iterator>
#include <map>

namespace tvk {

bool TClassInfo::InheritsFrom(const TClassInfo* other) const {
  // References are compared by address, which works because each class has one static TClassInfo.
  // A class counts as inheriting from itself, and a null other gives false.
  for (const TClassInfo* c = this; c; c = c->Parent)
    if (c == other) return true;
  return false;
}

const TClassInfo& TObject::StaticClassInfo() {
  static const TClassInfo info{L"TObject", nullptr};
  return info;
}

bool TObject::GetInterface(const GUID&, void** obj) {
  if (obj) *obj = nullptr;
  return false;
}

bool Supports(TObject* instance, const GUID& iid, void** intf) {
  void* p = nullptr;
  // A true answer that comes with a null pointer still counts as not found. The local p lets the
  // caller pass no intf.
  bool found = instance && instance->GetInterface(iid, &p) && p;
  if (intf) *intf = found ? p : nullptr;
  return found;
}

void TObject::Dispatch(TMessage& message) {
  if (!DispatchByNumber(message)) DefaultHandler(message);
}

void TObject::DefaultHandler(TMessage&) {}

bool TObject::DispatchByNumber(TMessage&) { return false; }

void RaiseLastOSError(const wchar_t* what) {
  // Read before anything else, since later calls may overwrite the thread's last error.
  DWORD code = GetLastError();
  // The code is turned into an HRESULT first: error 5 becomes 0x80070005.
  WideString text = SysErrorMessage(long(HRESULT_FROM_WIN32(code)));
  throw EOutOfResources(WideString(what) + (text.empty() ? WideString() : L": " + text));
}

void AbstractError() { throw EAbstractError(L"Abstract Error"); }
void InvalidCastError() { throw EInvalidCast(L"Invalid class typecast"); }

// ---- TPersistent

void TPersistent::Assign(const TPersistent& source) { source.AssignTo(*this); }

void TPersistent::DefineProperties(TFiler&) {}

HRESULT STDMETHODCALLTYPE TInterfacedPersistent::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  return GetInterface(iid, object) ? S_OK : E_NOINTERFACE;
}

bool TInterfacedPersistent::GetInterface(REFIID iid, void** object) {
  // The cast selects the IUnknown part of the object. Its address can differ from that of the
  // TObject part, and a caller would use the wrong virtual table if this were stored directly.
  if (!IsEqualGUID(iid, IID_IUnknown)) return false;
  *object = static_cast<IUnknown*>(this);
  return true;
}

// Assign hands the work to the source's AssignTo, so this runs when neither the target's Assign
// nor the source's AssignTo was overridden for the pair.
void TPersistent::AssignTo(TPersistent& dest) const {
  throw EConvertError(L"Cannot assign a " + ClassName() + L" to a " + dest.ClassName());
}

// ---- TComponent

namespace {

// The components made while a design is read, in the order they were made.
thread_local std::vector<TComponent*>* gLoadingList = nullptr;

// Only ASCII letters, digits and the underscore pass, with no digit first: Edit1 is accepted,
// 1Edit and the empty string are not.
bool IsIdentifier(const WideString& name) {
  auto alpha = [](wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || c == L'_'; };
  if (name.empty() || !alpha(name[0])) return false;
  return std::all_of(name.begin() + 1, name.end(), [&](wchar_t c) { return alpha(c) || (c >= L'0' && c <= L'9'); });
}

}  // namespace

TComponent::TComponent(TComponent* owner) {
  if (owner) {
    // The owner's Notification runs inside this call, while only the TComponent part of the new
    // object exists, so an override must not use members of the derived class yet.
    owner->InsertComponent(this);
    // A component made while its owner's design is read is part of that design.
    if (owner->Loading()) {
      FComponentState |= csLoading;
      if (gLoadingList) gLoadingList->push_back(this);
    }
  }
}

TComponent::~TComponent() {
  // Derived destructors have already run, so virtual calls on this object, such as Notification
  // from RemoveComponent, reach TComponent's own versions.
  TComponentWatchSet::Forget(this);
  Destroying();
  // Otherwise ReadDesign would later call Loaded() on a freed component.
  if (gLoadingList) std::erase(*gLoadingList, this);
  // Partners that asked to hear of this one going.
  RemoveFreeNotifications();
  // The owned components go last first, each with what it owns. Inside
  // another freeing they are handed on to the outermost one, which frees them
  // one after another, so no destructor frees the level below it.
  if (!FComponents.empty()) {
    TFreeingWalk walk;
    if (walk.Outermost()) {
      // If this owns A and B, and B owns C, deleting B hands C to the walk, Run frees C, and then
      // A goes.
      while (!FComponents.empty()) {
        delete FComponents.back();  // its destructor leaves this owner
        walk.Run();
      }
    } else {
      // A copy, because RemoveComponent erases from FComponents during the loop. Afterwards these
      // components have no owner, and the walk's list is what gets them freed.
      const std::vector<TComponent*> owned = FComponents;
      for (TComponent* c : owned) RemoveComponent(c);
      walk.HandOn(this, owned);
    }
  }
  if (FOwner) FOwner->RemoveComponent(this);
}

namespace {

thread_local TComponentWatchSet* gWatchSets = nullptr;  // the innermost; each knows the one made before it

}  // namespace

TComponentWatchSet::TComponentWatchSet() : FOuter(std::exchange(gWatchSets, this)) {}

namespace {

thread_local TFreeingWalk* gFreeingWalk = nullptr;  // the outermost

}  // namespace

// gFreeingWalk stays at the outermost walk, so FOuter of a nested walk points straight to it,
// however deep the nesting.
TFreeingWalk::TFreeingWalk() : FOuter(gFreeingWalk) {
  if (!FOuter) gFreeingWalk = this;
}

TFreeingWalk::~TFreeingWalk() {
  if (!FOuter) gFreeingWalk = nullptr;
}

// Adds items to the outermost walk, skipping those it already holds so that none is deleted twice.
// With X pending, a giver that hands on a, b and then c, d leaves X, c, d, a, b. Run takes from
// the back: b, a, d, c, X.
void TFreeingWalk::HandOn(const TComponent* from, const std::vector<TComponent*>& items) {
  TFreeingWalk& walk = FOuter ? *FOuter : *this;
  std::vector<TComponent*> fresh;
  for (TComponent* c : items)
    if (!walk.FHeld.Holds(c)) {
      walk.FHeld.Add(c);
      fresh.push_back(c);
    }
  // A control's destructor hands on the controls it holds, then the components
  // it owns: those go after the controls, as they would have.
  const bool sameFrom = from == walk.FLastFrom && walk.FLastStart <= walk.FPending.size();
  const std::size_t at = sameFrom ? walk.FLastStart : walk.FPending.size();
  walk.FPending.insert(walk.FPending.begin() + std::ptrdiff_t(at), fresh.begin(), fresh.end());
  walk.FLastFrom = from;
  walk.FLastStart = at;
}

void TFreeingWalk::Run() {
  while (!FPending.empty()) {
    TComponent* c = FPending.back();
    FPending.pop_back();
    // The remembered start no longer fits the shortened list, and a new component could get the
    // address of the last giver.
    FLastFrom = nullptr;
    if (!FHeld.Holds(c)) continue;  // freed meanwhile by what a freeing ran
    FHeld.Remove(c);
    delete c;
  }
}

// Sets must end in the reverse order of their making, because this puts back the outer one without
// searching the chain.
TComponentWatchSet::~TComponentWatchSet() { gWatchSets = FOuter; }

void TComponentWatchSet::Forget(const TComponent* freed) noexcept {
  // The whole chain is visited, since several nested sets may hold the same component.
  for (TComponentWatchSet* set = gWatchSets; set; set = set->FOuter)
    if (set->FHeld.erase(freed)) set->FLost = true;
}

TComponent* TComponent::Components(int index) const {
  if (index < 0 || index >= ComponentCount()) throw EListError(L"List index out of bounds (" + std::to_wstring(index) + L")");
  return FComponents[std::size_t(index)];
}

TComponent* TComponent::FindComponent(std::wstring_view name) const {
  // Unnamed components store an empty name and would otherwise match.
  if (name.empty()) return nullptr;
  for (TComponent* c : FComponents)
    if (SameTextIgnoringCase(c->FName, name)) return c;
  return nullptr;
}

int TComponent::ComponentIndex() const {
  if (!FOwner) return -1;
  auto it = std::find(FOwner->FComponents.begin(), FOwner->FComponents.end(), this);
  return int(it - FOwner->FComponents.begin());
}

void TComponent::ValidateRename(const WideString& name) const {
  if (!name.empty() && !IsIdentifier(name)) throw EComponentError(L"'" + name + L"' is not a valid component name");
  if (FOwner && !name.empty()) {
    TComponent* other = FOwner->FindComponent(name);
    // Finding this component itself is allowed, so edit1 can be renamed to Edit1.
    if (other && other != this) throw EComponentError(L"A component named " + name + L" already exists");
  }
}

void TComponent::SetName(const WideString& name) {
  if (name == FName) return;
  ValidateRename(name);
  ChangeName(name);
}

// Both lists must name each other: whichever side goes first uses its own list to find the partner
// and erase itself there. Each list is searched separately, so a repeated call adds no second
// entry.
void TComponent::FreeNotification(TComponent* component) {
  if (!component || component == this) return;
  if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), component) == FFreeNotifies.end())
    FFreeNotifies.push_back(component);
  if (std::find(component->FFreeNotifies.begin(), component->FFreeNotifies.end(), this) ==
      component->FFreeNotifies.end())
    component->FFreeNotifies.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* component) {
  if (!component) return;
  std::erase(FFreeNotifies, component);
  std::erase(component->FFreeNotifies, this);
}

void TComponent::ReleaseFreeNotification(TComponent* old, std::initializer_list<const TObject*> held) {
  if (!old || std::find(held.begin(), held.end(), static_cast<const TObject*>(old)) != held.end()) return;
  if (HoldsReferenceTo(old)) return;
  RemoveFreeNotification(old);
}

void TComponent::RemoveFreeNotifications() {
  // The link is gone from both lists before the partner is told, and the list is read afresh each
  // round, so a handler may add or remove links.
  while (!FFreeNotifies.empty()) {
    TComponent* partner = FFreeNotifies.back();
    FFreeNotifies.pop_back();
    std::erase(partner->FFreeNotifies, this);
    partner->Notification(this, TOperation::opRemove);
  }
}

void TComponent::InsertComponent(TComponent* component) {
  if (!component || component->FOwner == this) return;
  // An owner owned by the component would make a loop of owners; only one that
  // owns something can be above this one (a chain built a link at a time is
  // not walked once per link).
  if (component == this || (!component->FComponents.empty() &&
                            ChainReaches(static_cast<TComponent*>(this), component,
                                         [](TComponent* c) { return c->FOwner; })))
    throw EComponentError(L"A component cannot own itself or its owner");
  if (component->FOwner) component->FOwner->RemoveComponent(component);
  if (!component->FName.empty() && FindComponent(component->FName))
    throw EComponentError(L"A component named " + component->FName + L" already exists");
  // The component is listed and has its owner before Notification runs, so an override sees the
  // finished state.
  FComponents.push_back(component);
  component->FOwner = this;
  Notification(component, TOperation::opInsert);
}

// The notification goes out while the component is still listed and owned. The base() of a reverse
// iterator lies one past its element, so the erase steps on by one first: in A, B, C it removes B
// itself when B was found.
void TComponent::RemoveComponent(TComponent* component) {
  if (!component || component->FOwner != this) return;
  Notification(component, TOperation::opRemove);
  // Looked for from the end: the last made goes first when an owner frees its components.
  if (auto it = std::find(FComponents.rbegin(), FComponents.rend(), component); it != FComponents.rend())
    FComponents.erase(std::next(it).base());
  component->FOwner = nullptr;
}

void TComponent::Destroying() {
  if (IsDestroying()) return;
  FComponentState |= csDestroying;
  if (FComponents.empty()) return;
  // A list of those still to be marked, not a call per level.
  std::vector<TComponent*> pending(FComponents.begin(), FComponents.end());
  while (!pending.empty()) {
    TComponent* c = pending.back();
    pending.pop_back();
    // A marked component is skipped together with what it owns, as its own marking already went
    // down from there.
    if (c->IsDestroying()) continue;
    c->FComponentState |= csDestroying;
    pending.insert(pending.end(), c->FComponents.begin(), c->FComponents.end());
  }
}

void TComponent::Loaded() { FComponentState &= ~TComponentState(csLoading); }

void TComponent::Notification(TComponent*, TOperation) {}

void TFreeNotifiedLink::Set(TComponent* target) {
  if (target == FTarget) return;
  if (FTarget) RemoveFreeNotification(FTarget);
  FTarget = target;
  if (FTarget) FreeNotification(FTarget);
}

void TFreeNotifiedLink::Notification(TComponent* component, TOperation operation) {
  // The departing target has already ended the link in both lists, so clearing the field is
  // enough.
  if (operation == TOperation::opRemove && component == FTarget) FTarget = nullptr;
}

void TComponent::SetComponentState(TComponentState flags, bool on) {
  if (on) FComponentState |= flags;
  else FComponentState &= ~flags;
}

TComponentWriting::TComponentWriting(TPersistent& instance) {
  auto* component = dynamic_cast<TComponent*>(&instance);
  if (!component || (component->ComponentState() & csWriting) != 0) return;
  FComponent = component;
  FComponent->SetComponentState(csWriting, true);
}

TComponentWriting::~TComponentWriting() {
  // FComponent is set only when this object turned csWriting on, so a mark that was there before
  // stays.
  if (FComponent) FComponent->SetComponentState(csWriting, false);
}

// ---- Designs

namespace {

std::map<WideString, TDesignBuilder>& Designs() {
  static std::map<WideString, TDesignBuilder> designs;  // made on first use: order of start-up does not matter
  return designs;
}

}  // namespace

void RegisterDesign(std::wstring_view resourceName, TDesignBuilder builder) {
  // Names are stored and looked up in capitals, so TMyForm and TMYFORM share one entry.
  Designs()[UpperCaseText(resourceName)] = builder;
}

TDesignBuilder FindDesign(std::wstring_view resourceName) {
  auto it = Designs().find(UpperCaseText(resourceName));
  return it == Designs().end() ? nullptr : it->second;
}

void ReadDesign(TComponent& root) {
  // This is the name of the object's actual class. Parent classes are not tried, so a descendant
  // needs a design registered under its own name.
  WideString name = UpperCaseText(root.ClassName());
  TDesignBuilder builder = FindDesign(name);
  if (!builder) throw EResNotFound(L"Resource " + name + L" not found");
  std::vector<TComponent*> made;
  // A builder may make a form that reads its own design. The inner read collects into its own
  // list, and the outer list is put back afterwards.
  std::vector<TComponent*>* outer = std::exchange(gLoadingList, &made);
  root.SetComponentState(csLoading, true);
  try {
    builder(root);
  } catch (...) {
    // made is about to be destroyed, so the pointer must leave it before the error goes on.
    gLoadingList = outer;
    root.SetComponentState(csLoading, false);
    throw;
  }
  gLoadingList = outer;
  // Root is still marked as loading during this loop, so a component's Loaded() can tell that the
  // whole design is not finished.
  for (std::size_t i = 0; i < made.size(); ++i) made[i]->Loaded();
  root.Loaded();
}

}  // namespace tvk
