// Drawing: the canvas on a bitmap's context, bitmap rows and the transparent
// colour, bitmap files, 32-bit image lists with masks, a panel painted into a
// context handed to it, and shapes far larger than a context cut to what shows.
#include <gtest/gtest.h>

#include "Application.h"
#include "Collections.h"
#include "Forms.h"
#include "ImageLists.h"
#include "Lists.h"
#include "Panels.h"
#include "support/PictureStrip.h"
#include "support/TestFolder.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <numeric>
#include <vector>

using namespace tvk;

namespace {

TEST(Canvas, DrawsOnABitmapWithItsBrushPenAndFont) {
  TBitmap bitmap;
  bitmap.SetPixelFormat(TPixelFormat::pf32bit);
  bitmap.SetSize(20, 10);
  TCanvas& c = bitmap.Canvas();
  c.Brush().SetColor(clRed);
  c.FillRect(RECT{0, 0, 20, 10});
  c.Pen().SetColor(clBlue);
  c.MoveTo(0, 5);
  c.LineTo(20, 5);
  c.Font().SetSize(12);  // a font changed while selected is swapped cleanly
  c.Font().SetStyle(fsBold);
  EXPECT_GT(c.TextWidth(L"WWW"), c.TextWidth(L"i"));
  EXPECT_EQ(clRed, c.Pixel(3, 2));
  EXPECT_EQ(clBlue, c.Pixel(3, 5));
  // Rows: row 0 is the top; 32-bit pixels are B, G, R, A in memory.
  auto* top = static_cast<const uint8_t*>(bitmap.ScanLine(0));
  EXPECT_EQ((std::vector<int>{0, 0, 255}), (std::vector<int>{top[0], top[1], top[2]}));
  auto* line = static_cast<const uint8_t*>(bitmap.ScanLine(5));
  EXPECT_EQ(255, line[0]);
  EXPECT_THROW(bitmap.ScanLine(10), EInvalidOperation);
}

TEST(Canvas, APenDrawsInItsRasterModeSetAgainWhenTheModeChanges) {
  TBitmap bitmap;
  bitmap.SetPixelFormat(TPixelFormat::pf32bit);
  bitmap.SetSize(8, 8);
  TCanvas& c = bitmap.Canvas();
  struct {
    TPenMode Mode;
    TColor Pen, Expected;
  } const cases[] = {
      {TPenMode::pmNot, clBlack, 0xCC9966},  {TPenMode::pmXor, 0x0000FF, 0x336666},
      {TPenMode::pmCopy, 0x0000FF, 0x0000FF}, {TPenMode::pmNop, 0x0000FF, 0x336699},
      {TPenMode::pmMask, 0x00FF0F, 0x006609},
  };
  for (const auto& k : cases) {
    c.Brush().SetColor(0x336699);
    c.FillRect(RECT{0, 0, 8, 8});
    c.Pen().SetColor(k.Pen);
    c.Pen().SetMode(k.Mode);
    c.MoveTo(0, 3);
    c.LineTo(8, 3);
    EXPECT_EQ(k.Expected, c.Pixel(4, 3)) << int(k.Mode);
    EXPECT_EQ(0x336699, c.Pixel(4, 4));
    EXPECT_EQ(PenModeToRop2(k.Mode), GetROP2(c.Handle()));
  }
  EXPECT_EQ(TPenMode::pmCopy, PenModeOfRop2(0)) << "no such mode";
  EXPECT_EQ(TPenMode::pmNotXor, PenModeOfRop2(R2_NOTXORPEN));
  TPen copy;
  copy.Assign(c.Pen());
  EXPECT_EQ(TPenMode::pmMask, copy.Mode());
}

TEST(Font, AnAdoptedHandleKeepsItsWholeDescriptionUntilAPropertyChanges) {
  LOGFONTW lf{};
  lf.lfHeight = -17;
  lf.lfEscapement = 450;
  lf.lfItalic = 1;
  lf.lfWeight = FW_BOLD;
  lf.lfPitchAndFamily = FIXED_PITCH;
  lstrcpyW(lf.lfFaceName, L"Courier New");
  TFont font;
  HFONT handle = CreateFontIndirectW(&lf);
  font.SetHandle(handle);
  EXPECT_EQ(handle, font.Handle());
  EXPECT_EQ(-17, font.Height());
  EXPECT_EQ(fsBold | fsItalic, font.Style());
  EXPECT_EQ(TFontPitch::fpFixed, font.Pitch());
  EXPECT_EQ(L"Courier New", font.Name());
  auto escapement = [](TFont& f) {
    LOGFONTW got{};
    GetObjectW(f.Handle(), sizeof got, &got);
    return got.lfEscapement;
  };
  TFont copy;
  copy.Assign(font);
  EXPECT_NE(handle, copy.Handle()) << "a handle of its own";
  EXPECT_EQ(450, escapement(copy));
  copy.SetColor(clRed);
  EXPECT_EQ(450, escapement(copy)) << "the colour is no part of the handle";
  copy.SetHeight(-20);
  EXPECT_EQ(0, escapement(copy)) << "a plain font again";
  EXPECT_EQ(450, escapement(font));
  EXPECT_THROW(font.SetHandle(nullptr), EInvalidOperation);
}

TEST(Bitmap, TransparentColourIsTheLowerLeftPixelAndSurvivesHandingOut) {
  TBitmap bitmap;
  bitmap.SetSize(4, 4);
  bitmap.Canvas().Brush().SetColor(clWhite);
  bitmap.Canvas().FillRect(RECT{0, 0, 4, 4});
  bitmap.Canvas().SetPixel(0, 3, clFuchsia);
  bitmap.Canvas().SetPixel(0, 0, clLime);
  EXPECT_EQ(clFuchsia, bitmap.TransparentColor());
  HBITMAP h = bitmap.Handle();  // out of the context, still the bitmap's
  BITMAP bm{};
  ASSERT_TRUE(GetObjectW(h, sizeof bm, &bm));
  EXPECT_EQ(4, bm.bmWidth);
  EXPECT_EQ(clLime, bitmap.Canvas().Pixel(0, 0));  // the context comes back with the picture
}

// A 24-bit bitmap file of 2 x 2 pixels: bottom row blue, green; top row red, white.
std::string TinyBitmapFile() {
  std::string f;
  auto u16 = [&](uint16_t v) { f.append(reinterpret_cast<const char*>(&v), 2); };
  auto u32 = [&](uint32_t v) { f.append(reinterpret_cast<const char*>(&v), 4); };
  f += "BM";
  u32(54 + 16);
  u32(0);
  u32(54);
  u32(40);
  u32(2);
  u32(2);
  u16(1);
  u16(24);
  u32(0);
  u32(16);
  u32(2835);
  u32(2835);
  u32(0);
  u32(0);
  f += std::string("\xFF\x00\x00" "\x00\xFF\x00" "\x00\x00", 8);      // blue, green, padding
  f += std::string("\x00\x00\xFF" "\xFF\xFF\xFF" "\x00\x00", 8);      // red, white, padding
  return f;
}

TEST(Bitmap, LoadsABitmapFileAndReportsAMissingResource) {
  testsupport::TestFolder folder;
  std::wstring file = folder.Write(L"tiny.bmp", TinyBitmapFile());
  TBitmap bitmap;
  bitmap.LoadFromFile(file);
  EXPECT_EQ(2, bitmap.Width());
  EXPECT_EQ(TPixelFormat::pf24bit, bitmap.PixelFormat());
  EXPECT_EQ(clRed, bitmap.Canvas().Pixel(0, 0));
  EXPECT_EQ(clBlue, bitmap.TransparentColor());
  EXPECT_THROW(bitmap.LoadFromResourceName(GetModuleHandleW(nullptr), L"NO_SUCH_PICTURE"), EResNotFound);
}

TEST(ImageList, AStripAddsOnePicturePerWidthAndItsMaskColourIsTransparent) {
  TImageList list(nullptr);
  TBitmap strip;
  strip.SetSize(48, 16);
  TCanvas& c = strip.Canvas();
  c.Brush().SetColor(clFuchsia);
  c.FillRect(RECT{0, 0, 48, 16});
  c.Brush().SetColor(clBlue);
  c.FillRect(RECT{20, 4, 28, 12});  // a square in the middle picture only
  EXPECT_EQ(0, list.AddMasked(strip, strip.TransparentColor()));
  EXPECT_EQ(3, list.Count());
  TBitmap out;
  list.GetBitmap(1, out, clLime);
  EXPECT_EQ(clLime, out.Canvas().Pixel(0, 0));   // masked: the background shows
  EXPECT_EQ(clBlue, out.Canvas().Pixel(6, 6));
  list.GetBitmap(0, out, clYellow);
  EXPECT_EQ(clYellow, out.Canvas().Pixel(6, 6));
  EXPECT_THROW(list.GetBitmap(3, out), EInvalidOperation);
  list.Delete(0);
  EXPECT_EQ(2, list.Count());
}

TEST(ImageList, APictureNarrowerThanOneImageIsRefusedAndTakesNoIndex) {
  TImageList list(nullptr);
  TBitmap fits;
  fits.SetSize(16, 16);
  const struct {
    int Width, Height;
  } sizes[] = {{8, 16}, {15, 16}, {1, 1}};
  for (bool masked : {false, true}) {
    for (const auto& size : sizes) {
      SCOPED_TRACE(testing::Message() << size.Width << " x " << size.Height << (masked ? " masked" : ""));
      TBitmap narrow;
      narrow.SetSize(size.Width, size.Height);
      const int before = list.Count();
      EXPECT_EQ(-1, masked ? list.AddMasked(narrow, clFuchsia) : list.Add(narrow, nullptr));
      EXPECT_EQ(before, list.Count());
      // The next picture takes that index: no two answers share one.
      EXPECT_EQ(before, masked ? list.AddMasked(fits, clFuchsia) : list.Add(fits, nullptr));
    }
  }
  EXPECT_EQ(6, list.Count());
}

TEST(ImageList, TheSelectedStyleBlendsDrawingsAndTheDragPictureWithTheHighlight) {
  TDragImageList list(nullptr);
  ASSERT_EQ(0, testsupport::AddSolidPicture(list, 8, 8, clRed));
  // The pixels of what Draw puts on a white 8 x 8 canvas, row by row.
  auto pixelsOf = [](auto&& draw) {
    TBitmap out;
    out.SetSize(8, 8);
    out.Canvas().Brush().SetColor(clWhite);
    out.Canvas().FillRect(RECT{0, 0, 8, 8});
    draw(out.Canvas());
    std::vector<TColor> all;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) all.push_back(out.Canvas().Pixel(x, y));
    return all;
  };
  auto pixels = [&](HIMAGELIST images, UINT style) {
    return pixelsOf([&](TCanvas& c) {
      ImageList_DrawEx(images, 0, c.Handle(), 0, 0, 0, 0, CLR_NONE, CLR_DEFAULT, style);
    });
  };
  auto drawnByList = [&] { return pixelsOf([&](TCanvas& c) { list.Draw(c, 0, 0, 0); }); };
  EXPECT_EQ(pixels(list.Handle(), ILD_NORMAL), drawnByList()) << "normal by default";
  list.SetDrawingStyle(TDrawingStyle::dsSelected);
  const std::vector<TColor> selected = drawnByList();
  EXPECT_EQ(pixels(list.Handle(), ILD_SELECTED), selected);
  EXPECT_NE(pixels(list.Handle(), ILD_NORMAL), selected);
  // Taken together, the pixels are half the red picture and half the highlight
  // colour (the system blends or dithers them).
  const COLORREF picture = RGB(255, 0, 0), highlight = GetSysColor(COLOR_HIGHLIGHT);
  for (int shift : {0, 8, 16}) {
    int sum = 0;
    for (TColor c : selected) sum += int((COLORREF(c) >> shift) & 0xFF);
    const int half = (int((picture >> shift) & 0xFF) + int((highlight >> shift) & 0xFF)) / 2;
    EXPECT_NEAR(half, sum / int(selected.size()), 8) << "channel at bit " << shift;
  }
  // The system's drag shows the picture as the list draws it.
  ASSERT_TRUE(list.BeginDrag(GetDesktopWindow(), 0, 0));
  HIMAGELIST dragging = ImageList_GetDragImage(nullptr, nullptr);
  ASSERT_NE(nullptr, dragging);
  EXPECT_EQ(selected, pixels(dragging, ILD_NORMAL));
  list.EndDrag();
}

