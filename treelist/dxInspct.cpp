/*
 * Implements a property-inspector control: a tree of rows, with a caption cell and a value cell
 * divided by a movable line. Nodes sit in sibling lists, and walks over the expanded ones feed
 * layout, painting, hit testing and scrolling. A structural change passes through NodeAdded or
 * NodeDeleted to NodeChanged, which does nothing while FLockUpdate is raised; EndUpdate then lays
 * out once. One in-place editor follows FFocused through UpdateEditor, LoadEditor and CloseEditor.
 * TCustomdxInspectorControl ties a TdxInspectorRow to its node, adds complex rows that split a
 * cell among items, and saves node order and sizes to streams and the registry.
 */
#include "dxInspct.h"

#include <windowsx.h>

#include <algorithm>
#include <climits>
#include <limits>
#include <unordered_map>
#include <utility>

#include "Application.h"
#include "ClassRegistry.h"
#include "Forms.h"
#include "Lists.h"
#include "LocaleFormats.h"
#include "Registry.h"
#include "TreeWalks.h"
#include "WindowClasses.h"
#include "XPDXEdits.h"
#include "dxInsCus.h"
#include "dxEditor.h"
#include "dxExUtils.h"

namespace tvk {

namespace {

// Where a row starting at Top ends: a row may be as high as an int allows.
int RowEnd(int top, int height) {
  // The sum is taken in 64 bits and then held to the int range. A top of 100 with a height of
  // 2147483647 gives 2147483647 here, where plain int arithmetic would overflow and put the row's
  // end above its start.
  return int(std::min<int64_t>(int64_t(top) + height, std::numeric_limits<int>::max()));
}

// Made by the first InspectorUnitStartup and dropped by InspectorUnitShutdown. It is null outside
// that span, so BuildDragImage asks for it and returns without a picture when there is none.
std::unique_ptr<TBitmap> gInspectorDragBitmap;
int gInspectorStartCount = 0;

// Pairs a cursor number with the resource it is loaded from. Start-up and shut-down walk the same
// table, so a cursor added to it is both registered and taken away again without further code.
struct TInspectorCursorRow {
  TCursor Id;
  const wchar_t* Resource;
};
constexpr TInspectorCursorRow kInspectorCursors[] = {
    {crdxInspectorInsert, L"DXINSP_INSERT"}, {crdxInspectorAddChild, L"DXINSP_ADDCHILD"},
    {crdxInspectorAdd, L"DXINSP_ADD"},       {crdxInspectorHide, L"DXINSP_HIDE"},
    {crdxInspectorNoDrag, L"DXINSP_NODRAG"},
};

int InspRectWidth(const RECT& r) { return r.right - r.left; }
int InspRectHeight(const RECT& r) { return r.bottom - r.top; }
// An inverted rectangle counts as empty too, not just one of zero size. Clipped or narrow cells
// can come out with right left of left, and callers skip them on this test.
bool InspRectEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
// Left and top belong to the rectangle, right and bottom do not. Neighbouring rows and bands share
// an edge coordinate, so a point on it falls into exactly one of them.
bool InspPtIn(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// Releases an update lock on every path.
using TInspectorUpdateGuard = TUpdateScope<TCustomdxInspector>;

// A brush made for one paint, deleted on every path.
struct TInspectorBrush {
  // A reference to one of the inspector's brush fields, not a brush of its own. The painting
  // methods read those fields, and they are filled only while this object lives, so they must not
  // be called outside a paint pass.
  HBRUSH& Handle;
  TInspectorBrush(HBRUSH& handle, TColor color) : Handle(handle) { Handle = CreateSolidBrush(ColorToRGB(color)); }
  ~TInspectorBrush() {
    DeleteObject(Handle);
    // The field outlives the brush; nulling it keeps a deleted GDI handle from being used by
    // whatever reads the field between two paints.
    Handle = nullptr;
  }
  // A copy would delete the same handle a second time from its own destructor.
  TInspectorBrush(const TInspectorBrush&) = delete;
  TInspectorBrush& operator=(const TInspectorBrush&) = delete;
};

void FillSolid(HDC dc, const RECT& r, HBRUSH brush) {
  if (!InspRectEmpty(r)) FillRect(dc, &r, brush);
}

// A dotted horizontal line: the halftone brush with Line as the dots and Gap between them.
void FillDotted(HDC dc, const RECT& r, TColor line, TColor gap) {
  // The pattern takes its two colours from the context rather than from the brush, so they are set
  // there for the fill. Both old colours go back, as the same context draws text afterwards.
  const COLORREF oldBk = SetBkColor(dc, ColorToRGB(line));
  const COLORREF oldText = SetTextColor(dc, ColorToRGB(gap));
  FillRect(dc, &r, GetHalftoneBrush());
  SetBkColor(dc, oldBk);
  SetTextColor(dc, oldText);
}

}  // namespace

// ---- nodes

namespace {
using TRowNodeRelease = TWalkRelease<TdxInspectorNode>;

// A node that is going takes no children: one made under it would be lost with it.
void CheckRowNodeTakesChildren(const TdxInspectorNode& node) {
  // InsertChild asks this before it creates the node, so the throw leaves nothing half made.
  if (node.Deleting()) throw EInvalidOperation(L"A node being deleted takes no children");
}
}  // namespace

// One in its destructor already, or one whose freeing a walk began and frees itself.
bool TdxInspectorNode::FreeingRefused() const {
  // The exception for Releasing is what lets the walk in DeleteChildren work: it marks a node
  // FDeleting first and frees it later, and that one delete must pass while a delete of the same
  // marked node from a handler is refused.
  return FDestroying || (FDeleting && TRowNodeRelease::Releasing != this);
}

// A destroying operator delete is called before the destructor and has to run it itself. That is
// why a second delete of a node already going can still be turned away here, before its members
// are torn down.
void TdxInspectorNode::operator delete(TdxInspectorNode* node, std::destroying_delete_t) { DestroyUnlessRefused(node); }

// The order matters throughout. Watchers and paint walks hear first, then the children go, then
// the neighbours and the visibility are noted while the node is still in its list, and NodeDeleted
// is told only after Detach, because it looks at whether the top-level list is empty.
TdxInspectorNode::~TdxInspectorNode() {
  FDestroying = true;
  TCustomdxInspector* owner = FOwner;
  // Reaches the TNodeFreeWatch objects that FocusSurvives and UpdateEditor keep on the stack, so
  // that code which is still running with this node's pointer learns not to touch it.
  TCustomdxInspector::TNodeFreeWatch::Freeing(owner->FNodeFreeWatch, this);
  owner->FPaintWalks.Freed();
  const TdxPaintWalks::TFreeing freeing(owner->FPaintWalks);
  FDeleting = true;
  DeleteChildren();
  // Taken after the children have gone and before Detach, as both this and the search for the next
  // node depend on the node's index among its siblings.
  TdxInspectorNode* priorParent = GetPriorParentNode();
  TdxInspectorNode* next = nullptr;
  // Only a first top-level node has no prior parent: the next visible node after this one and
  // its (now gone) children stands in for it then.
  for (const TdxInspectorNode* n = priorParent ? nullptr : this; n && !next; n = n->FParent) {
    // Climbs towards the top until some level has a following sibling. When the node is the first
    // of three top-level nodes, next becomes the second one; when it is the sole node, next stays
    // null.
    const TdxInspectorNodeList& list = n->SiblingList();
    const int i = n->Index();
    if (i + 1 < int(list.size())) next = list[std::size_t(i) + 1];
  }
  const bool wasLast = IsLast();
  // Whether it was shown decides a repaint only; the ancestors are not climbed for one that
  // cannot come: under the update lock, while every node goes, or for a node going with its
  // parent, which takes the repaint and, going too, repaints nothing.
  const bool repaintWaits = owner->FLockUpdate != 0 || owner->FDestroyingNodes;
  const bool wasVisible = !repaintWaits && !(priorParent && priorParent->FDeleting) && IsVisible();
  Detach();
  // The replacement candidates are handed over as arguments because the node can no longer work
  // them out: after Detach it has neither parent nor place in a list.
  owner->NodeDeleted(this, priorParent, next, wasLast, wasVisible);
}

// A node with a parent relies on that parent's FList existing. Detach keeps this true: it drops an
// emptied list only in the call that also clears the last child's FParent.
TdxInspectorNodeList& TdxInspectorNode::SiblingList() const { return FParent ? *FParent->FList : FOwner->FNodeList; }

void TdxInspectorNode::Detach() {
  TdxInspectorNodeList& list = SiblingList();
  // A going node its parent let go of is in no list.
  const int at = HintedIndexOf(list, this, [](const TdxInspectorNode* node) -> int& { return node->FIndexHint; });
  if (at >= 0) list.erase(list.begin() + at);
  // A parent left without children loses its list and its expanded state together. A child added
  // to it later therefore starts out under a collapsed parent, and code that places nodes expands
  // the parent again itself.
  if (FParent && FParent->FList->empty()) {
    FParent->FList.reset();
    FParent->FExpanded = false;
  }
  // From here on SiblingList answers with the top-level list, in which this node does not stand,
  // so Index gives that list's size until the node is linked again.
  FParent = nullptr;
}

TdxInspectorNode* TdxInspectorNode::InsertChild(TdxInspectorNode* beforeNode) {
  CheckRowNodeTakesChildren(*this);
  TdxInspectorNode* node = FOwner->CreateNode();
  // The parent is set before the node enters the list, since Index and SiblingList find the node's
  // list through it.
  node->FParent = this;
  if (!FList) FList = std::make_unique<TdxInspectorNodeList>();
  // A beforeNode that is null or belongs to another parent means appending. Its index is asked for
  // only after the parent test, because an index from another list would point at an unrelated
  // place.
  auto at = beforeNode && beforeNode->FParent == this ? FList->begin() + beforeNode->Index() : FList->end();
  // The hint is written before the insertion so that the first lookup of the node looks in the
  // right slot at once. Siblings pushed back by the insertion keep their old hints until they are
  // looked up.
  node->FIndexHint = int(at - FList->begin());
  FList->insert(at, node);
  // May throw when the row cannot be made; FinishAdding has then deleted the node already, so
  // nothing is left to undo here.
  FOwner->FinishAdding(node);
  return node;
}

namespace {

// Node and, with Recurse, every node under it that has children, parents first, in
// order, on a list of its own rather than the stack. Under the update lock nothing
// the expanding does reaches a handler.
void ExpandSubtree(TdxInspectorNode& node, bool expand, bool recurse) {
  // A leaf returns before the lock is taken, as releasing the lock would lay the whole control out
  // for no change.
  if (!node.HasChildren()) return;
  TInspectorUpdateGuard lock(*node.Owner());
  std::vector<TdxInspectorNode*> pending{&node};
  while (!pending.empty()) {
    TdxInspectorNode* next = pending.back();
    pending.pop_back();
    // Done before the children are queued. SetExpanded ignores a node already in the wanted state,
    // yet the walk still goes below it, so deeper nodes in the other state are reached.
    next->SetExpanded(expand);
    if (!recurse) continue;
    // Pushed from the last child to the first because the vector is used as a stack: with children
    // A and B, B goes in first and A comes out first, which keeps the visiting order that of the
    // tree.
    for (int i = next->Count() - 1; i >= 0; --i)
      if (TdxInspectorNode* child = next->Items(i); child->HasChildren()) pending.push_back(child);
  }
}

}  // namespace

void TdxInspectorNode::Expand(bool recurse) { ExpandSubtree(*this, true, recurse); }

void TdxInspectorNode::Collapse(bool recurse) { ExpandSubtree(*this, false, recurse); }

// The first child each time, leaves first, without a call per level (each node's row
// goes after the rows under it).
void TdxInspectorNode::DeleteChildren() {
  // The walk is given five small steps: find the first child, ask whether a node is marked, mark
  // it, take it out of its parent's list, and release it. Marking goes through FDeleting, so
  // FreeingRefused and CheckRowNodeTakesChildren already see a node as going before its destructor
  // runs.
  FreeSubtreeLeavesFirst(
      this, [](TdxInspectorNode* node) { return node->Items(0); },
      [](const TdxInspectorNode* node) { return node->FDeleting; },
      [](TdxInspectorNode* node) { node->FDeleting = true; }, [](TdxInspectorNode* node) { node->Detach(); },
      TRowNodeRelease::Release);
}

// Gives the lowest shown row of the subtree, following last children through expanded nodes. A
// collapsed node or a leaf answers itself, which is what GetPriorNode and LastNode build on.
TdxInspectorNode* TdxInspectorNode::GetLastNode() {
  TdxInspectorNode* node = this;
  while (node->HasChildren() && node->FExpanded) node = node->FList->back();
  return node;
}

TdxInspectorNode* TdxInspectorNode::GetNextNode() const { return FOwner->GetNextVisible(this); }

// The reverse of NextVisible. A first child is preceded by its parent; another node is preceded by
// the lowest shown row under its previous sibling, not by that sibling itself. The first top-level
// node gives null.
TdxInspectorNode* TdxInspectorNode::GetPriorNode() const {
  const int i = Index();
  if (i == 0) return FParent;
  return SiblingList()[std::size_t(i) - 1]->GetLastNode();
}

TdxInspectorNode* TdxInspectorNode::GetPriorParentNode() const {
  const int i = Index();
  if (i > 0) return SiblingList()[std::size_t(i) - 1];
  return FParent;
}

// Strict ancestors only: a node is not its own parent. CanMoveTo, SetExpanded and others rely on
// that when they test whether a row lies below another.
bool TdxInspectorNode::HasAsParent(const TdxInspectorNode* value) const {
  for (const TdxInspectorNode* p = FParent; p; p = p->FParent)
    if (p == value) return true;
  return false;
}

int TdxInspectorNode::IndexOf(const TdxInspectorNode* value) const {
  return FList && value && value->FParent == this ? value->Index() : -1;
}

void TdxInspectorNode::MakeVisible() { FOwner->MakeNodeVisible(this); }

int TdxInspectorNode::AbsoluteIndex() const { return FOwner->GetVisibleIndex(this); }

bool TdxInspectorNode::Focused() const { return FOwner->FocusedNode() == this; }

void TdxInspectorNode::SetFocused(bool value) {
  if (value == Focused()) return;
  FOwner->SetFocusedNode(value ? this : nullptr);
}

// HintedIndexOf starts from the position remembered in FIndexHint and may correct it, which is why
// a const method can write to it. Walks ask for an index at each step, and a plain search would
// cost the length of the list each time.
int TdxInspectorNode::Index() const {
  const TdxInspectorNodeList& list = SiblingList();
  const int at = HintedIndexOf(list, this, [](const TdxInspectorNode* node) -> int& { return node->FIndexHint; });
  return at < 0 ? int(list.size()) : at;  // not found: Count
}

bool TdxInspectorNode::IsLast() const { return Index() + 1 == int(SiblingList().size()); }

// Tells whether the expanded ancestors let the row show in the list, not whether it is scrolled
// into view. A top-level node has no ancestors and is visible in this sense.
bool TdxInspectorNode::IsVisible() const {
  for (const TdxInspectorNode* p = FParent; p; p = p->FParent)
    if (!p->FExpanded) return false;
  return true;
}

int TdxInspectorNode::Level() const {
  int level = 0;
  for (const TdxInspectorNode* p = FParent; p; p = p->FParent) ++level;
  // Counts the steps climbed, a measure of what the walks cost. StepWalk exists to keep this
  // number low by carrying the level along.
  FOwner->Stats.LevelSteps += level;
  return level;
}

TdxInspectorNode* TdxInspectorNode::Items(int index) const {
  // An index out of range answers null rather than failing; DeleteChildren depends on it when it
  // asks for child 0 of an emptied node.
  return index >= 0 && index < Count() ? (*FList)[std::size_t(index)] : nullptr;
}

void TdxInspectorNode::SetExpanded(bool value) {
  if (!HasChildren() || value == FExpanded) return;
  // The flag changes first, then the top row is replaced, then NodeChanged runs. NodeChanged
  // updates the scroll bars from TopIndex, which is -1 for a top row the collapse has just hidden.
  FExpanded = value;
  // A top row that collapsing hides gives its place to this node.
  if (!value && FOwner->FTopVisibleNode && FOwner->FTopVisibleNode->HasAsParent(this)) FOwner->FTopVisibleNode = this;
  FOwner->NodeChanged(this, true);
  // A focused row inside the collapsed part is no longer shown, so the focus comes up to the
  // collapsed node. Done last, because moving the focus hides the editor and tells OnChangeNode.
  if (!value && FOwner->FFocused && FOwner->FFocused->HasAsParent(this)) FOwner->SetFocusedNode(this);
  // Without a designer there is nobody to tell of the modification.
}

bool TdxInspectorNode::CanMoveTo(const TdxInspectorNode* destination, TdxInspectorNodeAttachMode mode) const {
  // A node of another inspector is no place for this one.
  if (!destination || destination->FOwner != FOwner) return false;
  // Adding next to itself is allowed and means moving to the end of its own level. Inserting
  // before itself or going under itself has no meaning and is refused.
  if (destination == this && mode != inaAdd) return false;
  // A node that is going moves nowhere and takes no children, nor does a parent whose
  // children go: what went there would go with it, or (once its child list went) be lost.
  const TdxInspectorNode* landing = mode == inaAddChild ? destination : destination->FParent;
  // Landing is the node whose child list would receive this one: the destination for inaAddChild,
  // its parent otherwise, and null at the top level.
  if (Deleting() || destination->Deleting() || (landing && landing->Deleting())) return false;
  // A node without children is nobody's ancestor: the destination's chain is not climbed.
  return !(HasChildren() && destination->HasAsParent(this));
}

void TdxInspectorNode::Relink(TdxInspectorNode* destination, TdxInspectorNodeAttachMode mode) {
  // The destination's parent before this node leaves (it may be the destination).
  TdxInspectorNode* destinationParent = destination->FParent;
  // From here indexes are those of the lists without this node. Moving A before C in A, B, C
  // leaves B, C after the detaching; C then has index 1 and the result is B, A, C.
  Detach();
  if (destinationParent && mode != inaAddChild) {
    TdxInspectorNode* parent = destinationParent;
    // The list may have just gone: when this node was the parent's last child, Detach has dropped
    // the list and the parent's expanded state. PlaceNode and MoveTo expand the parent again
    // afterwards.
    if (!parent->FList) parent->FList = std::make_unique<TdxInspectorNodeList>();
    TdxInspectorNodeList& list = *parent->FList;
    FIndexHint = mode == inaAdd ? int(list.size()) : destination->Index();
    list.insert(list.begin() + FIndexHint, this);
    FParent = parent;
  } else if (mode == inaAddChild) {
    if (!destination->FList) destination->FList = std::make_unique<TdxInspectorNodeList>();
    FIndexHint = int(destination->FList->size());
    destination->FList->push_back(this);
    FParent = destination;
  } else {
    // Top-level landing. FParent needs no assignment here, since Detach has already cleared it.
    TdxInspectorNodeList& list = FOwner->FNodeList;
    FIndexHint = mode == inaAdd ? int(list.size()) : destination->Index();
    list.insert(list.begin() + FIndexHint, this);
  }
}

void TdxInspectorNode::MoveTo(TdxInspectorNode* destination, TdxInspectorNodeAttachMode mode) {
  // A move that is not possible is passed over silently; callers that need to know use PlaceNode,
  // which answers false.
  if (!CanMoveTo(destination, mode)) return;
  {
    TInspectorUpdateGuard lock(*FOwner);
    Relink(destination, mode);
    // Set directly rather than through SetFocusedNode, so OnChangeNode is not called for the move.
    // The guard's end lays out and repaints with the new focus.
    FOwner->FFocused = this;
  }
  // Placed after the guard's scope on purpose. Whether to scroll is decided from FRowCount, and
  // under the lock that count would still be the one from before the move.
  MakeVisible();
}

// ---- the drag object

TCursor TdxInspectorDragControlObject::DragCursorFor(bool accepted, int x, int y) {
  // Over the customizing window the hide cursor shows whether or not a target accepts, since
  // dropping there hides the row. The cast holds because HandleDragStart creates this object for
  // an inspector.
  auto* inspector = static_cast<TCustomdxInspector*>(Control());
  if (inspector->PtInCustomizeForm(DragPos())) return crdxInspectorHide;
  return accepted ? TDragControlObject::DragCursorFor(accepted, x, y) : crdxInspectorNoDrag;
}

// ---- construction

TCustomdxInspector::TCustomdxInspector(TComponent* owner) : TCustomdxContainer(owner) {
  SetBounds(Left(), Top(), 150, 250);
  // Clicks and double clicks are the mouse handlers' to decide.
  TControlStyle style =
      (ControlStyle() & ~csClickEvents) | csCaptureMouse | csOpaque | csDoubleClicks | csDisplayDragImage;
  SetControlStyle(style);
  SetTabStop(true);
  SetColor(clBtnFace);
  SetParentColor(false);
  FImageChangeLink = std::make_unique<TChangeLink>();
  // A changed picture size alters row heights and cell positions, so an image list's change asks
  // for a full layout and not just a repaint.
  FImageChangeLink->OnChange = [this](TObject*) { LayoutChanged(); };
}

TCustomdxInspector::~TCustomdxInspector() {
  // A window running its "New Category" dialog goes once the dialog is over.
  TForm* form = std::exchange(FCustomizeForm, nullptr);
  // FCustomizeForm was cleared before the window is dealt with, so a handler that runs while it
  // closes finds no customizing window. The window stays undeleted only when LetGoOfInspector
  // answers true.
  auto* window = dynamic_cast<TdxInspectorCustomizeForm*>(form);
  if (!window || !window->LetGoOfInspector()) delete form;
  // Before the hint window and the drag picture go, as freeing nodes may still tell the inspector
  // to forget a hint or a drag node.
  DestroyNodes();
  HideRowHint();
  FHintWindow.reset();
  FDragImageNode.reset();
}

void TCustomdxInspector::DestroyNodes() {
  // A derived destructor calls this as well, so the second call from the base destructor finds the
  // flag set and does nothing.
  if (FDestroyingNodes) return;
  // With the flag up, NodeDeleted, NodeChanged and LayoutChanged skip scroll bars, painting and
  // measuring, which would otherwise walk a tree that is coming apart.
  FDestroyingNodes = true;
  Destroying();
  while (!FNodeList.empty()) delete FNodeList.front();
}

// ---- tree

TdxInspectorNode* TCustomdxInspector::Insert(TdxInspectorNode* beforeNode) {
  // The node is not in a list yet when it comes back, so a failure up to the insertion needs no
  // repair of the tree. FinishAdding takes care of failures after it.
  TdxInspectorNode* node = CreateNode();
  // Before a node of this inspector's top level; any other node (a child, another inspector's) appends.
  const bool ours = beforeNode && beforeNode->Owner() == this && !beforeNode->Parent();
  auto at = ours ? FNodeList.begin() + beforeNode->Index() : FNodeList.end();
  node->FIndexHint = int(at - FNodeList.begin());
  FNodeList.insert(at, node);
  FinishAdding(node);
  return node;
}

// A node whose adding fails (its row cannot be made) leaves the tree again: the
// caller hears the error and the tree is as it was.
void TCustomdxInspector::FinishAdding(TdxInspectorNode* node) {
  try {
    NodeAdded(node);
  } catch (...) {
    // The destructor detaches the node and runs NodeDeleted, so references that NodeAdded may have
    // set to it, such as the focus, are moved on as for an ordinary deletion.
    delete node;
    throw;
  }
}

void TCustomdxInspector::ClearNodes() {
  if (FDestroyingNodes) {
    while (!FNodeList.empty()) delete FNodeList.front();
    return;
  }
  // Without the lock each deleted top-level node would update scroll bars and repaint; under it
  // the guard's end does that once for an empty tree.
  TInspectorUpdateGuard lock(*this);
  while (!FNodeList.empty()) delete FNodeList.front();
}

void TCustomdxInspector::FullExpand() {
  if (FNodeList.empty()) return;
  // Expand takes its own lock per top-level node; this outer one keeps those from laying out, so a
  // large tree costs one layout rather than one per root.
  TInspectorUpdateGuard lock(*this);
  for (TdxInspectorNode* node : TdxInspectorNodeList(FNodeList)) node->Expand(true);
}

void TCustomdxInspector::FullCollapse() {
  if (FNodeList.empty()) return;
  TInspectorUpdateGuard lock(*this);
  for (TdxInspectorNode* node : TdxInspectorNodeList(FNodeList)) node->Collapse(true);
}

TdxInspectorNode* TCustomdxInspector::GetNextVisible(const TdxInspectorNode* node) const {
  int level = 0;
  return NextVisible(node, level);
}

// The visible node after Node, Level turned from Node's into its own on the way down or up.
TdxInspectorNode* TCustomdxInspector::NextVisible(const TdxInspectorNode* node, int& level) const {
  if (!node) return nullptr;
  // An expanded node with children is followed by its first child, one level deeper.
  if (node->FExpanded && node->HasChildren()) {
    ++level;
    return node->FList->front();
  }
  // Otherwise the walk climbs until a level has a next sibling, lowering the level per step. From
  // the last child at level 2 the first pass finds none, the level drops to 1, and the parent's
  // next sibling is returned. Past the last row the result is null and the level ends at -1.
  for (const TdxInspectorNode* n = node; n; n = n->FParent, --level) {
    const TdxInspectorNodeList& list = n->SiblingList();
    const int i = n->Index();
    if (i + 1 < int(list.size())) return list[std::size_t(i) + 1];
  }
  return nullptr;
}

// Pays for the climb to the root once at the start of a walk. StepWalk keeps the level and the
// top-level ancestor up to date from there on, so a walk over deep rows does not climb for each of
// them.
TCustomdxInspector::TWalkPlace TCustomdxInspector::WalkPlaceOf(TdxInspectorNode* node) {
  return node ? TWalkPlace{node, node->Level(), GetTopParentNode(node)} : TWalkPlace{};
}

void TCustomdxInspector::StepWalk(TWalkPlace& place) const {
  place.Node = NextVisible(place.Node, place.Level);
  // At level 0 the node is its own top-level ancestor. At the end of the walk the level is -1, so
  // Top keeps its last value, which is harmless because Node is null by then.
  if (place.Level == 0) place.Top = place.Node;
}

int TCustomdxInspector::WalkedRowHeight(const TWalkPlace& place) {
  // The place is published for CalcRowParts, which a row's height measurement may call and which
  // then need not climb. The outer value is put back because measuring may start a walk inside a
  // walk.
  const TWalkPlace* outer = std::exchange(FWalkPlace, &place);
  TFinally restore([this, outer] { FWalkPlace = outer; });
  return GetNodeRowHeight(place.Node);
}

TdxInspectorNode* TCustomdxInspector::GetTopParentNode(TdxInspectorNode* node) {
  // A top-level node answers itself and null answers null, so callers such as UnderTopCategory
  // compare the result with the node they asked about.
  while (node && node->Parent()) {
    ++node->Owner()->Stats.LevelSteps;
    node = node->Parent();
  }
  return node;
}

int TCustomdxInspector::IndexOf(const TdxInspectorNode* value) const {
  // Covers the top level of this inspector alone: a child node or one of another inspector gives
  // -1. A node's position under its parent comes from TdxInspectorNode::IndexOf.
  if (!value || value->FOwner != this || value->FParent) return -1;
  const int at = value->Index();
  return at < Count() ? at : -1;
}

bool TCustomdxInspector::IsNodeVisible(const TdxInspectorNode* node) const { return node && node->IsVisible(); }

// Counts rows whose ancestors are expanded, wherever they are scrolled. It walks the list from the
// top, so its cost grows with the rows shown; keep it out of per-row loops.
int TCustomdxInspector::GetVisibleCount() const {
  int count = 0;
  for (TdxInspectorNode* node = GetNode(0); node; node = GetNextVisible(node)) ++count;
  return count;
}

int TCustomdxInspector::GetVisibleIndex(const TdxInspectorNode* node) const {
  // A null or hidden node answers -1 before the walk, which would otherwise pass over the complete
  // list in vain.
  if (!node || !node->IsVisible()) return -1;
  int index = 0;
  for (TdxInspectorNode* n = GetNode(0); n; n = GetNextVisible(n), ++index)
    if (n == node) return index;
  return -1;
}

// The inverse of GetVisibleIndex, also by walking from the top. A negative index or one past the
// last row gives null.
TdxInspectorNode* TCustomdxInspector::GetNodeByVisibleIndex(int index) const {
  if (index < 0) return nullptr;
  TdxInspectorNode* node = GetNode(0);
  for (; node && index > 0; --index) node = GetNextVisible(node);
  return node;
}

TdxInspectorNode* TCustomdxInspector::GetNode(int index) const {
  return index >= 0 && index < Count() ? FNodeList[std::size_t(index)] : nullptr;
}

// With no focus this is 0 and not -1, so a key that moves by one starts from the first row.
int TCustomdxInspector::FocusedNumber() const { return FFocused ? GetVisibleIndex(FFocused) : 0; }

TdxInspectorNode* TCustomdxInspector::LastNode() const {
  return FNodeList.empty() ? nullptr : FNodeList.back()->GetLastNode();
}

int TCustomdxInspector::TopIndex() const { return FTopVisibleNode ? GetVisibleIndex(FTopVisibleNode) : -1; }

void TCustomdxInspector::NodeAdded(TdxInspectorNode* node) {
  // An editor on its row keeps the user's entry (the paint places it where the row went).
  if (!FInplaceNode) HideEditor();
  // The first node added becomes both the top row and the focused one, without OnChangeNode being
  // called.
  if (!FTopVisibleNode) FTopVisibleNode = node;
  if (!FFocused) FFocused = FTopVisibleNode;
  TdxInspectorNode* prior = node->GetPriorParentNode();
  // The row before is repainted rather than the new one, down to the bottom: a parent getting its
  // first child also gets its button. It matters under a collapsed parent too, where the new node
  // is hidden and NodeChanged would ignore it.
  NodeChanged(prior ? prior : node, true);
}

void TCustomdxInspector::NodeDeleted(TdxInspectorNode* node, TdxInspectorNode* priorParentNode,
                                     TdxInspectorNode* nextNode, bool wasLast, bool wasVisible) {
  (void)wasLast;
  // Told from the node's destruction: hiding the editor tells its OnExit, whose errors go to
  // the application.
  const auto hideEditor = [this] { CallGuarded(this, [this] { HideEditor(); }); };
  // With no node left there is no replacement to choose, so every reference to a node is dropped
  // at once. Bars and painting follow only when no lock is held, since the end of a lock does them
  // anyway.
  if (FNodeList.empty()) {
    FTopVisibleNode = FFocused = FInplaceNode = FSizingNode = FHotTrackNode = FDragNode = nullptr;
    FInplaceNodePushed = nullptr;
    ClearHintMemory();
    if (FLockUpdate == 0 && !FDestroyingNodes) {
      hideEditor();
      UpdateScrollBars();
      Invalidate();
    }
    return;
  }
  TdxInspectorNode* refresh = nullptr;
  // The previous sibling or parent is preferred; the next row stands in when the first top-level
  // node goes. Deleting the focused second of three siblings thus moves the focus to the first.
  TdxInspectorNode* replacement = priorParentNode ? priorParentNode : nextNode;
  if (node == FTopVisibleNode) {
    FTopVisibleNode = replacement;
    refresh = replacement;
  }
  if (node == FFocused) {
    FFocused = replacement;
    if (!refresh) refresh = replacement;
  }
  // Each remaining pointer to the node is cleared, not moved on: a sizing, hot tracking, a drag or
  // a remembered press is about that very row. A new member that holds a node needs its line here
  // and in the empty case above.
  if (node == FSizingNode) FSizingNode = nullptr;
  if (node == FHotTrackNode) FHotTrackNode = nullptr;
  if (node == FDragNode) FDragNode = nullptr;
  if (node == FInplaceNodePushed) FInplaceNodePushed = nullptr;
  if (node == FPrevHintNode) ClearHintMemory();
  // The editor of a row that stays keeps the user's entry (the paint places it where the row
  // went); one whose row went ends as its cancel does, storing nothing.
  if (node == FInplaceNode) FInplaceNode = nullptr;
  if (!FDestroyingNodes && !FInplaceNode) hideEditor();
  // A node that was not shown changes nothing on the screen. For one that was, the row that took
  // over as top or focus is preferred for the repaint, and it reaches down to the bottom because
  // the rows below moved up.
  if (wasVisible) {
    TdxInspectorNode* changed = refresh ? refresh : replacement;
    if (changed) NodeChanged(changed, true);
  }
}

void TCustomdxInspector::NodeChanged(TdxInspectorNode* node, bool structural) {
  // Under the lock nothing is remembered about the node: the lock's end lays out and repaints the
  // whole control, so a change cannot be lost. A hidden node has nothing to repaint.
  if (!node || node->Deleting() || FLockUpdate != 0 || FDestroyingNodes || !node->IsVisible()) return;
  if (structural) {
    // The bars come first because updating them also recounts FRowCount, which CorrectTopIndex
    // reads to decide whether the last page is left partly empty.
    UpdateScrollBars();
    CorrectTopIndex();
  }
  InvalidateNode(node, structural);
}

void TCustomdxInspector::MakeNodeVisible(TdxInspectorNode* node) {
  if (!node) return;
  // The expanding may run the program's handlers: the update is held from before it.
  const bool locked = !node->IsVisible();
  // A null target makes a guard that does nothing, so a node already shown takes no lock and
  // causes no layout.
  TUpdateScope<TCustomdxInspector> update(locked ? this : nullptr);
  if (locked)
    for (TdxInspectorNode* p = node->Parent(); p; p = p->Parent())
      if (!p->Expanded()) p->SetExpanded(true);
  // Both indexes are taken after the expanding, since opened ancestors push rows down.
  const int number = GetVisibleIndex(node);
  const int top = TopIndex();
  // True when the row lies above the first or below the last whole row, or when something was
  // expanded. With top 3 and 5 whole rows, rows 3 to 7 need no scrolling.
  if (number < top || number > top + FRowCount - 1 || locked) {
    // Bands scroll sideways by whole bands, and by no more than needed: a band left of the view
    // becomes the first one, a band right of it becomes the last visible one.
    if (IsBanded()) {
      const int band = BandOfNode(node);
      if (band < LeftBandIndex())
        SetLeftBandIndex(band);
      else if (band > LeftBandIndex() + VisibleBandCount() - 1)
        SetLeftBandIndex(band - VisibleBandCount() + 1);
    } else if (number < top) {
      SetTopIndex(number);
    } else if (number > top + FRowCount - 1) {
      // Puts the row at the bottom of the view: row 12 with 5 whole rows gives a top of 8, which
      // shows 8 to 12.
      SetTopIndex(number - FRowCount + 1);
    }
  }
}

bool TCustomdxInspector::PlaceNode(TdxInspectorNode* node, TdxInspectorNode* destination,
                                   TdxInspectorNodeAttachMode mode) {
  // Differs from MoveTo in that it takes no lock and does not scroll. It serves callers that place
  // many nodes under one lock and make just the last one visible; the answer tells them whether
  // the node went there.
  if (!node || !node->CanMoveTo(destination, mode)) return false;
  node->Relink(destination, mode);
  FFocused = node;
  // What making it visible would do to a node placed under a parent shown already.
  if (TdxInspectorNode* parent = node->Parent(); parent && !parent->Expanded()) parent->SetExpanded(true);
  return true;
}

void TCustomdxInspector::SetFocusedNode(TdxInspectorNode* node) {
  // Under the lock only the pointer moves: the editor stays, and OnChangeNode is not called,
  // neither now nor when the lock ends.
  if (FLockUpdate != 0) {
    FFocused = node;
    return;
  }
  TdxInspectorNode* old = FFocused;
  // Made visible before the focus moves. This may expand parents and scroll, and it can change
  // FFocused on the way, which is why the old node was saved first and is compared with FFocused
  // again below.
  if (node) node->MakeVisible();
  if (node != FFocused) {
    FFocused = node;
    InvalidateNode(old, false);
    InvalidateNode(node, false);
  }
  if (old != FFocused) {
    // Ends the editor without storing what was typed. Key and mouse handling post the entry before
    // they move the focus; a caller that wants it kept must do the same.
    HideEditor();
    // The item index is put right for the new row before OnChangeNode runs, so a handler that asks
    // for it does not see one left from the old row.
    UpdateComplexRowIndex();
    DoChangeNode(old, FFocused);
  }
}

bool TCustomdxInspector::FocusSurvives(TdxInspectorNode* node) {
  // The watch is set up before the focus moves, as OnChangeNode may delete the node. A false
  // answer means the pointer must not be used again.
  TNodeFreeWatch watch(FNodeFreeWatch, node);
  SetFocusedNode(node);
  return !watch.Freed;
}

void TCustomdxInspector::SetFocusedNumber(int index) {
  if (FNodeList.empty() || index == FocusedNumber()) return;
  index = std::clamp(index, 0, GetVisibleCount() - 1);
  // Compared again after the clamping. With 5 rows and the focus on 4, a request for 5 becomes 4
  // and the focus stays, yet Click still runs.
  if (index != FocusedNumber()) SetFocusedNode(GetNodeByVisibleIndex(index));
  Click();
}

void TCustomdxInspector::DoChangeNode(TdxInspectorNode* oldNode, TdxInspectorNode* node) {
  if (OnChangeNode) CallHandler(OnChangeNode, this, oldNode, node);
}

void TCustomdxInspector::FollowInplaceItem(int index) {
  // Moves the focused item and the edited item together, and only while they are the same.
  // UpdateEditor compares the two, so keeping them equal lets the open editor go on with its entry
  // when items before it come or go.
  if (index < 0 || !FInplaceNode || FInplaceNode != FFocused || FInplaceComplexRowIndex != FComplexRowIndex) return;
  FComplexRowIndex = FInplaceComplexRowIndex = index;
}

void TCustomdxInspector::UpdateComplexRowIndex() {
  // An index of -1 stands for no item chosen and starts at the first one. ValidateComplexRowIndex
  // then holds it to the items the focused row really has.
  int index = FComplexRowIndex < 0 ? 0 : FComplexRowIndex;
  ValidateComplexRowIndex(index);
  FComplexRowIndex = index;
}

// ---- update lock

void TCustomdxInspector::EndUpdate() {
  // The count does not go below zero on a call too many. LayoutChanged is called every time but
  // returns while an outer lock is held, so nested locks lay out once, at the last release.
  if (FLockUpdate > 0) --FLockUpdate;
  LayoutChanged();
}

void TCustomdxInspector::LayoutChanged() {
  if (FLockUpdate != 0 || Loading() || FDestroyingNodes) return;
  // Held without EndUpdate, which would lay out again.
  TCountScope lock(FLockUpdate);
  // CalcLayout can lead back to LayoutChanged, for example through a handler or the customizing
  // window; the raised count makes such calls return instead of recursing.
  CalcLayout();
}

void TCustomdxInspector::Loaded() {
  TCustomdxContainer::Loaded();
  LayoutChanged();
}

void TCustomdxInspector::Notification(TComponent* component, TOperation operation) {
  TCustomdxContainer::Notification(component, operation);
  // The image list is owned elsewhere and is being freed, so the pointer is dropped without
  // unregistering from it.
  if (operation == TOperation::opRemove && component == FImages) {
    FImages = nullptr;
    LayoutChanged();
  }
  if (operation == TOperation::opRemove && component == FInplaceEdit) {
    FPaintWalks.Freed();  // an editor being loaded is gone
    FInplaceEdit = nullptr;
    // With no row on record, nothing later tries to store a value from the editor that is gone.
    FInplaceNode = nullptr;
  }
}

// ---- layout

int TCustomdxInspector::CalcTextHeight(TCanvas& canvas) { return canvas.TextHeight(L"Wg") + 3; }

// A category in the categorized style is inset by 1 pixel where other rows are inset by the frame
// of 2, so it can be 2 lower with the same cell. At a row height of 22 a plain row keeps 22 - 4 =
// 18, a category 20 - 2 = 18.
int TCustomdxInspector::GetNodeRowHeight(TdxInspectorNode* node) {
  return FPaintStyle == ipsCategorized && IsCategoryNode(node) ? FRowHeight - 2 : FRowHeight;
}

// The categorized style gives categories no picture, so no room is reserved for one there even
// when the row has an image index.
bool TCustomdxInspector::HasNodeImage(TdxInspectorNode* node) {
  return GetNodeImageIndex(node) != -1 && !(FPaintStyle == ipsCategorized && IsCategoryNode(node));
}

int TCustomdxInspector::MeasureTextWidth(const WideString& text, bool bold) {
  // A screen canvas is used so that measuring works without a window and leaves the control's own
  // canvas settings as they are.
  TScreenCanvas screen;
  screen.Canvas().Font().Assign(Font());
  if (bold) screen.Canvas().Font().SetStyle(TFontStyles(fsBold));
  return screen.Canvas().TextWidth(text);
}

void TCustomdxInspector::CalcLayout() {
  // Measured on the screen's context: the window's may not exist yet.
  TScreenCanvas screen;
  TCanvas& canvas = screen.Canvas();
  canvas.Font().Assign(Font());
  FToolboxButtonWidth = 10;
  switch (FPaintStyle) {
    case ipsStandard: FIndent = canvas.TextWidth(L"+"); break;
    case ipsSimple: case ipsNET: FIndent = 15; break;
    case ipsExtended: case ipsCategorized: FIndent = 14; break;
  }
  // The underscore adds its width as breathing space around the separator text, and keeps the
  // width above zero when the separator is empty.
  FCaptionComplexRowSeparatorWidth = canvas.TextWidth(FComplexRowSeparator + L"_");
  FComplexRowSeparatorWidth = FPaintStyle == ipsCategorized ? 4 : FCaptionComplexRowSeparatorWidth;
  const bool categorized = FPaintStyle == ipsCategorized;
  // The categorized style frames its rows and draws no grid line; the others do the reverse. For a
  // content height of 16 the least row height is 16 + 0 + 4 = 20 there and 16 + 1 + 0 = 17
  // elsewhere.
  FGridSize = categorized ? 0 : 1;
  FRowFrameSize = categorized ? 2 : 0;
  FTextHeight = CalcTextHeight(canvas);
  FMinRowHeight = CalcMinRowContentHeight(canvas) + FGridSize + 2 * FRowFrameSize;
  // Without a height set by the program the rows follow the least height. A set height that equals
  // the least one counts as not set, so it goes on following later changes of font or style.
  if (!FRowHeightAssigned) FRowHeight = FMinRowHeight;
  if (FRowHeight < FMinRowHeight) FRowHeight = FMinRowHeight;
  if (FRowHeight == FMinRowHeight) FRowHeightAssigned = false;
  FImageWidth = FImages ? FImages->Width() : 0;
  FImageHeight = FImages ? FImages->Height() : 0;
  // Raises the height so that the picture fits between the frames and above the grid line. It runs
  // after the assigned flag is settled, so a height raised for pictures is not mistaken for one
  // the program chose.
  if (FRowHeight - FGridSize - 2 * FRowFrameSize < FImageHeight) FRowHeight = FGridSize + FImageHeight + 2 * FRowFrameSize;
  RefreshCustomizeForm();
  CorrectTopIndex();
  // LayoutChanged holds the update lock around this method, and UpdateScrollBars normally refuses
  // under a lock. This flag is the exception that lets the layout's own call through.
  FInternalLayout = true;
  TFinally internal([this] { FInternalLayout = false; });
  UpdateScrollBars();
  Invalidate();
}

// The width that the divider splits: one band without its separator, or the control's width when
// rows run in a single column.
int TCustomdxInspector::ContentWidth() { return IsBanded() ? FBandWidth - FBandSeparatorWidth : Width(); }

void TCustomdxInspector::FillBand(TdxInspectorBandInfo* band, TWalkPlace& place, RECT bandRect, bool stored) {
  // Takes rows from place onward and leaves place at the first row of the next band. With stored
  // false the band pointer is null and just the advance is wanted, which CalcContentDrawInfo uses
  // for bands scrolled off to the left.
  RECT content = bandRect;
  if (stored) {
    band->BandRect = bandRect;
    if (IsBanded()) {
      band->BandSeparatorRect = RECT{bandRect.right - FBandSeparatorWidth, bandRect.top, bandRect.right, bandRect.bottom};
      content.right = band->BandSeparatorRect.left;
    }
    band->BandContentRect = content;
  }
  const int height = InspRectHeight(content);
  // Row heights are summed in 64 bits: a row may be as high as an int allows.
  int64_t sum = 0;
  int rows = 0;
  while (place.Node) {
    const int rowHeight = WalkedRowHeight(place);
    // In bands a row that does not fit goes whole to the next band, but the first row stays
    // however high it is, or the walk would never get past it. Without bands the row is taken and
    // cut at the bottom.
    if (IsBanded() && rows > 0 && sum + rowHeight > height) break;
    sum += rowHeight;
    ++rows;
    ++Stats.RowsVisited;
    if (stored) band->RowsInfo.push_back(TdxInspectorRowInfo{place.Node, rowHeight});
    StepWalk(place);
    if (sum >= height) break;
  }
  if (!stored) return;
  // With a height of 50 and rows of 20, a single column holds 3 rows, the third cut, so
  // PartRowVisible is set. A band holds 2 rows and leaves the strip from 40 to 50 as its
  // EmptyRect.
  band->RowCount = rows;
  band->PartRowVisible = sum > height;
  if (sum < height) band->EmptyRect = RECT{content.left, content.top + int(sum), content.right, content.bottom};
}

void TCustomdxInspector::CalcContentDrawInfo(TdxInspectorContentDrawInfo& drawInfo) {
  drawInfo = {};
  drawInfo.CRect = ClientRect();
  drawInfo.BandCount = PartVisibleBandCount();
  drawInfo.BandsInfo.resize(std::size_t(drawInfo.BandCount));
  if (!IsBanded()) {
    // A single column starts drawing straight from the top row; rows above it are not visited.
    TWalkPlace place = WalkPlaceOf(FTopVisibleNode);
    drawInfo.BandsInfo[0].BandIndex = 0;
    FillBand(&drawInfo.BandsInfo[0], place, drawInfo.CRect, true);
    return;
  }
  // Bands are filled from the first node even when scrolled, because where a band starts depends
  // on the heights of the rows before it.
  TWalkPlace place = WalkPlaceOf(GetNode(0));
  RECT bandRect{drawInfo.CRect.left, drawInfo.CRect.top, drawInfo.CRect.left + FBandWidth, drawInfo.CRect.bottom};
  const int left = LeftBandIndex();
  // Bands left of the view are walked but not recorded, so the first recorded entry is band number
  // left, at index 0 of BandsInfo.
  for (int b = 0; b < left + drawInfo.BandCount; ++b) {
    if (b < left) {
      FillBand(nullptr, place, bandRect, false);
      continue;
    }
    TdxInspectorBandInfo& band = drawInfo.BandsInfo[std::size_t(b - left)];
    band.BandIndex = b;
    FillBand(&band, place, bandRect, true);
    OffsetRect(&bandRect, FBandWidth, 0);
  }
  // What the bands leave free at the right is kept as one rectangle for Paint to fill; it stays
  // empty when the bands reach the edge.
  if (drawInfo.BandCount * FBandWidth < InspRectWidth(drawInfo.CRect)) {
    drawInfo.EmptyRect = drawInfo.CRect;
    drawInfo.EmptyRect.left += drawInfo.BandCount * FBandWidth;
  }
}

// Walks the visible nodes band by band as the distribution does; Visit(node,
// band) answers true to stop.
template <class F>
void TCustomdxInspector::WalkBands(int height, F&& visit) {
  int band = 0, rows = 0;
  int64_t sum = 0;
  for (TWalkPlace place = WalkPlaceOf(GetNode(0)); place.Node; StepWalk(place)) {
    const int rowHeight = WalkedRowHeight(place);
    // The same rule as in FillBand: an overflowing row opens a new band unless it is the band's
    // first. The two must change together, or a node would be looked for in another band than it
    // is drawn in.
    if (rows > 0 && sum + rowHeight > height) {
      ++band;
      sum = rows = 0;
    }
    sum += rowHeight;
    ++rows;
    if (visit(place.Node, band)) return;
    // A band filled exactly, or overfilled by one high row, is closed at once, so the next row
    // starts the following band without a second test.
    if (sum >= height) {
      ++band;
      sum = rows = 0;
    }
  }
}

int TCustomdxInspector::BandOfNode(TdxInspectorNode* node) {
  // The band of the last row walked is the answer when the node is not among the shown rows, and 0
  // when there are no rows.
  int result = 0;
  WalkBands(ClientHeight(), [&](TdxInspectorNode* n, int band) {
    result = band;
    return n == node;
  });
  return result;
}

TdxInspectorNode* TCustomdxInspector::FirstNodeOfBand(int band) {
  if (!IsBanded()) return FTopVisibleNode;
  TdxInspectorNode* result = nullptr;
  WalkBands(ClientHeight(), [&](TdxInspectorNode* n, int b) {
    // Stops at the first row of the band asked for. When the rows end before that band the result
    // stays null, which leaves FTopVisibleNode null for a view scrolled to an empty band.
    if (b == band) result = n;
    return b >= band;
  });
  return result;
}

int TCustomdxInspector::FocusedBandIndex() {
  return IsBanded() && HandleAllocated() && FFocused ? BandOfNode(FFocused) : 0;
}

void TCustomdxInspector::CalcBandCounts() {
  const int width = ClientWidth(), height = ClientHeight();
  // Whole bands first: a width of 500 with bands of 200 gives 2, and the remaining 100 adds a
  // partly visible third below, unless the view already starts at the last band.
  FVisibleBandCount = FPartVisibleBandCount = width / FBandWidth;
  if (width % FBandWidth != 0 && LeftBandIndex() != BandCount() - 1) ++FPartVisibleBandCount;
  FBandCount = 1;
  int64_t sum = 0;
  int rows = 0;
  for (TWalkPlace place = WalkPlaceOf(GetNode(0)); place.Node; StepWalk(place)) {
    const int rowHeight = WalkedRowHeight(place);
    sum += rowHeight;
    ++rows;
    // Counts a new band as soon as one is full. With a height of 40 and two rows of 20 the count
    // is 2: the second band is empty but exists, which scrolling and FirstNodeOfBand allow for.
    if (sum >= height) {
      ++FBandCount;
      // The overflowing row itself becomes the first row of the new band, so its height carries
      // over. A lone row that is too high, or an exact fit, leaves nothing to carry.
      if (rows > 1 && sum > height) {
        sum = rowHeight;
        rows = 1;
      } else {
        sum = rows = 0;
      }
    }
  }
  // The raw counts are settled against each other here: no more bands are drawn than exist, and
  // each count is at least 1, since callers index the first band and divide the range by pages.
  FPartVisibleBandCount = std::max(1, std::min(FPartVisibleBandCount, FBandCount));
  FBandCount = std::max({1, FBandCount, FVisibleBandCount});
  FVisibleBandCount = std::max(1, FVisibleBandCount);
}

// FRowCount is the page: the rows of fully visible bands, or the uncut rows of a single column.
// FVisibleRowCount also includes rows that are only partly in view.
void TCustomdxInspector::CalcRowCount() {
  TdxInspectorContentDrawInfo drawInfo;
  CalcContentDrawInfo(drawInfo);
  if (IsBanded()) {
    FRowCount = FVisibleRowCount = 0;
    for (int b = 0; b < drawInfo.BandCount; ++b) {
      if (b < VisibleBandCount()) FRowCount += drawInfo.BandsInfo[std::size_t(b)].RowCount;
      FVisibleRowCount += drawInfo.BandsInfo[std::size_t(b)].RowCount;
    }
  } else {
    const TdxInspectorBandInfo& band = drawInfo.BandsInfo[0];
    FRowCount = FVisibleRowCount = band.RowCount;
    if (band.PartRowVisible) --FRowCount;
  }
  // At least one row per page, even when the control is lower than a row; otherwise Page Down and
  // the test for the last page would work with zero.
  FRowCount = std::max(1, FRowCount);
  FVisibleRowCount = std::max(1, FVisibleRowCount);
}

void TCustomdxInspector::UpdateScrollBars() {
  if (!HandleAllocated() || (FLockUpdate != 0 && !FInternalLayout)) return;
  // Bands are counted before rows, because CalcRowCount lays out as many bands as the band count
  // says are in view.
  if (IsBanded()) CalcBandCounts();
  CalcRowCount();
  SCROLLINFO active{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
  // The bar for the direction not in use gets an all-zero range, which takes it away when the
  // control switches between bands and a single column.
  SCROLLINFO none = active;
  // Only a change is set: setting a bar may resize the window.
  auto set = [this](int bar, const SCROLLINFO& info) {
    SCROLLINFO current{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
    GetFlatScrollInfo(bar, current);
    if (current.nMin == info.nMin && current.nMax == info.nMax && current.nPage == info.nPage &&
        current.nPos == info.nPos)
      return;
    SetFlatScrollInfo(bar, info, true);
  };
  if (IsBanded()) {
    active.nPage = UINT(VisibleBandCount());
    // A range of 0 hides the bar when everything fits. Otherwise the range is the last index, and
    // with nPage set Windows itself keeps the thumb from passing the last page.
    active.nMax = VisibleBandCount() >= BandCount() ? 0 : BandCount() - 1;
    active.nPos = LeftBandIndex();
    set(SB_HORZ, active);
    set(SB_VERT, none);
  } else {
    const int count = GetVisibleCount();
    active.nPage = UINT(FRowCount);
    active.nMax = FRowCount >= count ? 0 : count - 1;
    active.nPos = std::max(0, TopIndex());
    set(SB_VERT, active);
    set(SB_HORZ, none);
  }
}

void TCustomdxInspector::SetTopIndex(int index) {
  if (FNodeList.empty()) return;
  const int count = GetVisibleCount();
  index = std::clamp(index, 0, count - 1);
  if (IsBanded()) {
    // Bands cannot start at an arbitrary row, so the band that holds the row is brought to the
    // left. Asking by first row first avoids a scroll when that band already leads.
    const int band = BandOfNode(GetNodeByVisibleIndex(index));
    if (GetVisibleIndex(FirstNodeOfBand(band)) != TopIndex()) SetLeftBandIndex(band);
    return;
  }
  if (index == TopIndex()) return;
  // Keeps the last page full: with 20 rows, 5 to a page, a request for 18 becomes 15. The
  // comparison with the present top follows a second time because the corrected index may be where
  // the view already is.
  if (index + FRowCount > count) index = std::max(0, count - FRowCount);
  if (index == TopIndex()) return;
  // A row being sized moves away under its line: the sizing ends as Escape ends it, the line
  // taken away before the rows move.
  if (FState == isRowSizing) CancelMode();
  FTopVisibleNode = GetNodeByVisibleIndex(index);
  UpdateScrollBars();
  if (FLockUpdate == 0) Invalidate();
}

void TCustomdxInspector::SetLeftBandIndex(int band) {
  if (BandCount() == 0) return;
  // The leftmost band goes no further than lets the last visible one be the last existing: 6 bands
  // with 2 visible allow 0 to 4.
  band = std::clamp(band, 0, std::max(0, BandCount() - VisibleBandCount()));
  TdxInspectorNode* first = FirstNodeOfBand(band);
  // The first node is compared as well as the band number, since a changed row height can put
  // other rows at the start of the same band.
  if (band == FLeftBandIndex && first == FTopVisibleNode) return;
  if (FState == isRowSizing) CancelMode();  // as a scroll of the rows ends it
  FLeftBandIndex = band;
  FTopVisibleNode = first;
  UpdateScrollBars();
  // This calls back into SetLeftBandIndex. It comes to rest because the second call, once band and
  // first node are the ones just set, returns at the test above.
  CorrectTopIndex();
  Invalidate();
}

void TCustomdxInspector::CorrectTopIndex() {
  if (IsBanded()) {
    int left = LeftBandIndex();
    // After rows or bands went away the view may start too far right; it is pulled back so that
    // the last bands fill it.
    if (left + VisibleBandCount() > BandCount()) left = BandCount() - VisibleBandCount();
    SetLeftBandIndex(std::max(0, left));
    return;
  }
  const int top = TopIndex();
  if (top < 0) return;
  const int count = GetVisibleCount();
  const int height = ClientHeight();
  int fit = 0;
  int64_t sum = 0;
  // Starts from the last row of the view, or the last row there is, and walks upwards adding
  // heights until the control is full. Fit is then how many rows could stand above that end,
  // measured with their real heights.
  TdxInspectorNode* node = GetNodeByVisibleIndex(std::min(top + FRowCount - 1, count - 1));
  for (; node; node = node->GetPriorNode()) {
    sum += GetNodeRowHeight(node);
    if (sum > height) break;
    ++fit;
  }
  // Ten rows of 20 in a height of 100 give a fit of 5. With the top at row 8 the sum is 13, past
  // the 10 rows, so the view would be partly empty; the top moves back to 10 - 5 = 5.
  if (top + fit > count) {
    if (FState == isRowSizing) CancelMode();  // as a scroll of the rows ends it
    FTopVisibleNode = GetNodeByVisibleIndex(std::max(0, count - fit));
    UpdateScrollBars();
    if (FLockUpdate == 0) Invalidate();
  }
}

RECT TCustomdxInspector::GetNodeRect(TdxInspectorNode* node, bool toBottom) {
  // Lays the rows out afresh and looks the node up among those drawn. A null, collapsed or
  // scrolled-away node gives an empty rectangle, which callers take as not on the screen.
  if (!node) return RECT{};
  TdxInspectorContentDrawInfo drawInfo;
  CalcContentDrawInfo(drawInfo);
  for (const TdxInspectorBandInfo& band : drawInfo.BandsInfo) {
    int top = band.BandContentRect.top;
    for (const TdxInspectorRowInfo& row : band.RowsInfo) {
      if (row.Node == node)
        return RECT{band.BandContentRect.left, top, band.BandContentRect.right,
                    toBottom ? drawInfo.CRect.bottom : RowEnd(top, row.RowHeight)};
      top = RowEnd(top, row.RowHeight);
    }
  }
  return RECT{};
}

TdxInspectorRowParts TCustomdxInspector::CalcRowParts(TdxInspectorNode* node, RECT r) {
  TdxInspectorRowParts parts;
  // One place decides where the cells of a row lie. Painting, hit testing, hints, height measuring
  // and the editor all ask here, so a change to a cell shows up in all of them alike.
  const bool category = IsCategoryNode(node);
  const bool categorized = FPaintStyle == ipsCategorized;
  // A walk measuring this row knows its level and top row; its first layout takes them.
  const TWalkPlace* walked = FWalkPlace && FWalkPlace->Node == node ? std::exchange(FWalkPlace, nullptr) : nullptr;
  const int level = walked ? walked->Level : node->Level();
  if (!categorized) {
    // With an indent of 15 a row at level 1 gets 30 pixels: its button takes the last 15 and the
    // first 15 stand for the level above.
    parts.Indent = RECT{r.left, r.top, r.left + (level + 1) * FIndent, r.bottom};
    if (FPaintStyle == ipsStandard) parts.Indent.right += 2;
  } else if (category) {
    // A category is indented only by the levels above it, so a top-level one starts at the very
    // left. The indentation is taken before the rectangle shrinks, and so keeps the row's full
    // height.
    parts.Indent = RECT{r.left, r.top, r.left + level * FIndent, r.bottom};
    InflateRect(&r, -1, -1);
  } else {
    InflateRect(&r, -FRowFrameSize, -FRowFrameSize);
    parts.Indent = RECT{r.left, r.top, r.left + (level + 1) * FIndent, r.bottom};
    TdxInspectorNode* top = walked ? walked->Top : GetTopParentNode(node);
    // Under a top-level category one step is taken back, because that category itself had none;
    // its direct children then begin one step in rather than two.
    if (top != node && IsCategoryNode(top)) parts.Indent.right -= FIndent;
  }
  if (node->HasChildren()) {
    // 0 is no button, 1 a plus for a collapsed node, 2 a minus for an expanded one.
    // PaintIndentAndButton and PaintRowFrame read these numbers.
    parts.ButtonKind = node->Expanded() ? 2 : 1;
    if (!(categorized && category))
      parts.Button = RECT{parts.Indent.right - FIndent, parts.Indent.top, parts.Indent.right, parts.Indent.bottom};
  }
  if (HasNodeImage(node)) {
    // The picture sits after the indentation, which then grows to take it in. The button was
    // placed before this and so keeps its place left of the picture.
    parts.Image = RECT{parts.Indent.right, r.top, parts.Indent.right + FImageWidth, r.bottom};
    parts.Indent.right = parts.Image.right;
  }
  parts.Caption = RECT{parts.Indent.right, r.top, r.left + FDividerPos, r.bottom};
  if (categorized && category) --parts.Caption.left;
  parts.Value = RECT{r.left + FDividerPos + 1, r.top, r.right, r.bottom};
  // These styles draw a divider two pixels wide, so the value begins one pixel further right than
  // behind the single line of the others.
  if (FPaintStyle == ipsStandard || FPaintStyle == ipsExtended || categorized) ++parts.Value.left;
  // A row narrower than the divider holds no value cell: an empty one at its right edge.
  parts.Value.left = std::min(parts.Value.left, parts.Value.right);
  if (category) {
    // A category has no value cell to show: its caption runs over the full width. In the
    // categorized style the button moves to the right end and the caption stops before it.
    parts.Caption.right = parts.Value.right;
    if (categorized && parts.ButtonKind != 0) {
      parts.Button = RECT{parts.Caption.right - FToolboxButtonWidth, parts.Caption.top, parts.Caption.right,
                          parts.Caption.bottom};
      parts.Caption.right = parts.Button.left;
    }
  }
  return parts;
}

RECT TCustomdxInspector::GetNodeEditRect(TdxInspectorNode* node) {
  const RECT row = GetNodeRect(node);
  // A row out of view has no place for an editor. UpdateEditor recognises the empty rectangle and
  // keeps the editor hidden.
  if (InspRectEmpty(row)) return RECT{};
  RECT value = CalcRowParts(node, row).Value;
  value.bottom -= FGridSize;
  return value;
}

int TCustomdxInspector::ClampDivider(int value) {
  // Both columns keep their least width; when the control is too narrow for both, the caption
  // column wins, because the lower bound is applied last.
  return std::max(FMinColumnWidth, std::min(value, ContentWidth() - FMinColumnWidth));
}

void TCustomdxInspector::SetDividerPos(int value) {
  // Without a window the width is not known yet; the bounds keep the proportion's product exact.
  value = HandleAllocated() ? ClampDivider(value) : ClampSize(value);
  if (value != FDividerPos) {
    FDividerPos = value;
    Invalidate();
  }
  // The pair of position and width is the proportion ProportionalDividerPos works from. It is not
  // updated during a resize, otherwise rounding at each step would slowly shift the divider.
  if (!FSizing) FDividerPosSave = POINT{FDividerPos, ContentWidth()};
}

int TCustomdxInspector::ProportionalDividerPos() {
  const int width = ContentWidth();
  // A y of -1 means no width has been noted yet, so the present width is taken and the divider
  // stays where it is. Later, a saved 100 of 250 at a new width of 300 gives 300 * 100 / 250 =
  // 120.
  if (FDividerPosSave.y == -1) FDividerPosSave.y = width;
  // Whole-number division: the divider never lands right of the proportion.
  if (FDividerPosSave.y != 0)
    return ClampSize(static_cast<int64_t>(width) * FDividerPosSave.x / FDividerPosSave.y, INT_MIN, INT_MAX);
  // A saved width of zero gives no proportion. The mark is set back so the next call notes a width
  // afresh, and 0 is raised to the least column width by SetDividerPos.
  FDividerPosSave.y = -1;
  return 0;
}

void TCustomdxInspector::SetBandWidth(int value) {
  value = ClampSize(value, FMinBandWidth);
  if (value == FBandWidth) return;
  FBandWidth = value;
  LayoutChanged();
  // A resize to the same size is sent so that WMSize holds the divider to the new band width and
  // brings bars and editor into line.
  if (HandleAllocated()) SendMessageW(Handle(), WM_SIZE, 0, MAKELPARAM(ClientWidth(), ClientHeight()));
}

void TCustomdxInspector::WMSize(TMessage& message) {
  TVK_INHERITED(message);
  // The scroll bars this resize shows or hides resize the window again.
  if (FSizing) return;
  {
    TValueScope sizing(FSizing, true);
    // The bars are settled before the divider, because one that appears or goes changes the width
    // the divider is clamped to. The nested WM_SIZE this causes is turned away by FSizing.
    UpdateScrollBars();
    if (!HasOption(ioAutoWidth) || Loading())
      SetDividerPos(FDividerPos);
    else
      SetDividerPos(ProportionalDividerPos());
    CorrectTopIndex();
  }
  // Outside the sizing scope, when the final layout is known. Without force, a visible editor
  // already standing on its cell is left alone.
  UpdateEditor(false, false);
}

void TCustomdxInspector::DoScroll(bool vertical, int code) {
  const int count = vertical ? GetVisibleCount() : BandCount();
  const int position = vertical ? TopIndex() : LeftBandIndex();
  const int page = vertical ? FRowCount : VisibleBandCount();
  int target;
  switch (code) {
    // The horizontal codes for line and page have the same numbers as the vertical ones, so one
    // switch serves both bars; only the unit differs, a row or a band.
    case SB_LINEUP: target = position - 1; break;
    case SB_LINEDOWN: target = position + 1; break;
    case SB_PAGEUP: target = position - page; break;
    case SB_PAGEDOWN: target = position + page; break;
    case SB_THUMBTRACK: {
      // The thumb position is asked for rather than read from the message, whose 16 bits could not
      // tell rows beyond 65535 apart.
      SCROLLINFO info{sizeof(SCROLLINFO), SIF_TRACKPOS, 0, 0, 0, 0, 0};
      GetFlatScrollInfo(vertical ? SB_VERT : SB_HORZ, info);
      target = info.nTrackPos < 1 ? 0 : info.nTrackPos < count ? info.nTrackPos : count;
      break;
    }
    default: return;
  }
  if (vertical)
    SetTopIndex(target);
  else
    SetLeftBandIndex(target);
}

void TCustomdxInspector::WMScroll(TMessage& message) {
  message.Result = 0;
  if (!CanScroll()) return;
  // The value goes to its row before the rows move under the editor. A store that raises stops the
  // scroll here.
  WriteBackEditor();
  DoScroll(message.Msg == WM_VSCROLL, LOWORD(message.WParam));
}

void TCustomdxInspector::SetOptions(TdxInspectorOptions value) {
  if (value == FOptions) return;
  // The exclusive or leaves just the bits that differ, so the costly switch between bands and a
  // single column runs only when that very option changed.
  const bool bandedChanged = ((value ^ FOptions) & InspectorOptionBit(ioAutoBandCount)) != 0;
  FOptions = value;
  if (bandedChanged) {
    if (FState == isRowSizing) CancelMode();  // the rows move: as a scroll ends it
    // A switch in either direction begins at the first band. A single column keeps the top row it
    // had, if there is one.
    FLeftBandIndex = 0;
    if (IsBanded())
      FTopVisibleNode = GetNode(0);
    else if (!FTopVisibleNode && !FNodeList.empty())
      // Left from the empty band past the last row: the view ends with the last row.
      FTopVisibleNode = GetNodeByVisibleIndex(GetVisibleCount() - 1);
  }
  LayoutChanged();
  // The divider now divides the band's width or the control's: held to it as a resize holds it.
  if (bandedChanged && HandleAllocated()) SendMessageW(Handle(), WM_SIZE, 0, MAKELPARAM(ClientWidth(), ClientHeight()));
}

void TCustomdxInspector::SetPaintStyle(TdxInspectorPaintStyle value) {
  if (value == FPaintStyle) return;
  FPaintStyle = value;
  LayoutChanged();
}

void TCustomdxInspector::SetRowHeight(int value) {
  value = ClampSize(value);  // the layout raises it to the least row height
  // A call with the present height still goes on when that height was not assigned: it then turns
  // from a followed default into one the program chose.
  if (value == FRowHeight && FRowHeightAssigned) return;
  FRowHeight = value;
  FRowHeightAssigned = true;
  LayoutChanged();
}

void TCustomdxInspector::SetImages(TCustomImageList* value) {
  if (value == FImages) return;
  // Leaving one list and joining another under a single lock gives one layout, at the guard's end,
  // with the new pictures' size.
  TInspectorUpdateGuard lock(*this);
  if (FImages) {
    // The old list must forget the link before the pointer moves on, or its later changes would go
    // on laying out an inspector that no longer shows it.
    FImages->UnRegisterChanges(FImageChangeLink.get());
    RemoveFreeNotification(FImages);
  }
  FImages = value;
  if (FImages) {
    FImages->RegisterChanges(FImageChangeLink.get());
    FreeNotification(FImages);
  }
}

void TCustomdxInspector::SetBorderStyle(TdxInspectorBorderStyle value) {
  if (value == FBorderStyle) return;
  RecreateKeepingEntry([&] { FBorderStyle = value; });
}

void TCustomdxInspector::SetFlat(bool value) {
  if (value == FFlat) return;
  RecreateKeepingEntry([&] { FFlat = value; });
}

void TCustomdxInspector::RecreateKeepingEntry(const std::function<void()>& change) {
  // The new window loads the editor afresh: what was typed goes to its row first, and a
  // refused entry leaves the setting as it was.
  if (HandleAllocated()) WriteBackEditor();
  if (change) change();
  RecreateWrittenBack();
}

void TCustomdxInspector::RecreateWrittenBack() {
  if (!HandleAllocated()) return;
  // The entry was just written back (or refused and reported): the frames the new window
  // computes leave it alone.
  ++FWriteBackLock;
  // Released on every path, since RecreateWnd can raise; a lock left behind would stop
  // WriteBackEditor from storing entries for good.
  TFinally unlock([this] { --FWriteBackLock; });
  RecreateWnd();
}

// ---- painting

TColor TCustomdxInspector::GetValueFontColor() {
  // A black button face is taken as a dark colour scheme, where the chosen colour could vanish, so
  // its inverse is used: 0x800000 becomes 0x7FFFFF.
  if (ColorToRGB(clBtnFace) == 0) return TColor(~ColorToRGB(FValueFontColor) & 0xFFFFFF);
  return FValueFontColor;
}

void TCustomdxInspector::CalcCellViewBounds(const RECT& rect, RECT& bounds) {
  // The drawing class is given bounds 2 pixels larger on each side than the cell. DrawValue's
  // extra 4 in width and height and the 2 taken off in UpdateEditor's comparison rest on the same
  // margin; change them together.
  bounds = rect;
  InflateRect(&bounds, 2, 2);
}

// Answers that the background is done, as Paint fills rows, indentation and empty areas itself.
// Erasing first would make the control flicker.
void TCustomdxInspector::WMEraseBkgnd(TMessage& message) { message.Result = 1; }

void TCustomdxInspector::Paint() {
  // Tells UpdateEditor that it is called from a paint, where even a forced update must leave a
  // correctly placed editor alone, or hiding and showing it would ask for the next paint.
  TValueScope<bool> painting(FPainting, true);
  // Before the rows are laid out for drawing, because loading or hiding an editor can run handlers
  // that change the rows.
  UpdateEditor(false, false);
  // The row drag's picture would be painted over: hidden for the pass.
  struct TDragImageHider {
    TDragImageList* List;
    explicit TDragImageHider(TDragImageList* list) : List(list) {
      if (List) List->HideDragImage();
    }
    ~TDragImageHider() {
      if (List) List->ShowDragImage();
    }
    TDragImageHider(const TDragImageHider&) = delete;
    TDragImageHider& operator=(const TDragImageHider&) = delete;
  } hider(FState == isNodeDragging && FDragImageNode && FDragImageNode->Dragging() ? FDragImageNode.get() : nullptr);
  const bool again = FPaintWalks.Paint([&] {
    TdxInspectorContentDrawInfo drawInfo;
    // Worked out inside the pass, so each pass draws from the rows as they are now; the layout
    // holds plain node pointers and must not be kept from one pass to another.
    CalcContentDrawInfo(drawInfo);
    TInspectorBrush grid(FGridBrush, FGridColor), groupGrid(FGroupGridBrush, FGroupGridColor),
        back(FBkBrush, Color()), groupBack(FGroupBkBrush, FGroupColor);
    TCanvas& canvas = Canvas();
    HDC dc = canvas.Handle();
    // The frame keeps its ring out of the clip for this pass only: a caller's
    // context (WM_PRINTCLIENT) gets its own clip back.
    const TSavedClip clip(dc);
    // The frame is drawn first and then cut out of the clip, so the rows painted afterwards cannot
    // cover it.
    if (FPaintStyle == ipsStandard || FPaintStyle == ipsExtended) DrawFocusFrame(dc);
    FillSolid(dc, drawInfo.EmptyRect, FBkBrush);
    for (const TdxInspectorBandInfo& band : drawInfo.BandsInfo) PaintBand(canvas, band);
  });
  // Invalidate only asks for a later paint, so a handler that changes rows each time cannot keep
  // this one from returning.
  if (again) Invalidate();
}

void TCustomdxInspector::DrawFocusFrame(HDC dc) {
  const RECT row = GetNodeRect(FFocused);
  if (InspRectEmpty(row)) return;
  // The frame lies partly outside its row: two pixels above, one at each side. InvalidateNode
  // widens its rectangle upwards by the same two for these styles.
  RECT frame{row.left - 1, row.top - 2, row.right + 1, row.bottom};
  DrawEdge(dc, &frame, BDR_SUNKENOUTER | BDR_SUNKENINNER, BF_LEFT | BF_TOP);
  DrawEdge(dc, &frame, BDR_SUNKENOUTER, BF_RIGHT | BF_BOTTOM);
  // The ring is taken out of the clip in logical units, so a caller's moved
  // origin paints the same picture.
  const RECT strips[] = {{frame.left, frame.top, frame.right, frame.top + 2},
                         {frame.left, frame.bottom - 1, frame.right, frame.bottom},
                         {frame.left, frame.top + 2, frame.left + 2, frame.bottom - 1},
                         {frame.right - 1, frame.top + 2, frame.right, frame.bottom - 1}};
  for (const RECT& strip : strips) ExcludeClipRect(dc, strip.left, strip.top, strip.right, strip.bottom);
}

void TCustomdxInspector::PaintBand(TCanvas& canvas, const TdxInspectorBandInfo& band) {
  HDC dc = canvas.Handle();
  const RECT& sep = band.BandSeparatorRect;
  if (!InspRectEmpty(sep)) {
    // The separator is three one-pixel columns, grid, background and grid, so it reads as a gap
    // between two lines.
    const HBRUSH columns[] = {FGridBrush, FBkBrush, FGridBrush};
    for (int i = 0; i < 3; ++i) FillSolid(dc, RECT{sep.left + i, sep.top, sep.left + i + 1, sep.bottom}, columns[i]);
  }
  FillSolid(dc, band.EmptyRect, FBkBrush);
  const RECT& content = band.BandContentRect;
  // An inspector without rows at design time still shows where the divider stands, as there are no
  // rows to draw it.
  if ((ComponentState() & csDesigning) && band.RowsInfo.empty())
    FillSolid(dc, RECT{content.left + FDividerPos, content.top, content.left + FDividerPos + 1, content.bottom},
              FGridBrush);
  canvas.Brush().SetColor(Color());
  canvas.Font().Assign(Font());
  bool dividerDrawn = false;
  int top = content.top;
  // Rows the clip leaves out are passed over (an inspector grown to all its
  // rows in a scroll box shows a few); a row's divider reaches one pixel up.
  RECT shown{};
  const bool anyShown = ShownBox(dc, shown);
  for (const TdxInspectorRowInfo& row : band.RowsInfo) {
    RECT r{content.left, top, content.right, RowEnd(top, row.RowHeight)};
    top = RowEnd(top, row.RowHeight);
    // The comparison at the bottom leaves in a row that starts exactly where the shown part ends,
    // because its divider may reach one pixel up into it.
    if (!anyShown || r.bottom <= shown.top || r.top > shown.bottom) {
      // A skipped row still leaves the flag as PaintRow would have: a category breaks the divider,
      // another row continues it. Otherwise the first painted row would join or miss the line
      // above depending on the clip.
      if (IsCategoryNode(row.Node))
        dividerDrawn = false;
      else if (FPaintStyle != ipsCategorized)
        dividerDrawn = true;
      continue;
    }
    if (FPaintStyle != ipsCategorized) {
      // The line takes the row's last pixel line, and the row is then painted one pixel lower in
      // height so that it does not cover it.
      PaintGridLine(canvas, row.Node, r);
      r.bottom -= FGridSize;
    }
    PaintRow(canvas, row.Node, r, dividerDrawn);
    ++Stats.RowsPainted;
  }
}

bool TCustomdxInspector::UnderTopCategory(TdxInspectorNode* node) {
  // True for rows below a top-level category, not for the category itself. The ipsNET style
  // colours its left strip by this.
  TdxInspectorNode* top = GetTopParentNode(node);
  return top && top != node && IsCategoryNode(top);
}

void TCustomdxInspector::PaintGridLine(TCanvas& canvas, TdxInspectorNode* node, const RECT& rowRect) {
  HDC dc = canvas.Handle();
  RECT line{rowRect.left, rowRect.bottom - 1, rowRect.right, rowRect.bottom};
  switch (FPaintStyle) {
    case ipsStandard: case ipsExtended: FillDotted(dc, line, FGridColor, Color()); return;
    case ipsSimple: FillSolid(dc, line, FGridBrush); return;
    case ipsCategorized: return;
    case ipsNET: break;
  }
  // From here on only ipsNET is left: its line is drawn in two parts, since the strip of one
  // indent at the left belongs to the group and may have another colour.
  int boundary = line.left + FIndent;
  HBRUSH left = FGridBrush, right = FGridBrush;
  if (IsTopCategory(node)) {
    left = right = FGroupGridBrush;
    if (node->Expanded()) {
      left = FGroupBkBrush;
      --boundary;
    }
  } else {
    // Outside categories the strip runs on without a line until the last row. Just above a
    // top-level category, and at the end of one, both parts take the group's grid colour to close
    // the block.
    left = node == LastNode() ? FGridBrush : FBkBrush;
    if (IsTopCategory(GetNextVisible(node))) {
      left = right = FGroupGridBrush;
    } else if (UnderTopCategory(node)) {
      if (GetTopParentNode(node)->GetLastNode() == node)
        left = right = FGroupGridBrush;
      else
        left = FGroupBkBrush;
    }
  }
  FillSolid(dc, RECT{line.left, line.top, boundary, line.bottom}, left);
  FillSolid(dc, RECT{boundary, line.top, line.right, line.bottom}, right);
}

void TCustomdxInspector::PaintRow(TCanvas& canvas, TdxInspectorNode* node, RECT rect, bool& dividerDrawn) {
  HDC dc = canvas.Handle();
  // Taken from the full row before PaintRowFrame, which gets rect by reference and shrinks it; the
  // cells would come out wrong from the smaller one.
  TdxInspectorRowParts parts = CalcRowParts(node, rect);
  WideString caption, value;
  GetNodeTexts(node, caption, value);
  canvas.Brush().SetColor(Color());
  canvas.Font().Assign(Font());
  const bool category = IsCategoryNode(node);
  const bool focused = node == FFocused;
  if (FPaintStyle == ipsCategorized) {
    if (category) canvas.Brush().SetColor(clBtnShadow);
    PaintRowFrame(canvas, node, rect, parts);
  }
  if (FPaintStyle == ipsSimple || FPaintStyle == ipsNET || FPaintStyle == ipsCategorized) {
    if (FPaintStyle == ipsNET && IsTopCategory(node)) canvas.Brush().SetColor(FGroupColor);
    if (focused && FPaintStyle != ipsCategorized) {
      canvas.Brush().SetColor(clHighlight);
      canvas.Font().SetColor(clHighlightText);
    }
    // The simple style prints each node with children in bold; the other two styles here keep bold
    // for categories.
    bool bold = node->HasChildren();
    if (FPaintStyle != ipsSimple && !category) bold = false;
    canvas.Font().SetStyle(bold ? TFontStyles(fsBold) : TFontStyles(0));
  }
  // A divider inside the indentation cuts the caption there.
  const bool clipCaption = !category && parts.Caption.right < parts.Indent.right;
  int saved = 0;
  WithinBracket(
      [&] {
        if (!clipCaption) return;
        // The clip is saved and restored around the caption alone. The divider and the value that
        // follow must be drawn in full even when the divider stands inside the indentation.
        saved = SaveDC(dc);
        IntersectClipRect(dc, rect.left, rect.top, parts.Caption.right, rect.bottom);
      },
      [&] {
        if (clipCaption) RestoreDC(dc, saved);
      },
      [&] {
        if (category) canvas.Font().SetStyle(TFontStyles(fsBold));
        DrawCaption(canvas, node, caption, parts.Caption, parts.ButtonKind, parts.Image, parts.Button, parts.Indent);
      });
  if (FPaintStyle == ipsCategorized && focused && !category && IsActive()) {
    const RECT focusRect{parts.Caption.left - 1, parts.Caption.top, parts.Caption.right - 1, parts.Caption.bottom};
    // A focus rectangle is combined with the picture using the context's own colours, so black on
    // white is set for a clear result and the previous colours are put back.
    const COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
    const COLORREF oldBk = SetBkColor(dc, RGB(255, 255, 255));
    DrawFocusRect(dc, &focusRect);
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBk);
  }
  if (category) {
    // A category has no divider, so the next row's line must not reach up into it, and there is no
    // value to draw.
    dividerDrawn = false;
    return;
  }
  if (FPaintStyle == ipsCategorized) {
    FillSolid(dc, RECT{parts.Caption.right, rect.top, parts.Caption.right + 2, rect.bottom}, FBkBrush);
  } else {
    const int x = rect.left + FDividerPos;
    // Reaches one pixel up when the row above drew a divider too. That pixel is the grid line
    // between them, and without it the divider would look broken at each row.
    RECT line{x, rect.top - (dividerDrawn ? 1 : 0), x + 1, rect.bottom};
    if (FPaintStyle == ipsStandard || FPaintStyle == ipsExtended) {
      line.right = x + 2;
      DrawEdge(dc, &line, BDR_SUNKENOUTER | BDR_RAISEDINNER, BF_LEFT);
    } else {
      FillSolid(dc, line, FGridBrush);
    }
    dividerDrawn = true;
  }
  canvas.Brush().SetColor(Color());
  canvas.Font().Assign(Font());
  canvas.Font().SetColor(GetValueFontColor());
  if (FPaintStyle == ipsCategorized) {
    canvas.Brush().SetColor(clWindow);
    canvas.Font().SetColor(Font().Color());
  } else if (focused && (FPaintStyle == ipsStandard || FPaintStyle == ipsExtended)) {
    // The focused row's value is painted in the editor's colour, so the cell looks the same when
    // the editor is not shown.
    canvas.Brush().SetColor(GetInplaceEditColor());
    canvas.Font().SetColor(Font().Color());
  }
  DrawValue(canvas, parts.Value, TAlignment::taLeftJustify, value, node);
}

void TCustomdxInspector::PaintBoxButton(TCanvas& canvas, const RECT& rect, bool collapsed, HBRUSH fill,
                                        TColor outline) {
  HDC dc = canvas.Handle();
  // The box is 9 by 9 pixels and centred in its cell: for a cell from 0 to 15 the left edge is (15
  // - 9) / 2 = 3.
  const int left = (rect.left + rect.right - 9) / 2, top = (rect.top + rect.bottom - 9) / 2;
  const RECT box{left, top, left + 9, top + 9};
  if (fill) FillRect(dc, &box, fill);
  HBRUSH pen = CreateSolidBrush(ColorToRGB(outline));
  FrameRect(dc, &box, pen);
  const RECT minus{left + 2, top + 4, left + 7, top + 5};
  FillRect(dc, &minus, pen);
  // The minus is always there; a collapsed node gets the upright stroke through its middle as
  // well, which makes it a plus.
  if (collapsed) {
    const RECT upright{left + 4, top + 2, left + 5, top + 7};
    FillRect(dc, &upright, pen);
  }
  DeleteObject(pen);
}

void TCustomdxInspector::PaintIndentAndButton(TCanvas& canvas, TdxInspectorNode* node,
                                              const TdxInspectorRowParts& parts) {
  HDC dc = canvas.Handle();
  const RECT& indent = parts.Indent;
  if (FPaintStyle == ipsNET) {
    // In this style the first indent belongs to the group strip, so the row's own background
    // begins after it.
    canvas.FillRect(RECT{indent.left + FIndent, indent.top, indent.right, indent.bottom});
    const bool topCategory = IsTopCategory(node), under = UnderTopCategory(node);
    FillSolid(dc, RECT{indent.left, indent.top, indent.left + FIndent - 1, indent.bottom},
              topCategory || under ? FGroupBkBrush : FBkBrush);
    // The strip's line is drawn one pixel further down, over the grid line, unless a top-level
    // category begins below or this row is one.
    const bool lower = !topCategory && !IsTopCategory(GetNextVisible(node));
    FillSolid(dc, RECT{indent.left + FIndent - 1, indent.top, indent.left + FIndent, indent.bottom + (lower ? 1 : 0)},
              under && !topCategory ? FGroupGridBrush : FGridBrush);
  } else {
    canvas.FillRect(indent);
  }
  if (parts.ButtonKind == 0) return;
  const RECT& b = parts.Button;
  const bool collapsed = parts.ButtonKind == 1;
  switch (FPaintStyle) {
    case ipsStandard: {
      RECT r = b;
      // Text mode is set to transparent for the sign so its cell background does not cover what
      // was just filled, and set back for the texts that follow.
      const int mode = SetBkMode(canvas.StateHandle(), TRANSPARENT);
      canvas.DrawText(r, collapsed ? L"+" : L"-", DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      SetBkMode(canvas.StateHandle(), mode);
      break;
    }
    case ipsExtended: {
      RECT s{(b.left + b.right - 10) / 2, (b.top + b.bottom - 10) / 2, 0, 0};
      s.right = s.left + 10;
      s.bottom = s.top + 10;
      DrawEdge(dc, &s, BDR_RAISEDINNER, BF_LEFT | BF_TOP);
      DrawEdge(dc, &s, BDR_RAISEDOUTER, BF_RIGHT | BF_BOTTOM);
      InflateRect(&s, -1, -1);
      DrawEdge(dc, &s, BDR_RAISEDINNER, BF_RIGHT | BF_BOTTOM);
      --s.right;
      --s.bottom;
      HBRUSH text = GetSysColorBrush(COLOR_BTNTEXT);
      const RECT minus{s.left + 1, s.top + 3, s.left + 6, s.top + 4};
      FillRect(dc, &minus, text);
      if (collapsed) {
        const RECT upright{s.left + 3, s.top + 1, s.left + 4, s.top + 6};
        FillRect(dc, &upright, text);
      }
      break;
    }
    case ipsSimple: PaintBoxButton(canvas, b, collapsed, nullptr, canvas.Font().Color()); break;
    case ipsNET:
      PaintBoxButton(canvas, b, collapsed, IsCategoryNode(node) ? FGroupBkBrush : FBkBrush, Font().Color());
      break;
    // Nothing here: PaintRowFrame has already drawn the button in this style, and DrawCaption does
    // not call this method for it.
    case ipsCategorized: break;
  }
}

void TCustomdxInspector::PaintRowFrame(TCanvas& canvas, TdxInspectorNode* node, RECT& rect,
                                       const TdxInspectorRowParts& parts) {
  HDC dc = canvas.Handle();
  if (!IsCategoryNode(node)) {
    // Draws the frame ring by ring and shrinks rect by one each time. The caller goes on with the
    // smaller rect, for instance for the strip between caption and value.
    for (int i = 0; i < FRowFrameSize; ++i) {
      FrameRect(dc, &rect, FBkBrush);
      InflateRect(&rect, -1, -1);
    }
    FillSolid(dc, parts.Indent, FBkBrush);
    if (parts.ButtonKind != 0) PaintBoxButton(canvas, parts.Button, parts.ButtonKind == 1, FBkBrush, Font().Color());
    return;
  }
  FillSolid(dc, parts.Indent, FBkBrush);
  rect.left = parts.Indent.right;
  RECT frame = rect;
  if (node == FFocused || IsHotTrackNode(node)) {
    // A pressed category looks sunken for as long as the button is down; EndPress clears the state
    // and repaints it raised.
    if (FState == isNodeDown && FDragNode == node) {
      DrawEdge(dc, &frame, BDR_SUNKENOUTER, BF_RIGHT | BF_BOTTOM | BF_ADJUST);
      DrawEdge(dc, &frame, BDR_SUNKENINNER, BF_LEFT | BF_TOP);
    } else {
      DrawEdge(dc, &frame, BDR_RAISEDOUTER, BF_RECT | BF_ADJUST);
      DrawEdge(dc, &frame, BDR_RAISEDINNER, BF_RECT);
    }
  } else {
    FrameRect(dc, &frame, FBkBrush);
  }
  if (parts.ButtonKind == 0) return;
  canvas.FillRect(parts.Button);
  const bool collapsed = parts.ButtonKind == 1;
  const int width = collapsed ? 6 : 5, height = collapsed ? 5 : 6;
  const int gx = (parts.Button.left + parts.Button.right - width) / 2;
  const int gy = (parts.Button.top + parts.Button.bottom - height) / 2;
  // The points go along the arrow and back one pixel lower, which makes the stroke thicker. They
  // describe an arrow to the right; swapping x and y for an expanded node turns it downwards.
  static constexpr POINT kChevron[] = {{0, 0}, {2, 2}, {0, 4}, {0, 3}, {2, 2}, {0, 1}, {0, 0}};
  canvas.Pen().SetColor(Font().Color());
  // Two arrows, 3 pixels apart along their direction. That is where the 6 by 5 size above comes
  // from: 3 wide each and 5 high.
  for (int second = 0; second < 2; ++second) {
    POINT points[std::size(kChevron)];
    for (std::size_t i = 0; i < std::size(kChevron); ++i) {
      const POINT p = kChevron[i];
      points[i] = collapsed ? POINT{gx + p.x + 3 * second, gy + p.y} : POINT{gx + p.y, gy + p.x + 3 * second};
    }
    canvas.Polyline(points);
  }
}

void TCustomdxInspector::DrawCaption(TCanvas& canvas, TdxInspectorNode* node, const WideString& caption,
                                     const RECT& captionRect, int buttonKind, const RECT& imageRect,
                                     const RECT& buttonRect, const RECT& indentRect) {
  if (FPaintStyle != ipsCategorized) {
    TdxInspectorRowParts parts;
    parts.Indent = indentRect;
    parts.Button = buttonRect;
    parts.ButtonKind = buttonKind;
    PaintIndentAndButton(canvas, node, parts);
  }
  if (!InspRectEmpty(imageRect) && FImages) {
    const int index = GetNodeImageIndex(node);
    // An index the list does not have draws nothing, though the room for a picture stays reserved
    // in the layout.
    if (index >= 0 && index < FImages->Count())
      FImages->Draw(canvas, (imageRect.left + imageRect.right - FImageWidth + 1) / 2,
                    (imageRect.top + imageRect.bottom - FImageHeight + 1) / 2, index);
  }
  DrawCaptionText(canvas, node, caption, captionRect);
}

void TCustomdxInspector::DrawCaptionText(TCanvas& canvas, TdxInspectorNode* node, const WideString& text,
                                         const RECT& rect) {
  (void)node;
  DrawCellText(canvas, rect, TAlignment::taLeftJustify, text);
}

void TCustomdxInspector::DrawCellText(TCanvas& canvas, const RECT& rect, TAlignment alignment,
                                      const WideString& text) {
  if (InspRectEmpty(rect)) return;
  const TdxInplaceEditClass& editClass = TdxInplaceTextEditClass::Instance();
  std::unique_ptr<TdxEditViewData> viewData = editClass.CreateViewDataObject();
  TdxEditViewData& data = *viewData;
  data.Enabled = true;
  data.BorderColor = clNone;
  data.BorderStyle = xbsNone;
  data.ButtonStyle = GetEditButtonStyle();
  data.Edges = kAllEdges;
  CalcCellViewBounds(rect, data.ViewBounds);
  // Text wraps only in a cell higher than one line of text; in a lower one wrapping could hide the
  // end of the line.
  data.DrawAlignment = FTextHeight < InspRectHeight(rect) ? daMultiLine : daSingleLine;
  data.Font = canvas.Font().Handle();
  data.Brush = canvas.Brush().Handle();
  data.BkColor = ColorToRGB(canvas.Brush().Color());
  data.TextColor = ColorToRGB(canvas.Font().Color());
  data.Alignment = alignment;
  data.Data = Variant(text);
  if (auto* textData = dynamic_cast<TdxTextEditViewData*>(&data)) textData->EndEllipsis = HasOption(ioDrawEndEllipsis);
  editClass.Draw(canvas.Handle(), rect, data, nullptr);
}

void TCustomdxInspector::DrawValue(TCanvas& canvas, const RECT& valueRect, TAlignment alignment,
                                   const WideString& text, TdxInspectorNode* node) {
  // One shared record is reused for all values, so each field is set again here. Code that
  // DrawCellValue reaches must not count on it after another row is drawn or measured.
  TdxInspectorCellViewData& cell = FCellViewData;
  cell.Cell_Brush = canvas.Brush().Handle();
  cell.Cell_Font = canvas.Font().Handle();
  cell.Cell_BkColor = ColorToRGB(canvas.Brush().Color());
  cell.Cell_TextColor = ColorToRGB(canvas.Font().Color());
  cell.Cell_Alignment = alignment;
  cell.Cell_Text = text;
  cell.Cell_TextLength = 0;
  cell.Cell_Selected = false;
  cell.Cell_DrawEndEllipsis = HasOption(ioDrawEndEllipsis);
  cell.Cell_Node = node;
  cell.Cell_HotTrackNode = IsHotTrackNode(node);
  // The cell's size from a zero origin plus the margin of 2 on each side, matching
  // CalcCellViewBounds.
  cell.Cell_Rect = RECT{0, 0, InspRectWidth(valueRect) + 4, InspRectHeight(valueRect) + 4};
  DrawCellValue(canvas, valueRect, cell);
}

void TCustomdxInspector::DrawComplexRowSeparator(TCanvas& canvas, const RECT& rect, bool force) {
  if (FPaintStyle != ipsCategorized || force) {
    canvas.FillRect(rect);
    const int x = (rect.left + rect.right) / 2;
    RECT line{x, rect.top + 2, x + 2, rect.bottom - 2};
    DrawEdge(canvas.Handle(), &line, BDR_SUNKENOUTER | BDR_RAISEDINNER, BF_LEFT);
  } else {
    HBRUSH back = CreateSolidBrush(ColorToRGB(Color()));
    FillRect(canvas.Handle(), &rect, back);
    DeleteObject(back);
  }
}

void TCustomdxInspector::InvalidateNode(TdxInspectorNode* node, bool structural) {
  if (!node || node->Deleting() || !HandleAllocated()) return;
  // In bands a new or removed row can push rows from one band to the next, so no single rectangle
  // covers the change.
  if (structural && IsBanded()) {
    Invalidate();
    return;
  }
  // A structural change repaints from the row to the bottom, since the rows after it have moved;
  // otherwise just the row itself.
  RECT r = GetNodeRect(node, structural);
  if (InspRectEmpty(r)) return;
  if (FPaintStyle == ipsStandard || FPaintStyle == ipsExtended) r.top -= 2;
  if (IsBanded()) InflateRect(&r, 2, 0);
  InvalidateRect(Handle(), &r, FALSE);
}

void TCustomdxInspector::CreateParams(TCreateParams& params) {
  TCustomdxContainer::CreateParams(params);
  // Clipping out child windows keeps the row painting from drawing over the in-place editor, which
  // is a child of this window.
  params.Style |= WS_CLIPCHILDREN | WS_TABSTOP | WS_VSCROLL;
  params.WindowClassStyle |= CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
  if (FBorderStyle == TdxInspectorBorderStyle::bsSingle && !FFlat) {
    // The sunken client edge and the plain line exclude each other; with both styles set the
    // control would carry two borders. A flat control takes neither and draws its own line in
    // WMNCPaint.
    if (Ctl3D()) {
      params.ExStyle |= WS_EX_CLIENTEDGE;
      params.Style &= ~DWORD(WS_BORDER);
    } else {
      params.Style |= WS_BORDER;
    }
  }
}

void TCustomdxInspector::WMNCCalcSize(TMessage& message) {
  TVK_INHERITED(message);
  // The flat border needs one pixel around the client area that Windows knows nothing of.
  // WMNCPaint draws into exactly that pixel, so both test the same settings.
  if (FFlat && FBorderStyle != TdxInspectorBorderStyle::bsNone)
    InflateRect(reinterpret_cast<RECT*>(message.LParam), -1, -1);
  // A scroll bar coming or going moves the cells under the editor: its value goes to the row
  // before the new frame takes effect. Last, so that a refused value leaves the frame computed.
  WriteBackEditor();
}

void TCustomdxInspector::WMNCPaint(TMessage& message) {
  TVK_INHERITED(message);
  if (!FFlat || FBorderStyle == TdxInspectorBorderStyle::bsNone) return;
  TWindowDC dc(Handle(), true);
  RECT r{};
  GetWindowRect(Handle(), &r);
  // A window context has its origin at the window's corner, so the screen rectangle is moved to
  // start at zero.
  OffsetRect(&r, -r.left, -r.top);
  DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
}

void TCustomdxInspector::CMCtl3DChanged(TMessage& message) {
  // A parent tells its children one after another: a refused entry is reported here and stays
  // in the editor, and the frame follows the look all the same.
  if (FBorderStyle == TdxInspectorBorderStyle::bsSingle && !FFlat && HandleAllocated()) {
    CallGuarded(this, [this] { WriteBackEditor(); });
    // Runs even after a refused entry. The lock it holds keeps WMNCCalcSize of the new window from
    // trying to store the same entry again.
    RecreateWrittenBack();
  }
  TVK_INHERITED(message);
}

void TCustomdxInspector::CMColorChanged(TMessage& message) {
  TVK_INHERITED(message);
  Invalidate();
}

void TCustomdxInspector::CMFontChanged(TMessage& message) {
  TVK_INHERITED(message);
  LayoutChanged();
}

// ---- in-place editing

bool TCustomdxInspector::IsActive() {
  // Active covers focus on the inspector, on a child window, or in an editor that reports the
  // focus by itself.
  if (!HandleAllocated()) return false;
  HWND focus = GetFocus();
  if (focus && (focus == Handle() || IsChild(Handle(), focus))) return true;
  return FInplaceEdit && FInplaceEdit->IsFocused();
}

bool TCustomdxInspector::CanShowEditor() {
  return HasOption(ioEditing) && FFocused && !IsCategoryNode(FFocused) && !(ComponentState() & csDesigning) &&
         FLockUpdate == 0 && HandleAllocated() && FState != isNodeDragging && !IsCustomizing();
}

TdxInplaceEdit* TCustomdxInspector::CreateDefaultEditor() {
  // Forgotten once the focus moves on, and freed then (see WMFreeEditors).
  FOwnEditors.push_back(CreateComponent<TdxInplaceTextEdit>(this));
  return FOwnEditors.back();
}

void TCustomdxInspector::SetComplexRowIndex(int index) {
  // The index is held to the row's items before the comparison, so stepping past the last item
  // counts as no change. TabInComplexRow relies on that to know when to leave the row.
  ValidateComplexRowIndex(index);
  if (index == FComplexRowIndex) return;
  FComplexRowIndex = index;
  InvalidateNode(FFocused, false);
  // The editor is bound to one item and perhaps to a class that does not suit the next, so it is
  // closed and opened again. An entry not posted before this is dropped.
  if (IsEditorShown()) {
    HideEditor();
    ShowEditor();
  }
}

void TCustomdxInspector::SetComplexRowSeparator(const WideString& value) {
  if (value == FComplexRowSeparator) return;
  FComplexRowSeparator = value;
  LayoutChanged();
}

void TCustomdxInspector::AssignEditProperties(TdxInplaceEdit* editor) {
  // CloseEditor sets this flag on an editor and may leave it set; an editor used again must report
  // bad entries once more.
  editor->SetCloseFlag(false);
  TScreenCanvas screen;
  // The nearest colour the screen can show is used, so that the editor and the painted cell do not
  // differ on displays with few colours.
  editor->SetColor(TColor(GetNearestColor(screen.Handle(), ColorToRGB(GetInplaceEditColor()))));
  editor->Font().Assign(GetInplaceEditFont());
  editor->SetOffsetSize(RECT{1, 0, 0, 0});
}

void TCustomdxInspector::UpdateEditor(bool force, bool reload) {
  // ShowEditor does nothing while this is set, so a handler asked during the update cannot start a
  // second one inside it. Paint and resize come here directly.
  TValueScope<bool> updating(FUpdatingEditor, true);
  // The editing handler is asked about the focused node: one that deletes it, clears the rows or
  // moves the focus leaves nothing of what was asked to edit, and no other row opens unasked.
  TdxInspectorNode* const asked = FFocused;
  TNodeFreeWatch watch(FNodeFreeWatch, asked);
  if (!CanShowEditor()) {
    // Editing is not possible now, so an editor still on the screen from before is taken away.
    if (FInplaceEdit && FInplaceEdit->HandleAllocated() && IsWindowVisible(FInplaceEdit->Handle())) HideEditor();
    return;
  }
  if (watch.Freed || FFocused != asked) return;
  const HWND focus = GetFocus();
  const bool focused = focus == Handle() || (FInplaceEdit && FInplaceEdit->HandleAllocated() &&
                                             (focus == FInplaceEdit->Handle() || IsChild(FInplaceEdit->Handle(), focus)));
  // Without force the editor is not opened for an inspector that does not have the keyboard. A
  // reload then only refreshes the contents of an editor it already has.
  if (!force && !focused) {
    if (reload && FInplaceEdit && !FInplaceEdit->IsFocused()) FPaintWalks.Run([this] { LoadEditor(); });
    return;
  }
  const RECT r = GetNodeEditRect(FFocused);
  TdxInplaceEdit* editor = GetNodeEditor(FFocused);
  // An editor with no place on the screen hides and lets go of the keyboard: what the user types
  // then goes to the inspector, which hands it on only to an editor that shows.
  const auto hideUnplaced = [&] {
    if (FInplaceEdit->IsVisible()) FInplaceEdit->Hide();
    if (FInplaceEdit->HandleAllocated() && GetFocus() == FInplaceEdit->Handle() && Showing() && CanFocus()) SetFocus();
  };
  // Where the editor stands on the cell: where it was put there, as the system cut it.
  const auto placed = [&] {
    RECT current = FInplaceEdit->BoundsRect();
    InflateRect(&current, -2, -2);
    return EqualRect(&current, &r) || (EqualRect(&FInplaceCell, &r) && EqualRect(&current, &FInplaceBounds));
  };
  // A loaded editor shows its whole text selected; one shown again on the row it edits (after a
  // scroll, a layout, the focus back) keeps the user's caret and selection.
  const auto move = [&](bool loaded) {
    if (loaded)
      FInplaceEdit->Move(r);
    else
      FInplaceEdit->ShowAgain(r);
    FInplaceCell = r;
    FInplaceBounds = FInplaceEdit->BoundsRect();
    InflateRect(&FInplaceBounds, -2, -2);
  };
  // The same editor, on the same row and the same item, needs no reloading: the user's entry stays
  // and at most its place changes. Differing in any of the three leads on to a load.
  if (editor && editor == FInplaceEdit && FInplaceNode == FFocused && FInplaceComplexRowIndex == FComplexRowIndex) {
    // Leaving a visible editor in its place avoids flicker and, during a paint, an endless round
    // of repainting.
    if ((!force || FPainting) && placed() && FInplaceEdit->IsVisible()) return;
    FInplaceNode = FFocused;
    FInplaceEdit->Hide();
    if (InspRectEmpty(r)) {  // the row is scrolled away: the editor waits hidden
      hideUnplaced();
      return;
    }
    move(false);
    return;
  }
  if (editor != FInplaceEdit || !editor) {
    // Forgetting the row first makes CloseEditor store nothing. The entry belonged to the former
    // row and had its chance to be posted before the focus moved.
    FInplaceNode = nullptr;
    CloseEditor(false);
    if (editor) {
      FInplaceEdit = editor;
    } else {
      // No editor of the wanted kind exists yet. The new one becomes a child window here, so its
      // coordinates are those of the cells.
      FInplaceEdit = CreateDefaultEditor();
      FInplaceEdit->SetParent(this);
    }
  }
  // A handler asked for the editor's colour or font may hide it or free its row: the load ends then.
  if (!FPaintWalks.Run([this] { LoadEditor(); }) || !FInplaceEdit) return;
  // The editor may still stand where it edited another item: loaded for one with no place, it goes.
  if (InspRectEmpty(r))
    hideUnplaced();
  else
    move(true);
}

void TCustomdxInspector::LoadEditor() {
  // Item and row are noted before anything else runs, because handlers called during the load may
  // ask which row the editor stands on.
  FInplaceComplexRowIndex = FComplexRowIndex;
  FInplaceNode = FFocused;
  // While this is in force EditChange and EditValidate return at once, so putting the value in is
  // not reported to the program as the user's change.
  BeginInitEdit();
  TFinally endInit([this] { EndInitEdit(); });
  AssignEditProperties(FInplaceEdit);
  Variant value;
  InitEditValue(FInplaceNode, FInplaceEdit, value);
  FInplaceEdit->SetEditValue(value);
  // Cleared after the value is set, as setting it may count as a change; a modified flag left on
  // would store a value nobody typed.
  FInplaceEdit->SetEditModified(false);
  // Applied after the row's own properties, so a read-only inspector wins over a row that allows
  // editing.
  if (IsHostReadOnly()) FInplaceEdit->SetReadOnly(true);
  FInplaceEdit->SetActive(true);
}

void TCustomdxInspector::CloseEditor(bool backFocus) {
  if (!FInplaceEdit) return;
  // While it is set, an entry that fails its check gives way quietly as the editor loses the focus.
  FInplaceEdit->SetCloseFlag(true);
  // The store's handlers may free the inspector: nothing of it is touched then.
  TControlFreeWatch watch(*this);
  try {
    // An editor already being destroyed has no value to read, and HideEditor clears FInplaceNode
    // to say that nothing is to be stored.
    if (!FInplaceEdit->IsDestroying() && FInplaceNode) {
      Variant value;
      SaveEditValue(FInplaceNode, FInplaceEdit, value);
    }
  } catch (...) {
    if (watch.Freed()) throw;
    // The editor stays open on its row: its later checks are the user's again.
    FInplaceEdit->SetCloseFlag(false);
    // On a failed store the row is brought back into view and painted, so the user sees the entry
    // the raised error is about.
    if (backFocus && FInplaceNode) {
      FInplaceNode->MakeVisible();
      Update();
    }
    // The error may have come in the middle of a press; its scrolling and state end here, since
    // the release may go to the error's message box.
    StopScrollTimer();
    FState = isNormal;
    if (backFocus && Showing() && CanFocus()) SetFocus();
    throw;
  }
  if (watch.Freed()) return;
  // The write-back may have laid the control out again and let the editor go.
  if (!FInplaceEdit) {
    if (backFocus && HandleAllocated() && IsWindowVisible(Handle()) && CanFocus()) SetFocus();
    return;
  }
  // Noted before Hide, because hiding a focused window moves the focus. An inspector whose editor
  // had the keyboard takes it over.
  const bool editorFocused = FInplaceEdit->HandleAllocated() && GetFocus() == FInplaceEdit->Handle();
  if (!backFocus) {
    // The row is forgotten before the editor hides, so that losing the focus on the way cannot
    // store the value a second time.
    FInplaceNode = nullptr;
    FInplaceEdit->Hide();
  } else {
    FInplaceEdit->SetCloseFlag(false);  // left open on its row, as after the catch above
  }
  if ((backFocus || editorFocused) && HandleAllocated() && IsWindowVisible(Handle()) && CanFocus()) SetFocus();
}

void TCustomdxInspector::WriteBackEditor() {
  // A raised lock means the entry was just stored or refused by the caller that recreates the
  // window, so trying again would report the same error twice.
  if (!FInplaceNode || !FInplaceEdit || FWriteBackLock > 0) return;
  // Only the view moves: an entry the editor's own check refuses stays in the editor,
  // unstored, for the real close to report.
  if (!FInplaceEdit->IsEditValid()) return;
  Variant value;
  SaveEditValue(FInplaceNode, FInplaceEdit, value);
}

void TCustomdxInspector::ShowEditor() {
  if (HasOption(ioEditing) && FFocused && !FUpdatingEditor) UpdateEditor(true, false);
}

void TCustomdxInspector::ShowEditorChar(wchar_t ch) {
  ShowEditor();
  // An editor with no place on the screen takes nothing the user cannot see.
  if (FInplaceEdit && FInplaceEdit->IsVisible()) PostTypedChar(*FInplaceEdit, ch);
}

void TCustomdxInspector::ShowEditorMouse(int x, int y) {
  ShowEditor();
  if (HasOption(ioEditing) && FInplaceEdit) FInplaceEdit->MouseClick(x, y);
}

void TCustomdxInspector::HideEditor() {
  FPaintWalks.Freed();  // an editor being loaded is gone
  // Cleared before CloseEditor on purpose: hiding drops the entry, posting is PostEditor's part.
  FInplaceNode = nullptr;
  CloseEditor(false);
  if (FInplaceEdit && std::find(FOwnEditors.begin(), FOwnEditors.end(), FInplaceEdit) != FOwnEditors.end() &&
      HandleAllocated())
    PostMessageW(Handle(), kFreeEditorsMessage, 0, 0);
  FInplaceEdit = nullptr;
}

void TCustomdxInspector::WMFreeEditors(TMessage& message) {
  message.Result = 0;
  // A default editor the inspector forgot is freed once no message of its own is running.
  for (auto it = FOwnEditors.begin(); it != FOwnEditors.end();) {
    TdxInplaceEdit* editor = *it;
    // An editor in use, or remembered from a press that may still be passed on at the release, is
    // kept for a later round.
    if (editor == FInplaceEdit || editor == FInplaceEditPushed) {
      ++it;
      continue;
    }
    // Taken from the list before it is freed, so the list holds no freed editor should the
    // deletion lead back to code that looks through it.
    it = FOwnEditors.erase(it);
    delete editor;
  }
}

void TCustomdxInspector::PostEditor(bool backFocus) {
  // Validating and storing can move the focus, which calls this method again through
  // InplaceEditKillFocus; the inner call returns so the entry is checked and stored once.
  if (FPostingEditor) return;
  TControlFreeWatch watch(*this);
  FPostingEditor = true;
  TClearUnlessFreed posting{FPostingEditor, watch};
  // The editor's own check comes before the store. If it raises, the entry stays in the editor and
  // CloseEditor is not reached.
  if (FInplaceEdit && FInplaceEdit->IsVisible() && FInplaceNode) FInplaceEdit->ValidateEdit();
  if (!watch.Freed()) CloseEditor(backFocus);
}

bool TCustomdxInspector::EditorHoldsEntry() {
  // True only for an unsaved entry on the very row and item in focus. RefreshCustomizeForm asks
  // this before it reloads the editor over what the user is typing.
  return FInplaceEdit && FInplaceNode && FInplaceNode == FFocused && FInplaceComplexRowIndex == FComplexRowIndex &&
         IsEditorShown() && FInplaceEdit->GetEditModified();
}

void TCustomdxInspector::InvalidateEditor() {
  // With no row on record UpdateEditor cannot take the editor for a matching one, so it loads the
  // row's value again. What was typed and not stored is lost; Escape uses this.
  FInplaceNode = nullptr;
  UpdateEditor(false, true);
}

WideString TCustomdxInspector::GetEditingText() {
  return HasOption(ioEditing) && FInplaceEdit ? FInplaceEdit->GetEditingText() : WideString();
}

void TCustomdxInspector::SetEditingText(const WideString& text) {
  if (HasOption(ioEditing) && FInplaceEdit) FInplaceEdit->SetEditingText(text);
}

void TCustomdxInspector::InplaceEditKillFocus(HWND focusedWnd) {
  // Focus going to the inspector's own window is not a departure; elsewhere the entry is posted,
  // if the program wants entries checked on leaving.
  if (HandleAllocated() && focusedWnd != Handle() && ValidateEditorOnKillFocus) PostEditor(false);
}

// A negative key state means the key is down, so Ctrl+Tab is left to the form even when Tab moves
// between rows.
bool TCustomdxInspector::InplaceEditWantTabs() { return HasOption(ioTabs) && GetKeyState(VK_CONTROL) >= 0; }

void TCustomdxInspector::WMSetFocus(TMessage& message) {
  TVK_INHERITED(message);
  // Here the message carries the window that had the focus before. Coming back from the
  // inspector's own editor is not an arrival, and opening the editor again would fight with its
  // closing.
  if (FInplaceEdit && FInplaceEdit->HandleAllocated() && HWND(message.WParam) == FInplaceEdit->Handle()) return;
  InvalidateNode(FFocused, false);
  UpdateEditor(true, false);
}

void TCustomdxInspector::WMKillFocus(TMessage& message) {
  TVK_INHERITED(message);
  // Here the message carries the window that gets the focus. Passing it to the editor keeps the
  // row active, so neither a repaint nor the end of a press is needed.
  if (FInplaceEdit && FInplaceEdit->HandleAllocated() && HWND(message.WParam) == FInplaceEdit->Handle()) return;
  InvalidateNode(FFocused, false);
  if (FState == isNodeDown) EndPress(false);
}

void TCustomdxInspector::CMExit(TMessage& message) {
  TVK_INHERITED(message);
  // The entry is dropped here if it is still unsaved; posting belongs to InplaceEditKillFocus,
  // which comes with the loss of the focus.
  HideEditor();
}

void TCustomdxInspector::WMGetDlgCode(TMessage& message) {
  // Arrow keys are asked for in any case, as they move the focus between rows. Tab and characters
  // are taken only when the options give them a use, so a dialog keeps them otherwise.
  message.Result = DLGC_WANTARROWS;
  if (InplaceEditWantTabs()) message.Result |= DLGC_WANTTAB;
  if (HasOption(ioEditing)) message.Result |= DLGC_WANTCHARS;
}

// ---- keyboard

void TCustomdxInspector::KeyPress(wchar_t& key) {
  TCustomdxContainer::KeyPress(key);
  // A character typed while the inspector's own window holds the keyboard (the program moved the
  // focus to another row, whose editor is not shown yet) opens the row's editor and goes to it.
  // One the editor passes on is its own already.
  const bool ctrl = GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_MENU) >= 0;  // Ctrl with Alt is AltGr
  // Printable characters count unless Ctrl makes them a command; Backspace, paste and cut are let
  // through because they change the text as well.
  const bool typed = (key >= L' ' && !ctrl) || key == VK_BACK || key == kCtrlV || key == kCtrlX;
  if (!typed || !HandleAllocated() || GetFocus() != Handle() || !CanShowEditor()) return;
  ShowEditorChar(key);
  // The character has been handed to the editor, so it is used up here and cannot have a second
  // effect.
  key = 0;
}

void TCustomdxInspector::KeyDown(WORD& key, TShiftState shift) {
  TWinControl::KeyDown(key, shift);
  if (key == 0) return;
  // During a sizing the keys do nothing except Escape, which ends it. Moving the focus could
  // scroll the row or edge away under the sizing line.
  if (FState == isColumnSizing || FState == isBandSizing || FState == isRowSizing) {
    if (key == VK_ESCAPE) CancelMode();
    return;
  }
  if (key == VK_ESCAPE && FState == isNodeDragging && IsDraggingAllowed()) EndDrag(false);
  if (FNodeList.empty()) return;
  const bool moveKey = key == VK_TAB || key == VK_RETURN || key == VK_PRIOR || key == VK_NEXT || key == VK_UP ||
                       key == VK_DOWN;
  const bool editing = HasOption(ioEditing);
  const bool tabThrough = HasOption(ioTabThrough);
  const bool shifted = (shift & ssShift) != 0;
  if (moveKey && editing) {
    // Tab does not count as being at the edge while a complex row still has an item in that
    // direction.
    const bool atTop = (key == VK_PRIOR || key == VK_UP || (key == VK_TAB && shifted)) && FFocused == GetNode(0) &&
                       !tabThrough && (key != VK_TAB || !CanTabInComplexRow(false));
    const bool atBottom = (key == VK_NEXT || key == VK_DOWN || (key == VK_TAB && !shifted)) &&
                          FFocused == LastNode() && !tabThrough && (key != VK_TAB || !CanTabInComplexRow(true));
    // The store's handlers may free the inspector: the key goes no further then.
    TControlFreeWatch watch(*this);
    // At either end the key has nowhere to go. A changed entry is stored and the editor loaded
    // again to show it as the row took it; the focus stays.
    if (atTop || atBottom) {
      if (FInplaceEdit && FInplaceEdit->GetEditModified()) {
        PostEditor(true);
        if (!watch.Freed()) InvalidateEditor();
      }
      return;
    }
    // Marks the text as changed so that Enter stores it even when nothing was typed, and the row
    // gets a chance to act on the confirmation.
    if (key == VK_RETURN && CanEditModify() && FInplaceEdit && FInplaceEdit->IsVisible())
      FInplaceEdit->SetEditModified(true);
    // Stored before the focus moves, since SetFocusedNode closes the editor without storing. A
    // refused entry raises here, and the focus stays on its row.
    PostEditor(true);
    if (watch.Freed()) {
      key = 0;
      return;
    }
  }
  switch (key) {
    case VK_TAB:
      if (!(shift & ssAlt)) MoveForward(!shifted);
      break;
    case VK_RETURN:
      if (HasOption(ioEnterThrough)) MoveForward(true);
      break;
    case VK_ESCAPE:
      // Escape reloads the value from the row and so discards the entry.
      InvalidateEditor();
      if (FInplaceEdit) FInplaceEdit->Deselect();
      break;
    // A page is the number of whole rows in view; Ctrl goes to the very first or last row. Values
    // out of range are held by SetFocusedNumber.
    case VK_PRIOR: SetFocusedNumber(shift & ssCtrl ? 0 : FocusedNumber() - FRowCount); break;
    case VK_NEXT: SetFocusedNumber(shift & ssCtrl ? GetVisibleCount() - 1 : FocusedNumber() + FRowCount); break;
    case VK_UP: SetFocusedNumber(FocusedNumber() - 1); break;
    case VK_DOWN: SetFocusedNumber(FocusedNumber() + 1); break;
    default: break;
  }
  ExpandCollapseKeys(key, shift);
  // The editor is loaded for the row that has the focus now, also when it is still the same row.
  if (moveKey && editing) InvalidateEditor();
}

void TCustomdxInspector::MoveForward(bool forward) {
  // In a complex row Tab goes through the items first and leaves the row after the last one in
  // that direction.
  if (TabInComplexRow(forward)) return;
  const bool tabThrough = HasOption(ioTabThrough);
  const bool atEnd = forward ? FFocused == LastNode() : FFocused == GetNode(0);
  if (!(tabThrough && atEnd)) {
    SetFocusedNumber(FocusedNumber() + (forward ? 1 : -1));
    return;
  }
  // At the end, either the focus starts over at the other end or the keyboard goes to the next
  // control. Both need ioTabThrough; without it the step below the last row is held by
  // SetFocusedNumber.
  if (TabCyclesInsideInspector) {
    SetFocusedNumber(forward ? 0 : GetVisibleCount() - 1);
    return;
  }
  // Without a form the topmost parent serves, so an inspector hosted in something else can still
  // hand the focus on.
  TWinControl* form = GetParentForm(this);
  if (!form) form = dynamic_cast<TWinControl*>(TopParent());
  if (form && form != this) form->SelectNext(this, forward, true);
}

void TCustomdxInspector::ExpandCollapseKeys(WORD key, TShiftState shift) {
  if (key == 0 || !FFocused) return;
  TdxInspectorNode* node = FFocused;
  // Brings a row back into view that was scrolled away, so the user sees what the key expands. It
  // runs for any key that gets this far, not just the expanding ones.
  node->MakeVisible();
  const bool category = IsCategoryNode(node);
  if (category && key == VK_LEFT) node->SetExpanded(false);
  if (category && key == VK_RIGHT) node->SetExpanded(true);
  // Plus, minus and asterisk on the number pad work by themselves on a category, which has no
  // editor; other rows need Ctrl, as the signs could be meant for the text.
  if (!category && !(shift & ssCtrl)) return;
  if (key == VK_ADD) node->SetExpanded(true);
  if (key == VK_SUBTRACT) node->SetExpanded(false);
  if (key == VK_MULTIPLY && node->HasChildren()) node->Expand(true);
}

void TCustomdxInspector::InplaceEditKeyDown(WORD& key, TShiftState shift) {
  TCustomdxContainer::InplaceEditKeyDown(key, shift);
  ExpandCollapseKeys(key, shift);
}

// ---- row hints

void TCustomdxInspector::SetShowRowHint(bool value) {
  if (value == FShowRowHint) return;
  FShowRowHint = value;
  // Row hints and the control's own hint exclude each other; CMShowHintChanged keeps the rule from
  // the other side. Switching the latter off here does not undo the former, as that handler acts
  // only when hints are on.
  if (value) SetShowHint(false);
}

void TCustomdxInspector::CMShowHintChanged(TMessage& message) {
  TVK_INHERITED(message);
  if (ShowHint()) FShowRowHint = false;
}

// Forgets the cell a hint was last decided for, so the next mouse move over the same cell decides
// again.
void TCustomdxInspector::ClearHintMemory() {
  FPrevHintNode = nullptr;
  FPrevHintTest = ihtOutside;
  FPrevHintComplexRowIndex = -1;
}

void TCustomdxInspector::HideRowHint() {
  if (HandleAllocated()) {
    if (FShowHintTimerId) KillTimer(Handle(), FShowHintTimerId);
    if (FHideHintTimerId) KillTimer(Handle(), FHideHintTimerId);
  }
  // The ids are cleared even without a window, whose timers have gone with it.
  FShowHintTimerId = FHideHintTimerId = 0;
  if (FHintWindow) FHintWindow->HideHint();
}

void TCustomdxInspector::ShowRowHintAt(POINT p, bool mayDelay) {
  HideRowHint();
  const TdxInspectorHitInfo hit = GetHitInfo(p);
  // Hints are for captions and values; over buttons, edges and separators the old hint is hidden
  // and no new one comes.
  if (!hit.Node || (hit.hitType != ihtDisplayLabel && hit.hitType != ihtLabel)) return;
  const TdxInspectorRowParts parts = CalcRowParts(hit.Node, hit.NodeRect);
  const bool isValue = hit.hitType == ihtLabel;
  const RECT cell = isValue ? parts.Value : parts.Caption;
  POINT origin{isValue ? cell.left - 1 : cell.left - 2, hit.NodeRect.top + FRowFrameSize - 2};
  bool delay = false;
  WideString text;
  if (!GetHintText(hit.Node, hit.ComplexRowIndex, delay, origin, text, cell, isValue, hit.ComplexRowRect)) text.clear();
  // A row's own hint waits one second. The timer calls this method again with mayDelay false,
  // which then shows it; text that is merely cut off asks for no delay.
  if (!isValue && delay && mayDelay) {
    FShowHintTimerId = SetTimer(Handle(), kInspectorShowHintTimer, 1000, nullptr);
    return;
  }
  if (text.empty()) return;
  if (!FHintWindow) FHintWindow = std::make_unique<TdxContainerHintWindow>(nullptr);
  FHintWindow->ActivateHintEx(ClientToScreen(origin), 0, text, Font(), false);
  // The hint goes by itself after five seconds, unless HideRowHint ends it earlier.
  FHideHintTimerId = SetTimer(Handle(), kInspectorHideHintTimer, 5000, nullptr);
}

// ---- hit test

TdxInspectorHitInfo TCustomdxInspector::GetHitInfo(POINT p) {
  // Tests run from the strongest claim to the weakest: band separator, divider, row edge, then the
  // parts of the row. A point near the divider counts as the edge even though it lies in a caption
  // or value.
  TdxInspectorHitInfo hit;
  TdxInspectorContentDrawInfo drawInfo;
  CalcContentDrawInfo(drawInfo);
  if (!InspPtIn(drawInfo.CRect, p)) return hit;
  // Inside the client area the answer is at least ihtNowhere; ihtOutside is left for points beyond
  // it, which DragOverStep takes as the sign to scroll.
  hit.hitType = ihtNowhere;
  for (const TdxInspectorBandInfo& band : drawInfo.BandsInfo) {
    if (!InspPtIn(band.BandRect, p)) continue;
    hit.BandIndex = band.BandIndex;
    // When one band fills the control its separator may lie out of reach, so the strip at the
    // right edge serves as a handle for sizing it.
    if (InspPtIn(band.BandSeparatorRect, p) ||
        (IsBanded() && drawInfo.BandCount == 1 && p.x >= drawInfo.CRect.right - FBandSeparatorWidth)) {
      hit.hitType = ihtBandSeparator;
      break;
    }
    const RECT& content = band.BandContentRect;
    int top = content.top;
    for (const TdxInspectorRowInfo& row : band.RowsInfo) {
      hit.NodeRect = RECT{content.left, top, content.right, RowEnd(top, row.RowHeight)};
      if (p.y >= top && p.y < hit.NodeRect.bottom) {
        hit.Node = row.Node;
        hit.Row = GetVisibleIndex(row.Node);
        break;
      }
      top = RowEnd(top, row.RowHeight);
    }
    TdxInspectorNode* node = hit.Node;
    // The divider can be grabbed from 2 pixels before to 1 pixel after it: with the divider at
    // 100, from 98 to 101. Categories have no divider and so no such zone.
    const RECT edge{content.left + FDividerPos - 2, content.top, content.left + FDividerPos + 2, content.bottom};
    const RECT rowEdge{hit.NodeRect.left, hit.NodeRect.bottom - 2, hit.NodeRect.right, hit.NodeRect.bottom};
    if (InspPtIn(edge, p) && !(node && IsCategoryNode(node))) {
      hit.hitType = ihtColumnEdge;
    } else if (HasOption(ioRowSizing) && node && InspPtIn(rowEdge, p)) {
      hit.hitType = ihtRowEdge;
    } else if (node) {
      const RECT& r = hit.NodeRect;
      const TdxInspectorRowParts parts = CalcRowParts(node, r);
      RECT indent = parts.Indent;
      const bool categorized = FPaintStyle == ipsCategorized;
      // A top-level category has no indentation of its own, so a strip of one indent at its left
      // is made to count as one. Dropping there inserts before the category instead of under it.
      if (categorized && IsTopCategory(node)) indent.right += FIndent;
      if (InspPtIn(indent, p)) {
        hit.hitType = ihtIndent;
        // Button and picture lie within the indentation as CalcRowParts returns it, so they refine
        // the answer and do not need a test of their own outside.
        if (parts.ButtonKind != 0 && InspPtIn(parts.Button, p)) hit.hitType = ihtButton;
        if (InspPtIn(parts.Image, p)) hit.hitType = ihtImage;
      } else if (categorized && IsCategoryNode(node) && InspPtIn(parts.Button, p)) {
        hit.hitType = ihtButton;
      } else {
        const bool isValue = p.x > r.left + FDividerPos && !IsCategoryNode(node);
        hit.hitType = isValue ? ihtLabel : ihtDisplayLabel;
        // For a complex row this finds the item under the point. A filled rectangle without an
        // item index means that the point is on the separator between two items.
        GetComplexRowHitInfo(node, p, isValue ? parts.Value : parts.Caption, isValue, hit.ComplexRowIndex,
                             hit.ComplexRowRect);
        if (!InspRectEmpty(hit.ComplexRowRect) && hit.ComplexRowIndex == -1) hit.hitType = ihtComplexRowSeparator;
      }
    }
    break;
  }
  return hit;
}

bool TCustomdxInspector::DesignHitTest(POINT p) {
  // True sends the mouse to the control itself at design time. A sizing in progress keeps it, and
  // otherwise edges, separators and buttons work as they do when the program runs.
  if (FState != isNormal && FState != isNodeDown && FState != isNodeDragging) return true;
  switch (GetHitInfo(p).hitType) {
    case ihtColumnEdge: case ihtBandSeparator: case ihtRowEdge: case ihtButton: return true;
    default: return false;
  }
}

// ---- mouse

int TCustomdxInspector::MinRowHeightOf(TdxInspectorNode* node) {
  // The least height a row can be sized to, with the same 2 pixels less for categories as in
  // GetNodeRowHeight.
  return FPaintStyle == ipsCategorized && IsCategoryNode(node) ? FMinRowHeight - 2 : FMinRowHeight;
}

void TCustomdxInspector::SetHotTrackNode(TdxInspectorNode* node) {
  // Hot tracking exists in the categorized style alone and rests while something is pressed, sized
  // or dragged. During those the highlighted row stays the one it was.
  if (FPaintStyle != ipsCategorized || FState != isNormal || (ComponentState() & csDesigning)) return;
  if (node == FHotTrackNode) return;
  TdxInspectorNode* old = FHotTrackNode;
  FHotTrackNode = node;
  InvalidateNode(node, false);
  InvalidateNode(old, false);
}

void TCustomdxInspector::StartScrollTimer() {
  if (!HandleAllocated()) return;
  SetTimer(Handle(), kInspectorScrollTimer, 60, nullptr);
  FScrollTimerRunning = true;
}

void TCustomdxInspector::StopScrollTimer() {
  if (FScrollTimerRunning && HandleAllocated()) KillTimer(Handle(), kInspectorScrollTimer);
  FScrollTimerRunning = false;
}

void TCustomdxInspector::DrawSizingLine() {
  // Live sizing needs no line, as the layout itself follows the pointer.
  if (!HandleAllocated() || FState == isBandSizing || (FState == isColumnSizing && IsDynamicColumnSizing())) return;
  if (FState != isColumnSizing && FState != isRowSizing) return;
  HDC dc = GetDC(Handle());
  TFinally release([window = Handle(), dc] { ReleaseDC(window, dc); });
  TSelectedObject pen(dc, GetStockObject(BLACK_PEN));
  // This mode inverts the picture under the line, so drawing the same line a second time removes
  // it. Each draw must be matched by one more at the same position and in the same state; callers
  // draw before they change FSizingPos or FState.
  const int oldRop = SetROP2(dc, R2_NOTXORPEN);
  TFinally rop([dc, oldRop] { SetROP2(dc, oldRop); });
  if (FState == isRowSizing) {
    const RECT r = GetNodeRect(FSizingNode);
    MoveToEx(dc, r.left, FSizingPos, nullptr);
    LineTo(dc, r.right, FSizingPos);
  } else {
    MoveToEx(dc, FSizingPos, 0, nullptr);
    LineTo(dc, FSizingPos, ClientHeight());
  }
}

void TCustomdxInspector::CancelMode() {
  if (FState == isColumnSizing || FState == isBandSizing || FState == isRowSizing) {
    // Removes the line while FState still names the sizing; after the state is cleared the method
    // would draw nothing and the line would stay.
    DrawSizingLine();
    if (HCURSOR cursor = CursorHandle(Cursor())) ::SetCursor(cursor);
    const TdxInspectorState state = FState;
    const bool live = state == isBandSizing || (state == isColumnSizing && HasOption(ioDynamicColumnSizing));
    // Ended before the old width comes back: laying it out runs a program's code.
    FState = isNormal;
    // A live sizing has changed the width already, so the one from the press comes back. A row's
    // height is set only on release, and so there is nothing to restore for it.
    if (live) {
      if (state == isBandSizing)
        SetBandWidth(FSaveSizingPos);
      else
        SetDividerPos(FSaveSizingPos);
      Invalidate();
      Update();
    }
  }
  HideRowHint();
}

void TCustomdxInspector::EndPress(bool toggle) {
  // State and node are cleared before the toggling at the end, since expanding can run handlers
  // that ask for or change the press.
  FState = isNormal;
  StopScrollTimer();
  TdxInspectorNode* node = FDragNode;
  FDragNode = nullptr;
  InvalidateNode(node, false);
  // In the categorized style a click anywhere on a category opens or closes it, but only on
  // release and only when the caller found the pointer still on it.
  if (FPaintStyle == ipsCategorized && toggle && node && IsCategoryNode(node)) node->SetExpanded(!node->Expanded());
}

void TCustomdxInspector::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (Focused() || (FInplaceEdit && FInplaceEdit->IsVisible())) {
    // The store's handlers may free the inspector: the press goes no further then.
    TControlFreeWatch watch(*this);
    // An entry is stored before the press can move the focus. One that is refused raises here, and
    // the press has no effect.
    PostEditor(true);
    if (watch.Freed()) return;
  }
  if (!(ComponentState() & csDesigning)) {
    if (CanFocus() || !GetParentForm(this)) SetFocus();
    const HWND focus = GetFocus();
    // The focus did not come, for instance because another control refused to give it up. The
    // press ends there, without the capture that would turn later moves into a sizing or drag.
    if (!HandleAllocated() || (focus != Handle() && !IsChild(Handle(), focus))) {
      SetMouseCapture(false);
      return;
    }
  }
  FHitInfo = GetHitInfo(POINT{x, y});
  // The pressed item of a complex row is chosen before the focus moves, so the editor opens on it.
  // For other rows the index is whatever the hit test gave.
  FComplexRowIndex = FHitInfo.ComplexRowIndex;
  if (button == TMouseButton::mbRight && FState != isNormal) CancelMode();
  const TdxInspectorHitTest hit = FHitInfo.hitType;
  TdxInspectorNode* node = FHitInfo.Node;
  const bool left = button == TMouseButton::mbLeft;
  const bool dbl = (shift & ssDouble) != 0;
  // Without the capture the release might never arrive and the state would stay, so no press or
  // sizing starts.
  if (left && FState == isNormal && GetCapture() == Handle()) {
    if ((hit == ihtColumnEdge && HasOption(ioColumnSizing)) || (hit == ihtBandSeparator && HasOption(ioBandSizing))) {
      FState = hit == ihtColumnEdge ? isColumnSizing : isBandSizing;
      // Kept for CancelMode, which puts the old divider or band width back.
      FSaveSizingPos = hit == ihtColumnEdge ? FDividerPos : FBandWidth;
      FSizingBandIndex = FHitInfo.BandIndex;
      FSizingLeftBand = LeftBandIndex();
      // A band keeps its edge where the pointer holds the separator, so that it follows the pointer
      // from the press on and a release that did not move leaves the width as it was.
      FSizingGrip = FState == isBandSizing ? SizingBandSpan() * FBandWidth - x : 0;
      FSizingPos = x + FSizingGrip;
      FSizingPressPos = x;
      Update();
      // Draws the line for the first time; from now on MouseMove, MouseUp and CancelMode must each
      // remove it before they go on.
      DrawSizingLine();
      return;
    }
    if (hit == ihtRowEdge && node) {
      FState = isRowSizing;
      FSaveSizingPos = GetNodeRowHeight(node);
      FSizingNode = node;
      FSizingPos = y;
      FSizingPressPos = y;
      Update();
      DrawSizingLine();
      return;
    }
    // The comparison rests on the order of the hit test constants from ihtIndent to ihtLabel; a
    // new one for a part of a row belongs between them.
    if ((hit >= ihtIndent && hit <= ihtLabel) || hit == ihtComplexRowSeparator) {
      FState = isNodeDown;
      FDragNode = node;
      if (FPaintStyle == ipsCategorized) InvalidateNode(node, false);
      FPointDragging = POINT{x, y};
      if (!FocusSurvives(node)) {
        // The focus change's handler freed the pressed node: the press ends there.
        EndPress(false);
        return;
      }
      // A press that ends at once forgets its node as every end of a press does: a later drag
      // must not take it for the row it moves.
      if (hit == ihtButton || ((hit == ihtImage || hit == ihtDisplayLabel) && dbl)) {
        // Toggled at the press itself and not at the release. EndPress is told not to toggle, as a
        // category would otherwise close again.
        node->SetExpanded(!node->Expanded());
        if (dbl) DblClick();
        EndPress(false);
        return;
      }
      try {
        ShowEditor();
      } catch (...) {
        // The editor could not be opened: the press is taken back first, so the error does not
        // leave the inspector waiting for a release.
        EndPress(false);
        throw;
      }
      // A press in the value column remembers editor, row and item. If they are unchanged at the
      // release, MouseUp passes the click on, so that one click both opens the editor and places
      // the caret.
      if (x > FDividerPos) {
        FInplaceComplexRowIndexPushed = FComplexRowIndex;
        FInplaceEditPushed = FInplaceEdit;
        FInplaceNodePushed = FInplaceNode;
      }
      Click();
      StartScrollTimer();
    }
  }
  // A press on the empty area below the rows goes to the last row: of the whole list in a single
  // column, or of the pressed band.
  if (left && hit == ihtNowhere) {
    if (dbl) DblClick();
    TdxInspectorNode* target = nullptr;
    if (!IsBanded()) {
      target = LastNode();
    } else if (FHitInfo.BandIndex >= 0) {
      TdxInspectorContentDrawInfo drawInfo;
      CalcContentDrawInfo(drawInfo);
      for (const TdxInspectorBandInfo& band : drawInfo.BandsInfo)
        if (band.BandIndex == FHitInfo.BandIndex && !band.RowsInfo.empty()) target = band.RowsInfo.back().Node;
    }
    if (target && FocusSurvives(target)) {
      target->MakeVisible();
      ShowEditor();
    }
  }
  TCustomdxContainer::MouseDown(button, shift, x, y);
}

void TCustomdxInspector::MouseMove(TShiftState shift, int x, int y) {
  FLastMousePos = POINT{x, y};
  FHitInfo = GetHitInfo(POINT{x, y});
  // Positions are kept in client coordinates while the divider counts from its band's left edge;
  // the offset converts between them. For the third band when the first is leftmost, with bands of
  // 200, it is 400.
  const int offset = (FSizingBandIndex - FSizingLeftBand) * FBandWidth;
  switch (FState) {
    case isColumnSizing: {
      const int relative = ClampDivider(RelativeSizingX(x));
      const int position = relative + offset;
      if (position != FSizingPos) {
        // Remove at the old place, move, draw at the new one. Any other order would leave a line
        // behind.
        DrawSizingLine();
        FSizingPos = position;
        DrawSizingLine();
        if (IsDynamicColumnSizing()) SetDividerPos(relative);
      }
      break;
    }
    case isBandSizing: {
      const int relative = std::max(RelativeSizingX(x + FSizingGrip), FMinBandWidth);
      const int position = std::min(relative + offset, ClientWidth());
      if (position != FSizingPos) {
        FSizingPos = position;
        // The edge of a band further right moves by the growth of all bands before it, so the
        // position is shared among them: an edge at 660 over 3 bands gives 220 each.
        SetBandWidth(position / SizingBandSpan());
      }
      break;
    }
    case isRowSizing: {
      const RECT row = GetNodeRect(FSizingNode);
      // The line stays between the row's least height and the bottom of the control, so the height
      // MouseUp works out from it is always one the row can have.
      const int position = std::min(std::max(y, int(row.top) + MinRowHeightOf(FSizingNode) - 1), ClientHeight() - 1);
      if (position != FSizingPos) {
        DrawSizingLine();
        FSizingPos = position;
        DrawSizingLine();
      }
      break;
    }
    case isNodeDown:
      HideRowHint();
      // The button came up where the inspector was not told; the press ends as a release does.
      if (!(shift & ssLeft)) {
        EndPress(true);
      } else if (IsDraggingAllowed()) {
        // A drag starts only after more than 5 pixels in one direction, so a slightly unsteady
        // click does not move a row.
        if (std::abs(x - FPointDragging.x) > 5 || std::abs(y - FPointDragging.y) > 5) {
          TdxInspectorNode* node = FDragNode ? FDragNode : FHitInfo.Node;
          if (node && !node->Focused() && !FocusSurvives(node)) {
            // The focus change's handler freed the node: no drag, and the point is looked at afresh.
            EndPress(false);
            FHitInfo = GetHitInfo(POINT{x, y});
            break;
          }
          EndPress(false);
          // EndPress has cleared the drag node, so it is set again for HandleDragStart and
          // DropNode.
          FDragNode = node;
          BeginDrag(false);
        }
      } else {
        // Where dragging is not allowed, moving with the button down takes the focus along from
        // row to row.
        if (FHitInfo.Node) SetFocusedNode(FHitInfo.Node);
        // The press no longer belongs to the focused row, so the release must not be passed to its
        // editor.
        if (FFocused != FInplaceNodePushed) {
          FInplaceNodePushed = nullptr;
          FInplaceEditPushed = nullptr;
          FInplaceComplexRowIndexPushed = -1;
        }
      }
      break;
    default: break;
  }
  if (FShowRowHint) {
    const TdxInspectorHitTest hit = FHitInfo.hitType;
    // A hint is decided once per cell, not per mouse move. Leaving the cells or starting a press
    // clears the memory, so coming back shows the hint again.
    if (FState != isNormal || (hit != ihtDisplayLabel && hit != ihtLabel)) {
      ClearHintMemory();
    } else if (FHitInfo.Node != FPrevHintNode || hit != FPrevHintTest ||
               FHitInfo.ComplexRowIndex != FPrevHintComplexRowIndex) {
      ShowRowHintAt(POINT{x, y}, true);
      FPrevHintNode = FHitInfo.Node;
      FPrevHintTest = hit;
      FPrevHintComplexRowIndex = FHitInfo.ComplexRowIndex;
    }
  }
  SetHotTrackNode(FHitInfo.Node);
  TCustomdxContainer::MouseMove(shift, x, y);
}

void TCustomdxInspector::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  FHitInfo = GetHitInfo(POINT{x, y});
  switch (FState) {
    // A category toggles only if the button comes up on the row it went down on; moving off it
    // first is the way to change one's mind.
    case isNodeDown: EndPress(FHitInfo.Node == FDragNode); break;
    case isColumnSizing:
      DrawSizingLine();
      // A click on the edge, released where it was pressed, leaves the divider where it was.
      if (x != FSizingPressPos) SetDividerPos(RelativeSizingX(FSizingPos));
      FState = isNormal;
      break;
    case isBandSizing:
      // Ended before the width is set: laying it out runs a program's code.
      FState = isNormal;
      SetBandWidth(FSizingPos / SizingBandSpan());
      break;
    case isRowSizing: {
      DrawSizingLine();
      TdxInspectorNode* node = FSizingNode;
      const RECT row = GetNodeRect(node);
      // The line marks the row's last pixel, hence the 1 added: a row from 40 with the line at 69
      // becomes 30 high.
      const int height = std::max(std::min(FSizingPos, ClientHeight() - 1) - int(row.top) + 1, MinRowHeightOf(node));
      // The state ends before the height is set, as the layout that follows could otherwise scroll
      // and cancel a sizing that is already over.
      FState = isNormal;
      // A click on the edge, released where it was pressed, leaves the row's height to its own rule.
      if (y != FSizingPressPos) SetNodeRowHeight(node, height);
      break;
    }
    default: break;
  }
  // All three must match what the press noted. If a handler, a scroll or a focus change put
  // another editor, row or item there, the click is not passed on.
  if (FInplaceEdit && FInplaceNode && FInplaceEdit == FInplaceEditPushed && FInplaceNode == FInplaceNodePushed &&
      FInplaceComplexRowIndex == FInplaceComplexRowIndexPushed && FHitInfo.hitType == ihtLabel) {
    FInplaceEditPushed = nullptr;
    FInplaceNodePushed = nullptr;
    FInplaceComplexRowIndexPushed = -1;
    POINT p{x, y};
    MapWindowPoints(Handle(), FInplaceEdit->Handle(), &p, 1);
    FInplaceEdit->MouseClick(p.x, p.y);
    FInplaceEdit->Invalidate();
  }
  TCustomdxContainer::MouseUp(button, shift, x, y);
}

void TCustomdxInspector::AutoScroll() {
  if (FState != isNodeDown && FState != isNodeDragging) return;
  POINT p{};
  GetCursorPos(&p);
  p = ScreenToClient(p);
  // The pointer may be far outside to the left or right; it is taken as being at the edge, so a
  // band is still found and vertical scrolling goes on.
  p.x = std::clamp(int(p.x), 0, std::max(0, ClientWidth() - 1));
  TdxInspectorContentDrawInfo drawInfo;
  CalcContentDrawInfo(drawInfo);
  RECT rows{};
  for (const TdxInspectorBandInfo& band : drawInfo.BandsInfo) {
    if (p.x < band.BandRect.left || p.x >= band.BandRect.right) continue;
    int bottom = band.BandRect.top;
    for (const TdxInspectorRowInfo& row : band.RowsInfo) bottom = RowEnd(bottom, row.RowHeight);
    rows = RECT{band.BandRect.left, band.BandRect.top, band.BandRect.right, bottom};
    break;
  }
  if (InspRectEmpty(rows)) return;
  if (p.y < rows.top) {
    // The focus first goes to the row at the edge of the view and then one further. SetFocusedNode
    // makes that row visible, and this is what scrolls the list.
    if (!IsBanded() && FFocused != FTopVisibleNode) SetFocusedNode(FTopVisibleNode);
    SetFocusedNumber(FocusedNumber() - 1);
  } else if (p.y >= rows.bottom) {
    if (!IsBanded()) {
      TdxInspectorNode* last = GetNodeByVisibleIndex(TopIndex() + FRowCount - 1);
      if (last && FFocused != last) SetFocusedNode(last);
    }
    SetFocusedNumber(FocusedNumber() + 1);
  }
}

void TCustomdxInspector::WMTimer(TMessage& message) {
  message.Result = 0;
  switch (message.WParam) {
    case kInspectorScrollTimer: FScrollSteps.Step(*this, [this] { AutoScroll(); }); break;
    case kInspectorShowHintTimer:
      // Windows timers repeat, so this one is stopped at its first tick.
      KillTimer(Handle(), kInspectorShowHintTimer);
      FShowHintTimerId = 0;
      // False, because the delay is over; with true the hint would start waiting again.
      ShowRowHintAt(FLastMousePos, false);
      break;
    case kInspectorHideHintTimer: HideRowHint(); break;
    default: TVK_INHERITED(message); break;
  }
}

void TCustomdxInspector::CaptureLost() {
  CancelMode();
  // A sizing was ended by CancelMode above. A press ends without toggling, since no release was
  // seen on the row.
  if (FState == isNodeDown) {
    StopScrollTimer();
    EndPress(false);
  }
  // Without the capture the release goes elsewhere, so the remembered editor must not get a click
  // from some later one.
  FInplaceEditPushed = nullptr;
  FInplaceNodePushed = nullptr;
  FInplaceComplexRowIndexPushed = -1;
}

void TCustomdxInspector::WMCancelMode(TMessage& message) {
  CancelMode();
  TVK_INHERITED(message);
}

void TCustomdxInspector::CMCancelMode(TMessage& message) {
  CancelMode();
  if (FInplaceEdit && FInplaceEdit->HandleAllocated()) FInplaceEdit->Perform(message.Msg, message.WParam, message.LParam);
  TVK_INHERITED(message);
}

void TCustomdxInspector::WMNCHitTest(TMessage& message) {
  TVK_INHERITED(message);
  // WM_SETCURSOR carries no position, and this message comes before it with one, in screen
  // coordinates. The signed macros keep points on a monitor left of or above the main one right.
  FHitTest = POINT{GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam)};
}

