// Glyph drawing over the shared alpha bitmaps (draw modes, masks, the hook)
// and the library's image list: the system list and the collection in step,
// additions of every kind, moves, sizes and the stored form.
#include "LookAndFeelTest.h"
#include "Streams.h"
#include "cxImageList.h"
#include "support/DrawingCount.h"
#include "support/TestFolder.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

using namespace tvk;

namespace {

// A 32-bit top-down DIB on a memory DC, filled with one colour (0x00RRGGBB).
class GlyphSurface {
public:
  // Top-down rows put row 0 first in memory, which lets Pixel index by Y * width + X. The fill
  // value can be stored as it is, because a 32-bit DIB pixel read as a little-endian integer is
  // 0x00RRGGBB.
  GlyphSurface(int AWidth, int AHeight, uint32_t AFill) : FWidth(AWidth) {
    BITMAPINFO info{};
    InitBitmapInfoHeader32(info.bmiHeader, AWidth, AHeight, true);
    FBitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&FBits), nullptr, 0);
    FDC = CreateCompatibleDC(nullptr);
    FOld = SelectObject(FDC, FBitmap);
    std::fill(FBits, FBits + std::size_t(AWidth) * std::size_t(AHeight), AFill);
  }
  ~GlyphSurface() {
    // A bitmap cannot be deleted while a DC holds it, so the old one is selected back first.
    SelectObject(FDC, FOld);
    DeleteDC(FDC);
    DeleteObject(FBitmap);
  }
  HDC DC() const { return FDC; }
  uint32_t Pixel(int X, int Y) const {
    // GDI may still hold drawing calls in its batch. Reading the bits directly without a flush
    // could show the pixels as they were before the draw. The mask drops the fourth byte, which is
    // no part of the colour.
    GdiFlush();
    return FBits[std::size_t(Y) * std::size_t(FWidth) + std::size_t(X)] & 0xFFFFFF;
  }

private:
  int FWidth;
  HBITMAP FBitmap = nullptr;
  uint32_t* FBits = nullptr;
  HDC FDC = nullptr;
  HGDIOBJ FOld = nullptr;
};

// A bitmap of one colour (a TColor); 32-bit ones get AAlpha.
std::unique_ptr<TBitmap> SolidBitmap(int AWidth, int AHeight, TColor AColor, TPixelFormat AFormat,
                                     uint8_t AAlpha = 255) {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(AFormat);
  bitmap->SetSize(AWidth, AHeight);
  // GDI's FillRect knows no alpha and would leave that byte at 0, so a 32-bit bitmap gets its
  // pixels written whole, alpha included. The other formats are filled through the canvas.
  if (AFormat == TPixelFormat::pf32bit) {
    TRGBColors colors(std::size_t(AWidth) * std::size_t(AHeight));
    const uint32_t quad = ColorToQuad(AColor, AAlpha);
    std::fill(colors.begin(), colors.end(), std::bit_cast<RGBQUAD>(quad));
    WriteBitmapPixels(*bitmap, colors, true);
  } else {
    bitmap->Canvas().Brush().SetColor(AColor);
    bitmap->Canvas().FillRect(RECT{0, 0, AWidth, AHeight});
  }
  return bitmap;
}

// Compares all three channels with one value, so it suits greys alone. The tolerance of 1 allows
// for rounding in the blend.
bool Near(uint32_t APixel, int AChannelValue) {
  for (int shift : {0, 8, 16})
    if (std::abs(int((APixel >> shift) & 0xFF) - AChannelValue) > 1) return false;
  return true;
}

// The value -1 stands for "the hook was not called"; a test that needs this resets it first.
int gHookMode = -1;
// Answering true tells the drawing code that the picture is done, so nothing else is painted.
bool RecordingHook(TcxCanvas&, TCustomImageList*, int, int ADrawMode, const RECT&, TBitmap*) {
  gHookMode = ADrawMode;
  return true;
}

class GlyphDrawing : public laf_test::LookAndFeel {
protected:
  void TearDown() override {
    // The hook is global. Left in place, RecordingHook would swallow the drawing of the tests that
    // follow.
    DrawImageHook = nullptr;
    LookAndFeel::TearDown();
  }
};

// The colour (0x00RRGGBB) of the centre of image AIndex as the system list holds it.
uint32_t SystemImageColour(TcxImageList& AList, int AIndex) {
  TcxBitmap32 image;
  // Reads through the system handle, past the collection of stored images, so a test can compare
  // the two sides of the list.
  TcxImageList::GetImageInfo(AList.Handle(), AIndex, &image, nullptr);
  TRGBColors colors;
  image.GetBitmapColors(colors);
  uint32_t value = 0;
  // For a 16 x 16 image this is index 128, the first pixel of a row in the middle. That is enough
  // for images of one colour. With an empty result, at() throws instead of reading outside the
  // vector.
  std::memcpy(&value, &colors.at(colors.size() / 2), 4);
  return value & 0xFFFFFF;
}

uint32_t StoredImageColour(TcxImageList& AList, int AIndex) {
  TcxBitmap32 image;
  // Asks the list itself instead of its system handle. Tests call this beside SystemImageColour to
  // see that an operation changed both in the same way.
  AList.GetImage(AIndex, &image);
  TRGBColors colors;
  image.GetBitmapColors(colors);
  uint32_t value = 0;
  std::memcpy(&value, &colors.at(colors.size() / 2), 4);
  return value & 0xFFFFFF;
}

}  // namespace

TEST_F(GlyphDrawing, ModesBlendWithTheirConstantAlpha) {
  // A white opaque 32-bit glyph over black: normal, faded (64) and disabled (151).
  struct {
    int Mode;
    int Expected;
  } const cases[] = {{idmNormal, 255}, {idmFaded, 64}, {idmDisabled, 151}, {idmGrayScale, 255}};
  // White over black makes the result equal to the constant alpha: a channel of 255 at alpha 64
  // ends as 64. Greyscale leaves white at 255.
  auto glyph = SolidBitmap(8, 8, clWhite, TPixelFormat::pf32bit);
  for (const auto& c : cases) {
    // A new surface for each mode, since a blend over the previous mode's result would give other
    // values.
    GlyphSurface surface(16, 16, 0);
    DrawGlyphOrImage(surface.DC(), RECT{4, 4, 12, 12}, RECT{0, 0, 16, 16}, glyph.get(), nullptr, -1, c.Mode);
    EXPECT_TRUE(Near(surface.Pixel(8, 8), c.Expected)) << c.Mode << " " << std::hex << surface.Pixel(8, 8);
    EXPECT_EQ(0u, surface.Pixel(1, 1)) << "outside the glyph the background stays";
  }
}

