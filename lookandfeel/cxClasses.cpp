/*
 * Implements the library's base classes on top of a little state shared by the whole unit. Timers
 * share one hidden window and one list of running identifiers, both made on first use; a WM_TIMER
 * reaches its timer only through a lookup in that list. Weak links hang on a controller that
 * exists while links are held, and TcxComponent's destructor clears those that point to it. The
 * unit's stop sets a flag before it frees the timer state, and the getters answer null from then
 * until the next start.
 */
#include "cxClasses.h"

#include "ClassRegistry.h"
#include "Controls.h"
#include "Forms.h"
#include "Hints.h"
#include "Lists.h"
#include "Sorts.h"
#include "Streams.h"
#include "dxCore.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tvk {

namespace {

bool gClassesFinalizing = false;  // the unit's shut-down began: no new timer list or window
TList* gTimerList = nullptr;
TcxTimerWindow* gTimerWindow = nullptr;

// Users counts every link handed out and not yet removed, Links only those whose object lives.
// With two links on one object, its end empties Links but leaves Users at 2, and the controller
// stays until both holders have removed theirs.
struct TObjectLinkController {
  std::vector<TcxObjectLink*> Links;  // the links whose object still lives
  int Users = 0;
};
TObjectLinkController* gLinkController = nullptr;

}  // namespace

// ---- Persistent objects

void TcxOwnedPersistent::Assign(const TPersistent& Source) {
  // ClassType is the run-time class of this object, so a source that reaches DoAssign has at least
  // this object's class and an override may cast it to that class. A source of a mere ancestor
  // class does not get there.
  if (Source.InheritsFrom(ClassType())) DoAssign(Source);
  else TPersistent::Assign(Source);
}

TPersistent* GetPersistentOwner(const TPersistent* APersistent) {
  return APersistent ? APersistent->GetOwner() : nullptr;
}

// ---- TcxFreeNotificator

void TcxFreeNotificator::AddSender(TComponent* ASender) {
  if (ASender) ASender->FreeNotification(this);
}

void TcxFreeNotificator::RemoveSender(TComponent* ASender) {
  if (ASender) ASender->RemoveFreeNotification(this);
}

void TcxFreeNotificator::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  // Each removal notice that arrives here raises the event; it is not checked against the
  // components given to AddSender.
  if (Operation == TOperation::opRemove && OnFreeNotification) CallHandler(OnFreeNotification, AComponent);
}

// ---- TcxDoublyLinkedObjectList

TcxDoublyLinkedObjectList::~TcxDoublyLinkedObjectList() { Clear(); }

TcxDoublyLinkedObject* TcxDoublyLinkedObjectList::Add() {
  TcxDoublyLinkedObject* object = CreateLinkedObject();
  object->FPrev = FLast;
  object->FNext = nullptr;
  object->FList = this;
  if (FLast) FLast->FNext = object;
  FLast = object;
  return object;
}

void TcxDoublyLinkedObjectList::Delete(TcxDoublyLinkedObject* ALinkedObject) {
  if (ALinkedObject) Unlink(ALinkedObject);
}

// Works for an object that is in no list too: its neighbours are null and it is nobody's last, so
// nothing changes. InsertBefore and InsertAfter rely on this to take both new and already linked
// objects.
void TcxDoublyLinkedObjectList::Unlink(TcxDoublyLinkedObject* ALinkedObject) {
  // Its own list's last moves, whichever list is asked.
  TcxDoublyLinkedObjectList* list = ALinkedObject->FList ? ALinkedObject->FList : this;
  if (ALinkedObject->FNext) ALinkedObject->FNext->FPrev = ALinkedObject->FPrev;
  else if (list->FLast == ALinkedObject) list->FLast = ALinkedObject->FPrev;
  if (ALinkedObject->FPrev) ALinkedObject->FPrev->FNext = ALinkedObject->FNext;
  // The cleared fields mark the object as free, so a second Unlink cannot disturb its former
  // neighbours.
  ALinkedObject->FPrev = ALinkedObject->FNext = nullptr;
  ALinkedObject->FList = nullptr;
}