void TCustomdxInspector::WMSetCursor(TMessage& message) {
  if (LOWORD(message.LParam) == HTCLIENT) {
    // While a sizing runs its cursor stays wherever the pointer is; otherwise the zone under the
    // pointer decides, and only when the matching option allows the sizing.
    TdxInspectorState state = FState;
    if (state == isNormal) {
      switch (GetHitInfo(ScreenToClient(FHitTest)).hitType) {
        case ihtColumnEdge: if (HasOption(ioColumnSizing)) state = isColumnSizing; break;
        case ihtBandSeparator: if (HasOption(ioBandSizing)) state = isBandSizing; break;
        case ihtRowEdge: if (HasOption(ioRowSizing)) state = isRowSizing; break;
        default: break;
      }
    }
    if (state == isColumnSizing || state == isBandSizing || state == isRowSizing) {
      ::SetCursor(CursorHandle(state == isRowSizing ? crVSplit : crHSplit));
      // A result of 1 tells Windows the cursor is set; otherwise the window's own cursor would
      // replace it.
      message.Result = 1;
      return;
    }
  }
  TVK_INHERITED(message);
}

void TCustomdxInspector::CMMouseEnter(TMessage& message) {
  TVK_INHERITED(message);
  POINT p{};
  GetCursorPos(&p);
  SetHotTrackNode(GetHitInfo(ScreenToClient(p)).Node);
}

