/*
 * Implements the settings object shared by edit controls, the repository items that own such
 * settings and broadcast their changes, and the unit's registries and helpers. A changed setting
 * ends in Changed, which raises OnPropertiesChanged at once or, inside a BeginUpdate/EndUpdate
 * bracket, notes it so that closing the outermost bracket raises one event. Bounds, read-only
 * state and horizontal alignment pair a value with an assigned flag; while the flag is off, a
 * default-values provider, if there is one, supplies the value. A repository item passes the event
 * on to its listeners. Properties are listed process-wide only if made between cxEditUnitStart and
 * cxEditUnitStop.
 */
#include "cxEdit.h"

#include "Application.h"
#include "Convert.h"
#include "Forms.h"
#include "Lists.h"
#include "Streams.h"
#include "Variants.h"
#include "WindowClasses.h"
#include "cxClasses.h"
#include "cxEditConsts.h"
#include "cxEditViewInfo.h"

#include <algorithm>
#include <map>

namespace tvk {

namespace {

// Null outside the unit's run: properties made then are not listed.
std::vector<TcxCustomEditProperties*>* gEditPropertiesList = nullptr;
// Holds the lists without owning them. The destructor of the properties goes through it so that
// each list can drop its link to the dying object.
std::vector<TcxInplaceEditListLink*> gInplaceEditLists;
std::unique_ptr<TcxRegisteredClasses> gRegisteredEditProperties;
// Set by cxEditUnitStop so that a late call of RegisteredEditProperties gets null instead of
// making a new registry.
bool gEditUnitFinalized = false;
// Null outside the unit's run; strings are then loaded straight from the resources.
TcxEditResourceStringGetter gEditResourceStringGetter = nullptr;

// A function-local static is built on the first call, so a registration made during static
// initialization already finds a working map.
std::map<TClass, TcxCustomEditPropertiesClass>& PropertiesClassMap() {
  static std::map<TClass, TcxCustomEditPropertiesClass> map;
  return map;
}

// Closes a properties update bracket for a scope, also on failure.
using TPropertiesUpdate = TUpdateScope<TcxCustomEditProperties>;

}  // namespace

// The first registration of a class wins: emplace leaves an existing entry as it is.
void RegisterEditPropertiesClassRef(TcxCustomEditPropertiesClass AClassRef) {
  PropertiesClassMap().emplace(AClassRef->Info(), AClassRef);
}

// Matches the exact class only. A descendant that was not registered itself gives null; its
// ancestors are not tried.
TcxCustomEditPropertiesClass FindEditPropertiesClass(TClass AClass) {
  auto found = PropertiesClassMap().find(AClass);
  return found == PropertiesClassMap().end() ? nullptr : found->second;
}

std::vector<TcxInplaceEditListLink*>& InplaceEditLists() { return gInplaceEditLists; }

// Outside the unit's run this is a shared empty list, so callers can loop without a null test.
// Otherwise it is the live list, which changes whenever properties are made or destroyed; do
// neither while looping over it.
const std::vector<TcxCustomEditProperties*>& EditPropertiesList() {
  static const std::vector<TcxCustomEditProperties*> empty;
  return gEditPropertiesList ? *gEditPropertiesList : empty;
}

// Made on first use. After cxEditUnitStop it gives null until the unit starts again, so callers
// have to test the result.
TcxRegisteredClasses* RegisteredEditProperties() {
  if (!gRegisteredEditProperties && !gEditUnitFinalized) {
    gRegisteredEditProperties = std::make_unique<TcxRegisteredClasses>();
    gRegisteredEditProperties->SetSorted(true);
  }
  return gRegisteredEditProperties.get();
}

TcxEditResourceStringGetter cxEditResourceStringGetter() { return gEditResourceStringGetter; }

WideString cxGetResourceString(const TResStringRec* AResString) {
  return gEditResourceStringGetter ? gEditResourceStringGetter(AResString) : LoadResString(AResString);
}

// ---- TcxEditAlignment

void TcxEditAlignment::DoChanged() {
  if (OnChanged) CallHandler(OnChanged, this);
}

// An equal value still counts as a change while the flag is off. With FHorz already left-justified
// but unassigned, SetHorz(taLeftJustify) turns the flag on and notifies; the same call again
// returns at once.
void TcxEditAlignment::SetHorz(TAlignment AValue) {
  if (FIsHorzAssigned && FHorz == AValue) return;
  FIsHorzAssigned = true;
  FHorz = AValue;
  DoChanged();
}

void TcxEditAlignment::SetVert(TcxEditVertAlignment AValue) {
  if (FVert == AValue) return;
  FVert = AValue;
  DoChanged();
}

// Clears only the flag: FHorz keeps its last value and FVert is untouched. Notifies even when
// nothing was assigned.
void TcxEditAlignment::Reset() {
  FIsHorzAssigned = false;
  DoChanged();
}

// Takes a snapshot of the present state and returns a closure that puts it back. It writes the
// fields directly because SetHorz could not turn the assigned flag off again. It holds a plain
// pointer to this alignment, so it must run while the alignment exists.
TUnsetProc TcxEditAlignment::Restorer() {
  return [this, horz = FHorz, assigned = FIsHorzAssigned, vert = FVert] {
    if (FHorz == horz && FIsHorzAssigned == assigned && FVert == vert) return;
    FHorz = horz;
    FIsHorzAssigned = assigned;
    FVert = vert;
    DoChanged();
  };
}

void TcxEditAlignment::Assign(const TPersistent& Source) {
  const auto* source = dynamic_cast<const TcxEditAlignment*>(&Source);
  if (!source) {
    TPersistent::Assign(Source);
    return;
  }
  // Copied field by field, not through the setters, so that an unassigned source leaves this one
  // unassigned and one notification covers all three fields.
  FVert = source->FVert;
  FHorz = source->FHorz;
  FIsHorzAssigned = source->FIsHorzAssigned;
  DoChanged();
}

void TcxEditAlignment::DefineProperties(TFiler& AFiler) {
  // Taken before anything is read and shared by both properties. If it runs twice, the second run
  // finds nothing changed and does not notify.
  const TUnsetProc restore = Restorer();
  AFiler.DefineProperty(
      L"Horz",
      [this](TReader& AReader) {
        const int32_t value = AReader.ReadInteger();
        // A number outside the enumeration is ignored and the current alignment stays.
        if (value >= int32_t(TAlignment::taLeftJustify) && value <= int32_t(TAlignment::taCenter))
          SetHorz(TAlignment(value));
      },
      [this](TWriter& AWriter) { AWriter.WriteInteger(int32_t(FHorz)); }, IsHorzStored(), restore);
  AFiler.DefineProperty(
      L"Vert",
      [this](TReader& AReader) {
        const int32_t value = AReader.ReadInteger();
        if (value >= taTopJustify && value <= taVCenter) SetVert(TcxEditVertAlignment(value));
      },
      [this](TWriter& AWriter) { AWriter.WriteInteger(FVert); }, IsVertStored(), restore);
}

// ---- TcxCustomEditPropertiesValues

TPersistent* TcxCustomEditPropertiesValues::GetOwner() const { return FOwner; }

// The bracket belongs to the owner, so flag changes merge with other property changes made in the
// same bracket.
void TcxCustomEditPropertiesValues::BeginUpdate() { FOwner->BeginUpdate(); }
void TcxCustomEditPropertiesValues::EndUpdate() { FOwner->EndUpdate(true); }

void TcxCustomEditPropertiesValues::SetFlag(bool& AField, bool AValue) {
  if (AField == AValue) return;
  AField = AValue;
  FOwner->Changed();
}

void TcxCustomEditPropertiesValues::Assign(const TPersistent& Source) {
  const auto* source = dynamic_cast<const TcxCustomEditPropertiesValues*>(&Source);
  if (!source) {
    TPersistent::Assign(Source);
    return;
  }
  // Up to three flag changes raise one event on the owner.
  TPropertiesUpdate update(*FOwner);
  SetMaxValue(source->FMaxValue);
  SetMinValue(source->FMinValue);
  SetReadOnly(source->FReadOnly);
}

void TcxCustomEditPropertiesValues::RestoreDefaults() {
  TPropertiesUpdate update(*FOwner);
  SetMaxValue(false);
  SetMinValue(false);
  SetReadOnly(false);
}

// Goes back through the setters, so the owner hears of the flags that really differ. It must run
// while both this object and its owner exist.
TUnsetProc TcxCustomEditPropertiesValues::Restorer() {
  return [this, maxValue = FMaxValue, minValue = FMinValue, readOnly = FReadOnly] {
    SetMaxValue(maxValue);
    SetMinValue(minValue);
    SetReadOnly(readOnly);
  };
}

// A bound's flag needs storing only when the bound is 0. A nonzero bound is streamed as its own
// value, and reading it turns the flag on through SetMaxValue or SetMinValue. So an assigned 0
// gives true here and an assigned 100 gives false. Names are compared as text, and anything other
// than MaxValue is taken as the minimum.
bool TcxCustomEditPropertiesValues::IsBoundStored(bool AFlag, const wchar_t* AName) const {
  if (!AFlag || !FOwner->IsPublishedProperty(AName)) return false;
  return (AName == std::wstring_view(L"MaxValue") ? FOwner->MaxValue() : FOwner->MinValue()) == 0;
}

bool TcxCustomEditPropertiesValues::IsMaxValueStored() const { return IsBoundStored(FMaxValue, L"MaxValue"); }
bool TcxCustomEditPropertiesValues::IsMinValueStored() const { return IsBoundStored(FMinValue, L"MinValue"); }

void TcxCustomEditPropertiesValues::DefineProperties(TFiler& AFiler) {
  struct TFlag {
    const wchar_t* Name;
    bool TcxCustomEditPropertiesValues::*Field;
  };
  // Static storage matters: the reader and writer lambdas keep a reference to their table entry,
  // which must stay valid if they run after this function has returned.
  static constexpr TFlag kFlags[] = {{L"MaxValue", &TcxCustomEditPropertiesValues::FMaxValue},
                                     {L"MinValue", &TcxCustomEditPropertiesValues::FMinValue},
                                     {L"ReadOnly", &TcxCustomEditPropertiesValues::FReadOnly}};
  const TUnsetProc restore = Restorer();
  for (const TFlag& flag : kFlags) {
    const bool stored = flag.Field == &TcxCustomEditPropertiesValues::FReadOnly ? FReadOnly
                        : flag.Field == &TcxCustomEditPropertiesValues::FMaxValue ? IsMaxValueStored()
                                                                                  : IsMinValueStored();
    AFiler.DefineProperty(
        flag.Name, [this, &flag](TReader& AReader) { SetFlag(this->*flag.Field, AReader.ReadBoolean()); },
        [this, &flag](TWriter& AWriter) { AWriter.WriteBoolean(this->*flag.Field); }, stored, restore);
  }
}

// ---- TcxCustomEditDefaultValuesProvider

TcxCustomEditDefaultValuesProvider::~TcxCustomEditDefaultValuesProvider() { ClearUsers(); }

// Goes over the listed properties and detaches those that still use this provider, which would
// otherwise keep a pointer to a destroyed object. The comparison uses GetInstance because an
// interface pointer may have another address than the object behind it.
void TcxCustomEditDefaultValuesProvider::ClearUsers() {
  for (TcxCustomEditProperties* properties : EditPropertiesList())
    if (properties->FIDefaultValuesProvider && properties->FIDefaultValuesProvider->GetInstance() == this)
      properties->ClearDefaultValuesProvider();
}

// Answers its own interface and leaves the rest to the parent class. The cast picks the interface
// part of the object, and no reference is counted here.
bool TcxCustomEditDefaultValuesProvider::GetInterface(REFIID AIid, void** AObject) {
  if (IsEqualGUID(AIid, IID_IcxEditDefaultValuesProvider)) {
    *AObject = static_cast<IcxEditDefaultValuesProvider*>(this);
    return true;
  }
  return TcxInterfacedPersistent::GetInterface(AIid, AObject);
}

// ---- TcxCustomEditProperties

TcxCustomEditProperties::TcxCustomEditProperties(TPersistent* AOwner) : TcxInterfacedPersistent(AOwner) {
  if (gEditPropertiesList) gEditPropertiesList->push_back(this);
  FFreeNotificator = std::make_unique<TcxFreeNotificator>(nullptr);
  FFreeNotificator->OnFreeNotification = [this](TComponent* AComponent) {
    // The list is going: no withdrawal from it.
    if (AComponent == FImages) {
      // Cleared before Changed so that no handler reaches the image list that is being destroyed.
      FImages = nullptr;
      Changed();
    }
  };
  // There are two alignments. FInnerAlignment keeps what was really set; FAlignment is the copy
  // callers see and edit, with the default filled in. Only FAlignment gets a handler, so
  // AlignmentChanged can copy into the inner one without starting another round.
  FAlignment = std::make_unique<TcxEditAlignment>(this);
  FAlignment->OnChanged = [this](TObject*) { AlignmentChanged(); };
  FAssignedValues.reset(new TcxCustomEditPropertiesValues(this));
  FButtons = std::make_unique<TcxEditButtons>(this);
  FButtons->OnChange = [this](TObject*) { ButtonsChanged(); };
  FImageChangeLink = std::make_unique<TChangeLink>();
  FImageChangeLink->OnChange = [this](TObject* ASender) {
    // Ignores a message from any list other than the current one.
    if (ASender == FImages) Changed();
  };
  FInnerAlignment = std::make_unique<TcxEditAlignment>(this);
}

// The order matters: in-place lists are disconnected while this object is still whole, the image
// list is left while the change link and the notificator still exist, and only then are the parts
// freed.
TcxCustomEditProperties::~TcxCustomEditProperties() {
  // A list's program may free another list meanwhile: each is told while it is still there.
  TellListed(gInplaceEditLists, TListOrder::FirstToLast,
             [this](TcxInplaceEditListLink* list) { list->DisconnectProperties(*this); });
  FIDefaultValuesProvider = nullptr;
  // The list's link goes before the list can tell it anything more.
  if (FImages) {
    FImages->UnRegisterChanges(FImageChangeLink.get());
    FFreeNotificator->RemoveSender(FImages);
  }
  FButtons.reset();
  FInnerAlignment.reset();
  FAssignedValues.reset();
  FAlignment.reset();
  FFreeNotificator.reset();
  FImageChangeLink.reset();
  // Null once the unit has stopped, so properties that outlive the unit skip this step.
  if (gEditPropertiesList) std::erase(*gEditPropertiesList, this);
  // Ends the links to this object, by which RaisePropertiesChanged learns that a handler destroyed
  // it.
  ClearObjectLinks(this);
}

TcxCustomEditPropertiesClass TcxCustomEditProperties::PropertiesClass() const {
  return EditPropertiesClassOf<TcxCustomEditProperties>();
}

TcxCustomEditPropertiesValues* TcxCustomEditProperties::CreateAssignedValues() {
  return new TcxCustomEditPropertiesValues(this);
}

TcxCustomEditViewDataClass TcxCustomEditProperties::ViewDataClass() const {
  return EditViewDataClassOf<TcxCustomEditViewData>();
}

TcxCustomEditViewInfoClass TcxCustomEditProperties::GetViewInfoClass() const {
  return EditViewInfoClassOf<TcxCustomEditViewInfo>();
}

TcxContainerStyleClass TcxCustomEditProperties::GetStyleClass() const { return ContainerStyleClassOf<TcxEditStyle>(); }

// The base class publishes nothing, and DefineProperties skips unpublished names, so none of its
// table is streamed until a descendant answers true for some of them.
bool TcxCustomEditProperties::IsPublishedProperty(std::wstring_view) const { return false; }

void TcxCustomEditProperties::BeginUpdate() {
  // Only the outermost bracket clears the mark. Begin, Changed, Begin, End, End still raises one
  // event, because the inner Begin leaves the noted change alone.
  if (FUpdateCount == 0) FChangedOccurred = false;
  ++FUpdateCount;
}

// A surplus call is ignored, so the count cannot go below 0. AInvokeChanged matters only in the
// call that closes the outermost bracket: false there drops the pending event, while in an inner
// call it has no effect.
void TcxCustomEditProperties::EndUpdate(bool AInvokeChanged) {
  if (FUpdateCount <= 0) return;
  if (--FUpdateCount == 0 && AInvokeChanged && FChangedOccurred) Changed();
}

bool TcxCustomEditProperties::OwnerIsBeingDestroyed() const {
  auto* owner = dynamic_cast<TComponent*>(Owner());
  return owner && owner->IsDestroying();
}

// While locked, or while the owner component is being destroyed, the change is only noted. The
// note leads to an event when the outermost EndUpdate calls this method again, and that call
// checks the owner once more.
void TcxCustomEditProperties::Changed() {
  if (!ChangedLocked() && !OwnerIsBeingDestroyed())
    RaisePropertiesChanged();
  else
    FChangedOccurred = true;
}

void TcxCustomEditProperties::RaisePropertiesChanged() {
  if (!OnPropertiesChanged) return;
  // A handler may free the repository item that owns these properties, and them with it.
  const TcxObjectLinkScope alive(this);
  // Counts the handlers now running. The count is put back even when a handler throws, but only if
  // this object still exists, since the count is one of its members.
  ++FIsChangingCount;
  TryFinally([&] { CallHandler(OnPropertiesChanged, this); }, [&] {
    if (alive.Alive()) --FIsChangingCount;
  });
}

void TcxCustomEditProperties::Assign(const TPersistent& Source) {
  // The const is cast away because Alignment, ReadOnly and the Read getters are not const;
  // Alignment even refreshes the source's visible copy. A source of another kind is left to the
  // parent class.
  auto* source = const_cast<TcxCustomEditProperties*>(dynamic_cast<const TcxCustomEditProperties*>(&Source));
  if (!source) {
    TcxInterfacedPersistent::Assign(Source);
    return;
  }
  if (source == this) return;  // clearing the flags first would lose what it copies
  TPropertiesUpdate update(*this);
  SetImages(source->FImages);
  SetAutoSelect(source->FAutoSelect);
  FButtons->Assign(*source->FButtons);
  SetButtonsViewStyle(source->FButtonsViewStyle);
  FBeepOnError = source->FBeepOnError;
  FClearKey = source->FClearKey;
  FClickKey = source->FClickKey;
  SetUseLeftAlignmentOnEditing(source->FUseLeftAlignmentOnEditing);
  SetIDefaultValuesProvider(source->FIDefaultValuesProvider);
  // The source's effective alignment is copied together with its flag. A default filled in by the
  // source's provider thus arrives unassigned and is looked up afresh here.
  AssignAlignment(source->Alignment());
  TcxCustomEditPropertiesValues& values = *FAssignedValues;
  // Each flag is cleared first and set again only if the source has it. If this object had an
  // assigned maximum of 10 and the source has none, the flag goes off; FMaxValue stays 10, but
  // ReadMaxValue no longer uses it and asks the provider.
  values.SetMaxValue(false);
  if (source->FAssignedValues->MaxValue()) SetMaxValue(source->ReadMaxValue());
  values.SetMinValue(false);
  if (source->FAssignedValues->MinValue()) SetMinValue(source->ReadMinValue());
  values.SetReadOnly(false);
  if (source->FAssignedValues->ReadOnly()) SetReadOnly(source->ReadOnly());
  FImmediatePost = source->FImmediatePost;
  SetTransparent(source->FTransparent);
  FUseMouseWheel = source->FUseMouseWheel;
  FValidateOnEnter = source->FValidateOnEnter;
  // The user events are copied, but OnPropertiesChanged is not: that handler links this object to
  // its own holder.
  OnButtonClick = source->OnButtonClick;
  OnChange = source->OnChange;
  OnEditValueChanged = source->OnEditValueChanged;
  OnValidate = source->OnValidate;
}

// The copy is built from the class reference, so a properties class must return its own class from
// PropertiesClass for the copy to have the same type. AOwner becomes the owner of the clone, while
// the unique_ptr controls its lifetime.
std::unique_ptr<TcxCustomEditProperties> TcxCustomEditProperties::Clone(TPersistent* AOwner) const {
  std::unique_ptr<TcxCustomEditProperties> clone(PropertiesClass()->Create(AOwner));
  clone->Assign(*this);
  return clone;
}

// Unlike Clone, this gives a new object with default settings and no owner.
std::unique_ptr<TcxCustomEditProperties> TcxCustomEditProperties::CreatePreviewProperties() const {
  return std::unique_ptr<TcxCustomEditProperties>(PropertiesClass()->Create(nullptr));
}

std::unique_ptr<TcxCustomEditViewData> TcxCustomEditProperties::CreateViewData(TcxCustomEditStyle& AStyle,
                                                                              bool AIsInplace, bool APreviewMode) {
  std::unique_ptr<TcxCustomEditViewData> viewData(ViewDataClass()->Create(*this, AStyle, AIsInplace));
  viewData->PreviewMode = APreviewMode;
  return viewData;
}

SIZE TcxCustomEditProperties::GetEditConstantPartSize(TcxCanvas& ACanvas, TcxCustomEditStyle& AEditStyle,
                                                      bool AIsInplace, const TcxEditSizeProperties& AEditSizeProperties,
                                                      SIZE& MinContentSize) {
  // The view data is a temporary made for this one measurement and freed at the end of the
  // statement; GetEditContentSize and GetEditSize work the same way.
  return CreateViewData(AEditStyle, AIsInplace)->GetEditConstantPartSize(ACanvas, AEditSizeProperties, MinContentSize);
}

SIZE TcxCustomEditProperties::GetEditContentSize(TcxCanvas& ACanvas, TcxCustomEditStyle& AEditStyle, bool AIsInplace,
                                                 const Variant& AEditValue,
                                                 const TcxEditSizeProperties& AEditSizeProperties) {
  return CreateViewData(AEditStyle, AIsInplace)->GetEditContentSize(ACanvas, AEditValue, AEditSizeProperties);
}

SIZE TcxCustomEditProperties::GetEditSize(TcxCanvas& ACanvas, TcxCustomEditStyle& AEditStyle, bool AIsInplace,
                                          const Variant& AEditValue, TcxEditSizeProperties AEditSizeProperties) {
  return CreateViewData(AEditStyle, AIsInplace)->GetEditSize(ACanvas, AEditValue, AEditSizeProperties);
}

WideString TcxCustomEditProperties::GetDisplayText(const Variant&, bool, bool) { return {}; }

void TcxCustomEditProperties::PrepareDisplayValue(const Variant& AEditValue, Variant& DisplayValue, bool) {
  DisplayValue = AEditValue;
}

// Compares what the two values display, not the values themselves, so a descendant that prepares
// different values alike makes them equal here. With the base PrepareDisplayValue it comes down to
// VarEqualsEx on the raw values.
bool TcxCustomEditProperties::CompareDisplayValues(const Variant& AEditValue1, const Variant& AEditValue2) {
  Variant value1, value2;
  PrepareDisplayValue(AEditValue1, value1, false);
  PrepareDisplayValue(AEditValue2, value2, false);
  return VarEqualsEx(value1, value2);
}

bool TcxCustomEditProperties::IsEditValueValid(Variant&, bool) { return true; }

// Every condition must hold, and the provider is tested for null before it is asked. The lowest
// flag bit allows a provider format; the next bit is handed on inverted. Flags 1 ask
// IsDisplayFormatDefined(true), flags 3 ask it with false, and flags 2 fail without asking.
bool TcxCustomEditProperties::IsValueFormattedByProvider() {
  const unsigned flags = DisplayFormatFlags();
  return !IsValueFormattedByProperties() && (flags & 1) != 0 && GetEditValueSource(true) == evsValue &&
         GetEditValueSource(false) == evsText && FIDefaultValuesProvider &&
         FIDefaultValuesProvider->IsDisplayFormatDefined((flags & 2) == 0);
}

// Uses the same two flag bits as IsValueFormattedByProvider but ignores where the edit value comes
// from. Always false while editing.
bool TcxCustomEditProperties::HasProviderDisplayFormat(bool AEditing) {
  const unsigned flags = DisplayFormatFlags();
  if (AEditing || (flags & 1) == 0 || !FIDefaultValuesProvider) return false;
  return FIDefaultValuesProvider->IsDisplayFormatDefined((flags & 2) == 0);
}

TcxEditSupportedOperations TcxCustomEditProperties::GetSupportedOperations() {
  return FButtons->Count() > 0 ? cxOperationBit(esoHotTrack) : 0;
}

void TcxCustomEditProperties::RestoreDefaults() {
  FInnerAlignment->Reset();
  TPropertiesUpdate update(*this);
  // Turns off the flags only. The old numbers stay in their fields, and the getters pass over them
  // until they are assigned again.
  FAssignedValues->RestoreDefaults();
}

void TcxCustomEditProperties::UpdateButtonActions() { FButtons->UpdateFromActions(); }

TCaption TcxCustomEditProperties::DefaultValidateErrorText(int) {
  return cxGetResourceString(&cxSEditValidateErrorText);
}

void TcxCustomEditProperties::ValidateDisplayValue(Variant& ADisplayValue, TCaption& AErrorText, bool& AError,
                                                   TcxEditPropertiesHost* AEdit) {
  if (!CanValidate()) return;
  // The default text is put in before the event, so a handler sees it and may replace it; a text
  // passed in by the caller is kept.
  if (AErrorText.empty()) AErrorText = DefaultValidateErrorText(0);
  bool displayValueChanged = false;
  RunValidateEvent(ADisplayValue, AErrorText, displayValueChanged, AEdit, AError);
}

// Does nothing without an edit, or when neither the edit's own nor its active properties have an
// OnValidate handler. Without an error, the value stays as the handler left it. With one, a value
// the handler changed is kept and reported as changed. If the handler rejects "12x" and leaves it
// alone, the value becomes the inner edit's text; if it puts "12" there instead, "12" stays and
// ADisplayValueChanged is true.
void TcxCustomEditProperties::RunValidateEvent(Variant& ADisplayValue, TCaption& AErrorText,
                                               bool& ADisplayValueChanged, TcxEditPropertiesHost* AEdit,
                                               bool& AError) {
  ADisplayValueChanged = false;
  if (!AEdit) return;
  TcxCustomEditProperties* own = AEdit->GetProperties();
  TcxCustomEditProperties* active = AEdit->GetActiveProperties();
  if (!(own && own->OnValidate) && !(active && active->OnValidate)) return;
  // Copied before the event because the handler edits ADisplayValue in place.
  const Variant saved = ADisplayValue;
  AEdit->DoOnValidate(ADisplayValue, AErrorText, AError);
  if (!AError) return;
  ADisplayValueChanged = !CompareStringsCase(VarToStr(ADisplayValue), VarToStr(saved), true);
  if (!ADisplayValueChanged) ADisplayValue = Variant(AEdit->GetInnerEditText());
}

// An explicitly assigned ReadOnly of false allows changes without asking the provider. Otherwise
// read-only forbids them, a missing provider allows them, and a provider has to agree to both
// questions.
bool TcxCustomEditProperties::CanModify() {
  if (FAssignedValues->ReadOnly() && !FReadOnly) return true;
  if (ReadOnly()) return false;
  if (!FIDefaultValuesProvider) return true;
  return FIDefaultValuesProvider->DefaultCanModify() && FIDefaultValuesProvider->CanSetEditMode();
}

TcxEditAlignment& TcxCustomEditProperties::Alignment() {
  // The handler is off during the refresh. Otherwise merely reading the alignment would call
  // AlignmentChanged and raise a change event.
  FAlignment->OnChanged = nullptr;
  FAlignment->Assign(*FInnerAlignment);
  TComponent* owner = OwnerComponentOf(this);
  // While the owner is being written and the alignment is stored, the default is left out, so the
  // stream gets what was set and not what the provider suggests.
  const bool writing = IsAlignmentStored() && owner && (owner->ComponentState() & csWriting) != 0;
  if (!writing && !FInnerAlignment->IsHorzAssigned()) {
    // The default shows without counting as set.
    const TAlignment horz = DefaultHorzAlignment();
    // Written straight to the field because SetHorz would turn the assigned flag on.
    FAlignment->FHorz = horz;
  }
  FAlignment->OnChanged = [this](TObject*) { AlignmentChanged(); };
  return *FAlignment;
}

// Runs when a caller edits the visible copy. Setting only Vert also copies the default shown in
// FHorz, but with its flag off, so the next Alignment call still looks the default up.
void TcxCustomEditProperties::AlignmentChanged() {
  FInnerAlignment->Assign(*FAlignment);
  Changed();
}

void TcxCustomEditProperties::AssignAlignment(const TcxEditAlignment& AValue) {
  FInnerAlignment->Assign(AValue);
  Changed();
}

// Without a provider this reads the visible copy, which is why Alignment copies the inner
// alignment into it before asking for the default.
TAlignment TcxCustomEditProperties::DefaultHorzAlignment() {
  return FIDefaultValuesProvider ? FIDefaultValuesProvider->DefaultAlignment() : FAlignment->Horz();
}

bool TcxCustomEditProperties::IsAlignmentStored() const {
  return FInnerAlignment->IsHorzAssigned() || FInnerAlignment->IsVertStored();
}

bool TcxCustomEditProperties::ReadOnly() {
  if (FAssignedValues->ReadOnly()) return FReadOnly;
  return FIDefaultValuesProvider && FIDefaultValuesProvider->DefaultReadOnly();
}

// The flag decides, not the number: an assigned 0 is a real bound, while the 0 returned with
// neither flag nor provider only means that none is set.
double TcxCustomEditProperties::ReadMaxValue() {
  if (FAssignedValues->MaxValue()) return FMaxValue;
  return FIDefaultValuesProvider ? FIDefaultValuesProvider->DefaultMaxValue() : 0;
}

double TcxCustomEditProperties::ReadMinValue() {
  if (FAssignedValues->MinValue()) return FMinValue;
  return FIDefaultValuesProvider ? FIDefaultValuesProvider->DefaultMinValue() : 0;
}

// Shared by both bounds; the member pointers choose the flag to test and set. With the flag off
// and the field at 0, assigning 0 is not skipped: the flag goes on and one event follows.
void TcxCustomEditProperties::SetBound(bool (TcxCustomEditPropertiesValues::*AFlag)() const,
                                       void (TcxCustomEditPropertiesValues::*ASetFlag)(bool), double& AField,
                                       double AValue) {
  if ((FAssignedValues.get()->*AFlag)() && AField == AValue) return;
  // The flag and the value make one change.
  TPropertiesUpdate update(*this);
  (FAssignedValues.get()->*ASetFlag)(true);
  AField = AValue;
  Changed();
}

void TcxCustomEditProperties::SetMaxValue(double AValue) {
  SetBound(&TcxCustomEditPropertiesValues::MaxValue, &TcxCustomEditPropertiesValues::SetMaxValue, FMaxValue, AValue);
}

void TcxCustomEditProperties::SetMinValue(double AValue) {
  SetBound(&TcxCustomEditPropertiesValues::MinValue, &TcxCustomEditPropertiesValues::SetMinValue, FMinValue, AValue);
}

// Takes the maximum first, then the minimum. Does nothing when both are already assigned with
// these values; otherwise both flags and both numbers change under one event.
void TcxCustomEditProperties::SetMinMaxValuesRaw(double AMaxValue, double AMinValue) {
  if (FAssignedValues->MaxValue() && FAssignedValues->MinValue() && FMaxValue == AMaxValue && FMinValue == AMinValue)
    return;
  TPropertiesUpdate update(*this);
  FAssignedValues->SetMaxValue(true);
  FAssignedValues->SetMinValue(true);
  FMaxValue = AMaxValue;
  FMinValue = AMinValue;
  Changed();
}

void TcxCustomEditProperties::SetReadOnly(bool AValue) {
  // As with the bounds, assigning false for the first time is a change: it turns the flag on and
  // so overrides the provider.
  if (FAssignedValues->ReadOnly() && FReadOnly == AValue) return;
  TPropertiesUpdate update(*this);
  FAssignedValues->SetReadOnly(true);
  FReadOnly = AValue;
  Changed();
}

void TcxCustomEditProperties::SetIDefaultValuesProvider(IcxEditDefaultValuesProvider* AValue) {
  FIDefaultValuesProvider = AValue;
  // Only properties owned directly by an edit host report a new provider; for others the pointer
  // changes silently.
  if (dynamic_cast<TcxEditPropertiesHost*>(Owner())) Changed();
}

void TcxCustomEditProperties::SetImages(TCustomImageList* AValue) {
  if (FImages == AValue) return;
  ReplaceImageListLink(AValue, FImages, FImageChangeLink.get(), FFreeNotificator.get());
  // Comes after the link has moved, so that handlers work with the new list.
  Changed();
}

void TcxCustomEditProperties::DefineProperties(TFiler& AFiler) {
  TcxInterfacedPersistent::DefineProperties(AFiler);
  // One row per property a class may publish: its kind, value and storage rule.
  enum TKind { kBoolean, kInteger, kFloat, kPersistent };
  // Get and Set are used by the Boolean and integer rows only. They are null in the float and
  // persistent rows, which the switch below handles by name.
  struct TRow {
    const wchar_t* Name;
    TKind Kind;
    bool (*Stored)(TcxCustomEditProperties&);
    int32_t (*Get)(TcxCustomEditProperties&);
    void (*Set)(TcxCustomEditProperties&, int32_t);
  };
  using P = TcxCustomEditProperties;
  // The lambdas capture nothing, so they convert to plain function pointers and the table can be a
  // compile-time constant. Each gets the object as its argument.
  static constexpr TRow kRows[] = {
      {L"Alignment", kPersistent, [](P& p) { return p.IsAlignmentStored(); }, nullptr, nullptr},
      {L"AssignedValues", kPersistent, [](P& p) { return p.FAssignedValues->ReadOnly() || p.FAssignedValues->IsMaxValueStored() || p.FAssignedValues->IsMinValueStored(); }, nullptr, nullptr},
      {L"AutoSelect", kBoolean, [](P& p) { return p.FAutoSelect != p.DefaultAutoSelect(); }, [](P& p) { return int32_t(p.FAutoSelect); },
       [](P& p, int32_t v) { p.SetAutoSelect(v != 0); }},
      {L"BeepOnError", kBoolean, [](P& p) { return p.FBeepOnError; }, [](P& p) { return int32_t(p.FBeepOnError); },
       [](P& p, int32_t v) { p.FBeepOnError = v != 0; }},
      {L"ButtonsViewStyle", kInteger, [](P& p) { return p.FButtonsViewStyle != bvsNormal; },
       [](P& p) { return int32_t(p.FButtonsViewStyle); },
       [](P& p, int32_t v) {
         // A number outside the enumeration is ignored and the current style stays.
         if (v >= bvsNormal && v <= bvsButtonsAutoWidth) p.SetButtonsViewStyle(TcxEditButtonsViewStyle(v));
       }},
      {L"ClearKey", kInteger, [](P& p) { return p.FClearKey != 0; }, [](P& p) { return int32_t(p.FClearKey); },
       [](P& p, int32_t v) { p.FClearKey = TShortCut(v); }},
      {L"ClickKey", kInteger, [](P& p) { return p.FClickKey != 16397; }, [](P& p) { return int32_t(p.FClickKey); },
       [](P& p, int32_t v) { p.FClickKey = TShortCut(v); }},
      {L"ImmediatePost", kBoolean, [](P& p) { return p.FImmediatePost; },
       [](P& p) { return int32_t(p.FImmediatePost); }, [](P& p, int32_t v) { p.FImmediatePost = v != 0; }},
      {L"MaxValue", kFloat, [](P& p) { return p.IsMaxValueStored(); }, nullptr, nullptr},
      {L"MinValue", kFloat, [](P& p) { return p.IsMinValueStored(); }, nullptr, nullptr},
      {L"ReadOnly", kBoolean, [](P& p) { return p.IsReadOnlyStored(); }, [](P& p) { return int32_t(p.FReadOnly); },
       [](P& p, int32_t v) { p.SetReadOnly(v != 0); }},
      {L"Transparent", kBoolean, [](P& p) { return p.FTransparent; }, [](P& p) { return int32_t(p.FTransparent); },
       [](P& p, int32_t v) { p.SetTransparent(v != 0); }},
      {L"UseLeftAlignmentOnEditing", kBoolean, [](P& p) { return p.IsUseLeftAlignmentOnEditingStored(); },
       [](P& p) { return int32_t(p.FUseLeftAlignmentOnEditing); },
       [](P& p, int32_t v) { p.SetUseLeftAlignmentOnEditing(v != 0); }},
      {L"UseMouseWheel", kBoolean, [](P& p) { return !p.FUseMouseWheel; },
       [](P& p) { return int32_t(p.FUseMouseWheel); }, [](P& p, int32_t v) { p.FUseMouseWheel = v != 0; }},
      {L"ValidateOnEnter", kBoolean, [](P& p) { return p.FValidateOnEnter; },
       [](P& p) { return int32_t(p.FValidateOnEnter); }, [](P& p, int32_t v) { p.FValidateOnEnter = v != 0; }},
  };
  // A failed load puts back each value it set and the assigned flags.
  const TUnsetProc flags = FAssignedValues->Restorer();
  for (const TRow& row : kRows) {
    // The class decides which rows exist for it; a skipped row is neither read nor written.
    if (!IsPublishedProperty(row.Name)) continue;
    const bool stored = row.Stored(*this);
    const std::wstring_view name = row.Name;
    TReaderProc read;
    TWriterProc write;
    TUnsetProc unset = flags;
    switch (row.Kind) {
      case kBoolean:
      case kInteger:
        DefineOrdinalProperty<P>(AFiler, row.Name, row.Kind == kBoolean, *this, row.Get, row.Set, stored);
        // The ordinal helper has defined the whole property, so the common DefineProperty call
        // below must not run for it.
        continue;
      case kFloat: {
        // Floating bounds as locale-free text.
        const bool isMax = name == L"MaxValue";
        read = [this, isMax](TReader& AReader) {
          double value = 0;
          // Text that is not a number stops the load with a read error.
          if (!TryStrToFloat(AReader.ReadString(), value)) throw EReadError(L"Invalid property value");
          isMax ? SetMaxValue(value) : SetMinValue(value);
        };
        write = [this, isMax](TWriter& AWriter) { AWriter.WriteString(FloatToStr(isMax ? FMaxValue : FMinValue)); };
        // The value goes back first and the flags last. The setter turns the flag on, so in the
        // reverse order a bound that was unassigned before the load would end up assigned.
        unset = [this, isMax, held = isMax ? FMaxValue : FMinValue, flags] {
          isMax ? SetMaxValue(held) : SetMinValue(held);
          flags();
        };
        break;
      }
      case kPersistent:
        if (name == L"Alignment") {
          read = [this](TReader& AReader) {
            // Read straight into the inner alignment, which has no handler, so the change has to
            // be announced by hand. The undo closure below does the same.
            AReader.ReadPersistent(*FInnerAlignment);
            Changed();
          };
          // Written through Alignment, which leaves the default out during writing.
          write = [this](TWriter& AWriter) { AWriter.WritePersistent(Alignment()); };
          unset = [this, restore = FInnerAlignment->Restorer()] {
            restore();
            Changed();
          };
        } else {
          read = [this](TReader& AReader) { AReader.ReadPersistent(*FAssignedValues); };
          write = [this](TWriter& AWriter) { AWriter.WritePersistent(*FAssignedValues); };
        }
        break;
    }
    AFiler.DefineProperty(row.Name, read, write, stored, std::move(unset));
  }
}

// ---- TcxEditRepositoryItem

TcxEditRepositoryItem::TcxEditRepositoryItem(TComponent* AOwner) : TComponent(AOwner) { CreateProperties(); }

// Can be run again: the new properties are made before the former ones are freed, and the handler
// is set on the new object. Without that handler, changes would not reach the listeners.
void TcxEditRepositoryItem::CreateProperties() {
  FProperties.reset(GetEditPropertiesClass()->Create(this));
  FProperties->OnPropertiesChanged = [this](TObject* ASender) { NotifyPropertiesChanged(ASender); };
}

TcxEditRepositoryItem::~TcxEditRepositoryItem() {
  // Starts from the front each time instead of iterating, because a listener may remove itself
  // while being told. Removing it again does no harm and guarantees that the loop advances.
  // Listeners are told while the properties still exist.
  while (!FListenerList.empty()) {
    IcxEditRepositoryItemListener* listener = FListenerList.front();
    listener->RepositoryItemRemoved(this);
    RemoveListener(listener);
  }
  SetRepository(nullptr);
  FProperties.reset();
}

TcxCustomEditPropertiesClass TcxEditRepositoryItem::GetEditPropertiesClass() const {
  return EditPropertiesClassOf<TcxCustomEditProperties>();
}

// Null and repeated listeners are ignored, so each hears of a change once. Listeners are not
// owned.
void TcxEditRepositoryItem::AddListener(IcxEditRepositoryItemListener* AListener) {
  if (AListener && std::find(FListenerList.begin(), FListenerList.end(), AListener) == FListenerList.end())
    FListenerList.push_back(AListener);
}

void TcxEditRepositoryItem::RemoveListener(IcxEditRepositoryItemListener* AListener) {
  std::erase(FListenerList, AListener);
}

void TcxEditRepositoryItem::NotifyPropertiesChanged(TObject*) {
  // A listener's program may free this item, the list with it: the round ends there.
  TComponentRef<TcxEditRepositoryItem> alive;
  alive = this;
  TellListed(
      FListenerList, TListOrder::LastToFirst,
      [this](IcxEditRepositoryItemListener* listener) { listener->RepositoryItemPropertiesChanged(this); },
      [&alive] { return alive.Get() != nullptr; });
}

// The repository's name, then what follows the prefix in the class name. A class
// TcxEditRepositoryTextItem in a repository named Repo1 gives Repo1TextItem; a class name without
// the prefix gives just Repo1. Without a repository the first part is empty.
WideString TcxEditRepositoryItem::GetBaseName() const {
  const WideString repositoryName = FRepository ? FRepository->Name() : WideString();
  const WideString className = ClassName();
  constexpr std::wstring_view kPrefix = L"TcxEditRepository";
  const std::size_t at = className.find(kPrefix);
  if (at == WideString::npos) return repositoryName;
  return repositoryName + className.substr(at + kPrefix.size());
}

TComponent* TcxEditRepositoryItem::GetParentComponent() const { return FRepository; }

// Ignored while loading. A null parent takes the item out of its repository; a parent that is not
// a repository ends in a cast error.
void TcxEditRepositoryItem::SetParentComponent(TComponent* AParent) {
  if (Loading()) return;
  auto* repository = dynamic_cast<TcxEditRepository*>(AParent);
  if (AParent && !repository) InvalidCastError();
  SetRepository(repository);
}

// Keeps both sides in step: the item leaves the old repository's list and goes to the end of the
// new one. The component's Owner does not change.
void TcxEditRepositoryItem::SetRepository(TcxEditRepository* AValue) {
  if (FRepository == AValue) return;
  if (FRepository) std::erase(FRepository->FItems, this);
  FRepository = AValue;
  if (FRepository) FRepository->FItems.push_back(this);
}

// ---- TcxEditRepository

TcxEditRepository::~TcxEditRepository() { Clear(); }

// Deleting an item shortens the list, because its destructor calls SetRepository(nullptr), which
// erases it from FItems. That ends the loop, and it is why iterators must not be held across the
// delete.
void TcxEditRepository::Clear() {
  while (!FItems.empty()) delete FItems.back();
}

TcxEditRepositoryItem* TcxEditRepository::CreateItem(TcxEditRepositoryItemClass ARepositoryItemClass) {
  return CreateItemEx(ARepositoryItemClass, this);
}

// Owner and repository are separate: AOwner becomes the component's owner, while SetRepository
// puts the item in this list. Clear also deletes listed items that have another owner.
TcxEditRepositoryItem* TcxEditRepository::CreateItemEx(TcxEditRepositoryItemClass ARepositoryItemClass,
                                                       TComponent* AOwner) {
  TcxEditRepositoryItem* item = ARepositoryItemClass->Create(AOwner);
  item->SetRepository(this);
  return item;
}

// Case is ignored, and the first match in list order wins; null when there is none.
TcxEditRepositoryItem* TcxEditRepository::ItemByName(std::wstring_view AName) const {
  for (TcxEditRepositoryItem* item : FItems)
    if (SameTextIgnoringCase(item->Name(), AName)) return item;
  return nullptr;
}

void TcxEditRepository::GetChildren(const std::function<void(TComponent*)>& AProc, TComponent* ARoot) {
  // Passes on only the items owned by ARoot. An item from CreateItem is owned by the repository,
  // so it is left out unless the repository itself is the root.
  for (TcxEditRepositoryItem* item : FItems)
    if (item->Owner() == ARoot) AProc(item);
}

// ---- Unit routines

TShiftState MouseButtonShiftFlag(TMouseButton AButton) {
  switch (AButton) {
    case TMouseButton::mbLeft: return ssLeft;
    case TMouseButton::mbRight: return ssRight;
    case TMouseButton::mbMiddle: return ssMiddle;
  }
  // Any other button value has no flag.
  return 0;
}

// Each dimension grows separately, in place: 10 by 40 enlarged by 30 by 20 gives 30 by 40.
void EnlargeSize(SIZE& ASize, const SIZE& ASize2) {
  ASize.cx = std::max(ASize.cx, ASize2.cx);
  ASize.cy = std::max(ASize.cy, ASize2.cy);
}

LRESULT SendMouseMessageToEdit(HWND AWnd, UINT AMsg, TShiftState AShift, POINT P) {
  WPARAM keys = 0;
  if (AShift & ssShift) keys |= MK_SHIFT;
  if (AShift & ssCtrl) keys |= MK_CONTROL;
  if (AShift & ssLeft) keys |= MK_LBUTTON;
  if (AShift & ssRight) keys |= MK_RBUTTON;
  if (AShift & ssMiddle) keys |= MK_MBUTTON;
  // Each coordinate is cut to 16 bits, the form mouse messages use; -5 travels as 0xFFFB and is -5
  // again when read as a signed 16-bit number. The call returns after the window has handled the
  // message.
  return SendMessageW(AWnd, AMsg, keys, MAKELPARAM(WORD(P.x), WORD(P.y)));
}

// In spite of its name, this sends the message and waits until it is handled, so its effects are
// there on return.
void PostCharToControl(HWND AWnd, wchar_t AChar) { SendMessageW(AWnd, WM_CHAR, WPARAM(AChar), 0); }

// ADestRgn is both operand and result, so it must already be an existing region. ASrcRgn is only
// read and stays with the caller.
void UniteRegionsInto(HRGN ADestRgn, HRGN ASrcRgn) { CombineRgn(ADestRgn, ADestRgn, ASrcRgn, RGN_OR); }

// For an invalid handle GetRgnBox returns 0, which differs from NULLREGION, so such a handle
// counts as not empty.
bool RegionIsEmpty(HRGN ARegion) {
  RECT box;
  return GetRgnBox(ARegion, &box) == NULLREGION;
}

void DrawEditFrameComplex(TcxCanvas& ACanvas, RECT& R, TColor ALeftTopColor, TColor ARightBottomColor) {
  ACanvas.DrawComplexFrame(R, ALeftTopColor, ARightBottomColor);
  // Leaves the caller the area inside the frame: 0, 0, 10, 10 becomes 1, 1, 9, 9, ready for a
  // nested frame or the content.
  InflateRect(&R, -1, -1);
}

void DrawEditFrameSingle(TcxCanvas& ACanvas, RECT& R, TColor AColor) {
  ACanvas.FrameRect(R, AColor);
  InflateRect(&R, -1, -1);
}

// Compares values only within a family: both numeric, both strings, or the same type. An integer 1
// and a floating 1 can be equal, while the number 1 and the text "1" are not, whatever
// VarSameValue would say.
bool VarEqualsEx(const Variant& V1, const Variant& V2) {
  const bool comparable = (VarIsNumeric(V1) && VarIsNumeric(V2)) || VarType(V1) == VarType(V2) ||
                          (VarIsStr(V1) && VarIsStr(V2));
  return comparable && VarSameValue(V1, V2);
}

// Stricter than VarEqualsEx: an integer 1 and a floating 1 differ here because their type codes
// differ.
bool VarSameTypeEquals(const Variant& V1, const Variant& V2) {
  return VarType(V1) == VarType(V2) && VarSameValue(V1, V2);
}

// Climbs the owner chain, starting with the object itself, to the first component. Null when the
// chain has none or when the argument is null.
TComponent* OwnerComponentOf(TPersistent* APersistent) {
  while (APersistent && !dynamic_cast<TComponent*>(APersistent)) APersistent = APersistent->GetOwner();
  return static_cast<TComponent*>(APersistent);
}

// ---- The unit

void cxEditUnitStart() {
  // Cleared so that the registry can be made again after an earlier stop.
  gEditUnitFinalized = false;
  Screen().SetCursors(crcxEditMouseWheel, static_cast<HCURSOR>(LoadImageW(ClassLibraryInstance(), L"CXEDIT_MOUSEWHEEL",
                                                                          IMAGE_CURSOR, 0, 0, LR_DEFAULTSIZE)));
  auto controller = std::make_unique<TcxEditStyleController>(nullptr);
  SetcxDefaultEditStyleController(controller.get());
  // Both variables share this one controller, and cxEditUnitStop deletes it. The unique_ptr holds
  // it until the first one is set.
  ContainerDefaultStyleController = controller.release();
  gEditPropertiesList = new std::vector<TcxCustomEditProperties*>;
  gEditResourceStringGetter = &GetLocalizedResString;
  ResetEditViewInfoCache();
}

void cxEditUnitStop() {
  // Set before the registry goes, so that nothing running during the release can bring it back.
  gEditUnitFinalized = true;
  gRegisteredEditProperties.reset();
  // The variable is null before the delete, so EditPropertiesList never hands out a list being
  // freed. Only the list goes; the properties in it belong to others.
  delete std::exchange(gEditPropertiesList, nullptr);
  // The variables first: nothing may find the controller while it goes.
  TcxEditStyleController* controller = cxDefaultEditStyleController();
  SetcxDefaultEditStyleController(nullptr);
  // Cleared only if it still holds the unit's own controller; another one set meanwhile is left in
  // place.
  if (ContainerDefaultStyleController == controller) ContainerDefaultStyleController = nullptr;
  delete controller;
  FreeEditViewInfoCache();
  gEditResourceStringGetter = nullptr;
  Screen().SetCursors(crcxEditMouseWheel, nullptr);
}

}  // namespace tvk
