// The pop-up edit form: its own message loop, nesting, outside clicks,
// deactivation, the close query, sizing towards the grip only, and the host's
// WM_QUIT left for the host.
#include "PictureEditorsTest.h"

#include "Application.h"
#include "Panels.h"
#include "dxCntner.h"
#include "dxPopupEditForm.h"
#include "dxPopupEdits.h"
#include "support/CellHost.h"
#include "support/RealInput.h"
#include "support/TimedScript.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace tvk;

namespace {

// An editor that owns a pop-up form and records what the form tells it.
class TFormOwnerEdit : public TdxInplaceMaskEdit, public TdxPopupEditFormOwner {
public:
  TVK_CLASS(TFormOwnerEdit, TdxInplaceMaskEdit)
  explicit TFormOwnerEdit(TComponent* owner) : TdxInplaceMaskEdit(owner) {}
  std::string Name;
  // Several editors can share one log, so the order in which their forms close can be read from
  // it. It may be null.
  std::vector<std::string>* Log = nullptr;
  bool AllowClose = true;
  bool Swallow = false;
  // Written over the text in DoCloseUp; when empty, the text is left as the form passed it.
  WideString ReplyText;
  // Gets one entry for each DoCloseUp call, so its length tells how often the form closed and its
  // values tell how.
  std::vector<bool> Accepts;
  std::function<bool()> Query;  // when set, answers the close query in place of AllowClose

  TdxInplaceMaskEdit& PopupOwnerEdit() override { return *this; }
  bool DoCloseQuery() override { return Query ? Query() : AllowClose; }
  void DoCloseUp(TdxPopupEditForm&, WideString& text, bool& accept) override {
    Accepts.push_back(accept);
    if (Log) Log->push_back(Name);
    if (!ReplyText.empty()) text = ReplyText;
  }
  bool SwallowsOwnClick() override { return Swallow; }
};

// Runs test steps from inside a message loop: each posted step runs when the
// loop dispatches it.
class TPostedSteps {
public:
  // The window is message-only: it is never shown and serves just as a target for posted messages.
  // The class stays registered after the first fixture, so later registrations fail; the result is
  // not checked because CreateWindowW finds the existing class.
  TPostedSteps() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &Procedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"PopupFormTestSteps";
    RegisterClassW(&wc);
    FWindow = CreateWindowW(L"PopupFormTestSteps", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    // The pointer is stored only after creation. Messages sent during creation are not WM_APP, so
    // Procedure passes them on without needing it.
    SetWindowLongPtrW(FWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~TPostedSteps() { DestroyWindow(FWindow); }
  // The message carries the step's index, not the step itself. Posting returns at once, so a step
  // posted before ShowPopup waits in the queue until the form's own loop dispatches it.
  void Post(std::function<void()> step) {
    FSteps.push_back(std::move(step));
    PostMessageW(FWindow, WM_APP, WPARAM(FSteps.size() - 1), 0);
  }
  int Ran = 0;

private:
  static LRESULT CALLBACK Procedure(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_APP) {
      auto* self = reinterpret_cast<TPostedSteps*>(GetWindowLongPtrW(wnd, GWLP_USERDATA));
      ++self->Ran;
      self->FSteps[wParam]();
      return 0;
    }
    return DefWindowProcW(wnd, msg, wParam, lParam);
  }
  HWND FWindow = nullptr;
  std::vector<std::function<void()>> FSteps;
};

// Gives each test a visible, active host form with a cell host on it, a shared log and a step
// poster. ShowPopup does not return until the form closes, so tests arrange what happens meanwhile
// before they call it.
struct PopupFormFixture : ::testing::Test {
  std::unique_ptr<TForm> HostForm{CreateComponent<TForm>(nullptr, kCreateNew)};
  tvk_test::TCellHost* Host = nullptr;
  std::vector<std::string> Log;
  TPostedSteps Steps;

  void SetUp() override {
    Application().ProcessMessages();  // nothing another test left in the queue
    // An open form closes itself when the application is inactive. Forcing the answer to true
    // keeps a run in the background from ending every pop-up at once.
    SetApplicationActiveOverride(true);
    HostForm->SetBounds(10, 10, 400, 300);
    Host = new tvk_test::TCellHost(HostForm.get());
    Host->SetParent(HostForm.get());
    Host->SetBounds(0, 0, 300, 200);
    HostForm->Show();
    // The host's form is the active window when a pop-up opens from it.
    SetForegroundWindow(HostForm->Handle());
    SetActiveWindow(HostForm->Handle());
    Application().ProcessMessages();
  }
  // The override outlives the fixture, so it is removed here. This also undoes the false that a
  // test may have set.
  void TearDown() override { SetApplicationActiveOverride(std::nullopt); }

