/*
 * Holds the settings of a tree list column and links a node's cell to the painter and the inplace
 * editor. A setter typically stores its value and calls Changed, which tells the owning control;
 * some values also carry an assigned flag, and while it is clear the column follows a default.
 * Cell data goes out through PrepareViewData for drawing and through InitEditValue for editing,
 * and comes back through AssignEditValue. A column's index is its position in the control's
 * FColumns, so the nodes' column data has to keep the same order. Program handlers may free the
 * column, so methods that go on after raising one watch its life first. The mask column adds an
 * edit mask to all this.
 */
#include "TreeListColumn.h"

#include <algorithm>
#include <climits>

#include "ClassRegistry.h"
#include "Streams.h"
#include "TreeListControl.h"
#include "TreeListEditors.h"

namespace tvk {

TdxTreeListColumn::TdxTreeListColumn(TComponent* owner) : TComponent(owner) {}

TdxTreeListColumn::~TdxTreeListColumn() {
  if (FTreeList && !FTreeList->IsDestroying()) {
    int index = GetIndex();
    // The nodes drop this column's data while GetIndex can still find it in FColumns; after
    // SetTreeList(nullptr) the index would be -1. A control that is itself being destroyed skips
    // the walk.
    if (index >= 0) FTreeList->ForEachNode([&](TdxTreeListNode* node) { FTreeList->DeleteNodeColumnData(node, index); });
  }
  SetTreeList(nullptr);
}

void TdxTreeListColumn::AfterConstruction() {
  TComponent::AfterConstruction();
  // Made here and not in the constructor, where a virtual call would stay in the base class and
  // miss the editor class a derived column chooses.
  if (!FViewData) FViewData = GetEditorClass()->CreateViewDataObject();
}

TdxEditViewData* TdxTreeListColumn::GetViewData() {
  if (!FViewData) FViewData = GetEditorClass()->CreateViewDataObject();
  return FViewData.get();
}

// Fills the drawing data for a single cell. GetViewData hands out the same object again and again,
// so fields with a constant value are set too: nothing may linger from the cell drawn before.
void TdxTreeListColumn::PrepareViewData(TdxEditViewData& viewData, const TdxTreeListCellViewData& cell) {
  viewData.Enabled = true;
  viewData.Focused = false;
  viewData.Selected = cell.Cell_HotTrackNode;
  viewData.BorderColor = TColor(0x1FFFFFFF);  // no colour
  viewData.BorderStyle = xbsNone;
  TdxLookAndFeel look = FTreeList ? FTreeList->LookAndFeel() : lfStandard;
  viewData.ButtonStyle = look == lfFlat        ? btsFlat
                         : look == lfUltraFlat ? btsHotFlat
                                                               : bts3D;
  viewData.Edges = kAllEdges;
  viewData.Shadow = false;
  viewData.ButtonTransparence = false;
  // The search highlight's second pass draws only the text over the first.
  viewData.Transparent = cell.Cell_InvertText;
  viewData.NoTransparentText = cell.Cell_InvertText;
  viewData.OffsetSize = RECT{1, 0, 0, 0};
  viewData.ViewBounds = cell.Cell_Rect;
  // Multi-line text is either centred or starts at the top: tlBottom has no multi-line form here
  // and draws like tlTop. Only a single-line cell honours all three layouts.
  if (cell.Cell_MultiLine)
    viewData.DrawAlignment = FVertAlignment == TTextLayout::tlCenter ? daMultiLineVCenter : daMultiLine;
  else
    viewData.DrawAlignment = FVertAlignment == TTextLayout::tlCenter   ? daVCenter
                             : FVertAlignment == TTextLayout::tlBottom ? daBottom
                                                                       : daSingleLine;
  viewData.Font = cell.Cell_Font;
  viewData.Brush = cell.Cell_Brush;
  viewData.BkColor = ColorToRGB(cell.Cell_BkColor);
  viewData.TextColor = ColorToRGB(cell.Cell_TextColor);
  viewData.Alignment = cell.Cell_Alignment;
  viewData.IsEditClass = false;
  viewData.Data = Variant(cell.Cell_Text);
  viewData.DataLength = cell.Cell_TextLength;
  viewData.CalcHeight = false;
  // Case, password character and ellipsis exist only in the text editor's view data, so the type
  // is tested before the cast.
  if (viewData.Is<TdxTextEditViewData>()) {
    auto& text = static_cast<TdxTextEditViewData&>(viewData);
    text.CharCase = FCharCase;
    text.PasswordChar = FPasswordChar;
    text.EndEllipsis = cell.Cell_DrawEndEllipsis;
    text.PathEllipsis = cell.Cell_DrawPathEllipsis;
  }
}

// With layoutOnly true the control gets a null column, otherwise this one. A column without a
// control changes silently.
void TdxTreeListColumn::Changed(bool layoutOnly) {
  if (FTreeList) FTreeList->ColumnChanged(layoutOnly ? nullptr : this);
}

void TdxTreeListColumn::ChangeName(const WideString& name) {
  TComponent::ChangeName(name);
  // Raised after the base has stored the name, so the handler sees the new one.
  if (OnChangeName) CallHandler(OnChangeName, this);
}

// Leaves the old control before joining the new one, so the column is not in two lists at once.
// FTreeList is not written here: RemoveColumn and AddColumn keep the link.
void TdxTreeListColumn::SetTreeList(TCustomdxTreeListControl* value) {
  if (value == FTreeList) return;
  if (FTreeList) FTreeList->RemoveColumn(this);
  if (value) value->AddColumn(this);
}

TComponent* TdxTreeListColumn::GetParentComponent() const { return FTreeList; }

void TdxTreeListColumn::SetParentComponent(TComponent* value) {
  // A parent of another class counts as null, which outside loading takes the column out of its
  // list.
  auto* tree = value && value->Is<TCustomdxTreeListControl>() ? static_cast<TCustomdxTreeListControl*>(value) : nullptr;
  if (Loading())
    FLoadingParent = tree;  // joined once the column's own state is read
  else
    SetTreeList(tree);
}

void TdxTreeListColumn::Loaded() {
  TComponent::Loaded();
  if (FLoadingParent) {
    TCustomdxTreeListControl* tree = FLoadingParent;
    // Cleared before joining, so a second Loaded finds nothing left to do.
    FLoadingParent = nullptr;
    SetTreeList(tree);
  }
}

// A linear search of FColumns on each call; -1 without a control or when the column is not in the
// list.
int TdxTreeListColumn::GetIndex() const {
  if (!FTreeList) return -1;
  const auto& columns = FTreeList->FColumns;
  auto it = std::find(columns.begin(), columns.end(), this);
  return it == columns.end() ? -1 : int(it - columns.begin());
}

// ---- cells and editors

bool TdxTreeListColumn::IsUnicodeSupport() const {
  if (FTreeList) return FTreeList->FEnableUnicodeSupport;
  // A column not yet in a list asks its owner instead. AfterConstruction already picks an editor
  // class at that stage, and this lets it match the tree the column is made for.
  TComponent* owner = Owner();
  return owner && owner->Is<TCustomdxTreeList>() && static_cast<TCustomdxTreeList*>(owner)->FEnableUnicodeSupport;
}

TdxInplaceEditClassType TdxTreeListColumn::GetEditorClass() const {
  if (IsUnicodeSupport()) return EditorClassOf<TdxInplaceTreeListTextEditW>();
  return EditorClassOf<TdxInplaceTreeListTextEdit>();
}

WideString TdxTreeListColumn::GetNodeText(const TdxTreeListNode* node) const {
  return node ? node->GetString(CellIndex()) : WideString();
}

// Moves the editor's text into the node and returns the node's value in value. For an editor of
// neither text kind nothing is stored and the node's present value is returned. The node must not
// be null.
void TdxTreeListColumn::AssignEditValue(TdxTreeListNode* node, TdxInplaceEdit* editor, Variant& value) {
  if (editor && editor->Is<TCustomXPDXEdit>())
    StoreCellText(node, static_cast<TCustomXPDXEdit*>(editor)->GetUnicodeText(), value);
  else if (editor && editor->Is<TdxInplaceTextEdit>())
    StoreCellText(node, editor->GetTextValue(), value);  // typed text lives in the editor's window
  else
    value = node->GetValue(CellIndex());
}

bool TdxTreeListColumn::StoreCellText(TdxTreeListNode* node, const WideString& text, Variant& value) {
  // Read before SetString, since storing the text may run handlers that free this column; the
  // lambda then needs no member of it.
  const int index = CellIndex();
  const std::weak_ptr<const bool> alive = AliveWatch();
  // If the node could not be followed or the column is gone, value is left as it was and neither
  // is touched again.
  if (!node->Owner()->FollowNode(node, [&] { node->SetString(index, text); }) || alive.expired()) return false;
  value = node->GetValue(index);
  return true;
}

// The value is read back from the editor, not taken from the node's text, so it holds the text as
// the editor keeps it and a later comparison starts from the same form.
void TdxTreeListColumn::InitEditValue(TdxTreeListNode* node, TdxInplaceEdit* editor, Variant& value) {
  WideString text = GetNodeText(node);
  if (editor->Is<TCustomXPDXEdit>()) {
    auto* edit = static_cast<TCustomXPDXEdit*>(editor);
    edit->SetUnicodeText(text);
    value = Variant(edit->GetUnicodeText());
  } else {
    editor->SetText(text);
    value = Variant(editor->Text());
  }
}

void TdxTreeListColumn::InitEditor(TdxInplaceEdit* editor) {
  editor->SetReadOnly(ReadOnly());
  // Wrapped in WhileAlive because the editor keeps these handlers and may outlive the column they
  // capture.
  editor->OnChange = WhileAlive([this](TObject* sender) { EditChange(sender); });
  editor->OnCustomDraw = OnCustomDrawInplaceEditor;
  editor->OnValidate = WhileAlive([this](TObject* sender, WideString& errorText, bool& accept) {
    EditValidate(sender, errorText, accept);
  });
  if (editor->Is<TdxInplaceTreeListTextEdit>()) {
    auto* edit = static_cast<TdxInplaceTreeListTextEdit*>(editor);
    edit->SetCharCase(FCharCase);
    edit->SetMaxLength(MaxLength());
    edit->SetOEMConvert(FOEMConvert);
    edit->SetPasswordChar(FPasswordChar);
    // The undo buffer belongs to the edit window, so there is nothing to clear before the handle
    // exists. Clearing it keeps an undo from going back beyond the cell's starting text.
    if (edit->HandleAllocated()) edit->ClearUndo();
  } else if (editor->Is<TdxInplaceTreeListTextEditW>()) {
    auto* edit = static_cast<TdxInplaceTreeListTextEditW*>(editor);
    edit->SetCharCase(FCharCase);
    edit->SetMaxLength(MaxLength());
    edit->SetOEMConvert(FOEMConvert);
    if (edit->HandleAllocated()) edit->ClearUndo();
  }
}

void TdxTreeListColumn::EditChange(TObject* sender) {
  // Changes made while the control is setting up the editor are not the user's and reach no
  // handler.
  if (!FTreeList || FTreeList->InitEdit()) return;
  const std::weak_ptr<const bool> alive = FAlive.Watch();
  FTreeList->DoEditChange(sender);
  // The control's handler ran first and may have freed this column, so OnChange is read only after
  // the watch is checked.
  if (!alive.expired() && OnChange) CallHandler(OnChange, this);
}

void TdxTreeListColumn::EditValidate(TObject* sender, WideString& errorText, bool& accept) {
  if (!FTreeList) return;
  const std::weak_ptr<const bool> alive = FAlive.Watch();
  FTreeList->DoEditValidate(sender, errorText, accept);
  // The column's handler gets the errorText and accept the control's handler left, so it can
  // overrule them.
  if (!alive.expired() && OnValidate) CallHandler(OnValidate, this, errorText, accept);
}

void TdxTreeListColumn::DoCustomDrawCell(TCanvas& canvas, const RECT& rect, TdxTreeListNode* node, bool selected,
                                         bool focused, bool newItemRow, WideString& text, TColor& color,
                                         TFont& font, TAlignment& alignment, bool& done) {
  // Null without a control; both handlers below are raised with the same walks.
  TdxPaintWalks* walks = FTreeList ? &FTreeList->PaintWalks() : nullptr;
  if (OnCustomDrawCell) {
    // The handler works on a copy, and text is written only when the copy differs.
    WideString copy = text;
    RaiseInWalks(walks, [&] {
      CallHandler(OnCustomDrawCell, this, canvas, rect, node, this, selected, focused, newItemRow, copy, color, font,
                  alignment, done);
    });
    if (copy != text) text = copy;
  }
  // Runs second, even when the first handler has set done. It sees the text, colour and font left
  // by the first, and its own changes are final.
  if (OnCustomDrawCellWide)
    RaiseInWalks(walks, [&] {
      CallHandler(OnCustomDrawCellWide, this, canvas, rect, node, this, selected, focused, newItemRow, text, color,
                  font, alignment, done);
    });
}

bool TdxTreeListColumn::IsHeaderDropDownEnabled() const {
  return !FDisableFilter && (ComponentState() & csDesigning) == 0;
}

// Measures the node's text in the font the canvas has now, so the caller must select the cell's
// font first. A null node measures as empty text.
int TdxTreeListColumn::GetBestFit(TCanvas& canvas, TdxTreeListNode* node) {
  return canvas.TextWidth(GetNodeText(node));
}

// ---- settings

TAlignment TdxTreeListColumn::Alignment() const { return IsAssigned(cvAlignment) ? FAlignment : DefaultAlignment(); }

void TdxTreeListColumn::SetAlignment(TAlignment value) {
  // An equal value is skipped only if already assigned. Setting the value that is also the default
  // still marks it assigned, and the column then keeps it when the default changes.
  if (IsAssigned(cvAlignment) && FAlignment == value) return;
  FAlignment = value;
  MarkAssigned(cvAlignment);
  Changed(false);
}

WideString TdxTreeListColumn::Caption() const { return IsAssigned(cvCaption) ? FCaption : DefaultCaption(); }

void TdxTreeListColumn::SetCaption(const WideString& value) {
  if (IsAssigned(cvCaption) && FCaption == value) return;
  FCaption = value;
  MarkAssigned(cvCaption);
  Changed(false);  // the control refreshes the default width too
}

void TdxTreeListColumn::SetCharCase(TEditCharCase value) {
  FCharCase = value;
  Changed(true);
}

// Without an assigned colour the column follows the control's own, or clWindow when it has no
// control.
TColor TdxTreeListColumn::Color() const {
  if (IsAssigned(cvColor)) return FColor;
  return FTreeList ? FTreeList->TControl::Color() : clWindow;
}

void TdxTreeListColumn::SetColor(TColor value) {
  if (IsAssigned(cvColor) && FColor == value) return;
  FColor = value;
  MarkAssigned(cvColor);
  Changed(false);
}

bool TdxTreeListColumn::ColorStored() const {
  // An assigned colour equal to the control's is not stored, so a column read back from the stream
  // follows the control's colour again.
  return IsAssigned(cvColor) && FColor != (FTreeList ? FTreeList->TControl::Color() : clWindow);
}

void TdxTreeListColumn::SetDisableCaption(bool value) {
  FDisableCaption = value;
  Changed(true);
}

void TdxTreeListColumn::SetDisableCustomizing(bool value) {
  FDisableCustomizing = value;
  Changed(true);
}

void TdxTreeListColumn::SetDisableFilter(bool value) {
  FDisableFilter = value;
  Changed(true);
}

// Without a control the column's own font is its default, and null if none has been made.
// CopyDefaultFont treats both cases as nothing to copy.
TFont* TdxTreeListColumn::DefaultFont() { return FTreeList ? &FTreeList->TControl::Font() : FFont.get(); }

void TdxTreeListColumn::CopyDefaultFont() {
  TFont* source = DefaultFont();
  if (!FFont || !source || source == FFont.get()) return;
  // With OnChange active, the copy would reach FontChanged and mark the font assigned, and the
  // column would stop following the control's font.
  TValueScope<TNotifyEvent> quiet(FFont->OnChange, nullptr);
  FFont->Assign(*source);
}

// Made on first use. While the font is unassigned, each call copies the default again, so the
// caller sees the control's current font. A change made through the returned reference goes to
// FontChanged and makes the font the column's own.
TFont& TdxTreeListColumn::Font() {
  if (!FFont) {
    FFont = std::make_unique<TFont>();
    CopyDefaultFont();
    FFont->OnChange = [this](TObject*) { FontChanged(); };
  } else if (!IsAssigned(cvFont)) {
    CopyDefaultFont();
  }
  return *FFont;
}

void TdxTreeListColumn::SetFont(const TFont& value) {
  TFont& font = Font();
  {
    // Silenced so that FontChanged does not send a notice of its own before the one below.
    TValueScope<TNotifyEvent> quiet(font.OnChange, nullptr);
    font.Assign(value);
  }
  MarkAssigned(cvFont);
  Changed(true);
}

void TdxTreeListColumn::FontChanged() {
  MarkAssigned(cvFont);
  Changed(true);
}

void TdxTreeListColumn::RefreshDefaultFont() {
  // A font not made yet needs no refresh: Font() copies the default when it makes it.
  if (!IsAssigned(cvFont) && FFont) CopyDefaultFont();
}

void TdxTreeListColumn::SetHeaderAlignment(TAlignment value) {
  FHeaderAlignment = value;
  Changed(true);
}

// Makes an empty bitmap on first request, so merely asking leaves the column with a glyph object.
// SetHeaderGlyph(nullptr) drops it again.
TBitmap* TdxTreeListColumn::HeaderGlyph() {
  if (!FHeaderGlyph) FHeaderGlyph = std::make_unique<TBitmap>();
  return FHeaderGlyph.get();
}

void TdxTreeListColumn::SetHeaderGlyph(const TBitmap* value) {
  if (!value)
    FHeaderGlyph.reset();
  else
    HeaderGlyph()->Assign(*value);
  Changed(true);
}

int TdxTreeListColumn::MaxLength() const { return IsAssigned(cvMaxLength) ? FMaxLength : DefaultMaxLength(); }

void TdxTreeListColumn::SetMaxLength(int value) {
  value = ClampSize(value, 0, INT_MAX);  // 0: no limit
  if (value == FMaxLength) return;
  FMaxLength = value;
  MarkAssigned(cvMaxLength);
  Changed(false);
}

bool TdxTreeListColumn::MaxLengthStored() const { return IsAssigned(cvMaxLength) && FMaxLength != DefaultMaxLength(); }

void TdxTreeListColumn::SetMinWidth(int value) {
  FMinWidth = ClampSize(value);
  // Passing the present width through SetWidth lifts it to the new minimum: a width of 50 under a
  // minimum of 80 becomes 80. If the width was unassigned and the result differs from the default,
  // it becomes an assigned width.
  SetWidth(FWidth);
}

void TdxTreeListColumn::SetOEMConvert(bool value) {
  FOEMConvert = value;
  Changed(false);
}

void TdxTreeListColumn::SetPasswordChar(wchar_t value) {
  FPasswordChar = value;
  Changed(false);
}

bool TdxTreeListColumn::ReadOnly() const {
  // An assigned value wins over the host: a column set to false stays editable in a read-only
  // host. Otherwise either the column's default or the host can make it read-only.
  if (IsAssigned(cvReadOnly)) return FReadOnly;
  if (DefaultReadOnly()) return true;
  return FTreeList && FTreeList->IsHostReadOnly();
}

void TdxTreeListColumn::SetReadOnly(bool value) {
  if (IsAssigned(cvReadOnly) && FReadOnly == value) return;
  FReadOnly = value;
  MarkAssigned(cvReadOnly);
  Changed(false);
}

bool TdxTreeListColumn::ReadOnlyStored() const { return IsAssigned(cvReadOnly) && FReadOnly != DefaultReadOnly(); }

void TdxTreeListColumn::SetSizing(bool value) {
  FSizing = value;
  Changed(false);
}

// Outside loading, the control's list of sorted columns has to follow FSorted, so the change runs
// inside the control's own brackets.
void TdxTreeListColumn::SetSorted(TdxTreeListColumnSort value) {
  if (value == FSorted) return;
  // Without a control, or while it loads, only the value is recorded and no sorting starts.
  if (!FTreeList || FTreeList->Loading()) {
    FSorted = value;
    Changed(false);
    return;
  }
  TCustomdxTreeListControl* tree = FTreeList;
  if (value != csNone) {
    WithinListUpdate([&] {
      // The control is called on both sides of the change: BeforeColumnSorted still finds the old
      // FSorted, AfterColumnSorted the new one.
      tree->BeforeColumnSorted(this);
      FSorted = value;
      tree->AfterColumnSorted(this);
    });
    return;
  }
  WithinBracket([tree] { tree->BeginSorting(); }, [tree] { tree->EndSorting(); }, [&] {
    // Already csNone when the column leaves the sorted list, and EndSorting runs only after both
    // steps.
    FSorted = value;
    tree->RemoveSortedColumn(this);
    Changed(false);
  });
}

void TdxTreeListColumn::SetVertAlignment(TTextLayout value) {
  FVertAlignment = value;
  Changed(false);
}

void TdxTreeListColumn::SetVisible(bool value) {
  FVisible = value;
  Changed(false);
}

void TdxTreeListColumn::SetWidth(int value) {
  value = ClampSize(value, FMinWidth);
  // An unassigned width equal to the default stays unassigned, so it goes on following the
  // default. Any other width is marked assigned.
  if (!IsAssigned(cvWidth) && value == DefaultWidth()) return;
  FWidth = value;
  MarkAssigned(cvWidth);
  Changed(false);
}

void TdxTreeListColumn::RefreshDefaultWidth() {
  if (!IsAssigned(cvWidth)) FWidth = std::max(DefaultWidth(), FMinWidth);
}

void TdxTreeListColumn::RestoreDefaultWidth() {
  // The flag goes first, because RefreshDefaultWidth leaves an assigned width alone.
  FAssignedValues &= ~(1u << cvWidth);
  RefreshDefaultWidth();
  Changed(false);
}

void TdxTreeListColumn::SetBandIndex(int value) {
  // -1 means no band. With three bands a value of 5 becomes 2, and with none the result is -1.
  // Without a control there is no upper limit yet.
  int high = FTreeList ? FTreeList->Bands().Count() - 1 : value;
  value = std::clamp(value, -1, std::max(high, -1));
  if (value == FBandIndex) return;
  FBandIndex = value;
  Changed(false);
}

int TdxTreeListColumn::RowIndex() const {
  // FStoredRowIndex itself is not changed. A stored row 4 under two header rows reads as 1, and
  // reads as 4 again once there are five rows.
  if (!FTreeList) return FRowIndex;
  // A stored row from a damaged layout is no row above the first.
  return std::clamp(FStoredRowIndex, 0, std::max(FTreeList->HeaderPanelRowCountValue() - 1, 0));
}

void TdxTreeListColumn::SetRowIndex(int value) {
  value = std::max(value, 0);
  if (FTreeList) value = std::min(value, FTreeList->HeaderPanelRowCountValue() - 1);
  if (value == RowIndex()) return;
  FRowIndex = value;
  FStoredRowIndex = value;
  Changed(false);
}

int TdxTreeListColumn::ColIndex() const {
  if (!FTreeList) return -1;
  int row = RowIndex(), count = 0;
  // Counts the visible columns of the same band and row up to and including this one. With A, B
  // and C in one row, C gives 2; with B hidden, C gives 1. A hidden column is not counted itself,
  // so B then gives 0, the position of the visible column before it, or -1 if there is none.
  for (TdxTreeListColumn* column : FTreeList->FColumns) {
    if (column->FVisible && column->FBandIndex == FBandIndex && column->RowIndex() == row) ++count;
    if (column == this) break;
  }
  return count - 1;
}

// Column positions follow the order of FColumns, so the wanted position is turned into the
// absolute index of the column now standing there, and SetIndex does the move.
void TdxTreeListColumn::SetColIndex(int value) {
  if (!FTreeList || value == ColIndex() || FBandIndex == -1) return;
  int band = FTreeList->Bands().GetVisibleIndex(FBandIndex);
  if (band < 0) return;  // a hidden band has no positions
  int row = RowIndex();
  int count = FTreeList->GetHeaderColCount(band, row);
  if (count <= 0) return;
  value = std::clamp(value, 0, count - 1);
  TdxTreeListColumn* target = FTreeList->ColumnAt(FTreeList->GetHeaderAbsoluteIndex(band, row, value));
  if (!target) return;
  int index = target->GetIndex();
  // For the last position the column goes behind the target, not in its place. SetIndex clamps the
  // result if that runs past the end of the list.
  if (count == value + 1) ++index;
  SetIndex(index);
}

void TdxTreeListColumn::SetHeaderMaxLineCount(int value) {
  FHeaderMaxLineCount = ClampSize(value);
  Changed(true);
}

void TdxTreeListColumn::SetIndex(int value) {
  int old = GetIndex();
  if (!FTreeList || old < 0) return;
  auto& columns = FTreeList->FColumns;
  value = std::clamp(value, 0, int(columns.size()) - 1);
  if (value == old) return;
  // The nodes' data moves before the list does, with the same two indexes. Doing only one of the
  // two would show cells under the wrong column.
  FTreeList->MoveColumnData(old, value);
  columns.erase(columns.begin() + old);
  // The value is the final position, counted after the removal: moving A from 0 to 2 in A, B, C, D
  // gives B, C, A, D.
  columns.insert(columns.begin() + value, this);
  Changed(true);
}

// ---- defaults, copying and streaming

void TdxTreeListColumn::RestoreDefaults() {
  // Cleared before the two refreshes below, which skip assigned values. This method sends no
  // notice itself; the caller has to see to that.
  FAssignedValues = 0;
  RefreshDefaultFont();
  RefreshDefaultWidth();
  FDisableEditor = false;
  FDisableCaption = false;
  FDisableCustomizing = false;
  FHeaderAlignment = TAlignment::taLeftJustify;
  FMinWidth = kDefaultColumnMinWidth;
  FSizing = true;
  FSorted = csNone;
  FTabStop = true;
  FVertAlignment = TTextLayout::tlTop;
}

void TdxTreeListColumn::Assign(const TPersistent& source) {
  if (!source.Is<TdxTreeListColumn>()) return TComponent::Assign(source);
  // A copy from itself would first restore the defaults it then copies.
  if (&source == this) return;
  // The const is cast away because Font() may make or refresh the source's font object.
  auto& column = const_cast<TdxTreeListColumn&>(static_cast<const TdxTreeListColumn&>(source));
  WithinListUpdate([&] {
    RestoreDefaults();
    // Only assigned values are copied. The others stay unassigned here and follow this column's
    // own defaults, not the source's.
    if (column.IsAssigned(cvAlignment)) SetAlignment(column.Alignment());
    if (column.IsAssigned(cvCaption)) SetCaption(column.Caption());
    if (column.IsAssigned(cvReadOnly)) SetReadOnly(column.ReadOnly());
    if (column.IsAssigned(cvWidth)) SetWidth(column.Width());
    if (column.IsAssigned(cvColor)) SetColor(column.Color());
    if (column.IsAssigned(cvFont)) SetFont(column.Font());
    SetDisableCaption(column.FDisableCaption);
    SetDisableCustomizing(column.FDisableCustomizing);
    SetDisableEditor(column.FDisableEditor);
    SetDisableFilter(column.FDisableFilter);
    SetHeaderAlignment(column.FHeaderAlignment);
    if (column.FHeaderGlyph) SetHeaderGlyph(column.FHeaderGlyph.get());
    SetMinWidth(column.FMinWidth);
    // The width again: set before the minimum, it was held to this column's old minimum.
    if (column.IsAssigned(cvWidth)) SetWidth(column.Width());
    SetSizing(column.FSizing);
    SetSorted(column.FSorted);
    SetVertAlignment(column.FVertAlignment);
    SetVisible(column.FVisible);
    SetTabStop(column.FTabStop);
    SetBandIndex(column.FBandIndex);
    SetRowIndex(column.RowIndex());
    // Band and row must be set by now, since SetColIndex looks for the position within them and
    // does nothing for a column without a band.
    SetColIndex(column.ColIndex());
    SetHeaderMaxLineCount(column.FHeaderMaxLineCount);
  }, &source);
}

void TdxTreeListColumn::DefineProperties(TFiler& filer) {
  TComponent::DefineProperties(filer);
  int sortedPosition = -1;
  // The position is stored only when several columns sort together, as a single one has no order
  // to keep. With A sorted first and B second, B writes 1. It is worked out here so that the
  // writer and the stored test use the same number.
  if (FTreeList && FTreeList->IsMultiSort() && FTreeList->SortedColumnCount() > 1 && FSorted != csNone) {
    const auto& sorted = FTreeList->FSortedColumns;
    auto it = std::find(sorted.begin(), sorted.end(), this);
    if (it != sorted.end()) sortedPosition = int(it - sorted.begin());
  }
  filer.DefineProperty(
      L"SortedOrder", [this](TReader& reader) { FSortedOrder = reader.ReadInteger(); },
      [sortedPosition](TWriter& writer) { writer.WriteInteger(sortedPosition); }, sortedPosition >= 0);
  filer.DefineProperty(
      L"StoredRowIndex", [this](TReader& reader) { SetStoredRowIndexRead(reader.ReadInteger()); },
      [this](TWriter& writer) { writer.WriteInteger(FStoredRowIndex); }, FStoredRowIndex != 0);
}

// ---- the mask column

TdxInplaceEditClassType TdxTreeListMaskColumn::GetEditorClass() const {
  return EditorClassOf<TdxInplaceTreeListMaskEdit>();
}

void TdxTreeListMaskColumn::InitEditor(TdxInplaceEdit* editor) {
  // The base sets up the handlers and common settings first; the mask is then added if the editor
  // is a mask editor.
  TdxTreeListColumn::InitEditor(editor);
  if (editor->Is<TdxInplaceMaskEdit>()) {
    auto* edit = static_cast<TdxInplaceMaskEdit*>(editor);
    edit->SetEditMask(FEditMask);
    edit->SetIgnoreMaskBlank(FIgnoreMaskBlank);
  }
}

void TdxTreeListMaskColumn::Assign(const TPersistent& source) {
  if (!source.Is<TdxTreeListMaskColumn>()) return TdxTreeListColumn::Assign(source);
  WithinListUpdate([&] {
    TdxTreeListColumn::Assign(source);
    // Set after the base copy, so a RestoreDefaults run by that copy cannot wipe the new mask.
    FEditMask = static_cast<const TdxTreeListMaskColumn&>(source).FEditMask;
  }, &source);
}

void TdxTreeListMaskColumn::RestoreDefaults() {
  TdxTreeListColumn::RestoreDefaults();
  FEditMask.clear();
}

bool RegisterColumnClasses() {
  RegisterClass(&TdxTreeListColumn::StaticClassInfo());
  RegisterClass(&TdxTreeListMaskColumn::StaticClassInfo());
  return true;
}

// Undoes RegisterColumnClasses in reverse order, the derived class before its base.
void UnregisterColumnClasses() {
  UnRegisterClass(&TdxTreeListMaskColumn::StaticClassInfo());
  UnRegisterClass(&TdxTreeListColumn::StaticClassInfo());
}

}  // namespace tvk
