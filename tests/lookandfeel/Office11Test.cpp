// The Office 2003 scheme: detection by visual style, the scheme and classic
// colours, colour mixing, band and Office gradients, and the size grip's dots.
#include "LookAndFeelTest.h"
#include "cxGraphics.h"
#include "dxOffice11.h"
#include "dxThemeManager.h"

#include <array>
#include <climits>
#include <set>
#include <string>

using namespace tvk;

namespace {

// The name StandInThemeName reports as the current colour scheme. It sits outside the function
// because the theme entry's signature has no room for a context argument, so a test sets it before
// each recalculation.
std::wstring gColorName;
// Takes the place of the theme library's GetCurrentThemeName. The file it reports is not Luna's,
// so the scheme has to follow from the colour name, as in the aero.msstyles case below. lstrcpynW
// cuts each text to the caller's buffer and ends it with a null; the size name is left unwritten.
HRESULT WINAPI StandInThemeName(LPWSTR file, int fileChars, LPWSTR color, int colorChars, LPWSTR, int) {
  lstrcpynW(file, L"C:\\Themes\\any.msstyles", fileChars);
  lstrcpynW(color, gColorName.c_str(), colorChars);
  return S_OK;
}

// Draws into a 32-bit bitmap, so that colours read back are exact and not reduced to a palette or
// to 16 bits.
class Office11 : public laf_test::LookAndFeel {
protected:
  void SetUp() override {
    LookAndFeel::SetUp();
    FBitmap.SetPixelFormat(TPixelFormat::pf32bit);
  }
  void TearDown() override {
    // Binds the system's gradient routine again whatever the test did, since the binding outlives
    // the fixture and the next test would otherwise draw with bands.
    SetGradientFillBound(true);
    LookAndFeel::TearDown();
  }
  // Gives the one shared bitmap a new size and paints it white, so a white pixel read later means
  // that nothing was drawn there. Each call wipes the previous drawing: check it before asking for
  // another surface.
  HDC Surface(int w, int h) {
    FBitmap.SetSize(w, h);
    FBitmap.Canvas().Brush().SetColor(clWhite);
    FBitmap.Canvas().FillRect(RECT{0, 0, w, h});
    return FBitmap.Canvas().Handle();
  }
  // Colours hold red in the lowest byte: 0x0000FF is red, the same value as clRed.
  TColor At(int x, int y) { return FBitmap.Canvas().Pixel(x, y); }
  TBitmap FBitmap;
};

}  // namespace

