// The look mode through the theme switch and the version override, the
// substitute colours and their recolouring after a system colour change,
// control metrics, caption drawing and measuring, and the glyph-and-caption
// layout of buttons.
#include <gtest/gtest.h>

#include "Forms.h"
#include "StyledTest.h"
#include "Themes.h"
#include "XPControlUtils.h"
#include "XPGraphics.h"
#include "XPScrolls.h"
#include "support/PumpUntil.h"

using namespace tvk;
namespace styled_test {

namespace {

// Puts the theme switch, the version and the substitute colours back.
struct LookMode : ::testing::Test {
  ~LookMode() override {
    // The order matters: the colours are worked out from the look in force at the call, so the
    // theme switch and the version must be back before they are updated.
    ThemeServices().SetThemesSwitchedOff(false);
    ClearWin32VersionOverride();
    UpdateSubstColors();
  }
  static void Classic() { ThemeServices().SetThemesSwitchedOff(true); }
  // Themes must be off here, because with them on the mode is 2 whatever the version says; only
  // then does 5.0 give look mode 1.
  static void EmulatedXP() {
    ThemeServices().SetThemesSwitchedOff(true);
    OverrideWin32Version(5, 0);
  }
};

TEST_F(LookMode, ComesFromTheThemesAndTheWindowsVersionAtEveryCall) {
  EXPECT_EQ(2, GetThemeMode());  // Wine: a themed Windows 6.1
  Classic();
  EXPECT_EQ(0, GetThemeMode());
  struct {
    int Major, Minor, Mode;
  } versions[] = {{4, 0, 1}, {5, 0, 1}, {5, 1, 0}, {6, 0, 0}, {10, 0, 0}};
  // Nothing is refreshed between the override and the query, so a mode remembered from an earlier
  // call would fail here. With themes off, 5.0 gives 1 and 5.1 already gives 0.
  for (const auto& v : versions) {
    OverrideWin32Version(v.Major, v.Minor);
    EXPECT_EQ(v.Mode, GetThemeMode()) << v.Major << "." << v.Minor;
  }
  // The loop's last override, 10.0, is still in force, so the 2 comes from the themes alone.
  ThemeServices().SetThemesSwitchedOff(false);
  EXPECT_EQ(2, GetThemeMode());  // themes win whatever the version
}

TEST_F(LookMode, SubstituteColoursAreTheEmulatedLooksOrTheSystemColours) {
  EmulatedXP();
  UpdateSubstColors();
  // TColor keeps red in the lowest byte: 0xC56A31 is red 0x31, green 0x6A, blue 0xC5.
  const std::pair<TColor*, TColor> emulated[] = {
      {&SubstWindowColor, 0xFFFFFF},     {&SubstBtnFaceColor, 0xDEEBEF},      {&SubstHighlightColor, 0xC56A31},
      {&SubstHighlightTextColor, 0xFFFFFF}, {&SubstBtnShadowColor, 0xBFC3C4}, {&SubstBtnHighlightColor, 0xEDF1F1},
      {&SubstGrayTextColor, 0x92A1A1}};
  for (const auto& [variable, value] : emulated) EXPECT_EQ(value, *variable);
  Classic();
  OverrideWin32Version(6, 1);
  UpdateSubstColors();
  // Outside the emulated look the variables hold the symbolic system colours themselves, not the
  // RGB values these stand for at the moment.
  EXPECT_EQ(clWindow, SubstWindowColor);
  EXPECT_EQ(clBtnFace, SubstBtnFaceColor);
  EXPECT_EQ(clGrayText, SubstGrayTextColor);
}

TEST_F(LookMode, MetricsAreReadFromTheSystem) {
  HBITMAP boxes = LoadBitmapW(nullptr, MAKEINTRESOURCEW(32759));  // OBM_CHECKBOXES
  BITMAP bm{};
  // GetObjectW copies the description into bm, so the sizes stay usable after the bitmap is
  // deleted.
  ASSERT_TRUE(GetObjectW(boxes, sizeof bm, &bm));
  DeleteObject(boxes);
  POINT size{};
  GetSystemCheckSize(size);
  // The system's sheet holds four boxes across and three down, so a sheet of 52 x 39 would mean a
  // check size of 13 x 13.
  EXPECT_EQ(bm.bmWidth / 4, size.x);
  EXPECT_EQ(bm.bmHeight / 3, size.y);
  EXPECT_EQ(GetSystemMetrics(SM_CXHSCROLL), GetScrollBarSize());  // not look mode 1 at start-up
}

TEST_F(LookMode, MonochromeSkinsAreRecolouredAndPreparedAgainOnASystemColourChange) {
  std::unique_ptr<TAlphaImage> image;
  CreateAndPrepareAlphaImage(image, L"STDSCROLLPATTERN");
  ASSERT_TRUE(image);
  auto* p = static_cast<std::uint32_t*>(image->Bits());
  // Turns a TColor into the skin's pixel order with full alpha. ColorToRGB resolves system colours
  // first; then red and blue change places, so 0xDEEBEF becomes 0xFFEFEBDE.
  auto rgb = [](TColor c) {
    COLORREF v = ColorToRGB(c);
    return 0xFF000000u | GetRValue(v) << 16 | GetGValue(v) << 8 | GetBValue(v);
  };
  EXPECT_EQ(rgb(clBtnFace), p[0]);       // silver
  EXPECT_EQ(rgb(clBtnHighlight), p[1]);  // white
  HWND listener = TXPControlManager::ListenerWindow();
  ASSERT_NE(nullptr, listener);
  // Top-level, so that the system's broadcast reaches it.
  EXPECT_EQ(GetDesktopWindow(), GetAncestor(listener, GA_PARENT));

  // The value is neither silver nor white, so recolouring the present pixels could not bring the
  // right ones back; the image has to be prepared again from its skin.
  p[0] = p[1] = 0xFF123456u;  // as if the colours had changed
  EmulatedXP();               // and the look with them, substitute colours not yet updated
  // Switching the look alone does not touch the substitute colours; they keep their old value
  // until an update, which here comes with the message below.
  EXPECT_EQ(clBtnFace, SubstBtnFaceColor);
  // SendMessageW returns only after the listener has handled the message, so no pumping is needed
  // before the checks.
  SendMessageW(listener, WM_SYSCOLORCHANGE, 0, 0);
  // The pointer is fetched again, so that the checks do not rely on the image keeping its earlier
  // pixel buffer.
  p = static_cast<std::uint32_t*>(image->Bits());
  EXPECT_EQ(rgb(clBtnFace), p[0]);
  EXPECT_EQ(rgb(clBtnHighlight), p[1]);
  // The message updates the substitute colours too. The skin pixels above follow the real system
  // colours even in the emulated look, while this variable takes the emulated face.
  EXPECT_EQ(TColor(0xDEEBEF), SubstBtnFaceColor);

  // Compared with the count just before, since other images may be prepared as well.
  int prepared = TXPControlManager::PreparedImageCount();
  TXPControlManager::ForgetAlphaImage(image.get());
  EXPECT_EQ(prepared - 1, TXPControlManager::PreparedImageCount());
}

// A colour scheme set for the test's time, the user's back when it ends.
class TSchemeSet {
public:
  TSchemeSet(std::initializer_list<std::pair<int, COLORREF>> colours) {
    // Every old colour is read before the first one is set, so even an index listed twice would be
    // saved with its original colour both times.
    for (auto [index, colour] : colours) {
      FIndexes.push_back(index);
      FSaved.push_back(GetSysColor(index));
      FWanted.push_back(colour);
    }
    Set(FWanted);
  }
  ~TSchemeSet() { Set(FSaved); }
  // A copy would put the user's colours back when it ended, while the first object was still in
  // use.
  TSchemeSet(const TSchemeSet&) = delete;
  TSchemeSet& operator=(const TSchemeSet&) = delete;

private:
  // The change reaches the whole desktop, not just this process. Both callers pass a list parallel
  // to FIndexes, as SetSysColors pairs index and colour by position. Pumping lets the broadcast
  // reach the listener window before the test goes on.
  void Set(const std::vector<COLORREF>& colours) {
    SetSysColors(int(FIndexes.size()), FIndexes.data(), colours.data());
    testsupport::PumpFor(20);  // the system's WM_SYSCOLORCHANGE
  }
  std::vector<int> FIndexes;
  std::vector<COLORREF> FSaved, FWanted;
};

// A high-contrast scheme: the face black, the text white. Each skin pixel is
// recoloured once, from its own colour, so silver becomes the face and stays so.
TEST_F(LookMode, HighContrastSkinsKeepTheirShades) {
  std::unique_ptr<TAlphaImage> image;
  CreateAndPrepareAlphaImage(image, L"STDSCROLLPATTERN");
  std::unique_ptr<TForm> form(CreateComponent<TForm>(nullptr, kCreateNew));
  auto* bar = new TXPScrollBar(form.get());
  bar->SetParent(form.get());
  bar->SetBounds(0, 0, 121, 17);
  form->HandleNeeded();
  // Themes go off before the bar paints, so that its shaft comes from the system colours set below
  // and not from a theme.
  Classic();
  {
    // The inner block ends the scheme before the image is forgotten. No message is sent by hand
    // here: the recolouring relies on the broadcast pumped by TSchemeSet.
    TSchemeSet scheme{{COLOR_BTNFACE, RGB(0, 0, 0)},
                      {COLOR_BTNTEXT, RGB(255, 255, 255)},
                      {COLOR_BTNHIGHLIGHT, RGB(255, 255, 255)},
                      {COLOR_BTNSHADOW, RGB(128, 128, 128)}};
    const auto* p = static_cast<const std::uint32_t*>(image->Bits());
    EXPECT_EQ(0xFF000000u, p[0]) << "silver: the face";
    EXPECT_EQ(0xFFFFFFFFu, p[1]) << "white: the highlight";
    // The classic bar's shaft is a checkerboard of both.
    TBitmap painted;
    // Red is neither of the two expected colours, so any spot the bar leaves unpainted shows up in
    // the counts below.
    MakeCanvas(painted, bar->Width(), bar->Height(), clRed);
    // With a device context passed in WPARAM the bar paints into the bitmap instead of its window,
    // so the form need not be shown.
    bar->Perform(WM_PAINT, reinterpret_cast<WPARAM>(painted.Canvas().Handle()));
    const RECT shaft = bar->AfterThumbRect();
    const int area = (shaft.right - shaft.left) * (shaft.bottom - shaft.top);
    // InkIn counts the pixels that differ from the given colour. A black or white pixel is counted
    // in one of the two sums, any other in both. Of 100 pixels, 50 black and 50 white give 50 + 50
    // = 100, but 50 black, 49 white and one red give 50 + 51 = 101.
    const int notBlack = InkIn(painted, clBlack, shaft), notWhite = InkIn(painted, clWhite, shaft);
    EXPECT_GT(area, 0);
    EXPECT_LT(notBlack, area) << "black shows";
    EXPECT_LT(notWhite, area) << "white shows";
    EXPECT_EQ(area, notBlack + notWhite) << "nothing but the two";
  }
  TXPControlManager::ForgetAlphaImage(image.get());
}

TEST_F(LookMode, APlainCaptionBelowItsRectangleStaysAtTheTop) {
  TBitmap b;
  MakeCanvas(b, 200, 60, clWhite);
  TFont font;
  font.SetHeight(-16);
  // The rectangle is 6 pixels high and the font 16, so true bottom alignment would start the text
  // at about 10, above the rectangle. Without clipping it runs out below instead. The tolerance of
  // 4 covers the empty room above the letters.
  DrawXPCaptionDC(b.Canvas().Handle(), RECT{10, 20, 190, 26}, L"Caption", font, clBlack, TAlignment::taLeftJustify,
                  TTextLayout::tlBottom, dcfNoClipping, TEllipsisPosition::epNone);
  EXPECT_NEAR(20, InkBox(b, clWhite).top, 4);
  MakeCanvas(b, 200, 60, clWhite);
  // Here the text fits into the 60 pixels, so bottom alignment takes effect, and the ink lies in
  // the lower and right part.
  DrawXPCaptionDC(b.Canvas().Handle(), RECT{10, 0, 190, 60}, L"Caption", font, clBlack, TAlignment::taRightJustify,
                  TTextLayout::tlBottom, 0, TEllipsisPosition::epNone);
  RECT box = InkBox(b, clWhite);
  EXPECT_GT(box.top, 35);
  EXPECT_GT(box.left, 100);
  EXPECT_LE(box.right, 191);
}

TEST_F(LookMode, VerticalCaptionsReadTopToBottomClockwiseAndBottomToTopOtherwise) {
  TFont font;
  font.SetHeight(-16);
  for (bool smooth : {false, true}) {
    for (bool clockwise : {true, false}) {
      TBitmap b;
      MakeCanvas(b, 60, 160, clWhite);
      TXPDrawCaptionFlags flags = dcfVertical | (clockwise ? unsigned(dcfVertClockwise) : 0u) |
                                  (smooth ? unsigned(dcfSmoothText) : 0u);
      // The letters carry far more ink than the dots, so the heavier half shows where the reading
      // starts: the upper half when clockwise, the lower one otherwise.
      DrawXPCaption(b.Canvas(), RECT{10, 10, 50, 150}, L"MMMM....", font, clDefault, TAlignment::taLeftJustify,
                    TTextLayout::tlTop, flags, TEllipsisPosition::epNone, 100);
      RECT box = InkBox(b, clWhite);
      // Makes sure the text is turned at all before its halves are compared.
      ASSERT_GT(box.bottom - box.top, box.right - box.left) << smooth << clockwise;
      int half = (box.top + box.bottom) / 2;
      int upper = InkIn(b, clWhite, RECT{0, box.top, 60, half}), lower = InkIn(b, clWhite, RECT{0, half, 60, box.bottom});
      EXPECT_EQ(clockwise, upper > lower) << "smooth " << smooth << " clockwise " << clockwise << " box " << box.left << "," << box.top << "," << box.right << "," << box.bottom << " " << upper << "/" << lower;
      // Both renderers start the text where its reading starts.
      if (clockwise) EXPECT_LE(box.top, 14) << smooth;
      else EXPECT_GE(box.bottom, 146) << smooth;
    }
  }
}

TEST_F(LookMode, MeasuringSwapsTheSizesOfVerticalCaptions) {
  TBitmap b;
  MakeCanvas(b, 10, 10, clWhite);
  TFont font;
  font.SetHeight(-16);
  for (TXPDrawCaptionFlags smooth : {0u, unsigned(dcfSmoothText)}) {
    POINT flat{}, turned{};
    MeasureXPCaption(b.Canvas(), RECT{0, 0, 300, 100}, L"&Caption", font, smooth, TEllipsisPosition::epNone, 100, flat);
    MeasureXPCaption(b.Canvas(), RECT{0, 0, 300, 100}, L"&Caption", font, smooth | dcfVertical,
                     TEllipsisPosition::epNone, 100, turned);
    // The sizes must differ, or the swap checked next would prove nothing.
    EXPECT_GT(flat.x, flat.y);
    EXPECT_EQ(flat.x, turned.y) << smooth;
    EXPECT_EQ(flat.y, turned.x) << smooth;
    POINT withMark{};
    MeasureXPCaption(b.Canvas(), RECT{0, 0, 300, 100}, L"&Caption", font, smooth | dcfNoPrefix,
                     TEllipsisPosition::epNone, 100, withMark);
    EXPECT_GT(withMark.x, flat.x) << smooth;  // the mark takes room only when shown
  }
}

TEST_F(LookMode, GlyphAndCaptionLayout) {
  const RECT client{10, 20, 110, 60};  // 100 x 40
  const POINT glyph{16, 16}, caption{40, 13};
  POINT g{};
  RECT t{};
  // Margin and spacing -1: three equal gaps.
  CalcGlyphCaptionLayoutSized(client, caption, glyph, TButtonLayout::blGlyphLeft, -1, -1, g, t);
  int gap1 = g.x - client.left, gap2 = t.left - (g.x + glyph.x), gap3 = client.right - t.right;
  EXPECT_EQ(gap1, gap2);
  EXPECT_LE(std::abs(gap3 - gap1), 2);
  // Across the layout direction each part is centred alone. The glyph rounds an odd remainder up
  // and the caption rounds it down: here 20 + 12 = 32 and 20 + 13 = 33.
  EXPECT_EQ(20 + (40 - 16 + 1) / 2, g.y);
  EXPECT_EQ(20 + (40 - 13) / 2, t.top);
  EXPECT_EQ(40, t.right - t.left);
  // A fixed margin and spacing, the glyph on the right.
  CalcGlyphCaptionLayoutSized(client, caption, glyph, TButtonLayout::blGlyphRight, 4, 2, g, t);
  EXPECT_EQ(110 - 4 - 16, g.x);
  EXPECT_EQ(g.x - 2 - 40, t.left);
  // Centred together with a spacing, the glyph on top.
  CalcGlyphCaptionLayoutSized(client, caption, glyph, TButtonLayout::blGlyphTop, -1, 3, g, t);
  // Glyph, spacing and caption are centred as one block of 32, which leaves 4 above it: the glyph
  // starts at 24 and the caption at 43.
  EXPECT_EQ(20 + (40 - (16 + 3 + 13)) / 2, g.y);
  EXPECT_EQ(g.y + 16 + 3, t.top);
  EXPECT_EQ(10 + (100 - 16 + 1) / 2, g.x);
  // Without a caption there is no spacing.
  CalcGlyphCaptionLayoutSized(client, POINT{0, 0}, glyph, TButtonLayout::blGlyphBottom, 5, 10, g, t);
  // The glyph lies at 39. Had the spacing of 10 counted, the empty caption would start at 29
  // instead of level with the glyph.
  EXPECT_EQ(60 - 5 - 16, g.y);
  EXPECT_EQ(g.y, t.top);
  // Measured captions follow the font.
  TBitmap b;
  MakeCanvas(b, 10, 10, clWhite);
  TFont font;
  CalcGlyphCaptionLayout(b.Canvas(), client, font, L"&OK", glyph, TButtonLayout::blGlyphLeft, -1, -1, 0, g, t);
  EXPECT_GT(t.right - t.left, 5);
  EXPECT_GT(t.left, g.x + glyph.x);
}

// A panel painting stripes, holding a control that shows what lies behind it.
class Stripes : public TCustomControl {
public:
  TVK_CLASS(Stripes, TCustomControl)
  using TCustomControl::TCustomControl;

protected:
  void Paint() override {
    // Each stripe is 4 wide and the pattern repeats every 8 pixels: yellow at 0 to 3, blue at 4 to
    // 7.
    for (int x = 0; x < ClientWidth(); x += 4) {
      Canvas().Brush().SetColor(x % 8 ? clBlue : clYellow);
      Canvas().FillRect(RECT{x, 0, x + 4, ClientHeight()});
    }
  }
};

TEST_F(LookMode, ParentBackgroundPaintsThePartOfTheParentBehindTheControl) {
  std::unique_ptr<TForm> form(CreateComponent<TForm>(nullptr, kCreateNew));
  auto* parent = new Stripes(form.get());
  parent->SetParent(form.get());
  parent->SetBounds(0, 0, 80, 40);
  auto* child = new TCustomControl(form.get());
  child->SetParent(parent);
  child->SetBounds(6, 5, 20, 10);
  form->HandleNeeded();
  TBitmap b;
  MakeCanvas(b, 20, 10, clWhite);
  DrawParentBackground(*child, b.Canvas().Handle(), nullptr);
  // The child sits 6 pixels into the parent, so its column 0 shows the parent's column 6, which is
  // blue, and its column 2 shows column 8, which is yellow. An unshifted drawing would start with
  // yellow.
  for (int x = 0; x < 20; ++x) EXPECT_EQ((x + 6) % 8 < 4 ? clYellow : clBlue, PixelAt(b, x, 3)) << x;
  RECT part{0, 0, 5, 10};
  MakeCanvas(b, 20, 10, clWhite);
  DrawParentBackground(*child, b.Canvas().Handle(), &part);
  EXPECT_EQ(clWhite, PixelAt(b, 10, 3));  // outside the rectangle nothing is drawn
  EXPECT_NE(clWhite, PixelAt(b, 2, 3));
  // With neither parent nor owner there is nothing behind the control: drawing must still not
  // raise, and the colour falls back to the button face.
  TCustomControl orphan(nullptr);
  EXPECT_NO_THROW(DrawParentBackground(orphan, b.Canvas().Handle(), nullptr));
  EXPECT_EQ(clBtnFace, ParentOrOwnColor(orphan));
  parent->SetColor(clRed);
  EXPECT_EQ(clRed, ParentOrOwnColor(*child));
  EXPECT_TRUE(IsGraphicEmpty(nullptr));
  EXPECT_TRUE(IsGraphicEmpty(&b) == false);
}

// A control a program sized past the screen is captured no larger than the screen.
TEST_F(LookMode, ACapturedImageOfAControlLargerThanTheScreenIsCutToIt) {
  std::unique_ptr<TForm> form(CreateComponent<TForm>(nullptr, kCreateNew));
  form->SetBounds(0, 0, 400, 300);
  auto* stripes = new Stripes(form.get());
  stripes->SetParent(form.get());
  // At 32 bits a pixel, the full size would need a bitmap of about 4 GB.
  stripes->SetBounds(0, 0, 32767, 32767);
  form->Show();
  TBitmap shot;
  EXPECT_NO_THROW(CaptureControlImage(*stripes, shot));
  EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), shot.Width());
  EXPECT_EQ(GetSystemMetrics(SM_CYVIRTUALSCREEN), shot.Height());
  // Column 1 lies in the first yellow stripe, so the cut image has real content and not just the
  // right size.
  EXPECT_EQ(clYellow, PixelAt(shot, 1, 5));
  form->Hide();
}

TEST_F(LookMode, ACapturedControlImageIsItsPrintedClientArea) {
  std::unique_ptr<TForm> form(CreateComponent<TForm>(nullptr, kCreateNew));
  auto* stripes = new Stripes(form.get());
  stripes->SetParent(form.get());
  stripes->SetBounds(0, 0, 24, 12);
  // This creates the windows without showing them, so the first capture meets an invisible control
  // and its image stays black.
  form->HandleNeeded();
  TBitmap shot;
  CaptureControlImage(*stripes, shot);  // asks for visible windows only
  EXPECT_EQ(clBlack, PixelAt(shot, 1, 5));
  form->Show();
  CaptureControlImage(*stripes, shot);
  EXPECT_EQ(TPixelFormat::pf32bit, shot.PixelFormat());
  // The sizes are asserted so that the pixels read below are sure to lie inside the image.
  ASSERT_EQ(24, shot.Width());
  ASSERT_EQ(12, shot.Height());
  EXPECT_EQ(clYellow, PixelAt(shot, 1, 5));
  EXPECT_EQ(clBlue, PixelAt(shot, 5, 5));
  form->Hide();
}

}  // namespace

}  // namespace styled_test
