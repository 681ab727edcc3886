/*
 * Prepares the editor that a filter row uses for a condition's value, and finds the helper that
 * does so for a given properties class. GetFilterEdit takes or makes the editor, then
 * InitializeEdit and InitializeProperties copy the field's properties into it and override what a
 * filter row must not inherit. The registry keys a helper by the parent of the registered
 * properties class, and FindHelper starts its search from the parent too, so both sides must keep
 * doing so. The process-wide controller is made on demand and lives until its last registration is
 * removed.
 */
#include "cxFilterControlUtils.h"

#include <memory>

namespace tvk {

namespace {

TcxFilterEditsController* gFilterEditsController = nullptr;

}  // namespace

// ---- TcxCustomFilterEditHelper

void TcxCustomFilterEditHelper::ClearPropertiesEvents(TcxCustomEditProperties* AProperties) const {
  if (!AProperties) return;
  AProperties->OnButtonClick = nullptr;
  AProperties->OnChange = nullptr;
  AProperties->OnEditValueChanged = nullptr;
  AProperties->OnValidate = nullptr;
}

void TcxCustomFilterEditHelper::InitializeEdit(TcxCustomEdit& AEdit, TcxCustomEditProperties& AEditProperties) const {
  InitializeProperties(*AEdit.ActiveProperties(), AEditProperties, EditPropertiesHasButtons());
}

// The raw value comes from the editor but its text from the field's properties, so S follows the
// field's own display rules.
void TcxCustomFilterEditHelper::GetFilterValue(TcxCustomEdit& AEdit, TcxCustomEditProperties& AEditProperties,
                                               Variant& V, WideString& S) const {
  V = AEdit.EditValue();
  S = AEditProperties.GetDisplayText(V, false, true);
}

TcxFilterControlOperators TcxCustomFilterEditHelper::GetSupportedFilterOperators(TcxCustomEditProperties*,
                                                                                 TcxValueTypeClass AValueTypeClass,
                                                                                 bool AExtendedSet) const {
  // Bits 1 to 10, fcoEqual to fcoNonBlanks, give 2048 - 2 = 2046; the extended set runs to bit 14
  // and gives 32766.
  TcxFilterControlOperators result =
      cxFilterOperatorRange(fcoEqual, AExtendedSet ? fcoNotInList : fcoNonBlanks);
  // A missing value type counts as not a string. Without the two like bits, 128 + 256, the plain
  // set drops from 2046 to 1662.
  if (!AValueTypeClass || !AValueTypeClass->IsString())
    result &= ~(cxFilterOperatorBit(fcoLike) | cxFilterOperatorBit(fcoNotLike));
  return result;
}

void TcxCustomFilterEditHelper::InitializeProperties(TcxCustomEditProperties& AProperties,
                                                     TcxCustomEditProperties& AEditProperties,
                                                     bool AHasButtons) const {
  // One notice, once the row is ready: a handler told between the steps would find the field's
  // own handlers still there, and one that raised would leave them there.
  WithinUpdate(AProperties, [&] {
    // Assign must come first, since it would overwrite the settings below with the field's.
    AProperties.Assign(AEditProperties);
    AProperties.Alignment().SetHorz(TAlignment::taLeftJustify);
    AProperties.Alignment().SetVert(taTopJustify);
    AProperties.SetBeepOnError(false);
    if (!AHasButtons) AProperties.Buttons().Clear();
    AProperties.SetReadOnly(false);
    AProperties.SetValidateOnEnter(true);
    if (!KeepsDefaultValuesProvider(AEditProperties)) AProperties.SetIDefaultValuesProvider(nullptr);
    ClearPropertiesEvents(&AProperties);
  });
}

bool TcxCustomFilterEditHelper::IsValueValid(TcxValueTypeClass AValueTypeClass, Variant& AValue) const {
  return AValueTypeClass->IsValueValid(AValue);
}

TcxCustomEdit* TcxCustomFilterEditHelper::GetFilterEdit(TcxCustomEditProperties& AEditProperties,
                                                        TcxInplaceEditList* AInplaceEditList) const {
  const TcxCustomEditClass editClass = GetFilterEditClass();
  if (!editClass) throw EcxEditError(L"The filter helper names no editor class");
  TcxCustomEdit* edit = nullptr;
  // Frees a new editor if InitializeEdit throws. With a list it stays empty, as the list's editor
  // is not ours to free.
  std::unique_ptr<TcxCustomEdit> owned;
  if (AInplaceEditList) {
    // This throwaway editor only serves to name the properties class by which the list is asked.
    std::unique_ptr<TcxCustomEdit> probe(editClass->Create(nullptr, true));
    edit = AInplaceEditList->GetEdit(probe->GetPropertiesClass());
  } else {
    owned.reset(editClass->Create(nullptr, false));
    edit = owned.get();
  }
  InitializeEdit(*edit, AEditProperties);
  owned.release();
  return edit;
}

// ---- TcxFilterEditsController

void TcxFilterEditsController::Register(TcxCustomEditPropertiesClass AItemClass,
                                        TcxCustomFilterEditHelperClass AHelper) {
  // The class list is given the helper's class, not its object, so this map leads from the one
  // back to the other.
  FHelpers[AHelper->ClassType()] = AHelper;
  TcxRegisteredClassList::Register(AItemClass->Info()->Parent, AHelper->ClassType());
}

void TcxFilterEditsController::Unregister(TcxCustomEditPropertiesClass AItemClass,
                                          TcxCustomFilterEditHelperClass AHelper) {
  TcxRegisteredClassList::Unregister(AItemClass->Info()->Parent, AHelper->ClassType());
  // A separate instance just stays empty; only the process-wide one goes on to destroy itself.
  if (Count() != 0 || this != gFilterEditsController) return;
  // The reference goes first: the destructor may not find itself still in place.
  std::unique_ptr<TcxFilterEditsController> self(std::exchange(gFilterEditsController, nullptr));
}

TcxCustomFilterEditHelperClass TcxFilterEditsController::FindHelper(
    TcxCustomEditPropertiesClass APropertiesClass) const {
  const TClass helperClass = FindClass(APropertiesClass->Info()->Parent);
  if (!helperClass) return nullptr;
  const auto found = FHelpers.find(helperClass);
  return found == FHelpers.end() ? nullptr : found->second;
}

TcxFilterEditsController* FilterEditsController() {
  // After the controller has destroyed itself, the next call makes a fresh one, so a pointer must
  // not be kept across an Unregister.
  if (!gFilterEditsController) gFilterEditsController = new TcxFilterEditsController();
  return gFilterEditsController;
}

TcxFilterEditsController* FindFilterEditsController() { return gFilterEditsController; }

}  // namespace tvk