TEST(Office11Scheme, DetectedByFileColourNameAndVersion) {
  // With major version 5 the file must be Luna's, in either letter case: Royale with NormalColor
  // gives 0. With 6 another file will do, and the colour name decides. A colour name outside the
  // three, such as Blue, gives 0.
  struct {
    int Major;
    const wchar_t* File;
    const wchar_t* Color;
    int Scheme;
  } const cases[] = {
      {5, L"C:\\WINDOWS\\Resources\\Themes\\Luna\\Luna.msstyles", L"NormalColor", 1},
      {5, L"C:\\x\\luna.MSSTYLES", L"Homestead", 2},
      {5, L"C:\\x\\Luna.msstyles", L"Metallic", 3},
      {5, L"C:\\x\\Royale.msstyles", L"NormalColor", 0},
      {6, L"C:\\x\\aero.msstyles", L"normalcolor", 1},
      {10, L"C:\\x\\light.msstyles", L"Blue", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.Scheme, DetectOffice11Scheme(c.File, c.Color, c.Major)) << c.File << c.Color;
}

TEST_F(Office11, ASchemeFromTheVisualStyleAndTheClassicColoursOtherwise) {
  // Wine's style ("Blue") gives the classic column.
  CalculateOffice11Colors();
  EXPECT_EQ(0, GetOffice11ColorScheme());
  EXPECT_FALSE(IsOffice11Themed());
  // Compared with clBtnFace itself and not with its RGB value: the classic column holds the system
  // colour's identifier.
  EXPECT_EQ(clBtnFace, Office11SchemeColor(3));
  EXPECT_EQ(Office11SchemeColor(7), Office11SchemeColor(8)) << "as 7";
  EXPECT_EQ(Office11SchemeColor(38), Office11SchemeColor(48)) << "as 38";
  EXPECT_EQ(clHighlightText, Office11SchemeColor(49));
  EXPECT_EQ(75, Office11GradientMidPercent());
  // The further colours of the classic column.
  const std::pair<TOffice11ExtraColor, TColor> classic[] = {
      {oecDarkGradient1, BlendColorsByPercent(Office11SchemeColor(1), clBlack, 92)},
      {oecDarkGradient2, BlendColorsByPercent(Office11SchemeColor(2), clBlack, 92)},
      {oecContrast1, clBtnText}, {oecContrast2, clWindow}, {oecContrast3, cl3DLight}, {oecContrast5, clBtnText},
      {oecHighlightBackground, clBtnFace}, {oecAfterColor47, GetNearestScreenColor(clBtnFace)},
      {oecAfterColor48, Office11SchemeColor(38)},
  };
  for (const auto& [color, want] : classic) EXPECT_EQ(want, Office11ExtraColor(color)) << color;

  const TUxThemeEntries real = UxThemeEntries();
  UxThemeEntries().Entry[uxGetCurrentThemeName] = reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&StandInThemeName));
  struct {
    const wchar_t* Color;
    int Scheme, Mid;
    TColor First, Twelfth;
  } const schemes[] = {
      {L"NormalColor", 1, 41, 0xFEECDD, 0xE0A47B},
      {L"HomeStead", 2, 125, 0xDEF7F4, 0x8FC4B5},
      {L"METALLIC", 3, 40, 0xFAF4F3, 0xB09193},
  };
  for (const auto& s : schemes) {
    // The name must be set before the recalculation, which is what reads it. The mixed letter case
    // of the three names also shows that the match ignores case.
    gColorName = s.Color;
    CalculateOffice11Colors();
    EXPECT_EQ(s.Scheme, GetOffice11ColorScheme()) << s.Color;
    EXPECT_TRUE(IsOffice11Themed());
    EXPECT_EQ(s.Mid, Office11GradientMidPercent());
    EXPECT_EQ(s.First, Office11SchemeColor(1));
    EXPECT_EQ(s.Twelfth, Office11SchemeColor(12));
    EXPECT_EQ(TColor(0x8D8D8D), Office11SchemeColor(32));
    EXPECT_EQ(BlendColorsByPercent(s.First, clBlack, 92), Office11ExtraColor(oecDarkGradient1)) << s.Color;
    EXPECT_EQ(clBlack, Office11ExtraColor(oecContrast1));
    EXPECT_EQ(clWhite, Office11ExtraColor(oecContrast3));
    EXPECT_EQ(TColor(0xC9EEFD), Office11ExtraColor(oecHighlightBackground));
    EXPECT_EQ(Office11SchemeColor(47), Office11ExtraColor(oecAfterColor47));
    EXPECT_EQ(Office11SchemeColor(48), Office11ExtraColor(oecAfterColor48));
  }
  UxThemeEntries() = real;
  CalculateOffice11Colors();
}

TEST_F(Office11, ColourMixingCapsAndScales) {
  EXPECT_EQ(TColor(0xFFFFFF), BlendColorsByPercent(clWhite, clWhite, 50)) << "128 + 128 is capped at 255";
  EXPECT_EQ(TColor(0x000000), BlendColorsByPercent(clBlack, clBlack, 30));
  // The other two channels divide evenly: 0x64 is 100 and gives 50 (0x32), 0xC8 is 200 and gives
  // 100 (0x64). The lowest gives 128 (0x80).
  EXPECT_EQ(TColor(0x326480), ScaleColorByPercent(TColor(0x64C8FF), 50));  // 255 / 2 = 127.5 to the nearest even
}

