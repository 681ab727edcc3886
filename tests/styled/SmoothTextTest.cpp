// The smooth text renderer: line heights, wrapping, the accelerator
// underline, ellipsis, vertical placement, strike-out, font identity in the
// glyph cache and its eviction. Fonts are substituted under test, so only
// metrics and where ink lands are checked, never glyph shapes.
#include <gtest/gtest.h>

#include "Maths.h"
#include "SmoothText.h"
#include "StyledTest.h"


using namespace tvk;
namespace styled_test {

namespace {

TEXTMETRICW Metrics(TFont& font) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font.Handle());
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  DeleteDC(dc);
  return tm;
}

// The renderer's cell height: tmHeight + tmDescent.
int CellHeight(TFont& font) {
  TEXTMETRICW tm = Metrics(font);
  return int(tm.tmHeight + tm.tmDescent);
}

int Ascent(TFont& font) { return int(Metrics(font).tmAscent); }

struct SmoothText : ::testing::Test {
  TBitmap Target;
  TFont Font;
  SmoothText() {
    MakeCanvas(Target, 200, 120, clWhite);
    Font.SetName(L"Tahoma");
    Font.SetHeight(-16);
    Target.Canvas().Font().Assign(Font);
  }
  void Draw(const WideString& text, RECT r, TXPDrawCaptionFlags flags = 0,
            TAlignment a = TAlignment::taLeftJustify, TTextLayout l = TTextLayout::tlTop,
            TEllipsisPosition e = TEllipsisPosition::epNone) {
    SmoothTextOut(Target.Canvas(), r, text, Font, clRed, a, l, flags, e, 100);
  }
};

TEST_F(SmoothText, HeightIsOneLineHeightPerLineScaledByTheLineSpacing) {
  TCanvas& c = Target.Canvas();
  int cell = CellHeight(Font);
  RECT r{0, 0, 200, 100};
  EXPECT_EQ(cell, SmoothTextHeight(c, L"", r, 0, 100));
  EXPECT_EQ(int(Round(cell * 1.5)), SmoothTextHeight(c, L"", r, 0, 150));
  EXPECT_EQ(cell, SmoothTextHeight(c, L"one\r\ntwo", r, 0, 100));  // one line without dcfMultiline
  EXPECT_EQ(2 * cell, SmoothTextHeight(c, L"one\r\ntwo", r, dcfMultiline, 100));
}

// Heights, spacings and rectangles at the ends of an int: sums and products
// are held to the range, and a rectangle spanning the whole range still
// places its block by its true middle.
TEST_F(SmoothText, ExtremeSpacingsAndRectanglesStayInRangeAndPlaceTheBlock) {
  TCanvas& c = Target.Canvas();
  const WideString six = L"a\r\nb\r\nc\r\nd\r\ne\r\nf";
  const RECT r{10, 10, 110, 60};
  EXPECT_EQ(INT_MAX, SmoothTextHeight(c, six, r, dcfMultiline, INT_MAX));
  EXPECT_EQ(0, SmoothTextHeight(c, six, r, dcfMultiline, 0));
  TFont big;
  big.SetName(L"Tahoma");
  big.SetHeight(-400);
  c.Font().Assign(big);
  EXPECT_EQ(INT_MAX, SmoothTextHeight(c, L"", r, 0, INT_MAX));
  c.Font().Assign(Font);

  struct TCase {
    const wchar_t* What;
    RECT Rect;
    TXPDrawCaptionFlags Flags;
    TAlignment Alignment;
    TTextLayout Layout;
    int Spacing;
    RECT Inked;  // where some of the text must show
  } const cases[] = {
      {L"lines far apart", r, dcfMultiline, TAlignment::taLeftJustify, TTextLayout::tlTop, INT_MAX, r},
      {L"centred across the whole range", RECT{INT_MIN, 10, INT_MAX, 60}, 0, TAlignment::taCenter,
       TTextLayout::tlTop, 100, RECT{0, 10, 200, 60}},
      {L"middle of the whole range", RECT{10, INT_MIN, 110, INT_MAX}, 0, TAlignment::taLeftJustify,
       TTextLayout::tlCenter, 100, RECT{10, 0, 110, 120}},
      {L"turned, centred across the range", RECT{10, INT_MIN, 110, INT_MAX}, dcfVertical | dcfVertClockwise,
       TAlignment::taCenter, TTextLayout::tlTop, 100, RECT{10, 0, 110, 120}},
      {L"reaching the end downward", RECT{10, 10, 110, INT_MAX}, 0, TAlignment::taLeftJustify, TTextLayout::tlTop,
       100, RECT{10, 10, 110, 60}},
      {L"reaching the end rightward", RECT{10, 10, INT_MAX, 60}, 0, TAlignment::taLeftJustify, TTextLayout::tlTop,
       100, RECT{10, 10, 200, 60}},
      {L"reaching the lowest end upward", RECT{10, INT_MIN, 110, 60}, 0, TAlignment::taLeftJustify,
       TTextLayout::tlBottom, 100, RECT{10, 0, 110, 60}},
  };
  for (const TCase& k : cases) {
    MakeCanvas(Target, 200, 120, clWhite);
    SmoothTextOut(Target.Canvas(), k.Rect, six, Font, clRed, k.Alignment, k.Layout, k.Flags,
                  TEllipsisPosition::epNone, k.Spacing);
    EXPECT_GT(InkIn(Target, clWhite, k.Inked), 0) << WideString(k.What);
  }
}

