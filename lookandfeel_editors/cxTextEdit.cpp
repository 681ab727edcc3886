#include "cxTextEdit.h"

#include "Application.h"
#include "Clipbrd.h"
#include "Convert.h"
#include "DateTimes.h"
#include "FMTBcd.h"
#include "LocaleFormats.h"
#include "Maths.h"
#include "Themes.h"
#include "Variants.h"
#include "cxDrawTextUtils.h"
#include "cxEditConsts.h"
#include "cxGraphics.h"
#include "cxVariants.h"
#include "dxCore.h"

#include <algorithm>
#include <cmath>

namespace tvk {

namespace {

// One bracket of a properties object's changes.
using TTextPropertiesUpdate = TUpdateScope<TcxCustomEditProperties>;

// A number's value for the float formats: numbers as they are, texts read
// with the locale's separator.
long double ValueAsExtended(const Variant& AValue) {
  if (VarIsStr(AValue)) return StrToFloat(VarToStr(AValue));
  if (VarIsFMTBcd(AValue)) return BcdToDouble(VarToBcd(AValue));
  return VarAsType(AValue, VT_R8).Ptr()->dblVal;
}

// The value formatted by a float format; a text that is no number keeps its own form.
WideString FormatValue(const WideString& AFormat, const Variant& AValue, const WideString& APlain) {
  long double number = 0;
  if (VarIsStr(AValue) && !TryStrToFloat(APlain, number, FormatSettings())) return APlain;
  return FormatFloat(AFormat, ValueAsExtended(AValue));
}

// The text of a value that is not valid for the editor: a date's default
// date-and-time text, anything else's string form.
WideString InvalidValueText(const Variant& AValue) {
  double date = 0;
  if (!IsDateVariant(AValue) || !TryVarToDateTime(AValue, date)) return VarToStr(AValue);
  return FormatDateTime(FormatSettings().ShortDateFormat + L" " + FormatSettings().LongTimeFormat, date);
}

bool IsDigit(wchar_t C) { return C >= L'0' && C <= L'9'; }

}  // namespace

WideString InsertThousandSeparators(const WideString& AText) {
  const TFormatSettings& settings = FormatSettings();
  // Blanks around the number and its exponent are set aside and put back.
  const std::size_t first = AText.find_first_not_of(L' ');
  if (first == WideString::npos) return AText;
  const std::size_t last = AText.find_last_not_of(L' ');
  const WideString leading = AText.substr(0, first), trailing = AText.substr(last + 1);
  WideString number = AText.substr(first, last - first + 1);
  WideString exponent;
  const std::size_t e = LocaleUpperCase(number).find(L'E');
  if (e != WideString::npos) {
    exponent = number.substr(e);
    number.erase(e);
  }
  std::erase(number, settings.ThousandSeparator);
  const std::size_t decimal = number.find(settings.DecimalSeparator);
  std::size_t end = decimal == WideString::npos ? number.size() : decimal;
  // The digits before the decimal separator, grouped in threes from the right in
  // one pass: an insertion a group would move the rest of the number each time.
  std::size_t start = end;
  while (start > 0 && IsDigit(number[start - 1])) --start;
  WideString grouped = leading;
  grouped.reserve(AText.size() + (end - start) / 3);
  grouped.append(number, 0, start);
  for (std::size_t i = start; i < end; ++i) {
    if (i > start && (end - i) % 3 == 0) grouped += settings.ThousandSeparator;
    grouped += number[i];
  }
  grouped.append(number, end);
  return grouped + exponent + trailing;
}

// ---- TcxTextEditPropertiesValues

TcxTextEditPropertiesValues::TcxTextEditPropertiesValues(TcxCustomTextEditProperties* AOwner)
    : TcxCustomEditPropertiesValues(AOwner), FTextOwner(AOwner) {}

void TcxTextEditPropertiesValues::SetDisplayFormat(bool AValue) {
  if (FDisplayFormat == AValue) return;
  FDisplayFormat = AValue;
  FTextOwner->Changed();
}

void TcxTextEditPropertiesValues::SetEditFormat(bool AValue) {
  if (FEditFormat == AValue) return;
  FEditFormat = AValue;
  FTextOwner->Changed();
}

void TcxTextEditPropertiesValues::SetMaxLength(bool AValue) {
  if (FMaxLength == AValue) return;
  FMaxLength = AValue;
  FTextOwner->MaxLengthChanged();
}

void TcxTextEditPropertiesValues::Assign(const TPersistent& Source) {
  const auto* source = dynamic_cast<const TcxTextEditPropertiesValues*>(&Source);
  if (!source) {
    TcxCustomEditPropertiesValues::Assign(Source);
    return;
  }
  TTextPropertiesUpdate update(*FTextOwner);
  TcxCustomEditPropertiesValues::Assign(Source);
  SetDisplayFormat(source->FDisplayFormat);
  SetEditFormat(source->FEditFormat);
  SetMaxLength(source->FMaxLength);
}

void TcxTextEditPropertiesValues::RestoreTextDefaults() {
  TTextPropertiesUpdate update(*FTextOwner);
  RestoreDefaults();
  SetDisplayFormat(false);
  SetEditFormat(false);
  SetMaxLength(false);
}

bool TcxTextEditPropertiesValues::IsFormatStored(bool AFlag, const WideString& AOwnerFormat,
                                                 const wchar_t* AName) const {
  return AFlag && AOwnerFormat.empty() && FTextOwner->IsPublishedProperty(AName);
}

TUnsetProc TcxTextEditPropertiesValues::Restorer() {
  return [this, base = TcxCustomEditPropertiesValues::Restorer(), displayFormat = FDisplayFormat,
          editFormat = FEditFormat, maxLength = FMaxLength] {
    base();
    SetDisplayFormat(displayFormat);
    SetEditFormat(editFormat);
    SetMaxLength(maxLength);
  };
}

void TcxTextEditPropertiesValues::DefineProperties(TFiler& AFiler) {
  TcxCustomEditPropertiesValues::DefineProperties(AFiler);
  const TUnsetProc restore = Restorer();
  AFiler.DefineProperty(
      L"DisplayFormat", [this](TReader& AReader) { SetDisplayFormat(AReader.ReadBoolean()); },
      [this](TWriter& AWriter) { AWriter.WriteBoolean(FDisplayFormat); },
      IsFormatStored(FDisplayFormat, FTextOwner->FDisplayFormat, L"DisplayFormat"), restore);
  AFiler.DefineProperty(
      L"EditFormat", [this](TReader& AReader) { SetEditFormat(AReader.ReadBoolean()); },
      [this](TWriter& AWriter) { AWriter.WriteBoolean(FEditFormat); },
      IsFormatStored(FEditFormat, FTextOwner->FEditFormat, L"EditFormat"), restore);
  // The flag comes back with the stored MaxLength itself.
  AFiler.DefineProperty(
      L"MaxLength", [this](TReader& AReader) { SetMaxLength(AReader.ReadBoolean()); },
      [this](TWriter& AWriter) { AWriter.WriteBoolean(FMaxLength); }, false, restore);
}

// ---- TcxCustomTextEditProperties

TcxCustomTextEditProperties::TcxCustomTextEditProperties(TPersistent* AOwner) : TcxCustomEditProperties(AOwner) {
  ReplaceAssignedValues();
  FLookupItems = std::make_unique<TStringList>();
  FLookupItems->SetDuplicates(TDuplicates::dupAccept);
  FLookupItems->OnChange = [this](TObject*) { Changed(); };
  if (TcxFormatController* controller = GetFormatController()) controller->AddListener(this);
}

TcxCustomTextEditProperties::~TcxCustomTextEditProperties() {
  if (TcxFormatController* controller = GetFormatController()) controller->RemoveListener(this);
  FLookupItems->OnChange = nullptr;
}

TcxCustomEditPropertiesValues* TcxCustomTextEditProperties::CreateAssignedValues() {
  return new TcxTextEditPropertiesValues(this);
}

HRESULT STDMETHODCALLTYPE TcxCustomTextEditProperties::QueryInterface(REFIID AIID, void** AObject) {
  if (!AObject) return E_POINTER;
  if (IsEqualGUID(AIID, IID_IUnknown) || IsEqualGUID(AIID, IID_IcxFormatControllerListener)) {
    *AObject = static_cast<IcxFormatControllerListener*>(this);
    return S_OK;
  }
  *AObject = nullptr;
  return E_NOINTERFACE;
}

void STDMETHODCALLTYPE TcxCustomTextEditProperties::FormatChanged() {
  FFormatChanging = true;
  TFinally done([this] { FFormatChanging = false; });
  Changed();
}

void TcxCustomTextEditProperties::Assign(const TPersistent& Source) {
  const auto* source = dynamic_cast<const TcxCustomTextEditProperties*>(&Source);
  if (!source) {
    TcxCustomEditProperties::Assign(Source);
    return;
  }
  if (source == this) return;  // clearing the flags and the sorting first would lose what it copies
  auto& from = const_cast<TcxCustomTextEditProperties&>(*source);
  TTextPropertiesUpdate update(*this);
  TcxCustomEditProperties::Assign(Source);
  SetCharCase(from.FCharCase);
  SetEchoMode(from.FEchoMode);
  SetFixedListSelection(from.FFixedListSelection);
  SetHideCursor(from.FHideCursor);
  SetHideSelection(from.FHideSelection);
  FImmediateUpdateText = from.FImmediateUpdateText;
  SetIncrementalSearch(from.FIncrementalSearch);
  SetMRUMode(from.FMRUMode);
  SetUseNullString(from.FUseNullString);
  SetNullstring(from.FNullstring);
  FValidChars = from.FValidChars;
  // The source's order is copied before any sorting.
  SetLookupItemsSorted(false);
  FLookupItems->Assign(*from.FLookupItems);
  SetLookupItemsSorted(from.LookupItemsSorted());
  TcxTextEditPropertiesValues& values = AssignedValues();
  values.SetDisplayFormat(false);
  if (from.AssignedValues().DisplayFormat()) SetDisplayFormat(from.FDisplayFormat);
  values.SetEditFormat(false);
  if (from.AssignedValues().EditFormat()) SetEditFormat(from.FEditFormat);
  values.SetMaxLength(false);
  if (from.AssignedValues().MaxLength()) SetMaxLength(from.FMaxLength);
  SetOEMConvert(from.FOEMConvert);
  SetImeMode(from.FImeMode);
  SetImeName(from.FImeName);
  SetPasswordChar(from.FPasswordChar);
  SetUseDisplayFormatWhenEditing(from.FUseDisplayFormatWhenEditing);
  OnNewLookupDisplayText = from.OnNewLookupDisplayText;
}

void TcxCustomTextEditProperties::RestoreDefaults() {
  TTextPropertiesUpdate update(*this);
  TcxCustomEditProperties::RestoreDefaults();
  AssignedValues().RestoreTextDefaults();
}

void TcxCustomTextEditProperties::DefineProperties(TFiler& AFiler) {
  TcxCustomEditProperties::DefineProperties(AFiler);
  // Read only: older streams said so; it is never written.
  AFiler.DefineProperty(
      L"IsDisplayFormatAssigned", [this](TReader& AReader) { AssignedValues().FDisplayFormat = AReader.ReadBoolean(); },
      [](TWriter&) {}, false,
      [this, held = AssignedValues().FDisplayFormat] { AssignedValues().FDisplayFormat = held; });
  enum TKind { kBoolean, kInteger, kString };
  struct TRow {
    const wchar_t* Name;
    TKind Kind;
    bool (*Stored)(TcxCustomTextEditProperties&);
    int32_t (*Get)(TcxCustomTextEditProperties&);
    void (*Set)(TcxCustomTextEditProperties&, int32_t);
    WideString (*GetText)(TcxCustomTextEditProperties&);
    void (*SetText)(TcxCustomTextEditProperties&, const WideString&);
    // Where Set changes more than the value, what puts back all it changes.
    TUnsetProc (*Undo)(TcxCustomTextEditProperties&) = nullptr;
  };
  using P = TcxCustomTextEditProperties;
  static const TRow kRows[] = {
      {L"CharCase", kInteger, [](P& p) { return p.FCharCase != TEditCharCase::ecNormal; },
       [](P& p) { return int32_t(p.FCharCase); },
       [](P& p, int32_t v) {
         if (v >= 0 && v <= 2) p.SetCharCase(TEditCharCase(v));
       },
       nullptr, nullptr},
      {L"EchoMode", kInteger, [](P& p) { return p.FEchoMode != eemNormal; }, [](P& p) { return int32_t(p.FEchoMode); },
       [](P& p, int32_t v) {
         if (v == eemNormal || v == eemPassword) p.SetEchoMode(TcxEditEchoMode(v));
       },
       nullptr, nullptr},
      {L"HideSelection", kBoolean, [](P& p) { return !p.FHideSelection; },
       [](P& p) { return int32_t(p.FHideSelection); }, [](P& p, int32_t v) { p.SetHideSelection(v != 0); }, nullptr,
       nullptr},
      {L"ImeMode", kInteger, [](P& p) { return p.FImeMode != TImeMode::imDontCare; },
       [](P& p) { return int32_t(p.FImeMode); },
       [](P& p, int32_t v) {
         if (v >= 0 && v <= int32_t(TImeMode::imHanguel)) p.SetImeMode(TImeMode(v));
       },
       nullptr, nullptr},
      {L"ImeName", kString, [](P& p) { return !p.FImeName.empty(); }, nullptr, nullptr,
       [](P& p) { return p.FImeName; }, [](P& p, const WideString& v) { p.SetImeName(v); }},
      {L"IncrementalSearch", kBoolean, [](P& p) { return !p.FIncrementalSearch; },
       [](P& p) { return int32_t(p.FIncrementalSearch); }, [](P& p, int32_t v) { p.SetIncrementalSearch(v != 0); },
       nullptr, nullptr},
      {L"LookupItems", kString, [](P& p) { return p.FLookupItems->Count() > 0; }, nullptr, nullptr,
       [](P& p) { return p.FLookupItems->Text(); }, [](P& p, const WideString& v) { p.FLookupItems->SetText(v); }},
      {L"LookupItemsSorted", kBoolean, [](P& p) { return p.LookupItemsSorted(); },
       [](P& p) { return int32_t(p.LookupItemsSorted()); }, [](P& p, int32_t v) { p.SetLookupItemsSorted(v != 0); },
       nullptr, nullptr,
       // Sorting reorders the items: their order is put back with the flag.
       [](P& p) -> TUnsetProc {
         return [&p, sorted = p.LookupItemsSorted(), items = p.FLookupItems->Text()] {
           if (p.LookupItemsSorted() == sorted && p.FLookupItems->Text() == items) return;
           p.SetLookupItemsSorted(false);
           p.FLookupItems->SetText(items);
           p.SetLookupItemsSorted(sorted);
         };
       }},
      {L"MaxLength", kInteger, [](P& p) { return p.AssignedValues().MaxLength(); },
       [](P& p) { return int32_t(p.FMaxLength); }, [](P& p, int32_t v) { p.SetMaxLength(v); }, nullptr, nullptr},
      {L"Nullstring", kString, [](P& p) { return !p.FNullstring.empty(); }, nullptr, nullptr,
       [](P& p) { return p.FNullstring; }, [](P& p, const WideString& v) { p.SetNullstring(v); }},
      {L"OEMConvert", kBoolean, [](P& p) { return p.FOEMConvert; }, [](P& p) { return int32_t(p.FOEMConvert); },
       [](P& p, int32_t v) { p.SetOEMConvert(v != 0); }, nullptr, nullptr},
      {L"PasswordChar", kInteger, [](P& p) { return p.FPasswordChar != 0; },
       [](P& p) { return int32_t(p.FPasswordChar); },
       [](P& p, int32_t v) {
         if (v >= 0 && v <= 0xFFFF) p.SetPasswordChar(wchar_t(v));
       },
       nullptr, nullptr},
      {L"UseNullString", kBoolean, [](P& p) { return p.FUseNullString; },
       [](P& p) { return int32_t(p.FUseNullString); }, [](P& p, int32_t v) { p.SetUseNullString(v != 0); }, nullptr,
       nullptr},
  };
  const TUnsetProc flags = AssignedValues().Restorer();
  for (const TRow& row : kRows) {
    if (!IsPublishedProperty(row.Name)) continue;
    if (row.Kind != kString) {
      DefineOrdinalProperty<P>(AFiler, row.Name, row.Kind == kBoolean, *this, row.Get, row.Set, row.Stored(*this),
                               row.Undo ? row.Undo(*this) : nullptr);
      continue;
    }
    AFiler.DefineProperty(
        row.Name, [this, &row](TReader& AReader) { row.SetText(*this, AReader.ReadString()); },
        [this, &row](TWriter& AWriter) { AWriter.WriteString(row.GetText(*this)); }, row.Stored(*this),
        [this, &row, held = row.GetText(*this), flags] {
          row.SetText(*this, held);
          flags();
        });
  }
}

void TcxCustomTextEditProperties::AlignmentChanged() {
  TTextPropertiesUpdate update(*this);
  TcxCustomEditProperties::AlignmentChanged();
}

void TcxCustomTextEditProperties::AssignAlignment(const TcxEditAlignment& AValue) {
  TTextPropertiesUpdate update(*this);
  TcxCustomEditProperties::AssignAlignment(AValue);
}

TcxEditSupportedOperations TcxCustomTextEditProperties::GetSupportedOperations() {
  TcxEditSupportedOperations result = TcxCustomEditProperties::GetSupportedOperations() |
                                      cxOperationBit(esoAutoHeight) | cxOperationBit(esoEditing) |
                                      cxOperationBit(esoFiltering) | cxOperationBit(esoHorzAlignment) |
                                      cxOperationBit(esoIncSearch) | cxOperationBit(esoSorting);
  if (Buttons().Count() == 0) result |= cxOperationBit(esoEditingAutoHeight);
  return result;
}

TCaption TcxCustomTextEditProperties::DefaultValidateErrorText(int AErrorKind) {
  if (AErrorKind == 1) return cxGetResourceString(&cxSEditValueOutOfBounds);
  return TcxCustomEditProperties::DefaultValidateErrorText(AErrorKind);
}

TcxEditEditingStyle TcxCustomTextEditProperties::GetEditingStyle() { return FHideCursor ? esNoEdit : esEdit; }

bool TcxCustomTextEditProperties::CanIncrementalSearch() {
  const TcxEditEditingStyle style = GetEditingStyle();
  return style == esEditList || style == esFixedList || (style == esEdit && FIncrementalSearch);
}

bool TcxCustomTextEditProperties::FindLookupText(const WideString& AText) {
  const WideString text = LocaleUpperCase(AText);
  for (int i = 0; i < FLookupItems->Count(); ++i)
    if (LocaleUpperCase(FLookupItems->Get(i)) == text) return true;
  return false;
}

int TcxCustomTextEditProperties::GetDefaultMaxLength() {
  return IDefaultValuesProvider() ? IDefaultValuesProvider()->DefaultMaxLength() : 0;
}

void TcxCustomTextEditProperties::SetCharCase(TEditCharCase AValue) { SetChanging(FCharCase, AValue); }

void TcxCustomTextEditProperties::SetFixedListSelection(bool AValue) {
  if (FFixedListSelection == AValue) return;
  FFixedListSelection = AValue;
  if (GetEditingStyle() == esFixedList) Changed();
}

WideString TcxCustomTextEditProperties::DisplayFormat() {
  if (AssignedValues().DisplayFormat()) return FDisplayFormat;
  if (IDefaultValuesProvider()) {
    WideString format = IDefaultValuesProvider()->DefaultDisplayFormat();
    if (!format.empty()) return format;
  }
  return GetDefaultDisplayFormat();
}

void TcxCustomTextEditProperties::SetDisplayFormat(const WideString& AValue) {
  if (AssignedValues().DisplayFormat() && FDisplayFormat == AValue) return;
  TTextPropertiesUpdate update(*this);
  AssignedValues().SetDisplayFormat(true);
  FDisplayFormat = AValue;
  Changed();
}

WideString TcxCustomTextEditProperties::EditFormat() {
  bool currency = false, onGetText = false;
  return GetEditFormatEx(currency, onGetText);
}

void TcxCustomTextEditProperties::SetEditFormat(const WideString& AValue) {
  if (AssignedValues().EditFormat() && FEditFormat == AValue) return;
  TTextPropertiesUpdate update(*this);
  AssignedValues().SetEditFormat(true);
  FEditFormat = AValue;
  Changed();
}

int TcxCustomTextEditProperties::MaxLength() {
  return AssignedValues().MaxLength() ? FMaxLength : GetDefaultMaxLength();
}

void TcxCustomTextEditProperties::SetMaxLength(int AValue) {
  AValue = std::max(AValue, 0);
  if (AssignedValues().MaxLength() && FMaxLength == AValue) return;
  TTextPropertiesUpdate update(*this);
  AssignedValues().FMaxLength = true;
  FMaxLength = AValue;
  MaxLengthChanged();
}

TcxTextEditViewStyle TcxCustomTextEditProperties::ViewStyle() const {
  switch (ButtonsViewStyle()) {
    case bvsButtonsOnly: return vsButtonsOnly;
    case bvsButtonsAutoWidth: return vsButtonsAutoWidth;
    default: return FHideCursor ? vsHideCursor : vsNormal;
  }
}

void TcxCustomTextEditProperties::SetViewStyle(TcxTextEditViewStyle AValue) {
  if (ViewStyle() == AValue) return;
  TTextPropertiesUpdate update(*this);
  static constexpr TcxEditButtonsViewStyle kButtons[] = {bvsNormal, bvsNormal, bvsButtonsOnly, bvsButtonsAutoWidth};
  SetButtonsViewStyle(kButtons[AValue]);
  SetHideCursor(AValue != vsNormal);
}

WideString TcxCustomTextEditProperties::GetEditFormatEx(bool& AIsCurrency, bool& AIsOnGetTextAssigned,
                                                        bool AInplaceEditor) {
  AIsCurrency = false;
  AIsOnGetTextAssigned = false;
  if (AssignedValues().EditFormat()) return FEditFormat;
  IcxEditDefaultValuesProvider* provider = IDefaultValuesProvider();
  if (!AInplaceEditor && provider) AIsOnGetTextAssigned = provider->IsOnGetTextAssigned();
  if (provider) {
    WideString format = provider->DefaultEditFormat();
    if (!format.empty()) return format;
  }
  WideString format;
  if (AssignedValues().DisplayFormat()) {
    format = FDisplayFormat;
  } else if (provider && !provider->DefaultDisplayFormat().empty()) {
    format = provider->DefaultDisplayFormat();
  } else if (!GetDefaultDisplayFormat().empty()) {
    format = GetDefaultDisplayFormat();
  } else if (provider) {
    AIsCurrency = (DisplayFormatFlags() & 2) == 0 && provider->IsCurrency();
  }
  if (!FUseDisplayFormatWhenEditing) format.clear();
  return format;
}

bool TcxCustomTextEditProperties::IsValueBoundDefined(int ABound) {
  const bool min = AssignedValues().MinValue(), max = AssignedValues().MaxValue();
  if (min != max) return ABound == 0 ? min : max;
  return MaxValue() > MinValue();
}

bool TcxCustomTextEditProperties::IsValueBoundsDefined() { return IsValueBoundDefined(0) || IsValueBoundDefined(1); }

WideString TcxCustomTextEditProperties::DisplayValueToDisplayText(const WideString& ADisplayValue) {
  if (FEchoMode == eemPassword) return MaskedText(ADisplayValue, FPasswordChar ? FPasswordChar : L'*');
  switch (FCharCase) {
    case TEditCharCase::ecUpperCase: return LocaleUpperCase(ADisplayValue);
    case TEditCharCase::ecLowerCase: return LocaleLowerCase(ADisplayValue);
    default: return ADisplayValue;
  }
}

bool TcxCustomTextEditProperties::IsDisplayValueValid(Variant& DisplayValue, bool) {
  WideString text = VarToStr(DisplayValue);
  if (text.empty()) return true;
  const TcxEditEditingStyle style = GetEditingStyle();
  if ((style == esEditList || style == esFixedList) && UseLookupData() && !FindLookupText(text)) return false;
  if (FCharCase == TEditCharCase::ecUpperCase) text = LocaleUpperCase(text);
  if (FCharCase == TEditCharCase::ecLowerCase) text = LocaleLowerCase(text);
  DisplayValue = Variant(text);
  return true;
}

bool TcxCustomTextEditProperties::IsEditValueValid(Variant& EditValue, bool AEditFocused) {
  if (VarIsNull(EditValue) || !VarIsStr(EditValue)) return true;
  return IsDisplayValueValid(EditValue, AEditFocused);
}

WideString TcxCustomTextEditProperties::GetDisplayText(const Variant& AEditValue, bool, bool AIsInplace) {
  if (IsValueFormattedByProvider()) return DisplayValueToDisplayText(VarToStr(AEditValue));
  const bool focused = !AIsInplace && !FocusDependentState();
  // The test may convert the copy (its letter case), which is then shown.
  Variant value = AEditValue;
  Variant displayValue;
  if (IsEditValueValid(value, focused))
    PrepareDisplayValue(value, displayValue, focused);
  else
    displayValue = Variant(InvalidValueText(AEditValue));
  return DisplayValueToDisplayText(VarToStr(displayValue));
}

void TcxCustomTextEditProperties::PrepareDisplayValue(const Variant& AEditValue, Variant& DisplayValue,
                                                      bool AEditFocused) {
  if (IsValueNull(AEditValue) && FUseNullString && !AEditFocused)
    DisplayValue = Variant(FNullstring);
  else
    InternalPrepareDisplayValue(AEditValue, DisplayValue, AEditFocused);
}

void TcxCustomTextEditProperties::InternalPrepareDisplayValue(const Variant& AEditValue, Variant& DisplayValue,
                                                              bool AEditFocused) {
  if (!IsEditValueNumeric()) {
    if (VarIsArray(AEditValue) && VarArrayDimCount(AEditValue) != 1)
      DisplayValue = Variant(L"");
    else
      DisplayValue = Variant(VariantToText(AEditValue));
    return;
  }
  if (IsNullOrEmptyText(AEditValue)) {
    DisplayValue = Variant(L"");
    return;
  }
  if (!VarIsNumeric(AEditValue) && !VarIsStr(AEditValue) && !VarIsFMTBcd(AEditValue))
    throw EConvertError(cxGetResourceString(&cxSEditNumericValueConvertError));
  const int precision = IDefaultValuesProvider() ? IDefaultValuesProvider()->DefaultPrecision() : 15;
  const WideString plain = VarToStr(AEditValue);
  WideString text = plain;
  if (AEditFocused) {
    bool currency = false, onGetText = false;
    const WideString format = GetEditFormatEx(currency, onGetText);
    TBcd bcd{};
    if (currency) {
      if (TryStrToBcd(plain, bcd))
        text = BcdToStrF(bcd, TFloatFormat::ffFixed, precision, FormatSettings().CurrencyDecimals);
    } else if (format.empty()) {
      // A text that is not a number keeps its own form.
      if (TryStrToBcd(plain, bcd)) text = BcdToStrF(bcd, TFloatFormat::ffGeneral, precision, 0);
      if (UseThousandSeparators(false)) text = InsertThousandSeparators(text);
    } else {
      text = FormatValue(format, AEditValue, plain);
    }
  } else {
    const WideString format = DisplayFormat();
    if (!format.empty()) text = FormatValue(format, AEditValue, plain);
  }
  DisplayValue = Variant(text);
}

bool TcxCustomTextEditProperties::CompareDisplayValues(const Variant& AEditValue1, const Variant& AEditValue2) {
  return GetDisplayText(AEditValue1, true, true) == GetDisplayText(AEditValue2, true, true);
}

void TcxCustomTextEditProperties::ValidateDisplayValue(Variant& ADisplayValue, TCaption& AErrorText, bool& AError,
                                                       TcxEditPropertiesHost* AEdit) {
  if (IsEditValueNumeric() && IsValueBoundsDefined()) ValidateValueBounds(ADisplayValue, AErrorText, AError, AEdit);
  TcxCustomEditProperties::ValidateDisplayValue(ADisplayValue, AErrorText, AError, AEdit);
}

Variant TcxCustomTextEditProperties::PrepareEditValueForBounds(const Variant& ADisplayValue, TcxEditPropertiesHost*) {
  return ADisplayValue;
}

void TcxCustomTextEditProperties::ValidateValueBounds(Variant& ADisplayValue, TCaption& AErrorText, bool& AError,
                                                      TcxEditPropertiesHost* AEdit) {
  const Variant value = PrepareEditValueForBounds(ADisplayValue, AEdit);
  double number = 0;
  if (IsDateVariant(value)) {
    if (!TryVarToDateTime(value, number)) return;
  } else if (IsNumericOrBcdVariant(value)) {
    number = double(ValueAsExtended(value));
  } else {
    return;
  }
  if ((IsValueBoundDefined(0) && MinValue() > number) || (IsValueBoundDefined(1) && MaxValue() < number)) {
    AError = true;
    AErrorText = DefaultValidateErrorText(1);
  }
}

bool TcxTextEditProperties::IsPublishedProperty(std::wstring_view AName) const {
  static constexpr std::wstring_view kNames[] = {
      L"Alignment",     L"AssignedValues", L"AutoSelect",        L"BeepOnError",  L"CharCase",
      L"ClearKey",      L"EchoMode",       L"HideSelection",     L"ImeMode",      L"ImeName",
      L"IncrementalSearch", L"LookupItems", L"LookupItemsSorted", L"MaxLength",   L"Nullstring",
      L"OEMConvert",    L"PasswordChar",   L"ReadOnly",          L"UseLeftAlignmentOnEditing",
      L"UseNullString", L"ValidateOnEnter"};
  return std::find(std::begin(kNames), std::end(kNames), AName) != std::end(kNames);
}

TcxCustomEditViewDataClass TcxCustomTextEditProperties::ViewDataClass() const {
  return EditViewDataClassOf<TcxCustomTextEditViewData>();
}

TcxCustomEditViewInfoClass TcxCustomTextEditProperties::GetViewInfoClass() const {
  return EditViewInfoClassOf<TcxCustomTextEditViewInfo>();
}

// ---- TcxCustomTextEditViewInfo

namespace {

constexpr unsigned kAlignXMask = CXTO_CENTER_HORIZONTALLY | CXTO_RIGHT;
constexpr unsigned kAlignYMask = CXTO_CENTER_VERTICALLY | CXTO_BOTTOM;

// The colour with all 24 colour bits inverted.
TColor InverseColor(TColor AColor) { return TColor(ColorToRGB(AColor) ^ 0xFFFFFF); }

int RectHeight(const RECT& R) { return R.bottom - R.top; }
int RectWidth(const RECT& R) { return R.right - R.left; }

// The context with AFont (the editor's, when it has one) selected: measuring and drawing
// must not use whatever font the context held before.
HDC FontStateHandle(TcxCanvas& ACanvas, TFont* AFont) {
  if (AFont) ACanvas.Font().Assign(*AFont);
  return ACanvas.Canvas()->StateHandle();
}

}  // namespace

TcxCustomTextEditViewInfo::~TcxCustomTextEditViewInfo() { SetTextRowCount(TextOutData.TextRows, 0); }

void TcxCustomTextEditViewInfo::Offset(int DX, int DY) {
  TcxCustomEditViewInfo::Offset(DX, DY);
  OffsetRect(&TextRect, DX, DY);
  if (!TextOutData.Initialized) return;
  OffsetRect(&TextOutData.TextRect, DX, DY);
  for (int i = 0; i < TextOutData.RowCount; ++i) {
    TcxTextRow& row = TextOutData.TextRows.Row(i);
    row.TextOriginX += DX;
    row.TextOriginY += DY;
  }
}

void TcxCustomTextEditViewInfo::DrawText(TcxCanvas& ACanvas) {
  if (Text.empty()) return;
  if (Font) ACanvas.Font().Assign(*Font);
  ACanvas.Font().SetColor(DrawSelectionBar ? clHighlightText : TextColor);
  PrepareCanvasFont(ACanvas);
  const HDC dc = FontStateHandle(ACanvas, nullptr);
  TcxTextOutData& data = TextOutData;
  if (!data.Initialized) {
    data.Initialized = true;
    FillTextParamsFromDC(dc, DrawTextFlags, data.TextParams);
    data.TextRect = ApplyTextIndents(TextRect, data.TextParams, 0, 0);
    data.RowCount = 0;
    if (IsRectEmpty(&data.TextRect)) return;
    data.ForceEndEllipsis =
        !SplitTextIntoRows(dc, Text.c_str(), int(Text.size()), &CalcTextExtentsEx, nullptr, MaxLineCount,
                           data.RowCount, data.TextRows, data.TextParams, data.TextRect);
    if (data.RowCount > 0) PositionTextRows(dc, data.TextRect, data.TextParams, data.RowCount, data.TextRows);
    const int length = int(Text.size());
    data.SelStart = SelStart;
    data.SelLength = SelStart < 0 || SelStart > length ? 0 : std::min(SelLength, length - SelStart);
    data.SelBackgroundColor = SelBackgroundColor;
    data.SelTextColor = SelTextColor;
  }
  if (data.RowCount == 0) return;
  OutputTextRowsHighlighted(dc, data.TextRect, data.TextParams, data.ForceEndEllipsis,
                            data.SelTextColor, data.SelBackgroundColor, data.SelLength, data.SelStart, data.RowCount,
                            data.TextRows);
}

void TcxCustomTextEditViewInfo::InternalDrawBackground(TcxCanvas& ACanvas) {
  TcxCustomEditViewInfo::InternalDrawBackground(ACanvas);
  RECT rect = ClientRect;
  if (!IsInplace) {
    // A frame in the background colour keeps the text off the border.
    if (!(NativeStyle && !DrawSelectionBar) && !Transparent && EditingStyle != esNoEdit)
      ACanvas.FrameRect(rect, BackgroundColor());
    InflateRect(&rect, -1, -1);
  }
  if (IsOwnerDrawing && CustomDrawHandler) {
    CallHandler(CustomDrawHandler, ACanvas, this);
  } else {
    if (DrawSelectionBar) ACanvas.FillRect(rect, clHighlight);
    if (!IsEditClass || PaintingCopy) DrawText(ACanvas);
  }
  if (!IsEditClass && Focused && !IsInplace && !HasPopupWindow) {
    ACanvas.Font().SetColor(DrawSelectionBar ? clHighlightText : clBtnText);
    ACanvas.Brush().SetColor(DrawSelectionBar ? clHighlight : BackgroundColor());
    ACanvas.DrawFocusRect(rect);
  }
}

int TcxCustomTextEditViewInfo::GetTextBaseLine() {
  TcxScreenCanvas* canvas = GetScreenCanvas();
  if (Font) canvas->Font().Assign(*Font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(canvas->Canvas()->StateHandle(), &metrics);  // of that font, selected for the query
  if (DrawTextFlags & CXTO_BOTTOM) return TextRect.bottom - metrics.tmDescent + 1;
  if (DrawTextFlags & CXTO_CENTER_VERTICALLY)
    return TextRect.top + (RectHeight(TextRect) - metrics.tmHeight) / 2 + metrics.tmAscent + 1;
  return TextRect.top + metrics.tmAscent + 1;
}

bool TcxCustomTextEditViewInfo::NeedShowHint(TcxCanvas& ACanvas, POINT P, const RECT& AVisibleBounds,
                                             RECT& ATextRect, bool& AIsMultiLine, WideString& AText) {
  RECT test = TextRect;
  if (!IsRectEmpty(&AVisibleBounds)) {
    RECT visible = AVisibleBounds;
    OffsetRect(&visible, -Left, -Top);
    IntersectRect(&test, &visible, &TextRect);
  }
  const bool wordWrapped = (DrawTextFlags & CXTO_WORDBREAK) && !(DrawTextFlags & CXTO_SINGLELINE);
  bool needed = false;
  if (PtInRect(&test, P)) {
    const HDC dc = FontStateHandle(ACanvas, Font);
    if (wordWrapped) {
      // Wrapped as it is drawn: the rows the width gives must fit the height, and no word be wider.
      TcxTextParams params{};
      FillTextParamsFromDC(dc, DrawTextFlags | CXTO_CALCROWCOUNT, params);
      const RECT layout{0, 0, RectWidth(test), 0x3FFFFFFF};
      TcxTextRows rows;
      int count = 0;
      SplitTextIntoRows(dc, Text.c_str(), int(Text.size()), &CalcTextExtentsEx, nullptr, 0, count, rows, params,
                        layout);
      if (count > 0)
        needed = (count - 1) * params.FullRowHeight + params.RowHeight > RectHeight(test) ||
                 GetWidestTextRowWidth(rows, count) > RectWidth(test);
      SetTextRowCount(rows, 0);
    } else {
      RECT measured = test;
      const UINT flags = (DrawTextFlags & ~(kAlignXMask | kAlignYMask | CXTO_SINGLELINE)) | CXTO_CALCRECT;
      DrawTextInRect(dc, Text, measured, flags);
      needed = RectHeight(measured) > RectHeight(test) || RectWidth(measured) > RectWidth(test);
    }
  }
  if (!needed) needed = TcxCustomEditViewInfo::NeedShowHint(ACanvas, P, AVisibleBounds, ATextRect, AIsMultiLine, AText);
  AIsMultiLine = wordWrapped;
  AText = Text;
  ATextRect = TextRect;
  OffsetRect(&ATextRect, Left, Top);
  return needed;
}

// ---- TcxCustomTextEditViewData

TcxCustomTextEdit* TcxCustomTextEditViewData::TextEdit() { return dynamic_cast<TcxCustomTextEdit*>(Edit); }

bool TcxCustomTextEditViewData::IsInnerEditShown() {
  TcxCustomTextEdit* edit = TextEdit();
  return edit && edit->IsEditClass();
}

TcxCustomTextEditViewData::TcxCustomTextEditViewData(TcxCustomEditProperties& AProperties,
                                                     TcxCustomEditStyle& AStyle, bool AIsInplace)
    : TcxCustomEditViewData(AProperties, AStyle, AIsInplace) {
  FIsValueFormatted = AProperties.IsValueFormattedByProvider();
}

unsigned TcxCustomTextEditViewData::GetDrawTextFlags() {
  static constexpr unsigned kHorz[] = {CXTO_LEFT, CXTO_RIGHT, CXTO_CENTER_HORIZONTALLY};
  static constexpr unsigned kVert[] = {CXTO_TOP, CXTO_BOTTOM, CXTO_CENTER_VERTICALLY};
  return kHorz[int(HorzAlignment)] | kVert[VertAlignment] | CXTO_SINGLELINE | CXTO_PREVENT_LEFT_EXCEED |
         CXTO_PREVENT_TOP_EXCEED;
}

RECT TcxCustomTextEditViewData::GetDrawTextOffset() {
  RECT offset = ContentParamsOffsets;
  const TcxEditEditingStyle style = TextProperties().GetEditingStyle();
  if (!IsInplace() && (style == esFixedList || style == esNoEdit)) {
    ++offset.top;
    --offset.bottom;
    if (HorzAlignment == TAlignment::taRightJustify)
      ++offset.right;
    else
      ++offset.left;
  }
  return offset;
}

RECT TcxCustomTextEditViewData::GetClientExtent(TcxCanvas& ACanvas, TcxCustomEditViewInfo& AViewInfo) {
  RECT extent = TcxCustomEditViewData::GetClientExtent(ACanvas, AViewInfo);
  if (!IsInplace() && IsComboBoxStyle() && NativeStyle) ++extent.right;
  return extent;
}

void TcxCustomTextEditViewData::Calculate(TcxCanvas& ACanvas, const RECT& ABounds, POINT P, TcxMouseButton AButton,
                                          TShiftState AShift, TcxCustomEditViewInfo& AViewInfo, bool AIsMouseEvent) {
  TcxCustomEditViewData::Calculate(ACanvas, ABounds, P, AButton, AShift, AViewInfo, AIsMouseEvent);
  auto& info = static_cast<TcxCustomTextEditViewInfo&>(AViewInfo);
  info.DrawSelectionBar = false;
  info.EditingStyle = TextProperties().GetEditingStyle();
  info.IsEditClass = IsInnerEditShown();
  info.HasPopupWindow = false;
  const RECT offset = GetDrawTextOffset();
  info.TextRect = RECT{info.ClientRect.left + offset.left, info.ClientRect.top + offset.top,
                       info.ClientRect.right - offset.right, info.ClientRect.bottom - offset.bottom};
  if (!IsInplace()) {
    const int rowHeight = GetDCTextHeight(FontStateHandle(ACanvas, info.Font));
    if (RectHeight(info.TextRect) < rowHeight)
      info.TextRect.bottom = std::min(info.ClientRect.bottom, info.TextRect.top + rowHeight);
  }
  // A client area narrower than the text's offsets leaves no room for text, not an inverted one.
  info.TextRect.right = std::max(info.TextRect.right, info.TextRect.left);
  info.TextRect.bottom = std::max(info.TextRect.bottom, info.TextRect.top);
  info.MaxLineCount = GetMaxLineCount();
  info.TextOutData.Initialized = false;
  PrepareDrawTextFlags(ACanvas, info);
}

void TcxCustomTextEditViewData::PrepareDrawTextFlags(TcxCanvas& ACanvas, TcxCustomTextEditViewInfo& AViewInfo) {
  AViewInfo.DrawTextFlags = GetDrawTextFlags();
  const bool wrapTest = !TextProperties().IsMultiLine() &&
                        (TextProperties().GetSupportedOperations() & cxOperationBit(esoAutoHeight)) &&
                        (PaintOptions & epoAutoHeight);
  if (wrapTest && !AViewInfo.Text.empty()) {
    // An auto-height single-line editor wraps a text that does not fit one row.
    const HDC dc = FontStateHandle(ACanvas, AViewInfo.Font);
    const RECT offset = GetDrawTextOffset();
    const SIZE correction = GetEditContentSizeCorrection();
    int width = RectWidth(AViewInfo.TextRect) + offset.left + offset.right - correction.cx - ContentParamsOffsets.left -
                ContentParamsOffsets.right;
    if (HorzAlignment == TAlignment::taRightJustify) ++width;
    const unsigned flags = (AViewInfo.DrawTextFlags & ~CXTO_SINGLELINE) | CXTO_WORDBREAK | CXTO_EDITCONTROL |
                           CXTO_CALCROWCOUNT;
    TcxTextParams params{};
    FillTextParamsFromDC(dc, flags, params);
    const int rowHeight = std::max(params.FullRowHeight, 1);
    const int maxRows = (RectHeight(AViewInfo.TextRect) + rowHeight - 1) / rowHeight + 1;
    RECT layout{0, 0, std::max(width, 0), 0x3FFFFFFF};
    TcxTextRows rows;
    int count = 0;
    SplitTextIntoRows(dc, AViewInfo.Text.c_str(), int(AViewInfo.Text.size()), &CalcTextExtentsEx, nullptr, maxRows,
                      count, rows, params, layout);
    if (count > 1) {
      AViewInfo.DrawTextFlags = (AViewInfo.DrawTextFlags & ~CXTO_SINGLELINE) | CXTO_WORDBREAK | CXTO_EDITCONTROL;
      if (count * rowHeight > RectHeight(AViewInfo.TextRect)) AViewInfo.DrawTextFlags &= ~kAlignYMask;
    }
    SetTextRowCount(rows, 0);
  }
  if (PaintOptions & epoShowEndEllipsis) AViewInfo.DrawTextFlags |= CXTO_END_ELLIPSIS;
  AViewInfo.ComboBoxStyle = IsComboBoxStyle();
}

WideString TcxCustomTextEditViewData::ValueToDisplayText(const Variant& AEditValue) {
  WideString text;
  if (FIsValueFormatted) {
    text = VarToStr(AEditValue);
  } else {
    Variant displayValue;
    TextProperties().PrepareDisplayValue(AEditValue, displayValue, Focused);
    text = VarToStr(displayValue);
  }
  return TextProperties().DisplayValueToDisplayText(text);
}

void TcxCustomTextEditViewData::DisplayValueToDrawValue(const Variant& ADisplayValue,
                                                        TcxCustomEditViewInfo& AViewInfo) {
  auto& info = static_cast<TcxCustomTextEditViewInfo&>(AViewInfo);
  info.Text = TextProperties().DisplayValueToDisplayText(VarToStr(ADisplayValue));
  info.TextOutData.Initialized = false;
}

void TcxCustomTextEditViewData::EditValueToDrawValue(const Variant& AEditValue, TcxCustomEditViewInfo& AViewInfo) {
  auto& info = static_cast<TcxCustomTextEditViewInfo&>(AViewInfo);
  info.Text = PreviewMode ? WideString() : TextProperties().GetDisplayText(AEditValue, false, IsInplace());
  info.TextOutData.Initialized = false;
  PrepareSelection(info);
}

void TcxCustomTextEditViewData::PrepareSelection(TcxCustomTextEditViewInfo& AViewInfo) {
  AViewInfo.SelStart = SelStart;
  AViewInfo.SelLength = SelLength;
  if (SelLength == 0) return;
  if (SelBackgroundColor == clDefault) {
    if (SelTextColor != clDefault) {
      AViewInfo.SelTextColor = SelTextColor;
      AViewInfo.SelBackgroundColor = InverseColor(SelTextColor);
    } else if (StyleColor == clHighlight) {
      AViewInfo.SelBackgroundColor = clBlack;
      AViewInfo.SelTextColor = clWhite;
    } else {
      AViewInfo.SelBackgroundColor = clHighlight;
      AViewInfo.SelTextColor = clHighlightText;
    }
  } else {
    AViewInfo.SelBackgroundColor = SelBackgroundColor;
    AViewInfo.SelTextColor = SelTextColor != clDefault ? SelTextColor : InverseColor(SelBackgroundColor);
  }
}

void TcxCustomTextEditViewData::CalculateButtonNativeInfo(TcxEditButtonViewInfo& AButton) {
  TcxCustomEditViewData::CalculateButtonNativeInfo(AButton);
  // A stand-alone fixed list shows its enabled combo button unpressed and unhot.
  if (NativeStyle && IsWinVistaOrLater && !IsInplace() && TextProperties().GetEditingStyle() == esFixedList &&
      AButton.Data.Kind == bkDown && AButton.Data.State != ebsDisabled)
    AButton.Data.State = ebsNormal;
}

SIZE TcxCustomTextEditViewData::CalcContentSize(TcxCanvas& ACanvas, const Variant& AEditValue,
                                                const TcxEditSizeProperties& ASizeProperties) {
  return CalculateTextContentSize(ACanvas, ValueToDisplayText(AEditValue), ASizeProperties, GetDrawTextFlags(), 0,
                                  true);
}

SIZE TcxCustomTextEditViewData::CalculateTextContentSize(TcxCanvas& ACanvas, const WideString& AText,
                                                         const TcxEditSizeProperties& ASizeProperties,
                                                         unsigned ADrawTextFlags, int AFixedRowCount,
                                                         bool AAddCorrectionWidth) {
  if (TFont* font = Style().GetVisibleFont()) ACanvas.Font().Assign(*font);
  const SIZE correction = GetEditContentSizeCorrection();
  const TcxEditEditingStyle style = TextProperties().GetEditingStyle();
  const int extraPixel =
      !IsInplace() && (style == esFixedList || style == esNoEdit) && !(IsComboBoxStyle() && NativeStyle) ? 1 : 0;
  const int textHeight = GetDCTextHeight(ACanvas.Canvas()->StateHandle());  // with the font just assigned
  const int maxLines = AFixedRowCount > 0 ? AFixedRowCount : ASizeProperties.MaxLineCount;
  const bool multiLine = (ADrawTextFlags & CXTO_WORDBREAK) && !(ADrawTextFlags & CXTO_SINGLELINE);
  const bool autoHeight = (PaintOptions & epoAutoHeight) &&
                          (TextProperties().GetSupportedOperations() & cxOperationBit(esoAutoHeight));
  const unsigned wrapFlags = (ADrawTextFlags & ~CXTO_SINGLELINE) | CXTO_WORDBREAK | CXTO_EDITCONTROL;
  // Rows of the text laid out in AWidth (unlimited height).
  const auto rowsIn = [&](int AWidth, int& AWidest) {
    TcxTextParams params{};
    FillTextParamsFromDC(ACanvas.Handle(), wrapFlags | CXTO_CALCROWCOUNT, params);
    RECT layout{0, 0, AWidth, 0x3FFFFFFF};
    TcxTextRows rows;
    int count = 0;
    SplitTextIntoRows(ACanvas.Handle(), AText.c_str(), int(AText.size()), &CalcTextExtentsEx, nullptr, maxLines,
                      count, rows, params, layout);
    AWidest = GetWidestTextRowWidth(rows, count);
    SetTextRowCount(rows, 0);
    return std::max(count, 1);
  };
  SIZE size{0, textHeight};
  if (ASizeProperties.Width < 0) {
    if (multiLine || autoHeight) {
      int widest = 0;
      rowsIn(0x3FFFFFFF, widest);
      size.cx = widest;
      size.cy = AFixedRowCount > 0 ? ClampSize(std::int64_t(AFixedRowCount) * textHeight) : textHeight;
    } else {
      size.cx = AText.empty() ? 0 : ACanvas.TextExtent(AText).cx;
    }
    size.cx += extraPixel;
    if (AAddCorrectionWidth) size.cx += correction.cx;
  } else if (AFixedRowCount > 0) {
    size = SIZE{ASizeProperties.Width, ClampSize(std::int64_t(AFixedRowCount) * textHeight)};
  } else {
    const int usable = ASizeProperties.Width + (IsInplace() ? 0 : 2) + (extraPixel ? 0 : 1) - 3;
    const bool zero = AText.empty() && (PaintOptions & epoAllowZeroHeight);
    if (usable > 0) {
      size.cx = ASizeProperties.Width;
      if (AText.empty()) {
        size.cy = zero ? 0 : textHeight;
      } else {
        int widest = 0;
        size.cy = rowsIn(usable, widest) * textHeight;
      }
    } else {
      size = SIZE{0, zero ? 0 : textHeight};
    }
  }
  if (size.cy > 0) size.cy += correction.cy;
  return size;
}

// ---- Inner edit state snapshots

namespace {

WideString ConvertCharCase(const WideString& AText, TEditCharCase ACase) {
  switch (ACase) {
    case TEditCharCase::ecUpperCase: return LocaleUpperCase(AText);
    case TEditCharCase::ecLowerCase: return LocaleLowerCase(AText);
    default: return AText;
  }
}

bool SameTextIgnoringCase(const WideString& A, const WideString& B) {
  return A.size() == B.size() && LocaleUpperCase(A) == LocaleUpperCase(B);
}

}  // namespace

void SaveTextEditState(TcxCustomInnerTextEdit* AInnerEdit, bool ASaveText, TcxCustomInnerTextEditPrevState& AState) {
  AState.IsPrevTextSaved = ASaveText;
  if (ASaveText) AState.PrevText = AInnerEdit->Text();
  AState.PrevSelLength = AInnerEdit->SelLength();
  AState.PrevSelStart = AInnerEdit->SelStart();
}

bool IsTextEditStateChanged(TcxCustomInnerTextEdit* AInnerEdit, const TcxCustomInnerTextEditPrevState& AState) {
  if (!AInnerEdit->HandleAllocated()) return true;
  if (AInnerEdit->SelStart() != AState.PrevSelStart || AInnerEdit->SelLength() != AState.PrevSelLength) return true;
  return AState.IsPrevTextSaved && !SameTextIgnoringCase(AState.PrevText, AInnerEdit->Text());
}

// ---- TcxCustomInnerTextEditHelper

TcxCustomInnerTextEditHelper::TcxCustomInnerTextEditHelper(TcxCustomInnerTextEdit* AEdit)
    : TcxInterfacedPersistent(nullptr), FEdit(AEdit) {}

bool TcxCustomInnerTextEditHelper::GetInterface(const GUID& iid, void** obj) {
  if (IsEqualGUID(iid, IID_IcxInnerTextEdit) || IsEqualGUID(iid, IID_IcxCustomInnerEdit)) {
    *obj = static_cast<IcxInnerTextEdit*>(this);
    return true;
  }
  if (IsEqualGUID(iid, IID_IcxContainerInnerControl)) {
    *obj = static_cast<IcxContainerInnerControl*>(static_cast<IcxInnerTextEdit*>(this));
    return true;
  }
  return TcxInterfacedPersistent::GetInterface(iid, obj);
}

bool TcxCustomInnerTextEditHelper::GetIsInplace() {
  TcxCustomTextEdit* outer = FEdit->Container();
  return outer && outer->IsInplace();
}

TWinControl* TcxCustomInnerTextEditHelper::GetInnerControl() { return FEdit; }
TcxContainer* TcxCustomInnerTextEditHelper::GetOwnerContainer() { return FEdit->GetOwnerContainer(); }

void TcxCustomInnerTextEditHelper::CallDefWndProc(TMessage& Message) {
  // Straight to the system edit's procedure, past the container's handling.
  FEdit->TCustomEdit::DefaultHandler(Message);
}

Variant TcxCustomInnerTextEditHelper::GetEditValue() { return Variant(FEdit->Text()); }
TNotifyEvent TcxCustomInnerTextEditHelper::GetOnChange() { return FEdit->OnChange; }
void TcxCustomInnerTextEditHelper::SetOnChange(TNotifyEvent AValue) { FEdit->OnChange = std::move(AValue); }
bool TcxCustomInnerTextEditHelper::GetReadOnly() { return FEdit->ReadOnly(); }
void TcxCustomInnerTextEditHelper::SetReadOnly(bool AValue) { FEdit->SetReadOnly(AValue); }

void TcxCustomInnerTextEditHelper::LockBounds(bool ALock) {
  if (ALock)
    ++FEdit->FLockBoundsCount;
  else if (FEdit->FLockBoundsCount > 0)
    --FEdit->FLockBoundsCount;
}

void TcxCustomInnerTextEditHelper::SafelySetFocus() {
  if (!FEdit->CanFocus()) return;
  const bool autoSelect = FEdit->AutoSelect();
  FEdit->SetAutoSelect(false);
  TFinally restore([edit = FEdit, autoSelect] { edit->SetAutoSelect(autoSelect); });
  FEdit->SetFocus();
}

void TcxCustomInnerTextEditHelper::SetEditValue(const Variant& AValue) {
  TcxCustomTextEdit* outer = FEdit->Container();
  const bool designing = (FEdit->ComponentState() & csDesigning) != 0;
  const WideString text = ConvertCharCase(VarToStr(AValue), FEdit->CharCase());
  const WideString current = FEdit->Text();
  const bool changedAtDesign = designing && text != current;
  // A validated lookup match that differs in letter case keeps its completed tail selected.
  const bool keepSelection = !designing && FEdit->HandleAllocated() && outer && outer->IsEditValidating() &&
                             outer->ActiveProperties()->UseLookupData() && outer->FindSelection() && text != current &&
                             SameTextIgnoringCase(text, current);
  int selStart = 0, selLength = 0;
  if (keepSelection) {
    selStart = FEdit->SelStart();
    selLength = FEdit->SelLength();
  }
  FEdit->SetText(text);
  if (keepSelection) {
    FEdit->SetSelStart(selStart);
    FEdit->SetSelLength(selLength);
  }
  if (changedAtDesign) FEdit->Change();
}

void TcxCustomInnerTextEditHelper::SetParent(TWinControl* AValue) { FEdit->SetParent(AValue); }
void TcxCustomInnerTextEditHelper::ClearSelection() { FEdit->ClearSelection(); }
void TcxCustomInnerTextEditHelper::CopyToClipboard() { FEdit->CopyToClipboard(); }
TAlignment TcxCustomInnerTextEditHelper::GetAlignment() { return FEdit->FAlignment; }

void TcxCustomInnerTextEditHelper::SetAlignment(TAlignment AValue) {
  if (FEdit->FAlignment == AValue) return;
  FEdit->FAlignment = AValue;
  if (!FEdit->FUseLeftAlignmentOnEditing) FEdit->RecreateWnd();
}

bool TcxCustomInnerTextEditHelper::GetAutoSelect() { return FEdit->AutoSelect(); }
void TcxCustomInnerTextEditHelper::SetAutoSelect(bool AValue) { FEdit->SetAutoSelect(AValue); }
TEditCharCase TcxCustomInnerTextEditHelper::GetCharCase() { return FEdit->CharCase(); }
void TcxCustomInnerTextEditHelper::SetCharCase(TEditCharCase AValue) { FEdit->SetCharCase(AValue); }
TcxEditEchoMode TcxCustomInnerTextEditHelper::GetEchoMode() { return FEdit->FEchoMode; }

void TcxCustomInnerTextEditHelper::SetEchoMode(TcxEditEchoMode AValue) {
  if (FEdit->FEchoMode == AValue) return;
  FEdit->FEchoMode = AValue;
  FEdit->RecreateWnd();
}

int TcxCustomInnerTextEditHelper::GetFirstVisibleCharIndex() {
  if (!FEdit->HandleAllocated()) return 0;
  return LOWORD(SendMessageW(FEdit->Handle(), EM_CHARFROMPOS, 0, MAKELPARAM(0, 0)));
}

bool TcxCustomInnerTextEditHelper::GetHideSelection() { return FEdit->HideSelection(); }
void TcxCustomInnerTextEditHelper::SetHideSelection(bool AValue) { FEdit->SetHideSelection(AValue); }
wchar_t TcxCustomInnerTextEditHelper::GetImeLastChar() { return FEdit->FImeCharCount >= 2 ? FEdit->FImeLastChar : 0; }
TImeMode TcxCustomInnerTextEditHelper::GetImeMode() { return FEdit->ImeMode(); }
void TcxCustomInnerTextEditHelper::SetImeMode(TImeMode AValue) { FEdit->SetImeMode(AValue); }
WideString TcxCustomInnerTextEditHelper::GetImeName() { return FEdit->ImeName(); }
void TcxCustomInnerTextEditHelper::SetImeName(const WideString& AValue) { FEdit->SetImeName(AValue); }
bool TcxCustomInnerTextEditHelper::GetInternalUpdating() { return FEdit->FInternalUpdating; }
void TcxCustomInnerTextEditHelper::SetInternalUpdating(bool AValue) { FEdit->FInternalUpdating = AValue; }
int TcxCustomInnerTextEditHelper::GetMaxLength() { return FEdit->MaxLength(); }
void TcxCustomInnerTextEditHelper::SetMaxLength(int AValue) { FEdit->SetMaxLength(AValue); }
bool TcxCustomInnerTextEditHelper::GetOEMConvert() { return FEdit->OEMConvert(); }
void TcxCustomInnerTextEditHelper::SetOEMConvert(bool AValue) { FEdit->SetOEMConvert(AValue); }
TNotifyEvent TcxCustomInnerTextEditHelper::GetOnSelChange() { return FEdit->FOnSelChange; }
void TcxCustomInnerTextEditHelper::SetOnSelChange(TNotifyEvent AValue) { FEdit->FOnSelChange = std::move(AValue); }
wchar_t TcxCustomInnerTextEditHelper::GetPasswordChar() { return FEdit->FPasswordChar; }

void TcxCustomInnerTextEditHelper::SetPasswordChar(wchar_t AValue) {
  if (FEdit->FPasswordChar == AValue) return;
  FEdit->FPasswordChar = AValue;
  if (FEdit->FEchoMode == eemPassword) FEdit->RecreateWnd();
}

int TcxCustomInnerTextEditHelper::GetSelLength() {
  return FEdit->FImeCharCount > 0 ? FSelLength : FEdit->SelLength();
}

void TcxCustomInnerTextEditHelper::SetSelLength(int AValue) {
  if (!FEdit->HandleAllocated()) return;
  if (FEdit->FImeCharCount > 0)
    FSelLength = AValue;
  else
    FEdit->SetSelLength(AValue);
}

int TcxCustomInnerTextEditHelper::GetSelStart() { return FEdit->FImeCharCount > 0 ? FSelStart : FEdit->SelStart(); }

void TcxCustomInnerTextEditHelper::SetSelStart(int AValue) {
  if (!FEdit->HandleAllocated()) return;
  if (FEdit->FImeCharCount > 0)
    FSelStart = AValue;
  else
    FEdit->SetSelStart(AValue);
}

WideString TcxCustomInnerTextEditHelper::GetSelText() { return FEdit->SelText(); }
void TcxCustomInnerTextEditHelper::SetSelText(const WideString& AValue) { FEdit->SetSelText(AValue); }
bool TcxCustomInnerTextEditHelper::GetUseLeftAlignmentOnEditing() { return FEdit->FUseLeftAlignmentOnEditing; }

void TcxCustomInnerTextEditHelper::SetUseLeftAlignmentOnEditing(bool AValue) {
  if (FEdit->FUseLeftAlignmentOnEditing == AValue) return;
  FEdit->FUseLeftAlignmentOnEditing = AValue;
  if (FEdit->FAlignment != TAlignment::taLeftJustify) FEdit->RecreateWnd();
}

void TcxCustomInnerTextEditHelper::SelectAll() {
  if (FEdit->HandleAllocated()) FEdit->SelectAll();
}

WideString TcxCustomInnerTextEditHelper::GetTextHint() { return FEdit->TextHint(); }
void TcxCustomInnerTextEditHelper::SetTextHint(const WideString& AValue) { FEdit->SetTextHint(AValue); }

// ---- TcxCustomInnerTextEdit

BOOL(WINAPI* TcxCustomInnerTextEdit::IsUnicodeWindow)(HWND) = &::IsWindowUnicode;

TcxCustomInnerTextEdit::TcxCustomInnerTextEdit(TComponent* AOwner) : TCustomEdit(AOwner) {
  FContainer = dynamic_cast<TcxCustomTextEdit*>(AOwner);
  SetControlStyle(ControlStyle() | csDoubleClicks);
  SetParentColor(true);
  SetParentFont(false);
  FHelper = std::make_unique<TcxCustomInnerTextEditHelper>(this);
  FIsCreating = false;
}

TcxCustomInnerTextEdit::~TcxCustomInnerTextEdit() {
  // A handler that freed the edit ends the step that ran it (see the links taken here).
  ClearObjectLinks(this);
  FContainer = nullptr;
}

bool TcxCustomInnerTextEdit::GetInterface(const GUID& iid, void** obj) {
  if (IsEqualGUID(iid, IID_IcxContainerInnerControl)) {
    *obj = static_cast<IcxContainerInnerControl*>(this);
    return true;
  }
  if (IsEqualGUID(iid, IID_IcxInnerEditAdapterQuery)) {
    *obj = static_cast<IcxInnerEditAdapterQuery*>(this);
    return true;
  }
  return TCustomEdit::GetInterface(iid, obj);
}

TcxContainer* TcxCustomInnerTextEdit::GetOwnerContainer() { return FContainer; }
IcxCustomInnerEdit* TcxCustomInnerTextEdit::GetAdapter() { return FHelper.get(); }

TAlignment TcxCustomInnerTextEdit::RequestedAlignment() {
  return FContainer ? FContainer->ActiveProperties()->Alignment().Horz() : FAlignment;
}

TAlignment TcxCustomInnerTextEdit::EffectiveAlignment() {
  if (FUseLeftAlignmentOnEditing && !(ComponentState() & csDesigning)) return TAlignment::taLeftJustify;
  return RequestedAlignment();
}

bool TcxCustomInnerTextEdit::IsPasswordEcho() {
  return FContainer ? FContainer->ActiveProperties()->EchoMode() == eemPassword : FEchoMode == eemPassword;
}

void TcxCustomInnerTextEdit::CreateParams(TCreateParams& AParams) {
  TCustomEdit::CreateParams(AParams);
  static constexpr DWORD kAlignStyles[] = {ES_LEFT, ES_RIGHT, ES_CENTER};
  AParams.Style &= ~DWORD(ES_RIGHT | ES_CENTER | WS_BORDER | WS_DLGFRAME | WS_THICKFRAME);
  AParams.Style |= kAlignStyles[int(EffectiveAlignment())] | ES_AUTOHSCROLL;
  if (IsPasswordEcho()) AParams.Style |= ES_PASSWORD;
  AParams.ExStyle &= ~DWORD(WS_EX_CLIENTEDGE);
}

wchar_t TcxCustomInnerTextEdit::EffectivePasswordChar() {
  wchar_t result = FContainer ? FContainer->ActiveProperties()->PasswordChar() : FPasswordChar;
  if (result != 0) return result;
  // The system's own mask glyph only where the window paints with the theme.
  const bool paintsOwnText = RequestedAlignment() != TAlignment::taLeftJustify && FUseLeftAlignmentOnEditing;
  const bool themed = ThemeServices().ThemesEnabled() && FContainer && FContainer->IsNativeStyle() && !paintsOwnText;
  return themed ? wchar_t(0) : L'*';
}

void TcxCustomInnerTextEdit::CreateWnd() {
  if (FContainer) FContainer->ClearSavedChildControlRegions();
  TCustomEdit::CreateWnd();
  if (!HandleAllocated()) return;  // a handler moved it where no window is made yet
  if (IsPasswordEcho())
    if (const wchar_t mask = EffectivePasswordChar())
      SendMessageW(Handle(), EM_SETPASSWORDCHAR, WPARAM(mask), 0);
  AdjustMargins();
}

void TcxCustomInnerTextEdit::AdjustMargins() {
  if (HandleAllocated()) SendMessageW(Handle(), EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(0, 1));
}

void TcxCustomInnerTextEdit::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  if (FIsCreating || FLockBoundsCount > 0) return;
  if (!FContainer) {
    TCustomEdit::SetBounds(ALeft, ATop, AWidth, AHeight);
    return;
  }
  FContainer->LockAlignControls(true);
  TFinally unlock([container = FContainer] { container->LockAlignControls(false); });
  TCustomEdit::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TcxCustomInnerTextEdit::KeyDown(WORD& Key, TShiftState Shift) {
  FInternalUpdating = false;
  if (FContainer) {
    if (!PassKeyToOuterEditor(this, FInternalUpdating, Key,
                              [&] { FContainer->InnerControlKeyDown(Key, Shift); }))
      return;
  }
  if (Key != 0) TCustomEdit::KeyDown(Key, Shift);
  FLastKey = Key;
}

void TcxCustomInnerTextEdit::KeyPress(wchar_t& Key) {
  FInternalUpdating = false;
  if (Key == L'\t') Key = 0;
  if (Key == 0) return;
  if (FContainer) {
    if (!PassKeyToOuterEditor(this, FInternalUpdating, Key,
                              [&] { FContainer->InnerControlKeyPress(Key); }))
      return;
    TcxCustomTextEdit* outer = FContainer;
    // Enter and Escape close an in-place editor or a popup without a beep.
    if ((Key == L'\r' || Key == 27) &&
        (outer->IsInplace() || outer->FIsPopupWindowJustClosed || (Key == L'\r' && !outer->BeepOnEnter()))) {
      Key = 0;
      outer->FIsPopupWindowJustClosed = false;
    }
  }
  // The DEL of Ctrl+Backspace, which the system's edit would type as text.
  if (Key == kDeleteChar) Key = 0;
  if (Key != 0) TCustomEdit::KeyPress(Key);
}

void TcxCustomInnerTextEdit::KeyUp(WORD& Key, TShiftState Shift) {
  FInternalUpdating = false;
  // Tab moves the focus: the native edit never hears of it.
  if (Key == VK_TAB) Key = 0;
  if (FContainer) {
    if (!PassKeyToOuterEditor(this, FInternalUpdating, Key,
                              [&] { FContainer->InnerControlKeyUp(Key, Shift); }))
      return;
  }
  if (Key != 0) TCustomEdit::KeyUp(Key, Shift);
}

void TcxCustomInnerTextEdit::WMKeyDown(TMessage& Message) {
  const auto key = WORD(Message.WParam);
  const TShiftState shift = KeyboardShiftState(Message.LParam);
  if (FContainer && FContainer->HasPopupWindow() && FContainer->ILookupData() &&
      FContainer->ActiveProperties()->IsLookupListKey(key, shift)) {
    if (auto* list = dynamic_cast<TWinControl*>(FContainer->ILookupData()->GetActiveControl());
        list && list->HandleAllocated())
      SendMessageW(list->Handle(), WM_KEYDOWN, Message.WParam, Message.LParam);
    return;
  }
  TcxCustomInnerTextEditPrevState state;
  SaveTextEditState(this, true, state);
  FInternalUpdating = false;
  FLastKey = 0;
  TcxObjectLinkScope link(this);
  TCustomEdit::WndProc(Message);
  if (!link.Alive() || FLastKey == 0 || FInternalUpdating || IsTextEditStateChanged(this, state)) return;
  // A key that changed neither text nor selection is the editor's after-key-down.
  if (FContainer && FContainer->OnAfterKeyDown) {
    WORD left = FLastKey;
    CallHandler(FContainer->OnAfterKeyDown, FContainer, left, shift);
    if (link.Alive()) Message.WParam = left;
  }
}

void TcxCustomInnerTextEdit::WMChar(TMessage& Message) {
  TcxCustomInnerTextEditPrevState state;
  SaveTextEditState(this, true, state);
  FInternalUpdating = false;
  TcxObjectLinkScope link(this);
  TCustomEdit::WndProc(Message);
  if (!link.Alive()) return;
  if (FImeCharCount > 0 && --FImeCharCount == 0 && FContainer && FContainer->FindSelection()) {
    SetSelStart(FHelper->FSelStart);
    SetSelLength(FHelper->FSelLength);
  }
  if (!FContainer) return;
  FContainer->FLookupDataTextChangedLocked = false;
  if (!FInternalUpdating && IsTextEditStateChanged(this, state)) FContainer->SetFindSelection(false);
}

void TcxCustomInnerTextEdit::WMImeChar(TMessage& Message) {
  // A non-Unicode window gets a double-byte character as two WM_CHARs.
  if (HandleAllocated() && !IsUnicodeWindow(Handle())) {
    if (FImeCharCount == 0) {
      FHelper->FSelStart = SelStart();
      FHelper->FSelLength = SelLength();
    }
    if (HIBYTE(WORD(Message.WParam)) != 0) {
      FImeCharCount += 2;
      FImeLastChar = wchar_t(LOBYTE(WORD(Message.WParam)));
    } else {
      ++FImeCharCount;
    }
  }
  TCustomEdit::WndProc(Message);
}

void TcxCustomInnerTextEdit::WMGetDlgCode(TMessage& Message) {
  TCustomEdit::WndProc(Message);
  Message.Result |= DLGC_WANTCHARS;
  if (!FContainer) return;
  if (FContainer->UsesInplaceBehaviour() && KeyState(VK_CONTROL) >= 0) Message.Result |= DLGC_WANTTAB;
  if (FContainer->IsInplace() || FContainer->HasPopupWindow()) Message.Result |= DLGC_WANTALLKEYS;
}

void TcxCustomInnerTextEdit::WMClear(TMessage& Message) {
  Message.Result = 0;
  if (ReadOnly() || !FContainer) return;
  // The container's OnEditing may free it, and this control with it.
  TcxObjectLinkScope link(FContainer);
  TcxFlagScope keyboard(FContainer->FKeyboardAction, true, &link);
  FContainer->ClearSelection();
}

bool TcxCustomInnerTextEdit::PaintsAlignmentItself() {
  return FUseLeftAlignmentOnEditing && RequestedAlignment() != TAlignment::taLeftJustify && !Focused();
}

void TcxCustomInnerTextEdit::PaintUnfocused(TMessage& Message) {
  struct TPaint {
    HWND Window;
    PAINTSTRUCT Info{};
    HDC DC;
    bool Begun;
    TPaint(HWND AWindow, HDC AGiven) : Window(AWindow), DC(AGiven), Begun(!AGiven) {
      if (Begun) DC = BeginPaint(Window, &Info);
    }
    ~TPaint() {
      if (Begun) EndPaint(Window, &Info);
    }
    TPaint(const TPaint&) = delete;
    TPaint& operator=(const TPaint&) = delete;
  } paint(Handle(), reinterpret_cast<HDC>(Message.WParam));
  Message.Result = 0;
  if (!paint.DC) return;
  WideString text = Text();
  wchar_t mask = FPasswordChar;
  if (mask == 0 && IsPasswordEcho()) mask = L'*';
  if (mask != 0) text = MaskedText(text, mask);
  const DWORD margins = DWORD(SendMessageW(Handle(), EM_GETMARGINS, 0, 0));
  const int leftMargin = LOWORD(margins), rightMargin = HIWORD(margins);
  RECT client{};
  GetClientRect(Handle(), &client);
  TCanvas canvas;
  canvas.SetHandle(paint.DC);
  TFinally release([&canvas] { canvas.SetHandle(nullptr); });
  canvas.Font().Assign(Font());
  canvas.Brush().SetColor(Color());
  const int textWidth = text.empty() ? 0 : canvas.TextWidth(text);
  int x = leftMargin;
  if (RequestedAlignment() == TAlignment::taRightJustify)
    x += client.right - textWidth - rightMargin;
  else
    x += (client.right - leftMargin - rightMargin - textWidth) / 2;
  canvas.TextRect(client, x, 0, text);
}

void TcxCustomInnerTextEdit::WndProc(TMessage& Message) {
  if (FContainer && FContainer->InnerControlMenuHandler(Message)) return;
  switch (Message.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (FContainer && FContainer->DragMode() == TDragMode::dmAutomatic && !FContainer->IsDesigning()) {
        FContainer->BeginDrag(false);
        return;
      }
      break;
    case WM_KEYDOWN: WMKeyDown(Message); return;
    case WM_CHAR: WMChar(Message); return;
    case WM_IME_CHAR: WMImeChar(Message); return;
    case WM_IME_COMPOSITION:
      if (FContainer && !FContainer->DoEditing()) {
        Message.Result = 0;
        return;
      }
      break;
    case EM_REPLACESEL:
      if (FContainer && FContainer->Focused() && !FContainer->DoEditing()) {
        Message.Result = 0;
        return;
      }
      break;
    case WM_CLEAR: WMClear(Message); return;
    case WM_UNDO: {
      TcxObjectLinkScope link(this);
      TCustomEdit::WndProc(Message);
      if (link.Alive() && FContainer) FContainer->UndoPerformed();
      return;
    }
    case EM_SETSEL: {
      TcxObjectLinkScope link(this);
      TCustomEdit::WndProc(Message);
      // A selection the handler sets is applied without raising it again.
      if (!link.Alive() || !FOnSelChange || FSelChanging) return;
      TcxFlagScope changing(FSelChanging, true, &link);
      CallHandler(FOnSelChange, this);
      return;
    }
    case WM_GETDLGCODE: WMGetDlgCode(Message); return;
    case WM_ERASEBKGND: Message.Result = 1; return;
    case WM_NCPAINT: Message.Result = 0; return;
    case WM_PAINT:
      if (PaintsAlignmentItself()) {
        PaintUnfocused(Message);
        return;
      }
      break;
    case WM_MOUSEWHEEL:
      // The system gives the wheel to the focused edit: the editor may step its items first.
      if (FContainer &&
          FContainer->InnerControlMouseWheel(short(HIWORD(Message.WParam)), LOWORD(Message.WParam))) {
        Message.Result = 1;
        return;
      }
      break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      TCustomEdit::WndProc(Message);
      if (!FContainer || (ComponentState() & csDestroying) || (FContainer->ComponentState() & csDestroying)) return;
      const bool fromOuter =
          Message.Msg == WM_SETFOCUS && FContainer->HandleAllocated() && HWND(Message.WParam) == FContainer->Handle();
      if (!fromOuter) FContainer->InnerControlFocusChanged();
      return;
    }
    case WM_SETFONT:
    case WM_SIZE:
      TCustomEdit::WndProc(Message);
      AdjustMargins();
      return;
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE: {
      TCustomEdit::WndProc(Message);
      auto* control = Message.LParam ? reinterpret_cast<TControl*>(Message.LParam) : static_cast<TControl*>(this);
      if (Message.Msg == CM_MOUSEENTER)
        MouseEnter(control);
      else
        MouseLeave(control);
      return;
    }
    case CN_COMMAND: {
      const WORD code = HIWORD(Message.WParam);
      TcxObjectLinkScope link(this);
      TCustomEdit::WndProc(Message);
      if (!link.Alive() || !FContainer) return;
      if (code == EN_CHANGE) FContainer->TextChanged();
      if (code == EN_HSCROLL || code == EN_VSCROLL) FContainer->LayoutChanged();
      return;
    }
    default: break;
  }
  TCustomEdit::WndProc(Message);
}

void TcxCustomInnerTextEdit::DefaultHandler(TMessage& Message) {
  if (FContainer && FContainer->InnerControlDefaultHandler(Message)) return;
  TCustomEdit::DefaultHandler(Message);
}

void TcxCustomInnerTextEdit::MouseLeave(TControl*) {
  if (FContainer) FContainer->ShortRefreshContainer(false);
}

void TcxCustomInnerTextEdit::MouseDown(TMouseButton AButton, TShiftState AShift, int X, int Y) {
  TcxObjectLinkScope link(this);
  TCustomEdit::MouseDown(AButton, AShift, X, Y);
  if (link.Alive() && FContainer) FContainer->InnerControlMouseDown(AButton, AShift, X + Left(), Y + Top());
}

void TcxCustomInnerTextEdit::MouseMove(TShiftState AShift, int X, int Y) {
  TcxObjectLinkScope link(this);
  TCustomEdit::MouseMove(AShift, X, Y);
  if (link.Alive() && FContainer) FContainer->InnerControlMouseMove(AShift, X + Left(), Y + Top());
}

void TcxCustomInnerTextEdit::MouseUp(TMouseButton AButton, TShiftState AShift, int X, int Y) {
  TcxObjectLinkScope link(this);
  TCustomEdit::MouseUp(AButton, AShift, X, Y);
  if (link.Alive() && FContainer) FContainer->InnerControlMouseUp(AButton, AShift, X + Left(), Y + Top());
}

void TcxCustomInnerTextEdit::Click() {
  TcxObjectLinkScope link(this);
  TCustomEdit::Click();
  if (link.Alive() && FContainer) FContainer->InnerControlClick();
}

void TcxCustomInnerTextEdit::DblClick() {
  TcxObjectLinkScope link(this);
  TCustomEdit::DblClick();
  if (link.Alive() && FContainer) FContainer->InnerControlDblClick();
}

void TcxCustomInnerTextEdit::DragOver(TObject* ASource, int X, int Y, TDragState AState, bool& AAccept) {
  TCustomEdit::DragOver(ASource, X, Y, AState, AAccept);
  if (FContainer) FContainer->DragOver(ASource, X + Left(), Y + Top(), AState, AAccept);
}

void TcxCustomInnerTextEdit::DragDrop(TObject* ASource, int X, int Y) {
  TcxObjectLinkScope link(this);
  TCustomEdit::DragDrop(ASource, X, Y);
  if (link.Alive() && FContainer) FContainer->DragDrop(ASource, X + Left(), Y + Top());
}

// ---- TcxCustomTextEdit

TcxCustomEditClass TcxCustomTextEditProperties::ContainerClass() { return EditClassOf<TcxCustomTextEdit>(); }
TcxCustomEditClass TcxTextEditProperties::ContainerClass() { return EditClassOf<TcxTextEdit>(); }

TcxCustomTextEdit::~TcxCustomTextEdit() {
  FText = GetInnerEditText();
  // The inner edit's window outlives this part of the editor: what it hears
  // from now on (the focus leaving it) must not reach the editor.
  if (TcxCustomInnerTextEdit* inner = InnerTextEditControl()) inner->FContainer = nullptr;
  FDestroying = true;
  if (TcxFormatController* controller = GetFormatController()) controller->RemoveListener(this);
  FILookupData = nullptr;
  FLookupData.reset();
}

HRESULT STDMETHODCALLTYPE TcxCustomTextEdit::QueryInterface(REFIID AIID, void** AObject) {
  if (!AObject) return E_POINTER;
  if (IsEqualGUID(AIID, IID_IUnknown) || IsEqualGUID(AIID, IID_IcxFormatControllerListener)) {
    *AObject = static_cast<IcxFormatControllerListener*>(this);
    return S_OK;
  }
  *AObject = nullptr;
  return E_NOINTERFACE;
}

TWinControl* TcxCustomTextEdit::CreateInnerControl() { return new TcxCustomInnerTextEdit(this); }

IcxInnerTextEdit* TcxCustomTextEdit::InnerTextEdit() const {
  // The memo's native edit has an adapter of its own: reach either through the inner editor.
  return FDestroying ? nullptr : dynamic_cast<IcxInnerTextEdit*>(InnerEdit());
}

TCustomEdit* TcxCustomTextEdit::InnerEditControl() const {
  return FDestroying ? nullptr : dynamic_cast<TCustomEdit*>(InnerControl());
}

TcxCustomInnerTextEdit* TcxCustomTextEdit::InnerTextEditControl() const {
  return FDestroying ? nullptr : dynamic_cast<TcxCustomInnerTextEdit*>(InnerControl());
}

void TcxCustomTextEdit::InitializeEditor() {
  TcxCustomEdit::InitializeEditor();
  FBeepOnEnter = true;
  FFindSelection = false;
  if (TcxCustomInnerTextEdit* inner = InnerTextEditControl()) {
    inner->SetColor(clWindow);
    inner->FOnSelChange = [this](TObject* Sender) { SelChanged(Sender); };
  }
  SetBounds(Left(), Top(), 121, 21);
  if (TcxTextEditLookupDataClass lookupClass = ActiveProperties()->GetLookupDataClass()) {
    FLookupData.reset(lookupClass->Create(this));
    FILookupData = Supports<IcxTextEditLookupData>(FLookupData.get(), IID_IcxTextEditLookupData);
    if (FILookupData) FILookupData->SetOnSelectItem([this](TObject* Sender) { LookupDataSelectItem(Sender); });
  }
  if (TcxFormatController* controller = GetFormatController()) controller->AddListener(this);
}

void TcxCustomTextEdit::Loaded() {
  TcxCustomEdit::Loaded();
  ShortRefreshContainer(false);
}

void STDMETHODCALLTYPE TcxCustomTextEdit::FormatChanged() {
  ActiveProperties()->Changed();
  SynchronizeDisplayValue();
}

// ---- Text, selection and the clipboard

WideString TcxCustomTextEdit::GetInnerEditText() {
  TCustomEdit* inner = InnerEditControl();
  return inner ? inner->Text() : WideString();
}

WideString TcxCustomTextEdit::Text() { return FDestroying ? FText : GetInnerEditText(); }

void TcxCustomTextEdit::SetText(const WideString& AValue) { SetEditorText(AValue); }

void TcxCustomTextEdit::SetEditingText(const WideString& AValue) {
  if (!DoEditing()) return;
  SetText(AValue);
  SetModifiedAfterEnter(true);
}

bool TcxCustomTextEdit::SelectionHidden() {
  const TcxEditEditingStyle style = ActiveProperties()->GetEditingStyle();
  return style == esNoEdit || (style == esFixedList && !FFindSelection);
}

int TcxCustomTextEdit::SelStart() {
  IcxInnerTextEdit* inner = InnerTextEdit();
  return !inner || SelectionHidden() ? 0 : inner->GetSelStart();
}

void TcxCustomTextEdit::SetSelStart(int AValue) {
  IcxInnerTextEdit* inner = InnerTextEdit();
  if (inner && ActiveProperties()->GetEditingStyle() != esNoEdit) inner->SetSelStart(AValue);
}

int TcxCustomTextEdit::SelLength() {
  IcxInnerTextEdit* inner = InnerTextEdit();
  return !inner || SelectionHidden() ? 0 : inner->GetSelLength();
}

void TcxCustomTextEdit::SetSelLength(int AValue) {
  IcxInnerTextEdit* inner = InnerTextEdit();
  if (inner && ActiveProperties()->GetEditingStyle() != esNoEdit) inner->SetSelLength(AValue);
}

WideString TcxCustomTextEdit::SelText() {
  IcxInnerTextEdit* inner = InnerTextEdit();
  return !inner || SelectionHidden() ? WideString() : inner->GetSelText();
}

void TcxCustomTextEdit::SetSelection(int ASelStart, int ASelLength) {
  SetSelStart(ASelStart);
  SetSelLength(ASelLength);
}

WideString TcxCustomTextEdit::TextHint() {
  IcxInnerTextEdit* inner = InnerTextEdit();
  return inner ? inner->GetTextHint() : WideString();
}

void TcxCustomTextEdit::SetTextHint(const WideString& AValue) {
  if (IcxInnerTextEdit* inner = InnerTextEdit()) inner->SetTextHint(AValue);
}

void TcxCustomTextEdit::SetFindSelection(bool AValue) {
  if (!HandleAllocated() || FFindSelection == AValue || FDisableRefresh) return;
  FFindSelection = AValue;
  ShortRefreshContainer(false);
  UpdateDrawValue();
}

void TcxCustomTextEdit::ResetFindSelection() {
  if (ActiveProperties()->UseLookupData()) SetFindSelection(false);
}

int TcxCustomTextEdit::CursorPos() {
  TcxCustomInnerTextEdit* inner = InnerTextEditControl();
  if (!inner || !inner->HandleAllocated()) return 0;
  // The caret sits at an end of the selection (both ends alike without one).
  // Asked by their 16-bit pixel positions, characters past 32767 pixels would
  // be taken for ones on the other side: only the two ends are compared.
  const HWND window = inner->Handle();
  DWORD start = 0, end = 0;
  SendMessageW(window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  if (start == end) return int(start);
  POINT caret{};
  GetCaretPos(&caret);
  const auto xOf = [window](DWORD AIndex) { return short(LOWORD(SendMessageW(window, EM_POSFROMCHAR, AIndex, 0))); };
  return xOf(start) == caret.x ? int(start) : int(end);
}

bool TcxCustomTextEdit::CanChangeSelText(const WideString& ANewText, WideString& AResultText, int& ANewCursorPos) {
  TcxCustomTextEditProperties* properties = ActiveProperties();
  const TcxEditEditingStyle style = properties->GetEditingStyle();
  if (FKeyboardAction && style == esNoEdit) return false;
  if (style == esFixedList || style == esNoEdit) SelectAll();
  const WideString text = Text();
  IcxInnerTextEdit* inner = InnerTextEdit();
  const int selStart = std::clamp(inner ? inner->GetSelStart() : 0, 0, int(text.size()));
  const int selLength = std::clamp(inner ? inner->GetSelLength() : 0, 0, int(text.size()) - selStart);
  const WideString head = text.substr(0, std::size_t(selStart));
  const WideString tail = text.substr(std::size_t(selStart + selLength));
  const int maxLength = properties->MaxLength();
  if (FKeyboardAction && (style == esEdit || style == esNoEdit) && maxLength > 0) {
    WideString result = head + ANewText;
    // Cut by whole characters: a surrogate pair without room for both halves goes whole.
    ANewCursorPos = int(WholeCharCut(result, std::size_t(maxLength)));
    // The caret may not land before the selection: the text is too long already.
    if (ANewCursorPos < selStart) return false;
    result += tail;
    result.resize(WholeCharCut(result, std::size_t(maxLength)));
    AResultText = result;
  } else {
    AResultText = style == esFixedList ? ANewText : head + ANewText + tail;
    ANewCursorPos = selStart + int(ANewText.size());
  }
  Variant displayValue(AResultText);
  if (!properties->IsDisplayValueValid(displayValue, InternalFocused())) return false;
  if (FKeyboardAction && !DoEditing()) return false;
  AResultText = VarToStr(displayValue);
  return true;
}

void TcxCustomTextEdit::SetSelText(const WideString& AValue) {
  TValueScope keyboard(FKeyboardAction, Focused() || FIsChangeBySpellChecker);
  WideString result;
  int cursor = 0;
  if (!CanChangeSelText(AValue, result, cursor)) return;
  SetInternalDisplayValue(Variant(result));
  SetSelStart(cursor);
}

void TcxCustomTextEdit::CutToClipboard() {
  if (SelLength() == 0) return;
  if (Focused()) {
    TValueScope keyboard(FKeyboardAction, true);
    WideString result;
    int cursor = 0;
    if (CanChangeSelText(WideString(), result, cursor))
      if (IcxInnerTextEdit* inner = InnerTextEdit()) {
        TMessage cut{WM_CUT, 0, 0, 0};
        inner->CallDefWndProc(cut);
      }
    return;
  }
  if (IcxInnerTextEdit* inner = InnerTextEdit()) inner->CopyToClipboard();
  SetSelText(WideString());
}

void TcxCustomTextEdit::PasteFromClipboard() {
  if (!IsClipboardFormatAvailable(CF_TEXT) && !IsClipboardFormatAvailable(CF_UNICODETEXT)) return;
  if (!Focused()) {
    SetSelText(Clipboard().AsText());
    return;
  }
  TValueScope keyboard(FKeyboardAction, true);
  WideString result;
  int cursor = 0;
  if (!CanChangeSelText(Clipboard().AsText(), result, cursor)) return;
  if (IcxInnerTextEdit* inner = InnerTextEdit()) {
    TMessage paste{WM_PASTE, 0, 0, 0};
    inner->CallDefWndProc(paste);
  }
}

void TcxCustomTextEdit::CopyToClipboard() {
  const TcxEditEditingStyle style = ActiveProperties()->GetEditingStyle();
  if (style == esFixedList || style == esNoEdit) SelectAll();
  if (SelLength() == 0) return;
  if (IcxInnerTextEdit* inner = InnerTextEdit()) inner->CopyToClipboard();
}

void TcxCustomTextEdit::SelectAll() {
  if (IcxInnerTextEdit* inner = InnerTextEdit()) inner->SelectAll();
}

void TcxCustomTextEdit::ClearSelection() {
  if (SelLength() == 0) return;
  TcxObjectLinkScope link(this);  // OnEditing may free the editor
  TcxFlagScope keyboard(FKeyboardAction, Focused() || FIsChangeBySpellChecker, &link);
  const int selStart = SelStart();
  WideString text = Text();
  text.erase(std::size_t(std::min(selStart, int(text.size()))), std::size_t(SelLength()));
  if (SetTextWithValidation(text) && link.Alive()) SetSelStart(selStart);
}

void TcxCustomTextEdit::Undo() { Reset(); }
bool TcxCustomTextEdit::CanUndo() { return DataBinding()->Modified(); }

bool TcxCustomTextEdit::SetTextWithValidation(const WideString& AText) {
  Variant displayValue(AText);
  if (!ActiveProperties()->IsDisplayValueValid(displayValue, InternalFocused())) return false;
  if (FKeyboardAction && !DoEditing()) return false;
  SetInternalDisplayValue(displayValue);
  return true;
}

// ---- Values

void TcxCustomTextEdit::SetInnerEditValue(const Variant& AValue) {
  if (IcxInnerTextEdit* inner = InnerTextEdit()) inner->SetEditValue(AValue);
}

void TcxCustomTextEdit::SetInternalDisplayValue(const Variant& AValue) {
  DataBinding()->SetDisplayValue(AValue);
  if (FKeyboardAction) return;
  ResetFindSelection();
  SynchronizeEditValue();
  SetEditModified(false);
}

void TcxCustomTextEdit::SynchronizeEditValue() {
  TcxCustomTextEditProperties* properties = ActiveProperties();
  const bool compares = properties->CanCompareEditValue();
  const Variant oldValue = compares ? EditValue() : Variant();
  Variant newValue;
  PrepareEditValue(Variant(Text()), newValue, InternalFocused());
  const bool changed = compares && !VarEqualsEx(oldValue, newValue);
  StoreEditValue(newValue);
  if (FKeyboardAction)
    SetModifiedAfterEnter(true);
  else
    SetEditModified(false);
  if (!changed) return;
  TcxObjectLinkScope link(this);
  EditValueChanged();
  if (link.Alive() && !properties->InnerEditNotifiesChange()) DoChangeEvent();
}

void TcxCustomTextEdit::SynchronizeDisplayValue() {
  TcxCustomTextEditProperties* properties = ActiveProperties();
  Variant displayValue;
  Variant editValue = EditValue();
  try {
    // Text properties always validate their edit value.
    const bool focused = InternalFocused();
    Variant tested = editValue;
    const bool valid = properties->IsEditValueValid(tested, focused);
    if (valid)
      properties->PrepareDisplayValue(editValue, displayValue, focused);
    else if (Focused())
      displayValue = Variant(properties->GetInvalidDisplayValue());
    else
      displayValue = Variant(InvalidValueText(editValue));
  } catch (const EVariantError&) {
    displayValue = Variant(WideString());
  }
  PushModifiedState();
  {
    TValueScope synchronizing(FIsDisplayValueSynchronizing, true);
    // The draw value's layout raises the program's handlers (a button's action
    // asked for its hint): an error of theirs goes to the application's handler.
    TFinally after(
        [this] {
          PopModifiedState();
          ResetFindSelection();
          UpdateDrawValue();
        },
        this);
    DataBinding()->SetDisplayValue(displayValue);
  }
}

void TcxCustomTextEdit::InnerEditChanged(TObject* Sender) {
  LockChangeEvents(true);
  TFinally unlock([this] { LockChangeEvents(false); });
  if (FIsDisplayValueSynchronizing) PushModifiedState();
  TFinally pop([this, synchronizing = FIsDisplayValueSynchronizing] {
    if (synchronizing) PopModifiedState();
  });
  TcxCustomEdit::InnerEditChanged(Sender);
  if (!IsEditClass()) UpdateDrawValue();
  TcxCustomTextEditProperties* properties = ActiveProperties();
  if (!Focused() || !properties->UseThousandSeparators(FIsDisplayValueSynchronizing)) return;
  TCustomEdit* inner = InnerEditControl();
  if (!inner) return;
  // Regrouped, the caret stays after as many digits and signs as before.
  const WideString text = inner->Text();
  const WideString separator(1, FormatSettings().ThousandSeparator);
  const auto significant = [&](const WideString& AText, int AEnd) {
    int count = 0;
    for (int i = 0; i < AEnd && i < int(AText.size()); ++i)
      if (AText[std::size_t(i)] != separator[0]) ++count;
    return count;
  };
  const int before = significant(text, inner->SelStart());
  WideString plain;
  for (wchar_t c : text)
    if (c != separator[0]) plain += c;
  const WideString grouped = InsertThousandSeparators(plain);
  if (grouped == text) return;
  inner->SetText(grouped);
  int caret = 0;
  while (caret < int(grouped.size()) && significant(grouped, caret) < before) ++caret;
  inner->SetSelStart(caret);
}

void TcxCustomTextEdit::EditValueChanged() {
  TcxCustomEdit::EditValueChanged();
  TextChanged();
}

void TcxCustomTextEdit::TextChanged() {
  if (FILookupData && !FLookupDataTextChangedLocked) FILookupData->TextChanged();
}

void TcxCustomTextEdit::UpdateDrawValue() {
  std::unique_ptr<TcxCustomEditViewData> viewData = CreateEditViewData();
  auto& info = static_cast<TcxCustomTextEditViewInfo&>(ViewInfo());
  static_cast<TcxCustomTextEditViewData&>(*viewData).DisplayValueToDrawValue(Variant(Text()), info);
  viewData.reset();
  if (!HandleAllocated()) return;
  ShortRefreshContainer(false);
  PrepareSelectionBar(info);
  ::InvalidateRect(Handle(), nullptr, FALSE);
}

void TcxCustomTextEdit::PrepareSelectionBar(TcxCustomTextEditViewInfo& AViewInfo) {
  TcxCustomTextEditProperties* properties = ActiveProperties();
  const TcxEditEditingStyle style = properties->GetEditingStyle();
  if (style != esFixedList && style != esNoEdit) return;
  if (style == esNoEdit || !FFindSelection || !properties->FixedListSelection()) {
    AViewInfo.SelLength = 0;
    return;
  }
  if (AViewInfo.DrawSelectionBar) {
    AViewInfo.SelStart = 0;
    AViewInfo.SelLength = int(AViewInfo.Text.size()) - SelLength();
    AViewInfo.SelBackgroundColor = clHighlightText;
    AViewInfo.SelTextColor = clHighlight;
  } else {
    AViewInfo.SelStart = SelStart();
    AViewInfo.SelLength = SelLength();
    AViewInfo.SelBackgroundColor = clHighlight;
    AViewInfo.SelTextColor = clHighlightText;
  }
}

void TcxCustomTextEdit::PropertiesChanged(TObject* Sender) {
  TcxCustomTextEditProperties* properties = ActiveProperties();
  if (FILookupData) {
    FILookupData->PropertiesChanged();
    if (!FLookupDataTextChangedLocked) FILookupData->TextChanged();
  }
  IcxInnerTextEdit* inner = InnerTextEdit();
  if (inner && !IsEditClass()) UpdateDrawValue();
  if (inner) {
    SetImeMode(properties->ImeMode());
    SetImeName(properties->ImeName());
    inner->SetAlignment(properties->Alignment().Horz());
    inner->SetUseLeftAlignmentOnEditing(properties->UseLeftAlignmentOnEditing());
    inner->SetAutoSelect(properties->AutoSelect() && !IsInplace());
    inner->SetCharCase(properties->CharCase());
    inner->SetEchoMode(properties->EchoMode());
    inner->SetHideSelection(properties->HideSelection());
    inner->SetImeMode(properties->ImeMode());
    inner->SetImeName(properties->ImeName());
    inner->SetMaxLength(properties->MaxLength());
    inner->SetOEMConvert(properties->OEMConvert());
    inner->SetPasswordChar(properties->PasswordChar());
    ApplyEditorValueBounds();
    if (!IsPosting()) ValidateTextAfterPropertiesChange();
    UpdateDrawValue();
  }
  TcxCustomEdit::PropertiesChanged(Sender);
  if (TCustomEdit* control = InnerEditControl()) control->Invalidate();
}

void TcxCustomTextEdit::ValidateTextAfterPropertiesChange() {
  if (FDestroying || (ComponentState() & csDestroying) || !InnerTextEdit()) return;
  TcxCustomTextEditProperties* properties = ActiveProperties();
  const TcxEditEditingStyle style = properties->GetEditingStyle();
  if (style == esEdit || style == esNoEdit) {
    if (!ModifiedAfterEnter()) DataBinding()->UpdateDisplayValue();
    return;
  }
  if ((ModifiedAfterEnter() && !IsEditValidated()) || IsDataBound()) {
    Variant displayValue(Text());
    if (!properties->IsDisplayValueValid(displayValue, InternalFocused())) {
      PushModifiedState();
      TFinally pop([this] { PopModifiedState(); });
      DataBinding()->SetDisplayValue(Variant(properties->GetInvalidDisplayValue()));
    }
    if (!ModifiedAfterEnter()) SynchronizeEditValue();
  } else {
    SynchronizeDisplayValue();
  }
}

void TcxCustomTextEdit::ApplyEditorValueBounds() {
  TcxCustomTextEditProperties* properties = ActiveProperties();
  if (DataBinding()->CanModify() && properties->IsEditValueNumeric() && InnerTextEdit() &&
      properties->IsValueBoundsDefined())
    AdjustValueToBounds();
}

bool TcxCustomTextEdit::IsDataBound() {
  return !IsInplace() && !DataBinding()->IDefaultValuesProvider()->IsDataStorage();
}

bool TcxCustomTextEdit::CanEditText() {
  TcxCustomTextEditProperties* properties = ActiveProperties();
  return properties->EchoMode() == eemNormal && properties->CanModify();
}

bool TcxCustomTextEdit::CanPostAfterTextReplace() { return !IsInplace() && CanPostEditValue() && !Focused(); }

bool TcxCustomTextEdit::AllowsEditing() { return ActiveProperties()->GetEditingStyle() != esNoEdit; }

bool TcxCustomTextEdit::IsValidChar(wchar_t AChar) {
  return TcxCustomEdit::IsValidChar(AChar) || ActiveProperties()->ValidChars()[std::size_t(AChar & 0xFF)];
}

bool TcxCustomTextEdit::IsEditClass() {
  const TcxEditEditingStyle style = ActiveProperties()->GetEditingStyle();
  return style != esFixedList && style != esNoEdit && InnerTextEdit() && !(ComponentState() & csDestroying);
}

int TcxCustomTextEdit::GetTextBaseLine() { return static_cast<TcxCustomTextEditViewInfo&>(ViewInfo()).GetTextBaseLine(); }

TcxEditSizeProperties TcxCustomTextEdit::GetEditSizeProperties() {
  TcxEditSizeProperties result = TcxCustomEdit::GetEditSizeProperties();
  result.Height = -1;
  result.Width = -1;
  result.MaxLineCount = 1;
  return result;
}

// ---- Keys, focus and the inner edit's messages

bool TcxCustomTextEdit::CanKeyDownModifyEdit(WORD Key, TShiftState Shift) {
  if (TcxCustomEdit::CanKeyDownModifyEdit(Key, Shift) || Key == VK_DELETE) return true;
  if (!FILookupData || FILookupData->IsEmpty() || !CanNavigateLookupList(false)) return false;
  if (HasPopupWindow()) return false;
  if (Key == VK_PRIOR || Key == VK_NEXT) return true;
  return (Key == VK_UP || Key == VK_DOWN) && !(Shift & ssAlt);
}

bool TcxCustomTextEdit::CanKeyPressModifyEdit(wchar_t Key) {
  return Key == 8 || Key == 22 || Key == 24 || IsNonControlChar(Key);
}

void TcxCustomTextEdit::AfterFocusChange() {
  TcxCustomEdit::AfterFocusChange();
  if (TCustomEdit* inner = InnerEditControl()) inner->Invalidate();
}

void TcxCustomTextEdit::ActivateInnerEdit() {
  SetSelStart(0);
  TcxCustomEdit::ActivateInnerEdit();
}

void TcxCustomTextEdit::DoExit() {
  TcxObjectLinkScope link(this);
  TcxCustomEdit::DoExit();
  if (link.Alive()) SetFindSelection(false);
}

void TcxCustomTextEdit::KeyPress(wchar_t& Key) {
  if (Key == 27 && FIsKeyPressHandled && !HasPopupWindow()) FIsPopupWindowJustClosed = false;
  TcxCustomEdit::KeyPress(Key);
}

void TcxCustomTextEdit::InnerWindowProcHook(TMessage& Message) {
  if (Message.Msg == WM_SETFOCUS) {
    if (IcxInnerTextEdit* inner = InnerTextEdit())
      if (inner->GetAutoSelect()) inner->SelectAll();
  }
  TcxCustomEdit::InnerWindowProcHook(Message);
}

void TcxCustomTextEdit::UnsubclassInnerEdit() {
  TcxCustomEdit::UnsubclassInnerEdit();
  TCustomEdit* inner = InnerEditControl();
  if (!inner || !inner->HandleAllocated()) return;
  const bool autoSelect = inner->AutoSelect();
  inner->SetAutoSelect(false);
  TFinally restore([inner, autoSelect] { inner->SetAutoSelect(autoSelect); });
  SendMessageW(inner->Handle(), WM_SETFOCUS, 0, 0);
}

void TcxCustomTextEdit::ContainerStyleChanged(TObject* AStyle) {
  TCustomEdit* inner = InnerEditControl();
  // The system mask glyph follows the theme: the window is made anew.
  if (inner && !(ComponentState() & (csDestroying | csLoading)) && ActiveProperties()->EchoMode() == eemPassword &&
      ActiveProperties()->PasswordChar() == 0)
    inner->RecreateWnd();
  TcxCustomEdit::ContainerStyleChanged(AStyle);
}

bool TcxCustomTextEdit::DoInnerControlDefaultHandler(TMessage& Message) {
  if (InnerEditMessageHook(Message)) return true;
  return TcxCustomEdit::DoInnerControlDefaultHandler(Message);
}

bool TcxCustomTextEdit::InnerEditMessageHook(TMessage& Message) {
  switch (Message.Msg) {
    case WM_SIZE:
    case WM_SETFONT: LayoutChanged(); break;
    case WM_KEYUP:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: CheckSelectionChange(); break;
    default: break;
  }
  return false;
}

void TcxCustomTextEdit::LayoutChanged() {
  ++FLayoutChanges;
  if (IcxInnerTextEdit* inner = InnerTextEdit()) FLastFirstVisibleCharIndex = inner->GetFirstVisibleCharIndex();
}

void TcxCustomTextEdit::CheckSelectionChange() {
  TCustomEdit* control = InnerEditControl();
  if (!control || !control->HandleAllocated()) return;
  IcxInnerTextEdit* inner = InnerTextEdit();
  if (!inner) return;
  if (inner->GetFirstVisibleCharIndex() != FLastFirstVisibleCharIndex) {
    LayoutChanged();
    return;
  }
  const int selStart = inner->GetSelStart(), selLength = inner->GetSelLength();
  if (selStart == FLastSelPosition && selLength == FLastSelLength) return;
  FLastSelPosition = selStart;
  FLastSelLength = selLength;
  SelectionChanged();
}

void TcxCustomTextEdit::SyncInnerControlAppearance() {
  TCustomEdit* inner = InnerEditControl();
  const int height = inner ? GetInnerEditHeight() : 0;
  SyncInnerEditAppearance();
  // The native edit is as high as its font: a new font places it anew.
  if (inner && GetInnerEditHeight() != height) AdjustInnerEditPosition();
}

void TcxCustomTextEdit::SyncInnerEditAppearance() {
  TCustomEdit* inner = InnerEditControl();
  if (!inner) return;
  IcxInnerTextEdit* adapter = InnerTextEdit();
  if (!adapter) return;
  adapter->LockBounds(true);
  TFinally unlock([adapter] { adapter->LockBounds(false); });
  auto& info = static_cast<TcxCustomTextEditViewInfo&>(ViewInfo());
  inner->SetColor(info.BackgroundColor());
  TFont* font = Style()->GetVisibleFont();
  if (!font) return;
  TFont copy;
  copy.Assign(*font);
  copy.SetColor(info.TextColor);
  inner->Font().Assign(copy);
}

int TcxCustomTextEdit::GetInnerEditHeight() {
  TCustomEdit* inner = InnerEditControl();
  if (!inner) return 0;
  const HDC screen = GetDC(nullptr);
  TFinally release([screen] { ReleaseDC(nullptr, screen); });
  const HGDIOBJ old = SelectObject(screen, inner->Font().Handle());
  TEXTMETRICW metrics{};
  GetTextMetricsW(screen, &metrics);
  SelectObject(screen, old);
  return metrics.tmHeight;
}

void TcxCustomTextEdit::AdjustInnerEditPosition() {
  TCustomEdit* inner = InnerEditControl();
  if (!inner || FInnerEditPositionAdjusting) return;
  TValueScope adjusting(FInnerEditPositionAdjusting, true);
  const int height = GetInnerEditHeight();
  RECT client = ViewInfo().ClientRect;
  const RECT& offsets = ContentParams.Offsets;
  const int clientHeight = client.bottom - client.top;
  int top = client.top + offsets.top;
  switch (ActiveProperties()->Alignment().Vert()) {
    case taTopJustify: break;
    case taBottomJustify: top = client.bottom - height - offsets.bottom; break;
    default: top = client.top + offsets.top + (clientHeight - height - offsets.top - offsets.bottom) / 2; break;
  }
  top = std::max(top, int(client.top + offsets.top));
  const RECT bounds{client.left + offsets.left, top,
                    client.left + offsets.left + (client.right - client.left) + 1 - offsets.left - offsets.right,
                    top + height};
  const RECT now = inner->BoundsRect();
  if (!EqualRect(&now, &bounds))
    inner->SetBounds(bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top);
  if (IsInplace()) {
    ++client.top;
    --client.bottom;
  }
  AlignControls(inner, client);
}

void TcxCustomTextEdit::GetChildControlVisiblePart(const RECT& AVisibleBounds, TWinControl* AChild,
                                                   TcxContainerInnerControlBounds& APart) {
  if (IsEditClass()) {
    TcxCustomEdit::GetChildControlVisiblePart(AVisibleBounds, AChild, APart);
    return;
  }
  // The view info paints the text: the native edit is clipped away.
  APart.IsEmpty = false;
  APart.Rect = RECT{};
}

void TcxCustomTextEdit::InitViewData(TcxCustomEditViewData& AViewData) {
  TcxCustomEdit::InitViewData(AViewData);
  auto& data = static_cast<TcxCustomTextEditViewData&>(AViewData);
  data.SelStart = SelStart();
  data.SelLength = SelLength();
}

void TcxCustomTextEdit::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_SETTEXT: WMSetText(Message); return;
    case WM_GETTEXT: WMGetText(Message); return;
    case WM_GETTEXTLENGTH: WMGetTextLength(Message); return;
    case WM_CLEAR: WMClear(Message); return;
    case WM_SETFOCUS: WMSetFocus(Message); return;
    default: break;
  }
  TcxCustomEdit::WndProc(Message);
}

