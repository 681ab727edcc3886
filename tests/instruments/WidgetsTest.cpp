// The front plate and its widgets on a real form: the plate's children and
// readouts, its lazily rebuilt picture (grooves, holes, baked labels), the
// scheme reaching displays, lamps and keys, the lamp's click rules, quick
// second clicks, and the key faces.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "InstrumentButtons.h"
#include "InstrumentChecks.h"
#include "InstrumentLabels.h"
#include "InstrumentPanels.h"
#include "InstrumentTest.h"
#include "Maths.h"
#include "Panels.h"
#include "StdCtrls.h"
#include "XPColors.h"
#include "WinXPButtons.h"
#include "XPExtCtrls.h"
#include "XPGroups.h"
#include "XPLabels.h"
#include "XPPageControl.h"
#include "XPPanels.h"
#include "XPProgress.h"
#include "XPScrolls.h"
#include "XPSplit.h"
#include "support/FreedObjectWatch.h"
#include "support/RealInput.h"

using namespace tvk;
namespace instrument_test {
using namespace styled_test;

namespace {


// The plate belongs to the form, which frees it, so P is a plain pointer. P is made in the
// constructor body and not by an initialiser because the random seed has to be set before the
// plate exists.
struct Plate : ::testing::Test {
  std::unique_ptr<TForm> Form = MakeForm();
  TInstrumentBackgroundPanel* P = nullptr;
  Plate() {
    // Whatever random numbers the plate draws while it is made or first painted are the same in
    // each run. GroovesAndHolesInThePicture sets 42 again before its second picture, so that both
    // pictures start from one seed.
    SetRandSeed(42);
    P = new TInstrumentBackgroundPanel(Form.get());
    P->SetParent(Form.get());
    P->HandleNeeded();
  }
  // The plate painted now into a bitmap; its picture is what it shows.
  void PaintPlate() {
    // Only the painting matters here: b is thrown away, and the tests read the plate's own picture
    // through P->Bitmap(). A picture that is still valid is reused, so calling this does not by
    // itself mean a new build.
    TBitmap b;
    PaintInto(*P, b);
  }
};

TEST_F(Plate, APlateWithNoPixelsPaintsWithoutRaising) {
  // No width, no width at a normal height, and no height. Either side being zero leaves no pixels,
  // so each one has to be handled by itself.
  for (auto [w, h] : {std::pair{0, 1}, std::pair{0, 50}, std::pair{1, 0}}) {
    P->SetBounds(0, 0, w, h);
    TBitmap b;
    // The target is kept at least 1 by 1, so there is a real bitmap and device context to paint
    // to. For 0 x 50 it is 1 x 50, and a failure can then only come from the empty plate.
    MakeCanvas(b, std::max(w, 1), std::max(h, 1), clBlack);
    // A WM_PAINT that carries a device context in its wParam paints the control there at once,
    // without needing an invalid region in the window. An empty window would have no such region
    // and might not paint at all.
    EXPECT_NO_THROW(P->Perform(WM_PAINT, reinterpret_cast<WPARAM>(b.Canvas().Handle()))) << w << " x " << h;
    // The picture takes the plate's empty size as it is and is not rounded up to one pixel.
    EXPECT_EQ(w, P->Bitmap().Width());
    EXPECT_EQ(h, P->Bitmap().Height());
  }
}

// A program's own display client, whose style change runs the program's code.
class TProgramDisplayClient : public TPanel, public IInstrumentDisplayClient {
public:
  using TPanel::TPanel;
  TVK_UNCOUNTED_IUNKNOWN()
  bool GetInterface(const GUID& iid, void** obj) override {
    // The display client interface is answered here first, and anything else goes on to TPanel, so
    // the panel still offers what it offered before.
    return AnswerInterfaces<IInstrumentDisplayClient>(this, iid, obj) || TPanel::GetInterface(iid, obj);
  }
  void DisplayStyleChanged(TDisplayStyle) override {
    // The action is taken out of the field before it runs, so it runs at most once, even if it
    // sets off another style change. A client without an action does nothing.
    if (auto act = std::exchange(OnStyleChanged, nullptr)) act();
  }
  std::function<void()> OnStyleChanged;
};

// A panel's new display style reaches each child still held: one the program
// frees on the way is left alone, the rest are told once.
TEST(PanelChildren, ANewDisplayStyleReachesEveryChildStillHeldWhenAProgramFreesOne) {
  const TColor blue = InstrumentLabelColor(TDisplayStyle::dsBlue);
  testsupport::TFreedObjectWatch watch;
  // The panel has no owner and lives on the stack, and it owns the three children, so those still
  // there go with it. It is declared after the watch and therefore destroyed before it, which
  // keeps the watch alive for as long as guarded objects are.
  TInstrumentPanel panel(nullptr);
  TInstrumentLabel* first = new testsupport::TGuarded<TInstrumentLabel>(&panel);
  first->SetParent(&panel);
  auto* program = new TProgramDisplayClient(&panel);
  program->SetParent(&panel);
  auto* last = new TInstrumentLabel(&panel);
  last->SetParent(&panel);
  // Freeing a child here changes the panel's list of children while the panel is still passing the
  // style on. The exchange clears the test's pointer as well, so a null pointer afterwards proves
  // that the action ran and nothing can delete the label twice.
  program->OnStyleChanged = [&first] { delete std::exchange(first, nullptr); };
  panel.SetDisplayStyle(TDisplayStyle::dsBlue);
  EXPECT_EQ(nullptr, first) << "the program ran";
  // The label's colour shows that the style reached it: a walk that stopped or lost its place when
  // the other child went would leave the old colour here.
  EXPECT_EQ(blue, last->Font().Color()) << "the child after the freed one";
  EXPECT_EQ(0, watch.Touches());
}

TEST_F(Plate, ChildrenAndReadouts) {
  EXPECT_EQ(P->Width(), 724);
  EXPECT_EQ(P->Height(), 50);
  // The readouts are 14 pixels high (20 - 6), the height at which a display keeps its own colour
  // when the plate's scheme changes.
  EXPECT_EQ(P->CoreNamePanel()->BoundsRect(), (RECT{155, 6, 655, 20}));
  EXPECT_EQ(P->JtagPanel()->BoundsRect(), (RECT{75, 6, 110, 20}));
  // The title is placed from the far edges: 310 to 50 pixels from the right, and from 20 to 6
  // pixels above the bottom, so a height of 50 gives 30 and 44.
  EXPECT_EQ(P->TitleLabel()->BoundsRect(), (RECT{724 - 310, 30, 724 - 50, 44}));
  EXPECT_EQ(P->CoreNameLabel()->Caption(), L"CoreName");
  // A TColor holds blue, green and red from the high byte down, so 0x0000E6 is a red of 230 with
  // no green or blue.
  EXPECT_EQ(P->CoreNameLabel()->Font().Color(), 0x0000E6);
  // 14-pixel readouts keep their red LED colour whatever the scheme.
  EXPECT_EQ(P->CoreNamePanel()->DisplayStyle(), TDisplayStyle::dsRedLed);
  EXPECT_EQ(P->JtagLabel()->Caption(), L"-1");
  P->SetJtagID(2);
  EXPECT_EQ(P->JtagLabel()->Caption(), L"2");
  // Zero counts as a port that has been set. From then on the readout shows port and JTAG number
  // together, so port 0 with number 2 reads "0/2", where before only the "2" stood.
  P->SetPortID(0);
  EXPECT_EQ(P->JtagLabel()->Caption(), L"0/2");
  P->SetCoreName(L"Cortex-M3");
  EXPECT_EQ(P->CoreNameLabel()->Caption(), L"Cortex-M3");
}

namespace {

// A plate whose design is read from a form stream: sized while loading.
class TPlateReadFromAStream : public TInstrumentBackgroundPanel {
public:
  using TInstrumentBackgroundPanel::TInstrumentBackgroundPanel;
  // Sizes given between BeginReading and EndReading reach the plate while it counts as loading,
  // which is the path a form stream takes. The test has to call the two in this order around
  // SetBounds.
  void BeginReading() { SetComponentState(csLoading, true); }
  void EndReading() {
    // The flag is cleared before Loaded runs, so the plate no longer counts as loading when it
    // does its work there.
    SetComponentState(csLoading, false);
    Loaded();
  }
};

}  // namespace

// The title keeps its distances to the right and bottom edges however the
// plate got its size: made in code, or read at another size than its own.
TEST_F(Plate, TheTitleKeepsToTheRightAndBottomEdges) {
  auto* read = new TPlateReadFromAStream(Form.get());
  read->BeginReading();
  read->SetParent(Form.get());
  // The size comes while the plate is loading and differs from the 724 x 50 it is made with, so
  // the title's distances must not be worked out from a half-read state.
  read->SetBounds(0, 70, 1000, 60);
  read->EndReading();
  // The same size as the other plate's, but set on a finished plate, so both can be held to one
  // expected title rectangle.
  P->SetBounds(0, 0, 1000, 60);
  for (TInstrumentBackgroundPanel* plate : {static_cast<TInstrumentBackgroundPanel*>(P),
                                            static_cast<TInstrumentBackgroundPanel*>(read)}) {
    SCOPED_TRACE(plate == P ? "made in code" : "read from a stream");
    // The distances are those of the 724 x 50 plate: a height of 60 puts the title from 60 - 20 =
    // 40 to 60 - 6 = 54.
    EXPECT_EQ(plate->TitleLabel()->BoundsRect(), (RECT{1000 - 310, 40, 1000 - 50, 54}));
    // A second resize shows that neither way of making the plate leaves a wrong distance behind:
    // at a height of 70 the title lies from 50 to 64, still 14 pixels high.
    plate->SetBounds(plate->Left(), plate->Top(), 900, 70);
    EXPECT_EQ(plate->TitleLabel()->BoundsRect(), (RECT{900 - 310, 50, 900 - 50, 64}));
  }
}

TEST_F(Plate, PrimarySwitchesLampAndReadoutFont) {
  // PrimaryLamp hands out a more general type, and Checked belongs to the check box, hence the
  // cast.
  auto* lamp = static_cast<TInstrumentCheckBox*>(P->PrimaryLamp());
  P->SetPrimary(true);
  EXPECT_TRUE(lamp->Checked());
  EXPECT_EQ(P->CoreNameLabel()->Font().Style(), TFontStyles(fsBold));
  // The primary readout is a brighter red: the red byte rises from 0xE6 to 0xFF, with a little
  // green and blue added. Switching Primary off again has to bring back the old colour as well as
  // the plain font.
  EXPECT_EQ(P->JtagLabel()->Font().Color(), 0x1018FF);
  P->SetPrimary(false);
  EXPECT_FALSE(lamp->Checked());
  EXPECT_EQ(P->CoreNameLabel()->Font().Style(), 0u);
  EXPECT_EQ(P->JtagLabel()->Font().Color(), 0x0000E6);
}

// Only what belongs to the core's name goes: the readout window, its caption and the primary lamp.
// The JTAG readout beside them stays.
TEST_F(Plate, ShowCoreNameHidesWindowCaptionAndLamp) {
  P->SetShowCoreName(false);
  EXPECT_FALSE(P->CoreNamePanel()->Visible());
  EXPECT_FALSE(P->CoreNameCaption()->Visible());
  EXPECT_FALSE(P->PrimaryLamp()->Visible());
  EXPECT_TRUE(P->JtagPanel()->Visible());
}

TEST_F(Plate, GroovesAndHolesInThePicture) {
  PaintPlate();
  TBitmap& pic = P->Bitmap();
  ASSERT_EQ(pic.Width(), 724);
  // The top, middle and bottom rows of a plate 50 pixels high, so a groove that stopped short of
  // either edge would be noticed.
  for (int y : {0, 25, 49}) {
    EXPECT_EQ(PixelAt(pic, 38, y), clBlack);
    // The right groove mirrors the left one: 724 - 39 = 685 is as far from the last column, 723,
    // as 38 is from column 0.
    EXPECT_EQ(PixelAt(pic, 724 - 39, y), clBlack);
    // The groove has relief: the column to its left is darker than the one to its right.
    EXPECT_LT(Red(PixelAt(pic, 37, y)), Red(PixelAt(pic, 39, y)));
  }
  // The colour is copied out now because the next build changes the picture it is read from.
  TColor withHole = PixelAt(pic, 11, 10);
  // Both pictures start from the same seed. Otherwise the random part of the picture could change
  // this pixel by itself, and the test would pass with the hole still drawn.
  SetRandSeed(42);
  P->SetShowMountingHoles(false);
  PaintPlate();
  EXPECT_NE(PixelAt(P->Bitmap(), 11, 10), withHole);
}

TEST_F(Plate, RebuildsOnlyWhenACauseSaysSo) {
  PaintPlate();
  const int built = P->BackgroundBuildCount();
  PaintPlate();
  EXPECT_EQ(P->BackgroundBuildCount(), built);
  // A plate label's new text is baked in: the plate rebuilds.
  P->CoreNameCaption()->SetCaption(L"CPU");
  // A changed caption only marks the picture as out of date. The build waits for the next paint,
  // which is why the count is compared after PaintPlate and rises by exactly one.
  EXPECT_FALSE(P->BackgroundValid());
  PaintPlate();
  EXPECT_EQ(P->BackgroundBuildCount(), built + 1);
  // A new size is a cause of its own. The new picture is 600 wide and its right groove has moved
  // along with the edge, to column 561.
  P->SetBounds(0, 0, 600, 50);
  PaintPlate();
  EXPECT_EQ(P->BackgroundBuildCount(), built + 2);
  EXPECT_EQ(P->Bitmap().Width(), 600);
  EXPECT_EQ(PixelAt(P->Bitmap(), 600 - 39, 30), clBlack);
}

TEST_F(Plate, LabelsOnThePlateAreBakedNotPainted) {
  auto* label = new TInstrumentLabel(Form.get());
  // With automatic sizing on, the caption would set the label's size, and the 100 x 14 rectangle
  // compared below would no longer be the label's.
  label->SetAutoSize(false);
  label->SetBounds(200, 25, 100, 14);
  label->SetCaption(L"STATUS");
  label->SetParent(P);
  // The same seed is set before each of the two builds, so the plate under the label comes out
  // alike and any differing pixel is due to the label.
  SetRandSeed(5);
  PaintPlate();
  RECT spot{200, 25, 300, 39};
  TBitmap bare;
  MakeCanvas(bare, 724, 50, clBlack);
  // The picture is copied because the rebuild after hiding the label replaces what P->Bitmap()
  // shows.
  bare.Canvas().CopyRect(RECT{0, 0, 724, 50}, P->Bitmap().Canvas(), RECT{0, 0, 724, 50});
  // Hiding the label takes it out of the picture: the plate rebuilds, and
  // differs exactly where the label was.
  ASSERT_TRUE(P->BackgroundValid());
  label->SetVisible(false);
  EXPECT_FALSE(P->BackgroundValid());
  SetRandSeed(5);
  PaintPlate();
  int differ = 0;
  for (int y = spot.top; y < spot.bottom; ++y)
    for (int x = spot.left; x < spot.right; ++x) differ += PixelAt(bare, x, y) != PixelAt(P->Bitmap(), x, y);
  // More than 20 of the label's 1400 pixels must change. That is enough to prove that text was
  // there without depending on the exact shape of the letters.
  EXPECT_GT(differ, 20);
}

// ---- Baked widgets follow every change that shows

// How many pixels of the two pictures differ inside R.
int ChangedPixels(TBitmap& before, TBitmap& after, const RECT& r) {
  // The right and bottom edges are left out, as is usual for a RECT, and each unequal pair adds
  // one. Both pictures must cover the whole of R.
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) n += PixelAt(before, x, y) != PixelAt(after, x, y);
  return n;
}

TEST_F(Plate, AMovedOrRestyledWidgetShowsInThePlatesPictureWhereAndAsItIsNow) {
  // A centred label "STATUS" and a lamp captioned "STATUS", each alone on the
  // plate at (200, 25); the picture is built from one seed before and after.
  struct Case {
    const char* Name;
    // True puts a lamp on the plate, false a label. Change may cast its control to the matching
    // class, so the two have to agree.
    bool Box;
    std::function<void(TControl&)> Change;
    // Was and Now are where pixels must change, and they are equal when the widget stays in place.
    // Widening the centred label to 200 moves its middle from 250 to 300, so Now is the half from
    // 300 to 400. The alignment cases look only at the side the text or glyph leaves and the side
    // it goes to.
    RECT Was, Now;
  } cases[] = {
      {"label moved", false, [](TControl& c) { c.SetBounds(400, 25, 100, 14); }, {200, 25, 300, 39},
       {400, 25, 500, 39}},
      {"label widened", false, [](TControl& c) { c.SetWidth(200); }, {200, 25, 300, 39}, {300, 25, 400, 39}},
      {"label font colour", false, [](TControl& c) { c.Font().SetColor(clRed); }, {200, 25, 300, 39},
       {200, 25, 300, 39}},
      {"label alignment", false,
       [](TControl& c) { static_cast<TInstrumentLabel&>(c).SetAlignment(TAlignment::taRightJustify); },
       {200, 25, 250, 39}, {250, 25, 300, 39}},
      {"lamp moved", true, [](TControl& c) { c.SetBounds(400, 25, 100, 17); }, {200, 25, 300, 42},
       {400, 25, 500, 42}},
      {"lamp font colour", true, [](TControl& c) { c.Font().SetColor(clRed); }, {200, 25, 300, 42},
       {200, 25, 300, 42}},
      {"lamp caption", true, [](TControl& c) { c.SetCaption(L"RESET"); }, {200, 25, 300, 42}, {200, 25, 300, 42}},
      {"lamp alignment", true,
       [](TControl& c) { static_cast<TInstrumentCheckBox&>(c).SetAlignment(TAlignment::taLeftJustify); },
       {200, 25, 220, 42}, {280, 25, 300, 42}},
  };
  for (const Case& c : cases) {
    TControl* widget;
    if (c.Box) {
      auto* box = new TInstrumentCheckBox(Form.get());
      box->SetBounds(200, 25, 100, 17);
      box->SetCaption(L"STATUS");
      widget = box;
    } else {
      auto* label = new TInstrumentLabel(Form.get());
      label->SetAutoSize(false);
      label->SetAlignment(TAlignment::taCenter);
      label->SetBounds(200, 25, 100, 14);
      label->SetCaption(L"STATUS");
      widget = label;
    }
    widget->SetParent(P);
    // A new picture is asked for explicitly, so the paint that follows really builds one from the
    // seed set next and does not show one left over from an earlier case.
    P->UpdateBackgroundImage();
    SetRandSeed(5);
    PaintPlate();
    TBitmap before;
    MakeCanvas(before, 724, 50, clBlack);
    before.Canvas().CopyRect(RECT{0, 0, 724, 50}, P->Bitmap().Canvas(), RECT{0, 0, 724, 50});
    // Without a valid picture at this point, finding it invalid after the change would prove
    // nothing about the change.
    ASSERT_TRUE(P->BackgroundValid()) << c.Name;
    c.Change(*widget);
    EXPECT_FALSE(P->BackgroundValid()) << c.Name;
    // The seed is set again for the second build. With another one the plate's random part would
    // differ as well, and could reach the 20 pixels without the widget having moved.
    SetRandSeed(5);
    PaintPlate();
    EXPECT_GT(ChangedPixels(before, P->Bitmap(), c.Was), 20) << c.Name << ": where it was";
    EXPECT_GT(ChangedPixels(before, P->Bitmap(), c.Now), 20) << c.Name << ": where it is";
    // The next case needs the plate to itself: a widget left behind would be baked into that
    // case's pictures too.
    delete widget;
  }
}

// A label "STATUS" inside a plain see-through panel on the plate (and that
// panel inside another): moving or hiding a panel takes the label with it
// in the plate's picture, however deep the panel lies.
TEST_F(Plate, ALabelInAPlainPanelFollowsThatPanelInThePlatesPicture) {
  struct Case {
    const char* Name;
    bool Nested;
    std::function<void(TPanel&)> Change;
    // The rectangles are in the plate's coordinates and describe the label, not the panel. Moving
    // the panel by 200 takes the label from 200 to 400, while for a hidden panel there is just the
    // one place to look at.
    RECT Was, Now;
  } cases[] = {
      {"panel moved", false, [](TPanel& p) { p.SetBounds(p.Left() + 200, p.Top(), p.Width(), p.Height()); },
       {200, 25, 300, 39}, {400, 25, 500, 39}},
      {"panel hidden", false, [](TPanel& p) { p.SetVisible(false); }, {200, 25, 300, 39}, {200, 25, 300, 39}},
      {"inner panel moved", true, [](TPanel& p) { p.SetBounds(p.Left() + 200, p.Top(), p.Width(), p.Height()); },
       {200, 25, 300, 39}, {400, 25, 500, 39}},
  };
  for (const Case& c : cases) {
    auto* outer = new TPanel(Form.get());
    outer->SetParentBackground(true);
    outer->SetBevelOuter(TBevelCut::bvNone);
    // Both layouts put the label at (200, 25) on the plate: 200 + 0 across when the panel is
    // alone, 100 + 100 + 0 when nested, and 10 + 15 down in both. The nested outer panel is 500
    // wide so that the inner one, moved from 100 to 300, still fits inside it.
    outer->SetBounds(c.Nested ? 100 : 200, 10, c.Nested ? 500 : 150, 35);
    outer->SetParent(P);
    TPanel* moved = outer;
    if (c.Nested) {
      moved = new TPanel(Form.get());
      moved->SetParentBackground(true);
      moved->SetBevelOuter(TBevelCut::bvNone);
      moved->SetBounds(100, 0, 150, 35);
      moved->SetParent(outer);
    }
    auto* label = new TInstrumentLabel(Form.get());
    label->SetAutoSize(false);
    label->SetAlignment(TAlignment::taCenter);
    label->SetBounds(0, 15, 100, 14);
    label->SetCaption(L"STATUS");
    label->SetParent(moved);
    P->UpdateBackgroundImage();
    SetRandSeed(5);
    PaintPlate();
    TBitmap before;
    MakeCanvas(before, 724, 50, clBlack);
    before.Canvas().CopyRect(RECT{0, 0, 724, 50}, P->Bitmap().Canvas(), RECT{0, 0, 724, 50});
    // Only the panel is changed and the label is never touched, so the plate has to learn of the
    // change from a control that is not itself baked in.
    c.Change(*moved);
    SetRandSeed(5);
    PaintPlate();
    EXPECT_GT(ChangedPixels(before, P->Bitmap(), c.Was), 20) << c.Name << ": where it was";
    EXPECT_GT(ChangedPixels(before, P->Bitmap(), c.Now), 20) << c.Name << ": where it is";
    delete outer;
  }
}

TEST_F(Plate, AnAutoSizedLabelMeasuresItsAmpersandOnceTheAcceleratorShowsNoMore) {
  // "&Reset" with the accelerator shown is narrower than its five letters and
  // the ampersand drawn as they are: switched off, the label grows to them.
  auto check = [&](auto* label, auto* fresh, const char* kind) {
    // This label has the accelerator off before it gets its caption, so its size is measured right
    // from the start and serves as the size the other one must reach.
    fresh->SetShowAccelChar(false);
    for (TCustomLabel* l : {static_cast<TCustomLabel*>(label), static_cast<TCustomLabel*>(fresh)}) {
      l->SetParent(P);
      l->SetCaption(L"&Reset");
    }
    const int shown = label->Width();
    // The two widths have to differ beforehand, or the label could match in the end without having
    // been measured again.
    ASSERT_LT(shown, fresh->Width()) << kind;
    // The plate's picture is brought up to date here, before the switch. The check after both
    // calls can then put an invalid picture down to the plate label's change.
    PaintPlate();
    label->SetShowAccelChar(false);
    EXPECT_EQ(fresh->Width(), label->Width()) << kind;
    EXPECT_EQ(fresh->Height(), label->Height()) << kind;
  };
  check(new TLabel(Form.get()), new TLabel(Form.get()), "plain label");
  check(new TInstrumentLabel(Form.get()), new TInstrumentLabel(Form.get()), "plate label");
  EXPECT_FALSE(P->BackgroundValid()) << "the plate label's new look is baked in";
}

// A label whose form is being designed.
class DesignedLabel : public TInstrumentLabel {
public:
  using TInstrumentLabel::TInstrumentLabel;
  void SetDesigning(bool on) { SetComponentState(csDesigning, on); }
};

TEST_F(Plate, ALabelOnThePlatePaintsItselfOnlyWhileDesigned) {
  auto* label = new DesignedLabel(Form.get());
  label->SetAutoSize(false);
  label->SetBounds(200, 25, 100, 14);
  label->SetCaption(L"STATUS");
  label->SetParent(P);
  // Counts the pixels the label draws when it is asked to paint itself on a black bitmap of its
  // own size. Zero means it left the bitmap untouched.
  auto painted = [&] {
    TBitmap own;
    MakeCanvas(own, label->Width(), label->Height(), clBlack);
    label->PaintTo(own.Canvas().Handle());
    return InkIn(own, clBlack, RECT{0, 0, label->Width(), label->Height()});
  };
  EXPECT_EQ(0, painted()) << "at run time it lives in the plate's picture";
  label->SetDesigning(true);
  EXPECT_GT(painted(), 10) << "designed, it is seen and can be picked";
}

TEST_F(Plate, HidingABakedCheckBoxRebuildsThePicture) {
  auto* box = new TInstrumentCheckBox(Form.get());
  box->SetBounds(300, 30, 60, 17);
  box->SetParent(P);
  PaintPlate();
  ASSERT_TRUE(P->BackgroundValid());
  box->SetVisible(false);
  EXPECT_FALSE(P->BackgroundValid());
  // The picture has to be valid again before the box is shown. Without this paint it would still
  // be invalid from the hiding, and the last check would say nothing about showing.
  PaintPlate();
  box->SetVisible(true);
  EXPECT_FALSE(P->BackgroundValid());
}

// The ARM panel's Polling switch and Running lamp on a plate of their own.
struct LampPlate {
  TInstrumentBackgroundPanel* Plate;
  TInstrumentCheckBox* Switch;
  TInstrumentCheckBox* Lamp;
  // The plate and its two boxes belong to the form, so a LampPlate is only a set of pointers and
  // may go out of scope before them. Two of them built with the same states and painted from the
  // same seed should give the same picture.
  LampPlate(TForm& form, bool switchOn, bool lampOn) {
    Plate = new TInstrumentBackgroundPanel(&form);
    Plate->SetBounds(0, 0, 724, 108);
    Plate->SetStyle(TInstrumentPanelStyle::ipsDarkGray);
    Plate->SetParent(&form);
    Switch = Add(Box(138, 78, 66, 17), L"Polling", switchOn);
    Lamp = Add(Box(300, 78, 17, 17), L"", lampOn);
    // Disabled, the lamp takes no clicks from the user, so its state changes from code alone.
    Lamp->SetEnabled(false);
  }
  static RECT Box(int left, int top, int width, int height) { return RECT{left, top, left + width, top + height}; }
  TInstrumentCheckBox* Add(const RECT& r, const wchar_t* caption, bool checked) {
    // The box gets the plate's owner as its own, so the form frees both, while the plate is its
    // parent and shows it.
    auto* box = new TInstrumentCheckBox(Plate->Owner());
    box->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
    box->SetGlyphStyle(TInstrumentCheckStyle::icsGreen);
    box->SetCaption(caption);
    box->SetChecked(checked);
    box->SetParent(Plate);
    return box;
  }
  // What the plate shows, its picture built now from Seed when it needs building.
  void Shown(TBitmap& bitmap, int seed) {
    SetRandSeed(seed);
    PaintInto(*Plate, bitmap);
  }
};

// How many pixels of the two pictures differ inside R.
int Differing(TBitmap& a, TBitmap& b, const RECT& r) {
  // A comparison counts as 0 or 1, so the sum is the number of differing pixels. The right and
  // bottom edges of R are not included.
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) n += PixelAt(a, x, y) != PixelAt(b, x, y);
  return n;
}

