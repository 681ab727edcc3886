/*
 * Implements a banded tree list: it owns the columns and bands, and answers the base tree list's
 * questions about layout, drawing, editing, dragging and sorting from them. Column and band
 * changes arrive in ColumnChanged and BandsChanged, which tidy the header rows and ask for a new
 * layout; the layout then works from cached lists of visible bands, header rows and widths.
 * Program handlers may run in the middle of nearly any operation and may delete nodes, columns or
 * bands, so pointers kept across a handler or the start of an update are looked up again before
 * use. Absolute indexes count every band or column, visible indexes only the shown ones, and the
 * code converts between them. A saved layout is loaded once after streaming and written once
 * before destruction.
 */
#include "TreeListControl.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <initializer_list>
#include <tuple>

#include "Application.h"
#include "Forms.h"
#include "IniFiles.h"
#include "Locks.h"
#include "Registry.h"
#include "Variants.h"
#include "dxUtils.h"

namespace tvk {

namespace {

// The node after Node in a walk over every node (as GetNext goes), Level turned from Node's into
// that node's.
TdxTreeListNode* NextKeepingLevel(TdxTreeListNode* node, int& level) {
  // Goes down to the first child when there is one. Otherwise it climbs until a node on the way up
  // has a next sibling, taking one off the level for each step. From the last child at level 2
  // whose parent has a next sibling, one climb gives level 1 and that sibling.
  if (node->Count() > 0) {
    ++level;
    return node->GetItem(0);
  }
  for (; node; node = node->Parent(), --level)
    if (TdxTreeListNode* next = node->GetNextSibling()) return next;
  // The climb passed the top, so the walk is over and the level no longer stands for a node.
  return nullptr;
}

// The one-pixel frame of an inverted selection's cell: top and bottom always,
// the sides only at the row's edges; the rectangle shrinks inside it.
void DrawCellFrame(HDC dc, RECT& rect, HBRUSH brush, bool rightEdge, bool leftEdge) {
  // The top and bottom lines are drawn first over the full width, and the rectangle loses those
  // two rows before the sides are drawn, so no corner is filled twice. A 10 by 10 rectangle at 0,0
  // with both edges comes back as 1,1,9,9; without edges it comes back as 0,1,10,9, ready for the
  // cell's content.
  RECT line{rect.left, rect.top, rect.right, rect.top + 1};
  FillRect(dc, &line, brush);
  line = RECT{rect.left, rect.bottom - 1, rect.right, rect.bottom};
  FillRect(dc, &line, brush);
  ++rect.top;
  --rect.bottom;
  if (leftEdge) {
    line = RECT{rect.left, rect.top, rect.left + 1, rect.bottom};
    FillRect(dc, &line, brush);
    ++rect.left;
  }
  if (rightEdge) {
    line = RECT{rect.right - 1, rect.top, rect.right, rect.bottom};
    FillRect(dc, &line, brush);
    --rect.right;
  }
}

}  // namespace

namespace {

// Nodes of other classes, and no node at all, give null, which the callers treat as a node without
// texts. The const is cast away so that the reading and the writing methods can share this one
// check.
TdxTreeListTextNode* AsTextNode(const TdxTreeListNode* node) {
  return node && node->Is<TdxTreeListTextNode>() ? const_cast<TdxTreeListTextNode*>(
                                                        static_cast<const TdxTreeListTextNode*>(node))
                                                  : nullptr;
}

// Empty strings appended until the list has an entry Index.
void PadStrings(TStringList& strings, int index) {
  while (strings.Count() <= index) strings.Add(WideString());
}

}  // namespace

TCustomdxTreeListControl::TCustomdxTreeListControl(TComponent* owner) : TCustomdxTreeList(owner) {
  // The control starts with one band, and a new column's band index is 0, so columns have a band
  // to appear in without any setup.
  FBands = std::make_unique<TdxTreeListBands>(nullptr, CollectionItemClassOf<TdxTreeListBand>());
  FBands->Add();  // before the link: adding it needs no layout work
  FBands->FTreeList = this;
}

// The order matters: the layout is saved while the columns and bands it describes still exist, the
// cached lists go before the columns they index, and the bands go last because columns refer to
// them by index.
TCustomdxTreeListControl::~TCustomdxTreeListControl() {
  SaveLayoutBeforeDestruction();
  PrepareDestroy();
  delete FDesigner;  // its destructor clears FDesigner
  ClearListNodes();
  DestroyColumns();
  FBands.reset();
}

// ---- columns

TdxTreeListColumn* TCustomdxTreeListControl::Columns(int index) const { return ColumnAt(index); }

int TCustomdxTreeListControl::VisibleColumnCount() const {
  return int(std::count_if(FColumns.begin(), FColumns.end(), [](TdxTreeListColumn* c) { return c->Visible(); }));
}

TdxTreeListColumn* TCustomdxTreeListControl::CreateColumnEx(TComponentClass columnClass, TComponent* owner) {
  // The class reference decides the type made, so the result is checked before it is used as a
  // column. A component of another type is deleted here only when it has no owner; otherwise it
  // stays with the owner.
  TComponent* made = columnClass->Create(owner);
  auto* column = made->Is<TdxTreeListColumn>() ? static_cast<TdxTreeListColumn*>(made) : nullptr;
  if (!column) {
    if (!owner) delete made;
    throw EComponentError(L"Invalid column class " + WideString(columnClass->Info->Name));
  }
  // The next number while the name is taken; every owned component can take at most one.
  int limit = ColumnCount() + 1 + (owner ? owner->ComponentCount() : 0);
  // Numbering starts after the current count: a list named Tree with two columns tries
  // TreeColumn3, then TreeColumn4 and so on.
  for (int n = ColumnCount() + 1;; ++n) {
    try {
      column->SetName(Name() + L"Column" + std::to_wstring(n));
      break;
    } catch (const EComponentError&) {
      // A name can also be refused for a reason that no other number cures, and this bound ends
      // the loop then. With 2 columns and 5 owned components the limit is 8, so a refusal of
      // number 9 is passed on to the caller.
      if (n > limit) throw;
    }
  }
  column->SetTreeList(this);
  return column;
}

void TCustomdxTreeListControl::DestroyColumns() {
  while (!FColumns.empty()) {
    // The last column is read afresh on each turn, and RemoveColumn takes it out of the list and
    // clears its tree list link before it is deleted. Its destructor therefore runs as that of a
    // column belonging to no list.
    TdxTreeListColumn* column = FColumns.back();
    RemoveColumn(column);
    delete column;
  }
}

void TCustomdxTreeListControl::AssignColumns(TCustomdxTreeListControl* source) {
  if (!source || source == this) return;
  // The update's start stores an open editor through the program's handlers, which may free the
  // source: then nothing is copied and the columns stay.
  TControlFreeWatch sourceWatch(*source);
  WithinUpdate(*this, [&] {
    if (sourceWatch.Freed()) return;
    // The owner is taken from the first column before the columns are destroyed, so the copies get
    // the same owner as the columns they replace. A list without columns becomes the owner itself.
    TComponent* owner = FColumns.empty() ? static_cast<TComponent*>(this) : FColumns.front()->Owner();
    DestroyColumns();
    for (TdxTreeListColumn* from : source->FColumns) {
      // ColumnClass answers the source column's own type, so a mask column is copied as a mask
      // column and Assign finds the fields it copies.
      TdxTreeListColumn* column = CreateColumnEx(from->ColumnClass(), owner);
      column->Assign(*from);
      column->SetName(from->Name());  // a clash ends here, the columns made so far kept
    }
  });
}

TdxTreeListColumn* TCustomdxTreeListControl::ColumnByName(std::wstring_view name) const {
  for (TdxTreeListColumn* column : FColumns) {
    const WideString& own = column->Name();
    // The comparison is ordinal and ignores case, and it goes by the given lengths, so the view
    // needs no closing zero. The first match in column order is returned.
    if (CompareStringOrdinal(own.data(), int(own.size()), name.data(), int(name.size()), TRUE) == CSTR_EQUAL)
      return column;
  }
  return nullptr;
}

int TCustomdxTreeListControl::GetAbsoluteColumnIndex(int visibleIndex) const {
  if (visibleIndex < 0) return -1;
  // The index is counted down on visible columns only, since the test for Visible comes first.
  // With columns shown, hidden, shown, visible index 1 falls to 0 at the first, is untouched by
  // the second and matches the third, giving 2.
  for (int i = 0; i < ColumnCount(); ++i)
    if (FColumns[std::size_t(i)]->Visible() && visibleIndex-- == 0) return i;
  return -1;
}

int TCustomdxTreeListControl::GetVisibleColumnIndex(int absoluteIndex) const {
  if (absoluteIndex < 0 || absoluteIndex >= ColumnCount()) return -1;
  int count = 0;
  // Counts the visible columns up to and including this one. A hidden column therefore gets the
  // index of the nearest visible column before it, or -1 when there is none: with shown, hidden,
  // shown, absolute 1 gives 0 and absolute 2 gives 1.
  for (int i = 0; i <= absoluteIndex; ++i)
    if (FColumns[std::size_t(i)]->Visible()) ++count;
  return count - 1;
}

Variant TCustomdxTreeListControl::GetDisplayValue(TdxTreeListNode* node, int absoluteIndex) {
  // The node's text is the starting value, and the column may turn it into what is shown. Without
  // a column the text itself is the answer.
  Variant value(GetNodeString(node, absoluteIndex));
  TdxTreeListColumn* column = ColumnAt(absoluteIndex);
  return column ? column->GetDisplayValue(node, value) : value;
}

void TCustomdxTreeListControl::RefreshDefaultColumnsWidths() {
  for (TdxTreeListColumn* column : FColumns) column->RefreshDefaultWidth();
}

void TCustomdxTreeListControl::RestoreColumnsDefaults() {
  WithinUpdate(*this, [&] {
    for (TdxTreeListColumn* column : FColumns) column->RestoreDefaults();
  });
}

void TCustomdxTreeListControl::AddColumn(TdxTreeListColumn* column) {
  // The column is in the list and linked to it before ColumnChanged runs, because that call goes
  // through FColumns to settle the header rows. While the form is loading the call does nothing,
  // and Loaded does the work once for all columns.
  FColumns.push_back(column);
  column->FTreeList = this;
  ColumnChanged(nullptr);
}

void TCustomdxTreeListControl::RemoveColumn(TdxTreeListColumn* column) {
  PaintWalks().Freed();
  const TdxPaintWalks::TFreeing freeing(PaintWalks());
  column->FTreeList = nullptr;
  // Both lists must let go of the pointer: FColumns for layout and lookups, FSortedColumns because
  // SortedColumnIndex would otherwise ask a deleted column for its index. The later columns move
  // down by one absolute index, so the rows and layout are refreshed, except while the control
  // itself is being destroyed.
  std::erase(FColumns, column);
  std::erase(FSortedColumns, column);
  if (!IsDestroying()) ColumnChanged(nullptr);
}

// ---- bands and header rows

void TCustomdxTreeListControl::SetBandMaxRowCount(int value) {
  // The maximum is kept at 1 or more, because the std::clamp in SetBandRowCount needs an upper
  // bound no lower than its lower one. Setting the current count again applies the new maximum:
  // lowering it to 2 turns a count of 3 into 2, while raising it changes nothing.
  FBandMaxRowCount = ClampSize(value, 1);
  SetBandRowCount(FBandRowCount);
}

void TCustomdxTreeListControl::SetBandRowCount(int value) {
  value = std::clamp(value, 1, FBandMaxRowCount);
  if (value == FBandRowCount) return;
  FBandRowCount = value;
  BandsChanged();
}

void TCustomdxTreeListControl::SetHeaderPanelMaxRowCount(int value) {
  FHeaderPanelMaxRowCount = ClampSize(value, 1);
  SetHeaderPanelRowCount(FHeaderPanelRowCount);
}

void TCustomdxTreeListControl::SetHeaderPanelRowCount(int value) {
  value = std::clamp(value, 1, FHeaderPanelMaxRowCount);
  if (value == FHeaderPanelRowCount) return;
  // A count set from elsewhere replaces the automatic height, so that option is switched off.
  // HeaderPanelBestFit raises the flag around its own call, which keeps the option on.
  if (!FSetAutoHeaderPanelRowCount) ResetAutoHeaderPanelHeight();
  FHeaderPanelRowCount = value;
  if (value > 1) FDefaultLayout = false;
  // The columns' rows must fit the new count before the control reacts to the change, since a
  // smaller panel leaves some of them below its last row. More than one header row also ends the
  // default layout.
  RefreshRowIndexes();
  HeaderRowCountChanged();
}

void TCustomdxTreeListControl::SetHeaderMinRowCount(int value) {
  value = ClampSize(value, 1);
  if (value == FHeaderMinRowCount) return;
  FHeaderMinRowCount = value;
  HeaderRowCountChanged();
}

void TCustomdxTreeListControl::ResetAutoHeaderPanelHeight() {
  SetOptionsEx(OptionsEx() & ~OptionBit(aoAutoHeaderPanelHeight));
}

void TCustomdxTreeListControl::SetDefaultLayout(bool value) {
  // Turning the flag off, or on when it is already on, rearranges nothing. Only the change from
  // off to on reduces the control to one header row and one visible band holding the columns.
  if (!value || FDefaultLayout) {
    FDefaultLayout = value;
    return;
  }
  WithinUpdate(*this, [&] {
    FShowBands = false;
    SetHeaderPanelRowCount(1);
    while (FBands->Count() > 1) FBands->Delete(FBands->Count() - 1);
    if (FBands->Count() == 0) FBands->Add();
    FBands->GetItem(0)->SetVisible(true);
    // Columns of the deleted bands would be left with an index that no longer fits, so each is put
    // in the one band that remains. The bands were deleted from the end, which keeps band 0 in
    // place throughout.
    for (TdxTreeListColumn* column : FColumns) column->SetBandIndex(0);
    FDefaultLayout = true;
  });
}

// Gives absolute column indexes, in column order, by scanning the columns on each call. It is the
// source for the header getters while their cached lists are not filled, and an invalid band or
// row simply gives an empty list.
std::vector<int> TCustomdxTreeListControl::CountRowColumns(int absoluteBand, int row) const {
  std::vector<int> result;
  if (absoluteBand < 0 || row < 0) return result;
  for (int i = 0; i < ColumnCount(); ++i) {
    TdxTreeListColumn* column = FColumns[std::size_t(i)];
    if (column->Visible() && column->BandIndex() == absoluteBand && column->RowIndex() == row) result.push_back(i);
  }
  return result;
}

void TCustomdxTreeListControl::RefreshRowIndexes() {
  // The cached lists are sorted by the old rows, so they go first. Until they are made again the
  // header getters read the columns directly.
  ClearListNodes();
  int panelRows = FHeaderPanelRowCount;
  const int bandCount = FBands->Count();
  for (TdxTreeListColumn* column : FColumns) column->FRowIndex = std::clamp(column->FRowIndex, 0, panelRows - 1);
  // The visible columns of every band in band and row order, so that a change costs one sort of
  // the columns however many bands there are. Rows of a band that none of them holds are closed
  // up, a hidden band's too, so that shown again it has no empty row: each column moves up by
  // the empty rows above it.
  std::vector<TdxTreeListColumn*> shown;
  for (TdxTreeListColumn* column : FColumns)
    if (column->Visible() && column->FBandIndex >= 0 && column->FBandIndex < bandCount) shown.push_back(column);
  std::stable_sort(shown.begin(), shown.end(), [](const TdxTreeListColumn* a, const TdxTreeListColumn* b) {
    return std::pair(a->FBandIndex, a->FRowIndex) < std::pair(b->FBandIndex, b->FRowIndex);
  });
  std::vector<int> counts(std::size_t(bandCount), 0);  // the rows each band's columns occupy
  int band = -1, row = -1, rank = -1;
  for (TdxTreeListColumn* column : shown) {
    // A new band starts its own count of rows. The starting -1 matches no column here, because the
    // rows were clamped to 0 or more and bands below 0 were left out.
    if (column->FBandIndex != band) band = column->FBandIndex, row = -1, rank = -1;
    // Here row is the number before closing up and rank its place among the occupied rows. Columns
    // at rows 0, 2, 2 and 5 get ranks 0, 1, 1 and 2, so they move up by 0, 1, 1 and 3 and end in
    // rows 0, 1, 1 and 2 of a band that occupies 3.
    if (column->FRowIndex != row) row = column->FRowIndex, ++rank;
    const int closed = row - rank;
    column->FRowIndex -= closed;
    // The stored row moves by the same amount, so a column whose chosen row lies deeper than its
    // present one keeps that distance.
    column->FStoredRowIndex -= closed;
    counts[std::size_t(band)] = rank + 1;
  }
  // A hidden column keeps within the rows its band's columns occupy.
  for (TdxTreeListColumn* column : FColumns) {
    if (column->FBandIndex < 0 || column->FBandIndex >= FBands->Count()) continue;
    int count = counts[std::size_t(column->FBandIndex)];
    // The visible columns already lie below their band's count, so only hidden ones change here.
    // With 2 occupied rows a hidden column at row 4 goes to row 1; in a band without visible
    // columns it goes to row 0.
    if (column->FRowIndex >= count) column->FRowIndex = column->FStoredRowIndex = std::max(count - 1, 0);
  }
  // Fitting the panel may set the row count, which calls this method again. The flag is up during
  // that inner call, so the fitting does not start a second time.
  if (IsAutoHeaderPanelHeight() && !FSetAutoHeaderPanelRowCount) HeaderPanelBestFit();
  // Inside an update the lists stay empty, so a run of changes does not rebuild them each time.
  if (LockUpdate() == 0) MakeListNodes();
}

void TCustomdxTreeListControl::ColumnChanged(TdxTreeListColumn* column) {
  // During loading the columns and bands are incomplete, and closing up rows now would move
  // columns away from their streamed places. Loaded refreshes the rows and the layout when
  // everything is there.
  if (Loading()) return;
  if (column) column->RefreshDefaultWidth();
  // LoadLayout holds this lock while it places the columns one after another, and then calls here
  // once to tidy the rows.
  if (LockRefreshRowIndexes <= 0) RefreshRowIndexes();
  LayoutChanged();
}

void TCustomdxTreeListControl::BandsChanged() {
  if (IsAutoHeaderPanelHeight())
    WithinUpdate(*this, [&] { HeaderPanelBestFit(); });
  else
    LayoutChanged();
}

// ---- sorted columns

void TCustomdxTreeListControl::AddSortedColumn(TdxTreeListColumn* column) {
  // The order of this list is the order of the sort keys. A column already in it keeps its place,
  // so adding it again cannot change its priority.
  if (std::find(FSortedColumns.begin(), FSortedColumns.end(), column) == FSortedColumns.end())
    FSortedColumns.push_back(column);
}

void TCustomdxTreeListControl::RemoveSortedColumn(TdxTreeListColumn* column) { std::erase(FSortedColumns, column); }

void TCustomdxTreeListControl::EndSorting() {
  if (LowerLock(FLockSorting)) RefreshSorting();
}

TdxTreeListColumn* TCustomdxTreeListControl::SortedColumns(int index) const {
  return index >= 0 && index < int(FSortedColumns.size()) ? FSortedColumns[std::size_t(index)] : nullptr;
}

bool TCustomdxTreeListControl::SortedColumnDesc(int index) {
  // An index that names no sorted column here is left to the base tree list, as in
  // SortedColumnIndex below.
  TdxTreeListColumn* column = SortedColumns(index);
  return column ? column->Sorted() == csDown : TCustomdxTreeList::SortedColumnDesc(index);
}

int TCustomdxTreeListControl::SortedColumnIndex(int index) {
  TdxTreeListColumn* column = SortedColumns(index);
  return column ? column->Index() : TCustomdxTreeList::SortedColumnIndex(index);
}

bool TCustomdxTreeListControl::IsCustomDrawCell(TdxTreeListNode* node, int column) {
  (void)node;
  if (OnCustomDraw || OnCustomDrawCell || OnCustomDrawCellWide) return true;
  TdxTreeListColumn* owner = ColumnAt(column);
  return owner && owner->HasCustomDrawCell();
}

void TCustomdxTreeListControl::DoCustomDrawCell(TCanvas& canvas, const RECT& rect, bool& done, TAlignment& alignment,
                                                TFont& font, TColor& color, WideString& text, HBRUSH brush,
                                                bool rightEdge, bool leftEdge, bool newItemRow, bool focused,
                                                bool selected, int column, TdxTreeListNode* node) {
  (void)brush; (void)rightEdge; (void)leftEdge;
  // The handlers run from the general to the particular: OnCustomDraw, OnCustomDrawCell,
  // OnCustomDrawCellWide, then the column's own. Each sees the text, colour, font and alignment
  // the earlier ones left. A done from OnCustomDraw ends the chain at once; one from the two cell
  // handlers keeps the column's own from running.
  TdxTreeListColumn* owner = ColumnAt(column);
  TdxPaintWalks& walks = PaintWalks();
  if (OnCustomDraw)
    walks.Raise([&] {
      CallHandler(OnCustomDraw, this, canvas, rect, node, owner, selected, focused, newItemRow, text, color, font,
                  alignment, done);
    });
  if (done) return;
  if (OnCustomDrawCell) {
    // The narrow handler works on a copy, taken back only when it changed.
    WideString copy = text;
    walks.Raise([&] {
      CallHandler(OnCustomDrawCell, this, canvas, rect, node, owner, selected, focused, newItemRow, copy, color, font,
                  alignment, done);
    });
    if (copy != text) text = copy;
  }
  if (OnCustomDrawCellWide)
    walks.Raise([&] {
      CallHandler(OnCustomDrawCellWide, this, canvas, rect, node, owner, selected, focused, newItemRow, text, color,
                  font, alignment, done);
    });
  if (done || !owner) return;
  // The column's own handlers draw the cells of ordinary nodes and of the new item row, which may
  // come without a node. A group row is not offered to them.
  if (newItemRow || (node && !IsGroupNode(node)))
    owner->DoCustomDrawCell(canvas, rect, node, selected, focused, newItemRow, text, color, font, alignment, done);
}

void TCustomdxTreeListControl::DrawCellValue(HDC dc, const RECT& rect, TdxTreeListCellViewData& cell, int column) {
  TdxTreeListColumn* owner = ColumnAt(column);
  if (!owner) return;
  // The column answers for the node it paints only while it paints it (a
  // handler that freed it ends the paint: it is no column of the list then).
  TFinally scope([this, owner] {
    if (HasColumn(owner)) owner->SetActualNode(nullptr);
  });
  owner->SetActualNode(cell.Cell_Node);
  TdxEditViewData* viewData = owner->GetViewData();
  // The view data belongs to the column and serves one cell after another, so it is filled from
  // this cell's record before each drawing.
  owner->PrepareViewData(*viewData, cell);
  RECT bounds = rect;
  if (cell.Cell_InvertSelect) DrawCellFrame(dc, bounds, cell.Cell_Brush, cell.Cell_RightEdge, cell.Cell_LeftEdge);
  // The frame has already narrowed the bounds, so the value is placed inside it. The editor class
  // then paints the cell without an editor window, and the cell looks as it does when edited.
  GetEditBounds(bounds, viewData->ViewBounds);
  owner->GetEditorClass()->Functions().Draw(dc, bounds, *viewData, nullptr);
}

bool TCustomdxTreeListControl::IsCustomDrawFooter(TdxTreeListNode* node, int column, int footerIndex) {
  (void)node; (void)column;
  // Footer index -1 is the list's own footer, and the other indexes are footers of nodes. The two
  // have separate handlers, and DoCustomDrawFooter makes the same choice.
  return footerIndex == -1 ? bool(OnCustomDrawFooter) : bool(OnCustomDrawFooterNode);
}

bool TCustomdxTreeListControl::IsCustomDrawHeader(int column) {
  if (OnCustomDrawColumnHeader) return true;
  TdxTreeListColumn* owner = ColumnAt(column);
  return owner && owner->OnCustomDrawColumnHeader;
}

void TCustomdxTreeListControl::DoCustomDrawBand(int band, TCanvas& canvas, bool& done, TAlignment& alignment,
                                                TFont& font, TColor& color, WideString& text, const RECT& clip,
                                                const RECT& rect) {
  (void)clip;
  if (OnCustomDrawBand)
    PaintWalks().Raise([&] {
      CallHandler(OnCustomDrawBand, this, VisibleBand(band), canvas, rect, text, color, font, alignment, done);
    });
}

void TCustomdxTreeListControl::DoCustomDrawFooter(TCanvas& canvas, const RECT& rect, bool& done, TAlignment& alignment,
                                                  TFont& font, TColor& color, WideString& text, int footerIndex,
                                                  int column, TdxTreeListNode* node) {
  // The handlers work on a copy, taken back only when it changed.
  WideString copy = text;
  TdxTreeListColumn* owner = ColumnAt(column);
  PaintWalks().Raise([&] {
    if (footerIndex == -1) {
      if (OnCustomDrawFooter)
        CallHandler(OnCustomDrawFooter, this, canvas, rect, node, owner, copy, color, font, alignment, done);
    } else if (OnCustomDrawFooterNode) {
      CallHandler(OnCustomDrawFooterNode, this, canvas, rect, node, owner, footerIndex, copy, color, font, alignment,
                  done);
    }
  });
  if (copy != text) text = copy;
}

void TCustomdxTreeListControl::DoCustomDrawHeader(int column, TCanvas& canvas, bool& done,
                                                  TdxTreeListColumnSort& sorted, TAlignment& alignment, TFont& font,
                                                  TColor& color, WideString& text, const RECT& clip,
                                                  const RECT& rect) {
  (void)clip;
  TdxTreeListColumn* owner = ColumnAt(column);
  TdxPaintWalks& walks = PaintWalks();
  if (OnCustomDrawColumnHeader)
    walks.Raise([&] {
      CallHandler(OnCustomDrawColumnHeader, this, canvas, rect, owner, text, color, font, alignment, sorted, done);
    });
  // The control's handler may have deleted the column, so it is looked for again before its own
  // handler is read. That handler gets the column, not the list, as its sender.
  if (!done && HasColumn(owner) && owner->OnCustomDrawColumnHeader)
    walks.Raise([&] {
      CallHandler(owner->OnCustomDrawColumnHeader, owner, canvas, rect, owner, text, color, font, alignment, sorted,
                  done);
    });
}

void TCustomdxTreeListControl::DoCustomDrawIndicator(HDC dc, const RECT& rect, bool& done, TdxLookAndFeel look,
                                                     TdxGridIndicatorKind kind, TBitmap& bitmap, HBRUSH brush,
                                                     TdxTreeListNode* node, const RECT& clip) {
  (void)dc; (void)look; (void)brush; (void)clip;
  if (!OnCustomDrawIndicator) return;
  // The handler draws on the cell's bitmap in the header's font and colour.
  TCanvas& canvas = bitmap.Canvas();
  TFont saved;
  saved.Assign(canvas.Font());
  // The bitmap's canvas is used beyond this call, so its font is put back on the way out, also
  // when the handler throws.
  TFinally back([&canvas, &saved] { canvas.Font().Assign(saved); });
  canvas.Font().Assign(FHeaderFont);
  TColor color = FHeaderColor;
  canvas.Brush().SetColor(color);
  PaintWalks().Raise([&] {
    CallHandler(OnCustomDrawIndicator, this, canvas, rect, node, kind, color, canvas.Font(), done);
  });
}

void TCustomdxTreeListControl::DoCustomDrawPreview(TCanvas& canvas, const RECT& rect, bool& done, TFont& font,
                                                   TColor& textColor, TColor& color, WideString& text, bool selected,
                                                   TdxTreeListNode* node) {
  TdxPaintWalks& walks = PaintWalks();
  if (OnCustomDrawPreview)
    walks.Raise([&] {
      CallHandler(OnCustomDrawPreview, this, canvas, rect, node, selected, text, textColor, color, font, done);
    });
  if (!done && OnCustomDrawPreviewCell)
    walks.Raise([&] {
      CallHandler(OnCustomDrawPreviewCell, this, canvas, rect, node, selected, text, textColor, color, font, done);
    });
}

void TCustomdxTreeListControl::GetLevelColor(int level, TColor& color) {
  if (OnGetLevelColor) PaintWalks().Raise([&] { CallHandler(OnGetLevelColor, this, level, color); });
}

TImageList* TCustomdxTreeListControl::GetNodeImages(TdxTreeListNode* node) {
  // The base class chooses the image list first, and the handler may then put another in its place
  // or none.
  TImageList* images = TCustomdxTreeList::GetNodeImages(node);
  DoGetUsedImages(node, images);
  return images;
}

void TCustomdxTreeListControl::DoGetUsedImages(TdxTreeListNode* node, TImageList*& images) {
  if (OnGetUsedImages) PaintWalks().Raise([&] { CallHandler(OnGetUsedImages, this, node, images); });
}

void TCustomdxTreeListControl::GetEditBounds(const RECT& rect, RECT& bounds) {
  // The editor's view is 2 pixels larger than the cell on each side: a cell of 10,10,50,30 gives
  // 8,8,52,32. ColumnCalcLineCount builds its bounds with the same margin, and the two must agree
  // or text would wrap differently when measured and when drawn.
  bounds = rect;
  InflateRect(&bounds, 2, 2);
}

// ---- editors

TdxInplaceEdit* TCustomdxTreeListControl::GetEditor() {
  TdxTreeListColumn* column = ColumnAt(GetFocusedAbsoluteIndex(FocusedColumn()));
  if (!column) return nullptr;
  // Editors are kept per class and shared by columns: two columns with the same editor class use
  // one editor, which InitEditProperties sets up for the focused column. The class must match
  // exactly, so a descendant's editor is not taken for its base class. CreateEditor adds the
  // missing one to the list.
  TClass cls = column->GetEditorClass()->Info;
  for (TdxInplaceEdit* editor : FEditors)
    if (editor->ClassType() == cls) return editor;
  return nullptr;
}

// An editor a program frees is no longer one of the control's.
void TCustomdxTreeListControl::Notification(TComponent* component, TOperation operation) {
  TCustomdxTreeList::Notification(component, operation);
  if (operation == TOperation::opRemove) std::erase(FEditors, component);
}

TdxInplaceEdit* TCustomdxTreeListControl::CreateEditor() {
  TdxTreeListColumn* column = ColumnAt(GetFocusedAbsoluteIndex(FocusedColumn()));
  if (!column) return nullptr;
  TdxInplaceEdit* editor = column->GetEditorClass()->Create(this);
  FEditors.push_back(editor);
  return editor;
}

void TCustomdxTreeListControl::InitEditProperties(TdxInplaceEdit* editor) {
  TCustomdxTreeList::InitEditProperties(editor);
  if (TdxTreeListColumn* column = ColumnAt(GetFocusedAbsoluteIndex(FocusedColumn()))) column->InitEditor(editor);
}

void TCustomdxTreeListControl::InitEditValue(TdxTreeListNode* node, TdxInplaceEdit* editor, Variant& value) {
  // The value starts as an empty text, so the editor has something to show even when no column has
  // the focus.
  value = Variant(WideString());
  if (TdxTreeListColumn* column = ColumnAt(GetFocusedAbsoluteIndex(FocusedColumn())))
    column->InitEditValue(node, editor, value);
}

void TCustomdxTreeListControl::DoEditing(TdxTreeListNode* node, bool& allow) {
  TCustomdxTreeList::DoEditing(node, allow);
  // The column is asked only when editing is still allowed, so it can refuse the editor but cannot
  // overrule an earlier refusal.
  if (!allow) return;
  if (TdxTreeListColumn* column = ColumnAt(GetFocusedAbsoluteIndex(FocusedColumn())))
    allow = column->CanEditorShow();
}

bool TCustomdxTreeListControl::CanEditModify() {
  TdxTreeListColumn* column = ColumnAt(GetFocusedAbsoluteIndex(FocusedColumn()));
  // Without a focused column there is nothing to modify, so the answer is no.
  return column && !column->ReadOnly();
}

// ---- position queries

namespace {

// The hit's column when its kind is one of Kinds.
TdxTreeListColumn* ColumnOfHit(TCustomdxTreeListControl& tree, int x, int y,
                               std::initializer_list<TdxTreeListHitTest> kinds) {
  TdxTreeListHitInfo hit = tree.GetHitInfo(POINT{x, y});
  // A hit can be of a kind that was asked for and still lie over no column; both that and a hit of
  // another kind give null.
  for (TdxTreeListHitTest kind : kinds)
    if (hit.hitType == kind) return hit.Column >= 0 ? tree.Columns(hit.Column) : nullptr;
  return nullptr;
}

}  // namespace

TdxTreeListBand* TCustomdxTreeListControl::GetBandAt(int x, int y) {
  TdxTreeListHitInfo hit = GetHitInfo(POINT{x, y});
  if (hit.hitType != htBand && hit.hitType != htBandEdge) return nullptr;
  return hit.Band >= 0 ? VisibleBand(hit.Band) : nullptr;
}

TdxTreeListColumn* TCustomdxTreeListControl::GetColumnAt(int x, int y) {
  return ColumnOfHit(*this, x, y, {htColumn, htColumnEdge, htButton, htIcon, htStateIcon, htIndent, htLabel});
}

TdxTreeListColumn* TCustomdxTreeListControl::GetHeaderColumnAt(int x, int y) {
  return ColumnOfHit(*this, x, y, {htColumn, htColumnEdge});
}

TdxTreeListColumn* TCustomdxTreeListControl::GetFooterColumnAt(int x, int y) {
  return ColumnOfHit(*this, x, y, {htSummaryFooter});
}

TdxTreeListColumn* TCustomdxTreeListControl::GetNodeFooterColumnAt(int x, int y) {
  return ColumnOfHit(*this, x, y, {htSummaryNodeFooter});
}

// ---- the header caches

void TCustomdxTreeListControl::ClearListNodes() {
  TCustomdxTreeList::ClearListNodes();
  // The band and header lists are dropped together with the base class's. With FCachesFilled off,
  // the header getters scan the columns, so their answers stay right between a change and the next
  // rebuild.
  FBandList.clear();
  FBandVisibleList.clear();
  FHeaderAbsoluteList.clear();
  FCachesFilled = false;
  ClearHeaderBounds();
}

void TCustomdxTreeListControl::ResetNodeRowHeights() {
  TCustomdxTreeList::ResetNodeRowHeights();
  ClearHeaderBounds();
}

void TCustomdxTreeListControl::MakeBandHeaderList() {
  // The getters must not read half-built lists, so the mark is taken off before the first one is
  // touched and set again only when both are complete.
  FCachesFilled = false;
  {
    TValueScope loading(FBandListLoading, true);
    FBandList.clear();
    // The two lists are inverses: FBandList turns a visible index into an absolute one,
    // FBandVisibleList the reverse, with -1 for a hidden band. With the second of three bands
    // hidden they hold 0, 2 and 0, -1, 1.
    FBandVisibleList.assign(std::size_t(FBands->Count()), -1);
    for (int i = 0; i < FBands->Count(); ++i)
      if (FBands->GetItem(i)->Visible()) {
        FBandVisibleList[std::size_t(i)] = int(FBandList.size());
        FBandList.push_back(i);
      }
  }
  {
    TValueScope loading(FHeaderListLoading, true);
    std::vector<std::tuple<int, int, int>> triples;
    for (int i = 0; i < ColumnCount(); ++i) {
      TdxTreeListColumn* column = FColumns[std::size_t(i)];
      int band = column->BandIndex();
      if (column->Visible() && band >= 0 && band < FBands->Count() && FBands->GetItem(band)->Visible())
        triples.emplace_back(band, column->RowIndex(), i);
    }
    // Sorting by band, row and then absolute index puts each row's columns in column order, the
    // same order CountRowColumns gives, so cached and scanned answers agree.
    std::sort(triples.begin(), triples.end());
    FHeaderAbsoluteList.assign(FBandList.size(), {});
    for (auto [band, row, index] : triples) {
      // The band is absolute in the sorted entries but visible in the cache. The lookup cannot
      // give -1 here, because columns of hidden bands were left out above.
      auto& rows = FHeaderAbsoluteList[std::size_t(FBandVisibleList[std::size_t(band)])];
      if (int(rows.size()) <= row) rows.resize(std::size_t(row) + 1);
      rows[std::size_t(row)].push_back(index);
    }
  }
  FCachesFilled = true;
  // The widths were worked out from the old lists and would belong to the wrong columns now.
  // GetHeaderWidth computes them again when next asked.
  ClearHeaderBounds();
}

void TCustomdxTreeListControl::CalcHeaderBounds() {
  // Columns that take no part in the header keep the width 0. The result is gathered here and
  // moved into the cache at the end, so an exception on the way leaves no half-filled cache.
  std::vector<int> bounds(std::size_t(ColumnCount()), 0);
  {
    // The width calculation may ask GetHeaderWidth, which answers from the base class while this
    // flag is up. Without it, the empty cache would start this calculation again from within
    // itself.
    TValueScope loading(FHeaderBoundsLoading, true);
    // A header row at a time: its columns share the band's width together.
    const std::vector<int> bands = GetBandWidths();
    const int extra = ClampSize(GetBandsExtraWidth(), 0, kMaxExtent);
    for (int band = 0; band < int(bands.size()); ++band)
      for (int row = 0, rows = GetHeaderRowCount(band); row < rows; ++row) {
        // The extra width of the bands goes to the first visible band alone, and each of its
        // header rows shares out the whole enlarged width.
        const std::vector<int> widths =
            GetHeaderRowWidths(band, row, bands[std::size_t(band)] + (band == 0 ? extra : 0));
        for (int col = 0; col < int(widths.size()); ++col) {
          const int column = GetHeaderAbsoluteIndex(band, row, col);
          if (column >= 0 && column < int(bounds.size()) && IsHeaderVisible(column))
            bounds[std::size_t(column)] = widths[std::size_t(col)];
        }
      }
  }
  FHeaderBounds = std::move(bounds);
}

void TCustomdxTreeListControl::MakeListNodes() {
  TCustomdxTreeList::MakeListNodes();
  // Lists that are still valid are kept here, while LayoutRefreshing builds them again in any
  // case.
  if (!FCachesFilled) MakeBandHeaderList();
}

void TCustomdxTreeListControl::LayoutRefreshing() {
  TCustomdxTreeList::LayoutRefreshing();
  MakeBandHeaderList();
}

// ---- answers to the base tree list

TAlignment TCustomdxTreeListControl::GetAbsoluteBandAlignment(int band) {
  TdxTreeListBand* b = FBands->GetItem(band);
  return b ? b->Alignment() : TAlignment::taCenter;
}

void TCustomdxTreeListControl::GetAbsoluteBandCaption(int band, WideString& text) {
  TdxTreeListBand* b = FBands->GetItem(band);
  text = b ? b->Caption() : WideString();
}

int TCustomdxTreeListControl::GetAbsoluteBandWidth(int band) {
  TdxTreeListBand* b = FBands->GetItem(band);
  return b ? b->Width() : 0;
}

TAlignment TCustomdxTreeListControl::GetBandAlignment(int band) {
  // The index counts visible bands here, while the GetAbsoluteBand methods above count every band.
  // With the second of three bands hidden, index 1 means the third band here and the hidden one
  // there.
  TdxTreeListBand* b = VisibleBand(band);
  return b ? b->Alignment() : TAlignment::taCenter;
}

void TCustomdxTreeListControl::GetBandCaption(int band, WideString& text) {
  TdxTreeListBand* b = VisibleBand(band);
  text = b ? b->Caption() : WideString();
}

int TCustomdxTreeListControl::GetBandWidthStored(int band) {
  TdxTreeListBand* b = VisibleBand(band);
  return b ? b->Width() : 0;
}

int TCustomdxTreeListControl::GetBandMinWidthStored(int band) {
  TdxTreeListBand* b = VisibleBand(band);
  return b ? b->MinWidth() : 0;
}

bool TCustomdxTreeListControl::IsBandOnlyOwnColumns(int band) {
  TdxTreeListBand* b = VisibleBand(band);
  return b && b->OnlyOwnColumns();
}

int TCustomdxTreeListControl::GetFixedLeftBandIndex() {
  TdxTreeListBand* b = VisibleBand(0);
  // A band counts as fixed on the left only when it is the first visible one, and on the right
  // only when it is the last. The same setting on a band in between has no effect on these
  // answers.
  return b && b->Fixed() == bfLeft ? 0 : -1;
}

int TCustomdxTreeListControl::GetFixedRightBandIndex() {
  int last = FBands->VisibleCount() - 1;
  TdxTreeListBand* b = VisibleBand(last);
  return b && b->Fixed() == bfRight ? last : -1;
}

bool TCustomdxTreeListControl::IsBandSizing(int band) {
  TdxTreeListBand* b = VisibleBand(band);
  return TCustomdxTreeList::IsBandSizing(band) && b && b->Sizing();
}

bool TCustomdxTreeListControl::IsBandCustomizingDisabled(int band) {
  TdxTreeListBand* b = FBands->GetItem(band);
  return b && b->DisableCustomizing();
}

bool TCustomdxTreeListControl::IsBandHidden(int band) {
  TdxTreeListBand* b = FBands->GetItem(band);
  return b && !b->Visible();
}

int TCustomdxTreeListControl::GetHeaderAbsoluteIndex(int band, int row, int col) {
  // With filled caches the answer is a plain lookup; while they are empty or being built, the
  // columns are scanned instead. Both ways give -1 for a place that holds no column.
  if (FCachesFilled && !FHeaderListLoading) {
    if (band < 0 || band >= int(FHeaderAbsoluteList.size())) return -1;
    const auto& rows = FHeaderAbsoluteList[std::size_t(band)];
    if (row < 0 || row >= int(rows.size())) return -1;
    const auto& cols = rows[std::size_t(row)];
    return col >= 0 && col < int(cols.size()) ? cols[std::size_t(col)] : -1;
  }
  std::vector<int> cols = CountRowColumns(FBands->GetAbsoluteIndex(band), row);
  return col >= 0 && col < int(cols.size()) ? cols[std::size_t(col)] : -1;
}

int TCustomdxTreeListControl::GetHeaderColCount(int band, int row) {
  if (FCachesFilled && !FHeaderListLoading) {
    if (band < 0 || band >= int(FHeaderAbsoluteList.size())) return 0;
    const auto& rows = FHeaderAbsoluteList[std::size_t(band)];
    return row >= 0 && row < int(rows.size()) ? int(rows[std::size_t(row)].size()) : 0;
  }
  return int(CountRowColumns(FBands->GetAbsoluteIndex(band), row).size());
}

int TCustomdxTreeListControl::GetHeaderRowCount(int band) {
  if (FCachesFilled && !FHeaderListLoading)
    return band >= 0 && band < int(FHeaderAbsoluteList.size()) ? int(FHeaderAbsoluteList[std::size_t(band)].size())
                                                               : 0;
  int absolute = FBands->GetAbsoluteIndex(band);
  if (absolute < 0) return 0;
  // The scan counts the rows that hold a column, while the cached answer is the number of rows up
  // to the deepest. They agree once RefreshRowIndexes has closed the empty rows.
  int count = 0;
  for (int row = 0; row <= FHeaderPanelRowCount; ++row)
    if (!CountRowColumns(absolute, row).empty()) ++count;
  return count;
}

int TCustomdxTreeListControl::GetColumnBandIndex(int column) {
  TdxTreeListColumn* c = ColumnAt(column);
  return c ? c->BandIndex() : -1;
}

int TCustomdxTreeListControl::GetColumnRowIndex(int column) {
  TdxTreeListColumn* c = ColumnAt(column);
  return c ? c->RowIndex() : 0;
}

int TCustomdxTreeListControl::GetColumnColIndex(int column) {
  TdxTreeListColumn* c = ColumnAt(column);
  return c ? c->ColIndex() : -1;
}

TAlignment TCustomdxTreeListControl::GetColumnAlignment(TdxTreeListNode* node, int column) {
  (void)node;
  TdxTreeListColumn* c = ColumnAt(column);
  return c ? c->Alignment() : TAlignment::taLeftJustify;
}

TAlignment TCustomdxTreeListControl::GetHeaderAlignment(int column) {
  TdxTreeListColumn* c = ColumnAt(column);
  return c ? c->HeaderAlignment() : TAlignment::taLeftJustify;
}

void TCustomdxTreeListControl::GetColumnCaption(int column, WideString& text) {
  TdxTreeListColumn* c = ColumnAt(column);
  text = c ? c->Caption() : WideString();
}

void TCustomdxTreeListControl::GetHeaderCaption(int column, WideString& text) {
  TdxTreeListColumn* c = ColumnAt(column);
  // Only the header leaves the caption out. GetColumnCaption still gives it, so the column can be
  // named in other places.
  text = c && !c->DisableCaption() ? c->Caption() : WideString();
}

int TCustomdxTreeListControl::GetColumnWidth(int column) {
  TdxTreeListColumn* c = ColumnAt(column);
  return c ? c->Width() : 0;
}

int TCustomdxTreeListControl::GetColumnMinWidth(int column) {
  TdxTreeListColumn* c = ColumnAt(column);
  // A column that may not be sized answers its present width as its minimum, so sharing out the
  // band's width cannot shrink it.
  return c ? (c->Sizing() ? c->MinWidth() : c->Width()) : 0;
}

TColor TCustomdxTreeListControl::GetColumnColor(int column) {
  TdxTreeListColumn* c = ColumnAt(column);
  return c ? c->Color() : TControl::Color();
}

TFont& TCustomdxTreeListControl::GetColumnFont(int column) {
  TdxTreeListColumn* c = ColumnAt(column);
  return c ? c->Font() : TControl::Font();
}

bool TCustomdxTreeListControl::IsColumnFontAssigned(int column) {
  TdxTreeListColumn* c = ColumnAt(column);
  return c && c->IsAssigned(cvFont);
}

TBitmap* TCustomdxTreeListControl::GetHeaderGlyph(int column) {
  TdxTreeListColumn* c = ColumnAt(column);
  return c ? c->HeaderGlyph() : nullptr;
}

bool TCustomdxTreeListControl::IsHeaderGlyphAssigned(int column) {
  TdxTreeListColumn* c = ColumnAt(column);
  return c && c->HeaderGlyphAssigned();
}

int TCustomdxTreeListControl::GetHeaderMaxLineCount(int column) {
  TdxTreeListColumn* c = ColumnAt(column);
  return c ? c->HeaderMaxLineCount() : 1;
}

bool TCustomdxTreeListControl::IsColumnTabStop(int column) {
  TdxTreeListColumn* c = ColumnAt(column);
  return c && c->TabStop();
}

bool TCustomdxTreeListControl::GetColumnSizing(int column) {
  TdxTreeListColumn* c = ColumnAt(column);
  return TCustomdxTreeList::GetColumnSizing(column) && c && c->Sizing();
}

TdxTreeListColumnSort TCustomdxTreeListControl::GetHeaderSorted(int column) {
  TdxTreeListColumn* c = ColumnAt(column);
  if (!c) return csNone;
  TdxTreeListColumnSort sorted = c->Sorted();
  // The handler works on a local value, so what it answers changes the sort mark that is shown and
  // not the column's own setting.
  if (OnColumnSorted) CallHandler(OnColumnSorted, this, c, sorted);
  return sorted;
}

int TCustomdxTreeListControl::GetHeaderDropDownState(int column) {
  TdxTreeListColumn* c = ColumnAt(column);
  return c && c->DisableFilter() ? 0 : TCustomdxTreeList::GetHeaderDropDownState(column);
}

TdxTreeListHeaderHotTrack TCustomdxTreeListControl::GetHeaderHotTrack(int column, int x, int y) {
  const TdxTreeListHeaderHotTrack part = TCustomdxTreeList::GetHeaderHotTrack(column, x, y);
  TdxTreeListColumn* c = ColumnAt(column);
  // A drop-down button the column has disabled counts as part of the header's body, so pointing at
  // it does not light a button.
  return part == hhtDropDownButton && c && !c->IsHeaderDropDownEnabled() ? hhtBody : part;
}

int TCustomdxTreeListControl::GetHeaderWidth(int column) {
  // Three cases go to the base class: a width asked for during the calculation itself, one asked
  // for inside an update before the cache is filled, and an index outside the cache. In the
  // remaining case the cached width is the answer, filled on first use.
  if (FHeaderBoundsLoading) return TCustomdxTreeList::GetHeaderWidth(column);
  if (FHeaderBounds.empty() && LockUpdate() == 0) CalcHeaderBounds();
  if (column < 0 || column >= int(FHeaderBounds.size())) return TCustomdxTreeList::GetHeaderWidth(column);
  return FHeaderBounds[std::size_t(column)];
}

int TCustomdxTreeListControl::GetColumnLineHeight(TCanvas& canvas, int column) {
  int height = TCustomdxTreeList::GetColumnLineHeight(canvas, column);
  TdxTreeListColumn* c = ColumnAt(column);
  return c ? std::max(height, c->GetMinCellHeight(canvas)) : height;
}

bool TCustomdxTreeListControl::GetHeaderMultiLine(int column) {
  TdxTreeListColumn* c = ColumnAt(column);
  return c && c->IsMultiLineColumn();
}

bool TCustomdxTreeListControl::IsHeaderVisible(int column) {
  TdxTreeListColumn* c = ColumnAt(column);
  // A column shows only when it is visible itself and its band is too. Band -1 means the column
  // lies in no band.
  if (!c || !c->Visible() || c->BandIndex() == -1 || FBands->Count() == 0) return false;
  TdxTreeListBand* band = FBands->GetItem(c->BandIndex());
  return band && band->Visible();
}

bool TCustomdxTreeListControl::IsHeaderInCustomizeBox(int column) {
  TdxTreeListColumn* c = ColumnAt(column);
  if (!c || c->DisableCustomizing()) return false;
  // Hidden columns and those in no band belong in the customizing box. A visible column whose band
  // is hidden is listed only when FShowHiddenInCustomizeBox asks for it.
  if (!c->Visible() || c->BandIndex() == -1) return true;
  return FShowHiddenInCustomizeBox && !IsHeaderVisible(column);
}

bool TCustomdxTreeListControl::IsHeaderCustomizingDisabled(int column) {
  TdxTreeListColumn* c = ColumnAt(column);
  return c && c->DisableCustomizing();
}

int TCustomdxTreeListControl::GetMinHeaderPanelRowCount() {
  return std::max(FHeaderMinRowCount, TCustomdxTreeList::GetMinHeaderPanelRowCount());
}

bool TCustomdxTreeListControl::IsExistFooterCell(int column) {
  bool exist = false;
  if (OnIsExistFooterCell) PaintWalks().Raise([&] { CallHandler(OnIsExistFooterCell, this, ColumnAt(column), exist); });
  return exist;
}

void TCustomdxTreeListControl::GetCellText(TdxTreeListNode* node, int column, WideString& text) {
  text = GetNodeString(node, column);
}

WideString TCustomdxTreeListControl::GetNodeDragText(TdxTreeListNode* node, int column) {
  WideString text = TCustomdxTreeList::GetNodeDragText(node, column);
  if (OnGetNodeDragText) CallHandler(OnGetNodeDragText, this, node, ColumnAt(column), text);
  return text;
}

void TCustomdxTreeListControl::SetBandWidth(int band, int width) {
  if (TdxTreeListBand* b = VisibleBand(band)) b->SetWidth(width);
}

void TCustomdxTreeListControl::SetHeaderWidth(int column, int width) {
  TdxTreeListColumn* c = ColumnAt(column);
  if (!c || !c->Sizing()) return;
  // The field is written directly, without the notice a change through SetWidth may raise, and
  // never below the column's minimum.
  c->FWidth = std::max(width, c->MinWidth());
  // Marked as assigned so that the width the user gave is not replaced when the default widths are
  // refreshed.
  c->MarkAssigned(cvWidth);
}

void TCustomdxTreeListControl::ScaleBandWidths(int numerator, int denominator) {
  if (denominator == 0) return;  // a band of no width and no minimum: nothing to scale by
  WithinUpdate(*this, [&] {
    for (int i = 0; i < FBands->Count(); ++i) {
      TdxTreeListBand* band = FBands->GetItem(i);
      // Only hidden bands that may be sized are scaled here, so that one shown later fits in
      // proportion with the others. A width of 100 at 3 to 2 becomes 150. The product is taken in
      // 64 bits, since two large widths would overflow an int.
      if (!band->Visible() && band->Sizing())
        band->SetWidth(ClampSize(int64_t(band->Width()) * numerator / denominator));
    }
  });
}

void TCustomdxTreeListControl::ScaleHeaderWidths(int band, int numerator, int denominator) {
  if (denominator == 0) return;
  // The band is given by its visible index, while the columns store the absolute one. Only the
  // band's hidden columns are scaled, by the same rule as in ScaleBandWidths.
  int absolute = FBands->GetAbsoluteIndex(band);
  WithinUpdate(*this, [&] {
    for (TdxTreeListColumn* column : FColumns)
      if (column->BandIndex() == absolute && !column->Visible() && column->Sizing())
        column->SetWidth(ClampSize(int64_t(column->Width()) * numerator / denominator));
  });
}

void TCustomdxTreeListControl::MoveBand(int from, int to) {
  if (from == to) return;
  TdxTreeListBand* band = VisibleBand(from);
  // Both indexes count visible bands, but SetIndex takes an absolute place. With the second of
  // three bands hidden, moving 0 to 1 puts the first band at absolute place 2.
  int target = FBands->GetAbsoluteIndex(to);
  if (band && target >= 0) band->SetIndex(target);
}

// The hidings take the band or column within an update: the layout after it (a header panel fitted
// to its captions, a re-sort) would else close an open editor, whose store may free them.
void TCustomdxTreeListControl::HideBand(int band) {
  TdxTreeListBand* b = nullptr;
  WithinUpdate(*this, [&] {
    b = VisibleBand(band);
    if (b) b->SetVisible(false);
  });
  // The end of the update may also run program code, so the band is checked again before the event
  // is raised with it.
  if (HasBand(b) && OnHideBand) CallHandler(OnHideBand, this, b);
}

// The placements below take the band or column once the update began: its start stores an open
// editor's value through the program's handlers, which may delete bands or columns. Their event
// is raised for one still living.
void TCustomdxTreeListControl::ShowBandAt(int band, int position) {
  TdxTreeListBand* b = nullptr;
  position = std::max(position, 0);
  WithinUpdate(*this, [&] {
    b = FBands->GetItem(band);
    if (!b) return;
    // The band is shown first so that it takes part in the count and in the visible index looked
    // up next. When it is the only visible band, its place does not matter and stays as it was.
    b->SetVisible(true);
    if (FBands->VisibleCount() > 1) {
      int target = FBands->GetAbsoluteIndex(position);
      // A position past the last visible band puts the band at the very end, after any hidden ones
      // as well.
      b->SetIndex(target < 0 ? FBands->Count() - 1 : target);
    }
  });
  if (HasBand(b) && OnShowBand) CallHandler(OnShowBand, this, b, position);
}

void TCustomdxTreeListControl::HideHeader(int column) {
  // Closing the editor or the event below may lead back here. Such an inner call is ignored, so
  // one hiding raises the event at most once.
  if (FHidingHeader) return;
  TValueScope<bool> hiding(FHidingHeader, true);
  TdxTreeListColumn* c = nullptr;
  WithinUpdate(*this, [&] {
    c = ColumnAt(column);
    if (c) c->SetVisible(false);
  });
  if (HasColumn(c) && OnHideHeader) CallHandler(OnHideHeader, this, c);
}

void TCustomdxTreeListControl::MoveHeaderTo(int column, int visibleBand, int row, int col) {
  TdxTreeListColumn* c = nullptr;
  WithinUpdate(*this, [&] {
    c = ColumnAt(column);
    if (!c) return;
    // Band, row and place are set in this order because each is counted within the one before: the
    // row belongs to the new band, and the place to the new row.
    c->SetBandIndex(FBands->GetAbsoluteIndex(visibleBand));
    c->SetRowIndex(row);
    c->SetColIndex(col);
  });
  if (HasColumn(c) && OnHeaderMoved) CallHandler(OnHeaderMoved, this, c);
}

void TCustomdxTreeListControl::ShowHeaderAt(int column, int visibleBand, int row, int col) {
  TdxTreeListColumn* c = nullptr;
  WithinUpdate(*this, [&] {
    c = ColumnAt(column);
    if (!c) return;
    c->SetBandIndex(FBands->GetAbsoluteIndex(visibleBand));
    // The column is shown before its row and place are set, since rows and places are counted over
    // visible columns.
    c->SetVisible(true);
    c->SetRowIndex(row);
    c->SetColIndex(col);
  });
  if (HasColumn(c) && OnShowHeader) CallHandler(OnShowHeader, this, c, visibleBand, row, col);
}

bool TCustomdxTreeListControl::CanBandDragging(int band) {
  bool allow = TCustomdxTreeList::CanBandDragging(band);
  TdxTreeListBand* b = VisibleBand(band);
  if (!b) return allow;
  // Only a band that is fixed to neither side can be dragged. The handler is asked only while the
  // answer is still yes, so it can forbid a drag but not permit a forbidden one.
  allow = allow && b->Fixed() == bfNone && !b->DisableDragging();
  if (allow && OnCanBandDragging) CallHandler(OnCanBandDragging, this, b, allow);
  return allow;
}

bool TCustomdxTreeListControl::CanHeaderDragging(int column) {
  TdxTreeListColumn* c = ColumnAt(column);
  bool allow = TCustomdxTreeList::CanHeaderDragging(column) && !(c && c->DisableDragging());
  if (allow && c && OnCanHeaderDragging) CallHandler(OnCanHeaderDragging, this, c, allow);
  return allow;
}

void TCustomdxTreeListControl::StartBandDragging(int band) {
  TCustomdxTreeList::StartBandDragging(band);
  if (OnStartBandDragging) CallHandler(OnStartBandDragging, this, FBands->GetItem(DragAbsoluteBandIndex()));
}

void TCustomdxTreeListControl::StartHeaderDragging(int column) {
  TCustomdxTreeList::StartHeaderDragging(column);
  if (OnStartHeaderDragging) CallHandler(OnStartHeaderDragging, this, ColumnAt(column));
}

void TCustomdxTreeListControl::DoDragOverBandAt(POINT p, int band, bool& accept) {
  TCustomdxTreeList::DoDragOverBandAt(p, band, accept);
  if (OnDragOverBand) CallHandler(OnDragOverBand, this, FBands->GetItem(band), p, accept);
}

void TCustomdxTreeListControl::DoDragOverHeaderAt(POINT p, int column, bool& accept) {
  TCustomdxTreeList::DoDragOverHeaderAt(p, column, accept);
  if (OnDragOverHeader) CallHandler(OnDragOverHeader, this, ColumnAt(column), p, accept);
}

TCustomdxTreeList::TdxIndexFollower TCustomdxTreeListControl::FollowBand(int absoluteIndex) {
  TdxTreeListBand* band = FBands->GetItem(absoluteIndex);
  if (!band) return TCustomdxTreeList::FollowBand(absoluteIndex);
  // The answer is a function that tells the band's index at the time it is called, so a drag can
  // keep hold of a band while others are moved or deleted. It gives -1 once the band is gone.
  return [this, band] { return HasBand(band) ? band->Index() : -1; };
}

TCustomdxTreeList::TdxIndexFollower TCustomdxTreeListControl::FollowColumn(int absoluteIndex) {
  TdxTreeListColumn* column = ColumnAt(absoluteIndex);
  if (!column) return TCustomdxTreeList::FollowColumn(absoluteIndex);
  return [this, column, alive = column->FAlive.Watch()] {
    // The watch is tested before the pointer is used. It also tells a deleted column from a new
    // one that happens to lie at the same address, and a column moved to another list counts as
    // gone.
    return !alive.expired() && column->TreeList() == this ? column->GetIndex() : -1;
  };
}

void TCustomdxTreeListControl::DoDragEndBandAt(POINT p, int& band, bool& accept, int& target, int& downIndex) {
  // Here band is an absolute index, while target and downIndex count visible bands. The objects
  // are taken before the handlers run, because afterwards the numbers may point at other bands.
  TdxTreeListBand* b = FBands->GetItem(band);
  // The band the drop lands at; a handler that moves the target itself is taken at its word.
  TdxTreeListBand* at = target >= 0 ? VisibleBand(target) : nullptr;
  const int given = target;
  TCustomdxTreeList::DoDragEndBandAt(p, band, accept, target, downIndex);
  if (OnDragEndBand) CallHandler(OnDragEndBand, this, b, p, band, downIndex, target, accept);
  if (!b || !accept) return;
  // A band a handler deleted is dropped nowhere; one that stayed is found again
  // by address, as is its target.
  const int visible = HasBand(b) ? FBands->GetVisibleIndex(b->Index()) : -1;
  // The drop is refused in three cases: the dragged band is gone, it was picked up in the header
  // but is hidden now, or the target the handlers left unchanged has been deleted or hidden.
  if (!HasBand(b) || (downIndex >= 0 && visible < 0) || (at && target == given && !(HasBand(at) && at->Visible()))) {
    accept = false;
    return;
  }
  // The numbers are written again from the objects. For bands A, B and C with C dropped on B, a
  // handler that deletes A turns band 2 into 1, downIndex 2 into 1 and target 1 into 0.
  band = b->Index();
  if (downIndex >= 0) downIndex = visible;
  if (target != given || given < 0) return;
  if (at) target = FBands->GetVisibleIndex(at->Index());
}

std::vector<TdxTreeListColumn*> TCustomdxTreeListControl::RowNeighbours(int absoluteBand, int row,
                                                                        const TdxTreeListColumn* dragged) const {
  std::vector<TdxTreeListColumn*> result;
  // The dragged column is left out, so places in the row are counted among the others only,
  // whether or not it comes from the same row.
  for (int i : CountRowColumns(absoluteBand, row))
    if (FColumns[std::size_t(i)] != dragged) result.push_back(FColumns[std::size_t(i)]);
  return result;
}

TCustomdxTreeListControl::THeaderDropAnchor TCustomdxTreeListControl::AnchorHeaderDrop(
    const TdxTreeListColumn* dragged, const TdxHeaderDropTarget& target) const {
  THeaderDropAnchor anchor;
  // Targets of these two kinds are left without an anchor, and FindHeaderDrop then accepts them as
  // they stand.
  if (target.Kind == -1 || target.Kind == -2) return anchor;
  anchor.Band = VisibleBand(target.Band);
  if (!anchor.Band) return anchor;
  // The dropped column takes place Col of its row; the others keep their order.
  const std::vector<TdxTreeListColumn*> row = RowNeighbours(anchor.Band->Index(), target.Row, dragged);
  if (row.empty()) return anchor;
  // The place is held as a neighbouring column and an offset from it. In a row of A and B, place 0
  // is A with offset 0, and place 2, after the last, is B with offset 1. A row without neighbours
  // keeps only the band, and its row and place stay as given.
  const int place = std::clamp(target.Col, 0, int(row.size()) - 1);
  anchor.Column = row[std::size_t(place)];
  anchor.Offset = target.Col - place;
  return anchor;
}

bool TCustomdxTreeListControl::FindHeaderDrop(const TdxTreeListColumn* dragged, const THeaderDropAnchor& anchor,
                                              TdxHeaderDropTarget& target) const {
  if (!anchor.Band) return true;
  if (!HasBand(anchor.Band) || !anchor.Band->Visible()) return false;
  const int band = anchor.Band->Index();
  TdxTreeListColumn* next = anchor.Column;
  // The neighbour marks the place only while it is visible and in the same band; if it moved
  // elsewhere, the old place can no longer be found and the drop is refused.
  if (next && !(HasColumn(next) && next->Visible() && next->BandIndex() == band)) return false;
  target.Band = FBands->GetVisibleIndex(band);
  if (!next) return true;
  target.Row = next->RowIndex();
  const std::vector<TdxTreeListColumn*> row = RowNeighbours(band, target.Row, dragged);
  // If A was deleted from the row of A and B, the anchor B with offset 1 is now at index 0 and
  // gives place 1, which is still just after B.
  target.Col = int(std::find(row.begin(), row.end(), next) - row.begin()) + anchor.Offset;
  return true;
}

void TCustomdxTreeListControl::DoDragEndHeaderAt(POINT p, int& column, bool& accept, TdxHeaderDropTarget& target) {
  TdxTreeListColumn* c = ColumnAt(column);
  // Each handler may delete columns or bands: the dragged column and the target
  // are found again from objects after it. A target a handler set itself is taken
  // at its word; a column or neighbour it deleted leaves the drop nowhere.
  const auto raise = [&](auto&& handler) {
    const TdxHeaderDropTarget given = target;
    const THeaderDropAnchor anchor = AnchorHeaderDrop(c, target);
    handler();
    // False is returned only when the dragged column itself is gone, and then nothing more is
    // raised. A lost target just refuses the drop, and the remaining events still run.
    if (!HasColumn(c)) {
      accept = false;
      return false;
    }
    // Deleting or moving other columns shifts the indexes, so the caller's number is renewed after
    // each handler.
    column = c->GetIndex();
    const bool same = given.Band == target.Band && given.Row == target.Row && given.Col == target.Col &&
                      given.Kind == target.Kind;
    if (accept && same && !FindHeaderDrop(c, anchor, target)) accept = false;
    return true;
  };
  if (!raise([&] {
        TCustomdxTreeList::DoDragEndHeaderAt(p, column, accept, target);
        if (OnDragEndHeader) CallHandler(OnDragEndHeader, this, c, p, target, accept);
      }))
    return;
  // Column moves are reported in the one-band layout only. A refused drop moves
  // nothing, but the drag still ends: at the column's own place.
  if (GetVisibleBandCount() != 1) return;
  if (accept && OnColumnMoved && !raise([&] { CallHandler(OnColumnMoved, this, c->ColIndex(), target.Col); })) return;
  // Read after the move event, since that handler may have changed the column's place.
  int unchanged = c->ColIndex();
  if (OnEndDragColumn) raise([&] { CallHandler(OnEndDragColumn, this, p.x, p.y, c, accept ? target.Col : unchanged); });
}

void TCustomdxTreeListControl::ColumnClick(int column) {
  // A click the click's own handler asks for is the same click: it runs once.
  if (FColumnClicking) return;
  TdxTreeListColumn* c = ColumnAt(column);
  if (!c) return;
  TValueScope<bool> clicking(FColumnClicking, true);
  if (OnColumnClick) CallHandler(OnColumnClick, this, c);
  // The click handler may have deleted the column, so it is sorted only if the list still holds
  // it.
  if (IsAutoSort() && HasColumn(c)) ToggleColumnSort(c);
}

void TCustomdxTreeListControl::BandClick(int band) {
  if (FBandClicking) return;
  TValueScope<bool> clicking(FBandClicking, true);
  if (OnBandClick) CallHandler(OnBandClick, this, VisibleBand(band));
}

// ---- text nodes

TdxTreeListNode* TCustomdxTreeListControl::CreateNode() { return DefaultNodeClass(this); }

int TCustomdxTreeListControl::GetNodeImageIndex(const TdxTreeListNode* node) {
  TdxTreeListTextNode* text = AsTextNode(node);
  // A node without texts answers image 0, but -1 for the selected and state images in the two
  // methods below. The handler starts from this value and may replace it.
  int index = text ? text->FImageIndex : 0;
  if (OnGetImageIndex) PaintWalks().Raise([&] {
    CallHandler(OnGetImageIndex, this, const_cast<TdxTreeListNode*>(node), index);
  });
  return index;
}

int TCustomdxTreeListControl::GetNodeSelectedIndex(const TdxTreeListNode* node) {
  TdxTreeListTextNode* text = AsTextNode(node);
  int index = text ? text->FSelectedIndex : -1;
  if (OnGetSelectedIndex) PaintWalks().Raise([&] {
    CallHandler(OnGetSelectedIndex, this, const_cast<TdxTreeListNode*>(node), index);
  });
  return index;
}

int TCustomdxTreeListControl::GetNodeStateIndex(const TdxTreeListNode* node) {
  TdxTreeListTextNode* text = AsTextNode(node);
  int index = text ? text->FStateIndex : -1;
  if (OnGetStateIndex) PaintWalks().Raise([&] {
    CallHandler(OnGetStateIndex, this, const_cast<TdxTreeListNode*>(node), index);
  });
  return index;
}

void TCustomdxTreeListControl::SetNodeImageIndex(TdxTreeListNode* node, int value) {
  TdxTreeListTextNode* text = AsTextNode(node);
  if (!text || value == GetNodeImageIndex(node)) return;
  text->FImageIndex = value;
  NodeChanged(node, false);
}

void TCustomdxTreeListControl::SetNodeSelectedIndex(TdxTreeListNode* node, int value) {
  TdxTreeListTextNode* text = AsTextNode(node);
  if (!text || value == GetNodeSelectedIndex(node)) return;
  text->FSelectedIndex = value;
  NodeChanged(node, false);
}

void TCustomdxTreeListControl::SetNodeStateIndex(TdxTreeListNode* node, int value) {
  TdxTreeListTextNode* text = AsTextNode(node);
  if (!text || value == GetNodeStateIndex(node)) return;
  text->FStateIndex = value;
  NodeChanged(node, false);
}

WideString TCustomdxTreeListControl::GetNodeString(const TdxTreeListNode* node, int column) {
  TdxTreeListTextNode* text = AsTextNode(node);
  // Nodes hold only as many texts as were set, so a column past the last one reads as empty text
  // and is not an error.
  if (!text || column < 0 || column >= text->Strings.Count()) return {};
  return text->Strings.Get(column);
}

Variant TCustomdxTreeListControl::GetNodeVariant(const TdxTreeListNode* node, int column) {
  return Variant(GetNodeString(node, column));
}

void TCustomdxTreeListControl::SetNodeString(TdxTreeListNode* node, int column, const WideString& value) {
  TdxTreeListTextNode* text = AsTextNode(node);
  // A column past the size bound names no column there can be: ignored as one below zero is,
  // rather than padding the node with empty texts until memory runs out.
  if (!text || column < 0 || column >= kMaxSize) return;
  // The texts are filled up so that Put finds its entry: setting column 3 on a node with one text
  // first adds three empty ones.
  PadStrings(text->Strings, column);
  text->Strings.Put(column, value);
  NodeChanged(node, false);
}

void TCustomdxTreeListControl::SetNodeVariant(TdxTreeListNode* node, int column, const Variant& value) {
  // The store may re-sort through the program's handlers, which may free the node.
  if (FollowNode(node, [&] { SetNodeString(node, column, VarToStr(value)); }) && LockUpdate() == 0)
    NodeChanged(node, false);
}

void TCustomdxTreeListControl::DeleteNodeColumnData(TdxTreeListNode* node, int column) {
  TdxTreeListTextNode* text = AsTextNode(node);
  // The later texts move down by one, as the indexes of the later columns do when this one leaves
  // the list. A node with fewer texts has nothing to remove.
  if (text && column >= 0 && column < text->Strings.Count()) text->Strings.Delete(column);
}

void TCustomdxTreeListControl::ForEachNode(const std::function<void(TdxTreeListNode*)>& action) {
  std::vector<TdxTreeListNode*> stack;
  // Hidden nodes are visited too, before the visible ones, so column data stays in step in nodes
  // that are not shown at the moment.
  const TdxTreeListNodeList& hidden = HiddenNodes();
  stack.insert(stack.end(), hidden.rbegin(), hidden.rend());
  for (int i = Count() - 1; i >= 0; --i) stack.push_back(GetItem(i));
  while (!stack.empty()) {
    TdxTreeListNode* node = stack.back();
    stack.pop_back();
    // The children are read after the action, and the stack holds plain pointers, so the action
    // may change a node's data but must not free nodes. Children are pushed last to first, which
    // makes the walk visit each node before its children and keeps their order.
    action(node);
    for (int i = node->Count() - 1; i >= 0; --i) stack.push_back(node->GetItem(i));
  }
}

void TCustomdxTreeListControl::MoveColumnData(int oldIndex, int newIndex) {
  if (oldIndex < 0 || newIndex < 0 || oldIndex == newIndex) return;
  ForEachNode([&](TdxTreeListNode* node) {
    TdxTreeListTextNode* text = AsTextNode(node);
    if (!text) return;
    TStringList& strings = text->Strings;
    // Both places must exist before the move, because a node may hold fewer texts than there are
    // columns.
    PadStrings(strings, newIndex);
    PadStrings(strings, oldIndex);
    WideString moved = strings.Get(oldIndex);
    TObject* object = strings.Objects(oldIndex);
    if (oldIndex < newIndex) {
      if (newIndex == strings.Count() - 1)
        strings.AddObject(moved, object);
      else
        strings.InsertObject(newIndex + 1, moved, object);
      strings.Delete(oldIndex);
    } else {
      strings.InsertObject(newIndex, moved, object);
      // Moving towards the front pushes the old entry one place on. From 3 to 1, A, B, C, D
      // becomes A, D, B, C, D, and the entry at 4 is the one to delete.
      strings.Delete(oldIndex + 1);
    }
  });
}

// ---- streaming and messages

void TCustomdxTreeListControl::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) {
  // A column is streamed with the form that owns it; CustomStoring hands over the others as well.
  for (TdxTreeListColumn* column : FColumns)
    if (CustomStoring || column->Owner() == root) proc(column);
}

