/*
 * Gives each kind of inspector row a class that keeps its editor settings in fields and names,
 * through GetEditorClass, the in-place editor class that goes with it. AssignEditorProperties
 * receives the editor to be set up, the Read and Write methods carry the value as a Variant, and
 * PrepareViewData does for a painted cell what the editor set-up does for an edited one. Date,
 * calculator, pick, pop-up, button, image and blob rows build on the shared drop-down row, and the
 * MRU row builds on the pick row. A macro then derives a text variant from each concrete kind,
 * which supplies the text that the kinds otherwise get from the base row. Some setters only store,
 * while text variants report new text through Changed().
 */
#pragma once
// The inspector's row types: each pairs an in-place editor with a row, carries
// the editor's settings, converts the value between the row's text and the
// editor, and prepares the view data so that a value cell paints as the editor
// shows it. Each kind has a text variant that keeps its value as a text, and
// an editor class of its own so the inspector keeps its editors apart.
#include "XPDXEdits.h"
#include "dxBlobEdit.h"
#include "dxCheckEdit.h"
#include "dxEditor.h"
#include "dxGraphicEdit.h"
#include "Menus.h"
#include "dxDropDownEdit.h"
#include "dxImageEdit.h"
#include "dxInspct.h"
#include "dxMRUEdit.h"
#include "dxMemoEdit.h"
#include "dxPopupEdit.h"
#include "dxPopupEdits.h"
#include "dxValueEdits.h"

namespace tvk {

// An inspector's editor class: the library editor under a class of its own.
#define TVK_INSPECTOR_EDITOR(Name, Base) \
  class Name : public Base {             \
  public:                                \
    TVK_CLASS(Name, Base)                \
    using Base::Base;                    \
  };

// Each use defines a class that adds nothing but its own identity and the base's constructors.
// That identity is the point: EditorClassOf gives a different answer for it than for the plain
// in-place editor of the same kind. The macro's text already ends in a semicolon, so the uses
// carry none.
TVK_INSPECTOR_EDITOR(TdxInspectorMaskEdit, TdxInplaceMaskEdit)
TVK_INSPECTOR_EDITOR(TdxInspectorDropDownEdit, TdxInplaceDropDownEdit)
TVK_INSPECTOR_EDITOR(TdxInspectorCheckEdit, TdxInplaceCheckEdit)
TVK_INSPECTOR_EDITOR(TdxInspectorSpinEdit, TdxInplaceSpinEdit)
TVK_INSPECTOR_EDITOR(TdxInspectorTimeEdit, TdxInplaceTimeEdit)
TVK_INSPECTOR_EDITOR(TdxInspectorCurrencyEdit, TdxInplaceCurrencyEdit)
TVK_INSPECTOR_EDITOR(TdxInspectorMemoEdit, TdxInplaceMemoEdit)
TVK_INSPECTOR_EDITOR(TdxInspectorDateEdit, TdxInplaceDateEdit)
TVK_INSPECTOR_EDITOR(TdxInspectorCalcEdit, TdxInplaceCalcEdit)
TVK_INSPECTOR_EDITOR(TdxInspectorPickEdit, TdxInplacePickEdit)
TVK_INSPECTOR_EDITOR(TdxInspectorButtonEdit, TdxInplaceButtonEdit)
TVK_INSPECTOR_EDITOR(TdxInspectorMRUEdit, TdxInplaceMRUEdit)
TVK_INSPECTOR_EDITOR(TdxInspectorImageEdit, TdxInplaceImageEdit)
TVK_INSPECTOR_EDITOR(TdxInspectorHyperLinkEdit, TdxInplaceHyperLinkEdit)
TVK_INSPECTOR_EDITOR(TdxInspectorBlobEdit, TdxInplaceBlobEdit)
TVK_INSPECTOR_EDITOR(TdxInspectorGraphicEdit, TdxInplaceGraphicEdit)
// TdxInspectorPopupEdit is the editor library's own.

// Whether a row's editors edit Unicode text (its inspector's, or while it has none, its owner's setting).
bool IsRowUnicodeMode(const TdxInspectorRow& row);

// The mask has two sources: one set on the row, or the one DefaultEditMask answers with. A derived
// kind changes the default by overriding that method, and rows that never had a mask set follow it
// without being touched.
class TdxInspectorMaskRow : public TdxInspectorRow {
public:
  TVK_INSPECTOR_ROW(TdxInspectorMaskRow, TdxInspectorRow)
  using TdxInspectorRow::TdxInspectorRow;
  // The source may be any persistent object, so an override has to find out whether it is a row of
  // its own kind before it reads that kind's settings. A new setting has to be added here too, or
  // copies of the row lose it.
  void Assign(const TPersistent& source) override;
  void RestoreDefaults() override;
  // This and AssignEditorProperties belong together: the editor arrives there by its base type,
  // and the class named here tells which concrete type it can be treated as. Change one and the
  // other has to be looked at.
  TdxInplaceEditClassType GetEditorClass() const override;
  void AssignEditorProperties(TdxInplaceEdit* editor) override;
  // The Variant comes by reference here and in ReadEditorValue, so a conversion can replace the
  // caller's value in place instead of returning a new one.
  void WriteEditorValue(TdxInplaceEdit* editor, Variant& value) override;
  void ReadEditorValue(TdxInplaceEdit* editor, Variant& value) override;
  virtual WideString DefaultEditMask() const { return {}; }
  // The flag decides, not the text: an empty mask that was set on purpose stays empty and does not
  // fall back to the default. The result is returned by value because DefaultEditMask builds a
  // temporary, to which a reference would dangle.
  WideString EditMask() const { return FAssignedEditMask ? FEditMask : DefaultEditMask(); }
  void SetEditMask(const WideString& value);
  bool EditMaskAssigned() const { return FAssignedEditMask; }
  // A mask that was set but equals the default counts as not stored. Such a row follows the
  // default again once it is loaded back, even if the default has changed since.
  bool EditMaskStored() const { return FAssignedEditMask && FEditMask != DefaultEditMask(); }
  bool IgnoreMaskBlank() const { return FIgnoreMaskBlank; }
  void SetIgnoreMaskBlank(bool value) { FIgnoreMaskBlank = value; }

private:
  // Kept apart from FEditMask because an empty text is a valid setting and so can't stand for "not
  // set". Writing FEditMask without this flag has no effect on what EditMask() returns.
  bool FAssignedEditMask = false;
  WideString FEditMask;
  bool FIgnoreMaskBlank = false;
};

using TdxToggleEvent = std::function<void(TObject* Sender, const WideString& Text, TdxCheckBoxState State)>;

// Shows a text as one of three check box states. The row keeps one text for each state, and the
// two conversion methods go between text and state, so the row's value remains a text throughout.
class TdxInspectorCheckRow : public TdxInspectorRow {
public:
  TVK_INSPECTOR_ROW(TdxInspectorCheckRow, TdxInspectorRow)
  explicit TdxInspectorCheckRow(TComponent* owner);
  void Assign(const TPersistent& source) override;
  void RestoreDefaults() override;
  TdxInplaceEditClassType GetEditorClass() const override { return EditorClassOf<TdxInspectorCheckEdit>(); }
  void AssignEditorProperties(TdxInplaceEdit* editor) override;
  void WriteEditorValue(TdxInplaceEdit* editor, Variant& value) override;
  void ReadEditorValue(TdxInplaceEdit* editor, Variant& value) override;
  void EditChange(TObject* sender) override;
  int CalcMinHeight(TCanvas& canvas) override;
  bool IsTextCut(bool forValue, const RECT& rect, WideString& text) override;
  // The view data also comes by its base type. A setting that affects the look has to reach both
  // this and AssignEditorProperties; if only one gets it, the cell changes its look when editing
  // starts or ends.
  void PrepareViewData(TdxEditViewData& viewData, const TdxInspectorCellViewData& cell) override;

