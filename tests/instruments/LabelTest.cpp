// The styled label: the reveal hint, orientation swaps, the disabled looks,
// links and hot tracking that puts back what was set from outside.
#include <gtest/gtest.h>

#include "InstrumentTest.h"
#include "Shell.h"
#include "XPLabels.h"
#include "support/FreedObjectWatch.h"
#include "support/HintMouse.h"
#include "support/RealInput.h"

#include <functional>

using namespace tvk;
namespace instrument_test {

namespace {

// The form owns the label, so the raw pointer is never deleted here and goes invalid with the
// form. The label starts auto-sized to its caption, and tests that need fixed sides turn that off
// first.
struct XPLabel : ::testing::Test {
  std::unique_ptr<TForm> Form = MakeForm();
  TXPLabel* L = new TXPLabel(Form.get());
  int Clicks = 0;
  XPLabel() {
    L->SetCaption(L"A caption of some length");
    L->SetParent(Form.get());
    L->OnClick = [this](TObject*) { ++Clicks; };
  }
};

TEST_F(XPLabel, RevealHintOnlyWhenTooNarrow) {
  L->SetRevealCaptionInHint(true);
  L->Perform(CM_MOUSEENTER);
  EXPECT_EQ(L->RevealHintWindow(), nullptr);  // auto-sized: the caption fits
  L->Perform(CM_MOUSELEAVE);
  // Auto-sizing goes off before the bounds are set, so that the label can stay narrower than its
  // caption. At 30 pixels wide the caption is cut, which is the condition for the hint.
  L->SetAutoSize(false);
  L->SetBounds(10, 10, 30, 15);
  L->Perform(CM_MOUSEENTER);
  ASSERT_NE(L->RevealHintWindow(), nullptr);
  EXPECT_EQ(L->RevealHintWindow()->ALabel, L);
  EXPECT_EQ(L->RevealHintWindow()->Caption(), L->Caption());
  EXPECT_GT(L->RevealHintWindow()->Width(), 30);
  L->Perform(CM_MOUSELEAVE);
  EXPECT_EQ(L->RevealHintWindow(), nullptr);
}

// The hint window covers the label it belongs to, so the pointer is over the hint from then on.
// The moves must still reach the label, and the hint must not close and reopen under them.
TEST_F(XPLabel, TheRevealHintOverItsLabelStaysOneWindowUnderAMovingMouse) {
  ASSERT_TRUE(hint_test::BringToFront(Form->Handle()));
  L->SetRevealCaptionInHint(true);
  L->SetAutoSize(false);
  L->SetBounds(10, 10, 30, 15);
  hint_test::MoveMouseOnto(*L, POINT{5, 5});
  TLabelHintWindow* shown = L->RevealHintWindow();
  ASSERT_NE(shown, nullptr);
  // Both the object and its window handle are remembered: the same object could still have had its
  // window destroyed and created again, which the pointer comparison alone would miss.
  const HWND window = shown->Handle();
  RECT over{};
  GetWindowRect(window, &over);
  ASSERT_TRUE(PtInRect(&over, L->ClientToScreen(POINT{5, 5}))) << "the hint lies over its label";
  // Starts at a point that none of the moves uses, so a move that never arrives cannot pass for
  // one that did.
  POINT reached{-1, -1};
  L->OnMouseMove = [&](TObject*, TShiftState, int x, int y) { reached = POINT{x, y}; };
  for (POINT at : {POINT{8, 6}, POINT{12, 7}, POINT{20, 8}}) {
    hint_test::MoveMouseOnto(*L, at);
    hint_test::PumpFor(500);  // time for the system to notice a leave
    EXPECT_TRUE(reached.x == at.x && reached.y == at.y) << "the move over the hint reached the label";
    ASSERT_EQ(L->RevealHintWindow(), shown);
    EXPECT_TRUE(shown->HandleAllocated() && shown->Handle() == window) << "not made anew";
    EXPECT_TRUE(IsWindowVisible(window));
  }
  // The label covers x 10 to 40 and y 10 to 25, so this point is well off it. The hint may take a
  // while to go, hence a wait of up to two seconds instead of an immediate check.
  hint_test::MoveMouseOnto(*Form, POINT{400, 200});
  EXPECT_TRUE(hint_test::PumpUntil([this] { return L->RevealHintWindow() == nullptr; }, 2000));
}

TEST_F(XPLabel, OrientationSwapsSidesBetweenHorizontalAndVertical) {
  L->SetAutoSize(false);
  L->SetBounds(0, 0, 120, 20);
  L->SetOrientation(TXPTextOrientation::xtoVertical);
  EXPECT_EQ(L->Width(), 20);
  EXPECT_EQ(L->Height(), 120);
  // Going from one vertical orientation to the other must not swap the sides again: 120 by 20
  // became 20 by 120 above and stays so.
  L->SetOrientation(TXPTextOrientation::xtoVerticalClockwise);
  EXPECT_EQ(L->Width(), 20);
  EXPECT_EQ(L->Height(), 120);
  // Compared with the whole mask, because a plain truth test would pass with just one of the two
  // flags set.
  EXPECT_EQ(L->CaptionFlags() & (dcfVertical | dcfVertClockwise), unsigned(dcfVertical | dcfVertClockwise));
}

TEST_F(XPLabel, DisabledLooks) {
  L->SetSmoothDraw(true);
  EXPECT_TRUE(L->CaptionFlags() & dcfSmoothText);
  L->SetEnabled(false);
  // Disabled: sunken, and drawn with plain GDI text even when smooth.
  EXPECT_TRUE(L->CaptionFlags() & dcfSunkenDisabled);
  EXPECT_FALSE(L->CaptionFlags() & dcfSmoothText);
  L->SetSunkenDisabled(false);
  EXPECT_FALSE(L->CaptionFlags() & dcfSunkenDisabled);
  // A glyph is greyed for the disabled state.
  TPicture picture;
  TBitmap& b = picture.Bitmap();
  b.SetSize(8, 8);
  b.Canvas().Brush().SetColor(clRed);
  b.Canvas().FillRect(RECT{0, 0, 8, 8});
  L->SetGlyph(picture);
  // The cast gives null when the disabled glyph is missing or is not a bitmap, and the assertion
  // below then stops the test before the pixel is read.
  auto* grey = dynamic_cast<TBitmap*>(L->GlyphDisabled().Graphic());
  ASSERT_NE(grey, nullptr);
  TColor c = grey->Canvas().Pixel(4, 4);
  // The low byte is red and the next one green. The pure red source would give 255 against 0, so
  // equal bytes show that the colour was taken out.
  EXPECT_EQ(c & 0xFF, (c >> 8) & 0xFF);
}

TEST_F(XPLabel, GlyphWidensTheAutoSize) {
  const int w = L->Width();
  TPicture picture;
  picture.Bitmap().SetSize(16, 30);
  L->SetGlyph(picture);
  // The width grows by the glyph's 16 pixels and 3 more: a text 100 wide would make a label 119
  // wide. The height is that of the glyph, since 30 pixels exceed the line of text.
  EXPECT_EQ(L->Width(), w + 16 + 3);
  EXPECT_EQ(L->Height(), 30);
}

// Alignment fixes one side and auto-sizing may change just the other: alTop holds the width at the
// form's client width, alLeft holds the height. Each caption change gives auto-sizing a chance to
// break that.
TEST_F(XPLabel, AutoSizeLeavesTheSidesHeldByAlign) {
  Form->SetBounds(0, 0, 300, 200);
  const int clientW = Form->ClientWidth(), clientH = Form->ClientHeight();
  L->SetAlign(TAlign::alTop);
  L->SetCaption(L"Short");
  EXPECT_EQ(L->Width(), clientW);
  // Kept as the height of one line of text, to compare with once the alignment is gone.
  const int lineH = L->Height();
  EXPECT_LT(lineH, 40);
  L->SetAlign(TAlign::alLeft);
  L->SetCaption(L"Another");
  EXPECT_EQ(L->Height(), clientH);
  EXPECT_LT(L->Width(), 100);
  // Unaligned, both sides follow the text again.
  L->SetAlign(TAlign::alNone);
  L->SetCaption(L"Short");
  EXPECT_EQ(L->Height(), lineH);
  EXPECT_LT(L->Width(), 100);
}

TEST_F(XPLabel, NavigateWithoutHandlerOnlyClicks) {
  L->SetLinkStyle(TXPLinkStyle::xlsNavigate);
  L->SetLinkAddress(L"help:start");
  // The handler is global and not part of the fixture, so it is cleared here to start without one.
  OnLabelNavigate = nullptr;
  // Press and release fall on the same point, two pixels inside the label, given in the form's
  // coordinates.
  ClickAt(Form->Handle(), L->Left() + 2, L->Top() + 2, L->Left() + 2, L->Top() + 2);
  EXPECT_EQ(Clicks, 1);
  WideString navigated;
  OnLabelNavigate = [&](const WideString& a) { navigated = a; };
  ClickAt(Form->Handle(), L->Left() + 2, L->Top() + 2, L->Left() + 2, L->Top() + 2);
  EXPECT_EQ(navigated, L"help:start");
  // Cleared before the test ends, because the handler refers to a local string and would outlive
  // it.
  OnLabelNavigate = nullptr;
}

WideString gOpened;
// Takes the place of the shell's open call and notes the file instead of starting anything.
// ShellExecute reports success by a value above 32, so 33 tells the label that the opening worked.
HINSTANCE WINAPI RecordOpen(HWND, const wchar_t*, const wchar_t* file, const wchar_t*, const wchar_t*, int) {
  gOpened = file;
  return reinterpret_cast<HINSTANCE>(33);
}

// A link label whose OnClick closes and frees its form: the click follows no
// link and reads nothing of the freed label.
TEST(XPLabelFreedByItsClick, FollowsNoLinkAndLeavesTheFreedLabelAlone) {
  std::unique_ptr<TForm> form = MakeForm();
  testsupport::TFreedObjectWatch watch;
  auto* label = new testsupport::TGuarded<TXPLabel>(form.get());
  label->SetParent(form.get());
  label->SetCaption(L"A link");
  label->SetLinkStyle(TXPLinkStyle::xlsNavigate);
  label->SetLinkAddress(L"https://example.invalid/");
  int clicks = 0, navigations = 0;
  // The form is destroyed while the label's click is still being handled, so the label must not
  // use its own members after this handler returns. The test, too, must not use the label pointer
  // after the click.
  label->OnClick = [&](TObject*) {
    ++clicks;
    form.reset();
  };
  OnLabelNavigate = [&](const WideString&) { ++navigations; };
  ASSERT_TRUE(hint_test::BringToFront(form->Handle()));
  testsupport::TUserHand hand;
  testsupport::ClickAt(label->ClientToScreen(POINT{3, 3}));
  testsupport::Settle();
  EXPECT_EQ(1, clicks);
  EXPECT_FALSE(form) << "the handler freed the form";
  OnLabelNavigate = nullptr;
  EXPECT_EQ(0, navigations);
  EXPECT_EQ(0, watch.Touches()) << "the freed label was touched";
}

TEST_F(XPLabel, OpenExternallyGoesThroughTheShell) {
  TShellExecuteProc old = SetShellExecuteProc(&RecordOpen);
  L->SetLinkStyle(TXPLinkStyle::xlsOpenExternally);
  L->SetLinkAddress(L"C:\\docs\\manual.pdf");
  ClickAt(Form->Handle(), L->Left() + 2, L->Top() + 2, L->Left() + 2, L->Top() + 2);
  // The former procedure goes back before the checks, so that later tests do not open through the
  // recorder.
  SetShellExecuteProc(old);
  EXPECT_EQ(gOpened, L"C:\\docs\\manual.pdf");
  EXPECT_EQ(Clicks, 1);
}

TEST_F(XPLabel, HotTrackingPutsBackWhatWasSetFromOutside) {
  L->HotTrack().TrackFontColor = true;
  L->HotTrack().TrackFontStyle = true;
  L->HotTrack().TrackCursor = true;
  // This colour is set before the pointer enters, so it is the one that must come back on leaving,
  // not the default.
  L->Font().SetColor(clGreen);
  L->Perform(CM_MOUSEENTER);
  EXPECT_EQ(L->Font().Color(), kSystemColor | COLOR_HOTLIGHT);
  EXPECT_EQ(L->Font().Style(), TFontStyles(fsUnderline));
  EXPECT_EQ(L->Cursor(), crHandPoint);
  L->Perform(CM_MOUSELEAVE);
  EXPECT_EQ(L->Font().Color(), clGreen);
  EXPECT_EQ(L->Font().Style(), 0u);
  EXPECT_EQ(L->Cursor(), crDefault);
  // A disabled label does not track.
  L->SetEnabled(false);
  L->Perform(CM_MOUSEENTER);
  EXPECT_EQ(L->Font().Color(), clGreen);
}

// Tracking changes the label's font, and a font changed on its own normally stops following the
// parent. Entering and leaving must therefore restore the link to the parent as well as the look.
TEST_F(XPLabel, HotTrackingLeavesALabelOnItsParentsFontFollowingIt) {
  L->HotTrack().TrackFontColor = true;
  ASSERT_TRUE(L->ParentFont());
  L->Perform(CM_MOUSEENTER);
  L->Perform(CM_MOUSELEAVE);
  EXPECT_TRUE(L->ParentFont());
  Form->Font().SetName(L"Courier New");
  EXPECT_EQ(L"Courier New", L->Font().Name()) << "the parent's font still reaches it";

  // A label with a font of its own stays on it.
  L->Font().SetSize(15);
  L->Perform(CM_MOUSEENTER);
  L->Perform(CM_MOUSELEAVE);
  EXPECT_FALSE(L->ParentFont());
  // Were the label wrongly put back on its parent's font, this would turn its 15 into 9.
  Form->Font().SetSize(9);
  EXPECT_EQ(15, L->Font().Size());
}

TEST_F(XPLabel, AParentFontChangedUnderThePointerStillReachesTheLabelAfterItLeaves) {
  L->HotTrack().TrackFontColor = true;
  ASSERT_TRUE(L->ParentFont());
  ASSERT_TRUE(hint_test::BringToFront(Form->Handle()));
  testsupport::TUserHand hand;
  hint_test::MoveMouseOnto(*L, POINT{5, 5});
  ASSERT_EQ(L->Font().Color(), kSystemColor | COLOR_HOTLIGHT) << "the pointer is over the label";
  Form->Font().SetName(L"Courier New");  // tracking holds the label's font meanwhile
  hint_test::MoveMouseOnto(*Form, POINT{400, 200});
  hint_test::PumpFor(300);
  EXPECT_TRUE(L->ParentFont());
  // A second change after the leave shows that the link itself works again, not merely that an
  // earlier name was copied.
  Form->Font().SetName(L"Arial");
  EXPECT_EQ(L"Arial", L->Font().Name());
}

// The program changes the font while the pointer is over the label: after the
// leave the label shows what the program set and none of the hot look.
TEST_F(XPLabel, AFontChangedUnderThePointerKeepsTheProgramsItemsAndDropsTheHotOnes) {
  const struct {
    const char* Name;
    bool TrackColor, TrackStyle;
    std::function<void(TFont&)> Change;
    TColor Color;  // after the leave; clNone: the colour from before the entry
    // Zero stands for the size from before the entry.
    int Size;
  } cases[] = {
      {"style tracked, colour set", false, true, [](TFont& f) { f.SetColor(clRed); }, clRed, 0},
      {"colour tracked, size set", true, false, [](TFont& f) { f.SetSize(14); }, clNone, 14},
      {"colour tracked, colour set", true, false, [](TFont& f) { f.SetColor(clRed); }, clRed, 0},
  };
  ASSERT_TRUE(hint_test::BringToFront(Form->Handle()));
  testsupport::TUserHand hand;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case gets a fresh label, since a font changed by one case would no longer be the
    // starting point of the next.
    auto* label = new TXPLabel(Form.get());
    label->SetCaption(L"A caption of some length");
    label->SetParent(Form.get());
    label->SetBounds(10, 10, 200, 20);
    label->HotTrack().TrackFontColor = c.TrackColor;
    label->HotTrack().TrackFontStyle = c.TrackStyle;
    const TColor colorBefore = label->Font().Color();
    const int sizeBefore = label->Font().Size();
    hint_test::MoveMouseOnto(*label, POINT{5, 5});
    hint_test::PumpFor(100);
    // Either item may show the hot look, depending on which one the case tracks. Without this
    // check a pointer that missed the label would let the case pass untested.
    ASSERT_TRUE(label->Font().Color() != colorBefore || label->Font().Style() != 0u) << "the pointer is over it";
    c.Change(label->Font());
    hint_test::MoveMouseOnto(*Form, POINT{400, 200});
    hint_test::PumpFor(300);
    // In the second case the program set no colour, so the one from before the entry must return.
    // In the other two the program's red must survive the leave.
    EXPECT_EQ(c.Color == clNone ? colorBefore : c.Color, label->Font().Color());
    EXPECT_EQ(0u, unsigned(label->Font().Style()));
    EXPECT_EQ(c.Size ? c.Size : sizeBefore, label->Font().Size());
    delete label;
  }
}

}  // namespace

}  // namespace instrument_test
