/*
 * Adds six editor values, such as the button style and the gradient, to a container style, each
 * held as a field plus an assigned bit. A read takes the style's own value if its bit is set, then
 * searches the styles of the same state along the chain of controllers, then falls back: a state
 * style asks the normal style, which ends in a built-in default. A write sets field and bit, then
 * sends the change notice; only the button style is kept per state, the rest going to the normal
 * style. A global default controller, not owned here, serves as the fallback controller.
 */
#include "cxEditStyles.h"

#include "Application.h"

#include <array>

namespace tvk {

namespace {

// In the order of the values from svButtonStyle on, since a name is found at AValue -
// svButtonStyle; a value put in between needs its name at the same position.
constexpr std::array<const wchar_t*, 6> kEditStyleValueNames = {L"ButtonStyle",     L"ButtonTransparency",
                                                                 L"PopupBorderStyle", L"GradientButtons",
                                                                 L"Gradient",        L"GradientDirection"};

// Values 11 to 15 live on the normal style only.
constexpr TcxContainerStyleValues kEditBaseOnlyValues =
    cxStyleValueBit(svButtonTransparency) | cxStyleValueBit(svPopupBorderStyle) | cxStyleValueBit(svGradientButtons) |
    cxStyleValueBit(svGradient) | cxStyleValueBit(svGradientDirection);

TcxEditStyleController* gDefaultEditStyleController = nullptr;

}  // namespace

TcxEditStyleController* cxDefaultEditStyleController() { return gDefaultEditStyleController; }
void SetcxDefaultEditStyleController(TcxEditStyleController* AController) { gDefaultEditStyleController = AController; }

// ---- TcxCustomEditStyle

TcxCustomEditStyle::TcxCustomEditStyle(TPersistent* AOwner, bool ADirectAccessMode, TcxContainerStyle* AParentStyle,
                                       TcxContainerStateItem AState)
    : TcxContainerStyle(AOwner, ADirectAccessMode, AParentStyle, AState) {
  // The container style's constructor asked its own fallback: ask this one.
  if (AState == csNormal) SetStyleController(FallbackStyleController());
}

bool TcxCustomEditStyle::GetStyleValueName(TcxContainerStyleValue AValue, WideString& AName) {
  if (AValue < svButtonStyle) return TcxContainerStyle::GetStyleValueName(AValue, AName);
  // There are six names, so svButtonStyle + 5 is the last known value; anything above it gives an
  // empty name and false.
  const bool known = AValue < svButtonStyle + int(kEditStyleValueNames.size());
  AName = known ? WideString(kEditStyleValueNames[std::size_t(AValue - svButtonStyle)]) : WideString();
  return known;
}

TcxEditStyleController* TcxCustomEditStyle::ActiveStyleController() {
  return dynamic_cast<TcxEditStyleController*>(TcxContainerStyle::ActiveStyleController());
}

TcxCustomEditStyle* TcxCustomEditStyle::FindAssigned(TcxContainerStyleValue AValue) {
  // The whole chain of controllers: setting a controller refuses one that
  // would lead back, so the chain ends.
  for (TcxCustomEditStyle* style = this; style;) {
    if (style->OwnAssigned(AValue)) return style;
    // A direct-access style ends the search: its controller is not asked.
    if (style->DirectAccessMode()) return nullptr;
    TcxStyleController* controller = style->TcxContainerStyle::ActiveStyleController();
    TcxCustomEditStyle* next =
        controller ? dynamic_cast<TcxCustomEditStyle*>(controller->Styles().GetStyleByState(State())) : nullptr;
    if (next == style) break;
    style = next;
  }
  return nullptr;
}

bool TcxCustomEditStyle::IsValueAssigned(TcxContainerStyleValue AValue) {
  if (AValue < svButtonStyle) return TcxContainerStyle::IsValueAssigned(AValue);
  // An editor value counts as assigned even when only a controller's style has it, but not when a
  // state style would merely get it from the normal style through the fallback.
  return FindAssigned(AValue) != nullptr;
}

// Each row gives the type, the name shared by getter and field, the value whose bit marks it as
// assigned, and the default used when nothing is assigned.
#define TVK_EDIT_STYLE_VALUES(X)                                                          \
  X(TcxEditButtonStyle, ButtonStyle, svButtonStyle, btsDefault)                           \
  X(TcxEditButtonTransparency, ButtonTransparency, svButtonTransparency, ebtNone)         \
  X(bool, Gradient, svGradient, false)                                                    \
  X(bool, GradientButtons, svGradientButtons, false)                                      \
  X(TcxEditGradientDirection, GradientDirection, svGradientDirection, dirDown)            \
  X(TcxEditPopupBorderStyle, PopupBorderStyle, svPopupBorderStyle, epbsDefault)

// Reading: the style's own value, a controller's, else the fallback (the
// normal style's value for the other states).
#define TVK_EDIT_STYLE_READ(Type, Name, Value, Default)                                   \
  Type TcxCustomEditStyle::Name() {                                                       \
    if (TcxCustomEditStyle* style = FindAssigned(Value)) return style->F##Name;           \
    return Fallback##Name();                                                              \
  }                                                                                       \
  Type TcxCustomEditStyle::Fallback##Name() {                                             \
    if (State() == csNormal || DirectAccessMode()) return Default;                        \
    return BaseStyle()->Name();                                                           \
  }