TEST_F(Plate, ALampSwitchedShowsWhatAPlateBuiltInItsNewStateShows) {
  LampPlate lamps(*Form, true, true);
  TBitmap before;
  lamps.Shown(before, 7);
  // The user clicks the Polling box off; the plate then shows what one built
  // with it off does. The click's own painting may build the picture, so from
  // the seed the comparison uses, once what was waiting to be painted is.
  {
    testsupport::TUserHand hand;
    // In the plate's coordinates the Polling box covers 138 to 204 across and 78 to 95 down, so
    // (140, 86) lies just inside its left edge, halfway down.
    testsupport::MoveMouseTo(lamps.Plate->ClientToScreen(POINT{140, 86}));
    testsupport::Settle();
    SetRandSeed(7);
    testsupport::MouseDown();
    testsupport::MouseUp();
  }
  ASSERT_FALSE(lamps.Switch->Checked());
  TBitmap clicked, wanted;
  lamps.Shown(clicked, 7);
  // A second plate, built with the switch off from the beginning, says what the clicked one should
  // look like. Comparing whole plates finds leftovers of the old state anywhere, not just inside
  // the box.
  LampPlate off(*Form, false, true);
  off.Shown(wanted, 7);
  const RECT all{0, 0, 724, 108};
  EXPECT_EQ(0, Differing(clicked, wanted, all));
  // This keeps the comparison above from passing emptily: had the switch never been drawn, the
  // clicked and the wanted picture would be equal too.
  EXPECT_GT(Differing(before, wanted, all), 0) << "the switch shows its new state";
  // The Running lamp is put out from code.
  lamps.Lamp->SetChecked(false);
  TBitmap outLamp, bothOff;
  lamps.Shown(outLamp, 7);
  // Both are off here because the click has already switched Polling off and the line above put
  // out the lamp.
  LampPlate dark(*Form, false, false);
  dark.Shown(bothOff, 7);
  EXPECT_EQ(0, Differing(outLamp, bothOff, all));
}

