#pragma once
// The text editor's unit: the properties of every text editor (letter case,
// password echo, length limit, number formats, lookup items, the null text)
// with the rules that turn an edit value into the text shown or edited, and
// the text view data and view info that lay that text out and paint it
// without a window.
#include "StdCtrls.h"
#include "cxCustomEdit.h"
#include "cxDrawTextUtils.h"
#include "cxEdit.h"
#include "cxEditViewInfo.h"
#include "cxFilterControlUtils.h"
#include "cxFormats.h"
#include "cxInnerListBox.h"

#include <bitset>

namespace tvk {

enum TcxEditEchoMode { eemNormal, eemPassword };
enum TcxTextEditViewStyle { vsNormal, vsHideCursor, vsButtonsOnly, vsButtonsAutoWidth };
// Characters a text editor accepts besides what its provider allows (by the low byte).
using TcxTextEditChars = std::bitset<256>;
using TcxNewLookupDisplayTextEvent = std::function<void(TObject* Sender, const TCaption& AText)>;

// ---- Lookup data: the text editor's model of its lookup items

enum TcxEditLookupDataGoDirection { egdBegin, egdEnd, egdNext, egdPrev, egdPageUp, egdPageDown };

// {F49C5F08-7758-4362-A360-1DF02354E708}
inline constexpr GUID IID_IcxTextEditLookupData = {
    0xF49C5F08, 0x7758, 0x4362, {0xA3, 0x60, 0x1D, 0xF0, 0x23, 0x54, 0xE7, 0x08}};
struct IcxTextEditLookupData {
  virtual bool CanResizeVisualArea(SIZE& NewSize, int AMaxHeight, int AMaxWidth) = 0;
  virtual void CloseUp() = 0;
  virtual void Deinitialize() = 0;
  virtual void DropDown() = 0;
  virtual void DroppedDown(const WideString& AFindStr) = 0;
  virtual bool Find(const WideString& AText) = 0;
  virtual TControl* GetActiveControl() = 0;
  virtual Variant GetCurrentKey() = 0;
  virtual WideString GetDisplayText(const Variant& AKey) = 0;
  virtual TNotifyEvent GetOnCurrentKeyChanged() = 0;
  virtual TNotifyEvent GetOnSelectItem() = 0;
  virtual int GetListItemIndex() = 0;
  virtual SIZE GetVisualAreaPreferredSize(int AMaxHeight, int AWidth) = 0;
  virtual void Go(TcxEditLookupDataGoDirection ADirection, bool ACircular) = 0;
  virtual void Initialize(TWinControl* AVisualControlsParent) = 0;
  virtual bool IsEmpty() = 0;
  virtual bool IsMouseOverList(POINT P) = 0;
  virtual bool Locate(WideString& AText, WideString& ATail, bool ANext) = 0;
  virtual void PositionVisualArea(const RECT& AClientRect) = 0;
  virtual void PropertiesChanged() = 0;
  virtual void SelectItem() = 0;
  virtual void SetCurrentKey(const Variant& AKey) = 0;
  virtual void SetOnCurrentKeyChanged(const TNotifyEvent& AValue) = 0;
  virtual void SetOnSelectItem(const TNotifyEvent& AValue) = 0;
  virtual void SetListItemIndex(int AIndex) = 0;
  virtual void TextChanged() = 0;

protected:
  ~IcxTextEditLookupData() = default;
};

// The class of a text editor's lookup data (null: the editor keeps none).
struct TcxTextEditLookupDataClassRef {
  TClass Info;
  TcxInterfacedPersistent* (*Create)(TPersistent* AOwner);
};
using TcxTextEditLookupDataClass = const TcxTextEditLookupDataClassRef*;

// ---- Properties

class TcxCustomTextEditProperties;

// The format, edit-format and length flags beside the base ones.
class TcxTextEditPropertiesValues : public TcxCustomEditPropertiesValues {
public:
  TVK_CLASS(TcxTextEditPropertiesValues, TcxCustomEditPropertiesValues)
  explicit TcxTextEditPropertiesValues(TcxCustomTextEditProperties* AOwner);
  void Assign(const TPersistent& Source) override;
  void DefineProperties(TFiler& AFiler) override;
  // The base flags and these three cleared, in one bracket.
  void RestoreTextDefaults();
  TUnsetProc Restorer() override;

  bool DisplayFormat() const { return FDisplayFormat; }
  void SetDisplayFormat(bool AValue);
  bool EditFormat() const { return FEditFormat; }
  void SetEditFormat(bool AValue);
  bool MaxLength() const { return FMaxLength; }
  void SetMaxLength(bool AValue);

private:
  friend class TcxCustomTextEditProperties;  // the read-only stream property sets the flag directly
  bool IsFormatStored(bool AFlag, const WideString& AOwnerFormat, const wchar_t* AName) const;

  TcxCustomTextEditProperties* FTextOwner;
  bool FDisplayFormat = false;
  bool FEditFormat = false;
  bool FMaxLength = false;
};

class TcxCustomTextEditProperties : public TcxCustomEditProperties, public IcxFormatControllerListener {
public:
  TVK_CLASS(TcxCustomTextEditProperties, TcxCustomEditProperties)
  TVK_EDIT_PROPERTIES_CLASS(TcxCustomTextEditProperties)
  explicit TcxCustomTextEditProperties(TPersistent* AOwner);
  static TcxCustomEditClass ContainerClass();
  // Leaves the format controller before anything is freed.
  ~TcxCustomTextEditProperties() override;

  void Assign(const TPersistent& Source) override;
  void DefineProperties(TFiler& AFiler) override;
  void RestoreDefaults() override;

  TcxCustomEditViewDataClass ViewDataClass() const override;
  TcxCustomEditViewInfoClass GetViewInfoClass() const override;
  TcxCustomEditPropertiesValues* CreateAssignedValues() override;
  bool CanCompareEditValue() override { return true; }
  bool InnerEditNotifiesChange() override { return true; }
  // The null text shows only while the editor is not focused.
  bool FocusDependentState() override { return FUseNullString; }
  TcxDataEditValueSource GetEditValueSource(bool) override { return evsText; }
  bool IsResetEditClass() override { return GetEditingStyle() != esNoEdit; }
  TcxEditSupportedOperations GetSupportedOperations() override;
  TCaption DefaultValidateErrorText(int AErrorKind) override;