  // Sees only the text, so the three value texts should differ: if two states share a text,
  // GetCheckBoxValue writes the same text for both and reading it back can give only one of them.
  TdxCheckBoxState GetCheckBoxState(const WideString& text) const;
  WideString GetCheckBoxValue(TdxCheckBoxState state) const;
  bool AllowGrayed() const { return FAllowGrayed; }
  // A plain store that doesn't call Changed(), so neither a painted cell nor an open editor learns
  // of the new value from here. Other one-line setters in these rows work the same way.
  void SetAllowGrayed(bool value) { FAllowGrayed = value; }
  bool Border3D() const { return FBorder3D; }
  void SetBorder3D(bool value);
  // Not const, because reading can create the bitmap. Calling it just to find out whether the row
  // has a glyph would give the row one.
  TBitmap* Glyph();  // made on first read
  void SetGlyph(const TBitmap* value);
  int GlyphCount() const { return FGlyphCount; }
  void SetGlyphCount(int value);
  TdxShowNullFieldStyle ShowNullFieldStyle() const { return FShowNullFieldStyle; }
  void SetShowNullFieldStyle(TdxShowNullFieldStyle value);
  const WideString& ValueChecked() const { return FValueChecked; }
  void SetValueChecked(const WideString& value);
  const WideString& ValueGrayed() const { return FValueGrayed; }
  void SetValueGrayed(const WideString& value);
  const WideString& ValueUnchecked() const { return FValueUnchecked; }
  void SetValueUnchecked(const WideString& value);
  // Empty until a handler is set. Calling an empty std::function throws std::bad_function_call, so
  // this and the other events in these rows have to be tested before they are called.
  TdxToggleEvent OnToggleClick;

private:
  // Takes the field to change by reference, so that one body can serve the texts for checked,
  // grayed and unchecked alike.
  void SetString(WideString& field, const WideString& value);
  bool FAllowGrayed = false;
  bool FBorder3D = false;
  // Null means that no bitmap has been made yet. Code inside the row that only wants to know this
  // should test the pointer and not call Glyph().
  std::unique_ptr<TBitmap> FGlyph;
  int32_t FGlyphCount = 6;
  TdxShowNullFieldStyle FShowNullFieldStyle = nsUnchecked;
  WideString FValueChecked, FValueGrayed, FValueUnchecked;
};

// These are bit numbers, not masks, and go through Bit() before use. Bit 0 stands for the minimum
// and bit 1 for the maximum, so a set of 2 means that only the maximum was assigned, and 3 means
// both. The currency row uses the same numbering for its own limits.
enum TdxSpinRowValue { srMinValue, srMaxValue };
using TdxSpinRowValues = unsigned;  // bit n: value n

// A limit is written when it was assigned and differs from the kind's default.
inline bool SpinRowValueStored(TdxSpinRowValues assigned, TdxSpinRowValue which, double value, double byDefault) {
  // With assigned = 1, value = 5 and a default of 0, the minimum is stored; with value = 0 it is
  // not, although it was assigned. With assigned = 2 the minimum is not stored whatever its value,
  // since its bit is clear. The comparison is exact, so the smallest difference from the default
  // counts.
  return (assigned & Bit(which)) && value != byDefault;
}

// The limits work like the mask row's mask: a bit tells whether a limit was set, and a virtual
// method answers while it wasn't. The two limits are independent, so one can be set while the
// other still follows its default.
class TdxInspectorSpinRow : public TdxInspectorRow {
public:
  TVK_INSPECTOR_ROW(TdxInspectorSpinRow, TdxInspectorRow)
  using TdxInspectorRow::TdxInspectorRow;
  void Assign(const TPersistent& source) override;
  void RestoreDefaults() override;
  TdxInplaceEditClassType GetEditorClass() const override { return EditorClassOf<TdxInspectorSpinEdit>(); }
  void AssignEditorProperties(TdxInplaceEdit* editor) override;
  void WriteEditorValue(TdxInplaceEdit* editor, Variant& value) override;
  void ReadEditorValue(TdxInplaceEdit* editor, Variant& value) override;
  void PrepareViewData(TdxEditViewData& viewData, const TdxInspectorCellViewData& cell) override;
  // Asked on each read while the matching bit is clear, so an override may compute its answer, and
  // a change in it shows at once in rows whose limit was never set.
  virtual double DefaultMinValue() const { return 0; }
  virtual double DefaultMaxValue() const { return 0; }
  // Derived kinds choose the value type by overriding this; the row has no field for it. The text
  // variant at the end of the header overrides it with a stored type.
  virtual TdxValueType GetValueType() const { return vtInt; }

