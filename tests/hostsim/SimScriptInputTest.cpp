// The script player's hand is the system's input queue: a click lands where
// the control shows on the screen, with the button down in the key state as
// the control sees it; a control under another window waits until it shows;
// typed text arrives as keystrokes, and the step after any input sees it
// arrived.
#include "SimRack.h"
#include "SimScript.h"
#include "support/RealInput.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace simtest {

using namespace std::chrono_literals;

// Whether Message is the host's component query for Name: then it is
// answered with Window's client rectangle.
bool AnswersQuery(HWND window, UINT message, WPARAM wParam, const wchar_t* name) {
  if (message != hostsim::ComponentQueryMessage()) return false;
  auto* query = reinterpret_cast<hostsim::ComponentQuery*>(wParam);
  if (std::wstring(query->Name) != name) return false;
  GetClientRect(window, &query->Bounds);
  return true;
}

// What the target control saw of its presses.
struct TPresses {
  int Downs = 0, Ups = 0;
  bool ButtonHeldAtDown = false, PointerOverAtDown = false, CoveredAtDown = false;
  HWND Cover = nullptr;
};

LRESULT CALLBACK TargetProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* presses = reinterpret_cast<TPresses*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (msg == hostsim::ComponentQueryMessage()) return AnswersQuery(window, msg, wParam, L"Target") ? 1 : 0;
  if (presses && msg == WM_LBUTTONDOWN) {
    ++presses->Downs;
    presses->ButtonHeldAtDown = GetKeyState(VK_LBUTTON) < 0;
    POINT pointer{};
    GetCursorPos(&pointer);
    RECT shown{};
    GetWindowRect(window, &shown);
    presses->PointerOverAtDown = PtInRect(&shown, pointer) != FALSE;
    presses->CoveredAtDown = presses->Cover && IsWindow(presses->Cover);
  }
  if (presses && msg == WM_LBUTTONUP) ++presses->Ups;
  return DefWindowProcW(window, msg, wParam, lParam);
}

// What the field saw of the typed characters.
struct TTyped {
  WNDPROC Edit = nullptr;
  std::wstring ShiftedChars;  // characters that came while Shift was down
  int Changes = 0;
  // Shift on the keyboard as each Home and End was handled: an edit that
  // reads it then extends its selection by the key only while it is down.
  std::vector<bool> ShiftAtHome, ShiftAtEnd;
};

LRESULT CALLBACK FieldProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* typed = reinterpret_cast<TTyped*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (msg == hostsim::ComponentQueryMessage()) return AnswersQuery(window, msg, wParam, L"Field") ? 1 : 0;
  if (msg == WM_CHAR && GetKeyState(VK_SHIFT) < 0) typed->ShiftedChars += wchar_t(wParam);
  if (msg == WM_KEYDOWN && (wParam == VK_HOME || wParam == VK_END))
    (wParam == VK_HOME ? typed->ShiftAtHome : typed->ShiftAtEnd).push_back(GetAsyncKeyState(VK_SHIFT) < 0);
  return CallWindowProcW(typed->Edit, window, msg, wParam, lParam);
}

LRESULT CALLBACK FrameProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* typed = reinterpret_cast<TTyped*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (typed && msg == WM_COMMAND && HIWORD(wParam) == EN_CHANGE) ++typed->Changes;
  return DefWindowProcW(window, msg, wParam, lParam);
}

HWND MakeWindow(const wchar_t* className, WNDPROC procedure, DWORD style, HWND parent, RECT at) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = procedure;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = className;
  RegisterClassW(&wc);
  return CreateWindowExW(0, className, L"", style, at.left, at.top, at.right - at.left, at.bottom - at.top, parent,
                         nullptr, GetModuleHandleW(nullptr), nullptr);
}

// Runs the thread's messages as a modal window's loop does, keys translated
// to characters, until the script is finished and its input taken, or has
// failed.
void PlayInLoop(hostsim::SimScript& script, bool& done) {
  script.Start();
  const ULONGLONG start = GetTickCount64();
  MSG msg;
  while (!done && !script.Failed() && GetTickCount64() - start < 20000) {
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    } else {
      Sleep(1);
    }
  }
}