void TcxDoublyLinkedObjectList::Remove(TcxDoublyLinkedObject*& ALinkedObject) {
  // Goes through the virtual Delete, so a descendant's override sees removals as well. A null
  // variable passes through both steps without effect.
  Delete(ALinkedObject);
  delete ALinkedObject;
  ALinkedObject = nullptr;
}

void TcxDoublyLinkedObjectList::Clear() {
  while (FLast) {
    TcxDoublyLinkedObject* object = FLast;
    // The anchor moves back before the object is freed, so the list is whole again at the time the
    // object's destructor runs.
    FLast = object->FPrev;
    if (FLast) FLast->FNext = nullptr;
    delete object;
  }
}

void TcxDoublyLinkedObjectList::InsertBefore(TcxDoublyLinkedObject* ADestination, TcxDoublyLinkedObject* ASource) {
  if (ASource == ADestination) return;
  Unlink(ASource);  // a move: an object linked twice would close the chain into a loop
  // Read only after Unlink: when ASource already stood right before ADestination, Unlink has just
  // changed this pointer. FLast needs no care here, since ASource always gets a successor.
  ASource->FPrev = ADestination->FPrev;
  ASource->FNext = ADestination;
  ASource->FList = ADestination->FList ? ADestination->FList : this;
  if (ADestination->FPrev) ADestination->FPrev->FNext = ASource;
  ADestination->FPrev = ASource;
}

void TcxDoublyLinkedObjectList::InsertAfter(TcxDoublyLinkedObject* ADestination, TcxDoublyLinkedObject* ASource) {
  if (ASource == ADestination) return;
  Unlink(ASource);
  // The list that ends at ADestination gets the new last, whichever list is asked.
  TcxDoublyLinkedObjectList* list = ADestination->FList ? ADestination->FList : this;
  ASource->FPrev = ADestination;
  ASource->FNext = ADestination->FNext;
  ASource->FList = list;
  if (ADestination->FNext) ADestination->FNext->FPrev = ASource;
  ADestination->FNext = ASource;
  // Must follow Unlink, which may itself have moved the last. In a list A, B, InsertAfter(B, A)
  // first leaves B alone as the last, then links A behind it and makes A the last.
  if (list->FLast == ADestination) list->FLast = ASource;
}

// Only the last object is anchored, so this and Count walk the whole chain on each call.
TcxDoublyLinkedObject* TcxDoublyLinkedObjectList::First() const {
  TcxDoublyLinkedObject* object = FLast;
  while (object && object->FPrev) object = object->FPrev;
  return object;
}

int TcxDoublyLinkedObjectList::Count() const {
  int count = 0;
  for (TcxDoublyLinkedObject* object = FLast; object; object = object->FPrev) ++count;
  return count;
}

// ---- Components

TcxComponent::~TcxComponent() {
  // The state is set before the links are cleared, and only if the normal course of destruction
  // has not set it already.
  if (!IsDestroying()) Destroying();
  ClearObjectLinks(this);
}

void TcxComponent::Loaded() {
  TComponent::Loaded();
  UpdateFakeLinks();
}

void TcxComponent::UpdateFakeLinks() {
  // The links matter only to a designer, so nothing is collected at run time, during destruction
  // or for a component without an owner.
  if (!IsDesigning() || IsDestroying() || !Owner()) return;
  std::vector<TComponent*> links;
  GetFakeComponentLinks(links);
  // Brings the list to exactly three entries: missing ones become null, and those past the third
  // are dropped.
  links.resize(3, nullptr);
  FakeComponentLink1 = links[0];
  FakeComponentLink2 = links[1];
  FakeComponentLink3 = links[2];
}

TcxScalableComponent::TcxScalableComponent(TComponent* AOwner)
    : TcxComponent(AOwner), FPixelsPerInch(Screen().PixelsPerInch()) {}

void TcxScalableComponent::DefineProperties(TFiler& AFiler) {
  TcxComponent::DefineProperties(AFiler);
  AFiler.DefineProperty(
      L"PixelsPerInch",
      [this](TReader& AReader) {
        const int32_t pixelsPerInch = AReader.ReadInteger();
        // Loaded divides by it.
        if (pixelsPerInch <= 0) throw EReadError(L"Invalid property value");
        SetPixelsPerInch(pixelsPerInch);
      },
      [this](TWriter& AWriter) { AWriter.WriteInteger(FPixelsPerInch); }, true);
}

