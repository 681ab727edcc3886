// The unit's module-wide state and drawing routines.
#include "Application.h"
#include "Forms.h"
#include "Maths.h"
#include "TreeListRoutines.h"
#include "TreeListTest.h"
#include "dxDropDownEdit.h"
#include "dxExUtils.h"
#include "dxUtils.h"

#include <climits>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace treelist_test {
namespace {

using tvk::TBitmap;

// A white 32-bit bitmap of Width x Height.
void WhiteBitmap(TBitmap& bitmap, int width, int height) {
  // At 32 bits a pixel keeps eight bits for each channel, so the colours the tests read back can
  // be compared exactly.
  bitmap.SetPixelFormat(tvk::TPixelFormat::pf32bit);
  bitmap.SetSize(width, height);
  RECT r{0, 0, width, height};
  // Tests call this again on one bitmap between cases; this fill is what wipes the previous
  // drawing.
  FillRect(bitmap.Canvas().Handle(), &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
}

// GetPixel answers CLR_INVALID for a point outside the bitmap, which would count as "not white" in
// the checks below, so callers keep their coordinates inside.
COLORREF Pixel(TBitmap& bitmap, int x, int y) { return GetPixel(bitmap.Canvas().Handle(), x, y); }
COLORREF Sys(int index) { return GetSysColor(index); }
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// Takes the unit down and up again, so the order matters: it ends with the unit started, the state
// it was found in and the one the other tests draw with.
TEST(TreeListUnit, StartUpTwiceThenShutDownMakesAndFreesEverythingOnce) {
  tvk::TreeListUnitShutdown();  // the environment started it
  EXPECT_FALSE(tvk::Screen().HasCursor(tvk::crdxTreeListDeleteCursor));
  EXPECT_EQ(nullptr, tvk::TreeListWorkBitmap());
  ASSERT_TRUE(tvk::TreeListUnitStartup());
  // The handle is kept to show that a second start-up leaves the cursor alone; loading it anew
  // would register a different handle.
  HCURSOR first = tvk::Screen().Cursors(tvk::crdxTreeListDragCopy);
  ASSERT_TRUE(tvk::TreeListUnitStartup());
  EXPECT_EQ(first, tvk::Screen().Cursors(tvk::crdxTreeListDragCopy));
  // The numbers are written out rather than named, so a changed cursor constant fails here.
  for (tvk::TCursor id : {-1124, -1131, -1132, -1133, -1134, -1135, -1136, -1137, -1138, -1139})
    EXPECT_TRUE(tvk::Screen().HasCursor(id)) << id;
  EXPECT_NE(nullptr, tvk::TreeListWorkBitmap());
  EXPECT_NE(nullptr, tvk::TreeListScreenDC());
  EXPECT_EQ(L"    Bands    ", tvk::TreeListUnitState().BandsText);
  EXPECT_EQ(L"   Headers   ", tvk::TreeListUnitState().HeadersText);
  EXPECT_EQ(L"Customize", tvk::TreeListUnitState().CustomizeText);
  // -1 marks a scroll timer that is not running; the timer test below relies on the same value.
  EXPECT_EQ(-1, tvk::TreeListUnitState().HorzScrollTimerId);
  tvk::TImageList* images = tvk::GetIndicatorImages();
  EXPECT_EQ(images, tvk::GetIndicatorImages());
  // One shutdown follows two start-ups and must free everything, so start-ups are not counted.
  tvk::TreeListUnitShutdown();
  EXPECT_FALSE(tvk::Screen().HasCursor(tvk::crdxTreeListMultiDragCopy));
  EXPECT_EQ(nullptr, tvk::TreeListWorkBitmap());
  EXPECT_EQ(nullptr, tvk::TreeListScreenDC());
  ASSERT_TRUE(tvk::TreeListUnitStartup());
}

// Each pattern is nine groups of five characters, one group per row. The image is drawn over white
// and read back row by row into a string of 45 characters in the same order.
TEST(TreeListUnit, IndicatorGlyphsAreThePatterns) {
  // Rows from the top, 'X' drawn, '.' transparent.
  const char* patterns[] = {
      "X.... XX... XXX.. XXXX. XXXXX XXXX. XXX.. XX... X....",
      "XX.XX ..X.. ..X.. ..X.. ..X.. ..X.. ..X.. ..X.. XX.XX",
      "..... ..X.. X.X.X .XXX. ..X.. .XXX. X.X.X ..X.. .....",
      "..... ..... ..X.. .XXX. .XXX. .XXX. ..X.. ..... .....",
      "X.... XX... ..X.. X..X. XX.XX X..X. ..X.. XX... X....",
  };
  tvk::TImageList* images = tvk::GetIndicatorImages();
  // The count and the size are asserted first because the loops below use 5 images of 5 by 9 as
  // fixed bounds.
  ASSERT_EQ(5, images->Count());
  ASSERT_EQ(5, images->Width());
  ASSERT_EQ(9, images->Height());
  for (int i = 0; i < 5; ++i) {
    TBitmap bitmap;
    WhiteBitmap(bitmap, 5, 9);
    images->Draw(bitmap.Canvas(), 0, 0, i);
    std::string drawn;
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 5; ++x) drawn += Pixel(bitmap, x, y) == kWhite ? '.' : 'X';
    std::string expected = patterns[i];
    // The blanks only part the rows for the reader; without them the pattern lines up with the
    // string read from the pixels.
    std::erase(expected, ' ');
    EXPECT_EQ(expected, drawn) << i;
  }
}

TEST(TreeListUnit, DrawImageCenteredDrawsOnlyImagesOfTheList) {
  tvk::TImageList* images = tvk::GetIndicatorImages();
  TBitmap bitmap;
  WhiteBitmap(bitmap, 15, 19);
  RECT all{0, 0, 15, 19};
  // With five images, 5 is the first index past the end and -1 lies just before the start; neither
  // may touch a pixel.
  for (int index : {5, -1}) {
    tvk::DrawImageCentered(bitmap.Canvas(), all, images, index);
    for (int y = 0; y < 19; ++y)
      for (int x = 0; x < 15; ++x) ASSERT_EQ(kWhite, Pixel(bitmap, x, y)) << index;
  }
  // The arrow's first pixel lands at ((15 - 5 + 1) div 2, (19 - 9 + 1) div 2).
  tvk::DrawImageCentered(bitmap.Canvas(), all, images, 0);
  // Both offsets come to 11 div 2 = 5, and the arrow's top left pixel is a drawn one. The white
  // neighbours to the left and above pin the glyph to exactly this place.
  EXPECT_NE(kWhite, Pixel(bitmap, 5, 5));
  EXPECT_EQ(kWhite, Pixel(bitmap, 4, 5));
  EXPECT_EQ(kWhite, Pixel(bitmap, 5, 4));
}

TEST(TreeListUnit, TreeButtonsSortMarksAndDropDownStates) {
  TBitmap bitmap;
  for (bool collapsed : {false, true}) {
    WhiteBitmap(bitmap, 20, 20);
    tvk::DrawTreeButton(bitmap.Canvas(), RECT{0, 0, 19, 20}, 10, nullptr, collapsed);
    // The box spans 5..13 across and 6..14 down; the bar is on row 10.
    EXPECT_EQ(Sys(COLOR_GRAYTEXT), Pixel(bitmap, 5, 6));
    // Column 8 of row 10 lies on the horizontal bar, which both states have.
    EXPECT_EQ(Sys(COLOR_WINDOWTEXT), Pixel(bitmap, 8, 10));
    // Two rows above the bar only the upright stroke of the plus can leave ink, so this pixel
    // tells a collapsed node from an expanded one.
    EXPECT_EQ(collapsed ? Sys(COLOR_WINDOWTEXT) : kWhite, Pixel(bitmap, 9, 8));
    WhiteBitmap(bitmap, 20, 20);
    // A 21 by 21 cell has its centre at (10, 10), so the frame's corner at (5, 5) is five pixels
    // out and (10, 8) is on the upright stroke.
    tvk::DrawFlatTreeButton(bitmap.Canvas().Handle(), RECT{0, 0, 21, 21}, collapsed);
    EXPECT_EQ(Sys(COLOR_3DDKSHADOW), Pixel(bitmap, 5, 5));
    EXPECT_EQ(Sys(COLOR_WINDOWTEXT), Pixel(bitmap, 10, 10));
    // Unlike the button above, the expanded flat one is expected to show the window colour inside
    // its box, not the white of the bitmap.
    EXPECT_EQ(collapsed ? Sys(COLOR_WINDOWTEXT) : Sys(COLOR_WINDOW), Pixel(bitmap, 10, 8));
  }
  // Up: the apex at the top; down: the wide edge at the top.
  for (bool up : {true, false}) {
    WhiteBitmap(bitmap, 16, 16);
    tvk::DrawSortMark(bitmap.Canvas().Handle(), RECT{0, 0, 16, 16}, up);
    // Counts the ink on row 4, the mark's top row: one or two pixels make an apex, seven or more
    // the wide edge.
    int inkOnTop = 0;
    for (int x = 0; x < 16; ++x) inkOnTop += Pixel(bitmap, x, 4) != kWhite;
    if (up) {
      EXPECT_TRUE(inkOnTop >= 1 && inkOnTop <= 2) << inkOnTop;
    } else {
      EXPECT_GE(inkOnTop, 7);
    }
  }
  struct TCase {
    int State;
    COLORREF Face;
    COLORREF Arrow;
  };
  // The state changes the face and the arrow, while the frame's corner is the shadow colour in all
  // three cases.
  const TCase cases[] = {{1, Sys(COLOR_BTNFACE), Sys(COLOR_BTNTEXT)},
                         {3, Sys(COLOR_BTNSHADOW), Sys(COLOR_WINDOW)},
                         {7, Sys(COLOR_BTNTEXT), Sys(COLOR_WINDOW)}};
  for (const TCase& c : cases) {
    WhiteBitmap(bitmap, 15, 15);
    tvk::DrawDropDownGlyph(bitmap.Canvas().Handle(), RECT{0, 0, 15, 15}, c.State);
    EXPECT_EQ(Sys(COLOR_BTNSHADOW), Pixel(bitmap, 0, 0)) << c.State;
    EXPECT_EQ(c.Face, Pixel(bitmap, 2, 2)) << c.State;
    // Column 7 is the middle of a box 15 wide, so the point falls in the arrow whatever its exact
    // width.
    EXPECT_EQ(c.Arrow, Pixel(bitmap, 7, 6)) << c.State;
  }
}

// A rectangle at the far end of the coordinates keeps its glyph or text there: a
// centre worked out where the sum wraps would bring it onto the canvas.
TEST(TreeListUnit, GlyphsOfRectanglesFarOffTheCanvasStayOffIt) {
  struct TRoutine {
    const char* Name;
    std::function<void(TBitmap&, const RECT&)> Draw;
  };
  // Routines with alignments or corners run through their variants, since each variant may work
  // out its position by a different sum. The tree button's row, R.top + 10, cannot overflow: the
  // largest top used is INT_MAX - 20.
  const TRoutine routines[] = {
      {"image", [](TBitmap& B, const RECT& R) { tvk::DrawImageCentered(B.Canvas(), R, tvk::GetIndicatorImages(), 0); }},
      {"tree button", [](TBitmap& B, const RECT& R) { tvk::DrawTreeButton(B.Canvas(), R, R.top + 10, nullptr, true); }},
      {"flat tree button", [](TBitmap& B, const RECT& R) { tvk::DrawFlatTreeButton(B.Canvas().Handle(), R, true); }},
      {"sort mark", [](TBitmap& B, const RECT& R) { tvk::DrawSortMark(B.Canvas().Handle(), R, true); }},
      {"drop-down glyph", [](TBitmap& B, const RECT& R) { tvk::DrawDropDownGlyph(B.Canvas().Handle(), R, 1); }},
      {"header cell",
       [](TBitmap& B, const RECT& R) {
         for (const TAlignment alignment : {TAlignment::taLeftJustify, TAlignment::taCenter, TAlignment::taRightJustify})
           for (const bool multiLine : {false, true})
             tvk::DrawHeaderCell(B.Canvas().Handle(), R, GetSysColorBrush(COLOR_BTNFACE), 1, tvk::lfStandard, 0,
                                 nullptr, tvk::csUp, alignment, multiLine, false, L"Wg text");
       }},
      {"panel cell text",
       [](TBitmap& B, const RECT& R) {
         for (const TAlignment alignment : {TAlignment::taLeftJustify, TAlignment::taCenter, TAlignment::taRightJustify}) {
           tvk::TdxCellTextParams params;
           params.Brush = GetSysColorBrush(COLOR_WINDOW);
           params.Alignment = alignment;
           params.Text = L"Wg text";
           tvk::DrawPanelCellText(B.Canvas().Handle(), R, params);
         }
       }},
      {"aligned text",
       [](TBitmap& B, const RECT& R) {
         for (const WORD horizontal : {0, 1, 2})
           for (const WORD vertical : {tvk::daSingleLine, tvk::daVCenter, tvk::daBottom, tvk::daMultiLineVCenter})
             tvk::DrawAlignedText(B.Canvas().Handle(), L"Wg text", 7, R, R, WORD(horizontal | vertical),
                                  GetSysColorBrush(COLOR_WINDOW), HFONT(GetStockObject(DEFAULT_GUI_FONT)),
                                  RGB(255, 255, 255), RGB(0, 0, 0), nullptr);
       }},
      {"pop-up close button",
       [](TBitmap& B, const RECT& R) {
         for (const tvk::TdxCorner corner : {tvk::coTopLeft, tvk::coBottomRight}) {
           // Each corner gets a fresh copy, so nothing the routine does to the rectangle carries
           // over to the next.
           RECT r = R;
           tvk::DrawPopupCloseButtonSized(B.Canvas().Handle(), r, true, corner, 0, 18);
         }
       }},
      {"ellipsis dots", [](TBitmap& B, const RECT& R) { tvk::DrawEllipsisDots(B.Canvas().Handle(), R, 2, COLOR_BTNTEXT); }},
      {"down arrow", [](TBitmap& B, const RECT& R) { tvk::DrawDownArrow(B.Canvas().Handle(), R, 1, 1, COLOR_BTNTEXT); }},
  };
  // Each end of an int, the cell narrow or wide.
  const RECT farOff[] = {{INT_MIN, 0, INT_MIN + 20, 20},         {0, INT_MIN, 20, INT_MIN + 20},
                         {INT_MIN, 8, INT_MIN + 5000, 56},       {INT_MAX - 20, 0, INT_MAX, 20},
                         {0, INT_MAX - 20, 20, INT_MAX},         {INT_MAX - 5000, 8, INT_MAX, 56},
                         {INT_MAX - 20, INT_MIN, INT_MAX, INT_MIN + 20}};
  // For the rectangle from INT_MIN to INT_MIN + 20, left + right wraps to 20 and its half is 10,
  // well inside the 64-pixel canvas. That is the stray glyph the count of changed pixels would
  // find.
  TBitmap bitmap;
  for (const TRoutine& routine : routines)
    for (const RECT& r : farOff) {
      WhiteBitmap(bitmap, 64, 64);
      routine.Draw(bitmap, r);
      int changed = 0;
      for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) changed += Pixel(bitmap, x, y) != kWhite;
      EXPECT_EQ(0, changed) << routine.Name << " at " << r.left << ", " << r.top;
    }
}