void TCustomdxTreeListControl::Loaded() {
  TCustomdxTreeList::Loaded();
  // Changes during loading were passed over in ColumnChanged, so the rows are settled here. The
  // sort list is then built from the streamed orders, and a saved layout comes last so that it
  // overrides what the form contains.
  RefreshRowIndexes();
  FSortedColumns.clear();
  RebuildSortedColumns();
  LayoutChanged();
  AutoLoadLayout();
}

void TCustomdxTreeListControl::CMFontChanged(TMessage& message) {
  TVK_INHERITED(message);
  WithinUpdate(*this, [&] {
    for (TdxTreeListColumn* column : FColumns) column->RefreshDefaultFont();
  });
}

void TCustomdxTreeListControl::CMCursorChanged(TMessage& message) {
  TVK_INHERITED(message);
  // A cursor set from outside becomes the one hot tracking returns to.
  if (!FCursorChange) FDefaultCursor = Cursor();
}

void TCustomdxTreeListControl::CMWinIniChange(TMessage& message) {
  TVK_INHERITED(message);
  // Columns are no controls: they hear of the new settings through their tree list.
  for (TdxTreeListColumn* column : FColumns) {
    // Each column gets its own copy, so a result one of them writes reaches neither the next
    // column nor the sender.
    TMessage copy = message;
    column->Dispatch(copy);
  }
}