  // The text an editor shows for a value (the full text and in-place flags as a grid asks).
  WideString GetDisplayText(const Variant& AEditValue, bool AFullText = false, bool AIsInplace = true) override;
  void PrepareDisplayValue(const Variant& AEditValue, Variant& DisplayValue, bool AEditFocused) override;
  // Equal when their full in-place display texts are equal, case-sensitively.
  bool CompareDisplayValues(const Variant& AEditValue1, const Variant& AEditValue2) override;
  bool IsEditValueValid(Variant& EditValue, bool AEditFocused) override;
  void ValidateDisplayValue(Variant& ADisplayValue, TCaption& AErrorText, bool& AError,
                            TcxEditPropertiesHost* AEdit) override;

  // The format controller's call: every editor of these properties hears a change.
  void STDMETHODCALLTYPE FormatChanged() override;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID AIID, void** AObject) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  virtual WideString GetInvalidDisplayValue() { return {}; }
  // True when some lookup item equals AText ignoring case.
  virtual bool FindLookupText(const WideString& AText);
  virtual int GetDropDownRowCount() { return 8; }
  virtual TcxEditEditingStyle GetEditingStyle();
  // The lookup data of the text editor (list editors name their own).
  virtual TcxTextEditLookupDataClass GetLookupDataClass();
  // Whether a display value gets thousand separators (ASynchronizing: the
  // display value is being rebuilt from the edit value).
  virtual bool UseThousandSeparators(bool ASynchronizing) {
    (void)ASynchronizing;
    return false;
  }
  // The format while editing, with whether the value is a currency and
  // whether the provider has a text handler (AInplaceEditor: asked for an
  // in-place editor).
  virtual WideString GetEditFormatEx(bool& AIsCurrency, bool& AIsOnGetTextAssigned, bool AInplaceEditor = false);
  virtual bool UseLookupData() { return GetLookupDataClass() != nullptr; }
  virtual bool IsValueNull(const Variant& AValue) { return VarIsNull(AValue); }
  virtual bool IsEditValueNumeric() { return false; }
  virtual bool IsMultiLine() { return false; }
  virtual bool IsLookupListKey(WORD AKey, TShiftState AShift) {
    (void)AKey;
    (void)AShift;
    return false;
  }
  // ABound 0: the minimum, 1: the maximum.
  virtual bool IsValueBoundDefined(int ABound);
  virtual bool IsValueBoundsDefined();
  // The text shown for a display value: masked for a password, else in the letter case.
  virtual WideString DisplayValueToDisplayText(const WideString& ADisplayValue);
  // An empty text, or (in a list style with lookup data) a lookup item;
  // a valid text is written back in the letter case.
  virtual bool IsDisplayValueValid(Variant& DisplayValue, bool AEditFocused);
  bool CanIncrementalSearch();

  // Property accessors.
  TEditCharCase CharCase() const { return FCharCase; }
  virtual void SetCharCase(TEditCharCase AValue);
  WideString DisplayFormat();
  void SetDisplayFormat(const WideString& AValue);
  TcxEditEchoMode EchoMode() const { return FEchoMode; }
  void SetEchoMode(TcxEditEchoMode AValue) { SetChanging(FEchoMode, AValue); }
  WideString EditFormat();
  void SetEditFormat(const WideString& AValue);
  bool FixedListSelection() const { return FFixedListSelection; }
  void SetFixedListSelection(bool AValue);
  bool FormatChanging() const { return FFormatChanging; }
  bool HideCursor() const { return FHideCursor; }
  void SetHideCursor(bool AValue) { SetChanging(FHideCursor, AValue); }
  bool HideSelection() const { return FHideSelection; }
  void SetHideSelection(bool AValue) { SetChanging(FHideSelection, AValue); }
  TImeMode ImeMode() const { return FImeMode; }
  void SetImeMode(TImeMode AValue) { SetChanging(FImeMode, AValue); }
  const WideString& ImeName() const { return FImeName; }
  void SetImeName(const WideString& AValue) { SetChanging(FImeName, AValue); }
  bool ImmediateUpdateText() const { return FImmediateUpdateText; }
  void SetImmediateUpdateText(bool AValue) { FImmediateUpdateText = AValue; }
  bool IncrementalSearch() const { return FIncrementalSearch; }
  void SetIncrementalSearch(bool AValue) { SetChanging(FIncrementalSearch, AValue); }
  TStringList& LookupItems() { return *FLookupItems; }
  void SetLookupItems(const TStrings& AValue) { FLookupItems->Assign(AValue); }
  bool LookupItemsSorted() const { return FLookupItems->Sorted(); }
  void SetLookupItemsSorted(bool AValue) { FLookupItems->SetSorted(AValue); }
  int MaxLength();
  void SetMaxLength(int AValue);
  bool MRUMode() const { return FMRUMode; }
  void SetMRUMode(bool AValue) { SetChanging(FMRUMode, AValue); }
  const WideString& Nullstring() const { return FNullstring; }
  void SetNullstring(const WideString& AValue) { SetChanging(FNullstring, AValue); }
  bool OEMConvert() const { return FOEMConvert; }
  void SetOEMConvert(bool AValue) { SetChanging(FOEMConvert, AValue); }
  wchar_t PasswordChar() const { return FPasswordChar; }
  void SetPasswordChar(wchar_t AValue) { SetChanging(FPasswordChar, AValue); }
  bool UseDisplayFormatWhenEditing() const { return FUseDisplayFormatWhenEditing; }
  void SetUseDisplayFormatWhenEditing(bool AValue) { SetChanging(FUseDisplayFormatWhenEditing, AValue); }
  bool UseNullString() const { return FUseNullString; }
  void SetUseNullString(bool AValue) { SetChanging(FUseNullString, AValue); }
  const TcxTextEditChars& ValidChars() const { return FValidChars; }
  void SetValidChars(const TcxTextEditChars& AValue) { FValidChars = AValue; }
  TcxTextEditViewStyle ViewStyle() const;
  void SetViewStyle(TcxTextEditViewStyle AValue);
  TcxTextEditPropertiesValues& AssignedValues() {
    return static_cast<TcxTextEditPropertiesValues&>(TcxCustomEditProperties::AssignedValues());
  }

