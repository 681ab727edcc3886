// The instrument plate asked for the largest size (its window takes what the
// system allows) paints what shows of it, and a plate whose picture is made
// as it is painted shows under any clip what its whole paint shows.
#include "PaintBounds.h"

#include "Application.h"
#include "Forms.h"
#include "InstrumentButtons.h"
#include "InstrumentPanels.h"
#include "Maths.h"
#include "support/ApplicationErrors.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace paintbounds_test {
namespace {

using namespace tvk;

struct InstrumentPlatePaint : TOnAShownForm<400, 300> {
  TInstrumentBackgroundPanel* Plate = new TInstrumentBackgroundPanel(Form.get());
  InstrumentPlatePaint() { Plate->SetParent(Form.get()); }
};

// Each paint raises nothing, and makes bitmaps and block transfers of about what shows.
TEST_F(InstrumentPlatePaint, TheLargestPlatePaintsOnlyWhatShows) {
  testsupport::TApplicationErrors errors;
  TDrawingCount count;
  const RECT client = Form->ClientRect();
  const std::uint64_t shown = std::uint64_t(client.right) * std::uint64_t(client.bottom);
  ASSERT_NO_THROW(Plate->SetBounds(0, 0, kMaxSize, kMaxSize));
  ASSERT_EQ(errors.Take(), 0);
  ASSERT_GT(std::int64_t(Plate->Width()) * Plate->Height(), TCustomInstrumentBackgroundPanel::kMaxKeptPicturePixels);
  const auto measure = [&](const char* what, const auto& paint) {
    SCOPED_TRACE(what);
    count.Take();
    paint();
    EXPECT_EQ(errors.Take(), 0) << ::testing::PrintToString(errors.Messages);
    const TDrawingWork work = count.Take();
    EXPECT_GT(work.BitmapPixels, 0u) << "no paint";
    EXPECT_LE(work.BitmapPixels, 16 * shown) << "bitmap pixels made";
    EXPECT_LE(work.BlitPixels, 16 * shown) << "pixels block-transferred";
  };
  // Through its window: its top-left corner (widgets, holes, a groove) on the form.
  measure("top-left corner", [&] {
    RedrawWindow(Form->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  });
  // Its middle and its bottom-right corner (title, groove, holes), each painted into a surface the form's size.
  TcxBitmap32 surface(client.right, client.bottom);
  HDC dc = surface.Canvas().Handle();
  const int w = Plate->Width(), h = Plate->Height();  // as large as its window can be
  const POINT places[] = {{w / 2, h / 2}, {w - client.right, h - client.bottom}};
  for (const POINT at : places) {
    SetViewportOrgEx(dc, -at.x, -at.y, nullptr);
    measure(at.x == places[0].x ? "middle" : "bottom-right corner", [&] { Paint(*Plate, dc); });
    SetViewportOrgEx(dc, 0, 0, nullptr);
  }
  // The right groove, black, 39 pixels in from the right edge.
  EXPECT_EQ(PixelsIn(surface, RECT{client.right - 39, 150, client.right - 38, 151})[0] & 0xFFFFFF, 0u);
}

// Just past the size whose picture is kept: painted whole and painted under
// clips that tile it, with their edges through the holes, the widgets and the
// grooves, every pixel agrees; and the picture looks as the kept one does
// (the brushed grain is noise of a few levels).
TEST_F(InstrumentPlatePaint, APictureMadeAsItIsPaintedIsTheSameUnderAnyClip) {
  constexpr int kWidth = 760, kHeight = 1400, kKeptHeight = 1000;
  static_assert(std::int64_t(kWidth) * kHeight > TCustomInstrumentBackgroundPanel::kMaxKeptPicturePixels);
  static_assert(std::int64_t(kWidth) * kKeptHeight <= TCustomInstrumentBackgroundPanel::kMaxKeptPicturePixels);
  TcxBitmap32 kept(kWidth, kKeptHeight), whole(kWidth, kHeight), tiled(kWidth, kHeight);
  Plate->SetBounds(0, 0, kWidth, kKeptHeight);
  Paint(*Plate, kept.Canvas().Handle());
  Plate->SetBounds(0, 0, kWidth, kHeight);
  Paint(*Plate, whole.Canvas().Handle());
  const int columns[] = {0, 20, 130, 400, 665, kWidth - 38, kWidth}, rows[] = {0, 9, 700, kHeight - 12, kHeight};
  HDC dc = tiled.Canvas().Handle();
  PatBlt(dc, 0, 0, kWidth, kHeight, BLACKNESS);
  for (int i = 0; i + 1 < int(std::size(columns)); ++i)
    for (int j = 0; j + 1 < int(std::size(rows)); ++j) {
      IntersectClipRect(dc, columns[i], rows[j], columns[i + 1], rows[j + 1]);
      Paint(*Plate, dc);
      SelectClipRgn(dc, nullptr);
    }
  const RECT all{0, 0, kWidth, kHeight};
  EXPECT_EQ(DifferingColours(PixelsIn(whole, all), PixelsIn(tiled, all)), 0u);
  const RECT top{0, 0, kWidth, 40};
  const std::vector<std::uint32_t> expected = PixelsIn(kept, top), made = PixelsIn(whole, top);
  int worst = 0;
  for (std::size_t i = 0; i < expected.size(); ++i)
    for (int shift : {0, 8, 16})
      worst = std::max(worst, std::abs(int((expected[i] >> shift) & 0xFF) - int((made[i] >> shift) & 0xFF)));
  EXPECT_LE(worst, 12);
}

// What the form shows of the plate now.
void TakeScreen(TForm& form, TcxBitmap32& shot) {
  const RECT client = form.ClientRect();
  shot.SetSize(client.right, client.bottom);
  HDC dc = GetDC(form.Handle());
  BitBlt(shot.Canvas().Handle(), 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
  ReleaseDC(form.Handle(), dc);
}

// A display or button drawn into the picture has an outline just outside its
// rectangle, which the system does not repaint when the widget moves or hides:
// on a plate too large to keep its picture, that outline must not stay behind.
TEST_F(InstrumentPlatePaint, AWidgetMovedOrHiddenLeavesNoOutlineBehind) {
  Plate->SetBounds(0, 0, 1100, 1000);
  ASSERT_GT(std::int64_t(Plate->Width()) * Plate->Height(), TCustomInstrumentBackgroundPanel::kMaxKeptPicturePixels);
  auto* display = new TInstrumentPanel(Form.get());
  display->SetParent(Plate);
  display->SetDisplayStyle(TDisplayStyle::dsRedLed);
  display->SetBounds(100, 100, 80, 20);
  auto* button = new TInstrumentButton(Form.get());
  button->SetParent(Plate);
  button->SetBounds(100, 200, 60, 22);
  const struct {
    const char* Name;
    std::function<void()> Change;
  } changes[] = {
      {"display hidden", [&] { display->SetVisible(false); }},
      {"display shown", [&] { display->SetVisible(true); }},
      {"display moved", [&] { display->SetBounds(200, 110, 80, 20); }},
      {"button moved", [&] { button->SetBounds(150, 210, 60, 22); }},
  };
  RedrawWindow(Form->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  for (const auto& c : changes) {
    SCOPED_TRACE(c.Name);
    c.Change();
    Application().ProcessMessages();
    TcxBitmap32 shown(1, 1), repainted(1, 1);
    TakeScreen(*Form, shown);
    RedrawWindow(Form->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    TakeScreen(*Form, repainted);
    const RECT all{0, 0, shown.Width(), shown.Height()};
    EXPECT_EQ(DifferingColours(PixelsIn(shown, all), PixelsIn(repainted, all)), 0u);
  }
}

}  // namespace
}  // namespace paintbounds_test
