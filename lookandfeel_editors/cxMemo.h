#pragma once
// The memo's unit: the multi-line text editor. It is the text editor over
// the system's multi-line edit, with Enter and Tab as characters, word wrap,
// the container's own scroll bars following the native ones, a height in
// text lines and a one-line display text for grids.
#include "Maths.h"
#include "cxTextEdit.h"

namespace tvk {

// {9D0DFE35-58DC-4C0C-9C98-65C5AAD757C9}
inline constexpr GUID IID_IcxInnerMemo = {
    0x9D0DFE35, 0x58DC, 0x4C0C, {0x9C, 0x98, 0x65, 0xC5, 0xAA, 0xD7, 0x57, 0xC9}};
// What a memo asks of its native multi-line edit beyond the text editor's questions.
struct IcxInnerMemo : public IcxInnerTextEdit {
  virtual POINT GetCaretPos() = 0;
  virtual TStrings& GetLines() = 0;
  virtual TScrollStyle GetScrollBars() = 0;
  virtual bool GetWantReturns() = 0;
  virtual bool GetWantTabs() = 0;
  virtual bool GetWordWrap() = 0;
  virtual void SetCaretPos(POINT AValue) = 0;
  virtual void SetScrollBars(TScrollStyle AValue) = 0;
  virtual void SetWantReturns(bool AValue) = 0;
  virtual void SetWantTabs(bool AValue) = 0;
  virtual void SetWordWrap(bool AValue) = 0;

protected:
  ~IcxInnerMemo() = default;
};

// Inserted text with each LF CR made two CR LF breaks (lone LF or CR, and CR LF, stay).
WideString NormalizeMemoLineBreaks(WideString AText);

// ---- Properties

class TcxCustomMemoProperties : public TcxCustomTextEditProperties {
public:
  TVK_CLASS(TcxCustomMemoProperties, TcxCustomTextEditProperties)
  TVK_EDIT_PROPERTIES_CLASS(TcxCustomMemoProperties)
  explicit TcxCustomMemoProperties(TPersistent* AOwner);
  static TcxCustomEditClass ContainerClass();

  void Assign(const TPersistent& Source) override;
  TcxCustomEditViewDataClass ViewDataClass() const override;
  TcxCustomEditViewInfoClass GetViewInfoClass() const override;
  // The first line only (at most 250 characters) unless the full text is asked for.
  WideString GetDisplayText(const Variant& AEditValue, bool AFullText = false, bool AIsInplace = true) override;
  TcxEditSpecialFeatures GetSpecialFeatures() override;
  TcxEditSupportedOperations GetSupportedOperations() override;
  TcxDataEditValueSource GetEditValueSource(bool AEditFocused) override;
  bool WantsTabKey() override { return FWantTabs; }
  bool IsMultiLine() override { return true; }

  TAlignment MemoAlignment() { return Alignment().Horz(); }
  void SetMemoAlignment(TAlignment AValue) { Alignment().SetHorz(AValue); }
  TScrollStyle ScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle AValue) { SetMemoValue(FScrollBars, AValue); }
  int VisibleLineCount() const { return FVisibleLineCount; }
  // A negative count is stored as 0 (no fixed count).
  void SetVisibleLineCount(int AValue) { SetMemoValue(FVisibleLineCount, ClampSize(AValue)); }
  bool WantReturns() const { return FWantReturns; }
  void SetWantReturns(bool AValue) { SetMemoValue(FWantReturns, AValue); }
  bool WantTabs() const { return FWantTabs; }
  void SetWantTabs(bool AValue) { SetMemoValue(FWantTabs, AValue); }
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool AValue) { SetMemoValue(FWordWrap, AValue); }

protected:
  // The memo's own settings, and its alignment as the horizontal part alone.
  void DefineProperties(TFiler& AFiler) override;
  bool DefaultAutoSelect() override { return false; }

private:
  template <class T>
  void SetMemoValue(T& AField, T AValue) {
    if (AField == AValue) return;
    AField = AValue;
    Changed();
  }

  TScrollStyle FScrollBars = TScrollStyle::ssNone;
  int FVisibleLineCount = 0;
  bool FWantReturns = true;
  bool FWantTabs = false;
  bool FWordWrap = true;
};

