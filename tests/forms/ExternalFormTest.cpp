// Forms inside host windows: a docked panel form shown through its server
// view in a host holder window, and the panel that shows a form the host
// supplies (which form it shows, transparency).
#include "FormsFixture.h"
#include "HostExports.h"
#include "StdCtrls.h"
#include "support/FreedObjectWatch.h"
#include "support/RealInput.h"

#include <cstdint>
#include <utility>
#include <vector>

using namespace tvk;
using namespace testsupport;
using forms_test::HostWindow;
using forms_test::Pump;

namespace {

using ExternalForms = forms_test::FormsFixture;

class TPinsPanel : public TServerPanelForm {
public:
  TVK_CLASS(TPinsPanel, TServerPanelForm)
  TPinsPanel(bool& freed) : TServerPanelForm(nullptr, kCreateNew), Freed(freed) {}
  ~TPinsPanel() override { Freed = true; }
  bool& Freed;
};

// The host's holder: its window, and the calls it answers.
Fake MakeHolder(const HostWindow& window) {
  Fake holder = MakeFake();
  holder->ReturnInt(69, window.Wire());
  holder->Accept(71);
  return holder;
}

TEST_F(ExternalForms, ADockedPanelIsShownInTheHostsWindowAndFreedWhenTheHostLetsGo) {
  HostWindow dock;
  Fake holder = MakeHolder(dock);
  bool freed = false;
  auto* panel = CreateComponent<TPinsPanel>(freed);
  auto view = forms_test::Serve(New<TServerPanelView>(L"Pin States", panel));

  // The host docks the view: holder, attach, place, show.
  ASSERT_EQ(S_OK, Call(view.Get(), 49, {Obj(AsDispatch(holder))}).Hr);
  EXPECT_EQ(AsDispatch(holder), panel->ParentWindowHolder().ToPointer());
  ASSERT_EQ(S_OK, Call(view.Get(), 50).Hr);
  ASSERT_EQ(S_OK, Call(view.Get(), 56, {I4(0), I4(0), I4(200), I4(100)}).Hr);
  ASSERT_EQ(S_OK, Call(view.Get(), 58).Hr);
  HWND window = WindowFromWire(uint32_t(Call(view.Get(), 54).Int()));
  ASSERT_TRUE(IsWindow(window));
  EXPECT_EQ(dock.Handle, GetParent(window));
  EXPECT_TRUE(GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD);
  EXPECT_TRUE(IsWindowVisible(window));
  RECT r;
  GetClientRect(window, &r);
  EXPECT_EQ(200, r.right);  // no border: the whole form is client area

  // The caption goes to the holder's window; the holder paints the background.
  panel->SetCaption(L"Pins of U1");
  EXPECT_EQ(L"Pins of U1", dock.Text());
  EXPECT_EQ(1u, holder->CallCount(71));
  std::size_t erased = dock.Erased.size();
  HDC dc = GetDC(window);
  EXPECT_EQ(1, SendMessageW(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0));
  ReleaseDC(window, dc);
  EXPECT_EQ(erased + 1, dock.Erased.size());

  // Undocked and let go: the form goes after the messages waiting, its timer with it.
  ASSERT_EQ(S_OK, Call(view.Get(), 51).Hr);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(S_OK, Call(view.Get(), 49, {Obj(nullptr)}).Hr);
  view.Reset();
  EXPECT_FALSE(freed);
  EXPECT_TRUE(Pump([&] { return freed; }));
  EXPECT_TRUE(Host.Timers().empty());
}

// Undocking through an empty holder or a detach, while the program's hide
// handler fails once: the call answers the failure and nothing has moved (the
// form stays in the host's window, its holder kept for the next attach); the
// same call asked again undocks it.
TEST_F(ExternalForms, AnUndockingWhoseHideHandlerFailsAnswersTheFailureAndKeepsTheHolder) {
  struct Road {
    const char* Name;
    DISPID Id;
    bool EmptyHolder;
  };
  for (const Road& road : {Road{"an empty holder", 49, true}, Road{"a detach", 51, false}}) {
    SCOPED_TRACE(road.Name);
    HostWindow dock;
    Fake holder = MakeHolder(dock);
    auto* form = CreateComponent<TForm>(nullptr, kCreateNew);
    int hides = 0;
    form->OnHide = [&](TObject*) {
      if (++hides == 1) throw Exception(L"the program's hide handler failed");
    };
    auto view = forms_test::Serve(New<TExternalForm>(form, true));
    ASSERT_EQ(S_OK, Call(view.Get(), 49, {Obj(AsDispatch(holder))}).Hr);
    ASSERT_EQ(S_OK, Call(view.Get(), 50).Hr);
    HWND window = WindowFromWire(uint32_t(Call(view.Get(), 54).Int()));
    ASSERT_EQ(dock.Handle, GetParent(window));
    const auto undock = [&] {
      return road.EmptyHolder ? Call(view.Get(), 49, {Obj(nullptr)}).Hr : Call(view.Get(), 51).Hr;
    };

    EXPECT_EQ(kE_UNEXPECTED, undock());
    EXPECT_EQ(1, hides);
    EXPECT_TRUE(IsWindow(window) && GetParent(window) == dock.Handle) << "the form left the host's window";
    // The holder is still the form's: an attach docks it there again.
    const std::size_t asked = holder->CallCount(69);
    ASSERT_EQ(S_OK, Call(view.Get(), 50).Hr);
    EXPECT_EQ(asked + 1, holder->CallCount(69));
    window = WindowFromWire(uint32_t(Call(view.Get(), 54).Int()));
    EXPECT_EQ(dock.Handle, GetParent(window));

    EXPECT_EQ(S_OK, undock());
    EXPECT_FALSE(IsWindow(window) && GetParent(window) == dock.Handle);
  }
}

TEST_F(ExternalForms, WithoutAHolderAPanelFormPaintsNoBackground) {
  bool freed = false;
  std::unique_ptr<TPinsPanel> panel(CreateComponent<TPinsPanel>(freed));
  HWND window = panel->Handle();
  HDC dc = GetDC(window);
  EXPECT_EQ(0, SendMessageW(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0));
  ReleaseDC(window, dc);
}

TEST_F(ExternalForms, WhileTheHostShutsDownTheFormGoesAtOnce) {
  Host.SetShuttingDown(true);
  bool freed = false;
  auto* panel = CreateComponent<TPinsPanel>(freed);
  panel->HandleNeeded();
  forms_test::Serve(New<TServerPanelView>(L"V", panel)).Reset();
  EXPECT_TRUE(freed);
}

// A view that held its holder in a ring (itself, or a view holding it) would
// keep both for good once the host let go: the holder that would close the
// ring is refused and changes nothing, and every form is freed after.
TEST_F(ExternalForms, AHolderThatWouldCloseARingIsRefusedAndEveryFormIsFreed) {
  Host.SetShuttingDown(true);  // a view let go frees its form at once
  const struct {
    const char* What;
    std::vector<std::pair<int, int>> Links;  // view, the view made its holder
    bool LastClosesARing;
  } rows[] = {
      {"a view as its own holder", {{0, 0}}, true},
      {"two views, each the other's holder", {{0, 1}, {1, 0}}, true},
      {"one view the holder of the other", {{0, 1}}, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.What);
    static bool freed[2];  // outlives a form the test leaves held
    freed[0] = freed[1] = false;
    {
      TPinsPanel* panels[2];
      tvk::ComRef<IDispatch> views[2];
      for (int i : {0, 1}) {
        panels[i] = CreateComponent<TPinsPanel>(freed[i]);
        views[i] = forms_test::Serve(New<TServerPanelView>(L"V", panels[i]));
      }
      for (std::size_t i = 0; i < row.Links.size(); ++i) {
        const auto [view, holder] = row.Links[i];
        const bool refused = row.LastClosesARing && i + 1 == row.Links.size();
        IDispatch* before = panels[view]->ParentWindowHolder().ToPointer();
        EXPECT_EQ(refused ? E_UNEXPECTED : S_OK, Call(views[view].Get(), 49, {Obj(views[holder].Get())}).Hr)
            << "link " << i;
        if (refused) {
          EXPECT_EQ(before, panels[view]->ParentWindowHolder().ToPointer()) << "the refused holder was kept";
        }
      }
    }
    EXPECT_TRUE(freed[0] && freed[1]) << "a form still held after the host let go";
  }
}

TEST_F(ExternalForms, AViewLetGoInsideItsFormsClickFreesTheFormAfterTheClickWhateverTheHostAnswers) {
  // Whether the host is closing decides between freeing the form at once and
  // after the message: neither a host that cannot say nor one that is closing
  // makes it "at once" while one of the form's own handlers runs.
  struct Cell {
    const char* Name;
    hostsim::HostFault Fault;  // of the question, the first host call of the release
    bool ShuttingDown;
  };
  for (const Cell& cell :
       {Cell{"answers", hostsim::HostFault::None, false}, Cell{"raises", hostsim::HostFault::Raise, false},
        Cell{"errs", hostsim::HostFault::Error, false}, Cell{"closing", hostsim::HostFault::None, true}}) {
    SCOPED_TRACE(cell.Name);
    Host.SetShuttingDown(cell.ShuttingDown);
    TUserHand hand;
    TFreedObjectWatch watch;
    std::vector<WideString> handled;
    TValueScope<TApplication::TExceptionEvent> scope(
        Application().OnException, [&](TObject*, const std::exception_ptr& e) { handled.push_back(ExceptionMessage(e)); });
    const std::uint64_t refusalsBefore = LettingGoRefusals();
    bool freed = false;
    auto* panel = CreateComponent<TGuarded<TPinsPanel>>(freed);
    auto* button = new TGuarded<TButton>(panel);
    button->SetParent(panel);
    button->SetBounds(10, 10, 80, 24);
    panel->SetBounds(100, 100, 200, 100);
    ComRef<IDispatch> view = forms_test::Serve(New<TServerPanelView>(L"Closing", panel));
    panel->Show();
    std::vector<DISPID> asked;
    int clicks = 0;
    bool freedInside = false;
    button->OnClick = [&](TObject*) {
      ++clicks;
      hostsim::HostCallFailure failure(1, cell.Fault);
      hostsim::RecordHostCalls(true);
      view.Reset();  // the host lets go of the view
      asked = hostsim::RecordedHostCalls();
      hostsim::RecordHostCalls(false);
      freedInside = freed;
    };
    ClickAt(button->ClientToScreen(POINT{40, 12}));
    EXPECT_EQ(1, clicks);
    EXPECT_FALSE(freedInside) << "freed under its own click";
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(hostsim::disp::Client_GetIsShuttingDown, asked[0]);
    EXPECT_TRUE(Pump([&] { return freed; }));
    EXPECT_EQ(0, watch.Touches());
    // A failed question while letting go shows nothing: it is counted, for the
    // host call it happened in to answer.
    EXPECT_TRUE(handled.empty());
    EXPECT_EQ(cell.Fault == hostsim::HostFault::None ? 0u : 1u, LettingGoRefusals() - refusalsBefore);
  }
}

// A form whose release waits for the messages is freed with the unit when
// none has run by then: no window of the module outlives it.
TEST_F(ExternalForms, AFormLetGoThatNoMessageFreedGoesWithTheUnit) {
  bool freed = false;
  auto* panel = CreateComponent<TPinsPanel>(freed);
  ComRef<IDispatch> view = forms_test::Serve(New<TServerPanelView>(L"V", panel));
  const HWND window = panel->Handle();
  view.Reset();
  ASSERT_FALSE(freed) << "freed before the messages";
  ASSERT_TRUE(IsWindow(window));
  ClassesUnitShutdown();
  EXPECT_TRUE(freed);
  EXPECT_FALSE(IsWindow(window));
}

// A panel shown a view of a form that holds it (its own form, or the form of
// a panel that shows its own form) would put that form inside itself: every
// window made or destroyed would come back to it without end. Such a view is
// refused on each road that links them, with nothing changed; the forms go
// when the host lets go of their views.
TEST_F(ExternalForms, AViewOfAFormThatHoldsThePanelIsRefused) {
  Host.SetShuttingDown(true);  // a view let go frees its form at once
  enum Road { Set, Switch, HostHolder };
  const struct {
    const char* What;
    bool ThroughOther;  // B's panel shows A's form first; then A's panel is shown B
    Road By;
  } rows[] = {
      {"its own form, set", false, Set},
      {"its own form, switched", false, Switch},
      {"its own form, the host handing the view the panel", false, HostHolder},
      {"the form of a panel that shows its own, set", true, Set},
      {"the form of a panel that shows its own, switched", true, Switch},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.What);
    bool freed[2] = {false, false};
    TPinsPanel* forms[2];
    TExternalFormComponent* panels[2];
    ComRef<IDispatch> views[2];
    for (int i : {0, 1}) {
      forms[i] = CreateComponent<TPinsPanel>(freed[i]);
      forms[i]->SetBounds(40 + 300 * i, 40, 280, 200);
      panels[i] = new TExternalFormComponent(forms[i]);
      panels[i]->SetParent(forms[i]);
      panels[i]->SetBounds(0, 0, 120, 80);
      forms[i]->Show();
      views[i] = forms_test::Serve(New<TServerPanelView>(L"V", forms[i]));
    }
    TExternalFormComponent& panel = *panels[0];
    IExternalForm shown(views[row.ThroughOther ? 1 : 0].Get());
    if (row.ThroughOther) panels[1]->SetExternalForm(IExternalForm(views[0].Get()));
    const HWND window = forms[0]->Handle();
    const HWND parent = GetParent(window);
    IDispatch* const holder = forms[0]->ParentWindowHolder().ToPointer();

    switch (row.By) {
      case Set: EXPECT_THROW(panel.SetExternalForm(shown), Exception); break;
      case Switch: EXPECT_THROW(panel.SwitchExternalForm(shown), Exception); break;
      case HostHolder:
        EXPECT_EQ(E_UNEXPECTED, Call(views[0].Get(), 49, {Obj(panel.Holder().ToPointer())}).Hr);
        break;
    }
    EXPECT_FALSE(panel.ExternalForm());
    EXPECT_EQ(holder, forms[0]->ParentWindowHolder().ToPointer());
    EXPECT_TRUE(IsWindow(window) && forms[0]->HandleAllocated() && forms[0]->Handle() == window)
        << "the form's window went";
    EXPECT_EQ(parent, GetParent(window));
    shown.Clear();
    for (ComRef<IDispatch>& view : views) view.Reset();
    EXPECT_TRUE(freed[0] && freed[1]) << "a form still held after the host let go";
  }
}