TEST_F(GlyphDrawing, GlyphWithoutAlphaLeavesItsTransparentColourOut) {
  // Fuchsia (the lower-left pixel, the glyph's transparent colour) around a red square.
  auto glyph = SolidBitmap(8, 8, clFuchsia, TPixelFormat::pf24bit);
  // The square covers pixels 2 to 5 both ways and leaves a fuchsia border, whose lower-left pixel
  // names the transparent colour.
  glyph->Canvas().Brush().SetColor(clRed);
  glyph->Canvas().FillRect(RECT{2, 2, 6, 6});
  GlyphSurface surface(8, 8, 0x00FF00);
  DrawGlyphOrImage(surface.DC(), RECT{0, 0, 8, 8}, RECT{0, 0, 8, 8}, glyph.get(), nullptr, -1, idmNormal);
  EXPECT_EQ(0xFF0000u, surface.Pixel(3, 3));
  EXPECT_EQ(0x00FF00u, surface.Pixel(0, 0));
  // Without the glyph's own colour, but with a brush for the background.
  GlyphSurface brushed(8, 8, 0x00FF00);
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  // The last argument, false, switches off the glyph's own transparent colour. All 64 pixels then
  // count as picture and cover the blue brush, so fuchsia is what shows at the corner.
  DrawGlyphOrImage(brushed.DC(), RECT{0, 0, 8, 8}, RECT{0, 0, 8, 8}, glyph.get(), nullptr, -1, idmNormal, false, blue,
                   clNone, false);
  DeleteObject(blue);
  EXPECT_EQ(0xFF00FFu, brushed.Pixel(0, 0)) << "fuchsia kept";

  // Shadows from the mask: disabled one pixel of the highlight colour, shadowed two of the shadow colour.
  const auto rgbOf = [](TColor c) {
    // A COLORREF keeps red lowest (0x00BBGGRR) while a surface pixel keeps it highest. RGB(0, 0,
    // 255) is 0x00FF0000 here and has to become 0x0000FF.
    const COLORREF v = ColorToRGB(c);
    return uint32_t(GetRValue(v)) << 16 | uint32_t(GetGValue(v)) << 8 | GetBValue(v);
  };
  GlyphSurface disabled(8, 8, 0x00FF00);
  DrawGlyphOrImage(disabled.DC(), RECT{0, 0, 8, 8}, RECT{0, 0, 8, 8}, glyph.get(), nullptr, -1, idmDisabled);
  // The square ends at pixel 5. Its highlight copy, one pixel down and right, reaches pixel 6, and
  // pixel 7 lies beyond both.
  EXPECT_EQ(rgbOf(clBtnHighlight), disabled.Pixel(6, 6));
  EXPECT_EQ(0x00FF00u, disabled.Pixel(7, 7));
}

namespace {

// Where a colour lies on a surface and how many pixels it has.
struct TInk {
  RECT Box{};
  int Count = 0;
};
TInk InkOf(const GlyphSurface& ASurface, int AWidth, int AHeight, uint32_t AColour) {
  // The box starts inside out, so the first matching pixel sets all four sides. If the colour is
  // absent, the box stays inverted and the count 0.
  TInk ink{{AWidth, AHeight, 0, 0}, 0};
  for (int y = 0; y < AHeight; ++y)
    for (int x = 0; x < AWidth; ++x)
      if (ASurface.Pixel(x, y) == AColour) {
        ++ink.Count;
        // Right and bottom are exclusive, as in a RECT, hence the + 1: a single pixel at 3 gives 3
        // to 4.
        ink.Box = {std::min<LONG>(ink.Box.left, x), std::min<LONG>(ink.Box.top, y), std::max<LONG>(ink.Box.right, x + 1),
                   std::max<LONG>(ink.Box.bottom, y + 1)};
      }
  return ink;
}

}  // namespace

// The shadowed picture is the normal one moved up and left by one pixel,
// not stretched, with a shadow two pixels wide to its right and below.
TEST_F(GlyphDrawing, ShadowedGlyphKeepsItsSizeWithATwoPixelShadow) {
  auto glyph = SolidBitmap(8, 8, clRed, TPixelFormat::pf24bit);
  // Two halves of different colours, 4 x 8 = 32 pixels each. A stretched or clipped picture would
  // change a count or a box, where a single colour might hide an uneven scale.
  glyph->Canvas().Brush().SetColor(clBlue);
  glyph->Canvas().FillRect(RECT{4, 0, 8, 8});
  GlyphSurface normal(14, 14, 0x00FF00), shadowed(14, 14, 0x00FF00);
  for (auto [surface, mode] : {std::pair{&normal, idmNormal}, std::pair{&shadowed, idmShadowed}})
    DrawGlyphOrImage(surface->DC(), RECT{3, 3, 11, 11}, RECT{0, 0, 14, 14}, glyph.get(), nullptr, -1, mode, false,
                     nullptr, clNone, false);
  for (uint32_t colour : {0xFF0000u, 0x0000FFu}) {
    const TInk plain = InkOf(normal, 14, 14, colour), moved = InkOf(shadowed, 14, 14, colour);
    EXPECT_EQ(32, plain.Count) << std::hex << colour;
    EXPECT_EQ(plain.Count, moved.Count) << std::hex << colour;
    RECT expected = plain.Box;
    // For red the plain box 3,3-7,11 becomes 2,2-6,10.
    OffsetRect(&expected, -1, -1);
    EXPECT_TRUE(EqualRect(&expected, &moved.Box)) << std::hex << colour << ": " << moved.Box.left << ","
                                                  << moved.Box.top << "-" << moved.Box.right << "," << moved.Box.bottom;
  }
  const COLORREF shade = ColorToRGB(clBtnShadow);
  const TInk shadow = InkOf(shadowed, 14, 14, uint32_t(GetRValue(shade)) << 16 | uint32_t(GetGValue(shade)) << 8 |
                                                  GetBValue(shade));
  // The picture now covers 2 to 10 and the shadow reaches 12. Its box still starts at 2, because
  // the shadow runs along the whole bottom and right side; the picture hides the other 64 of its
  // 100 pixels.
  const RECT shadowBox{2, 2, 12, 12};
  EXPECT_TRUE(EqualRect(&shadowBox, &shadow.Box)) << shadow.Box.right << "," << shadow.Box.bottom;
  EXPECT_EQ(10 * 10 - 8 * 8, shadow.Count) << "two pixels wide beside and below the picture";
}