TEST_F(SmoothText, AWordWiderThanTheLineStandsAloneUnbroken) {
  TCanvas& c = Target.Canvas();
  const WideString word = L"Supercalifragilistic";
  int wordWidth = SmoothTextWidth(c, word, RECT{0, 0, 1000, 50}, 0);
  RECT narrow{0, 0, wordWidth / 2, 100};
  WideString text = L"a " + word + L" b";
  EXPECT_EQ(3 * CellHeight(Font), SmoothTextHeight(c, text, narrow, dcfMultiline, 100));
  EXPECT_EQ(wordWidth, SmoothTextWidth(c, text, narrow, dcfMultiline));
  // A line's width: advances of all but the last character, plus its mask.
  EXPECT_GT(SmoothTextWidth(c, L"ab", RECT{0, 0, 100, 20}, 0), SmoothTextWidth(c, L"a", RECT{0, 0, 100, 20}, 0));
}

TEST_F(SmoothText, WrappingMeasuresEachCharacterOfALongLineOnceAndBreaksWhereItDid) {
  TCanvas& c = Target.Canvas();
  auto measuresFor = [&](int tokens) {
    WideString text;
    for (int i = 0; i < tokens / 2; ++i) text += L"a ";
    std::uint64_t before = SmoothTextStats().CharacterMeasures;
    SmoothTextHeight(c, text, RECT{0, 0, 100000000, 100}, dcfMultiline, 100);
    return SmoothTextStats().CharacterMeasures - before;
  };
  std::uint64_t half = measuresFor(20000), full = measuresFor(40000);
  EXPECT_LE(full, 2 * half + half / 10) << half;

  // Line counts the wrapping gave when it measured each candidate line whole.
  struct {
    const wchar_t* Text;
    int Width, Lines;
  } const cases[] = {
      {L"one two three four five six seven", 60, 5},
      {L"one two   three    four", 45, 4},
      {L"a,b;c.d e_f g-h", 20, 7},
      {L"wide\r\nx yy zzz\r\n\r\nend  ", 30, 6},
      {L"unbreakableword tail", 25, 3},
  };
  const int cell = CellHeight(Font);
  for (const auto& k : cases)
    EXPECT_EQ(k.Lines * cell, SmoothTextHeight(c, k.Text, RECT{0, 0, k.Width, 100}, dcfMultiline, 100))
        << WideString(k.Text).size() << " " << k.Width;
}