struct PanelFixture : forms_test::FormsFixture {
  void SetUp() override {
    FormsFixture::SetUp();
    Form.reset(CreateComponent<TForm>(nullptr, kCreateNew));
    Panel = new TExternalFormComponent(Form.get());
    Panel->SetParent(Form.get());
    Panel->SetBounds(0, 0, 120, 80);
    Form->HandleNeeded();
  }
  Fake MakeExternalForm(const wchar_t* caption) {
    Fake f = MakeFake();
    f->ReturnString(53, caption);
    f->ReturnInt(54, 0);
    for (DISPID id : {49, 50, 51, 55, 56, 57, 58}) f->Accept(id);
    return f;
  }
  std::unique_ptr<TForm> Form;
  TExternalFormComponent* Panel = nullptr;
};

using FormPanel = PanelFixture;

TEST_F(FormPanel, SettingAFormHandsItThePanelAndAttachesItWithTheNewWindow) {
  Fake first = MakeExternalForm(L"First");
  Panel->SetExternalForm(IExternalForm(AsDispatch(first)));
  EXPECT_EQ(L"First", Panel->Caption());
  ASSERT_EQ(1u, first->CallCount(49));
  const hostsim::LoggedCall* handed = nullptr;
  for (const auto& c : first->Calls())
    if (c.Id == 49) handed = &c;
  EXPECT_EQ(Panel->Holder().ToPointer(), handed->Args[0].pdispVal);
  EXPECT_EQ(1u, first->CallCount(50));  // attached when the panel's window was made

  // The same form again: nothing at all.
  first->ClearCalls();
  Panel->SetExternalForm(IExternalForm(AsDispatch(first)));
  EXPECT_TRUE(first->Calls().empty());

  // Another form: the first is detached.
  Fake second = MakeExternalForm(L"Second");
  Panel->SetExternalForm(IExternalForm(AsDispatch(second)));
  EXPECT_GE(first->CallCount(51), 1u);
  EXPECT_EQ(L"Second", Panel->Caption());

  // None: the shown form is detached and none is shown.
  second->ClearCalls();
  Panel->SetExternalForm(IExternalForm());
  EXPECT_EQ(1u, second->CallCount(51));
  EXPECT_FALSE(Panel->ExternalForm());
}