  TcxNewLookupDisplayTextEvent OnNewLookupDisplayText;

protected:
  void AlignmentChanged() override;
  void AssignAlignment(const TcxEditAlignment& AValue) override;
  bool CanValidate() override { return true; }
  unsigned DisplayFormatFlags() override { return 1; }
  virtual void ValidateValueBounds(Variant& ADisplayValue, TCaption& AErrorText, bool& AError,
                                   TcxEditPropertiesHost* AEdit);
  virtual void InternalPrepareDisplayValue(const Variant& AEditValue, Variant& DisplayValue, bool AEditFocused);
  virtual WideString GetDefaultDisplayFormat() { return {}; }
  virtual int GetDefaultMaxLength();
  virtual void MaxLengthChanged() { Changed(); }
  // What an editor makes of a display value when it checks bounds (the
  // text editor passes it on unchanged).
  virtual Variant PrepareEditValueForBounds(const Variant& ADisplayValue, TcxEditPropertiesHost* AEdit);

private:
  friend class TcxTextEditPropertiesValues;
  friend class TcxCustomTextEdit;  // the lookup validation asks CanValidate
  template <class T>
  void SetChanging(T& AField, const T& AValue) {
    if (AField == AValue) return;
    AField = AValue;
    Changed();
  }

  TEditCharCase FCharCase = TEditCharCase::ecNormal;
  WideString FDisplayFormat;
  TcxEditEchoMode FEchoMode = eemNormal;
  WideString FEditFormat;
  bool FFixedListSelection = true;
  bool FFormatChanging = false;
  bool FHideCursor = false;
  bool FHideSelection = true;
  TImeMode FImeMode = TImeMode::imDontCare;
  WideString FImeName;
  bool FImmediateUpdateText = false;
  bool FIncrementalSearch = true;
  std::unique_ptr<TStringList> FLookupItems;
  int FMaxLength = 0;
  bool FMRUMode = false;
  WideString FNullstring;
  bool FOEMConvert = false;
  wchar_t FPasswordChar = 0;
  bool FUseDisplayFormatWhenEditing = false;
  bool FUseNullString = false;
  TcxTextEditChars FValidChars;
};

// The published form.
class TcxTextEditProperties : public TcxCustomTextEditProperties {
public:
  TVK_CLASS(TcxTextEditProperties, TcxCustomTextEditProperties)
  TVK_EDIT_PROPERTIES_CLASS(TcxTextEditProperties)
  using TcxCustomTextEditProperties::TcxCustomTextEditProperties;
  static TcxCustomEditClass ContainerClass();
  bool IsPublishedProperty(std::wstring_view AName) const override;
};

// Thousand separators put into a number's text (its blanks and exponent kept).
WideString InsertThousandSeparators(const WideString& AText);

// ---- View data and view info

class TcxCustomTextEdit;
class TcxCustomTextEditViewInfo;
using TcxTextEditCustomDrawHandler = std::function<void(TcxCanvas& ACanvas, TcxCustomTextEditViewInfo* AViewInfo)>;

struct TcxTextOutData {
  bool ForceEndEllipsis = false;
  bool Initialized = false;
  int RowCount = 0;
  int SelStart = 0;
  int SelLength = 0;
  TColor SelBackgroundColor = clDefault;
  TColor SelTextColor = clDefault;
  TcxTextParams TextParams{};
  RECT TextRect{};
  TcxTextRows TextRows;
};

class TcxCustomTextEditViewInfo : public TcxCustomEditViewInfo {
public:
  TVK_CLASS(TcxCustomTextEditViewInfo, TcxCustomEditViewInfo)
  TcxCustomTextEditViewInfo() = default;
  ~TcxCustomTextEditViewInfo() override;

  void Offset(int DX, int DY);
  bool NeedShowHint(TcxCanvas& ACanvas, POINT P, const RECT& AVisibleBounds, RECT& ATextRect, bool& AIsMultiLine,
                    WideString& AText) override;
  using TcxCustomEditViewInfo::NeedShowHint;
  virtual void DrawText(TcxCanvas& ACanvas);
  virtual int GetTextBaseLine();

  bool ComboBoxStyle = false;
  TcxTextEditCustomDrawHandler CustomDrawHandler;
  bool DrawSelectionBar = false;
  unsigned DrawTextFlags = 0;
  TcxEditEditingStyle EditingStyle = esEdit;
  bool HasPopupWindow = false;
  bool IsEditClass = false;
  bool IsOwnerDrawing = false;
  int MaxLineCount = 0;
  int SelStart = 0;
  int SelLength = 0;
  TColor SelTextColor = clDefault;
  TColor SelBackgroundColor = clDefault;
  WideString Text;
  TcxTextOutData TextOutData;
  RECT TextRect{};
  // Painting a copy of the editor (its window's text is then painted here too).
  bool PaintingCopy = false;

protected:
  void InternalDrawBackground(TcxCanvas& ACanvas) override;
};

class TcxCustomTextEditViewData : public TcxCustomEditViewData {
public:
  TVK_CLASS(TcxCustomTextEditViewData, TcxCustomEditViewData)
  TcxCustomTextEditViewData(TcxCustomEditProperties& AProperties, TcxCustomEditStyle& AStyle, bool AIsInplace);