TEST_F(SmoothText, TheAcceleratorIsUnderlinedAndItsMarkIsNotDrawn) {
  int baseline = Ascent(Font);
  RECT r{10, 10, 190, 60};
  Draw(L"&xo", r);
  RECT below{10, 10 + baseline + 1, 190, 60};
  int underline = InkIn(Target, clWhite, below);
  RECT accel = InkBox(Target, clWhite);
  MakeCanvas(Target, 200, 120, clWhite);
  Draw(L"xo", r, dcfNoPrefix);
  EXPECT_GT(underline, 0);                         // the underline lies below the baseline
  EXPECT_EQ(0, InkIn(Target, clWhite, below));     // no letter reaches there
  EXPECT_EQ(accel.left, InkBox(Target, clWhite).left);  // the mark itself took no room
  MakeCanvas(Target, 200, 120, clWhite);
  Draw(L"&xo", r, dcfNoPrefix);  // shown as it is
  EXPECT_GT(InkBox(Target, clWhite).right - InkBox(Target, clWhite).left, accel.right - accel.left);
}

TEST_F(SmoothText, TheAcceleratorCountsARemovedLineBreakAsTwoCharacters) {
  // "ab", a line break, then "&xo": the mark stands before the fifth character.
  const int cell = CellHeight(Font), baseline = Ascent(Font);
  RECT r{10, 10, 190, 110};
  Draw(L"ab\r\n&xo", r, dcfMultiline);
  RECT underFirstLine{10, 10 + baseline + 1, 190, 10 + cell};
  RECT underSecondLine{10, 10 + cell + baseline + 1, 190, 10 + 2 * cell};
  EXPECT_EQ(0, InkIn(Target, clWhite, underFirstLine));  // "b" is not underlined
  EXPECT_GT(InkIn(Target, clWhite, underSecondLine), 0);
  RECT x = InkBox(Target, clWhite);
  EXPECT_EQ(10, x.left);
}

TEST_F(SmoothText, ACustomUnderlineIsASoftLineUnderPlainGlyphs) {
  Font.SetStyle(fsUnderline);
  const int baseline = Ascent(Font);
  RECT r{10, 10, 190, 60};
  Draw(L"xxxx", r, dcfCustomUnderline);
  RECT below{10, 10 + baseline, 190, 60};
  int soft = 0, ink = 0;
  for (int y = below.top; y < below.bottom; ++y)
    for (int x = below.left; x < below.right; ++x) {
      TColor c = PixelAt(Target, x, y);
      if (c == clWhite) continue;
      ++ink;
      soft += c != clRed;  // blurred: blended, not solid
    }
  EXPECT_GT(ink, 20);
  EXPECT_GT(soft, 0);
  RECT box = InkBox(Target, clWhite);
  EXPECT_GE(box.right - box.left, SmoothTextWidth(Target.Canvas(), L"xxxx", r, 0) - 1);
}

TEST_F(SmoothText, InkIsTheTextColourBlendedOverTheBackground) {
  Font.SetHeight(-60);  // stems wide enough to cover whole mask pixels
  Draw(L"Il", RECT{5, 5, 195, 115});
  int full = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 200; ++x) {
      TColor c = PixelAt(Target, x, y);
      if (c == clWhite) continue;
      ASSERT_EQ((c >> 8) & 0xFF, (c >> 16) & 0xFF);  // green and blue fall together
      full += c == clRed;
    }
  EXPECT_GT(full, 0);
}

TEST_F(SmoothText, EllipsisKeepsTheTextInsideItsWidth) {
  RECT r{10, 10, 60, 40};
  Draw(L"A long caption that cannot fit", r, dcfNoClipping);
  EXPECT_GT(InkBox(Target, clWhite).right, 60);
  for (auto e : {TEllipsisPosition::epEndEllipsis, TEllipsisPosition::epWordEllipsis}) {
    MakeCanvas(Target, 200, 120, clWhite);
    Draw(L"C:\\folder\\deeper\\file.txt", r, dcfNoClipping, TAlignment::taLeftJustify, TTextLayout::tlTop, e);
    RECT box = InkBox(Target, clWhite);
    EXPECT_LE(box.right, 61) << int(e);
    EXPECT_GT(box.right, 30) << int(e);
  }
  // The path ellipsis keeps the name after the last backslash whole.
  TCanvas& c = Target.Canvas();
  int tail = SmoothTextWidth(c, L"...\\file.txt", r, 0);
  RECT wide{10, 10, 10 + tail + 20, 40};
  MakeCanvas(Target, 200, 120, clWhite);
  Draw(L"C:\\folder\\deeper\\file.txt", wide, dcfNoClipping, TAlignment::taLeftJustify, TTextLayout::tlTop,
       TEllipsisPosition::epPathEllipsis);
  RECT box = InkBox(Target, clWhite);
  EXPECT_LE(box.right, wide.right + 1);
  EXPECT_GE(box.right - box.left, tail - 2);
}

