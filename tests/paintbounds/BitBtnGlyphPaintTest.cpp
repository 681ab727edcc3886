// A push button's glyph far larger than the button: its paint, enabled or
// greyed, does no more work than with a glyph that fits, and a clipped paint
// shows what the whole paint shows there.
#include "PaintBounds.h"

#include "Forms.h"
#include "WinXPButtons.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace paintbounds_test {
namespace {

using namespace tvk;

struct BitBtnGlyphPaint : TOnAShownForm<200, 100> {
  TXPBitBtn* Button = new TXPBitBtn(Form.get());
  BitBtnGlyphPaint() {
    Button->SetParent(Form.get());
    Button->SetCaption(L"");
  }
  // One cell of Side x Side: a check of three colours in 5 x 3 blocks, so a
  // piece drawn from the wrong place shows; the bottom-left pixel is green.
  void SetGlyph(int side) {
    TBitmap glyph;
    glyph.SetPixelFormat(TPixelFormat::pf32bit);
    glyph.SetSize(side, side);
    const std::uint32_t colours[] = {0xFF0000, 0x0000FF, 0xFFFF00};
    for (int y = 0; y < side; ++y) {
      auto* row = static_cast<std::uint32_t*>(glyph.ScanLine(y));
      for (int x = 0; x < side; ++x) row[x] = colours[(x / 5 + y / 3) % 3];
    }
    static_cast<std::uint32_t*>(glyph.ScanLine(side - 1))[0] = 0x00FF00;
    Button->SetGlyph(glyph);
    ASSERT_EQ(1, Button->NumGlyphs());
  }
  void Paint(HDC dc) { TOnAShownForm::Paint(*Button, dc); }
};

TEST_F(BitBtnGlyphPaint, WorkFollowsWhatShowsNotTheGlyphsSizeAndAClippedPaintShowsTheSame) {
  const RECT windows[] = {{0, 0, 30, 12}, {31, 9, 52, 20}, {60, 14, 75, 25}};
  TcxBitmap32 surface(75, 25);
  HDC dc = surface.Canvas().Handle();
  TDrawingCount count;
  for (bool enabled : {true, false}) {
    SCOPED_TRACE(enabled ? "enabled" : "disabled");
    Button->SetEnabled(enabled);
    TDrawingWork work[2];
    for (int i : {0, 1}) {
      SetGlyph(i == 0 ? 16 : 1500);
      Paint(dc);  // the first may make the glyph's own bitmap
      count.Take();
      Paint(dc);
      work[i] = count.Take();
    }
    EXPECT_TRUE(WorkWithinBound(work[1], work[0]))
        << WorkText(work[1]) << " where a 16 x 16 glyph makes " << WorkText(work[0]);
    for (const RECT& window : windows) {
      PatBlt(dc, 0, 0, 75, 25, WHITENESS);
      Paint(dc);
      const std::vector<std::uint32_t> whole = PixelsIn(surface, window);
      PatBlt(dc, 0, 0, 75, 25, BLACKNESS);
      IntersectClipRect(dc, window.left, window.top, window.right, window.bottom);
      Paint(dc);
      SelectClipRgn(dc, nullptr);
      EXPECT_EQ(DifferingColours(whole, PixelsIn(surface, window)), 0u)
          << "window at " << window.left << "," << window.top;
    }
  }
}

}  // namespace
}  // namespace paintbounds_test