TVK_MESSAGE_MAP(TCustomdxTreeListControl, {CM_FONTCHANGED, &TCustomdxTreeListControl::CMFontChanged},
                {CM_CURSORCHANGED, &TCustomdxTreeListControl::CMCursorChanged},
                {CM_WININICHANGE, &TCustomdxTreeListControl::CMWinIniChange})

// ---- sorting, best fit and line counts

bool TCustomdxTreeListControl::DoColumnSorting(TdxTreeListColumn* column) {
  bool allow = true;
  if (OnColumnSorting) CallHandler(OnColumnSorting, this, column, allow);
  return allow;
}

void TCustomdxTreeListControl::ToggleColumnSort(TdxTreeListColumn* column) {
  // The handler can refuse the sorting, or delete the column and still allow it, so both are
  // checked.
  if (!DoColumnSorting(column) || !HasColumn(column)) return;
  if (FlagClearSort)
    column->SetSorted(csNone);
  else
    column->SetSorted(column->Sorted() == csUp ? csDown : csUp);
}

void TCustomdxTreeListControl::ResetColumnSorts() {
  FSortedColumns.clear();
  // The fields are cleared directly, so the marks and the sort list go without a new sort for each
  // column.
  for (TdxTreeListColumn* column : FColumns) column->FSorted = csNone;
}