namespace {

// The button face, highlight and window colours set for a scope, and put back.
class TMixedColors {
public:
  // The members are initialised before the body runs, so FOld holds the colours from before the
  // change. SetSysColors changes them for the whole desktop, not just this process, which is why
  // the destructor has to put them back.
  TMixedColors(COLORREF AFace, COLORREF AHighlight, COLORREF AWindow)
      : FOld{GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_HIGHLIGHT), GetSysColor(COLOR_WINDOW)} {
    Set({AFace, AHighlight, AWindow});
  }
  ~TMixedColors() { Set(FOld); }
  TMixedColors(const TMixedColors&) = delete;
  TMixedColors& operator=(const TMixedColors&) = delete;

private:
  // The colours are matched to the elements by position, so face, highlight and window must keep
  // this order here, in FOld and in the constructor.
  static void Set(const std::array<COLORREF, 3>& AColors) {
    const INT elements[] = {COLOR_BTNFACE, COLOR_HIGHLIGHT, COLOR_WINDOW};
    SetSysColors(3, elements, AColors.data());
  }
  std::array<COLORREF, 3> FOld;
};

}  // namespace

// Percentages whose products leave an int: every channel ends up at 0 or 255,
// never wrapped round to some other colour. The light colour (the mix of the
// grey face, highlight and window, each at the percentage; every channel of
// them past 100, so that each term alone leaves an int) with them.
TEST_F(Office11, ColourMixingAtExtremePercentagesStaysInRange) {
  // At 200 the blend is 128 * 2 - 64 = 192 (0xC0): only the sum is clamped, as capping the first
  // term at 255 would give 191. At -1 the terms are rounded one by one, -1.28 to -1 and 64.64 to
  // 65, which makes 64 (0x40). At 30000000 the product 128 * 30000000 is past an int, and at
  // INT_MIN so is the second share, 100 - INT_MIN.
  struct {
    int Percent;
    TColor Scaled, Blended, Light;  // of 0x808080, of 0x808080 over 0x404040, of the three greys
  } const cases[] = {
      {200, TColor(0xFFFFFF), TColor(0xC0C0C0), TColor(0xFFFFFF)},
      {8421505, TColor(0xFFFFFF), TColor(0xFFFFFF), TColor(0xFFFFFF)},
      {30000000, TColor(0xFFFFFF), TColor(0xFFFFFF), TColor(0xFFFFFF)},
      {INT_MAX, TColor(0xFFFFFF), TColor(0xFFFFFF), TColor(0xFFFFFF)},
      {-1, TColor(0), TColor(0x404040), TColor(0)},
      {-200, TColor(0), TColor(0), TColor(0)},
      {INT_MIN, TColor(0), TColor(0), TColor(0)},
  };
  // Must be in force before the loop, because the light colour is mixed from the system colours at
  // the time of the call.
  const TMixedColors greys(0x808080, 0x6E6E6E, 0xC0C0C0);
  for (const auto& c : cases) {
    EXPECT_EQ(c.Scaled, ScaleColorByPercent(TColor(0x808080), c.Percent)) << c.Percent;
    EXPECT_EQ(c.Blended, BlendColorsByPercent(TColor(0x808080), TColor(0x404040), c.Percent)) << c.Percent;
    EXPECT_EQ(c.Light, GetLightColor(c.Percent, c.Percent, c.Percent)) << c.Percent;
    EXPECT_EQ(c.Light, MixSystemColors(c.Percent, c.Percent, c.Percent)) << c.Percent;
  }
  // One percentage far past the others' sum decides: the face alone at INT_MAX is white.
  EXPECT_EQ(TColor(0xFFFFFF), GetLightColor(INT_MAX, -100, -100));
  // Face and highlight give 128 + 110 = 238, and the window's term takes away about 4.1 thousand
  // million, so the clamp ends at 0.
  EXPECT_EQ(TColor(0), GetLightColor(100, 100, INT_MIN));
}