TEST_F(GlyphDrawing, SharedBitmapsAreReusedAndTheHookComesFirst) {
  auto glyph = SolidBitmap(8, 8, clWhite, TPixelFormat::pf32bit);
  GlyphSurface surface(32, 32, 0);
  DrawGlyphOrImage(surface.DC(), RECT{0, 0, 8, 8}, RECT{0, 0, 8, 8}, glyph.get(), nullptr, -1, idmNormal);
  const TcxSharedAlphaBitmaps first = SharedAlphaBitmaps();
  ASSERT_NE(nullptr, first.Draw);
  // A larger clip makes the shared bitmap grow to 20 while the object stays the same. The pointers
  // are compared for this reason, and the width shows that it was resized in place.
  DrawGlyphOrImage(surface.DC(), RECT{0, 0, 8, 8}, RECT{0, 0, 20, 20}, glyph.get(), nullptr, -1, idmNormal);
  const TcxSharedAlphaBitmaps second = SharedAlphaBitmaps();
  EXPECT_EQ(first.Draw, second.Draw);
  EXPECT_EQ(first.Image, second.Image);
  EXPECT_EQ(first.Mask, second.Mask);
  EXPECT_EQ(20, second.Draw->Width());

  GlyphSurface hooked(16, 16, 0x123456);
  DrawImageHook = &RecordingHook;
  DrawGlyphOrImage(hooked.DC(), RECT{0, 0, 8, 8}, RECT{0, 0, 16, 16}, glyph.get(), nullptr, -1, idmDingy);
  EXPECT_EQ(idmDingy, gHookMode);
  EXPECT_EQ(0x123456u, hooked.Pixel(4, 4)) << "the hook drew (nothing): no glyph";
  // Neither a glyph nor a valid index: nothing at all.
  gHookMode = -1;
  // With no glyph and no list, index 0 refers to nothing. The call has to return before the hook
  // is asked, so the mode stays at -1.
  DrawGlyphOrImage(hooked.DC(), RECT{0, 0, 8, 8}, RECT{0, 0, 16, 16}, nullptr, nullptr, 0, idmNormal);
  EXPECT_EQ(-1, gHookMode);
}

// An image in a rectangle far wider than the surface, centred or stretched:
// only the part that shows is buffered, and it shows what the whole would.
TEST_F(GlyphDrawing, ARectangleFarLargerThanTheSurfaceBuffersWhatShows) {
  // Quarters of four colours, so a stretch laid out from the wrong place shows.
  auto picture = SolidBitmap(16, 16, clRed, TPixelFormat::pf24bit);
  for (const auto& [quarter, colour] : {std::pair{RECT{8, 0, 16, 8}, clLime}, std::pair{RECT{0, 8, 8, 16}, clBlue},
                                        std::pair{RECT{8, 8, 16, 16}, clYellow}}) {
    picture->Canvas().Brush().SetColor(colour);
    picture->Canvas().FillRect(quarter);
  }
  TcxImageList list;
  ASSERT_EQ(0, list.Add(picture.get(), nullptr));
  // The buffering checked here belongs to the alpha path, so the list must be on it.
  ASSERT_TRUE(list.AlphaBlending());
  constexpr int kWide = 32767, kTall = 48, kSide = 64;
  // The surface's window into the whole rectangle: its middle, where the quarters meet.
  constexpr int kFrom = kWide / 2 - kSide / 2;
  for (bool stretch : {false, true}) {
    TcxBitmap32 whole(kWide, kTall), shown(kSide, kSide);
    whole.Canvas().Brush().SetColor(clGray);
    whole.Canvas().FillRect(RECT{0, 0, kWide, kTall});
    shown.Canvas().Brush().SetColor(clGray);
    shown.Canvas().FillRect(RECT{0, 0, kSide, kSide});
    list.Draw(whole.Canvas(), RECT{0, 0, kWide, kTall}, 0, stretch, false, true);
    // The same rectangle moved left by kFrom and down by 8, so it sticks out far on both sides.
    // The comparison below adds the 8 back to the row.
    list.Draw(shown.Canvas(), RECT{-kFrom, 8, kWide - kFrom, 8 + kTall}, 0, stretch, false, true);
    const TcxSharedAlphaBitmaps shared = SharedAlphaBitmaps();
    // The draw onto the wide bitmap came just before and used the same shared bitmaps, so this
    // also shows that they are sized anew for each draw and do not stay at the largest size.
    EXPECT_LE(shared.Draw->Width(), kSide) << stretch;
    EXPECT_LE(shared.Draw->Height(), kTall) << stretch;
    int differ = 0, coloured = 0;
    for (int y = 0; y < kTall; ++y)
      for (int x = 0; x < kSide; ++x) {
        const TColor pixel = shown.Canvas().Pixel(x, 8 + y);
        differ += pixel != whole.Canvas().Pixel(kFrom + x, y);
        coloured += pixel != TColor(ColorToRGB(clGray));
      }
    EXPECT_EQ(0, differ) << stretch;
    // Two grey surfaces would be equal as well. Centred, the image must show its full 256 pixels,
    // and stretched it shows more.
    EXPECT_GE(coloured, 16 * 16) << stretch;
  }
}

// An image centred in a rectangle wholly off the surface at either end of an
// int stays off it, on the alpha path and the plain one alike.
TEST_F(GlyphDrawing, AnImageCentredInARectangleAtTheEndsOfAnIntStaysOffTheSurface) {
  auto picture = SolidBitmap(16, 16, clRed, TPixelFormat::pf24bit);
  for (bool alpha : {true, false}) {
    TcxImageList list;
    ASSERT_EQ(0, list.Add(picture.get(), nullptr));
    // The two settings draw by different routes, and each does its own centring, so both are tried
    // at every place.
    list.SetAlphaBlending(alpha);
    for (const auto& place : laf_test::kFarOffPlaces) {
      TcxBitmap32 surface(64, 64);
      surface.Canvas().Brush().SetColor(clGray);
      surface.Canvas().FillRect(RECT{0, 0, 64, 64});
      list.Draw(surface.Canvas(), place.Rect, 0, false, false, true);
      int changed = 0;
      for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) changed += surface.Canvas().Pixel(x, y) != TColor(ColorToRGB(clGray));
      EXPECT_EQ(0, changed) << place.Name << (alpha ? ", alpha" : ", plain");
    }
    // Brought near, the image shows: the list draws at all.
    TcxBitmap32 surface(64, 64);
    surface.Canvas().Brush().SetColor(clGray);
    surface.Canvas().FillRect(RECT{0, 0, 64, 64});
    // Centred in 8 to 56, the 16-pixel image covers 24 to 40, so the pixel at 32 is red. Without
    // this check a list that draws nothing would pass the loop above.
    list.Draw(surface.Canvas(), RECT{8, 8, 56, 56}, 0, false, false, true);
    EXPECT_EQ(TColor(ColorToRGB(clRed)), surface.Canvas().Pixel(32, 32)) << alpha;
  }
}