void TcxCustomTextEdit::DefaultHandler(TMessage& Message) {
  if (Message.Msg == WM_CONTEXTMENU) return;
  TcxCustomEdit::DefaultHandler(Message);
}

void TcxCustomTextEdit::WMSetText(TMessage& Message) {
  if (FInternalTextSetting) {
    TcxCustomEdit::WndProc(Message);
    return;
  }
  Message.Result = 0;
  TValueScope setting(FInternalTextSetting, true);
  const auto* text = reinterpret_cast<const wchar_t*>(Message.LParam);
  if (SetEditorText(text ? WideString(text) : WideString())) Message.Result = 1;
}

WideString TcxCustomTextEdit::ReportedText() {
  if (FDestroying || !InternalProperties()) return FText;
  return GetEditorText();
}

void TcxCustomTextEdit::WMGetText(TMessage& Message) {
  Message.Result = 0;
  const auto size = int(Message.WParam);
  auto* buffer = reinterpret_cast<wchar_t*>(Message.LParam);
  if (size < 1 || !buffer) return;
  const WideString text = ReportedText();
  const int length = std::min(int(text.size()), size - 1);
  std::copy_n(text.data(), length, buffer);
  buffer[length] = 0;
  Message.Result = length;
}

void TcxCustomTextEdit::WMGetTextLength(TMessage& Message) { Message.Result = LRESULT(ReportedText().size()); }

