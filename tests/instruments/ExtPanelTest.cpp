// The extended panel: its own painting replaced by OnPaint, the top-shadow
// gradient, picture sizing, the rounded border through GDI+, the legacy
// "Stretch" and "Caption" stream properties, and the default colour rule.
#include <gtest/gtest.h>

#include "InstrumentTest.h"
#include "InstrumentTypes.h"
#include "XPColors.h"
#include "XPControlUtils.h"
#include "XPPanels.h"

using namespace tvk;
namespace instrument_test {
using namespace styled_test;

namespace {

struct ExtPanel : ::testing::Test {
  std::unique_ptr<TForm> Form = MakeForm();
  TXPExtPanel* P = new TXPExtPanel(Form.get());
  ExtPanel() {
    P->SetParent(Form.get());
    P->SetTransparent(false);
  }
  // A white 60 x 30 panel with a black rounded border (radius 8) on the sides given.
  void RoundBorder(bool left, bool top, bool right, bool bottom) {
    P->SetKind(TXPExtPanelKind::epkSimple);
    P->SetColor(clWhite);
    P->SetBounds(0, 0, 60, 30);
    P->SetShowBorder(true);
    P->SetRoundCorners(true);
    P->SetRadius(8);
    P->SetBorderColor(clBlack);
    P->SetShowLeft(left);
    P->SetShowTop(top);
    P->SetShowRight(right);
    P->SetShowBottom(bottom);
  }
};

TEST_F(ExtPanel, OnPaintReplacesAllPainting) {
  P->SetKind(TXPExtPanelKind::epkSimple);
  P->SetShowBorder(true);
  int painted = 0;
  P->OnPaint = [&](TObject* sender) {
    EXPECT_EQ(sender, P);
    ++painted;
  };
  TBitmap shot;
  PaintInto(*P, shot);
  EXPECT_EQ(painted, 1);
  EXPECT_EQ(InkBox(shot, clBlack), (RECT{0, 0, 0, 0}));  // not even the border
}

TEST_F(ExtPanel, TopShadowOfAThreePixelPanel) {
  P->SetKind(TXPExtPanelKind::epkGradient);
  P->SetBeginColor(clBlack);
  P->SetEndColor(clWhite);
  P->SetBounds(0, 0, 50, 3);
  TBitmap shot;
  PaintInto(*P, shot);
  EXPECT_EQ(PixelAt(shot, 10, 0), BlendColors(clBlack, clWhite, 0));
  EXPECT_EQ(PixelAt(shot, 10, 1), BlendColors(clBlack, clWhite, 0.6));
  EXPECT_EQ(PixelAt(shot, 10, 2), BlendColors(clBlack, clWhite, 0.8));
}

TEST_F(ExtPanel, ProportionalPictureAtTheTopLeft) {
  TBitmap picture;
  MakeCanvas(picture, 100, 50, clRed);
  P->SetKind(TXPExtPanelKind::epkBitmap);
  P->SetBitmap(picture);
  P->SetStretching(TXPGraphicStretching::xgsProportional);
  P->SetColor(clBlue);
  P->SetBounds(0, 0, 300, 300);
  TBitmap shot;
  PaintInto(*P, shot);
  EXPECT_EQ(PixelAt(shot, 299, 149), clRed);
  EXPECT_EQ(PixelAt(shot, 10, 150), clBlue);
  P->SetAlignment(TAlignment::taRightJustify);
  P->SetLayout(TTextLayout::tlBottom);
  P->SetStretching(TXPGraphicStretching::xgsNone);
  PaintInto(*P, shot);
  EXPECT_EQ(PixelAt(shot, 250, 260), clRed);
  EXPECT_EQ(PixelAt(shot, 190, 260), clBlue);
}

TEST_F(ExtPanel, RoundBorderWithOnlyTheTopIsAStraightLine) {
  RoundBorder(false, true, false, false);
  TBitmap shot;
  PaintInto(*P, shot);
  if (!GdiPlusRunning() && GdiPlus() == nullptr) GTEST_SKIP() << "no GDI+ here";
  RECT box = InkBox(shot, clWhite);
  EXPECT_EQ(box.top, 0);
  EXPECT_LE(box.bottom, 2);  // one line, no arcs going down
  EXPECT_GT(box.right - box.left, 30);
  EXPECT_EQ(GdiPlusUseCount(), 0);
}

// A rounded border shows only the sides it is told to; only a whole frame is closed.
TEST_F(ExtPanel, RoundBorderDrawsTheShownSidesOnly) {
  RoundBorder(false, true, false, true);
  TBitmap shot;
  PaintInto(*P, shot);
  if (!GdiPlusRunning() && GdiPlus() == nullptr) GTEST_SKIP() << "no GDI+ here";
  EXPECT_GT(InkIn(shot, clWhite, RECT{0, 0, 60, 2}), 30) << "the top";
  EXPECT_GT(InkIn(shot, clWhite, RECT{0, 28, 60, 30}), 30) << "the bottom";
  EXPECT_EQ(0, InkIn(shot, clWhite, RECT{0, 2, 60, 28})) << "nothing between them";

  // All four sides: one closed frame, its straight edges unbroken from arc to
  // arc (the closing joins the left side to the top-left arc at row 4).
  RoundBorder(true, true, true, true);
  PaintInto(*P, shot);
  for (int y = 4; y < 26; ++y) {
    EXPECT_GT(InkIn(shot, clWhite, RECT{0, y, 2, y + 1}), 0) << "left, row " << y;
    EXPECT_GT(InkIn(shot, clWhite, RECT{58, y, 60, y + 1}), 0) << "right, row " << y;
  }
  for (int x = 4; x < 56; ++x) {
    EXPECT_GT(InkIn(shot, clWhite, RECT{x, 0, x + 1, 2}), 0) << "top, column " << x;
    EXPECT_GT(InkIn(shot, clWhite, RECT{x, 28, x + 1, 30}), 0) << "bottom, column " << x;
  }
  EXPECT_EQ(0, InkIn(shot, clWhite, RECT{6, 6, 54, 24})) << "inside the frame";
}

// A radius the rectangle cannot hold, up to the size bound, draws the largest
// corners it can hold (two to a side), into a memory bitmap as on the screen.
TEST_F(ExtPanel, ARadiusPastWhatTheFrameHoldsDrawsTheLargestItHolds) {
  RoundBorder(true, true, true, true);
  P->SetRadius(15);
  TBitmap largest;
  PaintInto(*P, largest);
  if (!GdiPlusRunning() && GdiPlus() == nullptr) GTEST_SKIP() << "no GDI+ here";
  for (const int radius : {16, 1 << 19, kMaxSize}) {
    P->SetRadius(radius);
    TBitmap shot;
    PaintInto(*P, shot);
    EXPECT_EQ(InkBox(largest, clWhite), InkBox(shot, clWhite)) << radius;
    int differing = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 60; ++x) differing += PixelAt(largest, x, y) != PixelAt(shot, x, y);
    EXPECT_EQ(0, differing) << radius;
  }
}

TEST_F(ExtPanel, LegacyStretchAndCaptionAreReadNeverWritten) {
  // An older form's stream: the properties written as the old panel wrote them.
  struct OldPanel : TPersistent {
    void DefineProperties(TFiler& filer) override {
      filer.DefineBinaryProperty(L"Stretch", nullptr, [](TStream& s) { std::uint8_t one = 1; s.WriteBuffer(&one, 1); }, true);
      filer.DefineBinaryProperty(
          L"Caption", nullptr, [](TStream& s) { s.WriteBuffer(L"Old", 3 * sizeof(wchar_t)); }, true);
    }
  } old;
  TMemoryStream stream;
  WriteBinaryProperties(old, stream);
  stream.SetPosition(0);
  ReadBinaryProperties(*P, stream);
  EXPECT_EQ(P->Stretching(), TXPGraphicStretching::xgsStandard);
  EXPECT_EQ(P->Caption(), L"Old");
  TMemoryStream saved;
  WriteBinaryProperties(*P, saved);
  saved.SetPosition(0);
  EXPECT_TRUE(BinaryPropertyNames(saved).empty());
}

TEST_F(ExtPanel, ExplicitColourEndsTheDefault) {
  EXPECT_TRUE(P->UseDefaultColor());
  EXPECT_EQ(P->Color(), SubstBtnFaceColor);
  P->SetColor(clRed);
  EXPECT_FALSE(P->UseDefaultColor());
  P->SetUseDefaultColor(true);
  EXPECT_TRUE(P->UseDefaultColor());
  EXPECT_EQ(P->Color(), SubstBtnFaceColor);
}

TEST_F(ExtPanel, WavyShadingDarkensDownwards) {
  P->SetKind(TXPExtPanelKind::epkWavy);
  P->SetColor(0x808080);
  P->SetBounds(0, 0, 20, 100);
  TBitmap shot;
  PaintInto(*P, shot);
  EXPECT_GT(PixelAt(shot, 5, 2) & 0xFF, PixelAt(shot, 5, 97) & 0xFF);
}

TEST_F(ExtPanel, BorderWidthAndKindRealignTheChildren) {
  P->SetKind(TXPExtPanelKind::epkSimple);
  P->SetBounds(0, 0, 100, 60);
  auto* child = new TXPExtPanel(Form.get());
  child->SetParent(P);
  child->SetAlign(TAlign::alClient);
  EXPECT_EQ(child->BoundsRect(), (RECT{0, 0, 100, 60}));
  P->SetBorderWidth(5);
  EXPECT_EQ(child->BoundsRect(), (RECT{5, 5, 95, 55}));
  // The plain background kind keeps three more pixels free.
  P->SetKind(TXPExtPanelKind::epkBackground);
  EXPECT_EQ(child->BoundsRect(), (RECT{8, 8, 92, 52}));
  P->SetKind(TXPExtPanelKind::epkGradient);
  EXPECT_EQ(child->BoundsRect(), (RECT{5, 5, 95, 55}));
}

}  // namespace

}  // namespace instrument_test

