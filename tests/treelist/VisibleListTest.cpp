// The flat list of visible nodes, focus changes and node notifications.
#include "TreeListTest.h"
#include "TreeListWindow.h"
#include "support/RealInput.h"

namespace treelist_test {
namespace {

using tvk::TdxTreeListNode;

struct VisibleFixture : ::testing::Test {
  TTestTreeList Tree;
  std::vector<std::wstring> Events;

  void SetUp() override {
    Tree.OnChangeNode = [this](tvk::TObject*, TdxTreeListNode*, TdxTreeListNode*) { Events.push_back(L"node"); };
    Tree.OnChangeColumn = [this](tvk::TObject*, TdxTreeListNode*, int c) {
      Events.push_back(L"column " + std::to_wstring(c));
    };
  }
  // N top-level nodes built under one lock.
  std::vector<TdxTreeListNode*> Build(int count) {
    std::vector<TdxTreeListNode*> nodes;
    Tree.BeginUpdate();
    for (int i = 0; i < count; ++i) nodes.push_back(Tree.Add());
    Tree.EndUpdate();
    return nodes;
  }
};

TEST_F(VisibleFixture, ExpandingOrDeletingAParentShiftsLaterIndexesByItsShownRows) {
  std::vector<TdxTreeListNode*> top = Build(3);
  for (int i = 0; i < 3; ++i) top[1]->AddChild();
  top[1]->GetItem(1)->AddChild();
  int before = Tree.AbsoluteCount();
  EXPECT_EQ(2, Tree.GetAbsoluteIndex(top[2]));
  top[1]->SetExpanded(true);
  EXPECT_EQ(before + 3, Tree.AbsoluteCount());
  EXPECT_EQ(5, Tree.GetAbsoluteIndex(top[2]));
  EXPECT_EQ(top[1]->GetItem(2), Tree.GetAbsoluteNode(4));
  EXPECT_EQ(nullptr, Tree.GetAbsoluteNode(6));
  EXPECT_EQ(nullptr, Tree.GetAbsoluteNode(-1));
  EXPECT_EQ(-1, Tree.GetAbsoluteIndex(nullptr));
  // The parent goes with its shown rows (a collapsed grandchild among them) in one update of the list.
  Tree.ResetListStats();
  delete top[1];
  EXPECT_EQ(2, Tree.AbsoluteCount());
  EXPECT_EQ(top[0], Tree.GetAbsoluteNode(0));
  EXPECT_EQ(top[2], Tree.GetAbsoluteNode(1));
  EXPECT_EQ(1, Tree.GetAbsoluteIndex(top[2]));
  EXPECT_EQ(0, Tree.ListStats().FullRebuilds);
  EXPECT_TRUE(Tree.IsFlatListValid());
}

TEST_F(VisibleFixture, OneInsertOrDeleteOutsideTheLockUpdatesTheListWithoutRebuilding) {
  std::vector<TdxTreeListNode*> top = Build(4);
  ASSERT_TRUE(Tree.IsFlatListValid());
  Tree.ResetListStats();
  TdxTreeListNode* inserted = Tree.Insert(top[1]);
  EXPECT_EQ(1, Tree.GetAbsoluteIndex(inserted));
  EXPECT_EQ(2, Tree.GetAbsoluteIndex(top[1]));
  delete top[0];
  EXPECT_EQ(0, Tree.GetAbsoluteIndex(inserted));
  EXPECT_EQ(3, Tree.GetAbsoluteIndex(top[3]));
  EXPECT_EQ(4, Tree.AbsoluteCount());
  EXPECT_EQ(0, Tree.ListStats().FullRebuilds);
  EXPECT_TRUE(Tree.IsFlatListValid());
}

TEST_F(VisibleFixture, DeletingTheFocusedNodeMovesFocusWithoutEvents) {
  std::vector<TdxTreeListNode*> top = Build(3);
  TdxTreeListNode* child = top[1]->AddChild();
  top[1]->SetExpanded(true);
  struct TCase {
    TdxTreeListNode* Focused;
    TdxTreeListNode* Expected;
  };
  // Previous sibling; parent; next visible when it had neither.
  const TCase cases[] = {{top[2], top[1]}, {child, top[1]}, {top[0], top[1]}};
  for (const TCase& c : cases) {
    Tree.SetFocusedNode(c.Focused);
    Events.clear();
    delete c.Focused;
    EXPECT_EQ(c.Expected, Tree.FocusedNode());
    EXPECT_TRUE(Events.empty());
  }
}

TEST_F(VisibleFixture, DeletingTheLastNodeClearsEveryReference) {
  testsupport::TUserHand hand;
  // The node is the focused, the pressed (drag) and the hot-tracked one: a real move and press over it.
  TTreeWindow window(300, 200);
  window.AddBand({{100}});
  TTestTreeList& tree = *window;
  tree.SetOptionsEx(tree.OptionsEx() | tvk::OptionBit(tvk::aoHotTrack));
  TdxTreeListNode* node = tree.Add();
  tree.SetFocusedNode(node);
  tree.LayoutChanged();
  RECT row;
  tree.GetNodeRowRect(node, row);
  const POINT over{50, (row.top + row.bottom) / 2};
  SetWindowPos(window.Form->Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  testsupport::Settle();
  testsupport::MoveMouseTo(tree.ClientToScreen(over));
  testsupport::MouseDown();
  ASSERT_EQ(node, tree.DragNode());
  ASSERT_EQ(node, tree.HotTrackNode());
  delete node;
  EXPECT_EQ(nullptr, tree.FocusedNode());
  EXPECT_EQ(nullptr, tree.TopVisibleNode());
  EXPECT_EQ(nullptr, tree.SelectionAnchor());
  EXPECT_EQ(nullptr, tree.DragNode());
  EXPECT_EQ(nullptr, tree.HotTrackNode());
  EXPECT_EQ(0, tree.AbsoluteCount());
  EXPECT_FALSE(tree.IsFlatListValid());
  testsupport::MouseUp();
}

// A deletion handler adds a node under a collapsed parent (a placeholder, say) while a shown
// node goes, alone or with its parent: the new node is not shown, so the flat list stays as a
// walk of the shown nodes finds it.
TEST_F(VisibleFixture, ANodeADeletionHandlerAddsUnderACollapsedParentIsNotListedAsShown) {
  struct TCase {
    const char* Name;
    bool WithParent;  // the shown node goes with its shown parent
  };
  for (const TCase& c : {TCase{"a shown node deleted", false}, TCase{"a shown node going with its parent", true}}) {
    SCOPED_TRACE(c.Name);
    Tree.ClearNodes();
    std::vector<TdxTreeListNode*> top = Build(3);
    top[0]->AddChild();  // top[0] stays collapsed
    TdxTreeListNode* shown = top[1]->AddChild();
    top[1]->SetExpanded(true);
    int added = 0;
    Tree.OnDeletion = [&](tvk::TObject*, TdxTreeListNode*) {
      if (added++ == 0) top[0]->AddChild();
    };
    delete (c.WithParent ? top[1] : shown);
    Tree.OnDeletion = nullptr;
    // The shown nodes by the tree itself, not by the flat list.
    std::vector<TdxTreeListNode*> walk, stack;
    for (int i = Tree.Count() - 1; i >= 0; --i) stack.push_back(Tree.GetItem(i));
    while (!stack.empty()) {
      TdxTreeListNode* n = stack.back();
      stack.pop_back();
      walk.push_back(n);
      for (int i = n->Expanded() ? n->Count() - 1 : -1; i >= 0; --i) stack.push_back(n->GetItem(i));
    }
    EXPECT_EQ(int(walk.size()), Tree.AbsoluteCount());
    for (int i = 0; i < int(walk.size()); ++i) EXPECT_EQ(walk[std::size_t(i)], Tree.GetAbsoluteNode(i)) << i;
    EXPECT_EQ(-1, Tree.GetAbsoluteIndex(top[0]->GetLastChild()));
  }
}

// The program deletes a node; its deletion handler deletes the focused top row before it (a
// heading that goes with it, say). The focus and the top row move on past the node still
// going, to the next one that stays.
TEST_F(VisibleFixture, AFocusedTopRowADeletionHandlerDeletesMovesOnPastTheNodeGoing) {
  std::vector<TdxTreeListNode*> top = Build(3);
  Tree.SetFocusedNode(top[0]);
  ASSERT_EQ(top[0], Tree.TopVisibleNode());
  Tree.OnDeletion = [&](tvk::TObject*, TdxTreeListNode* node) {
    if (node == top[1]) delete top[0];
  };
  delete top[1];
  Tree.OnDeletion = nullptr;
  EXPECT_EQ(top[2], Tree.FocusedNode());
  EXPECT_EQ(top[2], Tree.TopVisibleNode());
  EXPECT_EQ(1, Tree.AbsoluteCount());
}

// Deletion handlers, one inside the other, take the top row and both neighbours the focused
// node's deletion was handed: the focus and the top row go to a row that stays.
TEST_F(VisibleFixture, NestedDeletionsThatTakeBothNeighboursLeaveTheFocusAndTopOnARowThatStays) {
  std::vector<TdxTreeListNode*> top = Build(3);
  TdxTreeListNode* hidden = top[0]->AddChild();
  TdxTreeListNode* focused = top[1]->AddChild();
  top[1]->SetExpanded(true);
  Tree.SetFocusedNode(focused);
  ASSERT_EQ(top[0], Tree.TopVisibleNode());
  Tree.OnDeletion = [&](tvk::TObject*, TdxTreeListNode* node) {
    if (node == focused) delete hidden;
    else if (node == hidden) delete top[0];
    else if (node == top[0]) delete top[1];
  };
  delete focused;
  Tree.OnDeletion = nullptr;
  EXPECT_EQ(top[2], Tree.FocusedNode());
  EXPECT_EQ(top[2], Tree.TopVisibleNode());
}

TEST_F(VisibleFixture, FocusedNumberIsClamped) {
  std::vector<TdxTreeListNode*> top = Build(25);
  struct TCase {
    int Value;
    TdxTreeListNode* Expected;
  };
  const TCase cases[] = {{10000, top[24]}, {-5, top[0]}, {7, top[7]}};
  for (const TCase& c : cases) {
    Tree.SetFocusedNumber(c.Value);
    EXPECT_EQ(c.Expected, Tree.FocusedNode()) << c.Value;
  }
}

TEST_F(VisibleFixture, ColumnChangesFireOnlyTheColumnEventAndNothingUnderRowSelect) {
  std::vector<TdxTreeListNode*> top = Build(2);
  Tree.SetOptions(Tree.Options() & ~tvk::OptionBit(tvk::aoRowSelect));
  Tree.ChangeFocus(top[0], 0, false);
  Events.clear();
  Tree.ChangeFocus(top[0], 1, false);
  EXPECT_EQ(std::vector<std::wstring>{L"column 1"}, Events);
  Tree.ChangeFocus(top[1], 1, false);
  EXPECT_EQ((std::vector<std::wstring>{L"column 1", L"node"}), Events);

  Tree.SetOptions(Tree.Options() | tvk::OptionBit(tvk::aoRowSelect));
  Events.clear();
  Tree.ChangeFocus(top[1], 2, false);
  EXPECT_TRUE(Events.empty());
  EXPECT_EQ(0, Tree.FocusedColumn());  // row selection reads column 0
  // The stored column stayed: it reads again once there are columns and no row selection.
  Tree.Bands.push_back(Band(150, 20, true, {{0, 1, 2}}));
  Tree.Columns = {Column(50, 10), Column(50, 10), Column(50, 10)};
  Tree.SetOptions(Tree.Options() & ~tvk::OptionBit(tvk::aoRowSelect));
  EXPECT_EQ(1, Tree.FocusedColumn());
}

// The events describe the state reached also when the repaint fails.
struct TRaisingTree : TTestTreeList {
  bool IsShowNewItemRow() override { throw tvk::Exception(L"repaint failed"); }
};

TEST(TreeListFocus, EventsFireWhenTheRepaintRaises) {
  TRaisingTree tree;
  tree.Add();
  TdxTreeListNode* b = tree.Add();
  std::vector<TdxTreeListNode*> changed;
  tree.OnChangeNode = [&](tvk::TObject*, TdxTreeListNode*, TdxTreeListNode* node) { changed.push_back(node); };
  EXPECT_THROW(tree.ChangeFocus(b, 0, false), tvk::Exception);
  EXPECT_EQ(b, tree.FocusedNode());
  EXPECT_EQ(std::vector<TdxTreeListNode*>{b}, changed);
}

// A program's handler of the scroll into view raises: the focus moved all the same, and the
// events say so before the error goes on.
TEST(TreeListFocus, EventsFireWhenTheScrollIntoViewRaises) {
  TTreeWindow window(300, 100);
  window.AddBand({{280}});
  for (int i = 0; i < 40; ++i) window->Add();
  window->LayoutChanged();
  ASSERT_LT(window->RowCount(), 30);
  std::vector<TdxTreeListNode*> changed;
  window->OnChangeNode = [&](tvk::TObject*, TdxTreeListNode*, TdxTreeListNode* node) { changed.push_back(node); };
  window->OnChangeTopVisibleNode = [](tvk::TObject*) { throw tvk::Exception(L"top handler failed"); };
  EXPECT_THROW(window->SetFocusedNumber(30), tvk::Exception);
  window->OnChangeTopVisibleNode = nullptr;
  EXPECT_EQ(30, window->FocusedNumber());
  EXPECT_EQ(std::vector<TdxTreeListNode*>{window->GetAbsoluteNode(30)}, changed);
}

}  // namespace
}  // namespace treelist_test
