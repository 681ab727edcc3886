// The node tree: display order, visible numbering, focus and top-row
// bookkeeping through additions, deletions, collapsing and moves.
#include <random>

#include "InspectorTest.h"

namespace inspector_test {
namespace {

using tvk::inaAdd;
using tvk::inaAddChild;
using tvk::inaInsert;

// a (b (c, d), e), f — everything expanded.
struct TreeFixture : InspectorFixture {
  // Each pointer has the name of its node's caption, so a string from Order() reads back directly
  // as fields. SetUp fills them all again; after a delete the pointers to the node and its
  // descendants dangle until then.
  TdxInspectorNode *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr, *e = nullptr, *f = nullptr;
  void SetUp() override {
    InspectorFixture::SetUp();
    a = Insp->Row(L"a");
    b = Insp->Row(L"b", L"", a);
    c = Insp->Row(L"c", L"", b);
    d = Insp->Row(L"d", L"", b);
    e = Insp->Row(L"e", L"", a);
    f = Insp->Row(L"f");
    Insp->FullExpand();
  }
  // Joins the captions of the visible rows from top to bottom. Children of a collapsed node are
  // missing from the string, so one comparison checks both the order and the expanded state.
  std::wstring Order() {
    std::wstring s;
    for (TdxInspectorNode* n = Insp->TopNode(); n; n = Insp->GetNextVisible(n)) s += Insp->Captions[n];
    return s;
  }
};

TEST(InspectorTree, FirstNodeBecomesTopAndFocusedWithoutAChangeEvent) {
  TTestInspector insp;
  int changes = 0;
  // The handler is attached before the first Add, so an event fired by that very call would be
  // counted.
  insp.OnChangeNode = [&](tvk::TObject*, TdxInspectorNode*, TdxInspectorNode*) { ++changes; };
  TdxInspectorNode* first = insp.Add();
  EXPECT_EQ(first, insp.TopVisibleNode());
  EXPECT_EQ(first, insp.FocusedNode());
  EXPECT_EQ(0, changes);
  EXPECT_EQ(0, insp.TopIndex());
  // A child added later shows its parent collapsed.
  first->AddChild();
  EXPECT_FALSE(first->Expanded());
  EXPECT_EQ(1, insp.GetVisibleCount());
}

TEST_F(TreeFixture, DisplayOrderNumberingAndNavigation) {
  EXPECT_EQ(L"abcdef", Order());
  EXPECT_EQ(6, Insp->GetVisibleCount());
  EXPECT_EQ(3, d->AbsoluteIndex());
  EXPECT_EQ(d, Insp->GetNodeByVisibleIndex(3));
  // Visible numbers run from 0 to 5 here, so 6 is the first one past the end and gives null.
  EXPECT_EQ(nullptr, Insp->GetNodeByVisibleIndex(6));
  EXPECT_EQ(f, Insp->LastNode());
  // GetPriorNode goes to the row displayed just above, however deep it lies, so e gives d.
  // GetPriorParentNode stays on the node's own level and gives b; a first child such as b has no
  // sibling ahead and gives its parent.
  EXPECT_EQ(d, e->GetPriorNode());
  EXPECT_EQ(b, e->GetPriorParentNode());
  EXPECT_EQ(a, b->GetPriorParentNode());
  EXPECT_EQ(2, c->Level());
  EXPECT_TRUE(d->HasAsParent(a));
  EXPECT_EQ(-1, c->IndexOf(a));  // no children
  EXPECT_EQ(nullptr, a->Items(5));
  EXPECT_TRUE(e->IsLast());
  // Hides c and d and leaves four rows. The row above e is then b itself, because hidden nodes are
  // skipped.
  b->Collapse(false);
  EXPECT_EQ(L"abef", Order());
  EXPECT_EQ(-1, c->AbsoluteIndex());
  EXPECT_EQ(b, a->GetLastNode()->GetPriorNode());
}

TEST_F(TreeFixture, DeletingTheFocusedNodeMovesTheFocusAsItMust) {
  struct Case {
    const char* name;
    // Pointers to members rather than nodes, because every case builds a new tree and node
    // addresses taken before the loop would be stale.
    TdxInspectorNode* TreeFixture::*focus;
    TdxInspectorNode* TreeFixture::*expected;
  };
  // Previous sibling; parent for a first child; next visible node for the first top-level node.
  const Case cases[] = {{"previous sibling", &TreeFixture::d, &TreeFixture::c},
                        {"parent", &TreeFixture::c, &TreeFixture::b},
                        {"next node", &TreeFixture::a, &TreeFixture::f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Rebuilds the tree for each case, since the case before has deleted part of it. The calls
    // stay paired with the SetUp before the test body and the TearDown after it.
    TearDown();
    SetUp();
    Insp->SetFocusedNode(this->*c.focus);
    // Deleting a takes b, c, d and e with it, which leaves f as the only node that can receive the
    // focus in the third case.
    delete (this->*c.focus);
    EXPECT_EQ(this->*c.expected, Insp->FocusedNode());
  }
}

TEST_F(TreeFixture, DeletingEverythingForgetsTopFocusAndEditor) {
  Insp->SetFocus();
  Insp->SetFocusedNode(c);
  Insp->ClearNodes();
  EXPECT_EQ(0, Insp->Count());
  EXPECT_EQ(nullptr, Insp->FocusedNode());
  EXPECT_EQ(nullptr, Insp->TopVisibleNode());
  EXPECT_EQ(nullptr, Insp->InplaceNode());
  EXPECT_EQ(6, Insp->Deleted);  // children first, every node told
  EXPECT_EQ(0, Insp->LockUpdate());
}

TEST_F(TreeFixture, CollapsingAnAncestorOfTheFocusFocusesIt) {
  Insp->SetFocusedNode(d);
  // Both b and d disappear from view. The focus has to go to a, as d's direct parent b is hidden
  // too.
  a->SetExpanded(false);
  EXPECT_EQ(a, Insp->FocusedNode());
}

TEST_F(TreeFixture, RemovingTheLastChildClearsTheExpandedFlag) {
  delete e;
  delete b;
  EXPECT_FALSE(a->HasChildren());
  EXPECT_FALSE(a->Expanded());
  // A stale expanded flag could go unnoticed while the node is empty; a new child would bring it
  // back into effect, so the flag is checked again after the addition.
  a->AddChild();
  EXPECT_FALSE(a->Expanded());
}

TEST_F(TreeFixture, MoveToEachModeAndTheRefusedMoves) {
  struct Case {
    const char* name;
    TdxInspectorNode* TreeFixture::*node;
    TdxInspectorNode* TreeFixture::*destination;
    tvk::TdxInspectorNodeAttachMode mode;
    const wchar_t* order;
  };
  // In the first case c leaves b and goes behind e, the last child of a, which gives a b d e c f.
  // In the second b takes c and d along behind f. The last three are refused and keep the original
  // order.
  const Case cases[] = {
      {"add among the destination's siblings", &TreeFixture::c, &TreeFixture::e, inaAdd, L"abdecf"},
      {"add at the top level", &TreeFixture::b, &TreeFixture::f, inaAdd, L"aefbcd"},
      {"insert before", &TreeFixture::f, &TreeFixture::b, inaInsert, L"afbcde"},
      {"as the last child", &TreeFixture::a, &TreeFixture::f, inaAddChild, L"fabcde"},
      {"onto itself with add: the end of its list", &TreeFixture::b, &TreeFixture::b, inaAdd, L"aebcdf"},
      {"onto itself as child", &TreeFixture::b, &TreeFixture::b, inaAddChild, L"abcdef"},
      {"onto itself before", &TreeFixture::b, &TreeFixture::b, inaInsert, L"abcdef"},
      {"onto a descendant", &TreeFixture::a, &TreeFixture::d, inaAddChild, L"abcdef"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TearDown();
    SetUp();
    TdxInspectorNode* node = this->*k.node;
    node->MoveTo(this->*k.destination, k.mode);
    // Opens only the moved node, so that its subtree shows in Order(). The new parent must have
    // been expanded by the move itself: with a under a collapsed f the string would be just "f".
    if (!node->Expanded() && node->HasChildren()) node->Expand(true);
    EXPECT_EQ(k.order, Order());
    EXPECT_EQ(0, Insp->LockUpdate());
  }
  // A move focuses the moved node without a change event.
  int changes = 0;
  Insp->OnChangeNode = [&](tvk::TObject*, TdxInspectorNode*, TdxInspectorNode*) { ++changes; };
  // The last case of the table was refused, so the tree still has its initial shape here. This
  // move leaves d as the only child of b, and moving d away later empties b.
  c->MoveTo(f, inaAddChild);
  EXPECT_EQ(c, Insp->FocusedNode());
  EXPECT_TRUE(c->IsVisible());
  EXPECT_EQ(0, changes);
  // An emptied parent loses its expanded flag.
  d->MoveTo(f, inaAdd);
  EXPECT_FALSE(b->Expanded());
}

// Another inspector's nodes are no place for this one's: every such move is refused and
// nothing moves in either tree; an insertion before another inspector's node appends.
TEST_F(TreeFixture, NodesOfAnotherInspectorAreNoDestination) {
  TTestInspector other;
  TdxInspectorNode* p = other.Row(L"p");
  TdxInspectorNode* s = other.Row(L"s", L"", p);
  for (const wchar_t* caption : {L"q", L"r", L"t", L"u", L"v"}) other.Row(caption);
  // The top level of the other inspector is p, q, r, t, u, v, so v has index 5, while this
  // inspector has only a and f at indexes 0 and 1.
  TdxInspectorNode* v = other.GetNode(other.Count() - 1);  // at an index this inspector's list lacks
  other.FullExpand();
  auto orderOfOther = [&other] {
    std::wstring order;
    for (TdxInspectorNode* n = other.TopNode(); n; n = other.GetNextVisible(n)) order += other.Captions[n];
    return order;
  };
  const std::wstring otherOrder = orderOfOther();
  const struct {
    const char* Name;
    TdxInspectorNode* TreeFixture::*Node;
    TdxInspectorNode* Destination;
    tvk::TdxInspectorNodeAttachMode Mode;
  } cases[] = {
      {"before a later top-level node", &TreeFixture::c, v, inaInsert},
      {"as a child of a top-level node", &TreeFixture::c, v, inaAddChild},
      {"after a top-level node", &TreeFixture::f, v, inaAdd},
      {"among a child's siblings", &TreeFixture::c, s, inaAdd},
      {"before a child", &TreeFixture::a, s, inaInsert},
      {"as a child of a child", &TreeFixture::f, s, inaAddChild},
  };
  // The tree is not rebuilt between these cases: each starts from what the refused move before it
  // left, so any damage would carry on into the following checks.
  for (const auto& k : cases) {
    SCOPED_TRACE(k.Name);
    (this->*k.Node)->MoveTo(k.Destination, k.Mode);
    EXPECT_EQ(L"abcdef", Order());
    EXPECT_EQ(otherOrder, orderOfOther());
    EXPECT_EQ(Insp, (this->*k.Node)->Owner());
    EXPECT_EQ(0, Insp->LockUpdate());
    EXPECT_EQ(0, other.LockUpdate());
  }
  // With a and f already there, the appended node gets index 2 and not v's index 5.
  TdxInspectorNode* added = Insp->Insert(v);
  EXPECT_EQ(Insp->Count() - 1, Insp->IndexOf(added));
  EXPECT_EQ(6, other.Count());
  EXPECT_EQ(-1, other.IndexOf(added));
}

TEST_F(TreeFixture, FocusedNumberClampsAndFiresTheClickWheneverItGotThatFar) {
  int clicks = 0, changes = 0;
  Insp->OnClick = [&](tvk::TObject*) { ++clicks; };
  Insp->OnChangeNode = [&](tvk::TObject*, TdxInspectorNode* oldNode, TdxInspectorNode* node) {
    ++changes;
    EXPECT_NE(oldNode, node);
  };
  // The last visible number is 5, so 100 is clamped to it and the focus lands on f.
  Insp->SetFocusedNumber(100);
  EXPECT_EQ(f, Insp->FocusedNode());
  EXPECT_EQ(1, clicks);
  EXPECT_EQ(1, changes);
  Insp->SetFocusedNumber(5);  // the same number: nothing
  EXPECT_EQ(1, clicks);
  // 7 differs from the focused number 5 and so gets past the check that stopped the previous call.
  // Clamping then turns it into 5, which leaves the focus where it was.
  Insp->SetFocusedNumber(7);  // clamped to the focused one: the click only
  EXPECT_EQ(2, clicks);
  EXPECT_EQ(1, changes);
}

TEST_F(TreeFixture, MakeNodeVisibleExpandsAncestorsAndScrolls) {
  Insp->FullCollapse();
  SetRowsHigh(2);
  Insp->MakeNodeVisible(d);
  EXPECT_TRUE(a->Expanded());
  EXPECT_TRUE(b->Expanded());
  const int number = d->AbsoluteIndex();
  EXPECT_LE(Insp->TopIndex(), number);
  // The last row in view is TopIndex() + RowCount() - 1. With both ancestors open d has number 3,
  // so a window of two rows has to start at 2 or 3.
  EXPECT_GE(Insp->TopIndex() + Insp->RowCount() - 1, number);
  Insp->MakeNodeVisible(a);
  EXPECT_EQ(0, Insp->TopIndex());
}

TEST(InspectorTree, SiblingAnswersFollowInsertionsAheadRemovalsAndMoves) {
  TTestInspector insp;
  // The fixed seed repeats the same sequence of steps on each run with the same standard library,
  // so a reported step number can be reproduced.
  std::mt19937 random(82);
  // Mirrors the nodes that are alive. It must never hold a deleted one, because pick() hands its
  // entries out to be dereferenced.
  std::vector<TdxInspectorNode*> all;
  auto pick = [&]() -> TdxInspectorNode* {
    return all.empty() ? nullptr : all[std::uniform_int_distribution<std::size_t>(0, all.size() - 1)(random)];
  };
  for (int step = 0; step < 300; ++step) {
    TdxInspectorNode* n = pick();
    // With no node to work on, the step falls back to case 0, which can insert into an empty
    // inspector.
    switch (n ? std::uniform_int_distribution<int>(0, 4)(random) : 0) {
      case 0: all.push_back(insp.Insert(pick())); break;
      case 1: all.push_back(n->InsertChild(n->Items(0))); break;
      // Inserts directly ahead of n among its own siblings, which shifts the index of n and of
      // those behind it. A top-level node has no parent, so the inspector does the insertion.
      case 2: all.push_back(n->Parent() ? n->Parent()->InsertChild(n) : insp.Insert(n)); break;
      case 3:
        // The node and its whole subtree leave the mirror before the delete, since HasAsParent has
        // to read nodes that the delete destroys.
        std::erase_if(all, [&](TdxInspectorNode* m) { return m == n || m->HasAsParent(n); });
        delete n;
        break;
      // The destination may be n itself or one of its descendants, so refused moves are mixed in
      // with the real ones.
      default: n->MoveTo(pick(), tvk::TdxInspectorNodeAttachMode(std::uniform_int_distribution<int>(0, 2)(random)));
    }
    // Every node's answers against its list read by position.
    std::vector<TdxInspectorNode*> parents{nullptr};
    // The leading null entry stands for the top level, whose list belongs to the inspector rather
    // than to a node.
    parents.insert(parents.end(), all.begin(), all.end());
    for (TdxInspectorNode* parent : parents) {
      const int count = parent ? parent->Count() : insp.Count();
      auto item = [&](int i) { return parent ? parent->Items(i) : insp.GetNode(i); };
      for (int i = 0; i < count; ++i) {
        TdxInspectorNode* node = item(i);
        ASSERT_EQ(i, node->Index()) << "step " << step;
        ASSERT_EQ(i, parent ? parent->IndexOf(node) : insp.IndexOf(node)) << "step " << step;
        ASSERT_EQ(i + 1 == count, node->IsLast()) << "step " << step;
        // The first item of a list has no sibling ahead and answers with its parent, which is null
        // at the top level.
        ASSERT_EQ(i > 0 ? item(i - 1) : parent, node->GetPriorParentNode()) << "step " << step;
      }
    }
  }
}

}  // namespace
}  // namespace inspector_test