// Called for each record of the metafile. A fill with a brush is recorded as EMR_BITBLT, and count
// carries the address of the caller's counter. Returning 0 would end the enumeration early.
int CALLBACK CountFill(HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM count) {
  if (record->iType == EMR_BITBLT) ++*reinterpret_cast<int*>(count);
  return 1;
}

// The fills a drawing makes, as a metafile records them (one per row of the
// drop-down triangle, and those of its box).
int FillsRecorded(const std::function<void(HDC)>& draw) {
  // Owns the recording context, so a drawing that throws still has its metafile closed and
  // deleted.
  struct TRecorder {
    HDC Dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    ~TRecorder() {
      if (Dc) DeleteEnhMetaFile(CloseEnhMetaFile(Dc));
    }
  } recorder;
  // This clip is the visible area of 64 rows that the row count below is measured against.
  IntersectClipRect(recorder.Dc, 0, 0, 64, 64);
  draw(recorder.Dc);
  // Closing the context yields the metafile and ends the context's life; the exchange leaves null
  // behind so that the recorder's destructor does not close it a second time.
  const std::unique_ptr<std::remove_pointer_t<HENHMETAFILE>, decltype(&DeleteEnhMetaFile)> metafile(
      CloseEnhMetaFile(std::exchange(recorder.Dc, nullptr)), &DeleteEnhMetaFile);
  int fills = 0;
  // No device context or rectangle is needed because the callback only looks at the records and
  // plays none of them. The call returns after the last record, so the address of the local
  // counter stays valid throughout.
  EnumEnhMetaFile(nullptr, metafile.get(), CountFill, &fills, nullptr);
  return fills;
}

