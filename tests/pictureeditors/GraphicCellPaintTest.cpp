// The picture cell painted without a window: the bitmaps it makes follow the
// part of the cell that shows, and that part looks as it would with the
// whole cell shown.
#include "PictureEditorsTest.h"

#include "dxGraphicEdit.h"
#include "hostsim/ModuleImports.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>

namespace pictureeditors_cell_paint {

using namespace tvk;

// The pixels of the bitmaps this program makes through its imports of the
// system's bitmap functions, for as long as the count lives.
class TBitmapPixelCount {
public:
  TBitmapPixelCount() {
    Pixels() = 0;
    for (std::size_t i = 0; i < kHooks.size(); ++i) {
      FPatches[i] = std::make_unique<hostsim::ImportPatch>(GetModuleHandleW(nullptr), "gdi32.dll", kHooks[i].Name,
                                                           kHooks[i].Replacement);
      Originals()[i] = FPatches[i]->Original();
    }
  }
  bool Active() const {
    for (const auto& patch : FPatches)
      if (!patch->Active()) return false;
    return true;
  }
  // The pixels since the count began or the last Take.
  std::uint64_t Take() { return std::exchange(Pixels(), 0); }

private:
  struct THook {
    const char* Name;
    void* Replacement;
  };
  static std::uint64_t& Pixels() {
    static std::uint64_t pixels = 0;
    return pixels;
  }
  static std::array<void*, 2>& Originals() {
    static std::array<void*, 2> originals{};
    return originals;
  }
  static void Add(std::int64_t width, std::int64_t height) {
    Pixels() += std::uint64_t(std::llabs(width)) * std::uint64_t(std::llabs(height));
  }
  static HBITMAP WINAPI Compatible(HDC dc, int width, int height) {
    Add(width, height);
    return reinterpret_cast<HBITMAP(WINAPI*)(HDC, int, int)>(Originals()[0])(dc, width, height);
  }
  static HBITMAP WINAPI Section(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                                DWORD offset) {
    if (info) Add(info->bmiHeader.biWidth, info->bmiHeader.biHeight);
    return reinterpret_cast<HBITMAP(WINAPI*)(HDC, const BITMAPINFO*, UINT, void**, HANDLE, DWORD)>(Originals()[1])(
        dc, info, usage, bits, section, offset);
  }
  static inline const std::array<THook, 2> kHooks = {{
      {"CreateCompatibleBitmap", reinterpret_cast<void*>(&Compatible)},
      {"CreateDIBSection", reinterpret_cast<void*>(&Section)},
  }};
  std::array<std::unique_ptr<hostsim::ImportPatch>, 2> FPatches;
};

void FillCanvas(TBitmap& bitmap, int width, int height, COLORREF color) {
  bitmap.SetPixelFormat(TPixelFormat::pf32bit);
  bitmap.SetSize(width, height);
  HBRUSH brush = CreateSolidBrush(color);
  RECT r{0, 0, width, height};
  FillRect(bitmap.Canvas().Handle(), &r, brush);
  DeleteObject(brush);
}

// Each way the cell paints: straight onto the context, stretched, through the
// host's buffer with the selected cell's shadow, through the transparent
// graphic's buffer, and the shadow without a buffer.
struct TPath {
  const char* Name;
  bool Stretch, Shadow, HostBuffer, Transparent;
};
constexpr TPath kPaths[] = {
    {"straight", false, false, false, false},
    {"stretched", true, false, false, false},
    {"shadow through the host's buffer", false, true, true, false},
    {"transparent graphic through its buffer", false, false, false, true},
    {"shadow straight onto the context", false, true, false, false},
};

// One cell's picture, brush and buffers, painted onto a canvas clipped to Shown.
struct TGraphicCell {
  explicit TGraphicCell(const TPath& path) {
    FillCanvas(Picture.Bitmap(), 50, 40, RGB(200, 0, 0));
    HBRUSH inner = CreateSolidBrush(RGB(0, 160, 0));
    RECT middle{10, 10, 40, 30};
    FillRect(Picture.Bitmap().Canvas().Handle(), &middle, inner);
    DeleteObject(inner);
    if (path.Transparent) Picture.Graphic()->SetTransparent(true);
    View.Picture = &Picture;
    View.Brush = Brush;
    View.Center = true;
    View.Stretch = path.Stretch;
    View.DrawShadow = path.Shadow;
    View.ShadowColor = RGB(0, 0, 128);
    if (path.HostBuffer) View.TempDrawBitmap = &HostBuffer;
    if (path.Transparent) View.TempTransparentBitmap = &TransparentBuffer;
  }
  ~TGraphicCell() { DeleteObject(Brush); }
  TGraphicCell(const TGraphicCell&) = delete;
  TGraphicCell& operator=(const TGraphicCell&) = delete;