namespace instrument_test {
namespace {

// A see-through picture panel paints its parent's background around the
// picture; when that paint raises (the parent's own handler failing), the
// caller's context keeps no clip of the panel's, and no region is left over,
// paint after paint.
TEST_F(ExtPanel, ARaisingParentPaintLeavesTheCallersClipWholeAndNoRegionBehind) {
  auto* parent = new TXPExtPanel(Form.get());
  parent->SetParent(Form.get());
  parent->SetBounds(0, 0, 100, 100);
  parent->SetKind(TXPExtPanelKind::epkSimple);
  parent->OnPaint = [](TObject*) { throw Exception(L"the parent's paint failed"); };
  TBitmap picture;
  MakeCanvas(picture, 20, 10, clRed);
  P->SetParent(parent);
  P->SetBounds(10, 10, 60, 40);
  P->SetKind(TXPExtPanelKind::epkBitmap);
  P->SetBitmap(picture);
  P->SetBitmapTransparent(false);
  P->SetTransparent(true);
  TBitmap shot;
  MakeCanvas(shot, 60, 40, clBlack);
  const HDC dc = shot.Canvas().Handle();
  const auto gdiObjects = [] { return GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS); };
  int raised = 0;
  const auto paint = [&] {
    try {
      P->Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc));
    } catch (const Exception&) {
      ++raised;
    }
  };
  paint();
  const DWORD before = gdiObjects();
  for (int i = 0; i < 20; ++i) paint();
  EXPECT_EQ(21, raised) << "the parent's error reaches the caller";
  EXPECT_LE(gdiObjects(), before + 2) << "a region left per paint";
  const HRGN clip = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(0, GetClipRgn(dc, clip)) << "the caller's context is clipped still";
  DeleteObject(clip);
  P->SetParent(Form.get());
  delete parent;
}

}  // namespace
}  // namespace instrument_test
