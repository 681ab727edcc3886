// The GDI+ canvas and images: enlarged sources read one pixel less, pies by
// counter-clockwise angles, pen dash styles, paint canvases (a 32-bit buffer
// on a 16-bit device, nesting), alpha attributes, PNG and JPEG streams, the
// picture classes that start-up only queues, and the blend through GDI+.
#include "Clipbrd.h"
#include "LookAndFeelTest.h"
#include "Streams.h"
#include "cxGraphics.h"
#include "dxGDIPlusClasses.h"

#include <algorithm>
#include <climits>
#include <functional>

using namespace tvk;

namespace {

// A DIB section of AWidth x AHeight and ABitsPerPixel on a memory DC, filled with AFill.
class GpSurface {
public:
  GpSurface(int AWidth, int AHeight, int ABitsPerPixel = 32, COLORREF AFill = RGB(255, 255, 255)) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = AWidth;
    // A negative height makes the rows run from the top down, so y in the bits and y on the DC
    // agree.
    info.bmiHeader.biHeight = -AHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = WORD(ABitsPerPixel);
    // At 16 bits this means five bits a channel. The tests draw on such surfaces only with
    // channels of 0 or 255, which come back unchanged from GetPixel.
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    FBitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    FDC = CreateCompatibleDC(nullptr);
    FOld = SelectObject(FDC, FBitmap);
    HBRUSH brush = CreateSolidBrush(AFill);
    RECT all{0, 0, AWidth, AHeight};
    FillRect(FDC, &all, brush);
    DeleteObject(brush);
  }
  // The order matters: a bitmap cannot be deleted while it is selected into a DC, so the old one
  // goes back first.
  ~GpSurface() {
    SelectObject(FDC, FOld);
    DeleteDC(FDC);
    DeleteObject(FBitmap);
  }
  HDC DC() const { return FDC; }
  COLORREF Pixel(int X, int Y) const {
    // GDI may still hold drawing calls in its batch; they are carried out before the pixel is
    // read.
    GdiFlush();
    return GetPixel(FDC, X, Y);
  }

private:
  HBITMAP FBitmap = nullptr;
  HDC FDC = nullptr;
  HGDIOBJ FOld = nullptr;
};

// AWidth x AHeight opaque pixels of AColour (a TColor), the last column ALastColumn.
TRGBColors ColumnBits(int AWidth, int AHeight, TColor AColour, TColor ALastColumn) {
  // Rows lie one after the other, pixel x, y at y * AWidth + x. In a 4 x 2 picture the last column
  // is therefore at 3 and 7, which the clipboard test relies on.
  TRGBColors bits(std::size_t(AWidth) * std::size_t(AHeight));
  for (int y = 0; y < AHeight; ++y)
    for (int x = 0; x < AWidth; ++x)
      bits[std::size_t(y * AWidth + x)] = std::bit_cast<RGBQUAD>(ColorToQuad(x == AWidth - 1 ? ALastColumn : AColour, 255));
  return bits;
}

class GdiPlusClasses : public laf_test::LookAndFeel {
protected:
  // The check also loads GDI+, so each test body starts with it running. A skip here leaves out
  // the body, but TearDown still runs.
  void SetUp() override {
    LookAndFeel::SetUp();
    if (!CheckGdiPlusAvailable(false)) GTEST_SKIP() << "no GDI+: " << GdiPlusMissingEntry();
  }
  // Puts back what a test may have changed for the whole process: the platform flags and the
  // registered picture classes. The start-up test needs PNG to be unregistered, whichever tests
  // ran before it.
  void TearDown() override {
    GraphicsPlatform() = FPlatform;
    UnregisterGdiPlusGraphicClasses();
    LookAndFeel::TearDown();
  }
  // Copied when the fixture is constructed, before a test can change the flags.
  TcxGraphicsPlatform FPlatform = GraphicsPlatform();
};

}  // namespace