// Two clicks of the user's at Point of Control, the second within the
// double-click time, so that the system makes it a double click.
void ClickTwiceQuickly(TControl& control, POINT point) {
  testsupport::TUserHand hand;
  // A failed ASSERT leaves only this helper, not the test that called it. The caller goes on to
  // its own checks, so a pair that was too slow may be followed by further failures about the
  // counts.
  ASSERT_TRUE(testsupport::ClickTwiceQuicklyAt(control.ClientToScreen(point))) << "too slow for a double click";
}

// A quick second click is a click of its own wherever a double click means
// nothing: on every control without an OnDblClick handler, windowless or not.
// With a handler a control hears a double click, unless it takes none at all
// (the switch, the image button); a button still clicks on the second press.
// A radio button clicks once however it is clicked: only the press that
// checks it does, and the second leaves it checked.
TEST(QuickSecondClick, IsAClickUnlessTheControlHasAUseForADoubleClick) {
  auto form = MakeForm();
  LampPlate lamps(*form, true, false);
  auto* chevron = new TXPTransButton(form.get(), L"XPCOLLAPSESECTION", true);
  // Only the place is given; the button keeps the width and height it took from its image.
  chevron->SetBounds(20, 150, chevron->Width(), chevron->Height());
  chevron->SetParent(form.get());
  auto* panel = new TPanel(form.get());
  panel->SetBounds(100, 150, 100, 50);
  panel->SetParent(form.get());
  auto* label = new TLabel(form.get());
  label->SetCaption(L"Label");
  label->SetBounds(300, 150, 60, 20);
  label->SetParent(form.get());
  auto* key = new TInstrumentButton(form.get());
  key->SetBounds(400, 150, 60, 24);
  key->SetParent(form.get());
  auto* heldKey = new TInstrumentButton(form.get());
  heldKey->SetBounds(400, 180, 60, 24);
  // The group comes before Down, since a speed button stays down only as a member of a group.
  heldKey->SetGroupIndex(1);
  heldKey->SetDown(true);
  heldKey->SetParent(form.get());
  auto* button = new TXPBitBtn(form.get());
  button->SetBounds(500, 150, 75, 25);
  button->SetParent(form.get());
  auto* check = new TXPCheckBox(form.get());
  check->SetBounds(600, 150, 90, 20);
  check->SetParent(form.get());
  auto* radio = new TXPRadioButton(form.get());
  radio->SetBounds(20, 210, 90, 20);
  radio->SetParent(form.get());
  auto* otherRadio = new TXPRadioButton(form.get());
  otherRadio->SetBounds(20, 240, 90, 20);
  otherRadio->SetParent(form.get());
  auto* group = new TXPGroupBox(form.get());
  group->SetBounds(130, 210, 100, 60);
  group->SetParent(form.get());
  auto* progress = new TXPProgressBar(form.get());
  progress->SetBounds(250, 220, 100, 20);
  progress->SetParent(form.get());
  auto* styledLabel = new TXPLabel(form.get());
  styledLabel->SetCaption(L"Styled label");
  styledLabel->SetBounds(370, 220, 80, 20);
  styledLabel->SetParent(form.get());
  auto* styledPanel = new TXPExtPanel(form.get());
  styledPanel->SetBounds(470, 210, 100, 60);
  styledPanel->SetParent(form.get());
  auto* pages = new TWinXPPageControl(form.get());
  pages->SetBounds(590, 190, 100, 80);
  pages->SetParent(form.get());
  auto* sheet = new TWinXPTabSheet(form.get());
  sheet->SetCaption(L"Sheet");
  sheet->SetPageControl(pages);
  auto* sections = new TXPSectionsPanel(form.get());
  sections->SetBounds(700, 150, 90, 110);
  sections->SetParent(form.get());
  TXPCustomSection* section = sections->AddNewSection();
  struct Case {
    const char* What;
    TControl* Control;
    POINT At;
    // The counts tell what the second press does when there is a handler: 1 and 1 means it is
    // heard only as a double click, 2 and 1 as a click as well, 2 and 0 only as a click.
    int Clicks, DblClicks;  // with a handler
    // Two clicks are the rule, and the radio button is the one case that sets 1, because its
    // second press finds it already checked.
    int ClicksWithout = 2;  // without one
    // The radio button needs this before each pair: checking its neighbour unchecks it, so that
    // the first press has something to change. Otherwise the second pair would give no click at
    // all.
    std::function<void()> Before = [] {};
  } cases[] = {
      {"the Polling switch", lamps.Switch, {2, 8}, 2, 0},
      {"an inverting image button", chevron, {chevron->Width() / 2, chevron->Height() / 2}, 2, 0},
      {"a panel", panel, {50, 25}, 1, 1},
      {"a label", label, {5, 5}, 1, 1},
      {"a speed button", key, {30, 12}, 2, 1},
      {"a speed button held down in its group", heldKey, {30, 12}, 2, 1},
      {"a styled button", button, {37, 12}, 2, 1},
      {"a styled check box", check, {8, 10}, 2, 1},
      {"a radio button", radio, {8, 10}, 1, 1, 1, [&] { otherRadio->SetChecked(true); }},
      {"a styled group box", group, {50, 40}, 1, 1},
      {"a styled progress bar", progress, {50, 10}, 1, 1},
      {"a styled label", styledLabel, {5, 5}, 1, 1},
      {"a styled panel", styledPanel, {50, 40}, 1, 1},
      {"a tab sheet", sheet, {sheet->Width() / 2, sheet->Height() / 2}, 1, 1},
      {"a section", section, {section->Width() / 2, section->Height() / 2}, 1, 1},
  };
  for (const Case& c : cases) {
    // Each control gets two pairs, so four clicks in all. The checks after the loop rest on that:
    // four flips bring the switch, the image button and the check box back to where they started.
    for (const bool handler : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.What << (handler ? " with OnDblClick" : " without OnDblClick"));
      // This runs before the counting handlers are set, so events it causes are not counted as the
      // user's.
      c.Before();
      int clicks = 0, dblClicks = 0;
      c.Control->OnClick = [&](TObject*) { ++clicks; };
      c.Control->OnDblClick = nullptr;
      if (handler) c.Control->OnDblClick = [&](TObject*) { ++dblClicks; };
      // A pair of its own: where the last pair's lay, after the double-click time.
      testsupport::MoveMouseTo(c.Control->ClientToScreen(c.At));
      testsupport::WaitOutDoubleClick();
      ClickTwiceQuickly(*c.Control, c.At);
      EXPECT_EQ(clicks, handler ? c.Clicks : c.ClicksWithout);
      EXPECT_EQ(dblClicks, handler ? c.DblClicks : 0);
      // The handlers refer to counters that live only for this round, so they are taken off before
      // Settle handles any messages still waiting and before the counters go.
      c.Control->OnClick = nullptr;
      c.Control->OnDblClick = nullptr;
      testsupport::Settle();
    }
  }
  EXPECT_TRUE(lamps.Switch->Checked()) << "four clicks: back on";
  EXPECT_FALSE(chevron->Inverted()) << "four clicks: turned back";
  EXPECT_FALSE(check->Checked()) << "four clicks: unchecked again";
  EXPECT_TRUE(radio->Checked());
  EXPECT_FALSE(otherRadio->Checked()) << "the radio button took the check from its neighbour";
}

