// The instrument key sized far past any screen: sizing it raises nothing and
// makes no picture of its area, its paint and its plate's picture make only
// what shows, and what shows is the face at its place in the whole key.
#include "PaintBounds.h"

#include "Forms.h"
#include "InstrumentButtons.h"
#include "InstrumentPanels.h"
#include "Maths.h"
#include "XPColors.h"
#include "support/ApplicationErrors.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <string>

namespace paintbounds_test {
namespace {

using namespace tvk;

struct InstrumentKeyPaint : TOnAShownForm<760, 200> {
  TInstrumentBackgroundPanel* Plate = new TInstrumentBackgroundPanel(Form.get());
  TInstrumentButton* Key = new TInstrumentButton(Form.get());
  InstrumentKeyPaint() {
    Plate->SetParent(Form.get());
    Key->SetCaption(L"Continue");
    Key->SetBounds(100, 20, 60, 22);
    Key->SetParent(Plate);
  }
};

TEST_F(InstrumentKeyPaint, AHugeKeyIsSizedWithoutRaisingAndMakesOnlyWhatShows) {
  TcxBitmap32 surface(10, 10);
  TcxBitmap32 plateSurface(Plate->Width(), Plate->Height());
  const std::uint64_t plateArea = std::uint64_t(Plate->Width()) * std::uint64_t(Plate->Height());
  testsupport::TApplicationErrors errors;
  TDrawingCount count;
  // The plate's paint around an ordinary key.
  Plate->UpdateBackgroundImage();
  Paint(*Plate, plateSurface.Canvas().Handle());
  const std::uint64_t ordinaryPlatePaint = count.Take().BitmapPixels;
  const struct {
    int Width, Height;
  } sizes[] = {{INT_MAX, 22}, {kMaxSize, kMaxSize}, {20000, 20000}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.Width) + " x " + std::to_string(size.Height));
    count.Take();
    // A key that fails to size ends the test before the next rows ask for more.
    ASSERT_NO_THROW(Key->SetBounds(100, 20, size.Width, size.Height));
    ASSERT_EQ(errors.Take(), 0);
    EXPECT_LE(count.Take().BitmapPixels, plateArea) << "sizing";
    // The key's own paint: the 10 x 10 that shows (the library may copy it once more).
    Paint(*Key, surface.Canvas().Handle());
    EXPECT_LE(count.Take().BitmapPixels, 2u * 10 * 10) << "key's paint";
    // The plate's picture, the key drawn into it: the plate's size, as around an ordinary key.
    Plate->UpdateBackgroundImage();
    Paint(*Plate, plateSurface.Canvas().Handle());
    EXPECT_LE(count.Take().BitmapPixels, ordinaryPlatePaint + plateArea) << "plate's paint";
    EXPECT_EQ(errors.Take(), 0);
  }
}

// A key just past the size whose faces are kept, painted through clips of
// three windows, shows there what its whole face drawn at once shows. The
// face's grain is noise of a few levels, so pixels agree within that noise.
TEST_F(InstrumentKeyPaint, AClippedPaintOfAHugeKeyShowsItsWholeFace) {
  constexpr int kWidth = 600, kHeight = 500;
  static_assert(std::int64_t(kWidth) * kHeight > TCustomInstrumentButton::kMaxKeptFacePixels);
  const RECT windows[] = {{0, 0, 40, 30}, {260, 230, 340, 270}, {550, 460, kWidth, kHeight}};
  Key->SetBounds(0, 0, kWidth, kHeight);
  TcxBitmap32 surface(kWidth, kHeight);
  HDC dc = surface.Canvas().Handle();
  for (bool down : {false, true})
    for (bool lit : {false, true}) {
      Key->SetButtonDown(down);
      Key->SetBacklight(lit);
      TBitmap whole;
      whole.SetPixelFormat(TPixelFormat::pf32bit);
      whole.SetSize(kWidth, kHeight);
      const std::uint8_t flags = iffNoise | (down ? iffPressed : 0) | (lit ? iffLit : 0);
      DrawInstrumentButtonFace(whole, Key->Color(), ScaleColor(Key->Color(), 0.4), RECT{0, 0, kWidth, kHeight},
                               Key->Caption(), Key->Font(), Key->Font().Color(), flags, itmAuto, 5);
      for (const RECT& window : windows) {
        PatBlt(dc, 0, 0, kWidth, kHeight, BLACKNESS);
        IntersectClipRect(dc, window.left, window.top, window.right, window.bottom);
        Paint(*Key, dc);
        SelectClipRgn(dc, nullptr);
        const std::vector<std::uint32_t> expected = PixelsIn(whole, window), shown = PixelsIn(surface, window);
        ASSERT_EQ(expected.size(), shown.size());
        int worst = 0;
        for (std::size_t i = 0; i < expected.size(); ++i)
          for (int shift : {0, 8, 16})
            worst = std::max(worst, std::abs(int((expected[i] >> shift) & 0xFF) - int((shown[i] >> shift) & 0xFF)));
        EXPECT_LE(worst, 10) << "down " << down << ", lit " << lit << ", window at " << window.left << ","
                             << window.top;
      }
    }
}

}  // namespace
}  // namespace paintbounds_test
