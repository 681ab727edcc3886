// Painting into a 32-bit picture: colours at draw-info coordinates, never on text.
#include <algorithm>
#include <cstdint>
#include <string>

#include "Maths.h"
#include "TreeListWindow.h"

namespace treelist_test {
namespace {

using tvk::TdxTreeListNode;

// a (a1, a2) expanded, b: one band of two columns; a1 focused on column 0 and selected.
struct TPaintTree : TTreeWindow {
  TdxTreeListNode *a, *a1, *a2, *b;
  TPaintTree() : TTreeWindow(300, 200) {
    // The two columns are 100 pixels wide each, which is what Cell relies on for its x positions.
    AddBand({{100, 100}});
    a = Tree->Add();
    a1 = a->AddChild();
    a2 = a->AddChild();
    b = Tree->Add();
    a->SetExpanded(true);
    Tree->KeepSelection = true;
    Tree->LayoutChanged();
    Tree->ChangeFocus(a1, 0, false);
    a1->SetSelected(true);
  }
  // Calculated anew on each call, so it follows whatever settings the test has changed since. The
  // result is a copy: a reference into it lives only as long as the caller keeps that copy.
  tvk::TdxGridDrawInfo Info() {
    tvk::TdxGridDrawInfo info;
    Tree->CalcDrawInfo(info);
    return info;
  }
  // Assumes rows of equal height. Rows count from 0 in the order a, a1, a2, b, so row 3 starts
  // three row heights below the top of the cells.
  int RowTop(int row) { return Info().CellsRect.top + row * Tree->RowHeight(); }
  // A pixel inside the cell of a column (0 or 1) of a row, clear of any text.
  COLORREF Cell(tvk::TBitmap& picture, int row, int column) {
    // Column 0 is read at x 90 and column 1 at x 190, ten pixels before each column's right edge.
    // This takes the cells to start at the picture's left edge.
    return PixelAt(picture, 100 * column + 90, RowTop(row) + 3);
  }
};

TEST(TreeListPaint, SelectedAndFocusedRowsTakeTheColoursOfTheirRules) {
  const COLORREF highlight = Rgb(tvk::clHighlight), window = Rgb(tvk::clWindow),
                 hidden = Rgb(tvk::clBtnFace);
  // The expected colours are those of row 1, which is a1, selected and focused on column 0. With
  // focus, hideSelection makes no difference. Without row selection the focused cell alone is
  // highlighted, and the inverted option swaps that: the focused cell is plain and the rest of the
  // row highlighted.
  struct TCase {
    const char* name;
    int focus;
    bool hideSelection, rowSelect, invert;
    COLORREF column0, column1;
  } cases[] = {
      {"row select with focus", 1, true, true, false, highlight, highlight},
      {"no focus, selection hidden", 0, true, true, false, window, window},
      {"no focus, selection kept", 0, false, true, false, hidden, hidden},
      {"cell focus", 1, true, false, false, highlight, window},
      {"inverted selection", 1, true, false, true, window, highlight},
  };
  for (const TCase& c : cases) {
    // A new tree for each case keeps the options of one case from reaching the next.
    TPaintTree t;
    t->PaintFocus = c.focus;
    t->FHideSelection = c.hideSelection;
    // Sets or clears the one option bit and keeps all the others as they were.
    t->SetOptions(c.rowSelect ? t->Options() | tvk::OptionBit(tvk::aoRowSelect)
                              : t->Options() & ~tvk::OptionBit(tvk::aoRowSelect));
    if (c.invert) t->SetOptionsEx(t->OptionsEx() | tvk::OptionBit(tvk::aoInvertSelect));
    t->LayoutChanged();
    t->ChangeFocus(t.a1, 0, false);  // the focused column counts without row selection
    auto picture = PaintPicture(*t);
    EXPECT_EQ(c.column0, t.Cell(*picture, 1, 0)) << c.name;
    EXPECT_EQ(c.column1, t.Cell(*picture, 1, 1)) << c.name;
    EXPECT_EQ(window, t.Cell(*picture, 0, 1)) << c.name;  // an unselected row
  }
}

TEST(TreeListPaint, OutlookGroupRowsAndLevelColours) {
  TPaintTree t;
  t->SetPaintStyle(tvk::psOutlook);
  auto picture = PaintPicture(*t);
  // Row 0 is a, which has children and so takes the group colour; row 3 is b, which has none and
  // keeps the window colour.
  EXPECT_EQ(Rgb(t->FGroupColor), t.Cell(*picture, 0, 1));
  EXPECT_EQ(Rgb(tvk::clWindow), t.Cell(*picture, 3, 1));
  // The handler changes the colour for level 0 only; for other levels the colour passed in stands.
  t->LevelColor = [](int level, tvk::TColor& color) {
    if (level == 0) color = tvk::clRed;
  };
  picture = PaintPicture(*t);
  EXPECT_EQ(Rgb(tvk::clRed), t.Cell(*picture, 0, 1));
}

TEST(TreeListPaint, EmptyHeaderAreasInTheShadowColourOfTheLook) {
  for (auto [look, shadow] : {std::pair{tvk::lfStandard, Rgb(tvk::clBtnShadow)}, std::pair{tvk::lfUltraFlat, RGB(0xA0, 0xA0, 0xA0)}}) {
    TPaintTree t;
    t->PanelRows = 2;
    t->SetLookAndFeel(look);
    t->LayoutChanged();
    // Kept in a local because empty refers into it; a reference into the result of Info() directly
    // would dangle after the statement.
    tvk::TdxGridDrawInfo info = t.Info();
    const RECT& empty = info.HeadersInfo[0].HeaderEmptyRect;
    // Without an area that has height, the pixel read below would belong to something else, so the
    // test stops here.
    ASSERT_LT(empty.top, empty.bottom);
    auto picture = PaintPicture(*t);
    EXPECT_EQ(shadow, PixelAt(*picture, empty.left + 5, empty.top + 2));
  }
}

TEST(TreeListPaint, FixedBandSeparatorsRunThroughPanelsAndRows) {
  TTreeWindow w(300, 200);
  w.AddBand({{100}});
  w.AddBand({{300}});
  // A band index: band 0 stays fixed at the left, beside a second band that is wider than what is
  // left of the window.
  w->FixedLeft = 0;
  w->FShowBands = true;
  w->Add();
  w->LayoutChanged();
  tvk::TdxGridDrawInfo info;
  w->CalcDrawInfo(info);
  auto picture = PaintPicture(*w);
  // The right edge of a rectangle is exclusive, so the separator is in the last pixel column
  // inside it.
  int x = info.FixedBandLeftRect.right - 1;
  const COLORREF line = Rgb(tvk::clWindowFrame);
  EXPECT_EQ(line, PixelAt(*picture, x, info.BandRect.top + 3));
  EXPECT_EQ(line, PixelAt(*picture, x, info.CellsRect.top + 3));
}

TEST(TreeListPaint, DottedTreeLinesKeepTheirDotsWhenTheOriginMoves) {
  TPaintTree t;
  // Shows an indicator of the given width, which moves the cells to the right by that much. A
  // shift of one pixel is the telling one: dots tied to the canvas instead of the tree would swap
  // with their gaps.
  auto sample = [&](int shift) {
    t->FShowIndicator = shift > 0;
    t->SetIndicatorWidth(shift);
    t->LayoutChanged();
    auto picture = PaintPicture(*t);
    // Moves with CellsRect.left, so both samples read the same line of the tree.
    int c = t.Info().CellsRect.left + t->FIndent + t->FIndent / 2 - 1;  // the line of the level-1 rows
    std::vector<COLORREF> column;
    for (int y = t.RowTop(1); y < t.RowTop(2); ++y) column.push_back(PixelAt(*picture, c, y));
    return column;
  };
  std::vector<COLORREF> plain = sample(0), shifted = sample(1);
  EXPECT_EQ(plain, shifted);
  // Has to hold before the first two pixels are read.
  ASSERT_GT(plain.size(), 2u);
  EXPECT_NE(plain[0], plain[1]);  // dotted
  // Which of the two is the dot depends on where the pattern starts, so either may have the line's
  // colour.
  EXPECT_TRUE(plain[0] == Rgb(tvk::clGrayText) || plain[1] == Rgb(tvk::clGrayText));
}

TEST(TreeListPaint, AFirstChildsLineStartsUnderItsParentsImage) {
  TPaintTree t;
  tvk::TImageList images(nullptr);
  images.SetSize(16, 10);
  tvk::TBitmap green;
  green.SetSize(16, 10);
  green.Canvas().Brush().SetColor(tvk::clLime);
  green.Canvas().FillRect(RECT{0, 0, 16, 10});
  // The bitmap has no pixel of the mask colour, so the whole image is opaque.
  images.AddMasked(green, tvk::TColor(0xFF00FF));
  t->NodeImages = &images;
  t->ImageIndexes[t.a] = 0;
  t->FTreeLineStyle = tvk::tlSolid;
  t->SetDefaultRowHeight(30);
  auto picture = PaintPicture(*t);
  int c = t.Info().CellsRect.left + t->FIndent + t->FIndent / 2 - 1;
  int top = t.RowTop(1);
  // The image is 10 pixels high and centred in a row of 30, which leaves 10 below it. The line of
  // row 1 thus begins 10 pixels above that row, inside the parent's row; the pixel just above it
  // is still the image.
  int start = top - (30 - 10) / 2;
  EXPECT_EQ(Rgb(tvk::clLime), PixelAt(*picture, c, start - 1));
  EXPECT_EQ(Rgb(tvk::clGrayText), PixelAt(*picture, c, start));
  EXPECT_EQ(Rgb(tvk::clGrayText), PixelAt(*picture, c, top + 5));
  // images is declared after t and is destroyed first, so the tree must let go of it here.
  t->NodeImages = nullptr;
}

TEST(TreeListPaint, StatusCloseButtonInItsThreeLooks) {
  TPaintTree t;
  t->StatusPanel = true;
  t->StatusCloseButton = true;
  t->LayoutChanged();
  RECT button{};
  t->GetStatusCloseButtonRect(button);
  tvk::TdxGridDrawInfo info = t.Info();
  EXPECT_EQ(12, button.right - button.left);
  EXPECT_EQ(11, button.bottom - button.top);
  // The button is centred in the status panel: half of the height left over by its 11 pixels lies
  // above it, rounded down.
  EXPECT_EQ(info.StatusRect.top + (info.StatusRect.bottom - info.StatusRect.top - 11) / 2, button.top);
  struct TCase {
    bool active, pressed;
    int face;
  } cases[] = {{true, true, COLOR_WINDOWFRAME}, {true, false, COLOR_WINDOW}, {false, false, COLOR_BTNFACE}};
  // The state fields are set directly, without mouse messages. The corner pixel shows the face of
  // each look, and a pixel 30 to the right shows that the panel stays the same.
  for (const TCase& c : cases) {
    t->FStatusCloseButtonActive = c.active;
    t->FStatusCloseButtonPressed = c.pressed;
    auto picture = PaintPicture(*t);
    EXPECT_EQ(GetSysColor(c.face), PixelAt(*picture, button.left, button.top)) << c.face;
    EXPECT_EQ(Rgb(tvk::clBtnShadow), PixelAt(*picture, button.right + 30, button.top));  // the panel
  }
}

TEST(TreeListPaint, ACustomDrawThatIsDoneLeavesTheCellToItsHandler) {
  TPaintTree t;
  t->CustomDrawCell = [](int column, tvk::TColor&, bool& done) { done = column == 1; };
  auto picture = PaintPicture(*t);
  // Magenta is what the picture shows where nothing has painted. The handler claimed column 1
  // without drawing, so the ground must still be there.
  EXPECT_EQ(RGB(0xFF, 0, 0xFF), t.Cell(*picture, 0, 1));
  // A claimed cell must not reach the tree's own drawing, so only column 0 may be on record.
  for (const auto& cell : t->DrawnCells) EXPECT_EQ(0, cell.Column);
  // A handler's colour becomes the cell's.
  t->CustomDrawCell = [](int, tvk::TColor& color, bool&) { color = tvk::clYellow; };
  picture = PaintPicture(*t);
  EXPECT_EQ(Rgb(tvk::clYellow), t.Cell(*picture, 0, 1));
}

TEST(TreeListPaint, PaintLockAndRaisingPaintersLeaveThingsIntact) {
  TPaintTree t;
  t->BeginPaintUpdate();
  auto picture = PaintPicture(*t);
  // Under the lock the paint does nothing at all: the ground remains and no paint is counted.
  EXPECT_EQ(RGB(0xFF, 0, 0xFF), t.Cell(*picture, 0, 1));
  EXPECT_EQ(0, t->PaintStats().Paints);
  t->EndPaintUpdate();

  t->ThrowInDrawCellValue = true;
  EXPECT_THROW(PaintPicture(*t), std::runtime_error);
  // The exception leaves the paint halfway, yet each begin must have had its end and the drawing
  // bitmap must be released, or the next paint would start from a stale state.
  EXPECT_EQ(t->BeginDrawNodes, t->EndDrawNodes);
  EXPECT_EQ(nullptr, t->DrawBitmap());
  t->ThrowInDrawCellValue = false;
  // Clears what the failed paint counted, so that the next one yields exactly one paint and four
  // rows: a, a1, a2 and b.
  t->ResetPaintStats();
  picture = PaintPicture(*t);
  EXPECT_EQ(Rgb(tvk::clWindow), t.Cell(*picture, 0, 1));
  EXPECT_EQ(t->BeginDrawNodes, t->EndDrawNodes);
  EXPECT_EQ(1, t->PaintStats().Paints);
  EXPECT_EQ(4, t->PaintStats().RowsLaidOut);
}

TEST(TreeListPaint, IndicatorShowsTheFocusedRow) {
  TPaintTree t;
  t->FShowIndicator = true;
  t->SetIndicatorWidth(12);
  t->LayoutChanged();
  auto picture = PaintPicture(*t);
  tvk::TdxGridDrawInfo info = t.Info();
  // Counts black pixels from x 2 to 9. With an indicator 12 wide that leaves out two pixels at
  // either side, so the cell's edges do not count.
  auto glyphPixels = [&](int row) {
    int count = 0;
    for (int y = t.RowTop(row); y < t.RowTop(row + 1); ++y)
      for (int x = 2; x < 10; ++x) count += PixelAt(*picture, x, y) == RGB(0, 0, 0) ? 1 : 0;
    return count;
  };
  EXPECT_EQ(25, glyphPixels(1));  // the arrow's pixels
  EXPECT_EQ(0, glyphPixels(0));
  EXPECT_EQ(info.IndicatorRect.right, info.CellsRect.left);
}

TEST(TreeListPaint, AThickRowSeparatorAddsOnlyTheLinesThatShow) {
  const tvk::TColor line(0x00C000);
  // The widths run from a thin line past the window's height of 200 up to the largest size
  // allowed. The number of segments must follow what shows, not the width.
  for (int width : {1, 4, 300, tvk::kMaxSize})
    for (bool fixedLeft : {false, true}) {
      TTreeWindow w(300, 200);
      w.AddBand({{100}});
      w.AddBand({{150}});
      if (fixedLeft) w->FixedLeft = 0;
      for (int i = 0; i < 20; ++i) w->Add();
      w->SetShowGrid(true);
      w->SetGridLineColor(line);
      w->SetRowSeparatorLineWidth(width);
      w->LayoutChanged();
      w.Form->Show();
      tvk::TdxGridDrawInfo info;
      w->CalcDrawInfo(info);
      const RECT& cells = info.CellsRect;
      // A separator line is up to one segment per band side of a fixed band; a row adds a few
      // more of its own (level and column lines).
      const auto most = [&](std::int64_t pixelRows) {
        // For 10 pixel rows and 5 tree rows, say, this allows 10 + 20 + 4 = 34 segments, or 44
        // beside a fixed band. The separator's width is not part of it.
        return (fixedLeft ? 2 : 1) * pixelRows + 4 * std::int64_t(info.RowCount()) + 4;
      };
      const std::string name = "separator " + std::to_string(width) + (fixedLeft ? " beside a fixed band" : "");
      auto picture = PaintPicture(*w);
      EXPECT_LE(w->PaintStats().GridSegments, most(cells.bottom - cells.top)) << name;
      // What shows of the first row's separator is still drawn: its top line and the lowest shown.
      const std::int64_t rowBottom = std::int64_t(cells.top) + info.RowsInfo[0].RowHeight;
      // The first band covers the first 100 pixels and the second the next 150, so this x is in
      // the second band.
      const int x = cells.left + 200;
      // The separator fills the bottom of its row. Both ends are clamped to the cells, since with
      // the large widths it runs out of the window.
      EXPECT_EQ(Rgb(line), PixelAt(*picture, x, int(std::max<std::int64_t>(cells.top, rowBottom - width)))) << name;
      EXPECT_EQ(Rgb(line), PixelAt(*picture, x, int(std::min<std::int64_t>(cells.bottom, rowBottom) - 1))) << name;
      // A paint clipped to a strip, as when one row is redrawn, adds the strip's lines only.
      tvk::TBitmap strip;
      strip.SetPixelFormat(tvk::TPixelFormat::pf32bit);
      strip.SetSize(w->ClientRect().right, w->ClientRect().bottom);
      // Only 10 pixel rows are left open to painting, hence most(10) below: the clip must limit
      // the work as well as the pixels.
      IntersectClipRect(strip.Canvas().Handle(), cells.left, cells.top + 20, cells.right, cells.top + 30);
      w->PaintArea(info, strip.Canvas());
      EXPECT_LE(w->PaintStats().GridSegments, most(10)) << name << ", clipped";
      w.Form->Hide();
    }
}

}  // namespace
}  // namespace treelist_test