void TcxCustomTextEdit::WMClear(TMessage& Message) {
  Message.Result = 0;
  TValueScope keyboard(FKeyboardAction, true);
  if (!ActiveProperties()->ReadOnly() && DataBinding()->CanModify()) ClearSelection();
}

void TcxCustomTextEdit::WMSetFocus(TMessage& Message) {
  TCustomEdit* inner = InnerEditControl();
  if (inner && !IsInplace() && !(ComponentState() & csDestroying)) inner->HandleNeeded();
  TcxCustomEdit::WndProc(Message);
}

// ---- TcxFilterTextEditHelper

void TcxFilterTextEditHelper::InitializeProperties(TcxCustomEditProperties& AProperties,
                                                   TcxCustomEditProperties& AEditProperties, bool AHasButtons) const {
  // Told once, with the text settings in place too.
  WithinUpdate(AProperties, [&] {
    TcxCustomFilterEditHelper::InitializeProperties(AProperties, AEditProperties, AHasButtons);
    auto& properties = static_cast<TcxCustomTextEditProperties&>(AProperties);
    properties.SetAutoSelect(true);
    properties.SetHideSelection(true);
    properties.SetViewStyle(vsNormal);
  });
}

void TcxFilterTextEditHelper::SetFilterValue(TcxCustomEdit& AEdit, TcxCustomEditProperties&,
                                             const Variant& AValue) const {
  AEdit.SetEditValue(AValue);
}