void TcxScalableComponent::Loaded() {
  TcxComponent::Loaded();
  const int screen = Screen().PixelsPerInch();
  // The stored resolution is the divisor: a component saved at 96 and loaded on a screen of 144
  // gets DoChangeScale(144, 96), a growth by one half.
  if (FScalable && screen != FPixelsPerInch) DoChangeScale(screen, FPixelsPerInch);
  // Taken over even when the component is not scalable, so a later save writes the resolution of
  // this screen. It comes after the scaling, which still needs the old value.
  FPixelsPerInch = screen;
}

// ---- TcxMessageWindow

TcxMessageWindow::TcxMessageWindow()
    : FWindow(
          this,
          [this](TMessage& message) {
            HandleMessage(message);
            return true;
          },
          true) {}

void TcxMessageWindow::HandleMessage(TMessage& Message) {
  // Since the default procedure is called here, a descendant that overrides this must pass on the
  // messages it does not take, as TcxTimerWindow does.
  Message.Result = DefWindowProcW(Handle(), Message.Msg, Message.WParam, Message.LParam);
}

// ---- TcxTimer

TcxTimer::TcxTimer(TComponent* AOwner) : TComponent(AOwner), FEventID(reinterpret_cast<UINT_PTR>(this)) {}

TcxTimer::~TcxTimer() { StopTimer(); }

void TcxTimer::SetEnabled(bool AValue) {
  if (FEnabled == AValue) return;
  FEnabled = AValue;
  UpdateTimer();
}

void TcxTimer::SetInterval(unsigned AValue) {
  // An equal interval returns early so that a running timer keeps its current period; a changed
  // one stops and restarts it, and the wait begins anew.
  if (AValue == 0 || FInterval == AValue) return;
  FInterval = AValue;
  UpdateTimer();
}

// A handler is one of the conditions for running, so assigning one can start the timer and
// assigning an empty one stops it. Even a replacement restarts the period.
void TcxTimer::SetOnTimer(TNotifyEvent AValue) {
  FOnTimer = std::move(AValue);
  UpdateTimer();
}

void TcxTimer::DoTimer() {
  if (FOnTimer) CallHandler(FOnTimer, this);
}

// A new timer is enabled by default but has no handler, so it does not run until SetOnTimer
// supplies one.
bool TcxTimer::CanStartTimer() const { return FEnabled && !FTimerOn && FOnTimer; }

void TcxTimer::StartTimer() {
  if (!CanStartTimer()) return;
  TcxTimerWindow* window = GetTimerWindow();
  // During unload there is no window to run on: the timer stays off.
  SetTimerOn(window && SetTimer(window->Handle(), FEventID, FInterval, nullptr) != 0);
}

void TcxTimer::StopTimer() {
  if (!FTimerOn) return;
  // The variable is read directly instead of through GetTimerWindow, which would create a window
  // just to stop a timer on it. After the unit's stop it is null; the system timers ended with
  // their window, and only the flag is left to turn off.
  if (gTimerWindow) KillTimer(gTimerWindow->Handle(), FEventID);
  SetTimerOn(false);
}

// Keeps the flag and the list of running identifiers in step; the timer window trusts that list to
// tell live timers from freed ones. After shut-down there is no list and only the flag changes.
void TcxTimer::SetTimerOn(bool AValue) {
  if (FTimerOn == AValue) return;
  if (TList* list = GetTimerList()) {
    if (AValue) list->Add(reinterpret_cast<void*>(FEventID));
    else list->Remove(reinterpret_cast<void*>(FEventID));
  }
  FTimerOn = AValue;
}

void TcxTimer::UpdateTimer() {
  StopTimer();
  StartTimer();
}

void TcxTimerWindow::HandleMessage(TMessage& Message) {
  if (Message.Msg != WM_TIMER) {
    TcxMessageWindow::HandleMessage(Message);
    return;
  }
  // Only identifiers of running timers are addresses of live timers.
  TList* list = GetTimerList();
  // KillTimer does not take back a WM_TIMER already posted, so a message may name a timer that has
  // since been stopped or freed. The address is compared with the list before it is used as an
  // object.
  void* id = reinterpret_cast<void*>(Message.WParam);
  if (list && list->IndexOf(id) >= 0) static_cast<TcxTimer*>(id)->DoTimer();
  // Nothing of the timer is touched after DoTimer, because its handler may have freed it.
  Message.Result = 0;
}

