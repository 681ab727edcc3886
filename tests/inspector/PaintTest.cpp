// Painting the five styles into a 32-bit bitmap through WM_PRINTCLIENT.
#include <algorithm>

#include "InspectorTest.h"
#include "support/PictureStrip.h"

namespace inspector_test {
namespace {

// Fills the bitmap before a paint, so a pixel that still has this colour afterwards was not
// touched.
constexpr COLORREF kSentinel = RGB(255, 0, 255);

struct PaintFixture : InspectorFixture {
  tvk::TBitmap Bitmap;
  // Draws the client area into Bitmap from its top left corner, so client coordinates can be
  // passed to At() unchanged. Each call starts from a fresh sentinel fill and nothing of an
  // earlier picture remains.
  void Paint() {
    const RECT client = Insp->ClientRect();
    // At 32 bits per pixel GetPixel returns the exact colour drawn, which the comparisons for
    // equality rely on.
    Bitmap.SetPixelFormat(tvk::TPixelFormat::pf32bit);
    Bitmap.SetSize(client.right, client.bottom);
    HBRUSH sentinel = CreateSolidBrush(kSentinel);
    FillRect(Bitmap.Canvas().Handle(), &client, sentinel);
    DeleteObject(sentinel);
    // SendMessageW returns only after the window has handled the message, so the picture is
    // complete when Paint() ends.
    SendMessageW(Wnd(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(Bitmap.Canvas().Handle()), PRF_CLIENT);
  }
  COLORREF At(int x, int y) { return GetPixel(Bitmap.Canvas().Handle(), x, y); }
  static COLORREF Sys(int index) { return GetSysColor(index); }
};

TEST_F(PaintFixture, EveryStylePaintsEveryPixelAndFreesItsBrushes) {
  TdxInspectorNode* category = Insp->Row(L"Category");
  Insp->Categories.insert(category);
  Insp->Row(L"Name", L"value", category);
  Insp->Row(L"Other", L"x");
  category->Expand(false);
  // A nonzero answer tells Windows that the background is taken care of, so the painting itself
  // has to cover every pixel.
  EXPECT_EQ(1, SendMessageW(Wnd(), WM_ERASEBKGND, 0, 0));
  for (auto style : {tvk::ipsStandard, tvk::ipsSimple, tvk::ipsExtended, tvk::ipsNET, tvk::ipsCategorized}) {
    SCOPED_TRACE(style);
    Insp->SetPaintStyle(style);
    Paint();  // the first paint may make the editor and cached objects
    // The count covers the whole process and is taken after the first paint. A brush or pen left
    // behind by the second paint would make it rise.
    const DWORD objects = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    Paint();
    EXPECT_EQ(objects, GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS));
    // Only the value cells are left to the cell painter, which the base does not have.
    std::vector<RECT> values;
    for (TdxInspectorNode* n = Insp->TopNode(); n; n = Insp->GetNextVisible(n))
      values.push_back(Insp->CalcRowParts(n, Insp->GetNodeRect(n)).Value);
    const RECT client = Insp->ClientRect();
    int unpainted = 0;
    for (int y = 0; y < client.bottom; ++y)
      for (int x = 0; x < client.right; ++x) {
        const POINT p{x, y};
        // PtInRect leaves out the right and bottom edges of a rectangle, so the pixels bordering a
        // value cell are still checked.
        if (std::none_of(values.begin(), values.end(), [&](const RECT& r) { return PtInRect(&r, p); }) &&
            At(x, y) == kSentinel)
          ++unpainted;
      }
    EXPECT_EQ(0, unpainted);
  }
}

TEST_F(PaintFixture, TheSunkenFocusFrameSurvivesThePaintingOfTheRowAbove) {
  Insp->Row(L"first", L"1");
  TdxInspectorNode* second = Insp->Row(L"second", L"2");
  Insp->Row(L"third", L"3");
  for (auto style : {tvk::ipsStandard, tvk::ipsExtended}) {
    Insp->SetPaintStyle(style);
    Insp->SetFocusedNode(second);
    Paint();
    // The top of the second row, as the first one starts at 0. The two lines tested, top - 2 and
    // top - 1, therefore belong to the first row's area and would be lost if that row were drawn
    // over them later.
    const int top = Insp->RowHeight();
    // The outer and inner sunken edges lie over the grid line of the row above.
    EXPECT_EQ(Sys(COLOR_BTNSHADOW), At(60, top - 2)) << style;
    EXPECT_EQ(Sys(COLOR_3DDKSHADOW), At(60, top - 1)) << style;
    EXPECT_EQ(Sys(COLOR_3DDKSHADOW), At(61, top - 1)) << style;
  }
}

// The frame's cut from the clip lasts for the pass: a caller's context
// (WM_PRINTCLIENT) keeps the clip it had, and a caller that moves the origin
// to place the picture inside a bigger one gets the same picture there.
TEST_F(PaintFixture, PrintingIntoACallersContextKeepsItsClipAndMovesThePictureWhole) {
  Insp->Row(L"first", L"1");
  TdxInspectorNode* second = Insp->Row(L"second", L"2");
  Insp->Row(L"third", L"3");
  Insp->SetFocusedNode(second);
  constexpr int kX = 64, kY = 32;
  struct TCase {
    const char* What;
    int X, Y;
    bool Clipped;
  };
  const TCase cases[] = {{"at the origin", 0, 0, false},
                         {"at an offset", kX, kY, false},
                         {"at an offset, clipped by the caller", kX, kY, true}};
  for (auto style : {tvk::ipsStandard, tvk::ipsSimple, tvk::ipsExtended, tvk::ipsNET, tvk::ipsCategorized}) {
    SCOPED_TRACE(style);
    Insp->SetPaintStyle(style);
    // This picture, printed at the origin without a clip, is the reference that all three cases
    // are compared with.
    Paint();
    // GetPixel returns CLR_INVALID outside a clip region, so the reference context must have none
    // while it is read.
    SelectClipRgn(Bitmap.Canvas().Handle(), nullptr);
    const RECT client = Insp->ClientRect();
    for (const TCase& c : cases) {
      SCOPED_TRACE(c.What);
      tvk::TBitmap picture;
      picture.SetPixelFormat(tvk::TPixelFormat::pf32bit);
      picture.SetSize(client.right + c.X, client.bottom + c.Y);
      HDC dc = picture.Canvas().Handle();
      const RECT whole{0, 0, client.right + c.X, client.bottom + c.Y};
      FillRect(dc, &whole, tvk::TGdiObject<HBRUSH>(CreateSolidBrush(kSentinel)));
      // Clip regions are in device units and do not follow the viewport origin, so the offset has
      // to be part of the region itself.
      const tvk::TGdiObject<HRGN> callers(c.Clipped ? CreateRectRgn(c.X, c.Y, c.X + client.right, c.Y + client.bottom)
                                                   : nullptr);
      // A null region removes the clip, which is the starting state of the two unclipped cases.
      SelectClipRgn(dc, callers);
      // Moves client point (0, 0) to (c.X, c.Y) in the bitmap, for instance to (64, 32).
      SetViewportOrgEx(dc, c.X, c.Y, nullptr);
      SendMessageW(Wnd(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
      // Put back before the pixels are read, because GetPixel takes logical coordinates and the
      // loop below adds the offset itself.
      SetViewportOrgEx(dc, 0, 0, nullptr);
      // GetClipRgn copies into a region that must already exist. It returns 1 when the context has
      // a clip and 0 when it has none, so an error, which is -1, fails either expectation.
      const tvk::TGdiObject<HRGN> after(CreateRectRgn(0, 0, 0, 0));
      EXPECT_EQ(c.Clipped ? 1 : 0, GetClipRgn(dc, after));
      if (c.Clipped) {
        EXPECT_TRUE(EqualRgn(callers, after));
      }
      SelectClipRgn(dc, nullptr);
      int differ = 0;
      // Each pixel that differs adds one, so a failure reports the size of the difference once
      // instead of a message per pixel.
      for (int y = 0; y < client.bottom; ++y)
        for (int x = 0; x < client.right; ++x) differ += GetPixel(dc, x + c.X, y + c.Y) != At(x, y);
      EXPECT_EQ(0, differ);
    }
  }
}

TEST_F(PaintFixture, NetColoursItsGridLinesByCategory) {
  Insp->SetPaintStyle(tvk::ipsNET);
  // The grid, group grid and group background colours all differ, so a pixel shows which of the
  // settings it was drawn with.
  Insp->SetGridColor(tvk::clBlue);
  Insp->SetGroupGridColor(tvk::clRed);
  Insp->SetGroupColor(tvk::clYellow);
  TdxInspectorNode* plain = Insp->Row(L"plain", L"1");
  TdxInspectorNode* before = Insp->Row(L"before", L"2");
  TdxInspectorNode* category = Insp->Row(L"Category");
  Insp->Categories.insert(category);
  Insp->Row(L"inner", L"3", category);
  Insp->Row(L"last inner", L"4", category);
  category->Expand(false);
  Insp->SetFocusedNode(plain);
  Paint();
  const int h = Insp->RowHeight(), indent = Insp->Indent();
  const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255), yellow = RGB(255, 255, 0);
  struct Case {
    // The pixels expected on the bottom line of a row: left is sampled within the indent, right
    // beyond it.
    const char* row;
    int index;
    COLORREF left, right;
  };
  const Case cases[] = {
      {"plain row: background, then grid", 0, tvk::ColorToRGB(Insp->Color()), blue},
      {"row before a category", 1, red, red},
      {"expanded category: its background on the left", 2, yellow, red},
      {"inside the category", 3, yellow, blue},
      {"last row of the category", 4, red, red},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    // The last pixel line of the row, where the grid line lies; rows are of equal height and start
    // at 0. Row 2 gives 3 * h - 1, so with a height of 17 the line is 50.
    const int y = (c.index + 1) * h - 1;
    EXPECT_EQ(c.left, At(2, y));
    EXPECT_EQ(c.right, At(indent + 20, y));
  }
  (void)before;
}

TEST_F(PaintFixture, CategorizedFramesAndChevrons) {
  Insp->SetPaintStyle(tvk::ipsCategorized);
  TdxInspectorNode* category = Insp->Row(L"Category");
  Insp->Categories.insert(category);
  Insp->Row(L"inner", L"1", category);
  TdxInspectorNode* plain = Insp->Row(L"plain", L"2");
  // The collapsed state comes first, and both passes focus the category, since its raised frame
  // depends on that.
  for (bool expanded : {false, true}) {
    SCOPED_TRACE(expanded);
    category->SetExpanded(expanded);
    Insp->SetFocusedNode(category);
    Paint();
    const RECT row = Insp->GetNodeRect(category);
    const tvk::TdxInspectorRowParts parts = Insp->CalcRowParts(category, row);
    // The focused category is raised: light outer edge on the top, dark outer edge at the bottom.
    EXPECT_EQ(Sys(COLOR_3DLIGHT), At(row.left + 5, row.top));
    EXPECT_EQ(Sys(COLOR_3DDKSHADOW), At(row.left + 5, row.bottom - 1));
    // The chevron is 6 by 5 pixels when collapsed and 5 by 6 when expanded: the same shape with
    // its axes swapped.
    const int w = expanded ? 5 : 6, hgt = expanded ? 6 : 5;
    // Centres the glyph in the button; an odd pixel left over is rounded away towards the left and
    // top.
    const int gx = (parts.Button.left + parts.Button.right - w) / 2;
    const int gy = (parts.Button.top + parts.Button.bottom - hgt) / 2;
    const COLORREF ink = tvk::ColorToRGB(Insp->Font().Color());
    // Swaps the axes for the expanded state so that one list of points serves both. Point (5, 2)
    // is read at gx + 5, gy + 2 when collapsed and at gx + 2, gy + 5 when expanded.
    auto glyph = [&](int x, int y) { return expanded ? At(gx + y, gy + x) : At(gx + x, gy + y); };
    // Points on both arrowheads: the first has its tip at (2, 2), the second repeats it three
    // pixels further on with its tip at (5, 2).
    for (POINT p : {POINT{0, 0}, POINT{1, 1}, POINT{2, 2}, POINT{0, 4}, POINT{3, 0}, POINT{5, 2}, POINT{3, 4}})
      EXPECT_EQ(ink, glyph(p.x, p.y)) << p.x << "," << p.y;
    // Points beside the strokes, which a filled block in place of the chevron would colour.
    for (POINT p : {POINT{2, 0}, POINT{1, 4}, POINT{4, 0}})
      EXPECT_NE(ink, glyph(p.x, p.y)) << p.x << "," << p.y;
  }
  // A row that is neither focused nor hot has a frame in the control colour.
  Insp->SetFocusedNode(plain);
  category->SetExpanded(false);
  Paint();
  const RECT row = Insp->GetNodeRect(category);
  EXPECT_EQ(tvk::ColorToRGB(Insp->Color()), At(row.left + 5, row.top));
}

TEST_F(PaintFixture, TheDividerCrossesGridLinesAndCategoriesBreakIt) {
  Insp->Row(L"a", L"1");
  Insp->Row(L"b", L"2");
  TdxInspectorNode* category = Insp->Row(L"Category");
  Insp->Categories.insert(category);
  TdxInspectorNode* after = Insp->Row(L"c", L"3");
  // The first node added would otherwise keep the focus; on the last row it is away from the
  // divider pixels of a and b.
  Insp->SetFocusedNode(after);
  Insp->SetDividerPos(80);
  Paint();
  // The position is read back rather than taken as 80. By height the rows are a from 0, b from h,
  // the category from 2 * h and c from 3 * h.
  const int h = Insp->RowHeight(), x = Insp->DividerPos();
  const COLORREF light = Sys(COLOR_3DHILIGHT);
  EXPECT_EQ(light, At(x + 1, 0));          // the first row's divider from its own top
  EXPECT_EQ(light, At(x + 1, h - 1));      // the second row's over the grid line above it
  EXPECT_NE(light, At(x + 1, 2 * h + h / 2));  // no divider in the category row
  EXPECT_NE(light, At(x + 1, 3 * h - 1));  // nor over the category's grid line
  EXPECT_EQ(light, At(x + 1, 3 * h + 1));
}

TEST_F(PaintFixture, ACaptionIsClippedAtADividerInsideTheIndent) {
  TdxInspectorNode* node = Insp->Row(L"top", L"1");
  // Each pass makes the new node the parent of the next one, so the last row lies six levels deep
  // and its indent grows past the divider.
  for (int level = 0; level < 6; ++level) node = Insp->Row(L"deep caption text", L"v", node);
  Insp->FullExpand();
  Insp->SetFocusedNode(Insp->TopNode());
  Insp->SetDividerPos(30);
  const RECT row = Insp->GetNodeRect(node);
  const tvk::TdxInspectorRowParts parts = Insp->CalcRowParts(node, row);
  // Makes sure that the indent really reaches beyond the divider. Without this the loop below
  // could have no pixels to look at and would pass without testing anything.
  ASSERT_GT(parts.Indent.right, parts.Value.left + 4);
  Paint();
  // The base paints no value cells: what lies right of the divider stays untouched.
  for (int x = parts.Value.left; x < parts.Indent.right; ++x)
    EXPECT_EQ(kSentinel, At(x, (row.top + row.bottom) / 2)) << x;
  // Left of the divider the same line must have been painted, which shows that the row was drawn
  // at all.
  EXPECT_NE(kSentinel, At(5, (row.top + row.bottom) / 2));
}

TEST_F(PaintFixture, AnImageIsCentredAndAnIndexOutsideTheListKeepsItsSpace) {
  tvk::TImageList images(nullptr);
  testsupport::AddSolidPicture(images, 6, 6, tvk::clRed);
  Insp->SetImages(&images);
  TdxInspectorNode* shown = Insp->Row(L"shown", L"1");
  TdxInspectorNode* missing = Insp->Row(L"missing", L"2");
  TdxInspectorNode* none = Insp->Row(L"none", L"3");
  Insp->ImageIndexes[shown] = 0;
  // The list has a single picture, so index 5 is outside it.
  Insp->ImageIndexes[missing] = 5;
  Insp->SetFocusedNode(none);
  Paint();
  const RECT image = Insp->CalcRowParts(shown, Insp->GetNodeRect(shown)).Image;
  ASSERT_FALSE(IsRectEmpty(&image));
  const COLORREF red = RGB(255, 0, 0);
  // The top left corner of the 6 by 6 picture. In a cell from 20 to 36 it is (56 - 6 + 1) / 2 =
  // 25, with five pixels free on both sides; in a cell from 20 to 37 it is 26, and the extra pixel
  // is on the left.
  const int x = (image.left + image.right - 6 + 1) / 2, y = (image.top + image.bottom - 6 + 1) / 2;
  EXPECT_EQ(red, At(x, y));
  EXPECT_EQ(red, At(x + 5, y + 5));
  // The pixels just outside the left and right edges must not be red, so a picture that is
  // stretched or shifted sideways fails too.
  EXPECT_NE(red, At(x - 1, y + 2));
  EXPECT_NE(red, At(x + 6, y + 2));
  const RECT kept = Insp->CalcRowParts(missing, Insp->GetNodeRect(missing)).Image;
  EXPECT_EQ(image.right - image.left, kept.right - kept.left) << "the space stays";
  for (int px = kept.left; px < kept.right; ++px) EXPECT_NE(red, At(px, (kept.top + kept.bottom) / 2)) << px;
  // The row without an image index reserves no space, so its caption starts further left than that
  // of the row whose index has no picture.
  EXPECT_GT(Insp->CalcRowParts(missing, Insp->GetNodeRect(missing)).Caption.left,
            Insp->CalcRowParts(none, Insp->GetNodeRect(none)).Caption.left);
  // The list is local to this test while the inspector lives on until the fixture is torn down, so
  // it is detached before it is destroyed.
  Insp->SetImages(nullptr);
}

TEST_F(PaintFixture, ACaptionWrapsInARowTallerThanOneLine) {
  TdxInspectorNode* tall = Insp->Row(L"first second third fourth fifth sixth", L"1");
  Insp->Row(L"next", L"2");
  Insp->SetDividerPos(60);
  const COLORREF ink = tvk::ColorToRGB(Insp->Font().Color());
  // Repaints and counts the text lines in the caption cell: each run of pixel lines holding the
  // font colour counts once, and a pixel line without it ends the run. Only exact matches count,
  // so smoothed edges of letters are ignored.
  auto inkedLines = [&] {
    Paint();
    const RECT caption = Insp->CalcRowParts(tall, Insp->GetNodeRect(tall)).Caption;
    int lines = 0;
    bool inLine = false;
    for (int y = caption.top; y < caption.bottom; ++y) {
      bool any = false;
      for (int x = caption.left; x < caption.right && !any; ++x) any = At(x, y) == ink;
      if (any && !inLine) ++lines;
      inLine = any;
    }
    return lines;
  };
  EXPECT_EQ(1, inkedLines());
  Insp->RowHeights[tall] = 3 * Insp->RowHeight();
  // The new height was written straight into the map, so the inspector has to be told to compute
  // its layout again before the next paint.
  Insp->LayoutChanged();
  // A lower bound only, since the number of lines the caption breaks into depends on the font.
  EXPECT_GE(inkedLines(), 2);
}

TEST_F(PaintFixture, SimpleAndNetHighlightTheFocusedRowAndBoldOnlyTheRowsTheyShould) {
  TdxInspectorNode* parent = Insp->Row(L"Parent", L"1");
  Insp->Row(L"Child", L"2", parent);
  TdxInspectorNode* leaf = Insp->Row(L"Leaf", L"3");
  parent->Expand(false);
  const COLORREF highlight = Sys(COLOR_HIGHLIGHT);
  // The ink of a row's caption: how many pixels of its caption cell differ from the cell's background.
  auto captionInk = [&](TdxInspectorNode* node) {
    const RECT caption = Insp->CalcRowParts(node, Insp->GetNodeRect(node)).Caption;
    // Sampled near the right end of the cell, beyond a short caption. Each row is measured against
    // its own background, so a highlighted row and a plain one can be compared.
    const COLORREF background = At(caption.right - 2, caption.top + 1);
    int ink = 0;
    for (int y = caption.top; y < caption.bottom; ++y)
      for (int x = caption.left; x < caption.right - 1; ++x) ink += At(x, y) != background;
    return ink;
  };
  for (auto style : {tvk::ipsSimple, tvk::ipsNET}) {
    SCOPED_TRACE(style);
    Insp->SetPaintStyle(style);
    Insp->SetFocusedNode(leaf);
    Paint();
    const RECT caption = Insp->CalcRowParts(leaf, Insp->GetNodeRect(leaf)).Caption;
    EXPECT_EQ(highlight, At(caption.right - 2, caption.top + 1)) << "the focused caption is highlighted";
    // The same caption on a row with children: bold in the simple style only (not a category).
    Insp->Captions[leaf] = L"Parent";
    // The top node is parent, so the highlight leaves leaf before the two captions are measured.
    // Both now read "Parent", and any difference in ink comes from the weight of the font.
    Insp->SetFocusedNode(Insp->TopNode());
    Paint();
    const int leafInk = captionInk(leaf), parentInk = captionInk(parent);
    if (style == tvk::ipsSimple)
      EXPECT_GT(parentInk, leafInk);
    else
      EXPECT_EQ(parentInk, leafInk);
    // Restored so that the next style starts with the original caption.
    Insp->Captions[leaf] = L"Leaf";
  }
}

TEST_F(PaintFixture, AFlatInspectorHasAOnePixelFrame) {
  Insp->SetBorderStyle(tvk::TdxInspectorBorderStyle::bsSingle);
  // Measures the frame on the left and at the bottom. With the window's bottom at 300, the client
  // origin at 101 and a client height of 198, the bottom frame is 300 - 101 - 198 = 1.
  auto frame = [&] {
    RECT window{}, client{};
    GetWindowRect(Wnd(), &window);
    GetClientRect(Wnd(), &client);
    POINT origin{0, 0};
    ClientToScreen(Wnd(), &origin);
    return std::pair{int(origin.x - window.left), int(window.bottom - origin.y - client.bottom)};
  };
  Insp->SetFlat(true);
  Pump();
  EXPECT_EQ((std::pair{1, 1}), frame()) << "left and bottom";
  EXPECT_EQ(0, GetWindowLongW(Wnd(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  Insp->SetFlat(false);
  Pump();
  EXPECT_GT(frame().first, 1);
}

}  // namespace
}  // namespace inspector_test

namespace inspector_test {

// A paint under a clip draws the rows that show and no others (an inspector
// far taller than its window, as one grown to all its rows in a scroll box,
// walks only what shows), with the pixels of a whole paint inside the clip.
TEST_F(PaintFixture, APaintUnderAClipDrawsOnlyTheRowsThatShowAsTheWholePaintDoes) {
  for (int i = 0; i < 30; ++i) {
    TdxInspectorNode* row = Insp->Row(L"row " + std::to_wstring(i), L"v" + std::to_wstring(i));
    // Rows 3, 10, 17 and 24 become categories, so strips also cut through category rows and their
    // borders with plain ones.
    if (i % 7 == 3) Insp->Categories.insert(row);
    if (i == 12) Insp->SetFocusedNode(row);
  }
  Insp->SetDividerPos(80);
  Insp->SetBounds(0, 0, 200, 30 * Insp->RowHeight() + 11);
  Pump();
  for (auto style : {tvk::ipsStandard, tvk::ipsSimple, tvk::ipsExtended, tvk::ipsNET, tvk::ipsCategorized}) {
    SCOPED_TRACE(style);
    Insp->SetPaintStyle(style);
    Paint();
    SelectClipRgn(Bitmap.Canvas().Handle(), nullptr);
    const RECT client = Insp->ClientRect();  // a style's heights may bring the scroll bar
    // A strip thinner than a row, one exactly as high as the basic row, and one whose edges drift
    // against the row edges, so the cuts fall at many different places within the rows.
    for (int strip : {5, Insp->RowHeight(), 37}) {
      for (int top = 0; top < client.bottom; top += strip) {
        SCOPED_TRACE(testing::Message() << "strip " << top << ".." << top + strip);
        tvk::TBitmap piece;
        piece.SetPixelFormat(tvk::TPixelFormat::pf32bit);
        piece.SetSize(client.right, client.bottom);
        HDC dc = piece.Canvas().Handle();
        FillRect(dc, &client, tvk::TGdiObject<HBRUSH>(CreateSolidBrush(kSentinel)));
        const tvk::TGdiObject<HRGN> clip(CreateRectRgn(0, top, client.right, top + strip));
        SelectClipRgn(dc, clip);
        // Reset for each strip, so the count covers this one paint and not the ones before.
        Insp->Stats.RowsPainted = 0;
        SendMessageW(Wnd(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
        // The clip goes before the pixels are read, as GetPixel fails outside it.
        SelectClipRgn(dc, nullptr);
        // The strip's height in whole rows, plus three for rows cut at its edges and neighbours
        // that draw into it. With a row height of 17, a strip of 37 allows 2 + 3 = 5 rows.
        EXPECT_LE(Insp->Stats.RowsPainted, strip / Insp->RowHeight() + 3) << "rows the clip leaves out are passed over";
        int differ = 0;
        // The last strip may run past the bottom of the client area, where neither bitmap has
        // pixels to compare.
        for (int y = top; y < std::min<int>(top + strip, client.bottom); ++y)
          for (int x = 0; x < client.right; ++x) differ += GetPixel(dc, x, y) != At(x, y);
        EXPECT_EQ(0, differ);
      }
    }
  }
}

}  // namespace inspector_test
