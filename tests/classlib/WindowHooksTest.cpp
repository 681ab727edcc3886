// Replaced window procedures that chain, the application window's hooks,
// the thread's mouse hook and dragging one control onto another.
#include <gtest/gtest.h>

#include "Application.h"
#include "Forms.h"
#include "ImageLists.h"
#include "support/RealInput.h"

#include <stdexcept>
#include <string>

using namespace tvk;

namespace {

// Taken from the WM_APP range, which Windows leaves to applications, so the STATIC windows used
// here give it no meaning of their own.
constexpr UINT kProbe = WM_APP + 40;

// A plain top-level window of the test's thread, of a foreign class.
struct TPlainWindow {
  HWND Handle = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ~TPlainWindow() {
    // A window that is already gone, or was not created, is skipped.
    if (IsWindow(Handle)) DestroyWindow(Handle);
  }
};

// Each subclass notes its letter and passes the probe on, so the order of
// the letters is the order of the chain.
TWindowSubclass::THandler Noting(std::wstring& trace, wchar_t letter) {
  // The trace is held by reference, so it must outlive the subclass; the tests declare it first.
  // Returning false lets the message go on down the chain.
  return [&trace, letter](TMessage& message) {
    if (message.Msg == kProbe) trace += letter;
    return false;
  };
}

TEST(WindowSubclass, ChainsAndSurvivesRemovalInAnyOrder) {
  // The first round removes a, the oldest, while b and c are still chained above it, and then b,
  // leaving c. The second removes from the newest end, c and then b, leaving a.
  for (const bool removeFirstInstalled : {true, false}) {
    TPlainWindow window;
    std::wstring trace;
    TWindowSubclass a, b, c;
    ASSERT_TRUE(a.Install(window.Handle, Noting(trace, L'a')));
    ASSERT_TRUE(b.Install(window.Handle, Noting(trace, L'b')));
    ASSERT_TRUE(c.Install(window.Handle, Noting(trace, L'c')));
    SendMessageW(window.Handle, kProbe, 0, 0);
    // The subclass installed last sees the message first.
    EXPECT_EQ(L"cba", trace);
    (removeFirstInstalled ? a : c).Remove();
    b.Remove();
    trace.clear();
    SendMessageW(window.Handle, kProbe, 0, 0);
    EXPECT_EQ(removeFirstInstalled ? L"c" : L"a", trace);
  }
}

TEST(WindowSubclass, TakesAMessageOrAnswersAfterThePrevious) {
  TPlainWindow window;
  SetWindowTextW(window.Handle, L"abc");
  TWindowSubclass inner, outer;
  // Takes only the probe and answers it with 7; other messages go on to the window's own
  // procedure.
  inner.Install(window.Handle, [](TMessage& message) {
    if (message.Msg != kProbe) return false;
    message.Result = 7;
    return true;
  });
  outer.Install(window.Handle, [&outer](TMessage& message) {
    if (message.Msg != WM_GETTEXTLENGTH && message.Msg != kProbe) return false;
    // Asks the rest of the chain first and then alters its answer. The probe gets 7 from the inner
    // subclass and becomes 70; the text length passes through the inner one to the STATIC window,
    // which answers 3 for "abc", and becomes 30.
    message.Result = outer.CallPrevious(message) * 10;
    return true;
  });
  EXPECT_EQ(70, SendMessageW(window.Handle, kProbe, 0, 0));
  EXPECT_EQ(30, SendMessageW(window.Handle, WM_GETTEXTLENGTH, 0, 0));
}

TEST(WindowSubclass, EndsWithTheWindowAndRefusesAForeignThreadsWindow) {
  TWindowSubclass subclass;
  {
    TPlainWindow window;
    // The subclass outlives the window, which is destroyed at the end of this block while still
    // subclassed.
    ASSERT_TRUE(subclass.Install(window.Handle, [](TMessage&) { return false; }));
  }
  EXPECT_FALSE(subclass.Installed());
  // The desktop window belongs to a thread of the system, and Install refuses it by returning
  // false, without raising.
  EXPECT_FALSE(subclass.Install(GetDesktopWindow(), [](TMessage&) { return false; }));
  EXPECT_FALSE(subclass.Installed());
}

TEST(WindowSubclass, AnErrorInTheHandlerStaysInside) {
  TPlainWindow window;
  TWindowSubclass subclass;
  subclass.Install(window.Handle, [](TMessage& message) -> bool {
    // The exception must not leave through the window procedure into Windows; it is caught on the
    // way and handed to the application's OnException.
    if (message.Msg == kProbe) throw Exception(L"broken");
    return false;
  });
  std::wstring seen;
  // The application object is shared by the tests, and the handler set here refers to a local
  // string, so the old handler is put back before the test ends.
  auto saved = Application().OnException;
  Application().OnException = [&](TObject*, const std::exception_ptr& e) { seen = ExceptionMessage(e); };
  EXPECT_EQ(0, SendMessageW(window.Handle, kProbe, 0, 0));
  Application().OnException = saved;
  EXPECT_EQ(L"broken", seen);
}

struct MainWindowHooks : ::testing::Test {
  TPlainWindow Main, Other;
  // Members are initialised before the constructor's body runs, so this reads the handle before
  // Main replaces it.
  HWND Saved = Application().Handle();
  MainWindowHooks() { Application().SetHandle(Main.Handle); }
  // The body runs before the members are destroyed, so the application leaves Main while that
  // window still exists.
  ~MainWindowHooks() override { Application().SetHandle(Saved); }
};

TEST_F(MainWindowHooks, LatestFirstOneTakingTheMessageStopsTheRest) {
  std::wstring trace;
  const int first = Application().HookMainWindow([&](TMessage& m) {
    if (m.Msg == kProbe) trace += L'1';
    return false;
  });
  const int second = Application().HookMainWindow([&](TMessage& m) {
    if (m.Msg != kProbe) return false;
    trace += L'2';
    // Set on both probes, but it counts only when the hook also returns true: with WParam 0 the
    // sender gets 0, with WParam 1 it gets 5.
    m.Result = 5;
    return m.WParam == 1;
  });
  EXPECT_EQ(0, SendMessageW(Main.Handle, kProbe, 0, 0));
  EXPECT_EQ(5, SendMessageW(Main.Handle, kProbe, 1, 0));
  // The first probe passes through both hooks, newest first, and adds "21"; the second is taken by
  // the newer one and adds only "2".
  EXPECT_EQ(L"212", trace);
  Application().UnhookMainWindow(second);
  Application().UnhookMainWindow(first);
  trace.clear();
  SendMessageW(Main.Handle, kProbe, 0, 0);
  EXPECT_EQ(L"", trace);
}

TEST_F(MainWindowHooks, UnhookingInsideAHookAndFollowingANewHandle) {
  std::wstring trace;
  // Declared ahead of the hook because the handler needs its own number, which is known only once
  // HookMainWindow has returned.
  int self = 0;
  self = Application().HookMainWindow([&](TMessage& m) {
    if (m.Msg != kProbe) return false;
    trace += L's';
    // The hook leaves the list while that list is being run; the handler touches none of its
    // captures afterwards.
    Application().UnhookMainWindow(self);
    return false;
  });
  const int stays = Application().HookMainWindow([&](TMessage& m) {
    if (m.Msg == kProbe) trace += L'k';
    return false;
  });
  SendMessageW(Main.Handle, kProbe, 0, 0);
  SendMessageW(Main.Handle, kProbe, 0, 0);
  // The newer hook runs first, so the first probe gives "ks"; the second finds only the newer one
  // and adds "k".
  EXPECT_EQ(L"ksk", trace);
  // Hooks belong to the application and not to a window: after the change Main's probe reaches
  // none of them and Other's does, which makes the single "k".
  Application().SetHandle(Other.Handle);
  trace.clear();
  SendMessageW(Main.Handle, kProbe, 0, 0);
  SendMessageW(Other.Handle, kProbe, 0, 0);
  EXPECT_EQ(L"k", trace);
  Application().UnhookMainWindow(stays);
}

// A message handed to the hook procedure by hand, as Windows gives it.
LRESULT CallMouseHook(UINT message, POINT pt) {
  MOUSEHOOKSTRUCT info{};
  info.pt = pt;
  // The message travels as WPARAM and the structure as LPARAM; the call returns before info goes
  // out of scope. An answer of 1 means that a handler swallowed the message.
  return TThreadMouseHook::Procedure(HC_ACTION, message, reinterpret_cast<LPARAM>(&info));
}

TEST(ThreadMouseHook, HandlersNewestFirstAndASwallowStopsThem) {
  std::wstring trace;
  TThreadMouseHook older(nullptr, [&](int, UINT message, const MOUSEHOOKSTRUCT&) {
    trace += L'o';
    return message == WM_LBUTTONDOWN;
  });
  {
    TThreadMouseHook newer(nullptr, [&](int, UINT message, const MOUSEHOOKSTRUCT& info) {
      trace += L'n';
      return message == WM_RBUTTONDOWN && info.pt.x == 3;
    });
    // Both objects share one Windows hook, and the library itself hands the messages to their
    // handlers.
    EXPECT_EQ(older.Handle(), newer.Handle());
    EXPECT_EQ(1, CallMouseHook(WM_RBUTTONDOWN, {3, 0}));
    EXPECT_EQ(L"n", trace);
    // The newer handler leaves a left press, so the older one gets it and swallows it; the trace
    // grows from "n" to "nno".
    EXPECT_EQ(1, CallMouseHook(WM_LBUTTONDOWN, {3, 0}));
    EXPECT_EQ(L"nno", trace);
  }
  trace.clear();
  // With the newer hook gone the same right press reaches only the older handler, which leaves it.
  EXPECT_EQ(0, CallMouseHook(WM_RBUTTONDOWN, {3, 0}));
  EXPECT_EQ(L"o", trace);
}

TEST(ThreadMouseHook, AHandlerMayFreeItsOwnHookAndErrorsStayInside) {
  std::wstring seen;
  auto saved = Application().OnException;
  Application().OnException = [&](TObject*, const std::exception_ptr& e) { seen = ExceptionMessage(e); };
  std::unique_ptr<TThreadMouseHook> hook;
  hook = std::make_unique<TThreadMouseHook>(nullptr, [&](int, UINT, const MOUSEHOOKSTRUCT&) -> bool {
    // Destroys the hook object whose handler is running at this moment, so the procedure has to
    // keep the handler alive, and must not use the object, until the call is over.
    hook.reset();
    throw Exception(L"after freeing");
  });
  // A handler that raises has not swallowed the message, so the answer is 0.
  EXPECT_EQ(0, CallMouseHook(WM_MOUSEMOVE, {0, 0}));
  Application().OnException = saved;
  EXPECT_EQ(nullptr, hook);
  EXPECT_EQ(L"after freeing", seen);
}

// What reaches the hooks installed before ours (the host's): every message
// a handler leaves, with the code and the answer of the next hook.
std::vector<UINT>* gPassedOn = nullptr;
LRESULT WINAPI RecordPassedOn(HHOOK, int, WPARAM wParam, LPARAM) {
  if (gPassedOn) gPassedOn->push_back(UINT(wParam));
  // A value that differs from the 0 and 1 seen elsewhere, so the tests can tell that the next
  // hook's answer was returned.
  return 9;
}

TEST(ThreadMouseHook, MessagesLeftGoOnToTheHooksBefore) {
  std::vector<UINT> passed;
  gPassedOn = &passed;
  // CallNext is shared by the hooks, so the old one is kept here and restored below.
  auto saved = std::exchange(TThreadMouseHook::CallNext, &RecordPassedOn);
  {
    TThreadMouseHook hook(nullptr, [](int, UINT message, const MOUSEHOOKSTRUCT&) { return message == WM_RBUTTONDOWN; });
    EXPECT_EQ(9, CallMouseHook(WM_MOUSEMOVE, {500, 500}));
    EXPECT_EQ(1, CallMouseHook(WM_RBUTTONDOWN, {0, 0}));
    EXPECT_EQ(9, CallMouseHook(WM_LBUTTONDOWN, {0, 0}));
  }
  TThreadMouseHook::CallNext = saved;
  gPassedOn = nullptr;
  // The right press is missing because the handler swallowed it.
  EXPECT_EQ((std::vector<UINT>{WM_MOUSEMOVE, WM_LBUTTONDOWN}), passed);
}

// Dragging: a source made draggable, a target that accepts; the user's hand
// moves, presses and releases through the input queue.
struct Dragging : ::testing::Test {
  testsupport::TUserHand Hand;
  std::unique_ptr<TForm> Form{CreateComponent<TForm>(nullptr, kCreateNew)};
  // The form owns both controls and frees them, so the fixture keeps plain pointers.
  TCustomControl* Source = new TCustomControl(Form.get());
  TCustomControl* Target = new TCustomControl(Form.get());
  std::vector<TDragState> Steps;
  TObject* Dropped = nullptr;
  // A marker that is only compared, not dereferenced. It separates "no end was reported" from an
  // end reported with a null target, which is how a cancelled drag shows.
  TObject* EndedOn = reinterpret_cast<TObject*>(1);
  Dragging() {
    Form->SetBounds(0, 0, 300, 200);
    Source->SetParent(Form.get());
    Source->SetBounds(10, 10, 50, 50);
    Target->SetParent(Form.get());
    Target->SetBounds(150, 10, 50, 50);
    // The window must exist before it can be placed and given the keyboard.
    Form->HandleNeeded();
    // Top-most, so that no other program's window on the desktop takes the drag.
    SetWindowPos(Form->Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // Escape goes where the keys go.
    EXPECT_TRUE(testsupport::TakeKeyboard(Form->Handle()));
    Target->OnDragOver = [this](TObject*, TObject* source, int, int, TDragState state, bool& accept) {
      Steps.push_back(state);
      // Only the fixture's own source is accepted; a drag from another control is noted in Steps
      // but refused.
      accept = source == Source;
    };
    Target->OnDragDrop = [this](TObject*, TObject* source, int, int) { Dropped = source; };
    Source->OnEndDrag = [this](TObject*, TObject* target, int, int) { EndedOn = target; };
  }
  // The pointer moved onto At of the target, and onto At of Control.
  void MoveOverTarget(POINT at = POINT{5, 5}) { MoveOnto(*Target, at); }
  static void MoveOnto(TControl& control, POINT at) { testsupport::MoveMouseTo(control.ClientToScreen(at)); }
};

TEST_F(Dragging, AutomaticDragDropsOnTheTargetUnderTheMouse) {
  Source->SetDragMode(TDragMode::dmAutomatic);
  MoveOnto(*Source, POINT{5, 5});
  // Each test presses at the same spot, and without the wait Windows could join this press to the
  // previous test's as a double-click.
  testsupport::WaitOutDoubleClick();
  testsupport::MouseDown();
  ASSERT_TRUE(Source->Dragging());
  // Two moves are needed: the first onto the target is reported as the enter, and only the next
  // one as a move.
  MoveOverTarget(POINT{4, 4});
  MoveOverTarget();
  testsupport::MouseUp();
  EXPECT_FALSE(Source->Dragging());
  EXPECT_EQ((std::vector<TDragState>{TDragState::dsDragEnter, TDragState::dsDragMove}), Steps);
  EXPECT_EQ(Source, Dropped);
  EXPECT_EQ(Target, EndedOn);
}

TEST_F(Dragging, EscapeCancelsAndTheTargetHearsTheLeave) {
  MoveOnto(*Source, POINT{5, 5});
  // With true the drag starts at once, without a button held down.
  Source->BeginDrag(true);
  MoveOverTarget();
  testsupport::PressKey(VK_ESCAPE);
  EXPECT_FALSE(Source->Dragging());
  EXPECT_EQ((std::vector<TDragState>{TDragState::dsDragEnter, TDragState::dsDragLeave}), Steps);
  EXPECT_EQ(nullptr, Dropped);
  // Null instead of the fixture's marker: the source did hear the end, with no target.
  EXPECT_EQ(nullptr, EndedOn);
  EXPECT_EQ(nullptr, GetCapture());
}

TEST_F(Dragging, AReleaseBeforeTheThresholdIsNoDrag) {
  // The drag waits until the mouse has gone 20 pixels. Source already counts as dragging
  // meanwhile, but the move from 5,5 to 8,8 is too short, so no target is asked.
  Source->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) { Source->BeginDrag(false, 20); };
  MoveOnto(*Source, POINT{5, 5});
  testsupport::WaitOutDoubleClick();
  testsupport::MouseDown();
  ASSERT_TRUE(Source->Dragging());
  MoveOnto(*Source, POINT{8, 8});
  testsupport::MouseUp();
  EXPECT_FALSE(Source->Dragging());
  EXPECT_TRUE(Steps.empty());
  EXPECT_EQ(nullptr, EndedOn);
}

TEST_F(Dragging, FreeingTheSourceEndsTheDrag) {
  MoveOnto(*Source, POINT{5, 5});
  Source->BeginDrag(true);
  // The fixture's pointer is invalid from here on, so nothing below may use Source.
  delete Source;
  EXPECT_EQ(nullptr, GetCapture());
  MoveOverTarget();  // nothing left to drag
  EXPECT_TRUE(Steps.empty());
}

// A drag object of the test's own: its cursor and how the drag ended.
class TRecordingDragObject : public TDragObject {
public:
  // A list rather than a flag, so that an end reported twice would show.
  std::vector<bool> Finishes;
  TObject* FinishedOn = reinterpret_cast<TObject*>(1);
  void Finished(TObject* target, int, int, bool accepted) override {
    Finishes.push_back(accepted);
    FinishedOn = target;
  }

protected:
  TCursor DragCursorFor(bool accepted, int, int) override { return accepted ? crHandPoint : crNo; }
};

TEST_F(Dragging, ASuppliedDragObjectGivesTheCursorAndHearsTheEnd) {
  // This object lives on the stack and belongs to the test, so the drag must be over before the
  // scope ends and the library must not free it.
  TRecordingDragObject object;
  // Setting the reference replaces the object the library would otherwise make for the drag.
  Source->OnStartDrag = [&](TObject*, TDragObject*& drag) { drag = &object; };
  MoveOnto(*Source, POINT{5, 5});
  testsupport::WaitOutDoubleClick();
  testsupport::MouseDown();
  Source->BeginDrag(true);
  EXPECT_EQ(&object, DragObject());
  MoveOverTarget();
  EXPECT_EQ(crHandPoint, Screen().Cursor());
  EXPECT_EQ(Target, object.DragTarget());
  testsupport::MouseUp();
  EXPECT_EQ(std::vector<bool>{true}, object.Finishes);
  EXPECT_EQ(Target, object.FinishedOn);
  EXPECT_TRUE(object.Dropped());
  EXPECT_EQ(Source, Dropped) << "targets still get the source control";
  EXPECT_EQ(reinterpret_cast<TObject*>(1), EndedOn) << "the supplied object's end stands for the source's";
  EXPECT_EQ(nullptr, DragObject());
  EXPECT_EQ(crDefault, Screen().Cursor());
}

TEST_F(Dragging, TheLibrarysDragObjectShowsTheSourcesDragCursorWhereAccepted) {
  Source->SetDragCursor(crHandPoint);
  MoveOnto(*Source, POINT{5, 5});
  Source->BeginDrag(true);
  // OnStartDrag supplied nothing, so the library made its own object, which knows the control
  // being dragged.
  auto* object = dynamic_cast<TDragControlObject*>(DragObject());
  ASSERT_NE(nullptr, object);
  EXPECT_EQ(Source, object->Control());
  MoveOverTarget();
  EXPECT_EQ(crHandPoint, Screen().Cursor());
  // This point is below both controls, so the form itself is under the mouse, and it has no
  // OnDragOver to accept with.
  MoveOnto(*Form, POINT{100, 120});
  EXPECT_EQ(crNoDrop, Screen().Cursor()) << "the form does not accept";
  testsupport::PressKey(VK_ESCAPE);
  EXPECT_EQ(nullptr, EndedOn) << "the library's object ends the drag at the source";
  EXPECT_EQ(nullptr, DragObject());
}

TEST_F(Dragging, AStartThatFailsLeavesNoDragHoldingTheMouse) {
  // Not one of the library's own exceptions; it still comes out of BeginDrag unchanged, after the
  // drag has been undone.
  Source->OnStartDrag = [](TObject*, TDragObject*&) { throw std::runtime_error("refused"); };
  EXPECT_THROW(Source->BeginDrag(true), std::runtime_error);
  EXPECT_FALSE(Source->Dragging());
  EXPECT_EQ(nullptr, GetCapture());
}

// Escape ends the drag wherever the thread's keys go: here a system edit of
// the form has the keyboard, and the release that follows drops nothing.
TEST_F(Dragging, EscapeEndsTheDragWhileASystemWindowHasTheKeyboard) {
  // A child of the form's window, so Windows destroys it together with the form.
  HWND edit = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 10, 150, 80, 20, Form->Handle(), nullptr,
                              nullptr, nullptr);
  ASSERT_TRUE(edit);
  MoveOnto(*Source, POINT{5, 5});
  testsupport::WaitOutDoubleClick();
  testsupport::MouseDown();
  Source->BeginDrag(true);
  MoveOverTarget();
  // From here the keys go to the edit, whose window procedure is the system's, so Escape has to be
  // noticed before it is delivered there.
  ASSERT_TRUE(testsupport::TakeKeyboard(edit));
  testsupport::PressKey(VK_ESCAPE);
  EXPECT_FALSE(Source->Dragging());
  // The button is still down after Escape, so its release arrives when there is no drag left.
  testsupport::MouseUp();
  EXPECT_EQ(nullptr, Dropped);
  EXPECT_EQ(nullptr, EndedOn);
  EXPECT_EQ((std::vector<TDragState>{TDragState::dsDragEnter, TDragState::dsDragLeave}), Steps);
  EXPECT_EQ(crDefault, Screen().Cursor());
}