TEST(TreeListUnit, DropDownGlyphOfTheSizeBoundDrawsOnlyTheRowsThatShow) {
  // The box's fills and a triangle of one row.
  const int oneRow = FillsRecorded([](HDC dc) { tvk::DrawDropDownGlyph(dc, RECT{0, 0, 1, 1}, 1); });
  const int big = tvk::kMaxSize;
  // Centred on the corner that shows: the triangle, big / 4 rows tall, crosses all 64 rows shown.
  const int fills =
      FillsRecorded([&](HDC dc) { tvk::DrawDropDownGlyph(dc, RECT{-big / 2, -big / 2, big / 2, big / 2}, 1); });
  // The large glyph makes B + 64 fills, so B + 64 - (B + 1) + 1 = 64. The box's own fills cancel
  // out, and their number need not be known here.
  EXPECT_EQ(64, fills - oneRow + 1) << "rows drawn";
}

TEST(TreeListUnit, HeaderFramesInThreeLooks) {
  // One brush serves all the cases. The checks in the loop are EXPECTs, which do not leave the
  // test, so the deletion at the end is reached.
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  struct TCase {
    tvk::TdxLookAndFeel Look;
    bool Pushed;
    COLORREF Corner;
    COLORREF Inside;
  };
  // Red with every bit flipped. A pushed flat or ultra-flat header is its raised picture inverted,
  // frame and face alike, whereas the standard look keeps its face and changes only the edge.
  const COLORREF inverted = RGB(0, 255, 255);
  const TCase cases[] = {
      {tvk::lfStandard, false, Sys(COLOR_BTNHIGHLIGHT), RGB(255, 0, 0)},
      {tvk::lfStandard, true, Sys(COLOR_BTNSHADOW), RGB(255, 0, 0)},
      {tvk::lfFlat, false, Sys(COLOR_BTNHIGHLIGHT), RGB(255, 0, 0)},
      {tvk::lfFlat, true, Sys(COLOR_BTNHIGHLIGHT) ^ 0xFFFFFF, inverted},
      {tvk::lfUltraFlat, false, Sys(COLOR_BTNSHADOW), RGB(255, 0, 0)},
      {tvk::lfUltraFlat, true, Sys(COLOR_BTNSHADOW) ^ 0xFFFFFF, inverted},
  };
  for (const TCase& c : cases) {
    TBitmap bitmap;
    WhiteBitmap(bitmap, 40, 20);
    RECT r{0, 0, 40, 20};
    // The rectangle is passed as a variable because the routine narrows it; the width is checked
    // below to have dropped under the original 40.
    tvk::DrawHeaderButton(bitmap.Canvas().Handle(), r, red, c.Look, 0, c.Pushed);
    EXPECT_EQ(c.Corner, Pixel(bitmap, 0, 0)) << c.Look << c.Pushed;
    EXPECT_EQ(c.Inside, Pixel(bitmap, 20, 10)) << c.Look << c.Pushed;
    EXPECT_LT(r.right - r.left, 40);
  }
  DeleteObject(red);
}

