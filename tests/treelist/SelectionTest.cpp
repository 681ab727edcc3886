// The published tree list's selection: identity order, the sibling rule,
// ranges, clearing and deleting, and the repaint of a cleared selection.
#include <algorithm>
#include <functional>
#include <map>
#include <memory>

#include "PublishedTreeList.h"

namespace treelist_test {
namespace {

using tvk::TdxTreeListNode;

// A form with three parents of four children each, multi-selection on.
struct TSelectionForm : TTreeForm {
  // Borrowed pointers: the tree owns the nodes, and a test that deletes one leaves its stale entry
  // here.
  std::vector<TdxTreeListNode*> Parents;
  TSelectionForm() : TTreeForm(1) {
    Tree->SetOptions(Tree->Options() | tvk::OptionBit(tvk::aoMultiSelect));
    for (int p = 0; p < 3; ++p) {
      // Fully expanded, the rows run P0 at index 0, its children at 1 to 4, P1 at 5 and P2 at 10,
      // which makes 15 nodes in all.
      Parents.push_back(AddNode({L"P" + std::to_wstring(p)}));
      for (int c = 0; c < 4; ++c) AddNode({L"C" + std::to_wstring(p) + std::to_wstring(c)}, Parents.back());
    }
  }
  // Returns a copy in the list's own order, so a test can still compare it after the tree has
  // emptied its selection.
  std::vector<TdxTreeListNode*> Selection() const {
    std::vector<TdxTreeListNode*> nodes;
    for (int i = 0; i < Tree->SelectedCount(); ++i) nodes.push_back(Tree->SelectedNodes(i));
    return nodes;
  }
};

TEST(TreeListSelection, KeepsTheSelectedNodesInIdentityOrder) {
  TSelectionForm form;
  std::vector<TdxTreeListNode*> nodes{form.Parents[2], form.Parents[0], form.Parents[1]};
  for (TdxTreeListNode* node : nodes) node->SetSelected(true);
  // Identity order is the order of the node addresses. std::less gives a total order over
  // unrelated pointers, which the plain < operator does not promise.
  std::sort(nodes.begin(), nodes.end(), std::less<>());
  EXPECT_EQ(nodes, form.Selection());
  EXPECT_TRUE(form.Parents[1]->Selected());
  // An index equal to the count, one past the last selected node, answers null.
  EXPECT_EQ(nullptr, form.Tree->SelectedNodes(3));
  form.Parents[1]->SetSelected(false);
  EXPECT_EQ(2, form.Tree->SelectedCount());
  EXPECT_FALSE(form.Tree->IsNodeSelected(form.Parents[1]));
}

TEST(TreeListSelection, WithoutMultiSelectNothingIsSelected) {
  TSelectionForm form;
  form.Tree->SetOptions(form.Tree->Options() & ~tvk::OptionBit(tvk::aoMultiSelect));
  form.Tree->SelectNode(form.Parents[0], true);
  form.Tree->SelectAll();
  EXPECT_EQ(0, form.Tree->SelectedCount());
}

// The first selected node sets the parent that later ones must share, and the event cannot
// override that rule. Extended multi-select lifts the rule but leaves the event its veto.
TEST(TreeListSelection, OnlySiblingsJoinWithoutExtendedMultiSelect) {
  TSelectionForm form;
  form.Tree->OnCanNodeSelected = [](tvk::TObject*, TdxTreeListNode*, bool& allow) { allow = true; };
  TdxTreeListNode* child = form.Parents[0]->GetItem(1);
  child->SetSelected(true);
  form.Parents[0]->GetItem(2)->SetSelected(true);
  form.Parents[1]->GetItem(0)->SetSelected(true);  // another parent: refused although the event allows it
  // A top-level node does not share the child's parent either, so the count stays at the two
  // children of Parents[0].
  form.Parents[2]->SetSelected(true);
  EXPECT_EQ(2, form.Tree->SelectedCount());
  form.Tree->SetOptions(form.Tree->Options() | tvk::OptionBit(tvk::aoExtMultiSelect));
  EXPECT_EQ(1, form.Tree->SelectedCount());  // a change of options keeps only the focused node
  child->SetSelected(true);
  form.Parents[2]->SetSelected(true);
  // The focused node kept by the option change, the child and Parents[2] make three, which holds
  // only while the focus is on neither of the other two.
  EXPECT_EQ(3, form.Tree->SelectedCount());
  // The event can still refuse.
  form.Tree->OnCanNodeSelected = [](tvk::TObject*, TdxTreeListNode*, bool& allow) { allow = false; };
  form.Parents[1]->SetSelected(true);
  EXPECT_EQ(3, form.Tree->SelectedCount());
}

// Without the extended option the focused node's siblings are taken: four children under
// Parents[1], then the three top-level nodes. The second result is 3 and not 7, so each call
// replaces the earlier selection.
TEST(TreeListSelection, SelectAllFollowsTheFocusOrTakesEverything) {
  TSelectionForm form;
  form.Tree->FullExpand();
  form.Tree->SetFocusedNode(form.Parents[1]->GetItem(2));
  form.Tree->SelectAll();
  EXPECT_EQ(4, form.Tree->SelectedCount());
  for (TdxTreeListNode* node : form.Selection()) EXPECT_EQ(form.Parents[1], node->Parent());

  form.Tree->SetFocusedNode(form.Parents[0]);
  form.Tree->SelectAll();
  EXPECT_EQ(3, form.Tree->SelectedCount());

  // Collapsed first, so that the expansion checked below can only come from SelectAll itself.
  // Three parents with four children each give the 15.
  form.Tree->FullCollapse();
  form.Tree->SetOptions(form.Tree->Options() | tvk::OptionBit(tvk::aoExtMultiSelect));
  form.Tree->SelectAll();
  EXPECT_EQ(15, form.Tree->SelectedCount());  // expanded and taken to the last node
  EXPECT_TRUE(form.Parents[2]->Expanded());
}

TEST(TreeListSelection, SelectRangeMergesWithTheSelection) {
  TSelectionForm form;
  form.Tree->SetOptions(form.Tree->Options() | tvk::OptionBit(tvk::aoExtMultiSelect));
  form.Tree->ClearSelection();  // the focused node, selected again by the option change
  form.Tree->FullExpand();
  // In display order the range holds the last child of P0, then P1 and its first two children.
  // Parents[2] lies outside it and is selected beforehand to show that it survives the merge.
  TdxTreeListNode* first = form.Parents[0]->GetItem(3);
  TdxTreeListNode* last = form.Parents[1]->GetItem(1);
  form.Parents[2]->SetSelected(true);
  first->SetSelected(true);
  std::vector<TdxTreeListNode*> announced;
  // Attached after the two single selections, so the list holds only what SelectRange announces.
  form.Tree->OnSelectionChanged = [&](tvk::TObject*, TdxTreeListNode* node) { announced.push_back(node); };
  form.Tree->SelectRange(last, first);  // either order
  // Five entries: the four of the range plus Parents[2]. The node first was already selected and
  // must not appear twice, yet it and Parents[2] are announced again with the rest.
  std::vector<TdxTreeListNode*> expected{first, form.Parents[1], form.Parents[1]->GetItem(0), last, form.Parents[2]};
  std::sort(expected.begin(), expected.end(), std::less<>());
  EXPECT_EQ(expected, form.Selection());
  std::reverse(expected.begin(), expected.end());
  EXPECT_EQ(expected, announced);  // announced from the end
}

TEST(TreeListSelection, ClearingRepaintsRowsOrTheWholeControlAboveTen) {
  struct Case {
    int Selected;
    bool WholeControl;
  };
  for (Case c : {Case{10, false}, Case{11, true}}) {
    TSelectionForm form;
    form.Tree->SetOptions(form.Tree->Options() | tvk::OptionBit(tvk::aoExtMultiSelect));
    form.Tree->FullExpand();
    // The option change has already selected the focused node, so the count comes to exactly 10 or
    // 11 only because that node is among these first rows.
    for (int i = 0; i < c.Selected; ++i) form.Tree->GetAbsoluteNode(i)->SetSelected(true);
    std::vector<TdxTreeListNode*> announced;
    form.Tree->OnSelectionChanged = [&](tvk::TObject*, TdxTreeListNode* node) { announced.push_back(node); };
    // Copied before the clearing, since the tree's own list is empty afterwards.
    std::vector<TdxTreeListNode*> selected = form.Selection();
    // Reset last, so that repaints caused by the expanding and selecting above are not counted
    // against ClearSelection.
    form.Tree->Invalidations = 0;
    form.Tree->ClearSelection();
    EXPECT_EQ(c.WholeControl ? 1 : 0, form.Tree->Invalidations) << c.Selected;
    EXPECT_EQ(0, form.Tree->SelectedCount());
    std::reverse(selected.begin(), selected.end());
    EXPECT_EQ(selected, announced);  // from the end of the list
  }
}

TEST(TreeListSelection, DeleteSelectionFreesTheSelectedNodes) {
  TSelectionForm form;
  form.Parents[0]->SetSelected(true);
  form.Parents[2]->SetSelected(true);
  form.Tree->DeleteSelection();
  EXPECT_EQ(0, form.Tree->SelectedCount());
  // Count covers top-level nodes only: it is 1 although the remaining parent still has its four
  // children.
  ASSERT_EQ(1, form.Tree->Count());
  EXPECT_EQ(form.Parents[1], form.Tree->GetItem(0));
}

// A selected parent goes first, with its selected child; the child's selection event deletes
// the selection while the parent's freeing is under way.
TEST(TreeListSelection, DeletingTheSelectionFromAGoingChildsEventFreesEachNodeOnce) {
  const struct {
    const char* Name;
    bool ByDeleteSelection;  // else the program frees the parent itself
  } cases[] = {{"DeleteSelection re-entered", true}, {"the parent freed directly", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TTreeForm form(1);
    // The extended option is needed because a parent and its child are not siblings and could not
    // be selected together otherwise.
    form.Tree->SetOptions(form.Tree->Options() | tvk::OptionBit(tvk::aoMultiSelect) |
                          tvk::OptionBit(tvk::aoExtMultiSelect));
    // A parent below its child in address, so that the selection frees it first.
    TdxTreeListNode *parent = nullptr, *child = nullptr;
    // The test cannot choose where nodes are allocated, so it adds pairs until one has its parent
    // at the lower address. After 20 failed tries the assertion below stops the test.
    for (int i = 0; i < 20 && !parent; ++i) {
      TdxTreeListNode* p = form.AddNode({L"P"});
      TdxTreeListNode* n = form.AddNode({L"C"}, p);
      if (std::less<>()(p, n)) parent = p, child = n;
    }
    ASSERT_NE(nullptr, parent);
    TdxTreeListNode* other = form.AddNode({L"O"});
    parent->Expand(true);
    for (TdxTreeListNode* node : {parent, child, other}) node->SetSelected(true);
    // Count sees top-level nodes only, so the two taken off are parent and other. If the third
    // pair fits, there are three parents plus other, and two must remain.
    const int kept = form.Tree->Count() - 2;  // the pairs passed over
    // Counts the deletion events per node, so a node freed twice shows as 2 and a forgotten one is
    // absent. After the deletion the pointers serve only as keys.
    std::map<TdxTreeListNode*, int> freed;
    form.Tree->OnDeletion = [&](tvk::TObject*, TdxTreeListNode* node) { ++freed[node]; };
    // Runs while the parent is still being freed, and starts a second DeleteSelection from inside
    // that work.
    form.Tree->OnSelectionChanged = [&](tvk::TObject*, TdxTreeListNode* node) {
      if (node == child) form.Tree->DeleteSelection();
    };
    // Both ways must end with the same three nodes freed. In the direct case nothing but the
    // child's event can free other, so its entry also proves that the event ran.
    if (c.ByDeleteSelection)
      form.Tree->DeleteSelection();
    else
      delete parent;
    form.Tree->OnSelectionChanged = nullptr;
    EXPECT_EQ((std::map<TdxTreeListNode*, int>{{parent, 1}, {child, 1}, {other, 1}}), freed);
    EXPECT_EQ(0, form.Tree->SelectedCount());
    EXPECT_EQ(kept, form.Tree->Count());
    // The map is declared after the form and so destroyed before it. A handler left attached could
    // write to the dead map while the form frees the remaining nodes.
    form.Tree->OnDeletion = nullptr;
  }
}

TEST(TreeListSelection, AFreedNodeLeavesTheSelectionWhateverTheOptions) {
  TSelectionForm form;
  form.Parents[0]->SetSelected(true);
  form.Parents[1]->SetSelected(true);
  // Switched off while loading, when the option change leaves the selection alone.
  form.Tree->SetComponentState(tvk::csLoading, true);
  // Outside loading this change would alter the selection by itself, and the deletion below would
  // have nothing to prove. Here two nodes stay selected with multi-select off, and freeing one
  // must still drop its pointer from the list.
  form.Tree->SetOptions(form.Tree->Options() & ~tvk::OptionBit(tvk::aoMultiSelect));
  form.Tree->SetComponentState(tvk::csLoading, false);
  delete form.Parents[0];
  EXPECT_EQ(1, form.Tree->SelectedCount());
  EXPECT_EQ(form.Parents[1], form.Tree->SelectedNodes(0));
}

TEST(TreeListSelection, FreeingTheListFiresNoSelectionEvents) {
  int changed = 0, counted = 0;
  // Created without an owner, so the reset below is what destroys the tree.
  std::unique_ptr<tvk::TdxTreeList> tree{tvk::CreateComponent<tvk::TdxTreeList>(nullptr)};
  tree->CreateColumn(tvk::ComponentClassOf<tvk::TdxTreeListColumn>());
  tree->SetOptions(tree->Options() | tvk::OptionBit(tvk::aoMultiSelect));
  for (int i = 0; i < 4; ++i) tree->Add()->SetSelected(true);
  tree->OnSelectionChanged = [&](tvk::TObject*, TdxTreeListNode*) { ++changed; };
  tree->OnSelectedCountChange = [&](tvk::TObject*) { ++counted; };
  // Deselecting one of four fires each event once, which shows the handlers are attached, and
  // leaves three nodes selected for the destruction to deal with silently.
  tree->GetItem(0)->SetSelected(false);
  ASSERT_EQ(1, changed) << "the events are live";
  ASSERT_EQ(1, counted);
  ASSERT_EQ(3, tree->SelectedCount());
  tree.reset();
  EXPECT_EQ(1, changed);
  EXPECT_EQ(1, counted);
}

// The kind follows the flag passed in and not the tree's selection: Parents[1] is never selected
// here, yet true gives it the multi-selection dot.
TEST(TreeListSelection, TheIndicatorShowsFocusAndSelection) {
  TSelectionForm form;
  form.Tree->SetFocusedNode(form.Parents[0]);
  EXPECT_EQ(tvk::ikMultiArrow, form.Tree->GetRowIndicatorKind(form.Parents[0], true));
  EXPECT_EQ(tvk::ikArrow, form.Tree->GetRowIndicatorKind(form.Parents[0], false));
  EXPECT_EQ(tvk::ikMultiDot, form.Tree->GetRowIndicatorKind(form.Parents[1], true));
  EXPECT_EQ(tvk::ikNone, form.Tree->GetRowIndicatorKind(form.Parents[1], false));
}

}  // namespace
}  // namespace treelist_test

namespace treelist_test {

// A program's end called once too often on each of the list's counted locks:
// the count stays at 0, so the next bracket of its kind works whole (the
// program hears of its selection again).
TEST(TreeListSelection, AnEndWithoutItsBeginningLeavesEveryLockAtZero) {
  // End is a plain function pointer, which the lambdas below convert to because they capture
  // nothing.
  struct TRow {
    const char* What;
    void (*End)(TCountingTreeList&);
  };
  const TRow rows[] = {
      {"EndSelection", [](TCountingTreeList& t) { t.EndSelection(); }},
      {"CancelUpdate", [](TCountingTreeList& t) { t.CancelUpdate(); }},
      {"EnableUpdate", [](TCountingTreeList& t) { t.EnableUpdate(); }},
      {"EndUpdate", [](TCountingTreeList& t) { t.EndUpdate(); }},
      {"EndPaintUpdate", [](TCountingTreeList& t) { t.EndPaintUpdate(); }},
      {"EndSorting", [](TCountingTreeList& t) { t.EndSorting(); }},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.What);
    TSelectionForm form;
    int told = 0;
    form.Tree->OnSelectedCountChange = [&](tvk::TObject*) { ++told; };
    row.End(*form.Tree);
    // All three counts are checked after every call, so an end that lowers another kind's lock is
    // noticed too.
    EXPECT_EQ(0, form.Tree->LockUpdate());
    EXPECT_EQ(0, form.Tree->LockSelection());
    EXPECT_EQ(0, form.Tree->LockSorting());
    // A selection lock left off zero could swallow or misplace this notice, so exactly one is
    // expected.
    form.Parents[0]->SetSelected(true);
    EXPECT_EQ(1, told) << "the program hears of the selection";
    form.Tree->OnSelectedCountChange = nullptr;
  }
}

}  // namespace treelist_test