void TCustomdxInspector::CMMouseLeave(TMessage& message) {
  TVK_INHERITED(message);
  SetHotTrackNode(nullptr);
  HideRowHint();
  ClearHintMemory();
}

void TCustomdxInspector::WMDestroy(TMessage& message) {
  // The timers are stopped while the window still exists, since they are tied to its handle. The
  // window may be recreated for the same inspector, and the ids must not outlive it.
  HideRowHint();
  StopScrollTimer();
  TVK_INHERITED(message);
}

void TCustomdxInspector::WMLButtonDown(TMessage& message) {
  // The press's store may free the inspector.
  TControlFreeWatch watch(*this);
  TVK_INHERITED(message);
  // The editor may have been opened by this very press; told its time, it can take a quick second
  // click on it as a double click.
  if (!watch.Freed() && FInplaceEdit) FInplaceEdit->SetClickTime(int(GetMessageTime()));
}

void TCustomdxInspector::WndProc(TMessage& message) {
  const bool designing = (ComponentState() & csDesigning) != 0;
  if (message.Msg == WM_KEYDOWN && message.WParam == VK_ESCAPE && FState == isNodeDragging && IsDraggingAllowed())
    EndDrag(false);
  if (!designing && (message.Msg == WM_LBUTTONDOWN || message.Msg == WM_LBUTTONDBLCLK) && !Dragging() &&
      IsDraggingAllowed()) {
    const POINT p{GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam)};
    // A control without a window of its own under the pointer gets the press the normal way.
    if (!ControlAtPos(p, false)) {
      // The press handler decides whether a drag begins, not the library.
      DoubleClickAsPress(message);
      // The normal handling is bypassed, so the mark it would have set for a held button is set
      // here before the message goes straight to its handler.
      SetControlState(ControlState() | csLButtonDown);
      Dispatch(message);
      return;
    }
  }
  TCustomdxContainer::WndProc(message);
}