TEST_F(FormPanel, SwitchingDoesNotDetachTheFormShownBefore) {
  Fake first = MakeExternalForm(L"First");
  Panel->SetExternalForm(IExternalForm(AsDispatch(first)));
  first->ClearCalls();
  Fake second = MakeExternalForm(L"Second");
  Panel->SwitchExternalForm(IExternalForm(AsDispatch(second)));
  EXPECT_EQ(0u, first->CallCount(51));
  std::vector<DISPID> order;
  for (const auto& c : second->Calls()) order.push_back(c.Id);
  EXPECT_EQ((std::vector<DISPID>{49, 56, 50, 58, 53}), order);
  EXPECT_EQ(L"Second", Panel->Caption());
}

TEST_F(FormPanel, ResizingThePanelResizesTheFormAndItsEndLetsTheFormGo) {
  Fake f = MakeExternalForm(L"F");
  Panel->SetExternalForm(IExternalForm(AsDispatch(f)));
  f->ClearCalls();
  Panel->SetBounds(5, 5, 90, 70);
  ASSERT_EQ(1u, f->CallCount(56));
  EXPECT_EQ((std::vector<long>{0, 0, 90, 70}),
            (std::vector<long>{f->Calls()[0].Int(0), f->Calls()[0].Int(1), f->Calls()[0].Int(2), f->Calls()[0].Int(3)}));
  f->ClearCalls();
  LONG before = f->RefCount();
  delete Panel;
  std::vector<DISPID> order;
  for (const auto& c : f->Calls()) order.push_back(c.Id);
  EXPECT_EQ((std::vector<DISPID>{55, 51, 49}), order);
  EXPECT_EQ(before - 1, f->RefCount());
}

