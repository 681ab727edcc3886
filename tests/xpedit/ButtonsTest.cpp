// Push buttons, check boxes and radio buttons: kinds, mouse and Space,
// default and cancel keys, accelerators, glyphs, toggling and groups.
#include "StdCtrls.h"
#include "WinXPButtons.h"
#include "XPEditTest.h"
#include "XPGroups.h"
#include "support/ForeignWindow.h"
#include "support/FreedObjectWatch.h"
#include "support/RealInput.h"

#include <climits>
#include <uxtheme.h>
#include <vssym32.h>

using namespace tvk;
namespace xpedit_test {
using styled_test::PixelAt;

namespace {

struct Buttons : EditFixture {};

// A button made as a form's design makes it (loading until Loaded).
class TLoadingBitBtn : public TXPBitBtn {
public:
  using TXPBitBtn::TXPBitBtn;
  void BeginLoading() { SetComponentState(csLoading, true); }
};

TEST_F(Buttons, KindSetsCaptionResultKeysAndGlyphUntilOneOfThemChanges) {
  const struct {
    TBitBtnKind Kind;
    const wchar_t* Caption;
    TModalResult Result;
    bool Default, Cancel;
  } kinds[] = {
      {TBitBtnKind::bkOK, L"OK", mrOk, true, false},         {TBitBtnKind::bkCancel, L"Cancel", mrCancel, false, true},
      {TBitBtnKind::bkHelp, L"&Help", mrNone, false, false}, {TBitBtnKind::bkYes, L"&Yes", mrYes, true, false},
      {TBitBtnKind::bkNo, L"&No", mrNo, false, true},        {TBitBtnKind::bkClose, L"&Close", mrNone, false, false},
      {TBitBtnKind::bkAbort, L"Abort", mrAbort, false, false}, {TBitBtnKind::bkRetry, L"&Retry", mrRetry, false, false},
      {TBitBtnKind::bkIgnore, L"&Ignore", mrIgnore, false, false}, {TBitBtnKind::bkAll, L"&All", mrAll, false, false},
  };
  for (const auto& k : kinds) {
    auto* button = Make<TXPBitBtn>();
    button->SetKind(k.Kind);
    EXPECT_EQ(k.Kind, button->Kind());
    EXPECT_EQ(WideString(k.Caption), button->Caption());
    EXPECT_EQ(k.Result, button->ModalResult());
    EXPECT_EQ(k.Default, button->Default());
    EXPECT_EQ(k.Cancel, button->Cancel());
    EXPECT_EQ(2, button->NumGlyphs());
    EXPECT_EQ(36, button->Glyph().Width());
    delete button;
  }
  auto* button = Make<TXPBitBtn>();
  button->SetKind(TBitBtnKind::bkOK);
  button->SetModalResult(mrCancel);
  EXPECT_EQ(TBitBtnKind::bkCustom, button->Kind());
  button->SetKind(TBitBtnKind::bkOK);
  button->Glyph().SetSize(18, 18);  // a glyph of the form's own
  EXPECT_EQ(TBitBtnKind::bkCustom, button->Kind());

  auto* loaded = new TLoadingBitBtn(form.get());
  loaded->SetCaption(L"Go");
  loaded->BeginLoading();
  loaded->SetKind(TBitBtnKind::bkOK);
  EXPECT_EQ(L"Go", loaded->Caption());
  EXPECT_TRUE(loaded->Default());
}

TEST_F(Buttons, MouseAndSpaceClickOnceAndDraggingOutDoesNot) {
  auto* button = Make<TXPBitBtn>();
  int clicks = 0;
  button->OnClick = [&](TObject*) { ++clicks; };
  testsupport::TUserHand hand;
  instrument_test::ClickAt(button->Handle(), 5, 5, 6, 6);
  EXPECT_EQ(1, clicks);

  const POINT at = button->ClientToScreen(POINT{5, 5});
  testsupport::MoveMouseTo(at);
  testsupport::WaitOutDoubleClick();
  testsupport::MouseDown();
  EXPECT_TRUE(button->Pressed());
  testsupport::MoveMouseTo(button->ClientToScreen(POINT{200, 200}));
  EXPECT_FALSE(button->Pressed());
  testsupport::MouseUp();
  EXPECT_EQ(1, clicks);

  ASSERT_TRUE(testsupport::TakeKeyboard(button->Handle()));
  testsupport::KeyDown(VK_SPACE);
  EXPECT_TRUE(button->Pressed());
  EXPECT_EQ(1, clicks);
  testsupport::KeyUp(VK_SPACE);
  EXPECT_FALSE(button->Pressed());
  EXPECT_EQ(2, clicks);

  // A double click is a second click.
  testsupport::MoveMouseTo(at);
  testsupport::WaitOutDoubleClick();
  testsupport::Click();
  testsupport::Click();
  EXPECT_EQ(4, clicks);
}

// A key held while the mouse button is let go: the release still ends the
// mouse's press with its one click, and Space works afterwards.
TEST_F(Buttons, AKeyHeldAcrossTheMouseReleaseLeavesNothingPressed) {
  const struct {
    const char* Name;
    bool CheckBox;
    WORD Key;
  } cases[] = {
      {"button, Shift", false, VK_SHIFT},
      {"button, Space", false, VK_SPACE},
      {"check box, Shift", true, VK_SHIFT},
      {"check box, Space", true, VK_SPACE},
  };
  int top = 10;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TWinXPCustomButtonControl* control = nullptr;
    if (c.CheckBox) control = Make<TXPCheckBox>(10, top);
    else control = Make<TXPBitBtn>(10, top);
    top += 30;
    int clicks = 0;
    control->OnClick = [&](TObject*) { ++clicks; };
    ASSERT_TRUE(testsupport::TakeKeyboard(control->Handle()));
    testsupport::TUserHand hand;
    testsupport::MoveMouseTo(control->ClientToScreen(POINT{5, 5}));
    testsupport::WaitOutDoubleClick();
    testsupport::MouseDown();
    testsupport::KeyDown(c.Key);
    testsupport::MouseUp();
    testsupport::KeyUp(c.Key);
    testsupport::Settle();
    EXPECT_FALSE(control->Pressed());
    EXPECT_EQ(1, clicks);
    testsupport::PressKey(VK_SPACE);
    testsupport::Settle();
    EXPECT_FALSE(control->Pressed());
    EXPECT_EQ(2, clicks) << "Space clicks again";
  }
}

// What a control's clicks have set: a check box's state, a radio button's
// check, nothing for a push button.
int CheckStateOf(TWinXPCustomButtonControl* control) {
  if (auto* box = dynamic_cast<TXPCheckBox*>(control)) return int(box->State());
  if (auto* radio = dynamic_cast<TXPRadioButton*>(control)) return int(radio->Checked());
  return -1;
}

// A mouse press that ends before the release: another program takes the
// keyboard (the control draws itself up as its focus goes), or another window
// of the program takes the mouse. The press ends there as its cancel ends it:
// the mouse is given back, a move over the control no longer presses it, and
// the release over it clicks and toggles nothing. The next click, and a quick
// second one, click as ever.
TEST_F(Buttons, APressEndedByAnotherProgramOrWindowClicksNothingAtTheRelease) {
  const struct {
    const char* Name;
    TWinXPCustomButtonControl* (*Make)(Buttons&);
    int ClicksPerClick;  // a radio button checks on the press, once
  } rows[] = {
      {"push button", [](Buttons& t) -> TWinXPCustomButtonControl* { return t.Make<TXPBitBtn>(); }, 1},
      {"checked check box",
       [](Buttons& t) -> TWinXPCustomButtonControl* {
         auto* box = t.Make<TXPCheckBox>();
         box->SetChecked(true);
         return box;
       },
       1},
      {"radio button", [](Buttons& t) -> TWinXPCustomButtonControl* { return t.Make<TXPRadioButton>(); }, 0},
  };
  const RECT bounds = form->BoundsRect();
  for (const auto& row : rows) {
    for (const bool byAnotherProgram : {true, false}) {
      SCOPED_TRACE(testing::Message() << row.Name << (byAnotherProgram ? ", another program takes the keyboard"
                                                                        : ", another window takes the mouse"));
      TWinXPCustomButtonControl* control = row.Make(*this);
      control->SetBounds(10, 10, 120, 24);
      int clicks = 0;
      control->OnClick = [&](TObject*) { ++clicks; };
      ASSERT_TRUE(testsupport::TakeKeyboard(form->Handle()));
      testsupport::TUserHand hand;
      const POINT at = control->ClientToScreen(POINT{8, 12});
      testsupport::MoveMouseTo(at);
      testsupport::WaitOutDoubleClick();
      testsupport::MouseDown();
      testsupport::Settle();
      ASSERT_TRUE(control->Pressed());
      ASSERT_EQ(control->Handle(), GetCapture());
      const int clicksAtPress = clicks, stateAtPress = CheckStateOf(control);
      // Drawn up from here on, through moves over it and the release over it.
      auto releaseOverIt = [&] {
        EXPECT_FALSE(control->Pressed());
        EXPECT_NE(control->Handle(), GetCapture()) << "the mouse is given back";
        testsupport::MoveMouseTo(control->ClientToScreen(POINT{10, 12}));
        testsupport::Settle();
        EXPECT_FALSE(control->Pressed()) << "a move over it presses it again";
        testsupport::MouseUp();
        testsupport::Settle();
        EXPECT_FALSE(control->Pressed());
        EXPECT_EQ(clicksAtPress, clicks) << "the release clicked";
        EXPECT_EQ(stateAtPress, CheckStateOf(control)) << "the release toggled";
      };
      if (byAnotherProgram) {
        testsupport::TForeignWindow other(RECT{bounds.right + 20, 0, bounds.right + 220, 200});
        ASSERT_TRUE(other.Activate());
        EXPECT_FALSE(control->Focused());
        releaseOverIt();
      } else {
        {
          testsupport::TCaptureTaker taker;
          ASSERT_TRUE(taker.Holds());
        }
        releaseOverIt();
      }
      ASSERT_TRUE(testsupport::TakeKeyboard(form->Handle()));
      testsupport::WaitOutDoubleClick();
      testsupport::ClickAt(at);
      testsupport::Settle();
      EXPECT_EQ(clicksAtPress + row.ClicksPerClick, clicks) << "a click after it";
      const int stateAfterClick = CheckStateOf(control);
      if (row.ClicksPerClick && stateAtPress >= 0) {
        EXPECT_NE(stateAtPress, stateAfterClick) << "a click after it toggles";
      }
      testsupport::WaitOutDoubleClick();
      ASSERT_TRUE(testsupport::ClickTwiceQuicklyAt(at));
      testsupport::Settle();
      EXPECT_EQ(clicksAtPress + 3 * row.ClicksPerClick, clicks) << "a quick second click is a click";
      EXPECT_EQ(stateAfterClick, CheckStateOf(control));
      delete control;
    }
  }
}

TEST_F(Buttons, EnterAndEscapeReachTheDefaultAndCancelButtonsAndSetTheModalResult) {
  auto* edit = Make<TXPEdit>(10, 10);
  auto* ok = Make<TXPBitBtn>(10, 50);
  auto* cancel = Make<TXPBitBtn>(100, 50);
  ok->SetKind(TBitBtnKind::bkOK);
  cancel->SetKind(TBitBtnKind::bkCancel);
  int okClicks = 0, cancelClicks = 0;
  ok->OnClick = [&](TObject*) { ++okClicks; };
  cancel->OnClick = [&](TObject*) { ++cancelClicks; };
  edit->SetFocus();
  EXPECT_TRUE(ok->Active());
  Key(edit->Handle(), VK_RETURN);
  EXPECT_EQ(1, okClicks);
  EXPECT_EQ(mrOk, form->ModalResult());
  Key(edit->Handle(), VK_ESCAPE);
  EXPECT_EQ(1, cancelClicks);
  EXPECT_EQ(mrCancel, form->ModalResult());
  // A focused button is the active one: Enter clicks it, not the default.
  cancel->SetFocus();
  EXPECT_FALSE(ok->Active());
  EXPECT_TRUE(cancel->Active());
  Key(cancel->Handle(), VK_RETURN);
  EXPECT_EQ(2, cancelClicks);
  EXPECT_EQ(1, okClicks);
}

// A form that mixes the styled buttons with the class library's push
// buttons (the flash dialog's Close beside its job buttons): a focused push
// button of either kind is the one Enter clicks, never the default as well;
// with the focus in an edit, Enter clicks the default.
TEST_F(Buttons, EnterClicksTheFocusedPushButtonOfEitherKindAndOnlyIt) {
  auto* edit = Make<TXPEdit>(10, 10);
  auto* close = Make<TXPBitBtn>(10, 50);
  close->SetKind(TBitBtnKind::bkOK);
  auto* plain = Make<TButton>(100, 50);
  auto* styled = Make<TXPBitBtn>(190, 50);
  int closeClicks = 0, plainClicks = 0, styledClicks = 0;
  close->OnClick = [&](TObject*) { ++closeClicks; };
  plain->OnClick = [&](TObject*) { ++plainClicks; };
  styled->OnClick = [&](TObject*) { ++styledClicks; };
  const struct {
    const char* Name;
    TWinControl* Focused;
    int Close, Plain, Styled;
  } rows[] = {{"a plain push button", plain, 0, 1, 0},
              {"a styled button", styled, 0, 0, 1},
              {"an edit", edit, 1, 0, 0},
              {"a plain push button after the edit", plain, 0, 1, 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    closeClicks = plainClicks = styledClicks = 0;
    form->SetModalResult(mrNone);
    ASSERT_TRUE(testsupport::TakeKeyboard(row.Focused->Handle()));
    testsupport::PressKey(VK_RETURN);
    testsupport::Settle();
    EXPECT_EQ(row.Close, closeClicks);
    EXPECT_EQ(row.Plain, plainClicks);
    EXPECT_EQ(row.Styled, styledClicks);
    EXPECT_EQ(row.Close ? mrOk : mrNone, form->ModalResult());
  }
}

// Kind given while another control holds the focus: Enter and Escape reach
// the button as its new kind says, at once.
TEST_F(Buttons, KindGivenWhileAnEditHasTheFocusTakesEffectForEnterAndEscape) {
  auto* edit = Make<TXPEdit>(10, 10);
  auto* button = Make<TXPBitBtn>(10, 50);
  int clicks = 0;
  button->OnClick = [&](TObject*) { ++clicks; };
  ASSERT_TRUE(testsupport::TakeKeyboard(edit->Handle()));
  const struct {
    TBitBtnKind Kind;
    int EnterClicks, EscapeClicks;
  } kinds[] = {
      {TBitBtnKind::bkOK, 1, 0},   {TBitBtnKind::bkCancel, 0, 1}, {TBitBtnKind::bkYes, 1, 0},
      {TBitBtnKind::bkHelp, 0, 0}, {TBitBtnKind::bkNo, 0, 1},
  };
  for (const auto& k : kinds) {
    SCOPED_TRACE(testing::Message() << "kind " << int(k.Kind));
    button->SetKind(k.Kind);
    clicks = 0;
    Key(edit->Handle(), VK_RETURN);
    EXPECT_EQ(k.EnterClicks, clicks) << "Enter";
    clicks = 0;
    Key(edit->Handle(), VK_ESCAPE);
    EXPECT_EQ(k.EscapeClicks, clicks) << "Escape";
  }
}

// Margin keeps its value when given one below -1.
TEST_F(Buttons, AMarginBelowMinusOneIsIgnored) {
  auto* button = Make<TXPBitBtn>();
  for (int below : {-2, -5, INT_MIN}) {
    button->SetMargin(5);
    button->SetMargin(below);
    EXPECT_EQ(5, button->Margin()) << below;
  }
  button->SetMargin(-1);
  EXPECT_EQ(-1, button->Margin());
}

TEST_F(Buttons, AcceleratorsClickButtonsToggleChecksAndFocusAGroupsFirstChild) {
  auto* edit = Make<TXPEdit>(10, 10);
  auto* button = Make<TXPBitBtn>(10, 50);
  button->SetCaption(L"&Go");
  auto* check = Make<TXPCheckBox>(10, 90);
  check->SetCaption(L"&Verify");
  auto* group = Make<TXPGroupBox>(300, 10);
  group->SetCaption(L"&Flash");
  auto* inner = new TXPEdit(form.get());
  inner->SetParent(group);
  inner->SetBounds(10, 30, 100, 21);
  int clicks = 0, checks = 0;
  button->OnClick = [&](TObject*) { ++clicks; };
  check->OnClick = [&](TObject*) { ++checks; };
  testsupport::TUserHand hand;
  Key(edit->Handle(), 'G', ssAlt);
  EXPECT_EQ(1, clicks);
  EXPECT_TRUE(button->Focused());
  Key(button->Handle(), 'V', ssAlt);
  EXPECT_TRUE(check->Checked());
  EXPECT_EQ(1, checks);
  // Without Alt on a control that takes no characters.
  Key(check->Handle(), 'G');
  EXPECT_EQ(2, clicks);
  Key(button->Handle(), 'F', ssAlt);
  EXPECT_TRUE(inner->Focused());
}

// A disabled button whose glyph has no disabled cell draws it greyed: each
// colour's grey level lightened halfway to white, the bottom-left colour left
// out; a glyph larger than the button shows its middle greyed the same.
TEST_F(Buttons, DisabledButtonGreysAOneCellGlyph) {
  Look(0);
  // Grey levels of red, blue and lime (76, 27, 150), each halfway to white.
  const TColor greyedRed = 0xA6A6A6, greyedBlue = 0x8D8D8D, greyedLime = 0xCBCBCB;
  auto* button = Make<TXPBitBtn>();
  button->SetCaption(L"");
  const int cx = button->Width() / 2, cy = button->Height() / 2;
  for (int side : {16, 400}) {
    SCOPED_TRACE(testing::Message() << side << " x " << side);
    TBitmap glyph;  // red left half, blue right half
    styled_test::MakeCanvas(glyph, side, side, clRed);
    glyph.Canvas().Brush().SetColor(clBlue);
    glyph.Canvas().FillRect(RECT{side / 2, 0, side, side});
    glyph.Canvas().SetPixel(0, side - 1, clLime);  // the bottom-left pixel: transparent
    button->SetGlyph(glyph);
    EXPECT_EQ(1, button->NumGlyphs());
    button->SetEnabled(true);
    TBitmap bitmap;
    instrument_test::PaintInto(*button, bitmap);
    EXPECT_EQ(clRed, PixelAt(bitmap, cx - 3, cy));
    EXPECT_EQ(clBlue, PixelAt(bitmap, cx + 3, cy));
    button->SetEnabled(false);
    EXPECT_EQ(0, button->GetGlyphIndex());
    instrument_test::PaintInto(*button, bitmap);
    EXPECT_EQ(greyedRed, PixelAt(bitmap, cx - 3, cy));
    EXPECT_EQ(greyedBlue, PixelAt(bitmap, cx + 3, cy));
    int coloured = 0;
    for (int y = 0; y < bitmap.Height(); ++y)
      for (int x = 0; x < bitmap.Width(); ++x)
        for (TColor c : {clRed, clBlue, clLime, greyedLime}) coloured += PixelAt(bitmap, x, y) == c;
    EXPECT_EQ(0, coloured);
  }
}

// A glyph as wide as up to four squares is a strip of that many cells; a
// wider one is no strip and shows whole, as one glyph.
TEST_F(Buttons, AGlyphWiderThanFourCellsShowsWhole) {
  Look(0);
  auto* button = Make<TXPBitBtn>();
  button->SetCaption(L"");
  button->SetBounds(0, 0, 200, 40);
  const struct {
    int Width;
    int NumGlyphs;
    int Shown;  // red pixels across the glyph's middle row
  } rows[] = {{64, 4, 16}, {80, 1, 80}, {160, 1, 160}};
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.Width << " x 16");
    TBitmap glyph;
    styled_test::MakeCanvas(glyph, row.Width, 16, clRed);
    glyph.Canvas().SetPixel(0, 15, clLime);  // the bottom-left pixel: transparent
    button->SetGlyph(glyph);
    EXPECT_EQ(row.NumGlyphs, button->NumGlyphs());
    TBitmap bitmap;
    instrument_test::PaintInto(*button, bitmap);
    int red = 0;
    for (int x = 0; x < bitmap.Width(); ++x) red += PixelAt(bitmap, x, button->Height() / 2) == clRed;
    EXPECT_EQ(row.Shown, red);
  }
}