TEST(InstrumentPanels, DisplaysFollowTheSchemeOnlyWhenTallEnough) {
  auto form = MakeForm();
  auto* plate = new TInstrumentBackgroundPanel(form.get());
  plate->SetBounds(0, 0, 724, 120);
  plate->SetParent(form.get());
  auto* low = new TInstrumentPanel(form.get());
  low->SetBounds(50, 60, 100, 14);
  // The colour is set before following is switched on, because setting a colour switches following
  // off, as the tall display shows further down. In the other order this display would stay red
  // for that reason and not because of its height.
  low->SetDisplayStyle(TDisplayStyle::dsRedLed);
  low->SetParentDisplayStyle(true);
  low->SetParent(plate);
  auto* tall = new TInstrumentPanel(form.get());
  // At a height of 41 this display is tall enough to follow the plate. Nothing here tells it to,
  // so the checks below also show that following is the default.
  tall->SetBounds(200, 60, 100, 41);
  tall->SetParent(plate);
  auto* inside = new TInstrumentLabel(form.get());
  inside->SetParent(tall);
  plate->SetStyle(TInstrumentPanelStyle::ipsGrayBlue);
  EXPECT_EQ(low->DisplayStyle(), TDisplayStyle::dsRedLed);
  EXPECT_EQ(tall->DisplayStyle(), TDisplayStyle::dsBlue);
  EXPECT_TRUE(tall->ParentDisplayStyle());
  // The colour passes down two levels: the plate's scheme changes the display, and the display
  // hands its new colour to the label in it.
  EXPECT_EQ(inside->Font().Color(), InstrumentLabelColor(TDisplayStyle::dsBlue));
  // An explicit colour stops the following.
  tall->SetDisplayStyle(TDisplayStyle::dsGreen);
  EXPECT_FALSE(tall->ParentDisplayStyle());
  EXPECT_EQ(inside->Font().Color(), InstrumentLabelColor(TDisplayStyle::dsGreen));
  // A second change of scheme proves that the display has really stopped following and was not
  // merely given another colour for the moment.
  plate->SetStyle(TInstrumentPanelStyle::ipsLightGray);
  EXPECT_EQ(tall->DisplayStyle(), TDisplayStyle::dsGreen);
  // A label moved into a red LED display takes its colour.
  auto* moved = new TInstrumentLabel(form.get());
  moved->SetParent(low);
  EXPECT_EQ(moved->Font().Color(), 0x0000FF);
}

