/*
 * Implements the typed columns of a tree list, from memo and date up to a wrapper that borrows
 * another column. A column keeps its settings and passes them on twice: InitEditor puts them on
 * the in-place editor, and PrepareViewData puts them on the record a cell is painted from. A
 * cell's text goes into the editor through InitEditValue and comes back through AssignEditValue,
 * usually by way of StoreCellText. Overrides hand over to the base class when the source, editor
 * or record is not of their own kind. Event handlers may delete the column, so editor callbacks
 * are wrapped in WhileAlive and risky calls are followed by an AliveWatch test.
 * ColumnTypesUnitStartup loads the check texts and registers the classes, and
 * ColumnTypesUnitShutdown undoes this on the last balanced call.
 */
#include "dxTLClms.h"

#include <algorithm>

#include "Chains.h"
#include "Application.h"
#include "ClassRegistry.h"
#include "Clipbrd.h"
#include "Convert.h"
#include "LocaleFormats.h"
#include "ResStrings.h"
#include "TreeListEditors.h"
#include "TreeListResources.h"
#include "dxExUtils.h"

namespace tvk {

namespace {

// Startups not yet matched by a shutdown. The work is done only on the steps from 0 to 1 and from
// 1 back to 0.
int gColumnTypesStartCount = 0;
// Filled by the first startup and cleared by the last shutdown. While they are empty,
// DefaultCheckedText and DefaultUncheckedText fall back to fixed English words.
WideString gCheckedText, gUncheckedText;

// The editor as its library class T, or null for an editor of another kind.
template <class T>
T* EditorAs(TdxInplaceEdit* editor) {
  // A null editor gives null too, so callers need a single test before they apply settings of
  // their own kind. The cast is reached only after Is has confirmed the class.
  return editor && editor->Is<T>() ? static_cast<T*>(editor) : nullptr;
}

// The same test for a paint record. The result points into the caller's record, so it must not be
// kept longer than that record lives.
template <class T>
T* ViewDataAs(TdxEditViewData& viewData) {
  return viewData.Is<T>() ? &static_cast<T&>(viewData) : nullptr;
}

// The cell text as a number; false when it is none.
bool CellNumber(const WideString& text, double& value) {
  // Parses in long double and narrows afterwards. On failure value is left untouched, so a caller
  // that starts with 0 still holds 0.
  long double number = 0;
  if (!TryStrToFloat(text, number, FormatSettings())) return false;
  value = double(number);
  return true;
}

// A column that is not in a tree has no options, so a null tree answers false instead of being
// dereferenced.
bool HasOption(TCustomdxTreeListControl* tree, TdxTreeListOptionEx option) {
  return tree && (tree->OptionsEx() & OptionBit(option)) != 0;
}

// The null test on node matters: without it a null node would equal the null FocusedNode() of a
// tree with no focus and pass as focused.
bool IsFocusedNode(TCustomdxTreeListControl* tree, TdxTreeListNode* node) {
  return tree && node && tree->FocusedNode() == node;
}

}  // namespace

// The fallback serves callers that run before startup or after shutdown, and also the case where
// the resource itself loads as an empty text.
WideString DefaultCheckedText() { return gCheckedText.empty() ? WideString(L"True") : gCheckedText; }
WideString DefaultUncheckedText() { return gUncheckedText.empty() ? WideString(L"False") : gUncheckedText; }

// ---- memo

TdxTreeListMemoColumn::TdxTreeListMemoColumn(TComponent* owner) : TdxTreeListColumn(owner) {
  // RestoreDefaults sets the same value again, so change the two together.
  SetHeaderMaxLineCount(0);
}

// A source of another class goes to the base alone, and the early return is what makes the cast
// below valid. The setters run inside WithinListUpdate, so their separate change reports fall
// within one update bracket.
void TdxTreeListMemoColumn::Assign(const TPersistent& source) {
  if (!source.Is<TdxTreeListMemoColumn>()) return TdxTreeListColumn::Assign(source);
  const auto& memo = static_cast<const TdxTreeListMemoColumn&>(source);
  WithinListUpdate([&] {
    TdxTreeListColumn::Assign(source);
    SetScrollBars(memo.FScrollBars);
    SetWordWrap(memo.FWordWrap);
  }, &source);
}

// The base is restored first so that the values written here have the last word. The fields are
// written directly, not through their setters.
void TdxTreeListMemoColumn::RestoreDefaults() {
  TdxTreeListColumn::RestoreDefaults();
  FScrollBars = TScrollStyle::ssNone;
  FWordWrap = true;
  SetHeaderMaxLineCount(0);
}

TdxInplaceEditClassType TdxTreeListMemoColumn::GetEditorClass() const {
  return EditorClassOf<TdxInplaceTreeListMemoEdit>();
}

// The base settings go on first. An editor of another kind keeps just those, because the memo part
// is skipped when the cast answers null.
void TdxTreeListMemoColumn::InitEditor(TdxInplaceEdit* editor) {
  TdxTreeListColumn::InitEditor(editor);
  if (auto* memo = EditorAs<TdxInplaceMemoEdit>(editor)) {
    memo->SetHideScrollBars(FHideScrollBars);
    memo->SetScrollBars(FScrollBars);
    memo->SetSelectionBar(FSelectionBar);
    memo->FWantReturns = FWantReturns;
    memo->FWantTabs = FWantTabs;
    memo->SetWordWrap(FWordWrap);
  }
}

void TdxTreeListMemoColumn::PrepareViewData(TdxEditViewData& viewData, const TdxTreeListCellViewData& cell) {
  TdxTreeListColumn::PrepareViewData(viewData, cell);
  // The editor gets the same flag in InitEditor, so a cell is laid out alike whether it is painted
  // or edited.
  if (auto* text = ViewDataAs<TdxTextEditViewData>(viewData)) text->SelectionBar = FSelectionBar;
}

// ---- the drop-down family

void TdxTreeListDropDownColumn::Assign(const TPersistent& source) {
  // The check comes before the cast to typed, since the copy macro reads the source through that
  // local name. The lambda must therefore see a variable called typed.
  if (!source.Is<TdxTreeListDropDownColumn>()) return TdxTreeListColumn::Assign(source);
  const auto& typed = static_cast<const TdxTreeListDropDownColumn&>(source);
  WithinListUpdate([&] {
    TdxTreeListColumn::Assign(source);
    // The same setting list is expanded with the restore macro in RestoreDefaults, so a setting
    // added to the list takes part in both copying and restoring.
    TVK_DROPDOWN_SETTINGS(TVK_COLUMN_COPY)
    SetButtonGlyph(typed.FButtonGlyph.get());
  }, &source);
}

void TdxTreeListDropDownColumn::RestoreDefaults() {
  TdxTreeListColumn::RestoreDefaults();
  TVK_DROPDOWN_SETTINGS(TVK_COLUMN_RESTORE)
}

TdxInplaceEditClassType TdxTreeListDropDownColumn::GetEditorClass() const {
  if (IsUnicodeSupport()) return EditorClassOf<TdxInplaceTreeListDropDownEditW>();
  return EditorClassOf<TdxInplaceTreeListDropDownEdit>();
}

// Creates the bitmap on first request, so the result is never null, and the column stays its
// owner. A bitmap created this way is still empty, and InitEditor and PrepareViewData treat an
// empty glyph like a missing one.
TBitmap* TdxTreeListDropDownColumn::ButtonGlyph() {
  if (!FButtonGlyph) FButtonGlyph = std::make_unique<TBitmap>();
  return FButtonGlyph.get();
}

// Null and an empty bitmap both mean no glyph. Removing a glyph that is not there returns early
// and reports no change. Otherwise the picture is assigned to the column's own bitmap, so the
// caller keeps its object.
void TdxTreeListDropDownColumn::SetButtonGlyph(const TBitmap* value) {
  if (!value || value->Empty()) {
    if (!FButtonGlyph) return;
    FButtonGlyph.reset();
  } else {
    ButtonGlyph()->Assign(*value);
  }
  Changed(false);
}

void TdxTreeListDropDownColumn::InitEditor(TdxInplaceEdit* editor) {
  TdxTreeListColumn::InitEditor(editor);
  // The Unicode drop-down editor takes none of these.
  auto* dropDown = EditorAs<TdxInplaceDropDownEdit>(editor);
  if (!dropDown) return;
  // ButtonGlyph() may have created a bitmap without any picture in it. It is passed on as null so
  // that the editor does not take it for a custom glyph.
  dropDown->SetButtonGlyph(FButtonGlyph && !FButtonGlyph->Empty() ? FButtonGlyph.get() : nullptr);
  dropDown->FImmediateDropDown = FImmediateDropDown;
  dropDown->FDropDownRows = FDropDownRows;
  dropDown->FDropDownWidth = FDropDownWidth;
  dropDown->FImmediatePopup = FImmediatePopup;
  dropDown->FPopupAlignment = FPopupAlignment;
  dropDown->FPopupBorder = FPopupBorder;
  // The editor keeps this callback, which captures the column, so WhileAlive ties it to the
  // column's life. DoCloseUp is given value and accept by reference, and what it writes there
  // reaches the editor.
  dropDown->FOnCloseUp = WhileAlive([this](TObject* sender, WideString& value, bool& accept) {
    DoCloseUp(sender, value, accept);
  });
  dropDown->FOnEditButtonClick = WhileAlive([this](TObject* sender) { DoEditButtonClick(sender); });
}

// Fills the drop-down part of the record. The button column reads HideButtons after this has run,
// so the value has to be set here for each cell.
void TdxTreeListDropDownColumn::PrepareViewData(TdxEditViewData& viewData, const TdxTreeListCellViewData& cell) {
  TdxTreeListColumn::PrepareViewData(viewData, cell);
  auto* dropDown = ViewDataAs<TdxDropDownEditViewData>(viewData);
  if (!dropDown) return;
  dropDown->ButtonGlyph = FButtonGlyph && !FButtonGlyph->Empty() ? FButtonGlyph.get() : nullptr;
  dropDown->HideButtons = !IsButtonVisible(cell.Cell_Node);
  // Minus one is no button index, so a painted cell shows no button as active or pressed.
  dropDown->ActiveButtonIndex = -1;
  dropDown->PressedButtonIndex = -1;
}

// Decides for a cell in edit. A disabled editor or sbNone gives false whatever the caller
// proposes, sbAlways gives true, and other styles accept byDefault. With sbAlways and a disabled
// editor the answer is therefore still false.
bool TdxTreeListDropDownColumn::ShowEditButton(bool byDefault) {
  if (DisableEditor() || FShowButtonStyle == sbNone) return false;
  return FShowButtonStyle == sbAlways || byDefault;
}

// Decides for painted cells and is stricter than ShowEditButton. Without aoShowButtonAlways on the
// tree the answer is false even for sbAlways. With the option on, sbAlways shows the button on
// each node, while other styles show it just on the focused node.
bool TdxTreeListDropDownColumn::IsButtonVisible(TdxTreeListNode* node) {
  if (FShowButtonStyle == sbNone) return false;
  return HasOption(TreeList(), aoShowButtonAlways) &&
         (FShowButtonStyle == sbAlways || IsFocusedNode(TreeList(), node));
}

// Does nothing at this level. The image and pick columns define their own DoCloseUp to raise their
// OnCloseUp events.
void TdxTreeListDropDownColumn::DoCloseUp(TObject* sender, WideString& value, bool& accept) {
  (void)sender; (void)value; (void)accept;
}

// The handler is given the column as its sender, not the editor that raised the click.
void TdxTreeListDropDownColumn::DoEditButtonClick(TObject* sender) {
  (void)sender;
  if (OnEditButtonClick) CallHandler(OnEditButtonClick, this);
}

// ---- date

void TdxTreeListDateColumn::Assign(const TPersistent& source) {
  if (!source.Is<TdxTreeListDateColumn>()) return TdxTreeListDropDownColumn::Assign(source);
  // The base Assign opens a bracket of its own within this one, so the brackets have to nest.
  WithinListUpdate([&] {
    TdxTreeListDropDownColumn::Assign(source);
    const auto& typed = static_cast<const TdxTreeListDateColumn&>(source);
    TVK_DATE_SETTINGS(TVK_COLUMN_COPY)
  }, &source);
}

void TdxTreeListDateColumn::RestoreDefaults() {
  TdxTreeListDropDownColumn::RestoreDefaults();
  TVK_DATE_SETTINGS(TVK_COLUMN_RESTORE)
}

// These settings reach only a TdxInplaceDateEdit. With any other editor the drop-down settings
// applied by the base are all it gets.
void TdxTreeListDateColumn::InitEditor(TdxInplaceEdit* editor) {
  TdxTreeListDropDownColumn::InitEditor(editor);
  auto* date = EditorAs<TdxInplaceDateEdit>(editor);
  if (!date) return;
  date->FDateButtons = FDateButtons;
  date->FDateOnError = FDateOnError;
  date->FDateValidation = FDateValidation;
  date->FSaveTime = FSaveTime;
  date->SetUseEditMask(FUseEditMask);
  // The handler is looked up when the editor validates, so one attached after InitEditor is still
  // called. Date, message and error are references through which the handler answers, and without
  // a handler they stay as the editor passed them. The date parameter hides the editor pointer of
  // the same name.
  date->FOnDateValidateInput = WhileAlive([this](TObject*, const WideString& text, TDateTime& date,
                                                 WideString& message, bool& error) {
    if (OnDateValidateInput) CallHandler(OnDateValidateInput, this, text, date, message, error);
  });
}

// ---- button

void TdxColumnEditButtons::Update(TCollectionItem* item) {
  // Passes a change in the button collection on to the column that owns it. The owner is tested
  // for null and for its class first, because the cast is valid for a button column only.
  TdxEditButtons::Update(item);
  if (Owner() && Owner()->Is<TdxTreeListButtonColumn>()) static_cast<TdxTreeListButtonColumn*>(Owner())->ButtonsChanged();
}

// A new column starts with one button. RestoreDefaults comes back to the same state, and
// SetEditButtonStyle works on that first button.
TdxTreeListButtonColumn::TdxTreeListButtonColumn(TComponent* owner)
    : TdxTreeListDropDownColumn(owner),
      FButtons(std::make_unique<TdxColumnEditButtons>(this, CollectionItemClassOf<TdxEditButton>())),
      FGlyph(std::make_unique<TBitmap>()) {
  FButtons->Add();
}

TdxTreeListButtonColumn::~TdxTreeListButtonColumn() = default;

void TdxTreeListButtonColumn::Assign(const TPersistent& source) {
  if (!source.Is<TdxTreeListButtonColumn>()) return TdxTreeListDropDownColumn::Assign(source);
  const auto& typed = static_cast<const TdxTreeListButtonColumn&>(source);
  WithinListUpdate([&] {
    TdxTreeListDropDownColumn::Assign(source);
    TVK_BUTTON_SETTINGS(TVK_COLUMN_COPY)
    FButtons->Assign(*typed.FButtons);
    // Written straight to the field. SetEditButtonStyle would clear the buttons just copied, or
    // change the kind of the first one. The glyph below is assigned directly as well, because
    // SetGlyph would also put it on button 0.
    FEditButtonStyle = typed.FEditButtonStyle;
    FGlyph->Assign(*typed.FGlyph);
  }, &source);
}

void TdxTreeListButtonColumn::RestoreDefaults() {
  TdxTreeListDropDownColumn::RestoreDefaults();
  TVK_BUTTON_SETTINGS(TVK_COLUMN_RESTORE)
  FButtons->RestoreDefaults();
  // Clearing and adding again leaves exactly one fresh button, however many there were, which goes
  // with the ellipsis style set next.
  FButtons->Clear();
  FButtons->Add();
  FEditButtonStyle = ebsEllipsis;
  FGlyph = std::make_unique<TBitmap>();
}

// The style is a short way to set up button 0. ebsSimple removes all buttons; any other style
// makes sure there is one and changes its kind only. With three buttons, ebsDown turns the first
// into bkDown and leaves two alone. ebsSimple then brings the count to 0, and a later ebsGlyph
// adds one button of kind bkGlyph.
void TdxTreeListButtonColumn::SetEditButtonStyle(TdxEditButtonStyle value) {
  FEditButtonStyle = value;
  if (value == ebsSimple) {
    FButtons->Clear();
  } else {
    if (FButtons->Count() == 0) FButtons->Add();
    // Styles other than ebsDown and ebsGlyph end up as bkEllipsis.
    FButtons->GetItem(0)->SetKind(value == ebsDown ? bkDown : value == ebsGlyph ? bkGlyph : bkEllipsis);
  }
  Changed(false);
}

// Null is replaced by an empty bitmap, so FGlyph is never null and Assign can dereference it
// without a test.
void TdxTreeListButtonColumn::SetGlyph(const TBitmap* value) {
  if (value)
    FGlyph->Assign(*value);
  else
    FGlyph = std::make_unique<TBitmap>();
  // The glyph belongs to the first button. With no buttons, as after ebsSimple, it is just kept in
  // the column.
  if (FButtons->Count() > 0) FButtons->GetItem(0)->SetGlyph(FGlyph.get());
}

void TdxTreeListButtonColumn::InitEditor(TdxInplaceEdit* editor) {
  TdxTreeListDropDownColumn::InitEditor(editor);
  auto* button = EditorAs<TdxInplaceButtonEdit>(editor);
  if (!button) return;
  button->SetButtons(*FButtons);
  button->FClickKey = FClickKey;
  // Button-only wins over the hidden cursor when both flags are set.
  button->SetViewStyle(FButtonOnly ? vsButtonOnly : FHideEditCursor ? vsHideCursor : vsStandard);
  // The click goes through DoButtonClick and not straight to the event, because that is where a
  // nested click is dropped.
  button->FOnButtonClick = WhileAlive([this](TObject* sender, int index) { DoButtonClick(sender, index); });
  button->SetPassMouseWheelToGrid(FPassMouseWheelToGrid);
}

void TdxTreeListButtonColumn::PrepareViewData(TdxEditViewData& viewData, const TdxTreeListCellViewData& cell) {
  TdxTreeListDropDownColumn::PrepareViewData(viewData, cell);
  auto* button = ViewDataAs<TdxButtonEditViewData>(viewData);
  if (!button) return;
  // Relies on the drop-down part above having set HideButtons for this very cell. When the buttons
  // are hidden, button-only is switched off with them, so the record never asks for a cell of
  // buttons that has none.
  if (button->HideButtons) {
    button->ButtonOnly = false;
    button->EditButtons = nullptr;
  } else {
    // Button-only needs at least one button to show. The collection below is lent to the record by
    // pointer and still belongs to the column.
    button->ButtonOnly = FButtonOnly && FButtons->Count() > 0;
    button->EditButtons = FButtons.get();
  }
  button->HideEditCursor = FHideEditCursor;
}

// Clicks do not nest. If the handler causes another click before it returns, for instance by
// running a dialog, that click is ignored.
void TdxTreeListButtonColumn::DoButtonClick(TObject* sender, int absoluteIndex) {
  (void)sender;
  if (FButtonClicking) return;
  // Taken before the handler runs, because the handler may delete the column. The flag is then
  // reset only if the column still exists, and TFinally sees to the reset even when the handler
  // throws.
  const std::weak_ptr<const bool> alive = AliveWatch();
  FButtonClicking = true;
  TFinally clicked([this, alive] {
    if (!alive.expired()) FButtonClicking = false;
  });
  if (OnButtonClick) CallHandler(OnButtonClick, this, absoluteIndex);
}

// ---- check

TdxTreeListCheckColumn::TdxTreeListCheckColumn(TComponent* owner) : TdxTreeListColumn(owner) { SetMinWidth(16); }

void TdxTreeListCheckColumn::Assign(const TPersistent& source) {
  if (!source.Is<TdxTreeListCheckColumn>()) return TdxTreeListColumn::Assign(source);
  const auto& typed = static_cast<const TdxTreeListCheckColumn&>(source);
  WithinListUpdate([&] {
    TdxTreeListColumn::Assign(source);
    TVK_CHECK_SETTINGS(TVK_COLUMN_COPY)
    SetGlyph(typed.FGlyph.get());
    SetGlyphCount(typed.FGlyphCount);
  }, &source);
}

// The glyph goes back to none and its count to 6, both written as fields so that no setter reports
// them one by one. The minimum width repeats the value from the constructor.
void TdxTreeListCheckColumn::RestoreDefaults() {
  TdxTreeListColumn::RestoreDefaults();
  TVK_CHECK_SETTINGS(TVK_COLUMN_RESTORE)
  SetMinWidth(16);
  FGlyph.reset();
  FGlyphCount = 6;
}

// Checked is compared first, so if both texts were the same the cell would read as checked. Any
// text that matches neither is grayed. With the values Yes and No, the text Yes gives cbsChecked
// and Maybe gives cbsGrayed.
TdxCheckBoxState TdxTreeListCheckColumn::GetCheckBoxState(const WideString& text) const {
  if (CompareTextOrdinal(text, FValueChecked, true) == 0) return cbsChecked;
  if (CompareTextOrdinal(text, FValueUnchecked, true) == 0) return cbsUnchecked;
  return cbsGrayed;
}

// The way back from a state to cell text. A state that is neither checked nor unchecked takes the
// grayed text.
WideString TdxTreeListCheckColumn::GetCheckBoxValue(TdxCheckBoxState state) const {
  return state == cbsUnchecked ? FValueUnchecked : state == cbsChecked ? FValueChecked : FValueGrayed;
}

// Runs the text through the state and back, so an unknown text is displayed as FValueGrayed while
// the cell itself keeps what it holds.
Variant TdxTreeListCheckColumn::GetDisplayValue(TdxTreeListNode* node, const Variant& value) {
  (void)node;
  return Variant(GetCheckBoxValue(GetCheckBoxState(VarToStr(value))));
}

// The picture is copied into a bitmap the column owns. Null removes it, and removing a glyph that
// is not set reports nothing.
void TdxTreeListCheckColumn::SetGlyph(const TBitmap* value) {
  if (!value) {
    if (!FGlyph) return;
    FGlyph.reset();
  } else {
    if (!FGlyph) FGlyph = std::make_unique<TBitmap>();
    FGlyph->Assign(*value);
  }
  Changed(true);
}

void TdxTreeListCheckColumn::SetGlyphCount(int value) {
  value = ClampSize(value);  // 0: the standard check box, as the editor keeps it
  // The comparison uses the clamped value, so a request that clamps to the present count changes
  // nothing. The count matters only together with a glyph, which is why a change without one is
  // not reported.
  if (value == FGlyphCount) return;
  FGlyphCount = value;
  if (FGlyph) Changed(true);
}

void TdxTreeListCheckColumn::InitEditor(TdxInplaceEdit* editor) {
  TdxTreeListColumn::InitEditor(editor);
  auto* check = EditorAs<TdxInplaceCheckEdit>(editor);
  if (!check) return;
  check->SetAlignment(TAlignment::taCenter);
  check->FAllowGrayed = FAllowGrayed;
  check->Style().SetButtonStyle(FBorder3D ? bts3D : btsSimple);
  // The editor is always given a bitmap, even an empty one. From then on FGlyph can be set and
  // still hold no picture, so a non-null test alone does not prove there is a custom glyph.
  if (!FGlyph) FGlyph = std::make_unique<TBitmap>();
  check->SetGlyph(FGlyph.get());
  check->SetGlyphCount(FGlyphCount);
  check->SetNullStyle(FShowNullFieldStyle);
}

// The state is worked out from the node's text, while value receives the text itself. A text that
// matches neither setting shows as grayed, yet value still carries the original.
void TdxTreeListCheckColumn::InitEditValue(TdxTreeListNode* node, TdxInplaceEdit* editor, Variant& value) {
  if (auto* check = EditorAs<TdxInplaceCheckEdit>(editor)) {
    check->SetState(GetCheckBoxState(GetNodeText(node)));
    value = Variant(GetNodeText(node));
    return;
  }
  TdxTreeListColumn::InitEditValue(node, editor, value);
}

// Turns the editor's state into the matching text and stores it. With another kind of editor
// nothing is written, and value is simply read back from the node, which therefore must not be
// null.
void TdxTreeListCheckColumn::AssignEditValue(TdxTreeListNode* node, TdxInplaceEdit* editor, Variant& value) {
  if (auto* check = EditorAs<TdxInplaceCheckEdit>(editor))
    StoreCellText(node, GetCheckBoxValue(check->State()), value);
  else
    value = node->GetValue(CellIndex());
}

void TdxTreeListCheckColumn::EditChange(TObject* sender) {
  // The change handlers may delete the column: its toggle is told only while it lives.
  const std::weak_ptr<const bool> alive = AliveWatch();
  TdxTreeListColumn::EditChange(sender);
  if (alive.expired()) return;
  // A change raised while the tree's InitEdit() holds is not told as a toggle. The base has
  // handled the change by then.
  if (TreeList() && TreeList()->InitEdit()) return;
  auto* check = sender && sender->Is<TdxInplaceCheckEdit>() ? static_cast<TdxInplaceCheckEdit*>(sender) : nullptr;
  if (check && OnToggleClick) CallHandler(OnToggleClick, this, GetCheckBoxValue(check->State()), check->State());
}

// The glyph decides the height if CalcCheckSize can measure it. With no glyph, or one that cannot
// be measured, the standard box plus 2 is used, so a box height of 13 gives 15. The width is
// computed but not needed here.
int TdxTreeListCheckColumn::GetMinCellHeight(TCanvas& canvas) {
  (void)canvas;
  int width = 0, height = 0;
  if (FGlyph && TdxInplaceCheckEditClass::CalcCheckSize(FGlyph.get(), FGlyphCount, width, height)) return height;
  return StandardCheckHeight() + 2;
}

void TdxTreeListCheckColumn::PrepareViewData(TdxEditViewData& viewData, const TdxTreeListCellViewData& cell) {
  TdxTreeListColumn::PrepareViewData(viewData, cell);
  auto* check = ViewDataAs<TdxCheckEditViewData>(viewData);
  if (!check) return;
  check->Caption.clear();
  // The record carries the state as a number, not as the cell text. The caption is cleared so that
  // no text is drawn beside the box.
  check->Data = Variant(int(GetCheckBoxState(cell.Cell_Text)));
  check->Alignment = TAlignment::taCenter;
  check->ButtonStyle = FBorder3D ? bts3D : btsSimple;
  // Lent, not copied. The bitmap may be null, or empty once InitEditor has run.
  check->Glyph = FGlyph.get();
  check->GlyphCount = FGlyphCount;
  check->NullStyle = FShowNullFieldStyle;
}

// ---- image

TdxTreeListImageColumn::TdxTreeListImageColumn(TComponent* owner)
    : TdxTreeListDropDownColumn(owner),
      FDescriptions(std::make_unique<TStringList>()),
      FImageIndexes(std::make_unique<TStringList>()),
      FValues(std::make_unique<TStringList>()) {
  SetMinWidth(16);
  // Only the small images are watched. GetBestFit and GetMinCellHeight measure with them alone, so
  // a change in the large images does not alter the cells' layout.
  FImagesLink.OnChange = [this](TObject*) { Changed(true); };
}

// The links are members of this column. An image list that outlives it would keep pointers to
// them, so both are taken back first.
TdxTreeListImageColumn::~TdxTreeListImageColumn() {
  if (FImages) FImages->UnRegisterChanges(&FImagesLink);
  if (FLargeImages) FLargeImages->UnRegisterChanges(&FLargeImagesLink);
}

// The three string lists are copied by content, whereas the image lists are shared by pointer.
// Both columns then register their own links with the same image list.
void TdxTreeListImageColumn::Assign(const TPersistent& source) {
  if (!source.Is<TdxTreeListImageColumn>()) return TdxTreeListDropDownColumn::Assign(source);
  const auto& typed = static_cast<const TdxTreeListImageColumn&>(source);
  WithinListUpdate([&] {
    TdxTreeListDropDownColumn::Assign(source);
    TVK_IMAGE_SETTINGS(TVK_COLUMN_COPY)
    SetDescriptions(*typed.FDescriptions);
    SetImageIndexes(*typed.FImageIndexes);
    SetValues(*typed.FValues);
    SetImages(typed.FImages);
    SetLargeImages(typed.FLargeImages);
  }, &source);
}

void TdxTreeListImageColumn::RestoreDefaults() {
  TdxTreeListDropDownColumn::RestoreDefaults();
  TVK_IMAGE_SETTINGS(TVK_COLUMN_RESTORE)
  SetMinWidth(16);
}

void TdxTreeListImageColumn::SetDescriptions(const TStrings& value) {
  FDescriptions->Assign(value);
  Changed(false);
}

void TdxTreeListImageColumn::SetImageIndexes(const TStrings& value) {
  FImageIndexes->Assign(value);
  Changed(false);
}

void TdxTreeListImageColumn::SetValues(const TStrings& value) {
  FValues->Assign(value);
  Changed(false);
}

// Serves both image lists, so field is a reference to the pointer to be replaced. The old list
// must drop the link before the pointer is overwritten, as it could not be reached afterwards.
// FreeNotification makes the new list announce its destruction, and Notification then clears the
// pointer. The layout flag decides whether the change is reported at all.
void TdxTreeListImageColumn::SetImageList(TCustomImageList*& field, TChangeLink& link, TCustomImageList* value,
                                          bool layout) {
  if (field == value) return;
  if (field) field->UnRegisterChanges(&link);
  field = value;
  if (field) {
    field->RegisterChanges(&link);
    field->FreeNotification(this);
  }
  if (layout) Changed(true);
}

void TdxTreeListImageColumn::SetImages(TCustomImageList* value) { SetImageList(FImages, FImagesLink, value, true); }

void TdxTreeListImageColumn::SetLargeImages(TCustomImageList* value) {
  SetImageList(FLargeImages, FLargeImagesLink, value, false);
}

// Clears the pointer of an image list that is being destroyed, so that painting and the destructor
// do not use it any more. The two tests are separate because one list may serve as both, and a
// list that is no longer in use matches neither.
void TdxTreeListImageColumn::Notification(TComponent* component, TOperation operation) {
  TdxTreeListDropDownColumn::Notification(component, operation);
  if (operation != TOperation::opRemove) return;
  if (component == FImages) FImages = nullptr;
  if (component == FLargeImages) FLargeImages = nullptr;
}

// Uses the lookup of the image editor class, so display text, best fit and image index all come
// from the same rules and the same three lists.
void TdxTreeListImageColumn::GetIndexes(const WideString& text, int& imageIndex, int& descIndex) const {
  TdxInplaceImageEditClass::CalcViewIndexes(text, FImageIndexes.get(), FDescriptions.get(), FValues.get(),
                                            FDefaultImages, imageIndex, descIndex);
}

int TdxTreeListImageColumn::GetImageIndex(const WideString& text) const {
  int imageIndex = -1, descIndex = -1;
  GetIndexes(text, imageIndex, descIndex);
  return imageIndex;
}

// A negative description index means there is nothing better to show, and the value is returned as
// it is. An index of 1 gives the second entry of FDescriptions.
Variant TdxTreeListImageColumn::GetDisplayValue(TdxTreeListNode* node, const Variant& value) {
  (void)node;
  int imageIndex = -1, descIndex = -1;
  GetIndexes(VarToStr(value), imageIndex, descIndex);
  return descIndex >= 0 ? Variant(FDescriptions->Get(descIndex)) : value;
}

// Adds the width of one image whenever an image list is set, whether or not this text has an
// image. A description of 40 pixels with 16-pixel images gives 56, and a text without a
// description gives 16.
int TdxTreeListImageColumn::GetBestFit(TCanvas& canvas, TdxTreeListNode* node) {
  int imageIndex = -1, descIndex = -1;
  GetIndexes(GetNodeText(node), imageIndex, descIndex);
  int width = descIndex >= 0 ? canvas.TextWidth(FDescriptions->Get(descIndex)) : 0;
  return width + (FImages ? FImages->Width() : 0);
}

// Without an image list the column makes no demand on the row height.
int TdxTreeListImageColumn::GetMinCellHeight(TCanvas& canvas) {
  (void)canvas;
  return FImages ? FImages->Height() : 0;
}

void TdxTreeListImageColumn::InitEditor(TdxInplaceEdit* editor) {
  TdxTreeListDropDownColumn::InitEditor(editor);
  auto* image = EditorAs<TdxInplaceImageEdit>(editor);
  if (!image) return;
  image->SetDefaultImages(FDefaultImages);
  image->SetDescriptions(*FDescriptions);
  image->SetImages(FImages);
  image->SetImageIndexes(*FImageIndexes);
  image->FIncremental = FIncremental;
  image->SetLargeImages(FLargeImages);
  image->SetMultiLineText(FMultiLineText);
  image->SetShowDescription(FShowDescription);
  image->SetValues(*FValues);
}

void TdxTreeListImageColumn::PrepareViewData(TdxEditViewData& viewData, const TdxTreeListCellViewData& cell) {
  TdxTreeListDropDownColumn::PrepareViewData(viewData, cell);
  auto* image = ViewDataAs<TdxImageEditViewData>(viewData);
  if (!image) return;
  // Set only for multi-line text, so otherwise the alignment chosen by the base stays in force.
  if (FMultiLineText) image->DrawAlignment = daMultiLine;
  image->DefaultImages = FDefaultImages;
  // The lists are passed by pointer and stay with the column, so the record is valid only while
  // the column lives and its lists are not replaced.
  image->Descriptions = FDescriptions.get();
  image->ImageIndexes = FImageIndexes.get();
  image->Images = FImages;
  image->ShowDescription = FShowDescription;
  image->Values = FValues.get();
}

// The event takes the text itself by reference, so what a handler writes into value or accept goes
// straight back to the editor.
void TdxTreeListImageColumn::DoCloseUp(TObject* sender, WideString& value, bool& accept) {
  (void)sender;
  if (OnCloseUp) CallHandler(OnCloseUp, this, value, accept);
}

// ---- spin

void TdxTreeListSpinColumn::Assign(const TPersistent& source) {
  if (!source.Is<TdxTreeListSpinColumn>()) return TdxTreeListColumn::Assign(source);
  const auto& typed = static_cast<const TdxTreeListSpinColumn&>(source);
  WithinListUpdate([&] {
    TdxTreeListColumn::Assign(source);
    TVK_SPIN_SETTINGS(TVK_COLUMN_COPY)
  }, &source);
}

void TdxTreeListSpinColumn::RestoreDefaults() {
  TdxTreeListColumn::RestoreDefaults();
  TVK_SPIN_SETTINGS(TVK_COLUMN_RESTORE)
}

void TdxTreeListSpinColumn::InitEditor(TdxInplaceEdit* editor) {
  TdxTreeListColumn::InitEditor(editor);
  auto* spin = EditorAs<TdxInplaceSpinEdit>(editor);
  if (!spin) return;
  spin->FEditorEnabled = FEditorEnabled;
  spin->FIncrement = FIncrement;
  spin->SetMinMaxValues(FMinValue, FMaxValue);
  spin->FUseCtrlIncrement = FUseCtrlIncrement;
  spin->SetValueType(FValueType);
}

// Empty or non-numeric text loads as 0, which keeps a stray word in the cell from stopping the
// edit. A number is passed on with its original text, so 12 arrives as both the text and the
// value. The base runs first, and its value is then replaced by what the spin editor really holds.
void TdxTreeListSpinColumn::InitEditValue(TdxTreeListNode* node, TdxInplaceEdit* editor, Variant& value) {
  TdxTreeListColumn::InitEditValue(node, editor, value);
  auto* spin = EditorAs<TdxInplaceSpinEdit>(editor);
  if (!spin) return;
  double number = 0;
  const WideString text = GetNodeText(node);
  if (text.empty() || !CellNumber(text, number))
    spin->SetValue(0);
  else
    spin->SetCellNumber(text, number);
  value = spin->CellValue();
}

void TdxTreeListSpinColumn::AssignEditValue(TdxTreeListNode* node, TdxInplaceEdit* editor, Variant& value) {
  auto* spin = EditorAs<TdxInplaceSpinEdit>(editor);
  if (!spin) return TdxTreeListColumn::AssignEditValue(node, editor, value);
  // Takes the text from CellText(), the counterpart of the SetCellNumber call that loaded it.
  StoreCellText(node, spin->CellText(), value);
}

void TdxTreeListSpinColumn::PrepareViewData(TdxEditViewData& viewData, const TdxTreeListCellViewData& cell) {
  TdxTreeListColumn::PrepareViewData(viewData, cell);
  if (auto* spin = ViewDataAs<TdxSpinEditViewData>(viewData)) spin->ShowButton = IsButtonVisible(cell.Cell_Node);
}

// Same rules as in the drop-down column. This class derives straight from the plain column and
// cannot inherit them, so keep both copies in step, and IsButtonVisible as well.
bool TdxTreeListSpinColumn::ShowEditButton(bool byDefault) {
  if (DisableEditor() || FShowButtonStyle == sbNone) return false;
  return FShowButtonStyle == sbAlways || byDefault;
}

bool TdxTreeListSpinColumn::IsButtonVisible(TdxTreeListNode* node) {
  if (FShowButtonStyle == sbNone) return false;
  return HasOption(TreeList(), aoShowButtonAlways) &&
         (FShowButtonStyle == sbAlways || IsFocusedNode(TreeList(), node));
}

// ---- pick

TdxTreeListPickColumn::TdxTreeListPickColumn(TComponent* owner)
    : TdxTreeListDropDownColumn(owner), FItems(std::make_unique<TStringList>()) {
  // InitEditor reads this setting back from the list and passes it to the editor, so the items and
  // the editor's search compare text in the same way.
  FItems->SetCaseSensitive(false);
  SetImmediateDropDown(true);
}

TdxTreeListPickColumn::~TdxTreeListPickColumn() = default;

void TdxTreeListPickColumn::Assign(const TPersistent& source) {
  if (!source.Is<TdxTreeListPickColumn>()) return TdxTreeListDropDownColumn::Assign(source);
  const auto& pick = static_cast<const TdxTreeListPickColumn&>(source);
  WithinListUpdate([&] {
    TdxTreeListDropDownColumn::Assign(source);
    SetDropDownListStyle(pick.FDropDownListStyle);
    SetItems(*pick.FItems);
    SetCanDeleteText(pick.FCanDeleteText);
    SetRevertable(pick.FRevertable);
    SetItemsSorted(pick.FItemsSorted);
  }, &source);
}

// A pick column drops down at once, as the constructor sets it. The base restores that setting
// along with its own, so it has to be set again after the base call.
void TdxTreeListPickColumn::RestoreDefaults() {
  TdxTreeListDropDownColumn::RestoreDefaults();
  TVK_PICK_SETTINGS(TVK_COLUMN_RESTORE)
  FImmediateDropDown = true;
}

void TdxTreeListPickColumn::SetItems(const TStrings& value) {
  FItems->Assign(value);
  Changed(false);
}

// The choice made here decides which branch InitEditor takes, so the two must cover the same
// editor classes.
TdxInplaceEditClassType TdxTreeListPickColumn::GetEditorClass() const {
  if (IsUnicodeSupport()) return EditorClassOf<TdxInplaceTreeListPickEditW>();
  return EditorClassOf<TdxInplaceTreeListPickEdit>();
}

// The two editors share no pick class, hence the two branches. The Unicode one takes just case
// sensitivity, the items and sorting, and the drop-down settings of the base do not reach it
// either.
void TdxTreeListPickColumn::InitEditor(TdxInplaceEdit* editor) {
  TdxTreeListDropDownColumn::InitEditor(editor);
  if (auto* pick = EditorAs<TdxInplacePickEdit>(editor)) {
    pick->SetCaseSensitive(FItems->CaseSensitive());
    pick->SetDropDownListStyle(FDropDownListStyle);
    pick->SetItems(*FItems);
    pick->FCanDeleteText = FCanDeleteText;
    pick->FRevertable = FRevertable;
    pick->SetSorted(FItemsSorted);
  } else if (auto* combo = EditorAs<TdxInplaceTreeListPickEditW>(editor)) {
    combo->SetCaseSensitive(FItems->CaseSensitive());
    combo->SetItems(*FItems);
    combo->SetSorted(FItemsSorted);
  }
}

void TdxTreeListPickColumn::DoCloseUp(TObject* sender, WideString& value, bool& accept) {
  (void)sender;
  if (!OnCloseUp) return;
  // The event takes a Variant, so the text is wrapped for the call and turned back into text
  // afterwards. Once the handler returns, only locals and arguments are used, so the column may
  // have been deleted by then.
  Variant wrapped(value);
  CallHandler(OnCloseUp, this, wrapped, accept);
  value = VarToStr(wrapped);
}

// ---- calculator

void TdxTreeListCalcColumn::Assign(const TPersistent& source) {
  if (!source.Is<TdxTreeListCalcColumn>()) return TdxTreeListDropDownColumn::Assign(source);
  const auto& typed = static_cast<const TdxTreeListCalcColumn&>(source);
  // Copied without an update bracket of its own.
  TdxTreeListDropDownColumn::Assign(source);
  TVK_CALC_SETTINGS(TVK_COLUMN_COPY)
}

void TdxTreeListCalcColumn::RestoreDefaults() {
  TdxTreeListDropDownColumn::RestoreDefaults();
  TVK_CALC_SETTINGS(TVK_COLUMN_RESTORE)
}

// The calculator part is added on top of the drop-down settings and is skipped for an editor of
// another class.
void TdxTreeListCalcColumn::InitEditor(TdxInplaceEdit* editor) {
  TdxTreeListDropDownColumn::InitEditor(editor);
  auto* calc = EditorAs<TdxInplaceCalcEdit>(editor);
  if (!calc) return;
  calc->FBeepOnError = FBeepOnError;
  calc->FButtonStyle = FButtonStyle;
  calc->FPrecision = FPrecision;
  calc->FQuickClose = FQuickClose;
  calc->FShowButtonFrame = FShowButtonFrame;
}

// ---- hyperlink

TdxTreeListHyperLinkColumn::TdxTreeListHyperLinkColumn(TComponent* owner) : TdxTreeListColumn(owner) {
  // Derives the font once from the initial field values. Afterwards it is refreshed whenever a
  // setting it depends on changes.
  RefreshLinkFont();
}

// Keeps the painted link font in step with the settings. Underline is added to whatever style the
// font has. The link colour applies only with FSingleClick; otherwise the colour of a default
// TFont is used, which PrepareViewData recognises as no colour of its own. Code that writes
// FSingleClick or FEditFontColor directly has to call this afterwards.
void TdxTreeListHyperLinkColumn::RefreshLinkFont() {
  FLinkFont.SetStyle(FLinkFont.Style() | fsUnderline);
  FLinkFont.SetColor(FSingleClick ? FEditFontColor : TFont().Color());
}

void TdxTreeListHyperLinkColumn::SetEditBackgroundColor(TColor value) {
  if (value == FEditBackgroundColor) return;
  FEditBackgroundColor = value;
  RefreshLinkFont();
  Changed(false);
}

void TdxTreeListHyperLinkColumn::SetEditFontColor(TColor value) {
  if (value == FEditFontColor) return;
  FEditFontColor = value;
  RefreshLinkFont();
  Changed(false);
}

void TdxTreeListHyperLinkColumn::SetSingleClick(bool value) {
  if (value == FSingleClick) return;
  FSingleClick = value;
  RefreshLinkFont();
  Changed(false);
}

void TdxTreeListHyperLinkColumn::Assign(const TPersistent& source) {
  if (!source.Is<TdxTreeListHyperLinkColumn>()) return TdxTreeListColumn::Assign(source);
  const auto& link = static_cast<const TdxTreeListHyperLinkColumn&>(source);
  WithinListUpdate([&] {
    TdxTreeListColumn::Assign(source);
    SetEditBackgroundColor(link.FEditBackgroundColor);
    SetEditFontColor(link.FEditFontColor);
    SetSingleClick(link.FSingleClick);
    SetStartKey(link.FStartKey);
  }, &source);
}

void TdxTreeListHyperLinkColumn::RestoreDefaults() {
  TdxTreeListColumn::RestoreDefaults();
  FEditBackgroundColor = TColor(16777215);
  FEditFontColor = TColor(16711680);
  FSingleClick = false;
  FStartKey = TShortCut(16397);
  // The fields above were written without their setters, so the font has to be brought up to date
  // here.
  RefreshLinkFont();
}

void TdxTreeListHyperLinkColumn::InitEditor(TdxInplaceEdit* editor) {
  TdxTreeListColumn::InitEditor(editor);
  auto* link = EditorAs<TdxInplaceHyperLinkEdit>(editor);
  if (!link) return;
  link->SetColor(FEditBackgroundColor);
  link->SetLinkColor(FEditFontColor);
  link->FSingleClick = FSingleClick;
  link->FStartKey = FStartKey;
  // Whether there is a handler is settled now, so the editor's event is null when nobody listens.
  // A handler attached later takes effect at the next InitEditor. DoStartClick tests again, since
  // the handler may have been removed in the meantime.
  if (OnStartClick)
    link->OnStartClick = WhileAlive([this](TObject* sender) { DoStartClick(sender); });
  else
    link->OnStartClick = nullptr;
}

void TdxTreeListHyperLinkColumn::PrepareViewData(TdxEditViewData& viewData, const TdxTreeListCellViewData& cell) {
  TdxTreeListColumn::PrepareViewData(viewData, cell);
  if (!viewData.Is<TdxHyperLinkEditViewData>()) return;
  // A selected cell keeps the selection's text colour. The default colour is not applied either,
  // so a colour already set by the base is not lost. The underlined font below is used in both
  // cases, and its handle still belongs to FLinkFont.
  if (!cell.Cell_Selected && FLinkFont.Color() != TFont().Color()) viewData.TextColor = ColorToRGB(FLinkFont.Color());
  viewData.Font = FLinkFont.Handle();
}

// The hand appears only where one click would start the link, which needs FSingleClick and a cell
// with text. In other cells the caller's cursor is left alone.
void TdxTreeListHyperLinkColumn::GetHotTrackCursor(TdxTreeListNode* node, TCursor& cursor) {
  if (FSingleClick && !GetNodeText(node).empty()) cursor = crdxHandPoint;
}

void TdxTreeListHyperLinkColumn::DoStartClick(TObject* sender) {
  (void)sender;
  if (OnStartClick) CallHandler(OnStartClick, this);
}

// ---- time

void TdxTreeListTimeColumn::Assign(const TPersistent& source) {
  if (!source.Is<TdxTreeListTimeColumn>()) return TdxTreeListColumn::Assign(source);
  const auto& typed = static_cast<const TdxTreeListTimeColumn&>(source);
  // Copied without an update bracket of its own.
  TdxTreeListColumn::Assign(source);
  TVK_TIME_SETTINGS(TVK_COLUMN_COPY)
}

void TdxTreeListTimeColumn::RestoreDefaults() {
  TdxTreeListColumn::RestoreDefaults();
  TVK_TIME_SETTINGS(TVK_COLUMN_RESTORE)
}

// Only the format and the Ctrl step are specific to the time editor. Its value is loaded by the
// inherited InitEditValue, but stored by the override below.
void TdxTreeListTimeColumn::InitEditor(TdxInplaceEdit* editor) {
  TdxTreeListColumn::InitEditor(editor);
  auto* time = EditorAs<TdxInplaceTimeEdit>(editor);
  if (!time) return;
  time->SetTimeEditFormat(FTimeEditFormat);
  time->FUseCtrlIncrement = FUseCtrlIncrement;
}

void TdxTreeListTimeColumn::AssignEditValue(TdxTreeListNode* node, TdxInplaceEdit* editor, Variant& value) {
  auto* time = EditorAs<TdxInplaceTimeEdit>(editor);
  if (!time) return TdxTreeListColumn::AssignEditValue(node, editor, value);
  // Midnight is an empty cell.
  StoreCellText(node, time->GetValue() != 0 ? time->EditText() : WideString(), value);
}

// ---- currency

TdxTreeListCurrencyColumn::TdxTreeListCurrencyColumn(TComponent* owner)
    : TdxTreeListColumn(owner), FDisplayFormat(BuildCurrencyDisplayFormat()) {}

// Marks the format as chosen even when it equals the current one. From then on CMWinIniChange
// leaves it alone, so setting the present text again is a way to pin it.
void TdxTreeListCurrencyColumn::SetDisplayFormat(const WideString& value) {
  FDisplayFormatAssigned = true;
  if (value == FDisplayFormat) return;
  FDisplayFormat = value;
  Changed(true);
}

// The format is copied only if the source had it set explicitly. A format built from the system
// settings is not passed on, so the target is not pinned to it and keeps its own.
void TdxTreeListCurrencyColumn::Assign(const TPersistent& source) {
  if (!source.Is<TdxTreeListCurrencyColumn>()) return TdxTreeListColumn::Assign(source);
  const auto& typed = static_cast<const TdxTreeListCurrencyColumn&>(source);
  // Copied without an update bracket of its own.
  TdxTreeListColumn::Assign(source);
  TVK_CURRENCY_SETTINGS(TVK_COLUMN_COPY)
  if (typed.FDisplayFormatAssigned) SetDisplayFormat(typed.FDisplayFormat);
}

// The format is built from the system settings again and the mark is removed, so the column
// follows later changes of those settings once more.
void TdxTreeListCurrencyColumn::RestoreDefaults() {
  TdxTreeListColumn::RestoreDefaults();
  TVK_CURRENCY_SETTINGS(TVK_COLUMN_RESTORE)
  FDisplayFormat = BuildCurrencyDisplayFormat();
  FDisplayFormatAssigned = false;
}

void TdxTreeListCurrencyColumn::InitEditor(TdxInplaceEdit* editor) {
  TdxTreeListColumn::InitEditor(editor);
  auto* currency = EditorAs<TdxInplaceCurrencyEdit>(editor);
  if (!currency) return;
  currency->FDecimalPlaces = FDecimalPlaces;
  currency->SetDisplayFormat(WideString());  // the editor shows plain numbers
  currency->SetMinMaxValues(FMinValue, FMaxValue);
  currency->FUseThousandSeparator = FUseThousandSeparator;
}

// Clears the old text, then loads the number, taking empty or unreadable text as 0. The value is
// read back from the editor so that it matches what the editor holds. A zero is shown as an empty
// field, matching AssignEditValue: 0 is stored as an empty text, which loads as 0 again and shows
// nothing.
void TdxTreeListCurrencyColumn::InitEditValue(TdxTreeListNode* node, TdxInplaceEdit* editor, Variant& value) {
  auto* currency = EditorAs<TdxInplaceCurrencyEdit>(editor);
  if (!currency) return TdxTreeListColumn::InitEditValue(node, editor, value);
  currency->SetText(WideString());
  double number = 0;
  WideString text = GetNodeText(node);
  if (!text.empty() && !CellNumber(text, number)) number = 0;
  currency->SetValue(number);
  value = Variant(currency->GetValue());
  if (currency->GetValue() == 0) currency->SetText(WideString());
}

void TdxTreeListCurrencyColumn::AssignEditValue(TdxTreeListNode* node, TdxInplaceEdit* editor, Variant& value) {
  auto* currency = EditorAs<TdxInplaceCurrencyEdit>(editor);
  if (!currency) return TdxTreeListColumn::AssignEditValue(node, editor, value);
  // Zero is an empty cell.
  StoreCellText(node, currency->GetValue() != 0 ? currency->EditText() : WideString(), value);
}

void TdxTreeListCurrencyColumn::PrepareViewData(TdxEditViewData& viewData, const TdxTreeListCellViewData& cell) {
  TdxTreeListColumn::PrepareViewData(viewData, cell);
  // Without a format the data prepared by the base is shown unchanged.
  if (FDisplayFormat.empty()) return;
  double number = 0;
  // Empty text passes this test with number still 0, so an empty cell is painted with the format's
  // picture of zero. A text such as abc returns here and is not formatted.
  if (!cell.Cell_Text.empty() && !CellNumber(cell.Cell_Text, number)) return;  // shown as it stands
  viewData.Data = Variant(FormatFloat(FDisplayFormat, number));
}

// Rebuilds the format when the system settings change, but only while no format has been set
// explicitly.
void TdxTreeListCurrencyColumn::CMWinIniChange(TMessage& message) {
  (void)message;
  if (!FDisplayFormatAssigned) FDisplayFormat = BuildCurrencyDisplayFormat();
}

// Connects the message to the handler above, through which an unassigned format follows the system
// settings.
TVK_MESSAGE_MAP(TdxTreeListCurrencyColumn, {CM_WININICHANGE, &TdxTreeListCurrencyColumn::CMWinIniChange})

// ---- most recently used

TdxTreeListMRUColumn::TdxTreeListMRUColumn(TComponent* owner) : TdxTreeListPickColumn(owner) {
  // Undoes the immediate drop-down that the pick constructor has just switched on. RestoreDefaults
  // must do the same after its base call.
  SetImmediateDropDown(false);
}

void TdxTreeListMRUColumn::Assign(const TPersistent& source) {
  if (!source.Is<TdxTreeListMRUColumn>()) return TdxTreeListPickColumn::Assign(source);
  const auto& typed = static_cast<const TdxTreeListMRUColumn&>(source);
  WithinListUpdate([&] {
    TdxTreeListPickColumn::Assign(source);
    TVK_MRU_SETTINGS(TVK_COLUMN_COPY)
  }, &source);
}

void TdxTreeListMRUColumn::RestoreDefaults() {
  TdxTreeListPickColumn::RestoreDefaults();
  TVK_MRU_SETTINGS(TVK_COLUMN_RESTORE)
  FImmediateDropDown = false;
}

// Adds its part after the pick settings, so the items are already on the editor when the maximum
// count is applied.
void TdxTreeListMRUColumn::InitEditor(TdxInplaceEdit* editor) {
  TdxTreeListPickColumn::InitEditor(editor);
  auto* mru = EditorAs<TdxInplaceMRUEdit>(editor);
  if (!mru) return;
  mru->SetMaxItemCount(FMaxItemCount);
  mru->SetShowEllipsis(FShowEllipsis);
  mru->FOnButtonClick = WhileAlive([this](TObject* sender) { DoButtonClick(sender); });
}

void TdxTreeListMRUColumn::AssignEditValue(TdxTreeListNode* node, TdxInplaceEdit* editor, Variant& value) {
  // Taken before the store. Afterwards the column may be gone, and asking it for the watch would
  // already be too late.
  const std::weak_ptr<const bool> alive = AliveWatch();
  TdxTreeListPickColumn::AssignEditValue(node, editor, value);
  // The list the editor keeps survives it, unless the store's handlers deleted the column.
  if (auto* mru = EditorAs<TdxInplaceMRUEdit>(editor); mru && !alive.expired()) Items().Assign(mru->Items());
}

void TdxTreeListMRUColumn::PrepareViewData(TdxEditViewData& viewData, const TdxTreeListCellViewData& cell) {
  TdxTreeListPickColumn::PrepareViewData(viewData, cell);
  // Tells the painted cell whether to show the ellipsis button, by the same setting the editor
  // receives.
  if (auto* mru = ViewDataAs<TdxMRUEditViewData>(viewData)) mru->ShowEllipsis = FShowEllipsis;
}

void TdxTreeListMRUColumn::DoButtonClick(TObject* sender) {
  (void)sender;
  if (OnButtonClick) CallHandler(OnButtonClick, this);
}

// ---- picture

TdxTreeListGraphicColumn::TdxTreeListGraphicColumn(TComponent* owner)
    : TdxTreeListColumn(owner),
      ClipboardFormat(PictureClipFormat()),
      FPopupToolBar(std::make_unique<TdxPopupToolBarWindow>(nullptr)),
      FPicture(std::make_unique<TPicture>()) {
  SetHeaderMaxLineCount(0);
}

TdxTreeListGraphicColumn::~TdxTreeListGraphicColumn() = default;

void TdxTreeListGraphicColumn::Assign(const TPersistent& source) {
  if (!source.Is<TdxTreeListGraphicColumn>()) return TdxTreeListColumn::Assign(source);
  const auto& typed = static_cast<const TdxTreeListGraphicColumn&>(source);
  WithinListUpdate([&] {
    TdxTreeListColumn::Assign(source);
    TVK_GRAPHIC_SETTINGS(TVK_COLUMN_COPY)
    FPopupToolBar->Assign(*typed.FPopupToolBar);
    // The position comes after this flag because the setter resets PopupToolbarPos when it is
    // given false. In the other order a copied position could be lost.
    SetPopupToolbarPosStored(typed.FPopupToolbarPosStored);
    PopupToolbarPos = typed.PopupToolbarPos;
  }, &source);
}

void TdxTreeListGraphicColumn::RestoreDefaults() {
  TdxTreeListColumn::RestoreDefaults();
  TVK_GRAPHIC_SETTINGS(TVK_COLUMN_RESTORE)
  SetHeaderMaxLineCount(0);
}

// A position makes sense only while it is stored, so switching the flag off also forgets it.
void TdxTreeListGraphicColumn::SetPopupToolbarPosStored(bool value) {
  FPopupToolbarPosStored = value;
  if (!value) PopupToolbarPos = kNoToolbarPos;
}

// Asks the handler which graphic class the node's text holds, and gives null when there is no
// handler or it leaves the choice open. It is called while cells are prepared for painting, so the
// event is raised through RaiseInWalks with the tree's paint walks.
TGraphicClass TdxTreeListGraphicColumn::GetGraphicClass(TdxTreeListNode* node) {
  TGraphicClass graphicClass = nullptr;
  if (OnGetGraphicClass)
    RaiseInWalks(TreeList() ? &TreeList()->PaintWalks() : nullptr,
                 [&] { CallHandler(OnGetGraphicClass, this, node, graphicClass); });
  return graphicClass;
}

// Loads into one picture shared by the whole column. The reference is therefore good only until
// the next call, which overwrites it with another node's picture. In the designer a custom graphic
// is not loaded from the text, and the picture is emptied instead.
TPicture& TdxTreeListGraphicColumn::LoadNodePicture(TdxTreeListNode* node) {
  if ((ComponentState() & csDesigning) != 0 && FCustomGraphic)
    FPicture->SetGraphic(nullptr);
  else
    LoadCellPictureFromText(*FPicture, GetGraphicClass(node), GetNodeText(node));
  return *FPicture;
}

void TdxTreeListGraphicColumn::InitEditor(TdxInplaceEdit* editor) {
  TdxTreeListColumn::InitEditor(editor);
  auto* graphic = EditorAs<TdxInplaceGraphicEdit>(editor);
  if (!graphic) return;
  graphic->SetCenter(FCenter);
  graphic->FClipboardFormat = ClipboardFormat;
  graphic->FCustomFilter = FCustomFilter;
  graphic->SetCustomGraphic(FCustomGraphic);
  graphic->FDblClickActivate = FDblClickActivate;
  graphic->SetGraphicTransparency(FGraphicTransparency);
  graphic->ToolbarLayout().Assign(*FPopupToolBar);
  graphic->FToolbarPos = PopupToolbarPos;
  graphic->SetToolbarPosStored(FPopupToolbarPosStored);
  graphic->FQuickDraw = FQuickDraw;
  graphic->SetStretch(FStretch);
  graphic->FOnAssignPicture = WhileAlive([this](TObject*, TPicture*& picture) {
    if (OnAssignPicture) CallHandler(OnAssignPicture, this, picture);
  });
  graphic->FOnCustomClick = WhileAlive([this](TObject*) {
    if (OnCustomClick) CallHandler(OnCustomClick, this);
  });
  // The editor's event names no node, so the focused one is taken as the node in edit. Without a
  // tree the handler is asked with a null node.
  graphic->FOnGetGraphicClass = WhileAlive([this](TObject*, TGraphicClass& graphicClass) {
    graphicClass = GetGraphicClass(TreeList() ? TreeList()->FocusedNode() : nullptr);
  });
}

void TdxTreeListGraphicColumn::InitEditValue(TdxTreeListNode* node, TdxInplaceEdit* editor, Variant& value) {
  auto* graphic = EditorAs<TdxInplaceGraphicEdit>(editor);
  if (!graphic) return TdxTreeListColumn::InitEditValue(node, editor, value);
  graphic->SetOffsetSize(RECT{0, 0, 0, 0});
  graphic->SetText(WideString());
  value = Variant(GetNodeText(node));
  // Loads into the editor's own picture and not into FPicture, which painting goes on reusing for
  // other cells during the edit.
  LoadPictureFromText(graphic->Picture(), GetGraphicClass(node), GetNodeText(node));
}

// Stores the picture as text, the form InitEditValue loads from. With another kind of editor the
// cell is left alone and value is read back from it.
void TdxTreeListGraphicColumn::AssignEditValue(TdxTreeListNode* node, TdxInplaceEdit* editor, Variant& value) {
  if (auto* graphic = EditorAs<TdxInplaceGraphicEdit>(editor))
    StoreCellText(node, SavePictureToText(&graphic->Picture()), value);
  else
    value = node->GetValue(CellIndex());
}

// A stretched picture fits any width and asks for none. Otherwise the node's picture has to be
// loaded to be measured, which replaces the shared picture.
int TdxTreeListGraphicColumn::GetBestFit(TCanvas& canvas, TdxTreeListNode* node) {
  (void)canvas;
  if (FStretch) return 0;
  TPicture& picture = LoadNodePicture(node);
  return IsPictureEmpty(&picture) ? 0 : picture.Width();
}

void TdxTreeListGraphicColumn::PrepareViewData(TdxEditViewData& viewData, const TdxTreeListCellViewData& cell) {
  TdxTreeListColumn::PrepareViewData(viewData, cell);
  auto* graphic = ViewDataAs<TdxGraphicEditViewData>(viewData);
  if (!graphic) return;
  TPicture& picture = LoadNodePicture(cell.Cell_Node);
  // gtDefault leaves the graphic's own transparency as it is. The empty test must come first,
  // because an empty picture may have no graphic to set it on.
  if (FGraphicTransparency != gtDefault && !IsPictureEmpty(&picture))
    picture.Graphic()->SetTransparent(FGraphicTransparency == gtTransparent);
  // Points at the column's shared picture, so the cell has to be painted before the next one is
  // prepared.
  graphic->Picture = &picture;
  // The picture travels in its own field, so the data the base put into the record is cleared.
  graphic->Data = Variant();
  graphic->BkColor = ColorToRGB(cell.Cell_CellColor);
  graphic->Brush = cell.Cell_CellBrush;
  graphic->Center = FCenter;
  graphic->DrawShadow = cell.Cell_Selected && FShadowSelection;
  graphic->QuickDraw = FQuickDraw;
  graphic->ShadowColor = ColorToRGB(cell.Cell_SelectionColor);
  graphic->Stretch = FStretch;
  graphic->TempTransparentBitmap = nullptr;
  graphic->OffsetSize = RECT{0, 0, 0, 0};
}

// ---- blob

TdxTreeListBlobColumn::TdxTreeListBlobColumn(TComponent* owner)
    : TdxTreeListDropDownColumn(owner), PictureClipboardFormat(PictureClipFormat()) {
  SetMinWidth(20);
}

void TdxTreeListBlobColumn::Assign(const TPersistent& source) {
  if (!source.Is<TdxTreeListBlobColumn>()) return TdxTreeListDropDownColumn::Assign(source);
  const auto& typed = static_cast<const TdxTreeListBlobColumn&>(source);
  WithinListUpdate([&] {
    TdxTreeListDropDownColumn::Assign(source);
    TVK_BLOB_SETTINGS(TVK_COLUMN_COPY)
  }, &source);
}

void TdxTreeListBlobColumn::RestoreDefaults() {
  TdxTreeListDropDownColumn::RestoreDefaults();
  TVK_BLOB_SETTINGS(TVK_COLUMN_RESTORE)
  SetMinWidth(20);
}

void TdxTreeListBlobColumn::InitEditor(TdxInplaceEdit* editor) {
  TdxTreeListDropDownColumn::InitEditor(editor);
  auto* blob = EditorAs<TdxInplaceBlobEdit>(editor);
  if (!blob) return;
  blob->FAlwaysSaveText = FAlwaysSaveText;
  blob->SetBlobEditKind(FBlobEditKind);
  blob->SetBlobPaintStyle(FBlobPaintStyle);
  // Loaded as the editor's value: no change is reported.
  TdxTreeListNode* focused = TreeList() ? TreeList()->FocusedNode() : nullptr;
  // No node is passed to this method, so the text of the focused one is loaded. InitEditValue
  // later sets the value again for the node it is given.
  blob->SetEditValue(Variant(GetNodeText(focused)));
  blob->FMemoCharCase = FMemoCharCase;
  blob->FMemoHideScrollBars = FMemoHideScrollBars;
  blob->FMemoMaxLength = FMemoMaxLength;
  blob->FMemoOEMConvert = FMemoOEMConvert;
  blob->FMemoScrollBars = FMemoScrollBars;
  blob->FMemoSelectionBar = FMemoSelectionBar;
  blob->FMemoWantReturns = FMemoWantReturns;
  blob->FMemoWantTabs = FMemoWantTabs;
  blob->FMemoWordWrap = FMemoWordWrap;
  blob->FPictureAutoSize = FPictureAutoSize;
  blob->FPictureClipboardFormat = PictureClipboardFormat;
  blob->FPictureFilter = FPictureFilter;
  blob->FPictureGraphicClass = PictureGraphicClass;
  blob->FPictureTransparency = FPictureTransparency;
  blob->FPopupHeight = FPopupHeight;
  blob->FPopupWidth = FPopupWidth;
  blob->FShowExPopupItems = FShowExPopupItems;
  blob->FShowPicturePopup = FShowPicturePopup;
  blob->FSizeablePopup = FSizeablePopup;
  blob->FOnAssignPicture = WhileAlive([this](TObject* sender, TPicture*& picture) { DoAssignPicture(sender, picture); });
  // Goes through DoGetGraphicClass, which asks for the focused node and falls back on
  // PictureGraphicClass.
  blob->FOnGetGraphicClass = WhileAlive([this](TObject* sender, TGraphicClass& graphicClass) {
    DoGetGraphicClass(sender, graphicClass);
  });
  blob->FOnSavePopupSize = WhileAlive([this](TObject* sender) { DoSavePopupSize(sender); });
}

// Returns the text in value and gives the same Variant to the editor, so both start from the same
// content. Unlike InitEditor, it uses the node passed in.
void TdxTreeListBlobColumn::InitEditValue(TdxTreeListNode* node, TdxInplaceEdit* editor, Variant& value) {
  auto* blob = EditorAs<TdxInplaceBlobEdit>(editor);
  if (!blob) return TdxTreeListDropDownColumn::InitEditValue(node, editor, value);
  value = Variant(GetNodeText(node));
  blob->SetEditValue(value);
}

// BlobData() is stored as cell text whatever kind of blob is edited. With another editor nothing
// is stored and value is read back from the node.
void TdxTreeListBlobColumn::AssignEditValue(TdxTreeListNode* node, TdxInplaceEdit* editor, Variant& value) {
  if (auto* blob = EditorAs<TdxInplaceBlobEdit>(editor))
    StoreCellText(node, blob->BlobData(), value);
  else
    value = node->GetValue(CellIndex());
}

void TdxTreeListBlobColumn::PrepareViewData(TdxEditViewData& viewData, const TdxTreeListCellViewData& cell) {
  TdxTreeListDropDownColumn::PrepareViewData(viewData, cell);
  auto* blob = ViewDataAs<TdxBlobEditViewData>(viewData);
  if (!blob) return;
  blob->BlobEditKind = FBlobEditKind;
  blob->BlobPaintStyle = FBlobPaintStyle;
  blob->Images = &GetBlobGlyphImages();
  blob->Data = Variant(cell.Cell_Text);
  // An empty cell counts as null, so the painter can tell it from one with content without looking
  // at the data.
  blob->IsNull = cell.Cell_Text.empty();
}

void TdxTreeListBlobColumn::DoAssignPicture(TObject* sender, TPicture*& picture) {
  (void)sender;
  if (OnAssignPicture) CallHandler(OnAssignPicture, this, picture);
}

void TdxTreeListBlobColumn::DoGetGraphicClass(TObject* sender, TGraphicClass& graphicClass) {
  (void)sender;
  graphicClass = GetGraphicClass(TreeList() ? TreeList()->FocusedNode() : nullptr);
}

// Keeps the size the user gave the popup, and InitEditor passes it to the next editor. The sender
// must be of exactly the class GetEditorClass names; a descendant is ignored.
void TdxTreeListBlobColumn::DoSavePopupSize(TObject* sender) {
  auto* blob = sender && sender->ClassType() == GetEditorClass()->Info ? static_cast<TdxInplaceBlobEdit*>(sender)
                                                                        : nullptr;
  if (!blob) return;
  FPopupWidth = blob->FPopupWidth;
  FPopupHeight = blob->FPopupHeight;
}

// Starts from PictureGraphicClass, so a handler that leaves the argument alone keeps the column's
// setting. The picture column starts from null instead.
TGraphicClass TdxTreeListBlobColumn::GetGraphicClass(TdxTreeListNode* node) {
  TGraphicClass graphicClass = PictureGraphicClass;
  if (OnGetGraphicClass) CallHandler(OnGetGraphicClass, this, node, graphicClass);
  return graphicClass;
}

// ---- wrapper

TdxTreeListColumn* TdxTreeListWrapperColumn::GetReferenceColumn(TdxTreeListNode* node) const {
  if (!node && TreeList()) node = TreeList()->FocusedNode();
  TdxTreeListColumn* column = nullptr;
  if (node && OnGetReferenceColumn)
    RaiseInWalks(TreeList() ? &TreeList()->PaintWalks() : nullptr,
                 [&] { CallHandler(OnGetReferenceColumn, const_cast<TdxTreeListWrapperColumn*>(this), node, column); });
  return column == this ? nullptr : column;
}

// A wrapper may refer to another wrapper, so the chain is followed for one and the same node down
// to a real column. If A refers to B and B to a check column, the result is the check column. If B
// names nothing, the chain ends at a wrapper and the result is null, which makes callers use their
// own base behaviour.
TdxTreeListColumn* TdxTreeListWrapperColumn::ReferenceChainEnd(TdxTreeListNode* node) const {
  if (!node && TreeList()) node = TreeList()->FocusedNode();
  auto* first = const_cast<TdxTreeListColumn*>(static_cast<const TdxTreeListColumn*>(this));
  TdxTreeListColumn* end = ChainEnd(first, [node](TdxTreeListColumn* link) -> TdxTreeListColumn* {
    auto* wrapper = dynamic_cast<TdxTreeListWrapperColumn*>(link);
    return wrapper ? wrapper->GetReferenceColumn(node) : nullptr;
  });
  return dynamic_cast<TdxTreeListWrapperColumn*>(end) ? nullptr : end;
}

namespace {

// The reference column works on the wrapper's cell of the node while it answers (a store's
// handlers may delete it meanwhile).
auto ActualIndexScope(TdxTreeListColumn* column, int index) {
  // The result must be held in a named local. If it were dropped, the index would be reset at once
  // and the column would work on its own cell again. Resetting to -1 ends the redirection.
  column->SetActualIndex(index);
  return TFinally([column, alive = column->AliveWatch()] {
    if (!alive.expired()) column->SetActualIndex(-1);
  });
}

// The reference column knows the node in hand while it paints or measures for the wrapper.
auto ActualNodeHandOver(TdxTreeListColumn* column, TdxTreeListNode* node) {
  // The earlier node is put back rather than cleared, so a hand-over within another one leaves the
  // outer one intact.
  TdxTreeListNode* saved = column->ActualNode();
  column->SetActualNode(node);
  return TFinally([column, saved] { column->SetActualNode(saved); });
}

}  // namespace

// Called without a node, so ActualNode() is used, and a null one is replaced by the focused node
// in ReferenceChainEnd. Several overrides below resolve their reference in this way.
TdxInplaceEditClassType TdxTreeListWrapperColumn::GetEditorClass() const {
  if (TdxTreeListColumn* reference = ReferenceChainEnd(ActualNode())) return reference->GetEditorClass();
  return TdxTreeListColumn::GetEditorClass();
}

TAlignment TdxTreeListWrapperColumn::EditorAlignment() const {
  if (TdxTreeListColumn* reference = ReferenceChainEnd(ActualNode())) return reference->EditorAlignment();
  return TdxTreeListColumn::EditorAlignment();
}

// The record has to come from the reference column, because its PrepareViewData looks for a record
// of its own kind and skips its special fields when it gets another.
TdxEditViewData* TdxTreeListWrapperColumn::GetViewData() {
  if (TdxTreeListColumn* reference = ReferenceChainEnd(ActualNode())) return reference->GetViewData();
  return TdxTreeListColumn::GetViewData();
}

// The reference connects its own callbacks to the editor, so events such as a button click are
// raised by the reference column and not by the wrapper.
void TdxTreeListWrapperColumn::InitEditor(TdxInplaceEdit* editor) {
  if (TdxTreeListColumn* reference = ReferenceChainEnd(ActualNode())) return reference->InitEditor(editor);
  TdxTreeListColumn::InitEditor(editor);
}

void TdxTreeListWrapperColumn::InitEditValue(TdxTreeListNode* node, TdxInplaceEdit* editor, Variant& value) {
  TdxTreeListColumn* reference = ReferenceChainEnd(node);
  if (!reference) return TdxTreeListColumn::InitEditValue(node, editor, value);
  // Index() is the wrapper's own position. With the wrapper at 3 and the reference at 7, the
  // reference reads cell 3 until scope ends.
  auto scope = ActualIndexScope(reference, Index());
  reference->InitEditValue(node, editor, value);
}

void TdxTreeListWrapperColumn::AssignEditValue(TdxTreeListNode* node, TdxInplaceEdit* editor, Variant& value) {
  TdxTreeListColumn* reference = ReferenceChainEnd(node);
  if (!reference) return TdxTreeListColumn::AssignEditValue(node, editor, value);
  // Must stay in force for the whole store, or the text would be written to the reference column's
  // own cell.
  auto scope = ActualIndexScope(reference, Index());
  reference->AssignEditValue(node, editor, value);
}

void TdxTreeListWrapperColumn::PrepareViewData(TdxEditViewData& viewData, const TdxTreeListCellViewData& cell) {
  TdxTreeListColumn* reference = ReferenceChainEnd(cell.Cell_Node);
  if (!reference) return TdxTreeListColumn::PrepareViewData(viewData, cell);
  // Both scopes are needed: the index selects the wrapper's cell, and the node lets code without a
  // node argument find the right row. They are undone in reverse order, the node first.
  auto scope = ActualIndexScope(reference, Index());
  auto handOver = ActualNodeHandOver(reference, cell.Cell_Node);
  reference->PrepareViewData(viewData, cell);
}

// Without a reference the cursor stays as the caller set it.
void TdxTreeListWrapperColumn::GetHotTrackCursor(TdxTreeListNode* node, TCursor& cursor) {
  if (TdxTreeListColumn* reference = ReferenceChainEnd(node)) {
    auto scope = ActualIndexScope(reference, Index());
    reference->GetHotTrackCursor(node, cursor);
  }
}

bool TdxTreeListWrapperColumn::ShowEditButton(bool byDefault) {
  if (TdxTreeListColumn* reference = ReferenceChainEnd(ActualNode())) return reference->ShowEditButton(byDefault);
  return TdxTreeListColumn::ShowEditButton(byDefault);
}

// ---- the unit

namespace {

// One table for registering and unregistering, so the two cannot drift apart. A new column type
// has to be added here to be registered. The drop-down column is not listed, although several
// listed types build on it.
const TClass kColumnTypeClasses[] = {
    &TdxTreeListMemoColumn::StaticClassInfo(),     &TdxTreeListDateColumn::StaticClassInfo(),
    &TdxTreeListButtonColumn::StaticClassInfo(),   &TdxTreeListCheckColumn::StaticClassInfo(),
    &TdxTreeListImageColumn::StaticClassInfo(),    &TdxTreeListSpinColumn::StaticClassInfo(),
    &TdxTreeListPickColumn::StaticClassInfo(),     &TdxTreeListCalcColumn::StaticClassInfo(),
    &TdxTreeListHyperLinkColumn::StaticClassInfo(), &TdxTreeListTimeColumn::StaticClassInfo(),
    &TdxTreeListCurrencyColumn::StaticClassInfo(), &TdxTreeListGraphicColumn::StaticClassInfo(),
    &TdxTreeListBlobColumn::StaticClassInfo(),     &TdxTreeListMRUColumn::StaticClassInfo(),
    &TdxTreeListWrapperColumn::StaticClassInfo(),
};

WideString LoadColumnTypeText(UINT identifier) {
  TResStringRec rec(identifier);
  return LoadResString(&rec);
}

}  // namespace

// Repeated calls only raise the count, but each of them needs its own shutdown. After two
// startups, the first shutdown leaves everything in place and the second one releases it.
bool ColumnTypesUnitStartup() {
  if (gColumnTypesStartCount++ > 0) return true;
  gCheckedText = LoadColumnTypeText(IDS_dxTreeListCheckTrue);
  gUncheckedText = LoadColumnTypeText(IDS_dxTreeListCheckFalse);
  for (TClass info : kColumnTypeClasses) RegisterClass(info);
  return true;
}

void ColumnTypesUnitShutdown() {
  // A shutdown without a startup is ignored, so the count never drops below 0 and a later startup
  // still does its work.
  if (gColumnTypesStartCount == 0 || --gColumnTypesStartCount > 0) return;
  for (TClass info : kColumnTypeClasses) UnRegisterClass(info);
  // Clearing the texts brings the fixed fallback words back into use until the next startup.
  gCheckedText.clear();
  gUncheckedText.clear();
}

}  // namespace tvk
