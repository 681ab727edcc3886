// What lies under a point: probes placed from the draw info of a 400 x 200
// list with two bands of two columns and five rows, and of a published list
// with node images, previews, row footers, a footer and the new item row.
#include <memory>

#include "Forms.h"
#include "TreeListPublished.h"
#include "TreeListWindow.h"

namespace treelist_test {
namespace {

using namespace tvk;

// Bands of two 60-pixel columns each; rows a, b (expanded: b1 with a collapsed child, b2), c.
struct THitTree {
  // Members are built in order: the 400 x 200 window first, then the nodes, which the constructor
  // body adds to it.
  TTreeWindow W{400, 200};
  TdxTreeListNode *A, *B, *B1, *B2, *C;
  // A snapshot of the layout taken by Refresh. Probe coordinates are read from it, so a change
  // that moves or hides a part needs another Refresh before a new point is computed.
  TdxGridDrawInfo Info;

  THitTree() {
    W.AddBand({{60, 60}});
    W.AddBand({{60, 60}});
    W->FShowBands = true;
    W->FShowIndicator = true;
    W->SetIndicatorWidth(12);
    W->SetOptionsEx(W->OptionsEx() | OptionBit(aoRowSizing));
    A = W->Add();
    B = W->Add();
    B1 = B->AddChild();
    // This child gives b1 a button of its own. It adds no row, as b1 stays collapsed.
    B1->AddChild();
    B2 = B->AddChild();
    C = W->Add();
    // Opens b without its descendants, which keeps the shown rows at five: a 0, b 1, b1 2, b2 3, c
    // 4.
    B->Expand(false);
    Refresh();
  }
  // LayoutChanged comes first so that fields set directly, such as FShowRoot, are taken into the
  // layout that CalcDrawInfo then copies out.
  void Refresh() {
    W->LayoutChanged();
    W->CalcDrawInfo(Info);
  }
  // Adds the heights of the rows above to the top of the cells. Passing the row count gives the
  // bottom of the last row, as RowTop(5) does; a larger number would read past RowsInfo.
  int RowTop(int row) {
    int t = Info.CellsRect.top;
    for (int k = 0; k < row; ++k) t += Info.RowsInfo[std::size_t(k)].RowHeight;
    return t;
  }
  int BandY() { return (Info.BandRect.top + Info.BandRect.bottom) / 2; }
  int HeaderY() { return (Info.HeaderRect.top + Info.HeaderRect.bottom) / 2; }
  TdxTreeListHitInfo At(int x, int y) { return W->GetHitInfo(POINT{x, y}); }
};

// Opens the component state to the test.
class TDesignState : public TTestTreeList {
public:
  static void Set(TTestTreeList& tree, bool designing) {
    static_cast<TDesignState&>(tree).SetComponentState(csDesigning, designing);
  }
};

// A point and the answer expected there. -1 stands for no band, column or row. Column counts
// across bands, so the first column of band 1 is 2.
struct TProbe {
  const char* Name;
  int X, Y;
  TdxTreeListHitTest Kind;
  int Band, Column, Row;
};

// Each field is checked with EXPECT, so one wrong probe reports all its differences and the probes
// after it still run. X and Y must come back as they were asked.
void ExpectProbe(THitTree& t, const TProbe& p) {
  TdxTreeListHitInfo hit = t.At(p.X, p.Y);
  EXPECT_EQ(p.Kind, hit.hitType) << p.Name;
  EXPECT_EQ(p.Band, hit.Band) << p.Name;
  EXPECT_EQ(p.Column, hit.Column) << p.Name;
  EXPECT_EQ(p.Row, hit.Row) << p.Name;
  EXPECT_EQ(p.X, hit.X) << p.Name;
  EXPECT_EQ(p.Y, hit.Y) << p.Name;
}

// An edge belongs to the band or column on its left, even for a point on its right: border + 4
// still answers band 0, and border + 5 is the first pixel to answer band 1. Right of the panel the
// last band's edge reaches 3 pixels, and the fourth is nowhere.
TEST(TreeListHitTest, BandAndColumnEdgesAreFoundFourPixelsEitherSide) {
  THitTree t;
  ASSERT_EQ(2, t.Info.BandCount());
  ASSERT_EQ(4, t.Info.HeaderCount());
  const int border = t.Info.BandsInfo[0].BandRect.right;  // band 0 | band 1
  const int column = t.Info.HeadersInfo[0].HeaderRect.right;  // column 0 | column 1
  const int by = t.BandY(), hy = t.HeaderY();
  // The two buttons are probed at x 5, inside the 12-pixel indicator column, level with the band
  // and the header rows.
  const TProbe probes[] = {
      {"band, 5 left of its edge", border - 5, by, htBand, 0, -1, -1},
      {"band edge, 4 left", border - 4, by, htBandEdge, 0, -1, -1},
      {"band edge, on it", border, by, htBandEdge, 0, -1, -1},
      {"band edge, 4 right", border + 4, by, htBandEdge, 0, -1, -1},
      {"next band, 5 right", border + 5, by, htBand, 1, -1, -1},
      {"column, 5 left of its edge", column - 5, hy, htColumn, 0, 0, -1},
      {"column edge, 4 left", column - 4, hy, htColumnEdge, 0, 0, -1},
      {"column edge, 4 right", column + 4, hy, htColumnEdge, 0, 0, -1},
      {"next column, 5 right", column + 5, hy, htColumn, 0, 1, -1},
      {"band button", 5, by, htBandButton, -1, -1, -1},
      {"header button", 5, hy, htHeaderButton, -1, -1, -1},
      {"right of the last band's edge strip", t.Info.BandRect.right + 4, by, htNowhere, -1, -1, -1},
      {"last band's edge, right of the panel", t.Info.BandRect.right + 3, by, htBandEdge, 1, -1, -1},
  };
  for (const TProbe& p : probes) ExpectProbe(t, p);
}

// The border between the bands is also the edge between columns 1 and 2. When it sizes the band,
// Band is 0 from both sides while Column names the column under the point, 1 or 2. With header
// band sizing both sides answer column 1, the one to be sized.
TEST(TreeListHitTest, AHeaderEdgeAtABandBorderSizesTheBandOrWithHeaderBandSizingTheColumn) {
  THitTree t;
  // Both coordinates are read once. The options and Sizable flags below change without a Refresh,
  // so the probes count on them moving nothing.
  const int border = t.Info.BandsInfo[0].BandRect.right, hy = t.HeaderY();
  ExpectProbe(t, {"last column of band 0", border - 2, hy, htBandEdge, 0, 1, -1});
  ExpectProbe(t, {"first column of band 1", border + 2, hy, htBandEdge, 0, 2, -1});
  t.W->SetOptions(t.W->Options() | OptionBit(aoHeaderBandSizing));
  ExpectProbe(t, {"last column of band 0, header band sizing", border - 2, hy, htColumnEdge, 0, 1, -1});
  ExpectProbe(t, {"first column of band 1, header band sizing", border + 2, hy, htColumnEdge, 0, 1, -1});
  // Neither the band nor the column may be sized: the column under the point, with its own band.
  t.W->Columns[1].Sizable = false;
  ExpectProbe(t, {"unsizable column, header band sizing", border + 2, hy, htColumn, 1, 2, -1});
  // Column 1 stays unsizable for the last probe, so with band 0 switched off too there is nothing
  // left to size at the border.
  t.W->SetOptions(t.W->Options() & ~OptionBit(aoHeaderBandSizing));
  t.W->Bands[0].Sizable = false;
  ExpectProbe(t, {"unsizable band", border + 2, hy, htColumn, 1, 2, -1});
}

// Row edges are probed at x 5, over the indicator, and belong to the row above: 4 pixels either
// side of the top of row 1 answer row 0. The strip under the last row answers that row, 4.
TEST(TreeListHitTest, RowsAnswerTreePartsCellsRowEdgesAndTheRight) {
  THitTree t;
  ASSERT_EQ(5, t.Info.RowCount());
  // Each level takes one indent, and a button sits in the middle of its node's own. For b, at
  // level 0, that is left + indent / 2; for b1, at level 1, left + indent + indent / 2, with a
  // plain indent before it.
  const int left = t.Info.CellsRect.left, indent = t.W->FIndent;
  // Five pixels below a row's top is the first line past the 4-pixel edge strip, so mid1 over the
  // indicator answers the indicator and not a row edge.
  const int t1 = t.RowTop(1), t2 = t.RowTop(2), mid1 = t1 + 5, mid2 = t2 + 5;
  const int cell2 = (t.Info.HeadersInfo[2].HeaderRect.left + t.Info.HeadersInfo[2].HeaderRect.right) / 2;
  // The columns take about 12 + 4 * 60 = 252 pixels, so x 350 below is right of the bands yet
  // inside the 400-pixel list. Its height is 200, which makes y 200 the first line outside.
  const int bottom = t.RowTop(5);
  const TProbe probes[] = {
      {"button of b", left + indent / 2, mid1, htButton, -1, -1, 1},
      {"indent of b1", left + indent / 2, mid2, htIndent, -1, -1, 2},
      {"button of b1", left + indent + indent / 2, mid2, htButton, -1, -1, 2},
      {"cell of column 2", cell2, mid1, htLabel, 1, 2, 1},
      {"right of the bands", 350, mid1, htRight, -1, -1, 1},
      {"indicator", 5, mid1, htIndicator, -1, -1, 1},
      {"row edge, 4 above", 5, t1 - 4, htRowEdge, -1, -1, 0},
      {"row edge, 4 below", 5, t1 + 4, htRowEdge, -1, -1, 0},
      {"under the last row", 5, bottom + 2, htRowEdge, -1, -1, 4},
      {"outside", -1, mid1, htOutside, -1, -1, -1},
      {"below the client area", 5, 200, htOutside, -1, -1, -1},
  };
  for (const TProbe& p : probes) ExpectProbe(t, p);
  // A point over the indicator still names the row's node and its top. GetNodeAt and
  // GetHitTestInfoAt must agree with the full hit info, and a point outside gives a null node.
  TdxTreeListHitInfo hit = t.At(5, mid1);
  EXPECT_EQ(t.B, hit.Node);
  EXPECT_EQ(t1, hit.NodeTop);
  EXPECT_EQ(t.B, t.W->GetNodeAt(left + indent / 2, mid1));
  EXPECT_EQ(nullptr, t.W->GetNodeAt(-1, mid1));
  EXPECT_EQ(htRowEdge, t.W->GetHitTestInfoAt(5, t1 - 1));
}

TEST(TreeListHitTest, WithoutTheIndicatorRowEdgesRunAlongTheRows) {
  THitTree t;
  t.W->FShowIndicator = false;
  // Needed before cell2 is computed, since hiding the indicator changes where the columns start.
  t.Refresh();
  const int t1 = t.RowTop(1);
  const int cell2 = (t.Info.HeadersInfo[2].HeaderRect.left + t.Info.HeadersInfo[2].HeaderRect.right) / 2;
  ExpectProbe(t, {"row edge in a cell", cell2, t1 - 2, htRowEdge, -1, -1, 0});
  ExpectProbe(t, {"middle of a cell", cell2, t1 + 8, htLabel, 1, 2, 1});
  // The same point, 2 pixels above row 1, now falls through to the cell of row 0 that it lies in.
  t.W->SetOptionsEx(t.W->OptionsEx() & ~OptionBit(aoRowSizing));
  ExpectProbe(t, {"no row sizing", cell2, t1 - 2, htLabel, 1, 2, 0});
}

// With no root level each node moves one indent to the left. The first cell of b covers the place
// of its old button, and b1's button goes from left + indent + indent / 2 to left + indent / 2.
TEST(TreeListHitTest, WithoutRootTheTopLevelHasNoButtonArea) {
  THitTree t;
  t.W->FShowRoot = false;
  t.Refresh();
  const int left = t.Info.CellsRect.left, indent = t.W->FIndent, mid1 = t.RowTop(1) + 5, mid2 = t.RowTop(2) + 5;
  ExpectProbe(t, {"where b's button was", left + indent / 2, mid1, htLabel, 0, 0, 1});
  ExpectProbe(t, {"b1's button, one indent left", left + indent / 2, mid2, htButton, -1, -1, 2});
}

TEST(TreeListHitTest, TheDesignerTakesTheMouseOnlyOverHeadersEdgesAndInSizingStates) {
  THitTree t;
  const int border = t.Info.BandsInfo[0].BandRect.right;
  // At x 100 this height is over a cell, which the designer leaves alone until a sizing state is
  // set.
  const int mid1 = t.RowTop(1) + 5;
  EXPECT_FALSE(t.W->DesignHitTest(POINT{border, t.BandY()}));  // not designing
  TDesignState::Set(*t.W, true);
  EXPECT_TRUE(t.W->DesignHitTest(POINT{border, t.BandY()}));
  EXPECT_TRUE(t.W->DesignHitTest(POINT{30, t.HeaderY()}));
  EXPECT_FALSE(t.W->DesignHitTest(POINT{100, mid1}));
  // While a column is being sized the mouse must stay with the list wherever it goes, so the point
  // over a cell that was just refused is now taken.
  t.W->SetState(tsColumnSizing);
  EXPECT_TRUE(t.W->DesignHitTest(POINT{100, mid1}));
  t.W->SetState(tsNormal);
  TDesignState::Set(*t.W, false);
}

// A shown published list of one 150-pixel column: parent p (expanded) with the
// children c1 and c2 (last), both with a state image and a node image, 16 pixels each.
struct TPartsTree {
  // Form has to be declared before Tree, whose initializer uses it as the owner.
  std::unique_ptr<TForm> Form{CreateComponent<TForm>(nullptr, kCreateNew)};
  TdxTreeList* Tree = CreateComponent<TdxTreeList>(Form.get());
  // Declared after Form and so destroyed before it, while the list that Form owns still exists;
  // the destructor detaches both for that reason.
  TImageList Images{nullptr}, StateImages{nullptr};
  TdxTreeListNode *P, *C1, *C2;
  TdxGridDrawInfo Info;

