// The application's hints through the system's mouse input and the real
// timers: the hint of the control under a resting mouse, only while the
// program is active and the control still lies under it; hidden on leave,
// click, key, deactivation and when its control or form is hidden; a hint
// window the mouse goes through; the control's say through CM_HINTSHOW (its
// text, its window, or no hint), the short pause between neighbours, and
// ParentShowHint.
#include <gtest/gtest.h>

#include "Dialogs.h"
#include "Forms.h"
#include "Panels.h"
#include "StdCtrls.h"
#include "Timers.h"
#include "support/ForeignWindow.h"
#include "support/HintMouse.h"
#include "support/RealInput.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace tvk;
using hint_test::MoveMouseOnto;
using hint_test::ShownHint;
using hint_test::WaitForHint;
using testsupport::ClickAt;
using testsupport::MoveMouseTo;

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
  testsupport::TUserHand Hand;
  hint_test::TestHintPauses Pauses;
  std::unique_ptr<TForm> Form{CreateComponent<TForm>(nullptr, kCreateNew)};
  TButton* First = Place<TButton>(10, 10, L"First|The first button's long hint");
  TButton* Second = Place<TButton>(100, 10, L"Second");
  THintAnswering* Answering = Place<THintAnswering>(190, 10, L"Own");
  TPanel* Panel = nullptr;
  TLabel* InPanel = nullptr;

  ApplicationHints() {
    Form->SetBounds(0, 0, 320, 240);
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
    Form->Show();
    // Active, as the program in use, and top-most, so that no other window
    // on the desktop lies under the mouse.
    EXPECT_TRUE(hint_test::BringToFront(Form->Handle()));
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
  void MoveToEmptyPlace() { MoveMouseOnto(*Form, POINT{280, 190}); }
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
       [](ApplicationHints&) {
         testsupport::WaitOutDoubleClick();
         testsupport::Click();
       }},
      {"key", [](ApplicationHints&) { testsupport::PressKey(VK_SHIFT); }},
      // The application's deactivation is sent by hand: no second application to switch to.
      {"deactivation", [](ApplicationHints& t) { SendMessageW(t.Form->Handle(), WM_ACTIVATEAPP, FALSE, 0); }},
      {"the control hidden", [](ApplicationHints& t) { t.First->Hide(); }},
      {"its form hidden", [](ApplicationHints& t) { t.Form->Hide(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    First->Show();
    Form->Show();
    hint_test::BringToFront(Form->Handle());
    MoveToEmptyPlace();
    Application().CancelHint();
    MoveMouseOnto(*First);
    ASSERT_EQ(L"First", WaitForHint());
    c.Act(*this);
    EXPECT_TRUE(hint_test::PumpUntil([] { return ActiveHintWindow() == nullptr; }, 1500));
    // Nor does it come back by itself.
    hint_test::PumpFor(150);
    EXPECT_EQ(L"", ShownHint());
  }
}

// A memo taller than the room below the mouse: its hint lies over it.
struct HintOverAMemo : ApplicationHints {
  TMemo* Memo = Place<TMemo>(220, 40, L"Memo");
  HintOverAMemo() { Memo->SetBounds(220, 40, 90, 120); }
  // Rests the mouse on the memo until its hint shows; answers the hint's screen rectangle.
  RECT ShowMemoHint() {
    MoveMouseOnto(*Memo);
    EXPECT_EQ(GetShortHint(Memo->Hint()), WaitForHint());
    RECT hint{};
    if (THintWindow* window = ActiveHintWindow()) GetWindowRect(window->Handle(), &hint);
    return hint;
  }
  static POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
  RECT MemoOnScreen() {
    RECT r{};
    GetWindowRect(Memo->Handle(), &r);
    return r;
  }
};

TEST_F(HintOverAMemo, AClickWhereTheHintLiesReachesTheMemoAndFocusesIt) {
  First->SetFocus();
  const RECT hint = ShowMemoHint();
  const RECT memo = MemoOnScreen();
  const POINT at = Centre(hint);
  ASSERT_TRUE(PtInRect(&memo, at)) << "the fixture puts the hint over the memo";
  std::vector<POINT> moves;
  Memo->OnMouseMove = [&](TObject*, TShiftState, int x, int y) { moves.push_back(Memo->ClientToScreen(POINT{x, y})); };
  int presses = 0;
  Memo->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++presses; };
  // Onto the hint: the move reaches the memo beneath, whose hint stays.
  MoveMouseTo(at);
  hint_test::PumpFor(300);
  ASSERT_FALSE(moves.empty()) << "the move over the hint reached the memo";
  EXPECT_EQ(at.x, moves.back().x);
  EXPECT_EQ(at.y, moves.back().y);
  EXPECT_EQ(GetShortHint(Memo->Hint()), ShownHint());
  ClickAt(at);
  EXPECT_EQ(1, presses);
  EXPECT_EQ(Memo->Handle(), GetFocus());
  EXPECT_EQ(Form->Handle(), GetActiveWindow()) << "the hint never takes the activation";
  EXPECT_EQ(nullptr, ActiveHintWindow()) << "the click hides it";
}