void TCustomdxTreeListControl::CreateWnd() {
  TCustomdxTreeList::CreateWnd();
  // A fit asked for before the window existed is made up here, for all columns, even if it was
  // asked for only one.
  if (NeedToApplyBestFit) ApplyBestFit(nullptr);
}

void TCustomdxTreeListControl::ApplyBestFit(TdxTreeListColumn* column) {
  // A column the program deleted meanwhile (in a cell's text of one fitted before) has no width to fit.
  if (column && !HasColumn(column)) return;
  if (!HandleAllocated()) {
    // Without a window the request is only remembered, and CreateWnd carries it out.
    NeedToApplyBestFit = true;
    return;
  }
  TControlCanvas canvas;
  canvas.SetControl(this);
  canvas.Font().Assign(Font());
  // Half the width of a digit and one pixel, added on both sides at the end: a digit 7 pixels wide
  // gives a margin of 4 and adds 8.
  const int margin = canvas.TextWidth(L"0") / 2 + 1;
  const int firstBand = FBands->GetAbsoluteIndex(0);
  auto fit = [&](TdxTreeListColumn* c) {
    // Columns at the first place of the first visible band hold the tree itself, so their cells
    // also need room for the indents and images.
    const bool treeColumn = c->Visible() && c->BandIndex() == firstBand && c->ColIndex() == 0;
    canvas.Font().Assign(c->IsAssigned(cvFont) ? c->Font() : Font());
    const int rootLevels = FShowRoot && PaintStyle() == psStandard ? 1 : 0;
    // Levels times the indent, and the images beside them, summed in 64 bits.
    std::int64_t widest = 0;
    // Every node in order, its level kept on the way down and up rather than climbed for. A cell's
    // text may come from the program's code, which may delete the column (then it is not fitted)
    // or nodes (then the walk starts again from the top, once; after that it ends there).
    int level = 0, restarts = 0;
    TdxTreeListNode* node = TopNode();
    while (node) {
      const uint64_t freed = FreedNodeCount();
      std::int64_t width = c->GetBestFit(canvas, node);
      if (!HasColumn(c)) return;
      // The state and the images are the program's to answer too, and may free nodes: each is
      // asked only while none has gone.
      const auto none = [&] { return FreedNodeCount() == freed; };
      if (treeColumn && none()) {
        // Each level takes one indent, and the root lines one more when they are shown: level 2
        // with root lines and an indent of 19 needs 57 pixels.
        width += std::int64_t(level + rootLevels) * Indent();
        if (node->StateIndex() != -1 && none() && StateImages()) width += StateImages()->Width();
        TImageList* images = none() ? GetNodeImages(node) : nullptr;
        if (images && none() && (node->ImageIndex() != -1 || (none() && node->SelectedIndex() != -1)) && none())
          width += images->Width();
      }
      if (!none()) {
        if (restarts++ > 0) break;
        widest = 0;
        level = 0;
        node = TopNode();
        continue;
      }
      widest = std::max(widest, width);
      node = NextKeepingLevel(node, level);
    }
    widest += c->ExtraWidth;
    canvas.Font().Assign(FHeaderFont);
    // The header must fit as well: its caption in the header font, with 15 pixels more unless the
    // column's filter is disabled.
    widest = std::max<std::int64_t>(widest, canvas.TextWidth(c->Caption()) + (c->DisableFilter() ? 0 : 15));
    if (c->Sizing()) c->SetWidth(ClampSize(widest + 2 * margin));
  };
  if (column)
    fit(column);
  else
    WithinUpdate(*this, [&] {
      // The walk goes over a copy of the list, because fitting runs program code that may delete
      // columns and so change FColumns under the loop.
      for (TdxTreeListColumn* c : std::vector<TdxTreeListColumn*>(FColumns))
        if (HasColumn(c)) fit(c);
    });
  NeedToApplyBestFit = false;
}

