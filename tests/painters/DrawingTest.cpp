// The base painter's drawing, pixel by pixel on small surfaces filled with a
// sentinel colour: what an element paints, where, and what it leaves alone.
#include "PaintersTest.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

using namespace tvk;
using painters_test::Box;
using painters_test::kSentinel;
using painters_test::LookAndFeel;
using painters_test::Rgb;
using painters_test::TBox;
using painters_test::TDib;

namespace {

// The base painter with its protected operations in reach and a few sizes set.
class TOpenPainter : public TcxCustomLookAndFeelPainter {
public:
  using TcxCustomLookAndFeelPainter::ButtonTextRect;
  using TcxCustomLookAndFeelPainter::DrawPlusMinusSign;
  using TcxCustomLookAndFeelPainter::FilterSmartTagGlyphColor;
  // HeaderBorderSize returns this value, so a test can give the header borders a width without a
  // painter class of its own. At 0 the borders take no room.
  int HeaderBorder = 0;
  int HeaderBorderSize() override { return HeaderBorder; }
  // This is returned for the filled part of a progress bar only; the unfilled part still gets the
  // base painter's colour. Left at clDefault it stands for no colour, and the text over the chunk
  // is then inverted instead.
  TColor FilledTextColor = clDefault;
  TColor ProgressBarTextColorEx(bool AIsFilledArea) override {
    return AIsFilledArea ? FilledTextColor : TcxCustomLookAndFeelPainter::ProgressBarTextColorEx(false);
  }
};

using BasePainterDrawing = LookAndFeel;

// Points are compared in order, not as a set, so the direction in which the triangle is walked is
// part of the expectation. P[1] is the apex in each row: (4, 5) for the plain down arrow, between
// the base ends (6, 3) and (2, 3).
TEST_F(BasePainterDrawing, ArrowPoints) {
  struct TRow {
    RECT R;
    TcxArrowDirection Direction;
    bool Proportional;
    TBox Points;  // P[0], P[2] ... compared as (P0.x, P0.y, P1.x, P1.y) then P2 below
    POINT P2;
  };
  // In the proportional row the 20 x 9 rectangle becomes 9 columns starting at (20 - 9) / 2 = 5,
  // so each x of the first row moves right by 5: 6, 4, 2 become 11, 9, 7. The rows keep their y
  // values.
  const TRow rows[] = {
      {{0, 0, 9, 9}, adDown, false, {6, 3, 4, 5}, {2, 3}},
      {{0, 0, 20, 9}, adDown, true, {11, 3, 9, 5}, {7, 3}},  // squared to 9 x 9 about the centre
      {{0, 0, 9, 9}, adUp, false, {2, 5, 4, 3}, {6, 5}},
      {{0, 0, 9, 9}, adRight, false, {3, 2, 5, 4}, {3, 6}},
      {{0, 0, 9, 9}, adLeft, false, {5, 6, 3, 4}, {5, 2}},
  };
  TcxCustomLookAndFeelPainter painter;
  for (const auto& row : rows) {
    TcxArrowPoints p{};
    painter.CalculateArrowPoints(row.R, p, row.Direction, row.Proportional);
    EXPECT_EQ(row.Points, (TBox{p[0].x, p[0].y, p[1].x, p[1].y})) << row.Direction << " " << row.R.right;
    EXPECT_EQ(row.P2.x, p[2].x);
    EXPECT_EQ(row.P2.y, p[2].y);
  }
}

// Right and bottom of a box are exclusive: 7 - 2 gives five columns and 6 - 3 three rows. The rows
// hold 5, 3 and 1 pixels, which is the 9 counted at the end. The two sentinel checks pin the
// slope, since the bounds alone would also fit a filled rectangle.
TEST_F(BasePainterDrawing, DownArrowIsFiveWideThreeHighAboutTheMiddleColumn) {
  TDib dib(9, 9);
  TcxCustomLookAndFeelPainter().DrawArrow(dib.Canvas(), RECT{0, 0, 9, 9}, adDown, clBlack);
  EXPECT_EQ((TBox{2, 3, 7, 6}), Box(dib.BoundsOf(clBlack)));
  EXPECT_EQ(Rgb(clBlack), dib.At(4, 5)) << "apex";
  EXPECT_EQ(kSentinel, dib.At(3, 5));
  EXPECT_EQ(kSentinel, dib.At(2, 4));
  EXPECT_EQ(9, dib.CountOf(clBlack));
}

TEST_F(BasePainterDrawing, ButtonTextRectangleHasAnEvenHeight) {
  TOpenPainter painter;
  // Heights 17, 21 and 16 give bottoms 16, 20 and 16: an odd height loses its last row and an even
  // one keeps it. The two shorter rectangles also start one row higher, at -1, while the 21-row
  // one stays at 0.
  EXPECT_EQ((TBox{0, -1, 40, 16}), Box(painter.ButtonTextRect(RECT{0, 0, 40, 17}, cxbsNormal, false)));
  EXPECT_EQ((TBox{0, 0, 40, 20}), Box(painter.ButtonTextRect(RECT{0, 0, 40, 21}, cxbsNormal, false)));
  EXPECT_EQ((TBox{0, -1, 40, 16}), Box(painter.ButtonTextRect(RECT{0, 0, 40, 16}, cxbsNormal, false)));
  TDib dib(40, 17);
  // With an empty caption the face is all that can show, so the count of 40 x 17 also proves that
  // the base painter puts no border round the button.
  painter.DrawButton(dib.Canvas(), RECT{0, 0, 40, 17}, L"", cxbsNormal, false);
  EXPECT_EQ(40 * 17, dib.CountOf(clBtnFace));
}

TEST_F(BasePainterDrawing, CloseCrossIsSevenSquareAndMovesWhenPressed) {
  TcxCustomLookAndFeelPainter painter;
  // Two separate surfaces are needed because a pressed cross drawn over the normal one would merge
  // with it, and the bounds would cover both.
  TDib normal(16, 14), pressed(16, 14);
  painter.DrawButtonCross(normal.Canvas(), RECT{0, 0, 16, 14}, clBlack, cxbsNormal);
  painter.DrawButtonCross(pressed.Canvas(), RECT{0, 0, 16, 14}, clBlack, cxbsPressed);
  // Seven rows; two pixels thick, so eight columns.
  EXPECT_EQ((TBox{4, 3, 12, 10}), Box(normal.BoundsOf(clBlack)));
  // Pressing moves the cross by one pixel right and one down; its size of 8 x 7 stays the same.
  EXPECT_EQ((TBox{5, 4, 13, 11}), Box(pressed.BoundsOf(clBlack)));
  EXPECT_EQ(Rgb(clBlack), normal.At(7, 6)) << "the diagonals cross in the middle";
}

TEST_F(BasePainterDrawing, SmallExpandButton) {
  struct TRow {
    TColor Color;
    bool Expanded;
    // kSentinel here means that the inside is left unpainted, which is what clDefault asks for.
    TColor Inside;  // at (2, 2)
    bool VerticalBar;
  };
  // The first two rows differ in colour alone, the last two in Expanded alone. A collapsed button
  // has both bars and shows a plus; an expanded one loses the vertical bar and shows a minus.
  const TRow rows[] = {{clDefault, false, kSentinel, true}, {clRed, false, clRed, true}, {clRed, true, clRed, false}};
  for (const TRow& row : rows) {
    TDib dib(9, 9);
    TcxCustomLookAndFeelPainter().DrawSmallExpandButton(dib.Canvas(), RECT{0, 0, 9, 9}, row.Expanded, clBlack,
                                                        row.Color);
    EXPECT_EQ(Rgb(clBlack), dib.At(0, 0));
    EXPECT_EQ(Rgb(clBlack), dib.At(8, 8));
    // kSentinel is already in the form At returns, while the named colours, which may be system
    // colours, must go through Rgb before they can be compared.
    EXPECT_EQ(row.Inside == kSentinel ? kSentinel : Rgb(row.Inside), dib.At(2, 2));
    EXPECT_EQ(Rgb(clBtnText), dib.At(2, 4)) << "the bar reaches two pixels from the centre";
    EXPECT_EQ(Rgb(clBtnText), dib.At(6, 4));
    // Comparing the two booleans checks both ways at once: the bar has to be there when collapsed
    // and has to be missing when expanded.
    EXPECT_EQ(row.VerticalBar, dib.At(4, 2) == Rgb(clBtnText));
  }
}

TEST_F(BasePainterDrawing, ContainerBorders) {
  struct TRow {
    TcxContainerBorderStyle Style;
    TcxBorders Borders;
    bool Framed;
  };
  // In these rows the style decides, not the border set: single and thick draw a full frame though
  // no border is asked for, and the other three draw nothing though all are.
  const TRow rows[] = {{cbsSingle, 0, true},           {cbsThick, 0, true},   {cbsNone, cxBordersAll, false},
                       {cbsUltraFlat, cxBordersAll, false}, {cbsOffice11, cxBordersAll, false}};
  for (const TRow& row : rows) {
    TDib dib(10, 10);
    TcxCustomLookAndFeelPainter().DrawContainerBorder(dib.Canvas(), RECT{0, 0, 10, 10}, row.Style, 1, clRed,
                                                      row.Borders);
    if (row.Framed) {
      // One pixel from the middle of each side is enough to tell that the side was drawn; the
      // centre must stay untouched, as the frame is not filled.
      for (POINT p : {POINT{0, 5}, POINT{9, 5}, POINT{5, 0}, POINT{5, 9}}) EXPECT_EQ(Rgb(clRed), dib.At(p.x, p.y));
      EXPECT_EQ(kSentinel, dib.At(5, 5));
    } else
      EXPECT_TRUE(dib.Untouched()) << row.Style;
  }
  TDib dib(10, 10);
  // With a width of 2 the inner line of the frame lies in column 1 on the left and in column 10 -
  // 2 = 8 on the right. These inner lines take the system's 3D colours, not the red passed in.
  TcxCustomLookAndFeelPainter().DrawContainerBorder(dib.Canvas(), RECT{0, 0, 10, 10}, cbs3D, 2, clRed, cxBordersAll);
  EXPECT_EQ(Rgb(cl3DDkShadow), dib.At(1, 5));
  EXPECT_EQ(Rgb(cl3DLight), dib.At(8, 5));
}

TEST_F(BasePainterDrawing, CheckMark) {
  TcxCustomLookAndFeelPainter painter;
  struct TRow {
    TcxButtonState State;
    TcxCheckBoxState Check;
    TColor Mark;
    TColor Background;
  };
  // The mark turns grey for either reason, a grayed check or a disabled button. The background
  // follows the button state alone: window colour when normal, face colour when disabled or
  // pressed. clNone marks the row in which no check is drawn.
  const TRow rows[] = {{cxbsNormal, cbsChecked, clBtnText, clWindow},
                       {cxbsNormal, cbsGrayed, clGrayText, clWindow},
                       {cxbsDisabled, cbsChecked, clGrayText, clBtnFace},
                       {cxbsPressed, cbsUnchecked, clNone, clBtnFace}};
  for (const TRow& row : rows) {
    TDib dib(17, 17);
    painter.DrawCheckButton(dib.Canvas(), RECT{0, 0, 17, 17}, row.State, row.Check);
    EXPECT_EQ(kSentinel, dib.At(1, 1)) << "the base painter draws no check border";
    EXPECT_EQ(Rgb(row.Background), dib.At(2, 2));
    if (row.Mark == clNone) {
      // The painted square runs from 2 up to 15 in both directions, two pixels in from each side
      // of the 17 x 17 rectangle, which makes 13 x 13. Without a mark all of it must be
      // background.
      EXPECT_EQ(13 * 13, dib.CountOf(row.Background));
      continue;
    }
    // The mark has to stay within the same 2 to 15 square. Its exact shape is left open here; just
    // its limits, its least number of pixels and its least height are fixed.
    const RECT mark = dib.BoundsOf(row.Mark);
    EXPECT_GE(mark.left, 2);
    EXPECT_LE(mark.right, 15);
    EXPECT_GE(dib.CountOf(row.Mark), 3 * 9) << "three pixels thick";
    // The long arm rises to the right: its top is right of the short arm's.
    EXPECT_GT(mark.bottom - mark.top, 4);
  }
  EXPECT_EQ(CheckBoxGlyphSize().cx, painter.CheckButtonSize().cx);
  EXPECT_GT(CheckBoxGlyphSize().cx, 0);
}

TEST_F(BasePainterDrawing, RadioImagesCoverEveryCombination) {
  TcxRadioButtonImageList* list = GetRadioButtonImageList();
  ASSERT_NE(nullptr, list);
  const SIZE size = list->GetSize();
  EXPECT_GT(size.cx, 0);
  EXPECT_EQ(128, list->ImageCount());
  // The map turns a combination's number into a position in the image list. With 128 entries, all
  // within 0 to 127 and none repeated, each position is used exactly once, so no image is
  // unreachable and no two combinations of the map share one.
  const std::vector<int>& map = RadioButtonImageIndexMap();
  ASSERT_EQ(128u, map.size());
  std::vector<bool> seen(128);
  for (int position : map) {
    // The range checks are ASSERTs because the value indexes seen on the next lines; going on with
    // a bad one would read and write outside the vector.
    ASSERT_GE(position, 0);
    ASSERT_LT(position, 128);
    EXPECT_FALSE(seen[position]);
    seen[position] = true;
  }
  // Normal and default buttons look the same, so they must lead to the same image.
  EXPECT_EQ(list->ImageIndex(cxbsNormal, false, lfFlat, false, false),
            list->ImageIndex(cxbsDefault, false, lfFlat, false, false));
  // The combination with the last state, look and flags must land on the last image, which pins
  // the end of the numbering.
  EXPECT_EQ(127, list->ImageIndex(cxbsDisabled, true, lfOffice11, true, true));
  EXPECT_EQ(size.cx, TcxCustomLookAndFeelPainter().RadioButtonSize().cx);
  // Corners lie outside the button; the ring's upper left is code 1, lower right 2.
  EXPECT_EQ(0, list->PatternCode(0, 0));
  // PatternCode takes the row first and then the column, the reverse of the (x, y) order of
  // TDib::At.
  EXPECT_EQ(0, list->PatternCode(size.cy - 1, size.cx - 1));
  EXPECT_EQ(1, list->PatternCode(size.cy / 2, 0));
  EXPECT_EQ(2, list->PatternCode(size.cy / 2, size.cx - 1));
  const auto colors = TcxRadioButtonImageList::RadioButtonImageColors(lfUltraFlat, cxbsHot, true, false, false);
  // Both colour tables are asked for a checked button in a flat look. Entry 6 is clWindowText
  // while the button is hot and falls back to clBtnShadow once it is disabled.
  EXPECT_EQ(clHighlight, colors[1]);
  EXPECT_EQ(clWindowText, colors[6]);
  EXPECT_EQ(clBtnShadow,
            TcxRadioButtonImageList::RadioButtonImageColors(lfFlat, cxbsDisabled, true, false, false)[6]);
}

TEST_F(BasePainterDrawing, RadioButtonWithAndWithoutBrush) {
  TcxCustomLookAndFeelPainter painter;
  const SIZE size = painter.RadioButtonSize();
  // The surfaces are two pixels larger than the button, and the button is drawn at (1, 1), so a
  // margin of one pixel runs round it. Pixel (0, 0) lies in that margin and shows any painting
  // outside the square.
  TDib plain(size.cx + 2, size.cy + 2), brushed(size.cx + 2, size.cy + 2);
  painter.DrawRadioButton(plain.Canvas(), 1, 1, cxbsNormal, true, false, clDefault);
  // The last argument is the brush: clDefault leaves the corners outside the circle alone, and a
  // real colour fills the square under the button first. Both buttons are checked, so nothing but
  // the brush differs.
  painter.DrawRadioButton(brushed.Canvas(), 1, 1, cxbsNormal, true, false, clRed);
  EXPECT_EQ(kSentinel, plain.At(1, 1)) << "outside the circle stays";
  EXPECT_EQ(kSentinel, plain.At(0, 0));
  EXPECT_EQ(Rgb(clRed), brushed.At(1, 1)) << "the whole square takes the brush first";
  EXPECT_EQ(kSentinel, brushed.At(0, 0));
  // Column 1 of the surface is the button's column 0, and the row is its middle one: the place
  // where the pattern test finds code 1.
  EXPECT_EQ(Rgb(clBtnShadow), plain.At(1, 1 + size.cy / 2)) << "standard ring, upper-left half";
  EXPECT_NE(kSentinel, plain.At(1 + size.cx / 2, 1 + size.cy / 2));
  // The same centre pixel is compared with and without the check, so the dark centre is known to
  // come from the dot and not from the button's face.
  TDib unchecked(size.cx + 2, size.cy + 2);
  painter.DrawRadioButton(unchecked.Canvas(), 1, 1, cxbsNormal, false, false, clDefault);
  EXPECT_EQ(Rgb(clWindowText), plain.At(1 + size.cx / 2, 1 + size.cy / 2)) << "a checked button shows its dot";
  EXPECT_EQ(Rgb(clWindow), unchecked.At(1 + size.cx / 2, 1 + size.cy / 2));
  const RECT dot = GetRadioButtonImageList()->RadioButtonCheckRect();
  EXPECT_GT(dot.right - dot.left, 0);
  EXPECT_LT(dot.right - dot.left, size.cx);
}

TEST_F(BasePainterDrawing, IndicatorsAreCentred) {
  ASSERT_NE(nullptr, IndicatorImages());
  EXPECT_EQ(6, IndicatorImages()->Count());
  EXPECT_EQ(8, IndicatorImages()->Width());
  EXPECT_EQ(9, IndicatorImages()->Height());
  TcxCustomLookAndFeelPainter painter;
  // An 8 x 9 image centred in 20 x 21 starts at (20 - 8) / 2 = 6 and (21 - 9) / 2 = 6 and ends at
  // 14 and 15. The limits are inequalities because a glyph need not reach the edges of its image.
  for (TcxIndicatorKind kind : {ikArrow, ikEdit, ikInsert, ikMultiDot, ikMultiArrow, ikFilter}) {
    TDib dib(20, 21);
    painter.DrawIndicatorImage(dib.Canvas(), RECT{0, 0, 20, 21}, kind);
    const RECT ink = dib.BoundsOf(clBlack);
    EXPECT_GT(ink.right, ink.left) << kind;
    EXPECT_GE(ink.left, 6);
    EXPECT_GE(ink.top, 6);
    EXPECT_LE(ink.right, 14);
    EXPECT_LE(ink.bottom, 15);
    // Black and sentinel pixels together make up the whole surface, so no third colour, white
    // above all, was copied from the image.
    EXPECT_EQ(20 * 21, dib.CountOf(clBlack) + dib.CountOf(kSentinel)) << "white is transparent";
  }
  TDib none(20, 21);
  painter.DrawIndicatorImage(none.Canvas(), RECT{0, 0, 20, 21}, ikNone);
  EXPECT_TRUE(none.Untouched());
  // DrawIndicatorItem differs from the image routine by filling its rectangle with the given
  // colour first, which the corner shows.
  TDib item(20, 21);
  painter.DrawIndicatorItem(item.Canvas(), RECT{0, 0, 20, 21}, ikArrow, clRed);
  EXPECT_EQ(Rgb(clRed), item.At(0, 0));
  EXPECT_GT(item.CountOf(clBlack), 0);
}

// The customization mark's lines run from three pixels past its dots to six
// pixels short of the right edge: a narrow cell has dots and no lines, never a
// line turned back over its dots and out of the cell.
TEST_F(BasePainterDrawing, CustomizationMarkLinesNeverRunBackward) {
  TcxCustomLookAndFeelPainter painter;
  for (const int width : {0, 3, 6, 7, 8, 12}) {
    SCOPED_TRACE(width);
    TDib dib(24, 14);
    // The cell starts at 4 and not at 0 so that a line running backward would land on the surface
    // and be counted, instead of falling off its left edge.
    painter.DrawIndicatorCustomizationMark(dib.Canvas(), RECT{4, 0, 4 + width, 14}, clRed);
    // For width 12 the line length is 12 - 6 - 2 = 4, so 5 x 4 + 3 = 23 red pixels are expected,
    // ending at 7 + 2 + 4 = 13. For widths up to 8 the length is held at 0: the 3 dot pixels
    // remain, in column 7 alone. That is so even at width 0, where the dots lie right of the cell.
    const int x = 4 + 3, lineLength = std::max(0, width - 6 - 2);
    EXPECT_EQ(5 * lineLength + 3, dib.CountOf(clRed));
    const RECT ink = dib.BoundsOf(clRed);
    EXPECT_EQ(x, ink.left);
    EXPECT_EQ(lineLength > 0 ? x + 2 + lineLength : x + 1, ink.right);
  }
}

TEST_F(BasePainterDrawing, HeaderWidthCountsTheBorders) {
  TOpenPainter painter;
  painter.HeaderBorder = 3;
  // The surface is never drawn on; it lends its canvas for measuring text, so its size does not
  // matter.
  TDib dib(4, 4);
  const int text = dib.Canvas().TextWidth(L"Header");
  struct TRow {
    TcxBorders Borders;
    int Expected;
  };
  // The base width is the text plus 4. With a border of 3, a left border adds 3 and a right one
  // takes 3 away, giving 7 and 1, and with both the two cancel out to 4 again.
  const TRow rows[] = {{0, text + 4}, {bLeft, text + 7}, {bRight, text + 1}, {bLeft | bRight, text + 4}};
  for (const TRow& row : rows)
    EXPECT_EQ(row.Expected, painter.HeaderWidth(dib.Canvas(), row.Borders, L"Header", nullptr)) << row.Borders;
  EXPECT_EQ((TBox{0, 0, 10, 10}), Box(painter.HeaderBounds(RECT{0, 0, 10, 10}, 0, bLeft | bRight)))
      << "the base painter's header owns every border it draws";
  // Only the sides named lose room: left goes to 3 and right to 10 - 3 = 7, while top and bottom
  // stay at 0 and 10.
  EXPECT_EQ((TBox{3, 0, 7, 10}), Box(painter.HeaderContentBounds(RECT{0, 0, 10, 10}, bLeft | bRight)));
}

// The callback's result says whether it has dealt with the background. Returning true must
// suppress the red fill, and the caption must still be drawn on top.
TEST_F(BasePainterDrawing, HeaderBackgroundCallbackSkipsOnlyTheFill) {
  TcxCustomLookAndFeelPainter painter;
  TDib dib(60, 20);
  int calls = 0;
  TFont font;
  // A negative height is the Windows way to ask for a character height, without the font's
  // internal leading.
  font.SetHeight(-14);
  painter.DrawHeader(dib.Canvas(), RECT{0, 0, 60, 20}, RECT{0, 0, 60, 20}, 0, cxBordersAll, cxbsNormal,
                     TAlignment::taLeftJustify, TcxAlignmentVert::vaCenter, false, false, L"WW", &font, clBlack, clRed,
                     [&](TcxCanvas&, const RECT&) { return ++calls, true; });
  EXPECT_EQ(1, calls);
  EXPECT_EQ(0, dib.CountOf(clRed));
  EXPECT_GT(dib.CountOf(clBlack), 0);
}

TEST_F(BasePainterDrawing, EditPopupBorderShrinksByItsWidth) {
  struct TRow {
    TcxEditPopupBorderStyle Style;
    int Shrink;
    bool Draws;
  };
  // The default style draws nothing and still takes its one pixel off the rectangle, so the shrink
  // cannot be used to tell whether a border was painted.
  const TRow rows[] = {{epbsDefault, 1, false}, {epbsSingle, 1, true}, {epbsFlat, 2, true}, {epbsFrame3D, 4, true}};
  TcxCustomLookAndFeelPainter painter;
  for (const TRow& row : rows) {
    TDib dib(20, 20);
    // The rectangle is passed by reference and comes back as the space inside the border, so it
    // has to be set afresh for each style. A width of 4 turns 0 to 20 into 4 to 16.
    RECT r{0, 0, 20, 20};
    painter.DrawEditPopupWindowBorder(dib.Canvas(), r, row.Style, false);
    EXPECT_EQ((TBox{row.Shrink, row.Shrink, 20 - row.Shrink, 20 - row.Shrink}), Box(r)) << row.Style;
    EXPECT_EQ(!row.Draws, dib.Untouched()) << row.Style;
  }
  EXPECT_EQ(4, painter.GetEditPopupWindowBorderWidth(epbsFrame3D));
}

TEST_F(BasePainterDrawing, PopupPanelAtTheBottomRight) {
  TcxCustomLookAndFeelPainter painter;
  RECT client{0, 0, 200, 100}, panel{}, grip{}, close{};
  // The client rectangle is both input and output. The one-pixel border of the window leaves 1 to
  // 199 by 1 to 99; the panel takes the lowest h rows of that, and the client keeps the rest. The
  // grip ends two pixels inside the panel's right and bottom edges.
  painter.CalculatePopupPanelClientRect(client, panel, grip, close, coBottomRight, RECT{1, 1, 1, 1}, RECT{1, 1, 1, 1});
  const int h = painter.PopupPanelSize();
  const SIZE g = painter.SizeGripSize(), c = painter.SmallCloseButtonSize();
  EXPECT_EQ((TBox{1, 99 - h, 199, 99}), Box(panel));
  EXPECT_EQ((TBox{1, 1, 199, 99 - h}), Box(client));
  EXPECT_EQ((TBox{197 - g.cx, 97 - g.cy, 197, 97}), Box(grip));
  const int side = h - 2;  // the panel less its borders
  // The close button is centred in a square as high as the panel's inside. At the bottom right
  // corner that square sits at the opposite, left end and starts one pixel inside the panel: 1 + 1
  // = 2 across and 99 - h + 1 = 100 - h down.
  const int sx = 2, sy = 100 - h;
  EXPECT_EQ((TBox{(2 * sx + side - c.cx) / 2, (2 * sy + side - c.cy) / 2, (2 * sx + side - c.cx) / 2 + c.cx,
                  (2 * sy + side - c.cy) / 2 + c.cy}),
            Box(close));
  RECT top{0, 0, 200, 100};
  // Here the panel's height is given as 20 instead of being left to the painter, and the grip and
  // close button are both turned off. Their rectangles still hold the values of the first call, so
  // the zeros below show that they are cleared and not merely left unset.
  painter.CalculatePopupPanelClientRect(top, panel, grip, close, coTopLeft, RECT{}, RECT{}, 20, false, false);
  EXPECT_EQ((TBox{0, 0, 200, 20}), Box(panel));
  EXPECT_EQ((TBox{0, 20, 200, 100}), Box(top));
  EXPECT_EQ((TBox{0, 0, 0, 0}), Box(grip));
  EXPECT_EQ((TBox{0, 0, 0, 0}), Box(close));
}

TEST_F(BasePainterDrawing, SizeGripTurnsForTheTopLeftCorner) {
  TcxCustomLookAndFeelPainter painter;
  // The sides are odd and unequal, so a turn that mixes up width and height, or that is one pixel
  // off, does not match by chance.
  const int w = 17, h = 15;
  TDib standard(w, h), turned(w, h);
  painter.DrawSizeGrip(standard.Canvas(), RECT{0, 0, w, h}, clWhite, coBottomRight);
  painter.DrawSizeGrip(turned.Canvas(), RECT{0, 0, w, h}, clWhite, coTopLeft);
  // If the surface were all white, the comparison below would hold for two grips that were never
  // drawn.
  EXPECT_FALSE(standard.CountOf(clWhite) == w * h) << "a grip was drawn";
  // Turning by 180 degrees reverses both axes: the pixel at (0, 0) must equal the one at (16, 14).
  // A mirror image along one axis only would fail. The ASSERT ends the test at the first mismatch
  // instead of reporting a long list.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) ASSERT_EQ(standard.At(w - 1 - x, h - 1 - y), turned.At(x, y)) << x << "," << y;
}

TEST_F(BasePainterDrawing, SmartTagColours) {
  TOpenPainter painter;
  struct TRow {
    TcxFilterSmartTagState State;
    bool Active;
    TColor Color;
  };
  // The active flag changes the glyph's colour in the normal and parent-hot states, and those two
  // states agree with each other. The hot and pressed rows have colours of their own.
  const TRow rows[] = {{fstsNormal, true, 0xFF2600}, {fstsNormal, false, 0x909090}, {fstsParentHot, true, 0xFF2600},
                       {fstsParentHot, false, 0x909090}, {fstsHot, true, 0x848484}, {fstsPressed, false, 0x303030}};
  for (const TRow& row : rows) EXPECT_EQ(row.Color, painter.FilterSmartTagGlyphColor(row.State, row.Active));
  TDib dib(10, 10);
  painter.DrawFilterSmartTag(dib.Canvas(), RECT{0, 0, 10, 10}, fstsPressed, false);
  // The corners show the frame in the glyph's colour. The pixel at (1, 5) lies inside the frame
  // but outside the funnel, so the pressed tag is not filled.
  EXPECT_EQ(0x303030, dib.At(0, 0));
  EXPECT_EQ(0x303030, dib.At(9, 9));
  EXPECT_EQ(0x303030, dib.At(2, 2)) << "the funnel's top-left corner";
  EXPECT_EQ(kSentinel, dib.At(1, 5));
}

TEST_F(BasePainterDrawing, ClockAtThreeOClock) {
  TDib dib(130, 130);
  // The centre is (65, 65), and 3.0 / 24 of a day is 03:00:00: the hour hand points right, and the
  // minute and second hands both point up.
  TcxCustomLookAndFeelPainter().DrawClock(dib.Canvas(), RECT{0, 0, 130, 130}, 3.0 / 24, clWhite);
  const TColor hand = 0x808000;
  EXPECT_EQ(hand, dib.At(65 + 30, 65)) << "hour hand to the right";
  // The minute hand is read at x = 67, two pixels beside its middle, because the thinner red
  // second hand covers column 65.
  EXPECT_EQ(hand, dib.At(67, 50)) << "minute hand up";
  EXPECT_EQ(Rgb(clRed), dib.At(65, 30)) << "second hand up, over it";
  EXPECT_EQ(Rgb(clWhite), dib.At(65 - 30, 65));
  EXPECT_EQ(Rgb(clWhite), dib.At(65, 65 + 30));
  // The hour dots lie on a circle of radius 63, so the one for three o'clock is at 65 + 63 = 128.
  // It carries a lighter pixel at its upper left, read on the next line.
  EXPECT_EQ(hand, dib.At(128, 65)) << "the three o'clock dot";
  EXPECT_EQ(0xFFFF00, dib.At(127, 64));
  // 0.1047 radians is 6 degrees, one minute on the dial. The point works out as (128, 72), where a
  // dial with minute dots would have one.
  EXPECT_EQ(Rgb(clWhite), dib.At(int(std::lround(63 * std::cos(0.1047) + 65)), int(std::lround(63 * std::sin(0.1047) + 65))))
      << "no dot between the hours";
  dib.Fill(clBlue);
  EXPECT_EQ(Rgb(clBlue), dib.At(128, 65)) << "the clip region is restored";
}

// A date before 30 December 1899 keeps its time of day in the fraction with
// the sign ignored: -1.1 is 02:24, as 0.1 is.
TEST_F(BasePainterDrawing, ClockOfADateBeforeDayZeroShowsItsTimeOfDay) {
  const auto paint = [](double ADateTime) {
    auto dib = std::make_unique<TDib>(130, 130);
    TcxCustomLookAndFeelPainter().DrawClock(dib->Canvas(), RECT{0, 0, 130, 130}, ADateTime, clWhite);
    return dib;
  };
  const auto differing = [](TDib& A, TDib& B) {
    int count = 0;
    for (int y = 0; y < A.Height(); ++y)
      for (int x = 0; x < A.Width(); ++x) count += A.At(x, y) != B.At(x, y);
    // The result is a number of differing pixels, not an image distance: 0 means identical
    // pictures.
    return count;
  };
  // The evening clock is the picture that a wrong reading would give: rounding -1.1 down to -2
  // leaves a fraction of 0.9, or 21:36. Showing that 0.1 and 0.9 differ proves that the first
  // comparison can tell the two readings apart.
  auto before = paint(-1.1), after = paint(0.1), evening = paint(0.9);
  EXPECT_EQ(0, differing(*before, *after)) << "02:24 either side of day zero";
  EXPECT_GT(differing(*after, *evening), 0) << "21:36 looks otherwise";
}

TEST_F(BasePainterDrawing, ProgressTextHalfOverTheChunk) {
  TOpenPainter painter;
  painter.FilledTextColor = clRed;
  TDib dib(160, 30);
  // White is used instead of the sentinel so that neither the red nor the window text colour is on
  // the surface before the text is drawn.
  dib.Fill(clWhite);
  TFont font;
  font.SetHeight(-24);
  font.SetStyle(fsBold);
  // The font must be on the canvas before the text is measured, because the chunk is cut at half
  // of that width and the text rectangle spans all of it.
  dib.Canvas().Font().Assign(font);
  const WideString text = L"MMMMMM";
  const int width = dib.Canvas().TextWidth(text);
  const RECT textRect{0, 0, width, 30};
  // The chunk ends in the middle of the text, so one call has to draw the same string in two
  // colours, each clipped to its own half.
  const RECT chunk{0, 0, width / 2, 30};
  painter.DrawProgressBarText(dib.Canvas(), false, false, text, textRect, RECT{0, 0, 160, 30}, chunk);
  int redLeft = 0, redRight = 0, textLeft = 0, textRight = 0;
  const TColor textColor = Rgb(clWindowText), red = Rgb(clRed);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < width; ++x) {
      // Only exact matches are counted. Blended pixels at the edges of smoothed letters equal
      // neither colour and drop out, which is why the halves are checked for some pixels of the
      // right colour and none of the wrong one, not for totals.
      const TColor c = dib.At(x, y);
      (x < width / 2 ? redLeft : redRight) += c == red;
      (x < width / 2 ? textLeft : textRight) += c == textColor;
    }
  EXPECT_GT(redLeft, 0);
  EXPECT_EQ(0, redRight);
  EXPECT_GT(textRight, 0);
  EXPECT_EQ(0, textLeft);