// The Gradient row, for one, makes Gradient() and FallbackGradient(). If a state style and its
// controllers' styles for that state have no Gradient, BaseStyle()->Gradient() searches the normal
// style and its controllers before false is returned.
TVK_EDIT_STYLE_VALUES(TVK_EDIT_STYLE_READ)
#undef TVK_EDIT_STYLE_READ

template <class T>
void TcxCustomEditStyle::Write(T TcxCustomEditStyle::*AField, TcxContainerStyleValue AValue, T ANewValue) {
  // Only the button style belongs to each state style.
  TcxCustomEditStyle* target = AValue == svButtonStyle ? this : BaseStyle();
  // An equal value is skipped only when the bit is set. With Gradient unassigned and false here
  // but true in a controller, SetGradient(false) must still set the bit, or the controller's true
  // would go on being read.
  if (target->OwnAssigned(AValue) && target->*AField == ANewValue) return;
  target->*AField = ANewValue;
  target->Assigned(AValue);
  target->NotifyStyleChanged();
}

void TcxCustomEditStyle::SetButtonStyle(TcxEditButtonStyle AValue) {
  Write(&TcxCustomEditStyle::FButtonStyle, svButtonStyle, AValue);
}
void TcxCustomEditStyle::SetButtonTransparency(TcxEditButtonTransparency AValue) {
  Write(&TcxCustomEditStyle::FButtonTransparency, svButtonTransparency, AValue);
}
void TcxCustomEditStyle::SetGradient(bool AValue) { Write(&TcxCustomEditStyle::FGradient, svGradient, AValue); }
void TcxCustomEditStyle::SetGradientButtons(bool AValue) {
  Write(&TcxCustomEditStyle::FGradientButtons, svGradientButtons, AValue);
}
void TcxCustomEditStyle::SetGradientDirection(TcxEditGradientDirection AValue) {
  Write(&TcxCustomEditStyle::FGradientDirection, svGradientDirection, AValue);
}
void TcxCustomEditStyle::SetPopupBorderStyle(TcxEditPopupBorderStyle AValue) {
  Write(&TcxCustomEditStyle::FPopupBorderStyle, svPopupBorderStyle, AValue);
}

bool TcxCustomEditStyle::IsInplaceOwner() {
  TcxContainerStyleHost* host = Container();
  return host && host->IsInplace();
}

// There is no default for a direct-access style or for one whose host is in place; a style without
// a host counts as not in place.
TcxStyleController* TcxCustomEditStyle::FallbackStyleController() {
  if (DirectAccessMode() || IsInplaceOwner()) return nullptr;
  return gDefaultEditStyleController;
}

TcxContainerStyleValues TcxCustomEditStyle::HiddenExtendedStyleValues() {
  return TcxContainerStyle::HiddenExtendedStyleValues() | kEditBaseOnlyValues;
}

