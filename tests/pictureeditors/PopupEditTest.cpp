// The pop-up editor: the host's control moved into the form and given back,
// the form sized by the control or by the remembered size, minimum sizes,
// circular placement and the non-editable cell.
#include "PictureEditorsTest.h"

#include "Application.h"
#include "Panels.h"
#include "StdCtrls.h"
#include "Timers.h"
#include "dxPopupEdit.h"
#include "support/CellHost.h"
#include "support/FreedObjectWatch.h"
#include "support/PumpUntil.h"
#include "support/RealInput.h"
#include "support/TimedScript.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

using namespace tvk;

namespace {

struct PopupEditFixture : ::testing::Test {
  std::unique_ptr<TForm> Form{CreateComponent<TForm>(nullptr, kCreateNew)};
  tvk_test::TCellHost* Host = nullptr;
  TdxInplacePopupEdit* Edit = nullptr;
  TPanel* Control = nullptr;

  void SetUp() override {
    Application().ProcessMessages();
    SetApplicationActiveOverride(true);
    Form->SetBounds(20, 20, 500, 400);
    Host = new tvk_test::TCellHost(Form.get());
    Host->SetParent(Form.get());
    Host->SetBounds(0, 0, 300, 250);
    Edit = new TdxInplacePopupEdit(Host);
    Edit->SetParent(Host);
    Edit->SetBounds(10, 10, 120, 20);
    Host->Editor = Edit;
    Control = new TPanel(Form.get());
    Control->SetParent(Form.get());
    Control->SetBounds(320, 30, 140, 90);
    Control->SetAlign(TAlign::alNone);
    Form->Show();
    SetForegroundWindow(Form->Handle());
    Edit->SetPopupControl(Control);
  }
  void TearDown() override { SetApplicationActiveOverride(std::nullopt); }

  // Opens the form; Step runs inside its loop and must close it.
  void OpenAndRun(std::function<void()> step) {
    struct TStepWindow {
      static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
        if (m == WM_APP + 1) {
          (*reinterpret_cast<std::function<void()>*>(GetWindowLongPtrW(w, GWLP_USERDATA)))();
          return 0;
        }
        return DefWindowProcW(w, m, wp, lp);
      }
    };
    WNDCLASSW wc{};
    wc.lpfnWndProc = &TStepWindow::Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"PopupEditTestStep";
    RegisterClassW(&wc);
    HWND wnd = CreateWindowW(L"PopupEditTestStep", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    SetWindowLongPtrW(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&step));
    PostMessageW(wnd, WM_APP + 1, 0, 0);
    Edit->ShowPopupForm();
    DestroyWindow(wnd);
  }
};

TEST_F(PopupEditFixture, TheControlSitsInTheFormWhileItIsOpenAndGoesBackAfterwards) {
  bool inForm = false;
  RECT client{};
  OpenAndRun([&] {
    inForm = Control->Parent() == Edit->PopupForm() && Control->Visible() && Control->Align() == TAlign::alClient;
    GetClientRect(Edit->PopupForm()->Handle(), &client);
    Edit->PopupForm()->ClosePopup(false);
  });
  EXPECT_TRUE(inForm);
  EXPECT_EQ(140, client.right) << "auto size: the client area is the control's size";
  EXPECT_EQ(90, client.bottom);
  EXPECT_EQ(Form.get(), Control->Parent());
  EXPECT_EQ(TAlign::alNone, Control->Align());
  EXPECT_EQ(320, Control->Left());
  EXPECT_EQ(30, Control->Top());
  EXPECT_EQ(140, Control->Width());
  EXPECT_TRUE(Control->Visible());
}

// A host may free the editor (or the tree list holding it) from a handler or
// timer that the form's own loop dispatches.
TEST_F(PopupEditFixture, FreeingTheEditorWhileItsFormIsOpenEndsTheLoopAndGivesTheControlBack) {
  HWND formWindow = nullptr;
  bool openWhenFreed = false;
  TTimer timer(nullptr);
  timer.SetInterval(30);
  timer.SetOnTimer([&](TObject*) {
    timer.SetEnabled(false);
    TdxPopupEditForm* form = Edit->PopupForm();
    openWhenFreed = form && form->Visible() && Control->Parent() == form;
    formWindow = form ? form->Handle() : nullptr;
    Host->Editor = nullptr;
    delete std::exchange(Edit, nullptr);
  });
  // A loop that never sees its owner go is ended by the host's quit.
  TTimer watchdog(nullptr);
  watchdog.SetInterval(5000);
  watchdog.SetOnTimer([&](TObject*) {
    watchdog.SetEnabled(false);
    ADD_FAILURE() << "the form's loop ran on after its editor was freed";
    PostQuitMessage(0);
  });
  TdxInplacePopupEdit* edit = Edit;
  edit->SetFocus();
  edit->ShowPopupForm();
  watchdog.SetEnabled(false);
  MSG quit;
  PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
  EXPECT_TRUE(openWhenFreed);
  EXPECT_EQ(nullptr, Edit);
  EXPECT_FALSE(IsWindow(formWindow)) << "the form goes once its loop has returned";
  EXPECT_TRUE(!OpenPopupForms() || OpenPopupForms()->empty());
  EXPECT_EQ(Form.get(), Control->Parent());
  EXPECT_EQ(TAlign::alNone, Control->Align());
  EXPECT_EQ(320, Control->Left());
  EXPECT_TRUE(Control->Visible());
  Application().ProcessMessages();
}

