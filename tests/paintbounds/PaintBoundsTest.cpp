// Every painter method with rectangles and fonts far beyond a 64 x 64 canvas:
// no crash, no error, and no more work than a call that fills the canvas.
#include "PaintBounds.h"

#include "Convert.h"
#include "ThemeStandIn.h"
#include "dxThemeManager.h"
#include "lookandfeel/LookAndFeelTest.h"
#include "support/FolderTests.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <regex>
#include <sstream>

namespace paintbounds_test {

// ---- The names the headers declare

namespace {

std::string WithoutComments(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "//") == 0) {
      while (i < text.size() && text[i] != '\n') ++i;
      out += '\n';
    } else if (text.compare(i, 2, "/*") == 0) {
      const std::size_t end = text.find("*/", i + 2);
      i = end == std::string::npos ? text.size() : end + 1;
    } else {
      out += text[i];
    }
  }
  return out;
}

bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

}  // namespace

std::set<std::string> DrawingNamesDeclaredIn(const std::string& text) {
  // A parameter that is something to draw on.
  static const std::regex surface(R"(\b(TcxCanvas|TCanvas|TBitmap)\s*&\s*\w+|\bHDC\s+\w+)");
  // What follows a declaration's parameters (a call inside a body is followed by other things).
  static const std::regex ending(R"(^\s*(const\s*)?(noexcept\s*)?(override\s*)?(=\s*0\s*)?[;{])");
  const std::string s = WithoutComments(text);
  std::set<std::string> names;
  for (std::size_t open = s.find('('); open != std::string::npos; open = s.find('(', open + 1)) {
    std::size_t nameEnd = open;
    while (nameEnd > 0 && std::isspace(static_cast<unsigned char>(s[nameEnd - 1]))) --nameEnd;
    std::size_t nameStart = nameEnd;
    while (nameStart > 0 && IsNameChar(s[nameStart - 1])) --nameStart;
    if (nameStart == nameEnd || std::isdigit(static_cast<unsigned char>(s[nameStart]))) continue;
    std::size_t close = open + 1;
    for (int depth = 1; close < s.size() && depth > 0; ++close) depth += s[close] == '(' ? 1 : s[close] == ')' ? -1 : 0;
    const std::string params = s.substr(open + 1, close - open - 2);
    if (!std::regex_search(s.substr(close, 48), ending) || !std::regex_search(params, surface)) continue;
    names.insert(s.substr(nameStart, nameEnd - nameStart));
  }
  return names;
}