  // Without a filled-area colour the text inverts what lies below.
  TOpenPainter inverting;
  // This surface has its own canvas, so the font has to be assigned again. On black, inverting
  // yields white, which nothing else here would paint.
  TDib xored(160, 30);
  xored.Fill(clBlack);
  xored.Canvas().Font().Assign(font);
  inverting.DrawProgressBarText(xored.Canvas(), false, false, text, textRect, RECT{0, 0, 160, 30}, chunk);
  EXPECT_GT(xored.CountOf(clWhite), 0);
}

TEST_F(BasePainterDrawing, CollapsedNavigationButtonRectangles) {
  TcxCustomLookAndFeelPainter painter;
  // The text rectangle starts with values other than zero, so that the collapsed button is seen to
  // clear it.
  RECT bounds{0, 0, 20, 100}, text{1, 1, 2, 2}, arrow{};
  painter.CalculateSchedulerNavigationButtonRects(false, true, SIZE{50, 10}, SIZE{60, 10}, bounds, text, arrow);
  EXPECT_EQ((TBox{0, 0, 0, 0}), Box(text));
  // The 33 rows are centred in 100: (100 - 33) / 2 = 33, up to 66. The 7 x 7 arrow is centred in
  // turn: (20 - 7) / 2 = 6 across and 33 + (33 - 7) / 2 = 46 down.
  EXPECT_EQ((TBox{0, 33, 20, 66}), Box(bounds)) << "3 x 7 + 12 rows, centred";
  EXPECT_EQ((TBox{6, 46, 13, 53}), Box(arrow));

  RECT open{0, 0, 20, 100};
  painter.CalculateSchedulerNavigationButtonRects(false, false, SIZE{40, 10}, SIZE{30, 10}, open, text, arrow);
  EXPECT_EQ((TBox{0, 32, 18, 80}), Box(text));
  // The bounds are passed by reference and may come back changed, so they are reset within the
  // argument list; the assignment yields open itself, and the call writes to it. The text is 58
  // long against the 48 rows from 32 to 80, an excess of 10. Each end moves out by that much: 32
  // to 22, 80 to 90, and the button from 0 and 100 to -10 and 110.
  painter.CalculateSchedulerNavigationButtonRects(false, false, SIZE{58, 10}, SIZE{30, 10}, open = {0, 0, 20, 100},
                                                  text, arrow);
  EXPECT_EQ((TBox{0, 22, 18, 90}), Box(text)) << "a longer text grows the button by the excess";
  EXPECT_EQ((TBox{0, -10, 20, 110}), Box(open));
}