void TcxCustomEditStyle::Assign(const TPersistent& Source) {
  const auto* source = dynamic_cast<const TcxCustomEditStyle*>(&Source);
  if (!source) {
    TcxContainerStyle::Assign(Source);
    return;
  }
  // The raw fields are copied, not the getters' results, so a value the source only gets from a
  // controller or from its normal style does not end up in this style's fields.
  TUpdateScope update(this);
  FButtonStyle = source->FButtonStyle;
  FButtonTransparency = source->FButtonTransparency;
  FGradient = source->FGradient;
  FGradientButtons = source->FGradientButtons;
  FGradientDirection = source->FGradientDirection;
  FPopupBorderStyle = source->FPopupBorderStyle;
  // Not one of the six values in the tables of this file, so it has to be copied by name.
  FPopupCloseButton = source->FPopupCloseButton;
  TcxContainerStyle::Assign(Source);
  NotifyStyleChanged();
}

void TcxCustomEditStyle::Init(const TcxViewParams& AParams) {
  TUpdateScope update(this);
  SetColor(AParams.Color);
  SetFont(AParams.Font);
  SetTextColor(AParams.TextColor);
}

void TcxCustomEditStyle::DefineProperties(TFiler& AFiler) {
  TcxContainerStyle::DefineProperties(AFiler);
  // Each value as this style's own field with its bit, when stored.
  struct TStreamedValue {
    TcxContainerStyleValue Value;
    bool IsBoolean;
    int32_t Max;
    int32_t (*Get)(TcxCustomEditStyle&);
    void (*Set)(TcxCustomEditStyle&, int32_t);
  };
  // Static storage keeps the references captured by the lambdas below valid even after this
  // function returns. Get and Set work on the raw fields: Get never yields a controller's value,
  // and Set sends no change notice itself.
  static constexpr TStreamedValue kStreamedValues[] = {
      {svButtonStyle, false, btsOffice11, [](TcxCustomEditStyle& s) { return int32_t(s.FButtonStyle); },
       [](TcxCustomEditStyle& s, int32_t v) { s.FButtonStyle = TcxEditButtonStyle(v); }},
      {svButtonTransparency, false, ebtHideUnselected, [](TcxCustomEditStyle& s) { return int32_t(s.FButtonTransparency); },
       [](TcxCustomEditStyle& s, int32_t v) { s.FButtonTransparency = TcxEditButtonTransparency(v); }},
      {svPopupBorderStyle, false, epbsFlat, [](TcxCustomEditStyle& s) { return int32_t(s.FPopupBorderStyle); },
       [](TcxCustomEditStyle& s, int32_t v) { s.FPopupBorderStyle = TcxEditPopupBorderStyle(v); }},
      {svGradientButtons, true, 1, [](TcxCustomEditStyle& s) { return int32_t(s.FGradientButtons); },
       [](TcxCustomEditStyle& s, int32_t v) { s.FGradientButtons = v != 0; }},
      {svGradient, true, 1, [](TcxCustomEditStyle& s) { return int32_t(s.FGradient); },
       [](TcxCustomEditStyle& s, int32_t v) { s.FGradient = v != 0; }},
      {svGradientDirection, false, dirDown, [](TcxCustomEditStyle& s) { return int32_t(s.FGradientDirection); },
       [](TcxCustomEditStyle& s, int32_t v) { s.FGradientDirection = TcxEditGradientDirection(v); }},
  };
  for (const TStreamedValue& entry : kStreamedValues) {
    WideString name;
    GetStyleValueName(entry.Value, name);
    // The gradient direction's range runs from dirLeft to dirDown; the other ranges start at 0.
    const int32_t min = entry.Value == svGradientDirection ? dirLeft : 0;
    // The last argument is true for five of the values and false for svButtonStyle, the one each
    // state style keeps for itself.
    DefineStreamedValue(
        AFiler, name, entry.Value, entry.IsBoolean, min, entry.Max, [this, &entry] { return entry.Get(*this); },
        [this, &entry](int32_t v) { entry.Set(*this, v); }, (kEditBaseOnlyValues & cxStyleValueBit(entry.Value)) != 0);
  }
}

// ---- TcxEditStyleController

TcxEditStyleController::TcxEditStyleController(TComponent* AOwner)
    : TcxStyleController(AOwner, ContainerStyleClassOf<TcxEditStyle>()) {}

// The comparison lets any other controller go without touching the default. This body runs before
// the base class's destructor, so the default is already null while the base part is torn down.
TcxEditStyleController::~TcxEditStyleController() {
  // Freed by a program as the default: the styles that fall back to it, told
  // as it goes, and those made later find none.
  if (gDefaultEditStyleController == this) gDefaultEditStyleController = nullptr;
}

}  // namespace tvk