// Each try of an ellipsis is judged without measuring the whole try again: a
// text twice as long costs about twice the measures. The try chosen is the
// longest that fits, line breaks in the text or not.
TEST_F(SmoothText, AnEllipsisMeasuresALongTextInStepWithItsLength) {
  TCanvas& c = Target.Canvas();
  const RECT r{10, 10, 110, 60};
  // Unwrapped: a short first line, then one long line. Wrapped: a word too
  // wide for any line first, so that every try but the shortest fails.
  const auto longText = [](std::size_t length, TXPDrawCaptionFlags flags) {
    WideString text = flags & dcfMultiline ? L"Supercalifragilisticexpialidocious " : L"ab\r\n";
    while (text.size() < length) text += L"word more ";
    return text + L"\\file.txt";
  };
  for (TXPDrawCaptionFlags flags : {TXPDrawCaptionFlags(0), TXPDrawCaptionFlags(dcfMultiline)})
    for (auto e : {TEllipsisPosition::epEndEllipsis, TEllipsisPosition::epPathEllipsis}) {
      auto measuresFor = [&](std::size_t length) {
        const WideString text = longText(length, flags);
        std::uint64_t before = SmoothTextStats().CharacterMeasures;
        Draw(text, r, flags, TAlignment::taLeftJustify, TTextLayout::tlTop, e);
        return SmoothTextStats().CharacterMeasures - before;
      };
      const std::uint64_t half = measuresFor(4000), full = measuresFor(8000);
      EXPECT_LE(full, 2 * half + half / 10) << flags << " " << int(e) << " " << half;
    }
  // A path whose tail is as long as its head: each wrapped try walks only the
  // line its cut falls in, not the whole tail again.
  const auto stepsFor = [&](std::size_t half) {
    const WideString halves = WideString(half, L'x') + L"\\" + WideString(half, L'y');
    const std::uint64_t before = SmoothTextStats().WrapSteps;
    Draw(halves, r, dcfMultiline, TAlignment::taLeftJustify, TTextLayout::tlTop, TEllipsisPosition::epPathEllipsis);
    return SmoothTextStats().WrapSteps - before;
  };
  const std::uint64_t halfSteps = stepsFor(8000), fullSteps = stepsFor(16000);
  EXPECT_LE(fullSteps, 2 * halfSteps + halfSteps / 10) << halfSteps;

  struct TCase {
    const wchar_t* Text;
    TEllipsisPosition Ellipsis;
    TXPDrawCaptionFlags Flags = 0;
  } const cases[] = {
      {L"a caption far too wide\r\nshort", TEllipsisPosition::epEndEllipsis},
      {L"short\r\na caption far too wide", TEllipsisPosition::epEndEllipsis},
      {L"one\r\n\r\ntwo three four five six", TEllipsisPosition::epEndEllipsis},
      {L"C:\\a very long folder\r\nname\\deeper\\file.txt", TEllipsisPosition::epPathEllipsis},
      {L"C:\\folder\\file name\r\nthat is long", TEllipsisPosition::epPathEllipsis},
      {L"Supercalifragilistic one two", TEllipsisPosition::epEndEllipsis, dcfMultiline},
      {L"one two\r\nSupercalifragilistic   three", TEllipsisPosition::epEndEllipsis, dcfMultiline},
      {L"ab                 Supercalifragilistic", TEllipsisPosition::epEndEllipsis, dcfMultiline},
      {L"C:\\Supercalifragilistic folder\\file.txt", TEllipsisPosition::epPathEllipsis, dcfMultiline},
      {L"C:\\a b\r\nSupercalifragilistic\\x", TEllipsisPosition::epPathEllipsis, dcfMultiline},
  };
  const int width = 70;
  const RECT box{10, 10, 10 + width, 60};
  for (const TCase& k : cases) {
    // The tries, longest first, each measured whole.
    const WideString text = k.Text;
    const std::size_t slash = text.rfind(L'\\');
    const bool path = k.Ellipsis == TEllipsisPosition::epPathEllipsis;
    const WideString head = path ? text.substr(0, slash) : text, tail = path ? text.substr(slash) : WideString();
    WideString expected;
    for (std::size_t n = head.size() + 1; n-- > (path ? 0u : 1u);) {
      expected = head.substr(0, n) + L"..." + tail;
      if (SmoothTextWidth(c, expected, box, k.Flags) <= width) break;
    }
    MakeCanvas(Target, 200, 120, clWhite);
    Draw(text, box, k.Flags, TAlignment::taLeftJustify, TTextLayout::tlTop, k.Ellipsis);
    TBitmap shown;
    MakeCanvas(shown, 200, 120, clWhite);
    SmoothTextOut(shown.Canvas(), box, expected, Font, clRed, TAlignment::taLeftJustify, TTextLayout::tlTop,
                  k.Flags, TEllipsisPosition::epNone, 100);
    int differ = 0;
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 200; ++x) differ += PixelAt(Target, x, y) != PixelAt(shown, x, y);
    EXPECT_EQ(0, differ) << WideString(k.Text).size() << " shown as " << expected.size() << " characters";
  }
}

