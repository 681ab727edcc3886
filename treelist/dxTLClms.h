/*
 * Declares tree list columns whose settings come from macro tables, one row a setting, so that
 * accessors, fields, defaults and copying are kept in one place. A setter clamps the value, drops
 * it if nothing changed, and otherwise stores it before reporting the row's change kind. Editing
 * goes through GetEditorClass, InitEditor, InitEditValue and AssignEditValue, while painting takes
 * the separate route of PrepareViewData. Date, button, image, pick, calculator and blob columns
 * build on the drop-down column, and the MRU column builds on the pick column. The wrapper has no
 * settings table and resolves another column for the cell at hand.
 */
#pragma once
// The tree list's column types: each pairs a column with one in-place editor
// class, hands the column's settings to that editor, moves the cell text
// into the editor and back, and fills the editor's view data so that cells
// paint without a window. The picture column keeps a whole picture in a
// cell's text, the blob column edits long values in a pop-up, and the wrapper
// column borrows another column's behaviour node by node.
#include <climits>
#include <memory>
#include <string_view>
#include <type_traits>

#include "Maths.h"
#include "TreeListColumn.h"
#include "TreeListControl.h"
#include "XPDXCombos.h"
#include "dxBlobEdit.h"
#include "dxCheckEdit.h"
#include "dxGraphicEdit.h"
#include "dxImageEdit.h"
#include "dxMRUEdit.h"
#include "dxMemoEdit.h"
#include "dxPopupEdits.h"
#include "dxValueEdits.h"