class TcxMemoProperties : public TcxCustomMemoProperties {
public:
  TVK_CLASS(TcxMemoProperties, TcxCustomMemoProperties)
  TVK_EDIT_PROPERTIES_CLASS(TcxMemoProperties)
  using TcxCustomMemoProperties::TcxCustomMemoProperties;
  static TcxCustomEditClass ContainerClass();
  bool IsPublishedProperty(std::wstring_view AName) const override;
};

// ---- View data and view info

class TcxCustomMemoViewInfo : public TcxCustomTextEditViewInfo {
public:
  TVK_CLASS(TcxCustomMemoViewInfo, TcxCustomTextEditViewInfo)
};

class TcxCustomMemoViewData : public TcxCustomTextEditViewData {
public:
  TVK_CLASS(TcxCustomMemoViewData, TcxCustomTextEditViewData)
  using TcxCustomTextEditViewData::TcxCustomTextEditViewData;
  unsigned GetDrawTextFlags() override;
  RECT GetDrawTextOffset() override;
  SIZE GetEditContentSizeCorrection() override;
  int GetMaxLineCount() override;
  SIZE GetEditingContentSize(TcxCanvas& ACanvas, const Variant& AEditValue,
                             const TcxEditSizeProperties& ASizeProperties) override;
  TcxCustomMemoProperties& MemoProperties() { return static_cast<TcxCustomMemoProperties&>(Properties()); }

protected:
  SIZE CalcContentSize(TcxCanvas& ACanvas, const Variant& AEditValue,
                       const TcxEditSizeProperties& ASizeProperties) override;
  void CalcConstantPartSize(TcxCanvas& ACanvas, const TcxEditSizeProperties& ASizeProperties,
                            SIZE& AConstantPartSize, SIZE& MinContentSize, TcxCustomEditViewInfo& AViewInfo) override;

private:
  SIZE TextContentSize(TcxCanvas& ACanvas, const WideString& AText, const TcxEditSizeProperties& ASizeProperties);
};

// ---- The inner native memo and its adapter

class TcxCustomInnerMemo;
class TcxCustomMemo;

class TcxCustomInnerMemoHelper : public TcxInterfacedPersistent, public IcxInnerMemo {
public:
  TVK_CLASS(TcxCustomInnerMemoHelper, TcxInterfacedPersistent)
  explicit TcxCustomInnerMemoHelper(TcxCustomInnerMemo* AEdit);
  TcxCustomInnerMemo* Edit() const { return FEdit; }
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
  // Under a change lock: one OnChange after the write, no OnEditValueChanged.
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
  TcxEditEchoMode GetEchoMode() override { return eemNormal; }
  void SetEchoMode(TcxEditEchoMode) override {}
  int GetFirstVisibleCharIndex() override;
  bool GetHideSelection() override;
  void SetHideSelection(bool AValue) override;
  wchar_t GetImeLastChar() override { return 0; }
  TImeMode GetImeMode() override;
  void SetImeMode(TImeMode AValue) override;
  WideString GetImeName() override;
  void SetImeName(const WideString& AValue) override;
  bool GetInternalUpdating() override;
  void SetInternalUpdating(bool AValue) override;
  int GetMaxLength() override;
  void SetMaxLength(int AValue) override;
  bool GetMultiLine() override { return true; }
  bool GetOEMConvert() override;
  void SetOEMConvert(bool AValue) override;
  TNotifyEvent GetOnSelChange() override;
  void SetOnSelChange(TNotifyEvent AValue) override;
  wchar_t GetPasswordChar() override { return 0; }
  void SetPasswordChar(wchar_t) override {}
  int GetSelLength() override;
  void SetSelLength(int AValue) override;
  int GetSelStart() override;
  void SetSelStart(int AValue) override;
  WideString GetSelText() override;
  void SetSelText(const WideString& AValue) override;
  bool GetUseLeftAlignmentOnEditing() override { return false; }
  void SetUseLeftAlignmentOnEditing(bool) override {}
  void SelectAll() override;
  WideString GetTextHint() override;
  void SetTextHint(const WideString& AValue) override;
  // IcxInnerMemo
  POINT GetCaretPos() override;
  TStrings& GetLines() override;
  TScrollStyle GetScrollBars() override;
  bool GetWantReturns() override;
  bool GetWantTabs() override;
  bool GetWordWrap() override;
  void SetCaretPos(POINT AValue) override;
  void SetScrollBars(TScrollStyle AValue) override;
  void SetWantReturns(bool AValue) override;
  void SetWantTabs(bool AValue) override;
  void SetWordWrap(bool AValue) override;

private:
  TcxCustomInnerMemo* FEdit;
};