TEST_F(GlyphDrawing, ImageListAddsCellsOfAStripAsImagesOfTheirOwn) {
  TcxImageList list;
  auto strip = SolidBitmap(48, 16, clRed, TPixelFormat::pf32bit);
  // Add answers the index of the first new image, not how many there are: the strip of 48 / 16 = 3
  // cells gives 0.
  EXPECT_EQ(0, list.Add(strip.get(), nullptr));
  EXPECT_EQ(3, list.Count());
  EXPECT_EQ(3, list.ImageInfos().Count());
  EXPECT_EQ(16, list.ImageInfos().Items(2)->ImageInfo().Image().Width());
  EXPECT_EQ(3, GetBitmapImageCount(strip.get(), 16, 16));
  // 48 is no multiple of 20, so the bitmap counts as one image; it is not cut into two with a
  // remainder.
  EXPECT_EQ(1, GetBitmapImageCount(strip.get(), 20, 16));
}

TEST_F(GlyphDrawing, StoredImagesStayDormantBetweenUsesAndComeBackWhole) {
  TcxImageList list;
  TBitmap strip;
  strip.SetPixelFormat(TPixelFormat::pf32bit);
  strip.SetSize(32, 16);
  strip.Canvas().Brush().SetColor(clRed);
  strip.Canvas().FillRect(RECT{0, 0, 16, 16});
  strip.Canvas().Brush().SetColor(clBlue);
  strip.Canvas().FillRect(RECT{16, 0, 32, 16});
  // Pixel 17,15 is 1,15 within the second cell. Sitting in the bottom row and off centre, it gives
  // away a cell copied upside down or from the wrong column.
  strip.Canvas().SetPixel(17, 15, clLime);
  auto mask = SolidBitmap(16, 16, clBlack, TPixelFormat::pf1bit);
  mask->Canvas().SetPixel(0, 0, clWhite);
  ASSERT_EQ(0, list.Add(&strip, nullptr));
  // The bitmap is gone at the end of this statement, so the list must have taken its own copy. The
  // answer is 2 because the strip before it gave two images.
  ASSERT_EQ(2, list.Add(SolidBitmap(16, 16, clGreen, TPixelFormat::pf32bit).get(), mask.get()));
  auto dormant = [&](int i) {
    TcxImageInfo& info = list.ImageInfos().Items(i)->ImageInfo();
    // Dormant means that no GDI handle is held. An empty mask has none to give up and is therefore
    // accepted.
    return !info.Image().HandleAllocated() && (info.Mask().Empty() || !info.Mask().HandleAllocated());
  };
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(dormant(i)) << i;
  TBitmap image, imageMask;
  list.GetImageInfo(1, &image, nullptr);
  EXPECT_EQ(clBlue, image.Canvas().Pixel(8, 8));
  EXPECT_EQ(clLime, image.Canvas().Pixel(1, 15)) << "the cell's own pixels, rows in place";
  EXPECT_TRUE(dormant(1)) << "dormant again after the read";
  list.GetImageInfo(2, nullptr, &imageMask);
  EXPECT_EQ(clWhite, imageMask.Canvas().Pixel(0, 0));
  EXPECT_EQ(clBlack, imageMask.Canvas().Pixel(1, 0));

  // Read back from the stored form, the rebuilt list keeps its items dormant too.
  TMemoryStream stream;
  WriteBinaryProperties(list, stream);
  TcxImageList read;
  stream.SetPosition(0);
  ReadBinaryProperties(read, stream);
  ASSERT_EQ(3, read.ImageInfos().Count());
  // Has to be checked before GetImage below, as a read wakes the stored image for a while.
  EXPECT_FALSE(read.ImageInfos().Items(0)->ImageInfo().Image().HandleAllocated());
  read.GetImage(0, &image);
  EXPECT_EQ(clRed, image.Canvas().Pixel(8, 8));
}

TEST_F(GlyphDrawing, ImageListMaskedAndUnmaskedAdditions) {
  TcxImageList list;
  auto bitmap = SolidBitmap(16, 16, clBlue, TPixelFormat::pf24bit);
  ASSERT_EQ(0, list.AddMasked(bitmap.get(), clNone));
  TcxBitmap mask;
  mask.SetPixelFormat(TPixelFormat::pf24bit);
  // In a mask, black means that the picture shows and white that the background does. With clNone
  // no colour is left out, so even the middle must be black.
  TcxImageList::GetImageInfo(list.Handle(), 0, nullptr, &mask);
  EXPECT_EQ(clBlack, TColor(ColorToRGB(mask.Canvas().Pixel(8, 8)))) << "a fully opaque mask";
  // Drawn through the glyph path the blue shows.
  GlyphSurface surface(16, 16, 0x00FF00);
  TCanvas canvas;
  // The canvas borrows the surface's DC and does not own it.
  canvas.SetHandle(surface.DC());
  list.Draw(canvas, RECT{0, 0, 16, 16}, 0);
  EXPECT_EQ(0x0000FFu, surface.Pixel(8, 8));
  // A masked addition: the mask colour's pixels become the background.
  auto masked = SolidBitmap(16, 16, clFuchsia, TPixelFormat::pf24bit);
  masked->Canvas().Brush().SetColor(clRed);
  masked->Canvas().FillRect(RECT{4, 4, 12, 12});
  ASSERT_EQ(1, list.AddMasked(masked.get(), clFuchsia));
  EXPECT_EQ(clFuchsia, list.ImageInfos().Items(1)->ImageInfo().MaskColor());
  GlyphSurface second(16, 16, 0x00FF00);
  canvas.SetHandle(second.DC());
  list.Draw(canvas, RECT{0, 0, 16, 16}, 1);
  // The surface named second was declared after the canvas and is destroyed before it, so the DC
  // is taken away here while it still exists.
  canvas.SetHandle(nullptr);
  EXPECT_EQ(0xFF0000u, second.Pixel(8, 8));
  EXPECT_EQ(0x00FF00u, second.Pixel(1, 1));
  // Out of range: nothing.
  EXPECT_EQ(-1, list.AddImage(&list, 5));
  EXPECT_EQ(-1, list.Add(nullptr, nullptr));
  // Insert has no result to look at, so the unchanged count of 2 is the proof that position 7 was
  // refused.
  list.Insert(7, bitmap.get(), nullptr);
  EXPECT_EQ(2, list.Count());
}