// Shapes reaching millions of pixels past a 64 x 64 canvas, with edges that
// cross what the cut keeps between pixels: at nearly 45 degrees (the slope a
// half-size of an odd width gives), at slopes of no small fraction, steep and
// shallow. Cut to what can show, each draws the very pixels it draws whole;
// where its edges start near the canvas, the corners of the cut lie near it
// too. (An edge from far away on both sides keeps a far corner: no corner near
// the canvas lies on it.)
TEST(Canvas, AShapeFarLargerThanTheCanvasCutToWhatShowsDrawsWhatTheWholeShapeDraws) {
  constexpr std::int64_t kFar = 3000001;
  struct TShape {
    std::vector<TWidePoint> Corners;
    bool StartsNear;
  };
  const TShape shapes[] = {
      {{{-1, 55}, {-1 + kFar, 55 - (kFar - 1)}, {-1 + kFar, 55 + kFar}}, true},
      {{{64, 9}, {64 - kFar, 9 + (kFar - 1)}, {64 - kFar, 9 - kFar}, {30, -20}}, true},
      {{{-1999999, 2000000}, {20, 20}, {2000001, -1999998}, {2000001, 2000000}}, true},
      {{{10, 10}, {kFar, kFar}, {10, kFar}}, true},
      {{{-2000000, -1300001}, {2000003, 1300000}, {2000003, -1700000}}, false},
      {{{30, -2500000}, {31, 2500001}, {-2500000, 7}}, false},
      {{{-2500000, 30}, {2500000, 33}, {1, -2500000}}, false},
  };
  auto canvas = [] {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(TPixelFormat::pf32bit);
    bitmap->SetSize(64, 64);
    bitmap->Canvas().Brush().SetColor(clWhite);
    bitmap->Canvas().FillRect(RECT{0, 0, 64, 64});
    bitmap->Canvas().Brush().SetColor(clBlue);
    bitmap->Canvas().Pen().SetColor(clRed);
    return bitmap;
  };
  auto pixels = [](TBitmap& bitmap) {
    std::vector<TColor> all;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) all.push_back(bitmap.Canvas().Pixel(x, y));
    return all;
  };
  for (const bool closed : {true, false})
    for (const TShape& shape : shapes) {
      SCOPED_TRACE(testing::Message() << (closed ? "polygon " : "line ") << &shape - shapes);
      std::vector<POINT> whole;
      for (const TWidePoint& c : shape.Corners) whole.push_back(POINT{LONG(c.X), LONG(c.Y)});
      auto drawnWhole = canvas(), drawnCut = canvas();
      const std::vector<POINT> cut = closed ? PolygonWithinReach(drawnCut->Canvas().Handle(), shape.Corners)
                                            : PolylineWithinReach(drawnCut->Canvas().Handle(), shape.Corners);
      for (const POINT& c : cut) {
        if (shape.StartsNear) {
          EXPECT_TRUE(std::abs(c.x - 32) < 4096 && std::abs(c.y - 32) < 4096) << "a corner at " << c.x << ", " << c.y;
        }
      }
      if (closed) {
        drawnWhole->Canvas().Polygon(whole);
        drawnCut->Canvas().Polygon(cut);
      } else {
        drawnWhole->Canvas().Polyline(whole);
        drawnCut->Canvas().Polyline(cut);
      }
      const std::vector<TColor> expected = pixels(*drawnWhole), got = pixels(*drawnCut);
      EXPECT_NE(64 * 64, std::count(expected.begin(), expected.end(), clWhite)) << "the shape shows";
      EXPECT_EQ(0, std::inner_product(expected.begin(), expected.end(), got.begin(), 0, std::plus<>(),
                                      std::not_equal_to<>()))
          << "pixels differ";
    }
}