// ---- row dragging

TBitmap* TCustomdxInspector::DragBitmap() { return gInspectorDragBitmap.get(); }

void TCustomdxInspector::BuildDragImage() {
  TBitmap* bitmap = DragBitmap();
  if (!bitmap) return;
  // A row dragged out of a customizing list has no node here: the caption query answers for it.
  WideString caption;
  GetNodeCaption(FDragNode, caption);
  // Without a node and without a caption there is nothing to show, so the drag goes on without a
  // picture.
  if (!FDragNode && caption.empty()) return;
  bitmap->SetSize(FDividerPos + 32, FTextHeight);
  TCanvas& canvas = bitmap->Canvas();
  HDC dc = canvas.Handle();
  const RECT all{0, 0, bitmap->Width(), bitmap->Height()};
  FillDotted(dc, all, clBtnShadow, Color());
  canvas.Font().Assign(Font());
  canvas.Font().SetStyle(TFontStyles(fsBold));
  RECT text = all;
  InflateRect(&text, -1, -1);
  // Leaves room at the left of the caption; the bitmap is made 32 wider than the divider position
  // to balance this.
  text.left += 30;
  const int mode = SetBkMode(canvas.StateHandle(), TRANSPARENT);
  canvas.DrawText(text, caption, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_EXPANDTABS);
  SetBkMode(canvas.StateHandle(), mode);
  // Inverts the finished picture, dots and caption alike, so it is light on dark. The pixel read
  // for the mask below is therefore the inverted one.
  InvertRect(canvas.StateHandle(), &all);
  // Made once per drag with the size of this bitmap. DoEndDrag drops it, so the next drag fits the
  // font and divider of its own time.
  if (!FDragImageNode) {
    FDragImageNode = std::make_unique<TDragImageList>(nullptr);
    FDragImageNode->SetSize(bitmap->Width(), bitmap->Height());
    FDragImageNode->SetDrawingStyle(TDrawingStyle::dsSelected);
  }
  FDragImageNode->Clear();
  // The colour of this one pixel becomes transparent wherever it occurs, which lets the rows show
  // through the dotted background.
  FDragImageNode->AddMasked(*bitmap, canvas.Pixel(1, 0));
}