namespace tvk {

// ---- the column types' editor classes: a class of their own each, so that
// the tree list keeps one editor per column kind.
#define TVK_TREELIST_EDITOR(Name, Base) \
  class Name : public Base {            \
  public:                               \
    TVK_CLASS(Name, Base)               \
    using Base::Base;                   \
  };
// Each expansion adds no behaviour, only a distinct type with its base's constructors. The two
// classes ending in W both derive from TXPDXCombobox, yet stay separate types, so the drop-down
// and pick columns cannot be mistaken for one kind when editors are told apart by class.
TVK_TREELIST_EDITOR(TdxInplaceTreeListMemoEdit, TdxInplaceMemoEdit)
TVK_TREELIST_EDITOR(TdxInplaceTreeListDropDownEdit, TdxInplaceDropDownEdit)
TVK_TREELIST_EDITOR(TdxInplaceTreeListDropDownEditW, TXPDXCombobox)
TVK_TREELIST_EDITOR(TdxInplaceTreeListDateEdit, TdxInplaceDateEdit)
TVK_TREELIST_EDITOR(TdxInplaceTreeListButtonEdit, TdxInplaceButtonEdit)
TVK_TREELIST_EDITOR(TdxInplaceTreeListCheckEdit, TdxInplaceCheckEdit)
TVK_TREELIST_EDITOR(TdxInplaceTreeListImageEdit, TdxInplaceImageEdit)
TVK_TREELIST_EDITOR(TdxInplaceTreeListSpinEdit, TdxInplaceSpinEdit)
TVK_TREELIST_EDITOR(TdxInplaceTreeListPickEdit, TdxInplacePickEdit)
TVK_TREELIST_EDITOR(TdxInplaceTreeListPickEditW, TXPDXCombobox)
TVK_TREELIST_EDITOR(TdxInplaceTreeListCalcEdit, TdxInplaceCalcEdit)
TVK_TREELIST_EDITOR(TdxInplaceTreeListHyperLinkEdit, TdxInplaceHyperLinkEdit)
TVK_TREELIST_EDITOR(TdxInplaceTreeListTimeEdit, TdxInplaceTimeEdit)
TVK_TREELIST_EDITOR(TdxInplaceTreeListCurrencyEdit, TdxInplaceCurrencyEdit)
TVK_TREELIST_EDITOR(TdxInplaceTreeListMRUEdit, TdxInplaceMRUEdit)
TVK_TREELIST_EDITOR(TdxInplaceTreeListGraphicEdit, TdxInplaceGraphicEdit)
TVK_TREELIST_EDITOR(TdxInplaceTreeListBlobEdit, TdxInplaceBlobEdit)
#undef TVK_TREELIST_EDITOR

// The ranges the column types' size and count settings are kept in, the
// same the in-place editors keep them in: a setting reads back as it was
// clamped. Settings not named here keep what they are given.
struct TColumnSettingRange {
  // Compared with the setting's name as spelled in the macro row, so a renamed setting silently
  // loses its range unless the entry here is renamed with it.
  std::string_view Name;
  int Low, High;
};
// Ranges go by name alone, whichever column type has the setting. Field initialisers and
// TVK_COLUMN_RESTORE bypass the clamp, so a default in a settings table must itself lie in its
// range; DropDownRows, for example, starts at 7 with a lower bound of 1.
inline constexpr TColumnSettingRange kColumnSettingRanges[] = {
    {"DropDownRows", 1, kMaxSize},   {"DropDownWidth", 0, kMaxSize},  // 0: as wide as the items
    {"MaxItemCount", 0, kMaxSize},   {"MaxDisplayLength", 0, INT_MAX},
    {"MemoMaxLength", 0, INT_MAX},   // 0: no limit
    {"PopupHeight", 0, kMaxSize},    {"PopupWidth", 0, kMaxSize},
    {"DecimalPlaces", 0, INT_MAX},
};
// Runs only at compile time, because its result is the template argument of KeptColumnSetting; a
// setter therefore pays nothing for the name search at run time. The first matching entry wins.
consteval int ColumnSettingRangeIndex(std::string_view name) {
  for (int i = 0; i < int(std::size(kColumnSettingRanges)); ++i)
    if (kColumnSettingRanges[i].Name == name) return i;
  // No range is not an error: -1 selects the branch of KeptColumnSetting that passes the value
  // through.
  return -1;
}
// Value as the setting at Index of the ranges keeps it; any value where there is none.
template <int Index, class T>
T KeptColumnSetting(T value) {
  // The test must be if constexpr: with Index -1 the clamping branch is discarded, so the table is
  // never indexed out of bounds. The type must be exactly int, so a range entry for a double or
  // std::uint8_t setting would have no effect. Clamping comes before the setter's comparison: with
  // DropDownRows at 1, writing 0 becomes 1, equals the field and reports nothing.
  if constexpr (Index >= 0 && std::is_same_v<T, int>)
    return ClampSize(value, kColumnSettingRanges[Index].Low, kColumnSettingRanges[Index].High);
  else
    return value;
}

// A published setting of a column type: read, write (reporting the change
// its kind asks for) and its field. One row per setting in each type's table
// (Type, Name, Default, Change) also drives RestoreDefaults and Assign.
#define TVK_COLUMN_SETTING(T, Name, Default, Change)        \
public:                                                     \
  T Name() const { return F##Name; }                        \
  void Set##Name(T value) {                                 \
    value = KeptColumnSetting<ColumnSettingRangeIndex(#Name)>(value); \
    if (F##Name == value) return;                           \
    F##Name = value;                                        \
    ColumnChange(Change);                                   \
  }                                                         \
                                                            \
protected:                                                  \
  T F##Name = Default;                                      \
                                                            \
public:
// Writes the field directly, with neither clamp nor ColumnChange, so restoring a whole table
// raises no report per row and the caller has to announce the change itself. TVK_COLUMN_COPY
// differs: it goes through the setter, so each value that really differs reports its own kind.
#define TVK_COLUMN_RESTORE(T, Name, Default, Change) F##Name = Default;
// Assign copies from the source column of the same type, named typed.
#define TVK_COLUMN_COPY(T, Name, Default, Change) Set##Name(typed.F##Name);

using TdxTLGetReferenceColumn =
    std::function<void(TObject* Sender, TdxTreeListNode* Node, TdxTreeListColumn*& Column)>;

// ---- memo

#define TVK_MEMO_SETTINGS(P)                                    \
  P(bool, HideScrollBars, true, ccNone)                         \
  P(TScrollStyle, ScrollBars, TScrollStyle::ssNone, ccNone)     \
  P(bool, SelectionBar, false, ccLayout)                        \
  P(bool, WantReturns, true, ccNone)                            \
  P(bool, WantTabs, false, ccNone)                              \
  P(bool, WordWrap, true, ccNone)

// Edits and paints text over several lines. Of its settings only SelectionBar reports a layout
// change; the scroll bar, key and wrapping settings report ccNone.
class TdxTreeListMemoColumn : public TdxTreeListColumn {
public:
  TVK_CLASS(TdxTreeListMemoColumn, TdxTreeListColumn)
  explicit TdxTreeListMemoColumn(TComponent* owner);
  // Each row expands to a getter, a setter and a protected field: WantTabs gives WantTabs(),
  // SetWantTabs(bool) and FWantTabs, initially false. The expansion ends with a public label, so
  // the declarations after it stay public.
  TVK_MEMO_SETTINGS(TVK_COLUMN_SETTING)
  TComponentClass ColumnClass() const override { return ComponentClassOf<TdxTreeListMemoColumn>(); }
  // The source arrives as a plain TPersistent, so its type has to be checked before any row is
  // copied: TVK_COLUMN_COPY reads the fields of an object named typed, which must be of this
  // column's class.
  void Assign(const TPersistent& source) override;
  void RestoreDefaults() override;
  TdxInplaceEditClassType GetEditorClass() const override;
  void InitEditor(TdxInplaceEdit* editor) override;
  // Painting does not pass through InitEditor. A setting that affects the look has to reach both
  // the editor and this view data, or the cell would change appearance when editing starts.
  void PrepareViewData(TdxEditViewData& viewData, const TdxTreeListCellViewData& cell) override;
  bool IsMultiLineColumn() const override { return true; }
};

// ---- the drop-down family

#define TVK_DROPDOWN_SETTINGS(P)                                         \
  P(TdxShowButtonStyle, ShowButtonStyle, sbDefault, ccFull)              \
  P(int, DropDownRows, 7, ccNone)                                        \
  P(int, DropDownWidth, 0, ccNone)                                       \
  P(bool, ImmediateDropDown, false, ccNone)                              \
  P(bool, ImmediatePopup, false, ccNone)                                 \
  P(TAlignment, PopupAlignment, TAlignment::taLeftJustify, ccNone)       \
  P(TdxPopupBorderStyle, PopupBorder, pbDefault, ccNone)

// Base of the date, button, image, pick, calculator and blob columns, and through pick of the MRU
// column. What is added here, including the settings, glyph, button hooks and hot tracking,
// reaches all of them.
class TdxTreeListDropDownColumn : public TdxTreeListColumn {
public:
  TVK_CLASS(TdxTreeListDropDownColumn, TdxTreeListColumn)
  using TdxTreeListColumn::TdxTreeListColumn;
  // These rows are inherited, but a derived column's table lists only the rows it adds. A derived
  // Assign or RestoreDefaults that ran just its own table would leave DropDownRows, PopupBorder
  // and the rest at their old values, so the base method has to run too.
  TVK_DROPDOWN_SETTINGS(TVK_COLUMN_SETTING)
  TComponentClass ColumnClass() const override { return ComponentClassOf<TdxTreeListDropDownColumn>(); }
  void Assign(const TPersistent& source) override;
  void RestoreDefaults() override;
  // Every column derived from this one overrides the method with an editor class of its own; a new
  // descendant that forgot to would share the plain drop-down editor.
  TdxInplaceEditClassType GetEditorClass() const override;
  void InitEditor(TdxInplaceEdit* editor) override;
  void PrepareViewData(TdxEditViewData& viewData, const TdxTreeListCellViewData& cell) override;
  bool ShowEditButton(bool byDefault) override;
  bool IsCellHotTrack() const override { return true; }

  // The glyph of the drop-down button: made on the first read; an empty one or none frees it.
  TBitmap* ButtonGlyph();
  // The bitmap is passed as a const pointer and the column keeps its own one in FButtonGlyph, so
  // the caller remains the owner of what it passes.
  void SetButtonGlyph(const TBitmap* value);
  // Asks without side effects. Calling ButtonGlyph() just to find out would create the bitmap,
  // after which the column would count as having one.
  bool HasButtonGlyph() const { return FButtonGlyph != nullptr; }

  // Both value and accept are references, so an override can replace the text or change the answer
  // before the caller goes on. This class has no close-up event; the image and pick columns
  // override the method and each declare an OnCloseUp, one with a WideString value, the other with
  // a Variant.
  virtual void DoCloseUp(TObject* sender, WideString& value, bool& accept);
  virtual void DoEditButtonClick(TObject* sender);
  // Decided per node, so one column can show its button in some rows and not in others. Being
  // virtual, it can be replaced by a descendant without touching ShowEditButton.
  virtual bool IsButtonVisible(TdxTreeListNode* node);

  TNotifyEvent OnEditButtonClick;

private:
  // Null until a glyph is asked for or set, so a column without a glyph of its own holds no
  // bitmap. Code that reads the field directly must expect null.
  std::unique_ptr<TBitmap> FButtonGlyph;
};

// ---- date

#define TVK_DATE_SETTINGS(P)                                     \
  P(TDateButtons, DateButtons, btnToday | btnClear, ccNone)      \
  P(TDateOnError, DateOnError, deToday, ccNone)                  \
  P(bool, DateValidation, false, ccNone)                         \
  P(bool, SaveTime, true, ccNone)                                \
  P(bool, UseEditMask, false, ccNone)

// Adds date handling to the drop-down column. It does not override PrepareViewData, so its cells
// are prepared for painting by the drop-down column's version, and all its own settings report
// ccNone.
class TdxTreeListDateColumn : public TdxTreeListDropDownColumn {
public:
  TVK_CLASS(TdxTreeListDateColumn, TdxTreeListDropDownColumn)
  using TdxTreeListDropDownColumn::TdxTreeListDropDownColumn;
  // DateButtons is a set of flags, by default btnToday and btnClear together. A write replaces the
  // whole set, so a caller adding one button must combine it with the current value.
  TVK_DATE_SETTINGS(TVK_COLUMN_SETTING)
  TComponentClass ColumnClass() const override { return ComponentClassOf<TdxTreeListDateColumn>(); }
  void Assign(const TPersistent& source) override;
  void RestoreDefaults() override;
  TdxInplaceEditClassType GetEditorClass() const override { return EditorClassOf<TdxInplaceTreeListDateEdit>(); }
  void InitEditor(TdxInplaceEdit* editor) override;
  TdxDateValidateInput OnDateValidateInput;
};

// ---- button

class TdxTreeListButtonColumn;

// A button column's buttons: a change of one is a layout change of the column.
class TdxColumnEditButtons : public TdxEditButtons {
public:
  TVK_CLASS(TdxColumnEditButtons, TdxEditButtons)
  using TdxEditButtons::TdxEditButtons;
  // In VCL-style collections a null item means that the change is not tied to a single item, so
  // the argument cannot be dereferenced untested. The column is told through its ButtonsChanged.
  void Update(TCollectionItem* item) override;
};

using TdxTLEditButtonClickEvent = TdxEditButtonClickEvent;

// ButtonOnly and HideEditCursor report a full change, while the key and mouse wheel settings
// report none. The button style and the glyph are not rows here, so Assign and RestoreDefaults
// have to handle them apart from the table.
#define TVK_BUTTON_SETTINGS(P)                      \
  P(bool, ButtonOnly, false, ccFull)                \
  P(TShortCut, ClickKey, TShortCut(16397), ccNone)  \
  P(bool, HideEditCursor, false, ccFull)            \
  P(bool, PassMouseWheelToGrid, false, ccNone)

// Shows a collection of buttons instead of the single drop-down button. The constructor has to
// create both the collection and the glyph, since Buttons() and Glyph() dereference them without a
// null test.
class TdxTreeListButtonColumn : public TdxTreeListDropDownColumn {
public:
  TVK_CLASS(TdxTreeListButtonColumn, TdxTreeListDropDownColumn)
  explicit TdxTreeListButtonColumn(TComponent* owner);
  ~TdxTreeListButtonColumn() override;
  TVK_BUTTON_SETTINGS(TVK_COLUMN_SETTING)
  TComponentClass ColumnClass() const override { return ComponentClassOf<TdxTreeListButtonColumn>(); }
  void Assign(const TPersistent& source) override;
  void RestoreDefaults() override;
  TdxInplaceEditClassType GetEditorClass() const override {
    return EditorClassOf<TdxInplaceTreeListButtonEdit>();
  }
  void InitEditor(TdxInplaceEdit* editor) override;
  void PrepareViewData(TdxEditViewData& viewData, const TdxTreeListCellViewData& cell) override;

  TdxColumnEditButtons& Buttons() { return *FButtons; }
  // Copies into the existing collection instead of replacing the object, so a reference obtained
  // from Buttons() stays valid.
  void SetButtons(const TdxEditButtons& value) { FButtons->Assign(value); }
  // Kept outside the settings table because changing the style also changes the collection, which
  // a generated setter could not do.
  TdxEditButtonStyle EditButtonStyle() const { return FEditButtonStyle; }
  // Simple: no buttons; any other: a first button of the style's kind.
  void SetEditButtonStyle(TdxEditButtonStyle value);
  TBitmap& Glyph() { return *FGlyph; }
  // Also the first button's glyph.
  void SetGlyph(const TBitmap* value);

  // The index tells the handler which button was pressed, which a column with several buttons
  // needs. The inherited DoEditButtonClick carries only the sender.
  virtual void DoButtonClick(TObject* sender, int absoluteIndex);
  TdxTLEditButtonClickEvent OnButtonClick;
  // A button changed: a layout change of the column.
  void ButtonsChanged() { ColumnChange(ccLayout); }

private:
  std::unique_ptr<TdxColumnEditButtons> FButtons;
  TdxEditButtonStyle FEditButtonStyle = ebsEllipsis;
  // The flag has to be cleared on every way out of the handler, an exception included, or later
  // clicks would be taken for the one still under way.
  bool FButtonClicking = false;  // a click under way: its handler's own click is the same
  std::unique_ptr<TBitmap> FGlyph;
};

// ---- check

using TdxTLToggleEvent = TdxToggleEvent;

// The two default texts are function calls, evaluated anew whenever a column is built or restored.
// If the functions answer differently later, new columns take the new texts while existing ones
// keep theirs. The functions are declared below the macro, which works because the rows expand
// only inside the class.
#define TVK_CHECK_SETTINGS(P)                                              \
  P(bool, AllowGrayed, false, ccNone)                                      \
  P(bool, Border3D, false, ccLayout)                                       \
  P(TdxShowNullFieldStyle, ShowNullFieldStyle, nsUnchecked, ccLayout)       \
  P(WideString, ValueChecked, DefaultCheckedText(), ccLayout)              \
  P(WideString, ValueGrayed, WideString(), ccLayout)                       \
  P(WideString, ValueUnchecked, DefaultUncheckedText(), ccLayout)

// The texts new check columns take for their checked and unchecked values.
WideString DefaultCheckedText();
WideString DefaultUncheckedText();

// Shows a cell's text as one of three box states and turns the state back into text. The value
// texts report a layout change because altering one can change the state that existing cells show.
class TdxTreeListCheckColumn : public TdxTreeListColumn {
public:
  TVK_CLASS(TdxTreeListCheckColumn, TdxTreeListColumn)
  explicit TdxTreeListCheckColumn(TComponent* owner);
  TVK_CHECK_SETTINGS(TVK_COLUMN_SETTING)
  TComponentClass ColumnClass() const override { return ComponentClassOf<TdxTreeListCheckColumn>(); }
  void Assign(const TPersistent& source) override;
  void RestoreDefaults() override;
  TdxInplaceEditClassType GetEditorClass() const override { return EditorClassOf<TdxInplaceTreeListCheckEdit>(); }
  // The box is centred in the cell and in the editor, whatever the column's alignment.
  TAlignment EditorAlignment() const override { return TAlignment::taCenter; }
  void InitEditor(TdxInplaceEdit* editor) override;
  // Cell text and editor state differ in kind here, so loading and storing are both overridden:
  // the text becomes a state on the way in and the state becomes a text on the way out.
  void InitEditValue(TdxTreeListNode* node, TdxInplaceEdit* editor, Variant& value) override;
  void AssignEditValue(TdxTreeListNode* node, TdxInplaceEdit* editor, Variant& value) override;
  void EditChange(TObject* sender) override;
  int GetMinCellHeight(TCanvas& canvas) override;
  void PrepareViewData(TdxEditViewData& viewData, const TdxTreeListCellViewData& cell) override;
  Variant GetDisplayValue(TdxTreeListNode* node, const Variant& value) override;

  // Checked or unchecked by the value texts (case ignored); any other text is grayed.
  TdxCheckBoxState GetCheckBoxState(const WideString& text) const;
  // Going from text to state and back can lose the original. With ValueChecked set to Yes, the
  // text YES reads as checked and maybe reads as grayed, but the state alone no longer tells which
  // spelling or word was in the cell.
  WideString GetCheckBoxValue(TdxCheckBoxState state) const;
  // Unlike ButtonGlyph of the drop-down column, this never creates a bitmap; it answers null while
  // no glyph is set, so callers must test the result.
  TBitmap* Glyph() const { return FGlyph.get(); }
  void SetGlyph(const TBitmap* value);
  int GlyphCount() const { return FGlyphCount; }
  void SetGlyphCount(int value);

  TdxTLToggleEvent OnToggleClick;

private:
  std::unique_ptr<TBitmap> FGlyph;
  // Not a row of TVK_CHECK_SETTINGS, so neither the name-based clamp nor the table-driven restore
  // and copy reaches it; SetGlyphCount, Assign and RestoreDefaults must look after it.
  int FGlyphCount = 6;
};

// ---- image

using TdxTLImageColumnCloseUp = std::function<void(TObject* Sender, WideString& Value, bool& Accept)>;

// DefaultImages, MultiLineText and ShowDescription report a full change; Incremental reports
// ccNone.
#define TVK_IMAGE_SETTINGS(P)                   \
  P(bool, DefaultImages, true, ccFull)          \
  P(bool, Incremental, false, ccNone)           \
  P(bool, MultiLineText, false, ccFull)         \
  P(bool, ShowDescription, false, ccFull)

// Shows a picture, a description or both for a cell's text. Values, picture numbers and
// descriptions sit in three independent string lists, so nothing in the types keeps their lengths
// equal and lookups must cope with a shorter list.
class TdxTreeListImageColumn : public TdxTreeListDropDownColumn {
public:
  TVK_CLASS(TdxTreeListImageColumn, TdxTreeListDropDownColumn)
  explicit TdxTreeListImageColumn(TComponent* owner);
  ~TdxTreeListImageColumn() override;
  TVK_IMAGE_SETTINGS(TVK_COLUMN_SETTING)
  TComponentClass ColumnClass() const override { return ComponentClassOf<TdxTreeListImageColumn>(); }
  void Assign(const TPersistent& source) override;
  void RestoreDefaults() override;
  TdxInplaceEditClassType GetEditorClass() const override { return EditorClassOf<TdxInplaceTreeListImageEdit>(); }
  void InitEditor(TdxInplaceEdit* editor) override;
  void PrepareViewData(TdxEditViewData& viewData, const TdxTreeListCellViewData& cell) override;
  int GetMinCellHeight(TCanvas& canvas) override;
  int GetBestFit(TCanvas& canvas, TdxTreeListNode* node) override;
  Variant GetDisplayValue(TdxTreeListNode* node, const Variant& value) override;
  // Receives the text chosen in the list and can alter or refuse it through its references; this
  // column's OnCloseUp has the same three parameters, so no conversion is needed.
  void DoCloseUp(TObject* sender, WideString& value, bool& accept) override;

  TStrings& Descriptions() { return *FDescriptions; }
  void SetDescriptions(const TStrings& value);
  // Picture numbers are held as strings, so each has to be converted before it can index an image
  // list.
  TStrings& ImageIndexes() { return *FImageIndexes; }
  void SetImageIndexes(const TStrings& value);
  TStrings& Values() { return *FValues; }
  void SetValues(const TStrings& value);
  TCustomImageList* Images() const { return FImages; }
  void SetImages(TCustomImageList* value);
  TCustomImageList* LargeImages() const { return FLargeImages; }
  void SetLargeImages(TCustomImageList* value);
  int ListWidth() const { return DropDownWidth(); }
  // ListWidth is another name for DropDownWidth, with no field of its own. It therefore shares the
  // clamp: writing -5 stores 0, which makes the list as wide as its items.
  void SetListWidth(int value) { SetDropDownWidth(value); }

  // The picture (-1: none) of a cell text, and with it its description (-1: none).
  int GetImageIndex(const WideString& text) const;
  // The two results are separate: a text may have a picture without a description, or the reverse,
  // so callers must test each for -1 before using it as an index.
  void GetIndexes(const WideString& text, int& imageIndex, int& descIndex) const;

  TdxTLImageColumnCloseUp OnCloseUp;

protected:
  // The image lists belong to other components. When one is removed, the matching pointer has to
  // be cleared here, or it would keep pointing at a destroyed list. Both pointers need checking,
  // as the same list may serve for both.
  void Notification(TComponent* component, TOperation operation) override;

private:
  // Common body of SetImages and SetLargeImages. The field is passed by reference together with
  // its own link, and layout tells whether the swap affects the column's layout; passing a field
  // with the other list's link would mix up their registrations.
  void SetImageList(TCustomImageList*& field, TChangeLink& link, TCustomImageList* value, bool layout);
  std::unique_ptr<TStringList> FDescriptions, FImageIndexes, FValues;
  TCustomImageList* FImages = nullptr;
  TCustomImageList* FLargeImages = nullptr;
  // One link per list, so that changes in either can be followed and dropped independently of the
  // other.
  TChangeLink FImagesLink, FLargeImagesLink;
};

// ---- spin

#define TVK_SPIN_SETTINGS(P)                        \
  P(bool, EditorEnabled, true, ccNone)              \
  P(double, Increment, 1.0, ccNone)                 \
  P(double, MinValue, 0.0, ccNone)                  \
  P(double, MaxValue, 0.0, ccNone)                  \
  P(TdxShowButtonStyle, ShowButtonStyle, sbDefault, ccFull) \
  P(bool, UseCtrlIncrement, false, ccNone)          \
  P(TdxValueType, ValueType, vtInt, ccNone)

// Derives from the plain column, not from the drop-down column, and so declares its own
// ShowButtonStyle, ShowEditButton, IsCellHotTrack and IsButtonVisible. A change to the drop-down
// versions does not reach it.
class TdxTreeListSpinColumn : public TdxTreeListColumn {
public:
  TVK_CLASS(TdxTreeListSpinColumn, TdxTreeListColumn)
  using TdxTreeListColumn::TdxTreeListColumn;
  // Increment, MinValue and MaxValue are doubles without a range entry, so they are stored exactly
  // as given; the setters do not check that the minimum lies below the maximum.
  TVK_SPIN_SETTINGS(TVK_COLUMN_SETTING)
  TComponentClass ColumnClass() const override { return ComponentClassOf<TdxTreeListSpinColumn>(); }
  void Assign(const TPersistent& source) override;
  void RestoreDefaults() override;
  TdxInplaceEditClassType GetEditorClass() const override { return EditorClassOf<TdxInplaceTreeListSpinEdit>(); }
  void InitEditor(TdxInplaceEdit* editor) override;
  void InitEditValue(TdxTreeListNode* node, TdxInplaceEdit* editor, Variant& value) override;
  void AssignEditValue(TdxTreeListNode* node, TdxInplaceEdit* editor, Variant& value) override;
  void PrepareViewData(TdxEditViewData& viewData, const TdxTreeListCellViewData& cell) override;
  bool ShowEditButton(bool byDefault) override;
  bool IsCellHotTrack() const override { return true; }
  // Starts a virtual method of its own, unrelated to the drop-down column's of the same signature.
  // Code holding a TdxTreeListDropDownColumn pointer cannot reach this one.
  virtual bool IsButtonVisible(TdxTreeListNode* node);
};

// ---- pick

using TdxTLPickColumnCloseUp = std::function<void(TObject* Sender, Variant& Value, bool& Accept)>;

#define TVK_PICK_SETTINGS(P)                      \
  P(bool, ItemsSorted, false, ccNone)             \
  P(bool, DropDownListStyle, false, ccNone)       \
  P(bool, CanDeleteText, false, ccNone)           \
  P(bool, Revertable, false, ccNone)

// Offers a list of texts to choose from. The item list is created by the constructor and lives as
// long as the column, since Items() and CaseSensitive() dereference it without a test.
class TdxTreeListPickColumn : public TdxTreeListDropDownColumn {
public:
  TVK_CLASS(TdxTreeListPickColumn, TdxTreeListDropDownColumn)
  explicit TdxTreeListPickColumn(TComponent* owner);
  ~TdxTreeListPickColumn() override;
  TVK_PICK_SETTINGS(TVK_COLUMN_SETTING)
  TComponentClass ColumnClass() const override { return ComponentClassOf<TdxTreeListPickColumn>(); }
  void Assign(const TPersistent& source) override;
  void RestoreDefaults() override;
  TdxInplaceEditClassType GetEditorClass() const override;
  void InitEditor(TdxInplaceEdit* editor) override;
  // The incoming value is a WideString, but OnCloseUp takes a Variant by reference. The text has
  // to be put into a Variant for the handler and taken back afterwards, or the handler's change
  // would be lost.
  void DoCloseUp(TObject* sender, WideString& value, bool& accept) override;

  TStringList& Items() { return *FItems; }
  void SetItems(const TStrings& value);
  bool CaseSensitive() const { return FItems->CaseSensitive(); }
  // The list itself holds this setting; the column has no field for it. It is therefore outside
  // the settings table, and the setter reports no column change.
  void SetCaseSensitive(bool value) { FItems->SetCaseSensitive(value); }

  TdxTLPickColumnCloseUp OnCloseUp;

private:
  std::unique_ptr<TStringList> FItems;
};

// ---- calculator

#define TVK_CALC_SETTINGS(P)                           \
  P(bool, BeepOnError, true, ccNone)                   \
  P(TdxButtonStyle, ButtonStyle, bsStandard, ccNone)   \
  P(std::uint8_t, Precision, std::uint8_t(13), ccNone) \
  P(bool, QuickClose, false, ccNone)                   \
  P(bool, ShowButtonFrame, false, ccNone)

class TdxTreeListCalcColumn : public TdxTreeListDropDownColumn {
public:
  TVK_CLASS(TdxTreeListCalcColumn, TdxTreeListDropDownColumn)
  using TdxTreeListDropDownColumn::TdxTreeListDropDownColumn;
  // Precision is a std::uint8_t and has no range entry, so nothing clamps it. A larger int is
  // converted at the call, before the setter sees it: 256 arrives as 0 and 269 as 13.
  TVK_CALC_SETTINGS(TVK_COLUMN_SETTING)
  TComponentClass ColumnClass() const override { return ComponentClassOf<TdxTreeListCalcColumn>(); }
  void Assign(const TPersistent& source) override;
  void RestoreDefaults() override;
  TdxInplaceEditClassType GetEditorClass() const override { return EditorClassOf<TdxInplaceTreeListCalcEdit>(); }
  void InitEditor(TdxInplaceEdit* editor) override;
};

// ---- hyperlink

class TdxTreeListHyperLinkColumn : public TdxTreeListColumn {
public:
  // This column has no settings table: its properties are written out by hand. A new one must be
  // added to Assign and RestoreDefaults explicitly, or it would not be copied or reset.
  TVK_CLASS(TdxTreeListHyperLinkColumn, TdxTreeListColumn)
  explicit TdxTreeListHyperLinkColumn(TComponent* owner);
  TComponentClass ColumnClass() const override { return ComponentClassOf<TdxTreeListHyperLinkColumn>(); }
  void Assign(const TPersistent& source) override;
  void RestoreDefaults() override;
  TdxInplaceEditClassType GetEditorClass() const override {
    return EditorClassOf<TdxInplaceTreeListHyperLinkEdit>();
  }
  void InitEditor(TdxInplaceEdit* editor) override;
  void PrepareViewData(TdxEditViewData& viewData, const TdxTreeListCellViewData& cell) override;
  // The cursor is passed by reference, so a node can keep the caller's cursor by leaving it
  // untouched.
  void GetHotTrackCursor(TdxTreeListNode* node, TCursor& cursor) override;

  TColor EditBackgroundColor() const { return FEditBackgroundColor; }
  void SetEditBackgroundColor(TColor value);
  TColor EditFontColor() const { return FEditFontColor; }
  void SetEditFontColor(TColor value);
  bool SingleClick() const { return FSingleClick; }
  // More than a plain write, because the colour of LinkFont depends on this flag; the font has to
  // be refreshed along with it.
  void SetSingleClick(bool value);
  TShortCut StartKey() const { return FStartKey; }
  // Only stores the key. Unlike the settings that affect the link's look, it needs neither a new
  // font nor a change report.
  void SetStartKey(TShortCut value) { FStartKey = value; }
  // Underlined; the link colour with a single click, else the default colour.
  const TFont& LinkFont() const { return FLinkFont; }

  virtual void DoStartClick(TObject* sender);
  TNotifyEvent OnStartClick;

private:
  // FLinkFont is derived state. Whatever it is built from must be followed by this call when it
  // changes, the constructor and RestoreDefaults included, or LinkFont() would go on answering the
  // old look.
  void RefreshLinkFont();
  TColor FEditBackgroundColor = TColor(16777215);
  TColor FEditFontColor = TColor(16711680);
  bool FSingleClick = false;
  TShortCut FStartKey = TShortCut(16397);
  TFont FLinkFont;
};

// ---- time

#define TVK_TIME_SETTINGS(P)                                         \
  P(TdxTimeEditFormat, TimeEditFormat, tfHourMinSec, ccNone)         \
  P(bool, UseCtrlIncrement, false, ccNone)

// Overrides only the way back from the editor: InitEditValue is inherited from the plain column,
// while AssignEditValue is the column's own. Painting also uses the inherited PrepareViewData.
class TdxTreeListTimeColumn : public TdxTreeListColumn {
public:
  TVK_CLASS(TdxTreeListTimeColumn, TdxTreeListColumn)
  using TdxTreeListColumn::TdxTreeListColumn;
  TVK_TIME_SETTINGS(TVK_COLUMN_SETTING)
  TComponentClass ColumnClass() const override { return ComponentClassOf<TdxTreeListTimeColumn>(); }
  void Assign(const TPersistent& source) override;
  void RestoreDefaults() override;
  TdxInplaceEditClassType GetEditorClass() const override { return EditorClassOf<TdxInplaceTreeListTimeEdit>(); }
  void InitEditor(TdxInplaceEdit* editor) override;
  void AssignEditValue(TdxTreeListNode* node, TdxInplaceEdit* editor, Variant& value) override;
};

// ---- currency

#define TVK_CURRENCY_SETTINGS(P)                    \
  P(int, DecimalPlaces, 2, ccNone)                  \
  P(double, MinValue, 0.0, ccNone)                  \
  P(double, MaxValue, 0.0, ccNone)                  \
  P(bool, UseThousandSeparator, false, ccNone)

class TdxTreeListCurrencyColumn : public TdxTreeListColumn {
public:
  TVK_CLASS(TdxTreeListCurrencyColumn, TdxTreeListColumn)
  explicit TdxTreeListCurrencyColumn(TComponent* owner);
  // DecimalPlaces is the one ranged row here: writing -1 stores 0. The two limits are doubles and
  // are kept as given.
  TVK_CURRENCY_SETTINGS(TVK_COLUMN_SETTING)
  TComponentClass ColumnClass() const override { return ComponentClassOf<TdxTreeListCurrencyColumn>(); }
  // SetDisplayFormat marks the format as set, so a source whose DisplayFormatStored is false needs
  // separate treatment; copying its text through the setter would pin the current locale's format
  // in the copy.
  void Assign(const TPersistent& source) override;
  void RestoreDefaults() override;
  TdxInplaceEditClassType GetEditorClass() const override {
    return EditorClassOf<TdxInplaceTreeListCurrencyEdit>();
  }
  void InitEditor(TdxInplaceEdit* editor) override;
  void InitEditValue(TdxTreeListNode* node, TdxInplaceEdit* editor, Variant& value) override;
  void AssignEditValue(TdxTreeListNode* node, TdxInplaceEdit* editor, Variant& value) override;
  void PrepareViewData(TdxEditViewData& viewData, const TdxTreeListCellViewData& cell) override;

  const WideString& DisplayFormat() const { return FDisplayFormat; }
  // Marks the format as set: a locale change then keeps it.
  void SetDisplayFormat(const WideString& value);
  bool DisplayFormatStored() const { return FDisplayFormatAssigned; }

protected:
  TVK_MESSAGES();
  // Reached when system settings change. FDisplayFormatAssigned decides the outcome: only a format
  // nobody has set may be replaced by the new locale's.
  void CMWinIniChange(TMessage& message);

private:
  WideString FDisplayFormat;
  // The text alone cannot show where it came from, since a caller may set exactly the locale's own
  // format. The flag keeps that difference, also for DisplayFormatStored.
  bool FDisplayFormatAssigned = false;
};

// ---- most recently used

#define TVK_MRU_SETTINGS(P)                 \
  P(int, MaxItemCount, 7, ccNone)           \
  P(bool, ShowEllipsis, true, ccLayout)

// A pick column with a bounded item list and an extra button. It inherits Items, the pick settings
// and the close-up handling, and overrides AssignEditValue, which the pick column does not.
class TdxTreeListMRUColumn : public TdxTreeListPickColumn {
public:
  TVK_CLASS(TdxTreeListMRUColumn, TdxTreeListPickColumn)
  explicit TdxTreeListMRUColumn(TComponent* owner);
  // MaxItemCount is clamped at 0 from below, so a negative count is stored as 0. The setter itself
  // does not touch Items.
  TVK_MRU_SETTINGS(TVK_COLUMN_SETTING)
  TComponentClass ColumnClass() const override { return ComponentClassOf<TdxTreeListMRUColumn>(); }
  void Assign(const TPersistent& source) override;
  void RestoreDefaults() override;
  TdxInplaceEditClassType GetEditorClass() const override { return EditorClassOf<TdxInplaceTreeListMRUEdit>(); }
  void InitEditor(TdxInplaceEdit* editor) override;
  void AssignEditValue(TdxTreeListNode* node, TdxInplaceEdit* editor, Variant& value) override;
  void PrepareViewData(TdxEditViewData& viewData, const TdxTreeListCellViewData& cell) override;
  // Separate from the inherited DoEditButtonClick, and without the button index that the button
  // column's method of the same name takes.
  virtual void DoButtonClick(TObject* sender);
  TNotifyEvent OnButtonClick;
};

// ---- picture

using TdxTLGetGraphicClassEvent =
    std::function<void(TObject* Sender, TdxTreeListNode* Node, TGraphicClass& GraphicClass)>;

// The rows that report ccFull are Center, CustomGraphic, GraphicTransparency, QuickDraw,
// ShadowSelection and Stretch; the filter and the double-click setting report ccNone.
#define TVK_GRAPHIC_SETTINGS(P)                                        \
  P(bool, Center, true, ccFull)                                        \
  P(WideString, CustomFilter, WideString(), ccNone)                    \
  P(bool, CustomGraphic, false, ccFull)                                \
  P(bool, DblClickActivate, true, ccNone)                              \
  P(TdxGraphicEditTransparency, GraphicTransparency, gtDefault, ccFull) \
  P(bool, QuickDraw, false, ccFull)                                    \
  P(bool, ShadowSelection, true, ccFull)                               \
  P(bool, Stretch, true, ccFull)

// Turns a cell's text into a picture for painting, editing and measuring. GetGraphicClass is asked
// per node, so the pictures of one column may be of different classes.
class TdxTreeListGraphicColumn : public TdxTreeListColumn {
public:
  TVK_CLASS(TdxTreeListGraphicColumn, TdxTreeListColumn)
  explicit TdxTreeListGraphicColumn(TComponent* owner);
  ~TdxTreeListGraphicColumn() override;
  TVK_GRAPHIC_SETTINGS(TVK_COLUMN_SETTING)
  TComponentClass ColumnClass() const override { return ComponentClassOf<TdxTreeListGraphicColumn>(); }
  void Assign(const TPersistent& source) override;
  void RestoreDefaults() override;
  TdxInplaceEditClassType GetEditorClass() const override {
    return EditorClassOf<TdxInplaceTreeListGraphicEdit>();
  }
  void InitEditor(TdxInplaceEdit* editor) override;
  void InitEditValue(TdxTreeListNode* node, TdxInplaceEdit* editor, Variant& value) override;
  void AssignEditValue(TdxTreeListNode* node, TdxInplaceEdit* editor, Variant& value) override;
  void PrepareViewData(TdxEditViewData& viewData, const TdxTreeListCellViewData& cell) override;
  // Measures a picture, not a run of text, so the column needs its own best-fit width.
  int GetBestFit(TCanvas& canvas, TdxTreeListNode* node) override;

  TdxPopupToolBarWindow& PopupToolBar() { return *FPopupToolBar; }
  void SetPopupToolBar(const TdxPopupToolBarWindow& value) { FPopupToolBar->Assign(value); }
  bool PopupToolbarPosStored() const { return FPopupToolbarPosStored; }
  // False forgets the position.
  void SetPopupToolbarPosStored(bool value);
  UINT ClipboardFormat;
  // A public field with no setter: writing it reports nothing. kNoToolbarPos marks that no
  // position is remembered, so it has to be tested for before the point is used as a place on
  // screen.
  POINT PopupToolbarPos = kNoToolbarPos;

  virtual TGraphicClass GetGraphicClass(TdxTreeListNode* node);
  // The node's picture in the column's own picture object.
  TPicture& LoadNodePicture(TdxTreeListNode* node);

  TdxGraphicEditAssignPictureEvent OnAssignPicture;
  TNotifyEvent OnCustomClick;
  TdxTLGetGraphicClassEvent OnGetGraphicClass;

private:
  std::unique_ptr<TdxPopupToolBarWindow> FPopupToolBar;
  bool FPopupToolbarPosStored = true;
  // One object is shared by all nodes. The reference LoadNodePicture returns shows the requested
  // node only until the next call, so a caller needing two pictures at once must copy the first.
  std::unique_ptr<TPicture> FPicture;
};

// ---- blob

#define TVK_BLOB_SETTINGS(P)                                                \
  P(bool, AlwaysSaveText, false, ccNone)                                    \
  P(TdxBlobEditKind, BlobEditKind, bekMemo, ccFull)                         \
  P(TdxBlobPaintStyle, BlobPaintStyle, bpsIcon, ccFull)                     \
  P(int, MaxDisplayLength, 255, ccNone)                                     \
  P(TEditCharCase, MemoCharCase, TEditCharCase::ecNormal, ccNone)           \
  P(bool, MemoHideScrollBars, true, ccNone)                                 \
  P(int, MemoMaxLength, 0, ccNone)                                          \
  P(bool, MemoOEMConvert, false, ccNone)                                    \
  P(TScrollStyle, MemoScrollBars, TScrollStyle::ssBoth, ccNone)             \
  P(bool, MemoSelectionBar, false, ccNone)                                  \
  P(bool, MemoWantReturns, true, ccNone)                                    \
  P(bool, MemoWantTabs, true, ccNone)                                       \
  P(bool, MemoWordWrap, true, ccNone)                                       \
  P(bool, PictureAutoSize, true, ccNone)                                    \
  P(WideString, PictureFilter, WideString(), ccNone)                        \
  P(TdxGraphicEditTransparency, PictureTransparency, gtDefault, ccNone)     \
  P(int, PopupHeight, 140, ccNone)                                          \
  P(int, PopupWidth, 200, ccNone)                                           \
  P(bool, ShowExPopupItems, false, ccNone)                                  \
  P(bool, ShowPicturePopup, false, ccNone)                                  \
  P(bool, SizeablePopup, true, ccNone)

using TdxTLBlobGetGraphicClassEvent = TdxTLGetGraphicClassEvent;

// Keeps the cell small and opens a resizable pop-up for the long value. BlobEditKind chooses what
// the pop-up edits; the settings starting with Memo and Picture are all stored whichever kind is
// chosen, so switching the kind does not discard them.
class TdxTreeListBlobColumn : public TdxTreeListDropDownColumn {
public:
  TVK_CLASS(TdxTreeListBlobColumn, TdxTreeListDropDownColumn)
  explicit TdxTreeListBlobColumn(TComponent* owner);
  // Only BlobEditKind and BlobPaintStyle report a full change; every other row reports ccNone.
  // PopupHeight, PopupWidth, MaxDisplayLength and MemoMaxLength are clamped to 0 or more, so
  // SetPopupWidth(-20) stores 0. The pop-up sizes are separate from the inherited DropDownWidth.
  TVK_BLOB_SETTINGS(TVK_COLUMN_SETTING)
  TComponentClass ColumnClass() const override { return ComponentClassOf<TdxTreeListBlobColumn>(); }
  void Assign(const TPersistent& source) override;
  void RestoreDefaults() override;
  TdxInplaceEditClassType GetEditorClass() const override { return EditorClassOf<TdxInplaceTreeListBlobEdit>(); }
  void InitEditor(TdxInplaceEdit* editor) override;
  void InitEditValue(TdxTreeListNode* node, TdxInplaceEdit* editor, Variant& value) override;
  void AssignEditValue(TdxTreeListNode* node, TdxInplaceEdit* editor, Variant& value) override;
  void PrepareViewData(TdxEditViewData& viewData, const TdxTreeListCellViewData& cell) override;

  UINT PictureClipboardFormat;
  TGraphicClass PictureGraphicClass = nullptr;

  // The picture pointer itself is a reference, so a handler may substitute another picture object,
  // not merely change the one it is given. The caller must go on with the pointer as it stands
  // after the call.
  virtual void DoAssignPicture(TObject* sender, TPicture*& picture);
  // Gets no node, although OnGetGraphicClass has a Node parameter, so the node has to be found
  // from the tree list's state. GetGraphicClass below is the form to use when the node is known.
  virtual void DoGetGraphicClass(TObject* sender, TGraphicClass& graphicClass);
  // A pop-up the user resized opens at that size next time.
  virtual void DoSavePopupSize(TObject* sender);
  virtual TGraphicClass GetGraphicClass(TdxTreeListNode* node);

  TdxGraphicEditAssignPictureEvent OnAssignPicture;
  TdxTLBlobGetGraphicClassEvent OnGetGraphicClass;
};

// ---- wrapper

// Borrows, node by node, the behaviour of the column OnGetReferenceColumn
// answers; a plain text column where it answers none.
class TdxTreeListWrapperColumn : public TdxTreeListColumn {
public:
  TVK_CLASS(TdxTreeListWrapperColumn, TdxTreeListColumn)
  using TdxTreeListColumn::TdxTreeListColumn;
  TComponentClass ColumnClass() const override { return ComponentClassOf<TdxTreeListWrapperColumn>(); }
  // No node is passed here, nor to EditorAlignment, InitEditor or ShowEditButton, so these have to
  // go by the focused node. The methods that do receive a node or a cell must resolve that one
  // instead, or other rows would borrow the focused row's behaviour.
  TdxInplaceEditClassType GetEditorClass() const override;
  // Where the reference column's editor puts its content (a check box in the middle).
  TAlignment EditorAlignment() const override;
  // The wrapper is the only column here to override this, because the kind of view data depends on
  // the column it borrows from. PrepareViewData must resolve to the same column, or it would fill
  // an object meant for a different editor.
  TdxEditViewData* GetViewData() override;
  void InitEditor(TdxInplaceEdit* editor) override;
  void InitEditValue(TdxTreeListNode* node, TdxInplaceEdit* editor, Variant& value) override;
  void AssignEditValue(TdxTreeListNode* node, TdxInplaceEdit* editor, Variant& value) override;
  void PrepareViewData(TdxEditViewData& viewData, const TdxTreeListCellViewData& cell) override;
  void GetHotTrackCursor(TdxTreeListNode* node, TCursor& cursor) override;
  bool ShowEditButton(bool byDefault) override;

  // The node's reference column (null node: the focused one); none without the event.
  virtual TdxTreeListColumn* GetReferenceColumn(TdxTreeListNode* node) const;
  // The column that serves the node's cell: wrappers may name wrappers, and the
  // chain's last column works on this wrapper's cell. None when the chain ends at
  // a wrapper without a reference or comes back to one already on the way.
  TdxTreeListColumn* ReferenceChainEnd(TdxTreeListNode* node) const;
  // Column is an out reference, so a handler that leaves it alone answers whatever it was set to
  // before the call. An empty std::function throws when called, hence the test for the event
  // first. Example of the chain: wrapper A names wrapper B and B names a spin column, so the spin
  // column serves A's cell; if B names A instead, the walk ends with none.
  TdxTLGetReferenceColumn OnGetReferenceColumn;
};

// The column types' unit: the default check texts and the fifteen classes a form's reader finds.
bool ColumnTypesUnitStartup();
// Counterpart of ColumnTypesUnitStartup. Building or restoring a check column asks for the default
// check texts at that moment, so this belongs after the last use of the column types.
void ColumnTypesUnitShutdown();

}  // namespace tvk