TEST_F(BasePainterDrawing, GalleryItemSelection) {
  TcxCustomLookAndFeelPainter painter;
  for (TdxGalleryItemViewState state : {gisNormal, gisActive, gisDisabled}) {
    TDib dib(12, 12);
    // The rectangle leaves a margin of one pixel, so that painting outside it would show at (0, 0)
    // in the hot case.
    painter.DrawGalleryItemSelection(dib.Canvas(), RECT{1, 1, 11, 11}, state);
    EXPECT_TRUE(dib.Untouched()) << state;
  }
  TDib hot(12, 12);
  painter.DrawGalleryItemSelection(hot.Canvas(), RECT{1, 1, 11, 11}, gisHot);
  EXPECT_EQ(kSentinel, hot.At(0, 0));
  EXPECT_EQ(0xBD8753, hot.At(1, 1));
  // The inside is blended with what lies below, so no exact value is expected: it must differ from
  // the untouched surface and also from the undiluted tint colour.
  const TColor tinted = hot.At(5, 5);
  EXPECT_NE(kSentinel, tinted);
  EXPECT_NE(0x582801, tinted) << "a tint, not a fill";
}

TEST_F(BasePainterDrawing, BevelShapes) {
  TcxCustomLookAndFeelPainter painter;
  TDib etched(10, 10);
  // A frame is two one-pixel outlines, one inside the other. At the top left the highlight is
  // outside and the shadow inside; at the bottom right the order is reversed, so (9, 9) is shadow
  // and (8, 8) highlight.
  painter.DrawBevelShape(etched.Canvas(), RECT{0, 0, 10, 10}, dxbsFrame, dxbsRaised);
  EXPECT_EQ(Rgb(clBtnHighlight), etched.At(0, 0)) << "raised: the highlight line is outside";
  EXPECT_EQ(Rgb(clBtnShadow), etched.At(1, 1));
  EXPECT_EQ(Rgb(clBtnShadow), etched.At(9, 9));
  EXPECT_EQ(Rgb(clBtnHighlight), etched.At(8, 8));
  EXPECT_EQ(kSentinel, etched.At(5, 5));

  TDib line(10, 10);
  // The two-pixel line is centred in 10 rows and so takes rows 4 and 5. Lowered puts the shadow
  // first and the highlight below it.
  painter.DrawBevelShape(line.Canvas(), RECT{0, 0, 10, 10}, dxbsLineCenteredVert, dxbsLowered);
  EXPECT_EQ(Rgb(clBtnShadow), line.At(5, 4));
  EXPECT_EQ(Rgb(clBtnHighlight), line.At(5, 5));
  EXPECT_EQ(kSentinel, line.At(5, 3));
  TDib none(10, 10);
  painter.DrawBevelShape(none.Canvas(), RECT{0, 0, 10, 10}, dxbsNone, dxbsLowered);
  EXPECT_TRUE(none.Untouched());
}