TList* GetTimerList() {
  if (!gTimerList && !gClassesFinalizing) gTimerList = new TList();
  return gTimerList;
}

TcxTimerWindow* GetTimerWindow() {
  if (!gTimerWindow && !gClassesFinalizing) gTimerWindow = new TcxTimerWindow();
  return gTimerWindow;
}

std::unique_ptr<TcxTimer> CreateTimerWithHandler(unsigned AInterval, bool AEnabled, TNotifyEvent AOnTimer) {
  auto timer = std::make_unique<TcxTimer>(nullptr);
  // The handler goes in last, so the first two calls cannot start anything and the system timer is
  // started once, with the final interval. An AInterval of 0 leaves the default of 1000.
  timer->SetEnabled(AEnabled);
  timer->SetInterval(AInterval);
  timer->SetOnTimer(std::move(AOnTimer));
  return timer;
}

// ---- TcxObjectList

TcxObjectList::~TcxObjectList() { Clear(); }

void TcxObjectList::Clear() {
  if (FOwnObjects)
    for (int i = Count() - 1; i >= 0; --i) delete Items(i);
  TList::Clear();
}

void TcxObjectList::FreeAndDelete(int AIndex) {
  TObject* object = Items(AIndex);
  // The entry goes before the object is freed, so the list no longer holds it when its destructor
  // runs. The object is freed whether or not the list owns its objects.
  Delete(AIndex);
  delete object;
}

int TcxObjectList::FreeAndRemove(TObject* AObject) {
  int index = IndexOf(AObject);
  if (index >= 0) FreeAndDelete(index);
  return index;
}

// ---- TcxEventHandlerCollection

void TcxEventHandlerCollection::Add(const TcxEventHandler& AEvent) {
  if (IndexOf(AEvent) < 0) FEvents.push_back(AEvent);
}

// An unknown handler gives index -1, which Delete ignores.
void TcxEventHandlerCollection::Remove(const TcxEventHandler& AEvent) { Delete(IndexOf(AEvent)); }

int TcxEventHandlerCollection::IndexOf(const TcxEventHandler& AEvent) const {
  auto it = std::find(FEvents.begin(), FEvents.end(), AEvent);
  return it == FEvents.end() ? -1 : int(it - FEvents.begin());
}

void TcxEventHandlerCollection::Delete(int AIndex) {
  if (AIndex >= 0 && AIndex < Count()) FEvents.erase(FEvents.begin() + AIndex);
}

void TcxEventHandlerCollection::CallEvents(TObject* Sender, const void* AEventArgs) {
  // A handler may remove itself or another one.
  TellListed(FEvents, TListOrder::FirstToLast,
             [&](const TcxEventHandler& handler) { handler(Sender, AEventArgs); });
}

void TcxEventHandlerCollection::CallEvents(TObject* Sender) {
  struct TEmpty {
  } empty;
  // Handlers receive the address of a real, though empty, record and not a null pointer.
  CallEvents(Sender, &empty);
}

void TcxEventHandlerCollection::CallEventsGuarded(TObject* Sender) noexcept {
  struct TEmpty {
  } empty;
  TellListed(FEvents, TListOrder::FirstToLast, [&](const TcxEventHandler& handler) {
    // The guard stands around each single handler and not around the walk: an error of one would
    // otherwise keep the rest from being told, and would end the program if it left this noexcept
    // method.
    CallGuarded(nullptr, [&] { handler(Sender, &empty); });
  });
}

// ---- TcxRegisteredClassList

bool TcxRegisteredClassList::Find(TClass AItemClass, int& AIndex) const {
  // After a result of false this is either still -1, for no related entry, or the index of the
  // lowest descendant entry, the last one the backward walk met.
  AIndex = -1;
  for (int i = Count() - 1; i >= 0; --i) {
    TClass item = FItems[std::size_t(i)].ItemClass;
    if (AItemClass->InheritsFrom(item)) {
      AIndex = i;
      return true;
    }
    if (item->InheritsFrom(AItemClass)) AIndex = i;
  }
  return false;
}

