// The group box's frame, caption gap and disabling; the progress bar's
// chunk count, clamping, turning and its paint notification in every look.
#include "XPEditTest.h"
#include "XPExtCtrls.h"
#include "XPGroups.h"
#include "XPProgress.h"
#include "XPSplit.h"
#include "support/FreedObjectWatch.h"

#include <functional>

#include <vssym32.h>

#include <climits>
#include <utility>

using namespace tvk;
namespace xpedit_test {
using styled_test::PixelAt;

namespace {

struct GroupAndProgress : EditFixture {};

TEST_F(GroupAndProgress, GroupFrameLeavesAGapUnderTheCaption) {
  Look(1);
  auto* box = Make<TXPGroupBox>();
  TBitmap bitmap;
  instrument_test::PaintInto(*box, bitmap);
  TMeasureCanvas measure;
  measure.Font().Assign(box->Font());
  int top = measure.TextHeight(L"0") / 2 - 1;
  TColor frame = ColorToRGB(SubstBtnShadowColor);
  EXPECT_EQ(frame, PixelAt(bitmap, 6, top));  // no caption: a closed frame

  box->SetCaption(L"&Download");
  instrument_test::PaintInto(*box, bitmap);
  RECT gap = box->CaptionGap();
  EXPECT_EQ(4, gap.left);
  EXPECT_EQ(8 + measure.TextWidth(L"Download") + 4, gap.right);  // the "&" not measured
  EXPECT_NE(frame, PixelAt(bitmap, gap.left + 1, top));
  EXPECT_NE(frame, PixelAt(bitmap, gap.right - 1, top));
  EXPECT_EQ(frame, PixelAt(bitmap, gap.right + 1, top));
  EXPECT_EQ(frame, PixelAt(bitmap, gap.left - 1, top));
  // The caption is blue while enabled.
  EXPECT_GT(styled_test::InkIn(bitmap, clBlack, gap), 0);
  int blue = 0;
  for (int y = gap.top; y < gap.bottom; ++y)
    for (int x = gap.left; x < gap.right; ++x) blue += PixelAt(bitmap, x, y) == TColor(0xD54600);
  EXPECT_GT(blue, 0);

  RECT client = box->ClientRect();
  box->AdjustClientRect(client);
  EXPECT_EQ(measure.TextHeight(L"0") + 2, client.top);
  EXPECT_EQ(2, client.left);
}

TEST_F(GroupAndProgress, DoubleBufferedBoxErasesNothing) {
  Look(1);
  auto* box = Make<TXPGroupBox>();
  box->SetDoubleBuffered(true);
  TBitmap bitmap;
  styled_test::MakeCanvas(bitmap, box->Width(), box->Height(), clBlack);
  auto dc = reinterpret_cast<WPARAM>(bitmap.Canvas().Handle());
  EXPECT_EQ(1, box->Perform(WM_ERASEBKGND, dc));
  EXPECT_EQ(0, styled_test::InkIn(bitmap, clBlack, box->ClientRect()));
  box->SetDoubleBuffered(false);
  EXPECT_EQ(1, box->Perform(WM_ERASEBKGND, dc));
  EXPECT_GT(styled_test::InkIn(bitmap, clBlack, box->ClientRect()), 0);
}

// A child that counts the enabled-state notices it gets.
class TCountingChild : public TCustomControl {
public:
  using TCustomControl::TCustomControl;
  int Notices = 0;
  void WndProc(TMessage& message) override {
    if (message.Msg == CM_ENABLEDCHANGED) ++Notices;
    TCustomControl::WndProc(message);
  }
};

TEST_F(GroupAndProgress, DisablingTheBoxTellsEveryChild) {
  auto* box = Make<TXPGroupBox>();
  auto* child = new TCountingChild(form.get());
  child->SetParent(box);
  child->SetBounds(10, 30, 50, 20);
  child->SetTabStop(true);
  child->HandleNeeded();
  EXPECT_TRUE(child->CanFocus());
  box->SetCaption(L"Erase");
  // What each look draws of the caption, enabled and then disabled.
  TBitmap enabled[3];
  for (int mode : {0, 1, 2}) {
    Look(mode);
    instrument_test::PaintInto(*box, enabled[mode]);
  }
  box->SetEnabled(false);
  EXPECT_EQ(1, child->Notices);
  EXPECT_FALSE(child->CanFocus());
  auto count = [&](TBitmap& bitmap, TColor colour) {
    int n = 0;
    const RECT gap = box->CaptionGap();
    for (int y = gap.top; y < gap.bottom; ++y)
      for (int x = gap.left; x < gap.right; ++x) n += PixelAt(bitmap, x, y) == TColor(ColorToRGB(colour));
    return n;
  };
  for (int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    Look(mode);
    TBitmap bitmap;
    instrument_test::PaintInto(*box, bitmap);
    switch (mode) {
      case 0:  // grey text
        EXPECT_GT(count(bitmap, clGrayText), 0);
        EXPECT_EQ(0, count(bitmap, box->Font().Color()));
        break;
      case 1:  // the frame's colour, no longer blue
        EXPECT_GT(count(bitmap, SubstBtnShadowColor), 0);
        EXPECT_EQ(0, count(bitmap, TColor(0xD54600)));
        EXPECT_GT(count(enabled[1], TColor(0xD54600)), 0);
        break;
      default: {  // the theme's disabled caption differs from its enabled one
        const RECT gap = box->CaptionGap();
        int differ = 0;
        for (int y = gap.top; y < gap.bottom; ++y)
          for (int x = gap.left; x < gap.right; ++x) differ += PixelAt(bitmap, x, y) != PixelAt(enabled[2], x, y);
        EXPECT_GT(differ, 0);
      }
    }
  }
}

// A program's own non-flickering control: opaque, painting only what it is
// asked to (the section panels repaint whole on every resize).
class PlainNonFlicker : public TXPNonFlickingControl {
public:
  TVK_CLASS(PlainNonFlicker, TXPNonFlickingControl)
  explicit PlainNonFlicker(TComponent* owner) : TXPNonFlickingControl(owner) {
    SetTransparent(false);
    SetColor(clYellow);
  }
};

// A box or panel moved and resized at once (its left edge dragged, as a
// splitter or an anchor does) keeps only the part of its old picture that is
// still right: what shows on screen is what a full repaint shows.
// A child's handler of the notice (a speed button checking its hot state
// raises OnMouseLeave or OnMouseEnter) frees an earlier child: every child
// still there is told once, and the freed one is not touched.
TEST_F(GroupAndProgress, DisablingTheBoxTellsEveryChildLeftWhenAHandlerFreesOne) {
  testsupport::TFreedObjectWatch watch;
  auto* box = Make<TXPGroupBox>();
  auto* first = new testsupport::TGuarded<TCountingChild>(form.get());
  first->SetParent(box);
  auto* button = new TXPCustomSpeedButton(form.get());
  button->SetParent(box);
  auto* last = new TCountingChild(form.get());
  last->SetParent(box);
  TControl* earlier = first;
  const TNotifyEvent freeEarlier = [&earlier](TObject*) { delete std::exchange(earlier, nullptr); };
  button->OnMouseEnter = freeEarlier;
  button->OnMouseLeave = freeEarlier;
  box->SetEnabled(false);
  EXPECT_EQ(nullptr, earlier) << "the handler ran";
  EXPECT_EQ(1, last->Notices);
  EXPECT_EQ(0, watch.Touches());
}

TEST_F(GroupAndProgress, AMoveThatAlsoResizesShowsWhatAFullRepaintShows) {
  const auto screen = [&](TBitmap& bitmap) {
    styled_test::MakeCanvas(bitmap, 400, 250, clBlack);
    HDC dc = GetDC(form->Handle());
    BitBlt(bitmap.Canvas().Handle(), 0, 0, 400, 250, dc, 0, 0, SRCCOPY);
    ReleaseDC(form->Handle(), dc);
  };
  const auto repaintAll = [&] {
    RedrawWindow(form->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    instrument_test::Pump(100);
  };
  struct Case {
    const char* Name;
    int Look;
    std::function<TWinControl*()> Make;
    std::function<TWinControl*(TWinControl*)> Holder;  // where the child goes
  } const cases[] = {
      {"group box, classic", 0, [&] { return Make<TXPGroupBox>(60, 10); }, [](TWinControl* c) { return c; }},
      {"group box, emulated", 1, [&] { return Make<TXPGroupBox>(60, 10); }, [](TWinControl* c) { return c; }},
      {"sections panel", 1,
       [&] {
         auto* panel = Make<TXPSectionsPanel>(60, 10);
         // Its own colour in a band round the sections, which repaint whole.
         panel->SetTransparent(false);
         panel->SetColor(clYellow);
         panel->SetMargin(8);
         for (int i = 0; i < 2; ++i) panel->AddNewSection()->SetShowBorder(true);
         return panel;
       },
       [](TWinControl* c) { return static_cast<TXPSectionsPanel*>(c)->Sections(0); }},
      {"own non-flickering control", 1, [&] { return Make<PlainNonFlicker>(60, 10); },
       [](TWinControl* c) { return c; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Look(c.Look);
    TWinControl* control = c.Make();
    control->SetCaption(L"Download");
    control->SetBounds(60, 10, 185, 105);
    auto* child = new TXPEdit(form.get());
    child->SetParent(c.Holder(control));
    child->SetBounds(20, 30, 100, 21);
    repaintAll();
    for (const RECT move : {RECT{-20, 0, 20, 0}, RECT{0, -15, 0, 15}, RECT{25, 10, -25, -10}}) {
      control->SetBounds(control->Left() + move.left, control->Top() + move.top, control->Width() + move.right,
                         control->Height() + move.bottom);
      instrument_test::Pump(100);
      TBitmap shown, whole;
      screen(shown);
      repaintAll();
      screen(whole);
      int differing = 0;
      for (int y = 0; y < 250; ++y)
        for (int x = 0; x < 400; ++x) differing += PixelAt(shown, x, y) != PixelAt(whole, x, y);
      EXPECT_EQ(0, differing) << "moved by " << move.left << "," << move.top << ", grown by " << move.right << ","
                              << move.bottom;
    }
    delete control;
  }
}

TEST_F(GroupAndProgress, TheBoxTakesItsParentsColourAndAligns3DChangesAtOnce) {
  form->SetColor(TColor(0xC0FFC0));
  auto* box = Make<TXPGroupBox>();
  EXPECT_TRUE(box->ParentColor());
  EXPECT_EQ(TColor(0xC0FFC0), box->Color());
  box->SetBounds(10, 10, 200, 150);
  auto* child = new TCountingChild(form.get());
  child->SetParent(box);
  child->SetAlign(TAlign::alClient);
  auto inside = [&] {
    RECT r = box->ClientRect();
    box->AdjustClientRect(r);
    return r;
  };
  ASSERT_TRUE(box->Ctl3D());
  EXPECT_EQ(inside(), child->BoundsRect());
  // The form's Ctl3D reaches the box, and the child moves to its new place at once.
  form->SetCtl3D(false);
  ASSERT_FALSE(box->Ctl3D());
  const RECT flat = inside();
  EXPECT_EQ(flat, child->BoundsRect());
  EXPECT_EQ(1, flat.left);
  box->SetCtl3D(true);
  EXPECT_EQ(inside(), child->BoundsRect());
  EXPECT_EQ(2, child->Left());
}

TEST_F(GroupAndProgress, EveryStartedChunkCounts) {
  EXPECT_EQ(0, TXPProgressBar::ChunkCount(0, 0, 0, 296, 7, 2));
  EXPECT_EQ(1, TXPProgressBar::ChunkCount(0, 1000, 1, 296, 7, 2));
  EXPECT_EQ(33, TXPProgressBar::ChunkCount(0, 1000, 1000, 296, 7, 2));
  EXPECT_EQ(1, TXPProgressBar::ChunkCount(0, 1000, 30, 296, 7, 2));  // 30 pixels' worth: still the first
  // Large ranges do not overflow.
  EXPECT_EQ(33, TXPProgressBar::ChunkCount(-2000000000, 2000000000, 2000000000, 296, 7, 2));

  Look(0);
  auto* bar = Make<TXPProgressBar>();
  bar->SetBounds(10, 10, 300, 17);
  bar->SetMax(1000);
  bar->SetPosition(1);
  TBitmap bitmap;
  instrument_test::PaintInto(*bar, bitmap);
  EXPECT_EQ(1, bar->PaintedChunks());
  EXPECT_EQ(TColor(ColorToRGB(clHighlight)), PixelAt(bitmap, 3, 8));
  EXPECT_NE(TColor(ColorToRGB(clHighlight)), PixelAt(bitmap, 3 + 9 + 2, 8));
}

TEST_F(GroupAndProgress, EmulatedLookFillsAFullBarWithChunks) {
  Look(1);
  auto* bar = Make<TXPProgressBar>();
  bar->SetBounds(10, 10, 300, 17);
  bar->SetMax(1000);
  bar->SetPosition(1000);
  TBitmap bitmap;
  instrument_test::PaintInto(*bar, bitmap);
  // 292 pixels inside the frame: 30 chunk pictures of 10 (the last one cut), edge to edge.
  EXPECT_EQ(30, bar->PaintedChunks());
  bar->SetPosition(0);
  instrument_test::PaintInto(*bar, bitmap);
  EXPECT_EQ(0, bar->PaintedChunks());
}

// The theme's chunk and gap as a theme would answer them, and what was asked.
struct ThemeChunk {
  static inline int Chunk = 0, Space = 0;
  static inline std::vector<std::pair<int, int>> Asked;  // part, state
  static HRESULT Read(HTHEME, int part, int state, int property, int* value) {
    Asked.emplace_back(part, state);
    *value = property == TMT_PROGRESSCHUNKSIZE ? Chunk : Space;
    return S_OK;
  }
};

// The theme's reader replaced by ThemeChunk's while it lives.
struct ThemeChunkReader {
  TThemeIntReader Saved = SetThemeIntReader(&ThemeChunk::Read);
  ~ThemeChunkReader() { SetThemeIntReader(Saved); }
};

// A themed bar of 0..100 (no inset on this system version) at (10, 10) with the given size, and
// its picture while empty.
TXPProgressBar* ThemedBar(GroupAndProgress& fixture, TProgressBarOrientation orientation, int width, int height,
                          TBitmap& empty) {
  fixture.Look(2);
  OverrideWin32Version(6, 1);
  auto* bar = fixture.Make<TXPProgressBar>();
  bar->SetOrientation(orientation);
  bar->SetBounds(10, 10, width, height);
  bar->SetMax(100);
  instrument_test::PaintInto(*bar, empty);
  return bar;
}

TEST_F(GroupAndProgress, ThemedChunksAreAsLongAndApartAsTheThemeSays) {
  TBitmap empty;
  TXPProgressBar* bar = ThemedBar(*this, TProgressBarOrientation::pbHorizontal, 150, 17, empty);
  ThemeChunkReader reader;
  struct Case {
    int Chunk, Space;
    int Length, Gap;  // what the chunks are drawn with
  };
  // A theme that answers neither keeps the bar's own 10 and 2.
  for (const Case& c : {Case{0, 0, 10, 2}, Case{6, 1, 6, 1}, Case{9, 3, 9, 3}}) {
    SCOPED_TRACE(::testing::Message() << "theme " << c.Chunk << "/" << c.Space);
    ThemeChunk::Chunk = c.Chunk;
    ThemeChunk::Space = c.Space;
    ThemeChunk::Asked.clear();
    bar->SetPosition(40);
    TBitmap bitmap;
    instrument_test::PaintInto(*bar, bitmap);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{PP_CHUNK, 1}, {PP_CHUNK, 1}}), ThemeChunk::Asked);
    const int n = TXPProgressBar::ChunkCount(0, 100, 40, 150, c.Length, c.Gap);
    EXPECT_EQ(n, bar->PaintedChunks());
    const int y = 8;
    for (int i = 0; i < n; ++i) {
      const int x = i * (c.Length + c.Gap);
      for (int dx : {0, c.Length - 1})
        EXPECT_NE(PixelAt(empty, x + dx, y), PixelAt(bitmap, x + dx, y)) << "chunk " << i << " at " << x + dx;
      EXPECT_EQ(PixelAt(empty, x + c.Length, y), PixelAt(bitmap, x + c.Length, y)) << "gap after chunk " << i;
    }
    const int end = n * (c.Length + c.Gap);
    EXPECT_EQ(PixelAt(empty, end + 1, y), PixelAt(bitmap, end + 1, y)) << "nothing past the last chunk";
  }
  // No gap: one fill as long as the position says.
  ThemeChunk::Chunk = 4;
  ThemeChunk::Space = 0;
  bar->SetPosition(50);
  TBitmap bitmap;
  instrument_test::PaintInto(*bar, bitmap);
  EXPECT_EQ(0, bar->PaintedChunks());
  EXPECT_NE(PixelAt(empty, 74, 8), PixelAt(bitmap, 74, 8));
  EXPECT_EQ(PixelAt(empty, 76, 8), PixelAt(bitmap, 76, 8));
}

TEST_F(GroupAndProgress, VerticalThemedChunksClimbFromTheBottomOnePitchEach) {
  TBitmap empty;
  TXPProgressBar* bar = ThemedBar(*this, TProgressBarOrientation::pbVertical, 17, 150, empty);
  ThemeChunkReader reader;
  ThemeChunk::Chunk = 6;
  ThemeChunk::Space = 1;
  ThemeChunk::Asked.clear();
  bar->SetPosition(40);
  TBitmap bitmap;
  instrument_test::PaintInto(*bar, bitmap);
  EXPECT_EQ((std::vector<std::pair<int, int>>{{PP_CHUNKVERT, 1}, {PP_CHUNKVERT, 1}}), ThemeChunk::Asked);
  // 40 % of 150 pixels is 60: eight whole pitches of 7 and a started ninth chunk.
  const int pitch = 6 + 1, n = 9;
  ASSERT_EQ(n, bar->PaintedChunks());
  const int x = 8, bottom = 150;
  // Each element spans its chunk and the space above it, so the column is covered without a seam.
  for (int y = bottom - n * pitch; y < bottom; ++y)
    EXPECT_NE(PixelAt(empty, x, y), PixelAt(bitmap, x, y)) << "at " << y;
  EXPECT_EQ(PixelAt(empty, x, bottom - n * pitch - 2), PixelAt(bitmap, x, bottom - n * pitch - 2))
      << "nothing above the last chunk";
}

// A bar no thicker than its frame, in the classic and the custom look, full and half full: the
// chunks it counts are as many as fit its length, never a negative or wrapped count.
TEST_F(GroupAndProgress, ABarThinnerThanItsFrameCountsChunksThatFit) {
  for (auto look : {TXPLookAndFeel::xlfNative, TXPLookAndFeel::xlfCustom})
    for (auto orientation : {TProgressBarOrientation::pbHorizontal, TProgressBarOrientation::pbVertical})
      for (int thickness : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(testing::Message() << "look " << int(look) << " vertical " << int(orientation) << " thickness "
                                        << thickness);
        Look(0);
        auto* bar = Make<TXPProgressBar>();
        bar->SetLookAndFeel(look);
        bar->SetOrientation(orientation);
        const bool vertical = orientation == TProgressBarOrientation::pbVertical;
        bar->SetBounds(10, 10, vertical ? thickness : 120, vertical ? 120 : thickness);
        for (int position : {100, 50}) {
          bar->SetPosition(position);
          TBitmap bitmap;
          instrument_test::PaintInto(*bar, bitmap);
          EXPECT_GE(bar->PaintedChunks(), 0);
          EXPECT_LE(bar->PaintedChunks(), 120 / 3 + 1);  // chunks of at least a pixel and their gap
        }
        delete bar;
      }
  // The count itself: a chunk and gap of no length, or a bar of none, divide by nothing.
  EXPECT_EQ(0, TXPProgressBar::ChunkCount(0, 100, 100, 0, 7, 2));
  EXPECT_EQ(0, TXPProgressBar::ChunkCount(0, 100, 100, -4, 7, 2));
  EXPECT_EQ(100, TXPProgressBar::ChunkCount(0, 100, 100, 100, 0, 0));
  EXPECT_EQ(100, TXPProgressBar::ChunkCount(0, 100, 100, 100, -2, 2));
}

TEST_F(GroupAndProgress, PositionIsClampedUnlessTheRangeIsZero) {
  auto* bar = Make<TXPProgressBar>();
  bar->SetPosition(150);
  EXPECT_EQ(100, bar->Position());
  bar->SetMax(40);
  EXPECT_EQ(40, bar->Position());
  bar->SetMin(30);
  bar->SetPosition(10);
  EXPECT_EQ(30, bar->Position());
  bar->SetMin(0);
  bar->SetMax(0);
  bar->SetPosition(77);
  EXPECT_EQ(77, bar->Position());
  bar->StepIt();
  EXPECT_EQ(87, bar->Position());
}

// Steps that would pass the ends of an int stop at the range's end (or at
// the int's end without a range) instead of wrapping round to the other end.
TEST_F(GroupAndProgress, AStepPastTheEndOfAnIntStopsThere) {
  auto* bar = Make<TXPProgressBar>();
  bar->SetMax(INT_MAX);
  bar->SetPosition(INT_MAX - 5);
  bar->StepIt();
  EXPECT_EQ(INT_MAX, bar->Position());
  bar->SetMin(INT_MIN);
  bar->SetPosition(INT_MIN + 5);
  bar->StepBy(-10);
  EXPECT_EQ(INT_MIN, bar->Position());
  bar->SetMin(0);
  bar->SetMax(0);
  bar->SetPosition(INT_MAX - 1);
  bar->StepBy(INT_MAX);
  EXPECT_EQ(INT_MAX, bar->Position()) << "without a range";
}

TEST_F(GroupAndProgress, TurningAFreeBarSwapsItsSize) {
  auto* bar = Make<TXPProgressBar>();
  bar->SetBounds(10, 10, 150, 17);
  bar->SetOrientation(TProgressBarOrientation::pbVertical);
  EXPECT_EQ(17, bar->Width());
  EXPECT_EQ(150, bar->Height());
  auto* aligned = Make<TXPProgressBar>();
  aligned->SetAlign(TAlign::alBottom);
  int width = aligned->Width(), height = aligned->Height();
  aligned->SetOrientation(TProgressBarOrientation::pbVertical);
  EXPECT_EQ(width, aligned->Width());
  EXPECT_EQ(height, aligned->Height());
}

TEST_F(GroupAndProgress, PostPaintFiresInEveryLookAndTheEmulatedLookKeepsChunksWhenSmooth) {
  for (int mode : {0, 1, 2}) {
    for (auto orientation : {TProgressBarOrientation::pbHorizontal, TProgressBarOrientation::pbVertical}) {
      Look(mode);
      auto* bar = Make<TXPProgressBar>();
      bar->SetOrientation(orientation);
      bar->SetPosition(37);
      bar->SetSmooth(true);
      int posts = 0;
      bar->OnPostPaint = [&](TObject*) { ++posts; };
      TBitmap bitmap;
      instrument_test::PaintInto(*bar, bitmap);
      EXPECT_EQ(1, posts) << "mode " << mode;
      if (mode == 1) {
        EXPECT_GT(bar->PaintedChunks(), 0);
      } else if (mode == 0) {
        EXPECT_EQ(0, bar->PaintedChunks());
      }
      delete bar;
    }
  }
  auto* custom = Make<TXPProgressBar>();
  custom->SetLookAndFeel(TXPLookAndFeel::xlfCustom);
  custom->SetBarColor(clRed);
  custom->SetPosition(50);
  int posts = 0;
  custom->OnPostPaint = [&](TObject*) { ++posts; };
  TBitmap bitmap;
  instrument_test::PaintInto(*custom, bitmap);
  EXPECT_EQ(1, posts);
  EXPECT_EQ(TColor(ColorToRGB(clRed)), PixelAt(bitmap, 3, custom->Height() / 2));
}

}  // namespace

}  // namespace xpedit_test