// Inverting a pixel twice restores it, so a corner covered by both a horizontal and a vertical
// edge would come out white again.
TEST(TreeListUnit, InvertFrameInvertsEachCornerOnce) {
  TBitmap bitmap;
  WhiteBitmap(bitmap, 10, 10);
  tvk::InvertFrame(bitmap.Canvas().Handle(), RECT{1, 1, 9, 9});
  for (int i = 1; i < 9; ++i) {
    EXPECT_EQ(kBlack, Pixel(bitmap, i, 1)) << i;
    EXPECT_EQ(kBlack, Pixel(bitmap, i, 8)) << i;
    EXPECT_EQ(kBlack, Pixel(bitmap, 1, i)) << i;
    EXPECT_EQ(kBlack, Pixel(bitmap, 8, i)) << i;
  }
  EXPECT_EQ(kWhite, Pixel(bitmap, 4, 4));
  EXPECT_EQ(kWhite, Pixel(bitmap, 0, 0));
  EXPECT_EQ(kWhite, Pixel(bitmap, 9, 9));
}

// A tree list whose focus move raises, to prove the timers' guard.
struct TRaisingFocusTree : TTestTreeList {
  // The step of the selection scroll timer ends up here in tsNodeDown, so the exception starts
  // inside the timer procedure.
  void SetFocusedNumber(int) override { throw tvk::Exception(L"focus failed"); }
};