// A drag begun from the end of the last one is refused: a source's own end
// (a descendant's, after the program's handler) cleans up only what the drag it
// ended left, and no drag runs past it.
TEST_F(Dragging, ADragBegunAsTheLastOneEndsIsRefused) {
  int begun = 0;
  Source->OnEndDrag = [&](TObject*, TObject* target, int, int) {
    EndedOn = target;
    // Only the first end tries again, so a drag that did start here could not go on restarting
    // itself. This handler replaces the fixture's, which is why it also records the target.
    if (begun++ == 0) Source->BeginDrag(true);
  };
  MoveOnto(*Source, POINT{5, 5});
  testsupport::WaitOutDoubleClick();
  testsupport::MouseDown();
  Source->BeginDrag(true);
  MoveOverTarget();
  testsupport::MouseUp();
  EXPECT_EQ(Source, Dropped);
  EXPECT_EQ(Target, EndedOn);
  EXPECT_FALSE(Source->Dragging());
  EXPECT_EQ(nullptr, DragObject());
  EXPECT_EQ(nullptr, GetCapture());
}

// A source whose drag shows a picture.
class TPictureSource : public TCustomControl {
public:
  using TCustomControl::TCustomControl;
  std::unique_ptr<TDragImageList> Images;
  // The source keeps ownership; the drag only borrows the list.
  TDragImageList* GetDragImages() override { return Images.get(); }
};