// The native multi-line edit of a memo: keys, mouse, focus and drags go to
// the outer memo, which may veto edits; text set from outside is reported
// back; every change of the native scroll state makes the outer memo's bars follow.
class TcxCustomInnerMemo : public TMemo, public IcxContainerInnerControl, public IcxInnerEditAdapterQuery {
public:
  TVK_CLASS(TcxCustomInnerMemo, TMemo)
  explicit TcxCustomInnerMemo(TComponent* AOwner);
  ~TcxCustomInnerMemo() override;
  bool GetInterface(const GUID& iid, void** obj) override;
  TWinControl* GetInnerControl() override { return this; }
  TcxContainer* GetOwnerContainer() override;
  IcxCustomInnerEdit* GetAdapter() override;
  TcxCustomInnerMemoHelper* Helper() const { return FHelper.get(); }
  TcxCustomMemo* Container() const { return FContainer; }
  bool EscapePressed() const { return FEscapePressed; }
  int InternalTextSettingCount() const { return FInternalTextSettingCount; }

  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  void DragOver(TObject* ASource, int X, int Y, TDragState AState, bool& AAccept) override;
  void DragDrop(TObject* ASource, int X, int Y) override;
  void DefaultHandler(TMessage& Message) override;

protected:
  friend class TcxCustomInnerMemoHelper;
  friend class TcxCustomMemo;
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
  // Entered by the keyboard, the memo selects all when asked; a click places the caret itself.
  void DoEnter() override;

private:
  void WMKeyDown(TMessage& Message);
  void WMGetDlgCode(TMessage& Message);
  void WMClear(TMessage& Message);
  void WMSetText(TMessage& Message);
  void EMReplaceSel(TMessage& Message);
  void WMNCPaint(TMessage& Message);
  // The square between the two native bars in window coordinates (empty unless both show).
  RECT NativeSizeGripBounds();
  RECT NativeScrollBarBounds(LONG AObjectId);
  // Calls AProc with the outer memo when there is one and it is not going.
  template <class F>
  void WithContainer(F AProc);

  TcxCustomMemo* FContainer = nullptr;  // the owner; cleared when it goes
  bool FAutoSelect = false;
  bool FEscapePressed = false;
  std::unique_ptr<TcxCustomInnerMemoHelper> FHelper;
  int FInternalTextSettingCount = 0;
  bool FInternalUpdating = false;
  bool FIsCreating = true;
  int FLockBoundsCount = 0;
  TNotifyEvent FOnSelChange;
  WORD FLastKey = 0;  // what the key-down chain left of the last WM_KEYDOWN
};

// ---- The memo

class TcxCustomMemo : public TcxCustomTextEdit {
public:
  TVK_CLASS(TcxCustomMemo, TcxCustomTextEdit)
  explicit TcxCustomMemo(TComponent* AOwner, bool AIsInplace = false)
      : TcxCustomMemo(AOwner, AIsInplace, EditPropertiesClassOf<TcxCustomMemoProperties>()) {}
  ~TcxCustomMemo() override;
  TcxCustomEditPropertiesClass GetPropertiesClass() const override {
    return EditPropertiesClassOf<TcxCustomMemoProperties>();
  }
  static TcxCustomEditClass ClassRef() { return EditClassOf<TcxCustomMemo>(); }