// The errors the application's handler was handed while the object lives.
class HandledErrors {
public:
  HandledErrors()
      : FScope(Application().OnException,
               [this](TObject*, const std::exception_ptr& e) { Messages.push_back(ExceptionMessage(e)); }) {}
  std::vector<WideString> Messages;

private:
  TValueScope<TApplication::TExceptionEvent> FScope;
};

hostsim::Fault HostFormFailure(HRESULT result) {
  hostsim::Fault fault;
  fault.Result = result;
  fault.Description = L"The host form failed.";
  return fault;
}

// The host calls a form received, in order; and whether the last holder it
// was handed is empty.
std::vector<DISPID> CallOrder(const Fake& f) {
  std::vector<DISPID> order;
  for (const auto& c : f->Calls()) order.push_back(c.Id);
  return order;
}
bool LastHolderEmpty(const Fake& f) {
  for (auto c = f->Calls().rbegin(); c != f->Calls().rend(); ++c)
    if (c->Id == 49) return c->Args.at(0).vt == VT_DISPATCH && !c->Args.at(0).pdispVal;
  return false;
}

// A panel going away hides its form, detaches it and hands it an empty
// holder, each whatever the others did: the host keeps no pointer into the
// freed panel. Each failure goes to the application's handler; nothing
// leaves the destructor.
TEST_F(FormPanel, EachClosingCallRunsWhateverTheOthersDid) {
  const struct {
    const char* Failing;
    std::vector<DISPID> Ids;
    HRESULT Result;
  } cases[] = {{"Hide", {55}, DISP_E_EXCEPTION},
               {"DetachFromParent", {51}, E_FAIL},
               {"SetParentWindow", {49}, DISP_E_EXCEPTION},
               {"all three", {55, 51, 49}, E_FAIL}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Failing);
    auto* panel = new TExternalFormComponent(Form.get());
    panel->SetParent(Form.get());
    Fake f = MakeExternalForm(L"F");
    panel->SetExternalForm(IExternalForm(AsDispatch(f)));
    f->ClearCalls();
    for (DISPID id : c.Ids) f->FailWith(id, HostFormFailure(c.Result));
    const LONG held = f->RefCount();
    HandledErrors errors;
    EXPECT_NO_THROW(delete panel);
    EXPECT_EQ((std::vector<DISPID>{55, 51, 49}), CallOrder(f));
    EXPECT_TRUE(LastHolderEmpty(f));
    EXPECT_EQ(c.Ids.size(), errors.Messages.size());
    EXPECT_EQ(held - 1, f->RefCount());
  }
}