TEST_F(Buttons, ShieldRequestSetsTheShield) {
  auto* button = Make<TXPBitBtn>();
  EXPECT_EQ(1, button->Perform(BCM_SETSHIELD, 1));
  EXPECT_TRUE(button->ShowShieldIcon());
  EXPECT_EQ(1, button->Perform(BCM_SETSHIELD, 0));
  EXPECT_FALSE(button->ShowShieldIcon());
}

// A check box whose OnClick closes and frees the form (a choice made), by
// the mouse and by Space: nothing of the freed box is touched afterwards.
TEST_F(Buttons, ACheckBoxClickThatFreesTheFormEndsSafely) {
  for (const bool byKey : {false, true}) {
    SCOPED_TRACE(byKey ? "Space" : "mouse");
    if (!form) form = instrument_test::MakeForm();
    testsupport::TFreedObjectWatch watch;
    auto* box = new testsupport::TGuarded<TXPCheckBox>(form.get());
    box->SetParent(form.get());
    box->SetBounds(10, 10, 100, 20);
    int clicks = 0;
    box->OnClick = [this, &clicks](TObject*) {
      ++clicks;
      form.reset();
    };
    testsupport::TUserHand hand;
    if (byKey) {
      ASSERT_TRUE(testsupport::TakeKeyboard(box->Handle()));
      testsupport::PressKey(VK_SPACE);
    } else {
      testsupport::ClickAt(box->ClientToScreen(POINT{8, 10}));
    }
    testsupport::Settle();
    EXPECT_EQ(1, clicks);
    EXPECT_FALSE(form) << "the handler freed the form";
    EXPECT_EQ(0, watch.Touches()) << "the freed box was touched";
  }
}