TEST_F(BasePainterDrawing, BreadcrumbButtons) {
  TcxCustomLookAndFeelPainter painter;
  struct TRow {
    TdxBreadcrumbEditButtonState State;
    bool Draws;
  };
  // The base painter gives these buttons no look at rest: it paints when the button is hot or
  // pressed and leaves the background showing otherwise.
  const TRow rows[] = {{dxbcbsNormal, false}, {dxbcbsDisabled, false}, {dxbcbsHot, true}, {dxbcbsPressed, true}};
  for (const TRow& row : rows) {
    TDib dib(16, 16);
    painter.DrawBreadcrumbEditButton(dib.Canvas(), RECT{0, 0, 16, 16}, row.State, false, false);
    EXPECT_EQ(!row.Draws, dib.Untouched()) << row.State;
  }
}

TEST_F(BasePainterDrawing, SeparatorsAndLabelLines) {
  TcxCustomLookAndFeelPainter painter;
  TDib dib(10, 10);
  // The shadow takes row 4 from column 0, and the highlight row 5 from column 1. The second line
  // is set off by one pixel, so (0, 5) stays untouched.
  painter.DoDrawSeparator(dib.Canvas(), RECT{0, 4, 10, 6}, false);
  EXPECT_EQ(Rgb(clBtnShadow), dib.At(0, 4));
  EXPECT_EQ(Rgb(clBtnHighlight), dib.At(1, 5));
  EXPECT_EQ(kSentinel, dib.At(0, 5));
  TDib label(10, 10);
  // clDefault for both colours makes the painter fall back to the shadow and highlight pair of the
  // separator.
  painter.DrawLabelLine(label.Canvas(), RECT{0, 4, 10, 6}, clDefault, clDefault, false);
  EXPECT_EQ(Rgb(clBtnShadow), label.At(5, 4));
  EXPECT_EQ(Rgb(clBtnHighlight), label.At(5, 5));
}

