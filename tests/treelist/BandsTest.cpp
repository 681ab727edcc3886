// Bands: moves that renumber their columns, fixing, removing, showing, widths.
#include <climits>

#include "Application.h"
#include "Forms.h"
#include "Maths.h"
#include "PublishedTreeList.h"

namespace treelist_test {
namespace {

using tvk::TdxTreeListBand;

// Three bands with one column each (column i in band i).
struct TBandForm : TTreeForm {
  TBandForm() : TTreeForm(3) {
    Tree->Bands().Add();
    Tree->Bands().Add();
    for (int i = 0; i < 3; ++i) {
      Tree->Bands().GetItem(i)->SetCaption(L"B" + std::to_wstring(i));
      Tree->Columns(i)->SetBandIndex(i);
    }
  }
  std::vector<int> BandIndexes() const {
    std::vector<int> result;
    for (int i = 0; i < Tree->ColumnCount(); ++i) result.push_back(Tree->Columns(i)->BandIndex());
    return result;
  }
  std::vector<std::wstring> Captions() const {
    std::vector<std::wstring> result;
    for (int i = 0; i < Tree->Bands().Count(); ++i) result.push_back(Tree->Bands().GetItem(i)->Caption());
    return result;
  }
};

TEST(TreeListBands, MovingABandRenumbersTheColumns) {
  struct Case {
    int From, To;
    std::vector<int> Bands;  // of columns 0, 1, 2
    std::vector<std::wstring> Captions;
  };
  const Case cases[] = {
      {2, 0, {1, 2, 0}, {L"B2", L"B0", L"B1"}},
      {0, 2, {2, 0, 1}, {L"B1", L"B2", L"B0"}},
      {1, 9, {0, 2, 1}, {L"B0", L"B2", L"B1"}},  // clamped to the last
  };
  for (const Case& c : cases) {
    TBandForm form;
    form.Tree->Bands().GetItem(c.From)->SetIndex(c.To);
    EXPECT_EQ(c.Bands, form.BandIndexes()) << c.From << "->" << c.To;
    EXPECT_EQ(c.Captions, form.Captions()) << c.From << "->" << c.To;
  }
}

TEST(TreeListBands, TheFocusedColumnReadsAndWritesByAbsoluteIndex) {
  TBandForm form;
  form.Tree->SetOptions(form.Tree->Options() & ~tvk::OptionBit(tvk::aoRowSelect));
  form.AddNode({L"a", L"b", L"c"});
  form.Tree->Bands().GetItem(2)->SetIndex(0);  // shown order: columns 2, 0, 1
  form.Tree->SetFocusedColumn(0);
  EXPECT_EQ(2, form.Tree->FocusedAbsoluteIndex());
  form.Tree->SetFocusedAbsoluteIndex(1);
  EXPECT_EQ(2, form.Tree->FocusedColumn());
  EXPECT_EQ(1, form.Tree->FocusedAbsoluteIndex());
  form.Tree->SetFocusedAbsoluteIndex(0);
  EXPECT_EQ(1, form.Tree->FocusedColumn());
}

TEST(TreeListBands, OneBandIsFixedOnEachSideAndOnlyWhileShown) {
  TBandForm form;
  tvk::TdxTreeListBands& bands = form.Tree->Bands();
  TdxTreeListBand* b1 = bands.GetItem(1);
  TdxTreeListBand* b2 = bands.GetItem(2);
  b1->SetFixed(tvk::bfLeft);
  EXPECT_EQ(0, b1->Index());
  EXPECT_EQ((std::vector<int>{1, 0, 2}), form.BandIndexes());
  EXPECT_EQ(0, form.Tree->GetFixedLeftBandIndex());
  b2->SetFixed(tvk::bfLeft);
  EXPECT_EQ(tvk::bfNone, b1->Fixed());
  EXPECT_EQ(tvk::bfLeft, b2->Fixed());
  EXPECT_EQ(0, b2->Index());
  // A fixed band does not move; unfixed it does.
  b2->SetIndex(2);
  EXPECT_EQ(0, b2->Index());
  b2->SetFixed(tvk::bfNone);
  b2->SetIndex(2);
  EXPECT_EQ(2, b2->Index());
  b2->SetFixed(tvk::bfRight);
  EXPECT_EQ(2, form.Tree->GetFixedRightBandIndex());
  b2->SetVisible(false);
  EXPECT_EQ(tvk::bfNone, b2->Fixed());
  EXPECT_EQ(-1, form.Tree->GetFixedRightBandIndex());
  b2->SetFixed(tvk::bfRight);  // a hidden band is not fixed
  EXPECT_EQ(tvk::bfNone, b2->Fixed());
}

// Also among a program's other changes inside BeginUpdate: the columns of the later bands stay
// under their own bands.
TEST(TreeListBands, DestroyingABandLeavesItsColumnsWithoutOne) {
  for (const bool inUpdate : {false, true}) {
    SCOPED_TRACE(inUpdate ? "inside BeginUpdate" : "alone");
    TBandForm form;
    {
      const tvk::TUpdateScope<TCountingTreeList> update(inUpdate ? form.Tree : nullptr);
      delete form.Tree->Bands().GetItem(1);
    }
    EXPECT_EQ((std::vector<int>{0, -1, 1}), form.BandIndexes());
    EXPECT_EQ((std::vector<std::wstring>{L"B0", L"B2"}), form.Captions());
    EXPECT_FALSE(form.Tree->IsHeaderVisible(1));
    EXPECT_TRUE(form.Tree->IsHeaderInCustomizeBox(1));
    EXPECT_TRUE(form.Tree->IsHeaderVisible(2));
  }
}

// Bands copied from another list keep every column in the band at its index, also inside the
// list's update and when a copied band is fixed (and so moves to its edge while it is copied).
TEST(TreeListBands, CopiedBandsKeepTheColumnsInTheirBands) {
  struct TCase {
    const char* Name;
    bool InUpdate;
    tvk::TdxGridBandFixed FixedFirst, FixedLast;  // of the source's two bands
  };
  const TCase cases[] = {
      {"alone", false, tvk::bfNone, tvk::bfNone},
      {"inside BeginUpdate", true, tvk::bfNone, tvk::bfNone},
      {"the first fixed left", false, tvk::bfLeft, tvk::bfNone},
      {"the first fixed left, inside BeginUpdate", true, tvk::bfLeft, tvk::bfNone},
      {"the last fixed right", false, tvk::bfNone, tvk::bfRight},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTreeForm form(2);
    form.Tree->Bands().Add();
    form.Tree->Columns(1)->SetBandIndex(1);
    TTreeForm other;
    other.Tree->Bands().Add();
    other.Tree->Bands().GetItem(0)->SetCaption(L"Left");
    other.Tree->Bands().GetItem(1)->SetCaption(L"Right");
    other.Tree->Bands().GetItem(0)->SetFixed(c.FixedFirst);
    other.Tree->Bands().GetItem(1)->SetFixed(c.FixedLast);
    {
      const tvk::TUpdateScope<TCountingTreeList> update(c.InUpdate ? form.Tree : nullptr);
      form.Tree->SetBands(other.Tree->Bands());
    }
    ASSERT_EQ(2, form.Tree->Bands().Count());
    EXPECT_EQ(L"Left", form.Tree->Bands().GetItem(0)->Caption());
    EXPECT_EQ(L"Right", form.Tree->Bands().GetItem(1)->Caption());
    EXPECT_EQ(c.FixedFirst, form.Tree->Bands().GetItem(0)->Fixed());
    EXPECT_EQ(c.FixedLast, form.Tree->Bands().GetItem(1)->Fixed());
    EXPECT_EQ((std::vector<int>{0, 1}),
              (std::vector<int>{form.Tree->Columns(0)->BandIndex(), form.Tree->Columns(1)->BandIndex()}));
    EXPECT_TRUE(form.Tree->IsHeaderVisible(0));
    EXPECT_TRUE(form.Tree->IsHeaderVisible(1));
  }
  // Fewer bands: a column past the new count has none.
  TBandForm three;
  TTreeForm one;
  three.Tree->SetBands(one.Tree->Bands());
  EXPECT_EQ((std::vector<int>{0, -1, -1}), three.BandIndexes());
}

TEST(TreeListBands, VisibleIndexesSkipHiddenBands) {
  TBandForm form;
  tvk::TdxTreeListBands& bands = form.Tree->Bands();
  bands.GetItem(1)->SetVisible(false);
  for (bool cached : {false, true}) {
    if (cached)
      form.Tree->MakeBandHeaderList();
    else
      form.Tree->ClearListNodes();  // the counting answers
    EXPECT_EQ(cached, form.Tree->HeaderCachesFilled());
    EXPECT_EQ(2, bands.VisibleCount());
    EXPECT_EQ(2, bands.GetAbsoluteIndex(1));
    EXPECT_EQ(-1, bands.GetVisibleIndex(1));
    EXPECT_EQ(1, bands.GetVisibleIndex(2));
    EXPECT_EQ(-1, bands.GetAbsoluteIndex(2));
    EXPECT_EQ(-1, bands.GetAbsoluteIndex(-1));
    EXPECT_EQ(nullptr, bands.GetVisibleItem(5));
    EXPECT_EQ(1, form.Tree->GetHeaderColCount(1, 0));
    EXPECT_EQ(2, form.Tree->GetHeaderAbsoluteIndex(1, 0, 0));
  }
}

TEST(TreeListBands, AShownBandMovesToItsPositionOrTheEnd) {
  TBandForm form;
  form.Tree->Bands().Add()->SetCaption(L"B3");
  TdxTreeListBand* hidden = form.Tree->Bands().GetItem(0);
  hidden->SetVisible(false);
  form.Tree->ShowBandAt(0, 7);
  EXPECT_TRUE(hidden->Visible());
  EXPECT_EQ(3, hidden->Index());
  EXPECT_EQ((std::vector<int>{3, 0, 1}), form.BandIndexes());
  form.Tree->Bands().GetItem(3)->SetVisible(false);
  form.Tree->ShowBandAt(3, 1);
  EXPECT_EQ((std::vector<std::wstring>{L"B1", L"B0", L"B2", L"B3"}), form.Captions());
}

TEST(TreeListBands, WidthReportsEvenWhenEqualUnderTheDefaultLayout) {
  TTreeForm form(1);
  TdxTreeListBand* band = form.Tree->Bands().GetItem(0);
  band->SetWidth(10);
  EXPECT_EQ(30, band->Width());  // raised to the minimum
  form.Tree->BandNotices = 0;
  band->SetWidth(30);
  EXPECT_EQ(1, form.Tree->BandNotices);
  form.Tree->Bands().Add();  // two bands: no default layout
  form.Tree->SetOptionsEx(form.Tree->OptionsEx() & ~tvk::OptionBit(tvk::aoBandHeaderWidth));
  form.Tree->BandNotices = 0;
  band->SetWidth(30);
  EXPECT_EQ(0, form.Tree->BandNotices);
  band->SetMinWidth(50);
  EXPECT_EQ(50, band->Width());
}

TEST(TreeListBands, ScalingByAZeroDenominatorKeepsTheWidths) {
  TBandForm form;
  TdxTreeListBand* band = form.Tree->Bands().GetItem(1);
  band->SetVisible(false);
  band->SetWidth(120);
  form.Tree->ScaleBandWidths(3, 0);
  EXPECT_EQ(120, band->Width());
  form.Tree->ScaleBandWidths(1, 2);
  EXPECT_EQ(60, band->Width());
  tvk::TdxTreeListColumn* column = form.Tree->Columns(0);
  column->SetVisible(false);
  column->SetWidth(80);
  form.Tree->ScaleHeaderWidths(0, 5, 0);
  EXPECT_EQ(80, column->Width());
}

// A hidden band's and a hidden header's widths scaled by a large ratio stop at the size bound
// instead of wrapping round an int on their way to the setter.
TEST(TreeListBands, ScaledHiddenWidthsStopAtTheSizeBound) {
  struct TCase {
    int Numerator, Denominator, Expected;
  };
  const TCase cases[] = {
      {1, 2, 2048},
      {1 << 20, 1, tvk::kMaxSize},        // 2^32 in all
      {(1 << 20) + 1, 1, tvk::kMaxSize},  // 2^32 + 4096
      {INT_MAX, 1, tvk::kMaxSize},
      {3, 0, 4096},  // nothing to scale by
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "4096 x " << c.Numerator << " / " << c.Denominator);
    TBandForm form;
    TdxTreeListBand* band = form.Tree->Bands().GetItem(1);
    band->SetVisible(false);
    band->SetWidth(4096);
    tvk::TdxTreeListColumn* column = form.Tree->Columns(0);
    column->SetVisible(false);
    column->SetWidth(4096);
    form.Tree->ScaleBandWidths(c.Numerator, c.Denominator);
    form.Tree->ScaleHeaderWidths(0, c.Numerator, c.Denominator);
    EXPECT_EQ(c.Expected, band->Width());
    EXPECT_EQ(c.Expected, column->Width());
  }
}

// A wide header set narrow beside a header of 1 pixel: that neighbour takes the rest, and a
// hidden header of the row grows by the same ratio, up to the size bound.
TEST(TreeListBands, SizingAHeaderScalesAHiddenOneOfItsRowUpToTheSizeBound) {
  std::unique_ptr<tvk::TForm> form{tvk::CreateComponent<tvk::TForm>(nullptr, tvk::kCreateNew)};
  auto* tree = tvk::CreateComponent<TCountingTreeList>(form.get());
  form->SetBounds(0, 0, 420, 320);
  tree->SetParent(form.get());
  tree->SetBounds(0, 0, 400, 300);
  tvk::TdxTreeListColumn* columns[3];
  for (tvk::TdxTreeListColumn*& column : columns)
    column = tree->CreateColumnEx(tvk::ComponentClassOf<tvk::TdxTreeListColumn>(), form.get());
  tree->SetOptionsEx(tree->OptionsEx() & ~tvk::OptionBit(tvk::aoBandHeaderWidth));
  tree->Bands().GetItem(0)->SetWidth(100000);
  columns[0]->SetWidth(99999);
  columns[1]->SetMinWidth(0);
  columns[1]->SetWidth(1);
  columns[2]->SetWidth(42950);
  columns[2]->SetVisible(false);
  form->Show();
  tree->SetHeaderWidthAuto(0, columns[0]->GetIndex(), 10);
  EXPECT_EQ(99990, columns[1]->Width());
  EXPECT_EQ(tvk::kMaxSize, columns[2]->Width()) << "42950 x 99990";
}

}  // namespace
}  // namespace treelist_test