  TdxSpinRowValues AssignedSpinValues() const { return FAssignedValues; }
  bool EditorEnabled() const { return FEditorEnabled; }
  void SetEditorEnabled(bool value) { FEditorEnabled = value; }
  double Increment() const { return FIncrement; }
  void SetIncrement(double value) { FIncrement = value; }
  // Has no assigned flag, unlike the limits, so an increment of 1 set on purpose can't be told
  // from one never touched. Both count as not stored, and the result after loading is the same.
  bool IncrementStored() const { return FIncrement != 1.0; }
  bool MinValueStored() const { return SpinRowValueStored(FAssignedValues, srMinValue, FMinValue, DefaultMinValue()); }
  bool MaxValueStored() const { return SpinRowValueStored(FAssignedValues, srMaxValue, FMaxValue, DefaultMaxValue()); }
  // With FAssignedValues = 1 and FMinValue = -5 this gives -5, while MaxValue() still asks
  // DefaultMaxValue(). An assigned 0 is a real limit here and hides a default other than 0.
  double MinValue() const { return (FAssignedValues & Bit(srMinValue)) ? FMinValue : DefaultMinValue(); }
  void SetMinValue(double value);
  double MaxValue() const { return (FAssignedValues & Bit(srMaxValue)) ? FMaxValue : DefaultMaxValue(); }
  void SetMaxValue(double value);
  bool UseCtrlIncrement() const { return FUseCtrlIncrement; }
  void SetUseCtrlIncrement(bool value) { FUseCtrlIncrement = value; }
  TdxValueType ValueType() const { return GetValueType(); }

private:
  // A limit and its bit have to be set together: the getters ignore FMinValue and FMaxValue as
  // long as the bit is clear. Clearing the bits is enough to return to the defaults, whatever the
  // two fields still hold.
  TdxSpinRowValues FAssignedValues = 0;
  bool FEditorEnabled = true;
  double FIncrement = 1.0, FMinValue = 0, FMaxValue = 0;
  bool FUseCtrlIncrement = true;
};

// Overrides only the reading side of the value conversion and leaves WriteEditorValue and
// PrepareViewData to the base row. A change in how the base handles either of them therefore
// reaches time rows directly.
class TdxInspectorTimeRow : public TdxInspectorRow {
public:
  TVK_INSPECTOR_ROW(TdxInspectorTimeRow, TdxInspectorRow)
  using TdxInspectorRow::TdxInspectorRow;
  void Assign(const TPersistent& source) override;
  void RestoreDefaults() override;
  TdxInplaceEditClassType GetEditorClass() const override { return EditorClassOf<TdxInspectorTimeEdit>(); }
  void AssignEditorProperties(TdxInplaceEdit* editor) override;
  void ReadEditorValue(TdxInplaceEdit* editor, Variant& value) override;
  TdxTimeEditFormat TimeEditFormat() const { return FTimeEditFormat; }
  void SetTimeEditFormat(TdxTimeEditFormat value) { FTimeEditFormat = value; }
  bool UseCtrlIncrement() const { return FUseCtrlIncrement; }
  void SetUseCtrlIncrement(bool value) { FUseCtrlIncrement = value; }

private:
  TdxTimeEditFormat FTimeEditFormat = tfHourMinSec;
  bool FUseCtrlIncrement = true;
};

// Combines limits that work as in the spin row with a display format that may come from the system
// or from the user. The row keeps its own set of assigned bits, but shares the rule for storing a
// limit through SpinRowValueStored.
class TdxInspectorCurrencyRow : public TdxInspectorRow {
public:
  TVK_INSPECTOR_ROW(TdxInspectorCurrencyRow, TdxInspectorRow)
  explicit TdxInspectorCurrencyRow(TComponent* owner);
  void Assign(const TPersistent& source) override;
  void RestoreDefaults() override;
  TdxInplaceEditClassType GetEditorClass() const override { return EditorClassOf<TdxInspectorCurrencyEdit>(); }
  void AssignEditorProperties(TdxInplaceEdit* editor) override;
  void WriteEditorValue(TdxInplaceEdit* editor, Variant& value) override;
  void ReadEditorValue(TdxInplaceEdit* editor, Variant& value) override;
  void PrepareViewData(TdxEditViewData& viewData, const TdxInspectorCellViewData& cell) override;
  // Returns a Variant and not a double, which leaves an override free to answer with no number at
  // all.
  virtual Variant GetNumericValue();
  virtual double DefaultMinValue() const { return 0; }
  virtual double DefaultMaxValue() const { return 0; }
  // The system's currency settings changed: a format never set follows them.
  void SettingsChanged() override;

  int DecimalPlaces() const { return int(FDecimalPlaces); }
  // The lower bound matters because the field is unsigned: without it, -1 would be kept as
  // 4294967295. The upper bound keeps the cast back to int in DecimalPlaces() within range.
  void SetDecimalPlaces(int value) { FDecimalPlaces = uint32_t(ClampSize(value, 0, INT_MAX)); }
  const WideString& DisplayFormat() const { return FDisplayFormat; }
  void SetDisplayFormat(const WideString& value);
  bool DisplayFormatStored() const { return FDisplayFormatStored; }
  bool MinValueStored() const { return SpinRowValueStored(FAssignedSpin, srMinValue, FMinValue, DefaultMinValue()); }
  bool MaxValueStored() const { return SpinRowValueStored(FAssignedSpin, srMaxValue, FMaxValue, DefaultMaxValue()); }
  double MinValue() const { return (FAssignedSpin & Bit(srMinValue)) ? FMinValue : DefaultMinValue(); }
  void SetMinValue(double value);
  double MaxValue() const { return (FAssignedSpin & Bit(srMaxValue)) ? FMaxValue : DefaultMaxValue(); }
  void SetMaxValue(double value);
  bool Nullable() const { return FNullable; }
  void SetNullable(bool value);
  const WideString& NullString() const { return FNullString; }
  void SetNullString(const WideString& value);
  bool UseThousandSeparator() const { return FUseThousandSeparator; }
  void SetUseThousandSeparator(bool value) { FUseThousandSeparator = value; }

private:
  // Bit 0 belongs to FMinValue and bit 1 to FMaxValue. At 0, both limits come from the virtual
  // defaults and the two fields are ignored.
  TdxSpinRowValues FAssignedSpin = 0;
  uint32_t FDecimalPlaces = 2;
  WideString FDisplayFormat;
  // A flag is needed because the text alone can't tell: a format set by hand may happen to equal
  // the one from the system, and must still stay as it is when the system's settings change.
  bool FDisplayFormatStored = false;
  double FMaxValue = 0, FMinValue = 0;
  bool FNullable = false;
  WideString FNullString;
  bool FUseThousandSeparator = false;
};

class TdxInspectorMemoRow : public TdxInspectorRow {
public:
  TVK_INSPECTOR_ROW(TdxInspectorMemoRow, TdxInspectorRow)
  using TdxInspectorRow::TdxInspectorRow;
  void Assign(const TPersistent& source) override;
  void RestoreDefaults() override;
  TdxInplaceEditClassType GetEditorClass() const override { return EditorClassOf<TdxInspectorMemoEdit>(); }
  void AssignEditorProperties(TdxInplaceEdit* editor) override;
  void PrepareViewData(TdxEditViewData& viewData, const TdxInspectorCellViewData& cell) override;
  // The memo text is the row's edit text unless a derived kind keeps its text elsewhere and
  // overrides this. Code that needs the whole memo should ask here, so that it respects such an
  // override.
  virtual WideString GetMemoText() { return EditText(); }
  bool HideScrollBars() const { return FHideScrollBars; }
  void SetHideScrollBars(bool value) { FHideScrollBars = value; }
  TScrollStyle ScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle value) { FScrollBars = value; }
  bool SelectionBar() const { return FSelectionBar; }
  void SetSelectionBar(bool value);
  bool WantReturns() const { return FWantReturns; }
  void SetWantReturns(bool value) { FWantReturns = value; }
  bool WantTabs() const { return FWantTabs; }
  void SetWantTabs(bool value) { FWantTabs = value; }
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool value) { FWordWrap = value; }

private:
  bool FHideScrollBars = true;
  TScrollStyle FScrollBars = TScrollStyle::ssNone;
  // These defaults are not those of the memo in a blob row's pop-up: there tabs are wanted and
  // both scroll bars are on, while here tabs are off and there are no scroll bars.
  bool FSelectionBar = false, FWantReturns = true, FWantTabs = false, FWordWrap = true;
};

// The drop-down base: the settings every drop-down kind shares; cells never show its button.
class TdxInspectorDropDownRow : public TdxInspectorRow {
public:
  TVK_INSPECTOR_ROW(TdxInspectorDropDownRow, TdxInspectorRow)
  using TdxInspectorRow::TdxInspectorRow;
  void Assign(const TPersistent& source) override;
  void RestoreDefaults() override;
  TdxInplaceEditClassType GetEditorClass() const override { return EditorClassOf<TdxInspectorDropDownEdit>(); }
  void AssignEditorProperties(TdxInplaceEdit* editor) override;
  void PrepareViewData(TdxEditViewData& viewData, const TdxInspectorCellViewData& cell) override;
  // The base leaves value and accept as they came, so the caller's own choice stands. An override
  // can change either through its reference; the pick and image rows have overrides.
  virtual void DoCloseUp(TObject* sender, WideString& value, bool& accept) {
    (void)sender; (void)value; (void)accept;
  }
  virtual void DoEditButtonClick(TObject* sender);