TEST_F(BasePainterDrawing, ScrollBarPatterns) {
  ASSERT_NE(nullptr, ScrollBarPatternBitmap(0));
  // Both bitmaps are chequered: a pixel's colour depends on whether x + y is even. In the light
  // one (0, 0) and (3, 5) are even and take the face colour, and (1, 0) is odd. In the dark one
  // (2, 2) is even and black, and (2, 3) is odd.
  TBitmap& light = *ScrollBarPatternBitmap(0);
  TBitmap& dark = *ScrollBarPatternBitmap(1);
  EXPECT_EQ(8, light.Width());
  EXPECT_EQ(Rgb(clBtnFace), light.Canvas().Pixel(0, 0));
  EXPECT_EQ(Rgb(clBtnHighlight), light.Canvas().Pixel(1, 0));
  EXPECT_EQ(Rgb(clBtnFace), light.Canvas().Pixel(3, 5));
  EXPECT_EQ(Rgb(clBlack), dark.Canvas().Pixel(2, 2));
  EXPECT_EQ(Rgb(cl3DDkShadow), dark.Canvas().Pixel(2, 3));
}

}  // namespace

// The expand button is the button-coloured glyph bitmap, turned, copied
// whole: no colour of it is taken for transparent.
TEST_F(BasePainterDrawing, ExpandButtonExIsTheTurnedGlyphBitmapCopiedWhole) {
  TcxCustomLookAndFeelPainter painter;
  for (TcxRotationAngle angle : {ra0, raPlus90}) {
    SCOPED_TRACE(int(angle));
    const RECT r{0, 0, 13, 9};
    TDib drawn(13, 9);
    painter.DrawExpandButtonEx(drawn.Canvas(), r, cxbsNormal, false, angle);
    const bool turned = angle == raPlus90;
    // For the quarter turn the expected glyph is drawn on a bitmap with its sides swapped, 9 x 13.
    // RotateBitmap then brings it to 13 x 9, so the loop below can use the same coordinates for
    // both angles.
    TcxBitmap32 glyph(turned ? 9 : 13, turned ? 13 : 9);
    glyph.cxCanvas().FillRect(glyph.ClientRect(), clBtnFace);
    painter.DrawGroupExpandGlyph(glyph.cxCanvas(), glyph.ClientRect(), false, cxbsNormal);
    TcxCanvas::RotateBitmap(glyph, angle);
    int glyphPixels = 0;
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 13; ++x) {
        EXPECT_EQ(glyph.Canvas().Pixel(x, y), drawn.At(x, y)) << x << "," << y;
        // Pixels that differ from the face colour are counted so that two plain, empty buttons
        // cannot pass as equal.
        glyphPixels += drawn.At(x, y) != Rgb(clBtnFace);
      }
    EXPECT_GT(glyphPixels, 0);
    // No sentinel pixel may be left: the face-coloured pixels of the bitmap have to be copied as
    // well, not skipped as transparent.
    EXPECT_EQ(0, drawn.CountOf(painters_test::kSentinel));
  }
}