void TCustomdxInspector::DragOverStep(POINT p) {
  FHitInfo = GetHitInfo(p);
  const TdxInspectorHitTest hit = FHitInfo.hitType;
  // The row under the pointer takes the focus during the drag, which also scrolls it into view and
  // shows where a drop would go. The range relies on the order of the hit test constants.
  if (FHitInfo.Node && ((hit >= ihtColumnEdge && hit <= ihtLabel) || hit == ihtComplexRowSeparator))
    SetFocusedNode(FHitInfo.Node);
  else if (hit == ihtOutside)
    StartScrollTimer();
}

void TCustomdxInspector::HandleDragStart(TDragObject*& dragObject) {
  // While customizing, the drag uses the inspector's own cursors, and the program's cursor is kept
  // for DoEndDrag to put back.
  if (IsCustomizing())
    FPrevDragCursor = DragCursor();
  else
    TCustomdxContainer::HandleDragStart(dragObject);
  BuildDragImage();
  // Only a row taken from the inspector turns the window to its page; one taken from a list stays on it.
  if (FDragNode && FCustomizeForm && FCustomizeForm->HandleAllocated())
    SendMessageW(FCustomizeForm->Handle(), WM_DXINSPECTOR_SELECTPAGE, IsCategoryNode(FDragNode) ? 1 : 0, 0);
  // From here on CanShowEditor answers false, so no editor opens over the rows during the drag.
  FState = isNodeDragging;
  HideEditor();
  if (CanFocus()) SetFocus();
  POINT p{};
  GetCursorPos(&p);
  DragOverStep(ScreenToClient(p));
  if (IsCustomizing()) {
    // Owned by the inspector and freed in DoEndDrag; the caller gets a plain pointer that is good
    // until then.
    FDragObject = std::make_unique<TdxInspectorDragControlObject>(this);
    dragObject = FDragObject.get();
  }
}

void TCustomdxInspector::DragOver(TObject* source, int x, int y, TDragState state, bool& accept) {
  if (!IsCustomizing()) {
    TCustomdxContainer::DragOver(source, x, y, state, accept);
    return;
  }
  accept = true;
  // The cursor tells what DropNode will do at the same point: add at the end, insert before, or
  // make a child. The two switches have to agree.
  switch (GetHitInfo(POINT{x, y}).hitType) {
    case ihtNowhere: SetDragCursor(crdxInspectorAdd); break;
    case ihtIndent: case ihtButton: case ihtImage: SetDragCursor(crdxInspectorInsert); break;
    case ihtDisplayLabel: case ihtLabel: case ihtComplexRowSeparator: SetDragCursor(crdxInspectorAddChild); break;
    default: accept = false; break;
  }
  if (FState == isNodeDragging) DragOverStep(POINT{x, y});
}

void TCustomdxInspector::DropNode(POINT p) {
  const TdxInspectorHitInfo hit = GetHitInfo(p);
  TdxInspectorNode* destination = nullptr;
  TdxInspectorNodeAttachMode mode = inaAdd;
  switch (hit.hitType) {
    // Below the rows means the end of the top level. In an empty inspector there is no
    // destination, and a row from the customizing list simply shows itself.
    case ihtNowhere: destination = GetNode(0); mode = inaAdd; break;
    case ihtIndent: case ihtButton: case ihtImage: destination = hit.Node; mode = inaInsert; break;
    case ihtColumnEdge: case ihtDisplayLabel: case ihtLabel: case ihtComplexRowSeparator:
      destination = hit.Node;
      mode = inaAddChild;
      break;
    // Elsewhere a row of the inspector is hidden when it is let go over the customizing window;
    // nothing happens for other places.
    default:
      if (FDragNode && PtInCustomizeForm(ClientToScreen(p)))
        if (auto* rowNode = dynamic_cast<TdxInspectorRowNode*>(FDragNode)) HideDroppedRow(rowNode);
      return;
  }
  TdxInspectorNode* node = FDragNode;
  // May replace the node: a row dragged out of the customizing list gets its node only here. The
  // move below therefore uses the local pointer.
  DoDragNode(node, destination, mode);
  if (node && destination) node->MoveTo(destination, mode);
}

void TCustomdxInspector::DragDrop(TObject* source, int x, int y) {
  if (!IsCustomizing()) {
    TCustomdxContainer::DragDrop(source, x, y);
    return;
  }
  DropNode(POINT{x, y});
}

void TCustomdxInspector::DoEndDrag(TObject* target, int x, int y) {
  if (IsCustomizing())
    SetDragCursor(FPrevDragCursor);
  else
    TCustomdxContainer::DoEndDrag(target, x, y);
  FDragNode = nullptr;
  FState = isNormal;
  StopScrollTimer();
  // Forced, to bring back the editor hidden at the start of the drag. It comes after the state is
  // normal again, as CanShowEditor refuses during a drag.
  UpdateEditor(true, false);
  FDragImageNode.reset();
  FDragObject.reset();
}

// ---- registry

WideString TCustomdxInspector::NormalizeRegistryPath(const WideString& path) {
  WideString result = path;
  while (!result.empty() && result.back() == L'\\') result.pop_back();
  if (!result.empty() && result.front() != L'\\') result.insert(result.begin(), L'\\');
  return result;
}

void TCustomdxInspector::LoadFromRegIni(TdxRegIniWrapper& wrapper, const WideString& section) {
  // The band width is restored first, since the divider is clamped to the width it divides. A
  // missing entry falls back to the present value and so changes nothing.
  SetBandWidth(wrapper.ReadInteger(section, L"BandWidth", FBandWidth));
  SetDividerPos(wrapper.ReadInteger(section, L"DividerPos", FDividerPos));
}

void TCustomdxInspector::SaveToRegIni(TdxRegIniWrapper& wrapper, const WideString& section) {
  wrapper.WriteInteger(section, L"BandWidth", FBandWidth);
  wrapper.WriteInteger(section, L"DividerPos", FDividerPos);
}

void TCustomdxInspector::LoadFromRegistry(const WideString& regPath) {
  const WideString path = NormalizeRegistryPath(regPath);
  {
    TRegistry probe;
    // The key is opened without creating it. When nothing was saved the method returns, and the
    // settings stay as the program made them.
    if (!probe.OpenKey(path, false)) return;
  }
  TRegIniFile store(L"");
  TdxRegIniWrapper wrapper;
  wrapper.SetRegIniObject(&store);
  TInspectorUpdateGuard lock(*this);
  LoadFromRegIni(wrapper, path);
}

void TCustomdxInspector::SaveToRegistry(const WideString& regPath) {
  const WideString path = NormalizeRegistryPath(regPath);
  TRegIniFile store(L"");
  TdxRegIniWrapper wrapper;
  wrapper.SetRegIniObject(&store);
  // Erased first, so entries of rows and categories that no longer exist do not come back at the
  // next load.
  wrapper.Erase(path);
  SaveToRegIni(wrapper, path);
}

void TCustomdxInspector::GetNodeCaption(TdxInspectorNode* node, WideString& caption) {
  caption.clear();
  if (!node) return;
  WideString value;
  GetNodeTexts(node, caption, value);
}