TEST_F(Office11, BandGradientsWithoutTheSystemRoutine) {
  // Makes FillGradientRect draw its own bands. From black to red there are only 256 different
  // colours, so 600 pixels share 256 bands, while 100 pixels get a band each.
  SetGradientFillBound(false);
  struct {
    int Extent, Bands;
  } const cases[] = {{600, 256}, {100, 100}};
  for (const auto& c : cases) {
    HDC dc = Surface(c.Extent, 1);
    FillGradientRect(dc, RECT{0, 0, c.Extent, 1}, clBlack, TColor(0x0000FF), true);
    std::set<TColor> colors;
    for (int x = 0; x < c.Extent; ++x) colors.insert(At(x, 0));
    EXPECT_EQ(std::size_t(c.Bands), colors.size()) << c.Extent;
    EXPECT_EQ(clBlack, At(0, 0));
    EXPECT_EQ(TColor(0x0000FF), At(c.Extent - 1, 0));
  }
  // One band is the first colour; no channel runs below 0 into its neighbour.
  HDC dc = Surface(4, 4);
  // Vertical over a single row, so there is room for one band only. Red is 0 in the first colour,
  // which is where a step below 0 would borrow from green.
  FillGradientRect(dc, RECT{0, 0, 4, 1}, TColor(0x102000), TColor(0xFFFFFF), false);
  EXPECT_EQ(TColor(0x102000), At(0, 0));
  EXPECT_EQ(TColor(0x102000), At(3, 0));
  FillGradientRect(dc, RECT{0, 2, 4, 4}, clRed, TColor(0x0000FF), true);
  EXPECT_EQ(clRed, At(3, 3)) << "equal colours: a plain fill";
}

TEST_F(Office11, OfficeGradientsOneAndTwoDeep) {
  // The classic middle percentage (75): M = 200 - MulDiv(200, 75, 200) = 125.
  const TColor c1 = 0xC8C8C8, middle = 0x7D7D7D;
  HDC dc = Surface(4, 4);
  // One row deep, the gradient is the middle colour alone; two rows deep, it is the first colour
  // and then the middle, and the second colour does not appear.
  FillOffice11Gradient(dc, RECT{0, 0, 4, 1}, c1, clBlack, false);
  EXPECT_EQ(middle, At(0, 0));
  FillOffice11Gradient(dc, RECT{0, 1, 4, 3}, c1, clBlack, false);
  EXPECT_EQ(c1, At(0, 1));
  EXPECT_EQ(middle, At(0, 2));
  // This resizes and clears the same bitmap, so the checks on the 4 x 4 surface have to come
  // before it. Of the nine columns, 4 is the centre and 8 the last.
  HDC wide = Surface(9, 1);
  FillOffice11Gradient(wide, RECT{0, 0, 9, 1}, c1, clBlack, true);
  EXPECT_EQ(clBlack, At(8, 0)) << "from three on the last line is the second colour";
  EXPECT_EQ(middle, At(4, 0));
}

// A rectangle wider or taller than an int counts is painted where it shows, in colours between
// the two ends, with the system's gradient routine and without it.
TEST_F(Office11, GradientsOverARectangleLongerThanAnIntPaintWhatShows) {
  // Neither end is white, so a pixel still white was not painted.
  const TColor c1 = 0xC8C8C8, c2 = clBlack;
  // The first two are 2^32 - 1 long in one direction. The third is 2^31 + 16 in both, only 17 more
  // than an int holds, so a length worked out in an int would turn negative.
  const RECT huge[] = {{INT_MIN, 0, INT_MAX, 64}, {0, INT_MIN, 64, INT_MAX}, {-(1 << 30) - 8, -(1 << 30) - 8, (1 << 30) + 8, (1 << 30) + 8}};
  const struct {
    const char* Name;
    void (*Fill)(HDC, const RECT&, TColor, TColor, bool);
    bool System;
  } fills[] = {{"bands", FillGradientRect, false}, {"system", FillGradientRect, true}, {"office", FillOffice11Gradient, false}};
  for (const auto& fill : fills)
    for (const RECT& r : huge)
      for (bool horizontal : {false, true}) {
        SCOPED_TRACE(testing::Message() << fill.Name << " " << r.left << "," << r.top << " " << horizontal);
        // Set on every pass, because the binding carries over from the previous fill.
        SetGradientFillBound(fill.System);
        HDC dc = Surface(64, 64);
        fill.Fill(dc, r, c1, c2, horizontal);
        for (POINT p : {POINT{0, 0}, POINT{63, 63}, POINT{31, 5}}) {
          const TColor color = At(p.x, p.y);
          EXPECT_NE(clWhite, color) << p.x << "," << p.y;
          // A grey between the two ends.
          EXPECT_LE(int(color & 0xFF), int(c1 & 0xFF)) << p.x << "," << p.y;
          // Equal red and blue stand for a grey. The lower end needs no check, as black is 0 and a
          // masked channel cannot be less.
          EXPECT_EQ(int(color & 0xFF), int((color >> 16) & 0xFF)) << p.x << "," << p.y;
        }
      }
}