void TCustomdxTreeListControl::ApplyBandBestFit(int band) {
  // The band's columns are taken once the update began: its start stores an open editor's value
  // through the program's handlers, which may delete columns.
  WithinUpdate(*this, [&] {
    // The columns are collected before any is fitted, since a fit can change the rows being
    // counted. A column deleted meanwhile is left out by the check at the start of ApplyBestFit.
    std::vector<TdxTreeListColumn*> columns;
    for (int row = 0; row < GetHeaderRowCount(band); ++row)
      for (int col = 0; col < GetHeaderColCount(band, row); ++col)
        if (TdxTreeListColumn* column = ColumnAt(GetHeaderAbsoluteIndex(band, row, col))) columns.push_back(column);
    for (TdxTreeListColumn* column : columns) ApplyBestFit(column);
  });
  DoChangedColumnsWidth();
}

void TCustomdxTreeListControl::ApplyColumnBestFit(int column) {
  if (TdxTreeListColumn* c = ColumnAt(column)) ApplyBestFit(c);
  DoChangedColumnsWidth();
}

void TCustomdxTreeListControl::HeaderPanelBestFit() {
  int deepest = -1;
  // The stored row is used, not the present one, so a panel that had to shrink can grow back to
  // the rows its columns were given. Stored rows 0 and 2 ask for 3 rows, and the setter limits
  // that to the maximum. Without visible columns the count stays as it is.
  for (TdxTreeListColumn* column : FColumns)
    if (column->Visible()) deepest = std::max(deepest, column->StoredRowIndex());
  if (deepest < 0) return;
  FSetAutoHeaderPanelRowCount = true;
  TFinally reset([this] { FSetAutoHeaderPanelRowCount = false; });
  // A stored row of INT_MAX (a damaged layout) still asks for the most rows the panel has.
  SetHeaderPanelRowCount(int(std::min<std::int64_t>(std::int64_t(deepest) + 1, INT_MAX)));
}

