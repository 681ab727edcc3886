// The application's hints through the mouse and the real timers: the hint
// of the control under a resting mouse, hidden on leave, click, key,
// deactivation and when its control or form is hidden, the control's say
// through CM_HINTSHOW (its text, its window, or no hint), the short pause
// between neighbours, and ParentShowHint.
#include <gtest/gtest.h>

#include "Forms.h"
#include "Panels.h"
#include "StdCtrls.h"
#include "support/HintMouse.h"

#include <string>

using namespace tvk;
using hint_test::MoveMouseOnto;
using hint_test::MoveMouseTo;
using hint_test::ShownHint;
using hint_test::WaitForHint;

namespace hints_test {

// A control whose CM_HINTSHOW answer a test sets: Result non-zero shows no
// hint, Text (when set) replaces the hint's text.
class THintAnswering : public TCustomControl {
public:
  TVK_CLASS(THintAnswering, TCustomControl)
  using TCustomControl::TCustomControl;
  LRESULT Result = 0;
  std::wstring Text;
  TComponentClass WindowClass = nullptr;
  int Asked = 0;

protected:
  TVK_MESSAGES();
  void CMHintShow(TMessage& message) {
    ++Asked;
    auto* info = reinterpret_cast<THintInfo*>(message.LParam);
    if (!Text.empty()) info->HintStr = Text;
    if (WindowClass) info->HintWindowClass = WindowClass;
    message.Result = Result;
  }
};
TVK_MESSAGE_MAP(THintAnswering, {CM_HINTSHOW, &THintAnswering::CMHintShow})

// A hint window of a control's own choosing.
class TOwnHintWindowOfControl : public THintWindow {
public:
  TVK_CLASS(TOwnHintWindowOfControl, THintWindow)
  using THintWindow::THintWindow;
};

struct ApplicationHints : ::testing::Test {
  hint_test::TestHintPauses Pauses;
  std::unique_ptr<TForm> Form{CreateComponent<TForm>(nullptr, kCreateNew)};
  TButton* First = Place<TButton>(10, 10, L"First|The first button's long hint");
  TButton* Second = Place<TButton>(100, 10, L"Second");
  THintAnswering* Answering = Place<THintAnswering>(190, 10, L"Own");
  TPanel* Panel = nullptr;
  TLabel* InPanel = nullptr;