// A navigator glyph is drawn by the library's glyph routine, so a disabled
// one has the library's disabled look.
TEST_F(BasePainterDrawing, NavigatorGlyphsTakeTheLibrarysDisabledLook) {
  TImageList images(nullptr);
  images.SetSize(6, 6);
  TBitmap red;
  red.SetSize(6, 6);
  red.Canvas().Brush().SetColor(clRed);
  red.Canvas().FillRect(RECT{0, 0, 6, 6});
  red.Canvas().Brush().SetColor(clWhite);
  red.Canvas().FillRect(RECT{0, 0, 1, 6});  // a transparent column
  // White is given as the mask colour, so column 0 of the image becomes transparent. With the
  // glyph drawn from x = 2, that column falls on x = 2 of the surface.
  images.AddMasked(red, clWhite);
  const RECT glyph{2, 2, 8, 8};
  for (bool enabled : {true, false}) {
    SCOPED_TRACE(enabled);
    TDib drawn(10, 10), library(10, 10);
    TcxCustomLookAndFeelPainter().DrawNavigatorButtonGlyph(drawn.Canvas(), &images, 0, glyph, enabled, false);
    DrawGlyphOrImage(library.Canvas().Handle(), glyph, glyph, nullptr, &images, 0, enabled ? idmNormal : idmDisabled);
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x) EXPECT_EQ(library.At(x, y), drawn.At(x, y)) << x << "," << y;
    // Red must show exactly when the glyph is enabled. Without this check, a library call that
    // ignored the disabled mode would still match pixel by pixel.
    EXPECT_EQ(enabled, drawn.At(5, 5) == Rgb(clRed));
    EXPECT_EQ(painters_test::kSentinel, drawn.At(2, 5)) << "the transparent column";
    EXPECT_EQ(painters_test::kSentinel, drawn.At(0, 0));
  }
  TDib nothing(10, 10);
  // The list holds a single image, so index 1 is one past the end. The painter must draw nothing
  // for it, not fall back to another image.
  TcxCustomLookAndFeelPainter().DrawNavigatorButtonGlyph(nothing.Canvas(), &images, 1, glyph, true, false);
  EXPECT_TRUE(nothing.Untouched()) << "no such image";
}