TEST(InstrumentPanels, LookupsStopAtDisplaysUnlessTold) {
  auto form = MakeForm();
  auto* plate = new TInstrumentBackgroundPanel(form.get());
  plate->SetParent(form.get());
  auto* display = new TInstrumentPanel(form.get());
  display->SetParent(plate);
  auto* label = new TInstrumentLabel(form.get());
  label->SetParent(display);
  // The label sits in a display, which sits on the plate. With true the search goes on past the
  // display and finds the plate; with false it ends at the display and answers null.
  EXPECT_EQ(FindInstrumentBackgroundPanel(label, true), plate);
  EXPECT_EQ(FindInstrumentBackgroundPanel(label, false), nullptr);
  EXPECT_EQ(FindInstrumentPanel(label), display);
  EXPECT_EQ(FindInstrumentBackgroundPanel(nullptr, true), nullptr);
  // The widgets' interfaces count nothing.
  IInstrumentPrePaint* pre = Supports<IInstrumentPrePaint>(label, IInstrumentPrePaint::Iid);
  ASSERT_NE(pre, nullptr);
  pre->AddRef();
  // Release answers the same fixed value although AddRef came just before it, so no count is kept.
  // The widget's life belongs to its owner, and an interface pointer to it does not keep it alive.
  EXPECT_EQ(pre->Release(), ULONG(-1));
  // The two kinds of widget differ here: a label takes part before the plate's painting is done, a
  // display after it, and asking for the interface a widget lacks gives null.
  EXPECT_EQ(Supports<IInstrumentPostPaint>(label, IInstrumentPostPaint::Iid), nullptr);
  EXPECT_NE(Supports<IInstrumentPostPaint>(display, IInstrumentPostPaint::Iid), nullptr);
  void* viaQuery = nullptr;
  EXPECT_EQ(pre->QueryInterface(IInstrumentDisplayClient::Iid, &viaQuery), S_OK);
  EXPECT_NE(viaQuery, nullptr);
}

