// An inspector of 100 and of 10,000 rows, outside and inside banded mode:
// prints the rows the band distribution visits per paint and per line scroll
// and the time of each, then the goals: outside banded mode a line scroll of
// 10,000 rows within twice the time of 100 rows, and in both modes the rows a
// line scroll visits independent of the row count.
#include <array>
#include <chrono>
#include <cstdio>
#include <memory>

#include "EditorSteps.h"
#include "Forms.h"
#include "InspectorSteps.h"
#include "WindowClasses.h"

using namespace tvk;

namespace {

using Clock = std::chrono::steady_clock;

// Every row gets the same two texts, so differences between runs come from the number of rows and
// the mode, not from their contents.
class TBenchInspector : public TCustomdxInspector {
public:
  explicit TBenchInspector(TComponent* owner) : TCustomdxInspector(owner) {}
  // The nodes go while this class is still intact. Once the base destructor runs, virtual calls no
  // longer reach the overrides below.
  ~TBenchInspector() override { DestroyNodes(); }
  TdxInspectorNode* CreateNode() override { return new TdxInspectorRowNode(this); }
  void GetNodeTexts(TdxInspectorNode*, WideString& caption, WideString& value) override {
    caption = L"Caption";
    value = L"Value";
  }
};

struct TScrollFigures {
  double Ms = 0;
  double RowsVisited = 0;
};

// Builds a form with one inspector, times 50 paints and then 50 line scrolls, and prints both.
// Only the scroll figures are returned, because the ratios in main compare nothing else.
TScrollFigures Measure(int rows, bool banded) {
  std::unique_ptr<TForm> form(CreateComponent<TForm>(nullptr, kCreateNew));
  form->SetBounds(0, 0, 700, 500);
  auto* insp = new TBenchInspector(form.get());
  insp->SetParent(form.get());
  insp->SetBounds(0, 0, 600, 400);
  if (banded) insp->SetOptions(insp->Options() | InspectorOptionBit(ioAutoBandCount));
  insp->BeginUpdate();
  // Filling and showing happen before the first clock reading, so neither is part of a measured
  // time.
  for (int i = 0; i < rows; ++i) insp->Add();
  insp->EndUpdate();
  form->Show();
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // The bitmap is made from the screen DC: a new memory DC holds a monochrome bitmap, and one
  // compatible with it would be monochrome too.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 600, 400);
  HGDIOBJ old = SelectObject(dc, bitmap);
  constexpr int kPaints = 50;
  // Clears what the fill and the first showing counted, so the averages cover the 50 paints alone.
  insp->Stats = {};
  auto start = Clock::now();
  // WM_PRINTCLIENT draws into the given DC within the call, so each paint is complete without an
  // invalid region or a message loop.
  for (int i = 0; i < kPaints; ++i) SendMessageW(insp->Handle(), WM_PRINTCLIENT, WPARAM(dc), PRF_CLIENT);
  const double paintMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / kPaints;
  const double visitedPerPaint = double(insp->Stats.RowsVisited) / kPaints;
  const double paintedPerPaint = double(insp->Stats.RowsPainted) / kPaints;
  // The paint averages are already taken, so the counters can start again for the scrolls.
  insp->Stats = {};
  start = Clock::now();
  const UINT message = banded ? WM_HSCROLL : WM_VSCROLL;
  constexpr int kScrolls = 50;
  // SB_LINEDOWN and SB_LINERIGHT have the same value, so one code serves both directions. No
  // message loop runs here, so a WM_PAINT left pending by a scroll is not in the time.
  for (int i = 0; i < kScrolls; ++i) SendMessageW(insp->Handle(), message, SB_LINEDOWN, 0);
  const double scrollMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / kScrolls;
  std::printf("%6d rows %-8s paint: %7.1f rows visited, %5.1f painted, %8.3f ms   line scroll: %9.1f rows visited, %8.3f ms\n",
              rows, banded ? "banded" : "one band", visitedPerPaint, paintedPerPaint, paintMs,
              double(insp->Stats.RowsVisited) / kScrolls, scrollMs);
  // The bitmap must leave the DC before DeleteObject, since GDI does not delete a bitmap that is
  // still selected.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return {scrollMs, double(insp->Stats.RowsVisited) / kScrolls};
}

}  // namespace

int main() {
  // The first step has no start-up function. It is listed for its shutdown function, which
  // unregisters the window classes.
  constexpr std::array kSteps = {TInitStep{"Controls", nullptr, &UnregisterWindowClasses}, TVK_EDITORS_CLASSIC_STEPS
                                     TVK_INSPECTOR_STEPS};
  if (!RunStartup(kSteps)) return 1;
  for (bool banded : {false, true}) {
    const TScrollFigures few = Measure(100, banded), many = Measure(10000, banded);
    // Scrolls of 0.50 ms for 100 rows and 0.80 ms for 10,000 would print 1.60. The goals are only
    // printed and do not change the exit code.
    std::printf("%-8s line scroll of 10,000 rows: %.2f times the time of 100 rows%s, %.1f times their rows visited "
                "(goal 1)\n",
                banded ? "banded" : "one band", many.Ms / few.Ms, banded ? "" : " (goal <= 2)",
                many.RowsVisited / few.RowsVisited);
  }
  RunShutdown(kSteps);
  return 0;
}
