#include "TreeListPublished.h"

#include <algorithm>
#include <functional>
#include <memory>

#include "Convert.h"

namespace tvk {

namespace {

template <class W>
void WithinSelection(TCustomdxTreeList& tree, W&& work) {
  WithinBracket([&tree] { tree.BeginSelection(); }, [&tree] { tree.EndSelection(); },
                [&] { WithinUpdate(tree, work); });
}

bool AddressLess(const TdxTreeListNode* a, const TdxTreeListNode* b) { return ComparePointers(a, b) < 0; }

int64_t BytesLeft(TStream& stream) { return stream.Size() - stream.Position(); }

[[noreturn]] void RaiseBadStream(const wchar_t* what) {
  throw EReadError(WideString(L"Invalid node stream: ") + what);
}

void RequireWholeRecord(TStream& stream, const wchar_t* what) {
  if (BytesLeft(stream) < kNodeRecordSize) RaiseBadStream(what);
}

}  // namespace

TdxTreeList::TdxTreeList(TComponent* owner) : TCustomdxTreeListControl(owner) {}

TdxTreeList::~TdxTreeList() {
  SaveLayoutBeforeDestruction();
  Destroying();  // the selection below is emptied without its events
  ClearSelection();
  PrepareDestroy();
}

// ---- selection

std::size_t TdxTreeList::SelectionPosition(const TdxTreeListNode* node) const {
  return std::size_t(std::lower_bound(FSelectedNodes.begin(), FSelectedNodes.end(), node, AddressLess) -
                     FSelectedNodes.begin());
}

bool TdxTreeList::IsNodeSelected(const TdxTreeListNode* node) {
  std::size_t at = SelectionPosition(node);
  return at < FSelectedNodes.size() && FSelectedNodes[at] == node;
}

TdxTreeListNode* TdxTreeList::SelectedNodes(int index) const {
  return index >= 0 && index < int(FSelectedNodes.size()) ? FSelectedNodes[std::size_t(index)] : nullptr;
}

void TdxTreeList::SelectNode(TdxTreeListNode* node, bool value) {
  if (!node || !IsMultiSelect()) return;
  std::size_t at = SelectionPosition(node);
  bool present = at < FSelectedNodes.size() && FSelectedNodes[at] == node;
  if (value == present) return;
  if (value) {
    if (!CanNodeSelected(node)) return;
    // The question's handler may have changed the selection.
    at = SelectionPosition(node);
    if (at < FSelectedNodes.size() && FSelectedNodes[at] == node) return;
    FSelectedNodes.insert(FSelectedNodes.begin() + std::ptrdiff_t(at), node);
  } else {
    FSelectedNodes.erase(FSelectedNodes.begin() + std::ptrdiff_t(at));
  }
  RECT r;
  GetNodeRowRect(node, r);
  InvalidateRows(r, false);
  NodeSelectionChanged(node);
}

void TdxTreeList::ClearSelection() {
  if (FSelectedNodes.empty()) return;
  if (!IsDestroying() && !ClearingNodes()) InvalidateSelection();
  if (OnSelectionChanged && !IsDestroying()) {
    // Each node selected as the clearing began is told once, while it is still selected: a
    // handler may select again (that stays) or free nodes (they left the selection as they went).
    const std::vector<TdxTreeListNode*> was = FSelectedNodes;
    for (auto it = was.rbegin(); it != was.rend(); ++it) {
      const std::size_t at = SelectionPosition(*it);
      if (at >= FSelectedNodes.size() || FSelectedNodes[at] != *it) continue;
      FSelectedNodes.erase(FSelectedNodes.begin() + std::ptrdiff_t(at));
      CallHandler(OnSelectionChanged, this, *it);
    }
  } else {
    FSelectedNodes.clear();
  }
  TCustomdxTreeListControl::ClearSelection();
}

void TdxTreeList::DeleteSelection() {
  TCustomdxTreeListControl::DeleteSelection();
  if (ClearingNodes()) {
    // Asked inside the emptying of the list (by one of its handlers): every node is going with
    // the emptying already, which frees each once; the selection only empties.
    FSelectedNodes.clear();
    return;
  }
  WithinUpdate(*this, [&] {
    // A freed node leaves the selection. One whose freeing is under way (a selected parent, while
    // the event of a selected child that goes with it calls here again) is left to that freeing.
    const auto notGoing = [](const TdxTreeListNode* node) { return !node->Deleting(); };
    for (auto next = std::find_if(FSelectedNodes.begin(), FSelectedNodes.end(), notGoing);
         next != FSelectedNodes.end(); next = std::find_if(FSelectedNodes.begin(), FSelectedNodes.end(), notGoing))
      delete *next;
  });
  FSelectedNodes.clear();
}

void TdxTreeList::SelectAll() {
  if (!IsMultiSelect() || Count() == 0) return;
  WithinSelection(*this, [&] {
    // A handler of the clearing or of the expanding may free the nodes: look again after each.
    ClearSelection();
    if (Count() == 0) return;
    if (IsExtMultiSelect()) {
      FullExpand();
      if (Count() == 0) return;
      // The last row shown: a node a handler kept closed ends the range at its own row.
      TdxTreeListNode* last = GetItem(Count() - 1);
      while (last->Count() > 0 && last->Expanded()) last = last->GetLastChild();
      SelectRange(GetItem(0), last);
    } else if (TdxTreeListNode* parent = FocusedNode() ? FocusedNode()->Parent() : nullptr) {
      SelectRange(parent->GetFirstChild(), parent->GetLastChild());
    } else {
      SelectRange(GetItem(0), GetItem(Count() - 1));
    }
  });
}

void TdxTreeList::SelectRange(TdxTreeListNode* node1, TdxTreeListNode* node2) {
  if (!node1 || !node2) return;
  WithinSelection(*this, [&] {
    if (CompareNodePositions(node1, node2) > 0) std::swap(node1, node2);
    MakeListNodes();
    int b = GetAbsoluteIndex(node1), c = GetAbsoluteIndex(node2);
    if (b < 0 || c < 0) return;
    TdxTreeListNode* savedFirst = FFirstSelectedNode;
    FFirstSelectedNode = GetAbsoluteNode(b);
    // The rows of the range as they stand now, each asked once: a handler of the questions may
    // move nodes (the rows then stand elsewhere, and a moved node would come up again), or free
    // them: the range then ends there, without the nodes that went.
    std::vector<TdxTreeListNode*> rows;
    for (int i = b; i <= c; ++i)
      if (TdxTreeListNode* node = GetAbsoluteNode(i)) rows.push_back(node);
    std::vector<TdxTreeListNode*> range;
    const uint64_t freed = FreedNodeCount();
    try {
      for (TdxTreeListNode* node : rows) {
        if (FreedNodeCount() != freed) break;
        if (CanNodeSelected(node)) range.push_back(node);
      }
    } catch (...) {
      FFirstSelectedNode = FreedNodeCount() == freed ? savedFirst : nullptr;
      throw;
    }
    if (FreedNodeCount() != freed) {
      MakeListNodes();
      std::erase_if(range, [this](const TdxTreeListNode* node) { return GetAbsoluteIndex(node) < 0; });
    }
    // The node kept aside may have gone too.
    FFirstSelectedNode = FreedNodeCount() == freed ? savedFirst : nullptr;
    std::sort(range.begin(), range.end(), AddressLess);
    std::vector<TdxTreeListNode*> merged;
    merged.reserve(range.size() + FSelectedNodes.size());
    std::set_union(range.begin(), range.end(), FSelectedNodes.begin(), FSelectedNodes.end(),
                   std::back_inserter(merged), AddressLess);
    FSelectedNodes = std::move(merged);
    if (OnSelectionChanged) {
      // Told once each, while still selected: a handler may free nodes or change the selection.
      const std::vector<TdxTreeListNode*> selected = FSelectedNodes;
      for (auto it = selected.rbegin(); it != selected.rend(); ++it)
        if (IsNodeSelected(*it)) CallHandler(OnSelectionChanged, this, *it);
    }
  });
}

void TdxTreeList::NodeDeleted(TdxTreeListNode* node, TdxTreeListNode* priorParent, bool wasVisible, bool wasLast,
                              TdxTreeListNode* nextVisible) {
  // A freed node leaves the selection whatever the options say now.
  std::size_t at = SelectionPosition(node);
  if (at < FSelectedNodes.size() && FSelectedNodes[at] == node) {
    FSelectedNodes.erase(FSelectedNodes.begin() + std::ptrdiff_t(at));
    // Told from the node's destruction: the handler's error goes to the application.
    if (!ClearingNodes()) RaiseForGoingNode([&] { CallGuarded(this, [&] { NodeSelectionChanged(node); }); });
  }
  if (FFirstSelectedNode == node) FFirstSelectedNode = nullptr;
  TCustomdxTreeListControl::NodeDeleted(node, priorParent, wasVisible, wasLast, nextVisible);
  RequestSortRefresh();
}

// ---- values and row questions

void TdxTreeList::GetNodeSortValue(TdxTreeListNode* node, int column, Variant& value) {
  WideString text = GetNodeString(node, column);
  if (IsCaseInsensitive() && !text.empty()) CharUpperBuffW(text.data(), DWORD(text.size()));
  value = Variant(text);
}

void TdxTreeList::ClearColumnsSorted() { ResetColumnSorts(); }

TdxTreeListColumn* TdxTreeList::SortedColumn() {
  if (IsMultiSort() && SortedColumnCount() > 0) return SortedColumns(0);
  TdxTreeListColumn* found = nullptr;
  for (int i = 0; i < ColumnCount() && !found; ++i)
    if (Columns(i)->Sorted() != csNone) found = Columns(i);
  if (found && IsMultiSort()) AddSortedColumn(found);
  return found;
}

void TdxTreeList::RefreshSorting() {
  if (!IsAutoSort()) return;
  WithinUpdate(*this, [&] {
    TdxTreeListColumn* column = SortedColumn();
    if (column && column->Sorted() != csNone) SortNodes(-1, column->Index(), column->Sorted() == csDown);
  });
}

void TdxTreeList::BeforeColumnSorted(TdxTreeListColumn* column) {
  (void)column;
  // A plain click sorts by one column only.
  if (IsAutoSort() && !FlagMultiSort && LockSorting() == 0) ClearColumnsSorted();
}

void TdxTreeList::AfterColumnSorted(TdxTreeListColumn* column) {
  if (IsMultiSort()) SortedColumn();
  if (column->Sorted() != csNone) AddSortedColumn(column);
  if (IsAutoSort() && LockSorting() == 0) SortNodes(-1, column->Index(), column->Sorted() == csDown);
}

void TdxTreeList::RequestSortRefresh() {
  if (ClearingNodes() || IsDestroying() || !IsAutoSortRefresh()) return;
  if (LockUpdate() != 0)
    NeededSortRefresh = true;
  else
    RefreshSorting();
}

void TdxTreeList::SetNodeString(TdxTreeListNode* node, int column, const WideString& value) {
  TCustomdxTreeListControl::SetNodeString(node, column, value);
  RequestSortRefresh();
}

void TdxTreeList::NodeInserted(TdxTreeListNode* node) {
  TCustomdxTreeListControl::NodeInserted(node);
  RequestSortRefresh();
}

void TdxTreeList::LayoutRefreshing() {
  TCustomdxTreeListControl::LayoutRefreshing();
  HideEditor();
  // A re-sort that raises is forgotten as one that ends: later layouts do not raise it again.
  TryFinally([&] { if (NeededSortRefresh && IsAutoSortRefresh() && !IsDestroying()) RefreshSorting(); },
             [&] { NeededSortRefresh = false; });
}

void TdxTreeList::SaveEditValue(TdxTreeListNode* node, int column, Variant& value, TdxInplaceEdit* editor) {
  TdxTreeListColumn* focused = Columns(GetFocusedAbsoluteIndex(column));  // Column is the editor's visible column
  if (!focused) {
    value = Variant(WideString());
    return;
  }
  // Each step may re-sort through the program's handlers, which may free the node or the
  // column: the store stops once either went.
  const std::weak_ptr<const bool> focusedAlive = focused->AliveWatch();
  const auto step = [&](const std::function<void()>& run) { return FollowNode(node, run) && !focusedAlive.expired(); };
  if (!step([&] { focused->AssignEditValue(node, editor, value); })) return;
  if (!OneEditUpdateIsEnough && !step([&] { SetNodeString(node, focused->Index(), focused->GetNodeText(node)); }))
    return;
  if ((IsRowAutoHeight() || (IsPreview() && IsAutoCalcPreviewLines())) &&
      !step([&] { WithinUpdate(*this, [&] { node->FRowHeight = 0; }); }))
    return;
  if (IsAutoSortRefresh() && !IsDestroying() && LockUpdate() == 0 && step([&] { RefreshSorting(); }))
    node->MakeVisible();
}

TdxGridIndicatorKind TdxTreeList::GetRowIndicatorKind(TdxTreeListNode* node, bool selected) {
  if (node && node->Focused()) return selected && IsMultiSelect() ? ikMultiArrow : ikArrow;
  return selected ? ikMultiDot : ikNone;
}

void TdxTreeList::GetPreviewText(TdxTreeListNode* node, WideString& text) {
  TCustomdxTreeListControl::GetPreviewText(node, text);
  if (OnGetPreviewText) PaintWalks().Raise([&] { CallHandler(OnGetPreviewText, this, node, text); });
}

int TdxTreeList::GetRowLineCount(TdxTreeListNode* node, int& lineHeight) {
  int count = TCustomdxTreeListControl::GetRowLineCount(node, lineHeight);
  if (OnGetRowLineCount) PaintWalks().Raise([&] { CallHandler(OnGetRowLineCount, this, node, count); });
  return count;
}

int TdxTreeList::GetPreviewLineCount(TdxTreeListNode* node) {
  int count = TCustomdxTreeListControl::GetPreviewLineCount(node);
  if (OnGetPreviewLineCount) PaintWalks().Raise([&] { CallHandler(OnGetPreviewLineCount, this, node, count); });
  return count;
}

void TdxTreeList::GetFooterCellText(TdxTreeListNode* node, int column, int level, WideString& text) {
  text.clear();
  if (OnGetFooterCellText) PaintWalks().Raise([&] {
    CallHandler(OnGetFooterCellText, this, node, Columns(column), level, text);
  });
}

bool TdxTreeList::IsExistRowFooterCell(TdxTreeListNode* node, int column, int level) {
  bool exist = false;
  if (OnIsExistRowFooterCell)
    PaintWalks().Raise([&] { CallHandler(OnIsExistRowFooterCell, this, node, Columns(column), level, exist); });
  return exist;
}

bool TdxTreeList::IsLevelFooter(int level) {
  bool exist = false;
  if (OnIsLevelFooter) PaintWalks().Raise([&] { CallHandler(OnIsLevelFooter, this, level, exist); });
  return exist;
}

// ---- the node stream

void TdxTreeList::WriteNodeRecord(TStream& stream, TdxTreeListNode* node) {
  auto* text = node->Is<TdxTreeListTextNode>() ? static_cast<TdxTreeListTextNode*>(node) : nullptr;
  int32_t strings = text ? text->Strings.Count() : 0;
  const int32_t record[7] = {24,
                             node->ImageIndex(),
                             node->SelectedIndex(),
                             node->StateIndex(),
                             int32_t(uint32_t(reinterpret_cast<uintptr_t>(node->Data()))),
                             node->Count(),
                             strings};
  stream.WriteBuffer(record, sizeof record);
  for (int32_t i = 0; i < strings; ++i) {
    std::string bytes = WideToAnsi(text->Strings.Get(i));
    stream.WriteValue(int32_t(bytes.size()));
    if (!bytes.empty()) stream.WriteBuffer(bytes.data(), bytes.size());
  }
}

void TdxTreeList::SaveNodes(TStream& stream) {
  // The record asks the program's handlers for each node's images: one that frees a node ends
  // the save as failed, touching no node it freed.
  const bool whole = PaintWalks().RunOutermost([&] {
    stream.WriteValue(int32_t(-1));
    stream.WriteValue(int32_t(Count()));
    // Depth first, parents before their children, without recursion.
    std::vector<TdxTreeListNode*> pending;
    for (int i = Count() - 1; i >= 0; --i) pending.push_back(GetItem(i));
    while (!pending.empty()) {
      TdxTreeListNode* node = pending.back();
      pending.pop_back();
      WriteNodeRecord(stream, node);
      for (int i = node->Count() - 1; i >= 0; --i) pending.push_back(node->GetItem(i));
    }
  });
  if (!whole) throw EWriteError(L"The nodes changed while they were saved");
}

int32_t TdxTreeList::ReadNodeRecord(TStream& stream, TdxTreeListNode* node) {
  int32_t length = stream.ReadValue<int32_t>();
  if (length < 24) RaiseBadStream(L"record length below 24");
  if (length > BytesLeft(stream)) RaiseBadStream(L"record past the end of the stream");
  int32_t fields[6];
  stream.ReadBuffer(fields, sizeof fields);
  if (length > 24) stream.Seek(length - 24, TSeekOrigin::soCurrent);
  int32_t children = fields[4], strings = fields[5];
  int lengthWidth = FStreamVersion != 0 ? 4 : 1;
  // Every string needs its length: a count beyond the bytes left is false. Children are
  // checked one by one as they are read, so the complete ones before a cut stay.
  if (children < 0) RaiseBadStream(L"child count");
  if (strings < 0 || int64_t(strings) * lengthWidth > BytesLeft(stream)) RaiseBadStream(L"string count");
  node->SetImageIndex(fields[0]);
  node->SetSelectedIndex(fields[1]);
  node->SetStateIndex(fields[2]);
  node->SetData(reinterpret_cast<void*>(uintptr_t(uint32_t(fields[3]))));
  std::string bytes;
  for (int32_t i = 0; i < strings; ++i) {
    int64_t size = lengthWidth == 4 ? int64_t(stream.ReadValue<int32_t>()) : int64_t(stream.ReadValue<uint8_t>());
    if (size < 0 || size > BytesLeft(stream)) RaiseBadStream(L"string length");
    bytes.resize(std::size_t(size));
    if (size > 0) stream.ReadBuffer(bytes.data(), std::size_t(size));
    SetNodeString(node, i, AnsiToWide(bytes));
  }
  return children;
}

void TdxTreeList::LoadNodeTree(TStream& stream, TdxTreeListNode* top) {
  struct TFrame {
    TdxTreeListNode* Node;
    int32_t ChildrenLeft;
  };
  std::vector<TFrame> frames;
  if (int32_t children = ReadNodeRecord(stream, top); children > 0) frames.push_back({top, children});
  while (!frames.empty()) {
    TFrame& frame = frames.back();
    if (frame.ChildrenLeft == 0) {
      frames.pop_back();
      continue;
    }
    --frame.ChildrenLeft;
    RequireWholeRecord(stream, L"child count");
    TdxTreeListNode* child = frame.Node->AddChild();
    int32_t children = ReadNodeRecord(stream, child);
    // However deep the saved tree, it reads back: every level is a whole record of the stream.
    if (children > 0) frames.push_back({child, children});
  }
}

void TdxTreeList::LoadNodes(TStream& stream) {
  // A load asked for by a handler inside a load (as its old nodes go) is refused: the outer
  // one runs once and leaves one copy.
  if (FLoadingNodes) return;
  FLoadingNodes = true;
  struct TLoadEnd {
    bool& Flag;
    ~TLoadEnd() { Flag = false; }
  } loadEnd{FLoadingNodes};
  // Read once into a list of its own first: a stream that fails there changes
  // nothing here, and is read again only when it is whole.
  const int64_t start = stream.Position();
  {
    TdxTreeList trial(nullptr);
    trial.ReadNodes(stream);
  }
  stream.SetPosition(start);
  WithinUpdate(*this, [&] {
    // A list that refuses a node half way gets its own nodes back.
    TMemoryStream own;
    SaveNodes(own);
    try {
      ReadNodes(stream);
    } catch (...) {
      own.SetPosition(0);
      ReadNodes(own);
      throw;
    }
  });
}

void TdxTreeList::ReadNodes(TStream& stream) {
  WithinUpdate(*this, [&] {
    ClearNodes();
    int32_t first = stream.ReadValue<int32_t>();
    int32_t count = first;
    FStreamVersion = 0;
    if (first < 0) {
      FStreamVersion = first;
      count = stream.ReadValue<int32_t>();
    }
    if (count < 0) RaiseBadStream(L"node count");
    // No node is made without a whole record left for it; the complete ones before a cut stay.
    // The records are set through the program's handlers: one that frees a node ends the read
    // as failed, touching no node it freed.
    const bool whole = PaintWalks().RunOutermost([&] {
      for (int32_t i = 0; i < count; ++i) {
        RequireWholeRecord(stream, L"node count");
        LoadNodeTree(stream, Add());
      }
    });
    if (!whole) throw EReadError(L"The nodes changed while they were read");
  });
}

void TdxTreeList::LoadFromStream(TStream& stream) { LoadNodes(stream); }

void TdxTreeList::SaveToFile(const WideString& fileName) {
  TFileStream file(fileName, fmCreate);
  SaveToStream(file);
}

void TdxTreeList::LoadFromFile(const WideString& fileName) {
  TFileStream file(fileName, fmOpenRead);
  LoadFromStream(file);
}

void TdxTreeList::AssignNodes(const TPersistent& source) {
  if (!source.Is<TdxTreeList>()) return TCustomdxTreeListControl::Assign(source);
  auto& from = const_cast<TdxTreeList&>(static_cast<const TdxTreeList&>(source));
  if (&from == this) return;
  TMemoryStream buffer;
  from.SaveNodes(buffer);
  buffer.SetPosition(0);
  LoadNodes(buffer);
}

void TdxTreeList::DefineProperties(TFiler& filer) {
  TCustomdxTreeListControl::DefineProperties(filer);
  filer.DefineBinaryProperty(
      L"Data", [this](TStream& stream) { LoadNodes(stream); }, [this](TStream& stream) { SaveNodes(stream); },
      Count() > 0);
}

}  // namespace tvk
