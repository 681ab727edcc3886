/*
 * Implements the base editor control, which holds a value, shows it through an optional inner
 * control and carries user input through permission, validation and posting. Keys and clipboard
 * commands ask DoEditing first; text changes arrive in InnerEditChanged, and leaving the editor
 * runs ValidateEdit and then InternalPostEditValue, which stores through the data binding.
 * AfterConstruction must run before use, because it creates the properties, the inner edit and the
 * binding. Modified flags are saved on a stack around handlers, change events can be locked and
 * replayed, and link scopes notice an editor freed by its own handler. The later part lays out
 * size, anchors and buttons, and a list at the end reuses in-place editors by their properties.
 */
#include "cxCustomEdit.h"

#include "Application.h"
#include "Dialogs.h"
#include "Forms.h"
#include "Variants.h"
#include "cxEditConsts.h"

#include <algorithm>

namespace tvk {

namespace {

// A change-event lock for a scope; the unlock replays held-back events when
// asked. An editor freed inside the scope (by a handler) is not unlocked.
class TChangeEventsLock {
public:
  // The link watches the editor from before the lock is taken, so the destructor can tell whether
  // it outlived the scope.
  TChangeEventsLock(TcxCustomEdit& AEdit, bool AReplay) : FEdit(AEdit), FLink(&AEdit), FReplay(AReplay) {
    FEdit.LockChangeEvents(true);
  }
  // The replay runs change handlers, whose error must not leave a destructor.
  ~TChangeEventsLock() {
    if (FLink.Alive()) CallGuarded(nullptr, [this] { FEdit.LockChangeEvents(false, FReplay); });
  }
  // A copy would release the same lock a second time.
  TChangeEventsLock(const TChangeEventsLock&) = delete;
  TChangeEventsLock& operator=(const TChangeEventsLock&) = delete;

private:
  // Dangles once a handler has freed the editor, so it is used in the destructor only after FLink
  // has answered.
  TcxCustomEdit& FEdit;
  TcxObjectLinkScope FLink;
  bool FReplay;
};

// ceil(n / 2): n div 2, plus 1 for an odd n.
// The part of a hint before "|".
WideString ShortHintOf(const WideString& AHint) { return AHint.substr(0, AHint.find(L'|')); }

// Serves both to take an anchor and to work the position back from it, so an odd size does not
// drift: with left 10 and width 7 the anchor is 10 + 4 = 14, and 14 - 4 gives 10 again.
int HalfUp(int N) { return N / 2 + (N % 2 != 0 ? 1 : 0); }

bool IsLoadingOrDestroying(const TComponent& AComponent) {
  return (AComponent.ComponentState() & (csLoading | csDestroying)) != 0;
}

// Runs in the constructor's initialiser list, before FProperties exists and while a virtual call
// could not reach a derived class. The class is therefore passed in, and a throwaway properties
// object without an owner gives the answer.
TcxContainerStyleClass StyleClassOfProperties(TcxCustomEditPropertiesClass APropertiesClass) {
  std::unique_ptr<TcxCustomEditProperties> probe(APropertiesClass->Create(nullptr));
  return probe->GetStyleClass();
}

// Asks a throwaway properties object in the same way; the view info made here outlives it and
// belongs to the caller.
std::unique_ptr<TcxContainerViewInfo> ViewInfoOfProperties(TcxCustomEditPropertiesClass APropertiesClass) {
  std::unique_ptr<TcxCustomEditProperties> probe(APropertiesClass->Create(nullptr));
  return std::unique_ptr<TcxContainerViewInfo>(probe->GetViewInfoClass()->Create());
}

}  // namespace

TcxCustomEditClass TcxCustomEditProperties::ContainerClass() { return EditClassOf<TcxCustomEdit>(); }

// ---- TcxEditChangeEventsCatcher

void TcxEditChangeEventsCatcher::Lock(bool ALock, bool AInvokeChangedOnUnlock) {
  if (ALock) {
    // Cleared by the outermost lock alone, so an event noted under it survives a nested lock.
    if (FLockCount == 0) OnChangeEvent = OnEditValueChangedEvent = false;
    ++FLockCount;
    return;
  }
  // An unlock without a lock is ignored and the count stays at 0.
  if (FLockCount <= 0) return;
  // The unlock that brings the count to 0 decides about the replay. With two locks, a first unlock
  // asking for it takes 2 to 1 and returns; if the second does not ask, nothing fires, and the
  // noted events are dropped by the next outermost lock.
  if (--FLockCount != 0 || !AInvokeChangedOnUnlock || IsLoadingOrDestroying(*FEdit)) return;
  TcxObjectLinkScope link(FEdit);
  // The flag is reset before the handler runs, so an event noted during the replay is not wiped
  // afterwards. The handler may free the editor, and this catcher with it, hence the link check
  // before the next member is read.
  if (std::exchange(OnChangeEvent, false) && FEdit->HasChangeHandlers()) FEdit->FireOnChange();
  if (!link.Alive()) return;
  if (std::exchange(OnEditValueChangedEvent, false) && FEdit->HasEditValueChangedHandlers())
    FEdit->FireOnEditValueChanged();
}

// ---- TcxEditDataBinding

TcxEditDataBinding::TcxEditDataBinding(TcxCustomEdit* AEdit)
    : TcxEditDataBinding(AEdit, std::make_unique<TcxCustomEditDefaultValuesProvider>(nullptr)) {}

// Takes over the provider, which is used without a null test, so AProvider must not be null.
TcxEditDataBinding::TcxEditDataBinding(TcxCustomEdit* AEdit,
                                       std::unique_ptr<TcxCustomEditDefaultValuesProvider> AProvider)
    : FEdit(AEdit), FIDefaultValuesProvider(std::move(AProvider)) {}

TcxEditDataBinding::~TcxEditDataBinding() = default;

TPersistent* TcxEditDataBinding::GetOwner() const { return FEdit; }

void TcxEditDataBinding::ProvidersChangedNotify() {
  // Without a repository item the editor's own properties report back through OnPropertiesChanged.
  // With one that hook is not set, so the editor is told directly.
  TcxCustomEditProperties* properties = FEdit->ActiveProperties();
  if (!FEdit->RepositoryItem()) {
    properties->Changed();
    return;
  }
  // Told once, through the edit below rather than the properties' own notification.
  WithinBracket([&] { properties->BeginUpdate(); }, [&] { properties->EndUpdate(false); },
                [&] { properties->Changed(); });
  FEdit->PropertiesChanged(properties);
}

Variant TcxEditDataBinding::GetDisplayValue() { return Variant(FEdit->GetInnerEditText()); }
void TcxEditDataBinding::SetDisplayValue(const Variant& AValue) { FEdit->SetInnerEditValue(AValue); }
bool TcxEditDataBinding::IsDataAvailable() { return FIDefaultValuesProvider->IsDataAvailable(); }
bool TcxEditDataBinding::Editing() { return FEdit->ModifiedAfterEnter(); }
bool TcxEditDataBinding::Modified() { return FEdit->ModifiedAfterEnter(); }
Variant TcxEditDataBinding::GetStoredValue() { return FEdit->EditValue(); }
void TcxEditDataBinding::ResetEditor() { FEdit->ResetEditValue(); }

// This binding has no separate edit mode: entering it just marks the editor as modified. From then
// on DoEditing stops at Modified() and does not ask OnEditing again until the flag is cleared.
bool TcxEditDataBinding::EnterEditMode() {
  FEdit->SetModifiedAfterEnter(true);
  return true;
}

bool TcxEditDataBinding::CanCheckEditorValue() { return FEdit->IsDesigning() || !FEdit->ModifiedAfterEnter(); }

// A change in an editor without the focus does not count as the user's, so it leaves the flags
// alone.
void TcxEditDataBinding::SetModified() {
  if (FEdit->Focused()) FEdit->SetModifiedAfterEnter(true);
}

void TcxEditDataBinding::UpdateDisplayValue() { FEdit->SynchronizeDisplayValue(); }

// ---- TcxCustomEditData

TcxCustomEditData::TcxCustomEditData(TcxCustomEdit* AEdit)
    : FEdit(AEdit), FFreeNotificator(std::make_unique<TcxFreeNotificator>(nullptr)) {
  // The data can outlive its editor; the cleared pointer keeps Clear and the destructor away from
  // the freed object.
  FFreeNotificator->OnFreeNotification = [this](TComponent* AComponent) {
    if (AComponent == FEdit) FEdit = nullptr;
  };
  FFreeNotificator->AddSender(FEdit);
  // For data just being created by Activate this does no more than set FCleared, because the
  // editor does not hold it as FEditData yet. Activate stores it there and attaches it again.
  Clear();
}

TcxCustomEditData::~TcxCustomEditData() {
  if (FEdit) FFreeNotificator->RemoveSender(FEdit);
}

void TcxCustomEditData::Clear() {
  FCleared = true;
  if (FEdit) FEdit->AttachEditData(this);
}

// ---- TcxCustomEdit: construction

TcxCustomEdit::TcxCustomEdit(TComponent* AOwner, bool AIsInplace)
    : TcxCustomEdit(AOwner, AIsInplace, EditPropertiesClassOf<TcxCustomEditProperties>()) {}

// Sets up just what the container needs. Virtual calls would not reach a derived class from here,
// so creating the properties, inner edit and binding is left to AfterConstruction.
TcxCustomEdit::TcxCustomEdit(TComponent* AOwner, bool AIsInplace, TcxCustomEditPropertiesClass APropertiesClass)
    : TcxCustomEditContainer(AOwner, StyleClassOfProperties(APropertiesClass), ViewInfoOfProperties(APropertiesClass)),
      FIsInplace(AIsInplace) {
  SetControlStyle(ControlStyle() | csActionClient);
  FEditValue = Null();
}

void TcxCustomEdit::AfterConstruction() {
  TcxCustomEditContainer::AfterConstruction();
  // A second call goes no further than the container's part; initialising again would replace the
  // properties and the binding while they are in use.
  if (FInitialized) return;
  FInitialized = true;
  InitializeEditor();
  if (HandleAllocated()) ShortRefreshContainer(false);
}

Variant TcxCustomEdit::GetClearValue() { return Null(); }

TcxCustomEditPropertiesClass TcxCustomEdit::GetPropertiesClass() const {
  return EditPropertiesClassOf<TcxCustomEditProperties>();
}

void TcxCustomEdit::InitializeEditor() {
  // The order matters. The catcher comes first because change events consult it; the properties
  // follow because the content parameters and the inner edit both ask ActiveProperties(), which
  // works without a binding as long as there is no repository item.
  FChangeEventsCatcher = std::make_unique<TcxEditChangeEventsCatcher>(this);
  FProperties.reset(GetPropertiesClass()->Create(this));
  InitContentParams();
  SetControlStyle(ControlStyle() | csCaptureMouse | csSetCaption);
  SetTabStop(true);
  FInnerEdit = CreateInnerEdit();
  if (FInnerEdit) {
    InitInnerEdit();
    SetInnerControl(FInnerEdit->GetInnerControl());
  }
  MarkReplicatable(this);
  FDataBinding = CreateDataBinding();
  FAutoSize = !FIsInplace;
  FCaptureButtonVisibleIndex = -1;
  FEditValue = GetClearValue();
  FLockValidate = 0;
  FUpdate = false;
  // Hooked up only now, since PropertiesChanged asks FDataBinding whether the data is available
  // and would fail on a binding not yet created.
  FProperties->OnPropertiesChanged = [this](TObject* Sender) { PropertiesChanged(Sender); };
  // An in-place editor asks for all keys and the arrows, so that they are not taken for moving
  // between controls. Tab is added only when there is no inner edit class.
  if (FIsInplace) SetKeys(Keys() | kAll | kArrows | (HasInnerEditClass() ? 0u : unsigned(kTab)));
  FDblClickTimer = CreateTimerWithHandler(GetSystemDoubleClickTime(), false,
                                          [this](TObject* Sender) { DoubleClickTimerFired(Sender); });
  // The own properties of an in-place editor get no provider here.
  if (!FIsInplace) FProperties->SetIDefaultValuesProvider(FDataBinding->IDefaultValuesProvider());
  ViewInfo().Edit = this;
  // Used up by the first SetParent with a real parent, which then does the first full update.
  FIsJustCreated = true;
}

void TcxCustomEdit::InitContentParams() {
  std::unique_ptr<TcxCustomEditViewData> viewData = CreateEditViewData();
  ContentParams.Offsets = viewData->ContentOffset;
  ContentParams.SizeCorrection = viewData->GetEditContentSizeCorrection();
  ContentParams.Options = ecoOffsetButtonContent;
  // Set last: once it is on, CreateEditViewData copies ContentParams into the view data of an
  // in-place editor, and the values read above would come from fields not filled yet.
  FIsContentParamsInitialized = true;
}

void TcxCustomEdit::MarkReplicatable(TControl* AControl) {
  AControl->SetControlStyle(AControl->ControlStyle() | csReplicatable);
  if (auto* windowed = dynamic_cast<TWinControl*>(AControl))
    for (int i = 0; i < windowed->ControlCount(); ++i) MarkReplicatable(windowed->Controls(i));
  // Scroll bars and the size grip are marked by name, and only on the outer call, since the
  // recursion into children passes other controls.
  if (AControl == this) {
    if (HScrollBar()) MarkReplicatable(HScrollBar());
    if (VScrollBar()) MarkReplicatable(VScrollBar());
    if (SizeGrip()) MarkReplicatable(SizeGrip());
  }
}

IcxCustomInnerEdit* TcxCustomEdit::CreateInnerEdit() {
  TWinControl* control = CreateInnerControl();
  if (!control) return nullptr;
  // A control can hand out an adapter in place of itself, and that one is preferred. A control
  // with neither interface gives null, and the editor then runs without an inner edit.
  if (auto* query = Supports<IcxInnerEditAdapterQuery>(control, IID_IcxInnerEditAdapterQuery))
    return query->GetAdapter();
  return Supports<IcxCustomInnerEdit>(control, IID_IcxCustomInnerEdit);
}

void TcxCustomEdit::InitInnerEdit() {
  FInnerEdit->SetParent(this);
  // Over the text the editor itself answers for the hint.
  if (TWinControl* inner = FInnerEdit->GetInnerControl()) inner->SetParentShowHint(false);
  // When the properties say no, InternalSetEditValue raises the change event itself. The two ways
  // exclude each other so that one change is not reported twice.
  if (ActiveProperties()->InnerEditNotifiesChange())
    FInnerEdit->SetOnChange([this](TObject* Sender) { InnerEditChanged(Sender); });
}

std::unique_ptr<TcxEditDataBinding> TcxCustomEdit::CreateDataBinding() {
  return std::make_unique<TcxEditDataBinding>(this);
}

TcxCustomEdit::~TcxCustomEdit() {
  // The order undoes the links before their targets go: the timer and the repository item can no
  // longer call in, the inner window hook is taken off, and the properties lose their callback and
  // provider before the binding behind both is freed.
  FDblClickTimer.reset();
  if (FRepositoryItem) FRepositoryItem->RemoveListener(this);
  UnsubclassInnerEdit();
  FInnerEdit = nullptr;
  if (FProperties) {
    FProperties->OnPropertiesChanged = nullptr;
    if (!FIsInplace) FProperties->SetIDefaultValuesProvider(nullptr);
  }
  FDataBinding.reset();
  FPrevModifiedList.clear();
  FProperties.reset();
  FChangeEventsCatcher.reset();
}

bool TcxCustomEdit::GetInterface(const GUID& iid, void** obj) {
  // The cast selects the interface's own base subobject, whose address can differ from that of the
  // editor; a bare this stored through the void pointer would lose that difference.
  if (IsEqualGUID(iid, IID_IcxEditRepositoryItemListener)) {
    *obj = static_cast<IcxEditRepositoryItemListener*>(this);
    return true;
  }
  if (IsEqualGUID(iid, IID_IcxSpellCheckedEdit)) {
    *obj = static_cast<IcxSpellCheckedEdit*>(this);
    return true;
  }
  return TcxCustomEditContainer::GetInterface(iid, obj);
}

// ---- Values

TcxCustomEditProperties* TcxCustomEdit::ActiveProperties() {
  // More than a getter: the properties of a repository item can serve several editors, so each
  // call puts this editor's provider in before handing them out. With an item set, FDataBinding
  // must exist.
  if (!FRepositoryItem) return FProperties.get();
  TcxCustomEditProperties& properties = FRepositoryItem->Properties();
  properties.SetIDefaultValuesProvider(FDataBinding->IDefaultValuesProvider());
  return &properties;
}

void TcxCustomEdit::AssignEditValue(const Variant& AValue) {
  // While the lock is held the value is dropped without an error, for instance when an OnEditing
  // handler of an in-place editor assigns one.
  if (FEditValueChangingLockCount > 0) return;
  LockClick(true);
  TFinally unlock([this] { LockClick(false); });
  // A value that comes from the user needs the permission of DoEditing; one set by the program
  // does not.
  if (!FKeyboardAction || DoEditing()) InternalSetEditValue(AValue, true);
}

// Does the same as AssignEditValue but does not hold back Click().
void TcxCustomEdit::AssignInternalEditValue(const Variant& AValue) {
  if (FEditValueChangingLockCount > 0) return;
  if (!FKeyboardAction || DoEditing()) InternalSetEditValue(AValue, true);
}

void TcxCustomEdit::InternalSetEditValue(const Variant& AValue, bool) {
  if (FKeyboardAction && !DoEditing()) return;
  bool changed = false;
  TcxCustomEditProperties* properties = ActiveProperties();
  // Properties that cannot compare values leave changed at false, so no event is raised from here
  // for them.
  if (properties->CanCompareEditValue()) changed = !VarEqualsEx(AValue, FEditValue);
  FEditValue = AValue;
  SynchronizeDisplayValue();
  // Comes after the display is synchronised, because writing the text can run InnerEditChanged,
  // which marks a focused editor as modified. A program's value ends unmodified this way.
  if (FKeyboardAction)
    SetModifiedAfterEnter(true);
  else
    SetEditModified(false);
  if (!changed) return;
  // The first handler may free the editor, so the link is asked before the second event.
  TcxObjectLinkScope link(this);
  EditValueChanged();
  if (link.Alive() && !ActiveProperties()->InnerEditNotifiesChange()) DoChangeEvent();
}

Variant TcxCustomEdit::ReadEditingValue() {
  // While the user is typing, the answer is the text not validated yet; otherwise it is the stored
  // value.
  if (Focused() && !FIsEditValidated && FModifiedAfterEnter) return GetEditorTextValue();
  return EditValue();
}

// The two setters are not symmetrical. This one clears both flags with false but sets only
// FModified with true; SetModifiedAfterEnter sets both with true but leaves FModified as it is
// with false.
void TcxCustomEdit::SetEditModified(bool AValue) {
  FModified = AValue;
  if (!AValue) FModifiedAfterEnter = false;
}

void TcxCustomEdit::SetModifiedAfterEnter(bool AValue) {
  FModifiedAfterEnter = AValue;
  if (AValue) {
    // New input makes an earlier validation worthless, so ValidateEdit will look at the text
    // again.
    FIsEditValidated = false;
    FModified = true;
  }
}

void TcxCustomEdit::Clear() { SetEditValue(GetClearValue()); }
void TcxCustomEdit::Reset() { FDataBinding->ResetEditor(); }

void TcxCustomEdit::SetValidatableEditValue(const Variant& AEditValue) {
  // Treats the value as typed by the user, so DoEditing is asked and the editor counts as modified
  // afterwards.
  TValueScope keyboard(FKeyboardAction, true);
  SetEditValue(AEditValue);
}

void TcxCustomEdit::PostEditValue() {
  if (FIsPosting) return;  // a post handler's own post: the running one does it
  if (CanPostEditValue())
    InternalPostEditValue(true);
  else if (Focused())
    PostOnImmediateEditing();
}

bool TcxCustomEdit::CanPostEditValue() { return !IsDesigning() && FDataBinding->CanPostEditorValue(); }

// Locks are counted, so nested ones hold until the last is released; an unlock too many is
// ignored.
void TcxCustomEdit::LockClick(bool ALock) {
  if (ALock)
    ++FClickLockCount;
  else if (FClickLockCount > 0)
    --FClickLockCount;
}

void TcxCustomEdit::LockEditValueChanging(bool ALock) {
  if (ALock)
    ++FEditValueChangingLockCount;
  else if (FEditValueChangingLockCount > 0)
    --FEditValueChangingLockCount;
}

bool TcxCustomEdit::InternalFocused() { return !ActiveProperties()->FocusDependentState() || Focused(); }

bool TcxCustomEdit::Focused() const { return TcxCustomEditContainer::Focused(); }

// ABounds is left untouched when the answer is false.
bool TcxCustomEdit::GetShownInnerEditBounds(RECT& ABounds) {
  TWinControl* control = InnerControl();
  if (!control || !control->Visible()) return false;
  ABounds = control->BoundsRect();
  return true;
}

bool TcxCustomEdit::IsContainerInnerControl() {
  return Supports<IcxContainerInnerControl>(this, IID_IcxContainerInnerControl) != nullptr;
}

void TcxCustomEdit::InitiateAction() {
  TcxCustomEditContainer::InitiateAction();
  ActiveProperties()->UpdateButtonActions();
}

bool TcxCustomEdit::IsRepositoryItemAcceptable(TcxEditRepositoryItem* AItem) {
  // Null is accepted and stands for going back to the own properties. An item must have the
  // editor's properties class or one derived from it, since the editor will use the item's
  // properties as its own.
  return !AItem || AItem->Properties().PropertiesClass()->InheritsFrom(GetPropertiesClass()->Info());
}

bool TcxCustomEdit::IsChildWindow(HWND AWnd) {
  return HandleAllocated() && AWnd && (AWnd == Handle() || ::IsChild(Handle(), AWnd));
}

void TcxCustomEdit::DoOnValidate(Variant& ADisplayValue, TCaption& AErrorText, bool& AError) {
  // The editor's own handler goes first and the repository item's second, on the same variables,
  // so the second sees the text and the error the first one left.
  TcxObjectLinkScope link(this);
  if (FProperties->OnValidate) CallHandler(FProperties->OnValidate, this, ADisplayValue, AErrorText, AError);
  // An editor its handler freed has no error left to show.
  if (!link.Alive()) {
    AError = false;
    return;
  }
  if (FRepositoryItem && FRepositoryItem->Properties().OnValidate)
    CallHandler(FRepositoryItem->Properties().OnValidate, this, ADisplayValue, AErrorText, AError);
  if (!link.Alive()) AError = false;
}

// ---- Change events

bool TcxCustomEdit::HasChangeHandlers() {
  return bool(FProperties->OnChange) || bool(ActiveProperties()->OnChange);
}

bool TcxCustomEdit::HasEditValueChangedHandlers() {
  return bool(FProperties->OnEditValueChanged) || bool(ActiveProperties()->OnEditValueChanged);
}

// Saves both flags on a stack; every push needs its pop, also when a handler throws. Popping an
// empty stack does nothing.
void TcxCustomEdit::PushModifiedState() { FPrevModifiedList.push_back({FModified, FModifiedAfterEnter}); }

void TcxCustomEdit::PopModifiedState() {
  if (FPrevModifiedList.empty()) return;
  const TcxEditModifiedState state = FPrevModifiedList.back();
  FPrevModifiedList.pop_back();
  // Written directly rather than through the setters, because SetModifiedAfterEnter(true) would
  // also clear FIsEditValidated.
  FModified = state.Modified;
  FModifiedAfterEnter = state.ModifiedAfterEnter;
}

void TcxCustomEdit::FireOnChange() {
  TcxObjectLinkScope link(this);
  if (FProperties->OnChange) CallHandler(FProperties->OnChange, this);
  if (link.Alive() && FRepositoryItem && FRepositoryItem->Properties().OnChange)
    CallHandler(FRepositoryItem->Properties().OnChange, this);
}

void TcxCustomEdit::FireOnEditValueChanged() {
  TcxObjectLinkScope link(this);
  if (FProperties->OnEditValueChanged) CallHandler(FProperties->OnEditValueChanged, this);
  if (link.Alive() && FRepositoryItem && FRepositoryItem->Properties().OnEditValueChanged)
    CallHandler(FRepositoryItem->Properties().OnEditValueChanged, this);
}

void TcxCustomEdit::DoChangeEvent() {
  if (IsLoadingOrDestroying(*this)) return;
  TcxObjectLinkScope link(this);
  if (HasChangeHandlers()) {
    // Under a lock the event is only noted, so any number of changes become one replayed event.
    if (FChangeEventsCatcher->IsLocked()) {
      FChangeEventsCatcher->OnChangeEvent = true;
    } else if (FIsInplace) {
      // Handlers of an in-place editor see it as modified while they run; afterwards the flags are
      // as before, also when a handler throws. A freed editor has no stack left to pop.
      PushModifiedState();
      FModified = FModifiedAfterEnter = true;
      try {
        FireOnChange();
      } catch (...) {
        if (link.Alive()) PopModifiedState();
        throw;
      }
      if (!link.Alive()) return;
      PopModifiedState();
    } else {
      FireOnChange();
      if (!link.Alive()) return;
    }
  }
  TcxCustomEditProperties* properties = ActiveProperties();
  // Properties that can neither report changes through the inner edit nor compare values would
  // otherwise get no value-changed event, so each change counts as one.
  if (!properties->InnerEditNotifiesChange() && !properties->CanCompareEditValue()) EditValueChanged();
}

void TcxCustomEdit::EditValueChanged() {
  // Leaves before the lock is looked at, so without a handler nothing is noted for a replay
  // either.
  if (IsLoadingOrDestroying(*this) || !HasEditValueChangedHandlers()) return;
  if (FChangeEventsCatcher->IsLocked()) {
    FChangeEventsCatcher->OnEditValueChangedEvent = true;
    return;
  }
  if (!FIsInplace) {
    FireOnEditValueChanged();
    return;
  }
  TcxObjectLinkScope link(this);
  PushModifiedState();
  FModified = FModifiedAfterEnter = true;
  try {
    FireOnEditValueChanged();
  } catch (...) {
    if (link.Alive()) PopModifiedState();
    throw;
  }
  if (link.Alive()) PopModifiedState();
}

void TcxCustomEdit::InnerEditChanged(TObject*) {
  // With the focus, a change of the text is the user's typing. Without it the binding decides,
  // unless the properties are just being changed, when the new text is a side effect.
  if (Focused())
    SetModifiedAfterEnter(true);
  else if (!ActiveProperties()->IsChanging())
    FDataBinding->SetModified();
  DoChangeEvent();
}

// ---- Editing and validation

bool TcxCustomEdit::DoEditing() {
  // Asked again while it is being asked (OnEditing setting a value as the
  // user's): not asked twice; the answer is the one being given.
  if (FEditingAnswer) return *FEditingAnswer;
  // Checked from cheap to costly: a editor already modified has its permission and does not ask
  // the handler again, and OnEditing runs only when the properties and the provider allow a
  // change.
  if (!AllowsEditing()) return false;
  if (FDataBinding->Modified()) return true;
  bool result = CanModifyEditValue();
  if (!result) return false;
  // OnEditing may free the editor (its host letting it go): then nothing is edited.
  TcxObjectLinkScope link(this);
  TcxFlagScope setting(FEditModeSetting, true, &link);
  // Points to the local result, so a nested call reads the answer as the handler has set it so
  // far. The pointer is cleared on the way out, before the local goes.
  FEditingAnswer = &result;
  TFinally answered([this, &link] {
    if (link.Alive()) FEditingAnswer = nullptr;
  });
  if (FIsInplace) {
    // Value assignments made by the OnEditing handler of an in-place editor are dropped while this
    // lock is held.
    LockEditValueChanging(true);
    TFinally unlock([this, &link] {
      if (link.Alive()) LockEditValueChanging(false);
    });
    if (OnEditing) CallHandler(OnEditing, this, result);
    return result && link.Alive();
  }
  const bool wasEditing = FDataBinding->Editing();
  if (OnEditing) CallHandler(OnEditing, this, result);
  if (!result || !link.Alive()) return false;
  // The base binding answers Editing() and Modified() from one flag; this branch serves bindings
  // that keep them apart and are in edit mode without a change yet.
  if (wasEditing) {
    FDataBinding->SetModified();
    return true;
  }
  // Entering edit mode may make a binding assign values; the lock drops those assignments.
  LockEditValueChanging(true);
  TFinally unlock([this] { LockEditValueChanging(false); });
  return FDataBinding->EnterEditMode();
}

bool TcxCustomEdit::CanModifyEditValue() {
  TcxCustomEditProperties* properties = ActiveProperties();
  // In place the properties alone decide. Otherwise a ReadOnly that was set explicitly outweighs
  // the provider, and only without one must the provider both allow changes and be able to enter
  // edit mode.
  if (FIsInplace) return properties->CanModify();
  if (properties->IsReadOnlyAssigned()) return !properties->ReadOnly();
  IcxEditDefaultValuesProvider* provider = FDataBinding->IDefaultValuesProvider();
  return provider->DefaultCanModify() && provider->CanSetEditMode();
}

void TcxCustomEdit::DoValidateDisplayValue(Variant& ADisplayValue, TCaption& AErrorText, bool& AError) {
  ActiveProperties()->ValidateDisplayValue(ADisplayValue, AErrorText, AError, this);
}

bool TcxCustomEdit::ValidateEdit(bool ARaiseExceptionOnError) {
  // A validation handler that validates again gets the running validation's
  // say: the handlers are not asked twice.
  if (!FModifiedAfterEnter || FIsEditValidated || FLockValidate > 0 || FIsEditValidating) return true;
  // A validation handler may free the editor: then nothing is valid to go on with.
  TcxObjectLinkScope link(this);
  TcxFlagScope validating(FIsEditValidating, true, &link);
  Variant displayValue(GetInnerEditText());
  TCaption errorText;
  bool error = false;
  DoValidateDisplayValue(displayValue, errorText, error);
  if (!link.Alive()) return false;
  if (error) {
    // Whatever the handler left is shown, also while its error passes.
    TFinally show([this, &displayValue, &link] {
      if (!link.Alive()) return;
      const WideString shown = VarToStr(displayValue);
      // The text is rewritten only when the handler changed it, so an unchanged one is not
      // replaced and selected here.
      if (shown == GetInnerEditText()) return;
      SetInnerEditValue(displayValue);
      if (!Visible()) return;
      SelectAll();
      if (!IsEditClass()) UpdateDrawValue();
    });
    // Callers that pass false just get the answer, without the focus being pulled back or an error
    // raised.
    if (ARaiseExceptionOnError) {
      HandleValidationError(errorText, true);
      Application().ProcessMessages();
    }
    return false;
  }
  // Editing was refused, so the value stays as it was. The answer is still true, which lets the
  // focus leave.
  if (FKeyboardAction && !DoEditing()) return true;
  AssignDisplayValue(displayValue);
  if (!link.Alive()) return false;
  if (!FIsInplace && !Focused()) SetModifiedAfterEnter(false);
  // Must follow the assignment, because SetModifiedAfterEnter(true) on the way there would clear
  // it again.
  FIsEditValidated = true;
  return true;
}

void TcxCustomEdit::AssignDisplayValue(const Variant& ADisplayValue) {
  // Setting a value can clear the modified flags, yet the post that follows validation relies on
  // them to know that there is something to store. They are therefore put back afterwards.
  PushModifiedState();
  TcxObjectLinkScope link(this);
  TFinally pop([this, &link] {
    if (link.Alive()) PopModifiedState();
  });
  SetInternalDisplayValue(ADisplayValue);
}

void TcxCustomEdit::HandleValidationError(const TCaption& AErrorText, bool ARaise) {
  // An editor that cannot take the focus offers no way to correct the text, so it is marked as
  // validated and the same text is not reported again.
  if (!CanFocusEx()) {
    FIsEditValidated = true;
  } else if (Visible()) {
    if (!Focused()) {
      // While this is set, DoEnter, HandleFocusExit and FocusChanged return at once, so pulling
      // the focus back does not start another validation.
      TValueScope processing(FValidateErrorProcessing, true);
      if (FInnerEdit && HasInnerControlHandle())
        InnerControl()->SetFocus();
      else if (HandleAllocated())
        ::SetFocus(Handle());
    }
    SelectAll();
  }
  RaiseValidationError(AErrorText, ARaise);
}

void TcxCustomEdit::RaiseValidationError(const TCaption& AErrorText, bool ARaise) {
  if (ActiveProperties()->BeepOnError()) RunMessageBeep(0);
  // A text is raised even when ARaise is false. With an empty text, ARaise gives the silent
  // EAbort, and without it the method simply returns.
  if (!AErrorText.empty()) throw EcxEditValidationError(AErrorText);
  if (ARaise) throw EAbort();
}

void TcxCustomEdit::InternalPostEditValue(bool AValidate) {
  if (FIsPosting) return;
  TcxObjectLinkScope link(this);
  if (AValidate) {
    bool valid;
    {
      // With the keyboard flag off, ValidateEdit assigns the value without asking DoEditing again.
      TcxFlagScope keyboard(FKeyboardAction, false, &link);
      valid = ValidateEdit(true);
    }
    if (!valid) return;
  }
  try {
    BeginPosting();
    TFinally end([this, &link] {
      if (link.Alive()) EndPosting();
    });
    // In place the host stores the value in its OnPostEditValue handler, after which the editor
    // counts as unmodified. Otherwise the binding stores it, and only when something was modified.
    if (FIsInplace) {
      if (OnPostEditValue) CallHandler(OnPostEditValue, this);
      if (link.Alive()) SetEditModified(false);
    } else if (FDataBinding->Modified()) {
      FDataBinding->SetStoredValue(EditValue());
    }
  } catch (...) {
    if (!link.Alive() || !ShowsPostErrors()) return;  // in place: swallowed
    // Called with an empty text and no raise, this pulls the focus back and selects the text; the
    // error that goes on is the original one.
    HandleValidationError(TCaption(), false);
    throw;
  }
}

void TcxCustomEdit::PostOnImmediateEditing() {
  if (!DoEditing()) return;
  // The flag makes the binding report a modification, without which InternalPostEditValue would
  // store nothing. Marking the editor as validated has to come second, because this call clears
  // that mark.
  SetModifiedAfterEnter(true);
  FIsEditValidated = true;
  TFinally reset([this] { SetModifiedAfterEnter(false); });
  InternalPostEditValue(false);
}

// ---- Focus

void TcxCustomEdit::DoEnter() {
  if (FValidateErrorProcessing) return;
  EnterEditor();
  ShortRefreshContainer(false);
}

void TcxCustomEdit::EnterEditor() {
  // Whatever OnEnter does to the flags is undone on the way out, and FModifiedAfterEnter starts at
  // false for the new stay in the editor.
  PushModifiedState();
  bool kept = false;
  // An OnEnter that raises still leaves Escape the value the editor was entered with.
  TFinally pop([this, &kept] {
    if (!kept && ActiveProperties()->IsResetEditClass()) FPrevEditValue = EditValue();
    PopModifiedState();
    FModifiedAfterEnter = false;
  });
  TcxCustomEditContainer::DoEnter();
  if (RefreshDisplayOnFocusChange()) FDataBinding->UpdateDisplayValue();
  // Taken after OnEnter has run, so a value the handler sets is the one that Escape brings back.
  if (ActiveProperties()->IsResetEditClass()) FPrevEditValue = EditValue();
  kept = true;
  if (RefreshDisplayOnFocusChange()) SynchronizeDisplayValue();
}

void TcxCustomEdit::DoExit() {
  TcxObjectLinkScope link(this);
  // The validation and post on leaving are not the user's typing, so DoEditing is not asked for
  // them.
  TcxFlagScope keyboard(FKeyboardAction, false, &link);
  HandleFocusExit(true);
}

void TcxCustomEdit::HandleFocusExit(bool AExit) {
  if ((ComponentState() & csDestroying) || FValidateErrorProcessing) return;
  // Pushes and pops must balance on every path. The early returns leave this push to the finally;
  // the normal path pops it further down and pushes once more, so that the finally again finds an
  // entry.
  PushModifiedState();
  FIsHiding = true;
  // A handler of the validation or the post may free the editor.
  TcxObjectLinkScope link(this);
  TFinally finally([this, &link] {
    if (!link.Alive()) return;
    FIsHiding = false;
    PopModifiedState();
  });
  {
    // A validation error leaves here with the lock released (events replayed).
    TChangeEventsLock lock(*this, true);
    if (!ValidateEdit(true) || !link.Alive()) return;
    // The text has just been validated, hence false; validating again would ask nothing new.
    if (!FIsInplace && CanPostEditValue()) InternalPostEditValue(false);
  }
  if (!link.Alive()) return;
  if (RefreshDisplayOnFocusChange()) FDataBinding->UpdateDisplayValue();
  UpdateDrawValue();
  ShortRefreshContainer(false);
  // Brings back the flags from before the validation, so OnExit handlers still see whether the
  // user changed anything.
  PopModifiedState();
  if (AExit) {
    TFinally after([this, &link] {
      if (!link.Alive()) return;
      // Clears the flag after the handlers and pushes that state, so the pop in the finally
      // restores the cleared flag and not the old one.
      SetModifiedAfterEnter(false);
      PushModifiedState();
    });
    TcxCustomEditContainer::DoExit();
  } else {
    PushModifiedState();
  }
}

void TcxCustomEdit::FocusChanged() {
  if ((ComponentState() & csDestroying) || FValidateErrorProcessing) return;
  // An editor in an inactive application counts as unfocused. FFocused holds the state last
  // reported, so repeated messages for the same state go no further.
  const bool focused = Focused() && Application().Active();
  if (focused == FFocused) return;
  FFocused = focused;
  TcxObjectLinkScope link(this);
  TcxCustomEditContainer::FocusChanged();
  if (link.Alive()) AfterFocusChange();
}

void TcxCustomEdit::AfterFocusChange() {
  UpdateDrawValue();
  if (ModalCloseValidates()) ValidateEdit(false);
}

bool TcxCustomEdit::ModalCloseValidates() {
  TCustomForm* form = GetParentForm(this);
  // True for a modal form that has been hidden with a result other than none or cancel: its
  // editors must still check their text, while cancelling discards it.
  return form && Application().ModalLevel() > 0 && !form->Visible() && form->ModalResult() != mrNone &&
         form->ModalResult() != mrCancel;
}

bool TcxCustomEdit::IsFocusedInForm() {
  if (Focused()) return true;
  TCustomForm* form = GetParentForm(this);
  if (!form) return false;
  if (form->ActiveControl() == this) return true;
  return FInnerEdit && form->ActiveControl() == FInnerEdit->GetInnerControl();
}

void TcxCustomEdit::ResetEditValue() {
  if (!FModifiedAfterEnter || !ActiveProperties()->IsResetEditClass()) return;
  TChangeEventsLock lock(*this, true);
  FModifiedAfterEnter = false;
  // With data storage the value comes from the binding; otherwise it is the one EnterEditor
  // remembered.
  if (FDataBinding->IDefaultValuesProvider()->IsDataStorage())
    InternalSetEditValue(FDataBinding->GetStoredValue(), false);
  else
    InternalSetEditValue(FPrevEditValue, false);
  // Setting the value has cleared FModified; this sets it again without touching
  // FModifiedAfterEnter.
  SetEditModified(true);
  SelectAll();
  if (ActiveProperties()->ImmediatePost() && CanPostEditValue()) InternalPostEditValue(false);
}

// ---- Properties and the repository item

void TcxCustomEdit::PropertiesChanged(TObject*) {
  // Other properties can mean other rules, so text already validated is checked again.
  FIsEditValidated = false;
  ReadOnlyChanged();
  // An editor that has become read-only gives up the pending change, so leaving it neither
  // validates nor posts.
  if (FModifiedAfterEnter && IsEffectivelyReadOnly()) SetModifiedAfterEnter(false);
  if (ActiveProperties()->Transparent()) ApplyTransparent(true);
  UpdateAnchors();
  ShortRefreshContainer(false);
}

void TcxCustomEdit::ReadOnlyChanged() {
  if (FInnerEdit) FInnerEdit->SetReadOnly(IsEffectivelyReadOnly());
}

bool TcxCustomEdit::IsEffectivelyReadOnly() {
  return ActiveProperties()->ReadOnly() || FDataBinding->IsDataUnavailable();
}

void TcxCustomEdit::ApplyTransparent(bool AValue) {
  if (FTransparent == AValue) return;
  FTransparent = AValue;
  SetControlStyle(AValue ? ControlStyle() & ~csOpaque : ControlStyle() | csOpaque);
  ShortRefreshContainer(false);
}

void TcxCustomEdit::SetRepositoryItem(TcxEditRepositoryItem* AValue) {
  if (AValue == FRepositoryItem) return;
  // Checked before anything is changed, so a refused item leaves the editor with its present one.
  if (!IsRepositoryItemAcceptable(AValue)) throw EcxEditError(cxGetResourceString(&cxSEditInvalidRepositoryItem));
  RepositoryItemChanging();
  if (FRepositoryItem) {
    FRepositoryItem->RemoveListener(this);
    FRepositoryItem->RemoveFreeNotification(this);
  }
  FRepositoryItem = AValue;
  if (FRepositoryItem) {
    FRepositoryItem->AddListener(this);
    FRepositoryItem->FreeNotification(this);
    // The own properties are out of use while an item is set. The item's get the provider from
    // ActiveProperties().
    FProperties->SetIDefaultValuesProvider(nullptr);
    RepositoryItemPropertiesChanged(FRepositoryItem);
    FProperties->OnPropertiesChanged = nullptr;
  } else {
    // During loading the hook is left to Loaded, so half-read properties do not update the editor.
    if (!IsLoadingOrDestroying(*this))
      FProperties->OnPropertiesChanged = [this](TObject* Sender) { PropertiesChanged(Sender); };
    FProperties->SetIDefaultValuesProvider(FDataBinding->IDefaultValuesProvider());
  }
  RepositoryItemChanged();
}

void TcxCustomEdit::RepositoryItemRemoved(TcxEditRepositoryItem*) { FRepositoryItem = nullptr; }

void TcxCustomEdit::RepositoryItemPropertiesChanged(TcxEditRepositoryItem* Sender) {
  if (!IsLoadingOrDestroying(*this)) PropertiesChanged(&Sender->Properties());
}

void TcxCustomEdit::Notification(TComponent* AComponent, TOperation AOperation) {
  TcxCustomEditContainer::Notification(AComponent, AOperation);
  // An item being freed is replaced by the editor's own properties before the pointer can dangle.
  if (AOperation == TOperation::opRemove && AComponent == FRepositoryItem) SetRepositoryItem(nullptr);
}

// ---- Loading and parenting

void TcxCustomEdit::Loaded() {
  // Lets the first placement use the anchors read from the form instead of working them out from
  // the bounds.
  FIsFirstSetSize = true;
  TcxCustomEditContainer::Loaded();
  // Changes made while loading finishes are not the user's, so the events noted here are not
  // replayed.
  TChangeEventsLock lock(*this, false);
  LockClick(true);
  TFinally unlock([this] { LockClick(false); });
  FDataBinding->UpdateNotConnectedDBEditDisplayValue();
  ShortRefreshContainer(false);
  if (!FRepositoryItem) FProperties->OnPropertiesChanged = [this](TObject* Sender) { PropertiesChanged(Sender); };
  PropertiesChanged(ActiveProperties());
  ViewInfo().Shadow = false;
  ContainerStyleChanged(Style());
}

void TcxCustomEdit::SetParent(TWinControl* AParent) {
  // Runs once, at the first real parent; later moves to another parent skip it.
  if (FIsJustCreated && AParent) {
    FIsJustCreated = false;
    FDataBinding->UpdateNotConnectedDBEditDisplayValue();
    PropertiesChanged(FProperties.get());
    FDataBinding->UpdateDisplayValue();
  }
  TcxCustomEditContainer::SetParent(AParent);
}

void TcxCustomEdit::TabOrderLeaves(std::vector<TWinControl*>& AList) const {
  TcxCustomEditContainer::TabOrderLeaves(AList);
  // The parent of a visible in-place editor gives up its own tab stop, so Tab does not halt at
  // both.
  if (FIsInplace && Visible() && Parent()) std::erase(AList, Parent());
}

bool TcxCustomEdit::InnerControlMenuHandler(TMessage& Message) {
  if (TcxCustomEditContainer::InnerControlMenuHandler(Message)) return true;
  if (Message.Msg != WM_CONTEXTMENU || !HandleAllocated()) return false;
  SetFocus();
  // Sent again in the editor's name, with its handle in place of the inner control's. A zero
  // result means nobody took it, and the inner control may go on with it.
  Message.Result = Perform(WM_CONTEXTMENU, WPARAM(Handle()), Message.LParam);
  return Message.Result != 0;
}

// ---- In place

void TcxCustomEdit::AttachEditData(TcxCustomEditData* AEditData) {
  // Fresh state is applied only to the data now in use and only once after a Clear, so data handed
  // in again keeps its state.
  if (AEditData != FEditData || !AEditData || !AEditData->FCleared) return;
  ApplyFreshEditData();
  AEditData->FCleared = false;
}

void TcxCustomEdit::Activate(TcxCustomEditData*& AEditData, bool ANeedSetFocus) {
  // Written back to the caller's variable, so the same data can be passed in at the next
  // activation. Without a data class it stays null.
  if (!AEditData && EditDataClass()) AEditData = EditDataClass()(this);
  FEditData = AEditData;
  AttachEditData(AEditData);
  SetVisible(true);
  SynchronizeDisplayValue();
  // Follows the display update, which can mark the editor as modified although the user has not
  // typed yet.
  SetEditModified(false);
  InplaceParams.MultiRowParent = true;
  if (HandleAllocated() && CanFocusEx() && ANeedSetFocus) ActivateInnerEdit();
}

void TcxCustomEdit::ActivateInnerEdit() {
  SetFocus();
  if (ActiveProperties()->AutoSelect()) SelectAll();
}

void TcxCustomEdit::ActivateByKey(wchar_t AKey, TcxCustomEditData*& AEditData) {
  SubclassInnerEdit();
  TFinally unsubclass([this] { UnsubclassInnerEdit(); });
  Activate(AEditData, true);
  if (ForwardsActivationKey(AKey)) {
    // A mark left from an earlier key would make KeyPress swallow the character posted next.
    FIsKeyPressHandled = false;
    PostCharToControl(Handle(), AKey);
  }
}

void TcxCustomEdit::ActivateByMouse(TShiftState AShift, int X, int Y, TcxCustomEditData*& AEditData) {
  Activate(AEditData, FNeedFocusOnClick);
  // X and Y are in the parent's client coordinates and go through the screen to the editor's. With
  // the parent's origin at (100, 100) and the editor's at (120, 110), a click at (25, 15) becomes
  // (125, 115) and then (5, 5).
  POINT p{X, Y};
  if (Parent() && Parent()->HandleAllocated()) ::ClientToScreen(Parent()->Handle(), &p);
  ::ScreenToClient(Handle(), &p);
  if (AShift & ssLeft) {
    // The move comes first, so the part under the mouse is known before the press arrives.
    SendMouseMessageToEdit(Handle(), WM_MOUSEMOVE, 0, p);
    SendMouseMessageToEdit(Handle(), WM_LBUTTONDOWN, AShift, p);
    // The real button may be up already, and no release would follow to end the capture.
    if (::GetCapture() == Handle() && KeyState(VK_LBUTTON) >= 0) ::ReleaseCapture();
  } else {
    SendMouseMessageToEdit(Handle(), WM_LBUTTONUP, AShift, p);
  }
  // The first press went to the host. While the timer runs, MouseDown takes the next one as the
  // second half of a double click.
  FDblClickTimer->SetEnabled(true);
}

bool TcxCustomEdit::Deactivate() {
  FDblClickTimer->SetEnabled(false);
  // Without the keyboard flag ValidateEdit takes the text without asking DoEditing again.
  FKeyboardAction = false;
  const bool valid = ValidateEdit(true);
  if (valid) {
    SynchronizeDisplayValue();
    FIsEditValidated = true;
  }
  return valid;
}

void TcxCustomEdit::DoubleClickTimerFired(TObject*) { FDblClickTimer->SetEnabled(false); }

void TcxCustomEdit::SubclassInnerEdit() {
  // An existing hook is kept; adding a second would lose the object needed to remove the first.
  if (!FInnerEdit || FWindowProcObject) return;
  if (TcxWindowProcController* controller = GetWindowProcController())
    FWindowProcObject =
        controller->Add(FInnerEdit->GetInnerControl(), WndMethodOf<&TcxCustomEdit::InnerWindowProcHook>(this));
}

void TcxCustomEdit::UnsubclassInnerEdit() {
  if (!FWindowProcObject) return;
  if (TcxWindowProcController* controller = GetWindowProcController()) controller->Remove(FWindowProcObject);
  FWindowProcObject = nullptr;
}

void TcxCustomEdit::InnerWindowProcHook(TMessage& Message) {
  if (FWindowProcObject) FWindowProcObject->DefaultProc(Message);
}

// ---- Keys

bool TcxCustomEdit::IsClickKey(WORD AKey, TShiftState AShift) {
  if (ShortCut(AKey, AShift) != ActiveProperties()->ClickKey()) return false;
  // The first default button decides: if it is disabled, the key is not a click key, even when
  // another default button follows.
  for (auto& button : ViewInfo().ButtonsInfo)
    if (button->Data.Default) return button->Data.State != ebsDisabled;
  return false;
}

void TcxCustomEdit::KeyDown(WORD& Key, TShiftState Shift) {
  FIsKeyPressHandled = false;
  TcxObjectLinkScope link(this);
  // A click key skips the container's handling, so it reaches the button in DoEditKeyDown. Each
  // stage below can end the key by setting it to 0, and can free the editor, so both are tested
  // between stages.
  if (!IsClickKey(Key, Shift)) TcxCustomEditContainer::KeyDown(Key, Shift);
  if (!link.Alive() || Key == 0) return;
  DoEditKeyDown(Key, Shift);
  if (!link.Alive() || Key == 0) return;
  if (WantsAfterKeyDown(Key, Shift) && OnAfterKeyDown) CallHandler(OnAfterKeyDown, this, Key, Shift);
  if (!link.Alive() || Key == 0) return;
  if (ComRef<IcxKeyboardHookService>& hook = KeyboardHookService()) hook->KeyDown(Key, Shift);
}

void TcxCustomEdit::KeyPress(wchar_t& Key) {
  // Escape that reset the value is followed by its character message; this swallows that one
  // character.
  if (FIsKeyPressHandled) {
    FIsKeyPressHandled = false;
    Key = 0;
    return;
  }
  TcxObjectLinkScope link(this);
  TcxCustomEditContainer::KeyPress(Key);
  if (link.Alive() && Key != 0) DoEditKeyPress(Key);
}

void TcxCustomEdit::KeyUp(WORD& Key, TShiftState Shift) {
  TcxObjectLinkScope link(this);
  TcxCustomEditContainer::KeyUp(Key, Shift);
  if (!link.Alive() || Key == 0) return;
  DoEditKeyUp(Key, Shift);
  if (!link.Alive() || Key == 0) return;
  if (ComRef<IcxKeyboardHookService>& hook = KeyboardHookService()) hook->KeyUp(Key, Shift);
}

void TcxCustomEdit::DoEditKeyPress(wchar_t& Key) {
  if (!CheckEditingChar(Key)) Key = 0;
}

void TcxCustomEdit::DoEditKeyDown(WORD& Key, TShiftState Shift) {
  if (Key == 0) return;
  TcxObjectLinkScope link(this);
  auto afterKeyDown = [&] {
    if (OnAfterKeyDown) CallHandler(OnAfterKeyDown, this, Key, Shift);
  };
  const TShortCut shortCut = ShortCut(Key, Shift);
  TcxCustomEditProperties* properties = ActiveProperties();
  // A clear key of 0 means that none is set.
  if (properties->ClearKey() != 0 && shortCut == properties->ClearKey()) {
    {
      // The keyboard flag is declared after the lock and so restored before it is released: the
      // replayed handlers no longer run as user input.
      TChangeEventsLock lock(*this, true);
      TValueScope keyboard(FKeyboardAction, true);
      SetInternalEditValue(GetClearValue());
      if (ActiveProperties()->ImmediatePost() && CanPostEditValue()) InternalPostEditValue(false);
    }
    // The clear value needs no validation, and setting it has just asked for one.
    if (link.Alive()) FIsEditValidated = true;
    Key = 0;
    return;
  }
  // Only a default button to click makes the key a click; otherwise it goes on as a key
  // (Ctrl+Enter types its line break in a memo).
  if (IsClickKey(Key, Shift)) {
    // The key's character message may already be waiting, and would be typed after the click. It
    // can be addressed to the editor or to the inner control, so both queues are emptied of it.
    if (HandleAllocated())
      if (TdxMessagesController* messages = GetMessagesController()) messages->KillMessages(Handle(), WM_CHAR);
    if (FInnerEdit && HasInnerControlHandle())
      if (TdxMessagesController* messages = GetMessagesController())
        messages->KillMessages(InnerControl()->Handle(), WM_CHAR);
    ClickDefaultButton();
    Key = 0;
    return;
  }
  // Editing was refused: the key is eaten, but OnAfterKeyDown still hears of it.
  if (!CheckEditingKey(Key, Shift)) {
    if (link.Alive()) afterKeyDown();
    Key = 0;
    return;
  }
  switch (Key) {
    case VK_TAB:
      if (Focused() && !(Shift & (ssCtrl | ssAlt)) && !properties->WantsTabKey()) {
        TabNavigating(Shift);
        afterKeyDown();
        // OnAfterKeyDown can keep the focus here by setting the key to 0.
        if (!link.Alive() || Key == 0) return;
        Key = 0;
        if (TCustomForm* form = GetParentForm(this)) {
          // Starts from the form's active control, which can be the inner control rather than the
          // editor; Shift reverses the direction.
          TWinControl* current = form->ActiveControl() ? form->ActiveControl() : this;
          form->SelectNext(current, !(Shift & ssShift), true);
        }
        // If the focus ended on the editor's own window, as when there is no other tab stop, it is
        // passed on to the inner edit.
        if (link.Alive() && HandleAllocated() && FInnerEdit && ::GetFocus() == Handle()) FInnerEdit->SafelySetFocus();
      }
      return;
    case VK_RETURN:
      if (properties->ValidateOnEnter()) {
        Key = 0;
        TChangeEventsLock lock(*this, true);
        if (ValidateEdit(true) && link.Alive() && CanPostEditValue()) InternalPostEditValue(false);
      }
      return;
    case VK_ESCAPE:
      // Without a change to take back, Escape keeps its key and can still close a dialog.
      if (FModifiedAfterEnter && CanResetValue()) {
        {
          TChangeEventsLock lock(*this, true);
          FDataBinding->ResetEditor();
          SetEditModified(true);
        }
        FIsKeyPressHandled = true;
        Key = 0;
      }
      return;
    default:
      break;
  }
  // Covers the run of key codes from Page Up to the Down arrow, with End, Home and the other
  // arrows between.
  if (!WantsNavigationKeys() && Key >= VK_PRIOR && Key <= VK_DOWN) {
    afterKeyDown();
    Key = 0;
  }
}

bool TcxCustomEdit::CanResetValue() {
  return FDataBinding->IDefaultValuesProvider()->IsDataStorage() || ActiveProperties()->IsResetEditClass();
}

bool TcxCustomEdit::CheckEditingKey(WORD Key, TShiftState Shift) {
  // Evaluated left to right: DoEditing, which can run a handler, is asked only for the first key
  // that would change an unmodified editor.
  return FDataBinding->Modified() || !CanKeyDownModifyEdit(Key, Shift) || DoEditing();
}

bool TcxCustomEdit::IsValidChar(wchar_t AChar) {
  IcxEditDefaultValuesProvider* provider = FDataBinding->IDefaultValuesProvider();
  // When the provider has a set-text handler, all characters pass, since that handler may give
  // them a meaning.
  return provider->IsValidChar(AChar) || provider->IsOnSetTextAssigned();
}

bool TcxCustomEdit::CheckEditingChar(wchar_t& Key) {
  // Control characters such as Backspace skip the test, as they are commands rather than text.
  if (IsNonControlChar(Key) && !IsValidChar(Key)) {
    Key = 0;
    RunMessageBeep(0);
    return false;
  }
  if (!FDataBinding->Modified() && CanKeyPressModifyEdit(Key) && !DoEditing()) Key = 0;
  return Key != 0;
}

// ---- Clipboard and dialog characters

void TcxCustomEdit::WMCopy(TMessage&) { CopyToClipboard(); }

void TcxCustomEdit::WMCut(TMessage&) {
  TValueScope keyboard(FKeyboardAction, true);
  // A cut that is not allowed still copies the selection.
  if (!ActiveProperties()->ReadOnly() && FDataBinding->IsDataAvailable())
    CutToClipboard();
  else
    CopyToClipboard();
}

void TcxCustomEdit::WMPaste(TMessage&) {
  if (ActiveProperties()->ReadOnly() || !FDataBinding->IsDataAvailable()) return;
  TValueScope keyboard(FKeyboardAction, true);
  PasteFromClipboard();
}

bool TcxCustomEdit::DoInnerControlDefaultHandler(TMessage& Message) {
  // True means the message is done; false passes it on to the inner control's own handling.
  switch (Message.Msg) {
    // OnEditing may free the editor with its inner control: then the message is done.
    case WM_CUT: {
      if (FInnerEdit->CanProcessClipboardMessages()) return false;
      TcxObjectLinkScope link(this);
      TcxFlagScope keyboard(FKeyboardAction, true, &link);
      if (DoEditing())
        CutToClipboard();
      else if (link.Alive())
        CopyToClipboard();
      return true;
    }
    case WM_PASTE: {
      if (FInnerEdit->CanProcessClipboardMessages()) return false;
      TcxObjectLinkScope link(this);
      if (!DoEditing()) return !link.Alive();
      TValueScope keyboard(FKeyboardAction, true);
      PasteFromClipboard();
      return true;
    }
    case WM_CLEAR: {
      TcxObjectLinkScope link(this);
      // Only prepares the editor for the change; the clearing itself is left to the inner control,
      // unless the editor is gone.
      DoEditing();
      return !link.Alive();
    }
    default:
      return false;
  }
}

void TcxCustomEdit::CMDialogChar(TMessage& Message) {
  // The form hands the character to every control: only an editor the user sees and may use takes it.
  if (!ShownAndEnabled()) {
    TVK_INHERITED(Message);
    return;
  }
  TcxCustomEditProperties* properties = ActiveProperties();
  TcxCustomEditViewInfo& viewInfo = ViewInfo();
  for (int i = 0; i < viewInfo.ButtonCount(); ++i) {
    TcxEditButtonViewInfo& button = viewInfo.Button(i);
    const int index = button.ButtonIndex;
    // The view info can lag behind the button collection, so an index it still holds may no longer
    // exist there.
    if (index < 0 || index >= properties->Buttons().Count()) continue;
    if (button.Data.State == ebsDisabled) continue;
    if (!IsAccel(wchar_t(Message.WParam), properties->Buttons().Items(index)->Caption())) continue;
    // Takes the position among the visible buttons, not the index in the properties; the two
    // differ once a button is hidden.
    DoButtonClick(i);
    Message.Result = 1;
    return;
  }
  TVK_INHERITED(Message);
}

// ---- Hints

void TcxCustomEdit::CMHintShow(TMessage& Message) {
  auto* info = reinterpret_cast<THintInfo*>(Message.LParam);
  const POINT p = GetMouseCursorClientPos();
  const int part = ViewInfo().GetPartIndexAt(p);
  if (part == -2) {
    // A result other than 0 tells the application to show no hint.
    Message.Result = -1;
    return;
  }
  WideString text;
  // A button's own hint comes first; the editor's fills in when there is none and hints are
  // switched on.
  if (part >= 0) text = ViewInfo().Button(part).Data.Hint;
  if (text.empty() && ShowHint() && Application().ShowHint()) text = Hint();
  info->HintStr = ShortHintOf(text);
  // Limits the hint to the part under the mouse, so moving to another part asks for a new one.
  info->CursorRect = ViewInfo().GetPartBounds(part);
  Message.Result = 0;
}

void TcxCustomEdit::CMShowingChanged(TMessage& Message) {
  TVK_INHERITED(Message);
  if (Showing()) ShortRefreshContainer(false);
}

// ---- Mouse and buttons

int TcxCustomEdit::ButtonIndexAt(POINT P) {
  // Returns the position among the visible buttons, or -1. The right and bottom edges do not
  // belong to a button: with bounds from 80 to 100, x = 99 hits and x = 100 does not.
  TcxCustomEditViewInfo& viewInfo = ViewInfo();
  for (int i = 0; i < viewInfo.ButtonCount(); ++i)
    if (PtInRect(&viewInfo.Button(i).Bounds, P)) return i;
  return -1;
}

void TcxCustomEdit::MouseDown(TMouseButton AButton, TShiftState AShift, int X, int Y) {
  TcxObjectLinkScope link(this);
  // The timer runs after a mouse activation, so this press completes a double click begun on the
  // host. It is switched off first, so a third press is an ordinary one.
  if (AButton == TMouseButton::mbLeft && IsDblClickTimerEnabled()) {
    FDblClickTimer->SetEnabled(false);
    if (ButtonIndexAt({X, Y}) == -1) DblClick();
    if (!link.Alive()) return;
  }
  TcxCustomEditContainer::MouseDown(AButton, AShift, X, Y);
  if (!link.Alive() || AButton != TMouseButton::mbLeft || !HandleAllocated() || ::GetCapture() != Handle()) return;
  const int index = ButtonIndexAt({X, Y});
  // Remembers which button holds the mouse capture; CaptureLost and RefreshContainerView forget it
  // when the capture is gone.
  if (index != -1 && ViewInfo().Button(index).Data.State == ebsPressed) FCaptureButtonVisibleIndex = index;
}

bool TcxCustomEdit::WantsDoubleClick(int X, int Y) {
  // Two quick presses on a button are two clicks, not a double click.
  return ButtonIndexAt({X, Y}) == -1 && TcxCustomEditContainer::WantsDoubleClick(X, Y);
}

void TcxCustomEdit::CaptureLost() {
  TcxCustomEditContainer::CaptureLost();
  FCaptureButtonVisibleIndex = -1;
  TcxCustomEditViewInfo& viewInfo = ViewInfo();
  viewInfo.LastPressedButton = -1;
  // Taken out before DoButtonUp, so a handler that causes another loss of capture finds no pressed
  // button. The button is released here without a click.
  const int pressed = std::exchange(viewInfo.PressedButton, -1);
  if (pressed < 0 || pressed >= viewInfo.ButtonCount()) return;
  viewInfo.Button(pressed).Data.State = ebsNormal;
  viewInfo.IsButtonReallyPressed = false;
  TcxObjectLinkScope link(this);
  DoButtonUp(pressed);
  if (link.Alive() && HandleAllocated()) ::InvalidateRect(Handle(), nullptr, FALSE);
}

void TcxCustomEdit::DblClick() {
  const POINT p = GetMouseCursorClientPos();
  if (ButtonIndexAt(p) == -1) {
    TcxCustomEditContainer::DblClick();
    return;
  }
  TcxObjectLinkScope link(this);
  MouseDown(TMouseButton::mbLeft, KeyboardShiftState() | ssLeft, p.x, p.y);
  if (link.Alive()) Click();
}

void TcxCustomEdit::Click() {
  // Setting a value through AssignEditValue holds this lock, so a change made by the program does
  // not look like a click.
  if ((ComponentState() & csDestroying) || FClickLockCount != 0) return;
  if ((ComponentState() & csLoading) && !ClickWhileLoading()) return;
  TcxCustomEditContainer::Click();
}

bool TcxCustomEdit::CanFocusOnClick() { return TcxCustomEditContainer::CanFocusOnClick() && FNeedFocusOnClick; }

void TcxCustomEdit::CalculateViewInfoAt(POINT P, TcxMouseButton AButton, TShiftState AShift, bool AIsMouseEvent) {
  // A layout whose handler changed the buttons ends; one afresh follows, with
  // view data made from the buttons as they are now.
  const auto layout = [&] {
    std::unique_ptr<TcxCustomEditViewData> viewData = CreateEditViewData();
    viewData->Walks = &FLayoutWalks;
    // Measured on the screen: the control's canvas draws only while it paints.
    TcxScreenCanvas canvas;
    viewData->CalculateEx(canvas, RECT{0, 0, Width(), Height()}, P, AButton, AShift, ViewInfo(), AIsMouseEvent);
  };
  // The second run follows only when the first was ended early, and its own result is not looked
  // at. A handler that changes the buttons every time thus cannot keep the layout going forever.
  if (FLayoutWalks.Run(FLastLayoutEnded, layout)) FLayoutWalks.Run(FLastLayoutEnded, layout);
}

bool TcxCustomEdit::RefreshContainerView(POINT P, TcxMouseButton AButton, bool AIsMouseEvent, TShiftState AShift) {
  if (FCaptureButtonVisibleIndex != -1 && (!HandleAllocated() || ::GetCapture() != Handle()))
    FCaptureButtonVisibleIndex = -1;
  TcxCustomEditViewInfo& viewInfo = ViewInfo();
  // A copy of the state before the layout lets Repaint compare old and new and redraw less after
  // mouse moves.
  std::unique_ptr<TcxCustomEditViewInfo> snapshot;
  if (AIsMouseEvent) {
    snapshot.reset(ActiveProperties()->GetViewInfoClass()->Create());
    snapshot->Assign(&viewInfo);
  }
  // Saved before the layout overwrites them; AfterMouseRefresh compares these pairs to find
  // presses and releases.
  viewInfo.LastPressedButton = viewInfo.PressedButton;
  viewInfo.LastSelectedButton = viewInfo.SelectedButton;
  CalculateViewInfoAt(P, AButton, AShift, AIsMouseEvent);
  RECT exclusion{0, 0, Width(), Height()};
  if (FInnerEdit && IsEditClass()) exclusion = InnerControl()->BoundsRect();
  const bool full = HandleAllocated() && viewInfo.Repaint(Handle(), exclusion, snapshot.get());
  if (full || !snapshot) {
    PlaceInnerControl();
    SyncInnerControlAppearance();
    // Placing the inner control can change the editor's size, so the layout is worked out once
    // more for the final bounds.
    CalculateViewInfoAt(P, AButton, AShift, AIsMouseEvent);
    UpdateWindowRegion();
    if (HandleAllocated()) ::InvalidateRect(Handle(), nullptr, FALSE);
  }
  return true;
}

void TcxCustomEdit::AfterMouseRefresh() {
  TcxCustomEditViewInfo& viewInfo = ViewInfo();
  const int lastPressed = viewInfo.LastPressedButton;
  const int pressed = viewInfo.PressedButton;
  if (lastPressed == pressed && viewInfo.LastSelectedButton == viewInfo.SelectedButton) return;
  TcxObjectLinkScope link(this);
  if (lastPressed != -1) {
    DoButtonUp(lastPressed);
    // A click needs the release over the same button. If button 0 was pressed and is still
    // selected, it gets up and click; if the mouse has moved off it, up alone.
    if (link.Alive() && lastPressed == ViewInfo().SelectedButton && pressed == -1) DoButtonClick(lastPressed);
  }
  if (link.Alive() && pressed != -1 && lastPressed == -1) DoButtonDown(pressed);
}

void TcxCustomEdit::DoButtonClick(int AButtonVisibleIndex) {
  TcxCustomEditViewInfo& viewInfo = ViewInfo();
  if (AButtonVisibleIndex < 0 || AButtonVisibleIndex >= viewInfo.ButtonCount()) return;
  // Read before the action and the handlers run, since these can change the buttons. Handlers get
  // the index in the properties, not the visible position.
  const int buttonIndex = viewInfo.Button(AButtonVisibleIndex).ButtonIndex;
  TcxObjectLinkScope link(this);
  if (TcxEditButtonActionLink* action = viewInfo.Button(AButtonVisibleIndex).Data.ActionLink) action->Execute(this);
  if (!link.Alive()) return;
  if (FProperties->OnButtonClick) CallHandler(FProperties->OnButtonClick, this, buttonIndex);
  if (link.Alive() && FRepositoryItem && FRepositoryItem->Properties().OnButtonClick)
    CallHandler(FRepositoryItem->Properties().OnButtonClick, this, buttonIndex);
}

void TcxCustomEdit::ClickDefaultButton() {
  TcxCustomEditViewInfo& viewInfo = ViewInfo();
  for (int i = 0; i < viewInfo.ButtonCount(); ++i)
    if (viewInfo.Button(i).Data.Default) {
      // Stops at the first default button; the click may have changed the list or freed the
      // editor, so the loop must not go on.
      DoButtonClick(i);
      return;
    }
}

// ---- Size and anchors

bool TcxCustomEdit::IsButtonsAutoWidth() { return ActiveProperties()->ButtonsViewStyle() == bvsButtonsAutoWidth; }

bool TcxCustomEdit::IsAutoWidthActive() {
  const TAlign align = Align();
  // With other alignments the parent dictates the width, so the content cannot.
  return IsAutoSizeActive() && IsButtonsAutoWidth() &&
         (align == TAlign::alNone || align == TAlign::alLeft || align == TAlign::alRight);
}

TcxEditSizeProperties TcxCustomEdit::GetEditSizeProperties() {
  TcxEditSizeProperties result;
  result.Height = -1;
  result.MaxLineCount = 1;
  result.Width = IsAutoWidthActive() && !AutoSizeKeepsWidth() ? 2147483647 : Width();
  return result;
}

void TcxCustomEdit::CalculateAutoSize(int& AWidth, int& AHeight) {
  if (!IsAutoSizeActive()) return;
  TcxEditSizeProperties sizeProperties = GetEditSizeProperties();
  // The proposed size replaces the width and height from GetEditSizeProperties; the line limit is
  // what remains of its answer.
  sizeProperties.Height = AHeight;
  sizeProperties.Width = AWidth;
  std::unique_ptr<TcxCustomEditViewData> viewData = CreateEditViewData();
  TcxScreenCanvas canvas;
  const SIZE size = viewData->GetEditSize(canvas, EditValue(), sizeProperties, &ViewInfo());
  canvas.Dormant();
  if (IsAutoWidthActive()) AWidth = size.cx;
  const TAlign align = Align();
  // The height follows the content only where the alignment leaves it free. An editor aligned
  // left, right or to the client area takes its height from the parent.
  if (align == TAlign::alNone || align == TAlign::alTop || align == TAlign::alBottom) AHeight = size.cy;
}

void TcxCustomEdit::PlaceInnerControl() {
  if (!HandleAllocated() || (ComponentState() & csDestroying)) return;
  int w = Width(), h = Height();
  CalculateAutoSize(w, h);
  int left = Left(), top = Top();
  if (UsesAnchors() && IsAutoWidthActive() && !IsFixedWidthAutoSize()) {
    // Anchors are taken from the present bounds before the new size is applied, so the anchored
    // edge stays. Left 100 and width 50 give 150, and a new width of 70 moves left to 80. The
    // first time after loading, the stored anchors are used instead.
    if (!std::exchange(FIsFirstSetSize, false)) UpdateAnchors();
    const TcxCustomEditProperties* properties = ActiveProperties();
    if (UsesAnchorX() && FAnchorX != cxEditAnchorNotSet)
      left = const_cast<TcxCustomEditProperties*>(properties)->Alignment().Horz() == TAlignment::taCenter
                 ? FAnchorX - HalfUp(w)
                 : FAnchorX - w;
    if (UsesAnchorY() && FAnchorY != cxEditAnchorNotSet)
      top = const_cast<TcxCustomEditProperties*>(properties)->Alignment().Vert() == taVCenter ? FAnchorY - HalfUp(h)
                                                                                              : FAnchorY - h;
  }
  // Bounds that are already right are not set again, so a settled layout does not start another
  // resize.
  if (left != Left() || top != Top() || w != Width() || h != Height())
    TcxCustomEditContainer::SetBounds(left, top, w, h);
  AdjustInnerEditPosition();
}

void TcxCustomEdit::AdjustInnerEditPosition() {
  if (!FInnerEdit) return;
  const RECT& r = ViewInfo().ClientRect;
  TWinControl* control = FInnerEdit->GetInnerControl();
  const RECT now = control->BoundsRect();
  if (!EqualRect(&now, &r)) control->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

void TcxCustomEdit::UpdateAnchors() {
  // Bounds are not final while loading, and working from them would overwrite the anchors just
  // read.
  if (ComponentState() & (csLoading | csReading)) return;
  TcxCustomEditProperties* properties = ActiveProperties();
  if (UsesAnchorX())
    FAnchorX = properties->Alignment().Horz() == TAlignment::taCenter ? Left() + HalfUp(Width()) : Left() + Width();
  if (UsesAnchorY())
    FAnchorY = properties->Alignment().Vert() == taVCenter ? Top() + HalfUp(Height()) : Top() + Height();
}

bool TcxCustomEdit::CanResize(int& ANewWidth, int& ANewHeight) {
  if (!TcxCustomEditContainer::CanResize(ANewWidth, ANewHeight)) return false;
  // Replaces the proposed size by the automatic one where the content decides. While loading, or
  // without a window, the proposal stands.
  if (!(ComponentState() & csLoading) && HandleAllocated()) CalculateAutoSize(ANewWidth, ANewHeight);
  return true;
}

void TcxCustomEdit::ScaleControl(int M, int D) {
  // While loading, only anchors actually read are scaled. The flags are then cleared so each is
  // scaled once: an anchor of 200 scaled by 120/96 becomes 250 and stays there.
  if (M != D && (!(ComponentState() & csLoading) || FAnchorScalingFlags != 0)) {
    if ((FAnchorScalingFlags & sfLeft) && FAnchorX != cxEditAnchorNotSet) FAnchorX = MulDiv(FAnchorX, M, D);
    if ((FAnchorScalingFlags & sfTop) && FAnchorY != cxEditAnchorNotSet) FAnchorY = MulDiv(FAnchorY, M, D);
    FAnchorScalingFlags = 0;
  }
  TcxCustomEditContainer::ScaleControl(M, D);
}

void TcxCustomEdit::AssignAutoSize(bool AValue) {
  // An in-place editor takes its size from the host, so its automatic sizing stays off.
  if (FAutoSize == AValue || FIsInplace) return;
  FAutoSize = AValue;
  AutoSizeChanged();
  if (!AValue) return;
  // Needed before the refresh, because PlaceInnerControl does nothing without a window.
  EnsureHandleForSize();
  ShortRefreshContainer(false);
}

void TcxCustomEdit::EnsureHandleForSize() {
  // A parent chain without a top-level window cannot have one: the stored height answers.
  if (FHandleAllocating || (ComponentState() & csDestroying) || HandleAllocated() || !CanControlHaveHandle(this))
    return;
  // Creating the window can ask for the height again, which leads back here; the flag ends that
  // circle.
  TValueScope allocating(FHandleAllocating, true);
  HandleNeeded();
}

int TcxCustomEdit::ReadHeight() {
  // Reading the height can create the window, because the automatic height is worked out only once
  // there is one.
  EnsureHandleForSize();
  return TcxCustomEditContainer::Height();
}

void TcxCustomEdit::DefineProperties(TFiler& AFiler) {
  TcxCustomEditContainer::DefineProperties(AFiler);
  auto* ancestor = dynamic_cast<TcxCustomEdit*>(AFiler.Ancestor());
  // An automatic height is not stored, and neither is one equal to the ancestor's, so an inherited
  // form keeps following its ancestor.
  const bool writeHeight = !IsAutoSizeActive() && (!ancestor || ancestor->Height() != Height());
  // A failed load puts back the size this editor held, stored or sized by itself.
  const int heldHeight = TcxCustomEditContainer::Height(), heldWidth = TcxCustomEditContainer::Width();
  AFiler.DefineProperty(
      L"Height", [this](TReader& AReader) { TcxCustomEditContainer::SetBounds(Left(), Top(), Width(), AReader.ReadInteger()); },
      [this](TWriter& AWriter) { AWriter.WriteInteger(Height()); }, writeHeight,
      [this, heldHeight] { TcxCustomEditContainer::SetBounds(Left(), Top(), Width(), heldHeight); });
  // A width that follows the content would be worked out again after loading, so it is not
  // written.
  const bool widthFollowsContent = IsAutoSizeActive() && IsButtonsAutoWidth() && !AutoSizeKeepsWidth();
  const bool writeWidth = !widthFollowsContent && (!ancestor || ancestor->Width() != Width());
  AFiler.DefineProperty(
      L"Width", [this](TReader& AReader) { TcxCustomEditContainer::SetBounds(Left(), Top(), AReader.ReadInteger(), Height()); },
      [this](TWriter& AWriter) { AWriter.WriteInteger(Width()); }, writeWidth,
      [this, heldWidth] { TcxCustomEditContainer::SetBounds(Left(), Top(), heldWidth, TcxCustomEditContainer::Height()); });
  DefineAnchor(AFiler, L"AnchorX", FAnchorX, sfLeft, UsesAnchorX());
  DefineAnchor(AFiler, L"AnchorY", FAnchorY, sfTop, UsesAnchorY());
}

void TcxCustomEdit::DefineAnchor(TFiler& AFiler, const wchar_t* AName, int& AAnchor, unsigned AScalingFlag,
                                 bool AStored) {
  // A failed load puts back the anchor and whether a scaling is owed to it.
  const bool heldScaling = (FAnchorScalingFlags & AScalingFlag) != 0;
  AFiler.DefineProperty(
      AName,
      [this, &AAnchor, AScalingFlag](TReader& AReader) {
        AAnchor = AReader.ReadInteger();
        // Marks the anchor as read but not yet scaled; ScaleControl looks for this and clears it.
        FAnchorScalingFlags |= AScalingFlag;
      },
      [this, &AAnchor](TWriter& AWriter) {
        // The field may be older than the last move, so it is brought up to date before it is
        // written.
        UpdateAnchors();
        AWriter.WriteInteger(AAnchor);
      },
      AStored,
      [this, &AAnchor, AScalingFlag, held = AAnchor, heldScaling] {
        AAnchor = held;
        // Restores this anchor's bit alone; the other anchor shares the field and keeps its own.
        FAnchorScalingFlags = heldScaling ? FAnchorScalingFlags | AScalingFlag : FAnchorScalingFlags & ~AScalingFlag;
      });
}

// ---- Painting, view data and the rest of the container's hooks

std::unique_ptr<TcxCustomEditViewData> TcxCustomEdit::CreateEditViewData() {
  TcxCustomEditProperties* properties = ActiveProperties();
  auto* style = static_cast<TcxCustomEditStyle*>(GetActiveStyle());
  std::unique_ptr<TcxCustomEditViewData> viewData = properties->CreateViewData(*style, FIsInplace, false);
  // In place, the host can alter ContentParams, and they replace the values the view data would
  // choose. Before InitContentParams has finished, they hold nothing to use.
  if (FIsInplace && FIsContentParamsInitialized) {
    viewData->ContentParamsOffsets = ContentParams.Offsets;
    viewData->ContentParamsSizeCorrection = ContentParams.SizeCorrection;
    viewData->ContentParamsExternalBorderBounds = ContentParams.ExternalBorderBounds;
    viewData->ContentParamsOptions = ContentParams.Options;
  }
  viewData->Edit = this;
  viewData->WindowHandle = HandleAllocated() ? Handle() : nullptr;
  // Runs last, when the editor and window handle are already filled in.
  InitViewData(*viewData);
  return viewData;
}

void TcxCustomEdit::InitViewData(TcxCustomEditViewData& AViewData) {
  AViewData.Enabled = Enabled();
  AViewData.Focused = Focused();
  AViewData.IsDesigning = IsDesigning();
}

int TcxCustomEdit::GetFocusStateIndex() {
  // FProperties is tested because the container can ask before AfterConstruction has created it. A
  // disabled editor is left to the container, so disabled outweighs read-only.
  if (Enabled() && FProperties && ActiveProperties()->ReadOnly()) return 3;
  return TcxCustomEditContainer::GetFocusStateIndex();
}

bool TcxCustomEdit::IsNativeStyle() { return TcxCustomEditViewData::IsNativeStyle(Style()->LookAndFeel()); }

void TcxCustomEdit::FocusInnerControl() {
  if (FInnerEdit)
    FInnerEdit->SafelySetFocus();
  else
    TcxCustomEditContainer::FocusInnerControl();
}

void TcxCustomEdit::CreateWindowHandle(const TCreateParams& AParams) {
  TcxCustomEditContainer::CreateWindowHandle(AParams);
  // A window created while the editor has the focus would keep it for itself; the inner edit has
  // to get it.
  if (FInnerEdit && IsContainerFocused()) FInnerEdit->SafelySetFocus();
}

bool TcxCustomEdit::WheelAllowed(WPARAM AKeyState) {
  return !FIsInplace || ActiveProperties()->UseMouseWheel() || (LOWORD(AKeyState) & 4) != 0;
}

TVK_MESSAGE_MAP(TcxCustomEdit, {WM_COPY, &TcxCustomEdit::WMCopy}, {WM_CUT, &TcxCustomEdit::WMCut},
                {WM_PASTE, &TcxCustomEdit::WMPaste}, {CM_DIALOGCHAR, &TcxCustomEdit::CMDialogChar},
                {CM_HINTSHOW, &TcxCustomEdit::CMHintShow}, {CM_SHOWINGCHANGED, &TcxCustomEdit::CMShowingChanged})

// ---- TcxInplaceEditList

TcxInplaceEditList::TcxInplaceEditList(TComponent* AEditorOwner) : FEditorOwner(AEditorOwner) {
  // Enters the list by its plain address, so the destructor must take it out again.
  InplaceEditLists().push_back(this);
}

TcxInplaceEditList::~TcxInplaceEditList() {
  Clear();
  std::erase(InplaceEditLists(), static_cast<TcxInplaceEditListLink*>(this));
}

int TcxInplaceEditList::IndexOfFreeClassItem(TcxCustomEditPropertiesClass APropertiesClass) {
  const TcxCustomEditClass editClass = APropertiesClass->GetContainerClass();
  // Free means not bound to any properties. The class must match exactly; an editor of a derived
  // class is not offered.
  for (std::size_t i = 0; i < FItems.size(); ++i)
    if (!FItems[i].Properties && FItems[i].Edit->ClassType() == editClass->Info) return int(i);
  return -1;
}

int TcxInplaceEditList::IndexOfProperties(TcxCustomEditProperties* AProperties, bool ABindFree) {
  // An editor already bound to these properties wins. Only then, and only if ABindFree is set, is
  // a free one of the right class bound, which changes the list.
  for (std::size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].Properties == AProperties) return int(i);
  if (!ABindFree) return -1;
  const int index = IndexOfFreeClassItem(AProperties->PropertiesClass());
  if (index != -1) FItems[std::size_t(index)].Properties = AProperties;
  return index;
}

TcxCustomEdit* TcxInplaceEditList::FindEdit(TcxCustomEditProperties* AProperties) {
  const int index = IndexOfProperties(AProperties, true);
  return index == -1 ? nullptr : FItems[std::size_t(index)].Edit;
}

TcxCustomEdit* TcxInplaceEditList::FindEdit(TcxCustomEditPropertiesClass APropertiesClass) {
  // Does not bind the editor, so it stays free and the next call with this class gets the same
  // one.
  const int index = IndexOfFreeClassItem(APropertiesClass);
  return index == -1 ? nullptr : FItems[std::size_t(index)].Edit;
}

TcxCustomEdit* TcxInplaceEditList::CreateEdit(TcxCustomEditPropertiesClass APropertiesClass) {
  // Created in place and owned by FEditorOwner; it stays hidden until Activate shows it.
  TcxCustomEdit* edit = APropertiesClass->GetContainerClass()->Create(FEditorOwner, true);
  edit->SetVisible(false);
  return edit;
}

void TcxInplaceEditList::InitEdit(TcxCustomEdit* AEdit, TcxCustomEditProperties* AProperties) {
  // Copying the properties can change the shown value; the events from that are dropped, since the
  // unlock does not ask for a replay.
  AEdit->LockChangeEvents(true, true);
  TFinally unlock([edit = AEdit] { edit->LockChangeEvents(false, false); });
  AEdit->InternalProperties()->Assign(*AProperties);
}

TcxCustomEdit* TcxInplaceEditList::GetEdit(TcxCustomEditProperties* AProperties) {
  TcxCustomEdit* edit = FindEdit(AProperties);
  if (!edit) {
    edit = CreateEdit(AProperties->PropertiesClass());
    FItems.push_back({edit, AProperties});
  }
  // Copied at every call, also for an editor found in the list, so later changes to AProperties
  // reach it.
  InitEdit(edit, AProperties);
  return edit;
}

TcxCustomEdit* TcxInplaceEditList::GetEdit(TcxCustomEditPropertiesClass APropertiesClass) {
  if (TcxCustomEdit* edit = FindEdit(APropertiesClass)) return edit;
  TcxCustomEdit* edit = CreateEdit(APropertiesClass);
  // Entered without properties, which leaves the editor free for a later call with properties of
  // its class.
  FItems.push_back({edit, nullptr});
  return edit;
}

void TcxInplaceEditList::RemoveAt(int AIndex) {
  // Accepts the -1 of a search that found nothing, so callers need no test of their own.
  if (AIndex < 0) return;
  TcxCustomEdit* edit = FItems[std::size_t(AIndex)].Edit;
  // Taken off the list before it is deleted, so nothing that runs during the deletion finds a
  // dying editor there.
  FItems.erase(FItems.begin() + AIndex);
  edit->SetParent(nullptr);
  delete edit;
}

void TcxInplaceEditList::RemoveItem(TcxCustomEditProperties* AProperties) {
  RemoveAt(IndexOfProperties(AProperties, false));
}

void TcxInplaceEditList::RemoveItem(TcxCustomEditPropertiesClass APropertiesClass) {
  // Searched afresh after each removal, because the indexes shift. Editors bound to properties are
  // not free and stay.
  for (int index = IndexOfFreeClassItem(APropertiesClass); index != -1; index = IndexOfFreeClassItem(APropertiesClass))
    RemoveAt(index);
}

void TcxInplaceEditList::Clear() {
  while (!FItems.empty()) RemoveAt(0);
}

void TcxInplaceEditList::DisconnectProperties(TcxCustomEditProperties& AProperties) {
  const int index = IndexOfProperties(&AProperties, false);
  // The editor is kept and becomes free, so other properties of the same class can take it over.
  // Without this the entry would hold a pointer to properties that may be gone.
  if (index != -1) FItems[std::size_t(index)].Properties = nullptr;
}

}  // namespace tvk