TEST(InstrumentLabels, CaptionColourAndDisabledSize) {
  auto form = MakeForm();
  auto* plate = new TInstrumentBackgroundPanel(form.get());
  plate->SetParent(form.get());
  plate->SetStyle(TInstrumentPanelStyle::ipsDarkGray);
  auto* caption = new TInstrumentCaption(form.get());
  caption->SetParent(plate);
  // A colour holds whole channel values, so scaling by 1.2 and then by 1.1 need not give what a
  // single scaling by 1.32 would. The expected value therefore takes the same two steps.
  EXPECT_EQ(caption->HeadingTextColor(), ScaleColor(ScaleColor(0x847C7C, 1.2), 1.1));
  auto* label = new TInstrumentLabel(form.get());
  label->SetCaption(L"PC");
  label->SetParent(form.get());
  const int w = label->Width(), h = label->Height();
  label->SetEnabled(false);
  // The label sizes itself to its text and needs one pixel more each way when disabled, so a
  // change of Enabled has to measure it again.
  EXPECT_EQ(label->Width(), w + 1);
  EXPECT_EQ(label->Height(), h + 1);
}

// A heading whose text fills its caption: baked into the plate's picture, its
// dark bar and end piece stay within the caption, and the plate beside it
// shows no more of them than beside a short heading.
TEST(InstrumentLabels, ACaptionsHeadingStaysWithinItInThePlatesPicture) {
  auto form = MakeForm();
  auto* plate = new TInstrumentBackgroundPanel(form.get());
  plate->SetBounds(0, 0, 500, 200);
  plate->SetParent(form.get());
  auto* caption = new TInstrumentCaption(form.get());
  caption->SetParent(plate);
  // The caption covers columns 10 to 109 and rows 40 to 53. The pixels looked at start at column
  // 110 and end before 150, in the same rows.
  caption->SetBounds(10, 40, 100, 14);
  // The plate's grey is far lighter than the heading's bar (0x202020).
  const auto darkBeside = [&] {
    TBitmap picture;
    // Painting the plate rebuilds its picture if the caption has changed since, so each call looks
    // at the heading as it is now.
    PaintInto(*plate, picture);
    int dark = 0;
    for (int y = 40; y < 54; ++y)
      for (int x = caption->Left() + caption->Width(); x < 150; ++x)
        dark += Red(styled_test::PixelAt(picture, x, y)) < 0x60;
    return dark;
  };
  caption->SetCaption(L"A");
  // A short heading gives the yardstick: no pixel of the bare plate may fall under the limit, or a
  // dark pixel beside the long heading could not be blamed on the heading.
  ASSERT_EQ(0, darkBeside());
  caption->SetCaption(L"Control status");
  EXPECT_EQ(0, darkBeside());
}