void TcxRegisteredClassList::Register(TClass AItemClass, TClass ARegisteredClass) {
  int index = -1;
  // Keeps ancestors ahead of descendants. If Mid derives from Base and Leaf from Mid, adding Mid
  // to Base, Leaf first notes Leaf at 1, then stops at Base at 0 with true, and Mid goes in at 1.
  // A second entry for the same class lands after the first, so the backward walk finds the newer
  // one.
  std::size_t at = Find(AItemClass, index) ? std::size_t(index) + 1 : index >= 0 ? std::size_t(index) : FItems.size();
  FItems.insert(FItems.begin() + std::ptrdiff_t(at), TItem{AItemClass, ARegisteredClass});
}

void TcxRegisteredClassList::Unregister(TClass AItemClass, TClass ARegisteredClass) {
  std::erase_if(FItems, [&](const TItem& item) {
    return item.ItemClass == AItemClass && item.RegisteredClass == ARegisteredClass;
  });
}

TClass TcxRegisteredClassList::FindClass(TClass AItemClass) const {
  int index = -1;
  return Find(AItemClass, index) ? FItems[std::size_t(index)].RegisteredClass : nullptr;
}

// ---- TcxRegisteredClasses

void TcxRegisteredClasses::Register(TClass AClass, const WideString& ADescription) {
  // A class already present leaves at once, so it is not passed to the streaming registry again
  // either.
  if (GetIndexByClass(AClass) >= 0) return;
  FItems.push_back({ADescription, AClass});
  if (FSorted) Sort();
  if (FRegisterClasses) RegisterClass(AClass);
}

void TcxRegisteredClasses::Unregister(TClass AClass) {
  int index = GetIndexByClass(AClass);
  if (index >= 0) FItems.erase(FItems.begin() + index);
}

TClass TcxRegisteredClasses::FindByClassName(std::wstring_view AClassName) const {
  for (const TEntry& entry : FItems)
    if (AClassName == entry.Class->Name) return entry.Class;
  return nullptr;
}

TClass TcxRegisteredClasses::FindByDescription(std::wstring_view ADescription) const {
  // Without this an entry that has no description would match an empty text.
  if (ADescription.empty()) return nullptr;
  for (const TEntry& entry : FItems)
    if (ExtractDescription(entry.Text) == ADescription) return entry.Class;
  return nullptr;
}

WideString TcxRegisteredClasses::GetDescriptionByClass(TClass AClass) const {
  int index = GetIndexByClass(AClass);
  return index >= 0 ? ExtractDescription(FItems[std::size_t(index)].Text) : WideString();
}

WideString TcxRegisteredClasses::GetHintByClass(TClass AClass) const {
  int index = GetIndexByClass(AClass);
  return index >= 0 ? ExtractHint(FItems[std::size_t(index)].Text) : WideString();
}

int TcxRegisteredClasses::GetIndexByClass(TClass AClass) const {
  for (std::size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].Class == AClass) return int(i);
  return -1;
}

// Turning sorting off leaves the entries in their present order; later ones are then appended.
void TcxRegisteredClasses::SetSorted(bool AValue) {
  if (FSorted == AValue) return;
  FSorted = AValue;
  if (FSorted) Sort();
}

int TcxRegisteredClasses::CompareItems(int AIndex1, int AIndex2) const {
  const WideString a = ExtractDescription(FItems[std::size_t(AIndex1)].Text);
  const WideString b = ExtractDescription(FItems[std::size_t(AIndex2)].Text);
  // CompareStringW answers 1, 2 or 3 for less, equal or greater; taking away CSTR_EQUAL, which is
  // 2, gives the usual -1, 0 or 1.
  return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.c_str(), int(a.size()), b.c_str(), int(b.size())) -
         CSTR_EQUAL;
}

void TcxRegisteredClasses::Sort() {
  // Positions are sorted instead of the entries, because CompareItems takes indexes into FItems
  // and the entries must not move while it is being called. The new order is built in a second
  // vector and put in place at the end.
  std::vector<int> order(FItems.size());
  std::iota(order.begin(), order.end(), 0);
  // A descendant's comparer need be no order: the library's own sort keeps every entry once.
  StableMergeSort(order, [this](int a, int b) { return CompareItems(a, b) < 0; });
  std::vector<TEntry> sorted;
  sorted.reserve(FItems.size());
  for (int i : order) sorted.push_back(FItems[std::size_t(i)]);
  FItems = std::move(sorted);
}