  TBitmap* ButtonGlyph();  // made on first read
  void SetButtonGlyph(const TBitmap* value);
  // Tells whether a glyph exists without making one, which ButtonGlyph() would do. Code that
  // copies or applies the settings can use it to leave rows without a glyph as they are.
  bool ButtonGlyphMade() const { return FButtonGlyph != nullptr; }
  int DropDownRows() const { return FDropDownRows; }
  // At least one row is kept, so 0 or a negative count gives a list of one row and never an empty
  // one.
  void SetDropDownRows(int value) { FDropDownRows = ClampSize(value, 1); }
  int DropDownWidth() const { return FDropDownWidth; }
  void SetDropDownWidth(int value) { FDropDownWidth = ClampSize(value); }  // 0: as wide as the items
  bool ImmediateDropDown() const { return FImmediateDropDown; }
  void SetImmediateDropDown(bool value) { FImmediateDropDown = value; }
  bool ImmediatePopup() const { return FImmediatePopup; }
  void SetImmediatePopup(bool value) { FImmediatePopup = value; }
  TAlignment PopupAlignment() const { return FPopupAlignment; }
  void SetPopupAlignment(TAlignment value) { FPopupAlignment = value; }
  TdxPopupBorderStyle PopupBorder() const { return FPopupBorder; }
  void SetPopupBorder(TdxPopupBorderStyle value) { FPopupBorder = value; }
  TNotifyEvent OnEditButtonClick;

protected:
  std::unique_ptr<TBitmap> FButtonGlyph;
  // Derived kinds can write these protected fields directly and then bypass the setters. Such code
  // has to keep FDropDownRows at 1 or more itself.
  int32_t FDropDownRows = 7, FDropDownWidth = 0;
  bool FImmediateDropDown = false, FImmediatePopup = false;
  TAlignment FPopupAlignment = TAlignment::taLeftJustify;
  TdxPopupBorderStyle FPopupBorder = pbDefault;
};

class TdxInspectorDateRow : public TdxInspectorDropDownRow {
public:
  TVK_INSPECTOR_ROW(TdxInspectorDateRow, TdxInspectorDropDownRow)
  using TdxInspectorDropDownRow::TdxInspectorDropDownRow;
  void Assign(const TPersistent& source) override;
  void RestoreDefaults() override;
  TdxInplaceEditClassType GetEditorClass() const override { return EditorClassOf<TdxInspectorDateEdit>(); }
  void AssignEditorProperties(TdxInplaceEdit* editor) override;
  virtual bool HidesClearButton() const { return false; }
  TDateButtons DateButtons() const { return FDateButtons; }
  // Replaces the whole set; it doesn't add to it. Passing btnToday alone leaves btnClear out, so
  // to keep both they have to be joined again with the | operator.
  void SetDateButtons(TDateButtons value) { FDateButtons = value; }
  TDateOnError DateOnError() const { return FDateOnError; }
  void SetDateOnError(TDateOnError value) { FDateOnError = value; }
  bool DateValidation() const { return FDateValidation; }
  void SetDateValidation(bool value) { FDateValidation = value; }
  bool SaveTime() const { return FSaveTime; }
  void SetSaveTime(bool value) { FSaveTime = value; }
  bool UseEditMask() const { return FUseEditMask; }
  void SetUseEditMask(bool value) { FUseEditMask = value; }
  TdxDateValidateInput OnDateValidateInput;

private:
  TDateButtons FDateButtons = btnToday | btnClear;
  TDateOnError FDateOnError = deToday;
  bool FDateValidation = false, FSaveTime = true, FUseEditMask = false;
};

class TdxInspectorCalcRow : public TdxInspectorDropDownRow {
public:
  TVK_INSPECTOR_ROW(TdxInspectorCalcRow, TdxInspectorDropDownRow)
  using TdxInspectorDropDownRow::TdxInspectorDropDownRow;
  void Assign(const TPersistent& source) override;
  void RestoreDefaults() override;
  TdxInplaceEditClassType GetEditorClass() const override { return EditorClassOf<TdxInspectorCalcEdit>(); }
  void AssignEditorProperties(TdxInplaceEdit* editor) override;
  bool BeepOnError() const { return FBeepOnError; }
  void SetBeepOnError(bool value) { FBeepOnError = value; }
  TdxButtonStyle ButtonStyle() const { return FButtonStyle; }
  void SetButtonStyle(TdxButtonStyle value) { FButtonStyle = value; }
  int Precision() const { return FPrecision; }
  // The value is limited before it is narrowed to a byte. Without that, the cast would wrap
  // around: 300 would be kept as 44, and -1 as 255.
  void SetPrecision(int value) { FPrecision = uint8_t(ClampSize(value, 0, 255)); }
  bool QuickClose() const { return FQuickClose; }
  void SetQuickClose(bool value) { FQuickClose = value; }
  bool ShowButtonFrame() const { return FShowButtonFrame; }
  void SetShowButtonFrame(bool value) { FShowButtonFrame = value; }

private:
  bool FBeepOnError = true;
  TdxButtonStyle FButtonStyle = bsStandard;
  uint8_t FPrecision = 13;
  bool FQuickClose = false, FShowButtonFrame = false;
};

using TdxInspectorPickColumnCloseUp = std::function<void(TObject* Sender, Variant& Value, bool& Accept)>;

// Adds a list of items to the drop-down settings. The row owns the list, which exists from
// construction on, so Items() can hand out a reference without a test. The MRU row inherits all of
// this.
class TdxInspectorPickRow : public TdxInspectorDropDownRow {
public:
  TVK_INSPECTOR_ROW(TdxInspectorPickRow, TdxInspectorDropDownRow)
  explicit TdxInspectorPickRow(TComponent* owner);
  void Assign(const TPersistent& source) override;
  void RestoreDefaults() override;
  TdxInplaceEditClassType GetEditorClass() const override { return EditorClassOf<TdxInspectorPickEdit>(); }
  void AssignEditorProperties(TdxInplaceEdit* editor) override;
  // The text comes as a WideString while OnCloseUp takes a Variant, so a handler needs a converted
  // copy. What it puts there has to be converted back into value, or its change would be lost to
  // the caller.
  void DoCloseUp(TObject* sender, WideString& value, bool& accept) override;
  bool DropDownListStyle() const { return FDropDownListStyle; }
  void SetDropDownListStyle(bool value) { FDropDownListStyle = value; }
  // Gives the live list, not a copy. Edits made through it go straight to the list and don't pass
  // through SetItems.
  TStringList& Items() { return *FItems; }
  void SetItems(const TStrings& value);
  bool CanDeleteText() const { return FCanDeleteText; }
  void SetCanDeleteText(bool value) { FCanDeleteText = value; }
  bool Revertable() const { return FRevertable; }
  void SetRevertable(bool value) { FRevertable = value; }
  bool Sorted() const { return FSorted; }
  void SetSorted(bool value) { FSorted = value; }
  bool PostEditorOnCloseUp = false;
  TdxInspectorPickColumnCloseUp OnCloseUp;

private:
  bool FDropDownListStyle = false;
  std::unique_ptr<TStringList> FItems = std::make_unique<TStringList>();
  bool FCanDeleteText = false, FRevertable = true, FSorted = false;
};