TEST_F(Buttons, CheckBoxCyclesWithOneClickEventPerStep) {
  auto* box = Make<TXPCheckBox>();
  box->SetAllowGrayed(true);
  int clicks = 0;
  box->OnClick = [&](TObject*) { ++clicks; };
  const TCheckBoxState cycle[] = {TCheckBoxState::cbGrayed, TCheckBoxState::cbChecked, TCheckBoxState::cbUnchecked};
  for (auto expected : cycle) {
    instrument_test::ClickAt(box->Handle(), 5, 5, 5, 5);
    EXPECT_EQ(expected, box->State());
  }
  EXPECT_EQ(3, clicks);
  ASSERT_TRUE(testsupport::TakeKeyboard(box->Handle()));
  testsupport::PressKey(VK_SPACE);
  EXPECT_EQ(TCheckBoxState::cbGrayed, box->State());
  EXPECT_EQ(4, clicks);
  box->SetChecked(true);  // from code: OnClick too, once
  EXPECT_EQ(5, clicks);
  box->SetChecked(true);
  EXPECT_EQ(5, clicks);
  EXPECT_TRUE(box->GetModified());
  box->ClearModified();
  EXPECT_FALSE(box->GetModified());
  box->SetState(TCheckBoxState::cbGrayed);
  EXPECT_NE(0u, box->GetFrameControlState() & DFCS_INACTIVE);
}

