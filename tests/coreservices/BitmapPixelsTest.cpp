// The 32-bit pixel routines on the class library's bitmaps, and the bitmaps'
// pixel formats.
#include "CoreServicesTest.h"
#include "support/HeapCount.h"

#include <cstring>
#include <utility>

using namespace tvk;

namespace {

// Checks how colours are laid out, how each pixel format is stored and how 32-bit pixels are read
// and written in bulk. Values and Quads turn the library's colour arrays into plain integers and
// back, so expected pixels can be written as numbers, while StoredPixel looks straight into a
// section's memory, without the library's reader. The BitmapPixels tests share a 3 by 2 bitmap
// made afresh for each of them. Two of them install a reader of their own through SetDIBitsReader
// and must put the former one back before they end, or later reads would go through it.
RGBQUAD Quad(uint32_t value) {
  RGBQUAD q;
  std::memcpy(&q, &value, sizeof q);
  return q;
}

uint32_t Value(const RGBQUAD& q) {
  uint32_t value;
  std::memcpy(&value, &q, sizeof value);
  return value;
}

std::vector<uint32_t> Values(const TRGBColors& colors) {
  std::vector<uint32_t> values;
  for (const RGBQUAD& q : colors) values.push_back(Value(q));
  return values;
}

TRGBColors Quads(const std::vector<uint32_t>& values) {
  TRGBColors colors;
  for (uint32_t v : values) colors.push_back(Quad(v));
  return colors;
}

// The pixel at (x, y), row 0 the top, of a 32-bit section, as stored.
uint32_t StoredPixel(TBitmap& bitmap, int x, int y) {
  uint32_t value;
  // A pixel is four bytes here, so the bitmap must be pf32bit and x and y must lie inside it.
  std::memcpy(&value, static_cast<const char*>(bitmap.ScanLine(y)) + x * 4, sizeof value);
  return value;
}

TEST(ColorToQuad, LaysColoursOutBlueFirst) {
  // A TColor keeps red in its lowest byte, but a quad keeps blue there, so red must come out as
  // the third byte.
  uint32_t red = ColorToQuad(clRed, 255);
  uint8_t bytes[4];
  std::memcpy(bytes, &red, 4);
  EXPECT_EQ(0, bytes[0]);
  EXPECT_EQ(0, bytes[1]);
  EXPECT_EQ(255, bytes[2]);
  EXPECT_EQ(255, bytes[3]);
  // 0x123456 is red 0x56, green 0x34 and blue 0x12. With red and blue exchanged it becomes
  // 0x563412, and the top byte is 0 when no alpha is given.
  EXPECT_EQ(0x00563412u, ColorToQuad(0x123456));
  // clBtnFace names a system colour and holds no red, green or blue of its own, so the expected
  // value is built from what GetSysColor says at the moment. The 7 must land in the top byte.
  COLORREF face = GetSysColor(COLOR_BTNFACE);
  EXPECT_EQ(uint32_t(GetBValue(face)) | uint32_t(GetGValue(face)) << 8 | uint32_t(GetRValue(face)) << 16 | 7u << 24,
            ColorToQuad(clBtnFace, 7));
}

TEST(Bitmap, EveryPixelFormatMakesItsSection) {
  struct Row {
    TPixelFormat Format;
    int Bits;  // GetBitmapBitsPerPixel and the section's own
  };
  const Row rows[] = {{TPixelFormat::pf1bit, 1},   {TPixelFormat::pf4bit, 4},   {TPixelFormat::pf8bit, 8},
                      {TPixelFormat::pf15bit, 16}, {TPixelFormat::pf16bit, 16}, {TPixelFormat::pf24bit, 24},
                      {TPixelFormat::pf32bit, 32}};
  for (const Row& row : rows) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(row.Format);
    bitmap.SetSize(5, 3);
    EXPECT_EQ(row.Bits, GetBitmapBitsPerPixel(bitmap));
    bitmap.Canvas().Brush().SetColor(clWhite);
    bitmap.Canvas().FillRect(RECT{0, 0, 5, 3});
    // One black pixel on white shows that a single pixel is addressed properly even where several
    // share a byte, as in the 1-bit and 4-bit formats.
    bitmap.Canvas().SetPixel(1, 1, clBlack);
    EXPECT_EQ(clWhite, bitmap.Canvas().Pixel(0, 0)) << row.Bits;
    EXPECT_EQ(clBlack, bitmap.Canvas().Pixel(1, 1)) << row.Bits;
    DIBSECTION ds{};
    // GetObjectW fills a whole DIBSECTION only for a bitmap made as a section. For a
    // device-dependent one it returns just the size of a BITMAP, and the assertion fails.
    ASSERT_EQ(int(sizeof ds), GetObjectW(bitmap.Handle(), sizeof ds, &ds));
    EXPECT_EQ(row.Bits, ds.dsBm.bmBitsPixel);
    // The 15-bit and 16-bit formats both take 16 bits a pixel, so the depth can't tell them apart.
    // The green mask does: 0x07E0 is six bits wide, the 5-6-5 layout.
    if (row.Format == TPixelFormat::pf16bit) {
      EXPECT_EQ(DWORD(BI_BITFIELDS), ds.dsBmih.biCompression);
      EXPECT_EQ(0x07E0u, ds.dsBitfields[1]);
    }
  }
  TBitmap bitmap;
  // A refused format must leave the bitmap as it was, here still with the pf24bit it started with.
  EXPECT_THROW(bitmap.SetPixelFormat(TPixelFormat::pfCustom), EInvalidOperation);
  EXPECT_EQ(TPixelFormat::pf24bit, bitmap.PixelFormat());
}