namespace {

// The source tree's root, from this file's folder (tests/paintbounds).
std::wstring SourceRoot() { return TVK_TEST_GROUP_DIR + L"/../../"; }

std::set<std::string> DeclaredDrawingNames() {
  std::set<std::string> names;
  for (const TPainterHeader& header : kPainterHeaders) {
    const std::string text = testsupport::ReadAll(SourceRoot() + std::wstring(header.Path, header.Path + strlen(header.Path)));
    EXPECT_FALSE(text.empty()) << header.Path << " could not be read";
    const std::set<std::string> found = DrawingNamesDeclaredIn(text);
    EXPECT_FALSE(found.empty()) << header.Path << " declares nothing that draws";
    names.insert(found.begin(), found.end());
  }
  return names;
}

std::vector<TPaintRow> AllRows() {
  std::vector<TPaintRow> rows = PainterRows();
  std::vector<TPaintRow> helpers = HelperRows();
  rows.insert(rows.end(), helpers.begin(), helpers.end());
  return rows;
}

// ---- The cells

// A critical rectangle is measured with every combination of a row's
// argument values; the others with its first combination only (a row has up
// to forty, and each of them at every cell would take the table past the
// run's time limit).
struct TRectCell {
  const char* Name;
  RECT Rect;
  bool Critical = false;
};
constexpr int kBig = 1 << 20;
// The first fills the canvas: the measure of the others.
const TRectCell kRects[] = {
    {"canvas-filling", {2, 2, 62, 62}},
    {"empty", {20, 20, 20, 20}},
    {"inverted", {50, 50, 10, 10}},
    {"negative", {-40, -30, -5, -2}},
    {"2^20 wide", {0, 8, kBig, 56}},
    {"2^20 tall", {8, 0, 56, kBig}},
    {"2^20 either way of the canvas", {-kBig, -kBig, kBig, kBig}, true},
    {"INT_MAX wide", {0, 8, INT_MAX, 56}},
    {"INT_MAX tall", {8, 0, 56, INT_MAX}},
    {"INT_MAX wide and tall", {0, 0, INT_MAX, INT_MAX}, true},
    // Sides further apart than an int reaches.
    {"wider than INT_MAX", {INT_MIN, 8, INT_MAX, 56}, true},
    {"taller than INT_MAX", {8, INT_MIN, 56, INT_MAX}, true},
    {"wider and taller than INT_MAX", {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, true},
    // Where a run of one piece divides by its count less one.
    {"one pixel", {20, 20, 21, 21}},
    {"a pixel wide", {20, 8, 21, 56}},
    {"a pixel tall", {8, 20, 56, 21}},
};
struct TCell {
  const TRectCell* Rect;
  int FontSize;
};
constexpr int kNormalFont = 8;
// Huge fonts go with the canvas-filling rectangle and the largest ones.
constexpr int kHugeFonts[] = {1000, 4000};

std::vector<TCell> Cells() {
  std::vector<TCell> cells;
  for (const TRectCell& r : kRects) cells.push_back({&r, kNormalFont});
  for (int size : kHugeFonts)
    for (const TRectCell* r : {&kRects[0], &kRects[6], &kRects[9]}) cells.push_back({r, size});
  return cells;
}

// Rows whose work still grows with their rectangle (bitmaps made at the
// rectangle's size, the system handed the whole rectangle, glyphs walked along
// it): they run with the canvas-filling rectangle and the small ones only,
// until each is made to follow the clip and leaves this list.
const std::set<std::string> kLeftToBound = {};

bool IsCritical(const TCell& cell) { return cell.FontSize == kNormalFont && cell.Rect->Critical; }

bool IsSmall(const TCell& cell) {
  const RECT& r = cell.Rect->Rect;
  return cell.FontSize == kNormalFont && std::abs(r.left) <= 64 && std::abs(r.top) <= 64 && std::abs(r.right) <= 64 &&
         std::abs(r.bottom) <= 64;
}

// What a call did: its drawing calls, its bitmaps' pixels, its time; and
// whether it raised.
struct TMeasure {
  TDrawingWork Work;
  std::string Raised;
};

// The row's call; what it raised, if anything, in Raised. Answers whether
// the row applies.
bool CallCatching(const TPaintRow& row, TPaintSet& set, std::string& raised) {
  try {
    return row.Call(set);
  } catch (const std::exception& e) {
    raised = e.what();
  } catch (...) {
    raised = "an error";
  }
  return true;
}

TMeasure Measure(TDrawingCount& count, TPaintSet& set, const TPaintRow& row, const TCell& cell) {
  set.Prepare(cell.Rect->Rect, cell.FontSize);
  count.Take();
  TMeasure m;
  CallCatching(row, set, m.Raised);
  m.Work = count.Take();
  return m;
}

// Text is measured about as often as the canvas-filling call does: never in
// step with the rectangle (a measure per pixel or per line that cannot show).
bool MeasuresWithinBound(const TDrawingWork& work, const TDrawingWork& reference) {
  return WithinBound(work.TextMeasures, reference.TextMeasures, kCallSlack);
}

std::string Describe(const TMeasure& m) {
  std::ostringstream s;
  s << m.Work.Calls << " drawing calls, " << m.Work.BitmapPixels << " bitmap pixels, " << m.Work.TextMeasures
    << " text measures";
  return s.str();
}

class PaintBounds : public laf_test::LookAndFeel {};

TEST_F(PaintBounds, EveryDrawingMethodTheHeadersDeclareHasARow) {
  const std::set<std::string> declared = DeclaredDrawingNames();
  std::set<std::string> covered;
  for (const TPaintRow& row : AllRows()) covered.insert(row.Name);
  for (const std::string& name : declared) EXPECT_TRUE(covered.count(name)) << name << " has no row";
  for (const std::string& name : covered) EXPECT_TRUE(declared.count(name)) << name << ": a row of nothing declared";
}

// The reading of declarations: what counts as a method that draws.
TEST_F(PaintBounds, DeclarationsThatDrawAreTheOnesTakingASurface) {
  const std::string text = R"(
    virtual void DrawThing(TcxCanvas& ACanvas, const RECT& R);  // one
    void Helper(HDC dc,
                const RECT& r) { Other(dc, r); }  // a call inside a body is no declaration
    int Measure(TCanvas& canvas) const;
    void Fill(TBitmap& bitmap, int n) override;
    // void Commented(TcxCanvas& ACanvas);
    TColor Colour(bool AHot);
    using THandler = void (*)(HDC dc);
  )";
  EXPECT_EQ((std::set<std::string>{"DrawThing", "Fill", "Helper", "Measure"}), DrawingNamesDeclaredIn(text));
}

// The base painter and every registered one.
std::vector<tvk::TcxCustomLookAndFeelPainter*> Painters(tvk::TcxCustomLookAndFeelPainter& base) {
  std::vector<tvk::TcxCustomLookAndFeelPainter*> painters{&base};
  if (tvk::TcxLookAndFeelPaintersManager* registry = tvk::cxLookAndFeelPaintersManager())
    for (int i = 0; i < registry->Count(); ++i) painters.push_back(registry->Items(i));
  return painters;
}

// The row, its painter and, for a row with a choice of argument values, the
// set's combination of them.
std::string Who(const TPaintRow& row, tvk::TcxCustomLookAndFeelPainter* painter, const TPaintSet& set) {
  return row.Name + (painter ? " of " + tvk::UTF8Encode(painter->ClassName()) : "") + row.Values(set.Combination);
}

// Each row with each painter it runs on (a painter row on every one of
// Painters, another once) and each combination of its values, Set made ready
// for them: Visit answers whether the row applies, and one that does not ends
// that painter's combinations.
template <class F>
void ForEachCall(const std::vector<TPaintRow>& rows, const std::vector<tvk::TcxCustomLookAndFeelPainter*>& painters,
                 TPaintSet& set, F&& visit) {
  for (const TPaintRow& row : rows) {
    const std::vector<tvk::TcxCustomLookAndFeelPainter*> on =
        row.PerPainter ? painters : std::vector<tvk::TcxCustomLookAndFeelPainter*>{nullptr};
    for (tvk::TcxCustomLookAndFeelPainter* painter : on)
      for (std::size_t combination = 0; combination < row.Combinations; ++combination) {
        set.Painter = painter;
        set.Combination = combination;
        if (!visit(row, painter)) break;
      }
  }
}

// The generators of argument values against the types the arguments have:
// every bool both ways, every value an enumeration declares, every flag of a
// set on and off, in some combination of each row.
TEST_F(PaintBounds, EachBoolEnumerationAndFlagOfARowTakesEveryValueOfItsType) {
  int dimensions = 0;
  for (const TPaintRow& row : AllRows())
    for (const TDimensionCover& cover : row.Cover()) {
      ++dimensions;
      for (const std::int64_t value : cover.Range)
        if (!cover.Given.count(value)) ADD_FAILURE() << row.Name << ", " << cover.Name << ": never " << value;
      for (const std::int64_t value : cover.Given)
        if (!cover.Range.count(value)) ADD_FAILURE() << row.Name << ", " << cover.Name << ": " << value << " is no value of it";
    }
  EXPECT_GT(dimensions, 200);
}

TEST_F(PaintBounds, WorkFollowsTheCanvasNotTheRectangleOrTheFont) {
  const std::vector<TPaintRow> rows = AllRows();
  tvk::TcxCustomLookAndFeelPainter base;
  const std::vector<tvk::TcxCustomLookAndFeelPainter*> painters = Painters(base);
  ASSERT_EQ(6u, painters.size());

  TPaintSet set;
  TDrawingCount count;
  for (const char* name : {"FillRect", "BitBlt", "ExtTextOutW", "CreateDIBSection", "CreateCompatibleBitmap"})
    ASSERT_TRUE(count.Routes(name)) << name << " could not be routed";
  const std::vector<TCell> cells = Cells();
  int calls = 0;
  ForEachCall(rows, painters, set, [&](const TPaintRow& row, tvk::TcxCustomLookAndFeelPainter* painter) {
    const std::string who = Who(row, painter, set);
    // The canvas-filling call, twice: the first may fill caches.
    set.Prepare(cells[0].Rect->Rect, cells[0].FontSize);
    if (!row.Call(set)) return false;
    const TMeasure reference = Measure(count, set, row, cells[0]);
    if (!reference.Raised.empty()) ADD_FAILURE() << (who + ", canvas-filling: raised " + reference.Raised);
    const bool bounded = !kLeftToBound.count(row.Name);
    for (std::size_t c = 1; c < cells.size(); ++c) {
      const TCell& cell = cells[c];
      if (!bounded && !IsSmall(cell)) continue;
      if (set.Combination > 0 && !IsCritical(cell)) continue;
      const std::string where =
          who + ", " + cell.Rect->Name + " rectangle, " + std::to_string(cell.FontSize) + " pt";
      const TMeasure m = Measure(count, set, row, cell);
      ++calls;
      if (!m.Raised.empty()) ADD_FAILURE() << (where + ": raised " + m.Raised);
      if (!WorkWithinBound(m.Work, reference.Work) || !MeasuresWithinBound(m.Work, reference.Work))
        ADD_FAILURE() << (where + ": " + Describe(m) + " where the canvas-filling call makes " +
                          Describe(reference));
    }
    return true;
  });
  EXPECT_GT(calls, 1000);
}

// Rectangles wholly off the canvas at the far ends of an int: what lies there
// never shows, however a painter centres or offsets its parts in the
// rectangle. Each goes with a rectangle of its shape just off the canvas on
// the same side: a row that paints for that one draws beyond its rectangle by
// design and is not held to the far one.
struct TFarOffCell {
  const char* Name;
  RECT Far;
  RECT Near;
};
const TFarOffCell kFarOffCells[] = {
    {"far left", {INT_MIN, 8, INT_MIN + 100, 56}, {-108, 8, -8, 56}},
    {"far left, 5000 wide", {INT_MIN, 8, INT_MIN + 5000, 56}, {-5008, 8, -8, 56}},
    {"far up", {8, INT_MIN, 56, INT_MIN + 100}, {8, -108, 56, -8}},
    {"far left and up", {INT_MIN, INT_MIN, INT_MIN + 100, INT_MIN + 100}, {-108, -108, -8, -8}},
    {"far right", {INT_MAX - 100, 8, INT_MAX, 56}, {72, 8, 172, 56}},
    {"far down", {8, INT_MAX - 100, 56, INT_MAX}, {8, 72, 56, 172}},
    {"far right and down", {INT_MAX - 100, INT_MAX - 100, INT_MAX, INT_MAX}, {72, 72, 172, 172}},
    {"far right, up", {INT_MAX - 100, INT_MIN, INT_MAX, INT_MIN + 100}, {72, -108, 172, -8}},
};

TEST_F(PaintBounds, NothingShowsOfARectangleWhollyOffTheCanvasAtTheEndsOfAnInt) {
  const std::vector<TPaintRow> rows = AllRows();
  tvk::TcxCustomLookAndFeelPainter base;
  const std::vector<tvk::TcxCustomLookAndFeelPainter*> painters = Painters(base);
  TPaintSet set;
  set.Prepare(RECT{}, kNormalFont);
  const std::vector<std::uint32_t> untouched = PixelsIn(set.Bitmap, RECT{0, 0, 64, 64});
  auto changedBy = [&](const TPaintRow& row, const RECT& rect, std::string& raised) {
    set.Prepare(rect, kNormalFont);
    if (!CallCatching(row, set, raised)) return std::size_t(0);
    return DifferingColours(untouched, PixelsIn(set.Bitmap, RECT{0, 0, 64, 64}));
  };
  int held = 0;
  ForEachCall(rows, painters, set, [&](const TPaintRow& row, tvk::TcxCustomLookAndFeelPainter* painter) {
    set.Prepare(RECT{2, 2, 62, 62}, kNormalFont);
    if (!row.Call(set)) return false;
    for (const TFarOffCell& cell : kFarOffCells) {
      std::string raised;
      if (changedBy(row, cell.Near, raised)) continue;
      const std::size_t changed = changedBy(row, cell.Far, raised);
      ++held;
      if (changed || !raised.empty())
        ADD_FAILURE() << Who(row, painter, set) << ", " << cell.Name << ": " << changed << " pixels changed"
                      << (raised.empty() ? "" : ", raised " + raised);
    }
    return true;
  });
  EXPECT_GT(held, 1000);
}

// Drawing only what shows must not change what shows: each call, made whole on
// a larger canvas and again with the canvas clipped to a window of it, leaves
// the same pixels in the window.
TEST_F(PaintBounds, AClippedCallShowsWhatTheWholeCallShows) {
  constexpr int kSide = 320;
  const RECT rect{8, 6, 312, 314};
  const RECT window{100, 110, 164, 174};
  const std::vector<TPaintRow> rows = AllRows();
  tvk::TcxCustomLookAndFeelPainter base;
  const std::vector<tvk::TcxCustomLookAndFeelPainter*> painters = Painters(base);
  TPaintSet set;
  set.Bitmap.SetSize(kSide, kSide);
  int compared = 0;
  // These work on the bitmap's pixels themselves (blurs, shading), which no clip limits.
  const std::set<std::string> onPixels = {"DrawInstrumentDisplay", "DrawInstrumentButtonFace"};
  ForEachCall(rows, painters, set, [&](const TPaintRow& row, tvk::TcxCustomLookAndFeelPainter* painter) {
    if (onPixels.count(row.Name)) return false;
    std::string raised;
    set.Prepare(rect, kNormalFont);
    if (!CallCatching(row, set, raised)) return false;
    const std::vector<std::uint32_t> whole = PixelsIn(set.Bitmap, window);
    set.Prepare(rect, kNormalFont);
    IntersectClipRect(set.DC(), window.left, window.top, window.right, window.bottom);
    CallCatching(row, set, raised);
    const std::vector<std::uint32_t> clipped = PixelsIn(set.Bitmap, window);
    if (!raised.empty()) ADD_FAILURE() << (Who(row, painter, set) + ": raised " + raised);
    ++compared;
    const std::size_t differing = DifferingColours(whole, clipped);
    if (differing) ADD_FAILURE() << (Who(row, painter, set) + ": " + std::to_string(differing) + " pixels differ");
    return true;
  });
  SelectClipRgn(set.DC(), nullptr);
  EXPECT_GT(compared, 500);
}

// Clip pieces that tile the canvas: columns, or rows, of one width (the last
// piece what is left).
struct TTiling {
  const char* Name;
  int Width;
  bool Columns;
};
const TTiling kTilings[] = {{"7 px columns", 7, true}, {"9 px columns", 9, true}, {"16 px columns", 16, true},
                            {"7 px rows", 7, false},    {"16 px rows", 16, false}};
// The rectangles drawn: one taller than wide, one filling the canvas.
struct TTiledRect {
  const char* Name;
  RECT Rect;
};
const TTiledRect kTiledRects[] = {{"tall", {10, 2, 50, 62}}, {"square", {2, 2, 62, 62}}};

std::vector<RECT> Pieces(const TTiling& tiling, int width, int height) {
  std::vector<RECT> pieces;
  const int side = tiling.Columns ? width : height;
  for (int at = 0; at < side; at += tiling.Width) {
    const LONG end = std::min(at + tiling.Width, side);
    pieces.push_back(tiling.Columns ? RECT{at, 0, end, height} : RECT{0, at, width, end});
  }
  return pieces;
}

// How many pixels of Piece differ between two pictures of the whole canvas,
// and the box round them.
std::string PieceDifference(const std::vector<std::uint32_t>& whole, const std::vector<std::uint32_t>& drawn,
                            int width, const RECT& piece) {
  std::size_t count = 0;
  RECT box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
  for (LONG y = piece.top; y < piece.bottom; ++y)
    for (LONG x = piece.left; x < piece.right; ++x) {
      const std::size_t at = std::size_t(y) * std::size_t(width) + std::size_t(x);
      if ((whole[at] & 0xFFFFFF) == (drawn[at] & 0xFFFFFF)) continue;
      ++count;
      box = RECT{std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1), std::max(box.bottom, y + 1)};
    }
  if (!count) return std::string();
  std::ostringstream s;
  s << count << " pixels differ, box " << box.left << "," << box.top << "," << box.right << "," << box.bottom;
  return s.str();
}