  void Calculate(TcxCanvas& ACanvas, const RECT& ABounds, POINT P, TcxMouseButton AButton, TShiftState AShift,
                 TcxCustomEditViewInfo& AViewInfo, bool AIsMouseEvent) override;
  RECT GetClientExtent(TcxCanvas& ACanvas, TcxCustomEditViewInfo& AViewInfo) override;
  WideString ValueToDisplayText(const Variant& AEditValue) override;
  virtual void EditValueToDrawValue(const Variant& AEditValue, TcxCustomEditViewInfo& AViewInfo);
  virtual void DisplayValueToDrawValue(const Variant& ADisplayValue, TcxCustomEditViewInfo& AViewInfo);
  virtual bool IsInnerEditShown();
  virtual int GetMaxLineCount() { return MaxLineCount; }
  virtual bool IsComboBoxStyle() { return false; }
  virtual unsigned GetDrawTextFlags();
  virtual RECT GetDrawTextOffset();
  // The selection colours of the view info from this view data's selection.
  void PrepareSelection(TcxCustomTextEditViewInfo& AViewInfo);
  // The size the text of a display text needs (see the properties' sizes).
  SIZE CalculateTextContentSize(TcxCanvas& ACanvas, const WideString& AText,
                                const TcxEditSizeProperties& ASizeProperties, unsigned ADrawTextFlags,
                                int AFixedRowCount, bool AAddCorrectionWidth);

  TcxCustomTextEditProperties& TextProperties() { return static_cast<TcxCustomTextEditProperties&>(Properties()); }
  // The editor this view data serves as a text editor (null: none, or another kind).
  TcxCustomTextEdit* TextEdit();

  int MaxLineCount = 0;
  int SelStart = 0;
  int SelLength = 0;
  TColor SelTextColor = clDefault;
  TColor SelBackgroundColor = clDefault;
  // The style colour the selection colours are derived from.
  TColor StyleColor = clWindow;

protected:
  SIZE CalcContentSize(TcxCanvas& ACanvas, const Variant& AEditValue,
                       const TcxEditSizeProperties& ASizeProperties) override;
  void CalculateButtonNativeInfo(TcxEditButtonViewInfo& AButton) override;
  virtual void PrepareDrawTextFlags(TcxCanvas& ACanvas, TcxCustomTextEditViewInfo& AViewInfo);

private:
  bool FIsValueFormatted = false;
};

// ---- The inner native edit and its adapter

// {263EBB8D-1EA9-4CAC-8367-ADD74D2A9651}
inline constexpr GUID IID_IcxInnerTextEdit = {
    0x263EBB8D, 0x1EA9, 0x4CAC, {0x83, 0x67, 0xAD, 0xD7, 0x4D, 0x2A, 0x96, 0x51}};
// What a text editor asks of its native edit.
struct IcxInnerTextEdit : public IcxCustomInnerEdit {
  virtual void CopyToClipboard() = 0;
  virtual TAlignment GetAlignment() = 0;
  virtual void SetAlignment(TAlignment AValue) = 0;
  virtual bool GetAutoSelect() = 0;
  virtual void SetAutoSelect(bool AValue) = 0;
  virtual TEditCharCase GetCharCase() = 0;
  virtual void SetCharCase(TEditCharCase AValue) = 0;
  virtual TcxEditEchoMode GetEchoMode() = 0;
  virtual void SetEchoMode(TcxEditEchoMode AValue) = 0;
  virtual int GetFirstVisibleCharIndex() = 0;
  virtual bool GetHideSelection() = 0;
  virtual void SetHideSelection(bool AValue) = 0;
  virtual wchar_t GetImeLastChar() = 0;
  virtual TImeMode GetImeMode() = 0;
  virtual void SetImeMode(TImeMode AValue) = 0;
  virtual WideString GetImeName() = 0;
  virtual void SetImeName(const WideString& AValue) = 0;
  virtual bool GetInternalUpdating() = 0;
  virtual void SetInternalUpdating(bool AValue) = 0;
  virtual int GetMaxLength() = 0;
  virtual void SetMaxLength(int AValue) = 0;
  virtual bool GetMultiLine() = 0;
  virtual bool GetOEMConvert() = 0;
  virtual void SetOEMConvert(bool AValue) = 0;
  virtual TNotifyEvent GetOnSelChange() = 0;
  virtual void SetOnSelChange(TNotifyEvent AValue) = 0;
  virtual wchar_t GetPasswordChar() = 0;
  virtual void SetPasswordChar(wchar_t AValue) = 0;
  virtual int GetSelLength() = 0;
  virtual void SetSelLength(int AValue) = 0;
  virtual int GetSelStart() = 0;
  virtual void SetSelStart(int AValue) = 0;
  virtual WideString GetSelText() = 0;
  virtual void SetSelText(const WideString& AValue) = 0;
  virtual bool GetUseLeftAlignmentOnEditing() = 0;
  virtual void SetUseLeftAlignmentOnEditing(bool AValue) = 0;
  virtual void SelectAll() = 0;
  virtual WideString GetTextHint() = 0;
  virtual void SetTextHint(const WideString& AValue) = 0;

protected:
  ~IcxInnerTextEdit() = default;
};

class TcxCustomInnerTextEdit;
class TcxCustomTextEdit;

// The adapter through which the outer editor reaches its native edit.
class TcxCustomInnerTextEditHelper : public TcxInterfacedPersistent, public IcxInnerTextEdit {
public:
  TVK_CLASS(TcxCustomInnerTextEditHelper, TcxInterfacedPersistent)
  explicit TcxCustomInnerTextEditHelper(TcxCustomInnerTextEdit* AEdit);
  TcxCustomInnerTextEdit* Edit() const { return FEdit; }
  bool GetIsInplace();
  bool GetInterface(const GUID& iid, void** obj) override;