TEST(Panel, PaintsBevelAndBackgroundIntoAContextPassedToIt) {
  std::unique_ptr<TForm> form(CreateComponent<TForm>(nullptr, kCreateNew));
  auto* panel = new TPanel(form.get());
  panel->SetParent(form.get());
  panel->SetBounds(0, 0, 30, 20);
  panel->SetColor(clYellow);
  panel->HandleNeeded();
  TBitmap target;
  target.SetSize(30, 20);
  SendMessageW(panel->Handle(), WM_PAINT, reinterpret_cast<WPARAM>(target.Canvas().Handle()), 0);
  EXPECT_EQ(TColor(ColorToRGB(clBtnHighlight)), target.Canvas().Pixel(0, 5));   // raised: light left edge
  EXPECT_EQ(TColor(ColorToRGB(clBtnShadow)), target.Canvas().Pixel(29, 5));     // dark right edge
  EXPECT_EQ(clYellow, target.Canvas().Pixel(15, 10));
}

struct TCountedStrings : TStringList {
  using TStringList::UpdateCount;
};

// A program's end called once too often on each counted bracket of the class
// library: the count stays at 0, so the next bracket of its kind opens and
// closes whole.
TEST(Brackets, AnEndWithoutItsBeginningLeavesTheCountAtZero) {
  TBitmap bitmap;
  TCountedStrings strings;
  TCollection collection(CollectionItemClassOf<TCollectionItem>());
  struct TRow {
    const char* What;
    std::function<void()> Begin, End;
    std::function<int()> Count;
  } const rows[] = {
      {"a canvas's lock", [&] { bitmap.Canvas().Lock(); }, [&] { bitmap.Canvas().Unlock(); },
       [&] { return bitmap.Canvas().LockCount(); }},
      {"the application's modal level", [] { Application().ModalStarted(); }, [] { Application().ModalFinished(); },
       [] { return Application().ModalLevel(); }},
      {"a string list's update", [&] { strings.BeginUpdate(); }, [&] { strings.EndUpdate(); },
       [&] { return strings.UpdateCount(); }},
      {"a collection's update", [&] { collection.BeginUpdate(); }, [&] { collection.EndUpdate(); },
       [&] { return collection.UpdateCount(); }},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.What);
    row.End();
    EXPECT_EQ(0, row.Count()) << "the unbalanced end";
    WithinBracket(row.Begin, row.End, [&] { EXPECT_EQ(1, row.Count()) << "the next bracket opens"; });
    EXPECT_EQ(0, row.Count()) << "and closes";
  }
}

}  // namespace