TEST_F(Office11, TheSizeGripHasRowsOfThreeTwoAndOneDots) {
  HDC dc = Surface(20, 20);
  // The dots stand 4 pixels apart against the right edge: three at y = 17, two at 13 and one at 9.
  // The pixel at (10, 19) shows the second colour, set off down and to the right of the first.
  DrawOffice11SizeGrip(dc, RECT{0, 0, 20, 20}, clRed, clBlue);
  struct {
    int X, Y;
    TColor Expected;
  } const pixels[] = {
      {8, 17, clRed},  {12, 17, clRed}, {16, 17, clRed}, {10, 19, clBlue}, {12, 13, clRed}, {16, 13, clRed},
      {16, 9, clRed},  {8, 13, clWhite}, {12, 9, clWhite}, {7, 17, clWhite},
  };
  for (const auto& p : pixels) EXPECT_EQ(p.Expected, At(p.X, p.Y)) << p.X << "," << p.Y;
  int dark = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) dark += At(x, y) == clRed;
  // The count covers the whole surface, so a stray dot raises it, and a second-colour dot painted
  // over the first colour lowers it.
  EXPECT_EQ(6 * 4, dark) << "six dots of 2 x 2";
}

namespace {

// Sets the button face and text colours, and puts them back.
class TButtonColors {
public:
  // Saves the old colours before setting the new ones, as TMixedColors does; face comes before
  // text in both arrays.
  TButtonColors(COLORREF AFace, COLORREF AText) : FOld{GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_BTNTEXT)} {
    Set({AFace, AText});
  }
  ~TButtonColors() { Set(FOld); }
  TButtonColors(const TButtonColors&) = delete;
  TButtonColors& operator=(const TButtonColors&) = delete;

private:
  static void Set(const std::array<COLORREF, 2>& AColors) {
    const INT elements[] = {COLOR_BTNFACE, COLOR_BTNTEXT};
    SetSysColors(2, elements, AColors.data());
  }
  std::array<COLORREF, 2> FOld;
};

}  // namespace

// The Office frame takes the highlight text colour on a black button face,
// whatever the button text; colour 22 otherwise.
TEST_F(Office11, TheOfficeFrameOnABlackFaceTakesTheHighlightTextColour) {
  // A black face is not enough for IsBlackFaceScheme: with white text it is false, with yellow
  // text true. The frame follows IsBlackButtonFace alone, so the last two cases expect the same
  // frame colour.
  const struct {
    COLORREF Face, Text;
    bool BlackFace, BlackScheme;
  } cases[] = {
      {RGB(0xD4, 0xD0, 0xC8), RGB(0, 0, 0), false, false},
      {RGB(0, 0, 0), RGB(0xFF, 0xFF, 0xFF), true, false},  // a black face alone
      {RGB(0, 0, 0), RGB(0xFF, 0xFF, 0x00), true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.Face << " " << c.Text);
    // Lives for one pass of the loop, so the old colours are back before the next case saves its
    // own.
    TButtonColors colors(c.Face, c.Text);
    EXPECT_EQ(c.BlackFace, IsBlackButtonFace());
    EXPECT_EQ(c.BlackScheme, IsBlackFaceScheme());
    // Worked out after the colours are changed and turned into plain RGB, since a pixel read back
    // is never a system colour identifier.
    const TColor frame = TColor(ColorToRGB(c.BlackFace ? clHighlightText : Office11SchemeColor(22)));
    HDC dc = Surface(5, 4);
    FrameOffice11Rect(dc, RECT{0, 0, 5, 4});
    for (const POINT p : {POINT{0, 0}, POINT{4, 3}, POINT{2, 0}, POINT{0, 2}}) EXPECT_EQ(frame, At(p.x, p.y));
    // Has to come before the inner frame, whose bottom row runs through (2, 2). Right and bottom
    // are exclusive: {1, 1, 4, 3} covers columns 1 to 3 and rows 1 to 2.
    EXPECT_EQ(clWhite, At(2, 2)) << "the inside stays";
    FrameRectByColor(dc, RECT{1, 1, 4, 3}, clRed);
    EXPECT_EQ(clRed, At(1, 1));
    EXPECT_EQ(clRed, At(3, 2));
  }
}