TEST(Bitmap, ColoursOfThePalettedSections) {
  for (TPixelFormat format : {TPixelFormat::pf4bit, TPixelFormat::pf8bit}) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(format);
    bitmap.SetSize(2, 2);
    // Each colour must come back exactly, so the section's palette has to hold it. A nearest match
    // would return some other colour.
    for (TColor color : {clRed, clLime, clBlue, clYellow, clWhite}) {
      bitmap.Canvas().SetPixel(0, 0, color);
      EXPECT_EQ(color, bitmap.Canvas().Pixel(0, 0));
    }
  }
}

TEST(BitsPerPixel, OfADeviceBitmapIsTheScreens) {
  HDC screen = GetDC(nullptr);
  int screenBits = GetDeviceCaps(screen, BITSPIXEL);
  ReleaseDC(nullptr, screen);
  TBitmap device;
  device.SetPixelFormat(TPixelFormat::pfDevice);
  // Asked once before the bitmap has a size and once after, since the depth must be the screen's
  // in both states.
  EXPECT_EQ(screenBits, GetBitmapBitsPerPixel(device));
  device.SetSize(4, 4);
  EXPECT_EQ(screenBits, GetBitmapBitsPerPixel(device));
}

TEST(InitBitmapInfoHeader32, DescribesA32BitDIBInEitherRowOrder) {
  BITMAPINFOHEADER header;
  // Filled with ones first, so a field that the routine forgets to set can't pass for a zero.
  std::memset(&header, 0xFF, sizeof header);
  InitBitmapInfoHeader32(header, 3, 2, true);
  EXPECT_EQ(40u, header.biSize);
  EXPECT_EQ(3, header.biWidth);
  // In a DIB header a negative height means that the top row comes first, a positive one that the
  // bottom row does.
  EXPECT_EQ(-2, header.biHeight);
  EXPECT_EQ(1, header.biPlanes);
  EXPECT_EQ(32, header.biBitCount);
  EXPECT_EQ(DWORD(BI_RGB), header.biCompression);
  EXPECT_EQ(0u, header.biSizeImage);
  EXPECT_EQ(0, header.biXPelsPerMeter);
  EXPECT_EQ(0, header.biYPelsPerMeter);
  EXPECT_EQ(0u, header.biClrUsed);
  EXPECT_EQ(0u, header.biClrImportant);
  InitBitmapInfoHeader32(header, 3, 2, false);
  EXPECT_EQ(2, header.biHeight);
}

class BitmapPixels : public ::testing::Test {
protected:
  void SetUp() override {
    Bitmap.SetPixelFormat(TPixelFormat::pf32bit);
    Bitmap.SetSize(3, 2);
  }
  TBitmap Bitmap;
  // Top row, then bottom row.
  const std::vector<uint32_t> TopDown = {0x01000001, 0x02000002, 0x03000003,
                                         0x04000004, 0x05000005, 0x06000006};
  // The rows of TopDown exchanged, each still running from left to right. Every pixel has its
  // number in both the lowest and the highest byte, so a lost reserved byte shows as well as a
  // misplaced pixel.
  const std::vector<uint32_t> BottomUp = {0x04000004, 0x05000005, 0x06000006,
                                          0x01000001, 0x02000002, 0x03000003};
};