TEST_F(Dragging, ThePictureShowsOnlyOverTargetsThatDisplayItAndEndsWithTheDrag) {
  auto* source = new TPictureSource(Form.get());
  source->SetParent(Form.get());
  source->SetBounds(10, 80, 50, 50);
  source->Images = std::make_unique<TDragImageList>(nullptr);
  source->Images->SetSize(8, 8);
  TBitmap picture;
  picture.SetSize(8, 8);
  ASSERT_EQ(0, source->Images->AddMasked(picture, clFuchsia));
  // Valid only until the list is reset further down; after that the test goes through the source
  // alone.
  TDragImageList& images = *source->Images;
  MoveOnto(*source, POINT{5, 5});
  source->BeginDrag(true);
  ASSERT_TRUE(images.Dragging());
  MoveOverTarget(POINT{4, 4});
  EXPECT_FALSE(images.DragImageVisible()) << "the target does not display drag pictures";
  // Changed while the drag is running; the next move over the target takes it into account.
  Target->SetControlStyle(Target->ControlStyle() | csDisplayDragImage);
  MoveOverTarget();
  // The style decides this, not acceptance: Target's OnDragOver refuses this source, and the
  // picture shows all the same.
  EXPECT_TRUE(images.DragImageVisible());
  const POINT over = Target->ClientToScreen(POINT{5, 5});
  // The picture's position is kept in screen coordinates, so the target's point is converted
  // before comparing.
  EXPECT_EQ(over.x, images.DragPosition().x);
  EXPECT_EQ(over.y, images.DragPosition().y);
  testsupport::PressKey(VK_ESCAPE);
  EXPECT_FALSE(images.Dragging()) << "the picture goes with the drag";

  // A picture freed during the drag is forgotten.
  source->BeginDrag(true);
  ASSERT_TRUE(images.Dragging());
  // The list goes while the drag still runs, so the move and the Escape that follow must work
  // without it.
  source->Images.reset();
  MoveOverTarget(POINT{6, 6});
  testsupport::PressKey(VK_ESCAPE);
  EXPECT_FALSE(source->Dragging());
}

}  // namespace