class SimScriptInput : public ::testing::Test {
protected:
  void SetUp() override {
    Frame = MakeWindow(L"SimScriptInputFrame", &FrameProc, WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr,
                       RECT{60, 60, 460, 360});
    SetWindowLongPtrW(Frame, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&Typed));
    Target = MakeWindow(L"SimScriptInputTarget", &TargetProc, WS_CHILD | WS_VISIBLE, Frame, RECT{20, 20, 140, 60});
    SetWindowLongPtrW(Target, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&Presses));
    Field = CreateWindowExW(0, L"EDIT", L"old text", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 20, 100, 200,
                            24, Frame, nullptr, GetModuleHandleW(nullptr), nullptr);
    SetWindowLongPtrW(Field, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&Typed));
    Typed.Edit = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(Field, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FieldProc)));
    SetForegroundWindow(Frame);
    testsupport::Settle();
  }
  void TearDown() override {
    if (Presses.Cover && IsWindow(Presses.Cover)) DestroyWindow(Presses.Cover);
    DestroyWindow(Frame);
  }
  testsupport::TUserHand Hand;
  TPresses Presses;
  TTyped Typed;
  HWND Frame = nullptr, Target = nullptr, Field = nullptr;
};

TEST_F(SimScriptInput, AClickPressesWhereTheControlShowsAndTheNextStepSeesItArrived) {
  hostsim::SimScript script(5s);
  bool done = false;
  int downsSeen = -1, upsSeen = -1;
  script.Click(L"Target").Do([&] {
    downsSeen = Presses.Downs;
    upsSeen = Presses.Ups;
    done = true;
  });
  PlayInLoop(script, done);
  EXPECT_FALSE(script.Failed()) << testing::PrintToString(script.Failure());
  EXPECT_EQ(1, downsSeen);
  EXPECT_EQ(1, upsSeen);
  EXPECT_TRUE(Presses.ButtonHeldAtDown) << "the press came by hand, not from the input queue";
  EXPECT_TRUE(Presses.PointerOverAtDown);
}

// The cover goes after a while, as a window the user closes would.
VOID CALLBACK Uncover(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  if (HWND cover = FindWindowW(L"SimScriptInputCover", nullptr)) DestroyWindow(cover);
}

// A window over the control takes what a press there would be: the click
// waits until the control shows.
TEST_F(SimScriptInput, AClickWaitsWhileAnotherWindowLiesOverTheControl) {
  RECT over{};
  GetWindowRect(Target, &over);
  InflateRect(&over, 10, 10);
  // Shown without taking the activation: the frame stays the active window.
  Presses.Cover = MakeWindow(L"SimScriptInputCover", &DefWindowProcW, WS_POPUP, Frame, over);
  ASSERT_TRUE(Presses.Cover);
  ShowWindow(Presses.Cover, SW_SHOWNOACTIVATE);
  ASSERT_EQ(Frame, GetActiveWindow());
  const UINT_PTR uncover = SetTimer(nullptr, 0, 300, &Uncover);
  ASSERT_NE(0u, uncover);
  hostsim::SimScript script(5s);
  bool done = false;
  script.Click(L"Target").Do([&] { done = true; });
  PlayInLoop(script, done);
  EXPECT_FALSE(script.Failed()) << testing::PrintToString(script.Failure());
  EXPECT_EQ(1, Presses.Downs);
  EXPECT_FALSE(Presses.CoveredAtDown);
}

// Typed text replaces what the field held, as keystrokes (a capital with
// Shift down); a paste replaces it in one change.
TEST_F(SimScriptInput, TypedTextArrivesAsKeystrokesAndAPasteIsOneChange) {
  hostsim::SimScript script(5s);
  bool done = false;
  std::wstring afterTyping;
  int changesBeforePaste = 0;
  script.Type(L"Field", L"Ab1")
      .Do([&] {
        afterTyping = hostsim::SimScript::WindowText(Field);
        changesBeforePaste = Typed.Changes;
      })
      .Paste(L"Field", L"x y")
      .Do([&] { done = true; });
  PlayInLoop(script, done);
  EXPECT_FALSE(script.Failed()) << testing::PrintToString(script.Failure());
  EXPECT_EQ(L"Ab1", afterTyping);
  EXPECT_EQ(L"A", Typed.ShiftedChars);
  EXPECT_EQ(L"x y", hostsim::SimScript::WindowText(Field));
  EXPECT_EQ(1, Typed.Changes - changesBeforePaste);
}

// The whole text is selected as a user selects it, Home alone and then End
// with Shift held, also in a field that already has the focus: Shift is up
// on the keyboard while Home is handled and down while End is.
TEST_F(SimScriptInput, TheSelectionKeysArriveAsAUserPressesThemOneAfterTheOther) {
  hostsim::SimScript script(5s);
  bool done = false;
  script.Type(L"Field", L"first").Type(L"Field", L"second").Do([&] { done = true; });
  PlayInLoop(script, done);
  EXPECT_FALSE(script.Failed()) << testing::PrintToString(script.Failure());
  EXPECT_EQ(L"second", hostsim::SimScript::WindowText(Field));
  EXPECT_EQ((std::vector<bool>{false, false}), Typed.ShiftAtHome);
  EXPECT_EQ((std::vector<bool>{true, true}), Typed.ShiftAtEnd);
}

}  // namespace simtest