  TcxCustomMemoProperties* ActiveProperties() {
    return static_cast<TcxCustomMemoProperties*>(TcxCustomEdit::ActiveProperties());
  }
  TcxCustomMemoProperties& Properties() { return static_cast<TcxCustomMemoProperties&>(*InternalProperties()); }
  // The adapter of the native memo (null without one).
  IcxInnerMemo* InnerMemo() const;
  TcxCustomInnerMemo* InnerMemoControl() const;
  TStrings& Lines();
  void SetLines(const TStrings& AValue) { Lines().Assign(AValue); }
  POINT CaretPos();
  void SetCaretPos(POINT AValue);

  // The selection replaced, cut to the room MaxLength leaves before it.
  void SetSelText(const WideString& AValue) override;
  void ClearSelection() override;
  void CutToClipboard() override;
  bool IsEditClass() override { return true; }
  bool SupportsSpellChecking() override { return CanEditText(); }
  // Enter with Ctrl or WantReturns; Tab when forced or WantTabs.
  virtual bool IsWantedKey(WORD AKey, TShiftState AShift, bool AForceTab);

protected:
  friend class TcxCustomInnerMemo;
  friend class TcxCustomInnerMemoHelper;
  TcxCustomMemo(TComponent* AOwner, bool AIsInplace, TcxCustomEditPropertiesClass APropertiesClass)
      : TcxCustomTextEdit(AOwner, AIsInplace, APropertiesClass) {}

  TWinControl* CreateInnerControl() override;
  void InitializeEditor() override;
  void AdjustInnerEditPosition() override;
  bool IsAutoSizeActive() override;
  bool CanKeyPressModifyEdit(wchar_t Key) override;
  void InnerEditChanged(TObject* Sender) override;
  void DoEditKeyDown(WORD& Key, TShiftState Shift) override;
  void InitViewData(TcxCustomEditViewData& AViewData) override;
  void PropertiesChanged(TObject* Sender) override;
  bool ForwardsActivationKey(wchar_t Key) override { return Key != L'\r'; }
  bool UsesInplaceBehaviour() override;
  void WndProc(TMessage& Message) override;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  bool HasScrollBars() override { return true; }
  bool AllowScrollWithoutScrollBars(TcxDirection ADirection) override;
  void Scroll(TScrollBarKind AScrollBarKind, TScrollCode AScrollCode, int& AScrollPos) override;
  void EnabledChanged() override;
  // Lines given while loading become the edit value before the properties refresh the text.
  void Loaded() override;

  bool FInternalAction = false;

private:
  // After SetSelText and ClearSelection: a change not typed is synchronised at once.
  void AfterChange();
  bool FMemoDestroying = false;
  bool FInnerPositionAdjusting = false;
};

class TcxMemo : public TcxCustomMemo {
public:
  TVK_CLASS(TcxMemo, TcxCustomMemo)
  explicit TcxMemo(TComponent* AOwner, bool AIsInplace = false)
      : TcxCustomMemo(AOwner, AIsInplace, EditPropertiesClassOf<TcxMemoProperties>()) {}
  TcxCustomEditPropertiesClass GetPropertiesClass() const override {
    return EditPropertiesClassOf<TcxMemoProperties>();
  }
  TcxMemoProperties& Properties() { return static_cast<TcxMemoProperties&>(*InternalProperties()); }
  static TcxCustomEditClass ClassRef() { return EditClassOf<TcxMemo>(); }
};

// What a filter row makes of a memo: text comparisons and blanks only.
class TcxFilterMemoHelper : public TcxFilterTextEditHelper {
public:
  TVK_CLASS(TcxFilterMemoHelper, TcxFilterTextEditHelper)
  TcxFilterControlOperators GetSupportedFilterOperators(TcxCustomEditProperties* AProperties,
                                                        TcxValueTypeClass AValueTypeClass,
                                                        bool AExtendedSet) const override;
};

// The unit's start (registers the memo properties and their filter helper) and stop.
void cxMemoUnitStart();
void cxMemoUnitStop();

}  // namespace tvk