struct CheckBox : ::testing::Test {
  // The form comes first because members are initialised in the order they are declared, and the
  // box below needs it as its owner.
  std::unique_ptr<TForm> Form = MakeForm();
  TInstrumentCheckBox* Box = new TInstrumentCheckBox(Form.get());
  int Clicks = 0;
  CheckBox() {
    Box->SetParent(Form.get());
    Box->OnClick = [this](TObject*) { ++Clicks; };
  }
};

TEST_F(CheckBox, OneClickPerChangeFromCode) {
  Box->SetChecked(true);
  EXPECT_EQ(Clicks, 1);
  Box->SetChecked(true);
  EXPECT_EQ(Clicks, 1);
  // Enabled holds back the user, not the program: a disabled box still takes a new value from code
  // and announces it with OnClick.
  Box->SetEnabled(false);
  Box->SetChecked(false);
  EXPECT_EQ(Clicks, 2);
  EXPECT_FALSE(Box->Checked());
}

TEST_F(CheckBox, ReentryFromOnClickIsIgnored) {
  Box->OnClick = [this](TObject*) {
    ++Clicks;
    // The handler tries to turn the box straight back. Without a guard this would call the handler
    // again and again; with it the inner call does nothing, so the box stays checked after one
    // click.
    Box->SetChecked(!Box->Checked());
  };
  Box->SetChecked(true);
  EXPECT_EQ(Clicks, 1);
  EXPECT_TRUE(Box->Checked());
  // The guard is down again after a handler that raises.
  Box->OnClick = [](TObject*) { throw Exception(L"handler failed"); };
  EXPECT_THROW(Box->SetChecked(false), Exception);
  Box->OnClick = [this](TObject*) { ++Clicks; };
  // This works as a check on two things. The box must have kept the false value although its
  // handler raised, since otherwise true would be no change and no click would follow. The guard
  // must also be down, or the call would be ignored. Only then does the count go from 1 to 2.
  Box->SetChecked(true);
  EXPECT_EQ(Clicks, 2);
}

// A box whose announcement of a change raises still shows the value it took.
class TPaintCountingBox : public TInstrumentCheckBox {
public:
  using TInstrumentCheckBox::TInstrumentCheckBox;
  int Paints = 0;
  bool RefuseChange = false;

protected:
  void Paint() override {
    ++Paints;
    TInstrumentCheckBox::Paint();
  }
  void CheckStateChanged() override {
    // The exception rises from inside SetChecked, as it would from a descendant whose own reaction
    // to the change fails, and it comes at another point than an exception from OnClick.
    if (RefuseChange) throw Exception(L"change refused");
  }
};

// Whether a paint of Control is pending.
bool RepaintPending(TControl& control) {
  RECT update{};
  // A control with a window of its own is asked directly. FALSE keeps the query from erasing the
  // background, and the update region is left as it was, so asking does not alter the answer.
  if (auto* own = dynamic_cast<TWinControl*>(&control); own && own->HandleAllocated())
    return GetUpdateRect(own->Handle(), &update, FALSE) != 0;
  // A windowless control paints in its parent's window, so its pending paint shows as a part of
  // the parent's update rectangle that overlaps its bounds. Both are in the parent's client
  // coordinates. The control must have a parent.
  GetUpdateRect(control.Parent()->Handle(), &update, FALSE);
  const RECT bounds = control.BoundsRect();
  RECT both{};
  return IntersectRect(&both, &update, &bounds) != 0;
}