TEST_F(Buttons, RadioButtonsUncheckTheirGroupOnlyAndCheckOnThePressOrFocus) {
  auto* a = Make<TXPRadioButton>(10, 10);
  auto* b = Make<TXPRadioButton>(10, 30);
  auto* other = Make<TXPRadioButton>(10, 50);
  other->SetGroupIndex(1);
  auto* group = Make<TXPGroupBox>(300, 10);
  auto* inside = new TXPRadioButton(form.get());
  inside->SetParent(group);
  inside->SetBounds(10, 30, 100, 17);
  inside->HandleNeeded();
  int clicks = 0;
  a->OnClick = [&](TObject*) { ++clicks; };
  other->SetChecked(true);
  inside->SetChecked(true);
  {
    testsupport::TUserHand hand;
    testsupport::MoveMouseTo(a->ClientToScreen(POINT{5, 5}));
    testsupport::WaitOutDoubleClick();
    testsupport::MouseDown();
    EXPECT_TRUE(a->Checked());  // on the press
    EXPECT_EQ(1, clicks);
    testsupport::MouseUp();
    EXPECT_EQ(1, clicks);
  }
  EXPECT_TRUE(a->TabStop());
  b->SetFocus();  // as Tab would
  EXPECT_TRUE(b->Checked());
  EXPECT_FALSE(a->Checked());
  EXPECT_FALSE(a->TabStop());
  EXPECT_TRUE(other->Checked());
  EXPECT_TRUE(inside->Checked());
  a->SetChecked(true);  // from code: OnClick too
  EXPECT_EQ(2, clicks);
}

