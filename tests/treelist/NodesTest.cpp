// Nodes: structure, expansion, moves, comparisons, and the flat list kept
// against random edits.
#include <cstdint>
#include <random>

#include "Maths.h"
#include "TreeListTest.h"

namespace treelist_test {
namespace {

using tvk::TdxTreeListNode;

// GoogleTest builds a new fixture for each test, so a test starts with an empty Tree and an empty
// Events log and depends on no other test.
struct NodesFixture : ::testing::Test {
  TTestTreeList Tree;
  std::vector<std::wstring> Events;

  // Logging is opt-in: a test that compares event sequences calls this first. The handlers leave
  // the allow flag untouched, so they watch without refusing. Assigning one of these events again
  // later replaces only that recorder.
  void Record() {
    Tree.OnExpanding = [this](tvk::TObject*, TdxTreeListNode*, bool&) { Events.push_back(L"expanding"); };
    Tree.OnExpanded = [this](tvk::TObject*, TdxTreeListNode*) { Events.push_back(L"expanded"); };
    Tree.OnCollapsing = [this](tvk::TObject*, TdxTreeListNode*, bool&) { Events.push_back(L"collapsing"); };
    Tree.OnCollapsed = [this](tvk::TObject*, TdxTreeListNode*) { Events.push_back(L"collapsed"); };
  }
};

TEST(TreeListComparers, AnswerTheOrderOfAddressesHoweverFarApart) {
  // Crafted addresses: the comparers never dereference what they compare.
  constexpr std::uintptr_t kHigh = sizeof(void*) == 8 ? std::uintptr_t(0x100000020ull) : std::uintptr_t(0x90000010u);
  struct TCase {
    std::uintptr_t A, B;
    int Expected;
  };
  // Expected is the exact result, not just its sign, so a comparer that returned a difference
  // would fail: 0x10 against 0x20 would give -16. With 32-bit pointers 0x10 - 0x90000010 wraps to
  // the positive 0x70000000, and 0x80000010 read as signed would sort before 0x7FFFFFF0.
  const TCase cases[] = {{0x10, kHigh, -1}, {kHigh, 0x10, 1}, {kHigh, kHigh, 0}, {0x10, 0x20, -1},
                         {0x7FFFFFF0, 0x80000010, -1}};
  for (const TCase& c : cases) {
    const void* a = reinterpret_cast<const void*>(c.A);
    const void* b = reinterpret_cast<const void*>(c.B);
    EXPECT_EQ(c.Expected, tvk::ComparePointers(a, b)) << std::hex << c.A << " " << c.B;
    // The pointer has to be the first member, since the comparer gets only the records' addresses.
    // The payloads differ, so the case of equal pointers also proves that nothing behind the
    // pointer counts.
    struct {
      const void* First;
      int Payload;
    } r1{a, 1}, r2{b, 2};
    EXPECT_EQ(c.Expected, tvk::CompareFirstPointers(&r1, &r2)) << std::hex << c.A << " " << c.B;
  }
}

TEST(TreeListNodes, NilOwnerRaisesTheResourceText) {
  try {
    TdxTreeListNode node(nullptr);
    // Reached only if the constructor returns. An exception of another type passes the catch below
    // and fails the test as well.
    FAIL() << "no error";
  } catch (const tvk::EInvaliddxTreeListOperation& e) {
    EXPECT_EQ(L"Invalid Owner TdxTreeListNode", e.Message());
  }
}

TEST_F(NodesFixture, FreeingTheOnlyChildClearsTheParentsExpansionAndChildList) {
  TdxTreeListNode* parent = Tree.Add();
  TdxTreeListNode* child = parent->AddChild();
  parent->SetExpanded(true);
  ASSERT_TRUE(parent->Expanded());
  // Deleting the node directly has to detach it from its parent. From here on child dangles, so
  // every check goes through parent.
  delete child;
  EXPECT_FALSE(parent->Expanded());
  EXPECT_FALSE(parent->HasChildren());
  EXPECT_EQ(0, parent->Count());
  EXPECT_EQ(nullptr, parent->GetFirstChild());
  EXPECT_EQ(0, parent->Index());
  // HasChildren := False with children leaves it set.
  parent->AddChild();
  parent->SetHasChildren(false);
  EXPECT_TRUE(parent->HasChildren());
}

TEST_F(NodesFixture, ExpandingWithoutChildrenFiresNothingAndRefusalsKeepTheNode) {
  Record();
  TdxTreeListNode* leaf = Tree.Add();
  // Without children the request is dropped before any event: not even OnExpanding is asked.
  leaf->SetExpanded(true);
  EXPECT_FALSE(leaf->Expanded());
  EXPECT_TRUE(Events.empty());

  TdxTreeListNode* parent = Tree.Add();
  parent->AddChild();
  // Replaces only the OnExpanding recorder. The other three still log, so an OnExpanded that fired
  // after the refusal would add a second entry and break the comparison below.
  Tree.OnExpanding = [this](tvk::TObject*, TdxTreeListNode*, bool& allow) {
    Events.push_back(L"refused");
    allow = false;
  };
  parent->SetExpanded(true);
  EXPECT_FALSE(parent->Expanded());
  EXPECT_EQ(std::vector<std::wstring>{L"refused"}, Events);
}

TEST_F(NodesFixture, CollapsingMovesFocusAndTopRowToTheCollapsedNode) {
  Record();
  TdxTreeListNode* parent = Tree.Add();
  TdxTreeListNode* child = parent->AddChild();
  TdxTreeListNode* grandchild = child->AddChild();
  Tree.FullExpand();
  // Focus and top row are placed on two different descendants, both of which the collapse hides,
  // so each has to be lifted to parent on its own.
  Tree.SetFocusedNode(grandchild);
  Tree.SetTopVisibleNode(child);
  // FullExpand has logged its own events; without this the comparison would see them ahead of the
  // collapse.
  Events.clear();
  parent->SetExpanded(false);
  EXPECT_EQ(parent, Tree.FocusedNode());
  EXPECT_EQ(parent, Tree.TopVisibleNode());
  EXPECT_EQ((std::vector<std::wstring>{L"collapsing", L"collapsed"}), Events);
  // AbsoluteCount counts the visible rows, not the nodes: three nodes exist, but only parent still
  // shows.
  EXPECT_EQ(1, Tree.AbsoluteCount());
}

TEST_F(NodesFixture, MovesAndTheirRefusals) {
  TdxTreeListNode* parent = Tree.Add();
  TdxTreeListNode* a = parent->AddChild();
  TdxTreeListNode* b = parent->AddChild();
  TdxTreeListNode* c = parent->AddChild();
  TdxTreeListNode* other = Tree.Add();

  // The destination's index is taken after the node left: a lands right before c.
  a->MoveTo(c, tvk::natlInsert);
  // Starting from a, b, c, taking a out leaves b at 0 and c at 1, so a goes in at 1 and gives b,
  // a, c. Using c's old index 2 would have given b, c, a.
  EXPECT_EQ(b, parent->GetItem(0));
  EXPECT_EQ(a, parent->GetItem(1));
  EXPECT_EQ(c, parent->GetItem(2));
  EXPECT_EQ(a, Tree.FocusedNode());

  struct TCase {
    TdxTreeListNode* Node;
    TdxTreeListNode* Destination;
    tvk::TdxTreeListNodeAttachMode Mode;
    bool Expected;
  };
  // A null destination is refused, and so is any place that would put a node beside or below its
  // own descendant, or before or under itself. The one self-destination allowed is natlAdd. Moving
  // a before its own parent is fine, because it only goes up a level.
  const TCase cases[] = {
      {parent, nullptr, tvk::natlAdd, false},          {parent, parent, tvk::natlAddChild, false},
      {parent, parent, tvk::natlAddChildFirst, false}, {parent, parent, tvk::natlInsert, false},
      {parent, a, tvk::natlAdd, false},                {parent, a, tvk::natlAddChild, false},
      {parent, parent, tvk::natlAdd, true},            {a, other, tvk::natlAddChild, true},
      {a, parent, tvk::natlInsert, true},
  };
  for (const TCase& t : cases) EXPECT_EQ(t.Expected, t.Node->CanMove(t.Destination, t.Mode));

  // Into another node's children: the destination gets children.
  c->MoveTo(other, tvk::natlAddChildFirst);
  EXPECT_EQ(other, c->Parent());
  EXPECT_TRUE(other->HasChildren());
  // Onto itself with natlAdd: the node goes to the top level, at the end.
  a->MoveTo(a, tvk::natlAdd);
  EXPECT_EQ(nullptr, a->Parent());
  EXPECT_EQ(a, Tree.GetItem(Tree.Count() - 1));
  // A refused move changes nothing.
  parent->MoveTo(b, tvk::natlAddChild);
  // b is still a child of parent, so the move would have made parent its own descendant. MoveTo
  // has to refuse this itself, as the test does not ask CanMove first.
  EXPECT_EQ(nullptr, parent->Parent());

  // A node of another tree list is no destination: each list keeps its own nodes.
  TTestTreeList elsewhere;
  TdxTreeListNode* foreign = elsewhere.Add();
  // For each mode the refusal is checked from both sides: b stays under parent, and the other list
  // still holds just its one childless node.
  for (auto mode : {tvk::natlAdd, tvk::natlAddFirst, tvk::natlInsert, tvk::natlAddChild, tvk::natlAddChildFirst}) {
    SCOPED_TRACE(testing::Message() << "mode " << int(mode));
    EXPECT_FALSE(b->CanMove(foreign, mode));
    b->MoveTo(foreign, mode);
    EXPECT_EQ(parent, b->Parent());
    EXPECT_EQ(1, elsewhere.Count());
    EXPECT_EQ(0, foreign->Count());
  }
}

TEST_F(NodesFixture, WalksOverAllNodesAndOverVisibleNodes) {
  // The structure order is a, a1, b, while the rows on show are a, b until a is expanded. GetNext
  // and GetPrev follow the first order, GetNextNode and GetPriorNode the second; after the
  // expansion both agree.
  TdxTreeListNode* a = Tree.Add();
  TdxTreeListNode* a1 = a->AddChild();
  TdxTreeListNode* b = Tree.Add();
  // a is collapsed: GetNext enters it, GetNextNode does not.
  EXPECT_EQ(a1, a->GetNext());
  EXPECT_EQ(b, a1->GetNext());
  EXPECT_EQ(b, a->GetNextNode());
  EXPECT_EQ(a, b->GetPriorNode());
  EXPECT_EQ(a1, b->GetPrev());
  EXPECT_EQ(nullptr, b->GetNext());
  a->SetExpanded(true);
  EXPECT_EQ(a1, a->GetNextNode());
  EXPECT_EQ(a1, b->GetPriorNode());
}

TEST_F(NodesFixture, PositionsOrderParentsFirstAndNilLast) {
  TdxTreeListNode* a = Tree.Add();
  TdxTreeListNode* a1 = a->AddChild();
  TdxTreeListNode* a11 = a1->AddChild();
  TdxTreeListNode* b = Tree.Add();
  struct TCase {
    TdxTreeListNode* A;
    TdxTreeListNode* B;
    int Sign;
  };
  // An ancestor comes before its descendants, and nodes in different branches take the order of
  // those branches, so a11 precedes b though it lies deeper. Nothing is expanded here, so hidden
  // nodes are ordered too. A null counts as after every node and equal to another null.
  const TCase cases[] = {{a, a11, -1}, {a11, a, 1}, {a11, b, -1}, {b, a1, 1}, {a, a, 0},
                         {nullptr, a, 1}, {a, nullptr, -1}, {nullptr, nullptr, 0}};
  for (const TCase& c : cases) {
    int r = tvk::CompareNodePositions(c.A, c.B);
    // Reduces a result of any size to -1, 0 or 1, since only the sign is promised: 5 gives 1 - 0,
    // and -5 gives 0 - 1.
    EXPECT_EQ(c.Sign, (r > 0) - (r < 0));
  }
}

TEST_F(NodesFixture, SortComparersAreTotal) {
  Tree.Columns = {TColumn{}, TColumn{}};
  TdxTreeListNode* n1 = Tree.Add();
  TdxTreeListNode* n2 = Tree.Add();
  n1->SetString(0, L"abc");
  n2->SetString(0, L"ABC");
  tvk::TNodeVariant k1{n1, tvk::Variant(L"x10"), false, nullptr};
  tvk::TNodeVariant k2{n2, tvk::Variant(L"x9"), false, nullptr};
  // Digit runs compare by value; descending turns the order round.
  EXPECT_GT(tvk::CompareSortItems(&k1, &k2), 0);
  // With Desc unset x10 came after x9, because 10 is greater than 9, although the character 1
  // sorts before 9. Setting Desc on the first item is enough to reverse the answer.
  k1.Desc = true;
  EXPECT_LT(tvk::CompareSortItems(&k1, &k2), 0);
  // Null sorts first.
  k1 = tvk::TNodeVariant{n1, tvk::Null(), false, nullptr};
  EXPECT_LT(tvk::CompareSortItems(&k1, &k2), 0);
  // Equal values and texts that differ only in ASCII case: the address decides.
  k1 = tvk::TNodeVariant{n1, tvk::Variant(L"same"), false, nullptr};
  k2 = tvk::TNodeVariant{n2, tvk::Variant(L"same"), false, nullptr};
  // Which node has the higher address is not known, so the test asks only for a nonzero answer
  // that changes sign when the items are swapped. A sort needs that consistency; zero is left for
  // an item against itself.
  int forward = tvk::CompareSortItems(&k1, &k2);
  EXPECT_NE(0, forward);
  EXPECT_EQ(-forward, tvk::CompareSortItems(&k2, &k1));
  EXPECT_EQ(0, tvk::CompareSortItems(&k1, &k1));
  // Under the ANSI rule, strings compare case-sensitively by the locale.
  Tree.SetOptionsEx(Tree.OptionsEx() | tvk::OptionBit(tvk::aoAnsiSort));
  k1.Value = tvk::Variant(L"a");
  k2.Value = tvk::Variant(L"B");
  // By character code B (0x42) would come before a (0x61), so this order shows that the locale
  // decides.
  EXPECT_LT(tvk::CompareAnsiSortItems(&k1, &k2), 0);
  EXPECT_GT(tvk::CompareAnsiSortItems(&k2, &k1), 0);
  // OnCompare decides alone when assigned.
  Tree.OnCompare = [](tvk::TObject*, TdxTreeListNode*, TdxTreeListNode*, int& compare) { compare = 7; };
  // The 7 comes back unchanged, and the values, a against B, would have given a negative answer.
  EXPECT_EQ(7, tvk::CompareByOnCompare(&k1, &k2));
}

TEST_F(NodesFixture, OneLayoutRefreshPerOuterUpdate) {
  // Drops what building the tree has counted, so the numbers below belong to this test alone.
  Tree.ResetListStats();
  Tree.BeginUpdate();
  Tree.BeginUpdate();
  TdxTreeListNode* a = Tree.Add();
  a->AddChild();
  a->AddChild();
  a->Expand(true);
  // Closes only the inner update; the lock is still held once, so the refresh waits for the outer
  // EndUpdate.
  Tree.EndUpdate();
  EXPECT_EQ(0, Tree.ListStats().LayoutRefreshes);
  Tree.EndUpdate();
  EXPECT_EQ(1, Tree.ListStats().LayoutRefreshes);
  EXPECT_EQ(3, Tree.AbsoluteCount());
  Tree.FullCollapse();
  // FullCollapse runs outside any update and causes one refresh of its own, which makes two in
  // total.
  EXPECT_EQ(2, Tree.ListStats().LayoutRefreshes);
  EXPECT_EQ(1, Tree.AbsoluteCount());
}

// The visible nodes as a walk over the structure finds them.
std::vector<TdxTreeListNode*> WalkVisible(TTestTreeList& tree) {
  std::vector<TdxTreeListNode*> result;
  // GetNext also enters collapsed nodes, so each node has to be asked whether it is visible. The
  // result is the reference that the flat list is compared with.
  for (TdxTreeListNode* n = tree.TopNode(); n; n = n->GetNext())
    if (n->IsVisible()) result.push_back(n);
  return result;
}

TEST_F(NodesFixture, RandomEditsKeepTheFlatListAndPositionsRight) {
  // A fixed seed makes a failing step repeatable with the same standard library.
  std::mt19937 random(50);
  std::vector<TdxTreeListNode*> all;
  // Returns null while there are no nodes; otherwise size() - 1 would wrap round to a huge upper
  // bound.
  auto pick = [&]() -> TdxTreeListNode* {
    return all.empty() ? nullptr : all[std::uniform_int_distribution<std::size_t>(0, all.size() - 1)(random)];
  };
  // Must run before the node is deleted: HasAsParent reads live nodes, and the descendants go with
  // the node, so their pointers have to leave the list too.
  auto forget = [&](TdxTreeListNode* gone) {
    std::erase_if(all, [&](TdxTreeListNode* n) { return n == gone || n->HasAsParent(gone); });
  };
  for (int step = 0; step < 600; ++step) {
    int action = std::uniform_int_distribution<int>(0, 9)(random);
    TdxTreeListNode* n = pick();
    // True at steps 0, 97, 194 and so on up to 582. There the edit happens under an update lock,
    // and the list must be right once EndUpdate has run.
    bool locked = step % 97 == 0;
    if (locked) Tree.BeginUpdate();
    if (!n || action <= 3) {
      // Actions 0 to 2 add a child under n. Action 3, or an empty tree, inserts at the top level:
      // before n if n is a top-level node, else with a null position.
      all.push_back(n && action < 3 ? n->AddChild() : Tree.Insert(n && !n->Parent() ? n : nullptr));
    } else if (action == 4) {
      forget(n);
      delete n;
    } else if (action == 5) {
      // The destination may be n itself or one of its descendants. Such moves can be refused, and
      // the list has to stay right in that case as well.
      n->MoveTo(pick(), tvk::TdxTreeListNodeAttachMode(std::uniform_int_distribution<int>(0, 4)(random)));
    } else if (action <= 7) {
      n->Expand(action == 7);
    } else {
      n->Collapse(action == 9);
    }
    if (locked) Tree.EndUpdate();

    std::vector<TdxTreeListNode*> expected = WalkVisible(Tree);
    ASSERT_EQ(int(expected.size()), Tree.AbsoluteCount()) << "step " << step;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      ASSERT_EQ(int(i), Tree.GetAbsoluteIndex(expected[i])) << "step " << step;
      ASSERT_EQ(expected[i], Tree.GetAbsoluteNode(int(i))) << "step " << step;
      if (i > 0) {
        // Each row must come strictly before the next, which orders the whole list without
        // comparing every pair.
        ASSERT_LT(tvk::CompareNodePositions(expected[i - 1], expected[i]), 0) << "step " << step;
      }
    }
  }
  EXPECT_TRUE(Tree.IsFlatListValid());
}

// Every node's sibling answers against its list read by position.
void ExpectSiblingAnswers(TTestTreeList& tree, int step) {
  // The null entry stands for the top level, whose nodes are read from the tree instead of a
  // parent.
  std::vector<TdxTreeListNode*> parents{nullptr};
  for (TdxTreeListNode* n = tree.TopNode(); n; n = n->GetNext()) parents.push_back(n);
  for (TdxTreeListNode* parent : parents) {
    int count = parent ? parent->Count() : tree.Count();
    auto item = [&](int i) { return parent ? parent->GetItem(i) : tree.GetItem(i); };
    for (int i = 0; i < count; ++i) {
      TdxTreeListNode* n = item(i);
      ASSERT_EQ(i, n->Index()) << "step " << step;
      ASSERT_EQ(i, parent ? parent->IndexOf(n) : tree.IndexOf(n)) << "step " << step;
      // For the last sibling this reads position count, one past the end, so GetItem must answer
      // null there just as GetNextSibling does. Below, position -1 is avoided instead.
      ASSERT_EQ(item(i + 1), n->GetNextSibling()) << "step " << step;
      ASSERT_EQ(i > 0 ? item(i - 1) : nullptr, n->GetPrevSibling()) << "step " << step;
      ASSERT_EQ(i + 1 == count, n->IsLast()) << "step " << step;
    }
  }
}

TEST_F(NodesFixture, SiblingAnswersFollowInsertionsAheadRemovalsAndMoves) {
  std::mt19937 random(82);
  std::vector<TdxTreeListNode*> all;
  auto pick = [&]() -> TdxTreeListNode* {
    return all.empty() ? nullptr : all[std::uniform_int_distribution<std::size_t>(0, all.size() - 1)(random)];
  };
  for (int step = 0; step < 400; ++step) {
    TdxTreeListNode* n = pick();
    // With no node to work on, only case 0 is possible, as the other cases all use n. Values 5 and
    // 6 both fall to the default, which makes moves twice as likely as any other edit.
    switch (n ? std::uniform_int_distribution<int>(0, 6)(random) : 0) {
      case 0: all.push_back(Tree.AddFirst()); break;
      case 1: all.push_back(n->AddChildFirst()); break;
      case 2: all.push_back(n->Parent() ? n->Parent()->InsertChild(n) : Tree.Insert(n)); break;
      case 3: all.push_back(n->AddChild()); break;
      case 4:
        // As in the test above, the node and its descendants leave the list while they can still
        // be read.
        std::erase_if(all, [&](TdxTreeListNode* m) { return m == n || m->HasAsParent(n); });
        delete n;
        break;
      default: n->MoveTo(pick(), tvk::TdxTreeListNodeAttachMode(std::uniform_int_distribution<int>(0, 4)(random)));
    }
    // Checked after every edit, so a failure names the step that caused it. The helper's
    // assertions end only the helper, so the loop goes on.
    ExpectSiblingAnswers(Tree, step);
  }
}

}  // namespace
}  // namespace treelist_test