// The host fails one call while the panel takes a new form: the error reaches
// the caller, the panel shows again, and it holds the form shown before (its
// detach failed), none (the new one never took the panel) or the new one
// (it holds the panel, only its attach failed). A form the host then answers
// for is shown as ever.
TEST_F(FormPanel, AFormFailingWhileThePanelTakesItLeavesThePanelWhole) {
  const struct {
    const char* Failing;
    bool OfTheFormShown;
    DISPID Id;
    const char* Holds;  // "first", "second" or "none"
  } cases[] = {{"GetCaption", false, 53, "none"},
               {"SetParentWindow", false, 49, "none"},
               {"AttachToParent", false, 50, "second"},
               {"DetachFromParent", true, 51, "first"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Failing);
    Fake first = MakeExternalForm(L"First"), second = MakeExternalForm(L"Second");
    Panel->SetExternalForm(IExternalForm(AsDispatch(first)));
    ASSERT_TRUE(Panel->Visible());
    const Fake& failing = c.OfTheFormShown ? first : second;
    const std::wstring caption = c.OfTheFormShown ? L"First" : L"Second";
    failing->On(c.Id, [id = c.Id, caption, failed = false](std::vector<VARIANT*>&, VARIANT* result) mutable {
      if (!std::exchange(failed, true)) return HRESULT(DISP_E_EXCEPTION);
      if (id == 53) hostsim::SetResultString(result, caption);
      return S_OK;
    });
    HandledErrors errors;
    EXPECT_ANY_THROW(Panel->SetExternalForm(IExternalForm(AsDispatch(second))));
    EXPECT_TRUE(Panel->Visible());
    EXPECT_TRUE(errors.Messages.empty());
    const IDispatch* held = Panel->ExternalForm().ToPointer();
    EXPECT_STREQ(c.Holds, held == AsDispatch(first) ? "first" : held == AsDispatch(second) ? "second" : "none");

    Fake third = MakeExternalForm(L"Third");
    Panel->SetExternalForm(IExternalForm(AsDispatch(third)));
    EXPECT_EQ(AsDispatch(third), Panel->ExternalForm().ToPointer());
    EXPECT_TRUE(Panel->Visible());
    EXPECT_EQ(L"Third", Panel->Caption());
    EXPECT_EQ(1u, third->CallCount(49));
    EXPECT_EQ(1u, third->CallCount(50));
    Panel->SetExternalForm(IExternalForm());
  }
}