// Each row drawn whole, then under each piece of a tiling of the canvas (the
// canvas cleared and the noise seeded alike before every call): inside its
// piece each call leaves the pixels of the whole call. The first combination
// of a row's values goes through every rectangle and tiling, the others
// through the first of each. Answers how many were compared.
int CompareTiledCalls(const std::vector<TPaintRow>& rows,
                      const std::vector<tvk::TcxCustomLookAndFeelPainter*>& painters, bool helpers, const char* style) {
  constexpr std::uint32_t kSeed = 12345;
  TPaintSet set;
  const int width = set.Bitmap.Width(), height = set.Bitmap.Height();
  const RECT canvas{0, 0, width, height};
  int compared = 0;
  ForEachCall(rows, painters, set, [&](const TPaintRow& row, tvk::TcxCustomLookAndFeelPainter* painter) {
    if (!row.PerPainter && !helpers) return false;
    const std::string who = Who(row, painter, set) + ", " + style;
    std::string raised;
    bool applies = true;
    for (const TTiledRect& rect : kTiledRects) {
      if (set.Combination > 0 && &rect != &kTiledRects[0]) break;
      set.Prepare(rect.Rect, kNormalFont);
      tvk::SetRandSeed(kSeed);
      if (!(applies = CallCatching(row, set, raised))) break;
      const std::vector<std::uint32_t> whole = PixelsIn(set.Bitmap, canvas);
      for (const TTiling& tiling : kTilings) {
        if (set.Combination > 0 && &tiling != &kTilings[0]) break;
        ++compared;
        for (const RECT& piece : Pieces(tiling, width, height)) {
          set.Prepare(rect.Rect, kNormalFont);
          tvk::SetRandSeed(kSeed);
          IntersectClipRect(set.DC(), piece.left, piece.top, piece.right, piece.bottom);
          CallCatching(row, set, raised);
          const std::string differing = PieceDifference(whole, PixelsIn(set.Bitmap, canvas), width, piece);
          if (!differing.empty()) {
            ADD_FAILURE() << who << ", " << rect.Name << ", " << tiling.Name << ": " << differing;
            break;
          }
        }
      }
    }
    if (!applies) return false;
    if (!raised.empty()) ADD_FAILURE() << who << ": raised " << raised;
    return true;
  });
  SelectClipRgn(set.DC(), nullptr);
  return compared;
}