// ---- messages

TVK_MESSAGE_MAP(TCustomdxInspector, {WM_ERASEBKGND, &TCustomdxInspector::WMEraseBkgnd},
                {WM_SIZE, &TCustomdxInspector::WMSize}, {WM_VSCROLL, &TCustomdxInspector::WMScroll},
                {WM_HSCROLL, &TCustomdxInspector::WMScroll}, {WM_SETFOCUS, &TCustomdxInspector::WMSetFocus},
                {WM_KILLFOCUS, &TCustomdxInspector::WMKillFocus}, {WM_GETDLGCODE, &TCustomdxInspector::WMGetDlgCode},
                {WM_TIMER, &TCustomdxInspector::WMTimer},
                {WM_CANCELMODE, &TCustomdxInspector::WMCancelMode}, {WM_NCHITTEST, &TCustomdxInspector::WMNCHitTest},
                {WM_SETCURSOR, &TCustomdxInspector::WMSetCursor}, {WM_NCCALCSIZE, &TCustomdxInspector::WMNCCalcSize},
                {WM_NCPAINT, &TCustomdxInspector::WMNCPaint}, {WM_DESTROY, &TCustomdxInspector::WMDestroy},
                {WM_LBUTTONDOWN, &TCustomdxInspector::WMLButtonDown}, {CM_CANCELMODE, &TCustomdxInspector::CMCancelMode},
                {CM_EXIT, &TCustomdxInspector::CMExit}, {CM_MOUSEENTER, &TCustomdxInspector::CMMouseEnter},
                {CM_MOUSELEAVE, &TCustomdxInspector::CMMouseLeave}, {CM_COLORCHANGED, &TCustomdxInspector::CMColorChanged},
                {CM_FONTCHANGED, &TCustomdxInspector::CMFontChanged},
                {CM_PARENTFONTCHANGED, &TCustomdxInspector::CMFontChanged},
                {CM_SHOWHINTCHANGED, &TCustomdxInspector::CMShowHintChanged},
                {CM_CTL3DCHANGED, &TCustomdxInspector::CMCtl3DChanged},
                {kFreeEditorsMessage, &TCustomdxInspector::WMFreeEditors})

// ---- the customizing window

void TCustomdxInspector::ShowCustomizeForm() {
  // Asked again by the showing's or the hiding's own handlers, the box opens once.
  if (FShowingCustomizeForm) return;
  TValueScope<bool> showing(FShowingCustomizeForm, true);
  HideCustomizeForm();
  // Customizing works on rows, so a plain node inspector has no such window and the call ends
  // quietly.
  auto* control = dynamic_cast<TCustomdxInspectorControl*>(this);
  if (!control) return;
  auto* form = CreateComponent<TdxInspectorCustomizeForm>(nullptr);
  // Known to the inspector before it shows, because OnShowCustomizeForm may already ask for it.
  FCustomizeForm = form;
  FHideAfterShow = false;
  TControlFreeWatch watch(*form);
  try {
    // A hide asked for while the window shows (by OnShowCustomizeForm) waits until the show returns.
    TValueScope<bool> inShow(FCustomizeFormInShow, true);
    form->SetInspector(control);
    form->Show();
  } catch (...) {
    // A show that failed leaves no window and no customizing behind.
    FHideAfterShow = false;
    if (!watch.Freed()) delete form;
    ForgetCustomizeForm(form);
    throw;
  }
  if (std::exchange(FHideAfterShow, false)) HideCustomizeForm();
}

void TCustomdxInspector::HideCustomizeForm() {
  // During the show just the wish to hide is noted; ShowCustomizeForm carries it out once the
  // window's own code has returned.
  if (FCustomizeFormInShow) {
    FHideAfterShow = FCustomizeForm != nullptr;
    return;
  }
  if (FHidingCustomizeForm) return;
  TValueScope<bool> hiding(FHidingCustomizeForm, true);
  if (TForm* form = FCustomizeForm) {
    form->Close();
    // Lets the messages the closing left in the queue run before the caller goes on, so that its
    // after-effects are over when this returns.
    Application().ProcessMessages();
  }
}

void TCustomdxInspector::SetCustomization(bool value) {
  if (value == Customization()) return;
  if (value)
    ShowCustomizeForm();
  else
    HideCustomizeForm();
}

bool TCustomdxInspector::PtInCustomizeForm(POINT p) {
  if (!FCustomizeForm || !FCustomizeForm->HandleAllocated()) return false;
  RECT r{};
  GetWindowRect(FCustomizeForm->Handle(), &r);
  return PtInRect(&r, p) != FALSE;
}

void TCustomdxInspector::DoShowCustomizeForm() {
  if (FCustomizeForm) {
    TForm& form = *FCustomizeForm;
    // A value of -10000 in both coordinates marks that no size or place was remembered, and the
    // window keeps its own. Size goes first so that the move below works with the final width and
    // height.
    if (FCustomizeFormSize.x != -10000 || FCustomizeFormSize.y != -10000)
      form.SetBounds(form.Left(), form.Top(), FCustomizeFormSize.x, FCustomizeFormSize.y);
    if (FCustomizeFormPos.x != -10000 || FCustomizeFormPos.y != -10000)
      form.SetBounds(FCustomizeFormPos.x, FCustomizeFormPos.y, form.Width(), form.Height());
  }
  if (OnShowCustomizeForm) CallHandler(OnShowCustomizeForm, this);
}

void TCustomdxInspector::DoHideCustomizeForm() {
  if (FCustomizeForm) {
    // Noted while the window still exists, so that the next one opens at the same place in the
    // same size.
    FCustomizeFormPos = POINT{FCustomizeForm->Left(), FCustomizeForm->Top()};
    FCustomizeFormSize = POINT{FCustomizeForm->Width(), FCustomizeForm->Height()};
  }
  if (OnHideCustomizeForm) CallHandler(OnHideCustomizeForm, this);
}

void TCustomdxInspector::RefreshCustomizeForm() {
  if (IsDestroying() || !FCustomizeForm || !FCustomizeForm->HandleAllocated()) return;
  // At most one rebuild waits.
  MSG waiting;
  const HWND wnd = FCustomizeForm->Handle();
  // Many row changes can come in one handler. A rebuild already in the queue will see all of them,
  // so no second message is posted.
  if (PeekMessageW(&waiting, wnd, WM_DXINSPECTOR_REBUILDLISTS, WM_DXINSPECTOR_REBUILDLISTS, PM_NOREMOVE)) return;
  PostMessageW(wnd, WM_DXINSPECTOR_REBUILDLISTS, 0, 0);
}

// ---- rows

namespace {

// Raises the stored update lock of a row's inspector on every path (none without one).
using TRowUpdateGuard = TUpdateScope<TCustomdxInspector>;


// Gives a control a default row class for a scope, its own back on every path.
auto DefaultRowClassScope(TCustomdxInspectorControl& control, TdxInspectorRowClass rowClass) {
  // The control's class is swapped for the caller's scope, because nodes are made through
  // CreateNode and NodeAdded, which have no parameter for it. Keep the returned object in a
  // variable, or the old class is back at once.
  const TdxInspectorRowClass saved = control.DefaultRowClass();
  control.SetDefaultRowClass(rowClass);
  return TFinally([&control, saved] { control.SetDefaultRowClass(saved); }, &control);
}

TdxInspectorRowNode* RowNodeOf(TdxInspectorNode* node) { return dynamic_cast<TdxInspectorRowNode*>(node); }
TdxInspectorRow* RowOf(TdxInspectorNode* node) {
  TdxInspectorRowNode* rowNode = RowNodeOf(node);
  return rowNode ? rowNode->Row() : nullptr;
}

// A control's rows by name as RowByName finds them (the first in list order, letters
// compared without case), for lookups over many nodes at once. Component names are
// ASCII identifiers; with any other name among the rows, or asked for, the lookup is
// RowByName's own.
class TRowNames {
public:
  // A snapshot: it is out of date once a row is renamed, added or freed, so make it after the last
  // such change. One name that cannot be folded stops the collecting and turns each lookup into a
  // RowByName call.
  explicit TRowNames(const TCustomdxInspectorControl& control) : FControl(control) {
    std::wstring key;
    for (int i = 0; i < control.TotalRowCount() && FPlain; ++i) {
      TdxInspectorRow* row = control.Rows(i);
      FPlain = Fold(row->Name(), key);
      if (FPlain) FRows.emplace(key, row);  // the first of a name keeps it
    }
  }
  TdxInspectorRow* Find(std::wstring_view name) const {
    std::wstring key;
    if (!FPlain || !Fold(name, key)) return FControl.RowByName(name);
    auto it = FRows.find(key);
    return it == FRows.end() ? nullptr : it->second;
  }

private:
  // Upper-cases ASCII letters for use as a key and refuses a name with any other character, since
  // comparing those without case would need the system's own tables.
  static bool Fold(std::wstring_view name, std::wstring& key) {
    key.assign(name);
    for (wchar_t& c : key) {
      if (c >= 0x80) return false;
      if (c >= L'a' && c <= L'z') c = wchar_t(c - L'a' + L'A');
    }
    return true;
  }
  const TCustomdxInspectorControl& FControl;
  std::unordered_map<std::wstring, TdxInspectorRow*> FRows;
  bool FPlain = true;
};

}  // namespace

TdxInspectorRowNode::~TdxInspectorRowNode() {
  // Its row's going may hide the editor and tell handlers: the node is going already.
  MarkDestroying();
  if (TdxInspectorRow* row = FRow) {
    // The links are cut on both sides before the row is deleted. The row's destructor calls
    // RemoveRow, which would otherwise find this node and delete it a second time.
    FRow = nullptr;
    row->FNode = nullptr;
    delete row;
  }
}

TdxInspectorNode* TdxInspectorRowNode::InsertChildEx(TdxInspectorNode* beforeNode, TComponentClass rowClass) {
  // The wanted class is passed through the control's default, which NodeAdded reads when it makes
  // the row.
  auto* control = dynamic_cast<TCustomdxInspectorControl*>(Owner());
  if (!control) return InsertChild(beforeNode);
  auto scope = DefaultRowClassScope(*control, rowClass);
  return InsertChild(beforeNode);
}

TdxInspectorRow::TdxInspectorRow(TComponent* owner) : TComponent(owner) {}

TdxInspectorRow::~TdxInspectorRow() {
  // Ended before the row leaves its inspector: handlers that run during the removal already find
  // their weak pointers to it expired.
  FAlive.End();
  if (FInspector) FInspector->RemoveRow(this);
}

void TdxInspectorRow::AfterConstruction() {
  TComponent::AfterConstruction();
  // Not in the constructor, because GetEditorClass is virtual and a derived row's version is not
  // in effect until its own construction is done.
  if (!FViewData) FViewData = GetEditorClass()->CreateViewDataObject();
}

void TdxInspectorRow::Assign(const TPersistent& source) {
  const auto* row = dynamic_cast<const TdxInspectorRow*>(&source);
  if (!row) {
    TComponent::Assign(source);
    return;
  }
  if (row == this) return;  // the defaults first would lose what it copies
  TRowUpdateGuard lock(FInspector);
  // Defaults first, then just the values the source has set itself. A caption or height the source
  // takes from its default stays a default here and goes on following this row's own inspector.
  RestoreDefaults();
  FAlignment = row->FAlignment;
  if (row->FAssignedValues & RowValueBit(rvCaption)) SetCaption(row->Caption());
  if (row->FAssignedValues & RowValueBit(rvReadOnly)) SetReadOnly(row->ReadOnly());
  if (row->FAssignedValues & RowValueBit(rvMaxLength)) SetMaxLength(row->MaxLength());
  if (row->FAssignedValues & RowValueBit(rvRowHeight)) SetRowHeight(row->RowHeight());
  FHint = row->FHint;
  FShowHint = row->FShowHint;
  SetIsCategory(row->FIsCategory);
  SetCharCase(row->FCharCase);
  // Last, as hiding or showing the row takes away or makes its node, which should find the other
  // settings in place.
  SetVisible(row->FVisible);
}

TComponent* TdxInspectorRow::GetParentComponent() const { return FInspector; }

void TdxInspectorRow::SetParentComponent(TComponent* value) {
  if (value && !value->Is<TCustomdxInspectorControl>()) InvalidCastError();
  // A design has no separate reader: the row joins at once, as a reader joins it once the row's state is read.
  SetInspector(static_cast<TCustomdxInspectorControl*>(value));
}

void TdxInspectorRow::SetInspector(TCustomdxInspectorControl* value) {
  if (value == FInspector) return;
  // A row belongs to one inspector at a time, so it leaves the old one, with its node and its
  // places in complex rows, before it joins the new.
  if (FInspector) FInspector->RemoveRow(this);
  if (value) value->AddRow(this);
}

void TdxInspectorRow::ChangeName(const WideString& name) {
  TComponent::ChangeName(name);
  // The handler may free this row (or clear every row): the inspector is taken first.
  TCustomdxInspectorControl* inspector = FInspector;
  if (OnChangeName) CallHandler(OnChangeName, this);
  if (inspector) inspector->DoRowsChanged();
}

void TdxInspectorRow::Changed() {
  // The inspector does not track which property changed; a null row asks for a complete layout, or
  // for nothing while it is loading.
  if (FInspector) FInspector->UpdateRow(nullptr);
}

bool TdxInspectorRow::StoreEditText(const WideString& text, Variant& value) {
  const std::weak_ptr<const bool> alive = FAlive.Watch();
  SetEditText(text);
  // The setter may have run handlers that freed the row. The answer false tells the caller not to
  // touch the row, and value is left as it was.
  if (alive.expired()) return false;
  value = Variant(EditText());
  return true;
}

bool TdxInspectorRow::IsInitializingEditor() const { return FInspector && FInspector->InitEdit(); }

void TdxInspectorRow::EditChange(TObject* sender) {
  (void)sender;
  if (!FInspector || IsInitializingEditor()) return;
  // The inspector's handler may delete the row.
  const std::weak_ptr<const bool> alive = FAlive.Watch();
  FInspector->DoRowChange(this);
  // The row's own handler comes second, and only if the inspector's handler has left the row
  // alive.
  if (!alive.expired() && OnChange) CallHandler(OnChange, this);
}

void TdxInspectorRow::DoDrawCaption(TCanvas& canvas, const RECT& rect, WideString& text, bool& done) {
  if (!OnDrawCaption) return;
  TColor color = canvas.Brush().Color();
  // The handler gets a copy of the text and of the colour. They are taken over after it returns,
  // so what it changed still counts for the default drawing if it leaves done false.
  WideString copy = text;
  RaiseInWalks(FInspector ? &FInspector->PaintWalks() : nullptr,
               [&] { CallHandler(OnDrawCaption, this, canvas, rect, copy, canvas.Font(), color, done); });
  text = copy;
  canvas.Brush().SetColor(color);
}

void TdxInspectorRow::DoDrawValue(TCanvas& canvas, const RECT& rect, WideString& text, bool& done) {
  if (!OnDrawValue) return;
  TColor color = canvas.Brush().Color();
  WideString copy = text;
  RaiseInWalks(FInspector ? &FInspector->PaintWalks() : nullptr,
               [&] { CallHandler(OnDrawValue, this, canvas, rect, copy, canvas.Font(), color, done); });
  text = copy;
  canvas.Brush().SetColor(color);
}

void TdxInspectorRow::DoEdited() {
  if (FInspector && FInspector->OnEdited) CallHandler(FInspector->OnEdited, FInspector, FNode, this);
}

void TdxInspectorRow::EditValidate(TObject* sender, WideString& errorText, bool& accept) {
  (void)sender;
  if (!FInspector || IsInitializingEditor()) return;
  const std::weak_ptr<const bool> alive = FAlive.Watch();
  FInspector->DoRowValidate(this, errorText, accept);
  if (!alive.expired() && OnValidate) CallHandler(OnValidate, this, errorText, accept);
}

// The base row has no value. A row class has to supply these three, as painting, editing and hints
// go through them.
WideString TdxInspectorRow::GetDisplayText() { AbstractError(); }
WideString TdxInspectorRow::GetEditText() { AbstractError(); }
void TdxInspectorRow::SetEditText(const WideString& value) {
  (void)value;
  AbstractError();
}

int TdxInspectorRow::CalcMinHeight(TCanvas& canvas) { return canvas.TextHeight(L"Wg") + 3; }

void TdxInspectorRow::ReadEditorValue(TdxInplaceEdit* editor, Variant& value) {
  // Text editors give their text to the row's setter. For other editors the row's present text is
  // handed out, and a row class with such an editor overrides this to store its value.
  if (editor->Is<TdxInplaceTextEdit>() || editor->Is<TCustomXPDXEdit>())
    SetEditText(editor->GetEditingText());
  else
    value = Variant(EditText());
}

TdxInplaceEditClassType TdxInspectorRow::GetEditorClass() const { return EditorClassOf<TdxInplaceTextEdit>(); }

void TdxInspectorRow::AssignEditorProperties(TdxInplaceEdit* editor) {
  editor->SetReadOnly(ReadOnly());
  // The editor can outlive the row, because one editor serves many rows, so its callbacks are
  // wrapped and do nothing once the row is gone.
  editor->OnChange = WhileAlive([this](TObject* sender) { EditChange(sender); });
  editor->OnValidate = WhileAlive([this](TObject* sender, WideString& errorText, bool& accept) {
    EditValidate(sender, errorText, accept);
  });
  if (auto* text = dynamic_cast<TdxInplaceTextEdit*>(editor)) {
    text->SetCharCase(FCharCase);
    text->SetMaxLength(MaxLength());
    text->SetPasswordChar(FPasswordChar);
    // The editor is shared between rows; without this, undo could bring another row's text into
    // this one.
    if (text->HandleAllocated()) text->ClearUndo();
  }
}

void TdxInspectorRow::WriteEditorValue(TdxInplaceEdit* editor, Variant& value) {
  // Loaded as a value, not typed: a read-only row's editor, which refuses typing, takes it too.
  editor->SetEditValue(Variant(EditText()));
  // The text as the editor shows it after loading, which can differ from the row's own, for
  // example by its letter case. It becomes the inspector's edit value.
  value = Variant(editor->GetEditingText());
}

Variant TdxInspectorRow::GetInspectorValue(int key) {
  return FInspector ? FInspector->GetRowValue(key, this) : Variant(0);
}

bool TdxInspectorRow::IsTextCut(bool forValue, const RECT& rect, WideString& text) {
  if (!FInspector || !FInspector->HandleAllocated()) return false;
  // A value that is being edited counts as empty text, which is never too wide, so no hint pops up
  // over the open editor.
  if (forValue)
    text = FInspector->IsEditorShown() && FInspector->FocusedNode() && FInspector->FocusedNode() == FNode
               ? WideString()
               : EditText();
  else
    text = Caption();
  return FInspector->MeasureTextWidth(text, FIsCategory) > rect.right - rect.left;
}

void TdxInspectorRow::PrepareViewData(TdxEditViewData& viewData, const TdxInspectorCellViewData& cell) {
  viewData.Enabled = true;
  viewData.Focused = false;
  viewData.Selected = cell.Cell_Selected;
  viewData.BorderColor = clNone;
  const bool categorized = FInspector && FInspector->PaintStyle() == ipsCategorized;
  // In the categorized style the focused or selected cell gets a flat border; elsewhere the cells
  // are drawn without one, as the grid separates them.
  viewData.BorderStyle =
      categorized && (cell.Cell_Selected || (FNode && FNode->Focused())) ? xbsFlat : xbsNone;
  viewData.ButtonStyle = FInspector ? FInspector->GetEditButtonStyle() : bts3D;
  viewData.ButtonTransparence = false;
  viewData.Edges = kAllEdges;
  viewData.Shadow = false;
  viewData.Transparent = false;
  viewData.OffsetSize = RECT{1, 0, 0, 0};
  // The cell's rectangle from a zero origin. PaintSingleRow and MeasureRow replace it right
  // afterwards with the real bounds, so the order of those calls matters.
  viewData.ViewBounds = cell.Cell_Rect;
  viewData.DrawAlignment = daSingleLine;
  viewData.Font = cell.Cell_Font;
  viewData.Brush = cell.Cell_Brush;
  viewData.BkColor = ColorToRGB(TColor(cell.Cell_BkColor));
  viewData.TextColor = ColorToRGB(TColor(cell.Cell_TextColor));
  viewData.Alignment = cell.Cell_Alignment;
  viewData.IsEditClass = false;
  viewData.Data = Variant(cell.Cell_Text);
  viewData.DataLength = cell.Cell_TextLength;
  viewData.CalcHeight = false;
  if (auto* text = dynamic_cast<TdxTextEditViewData*>(&viewData)) {
    text->CharCase = FCharCase;
    text->PasswordChar = FPasswordChar;
    text->EndEllipsis = cell.Cell_DrawEndEllipsis;
  }
}

int TdxInspectorRow::DefaultRowHeight() const {
  if (!FInspector) return 0;
  // Must give the same 2 pixels less for categories as TCustomdxInspector::GetNodeRowHeight, or
  // rows with and without an assigned height would not line up.
  const bool categoryNode = FNode && FInspector->IsCategoryNode(FNode);
  return FInspector->PaintStyle() == ipsCategorized && categoryNode ? FInspector->RowHeight() - 2
                                                                      : FInspector->RowHeight();
}

void TdxInspectorRow::RestoreDefaults() {
  FAssignedValues = 0;
  FAlignment = TAlignment::taLeftJustify;
  FShowHint = false;
  FIsCategory = false;
  FCharCase = TEditCharCase::ecNormal;
  FRowHeight = 0;
}

void TdxInspectorRow::SetAlignment(TAlignment value) {
  if (value == FAlignment) return;
  FAlignment = value;
  Changed();
}

WideString TdxInspectorRow::Caption() const {
  // The bit, not the stored text, decides. An assigned caption may be empty and still counts,
  // while an unassigned one follows the default.
  return (FAssignedValues & RowValueBit(rvCaption)) ? FCaption : DefaultCaption();
}

void TdxInspectorRow::SetCaption(const WideString& value) {
  // The first assignment passes even when it equals the stored text, because it turns the default
  // into an assigned value.
  if ((FAssignedValues & RowValueBit(rvCaption)) && value == FCaption) return;
  FCaption = value;
  FAssignedValues |= RowValueBit(rvCaption);
  Changed();
}

void TdxInspectorRow::SetCharCase(TEditCharCase value) {
  if (value == FCharCase) return;
  FCharCase = value;
  Changed();
}

void TdxInspectorRow::SetImageIndex(int value) {
  if (value == FImageIndex) return;
  FImageIndex = value;
  Changed();
}

void TdxInspectorRow::SetIsCategory(bool value) {
  if (value == FIsCategory) return;
  FIsCategory = value;
  Changed();
}

int TdxInspectorRow::MaxLength() const {
  return (FAssignedValues & RowValueBit(rvMaxLength)) ? FMaxLength : DefaultMaxLength();
}

void TdxInspectorRow::SetMaxLength(int value) {
  value = ClampSize(value, 0, INT_MAX);  // 0: no limit
  if ((FAssignedValues & RowValueBit(rvMaxLength)) && value == FMaxLength) return;
  FMaxLength = value;
  FAssignedValues |= RowValueBit(rvMaxLength);
  Changed();
}

void TdxInspectorRow::SetPasswordChar(wchar_t value) {
  if (value == FPasswordChar) return;
  FPasswordChar = value;
  Changed();
}

bool TdxInspectorRow::ReadOnly() const {
  const bool own = (FAssignedValues & RowValueBit(rvReadOnly)) ? FReadonly : DefaultReadOnly();
  // Either side can forbid editing: a row that is not read-only itself still is when its inspector
  // is.
  if (!own && FInspector) return FInspector->IsHostReadOnly();
  return own;
}

void TdxInspectorRow::SetReadOnly(bool value) {
  if ((FAssignedValues & RowValueBit(rvReadOnly)) && value == FReadonly) return;
  FReadonly = value;
  FAssignedValues |= RowValueBit(rvReadOnly);
  Changed();
}

int TdxInspectorRow::RowHeight() const {
  const int byDefault = DefaultRowHeight();
  // A height assigned earlier can fall below the default when the inspector's rows grow; the
  // default is used then, and the assigned height counts again once it suffices.
  return (FAssignedValues & RowValueBit(rvRowHeight)) && FRowHeight >= byDefault ? FRowHeight : byDefault;
}

void TdxInspectorRow::SetRowHeight(int value) {
  value = ClampSize(value);
  FRowHeight = value;
  const int byDefault = DefaultRowHeight();
  // Only a height above the default is kept as the row's own. Others, such as the -1 read for a
  // row without a stored height, clear the bit, and the row follows the inspector again.
  if (byDefault < value) {
    FAssignedValues |= RowValueBit(rvRowHeight);
  } else {
    FRowHeight = byDefault;
    FAssignedValues &= ~RowValueBit(rvRowHeight);
  }
  Changed();
}

void TdxInspectorRow::SetVisible(bool value) {
  if (value == FVisible) return;
  FVisible = value;
  if (value) {
    if (FInspector) {
      // A row shows either on its own or as an item of a complex row, so it leaves any item before
      // it gets a node.
      FInspector->ReleaseComplexRowItems(this);
      // With FAddFlag up a node for this row is just being linked by the caller, and making
      // another would give the row two.
      if (!FInspector->FAddFlag && !FNode) FInspector->LinkNewNode(this);
    }
  } else if (FInspector && FNode) {
    TRowUpdateGuard lock(FInspector);
    // Hides the rows beneath as well, since their nodes go with this one. The rows themselves stay
    // in the inspector and in the customizing lists.
    HideNodeRows();
  }
  if (FInspector) {
    FInspector->RefreshCustomizeForm();
    FInspector->DoRowsChanged();
  }
}

// The rows of the nodes under this row's node are hidden with it, children from the
// last, each after the rows under it, and each node goes once its own have gone: as
// hiding each in turn would, with a frame per level on a list here, not the stack.
void TdxInspectorRow::HideNodeRows() {
  struct TFrame {
    TdxInspectorRow* Row;
    int Next;
  };
  // Next is the index of the child to look at, counting down. Children are removed from the end,
  // so the indexes still to come stay right.
  std::vector<TFrame> frames{{this, FNode->Count() - 1}};
  while (!frames.empty()) {
    TFrame& frame = frames.back();
    if (frame.Next >= 0) {
      TdxInspectorRow* child = RowOf(frame.Row->FNode->Items(frame.Next--));
      if (!child || !child->FVisible) continue;
      // The flag is cleared directly, not through SetVisible, which would start this walk anew for
      // the child.
      child->FVisible = false;
      if (child->FInspector && child->FNode) {
        frames.push_back({child, child->FNode->Count() - 1});
      } else if (child->FInspector) {
        child->FInspector->RefreshCustomizeForm();
        child->FInspector->DoRowsChanged();
      }
      continue;
    }
    TdxInspectorRow* row = frame.Row;
    frames.pop_back();
    TdxInspectorRowNode* node = row->FNode;
    // The links are cut in both directions before the node is deleted; a node that still has its
    // row would delete the row along with itself.
    row->FNode = nullptr;
    node->SetRow(nullptr);
    delete node;
    if (row != this && row->FInspector) {
      // This row's own notice comes from SetVisible after the walk, so it is left out here.
      row->FInspector->RefreshCustomizeForm();
      row->FInspector->DoRowsChanged();
    }
  }
}

void TdxInspectorTextRow::SetEditText(const WideString& value) {
  if (value == FText) return;
  FText = value;
  Changed();
}

void TdxInspectorTextRow::SetText(const WideString& value) {
  FText = value;
  Changed();
}

TdxEditBorderStyle TdxInspectorEditStyle::DefaultBorderStyle() const {
  return FInspector && FInspector->PaintStyle() == ipsCategorized ? xbsFlat : xbsNone;
}

TdxEditButtonViewStyle TdxInspectorEditStyle::DefaultButtonStyle() const {
  return FInspector ? FInspector->GetEditButtonStyle() : bts3D;
}

TdxInspectorDesigner::TdxInspectorDesigner(TCustomdxInspectorControl* inspector) : FInspector(inspector) {
  // The designer enters itself and takes itself out again in its destructor, but only if no other
  // has replaced it since.
  if (FInspector) FInspector->FDesigner = this;
}

TdxInspectorDesigner::~TdxInspectorDesigner() {
  if (FInspector && FInspector->FDesigner == this) FInspector->FDesigner = nullptr;
}

// ---- the row-based inspector

std::unique_ptr<TdxEditStyle> TCustomdxInspector::CreateEditStyle(TdxInplaceEdit* edit) {
  return std::make_unique<TdxInspectorEditStyle>(edit, this);
}

TCustomdxInspectorControl::TCustomdxInspectorControl(TComponent* owner) : TCustomdxInspector(owner) {
  FEditValue = Null();
}

TCustomdxInspectorControl::~TCustomdxInspectorControl() {
  try {
    // First of all, while the rows and their order still exist. A failure is reported to the
    // application, as an exception must not leave a destructor.
    SaveStoredLayout();
  } catch (...) {
    Application().HandleException(this);
  }
  Destroying();
  FStreamData.reset();
  // Its destructor sets FDesigner to null, so the row removals below tell no designer.
  delete FDesigner;
  while (!FRows.empty()) {
    TdxInspectorRow* row = FRows.back();
    // Removed before it is deleted. With the inspector marked as going, RemoveRow only unlinks the
    // node, and DestroyNodes frees the nodes at the end.
    RemoveRow(row);
    delete row;
  }
  FEditFont.reset();
  // Called here and not left to the base destructor, so the nodes go while this class's overrides
  // are still in effect.
  DestroyNodes();
}

TdxInspectorRow* TCustomdxInspectorControl::Rows(int index) const {
  // Unlike GetNode and Items, which answer null, an index out of range raises here.
  if (index < 0 || index >= TotalRowCount())
    throw EListError(L"List index out of bounds (" + std::to_wstring(index) + L")");
  return FRows[std::size_t(index)];
}

int TCustomdxInspectorControl::VisibleTotalRowCount() const {
  return int(std::count_if(FRows.begin(), FRows.end(), [](const TdxInspectorRow* row) { return row->Visible(); }));
}

TdxInspectorRow* TCustomdxInspectorControl::CreateRow(TdxInspectorRowClass rowClass) {
  std::unique_ptr<TComponent> made(rowClass->Create(Owner()));
  auto* row = dynamic_cast<TdxInspectorRow*>(made.get());
  if (!row) InvalidCastError();
  // Starts with the number after the present count and goes up until a name is free. With 3 rows
  // in an inspector named List the first try is ListRow4.
  for (int number = TotalRowCount() + 1;; ++number) {
    try {
      row->SetName(Name() + L"Row" + std::to_wstring(number));
      break;
    } catch (const EComponentError&) {
      // Taken: the next number.
    }
  }
  // Held by the smart pointer up to here, so a row that cannot be named is freed. From now on it
  // belongs to its owner and the inspector's list.
  made.release();
  AddRow(row);
  return row;
}

TdxInspectorRow* TCustomdxInspectorControl::CreateDefaultRow(TdxInspectorRowClass rowClass) {
  // Owned by the inspector and left without a name, unlike a row from CreateRow, which belongs to
  // the inspector's owner and so is streamed with it.
  std::unique_ptr<TComponent> made(rowClass->Create(this));
  auto* row = dynamic_cast<TdxInspectorRow*>(made.get());
  if (!row) InvalidCastError();
  made.release();
  AddRow(row);
  return row;
}

TdxInspectorNode* TCustomdxInspectorControl::InsertEx(TdxInspectorNode* beforeNode, TdxInspectorRowClass rowClass) {
  auto scope = DefaultRowClassScope(*this, rowClass);
  return Insert(beforeNode);
}

void TCustomdxInspectorControl::LinkNewNode(TdxInspectorRow* row) {
  // Tells NodeAdded that this node already has a row coming; it would otherwise create one, and
  // that row would ask for a node again.
  TValueScope adding(FAddFlag, true);
  auto* node = static_cast<TdxInspectorRowNode*>(Add());
  node->SetRow(row);
  row->FNode = node;
}