TEST_F(GdiPlusClasses, EnlargedSourceReadsOnePixelLess) {
  struct {
    RECT Dest, Source;
    SIZE Expected;
  } const cases[] = {
      {{0, 0, 32, 32}, {0, 0, 16, 16}, {15, 15}},  // enlarged both ways
      {{0, 0, 16, 16}, {0, 0, 16, 16}, {16, 16}},  // 1:1
      {{0, 0, 32, 8}, {0, 0, 16, 16}, {15, 16}},   // enlarged across only
      {{0, 0, 32, 32}, {0, 0, 1, 1}, {1, 1}},      // a single pixel stays
  };
  for (const auto& c : cases) {
    // Each axis is judged by itself: 16 to 32 reads 15, while 16 to 8 in the same draw still reads
    // 16. A source of 1 stays 1, since one less would leave nothing to draw.
    const SIZE size = GdipSourceSizeForDraw(c.Dest, c.Source);
    EXPECT_EQ(c.Expected.cx, size.cx);
    EXPECT_EQ(c.Expected.cy, size.cy);
  }
  // Drawn 1:1 the last column shows.
  auto image = TdxGPImage::CreateFromBits(16, 16, ColumnBits(16, 16, clBlue, clRed), false);
  GpSurface same(16, 16);
  {
    TdxGPCanvas canvas(same.DC());
    canvas.SetInterpolationMode(5);
    canvas.Draw(*image, RECT{0, 0, 16, 16});
  }
  EXPECT_EQ(RGB(255, 0, 0), same.Pixel(15, 8));
  EXPECT_EQ(RGB(0, 0, 255), same.Pixel(3, 8));
}

TEST_F(GdiPlusClasses, ShapesPiePenStylesAndRoundRects) {
  GpSurface surface(40, 40);
  {
    TdxGPCanvas canvas(surface.DC());
    // Counter-clockwise from the right, 0 to 90 degrees is the upper right quarter. GDI+ itself
    // counts clockwise, so angles passed on unturned would fill the lower right, where 30, 30 is
    // checked to be white.
    canvas.Pie(RECT{0, 0, 40, 40}, 0, 90, clNone, clRed);
  }
  EXPECT_EQ(RGB(255, 0, 0), surface.Pixel(30, 10)) << "upper right";
  EXPECT_EQ(RGB(255, 255, 255), surface.Pixel(10, 10));
  EXPECT_EQ(RGB(255, 255, 255), surface.Pixel(30, 30));

  struct {
    TPenStyle Style;
    TdxGPDashStyle Expected;
  } const styles[] = {{TPenStyle::psSolid, gpdsSolid},       {TPenStyle::psDash, gpdsDash},
                      {TPenStyle::psDot, gpdsDot},           {TPenStyle::psDashDot, gpdsDashDot},
                      {TPenStyle::psDashDotDot, gpdsDashDotDot}, {TPenStyle::psClear, gpdsCustom},
                      {TPenStyle::psInsideFrame, gpdsCustom}};
  for (const auto& s : styles) {
    EXPECT_EQ(s.Expected, GdipDashStyleOf(s.Style)) << int(s.Style);
    // The pen comes back as a bare GDI+ handle that the caller must delete.
    void* pen = TdxGPCanvas::CreateGdipPen(clBlack, s.Style, 255, 1);
    // Starts at a value that no expected style has, so a call that fails to fill it in cannot pass
    // for a match.
    int style = -1;
    GdipEntry<int(WINAPI*)(void*, int*)>(gpGdipGetPenDashStyle)(pen, &style);
    GdipEntry<int(WINAPI*)(void*)>(gpGdipDeletePen)(pen);
    EXPECT_EQ(int(s.Expected), style) << int(s.Style);
  }

  // Radii beyond a third of the sides are cut to a third: the corner stays free, the inside is filled.
  GpSurface rounded(30, 30);
  {
    TdxGPCanvas canvas(rounded.DC());
    // A third of 30 is 10, so the corners end at x = 10 and x = 20. The point 15, 1 lies on the
    // straight part of the top edge and must be filled, while 0, 0 lies outside the arc.
    canvas.RoundRect(RECT{0, 0, 30, 30}, clNone, clLime, 100, 100);
  }
  EXPECT_EQ(RGB(255, 255, 255), rounded.Pixel(0, 0));
  EXPECT_EQ(RGB(0, 255, 0), rounded.Pixel(15, 15));
  EXPECT_EQ(RGB(0, 255, 0), rounded.Pixel(15, 1));
}