// ---- Lookup items of the text editor

namespace {

// A lookup key's item index (-1 for none or a key that is no number).
int LookupKeyIndex(const Variant& AKey) {
  if (VarIsNull(AKey) || VarIsEmpty(AKey) || !VarIsNumeric(AKey)) return -1;
  return int(VarAsType(AKey, varInteger).Ptr()->lVal);
}

}  // namespace

TcxTextEditLookupDataClass TcxCustomTextEditProperties::GetLookupDataClass() {
  return TcxCustomTextEditLookupData::ClassRef();
}

int TcxCustomTextEdit::GetItemIndex() { return FILookupData ? LookupKeyToItemIndex(FILookupData->GetCurrentKey()) : -1; }

TObject* TcxCustomTextEdit::GetItemObject() {
  const int index = GetItemIndex();
  TStringList& items = ActiveProperties()->LookupItems();
  return index < 0 || index >= items.Count() ? nullptr : items.Objects(index);
}

int TcxCustomTextEdit::LookupKeyToItemIndex(const Variant& AKey) { return LookupKeyIndex(AKey); }

Variant TcxCustomTextEdit::LookupKeyToEditValue(const Variant& AKey) {
  Variant result;
  PrepareEditValue(Variant(FILookupData ? FILookupData->GetDisplayText(AKey) : WideString()), result, false);
  return result;
}