  // IcxContainerInnerControl
  TWinControl* GetInnerControl() override;
  TcxContainer* GetOwnerContainer() override;
  // IcxCustomInnerEdit
  void CallDefWndProc(TMessage& Message) override;
  bool CanProcessClipboardMessages() override { return false; }
  Variant GetEditValue() override;
  TNotifyEvent GetOnChange() override;
  bool GetReadOnly() override;
  void LockBounds(bool ALock) override;
  void SafelySetFocus() override;
  void SetEditValue(const Variant& AValue) override;
  void SetParent(TWinControl* AValue) override;
  void SetOnChange(TNotifyEvent AValue) override;
  void SetReadOnly(bool AValue) override;
  void ClearSelection() override;
  // IcxInnerTextEdit
  void CopyToClipboard() override;
  TAlignment GetAlignment() override;
  void SetAlignment(TAlignment AValue) override;
  bool GetAutoSelect() override;
  void SetAutoSelect(bool AValue) override;
  TEditCharCase GetCharCase() override;
  void SetCharCase(TEditCharCase AValue) override;
  TcxEditEchoMode GetEchoMode() override;
  void SetEchoMode(TcxEditEchoMode AValue) override;
  int GetFirstVisibleCharIndex() override;
  bool GetHideSelection() override;
  void SetHideSelection(bool AValue) override;
  wchar_t GetImeLastChar() override;
  TImeMode GetImeMode() override;
  void SetImeMode(TImeMode AValue) override;
  WideString GetImeName() override;
  void SetImeName(const WideString& AValue) override;
  bool GetInternalUpdating() override;
  void SetInternalUpdating(bool AValue) override;
  int GetMaxLength() override;
  void SetMaxLength(int AValue) override;
  bool GetMultiLine() override { return false; }
  bool GetOEMConvert() override;
  void SetOEMConvert(bool AValue) override;
  TNotifyEvent GetOnSelChange() override;
  void SetOnSelChange(TNotifyEvent AValue) override;
  wchar_t GetPasswordChar() override;
  void SetPasswordChar(wchar_t AValue) override;
  int GetSelLength() override;
  void SetSelLength(int AValue) override;
  int GetSelStart() override;
  void SetSelStart(int AValue) override;
  WideString GetSelText() override;
  void SetSelText(const WideString& AValue) override;
  bool GetUseLeftAlignmentOnEditing() override;
  void SetUseLeftAlignmentOnEditing(bool AValue) override;
  void SelectAll() override;
  WideString GetTextHint() override;
  void SetTextHint(const WideString& AValue) override;

private:
  friend class TcxCustomInnerTextEdit;
  TcxCustomInnerTextEdit* FEdit;
  int FSelLength = 0;
  int FSelStart = 0;
};

// Hands Key to the outer editor through APass. A key the editor clears marks
// the inner control as updating internally, also when APass fails. False when
// the call freed the inner control: the key is then cleared, so that nothing
// after it (dialog keys, the default handling) touches the freed control.
template <class TKey, class F>
bool PassKeyToOuterEditor(TObject* AInner, bool& AInternalUpdating, TKey& Key, F&& APass) {
  TcxObjectLinkScope link(AInner);
  try {
    APass();
  } catch (...) {
    if (link.Alive() && Key == 0) AInternalUpdating = true;
    throw;
  }
  if (!link.Alive()) {
    Key = 0;
    return false;
  }
  if (Key == 0) AInternalUpdating = true;
  return true;
}

// The native single-line edit of a text editor: keys, mouse, focus and drags
// go to the outer editor, which may veto edits; the selection holds still
// through an input-method composition; right or centred text is painted here
// while unfocused (the window itself always edits left-aligned).
class TcxCustomInnerTextEdit : public TCustomEdit, public IcxContainerInnerControl, public IcxInnerEditAdapterQuery {
public:
  TVK_CLASS(TcxCustomInnerTextEdit, TCustomEdit)
  // AOwner is the outer text editor.
  explicit TcxCustomInnerTextEdit(TComponent* AOwner);
  ~TcxCustomInnerTextEdit() override;
  bool GetInterface(const GUID& iid, void** obj) override;
  TWinControl* GetInnerControl() override { return this; }
  TcxContainer* GetOwnerContainer() override;
  IcxCustomInnerEdit* GetAdapter() override;
  TcxCustomInnerTextEditHelper* Helper() const { return FHelper.get(); }
  TcxCustomTextEdit* Container() const { return FContainer; }

  // Right margin 1, left 0 (after the window is made, a font change or a size change).
  virtual void AdjustMargins();
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  int ImeCharCount() const { return FImeCharCount; }
  int LockBoundsCount() const { return FLockBoundsCount; }
  // Whether a window is Unicode (tests replace it to reach the ANSI input-method path).
  static BOOL(WINAPI* IsUnicodeWindow)(HWND);

  void DragOver(TObject* ASource, int X, int Y, TDragState AState, bool& AAccept) override;
  void DragDrop(TObject* ASource, int X, int Y) override;
  void DefaultHandler(TMessage& Message) override;

protected:
  friend class TcxCustomInnerTextEditHelper;
  friend class TcxCustomTextEdit;
  void CreateParams(TCreateParams& AParams) override;
  void CreateWnd() override;
  void WndProc(TMessage& Message) override;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void KeyPress(wchar_t& Key) override;
  void KeyUp(WORD& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton AButton, TShiftState AShift, int X, int Y) override;
  void MouseMove(TShiftState AShift, int X, int Y) override;
  void MouseUp(TMouseButton AButton, TShiftState AShift, int X, int Y) override;
  void Click() override;
  void DblClick() override;
  virtual void MouseEnter(TControl* AControl) { (void)AControl; }
  virtual void MouseLeave(TControl* AControl);
  // The text as the outer editor's alignment and echo mode show it unfocused.
  void PaintUnfocused(TMessage& Message);
  void WMKeyDown(TMessage& Message);
  void WMChar(TMessage& Message);
  void WMImeChar(TMessage& Message);
  void WMGetDlgCode(TMessage& Message);
  void WMClear(TMessage& Message);
  // The outer editor's alignment, and the one the window is made with.
  TAlignment RequestedAlignment();
  TAlignment EffectiveAlignment();
  bool PaintsAlignmentItself();
  bool IsPasswordEcho();
  // The mask the window gets (#0: the system's own glyph).
  wchar_t EffectivePasswordChar();

private:
  TcxCustomTextEdit* FContainer = nullptr;  // the owner; cleared when it goes
  TAlignment FAlignment = TAlignment::taLeftJustify;
  TcxEditEchoMode FEchoMode = eemNormal;
  std::unique_ptr<TcxCustomInnerTextEditHelper> FHelper;
  int FImeCharCount = 0;
  wchar_t FImeLastChar = 0;
  bool FInternalUpdating = false;
  bool FIsCreating = true;
  int FLockBoundsCount = 0;
  wchar_t FPasswordChar = 0;
  bool FUseLeftAlignmentOnEditing = true;
  TNotifyEvent FOnSelChange;
  bool FSelChanging = false;  // FOnSelChange is running
  WORD FLastKey = 0;  // what the key-down chain left of the last WM_KEYDOWN
};