void TCustomdxInspectorControl::AddRow(TdxInspectorRow* row) {
  // A row added by the program gets its node here. With the flag up the node exists and its
  // creator links the two, and a row that already has a node keeps it.
  if (!FAddFlag && !row->FNode) LinkNewNode(row);
  FRows.push_back(row);
  ++FRowsVersion;
  if (dynamic_cast<TdxInspectorComplexRow*>(row)) FComplexRows.push_back(row);
  // Set after the node is made, so the layouts during Add do not reach the inspector through this
  // row. The layout that counts comes with UpdateRow.
  row->FInspector = this;
  UpdateRow(nullptr);
  RefreshCustomizeForm();
}

void TCustomdxInspectorControl::RemoveRow(TdxInspectorRow* row) {
  // A paint or editor load that is under way may hold this row, so it is told before anything is
  // taken apart.
  PaintWalks().Freed();
  const TdxPaintWalks::TFreeing freeing(PaintWalks());
  row->FInspector = nullptr;
  bool freed = false;
  if (TdxInspectorRowNode* node = row->FNode) {
    row->FNode = nullptr;
    // Unlinked first, so that deleting the node does not delete the row: the caller still has it
    // and decides what becomes of it.
    node->SetRow(nullptr);
    // When the inspector itself is going the nodes are left to DestroyNodes, which frees them
    // together.
    if (!IsDestroying()) {
      delete node;
      freed = true;
    }
  }
  // Rows leave mostly from the last (clearing, freeing nodes leaves first): looked for from there.
  if (auto it = std::find(FRows.rbegin(), FRows.rend(), row); it != FRows.rend()) FRows.erase(std::next(it).base());
  ++FRowsVersion;
  std::erase(FComplexRows, row);
  if (row == FDragRow) FDragRow = nullptr;
  // Items of complex rows that showed this row become empty, so none of them keeps a pointer to
  // it.
  ReleaseComplexRowItems(row);
  if (IsDestroying()) return;
  if (freed) UpdateRow(nullptr);
  // A hidden row has no node but has its place in the customizing lists.
  RefreshCustomizeForm();
}

void TCustomdxInspectorControl::ClearRows() {
  TInspectorUpdateGuard lock(*this);
  // The list is read anew each time, because deleting a node also deletes the rows of the nodes
  // below it, and more than one row may be gone after a step.
  while (!FRows.empty()) {
    TdxInspectorRow* row = FRows.back();
    RemoveRow(row);
    delete row;
  }
}

TVK_MESSAGE_MAP(TCustomdxInspectorControl, {CM_WININICHANGE, &TCustomdxInspectorControl::CMWinIniChange})

void TCustomdxInspectorControl::CMWinIniChange(TMessage& message) {
  TVK_INHERITED(message);
  // The formats are read before the rows are told, as the rows rebuild their texts from them.
  ReadLocaleFormatSettings();
  TellListed(FRows, TListOrder::FirstToLast, [](TdxInspectorRow* row) { row->SettingsChanged(); });
  Invalidate();
}

void TCustomdxInspectorControl::RestoreRowsDefaults() {
  TInspectorUpdateGuard lock(*this);
  TellListed(FRows, TListOrder::FirstToLast, [](TdxInspectorRow* row) { row->RestoreDefaults(); });
}

TdxInspectorRow* TCustomdxInspectorControl::RowByName(std::wstring_view name) const {
  for (TdxInspectorRow* row : FRows)
    if (row->Name().size() == name.size() &&
        CompareStringOrdinal(row->Name().c_str(), int(name.size()), name.data(), int(name.size()), TRUE) == CSTR_EQUAL)
      return row;
  return nullptr;
}

int TCustomdxInspectorControl::IndexOfRow(const TdxInspectorRow* row) const {
  auto it = std::find(FRows.begin(), FRows.end(), row);
  return it == FRows.end() ? -1 : int(it - FRows.begin());
}

void TCustomdxInspectorControl::AssignRows(TCustomdxInspectorControl* source) {
  // Copying from itself would free the very rows it copies.
  if (!source || source == this) return;
  // Held over the removal, the copying and the ordering, so the user sees one change from the old
  // rows to the new.
  TInspectorUpdateGuard lock(*this);
  while (!FRows.empty()) {
    TdxInspectorRow* row = FRows.back();
    RemoveRow(row);
    delete row;
  }
  // A copy's handlers may free source rows not yet copied: those are passed over.
  TellListed(source->FRows, TListOrder::FirstToLast, [this](TdxInspectorRow* sourceRow) {
    TdxInspectorRow* row = CreateRow(sourceRow->RowClass());
    // The copy takes the source row's own name, because items and node order are matched by name
    // below. Both belong to different owners as a rule; within one owner the name would be taken
    // and this raises.
    row->SetName(sourceRow->Name());
    row->Assign(*sourceRow);
  });
  // An item of a copied complex row shows the copy of its source row, found by name once
  // every row exists (an item refuses a row of another inspector).
  const TRowNames names(*this);
  for (TdxInspectorRow* sourceRow : source->FComplexRows) {
    auto* sourceComplex = static_cast<TdxInspectorComplexRow*>(sourceRow);
    auto* complex = dynamic_cast<TdxInspectorComplexRow*>(names.Find(sourceRow->Name()));
    if (!complex) continue;
    TdxInspectorComplexRowItems& items = complex->Items();
    // Bounded by both lists, since a row's handlers may have changed the items on either side
    // since the copying.
    for (int i = 0; i < items.Count() && i < sourceComplex->Items().Count(); ++i)
      if (TdxInspectorRow* shown = sourceComplex->Items().Item(i)->Row())
        items.Item(i)->SetRow(names.Find(shown->Name()));
  }
  // The node order by name, level by level without recursion; the last node placed is made
  // visible once all are.
  struct TStep {
    TdxInspectorNode* From;
    TdxInspectorNode* To;  // null: the top level
  };
  std::vector<TStep> pending;
  TdxInspectorNode* last = nullptr;
  TFinally shown([&] { MakeNodeVisible(last); }, this);
  // Finds the copy by the source row's name and puts it under the copy of the source's parent. A
  // source row without a visible copy is passed over, and what lies under it stays where it is.
  auto place = [&](TdxInspectorNode* from, TdxInspectorNode* parent) {
    TdxInspectorRow* namesake = names.Find(RowOf(from) ? RowOf(from)->Name() : WideString());
    if (!RowOf(from) || !namesake || !namesake->Node()) return;
    TdxInspectorNode* node = namesake->Node();
    // A top-level destination: the end of the top level.
    if (PlaceNode(node, parent ? parent : GetNode(0), parent ? inaAddChild : inaAdd)) last = node;
    pending.push_back({from, node});
  };
  for (int i = 0; i < source->Count(); ++i) place(source->GetNode(i), nullptr);
  for (std::size_t next = 0; next < pending.size(); ++next) {
    // A copy and not a reference: place appends to pending, which may move its storage while this
    // step is still in use.
    const TStep step = pending[next];
    for (int i = 0; i < step.From->Count(); ++i) place(step.From->Items(i), step.To);
  }
}

void TCustomdxInspectorControl::UpdateRow(TdxInspectorRow* row) {
  (void)row;
  // The row is not looked at: one changed row can alter the least height of them all, so the whole
  // inspector is laid out.
  if (!Loading()) LayoutChanged();
}

void TCustomdxInspectorControl::LoadStoredLayout() {
  if (HasOption(ioStoreToRegistry) && !(ComponentState() & csDesigning) && !FRegistryPath.empty())
    LoadFromRegistry(FRegistryPath);
}

void TCustomdxInspectorControl::SaveStoredLayout() {
  // Nothing is stored at design time or without a path, under the same conditions as in
  // LoadStoredLayout.
  if (HasOption(ioStoreToRegistry) && !(ComponentState() & csDesigning) && !FRegistryPath.empty())
    SaveToRegistry(FRegistryPath);
}

void TCustomdxInspectorControl::NodeAdded(TdxInspectorNode* node) {
  // The flag is down when the node came from Insert or InsertChild: the node was first and needs a
  // row. CreateRow goes through AddRow, which sees the flag and makes no second node.
  if (!FAddFlag) {
    TValueScope adding(FAddFlag, true);
    TdxInspectorRow* row = CreateRow(FDefaultRowClass ? FDefaultRowClass : GetDefaultRowClass());
    auto* rowNode = static_cast<TdxInspectorRowNode*>(node);
    rowNode->SetRow(row);
    row->FNode = rowNode;
  }
  // After the linking, since the base may repaint and ask for the row's caption and height.
  TCustomdxInspector::NodeAdded(node);
}

int TCustomdxInspectorControl::CalcMinRowContentHeight(TCanvas& canvas) {
  int height = TCustomdxInspector::CalcMinRowContentHeight(canvas);
  // The tallest need among the visible rows decides for the whole inspector; hidden rows do not
  // count, though they keep their place in the list.
  for (TdxInspectorRow* row : FRows)
    if (row->Visible()) height = std::max(height, row->CalcMinHeight(canvas));
  return height;
}

void TCustomdxInspectorControl::DoDragNode(TdxInspectorNode*& dragNode, TdxInspectorNode* destination,
                                           TdxInspectorNodeAttachMode mode) {
  (void)destination;
  (void)mode;
  if (!FDragRow) return;
  // A row from the customizing list has no node while hidden. Showing it makes one, and DropNode
  // then moves that node to where the row was dropped.
  FDragRow->SetVisible(true);
  dragNode = FDragRow->Node();
}

void TCustomdxInspectorControl::DoEndDrag(TObject* target, int x, int y) {
  TCustomdxInspector::DoEndDrag(target, x, y);
  FDragRow = nullptr;
}

void TCustomdxInspectorControl::HideDroppedRow(TdxInspectorRowNode* node) {
  if (TdxInspectorRow* row = node->Row()) row->SetVisible(false);
}

void TCustomdxInspectorControl::DrawCaption(TCanvas& canvas, TdxInspectorNode* node, const WideString& caption,
                                            const RECT& captionRect, int buttonKind, const RECT& imageRect,
                                            const RECT& buttonRect, const RECT& indentRect) {
  bool done = false;
  WideString text = caption;
  if (TdxInspectorRow* row = RowOf(node)) {
    // Three stages: the inspector's handler, then the row's, then the default drawing. Setting
    // done ends the chain, while text and colour changed by a handler pass on to the next stage.
    if (OnDrawCaption) {
      TColor color = canvas.Brush().Color();
      WideString copy = text;
      const std::weak_ptr<const bool> alive = row->FAlive.Watch();
      PaintWalks().Raise([&] {
        CallHandler(OnDrawCaption, row, canvas, captionRect, copy, canvas.Font(), color, done);
      });
      if (alive.expired()) return;  // the handler deleted the row: nothing of it is drawn
      text = copy;
      canvas.Brush().SetColor(color);
    }
    if (!done) row->DoDrawCaption(canvas, captionRect, text, done);
  }
  if (!done)
    TCustomdxInspector::DrawCaption(canvas, node, text, captionRect, buttonKind, imageRect, buttonRect, indentRect);
}

void TCustomdxInspectorControl::DrawValue(TCanvas& canvas, const RECT& valueRect, TAlignment alignment,
                                          const WideString& text, TdxInspectorNode* node) {
  bool done = false;
  WideString value = text;
  if (TdxInspectorRow* row = RowOf(node)) {
    // The row's alignment replaces the one passed in, before handlers or default drawing use it.
    alignment = row->Alignment();
    if (OnDrawValue) {
      TColor color = canvas.Brush().Color();
      WideString copy = value;
      const std::weak_ptr<const bool> alive = row->FAlive.Watch();
      PaintWalks().Raise([&] { CallHandler(OnDrawValue, row, canvas, valueRect, copy, canvas.Font(), color, done); });
      if (alive.expired()) return;
      value = copy;
      canvas.Brush().SetColor(color);
    }
    if (!done) row->DoDrawValue(canvas, valueRect, value, done);
  }
  if (!done) TCustomdxInspector::DrawValue(canvas, valueRect, alignment, value, node);
}

void TCustomdxInspectorControl::PaintSingleRow(TdxInspectorRow* row, TCanvas& canvas, const RECT& rect,
                                               TdxInspectorCellViewData& cell) {
  TdxEditViewData& data = row->ViewData();
  row->PrepareViewData(data, cell);
  // Overrides the bounds that PrepareViewData took from the cell, as drawing needs the real
  // position on the canvas.
  CalcCellViewBounds(rect, data.ViewBounds);
  row->GetEditorClass()->Functions().Draw(canvas.Handle(), rect, data, nullptr);
}

void TCustomdxInspectorControl::DrawCellValue(TCanvas& canvas, const RECT& rect, TdxInspectorCellViewData& cell) {
  TdxInspectorRow* row = RowOf(cell.Cell_Node);
  if (!row) return;
  auto* complex = dynamic_cast<TdxInspectorComplexRow*>(row);
  if (!complex) {
    PaintSingleRow(row, canvas, rect, cell);
    return;
  }
  TdxInspectorComplexRowViewInfo viewInfo(complex, ComplexRowSeparatorWidth());
  viewInfo.Calculate(rect);
  // A complex row without items, or in a cell of no width, is painted as an empty text so the
  // background is still filled.
  if (viewInfo.Empty()) {
    DrawCellText(canvas, rect, TAlignment::taLeftJustify, WideString());
    return;
  }
  for (int i = 0; i < viewInfo.Count(); ++i) {
    const TdxInspectorComplexRowViewInfoItem& item = viewInfo.Items(i);
    // Separators stand between the items in the same list. A separator text is drawn as such, and
    // without one a line or blank strip stands in, depending on the style.
    if (item.Separator()) {
      if (!ComplexRowSeparator().empty())
        DrawCellText(canvas, item.Bounds(), TAlignment::taCenter, ComplexRowSeparator());
      else
        DrawComplexRowSeparator(canvas, item.Bounds(), false);
    } else if (item.Row()) {
      TdxInspectorCellViewData itemCell;
      itemCell.Cell_Brush = cell.Cell_Brush;
      itemCell.Cell_Font = cell.Cell_Font;
      itemCell.Cell_BkColor = cell.Cell_BkColor;
      itemCell.Cell_TextColor = cell.Cell_TextColor;
      itemCell.Cell_Alignment = item.Row()->Alignment();
      // Text and alignment come from the item's own row, the colours and font from the complex
      // row, so the cell looks like one row with several values.
      itemCell.Cell_Text = item.Row()->DisplayText();
      itemCell.Cell_Selected = cell.Cell_Selected;
      itemCell.Cell_DrawEndEllipsis = cell.Cell_DrawEndEllipsis;
      itemCell.Cell_Node = cell.Cell_Node;
      itemCell.Cell_HotTrackNode = cell.Cell_HotTrackNode;
      const RECT& b = item.Bounds();
      // The item's size plus the 2 pixel margin on each side, as for a simple value.
      itemCell.Cell_Rect = RECT{0, 0, b.right - b.left + 4, b.bottom - b.top + 4};
      PaintSingleRow(item.Row(), canvas, b, itemCell);
    } else {
      DrawCellText(canvas, item.Bounds(), TAlignment::taLeftJustify, WideString());
    }
  }
}

void TCustomdxInspectorControl::RefreshCustomizeForm() {
  TCustomdxInspector::RefreshCustomizeForm();
  // The rows changed: the editor loads its row again (its store too ends so), but not over the
  // user's entry on the row it still edits (a handler of that entry's change that adds or deletes
  // other rows).
  if (FSavingEntry || !EditorHoldsEntry()) InvalidateEditor();
  if (FDesigner) FDesigner->LayoutChanged();
}

WideString TCustomdxInspectorControl::RowDisplayCaption(TdxInspectorRow* row) const {
  if (!row) return {};
  WideString caption = row->Caption();
  auto* complex = dynamic_cast<TdxInspectorComplexRow*>(row);
  if (!caption.empty() || !complex) return caption;
  // Without a separator text a hyphen joins the parts, so items captioned Width and Height give
  // Width-Height. An own caption of the complex row takes precedence over this.
  const WideString separator = ComplexRowSeparator().empty() ? WideString(L"-") : ComplexRowSeparator();
  for (int i = 0; i < complex->Items().Count(); ++i) {
    TdxInspectorRow* itemRow = complex->Items().Item(i)->Row();
    if (!itemRow) continue;
    if (i > 0) caption += separator;
    caption += itemRow->Caption();
  }
  return caption;
}

void TCustomdxInspectorControl::GetNodeCaption(TdxInspectorNode* node, WideString& caption) {
  // A row dragged from the customizing list has no node yet; this gives BuildDragImage its
  // caption.
  if (!node && FDragRow) {
    caption = RowDisplayCaption(FDragRow);
    return;
  }
  if (IsComplexRowNode(node)) {
    caption = RowDisplayCaption(RowOf(node));
    return;
  }
  TCustomdxInspector::GetNodeCaption(node, caption);
}

int TCustomdxInspectorControl::GetNodeImageIndex(TdxInspectorNode* node) {
  TdxInspectorRow* row = RowOf(node);
  return row ? row->ImageIndex() : -1;
}

void TCustomdxInspectorControl::GetNodeTexts(TdxInspectorNode* node, WideString& caption, WideString& value) {
  caption.clear();
  value.clear();
  if (TdxInspectorRow* row = RowOf(node)) {
    caption = row->Caption();
    value = row->DisplayText();
  }
}

bool TCustomdxInspectorControl::IsCategoryNode(TdxInspectorNode* node) {
  TdxInspectorRow* row = RowOf(node);
  return row ? row->IsCategory() : TCustomdxInspector::IsCategoryNode(node);
}

bool TCustomdxInspectorControl::IsComplexRowNode(TdxInspectorNode* node) {
  return dynamic_cast<TdxInspectorComplexRow*>(RowOf(node)) != nullptr;
}

void TCustomdxInspectorControl::DoRowsChanged() {
  if (FDesigner) FDesigner->LayoutChanged();
}

void TCustomdxInspectorControl::SetNodeRowHeight(TdxInspectorNode* node, int height) {
  if (TdxInspectorRow* row = RowOf(node)) row->SetRowHeight(height);
}

int TCustomdxInspectorControl::MeasureRow(TdxInspectorRow* row, TdxInspectorNode* node, const RECT& cellRect) {
  // The answer when the editor class does not measure: the plain row height.
  int answer = RowHeight();
  TdxEditViewData& data = row->ViewData();
  TdxInspectorCellViewData& cell = CellViewData();
  cell.Cell_Rect = cellRect;
  row->PrepareViewData(data, cell);
  CalcCellViewBounds(cellRect, data.ViewBounds);
  const TdxInplaceEditClass& functions = row->GetEditorClass()->Functions();
  TdxEditViewInfo viewInfo;
  functions.CalcViewInfo(data, false, viewInfo);
  // Turns the drawing call below into a measurement that fills the line counts. The view data
  // belongs to the row and is used for painting next, so the flag is cleared on every path.
  data.CalcHeight = true;
  data.LineCount = 0;
  TFinally measured([&data] { data.CalcHeight = false; });
  TScreenCanvas screen;
  functions.DrawClientArea(screen.Handle(), viewInfo.ClientBounds, data, false);
  // The class measured when it filled the line counts.
  if (data.LineCount > 0 || data.LineHeight > 0) {
    // A picture may be taller than any control: the height stops at the largest.
    std::int64_t h = data.LineHeight;
    // With at most 3 lines allowed, 5 lines found and 13 pixels a line, the text takes 39; with 3
    // for the margin and a grid line of 1 the row needs 43. The row's own height is the lower
    // limit.
    if (MaxRowTextLineCount() > 0 && MaxRowTextLineCount() < data.LineCount)
      h = std::int64_t(MaxRowTextLineCount()) * data.LineTextHeight;
    std::int64_t measured = h + 3 + GridSize();
    if (!IsCategoryNode(node)) measured += 2 * std::int64_t(RowFrameSize());
    answer = std::max(ClampSize(measured, INT_MIN, INT_MAX), row->RowHeight());
  }
  return answer;
}

int TCustomdxInspectorControl::GetNodeRowHeight(TdxInspectorNode* node) {
  TdxInspectorRow* row = RowOf(node);
  if (!row) return TCustomdxInspector::GetNodeRowHeight(node);
  // Rows are measured only with automatic height on, and not when the user or program gave the row
  // a height. Measuring goes through the editor class and is costly, and each walk asks again.
  if (!HasOption(ioRowAutoHeight) || (row->AssignedValues() & RowValueBit(rvRowHeight))) return row->RowHeight();
  const int width = IsBanded() ? BandWidth() - BandSeparatorWidth() : ClientWidth();
  // Only the width matters, since it decides where the text wraps; the height is a placeholder for
  // the division into cells.
  const RECT rowRect{0, 0, width, TextHeight()};
  const RECT value = CalcRowParts(node, rowRect).Value;
  WideString caption, text;
  GetNodeTexts(node, caption, text);
  TdxInspectorCellViewData& cell = CellViewData();
  cell.Cell_Brush = Canvas().Brush().Handle();
  // Measured in the font the value is painted in: the canvas holds whatever
  // the last paint left there (nothing yet, or a category's bold caption).
  cell.Cell_Font = Font().Handle();
  cell.Cell_BkColor = ColorToRGB(Canvas().Brush().Color());
  cell.Cell_TextColor = ColorToRGB(Font().Color());
  cell.Cell_Alignment = TAlignment::taLeftJustify;
  cell.Cell_Text = text;
  cell.Cell_TextLength = 0;
  cell.Cell_Selected = false;
  cell.Cell_DrawEndEllipsis = HasOption(ioDrawEndEllipsis);
  cell.Cell_Node = node;
  cell.Cell_HotTrackNode = IsHotTrackNode(node);
  // The value cell moved to the origin and widened by the usual margin, so the text wraps at the
  // same place as when it is painted.
  RECT cellRect{0, 0, value.right - value.left, value.bottom - value.top};
  InflateRect(&cellRect, 2, 2);
  auto* complex = dynamic_cast<TdxInspectorComplexRow*>(row);
  if (!complex) return MeasureRow(row, node, cellRect);
  TdxInspectorComplexRowViewInfo viewInfo(complex, ComplexRowSeparatorWidth());
  viewInfo.Calculate(cellRect);
  if (viewInfo.Empty()) return RowHeight();
  int height = 0;
  for (int i = 0; i < viewInfo.Count(); ++i) {
    const TdxInspectorComplexRowViewInfoItem& item = viewInfo.Items(i);
    if (item.Separator() || !item.Row()) continue;
    cell.Cell_Text = item.Row()->DisplayText();
    // The tallest item decides for a complex row. MeasureRow also sets the rectangle of the shared
    // cell record, so only the text has to be changed here.
    height = std::max(height, MeasureRow(item.Row(), node, item.Bounds()));
  }
  return height > 0 ? height : RowHeight();
}

bool TCustomdxInspectorControl::GetHintText(TdxInspectorNode* node, int complexRowIndex, bool& delay, POINT& origin,
                                            WideString& text, const RECT& cellRect, bool isValue,
                                            const RECT& complexRowRect) {
  if (!node) return false;
  TdxInspectorRow* row = RowOf(node);
  RECT rect = cellRect;
  if (auto* complex = dynamic_cast<TdxInspectorComplexRow*>(row)) {
    // Over a separator the index is not valid, which leaves row null and so gives no hint.
    row = complexRowIndex >= 0 && complexRowIndex < complex->Items().Count()
              ? complex->Items().Item(complexRowIndex)->Row()
              : nullptr;
    rect = complexRowRect;
  }
  if (!row || InspRectEmpty(rect)) return false;
  origin.x = rect.left - (isValue ? 1 : 2);
  rect.left += 2;
  // A caption's own hint comes first and waits; a value, or a caption without a hint, falls
  // through to the test for cut text.
  if (!isValue && row->ShowHint() && !row->Hint().empty()) {
    text = row->Hint();
    delay = true;
    return true;
  }
  if (isValue) rect.right -= 1;
  // Cut text shows at once; only the row's own hint waits.
  if (!row->IsTextCut(isValue, rect, text)) return false;
  delay = false;
  return !text.empty();
}

bool TCustomdxInspectorControl::CanShowEditor() {
  if (!TCustomdxInspector::CanShowEditor()) return false;
  TdxInspectorNode* node = FocusedNode();
  if (!node) return true;
  TdxInspectorRow* row = EditRowOf(node);
  // An empty item of a complex row has nothing to edit, and OnEditing is not asked about it.
  if (IsComplexRowNode(node) && !row) return false;
  bool allow = true;
  // Asked last, after all other conditions hold. The handler may change rows or focus, which is
  // why UpdateEditor watches the node across this call.
  if (OnEditing) CallHandler(OnEditing, this, node, row, allow);
  return allow;
}

TdxInspectorRow* TCustomdxInspectorControl::EditRowOf(TdxInspectorNode* node) const {
  TdxInspectorRow* row = RowOf(node);
  auto* complex = dynamic_cast<TdxInspectorComplexRow*>(row);
  if (!complex) return row;
  // The row really edited: for a complex row the row of the chosen item, for others the row
  // itself. An item without a row, or an index past the items, gives null.
  const int index = ComplexRowIndex() < 0 ? 0 : ComplexRowIndex();
  return index < complex->Items().Count() ? complex->Items().Item(index)->Row() : nullptr;
}

TdxInplaceEdit* TCustomdxInspectorControl::CreateDefaultEditor() {
  TdxInspectorRow* row = EditRowOf(FocusedNode());
  TdxInplaceEditClassType editorClass = row ? row->GetEditorClass() : EditorClassOf<TdxInplaceTextEdit>();
  TdxInplaceEdit* editor = editorClass->Create(this);
  // Kept for later use: GetNodeEditor finds it by its class, so rows of one kind share one editor.
  // Notification drops it from the list when it is freed.
  FEditors.push_back(editor);
  return editor;
}

TdxInplaceEdit* TCustomdxInspectorControl::GetNodeEditor(TdxInspectorNode* node) {
  TdxInspectorRow* row = EditRowOf(node);
  if (!row) return nullptr;
  // The exact class is compared, not a relationship, since a derived editor may behave differently
  // from what the row asks for.
  const TClass wanted = row->GetEditorClass()->Info;
  for (TdxInplaceEdit* editor : FEditors)
    if (editor->ClassType() == wanted) return editor;
  return nullptr;
}

void TCustomdxInspectorControl::Notification(TComponent* component, TOperation operation) {
  TCustomdxInspector::Notification(component, operation);
  if (operation != TOperation::opRemove) return;
  auto it = std::find(FEditors.begin(), FEditors.end(), component);
  if (it != FEditors.end()) FEditors.erase(it);
}

void TCustomdxInspectorControl::DoRowChange(TdxInspectorRow* row) {
  if (OnEditChange) CallHandler(OnEditChange, row);
}

void TCustomdxInspectorControl::DoRowValidate(TdxInspectorRow* row, WideString& errorText, bool& accept) {
  if (OnEditValidate) CallHandler(OnEditValidate, row, errorText, accept);
}

void TCustomdxInspectorControl::AssignEditProperties(TdxInplaceEdit* editor) {
  TCustomdxInspector::AssignEditProperties(editor);
  // After the general settings, so the row's properties have the last word on what both of them
  // set.
  if (TdxInspectorNode* node = FocusedNode())
    if (TdxInspectorRow* row = EditRowOf(node)) row->AssignEditorProperties(editor);
}

void TCustomdxInspectorControl::InitEditValue(TdxInspectorNode* node, TdxInplaceEdit* editor, Variant& value) {
  TdxInspectorRow* row = FocusedNode() ? EditRowOf(FocusedNode()) : nullptr;
  FInplaceRow = row;
  // The row is remembered with a watch on its life. SaveEditValue stores to this row even when the
  // item at the index has changed by then, and to none if the row was freed.
  FInplaceRowAlive = row ? row->FAlive.Watch() : std::weak_ptr<const bool>();
  if (row)
    row->WriteEditorValue(editor, value);
  else
    TCustomdxInspector::InitEditValue(node, editor, value);
  FEditValue = value;
}

void TCustomdxInspectorControl::SaveEditValue(TdxInspectorNode* node, TdxInplaceEdit* editor, Variant& value) {
  // Nothing was changed, so neither the setter nor OnEdited runs. KeyDown sets the modified flag
  // on Enter for exactly this reason.
  if (!Modified() && !editor->GetEditModified()) return;
  // The row's setter and OnEdited may free the inspector (its form closing).
  TControlFreeWatch watch(*this);
  // Lets RefreshCustomizeForm reload the editor while the value is being stored, although it still
  // counts as holding an entry.
  FSavingEntry = true;
  const TClearUnlessFreed saving{FSavingEntry, watch};
  // The row the value was loaded from, not the item now at its index; nothing for a row gone.
  TdxInspectorRow* row = FInplaceRow ? (FInplaceRowAlive.expired() ? nullptr : FInplaceRow) : EditRowOf(node);
  Variant taken;
  // A program's row class may free the row as it stores: no OnEdited comes for it then.
  bool rowLives = true;
  if (row) {
    const std::weak_ptr<const bool> alive = row->FAlive.Watch();
    // The row may run its program's handlers here, so both the row and the inspector are checked
    // before they are used again.
    row->ReadEditorValue(editor, taken);
    rowLives = !alive.expired();
  }
  if (watch.Freed()) return;
  FEditValue = taken;
  value = FEditValue;
  if (OnEdited && rowLives) CallHandler(OnEdited, this, FocusedNode(), row);
  // Cleared at the end, after OnEdited, so a handler that raises leaves the entry marked as not
  // yet stored.
  if (!watch.Freed()) SetModified(false);
}

void TCustomdxInspectorControl::InvalidateEditor() {
  TCustomdxInspector::InvalidateEditor();
  SetModified(false);
}

TColor TCustomdxInspectorControl::GetInplaceEditColor() {
  TColor color = TCustomdxInspector::GetInplaceEditColor();
  // Raised through the paint walks, because the colour is asked for in the middle of painting and
  // editor loading, where a handler that frees rows must be noticed.
  if (FocusedNode() && OnGetEditColor) PaintWalks().Raise([&] {
    CallHandler(OnGetEditColor, RowOf(FocusedNode()), color);
  });
  return color;
}

TFont& TCustomdxInspectorControl::GetInplaceEditFont() {
  TFont& base = TCustomdxInspector::GetInplaceEditFont();
  if (!FocusedNode() || !OnGetEditFont) return base;
  if (!FEditFont) FEditFont = std::make_unique<TFont>();
  // The handler works on a copy, so its changes do not reach the inspector's own font. It may also
  // point to another font; if it sets null, the copy is used.
  FEditFont->Assign(base);
  TFont* font = FEditFont.get();
  PaintWalks().Raise([&] { CallHandler(OnGetEditFont, RowOf(FocusedNode()), font); });
  return font ? *font : *FEditFont;
}

void TCustomdxInspectorControl::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) {
  for (TdxInspectorRow* row : FRows)
    if (row->Owner() == root) proc(row);
}

void TCustomdxInspectorControl::Loaded() {
  TInspectorUpdateGuard lock(*this);
  TValueScope loading(FRowsLoading, true);
  TCustomdxInspector::Loaded();
  // The order from the form comes first and the user's stored layout second, so that what the user
  // saved wins where both exist.
  RestoreNodeOrder();
  LoadStoredLayout();
  FStreamData.reset();
  TellListed(FRows, TListOrder::FirstToLast, [](TdxInspectorRow* row) {
    if (!row->Visible() && row->Node()) {
      // The reader has set the flag to false while the row still has its node. Turning it back
      // first makes SetVisible see a change and run the full hiding.
      row->FVisible = true;
      row->SetVisible(false);
    }
  });
  if (TdxInspectorNode* top = GetNode(0)) {
    SetFocusedNode(top);
    top->MakeVisible();
  }
}