// A picture narrower than one image adds nothing: each addition answers -1 and
// leaves the list and its stored images as they were.
TEST_F(GlyphDrawing, ImageListAdditionOfAPictureNarrowerThanAnImageFails) {
  TcxImageList list;
  // One image is there from the start, so "unchanged" can be told apart from "emptied".
  list.Add(SolidBitmap(16, 16, clRed, TPixelFormat::pf32bit).get(), nullptr);
  // 10 pixels hold no whole cell of 16, so the system list has nothing to take. An item stored all
  // the same would put the collection one ahead of the system list.
  auto narrow = SolidBitmap(10, 16, clBlue, TPixelFormat::pf32bit);
  auto narrowMask = SolidBitmap(10, 16, clBlack, TPixelFormat::pf1bit);
  const struct {
    const char* Name;
    std::function<int()> Add;
  } additions[] = {
      {"Add", [&] { return list.Add(narrow.get(), nullptr); }},
      {"Add with a mask", [&] { return list.Add(narrow.get(), narrowMask.get()); }},
      {"AddMasked", [&] { return list.AddMasked(narrow.get(), clFuchsia); }},
      {"AddMasked with clNone", [&] { return list.AddMasked(narrow.get(), clNone); }},
      {"Insert", [&] {
         list.Insert(0, narrow.get(), nullptr);
         // Insert returns nothing, so -1 is supplied to fit the shared check. For this case the
         // two counts below do the testing.
         return -1;
       }},
  };
  for (const auto& addition : additions) {
    SCOPED_TRACE(addition.Name);
    EXPECT_EQ(-1, addition.Add());
    EXPECT_EQ(1, list.Count());
    EXPECT_EQ(1, list.ImageInfos().Count());
  }
}

TEST_F(GlyphDrawing, ImageListMovesByNeighbourSwaps) {
  TcxImageList list;
  const TColor colours[] = {clRed, clLime, clBlue, clYellow};
  for (TColor c : colours) list.Add(SolidBitmap(16, 16, c, TPixelFormat::pf32bit).get(), nullptr);
  // Moving is no exchange of 0 and 3. Red travels to the end and the others close up: lime, blue,
  // yellow, red.
  list.Move(0, 3);
  const uint32_t expected[] = {0x00FF00, 0x0000FF, 0xFFFF00, 0xFF0000};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(expected[i], SystemImageColour(list, i)) << i;
    EXPECT_EQ(expected[i], StoredImageColour(list, i)) << i;
  }
  // White goes in before blue, so the order is lime, white, blue, yellow, red, and blue is found
  // at 2. After the deletion it is back at 1.
  list.Insert(1, SolidBitmap(16, 16, clWhite, TPixelFormat::pf32bit).get(), nullptr);
  EXPECT_EQ(0xFFFFFFu, SystemImageColour(list, 1));
  EXPECT_EQ(0xFFFFFFu, StoredImageColour(list, 1));
  EXPECT_EQ(0x0000FFu, StoredImageColour(list, 2));
  list.Delete(1);
  EXPECT_EQ(4, list.ImageInfos().Count());
  EXPECT_EQ(0x0000FFu, StoredImageColour(list, 1));

  // A size below 1 is raised to 1, and the change of size empties both the system list and the
  // collection.
  list.SetSize(0, 0);
  EXPECT_EQ(1, list.Width());
  EXPECT_EQ(1, list.Height());
  EXPECT_EQ(0, list.Count());
  EXPECT_EQ(0, list.ImageInfos().Count());
}

namespace {

// A 16 x 16 opaque icon of one colour (the caller destroys it).
HICON SolidIcon(TColor AColour) {
  // A row of 16 one-bit pixels takes 2 bytes, so 16 rows make 32.
  const std::vector<uint8_t> opaque(2 * 16, 0);  // an AND mask of 0: every pixel shows
  HBITMAP colour = laf_test::ScreenBitmap(16, 16);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, colour);
  HBRUSH brush = CreateSolidBrush(ColorToRGB(AColour));
  const RECT all{0, 0, 16, 16};
  FillRect(dc, &all, brush);
  DeleteObject(brush);
  // The colour bitmap must leave the DC before the icon is made from it, because a bitmap can be
  // selected into one DC at a time.
  SelectObject(dc, old);
  DeleteDC(dc);
  return laf_test::IconOfBitmaps(true, POINT{}, CreateBitmap(16, 16, 1, 1, opaque.data()), colour);
}

}  // namespace

// An index outside the images ("no image" -1, or Count) replaces nothing;
// a valid one replaces that image alone, by each of the three operations.
TEST_F(GlyphDrawing, ImageListReplacesOnlyAnImageThatIsThere) {
  auto white = SolidBitmap(16, 16, clWhite, TPixelFormat::pf24bit);
  HICON whiteIcon = SolidIcon(clWhite);
  struct Case {
    const char* Name;
    std::function<void(TcxImageList&, int)> Replace;
  };
  const Case cases[] = {
      {"Replace", [&](TcxImageList& AList, int AIndex) { AList.Replace(AIndex, white.get(), nullptr); }},
      {"ReplaceMasked", [&](TcxImageList& AList, int AIndex) { AList.ReplaceMasked(AIndex, white.get(), clNone); }},
      {"ReplaceIcon", [&](TcxImageList& AList, int AIndex) { AList.ReplaceIcon(AIndex, whiteIcon); }}};
  for (const Case& c : cases) {
    TcxImageList list;
    for (TColor colour : {clRed, clLime, clBlue}) list.Add(SolidBitmap(16, 16, colour, TPixelFormat::pf24bit).get(), nullptr);
    // Reads Count when it is called, so an image added by mistake would show as an extra entry in
    // the result.
    const auto colours = [&list] {
      std::vector<uint32_t> result;
      for (int i = 0; i < list.Count(); ++i) result.push_back(StoredImageColour(list, i));
      return result;
    };
    // The nearest indexes outside 0 to 2. For an icon, -1 matters most: the system's
    // ImageList_ReplaceIcon appends when it gets -1, so an index passed straight on would make the
    // list grow.
    for (int index : {-1, 3}) {
      c.Replace(list, index);
      EXPECT_EQ(3, list.Count()) << c.Name << " " << index;
      EXPECT_EQ(3, list.ImageInfos().Count()) << c.Name << " " << index;
      EXPECT_EQ((std::vector<uint32_t>{0xFF0000, 0x00FF00, 0x0000FF}), colours()) << c.Name << " " << index;
    }
    c.Replace(list, 1);
    EXPECT_EQ((std::vector<uint32_t>{0xFF0000, 0xFFFFFF, 0x0000FF}), colours()) << c.Name;
    EXPECT_EQ(0xFFFFFFu, SystemImageColour(list, 1)) << c.Name;
  }
  // The icon belongs to the test. It is used by every round of the loop, so it is destroyed after
  // the last.
  DestroyIcon(whiteIcon);
}

