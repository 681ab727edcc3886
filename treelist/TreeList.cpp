/*
 * Keeps a tree of nodes in child lists, a flat list of the rows now shown, and the measures that
 * turn nodes, bands and headers into rectangles for the painters. Changes run between BeginUpdate
 * and EndUpdate; the outermost end reaches LayoutChanged, which recomputes the metrics, rebuilds
 * the flat list and invalidates the window. A paint fills a TdxGridDrawInfo first and then draws
 * the panels and rows from it. The program's handlers may free nodes in the middle of nearly any
 * step, so code that holds a node watches it through FNodeFreeWatch or runs inside FPaintWalks.
 * Node creation and cell data come from descendants, as the versions here raise an abstract error.
 */
#include "TreeList.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Application.h"
#include "Clipbrd.h"
#include "Files.h"
#include "ResStrings.h"
#include "TreeListRoutines.h"
#include "TreeListResources.h"
#include "TreeWalks.h"
#include "XPTypes.h"
#include "dxUtils.h"

namespace tvk {

namespace {

WideString LoadTreeListText(UINT identifier) {
  TResStringRec rec(identifier);
  return LoadResString(&rec);
}

// The addresses are compared as integers because the language leaves the order of unrelated
// pointers unspecified under a plain less-than. The flat list is sorted and searched with this
// order, so both must keep using it.
int AddressOrder(const void* a, const void* b) {
  auto x = reinterpret_cast<std::uintptr_t>(a), y = reinterpret_cast<std::uintptr_t>(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

// ASCII letters folded, nothing else.
int CompareAsciiCaseless(const WideString& a, const WideString& b) {
  // Subtracting 32 takes a lower-case ASCII letter to its capital, so "ab" and "AB" tie. Accented
  // letters stay as they are and are ordered by their code unit.
  auto fold = [](wchar_t c) { return (c >= L'a' && c <= L'z') ? wchar_t(c - 32) : c; };
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    wchar_t x = fold(a[i]), y = fold(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  // With the common part equal the shorter text comes first: "ab" stands before "abc", and only
  // texts of the same length answer 0.
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// The text of a plain string variant, without a copy; false for any other kind.
bool StringView(const Variant& v, std::wstring_view& text) {
  const VARIANT* p = v.Ptr();
  // A string held by reference carries another type tag and is not matched here; it takes the
  // caller's slower conversion path.
  if (p->vt != VT_BSTR) return false;
  // A null BSTR is a valid empty string. The length comes from the BSTR itself, so a text with
  // embedded zero characters is seen whole.
  text = p->bstrVal ? std::wstring_view(p->bstrVal, SysStringLen(p->bstrVal)) : std::wstring_view();
  return true;
}

// The range runs from the space to the tilde. An empty text passes as well, so an empty and a
// non-empty printable text are told apart without the locale's comparison.
bool PrintableAscii(std::wstring_view s) {
  return std::all_of(s.begin(), s.end(), [](wchar_t c) { return c >= 0x20 && c < 0x7F; });
}

// The text of a value as the comparers read it: a view of a string, else its conversion kept in Buffer.
std::wstring_view TextOf(const Variant& v, WideString& buffer) {
  // The view points either into the variant or into Buffer, so both have to outlive it, and Buffer
  // must not be used for a second value meanwhile.
  std::wstring_view text;
  if (StringView(v, text)) return text;
  buffer = VarToStr(v);
  return buffer;
}

bool VariantsEqual(const Variant& a, const Variant& b) {
  bool na = VarIsNull(a), nb = VarIsNull(b);
  // Null equals null and nothing else. It is settled here because VarCmp answers VARCMP_NULL, not
  // equal, when a null takes part.
  if (na || nb) return na == nb;
  // Two strings: the locale's comparison, the slow step of a sort, is needed
  // only where it can differ from the code units. Identical texts are equal;
  // printable ASCII texts that differ never compare equal in it (it ignores
  // no character of that range).
  if (std::wstring_view x, y; StringView(a, x) && StringView(b, y)) {
    if (x == y) return true;
    if (PrintableAscii(x) && PrintableAscii(y)) return false;
  }
  // Any answer other than equal, a failed comparison included, counts as different. The ordering
  // code that follows then has to decide between the values.
  return VarCmp(const_cast<VARIANT*>(a.Ptr()), const_cast<VARIANT*>(b.Ptr()), LOCALE_USER_DEFAULT, 0) == VARCMP_EQ;
}

}  // namespace

void RaiseInvalidOperation(const WideString& message) { throw EInvaliddxTreeListOperation(message); }

WideString InvalidOwnerText() { return LoadTreeListText(IDS_dxTreeListInvalidOwner); }

// ---- TdxTreeListNode

TdxTreeListNode::TdxTreeListNode(TCustomdxTreeList* owner) : FOwner(owner) {
  // The owner is demanded here because the methods below reach the list through FOwner without
  // testing it.
  if (!owner) RaiseInvalidOperation(InvalidOwnerText());
}

namespace {
using TNodeRelease = TWalkRelease<TdxTreeListNode>;

// A node that is going takes no children: one made under it would be lost with it.
void CheckTakesChildren(const TdxTreeListNode& node) {
  if (node.Deleting()) RaiseInvalidOperation(L"A node being deleted takes no children");
}
}  // namespace

// One in its destructor already, or one whose freeing a walk began and frees itself.
bool TdxTreeListNode::FreeingRefused() const {
  // FDeleting is set by BeginDeletion before the walk gets to the node itself. A handler that
  // deletes the node in that window is refused, while the walk's own release passes because
  // Releasing then names this node.
  return FDestroying || (FDeleting && TNodeRelease::Releasing != this);
}

// A destroying operator delete receives the node before its destructor has run, which is what
// makes refusal possible: the destructor runs only if the called routine decides so, and a refused
// node stays whole.
void TdxTreeListNode::operator delete(TdxTreeListNode* node, std::destroying_delete_t) { DestroyUnlessRefused(node); }

// The subtree leaves the flat list, the children go, the neighbours are noted, the node leaves its
// sibling list, and the owner is told last. The neighbours have to be read before Detach, because
// they are found through the node's place in that list.
TdxTreeListNode::~TdxTreeListNode() {
  FDestroying = true;
  if (!FOwner) return;
  TCustomdxTreeList& owner = *FOwner;
  // Counted before any handler of this destruction runs. A paint or measure whose event handler
  // deleted the node sees the changed count when the handler returns and ends instead of using its
  // pointer.
  owner.FPaintWalks.Freed();
  const TdxPaintWalks::TFreeing freeing(owner.FPaintWalks);
  // A node whose freeing a subtree walk began goes with its parent; one freed directly starts a walk.
  const bool walkStart = !FDeleting;
  // This sets FDeleting, which is why walkStart is read just before it.
  BeginDeletion();
  // The shown descendants leave the flat list in one pass here rather than one lookup and erase
  // per node. It must come before DeleteChildren, since it needs the expanded state and the
  // children to find where the subtree's rows end.
  if (walkStart && FList && !owner.FClearNodes) owner.RemoveListSubtree(this);
  DeleteChildren();
  TdxTreeListNode* priorParent = nullptr;
  TdxTreeListNode* nextVisible = nullptr;
  bool wasLast = false, wasVisible = false;
  if (owner.FClearNodes) {
    // While everything is being cleared the flat list is already empty, so there is no row to take
    // out for this node.
    owner.FMakeListNodeVisible = false;
  } else if (FParent && FParent->FDeleting) {
    // Going with its parent, it is shown no more: the flat list is looked up, the tree not climbed.
    priorParent = GetPriorParentNode();
    wasLast = IsLast();
    owner.FMakeListNodeVisible = true;
  } else {
    priorParent = GetPriorParentNode();
    // Only a first top-level node has no prior parent; the next visible node stands in for it then,
    // past those a handler's freeing has begun (they stay listed until their own notice ends).
    if (!priorParent)
      for (nextVisible = owner.GetNextVisible(this); nextVisible && nextVisible->FDeleting;)
        nextVisible = owner.GetNextVisible(nextVisible);
    wasLast = IsLast();
    wasVisible = IsVisible();
    owner.FMakeListNodeVisible = wasVisible;
  }
  if (FParent) {
    Detach();
  } else if (!owner.FClearNodes) {
    // A top-level node leaves FNodeList, except in a full clearing, where ClearNodes has already
    // moved that list away and there is nothing to be erased from.
    Detach();
  }
  FList.reset();
  // The notice's handlers may free the neighbours it is handed, or the parent left: its
  // repairs look (WatchedFreed) before they use them.
  TCustomdxTreeList::TNodeFreeWatch priorWatch(owner.FNodeFreeWatch, priorParent),
      nextWatch(owner.FNodeFreeWatch, nextVisible), parentWatch(owner.FNodeFreeWatch, FParent);
  // Detach leaves FParent set, so the owner can still climb from the node to its parent while it
  // repairs the flat list and the parent's last child.
  owner.NodeDeleted(this, priorParent, wasVisible, wasLast, nextVisible);
}

// Marks the node as going, once. From here it takes no children, is skipped by repaints and cannot
// join the data map again, since MoveNodeData turns away a node that is being deleted.
void TdxTreeListNode::BeginDeletion() {
  if (FDeleting) return;
  FDeleting = true;
  if (FData) FOwner->MoveNodeData(this, nullptr);  // leaves the owner's node-by-data map
}

TdxTreeListNodeList& TdxTreeListNode::SiblingList() const {
  if (!FParent) return FOwner->FNodeList;
  // A going node that was its parent's last child keeps the parent but not a list to be in:
  // it has no siblings (nothing is ever added to this one).
  static TdxTreeListNodeList none;
  return FParent->FList ? *FParent->FList : none;
}

// What the owner answers decides whether the node still counts as having children, so it may keep
// its button with an empty list. It is collapsed in either case, as nothing under it is left to
// show.
void TdxTreeListNode::ChildListEmptied() {
  FList.reset();
  FHasChildren = FOwner->GetNodeHasChildren(this);
  FExpanded = false;
}

// The hint is the index stored at insertion, and inserts or erasures among the siblings since then
// may have shifted the node. Callers take a negative answer as "not in its list", as happens for a
// node that is already detached.
int TdxTreeListNode::Position() const {
  return HintedIndexOf(SiblingList(), this, [](const TdxTreeListNode* node) -> int& { return node->FIndexHint; });
}

void TdxTreeListNode::Detach() {
  // A node that is no longer in its list is passed over, so detaching twice does no harm to the
  // siblings.
  if (int at = Position(); at >= 0) FOwner->NodeListErase(SiblingList(), at);
  // A child list is dropped with its last child: code elsewhere takes a present list to mean that
  // there may be children to walk.
  if (FParent && FParent->FList && FParent->FList->empty()) FParent->ChildListEmptied();
}

// The node is linked to its parent and list before NodeInserted runs, because that notice asks for
// the prior sibling, the parent and whether the node shows.
TdxTreeListNode* TdxTreeListNode::AddChildFirst() {
  CheckTakesChildren(*this);
  TdxTreeListNode* node = FOwner->CreateNode();
  node->FParent = this;
  if (!FList) FList = std::make_unique<TdxTreeListNodeList>();
  FOwner->NodeListInsert(*FList, 0, node);
  SetHasChildren(true);
  FOwner->NodeInserted(node);
  return node;
}

TdxTreeListNode* TdxTreeListNode::InsertChild(TdxTreeListNode* beforeNode) {
  CheckTakesChildren(*this);
  TdxTreeListNode* node = FOwner->CreateNode();
  node->FParent = this;
  if (!FList) FList = std::make_unique<TdxTreeListNodeList>();
  // A node that is not a direct child of this one gives -1, as does null, and the new node is then
  // appended instead of being refused.
  const int index = beforeNode ? IndexOf(beforeNode) : -1;
  FOwner->NodeListInsert(*FList, index < 0 ? int(FList->size()) : index, node);
  SetHasChildren(true);
  FOwner->NodeInserted(node);
  return node;
}

// Leaves first, the nodes whose freeing has begun kept on a list: a node freed by
// the walk has no children left, so freeing a tree never recurses once per level.
// A node already going is left to the freeing that began it.
void TdxTreeListNode::DeleteChildren() {
  if (!FList) return;
  // In a full clearing no neighbour, flat list or focus needs repair, so lists are walked by index
  // with an explicit stack. A deep tree then costs memory in the frames vector instead of call
  // stack.
  if (FOwner->FClearNodes) {
    // Clearing everything: each child list is taken whole and its nodes go without repair.
    struct TFrame {
      TdxTreeListNode* Node;
      std::unique_ptr<TdxTreeListNodeList> Children;
      std::size_t Next;
    };
    std::vector<TFrame> frames;
    // Moving FList into the frame leaves this node childless at once, so a handler that looks at
    // it during the walk finds no children that are half gone.
    frames.push_back({this, std::move(FList), 0});
    while (!frames.empty()) {
      TFrame& frame = frames.back();
      if (frame.Next == frame.Children->size()) {
        TdxTreeListNode* done = frame.Node;
        frames.pop_back();
        // The bottom frame belongs to the node DeleteChildren was called on. It is popped but not
        // released here, as its freeing belongs to the caller.
        if (!frames.empty()) TNodeRelease::Release(done);
        continue;
      }
      // Next moves on while the frame reference is still good; the push_back further down may
      // reallocate the vector, and the reference is not used after it.
      TdxTreeListNode* child = (*frame.Children)[frame.Next++];
      child->FParent = nullptr;  // nothing left to leave
      // Its parent pointer is already cleared, so the destruction that is under way will not look
      // for a list that went with this walk.
      if (child->FDeleting) continue;
      if (child->FList) {
        // The child is marked before its own children go, so that a handler deleting it meanwhile
        // is refused and it is released once, when its frame runs out.
        child->BeginDeletion();
        frames.push_back({child, std::move(child->FList), 0});
      } else {
        TNodeRelease::Release(child);
      }
    }
    return;
  }
  // Each node goes with the full removal logic, the first child each time.
  FreeSubtreeLeavesFirst(
      this, [](TdxTreeListNode* node) { return node->GetFirstChild(); },
      [](const TdxTreeListNode* node) { return node->FDeleting; },
      [](TdxTreeListNode* node) { node->BeginDeletion(); },
      [](TdxTreeListNode* node) {
        node->Detach();
        node->FParent = nullptr;
      },
      TNodeRelease::Release);
}

// Appends the direct children only; deeper levels are left to the caller.
void TdxTreeListNode::AddNodesToList(TdxTreeListNodeList& list) const {
  if (FList) list.insert(list.end(), FList->begin(), FList->end());
}

bool TdxTreeListNode::CanMove(TdxTreeListNode* destination, TdxTreeListNodeAttachMode mode) const {
  // A node stays in its own tree list.
  if (!destination || destination->FOwner != FOwner) return false;
  if (destination == this && (mode == natlAddChild || mode == natlAddChildFirst || mode == natlInsert)) return false;
  // A node that is going takes no children: they would go with it, or (once its own child
  // list went) be lost.
  if (destination->FDeleting && (mode == natlAddChild || mode == natlAddChildFirst)) return false;
  // A destination below this node is refused, as hanging a node under its own descendant would cut
  // both off from the tree and close a loop of parents.
  return !destination->HasAsParent(this);
}

// The move runs inside an update, so the flat list and the layout are rebuilt once at its end. An
// unsuitable destination is ignored silently, both before the update starts and again once it has
// begun.
void TdxTreeListNode::MoveTo(TdxTreeListNode* destination, TdxTreeListNodeAttachMode mode) {
  if (!CanMove(destination, mode)) return;
  TCustomdxTreeList& owner = *FOwner;
  // The editor's store may free either node, or move them so that the move would loop.
  const bool kept = owner.BeginUpdateKeeping(this, destination);
  TryFinally(
      [&] {
        if (!kept || !CanMove(destination, mode)) return;
        Detach();
        FParent = nullptr;
        switch (mode) {
          // In these modes the destination is a sibling: its parent's list is used, or the
          // top-level list when it has no parent.
          case natlAdd:
          case natlAddFirst:
          case natlInsert: {
            TdxTreeListNode* parent = destination->FParent;
            if (parent && !parent->FList) parent->FList = std::make_unique<TdxTreeListNodeList>();
            TdxTreeListNodeList& list = parent ? *parent->FList : owner.FNodeList;
            // The index is read after Detach, so it already allows for the gap this node left.
            // With siblings A, B, C and A moved before C, C stands at 1 once A is out, and the
            // result is B, A, C.
            int index = mode == natlAdd ? int(list.size()) : mode == natlAddFirst ? 0 : destination->Index();
            owner.NodeListInsert(list, index, this);
            FParent = parent;
            break;
          }
          case natlAddChild:
          case natlAddChildFirst:
            if (!destination->FList) destination->FList = std::make_unique<TdxTreeListNodeList>();
            owner.NodeListInsert(*destination->FList, mode == natlAddChild ? int(destination->FList->size()) : 0,
                                 this);
            FParent = destination;
            // Written directly, since SetHasChildren would add only a repaint notice, which
            // NodeChanged ignores while the update lock is held.
            destination->FHasChildren = true;
            break;
        }
        // The moved node takes the focus without the focus events, as the field is written past
        // ChangeFocus.
        owner.FFocused = this;
        // The start of the update emptied the flat list. It is built again here so that
        // MakeVisible can look indexes up instead of walking the tree.
        owner.MakeListNodes();
        MakeVisible();
      },
      [&] { owner.EndUpdate(); });
}

// The program is asked first, then the top row, the focus and the selection anchor are brought out
// of a subtree about to be hidden, and only then does the state change. The flat list is rebuilt
// before the repaint, and the "done" event comes last.
void TdxTreeListNode::SetExpanded(bool value) {
  // A node without children, or one already in the wanted state, raises no event at all.
  if (!FHasChildren || value == FExpanded) return;
  TCustomdxTreeList& owner = *FOwner;
  bool allow = true;
  // A handler (of the expanding, of the top row or of the focus moving here) may delete the
  // node, or empty the list: then nothing more happens to it.
  // Expanding or collapsing it again inside its own question runs once: the inner call is refused.
  if (TCustomdxTreeList::TAsking::Under(owner.FAskingExpand, this)) return;
  TCustomdxTreeList::TNodeFreeWatch watch(owner.FNodeFreeWatch, this);
  {
    TCustomdxTreeList::TAsking asking(owner.FAskingExpand, this);
    if (value)
      owner.DoExpanding(this, allow);
    else
      owner.DoCollapsing(this, allow);
  }
  // Freed is tested first: once it is set, the node's members may no longer be read.
  if (watch.Freed || !allow) return;
  if (!value) {
    // A top row inside the subtree would stop being a shown row, and row positions are measured
    // from the top row downwards, so the collapsing node takes its place.
    if (owner.FTopVisibleNode && owner.FTopVisibleNode->HasAsParent(this)) {
      owner.SetTopVisibleNode(this);
      if (watch.Freed) return;
    }
    // The focus may not stay on a hidden row. An answer of false leaves the node expanded, with
    // the events after the question not raised.
    if (owner.FFocused && owner.FFocused->HasAsParent(this) && !owner.FocusCollapsingNode(this)) return;
    if (watch.Freed) return;
    // A range selected later starts where the user sees the anchor: at the node that hides it.
    if (owner.FSelectionAnchor && owner.FSelectionAnchor->HasAsParent(this)) owner.FSelectionAnchor = this;
  }
  FExpanded = value;
  // Inside an update the rebuild is left to its end, where one layout serves however many nodes
  // were expanded.
  if (owner.FLockUpdate == 0 && !owner.IsDestroying()) owner.MakeListNodes();
  owner.NodeChanged(this, true);
  // The repaint moves the top row up when the rows left no longer fill the window; its
  // handler may free the node: then nobody is told of it.
  if (watch.Freed) return;
  if (value)
    owner.DoExpanded(this);
  else
    owner.DoCollapsed(this);
}

// Parents before their children, each child list walked by index up to the count
// taken as the walk reached it, as Expand(Recurse) on every child would, but without
// recursion: a frame per level is kept here. Handlers may free nodes: after any
// freeing the frames are checked again from the first, by address only, and those
// no longer under their parent go with everything below them.
void TdxTreeListNode::ExpandTree(bool expand, bool recurse) {
  // SetExpanded on this node comes first, as its handler may add the children that the walk is
  // about to visit.
  TCustomdxTreeList& owner = *FOwner;
  TCustomdxTreeList::TNodeFreeWatch watch(owner.FNodeFreeWatch, this);
  SetExpanded(expand);
  if (!recurse || watch.Freed) return;
  struct TFrame {
    TdxTreeListNode* Node;
    int Next, Count;
  };
  // Searches the parent's list for the address alone, so the child may already be freed memory.
  // The parent is read, so it must be known to live.
  const auto holds = [](const TdxTreeListNode* parent, const TdxTreeListNode* child) {
    return parent->FList && std::find(parent->FList->begin(), parent->FList->end(), child) != parent->FList->end();
  };
  // The first frame is this node. The watch on it answers for its life, which gives the check of
  // the other frames a firm starting point.
  std::vector<TFrame> frames{{this, 0, Count()}};
  while (!frames.empty()) {
    TFrame& frame = frames.back();
    if (frame.Next >= frame.Count) {
      frames.pop_back();
      continue;
    }
    // Handlers may have removed children since the count was taken; an index past the end then
    // yields null and is passed over.
    TdxTreeListNode* child = frame.Node->GetItem(frame.Next++);
    if (!child || !child->FHasChildren) continue;
    // Cleared before each step, so that the costly check of the frames is made only after a step
    // in which something was really freed.
    watch.AnyFreed = false;
    child->SetExpanded(expand);
    if (watch.AnyFreed) {
      if (watch.Freed) return;
      // With frames A, B, C and B freed, A no longer holds B, so one frame is kept and C goes too,
      // although C itself was not looked at. Each parent is proved alive before its list is
      // searched.
      std::size_t kept = 1;
      while (kept < frames.size() && holds(frames[kept - 1].Node, frames[kept].Node)) ++kept;
      frames.resize(kept);
      // The frames may all have survived while the child just expanded did not; it is looked up
      // before it gets a frame of its own.
      if (!holds(frames.back().Node, child)) continue;
    }
    frames.push_back({child, 0, child->Count()});
  }
}

// Outside an update one is opened around the whole walk, so expanding many nodes costs one layout.
// Inside one, the walk runs directly and the outer end does that work.
void TdxTreeListNode::Expand(bool recurse) {
  if (!FHasChildren) return;
  TCustomdxTreeList& owner = *FOwner;
  if (owner.FLockUpdate != 0) return ExpandTree(true, recurse);
  const bool kept = owner.BeginUpdateKeeping(this);  // the editor's store may free it
  TryFinally(
      [&] {
        if (kept) ExpandTree(true, recurse);
      },
      [&] { owner.EndUpdate(); });
}

void TdxTreeListNode::Collapse(bool recurse) {
  if (!FHasChildren) return;
  TCustomdxTreeList& owner = *FOwner;
  if (owner.FLockUpdate != 0) return ExpandTree(false, recurse);
  const bool kept = owner.BeginUpdateKeeping(this);  // the editor's store may free it
  TryFinally(
      [&] {
        if (kept) ExpandTree(false, recurse);
      },
      [&] { owner.EndUpdate(); });
}

void TdxTreeListNode::MakeVisible() { FOwner->MakeNodeVisible(this); }

TdxTreeListNode* TdxTreeListNode::GetItem(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  // The range check above also covers a node without a child list, whose count is 0.
  return (*FList)[std::size_t(index)];
}

TdxTreeListNode* TdxTreeListNode::GetNextSibling() const {
  const TdxTreeListNodeList& list = SiblingList();
  int at = Position();
  // A node that is not in its list has no next sibling. That test comes first because the index is
  // converted to an unsigned type in the one after it.
  return at < 0 || std::size_t(at) + 1 == list.size() ? nullptr : list[std::size_t(at) + 1];
}

TdxTreeListNode* TdxTreeListNode::GetPrevSibling() const {
  const TdxTreeListNodeList& list = SiblingList();
  int at = Position();
  return at <= 0 ? nullptr : list[std::size_t(at) - 1];
}

// The next node in tree order whether shown or not: the first child, else the next sibling of the
// node or of its nearest ancestor that has one. GetNextNode is the variant that stays with
// expanded branches.
TdxTreeListNode* TdxTreeListNode::GetNext() const {
  if (Count() > 0) return GetItem(0);
  for (const TdxTreeListNode* node = this; node; node = node->FParent)
    if (TdxTreeListNode* next = node->GetNextSibling()) return next;
  return nullptr;
}

// The reverse of GetNext: the deepest last descendant of the previous sibling, or the parent when
// the node is the first child.
TdxTreeListNode* TdxTreeListNode::GetPrev() const {
  TdxTreeListNode* node = GetPrevSibling();
  if (!node) return FParent;
  while (node->Count() > 0) node = node->GetLastChild();
  return node;
}

TdxTreeListNode* TdxTreeListNode::GetNextNode() const { return FOwner->GetNextVisible(this); }

TdxTreeListNode* TdxTreeListNode::GetPriorNode() const {
  TCustomdxTreeList& owner = *FOwner;
  if (owner.IsFlatListValid()) {
    int index = owner.GetAbsoluteIndex(this);
    // Index 0 and the -1 of a node that is not shown both give null. With the flat list in place a
    // hidden node therefore has no prior row, whereas the tree walk below would find one.
    return index > 0 ? owner.FListRealNodes[std::size_t(index - 1)] : nullptr;
  }
  TdxTreeListNode* node = GetPrevSibling();
  if (!node) return FParent;
  while (node->FExpanded && node->Count() > 0) node = node->GetLastChild();
  return node;
}

TdxTreeListNode* TdxTreeListNode::GetPriorParentNode() const {
  TdxTreeListNode* prev = GetPrevSibling();
  return prev ? prev : FParent;
}

bool TdxTreeListNode::HasAsParent(const TdxTreeListNode* value) const {
  if (!value) return false;
  for (const TdxTreeListNode* node = FParent; node; node = node->FParent)
    if (node == value) return true;
  return false;
}

// The parent is compared first, so a node of another branch answers -1 without a search.
int TdxTreeListNode::IndexOf(const TdxTreeListNode* value) const {
  return FList && value && value->FParent == this ? value->Position() : -1;
}

int TdxTreeListNode::AbsoluteIndex() const { return FOwner->GetAbsoluteIndex(this); }
int TdxTreeListNode::CountValues() const { return FOwner->GetValueCount(); }

void TdxTreeListNode::SetData(void* value) {
  if (!FOwner->CanSetNodeData()) return;
  // The map must be told before FData changes, because MoveNodeData finds the node's present entry
  // through its old data.
  if (value != FData) FOwner->MoveNodeData(this, value);
  FData = value;
}

bool TdxTreeListNode::Focused() const { return FOwner->FFocused == this; }

void TdxTreeListNode::SetFocused(bool value) {
  if (value == Focused()) return;
  FOwner->ChangeFocus(value ? this : nullptr, FOwner->FFocusedColumn, true);
}

void TdxTreeListNode::SetHasChildren(bool value) {
  if (value == FHasChildren) return;
  // Children that exist cannot be denied: with two of them, setting false leaves the flag true.
  // Setting true on an empty node is accepted and gives it a button.
  FHasChildren = value || Count() > 0;
  FOwner->NodeChanged(this, false);
}

int TdxTreeListNode::ImageIndex() const { return FOwner->GetNodeImageIndex(this); }
void TdxTreeListNode::SetImageIndex(int value) { FOwner->SetNodeImageIndex(this, value); }
int TdxTreeListNode::SelectedIndex() const { return FOwner->GetNodeSelectedIndex(this); }
void TdxTreeListNode::SetSelectedIndex(int value) { FOwner->SetNodeSelectedIndex(this, value); }
int TdxTreeListNode::StateIndex() const { return FOwner->GetNodeStateIndex(this); }
void TdxTreeListNode::SetStateIndex(int value) { FOwner->SetNodeStateIndex(this, value); }

int TdxTreeListNode::Index() const { return Position(); }

// A node that is going may have no sibling list to stand in, hence the test for an empty list
// before its last entry is read.
bool TdxTreeListNode::IsLast() const {
  const TdxTreeListNodeList& list = SiblingList();
  return !list.empty() && list.back() == this;
}

bool TdxTreeListNode::IsVisible() const { return FOwner->IsNodeVisible(this); }

// A top-level node has level 0. The parents are climbed on each call, so loops over levels take
// the value once and count it down rather than asking again at each step.
int TdxTreeListNode::Level() const {
  int level = 0;
  for (const TdxTreeListNode* node = FParent; node; node = node->FParent) ++level;
  FOwner->FListStats.LevelSteps += level;
  return level;
}

// Without multiple selection there is no separate selection to consult: the focused node is the
// selected one.
bool TdxTreeListNode::Selected() const {
  return FOwner->IsMultiSelect() ? FOwner->IsNodeSelected(this) : Focused();
}
void TdxTreeListNode::SetSelected(bool value) { FOwner->SelectNode(this, value); }
WideString TdxTreeListNode::GetString(int column) const { return FOwner->GetNodeString(this, column); }
void TdxTreeListNode::SetString(int column, const WideString& text) { FOwner->SetNodeString(this, column, text); }
Variant TdxTreeListNode::GetValue(int column) const { return FOwner->GetNodeVariant(this, column); }
void TdxTreeListNode::SetValue(int column, const Variant& value) { FOwner->SetNodeVariant(this, column, value); }

// ---- comparisons

int ComparePointers(const void* p1, const void* p2) { return AddressOrder(p1, p2); }

// Takes records that begin with a pointer, such as the pairs sorted in MakeListNodes. Copying the
// bytes reads that pointer without knowing the record's type.
int CompareFirstPointers(const void* r1, const void* r2) {
  const void* a = nullptr;
  const void* b = nullptr;
  std::memcpy(&a, r1, sizeof a);
  std::memcpy(&b, r2, sizeof b);
  return AddressOrder(a, b);
}

// Orders nodes as they stand in the tree, shown or not. Nulls go last, an ancestor comes before
// its descendants, and other pairs are settled by the index of the two ancestors that share a
// parent.
int CompareNodePositions(const TdxTreeListNode* a, const TdxTreeListNode* b) {
  if (!a && !b) return 0;
  if (!a) return 1;
  if (!b) return -1;
  if (a == b) return 0;
  if (a->HasAsParent(b)) return 1;
  if (b->HasAsParent(a)) return -1;
  int la = a->Level(), lb = b->Level();
  // The deeper node is lifted until both stand on one level. For the child of top-level node 0
  // against top-level node 1, the child is lifted to node 0 and the answer is 0 - 1, so it comes
  // first.
  for (; la > lb; --la) a = a->Parent();
  for (; lb > la; --lb) b = b->Parent();
  // Both then climb together. Two top-level nodes share the null parent, so the loop ends at the
  // latest there.
  while (a->Parent() != b->Parent()) {
    a = a->Parent();
    b = b->Parent();
  }
  return a->Index() - b->Index();
}

namespace {
// Count texts of two nodes (Text1(i), Text2(i)) compared in turn, caselessly; the nodes' addresses on a tie.
template <class Text1, class Text2>
int CompareTextsInTurn(const TdxTreeListNode* node1, const TdxTreeListNode* node2, std::size_t count, Text1&& text1,
                       Text2&& text2) {
  for (std::size_t i = 0; i < count; ++i)
    if (int r = CompareAsciiCaseless(text1(i), text2(i))) return r;
  // Falling back on the addresses keeps two different nodes from ever comparing equal, which gives
  // a sort one fixed order as long as the nodes live.
  return AddressOrder(node1, node2);
}
}  // namespace

int CompareNodeTexts(const TdxTreeListNode* node1, const TdxTreeListNode* node2) {
  const auto text = [](const TdxTreeListNode* node) { return [node](std::size_t i) { return node->GetString(int(i)); }; };
  // The first node's column count serves for both, and a negative one is taken as no columns at
  // all.
  return CompareTextsInTurn(node1, node2, std::size_t(std::max(node1->CountValues(), 0)), text(node1), text(node2));
}

// Keys form a chain through PNext, the first that differs deciding. A chain that ends answers 0,
// and the caller has to break the tie.
int CompareSortKeys(const TNodeVariant* k1, const TNodeVariant* k2) {
  if (!k1 || !k2) return 0;
  if (VariantsEqual(k1->Value, k2->Value)) return CompareSortKeys(k1->PNext, k2->PNext);
  int result;
  bool n1 = VarIsNull(k1->Value), n2 = VarIsNull(k2->Value);
  // Null stands before any value in ascending order. The Desc flag turns the result round at the
  // end, so nulls come last in a descending key.
  if (n1 && !n2)
    result = -1;
  else if (!n1 && n2)
    result = 1;
  else {
    WideString buffer1, buffer2;
    result = AlphaNumericCompareText(TextOf(k1->Value, buffer1), TextOf(k2->Value, buffer2));
  }
  // Values that are not equal as variants may still tie as texts; the next key is asked then, just
  // as for equal values.
  if (result == 0) return CompareSortKeys(k1->PNext, k2->PNext);
  return k1->Desc ? -result : result;
}

namespace {
// The node's cell texts in the record's store, read on first use.
const std::vector<WideString>& StoredTexts(const TNodeVariant* item) {
  std::vector<WideString>& texts = *item->Texts;
  // An empty store means "not read yet", so a node's texts are fetched once, at the first tie that
  // needs them, and not for rows the keys already set apart.
  if (texts.empty())
    for (int i = 0, count = item->Node->CountValues(); i < count; ++i) texts.push_back(item->Node->GetString(i));
  return texts;
}

// CompareNodeTexts of the two records' nodes, from their stored texts where the sort engine keeps them.
int CompareItemTexts(const TNodeVariant* i1, const TNodeVariant* i2) {
  // Both records need a store; with one missing, the nodes are asked for their texts directly.
  if (!i1->Texts || !i2->Texts) return CompareNodeTexts(i1->Node, i2->Node);
  const std::vector<WideString>& a = StoredTexts(i1);
  const std::vector<WideString>& b = StoredTexts(i2);
  return CompareTextsInTurn(i1->Node, i2->Node, std::min(a.size(), b.size()),
                            [&](std::size_t i) -> const WideString& { return a[i]; },
                            [&](std::size_t i) -> const WideString& { return b[i]; });
}
}  // namespace

// Gives 0 for one record against itself and an order for records of two different nodes, since the
// text comparison ends with the addresses.
int CompareSortItems(const TNodeVariant* i1, const TNodeVariant* i2) {
  if (i1 == i2) return 0;
  int result = CompareSortKeys(i1, i2);
  return result != 0 ? result : CompareItemTexts(i1, i2);
}

namespace {
// The first key's order under the ANSI rule (values known to differ).
int AnsiKeyOrder(const TNodeVariant* k1, const TNodeVariant* k2) {
  int result;
  // The first value picks the rule for the pair: a string is compared as text, the second value
  // being converted to match it.
  if (k1->Node->Owner()->IsAnsiSort() && VarIsStr(k1->Value)) {
    WideString a = VarToStr(k1->Value), b = VarToStr(k2->Value);
    // CompareStringW answers 1, 2 or 3 for less, equal and greater, and CSTR_EQUAL is 2, so the
    // subtraction gives the usual -1, 0 or 1.
    result = CompareStringW(LOCALE_USER_DEFAULT, 0, a.c_str(), int(a.size()), b.c_str(), int(b.size())) - CSTR_EQUAL;
  } else {
    HRESULT order = VarCmp(const_cast<VARIANT*>(k1->Value.Ptr()), const_cast<VARIANT*>(k2->Value.Ptr()),
                           LOCALE_USER_DEFAULT, 0);
    result = order == VARCMP_LT ? -1 : 1;
  }
  return k1->Desc ? -result : result;
}
}  // namespace

int CompareAnsiSortKeys(const TNodeVariant* k1, const TNodeVariant* k2) {
  if (!k1 || !k2) return 0;
  // Equal values hand over to the next key, the caller's AnsiKeyOrder being meant for values known
  // to differ.
  if (VariantsEqual(k1->Value, k2->Value)) return CompareAnsiSortKeys(k1->PNext, k2->PNext);
  return AnsiKeyOrder(k1, k2);
}

int CompareAnsiSortItems(const TNodeVariant* i1, const TNodeVariant* i2) {
  if (!VariantsEqual(i1->Value, i2->Value)) return AnsiKeyOrder(i1, i2);
  int result = CompareAnsiSortKeys(i1->PNext, i2->PNext);
  // Unlike CompareSortItems, a tie over the keys goes straight to the node addresses, without
  // reading cell texts.
  return result != 0 ? result : AddressOrder(i1->Node, i2->Node);
}

int CompareByOnCompare(const TNodeVariant* i1, const TNodeVariant* i2) {
  int compare = 0;
  TCustomdxTreeList* owner = i1->Node->Owner();
  // Without a handler the answer stays 0, so all pairs tie and their order is whatever the sort
  // makes of equal items.
  if (owner->OnCompare) CallHandler(owner->OnCompare, owner, i1->Node, i2->Node, compare);
  return compare;
}

// ---- TCustomdxTreeList

TCustomdxTreeList::TCustomdxTreeList(TComponent* owner) : TCustomdxContainer(owner) {
  SetBounds(Left(), Top(), 250, 150);
  SetColor(clWindow);
  SetParentColor(false);
  SetTabStop(true);
  // Clicks and double clicks are the mouse handlers' to decide.
  SetControlStyle(ControlStyle() & ~csClickEvents);
  FPreviewFont.SetColor(clBlue);
  // Both image lists report through one handler, which tells them apart by the sender and lays out
  // again only if the sender is still in use.
  FImageChangeLink->OnChange = [this](TObject* sender) { ImageListChange(sender); };
  FStateChangeLink->OnChange = [this](TObject* sender) { ImageListChange(sender); };
  // The title fonts follow the control's font until one is set on its own.
  FBandFont.Assign(Font());
  FHeaderFont.Assign(Font());
  // The hooks are set after the fonts got their first values, so these assignments do not pass
  // through TitleFontChanged, which would switch ParentFont off.
  for (TFont* font : {&FBandFont, &FHeaderFont, &FPreviewFont})
    font->OnChange = [this](TObject*) { TitleFontChanged(); };
}

TCustomdxTreeList::~TCustomdxTreeList() { PrepareDestroy(); }

void TCustomdxTreeList::PrepareDestroy() {
  // A mouse-scroll mode running under the list ends without touching it again.
  if (FMouseScrollAlive) *std::exchange(FMouseScrollAlive, nullptr) = false;
  // The steps below run once however often this is called, the destructor calling it as well.
  if (FDestroyPrepared) return;
  FDestroyPrepared = true;
  Destroying();
  DestroyCustomizingForm();
  // The window goes before the nodes, so no message can ask for rows while the tree is being taken
  // apart.
  if (HandleAllocated()) DestroyHandle();
  SetParent(nullptr);
  CancelEditor();
  // With tracking off and the map gone, each node's BeginDeletion returns from MoveNodeData at
  // once instead of searching the map for its entry.
  FTrackNodeData = false;
  FNodesByData.reset();
  ClearListNodesNow();
  // Set for good: ClearNodes puts back the value it found, which is true here, so no later freeing
  // tries to repair neighbours, focus or flat list.
  FClearNodes = true;
  ClearNodes();
}

void TCustomdxTreeList::Loaded() {
  TCustomdxContainer::Loaded();
  LayoutChanged();
}

// --- locks

void TCustomdxTreeList::BeginUpdate() {
  // Opens an update, which may nest. Each start ends an edit in progress, empties the flat list
  // and opens a selection bracket, so each must be matched by one EndUpdate or CancelUpdate.
  ++FLockUpdate;
  if (FState == tsNodeDown) FlagEditor = true;
  // An open editor posts its value and leaves without taking the focus back.
  bool editing = FState == tsEditing;
  SetState(tsNormal);
  if (editing) {
    try {
      HideInplaceEditor(false);
    } catch (...) {
      // A refused value raises here. The lock is given back, and the selection bracket has not
      // been opened yet, so a caller whose BeginUpdate raised must not call EndUpdate.
      --FLockUpdate;
      throw;
    }
  }
  FInplaceColumn = -1;
  FInplaceNode = nullptr;
  // From here until a rebuild the flat list is empty, and index lookups fall back on walking the
  // tree.
  ClearListNodes();
  BeginSelection();
}

bool TCustomdxTreeList::BeginUpdateKeeping(const TdxTreeListNode* a, const TdxTreeListNode* b) {
  // Begins an update and answers whether both nodes outlived it. Null may be passed for either: it
  // matches no node being freed and so counts as kept. The watches end on return, so frees after
  // this call are the caller's to notice.
  TNodeFreeWatch watchA(FNodeFreeWatch, a), watchB(FNodeFreeWatch, b);
  BeginUpdate();
  return !watchA.Freed && !watchB.Freed;
}

void TCustomdxTreeList::EndUpdate() {
  // An end without its beginning lays out and leaves both locks whole.
  if (FLockUpdate == 0) return LayoutChanged();
  // Lowered before LayoutChanged, which returns at once while the lock is held. In nested updates
  // only the outermost end therefore lays out.
  --FLockUpdate;
  // The selection bracket closes whatever the layout (a program's re-sort) raises.
  TryFinally([&] { LayoutChanged(); }, [&] { EndSelection(); });
}

void TCustomdxTreeList::CancelUpdate() {
  // An end without its beginning leaves both locks whole.
  if (FLockUpdate == 0) return;
  // Ends the update without a layout. The flat list stays as the update left it and nothing is
  // invalidated, so this suits callers that lay out by other means.
  --FLockUpdate;
  EndSelection();
}

void TCustomdxTreeList::EndPaintUpdate() {
  // PaintAreaWalk draws nothing while this lock is held, so whatever was asked of the window
  // meanwhile has to be painted once the lock goes.
  if (LowerLock(FLockPaintUpdate)) Invalidate();
}

void TCustomdxTreeList::BeginSelection() {
  // Only the outermost bracket notes the count, so a series of selection changes inside it is
  // judged as one.
  if (FLockSelection++ == 0) FPrevSelectedCount = SelectedCount();
}

void TCustomdxTreeList::EndSelection() {
  // The counts are compared, not the nodes: replacing one selected node by another inside a
  // bracket raises no event.
  if (LowerLock(FLockSelection) && !IsDestroying() && SelectedCount() != FPrevSelectedCount) SelectedCountChanged();
}

void TCustomdxTreeList::SelectedCountChanged() {
  if (FLockSelection == 0 && !IsDestroying() && OnSelectedCountChange) CallHandler(OnSelectedCountChange, this);
}

// --- top-level nodes

TdxTreeListNode* TCustomdxTreeList::GetItem(int index) const {
  return index < 0 || index >= Count() ? nullptr : FNodeList[std::size_t(index)];
}

int TCustomdxTreeList::IndexOf(const TdxTreeListNode* node) const {
  // A child node, or one of another list, has no index here; Insert relies on the -1 to append.
  if (!node || node->FOwner != this || node->FParent) return -1;
  return node->Position();
}

void TCustomdxTreeList::NodeListInsert(TdxTreeListNodeList& list, int index, TdxTreeListNode* node) {
  // Index must lie between 0 and the list's size. All insertions go through here so that the
  // position hint and the change counter keep up with the lists.
  list.insert(list.begin() + index, node);
  node->FIndexHint = index;
  ++FNodeListChanges;
}

void TCustomdxTreeList::NodeListErase(TdxTreeListNodeList& list, int index) {
  list.erase(list.begin() + index);
  ++FNodeListChanges;
}

TdxTreeListNode* TCustomdxTreeList::Add() { return Insert(nullptr); }

TdxTreeListNode* TCustomdxTreeList::AddFirst() {
  TdxTreeListNode* node = CreateNode();
  NodeListInsert(FNodeList, 0, node);
  NodeInserted(node);
  return node;
}

TdxTreeListNode* TCustomdxTreeList::Insert(TdxTreeListNode* beforeNode) {
  TdxTreeListNode* node = CreateNode();
  int index = IndexOf(beforeNode);  // a node of another level appends
  // Null and nodes below the top level both give -1 and append, which is how Add uses this with no
  // node at all.
  NodeListInsert(FNodeList, index < 0 ? Count() : index, node);
  NodeInserted(node);
  return node;
}

// Frees the whole tree. References into it are dropped and the lists taken away before the first
// node goes, so a handler called on the way finds an empty list rather than one that is half
// freed.
void TCustomdxTreeList::ClearNodes() {
  bool destroying = IsDestroying();
  // During the control's own destruction there is nothing to lay out, so no update is opened, and
  // none is closed at the end.
  if (!destroying) BeginUpdate();
  bool oldClearListNodesFlag = FClearListNodesFlag;
  // A handler may clear again while nodes go: the outer clearing goes on as one.
  bool oldClearNodes = FClearNodes;
  TryFinally(
      [&] {
        FClearNodes = true;
        // The flat list is emptied first, and the flag set next makes later ClearListNodes calls
        // return at once; otherwise each freed node could ask for the same work again.
        ClearListNodes();
        FClearListNodesFlag = true;
        // The lists are taken before any handler runs, so a clearing inside a handler meets
        // none of them. A top-level node freed meanwhile (by a handler of the selection, of the
        // top row or of a deletion) stays in them: the freed are logged and passed over.
        TdxTreeListNodeList taken[] = {std::move(FNodeList), std::move(FHiddenList)};
        FNodeList.clear();
        FHiddenList.clear();
        std::vector<const TdxTreeListNode*> freedLog;
        TNodeFreeWatch freedWatch(FNodeFreeWatch, nullptr);
        freedWatch.FreedLog = &freedLog;
        // The selection and the top row may raise events, so they come after the watch is in
        // place: a node that a handler frees here is already logged.
        ClearSelection();
        SetTopVisibleNode(nullptr);
        FFocused = nullptr;
        FInplaceColumn = -1;
        FInplaceNode = nullptr;
        FSelectionAnchor = nullptr;
        FSelecting = false;
        OldFocusedNode = nullptr;
        FDragNode = nullptr;
        ForgetMouseNode(nullptr);
        // Each node frees its subtree without per-node repair; a node whose freeing is under
        // way is left to it.
        std::unordered_set<const TdxTreeListNode*> freed;
        std::size_t logged = 0;
        for (TdxTreeListNodeList& nodes : taken)
          for (TdxTreeListNode* node : nodes) {
            // The log grows while nodes go. Only the entries added since the last turn are moved
            // into the set, so the work follows the number of frees.
            for (; logged < freedLog.size(); ++logged) freed.insert(freedLog[logged]);
            // The set must be asked first: Deleting reads the node, which is no longer possible
            // once its address is in the log.
            if (freed.count(node) == 0 && !node->Deleting()) delete node;
          }
      },
      [&] {
        FClearListNodesFlag = oldClearListNodesFlag;
        FClearNodes = oldClearNodes;
        if (!destroying) EndUpdate();
      });
}

void TCustomdxTreeList::FullExpand() { ExpandTopLevel(true); }

void TCustomdxTreeList::FullCollapse() { ExpandTopLevel(false); }

void TCustomdxTreeList::ExpandTopLevel(bool expand) {
  if (FNodeList.empty()) return;
  // One update around the loop turns the expansions into a single layout. The Expand and Collapse
  // calls inside see the lock and open none of their own.
  BeginUpdate();
  TryFinally(
      [&] {
        // A handler of one node's expanding or collapsing may free others of the list taken
        // here: the freed are logged and passed over.
        const TdxTreeListNodeList nodes = FNodeList;
        std::vector<const TdxTreeListNode*> freedLog;
        TNodeFreeWatch freedWatch(FNodeFreeWatch, nullptr);
        freedWatch.FreedLog = &freedLog;
        std::unordered_set<const TdxTreeListNode*> freed;
        std::size_t logged = 0;
        for (TdxTreeListNode* node : nodes) {
          // New log entries are taken in before the next node is touched, so a node freed by an
          // earlier turn is skipped by address alone.
          for (; logged < freedLog.size(); ++logged) freed.insert(freedLog[logged]);
          if (freed.count(node) != 0) continue;
          if (expand)
            node->Expand(true);
          else
            node->Collapse(true);
        }
      },
      [&] { EndUpdate(); });
}

void TCustomdxTreeList::AdjustColumnsWidth() {
  // With automatic width on, the columns already fill the window and nothing has to be fitted.
  if (IsAutoWidth()) return;
  BeginUpdate();
  TryFinally(
      [&] {
        TryFinally(
            [&] {
              // The option is switched on just for the distribution and off again whatever
              // happens. It is written to the field directly, so the steps of SetOptions, such as
              // clearing the selection, do not run.
              FOptions |= OptionBit(aoAutoWidth);
              MakeBandHeaderList();
              StabilizeAutoWidth();
            },
            [&] { FOptions &= ~OptionBit(aoAutoWidth); });
      },
      [&] { EndUpdate(); });
}

// Setting the first header (or band) to its own displayed width runs the
// auto-width distribution once, which writes every displayed width back as
// the stored width.
void TCustomdxTreeList::StabilizeAutoWidth() {
  // The update begins before the first header or band is read: its start stores an open editor's
  // value through the program's handlers, which may delete columns or bands.
  TUpdateScope update(this);
  if (IsBandHeaderWidth() && GetVisibleColumnCount() > 0 && GetVisibleBandCount() == 1) {
    // The distributions take widths without band 0's extra (indent) width.
    const int column = GetFocusedAbsoluteIndex(0);
    // The displayed width of band 0's first header contains the band's extra width. With 120
    // displayed and 20 extra, 100 is handed over; passing 120 would let the column grow by the
    // indent on each call.
    SetHeaderWidthAuto(0, column, GetHeaderWidth(column) - GetBandsExtraWidth());
  } else if (GetVisibleBandCount() > 0) {
    // With several bands, or bands that do not follow their headers, the first band is the one set
    // to its own width.
    SetBandWidthAuto(0, GetBandWidth(0));
  }
}

// --- overridable operations

bool TCustomdxTreeList::IsClickEdit(int column, TdxTreeListNode* node, int x, int y) {
  (void)column; (void)node; (void)x; (void)y;
  return false;
}

bool TCustomdxTreeList::IsCheckBoxAt(int column, TdxTreeListNode* node, int x, int y) {
  (void)column; (void)node; (void)x; (void)y;
  return false;
}

void TCustomdxTreeList::DoCollapsed(TdxTreeListNode* node) { if (OnCollapsed) CallHandler(OnCollapsed, this, node); }
void TCustomdxTreeList::DoEdited(TdxTreeListNode* node) { if (OnEdited) CallHandler(OnEdited, this, node); }
void TCustomdxTreeList::DoExpanded(TdxTreeListNode* node) { if (OnExpanded) CallHandler(OnExpanded, this, node); }
void TCustomdxTreeList::DoCollapsing(TdxTreeListNode* node, bool& allow) {
  if (OnCollapsing) CallHandler(OnCollapsing, this, node, allow);
}
void TCustomdxTreeList::DoEditing(TdxTreeListNode* node, bool& allow) { if (OnEditing) CallHandler(OnEditing, this,
                                                                                                   node, allow); }
void TCustomdxTreeList::DoExpanding(TdxTreeListNode* node, bool& allow) {
  if (OnExpanding) CallHandler(OnExpanding, this, node, allow);
}
void TCustomdxTreeList::DoChangeColumn(TdxTreeListNode* node, int column) {
  if (OnChangeColumn) CallHandler(OnChangeColumn, this, node, column);
}
void TCustomdxTreeList::DoChangeLeftCoord() { if (OnChangeLeftCoord) CallHandler(OnChangeLeftCoord, this); }
void TCustomdxTreeList::DoChangeNode(TdxTreeListNode* oldNode, TdxTreeListNode* node) {
  if (OnChangeNode) CallHandler(OnChangeNode, this, oldNode, node);
}
void TCustomdxTreeList::DoEditChange(TObject* editor) { if (OnEditChange) CallHandler(OnEditChange, editor); }
void TCustomdxTreeList::DoEditValidate(TObject* editor, WideString& errorText, bool& accept) {
  if (OnEditValidate) CallHandler(OnEditValidate, editor, errorText, accept);
}
void TCustomdxTreeList::DoBeginDragNode(TdxTreeListNode* node) { if (OnBeginDragNode) CallHandler(OnBeginDragNode,
                                                                                                  this, node); }

void TCustomdxTreeList::SetTopVisibleNode(TdxTreeListNode* node) {
  // Raised only for a move: a clearing inside the handler then raises it once more at most.
  if (node == FTopVisibleNode) return;
  // A row being sized moves away under its line (a wheel turn, a scroll by the program): the
  // sizing ends as Escape ends it, the line taken away before the rows move.
  if (FState == tsRowSizing) CancelMouseState();
  FTopVisibleNode = node;
  if (OnChangeTopVisibleNode) CallHandler(OnChangeTopVisibleNode, this);
}

bool TCustomdxTreeList::FocusCollapsingNode(TdxTreeListNode* node) {
  // The focus goes to the collapsing node itself, in the same column and without scrolling. The
  // answer true lets SetExpanded go on; false would stop the collapse.
  ChangeFocus(node, FFocusedColumn, false);
  return true;
}

bool TCustomdxTreeList::IsEditButtonHit(TdxTreeListNode* node, int column, bool focused) {
  (void)node; (void)column; (void)focused;
  return IsShowButtonAlways();
}

// The answers rise with the button's state: 0 without buttons, 1 shown, 3 with the mouse over it,
// 7 while it is held down. The pressed state is tested first, as the mouse may be over the button
// at the same time.
int TCustomdxTreeList::GetHeaderDropDownState(int column) {
  if (!IsHeaderDropDownButtons()) return 0;
  if (FState == tsDropDownButtonDown && FDropDownButtonColumnIndex == column && FDropDownButtonColumnPushed) return 7;
  if (!FHotTrackInfo.Node && FHotTrackInfo.Column == column && FHotTrackInfo.HeaderHotTrack == hhtDropDownButton)
    return 3;
  return 1;
}

WideString TCustomdxTreeList::GetNodeDragText(TdxTreeListNode* node, int column) {
  WideString text;
  GetCellText(node, column, text);
  return text;
}

void TCustomdxTreeList::GetNodeSortValue(TdxTreeListNode* node, int column, Variant& value) {
  (void)node; (void)column;
  // An empty value for each node makes the keys tie, so the comparers go on to the cell texts or
  // addresses.
  value = Variant();
}

// The node data lives in descendants.
TdxTreeListNode* TCustomdxTreeList::CreateNode() { AbstractError(); }
int TCustomdxTreeList::GetNodeImageIndex(const TdxTreeListNode*) { AbstractError(); }
int TCustomdxTreeList::GetNodeSelectedIndex(const TdxTreeListNode*) { AbstractError(); }
int TCustomdxTreeList::GetNodeStateIndex(const TdxTreeListNode*) { AbstractError(); }
Variant TCustomdxTreeList::GetNodeVariant(const TdxTreeListNode*, int) { AbstractError(); }
WideString TCustomdxTreeList::GetNodeString(const TdxTreeListNode*, int) { AbstractError(); }
void TCustomdxTreeList::SetNodeImageIndex(TdxTreeListNode*, int) { AbstractError(); }
void TCustomdxTreeList::SetNodeSelectedIndex(TdxTreeListNode*, int) { AbstractError(); }
void TCustomdxTreeList::SetNodeStateIndex(TdxTreeListNode*, int) { AbstractError(); }
void TCustomdxTreeList::SetNodeString(TdxTreeListNode*, int, const WideString&) { AbstractError(); }
void TCustomdxTreeList::SetNodeVariant(TdxTreeListNode*, int, const Variant&) { AbstractError(); }

bool TCustomdxTreeList::IsImmediateEditor(int column) {
  // The option gives the default and the event may change it for a column; with no column (a
  // negative index) the event is not asked.
  bool immediate = Op(aoImmediateEditor);
  if (column >= 0 && OnImmediateEdit) CallHandler(OnImmediateEdit, this, column, immediate);
  return immediate;
}

// Ctrl as it was when the Tab being handled was typed, as the inspector reads it.
bool TCustomdxTreeList::InplaceEditWantTabs() { return Op(aoTabs) && GetKeyState(VK_CONTROL) >= 0; }

TdxPopupBorderStyle TCustomdxTreeList::GetDefaultPopupBorderStyle(TdxEditBorderStyle) {
  return FLookAndFeel != lfStandard ? pbSingle : pbFrame3D;
}

void TCustomdxTreeList::SetDefaultRowHeight(int value) {
  value = ClampSize(value);
  if (value == FRowHeight) return;
  FRowHeight = value;
  // Marks the height as the program's, so that CalcLayoutMetrics keeps it. A height below the
  // minimum for the fonts and images is still raised there.
  FRowHeightAssigned = true;
  LayoutChanged();
}

int TCustomdxTreeList::GetVisibleHeaderCount() {
  int count = 0;
  for (int i = 0, n = GetValueCount(); i < n; ++i)
    if (IsHeaderVisible(i)) ++count;
  return count;
}

// ---- the flat list of visible nodes

bool TCustomdxTreeList::IsFlatListValid() const { return !FListNodes.empty() && !IsDestroying(); }

// Shown here means that all ancestors are expanded, not that the row is scrolled into the window.
// A top-level node therefore counts as shown in any case.
bool TCustomdxTreeList::IsNodeVisible(const TdxTreeListNode* node) const {
  if (!node) return false;
  for (const TdxTreeListNode* p = node->Parent(); p; p = p->Parent())
    if (!p->Expanded()) return false;
  return true;
}

TdxTreeListNode* TCustomdxTreeList::GetNextVisible(const TdxTreeListNode* node) const {
  if (!node) return nullptr;
  if (IsFlatListValid()) {
    int index = GetAbsoluteIndex(node);
    // A node missing from the list, being hidden or already taken out, falls through to the tree
    // walk below. Past the last row the lookup answers null.
    if (index >= 0) return GetAbsoluteNode(index + 1);
  }
  if (node->Expanded() && node->Count() > 0) return node->GetItem(0);
  for (; node; node = node->Parent())
    if (TdxTreeListNode* next = node->GetNextSibling()) return next;
  return nullptr;
}

// A binary search by address. The answer is a place in FListNodes and FListIndexes, not a row
// number; the row number is what FListIndexes holds at that place.
int TCustomdxTreeList::FindListEntry(const TdxTreeListNode* node) const {
  std::size_t low = 0, high = FListNodes.size();
  while (low < high) {
    std::size_t mid = (low + high) / 2;
    ++FListStats.Comparisons;
    int order = ComparePointers(FListNodes[mid], node);
    if (order == 0) return int(mid);
    if (order < 0)
      low = mid + 1;
    else
      high = mid;
  }
  return -1;
}

void TCustomdxTreeList::MakeListNodes() {
  // With no single node named the three tables are built afresh: FListRealNodes in display order,
  // FListNodes sorted by address, and FListIndexes beside it with the row numbers. For rows B, A
  // where A has the lower address they hold B, A; A, B; and 1, 0.
  if (FMakeListNode == nullptr) {
    ++FListStats.FullRebuilds;
    FListRealNodes.clear();
    struct TPair {
      TdxTreeListNode* Node;
      int Index;
    };
    std::vector<TPair> pairs;
    // Nodes are pushed in reverse, here and for the children below, so the first one is popped
    // first and the rows come out in display order without recursion.
    std::vector<TdxTreeListNode*> stack(FNodeList.rbegin(), FNodeList.rend());
    while (!stack.empty()) {
      TdxTreeListNode* node = stack.back();
      stack.pop_back();
      pairs.push_back({node, int(FListRealNodes.size())});
      FListRealNodes.push_back(node);
      if (node->Expanded() && node->FList) stack.insert(stack.end(), node->FList->rbegin(), node->FList->rend());
    }
    // Sorted by address for FindListEntry. The row number travels with its node in the pair and is
    // split off into the parallel table afterwards.
    std::sort(pairs.begin(), pairs.end(),
              [](const TPair& a, const TPair& b) { return CompareFirstPointers(&a, &b) < 0; });
    FListNodes.resize(pairs.size());
    FListIndexes.resize(pairs.size());
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      FListNodes[i] = pairs[i].Node;
      FListIndexes[i] = pairs[i].Index;
    }
  } else if (FMakeListNodeVisible && IsFlatListValid()) {
    TdxTreeListNode* node = FMakeListNode;
    if (FNodeDeleteing) {
      int entry = FindListEntry(node);
      // The row may have left already with its parent's subtree; then there is nothing to take
      // out.
      if (entry < 0) return;
      int index = FListIndexes[std::size_t(entry)];
      // Rows below the removed one move up by one. The node's own number drops too, which does not
      // matter, as its entry is erased next.
      for (int& i : FListIndexes)
        if (i >= index) --i;
      // FListIndexes and FListNodes lose the same entry. If they fell out of step, each lookup
      // behind that place would give another node's row.
      FListIndexes.erase(FListIndexes.begin() + entry);
      FListNodes.erase(FListNodes.begin() + entry);
      FListRealNodes.erase(FListRealNodes.begin() + index);
      // Footers hang under the last child, so the sibling that may have become last has to be
      // measured again; a height of 0 means not measured.
      if (TdxTreeListNode* parent = node->Parent(); parent && parent->Count() > 0)
        parent->GetLastChild()->FRowHeight = 0;
    } else {
      const TdxTreeListNode* follower = nullptr;
      // The new row goes just before the next sibling of the node or of its nearest ancestor that
      // has one. With rows A, A1, B and A2 added last under A, the climb finds B at 2, so A2 gets
      // 2 and B moves to 3.
      for (const TdxTreeListNode* n = node; n && !follower; n = n->Parent()) follower = n->GetNextSibling();
      int index = follower ? GetAbsoluteIndex(follower) : int(FListRealNodes.size());
      // A follower that is not listed gives no position, and the row is appended.
      if (index < 0) index = int(FListRealNodes.size());
      for (int& i : FListIndexes)
        if (i >= index) ++i;
      // Keeps FListNodes in address order, which the binary search depends on. The iterator is
      // turned into an offset before the insertion, as that makes it invalid.
      auto at = std::lower_bound(FListNodes.begin(), FListNodes.end(), node, [this](TdxTreeListNode* a, TdxTreeListNode* b) {
        ++FListStats.Comparisons;
        return ComparePointers(a, b) < 0;
      });
      std::size_t position = std::size_t(at - FListNodes.begin());
      FListNodes.insert(at, node);
      FListIndexes.insert(FListIndexes.begin() + std::ptrdiff_t(position), index);
      FListRealNodes.insert(FListRealNodes.begin() + index, node);
      // The sibling that was last until now loses its footers to the new node, so its stored
      // height is dropped.
      if (TdxTreeListNode* parent = node->Parent(); parent && node->IsLast() && parent->Count() > 1)
        parent->GetItem(parent->Count() - 2)->FRowHeight = 0;
    }
  } else {
    return;
  }
  // With automatic row heights a changed list has its heights measured again, save while the list
  // is kept from being cleared.
  if (!FClearListNodesFlag && IsRowAutoHeight()) ResetNodeRowHeights();
  // Tells CalcLayoutMetrics that the list stands; ClearListNodesNow takes the flag back.
  FMakeListNodesFlag = true;
}

void TCustomdxTreeList::MakeListNode(TdxTreeListNode* node, bool deleting) {
  FMakeListNode = node;
  // The flag may already be set by the node's destruction, which judged the visibility while the
  // node was still in the tree. It is therefore added to and not replaced.
  FMakeListNodeVisible = FMakeListNodeVisible || IsNodeVisible(node);
  FNodeDeleteing = deleting;
  TryFinally([&] { MakeListNodes(); },
             [&] {
               // With the node forgotten, the next plain MakeListNodes call is a full rebuild
               // again, even if this one raised.
               FMakeListNode = nullptr;
               FMakeListNodeVisible = false;
             });
}

void TCustomdxTreeList::ClearListNodesNow() {
  FMakeListNodesFlag = false;
  FListRealNodes.clear();
  FListNodes.clear();
  FListIndexes.clear();
  // The cached index of the focused column goes with the rows, as a layout change may have moved
  // columns too.
  FFocusedAbsoluteIndex = -1;
}

// Takes the shown descendants of a node out of the three tables in one pass; the node's own row
// stays until its deletion is told. For rows A, A1, A2, B and node A, rows 1 and 2 go and B moves
// from 3 to 1.
void TCustomdxTreeList::RemoveListSubtree(const TdxTreeListNode* node) {
  if (!IsFlatListValid() || !node->FExpanded || node->Count() == 0) return;
  const int first = GetAbsoluteIndex(node) + 1;
  // A node that is not listed answers -1, which makes First 0; none of its descendants is listed
  // either then.
  if (first <= 0) return;
  // The subtree's shown nodes stand together, up to the node that follows it.
  const TdxTreeListNode* follower = nullptr;
  for (const TdxTreeListNode* n = node; n && !follower; n = n->Parent()) follower = n->GetNextSibling();
  int end = follower ? GetAbsoluteIndex(follower) : int(FListRealNodes.size());
  // A follower that is not in the list gives no usable end, and the rows are taken out to the
  // bottom.
  if (end < first) end = int(FListRealNodes.size());
  const int count = end - first;
  if (count <= 0) return;
  FListRealNodes.erase(FListRealNodes.begin() + first, FListRealNodes.begin() + end);
  // The kept entries are moved forward in place, both tables by the same steps, so the address
  // order survives without another sort.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < FListNodes.size(); ++i) {
    const int index = FListIndexes[i];
    if (index >= first && index < end) continue;
    FListNodes[kept] = FListNodes[i];
    FListIndexes[kept] = index >= end ? index - count : index;
    ++kept;
  }
  FListNodes.resize(kept);
  FListIndexes.resize(kept);
  if (!FClearListNodesFlag && IsRowAutoHeight()) ResetNodeRowHeights();
}

void TCustomdxTreeList::ClearListNodes() {
  // During ClearNodes the tables are already empty, and the flag spares each freed node the walk
  // over the heights.
  if (FClearListNodesFlag) return;
  ClearListNodesNow();
  ResetNodeRowHeights();
}

void TCustomdxTreeList::ResetNodeRowHeights() {
  // While nodes are being freed the lists may hold addresses that are gone, so the heights are
  // left alone.
  if (FClearNodes || IsDestroying()) return;
  // Over the child lists themselves: every node, in no particular order.
  std::vector<const TdxTreeListNodeList*> lists{&FNodeList};
  while (!lists.empty()) {
    const TdxTreeListNodeList* list = lists.back();
    lists.pop_back();
    for (TdxTreeListNode* node : *list) {
      // Zero is the mark for "not measured"; GetRowHeight works the height out at the next
      // request.
      node->FRowHeight = 0;
      if (node->FList) lists.push_back(node->FList.get());
    }
  }
}

// Counts the shown rows. Without the flat list the tree is walked in whatever order the stack
// gives, since only the number matters.
int TCustomdxTreeList::AbsoluteCount() const {
  if (IsFlatListValid()) return int(FListRealNodes.size());
  int count = 0;
  std::vector<const TdxTreeListNode*> stack(FNodeList.begin(), FNodeList.end());
  while (!stack.empty()) {
    const TdxTreeListNode* node = stack.back();
    stack.pop_back();
    ++count;
    if (node->Expanded() && node->FList) stack.insert(stack.end(), node->FList->begin(), node->FList->end());
  }
  return count;
}

// The slow lookup for times without a flat list: it steps from the top through the shown rows, so
// its cost grows with the row's distance from the top.
int TCustomdxTreeList::WalkAbsoluteIndex(const TdxTreeListNode* node) const {
  int index = 0;
  for (const TdxTreeListNode* n = TopNode(); n; n = GetNextVisible(n), ++index)
    if (n == node) return index;
  return -1;
}

TdxTreeListNode* TCustomdxTreeList::WalkAbsoluteNode(int index) const {
  if (index < 0) return nullptr;
  TdxTreeListNode* n = TopNode();
  for (; n && index > 0; --index) n = GetNextVisible(n);
  return n;
}

int TCustomdxTreeList::GetAbsoluteIndex(const TdxTreeListNode* node) const {
  if (!node || FNodeList.empty()) return -1;
  if (IsFlatListValid()) {
    int entry = FindListEntry(node);
    // A hidden node has no entry and answers -1, as the walk below does by running out of rows.
    return entry < 0 ? -1 : FListIndexes[std::size_t(entry)];
  }
  return WalkAbsoluteIndex(node);
}

TdxTreeListNode* TCustomdxTreeList::GetAbsoluteNode(int index) const {
  if (IsFlatListValid())
    return index >= 0 && index < int(FListRealNodes.size()) ? FListRealNodes[std::size_t(index)] : nullptr;
  return WalkAbsoluteNode(index);
}

void TCustomdxTreeList::LayoutChanged() {
  if (FLockUpdate != 0) return;
  // The lock is held during the layout, so anything in it that asks for another layout returns at
  // once instead of recursing.
  ++FLockUpdate;
  TryFinally(
      [&] {
        ++FListStats.LayoutRefreshes;
        CalcLayoutMetrics();
      },
      [&] { --FLockUpdate; });
}

// --- node notifications

void TCustomdxTreeList::NodeInserted(TdxTreeListNode* node) {
  // A refused editor value is raised once the node is in the visible list and painted.
  std::exception_ptr refused;
  try {
    CancelEditor();
  } catch (...) {
    refused = std::current_exception();
  }
  // The first node of an empty list becomes the top row, without which no row would be laid out or
  // measured.
  if (!FTopVisibleNode) {
    // The top row's handler may free the new node: nothing more is done with it then.
    TNodeFreeWatch watch(FNodeFreeWatch, node);
    SetTopVisibleNode(node);
    if (watch.Freed) {
      if (refused) std::rethrow_exception(refused);
      return;
    }
  }
  // The first focus is written directly, so no focus event is raised for it.
  if (!FFocused) FFocused = FTopVisibleNode;
  // Within an update neither the flat list nor the window is touched; its end does both for all
  // the nodes added.
  if (FLockUpdate == 0) {
    TdxTreeListNode* prior = node->GetPriorParentNode();
    if (!Loading() && !IsDestroying()) MakeListNode(node, false);
    // The repaint starts at the previous sibling or the parent, because its tree line or button
    // may change with the new node below it.
    NodeChanged(prior ? prior : node, true);
  }
  if (refused) std::rethrow_exception(refused);
}

void TCustomdxTreeList::NodeDeleted(TdxTreeListNode* node, TdxTreeListNode* priorParent, bool wasVisible,
                                    bool wasLast, TdxTreeListNode* nextVisible) {
  (void)wasLast;
  // Whether the node's row leaves the flat list, as its destruction set it: a handler
  // that frees another node spends the owner's flag on that one.
  const bool listNodeVisible = FMakeListNodeVisible;
  // The handlers' own inserts start clean: a node they add is listed by whether it shows.
  FMakeListNodeVisible = false;
  ++FFreedNodeCount;
  // The watches are told before OnDeletion runs, so code further up the call stack knows of the
  // free no matter what that handler does.
  TNodeFreeWatch::Freeing(FNodeFreeWatch, node);
  // Told from the node's destruction: an error of the handler (the program's own, or an add
  // refused to the going node) goes to the application, never out of a destructor.
  if (OnDeletion) CallGuarded(this, [&] { CallHandler(OnDeletion, this, node); });
  // In a full clearing the references were dropped before the first node went, so only the count,
  // the watches and the event above remain for each node.
  if (FClearNodes) return;
  // The handlers below (and those before this) may free what the node's destruction
  // handed on: a neighbour gone is none, a parent gone is forgotten by the node.
  const auto forgetFreed = [&] {
    if (WatchedFreed(priorParent)) priorParent = nullptr;
    if (WatchedFreed(nextVisible)) nextVisible = nullptr;
    if (WatchedFreed(node->FParent)) node->FParent = nullptr;
  };
  forgetFreed();
  // The same for every handler the repairs below tell (the selection left, the top row moved,
  // the row changed): each step keeps the list whole before it tells.
  const auto tell = [this](auto&& step) { CallGuarded(this, step); };
  if (FInplaceNode == node) FInplaceNode = nullptr;
  if (IsNodeSelected(node)) {
    tell([&] { SelectNode(node, false); });
    forgetFreed();
  }
  const bool destroying = IsDestroying();
  // No top-level node remains (also when a handler emptied the list): nothing is left to repair.
  const auto emptied = [&] {
    if (!FNodeList.empty()) return false;
    // The flat list is emptied as well, so that no row of it can name a node that is gone.
    if (!destroying && !FClearListNodesFlag) ClearListNodes();
    tell([&] { ResetNodeReferences(); });
    if (FLockUpdate == 0 && !destroying) {
      tell([&] { UpdateScrollBars(); });
      Invalidate();
    }
    return true;
  };
  // Asked again after each step that tells a handler, since any of them may have emptied the list
  // in between.
  if (emptied()) return;
  TdxTreeListNode* n = nullptr;
  if (FTopVisibleNode == node) {
    // The row above takes over as the top row, and the row after the node only when there is none
    // above, so the rows in the window shift as little as possible.
    tell([&] { SetTopVisibleNode(priorParent); });
    forgetFreed();
    if (emptied()) return;
    if (!FTopVisibleNode) {
      tell([&] { SetTopVisibleNode(nextVisible); });
      forgetFreed();
      if (emptied()) return;
    }
    // Both neighbours went with a handler: the first top-level row that stays.
    if (!FTopVisibleNode) {
      tell([&] { SetTopVisibleNode(FirstStayingNode()); });
      forgetFreed();
      if (emptied()) return;
    }
    // The new top row is where the repaint has to start: with the top gone, all rows in the window
    // move.
    n = FTopVisibleNode;
  }
  // Where both neighbours went with a handler, the top row (or the first that stays) stands in for them.
  TdxTreeListNode* replacement = priorParent        ? priorParent
                                 : nextVisible      ? nextVisible
                                 : FTopVisibleNode ? FTopVisibleNode
                                                   : FirstStayingNode();
  if (FFocused == node) {
    // The focus passes on without the focus events. The neighbour above is preferred, so deleting
    // the last row leaves the focus on the new last one.
    FFocused = replacement;
    if (!n) n = FFocused;
  }
  if (OldFocusedNode == node) OldFocusedNode = nullptr;
  if (FSelectionAnchor == node) FSelectionAnchor = replacement;
  if (FDragNode == node) FDragNode = nullptr;
  ForgetMouseNode(node);
  DiscardEditor();  // a node's destruction must not raise
  // The handlers above may have inserted or freed nodes and so changed the flag; the value
  // belonging to this node is put back for the update of the flat list.
  FMakeListNodeVisible = listNodeVisible;
  if (FMakeListNodeVisible && FLockUpdate == 0 && !destroying) tell([&] { MakeListNode(node, true); });
  if (wasVisible) {
    // The repaint runs from here to the bottom: the new top row if there is one, else the row
    // above the gap, else the row that moved into it.
    TdxTreeListNode* changed = n ? n : priorParent ? priorParent : nextVisible;
    if (changed) tell([&] { NodeChanged(changed, true); });
  }
}

TdxTreeListNode* TCustomdxTreeList::FirstStayingNode() const {
  for (TdxTreeListNode* node : FNodeList)
    if (!node->FDeleting) return node;
  return nullptr;
}

// Asks the innermost watch on the node. Without one the answer is false, so it tells something
// only about nodes the caller's chain watches, as the node's destructor does for the neighbours
// and the parent it hands over. The address is compared and not read.
bool TCustomdxTreeList::WatchedFreed(const TdxTreeListNode* node) const {
  if (!node) return false;
  for (const TNodeFreeWatch* watch = FNodeFreeWatch; watch; watch = watch->Outer)
    if (watch->Node == node) return watch->Freed;
  return false;
}

void TCustomdxTreeList::ResetNodeReferences() {
  FFocused = nullptr;
  FInplaceNode = nullptr;
  FSelectionAnchor = nullptr;
  OldFocusedNode = nullptr;
  FDragNode = nullptr;
  ForgetMouseNode(nullptr);
  FInplaceColumn = -1;
  FSelecting = false;
  // Last: its handler may raise, with every other reference let go already.
  SetTopVisibleNode(nullptr);
}

void TCustomdxTreeList::NodeChanged(TdxTreeListNode* node, bool structural) {
  // Hidden nodes, nodes being deleted and changes inside an update need no repaint of their own.
  if (!node || node->Deleting() || FLockUpdate != 0 || IsDestroying() || !node->IsVisible()) return;
  RECT r;
  if (structural) {
    // The scroll bars and positions are settled before the row is measured; the rectangle would
    // otherwise describe where the row stood before a scroll.
    UpdateScrollBars();
    CorrectPositions();
    // A structural change may move all rows below, so the area runs from the row to the bottom of
    // the cells.
    GetNodeRowRectToBottom(node, r);
    InvalidateRows(r, true);
  } else {
    GetNodeRowRect(node, r);
    InvalidateRows(r, false);
  }
}

void TCustomdxTreeList::InvalidateRows(const RECT& r, bool erase) {
  // A negative left edge is the mark GetNodeRowRect leaves for a row outside the window, and
  // nothing is invalidated for it.
  if (HandleAllocated() && r.left >= 0) InvalidateRect(Handle(), &r, erase);
}

RECT TCustomdxTreeList::CellsRect() {
  // The rows' rectangle the painter and the hit test use: below the new item row, above the footer.
  TdxGridDrawInfo info;
  CalcRectInfo(info, false);
  return info.CellsRect;
}

void TCustomdxTreeList::GetCellsArea(RECT& rect) {
  rect = CellsRect();
  if (FShowIndicator) rect.left -= FIndicatorWidth;
}

void TCustomdxTreeList::GetNodeRowRect(TdxTreeListNode* node, RECT& rect) {
  // Filled with -1 first, so a node that is hidden, scrolled away or asked about without a window
  // leaves a rectangle the callers can recognise.
  rect = RECT{-1, -1, -1, -1};
  if (!HandleAllocated()) return;
  RECT cells = CellsRect();
  int top = cells.top;
  // Heights vary from row to row, so they are added up from the top row. The loop ends at the
  // bottom of the cells, which keeps the cost to the rows in the window.
  for (TdxTreeListNode* n = FTopVisibleNode; n && top < cells.bottom; n = GetNextVisible(n)) {
    int height = GetRowHeight(n, FRowHeight, false);
    if (n == node) {
      rect = RECT{FShowIndicator ? cells.left - FIndicatorWidth : cells.left, top, cells.right, top + height};
      return;
    }
    top += height;
  }
}

void TCustomdxTreeList::GetNodeRowRectToBottom(TdxTreeListNode* node, RECT& rect) {
  GetNodeRowRect(node, rect);
  // An absent row keeps its -1 mark instead of getting a real bottom.
  if (rect.top >= 0) rect.bottom = CellsRect().bottom;
}

// --- focus

void TCustomdxTreeList::ChangeFocus(TdxTreeListNode* node, int column, bool makeVisible) {
  // Moves the focus to a node and column: the editor is put away, the fields change, the rows
  // affected are invalidated, and the events follow at the very end. A null node is ignored.
  if (!node) return;
  // Hiding the editor stores its value: the store's handlers may free the node asked for.
  if (!FollowNode(node, [this] { HideEditor(); })) return;
  // The cached column index belongs to the old column; it is looked up again when next asked for.
  FFocusedAbsoluteIndex = -1;
  TdxTreeListNode* oldNode = FFocused;
  int oldColumn = FFocusedColumn;
  auto finish = [&] {
    // A handler of the scroll into view may raise, or free the node left: the focus moved all
    // the same, and the events describe it (a freed node left as none) before the error goes on.
    TNodeFreeWatch left(FNodeFreeWatch, oldNode);
    TryFinally(
        [&] {
          if (makeVisible && FFocused) FFocused->MakeVisible();
        },
        [&] {
          if (left.Freed) oldNode = nullptr;
          bool nodeChanged = FFocused != oldNode, columnChanged = FFocusedColumn != oldColumn;
          // A change of node ends an incremental search unless FLockSearching is held; a change of
          // column ends it regardless of that lock.
          if ((nodeChanged && FLockSearching == 0) || columnChanged) EndSearch();
          if (nodeChanged) DoChangeNode(oldNode, FFocused);
          if (columnChanged) DoChangeColumn(FFocused, FFocusedColumn);
        });
  };
  // During an update there is no point in invalidating rows, as the end repaints the whole list.
  // Scrolling into view and the events still take place.
  if (FLockUpdate != 0) {
    FFocused = node;
    FFocusedColumn = column;
    finish();
    return;
  }
  TryFinally(
      [&] {
        bool rowSelect = IsRowSelect();
        if (node != oldNode || (column != oldColumn && !rowSelect)) {
          RECT r;
          if (node != oldNode || rowSelect) {
            // Under row select the column is left as it was: the whole row is marked, so no column
            // has to be shown.
            if (!rowSelect) {
              FFocusedColumn = column;
              MakeColumnVisible(GetFocusedAbsoluteIndex(column));
            }
            // The old and the new row are both invalidated, one to lose the marking and one to get
            // it. Nothing else is repainted unless the new item row was active.
            GetNodeRowRect(oldNode, r);
            InvalidateRows(r, false);
            FFocused = node;
            GetNodeRowRect(node, r);
            InvalidateRows(r, false);
            if (IsShowNewItemRow() && FNewItemRowActive) {
              FNewItemRowActive = false;
              Invalidate();
            }
          } else {
            MakeColumnVisible(GetFocusedAbsoluteIndex(column));
            GetNodeRowRect(node, r);  // the cells of the row
            InvalidateRows(r, false);
            FFocusedColumn = column;
          }
        }
      },
      finish);
}

void TCustomdxTreeList::SetFocusedNumber(int value) {
  if (FNodeList.empty() || value == FocusedNumber()) return;
  // The number is kept within the rows: 100 asked of a list of 10 gives 9, and a negative one
  // gives 0.
  value = std::max(0, std::min(value, AbsoluteCount() - 1));
  // The clamped number may turn out to be the present row, which must not raise focus events.
  if (value != FocusedNumber()) ChangeFocus(GetAbsoluteNode(value), FFocusedColumn, true);
}

void TCustomdxTreeList::SetState(TdxTreeListState value) {
  TdxTreeListState old = FState;
  FState = value;
  if (value == tsEditing) {
    if (FInplaceEdit) FInplaceEdit->Deselect();
    // Starting an edit ends a running search, since typed characters now belong to the editor.
    EndSearch();
  }
  // What follows concerns forms being designed, and only the return from some other state to the
  // normal one.
  if (value != tsNormal || !(ComponentState() & csDesigning)) return;
  switch (old) {
    case tsColumnSizing: case tsColumnDragging: case tsColumnDown: case tsBandSizing: case tsBandDragging:
    case tsBandPanelSizing: case tsHeaderPanelSizing: case tsRowSizing:
      // A sized or moved band or column changed the form being designed.
      if (TCustomForm* form = GetParentForm(this); form && form->Designer()) form->Designer()->Modified();
      break;
    default:
      break;
  }
}

// A caption or a cell's text may come from the program's code, which may delete columns: the
// columns are counted again for each one.
void TCustomdxTreeList::GetHeaderLine(WideString& text) {
  text.clear();
  for (int i = 0, column; (column = GetFocusedAbsoluteIndex(i)) >= 0; ++i) {
    WideString caption;
    GetHeaderCaption(column, caption);
    if (i > 0) text += L'\t';
    text += caption;
  }
  text += L"\r\n";
}

// The program's code may also free the row: its line stops there and is left empty, and the
// caller's own watch tells it the row went.
void TCustomdxTreeList::GetNodeLine(TdxTreeListNode* node, WideString& text) {
  text.clear();
  TNodeFreeWatch watch(FNodeFreeWatch, node);
  // A group row has a single text across all columns, so it is written alone and without tabs.
  if (IsGroupNode(node)) {
    if (!watch.Freed) text = GetNodeString(node, 0);
  } else {
    for (int i = 0, column; !watch.Freed && (column = GetFocusedAbsoluteIndex(i)) >= 0; ++i) {
      if (i > 0) text += L'\t';
      text += GetNodeString(node, column);
    }
  }
  if (watch.Freed) text.clear();
}

void TCustomdxTreeList::UpdateNow() { UpdateWindow(Handle()); }

// ---- measures

bool TCustomdxTreeList::IsRowAutoHeightActive() {
  return !IsPreview() && GetHeaderPanelRowCount() == 1 && IsRowAutoHeight();
}

// Where the painter starts the node's text: past its tree lines, button,
// state image and node image.
int TCustomdxTreeList::GetNodeImageIndent(TdxTreeListNode* node) {
  int indent = 0, imageIndent = 0;
  GetNodeIndent(node, indent, imageIndent);
  return imageIndent;
}

// Adds up a row: its text lines, preview, grid pixels and footers, at least as high as its image.
// NoCache serves callers that try out other line heights; the stored height is then neither used
// nor replaced.
int TCustomdxTreeList::GetRowHeight(TdxTreeListNode* node, int lineHeight, bool noCache) {
  if (UseRowHeightCache() && !noCache && node && node->FRowHeight != 0) return node->FRowHeight;
  const TdxPaintWalks::TWalk walk(FPaintWalks);
  // A line count left from an earlier measure would be taken over by GetRowLineCount, so it is
  // cleared to force a new one.
  if (node) node->FRowLineCount = 0;
  bool preview = IsPreview();
  int p = preview ? GetPreviewLineCount(node) : 0;
  // Counts times heights: worked out in 64 bits, the row kept within the size bound.
  std::int64_t h = FShowGrid ? GetRowSeparatorLineWidth() : 0;
  int lines = 0;
  if (node && IsRowAutoHeightActive()) {
    int l = lineHeight;
    lines = GetRowLineCount(node, l);
    // The first line is already in LineHeight, so only the others are added: with 20 for a line,
    // 13 for the text and 3 lines, 20 + 2 * 13 = 46. A column that answered a height of its own is
    // handled by the next step.
    if (lines > 1 && l == lineHeight) lineHeight = ClampSize(lineHeight + std::int64_t(lines - 1) * FTextHeight);
    lineHeight = std::max(lineHeight, l);
  }
  bool bothGrids = FShowGrid && FShowPreviewGrid;
  bool group = node && IsGroupNode(node);
  if (group) {
    h = lineHeight + h;
  } else {
    // An ordinary row has as many lines as the header panel has rows, plus the preview lines in
    // their own font height and one pixel for the grid line above the preview.
    h += std::int64_t(GetHeaderPanelRowCount()) * lineHeight + std::int64_t(p) * FDescTextHeight +
         ((p > 0 && bothGrids) ? 1 : 0);
  }
  if (!FShowGrid && node && node->Count() > 0 && FPaintStyle == psOutlook) h += 1;
  if (p > 0 && !group) h += 2;
  // With both grids on, the default line height already contains one grid pixel, added in
  // CalcLayoutMetrics, so one is taken back here.
  if (bothGrids) h -= 1;
  h += std::int64_t(FFooterRowNodeHeight) * GetNodeFooterCount(node);
  // The image sets a lower bound and is not added, as it stands beside the text.
  if (TImageList* images = GetNodeImages(node)) h = std::max<std::int64_t>(h, images->Height());
  const int height = ClampSize(h);
  // Stored only for regular requests. A trial height kept here would be used by the next paint.
  if (!noCache && node) {
    node->FRowHeight = height;
    node->FRowLineCount = lines;
  }
  return height;
}

namespace {

// Walks the visible column order: header rows of the panel, then the bands
// that have that row, then the row's columns. Visit answers true to stop.
template <class F>
void ForEachVisibleColumn(TCustomdxTreeList& tree, F&& visit) {
  int panelRows = tree.GetHeaderPanelRowCount();
  int bands = tree.GetVisibleBandCount();
  for (int r = 0; r < panelRows; ++r)
    for (int b = 0; b < bands; ++b) {
      // Bands may have fewer header rows than the panel; those without this row are passed over,
      // so the order runs across the bands row by row.
      if (tree.GetHeaderRowCount(b) <= r) continue;
      for (int c = 0, n = tree.GetHeaderColCount(b, r); c < n; ++c)
        if (visit(tree.GetHeaderAbsoluteIndex(b, r, c))) return;
    }
}

}  // namespace

// Answers the largest line count of the row's columns and raises LineHeight to the tallest height
// one of them asks for. A count already stored with a measured height is reused, which keeps a
// paint from measuring the texts twice.
int TCustomdxTreeList::GetRowLineCount(TdxTreeListNode* node, int& lineHeight) {
  if (node->FRowHeight != 0 && node->FRowLineCount != 0) return node->FRowLineCount;
  if (IsGroupNode(node)) return 1;
  bool bothGrids = FShowGrid && FShowPreviewGrid;
  bool invert = IsInvertSelect();
  // Stays at -1 when no column is shown, which the caller's test for more than one line treats as
  // a plain row.
  int result = -1;
  int largest = lineHeight;
  // In visible order: the first shown header is the one the tree indent takes its room from.
  std::vector<int> headers;
  ForEachVisibleColumn(*this, [&](int a) {
    headers.push_back(a);
    return false;
  });
  for (std::size_t k = 0; k < headers.size(); ++k) {
    int a = headers[k];
    WideString text;
    // The text may come from the program's code, which may free rows: the measure ends then.
    FPaintWalks.Raise([&] { GetCellText(node, a, text); });
    // The width must be the one the painter will use, or the text would wrap differently on
    // screen. So the tree indent comes off the first column, a pixel off the outer columns for the
    // inverted frame, and one for the grid line.
    int w = GetHeaderWidth(a);
    if (k == 0) w -= GetNodeImageIndent(node);
    if (invert && (k == 0 || k + 1 == headers.size())) w -= 1;
    if (bothGrids) w -= 1;
    int h = lineHeight, count = 0;
    if (ColumnCalcLineCount(node, a, h, count, bothGrids, invert, FMaxRowLineCount, FTextHeight, w, text))
      h = ClampSize(std::int64_t(h) + (bothGrids ? 1 : 0) + (invert ? 2 : 0));  // a handler may answer any height
    largest = std::max(largest, h);
    result = std::max(result, count);
  }
  // The height goes back through the reference even when no column has more than one line.
  lineHeight = largest;
  return result;
}

bool TCustomdxTreeList::ColumnCalcLineCount(TdxTreeListNode*, int, int&, int&, bool, bool, int, int, int,
                                            const WideString&) {
  return false;
}

int TCustomdxTreeList::GetLineHeightForRowHeight(TdxTreeListNode* node, int height) {
  // A height below the minimum cannot hold a line, so the present line height is answered.
  if (!node || height < FMinRowHeight) return FRowHeight;
  // Rows and lines stay within the size bound: no taller height can fit more.
  height = std::min(height, kMaxSize);
  int result = FMinRowHeight;
  // Tries line heights one by one and keeps the last whose full row still fits; footers and
  // previews make a direct formula unreliable. The count of tries bounds the loop, and the
  // measures are made without storing them.
  for (int h = FMinRowHeight, tries = height - FMinRowHeight + 1; tries > 0; ++h, --tries) {
    if (GetRowHeight(node, h, true) > height) break;
    result = h;
  }
  return result;
}

int TCustomdxTreeList::GetColumnLineHeight(TCanvas& canvas, int column) {
  if (!IsColumnFontAssigned(column)) return 0;
  canvas.Font().Assign(GetColumnFont(column));
  // The same 3 pixels are added to the list's own text height for FMinRowHeight, so a column font
  // is compared on equal terms. Without a font of its own a column answers 0 and raises nothing.
  return canvas.TextHeight(L"Wg") + 3;
}

int TCustomdxTreeList::GetRowLineHeight(TCanvas& canvas) {
  int result = 0;
  for (int i = 0, n = GetValueCount(); i < n; ++i)
    if (IsHeaderVisible(i)) result = std::max(result, GetColumnLineHeight(canvas, i));
  return result;
}

int TCustomdxTreeList::GetPreviewLineCount(TdxTreeListNode* node) {
  // Without a node the set number of lines is answered, unmeasured.
  if (!node) return FPreviewLines;
  if (!IsAutoCalcPreviewLines()) return std::max(0, FPreviewLines);
  WideString text;
  GetPreviewText(node, text);
  // With automatic counting an empty text takes no room at all; with a fixed count the lines are
  // reserved whatever the text is.
  if (text.empty()) return 0;
  int height = 0;
  // FPreviewLines acts as an upper limit here, where -1 means no limit.
  int lines = CalcTextLines(text, GetPreviewWidth(node) - FIndentDesc, FDescTextHeight, height, 0, false,
                            FPreviewFont, FPreviewLines);
  return std::max(0, lines);
}

int TCustomdxTreeList::GetNodeFooterCount(TdxTreeListNode* node) {
  if (!node || !IsRowFooter() || node->Count() > 0) return 0;
  int count = 0;
  // Footers belong under the last leaf of a level. The climb goes on while the node is the last of
  // its siblings: a leaf at level 2 that ends both its parent's and its grandparent's children
  // asks about levels 1 and 0.
  int level = node->Level() - 1;  // the parent's, counted down on the way up
  for (TdxTreeListNode* n = node; n->Parent() && n->IsLast(); n = n->Parent(), --level)
    if (IsLevelFooter(level)) ++count;
  return count;
}

// Answers the level that footer number K closes, counting from the deepest at 0, or -1 when the
// node has fewer footers.
int TCustomdxTreeList::GetNodeFooterLevel(TdxTreeListNode* node, int k) {
  if (!node || !IsRowFooter() || node->Count() > 0) return -1;
  int level = node->Level() - 1;  // the parent's, counted down on the way up
  for (TdxTreeListNode* n = node; n->Parent() && n->IsLast(); n = n->Parent(), --level)
    if (IsLevelFooter(level) && k-- == 0) return level;
  return -1;
}

// The same climb as the two above, done once for all the levels. They come out in falling order,
// which FootersAboveLevel relies on.
std::vector<int> TCustomdxTreeList::GetNodeFooterLevels(TdxTreeListNode* node) {
  std::vector<int> levels;
  if (!node || !IsRowFooter() || node->Count() > 0) return levels;
  int level = node->Level() - 1;  // the parent's, counted down on the way up
  for (TdxTreeListNode* n = node; n->Parent() && n->IsLast(); n = n->Parent(), --level)
    if (IsLevelFooter(level)) levels.push_back(level);
  return levels;
}

// Answers -1 for a node that ends no level, which is different from 0 footers. For footers at 2, 1
// and 0, asking about level 1 gives 1.
int TCustomdxTreeList::GetNodeFooterCountBelow(TdxTreeListNode* node, int level) {
  if (!node || node->Count() > 0 || !node->IsLast()) return -1;
  const std::vector<int> levels = GetNodeFooterLevels(node);
  return int(std::count_if(levels.begin(), levels.end(), [level](int footerLevel) { return footerLevel < level; }));
}

namespace {

// The largest sum of a column measure over a band's header rows, in 64 bits, within the extent.
template <class F>
int WidestHeaderRow(TCustomdxTreeList& tree, int band, F&& measure) {
  std::int64_t widest = 0;
  for (int row = 0, rows = tree.GetHeaderRowCount(band); row < rows; ++row) {
    std::int64_t sum = 0;
    for (int col = 0, cols = tree.GetHeaderColCount(band, row); col < cols; ++col)
      sum += measure(tree.GetHeaderAbsoluteIndex(band, row, col));
    widest = std::max(widest, sum);
  }
  return ClampSize(widest, 0, kMaxExtent);
}

// Total shared out in proportion to Weights (equally when they add up to 0), each share rounded
// down and the last taking the rest: the shares add up to Total and none is negative.
std::vector<int> ShareOutInProportion(int total, const std::vector<int>& weights) {
  // Shares 100 over three equal weights as 33, 33 and 34: rounding down leaves a rest, and the
  // last share takes it, so no pixel is lost or gained.
  std::vector<int> shares(weights.size(), 0);
  if (weights.empty()) return shares;
  std::int64_t sum = 0;
  for (int w : weights) sum += std::max(w, 0);
  const std::int64_t whole = std::max(total, 0);
  std::int64_t given = 0;
  for (std::size_t i = 0; i + 1 < weights.size(); ++i) {
    // With weights that add up to 0 each counts as 1, and the division below uses their number as
    // the sum.
    const std::int64_t weight = sum > 0 ? std::max(weights[i], 0) : 1;
    shares[i] = int(whole * weight / (sum > 0 ? sum : std::int64_t(weights.size())));
    given += shares[i];
  }
  shares.back() = int(whole - given);
  return shares;
}

}  // namespace

int TCustomdxTreeList::GetBandMinWidth(int band) {
  // A band that may not be sized has its stored width as its least. In both cases the band cannot
  // become narrower than its widest header row at the columns' minimum widths.
  const int stored = IsBandSizing(band) ? GetBandMinWidthStored(band) : GetBandWidthStored(band);
  return std::max(stored, WidestHeaderRow(*this, band, [this](int column) { return GetColumnMinWidth(column); }));
}

int TCustomdxTreeList::GetBandNaturalWidth(int band) {
  int width = 0;
  if (IsBandHeaderWidth()) width = WidestHeaderRow(*this, band, [this](int column) { return GetColumnWidth(column); });
  // A band without headers, or whose columns have no width, falls back on its own stored width.
  if (width == 0) width = GetBandWidthStored(band);
  return std::max(width, GetBandMinWidth(band));
}

// Works out the widths of all bands on each call, so loops over bands should take GetBandWidths
// once instead. An index out of range gets the natural width.
int TCustomdxTreeList::GetBandWidth(int band) {
  const std::vector<int> widths = GetBandWidths();
  return band >= 0 && band < int(widths.size()) ? widths[std::size_t(band)] : GetBandNaturalWidth(band);
}

std::vector<int> TCustomdxTreeList::GetBandWidths() {
  const int count = std::max(GetVisibleBandCount(), 0);
  // The extra width belongs to band 0 but is not part of the widths returned; callers add it where
  // they need it.
  const int e = ClampSize(GetBandsExtraWidth(), 0, kMaxExtent);
  std::vector<int> natural(std::size_t(count), 0), minimum(std::size_t(count), 0);
  std::int64_t n = 0, m = 0;
  for (int i = 0; i < count; ++i) {
    natural[std::size_t(i)] = GetBandNaturalWidth(i);
    minimum[std::size_t(i)] = GetBandMinWidth(i);
    n += natural[std::size_t(i)];
    m += minimum[std::size_t(i)];
  }
  // Content past the extent is shared out over it, so that every band keeps a place of its own.
  if (!IsAutoWidth()) return e + n <= kMaxExtent ? natural : ShareOutInProportion(kMaxExtent - e, natural);
  // Reaches GetBandsWidth only with automatic width on, while that method asks for the band widths
  // only with it off, so the two do not call each other endlessly.
  const std::int64_t t = GetBandsWidth() - e;
  // If even the least widths do not fit, each band is squeezed in proportion to its natural width,
  // below its minimum.
  if (m > t) return ShareOutInProportion(int(t), natural);
  // Bands of no natural width at all share the width equally.
  std::vector<int> weights = natural;
  if (n == 0) std::fill(weights.begin(), weights.end(), 1), n = count;
  std::int64_t d2 = 0;
  // Adds the weights of the sizable bands whose plain share is larger than their minimum. These
  // are the bands that can give way when others are held at their minimum.
  for (int i = 0; i < count; ++i)
    if (IsBandSizing(i) && MulDiv64(t, weights[std::size_t(i)], n) > minimum[std::size_t(i)]) d2 += weights[std::size_t(i)];
  std::vector<int> widths(std::size_t(count), 0);
  std::int64_t given = 0;
  for (int i = 0; i + 1 < count; ++i) {
    const std::int64_t weight = weights[std::size_t(i)], least = minimum[std::size_t(i)];
    // Example with t 150, natural widths 60, 40, 100 and minimums 60, 10, 10: the first band's
    // share of 45 is too small, so it gets 60; the second gets 10 + 70 * 40 / 140 = 30; the last
    // takes the remaining 60.
    const std::int64_t share = MulDiv64(t, weight, n);
    std::int64_t w = share;
    if (!IsBandSizing(i))
      w = natural[std::size_t(i)];
    else if (d2 != n)
      w = share <= least || d2 == 0 ? least : least + MulDiv64(t - m, weight, d2);
    widths[std::size_t(i)] = ClampSize(w, 0, kMaxExtent);
    given += widths[std::size_t(i)];
  }
  if (count > 0) widths.back() = ClampSize(t - given, 0, kMaxExtent);  // the last band takes the rest
  return widths;
}

int TCustomdxTreeList::GetBandsWidth() {
  int count = GetVisibleBandCount();
  if (count <= 0) return 0;
  const std::int64_t e = ClampSize(GetBandsExtraWidth(), 0, kMaxExtent);
  if (!IsAutoWidth()) {
    std::int64_t sum = e;
    for (int w : GetBandWidths()) sum += w;
    return ClampSize(sum, 0, kMaxExtent);
  }
  std::int64_t minimum = e;
  bool anySizable = false;
  for (int i = 0; i < count; ++i) {
    minimum += GetBandMinWidth(i);
    anySizable = anySizable || IsBandSizing(i);
  }
  RECT r;
  GetClientAreaRect(r);
  const int client = r.right - r.left;
  // The bands fill the client area unless it is smaller than their minimum or no band can be
  // sized; then the sum of the minimums counts and the list scrolls.
  return ClampSize((client < minimum || !anySizable) ? minimum : client, 0, kMaxExtent);
}

void TCustomdxTreeList::GetClientAreaRect(RECT& rect) {
  rect = ClientRect();
  if (FShowIndicator) rect.left += GetIndicatorWidth();
  rect.bottom -= FStatusHeight;
}

// Answers the widths of one header row so that they add up to Width. For band 0 the extra width is
// set aside first and given to the first header at the end.
std::vector<int> TCustomdxTreeList::GetHeaderRowWidths(int band, int row, int width) {
  const int cols = std::max(GetHeaderColCount(band, row), 0);
  const int extra = band == 0 ? ClampSize(GetBandsExtraWidth(), 0, width) : 0;
  const std::size_t size = std::size_t(cols);
  std::vector<int> headers(size), widths(size), minimums(size);
  std::vector<bool> sizing(size);
  std::int64_t s = 0, smin = 0, fixed = 0;
  for (int col = 0; col < cols; ++col) {
    const int h = headers[std::size_t(col)] = GetHeaderAbsoluteIndex(band, row, col);
    widths[std::size_t(col)] = GetColumnWidth(h);
    minimums[std::size_t(col)] = GetColumnMinWidth(h);
    sizing[std::size_t(col)] = GetColumnSizing(h);
    s += widths[std::size_t(col)];
    smin += minimums[std::size_t(col)];
    // The least room the row can do with: the minimum of each sizable header and the full width of
    // each fixed one.
    fixed += sizing[std::size_t(col)] ? minimums[std::size_t(col)] : widths[std::size_t(col)];
  }
  std::int64_t t = std::max(width - extra, 0);
  std::vector<int> result;
  if (fixed > t) {
    // Headers that cannot fit the band even at their least (a band shared out over the extent)
    // share it in proportion.
    result = ShareOutInProportion(int(t), widths);
  } else {
    // Headers of no width at all share the band equally.
    std::vector<int> weights = widths;
    // Headers without any width count as equals; s must then be their number, so that the shares
    // still add up.
    if (s == 0) std::fill(weights.begin(), weights.end(), 1), s = cols;
    const auto share = [&](std::int64_t part, std::int64_t weight, std::int64_t whole) {
      return whole > 0 ? MulDiv64(part, weight, whole) : 0;
    };
    // D2 sums the weights of the sizable headers whose share reaches their minimum, and C notes
    // that at least one falls short and will have to be lifted at the cost of the others.
    std::int64_t d2 = 0;
    bool c = false;
    for (int col = 0; col < cols; ++col) {
      if (!sizing[std::size_t(col)]) continue;
      if (share(t, weights[std::size_t(col)], s) >= minimums[std::size_t(col)])
        d2 += weights[std::size_t(col)];
      else
        c = true;
    }
    result.assign(size, 0);
    std::int64_t given = 0;
    for (int col = 0; col + 1 < cols; ++col) {
      const std::int64_t w = widths[std::size_t(col)], weight = weights[std::size_t(col)], least = minimums[std::size_t(col)];
      std::int64_t r;
      if (!sizing[std::size_t(col)]) {
        // A fixed header keeps its width, and its part leaves the totals, so the headers after it
        // share what is left. With 500 for widths 100 (fixed), 50 and 150, the second gets 400 *
        // 50 / 200 = 100 and the last 300.
        r = w;
        t -= w;
        s -= weight;
        smin -= least;
      } else {
        const std::int64_t own = share(t, weight, s);
        // If the remaining weight belongs wholly to headers that reach their minimum, the plain
        // proportion holds. Otherwise short ones get their minimum, and the rest get theirs plus a
        // part of what is left over.
        if (d2 == s)
          r = own;
        else if (own <= least)
          r = least;
        else if (c && d2 > 0)
          r = least + MulDiv64(t - smin, weight, d2);
        else
          r = own;
      }
      result[std::size_t(col)] = ClampSize(r, 0, kMaxExtent);
      given += result[std::size_t(col)];
    }
    // The last header takes what remains, so rounding in the others leaves no gap at the band's
    // right edge.
    if (cols > 0) result.back() = ClampSize(std::int64_t(width) - extra - given, 0, kMaxExtent);
  }
  // Given back only after the sharing: the tree's indent widens the first header and must not draw
  // room from its neighbours.
  if (cols > 0) result.front() += extra;
  return result;
}

int TCustomdxTreeList::GetHeaderWidth(int column) {
  const int band = GetVisibleBandIndex(GetColumnBandIndex(column));
  const int row = GetColumnRowIndex(column);
  // The width handed on has to include band 0's extra, as GetHeaderRowWidths takes it off again.
  const int width = GetBandWidth(band) + (band == 0 ? ClampSize(GetBandsExtraWidth(), 0, kMaxExtent) : 0);
  const std::vector<int> widths = GetHeaderRowWidths(band, row, width);
  for (int col = 0; col < int(widths.size()); ++col)
    if (GetHeaderAbsoluteIndex(band, row, col) == column) return widths[std::size_t(col)];
  return widths.empty() ? 0 : widths.back();
}

int TCustomdxTreeList::GetHeaderLineCount(int band, int row, int col) {
  int panelRows = GetHeaderPanelRowCount();
  // Only headers in their band's bottom row may stretch; the ones above have another header right
  // under them.
  if (row != GetHeaderRowCount(band) - 1) return 1;
  int lines = GetHeaderMaxLineCount(GetHeaderAbsoluteIndex(band, row, col));
  // Zero asks for all the rows down to the panel's bottom. With 3 panel rows, a header in row 1
  // starts at 3 lines and is cut to the 2 that are left.
  if (lines == 0) lines = panelRows;
  return row + lines > panelRows ? panelRows - row : lines;
}

// The offset of a scrolling band within the scrolled content, as compared with FLeftCoord. Fixed
// bands do not scroll and answer 0, as does a list with fewer than two bands.
int TCustomdxTreeList::GetBandLeft(int band) {
  int count = GetVisibleBandCount();
  if (count < 2 || band < 0 || band >= count || band == GetFixedLeftBandIndex() || band == GetFixedRightBandIndex())
    return 0;
  int start = GetFixedLeftBandIndex() >= 0 ? GetFixedLeftBandIndex() + 1 : 0;
  const std::vector<int> widths = GetBandWidths();
  int left = 0;  // the widths add up within the extent
  for (int i = start; i < band; ++i) left += widths[std::size_t(i)];
  // If band 0 scrolls too, the bands after it start behind its extra width; with a fixed left band
  // that width lies outside the scrolled part.
  if (start == 0 && band > 0) left += GetBandsExtraWidth();
  return left;
}

int TCustomdxTreeList::GetScrollingWidth() {
  int width = GetBandsWidth();
  // A fixed left band is always band 0 in the layout, so its extra width leaves the scrolling part
  // together with it.
  if (int left = GetFixedLeftBandIndex(); left >= 0) width -= GetBandWidth(left) + GetBandsExtraWidth();
  if (int right = GetFixedRightBandIndex(); right >= 0) width -= GetBandWidth(right);
  return width;
}

void TCustomdxTreeList::GetScrollingArea(RECT& rect) {
  GetClientAreaRect(rect);
  rect.top += FGroupPanelHeight;
  if (IsAutoWidth()) return;
  if (int left = GetFixedLeftBandIndex(); left >= 0) rect.left += GetBandWidth(left) + GetBandsExtraWidth();
  if (int right = GetFixedRightBandIndex(); right >= 0) rect.right -= GetBandWidth(right);
}

int TCustomdxTreeList::GetPreviewWidth(TdxTreeListNode* node) {
  return GetBandsWidth() - (FShowGrid ? 1 : 0) - GetNodeImageIndent(node);
}

void TCustomdxTreeList::ScrollHorz(int dx) {
  if (!HandleAllocated()) return;
  RECT area;
  GetScrollingArea(area);
  // The same rectangle limits both what moves and what may be drawn on, so fixed bands and the
  // indicator stay put. The uncovered strip is invalidated and painted by the next paint.
  ScrollWindowEx(Handle(), dx, 0, &area, &area, nullptr, nullptr, SW_INVALIDATE);
}

void TCustomdxTreeList::ScrollVert(int dy) {
  if (!HandleAllocated()) return;
  RECT area;
  GetCellsArea(area);
  ScrollWindowEx(Handle(), 0, dy, &area, &area, nullptr, nullptr, SW_INVALIDATE);
  // The dots of tree lines lie on fixed pixels of the window, and scrolled copies may land on the
  // wrong ones. The tree column is therefore painted again in full.
  if (FPaintStyle == psStandard && FTreeLineStyle == tlDot && GetVisibleBandCount() > 0) {
    RECT tree = area;
    tree.right = tree.left + GetBandWidth(0) + GetBandsExtraWidth();
    if (GetFixedLeftBandIndex() < 0) OffsetRect(&tree, -FLeftCoord, 0);
    InvalidateRect(Handle(), &tree, FALSE);
  }
}

// ---- draw info and cell geometry

bool SpansOverlap(int a1, int a2, int b1, int b2) {
  // Both ends count as part of a span, so 0 to 10 and 10 to 20 overlap. The last term covers a
  // first span that encloses the second.
  return (a1 >= b1 && a1 <= b2) || (a2 >= b1 && a2 <= b2) || (a1 < b1 && a2 > b2);
}

bool IsZeroRect(const RECT& r) { return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0; }

namespace {

bool IsEmptyArea(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// R cut to the horizontal span [Left, Right).
RECT CutToSpan(RECT r, int left, int right) {
  // A rectangle outside the span comes out with its right edge left of its left one; callers test
  // for overlap first or for an empty area after.
  r.left = std::max(r.left, LONG(left));
  r.right = std::min(r.right, LONG(right));
  return r;
}

}  // namespace

// Stacks the parts from the top: group panel, bands, headers, new item row and cells, with the
// footer and the status line taken off the bottom. Heights of 0 make a part vanish without special
// cases.
void TCustomdxTreeList::CalcRectInfo(TdxGridDrawInfo& info, bool includeAll) {
  FreeDrawInfo(info);
  info = TdxGridDrawInfo{};
  // Without a window the control's own size stands in, so that measures work before the window is
  // made.
  info.CRect = HandleAllocated() ? ClientRect() : RECT{0, 0, Width(), Height()};
  // For an export the area is as wide as the bands, whatever the window shows.
  if (includeAll) info.CRect.right = GetBandsWidth();
  const RECT& c = info.CRect;
  // Without ShowIndicator there is no indicator column, whatever its stored width.
  int w = FShowIndicator ? GetIndicatorWidth() : 0;
  int g = FGroupPanelHeight, b = FBandHeight, h = FHeaderHeight, n = FNewItemRowHeight;
  int f = FFooterHeight, s = FStatusHeight;
  // An indicator wider than the area leaves the panels beside it empty, never inverted.
  const LONG right = std::max<LONG>(c.right, c.left + w);
  if (g > 0) info.GroupPanelRect = RECT{c.left, c.top, c.right, c.top + g};
  info.BandRect = RECT{c.left + w, c.top + g, right, c.top + g + b};
  if (w > 0) info.BandButtonRect = RECT{info.BandRect.left - w, info.BandRect.top, info.BandRect.left, info.BandRect.bottom};
  info.HeaderRect = RECT{c.left + w, c.top + g + b, right, c.top + g + b + h};
  if (w > 0)
    info.HeaderButtonRect =
        RECT{info.HeaderRect.left - w, info.HeaderRect.top, info.HeaderRect.left, info.HeaderRect.bottom};
  if (n > 0) info.NewItemRowRect = RECT{c.left, c.top + g + b + h, c.right, c.top + g + b + h + n};
  info.CellsRect = RECT{c.left + w, c.top + g + b + h + n, right, c.bottom - f - s};
  // In a window too low for its panels the cells are empty, and the footer follows directly under
  // them instead of overlapping the headers.
  if (info.CellsRect.bottom < info.CellsRect.top) info.CellsRect.bottom = info.CellsRect.top;
  info.IndicatorRect = RECT{c.left, info.CellsRect.top, info.CellsRect.left, info.CellsRect.bottom};
  info.FooterRect = RECT{c.left, info.CellsRect.bottom, c.right, info.CellsRect.bottom + f};
  info.StatusRect = RECT{c.left, info.FooterRect.bottom, c.right, info.FooterRect.bottom + s};
}

void TCustomdxTreeList::FreeDrawInfo(TdxGridDrawInfo& info) {
  info.RowsInfo = {};
  info.EmptyRectsInfo = {};
  info.HeadersInfo = {};
  info.BandsInfo = {};
}

// Steps shared by the screen and the export: bands, headers and empty header areas.
void TCustomdxTreeList::LayoutBandsAndHeaders(TdxGridDrawInfo& info) {
  int visibleBands = GetVisibleBandCount();
  info.BandsInfo.reserve(std::size_t(std::max(visibleBands, 0)));
  // A value of -1 means there is no such band; the painters test these indexes and not the
  // rectangles.
  info.FixedBandLeftIndex = info.FixedBandRightIndex = info.FixedBandPrevRightIndex = -1;
  int total = GetBandsWidth();
  int extra = GetBandsExtraWidth();
  const std::vector<int> widths = GetBandWidths();
  const auto bandWidth = [&](int band) { return band >= 0 && band < int(widths.size()) ? widths[std::size_t(band)] : 0; };
  int scrollLeft = info.BandRect.left, scrollRight = info.BandRect.right;
  int last = visibleBands - 1, first = 0;
  // The lines of fixed bands end above the new item row's separator, which runs across all the
  // bands.
  int separator = FNewItemRowHeight > 0 ? FNewItemRowSeparatorHeight : 0;
  if (visibleBands > 0 && GetFixedLeftBandIndex() != -1) {
    int w = bandWidth(0) + extra;
    // The scrolling bands begin where the fixed one ends, its dividing line included.
    scrollLeft += w;
    info.FixedBandLeftRect =
        RECT{info.BandRect.left, info.BandRect.top, info.BandRect.left + w, info.CellsRect.top - separator};
    // The line comes off the band only as far as the band is wide: a narrower band is empty, not inverted.
    RECT band{info.BandRect.left, info.BandRect.top,
              std::max<LONG>(info.BandRect.left, info.FixedBandLeftRect.right - FFixedBandLineWidth),
              info.BandRect.bottom};
    info.BandsInfo.push_back({0, band, band});
    info.FixedBandLeftIndex = 0;
    first = 1;
  }
  if (total < info.BandRect.right - info.BandRect.left) {
    // Bands narrower than the window end early, and the strip beside them becomes EmptyRectRight,
    // which is filled with the window colour.
    info.BandRect.right = info.HeaderRect.right = info.BandRect.left + total;
    info.EmptyRectRight = RECT{info.BandRect.right, info.BandRect.top, info.CRect.right, info.CellsRect.bottom};
    if (!IsEmptyArea(info.NewItemRowRect)) info.NewItemRowRect.right = info.EmptyRectRight.left;
    scrollRight = info.BandRect.right;
  }
  int fixedRight = visibleBands > 0 ? GetFixedRightBandIndex() : -1;
  if (fixedRight != -1) {
    int w = bandWidth(fixedRight);
    info.FixedBandRightRect =
        RECT{info.BandRect.right - w, info.BandRect.top, info.BandRect.right, info.CellsRect.top - separator};
    // A fixed right band may not slide over the left one or the indicator. In a narrow window it
    // is pushed to the right, out of sight if need be, and keeps its width.
    LONG floor = std::max(info.FixedBandLeftRect.right, info.IndicatorRect.right);
    if (info.FixedBandRightRect.left < floor) {
      info.FixedBandRightRect.left = floor;
      info.FixedBandRightRect.right = floor + w;
    }
    info.FixedBandRightIndex = fixedRight;
    last = fixedRight - 1;
    scrollRight = info.FixedBandRightRect.left;
  }
  // Scrolling bands; the loop compares the band offset with the client
  // coordinate of the right end, so it may visit bands past the visible span.
  int x = -FLeftCoord;
  for (int i = first; i <= last && x <= scrollRight; ++i) {
    int w = bandWidth(i) + (i == 0 ? extra : 0);
    if (SpansOverlap(x, x + w, 0, scrollRight - scrollLeft)) {
      // The band keeps its true rectangle, with a second one cut to the scrolling part. Headers
      // are placed by the first and drawn within the second.
      RECT band{scrollLeft + x, info.BandRect.top, scrollLeft + x + w, info.BandRect.bottom};
      info.BandsInfo.push_back({i, band, CutToSpan(band, scrollLeft, scrollRight)});
    }
    x += w;
    if (fixedRight != -1) info.FixedBandPrevRightIndex = i;
  }
  if (fixedRight != -1) {
    // As at the left: the line comes off the band only as far as the band is wide.
    RECT band{std::min<LONG>(info.FixedBandRightRect.left + FFixedBandLineWidth, info.FixedBandRightRect.right),
              info.BandRect.top, info.FixedBandRightRect.right, info.BandRect.bottom};
    RECT clip = band;
    clip.right = info.BandRect.right;
    info.BandsInfo.push_back({fixedRight, band, clip});
  }

  // Headers: the tables get their exact sizes first.
  std::size_t headerCount = 0, emptyCount = 0;
  for (const TdxGridBandDrawInfo& band : info.BandsInfo) {
    int rows = GetHeaderRowCount(band.Index);
    if (rows == 0) ++emptyCount;
    for (int r = 0; r < rows; ++r) headerCount += std::size_t(std::max(GetHeaderColCount(band.Index, r), 0));
  }
  info.HeadersInfo.reserve(headerCount);
  info.EmptyRectsInfo.reserve(emptyCount);
  int panelRows = GetHeaderPanelRowCount();
  int h = FHeaderRowHeight;
  for (const TdxGridBandDrawInfo& band : info.BandsInfo) {
    int v = band.Index;
    const RECT& br = band.BandRect;
    const RECT& clip = band.BandClipRect;
    int rows = GetHeaderRowCount(v);
    // Header rows run down from the band's bottom, in 64 bits and no farther than the extent.
    const auto rowTop = [&](int k) { return LONG(br.bottom + ClampSize(std::int64_t(h) * k, 0, kMaxExtent)); };
    if (rows == 0) {
      RECT r{br.left, br.bottom, br.right, rowTop(panelRows)};
      // The flag tells that the area was cut on its right, in which case the row painter draws no
      // grid line there, as the band's true edge is out of sight.
      if (SpansOverlap(r.left, r.right, clip.left, clip.right))
        info.EmptyRectsInfo.push_back({v, CutToSpan(r, clip.left, clip.right), clip.right < br.right});
      continue;
    }
    for (int r = 0; r < rows; ++r) {
      // One call yields the whole row of widths. Asking GetHeaderWidth for each header would
      // repeat the full distribution for each one.
      const std::vector<int> widths = GetHeaderRowWidths(v, r, br.right - br.left);
      const int n = int(widths.size());
      int cx = 0;
      for (int c = 0; c < n; ++c) {
        int a = GetHeaderAbsoluteIndex(v, r, c);
        int w = widths[std::size_t(c)];
        int lines = GetHeaderLineCount(v, r, c);
        RECT rect{br.left + cx, rowTop(r), br.left + cx + w, rowTop(r + lines)};
        cx += w;
        if (!SpansOverlap(rect.left, rect.right, clip.left, clip.right)) continue;
        TdxGridHeaderDrawInfo header;
        header.AbsoluteIndex = a;
        header.BandIndex = v;
        header.RowIndex = r;
        header.ColIndex = c;
        header.LineCount = lines;
        header.MultiLine = GetHeaderMultiLine(a);
        header.FirstColumn = c == 0;
        header.LastColumn = c == n - 1;
        header.LeftEdgeColumn = c == 0 && v == 0;
        header.RightEdgeColumn = c == n - 1 && v == last;
        header.HeaderRect = rect;
        header.HeaderClipRect = CutToSpan(rect, clip.left, clip.right);
        // A header that stops above the panel's bottom leaves a gap, recorded here so that the
        // header painter and the row painter can fill it.
        if (r == rows - 1 && r + lines < panelRows)
          header.HeaderEmptyRect = RECT{header.HeaderClipRect.left, rowTop(r + lines), header.HeaderClipRect.right,
                                        rowTop(panelRows)};
        info.HeadersInfo.push_back(header);
      }
    }
  }
}

namespace {

// The footer bands [First, Last) of a row that meet the clip of DC (all of them when All): a deep
// leaf has a band per level, few of which show.
struct TFooterBands {
  int First = 0, Last = 0;
};
TFooterBands FooterBandsShown(HDC dc, bool all, int footerTop, int count, int bandHeight) {
  if (all) return {0, count};
  RECT clip;
  const int kind = bandHeight > 0 ? GetClipBox(dc, &clip) : NULLREGION;
  // If the clip cannot be read, all bands are drawn; too much drawing is harmless, too little is
  // not.
  if (kind == ERROR) return {0, count};
  if (kind == NULLREGION) return {};
  const std::int64_t from = std::int64_t(clip.top) - footerTop, to = std::int64_t(clip.bottom) - footerTop;
  if (to <= 0) return {};
  // With the footers starting at 100, bands of 20 and a clip from 130 to 171, the offsets are 30
  // and 71, which gives bands 1 to 3. The clip's end is exclusive, hence the 1 taken off.
  return {int(std::clamp<std::int64_t>(std::max<std::int64_t>(from, 0) / bandHeight, 0, count)),
          int(std::clamp<std::int64_t>((to - 1) / bandHeight + 1, 0, count))};
}

// How many of a row's footers close a level above Level: its last ones, the levels running
// from the deepest down.
int FootersAboveLevel(const TdxGridRowDrawInfo& row, int level) {
  // The levels fall from the deepest, so a binary search finds the cut. For levels 3, 1, 0 and
  // level 2, two footers lie above.
  const auto first = std::partition_point(row.FooterLevels.begin(), row.FooterLevels.end(),
                                          [level](int footerLevel) { return footerLevel >= level; });
  return int(row.FooterLevels.end() - first);
}

// The height Count footer bands take at the bottom of the row's footer area, within it.
int FooterBandsHeight(const TdxGridRowDrawInfo& row, int count, int bandHeight) {
  return ClampSize(std::int64_t(count) * bandHeight, 0, row.RowFooterHeight);
}

TdxGridRowDrawInfo MakeRowInfo(TCustomdxTreeList& tree, TdxTreeListNode* node, bool selected) {
  TdxGridRowDrawInfo row;
  row.Node = node;
  row.IsSelected = selected;
  // Measured first, which stores the height and the line count in the node; the request for the
  // line count further down can then reuse them.
  row.RowHeight = tree.GetRowHeight(node, tree.RowHeight(), false);
  row.FooterLevels = tree.GetNodeFooterLevels(node);
  row.RowFooterCount = int(row.FooterLevels.size());
  // Within the row above its separator, the row's height being clamped: many footers of a
  // large height fill it.
  const int separator = tree.FShowGrid ? tree.GetRowSeparatorLineWidth() : 0;
  // A row whose height was clamped may be lower than its footers ask for. The footer area then
  // ends at the separator instead of reaching above the row's top.
  row.RowFooterHeight = ClampSize(std::int64_t(row.RowFooterCount) * tree.FFooterRowNodeHeight, 0,
                                  std::max(row.RowHeight - separator, 0));
  row.IndicatorKind = tree.GetRowIndicatorKind(node, node->Selected());
  row.PreviewLineCount = tree.IsPreview() ? tree.GetPreviewLineCount(node) : 0;
  int lineHeight = tree.RowHeight();
  // A value of -1 says that heights are not automatic, so the painter judges multi-line drawing by
  // the headers alone.
  row.RowLineCount = tree.IsRowAutoHeightActive() ? tree.GetRowLineCount(node, lineHeight) : -1;
  return row;
}

}  // namespace

// Steps 10 to 14 of the layout, once the rows are known (Y is the bottom of the last row).
void TCustomdxTreeList::FinishDrawInfo(TdxGridDrawInfo& info) {
  int total = GetBandsWidth();
  bool fixedLeft = info.FixedBandLeftIndex != -1, fixedRight = info.FixedBandRightIndex != -1;
  // The pixel column of the grid's right edge. With a fixed left band the content's end does not
  // move with the scroll position, so nothing is subtracted.
  info.EdgeX = total + info.CellsRect.left - 1 - (fixedLeft ? 0 : FLeftCoord);
  if (fixedRight) info.EdgeX = std::min(info.EdgeX, int(info.CellsRect.right) - 1);
  if (GetVisibleBandCount() > 0) {
    // How far the tree column may reach, measured from the left of the cells. Without this limit a
    // deep node's indent would run over the dividing line or into the next band.
    info.IndentLimit = GetBandWidth(0) + GetBandsExtraWidth();
    if (fixedLeft)
      info.IndentLimit = std::min(info.IndentLimit, int(info.FixedBandLeftRect.right - FFixedBandLineWidth -
                                                        info.CellsRect.left));
    if (fixedRight) {
      // While band 0 scrolls, the limit set by the right band is a place in the window, so the
      // scroll position is added to bring it to the same scale.
      int k = fixedLeft ? 0 : FLeftCoord;
      info.IndentLimit = std::min(info.IndentLimit, int(k + info.FixedBandRightRect.left - info.CellsRect.left));
    }
  }
  info.RowSeparatorLineWidth = FShowGrid ? GetRowSeparatorLineWidth() : 0;
  auto emptyIfFlat = [](RECT& r) {
    // Panels without height become all zeros, so they cannot pass for real ones by their left and
    // right edges.
    if (r.bottom - r.top == 0) r = RECT{};
  };
  emptyIfFlat(info.BandRect);
  emptyIfFlat(info.BandButtonRect);
  emptyIfFlat(info.HeaderRect);
  emptyIfFlat(info.HeaderButtonRect);
}

void TCustomdxTreeList::CalcDrawInfo(TdxGridDrawInfo& info) {
  // A handler the layout raises may free what it lays out: laid out afresh then, once, and
  // after a second such handler without rows. Inside another walk the end is that walk's.
  for (int pass = 0; pass < 3; ++pass)
    if (FPaintWalks.RunOutermost([&] {
          info = TdxGridDrawInfo();
          LayOutDrawInfo(info, pass < 2);
        }))
      return;
}

void TCustomdxTreeList::LayOutDrawInfo(TdxGridDrawInfo& info, bool rows) {
  CalcRectInfo(info, false);
  LayoutBandsAndHeaders(info);
  int height = info.CellsRect.bottom - info.CellsRect.top;
  // Room for as many rows as fit at the default height, plus one cut off at the bottom. With 100
  // pixels and rows of 18 that makes 6. It also ends the loop should rows turn out lower.
  std::size_t capacity = std::size_t(height / std::max(FRowHeight, 1) + 1);
  info.RowsInfo.reserve(capacity);
  int y = info.CellsRect.top;
  // Starts at the top row, so rows scrolled away above are not measured.
  for (TdxTreeListNode* node = rows ? FTopVisibleNode : nullptr;
       node && y < info.CellsRect.bottom && info.RowsInfo.size() < capacity; node = GetNextVisible(node)) {
    info.RowsInfo.push_back(MakeRowInfo(*this, node, node->Selected()));
    y += info.RowsInfo.back().RowHeight;
  }
  FinishDrawInfo(info);
  ++FPaintStats.DrawInfos;
  FPaintStats.DrawInfoRows += int64_t(info.RowsInfo.size());
  info.EdgeY = -1;
  if (y < info.CellsRect.bottom) {
    // The rows end above the bottom of the cells: their last pixel line is kept for the grid, and
    // the area below is given to EmptyRectBottom. A value of -1 means that the rows fill the
    // cells.
    info.EdgeY = y - 1;
    info.EmptyRectBottom = RECT{info.CRect.left, y, info.EdgeX + 1, info.CellsRect.bottom};
    info.IndicatorRect.bottom = y;
  }
}

// The layout of an export: the rows from the very top, or the selected ones, regardless of the
// window. At most 500 rows are taken, which bounds the size of the picture.
void TCustomdxTreeList::CalcFullDrawInfo(TdxGridDrawInfo& info, bool selectedOnly) {
  constexpr std::size_t kMaxExportRows = 500;
  const TdxPaintWalks::TWalk walk(FPaintWalks);
  CalcRectInfo(info, true);
  LayoutBandsAndHeaders(info);
  TdxTreeListNodeList nodes;
  if (selectedOnly) {
    GetSelectedNodes(nodes);
    // The selection may be kept in any order, while the picture is to show the rows as the tree
    // has them.
    std::sort(nodes.begin(), nodes.end(),
              [](TdxTreeListNode* a, TdxTreeListNode* b) { return CompareNodePositions(a, b) < 0; });
  }
  std::size_t capacity = std::min(selectedOnly ? nodes.size() : std::size_t(GetVisibleNodeCount()), kMaxExportRows);
  info.RowsInfo.reserve(capacity);
  int y = info.CellsRect.top;
  auto add = [&](TdxTreeListNode* node) {
    // Exported rows are laid out as not selected, so that a picture of the selection is not
    // painted wholly in the highlight colour.
    info.RowsInfo.push_back(MakeRowInfo(*this, node, false));
    y += info.RowsInfo.back().RowHeight;
  };
  if (selectedOnly) {
    for (TdxTreeListNode* node : nodes)
      if (node && info.RowsInfo.size() < capacity) add(node);
  } else {
    for (TdxTreeListNode* node = TopNode(); node && info.RowsInfo.size() < capacity; node = GetNextVisible(node))
      add(node);
  }
  // The cells end where the rows do, as an export has no window height to fill.
  info.CellsRect.bottom = y;
  info.IndicatorRect.bottom = y;
  // The footer goes under the last row, so that it covers none.
  info.FooterRect = RECT{info.FooterRect.left, y, info.FooterRect.right, y + (info.FooterRect.bottom - info.FooterRect.top)};
  info.StatusRect = RECT{};
  FinishDrawInfo(info);
  info.EdgeY = -1;
}

// The rectangle of a cell in the window, or -1 on all sides if its row or header is not laid out
// there, or the node went with a handler.
RECT TCustomdxTreeList::CellRect(TdxTreeListNode* node, int column) {
  RECT result{-1, -1, -1, -1};
  int a = GetFocusedAbsoluteIndex(column);
  if (a < 0 || !node) return result;
  TdxGridDrawInfo info;
  CalcDrawInfo(info);
  RECT row;
  GetNodeRowRect(node, row);
  if (row.top < 0) return result;
  auto header = std::find_if(info.HeadersInfo.begin(), info.HeadersInfo.end(),
                             [a](const TdxGridHeaderDrawInfo& h) { return h.AbsoluteIndex == a; });
  if (header == info.HeadersInfo.end()) return result;
  int indent = 0, imageIndent = 0;
  // A node its image handlers freed has no cell.
  if (!GetNodeIndent(node, indent, imageIndent)) return result;
  int x = header->HeaderRect.left + (info.FixedBandLeftIndex == -1 ? FLeftCoord : 0);
  int cellIndent = 0;
  // Only the part of the tree indent that reaches into this header is taken off. With an indent of
  // 40, a header at offset 0 loses 40 and one that starts at offset 30 loses 10.
  if (header->BandIndex == 0 && x - info.CellsRect.left < indent) cellIndent = indent + info.CellsRect.left - x;
  // Outlook rows with children draw a line across their top when the grid is off, so their cells
  // start a pixel lower.
  int g = !FShowGrid && node->HasChildren() && FPaintStyle == psOutlook ? 1 : 0;
  int t = LinesDown(row.top, header->RowIndex, FRowHeight);
  result = RECT{header->HeaderRect.left + cellIndent, t + g, header->HeaderRect.right,
                LinesDown(t, header->LineCount, FRowHeight) + g - (FShowGrid && FShowPreviewGrid ? 1 : 0)};
  if (IsRowAutoHeightActive()) {
    auto entry = std::find_if(info.RowsInfo.begin(), info.RowsInfo.end(),
                              [node](const TdxGridRowDrawInfo& r) { return r.Node == node; });
    // With automatic heights the cell follows the row as it was laid out, less the separator and
    // the footers. A row missing from the layout keeps the height worked out above.
    if (entry != info.RowsInfo.end())
      result.bottom = result.top + entry->RowHeight - info.RowSeparatorLineWidth - entry->RowFooterHeight;
  }
  return result;
}

// Narrows the cell to what an editor may cover, leaving grid lines and selection frames visible.
// The corrections have to match those in PaintRowCells, or the editor would cover or miss a pixel
// of the frame.
RECT TCustomdxTreeList::GetEditRect(TdxTreeListNode* node, int column) {
  TNodeFreeWatch watch(FNodeFreeWatch, node);
  RECT r = CellRect(node, column);
  if (watch.Freed) return r;
  int a = GetFocusedAbsoluteIndex(column);
  if (a < 0) return r;
  int v = GetVisibleBandIndex(GetColumnBandIndex(a));
  int row = GetColumnRowIndex(a);
  int n = GetHeaderColCount(v, row);
  int c = GetColumnColIndex(a);
  int lastBand = GetVisibleBandCount() - 1;
  bool lastInRow = c == n - 1;
  if (FShowGrid && FShowPreviewGrid) {
    // The last column beside a fixed band has the thick dividing line as its edge, and no grid
    // line to leave free.
    bool fixedEdge = lastInRow && ((v == 0 && GetFixedLeftBandIndex() == 0) ||
                                   (GetFixedRightBandIndex() != -1 && v == GetFixedRightBandIndex() - 1));
    if (!fixedEdge) r.right -= 1;
  } else if (v == lastBand && lastInRow && (!IsInvertSelect() || FShowGrid)) {
    r.right -= 1;
  }
  int indent = 0, imageIndent = 0;
  if (!GetNodeIndent(node, indent, imageIndent)) return RECT{-1, -1, -1, -1};
  TdxGridDrawInfo panels;
  CalcRectInfo(panels, false);
  bool firstCell = v == 0 && c == 0;
  // The editor starts behind the node's images, even where these reach further than the indent
  // taken off in CellRect.
  if (firstCell) r.left = std::max(r.left, panels.CellsRect.left + imageIndent);
  if (IsNewItemRowActive()) {
    // The new item row has no tree column, so the indent is given back, and the rectangle moves
    // from the focused row to the new one.
    if (firstCell) r.left -= imageIndent;
    r.top = panels.NewItemRowRect.top;
    r.bottom = panels.NewItemRowRect.top + FRowHeight - (FShowGrid && FShowPreviewGrid ? 1 : 0);
  }
  if (IsInvertSelect()) {
    r.top += 1;
    r.bottom -= 1;
    if (firstCell) r.left += 1;
    if (v == lastBand && lastInRow) r.right -= 1;
  }
  return r;
}

// Gives the tree indent and the indent including the images; the answer is false when the node was
// freed on the way. With an indent of 19, a node with children at level 2 has 3 * 19 = 57, or 38
// when the root level is not shown.
bool TCustomdxTreeList::GetNodeIndent(TdxTreeListNode* node, int& indent, int& imageIndent) {
  indent = imageIndent = 0;
  if (!node) return true;
  // Levels times the indent in 64 bits: a deep node under a wide indent stays within the size bound.
  const std::int64_t level = node->Level();
  std::int64_t wide = FIndent * (level + (node->HasChildren() || FPaintStyle == psStandard ? 1 : 0));
  if (!ShowRoot()) wide -= FIndent;
  // The lower bound is negative on purpose: without the root level a top-level node can have an
  // indent below zero, which the painter needs in order to place its cells.
  indent = ClampSize(wide, -kMaxSize);
  // The state and the images are the program's to answer: a handler that frees the node ends the
  // measure at the indent.
  TNodeFreeWatch watch(FNodeFreeWatch, node);
  const int state = node->StateIndex() != -1 ? FImageStateW : 0;
  imageIndent = indent;
  if (watch.Freed) return false;
  const int image = GetNodeImageWidth(node);
  if (watch.Freed) return false;
  imageIndent = ClampSize(std::int64_t(indent) + state + image, -kMaxSize);
  return true;
}

int TCustomdxTreeList::GetNodeImageWidth(TdxTreeListNode* node) {
  TImageList* images = GetNodeImages(node);
  return images ? images->Width() : 0;
}

int TCustomdxTreeList::GetNodeImageHeight(TdxTreeListNode* node) {
  TImageList* images = GetNodeImages(node);
  return images ? images->Height() : 0;
}

// ---- navigation and text export

TdxTreeListNode* TCustomdxTreeList::LastNode() const {
  TdxTreeListNode* node = FNodeList.empty() ? nullptr : FNodeList.back();
  while (node && node->Count() > 0 && node->Expanded()) node = node->GetLastChild();
  return node;
}

// Turns a place among the shown columns into the column's own index. Past the last one it answers
// -1, which callers use to end their loops.
int TCustomdxTreeList::GetFocusedAbsoluteIndex(int focusedIndex) {
  int result = -1, index = 0;
  ForEachVisibleColumn(*this, [&](int a) {
    if (index++ != focusedIndex) return false;
    result = a;
    return true;
  });
  return result;
}

// The reverse lookup; a column that is not shown answers 0, the same as the first one.
int TCustomdxTreeList::GetFocusedVisibleIndex(int absoluteIndex) {
  int result = 0, index = 0;
  ForEachVisibleColumn(*this, [&](int a) {
    if (a == absoluteIndex) {
      result = index;
      return true;
    }
    ++index;
    return false;
  });
  return result;
}

int TCustomdxTreeList::GetVisibleColumnCount() { return GetVisibleHeaderCount(); }

int TCustomdxTreeList::FocusedColumnAbsoluteIndex() {
  // Looked up once and kept until the focus moves or the flat list is cleared, since painters ask
  // for it with each cell.
  if (FFocusedAbsoluteIndex == -1) FFocusedAbsoluteIndex = GetFocusedAbsoluteIndex(FFocusedColumn);
  return FFocusedAbsoluteIndex;
}

TdxTreeListNode* TCustomdxTreeList::GetNavigationNode(TdxTreeListNode* node, int kind, bool gotoHidden) {
  if (!node) return nullptr;
  // The kinds are 0 for the first row, 1 for the one before, 2 for the next and 3 for the last.
  // GotoHidden lets the last two go into collapsed branches.
  switch (kind) {
    case 0:
      return TopNode();
    case 1:
      return node->GetPriorNode();
    case 2:
      return gotoHidden ? node->GetNext() : node->GetNextNode();
    case 3: {
      TdxTreeListNode* last = LastNode();
      if (gotoHidden)
        while (last && last->Count() > 0) last = last->GetLastChild();
      return last;
    }
    default:
      return nullptr;
  }
}

TdxTreeListNode* TCustomdxTreeList::GotoNode(int kind, bool gotoHidden) {
  if (!FFocused) return nullptr;
  // When the focused node is the whole selection, the selection travels with the focus. A larger
  // selection is left as it is.
  bool keepSingle = IsMultiSelect() && SelectedCount() == 1 && FFocused->Selected();
  TdxTreeListNode* node = GetNavigationNode(FFocused, kind, gotoHidden);
  if (!node) return nullptr;
  // The handlers of the focus change and of the selection may free the node reached: it is
  // then neither selected nor answered.
  if (!FollowNode(node, [&] { node->SetFocused(true); })) return nullptr;
  if (keepSingle && !FollowNode(node, [&] { ClearSelection(); })) return nullptr;
  if (keepSingle && !FollowNode(node, [&] { node->SetSelected(true); })) return nullptr;
  return node;
}

bool TCustomdxTreeList::FollowNode(const TdxTreeListNode* node, const std::function<void()>& step) {
  // Runs a step and answers whether the node outlived it. Used wherever handlers may run between
  // getting a node and using it again.
  TNodeFreeWatch watch(FNodeFreeWatch, node);
  step();
  return !watch.Freed;
}

bool TCustomdxTreeList::ScrollFocusedIntoView() {
  TdxTreeListNode* node = FFocused;
  // True only when the node lives and is still the focused one, so the caller can go on working
  // with FFocused.
  return node && FollowNode(node, [node] { node->MakeVisible(); }) && FFocused == node;
}

bool TCustomdxTreeList::IsBOF() const { return FNodeList.empty() || FFocused == TopNode(); }
bool TCustomdxTreeList::IsEOF() const { return FNodeList.empty() || FFocused == LastNode(); }

int TCustomdxTreeList::GetVisibleRowCapacity() {
  RECT cells = CellsRect();
  int height = cells.bottom - cells.top, used = 0, rows = 0;
  for (TdxTreeListNode* n = FTopVisibleNode; n; n = GetNextVisible(n)) {
    used += GetRowHeight(n, FRowHeight, false);
    // Rows that would be cut off at the bottom do not count. The answer is at least 1, so that
    // moving by a page makes progress in a very low window.
    if (used > height) break;
    ++rows;
  }
  return std::max(rows, 1);
}

int TCustomdxTreeList::GetTopIndexForLastRow(int index) {
  TdxTreeListNode* node = GetAbsoluteNode(index);
  if (!node) return index;
  RECT cells = CellsRect();
  int height = cells.bottom - cells.top;
  int used = GetRowHeight(node, FRowHeight, false);
  int top = index;
  // Goes upwards from the row while whole rows fit above it. With 100 pixels, rows of 30 and index
  // 10, rows 9 and 8 still fit and 7 does not, so the answer is 8.
  for (TdxTreeListNode* prior = node->GetPriorNode(); prior; prior = prior->GetPriorNode()) {
    int h = GetRowHeight(prior, FRowHeight, false);
    if (used + h > height) break;
    used += h;
    --top;
  }
  return top;
}

// Expands the ancestors of a hidden node and then scrolls just far enough to bring it into the
// window. Nothing more happens if an ancestor refuses to expand or a handler frees the node.
void TCustomdxTreeList::MakeNodeVisible(TdxTreeListNode* node) {
  if (!node) return;
  bool expanded = false, freed = false;
  if (!IsNodeVisible(node)) {
    const bool kept = BeginUpdateKeeping(node);  // the editor's store may free it
    TryFinally(
        [&] {
          if (!kept) {
            freed = true;
            return;
          }
          // The expand handlers may free the node or any of its ancestors: the saved chain
          // is taken again from the node after any free, and the walk stops once the node goes.
          std::vector<TdxTreeListNode*> ancestors;
          auto collect = [&] {
            ancestors.clear();
            for (TdxTreeListNode* p = node->Parent(); p; p = p->Parent()) ancestors.push_back(p);
          };
          collect();
          // From the outermost ancestor inwards: a handler that expands or fills an outer node may
          // change what lies under it.
          for (size_t k = ancestors.size(); k > 0;) {
            TdxTreeListNode* ancestor = ancestors[--k];
            if (ancestor->Expanded()) continue;
            TNodeFreeWatch watch(FNodeFreeWatch, node);
            ancestor->SetExpanded(true);
            if (watch.Freed) {
              freed = true;
              return;
            }
            if (watch.AnyFreed) {
              // The saved pointers may be stale after any free, so the chain is read again from
              // the node, which is known to live, and gone through from the outside once more.
              // Those already expanded are passed over.
              collect();
              k = ancestors.size();
            }
          }
          expanded = true;
        },
        [&] { EndUpdate(); });
  }
  if (freed) return;
  // The positions are read after the update has ended, since the expansion moved the rows.
  int t = GetAbsoluteIndex(FTopVisibleNode), i = GetAbsoluteIndex(node);
  if (i < 0) return;  // an ancestor refused to expand
  int rows = GetVisibleRowCapacity();
  if (t <= i && i <= t + rows - 1 && !expanded) return;
  if (i < t)
    SetTopIndex(i);
  else if (i > t + rows - 1)
    SetTopIndex(GetTopIndexForLastRow(i));
}

void TCustomdxTreeList::MakeBandVisible(int visibleIndex) {
  int count = GetVisibleBandCount();
  if (count < 2 || visibleIndex < 0 || visibleIndex >= count || visibleIndex == GetFixedLeftBandIndex() ||
      visibleIndex == GetFixedRightBandIndex())
    return;
  // Only bands that scroll can be brought into view; the fixed ones were turned away above.
  int l = GetBandLeft(visibleIndex), w = GetBandWidth(visibleIndex);
  RECT area;
  GetScrollingArea(area);
  int v = area.right - area.left, c = FLeftCoord;
  if (l >= c) {
    // A band beyond the right edge is scrolled until its end shows, but not past its start. A band
    // at 300 of width 100 in a view of 250 needs 150; one wider than the view shows its left part.
    if (l + w > c + v) SetLeftCoord(std::min(l, l + w - v));
  } else {
    SetLeftCoord(l);
  }
}

void TCustomdxTreeList::MakeColumnVisible(int column) {
  if (column < 0 || column >= GetValueCount()) return;
  int band = GetVisibleBandIndex(GetColumnBandIndex(column));
  if (band < 0 || band >= GetVisibleBandCount() || band == GetFixedLeftBandIndex() ||
      band == GetFixedRightBandIndex())
    return;
  int row = GetColumnRowIndex(column);
  int start = GetBandLeft(band);
  // Adds up the headers before the column in its own row, as rows of one band divide the width
  // differently.
  for (int c = 0, n = GetHeaderColCount(band, row); c < n; ++c) {
    int a = GetHeaderAbsoluteIndex(band, row, c);
    if (a == column) break;
    start += GetHeaderWidth(a);
  }
  int end = start + GetHeaderWidth(column);
  RECT area;
  GetScrollingArea(area);
  int v = area.right - area.left, c = FLeftCoord;
  if (start >= c) {
    // The rule for bands applied to a column: the right edge is brought in, unless that would push
    // the left one out.
    if (end > c + v) SetLeftCoord(std::min(start, end - v));
  } else {
    SetLeftCoord(start);
  }
}

namespace {

// The rows an export wrote, in order, as far as they live: the export's handlers may free any
// row, one written too, and the walk goes on after the last written that lives.
class TWrittenRows {
public:
  explicit TWrittenRows(TNodeFreeWatchOf<TdxTreeListNode>*& head) : FWatch(head, nullptr) { FWatch.FreedLog = &FFreed; }
  // Node's line went in; a node freed meanwhile is not.
  void Written(TdxTreeListNode* node, bool freed) {
    // Frees logged so far are settled before the new row is entered. A row at a reused address
    // would otherwise be struck out by the older free of that address.
    Forget();
    if (freed) return;
    FLiving.insert(node);
    FOrder.push_back(node);
  }
  TdxTreeListNode* LastLiving() {
    Forget();
    for (auto it = FOrder.rbegin(); it != FOrder.rend(); ++it)
      if (FLiving.count(*it)) return *it;  // a later line of a reused address is met first
    return nullptr;
  }

private:
  // Takes the freed rows out of the living ones. FOrder keeps their addresses, which are compared
  // and not read.
  void Forget() {
    for (const TdxTreeListNode* node : FFreed) FLiving.erase(node);
    FFreed.clear();
  }
  TNodeFreeWatchOf<TdxTreeListNode> FWatch;
  std::vector<const TdxTreeListNode*> FFreed;
  std::unordered_set<const TdxTreeListNode*> FLiving;
  std::vector<TdxTreeListNode*> FOrder;
};

}  // namespace

// The program's list raises its OnChange as each line goes in, and a row's line its cell texts,
// whose code may free rows: the walks write no line of a row that went, and go on from the row
// written while it lives, else from the one that came after it, else from the last row written
// that lives.
void TCustomdxTreeList::SaveAllToStrings(TStrings& list) {
  WideString line;
  GetHeaderLine(line);
  list.Add(line);
  TWrittenRows written(FNodeFreeWatch);
  for (TdxTreeListNode* node = TopNode(); node;) {
    // Taken before the row's texts are asked for, since it cannot be found through a row that
    // went.
    TdxTreeListNode* after = node->GetNextNode();
    TNodeFreeWatch nodeWatch(FNodeFreeWatch, node), afterWatch(FNodeFreeWatch, after);
    GetNodeLine(node, line);
    if (!nodeWatch.Freed) list.Add(line);
    written.Written(node, nodeWatch.Freed);
    // Asked anew, because the program's list may raise an event as the line goes in, and its
    // handler may have freed the row after it was written.
    if (!nodeWatch.Freed) {
      node = node->GetNextNode();
    } else if (after && !afterWatch.Freed) {
      node = after;
    } else {
      TdxTreeListNode* last = written.LastLiving();
      // With no written row left alive, the rows now at the top have not been written yet, so the
      // walk begins there.
      node = last ? last->GetNextNode() : TopNode();
    }
  }
}

void TCustomdxTreeList::SaveSelectedToStrings(TStrings& list) {
  WideString line;
  GetHeaderLine(line);
  list.Add(line);
  if (IsMultiSelect()) {
    TdxTreeListNodeList nodes;
    const auto takeSelection = [&] {
      nodes.clear();
      GetSelectedNodes(nodes);
      // The selection is put into tree order, so the lines come out as the rows stand, and the
      // search for the place to resume can compare positions.
      std::sort(nodes.begin(), nodes.end(),
                [](TdxTreeListNode* a, TdxTreeListNode* b) { return CompareNodePositions(a, b) < 0; });
    };
    takeSelection();
    TWrittenRows written(FNodeFreeWatch);
    for (std::size_t i = 0; i < nodes.size();) {
      TdxTreeListNode* node = nodes[i];
      TdxTreeListNode* after = i + 1 < nodes.size() ? nodes[i + 1] : nullptr;
      TNodeFreeWatch nodeWatch(FNodeFreeWatch, node), afterWatch(FNodeFreeWatch, after);
      GetNodeLine(node, line);
      if (!nodeWatch.Freed) list.Add(line);
      written.Written(node, nodeWatch.Freed);
      // As long as nothing was freed the list of nodes stays good and the index simply moves on.
      if (!nodeWatch.AnyFreed) {
        ++i;
        continue;
      }
      // Rows went: the rest is the selection as it stands now, from the row to go on from (that
      // row itself when it is the one that came after the row written).
      const bool fromAfter = nodeWatch.Freed && after && !afterWatch.Freed;
      const TdxTreeListNode* from = !nodeWatch.Freed ? node : fromAfter ? after : written.LastLiving();
      takeSelection();
      // The first node behind the resume point in tree order is next. A row that came after a
      // freed one has not been written, so it may match itself, hence the two comparisons.
      const auto next = !from ? nodes.begin() : std::find_if(nodes.begin(), nodes.end(), [&](const TdxTreeListNode* n) {
        const int order = CompareNodePositions(n, from);
        return fromAfter ? order >= 0 : order > 0;
      });
      i = std::size_t(next - nodes.begin());
    }
  } else if (FFocused) {
    // Without multiple selection the focused row is the selection; its line is left out if reading
    // its texts frees it.
    TNodeFreeWatch focusedWatch(FNodeFreeWatch, FFocused);
    GetNodeLine(FFocused, line);
    if (!focusedWatch.Freed) list.Add(line);
  }
}

void TCustomdxTreeList::SaveAllToTextFile(const WideString& fileName) {
  TStringList list;
  SaveAllToStrings(list);
  list.SaveToFile(fileName);
}

void TCustomdxTreeList::SaveSelectedToTextFile(const WideString& fileName) {
  TStringList list;
  SaveSelectedToStrings(list);
  list.SaveToFile(fileName);
}

void TCustomdxTreeList::CopyAllToClipboard() {
  TStringList list;
  SaveAllToStrings(list);
  Clipboard().SetAsText(list.Text());
}

void TCustomdxTreeList::CopySelectedToClipboard() {
  TStringList list;
  SaveSelectedToStrings(list);
  Clipboard().SetAsText(list.Text());
}

namespace {

// A font made for metafile output: the old bitmap face under its TrueType
// name, any other one asked for in TrueType only.
void PrepareMetafileFont(TFont& font) {
  if (SameTextIgnoringCase(font.Name(), L"MS Sans Serif")) {
    font.SetName(L"Microsoft Sans Serif");
    return;
  }
  if (SameTextIgnoringCase(font.Name(), L"Default")) font.SetName(kDefaultFontName);
  font.SetOutputPrecision(OUT_TT_ONLY_PRECIS);
}

}  // namespace

void TCustomdxTreeList::Export(const std::function<void()>& work) {
  // A handler of an export's paint that exports this list again would nest without end.
  if (FExporting) return;
  // The flag is held for the whole of the work and returns to its former value even when the work
  // raises.
  TValueScope<bool> exporting(FExporting, true);
  work();
}

void TCustomdxTreeList::DrawTreeListToMetaFile(TMetafile& metafile, bool onlySelection) {
  Export([&] { PaintToMetafile(metafile, onlySelection); });
}

void TCustomdxTreeList::CopyTreeListToClipboardAsMetafile(bool onlySelection) {
  Export([&] { CopyMetafileToClipboard(onlySelection); });
}

// Draws the list into a metafile with settings changed for print-like output, then puts each of
// them back. The changes are made before the layout, since fonts and root level affect the widths
// and indents it works out.
void TCustomdxTreeList::PaintToMetafile(TMetafile& metafile, bool onlySelection) {
  TFont* fonts[] = {&Font(), &FHeaderFont, &FBandFont};
  TFont saved[std::size(fonts)];
  for (std::size_t i = 0; i < std::size(fonts); ++i) saved[i].Assign(*fonts[i]);
  const bool parentFont = ParentFont();
  const bool showRoot = FShowRoot;
  const TdxLookAndFeel look = FLookAndFeel;
  const TdxTreeListOptions options = FOptions;
  TdxGridDrawInfo info;
  // The fields are written directly: no layout refresh, repaint or new window follows.
  FSelfChangingTitleFont = true;
  TryFinally(
      [&] {
        for (TFont* font : fonts) PrepareMetafileFont(*font);
        FShowRoot = false;
        // Rectangles are judged by their size from now on and not by the visible region, which
        // says nothing about a metafile.
        FDrawNonVisibleParts = true;
        FLookAndFeel = lfUltraFlat;
        FOptions |= OptionBit(aoHideFocusRect);
        FDisableHeaderImages = true;
        CalcFullDrawInfo(info, onlySelection);
        metafile.SetEnhanced(true);
        // The picture's frame, in hundredths of a millimetre, still fits its record: what lies
        // beyond it is clipped, so no cell buffers more of itself than the picture shows.
        constexpr int kMaxPictureSize = 64 * kMaxSize;
        metafile.SetWidth(ClampSize(info.CellsRect.right - info.CellsRect.left, 0, kMaxPictureSize));
        metafile.SetHeight(ClampSize(std::max(info.CellsRect.bottom, info.FooterRect.bottom), 0, kMaxPictureSize));
        TMetafileCanvas canvas(metafile, nullptr);
        // Cells beyond the clamped size are cut off by the clip, which matters for lists wider or
        // longer than the picture may be.
        IntersectClipRect(canvas.Handle(), 0, 0, metafile.Width(), metafile.Height());
        PaintArea(info, canvas);
      },
      [&] {
        FDrawNonVisibleParts = false;
        FLookAndFeel = look;
        FreeDrawInfo(info);
        FOptions = options;
        FShowRoot = showRoot;
        FDisableHeaderImages = false;
        for (std::size_t i = 0; i < std::size(fonts); ++i) fonts[i]->Assign(saved[i]);
        FSelfChangingTitleFont = false;
        if (parentFont) SetParentFont(true);
      });
}

void TCustomdxTreeList::CopyMetafileToClipboard(bool onlySelection) {
  TMetafile metafile;
  const int leftCoord = FLeftCoord;
  // Scrolled content would leave the first bands out of the layout, so the list is moved to its
  // left edge and back afterwards.
  SetLeftCoord(0);
  TryFinally(
      [&] {
        PaintToMetafile(metafile, onlySelection);
        Clipboard().Assign(metafile);
      },
      [&] { SetLeftCoord(leftCoord); });
}

void TCustomdxTreeList::CopyTreeListToClipboard(bool onlySelection) {
  Export([&] {
    // The clipboard stays open over both steps, so that the text and the picture are put there in
    // one go.
    Clipboard().Open();
    TryFinally(
        [&] {
          if (onlySelection)
            CopySelectedToClipboard();
          else
            CopyAllToClipboard();
          CopyMetafileToClipboard(onlySelection);
        },
        [&] { Clipboard().Close(); });
  });
}

// ---- layout metrics

void TCustomdxTreeList::CalcLayoutMetrics() {
  // Works out all heights from the fonts, images and options, then refreshes what depends on them:
  // row heights, scroll bars, flat list and window. Nothing is done while loading or destroying.
  if (Loading() || IsDestroying()) return;
  TCanvas& canvas = Canvas();
  // A paint may be under way: its context comes back afterwards.
  HDC previous = canvas.HandleAllocated() ? canvas.Handle() : nullptr;
  // Released as the metrics are done, or by its holder if the font's copy fails first.
  std::optional<TWindowDC> screen(std::in_place, nullptr);
  TFont savedFont;
  savedFont.Assign(canvas.Font());
  TryFinally(
      [&] {
        // The texts are measured on the screen's context, so no window is needed; the canvas gets
        // its own context and font back at the end.
        canvas.SetHandle(*screen);
        auto textHeight = [&](TFont& font) {
          canvas.Font().Assign(font);
          return canvas.TextHeight(L"Wg");
        };
        FBandRowCount = GetBandRowCount();
        FHeaderRowCount = GetHeaderPanelRowCount();
        FHeaderLineCount = GetMinHeaderPanelRowCount();
        FFlat = FLookAndFeel != lfStandard;
        FPaintStandard = FPaintStyle == psStandard;
        int notFlat = FFlat ? 0 : 1;
        FBandTextHeight = textHeight(FBandFont);
        // Five pixels of margin and one more for the raised frame: one row of 13-pixel text under
        // the standard look makes 19. A hidden panel has height 0, and CalcRectInfo then leaves no
        // room for it.
        FBandHeight = FShowBands ? ClampSize(std::int64_t(FBandRowCount) * FBandTextHeight + 5 + notFlat) : 0;
        FHeaderRowHeight = ClampSize(std::int64_t(textHeight(FHeaderFont)) * FHeaderLineCount + 5 + notFlat);
        FHeaderHeight = FShowHeaders ? ClampSize(std::int64_t(FHeaderRowHeight) * FHeaderRowCount) : 0;
        // Sized by the header row, so it has to follow the header height computed just above.
        FArrowsRect = RECT{0, 0, 11, FHeaderRowHeight + 18};
        FGroupPanelHeight = GetGroupPanelHeight();
        FTextHeight = textHeight(Font());
        int g = FShowGrid && FShowPreviewGrid ? 1 : 0;
        FFooterRowHeight = FTextHeight + 7;
        FFooterHeight = FShowFooter ? ClampSize((FTextHeight + 7) * std::int64_t(FHeaderRowCount) + 3 + notFlat) : 0;
        FFooterRowNodeHeight = ClampSize((FTextHeight + 7) * std::int64_t(FHeaderRowCount) + g + 2);
        FStatusHeight = IsStatusPanel() ? std::max(FTextHeight + 5, 17) : 0;
        FMinRowHeight = FTextHeight + 3;
        FDeltaHScroll = canvas.TextWidth(L"0");
        FImageButtonW = FImageButtonH = 16;
        FImageStateW = FStateImages ? FStateImages->Width() : 0;
        FImageStateH = FStateImages ? FStateImages->Height() : 0;
        FMinRowHeight = std::max(FMinRowHeight, FImageButtonH);
        // The images may use the whole height of a row, which has as many lines as the header
        // panel has rows; the line height grows only if those together are too low. Column fonts
        // are treated alike below.
        if ((g + FMinRowHeight) * std::int64_t(FHeaderRowCount) < FImageStateH) FMinRowHeight = FImageStateH;
        int lineHeight = GetRowLineHeight(canvas);
        if ((g + FMinRowHeight) * std::int64_t(FHeaderRowCount) < lineHeight) FMinRowHeight = lineHeight;
        FMinRowHeight += g;
        if (IsInvertSelect()) FMinRowHeight += 2;
        // A height the program set is kept unless it has become too low. Without one, the rows
        // follow the minimum as fonts change.
        if (!FRowHeightAssigned || FRowHeight < FMinRowHeight) FRowHeight = FMinRowHeight;
        // A height equal to the minimum counts as not set, so it will shrink or grow with the next
        // font.
        if (FRowHeight == FMinRowHeight) FRowHeightAssigned = false;
        FNewItemRowSeparatorHeight = FFlat ? 5 : 6;
        // The new item row exists only with a single header row, as it holds one line of cells.
        FNewItemRowHeight = FHeaderRowCount == 1 ? FRowHeight + FNewItemRowSeparatorHeight : 0;
        if (!IsShowNewItemRow() || GetVisibleBandCount() == 0) FNewItemRowHeight = 0;
        FDescTextHeight = textHeight(FPreviewFont);
      },
      [&] {
        canvas.SetHandle(previous);
        canvas.Font().Assign(savedFont);
        screen.reset();
      });
  RefreshCustomizingListBoxes();
  // The stored row heights were measured with the old metrics, so they go together with the flat
  // list before the scroll bars ask for new ones.
  ClearListNodes();
  LayoutRefreshing();
  RemoveSuperfluousScrollBars();
  UpdateScrollBars();
  CorrectPositions();
  MakeListNodes();
  LayoutRefreshed();
  // The notice after the layout may have cleared the flat list again, which shows in the flag; it
  // is then rebuilt before painting.
  if (!FMakeListNodesFlag) MakeListNodes();
  Invalidate();
}

void TCustomdxTreeList::GetRowFooterRect(TdxTreeListNode* node, int footerIndex, RECT& rect,
                                         const TdxGridDrawInfo& info, int gridWidth, int top, int footersHeight) {
  rect = RowFooterRect(GetNodeFooterLevel(node, footerIndex), footerIndex, info, gridWidth, top, footersHeight);
}

RECT TCustomdxTreeList::RowFooterRect(int level, int footerIndex, const TdxGridDrawInfo& info, int gridWidth,
                                      int top, int footersHeight) {
  // Levels times the indent in 64 bits, clamped as a node's own indent is: a footer indented
  // past every band is left empty.
  std::int64_t indent = level == -1 ? 0 : (std::int64_t(level) + 1) * FIndent;
  if (!ShowRoot()) indent -= FIndent;
  const int d = ClampSize(indent, -kMaxSize);
  const RECT& cells = info.CellsRect;
  const int area = ClampSize(footersHeight);
  const std::int64_t start = std::int64_t(footerIndex) * FFooterRowNodeHeight;
  // Both edges are clamped to the row's footer area, so footers that do not fit get no height
  // instead of running into the next row.
  RECT rect{cells.left + d, top + ClampSize(start, 0, area), cells.left + GetBandsWidth() - gridWidth,
            top + ClampSize(start + FFooterRowNodeHeight, 0, area)};
  if (IsZeroRect(info.FixedBandLeftRect)) {
    // Without a fixed left band the whole band scrolls. With one its start stays in place and only
    // its end moves with the content.
    OffsetRect(&rect, -FLeftCoord, 0);
  } else {
    rect.right -= FLeftCoord;
  }
  if (!IsZeroRect(info.FixedBandRightRect)) {
    if (rect.right >= cells.right) rect.right = cells.right - gridWidth;
    if (rect.left > info.FixedBandRightRect.left) rect.left = info.FixedBandRightRect.left;
  }
  rect.left = std::max(rect.left, cells.left);
  return rect;
}

void TCustomdxTreeList::InvalidatePanel(RECT TdxGridDrawInfo::*part, bool updateNow) {
  if (!HandleAllocated()) return;
  TdxGridDrawInfo info;
  CalcRectInfo(info, false);
  // The member pointer names the part, so a single routine serves all the panels. A part that is
  // absent has an empty rectangle, and nothing is painted for it.
  InvalidateRect(Handle(), &(info.*part), FALSE);
  if (updateNow) UpdateWindow(Handle());
}

void TCustomdxTreeList::InvalidateBandPanel() { InvalidatePanel(&TdxGridDrawInfo::BandRect, true); }
void TCustomdxTreeList::InvalidateBandButton() { InvalidatePanel(&TdxGridDrawInfo::BandButtonRect, true); }
void TCustomdxTreeList::InvalidateHeaderPanel() { InvalidatePanel(&TdxGridDrawInfo::HeaderRect, true); }
void TCustomdxTreeList::InvalidateHeaderButton() { InvalidatePanel(&TdxGridDrawInfo::HeaderButtonRect, true); }
void TCustomdxTreeList::InvalidateNewItemRow() { InvalidatePanel(&TdxGridDrawInfo::NewItemRowRect, false); }

void TCustomdxTreeList::SetNewItemRowActive(bool value) {
  if (!IsShowNewItemRow() || value == FNewItemRowActive) return;
  FNewItemRowActive = value;
  // Both rows change their look, since the marking moves between the focused row and the new item
  // row.
  if (FFocused) {
    RECT r;
    GetNodeRowRect(FFocused, r);
    InvalidateRows(r, false);
  }
  InvalidateNewItemRow();
}

void TCustomdxTreeList::SetImageList(TImageList*& field, TChangeLink& link, TImageList* value) {
  BeginUpdate();
  TryFinally(
      [&] {
        // The old image list is left before the new one is entered, so that its changes are no
        // longer reported here. The control also asks to be told when the new list is destroyed.
        if (field) field->UnRegisterChanges(&link);
        field = value;
        if (value) {
          value->RegisterChanges(&link);
          value->FreeNotification(this);
        }
      },
      [&] { EndUpdate(); });
}

void TCustomdxTreeList::SetImages(TImageList* value) { SetImageList(FImages, *FImageChangeLink, value); }
void TCustomdxTreeList::SetStateImages(TImageList* value) { SetImageList(FStateImages, *FStateChangeLink, value); }

void TCustomdxTreeList::ImageListChange(TObject* sender) {
  // Without a window the change can wait: the image sizes are read again with the next layout.
  if (HandleAllocated() && sender && (sender == FImages || sender == FStateImages)) LayoutChanged();
}

void TCustomdxTreeList::SetLookAndFeel(TdxLookAndFeel value) {
  if (value == FLookAndFeel) return;
  CancelEditor();
  FLookAndFeel = value;
  SetScrollBarStyle(value == lfUltraFlat ? TScrollBarStyle::ssHotTrack : TScrollBarStyle::ssRegular);
  // The window's edge styles depend on the look and are set in CreateParams, so the window has to
  // be made anew.
  if (HandleAllocated()) RecreateWnd();
  LayoutChanged();
}

void TCustomdxTreeList::SetOptions(TdxTreeListOptions value) {
  if (value == FOptions) return;
  HideEditor();
  BeginUpdate();
  TryFinally(
      [&] {
        // Row select and inverted select exclude each other. Each setter switches the other's
        // option off, and since that call only takes an option away, it does not call back.
        if (value & OptionBit(aoRowSelect)) SetOptionsEx(FOptionsEx & ~OptionBit(aoInvertSelect));
        if ((value & OptionBit(aoAutoSort)) && !Op(aoAutoSort)) ClearColumnsSorted();
        // Must run while the automatic width is still on, as it stores the widths now displayed;
        // after the change the columns would jump back to their old stored ones.
        if (Ex(aoKeepColumnWidth) && Op(aoAutoWidth) && !(value & OptionBit(aoAutoWidth))) StabilizeAutoWidth();
        FOptions = value;
        // While loading, the selection and focus are left alone. The return leaves only this step,
        // so the update is still ended.
        if (Loading()) return;
        ClearSelection();
        if (FFocused) FFocused->SetSelected(true);
        // A list leaving row select needs a focused column to mark a cell, so the first one is
        // taken.
        if (!IsRowSelect() && FFocusedColumn < 0 && GetVisibleColumnCount() > 0) FFocusedColumn = 0;
      },
      [&] { EndUpdate(); });
}

void TCustomdxTreeList::SetOptionsEx(TdxTreeListOptionsEx value) {
  if (value == FOptionsEx) return;
  HideEditor();
  BeginUpdate();
  TryFinally(
      [&] {
        if (value & OptionBit(aoInvertSelect)) SetOptions(FOptions & ~OptionBit(aoRowSelect));
        const TdxTreeListOptionsEx changed = value ^ FOptionsEx;
        // Sorted columns are cleared when several sort keys are no longer allowed, or when the
        // text comparison changes and the present order no longer fits it.
        if ((Ex(aoMultiSort) && !(value & OptionBit(aoMultiSort))) || (changed & OptionBit(aoAnsiSort)))
          ClearColumnsSorted();
        // Noted before the options change, but acted on after, because the fitting has to see the
        // new option.
        const bool autoHeaderOn = (value & OptionBit(aoAutoHeaderPanelHeight)) && !Ex(aoAutoHeaderPanelHeight);
        FOptionsEx = value;
        if (autoHeaderOn) HeaderPanelBestFit();
        if (FSearching && !Ex(aoAutoSearch)) EndSearch();
      },
      [&] { EndUpdate(); });
}

void TCustomdxTreeList::SetPaintStyle(TdxTreeListPaintStyle value) {
  if (value == FPaintStyle) return;
  FPaintStyle = value;
  LayoutChanged();
}

// ---- the node-by-data map

void TCustomdxTreeList::SetTrackNodeData(bool value) {
  if (value == FTrackNodeData) return;
  FTrackNodeData = value;
  // An old map is dropped on either change; after switching off it would go stale, since nodes no
  // longer report their data.
  FNodesByData.reset();
  if (!value) return;
  // The nodes that already carry data join the map.
  for (TdxTreeListNode* node = TopNode(); node; node = node->GetNext())
    if (node->Data()) MoveNodeData(node, node->Data());
}

void TCustomdxTreeList::MoveNodeData(TdxTreeListNode* node, void* newData) {
  if (!FTrackNodeData) return;
  if (!FNodesByData) FNodesByData = std::make_unique<std::map<void*, TdxTreeListNodeList>>();
  auto& map = *FNodesByData;
  // The present entry is found through the node's data, so callers must not have changed it yet.
  if (auto it = map.find(node->Data()); it != map.end()) {
    auto& list = it->second;
    list.erase(std::remove(list.begin(), list.end(), node), list.end());
    // Entries without nodes are removed, so a piece of data the map knows is carried by at least
    // one node.
    if (list.empty()) map.erase(it);
  }
  // Null data is not tracked, and a node on its way out only leaves the map.
  if (!newData || node->Deleting()) return;
  auto& list = map[newData];
  if (std::find(list.begin(), list.end(), node) == list.end()) list.push_back(node);
}

void TCustomdxTreeList::RemoveTreeNodeDataReference(void* data) {
  if (FTrackNodeData) {
    // NodesByData hands back a copy. Each SetData edits the map's own list, which would upset a
    // loop running over it.
    TdxTreeListNodeList nodes = NodesByData(data);
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) (*it)->SetData(nullptr);
    return;
  }
  // Without the map the whole tree is searched, hidden nodes included.
  for (TdxTreeListNode* node = TopNode(); node; node = node->GetNext())
    if (node->Data() == data) node->SetData(nullptr);
}

TdxTreeListNodeList TCustomdxTreeList::NodesByData(void* data) const {
  if (!FNodesByData) return {};
  auto it = FNodesByData->find(data);
  return it == FNodesByData->end() ? TdxTreeListNodeList{} : it->second;
}

// ---- window, fonts and messages

void TCustomdxTreeList::CreateParams(TCreateParams& params) {
  TCustomdxContainer::CreateParams(params);
  // Clipping the children keeps the list from painting over its open editor.
  params.Style |= WS_CLIPCHILDREN | WS_TABSTOP;
  params.WindowClassStyle |= CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  // Border and edge are taken off first and added back under the standard look only, since the
  // others do not use the window's own frame.
  params.Style &= ~WS_BORDER;
  params.ExStyle &= ~WS_EX_CLIENTEDGE;
  if (FBorderStyle == TdxBorderStyle::bsSingle && FLookAndFeel == lfStandard) {
    if (Ctl3D())
      params.ExStyle |= WS_EX_CLIENTEDGE;
    else
      params.Style |= WS_BORDER;
  }
}

void TCustomdxTreeList::CreateWnd() {
  TCustomdxContainer::CreateWnd();
  if (!HandleAllocated()) return;  // a handler moved it where no window is made yet
  UpdateScrollBars();
}

void TCustomdxTreeList::CMHintShow(TMessage& message) {
  const auto shows = [](TCustomControl* window) {
    return window && window->HandleAllocated() && IsWindowVisible(window->Handle());
  };
  // A result of 1 keeps the usual hint away while the list shows a tooltip or hint window of its
  // own.
  message.Result = shows(FTooltipWindow.get()) || shows(FHintWindow.get()) ? 1 : 0;
}

TVK_MESSAGE_MAP(TCustomdxTreeList, {WM_MOUSEWHEEL, &TCustomdxTreeList::WMMouseWheel},
                {WM_MBUTTONDOWN, &TCustomdxTreeList::WMMButtonDown},
                {CM_FONTCHANGED, &TCustomdxTreeList::CMFontChanged},
                {CM_COLORCHANGED, &TCustomdxTreeList::CMColorChanged},
                {CM_PARENTFONTCHANGED, &TCustomdxTreeList::CMParentFontChanged},
                {WM_DESTROY, &TCustomdxTreeList::WMDestroy}, {WM_SIZE, &TCustomdxTreeList::WMSize},
                {WM_SETFOCUS, &TCustomdxTreeList::WMSetFocus}, {WM_KILLFOCUS, &TCustomdxTreeList::WMKillFocus},
                {WM_ERASEBKGND, &TCustomdxTreeList::WMEraseBkgnd}, {WM_CANCELMODE, &TCustomdxTreeList::WMCancelMode},
                {WM_SETCURSOR, &TCustomdxTreeList::WMSetCursor}, {WM_NCCALCSIZE, &TCustomdxTreeList::WMNCCalcSize},
                {WM_NCHITTEST, &TCustomdxTreeList::WMNCHitTest}, {WM_NCPAINT, &TCustomdxTreeList::WMNCPaint},
                {WM_GETDLGCODE, &TCustomdxTreeList::WMGetDlgCode},
                {WM_IME_STARTCOMPOSITION, &TCustomdxTreeList::WMIMEStartComposition},
                {WM_TIMER, &TCustomdxTreeList::WMTimer}, {WM_HSCROLL, &TCustomdxTreeList::WMHScroll},
                {WM_VSCROLL, &TCustomdxTreeList::WMVScroll}, {WM_LBUTTONDOWN, &TCustomdxTreeList::WMLButtonDown},
                {CM_CANCELMODE, &TCustomdxTreeList::CMCancelMode}, {CM_HINTSHOW, &TCustomdxTreeList::CMHintShow}, {CM_CTL3DCHANGED, &TCustomdxTreeList::CMCtl3DChanged},
                {CM_MOUSEENTER, &TCustomdxTreeList::CMMouseEnter}, {CM_MOUSELEAVE, &TCustomdxTreeList::CMMouseLeave},
                {CM_EXIT, &TCustomdxTreeList::CMExit})

void TCustomdxTreeList::WMMouseWheel(TMessage& message) {
  CloseCellTooltip();  // the rows move away from under it
  if (OnMouseWheelScroll) {
    // The turn is the signed high word of the parameter, hence the cast to short: without it a
    // turn towards the user would come out as a large positive number.
    const short delta = static_cast<short>(HIWORD(message.WParam));
    // A page at a time (no count of lines from the system) tells the rows a page holds.
    const int lines = Mouse().WheelScrollLines();
    CallHandler(OnMouseWheelScroll, this, delta > 0, lines < 0 ? std::max(1, VisibleRowCount()) : lines);
  }
  TCustomdxContainer::WMMouseWheel(message);
}

void TCustomdxTreeList::CMFontChanged(TMessage& message) {
  TCustomdxContainer::CMFontChanged(message);
  LayoutChanged();
}

void TCustomdxTreeList::CMColorChanged(TMessage& message) {
  TCustomdxContainer::CMColorChanged(message);
  LayoutChanged();
}

void TCustomdxTreeList::CMParentFontChanged(TMessage& message) {
  TCustomdxContainer::CMParentFontChanged(message);
  if (!ParentFont()) return;
  // Marks the assignments as the list's own. TitleFontChanged would otherwise take them for the
  // program's and stop following the parent's font.
  FSelfChangingTitleFont = true;
  TryFinally(
      [&] {
        FBandFont.Assign(Font());
        FHeaderFont.Assign(Font());
        FPreviewFont.SetName(Font().Name());
        FPreviewFont.SetHeight(Font().Height());
        FPreviewFont.SetStyle(Font().Style());
        FPreviewFont.SetColor(TColor(0xFF0000));
      },
      [&] { FSelfChangingTitleFont = false; });
  LayoutChanged();
}

void TCustomdxTreeList::TitleFontChanged() {
  // A title font set by the program ends the following of the parent font, which would overwrite
  // it at the next change.
  if (!FSelfChangingTitleFont && !Loading()) SetParentFont(false);
  LayoutChanged();
}

// ---- cell painters

namespace {

bool SameRGB(TColor a, TColor b) { return ColorToRGB(a) == ColorToRGB(b); }

// The font's colour, and the canvas's colour for text, for the next drawing.
HDC SelectCanvas(TCanvas& canvas) {
  HDC dc = canvas.StateHandle();
  SetTextColor(dc, ColorToRGB(canvas.Font().Color()));
  return dc;
}

// Runs Work between BeginDrawNode and EndDrawNode (also when Work raises).
template <class W>
void WithDrawNode(TCustomdxTreeList& tree, TdxTreeListNode* node, W&& work) {
  if (node) tree.BeginDrawNode(node);
  try {
    work();
  } catch (...) {
    if (node) tree.EndDrawNode(node);
    throw;
  }
  if (node) tree.EndDrawNode(node);
}

TColor InvertedRGB(TColor color) { return TColor(ColorToRGB(color) ^ 0xFFFFFF); }

}  // namespace

// Paints one cell: text, font and alignment are fetched, a custom drawing handler may change or
// replace them, and the result goes to DrawCellValue through FCellViewData. Kind 0 is a row's
// cell; kinds 1 and 2 take their text from the new item row.
void TCustomdxTreeList::DrawCell(TCanvas& canvas, const RECT& rect, HBRUSH cellBrush, TColor cellColor,
                                 bool rightEdge, bool leftEdge, int kind, bool multiLine, HBRUSH brush,
                                 TColor textColor, TColor bkColor, bool focused, bool selected, int column,
                                 TdxTreeListNode* node, TBitmap* drawBitmap) {
  (void)drawBitmap;
  ++FPaintStats.CellsDrawn;
  WithDrawNode(*this, node, [&] {
    WideString text;
    if (kind == 1 || kind == 2)
      GetNewItemRowText(column, text);
    else
      FPaintWalks.Raise([&] { GetCellText(node, column, text); });  // the program's text may free rows
    TAlignment alignment = GetColumnAlignment(node, column);
    bool fontAssigned = (kind == 0 || kind == 2) && IsColumnFontAssigned(column);
    bool customDraw = IsCustomDrawCell(node, column);
    bool swapFont = customDraw || fontAssigned;
    std::optional<TFont> saved;  // this cell's own: a handler may paint the list again
    if (swapFont) {
      // The text colour is put into the canvas font before it is saved, so a handler sees the
      // colour the cell will have and the restored font has it too.
      if (!fontAssigned) canvas.Font().SetColor(textColor);
      saved.emplace().Assign(canvas.Font());
      if (fontAssigned) {
        // The column's font brings its own colour, which counts unless the cell is selected; a
        // selected cell keeps the selection's text colour to stay readable.
        canvas.Font().Assign(GetColumnFont(column));
        if (selected)
          canvas.Font().SetColor(textColor);
        else
          textColor = canvas.Font().Color();
      }
    }
    // Kept for comparison, so that a change of font colour by the handler can be told from the
    // colour it was given.
    TColor fontColor = canvas.Font().Color();
    TColor color = bkColor;
    TryFinally(
        [&] {
          bool done = false;
          DoCustomDrawCell(canvas, rect, done, alignment, canvas.Font(), color, text, brush, rightEdge, leftEdge,
                           kind == 2, focused, selected, column, node);
          if (done) return;
          if (customDraw) {
            // Compared as plain RGB, so a system colour and its present value count as equal and
            // no new brush is made for them.
            if (!SameRGB(color, bkColor)) {
              canvas.Brush().SetColor(color);
              brush = canvas.Brush().Handle();
            }
            if (!SameRGB(canvas.Font().Color(), fontColor)) textColor = canvas.Font().Color();
          }
          // Fills the record and draws the cell. It runs a second time for the search marking,
          // with other colours and a length that limits the text drawn.
          auto fill = [&](TColor back, TColor fore, int length, bool invertText) {
            TdxTreeListCellViewData& cell = FCellViewData;
            cell.Cell_Brush = brush;
            cell.Cell_Font = canvas.Font().Handle();
            cell.Cell_BkColor = back;
            cell.Cell_TextColor = fore;
            cell.Cell_Alignment = alignment;
            cell.Cell_Text = text;
            cell.Cell_TextLength = length;
            cell.Cell_Selected = selected;
            cell.Cell_InvertSelect = IsInvertSelect();
            cell.Cell_LeftEdge = leftEdge;
            cell.Cell_RightEdge = rightEdge;
            cell.Cell_MultiLine = multiLine;
            cell.Cell_InvertText = invertText;
            cell.Cell_DrawEndEllipsis = IsDrawEndEllipsis();
            cell.Cell_DrawPathEllipsis = IsDrawPathEllipsis();
            cell.Cell_Node = node;
            cell.Cell_IsNullNode = kind == 2 && !HasNewItemRowValue();
            cell.Cell_SelectionColor = focused ? FHighlightColor : FHideSelectionColor;
            cell.Cell_CellBrush = cellBrush;
            cell.Cell_CellColor = cellColor;
            cell.Cell_HotTrackNode = IsHotTrackedCell(node, column);
            cell.Cell_Rect = RECT{-2, -2, rect.right - rect.left + 2, rect.bottom - rect.top + 2};
            DrawCellValue(canvas.Handle(), rect, cell, column);
          };
          // The cell is first drawn whole; length 0 with no inverted text is the ordinary drawing.
          fill(color, textColor, 0, false);
          if (FSearching && focused && kind == 0 && column == FSearchColumnIndex) {
            if (!FSearchText.empty()) {
              // Without a search colour the cell's own is inverted, white giving black, so the
              // found part stands out on any background.
              TColor back = FAutoSearchColor == clNone ? InvertedRGB(color) : FAutoSearchColor;
              canvas.Brush().SetColor(back);
              brush = canvas.Brush().Handle();
              TColor fore = FAutoSearchTextColor == clNone ? InvertedRGB(textColor) : FAutoSearchTextColor;
              // Draws the typed part of the text over the cell already painted, as many characters
              // long as the search text.
              fill(back, fore, int(FSearchText.size()), true);
            }
            RECT frame = rect;
            InflateRect(&frame, -1, -1);
            // When the whole row is marked, the frame reaches one pixel towards the neighbouring
            // cells, leaving the inset at the row's outer edges only.
            if (IsRowSelect() || IsInvertSelect()) {
              if (!leftEdge) frame.left -= 1;
              if (!rightEdge) frame.right += 1;
            }
            DrawFocusFrame(canvas.Handle(), frame);
          }
        },
        [&] {
          if (saved) canvas.Font().Assign(*saved);
        });
  });
}

// The cell painter for footers, and for cells drawn with the panel text routine. Kind 1 is a
// footer cell, with its own text, alignment and custom drawing event; the colours come from the
// device context as the caller set them.
void TCustomdxTreeList::DrawPanelCell(TCanvas& canvas, const RECT& rect, bool rightEdge, bool leftEdge, int kind,
                                      bool multiLine, HBRUSH brush, TColor color, bool focused, bool selected,
                                      int footerIndex, int column, TdxTreeListNode* node, TBitmap* drawBitmap) {
  WithDrawNode(*this, node, [&] {
    WideString text;
    TAlignment alignment = GetColumnAlignment(node, column);
    if (kind == 1) {
      GetFooterCellText(node, column, footerIndex, text);
      alignment = GetFooterCellAlignment(node, column);
    } else if (kind == 2) {
      GetNewItemRowText(column, text);
    } else {
      FPaintWalks.Raise([&] { GetCellText(node, column, text); });  // the program's text may free rows
    }
    bool fontAssigned = (kind == 0 || kind == 2) && IsColumnFontAssigned(column);
    bool customDraw = kind == 1 ? IsCustomDrawFooter(node, column, footerIndex) : IsCustomDrawCell(node, column);
    HDC dc = canvas.Handle();
    std::optional<TFont> saved;  // this cell's own: a handler may paint the list again
    if (customDraw || fontAssigned) {
      // The context's text colour is taken into the font, because a font assigned or restored
      // later would otherwise lose what the caller chose.
      canvas.Font().SetColor(TColor(GetTextColor(dc)));
      saved.emplace().Assign(canvas.Font());
      if (fontAssigned) {
        canvas.Font().Assign(GetColumnFont(column));
        if (selected) canvas.Font().SetColor(saved->Color());
      }
    }
    COLORREF savedBack = GetBkColor(dc);
    TColor colorNow = color;
    TryFinally(
        [&] {
          bool done = false;
          if (kind == 1)
            DoCustomDrawFooter(canvas, rect, done, alignment, canvas.Font(), colorNow, text, footerIndex, column,
                               node);
          else
            DoCustomDrawCell(canvas, rect, done, alignment, canvas.Font(), colorNow, text, brush, rightEdge,
                             leftEdge, kind == 2, focused, selected, column, node);
          if (done) return;
          // A new background from the handler needs a brush to fill with and a context colour for
          // text drawn opaquely.
          if (!SameRGB(colorNow, color)) {
            canvas.Brush().SetColor(colorNow);
            brush = canvas.Brush().Handle();
            SetBkColor(canvas.Handle(), ColorToRGB(colorNow));
          }
          TdxPanelCellTextParams params;
          params.Brush = brush;
          params.Opaque = false;
          params.InvertSelect = kind != 1 && IsInvertSelect();
          params.UseBitmap = IsUseBitmap();
          params.Alignment = alignment;
          params.PathEllipsis = IsDrawPathEllipsis();
          params.EndEllipsis = IsDrawEndEllipsis();
          params.MultiLine = multiLine;
          params.Text = text;
          params.TextLength = int(text.size());
          params.DrawBitmap = drawBitmap;
          params.Color = colorNow;
          dc = SelectCanvas(canvas);
          DrawPanelCellText(dc, rect, params);
          if (focused && FSearching && kind == 0 && column == FSearchColumnIndex) {
            if (!FSearchText.empty()) {
              colorNow = FAutoSearchColor == clNone ? InvertedRGB(colorNow) : FAutoSearchColor;
              canvas.Brush().SetColor(colorNow);
              // The search marking changes the font's colour, so the font is saved now if no
              // earlier step did it.
              if (!saved) {
                canvas.Font().SetColor(TColor(GetTextColor(canvas.Handle())));
                saved.emplace().Assign(canvas.Font());
              }
              TColor fore = FAutoSearchTextColor == clNone ? InvertedRGB(canvas.Font().Color()) : FAutoSearchTextColor;
              canvas.Font().SetColor(fore);
              dc = SelectCanvas(canvas);
              SetBkColor(dc, ColorToRGB(colorNow));
              params.Brush = canvas.Brush().Handle();
              // Opaque text covers the characters below it with the search colour; the first
              // drawing relied on the filled background.
              params.Opaque = true;
              params.Color = colorNow;
              params.TextLength = int(FSearchText.size());
              DrawPanelCellText(dc, rect, params);
            }
            RECT frame = rect;
            InflateRect(&frame, -1, -1);
            if (IsRowSelect() || IsInvertSelect()) {
              if (!leftEdge) frame.left -= 1;
              if (!rightEdge) frame.right += 1;
            }
            DrawFocusFrame(dc, frame);
          }
        },
        [&] {
          if (saved) canvas.Font().Assign(*saved);
          // The context's back colour is put back only if this cell changed it, by the handler or
          // by the search marking.
          if (!SameRGB(colorNow, color)) SetBkColor(canvas.Handle(), savedBack);
        });
  });
}

void TCustomdxTreeList::DrawPreview(TCanvas& canvas, const RECT& rect, bool selected, HBRUSH brush,
                                    TColor textColor, TColor bkColor, TdxTreeListNode* node, TBitmap* drawBitmap) {
  WideString text;
  GetPreviewText(node, text);
  // Previews have a colour of their own, which gives way on the highlight colour, where it could
  // be unreadable.
  if (!SameRGB(bkColor, FHighlightColor)) textColor = FPreviewFont.Color();
  TColor color = bkColor;
  TFont saved;  // this preview's own: a handler may paint the list again
  saved.Assign(canvas.Font());
  canvas.Font().Assign(FPreviewFont);
  COLORREF savedBack = GetBkColor(canvas.Handle());
  TryFinally(
      [&] {
        bool done = false;
        DoCustomDrawPreview(canvas, rect, done, canvas.Font(), textColor, color, text, selected, node);
        if (done) return;
        if (!SameRGB(color, bkColor)) {
          canvas.Brush().SetColor(color);
          brush = canvas.Brush().Handle();
          SetBkColor(canvas.Handle(), ColorToRGB(color));
        }
        TdxPreviewTextParams params;
        params.Brush = brush;
        params.Indent = FIndentDesc;
        params.Text = text;
        params.TextColor = textColor;
        params.Font = canvas.Font().Handle();
        DrawPreviewTextBuffered(canvas.Handle(), rect, params, IsUseBitmap() ? drawBitmap : nullptr);
      },
      [&] {
        canvas.Font().Assign(saved);
        if (!SameRGB(color, bkColor)) SetBkColor(canvas.Handle(), savedBack);
      });
}

void TCustomdxTreeList::DrawIndicator(HDC dc, const RECT& rect, TdxLookAndFeel look, TdxGridIndicatorKind kind,
                                      TBitmap* drawBitmap, HBRUSH brush, TdxTreeListNode* node, const RECT& clip) {
  // Outside a paint the cell gets a bitmap of its own.
  std::unique_ptr<TBitmap> own;
  if (!drawBitmap) {
    own = std::make_unique<TBitmap>();
    drawBitmap = own.get();
  }
  // The cell is drawn into the bitmap in local coordinates and only its shown part is copied,
  // which keeps a row cut off by the footer from painting over it.
  DrawShownPart(dc, rect, clip, *drawBitmap, [&](HDC bitmapDC, const RECT& local) {
    bool done = false;
    DoCustomDrawIndicator(dc, local, done, look, kind, *drawBitmap, brush, node, clip);
    if (done) return;
    RECT frame = local;
    if (look == lfUltraFlat)
      DrawFooterCellFrame(bitmapDC, frame, brush);
    else
      DrawHeaderFrame(bitmapDC, frame, brush, look, 0, false);
    TImageList* images = GetIndicatorImages();
    // Images are counted from 0 and kinds from 1, so kind 1 uses image 0. A list that holds too
    // few images leaves the cell without one.
    if (kind != ikNone && images && int(kind) - 1 < images->Count()) {
      int x = (local.left + local.right - images->Width()) / 2;
      int y = (local.top + local.bottom - images->Height()) / 2;
      images->Draw(drawBitmap->Canvas(), x, y, int(kind) - 1, true);
    }
  });
}

void TCustomdxTreeList::DrawBorder(HDC dc, const RECT& rect) {
  RECT r = rect;
  if (FLookAndFeel == lfUltraFlat)
    FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
  else
    DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
}

// ---- painting: frame and panels

namespace {

// A solid brush owned by one paint.
class TPaintBrush {
public:
  TPaintBrush() = default;
  explicit TPaintBrush(TColor color) : FHandle(CreateSolidBrush(ColorToRGB(color))) {}
  // Moving leaves the source without a handle, so each brush is deleted once, even when the vector
  // that holds them grows.
  TPaintBrush(TPaintBrush&& other) noexcept : FHandle(std::exchange(other.FHandle, nullptr)) {}
  TPaintBrush& operator=(TPaintBrush&& other) noexcept {
    if (this != &other) {
      Reset();
      FHandle = std::exchange(other.FHandle, nullptr);
    }
    return *this;
  }
  TPaintBrush(const TPaintBrush&) = delete;
  TPaintBrush& operator=(const TPaintBrush&) = delete;
  ~TPaintBrush() { Reset(); }
  HBRUSH Get() const { return FHandle; }
  void Reset() {
    if (FHandle) DeleteObject(FHandle);
    FHandle = nullptr;
  }

private:
  HBRUSH FHandle = nullptr;
};

constexpr TColor kUltraFlatShadow = TColor(0xA0A0A0);

}  // namespace

// What one paint uses: the geometry (a copy whose rows the first pass
// annotates), the canvas, the brushes and the column colour table. Every
// brush goes with it, whatever happens in between.
struct TCustomdxTreeList::TPaintContext {
  TPaintContext(TCustomdxTreeList& tree, const TdxGridDrawInfo& info, TCanvas& canvas)
      : Info(info),
        Canvas(canvas),
        ShadowColor(tree.FLookAndFeel == lfUltraFlat ? kUltraFlatShadow : clBtnShadow),
        Band(tree.FBandColor),
        Header(tree.FHeaderColor),
        Group(tree.FGroupColor),
        Window(tree.Color()),
        Shadow(ShadowColor),
        Highlight(tree.FHighlightColor),
        TreeLine(tree.FTreeLineColor),
        HideSelection(tree.FHideSelectionColor),
        Footer(tree.FFooterColor),
        FixedBandLine(tree.FFixedBandLineColor),
        PlusMinus(tree.FPlusMinusColor) {
    Columns.reserve(Info.HeadersInfo.size());
    for (const TdxGridHeaderDrawInfo& header : Info.HeadersInfo) {
      TColor color = tree.GetColumnColor(header.AbsoluteIndex);
      // A column in the window's own colour gets no brush. Users of the table test for that and
      // fall back on the window brush.
      Columns.push_back({SameRGB(color, tree.Color()) ? TPaintBrush() : TPaintBrush(color), color});
    }
    Focused = tree.IsPaintFocused();
  }
  struct TColumnColor {
    TPaintBrush Brush;
    TColor Color;
  };
  TdxGridDrawInfo Info;
  TCanvas& Canvas;
  TColor ShadowColor;
  TPaintBrush Band, Header, Group, Window, Shadow, Highlight, TreeLine, HideSelection, Footer, FixedBandLine,
      PlusMinus, Level;
  std::vector<TColumnColor> Columns;
  bool Focused = false;
  HDC DC() { return Canvas.Handle(); }
};

bool TCustomdxTreeList::IsRectVisible(HDC dc, const RECT& rect) const {
  // In an export each rectangle with some area is drawn; on screen the context's clip decides.
  if (FDrawNonVisibleParts) return !IsEmptyArea(rect);
  return RectVisible(dc, &rect) != FALSE;
}

bool TCustomdxTreeList::IsPaintFocused() {
  if (!HandleAllocated()) return false;
  HWND focus = GetFocus();
  // The focus in a child, such as the open editor, counts as the list's own, so the row keeps its
  // colours during an edit.
  return focus && (focus == Handle() || IsChild(Handle(), focus));
}

void TCustomdxTreeList::GetStatusCloseButtonRect(RECT& rect) {
  TdxGridDrawInfo info;
  CalcRectInfo(info, false);
  const RECT& s = info.StatusRect;
  // Without a status line the rectangle is left untouched, so callers have to set it beforehand.
  if (IsEmptyArea(s)) return;
  int top = s.top + (s.bottom - s.top - 11) / 2;
  rect = RECT{s.left + 3, top, s.left + 3 + 12, top + 11};
}

// What a sizing, a move or a drag has drawn on the screen is taken away while
// the list paints under it and put back after; nested brackets act once.
void TCustomdxTreeList::ToggleDragImages(bool show) {
  switch (FState) {
    case tsColumnSizing: case tsBandSizing: case tsBandPanelSizing: case tsHeaderPanelSizing: case tsRowSizing:
      // Hiding and showing make the same call here, so the line is toggled and not set. Hide and
      // show must therefore come in pairs.
      DrawSizingLine();
      break;
    case tsColumnDragging: case tsBandDragging:
      DrawArrows(false);
      break;
    default:
      break;
  }
  if (FDragImageList && FDragImageList->Dragging()) {
    if (show) FDragImageList->ShowDragImage(); else FDragImageList->HideDragImage();
  }
  if (TDragObject* outside = OutsideDragObject()) {
    if (show) outside->ShowDragImage(); else outside->HideDragImage();
  }
}

void TCustomdxTreeList::HideDragImages() {
  // Only the outermost hide acts, and the matching ShowDragImages brings the images back.
  if (FLockHideDragImages == 0) ToggleDragImages(false);
  ++FLockHideDragImages;
}

void TCustomdxTreeList::ShowDragImages() {
  if (LowerLock(FLockHideDragImages)) ToggleDragImages(true);
}

void TCustomdxTreeList::Paint() {
  const bool again = FPaintWalks.Paint([&] {
    TdxGridDrawInfo info;
    CalcDrawInfo(info);
    // The layout and the drawing run in the same walk. If a handler frees a row during either, the
    // paint ends, and one more whole paint is asked for below.
    PaintAreaWalk(info, Canvas());
  });
  if (again) Invalidate();
}

void TCustomdxTreeList::PaintArea(const TdxGridDrawInfo& info, TCanvas& canvas) {
  FPaintWalks.Run([&] { PaintAreaWalk(info, canvas); });
}

void TCustomdxTreeList::PaintAreaWalk(const TdxGridDrawInfo& info, TCanvas& canvas) {
  // Nothing is drawn while painting is locked; EndPaintUpdate invalidates the window afterwards.
  if (FLockPaintUpdate > 0) return;
  HideDragImages();
  // A handler may paint the list again inside this paint: that paint keeps a
  // scratch bitmap of its own and hands this one back when it ends.
  std::unique_ptr<TBitmap> outer;
  TryFinally(
      [&] {
        // The scratch bitmap lives for this paint. It is swapped in rather than assigned, so that
        // a nested paint can restore the one it found.
        outer = std::exchange(FDrawBitmap, std::make_unique<TBitmap>());
        TryFinally(
            [&] {
              // Holds a copy of the layout, so the indents noted during this paint stay out of the
              // caller's data.
              TPaintContext pc(*this, info, canvas);
              ++FPaintStats.Paints;
              FPaintStats.RowsLaidOut += info.RowCount();
              if (IsRectVisible(pc.DC(), info.GroupPanelRect))
                DrawGroupPanel(canvas, info.GroupPanelRect, pc.Shadow.Get(), pc.Header.Get());
              PaintBandPanel(pc);
              PaintHeaderPanel(pc);
              PaintNewItemRow(pc);
              // This step and the two after it cut their areas out of the clip once painted, so
              // the rows drawn last cannot run over the indicator, footer or status line.
              PaintIndicatorColumn(pc);
              PaintFooterPanel(pc);
              PaintStatusPanel(pc);
              PaintNodeRows(pc);
            },
            [&] { FDrawBitmap = std::move(outer); });
      },
      [&] { ShowDragImages(); });
}

namespace {

void PaintPanelButton(HDC dc, RECT rect, HBRUSH brush, TdxLookAndFeel look, bool pushed) {
  if (look == lfUltraFlat) {
    RECT cell = rect;
    DrawEdge(dc, &cell, BDR_SUNKENOUTER, BF_TOP | BF_RIGHT | BF_BOTTOM | BF_FLAT | BF_ADJUST);
    FillRect(dc, &cell, brush);
    if (pushed) BitBlt(dc, cell.left, cell.top, cell.right - cell.left, cell.bottom - cell.top, nullptr, 0, 0, DSTINVERT);
  } else {
    DrawHeaderButton(dc, rect, brush, look, 0, pushed);
  }
}

// Position of a header in its row for the frame: 0 alone, 2 first, 1 last, 3 between.
int HeaderPosition(const TdxGridHeaderDrawInfo& header) {
  if (header.FirstColumn && header.LastColumn) return 0;
  if (header.FirstColumn) return 2;
  if (header.LastColumn) return 1;
  return 3;
}

}  // namespace

void TCustomdxTreeList::PaintBandPanel(TPaintContext& pc) {
  const TdxGridDrawInfo& info = pc.Info;
  TCanvas& canvas = pc.Canvas;
  if (IsRectVisible(pc.DC(), info.BandButtonRect))
    PaintPanelButton(pc.DC(), info.BandButtonRect, pc.Band.Get(), FLookAndFeel, FBandButtonPushed);
  if (IsRectVisible(pc.DC(), info.BandRect) && !info.BandsInfo.empty()) {
    canvas.Font().Assign(FBandFont);
    TFont saved;  // the canvas font while a handler may change it (a nested paint keeps its own)
    for (const TdxGridBandDrawInfo& band : info.BandsInfo) {
      WideString caption;
      GetBandCaption(band.Index, caption);
      TAlignment alignment = GetBandAlignment(band.Index);
      HBRUSH brush = pc.Band.Get();
      bool custom = IsCustomDrawBand(band.Index);
      bool done = false;
      // The font is saved per band, so a change made by one handler does not reach the next
      // caption.
      if (custom) saved.Assign(canvas.Font());
      TryFinally(
          [&] {
            if (custom) {
              TColor color = FBandColor;
              // The clip keeps the handler's drawing inside the visible part of a band that is
              // scrolled partly away; for a wholly visible band it is not needed.
              TClipRect clip(pc.DC(), band.BandClipRect, !EqualRect(&band.BandRect, &band.BandClipRect));
              DoCustomDrawBand(band.Index, canvas, done, alignment, canvas.Font(), color, caption, band.BandClipRect,
                               band.BandRect);
              if (!done && !SameRGB(color, FBandColor)) {
                canvas.Brush().SetColor(color);
                brush = canvas.Brush().Handle();
              }
            }
            if (done) return;
            HDC dc = SelectCanvas(canvas);
            DrawHeaderCellBuffered(dc, band.BandRect, band.BandClipRect, *FDrawBitmap, brush, 0, FLookAndFeel, 0,
                                   nullptr, csNone, alignment, FBandRowCount > 1,
                                   FDownBandPushed && band.Index == FDownBandIndex, caption);
          },
          [&] {
            if (custom) canvas.Font().Assign(saved);
          });
    }
  }
  // The dividing line is drawn after the captions, at the inner edge of the fixed band, where the
  // scrolling bands pass under it.
  if (!IsEmptyArea(info.FixedBandLeftRect) && IsRectVisible(pc.DC(), info.FixedBandLeftRect)) {
    RECT strip = info.FixedBandLeftRect;
    strip.left = strip.right - FFixedBandLineWidth;
    FillRect(pc.DC(), &strip, pc.FixedBandLine.Get());
  }
  if (!IsEmptyArea(info.FixedBandRightRect) && IsRectVisible(pc.DC(), info.FixedBandRightRect)) {
    RECT strip = info.FixedBandRightRect;
    strip.right = strip.left + FFixedBandLineWidth;
    FillRect(pc.DC(), &strip, pc.FixedBandLine.Get());
  }
}

void TCustomdxTreeList::PaintHeaderPanel(TPaintContext& pc) {
  const TdxGridDrawInfo& info = pc.Info;
  TCanvas& canvas = pc.Canvas;
  if (IsRectVisible(pc.DC(), info.HeaderButtonRect))
    PaintPanelButton(pc.DC(), info.HeaderButtonRect, pc.Header.Get(), FLookAndFeel, FHeaderButtonPushed);
  if (IsRectVisible(pc.DC(), info.HeaderRect)) {
    canvas.Font().Assign(FHeaderFont);
    TFont saved;  // the canvas font while a handler may change it (a nested paint keeps its own)
    for (const TdxGridHeaderDrawInfo& header : info.HeadersInfo) {
      int a = header.AbsoluteIndex;
      TAlignment alignment = GetHeaderAlignment(a);
      TBitmap* glyph = IsHeaderGlyphAssigned(a) ? GetHeaderGlyph(a) : nullptr;
      WideString caption;
      GetHeaderCaption(a, caption);
      TdxTreeListColumnSort sorted = GetHeaderSorted(a);
      int dropDown = GetHeaderDropDownState(a);
      HBRUSH brush = pc.Header.Get();
      bool custom = IsCustomDrawHeader(a);
      bool done = false;
      // As with the bands, a handler's font changes end with its own header.
      if (custom) saved.Assign(canvas.Font());
      TryFinally(
          [&] {
            if (custom) {
              TColor color = FHeaderColor;
              TClipRect clip(pc.DC(), header.HeaderClipRect,
                             !EqualRect(&header.HeaderRect, &header.HeaderClipRect));
              DoCustomDrawHeader(a, canvas, done, sorted, alignment, canvas.Font(), color, caption,
                                 header.HeaderClipRect, header.HeaderRect);
              if (!done && !SameRGB(color, FHeaderColor)) {
                canvas.Brush().SetColor(color);
                brush = canvas.Brush().Handle();
              }
            }
            if (done) return;
            HDC dc = SelectCanvas(canvas);
            int position = HeaderPosition(header);
            bool multiLine = header.LineCount > 1 || FHeaderLineCount > 1;
            // An export draws straight to its canvas: no scratch bitmap, glyph, sort mark,
            // drop-down button or pressed look, which have no use in a picture.
            if (FDisableHeaderImages) {
              TClipRect clip(dc, header.HeaderClipRect);
              DrawHeaderCell(dc, header.HeaderRect, brush, 0, FLookAndFeel, position, nullptr, csNone, alignment,
                             multiLine, false, caption);
            } else {
              DrawHeaderCellBuffered(dc, header.HeaderRect, header.HeaderClipRect, *FDrawBitmap, brush, dropDown,
                                     FLookAndFeel, position, glyph, sorted, alignment, multiLine,
                                     FDownColumnPushed && a == FDownColumnIndex, caption);
            }
            // The gap under a header that is shorter than the panel is filled along with it, so no
            // old pixels remain.
            if (!IsEmptyArea(header.HeaderEmptyRect)) FillRect(dc, &header.HeaderEmptyRect, pc.Shadow.Get());
          },
          [&] {
            if (custom) canvas.Font().Assign(saved);
          });
    }
    for (const TdxGridEmptyRectDrawInfo& empty : info.EmptyRectsInfo)
      if (!IsEmptyArea(empty.EmptyRect)) FillRect(pc.DC(), &empty.EmptyRect, pc.Shadow.Get());
  }
}

// The horizontal clip of scrolling bands: switched on before the first
// header of a scrolling band and off before the next header of a fixed one.
class TCustomdxTreeList::TScrollingClip {
public:
  TScrollingClip(TCustomdxTreeList& tree, const TdxGridDrawInfo& info, HDC dc, int top, int bottom) : FDC(dc) {
    const RECT& cells = info.CellsRect;
    int total = tree.GetBandsWidth();
    bool fixed = info.FixedBandLeftIndex != -1 || info.FixedBandRightIndex != -1;
    // A clip is needed only when the bands are wider than the cells and part of them is either
    // fixed or scrolled out on the left.
    FEnabled = (fixed || tree.FLeftCoord != 0) && cells.right - cells.left < total;
    FLeftIndex = info.FixedBandLeftIndex;
    FRightIndex = info.FixedBandRightIndex;
    int left = info.FixedBandLeftIndex != -1 ? int(info.FixedBandLeftRect.right) : int(cells.left);
    int right = info.FixedBandRightIndex != -1 ? int(info.FixedBandRightRect.left) : int(cells.right);
    FRect = RECT{left, top, right, bottom};
  }
  TScrollingClip(const TScrollingClip&) = delete;
  TScrollingClip& operator=(const TScrollingClip&) = delete;
  ~TScrollingClip() { Off(); }
  // Headers come in the order fixed left, scrolling, fixed right, so in a pass over them the clip
  // goes on once and off once.
  void Before(int band) {
    if (!FEnabled) return;
    bool scrolling = band != FLeftIndex && band != FRightIndex;
    if (scrolling && !FOn) {
      BeginClipRect(FDC, FRect, FSaved, false);
      FOn = true;
    } else if (!scrolling) {
      Off();
    }
  }
  void Off() {
    // The region saved when the clip was set is put back, so the caller's own clip survives;
    // calling this twice is harmless.
    if (FOn) EndClipRect(FDC, FSaved);
    FOn = false;
    FSaved = nullptr;
  }

private:
  HDC FDC;
  bool FEnabled = false;
  bool FOn = false;
  int FLeftIndex = -1, FRightIndex = -1;
  RECT FRect{};
  HRGN FSaved = nullptr;
};

// Paints the row for new records above the cells. It uses the focused node for the cells' colours
// and fonts, but takes no tree indent.
void TCustomdxTreeList::PaintNewItemRow(TPaintContext& pc) {
  const TdxGridDrawInfo& info = pc.Info;
  if (!IsRectVisible(pc.DC(), info.NewItemRowRect)) return;
  TCanvas& canvas = pc.Canvas;
  const RECT& row = info.NewItemRowRect;
  const RECT& cells = info.CellsRect;
  bool fixedLeft = info.FixedBandLeftIndex != -1, fixedRight = info.FixedBandRightIndex != -1;
  int shift = fixedLeft ? 0 : FLeftCoord;
  int total = GetBandsWidth();
  int g = FShowGrid ? 1 : 0;
  bool bothGrids = FShowGrid && FShowPreviewGrid;
  {
    RECT separator{cells.left - shift, row.bottom - FNewItemRowSeparatorHeight, cells.left + total - shift,
                   row.bottom};
    if (fixedLeft) separator.left = cells.left;
    if (fixedRight) separator.right = std::min(separator.right, cells.right);
    // The separator's frame may be wider than the window, so it is clipped to the cells and its
    // ends stay out of sight.
    TClipRect clip(pc.DC(), RECT{cells.left, separator.top, cells.right, separator.bottom});
    DrawHeaderFrame(pc.DC(), separator, pc.Header.Get(), FLookAndFeel == lfStandard ? lfStandard : lfFlat, 0, false);
  }
  int indicator = FShowIndicator ? GetIndicatorWidth() : 0;
  if (indicator > 0) {
    RECT cell{row.left, row.top, row.left + indicator, row.bottom};
    DrawIndicator(pc.DC(), cell, FLookAndFeel, ikInsert, FDrawBitmap.get(), pc.Header.Get(), nullptr, cell);
  }
  canvas.Font().Assign(Font());
  TdxGridRowDrawInfo newRow;
  newRow.Node = FFocused;
  // The row counts as selected while it is active, which lets IsCellSelected apply the same rules
  // as for the other rows.
  newRow.IsSelected = IsNewItemRowActive();
  std::vector<POINT> segments;
  {
    TScrollingClip clip(*this, info, pc.DC(), row.top, row.top + FRowHeight);
    for (std::size_t k = 0; k < info.HeadersInfo.size(); ++k) {
      const TdxGridHeaderDrawInfo& header = info.HeadersInfo[k];
      clip.Before(header.BandIndex);
      RECT cell{header.HeaderRect.left, row.top, header.HeaderRect.right, row.top + FRowHeight - (bothGrids ? 1 : 0)};
      if (bothGrids) {
        // The last pixel column is kept for the grid line, collected here and drawn together with
        // the others after the cells.
        cell.right -= 1;
        segments.push_back({cell.right, cell.top});
        segments.push_back({cell.right, cell.bottom + 1});
      }
      bool selected = IsCellSelected(newRow, header.AbsoluteIndex);
      HBRUSH brush;
      TColor textColor, bkColor;
      GetCellColors(pc, FFocused, selected, int(k), 0, false, false, brush, textColor, bkColor);
      HBRUSH columnBrush = pc.Columns[k].Brush.Get() ? pc.Columns[k].Brush.Get() : pc.Window.Get();
      TColor columnColor = pc.Columns[k].Brush.Get() ? pc.Columns[k].Color : Color();
      SelectCanvas(canvas);
      DrawCell(canvas, cell, columnBrush, columnColor, header.RightEdgeColumn, header.LeftEdgeColumn, 2,
               header.MultiLine, brush, textColor, bkColor, false, selected, header.AbsoluteIndex, FFocused,
               FDrawBitmap.get());
      if (selected && header.AbsoluteIndex == FocusedColumnAbsoluteIndex() && !IsRowSelect() && !IsInvertSelect())
        DrawFocusRectangle(pc, cell);
    }
  }
  // With row or inverted select a single frame surrounds the whole row instead of the focused
  // cell.
  if (IsNewItemRowActive() && (IsRowSelect() || IsInvertSelect())) {
    RECT frame{cells.left - shift, row.top, cells.left + total - g - shift,
               row.top + FRowHeight - (bothGrids ? 1 : 0)};
    if (fixedLeft) OffsetRect(&frame, shift, 0);
    if (fixedRight) frame.right = std::min(frame.right, LONG(cells.right - g));
    DrawFocusRectangle(pc, frame);
  }
  if (!IsEmptyArea(info.EmptyRectRight)) {
    RECT empty{info.EmptyRectRight.left, row.top, info.EmptyRectRight.right, row.top + FRowHeight};
    FillRect(pc.DC(), &empty, pc.Window.Get());
  }
  if (!segments.empty()) {
    TPaintBrush unused;
    const TGdiObject pen(CreatePen(PS_SOLID, 1, ColorToRGB(FShowGrid ? GetGridLineColor() : Color())));
    const TSelectedObject selected(pc.DC(), pen);
    // Each line is a polyline of two points, so the count table holds nothing but twos.
    std::vector<DWORD> counts(segments.size() / 2, 2);
    PolyPolyline(pc.DC(), segments.data(), counts.data(), DWORD(counts.size()));
  }
}

void TCustomdxTreeList::PaintIndicatorColumn(TPaintContext& pc) {
  const TdxGridDrawInfo& info = pc.Info;
  if (!IsRectVisible(pc.DC(), info.IndicatorRect) || info.RowsInfo.empty()) return;
  int y = info.CellsRect.top;
  for (const TdxGridRowDrawInfo& row : info.RowsInfo) {
    RECT cell{info.IndicatorRect.left, y, info.IndicatorRect.right, y + row.RowHeight};
    RECT clip = cell;
    // The last row may be cut off by the footer or the end of the cells. The full cell is still
    // passed on, so that its frame and image keep their place.
    if (!IsEmptyArea(info.FooterRect)) clip.bottom = std::min(clip.bottom, info.FooterRect.top);
    clip.bottom = std::min(clip.bottom, info.CellsRect.bottom);
    if (clip.bottom > clip.top && IsRectVisible(pc.DC(), clip))
      DrawIndicator(pc.DC(), cell, FLookAndFeel, row.IndicatorKind, FDrawBitmap.get(), pc.Header.Get(), row.Node,
                    clip);
    y += row.RowHeight;
  }
  // Taken out of the clip, so that rows scrolled to the left cannot draw over the indicator.
  ExcludeClipRect(pc.DC(), info.IndicatorRect.left, info.IndicatorRect.top, info.IndicatorRect.right,
                  info.IndicatorRect.bottom);
}

void TCustomdxTreeList::PaintFooterPanel(TPaintContext& pc) {
  const TdxGridDrawInfo& info = pc.Info;
  if (!IsRectVisible(pc.DC(), info.FooterRect)) return;
  TCanvas& canvas = pc.Canvas;
  HDC dc = pc.DC();
  const RECT& cells = info.CellsRect;
  bool fixedLeft = info.FixedBandLeftIndex != -1, fixedRight = info.FixedBandRightIndex != -1;
  int total = GetBandsWidth();
  // Where the content goes on beyond an edge, the panel is drawn wider than the area, which puts
  // its side line out of view and shows that there is more.
  int widen = FFlat ? 1 : 2;
  RECT panel = info.FooterRect;
  if (!fixedLeft && FLeftCoord != 0) panel.left -= widen;
  if (!fixedRight && panel.right < cells.left + total - FLeftCoord) panel.right += widen;
  if (FFlat) {
    DrawEdge(dc, &panel, BDR_SUNKENOUTER, BF_TOP);
    panel.top += 1;
    if (FLookAndFeel == lfUltraFlat)
      FillRect(dc, &panel, pc.Header.Get());
    else
      DrawEdge(dc, &panel, BDR_RAISEDINNER, BF_RECT);
  } else {
    FrameRect(dc, &panel, GetSysColorBrush(COLOR_WINDOWFRAME));
    InflateRect(&panel, -1, -1);
    panel.left -= 1;
    DrawEdge(dc, &panel, BDR_RAISEDINNER, BF_RECT);
  }
  InflateRect(&panel, -1, -1);
  FillRect(dc, &panel, pc.Header.Get());
  canvas.Font().Assign(Font());
  {
    // Footer cells of scrolling bands are clipped in the same way as the rows, so they line up and
    // stop at the fixed bands.
    TScrollingClip clip(*this, info, dc, info.FooterRect.top, info.FooterRect.bottom);
    int lastBand = GetVisibleBandCount() - 1;
    for (const TdxGridHeaderDrawInfo& header : info.HeadersInfo) {
      clip.Before(header.BandIndex);
      int a = header.AbsoluteIndex;
      int left = header.HeaderRect.left;
      if (header.BandIndex == 0) {
        int unscrolled = left + (fixedLeft ? 0 : FLeftCoord);
        if (unscrolled < cells.left) left += cells.left - unscrolled;
      }
      // Footer cells follow the header layout: the same rows and line counts, in steps of the
      // footer's own line height.
      int top = LinesDown(info.FooterRect.top, header.RowIndex, FFooterRowHeight);
      RECT cell{left, top, header.HeaderRect.right, LinesDown(top, header.LineCount, FFooterRowHeight)};
      InflateRect(&cell, -1, -1);
      if (header.LeftEdgeColumn) cell.left += 1;
      if (header.LastColumn && header.BandIndex == lastBand) cell.right -= 2;
      if (!IsExistFooterCell(a) || IsEmptyArea(cell)) continue;
      if (FLookAndFeel == lfUltraFlat) {
        FrameRect(dc, &cell, GetSysColorBrush(COLOR_BTNSHADOW));
      } else {
        DrawEdge(dc, &cell, BDR_SUNKENOUTER, BF_RECT);
      }
      InflateRect(&cell, -1, -1);
      // DrawPanelCell takes its colours from the context, and the edge drawing or a handler may
      // have changed them, so they are set for each cell.
      SetBkColor(dc, ColorToRGB(FHeaderColor));
      SetTextColor(dc, ColorToRGB(Font().Color()));
      // The footer index -1 together with no node marks the list's own footer, as opposed to the
      // footers under rows.
      DrawPanelCell(canvas, cell, false, false, 1, header.LineCount > 1, pc.Header.Get(), FHeaderColor, false, false,
                    -1, a, nullptr, FDrawBitmap.get());
    }
  }
  ExcludeClipRect(dc, info.FooterRect.left, info.FooterRect.top, info.FooterRect.right, info.FooterRect.bottom);
}

void TCustomdxTreeList::PaintStatusPanel(TPaintContext& pc) {
  const TdxGridDrawInfo& info = pc.Info;
  if (!IsRectVisible(pc.DC(), info.StatusRect)) return;
  HDC dc = pc.DC();
  bool close = IsStatusCloseButton();
  WideString text;
  GetStatusText(text);
  pc.Canvas.Font().Assign(Font());
  RECT textRect = info.StatusRect;
  InflateRect(&textRect, -2, -2);
  // The text moves right by 18 pixels to clear the close button, which takes 12 pixels after a
  // margin of 3.
  if (close) textRect.left += 18;
  DrawAlignedText(dc, text, int(text.size()), info.StatusRect, textRect, daVCenter, pc.Shadow.Get(),
                  pc.Canvas.Font().Handle(), ColorToRGB(pc.ShadowColor), ColorToRGB(clBtnHighlight), nullptr);
  if (close) {
    const RECT& s = info.StatusRect;
    int top = s.top + (s.bottom - s.top - 11) / 2;
    // The same rectangle as in GetStatusCloseButtonRect, 12 by 11 and centred in height. The two
    // have to change together, or clicks would miss the button drawn.
    RECT button{s.left + 3, top, s.left + 15, top + 11};
    int face;
    TColor cross;
    if (FStatusCloseButtonActive && FStatusCloseButtonPressed) {
      face = COLOR_WINDOWFRAME;
      cross = clWindow;
    } else if (FStatusCloseButtonActive) {
      face = COLOR_WINDOW;
      cross = clWindowFrame;
    } else {
      face = COLOR_BTNFACE;
      cross = clBtnText;
    }
    FillRect(dc, &button, GetSysColorBrush(face));
    RECT inner = button;
    InflateRect(&inner, -2, -2);
    LONG l = inner.left, t = inner.top, r = inner.right, b = inner.bottom;
    // Each stroke of the cross goes down and comes back one pixel beside it, which makes it two
    // pixels wide with a thin pen.
    const POINT first[] = {{l, t}, {r - 2, b - 1}, {r - 1, b - 1}, {l + 1, t}, {l, t}};
    const POINT second[] = {{r - 1, t}, {l + 1, b - 1}, {l, b - 1}, {r - 2, t}, {r, t}};
    HPEN pen = CreatePen(PS_SOLID, 1, ColorToRGB(cross));
    HGDIOBJ old = SelectObject(dc, pen);
    Polyline(dc, first, 5);
    Polyline(dc, second, 5);
    SelectObject(dc, old);
    DeleteObject(pen);
  }
  ExcludeClipRect(dc, info.StatusRect.left, info.StatusRect.top, info.StatusRect.right, info.StatusRect.bottom);
}

void TCustomdxTreeList::DrawFocusRectangle(TPaintContext& pc, const RECT& rect) {
  // With the focus in the list the dotted frame is drawn unless it is switched off. Without it an
  // inverted frame marks the row, except while something is being dragged.
  if (pc.Focused) {
    if (!HideDrawFocusRect()) DrawFocusFrame(pc.DC(), rect);
  } else if (!FHideFocusRect && !FDragObject) {
    InvertFrame(pc.DC(), rect);
  }
}

// Picks the colours by rank: the focused row during a drag, then the selection, then group rows in
// the Outlook style, and last the column's or the window's own. A negative Header asks for the row
// as a whole, without a column.
void TCustomdxTreeList::GetCellColors(TPaintContext& pc, TdxTreeListNode* node, bool selected, int header, int level,
                                      bool hasChildren, bool isGroup, HBRUSH& brush, TColor& textColor,
                                      TColor& bkColor) {
  if (!pc.Focused && FDragObject && node && node == FFocused) {
    brush = pc.Highlight.Get();
    textColor = FHighlightTextColor;
    bkColor = FHighlightColor;
  } else if (selected && (pc.Focused || !FHideSelection)) {
    if (pc.Focused) {
      brush = pc.Highlight.Get();
      textColor = FHighlightTextColor;
      bkColor = FHighlightColor;
    } else {
      brush = pc.HideSelection.Get();
      textColor = FHideSelectionTextColor;
      bkColor = FHideSelectionColor;
    }
  } else if (FPaintStyle == psOutlook && (hasChildren || isGroup)) {
    bkColor = FGroupColor;
    textColor = FGroupTextColor == clNone ? Font().Color() : FGroupTextColor;
    brush = GetLevelBrush(pc, level, bkColor);
  } else {
    bool hasHeader = header >= 0 && header < int(pc.Columns.size());
    int a = hasHeader ? pc.Info.HeadersInfo[std::size_t(header)].AbsoluteIndex : -1;
    // The column's font and colour are looked up separately, as a column may have one without the
    // other.
    textColor = hasHeader && IsColumnFontAssigned(a) ? GetColumnFont(a).Color() : Font().Color();
    if (hasHeader && pc.Columns[std::size_t(header)].Brush.Get()) {
      brush = pc.Columns[std::size_t(header)].Brush.Get();
      bkColor = pc.Columns[std::size_t(header)].Color;
    } else {
      brush = pc.Window.Get();
      bkColor = Color();
    }
  }
}

HBRUSH TCustomdxTreeList::GetLevelBrush(TPaintContext& pc, int level, TColor& color) {
  if (!IsLevelColor()) return pc.Group.Get();
  color = FGroupColor;
  GetLevelColor(level, color);
  // A level whose colour is the group colour shares the group brush, so a brush of its own is made
  // only for levels that differ.
  if (color == FGroupColor) return pc.Group.Get();
  pc.Level = TPaintBrush(color);
  return pc.Level.Get();
}

bool TCustomdxTreeList::IsCellSelected(const TdxGridRowDrawInfo& row, int column) {
  // While the new item row is active it holds the marking, so the other rows show none unless
  // several rows may be selected.
  if (!row.IsSelected || (IsNewItemRowActive() && !IsMultiSelect())) return false;
  bool multi = IsMultiSelect(), invert = IsInvertSelect();
  bool focusedColumn = column == FocusedColumnAbsoluteIndex();
  // In plain cell select only the focused column is marked; inverted select marks all the others
  // and leaves the focused cell plain. With multiple selection, rows other than the focused one
  // are marked across all columns.
  return IsRowSelect() || (multi && !invert) || (multi && invert && IsNewItemRowActive()) ||
         (multi && invert && row.Node != FFocused) || (focusedColumn && !invert) || (!focusedColumn && invert);
}

bool TCustomdxTreeList::IsRowWideSelected(const TdxGridRowDrawInfo& row) {
  return row.IsSelected && !(IsNewItemRowActive() && !IsMultiSelect()) &&
         (IsRowSelect() || IsInvertSelect() || IsMultiSelect());
}

// ---- painting: node rows

namespace {

bool NodeHasChildren(const TdxTreeListNode* node) { return node->Count() > 0 || node->HasChildren(); }

void AddSegment(std::vector<POINT>& segments, int x1, int y1, int x2, int y2) {
  segments.push_back({x1, y1});
  segments.push_back({x2, y2});
}

void FillArea(HDC dc, int left, int top, int right, int bottom, HBRUSH brush) {
  if (right <= left || bottom <= top) return;
  RECT r{left, top, right, bottom};
  FillRect(dc, &r, brush);
}

// Levels [First, End) of a row.
struct TLevelRange {
  int First = 0, End = 0;
};

// The levels i in [0, Count) whose span [Origin + i * Step + Low, Origin +
// i * Step + High) meets [Left, Right): a deep row's work follows the part of
// its tree column that shows, and positions run in 64 bits. With a Step of 0
// every level lies on one span, and level 0 stands for them all.
TLevelRange ShownLevels(std::int64_t origin, int step, int low, int high, int count, int left, int right) {
  // For levels of 20 pixels starting at 0 and a visible part from 30 to 75, levels 1 to 3 meet it,
  // so the range is 1 to 4 with the end excluded.
  const TStepSpan span = StepsWithin(origin + low, step, high - low, count, left, right);
  if (span.To <= span.From) return {};
  return TLevelRange{int(span.From), step == 0 ? int(span.From) + 1 : int(span.To)};
}

// Level offsets past any tree column stay ordered against those within it.
int ClampOffset(std::int64_t offset) { return ClampSize(offset, -kMaxExtent, kMaxExtent); }

}  // namespace

// Where the line under a row starts, as an offset from the cells' left.
int TCustomdxTreeList::RowSeparatorStart(const TdxGridDrawInfo& info, std::size_t k, TdxTreeListNode* lastNode) {
  // The line starts where the following row begins in the tree, so that it does not cut through
  // the indent of an open branch. Under the last row it runs across the full width.
  TdxTreeListNode* node = info.RowsInfo[k].Node;
  int level = node->Level();
  bool children = NodeHasChildren(node);
  std::int64_t start = std::int64_t(level) * FIndent;
  // For an open node the line starts at its children's indent, a pixel early to meet the vertical
  // level line: 18 for level 0 and an indent of 19.
  if (node->Expanded() && children)
    start += FIndent - 1;
  else if (!children && node->IsLast())
    start -= FIndent;
  // A next row on a higher level closes branches, so the line goes back to that row's indent,
  // whatever was worked out before.
  if (k + 1 < info.RowsInfo.size())
    if (int next = info.RowsInfo[k + 1].Node->Level(); next < level) start = std::int64_t(next) * FIndent;
  if (node == lastNode) start = 0;
  if (!ShowRoot()) start -= FIndent;
  return ClampOffset(start);
}

void TCustomdxTreeList::PaintNodeRows(TPaintContext& pc) {
  TdxGridDrawInfo& info = pc.Info;
  HDC dc = pc.DC();
  // The areas beside and below the rows are filled even when there are no rows, or old contents
  // would stay there.
  if (!FDrawTransparent) {
    if (!IsEmptyArea(info.EmptyRectRight) && IsRectVisible(dc, info.EmptyRectRight))
      FillRect(dc, &info.EmptyRectRight, pc.Window.Get());
    if (!IsEmptyArea(info.EmptyRectBottom) && IsRectVisible(dc, info.EmptyRectBottom))
      FillRect(dc, &info.EmptyRectBottom, pc.Window.Get());
  }
  if (!IsRectVisible(dc, info.CellsRect) || info.BandCount() < 1 || info.RowsInfo.empty()) return;
  // Grid segments, two points each; the list grows as rows need.
  std::vector<POINT> segments;
  int fixedBands = (info.FixedBandLeftIndex != -1 ? 1 : 0) + (info.FixedBandRightIndex != -1 ? 1 : 0);
  // A first guess only: a thick separator adds no more segments than the window holds.
  segments.reserve(std::size_t(std::min<std::int64_t>(
      2 * (std::int64_t(std::min(info.RowSeparatorLineWidth, 4)) * info.RowCount() * (1 + fixedBands) + 1), 1 << 16)));
  // Has to run before PaintRowCells: it notes each row's indent, from which the first band's cells
  // and the previews take their left edge.
  PaintTreeArea(pc, segments);
  PaintRowCells(pc, segments);
  if (FShowGrid) {
    int bottom = info.EdgeY != -1 ? info.EdgeY + 1 : int(info.CellsRect.bottom);
    // The right edge of the grid, drawn as far down as there are rows.
    AddSegment(segments, info.EdgeX, info.CellsRect.top, info.EdgeX, bottom);
  }
  FPaintStats.GridSegments = int64_t(segments.size() / 2);
  if (segments.empty()) return;
  // The grid lines are collected while the cells are drawn and put on top in one call, so no cell
  // can cover them.
  const TGdiObject pen(CreatePen(PS_SOLID, 1, ColorToRGB(FShowGrid ? GetGridLineColor() : Color())));
  const TSelectedObject selected(dc, pen);
  std::vector<DWORD> counts(segments.size() / 2, 2);
  PolyPolyline(dc, segments.data(), counts.data(), DWORD(counts.size()));
}

// Paints what lies left of the first cell text: level strips, tree lines, buttons and images. It
// also writes each row's indent back into the layout for the steps that follow.
void TCustomdxTreeList::PaintTreeArea(TPaintContext& pc, std::vector<POINT>& segments) {
  (void)segments;
  TdxGridDrawInfo& info = pc.Info;
  HDC dc = pc.DC();
  const RECT& cells = info.CellsRect;
  bool fixedLeft = info.FixedBandLeftIndex != -1;
  int shift = fixedLeft ? 0 : FLeftCoord;
  int s = info.RowSeparatorLineWidth;
  // The left edge of level 0 with the scroll position taken off, in 64 bits, since deep levels are
  // reckoned from here.
  const std::int64_t x0 = std::int64_t(cells.left) - shift - (ShowRoot() ? 0 : FIndent);
  bool standard = FPaintStyle == psStandard;
  // The tree column ends at the indent limit. The clip there keeps deep nodes out of the cells of
  // the next band.
  const int treeLeft = cells.left, treeRight = cells.left + std::max(0, info.IndentLimit - shift);
  TClipRect clip(dc, RECT{treeLeft, cells.top, treeRight, cells.bottom});
  // Dotted lines: the pattern's colours follow the parity of the cells'
  // origin, so the dots stay on their pixels when the origin moves.
  bool dotted = standard && FShowLines && FTreeLineStyle == tlDot;
  HBRUSH lineBrush = dotted ? GetHalftoneBrush() : pc.TreeLine.Get();
  COLORREF oldBack = GetBkColor(dc), oldText = GetTextColor(dc);
  if (dotted) {
    bool differ = ((cells.left ^ cells.top) & 1) != 0;
    SetBkColor(dc, ColorToRGB(differ ? Color() : FTreeLineColor));
    SetTextColor(dc, ColorToRGB(differ ? FTreeLineColor : Color()));
  }
  TdxTreeListNode* lastNode = LastNode();
  TdxTreeListNode* topNode = TopNode();
  int y = cells.top;
  for (std::size_t k = 0; k < info.RowsInfo.size(); ++k) {
    TdxGridRowDrawInfo& row = info.RowsInfo[k];
    TdxTreeListNode* node = row.Node;
    WithDrawNode(*this, node, [&] {
      int level = node->Level();
      bool children = NodeHasChildren(node);
      // One pixel is left at the top of a group row for the line the Outlook style draws there
      // without a grid.
      int d = !FShowGrid && children && !standard ? 1 : 0;
      HBRUSH brush = standard ? pc.Window.Get() : pc.Group.Get();
      int indent = 0, imageIndent = 0;
      GetNodeIndent(node, indent, imageIndent);
      // Noted in full for now; it is cut to the limit after the images are painted, as these are
      // placed by the full indent.
      row.Indent = imageIndent;
      int sepStart = RowSeparatorStart(info, k, lastNode);
      int bottom = y + row.RowHeight;
      if (imageIndent > 0) {
        // A leaf in the Outlook style has strips only for its ancestors; in the standard style, or
        // with children, it has one for its own level too.
        int n = children || standard ? level + 1 : level;
        auto levelBrush = [&](int i) {
          TColor color = FGroupColor;
          return i > (children ? level : level - 1) ? pc.Group.Get() : GetLevelBrush(pc, i, color);
        };
        // Only the level cells that meet the tree column.
        const int wider = standard && !FShowGrid ? 1 : 0;
        const TLevelRange cellsShown = ShownLevels(x0, FIndent, 0, FIndent + wider, n, treeLeft, treeRight);
        for (int i = cellsShown.First; i < cellsShown.End; ++i) {
          int left = int(x0 + std::int64_t(i) * FIndent), right = left + FIndent + wider;
          int top = y + (i == n - 1 ? d : 0), cellBottom = bottom;
          // Where the separator runs under a strip, the strip ends above it; further left the
          // branch goes on and the strip fills the full height.
          if (!wider && (std::int64_t(i) + 1) * FIndent - 1 > sepStart) cellBottom -= s;
          // A footer band starts one level inside the level it closes, so it covers this strip if
          // it closes a level further out. The strip stops above those bands.
          cellBottom -= FooterBandsHeight(row, FootersAboveLevel(row, i), FFooterRowNodeHeight);
          if (!standard) brush = levelBrush(i);
          if (!FDrawTransparent) FillArea(dc, left, top, right, cellBottom, brush);
        }
        const std::int64_t own = x0 + std::int64_t(level) * FIndent;
        // The node's lines and button stay within a few pixels of its own cell.
        const bool ownShows = own - 8 < treeRight && own + FIndent + 8 > treeLeft;
        int x = ownShows ? int(own) : 0;
        // The crossing point of the node's lines: the middle of its own level strip and of the
        // row's height. Button and lines are both placed from here.
        int c = x + FIndent / 2 - 1, m = y + row.RowHeight / 2;
        bool button = FShowButtons && children && ownShows;
        if (standard && FShowLines && ownShows) {
          FillArea(dc, button ? c + 5 : c, m, x + FIndent, m + 1, lineBrush);
          int upper = y;
          // The first child's line reaches up into its parent's row as far as the parent's image.
          // For a row of 20 and an image of 16 that is 2 pixels.
          if (node->Parent() && node->Index() == 0 && k > 0)
            if (int imageHeight = GetNodeImageHeight(node); imageHeight > 0)
              upper -= (info.RowsInfo[k - 1].RowHeight - imageHeight) / 2;
          bool first = node == topNode, last = node->IsLast();
          if (button) {
            // The line leaves a gap for the button, from 4 pixels above the middle to 5 below, and
            // is left out above the first row and below a last sibling.
            if (!first) FillArea(dc, c, upper, c + 1, m - 4, lineBrush);
            if (!last) FillArea(dc, c, m + 5, c + 1, bottom, lineBrush);
          } else {
            // Without a button the line passes through the middle: it starts there in the first
            // row and ends there for a last sibling.
            FillArea(dc, c, first ? m : upper, c + 1, last ? m + 1 : bottom, lineBrush);
          }
        }
        if (standard && FShowLines) {
          // An ancestor's line lies at its own level's centre: only those that meet the tree column.
          const std::int64_t centre0 = x0 + FIndent / 2 - 1;
          const TLevelRange shown = ShownLevels(centre0, FIndent, 0, 1, level, treeLeft, treeRight);
          int a = shown.First < shown.End ? level - 1 : -1;
          // The parent is at level - 1 and each step up lowers the level by one. An ancestor that
          // has a further sibling below shows its line in this row too.
          for (TdxTreeListNode* p = node->Parent(); p && a >= shown.First; p = p->Parent(), --a) {
            if (FIndent == 0) {
              if (p->IsLast()) continue;
            } else if (a >= shown.End || p->IsLast()) {
              continue;
            }
            const int cc = int(centre0 + std::int64_t(a) * FIndent);
            FillArea(dc, cc, y, cc + 1, bottom, lineBrush);
            // With no indent the lines of all levels share one pixel column, so the first one
            // drawn is enough.
            if (FIndent == 0) break;
          }
        }
        if (children && (!standard || !FShowGrid)) {
          const std::int64_t right = x0 + std::int64_t(n) * FIndent;
          if (right >= treeLeft && right < treeRight) {
            if (!standard && cellsShown.End != n) brush = levelBrush(n - 1);
            FillArea(dc, int(right), y, int(right) + 1, bottom - s, brush);
          }
        }
        // Drawn after the lines, so it covers their ends.
        if (button) {
          RECT cell{x, y, x + FIndent, standard ? bottom : bottom - s};
          if (standard)
            DrawTreeButton(pc.Canvas, cell, m, pc.PlusMinus.Get(), !node->Expanded());
          else
            DrawFlatTreeButton(dc, cell, !node->Expanded());
        }
        HBRUSH imageBrush = pc.Window.Get();
        if (!standard) {
          TColor color = FGroupColor;
          imageBrush = !children ? pc.Window.Get() : GetLevelBrush(pc, level, color);
        }
        int ix = cells.left - shift + indent;
        // The images are centred in the row's own part, above the separator and the footers.
        int imageBottom = bottom - s - row.RowFooterHeight;
        int state = node->StateIndex();
        // The width test leaves out states for which no image list is set; the text then starts
        // further left as well.
        if (state != -1 && FImageStateW > 0) {
          RECT slot{ix, y + d, ix + FImageStateW, imageBottom};
          if (!FDrawTransparent) FillRect(dc, &slot, imageBrush);
          DrawImageCentered(pc.Canvas, slot, FStateImages, state);
          ix += FImageStateW;
        }
        if (TImageList* images = GetNodeImages(node)) {
          RECT slot{ix, y + d, ix + images->Width(), imageBottom};
          if (!FDrawTransparent) FillRect(dc, &slot, imageBrush);
          int index = row.IsSelected ? node->SelectedIndex() : node->ImageIndex();
          if (index != -1) {
            DrawImageCentered(pc.Canvas, slot, images, index);
            // Raised inside the walk, so a handler that frees rows ends the paint here, before the
            // node is used again.
            if (OnPostDrawImage) FPaintWalks.Raise([&] { CallHandler(OnPostDrawImage, this, slot, node, index); });
          }
        }
      }
      // The cells must not start beyond the tree column, so the indent is limited only now that
      // the images are placed.
      row.Indent = std::min(row.Indent, info.IndentLimit);
    });
    y += row.RowHeight;
  }
  if (dotted) {
    SetBkColor(dc, oldBack);
    SetTextColor(dc, oldText);
  }
}

// Draws the cells, previews, footers and focus frames of the laid out rows and collects their grid
// lines. Rows are stacked by adding up their heights from the top of the cells, as PaintTreeArea
// does, so the two passes meet.
void TCustomdxTreeList::PaintRowCells(TPaintContext& pc, std::vector<POINT>& segments) {
  TdxGridDrawInfo& info = pc.Info;
  TCanvas& canvas = pc.Canvas;
  const RECT& cells = info.CellsRect;
  bool fixedLeft = info.FixedBandLeftIndex != -1, fixedRight = info.FixedBandRightIndex != -1;
  int shift = fixedLeft ? 0 : FLeftCoord;
  int s = info.RowSeparatorLineWidth;
  bool standard = FPaintStyle == psStandard;
  bool bothGrids = FShowGrid && FShowPreviewGrid;
  int total = GetBandsWidth();
  int panelRows = GetHeaderPanelRowCount();
  int lastBand = GetVisibleBandCount() - 1;
  int focusedColumn = FocusedColumnAbsoluteIndex();
  int treeRight = cells.left + std::max(0, info.IndentLimit - shift);
  int bandsEnd = cells.left + total - shift;
  int scrollLeft = fixedLeft ? int(info.FixedBandLeftRect.right) : int(cells.left);
  int scrollRight = fixedRight ? int(info.FixedBandRightRect.left) : int(cells.right);
  // Beside a fixed band the thick dividing line takes the place of the grid line, so none is added
  // there.
  auto fixedEdge = [&](int band) {
    return band == info.FixedBandLeftIndex || (fixedRight && band == info.FixedBandRightIndex - 1);
  };
  canvas.Font().Assign(Font());
  TdxTreeListNode* lastNode = LastNode();
  // The pixel rows where a separator line can show: inside the cells area and the paint's clip.
  std::int64_t linesTop = cells.top, linesBottom = cells.bottom;
  // A separator may be many pixels thick. Limiting its lines to the clip keeps the number of
  // segments down to what can be seen.
  if (RECT clip; GetClipBox(pc.DC(), &clip) != ERROR) {
    linesTop = std::max<std::int64_t>(linesTop, clip.top);
    linesBottom = std::min<std::int64_t>(linesBottom, clip.bottom);
  }
  int y = cells.top;
  for (std::size_t k = 0; k < info.RowsInfo.size(); ++k) {
    TdxGridRowDrawInfo& row = info.RowsInfo[k];
    TdxTreeListNode* node = row.Node;
    int level = node->Level();
    bool children = NodeHasChildren(node);
    int d = !FShowGrid && children && !standard ? 1 : 0;
    int preview = row.PreviewLineCount;
    WithDrawNode(*this, node, [&] {
      HDC dc = SelectCanvas(canvas);
      // The dividing lines of fixed bands stop above the preview and the footers, which run across
      // all the bands.
      int limit = y + row.RowHeight - PreviewLinesHeight(preview) - row.RowFooterHeight;
      if (preview > 0) limit -= 2 + s + (bothGrids ? 1 : 0);
      if (!IsEmptyArea(info.FooterRect)) limit = std::min(limit, int(info.FooterRect.top));
      if (fixedLeft)
        FillArea(dc, info.FixedBandLeftRect.right - FFixedBandLineWidth, y, info.FixedBandLeftRect.right, limit,
                 pc.FixedBandLine.Get());
      if (fixedRight)
        FillArea(dc, info.FixedBandRightRect.left, y, info.FixedBandRightRect.left + FFixedBandLineWidth, limit,
                 pc.FixedBandLine.Get());
      bool rowFocused = pc.Focused && node == FFocused;
      // The row-wide marking is dropped in an unfocused list that hides its selection, as the
      // cells' marking is further down.
      bool rowWide = IsRowWideSelected(row) && !(FHideSelection && !pc.Focused);
      HBRUSH rowBrush;
      TColor rowText, rowBack;
      GetCellColors(pc, node, rowWide, -1, level, children, false, rowBrush, rowText, rowBack);
      {
        TScrollingClip clip(*this, info, dc, y, y + row.RowHeight);
        for (std::size_t h = 0; h < info.HeadersInfo.size(); ++h) {
          const TdxGridHeaderDrawInfo& header = info.HeadersInfo[h];
          clip.Before(header.BandIndex);
          int a = header.AbsoluteIndex;
          int left = header.HeaderRect.left;
          // The first band's cells give way to the tree indent. With an indent of 40, a column
          // from 0 to 30 has no room and is skipped, and the next one starts 10 pixels in.
          if (header.BandIndex == 0)
            left += std::max(0, row.Indent - (int(header.HeaderRect.left) + shift - int(cells.left)));
          if (left >= header.HeaderRect.right) continue;
          int top = LinesDown(y + d, header.RowIndex, FRowHeight);
          RECT cell{left, top, header.HeaderRect.right,
                    LinesDown(top, header.LineCount, FRowHeight) - (bothGrids ? 1 : 0)};
          // With one header row the cell takes what the row has left after preview, separator and
          // footers, which is how automatic heights reach it. With several rows the cells keep the
          // fixed line height.
          if (FHeaderRowCount == 1) {
            cell.bottom = y + row.RowHeight - PreviewLinesHeight(preview) - s - row.RowFooterHeight;
            if (preview > 0) cell.bottom -= 2 + (bothGrids ? 1 : 0);
          }
          if (bothGrids) {
            if (!(header.LastColumn && fixedEdge(header.BandIndex))) {
              cell.right -= 1;
              // The line goes one pixel past the cell's bottom, because a line's end point is not
              // drawn, and has to meet the horizontal one.
              AddSegment(segments, cell.right, y + d, cell.right, cell.bottom + 1);
            }
            if (header.RowIndex + header.LineCount < panelRows)
              AddSegment(segments, cell.left, cell.bottom, header.HeaderRect.right, cell.bottom);
          } else if (FShowGrid && header.LastColumn && header.BandIndex == lastBand) {
            cell.right -= 1;
          }
          // Tested after the grid lines were collected, since a cell outside the clip may still
          // have an edge that shows.
          if (!IsRectVisible(dc, cell)) continue;
          bool selected = IsCellSelected(row, a) && !(FHideSelection && !pc.Focused);
          HBRUSH brush;
          TColor textColor, bkColor;
          GetCellColors(pc, node, selected, int(h), level, children, false, brush, textColor, bkColor);
          HBRUSH columnBrush = pc.Columns[h].Brush.Get() ? pc.Columns[h].Brush.Get() : pc.Window.Get();
          TColor columnColor = pc.Columns[h].Brush.Get() ? pc.Columns[h].Color : Color();
          bool focusedCell = rowFocused && (IsInvertSelect() || IsRowSelect() || a == focusedColumn);
          SetBkColor(dc, ColorToRGB(bkColor));
          SetTextColor(dc, ColorToRGB(textColor));
          DrawCell(canvas, cell, columnBrush, columnColor, header.RightEdgeColumn, header.LeftEdgeColumn, 0,
                   header.LineCount > 1 || row.RowLineCount > 1 || header.MultiLine, brush, textColor, bkColor,
                   focusedCell, selected, a, node, FDrawBitmap.get());
          // A handler may have changed the canvas or its context during the cell, so both are
          // taken afresh before the next use.
          dc = SelectCanvas(canvas);
          if (node == FFocused && a == focusedColumn && !IsNewItemRowActive() && !IsRowSelect() && !IsInvertSelect())
            DrawFocusRectangle(pc, cell);
          if (!IsEmptyArea(header.HeaderEmptyRect))
            FillArea(dc, cell.left, cell.bottom, cell.right, LinesDown(y + d, panelRows, FRowHeight), rowBrush);
        }
        for (const TdxGridEmptyRectDrawInfo& empty : info.EmptyRectsInfo) {
          clip.Before(empty.BandIndex);
          int top = y + d;
          int bottom = LinesDown(top, panelRows, FRowHeight) - (bothGrids ? 1 : 0);
          // Bands without columns follow the same height rule as the cells, so their fill ends
          // level with them.
          if (FHeaderRowCount == 1) {
            bottom = y + row.RowHeight - PreviewLinesHeight(preview) - s - row.RowFooterHeight;
            if (preview > 0) bottom -= 2 + (bothGrids ? 1 : 0);
          }
          int left = empty.EmptyRect.left, right = empty.EmptyRect.right;
          // An empty first band also leaves room for the tree.
          if (empty.BandIndex == 0) left = std::max(left, int(cells.left) + row.Indent - shift);
          if (bothGrids && !fixedEdge(empty.BandIndex) && right <= scrollRight && right > scrollLeft &&
              !empty.ClippingFlag) {
            right -= 1;
            AddSegment(segments, right, top, right, bottom + 1);
          }
          FillArea(dc, left, top, right, bottom, rowBrush);
        }
      }
      if (preview > 0) {
        // The preview stands above the separator and the footers, with 2 pixels of margin included
        // in its strip.
        int top = y + row.RowHeight - PreviewLinesHeight(preview) - s - row.RowFooterHeight - 2;
        RECT strip{int(cells.left) + row.Indent - shift, top, bandsEnd - (FShowGrid ? 1 : 0),
                   y + row.RowHeight - s - row.RowFooterHeight};
        strip.left = std::max(strip.left, cells.left);
        if (fixedRight) strip.right = std::min(strip.right, cells.right);
        if (bothGrids) AddSegment(segments, strip.left, strip.top - 1, strip.right, strip.top - 1);
        if (IsRectVisible(dc, strip)) {
          SetBkColor(dc, ColorToRGB(rowBack));
          DrawPreview(canvas, strip, row.IsSelected, rowBrush, rowText, rowBack, node, FDrawBitmap.get());
          dc = SelectCanvas(canvas);
        }
      }
      int footerTop = y + row.RowHeight - s - row.RowFooterHeight;
      int gridWidth = FShowGrid ? 1 : 0;
      // Only the bands that show are filled and asked about: each draws within its own height.
      const TFooterBands shown =
          FooterBandsShown(dc, FDrawNonVisibleParts, footerTop, int(row.FooterLevels.size()), FFooterRowNodeHeight);
      for (int j = shown.First; j < shown.Last; ++j) {
        const int footerLevel = row.FooterLevels[std::size_t(j)];
        RECT band = RowFooterRect(footerLevel, j, info, gridWidth, footerTop, row.RowFooterHeight);
        if (band.bottom <= band.top) break;  // past the end of a clamped row's footer area
        if (bothGrids) {
          AddSegment(segments, band.left, band.top, band.right, band.top);
          if (band.right < cells.right) AddSegment(segments, band.right, band.top, band.right, band.bottom);
          band.top += 1;
        }
        HBRUSH brush = pc.Footer.Get();
        if (IsLevelColor()) {
          TColor color = FGroupColor;
          // A footer takes the colour of the level it closes, so it joins the level strips on its
          // left.
          brush = GetLevelBrush(pc, footerLevel, color);
        }
        FillRect(dc, &band, brush);
        TScrollingClip clip(*this, info, dc, band.top, band.bottom);
        for (const TdxGridHeaderDrawInfo& header : info.HeadersInfo) {
          clip.Before(header.BandIndex);
          int a = header.AbsoluteIndex;
          int top = LinesDown(band.top, header.RowIndex, FFooterRowHeight);
          RECT cell{header.HeaderRect.left, top, header.HeaderRect.right,
                    LinesDown(top, header.LineCount, FFooterRowHeight)};
          // A deep footer band starts inside the first columns, and their footer cells are cut to
          // its left edge.
          cell.left = std::max(cell.left, band.left);
          InflateRect(&cell, -1, -1);
          if (header.LeftEdgeColumn) cell.left = std::max(cell.left + 1, band.left + 1);
          if (header.LastColumn && header.BandIndex == lastBand) cell.right -= 2;
          // Asked for each column, as not all have a footer at this level; a cell left without
          // area by the indent is skipped too.
          if (!IsExistRowFooterCell(node, a, j) || IsEmptyArea(cell)) continue;
          DrawEdge(dc, &cell, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
          SetBkColor(dc, ColorToRGB(FFooterColor));
          SetTextColor(dc, ColorToRGB(FFooterTextColor));
          DrawPanelCell(canvas, cell, false, false, 1, header.LineCount > 1, brush, FFooterColor, false, false, j, a,
                        node, FDrawBitmap.get());
          dc = SelectCanvas(canvas);
        }
      }
      if (!IsNewItemRowActive() && (IsRowSelect() || IsInvertSelect()) && node == FFocused) {
        // The frame surrounds the cells and the preview but not the footers, and leaves out the
        // tree column.
        RECT frame{int(cells.left) + row.Indent - shift, y, bandsEnd, y + row.RowHeight - s - row.RowFooterHeight};
        frame.left = std::max(frame.left, cells.left);
        if (!standard && !FShowGrid && children) frame.top += 1;
        DrawFocusRectangle(pc, frame);
      }
    });
    // Level separators inside the tree column.
    int levels = standard ? (FShowGrid ? level + 1 : 0) : level;
    const std::int64_t base = std::int64_t(cells.left) - 1 - (ShowRoot() ? 0 : FIndent) - shift;
    const TLevelRange shown = ShownLevels(base, FIndent, FIndent, FIndent + 1, levels, cells.left, treeRight);
    for (int i = shown.First; i < shown.End; ++i) {
      int x = int(base + (std::int64_t(i) + 1) * FIndent);
      const int count = FootersAboveLevel(row, i);
      // The line of a level ends above the footers that reach left of it, which are those that
      // close levels further out.
      int bottom = y + row.RowHeight - (count > 0 ? FooterBandsHeight(row, count, FFooterRowNodeHeight) + s : 0);
      AddSegment(segments, x, y, x, bottom);
    }
    y += row.RowHeight;
    bool outlookGroup = children && !standard;
    if (FShowGrid || outlookGroup) {
      int sepStart = RowSeparatorStart(info, k, lastNode);
      if (outlookGroup && !FShowGrid)
        sepStart = ClampOffset(std::int64_t(level) * FIndent - (ShowRoot() ? 0 : FIndent));
      // The line starts no further right than the tree column's limit and no further left than the
      // cells.
      int start = std::max(int(cells.left), int(cells.left) + std::min(sepStart, info.IndentLimit) - shift);
      int end = FShowGrid ? info.EdgeX : info.EdgeX + 1;
      bool split = preview == 0 && row.RowFooterCount == 0;
      // Line l lies l pixels above the lowest: a thick separator adds only the lines that show.
      const bool atTop = outlookGroup && !FShowGrid;
      // Outlook group rows without a grid have their line at the top of the row; otherwise the
      // lines are counted upwards from the row's last pixel.
      const std::int64_t bottom = atTop ? std::int64_t(y) - row.RowHeight : std::int64_t(y) - 1;
      const std::int64_t lines = FShowGrid ? s : 1;
      const std::int64_t first = std::clamp<std::int64_t>(bottom - linesBottom + 1, 0, lines);
      const std::int64_t last = std::clamp<std::int64_t>(bottom - linesTop + 1, first, lines);
      for (std::int64_t l = first; l < last; ++l) {
        int ly = int(bottom - l);
        int x = start;
        // Rows without preview and footers have the dividing lines running through, so the
        // separator is interrupted there and goes on behind them.
        if (split && fixedLeft) {
          int strip = info.FixedBandLeftRect.right - FFixedBandLineWidth;
          if (x < strip) AddSegment(segments, x, ly, strip, ly);
          x = std::max(x, int(info.FixedBandLeftRect.right));
        }
        if (split && fixedRight) {
          int strip = info.FixedBandRightRect.left;
          if (x < strip) AddSegment(segments, x, ly, strip, ly);
          x = std::max(x, strip + FFixedBandLineWidth);
        }
        if (x < end) AddSegment(segments, x, ly, end, ly);
      }
    }
  }
}


// ---- unit routines

int CalcTextLines(const WideString& text, int width, int lineHeight, int& height, int inset, bool exact,
                  TFont& font, int maxLines) {
  // Without a text or with no lines allowed the answer is 0 and Height is left as the caller had
  // it.
  if (text.empty() || maxLines == 0) return 0;
  TScreenCanvas screen;
  HDC dc = screen.Handle();
  TSelectedObject selected(dc, font.Handle());
  // A line height of 0 asks for the font's own, measured on two letters with full height and a
  // descender.
  if (lineHeight == 0) {
    SIZE size{};
    GetTextExtentPoint32W(dc, L"Wg", 2, &size);
    lineHeight = size.cy;
  }
  int vertical = exact ? 2 : 1;
  // The width given to the text is reduced by the same margins it is drawn with, or the line
  // breaks would come out differently.
  RECT r{2, vertical, width - inset - 2, lineHeight - vertical};
  DrawTextW(dc, text.c_str(), int(text.size()), &r, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
  int measured = r.bottom - r.top;
  // The measured height is a multiple of the font's line height, so 39 pixels at 13 make 3 lines.
  int lines = lineHeight > 0 ? measured / lineHeight : 0;
  // A limit of -1 means none. With a limit the height is cut to match the lines answered, so that
  // the two agree.
  if (maxLines != -1 && maxLines < lines) {
    measured = LinesDown(0, maxLines, lineHeight);
    lines = maxLines;
  }
  height = measured + 3;
  return lines;
}

WideString NormalizeRegistryPath(const WideString& path) {
  if (path.empty()) return path;
  // Gives one leading backslash if there is none, and takes the trailing ones off:
  // "Software\Demo\" becomes "\Software\Demo". A path of backslashes alone ends up empty.
  WideString result = path[0] == L'\\' ? path : L"\\" + path;
  while (!result.empty() && result.back() == L'\\') result.pop_back();
  return result;
}

}  // namespace tvk