  // Parent decides where the editor's window sits, while owner is the component it is created
  // under. The fixture keeps no pointer to delete.
  TFormOwnerEdit* MakeEdit(const std::string& name, TWinControl* parent, TComponent* owner) {
    auto* edit = new TFormOwnerEdit(owner);
    edit->SetParent(parent);
    edit->SetBounds(0, 0, 100, 20);
    edit->Name = name;
    edit->Log = &Log;
    edit->Show();
    // The window handle is made now, so that the editor is a real window before a form is opened
    // from it.
    edit->HandleNeeded();
    return edit;
  }

  // A form of Edit holding a panel, placed beside the host.
  std::unique_ptr<TdxPopupEditForm> MakeForm(TFormOwnerEdit& edit, TPanel** inner = nullptr) {
    // The form has no owning component, so the returned pointer alone decides when it is
    // destroyed.
    auto form = std::make_unique<TdxPopupEditForm>(nullptr);
    form->SetOwnerControl(&edit);
    // The host form spans x from 10 to 410, so a pop-up starting at 420 does not cover the points
    // that tests click on the host.
    form->SetBounds(420, 10, 200, 150);
    auto* panel = new TPanel(form.get());
    panel->SetParent(form.get());
    panel->SetAlign(TAlign::alClient);
    if (inner) *inner = panel;
    return form;
  }
};

TEST_F(PopupFormFixture, AClickOutsideCancelsAndAClickInsideOrIntoAPickListDoesNot) {
  testsupport::TUserHand hand;
  TFormOwnerEdit* edit = MakeEdit("A", Host, Host);
  TPanel* panel = nullptr;
  auto form = MakeForm(*edit, &panel);
  TdxPopupPickListBox pickList(nullptr);  // a pick editor's drop-down, a window of its own
  pickList.SetParent(HostForm.get());
  pickList.SetBounds(430, 200, 80, 60);
  pickList.Show();
  pickList.HandleNeeded();
  bool openAfterInnerClicks = false;
  // Each entry is a name, a condition to wait for and an action. The script has to exist before
  // ShowPopup, since its steps run while that call is still in progress.
  testsupport::TTimedScript script({
      {"click the panel", [&] { return form->Visible(); },
       [&] { testsupport::ClickAt(panel->ClientToScreen(POINT{5, 5})); }},
      {"click the pick list", [] { return true; },
       [&] { testsupport::ClickAt(pickList.ClientToScreen(POINT{5, 5})); }},
      {"click outside", [] { return true; },
       [&] {
         // Read before the outside click, because afterwards the form is closed whether or not the
         // inner clicks had closed it already.
         openAfterInnerClicks = form->Visible();
         // The cell host covers only 300 x 200, so (350, 250) falls on the bare host form.
         testsupport::ClickAt(HostForm->ClientToScreen(POINT{350, 250}));
       }},
  });
  // If a step never becomes ready, closing the form lets ShowPopup return, so the test fails
  // instead of hanging.
  script.OnGiveUp = [&] { form->ClosePopup(false); };
  form->ShowPopup();
  EXPECT_TRUE(script.Done());
  EXPECT_TRUE(openAfterInnerClicks);
  EXPECT_FALSE(form->Visible());
  EXPECT_EQ(std::vector<bool>{false}, edit->Accepts);
  // The list of open forms stays in existence after the last form closes; it is merely empty.
  ASSERT_NE(nullptr, OpenPopupForms());
  EXPECT_TRUE(OpenPopupForms()->empty());
}

// A calculator cell in a control inside the form: its calculator counts as
// inside the form, as a pick list does.
TEST_F(PopupFormFixture, ADropDownOpenedInsideTheFormKeepsTheFormOpen) {
  testsupport::TUserHand hand;
  TFormOwnerEdit* edit = MakeEdit("A", Host, Host);
  TPanel* panel = nullptr;
  auto form = MakeForm(*edit, &panel);
  auto* cells = new tvk_test::TCellHost(panel);
  cells->SetParent(panel);
  cells->SetBounds(0, 0, 180, 60);
  auto* calcEdit = new TdxInplaceCalcEdit(cells);
  calcEdit->SetParent(cells);
  calcEdit->FBeepOnError = false;
  cells->Editor = calcEdit;
  // The cell starts at 5, so the keys *, 3 and = should leave 15.
  cells->Cells = {Variant(L"5")};
  // Asked for afresh each time, since the calculator may not exist until F4 has opened it. The
  // next lambda checks for null for that reason.
  auto calculator = [&] { return calcEdit->PopupCalculator(); };
  auto calculatorShown = [&] { return calculator() && IsWindowVisible(calculator()->Handle()); };
  auto clickKey = [&](TdxCalcButtonKind kind) {
    // Clicks the middle of the key's rectangle, turned from the calculator's coordinates into
    // screen coordinates.
    const RECT& r = calculator()->Button(kind).BtnRect;
    testsupport::ClickAt(calculator()->ClientToScreen(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}));
  };
  auto always = [] { return true; };
  bool openWithCalculator = false, openAfterClose = false, focusInCell = false;
  WideString afterClicks;
  testsupport::TTimedScript script({
      {"focus the cell", [&] { return form->Visible(); },
       [&] {
         cells->EditCell(0);
         calcEdit->SetFocus();
       }},
      {"F4", [&] { return GetFocus() == calcEdit->Handle(); }, [&] { testsupport::PressKey(VK_F4); }},
      {"click *", calculatorShown,
       [&] {
         openWithCalculator = form->Visible();
         clickKey(TdxCalcButtonKind::cbMul);
       }},
      {"click 3", always, [&] { clickKey(TdxCalcButtonKind::cbNum3); }},
      {"click =", always, [&] { clickKey(TdxCalcButtonKind::cbEqual); }},
      {"Escape", [&] { return calcEdit->GetTextValue() == L"15"; },
       [&] {
         // Kept before Escape is pressed, so the check concerns what the keys did and not what
         // closing the calculator leaves behind.
         afterClicks = calcEdit->GetTextValue();
         testsupport::PressKey(VK_ESCAPE);
       }},
      {"F4 again", [&] { return !calculatorShown() && GetFocus() == calcEdit->Handle(); },
       [&] {
         // Escape must close the calculator alone: the form is still open at this point and the
         // focus is back in the cell.
         openAfterClose = form->Visible();
         focusInCell = GetFocus() == calcEdit->Handle();
         testsupport::PressKey(VK_F4);
       }},
      {"click outside both", calculatorShown,
       [&] { testsupport::ClickAt(HostForm->ClientToScreen(POINT{350, 250})); }},
  });
  form->ShowPopup();
  EXPECT_TRUE(script.Done());
  EXPECT_TRUE(openWithCalculator) << "F4 opens the calculator and the form stays open";
  EXPECT_EQ(L"15", afterClicks) << "the calculator's keys work on the cell";
  EXPECT_TRUE(openAfterClose);
  EXPECT_TRUE(focusInCell);
  EXPECT_FALSE(form->Visible()) << "a click outside both closes the form";
  // Handles messages still queued after the form's loop has ended, before the calculator is
  // checked.
  Application().ProcessMessages();
  EXPECT_FALSE(calculatorShown()) << "and the calculator";
  EXPECT_EQ(std::vector<bool>{false}, edit->Accepts);
}

TEST_F(PopupFormFixture, AcceptingWritesTheChangedTextAndMarksTheEditorModified) {
  TFormOwnerEdit* edit = MakeEdit("A", Host, Host);
  edit->SetText(L"before");
  // Cleared after the text is set, so a flag found true later comes from the accepted reply.
  edit->SetEditModified(false);
  edit->ReplyText = L"picked";
  auto form = MakeForm(*edit);
  // Setting the modal result from inside the loop is what ends it; mrOk reaches DoCloseUp as
  // accept = true.
  Steps.Post([&] { form->SetModalResult(mrOk); });
  form->ShowPopup();
  EXPECT_EQ(std::vector<bool>{true}, edit->Accepts);
  EXPECT_EQ(L"picked", edit->Text());
  EXPECT_TRUE(edit->GetEditModified());

  // Cancelled, the reply is not written.
  edit->SetEditModified(false);
  // DoCloseUp still puts this reply into the text it is given. With accept false the form drops
  // it, so the editor keeps "picked" and stays unmodified.
  edit->ReplyText = L"other";
  Steps.Post([&] { form->SetModalResult(mrCancel); });
  form->ShowPopup();
  EXPECT_EQ(L"picked", edit->Text());
  EXPECT_FALSE(edit->GetEditModified());
}

TEST_F(PopupFormFixture, ClosingTheOuterOfTwoNestedFormsClosesTheInnerFirst) {
  TFormOwnerEdit* outerEdit = MakeEdit("outer", Host, Host);
  TPanel* panel = nullptr;
  auto outer = MakeForm(*outerEdit, &panel);
  TFormOwnerEdit* innerEdit = MakeEdit("inner", panel, panel);
  auto inner = MakeForm(*innerEdit);
  // The outer form spans x from 420 to 620, so at 650 the two do not overlap.
  inner->SetLeft(650);
  std::size_t openWhileNested = 0;
  Steps.Post([&] {
    // Posted before the inner form is shown, because that call returns only after the inner form
    // has closed. The inner form's loop is therefore the one that runs this step.
    Steps.Post([&] {
      openWhileNested = OpenPopupForms()->size();
      outer->ClosePopup(false);
    });
    inner->ShowPopup();
  });
  outer->ShowPopup();
  EXPECT_EQ(2u, openWhileNested);
  // The outer form is the one asked to close, yet the inner editor hears of its close-up first.
  EXPECT_EQ((std::vector<std::string>{"inner", "outer"}), Log);
  EXPECT_FALSE(inner->Visible());
  EXPECT_TRUE(OpenPopupForms()->empty());
}

// A program that ends the whole chain when the inner form is accepted.
TEST_F(PopupFormFixture, TheInnerFormsCloseQueryMayCloseTheOuterForm) {
  TFormOwnerEdit* outerEdit = MakeEdit("outer", Host, Host);
  TPanel* panel = nullptr;
  auto outer = MakeForm(*outerEdit, &panel);
  TFormOwnerEdit* innerEdit = MakeEdit("inner", panel, panel);
  auto inner = MakeForm(*innerEdit);
  inner->SetLeft(650);
  int queries = 0;
  // Runs while the inner form is already closing after mrOk, so the outer form is closed from
  // within the inner one's close.
  innerEdit->Query = [&] {
    ++queries;
    outer->ClosePopup(false);
    return true;
  };
  // The second step runs inside the inner form's loop.
  Steps.Post([&] { inner->ShowPopup(); });
  Steps.Post([&] { inner->SetModalResult(mrOk); });
  outer->ShowPopup();
  // Closing the outer form must not start a second close of the inner one, which would ask the
  // query again.
  EXPECT_EQ(1, queries);
  EXPECT_FALSE(outer->Visible());
  EXPECT_FALSE(inner->Visible());
  // The order is the reverse of the previous test's. The outer close completes inside the query,
  // and the inner close-up follows only once the query has returned true.
  EXPECT_EQ((std::vector<std::string>{"outer", "inner"}), Log);
  // The inner form was accepted before the outer one was cancelled, and it keeps that result.
  EXPECT_EQ(std::vector<bool>{true}, innerEdit->Accepts);
  EXPECT_EQ(std::vector<bool>{false}, outerEdit->Accepts);
  EXPECT_TRUE(OpenPopupForms()->empty());
}

// The error reaches the caller and takes the form down with it; the next
// drop-down opens and closes as usual.
TEST_F(PopupFormFixture, ACloseQueryThatRaisesOnOkHidesTheFormAndReachesTheCaller) {
  TFormOwnerEdit* edit = MakeEdit("A", Host, Host);
  auto form = MakeForm(*edit);
  // The return type is spelled out because a body that only throws would otherwise be deduced as
  // void.
  edit->Query = []() -> bool { throw Exception(L"refused"); };
  Steps.Post([&] { form->SetModalResult(mrOk); });
  EXPECT_THROW(form->ShowPopup(), Exception);
  EXPECT_FALSE(form->Visible());
  EXPECT_TRUE(OpenPopupForms()->empty());
  // The error comes before the close-up, so the editor is never told that the form closed.
  EXPECT_TRUE(edit->Accepts.empty());

  // Without a query the editor answers with AllowClose, which is still true.
  edit->Query = nullptr;
  std::size_t openAgain = 0;
  Steps.Post([&] {
    // Counted while the form is open again: exactly one entry means the failed close left no stale
    // one behind.
    openAgain = OpenPopupForms()->size();
    form->SetModalResult(mrOk);
  });
  form->ShowPopup();
  EXPECT_EQ(1u, openAgain);
  EXPECT_FALSE(form->Visible());
  EXPECT_EQ(std::vector<bool>{true}, edit->Accepts);
  EXPECT_TRUE(OpenPopupForms()->empty());
}

TEST_F(PopupFormFixture, ARefusingCloseQueryKeepsTheFormOpenOnOkAndOnWMClose) {
  TFormOwnerEdit* edit = MakeEdit("A", Host, Host);
  edit->AllowClose = false;
  auto form = MakeForm(*edit);
  bool openAfterOk = false, openAfterClose = false;
  Steps.Post([&] { form->SetModalResult(mrOk); });
  Steps.Post([&] {
    // A refused mrOk must be set back to mrNone as well, since a result left standing would count
    // as a fresh request to close.
    openAfterOk = form->Visible() && form->ModalResult() == mrNone;
    SendMessageW(form->Handle(), WM_CLOSE, 0, 0);
    openAfterClose = form->Visible();
    edit->AllowClose = true;
    // Now the query agrees, and the same message that was refused a moment ago closes the form.
    SendMessageW(form->Handle(), WM_CLOSE, 0, 0);
  });
  form->ShowPopup();
  EXPECT_TRUE(openAfterOk);
  EXPECT_TRUE(openAfterClose);
  EXPECT_FALSE(form->Visible());
  // A single entry shows that neither refused attempt reached DoCloseUp. It is false because
  // WM_CLOSE ended the form, not mrOk.
  EXPECT_EQ(std::vector<bool>{false}, edit->Accepts);
}

TEST_F(PopupFormFixture, LosingTheActivationOrTheApplicationClosesWithoutAccepting) {
  TFormOwnerEdit* edit = MakeEdit("A", Host, Host);
  auto form = MakeForm(*edit);
  // Sent directly, naming the host form as the window that takes over, so the test does not depend
  // on a real change of activation.
  Steps.Post([&] { SendMessageW(form->Handle(), WM_ACTIVATE, WA_INACTIVE, LPARAM(HostForm->Handle())); });
  form->ShowPopup();
  EXPECT_FALSE(form->Visible());
  EXPECT_EQ(std::vector<bool>{false}, edit->Accepts);

  // The second case opens the same form again, so Accepts grows to two entries.
  Steps.Post([&] { SetApplicationActiveOverride(false); });
  form->ShowPopup();
  EXPECT_FALSE(form->Visible());
  EXPECT_EQ((std::vector<bool>{false, false}), edit->Accepts);
}

TEST_F(PopupFormFixture, TheHostsQuitMessageEndsTheLoopAndStaysQueued) {
  TFormOwnerEdit* edit = MakeEdit("A", Host, Host);
  auto form = MakeForm(*edit);
  Steps.Post([&] { PostQuitMessage(42); });
  form->ShowPopup();
  EXPECT_FALSE(form->Visible());
  EXPECT_EQ(std::vector<bool>{false}, edit->Accepts);
  MSG msg{};
  // Shows that the quit message is still queued for the host. Removing it also keeps it from
  // ending a later loop in this process.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(42u, msg.wParam);
  // The form's loop may end on the message but must not mark the application as terminated.
  EXPECT_FALSE(Application().Terminated());
}

// Allowed lists the hit-test codes that should permit sizing when the grip is in Corner.
struct SizingRow {
  TdxCorner Corner;
  std::vector<int> Allowed;
};

class PopupFormSizing : public PopupFormFixture, public ::testing::WithParamInterface<SizingRow> {};

// Hit-test points on the frame of a 200 x 150 window, and the sizing edges.
TEST_P(PopupFormSizing, OnlyTheGripCornersEdgesSize) {
  const SizingRow row = GetParam();
  TFormOwnerEdit* edit = MakeEdit("A", Host, Host);
  auto form = MakeForm(*edit);
  form->FSizingCorner = row.Corner;
  HWND wnd = form->Handle();
  RECT w;
  GetWindowRect(wnd, &w);
  const int midX = (w.left + w.right) / 2, midY = (w.top + w.bottom) / 2;
  // Each probe pairs a screen point with its hit-test code and the matching WM_SIZING edge. The
  // right and bottom of a window rectangle are exclusive, so subtracting 2 lands one pixel inside
  // the last, as adding 1 does at the left and top.
  const struct {
    POINT P;
    int Code;
    WPARAM Edge;
  } probes[] = {
      {{w.left + 1, midY}, HTLEFT, WMSZ_LEFT},
      {{w.right - 2, midY}, HTRIGHT, WMSZ_RIGHT},
      {{midX, w.top + 1}, HTTOP, WMSZ_TOP},
      {{midX, w.bottom - 2}, HTBOTTOM, WMSZ_BOTTOM},
      {{w.left + 1, w.top + 1}, HTTOPLEFT, WMSZ_TOPLEFT},
      {{w.right - 2, w.top + 1}, HTTOPRIGHT, WMSZ_TOPRIGHT},
      {{w.left + 1, w.bottom - 2}, HTBOTTOMLEFT, WMSZ_BOTTOMLEFT},
      {{w.right - 2, w.bottom - 2}, HTBOTTOMRIGHT, WMSZ_BOTTOMRIGHT},
  };
  for (const auto& probe : probes) {
    const bool allowed = std::find(row.Allowed.begin(), row.Allowed.end(), probe.Code) != row.Allowed.end();
    // A refused point answers HTNOWHERE, so the system does not begin sizing there.
    const LRESULT code = SendMessageW(wnd, WM_NCHITTEST, 0, MAKELPARAM(probe.P.x, probe.P.y));
    EXPECT_EQ(allowed ? probe.Code : HTNOWHERE, code) << "probe code " << probe.Code;
    // Every side is moved out by 30, whichever edge is probed, so the left side alone shows
    // whether the form put the rectangle back. For a window at 420 the proposal is 390: an allowed
    // edge keeps it and a refused one returns 420.
    RECT proposed{w.left - 30, w.top - 30, w.right + 30, w.bottom + 30};
    SendMessageW(wnd, WM_SIZING, probe.Edge, LPARAM(&proposed));
    EXPECT_EQ(allowed ? w.left - 30 : w.left, proposed.left) << "edge " << probe.Edge;
  }
}

// Each grip corner allows itself and the two edges that meet in it.
INSTANTIATE_TEST_SUITE_P(Corners, PopupFormSizing,
                         ::testing::Values(SizingRow{coBottomRight, {HTRIGHT, HTBOTTOM, HTBOTTOMRIGHT}},
                                           SizingRow{coTopLeft, {HTLEFT, HTTOP, HTTOPLEFT}},
                                           SizingRow{coTopRight, {HTRIGHT, HTTOP, HTTOPRIGHT}},
                                           SizingRow{coBottomLeft, {HTLEFT, HTBOTTOM, HTBOTTOMLEFT}}));

TEST_F(PopupFormFixture, ANonSizeableFormNeverSizesAndTheMinimumTrackingSizeIsTheFormsMinimum) {
  TFormOwnerEdit* edit = MakeEdit("A", Host, Host);
  auto form = MakeForm(*edit);
  form->SetPopupMinWidth(150);
  form->SetPopupMinHeight(120);
  MINMAXINFO info{};
  // The form should write its own minimum into the structure, which starts zeroed, so 150 and 120
  // can only come from the handler.
  SendMessageW(form->Handle(), WM_GETMINMAXINFO, 0, LPARAM(&info));
  EXPECT_EQ(150, info.ptMinTrackSize.x);
  EXPECT_EQ(120, info.ptMinTrackSize.y);

  form->SetSizeable(false);
  RECT w;
  GetWindowRect(form->Handle(), &w);
  const LRESULT corner = SendMessageW(form->Handle(), WM_NCHITTEST, 0, MAKELPARAM(w.right - 2, w.bottom - 2));
  // The sizing codes form one unbroken range from HTLEFT to HTBOTTOMRIGHT, so two comparisons rule
  // out all eight.
  EXPECT_FALSE(corner >= HTLEFT && corner <= HTBOTTOMRIGHT) << corner;
  RECT proposed{w.left, w.top, w.right + 40, w.bottom + 40};
  SendMessageW(form->Handle(), WM_SIZING, WMSZ_BOTTOMRIGHT, LPARAM(&proposed));
  // The handler undoes the 40 pixels even for the default grip's edge, because the form is not
  // sizeable at all.
  EXPECT_EQ(w.right, proposed.right);
}

TEST_F(PopupFormFixture, TheSystemPanelsCloseButtonClosesTheForm) {
  testsupport::TUserHand hand;
  TFormOwnerEdit* edit = MakeEdit("A", Host, Host);
  auto form = MakeForm(*edit);
  form->SetPopupFormBorderStyle(pbsSysPanel);
  form->FSizingCorner = coBottomLeft;
  RECT button{};
  LRESULT hit = 0;
  testsupport::TTimedScript script({
      {"click the close button", [&] { return form->Visible(); },
       [&] {
         // Forces the frame to be painted before the call returns, so the button's rectangle is
         // read after the panel has been drawn.
         RedrawWindow(form->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
         button = form->CloseButtonRect();
         const POINT c{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
         hit = SendMessageW(form->Handle(), WM_NCHITTEST, 0, MAKELPARAM(c.x, c.y));
         testsupport::ClickAt(c);
       }},
  });
  script.OnGiveUp = [&] { form->ClosePopup(false); };
  form->ShowPopup();
  EXPECT_TRUE(script.Done());
  // The rectangle is filled in by the script's step. An empty one would make the position checks
  // below meaningless, so the test stops here.
  ASSERT_FALSE(IsRectEmpty(&button));
  RECT w;
  GetWindowRect(form->Handle(), &w);
  EXPECT_GT(button.left, (w.left + w.right) / 2) << "a left grip corner puts the button at the right end";
  EXPECT_GT(button.top, (w.top + w.bottom) / 2) << "the panel lies on the grip's side";
  EXPECT_EQ(HTBORDER, hit);
  EXPECT_FALSE(form->Visible());
  EXPECT_EQ(std::vector<bool>{false}, edit->Accepts);
}

// A close query that refuses the first time: the second click on the close button asks it
// again and closes the form, whether it comes late or quickly enough for the system to make
// it a double click.
TEST_F(PopupFormFixture, EverySecondClickOnTheCloseButtonAsksTheCloseQueryAgain) {
  struct TRow {
    const char* Name;
    bool Quickly;
  };
  for (const TRow& row : {TRow{"spaced", false}, TRow{"quick", true}}) {
    SCOPED_TRACE(row.Name);
    testsupport::TUserHand hand;
    // Editor and form are new in each pass, so Accepts and the query count start from nothing.
    TFormOwnerEdit* edit = MakeEdit(row.Name, Host, Host);
    auto form = MakeForm(*edit);
    form->SetPopupFormBorderStyle(pbsSysPanel);
    form->FSizingCorner = coBottomLeft;
    int queries = 0;
    // The first call makes the count 1 and refuses; the second makes it 2 and agrees.
    edit->Query = [&] { return ++queries > 1; };
    bool inTime = false;
    testsupport::TTimedScript script({
        {"click the close button twice", [&] { return form->Visible(); },
         [&] {
           RedrawWindow(form->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
           const RECT b = form->CloseButtonRect();
           const POINT c{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
           if (row.Quickly) {
             // Records whether both clicks fell within the double-click time; otherwise the quick
             // case would only repeat the spaced one.
             inTime = testsupport::ClickTwiceQuicklyAt(c);
           } else {
             testsupport::ClickAt(c);
             // Waits until the next click can no longer pair with the first, so the system
             // delivers two single clicks.
             testsupport::WaitOutDoubleClick();
             testsupport::Click();
           }
         }},
        // Only waits: the form's loop ends when the second click closes it.
        {"the form closes", [&] { return !form->Visible(); }, [] {}},
    });
    bool gaveUp = false;
    script.OnGiveUp = [&] {
      gaveUp = true;
      // Without the counting query AllowClose answers true, so a refusal cannot keep the form open
      // when the script has given up.
      edit->Query = nullptr;
      form->ClosePopup(false);
    };
    form->ShowPopup();
    EXPECT_TRUE(inTime || !row.Quickly) << "the second click came too late for a double click";
    EXPECT_FALSE(gaveUp) << "the clicks left the form open";
    // Exactly two queries: each click asked once, and a double click did not lose or repeat one.
    EXPECT_EQ(2, queries);
    EXPECT_FALSE(form->Visible());
    EXPECT_EQ(std::vector<bool>{false}, edit->Accepts);
  }
}

}  // namespace