void TcxCustomTextEdit::SetItemIndex(int AIndex) {
  if (!FILookupData) return;
  const int oldIndex = GetItemIndex();
  TcxObjectLinkScope link(this);
  {
    LockClick(true);
    struct TUnlock {
      TcxCustomTextEdit* Edit;
      TcxObjectLinkScope& Link;
      ~TUnlock() {
        if (Link.Alive()) Edit->LockClick(false);
      }
    } unlock{this, link};
    FILookupData->SetCurrentKey(ItemIndexToLookupKey(AIndex));
    if (!link.Alive()) return;
    const Variant value = LookupKeyToEditValue(FILookupData->GetCurrentKey());
    if (!VarSameValue(value, EditValue())) {
      TValueScope locked(FLookupDataTextChangedLocked, true);
      SetEditValue(value);
    }
  }
  if (!link.Alive() || GetItemIndex() == oldIndex) return;
  SetEditModified(false);
  Click();
}

void TcxCustomTextEdit::DoNewLookupDisplayText(const WideString& AText) {
  TcxObjectLinkScope link(this);
  if (Properties().OnNewLookupDisplayText) CallHandler(Properties().OnNewLookupDisplayText, this, AText);
  if (!link.Alive()) return;  // the handler freed the editor
  if (RepositoryItem() && ActiveProperties()->OnNewLookupDisplayText)
    CallHandler(ActiveProperties()->OnNewLookupDisplayText, this, AText);
}