// Space held on a radio button while a click elsewhere takes the focus away:
// the release goes to the other control, and the button still checks itself
// when Tab enters it later.
TEST_F(Buttons, ARadioButtonLeftWithSpaceHeldChecksItselfWhenTabbedBackTo) {
  auto* a = Make<TXPRadioButton>(10, 10);
  auto* b = Make<TXPRadioButton>(10, 30);
  auto* edit = Make<TXPEdit>(10, 60);
  ASSERT_TRUE(testsupport::TakeKeyboard(b->Handle()));
  testsupport::TUserHand hand;
  testsupport::KeyDown(VK_SPACE);
  testsupport::ClickAt(edit->ClientToScreen(POINT{5, 5}));
  testsupport::KeyUp(VK_SPACE);
  ASSERT_EQ(edit->Handle(), GetFocus());
  testsupport::WaitOutDoubleClick();
  testsupport::ClickAt(a->ClientToScreen(POINT{5, 5}));
  ASSERT_TRUE(a->Checked());
  ASSERT_FALSE(b->Checked());
  b->SetTabStop(true);  // an unchecked radio button is no tab stop of its own
  testsupport::PressKey(VK_TAB);
  testsupport::Settle();
  ASSERT_EQ(b->Handle(), GetFocus());
  EXPECT_TRUE(b->Checked());
  EXPECT_FALSE(a->Checked());
}