// A surrogate pair is one character: a line wraps and an ellipsis cuts
// before it or after it, never between its halves.
TEST_F(SmoothText, WrappingAndTheEllipsisKeepSurrogatePairsWhole) {
  TCanvas& c = Target.Canvas();
  const WideString pair = L"\U0001F600";
  const RECT wide{0, 0, 1000, 100};
  const int pairWidth = SmoothTextWidth(c, pair, wide, 0);
  const int andAHalf = SmoothTextWidth(c, pair + L"\xD83D", wide, 0);
  ASSERT_GT(andAHalf, pairWidth) << "half a pair measures";
  EXPECT_EQ(pairWidth, SmoothTextWidth(c, pair + pair, RECT{0, 0, andAHalf, 100}, dcfMultiline))
      << "the widest wrapped line is one pair";

  // Ellipsized, three pairs show as the first and its ellipsis.
  const RECT r{0, 0, SmoothTextWidth(c, pair + L"\xD83D...", wide, 0), 40};
  Draw(pair + pair + pair, r, 0, TAlignment::taLeftJustify, TTextLayout::tlTop, TEllipsisPosition::epEndEllipsis);
  TBitmap expected;
  MakeCanvas(expected, 200, 120, clWhite);
  SmoothTextOut(expected.Canvas(), r, pair + L"...", Font, clRed, TAlignment::taLeftJustify, TTextLayout::tlTop, 0,
                TEllipsisPosition::epNone, 100);
  int differ = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 200; ++x) differ += Target.Canvas().Pixel(x, y) != expected.Canvas().Pixel(x, y);
  EXPECT_EQ(0, differ) << "pixels unlike the first pair and its ellipsis";
}

TEST_F(SmoothText, AlignmentAndLayoutPlaceTheBlock) {
  RECT r{0, 0, 200, 120};
  Draw(L"Hi", r, 0, TAlignment::taRightJustify, TTextLayout::tlBottom);
  RECT box = InkBox(Target, clWhite);
  EXPECT_GT(box.left, 150);
  EXPECT_GT(box.top, 80);
  MakeCanvas(Target, 200, 120, clWhite);
  Draw(L"Hi", r, 0, TAlignment::taCenter, TTextLayout::tlCenter);
  box = InkBox(Target, clWhite);
  EXPECT_NEAR(100, (box.left + box.right) / 2, 6);
  EXPECT_NEAR(60, (box.top + box.bottom) / 2, 8);
}