// Drops down a control that belongs to someone else, in a form whose border, caption and size are
// set here. The row keeps only a pointer to that control, so it must learn when the control goes
// away.
class TdxInspectorPopupRow : public TdxInspectorDropDownRow {
public:
  TVK_INSPECTOR_ROW(TdxInspectorPopupRow, TdxInspectorDropDownRow)
  using TdxInspectorDropDownRow::TdxInspectorDropDownRow;
  void Assign(const TPersistent& source) override;
  void RestoreDefaults() override;
  TdxInplaceEditClassType GetEditorClass() const override { return EditorClassOf<TdxInspectorPopupEdit>(); }
  void AssignEditorProperties(TdxInplaceEdit* editor) override;
  bool HideEditCursor() const { return FHideEditCursor; }
  void SetHideEditCursor(bool value) { FHideEditCursor = value; }
  bool PopupAutoSize() const { return FPopupAutoSize; }
  void SetPopupAutoSize(bool value) { FPopupAutoSize = value; }
  int PopupHeight() const { return FPopupHeight; }
  // The limit is the minimum in force at the time of the call, so order matters. With the starting
  // minimum of 100, a height of 80 becomes 100; if the minimum is first lowered to 50, 80 is kept.
  // The width follows the same rule.
  void SetPopupHeight(int value) { FPopupHeight = ClampSize(value, FPopupMinHeight); }
  int PopupMinHeight() const { return FPopupMinHeight; }
  // Raising the minimum above the current height would break the rule that SetPopupHeight keeps,
  // so the two fields have to be looked at together. The same holds for SetPopupMinWidth and the
  // width.
  void SetPopupMinHeight(int value);
  int PopupWidth() const { return FPopupWidth; }
  void SetPopupWidth(int value) { FPopupWidth = ClampSize(value, FPopupMinWidth); }
  int PopupMinWidth() const { return FPopupMinWidth; }
  void SetPopupMinWidth(int value);
  const WideString& PopupFormCaption() const { return FPopupFormCaption; }
  void SetPopupFormCaption(const WideString& value) { FPopupFormCaption = value; }
  bool PopupFormClientEdge() const { return FPopupFormClientEdge; }
  void SetPopupFormClientEdge(bool value) { FPopupFormClientEdge = value; }
  bool PopupFormFlatBorder() const { return FPopupFormFlatBorder; }
  void SetPopupFormFlatBorder(bool value) { FPopupFormFlatBorder = value; }
  bool PopupFormSizeable() const { return FPopupFormSizeable; }
  void SetPopupFormSizeable(bool value) { FPopupFormSizeable = value; }
  TdxPopupEditFormBorderStyle PopupFormBorderStyle() const { return FPopupFormBorderStyle; }
  void SetPopupFormBorderStyle(TdxPopupEditFormBorderStyle value) { FPopupFormBorderStyle = value; }
  TControl* PopupControl() const { return FPopupControl; }
  void SetPopupControl(TControl* value);
  // The editor's pop-up events, answered with the row as sender.
  virtual void DoCloseQuery(TObject* sender, bool& canClose);
  // Has a name of its own because its parameters are exactly those of the base's virtual
  // DoCloseUp. Under that name it would override the drop-down hook instead of being a second one
  // beside it.
  virtual void DoPopupCloseUp(TObject* sender, WideString& text, bool& accept);
  virtual void DoInitPopup(TObject* sender);
  virtual void DoPopup(TObject* sender, const WideString& editText);
  TdxPopupEditCloseQueryEvent OnCloseQuery;
  TdxPopupEditCloseUpEvent OnCloseUp;
  TNotifyEvent OnInitPopup;
  TdxPopupEditPopupEvent OnPopup;

protected:
  // The way a component hears that another one is being removed. FPopupControl has to be cleared
  // when its control goes, since nothing else would keep the pointer from dangling.
  void Notification(TComponent* component, TOperation operation) override;

private:
  TControl* FPopupControl = nullptr;
  TdxPopupEditFormBorderStyle FPopupFormBorderStyle = pbsDialog;
  bool FHideEditCursor = false, FPopupAutoSize = true;
  WideString FPopupFormCaption;
  bool FPopupFormClientEdge = false, FPopupFormFlatBorder = true, FPopupFormSizeable = true;
  // The starting sizes respect their minimums, 200 over 100 in height and 250 over 100 in width.
  // New defaults have to do so as well, because initialisers don't pass through the setters.
  int32_t FPopupHeight = 200, FPopupMinHeight = 100, FPopupMinWidth = 100, FPopupWidth = 250;
};


// The button row's buttons: a change also reaches the row.
class TdxRowEditButtons : public TdxEditButtons {
public:
  TVK_CLASS(TdxRowEditButtons, TdxEditButtons)
  explicit TdxRowEditButtons(TComponent* owner) : TdxEditButtons(owner, CollectionItemClassOf<TdxEditButton>()) {}
  // The collection is not a row itself, so it passes its change on through the row's public
  // RowChanged(). Without this override a changed button would alter the collection only.
  void Update(TCollectionItem* item) override;
};

// Has its own buttons besides the single button glyph of the drop-down base. The buttons, their
// style and the bitmap here are separate from the base's ButtonGlyph, so setting one doesn't
// affect the other.
class TdxInspectorButtonRow : public TdxInspectorDropDownRow {
public:
  TVK_INSPECTOR_ROW(TdxInspectorButtonRow, TdxInspectorDropDownRow)
  explicit TdxInspectorButtonRow(TComponent* owner);
  void Assign(const TPersistent& source) override;
  void RestoreDefaults() override;
  TdxInplaceEditClassType GetEditorClass() const override;
  void AssignEditorProperties(TdxInplaceEdit* editor) override;
  void WriteEditorValue(TdxInplaceEdit* editor, Variant& value) override;
  void PrepareViewData(TdxEditViewData& viewData, const TdxInspectorCellViewData& cell) override;
  virtual void DoButtonClick(TObject* sender, int absoluteIndex);
  // Forwards to Changed() so that an object outside the row classes, such as the button
  // collection, can report a change.
  void RowChanged() { Changed(); }

