// A styled label's glyph far larger than the label: its paint, enabled or
// greyed, hands on no more pixels than show, and puts the glyph's own pixels
// where they belong.
#include "PaintBounds.h"

#include "Forms.h"
#include "XPLabels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace paintbounds_test {
namespace {

using namespace tvk;

constexpr int kWidth = 60, kHeight = 20;
constexpr std::uint32_t kColours[] = {0xFF0000, 0x0000FF, 0xFFFF00};
// The glyph's colour at X, Y: a check of three colours in 5 x 3 blocks, so a
// piece drawn from the wrong place shows.
std::uint32_t GlyphColour(int x, int y) { return kColours[(x / 5 + y / 3) % 3]; }

struct LabelGlyphPaint : TOnAShownForm<200, 100> {
  TXPLabel* Label = new TXPLabel(Form.get());
  TcxBitmap32 Surface{kWidth, kHeight};
  LabelGlyphPaint() {
    Label->SetAutoSize(false);
    Label->SetBounds(0, 0, kWidth, kHeight);
    Label->SetCaption(L"");
    Label->SetLayout(TTextLayout::tlCenter);
    Label->SetParent(Form.get());
  }
  // Side x Side; the bottom-left pixel (the colour left out) is green.
  void SetGlyph(int side) {
    TPicture picture;
    TBitmap& glyph = picture.Bitmap();
    glyph.SetPixelFormat(TPixelFormat::pf32bit);
    glyph.SetSize(side, side);
    for (int y = 0; y < side; ++y) {
      auto* row = static_cast<std::uint32_t*>(glyph.ScanLine(y));
      for (int x = 0; x < side; ++x) row[x] = GlyphColour(x, y);
    }
    static_cast<std::uint32_t*>(glyph.ScanLine(side - 1))[0] = 0x00FF00;
    Label->SetGlyph(picture);
  }
  void Paint() { Label->PaintTo(Surface.Canvas().Handle()); }
};

TEST_F(LabelGlyphPaint, AGlyphFarLargerThanTheLabelHandsOnOnlyWhatShows) {
  TDrawingCount count;
  TDrawingWork work[2];
  for (int i : {0, 1}) {
    SetGlyph(i == 0 ? 16 : 1500);
    count.Take();  // the glyph's own copies
    for (bool enabled : {true, false}) {
      Label->SetEnabled(enabled);
      Paint();
    }
    work[i] = count.Take();
  }
  EXPECT_LE(work[1].BlitPixels, 4 * work[0].BlitPixels + 2 * kWidth * kHeight)
      << work[1].BlitPixels << " pixels handed on where a 16 x 16 glyph hands on " << work[0].BlitPixels;
  // The glyph is centred across the label: its middle rows show.
  Label->SetEnabled(true);
  PatBlt(Surface.Canvas().Handle(), 0, 0, kWidth, kHeight, BLACKNESS);
  Paint();
  const std::vector<std::uint32_t> shown = PixelsIn(Surface, RECT{0, 0, kWidth, kHeight});
  std::vector<std::uint32_t> expected;
  const int top = (1500 - kHeight) / 2;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) expected.push_back(GlyphColour(x, top + y));
  EXPECT_EQ(DifferingColours(shown, expected), 0u);
}

}  // namespace
}  // namespace paintbounds_test