// A snapshot of the inner edit before a key is processed.
struct TcxCustomInnerTextEditPrevState {
  bool IsPrevTextSaved = false;
  WideString PrevText;
  int PrevSelLength = 0;
  int PrevSelStart = 0;
};
void SaveTextEditState(TcxCustomInnerTextEdit* AInnerEdit, bool ASaveText, TcxCustomInnerTextEditPrevState& AState);
// The key changed the text (ignoring case) or the selection, or there is no window.
bool IsTextEditStateChanged(TcxCustomInnerTextEdit* AInnerEdit, const TcxCustomInnerTextEditPrevState& AState);

// ---- The text editor

class TcxCustomTextEdit : public TcxCustomEdit, public IcxFormatControllerListener {
public:
  TVK_CLASS(TcxCustomTextEdit, TcxCustomEdit)
  explicit TcxCustomTextEdit(TComponent* AOwner, bool AIsInplace = false)
      : TcxCustomTextEdit(AOwner, AIsInplace, EditPropertiesClassOf<TcxCustomTextEditProperties>()) {}
  ~TcxCustomTextEdit() override;
  TcxCustomEditPropertiesClass GetPropertiesClass() const override {
    return EditPropertiesClassOf<TcxCustomTextEditProperties>();
  }
  static TcxCustomEditClass ClassRef() { return EditClassOf<TcxCustomTextEdit>(); }

  TcxCustomTextEditProperties* ActiveProperties() {
    return static_cast<TcxCustomTextEditProperties*>(TcxCustomEdit::ActiveProperties());
  }
  TcxCustomTextEditProperties& Properties() {
    return static_cast<TcxCustomTextEditProperties&>(*InternalProperties());
  }
  // The adapter of the native edit (null without one).
  IcxInnerTextEdit* InnerTextEdit() const;
  TcxCustomInnerTextEdit* InnerTextEditControl() const;
  // The native edit, single-line or multi-line (null without one).
  TCustomEdit* InnerEditControl() const;
  IcxTextEditLookupData* ILookupData() const { return FILookupData; }

  bool BeepOnEnter() const { return FBeepOnEnter; }
  void SetBeepOnEnter(bool AValue) { FBeepOnEnter = AValue; }
  bool FindSelection() const { return FFindSelection; }
  void SetFindSelection(bool AValue);
  // The caret's character index.
  int CursorPos();
  WideString Text();
  void SetText(const WideString& AValue);
  WideString EditingText() { return Text(); }
  void SetEditingText(const WideString& AValue);
  int SelStart();
  void SetSelStart(int AValue);
  int SelLength();
  void SetSelLength(int AValue);
  WideString SelText();
  virtual void SetSelText(const WideString& AValue);
  void SetSelection(int ASelStart, int ASelLength);
  WideString TextHint();
  void SetTextHint(const WideString& AValue);

  void CopyToClipboard() override;
  void CutToClipboard() override;
  void PasteFromClipboard() override;
  void SelectAll() override;
  virtual void ClearSelection();
  virtual void Undo();
  virtual bool CanUndo();
  bool IsEditClass() override;
  bool HasTextBaseLine() override { return true; }
  int GetTextBaseLine() override;
  void PrepareEditValue(const Variant& ADisplayValue, Variant& EditValue, bool) override { EditValue = ADisplayValue; }
  WideString GetInnerEditText() override;
  bool SupportsSpellChecking() override { return CanEditText(); }
  void Loaded() override;
  // WM_CONTEXTMENU is dropped here: the inner edit's menu handling took it.
  void DefaultHandler(TMessage& Message) override;

  // IcxFormatControllerListener
  void STDMETHODCALLTYPE FormatChanged() override;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID AIID, void** AObject) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  // The lookup item the editor stands on (-1: none) and the object stored with it.
  int GetItemIndex();
  TObject* GetItemObject();
  virtual void SetItemIndex(int AIndex);

  // Counts of what the editor told about its inner edit (tests and descendants).
  int LayoutChanges() const { return FLayoutChanges; }
  int SelectionChanges() const { return FSelectionChanges; }

