// A chain of nodes a hundred thousand levels deep, as a program may build
// one: every operation that walks the whole tree (expanding, painting,
// exporting, sorting, streaming, copying, freeing) ends with the stack it
// started with.
#include <cstdint>
#include <string>

#include "Forms.h"
#include "PublishedTreeList.h"

namespace treelist_test {
namespace {

constexpr int kLevels = 100000;

int DepthOf(const tvk::TdxTreeList& tree) {
  int depth = 0;
  for (TdxTreeListNode* node = tree.Count() ? tree.GetItem(0) : nullptr; node; node = node->GetFirstChild()) ++depth;
  return depth;
}

TdxTreeListNode* DeepestOf(const tvk::TdxTreeList& tree) {
  TdxTreeListNode* node = tree.Count() ? tree.GetItem(0) : nullptr;
  while (node && node->Count() > 0) node = node->GetFirstChild();
  return node;
}

// A shown list of one column holding the chain "0" > "1" > ... > "99999" (or as many levels as asked).
struct TDeepTree {
  std::unique_ptr<tvk::TForm> Form{tvk::CreateComponent<tvk::TForm>(nullptr, tvk::kCreateNew)};
  tvk::TdxTreeList* Tree = tvk::CreateComponent<tvk::TdxTreeList>(Form.get());
  explicit TDeepTree(int levels = kLevels) {
    Form->SetBounds(0, 0, 400, 300);
    Tree->CreateColumnEx(tvk::ComponentClassOf<tvk::TdxTreeListColumn>(), Form.get())->SetCaption(L"Level");
    Tree->SetParent(Form.get());
    Tree->SetBounds(0, 0, 300, 200);
    Tree->BeginUpdate();
    TdxTreeListNode* node = nullptr;
    for (int i = 0; i < levels; ++i) {
      node = node ? node->AddChild() : Tree->Add();
      node->SetString(0, std::to_wstring(i));
    }
    Tree->EndUpdate();
    Form->Show();
  }
};

TEST(TreeListDeepChain, AHundredThousandLevelsExpandPaintExportSortStreamCopyAndFreeWithTheStackTheyStartedWith) {
  TDeepTree deep;
  tvk::TdxTreeList& tree = *deep.Tree;
  ASSERT_EQ(kLevels, DepthOf(tree));

  tree.FullExpand();
  EXPECT_EQ(kLevels, tree.AbsoluteCount());
  TdxTreeListNode* deepest = DeepestOf(tree);
  tree.SetFocusedNode(deepest);
  tree.MakeNodeVisible(deepest);
  EXPECT_GT(tree.TopIndex(), kLevels - 20);
  tree.ResetPaintStats();
  tree.Invalidate();
  tree.Update();
  EXPECT_EQ(1, tree.PaintStats().Paints) << "the deepest rows painted";

  tvk::TStringList lines;
  tree.SaveAllToStrings(lines);
  ASSERT_EQ(kLevels + 1, lines.Count());
  EXPECT_EQ(L"99999", lines.Get(kLevels));

  tree.SortNodes(-1, 0, true);
  EXPECT_EQ(kLevels, DepthOf(tree));

  tvk::TMemoryStream saved;
  tree.SaveToStream(saved);
  saved.SetPosition(0);
  TDeepTree loaded;
  loaded.Tree->LoadFromStream(saved);  // frees the loaded list's own chain first
  EXPECT_EQ(kLevels, DepthOf(*loaded.Tree));
  TDeepTree copy;
  copy.Tree->AssignNodes(tree);
  EXPECT_EQ(kLevels, DepthOf(*copy.Tree));

  tree.FullCollapse();
  EXPECT_EQ(1, tree.AbsoluteCount());
  tree.FullExpand();
  // Half the chain goes with a node in its middle, the rest with the top node.
  TdxTreeListNode* middle = tree.GetItem(0);
  for (int i = 0; i < kLevels / 2; ++i) middle = middle->GetFirstChild();
  delete middle;
  EXPECT_EQ(kLevels / 2, DepthOf(tree));
  EXPECT_EQ(kLevels / 2, tree.AbsoluteCount());
  delete tree.GetItem(0);
  EXPECT_EQ(0, tree.Count());
  EXPECT_EQ(nullptr, tree.FocusedNode());

  copy.Tree->ClearNodes();
  EXPECT_EQ(0, copy.Tree->Count());
  // The loaded list goes with its form, its chain still in it.
}

// Every level has a row footer, so the deepest leaf carries a footer band per level above it, and
// only a few of them show. Painting it asks about each level a few times over (a walk up the chain
// per measure), and about the footer cells of the bands that show: the asks grow with the depth,
// not with its square, and not with the bands hidden below the list's bottom.
TEST(TreeListDeepChain, PaintingADeepLeafsFootersAsksAboutWhatShows) {
  for (int depth : {100, 400}) {
    SCOPED_TRACE(testing::Message() << depth << " levels");
    TDeepTree deep(depth);
    tvk::TdxTreeList& tree = *deep.Tree;
    int64_t levelAsks = 0, cellAsks = 0;
    tree.SetIndent(1);
    tree.SetShowRowFooter(true);
    tree.OnIsLevelFooter = [&](tvk::TObject*, int, bool& exists) {
      ++levelAsks;
      exists = true;
    };
    tree.OnIsExistRowFooterCell = [&](tvk::TObject*, TdxTreeListNode*, tvk::TdxTreeListColumn*, int, bool& exists) {
      ++cellAsks;
      exists = true;
    };
    tree.FullExpand();
    TdxTreeListNode* deepest = DeepestOf(tree);
    tree.SetFocusedNode(deepest);
    tree.SetTopIndex(tree.GetAbsoluteIndex(deepest));
    UpdateWindow(tree.Handle());
    tvk::TdxGridDrawInfo info;
    tree.CalcDrawInfo(info);
    ASSERT_GE(info.RowCount(), 1);
    ASSERT_EQ(deepest, info.RowsInfo[0].Node);
    ASSERT_EQ(depth - 1, info.RowsInfo[0].RowFooterCount);
    ASSERT_GT(info.RowsInfo[0].RowFooterHeight, tree.ClientHeight()) << "most footer bands lie below the bottom";
    tree.FreeDrawInfo(info);

    levelAsks = cellAsks = 0;
    tree.ResetPaintStats();
    tree.Invalidate();
    tree.Update();
    ASSERT_EQ(1, tree.PaintStats().Paints);
    // The bands that show, one footer cell each (one column), with one band cut at each edge.
    const int64_t bandsShown = tree.ClientHeight() / tree.FFooterRowNodeHeight + 2;
    EXPECT_GT(cellAsks, 0) << "the footers that show are painted";
    EXPECT_LE(cellAsks, bandsShown);
    // Each row laid out walks up the chain a few times (its height, its footers), none per band.
    EXPECT_LE(levelAsks, 4 * depth * tree.PaintStats().DrawInfoRows);
    tree.OnIsLevelFooter = nullptr;
    tree.OnIsExistRowFooterCell = nullptr;
  }
}


// Sizing the column to fit every node, and painting the deepest leaf with a row footer for every
// level above it, find the nodes' levels as they go: the parents climbed grow with the depth, not
// with its square.
TEST(TreeListDeepChain, BestFitAndADeepLeafsFootersClimbTheChainInStepsThatGrowWithTheDepth) {
  struct TCase {
    const char* Name;
    void (*Run)(tvk::TdxTreeList& tree, TdxTreeListNode* deepest);
  };
  const TCase cases[] = {
      {"best fit", [](tvk::TdxTreeList& tree, TdxTreeListNode*) { tree.ApplyBestFit(tree.Columns(0)); }},
      {"row footers painted",
       [](tvk::TdxTreeList& tree, TdxTreeListNode* deepest) {
         tree.SetShowRowFooter(true);
         tree.SetFocusedNode(deepest);
         tree.SetTopIndex(tree.GetAbsoluteIndex(deepest));
         tree.Invalidate();
         tree.Update();
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::int64_t steps[2] = {};
    const int depths[2] = {1000, 2000};
    for (int i = 0; i < 2; ++i) {
      TDeepTree deep(depths[i]);
      deep.Tree->FullExpand();
      TdxTreeListNode* deepest = DeepestOf(*deep.Tree);
      UpdateWindow(deep.Tree->Handle());
      deep.Tree->ResetListStats();
      c.Run(*deep.Tree, deepest);
      steps[i] = deep.Tree->ListStats().LevelSteps;
    }
    // Twice the depth: twice the steps, with room to spare; its square would be four times.
    EXPECT_LE(steps[1], 5 * steps[0] / 2) << steps[0] << " parents climbed at " << depths[0] << " levels, "
                                          << steps[1] << " at " << depths[1];
  }
}

}  // namespace
}  // namespace treelist_test
