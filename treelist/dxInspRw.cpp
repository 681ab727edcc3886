/*
 * Gives an inspector's rows their kinds, from mask and check to blob and graphic, each pairing
 * settings with an in-place editor. AssignEditorProperties copies the settings to the editor,
 * WriteEditorValue loads the row's value into it, ReadEditorValue stores the result back, and
 * PrepareViewData fills the record from which a cell is painted without an editor. The settings
 * and paint steps call the base first and then look for their own class by dynamic_cast, so
 * another class gets the base's part alone. Start-up loads the texts that new check rows copy, so
 * it has to precede them.
 */
#include "dxInspRw.h"

#include "Application.h"

#include <cmath>

#include "ClassRegistry.h"
#include "Clipbrd.h"
#include "Convert.h"
#include "LocaleFormats.h"
#include "ResStrings.h"
#include "TreeListResources.h"
#include "dxExUtils.h"
#include "dxValueText.h"

namespace tvk {

namespace {

const TResStringRec kCheckTrueText(IDS_dxTreeListCheckTrue);
const TResStringRec kCheckFalseText(IDS_dxTreeListCheckFalse);
// What new check rows take for their checked and unchecked texts (loaded at start-up).
WideString gDefaultValueChecked, gDefaultValueUnchecked;
// Above 0 while the unit is started. Repeated starts skip the work, and a shutdown without a start
// does nothing.
int gRowsStartCount = 0;

// Holds a row's inspector's update lock while its settings are copied.
using TKindUpdate = TUpdateScope<TCustomdxInspector>;

// A number from a value's text; false for a text that is not one.
bool NumberOf(const Variant& value, double& number) {
  const WideString text = EditValueText(value);
  // An empty text counts as 0, so a row without a value opens its editor at 0 instead of being
  // treated like a text such as "abc", which gives false.
  if (text.empty()) {
    number = 0;
    return true;
  }
  return TryStrToFloat(text, number);
}

}  // namespace

// A row not yet placed in an inspector falls back on its owner, if that is one; with neither, the
// answer is false. The mask and button rows choose their editor class by it, so the answer must be
// right before the editor is made.
bool IsRowUnicodeMode(const TdxInspectorRow& row) {
  if (row.Inspector()) return row.Inspector()->EnableUnicodeSupport;
  auto* owner = dynamic_cast<TCustomdxInspector*>(row.Owner());
  return owner && owner->EnableUnicodeSupport;
}

// ---- mask

void TdxInspectorMaskRow::Assign(const TPersistent& source) {
  const auto* row = dynamic_cast<const TdxInspectorMaskRow*>(&source);
  if (!row) {
    TdxInspectorRow::Assign(source);
    return;
  }
  // A source of another kind has already gone to the base alone. For this kind the lock spans the
  // base's part and the row's own, so that the inspector takes the changes together; the other
  // rows that hold this lock do so for the same reason.
  TKindUpdate lock(Inspector());
  TdxInspectorRow::Assign(source);
  // Copied only if it was set on the source: a source that uses its default mask leaves this row's
  // mask as it is.
  if (row->FAssignedEditMask) SetEditMask(row->FEditMask);
  FIgnoreMaskBlank = row->FIgnoreMaskBlank;
}

void TdxInspectorMaskRow::RestoreDefaults() {
  TdxInspectorRow::RestoreDefaults();
  SetEditMask(DefaultEditMask());
  FIgnoreMaskBlank = false;
  // Comes last, because SetEditMask marks the mask as assigned when it changes it, and a default
  // must not count as assigned.
  FAssignedEditMask = false;
}

void TdxInspectorMaskRow::SetEditMask(const WideString& value) {
  // Setting the mask already in use does not mark it as assigned, so Assign will not carry it to
  // another row.
  if (value == FEditMask) return;
  FEditMask = value;
  FAssignedEditMask = true;
}

TdxInplaceEditClassType TdxInspectorMaskRow::GetEditorClass() const {
  return IsRowUnicodeMode(*this) ? EditorClassOf<TXPDXEdit>() : EditorClassOf<TdxInspectorMaskEdit>();
}

void TdxInspectorMaskRow::AssignEditorProperties(TdxInplaceEdit* editor) {
  TdxInspectorRow::AssignEditorProperties(editor);
  if (auto* mask = dynamic_cast<TdxInplaceMaskEdit*>(editor)) {
    mask->SetEditMask(EditMask());
    mask->SetIgnoreMaskBlank(FIgnoreMaskBlank);
  }
}

// Loads the row's text and reports what the editor then holds, not the text given. An editor that
// reshapes the text, as a mask can, thus reports its own form of it.
void TdxInspectorMaskRow::WriteEditorValue(TdxInplaceEdit* editor, Variant& value) {
  if (auto* unicode = dynamic_cast<TXPDXEdit*>(editor)) {
    unicode->SetUnicodeText(EditText());
    value = Variant(unicode->GetUnicodeText());
  } else if (auto* mask = dynamic_cast<TdxInplaceMaskEdit*>(editor)) {
    mask->SetText(EditText());
    value = Variant(mask->GetText());
  } else {
    TdxInspectorRow::WriteEditorValue(editor, value);
  }
}

void TdxInspectorMaskRow::ReadEditorValue(TdxInplaceEdit* editor, Variant& value) {
  // The class tests follow the same order as in WriteEditorValue, so the value is read from the
  // side of the editor it was written to.
  if (auto* unicode = dynamic_cast<TXPDXEdit*>(editor)) {
    StoreEditText(unicode->GetUnicodeText(), value);
  } else if (auto* mask = dynamic_cast<TdxInplaceMaskEdit*>(editor)) {
    StoreEditText(mask->GetText(), value);
  } else {
    TdxInspectorRow::ReadEditorValue(editor, value);
  }
}

// ---- check

TdxInspectorCheckRow::TdxInspectorCheckRow(TComponent* owner)
    : TdxInspectorRow(owner), FValueChecked(gDefaultValueChecked), FValueUnchecked(gDefaultValueUnchecked) {}

void TdxInspectorCheckRow::Assign(const TPersistent& source) {
  const auto* row = dynamic_cast<const TdxInspectorCheckRow*>(&source);
  if (!row) {
    TdxInspectorRow::Assign(source);
    return;
  }
  TKindUpdate lock(Inspector());
  TdxInspectorRow::Assign(source);
  // Whether graying is allowed matters to the editor alone and is a plain copy. The settings below
  // also decide how the cell is painted, so they go through setters that report a change.
  FAllowGrayed = row->FAllowGrayed;
  SetBorder3D(row->FBorder3D);
  if (row->FGlyph) SetGlyph(row->FGlyph.get());
  SetGlyphCount(row->FGlyphCount);
  SetShowNullFieldStyle(row->FShowNullFieldStyle);
  SetValueChecked(row->FValueChecked);
  SetValueGrayed(row->FValueGrayed);
  SetValueUnchecked(row->FValueUnchecked);
}

// Writes the fields directly, so none of them reports a change of its own. The two texts come from
// the values loaded at start-up, not from constants.
void TdxInspectorCheckRow::RestoreDefaults() {
  TdxInspectorRow::RestoreDefaults();
  FAllowGrayed = false;
  FBorder3D = false;
  FGlyph.reset();
  FGlyphCount = 6;
  FShowNullFieldStyle = nsUnchecked;
  FValueChecked = gDefaultValueChecked;
  FValueGrayed.clear();
  FValueUnchecked = gDefaultValueUnchecked;
}

// Compares without regard to case: with "True" as the checked text, "TRUE" is checked as well.
// Checked is tried first and wins if both texts are equal. A text that matches neither is grayed,
// and so is the empty text unless one of the two is empty.
TdxCheckBoxState TdxInspectorCheckRow::GetCheckBoxState(const WideString& text) const {
  if (SameTextIgnoringCase(text, FValueChecked)) return cbsChecked;
  if (SameTextIgnoringCase(text, FValueUnchecked)) return cbsUnchecked;
  return cbsGrayed;
}

// The way back from GetCheckBoxState. State and text turn into each other without loss as long as
// the three texts differ in more than case.
WideString TdxInspectorCheckRow::GetCheckBoxValue(TdxCheckBoxState state) const {
  switch (state) {
    case cbsUnchecked: return FValueUnchecked;
    case cbsChecked: return FValueChecked;
    default: return FValueGrayed;
  }
}

void TdxInspectorCheckRow::SetBorder3D(bool value) {
  if (value == FBorder3D) return;
  FBorder3D = value;
  Changed();
}

// Made at the first request, so the result is not null. Painting and setting up an editor both ask
// for it; from then on FGlyph is set even if the bitmap is empty, and a test of FGlyph does not
// prove that there is a picture.
TBitmap* TdxInspectorCheckRow::Glyph() {
  if (!FGlyph) FGlyph = std::make_unique<TBitmap>();
  return FGlyph.get();
}

// Null takes the row's glyph away. Any other bitmap is copied into the row's own, and the caller
// keeps what it passed.
void TdxInspectorCheckRow::SetGlyph(const TBitmap* value) {
  if (!value) {
    FGlyph.reset();
  } else {
    Glyph()->Assign(*value);
  }
  Changed();
}

void TdxInspectorCheckRow::SetGlyphCount(int value) {
  // Brought into range before the comparison, so a value that ends up at the present count is no
  // change. Without a glyph the count has no effect on the cell, and nothing is reported.
  value = ClampSize(value);
  if (value == FGlyphCount) return;
  FGlyphCount = value;
  if (FGlyph) Changed();
}

void TdxInspectorCheckRow::SetShowNullFieldStyle(TdxShowNullFieldStyle value) {
  if (value == FShowNullFieldStyle) return;
  FShowNullFieldStyle = value;
  Changed();
}

// Shared by the three texts. A new text can turn the row's present text into another state, for
// instance from grayed to checked, so the cell has to be told.
void TdxInspectorCheckRow::SetString(WideString& field, const WideString& value) {
  if (value == field) return;
  field = value;
  Changed();
}
void TdxInspectorCheckRow::SetValueChecked(const WideString& value) { SetString(FValueChecked, value); }
void TdxInspectorCheckRow::SetValueGrayed(const WideString& value) { SetString(FValueGrayed, value); }
void TdxInspectorCheckRow::SetValueUnchecked(const WideString& value) { SetString(FValueUnchecked, value); }

void TdxInspectorCheckRow::AssignEditorProperties(TdxInplaceEdit* editor) {
  TdxInspectorRow::AssignEditorProperties(editor);
  auto* check = dynamic_cast<TdxInplaceCheckEdit*>(editor);
  if (!check) return;
  check->SetAlignment(TAlignment::taLeftJustify);
  check->FAllowGrayed = FAllowGrayed;
  check->Style().SetButtonStyle(FBorder3D ? bts3D : btsSimple);
  check->SetGlyph(Glyph());
  check->SetGlyphCount(FGlyphCount);
  check->SetNullStyle(FShowNullFieldStyle);
}

void TdxInspectorCheckRow::WriteEditorValue(TdxInplaceEdit* editor, Variant& value) {
  if (auto* check = dynamic_cast<TdxInplaceCheckEdit*>(editor)) {
    // The editor's own value is its state: the row's text ("True", a grayed
    // text) given as the value would be read back as unchecked.
    const TdxCheckBoxState state = GetCheckBoxState(EditText());
    check->SetState(state);
    value = Variant(static_cast<std::int32_t>(state));
    return;
  }
  TdxInspectorRow::WriteEditorValue(editor, value);
}

void TdxInspectorCheckRow::ReadEditorValue(TdxInplaceEdit* editor, Variant& value) {
  // The state returns as one of the row's three texts. A row that held "TRUE" with "True" as its
  // checked text therefore gets "True" back. With any other editor the row's text is the value.
  if (auto* check = dynamic_cast<TdxInplaceCheckEdit*>(editor))
    StoreEditText(GetCheckBoxValue(check->State()), value);
  else
    value = Variant(EditText());
}

void TdxInspectorCheckRow::EditChange(TObject* sender) {
  // The change handlers may delete the row: its toggle is told only while it lives.
  const std::weak_ptr<const bool> alive = FAlive.Watch();
  TdxInspectorRow::EditChange(sender);
  if (alive.expired()) return;
  auto* check = dynamic_cast<TdxInplaceCheckEdit*>(sender);
  // Loading the row's value also changes the editor's state; the test for initializing keeps that
  // from being announced as a toggle by the user.
  if (!IsInitializingEditor() && check && OnToggleClick)
    CallHandler(OnToggleClick, this, GetCheckBoxValue(check->State()), check->State());
}

int TdxInspectorCheckRow::CalcMinHeight(TCanvas& canvas) {
  (void)canvas;
  int width = 0, height = 0;
  // A glyph that can be measured gives its own height as it is. Without one, or when the measuring
  // fails, the standard box counts, with 2 pixels added.
  if (FGlyph && TdxInplaceCheckEditClass::CalcCheckSize(FGlyph.get(), FGlyphCount, width, height)) return height;
  return StandardCheckHeight() + 2;
}

// The value is painted as a box, so it does not count as cut-off text. The question about the
// caption goes to the base.
bool TdxInspectorCheckRow::IsTextCut(bool forValue, const RECT& rect, WideString& text) {
  return !forValue && TdxInspectorRow::IsTextCut(forValue, rect, text);
}

void TdxInspectorCheckRow::PrepareViewData(TdxEditViewData& viewData, const TdxInspectorCellViewData& cell) {
  TdxInspectorRow::PrepareViewData(viewData, cell);
  auto* check = dynamic_cast<TdxCheckEditViewData*>(&viewData);
  if (!check) return;
  // The box is painted from the state number in Data, and the caption is emptied so that no text
  // is drawn beside it. The state comes from the text of the cell being painted.
  check->Caption.clear();
  check->Data = Variant(int(GetCheckBoxState(cell.Cell_Text)));
  check->Alignment = TAlignment::taLeftJustify;
  check->ButtonStyle = FBorder3D ? bts3D : btsSimple;
  check->Glyph = Glyph();
  check->GlyphCount = FGlyphCount;
  check->NullStyle = FShowNullFieldStyle;
}

// ---- spin

void TdxInspectorSpinRow::Assign(const TPersistent& source) {
  const auto* row = dynamic_cast<const TdxInspectorSpinRow*>(&source);
  TdxInspectorRow::Assign(source);
  if (!row) return;
  FEditorEnabled = row->FEditorEnabled;
  FIncrement = row->FIncrement;
  // An unassigned limit is 0 in its field, so only the bit tells it from a limit of 0. Copying
  // through the setter sets the bit here too; an unassigned limit of the source leaves this row's
  // limit alone.
  if (row->FAssignedValues & Bit(srMinValue)) SetMinValue(row->FMinValue);
  if (row->FAssignedValues & Bit(srMaxValue)) SetMaxValue(row->FMaxValue);
  FUseCtrlIncrement = row->FUseCtrlIncrement;
}

void TdxInspectorSpinRow::RestoreDefaults() {
  TdxInspectorRow::RestoreDefaults();
  FAssignedValues = 0;
  FEditorEnabled = true;
  FIncrement = 1.0;
  FMinValue = FMaxValue = 0;
  FUseCtrlIncrement = true;
}

void TdxInspectorSpinRow::SetMinValue(double value) {
  // The bit is part of the test because the field starts at 0. With the values alone compared, a
  // first SetMinValue(0) would be dropped and the limit would stay unassigned.
  if ((FAssignedValues & Bit(srMinValue)) && value == FMinValue) return;
  FMinValue = value;
  FAssignedValues |= Bit(srMinValue);
}

void TdxInspectorSpinRow::SetMaxValue(double value) {
  // The same test as for the minimum, on its own bit, so either limit can be assigned without the
  // other.
  if ((FAssignedValues & Bit(srMaxValue)) && value == FMaxValue) return;
  FMaxValue = value;
  FAssignedValues |= Bit(srMaxValue);
}

void TdxInspectorSpinRow::AssignEditorProperties(TdxInplaceEdit* editor) {
  TdxInspectorRow::AssignEditorProperties(editor);
  auto* spin = dynamic_cast<TdxInplaceSpinEdit*>(editor);
  if (!spin) return;
  spin->FEditorEnabled = FEditorEnabled;
  spin->FIncrement = FIncrement;
  spin->SetMinMaxValues(MinValue(), MaxValue());
  spin->FUseCtrlIncrement = FUseCtrlIncrement;
  spin->SetValueType(GetValueType());
}

// Lets the base load the editor, then replaces the value by a number if the text is one. An empty
// text gives the editor that text with the number 0. What is reported is read back from the
// editor, so it has the editor's value type.
void TdxInspectorSpinRow::WriteEditorValue(TdxInplaceEdit* editor, Variant& value) {
  TdxInspectorRow::WriteEditorValue(editor, value);
  auto* spin = dynamic_cast<TdxInplaceSpinEdit*>(editor);
  if (!spin) return;
  double number = 0;
  if (!NumberOf(value, number)) {
    spin->SetValue(0);  // a text that is no number: the value stays the text
    return;
  }
  spin->SetCellNumber(EditValueText(value), number);
  value = spin->CellValue();
}

void TdxInspectorSpinRow::ReadEditorValue(TdxInplaceEdit* editor, Variant& value) {
  if (auto* spin = dynamic_cast<TdxInplaceSpinEdit*>(editor)) {
    // Stored as the editor's cell text, not as a number, which matches what WriteEditorValue hands
    // to SetCellNumber.
    StoreEditText(spin->CellText(), value);
    return;
  }
  TdxInspectorRow::ReadEditorValue(editor, value);
}

void TdxInspectorSpinRow::PrepareViewData(TdxEditViewData& viewData, const TdxInspectorCellViewData& cell) {
  TdxInspectorRow::PrepareViewData(viewData, cell);
  // Cells that are only painted go without the spin buttons.
  if (auto* spin = dynamic_cast<TdxSpinEditViewData*>(&viewData)) spin->ShowButton = false;
}

void TdxInspectorTextSpinRow::Assign(const TPersistent& source) {
  TdxInspectorTextSpinRowBase::Assign(source);
  // The value type belongs to this class, so it comes across only from a source of this class;
  // another source gives what the base can take from it.
  if (const auto* row = dynamic_cast<const TdxInspectorTextSpinRow*>(&source)) FValueType = row->FValueType;
}

void TdxInspectorTextSpinRow::RestoreDefaults() {
  TdxInspectorTextSpinRowBase::RestoreDefaults();
  // The base knows nothing of the value type, so it is put back here, after the base's own
  // defaults.
  FValueType = vtInt;
}

// ---- time

void TdxInspectorTimeRow::Assign(const TPersistent& source) {
  TdxInspectorRow::Assign(source);
  if (const auto* row = dynamic_cast<const TdxInspectorTimeRow*>(&source)) {
    // Plain copies: an editor gets these two the next time its properties are assigned.
    FTimeEditFormat = row->FTimeEditFormat;
    FUseCtrlIncrement = row->FUseCtrlIncrement;
  }
}

void TdxInspectorTimeRow::RestoreDefaults() {
  TdxInspectorRow::RestoreDefaults();
  FTimeEditFormat = tfHourMinSec;
  FUseCtrlIncrement = true;
}

void TdxInspectorTimeRow::AssignEditorProperties(TdxInplaceEdit* editor) {
  TdxInspectorRow::AssignEditorProperties(editor);
  if (auto* time = dynamic_cast<TdxInplaceTimeEdit*>(editor)) {
    time->SetTimeEditFormat(FTimeEditFormat);
    time->FUseCtrlIncrement = FUseCtrlIncrement;
  }
}

void TdxInspectorTimeRow::ReadEditorValue(TdxInplaceEdit* editor, Variant& value) {
  if (auto* time = dynamic_cast<TdxInplaceTimeEdit*>(editor)) {
    // A time of 0 is stored as the empty text, so midnight and no time at all read the same in the
    // row. Other times are stored as the editor shows them.
    StoreEditText(time->Time() != 0 ? time->EditText() : WideString(), value);
    return;
  }
  TdxInspectorRow::ReadEditorValue(editor, value);
}

// ---- currency

TdxInspectorCurrencyRow::TdxInspectorCurrencyRow(TComponent* owner)
    : TdxInspectorRow(owner), FDisplayFormat(BuildCurrencyDisplayFormat()) {}

void TdxInspectorCurrencyRow::Assign(const TPersistent& source) {
  TdxInspectorRow::Assign(source);
  const auto* row = dynamic_cast<const TdxInspectorCurrencyRow*>(&source);
  if (!row) return;
  FDecimalPlaces = row->FDecimalPlaces;
  // The format goes across only if it was set on the source. Otherwise this row keeps its own,
  // which may still follow the system's settings.
  if (row->FDisplayFormatStored) SetDisplayFormat(row->FDisplayFormat);
  if (row->FAssignedSpin & Bit(srMinValue)) SetMinValue(row->FMinValue);
  if (row->FAssignedSpin & Bit(srMaxValue)) SetMaxValue(row->FMaxValue);
  SetNullable(row->FNullable);
  SetNullString(row->FNullString);
  FUseThousandSeparator = row->FUseThousandSeparator;
}

void TdxInspectorCurrencyRow::RestoreDefaults() {
  TdxInspectorRow::RestoreDefaults();
  FAssignedSpin = 0;
  FDisplayFormatStored = false;
  FDecimalPlaces = 2;
  // Built anew from the present settings, not taken from a constant. With the stored mark off, it
  // also follows later changes of them.
  FDisplayFormat = BuildCurrencyDisplayFormat();
  FMinValue = FMaxValue = 0;
  FNullable = false;
  FNullString.clear();
  FUseThousandSeparator = false;
}

// Called for a change of the settings the built format depends on. A format the program has set
// stays. The new format is put in the field without a Changed() from here.
void TdxInspectorCurrencyRow::SettingsChanged() {
  if (!FDisplayFormatStored) FDisplayFormat = BuildCurrencyDisplayFormat();
}

void TdxInspectorCurrencyRow::SetDisplayFormat(const WideString& value) {
  // Setting the format already in use does not mark it as stored, so such a row goes on following
  // the settings.
  if (value == FDisplayFormat) return;
  FDisplayFormat = value;
  FDisplayFormatStored = true;
  Changed();
}

void TdxInspectorCurrencyRow::SetMinValue(double value) {
  // As in the spin row, the bit lets a first limit of 0 count although the field is 0 already.
  if ((FAssignedSpin & Bit(srMinValue)) && value == FMinValue) return;
  FMinValue = value;
  FAssignedSpin |= Bit(srMinValue);
}

void TdxInspectorCurrencyRow::SetMaxValue(double value) {
  if ((FAssignedSpin & Bit(srMaxValue)) && value == FMaxValue) return;
  FMaxValue = value;
  FAssignedSpin |= Bit(srMaxValue);
}

void TdxInspectorCurrencyRow::SetNullable(bool value) {
  if (value == FNullable) return;
  FNullable = value;
  Changed();
}

void TdxInspectorCurrencyRow::SetNullString(const WideString& value) {
  if (value == FNullString) return;
  FNullString = value;
  Changed();
}

// Answers null for an empty text and the number for a numeric one, and throws EConvertError for
// anything else. Painting catches that exception; other callers have to expect it.
Variant TdxInspectorCurrencyRow::GetNumericValue() {
  const WideString text = EditText();
  if (text.empty()) return Null();
  double number = 0;
  if (!TryStrToFloat(text, number)) throw EConvertError(L"'" + text + L"' is not a valid floating point value");
  return Variant(number);
}

void TdxInspectorCurrencyRow::AssignEditorProperties(TdxInplaceEdit* editor) {
  TdxInspectorRow::AssignEditorProperties(editor);
  auto* currency = dynamic_cast<TdxInplaceCurrencyEdit*>(editor);
  if (!currency) return;
  currency->FDecimalPlaces = int(FDecimalPlaces);
  // The editor gets an empty display format in place of the row's. The row's format shapes the
  // painted cell, in PrepareViewData.
  currency->SetDisplayFormat(WideString());
  currency->SetMinMaxValues(MinValue(), MaxValue());
  currency->SetNullable(FNullable);
  currency->SetNullString(FNullString);
  currency->FUseThousandSeparator = FUseThousandSeparator;
}

void TdxInspectorCurrencyRow::WriteEditorValue(TdxInplaceEdit* editor, Variant& value) {
  TdxInspectorRow::WriteEditorValue(editor, value);
  auto* currency = dynamic_cast<TdxInplaceCurrencyEdit*>(editor);
  if (!currency) return;
  // Emptied first, so that nothing of the value shown before is left when the new one is set.
  currency->SetText(WideString());
  const WideString text = EditValueText(value);
  double number = 0;
  if (text.empty()) {
    // In a nullable row the text is cleared once more after the 0, so the editor starts empty; the
    // order matters, since the 0 set last would leave a number there. A row that is not nullable
    // starts at 0, and so does a text that is no number.
    currency->SetValue(0);
    if (FNullable) currency->SetText(WideString());
  } else if (TryStrToFloat(text, number)) {
    currency->SetValue(number);
  } else {
    currency->SetValue(0);
  }
  value = Variant(currency->GetValue());
}

void TdxInspectorCurrencyRow::ReadEditorValue(TdxInplaceEdit* editor, Variant& value) {
  if (auto* currency = dynamic_cast<TdxInplaceCurrencyEdit*>(editor)) {
    const bool empty = VarIsNull(currency->GetEditValue());
    // Three cases: an editor without a value stores the empty text, a value of 0 stores a bare "0"
    // whatever the editor shows, and any other value stores the editor's text.
    StoreEditText(empty ? WideString() : currency->GetValue() != 0 ? currency->EditText() : WideString(L"0"), value);
    return;
  }
  TdxInspectorRow::ReadEditorValue(editor, value);
}

void TdxInspectorCurrencyRow::PrepareViewData(TdxEditViewData& viewData, const TdxInspectorCellViewData& cell) {
  TdxInspectorRow::PrepareViewData(viewData, cell);
  // Without a format the cell keeps the text the base has put in.
  if (FDisplayFormat.empty()) return;
  try {
    const Variant number = GetNumericValue();
    // An empty value shows the null text in a nullable row and a blank cell in any other.
    if (VarIsNull(number))
      viewData.Data = Variant(FNullable ? FNullString : WideString());
    else
    {
      double amount = 0;
      // Reads the text again to have a plain double for the formatting. GetNumericValue has found
      // the text to be a number by now, or it would have thrown.
      TryStrToFloat(EditText(), amount);
      viewData.Data = Variant(FormatFloat(FDisplayFormat, amount));
    }
  } catch (const EConvertError&) {
    // The cell keeps its text.
  }
}

// ---- memo

void TdxInspectorMemoRow::Assign(const TPersistent& source) {
  const auto* row = dynamic_cast<const TdxInspectorMemoRow*>(&source);
  if (!row) {
    TdxInspectorRow::Assign(source);
    return;
  }
  TKindUpdate lock(Inspector());
  TdxInspectorRow::Assign(source);
  FHideScrollBars = row->FHideScrollBars;
  FScrollBars = row->FScrollBars;
  // The selection bar is the one setting here that the painted cell shows as well, so it alone
  // goes through a setter that reports a change.
  SetSelectionBar(row->FSelectionBar);
  FWantReturns = row->FWantReturns;
  FWantTabs = row->FWantTabs;
  FWordWrap = row->FWordWrap;
}

void TdxInspectorMemoRow::RestoreDefaults() {
  TdxInspectorRow::RestoreDefaults();
  FHideScrollBars = true;
  FScrollBars = TScrollStyle::ssNone;
  FSelectionBar = false;
  FWantReturns = true;
  FWantTabs = false;
  FWordWrap = true;
}

void TdxInspectorMemoRow::SetSelectionBar(bool value) {
  if (value == FSelectionBar) return;
  FSelectionBar = value;
  Changed();
}

void TdxInspectorMemoRow::AssignEditorProperties(TdxInplaceEdit* editor) {
  TdxInspectorRow::AssignEditorProperties(editor);
  auto* memo = dynamic_cast<TdxInplaceMemoEdit*>(editor);
  if (!memo) return;
  memo->SetHideScrollBars(FHideScrollBars);
  memo->SetScrollBars(FScrollBars);
  memo->SetSelectionBar(FSelectionBar);
  memo->FWantReturns = FWantReturns;
  memo->FWantTabs = FWantTabs;
  memo->SetWordWrap(FWordWrap);
}

void TdxInspectorMemoRow::PrepareViewData(TdxEditViewData& viewData, const TdxInspectorCellViewData& cell) {
  TdxInspectorRow::PrepareViewData(viewData, cell);
  // The cell is painted over several lines and from the memo's text, which replaces the data put
  // in by the base.
  viewData.DrawAlignment = daMultiLine;
  viewData.Data = Variant(GetMemoText());
  if (auto* text = dynamic_cast<TdxTextEditViewData*>(&viewData)) text->SelectionBar = FSelectionBar;
}

// ---- drop-down base and its kinds

void TdxInspectorDropDownRow::Assign(const TPersistent& source) {
  const auto* row = dynamic_cast<const TdxInspectorDropDownRow*>(&source);
  if (!row) {
    TdxInspectorRow::Assign(source);
    return;
  }
  TKindUpdate lock(Inspector());
  TdxInspectorRow::Assign(source);
  // These settings take effect when an editor is set up or drops down, so they are copied without
  // reporting a change.
  FDropDownRows = row->FDropDownRows;
  FDropDownWidth = row->FDropDownWidth;
  FImmediateDropDown = row->FImmediateDropDown;
  FImmediatePopup = row->FImmediatePopup;
  FPopupAlignment = row->FPopupAlignment;
  FPopupBorder = row->FPopupBorder;
}

void TdxInspectorDropDownRow::RestoreDefaults() {
  TdxInspectorRow::RestoreDefaults();
  FDropDownRows = 7;
  FDropDownWidth = 0;
  FImmediateDropDown = false;
  FImmediatePopup = false;
  FPopupAlignment = TAlignment::taLeftJustify;
  FPopupBorder = pbDefault;
}

// Made at the first request. Painting and setting up an editor read the field itself, so a row
// whose glyph was not asked for hands them null and not an empty bitmap.
TBitmap* TdxInspectorDropDownRow::ButtonGlyph() {
  if (!FButtonGlyph) FButtonGlyph = std::make_unique<TBitmap>();
  return FButtonGlyph.get();
}

void TdxInspectorDropDownRow::SetButtonGlyph(const TBitmap* value) {
  // An empty bitmap counts as none and takes the row's glyph away. Any other is copied, so the
  // caller keeps its own.
  if (!value || value->Empty())
    FButtonGlyph.reset();
  else
    ButtonGlyph()->Assign(*value);
  Changed();
}

void TdxInspectorDropDownRow::DoEditButtonClick(TObject* sender) {
  (void)sender;
  // The program's handler gets the row as its sender, not the editor that raised the event. The
  // other Do methods here that call a handler do the same.
  if (OnEditButtonClick) CallHandler(OnEditButtonClick, this);
}

void TdxInspectorDropDownRow::AssignEditorProperties(TdxInplaceEdit* editor) {
  TdxInspectorRow::AssignEditorProperties(editor);
  auto* dropDown = dynamic_cast<TdxInplaceDropDownEdit*>(editor);
  if (!dropDown) return;
  dropDown->SetButtonGlyph(FButtonGlyph.get());
  dropDown->FImmediateDropDown = FImmediateDropDown;
  dropDown->FDropDownRows = FDropDownRows;
  dropDown->FDropDownWidth = FDropDownWidth;
  dropDown->FImmediatePopup = FImmediatePopup;
  dropDown->FPopupAlignment = FPopupAlignment;
  dropDown->FPopupBorder = FPopupBorder;
  // These handlers hold the row's address and are stored in the editor, so WhileAlive ties them to
  // the row's life: an event raised after the row has gone must not reach it.
  dropDown->FOnCloseUp = WhileAlive([this](TObject* sender, WideString& value, bool& accept) {
    DoCloseUp(sender, value, accept);
  });
  dropDown->FOnEditButtonClick = WhileAlive([this](TObject* sender) { DoEditButtonClick(sender); });
}

void TdxInspectorDropDownRow::PrepareViewData(TdxEditViewData& viewData, const TdxInspectorCellViewData& cell) {
  TdxInspectorRow::PrepareViewData(viewData, cell);
  if (auto* dropDown = dynamic_cast<TdxDropDownEditViewData*>(&viewData)) {
    dropDown->ButtonGlyph = FButtonGlyph.get();
    // A painted cell shows no buttons, and with -1 for both indexes none of them counts as active
    // or pressed.
    dropDown->HideButtons = true;
    dropDown->ActiveButtonIndex = -1;
    dropDown->PressedButtonIndex = -1;
  }
}

void TdxInspectorDateRow::Assign(const TPersistent& source) {
  const auto* row = dynamic_cast<const TdxInspectorDateRow*>(&source);
  if (!row) {
    TdxInspectorDropDownRow::Assign(source);
    return;
  }
  TKindUpdate lock(Inspector());
  TdxInspectorDropDownRow::Assign(source);
  // The drop-down part has been copied by the base under the same lock; these five are the date
  // row's own and need no report, since they reach the editor at its next set-up.
  FDateButtons = row->FDateButtons;
  FDateOnError = row->FDateOnError;
  FDateValidation = row->FDateValidation;
  FSaveTime = row->FSaveTime;
  FUseEditMask = row->FUseEditMask;
}

void TdxInspectorDateRow::RestoreDefaults() {
  TdxInspectorDropDownRow::RestoreDefaults();
  FDateButtons = btnToday | btnClear;
  FDateOnError = deToday;
  FDateValidation = false;
  FSaveTime = true;
  FUseEditMask = false;
}

void TdxInspectorDateRow::AssignEditorProperties(TdxInplaceEdit* editor) {
  TdxInspectorDropDownRow::AssignEditorProperties(editor);
  auto* date = dynamic_cast<TdxInplaceDateEdit*>(editor);
  if (!date) return;
  // A row that hides the clear button takes it out of the set given to the editor: today and clear
  // become today alone. FDateButtons itself is not changed, so the setting is still there if the
  // row later stops hiding it.
  date->FDateButtons = HidesClearButton() ? (FDateButtons & ~TDateButtons(btnClear)) : FDateButtons;
  date->FDateOnError = FDateOnError;
  date->FDateValidation = FDateValidation;
  date->FSaveTime = FSaveTime;
  date->SetUseEditMask(FUseEditMask);
  date->FOnDateValidateInput = WhileAlive([this](TObject*, const WideString& text, TDateTime& value,
                                                  WideString& message, bool& error) {
    // Without a handler the value, message and error mark stay as the editor passed them, so its
    // own result stands. A handler may change all three, as they are passed by reference.
    if (OnDateValidateInput) CallHandler(OnDateValidateInput, this, text, value, message, error);
  });
}

void TdxInspectorCalcRow::Assign(const TPersistent& source) {
  TdxInspectorDropDownRow::Assign(source);
  // The calculator's settings are plain copies, read when an editor is set up. A drop-down source
  // of another kind gives the base's settings only.
  if (const auto* row = dynamic_cast<const TdxInspectorCalcRow*>(&source)) {
    FBeepOnError = row->FBeepOnError;
    FButtonStyle = row->FButtonStyle;
    FPrecision = row->FPrecision;
    FQuickClose = row->FQuickClose;
    FShowButtonFrame = row->FShowButtonFrame;
  }
}

void TdxInspectorCalcRow::RestoreDefaults() {
  TdxInspectorDropDownRow::RestoreDefaults();
  FBeepOnError = true;
  FButtonStyle = bsStandard;
  FPrecision = 13;
  FQuickClose = false;
  FShowButtonFrame = false;
}

void TdxInspectorCalcRow::AssignEditorProperties(TdxInplaceEdit* editor) {
  TdxInspectorDropDownRow::AssignEditorProperties(editor);
  if (auto* calc = dynamic_cast<TdxInplaceCalcEdit*>(editor)) {
    calc->FBeepOnError = FBeepOnError;
    calc->FButtonStyle = FButtonStyle;
    calc->FPrecision = FPrecision;
    calc->FQuickClose = FQuickClose;
    calc->FShowButtonFrame = FShowButtonFrame;
  }
}

TdxInspectorPickRow::TdxInspectorPickRow(TComponent* owner) : TdxInspectorDropDownRow(owner) {
  FImmediateDropDown = true;
}

void TdxInspectorPickRow::Assign(const TPersistent& source) {
  TdxInspectorDropDownRow::Assign(source);
  if (const auto* row = dynamic_cast<const TdxInspectorPickRow*>(&source)) {
    FDropDownListStyle = row->FDropDownListStyle;
    // Copies the strings, so the two rows can be edited apart afterwards, and reports the change.
    SetItems(*row->FItems);
    FCanDeleteText = row->FCanDeleteText;
    FRevertable = row->FRevertable;
    FSorted = row->FSorted;
  }
}

void TdxInspectorPickRow::RestoreDefaults() {
  TdxInspectorDropDownRow::RestoreDefaults();
  // The base has just set this to false, but a pick row drops down at once by default, as its
  // constructor sets it. The items are left as they are.
  FImmediateDropDown = true;
  FDropDownListStyle = false;
  FCanDeleteText = false;
  FRevertable = true;
  FSorted = false;
}

void TdxInspectorPickRow::SetItems(const TStrings& value) {
  // The strings are copied into the row's own list; the caller keeps the list it passed.
  FItems->Assign(value);
  Changed();
}

void TdxInspectorPickRow::AssignEditorProperties(TdxInplaceEdit* editor) {
  TdxInspectorDropDownRow::AssignEditorProperties(editor);
  auto* pick = dynamic_cast<TdxInplacePickEdit*>(editor);
  if (!pick) return;
  pick->SetDropDownListStyle(FDropDownListStyle);
  pick->SetItems(*FItems);
  pick->FCanDeleteText = FCanDeleteText;
  pick->FRevertable = FRevertable;
  pick->SetSorted(FSorted);
  pick->PostEditorOnCloseUp = PostEditorOnCloseUp;
}

void TdxInspectorPickRow::DoCloseUp(TObject* sender, WideString& value, bool& accept) {
  (void)sender;
  // The row's event takes a Variant, so the text is wrapped for the handler and turned back
  // afterwards. A handler may leave a number in it, for example, and the editor still gets text.
  // Without a handler the text makes the same round trip.
  Variant text(value);
  if (OnCloseUp) CallHandler(OnCloseUp, this, text, accept);
  value = EditValueText(text);
}

void TdxInspectorPopupRow::Assign(const TPersistent& source) {
  TdxInspectorDropDownRow::Assign(source);
  if (const auto* row = dynamic_cast<const TdxInspectorPopupRow*>(&source)) {
    FHideEditCursor = row->FHideEditCursor;
    FPopupAutoSize = row->FPopupAutoSize;
    // The minimums first: the sizes go through setters that hold them to the minimums.
    SetPopupMinHeight(row->FPopupMinHeight);
    SetPopupMinWidth(row->FPopupMinWidth);
    SetPopupHeight(row->FPopupHeight);
    SetPopupWidth(row->FPopupWidth);
    FPopupFormCaption = row->FPopupFormCaption;
    FPopupFormClientEdge = row->FPopupFormClientEdge;
    FPopupFormFlatBorder = row->FPopupFormFlatBorder;
    FPopupFormSizeable = row->FPopupFormSizeable;
    FPopupFormBorderStyle = row->FPopupFormBorderStyle;
    // Both rows then refer to the same control, which belongs to neither of them.
    SetPopupControl(row->FPopupControl);
  }
}

// The row does not own the control. It asks to be told when the control is freed, and withdraws
// that request from the old control before taking the new one, so that there is one request for
// the one control it refers to.
void TdxInspectorPopupRow::SetPopupControl(TControl* value) {
  if (value == FPopupControl) return;
  if (FPopupControl) FPopupControl->RemoveFreeNotification(this);
  FPopupControl = value;
  if (value) value->FreeNotification(this);
}

void TdxInspectorPopupRow::Notification(TComponent* component, TOperation operation) {
  TdxInspectorDropDownRow::Notification(component, operation);
  // The control is going: only let go of it.
  if (operation == TOperation::opRemove && component == FPopupControl) FPopupControl = nullptr;
}

void TdxInspectorPopupRow::DoCloseQuery(TObject* sender, bool& canClose) {
  (void)sender;
  // Without a handler the caller's answer stands; a handler can refuse the closing by changing it.
  if (OnCloseQuery) CallHandler(OnCloseQuery, this, canClose);
}

void TdxInspectorPopupRow::DoPopupCloseUp(TObject* sender, WideString& text, bool& accept) {
  (void)sender;
  // Text and acceptance are passed by reference, so the handler can change what the editor takes
  // over, or reject it.
  if (OnCloseUp) CallHandler(OnCloseUp, this, text, accept);
}

void TdxInspectorPopupRow::DoInitPopup(TObject* sender) {
  (void)sender;
  if (OnInitPopup) CallHandler(OnInitPopup, this);
}

void TdxInspectorPopupRow::DoPopup(TObject* sender, const WideString& editText) {
  (void)sender;
  if (OnPopup) CallHandler(OnPopup, this, editText);
}

void TdxInspectorPopupRow::RestoreDefaults() {
  TdxInspectorDropDownRow::RestoreDefaults();
  FHideEditCursor = false;
  FPopupAutoSize = true;
  FPopupFormBorderStyle = pbsDialog;
  FPopupFormCaption.clear();
  FPopupFormClientEdge = false;
  FPopupFormFlatBorder = true;
  FPopupFormSizeable = true;
  // Set directly and without the setters: the sizes below, 200 and 250, are above the minimum of
  // 100, so nothing has to be adjusted. The popup control is not among the settings reset here.
  FPopupMinHeight = FPopupMinWidth = 100;
  FPopupHeight = 200;
  FPopupWidth = 250;
}

// Sets the height again after the new minimum, so that its setter can hold it: at a height of 200,
// a minimum of 300 raises the height to 300.
void TdxInspectorPopupRow::SetPopupMinHeight(int value) {
  FPopupMinHeight = ClampSize(value);
  SetPopupHeight(FPopupHeight);
}

// Works on the width as SetPopupMinHeight does on the height. A lower minimum leaves the width as
// it is, for the width is above it already.
void TdxInspectorPopupRow::SetPopupMinWidth(int value) {
  FPopupMinWidth = ClampSize(value);
  SetPopupWidth(FPopupWidth);
}

void TdxInspectorPopupRow::AssignEditorProperties(TdxInplaceEdit* editor) {
  TdxInspectorDropDownRow::AssignEditorProperties(editor);
  auto* popup = dynamic_cast<TdxInplacePopupEdit*>(editor);
  if (!popup) return;
  popup->SetHideEditCursor(FHideEditCursor);
  popup->FPopupAutoSize = FPopupAutoSize;
  popup->SetPopupControl(FPopupControl);
  popup->FPopupFormBorderStyle = FPopupFormBorderStyle;
  popup->FPopupFormCaption = FPopupFormCaption;
  popup->FPopupClientEdge = FPopupFormClientEdge;
  popup->FPopupFlatBorder = FPopupFormFlatBorder;
  popup->FPopupSizeable = FPopupFormSizeable;
  // The minimums go before the sizes, in the order Assign uses, so that each size meets the limits
  // that belong to it.
  popup->SetPopupMinHeight(FPopupMinHeight);
  popup->SetPopupMinWidth(FPopupMinWidth);
  popup->SetPopupHeight(FPopupHeight);
  popup->SetPopupWidth(FPopupWidth);
  popup->FOnCloseQuery = WhileAlive([this](TObject* sender, bool& canClose) { DoCloseQuery(sender, canClose); });
  popup->FOnCloseUp = WhileAlive([this](TObject* sender, WideString& text, bool& accept) {
    DoPopupCloseUp(sender, text, accept);
  });
  popup->FOnInitPopup = WhileAlive([this](TObject* sender) { DoInitPopup(sender); });
  popup->FOnPopup = WhileAlive([this](TObject* sender, const WideString& text) { DoPopup(sender, text); });
}

// ---- button, MRU and hyperlink

void TdxRowEditButtons::Update(TCollectionItem* item) {
  TdxEditButtons::Update(item);
  // A change in the collection is passed on to the row it belongs to, so the program can edit a
  // button directly and need not tell the row.
  if (auto* row = dynamic_cast<TdxInspectorButtonRow*>(Owner())) row->RowChanged();
}

TdxInspectorButtonRow::TdxInspectorButtonRow(TComponent* owner)
    : TdxInspectorDropDownRow(owner), FButtons(std::make_unique<TdxRowEditButtons>(this)) {
  // A new row has one button. SetGlyph and SetEditButtonStyle work on this first one, at index 0.
  FButtons->Add();
}

TdxInplaceEditClassType TdxInspectorButtonRow::GetEditorClass() const {
  return IsRowUnicodeMode(*this) ? EditorClassOf<TXPDXButtonEdit>() : EditorClassOf<TdxInspectorButtonEdit>();
}

void TdxInspectorButtonRow::Assign(const TPersistent& source) {
  TdxInspectorDropDownRow::Assign(source);
  if (const auto* row = dynamic_cast<const TdxInspectorButtonRow*>(&source)) {
    SetButtonOnly(row->FButtonOnly);
    // The buttons come before the glyph, because SetGlyph writes into button 0 and that has to be
    // the copied one.
    FButtons->Assign(*row->FButtons);
    // Set directly: SetEditButtonStyle would act on the buttons just copied, for example remove
    // them all for ebsSimple or change the kind of the first.
    FEditButtonStyle = row->FEditButtonStyle;
    FClickKey = row->FClickKey;
    SetGlyph(*row->FGlyph);
    SetHideEditCursor(row->FHideEditCursor);
  }
}

void TdxInspectorButtonRow::RestoreDefaults() {
  TdxInspectorDropDownRow::RestoreDefaults();
  FButtonOnly = false;
  FButtons->RestoreDefaults();
  // Cleared and then given one button, so the row ends with exactly one however many the program
  // had added, just as after construction.
  FButtons->Clear();
  FButtons->Add();
  FEditButtonStyle = ebsEllipsis;
  FClickKey = scCtrl | VK_RETURN;
  FGlyph = std::make_unique<TBitmap>();
  FHideEditCursor = false;
}

void TdxInspectorButtonRow::SetButtonOnly(bool value) {
  if (value == FButtonOnly) return;
  FButtonOnly = value;
  Changed();
}

void TdxInspectorButtonRow::SetHideEditCursor(bool value) {
  if (value == FHideEditCursor) return;
  FHideEditCursor = value;
  Changed();
}

void TdxInspectorButtonRow::SetGlyph(const TBitmap& value) {
  FGlyph->Assign(value);
  // The row keeps the glyph and also gives it to the first button. A row without buttons just
  // keeps it.
  if (FButtons->Count() > 0) FButtons->GetItem(0)->Glyph().Assign(value);
}

void TdxInspectorButtonRow::SetEditButtonStyle(TdxEditButtonStyle value) {
  // The style is a short way to set the first button. The same style again does nothing, so a kind
  // the program has since given that button is not overwritten.
  if (value == FEditButtonStyle) return;
  FEditButtonStyle = value;
  // The simple style removes all buttons. Any other needs a first button, adds one if there is
  // none and sets its kind; further buttons stay as they are.
  if (value == ebsSimple) {
    FButtons->Clear();
  } else {
    if (FButtons->Count() == 0) FButtons->Add();
    FButtons->GetItem(0)->SetKind(value == ebsDown ? bkDown : value == ebsGlyph ? bkGlyph : bkEllipsis);
  }
  Changed();
}

void TdxInspectorButtonRow::DoButtonClick(TObject* sender, int absoluteIndex) {
  (void)sender;
  if (OnButtonClick) CallHandler(OnButtonClick, this, absoluteIndex);
}

void TdxInspectorButtonRow::AssignEditorProperties(TdxInplaceEdit* editor) {
  TdxInspectorDropDownRow::AssignEditorProperties(editor);
  // GetEditorClass picks one of two editor classes by the Unicode mode. The Unicode editor's click
  // carries no index, so it is raised as OnEditButtonClick, while the other editor's clicks go to
  // OnButtonClick with their index.
  if (auto* button = dynamic_cast<TdxInplaceButtonEdit*>(editor)) {
    button->SetButtons(*FButtons);
    button->FClickKey = FClickKey;
    // Showing the button alone goes before hiding the cursor when both are set.
    button->SetViewStyle(FButtonOnly ? vsButtonOnly : FHideEditCursor ? vsHideCursor : vsStandard);
    button->FOnButtonClick = WhileAlive([this](TObject* sender, int index) { DoButtonClick(sender, index); });
  } else if (auto* unicode = dynamic_cast<TXPDXButtonEdit*>(editor)) {
    unicode->OnButtonClick = WhileAlive([this](TObject* sender) { DoEditButtonClick(sender); });
  }
}

void TdxInspectorButtonRow::WriteEditorValue(TdxInplaceEdit* editor, Variant& value) {
  // The Unicode editor is loaded here from the row's text, and the value reported is what it holds
  // afterwards. Other editors are left to the base.
  if (auto* unicode = dynamic_cast<TXPDXButtonEdit*>(editor)) {
    unicode->SetUnicodeText(EditText());
    value = Variant(unicode->GetUnicodeText());
    return;
  }
  TdxInspectorDropDownRow::WriteEditorValue(editor, value);
}

void TdxInspectorButtonRow::PrepareViewData(TdxEditViewData& viewData, const TdxInspectorCellViewData& cell) {
  TdxInspectorDropDownRow::PrepareViewData(viewData, cell);
  if (auto* button = dynamic_cast<TdxButtonEditViewData*>(&viewData)) {
    button->ButtonOnly = false;
    // The button collection is given to the editor, not to the painted cell.
    button->EditButtons = nullptr;
    button->HideEditCursor = FHideEditCursor;
  }
}

TdxInspectorMRURow::TdxInspectorMRURow(TComponent* owner) : TdxInspectorPickRow(owner) {
  // The pick row's constructor has switched this on, so it is switched off after it.
  FImmediateDropDown = false;
}

void TdxInspectorMRURow::Assign(const TPersistent& source) {
  const auto* row = dynamic_cast<const TdxInspectorMRURow*>(&source);
  if (!row) {
    TdxInspectorPickRow::Assign(source);
    return;
  }
  TKindUpdate lock(Inspector());
  TdxInspectorPickRow::Assign(source);
  FMaxItemCount = row->FMaxItemCount;
  SetShowEllipsis(row->FShowEllipsis);
}

void TdxInspectorMRURow::RestoreDefaults() {
  TdxInspectorPickRow::RestoreDefaults();
  // The pick row's defaults have set this to true, so the assignment has to follow the base's
  // call. The item list, which holds the texts gathered so far, is not cleared.
  FImmediateDropDown = false;
  FMaxItemCount = 7;
  FShowEllipsis = true;
}

void TdxInspectorMRURow::SetShowEllipsis(bool value) {
  if (value == FShowEllipsis) return;
  FShowEllipsis = value;
  Changed();
}

void TdxInspectorMRURow::DoButtonClick(TObject* sender) {
  (void)sender;
  if (OnButtonClick) CallHandler(OnButtonClick, this);
}

void TdxInspectorMRURow::AssignEditorProperties(TdxInplaceEdit* editor) {
  TdxInspectorPickRow::AssignEditorProperties(editor);
  if (auto* mru = dynamic_cast<TdxInplaceMRUEdit*>(editor)) {
    // Gives the editor the limit and the ellipsis setting after the pick row has handed over the
    // items.
    mru->SetMaxItemCount(FMaxItemCount);
    mru->SetShowEllipsis(FShowEllipsis);
    mru->FOnButtonClick = WhileAlive([this](TObject* sender) { DoButtonClick(sender); });
  }
}

void TdxInspectorMRURow::ReadEditorValue(TdxInplaceEdit* editor, Variant& value) {
  // The texts gathered while editing.
  if (auto* mru = dynamic_cast<TdxInplaceMRUEdit*>(editor)) Items().Assign(mru->Items());
  // The row's list is taken over from the editor before this, so it already holds the new texts
  // when the value is stored.
  TdxInspectorPickRow::ReadEditorValue(editor, value);
}

void TdxInspectorMRURow::PrepareViewData(TdxEditViewData& viewData, const TdxInspectorCellViewData& cell) {
  TdxInspectorPickRow::PrepareViewData(viewData, cell);
  if (auto* mru = dynamic_cast<TdxMRUEditViewData*>(&viewData)) mru->ShowEllipsis = FShowEllipsis;
}

TdxInspectorHyperLinkRow::TdxInspectorHyperLinkRow(TComponent* owner) : TdxInspectorRow(owner) { RefreshLinkFont(); }

// Derives the link's font from the settings, so it has to run after any change of FSingleClick or
// FEditFontColor. The text is underlined in both cases. It gets the link colour only if a single
// click follows the link; otherwise clDefault stands, which PrepareViewData takes as leaving the
// cell's colour alone.
void TdxInspectorHyperLinkRow::RefreshLinkFont() {
  FLinkFont->SetStyle(TFontStyles(fsUnderline));
  FLinkFont->SetColor(FSingleClick ? FEditFontColor : clDefault);
}

void TdxInspectorHyperLinkRow::Assign(const TPersistent& source) {
  const auto* row = dynamic_cast<const TdxInspectorHyperLinkRow*>(&source);
  if (!row) {
    TdxInspectorRow::Assign(source);
    return;
  }
  TKindUpdate lock(Inspector());
  TdxInspectorRow::Assign(source);
  // The setters keep the link font in step and report each change; the lock taken above holds the
  // reports together.
  SetEditBackgroundColor(row->FEditBackgroundColor);
  SetEditFontColor(row->FEditFontColor);
  SetSingleClick(row->FSingleClick);
  FStartKey = row->FStartKey;
}

void TdxInspectorHyperLinkRow::RestoreDefaults() {
  TdxInspectorRow::RestoreDefaults();
  FEditBackgroundColor = 0xFFFFFF;
  FEditFontColor = 0xFF0000;
  FSingleClick = false;
  FStartKey = scCtrl | VK_RETURN;
  // The fields were set directly, so the font has to be derived again here.
  RefreshLinkFont();
}

void TdxInspectorHyperLinkRow::SetEditBackgroundColor(TColor value) {
  if (value == FEditBackgroundColor) return;
  FEditBackgroundColor = value;
  RefreshLinkFont();
  Changed();
}

void TdxInspectorHyperLinkRow::SetEditFontColor(TColor value) {
  if (value == FEditFontColor) return;
  FEditFontColor = value;
  RefreshLinkFont();
  Changed();
}

void TdxInspectorHyperLinkRow::SetSingleClick(bool value) {
  if (value == FSingleClick) return;
  FSingleClick = value;
  RefreshLinkFont();
  Changed();
}

void TdxInspectorHyperLinkRow::DoStartClick(TObject* sender) {
  (void)sender;
  if (OnStartClick) CallHandler(OnStartClick, this);
}

void TdxInspectorHyperLinkRow::AssignEditorProperties(TdxInplaceEdit* editor) {
  TdxInspectorRow::AssignEditorProperties(editor);
  auto* link = dynamic_cast<TdxInplaceHyperLinkEdit*>(editor);
  if (!link) return;
  link->SetColor(FEditBackgroundColor);
  link->SetLinkColor(FEditFontColor);
  link->FSingleClick = FSingleClick;
  link->FStartKey = FStartKey;
  if (OnStartClick)
    link->OnStartClick = [this](TObject* sender) { DoStartClick(sender); };
  else
    link->OnStartClick = nullptr;
}

void TdxInspectorHyperLinkRow::PrepareViewData(TdxEditViewData& viewData, const TdxInspectorCellViewData& cell) {
  TdxInspectorRow::PrepareViewData(viewData, cell);
  viewData.Font = FLinkFont->Handle();
  // A selected cell keeps the text colour it was given for the selection; the link colour is used
  // in the others, and only if one is set.
  if (!cell.Cell_Selected && FLinkFont->Color() != clDefault) viewData.TextColor = ColorToRGB(FLinkFont->Color());
}

// ---- image

TdxInspectorImageRow::TdxInspectorImageRow(TComponent* owner) : TdxInspectorDropDownRow(owner) {
  FAlignment = TAlignment::taLeftJustify;
  // A change inside the image list reaches the row through this link, without any setter being
  // called.
  FImageChangeLink->OnChange = [this](TObject*) { Changed(); };
}

TdxInspectorImageRow::~TdxInspectorImageRow() {
  // The links belong to the row while the lists live elsewhere, so the lists must forget them
  // first. No change is reported, for the row is already being destroyed.
  SetList(FImages, *FImageChangeLink, nullptr, false);
  SetList(FLargeImages, *FLargeImageChangeLink, nullptr, false);
}

// Takes the link off the old list before putting it on the new one, so it is registered with one
// list at a time. The free notification lets the row drop the pointer when the list goes. Setting
// the same list again registers it anew and reports a change.
void TdxInspectorImageRow::SetList(TCustomImageList*& field, TChangeLink& link, TCustomImageList* value, bool notify) {
  if (field) field->UnRegisterChanges(&link);
  field = value;
  if (value) {
    value->RegisterChanges(&link);
    value->FreeNotification(this);
  }
  if (notify) Changed();
}

void TdxInspectorImageRow::SetImages(TCustomImageList* value) { SetList(FImages, *FImageChangeLink, value, true); }
void TdxInspectorImageRow::SetLargeImages(TCustomImageList* value) {
  SetList(FLargeImages, *FLargeImageChangeLink, value, true);
}

void TdxInspectorImageRow::Notification(TComponent* component, TOperation operation) {
  TdxInspectorDropDownRow::Notification(component, operation);
  if (operation != TOperation::opRemove) return;
  // The list is going: only let go of it.
  if (component == FImages) FImages = nullptr;
  // Tested apart from the first field, because one list may serve as both and then both pointers
  // have to go.
  if (component == FLargeImages) FLargeImages = nullptr;
}

void TdxInspectorImageRow::SetFlag(bool& field, bool value) {
  // Shared by the three switches, so that setting one to its present value reports nothing.
  if (value == field) return;
  field = value;
  Changed();
}
void TdxInspectorImageRow::SetDefaultImages(bool value) { SetFlag(FDefaultImages, value); }
void TdxInspectorImageRow::SetMultiLineText(bool value) { SetFlag(FMultiLineText, value); }
void TdxInspectorImageRow::SetShowDescription(bool value) { SetFlag(FShowDescription, value); }

void TdxInspectorImageRow::SetDescriptions(const TStrings& value) {
  // Copies the strings. Descriptions, image indexes and values are looked up together in
  // GetIndexes, so a new list of any of them can change the picture and the text of the cell.
  FDescriptions->Assign(value);
  Changed();
}
void TdxInspectorImageRow::SetImageIndexes(const TStrings& value) {
  FImageIndexes->Assign(value);
  Changed();
}
void TdxInspectorImageRow::SetValues(const TStrings& value) {
  FValues->Assign(value);
  Changed();
}

void TdxInspectorImageRow::Assign(const TPersistent& source) {
  const auto* row = dynamic_cast<const TdxInspectorImageRow*>(&source);
  if (!row) {
    TdxInspectorDropDownRow::Assign(source);
    return;
  }
  TKindUpdate lock(Inspector());
  TdxInspectorDropDownRow::Assign(source);
  SetDefaultImages(row->FDefaultImages);
  SetDescriptions(*row->FDescriptions);
  SetImageIndexes(*row->FImageIndexes);
  SetValues(*row->FValues);
  // Unlike the string lists, the image lists are not copied: both rows refer to the same
  // component, and each has its own link to it and its own notice of its end.
  SetImages(row->FImages);
  SetLargeImages(row->FLargeImages);
  SetMultiLineText(row->FMultiLineText);
  SetShowDescription(row->FShowDescription);
}

void TdxInspectorImageRow::RestoreDefaults() {
  TdxInspectorDropDownRow::RestoreDefaults();
  // The three switches are reset; the string lists and the image lists keep their contents.
  FDefaultImages = true;
  FMultiLineText = false;
  FShowDescription = false;
}

void TdxInspectorImageRow::GetIndexes(const WideString& text, int& imageIndex, int& descIndex) const {
  // The editor's class works the indexes out, so the row and its editor find the same picture and
  // description for a text.
  TdxInplaceImageEditClass::CalcViewIndexes(text, FImageIndexes.get(), FDescriptions.get(), FValues.get(),
                                            FDefaultImages, imageIndex, descIndex);
}

int TdxInspectorImageRow::GetImageIndex(const WideString& text) const {
  int imageIndex = -1, descIndex = -1;
  GetIndexes(text, imageIndex, descIndex);
  return imageIndex;
}

int TdxInspectorImageRow::CalcMinHeight(TCanvas& canvas) {
  const int height = TdxInspectorDropDownRow::CalcMinHeight(canvas);
  // The row has to hold its picture: a text height of 17 with images 32 high gives 32. Without
  // images the base's height stands.
  return FImages ? std::max(height, FImages->Height()) : height;
}

// Tells whether the value's description is too wide for its cell. A description 90 wide beside an
// image 16 wide needs 106 and is cut in a cell of 100. The caption is left to the base. The text
// returned is the description, not the row's own text.
bool TdxInspectorImageRow::IsTextCut(bool forValue, const RECT& rect, WideString& text) {
  if (!forValue) return TdxInspectorDropDownRow::IsTextCut(forValue, rect, text);
  // The measuring is done by the inspector, and without its window the answer is no.
  if (!Inspector() || !Inspector()->HandleAllocated()) return false;
  int imageIndex = -1, descIndex = -1;
  GetIndexes(EditText(), imageIndex, descIndex);
  // A text without a description in the list has nothing that could be cut.
  if (descIndex < 0 || descIndex >= FDescriptions->Count()) return false;
  text = FDescriptions->Get(descIndex);
  if (text.empty()) return false;
  const int width = Inspector()->MeasureTextWidth(text, false) + (FImages ? FImages->Width() : 0);
  return width > rect.right - rect.left;
}

void TdxInspectorImageRow::DoCloseUp(TObject* sender, WideString& value, bool& accept) {
  (void)sender;
  // The text goes to the handler as it is, without the Variant the pick row uses, so a change by
  // the handler reaches the editor directly.
  if (OnCloseUp) CallHandler(OnCloseUp, this, value, accept);
}

void TdxInspectorImageRow::AssignEditorProperties(TdxInplaceEdit* editor) {
  TdxInspectorDropDownRow::AssignEditorProperties(editor);
  auto* image = dynamic_cast<TdxInplaceImageEdit*>(editor);
  if (!image) return;
  image->SetDefaultImages(FDefaultImages);
  image->SetDescriptions(*FDescriptions);
  image->SetImages(FImages);
  image->SetImageIndexes(*FImageIndexes);
  image->SetLargeImages(FLargeImages);
  image->SetMultiLineText(FMultiLineText);
  image->SetShowDescription(FShowDescription);
  image->SetValues(*FValues);
}

void TdxInspectorImageRow::PrepareViewData(TdxEditViewData& viewData, const TdxInspectorCellViewData& cell) {
  TdxInspectorDropDownRow::PrepareViewData(viewData, cell);
  // The base's alignment is replaced only if several lines are wanted.
  if (FMultiLineText) viewData.DrawAlignment = daMultiLine;
  if (auto* image = dynamic_cast<TdxImageEditViewData*>(&viewData)) {
    image->DefaultImages = FDefaultImages;
    // The record gets the addresses of the row's own lists and not copies, so it must not be used
    // once the row has gone.
    image->Descriptions = FDescriptions.get();
    image->ImageIndexes = FImageIndexes.get();
    image->Images = FImages;
    image->ShowDescription = FShowDescription;
    image->Values = FValues.get();
  }
}

// ---- blob

TdxInspectorCustomBlobRow::TdxInspectorCustomBlobRow(TComponent* owner)
    : TdxInspectorDropDownRow(owner), PictureClipboardFormat(PictureClipFormat()) {}

void TdxInspectorCustomBlobRow::Assign(const TPersistent& source) {
  const auto* row = dynamic_cast<const TdxInspectorCustomBlobRow*>(&source);
  if (!row) {
    TdxInspectorDropDownRow::Assign(source);
    return;
  }
  TKindUpdate lock(Inspector());
  TdxInspectorDropDownRow::Assign(source);
  // Copied as one block, so a member added to the settings comes along without a line here.
  Settings = row->Settings;
  SetBlobPaintStyle(row->FBlobPaintStyle);
  FPictureFilter = row->FPictureFilter;
  FBlobEditKind = row->FBlobEditKind;
  SetBlobKind(row->FBlobKind);
}

void TdxInspectorCustomBlobRow::RestoreDefaults() {
  TdxInspectorDropDownRow::RestoreDefaults();
  // Puts each member of the settings back to the value it has in a new row.
  Settings = {};
  FBlobPaintStyle = bpsIcon;
  FBlobEditKind = bekMemo;
  FBlobKind = bkAuto;
}

void TdxInspectorCustomBlobRow::SetBlobKind(TdxBlobKind value) {
  if (value == FBlobKind) return;
  // The kind also bears on how the cell is painted, so a real change of it is reported.
  FBlobKind = value;
  Changed();
}

void TdxInspectorCustomBlobRow::SetBlobPaintStyle(TdxBlobPaintStyle value) {
  if (value == FBlobPaintStyle) return;
  FBlobPaintStyle = value;
  Changed();
}

void TdxInspectorTextBlobRow::SetBlobEditKind(TdxBlobEditKind value) {
  if (value == FBlobEditKind) return;
  FBlobEditKind = value;
  Changed();
}

TGraphicClass TdxInspectorCustomBlobRow::GetGraphicClass() {
  // Starts from the class set on the row, which stands if there is no handler or the handler
  // leaves it alone.
  TGraphicClass graphicClass = PictureGraphicClass;
  if (OnGetGraphicClass) CallHandler(OnGetGraphicClass, this, graphicClass);
  return graphicClass;
}

void TdxInspectorCustomBlobRow::DoAssignPicture(TObject* sender, TPicture*& picture) {
  (void)sender;
  if (OnAssignPicture) CallHandler(OnAssignPicture, this, picture);
}

void TdxInspectorCustomBlobRow::DoGetGraphicClass(TObject* sender, TGraphicClass& graphicClass) {
  (void)sender;
  // The editor's question gets the same answer as the row's own callers, handler included.
  graphicClass = GetGraphicClass();
}

void TdxInspectorCustomBlobRow::DoSavePopupSize(TObject* sender) {
  if (auto* blob = dynamic_cast<TdxInspectorBlobEdit*>(sender)) {
    // The size the user gave the popup is kept in the row's settings, and AssignEditorProperties
    // hands it to the next editor. A sender of another class changes nothing.
    Settings.PopupWidth = blob->FPopupWidth;
    Settings.PopupHeight = blob->FPopupHeight;
  }
}

void TdxInspectorCustomBlobRow::AssignEditorProperties(TdxInplaceEdit* editor) {
  TdxInspectorDropDownRow::AssignEditorProperties(editor);
  auto* blob = dynamic_cast<TdxInplaceBlobEdit*>(editor);
  if (!blob) return;
  // A short name for the settings just for this long copy. The reference is to the row's own
  // block, so the editor gets the present values.
  const TdxInspectorBlobSettings& s = Settings;
  blob->FAlwaysSaveText = s.AlwaysSaveText;
  blob->SetBlobEditKind(GetBlobEditKind());
  blob->SetBlobPaintStyle(FBlobPaintStyle);
  blob->FMemoCharCase = s.MemoCharCase;
  blob->FMemoHideScrollBars = s.MemoHideScrollBars;
  blob->FMemoMaxLength = s.MemoMaxLength;
  blob->FMemoOEMConvert = s.MemoOEMConvert;
  blob->FMemoScrollBars = s.MemoScrollBars;
  blob->FMemoSelectionBar = s.MemoSelectionBar;
  blob->FMemoWantReturns = s.MemoWantReturns;
  blob->FMemoWantTabs = s.MemoWantTabs;
  blob->FMemoWordWrap = s.MemoWordWrap;
  blob->FPictureAutoSize = s.PictureAutoSize;
  blob->FPictureClipboardFormat = PictureClipboardFormat;
  blob->FPictureFilter = FPictureFilter;
  blob->FPictureGraphicClass = PictureGraphicClass;
  blob->FPictureTransparency = s.PictureTransparency;
  blob->FPopupHeight = s.PopupHeight;
  blob->FPopupWidth = s.PopupWidth;
  blob->FShowExPopupItems = s.ShowExPopupItems;
  blob->FShowPicturePopup = s.ShowPicturePopup;
  blob->FSizeablePopup = s.SizeablePopup;
  blob->FOnAssignPicture = WhileAlive([this](TObject* sender, TPicture*& picture) {
    DoAssignPicture(sender, picture);
  });
  blob->FOnGetGraphicClass = WhileAlive([this](TObject* sender, TGraphicClass& c) { DoGetGraphicClass(sender, c); });
  blob->FOnSavePopupSize = WhileAlive([this](TObject* sender) { DoSavePopupSize(sender); });
}

void TdxInspectorCustomBlobRow::WriteEditorValue(TdxInplaceEdit* editor, Variant& value) {
  // The base still has to load the editor, but the value it reports is not wanted: it goes into a
  // scratch variable, and the row's text is reported in its place.
  Variant scratch;
  TdxInspectorDropDownRow::WriteEditorValue(editor, scratch);
  value = Variant(EditText());
  // A blob editor is given the text separately, since its data is read back through BlobData and
  // not through the edit text.
  if (auto* blob = dynamic_cast<TdxInplaceBlobEdit*>(editor)) blob->SetBlobText(EditText());
}

void TdxInspectorCustomBlobRow::ReadEditorValue(TdxInplaceEdit* editor, Variant& value) {
  // What the editor holds as blob data is stored as the row's text. With any other editor the
  // row's text is reported unchanged.
  if (auto* blob = dynamic_cast<TdxInplaceBlobEdit*>(editor))
    StoreEditText(blob->BlobData(), value);
  else
    value = Variant(EditText());
}

void TdxInspectorCustomBlobRow::PrepareViewData(TdxEditViewData& viewData, const TdxInspectorCellViewData& cell) {
  TdxInspectorDropDownRow::PrepareViewData(viewData, cell);
  auto* blob = dynamic_cast<TdxBlobEditViewData*>(&viewData);
  if (!blob) return;
  Variant value;
  GetBlobValue(value);
  blob->BlobEditKind = GetBlobEditKind();
  blob->BlobPaintStyle = FBlobPaintStyle;
  blob->Images = &GetBlobGlyphImages();
  // A null value and an empty text count alike, so a cell whose text is empty is painted as one
  // without a value.
  blob->IsNull = VarIsNull(value) || EditValueText(value).empty();
  // The text style paints the contents themselves; the other styles get the display text, which
  // GetBlobDisplayText supplies.
  if (FBlobPaintStyle == bpsText) {
    blob->Data = Variant(EditValueText(value));
  } else {
    WideString text;
    GetBlobDisplayText(text);
    blob->Data = Variant(text);
  }
}

// ---- graphic

TdxInspectorGraphicRow::TdxInspectorGraphicRow(TComponent* owner)
    : TdxInspectorRow(owner),
      ClipboardFormat(PictureClipFormat()),
      FPicture(std::make_unique<TPicture>()),
      FPopupToolBar(std::make_unique<TdxPopupToolBarWindow>(nullptr)) {}

TdxInspectorGraphicRow::~TdxInspectorGraphicRow() = default;

void TdxInspectorGraphicRow::SetFlag(bool& field, bool value) {
  // Used by the row's switches, so that a value set twice does not cause a second report.
  if (value == field) return;
  field = value;
  Changed();
}

void TdxInspectorGraphicRow::SetGraphicTransparency(TdxGraphicEditTransparency value) {
  if (value == FGraphicTransparency) return;
  FGraphicTransparency = value;
  Changed();
}

void TdxInspectorGraphicRow::SetPopupToolbarPosStored(bool value) {
  FPopupToolbarPosStored = value;
  // Without a stored position the last one is forgotten as well, so a position left over from
  // before does not reach the next editor.
  if (!value) PopupToolbarPos = kNoToolbarPos;
}

void TdxInspectorGraphicRow::Assign(const TPersistent& source) {
  const auto* row = dynamic_cast<const TdxInspectorGraphicRow*>(&source);
  if (!row) {
    TdxInspectorRow::Assign(source);
    return;
  }
  TKindUpdate lock(Inspector());
  TdxInspectorRow::Assign(source);
  SetCenter(row->FCenter);
  ClipboardFormat = row->ClipboardFormat;
  CustomFilter = row->CustomFilter;
  SetCustomGraphic(row->FCustomGraphic);
  DblClickActivate = row->DblClickActivate;
  SetGraphicTransparency(row->FGraphicTransparency);
  // The toolbar's layout is copied into this row's own toolbar object; the two rows do not share
  // one.
  FPopupToolBar->Assign(*row->FPopupToolBar);
  PopupToolbarPos = row->PopupToolbarPos;
  // Copied directly, after the position: the setter would replace the position just copied if the
  // mark is false.
  FPopupToolbarPosStored = row->FPopupToolbarPosStored;
  SetQuickDraw(row->FQuickDraw);
  SetStretch(row->FStretch);
}

void TdxInspectorGraphicRow::RestoreDefaults() {
  TdxInspectorRow::RestoreDefaults();
  // Fields are set directly. The clipboard format, the filter and the toolbar position are not
  // among the settings reset here.
  FCenter = true;
  FCustomGraphic = false;
  DblClickActivate = true;
  FGraphicTransparency = gtDefault;
  FPopupToolbarPosStored = true;
  FQuickDraw = false;
  FStretch = true;
}

TGraphicClass TdxInspectorGraphicRow::GetGraphicClass() {
  TGraphicClass graphicClass = nullptr;
  // Without a handler the answer is null, and so it is if the handler leaves the class alone;
  // callers pass that null on when they load the picture.
  if (!OnGetGraphicClass) return graphicClass;
  // Asked as the editor loads the row's value or a paint draws it: a handler
  // that frees rows or hides the editor ends that walk.
  const auto ask = [&] { CallHandler(OnGetGraphicClass, this, graphicClass); };
  // A row outside an inspector has no walk to protect, so its handler is called directly.
  if (TCustomdxInspectorControl* inspector = Inspector())
    inspector->PaintWalks().Raise(ask);
  else
    ask();
  return graphicClass;
}

void TdxInspectorGraphicRow::DoAssignPicture(TObject* sender, TPicture*& picture) {
  (void)sender;
  if (OnAssignPicture) CallHandler(OnAssignPicture, this, picture);
}

void TdxInspectorGraphicRow::DoCustomClick(TObject* sender) {
  (void)sender;
  if (OnCustomClick) CallHandler(OnCustomClick, this);
}

void TdxInspectorGraphicRow::DoGetGraphicClass(TObject* sender, TGraphicClass& graphicClass) {
  (void)sender;
  graphicClass = GetGraphicClass();
}

void TdxInspectorGraphicRow::AssignEditorProperties(TdxInplaceEdit* editor) {
  TdxInspectorRow::AssignEditorProperties(editor);
  auto* graphic = dynamic_cast<TdxInplaceGraphicEdit*>(editor);
  if (!graphic) return;
  graphic->SetCenter(FCenter);
  graphic->FClipboardFormat = ClipboardFormat;
  graphic->FCustomFilter = CustomFilter;
  graphic->FDblClickActivate = DblClickActivate;
  graphic->SetGraphicTransparency(FGraphicTransparency);
  graphic->ToolbarLayout().Assign(*FPopupToolBar);
  graphic->FToolbarPos = PopupToolbarPos;
  graphic->SetToolbarPosStored(FPopupToolbarPosStored);
  graphic->FQuickDraw = FQuickDraw;
  graphic->SetStretch(FStretch);
  graphic->FOnAssignPicture = WhileAlive([this](TObject* sender, TPicture*& picture) {
    DoAssignPicture(sender, picture);
  });
  graphic->FOnCustomClick = WhileAlive([this](TObject* sender) { DoCustomClick(sender); });
  graphic->FOnGetGraphicClass = WhileAlive([this](TObject* sender, TGraphicClass& c) { DoGetGraphicClass(sender, c); });
}

void TdxInspectorGraphicRow::WriteEditorValue(TdxInplaceEdit* editor, Variant& value) {
  // The base's value goes into a scratch variable; what is reported is the picture's value,
  // whatever class the editor has.
  Variant scratch;
  TdxInspectorRow::WriteEditorValue(editor, scratch);
  value = GetPictureValue();
  auto* graphic = dynamic_cast<TdxInplaceGraphicEdit*>(editor);
  if (!graphic) return;
  graphic->SetBounds(0, 0, 0, 0);
  graphic->SetText(WideString());
  // Loaded last, into the editor's own picture, with the class the row answers. The row's
  // FPicture, which serves the painted cells, is not touched.
  LoadPictureFromValue(graphic->Picture(), GetGraphicClass(), value);
}

void TdxInspectorGraphicRow::ReadEditorValue(TdxInplaceEdit* editor, Variant& value) {
  // The picture goes back as text, the form in which the row stores its value. With any other
  // editor the row's text stays the value.
  if (auto* graphic = dynamic_cast<TdxInplaceGraphicEdit*>(editor))
    StoreEditText(SavePictureToText(&graphic->Picture()), value);
  else
    value = Variant(EditText());
}

void TdxInspectorGraphicRow::PrepareViewData(TdxEditViewData& viewData, const TdxInspectorCellViewData& cell) {
  TdxInspectorRow::PrepareViewData(viewData, cell);
  auto* graphic = dynamic_cast<TdxGraphicEditViewData*>(&viewData);
  if (!graphic) return;
  // In a designer a row with a custom graphic shows an empty picture, and neither its value nor
  // its handler is asked. In a running program the value is loaded at each paint.
  if (FCustomGraphic && (ComponentState() & csDesigning))
    FPicture->Assign(TPicture());
  else
    LoadCellPicture(*FPicture, GetGraphicClass(), GetPictureValue());
  // Set after the loading, because it applies to the graphic the load has produced. The default
  // setting leaves the graphic as it came.
  if (FGraphicTransparency != gtDefault && FPicture->Graphic())
    FPicture->Graphic()->SetTransparent(FGraphicTransparency == gtTransparent);
  // The record refers to the row's picture and does not copy it, so it holds until the next call
  // for this row loads another.
  graphic->Picture = FPicture.get();
  // Emptied so that no text is painted with the picture.
  graphic->Data = Variant();
  graphic->Center = FCenter;
  graphic->QuickDraw = FQuickDraw;
  graphic->Stretch = FStretch;
  graphic->TempTransparentBitmap = nullptr;
  graphic->OffsetSize = RECT{};
}

// ---- the unit's start-up

namespace {
// One table serves both start-up and shutdown, so a row class added here is registered and
// unregistered without further changes. Its order is the order of registration.
const TClass kTextRowClasses[] = {
    &TdxInspectorTextMaskRow::StaticClassInfo(),     &TdxInspectorTextDateRow::StaticClassInfo(),
    &TdxInspectorTextCheckRow::StaticClassInfo(),    &TdxInspectorTextCalcRow::StaticClassInfo(),
    &TdxInspectorTextButtonRow::StaticClassInfo(),   &TdxInspectorTextSpinRow::StaticClassInfo(),
    &TdxInspectorTextPickRow::StaticClassInfo(),     &TdxInspectorTextImageRow::StaticClassInfo(),
    &TdxInspectorTextTimeRow::StaticClassInfo(),     &TdxInspectorTextCurrencyRow::StaticClassInfo(),
    &TdxInspectorTextHyperLinkRow::StaticClassInfo(), &TdxInspectorTextBlobRow::StaticClassInfo(),
    &TdxInspectorTextMRURow::StaticClassInfo(),      &TdxInspectorTextPopupRow::StaticClassInfo(),
    &TdxInspectorTextMemoRow::StaticClassInfo(),     &TdxInspectorTextGraphicRow::StaticClassInfo(),
};
}  // namespace

bool InspectorRowsUnitStartup() {
  // The first call does the work; later calls just raise the count and answer true.
  if (gRowsStartCount++ > 0) return true;
  // Loaded before any check row exists, since the constructor copies both texts. A row made
  // earlier would start with two empty texts and would take an empty value for checked.
  gDefaultValueChecked = LoadResString(&kCheckTrueText);
  gDefaultValueUnchecked = LoadResString(&kCheckFalseText);
  for (TClass c : kTextRowClasses) RegisterClass(c);
  return true;
}

void InspectorRowsUnitShutdown() {
  if (gRowsStartCount == 0) return;
  // Goes straight to 0: one shutdown ends the unit however many starts came before, and a start
  // after it does the whole work again.
  gRowsStartCount = 0;
  // The classes are taken out in the reverse of the order they were registered in.
  for (auto it = std::rbegin(kTextRowClasses); it != std::rend(kTextRowClasses); ++it) UnRegisterClass(*it);
  // Check rows still alive keep their own copies of the texts.
  gDefaultValueChecked.clear();
  gDefaultValueUnchecked.clear();
}

}  // namespace tvk