// The parent form freed while the host fails to detach the shown form: the
// panel's window goes, and so does the panel, with the form handed an empty
// holder; the failures end in the application's handler.
TEST_F(FormPanel, AFormThatFailsToDetachWhileTheParentGoesEndsInTheHandler) {
  Fake f = MakeExternalForm(L"F");
  Panel->SetExternalForm(IExternalForm(AsDispatch(f)));
  f->FailWith(51, HostFormFailure(DISP_E_EXCEPTION));
  f->ClearCalls();
  HandledErrors errors;
  const HWND window = Panel->Handle();
  EXPECT_NO_THROW(Form.reset());
  Panel = nullptr;
  EXPECT_FALSE(IsWindow(window));
  EXPECT_TRUE(LastHolderEmpty(f));
  EXPECT_EQ(f->CallCount(51), errors.Messages.size());
  EXPECT_LE(1u, errors.Messages.size());
  EXPECT_EQ(L"The host form failed", errors.Messages.at(0));
}

TEST_F(FormPanel, ATransparentPanelPaintsNothingOfItsOwn) {
  Panel->SetColor(clRed);
  TBitmap target;
  target.SetSize(120, 80);
  auto paint = [&] {
    target.Canvas().Brush().SetColor(clLime);
    target.Canvas().FillRect(RECT{0, 0, 120, 80});
    SendMessageW(Panel->Handle(), WM_PAINT, reinterpret_cast<WPARAM>(target.Canvas().Handle()), 0);
    return target.Canvas().Pixel(60, 40);
  };
  EXPECT_EQ(clRed, paint());
  EXPECT_EQ(1, SendMessageW(Panel->Handle(), WM_SETTRANSPARENT, 1, 0));
  EXPECT_TRUE(Panel->Transparent());
  EXPECT_EQ(clLime, paint());
  SendMessageW(Panel->Handle(), WM_SETTRANSPARENT, 0, 0);
  EXPECT_EQ(clRed, paint());
}