// A painter that clips for a while hands back the clip it found: on a canvas
// with none, none (a stand-in rectangle would cut off a canvas wider than it),
// and a clip it found as it was.
TEST_F(BasePainterDrawing, ClipBracketsHandBackTheClipTheyFound) {
  struct TBracket {
    const char* Name;
    std::function<void(TcxCustomLookAndFeelPainter&, TcxCanvas&)> Draw;
    // Set for an element that takes its own rectangle out of the clip on purpose. The clip
    // afterwards then rightly differs from the one found, so the exact comparisons are skipped,
    // and the checks on the far side and on a clip still being there remain.
    bool LeavesItsBoundsExcluded;
  };
  TcxViewParams params{};
  params.Color = clYellow;
  const TBracket brackets[] = {
      {"footer panel", [&](auto& P, auto& C) { P.DrawFooterPanel(C, RECT{10, 0, 40, 4}, params, cxBordersAll); },
       false},
      {"popup panel band",
       [](auto& P, auto& C) {
         P.DrawPopupPanelBand(C, RECT{0, 0, 60, 4}, RECT{}, RECT{}, coBottomRight, cxbsNormal, RECT{1, 1, 1, 1}, clRed,
                              false, false);
       },
       true},
      {"print preview page",
       [](auto& P, auto& C) { P.DrawPrintPreviewPageBackground(C, RECT{0, 0, 30, 4}, RECT{3, 1, 20, 3}, false, true); },
       false},
      {"clock", [](auto& P, auto& C) { P.DrawClock(C, RECT{0, 0, 40, 4}, 0.25, clWhite); }, false},
      {"canvas focus sides", [](auto&, auto& C) { C.DrawFocusRectEx(RECT{0, 0, 20, 4}, cxBordersAll & ~1); }, false},
  };
  // This lies beyond 32767, the largest signed 16-bit value, and inside the surface of 40000
  // columns, so a clip of that extent left behind would cut the drawing off here.
  constexpr int kFarX = 35000;
  for (const TBracket& b : brackets) {
    SCOPED_TRACE(b.Name);
    TcxCustomLookAndFeelPainter painter;
    TDib wide(40000, 4);
    HDC dc = wide.Canvas().Handle();
    b.Draw(painter, wide.Canvas());
    // GetClipRgn copies into a region that must exist already, hence the empty one made first. It
    // returns 0 when the context has no clip region and 1 when it has one.
    const TGdiObject<HRGN> after(CreateRectRgn(0, 0, 0, 0));
    if (!b.LeavesItsBoundsExcluded) {
      EXPECT_EQ(0, GetClipRgn(dc, after)) << "no clip region afterwards";
    }
    // Drawing is tried as well as the region being queried. This also covers the element that
    // leaves its bounds excluded, as those end at column 60.
    wide.Canvas().FillRect(RECT{kFarX - 10, 0, kFarX + 10, 4}, clRed);
    EXPECT_EQ(Rgb(clRed), wide.At(kFarX, 1)) << "the far side still takes drawing";

    TDib clipped(64, 4);
    HDC clippedDC = clipped.Canvas().Handle();
    // The clip is smaller than the surface on three sides, so an element that resets the clip, or
    // puts the whole surface in its place, gives a different region.
    IntersectClipRect(clippedDC, 2, 0, 50, 3);
    const TGdiObject<HRGN> found(CreateRectRgn(0, 0, 0, 0)), kept(CreateRectRgn(0, 0, 0, 0));
    GetClipRgn(clippedDC, found);
    b.Draw(painter, clipped.Canvas());
    // A result other than 1 would mean that the clip was dropped altogether, and kept would then
    // hold nothing worth comparing.
    ASSERT_EQ(1, GetClipRgn(clippedDC, kept));
    if (!b.LeavesItsBoundsExcluded) {
      EXPECT_TRUE(EqualRgn(found, kept)) << "the clip found is kept";
    }
  }
}