void TcxCustomTextEdit::LookupDataSelectItem(TObject*) {
  if (!FILookupData) return;
  const Variant value = LookupKeyToEditValue(FILookupData->GetCurrentKey());
  const bool differs = !VarSameValue(value, EditValue());
  if (differs && !DoEditing()) return;
  TcxObjectLinkScope link(this);
  {
    PushModifiedState();
    struct TPop {
      TcxCustomTextEdit* Edit;
      TcxObjectLinkScope& Link;
      ~TPop() {
        if (Link.Alive()) Edit->PopModifiedState();
      }
    } pop{this, link};
    TValueScope locked(FLookupDataTextChangedLocked, true);
    SetInternalEditValue(value);
  }
  if (!link.Alive()) return;
  if (differs) SetModifiedAfterEnter(true);
  SelectAll();
  ShortRefreshContainer(false);
}

bool TcxCustomTextEdit::FindAndComplete(WideString& AText) {
  if (!FILookupData) return false;
  WideString text = AText;
  const wchar_t imeChar = InnerTextEdit() ? InnerTextEdit()->GetImeLastChar() : 0;
  if (imeChar) text += imeChar;
  WideString tail;
  const bool found = FILookupData->Locate(text, tail, false);
  if (found) {
    AText = text;
    if (imeChar && !AText.empty()) {
      tail.insert(tail.begin(), AText.back());
      AText.pop_back();
    }
  }
  FFindSelection = found;
  if (AText.empty()) {
    if (ActiveProperties()->GetEditingStyle() != esFixedList) SetInternalDisplayValue(Variant(WideString()));
    FFindSelection = false;
  }
  if (found) {
    DataBinding()->SetDisplayValue(Variant(AText + tail));
    SetSelStart(int(AText.size()));
    SetSelLength(int(tail.size()));
  }
  UpdateDrawValue();
  return found;
}

