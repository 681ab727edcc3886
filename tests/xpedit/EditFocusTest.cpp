// The styled edit under the user's own mouse and keyboard, through the
// system's input queue: its menu opened by a right-click, a focusing
// right-click, the focus coming back to it with its form, and Shift read as
// the product reads it.
#include "Application.h"
#include "Buttons.h"
#include "Clipbrd.h"
#include "XPEditTest.h"
#include "XPDXEdits.h"
#include "WinXPButtons.h"
#include "support/FormSwitch.h"
#include "support/FreedObjectWatch.h"
#include "support/MenuKey.h"
#include "support/RealInput.h"

#include <functional>

using namespace tvk;

namespace xpedit_test {

namespace {

using testsupport::ClickAt;
using testsupport::PressKey;
using testsupport::PumpUntil;
using testsupport::TInputButton;

// A wide styled edit on the fixture's form, which is the active window so
// that keys reach it; counts the edit's enter and exit events.
struct EditUnderRealInput : EditFixture {
  testsupport::TUserHand Hand;
  TXPEdit* Edit = Make();
  TXPEdit* Other = Make(10, 60);
  int Enters = 0, Exits = 0;
  EditUnderRealInput() {
    Edit->SetWidth(300);
    Edit->SetText(L"alpha beta gamma");
    SetForegroundWindow(form->Handle());
    EXPECT_TRUE(PumpUntil([this] { return GetActiveWindow() == form->Handle(); }));
    Edit->OnEnter = [this](TObject*) { ++Enters; };
    Edit->OnExit = [this](TObject*) { ++Exits; };
  }
  ~EditUnderRealInput() override {
    form.reset();
    // The shared menu a right-click made goes, as at the unit's shut-down,
    // so that the next test finds it unmade.
    XPEditsShutdown();
    XPEditsStartup();
  }
  // The screen point of the gap before character Index of the edit's text.
  POINT ScreenAt(int index) {
    RECT text;
    Edit->GetTextRect(text);
    for (int x = 0; x < 300; ++x)
      if (Edit->CharIndexAt(x) == index) return Edit->ClientToScreen(POINT{int(text.left) + x, Edit->Height() / 2});
    ADD_FAILURE() << "no point for character " << index;
    return POINT{};
  }
  // Selects Length characters from Start with the focus in the edit; the
  // events so far are forgotten.
  void FocusAndSelect(int start, int length) {
    Edit->SetFocus();
    Edit->SetSelStart(start);
    Edit->SetSelLength(length);
    Enters = Exits = 0;
  }
};

TEST_F(EditUnderRealInput, CutFromItsOwnMenuThenTypingGoesInAtTheCutPoint) {
  FocusAndSelect(6, 4);
  Clipboard().Clear();
  testsupport::TMenuKey cut('T');  // "Cu&t"
  ClickAt(ScreenAt(8), TInputButton::Right);
  ASSERT_TRUE(PumpUntil([&] { return cut.Pressed() && !ActivePopupMenu(); }));
  ASSERT_TRUE(PumpUntil([this] { return GetFocus() == Edit->Handle(); }));
  EXPECT_EQ(L"beta", Clipboard().AsText());
  EXPECT_EQ(L"alpha  gamma", Edit->Text());
  EXPECT_EQ(6, Edit->CaretPos());
  EXPECT_EQ(0, Edit->SelLength());
  PressKey('X');
  PumpUntil([this] { return Edit->Text() != L"alpha  gamma"; }, 1000);
  EXPECT_EQ(L"alpha x gamma", Edit->Text());
  EXPECT_EQ(7, Edit->CaretPos());
  EXPECT_EQ(0, Exits) << "the form coming back after the menu leaves the focus where it was";
  EXPECT_EQ(0, Enters);
}

TEST_F(EditUnderRealInput, AFocusingRightClickSelectsTheWholeTextAndItsMenuOffersCopyAndCut) {
  Other->SetFocus();
  Edit->SetSelStart(3);
  bool copy = false, cut = false;
  int selStart = -1, selLength = -1;
  testsupport::TMenuKey escape(VK_ESCAPE, [&] {
    copy = TXPEditResourceManager::MenuItemCopy().Enabled();
    cut = TXPEditResourceManager::MenuItemCut().Enabled();
    selStart = Edit->SelStart();
    selLength = Edit->SelLength();
  });
  ClickAt(ScreenAt(8), TInputButton::Right);
  ASSERT_TRUE(PumpUntil([&] { return escape.Pressed() && !ActivePopupMenu(); }));
  EXPECT_TRUE(Edit->Focused());
  EXPECT_EQ(0, selStart);
  EXPECT_EQ(16, selLength);
  EXPECT_TRUE(copy);
  EXPECT_TRUE(cut);
  EXPECT_EQ(16, Edit->SelLength()) << "closing the menu keeps the selection";
}

// Shift as the product reads it: as it was when the key was typed, so that
// Shift+Home selects back to the start whether Shift is still held as Home is
// handled or the chord was typed ahead of a busy window and is up again; and
// Home typed alone ahead of a Shift that is down by then moves without selecting.
TEST_F(EditUnderRealInput, ShiftHomeSelectsBackToTheStartAsTheKeysWereTyped) {
  TCustomXPEdit::ShiftKeyDown = ProductShiftKeyDown;
  Edit->SetText(L"abc");
  struct Row {
    const char* Name;
    int Road;
    int SelLength;
  } rows[] = {{"held", 0, 3}, {"typed ahead", 1, 3}, {"Home typed ahead of a Shift", 2, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    Edit->SetFocus();
    Edit->SetSelStart(3);
    if (row.Road == 0) {
      testsupport::KeyDown(VK_SHIFT);
      PressKey(VK_HOME);
      PumpUntil([this] { return Edit->CaretPos() == 0; }, 1000);
      testsupport::KeyUp(VK_SHIFT);
    } else if (row.Road == 1) {
      PressKey(VK_HOME, {VK_SHIFT});
      PumpUntil([this] { return Edit->CaretPos() == 0; }, 1000);
    } else {
      // Home, then Shift held, queued before the edit handles either.
      PressKey(VK_HOME);
      testsupport::KeyDown(VK_SHIFT);
      PumpUntil([this] { return Edit->CaretPos() == 0; }, 1000);
      testsupport::KeyUp(VK_SHIFT);
    }
    Application().ProcessMessages();
    EXPECT_EQ(0, Edit->CaretPos());
    EXPECT_EQ(0, Edit->SelStart());
    EXPECT_EQ(row.SelLength, Edit->SelLength());
  }
}

TEST_F(EditUnderRealInput, SwitchingToAnotherFormAndBackKeepsTheSelectionWithoutLeavingTheEdit) {
  FocusAndSelect(6, 4);
  const int caret = Edit->CaretPos();
  ASSERT_TRUE(testsupport::SwitchAwayAndBack(*form, POINT{600, 200}));
  EXPECT_EQ(Edit->Handle(), GetFocus());
  EXPECT_EQ(0, Exits);
  EXPECT_EQ(0, Enters);
  EXPECT_EQ(6, Edit->SelStart());
  EXPECT_EQ(4, Edit->SelLength());
  EXPECT_EQ(caret, Edit->CaretPos());
}

// A styled button edit as a program makes one: its button shows the ellipsis.
class TFocusButtonEdit : public TXPCustomButtonEdit {
public:
  TVK_CLASS(TFocusButtonEdit, TXPCustomButtonEdit)
  using TXPCustomButtonEdit::TXPCustomButtonEdit;
  TGraphic* GetButtonGlyph(TXPEditButton&) override { return &TXPEditResourceManager::EllipsisGlyph(); }
};

// Places Control on Parent at Bounds, its window made.
template <class T>
T* Placed(T* control, TWinControl* parent, const RECT& bounds) {
  control->SetParent(parent);
  control->SetBounds(bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top);
  if (auto* window = dynamic_cast<TWinControl*>(control)) window->HandleNeeded();
  return control;
}

// A button's OnMouseDown lets another window take the mouse (a message box
// would) and the user lets go meanwhile: the press is over before the
// button's own press handling ends, so the button shows no press.
TEST_F(EditUnderRealInput, AButtonWhoseOnMouseDownLetsAnotherWindowTakeTheMouseShowsNoPress) {
  auto* edit = Placed(new TFocusButtonEdit(form.get()), form.get(), RECT{10, 100, 130, 125});
  auto* classicEdit = Placed(new TXPDXButtonEdit(form.get()), form.get(), RECT{10, 140, 130, 165});
  auto* speed = Placed(new TSpeedButton(form.get()), form.get(), RECT{150, 100, 180, 125});
  const struct {
    const char* Name;
    TControl* Button;
    std::function<TButtonState()> State;
  } rows[] = {
      {"a styled button edit's button", &edit->Button(), [edit] { return edit->Button().State(); }},
      {"a styled classic button edit's button", &classicEdit->Button(),
       [classicEdit] { return classicEdit->Button().State(); }},
      {"the class library's speed button", speed, [speed] { return speed->State(); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    row.Button->OnMouseDown = [](TObject*, TMouseButton, TShiftState, int, int) {
      testsupport::TCaptureTaker taker;
      testsupport::MouseUp();  // goes to the other window
    };
    testsupport::TUserHand hand;
    testsupport::MoveMouseTo(row.Button->ClientToScreen(POINT{row.Button->Width() / 2, row.Button->Height() / 2}));
    testsupport::WaitOutDoubleClick();
    testsupport::MouseDown();
    testsupport::PumpFor(200);
    EXPECT_NE(TButtonState::bsDown, row.State());
    row.Button->OnMouseDown = nullptr;
  }
}

// The focused edit's OnExit frees the control the user is clicking (the
// program rebuilds its form as the edit is left): the click goes no further
// into the freed control. An edit's button focuses its edit as it is
// pressed: a button the handler freed is not read afterwards, on its own or
// with its whole edit.
TEST_F(EditUnderRealInput, AClickedControlFreedByTheFocusedEditsExitIsNotTouchedAfterwards) {
  struct Case {
    const char* Name;
    // Makes the clicked control (guarded) and answers it and the point clicked, in its client.
    std::pair<TControl*, POINT> (*Create)(TWinControl* form);
  };
  static constexpr RECT kBounds{10, 100, 130, 125};
  static constexpr RECT kButton{90, 0, 109, 19};
  const Case cases[] = {
      {"styled edit", [](TWinControl* f) { return std::pair<TControl*, POINT>{
         Placed(new testsupport::TGuarded<TXPEdit>(f), f, kBounds), {20, 10}}; }},
      {"styled classic edit", [](TWinControl* f) { return std::pair<TControl*, POINT>{
         Placed(new testsupport::TGuarded<TXPDXEdit>(f), f, kBounds), {20, 10}}; }},
      {"styled button", [](TWinControl* f) { return std::pair<TControl*, POINT>{
         Placed(new testsupport::TGuarded<TXPBitBtn>(f), f, kBounds), {20, 10}}; }},
      {"styled button edit, by its button", [](TWinControl* f) {
         auto* edit = Placed(new testsupport::TGuarded<TFocusButtonEdit>(f), f, kBounds);
         TXPEditButton& b = edit->Button();
         return std::pair<TControl*, POINT>{edit, {b.Left() + b.Width() / 2, b.Height() / 2}}; }},
      {"styled classic button edit, by its button", [](TWinControl* f) {
         auto* edit = Placed(new testsupport::TGuarded<TXPDXButtonEdit>(f), f, kBounds);
         TXPDXEditButton& b = edit->Button();
         return std::pair<TControl*, POINT>{edit, {b.Left() + b.Width() / 2, b.Height() / 2}}; }},
      {"a styled edit's button", [](TWinControl* f) {
         auto* edit = Placed(new TXPEdit(f), f, kBounds);
         return std::pair<TControl*, POINT>{Placed(new testsupport::TGuarded<TXPEditButton>(f), edit, kButton),
                                            {8, 8}}; }},
      {"a styled classic edit's button", [](TWinControl* f) {
         auto* edit = Placed(new TXPDXEdit(f), f, kBounds);
         return std::pair<TControl*, POINT>{Placed(new testsupport::TGuarded<TXPDXEditButton>(f), edit, kButton),
                                            {8, 8}}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    testsupport::TFreedObjectWatch watch;
    const auto [clicked, at] = c.Create(form.get());
    const POINT screen = clicked->ClientToScreen(at);
    Edit->SetFocus();
    ASSERT_TRUE(Edit->Focused());
    bool freed = false;
    Edit->OnExit = [&, clicked = clicked](TObject*) {
      if (freed) return;
      freed = true;
      delete clicked;
    };
    ClickAt(screen);
    instrument_test::Pump(50);
    Edit->OnExit = nullptr;
    EXPECT_TRUE(freed);
    EXPECT_EQ(watch.Touches(), 0);
    if (!freed) delete clicked;
  }
}

}  // namespace

}  // namespace xpedit_test