TEST_F(BitmapPixels, RoundTripInEitherRowOrder) {
  WriteBitmapPixels(Bitmap, Quads(TopDown), true);
  // Looked up in memory because a reader and a writer with the same wrong row order would cancel
  // each other out in the round trip.
  EXPECT_EQ(0x01000001u, StoredPixel(Bitmap, 0, 0)) << "element 0 is the top-left pixel";
  EXPECT_EQ(0x04000004u, StoredPixel(Bitmap, 0, 1));
  TRGBColors colors;
  ASSERT_TRUE(ReadBitmapPixels(Bitmap, colors, true));
  EXPECT_EQ(TopDown, Values(colors));
  ASSERT_TRUE(ReadBitmapPixels(Bitmap, colors, false));
  EXPECT_EQ(BottomUp, Values(colors)) << "element 0 is the bottom-left pixel";

  WriteBitmapPixels(Bitmap, Quads(TopDown), false);
  EXPECT_EQ(0x01000001u, StoredPixel(Bitmap, 0, 1)) << "element 0 is the bottom-left pixel";
  ASSERT_TRUE(ReadBitmapPixels(Bitmap, colors, false));
  EXPECT_EQ(TopDown, Values(colors));
}

// A whole read that fails; line 1 (the top row, counted from the bottom)
// fails as often as Line1Failures says, its first failure scribbling on the
// colours it was given.
struct FailingReads {
  static inline int Line1Failures = 0;
  static inline bool Scribbled = false;
  static inline std::vector<std::pair<UINT, UINT>> Calls;
  static int Read(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info, UINT usage) {
    Calls.emplace_back(start, lines);
    // Refusing more than one line at a time is what drives ReadBitmapPixels to its line-by-line
    // path.
    if (lines > 1) return 0;
    if (start == 1 && Line1Failures > 0) {
      --Line1Failures;
      // Only the first failure scribbles, over one line of four-byte pixels. If the 0xEE bytes
      // turn up in the result, the caller has kept what a failed read left behind.
      if (!std::exchange(Scribbled, true)) std::memset(bits, 0xEE, std::size_t(info->bmiHeader.biWidth) * 4);
      return 0;
    }
    return GetDIBits(dc, bitmap, start, lines, bits, info, usage);
  }
};