bool TCustomdxTreeListControl::ColumnCalcLineCount(TdxTreeListNode* node, int absoluteIndex, int& lineHeight,
                                                   int& lineCount, bool gridFlag, bool inflateFlag,
                                                   int maxLineCount, int textHeight, int boundsWidth,
                                                   const WideString& text) {
  TdxTreeListColumn* column = ColumnAt(absoluteIndex);
  if (!column) return false;
  // The handler may give the line count and height itself; its done ends the method, and its
  // values are used as they are, without the addition at the end.
  bool done = false;
  if (OnCalcRowLineHeight) {
    PaintWalks().Raise([&] {
      CallHandler(OnCalcRowLineHeight, this, node, column, text, boundsWidth, textHeight, maxLineCount, inflateFlag,
                  gridFlag, lineCount, lineHeight, done);
    });
    if (done) return true;
  }
  // The shared cell record is filled as if the text were to be drawn in several lines, with
  // neutral colours and no selection, because only the wrapping counts here. The font must be the
  // column's own when it has one, or the lines would be measured too high or too low.
  TdxTreeListCellViewData& cell = CellViewData();
  cell.Cell_Brush = Brush().Handle();
  cell.Cell_Font = (column->IsAssigned(cvFont) ? column->Font() : Font()).Handle();
  cell.Cell_BkColor = TColor(0);
  cell.Cell_TextColor = TColor(0);
  cell.Cell_Alignment = column->Alignment();
  cell.Cell_Text = text;
  cell.Cell_TextLength = 0;
  cell.Cell_InvertSelect = cell.Cell_LeftEdge = cell.Cell_RightEdge = cell.Cell_InvertText = false;
  cell.Cell_DrawEndEllipsis = cell.Cell_DrawPathEllipsis = false;
  cell.Cell_MultiLine = true;
  cell.Cell_Node = node;
  cell.Cell_IsNullNode = false;
  cell.Cell_SelectionColor = FHighlightColor;
  cell.Cell_CellBrush = cell.Cell_Brush;
  cell.Cell_CellColor = cell.Cell_BkColor;
  cell.Cell_HotTrackNode = IsHotTrackedCell(node, absoluteIndex);
  const RECT bounds{-2, -2, boundsWidth + 2, textHeight + 2};
  cell.Cell_Rect = bounds;
  TFinally scope([this, column] {
    if (HasColumn(column)) column->SetActualNode(nullptr);
  });
  column->SetActualNode(node);
  TdxEditViewData* viewData = column->GetViewData();
  column->PrepareViewData(*viewData, cell);
  viewData->ViewBounds = bounds;
  // The column's view data also serves DrawCellValue, so the measuring mode is switched off again
  // on every way out.
  TFinally measuring([viewData] { viewData->CalcHeight = false; });
  const TdxInplaceEditClass& editClass = column->GetEditorClass()->Functions();
  TdxEditViewInfo viewInfo;
  editClass.CalcViewInfo(*viewData, false, viewInfo);
  // The editor class runs its normal drawing in measuring mode and leaves the number and height of
  // the lines in the view data. Measuring and painting share one routine, so the text breaks at
  // the same places in both.
  viewData->CalcHeight = true;
  viewData->LineCount = 0;
  HDC screen = GetDC(nullptr);
  TFinally screenDC([screen] { ReleaseDC(nullptr, screen); });
  editClass.DrawClientArea(screen, viewData->ViewBounds, *viewData, false);
  if (viewData->LineCount > 0) {
    lineHeight = viewData->LineHeight;
    lineCount = viewData->LineCount;
    // Any limit below none (-1) is none: a count is never cut below zero lines.
    if (maxLineCount >= 0 && lineCount > maxLineCount) {
      // The height is cut together with the count: a text of 5 lines with a limit of 3 reports 3
      // lines and the height of those 3.
      lineCount = maxLineCount;
      lineHeight = LinesDown(0, maxLineCount, viewData->LineTextHeight);
    }
  } else {
    lineCount = 1;
  }
  // The height gets 3 pixels more. The sum is made in 64 bits and clamped, since a handler or a
  // long text may bring it near the int limit.
  lineHeight = ClampSize(std::int64_t(lineHeight) + 3, INT_MIN, INT_MAX);
  return true;
}