TEST_F(GdiPlusClasses, PaintCanvasBuffersA16BitDeviceAndNests) {
  GpSurface low(20, 20, 16);
  ASSERT_TRUE(GdipNeedsDoubleBuffer(low.DC()));
  // One canvas is shared by its callers, so each BeginPaint needs its EndPaint; a paint left open
  // would carry over into later tests.
  TdxGPPaintCanvas* canvas = GetSharedGdipPaintCanvas();
  canvas->BeginPaint(low.DC(), RECT{5, 5, 15, 15});
  ASSERT_NE(nullptr, canvas->Buffer());
  EXPECT_EQ(32, GetBitmapBitsPerPixel(*canvas->Buffer()));
  // Drawn in the device's own coordinates, although the buffer covers only the part from 5, 5 on.
  canvas->Rectangle(RECT{5, 5, 15, 15}, clNone, clRed);
  GpSurface high(20, 20, 32);
  // Starting a second paint puts the outer one's state aside, buffer included, and the first
  // EndPaint brings it back. Paints therefore end in the reverse order of their start.
  canvas->BeginPaint(high.DC(), RECT{0, 0, 20, 20});
  EXPECT_EQ(nullptr, canvas->Buffer()) << "a 32-bit device is drawn on directly";
  EXPECT_EQ(2, canvas->SavedStateCount());
  canvas->EndPaint();
  EXPECT_NE(nullptr, canvas->Buffer()) << "the outer paint's buffer is back";
  EXPECT_EQ(RGB(255, 255, 255), low.Pixel(10, 10)) << "not before EndPaint";
  canvas->EndPaint();
  EXPECT_EQ(0, canvas->SavedStateCount());
  EXPECT_EQ(RGB(255, 0, 0), low.Pixel(10, 10)) << "the buffer is copied back";
  // Outside the painted rectangle, so copying the buffer back must not touch it.
  EXPECT_EQ(RGB(255, 255, 255), low.Pixel(2, 2));
}