TEST_F(SmoothText, VerticalTextTurnsAndStartsWhereItsReadingStarts) {
  RECT r{20, 10, 80, 110};
  const WideString text = L"MMMM....";  // heavy at its start
  Draw(text, r, dcfVertical | dcfVertClockwise);
  RECT box = InkBox(Target, clWhite);
  EXPECT_GT(box.bottom - box.top, box.right - box.left);  // turned
  EXPECT_LE(box.top, 12);                                  // taLeftJustify: at the top
  int half = (box.top + box.bottom) / 2;
  // Clockwise it reads top to bottom: the heavy start is above.
  EXPECT_GT(InkIn(Target, clWhite, RECT{0, box.top, 200, half}), InkIn(Target, clWhite, RECT{0, half, 200, box.bottom}));
  EXPECT_GT(box.right, 70);  // the glyphs' tops face right: the first line at the right edge

  MakeCanvas(Target, 200, 120, clWhite);
  Draw(text, r, dcfVertical);
  box = InkBox(Target, clWhite);
  EXPECT_GE(box.bottom, 108);  // anticlockwise it starts at the bottom
  half = (box.top + box.bottom) / 2;
  EXPECT_LT(InkIn(Target, clWhite, RECT{0, box.top, 200, half}), InkIn(Target, clWhite, RECT{0, half, 200, box.bottom}));
  EXPECT_LT(box.left, 30);
}

TEST_F(SmoothText, StrikeOutMarksTheCharactersFromItsStartAndRefusesVerticalText) {
  RECT r{10, 10, 190, 60};
  int middle = 10 + Ascent(Font) / 2 + 2;
  SmoothTextOut_MakeStrikeOutAfter(Target.Canvas(), r, L"____ oooo", 6, Font, clRed, TAlignment::taLeftJustify,
                                   TTextLayout::tlTop, 0, 100);
  int struck = InkIn(Target, clWhite, RECT{10, middle - 4, 190, middle + 4});
  MakeCanvas(Target, 200, 120, clWhite);
  SmoothTextOut_MakeStrikeOutAfter(Target.Canvas(), r, L"____ oooo", 0, Font, clRed, TAlignment::taLeftJustify,
                                   TTextLayout::tlTop, 0, 100);
  EXPECT_GT(struck, InkIn(Target, clWhite, RECT{10, middle - 4, 190, middle + 4}));
  try {
    SmoothTextOut_MakeStrikeOutAfter(Target.Canvas(), r, L"abc", 2, Font, clRed, TAlignment::taLeftJustify,
                                     TTextLayout::tlTop, dcfVertical, 100);
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(L"Can't do Vertical Text when some of the text will be drawn Strike-Out.", e.Message());
  }
  EXPECT_NO_THROW(SmoothTextOut_MakeStrikeOutAfter(Target.Canvas(), r, L"abc", 0, Font, clRed,
                                                   TAlignment::taLeftJustify, TTextLayout::tlTop, dcfVertical, 100));
}