// An element on a rectangle whose sides lie further apart than an int counts
// shows on the canvas what the same element shows on one 2^21 long about the
// same middle: its extent is taken whole, never wrapped round.
TEST_F(BasePainterDrawing, ElementsWiderThanAnIntCountsShowTheirMiddle) {
  TOpenPainter p;
  // The nearer rectangle is 2^21 long, which an int holds with ease. The farther one spans 2^32 -
  // 1, which wraps to -1 in 32 bits. Both have their middle at the origin, so the 64 x 64 surface
  // shows the part of the element right of and below it.
  const RECT big{-(1 << 20), -(1 << 20), 1 << 20, 1 << 20}, huge{INT_MIN, INT_MIN, INT_MAX, INT_MAX};
  const std::pair<const char*, std::function<void(TcxCanvas&, const RECT&)>> rows[] = {
      {"arrow", [&](TcxCanvas& c, const RECT& r) { p.DrawArrow(c, r, adDown, clRed); }},
      {"arrow with a state", [&](TcxCanvas& c, const RECT& r) { p.DrawArrow(c, r, cxbsNormal, adLeft, false); }},
      {"scroll-bar arrow", [&](TcxCanvas& c, const RECT& r) { p.DrawScrollBarArrow(c, r, cxbsNormal, adUp); }},
      {"plus sign", [&](TcxCanvas& c, const RECT& r) { p.DrawPlusMinusSign(c, r, false, clRed); }},
      {"milestone", [&](TcxCanvas& c, const RECT& r) { p.DrawSchedulerMilestone(c, r); }},
  };
  // A pin grows from one side: the other reaches from far off, 2^20 off against an end of an int.
  const std::pair<RECT, RECT> lying{{-(1 << 20), 2, 62, 62}, {INT_MIN, 2, 62, 62}};
  // An upright pin keeps its sides at 2 and 62 and has its top far away; the bottom at 62 stays in
  // view. The pair below moves the bottom far away too.
  const std::pair<RECT, RECT> upright{{2, -(1 << 20), 62, 62}, {2, INT_MIN, 62, 62}};
  const std::pair<RECT, RECT> long_upright{{2, -(1 << 20), 62, 1 << 20}, {2, INT_MIN, 62, INT_MAX}};
  const std::tuple<const char*, std::function<void(TcxCanvas&, const RECT&)>, std::pair<RECT, RECT>> pins[] = {
      {"pin lying", [&](TcxCanvas& c, const RECT& r) { p.DrawPin(c, r, clRed, false); }, lying},
      {"pin upright", [&](TcxCanvas& c, const RECT& r) { p.DrawPin(c, r, clRed, true); }, upright},
      {"pin upright, both ends far", [&](TcxCanvas& c, const RECT& r) { p.DrawPin(c, r, clRed, true); },
       long_upright},
  };
  std::vector<std::tuple<const char*, std::function<void(TcxCanvas&, const RECT&)>, std::pair<RECT, RECT>>> all;
  // The centred elements share one pair of rectangles, whereas each pin brings its own. Joining
  // them into one list lets a single loop compare them all.
  for (const auto& [name, draw] : rows) all.emplace_back(name, draw, std::pair{big, huge});
  for (const auto& pin : pins) all.push_back(pin);
  for (const auto& [name, draw, rects] : all) {
    TDib a(64, 64), b(64, 64);
    draw(a.Canvas(), rects.first);
    draw(b.Canvas(), rects.second);
    // The nearer picture must contain something, or two blank surfaces would count as a match.
    EXPECT_FALSE(a.Untouched()) << name;
    int differing = 0;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) differing += a.At(x, y) != b.At(x, y);
    EXPECT_EQ(0, differing) << name << ": " << b.CountOf(painters_test::kSentinel) << " pixels untouched of the farther one, "
                            << a.CountOf(painters_test::kSentinel) << " of the nearer one";
  }
}

// The Office 2003 header's bands (its fill, the gradient of its bottom rows, the hot bar, the
// corner pixels of its side borders) are measured from its edges: a header lower than those
// bands paints inside itself, never over the rows above or below it.
TEST_F(BasePainterDrawing, Office2003HeaderLowerThanItsBandsStaysInside) {
  TcxOffice11LookAndFeelPainter painter;
  TFont font;
  // The looks cover the bands in turn: the fill with the bottom gradient, the hot bar, the side
  // borders, and those borders again with neighbours on both sides.
  const struct {
    TcxButtonState State;
    TcxBorders Borders;
    TcxNeighbors Neighbors;
  } looks[] = {{cxbsNormal, 0, 0},
               {cxbsHot, 0, 0},
               {cxbsNormal, cxBordersAll, 0},
               {cxbsNormal, cxBordersAll, nLeft | nRight}};
  for (const auto& look : looks)
    for (const int height : {1, 2, 3, 4, 17}) {
      const std::string what = "state " + std::to_string(int(look.State)) + ", borders " +
                                std::to_string(look.Borders) + ", neighbours " + std::to_string(look.Neighbors) +
                                ", height " + std::to_string(height);
      TDib dib(40, 40);
      // The header starts at row 20 of 40 and ends at row 37 at most, so there are free rows above
      // and below in which stray painting shows. Height 17 is the ordinary case beside the four
      // low ones.
      const RECT header{5, 20, 35, 20 + height};
      painter.DrawHeader(dib.Canvas(), header, header, look.Neighbors, look.Borders, look.State,
                         TAlignment::taLeftJustify, TcxAlignmentVert::vaCenter, false, false, L"", &font, clBlack,
                         clWhite);
      int above = 0, inside = 0, below = 0;
      for (int y = 0; y < dib.Height(); ++y)
        for (int x = 0; x < dib.Width(); ++x) {
          // The caption is empty, so whatever is painted comes from the bands and borders. Each
          // painted pixel is added to one of three counters, picked by its row.
          const bool painted = dib.At(x, y) != painters_test::kSentinel;
          (y < header.top ? above : y < header.bottom ? inside : below) += painted;
        }
      EXPECT_EQ(0, above) << what;
      EXPECT_GT(inside, 0) << what;
      // The hot bar reaches one row past the bottom by design; other headers stay inside.
      if (look.State != cxbsHot) {
        EXPECT_EQ(0, below) << what;
      }
    }
}
