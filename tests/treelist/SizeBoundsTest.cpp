// Every size, count and indent a program can give a shown tree list, at the ends of an int, at 0
// and at -1: kept within its range, and paint, layout, hit test, best fit and export do about the
// drawing of an ordinary value, with geometry that neither goes negative nor wraps.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>

#include "Application.h"
#include "Forms.h"
#include "Maths.h"
#include "PublishedTreeList.h"
#include "TreeListCustomize.h"
#include "dxTLClms.h"
#include "support/DrawingCount.h"
#include "support/RealInput.h"

namespace treelist_test {
namespace {

using namespace tvk;

// A shown tree list that uses every size: bands, indicator, preview, row footers, a footer, auto
// row height, three levels of nodes.
struct TSizeBoundsTree {
  std::unique_ptr<TForm> Form{CreateComponent<TForm>(nullptr, kCreateNew)};
  TdxTreeList* Tree = CreateComponent<TdxTreeList>(Form.get());
  TdxTreeListColumn* First;
  TdxTreeListColumn* Second;

  TSizeBoundsTree() {
    Form->SetBounds(0, 0, 420, 320);
    Tree->SetParent(Form.get());
    Tree->SetBounds(0, 0, 400, 300);
    if (Tree->Bands().Count() == 0) Tree->Bands().Add();
    First = Tree->CreateColumnEx(ComponentClassOf<TdxTreeListColumn>(), Form.get());
    Second = Tree->CreateColumnEx(ComponentClassOf<TdxTreeListColumn>(), Form.get());
    First->SetCaption(L"Pin");
    Second->SetCaption(L"Net");
    Tree->SetShowBands(true);
    Tree->SetShowFooter(true);
    Tree->SetShowRowFooter(true);
    Tree->SetShowGrid(true);
    Tree->SetShowIndicator(true);
    Tree->SetOptions(Tree->Options() | OptionBit(aoPreview));
    Tree->SetOptionsEx(Tree->OptionsEx() | OptionBit(aoRowAutoHeight));
    Tree->OnGetPreviewText = [](TObject*, TdxTreeListNode*, WideString& text) { text = L"a preview line"; };
    TdxTreeListNode* top = Tree->Add();
    top->SetString(0, L"top");
    TdxTreeListNode* child = top->AddChild();
    child->SetString(0, L"child of the top node");
    child->AddChild()->SetString(1, L"grandchild");
    Tree->Add()->SetString(0, L"second");
    Tree->FullExpand();
    Form->Show();
    UpdateWindow(Form->Handle());
  }
  // A third column of a column type, made on first use, with a value in every row.
  template <class T>
  T& Typed() {
    if (!FTyped) {
      FTyped = Tree->CreateColumnEx(ComponentClassOf<T>(), Form.get());
      FTyped->SetCaption(L"Kind");
      for (TdxTreeListNode* n = Tree->TopNode(); n; n = n->GetNext()) n->SetString(FTyped->GetIndex(), L"1");
    }
    return *static_cast<T*>(FTyped);
  }
  TdxTreeListColumn* FTyped = nullptr;
  ~TSizeBoundsTree() {
    Tree->EndColumnsCustomizing();
    Form->Hide();
  }
};

struct TSizeBoundsCase {
  const char* Name;
  std::function<void(TSizeBoundsTree&, int)> Set;
  std::function<int(TSizeBoundsTree&)> Get;
  int Low, High;
};

bool SaneBounds(const RECT& r) {
  return r.right >= r.left && r.bottom >= r.top && r.left > -64 * kMaxSize && r.right < 64 * kMaxSize &&
         r.top > -64 * kMaxSize && r.bottom < 64 * kMaxSize;
}

TEST(TreeListSizeBounds, EverySizeIsKeptInItsRangeAndEveryUseOfItEndsPromptly) {
  const TSizeBoundsCase cases[] = {
      {"IndicatorWidth", [](TSizeBoundsTree& s, int v) { s.Tree->SetIndicatorWidth(v); },
       [](TSizeBoundsTree& s) { return s.Tree->IndicatorWidth(); }, 0, kMaxSize},
      {"Indent", [](TSizeBoundsTree& s, int v) { s.Tree->SetIndent(v); }, [](TSizeBoundsTree& s) { return s.Tree->Indent(); },
       0, kMaxSize},
      {"IndentDesc", [](TSizeBoundsTree& s, int v) { s.Tree->SetIndentDesc(v); },
       [](TSizeBoundsTree& s) { return s.Tree->FIndentDesc; }, 0, kMaxSize},
      {"FixedBandLineWidth", [](TSizeBoundsTree& s, int v) { s.Tree->SetFixedBandLineWidth(v); },
       [](TSizeBoundsTree& s) { return s.Tree->FFixedBandLineWidth; }, 1, kMaxSize},
      {"RowSeparatorLineWidth", [](TSizeBoundsTree& s, int v) { s.Tree->SetRowSeparatorLineWidth(v); },
       [](TSizeBoundsTree& s) { return s.Tree->GetRowSeparatorLineWidth(); }, 1, kMaxSize},
      {"MaxRowLineCount", [](TSizeBoundsTree& s, int v) { s.Tree->SetMaxRowLineCount(v); },
       [](TSizeBoundsTree& s) { return s.Tree->FMaxRowLineCount; }, -1, kMaxSize},
      {"PreviewLines", [](TSizeBoundsTree& s, int v) { s.Tree->SetPreviewLines(v); },
       [](TSizeBoundsTree& s) { return s.Tree->FPreviewLines; }, -1, kMaxSize},
      {"CustomizingRowCount", [](TSizeBoundsTree& s, int v) { s.Tree->SetCustomizingRowCount(v); },
       [](TSizeBoundsTree& s) { return s.Tree->CustomizingRowCount(); }, 2, kMaxSize},
      {"DefaultRowHeight", [](TSizeBoundsTree& s, int v) { s.Tree->SetDefaultRowHeight(v); },
       [](TSizeBoundsTree& s) { return s.Tree->DefaultRowHeight(); }, 1, kMaxSize},
      {"BandMaxRowCount", [](TSizeBoundsTree& s, int v) { s.Tree->SetBandMaxRowCount(v); },
       [](TSizeBoundsTree& s) { return s.Tree->BandMaxRowCount(); }, 1, kMaxSize},
      {"BandRowCount", [](TSizeBoundsTree& s, int v) {
         s.Tree->SetBandMaxRowCount(v);
         s.Tree->SetBandRowCount(v);
       }, [](TSizeBoundsTree& s) { return s.Tree->BandRowCountValue(); }, 1, kMaxSize},
      {"HeaderMinRowCount", [](TSizeBoundsTree& s, int v) { s.Tree->SetHeaderMinRowCount(v); },
       [](TSizeBoundsTree& s) { return s.Tree->HeaderMinRowCount(); }, 1, kMaxSize},
      {"HeaderPanelRowCount", [](TSizeBoundsTree& s, int v) {
         s.Tree->SetHeaderPanelMaxRowCount(v);
         s.Tree->SetHeaderPanelRowCount(v);
       }, [](TSizeBoundsTree& s) { return s.Tree->HeaderPanelRowCountValue(); }, 1, kMaxSize},
      {"Column.Width", [](TSizeBoundsTree& s, int v) { s.First->SetWidth(v); }, [](TSizeBoundsTree& s) { return s.First->Width(); },
       0, kMaxSize},
      {"Column.MinWidth", [](TSizeBoundsTree& s, int v) { s.First->SetMinWidth(v); },
       [](TSizeBoundsTree& s) { return s.First->MinWidth(); }, 0, kMaxSize},
      {"Column.HeaderMaxLineCount", [](TSizeBoundsTree& s, int v) { s.First->SetHeaderMaxLineCount(v); },
       [](TSizeBoundsTree& s) { return s.First->HeaderMaxLineCount(); }, 0, kMaxSize},
      {"Column.MaxLength", [](TSizeBoundsTree& s, int v) { s.First->SetMaxLength(v); },
       [](TSizeBoundsTree& s) { return s.First->MaxLength(); }, 0, INT_MAX},
      {"Band.Width", [](TSizeBoundsTree& s, int v) { s.Tree->Bands().GetItem(0)->SetWidth(v); },
       [](TSizeBoundsTree& s) { return s.Tree->Bands().GetItem(0)->Width(); }, 0, kMaxSize},
      {"Band.MinWidth", [](TSizeBoundsTree& s, int v) { s.Tree->Bands().GetItem(0)->SetMinWidth(v); },
       [](TSizeBoundsTree& s) { return s.Tree->Bands().GetItem(0)->MinWidth(); }, 0, kMaxSize},
      // The column types' settings read back as their editors keep them.
      {"PickColumn.DropDownRows", [](TSizeBoundsTree& s, int v) { s.Typed<TdxTreeListPickColumn>().SetDropDownRows(v); },
       [](TSizeBoundsTree& s) { return s.Typed<TdxTreeListPickColumn>().DropDownRows(); }, 1, kMaxSize},
      {"PickColumn.DropDownWidth", [](TSizeBoundsTree& s, int v) { s.Typed<TdxTreeListPickColumn>().SetDropDownWidth(v); },
       [](TSizeBoundsTree& s) { return s.Typed<TdxTreeListPickColumn>().DropDownWidth(); }, 0, kMaxSize},
      {"ImageColumn.DropDownRows", [](TSizeBoundsTree& s, int v) { s.Typed<TdxTreeListImageColumn>().SetDropDownRows(v); },
       [](TSizeBoundsTree& s) { return s.Typed<TdxTreeListImageColumn>().DropDownRows(); }, 1, kMaxSize},
      {"MRUColumn.MaxItemCount", [](TSizeBoundsTree& s, int v) { s.Typed<TdxTreeListMRUColumn>().SetMaxItemCount(v); },
       [](TSizeBoundsTree& s) { return s.Typed<TdxTreeListMRUColumn>().MaxItemCount(); }, 0, kMaxSize},
      {"CheckColumn.GlyphCount", [](TSizeBoundsTree& s, int v) { s.Typed<TdxTreeListCheckColumn>().SetGlyphCount(v); },
       [](TSizeBoundsTree& s) { return s.Typed<TdxTreeListCheckColumn>().GlyphCount(); }, 0, kMaxSize},
      {"BlobColumn.PopupHeight", [](TSizeBoundsTree& s, int v) { s.Typed<TdxTreeListBlobColumn>().SetPopupHeight(v); },
       [](TSizeBoundsTree& s) { return s.Typed<TdxTreeListBlobColumn>().PopupHeight(); }, 0, kMaxSize},
      {"BlobColumn.PopupWidth", [](TSizeBoundsTree& s, int v) { s.Typed<TdxTreeListBlobColumn>().SetPopupWidth(v); },
       [](TSizeBoundsTree& s) { return s.Typed<TdxTreeListBlobColumn>().PopupWidth(); }, 0, kMaxSize},
      {"BlobColumn.MemoMaxLength", [](TSizeBoundsTree& s, int v) { s.Typed<TdxTreeListBlobColumn>().SetMemoMaxLength(v); },
       [](TSizeBoundsTree& s) { return s.Typed<TdxTreeListBlobColumn>().MemoMaxLength(); }, 0, INT_MAX},
      {"BlobColumn.MaxDisplayLength",
       [](TSizeBoundsTree& s, int v) { s.Typed<TdxTreeListBlobColumn>().SetMaxDisplayLength(v); },
       [](TSizeBoundsTree& s) { return s.Typed<TdxTreeListBlobColumn>().MaxDisplayLength(); }, 0, INT_MAX},
      {"CurrencyColumn.DecimalPlaces",
       [](TSizeBoundsTree& s, int v) { s.Typed<TdxTreeListCurrencyColumn>().SetDecimalPlaces(v); },
       [](TSizeBoundsTree& s) { return s.Typed<TdxTreeListCurrencyColumn>().DecimalPlaces(); }, 0, INT_MAX},
  };
  // Each case's work with an ordinary value first: the far values do about as much drawing.
  constexpr int kOrdinary = 16;
  testsupport::TDrawingCount drawing;
  for (const TSizeBoundsCase& c : cases) {
    testsupport::TDrawingWork ordinary;
    for (int value : {kOrdinary, INT_MAX, INT_MIN, 0, -1}) {
      SCOPED_TRACE(testing::Message() << c.Name << " = " << value);
      TSizeBoundsTree s;
      drawing.Take();
      c.Set(s, value);
      const int kept = c.Get(s);
      EXPECT_GE(kept, c.Low);
      EXPECT_LE(kept, c.High);
      // Paint and layout.
      s.Tree->Invalidate();
      UpdateWindow(s.Tree->Handle());
      TdxGridDrawInfo info;
      s.Tree->CalcDrawInfo(info);
      const std::pair<const char*, RECT> panels[] = {{"bands", info.BandRect},
                                                     {"headers", info.HeaderRect},
                                                     {"indicator", info.IndicatorRect},
                                                     {"cells", info.CellsRect},
                                                     {"footer", info.FooterRect}};
      for (const auto& [panel, r] : panels) EXPECT_TRUE(SaneBounds(r)) << panel;
      for (const TdxGridRowDrawInfo& row : info.RowsInfo) {
        EXPECT_GE(row.RowHeight, 0);
        EXPECT_LE(row.RowHeight, kMaxSize);
      }
      TdxTreeListColumn* columns[] = {s.First, s.Second, s.FTyped ? s.FTyped : s.Second};
      // Hit tests over the window.
      for (POINT p : {POINT{1, 1}, POINT{200, 150}, POINT{398, 298}}) (void)s.Tree->GetHitInfo(p);
      // A typed column's editor shown on a cell and hidden again.
      if (s.FTyped) {
        s.Tree->SetFocusedNode(s.Tree->TopNode());
        s.Tree->SetFocusedColumn(s.FTyped->GetIndex());
        s.Tree->ShowEditor();
        Application().ProcessMessages();
        s.Tree->HideEditor();
      }
      // Best fit: the widths stay in range.
      s.Tree->ApplyBestFit(nullptr);
      for (TdxTreeListColumn* column : columns) {
        EXPECT_GE(column->Width(), 0);
        EXPECT_LE(column->Width(), kMaxSize);
      }
      // The customizing box opens with room for its items.
      s.Tree->ColumnsCustomizing();
      if (TCustomizeForm* box = s.Tree->CustomizingForm()) {
        EXPECT_GT(box->ClientHeight(), 0);
        s.Tree->EndColumnsCustomizing();
      }
      Application().ProcessMessages();
      // Export.
      TMetafile metafile;
      s.Tree->DrawTreeListToMetaFile(metafile, false);
      EXPECT_GE(metafile.Width(), 0);
      EXPECT_GE(metafile.Height(), 0);
      const testsupport::TDrawingWork work = drawing.Take();
      if (value == kOrdinary) ordinary = work;
      EXPECT_TRUE(testsupport::WorkWithinBound(work, ordinary))
          << testsupport::WorkText(work) << " where " << kOrdinary << " makes " << testsupport::WorkText(ordinary);
    }
  }
}

// A wide indent reaches the tree column's best fit: the deeper cells outgrow the caption.
TEST(TreeListSizeBounds, BestFitOfTheTreeColumnCountsTheWidestIndentInFull) {
  TSizeBoundsTree s;
  s.Tree->SetIndent(INT_MAX);
  s.Tree->ApplyBestFit(nullptr);
  EXPECT_EQ(kMaxSize, s.First->Width());
}

// However many rows the customizing box is asked for, its list shows whole items.
TEST(TreeListSizeBounds, TheCustomizingBoxShowsItemsForAnyRowCount) {
  for (int count : {11, INT_MAX, 1 << 24}) {
    SCOPED_TRACE(count);
    TSizeBoundsTree s;
    s.First->SetVisible(false);
    s.Tree->SetCustomizingRowCount(count);
    s.Tree->ColumnsCustomizing();
    TCustomizeForm* box = s.Tree->CustomizingForm();
    ASSERT_NE(nullptr, box);
    // The box's first page: the hidden bands.
    TdxCustomizingListBox* bands = s.Tree->CustomizingBandListBox();
    ASSERT_NE(nullptr, bands);
    EXPECT_GE(bands->ClientHeight(), 2 * bands->ItemHeight());
    s.Tree->EndColumnsCustomizing();
    Application().ProcessMessages();
  }
}

// A shown tree list of one band and one column, no rows selected whole, for sizes summed over many
// items: its columns, bands, rows and levels.
struct TManyTree {
  // Counts its rows measured: each measure of a row's height asks once whether rows keep their heights.
  class TMeasuredTreeList : public TdxTreeList {
  public:
    using TdxTreeList::TdxTreeList;
    std::uint64_t RowMeasures = 0;
    bool UseRowHeightCache() override {
      ++RowMeasures;
      return TdxTreeList::UseRowHeightCache();
    }
  };
  testsupport::TUserHand Hand;
  std::unique_ptr<TForm> Form{CreateComponent<TForm>(nullptr, kCreateNew)};
  TMeasuredTreeList* Tree = CreateComponent<TMeasuredTreeList>(Form.get());