// The brushes and bitmaps live while the colours have users, and a refresh
// remakes them with the current colours.
TEST_F(Office11, BrushesAndBitmapsLiveWhileTheColoursAreUsed) {
  // The running library's palette listener holds one use; without it nothing of them exists.
  ASSERT_EQ(1, Office11ColorsRefCount());
  ReleaseOffice11ColorsRef();
  // Returns the listener's use at every way out, a failed ASSERT included. It is declared after
  // the release, so a test that stops at the first check adds nothing.
  struct TGiveBack {
    ~TGiveBack() { AddOffice11ColorsRef(); }
  } giveBack;
  ASSERT_EQ(0, Office11ColorsRefCount());
  EXPECT_EQ(nullptr, Office11SchemeBrush(13));
  EXPECT_EQ(nullptr, Office11SubMenuExpandBitmap());
  AddOffice11ColorsRef();
  AddOffice11ColorsRef();
  const auto brushColor = [](HBRUSH brush) {
    LOGBRUSH info{};
    GetObjectW(brush, sizeof info, &info);
    return info.lbColor;
  };
  // The scheme colours that have a brush of their own; another index, such as 1 below, gives null
  // even while the colours are in use.
  for (int k : {13, 14, 15, 16, 19, 20, 21, 22, 27, 28, 29, 30}) {
    ASSERT_NE(nullptr, Office11SchemeBrush(k)) << k;
    EXPECT_EQ(ColorToRGB(Office11SchemeColor(k)), brushColor(Office11SchemeBrush(k))) << k;
  }
  EXPECT_EQ(nullptr, Office11SchemeBrush(1)) << "no brush of its own";
  EXPECT_EQ(ColorToRGB(Office11BlendColor(3)), brushColor(Office11BlendBrush()));
  for (TBitmap* bitmap :
       {Office11SubMenuExpandBitmap(), Office11ExpandButtonBitmap(true), Office11ExpandButtonBitmap(false)}) {
    ASSERT_NE(nullptr, bitmap);
    EXPECT_FALSE(bitmap->Empty());
  }
  RefreshOffice11Colors();
  EXPECT_EQ(ColorToRGB(Office11SchemeColor(22)), brushColor(Office11SchemeBrush(22)));
  // The count goes from 2 to 1 here and then to 0, where brushes and bitmaps go. The third release
  // finds it at 0 and must leave it there, or giving the use back would not restore the 1 the test
  // began with.
  ReleaseOffice11ColorsRef();
  EXPECT_NE(nullptr, Office11SchemeBrush(13)) << "one user left";
  ReleaseOffice11ColorsRef();
  EXPECT_EQ(nullptr, Office11SchemeBrush(13));
  EXPECT_EQ(nullptr, Office11BlendBrush());
  EXPECT_EQ(nullptr, Office11ExpandButtonBitmap(true));
  ReleaseOffice11ColorsRef();
  EXPECT_EQ(0, Office11ColorsRefCount()) << "never below none";
}