bool TcxCustomTextEdit::CanCompleteNow() {
  const TcxEditEditingStyle style = ActiveProperties()->GetEditingStyle();
  if (style == esEditList || style == esFixedList) return true;
  if (SelLength() > 0 || FFindSelection) return true;
  return SelStart() == int(Text().size());
}

void TcxCustomTextEdit::DoEditKeyPress(wchar_t& Key) {
  TcxCustomInnerTextEdit* inner = InnerTextEditControl();
  if (inner) inner->FInternalUpdating = true;
  TcxObjectLinkScope link(this);
  TcxCustomEdit::DoEditKeyPress(Key);
  if (!link.Alive() || Key == 0) return;
  TcxCustomTextEditProperties* properties = ActiveProperties();
  const TcxEditEditingStyle style = properties->GetEditingStyle();
  FLookupDataTextChangedLocked = false;
  TValueScope keyboard(FKeyboardAction, true);
  if (style == esFixedList && Key == 8 && !properties->FixedListSelection()) {
    Key = 0;
    FFindSelection = false;
    return;
  }
  const Variant prevKey = FILookupData ? FILookupData->GetCurrentKey() : Variant();
  bool found = false;
  LockClick(true);
  {
    struct TUnlock {
      TcxCustomTextEdit* Edit;
      TcxObjectLinkScope& Link;
      ~TUnlock() {
        if (Link.Alive()) Edit->LockClick(false);
      }
    } unlock{this, link};
    const bool lookup = properties->UseLookupData() && FILookupData;
    if (lookup && Key == 8 && properties->CanIncrementalSearch()) {
      if (style == esEditList && !Text().empty() && !FFindSelection) {
        SetSelLength(int(Text().size()) - SelStart());
        FFindSelection = true;
      }
      if (FFindSelection) {
        WideString text = Text().substr(0, std::size_t(SelStart()));
        // One character back: a surrogate pair goes whole.
        if (text.size() >= 2 && IS_LOW_SURROGATE(text.back()) && IS_HIGH_SURROGATE(text[text.size() - 2]))
          text.pop_back();
        if (!text.empty()) text.pop_back();
        TValueScope locked(FLookupDataTextChangedLocked, true);
        found = FindAndComplete(text);
        if (!link.Alive()) return;
      }
      if (style == esFixedList) Key = 0;
    } else if (lookup && IsNonControlChar(Key)) {
      // Before the search below: a failed one clears it.
      const bool wasFindSelection = FFindSelection;
      if (properties->CanIncrementalSearch() && CanCompleteNow()) {
        TValueScope locked(FLookupDataTextChangedLocked, true);
        const WideString text = Text();
        const int selStart = SelStart();
        WideString candidate;
        if (SelLength() > 0) {
          candidate = text.substr(0, std::size_t(selStart)) + Key;
        } else if (style != esFixedList) {
          candidate = text;
          candidate.insert(std::min(std::size_t(selStart), candidate.size()), 1, Key);
        } else if (FFindSelection) {
          candidate = text + Key;
          found = FindAndComplete(candidate);
          if (!found && link.Alive()) candidate = WideString(1, Key);
        } else {
          candidate = WideString(1, Key);
        }
        if (!found && link.Alive()) {
          WideString again = candidate;
          found = FindAndComplete(again);
        }
        if (!found && link.Alive() && style == esFixedList && !properties->FixedListSelection()) {
          WideString single(1, Key);
          found = FindAndComplete(single);
        }
        if (!link.Alive()) return;
      }
      if (!found && (style == esEditList || style == esFixedList)) {
        Key = 0;
        if (style == esEditList && !Text().empty()) FFindSelection = true;
        if (style == esFixedList && properties->FixedListSelection() && wasFindSelection) FFindSelection = true;
      }
    }
  }
  if (!link.Alive()) return;
  if (properties->UseLookupData() && FILookupData && !VarSameValue(prevKey, FILookupData->GetCurrentKey())) {
    SetModifiedAfterEnter(true);
    Click();
    if (!link.Alive()) return;
  }
  if (found) Key = 0;
  if (Key != 0 && (inner = InnerTextEditControl()) != nullptr) inner->FInternalUpdating = false;
}

void TcxCustomTextEdit::StepLookupItems(TcxEditLookupDataGoDirection ADirection) {
  TcxObjectLinkScope link(this);
  const Variant prevKey = FILookupData->GetCurrentKey();
  {
    LockChangeEvents(true);
    LockClick(true);
    struct TUnlock {
      TcxCustomTextEdit* Edit;
      TcxObjectLinkScope& Link;
      ~TUnlock() {
        if (!Link.Alive()) return;
        Edit->FLookupItemsScrolling = false;
        Edit->LockClick(false);
        Edit->LockChangeEvents(false);
      }
    } unlock{this, link};
    FLookupItemsScrolling = true;
    FILookupData->Go(ADirection, false);
  }
  if (!link.Alive() || VarSameValue(prevKey, FILookupData->GetCurrentKey())) return;
  SetModifiedAfterEnter(true);
  Click();
  if (!link.Alive()) return;
  if (ActiveProperties()->ImmediatePost() && CanPostEditValue() && ValidateEdit(true)) InternalPostEditValue(false);
}

void TcxCustomTextEdit::DoEditKeyDown(WORD& Key, TShiftState Shift) {
  TcxCustomTextEditProperties* properties = ActiveProperties();
  const TcxEditEditingStyle style = properties->GetEditingStyle();
  auto afterKeyDown = [&] {
    if (OnAfterKeyDown) CallHandler(OnAfterKeyDown, this, Key, Shift);
  };
  if (style == esFixedList && (Key == VK_LEFT || Key == VK_RIGHT || Key == VK_DELETE)) {
    const TShortCut shortCut = ShortCut(Key, Shift);
    if (shortCut != properties->ClearKey() && shortCut != properties->ClickKey()) {
      FFindSelection = false;
      afterKeyDown();
      Key = 0;
      return;
    }
  }
  if (TcxCustomInnerTextEdit* inner = InnerTextEditControl()) inner->FInternalUpdating = true;
  const bool findSelection = FFindSelection;
  TcxObjectLinkScope link(this);
  TcxCustomEdit::DoEditKeyDown(Key, Shift);
  if (!link.Alive()) return;
  if (Key == VK_RETURN && NeedSelectItemOnEnter(findSelection) && FILookupData) {
    FILookupData->SelectItem();
    if (!link.Alive()) return;
    SelectAll();
  }
  if (Key != 0) {
    switch (Key) {
      case VK_LEFT:
      case VK_RIGHT: FFindSelection = false; break;
      case VK_DELETE:
        if (style == esEditList) {
          afterKeyDown();
          Key = 0;
        } else {
          FFindSelection = false;
        }
        break;
      case VK_PRIOR:
      case VK_NEXT:
      case VK_END:
      case VK_HOME:
      case VK_UP:
      case VK_DOWN: {
        const bool homeEnd = Key == VK_HOME || Key == VK_END;
        if (homeEnd && style != esFixedList) break;
        if (properties->UseLookupData() && FILookupData && CanNavigateLookupList(false) && !FILookupData->IsEmpty()) {
          TcxEditLookupDataGoDirection direction = egdNext;
          const bool ctrl = (Shift & ssCtrl) != 0;
          if ((Key == VK_PRIOR && ctrl) || Key == VK_HOME) direction = egdBegin;
          else if ((Key == VK_NEXT && ctrl) || Key == VK_END) direction = egdEnd;
          else if (Key == VK_PRIOR) direction = egdPageUp;
          else if (Key == VK_NEXT) direction = egdPageDown;
          else if (Key == VK_UP) direction = egdPrev;
          StepLookupItems(direction);
          if (!link.Alive()) return;
          Key = 0;
        } else if (!homeEnd && InnerTextEdit() && !InnerTextEdit()->GetMultiLine()) {
          afterKeyDown();
          Key = 0;
        }
        break;
      }
      default: break;
    }
  }
  if (Key == VK_END && SelLength() == 0 && style != esFixedList) FFindSelection = false;
  if (Key != 0)
    if (TcxCustomInnerTextEdit* inner = InnerTextEditControl()) inner->FInternalUpdating = false;
}