// ---- the layout store

namespace {

// These are the values WriteLayoutValues puts directly under the path. A value added there must be
// added here too, or EraseLayoutValues leaves it behind.
constexpr const wchar_t* kLayoutValueNames[] = {L"ShowGrid", L"ShowPreviewGrid", L"BandRowCount", L"DefaultRowHeight",
                                                L"HeaderPanelRowCount"};

// A store wrapper over a store object that lives as long as it.
template <class S>
struct TLayoutStore {
  // Declared before the wrapper, which points to it: members are destroyed in reverse order, so
  // the wrapper goes first.
  S Store;
  TdxRegIniWrapper Wrapper;
  explicit TLayoutStore(const WideString& name) : Store(name) { Wrapper.SetRegIniObject(&Store); }
};
using TRegistryLayoutStore = TLayoutStore<TRegIniFile>;
using TIniLayoutStore = TLayoutStore<TMemIniFile>;

// Orders remembered (stored index, item) pairs by the stored index; equal indexes keep their order.
template <class T>
void OrderByStoredIndex(std::vector<std::pair<int, T*>>& items) {
  std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

}  // namespace

void TCustomdxTreeListControl::SetParent(TWinControl* parent) {
  TCustomdxTreeList::SetParent(parent);
  if (!parent) return;
  TCustomForm* form = GetParentForm(this);
  // The form's name is remembered while there is a parent, because SaveToIniFile needs it when the
  // control is destroyed and may have none by then. Removing the parent therefore keeps the last
  // name.
  FParentFormName = form ? form->Name() : WideString();
}

void TCustomdxTreeListControl::BeginLoadLayout() {
  BeginUpdate();
  if (IsMultiSort()) BeginSorting();
}

void TCustomdxTreeListControl::EndLoadLayout() {
  // The sorting lock is released first and the update ends after it, even if the sort throws, so
  // the control cannot stay locked.
  TFinally endUpdate([this] { EndUpdate(); });
  if (IsMultiSort()) EndSorting();
}

void TCustomdxTreeListControl::ReadLayoutValues(TdxRegIniWrapper& store, const WideString& path) {
  SetShowGrid(store.ReadBool(path, L"ShowGrid", FShowGrid));
  SetShowPreviewGrid(store.ReadBool(path, L"ShowPreviewGrid", FShowPreviewGrid));
  SetBandRowCount(store.ReadInteger(path, L"BandRowCount", FBandRowCount));
  SetDefaultRowHeight(store.ReadInteger(path, L"DefaultRowHeight", DefaultRowHeight()));
  const int headerRows = store.ReadInteger(path, L"HeaderPanelRowCount", FHeaderPanelRowCount);
  // WriteLayoutValues stores -1 when the panel height was automatic, and the option is then left
  // alone. A real count switches the option off first. As with the other values, a missing entry
  // falls back to the present setting.
  if (headerRows != -1) {
    SetOptionsEx(OptionsEx() & ~OptionBit(aoAutoHeaderPanelHeight));
    SetHeaderPanelRowCount(headerRows);
  }
}

void TCustomdxTreeListControl::ReadColumnLayout(TdxRegIniWrapper& store, const WideString& section,
                                                TdxTreeListColumn* column) {
  column->SetVisible(store.ReadBool(section, L"Visible", column->Visible()));
  column->SetWidth(store.ReadInteger(section, L"Width", column->Width()));
  const int sorted = store.ReadInteger(section, L"Sorted", int(column->Sorted()));
  // A number outside the sort values, as from a damaged store, leaves the column's sort as it is.
  column->SetSorted(sorted >= csNone && sorted <= csUp ? TdxTreeListColumnSort(sorted) : column->Sorted());
  column->SetSortedOrder(store.ReadInteger(section, L"SortedOrder", -1));
}

void TCustomdxTreeListControl::WriteLayoutValues(TdxRegIniWrapper& store, const WideString& path) {
  store.WriteBool(path, L"ShowGrid", FShowGrid);
  store.WriteBool(path, L"ShowPreviewGrid", FShowPreviewGrid);
  store.WriteInteger(path, L"BandRowCount", FBandRowCount);
  store.WriteInteger(path, L"DefaultRowHeight", DefaultRowHeight());
  store.WriteInteger(path, L"HeaderPanelRowCount", IsAutoHeaderPanelHeight() ? -1 : FHeaderPanelRowCount);
  for (int k = 0; k < FBands->Count(); ++k) {
    TdxTreeListBand* band = FBands->GetItem(k);
    const WideString section = path + L"\\Band\\Band" + std::to_wstring(k);
    // The section is named after the band's position, which may differ when the layout is loaded,
    // so the ID is stored to find the same band again.
    store.WriteInteger(section, L"ID", band->ID());
    store.WriteBool(section, L"Visible", band->Visible());
    store.WriteInteger(section, L"Index", k);
    store.WriteInteger(section, L"Width", band->Width());
  }
}

void TCustomdxTreeListControl::WriteColumnLayout(TdxRegIniWrapper& store, const WideString& section,
                                                 TdxTreeListColumn* column) {
  store.WriteInteger(section, L"BandIndex", column->BandIndex());
  store.WriteInteger(section, L"RowIndex", column->RowIndex());
  store.WriteInteger(section, L"ColIndex", column->ColIndex());
  store.WriteBool(section, L"Visible", column->Visible());
  store.WriteInteger(section, L"Index", column->Index());
  store.WriteInteger(section, L"Width", column->Width());
  store.WriteInteger(section, L"Sorted", int(column->Sorted()));
  // The order written is the column's place in the live sort list, since that is what the sort
  // uses; a column that is not in it gets -1.
  const auto sortedAt = std::find(FSortedColumns.begin(), FSortedColumns.end(), column);
  store.WriteInteger(section, L"SortedOrder",
                     sortedAt == FSortedColumns.end() ? -1 : int(sortedAt - FSortedColumns.begin()));
  store.WriteInteger(section, L"StoredRowIndex", column->StoredRowIndex());
}

void TCustomdxTreeListControl::EraseLayoutValues(TdxRegIniWrapper& store, const WideString& path) {
  store.EraseSection(path + L"\\Band");
  store.EraseSection(path + L"\\Columns");
  for (const wchar_t* name : kLayoutValueNames) store.DeleteKey(path, name);
}

void TCustomdxTreeListControl::SaveLayout(TdxRegIniWrapper& store, const WideString& path) {
  const WideString p = NormalizeRegistryPath(path);
  if (!store.RegIniObject()->Is<TRegIniFile>()) {
    // Only this layout's own sections: another control's name may begin with this one's. At the
    // root every section begins with the separator, so only the layout's own branches go.
    store.EraseSection(p);
    if (p.empty()) {
      store.Erase(L"\\Band\\");
      store.Erase(L"\\Columns\\");
    } else {
      store.Erase(p + L"\\");
    }
  }
  WriteLayoutValues(store, p);
  for (TdxTreeListColumn* column : FColumns) WriteColumnLayout(store, p + L"\\Columns\\" + column->Name(), column);
}

// Works in stages that depend on one another: the control's own values first, then the bands with
// their order, then the columns' looks and order, and last the band and row of each column, which
// need the bands in their final places.
void TCustomdxTreeListControl::LoadLayout(TdxRegIniWrapper& store, const WideString& path) {
  const WideString p = NormalizeRegistryPath(path);
  BeginLoadLayout();
  TFinally endLoad([this] { EndLoadLayout(); });
  ReadLayoutValues(store, p);
  // What a setter raises may free bands and columns (a sort's OnCompare, say): each is looked up
  // again after every setter before it is touched.
  std::vector<std::pair<int, TdxTreeListBand*>> bands;
  for (int k = 0; k < FBands->Count(); ++k) {
    const WideString section = p + L"\\Band\\Band" + std::to_wstring(k);
    const int id = store.ReadInteger(section, L"ID", -1);
    // A band the store does not know, or knows by another ID, is passed over and keeps its
    // settings.
    auto* band = id == -1 ? nullptr : static_cast<TdxTreeListBand*>(FBands->FindItemID(id));
    if (!band) continue;
    band->SetVisible(store.ReadBool(section, L"Visible", band->Visible()));
    if (!HasBand(band)) continue;
    band->SetWidth(store.ReadInteger(section, L"Width", band->Width()));
    if (!HasBand(band)) continue;
    bands.emplace_back(std::max(store.ReadInteger(section, L"Index", band->Index()), 0), band);
  }
  OrderByStoredIndex(bands);
  // Bands are placed from the lowest stored index up, each at the next free place, so one already
  // placed is not moved again. Stored indexes 2, 0, 1 for X, Y, Z give Y, Z, X at 0, 1, 2, and
  // gaps or doubles in the store do no harm.
  for (std::size_t i = 0, index = 0; i < bands.size(); ++i)
    if (HasBand(bands[i].second)) bands[i].second->SetIndex(int(index++));

  std::vector<std::pair<int, TdxTreeListColumn*>> columns;
  for (TdxTreeListColumn* column : std::vector<TdxTreeListColumn*>(FColumns)) {
    if (!HasColumn(column)) continue;
    const WideString section = p + L"\\Columns\\" + column->Name();
    const int index = std::max(store.ReadInteger(section, L"Index", column->Index()), 0);
    ReadColumnLayout(store, section, column);
    if (HasColumn(column)) columns.emplace_back(index, column);
  }
  OrderByStoredIndex(columns);
  for (std::size_t i = 0, index = 0; i < columns.size(); ++i)
    if (HasColumn(columns[i].second)) columns[i].second->SetIndex(int(index++));

  {
    // Empty rows must not be closed up while only some columns are placed. If the column of row 0
    // came last, one already put in row 1 would be moved up to 0. ColumnChanged tidies the rows
    // once after the lock is gone.
    TCountScope lockRowIndexes(LockRefreshRowIndexes);
    for (TdxTreeListColumn* column : std::vector<TdxTreeListColumn*>(FColumns)) {
      if (!HasColumn(column)) continue;
      const WideString section = p + L"\\Columns\\" + column->Name();
      column->SetBandIndex(store.ReadInteger(section, L"BandIndex", column->BandIndex()));
      if (!HasColumn(column)) continue;
      column->SetRowIndex(store.ReadInteger(section, L"RowIndex", column->RowIndex()));
      if (!HasColumn(column)) continue;
      // The stored row comes after the row itself, because it is raised to at least the column's
      // present row.
      column->SetStoredRowIndexRead(store.ReadInteger(section, L"StoredRowIndex", column->StoredRowIndex()));
    }
  }
  ColumnChanged(nullptr);
  if (IsMultiSort()) {
    // The setters added the columns to the sort list as they were read, so it is built again in
    // the saved order of the sort keys.
    FSortedColumns.clear();
    RebuildSortedColumns();
  }
}

void TCustomdxTreeListControl::RebuildSortedColumns() {
  for (TdxTreeListColumn* column : FColumns)
    if (column->Sorted() != csNone) AddSortedColumn(column);
  // The sort is stable, so columns with equal orders, such as the -1 of columns without a saved
  // one, keep their order in the list.
  std::stable_sort(FSortedColumns.begin(), FSortedColumns.end(),
                   [](TdxTreeListColumn* a, TdxTreeListColumn* b) { return a->SortedOrder() < b->SortedOrder(); });
}

void TCustomdxTreeListControl::SaveToRegistry(const WideString& regPath) {
  TRegistryLayoutStore store(L"");
  SaveLayout(store.Wrapper, regPath);
}

void TCustomdxTreeListControl::LoadFromRegistry(const WideString& regPath) {
  const WideString path = NormalizeRegistryPath(regPath);
  {
    TRegistry probe;
    // The key is opened without being created. When it is missing there is no saved layout, and
    // the control is left untouched.
    if (!probe.OpenKey(path, false)) return;
  }
  TRegistryLayoutStore store(L"");
  LoadLayout(store.Wrapper, path);
}

void TCustomdxTreeListControl::EraseRegistryEntries(const WideString& regPath) {
  TRegistryLayoutStore store(L"");
  EraseLayoutValues(store.Wrapper, NormalizeRegistryPath(regPath));
}

void TCustomdxTreeListControl::SaveToIniFile(const WideString& fileName) {
  TIniLayoutStore store(fileName);
  // Without a section name of its own the control uses the form's and its own name, as in
  // MainForm_Tree. The loading method builds the same name, and the two must match for a layout to
  // be found again.
  SaveLayout(store.Wrapper, FIniSectionName.empty() ? FParentFormName + L"_" + Name() : FIniSectionName);
  // The INI store collects its changes in memory, and nothing reaches the file before this call.
  store.Store.UpdateFile();
}

void TCustomdxTreeListControl::LoadFromIniFile(const WideString& fileName) {
  WideString section = FIniSectionName;
  if (section.empty()) {
    TCustomForm* form = GetParentForm(this);
    section = (form ? form->Name() : WideString()) + L"_" + Name();
  }
  TIniLayoutStore store(fileName);
  LoadLayout(store.Wrapper, section);
}

void TCustomdxTreeListControl::AutoLoadLayout() {
  // Loaded can run more than once, so the flag limits the loading to the first time. In the
  // designer the form's own settings are kept.
  if (FLoadedLayout || (ComponentState() & csDesigning)) return;
  FLoadedLayout = true;
  if (Op(aoStoreToRegistry) && !FRegistryPath.empty()) {
    // Read, erase, read again: the key stays, its layout entries are gone until the next save.
    LoadFromRegistry(FRegistryPath);
    EraseRegistryEntries(FRegistryPath);
    LoadFromRegistry(FRegistryPath);
  }
  // The INI file is read after the registry, so with both options on its values win.
  if (Op(aoStoreToIniFile) && !FIniFileName.empty()) LoadFromIniFile(FIniFileName);
}

void TCustomdxTreeListControl::AutoSaveLayout() {
  if (FSavedLayout || (ComponentState() & csDesigning)) return;
  // The mark is set before the writing, so a save that fails is not tried again.
  FSavedLayout = true;
  if (Op(aoStoreToRegistry) && !FRegistryPath.empty()) SaveToRegistry(FRegistryPath);
  if (Op(aoStoreToIniFile) && !FIniFileName.empty()) SaveToIniFile(FIniFileName);
}

void TCustomdxTreeListControl::SaveLayoutBeforeDestruction() noexcept {
  try {
    AutoSaveLayout();
  } catch (...) {
    // This runs inside the destructor, where an exception that got out would end the program. It
    // is reported instead, and the destruction goes on.
    Application().HandleException(this);
  }
}

// ---- the designer

TdxTreeListDesigner::TdxTreeListDesigner(TCustomdxTreeListControl* treeList) : TreeList(treeList) {
  if (TreeList) {
    // A tree list has one designer at a time, so a new one deletes the one before it and takes its
    // place.
    delete TreeList->FDesigner;
    TreeList->FDesigner = this;
  }
}

TdxTreeListDesigner::~TdxTreeListDesigner() {
  // The link is cleared only if it still points here, so a designer that has been replaced cannot
  // cut off its successor.
  if (TreeList && TreeList->FDesigner == this) TreeList->FDesigner = nullptr;
}

}  // namespace tvk