TEST_F(HintOverAMemo, LeavingByWayOfTheHintOntoAnotherProgramsWindowHidesIt) {
  Memo->SetHint(L"A hint far wider than the memo it is about");
  const RECT form = Form->BoundsRect();
  testsupport::TForeignWindow other(RECT{form.right + 5, 0, form.right + 400, 300});
  const RECT hint = ShowMemoHint();
  ASSERT_GT(hint.right, form.right + 40) << "the hint reaches over the other window";
  // Onto the hint where it lies over the memo, resting there a while...
  MoveMouseTo(POINT{hint.left + 10, Centre(hint).y});
  hint_test::PumpFor(700);
  EXPECT_EQ(GetShortHint(Memo->Hint()), ShownHint()) << "still over the memo";
  // ...then along it onto the other program's window.
  MoveMouseTo(POINT{form.right + 30, Centre(hint).y});
  EXPECT_TRUE(hint_test::PumpUntil([] { return ActiveHintWindow() == nullptr; }, 2000));
}

TEST(ApplicationHintsOfAParent, LeavingThroughAChildThatShowsItsParentsHintOntoAnotherProgramHidesIt) {
  testsupport::TUserHand hand;
  hint_test::TestHintPauses pauses(60, 10, 60000);
  std::unique_ptr<TForm> form{CreateComponent<TForm>(nullptr, kCreateNew)};
  form->SetBounds(0, 0, 300, 200);
  auto* panel = new TPanel(form.get());
  panel->SetParent(form.get());
  panel->SetWidth(120);
  panel->SetAlign(TAlign::alRight);
  panel->SetHint(L"Panel");
  panel->SetShowHint(true);
  auto* edit = new TEdit(form.get());
  edit->SetParent(panel);
  edit->SetAlign(TAlign::alClient);
  edit->SetShowHint(false);  // the panel's hint shows over it
  form->Show();
  ASSERT_TRUE(hint_test::BringToFront(form->Handle()));
  const RECT bounds = form->BoundsRect();
  testsupport::TForeignWindow other(RECT{bounds.right, 0, bounds.right + 200, 200});
  const POINT outside{bounds.right + 50, 60};
  MoveMouseTo(outside);
  MoveMouseOnto(*edit, POINT{edit->Width() - 10, 20});
  ASSERT_EQ(L"Panel", WaitForHint());
  MoveMouseTo(outside);
  EXPECT_TRUE(hint_test::PumpUntil([] { return ActiveHintWindow() == nullptr; }, 1500))
      << "hidden on the child's leave, long before the hide pause";
}

// Answers a shown dialog-class window (a message box) with OK and ends the search.
BOOL CALLBACK AnswerShownBox(HWND window, LPARAM) {
  wchar_t name[16] = {};
  GetClassNameW(window, name, 16);
  if (std::wstring(name) != L"#32770" || !IsWindowVisible(window)) return TRUE;
  PostMessageW(window, WM_COMMAND, IDOK, 0);
  return FALSE;
}