// On the system's visual style where the prefix has one, the base painter and
// every registered one, and the helpers.
TEST_F(PaintBounds, CallsUnderClipsThatTileTheCanvasShowWhatTheWholeCallShows) {
  tvk::TcxCustomLookAndFeelPainter base;
  const int compared = CompareTiledCalls(AllRows(), Painters(base), true,
                                         tvk::AreThemesAvailable() ? "the system's style" : "no visual style");
  EXPECT_GT(compared, 1000);
}

// The painters that draw through the visual style, on a stand-in style whose
// every pixel tells where in its part it lies.
TEST_F(PaintBounds, StyledCallsUnderClipsThatTileTheCanvasShowWhatTheWholeCallShows) {
  TThemeStandIn standIn;
  ASSERT_TRUE(tvk::AreThemesAvailable());
  tvk::TcxCustomLookAndFeelPainter base;
  std::vector<tvk::TcxCustomLookAndFeelPainter*> styled;
  for (tvk::TcxCustomLookAndFeelPainter* painter : Painters(base))
    if (dynamic_cast<tvk::TcxWinXPLookAndFeelPainter*>(painter) ||
        dynamic_cast<tvk::TcxOffice11LookAndFeelPainter*>(painter))
      styled.push_back(painter);
  ASSERT_EQ(2u, styled.size());
  EXPECT_GT(CompareTiledCalls(AllRows(), styled, false, "the stand-in style"), 300);
}

}  // namespace
}  // namespace paintbounds_test