  TManyTree() {
    Form->SetBounds(0, 0, 420, 320);
    Tree->SetParent(Form.get());
    Tree->SetBounds(0, 0, 400, 300);
    Tree->SetOptions(Tree->Options() & ~OptionBit(aoRowSelect));
    if (Tree->Bands().Count() == 0) Tree->Bands().Add();
    AddColumn();
    Tree->Add()->SetString(0, L"top");
    Form->Show();
  }
  TdxTreeListColumn* AddColumn() {
    TdxTreeListColumn* column = Tree->CreateColumnEx(ComponentClassOf<TdxTreeListColumn>(), Form.get());
    column->SetCaption(L"C" + std::to_wstring(Tree->ColumnCount()));
    return column;
  }
  // The node shown last in display order.
  TdxTreeListNode* LastNode() {
    TdxTreeListNode* last = Tree->TopNode();
    for (TdxTreeListNode* n = last; n; n = n->GetNext()) last = n;
    return last;
  }
};

struct TManyCase {
  const char* Name;
  // Count items at the bound.
  std::function<void(TManyTree&, int)> Make;
  // What the items add up to: the content's width or height.
  std::function<int64_t(TManyTree&)> Extent;
  // Whether End brings the last item into view with Ctrl held (the last row), or alone (the last
  // column), and whether it shows then.
  bool WithCtrl;
  std::function<bool(TManyTree&, const TdxGridDrawInfo&)> LastShows;
};

bool NotInverted(const RECT& r) { return r.right >= r.left && r.bottom >= r.top; }

bool LastHeaderShows(TManyTree& s, const TdxGridDrawInfo& info) {
  const int last = s.Tree->ColumnCount() - 1;
  for (const TdxGridHeaderDrawInfo& header : info.HeadersInfo)
    if (header.AbsoluteIndex == last)
      return header.HeaderClipRect.right > header.HeaderClipRect.left &&
             header.HeaderClipRect.left >= info.HeaderRect.left && header.HeaderClipRect.left < info.HeaderRect.right;
  return false;
}

bool LastRowShows(TManyTree& s, const TdxGridDrawInfo& info) {
  TdxTreeListNode* last = s.LastNode();
  for (const TdxGridRowDrawInfo& row : info.RowsInfo)
    if (row.Node == last) return true;
  return false;
}

// As many items at the bound as take their sum past 2^31, and twice that: the content only grows
// with the count, the last item comes into view by the user's keys, no rectangle inverts, paint
// draws what one item's list draws, and layout measures each row a few times.
TEST(TreeListSizeBounds, ManyItemsAtTheBoundStayInOrderAndComeIntoView) {
  const auto width = [](TManyTree& s) -> int64_t { return s.Tree->GetBandsWidth(); };
  const TManyCase cases[] = {
      {"Column.Width", [](TManyTree& s, int count) {
         for (int i = 1; i < count; ++i) s.AddColumn();
         for (int i = 0; i < count; ++i) s.Tree->Columns(i)->SetWidth(INT_MAX);
       }, width, false, LastHeaderShows},
      {"Column.MinWidth", [](TManyTree& s, int count) {
         for (int i = 1; i < count; ++i) s.AddColumn();
         for (int i = 0; i < count; ++i) s.Tree->Columns(i)->SetMinWidth(INT_MAX);
       }, width, false, LastHeaderShows},
      {"Band.Width", [](TManyTree& s, int count) {
         for (int i = 1; i < count; ++i) s.AddColumn()->SetBandIndex(s.Tree->Bands().Add()->Index());
         for (int i = 0; i < count; ++i) s.Tree->Bands().GetItem(i)->SetWidth(INT_MAX);
       }, width, false, LastHeaderShows},
      {"Band.MinWidth", [](TManyTree& s, int count) {
         for (int i = 1; i < count; ++i) s.AddColumn()->SetBandIndex(s.Tree->Bands().Add()->Index());
         for (int i = 0; i < count; ++i) s.Tree->Bands().GetItem(i)->SetMinWidth(INT_MAX);
       }, width, false, LastHeaderShows},
      {"DefaultRowHeight", [](TManyTree& s, int count) {
         for (int i = 1; i < count; ++i) s.Tree->Add()->SetString(0, L"row");
         s.Tree->SetDefaultRowHeight(INT_MAX);
       }, [](TManyTree& s) -> int64_t {
         TMetafile metafile;
         s.Tree->DrawTreeListToMetaFile(metafile, false);
         return metafile.Height();
       }, true, LastRowShows},
      {"Indent", [](TManyTree& s, int count) {
         TdxTreeListNode* node = s.Tree->TopNode();
         for (int i = 1; i < count; ++i) node = node->AddChild();
         s.Tree->FullExpand();
         s.Tree->SetIndent(INT_MAX);
       }, [](TManyTree& s) -> int64_t { return s.Tree->GetNodeImageIndent(s.LastNode()); }, true, LastRowShows},
  };
  testsupport::TDrawingCount drawing;
  for (const TManyCase& c : cases) {
    int64_t before = 0;
    testsupport::TDrawingWork one;
    std::uint64_t oneMeasures = 0;
    for (int count : {1, 2049, 4098}) try {
      SCOPED_TRACE(testing::Message() << count << " x " << c.Name);
      TManyTree s;
      drawing.Take();
      s.Tree->RowMeasures = 0;
      WithinUpdate(*s.Tree, [&] { c.Make(s, count); });
      testsupport::TDrawingWork work = drawing.Take();
      // The extent (an export of every row, for the rows' height) is the test's own walk.
      const int64_t extent = c.Extent(s);
      EXPECT_GE(extent, before);
      before = extent;
      drawing.Take();
      const std::uint64_t measuresBefore = s.Tree->RowMeasures;
      // The user's keys bring the last column, or row, into view.
      s.Tree->SetFocusedNode(s.Tree->TopNode());
      s.Tree->SetFocusedColumn(0);
      ASSERT_TRUE(testsupport::TakeKeyboard(s.Tree->Handle()));
      if (c.WithCtrl)
        testsupport::PressKey(VK_END, {VK_CONTROL});
      else
        testsupport::PressKey(VK_END);
      UpdateWindow(s.Tree->Handle());
      TdxGridDrawInfo info;
      s.Tree->CalcDrawInfo(info);
      EXPECT_TRUE(c.LastShows(s, info));
      for (const TdxGridBandDrawInfo& band : info.BandsInfo) EXPECT_TRUE(NotInverted(band.BandRect)) << band.Index;
      for (const TdxGridHeaderDrawInfo& header : info.HeadersInfo)
        EXPECT_TRUE(NotInverted(header.HeaderRect)) << header.AbsoluteIndex;
      for (const TdxGridRowDrawInfo& row : info.RowsInfo) EXPECT_GT(row.RowHeight, 0);
      // The user's End and the paint draw what one item's do, and measure each row a few times.
      const testsupport::TDrawingWork shown = drawing.Take();
      work.Calls += shown.Calls;
      work.BitmapPixels += shown.BitmapPixels;
      const std::uint64_t measures = s.Tree->RowMeasures - measuresBefore;
      if (count == 1) one = work, oneMeasures = measures;
      EXPECT_TRUE(testsupport::WorkWithinBound(work, one))
          << testsupport::WorkText(work) << " where one item makes " << testsupport::WorkText(one);
      EXPECT_LE(measures, 4 * std::uint64_t(count) * std::max<std::uint64_t>(oneMeasures, 1) + 64)
          << "rows measured, where one item's list measures " << oneMeasures;
    } catch (...) {
      ADD_FAILURE() << c.Name << " x " << count << ": " << ExceptionMessage(std::current_exception());
    }
  }
}

// A chain whose every level has a row footer, the footer row at the largest height (a header panel
// of 2^20 rows): the deepest leaf's footers add up past 2^31. Its row is clamped, and its footers
// lie inside it, in order, none inverted, wherever the list asks for them.
TEST(TreeListSizeBounds, FootersOfAManyFooterRowStayInsideTheirClampedRow) {
  for (int footers : {1, 2047, 2049, 4098}) {
    SCOPED_TRACE(testing::Message() << footers << " footers");
    std::unique_ptr<TForm> form{CreateComponent<TForm>(nullptr, kCreateNew)};
    auto* tree = CreateComponent<TdxTreeList>(form.get());
    form->SetBounds(0, 0, 420, 320);
    tree->SetParent(form.get());
    tree->SetBounds(0, 0, 400, 300);
    tree->CreateColumnEx(ComponentClassOf<TdxTreeListColumn>(), form.get())->SetCaption(L"Level");
    tree->SetShowGrid(true);
    tree->SetShowHeader(false);  // the rows start at the top, under no panel of 2^20 rows
    tree->SetShowRowFooter(true);
    tree->OnIsLevelFooter = [](TObject*, int, bool& exists) { exists = true; };
    tree->SetHeaderPanelMaxRowCount(kMaxSize);
    tree->SetHeaderPanelRowCount(kMaxSize);
    TdxTreeListNode* leaf = nullptr;
    WithinUpdate(*tree, [&] {
      for (int i = 0; i <= footers; ++i) leaf = leaf ? leaf->AddChild() : tree->Add();
    });
    tree->FullExpand();
    ASSERT_EQ(kMaxSize, tree->FFooterRowNodeHeight);
    ASSERT_EQ(footers, tree->GetNodeFooterCount(leaf));
    tree->SetTopIndex(tree->GetAbsoluteIndex(leaf));
    TdxGridDrawInfo info;
    tree->CalcDrawInfo(info);
    ASSERT_GE(info.RowCount(), 1);
    const TdxGridRowDrawInfo& row = info.RowsInfo[0];
    ASSERT_EQ(leaf, row.Node);
    EXPECT_EQ(footers, row.RowFooterCount);
    EXPECT_EQ(kMaxSize, row.RowHeight);
    const int rowTop = info.CellsRect.top, rowEnd = rowTop + row.RowHeight - info.RowSeparatorLineWidth;
    EXPECT_GT(row.RowFooterHeight, 0);
    EXPECT_LE(row.RowFooterHeight, rowEnd - rowTop);
    const int footerTop = rowEnd - row.RowFooterHeight;
    int lastTop = footerTop;
    for (int j : {0, 1, 2046, 2047, 2048, footers - 1}) {
      if (j >= footers) continue;
      RECT r{}, unbounded{};
      tree->GetRowFooterRect(leaf, j, r, info, 1, footerTop, row.RowFooterHeight);
      tree->GetRowFooterRect(leaf, j, unbounded, info, 1, footerTop);
      EXPECT_LE(r.top, r.bottom) << "footer " << j;
      EXPECT_GE(r.top, lastTop) << "footer " << j;
      EXPECT_LE(r.bottom, rowEnd) << "footer " << j;
      EXPECT_LE(unbounded.top, unbounded.bottom) << "footer " << j << " asked without the area";
      EXPECT_GE(unbounded.top, footerTop) << "footer " << j << " asked without the area";
      EXPECT_LE(unbounded.bottom, footerTop + kMaxSize) << "footer " << j << " asked without the area";
      lastTop = r.top;
    }
    tree->FreeDrawInfo(info);
    tree->OnIsLevelFooter = nullptr;
  }
}

// A shown tree list of one column, its first row the given node; Level makes a chain of children.
struct TDeepRowTree {
  std::unique_ptr<TForm> Form{CreateComponent<TForm>(nullptr, kCreateNew)};
  TdxTreeList* Tree = CreateComponent<TdxTreeList>(Form.get());
  TdxTreeListNode* Leaf = nullptr;

