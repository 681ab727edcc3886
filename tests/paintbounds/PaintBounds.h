#pragma once
// Painters whose work follows what shows: every painter method, each called
// on a 64 x 64 canvas with rectangles and fonts far larger than it, must do
// no more work than one that fills the canvas. The methods are listed from
// the painter headers themselves, read at run time, so that a new one
// without a row fails the table; each is called with every value of its
// bools, enumerations and flags (ArgumentValues.h).
#include "ArgumentValues.h"
#include "Forms.h"
#include "Graphics.h"
#include "ImageLists.h"
#include "cxGraphics.h"
#include "cxLookAndFeelPainters.h"
#include "support/DrawingCount.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace paintbounds_test {

// The painters' sets (borders, neighbours, arrow directions) are unsigned, of
// the four sides' flags: each flag on and off.
template <>
struct TChoices<unsigned> : TChoices<TFlagSet<tvk::TcxBorder>> {};

// The drawing counted (support/DrawingCount.h), under this program's names.
using testsupport::kCallSlack;
using testsupport::kPixelSlack;
using testsupport::TDrawingCount;
using testsupport::TDrawingWork;
using testsupport::WithinBound;
using testsupport::WorkText;
using testsupport::WorkWithinBound;

// The surface (64 x 64 unless a test sizes it) and the arguments every call draws with.
struct TPaintSet {
  TPaintSet();
  tvk::TcxBitmap32 Bitmap{64, 64};
  tvk::TFont Font;
  tvk::WideString Text = L"Wg &Text that wraps, 1234";
  tvk::TcxViewParams ViewParams;
  tvk::TImageList Images{nullptr};
  // The cell now: its rectangle (and a copy a call may change).
  RECT Rect{};
  RECT Changeable{};
  // The painter a painter row calls (null for the other rows).
  tvk::TcxCustomLookAndFeelPainter* Painter = nullptr;
  // Which of the row's combinations of argument values a call takes.
  std::size_t Combination = 0;
  tvk::TcxCanvas& Canvas() { return Bitmap.cxCanvas(); }
  tvk::TCanvas& PlainCanvas() { return Bitmap.Canvas(); }
  HDC DC() { return Bitmap.Canvas().Handle(); }
  // Before each call: the canvas cleared, its clip reset, the cell's rectangle and font set.
  void Prepare(const RECT& rect, int fontSize);
};

// A row: the name of the method it calls and the call, which answers false
// when the row does not apply to the set's painter. It is called with each of
// its Combinations of argument values in turn (the set's Combination), and
// Cover tells which values each of its chosen arguments took over them all.
struct TPaintRow {
  std::string Name;
  std::function<bool(TPaintSet&)> Call;
  bool PerPainter = false;
  std::size_t Combinations = 1;
  std::function<std::vector<TDimensionCover>()> Cover = [] { return std::vector<TDimensionCover>{}; };
  // A combination's values, for messages (nothing for a row without a choice).
  std::function<std::string(std::size_t)> Values = [](std::size_t) { return std::string(); };
};

// The pixels of Window on a 32-bit Bitmap, row by row, and how many of two
// such runs differ in colour.
std::vector<std::uint32_t> PixelsIn(tvk::TBitmap& bitmap, const RECT& window);
std::size_t DifferingColours(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b);

std::vector<TPaintRow> PainterRows();
std::vector<TPaintRow> HelperRows();

// A header of the painters, and the names of what it declares that draws:
// every function or method that takes a canvas, a device context or a
// bitmap to draw on.
struct TPainterHeader {
  const char* Path;  // from the source tree's root
};
inline constexpr TPainterHeader kPainterHeaders[] = {
    {"lookandfeel/cxLookAndFeelPainters.h"}, {"lookandfeel/dxOffice11.h"},      {"controls/XPGraphics.h"},
    {"controls/SmoothText.h"},              {"controls/InstrumentTypes.h"}, {"controls/InstrumentLabels.h"},
};
std::set<std::string> DrawingNamesDeclaredIn(const std::string& text);

// A shown form of Width x Height for controls painted into a surface of the
// test's own.
template <int Width, int Height>
struct TOnAShownForm : ::testing::Test {
  std::unique_ptr<tvk::TForm> Form{tvk::CreateComponent<tvk::TForm>(nullptr, tvk::kCreateNew)};
  TOnAShownForm() {
    Form->SetBounds(0, 0, Width, Height);
    Form->Show();
  }
  // The control's paint, into DC.
  static void Paint(tvk::TWinControl& control, HDC dc) {
    control.Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
  }
};

}  // namespace paintbounds_test