TEST_F(BitmapPixels, AFailedReadIsMadeLineByLineAndALostLineReadsAsZeros) {
  WriteBitmapPixels(Bitmap, Quads(TopDown), true);
  const TDIBitsReader saved = SetDIBitsReader(&FailingReads::Read);
  // The destructor puts the reader back on each way out, also when a failed ASSERT returns early.
  struct TRestore {
    TDIBitsReader Reader;
    ~TRestore() { SetDIBitsReader(Reader); }
  } restore{saved};
  struct Case {
    int Line1Failures;
    bool Result;
    std::vector<uint32_t> Colors;
    std::vector<std::pair<UINT, UINT>> Calls;  // first line and count of each read
  };
  const Case cases[] = {
      {1, true, TopDown, {{0, 2}, {0, 1}, {1, 1}, {1, 1}}},  // the second read of line 1 goes through a clean buffer
      {2, false, {0, 0, 0, 0x04000004, 0x05000005, 0x06000006}, {{0, 2}, {0, 1}, {1, 1}, {1, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Line1Failures);
    // The reader's state is static, so what the case before left must be cleared.
    FailingReads::Line1Failures = c.Line1Failures;
    FailingReads::Scribbled = false;
    FailingReads::Calls.clear();
    TRGBColors colors;
    EXPECT_EQ(c.Result, ReadBitmapPixels(Bitmap, colors, true));
    EXPECT_EQ(c.Colors, Values(colors));
    EXPECT_EQ(c.Calls, FailingReads::Calls);
  }
}

// Counts the reads and reads nothing.
struct CountedReads {
  static inline int Calls = 0;
  static int Read(HDC, HBITMAP, UINT, UINT lines, LPVOID, LPBITMAPINFO, UINT) {
    ++Calls;
    // Claims success for all the lines asked for, so a read made by mistake would look like a good
    // one and turn the result true.
    return int(lines);
  }
};

// A picture whose 32-bit colours are more than the system's picture sizes
// count (a 1-bit picture holds 32 times the pixels of a 32-bit one of the same
// bytes) is refused before its colours are allocated or read, on every build:
// not sized by a product that wraps in a 32-bit size.
TEST_F(BitmapPixels, APictureWhoseColoursNoSizeCountsIsRefusedBeforeAnyRead) {
  TBitmap large;
  large.SetPixelFormat(TPixelFormat::pf1bit);
  // A row is 65536 pixels, 262144 bytes as 32-bit colours. 8192 such rows are exactly 2^31 bytes,
  // and the one row more goes past the largest signed 32-bit number.
  large.SetSize(65536, 8193);  // 64 MB of bits, 2 GB of colours
  ASSERT_EQ(8193, large.Height());
  const TDIBitsReader saved = SetDIBitsReader(&CountedReads::Read);
  struct TRestore {
    TDIBitsReader Reader;
    ~TRestore() { SetDIBitsReader(Reader); }
  } restore{saved};
  CountedReads::Calls = 0;
  // Starts with three colours, and the flag below with true, so that an empty array and a false
  // result can only come from the call.
  TRGBColors colors = Quads({1, 2, 3});
  bool read = true;
  std::int64_t peak = 0;
  {
    // Lives just around the call, so the peak is that of the read alone, without the bitmap or the
    // check's own strings.
    testsupport::THeapWatch heap;
    read = ReadBitmapPixels(large, colors, true);
    peak = heap.PeakHeldBytes();
  }
  EXPECT_FALSE(read);
  EXPECT_TRUE(colors.empty());
  EXPECT_EQ(0, CountedReads::Calls) << "reads";
  EXPECT_LT(peak, std::int64_t(1) << 20) << "bytes held";
}

TEST_F(BitmapPixels, TooFewColoursWriteNothing) {
  WriteBitmapPixels(Bitmap, Quads(TopDown), true);
  // Five colours for six pixels. All are 0xFFFFFFFF, which occurs nowhere in TopDown, so even a
  // partial write would be seen.
  std::vector<uint32_t> shorter(5, 0xFFFFFFFF);
  WriteBitmapPixels(Bitmap, Quads(shorter), true);
  TRGBColors colors;
  ASSERT_TRUE(ReadBitmapPixels(Bitmap, colors, true));
  EXPECT_EQ(TopDown, Values(colors));
}

TEST_F(BitmapPixels, AnEmptyBitmapReadsAsFalseAndEmpty) {
  TBitmap empty;
  empty.SetPixelFormat(TPixelFormat::pf32bit);
  // Has a width but no rows, so there is no pixel to read, write or look for alpha in.
  empty.SetSize(4, 0);
  TRGBColors colors = Quads({1, 2, 3});
  EXPECT_FALSE(ReadBitmapPixels(empty, colors, true));
  EXPECT_TRUE(colors.empty());
  WriteBitmapPixels(empty, Quads({1, 2, 3}), true);  // nothing to write to
  EXPECT_FALSE(BitmapHasAlpha(empty));
}

TEST_F(BitmapPixels, AlphaIsSomeReservedByteSetInA32BitBitmap) {
  // Full colour bytes don't count: 0x00FFFFFF has a reserved byte of 0. Below, a single pixel with
  // a reserved byte of 1 is enough.
  WriteBitmapPixels(Bitmap, Quads({0x00FFFFFF, 0x00123456, 0, 0, 0, 0x00000001}), true);
  EXPECT_FALSE(BitmapHasAlpha(Bitmap));
  WriteBitmapPixels(Bitmap, Quads({0, 0, 0, 0, 0x01000000, 0}), true);
  EXPECT_TRUE(BitmapHasAlpha(Bitmap));

  // White has every colour byte at 0xFF, but 24-bit pixels have no reserved byte, so the answer
  // must still be false.
  TBitmap rgb;
  rgb.SetPixelFormat(TPixelFormat::pf24bit);
  rgb.SetSize(3, 2);
  rgb.Canvas().Brush().SetColor(clWhite);
  rgb.Canvas().FillRect(RECT{0, 0, 3, 2});
  EXPECT_FALSE(BitmapHasAlpha(rgb));
}

}  // namespace