  bool ButtonOnly() const { return FButtonOnly; }
  void SetButtonOnly(bool value);
  TdxEditButtons& Buttons() { return *FButtons; }
  // Copies the contents into the row's own collection and keeps the object, so a reference
  // obtained earlier from Buttons() stays valid.
  void SetButtons(const TdxEditButtons& value) { FButtons->Assign(value); }
  TdxEditButtonStyle EditButtonStyle() const { return FEditButtonStyle; }
  void SetEditButtonStyle(TdxEditButtonStyle value);
  TShortCut ClickKey() const { return FClickKey; }
  void SetClickKey(TShortCut value) { FClickKey = value; }
  TBitmap& Glyph() { return *FGlyph; }
  void SetGlyph(const TBitmap& value);
  bool HideEditCursor() const { return FHideEditCursor; }
  void SetHideEditCursor(bool value);
  TdxEditButtonClickEvent OnButtonClick;

private:
  bool FButtonOnly = false;
  // Has no initialiser here, unlike FGlyph, since the collection is to be given an owner when it
  // is made. The constructor has to fill it before anything calls Buttons() or SetButtons, as both
  // dereference it untested.
  std::unique_ptr<TdxRowEditButtons> FButtons;
  TdxEditButtonStyle FEditButtonStyle = ebsEllipsis;
  // A shortcut holds the modifier and the key code in one value; this one is Ctrl+Enter.
  TShortCut FClickKey = scCtrl | VK_RETURN;
  std::unique_ptr<TBitmap> FGlyph = std::make_unique<TBitmap>();
  bool FHideEditCursor = false;
};

// Uses the pick row's items and close-up event with an editor class of its own. Its DoButtonClick
// and OnButtonClick stand beside the drop-down base's DoEditButtonClick and OnEditButtonClick, so
// a handler has to be set on the right one of the two events.
class TdxInspectorMRURow : public TdxInspectorPickRow {
public:
  TVK_INSPECTOR_ROW(TdxInspectorMRURow, TdxInspectorPickRow)
  explicit TdxInspectorMRURow(TComponent* owner);
  void Assign(const TPersistent& source) override;
  void RestoreDefaults() override;
  TdxInplaceEditClassType GetEditorClass() const override { return EditorClassOf<TdxInspectorMRUEdit>(); }
  void AssignEditorProperties(TdxInplaceEdit* editor) override;
  void ReadEditorValue(TdxInplaceEdit* editor, Variant& value) override;
  void PrepareViewData(TdxEditViewData& viewData, const TdxInspectorCellViewData& cell) override;
  virtual void DoButtonClick(TObject* sender);
  int MaxItemCount() const { return FMaxItemCount; }
  void SetMaxItemCount(int value) { FMaxItemCount = ClampSize(value); }
  bool ShowEllipsis() const { return FShowEllipsis; }
  void SetShowEllipsis(bool value);
  TNotifyEvent OnButtonClick;

private:
  int32_t FMaxItemCount = 7;
  bool FShowEllipsis = true;
};

class TdxInspectorHyperLinkRow : public TdxInspectorRow {
public:
  TVK_INSPECTOR_ROW(TdxInspectorHyperLinkRow, TdxInspectorRow)
  explicit TdxInspectorHyperLinkRow(TComponent* owner);
  void Assign(const TPersistent& source) override;
  void RestoreDefaults() override;
  TdxInplaceEditClassType GetEditorClass() const override { return EditorClassOf<TdxInspectorHyperLinkEdit>(); }
  void AssignEditorProperties(TdxInplaceEdit* editor) override;
  void PrepareViewData(TdxEditViewData& viewData, const TdxInspectorCellViewData& cell) override;
  virtual void DoStartClick(TObject* sender);
  TColor EditBackgroundColor() const { return FEditBackgroundColor; }
  void SetEditBackgroundColor(TColor value);
  TColor EditFontColor() const { return FEditFontColor; }
  void SetEditFontColor(TColor value);
  bool SingleClick() const { return FSingleClick; }
  void SetSingleClick(bool value);
  TShortCut StartKey() const { return FStartKey; }
  void SetStartKey(TShortCut value) { FStartKey = value; }
  // Returns the row's own font for changing in place. The row can't be given another font object
  // through this, only new attributes for the one it has.
  TFont& LinkFont() { return *FLinkFont; }
  TNotifyEvent OnStartClick;

private:
  void RefreshLinkFont();
  // A TColor holds blue in the high byte and red in the low one, so 0xFF0000 is pure blue and not
  // red. The background is white.
  TColor FEditBackgroundColor = 0xFFFFFF, FEditFontColor = 0xFF0000;
  std::unique_ptr<TFont> FLinkFont = std::make_unique<TFont>();
  bool FSingleClick = false;
  TShortCut FStartKey = scCtrl | VK_RETURN;
};

using TdxInspectorImageColumnCloseUp = std::function<void(TObject* Sender, WideString& Value, bool& Accept)>;

// Finds an image and a description for the row's text through three string lists, and draws from
// image lists that belong to others. It follows changes in those image lists through change links
// and their removal through Notification.
class TdxInspectorImageRow : public TdxInspectorDropDownRow {
public:
  TVK_INSPECTOR_ROW(TdxInspectorImageRow, TdxInspectorDropDownRow)
  explicit TdxInspectorImageRow(TComponent* owner);
  ~TdxInspectorImageRow() override;
  void Assign(const TPersistent& source) override;
  void RestoreDefaults() override;
  TdxInplaceEditClassType GetEditorClass() const override { return EditorClassOf<TdxInspectorImageEdit>(); }
  void AssignEditorProperties(TdxInplaceEdit* editor) override;
  void PrepareViewData(TdxEditViewData& viewData, const TdxInspectorCellViewData& cell) override;
  void DoCloseUp(TObject* sender, WideString& value, bool& accept) override;
  int CalcMinHeight(TCanvas& canvas) override;
  bool IsTextCut(bool forValue, const RECT& rect, WideString& text) override;
  int GetImageIndex(const WideString& text) const;
  // Hands back two results for one text through the reference parameters, where GetImageIndex
  // gives the image alone. The caller's variables need no particular value beforehand if this sets
  // both.
  void GetIndexes(const WideString& text, int& imageIndex, int& descIndex) const;

  bool DefaultImages() const { return FDefaultImages; }
  void SetDefaultImages(bool value);
  TStringList& Descriptions() { return *FDescriptions; }
  void SetDescriptions(const TStrings& value);
  // The image numbers are kept as strings, so an entry has to be converted to a number before it
  // can pick an image, and an entry that is no number has to be allowed for.
  TStringList& ImageIndexes() { return *FImageIndexes; }
  void SetImageIndexes(const TStrings& value);
  TStringList& Values() { return *FValues; }
  void SetValues(const TStrings& value);
  TCustomImageList* Images() const { return FImages; }
  void SetImages(TCustomImageList* value);
  TCustomImageList* LargeImages() const { return FLargeImages; }
  void SetLargeImages(TCustomImageList* value);
  int ListWidth() const { return DropDownWidth(); }
  // Another name for the drop-down width and not a second setting: both names share one field, so
  // the last one set wins. As there, 0 makes the list as wide as its items.
  void SetListWidth(int value) { SetDropDownWidth(value); }
  bool MultiLineText() const { return FMultiLineText; }
  void SetMultiLineText(bool value);
  bool ShowDescription() const { return FShowDescription; }
  void SetShowDescription(bool value);
  TdxInspectorImageColumnCloseUp OnCloseUp;

protected:
  // One image list may serve as both Images and LargeImages. On a removal both pointers therefore
  // have to be compared, and not just the first that matches.
  void Notification(TComponent* component, TOperation operation) override;

private:
  // Serves both image lists, so the field and the link passed in must belong together: FImages
  // with FImageChangeLink, FLargeImages with FLargeImageChangeLink. Crossing them would tie the
  // changes of one list to the handler of the other.
  void SetList(TCustomImageList*& field, TChangeLink& link, TCustomImageList* value, bool notify);
  void SetFlag(bool& field, bool value);
  bool FDefaultImages = true;
  std::unique_ptr<TStringList> FDescriptions = std::make_unique<TStringList>();
  std::unique_ptr<TChangeLink> FImageChangeLink = std::make_unique<TChangeLink>();
  std::unique_ptr<TStringList> FImageIndexes = std::make_unique<TStringList>();
  // Not owned, and null when no list is set. The same goes for FLargeImages, so both need a test
  // before use.
  TCustomImageList* FImages = nullptr;
  std::unique_ptr<TChangeLink> FLargeImageChangeLink = std::make_unique<TChangeLink>();
  TCustomImageList* FLargeImages = nullptr;
  bool FMultiLineText = false, FShowDescription = false;
  std::unique_ptr<TStringList> FValues = std::make_unique<TStringList>();
};