namespace tvk {

bool TCustomdxTreeListControl::IsClickEdit(int column, TdxTreeListNode* node, int x, int y) {
  return FSingleClickCheckEdit && IsCheckBoxAt(column, node, x, y);
}

bool TCustomdxTreeListControl::IsCheckBoxAt(int column, TdxTreeListNode* node, int x, int y) {
  TdxTreeListColumn* c = ColumnAt(column);
  if (!c || !node) return false;
  // The cell's image handlers may free nodes: no edit for a click on one gone.
  const uint64_t freed = FreedNodeCount();
  // The column is an absolute index, while the cell's rectangle is asked for by the visible one.
  // An empty rectangle means the cell is not on view and cannot be hit.
  const RECT cell = CellRect(node, GetFocusedVisibleIndex(column));
  if (FreedNodeCount() != freed || cell.right <= cell.left) return false;
  // The clicked node's cell: a column that borrows another's behaviour node by node answers for it.
  TdxTreeListNode* const actual = c->ActualNode();
  c->SetActualNode(node);
  // The earlier node is put back, not cleared, because this may be called while the column is
  // already answering for another node.
  TFinally restore([c, actual] { c->SetActualNode(actual); });
  return c->GetEditorClass()->Functions().DoesEditorNeedActivating(cell, c->EditorAlignment(), x, y);
}

bool TCustomdxTreeListControl::IsEditButtonHit(TdxTreeListNode* node, int column, bool focused) {
  const bool always = TCustomdxTreeList::IsEditButtonHit(node, column, focused);
  TdxTreeListColumn* c = ColumnAt(column);
  // The column is asked only when the base class would show the button, so it can take the button
  // away but not add one.
  return always && c ? c->ShowEditButton(always) : always;
}

bool TCustomdxTreeListControl::CanHotTrackCellAt(int x, int y, int32_t& activeIndex, int column,
                                                 TdxTreeListNode* node) {
  if (TCustomdxTreeList::CanHotTrackCellAt(x, y, activeIndex, column, node)) return true;
  TdxTreeListColumn* c = ColumnAt(column);
  return c && c->IsCellHotTrack();
}

void TCustomdxTreeListControl::DoHotTrackNode(const TdxTreeListHotTrackInfo& info, TCursor& cursor) {
  // The column proposes a cursor first, and the base class then goes on with that choice.
  if (TdxTreeListColumn* c = ColumnAt(info.Column)) c->GetHotTrackCursor(info.Node, cursor);
  TCustomdxTreeList::DoHotTrackNode(info, cursor);
}

}  // namespace tvk