// Only the checked button of a group is a tab stop: the arrow keys move the
// focus among the buttons of its group, in tab order and round from the last
// to the first, and the button entered checks itself and tells its click. A
// button of another group, or a disabled one, is passed over; a group of one
// keeps the focus.
TEST_F(Buttons, TheArrowKeysMoveAmongAGroupsRadioButtonsAndCheckTheOneEntered) {
  auto* a = Make<TXPRadioButton>(10, 10);
  auto* other = Make<TXPRadioButton>(10, 30);
  other->SetGroupIndex(1);
  auto* b = Make<TXPRadioButton>(10, 50);
  auto* disabled = Make<TXPRadioButton>(10, 70);
  disabled->SetEnabled(false);
  auto* c = Make<TXPRadioButton>(10, 90);
  auto* alone = Make<TXPRadioButton>(10, 110);
  alone->SetGroupIndex(2);
  a->SetChecked(true);
  other->SetChecked(true);
  int bClicks = 0;
  b->OnClick = [&](TObject*) { ++bClicks; };
  const struct {
    WORD Key;
    TXPRadioButton* Entered;
  } rows[] = {{VK_DOWN, b}, {VK_RIGHT, c}, {VK_DOWN, a}, {VK_UP, c}, {VK_LEFT, b}};
  ASSERT_TRUE(testsupport::TakeKeyboard(a->Handle()));
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Key);
    testsupport::PressKey(row.Key);
    testsupport::Settle();
    EXPECT_EQ(row.Entered->Handle(), GetFocus());
    for (TXPRadioButton* button : {a, b, c}) EXPECT_EQ(button == row.Entered, button->Checked());
    EXPECT_TRUE(row.Entered->TabStop());
    EXPECT_TRUE(other->Checked());
    EXPECT_FALSE(disabled->Checked());
  }
  EXPECT_EQ(2, bClicks);
  ASSERT_TRUE(testsupport::TakeKeyboard(alone->Handle()));
  testsupport::PressKey(VK_DOWN);
  testsupport::Settle();
  EXPECT_EQ(alone->Handle(), GetFocus());
  EXPECT_TRUE(alone->Checked());
  EXPECT_TRUE(b->Checked());
}