// A program that gives the editor another control while the form is open, and
// then frees the one shown: the form closes giving back nothing freed.
TEST_F(PopupEditFixture, TheShownControlReplacedAndFreedWhileOpenIsNotGivenBack) {
  testsupport::TFreedObjectWatch watch;
  auto* shown = new testsupport::TGuarded<TPanel>(Form.get());
  shown->SetParent(Form.get());
  shown->SetBounds(320, 150, 100, 60);
  Edit->SetPopupControl(shown);
  bool wasShown = false;
  OpenAndRun([&] {
    wasShown = shown->Parent() == Edit->PopupForm();
    Edit->SetPopupControl(Control);
    delete shown;
    Edit->PopupForm()->ClosePopup(false);
  });
  EXPECT_TRUE(wasShown);
  EXPECT_EQ(0, watch.Touches()) << "the freed control was given back";
  EXPECT_EQ(Control, Edit->PopupControl());
  EXPECT_EQ(Form.get(), Control->Parent());
}

TEST_F(PopupEditFixture, TheUsersSizeIsRememberedWithinTheMinimumSizes) {
  Edit->FPopupAutoSize = false;
  OpenAndRun([&] {
    TdxPopupEditForm& form = *Edit->PopupForm();
    EXPECT_EQ(250, form.Width());
    EXPECT_EQ(200, form.Height());
    MINMAXINFO info{};
    SendMessageW(form.Handle(), WM_GETMINMAXINFO, 0, LPARAM(&info));
    EXPECT_EQ(100, info.ptMinTrackSize.x);
    form.SetBounds(form.Left(), form.Top(), 400, 300);
    form.ClosePopup(true);
  });
  EXPECT_EQ(400, Edit->PopupWidth());
  EXPECT_EQ(300, Edit->PopupHeight());
  OpenAndRun([&] {
    EXPECT_EQ(400, Edit->PopupForm()->Width());
    Edit->PopupForm()->ClosePopup(false);
  });
}

TEST_F(PopupEditFixture, MinimumSizesRaiseTheSizeAndNegativeOnesAreZero) {
  Edit->SetPopupMinWidth(300);
  EXPECT_EQ(300, Edit->PopupWidth());
  Edit->SetPopupMinHeight(-5);
  EXPECT_EQ(0, Edit->PopupMinHeight());
  Edit->SetPopupHeight(50);
  EXPECT_EQ(50, Edit->PopupHeight());
  Edit->SetPopupWidth(120);
  EXPECT_EQ(300, Edit->PopupWidth());
}

TEST_F(PopupEditFixture, AControlHoldingTheEditorIsRefusedAndNothingOpens) {
  Edit->SetPopupControl(Host);
  Edit->SetFocus();
  try {
    Edit->ShowPopupForm();
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(L"Circular referencing is not allowed", e.Message());
  }
  ASSERT_NE(nullptr, Edit->PopupForm());
  EXPECT_FALSE(Edit->PopupForm()->Visible());
  EXPECT_EQ(Form.get(), Host->Parent());
}