bool TcxCustomTextEdit::HandleMouseWheel(int ADelta) {
  if (TcxCustomEdit::HandleMouseWheel(ADelta)) return true;
  if (!CanNavigateLookupList(true) || HasPopupWindow() || !ActiveProperties()->UseLookupData() || !FILookupData ||
      FILookupData->IsEmpty() || !WheelAllowed(WheelKeyState()) || !DoEditing())
    return false;
  StepLookupItems(ADelta > 0 ? egdPrev : egdNext);
  return true;
}

void TcxCustomTextEdit::DoValidateDisplayValue(Variant& ADisplayValue, TCaption& AErrorText, bool& AError) {
  TcxCustomTextEditProperties* properties = ActiveProperties();
  if (properties->CanValidate() && properties->GetEditingStyle() == esEdit && properties->UseLookupData() &&
      FILookupData && FFindSelection) {
    const WideString item = FILookupData->GetDisplayText(FILookupData->GetCurrentKey());
    if (SameTextIgnoringCase(VarToStr(ADisplayValue), item)) ADisplayValue = Variant(item);
  }
  TcxCustomEdit::DoValidateDisplayValue(ADisplayValue, AErrorText, AError);
}

void TcxCustomTextEdit::AssignDisplayValue(const Variant& ADisplayValue) {
  if (ActiveProperties()->GetEditingStyle() == esEdit && ActiveProperties()->UseLookupData() && FILookupData) {
    const WideString text = VarToStr(ADisplayValue);
    TcxObjectLinkScope link(this);
    if (!FILookupData->Find(text)) DoNewLookupDisplayText(text);
    if (!link.Alive()) return;
  }
  TcxCustomEdit::AssignDisplayValue(ADisplayValue);
}

// ---- The lookup data

TcxCustomTextEditLookupData::TcxCustomTextEditLookupData(TPersistent* AOwner) : TcxInterfacedPersistent(AOwner) {}

TcxCustomTextEditLookupData::~TcxCustomTextEditLookupData() = default;

TcxTextEditLookupDataClass TcxCustomTextEditLookupData::ClassRef() {
  static const TcxTextEditLookupDataClassRef ref{
      &StaticClassInfo(), [](TPersistent* AOwner) -> TcxInterfacedPersistent* {
        return new TcxCustomTextEditLookupData(AOwner);
      }};
  return &ref;
}

bool TcxCustomTextEditLookupData::GetInterface(const GUID& iid, void** obj) {
  if (IsEqualGUID(iid, IID_IcxTextEditLookupData)) {
    *obj = static_cast<IcxTextEditLookupData*>(this);
    return true;
  }
  return TcxInterfacedPersistent::GetInterface(iid, obj);
}

TcxCustomTextEdit* TcxCustomTextEditLookupData::Edit() const { return dynamic_cast<TcxCustomTextEdit*>(Owner()); }

WideString TcxCustomTextEditLookupData::GetItem(int AIndex) {
  TcxCustomTextEdit* edit = Edit();
  return edit ? edit->ActiveProperties()->LookupItems().Get(AIndex) : WideString();
}

int TcxCustomTextEditLookupData::GetItemCount() {
  TcxCustomTextEdit* edit = Edit();
  return edit ? edit->ActiveProperties()->LookupItems().Count() : 0;
}

void TcxCustomTextEditLookupData::CloseUp() {
  if (TcxCustomTextEdit* edit = Edit(); edit && !edit->IsEditModeSetting()) SetListMarkedItem(FCurrentKey);
}

bool TcxCustomTextEditLookupData::Find(const WideString& AText) {
  const int count = GetItemCount();
  for (int i = 0; i < count; ++i)
    if (SameTextIgnoringCase(GetItem(i), AText)) return true;
  return false;
}

TControl* TcxCustomTextEditLookupData::GetActiveControl() { return FList; }

WideString TcxCustomTextEditLookupData::GetDisplayText(const Variant& AKey) {
  const int index = LookupKeyIndex(AKey);
  return index >= 0 && index < GetItemCount() ? GetItem(index) : WideString();
}

int TcxCustomTextEditLookupData::GetListItemIndex() { return FList ? FList->ItemIndex() : -1; }

void TcxCustomTextEditLookupData::SetListItemIndex(int AIndex) {
  if (FList) FList->SetItemIndex(AIndex);
}

void TcxCustomTextEditLookupData::ListSelectItem(TObject*) {
  if (FList) FItemIndex = FList->ItemIndex();
}

void TcxCustomTextEditLookupData::SyncListItemCount() {
  if (FList) FList->SetItemCount(GetItemCount());
}

bool TcxCustomTextEditLookupData::IsMouseOverList(POINT P) {
  // The screen point against the list's window, its bars and border included.
  if (!FList || !FList->HandleAllocated()) return false;
  RECT window{};
  return GetWindowRect(FList->Handle(), &window) && ::PtInRect(&window, P);
}

void TcxCustomTextEditLookupData::PositionVisualArea(const RECT& AClientRect) {
  if (!FList) return;
  FList->SetBounds(AClientRect.left, AClientRect.top, AClientRect.right - AClientRect.left,
                   AClientRect.bottom - AClientRect.top);
  if (FList->HandleAllocated()) {
    const auto width = int(SendMessageW(FList->Handle(), LB_GETHORIZONTALEXTENT, 0, 0));
    FList->SetScrollWidth(width);
  }
}

void TcxCustomTextEditLookupData::Initialize(TWinControl* AVisualControlsParent) {
  TcxCustomEditListBoxClass listClass = GetListClass();
  if (!listClass) return;
  TcxCustomTextEdit* edit = Edit();
  if (!FList) {
    FList = listClass(AVisualControlsParent);
    FList->SetEdit(edit);
  }
  if (edit) {
    FList->SetColor(edit->Style()->Color());
    FList->Font().Assign(*edit->Style()->GetVisibleFont());
  }
  FList->SetParent(AVisualControlsParent);
  FList->OnSelectItem = [this](TObject* Sender) { ListSelectItem(Sender); };
  SyncListItemCount();
  FList->SetItemIndex(FItemIndex);
  FList->SetExternalScrollBarsParameters();
  TextChanged();
}

bool TcxCustomTextEditLookupData::InternalLocate(WideString& AText, WideString& ATail, bool AIsMRUExact, bool ANext) {
  ATail.clear();
  TcxCustomTextEdit* edit = Edit();
  if (!edit) return false;
  TcxCustomTextEditProperties* properties = edit->ActiveProperties();
  const TcxEditEditingStyle style = properties->GetEditingStyle();
  const int count = GetItemCount();
  auto reset = [&] {
    const bool doReset = style == esEditList ? (ANext || AText.empty()) : style == esFixedList ? ANext : true;
    if (doReset) InternalSetCurrentKey(-1);
    return false;
  };
  if (count == 0) return reset();
  if (AIsMRUExact && properties->MRUMode()) {
    for (int i = 0; i < count; ++i)
      if (SameTextIgnoringCase(GetItem(i), AText)) {
        InternalSetCurrentKey(i);
        return true;
      }
    InternalSetCurrentKey(-1);
    return false;
  }
  const std::size_t length = AText.size();
  if (length == 0) return reset();
  for (int i = ANext ? FItemIndex + 1 : 0; i < count; ++i) {
    const WideString item = GetItem(i);
    if (item.size() < length || !SameTextIgnoringCase(item.substr(0, length), AText)) continue;
    if (style != esEdit) AText = item.substr(0, length);
    ATail = item.substr(length);
    InternalSetCurrentKey(i);
    return true;
  }
  return reset();
}

void TcxCustomTextEditLookupData::InternalSetCurrentKey(int AIndex) {
  if (AIndex < -1 || AIndex >= GetItemCount()) return;
  FCurrentKey = AIndex;
  SetListMarkedItem(AIndex);
}

void TcxCustomTextEditLookupData::SetListMarkedItem(int AIndex) {
  if (AIndex < -1 || AIndex >= GetItemCount() || (AIndex != -1 && AIndex == FItemIndex)) return;
  if (FList && FList->Items().Count() > 0) {
    // Through the first item, so that the list scrolls back to its top.
    if (AIndex == -1) FList->SetItemIndex(0);
    FList->SetItemIndex(AIndex);
  }
  FItemIndex = AIndex;
}

void TcxCustomTextEditLookupData::FireSelectItem() {
  if (FOnSelectItem) CallHandler(FOnSelectItem, this);
}

void TcxCustomTextEditLookupData::SetCurrentKey(const Variant& AKey) {
  TcxCustomTextEdit* edit = Edit();
  if (!edit) return;
  const int oldKey = FCurrentKey;
  TValueScope locked(edit->FLookupDataTextChangedLocked, true);
  InternalSetCurrentKey(LookupKeyIndex(AKey));
  if (FCurrentKey != oldKey)
    FireSelectItem();
  else if (FCurrentKey >= 0 && FCurrentKey < GetItemCount() && edit->Text() != GetItem(FCurrentKey))
    FireSelectItem();
}

void TcxCustomTextEditLookupData::SelectItem() {
  TcxCustomTextEdit* edit = Edit();
  if (!edit || FItemIndex == -1) return;
  if (FCurrentKey != FItemIndex && !edit->DoEditing()) return;
  const int oldKey = FCurrentKey;
  SetCurrentKey(Variant(int32_t(FItemIndex)));
  if (FCurrentKey == oldKey) FireSelectItem();
}

void TcxCustomTextEditLookupData::Go(TcxEditLookupDataGoDirection ADirection, bool ACircular) {
  TcxCustomTextEdit* edit = Edit();
  const int count = GetItemCount();
  if (!edit || count == 0) return;
  const int reference = FItemIndex != -1 ? FItemIndex : FCurrentKey;
  const int rows = edit->ActiveProperties()->GetDropDownRowCount();
  int index = reference;
  switch (ADirection) {
    case egdBegin: index = 0; break;
    case egdEnd: index = count - 1; break;
    case egdNext:
      if (reference + 1 < count) index = reference + 1;
      else if (ACircular) index = 0;
      break;
    case egdPrev:
      if (reference - 1 >= 0) index = reference - 1;
      else if (ACircular) index = count - 1;
      break;
    case egdPageUp:
      if (reference == -1) {
        index = ACircular ? count - 1 : -1;
      } else {
        index = reference - rows + 1;
        if (index < 0) index = ACircular && reference == 0 ? count - 1 : 0;
      }
      break;
    case egdPageDown:
      index = reference == -1 ? rows - 1 : reference + rows - 1;
      if (index >= count - 1) index = ACircular && reference == count - 1 ? 0 : count - 1;
      break;
  }
  const bool listVisible = FList && FList->IsVisible();
  if (!listVisible || (edit->ActiveProperties()->ImmediateUpdateText() && edit->DoEditing()))
    SetCurrentKey(Variant(int32_t(index)));
  else
    SetListMarkedItem(index);
}

void TcxCustomTextEditLookupData::TextChanged() {
  TcxCustomTextEdit* edit = Edit();
  if (!edit || edit->IsEditModeSetting()) return;
  const WideString text = edit->Text();
  if (FItemIndex < GetItemCount() && SameTextIgnoringCase(GetDisplayText(Variant(int32_t(FItemIndex))), text)) return;
  WideString located = text;
  WideString tail;
  InternalLocate(located, tail, true, false);
}

// ---- The drop-down list of lookup items

TcxCustomEditListBox::TcxCustomEditListBox(TComponent* AOwner) : TcxCustomInnerListBox(AOwner) {}

void TcxCustomEditListBox::CreateParams(TCreateParams& AParams) {
  TcxCustomInnerListBox::CreateParams(AParams);
  AParams.Style &= ~DWORD(WS_BORDER);
  AParams.ExStyle &= ~DWORD(WS_EX_CLIENTEDGE);
}

void TcxCustomEditListBox::SetItemIndex(int AIndex) {
  // Only a change is told: a handler that marks the row it was told of
  // again does not start another round.
  const int old = ItemIndex();
  TcxCustomInnerListBox::SetItemIndex(AIndex);
  if (ItemIndex() != old) DoSelectItem();
}

bool TcxCustomEditListBox::NeedDrawFocusRect() {
  if (!FEdit) return false;
  const TcxEditEditingStyle style = FEdit->ActiveProperties()->GetEditingStyle();
  return style == esFixedList || style == esNoEdit;
}

int TcxCustomEditListBox::GetHeight(int ARowCount, int) { return ARowCount * GetItemHeight(-1); }

int TcxCustomEditListBox::GetItemHeight(int) { return GetFontTextHeight(Font()); }

int TcxCustomEditListBox::GetItemWidth(int AIndex) {
  const WideString text = GetItemText(AIndex);
  TWindowDC dc(nullptr);
  if (!dc) return 0;
  HGDIOBJ old = ::SelectObject(dc, Font().Handle());
  SIZE size{};
  ::GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
  ::SelectObject(dc, old);
  return size.cx;
}

bool TcxCustomEditListBox::IsVisible() { return HandleAllocated() && ::IsWindowVisible(Handle()); }

void TcxCustomEditListBox::SetScrollWidth(int AValue) {
  if (!HandleAllocated()) return;
  SendMessageW(Handle(), LB_SETHORIZONTALEXTENT, 0, 0);
  SendMessageW(Handle(), LB_SETHORIZONTALEXTENT, WPARAM(AValue), 0);
}

void TcxCustomEditListBox::SetItemCount(int ACount) {
  TStrings& items = Items();
  if (items.Count() == ACount) return;
  TUpdateScope<TStrings> update(items);
  while (items.Count() < ACount) items.Add(WideString());
  while (items.Count() > ACount) items.Delete(items.Count() - 1);
}

void TcxCustomEditListBox::DrawItem(int AIndex, const RECT& ARect, TOwnerDrawState AState) {
  if (DoDrawItem(AIndex, ARect, AState)) return;
  TCanvas& canvas = TListBox::Canvas();
  canvas.FillRect(ARect);
  if (AIndex < 0 || AIndex >= Items().Count()) return;
  // A right-to-left list (its window's extended style) reads and aligns its items from the right.
  const LONG_PTR exStyle = HandleAllocated() ? GetWindowLongPtrW(Handle(), GWL_EXSTYLE) : 0;
  UINT flags = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
  if (exStyle & WS_EX_RTLREADING) flags |= DT_RTLREADING;
  RECT r = ARect;
  if (exStyle & WS_EX_RIGHT) {
    r.right -= 2;
    flags |= DT_RIGHT;
  } else {
    r.left += 2;
  }
  const WideString text = GetItemText(AIndex);
  ::SetBkMode(canvas.Handle(), TRANSPARENT);
  ::DrawTextW(canvas.Handle(), text.c_str(), int(text.size()), &r, flags);
}

void TcxCustomEditListBox::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_MOUSEWHEEL:
      if (!Container() && HandleMouseWheel(short(HIWORD(Message.WParam)))) {
        Message.Result = 1;
        return;
      }
      break;
    case CM_SHOWINGCHANGED: {
      TcxObjectLinkScope link(this);
      TcxCustomInnerListBox::WndProc(Message);
      // Drawn as focused while the editor keeps the real focus.
      if (link.Alive() && HandleAllocated() && Showing()) {
        TMessage focus{WM_SETFOCUS, 0, 0, 0};
        DefaultHandler(focus);
      }
      return;
    }
    default: break;
  }
  TcxCustomInnerListBox::WndProc(Message);
}

bool TcxCustomEditListBox::HandleMouseWheel(int ADelta) {
  if (!HandleAllocated()) return false;
  const WPARAM code = ADelta > 0 ? SB_LINEUP : SB_LINEDOWN;
  LRESULT answer = 1;
  for (int i = cxControlSystemQueries().WheelScrollLines(); i > 0; --i)
    answer = SendMessageW(Handle(), WM_VSCROLL, code, 0);
  return answer == 0;
}

void TcxCustomEditListBox::MeasureItem(int, int& AHeight) { AHeight = GetItemHeight(-1); }

void TcxCustomEditListBox::MouseMove(TShiftState AShift, int X, int Y) {
  TcxCustomInnerListBox::MouseMove(AShift, X, Y);
  if (!FHotTrack || !HandleAllocated() || ::GetCapture() == Handle()) return;
  const int index = ItemAtPoint({X, Y});
  if (index >= 0 && index != ItemIndex()) SetItemIndex(index);
}

void TcxCustomEditListBox::Click() {
  TcxCustomInnerListBox::Click();
  DoSelectItem();
}

void TcxCustomEditListBox::DoSelectItem() {
  SetExternalScrollBarsParameters();
  if (OnSelectItem) CallHandler(OnSelectItem, this);
}

// ---- The unit

void cxTextEditUnitStart() {
  if (TcxRegisteredClasses* registered = RegisteredEditProperties())
    registered->Register(&TcxTextEditProperties::StaticClassInfo(),
                         cxGetResourceString(&scxSEditRepositoryTextItem));
  FilterEditsController()->Register(EditPropertiesClassOf<TcxTextEditProperties>(),
                                    FilterEditHelperClassOf<TcxFilterTextEditHelper>());
}

void cxTextEditUnitStop() {
  // The controller goes with its last pair.
  if (TcxFilterEditsController* controller = FindFilterEditsController())
    controller->Unregister(EditPropertiesClassOf<TcxTextEditProperties>(),
                           FilterEditHelperClassOf<TcxFilterTextEditHelper>());
}

}  // namespace tvk