TEST_F(Buttons, PaintsInEveryLook) {
  for (int mode : {0, 1, 2}) {
    Look(mode);
    auto* button = Make<TXPBitBtn>();
    button->SetKind(TBitBtnKind::bkOK);
    auto* box = Make<TXPCheckBox>(10, 50);
    box->SetCaption(L"Verify");
    box->SetChecked(true);
    for (TWinControl* control : std::initializer_list<TWinControl*>{button, box}) {
      TBitmap bitmap;
      instrument_test::PaintInto(*control, bitmap);
      EXPECT_GT(styled_test::InkIn(bitmap, clBlack, RECT{0, 0, control->Width(), control->Height()}), 20)
          << "mode " << mode;
    }
    delete button;
    delete box;
  }
}

// In the themed look the face's edges are the theme's push-button element in
// the button's state (the caption keeps to the middle).
TEST_F(Buttons, ThemedFaceIsTheThemesElementOfItsState) {
  Look(2);
  auto* button = Make<TXPBitBtn>();
  button->SetBounds(10, 10, 90, 30);
  HTHEME theme = ::OpenThemeData(button->Handle(), L"BUTTON");
  ASSERT_NE(nullptr, theme);
  for (bool enabled : {true, false}) {
    button->SetEnabled(enabled);
    TBitmap painted, reference;
    instrument_test::PaintInto(*button, painted);
    styled_test::MakeCanvas(reference, 90, 30, clBlack);
    const RECT all{0, 0, 90, 30};
    ::DrawThemeBackground(theme, reference.Canvas().Handle(), BP_PUSHBUTTON, enabled ? PBS_NORMAL : PBS_DISABLED, &all,
                          nullptr);
    for (int x = 1; x < 6; ++x)
      for (int y : {8, 15, 22}) {
        EXPECT_EQ(PixelAt(reference, x, y), PixelAt(painted, x, y)) << "enabled " << enabled << " at " << x << "," << y;
        EXPECT_EQ(PixelAt(reference, 89 - x, y), PixelAt(painted, 89 - x, y)) << "enabled " << enabled;
      }
  }
  ::CloseThemeData(theme);
}

}  // namespace

}  // namespace xpedit_test
