// Handlers that empty the list inside the user's select-all and row-mode
// keys, and inside the top row's own event; a selection deleted inside an
// emptying.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Forms.h"
#include "TreeListColumn.h"
#include "TreeListPublished.h"
#include "support/FreedObjectWatch.h"
#include "support/RealInput.h"

namespace treelist_test {
namespace {

using namespace tvk;

// A shown list of one column on guarded pages: a parent of three shown
// children, then a closed parent of one child, then Rows more rows.
struct TEmptyingForm {
  std::unique_ptr<TForm> Form{CreateComponent<TForm>(nullptr, kCreateNew)};
  TdxTreeList* Tree;
  explicit TEmptyingForm(TdxTreeListOptions options, int rows = 0) {
    Form->SetBounds(0, 0, 500, 400);
    Tree = CreateComponent<TdxTreeList>(Form.get());
    Tree->DefaultNodeClass = NodeClassOf<testsupport::TGuarded<TdxTreeListTextNode>>();
    Tree->SetParent(Form.get());
    Tree->SetBounds(0, 0, 300, 200);
    Tree->CreateColumnEx(ComponentClassOf<TdxTreeListColumn>(), Form.get());
    Tree->SetOptions(Tree->Options() | options);
    TdxTreeListNode* parent = Tree->Add();
    parent->SetString(0, L"p");
    for (int i = 0; i < 3; ++i) parent->AddChild()->SetString(0, L"c" + std::to_wstring(i));
    TdxTreeListNode* closed = Tree->Add();
    closed->SetString(0, L"q");
    closed->AddChild()->SetString(0, L"qc");
    for (int i = 0; i < rows; ++i) Tree->Add()->SetString(0, L"r" + std::to_wstring(i));
    parent->Expand(false);
    Form->Show();
  }
  ~TEmptyingForm() {
    Form->Hide();
    Tree->ClearNodes();
  }
};

}  // namespace

// Ctrl+A: the handler of the clearing of the old selection, or of the whole
// expand that extended selection makes, empties the list the first time it
// runs; the select-all then selects nothing.
TEST(TreeListHandlersEmptying, SelectAllByCtrlAWhoseHandlerEmptiesTheListSelectsNothing) {
  struct TCase {
    const char* Name;
    bool Extended;
    bool InExpanded;  // else in OnSelectionChanged
  };
  const TCase cases[] = {
      {"extended, OnSelectionChanged", true, false},
      {"extended, OnExpanded", true, true},
      {"on a child, OnSelectionChanged", false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    testsupport::TFreedObjectWatch watch;
    testsupport::TUserHand hand;
    TdxTreeListOptions options = OptionBit(aoMultiSelect);
    if (c.Extended) options |= OptionBit(aoExtMultiSelect);
    TEmptyingForm form(options);
    TdxTreeList& tree = *form.Tree;
    tree.SetFocusedNode(c.Extended ? tree.GetItem(0) : tree.GetItem(0)->GetFirstChild());
    tree.FocusedNode()->SetSelected(true);
    int raised = 0;
    auto empty = [&] {
      if (raised++ == 0) tree.ClearNodes();
    };
    if (c.InExpanded)
      tree.OnExpanded = [&](TObject*, TdxTreeListNode*) { empty(); };
    else
      tree.OnSelectionChanged = [&](TObject*, TdxTreeListNode*) { empty(); };
    ASSERT_TRUE(testsupport::TakeKeyboard(tree.Handle()));
    testsupport::PressKey('A', {VK_CONTROL});
    tree.OnExpanded = nullptr;
    tree.OnSelectionChanged = nullptr;
    EXPECT_LE(1, raised);
    EXPECT_EQ(0, tree.Count());
    EXPECT_EQ(0, tree.SelectedCount());
    EXPECT_EQ(nullptr, tree.FocusedNode());
    EXPECT_EQ(0, watch.Touches());
  }
}

// Row mode, the focused node scrolled out of sight: Left and Right bring it
// back first, and the top row's handler then frees it or empties the list.
// The key then folds, unfolds or moves nothing, and touches nothing freed.
TEST(TreeListHandlersEmptying, RowModeLeftOrRightWhoseTopRowHandlerFreesTheFocusedNodeTouchesNothingFreed) {
  struct TCase {
    const char* Name;
    WORD Key;
    bool Clear;  // else the focused node is deleted
    bool OnParent;  // else on the parent's first child
  };
  const TCase cases[] = {
      {"Left on the parent, ClearNodes", VK_LEFT, true, true},
      {"Left on a child, ClearNodes", VK_LEFT, true, false},
      {"Right on the parent, ClearNodes", VK_RIGHT, true, true},
      {"Right on a child, ClearNodes", VK_RIGHT, true, false},
      {"Left on the parent, the focused node deleted", VK_LEFT, false, true},
      {"Right on a child, the focused node deleted", VK_RIGHT, false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    testsupport::TFreedObjectWatch watch;
    testsupport::TUserHand hand;
    TEmptyingForm form(0, 100);
    TdxTreeList& tree = *form.Tree;
    TdxTreeListNode* parent = tree.GetItem(0);
    tree.SetFocusedNode(c.OnParent ? parent : parent->GetFirstChild());
    tree.SetTopIndex(60);  // the user scrolled away; the focus stays on its node
    const int count = tree.Count();
    int raised = 0;
    tree.OnChangeTopVisibleNode = [&](TObject*) {
      if (raised++ != 0) return;
      if (c.Clear)
        tree.ClearNodes();
      else
        delete tree.FocusedNode();
    };
    ASSERT_TRUE(testsupport::TakeKeyboard(tree.Handle()));
    testsupport::PressKey(c.Key);
    tree.OnChangeTopVisibleNode = nullptr;
    EXPECT_LE(1, raised);
    EXPECT_EQ(c.Clear ? 0 : count - (c.OnParent ? 1 : 0), tree.Count());
    EXPECT_EQ(0, watch.Touches());
  }
}

// A top row handler that empties the list each time it runs, the user turning
// the wheel: the emptying moves the top once more, and that is the last time
// the event is raised.
TEST(TreeListHandlersEmptying, ATopRowHandlerEmptyingTheListEachTimeIsRaisedOnceMoreAtMost) {
  testsupport::TFreedObjectWatch watch;
  testsupport::TUserHand hand;
  TEmptyingForm form(0, 100);
  TdxTreeList& tree = *form.Tree;
  int raised = 0;
  tree.OnChangeTopVisibleNode = [&](TObject*) {
    if (++raised < 100) tree.ClearNodes();  // the bound only keeps an endless chain off the stack
  };
  const RECT client = tree.ClientRect();
  ASSERT_TRUE(testsupport::TakeKeyboard(tree.Handle()));
  testsupport::MoveMouseTo(tree.ClientToScreen(POINT{client.right / 2, client.bottom / 2}));
  testsupport::TurnWheel(-1);
  testsupport::Settle();
  tree.OnChangeTopVisibleNode = nullptr;
  EXPECT_EQ(2, raised) << "the scroll, then the emptying";
  EXPECT_EQ(0, tree.Count());
  EXPECT_EQ(nullptr, tree.TopVisibleNode());
  EXPECT_EQ(0, watch.Touches());
}

// The user selects every row (Ctrl+A) and presses Delete, on whose release the program empties
// the list; a handler that runs inside the emptying selects the nodes not yet freed again and
// deletes the selection. Each node is freed once, nothing freed is touched, and no freed node
// stays selected.
TEST(TreeListHandlersEmptying, DeleteSelectionInsideTheEmptyingLeavesNoFreedNodeSelected) {
  struct TCase {
    const char* Name;
    bool InDeletion;  // else in OnSelectionChanged, as the emptying clears the selection
  };
  const TCase cases[] = {{"OnSelectionChanged", false}, {"OnDeletion", true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    testsupport::TFreedObjectWatch watch;
    testsupport::TUserHand hand;
    TEmptyingForm form(OptionBit(aoMultiSelect) | OptionBit(aoExtMultiSelect), 2);
    TdxTreeList& tree = *form.Tree;
    std::vector<TdxTreeListNode*> all;
    for (TdxTreeListNode* node = tree.TopNode(); node; node = node->GetNext()) all.push_back(node);
    std::map<TdxTreeListNode*, int> freed;
    bool ran = false;
    const auto selectAgainAndDelete = [&] {
      if (std::exchange(ran, true)) return;
      for (TdxTreeListNode* node : all)
        if (!freed.count(node)) node->SetSelected(true);
      tree.DeleteSelection();
    };
    tree.OnDeletion = [&](TObject*, TdxTreeListNode* node) {
      ++freed[node];
      if (c.InDeletion) selectAgainAndDelete();
    };
    tree.OnSelectionChanged = [&](TObject*, TdxTreeListNode*) {
      if (!c.InDeletion && tree.ClearingNodes()) selectAgainAndDelete();
    };
    tree.OnKeyUp = [&](TObject*, WORD& key, TShiftState) {
      if (key == VK_DELETE) tree.ClearNodes();
    };
    ASSERT_TRUE(testsupport::TakeKeyboard(tree.Handle()));
    testsupport::PressKey('A', {VK_CONTROL});
    ASSERT_EQ(int(all.size()), tree.SelectedCount());
    testsupport::PressKey(VK_DELETE);
    tree.OnDeletion = nullptr;
    tree.OnSelectionChanged = nullptr;
    tree.OnKeyUp = nullptr;
    EXPECT_TRUE(ran);
    EXPECT_EQ(0, watch.Touches());
    EXPECT_EQ(all.size(), freed.size());
    EXPECT_TRUE(std::all_of(freed.begin(), freed.end(), [](const auto& f) { return f.second == 1; }))
        << "a node freed twice";
    EXPECT_EQ(0, tree.Count());
    EXPECT_EQ(0, tree.SelectedCount()) << "a freed node stays selected";
  }
}

// Inside a node's OnDeletion the list still refers to it until the notice
// returns: what it hands the program there is never that node (which the
// program could free a second time), whichever reference it holds.
TEST(TreeListHandlersEmptying, NoReferenceHandedOutInsideANodesDeletionIsThatNode) {
  using TAsk = TdxTreeListNode* (*)(TdxTreeList&);
  const std::pair<const char*, TAsk> references[] = {
      {"FocusedNode", [](TdxTreeList& t) { return t.FocusedNode(); }},
      {"TopVisibleNode", [](TdxTreeList& t) { return t.TopVisibleNode(); }},
      {"SelectionAnchor", [](TdxTreeList& t) { return t.SelectionAnchor(); }},
      {"SelectedNodes", [](TdxTreeList& t) {
         for (int i = 0; i < t.SelectedCount(); ++i)
           if (TdxTreeListNode* node = t.SelectedNodes(i); node && node->Deleting()) return node;
         return t.SelectedNodes(0);
       }},
  };
  testsupport::TFreedObjectWatch watch;
  testsupport::TUserHand hand;
  TEmptyingForm form(OptionBit(aoMultiSelect) | OptionBit(aoExtMultiSelect), 2);
  TdxTreeList& tree = *form.Tree;
  ASSERT_TRUE(testsupport::TakeKeyboard(tree.Handle()));
  // The top row focused, the anchor of a selection down to the last row.
  testsupport::PressKey(VK_HOME);
  testsupport::PressKey(VK_END, {VK_SHIFT});
  testsupport::PressKey(VK_HOME, {VK_SHIFT});
  TdxTreeListNode* top = tree.TopNode();
  ASSERT_EQ(top, tree.FocusedNode());
  ASSERT_EQ(top, tree.TopVisibleNode());
  ASSERT_EQ(top, tree.SelectionAnchor());
  ASSERT_LT(0, tree.SelectedCount());
  std::string handedOut;
  tree.OnDeletion = [&](TObject*, TdxTreeListNode* node) {
    if (node != top) return;
    for (const auto& [name, ask] : references)
      if (ask(tree) == node) handedOut += std::string(" ") + name;
  };
  delete top;
  tree.OnDeletion = nullptr;
  EXPECT_EQ("", handedOut) << "the list handed out the node going";
  EXPECT_EQ(0, watch.Touches());
}

// A handler of OnDeletion that frees the node it is told of, or the parent
// whose freeing takes that node along: the freeing under way is the only
// one, and every node goes once, whether the node is the list's own kind or
// a program's with its own allocation.
TEST(TreeListHandlersEmptying, ANodeFreedAgainInsideItsOwnDeletionGoesOnce) {
  struct TCase {
    const char* Name;
    bool Guarded;     // else the library's own node class
    bool FreeParent;  // else the node told of
  };
  const TCase cases[] = {
      {"the node told of, guarded", true, false},
      {"the parent going, guarded", true, true},
      {"the node told of, the library's class", false, false},
      {"the parent going, the library's class", false, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    testsupport::TFreedObjectWatch watch;
    testsupport::TUserHand hand;
    TEmptyingForm form(0);
    TdxTreeList& tree = *form.Tree;
    if (!c.Guarded) {
      tree.ClearNodes();
      tree.DefaultNodeClass = NodeClassOf<TdxTreeListTextNode>();
      TdxTreeListNode* parent = tree.Add();
      for (int i = 0; i < 3; ++i) parent->AddChild();
      tree.Add();
      parent->Expand(false);
    }
    TdxTreeListNode* parent = tree.TopNode();
    const int before = tree.Count();
    std::map<TdxTreeListNode*, int> told;
    tree.OnDeletion = [&](TObject*, TdxTreeListNode* node) {
      if (++told[node] == 1) delete (c.FreeParent && node->Parent() ? node->Parent() : node);
    };
    tree.OnKeyUp = [&](TObject*, WORD& key, TShiftState) {
      if (key == VK_DELETE && tree.FocusedNode()) delete tree.FocusedNode();
    };
    tree.SetFocusedNode(parent);
    ASSERT_TRUE(testsupport::TakeKeyboard(tree.Handle()));
    testsupport::PressKey(VK_DELETE);
    tree.OnDeletion = nullptr;
    tree.OnKeyUp = nullptr;
    EXPECT_EQ(0, watch.Touches());
    EXPECT_EQ(4u, told.size()) << "the parent and its three children are told of, each once";
    EXPECT_TRUE(std::all_of(told.begin(), told.end(), [](const auto& t) { return t.second == 1; }))
        << "a node freed twice";
    EXPECT_EQ(before - 1, tree.Count());
    EXPECT_NE(parent, tree.TopNode());
  }
}

// Expanding or collapsing every node walks the top level as it stood when the walk began: a
// handler of one node's expanding or collapsing that frees a later top-level node has that node
// passed over, never touched. The user's Ctrl+A expands everything first in extended selection.
TEST(TreeListHandlersEmptying, AWholeExpandOrCollapseWhoseHandlerFreesALaterTopNodeTouchesNothingFreed) {
  enum class TWalk { CtrlA, Expand, Collapse };
  struct TCase {
    const char* Name;
    TWalk Walk;
    bool InQuestion;  // OnExpanding or OnCollapsing, else OnExpanded or OnCollapsed
  };
  const TCase cases[] = {{"Ctrl+A, OnExpanding", TWalk::CtrlA, true},
                         {"FullExpand, OnExpanded", TWalk::Expand, false},
                         {"FullCollapse, OnCollapsing", TWalk::Collapse, true},
                         {"FullCollapse, OnCollapsed", TWalk::Collapse, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    testsupport::TFreedObjectWatch watch;
    testsupport::TUserHand hand;
    TEmptyingForm form(OptionBit(aoMultiSelect) | OptionBit(aoExtMultiSelect));
    TdxTreeList& tree = *form.Tree;
    tree.Add()->AddChild()->SetString(0, L"lc");  // the third top-level node, the one freed
    const bool expand = c.Walk != TWalk::Collapse;
    if (!expand) tree.FullExpand();
    // The first node whose state the walk changes: the closed parent, or the open one.
    TdxTreeListNode* first = tree.GetItem(expand ? 1 : 0);
    int deletions = 0;
    tree.OnDeletion = [&](TObject*, TdxTreeListNode*) { ++deletions; };
    const auto freeLast = [&](TdxTreeListNode* node) {
      if (node == first && tree.Count() == 3) delete tree.GetItem(2);
    };
    const auto asked = [&](TObject*, TdxTreeListNode* node, bool&) { if (c.InQuestion) freeLast(node); };
    const auto told = [&](TObject*, TdxTreeListNode* node) { if (!c.InQuestion) freeLast(node); };
    if (expand) {
      tree.OnExpanding = asked;
      tree.OnExpanded = told;
    } else {
      tree.OnCollapsing = asked;
      tree.OnCollapsed = told;
    }
    switch (c.Walk) {
      case TWalk::CtrlA:
        tree.SetFocusedNode(tree.GetItem(0));
        ASSERT_TRUE(testsupport::TakeKeyboard(tree.Handle()));
        testsupport::PressKey('A', {VK_CONTROL});
        break;
      case TWalk::Expand: tree.FullExpand(); break;
      case TWalk::Collapse: tree.FullCollapse(); break;
    }
    tree.OnExpanding = tree.OnCollapsing = nullptr;
    tree.OnExpanded = tree.OnCollapsed = tree.OnDeletion = nullptr;
    EXPECT_EQ(0, watch.Touches()) << "a freed top-level node was expanded or collapsed";
    EXPECT_EQ(2, deletions) << "the node and its child";
    ASSERT_EQ(2, tree.Count());
    EXPECT_EQ(expand, tree.GetItem(0)->Expanded());
    EXPECT_EQ(expand, tree.GetItem(1)->Expanded());
    if (c.Walk == TWalk::CtrlA) {
      EXPECT_EQ(6, tree.SelectedCount()) << "every row left";
    }
  }
}

// Ctrl+A in extended selection expands every node, then selects down to the last row: a node the
// program keeps closed (its expanding refused) ends the range at its own row, its children hidden.
TEST(TreeListHandlersEmptying, CtrlAWithAClosedLastNodeSelectsEveryRowShown) {
  testsupport::TUserHand hand;
  testsupport::TFreedObjectWatch watch;
  TEmptyingForm form(OptionBit(aoMultiSelect) | OptionBit(aoExtMultiSelect));
  TdxTreeList& tree = *form.Tree;
  TdxTreeListNode* closed = tree.GetItem(1);
  tree.OnExpanding = [&](TObject*, TdxTreeListNode* node, bool& allow) {
    if (node == closed) allow = false;
  };
  tree.SetFocusedNode(tree.GetItem(0));
  ASSERT_TRUE(testsupport::TakeKeyboard(tree.Handle()));
  testsupport::PressKey('A', {VK_CONTROL});
  tree.OnExpanding = nullptr;
  EXPECT_FALSE(closed->Expanded());
  EXPECT_EQ(5, tree.SelectedCount()) << "the parent, its three children and the closed node";
  EXPECT_TRUE(closed->Selected());
  EXPECT_FALSE(closed->GetFirstChild()->Selected());
}

}  // namespace treelist_test