// The host ends the edit (hides the editor) from a handler that runs while
// the form is being opened: no form opens under the hidden editor, and the
// control stays or goes back where it was.
TEST_F(PopupEditFixture, HidingTheEditorWhileTheFormOpensOpensNoForm) {
  enum class TEvent { DropDown, InitPopup, Popup };
  const std::pair<TEvent, const char*> cases[] = {
      {TEvent::DropDown, "OnDropDown"}, {TEvent::InitPopup, "OnInitPopup"}, {TEvent::Popup, "OnPopup"}};
  for (const auto& [event, what] : cases) {
    SCOPED_TRACE(what);
    Edit->FOnDropDown = nullptr;
    Edit->FOnInitPopup = nullptr;
    Edit->FOnPopup = nullptr;
    Edit->Show();
    if (event == TEvent::DropDown) Edit->FOnDropDown = [&](TObject*) { Edit->Hide(); };
    if (event == TEvent::InitPopup) Edit->FOnInitPopup = [&](TObject*) { Edit->Hide(); };
    if (event == TEvent::Popup) Edit->FOnPopup = [&](TObject*, const WideString&) { Edit->Hide(); };
    // A form left open would hold ShowPopupForm in its loop: this closes it.
    bool openedAnyway = false;
    TTimer watchdog(nullptr);
    watchdog.SetInterval(500);
    watchdog.SetOnTimer([&](TObject*) {
      watchdog.SetEnabled(false);
      openedAnyway = Edit->PopupForm() && Edit->PopupForm()->Visible();
      if (openedAnyway) Edit->PopupForm()->ClosePopup(false);
    });
    watchdog.SetEnabled(true);
    Edit->ShowPopupForm();
    watchdog.SetEnabled(false);
    EXPECT_FALSE(IsWindowVisible(Edit->Handle()));
    EXPECT_FALSE(openedAnyway) << "a form open under the hidden editor";
    EXPECT_TRUE(!Edit->PopupForm() || !Edit->PopupForm()->Visible());
    EXPECT_EQ(Form.get(), Control->Parent());
    EXPECT_EQ(TAlign::alNone, Control->Align());
    EXPECT_EQ(320, Control->Left());
    EXPECT_TRUE(Control->Visible());
  }
}

// The user opens the form (Alt+Down) while a handler of the opening closes
// the list again (DroppedDown false), or closes the editor and opens it over
// another cell: no form opens, so nothing the user picks lands in that cell.
TEST_F(PopupEditFixture, AnOpeningWhoseHandlerClosesUpOrMovesTheEditorOpensNoForm) {
  testsupport::TUserHand hand;
  Host->Cells = {Variant(L"a"), Variant(L"b")};
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"DroppedDown false", [this] { Edit->SetDroppedDown(false); }},
      {"the editor opened over another cell",
       [this] {
         Host->CloseEditor();
         Host->EditCell(1);
       }},
  };
  for (const auto& [what, handler] : cases) {
    SCOPED_TRACE(what);
    Host->EditCell(0);
    ASSERT_TRUE(testsupport::TakeKeyboard(Edit->Handle()));
    int heard = 0;
    bool opened = false;
    Edit->FOnDropDown = [&heard, &handler](TObject*) {
      ++heard;
      handler();
    };
    Edit->FOnPopup = [&](TObject*, const WideString&) {
      opened = true;
      PostMessageW(Edit->PopupForm()->Handle(), WM_CLOSE, 0, 0);
    };
    testsupport::PressKey(VK_DOWN, {VK_MENU});
    ASSERT_TRUE(testsupport::PumpUntil([&heard] { return heard > 0; }));
    Application().ProcessMessages();
    EXPECT_FALSE(opened) << "a form opened after the opening's handler";
    Edit->FOnDropDown = nullptr;
    Edit->FOnPopup = nullptr;
    Host->CloseEditor();
  }
}

// A cell whose text cannot be edited shows no caret, also once the user has
// opened its form with a click and closed it with Escape.
TEST_F(PopupEditFixture, ACellThatCannotBeEditedShowsNoCaret) {
  testsupport::TUserHand hand;
  auto* cancel = new TButton(Control);
  cancel->SetParent(Control);
  cancel->SetBounds(10, 10, 80, 24);
  cancel->SetCancel(true);
  cancel->SetModalResult(mrCancel);
  Edit->SetHideEditCursor(true);
  Edit->SetText(L"abc");
  Edit->SetFocus();
  auto caretShown = [&] {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(GetCurrentThreadId(), &info) && info.hwndCaret == Edit->Handle() &&
           (info.flags & GUI_CARETBLINKING) != 0;
  };
  bool opened = false;
  testsupport::TTimedScript script({
      {"Escape", [&] { return Edit->PopupForm() && Edit->PopupForm()->Visible(); },
       [&] {
         opened = true;
         testsupport::PressKey(VK_ESCAPE);
       }},
      {"closed", [&] { return !Edit->PopupForm()->Visible(); }, [] {}},
  });
  script.OnGiveUp = [&] {
    if (Edit->PopupForm()) Edit->PopupForm()->ClosePopup(false);
  };
  testsupport::ClickAt(Edit->ClientToScreen(POINT{20, 8}));
  testsupport::PumpUntil([&] { return script.Done() && !Edit->PopupForm()->Visible(); });
  EXPECT_TRUE(opened) << "the click opened the form";
  ASSERT_FALSE(Edit->PopupForm()->Visible()) << "Escape closed it";
  testsupport::PumpUntil([&] { return GetFocus() == Edit->Handle(); });
  ASSERT_EQ(Edit->Handle(), GetFocus());
  testsupport::PumpFor(100);
  EXPECT_FALSE(caretShown());
  testsupport::TypeText(L"x");
  testsupport::PressKey(VK_LEFT);
  EXPECT_FALSE(caretShown()) << "after keys too";
  EXPECT_EQ(L"abc", Edit->Text());
}