TEST(TreeListUnit, DirectPanelTextKeepsTwoPixelMarginsAndStaysInItsCell) {
  // A colour that neither the text nor the cell uses, so both spilled text and spilled background
  // show up beyond the cell's edges.
  constexpr COLORREF kOutside = RGB(255, 0, 255);
  for (tvk::TAlignment alignment :
       {tvk::TAlignment::taLeftJustify, tvk::TAlignment::taRightJustify, tvk::TAlignment::taCenter}) {
    TBitmap bitmap;
    WhiteBitmap(bitmap, 100, 20);
    HDC dc = bitmap.Canvas().Handle();
    RECT all{0, 0, 100, 20};
    HBRUSH outside = CreateSolidBrush(kOutside);
    FillRect(dc, &all, outside);
    DeleteObject(outside);
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetTextColor(dc, kBlack);
    // The cell covers columns 10 to 69. Its margins are therefore 10, 11 and 68, 69, and the first
    // columns outside are 9 and 70.
    const RECT cell{10, 0, 70, 20};
    tvk::TdxCellTextParams params;
    params.Brush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    params.Alignment = alignment;
    // Text that fitted would leave the margins blank by itself; only overlong text proves the
    // clipping on both sides.
    params.Text = L"WWWWWWWWWWWWWWWWWWWW";  // wider than the cell
    params.TextLength = int(params.Text.size());
    params.Color = tvk::clWhite;
    tvk::DrawPanelCellText(dc, cell, params);
    const int kind = int(alignment);
    // True only if all 20 rows of the column have the colour, so a single stray pixel fails a
    // margin.
    auto columnIs = [&](int x, COLORREF colour) {
      for (int y = 0; y < 20; ++y)
        if (Pixel(bitmap, x, y) != colour) return false;
      return true;
    };
    int inked = 0;
    // Counts the columns with any ink. Without this check an empty cell would pass all the margin
    // tests.
    for (int x = cell.left; x < cell.right; ++x) inked += !columnIs(x, kWhite);
    EXPECT_GT(inked, 20) << "the text is drawn, alignment " << kind;
    for (int x : {68, 69}) EXPECT_TRUE(columnIs(x, kWhite)) << "right margin " << x << ", alignment " << kind;
    for (int x : {10, 11}) EXPECT_TRUE(columnIs(x, kWhite)) << "left margin " << x << ", alignment " << kind;
    for (int x : {9, 70}) EXPECT_TRUE(columnIs(x, kOutside)) << "outside " << x << ", alignment " << kind;
  }
}