TEST(CheckBoxRepaint, ARaisingAnnouncementStillRepaintsTheLamp) {
  // One handler serves OnClick of the boxes and OnChange of the scroll bar alike. The cases that
  // use it capture it by reference, so it has to outlive the table.
  const auto refuse = [](TObject*) { throw Exception(L"handler failed"); };
  const struct {
    const char* Name;
    // Make builds the control with its failure already in place, Change gives it a new value, and
    // Changed tells whether it kept that value. The loop can thus treat lamps, check box and
    // scroll bar the same way.
    std::function<TControl*(TForm&)> Make;
    std::function<void(TControl&)> Change;
    std::function<bool(TControl&)> Changed;
  } cases[] = {
      {"lamp, OnClick raises",
       [&](TForm& f) -> TControl* {
         auto* box = new TPaintCountingBox(&f);
         box->OnClick = refuse;
         return box;
       },
       [](TControl& c) { static_cast<TPaintCountingBox&>(c).SetChecked(true); },
       [](TControl& c) { return static_cast<TPaintCountingBox&>(c).Checked(); }},
      {"lamp, CheckStateChanged raises",
       [](TForm& f) -> TControl* {
         auto* box = new TPaintCountingBox(&f);
         box->RefuseChange = true;
         return box;
       },
       [](TControl& c) { static_cast<TPaintCountingBox&>(c).SetChecked(true); },
       [](TControl& c) { return static_cast<TPaintCountingBox&>(c).Checked(); }},
      {"check box, OnClick raises",
       [&](TForm& f) -> TControl* {
         auto* box = new TXPCheckBox(&f);
         box->OnClick = refuse;
         return box;
       },
       [](TControl& c) { static_cast<TXPCheckBox&>(c).SetState(TCheckBoxState::cbChecked); },
       [](TControl& c) { return static_cast<TXPCheckBox&>(c).State() == TCheckBoxState::cbChecked; }},
      {"scroll bar, OnChange raises",
       [&](TForm& f) -> TControl* {
         auto* bar = new TXPScrollBar(&f);
         bar->OnChange = refuse;
         return bar;
       },
       [](TControl& c) { static_cast<TXPScrollBar&>(c).SetParams(50, 0, 100); },
       [](TControl& c) { return static_cast<TXPScrollBar&>(c).Position() == 50; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto form = MakeForm();
    TControl* control = c.Make(*form);
    control->SetBounds(10, 10, 150, 17);
    control->SetParent(form.get());
    // The paints that come with making and placing the control are let through first. One still
    // pending would make the last check pass whatever the change did.
    Pump(50);
    ASSERT_FALSE(RepaintPending(*control));
    // The exception has to reach the caller and must not be swallowed, and yet the value is kept
    // and the repaint asked for. All three checks belong together.
    EXPECT_THROW(c.Change(*control), Exception);
    EXPECT_TRUE(c.Changed(*control));
    EXPECT_TRUE(RepaintPending(*control)) << "the control shows the value it took";
  }
}

TEST_F(CheckBox, MouseClicksToggleUnlessReadOnly) {
  Box->SetBounds(10, 10, 150, 17);
  testsupport::TUserHand hand;
  const POINT at = Box->ClientToScreen(POINT{5, 5});
  testsupport::ClickAt(at);
  EXPECT_TRUE(Box->Checked());
  EXPECT_EQ(Clicks, 1);
  // Read-only stops the click altogether: the value stays and OnClick is not called either.
  Box->SetReadOnly(true);
  testsupport::ClickAt(at);
  EXPECT_TRUE(Box->Checked());
  EXPECT_EQ(Clicks, 1);
}

TEST(InstrumentChecks, KeyCapTakesThePlateHue) {
  auto hueOf = [](TInstrumentPanelStyle style) {
    TAlphaBitmap& glyph = InstrumentCheckGlyph(TInstrumentCheckStyle::icsButton, style);
    // The sample is the fifth pixel of the middle row: four pixels in, at four bytes each.
    auto* p = static_cast<const std::uint8_t*>(glyph.ScanLine(glyph.Height() / 2)) + 4 * 4;
    // The bitmap stores blue, green, red and alpha in that order, while a TColor has red in its
    // lowest byte, so the first and third bytes change places.
    return TColor(p[2] | (p[1] << 8) | (p[0] << 16));
  };
  TColor blue = hueOf(TInstrumentPanelStyle::ipsBlue), red = hueOf(TInstrumentPanelStyle::ipsDarkRed);
  // Only the balance of the colours is checked, not an exact shade: blue above red on the blue
  // plate, red above blue on the dark red one.
  EXPECT_GT((blue >> 16) & 0xFF, blue & 0xFF);
  EXPECT_GT(red & 0xFF, (red >> 16) & 0xFF);
  EXPECT_EQ(InstrumentCheckGlyph(TInstrumentCheckStyle::icsRed, TInstrumentPanelStyle::ipsBlue).Width(), 24);
  EXPECT_EQ(InstrumentCheckGlyph(TInstrumentCheckStyle::icsRectAmber, TInstrumentPanelStyle::ipsBlue).Width(), 32);
  // Four different combinations of glyph and plate style have been asked for by now, and a single
  // load has served them.
  EXPECT_EQ(InstrumentCheckGlyphLoadCount(), 1);
}

TEST(InstrumentButtons, TakeThePlatesButtonColourAndRebuildFaces) {
  auto form = MakeForm();
  auto* blue = new TInstrumentBackgroundPanel(form.get());
  blue->SetStyle(TInstrumentPanelStyle::ipsBlue);
  blue->SetParent(form.get());
  auto* red = new TInstrumentBackgroundPanel(form.get());
  red->SetStyle(TInstrumentPanelStyle::ipsDarkRed);
  red->SetBounds(0, 60, 724, 50);
  red->SetParent(form.get());
  auto* key = new TInstrumentButton(form.get());
  key->SetBounds(100, 20, 40, 20);
  key->SetCaption(L"Reset");
  key->SetParent(blue);
  EXPECT_EQ(key->Color(), 0xBF8252);
  const int built = key->FaceBuildCount();
  // Moving the key to another plate changes its colour without any call that sets one. The faces
  // are drawn in that colour, so they have to be built again.
  key->SetParent(red);
  EXPECT_EQ(key->Color(), 0x7971B3);
  EXPECT_GT(key->FaceBuildCount(), built);
  EXPECT_FALSE(key->Face(false, false).Empty());
}

TEST(InstrumentButtons, FacesSwitchWithPressAndBacklight) {
  auto form = MakeForm();
  auto* key = new TInstrumentButton(form.get());
  key->SetBounds(10, 10, 40, 20);
  key->SetCaption(L"Step");
  key->SetParent(form.get());
  // Addresses are compared, not pixels: the key must show the very face kept for its state. Face
  // takes pressed first and lit second.
  EXPECT_EQ(&key->CurrentFace(), &key->Face(false, false));
  const int built = key->FaceBuildCount();
  testsupport::TUserHand hand;
  testsupport::MoveMouseTo(key->ClientToScreen(POINT{5, 5}));
  testsupport::MouseDown();
  EXPECT_EQ(&key->CurrentFace(), &key->Face(true, false));
  testsupport::MouseUp();
  key->SetBacklight(true);
  EXPECT_EQ(&key->CurrentFace(), &key->Face(false, true));
  // Pressing from code goes through the same choice of face as the mouse, and together with the
  // backlight it reaches the fourth of the four faces.
  key->SetButtonDown(true);
  EXPECT_EQ(&key->CurrentFace(), &key->Face(true, true));
  EXPECT_EQ(key->FaceBuildCount(), built);  // switching faces redraws none
  // The lit released face: yellow glass.
  TBitmap shot;
  key->SetButtonDown(false);
  PaintInto(*key, shot);
  TColor c = PixelAt(shot, 20, 4);
  // Yellow is red and green with little blue, so red has to exceed blue at this point near the top
  // edge.
  EXPECT_GT(c & 0xFF, (c >> 16) & 0xFF);
  EXPECT_FALSE(key->IsFontStored());
  key->Font().SetSize(8);
  EXPECT_TRUE(key->IsFontStored());
}

// The keys' own font (Arial 6, bold italic, white) is not stored; any
// difference from it is.
TEST(InstrumentButtons, AnyFontDifferenceIsStored) {
  auto form = MakeForm();
  const struct {
    const char* What;
    // The changes capture nothing, so plain function pointers are enough.
    void (*Change)(TFont&);
    bool Stored;
  } cases[] = {
      {"unchanged", [](TFont&) {}, false},
      {"the same set again", [](TFont& f) { f.SetName(L"Arial"); f.SetSize(6); }, false},
      {"size 8", [](TFont& f) { f.SetSize(8); }, true},
      {"another name", [](TFont& f) { f.SetName(L"Tahoma"); }, true},
      {"underlined", [](TFont& f) { f.SetStyle(f.Style() | fsUnderline); }, true},
      {"black", [](TFont& f) { f.SetColor(clBlack); }, true},
      {"symbol character set", [](TFont& f) { f.SetCharset(SYMBOL_CHARSET); }, true},
      {"fixed pitch", [](TFont& f) { f.SetPitch(TFontPitch::fpFixed); }, true},
      {"TrueType only", [](TFont& f) { f.SetOutputPrecision(OUT_TT_ONLY_PRECIS); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    // Each case starts from a new key with the standard font, so no change from an earlier case
    // can make the font count as different.
    auto* key = new TInstrumentButton(form.get());
    c.Change(key->Font());
    EXPECT_EQ(c.Stored, key->IsFontStored());
    delete key;
  }
}

TEST(InstrumentButtons, ZeroSizePaintsNothing) {
  auto form = MakeForm();
  auto* key = new TInstrumentButton(form.get());
  key->SetParent(form.get());
  // A width of zero with a normal height is already enough: both the plain face and the pressed,
  // lit one must come out empty.
  key->SetBounds(0, 0, 0, 20);
  EXPECT_TRUE(key->Face(false, false).Empty());
  EXPECT_TRUE(key->Face(true, true).Empty());
}

}  // namespace

}  // namespace instrument_test