TEST_F(PopupEditFixture, OpeningIsPostedAndAHiddenCursorCellTakesNoTyping) {
  Edit->SetHideEditCursor(true);
  Edit->SetText(L"abc");
  testsupport::TUserHand hand;
  ASSERT_TRUE(testsupport::TakeKeyboard(Edit->Handle()));
  testsupport::TypeText(L"x");
  EXPECT_EQ(L"abc", Edit->Text());
  bool opened = false;
  Edit->FOnPopup = [&](TObject*, const WideString& text) {
    opened = text == L"abc";
    PostMessageW(Edit->PopupForm()->Handle(), WM_CLOSE, 0, 0);
  };
  Edit->DropDown();
  EXPECT_FALSE(opened) << "the form opens after the current message";
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, Edit->Handle(), WM_SHOWPOPUPFORM, WM_SHOWPOPUPFORM, PM_REMOVE));
  DispatchMessageW(&msg);
  EXPECT_TRUE(opened);
  EXPECT_FALSE(Edit->PopupForm()->Visible());
}

}  // namespace

// The program's control, moved into the form as it opens, has a handler that
// frees the editor when it is resized or asked about its size: the opening
// ends there, nothing of the editor is touched, no form is left open and the
// control is back in its parent, where it was.
TEST_F(PopupEditFixture, AControlsHandlerThatFreesTheEditorAsTheFormOpensTouchesNothingFreed) {
  testsupport::TUserHand hand;
  Host->Cells = {Variant(L"a")};
  Host->Editor = nullptr;
  delete std::exchange(Edit, nullptr);
  const char* const events[] = {"OnResize", "OnCanResize", "OnConstrainedResize"};
  for (int event = 0; event < 3; ++event) {
    SCOPED_TRACE(events[event]);
    testsupport::TFreedObjectWatch watch;
    TdxInplacePopupEdit* edit = new testsupport::TGuarded<TdxInplacePopupEdit>(Host);
    edit->SetParent(Host);
    edit->SetBounds(10, 10, 120, 20);
    edit->SetPopupControl(Control);
    Host->Editor = edit;
    int frees = 0;
    std::vector<WideString> errors;
    Application().OnException = [&errors](TObject*, const std::exception_ptr& error) {
      try {
        std::rethrow_exception(error);
      } catch (const Exception& e) {
        errors.push_back(e.Message());
      } catch (...) {
        errors.push_back(L"?");
      }
    };
    const auto freeEditor = [&] {
      if (!edit) return;
      ++frees;
      Host->Editor = nullptr;
      Host->EditingCell = -1;
      delete std::exchange(edit, nullptr);
    };
    if (event == 0) Control->OnResize = [&](TObject*) { freeEditor(); };
    if (event == 1) Control->OnCanResize = [&](TObject*, int&, int&, bool&) { freeEditor(); };
    if (event == 2) Control->OnConstrainedResize = [&](TObject*, int&, int&, int&, int&) { freeEditor(); };
    Host->EditCell(0);
    ASSERT_TRUE(testsupport::TakeKeyboard(edit->Handle()));
    testsupport::PressKey(VK_DOWN, {VK_MENU});
    EXPECT_TRUE(testsupport::PumpUntil([&frees] { return frees > 0; }));
    Application().ProcessMessages();
    Control->OnResize = nullptr;
    Control->OnCanResize = nullptr;
    Control->OnConstrainedResize = nullptr;
    Application().OnException = nullptr;
    EXPECT_EQ(1, frees);
    EXPECT_EQ(std::vector<WideString>{}, errors) << "the application was told of an error";
    EXPECT_EQ(0, watch.Touches()) << "the freed editor was touched";
    EXPECT_TRUE(!OpenPopupForms() || OpenPopupForms()->empty()) << "a form was left open";
    EXPECT_EQ(Form.get(), Control->Parent());
    EXPECT_EQ(TAlign::alNone, Control->Align());
    EXPECT_EQ(320, Control->Left());
    EXPECT_EQ(30, Control->Top());
    EXPECT_TRUE(Control->Visible());
    if (edit) {
      Host->Editor = nullptr;
      delete edit;
    }
  }
}