TEST_F(ApplicationHints, AModalBoxOrFormThatATimerOpensTakesTheShownHintAway) {
  // Each opens a modal window from a timer, as a job's end brings one, and
  // answers whether a hint showed while it was up.
  struct Case {
    const char* Name;
    bool (*Open)(ApplicationHints&);
  };
  // Runs Look a while inside the modal loop that is up, then Close.
  struct TLookInside {
    TTimer Timer{nullptr};
    bool HintShown = false;
    TLookInside(std::function<void()> close) {
      const DWORD start = GetTickCount();
      Timer.SetInterval(20);
      Timer.SetOnTimer([this, start, close](TObject*) {
        HintShown = HintShown || ActiveHintWindow() != nullptr;
        if (GetTickCount() - start < 400) return;
        Timer.SetEnabled(false);
        close();
      });
    }
  };
  // Answers the thread's message box (a dialog-class window) with OK.
  static constexpr auto answerBox = [] { EnumThreadWindows(GetCurrentThreadId(), &AnswerShownBox, 0); };
  const Case cases[] = {
      {"the system's message box, owned by the form",
       [](ApplicationHints& t) {
         TLookInside look(answerBox);
         MessageBoxW(t.Form->Handle(), L"A job's end", L"Information", MB_OK);
         return look.HintShown;
       }},
      {"the library's message dialog",
       [](ApplicationHints&) {
         TLookInside look(answerBox);
         RunMessageDialog(L"A job's end", L"Information", MB_OK);
         return look.HintShown;
       }},
      {"a form shown modally",
       [](ApplicationHints&) {
         std::unique_ptr<TForm> modal{CreateComponent<TForm>(nullptr, kCreateNew)};
         modal->SetBounds(400, 300, 200, 100);
         TLookInside look([&] { modal->SetModalResult(mrOk); });
         modal->ShowModal();
         return look.HintShown;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_TRUE(hint_test::BringToFront(Form->Handle()));
    MoveToEmptyPlace();
    Application().CancelHint();
    MoveMouseOnto(*First);
    ASSERT_EQ(L"First", WaitForHint());
    bool shownInside = true;
    TTimer opener(nullptr);
    opener.SetInterval(50);
    opener.SetOnTimer([&](TObject*) {
      opener.SetEnabled(false);
      shownInside = c.Open(*this);
    });
    ASSERT_TRUE(hint_test::PumpUntil([&] { return !opener.Enabled(); }, 3000));
    hint_test::PumpFor(50);
    EXPECT_FALSE(shownInside) << "no hint while the modal window is up";
  }
}

TEST_F(ApplicationHints, NoHintShowsWhileAnotherProgramIsInFront) {
  const RECT form = Form->BoundsRect();
  testsupport::TForeignWindow other(RECT{form.right + 5, 0, form.right + 200, 200});
  ASSERT_TRUE(other.Activate());
  MoveMouseOnto(*First);
  EXPECT_EQ(L"", WaitForHint(400)) << "the form is in sight but not in use";
  ASSERT_TRUE(hint_test::BringToFront(Form->Handle()));
  MoveMouseOnto(*First, POINT{6, 6});
  EXPECT_EQ(L"First", WaitForHint());
}

TEST_F(ApplicationHints, AWindowThatComesUpOverTheRestingMouseGetsNoHintOfTheControlItCovers) {
  hint_test::TestHintPauses pauses(300);
  MoveMouseOnto(*First);
  // A window that is none of the library's controls, such as a message box, over the button.
  const RECT button = First->BoundsRect();
  const POINT corner = Form->ClientToScreen(POINT{button.left, button.top});
  HWND cover = CreateWindowExW(WS_EX_TOPMOST, L"STATIC", L"cover", WS_POPUP | WS_BORDER | WS_VISIBLE | SS_NOTIFY, corner.x - 5,
                               corner.y - 5, 120, 60, Form->Handle(), nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(nullptr, cover);
  EXPECT_EQ(L"", WaitForHint(700));
  DestroyWindow(cover);
}

TEST_F(ApplicationHints, TheHintShowsInTheSystemsInfoColoursAndStatusFont) {
  MoveMouseOnto(*First);
  ASSERT_EQ(L"First", WaitForHint());
  THintWindow& window = *ActiveHintWindow();
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
  EXPECT_EQ(std::wstring(metrics.lfStatusFont.lfFaceName), window.Font().Name());
  EXPECT_EQ(metrics.lfStatusFont.lfHeight, window.Font().Height());
  EXPECT_EQ(GetSysColor(COLOR_INFOBK), ColorToRGB(window.Color()));
  EXPECT_EQ(GetSysColor(COLOR_INFOTEXT), ColorToRGB(window.Font().Color()));
  // As painted: the background inside the border, and text in the info text colour.
  RedrawWindow(window.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
  RECT r{};
  GetWindowRect(window.Handle(), &r);
  HDC dc = GetWindowDC(window.Handle());
  EXPECT_EQ(GetSysColor(COLOR_INFOBK), GetPixel(dc, 1, 1));
  int textPixels = 0;
  for (int y = 3; y < r.bottom - r.top - 3; ++y)
    for (int x = 3; x < r.right - r.left - 3; ++x) textPixels += GetPixel(dc, x, y) == GetSysColor(COLOR_INFOTEXT);
  ReleaseDC(window.Handle(), dc);
  EXPECT_GT(textPixels, 10);
}

TEST_F(ApplicationHints, TheHintHidesAfterTheHidePause) {
  hint_test::TestHintPauses pauses(30, 10, 200);
  MoveMouseOnto(*First);
  ASSERT_EQ(L"First", WaitForHint());
  EXPECT_TRUE(hint_test::PumpUntil([] { return ActiveHintWindow() == nullptr; }, 2000));
  // Resting on, the mouse does not bring it back.
  MoveMouseOnto(*First, POINT{6, 6});
  hint_test::PumpFor(150);
  EXPECT_EQ(L"", ShownHint());
}

TEST_F(ApplicationHints, TheControlsAnswerToTheHintShowDecidesWhatShows) {
  MoveMouseOnto(*Answering);
  EXPECT_EQ(L"Own", WaitForHint());
  MoveToEmptyPlace();
  Application().CancelHint();

  // The window class it names, or the library's own where that class makes no hint window.
  Answering->Text = L"Answered text";
  const std::pair<TComponentClass, const wchar_t*> windows[] = {
      {ComponentClassOf<TOwnHintWindowOfControl>(), L"TOwnHintWindowOfControl"},
      {ComponentClassOf<TPanel>(), L"THintWindow"}};
  for (const auto& [windowClass, shownIn] : windows) {
    Answering->WindowClass = windowClass;
    MoveMouseOnto(*Answering);
    EXPECT_EQ(L"Answered text", WaitForHint());
    EXPECT_STREQ(shownIn, ActiveHintWindow()->ClassName().c_str());
    MoveToEmptyPlace();
    Application().CancelHint();
  }

  Answering->Result = 1;
  const int asked = Answering->Asked;
  MoveMouseOnto(*Answering);
  EXPECT_TRUE(hint_test::PumpUntil([&] { return Answering->Asked > asked; }));
  hint_test::PumpFor(150);
  EXPECT_EQ(L"", ShownHint());
}

TEST_F(ApplicationHints, MovingOnToANeighbourShowsItsHintAfterTheShortPause) {
  hint_test::TestHintPauses pauses(600);
  MoveMouseOnto(*First);
  ASSERT_EQ(L"First", WaitForHint());
  MoveMouseOnto(*Second);
  EXPECT_EQ(L"Second", WaitForHint(400));  // well inside the long pause
  // Away from any hint for longer than the pause: the next one waits the whole pause again.
  MoveToEmptyPlace();
  EXPECT_EQ(L"", ShownHint());
  hint_test::PumpFor(900);
  MoveMouseOnto(*First);
  const DWORD start = GetTickCount();
  EXPECT_EQ(L"First", WaitForHint());
  EXPECT_GE(GetTickCount() - start, 500u);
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
