// The class library's alignment and splitter under the styled splitter and
// the image button: drags through real mouse messages, limits, a refused
// size, transparency and grip dots, and the image button's inversion.
#include <gtest/gtest.h>

#include "InstrumentChecks.h"
#include "InstrumentTest.h"
#include "XPControlUtils.h"
#include "XPExtCtrls.h"
#include "support/ApplicationErrors.h"
#include "support/FreedObjectWatch.h"
#include "support/RealInput.h"

using namespace tvk;
namespace instrument_test {
using namespace styled_test;

namespace {

class Pane : public TCustomControl {
public:
  TVK_CLASS(Pane, TCustomControl)
  using TCustomControl::TCustomControl;
};

TEST(Align, EdgesThenClient) {
  auto form = MakeForm();
  form->SetBounds(0, 0, 400, 300);
  const int cw = form->ClientWidth(), ch = form->ClientHeight();
  auto* top = new Pane(form.get());
  top->SetHeight(30);
  top->SetAlign(TAlign::alTop);
  top->SetParent(form.get());
  auto* left = new Pane(form.get());
  left->SetWidth(50);
  left->SetAlign(TAlign::alLeft);
  left->SetParent(form.get());
  auto* client = new Pane(form.get());
  client->SetAlign(TAlign::alClient);
  client->SetParent(form.get());
  EXPECT_EQ(top->BoundsRect(), (RECT{0, 0, cw, 30}));
  EXPECT_EQ(left->BoundsRect(), (RECT{0, 30, 50, ch}));
  EXPECT_EQ(client->BoundsRect(), (RECT{50, 30, cw, ch}));
  left->SetWidth(80);
  EXPECT_EQ(client->Left(), 80);
  left->Hide();
  EXPECT_EQ(client->Left(), 0);
  // Put off while disabled.
  form->DisableAlign();
  left->Show();
  EXPECT_EQ(client->Left(), 0);
  form->EnableAlign();
  EXPECT_EQ(client->Left(), 80);
}

struct Splitting : ::testing::Test {
  std::unique_ptr<TForm> Form = MakeForm();
  Pane* Left = new Pane(Form.get());
  TXPSplitter* S = new TXPSplitter(Form.get());
  Pane* Rest = new Pane(Form.get());
  Splitting() {
    Form->SetBounds(0, 0, 400, 200);
    Left->SetWidth(100);
    Left->SetAlign(TAlign::alLeft);
    Left->SetParent(Form.get());
    S->SetWidth(5);
    S->SetLeft(100);
    S->SetParent(Form.get());
    Rest->SetAlign(TAlign::alClient);
    Rest->SetParent(Form.get());
    Form->HandleNeeded();
  }
  // A pane beside the splitter that has the focus and counts the keys its
  // own handler hears.
  Pane* FocusedPaneCounting(int& keys) {
    auto* pane = new Pane(Form.get());
    pane->SetBounds(0, 0, 10, 10);
    pane->SetParent(Rest);
    Form->SetActiveControl(pane);
    pane->OnKeyDown = [&keys](TObject*, WORD&, TShiftState) { ++keys; };
    return pane;
  }
  // The user's drag on the splitter by Dx: pressed on it, moved, and
  // (with Release) let go there.
  void Drag(int dx, bool release = true) {
    const POINT down = S->ClientToScreen(POINT{2, 50});
    testsupport::MoveMouseTo(down);
    testsupport::MouseDown();
    testsupport::MoveMouseTo(POINT{down.x + dx, down.y});
    if (release) testsupport::MouseUp();
  }
  testsupport::TUserHand Hand;
};

TEST_F(Splitting, DragResizesTheNeighbourWithinLimits) {
  EXPECT_EQ(S->BoundsRect().left, 100);
  int moved = 0;
  S->OnMoved = [&](TObject*) { ++moved; };
  Drag(40);
  EXPECT_EQ(Left->Width(), 140);
  EXPECT_EQ(S->Left(), 140);
  EXPECT_EQ(Rest->Left(), 145);
  EXPECT_EQ(moved, 1);
  // The far limit leaves MinSize for the rest.
  S->SetAutoSnap(false);
  Drag(1000);
  EXPECT_EQ(Left->Width(), Form->ClientWidth() - S->Width() - S->MinSize());
}

TEST_F(Splitting, IsResizingWhileADragRuns) {
  EXPECT_FALSE(S->IsResizing());
  Drag(10, false);
  EXPECT_TRUE(S->IsResizing());
  testsupport::MouseUp();
  EXPECT_FALSE(S->IsResizing());
}

TEST_F(Splitting, RefusedSizeChangesNothing) {
  S->OnCanResize = [](TObject*, int&, bool& accept) { accept = false; };
  Drag(40);
  EXPECT_EQ(Left->Width(), 100);
}

TEST_F(Splitting, EscapeThroughTheFocusedControlEndsTheDrag) {
  int keys = 0;
  Pane* edit = FocusedPaneCounting(keys);
  ASSERT_TRUE(testsupport::TakeKeyboard(edit->Handle()));
  Drag(30, false);
  testsupport::PressKey(VK_ESCAPE);
  EXPECT_FALSE(S->IsResizing());
  EXPECT_EQ(Left->Width(), 100);
  // Its own handler is back.
  testsupport::PressKey('A');
  EXPECT_EQ(keys, 1);
  testsupport::MoveMouseTo(S->ClientToScreen(POINT{32, 50}));
  testsupport::MouseUp();
  EXPECT_EQ(Left->Width(), 100);
}

// A release whose OnMouseUp or OnMoved raises ends the drag all the same: the
// error reaches the application once, and the focused pane's own key handler
// is back, so it hears Escape as it hears any key. A raising OnMouseUp comes
// before the size is applied, so the size stays.
TEST_F(Splitting, AReleaseWhoseHandlerRaisesStillEndsTheDrag) {
  struct Case {
    const char* Handler;
    bool Moved;  // OnMoved raises, else OnMouseUp
    int Width;   // Left's width after the release
  };
  int keys = 0;
  Pane* pane = FocusedPaneCounting(keys);
  testsupport::TApplicationErrors errors;
  const auto raise = [](TObject*) { throw Exception(L"the program's handler failed"); };
  for (const Case c : {Case{"OnMoved", true, 130}, Case{"OnMouseUp", false, 100}}) {
    SCOPED_TRACE(c.Handler);
    Left->SetWidth(100);
    keys = 0;
    ASSERT_TRUE(testsupport::TakeKeyboard(pane->Handle()));
    S->OnMoved = c.Moved ? TNotifyEvent(raise) : nullptr;
    S->OnMouseUp = c.Moved ? nullptr
                           : TMouseEvent([&](TObject* sender, TMouseButton, TShiftState, int, int) { raise(sender); });
    Drag(30);
    EXPECT_EQ(1, errors.Take());
    EXPECT_FALSE(S->IsResizing());
    EXPECT_FALSE(S->Sizing());
    EXPECT_EQ(c.Width, Left->Width());
    EXPECT_EQ(nullptr, GetCapture());
    testsupport::PressKey('A');
    testsupport::PressKey(VK_ESCAPE);
    EXPECT_EQ(2, keys) << "the pane's own handler hears both keys";
    EXPECT_EQ(c.Width, Left->Width());
  }
}

// Another window taking the capture mid-drag (one that shows without taking
// the activation, as a tool tip does) ends the drag as Escape does: the size
// stays, an Escape the user presses afterwards reaches the focused control's
// own handler (the drag's borrowed one would take it), and the release that
// follows changes nothing.
TEST_F(Splitting, CaptureTakenByAnotherWindowEndsTheDrag) {
  int keys = 0;
  Pane* edit = FocusedPaneCounting(keys);
  ASSERT_TRUE(testsupport::TakeKeyboard(edit->Handle()));
  const POINT down = S->ClientToScreen(POINT{2, 50});
  testsupport::MoveMouseTo(down);
  testsupport::MouseDown();
  testsupport::MoveMouseTo(POINT{down.x + 30, down.y});
  ASSERT_TRUE(S->IsResizing());
  HWND other = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr,
                               nullptr, nullptr, nullptr);
  ASSERT_TRUE(other);
  ShowWindow(other, SW_SHOWNOACTIVATE);
  SetCapture(other);
  testsupport::Settle();
  EXPECT_FALSE(S->IsResizing());
  EXPECT_FALSE(S->Sizing());
  ASSERT_EQ(edit->Handle(), GetFocus());
  testsupport::PressKey(VK_ESCAPE);
  EXPECT_EQ(keys, 1) << "the focused control's own handler heard the key";
  testsupport::MoveMouseTo(POINT{down.x + 60, down.y});
  testsupport::MouseUp();
  ReleaseCapture();
  DestroyWindow(other);
  testsupport::Settle();
  EXPECT_EQ(Left->Width(), 100);
  EXPECT_FALSE(S->IsResizing());
}

// The neighbour's OnResize, raised as the user's drag resizes it (on the
// release, or at each move with rsUpdate), frees the splitter: the drag ends
// there, touching nothing freed, and the rest of the form works on.
TEST(SplitterFreedByTheResize, TheNeighboursResizeThatFreesTheSplitterTouchesNothingFreed) {
  for (TResizeStyle style : {TResizeStyle::rsPattern, TResizeStyle::rsUpdate}) {
    SCOPED_TRACE(int(style));
    testsupport::TUserHand hand;
    testsupport::TFreedObjectWatch watch;
    testsupport::TApplicationErrors errors;
    auto form = MakeForm();
    form->SetBounds(0, 0, 400, 200);
    auto* left = new Pane(form.get());
    left->SetWidth(100);
    left->SetAlign(TAlign::alLeft);
    left->SetParent(form.get());
    auto* splitter = new testsupport::TGuarded<TXPSplitter>(form.get());
    splitter->SetWidth(5);
    splitter->SetLeft(100);
    splitter->SetResizeStyle(style);
    splitter->SetParent(form.get());
    auto* rest = new Pane(form.get());
    rest->SetAlign(TAlign::alClient);
    rest->SetParent(form.get());
    form->HandleNeeded();
    int freed = 0;
    left->OnResize = [&](TObject*) {
      if (freed++ == 0) delete splitter;
    };
    const POINT down = splitter->ClientToScreen(POINT{2, 50});
    testsupport::MoveMouseTo(down);
    testsupport::WaitOutDoubleClick();
    testsupport::MouseDown();
    testsupport::MoveMouseTo(POINT{down.x + 30, down.y});
    testsupport::MouseUp();
    testsupport::Settle();
    left->OnResize = nullptr;
    EXPECT_EQ(1, freed);
    EXPECT_EQ(130, left->Width());
    EXPECT_EQ(0, watch.Touches()) << "nothing touched the freed splitter";
    EXPECT_EQ(0, errors.Take());
  }
}

TEST_F(Splitting, TransparentWithoutNotchPaintsNothing) {
  Form->SetColor(clRed);
  TBitmap shot;
  MakeCanvas(shot, 5, 200, clBlack);
  S->PaintTo(shot.Canvas().Handle());
  EXPECT_EQ(InkBox(shot, clBlack), (RECT{0, 0, 0, 0}));
  S->SetTransparent(false);
  S->PaintTo(shot.Canvas().Handle());
  EXPECT_EQ(PixelAt(shot, 2, 10), TColor(ColorToRGB(SubstBtnFaceColor)));
  S->SetTransparent(true);
  S->SetDrawNotch(true);
  MakeCanvas(shot, 5, S->Height(), clBlack);
  S->PaintTo(shot.Canvas().Handle());
  EXPECT_EQ(InkIn(shot, clBlack, RECT{0, 0, 5, S->Height()}), 9 * 7);
}

TEST(TransButton, InversibleClickFlipsAndFiresOnce) {
  auto form = MakeForm();
  auto* b = new TXPTransButton(form.get(), L"XPCOLLAPSESECTION", true);
  b->SetParent(form.get());
  EXPECT_EQ(b->Width(), 18 / 4);
  int clicks = 0;
  b->OnClick = [&](TObject*) { ++clicks; };
  testsupport::TUserHand hand;
  testsupport::ClickAt(b->ClientToScreen(POINT{1, 1}));
  EXPECT_TRUE(b->Inverted());
  EXPECT_EQ(clicks, 1);
  b->SetInverted(false);  // from code: OnClick once
  EXPECT_FALSE(b->Inverted());
  EXPECT_EQ(clicks, 2);
  b->SetInverted(false);
  EXPECT_EQ(clicks, 2);
  b->Perform(CM_MOUSEENTER);
  EXPECT_EQ(b->FaceIndex(), 1);
}

// Windowless buttons whose OnClick closes and frees their form (the
// inversible one from its flip, the plain one and the check box from their
// click): the real click ends without touching the freed control.
TEST(FreedByTheirClick, TheInversibleButtonAndTheInstrumentCheckBoxLeaveTheFreedControlAlone) {
  const std::function<TControl*(TForm*)> makers[] = {
      [](TForm* form) -> TControl* { return new testsupport::TGuarded<TXPTransButton>(form, L"XPCOLLAPSESECTION", true); },
      [](TForm* form) -> TControl* { return new testsupport::TGuarded<TXPTransButton>(form, L"XPEXPANDSECTION", false); },
      [](TForm* form) -> TControl* {
        auto* box = new testsupport::TGuarded<TInstrumentCheckBox>(form);
        box->SetBounds(10, 10, 150, 17);
        return box;
      },
  };
  for (const auto& make : makers) {
    std::unique_ptr<TForm> form = MakeForm();
    testsupport::TFreedObjectWatch watch;
    TControl* control = make(form.get());
    control->SetParent(form.get());
    int clicks = 0;
    control->OnClick = [&](TObject*) {
      ++clicks;
      form.reset();
    };
    testsupport::TUserHand hand;
    testsupport::ClickAt(control->ClientToScreen(POINT{2, 2}));
    testsupport::Settle();
    EXPECT_EQ(1, clicks);
    EXPECT_FALSE(form) << "the handler freed the form";
    EXPECT_EQ(0, watch.Touches()) << "the freed control was touched";
  }
}

TEST(TransButton, PlainButtonOnlyClicks) {
  auto form = MakeForm();
  auto* b = new TXPTransButton(form.get(), L"XPEXPANDSECTION", false);
  b->SetParent(form.get());
  EXPECT_EQ(b->Width(), 9);
  EXPECT_EQ(b->Height(), 5);
  int clicks = 0;
  b->OnClick = [&](TObject*) { ++clicks; };
  testsupport::TUserHand hand;
  testsupport::ClickAt(b->ClientToScreen(POINT{1, 1}));
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(b->Inverted());
  b->SetInverted(true);
  EXPECT_FALSE(b->Inverted());
  EXPECT_EQ(clicks, 1);
  // The hot face comes from the strip's second cell, fuchsia left out.
  b->Perform(CM_MOUSEENTER);
  TBitmap shot;
  MakeCanvas(shot, 9, 5, clWhite);
  b->PaintTo(shot.Canvas().Handle());
  EXPECT_EQ(PixelAt(shot, 0, 0), 0x800000);  // navy outline
  EXPECT_EQ(PixelAt(shot, 0, 4), clWhite);   // transparent corner
}

}  // namespace

}  // namespace instrument_test