  ApplicationHints() {
    Form->SetBounds(0, 0, 320, 200);
    Panel = new TPanel(Form.get());
    Panel->SetParent(Form.get());
    Panel->SetBounds(10, 100, 200, 60);
    Panel->SetHint(L"Panel");
    Panel->SetShowHint(true);
    InPanel = new TLabel(Form.get());
    InPanel->SetParent(Panel);
    InPanel->SetBounds(10, 10, 80, 20);
    InPanel->SetCaption(L"label");
    InPanel->SetHint(L"Label in the panel");
    Form->HandleNeeded();
    // Top-most, so that no other window on the desktop lies under the mouse.
    SetWindowPos(Form->Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  }
  template <class T>
  T* Place(int left, int top, const wchar_t* hint) {
    T* control = new T(Form.get());
    control->SetParent(Form.get());
    control->SetBounds(left, top, 80, 25);
    control->SetHint(hint);
    control->SetShowHint(true);
    return control;
  }
  // A point of the form where no control lies (the form shows no hints).
  void MoveToEmptyPlace() { MoveMouseOnto(*Form, POINT{280, 180}); }
};

TEST_F(ApplicationHints, RestingOnAControlShowsTheShortPartOfItsHintBelowTheMouseAfterThePause) {
  hint_test::TestHintPauses pauses(300);
  MoveMouseOnto(*First);
  const DWORD start = GetTickCount();
  EXPECT_EQ(L"", ShownHint());
  ASSERT_EQ(L"First", WaitForHint());
  EXPECT_GE(GetTickCount() - start, 250u);
  THintWindow* window = ActiveHintWindow();
  EXPECT_TRUE(GetWindowLongW(window->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_EQ(nullptr, GetParent(window->Handle()));
  RECT r;
  GetWindowRect(window->Handle(), &r);
  const POINT mouse = First->ClientToScreen(POINT{5, 5});
  EXPECT_GT(r.top, mouse.y);
  EXPECT_EQ(mouse.x, r.left);
}

TEST_F(ApplicationHints, TheHintHidesOnLeaveClickKeyDeactivationAndHiding) {
  struct Case {
    const char* Name;
    void (*Act)(ApplicationHints&);
  };
  const Case cases[] = {
      {"leave", [](ApplicationHints& t) { t.MoveToEmptyPlace(); }},
      {"leaving the window",
       [](ApplicationHints& t) {
         const RECT r = t.Form->BoundsRect();
         MoveMouseTo(POINT{r.right + 40, r.bottom + 40});
       }},
      {"click",
       [](ApplicationHints& t) {
         SendMessageW(t.First->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
         SendMessageW(t.First->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
       }},
      {"key", [](ApplicationHints& t) { SendMessageW(t.First->Handle(), WM_KEYDOWN, VK_SHIFT, 0); }},
      {"deactivation", [](ApplicationHints& t) { SendMessageW(t.Form->Handle(), WM_ACTIVATEAPP, FALSE, 0); }},
      {"the control hidden", [](ApplicationHints& t) { t.First->Hide(); }},
      {"its form hidden", [](ApplicationHints& t) { t.Form->Hide(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    First->Show();
    Form->Show();
    SetWindowPos(Form->Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    MoveToEmptyPlace();
    Application().CancelHint();
    MoveMouseOnto(*First);
    ASSERT_EQ(L"First", WaitForHint());
    c.Act(*this);
    EXPECT_TRUE(hint_test::PumpUntil([] { return ActiveHintWindow() == nullptr; }, 1500));
    // Nor does it come back by itself.
    hint_test::PumpUntil([] { return false; }, 150);
    EXPECT_EQ(L"", ShownHint());
  }
}

TEST_F(ApplicationHints, TheHintHidesAfterTheHidePause) {
  hint_test::TestHintPauses pauses(30, 10, 200);
  MoveMouseOnto(*First);
  ASSERT_EQ(L"First", WaitForHint());
  EXPECT_TRUE(hint_test::PumpUntil([] { return ActiveHintWindow() == nullptr; }, 2000));
  // Resting on, the mouse does not bring it back.
  MoveMouseOnto(*First, POINT{6, 6});
  hint_test::PumpUntil([] { return false; }, 150);
  EXPECT_EQ(L"", ShownHint());
}

TEST_F(ApplicationHints, TheControlsAnswerToTheHintShowDecidesWhatShows) {
  MoveMouseOnto(*Answering);
  EXPECT_EQ(L"Own", WaitForHint());
  MoveToEmptyPlace();
  Application().CancelHint();

  Answering->Text = L"Answered text";
  Answering->WindowClass = ComponentClassOf<TOwnHintWindowOfControl>();
  MoveMouseOnto(*Answering);
  EXPECT_EQ(L"Answered text", WaitForHint());
  EXPECT_STREQ(L"TOwnHintWindowOfControl", ActiveHintWindow()->ClassName().c_str());
  MoveToEmptyPlace();
  Application().CancelHint();

  Answering->Result = 1;
  const int asked = Answering->Asked;
  MoveMouseOnto(*Answering);
  EXPECT_TRUE(hint_test::PumpUntil([&] { return Answering->Asked > asked; }));
  hint_test::PumpUntil([] { return false; }, 150);
  EXPECT_EQ(L"", ShownHint());
}

TEST_F(ApplicationHints, MovingOnToANeighbourShowsItsHintAfterTheShortPause) {
  MoveMouseOnto(*First);
  ASSERT_EQ(L"First", WaitForHint());
  Application().SetHintPause(5000);
  MoveMouseOnto(*Second);
  EXPECT_EQ(L"Second", WaitForHint(3000));  // well inside the long pause
  // Away from any hint for long enough, the next one waits the whole pause.
  MoveToEmptyPlace();
  Application().CancelHint();
  MoveMouseOnto(*First);
  EXPECT_EQ(L"", WaitForHint(400));
}

TEST_F(ApplicationHints, AControlTakesItsParentsShowHintUntilItSetsItsOwn) {
  EXPECT_TRUE(InPanel->ParentShowHint());
  EXPECT_TRUE(InPanel->ShowHint());
  MoveMouseOnto(*InPanel);
  EXPECT_EQ(L"Label in the panel", WaitForHint());
  MoveToEmptyPlace();
  Application().CancelHint();

  Panel->SetShowHint(false);
  EXPECT_FALSE(InPanel->ShowHint());
  MoveMouseOnto(*InPanel);
  EXPECT_EQ(L"", WaitForHint(300));

  InPanel->SetShowHint(true);
  EXPECT_FALSE(InPanel->ParentShowHint());
  Panel->SetShowHint(true);
  Panel->SetShowHint(false);
  EXPECT_TRUE(InPanel->ShowHint());
}

TEST_F(ApplicationHints, NoHintShowsWhileTheApplicationShowsNone) {
  Application().SetShowHint(false);
  MoveMouseOnto(*First);
  EXPECT_EQ(L"", WaitForHint(300));
  Application().SetShowHint(true);
}

TEST(HintWindow, SizesItselfToTheTextAndItsLines) {
  THintWindow window(nullptr);
  const RECT one = window.CalcHintRect(1000, L"A hint");
  const RECT two = window.CalcHintRect(1000, L"A hint\nover two lines");
  EXPECT_GT(one.right, 0);
  EXPECT_GT(two.right, one.right);
  EXPECT_GE(two.bottom - 4, 2 * (one.bottom - 6));
  EXPECT_EQ(L"A hint", GetShortHint(L"A hint|The long text"));
  EXPECT_EQ(L"The long text", GetLongHint(L"A hint|The long text"));
  EXPECT_EQ(L"Only", GetLongHint(L"Only"));
}

}  // namespace hints_test