TEST_F(GdiPlusClasses, APaintCanvasBuffersOnlyWhatShowsOfTheRectangle) {
  struct TCase {
    const char* Name;
    RECT Dest;
    RECT Clip;  // of the 20 x 20 surface
    LONG MostShown;  // the buffer's width and height at most
  };
  // The halved limits make the third rectangle 2147483647 wide, just within an int. A buffer of
  // the rectangle's own size could not be made, so its size must come from what the clip and the
  // surface leave over.
  const TCase cases[] = {
      {"inside", {5, 5, 15, 15}, {0, 0, 20, 20}, 10},
      {"far beyond every edge", {-3000, -3000, 3000, 3000}, {0, 0, 20, 20}, 20},
      {"the whole coordinate span", {INT_MIN / 2, INT_MIN / 2, INT_MAX / 2, INT_MAX / 2}, {0, 0, 20, 20}, 20},
      {"cut by a clip region", {-3000, -3000, 3000, 3000}, {0, 0, 12, 12}, 12},
      {"off the surface", {30, 30, 40, 40}, {0, 0, 20, 20}, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    GpSurface low(20, 20, 16);
    HRGN clip = CreateRectRgnIndirect(&c.Clip);
    SelectClipRgn(low.DC(), clip);
    // SelectClipRgn takes a copy of the region, so this one can be deleted at once.
    DeleteObject(clip);
    TdxGPPaintCanvas* canvas = GetSharedGdipPaintCanvas();
    canvas->BeginPaint(low.DC(), c.Dest);
    // Even with nothing to show there is a buffer, of size 0, so drawing off the surface needs no
    // case of its own.
    ASSERT_NE(nullptr, canvas->Buffer());
    EXPECT_LE(canvas->Buffer()->Width(), c.MostShown);
    EXPECT_LE(canvas->Buffer()->Height(), c.MostShown);
    canvas->Rectangle(RECT{8, 8, 11, 11}, clNone, clRed);
    canvas->EndPaint();
    SelectClipRgn(low.DC(), nullptr);
    // True for each case but the last, whose rectangle starts at 30, 30; there the drawing must
    // leave the surface white.
    const bool shown = PtInRect(&c.Dest, POINT{9, 9}) != 0;
    EXPECT_EQ(shown ? RGB(255, 0, 0) : RGB(255, 255, 255), low.Pixel(9, 9));
    EXPECT_EQ(RGB(255, 255, 255), low.Pixel(2, 2));
  }
}

TEST_F(GdiPlusClasses, ACompositionHasTheSizeOfItsSourceEvenEmpty) {
  auto red = TdxGPImage::CreateFromBits(4, 4, ColumnBits(4, 4, clRed, clRed), false);
  TdxGPImage empty;
  struct TCase {
    TdxGPImage* Source;
    TdxGPImage* Overlay;
    int Size;
  };
  // The overlay never sets the size: a 4 x 4 picture laid over an empty one gives an empty result,
  // and an empty one over 4 x 4 leaves 4 x 4.
  for (const TCase& c : {TCase{&empty, red.get(), 0}, TCase{red.get(), &empty, 4}}) {
    auto composed = c.Source->MakeComposition(*c.Overlay, 255);
    EXPECT_EQ(c.Size, composed->Width());
    EXPECT_EQ(c.Size, composed->Height());
    EXPECT_EQ(c.Size == 0, composed->Empty());
  }
}

TEST_F(GdiPlusClasses, AlphaAttributesScaleTheAlphaOnly) {
  TdxGPAlphaBlendAttributes* attributes = GetAlphaBlendAttributes(128);
  EXPECT_FLOAT_EQ(128.0f / 255.0f, attributes->ColorMatrix()[3][3]);
  EXPECT_FLOAT_EQ(1.0f, attributes->ColorMatrix()[0][0]);
  // The same object is handed out for each alpha and its matrix is rewritten, so a pointer kept
  // from an earlier call takes on the latest alpha.
  EXPECT_EQ(attributes, GetAlphaBlendAttributes(255));
  EXPECT_FLOAT_EQ(1.0f, attributes->ColorMatrix()[3][3]);
  // Half-transparent white over black.
  auto image = TdxGPImage::CreateFromBits(4, 4, ColumnBits(4, 4, clWhite, clWhite), false);
  GpSurface surface(4, 4, 32, RGB(0, 0, 0));
  image->StretchDraw(surface.DC(), RECT{0, 0, 4, 4}, 128);
  // White at 128 of 255 over black gives 255 * 128 / 255 = 128; the margin of 2 allows for
  // rounding.
  EXPECT_NEAR(128, GetRValue(surface.Pixel(1, 1)), 2);
}

TEST_F(GdiPlusClasses, PngRoundTripAndThePngClassAlwaysSavesPng) {
  auto image = TdxGPImage::CreateFromBits(8, 6, ColumnBits(8, 6, clBlue, clRed), false);
  EXPECT_EQ(8, image->Width());
  EXPECT_EQ(6, image->Height());
  EXPECT_FALSE(image->IsAlphaUsed());
  TMemoryStream png;
  image->SaveToStreamByCodec(png, dxImagePng);
  // Stops the test before the signature is compared with memory that may not be there.
  ASSERT_GT(png.Size(), 8);
  const uint8_t signature[] = {0x89, 'P', 'N', 'G'};
  EXPECT_TRUE(std::equal(std::begin(signature), std::end(signature), png.Memory()));

  TdxGPImage loaded;
  // Saving leaves the position at the end, so the stream is rewound before it is read.
  png.SetPosition(0);
  loaded.LoadFromStream(png);
  EXPECT_EQ(dxImagePng, loaded.ImageDataFormat());
  EXPECT_EQ(8, loaded.Width());
  const TRGBColors bits = loaded.GetBitmapBits();
  ASSERT_EQ(48u, bits.size());
  // 8 x 6 pixels make 48, and index 7 is the end of the first row, the red column.
  EXPECT_EQ(255, bits[7].rgbRed);
  EXPECT_EQ(255, bits[0].rgbBlue);
  TMemoryStream again;
  // Without a codec named, the image is saved in the format it was loaded from.
  loaded.SaveToStream(again);
  EXPECT_TRUE(std::equal(std::begin(signature), std::end(signature), again.Memory())) << "saved back as PNG";

  TMemoryStream jpeg;
  image->SaveToStreamByCodec(jpeg, dxImageJpeg);
  jpeg.SetPosition(0);
  TdxPNGImage fromJpeg;
  fromJpeg.LoadFromStream(jpeg);
  // The format read is still reported as JPEG; only the saving is fixed to PNG in this class.
  EXPECT_EQ(dxImageJpeg, fromJpeg.ImageDataFormat());
  TMemoryStream saved;
  fromJpeg.SaveToStream(saved);
  EXPECT_TRUE(std::equal(std::begin(signature), std::end(signature), saved.Memory()));

  // No encoder for an unknown format; an empty stream gives an empty image.
  TdxGPImage empty;
  TMemoryStream nothing;
  empty.LoadFromStream(nothing);
  EXPECT_TRUE(empty.Empty());
  EXPECT_EQ(dxImageUnknown, empty.ImageDataFormat());
  auto clone = image->Clone();
  EXPECT_TRUE(clone->Compare(*image));
  // The factor is 2 / 1, so the width goes from 8 to 16. The image it was cloned from keeps its
  // size, and the two no longer compare equal.
  clone->Scale(2, 1);
  EXPECT_EQ(16, clone->Width());
  EXPECT_FALSE(clone->Compare(*image));
}

// GDI+ is loaded on first demand: an image is the first thing a program asks of it
// as readily as a canvas is, by its pixels or by a stream.
TEST_F(GdiPlusClasses, AnImageIsMadeWhenItIsTheFirstThingAskedOfGdiPlus) {
  TMemoryStream png;
  // Made while GDI+ still runs, so that in the loop the loading alone has to start it.
  TdxGPImage::CreateFromBits(4, 3, ColumnBits(4, 3, clBlue, clRed), false)->SaveToStreamByCodec(png, dxImagePng);
  struct Case {
    const char* Name;
    std::function<std::unique_ptr<TdxGPImage>()> Make;
  };
  const Case cases[] = {
      {"from pixels", [] { return TdxGPImage::CreateFromBits(4, 3, ColumnBits(4, 3, clBlue, clRed), false); }},
      {"from a stream", [&png] {
         png.SetPosition(0);
         auto image = std::make_unique<TdxGPImage>();
         image->LoadFromStream(png);
         return image;
       }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Inside the loop, since the case before has started GDI+ again, as SetUp did before the
    // first.
    ShutdownGdiPlus();
    std::unique_ptr<TdxGPImage> image;
    EXPECT_NO_THROW(image = c.Make());
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(4, image->Width());
    EXPECT_EQ(3, image->Height());
  }
}

// What a program still holds when GDI+ stops is given back while it runs: the images and the
// shared attributes are empty afterwards, freeing them asks nothing of the stopped library, and
// the next start serves them afresh.
TEST_F(GdiPlusClasses, WhatOutlivesTheStopOfGdiPlusIsGivenBackAndFreedQuietly) {
  auto image = TdxGPImage::CreateFromBits(4, 3, ColumnBits(4, 3, clBlue, clRed), false);
  // Asking for the handle makes sure that the shared attributes hold something of GDI+ when it
  // stops.
  ASSERT_NE(nullptr, GetAlphaBlendAttributes(128)->Handle());
  ShutdownGdiPlus();
  EXPECT_EQ(nullptr, image->Handle());
  EXPECT_TRUE(image->Empty());
  EXPECT_NO_THROW(image.reset());
  ASSERT_TRUE(CheckGdiPlusAvailable(false));
  EXPECT_NE(nullptr, GetAlphaBlendAttributes(128)->Handle()) << "made again for the new start";
  auto next = TdxGPImage::CreateFromBits(4, 3, ColumnBits(4, 3, clBlue, clRed), false);
  EXPECT_EQ(4, next->Width());
}

// A program's own paint canvas stopped inside a nested paint, on a device
// drawn on directly and on a buffered one: every Graphics it holds for the
// paints under way is given back at the stop, none is handed back to the
// paints as they end.
TEST_F(GdiPlusClasses, AStopInsideANestedPaintGivesBackTheOuterPaintsToo) {
  for (const int bits : {32, 16}) {
    SCOPED_TRACE(bits);
    GpSurface outer(20, 20, bits), inner(20, 20, 32);
    // The turn before ended with GDI+ stopped, so it is started again before the canvas paints.
    ASSERT_TRUE(CheckGdiPlusAvailable(false));
    TdxGPPaintCanvas canvas;
    canvas.BeginPaint(outer.DC(), RECT{0, 0, 20, 20});
    canvas.BeginPaint(inner.DC(), RECT{0, 0, 20, 20});
    ASSERT_EQ(2, canvas.SavedStateCount());
    ShutdownGdiPlus();
    EXPECT_EQ(nullptr, canvas.Handle());
    // Ending the inner paint restores the outer one's saved state. Its Graphics was released at
    // the stop, so the handle must come back null and not as the old value.
    canvas.EndPaint();
    EXPECT_EQ(nullptr, canvas.Handle()) << "the outer paint's Graphics went at the stop";
    canvas.EndPaint();
    EXPECT_EQ(0, canvas.SavedStateCount());
    EXPECT_EQ(nullptr, canvas.Handle());
  }
  ASSERT_TRUE(CheckGdiPlusAvailable(false));
}

TEST_F(GdiPlusClasses, AsAPictureAnImageIsTransparentWhenItUsesItsAlpha) {
  // RGBQUAD lists blue, green, red and then alpha, so these 16 pixels are red at alpha 128.
  const TRGBColors halfAlpha(16, RGBQUAD{0, 0, 255, 128});
  struct Case {
    const char* Name;
    std::unique_ptr<TdxGPImage> Image;
    bool Transparent;
  };
  Case cases[] = {{"alpha 128", TdxGPImage::CreateFromBits(4, 4, halfAlpha, true), true},
                  {"opaque", TdxGPImage::CreateFromBits(4, 4, ColumnBits(4, 4, clBlue, clRed), false), false}};
  for (Case& c : cases) {
    // Asked through the base class, as code that knows only pictures would ask.
    const TGraphic& picture = *c.Image;
    EXPECT_EQ(c.Transparent, picture.Transparent()) << c.Name;
    EXPECT_EQ(c.Image->IsAlphaUsed(), picture.Transparent()) << c.Name;
  }
}

TEST_F(GdiPlusClasses, StartUpOnlyQueuesThePictureClasses) {
  EXPECT_EQ(nullptr, TPicture::FileFormatClass(L"PNG")) << "queued, never run";
  RegisterGdiPlusGraphicClasses();
  EXPECT_EQ(GraphicClassOf<TdxPNGImage>(), TPicture::FileFormatClass(L"PNG"));
  UnregisterGdiPlusGraphicClasses();
  EXPECT_EQ(nullptr, TPicture::FileFormatClass(L"PNG"));
}

TEST_F(GdiPlusClasses, APictureCrossesTheClipboardWholeAndAsABitmapOverWhite) {
  RegisterGdiPlusGraphicClasses();  // the picture format names the class
  // A PNG of blue with a transparent last column.
  TRGBColors bits = ColumnBits(4, 2, clBlue, clRed);
  // Indexes 3 and 7 are the last column of the two rows. Their red is cleared as well, so these
  // pixels are zero in all four channels.
  bits[3].rgbReserved = bits[7].rgbReserved = 0;
  bits[3].rgbRed = bits[7].rgbRed = 0;
  TMemoryStream png;
  TdxGPImage::CreateFromBits(4, 2, bits, true)->SaveToStreamByCodec(png, dxImagePng);
  png.SetPosition(0);
  auto image = std::make_unique<TdxSmartImage>();
  image->LoadFromStream(png);
  TPicture picture;
  picture.SetGraphic(std::move(image));
  Clipboard().Assign(picture);
  EXPECT_TRUE(Clipboard().HasFormat(PictureClipFormat()));
  ASSERT_TRUE(Clipboard().HasFormat(CF_BITMAP));

  TPicture back;
  Clipboard().AssignTo(back);
  auto* whole = dynamic_cast<TdxSmartImage*>(back.Graphic());
  // The cast also proves the class: the picture came back as the image class that was put in, not
  // as a plain bitmap.
  ASSERT_NE(nullptr, whole);
  EXPECT_EQ(dxImagePng, whole->ImageDataFormat());
  TRGBColors got = whole->GetBitmapBits();
  ASSERT_EQ(8u, got.size());
  EXPECT_EQ((std::vector<int>{255, 0, 0, 255}), (std::vector<int>{got[0].rgbBlue, got[0].rgbGreen, got[0].rgbRed, got[0].rgbReserved}));
  EXPECT_EQ(0, got[7].rgbReserved) << "the transparent column stays transparent";

  // Other programs get the picture over white, which reads back opaque.
  Clipboard().Open();
  TdxGPImage flat;
  // GetClipboardData needs the clipboard open, and the handle it returns still belongs to the
  // clipboard, so the test does not delete it.
  flat.LoadFromClipboardFormat(CF_BITMAP, GetClipboardData(CF_BITMAP));
  // The handle is the one just read with success; the format alone makes this call fail.
  EXPECT_THROW(flat.LoadFromClipboardFormat(CF_DIB, GetClipboardData(CF_BITMAP)), EInvalidGraphic);
  Clipboard().Close();
  EXPECT_EQ(4, flat.Width());
  EXPECT_FALSE(flat.IsAlphaUsed()) << "a bitmap without alpha is opaque, not invisible";
  got = flat.GetBitmapBits();
  ASSERT_EQ(8u, got.size());
  EXPECT_EQ((std::vector<int>{255, 0, 0}), (std::vector<int>{got[4].rgbBlue, got[4].rgbGreen, got[4].rgbRed}));
  // Index 7 was transparent in the source, so it shows the white beneath, while index 4, the start
  // of the second row, stays blue.
  EXPECT_EQ((std::vector<int>{255, 255, 255}), (std::vector<int>{got[7].rgbBlue, got[7].rgbGreen, got[7].rgbRed}));
  Clipboard().Clear();
}

TEST_F(GdiPlusClasses, BlendUnderWow64GoesThroughGdiPlus) {
  // The flag alone sends the blend through GDI+, whatever system the test runs on; TearDown sets
  // it back.
  GraphicsPlatform().Wow64 = true;
  GpSurface source(8, 8, 32, RGB(255, 0, 0));
  // Opaque source pixels (the fill leaves alpha 0 on a DIB): set alpha through the bits.
  TcxBitmap32 opaque(8, 8, true);
  BitBlt(opaque.Canvas().Handle(), 0, 0, 8, 8, source.DC(), 0, 0, SRCCOPY);
  // Must follow the BitBlt, which copies the source's alpha of 0 along with its colours. With that
  // alpha the red would not cover the blue.
  opaque.MakeOpaque();
  GpSurface dest(16, 16, 32, RGB(0, 0, 255));
  AlphaBlendDC(dest.DC(), opaque.Canvas().Handle(), RECT{0, 0, 16, 16}, RECT{0, 0, 8, 8}, true, 255);
  EXPECT_EQ(RGB(255, 0, 0), dest.Pixel(8, 8));
  // The blend must leave no paint open on the shared canvas.
  EXPECT_EQ(0, GetSharedGdipPaintCanvas()->SavedStateCount());
}
