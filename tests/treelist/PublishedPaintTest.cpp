// The published list's painting checked as pixels: the incremental search's
// highlight, previews, row footers, and the focused row under an outside drag.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Forms.h"
#include "StdCtrls.h"
#include "TreeListPublished.h"
#include "TreeListWindow.h"
#include "support/PointParam.h"
#include "support/RealInput.h"

namespace treelist_test {
namespace {

using namespace tvk;

// A shown form with a list of one 200-pixel column, row selection off, nodes
// "abcdef", "abzz" and "xyz"; an edit box beside it takes the focus away.
struct TPaintedForm {
  std::unique_ptr<TForm> Form{CreateComponent<TForm>(nullptr, kCreateNew)};
  TdxTreeList* Tree = CreateComponent<TdxTreeList>(Form.get());
  TEdit* Other;
  std::vector<TdxTreeListNode*> Nodes;

  TPaintedForm() {
    Form->SetBounds(100, 100, 520, 320);
    Tree->SetParent(Form.get());
    Tree->SetBounds(0, 0, 300, 200);
    Tree->CreateColumnEx(ComponentClassOf<TdxTreeListColumn>(), Form.get())->SetWidth(200);
    for (const wchar_t* text : {L"abcdef", L"abzz", L"xyz"}) {
      Nodes.push_back(Tree->Add());
      Nodes.back()->SetString(0, text);
    }
    Tree->SetOptions(Tree->Options() & ~OptionBit(aoRowSelect));
    Other = new TEdit(Form.get());
    Other->SetParent(Form.get());
    Other->SetBounds(350, 0, 100, 24);
    Form->Show();
  }
  // Gives the list the input focus and the node the focus; answers the node's cell.
  RECT FocusCell(TdxTreeListNode* node) {
    Tree->SetFocus();
    Tree->SetFocusedNode(node);
    return Tree->CellRect(node, 0);
  }
  // The list's paint as a 32-bit picture of its client area.
  std::unique_ptr<TBitmap> Paint() {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(TPixelFormat::pf32bit);
    const RECT client = Tree->ClientRect();
    bitmap->SetSize(client.right, client.bottom);
    TdxGridDrawInfo info;
    Tree->CalcDrawInfo(info);
    Tree->PaintArea(info, bitmap->Canvas());
    return bitmap;
  }
};

TEST(TreeListPublishedPaint, TheSearchedPrefixShowsInTheInvertedColoursOfItsCell) {
  TPaintedForm f;
  const RECT cell = f.FocusCell(f.Nodes[1]);
  ASSERT_TRUE(f.Tree->StartSearch(0, L"ab"));
  ASSERT_EQ(f.Nodes[1], f.Tree->FocusedNode()) << "the focused node matches";
  const std::unique_ptr<TBitmap> searched = f.Paint();
  const std::unique_ptr<TBitmap> unsearched = [&] {
    f.Tree->EndSearch();
    return f.Paint();
  }();
  // The cell's own background, right of its text and inside its focus frame.
  const COLORREF background = PixelAt(*unsearched, cell.right - 6, (cell.top + cell.bottom) / 2);
  const COLORREF inverted = background ^ 0xFFFFFF;
  TBitmap measure;
  measure.SetSize(1, 1);
  measure.Canvas().Font().Assign(f.Tree->Font());
  const int prefix = measure.Canvas().TextWidth(L"ab");
  const RECT head{cell.left + 2, cell.top + 2, cell.left + 2 + prefix, cell.bottom - 2};
  const int area = (head.right - head.left) * (head.bottom - head.top);
  EXPECT_EQ(0, PixelsOfColour(*unsearched, head, inverted));
  EXPECT_GT(PixelsOfColour(*searched, head, inverted), area / 2) << "the prefix's background, inverted";
  // Past the prefix the cell is painted as without the search.
  const RECT tail{head.right + 8, cell.top + 2, cell.right - 2, cell.bottom - 2};
  for (int y = tail.top; y < tail.bottom; ++y)
    for (int x = tail.left; x < tail.right; ++x)
      ASSERT_EQ(PixelAt(*unsearched, x, y), PixelAt(*searched, x, y)) << x << "," << y;
}

// The lowest line of the rectangle holding a pixel of the colour (-1 for none).
int LowestLineOf(TBitmap& bitmap, const RECT& r, COLORREF colour) {
  for (int y = r.bottom - 1; y >= r.top; --y)
    for (int x = r.left; x < r.right; ++x)
      if (PixelAt(bitmap, x, y) == colour) return y;
  return -1;
}

TEST(TreeListPublishedPaint, ASearchBeforeAnyCharacterFramesTheFocusedCell) {
  TPaintedForm f;
  const RECT cell = f.FocusCell(f.Nodes[1]);
  EXPECT_FALSE(f.Tree->StartSearch(0, L""));
  ASSERT_TRUE(f.Tree->Searching());
  const std::unique_ptr<TBitmap> searching = f.Paint();
  f.Tree->EndSearch();
  const std::unique_ptr<TBitmap> idle = f.Paint();
  // What the search adds is a dotted frame one pixel inside the cell, and nothing else.
  const int w = cell.right - cell.left, h = cell.bottom - cell.top;
  int frame = 0, elsewhere = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (PixelAt(*searching, cell.left + x, cell.top + y) == PixelAt(*idle, cell.left + x, cell.top + y)) continue;
      const bool ring = (x == 1 || x == w - 2 || y == 1 || y == h - 2) && x >= 1 && x <= w - 2 && y >= 1 && y <= h - 2;
      ++(ring ? frame : elsewhere);
    }
  EXPECT_GT(frame, (w + h) / 2) << "the dotted frame";
  EXPECT_EQ(0, elsewhere);
}

TEST(TreeListPublishedPaint, PreviewsTakeTheLinesTheirTextNeedsUpToTheLimit) {
  TPaintedForm f;
  const std::wstring longText =
      L"a preview text long enough to wrap over many lines of a list only three hundred pixels wide, "
      L"and then some more words to be sure of it";
  f.Tree->OnGetPreviewText = [&](TObject*, TdxTreeListNode* node, WideString& text) {
    text = node == f.Nodes[0] ? L"short" : node == f.Nodes[1] ? longText : L"";
  };
  f.Tree->FPreviewFont.SetColor(TColor(0xFF0000));
  f.Tree->SetOptions(f.Tree->Options() | OptionBit(aoPreview));
  f.Tree->SetOptionsEx(f.Tree->OptionsEx() | OptionBit(aoAutoCalcPreviewLines));
  f.Tree->SetPreviewLines(3);
  const std::unique_ptr<TBitmap> shot = f.Paint();
  TdxGridDrawInfo info;
  f.Tree->CalcDrawInfo(info);
  ASSERT_GE(info.RowCount(), 3);
  EXPECT_EQ(1, info.RowsInfo[0].PreviewLineCount);
  EXPECT_EQ(3, info.RowsInfo[1].PreviewLineCount) << "capped";
  EXPECT_EQ(0, info.RowsInfo[2].PreviewLineCount) << "no text, no line";
  TBitmap measure;
  measure.SetSize(1, 1);
  measure.Canvas().Font().Assign(f.Tree->FPreviewFont);
  const int line = measure.Canvas().TextHeight(L"Wg");
  EXPECT_EQ(2 * line, info.RowsInfo[1].RowHeight - info.RowsInfo[0].RowHeight);
  // The blue text reaches into the last line the row has, and no further.
  int top = info.CellsRect.top;
  for (int k = 0; k < 2; ++k) {
    const TdxGridRowDrawInfo& row = info.RowsInfo[std::size_t(k)];
    const RECT area{info.CellsRect.left, top, info.CellsRect.right, top + row.RowHeight};
    const int lowest = LowestLineOf(*shot, area, 0xFF0000);
    const int previewTop = area.bottom - row.PreviewLineCount * line - 2;
    EXPECT_GT(lowest, previewTop + (row.PreviewLineCount - 1) * line - 2) << "row " << k;
    EXPECT_LT(lowest, area.bottom) << "row " << k;
    top = area.bottom;
  }
  f.Tree->OnGetPreviewText = nullptr;  // the text goes before the list
}

TEST(TreeListPublishedPaint, ARowFooterIsPaintedUnderTheLastChildOfAFooteredLevel) {
  TPaintedForm f;
  TdxTreeListNode* child = f.Nodes[0]->AddChild();
  child->SetString(0, L"child");
  f.Nodes[0]->SetExpanded(true);
  f.Tree->SetRowFooterColor(TColor(0x00FF00));
  f.Tree->OnIsLevelFooter = [](TObject*, int level, bool& exists) { exists = level == 0; };
  const std::unique_ptr<TBitmap> without = f.Paint();
  f.Tree->SetShowRowFooter(true);
  const std::unique_ptr<TBitmap> with = f.Paint();
  TdxGridDrawInfo info;
  f.Tree->CalcDrawInfo(info);
  ASSERT_GE(info.RowCount(), 2);
  const TdxGridRowDrawInfo& row = info.RowsInfo[1];
  ASSERT_EQ(child, row.Node);
  ASSERT_EQ(1, row.RowFooterCount);
  ASSERT_GT(row.RowFooterHeight, 0);
  const int top = info.CellsRect.top + info.RowsInfo[0].RowHeight;
  RECT footer{};
  f.Tree->GetRowFooterRect(child, 0, footer, info, f.Tree->FShowGrid ? 1 : 0,
                           top + row.RowHeight - info.RowSeparatorLineWidth - row.RowFooterHeight);
  ASSERT_FALSE(IsRectEmpty(&footer));
  const RECT inner{footer.left + 3, footer.top + 2, footer.right - 3, footer.bottom - 2};
  const int area = (inner.right - inner.left) * (inner.bottom - inner.top);
  EXPECT_GT(PixelsOfColour(*with, inner, 0x00FF00), area / 2) << "the footer in its colour";
  EXPECT_EQ(0, PixelsOfColour(*without, inner, 0x00FF00));
  // The row's cell keeps its place above the footer.
  const RECT cell = f.Tree->CellRect(child, 0);
  EXPECT_LE(cell.bottom, footer.top + 1);
}

TEST(TreeListPublishedPaint, TheRootLevelShowsWhenShowRootIsSetOrTheStyleIsOutlook) {
  struct TCase {
    TdxTreeListPaintStyle Style;
    bool Set, Shown;
    int ButtonFrame;  // the system colour of the expand button's frame
  };
  const TCase cases[] = {{psStandard, true, true, COLOR_GRAYTEXT},
                         {psStandard, false, false, COLOR_GRAYTEXT},
                         {psOutlook, true, true, COLOR_3DDKSHADOW},
                         {psOutlook, false, true, COLOR_3DDKSHADOW}};
  for (const TCase& c : cases) {
    const std::string name = std::string(c.Style == psStandard ? "standard" : "outlook") + ", ShowRoot set " +
                             (c.Set ? "on" : "off");
    TPaintedForm f;
    TdxTreeListNode* root = f.Nodes[0];
    TdxTreeListNode* child = root->AddChild();
    root->SetExpanded(true);
    f.Tree->OnIsLevelFooter = [](TObject*, int level, bool& exists) { exists = level == 0; };
    f.Tree->SetShowRowFooter(true);
    f.Tree->SetPaintStyle(c.Style);
    f.Tree->SetShowRoot(c.Set);
    EXPECT_EQ(c.Shown, f.Tree->ShowRoot()) << name;
    const int indent = f.Tree->Indent();
    int nodeIndent = -1, imageIndent = -1;
    f.Tree->GetNodeIndent(root, nodeIndent, imageIndent);
    EXPECT_EQ(c.Shown ? indent : 0, nodeIndent) << name;
    TdxGridDrawInfo info;
    f.Tree->CalcDrawInfo(info);
    ASSERT_GE(info.RowCount(), 2);
    const RECT& cells = info.CellsRect;
    // The root's own level cell holds its button, which the mouse finds there.
    const RECT rootCell{cells.left, cells.top, cells.left + indent, cells.top + info.RowsInfo[0].RowHeight};
    const POINT button{(rootCell.left + rootCell.right) / 2, (rootCell.top + rootCell.bottom) / 2};
    EXPECT_EQ(c.Shown, f.Tree->GetHitInfo(button).hitType == htButton) << name;
    const std::unique_ptr<TBitmap> picture = f.Paint();
    EXPECT_EQ(c.Shown, PixelsOfColour(*picture, rootCell, GetSysColor(c.ButtonFrame)) > 0) << name;
    // The footer closing the root's level starts past that cell.
    RECT footer{};
    f.Tree->GetRowFooterRect(child, 0, footer, info, f.Tree->FShowGrid ? 1 : 0,
                             rootCell.bottom + info.RowsInfo[1].RowHeight - info.RowSeparatorLineWidth -
                                 info.RowsInfo[1].RowFooterHeight);
    EXPECT_EQ(cells.left + (c.Shown ? indent : 0), footer.left) << name;
    f.Tree->OnIsLevelFooter = nullptr;
  }
}

TEST(TreeListPublishedPaint, AnOutsideDragOverAnUnfocusedListHighlightsTheFocusedRow) {
  TPaintedForm f;
  f.Tree->SetHighlightColor(TColor(0x0000FF));
  f.Tree->SetHideSelectionColor(TColor(0x808080));
  f.Tree->SetFocusedNode(f.Nodes[1]);
  f.Other->SetFocus();
  const RECT cell = f.Tree->CellRect(f.Nodes[1], 0);
  const RECT inner{cell.right - 30, cell.top + 3, cell.right - 3, cell.bottom - 3};
  const int area = (inner.right - inner.left) * (inner.bottom - inner.top);
  const std::unique_ptr<TBitmap> idle = f.Paint();
  EXPECT_EQ(0, PixelsOfColour(*idle, inner, 0x0000FF)) << "unfocused: not highlighted";
  // The edit box is dragged over the list; the list accepts it.
  f.Tree->OnDragOver = [](TObject*, TObject*, int, int, TDragState, bool& accept) { accept = true; };
  // The user presses on the edit box, whose program starts the drag, and moves over the list.
  testsupport::TUserHand hand;
  testsupport::MoveMouseTo(f.Other->ClientToScreen(POINT{5, 5}));
  testsupport::MouseDown();
  f.Other->BeginDrag(true);
  testsupport::MoveMouseTo(f.Tree->ClientToScreen(POINT{250, 150}));
  ASSERT_NE(nullptr, f.Tree->DragTargetObject());
  ASSERT_NE(f.Tree->Handle(), GetFocus());
  const std::unique_ptr<TBitmap> dragged = f.Paint();
  EXPECT_GT(PixelsOfColour(*dragged, inner, 0x0000FF), area / 2) << "the focused row in the highlight colour";
  f.Other->EndDrag(false);
}

}  // namespace
}  // namespace treelist_test