// A 24-bit picture of cells of the list size, each of its own colour, row by row.
std::unique_ptr<TBitmap> CellsBitmap(std::initializer_list<std::initializer_list<TColor>> ARows) {
  // The column count comes from the first row, so there must be at least one row, and the rows
  // should be equally long: cells past that width would fall outside the bitmap.
  const int rows = int(ARows.size()), columns = int(ARows.begin()->size());
  auto bitmap = SolidBitmap(16 * columns, 16 * rows, clBlack, TPixelFormat::pf24bit);
  int y = 0;
  for (const auto& row : ARows) {
    int x = 0;
    for (TColor colour : row) {
      bitmap->Canvas().Brush().SetColor(colour);
      // The cell in column 1 of row 1 covers 16,16 to 32,32.
      bitmap->Canvas().FillRect(RECT{16 * x, 16 * y, 16 * x + 16, 16 * y + 16});
      ++x;
    }
    ++y;
  }
  return bitmap;
}

// The system takes a picture's images from its width: the rows below the
// first are never images, and the collection keeps the ones it took, at the
// cost of those alone.
TEST_F(GlyphDrawing, APictureTallerThanTheListKeepsAndCostsOnlyTheImagesTheSystemTakes) {
  TcxImageList list;
  // The picture has four cells, but its width of 32 gives two images. Blue and yellow in the
  // second row are dropped from both the list and the collection.
  EXPECT_EQ(0, list.Add(CellsBitmap({{clRed, clLime}, {clBlue, clYellow}}).get(), nullptr));
  ASSERT_EQ(2, list.Count());
  ASSERT_EQ(2, list.ImageInfos().Count());
  EXPECT_EQ(0xFF0000u, StoredImageColour(list, 0));
  EXPECT_EQ(0x00FF00u, StoredImageColour(list, 1));

  TcxImageList square, row;
  square.SetSize(1, 1);
  row.SetSize(1, 1);
  // Both pictures are made before the counting begins, so their own drawing is not measured.
  const auto squarePicture = SolidBitmap(100, 100, clRed, TPixelFormat::pf24bit);
  const auto rowPicture = SolidBitmap(100, 1, clRed, TPixelFormat::pf24bit);
  testsupport::TDrawingCount count;
  // The single row sets the measure: it yields the same 100 images as the square. If the square's
  // other 99 rows were cut up too, it would cost about a hundred times as much and break the
  // bound.
  row.Add(rowPicture.get(), nullptr);
  const testsupport::TDrawingWork reference = count.Take();
  square.Add(squarePicture.get(), nullptr);
  const testsupport::TDrawingWork work = count.Take();
  EXPECT_EQ(100, square.Count());
  EXPECT_EQ(100, square.ImageInfos().Count());
  EXPECT_TRUE(testsupport::WorkWithinBound(work, reference))
      << testsupport::WorkText(work) << " where a picture one row high makes " << testsupport::WorkText(reference);
}

// A stored item holding several images (a strip) becomes as many images and
// items, in order, also while the form that holds the list is loading.
TEST_F(GlyphDrawing, AStoredStripIsReadAsItsImagesAlsoWhileTheFormLoads) {
  class TLoadingList : public TcxImageList {
  public:
    using TcxImageList::TcxImageList;
    // Opens the component's loading state to the test, which otherwise gets it from a form being
    // read.
    void SetLoading(bool AOn) { SetComponentState(csLoading, AOn); }
  };
  TcxImageList source;
  source.Add(CellsBitmap({{clFuchsia}}).get(), nullptr);
  source.Add(CellsBitmap({{clYellow}}).get(), nullptr);
  // Swaps the first item's picture for one three cells wide. The stored form then has two items
  // but stands for four images, and fuchsia must not turn up again.
  source.ImageInfos().Items(0)->ImageInfo().SetImage(CellsBitmap({{clRed, clLime, clBlue}}).get());
  TMemoryStream stored;
  WriteBinaryProperties(source, stored);
  for (bool loading : {false, true}) {
    SCOPED_TRACE(loading ? "while loading" : "loaded");
    TLoadingList list;
    list.SetLoading(loading);
    // One stream serves both rounds, and the first leaves the position at its end.
    stored.SetPosition(0);
    ReadBinaryProperties(list, stored);
    list.SetLoading(false);
    ASSERT_EQ(4, list.Count());
    ASSERT_EQ(4, list.ImageInfos().Count());
    // The strip's three images come before yellow, which moves from item 1 to image 3.
    const uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(colours[i], SystemImageColour(list, i)) << i;
      EXPECT_EQ(colours[i], StoredImageColour(list, i)) << i;
    }
  }
}

// A list inside its own update may hold more images than items (a picture
// the system cut into several, not yet made into items): copying it takes the
// images a program sees, by their index, and raises nothing.
TEST_F(GlyphDrawing, CopyingAListInsideItsUpdateTakesItsImages) {
  TcxImageList source;
  // Until the update ends, the two pictures added here may not have been cut into six items yet.
  // The copies below are made in that state, so they cannot rely on item numbers matching image
  // numbers.
  WithinUpdate(source, [&] {
    source.Add(CellsBitmap({{clRed, clLime, clBlue}, {clRed, clLime, clBlue}}).get(), nullptr);
    // A height of one and a half cells still gives one row of three images: yellow, fuchsia,
    // yellow.
    const auto odd = SolidBitmap(48, 24, clYellow, TPixelFormat::pf24bit);
    odd->Canvas().Brush().SetColor(clFuchsia);
    odd->Canvas().FillRect(RECT{16, 0, 32, 24});
    source.Add(odd.get(), nullptr);
    ASSERT_EQ(6, source.Count());
    const uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0xFFFF00};
    TcxImageList all, one;
    all.AddImages(&source);
    ASSERT_EQ(6, all.Count());
    for (int i = 0; i < 6; ++i) EXPECT_EQ(colours[i], SystemImageColour(all, i)) << i;
    // Index 4 is the second image of the second picture, 3 + 1, so the single copy must be fuchsia
    // and not a whole strip.
    EXPECT_EQ(0, one.AddImage(&source, 4));
    ASSERT_EQ(1, one.Count());
    EXPECT_EQ(0xFF00FFu, SystemImageColour(one, 0));
    EXPECT_EQ(one.Count(), one.ImageInfos().Count());
  });
  // Ending the update settles the difference: there is one item for each of the six images. This
  // runs even if an ASSERT inside the update failed, as that leaves just the lambda.
  EXPECT_EQ(6, source.ImageInfos().Count());
}