void TCustomdxInspectorControl::ChangeName(const WideString& name) {
  const WideString old = Name();
  TCustomdxInspector::ChangeName(name);
  if (!(ComponentState() & csDesigning) || old == name) return;
  TellListed(FRows, TListOrder::FirstToLast, [&](TdxInspectorRow* row) {
    // Renames rows that begin with the inspector's old name: when List1 becomes Main, List1Row2
    // becomes MainRow2. Rows of another owner or with names of their own stay.
    if (row->Owner() != Owner() || row->Name().size() <= old.size()) return;
    if (CompareStringOrdinal(row->Name().c_str(), int(old.size()), old.c_str(), int(old.size()), TRUE) != CSTR_EQUAL)
      return;
    // The handler is set aside for the renaming, so OnChangeName does not run for a name the user
    // did not change on that row.
    TValueScope<TNotifyEvent> quiet(row->OnChangeName, nullptr);
    try {
      row->SetName(name + row->Name().substr(old.size()));
    } catch (const EComponentError&) {
      // The new name is taken: the row keeps its own.
    }
  });
  DoRowsChanged();
}

// ---- complex rows

TdxInspectorComplexRowItem::TdxInspectorComplexRowItem(TCollection* collection) : TCollectionItem(collection) {}

namespace {

TCustomdxInspectorControl* InspectorOfItems(TCollection* collection) {
  auto* items = dynamic_cast<TdxInspectorComplexRowItems*>(collection);
  return items && items->Row() ? items->Row()->Inspector() : nullptr;
}

}  // namespace

void TdxInspectorComplexRowItem::SetCollection(TCollection* collection) {
  if (collection == Collection()) return;
  TCustomdxInspectorControl* before = InspectorOfItems(Collection());
  TCollectionItem::SetCollection(collection);
  // An item taken to another inspector loses its row, because an item may only show a row of its
  // own inspector; within the same one it keeps it.
  if (InspectorOfItems(collection) != before) FRow = nullptr;
}

TdxInspectorComplexRowItems* TdxInspectorComplexRowItem::Items() const {
  return static_cast<TdxInspectorComplexRowItems*>(Collection());
}

void TdxInspectorComplexRowItem::Assign(const TPersistent& source) {
  const auto* item = dynamic_cast<const TdxInspectorComplexRowItem*>(&source);
  if (!item) {
    TCollectionItem::Assign(source);
    return;
  }
  if (item == this) return;  // the defaults first would lose what it copies
  TCollection* collection = Collection();
  if (collection) collection->BeginUpdate();
  TFinally end([collection] {
    if (collection) collection->EndUpdate();
  });
  RestoreDefaults();
  SetFixed(item->FFixed);
  // The least width goes before the width, which SetWidth raises to it; in the other order the old
  // minimum could change the copied width.
  SetMinWidth(item->FMinWidth);
  // Passes the usual checks, so a source row of another inspector is not taken over. AssignRows
  // fills such items afterwards by name.
  SetRow(item->FRow);
  SetWidth(item->FWidth);
}

void TdxInspectorComplexRowItem::RestoreDefaults() {
  FMinWidth = 20;
  FWidth = 50;
}

WideString TdxInspectorComplexRowItem::GetDisplayName() const {
  if (FRow && !FRow->Name().empty()) return FRow->Name();
  return ClassName();
}

void TdxInspectorComplexRowItem::SetFixed(bool value) {
  if (value == FFixed) return;
  FFixed = value;
  Changed(true);
}

void TdxInspectorComplexRowItem::SetWidth(int value) {
  value = ClampSize(value, FMinWidth);
  if (value == FWidth) return;
  FWidth = value;
  Changed(true);
}

void TdxInspectorComplexRowItem::SetMinWidth(int value) {
  FMinWidth = ClampSize(value);
  // Sets the width to itself so that it is raised if it lies below the new minimum; a width of 20
  // under a minimum of 30 becomes 30.
  SetWidth(FWidth);
}

void TdxInspectorComplexRowItem::SetRow(TdxInspectorRow* value) {
  TdxInspectorComplexRow* owner = Items() ? Items()->Row() : nullptr;
  TCustomdxInspectorControl* inspector = owner ? owner->Inspector() : nullptr;
  // Refused without an error: a complex row inside another, an item outside an inspector, and a
  // row the inspector does not have.
  if (value && (value->Is<TdxInspectorComplexRow>() || !inspector || inspector->IndexOfRow(value) < 0)) return;
  if (value == FRow) return;
  TCollection* collection = Collection();
  TUpdateScope update(collection);
  if (value) {
    // Hides the row's own line, as it now shows in this item, and then takes it from any other
    // item, so it appears in one place.
    value->SetVisible(false);
    inspector->ReleaseComplexRowItems(value);
  }
  FRow = value;
}

TdxInspectorComplexRowItems::TdxInspectorComplexRowItems(TdxInspectorComplexRow* row)
    : TCollection(CollectionItemClassOf<TdxInspectorComplexRowItem>()), FRow(row) {}

void TdxInspectorComplexRowItems::AssignItems(const TdxInspectorComplexRowItems& source) {
  if (&source == this) return;
  TUpdateScope update(this);
  Clear();
  for (int i = 0; i < source.Count(); ++i) Add()->Assign(*source.Item(i));
}

TPersistent* TdxInspectorComplexRowItems::GetOwner() const { return FRow; }

int TdxInspectorComplexRowItems::IndexOfRow(const TdxInspectorRow* row) const {
  for (int i = 0; i < Count(); ++i)
    if (Item(i)->Row() == row) return i;
  return -1;
}

void TdxInspectorComplexRowItems::RestoreDefaults() {
  WithinUpdate(*this, [&] {
    for (int i = 0; i < Count(); ++i) Item(i)->RestoreDefaults();
  });
}

void TdxInspectorComplexRowItems::Update(TCollectionItem* item) {
  TCollection::Update(item);
  // While loading or being destroyed the row's items are not complete, and a layout would read
  // them half made.
  if (!FRow || FRow->Loading() || FRow->IsDestroying()) return;
  TCustomdxInspectorControl* inspector = FRow->Inspector();
  if (!inspector || inspector->IsDestroying()) return;
  // Before the layout, so that the item index follows the edited row first and the editor is not
  // reloaded for a mere shift.
  inspector->ComplexRowItemsChanged(FRow);
  inspector->LayoutChanged();
}

TdxInspectorComplexRow::TdxInspectorComplexRow(TComponent* owner)
    : TdxInspectorTextRow(owner), FItems(std::make_unique<TdxInspectorComplexRowItems>(this)) {}

TdxInspectorComplexRow::~TdxInspectorComplexRow() {
  // Leaves the inspector while whole, then lets its items go without a layout.
  if (FInspector) FInspector->RemoveRow(this);
  // The items point back to this row, so they go while it still exists and not with the members
  // later.
  FItems.reset();
}

void TdxInspectorComplexRow::Assign(const TPersistent& source) {
  const auto* complex = dynamic_cast<const TdxInspectorComplexRow*>(&source);
  if (!complex) {
    TdxInspectorRow::Assign(source);
    return;
  }
  TRowUpdateGuard lock(FInspector);
  TdxInspectorRow::Assign(source);
  // Items are copied after the row's own properties, under the same lock, so only the finished row
  // is laid out.
  FItems->AssignItems(*complex->FItems);
}

void TdxInspectorComplexRowViewInfo::Calculate(const RECT& rect) {
  Clear();
  std::int64_t free = std::int64_t(rect.right) - rect.left;  // items at the size bound add up past an int
  if (!FRow || free <= 0) return;
  TdxInspectorComplexRowItems& items = FRow->Items();
  for (int i = 0; i < items.Count(); ++i) {
    TdxInspectorComplexRowItem* source = items.Item(i);
    auto item = std::make_unique<TdxInspectorComplexRowViewInfoItem>(source->Row());
    item->FFixed = source->Fixed();
    item->FMinWidth = source->MinWidth();
    item->FWidth = source->Width();
    // Fixed items and separators take their width off the top; the rest is shared by the others.
    // The resulting list alternates item, separator, item, so an item's number is half its place
    // in it.
    if (item->FFixed) free -= item->FWidth;
    FItems.push_back(std::move(item));
    if (i + 1 < items.Count()) {
      auto separator = std::make_unique<TdxInspectorComplexRowViewInfoItem>(nullptr);
      separator->FFixed = true;
      separator->FSeparator = true;
      separator->FWidth = FSeparatorWidth;
      free -= FSeparatorWidth;
      FItems.push_back(std::move(separator));
    }
  }
  free = std::max<std::int64_t>(free, 0);
  // Pins the first item whose share falls below its minimum and starts again;
  // once none does, hands every proportional item its share.
  bool checking = true;
  // For widths 10 and 90, a minimum of 20 each and 100 free, the first share is 10, too little:
  // the item is pinned at 20 and 80 are left. The next pass gives the second 90 * 80 / 90 = 80,
  // and the last one hands it out. Each pass but the last two pins an item, so the loop ends.
  for (;;) {
    int64_t sum = 0;
    int proportional = 0;
    for (const auto& item : FItems)
      if (!item->FFixed) {
        sum += item->FWidth;
        ++proportional;
      }
    if (proportional == 0) break;
    bool pinned = false;
    for (const auto& item : FItems) {
      if (item->FFixed) continue;
      // Widths that sum to 0 share equally.
      const int share = ClampSize(sum > 0 ? item->FWidth * free / sum : free / proportional, 0, INT_MAX);
      if (!checking) {
        item->FWidth = share;
      } else if (share < item->FMinWidth) {
        item->FWidth = item->FMinWidth;
        item->FFixed = true;
        free -= item->FWidth;
        pinned = true;
        break;
      }
    }
    if (!checking) break;
    if (!pinned) checking = false;
  }
  // Items past the cell run on, no farther than the extent.
  const std::int64_t end = std::int64_t(rect.left) + kMaxExtent;
  std::int64_t x = rect.left;
  for (const auto& item : FItems) {
    const std::int64_t right = std::min(x + item->FWidth, end);
    item->FBounds = RECT{LONG(x), rect.top, LONG(right), rect.bottom};
    x = right;
  }
  // Whole-number shares can leave a few pixels over; the last item takes them, so the cell is
  // filled to its edge.
  if (x < rect.right && !FItems.empty()) FItems.back()->FBounds.right = rect.right;
}

TdxInspectorComplexRow* TCustomdxInspectorControl::ComplexRowByRow(const TdxInspectorRow* row) const {
  for (TdxInspectorRow* candidate : FComplexRows)
    if (auto* complex = static_cast<TdxInspectorComplexRow*>(candidate); complex->Items().IndexOfRow(row) >= 0)
      return complex;
  return nullptr;
}

void TCustomdxInspectorControl::ReleaseComplexRowItems(const TdxInspectorRow* row) {
  if (!row) return;
  for (TdxInspectorRow* candidate : FComplexRows) {
    auto* complex = static_cast<TdxInspectorComplexRow*>(candidate);
    for (int i = 0; i < complex->Items().Count(); ++i) {
      TdxInspectorComplexRowItem* item = complex->Items().Item(i);
      // Goes through SetRow, so the item's collection reports the change and the complex row is
      // laid out without the value.
      if (item->Row() == row) item->SetRow(nullptr);
    }
  }
}

void TCustomdxInspectorControl::ComplexRowItemsChanged(TdxInspectorComplexRow* complex) {
  // Only when the changed row is the focused one and its edited row still lives is there an item
  // to follow.
  if (!complex || !FInplaceRow || FInplaceRowAlive.expired() || RowOf(FocusedNode()) != complex) return;
  FollowInplaceItem(complex->Items().IndexOfRow(FInplaceRow));
}

void TCustomdxInspectorControl::ValidateComplexRowIndex(int& index) {
  auto* complex = dynamic_cast<TdxInspectorComplexRow*>(RowOf(FocusedNode()));
  if (!complex) return;
  if (index < 0) index = 0;
  // A complex row without items gives -1, which the callers read as no item.
  if (index >= complex->Items().Count()) index = complex->Items().Count() - 1;
}

bool TCustomdxInspectorControl::TabInComplexRow(bool forward) {
  auto* complex = dynamic_cast<TdxInspectorComplexRow*>(RowOf(FocusedNode()));
  if (!complex || complex->Items().Count() < 2) return false;
  const int current = ComplexRowIndex() < 0 ? 0 : ComplexRowIndex();
  SetComplexRowIndex(current + (forward ? 1 : -1));
  // No movement means the row's first or last item was passed, and MoveForward then goes to the
  // neighbouring row.
  return ComplexRowIndex() != current;
}

// The same step as TabInComplexRow, but only tried: the index is worked out on a copy, so nothing
// moves and no editor is rebuilt.
bool TCustomdxInspectorControl::CanTabInComplexRow(bool forward) {
  auto* complex = dynamic_cast<TdxInspectorComplexRow*>(RowOf(FocusedNode()));
  if (!complex || complex->Items().Count() < 2) return false;
  const int current = ComplexRowIndex() < 0 ? 0 : ComplexRowIndex();
  int next = current + (forward ? 1 : -1);
  ValidateComplexRowIndex(next);
  return next != current;
}

RECT TCustomdxInspectorControl::GetNodeEditRect(TdxInspectorNode* node) {
  RECT rect = TCustomdxInspector::GetNodeEditRect(node);
  auto* complex = dynamic_cast<TdxInspectorComplexRow*>(RowOf(node));
  if (!complex) return rect;
  TdxInspectorRow* editRow = EditRowOf(node);
  TdxInspectorComplexRowViewInfo viewInfo(complex, ComplexRowSeparatorWidth());
  // Divides the cell exactly as the painting does, so the editor covers the item's value and
  // leaves the others in sight.
  viewInfo.Calculate(rect);
  for (int i = 0; i < viewInfo.Count(); ++i)
    if (!viewInfo.Items(i).Separator() && editRow && viewInfo.Items(i).Row() == editRow) {
      // Items that run past a narrow cell are edited only where they show: one wholly past it has
      // no place for an editor.
      RECT shown{};
      IntersectRect(&shown, &viewInfo.Items(i).Bounds(), &rect);
      return shown;
    }
  return rect;
}

void TCustomdxInspectorControl::GetComplexRowHitInfo(TdxInspectorNode* node, POINT p, const RECT& cellRect,
                                                     bool isValue, int& index, RECT& itemRect) {
  TCustomdxInspector::GetComplexRowHitInfo(node, p, cellRect, isValue, index, itemRect);
  // The items split the caption cell as they split the value cell.
  (void)isValue;
  auto* complex = dynamic_cast<TdxInspectorComplexRow*>(RowOf(node));
  if (!complex || !InspPtIn(cellRect, p)) return;
  TdxInspectorComplexRowViewInfo viewInfo(complex, ComplexRowSeparatorWidth());
  viewInfo.Calculate(cellRect);
  for (int i = 0; i < viewInfo.Count(); ++i) {
    if (!InspPtIn(viewInfo.Items(i).Bounds(), p)) continue;
    if (viewInfo.Items(i).Separator()) {
      // A separator has an item before it, so i - 1 exists. The index is not set, and GetHitInfo
      // recognises the separator by the filled rectangle.
      itemRect = viewInfo.Items(i - 1).Bounds();
    } else {
      index = i / 2;
      itemRect = viewInfo.Items(i).Bounds();
    }
    return;
  }
}

// ---- node order and layout store

namespace {

// Counts the fields after the size itself, 4 bytes for the child count and 4 for the name's
// length. With the size field they make up the 12 below.
constexpr int32_t kNodeRecordSize = 8;
constexpr int64_t kMinNodeRecordBytes = 12;  // the fixed part and an empty name

void WriteInt32(TStream& stream, int32_t value) {
  // Written byte by byte, lowest first, so the stream does not depend on the machine: 258 gives 02
  // 01 00 00.
  const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(uint32_t(value) >> 24)};
  stream.WriteBuffer(bytes, 4);
}

int32_t ReadInt32(TStream& stream) {
  uint8_t bytes[4];
  stream.ReadBuffer(bytes, 4);
  return int32_t(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24);
}

[[noreturn]] void NodeStreamError() { throw EReadError(L"Stream read error"); }

int64_t NodeBytesLeft(TStream& stream) { return stream.Size() - stream.Position(); }

// A count of records that follow, each at least the fixed part long.
int32_t ReadRecordCount(TStream& stream) {
  const int32_t count = ReadInt32(stream);
  // Each record needs at least 12 bytes, so a count of 10 with fewer than 120 bytes left cannot be
  // right and is refused before the first record is read.
  if (count < 0 || int64_t(count) * kMinNodeRecordBytes > NodeBytesLeft(stream)) NodeStreamError();
  return count;
}

void WriteNodeRecord(TStream& stream, int32_t second, TdxInspectorNode* node) {
  TdxInspectorRow* row = RowOf(node);
  const WideString name = row ? row->Name() : WideString();
  WriteInt32(stream, kNodeRecordSize);
  WriteInt32(stream, second);
  // The length counts characters of two bytes each, not bytes; ReadNodeRecord doubles it for its
  // check.
  WriteInt32(stream, int32_t(name.size()));
  for (wchar_t ch : name) {
    const uint8_t bytes[2] = {uint8_t(ch), uint8_t(uint16_t(ch) >> 8)};
    stream.WriteBuffer(bytes, 2);
  }
}

struct TNodeRecord {
  int32_t ChildCount = 0;
  WideString Name;
};

// One record, every length checked against the bytes left before it is used.
TNodeRecord ReadNodeRecord(TStream& stream) {
  const int32_t recordSize = ReadInt32(stream);
  if (recordSize < kNodeRecordSize) throw EFailureLoadOrderRows();  // its fields cannot be read
  if (int64_t(recordSize) - 4 > NodeBytesLeft(stream)) NodeStreamError();
  TNodeRecord record;
  record.ChildCount = ReadInt32(stream);
  const int32_t nameLength = ReadInt32(stream);
  // A record may state a larger size than this code knows. The extra fixed fields lie before the
  // name and are skipped.
  if (recordSize > kNodeRecordSize) stream.Seek(recordSize - kNodeRecordSize, TSeekOrigin::soCurrent);
  if (nameLength < 0 || int64_t(nameLength) * 2 > NodeBytesLeft(stream)) NodeStreamError();
  record.Name.resize(std::size_t(nameLength));
  for (int32_t i = 0; i < nameLength; ++i) {
    uint8_t bytes[2];
    stream.ReadBuffer(bytes, 2);
    record.Name[std::size_t(i)] = wchar_t(uint16_t(bytes[0] | bytes[1] << 8));
  }
  return record;
}

// The bytes after TotalSize, checked against what the stream holds.
std::unique_ptr<TMemoryStream> ReadNodeBlock(TStream& stream) {
  const int32_t total = ReadInt32(stream);
  // Checked before copying, so a damaged length leads to the read error and not to an attempt at
  // copying what is not there.
  if (total < 0 || total > NodeBytesLeft(stream)) NodeStreamError();
  auto data = std::make_unique<TMemoryStream>();
  if (total > 0) data->CopyFrom(stream, total);
  return data;
}

}  // namespace

void TCustomdxInspectorControl::SaveNodesToStream(TStream& stream) {
  const int64_t start = stream.Position();
  // The block's length is not known yet; a zero holds its place and is overwritten at the end.
  // After it come the top-level count, the node records, the count of expanded nodes and their
  // records.
  WriteInt32(stream, 0);
  WriteInt32(stream, Count());
  // Depth first, parents before children, without recursion.
  std::vector<TdxInspectorNode*> stack;
  for (int i = Count() - 1; i >= 0; --i) stack.push_back(GetNode(i));
  std::vector<TdxInspectorNode*> order;
  while (!stack.empty()) {
    TdxInspectorNode* node = stack.back();
    stack.pop_back();
    order.push_back(node);
    // Pushed in reverse so that the first child comes off the stack next. The reader depends on
    // this order: a record's children follow it directly, each with its own below it.
    for (int i = node->Count() - 1; i >= 0; --i) stack.push_back(node->Items(i));
  }
  for (TdxInspectorNode* node : order) WriteNodeRecord(stream, node->Count(), node);
  const int64_t countAt = stream.Position();
  WriteInt32(stream, 0);
  int32_t expanded = 0;
  for (TdxInspectorNode* node : order)
    if (node->Expanded()) {
      WriteNodeRecord(stream, 0, node);
      ++expanded;
    }
  const int64_t end = stream.Position();
  if (expanded > 0) {
    // Goes back to fill in the count noted at countAt; with no expanded node the zero already
    // written is right.
    stream.SetPosition(countAt);
    WriteInt32(stream, expanded);
  }
  stream.SetPosition(start);
  // The length leaves out its own 4 bytes, which is how ReadNodeBlock takes it. The position is
  // then set to the end, so the caller can write on behind the block.
  WriteInt32(stream, int32_t(end - start - 4));
  stream.SetPosition(end);
}

// A node order as its stream holds it, read whole before a node moves or a row shows.
struct TInspectorNodeOrder {
  struct TPlaced {
    WideString Name;
    // An index into Order, always smaller than the record's own, so the parent is dealt with
    // before its children when the list is gone through forwards.
    int Parent;  // the record this one goes under, -1 at the top
  };
  std::vector<TPlaced> Order;
  std::vector<WideString> Expanded;
  // Tells an order saved with no expanded node, which collapses all, from one without that part,
  // which leaves the expanding as it is.
  bool HasExpanded = false;

  bool Empty() const { return Order.empty() && !HasExpanded; }

  // A damaged block raises the stream read error.
  static TInspectorNodeOrder Read(TMemoryStream& stream) {
    TInspectorNodeOrder result;
    stream.SetPosition(0);
    if (stream.Size() == 0) return result;
    try {
      // Each level: the record its records go under and the records left.
      struct TLevel {
        int Parent;
        int32_t Left;
      };
      std::vector<TLevel> levels{{-1, ReadRecordCount(stream)}};
      while (!levels.empty()) {
        TLevel& level = levels.back();
        if (level.Left == 0) {
          levels.pop_back();
          continue;
        }
        --level.Left;
        // Copied before the push further down, which can move the levels and leave the reference
        // pointing nowhere.
        const int parent = level.Parent;
        const TNodeRecord record = ReadNodeRecord(stream);
        // The child count is checked against what is left, as the top count was, so a deep or wide
        // order can be no larger than its stream.
        if (record.ChildCount < 0 || int64_t(record.ChildCount) * kMinNodeRecordBytes > NodeBytesLeft(stream))
          NodeStreamError();
        result.Order.push_back({record.Name, parent});
        // However deep the saved order, it reads back: every level is a whole record of the stream.
        if (record.ChildCount > 0) levels.push_back({int(result.Order.size()) - 1, record.ChildCount});
      }
      result.HasExpanded = NodeBytesLeft(stream) > 0;
      if (result.HasExpanded)
        for (int32_t i = ReadRecordCount(stream); i > 0; --i) result.Expanded.push_back(ReadNodeRecord(stream).Name);
    } catch (const EFailureLoadOrderRows&) {
      // A record too short to name a row ends the order there, as one naming no row does.
      result.HasExpanded = false;
    }
    return result;
  }
};

// Only kept at this point. The rows it names may not have been read yet, so Loaded applies it
// later.
void TCustomdxInspectorControl::ReadNodeData(TStream& stream) { FStreamData = ReadNodeBlock(stream); }

void TCustomdxInspectorControl::WriteNodeData(TStream& stream) { SaveNodesToStream(stream); }

void TCustomdxInspectorControl::DefineProperties(TFiler& filer) {
  TCustomdxInspector::DefineProperties(filer);
  filer.DefineBinaryProperty(
      L"Data", [this](TStream& stream) { ReadNodeData(stream); },
      [this](TStream& stream) { WriteNodeData(stream); }, Count() > 0 && IsNodeDataStored());
}

void TCustomdxInspectorControl::LoadNodesFromStream(TStream& stream) {
  // Read and checked first: a stream that fails to load leaves every row where and as it was.
  const TInspectorNodeOrder order = TInspectorNodeOrder::Read(*ReadNodeBlock(stream));
  // Rows must show before they are ordered, because a hidden row has no node that could be placed.
  ShowRowsAndRestore(order);
  FStreamData.reset();
}

void TCustomdxInspectorControl::ShowRowsAndRestore(const TInspectorNodeOrder& order) {
  {
    TInspectorUpdateGuard lock(*this);
    TellListed(FRows, TListOrder::FirstToLast, [this](TdxInspectorRow* row) {
      // A row inside a complex row stays hidden; showing it would take it out of its item.
      if (!RowInComplexRow(row)) row->SetVisible(true);
    });
  }
  RestoreNodeOrder(order);
}

void TCustomdxInspectorControl::RestoreNodeOrder() {
  if (!FStreamData || FStreamData->Size() == 0) return;
  RestoreNodeOrder(TInspectorNodeOrder::Read(*FStreamData));
}

void TCustomdxInspectorControl::RestoreNodeOrder(const TInspectorNodeOrder& order) {
  if (order.Empty()) return;
  TInspectorUpdateGuard lock(*this);
  const TRowNames names(*this);
  {
    // Each node placed takes the focus; the last one is made visible once all are.
    TdxInspectorNode* last = nullptr;
    TFinally shown([&] { MakeNodeVisible(last); }, this);
    // A record naming no row ends the restore; what was placed stays.
    std::vector<TdxInspectorNode*> placed(order.Order.size(), nullptr);
    for (std::size_t i = 0; i < order.Order.size(); ++i) {
      TdxInspectorRow* row = names.Find(order.Order[i].Name);
      // The return leaves through the scopes above, so the last node placed is still made visible
      // and the lock released. The expanded states are not restored then.
      if (!row) return;
      const int parent = order.Order[i].Parent;
      // Under a record passed over, its records are passed over too.
      TdxInspectorNode* node = parent >= 0 && !placed[std::size_t(parent)] ? nullptr : row->Node();
      if (node) {
        const bool top = parent < 0;
        if (PlaceNode(node, top ? GetNode(0) : placed[std::size_t(parent)], top ? inaAdd : inaAddChild)) last = node;
      }
      placed[i] = node;
    }
  }
  if (!order.HasExpanded) return;
  // Everything is closed first, as the list names only the open nodes.
  FullCollapse();
  for (const WideString& name : order.Expanded) {
    TdxInspectorRow* row = names.Find(name);
    if (!row) return;
    if (row->Node()) row->Node()->SetExpanded(true);
  }
}

void TCustomdxInspectorControl::ReadCategories(TdxRegIniWrapper& wrapper, const WideString& section) {
  const WideString key = section + L"\\Categories";
  TStringList names;
  wrapper.ReadSection(key, names);
  std::vector<TdxInspectorRow*> listed;
  std::vector<WideString> missing;
  for (int i = 0; i < names.Count(); ++i) {
    // The stored names are split into categories that exist and those to be made; the categories
    // neither listed nor made are freed below.
    TdxInspectorRow* row = RowByName(names.Get(i));
    if (row)
      listed.push_back(row);
    else
      missing.push_back(names.Get(i));
  }
  // The new categories are made before any is freed: a name that cannot be a
  // component's raises with the categories as they were.
  std::vector<TdxInspectorRow*> made;
  try {
    for (const WideString& name : missing) {
      TdxInspectorRow* row = CreateRow(GetDefaultRowClass());
      made.push_back(row);
      row->SetIsCategory(true);
      row->SetVisible(false);
      // Named last. A name already taken or not allowed raises here, after the row was noted in
      // made, so the cleanup catches it too.
      row->SetName(name);
    }
  } catch (...) {
    for (auto it = made.rbegin(); it != made.rend(); ++it) delete *it;
    throw;
  }
  // From the end, so that a freed row does not shift those still to be looked at.
  for (int i = TotalRowCount() - 1; i >= 0; --i) {
    TdxInspectorRow* row = FRows[std::size_t(i)];
    if (!row->IsCategory() || std::find(listed.begin(), listed.end(), row) != listed.end() ||
        std::find(made.begin(), made.end(), row) != made.end())
      continue;
    // Hidden first: this also hides the rows beneath and takes their nodes away without freeing
    // the rows. Deleting a category that still had its node would delete those rows with it.
    row->SetVisible(false);
    delete row;
  }
  // The caption falls back to the category's name when none was stored.
  for (std::size_t i = 0; i < made.size(); ++i) made[i]->SetCaption(wrapper.ReadString(key, missing[i], missing[i]));
}

void TCustomdxInspectorControl::LoadFromRegIni(TdxRegIniWrapper& wrapper, const WideString& section) {
  // The stored order is read and checked before anything changes: a damaged
  // one raises with the categories, rows and order as they were.
  TInspectorNodeOrder order;
  bool hasOrder = false;
  // With no buffer the call only tells how many bytes are stored; zero or less means there is no
  // order to restore.
  const int size = wrapper.ReadBinaryData(section, L"Nodes", nullptr, 0);
  if (size > 0) {
    std::vector<uint8_t> bytes(static_cast<std::size_t>(size));
    const int read = wrapper.ReadBinaryData(section, L"Nodes", bytes.data(), size);
    // Cut down to what was really read, so the checks in ReadNodeBlock work with the true length.
    bytes.resize(std::size_t(std::max(read, 0)));
    if (!bytes.empty()) {
      TMemoryStream stream(std::move(bytes));
      order = TInspectorNodeOrder::Read(*ReadNodeBlock(stream));
      hasOrder = true;
    }
  }
  // The categories come first, as the order names them, then the order, which shows rows, and last
  // the single rows, whose stored visibility has the final say.
  ReadCategories(wrapper, section);
  if (hasOrder) ShowRowsAndRestore(order);
  TellListed(FRows, TListOrder::FirstToLast, [&](TdxInspectorRow* row) {
    const WideString key = section + L"\\Rows\\" + row->Name();
    // -1 stands for a row without a height of its own, both when stored so and when there is no
    // entry; SetRowHeight turns it into the default.
    row->SetRowHeight(wrapper.ReadInteger(key, L"RowHeight", -1));
    // The present state is the default, so a row unknown to the store stays as it is.
    row->SetVisible(wrapper.ReadBool(key, L"Visible", row->Visible()));
  });
  TCustomdxInspector::LoadFromRegIni(wrapper, section);
}

void TCustomdxInspectorControl::SaveToRegIni(TdxRegIniWrapper& wrapper, const WideString& section) {
  TCustomdxInspector::SaveToRegIni(wrapper, section);
  const WideString categories = section + L"\\Categories";
  // Cleared before writing, because ReadCategories would create a category again from a name left
  // behind.
  wrapper.EraseSection(categories);
  for (TdxInspectorRow* row : FRows)
    if (row->IsCategory()) wrapper.WriteString(categories, row->Name(), row->Caption());
  TMemoryStream stream;
  SaveNodesToStream(stream);
  wrapper.WriteBinaryData(section, L"Nodes", stream.Memory(), int(stream.Size()));
  for (TdxInspectorRow* row : FRows) {
    const WideString key = section + L"\\Rows\\" + row->Name();
    wrapper.WriteInteger(key, L"RowHeight",
                         (row->AssignedValues() & RowValueBit(rvRowHeight)) ? row->RowHeight() : -1);
    wrapper.WriteBool(key, L"Visible", row->Visible());
  }
}

// ---- unit start-up and shut-down

bool InspectorUnitStartup() {
  // Only the first call does the work; later ones are counted and succeed at once.
  if (gInspectorStartCount++ > 0) return true;
  gInspectorDragBitmap = std::make_unique<TBitmap>();
  for (const TInspectorCursorRow& row : kInspectorCursors)
    Screen().SetCursors(row.Id, LoadCursorFromData(ClassLibraryInstance(), row.Resource, L"TREELISTCURSOR"));
  // Registered so that rows of these classes can be created by name when a form is read from its
  // stream.
  RegisterClass(&TdxInspectorTextRow::StaticClassInfo());
  RegisterClass(&TdxInspectorComplexRow::StaticClassInfo());
  return true;
}

void InspectorUnitShutdown() {
  if (gInspectorStartCount == 0) return;
  // A single shut-down undoes the work however many start-ups there were, and a following start-up
  // begins anew.
  gInspectorStartCount = 0;
  gInspectorDragBitmap.reset();
  for (const TInspectorCursorRow& row : kInspectorCursors) Screen().SetCursors(row.Id, nullptr);
  UnRegisterClass(&TdxInspectorComplexRow::StaticClassInfo());
  UnRegisterClass(&TdxInspectorTextRow::StaticClassInfo());
}

}  // namespace tvk