  TPartsTree() {
    Form->SetBounds(0, 0, 500, 400);
    Tree->SetParent(Form.get());
    Tree->SetBounds(0, 0, 300, 240);
    Tree->SetShowIndicator(false);
    Tree->CreateColumn(ComponentClassOf<TdxTreeListColumn>())->SetWidth(150);
    // No picture is put into either list. The tests need the 16-pixel size, which decides how much
    // room a node's image index takes up.
    Images.SetSize(16, 16);
    StateImages.SetSize(16, 16);
    Tree->SetImages(&Images);
    Tree->SetStateImages(&StateImages);
    P = Tree->Add();
    C1 = P->AddChild();
    C2 = P->AddChild();
    for (TdxTreeListNode* node : {C1, C2}) {
      node->SetStateIndex(0);
      node->SetImageIndex(0);
    }
    P->SetExpanded(true);
    Form->Show();
    Refresh();
  }
  ~TPartsTree() {
    Tree->SetImages(nullptr);
    Tree->SetStateImages(nullptr);
  }
  // Copies the draw info without LayoutChanged, so a test that sets a field directly calls that
  // itself first.
  void Refresh() { Tree->CalcDrawInfo(Info); }
  // The rectangle covers the whole row, with its preview line and row footers. Unlike RowTop it
  // reads the row's own height, so the number must be below the row count.
  RECT Row(int row) {
    int top = Info.CellsRect.top;
    for (int k = 0; k < row; ++k) top += Info.RowsInfo[std::size_t(k)].RowHeight;
    return RECT{Info.CellsRect.left, top, Info.CellsRect.right, top + Info.RowsInfo[std::size_t(row)].RowHeight};
  }
  TdxTreeListHitInfo At(int x, int y) { return Tree->GetHitInfo(POINT{x, y}); }
};

TEST(TreeListHitTest, StateAndNodeImagesFollowTheIndentAndMoveLeftInTheOutlookStyle) {
  for (TdxTreeListPaintStyle style : {psStandard, psOutlook}) {
    TPartsTree t;
    t.Tree->SetPaintStyle(style);
    t.Refresh();
    const RECT row = t.Row(1);  // c1, level 1 without children
    const int indent = t.Tree->Indent(), y = (row.top + row.bottom) / 2;
    // The state image starts one level past the node's own; the outlook style has no button column.
    const int state = row.left + 2 * indent - (style == psOutlook ? indent : 0);
    EXPECT_EQ(htIndent, t.At(state - 2, y).hitType) << style;
    EXPECT_EQ(htStateIcon, t.At(state + 8, y).hitType) << style;
    EXPECT_EQ(htIcon, t.At(state + 16 + 8, y).hitType) << style;
    EXPECT_EQ(htLabel, t.At(state + 32 + 8, y).hitType) << style;
    EXPECT_EQ(t.C1, t.At(state + 8, y).Node);
  }
}

TEST(TreeListHitTest, PreviewLinesRowFootersTheFooterAndTheNewItemRowAreTheirOwnParts) {
  TPartsTree t;
  t.Tree->SetOptions(t.Tree->Options() | OptionBit(aoPreview));
  t.Tree->SetPreviewLines(1);
  t.Tree->OnGetPreviewText = [](TObject*, TdxTreeListNode*, WideString& text) { text = L"preview"; };
  t.Tree->SetShowRowFooter(true);
  // Only level 0 gets a footer. It hangs under c2, the last row of p's children, so it is part of
  // row 2 and raises that row's height.
  t.Tree->OnIsLevelFooter = [](TObject*, int level, bool& exists) { exists = level == 0; };
  t.Tree->SetShowFooter(true);
  t.Tree->FShowNewItemRow = true;
  // FShowNewItemRow was set as a plain field, so the layout is redone here before the draw info is
  // read.
  t.Tree->LayoutChanged();
  t.Refresh();
  // An empty rectangle would put the probes below on some other part, so the test stops here if
  // one is missing.
  ASSERT_FALSE(IsRectEmpty(&t.Info.FooterRect));
  ASSERT_FALSE(IsRectEmpty(&t.Info.NewItemRowRect));
  ASSERT_EQ(3, t.Info.RowCount());
  const TdxGridRowDrawInfo& last = t.Info.RowsInfo[2];
  ASSERT_EQ(1, last.RowFooterCount) << "c2 closes level 0";
  const RECT row = t.Row(2);
  // 100 pixels into the 150-pixel column, so that column 0 answers in the footers and in the new
  // item row.
  const int x = t.Info.HeadersInfo[0].HeaderRect.left + 100;
  // Row footers lie at the bottom of the row, so the point is measured up from there by half a
  // footer's height.
  TdxTreeListHitInfo footer = t.At(x, row.bottom - last.RowFooterHeight / 2 - 1);
  EXPECT_EQ(htSummaryNodeFooter, footer.hitType);
  EXPECT_EQ(0, footer.FooterRow);
  EXPECT_EQ(0, footer.Column);
  EXPECT_EQ(t.C2, footer.Node);
  const RECT first = t.Row(0);
  // The preview line sits at the bottom of p's row, just above the separator line; 3 pixels
  // further up is inside it.
  EXPECT_EQ(htPreview, t.At(x, first.bottom - t.Info.RowSeparatorLineWidth - 3).hitType) << "the preview line";
  EXPECT_EQ(htLabel, t.At(x, first.top + 3).hitType) << "above it, the cell";
  const TdxTreeListHitInfo summary =
      t.At(x, (t.Info.FooterRect.top + t.Info.FooterRect.bottom) / 2);
  EXPECT_EQ(htSummaryFooter, summary.hitType);
  EXPECT_EQ(0, summary.Column);
  const TdxTreeListHitInfo newRow =
      t.At(x, (t.Info.NewItemRowRect.top + t.Info.NewItemRowRect.bottom) / 2);
  EXPECT_EQ(htNewRowItem, newRow.hitType);
  EXPECT_EQ(0, newRow.Column);
}

// The panel belongs to no band, column or row, hence -1 for all three.
TEST(TreeListHitTest, TheStatusPanelIsItsOwnPart) {
  THitTree t;
  t.W->StatusPanel = true;
  t.Refresh();
  ASSERT_FALSE(IsRectEmpty(&t.Info.StatusRect));
  const RECT& s = t.Info.StatusRect;
  ExpectProbe(t, {"status panel", (s.left + s.right) / 2, (s.top + s.bottom) / 2, htStatusPanel, -1, -1, -1});
}

}  // namespace
}  // namespace treelist_test