TEST_F(GlyphDrawing, ImageListStoredFormRoundTrips) {
  TcxImageList list;
  list.Add(SolidBitmap(16, 16, clRed, TPixelFormat::pf32bit, 128).get(), nullptr);
  list.AddMasked(SolidBitmap(16, 16, clBlue, TPixelFormat::pf24bit).get(), clFuchsia);
  TMemoryStream stream;
  WriteBinaryProperties(list, stream);
  stream.SetPosition(0);
  // Reading the names moves the stream, so it is set back to 0 before the real read.
  const std::vector<WideString> names = BinaryPropertyNames(stream);
  EXPECT_NE(names.end(), std::find(names.begin(), names.end(), L"FormatVersion"));
  EXPECT_NE(names.end(), std::find(names.begin(), names.end(), L"ImageInfo"));
  // The images are written once, as ImageInfo. The class library's own Bitmap data is left out,
  // although reading still understands it, as the last part shows.
  EXPECT_EQ(names.end(), std::find(names.begin(), names.end(), L"Bitmap"));

  TcxImageList copy;
  stream.SetPosition(0);
  ReadBinaryProperties(copy, stream);
  EXPECT_EQ(1, copy.FormatVersion());
  ASSERT_EQ(2, copy.Count());
  ASSERT_EQ(2, copy.ImageInfos().Count());
  // The mask colour travels with each item, and an image added by plain Add comes back with
  // clNone.
  EXPECT_EQ(clFuchsia, copy.ImageInfos().Items(1)->ImageInfo().MaskColor());
  EXPECT_EQ(clNone, copy.ImageInfos().Items(0)->ImageInfo().MaskColor());
  TcxBitmap32 image;
  copy.GetImage(0, &image);
  TRGBColors colors;
  image.GetBitmapColors(colors);
  EXPECT_EQ(128, colors.at(0).rgbReserved) << "alpha survives";
  // Red stays at 255 beside alpha 128. If the colours were stored multiplied by their alpha, about
  // 128 would come back.
  EXPECT_EQ(255, colors.at(0).rgbRed);

  // An empty list writes no images; the class library's image data is still read.
  TcxImageList empty;
  TMemoryStream none;
  WriteBinaryProperties(empty, none);
  none.SetPosition(0);
  const std::vector<WideString> emptyNames = BinaryPropertyNames(none);
  EXPECT_EQ(emptyNames.end(), std::find(emptyNames.begin(), emptyNames.end(), L"ImageInfo"));

  // Writes the form of the plain image list, which has no stored items. Reading it must build the
  // item from the image so that both counts are 1.
  TImageList plain(nullptr);
  plain.Add(*SolidBitmap(16, 16, clLime, TPixelFormat::pf32bit), nullptr);
  TMemoryStream legacy;
  WriteBinaryProperties(plain, legacy);
  legacy.SetPosition(0);
  TcxImageList fromLegacy;
  ReadBinaryProperties(fromLegacy, legacy);
  EXPECT_EQ(1, fromLegacy.Count());
  EXPECT_EQ(1, fromLegacy.ImageInfos().Count());
}

TEST_F(GlyphDrawing, ImageListDrawsDisabledThroughTheDisabledMode) {
  TcxImageList list;
  list.Add(SolidBitmap(16, 16, clRed, TPixelFormat::pf32bit).get(), nullptr);
  GlyphSurface surface(16, 16, 0);
  TCanvas canvas;
  canvas.SetHandle(surface.DC());
  DrawImageHook = &RecordingHook;
  // The last argument says whether the image is enabled. The hook is used to learn which mode
  // arrives, as it is asked before anything is drawn.
  list.Draw(canvas, RECT{0, 0, 16, 16}, 0, false, false, false);
  EXPECT_EQ(idmDisabled, gHookMode);
  canvas.SetHandle(nullptr);
}

TEST_F(GlyphDrawing, LibraryBitmapsAreInTheResources) {
  TBitmap arrow;
  // A null module name stands for the running program, so the resources have to be linked into the
  // test itself.
  arrow.LoadFromResourceName(GetModuleHandleW(nullptr), L"DXSUBMENUEXPAND");
  ASSERT_FALSE(arrow.Empty());
  arrow.SetPixelFormat(TPixelFormat::pf32bit);
  TRGBColors colors;
  ASSERT_TRUE(ReadBitmapPixels(arrow, colors, true));
  std::vector<int> reds;
  for (const RGBQUAD& p : colors)
    if (p.rgbRed | p.rgbGreen | p.rgbBlue) reds.push_back(p.rgbRed);
  // std::unique drops equal neighbours alone, so the values are sorted first. Two different reds
  // among the pixels that are not black show shading and not a flat shape.
  std::sort(reds.begin(), reds.end());
  reds.erase(std::unique(reds.begin(), reds.end()), reds.end());
  EXPECT_GE(reds.size(), 2u) << "shaded";
  for (const wchar_t* name : {L"DXEXPANDBUTTON_MINUS", L"DXEXPANDBUTTON_PLUS"}) {
    TBitmap button;
    button.LoadFromResourceName(GetModuleHandleW(nullptr), name);
    EXPECT_EQ(11, button.Width()) << name;
    EXPECT_EQ(11, button.Height()) << name;
  }
}

TEST_F(GlyphDrawing, ImageListLinkMovesWithTheField) {
  TComponent owner(nullptr);
  auto* first = new TcxImageList(&owner);
  auto* second = new TcxImageList(&owner);
  TComponent watcher(nullptr);
  TChangeLink link;
  int changes = 0;
  link.OnChange = [&](TObject*) { ++changes; };
  TCustomImageList* field = nullptr;
  // Moves three things together: the field, the link's sender, and one notification to the link.
  // The field is passed by reference and must hold the old list, or null, when the call is made.
  ReplaceImageListLink(first, field, &link, &watcher);
  EXPECT_EQ(first, field);
  EXPECT_EQ(first, link.Sender());
  EXPECT_EQ(1, changes) << "told once when replaced";
  ReplaceImageListLink(first, field, &link, &watcher);
  EXPECT_EQ(1, changes) << "unchanged: nothing";
  first->Add(SolidBitmap(16, 16, clRed, TPixelFormat::pf32bit).get(), nullptr);
  EXPECT_EQ(2, changes) << "the list's change reaches the link";
  ReplaceImageListLink(second, field, &link, &watcher);
  EXPECT_EQ(second, link.Sender());
  EXPECT_EQ(3, changes);
  // The first list is still alive and does change. The count stays at 3 because the link was taken
  // off it when the second list came in.
  first->Add(SolidBitmap(16, 16, clRed, TPixelFormat::pf32bit).get(), nullptr);
  EXPECT_EQ(3, changes) << "the old list no longer tells it";
  // Deleted before its owner, and while the link still points to it. The list has to clear the
  // link's sender on its way out, or the link would keep a dangling pointer.
  delete second;
  EXPECT_EQ(nullptr, link.Sender()) << "a freed list is forgotten";

  TFont font;
  const TFont defaults;
  font.SetName(L"Courier New");
  // Both values are moved away from the defaults first, so a reset that did nothing would be seen.
  font.SetHeight(-30);
  ResetFontToDefault(font);
  EXPECT_EQ(defaults.Name(), font.Name());
  EXPECT_EQ(defaults.Height(), font.Height());
}