  void Paint(TBitmap& canvas, const RECT& cell, const std::optional<RECT>& shown) {
    HDC dc = canvas.Canvas().Handle();
    const int saved = SaveDC(dc);
    if (shown) IntersectClipRect(dc, shown->left, shown->top, shown->right, shown->bottom);
    TdxInplaceGraphicEditClass::Instance().DrawClientArea(dc, cell, View, false);
    RestoreDC(dc, saved);
  }

  TPicture Picture;
  HBRUSH Brush = CreateSolidBrush(RGB(255, 255, 255));
  TBitmap HostBuffer, TransparentBuffer;
  TdxGraphicEditViewData View;
};

// A cell far larger than the 100 x 100 that shows makes no larger bitmaps than
// a cell of just that size.
TEST(GraphicCell, BitmapsFollowWhatShowsNotTheCellRectangle) {
  TBitmapPixelCount count;
  ASSERT_TRUE(count.Active());
  const RECT shown{0, 0, 100, 100};
  for (const TPath& path : kPaths) {
    SCOPED_TRACE(path.Name);
    auto pixelsFor = [&](const RECT& cell) {
      TBitmap canvas;
      FillCanvas(canvas, 100, 100, RGB(0, 0, 0));
      TGraphicCell graphic(path);
      count.Take();
      graphic.Paint(canvas, cell, shown);
      const std::uint64_t pixels = count.Take();
      EXPECT_LE(graphic.HostBuffer.Width(), 100);
      EXPECT_LE(graphic.HostBuffer.Height(), 100);
      EXPECT_LE(graphic.TransparentBuffer.Width(), 100);
      EXPECT_LE(graphic.TransparentBuffer.Height(), 100);
      return pixels;
    };
    const std::uint64_t fitting = pixelsFor(shown);
    for (const RECT& cell : {RECT{0, 0, 4000, 4000}, RECT{-1950, -1950, 2050, 2050}}) {
      SCOPED_TRACE(testing::Message() << "cell from " << cell.left);
      EXPECT_LE(pixelsFor(cell), fitting);
    }
  }
}

// What shows through a clip at odd offsets matches the same place of the cell
// painted whole: the picture keeps its place, the shadow's pattern its phase.
TEST(GraphicCell, APartShownLooksAsTheWholeCellDoesThere) {
  const RECT cell{0, 0, 240, 240};
  const RECT shown{67, 53, 167, 153};
  for (const TPath& path : kPaths) {
    SCOPED_TRACE(path.Name);
    TBitmap whole, part;
    FillCanvas(whole, 240, 240, RGB(0, 0, 0));
    FillCanvas(part, 240, 240, RGB(0, 0, 0));
    {
      TGraphicCell graphic(path);
      graphic.Paint(whole, cell, std::nullopt);
    }
    {
      TGraphicCell graphic(path);
      graphic.Paint(part, cell, shown);
    }
    int differing = 0;
    for (int y = shown.top; y < shown.bottom; ++y)
      for (int x = shown.left; x < shown.right; ++x)
        if (GetPixel(whole.Canvas().Handle(), x, y) != GetPixel(part.Canvas().Handle(), x, y)) ++differing;
    EXPECT_EQ(0, differing);
    // Outside the clip nothing is drawn.
    EXPECT_EQ(RGB(0, 0, 0), GetPixel(part.Canvas().Handle(), shown.left - 1, shown.top));
    EXPECT_EQ(RGB(0, 0, 0), GetPixel(part.Canvas().Handle(), shown.right, shown.bottom - 1));
  }
}

}  // namespace pictureeditors_cell_paint