// The blob row's plain settings: copied whole by Assign, reset whole by RestoreDefaults.
struct TdxInspectorBlobSettings {
  bool AlwaysSaveText = false;
  // Separate from the ImmediatePopup() setting that the blob row inherits from the drop-down base.
  // Setting one leaves the other as it was, so code has to be clear about which of the two it
  // reads.
  bool ImmediatePopup = false;
  int32_t MaxDisplayLength = 255;
  TEditCharCase MemoCharCase = TEditCharCase::ecNormal;
  bool MemoHideScrollBars = true;
  int32_t MemoMaxLength = 0;
  bool MemoOEMConvert = false;
  TScrollStyle MemoScrollBars = TScrollStyle::ssBoth;
  bool MemoSelectionBar = false, MemoWantReturns = true, MemoWantTabs = true, MemoWordWrap = true;
  bool PictureAutoSize = true;
  TdxGraphicEditTransparency PictureTransparency = gtDefault;
  // Plain fields without setters, so nothing here limits the size. The pop-up row, in contrast,
  // holds its height and width at or above a minimum.
  int32_t PopupHeight = 140, PopupWidth = 200;
  bool ShowExPopupItems = false, ShowPicturePopup = false, SizeablePopup = true;
};

using TdxInspectorBlobRowAssignPictureEvent = std::function<void(TObject* Sender, TPicture*& Picture)>;
using TdxInspectorBlobRowGetGraphicClassEvent = std::function<void(TObject* Sender, TGraphicClass& GraphicClass)>;

// One row for several sorts of content: virtual methods supply the value, the edit kind, the
// display text and the graphic class, and a derived kind overrides those that differ. The defaults
// treat the content as text.
class TdxInspectorCustomBlobRow : public TdxInspectorDropDownRow {
public:
  TVK_INSPECTOR_ROW(TdxInspectorCustomBlobRow, TdxInspectorDropDownRow)
  explicit TdxInspectorCustomBlobRow(TComponent* owner);
  void Assign(const TPersistent& source) override;
  void RestoreDefaults() override;
  TdxInplaceEditClassType GetEditorClass() const override { return EditorClassOf<TdxInspectorBlobEdit>(); }
  void AssignEditorProperties(TdxInplaceEdit* editor) override;
  void WriteEditorValue(TdxInplaceEdit* editor, Variant& value) override;
  void ReadEditorValue(TdxInplaceEdit* editor, Variant& value) override;
  void PrepareViewData(TdxEditViewData& viewData, const TdxInspectorCellViewData& cell) override;
  // The picture pointer is passed by reference, so a handler can put another picture in its place
  // and not only change the one it was given. DoGetGraphicClass lets the class be replaced in the
  // same way.
  virtual void DoAssignPicture(TObject* sender, TPicture*& picture);
  virtual void DoGetGraphicClass(TObject* sender, TGraphicClass& graphicClass);
  virtual void DoSavePopupSize(TObject* sender);
  virtual void GetBlobValue(Variant& value) { value = Variant(EditText()); }
  virtual TdxBlobEditKind GetBlobEditKind() const { return FBlobEditKind; }
  virtual void GetBlobDisplayText(WideString& text) { text = DisplayText(); }
  virtual TGraphicClass GetGraphicClass();

  TdxInspectorBlobSettings Settings;  // plain stores, no notification
  TdxBlobKind BlobKind() const { return FBlobKind; }
  void SetBlobKind(TdxBlobKind value);
  TdxBlobPaintStyle BlobPaintStyle() const { return FBlobPaintStyle; }
  void SetBlobPaintStyle(TdxBlobPaintStyle value);
  const WideString& PictureFilter() const { return FPictureFilter; }
  void SetPictureFilter(const WideString& value) { FPictureFilter = value; }
  // Has no initialiser, so the constructor must set it; a member left out there would hold an
  // indeterminate number.
  UINT PictureClipboardFormat;
  TGraphicClass PictureGraphicClass = nullptr;
  TdxInspectorBlobRowAssignPictureEvent OnAssignPicture;
  TdxInspectorBlobRowGetGraphicClassEvent OnGetGraphicClass;

protected:
  // Protected so that a derived kind can set it, as the blob text variant does. Code in this class
  // should ask GetBlobEditKind() and not read the field, or an override would be bypassed.
  TdxBlobEditKind FBlobEditKind = bekMemo;

private:
  TdxBlobKind FBlobKind = bkAuto;
  TdxBlobPaintStyle FBlobPaintStyle = bpsIcon;
  WideString FPictureFilter;
};

// Keeps its own picture and pop-up toolbar for as long as the row lives. The flags that govern
// drawing go through one private setter, while the public fields further down are plain stores
// that notify nobody.
class TdxInspectorGraphicRow : public TdxInspectorRow {
public:
  TVK_INSPECTOR_ROW(TdxInspectorGraphicRow, TdxInspectorRow)
  explicit TdxInspectorGraphicRow(TComponent* owner);
  ~TdxInspectorGraphicRow() override;
  void Assign(const TPersistent& source) override;
  void RestoreDefaults() override;
  TdxInplaceEditClassType GetEditorClass() const override { return EditorClassOf<TdxInspectorGraphicEdit>(); }
  void AssignEditorProperties(TdxInplaceEdit* editor) override;
  void WriteEditorValue(TdxInplaceEdit* editor, Variant& value) override;
  void ReadEditorValue(TdxInplaceEdit* editor, Variant& value) override;
  void PrepareViewData(TdxEditViewData& viewData, const TdxInspectorCellViewData& cell) override;
  virtual void DoAssignPicture(TObject* sender, TPicture*& picture);
  virtual void DoCustomClick(TObject* sender);
  virtual void DoGetGraphicClass(TObject* sender, TGraphicClass& graphicClass);
  virtual TGraphicClass GetGraphicClass();
  // By default the picture travels as the row's edit text inside a Variant. A kind that has its
  // picture data in another form overrides this.
  virtual Variant GetPictureValue() { return Variant(EditText()); }