protected:
  friend class TcxCustomInnerTextEdit;
  friend class TcxCustomInnerTextEditHelper;
  friend class TcxCustomTextEditLookupData;
  TcxCustomTextEdit(TComponent* AOwner, bool AIsInplace, TcxCustomEditPropertiesClass APropertiesClass)
      : TcxCustomEdit(AOwner, AIsInplace, APropertiesClass) {}

  // The editor control's hooks.
  TWinControl* CreateInnerControl() override;
  bool HasInnerEditClass() const override { return true; }
  void InitializeEditor() override;
  void AdjustInnerEditPosition() override;
  bool CanKeyDownModifyEdit(WORD Key, TShiftState Shift) override;
  bool CanKeyPressModifyEdit(wchar_t Key) override;
  void InnerEditChanged(TObject* Sender) override;
  void EditValueChanged() override;
  void AfterFocusChange() override;
  void ActivateInnerEdit() override;
  TcxEditSizeProperties GetEditSizeProperties() override;
  bool AllowsEditing() override;
  Variant GetEditorTextValue() override { return Variant(Text()); }
  void SetInternalDisplayValue(const Variant& AValue) override;
  bool IsValidChar(wchar_t AChar) override;
  void PropertiesChanged(TObject* Sender) override;
  void SetInnerEditValue(const Variant& AValue) override;
  void SynchronizeDisplayValue() override;
  void SynchronizeEditValue() override;
  void UpdateDrawValue() override;
  bool WantsNavigationKeys() override { return true; }
  void InnerWindowProcHook(TMessage& Message) override;
  void UnsubclassInnerEdit() override;
  void InitViewData(TcxCustomEditViewData& AViewData) override;
  void ContainerStyleChanged(TObject* AStyle) override;
  bool DoInnerControlDefaultHandler(TMessage& Message) override;
  void SyncInnerControlAppearance() override;
  void GetChildControlVisiblePart(const RECT& AVisibleBounds, TWinControl* AChild,
                                  TcxContainerInnerControlBounds& APart) override;
  void DoExit() override;
  void KeyPress(wchar_t& Key) override;
  void WndProc(TMessage& Message) override;

  // New operations.
  virtual bool CanEditText();
  virtual bool CanPostAfterTextReplace();
  virtual void LayoutChanged();
  virtual void SelectionChanged() { ++FSelectionChanges; }
  // The lookup data follows the text, unless the editor itself is setting it.
  virtual void TextChanged();
  virtual bool InnerEditMessageHook(TMessage& Message);
  virtual void SyncInnerEditAppearance();
  // Whether ANewText may replace the selection; the whole text and caret after it.
  virtual bool CanChangeSelText(const WideString& ANewText, WideString& AResultText, int& ANewCursorPos);
  virtual void ApplyEditorValueBounds();
  virtual void AdjustValueToBounds() {}
  virtual int GetInnerEditHeight();
  virtual bool CanNavigateLookupList(bool AIsTyping) {
    (void)AIsTyping;
    return false;
  }
  virtual WideString GetEditorText() { return GetInnerEditText(); }
  virtual bool SetEditorText(const WideString& AText) { return SetTextWithValidation(AText); }
  virtual bool IsDataBound();
  virtual void ResetFindSelection();
  virtual void SelChanged(TObject* Sender) { (void)Sender; }
  virtual void UndoPerformed() {}
  virtual void ValidateTextAfterPropertiesChange();
  virtual bool SetTextWithValidation(const WideString& AText);
  void CheckSelectionChange();
  // The selection-bar colours of list styles.
  void PrepareSelectionBar(TcxCustomTextEditViewInfo& AViewInfo);

  // ---- Lookup items: completion while typing, stepping by keys and wheel, the chosen item.
  void DoEditKeyDown(WORD& Key, TShiftState Shift) override;
  void DoEditKeyPress(wchar_t& Key) override;
  bool HandleMouseWheel(int ADelta) override;
  void DoValidateDisplayValue(Variant& ADisplayValue, TCaption& AErrorText, bool& AError) override;
  void AssignDisplayValue(const Variant& ADisplayValue) override;
  // Enter applies the lookup item when the completion was selected before the key.
  virtual bool NeedSelectItemOnEnter(bool AFindSelection) { return AFindSelection; }
  virtual Variant ItemIndexToLookupKey(int AIndex) { return Variant(int32_t(AIndex)); }
  virtual int LookupKeyToItemIndex(const Variant& AKey);
  virtual Variant LookupKeyToEditValue(const Variant& AKey);
  virtual void DoNewLookupDisplayText(const WideString& AText);
  virtual void LookupDataSelectItem(TObject* Sender);
  // Completes AText from the lookup items and selects the completed tail.
  bool FindAndComplete(WideString& AText);
  // A typed character may complete: list styles always, else at the end or over a selection.
  bool CanCompleteNow();
  bool FLookupItemsScrolling = false;

  bool FIsPopupWindowJustClosed = false;
  bool FLookupDataTextChangedLocked = false;
  bool FIsChangeBySpellChecker = false;

private:
  void WMSetText(TMessage& Message);
  void WMGetText(TMessage& Message);
  void WMGetTextLength(TMessage& Message);
  void WMClear(TMessage& Message);
  void WMSetFocus(TMessage& Message);
  // Steps the lookup data by keys or wheel; a new item marks the editor modified and may post.
  void StepLookupItems(TcxEditLookupDataGoDirection ADirection);
  // The text WM_GETTEXT answers.
  WideString ReportedText();
  // No selection shows: not editable, or a fixed list without a match.
  bool SelectionHidden();

  bool FBeepOnEnter = true;
  bool FDisableRefresh = false;
  bool FFindSelection = false;
  bool FInternalTextSetting = false;
  bool FIsDisplayValueSynchronizing = false;
  int FLastFirstVisibleCharIndex = 0;
  int FLastSelLength = 0;
  int FLastSelPosition = 0;
  WideString FText;
  bool FInnerEditPositionAdjusting = false;
  std::unique_ptr<TcxInterfacedPersistent> FLookupData;
  IcxTextEditLookupData* FILookupData = nullptr;
  bool FDestroying = false;
  int FLayoutChanges = 0;
  int FSelectionChanges = 0;
};

// The published text editor.
class TcxTextEdit : public TcxCustomTextEdit {
public:
  TVK_CLASS(TcxTextEdit, TcxCustomTextEdit)
  explicit TcxTextEdit(TComponent* AOwner, bool AIsInplace = false)
      : TcxCustomTextEdit(AOwner, AIsInplace, EditPropertiesClassOf<TcxTextEditProperties>()) {}
  TcxCustomEditPropertiesClass GetPropertiesClass() const override {
    return EditPropertiesClassOf<TcxTextEditProperties>();
  }
  TcxTextEditProperties& Properties() { return static_cast<TcxTextEditProperties&>(*InternalProperties()); }
  static TcxCustomEditClass ClassRef() { return EditClassOf<TcxTextEdit>(); }
};

// ---- Lookup data and its drop-down list

class TcxCustomEditListBox;
using TcxCustomEditListBoxClass = TcxCustomEditListBox* (*)(TComponent* AOwner);

// The visible list of a list editor's lookup items.
class TcxCustomEditListBox : public TcxCustomInnerListBox {
public:
  TVK_CLASS(TcxCustomEditListBox, TcxCustomInnerListBox)
  explicit TcxCustomEditListBox(TComponent* AOwner);