// ---- Object links

TcxObjectLink* AddObjectLink(TObject* AObject) {
  if (!AObject) return nullptr;
  if (!gLinkController) gLinkController = new TObjectLinkController();
  ++gLinkController->Users;
  auto* link = new TcxObjectLink{AObject};
  gLinkController->Links.push_back(link);
  return link;
}

void RemoveObjectLink(TcxObjectLink* ALink) {
  if (!ALink) return;
  if (gLinkController) {
    // A link whose object is gone was already taken out by ClearObjectLinks, so only one with a
    // live object has to be searched for.
    if (ALink->Ref) std::erase(gLinkController->Links, ALink);
    // Counts down for dead links too, so the controller goes with the very last link, whatever
    // became of the objects.
    if (--gLinkController->Users == 0) {
      delete gLinkController;
      gLinkController = nullptr;
    }
  }
  delete ALink;
}

void ClearObjectLinks(TObject* AObject) {
  if (!gLinkController || !AObject) return;
  std::erase_if(gLinkController->Links, [AObject](TcxObjectLink* link) {
    if (link->Ref != AObject) return false;
    // The link is only emptied and dropped from the list, not freed: its holder still reads Ref
    // through it and must give it to RemoveObjectLink.
    link->Ref = nullptr;
    return true;
  });
}

int ObjectLinkCount() { return gLinkController ? gLinkController->Users : 0; }

// ---- Free functions

// The two parts of a "short|long" text, as the class library's hints split them.
WideString ExtractDescription(const WideString& AText) { return GetShortHint(AText); }

WideString ExtractHint(const WideString& AText) { return GetLongHint(AText); }

const char* GetCharPtrAt(const std::string& AText, int APos) {
  // One place past the end is allowed and gives the terminating zero: for "abc", position 4 is
  // valid, while 0 and 5 give null.
  if (APos < 1 || std::size_t(APos) > AText.size() + 1) return nullptr;
  return AText.c_str() + (APos - 1);
}

int GetCharSizeAt(const std::string& AText, int APos) {
  const char* at = GetCharPtrAt(AText, APos);
  // Both a position out of range and the end of the text count as size 0.
  if (!at || !*at) return 0;
  return int(CharNextA(at) - at);
}

void CallNotifyEventIfAssigned(const TNotifyEvent& AEvent, TObject* ASender) { CallNotifyEvent(ASender, AEvent); }

SIZE MakeSize(int X, int Y) { return SIZE{X, Y}; }

int GetRangeCenter(int A, int B) {
  // Added in 64 bits, since two large int values could overflow.
  const long long sum = static_cast<long long>(A) + B;
  // Division truncates towards zero, so a sum of zero or less is lowered by 1 first: -3 becomes -4
  // / 2 = -2, -4 becomes -5 / 2 = -2, and 0 becomes -1 / 2 = 0.
  return int(sum > 0 ? sum / 2 : (sum - 1) / 2);
}

// Negative zero gives 1; a NaN fails the comparison and gives -1.
int SignOf(double AValue) { return AValue >= 0 ? 1 : -1; }

WideString GetLocalizedResString(const TResStringRec* AResString) { return LoadResString(AResString); }

// ---- Unit start-up and shut-down

void cxClassesUnitStart() {
  // Undoes an earlier stop, so that the timer list and window can be made again after a restart.
  gClassesFinalizing = false;
  StartClassGroup(&TControl::StaticClassInfo());
  GroupDescendentsWith(&TcxComponent::StaticClassInfo(), &TControl::StaticClassInfo());
}

void cxClassesUnitStop() {
  // Set before anything is freed, so that a getter called during the deletes cannot make a new
  // list or window.
  gClassesFinalizing = true;
  // Each variable is null before its object is destroyed. With the list gone first, a WM_TIMER
  // that still arrives while the window is being freed finds no list and calls no timer.
  delete std::exchange(gTimerList, nullptr);
  delete std::exchange(gTimerWindow, nullptr);
}

}  // namespace tvk