  explicit TDeepRowTree(int level) {
    Form->SetBounds(0, 0, 420, 320);
    Tree->SetParent(Form.get());
    Tree->SetBounds(0, 0, 400, 300);
    Tree->CreateColumnEx(ComponentClassOf<TdxTreeListColumn>(), Form.get())->SetWidth(100);
    WithinUpdate(*Tree, [&] {
      for (int i = 0; i <= level; ++i) Leaf = Leaf ? Leaf->AddChild() : Tree->Add();
    });
    Tree->FullExpand();
    Form->Show();
  }
  // The leaf's row brought into view and laid out, and its top; null when it is not laid out.
  const TdxGridRowDrawInfo* LeafRow(TdxGridDrawInfo& info, int& top) {
    Tree->SetTopIndex(Tree->GetAbsoluteIndex(Leaf));
    Tree->CalcDrawInfo(info);
    top = info.CellsRect.top;
    for (const TdxGridRowDrawInfo& row : info.RowsInfo) {
      if (row.Node == Leaf) return &row;
      top += row.RowHeight;
    }
    return nullptr;
  }
};

// A leaf's row footer is indented one level past its own level: under the widest indent it lies
// past every band, however deep, and shows nothing; the row's left answers the cell below it.
TEST(TreeListSizeBounds, ARowFooterIndentedPastEveryBandIsEmptyAndNotHit) {
  for (int leafLevel : {1, 2048, 4096}) {
    SCOPED_TRACE(testing::Message() << "leaf level " << leafLevel);
    TDeepRowTree t(leafLevel);
    t.Tree->SetIndent(kMaxSize);
    t.Tree->SetShowRowFooter(true);
    const int footerLevel = leafLevel - 1;
    t.Tree->OnIsLevelFooter = [footerLevel](TObject*, int level, bool& exists) { exists = level == footerLevel; };
    TdxGridDrawInfo info;
    int top = 0;
    const TdxGridRowDrawInfo* row = t.LeafRow(info, top);
    ASSERT_NE(nullptr, row);
    ASSERT_EQ(1, row->RowFooterCount);
    const int footerTop = top + row->RowHeight - info.RowSeparatorLineWidth - row->RowFooterHeight;
    RECT r{};
    t.Tree->GetRowFooterRect(t.Leaf, 0, r, info, 0, footerTop, row->RowFooterHeight);
    EXPECT_GE(r.left, r.right);
    const POINT p{info.CellsRect.left + 2, footerTop + 2};
    EXPECT_NE(htSummaryNodeFooter, t.Tree->GetHitInfo(p).hitType);
    t.Tree->FreeDrawInfo(info);
    t.Tree->OnIsLevelFooter = nullptr;
  }
}

// Under the widest indent a node's button lies a whole indent per level to the right: at any
// depth the row's left is the indent, never a button wrapped round to it.
TEST(TreeListSizeBounds, TheLeftOfADeepParentsRowUnderTheWidestIndentIsItsIndent) {
  for (int level : {1, 2048, 4096}) {
    SCOPED_TRACE(testing::Message() << "level " << level);
    TDeepRowTree t(level);
    t.Leaf->AddChild();
    t.Tree->SetIndent(kMaxSize);
    TdxGridDrawInfo info;
    int top = 0;
    ASSERT_NE(nullptr, t.LeafRow(info, top));
    EXPECT_EQ(htIndent, t.Tree->GetHitInfo(POINT{info.CellsRect.left + 2, top + 3}).hitType);
    t.Tree->FreeDrawInfo(info);
  }
}

// Preview lines at the bound in a tall preview font: their height passes 2^31 and is clamped
// with the row, so the preview fills the row and answers the hit test at its top.
TEST(TreeListSizeBounds, APreviewTallerThanItsClampedRowFillsIt) {
  TDeepRowTree t(0);
  t.Tree->SetOptions(t.Tree->Options() | OptionBit(aoPreview));
  t.Tree->SetOptionsEx(t.Tree->OptionsEx() & ~OptionBit(aoAutoCalcPreviewLines));
  t.Tree->OnGetPreviewText = [](TObject*, TdxTreeListNode*, WideString& text) { text = L"preview"; };
  t.Tree->SetPreviewLines(kMaxSize);
  TFont font;
  font.Assign(t.Tree->FPreviewFont);
  font.SetHeight(-2500);
  t.Tree->SetPreviewFont(font);
  TdxGridDrawInfo info;
  int top = 0;
  const TdxGridRowDrawInfo* row = t.LeafRow(info, top);
  ASSERT_NE(nullptr, row);
  // A line height whose 2^20 lines come to a negative int when multiplied in 32 bits.
  ASSERT_EQ(1, (t.Tree->FDescTextHeight / 2048) % 2) << t.Tree->FDescTextHeight;
  ASSERT_EQ(kMaxSize, row->RowHeight);
  const POINT p{info.HeadersInfo.at(0).HeaderRect.left + 50, top + 3};
  EXPECT_EQ(htPreview, t.Tree->GetHitInfo(p).hitType);
  t.Tree->FreeDrawInfo(info);
}

// A band panel of the most rows in a font past 2048 px: the row under a point is counted, and a
// sizing snapped, on heights that keep growing with the rows instead of wrapping past an int.
TEST(TreeListSizeBounds, BandPanelRowsInAHugeFontCountAndSnapWithoutWrapping) {
  TSizeBoundsTree t;
  t.Tree->SetBandMaxRowCount(kMaxSize);
  TFont font;
  font.Assign(t.Tree->FBandFont);
  font.SetHeight(-2500);
  t.Tree->SetBandFont(font);
  UpdateWindow(t.Form->Handle());
  ASSERT_GT(t.Tree->FBandTextHeight, 2048);
  EXPECT_GT(t.Tree->GetBandPanelHeight(kMaxSize / 2), t.Tree->GetBandPanelHeight(2));
  EXPECT_GE(t.Tree->GetBandPanelHeight(kMaxSize), t.Tree->GetBandPanelHeight(kMaxSize / 2));
  TdxGridDrawInfo info;
  t.Tree->CalcRectInfo(info, false);
  const int top = info.BandRect.top;
  t.Tree->FreeDrawInfo(info);
  const int belowTwoRows = top + t.Tree->GetBandPanelHeight(2) - 1;
  EXPECT_EQ(1, t.Tree->GetBandRowCountAt(belowTwoRows));
  int pos = 0, pos2 = 0;
  t.Tree->SnapBandPanelSizing(top + t.Tree->GetBandPanelHeight(1) + 1, pos, pos2);
  EXPECT_EQ(top + t.Tree->GetBandPanelHeight(1), pos);
}

}  // namespace
}  // namespace treelist_test