TEST_F(SmoothText, FontsOfOneIdentityShareASymbolSetAndRepeatedDrawsRenderNothing) {
  struct Variant {
    const char* What;
    void (*Change)(TFont&);
    bool Shared;
  } variants[] = {
      {"colour", [](TFont& f) { f.SetColor(clBlue); }, true},
      {"character set", [](TFont& f) { f.SetCharset(SYMBOL_CHARSET); }, true},
      {"size", [](TFont& f) { f.SetHeight(-17); }, false},
      {"name", [](TFont& f) { f.SetName(L"Arial"); }, false},
      {"style", [](TFont& f) { f.SetStyle(fsBold); }, false},
      {"pitch", [](TFont& f) { f.SetPitch(TFontPitch::fpFixed); }, false},
      {"resolution", [](TFont& f) { f.SetPixelsPerInch(144); }, false},
  };
  TCanvas& c = Target.Canvas();
  c.Font().SetName(L"Verdana");  // a font no other test uses
  c.Font().SetHeight(-21);
  SmoothTextWidth(c, L"x", RECT{0, 0, 100, 20}, 0);
  TFont base;
  base.Assign(c.Font());
  for (const Variant& v : variants) {
    c.Font().Assign(base);
    v.Change(c.Font());
    int sets = SmoothTextStats().SymbolSets;
    SmoothTextWidth(c, L"x", RECT{0, 0, 100, 20}, 0);
    EXPECT_EQ(v.Shared, SmoothTextStats().SymbolSets == sets) << v.What;
  }
  Draw(L"repeat me", RECT{0, 0, 200, 40});
  std::uint64_t rendered = SmoothTextStats().GlyphRenderings;
  Font.SetColor(clGreen);
  Draw(L"repeat me", RECT{0, 0, 200, 40});
  EXPECT_EQ(rendered, SmoothTextStats().GlyphRenderings);
}

// A text far wider (or, turned, far taller) than any bitmap the system can make
// shows in a small rectangle exactly as a text just long enough to fill it.
TEST_F(SmoothText, AHugeTextDrawsWhatShowsOfIt) {
  struct TCase {
    TXPDrawCaptionFlags Flags;
    TAlignment Alignment;
  };
  const RECT r{10, 10, 110, 60};
  const WideString huge(std::size_t(2000000), L'W'), filling(std::size_t(40), L'W');
  for (TCase c : {TCase{0, TAlignment::taLeftJustify}, TCase{0, TAlignment::taRightJustify},
                  TCase{dcfVertical | dcfVertClockwise, TAlignment::taLeftJustify},
                  TCase{dcfVertical, TAlignment::taLeftJustify}}) {
    MakeCanvas(Target, 200, 120, clWhite);
    Draw(filling, r, c.Flags, c.Alignment);
    TBitmap expected;
    MakeCanvas(expected, 200, 120, clWhite);
    BitBlt(expected.Canvas().Handle(), 0, 0, 200, 120, Target.Canvas().Handle(), 0, 0, SRCCOPY);
    ASSERT_GT(InkIn(expected, clWhite, r), 0) << c.Flags;

    MakeCanvas(Target, 200, 120, clWhite);
    ASSERT_NO_THROW(Draw(huge, r, c.Flags, c.Alignment)) << c.Flags;
    int differing = 0;
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 200; ++x) differing += PixelAt(Target, x, y) != PixelAt(expected, x, y);
    EXPECT_EQ(0, differing) << c.Flags << " " << int(c.Alignment);
  }
}

TEST_F(SmoothText, PastTheMaskLimitANewFontEvictsOneSet) {
  SmoothTextShutdown();
  SmoothTextStartup();
  TCanvas& c = Target.Canvas();
  Font.SetName(L"Tahoma");
  Font.SetHeight(-200);  // large masks: the limit is passed quickly
  // A mask is made when its glyph is drawn.
  MakeCanvas(Target, 300, 300, clWhite);
  for (wchar_t ch = L'A'; ch <= L'Z'; ++ch) Draw(WideString(1, ch), RECT{0, 0, 300, 300});
  for (wchar_t ch = L'a'; ch <= L'z'; ++ch) Draw(WideString(1, ch), RECT{0, 0, 300, 300});
  TSmoothTextStats full = SmoothTextStats();
  ASSERT_GT(full.MaskBytes, kSmoothTextMaskLimit);
  EXPECT_EQ(0u, full.Evictions);
  c.Font().SetHeight(-12);
  SmoothTextWidth(c, L"x", RECT{0, 0, 100, 20}, 0);
  TSmoothTextStats after = SmoothTextStats();
  EXPECT_EQ(1u, after.Evictions);
  EXPECT_EQ(1, after.SymbolSets);
  EXPECT_LT(after.MaskBytes, 10000u);
  // Glyph records come in pages made on first use: an ASCII font costs kilobytes.
  EXPECT_LT(after.RecordBytes, 20000u);
}

}  // namespace

}  // namespace styled_test