// A form that hands every dialog key on to its controls, as a toolkit form
// without tab handling would: a panel that forwarded Tab every time would
// get it back without end.
class TEchoForm : public TForm {
public:
  TVK_CLASS(TEchoForm, TForm)
  using TForm::TForm;
  int Seen = 0;

protected:
  TVK_MESSAGES();
  void CMDialogKey(TMessage& m) {
    ++Seen;
    Broadcast(m);
  }
};
TVK_MESSAGE_MAP(TEchoForm, {CM_DIALOGKEY, &TEchoForm::CMDialogKey})

TEST_F(FormPanel, TabGoesToTheParentFormsWindowOnceOtherKeysAsUsual) {
  std::unique_ptr<TEchoForm> form(CreateComponent<TEchoForm>(nullptr, kCreateNew));
  auto* panel = new TExternalFormComponent(form.get());
  panel->SetParent(form.get());
  form->HandleNeeded();
  panel->Perform(CM_DIALOGKEY, VK_TAB, 0);
  EXPECT_EQ(1, form->Seen);
  panel->Perform(CM_DIALOGKEY, VK_RETURN, 0);
  EXPECT_EQ(1, form->Seen);  // not sent on
  // The library's own forms take Tab themselves (they move the focus) and answer 1.
  EXPECT_EQ(1, Panel->Perform(CM_DIALOGKEY, VK_TAB, 0));
}

}  // namespace