TEST_F(GlyphDrawing, ImageListLoadsABitmapResourceAndTakesAHandle) {
  TcxImageList list;
  // The size has to equal the resource's 11 x 11 for the bitmap to become exactly one image.
  list.SetSize(11, 11);
  EXPECT_TRUE(list.LoadImage(GetModuleHandleW(nullptr), L"DXEXPANDBUTTON_PLUS", clNone, 11, 0));
  EXPECT_EQ(1, list.Count());
  EXPECT_EQ(1, list.ImageInfos().Count());
  EXPECT_FALSE(list.LoadImage(GetModuleHandleW(nullptr), L"NO_SUCH_BITMAP", clNone, 11, 0));
  EXPECT_EQ(1, list.Count());

  HIMAGELIST given = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 2, 2);
  auto bitmap = SolidBitmap(32, 16, clBlue, TPixelFormat::pf32bit);
  ImageList_Add(given, bitmap->Handle(), nullptr);
  TcxImageList taken;
  // The collection is rebuilt from the images in the given handle, and the list takes its size
  // from it.
  taken.SetHandle(given);
  EXPECT_EQ(2, taken.Count());
  EXPECT_EQ(2, taken.ImageInfos().Count());
  EXPECT_EQ(16, taken.Width());

  // The list's own handle given back changes nothing.
  taken.SetHandle(taken.Handle());
  EXPECT_EQ(2, taken.Count());
  EXPECT_EQ(2, taken.ImageInfos().Count());
  EXPECT_EQ(2, taken.Add(SolidBitmap(16, 16, clRed, TPixelFormat::pf32bit).get(), nullptr));
}

TEST_F(GlyphDrawing, ImageListAddBitmapCentresOrStretchesToTheListSize) {
  TcxImageList list;
  auto small = SolidBitmap(8, 8, clRed, TPixelFormat::pf24bit);
  // The 8 x 8 picture sits at 4 to 12 of the 16 x 16 image. The border is filled with fuchsia,
  // which is then masked out, so the green surface shows at 1,1.
  ASSERT_EQ(0, list.AddBitmap(small.get(), nullptr, clFuchsia, false, false));
  ASSERT_EQ(1, list.AddBitmap(small.get(), nullptr, clNone, true, true));
  struct {
    int Index, X, Y;
    uint32_t Expected;
  } const cases[] = {
      {0, 8, 8, 0xFF0000}, {0, 1, 1, 0x00FF00},  // centred; the new area takes the mask colour
      {1, 8, 8, 0xFF0000}, {1, 1, 1, 0xFF0000},  // stretched over the whole image
  };
  for (const auto& c : cases) {
    GlyphSurface surface(16, 16, 0x00FF00);
    TCanvas canvas;
    canvas.SetHandle(surface.DC());
    list.Draw(canvas, RECT{0, 0, 16, 16}, c.Index);
    canvas.SetHandle(nullptr);
    EXPECT_EQ(c.Expected, surface.Pixel(c.X, c.Y)) << c.Index << " at " << c.X << "," << c.Y;
  }
}

// An end without its beginning leaves the next update whole: what it holds
// back is told once, at its end.
TEST_F(GlyphDrawing, ImageListEndWithoutBeginLeavesTheNextUpdateWhole) {
  TcxImageList list;
  int changes = 0;
  list.OnChange = [&](TObject*) { ++changes; };
  auto image = SolidBitmap(list.Width(), list.Height(), clRed, TPixelFormat::pf24bit);
  // If this took the update count to -1, WithinUpdate would merely bring it back to 0, and both
  // additions would be told at once.
  list.EndUpdate();
  WithinUpdate(list, [&] {
    list.Add(image.get(), nullptr);
    list.Add(image.get(), nullptr);
    EXPECT_EQ(0, changes) << "told inside the update";
  });
  EXPECT_EQ(1, changes);
}

// The class library's file and resource loads replace the images, and the
// collection follows; a load that finds nothing keeps what there was.
TEST_F(GlyphDrawing, ImageListLoadsFromAFileAndFromTheModulesResources) {
  testsupport::TestFolder folder;
  TBitmap strip;
  strip.SetPixelFormat(TPixelFormat::pf24bit);
  strip.SetSize(32, 16);
  strip.Canvas().Brush().SetColor(clRed);
  strip.Canvas().FillRect(RECT{0, 0, 16, 16});
  strip.Canvas().Brush().SetColor(clBlue);
  strip.Canvas().FillRect(RECT{16, 0, 32, 16});
  const std::wstring file = folder / L"strip.bmp";
  // The strip goes to disk as 32 x 16 pixels, so loading it at a cell size of 16 gives two images.
  strip.SaveToFile(file);

  TcxImageList list;
  list.SetSize(16, 16);
  ASSERT_TRUE(list.FileLoad(TImageResType::rtBitmap, file, clNone));
  ASSERT_EQ(2, list.Count());
  EXPECT_EQ(2, list.ImageInfos().Count());
  for (int i = 0; i < 2; ++i) {
    TBitmap image;
    list.GetImage(i, &image);
    ASSERT_EQ(16, image.Width());
    EXPECT_EQ(i == 0 ? clRed : clBlue, TColor(ColorToRGB(image.Canvas().Pixel(8, 8)) & 0xFFFFFF)) << i;
  }
  // The return value reports the failure. The counts below show that the old images are not
  // cleared before the file is found.
  EXPECT_FALSE(list.FileLoad(TImageResType::rtBitmap, folder / L"missing.bmp", clNone));
  EXPECT_EQ(2, list.Count());
  EXPECT_EQ(2, list.ImageInfos().Count());

  // Changing the size empties the list, so the single image counted next comes from the resource
  // and not from the strip.
  list.SetSize(11, 11);
  ASSERT_TRUE(list.ResourceLoad(TImageResType::rtBitmap, L"DXEXPANDBUTTON_PLUS", clNone));
  EXPECT_EQ(1, list.Count());
  EXPECT_EQ(1, list.ImageInfos().Count());
  EXPECT_FALSE(list.ResInstLoad(GetModuleHandleW(nullptr), TImageResType::rtBitmap, L"NO_SUCH_BITMAP", clNone));
  EXPECT_EQ(1, list.ImageInfos().Count());
}