  // The editor whose items the list shows (not owned).
  TcxCustomTextEdit* Edit() const { return FEdit; }
  void SetEdit(TcxCustomTextEdit* AEdit) { FEdit = AEdit; }
  bool HotTrack() const { return FHotTrack; }
  void SetHotTrack(bool AValue) { FHotTrack = AValue; }
  TNotifyEvent OnSelectItem;

  void SetItemIndex(int AIndex);
  virtual bool NeedDrawFocusRect();
  virtual WideString GetItemText(int AIndex) { return Items().Get(AIndex); }
  virtual int GetHeight(int ARowCount, int AMaxHeight);
  virtual int GetItemHeight(int AIndex = -1);
  virtual int GetItemWidth(int AIndex);
  bool IsVisible();
  void SetScrollWidth(int AValue);
  void SetItemCount(int ACount);

protected:
  // Borderless: the popup around the list draws the frame.
  void CreateParams(TCreateParams& AParams) override;
  void DrawItem(int AIndex, const RECT& ARect, TOwnerDrawState AState) override;
  void MeasureItem(int AIndex, int& AHeight) override;
  bool DrawsOwnFocusRect() override { return NeedDrawFocusRect(); }
  // An owner-draw hook: true when it painted the item.
  virtual bool DoDrawItem(int, const RECT&, TOwnerDrawState) { return false; }
  void MouseMove(TShiftState AShift, int X, int Y) override;
  void Click() override;
  void DoSelectItem();
  // Its own wheel (line by line) when no container takes it, and the focused look when it shows.
  void WndProc(TMessage& Message) override;
  // Scrolls one line per wheel line; true when the last scroll was answered.
  virtual bool HandleMouseWheel(int ADelta);

private:
  TcxCustomTextEdit* FEdit = nullptr;
  bool FHotTrack = true;
};

// A text editor's model of its lookup items: the current item, incremental
// search over the items and stepping through them (case ignored through the locale).
class TcxCustomTextEditLookupData : public TcxInterfacedPersistent, public IcxTextEditLookupData {
public:
  TVK_CLASS(TcxCustomTextEditLookupData, TcxInterfacedPersistent)
  explicit TcxCustomTextEditLookupData(TPersistent* AOwner);
  ~TcxCustomTextEditLookupData() override;
  static TcxTextEditLookupDataClass ClassRef();
  bool GetInterface(const GUID& iid, void** obj) override;

  // IcxTextEditLookupData
  bool CanResizeVisualArea(SIZE&, int, int) override { return true; }
  void CloseUp() override;
  void Deinitialize() override {}
  void DropDown() override {}
  void DroppedDown(const WideString&) override {}
  bool Find(const WideString& AText) override;
  TControl* GetActiveControl() override;
  Variant GetCurrentKey() override { return Variant(int32_t(FCurrentKey)); }
  WideString GetDisplayText(const Variant& AKey) override;
  TNotifyEvent GetOnCurrentKeyChanged() override { return FOnCurrentKeyChanged; }
  TNotifyEvent GetOnSelectItem() override { return FOnSelectItem; }
  int GetListItemIndex() override;
  SIZE GetVisualAreaPreferredSize(int, int) override { return SIZE{0, 0}; }
  void Go(TcxEditLookupDataGoDirection ADirection, bool ACircular) override;
  void Initialize(TWinControl* AVisualControlsParent) override;
  bool IsEmpty() override { return GetItemCount() == 0; }
  bool IsMouseOverList(POINT P) override;
  bool Locate(WideString& AText, WideString& ATail, bool ANext) override {
    return InternalLocate(AText, ATail, false, ANext);
  }
  void PositionVisualArea(const RECT& AClientRect) override;
  void PropertiesChanged() override { SyncListItemCount(); }
  void SelectItem() override;
  void SetCurrentKey(const Variant& AKey) override;
  void SetOnCurrentKeyChanged(const TNotifyEvent& AValue) override { FOnCurrentKeyChanged = AValue; }
  void SetOnSelectItem(const TNotifyEvent& AValue) override { FOnSelectItem = AValue; }
  void SetListItemIndex(int AIndex) override;
  void TextChanged() override;

  int CurrentKey() const { return FCurrentKey; }
  // The item marked in the visible list (-1: none).
  int ItemIndex() const { return FItemIndex; }
  TcxCustomEditListBox* List() const { return FList; }

protected:
  virtual WideString GetItem(int AIndex);
  virtual int GetItemCount();
  virtual TcxCustomEditListBoxClass GetListClass() { return nullptr; }
  virtual void ListSelectItem(TObject* Sender);
  // Finds the first item AText prefixes (after the marked one with ANext) or,
  // with AIsMRUExact in MRU mode, the item equal to it.
  virtual bool InternalLocate(WideString& AText, WideString& ATail, bool AIsMRUExact, bool ANext);
  virtual void SyncListItemCount();
  TcxCustomTextEdit* Edit() const;
  void InternalSetCurrentKey(int AIndex);
  void SetListMarkedItem(int AIndex);
  void FireSelectItem();

private:
  int FCurrentKey = -1;
  int FItemIndex = -1;
  TcxCustomEditListBox* FList = nullptr;  // owned by the parent it was made for
  TNotifyEvent FOnCurrentKeyChanged;
  TNotifyEvent FOnSelectItem;
};

// What a filter row makes of a text editor.
class TcxFilterTextEditHelper : public TcxCustomFilterEditHelper {
public:
  TVK_CLASS(TcxFilterTextEditHelper, TcxCustomFilterEditHelper)
  TcxCustomEditClass GetFilterEditClass() const override { return TcxTextEdit::ClassRef(); }
  void InitializeProperties(TcxCustomEditProperties& AProperties, TcxCustomEditProperties& AEditProperties,
                            bool AHasButtons) const override;
  void SetFilterValue(TcxCustomEdit& AEdit, TcxCustomEditProperties&, const Variant& AValue) const override;
};

// The unit's start (registers the text properties and their filter helper) and stop.
void cxTextEditUnitStart();
void cxTextEditUnitStop();

}  // namespace tvk