// Drives the timer procedures by hand. Each one acts on the module-wide state and the tree's
// current state, so the steps below depend on their order.
TEST(TreeListUnit, ScrollTimersStopOutsideTheirStatesAndKeepErrorsInside) {
  std::unique_ptr<tvk::TForm> form{tvk::CreateComponent<tvk::TForm>(nullptr, tvk::kCreateNew)};
  auto* tree = new TRaisingFocusTree;
  tree->SetParent(form.get());
  HWND window = tree->Handle();
  tvk::TTreeListUnitState& state = tvk::TreeListUnitState();
  // Sets a real timer and then dispatches its WM_TIMER directly: DispatchMessage calls the
  // procedure given in lParam, so the step has run when tick returns. The ten-second interval
  // keeps genuine ticks out of the test. The id is stored anew each time, so a -1 from an earlier
  // stop does not carry over.
  auto tick = [&](TIMERPROC proc, INT_PTR& id, UINT_PTR number) {
    SetTimer(window, number, 10000, proc);
    id = INT_PTR(number);
    MSG msg{window, WM_TIMER, number, reinterpret_cast<LPARAM>(proc), 0, {}};
    DispatchMessageW(&msg);
  };
  // Horizontal: keeps running while a column is dragged and the columns reach past
  // the view, stops at their end and in tsNormal.
  tree->SetBounds(0, 0, 200, 100);
  // A column 1000 wide in a tree 200 wide leaves plenty to scroll to the right.
  tree->Columns.push_back(Column(1000, 10));
  tree->Bands.push_back(Band(1000, 20, true, {{0}}));
  // Lays the tree out with the column and band just pushed, before the first tick needs to know
  // how far it can scroll.
  tree->LayoutChanged();
  tree->SetState(tvk::tsColumnDragging);
  state.ScrollLeft = false;
  tick(&tvk::HorzScrollTimer, state.HorzScrollTimerId, 1);
  EXPECT_EQ(1, state.HorzScrollTimerId);
  EXPECT_EQ(32, tree->LeftCoord()) << "one step right";
  // Going left, the first tick takes back the 32 pixels and the timer lives on; the second finds
  // the tree at its left end and stops it.
  state.ScrollLeft = true;
  tick(&tvk::HorzScrollTimer, state.HorzScrollTimerId, 1);
  EXPECT_EQ(1, state.HorzScrollTimerId);
  tick(&tvk::HorzScrollTimer, state.HorzScrollTimerId, 1);
  EXPECT_EQ(-1, state.HorzScrollTimerId) << "nothing left to scroll";
  tree->SetState(tvk::tsNormal);
  tick(&tvk::HorzScrollTimer, state.HorzScrollTimerId, 1);
  EXPECT_EQ(-1, state.HorzScrollTimerId);
  // The state is still tsNormal, so the vertical timer stops on its first tick as well.
  tick(&tvk::VertScrollTimer, state.VertScrollTimerId, 1);
  EXPECT_EQ(-1, state.VertScrollTimerId);

  // The selection scroll runs in tsNodeDown; the error of its step stays inside.
  std::vector<std::wstring> errors;
  // The handler belongs to the whole application, and the one set here refers to a local vector,
  // so the old one has to be put back before the test ends.
  auto saved = tvk::Application().OnException;
  tvk::Application().OnException = [&](tvk::TObject*, const std::exception_ptr&) { errors.push_back(L"caught"); };
  tree->SetState(tvk::tsNodeDown);
  // The selection scroll keeps its id in the same field as the vertical timer. Its step throws
  // from SetFocusedNumber, and the error has to reach OnException rather than pass out through
  // DispatchMessage.
  tick(&tvk::MouseSelectScrollTimer, state.VertScrollTimerId, 1);
  tvk::Application().OnException = saved;
  EXPECT_EQ(1u, errors.size());
  // A failed step is reported but does not stop the timer; only leaving tsNodeDown does, as the
  // last tick shows.
  EXPECT_EQ(1, state.VertScrollTimerId);
  tree->SetState(tvk::tsNormal);
  tick(&tvk::MouseSelectScrollTimer, state.VertScrollTimerId, 1);
  EXPECT_EQ(-1, state.VertScrollTimerId);
}

}  // namespace
}  // namespace treelist_test