// Shades between colour 1 (the largest red) and colour 2 (the smallest); the
// background and black stay. One red value throughout takes colour 2.
TEST_F(Office11, TheSubmenuArrowIsRecolouredByItsRedValues) {
  const TColor first = Office11SchemeColor(1), second = Office11SchemeColor(2);
  // With equal colours the shades would run to black, and the expectations below would not apply;
  // that case is set up at the end of the test.
  ASSERT_NE(ColorToRGB(first), ColorToRGB(second));
  TBitmap bitmap;
  bitmap.SetPixelFormat(TPixelFormat::pf24bit);
  bitmap.SetSize(5, 1);
  // The reds 10, 20 and 30 lie at 0, 50 and 100 percent of their range: (20 - 10) / (30 - 10) is
  // one half. The percentage is colour 1's share, so 10 becomes colour 2 and 30 becomes colour 1.
  const COLORREF pixels[] = {RGB(255, 255, 255), RGB(0, 0, 0), RGB(10, 0, 0), RGB(20, 0, 0), RGB(30, 0, 0)};
  for (int x = 0; x < 5; ++x) bitmap.Canvas().SetPixel(x, 0, TColor(pixels[x]));
  RecolorOffice11Bitmap(bitmap);
  const TColor want[] = {clWhite, clBlack, TColor(ColorToRGB(BlendColorsByPercent(first, second, 0))),
                         TColor(ColorToRGB(BlendColorsByPercent(first, second, 50))),
                         TColor(ColorToRGB(BlendColorsByPercent(first, second, 100)))};
  for (int x = 0; x < 5; ++x) EXPECT_EQ(want[x], bitmap.Canvas().Pixel(x, 0)) << x;

  // Both inked pixels have red 40, so the range is 0 and gives nothing to divide by; the result is
  // the one for 0 percent.
  bitmap.SetSize(3, 1);
  for (int x = 0; x < 3; ++x) bitmap.Canvas().SetPixel(x, 0, TColor(x == 0 ? RGB(255, 255, 255) : RGB(40, 5, 5)));
  RecolorOffice11Bitmap(bitmap);
  EXPECT_EQ(TColor(ColorToRGB(BlendColorsByPercent(first, second, 0))), bitmap.Canvas().Pixel(2, 0));

  // A button face as light as the window makes colours 1 and 2 one colour: the shades run to black instead.
  const int face = COLOR_BTNFACE;
  const COLORREF savedFace = GetSysColor(COLOR_BTNFACE), window = GetSysColor(COLOR_WINDOW);
  ASSERT_TRUE(SetSysColors(1, &face, &window));
  // Declared only once the face has been changed. It recalculates after putting the face back,
  // because the colour table is derived from the system colours and would otherwise keep the equal
  // pair for later tests.
  struct TRestoreFace {
    COLORREF Face;
    ~TRestoreFace() {
      const int element = COLOR_BTNFACE;
      SetSysColors(1, &element, &Face);
      CalculateOffice11Colors();
    }
  } restoreFace{savedFace};
  CalculateOffice11Colors();
  const TColor same = Office11SchemeColor(1);
  ASSERT_EQ(ColorToRGB(same), ColorToRGB(Office11SchemeColor(2)));
  // Black, unless the shared colour is black itself; then white, so that there are still two ends
  // to shade between.
  const TColor other = ColorToRGB(same) == 0 ? clWhite : clBlack;
  bitmap.SetSize(4, 1);
  const COLORREF shades[] = {RGB(255, 255, 255), RGB(10, 0, 0), RGB(20, 0, 0), RGB(30, 0, 0)};
  for (int x = 0; x < 4; ++x) bitmap.Canvas().SetPixel(x, 0, TColor(shades[x]));
  RecolorOffice11Bitmap(bitmap);
  // Pixel 1 gets 0 percent, which is the other colour, pixel 2 gets 50, and pixel 3 gets 100, the
  // shared colour itself.
  for (int x = 1; x < 4; ++x)
    EXPECT_EQ(TColor(ColorToRGB(BlendColorsByPercent(same, other, 50 * (x - 1)))), bitmap.Canvas().Pixel(x, 0)) << x;
  EXPECT_NE(bitmap.Canvas().Pixel(1, 0), bitmap.Canvas().Pixel(3, 0)) << "still shaded, not flat";
}