  bool Center() const { return FCenter; }
  // Goes through SetFlag like the three other drawing flags, so what has to happen on a change is
  // written once. A new flag that affects painting belongs there too.
  void SetCenter(bool value) { SetFlag(FCenter, value); }
  bool CustomGraphic() const { return FCustomGraphic; }
  void SetCustomGraphic(bool value) { SetFlag(FCustomGraphic, value); }
  bool QuickDraw() const { return FQuickDraw; }
  void SetQuickDraw(bool value) { SetFlag(FQuickDraw, value); }
  bool Stretch() const { return FStretch; }
  void SetStretch(bool value) { SetFlag(FStretch, value); }
  TdxGraphicEditTransparency GraphicTransparency() const { return FGraphicTransparency; }
  void SetGraphicTransparency(TdxGraphicEditTransparency value);
  bool PopupToolbarPosStored() const { return FPopupToolbarPosStored; }
  void SetPopupToolbarPosStored(bool value);
  TdxPopupToolBarWindow& PopupToolBar() { return *FPopupToolBar; }
  // Copies the settings into the row's own toolbar object, which stays the same object, so a
  // reference from PopupToolBar() remains good.
  void SetPopupToolBar(const TdxPopupToolBarWindow& value) { FPopupToolBar->Assign(value); }
  TPicture& Picture() { return *FPicture; }
  UINT ClipboardFormat;
  WideString CustomFilter;
  bool DblClickActivate = true;
  POINT PopupToolbarPos = kNoToolbarPos;
  TdxGraphicEditAssignPictureEvent OnAssignPicture;
  TNotifyEvent OnCustomClick;
  TdxGraphicEditGraphicClassEvent OnGetGraphicClass;

private:
  void SetFlag(bool& field, bool value);
  bool FCenter = true, FCustomGraphic = false;
  TdxGraphicEditTransparency FGraphicTransparency = gtDefault;
  // Neither this nor FPopupToolBar has an initialiser. The constructor has to make both before
  // Picture() or PopupToolBar() is called, because these return a reference without testing the
  // pointer.
  std::unique_ptr<TPicture> FPicture;
  std::unique_ptr<TdxPopupToolBarWindow> FPopupToolBar;
  bool FPopupToolbarPosStored = true, FQuickDraw = false, FStretch = true;
};

// A kind's text variant: it keeps its value as a text of its own.
#define TVK_INSPECTOR_TEXT_ROW(Name, Kind)                             \
  class Name : public Kind {                                           \
  public:                                                              \
    TVK_INSPECTOR_ROW(Name, Kind)                                      \
    using Kind::Kind;                                                  \
    WideString GetDisplayText() override { return FText; }             \
    WideString GetEditText() override { return FText; }                \
    void SetEditText(const WideString& value) override {               \
      if (value == FText) return;                                      \
      FText = value;                                                   \
      Changed();                                                       \
    }                                                                  \
    const WideString& Text() const { return FText; }                   \
    void SetText(const WideString& value) {                            \
      FText = value;                                                   \
      Changed();                                                       \
    }                                                                  \
                                                                       \
  private:                                                             \
    WideString FText;                                                  \
  };

// Each variant returns one FText as both display and edit text, so the two never differ. Its two
// setters do: with FText at "10", SetEditText("10") returns early and reports nothing, while
// SetText("10") stores it again and calls Changed(). Editing therefore causes no needless change,
// and code can use SetText to force one. The spin and blob variants are generated under a name
// ending in Base, because a handwritten class adds one more setting to each.
TVK_INSPECTOR_TEXT_ROW(TdxInspectorTextMaskRow, TdxInspectorMaskRow)
TVK_INSPECTOR_TEXT_ROW(TdxInspectorTextDateRow, TdxInspectorDateRow)
TVK_INSPECTOR_TEXT_ROW(TdxInspectorTextCheckRow, TdxInspectorCheckRow)
TVK_INSPECTOR_TEXT_ROW(TdxInspectorTextCalcRow, TdxInspectorCalcRow)
TVK_INSPECTOR_TEXT_ROW(TdxInspectorTextSpinRowBase, TdxInspectorSpinRow)
TVK_INSPECTOR_TEXT_ROW(TdxInspectorTextPickRow, TdxInspectorPickRow)
TVK_INSPECTOR_TEXT_ROW(TdxInspectorTextTimeRow, TdxInspectorTimeRow)
TVK_INSPECTOR_TEXT_ROW(TdxInspectorTextCurrencyRow, TdxInspectorCurrencyRow)
TVK_INSPECTOR_TEXT_ROW(TdxInspectorTextPopupRow, TdxInspectorPopupRow)
TVK_INSPECTOR_TEXT_ROW(TdxInspectorTextMemoRow, TdxInspectorMemoRow)
TVK_INSPECTOR_TEXT_ROW(TdxInspectorTextButtonRow, TdxInspectorButtonRow)
TVK_INSPECTOR_TEXT_ROW(TdxInspectorTextMRURow, TdxInspectorMRURow)
TVK_INSPECTOR_TEXT_ROW(TdxInspectorTextImageRow, TdxInspectorImageRow)
TVK_INSPECTOR_TEXT_ROW(TdxInspectorTextHyperLinkRow, TdxInspectorHyperLinkRow)
TVK_INSPECTOR_TEXT_ROW(TdxInspectorTextBlobRowBase, TdxInspectorCustomBlobRow)
TVK_INSPECTOR_TEXT_ROW(TdxInspectorTextGraphicRow, TdxInspectorGraphicRow)

// The spin text variant also keeps its value type.
class TdxInspectorTextSpinRow : public TdxInspectorTextSpinRowBase {
public:
  TVK_INSPECTOR_ROW(TdxInspectorTextSpinRow, TdxInspectorTextSpinRowBase)
  using TdxInspectorTextSpinRowBase::TdxInspectorTextSpinRowBase;
  // The generated base knows nothing of FValueType, so this override has to copy it and
  // RestoreDefaults has to reset it.
  void Assign(const TPersistent& source) override;
  void RestoreDefaults() override;
  // Overriding the virtual method is what makes the stored type count in the spin row's own code,
  // including ValueType(), which calls it.
  TdxValueType GetValueType() const override { return FValueType; }
  // Changes only the type. The text held by the row stays as it is and is not converted, so a text
  // with a fraction remains even after a change to vtInt.
  void SetValueType(TdxValueType value) { FValueType = value; }

private:
  TdxValueType FValueType = vtInt;
};

// The blob text variant also chooses what its pop-up edits.
class TdxInspectorTextBlobRow : public TdxInspectorTextBlobRowBase {
public:
  TVK_INSPECTOR_ROW(TdxInspectorTextBlobRow, TdxInspectorTextBlobRowBase)
  using TdxInspectorTextBlobRowBase::TdxInspectorTextBlobRowBase;
  // Reads the blob row's protected field, so this class adds no state of its own. The virtual
  // GetBlobEditKind() returns the same field here, and the two agree as long as no further class
  // overrides it.
  TdxBlobEditKind BlobEditKind() const { return FBlobEditKind; }
  void SetBlobEditKind(TdxBlobEditKind value);
};

// The row-type unit's start-up: the check texts, the text variants registered for forms.
bool InspectorRowsUnitStartup();
void InspectorRowsUnitShutdown();

}  // namespace tvk
