// The extended panel's kind painters on panels far larger than what shows:
// painted into a 64 x 64 context, each kind does no more work than at 64 x 64
// and raises nothing; and a clipped paint shows what the whole paint shows.
#include "PaintBounds.h"

#include "Forms.h"
#include "XPPanels.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace paintbounds_test {
namespace {

using namespace tvk;

struct TKindRow {
  const char* Name;
  TXPExtPanelKind Kind;
  std::uint8_t Alpha;
  TGradientPanelStyle Gradient = TGradientPanelStyle::gsTopShadow;
};
const TKindRow kKinds[] = {
    {"background", TXPExtPanelKind::epkBackground, 0},
    {"bitmap without a picture", TXPExtPanelKind::epkBitmap, 0},
    {"gradient", TXPExtPanelKind::epkGradient, 0},
    {"gradient top to bottom", TXPExtPanelKind::epkGradient, 0, TGradientPanelStyle::gsTopToBottom},
    {"gradient left to right", TXPExtPanelKind::epkGradient, 0, TGradientPanelStyle::gsLeftToRight},
    {"simple", TXPExtPanelKind::epkSimple, 0},
    {"simple tinted", TXPExtPanelKind::epkSimple, 128},
    {"wavy", TXPExtPanelKind::epkWavy, 0},
    {"vertical wavy", TXPExtPanelKind::epkVerticalWavy, 0},
    {"gradient with bitmap", TXPExtPanelKind::epkGradientWithBitmap, 0},
};

struct PanelKinds : TOnAShownForm<400, 400> {
  TXPExtPanel* Panel = new TXPExtPanel(Form.get());
  PanelKinds() {
    Panel->SetParent(Form.get());
    Panel->SetColor(0x3070C0);
  }
  void Set(const TKindRow& row, int side) {
    Panel->SetKind(row.Kind);
    Panel->SetAlphaBlendValue(row.Alpha);
    Panel->SetGradientStyle(row.Gradient);
    Panel->SetBounds(0, 0, side, side);
    Panel->HandleNeeded();
  }
  // Paints the panel into DC; answers what it raised ("" for nothing).
  std::string PaintInto(HDC dc) {
    try {
      Paint(*Panel, dc);
    } catch (const std::exception& e) {
      return e.what()[0] ? e.what() : "an error";
    } catch (...) {
      return "an error";
    }
    return "";
  }
};

TEST_F(PanelKinds, WorkFollowsWhatShowsNotThePanelsSize) {
  TcxBitmap32 surface(64, 64);
  TDrawingCount count;
  for (const TKindRow& row : kKinds) {
    Set(row, 64);
    PaintInto(surface.Canvas().Handle());  // the first may fill caches
    count.Take();
    const std::string referenceRaised = PaintInto(surface.Canvas().Handle());
    const TDrawingWork reference = count.Take();
    EXPECT_EQ(referenceRaised, "") << row.Name;
    for (int side : {4000, 30000}) {
      Set(row, side);
      count.Take();
      const std::string raised = PaintInto(surface.Canvas().Handle());
      const TDrawingWork work = count.Take();
      EXPECT_EQ(raised, "") << row.Name << " at " << side;
      EXPECT_TRUE(WorkWithinBound(work, reference))
          << row.Name << " at " << side << ": " << WorkText(work) << " where 64 x 64 makes " << WorkText(reference);
    }
  }
}

// Each kind painted whole on a 320 x 320 surface and again with the surface
// clipped to a window of it: the window's pixels agree.
TEST_F(PanelKinds, AClippedPaintShowsWhatTheWholePaintShows) {
  constexpr int kSide = 320;
  const RECT window{100, 110, 164, 174};
  TcxBitmap32 surface(kSide, kSide);
  HDC dc = surface.Canvas().Handle();
  for (const TKindRow& row : kKinds) {
    Set(row, kSide);
    SelectClipRgn(dc, nullptr);
    PatBlt(dc, 0, 0, kSide, kSide, WHITENESS);
    EXPECT_EQ(PaintInto(dc), "") << row.Name;
    const std::vector<std::uint32_t> whole = PixelsIn(surface, window);
    PatBlt(dc, 0, 0, kSide, kSide, WHITENESS);
    IntersectClipRect(dc, window.left, window.top, window.right, window.bottom);
    EXPECT_EQ(PaintInto(dc), "") << row.Name;
    SelectClipRgn(dc, nullptr);
    const std::vector<std::uint32_t> clipped = PixelsIn(surface, window);
    EXPECT_EQ(DifferingColours(whole, clipped), 0u) << row.Name << ": pixels differ in the clipped window";
  }
}

}  // namespace
}  // namespace paintbounds_test
