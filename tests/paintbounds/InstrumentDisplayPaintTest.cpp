// The instrument display painted far larger than what shows: the bitmap it
// makes follows the clip, not its size, and a clipped paint shows the glass
// as the whole paint places it.
#include "PaintBounds.h"

#include "Forms.h"
#include "InstrumentPanels.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace paintbounds_test {
namespace {

using namespace tvk;

struct InstrumentDisplayPaint : TOnAShownForm<400, 400> {
  TInstrumentPanel* Display = new TInstrumentPanel(Form.get());
  InstrumentDisplayPaint() { Display->SetParent(Form.get()); }
  void Paint(HDC dc) { TOnAShownForm::Paint(*Display, dc); }
};

TEST_F(InstrumentDisplayPaint, BitmapMadeFollowsTheClipNotTheDisplaysSize) {
  TcxBitmap32 surface(10, 10);
  TDrawingCount count;
  for (int side : {10, 8000}) {
    Display->SetBounds(0, 0, side, side);
    count.Take();
    Paint(surface.Canvas().Handle());
    const TDrawingWork work = count.Take();
    // The 10 x 10 that shows, once for the picture (the library may copy it once more).
    EXPECT_LE(work.BitmapPixels, 2u * 10 * 10) << side << " x " << side;
  }
  // A clip inside the surface limits it further.
  TcxBitmap32 large(200, 200);
  HDC dc = large.Canvas().Handle();
  Display->SetBounds(0, 0, 8000, 8000);
  IntersectClipRect(dc, 50, 60, 58, 64);
  count.Take();
  Paint(dc);
  SelectClipRgn(dc, nullptr);
  EXPECT_LE(count.Take().BitmapPixels, 2u * 8 * 4);
}

// The glass shades from its top-left corner across its whole rectangle; its
// grain is noise of a few levels, so pixels agree within that noise.
TEST_F(InstrumentDisplayPaint, AClippedPaintShowsWhatTheWholePaintShows) {
  constexpr int kSide = 240;
  const RECT windows[] = {{0, 0, 40, 30}, {100, 110, 164, 174}, {200, 190, 240, 240}};
  TcxBitmap32 surface(kSide, kSide);
  HDC dc = surface.Canvas().Handle();
  for (TDisplayStyle style : {TDisplayStyle::dsCream, TDisplayStyle::dsBlue, TDisplayStyle::dsRedLed}) {
    Display->SetDisplayStyle(style);
    Display->SetBounds(0, 0, kSide, kSide);
    PatBlt(dc, 0, 0, kSide, kSide, WHITENESS);
    Paint(dc);
    for (const RECT& window : windows) {
      const std::vector<std::uint32_t> whole = PixelsIn(surface, window);
      PatBlt(dc, 0, 0, kSide, kSide, BLACKNESS);
      IntersectClipRect(dc, window.left, window.top, window.right, window.bottom);
      Paint(dc);
      SelectClipRgn(dc, nullptr);
      const std::vector<std::uint32_t> clipped = PixelsIn(surface, window);
      ASSERT_EQ(whole.size(), clipped.size());
      int worst = 0;
      for (std::size_t i = 0; i < whole.size(); ++i)
        for (int shift : {0, 8, 16})
          worst = std::max(worst, std::abs(int((whole[i] >> shift) & 0xFF) - int((clipped[i] >> shift) & 0xFF)));
      EXPECT_LE(worst, 8) << "style " << int(style) << ", window at " << window.left << "," << window.top;
      // The whole paint again for the next window.
      PatBlt(dc, 0, 0, kSide, kSide, WHITENESS);
      Paint(dc);
    }
  }
}

}  // namespace
}  // namespace paintbounds_test
