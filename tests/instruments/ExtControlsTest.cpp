// The up-down control and the speed buttons through real mouse messages and
// a pumped message loop: repeat timing, halves, groups, the drop-down part
// with its menu, and the fade ticks.
#include <gtest/gtest.h>

#include "InstrumentTest.h"
#include "InstrumentButtons.h"
#include "XPExtCtrls.h"
#include "XPSplitButton.h"
#include "support/CaptureTaker.h"
#include "support/FreedObjectWatch.h"
#include "support/MenuKey.h"
#include "support/ApplicationErrors.h"
#include "support/RealInput.h"

#include <climits>
#include <string>

using namespace tvk;
namespace instrument_test {

namespace {

struct UpDown : ::testing::Test {
  std::unique_ptr<TForm> Form = MakeForm();
  TXPUpDown* U = new TXPUpDown(Form.get());
  int Ups = 0, Downs = 0;
  UpDown() {
    U->SetParent(Form.get());
    U->OnUpClick = [this](TObject*) { ++Ups; };
    U->OnDownClick = [this](TObject*) { ++Downs; };
  }
};

TEST_F(UpDown, SizesAndHalves) {
  EXPECT_EQ(U->Width(), 32);
  EXPECT_EQ(U->Height(), 16);
  U->SetBounds(0, 0, 33, 20);
  EXPECT_EQ(U->UpRect(), (RECT{0, 0, 16, 20}));
  EXPECT_EQ(U->DownRect(), (RECT{16, 0, 33, 20}));  // the down half is the larger
  U->SetFlat(true);
  EXPECT_EQ(U->Width(), 32);
  U->SetKind(TUpDownKind::udkVertical);
  EXPECT_EQ(U->Width(), 16);
  EXPECT_EQ(U->Height(), 32);
}

TEST_F(UpDown, OneClickOnReleaseInsideAHalf) {
  HWND w = U->Handle();
  ClickAt(w, 4, 8, 4, 8);
  EXPECT_EQ(Ups, 1);
  ClickAt(w, 28, 8, 28, 8);
  EXPECT_EQ(Downs, 1);
  // Released outside the control: nothing.
  ClickAt(w, 4, 8, 60, 60);
  EXPECT_EQ(Ups, 1);
  // A disabled half fires nothing; the other keeps working.
  U->SetUpEnabled(false);
  ClickAt(w, 4, 8, 4, 8);
  ClickAt(w, 28, 8, 28, 8);
  EXPECT_EQ(Ups, 1);
  EXPECT_EQ(Downs, 2);
}

TEST_F(UpDown, HeldHalfRepeatsAfter500ThenEvery100) {
  testsupport::TUserHand hand;
  const POINT p = U->ClientToScreen(POINT{4, 8});
  testsupport::MoveMouseTo(p);
  testsupport::WaitOutDoubleClick();
  testsupport::MouseDown();
  EXPECT_TRUE(U->UpPressed());
  Pump(420);
  EXPECT_EQ(Ups, 0);
  Pump(630);  // about 1050 ms held: ticks at 500 .. 1000
  EXPECT_GE(Ups, 4);
  EXPECT_LE(Ups, 7);
  // Dragged off the held half the repetition stops.
  const int held = Ups;
  testsupport::MoveMouseTo(U->ClientToScreen(POINT{28, 8}));
  EXPECT_FALSE(U->RepeatTimer()->Enabled());
  Pump(350);
  EXPECT_EQ(Ups, held);
  testsupport::MoveMouseTo(p);
  EXPECT_TRUE(U->RepeatTimer()->Enabled());
  testsupport::MouseUp();
  EXPECT_EQ(Ups, held + 1);  // the release itself clicks
  EXPECT_FALSE(U->RepeatTimer()->Enabled());
}

// The held half's handler lets another window take the mouse (a menu, a
// modal form, a drag would): the release never reaches the up-down, and the
// repetition must not go on without the user's hand.
TEST_F(UpDown, APressWhoseCaptureAnotherWindowTakesStopsRepeating) {
  U->OnUpClick = [this](TObject*) {
    if (++Ups == 1) SetCapture(Form->Handle());
  };
  testsupport::TUserHand hand;
  testsupport::MoveMouseTo(U->ClientToScreen(POINT{4, 8}));
  testsupport::MouseDown();
  ASSERT_TRUE(U->UpPressed());
  testsupport::PumpUntil([this] { return Ups > 0; }, 2000);
  ASSERT_EQ(1, Ups);
  EXPECT_FALSE(U->UpPressed());
  testsupport::MouseUp();
  ReleaseCapture();
  testsupport::PumpFor(450);
  EXPECT_EQ(1, Ups) << "no repetition after the press ended";
  EXPECT_FALSE(U->RepeatTimer()->Enabled());
}

// The program's OnMouseDown lets another window take the mouse (a message box
// would) and the user lets go meanwhile: the press is over before the
// up-down's own press handling ends, so nothing repeats.
TEST_F(UpDown, AMouseDownHandlerThatLetsAnotherWindowTakeTheMouseStartsNoRepeat) {
  U->OnMouseDown = [](TObject*, TMouseButton, TShiftState, int, int) {
    testsupport::TCaptureTaker taker;
    testsupport::MouseUp();  // goes to the other window
  };
  testsupport::TUserHand hand;
  testsupport::MoveMouseTo(U->ClientToScreen(POINT{4, 8}));
  testsupport::WaitOutDoubleClick();
  testsupport::MouseDown();
  testsupport::PumpFor(800);
  EXPECT_EQ(0, Ups);
  EXPECT_FALSE(U->UpPressed());
  EXPECT_FALSE(U->RepeatTimer() && U->RepeatTimer()->Enabled());
  U->OnMouseDown = nullptr;
}

struct SpeedButtons : ::testing::Test {
  std::unique_ptr<TForm> Form = MakeForm();
  TXPCustomSpeedButton* A = Make(10);
  TXPCustomSpeedButton* B = Make(40);
  int Clicks = 0;
  TXPCustomSpeedButton* Make(int left) {
    auto* b = new TXPCustomSpeedButton(Form.get());
    b->SetBounds(left, 10, 24, 24);
    b->SetParent(Form.get());
    b->OnClick = [this](TObject*) { ++Clicks; };
    return b;
  }
};

TEST_F(SpeedButtons, WithoutGroupSpringsBack) {
  ClickAt(A->Handle(), 5, 5, 5, 5);
  EXPECT_EQ(Clicks, 1);
  EXPECT_FALSE(A->Down());
  EXPECT_EQ(A->State(), TButtonState::bsUp);
  A->SetDown(true);  // without a group a button cannot stay down
  EXPECT_FALSE(A->Down());
}

TEST_F(SpeedButtons, GroupsAndAllowAllUp) {
  A->SetGroupIndex(1);
  B->SetGroupIndex(1);
  ClickAt(A->Handle(), 5, 5, 5, 5);
  EXPECT_TRUE(A->Down());
  ClickAt(B->Handle(), 5, 5, 5, 5);
  EXPECT_TRUE(B->Down());
  EXPECT_FALSE(A->Down());
  EXPECT_EQ(A->State(), TButtonState::bsUp);
  // A second press on the down button keeps it down, unless all may be up.
  ClickAt(B->Handle(), 5, 5, 5, 5);
  EXPECT_TRUE(B->Down());
  B->SetAllowAllUp(true);
  ClickAt(B->Handle(), 5, 5, 5, 5);
  EXPECT_FALSE(B->Down());
  EXPECT_EQ(Clicks, 4);
  // A down button taken out of its group comes up: outside a group none stays down.
  ClickAt(A->Handle(), 5, 5, 5, 5);
  ASSERT_TRUE(A->Down());
  A->SetGroupIndex(0);
  EXPECT_FALSE(A->Down());
  EXPECT_EQ(A->State(), TButtonState::bsUp);
}

TEST_F(SpeedButtons, ReleaseOutsideFiresNothing) {
  ClickAt(A->Handle(), 5, 5, 100, 100);
  EXPECT_EQ(Clicks, 0);
  EXPECT_EQ(A->State(), TButtonState::bsUp);
}

// A release whose OnMouseUp raises ends the press as a release outside does: the
// button comes up, the error reaches the application once, and nothing clicks.
TEST_F(SpeedButtons, ARaisingOnMouseUpEndsThePress) {
  testsupport::TApplicationErrors errors;
  A->OnMouseUp = [](TObject*, TMouseButton, TShiftState, int, int) {
    throw Exception(L"the program's release failed");
  };
  ClickAt(A->Handle(), 5, 5, 5, 5);
  EXPECT_EQ(1, errors.Take());
  EXPECT_EQ(Clicks, 0);
  EXPECT_EQ(A->State(), TButtonState::bsUp);
  A->OnMouseUp = nullptr;
  ClickAt(A->Handle(), 5, 5, 5, 5);
  EXPECT_EQ(Clicks, 1) << "the next click is one";
}

// The program's OnMouseDown lets another window take the mouse (a message box
// would) and the user lets go meanwhile: the press is over before the
// button's own press handling ends, so the button shows no press, clicks
// nothing and opens no menu, and the next click is one.
TEST_F(SpeedButtons, AMouseDownHandlerThatLetsAnotherWindowTakeTheMouseLeavesTheButtonUp) {
  TPopupMenu menu(nullptr);
  auto* item = new TMenuItem(nullptr);
  item->SetCaption(L"Item");
  menu.Items().Add(item);
  int menus = 0;
  menu.OnPopup = [&menus](TObject*) { ++menus; };
  // A menu that opens anyway runs its own loop: a timer closes it.
  TTimer closer(nullptr);
  closer.SetInterval(100);
  closer.SetOnTimer([](TObject*) { EndMenu(); });
  B->SetGroupIndex(1);
  auto* split = Make(80);
  split->SetStyle(TXPSpeedStyle::xssDropDown);
  split->SetBounds(80, 10, 40, 24);
  split->SetDropdownMenu(&menu);
  auto* key = new TInstrumentButton(Form.get());
  key->SetBounds(140, 10, 60, 24);
  key->SetParent(Form.get());
  key->OnClick = [this](TObject*) { ++Clicks; };
  const struct {
    const char* Name;
    TXPBaseCustomSpeedButton* Button;
    POINT At;
  } rows[] = {
      {"a button without a group", A, {8, 8}},
      {"a button of a group", B, {8, 8}},
      {"the main part of a drop-down button", split, {8, 8}},
      {"the drop-down part", split, {36, 8}},
      {"an instrument key", key, {8, 8}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    Clicks = menus = 0;
    row.Button->OnMouseDown = [](TObject*, TMouseButton, TShiftState, int, int) {
      testsupport::TCaptureTaker taker;
      testsupport::MouseUp();  // goes to the other window
    };
    {
      testsupport::TUserHand hand;
      testsupport::MoveMouseTo(row.Button->ClientToScreen(row.At));
      testsupport::WaitOutDoubleClick();
      testsupport::MouseDown();
      testsupport::PumpFor(300);
    }
    EXPECT_EQ(TButtonState::bsUp, row.Button->State());
    EXPECT_NE(2, row.Button->GetDrawState()) << "drawn pressed";
    EXPECT_FALSE(row.Button->DropdownDown());
    EXPECT_FALSE(row.Button->Down());
    EXPECT_EQ(0, Clicks);
    EXPECT_EQ(0, menus);
    row.Button->OnMouseDown = nullptr;
    ClickAt(row.Button->Handle(), 8, 8, 8, 8);
    EXPECT_EQ(1, Clicks) << "the next click is one";
  }
}

TEST_F(SpeedButtons, DropDownPartShowsItsMenuBelow) {
  TPopupMenu menu(nullptr);
  auto* item = new TMenuItem(nullptr);
  item->SetCaption(L"Item");
  menu.Items().Add(item);
  A->SetStyle(TXPSpeedStyle::xssDropDown);
  A->SetBounds(10, 10, 40, 24);
  A->SetDropdownMenu(&menu);
  bool wasOpen = false;
  // The menu runs its own loop: a timer closes it.
  TTimer closer(nullptr);
  closer.SetInterval(150);
  closer.SetOnTimer([&](TObject*) {
    wasOpen = ActivePopupMenu() == &menu;
    EndMenu();
    closer.SetEnabled(false);
  });
  ClickAt(A->Handle(), 35, 5, 35, 5);
  EXPECT_TRUE(wasOpen);
  EXPECT_EQ(menu.PopupComponent(), A);
  EXPECT_FALSE(A->DropdownDown());
  EXPECT_EQ(Clicks, 0);
  // The main part still clicks.
  ClickAt(A->Handle(), 5, 5, 5, 5);
  EXPECT_EQ(Clicks, 1);
}

// The drop-down menu's item closes and frees the form (a choice made): the
// button that showed the menu is not touched after the menu has gone.
TEST(SpeedButtonMenu, AChoiceThatFreesTheFormLeavesTheButtonAlone) {
  testsupport::TFreedObjectWatch watch;
  std::unique_ptr<TForm> form = MakeForm();
  auto* button = new testsupport::TGuarded<TXPCustomSpeedButton>(form.get());
  button->SetParent(form.get());
  button->SetStyle(TXPSpeedStyle::xssDropDown);
  button->SetBounds(10, 10, 40, 24);
  auto* menu = new TPopupMenu(form.get());
  auto* item = new TMenuItem(menu);
  item->SetCaption(L"&Go");
  menu->Items().Add(item);
  item->OnClick = [&form](TObject*) { form.reset(); };
  button->SetDropdownMenu(menu);
  testsupport::TUserHand hand;
  testsupport::TMenuKey key('G');
  testsupport::ClickAt(button->ClientToScreen(POINT{button->Width() - 3, 10}));
  testsupport::PumpUntil([&form] { return !form; }, 3000);
  testsupport::Settle();
  EXPECT_TRUE(key.Pressed());
  EXPECT_FALSE(form) << "the item freed the form";
  EXPECT_EQ(0, watch.Touches()) << "the freed button was touched";
}

// One menu as a button's popup menu and as its drop-down menu, either let go
// first, then freed: neither reference is left naming it.
TEST(ButtonMenus, OneMenuAsPopupAndDropDownMenuIsForgottenByBothWhenFreed) {
  struct TRow {
    const char* Name;
    std::function<TControl*(TForm&)> Make;
    std::function<void(TControl&, TPopupMenu*)> SetDropDown;
    std::function<TPopupMenu*(TControl&)> DropDown;
  };
  const TRow rows[] = {
      {"speed button", [](TForm& f) { return new TXPCustomSpeedButton(&f); },
       [](TControl& c, TPopupMenu* m) { static_cast<TXPCustomSpeedButton&>(c).SetDropdownMenu(m); },
       [](TControl& c) { return static_cast<TXPCustomSpeedButton&>(c).DropdownMenu(); }},
      {"split button", [](TForm& f) { return new TXPSplitButton(&f); },
       [](TControl& c, TPopupMenu* m) { static_cast<TXPSplitButton&>(c).SetDropDownMenu(m); },
       [](TControl& c) { return static_cast<TXPSplitButton&>(c).DropDownMenu(); }},
  };
  for (const TRow& row : rows) {
    for (const bool popupFirst : {true, false}) {
      SCOPED_TRACE(std::string(row.Name) + (popupFirst ? ", popup menu let go" : ", drop-down menu let go"));
      std::unique_ptr<TForm> form = MakeForm();
      TControl* control = row.Make(*form);
      auto* menu = new TPopupMenu(nullptr);
      control->SetPopupMenu(menu);
      row.SetDropDown(*control, menu);
      if (popupFirst) control->SetPopupMenu(nullptr);
      else row.SetDropDown(*control, nullptr);
      delete menu;
      EXPECT_EQ(nullptr, control->PopupMenu());
      EXPECT_EQ(nullptr, row.DropDown(*control));
    }
  }
}

TEST_F(SpeedButtons, FadeRunsEightTicks) {
  A->SetKind(TXPSpeedKind::xskFading);
  A->Perform(CM_MOUSEENTER);
  ASSERT_NE(A->FadeTimer(), nullptr);
  EXPECT_EQ(A->FadeMode(), TXPFadeMode::xfmFadeIn);
  Pump(400);
  EXPECT_EQ(A->FadeStep(), 8);
  EXPECT_EQ(A->FadeTimer(), nullptr);
  // The synthetic messages of the hot-state check start no fade.
  A->Perform(CM_MOUSELEAVE, kSyntheticMouseMessage);
  EXPECT_EQ(A->FadeTimer(), nullptr);
  A->Perform(CM_MOUSEENTER);
  A->Perform(CM_MOUSELEAVE);
  EXPECT_EQ(A->FadeMode(), TXPFadeMode::xfmFadeOut);
  EXPECT_EQ(A->FadeStep(), 0);
}

// A fading button whose glyph is a strip of two cells: the veil of a fade
// lies over the cell shown, not over the button beside it.
TEST_F(SpeedButtons, AFadesVeilCoversTheGlyphCellShownOnly) {
  A->SetBounds(10, 10, 80, 24);
  A->SetKind(TXPSpeedKind::xskFading);
  A->Glyph().SetWidth(32);
  A->Glyph().SetHeight(16);
  ASSERT_EQ(2, A->NumGlyphs());
  TBitmap before, after;
  PaintInto(*A, before);
  A->Perform(CM_MOUSEENTER);
  Pump(400);
  ASSERT_EQ(8, A->FadeStep());
  PaintInto(*A, after);
  // Without a caption the 16 x 16 cell lies centred in the face inside its 1-pixel border.
  const RECT cell{32, 4, 48, 20};
  int veiled = 0, beside = 0;
  for (int y = 0; y < A->Height(); ++y)
    for (int x = 0; x < A->Width(); ++x) {
      const bool changed = styled_test::PixelAt(before, x, y) != styled_test::PixelAt(after, x, y);
      (PtInRect(&cell, POINT{x, y}) ? veiled : beside) += changed;
    }
  EXPECT_EQ(16 * 16, veiled);
  EXPECT_EQ(0, beside);
}

TEST_F(SpeedButtons, FadeStrengthStaysWithinOneToFive) {
  const struct {
    int Set, Kept;
  } cases[] = {{3, 3}, {1, 1}, {5, 5}, {0, 1}, {-7, 1}, {6, 5}, {INT_MAX, 5}, {INT_MIN, 1}};
  for (const auto& c : cases) {
    A->SetFadeStrength(c.Set);
    EXPECT_EQ(c.Kept, A->FadeStrength()) << "set " << c.Set;
  }
}

TEST_F(SpeedButtons, ActionLinkFollowsCheckedAndGroup) {
  TActionList list(nullptr);
  TAction action(nullptr);
  action.SetActionList(&list);
  action.SetGroupIndex(3);
  action.SetCaption(L"Run");
  A->SetAllowAllUp(true);
  A->SetAction(&action);
  EXPECT_EQ(A->GroupIndex(), 3);
  EXPECT_EQ(A->Caption(), L"Run");
  action.SetChecked(true);
  EXPECT_TRUE(A->Down());
  A->OnClick = nullptr;
  int executed = 0;
  action.OnExecute = [&](TObject*) { ++executed; };
  ClickAt(A->Handle(), 5, 5, 5, 5);
  EXPECT_EQ(executed, 1);
}

}  // namespace

}  // namespace instrument_test
