#pragma once
// A table of every event of a library's control classes against the
// library's own operations that free or reshape what a control holds; the
// build lists the events the headers declare (support/DeclaredEvents.h),
// and EventsOf gives the table's to set against them.
//
// A cell runs on a TEventStage: a shown form of its own on guarded pages,
// where the row makes its control (guarded too), hangs the stage's handler on
// the event and drives the user's action through the input queue. The
// handler runs the cell's operation; afterwards nothing freed was touched, no
// error reached the application, a re-entered operation raised its event at
// most once more, a form freed by the operation went, and a control that
// lives paints, takes a key and a click.
//
// The raising column: a cell of each of a row's actions whose handler raises
// (EHandlerRaised) at the event's first firing while a bracket is open (the
// mouse's capture, a drag object, a paint's canvas, or a lock the row names
// for its control), and passes otherwise. The error reaches the
// application's handler once, every bracket closes, nothing freed is
// touched, and the row's action, done again by the user, raises its event.
//
// A row without cells says why none applies (TQuiet); a quiet row's event is
// recorded while every cell runs (support/QuietRows.h), and one that is
// raised fails the table with the cell and the part of it that raised it.
#include "Application.h"
#include "Convert.h"
#include "Forms.h"
#include "support/BracketColumn.h"
#include "support/CellRuns.h"
#include "support/DeclaredEvents.h"
#include "support/FolderTests.h"
#include "support/FreedObjectWatch.h"
#include "support/HandedEvents.h"
#include "support/OverrideRows.h"
#include "support/PumpUntil.h"
#include "support/QuietRows.h"
#include "support/RealInput.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testsupport {

// ---- The operations a handler runs (the table's columns)

enum TEventOp : unsigned {
  opCloseFree = 1u << 0,   // the form's Close, its OnClose answering caFree
  opRelease = 1u << 1,     // the form's Release
  opReenter = 1u << 2,     // the operation the event came from, again
  opClear = 1u << 3,       // the list's Clear
  opDelete = 1u << 4,      // an item's Delete (the current one)
  opDropDown = 1u << 5,    // DroppedDown set true
  opCloseUp = 1u << 6,     // DroppedDown set false
  opHide = 1u << 7,        // the pop-up, page or section hidden (closed)
  opShowAgain = 1u << 8,   // hidden, then shown again
  opFreeOther = 1u << 9,   // another control the event's control works with freed
  opFreeSelf = 1u << 10,   // the event's own control freed (where its class allows it)
  opDeleteEarlier = 1u << 11,  // an item before the event's deleted
  // The raising column's handler: every row has it, so no row names it.
  opRaise = 1u << 12,
};
inline constexpr unsigned kFormOps = opCloseFree | opRelease;
inline constexpr unsigned kListOps = opClear | opDelete | opDropDown | opCloseUp;
inline constexpr TEventOp kEveryOp[] = {opCloseFree, opRelease, opReenter, opClear,     opDelete,
                                        opDropDown,  opCloseUp, opHide,    opShowAgain, opFreeOther,
                                        opFreeSelf,  opDeleteEarlier};

inline const char* NameOf(TEventOp op) {
  switch (op) {
    case opCloseFree: return "Close (caFree)";
    case opRelease: return "Release";
    case opReenter: return "re-entry";
    case opClear: return "Clear";
    case opDelete: return "Delete";
    case opDropDown: return "DroppedDown true";
    case opCloseUp: return "DroppedDown false";
    case opHide: return "hide";
    case opShowAgain: return "hide and show again";
    case opFreeOther: return "another control freed";
    case opFreeSelf: return "the event's control freed";
    case opDeleteEarlier: return "an earlier item deleted";
    case opRaise: return "a handler that raises inside a bracket";
  }
  return "?";
}

// ---- The user's hand over a cell's controls

inline POINT ScreenAt(tvk::TControl& control, int x, int y) { return control.ClientToScreen(POINT{x, y}); }
inline POINT Centre(tvk::TControl& control) { return ScreenAt(control, control.Width() / 2, control.Height() / 2); }

inline void Focus(tvk::TWinControl& control) {
  EXPECT_TRUE(TakeKeyboard(control.Handle())) << "the control takes the focus";
}

// A click of its own at Screen (not the second of a double click).
inline void ClickOn(POINT screen) {
  MoveMouseTo(screen);
  WaitOutDoubleClick();
  Click();
}

// A press at From, the pointer moved in steps to To, the release there.
inline void DragFromTo(POINT from, POINT to) {
  MoveMouseTo(from);
  WaitOutDoubleClick();
  MouseDown();
  for (int step = 1; step <= 4; ++step)
    MoveMouseTo(POINT{from.x + (to.x - from.x) * step / 4, from.y + (to.y - from.y) * step / 4});
  MouseUp();
}

// ---- The stage a cell runs on

// The form a cell's controls live on; it says when it went.
class TStageForm : public tvk::TForm {
public:
  TVK_CLASS(TStageForm, tvk::TForm)
  using TForm::TForm;
  ~TStageForm() override {
    if (Gone) *Gone = true;
  }
  bool* Gone = nullptr;
};

// Which windows got a key, a press and a paint while it lives.
class TInputSightings {
public:
  TInputSightings() {
    Current() = this;
    FGetMessage = SetWindowsHookExW(WH_GETMESSAGE, &OnGetMessage, nullptr, GetCurrentThreadId());
    FCallWndProc = SetWindowsHookExW(WH_CALLWNDPROC, &OnCallWndProc, nullptr, GetCurrentThreadId());
  }
  ~TInputSightings() {
    UnhookWindowsHookEx(FGetMessage);
    UnhookWindowsHookEx(FCallWndProc);
    Current() = nullptr;
  }
  TInputSightings(const TInputSightings&) = delete;
  TInputSightings& operator=(const TInputSightings&) = delete;
  std::set<HWND> Keys, Presses, Paints;
  // Whether Seen holds Window or a window inside it (a page, a section).
  static bool Within(const std::set<HWND>& seen, HWND window) {
    return std::any_of(seen.begin(), seen.end(), [window](HWND h) { return h == window || IsChild(window, h); });
  }

private:
  static TInputSightings*& Current() {
    static TInputSightings* current = nullptr;
    return current;
  }
  static LRESULT CALLBACK OnGetMessage(int code, WPARAM wParam, LPARAM lParam) {
    if (code >= 0 && Current() && wParam == PM_REMOVE) {
      const MSG& msg = *reinterpret_cast<const MSG*>(lParam);
      if (msg.message == WM_KEYDOWN) Current()->Keys.insert(msg.hwnd);
      if (msg.message == WM_LBUTTONDOWN) Current()->Presses.insert(msg.hwnd);
      if (msg.message == WM_PAINT) Current()->Paints.insert(msg.hwnd);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }
  static LRESULT CALLBACK OnCallWndProc(int code, WPARAM wParam, LPARAM lParam) {
    if (code >= 0 && Current()) {
      const CWPSTRUCT& msg = *reinterpret_cast<const CWPSTRUCT*>(lParam);
      if (msg.message == WM_PAINT) Current()->Paints.insert(msg.hwnd);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }
  HHOOK FGetMessage = nullptr, FCallWndProc = nullptr;
};

// One cell: the form, the operation its handler runs, and what it saw.
class TEventStage {
public:
  TEventStage(TEventOp op, int action) : FOp(op), FAction(action) {
    FSavedErrors = std::exchange(tvk::Application().OnException,
                                 [this](tvk::TObject*, const std::exception_ptr& e) { NoteError(e); });
    Form = tvk::CreateComponent<TGuarded<TStageForm>>(nullptr, tvk::kCreateNew);
    Form->Gone = &FGone;
    Form->OnClose = [](tvk::TObject*, tvk::TCloseAction& action) { action = tvk::TCloseAction::caFree; };
    // Each cell's form a little off the last one's: the user's first click
    // is one of its own, not the second of a double click with the last cell's.
    static unsigned cells = 0;
    const int shift = 8 * int(cells++ % 3);
    Form->SetBounds(40 + shift, 40 + shift, 560, 380);
    Form->Show();
    SetForegroundWindow(Form->Handle());
    PumpUntil([this] { return GetActiveWindow() == Form->Handle(); }, 3000);
  }
  ~TEventStage() {
    if (TQuietWatch* quiet = TQuietWatch::Current()) quiet->SetPart("the freeing of the cell's form");
    if (!FGone) delete Form;
    tvk::Application().OnException = std::move(FSavedErrors);
  }
  TEventStage(const TEventStage&) = delete;
  TEventStage& operator=(const TEventStage&) = delete;

  TEventOp Op() const { return FOp; }
  // Which of the row's user actions this cell drives.
  int Action() const { return FAction; }
  bool FormGone() const { return FGone; }

  // A control of class T on guarded pages, owned by the form and placed in
  // Parent (the form by default).
  template <class T, class... A>
  T* Make(RECT bounds, tvk::TWinControl* parent = nullptr, A&&... args) {
    T* control = new TGuarded<T>(Form, std::forward<A>(args)...);
    control->SetParent(parent ? parent : Form);
    control->SetBounds(bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top);
    return control;
  }

  // What the row's operations do on its control: Clear, Delete, a drop-down,
  // hiding, showing again, freeing another control, re-entry.
  void Does(TEventOp op, std::function<void()> work) { FWork[op] = std::move(work); }
  // The control the user works with, checked afterwards (while the form and
  // it live): it paints, takes a key (when it can hold the focus) and a click.
  void Works(tvk::TControl* control, bool takesKeys = true) {
    FControl = control;
    FTakesKeys = takesKeys;
    // Watches on a control nest: the old one goes first.
    FControlWatch.reset();
    if (control) FControlWatch = std::make_unique<tvk::TControlFreeWatch>(*control);
  }
  // What the program set that it must read back after the cell.
  void Reads(std::function<void()> check) { FReads = std::move(check); }
  // A bracket of the row's own control (an update count, a lock), by name,
  // and whether it is open now.
  void Bracket(const char* name, std::function<bool()> held) { FBrackets.emplace_back(name, std::move(held)); }
  // The user's action of the cell, done now; a raising cell does it again,
  // after Reset (the program putting back what the action changed, such as
  // the selection it moved: events it raises are not the action's).
  void Act(std::function<void()> action, std::function<void()> reset = nullptr) {
    FAct = std::move(action);
    FReset = std::move(reset);
    if (TQuietWatch* quiet = TQuietWatch::Current()) quiet->HangNow();
    FAct();
  }

  // The brackets open now, by name ("" when none): the row's own, the
  // mouse's capture, a drag object, a canvas lent a paint's context.
  std::string OpenBrackets() const {
    std::string open;
    const auto add = [&open](bool held, const std::string& what) {
      if (held) open += (open.empty() ? "" : ", ") + what;
    };
    for (const auto& [name, held] : FBrackets) add(held(), name);
    add(GetCapture() != nullptr, "capture");
    add(tvk::DragObject() != nullptr, "drag");
    add(!FGone && (Painting(*Form) || PaintingInside(*Form)), "paint");
    return open;
  }
  // Where the raising handler raised ("" when it never did).
  const std::string& RaisedInside() const { return FRaisedInside; }
  // The action again, by the user (a raising cell's next action); answers
  // what went wrong.
  std::string ActAgain() {
    if (!FAct) return "the row hands no action to Act, so none can be done again";
    try {
      if (FReset) FReset();
      // The form a step aside, past the double-click rectangle: the user's
      // press again on the same part of it is a click of its own at once,
      // not the second of a double click with the first action's.
      if (!FGone) Form->SetLeft(Form->Left() + GetSystemMetrics(SM_CXDOUBLECLK));
      Settle();
      FHeard = 0;
      FAct();
    } catch (const std::exception& error) {
      return std::string("the next action raised at the program: ") + error.what();
    }
    Settle();
    PumpFor(20);
    return "";
  }

  // Called by the row's handler each time the event fires; Sender, when
  // known, is noted among the event's raisers (support/OverrideRows.h).
  void Heard(const tvk::TObject* sender = nullptr) {
    // Raised by the row's set-up, before the user's hand moved: not the
    // event the cell is after.
    if (input_detail::InputsSent() == FInputsAtStart) return;
    TRaisers::Note(sender);
    ++FHeard;
    if (!FArmed) return;
    if (FOp == opRaise) {
      if (!FRaisedInside.empty()) return;
      FRaisedInside = OpenBrackets();
      if (!FRaisedInside.empty()) throw EHandlerRaised();
      return;
    }
    if (FOp == opReenter) {
      // A program that runs the operation from every event: the library
      // must not raise it again and again.
      if (FDepth >= kRunaway) {
        FRunaway = true;
        return;
      }
      ++FDepth;
      FMaxDepth = std::max(FMaxDepth, FDepth);
      RunOp();
      --FDepth;
      return;
    }
    if (!FDone) {
      FDone = true;
      RunOp();
    }
  }
  // A handler of the event that runs the cell's operation.
  std::function<void(tvk::TObject*)> Notify() {
    return [this](tvk::TObject* sender) { Heard(sender); };
  }
  // A handler of any event that answers nothing (its first argument, an
  // object, is the sender).
  auto Handler() {
    return [this](auto&&... args) { Heard(TRaisers::SenderOf(args...)); };
  }
  int HeardCount() const { return FHeard; }

  // After the user's action: the checks every cell makes.
  void Finish(const char* row) {
    SCOPED_TRACE(row);
    Settle();
    FArmed = false;
    if (TQuietWatch* quiet = TQuietWatch::Current())
      quiet->SetPart("the checks after the action (a paint, a key, a click)");
    if (FOp == opCloseFree || FOp == opRelease) PumpUntil([this] { return FGone; }, 1000);
    else PumpFor(20);
    EXPECT_LE(1, FHeard) << "the user's input raised the event";
    EXPECT_FALSE(FRunaway) << "the re-entered operation raised its event again and again";
    if (FOp == opReenter) {
      EXPECT_LE(FMaxDepth, 2) << "the re-entered operation raised its event at most once more";
    }
    if (FOp == opCloseFree || FOp == opRelease) {
      EXPECT_TRUE(FGone) << "the form went after the event";
    }
    EXPECT_EQ("", FErrors) << "no error reached the application";
    if (!FGone && FReads) FReads();
    if (!FGone && FControl && !FControlWatch->Freed()) {
      // The program shows again what it hid.
      if (FOp == opHide && !FControl->Visible()) FControl->SetVisible(true);
      CheckWorks();
    }
    FControlWatch.reset();
  }

private:
  static constexpr int kRunaway = 4;

  static bool Painting(tvk::TControl& control) {
    if (auto* custom = dynamic_cast<tvk::TCustomControl*>(&control)) return custom->Canvas().HandleAllocated();
    if (auto* graphic = dynamic_cast<tvk::TGraphicControl*>(&control)) return graphic->Canvas().HandleAllocated();
    return false;
  }
  // Whether a control Owner owns, at any depth, paints now.
  static bool PaintingInside(tvk::TComponent& owner) {
    for (int i = 0; i < owner.ComponentCount(); ++i) {
      tvk::TComponent* component = owner.Components(i);
      if (auto* control = dynamic_cast<tvk::TControl*>(component); control && Painting(*control)) return true;
      if (PaintingInside(*component)) return true;
    }
    return false;
  }

  void RunOp() {
    const TProgramsCall program;
    switch (FOp) {
      case opCloseFree: Form->Close(); return;
      case opRelease: Form->Release(); return;
      default: break;
    }
    const auto work = FWork.find(FOp);
    if (work == FWork.end()) {
      ADD_FAILURE() << "the row gives no " << NameOf(FOp);
      return;
    }
    work->second();
  }
  void NoteError(const std::exception_ptr& e) {
    try {
      std::rethrow_exception(e);
    } catch (const tvk::Exception& error) {
      FErrors += tvk::UTF8Encode(error.Message()) + "\n";
    } catch (const std::exception& error) {
      FErrors += std::string(error.what()) + "\n";
    } catch (...) {
      FErrors += "an error\n";
    }
  }
  // The control paints, takes a key and a click.
  void CheckWorks() {
    TInputSightings seen;
    TUserHand hand;
    tvk::TControl& control = *FControl;
    auto* windowed = dynamic_cast<tvk::TWinControl*>(&control);
    HWND window = windowed ? windowed->Handle() : control.Parent()->Handle();
    control.Invalidate();
    control.Update();
    if (FControlWatch->Freed()) return;
    EXPECT_TRUE(seen.Within(seen.Paints, window)) << "the control paints";
    if (windowed && FTakesKeys && windowed->CanFocus()) {
      // A control may hand the focus on to a window of its own it shows (an inspector's row
      // editor): one in sight inside it holds it for the control.
      TakeKeyboard(window);
      const HWND focus = GetFocus();
      EXPECT_TRUE(focus == window || (IsChild(window, focus) && IsWindowVisible(focus)))
          << "the control takes the focus";
      PressKey(VK_SHIFT);
      EXPECT_TRUE(seen.Keys.count(focus ? focus : window)) << "the control takes a key";
    }
    if (FControlWatch->Freed()) return;
    // The middle, or beside it when the last press lay there: a click of its own.
    const RECT r = control.ClientRect();
    const POINT topLeft = control.ClientToScreen(POINT{r.left, r.top});
    const POINT bottomRight = control.ClientToScreen(POINT{r.right, r.bottom});
    MoveMouseTo(SpotOfItsOwn(RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y}));
    WaitOutDoubleClick();
    Click();
    Settle();
    EXPECT_TRUE(seen.Within(seen.Presses, window)) << "the control takes a click";
    EXPECT_EQ("", FErrors) << "no error reached the application";
  }

  TEventOp FOp;
  int FAction;
  std::map<TEventOp, std::function<void()>> FWork;
  std::function<void()> FReads;
  std::function<void()> FAct, FReset;
  std::vector<std::pair<std::string, std::function<bool()>>> FBrackets;
  std::string FRaisedInside;
  tvk::TControl* FControl = nullptr;
  bool FTakesKeys = true;
  std::unique_ptr<tvk::TControlFreeWatch> FControlWatch;
  unsigned FInputsAtStart = input_detail::InputsSent();
  bool FGone = false, FArmed = true, FDone = false, FRunaway = false;
  int FHeard = 0, FDepth = 0, FMaxDepth = 0;
  std::string FErrors;
  decltype(tvk::Application().OnException) FSavedErrors;

public:
  TStageForm* Form = nullptr;
};

// ---- The table

struct TEventRow {
  const char* Class;
  const char* Event;
  // The user's actions that raise it, "|" between actions: each runs as a
  // cell of its own.
  const char* Actions;
  // The operations run inside it, and why the others do not apply.
  unsigned Ops;
  const char* Why;
  // Builds the cell's controls on the stage, hangs its handler, drives the
  // user's action; null when no cell applies (Why says why).
  void (*Run)(TEventStage& stage);
  // For a row without cells, what it says of its event; the tap hangs the
  // recorder on it (support/QuietRows.h), and for an Owned row Raised says
  // what raises it behind the library's handler. A row with cells may be
  // Owned too: its cells hang the program's handler on the slots the library
  // leaves free, the recorder rides behind the library's own elsewhere.
  TQuiet Quiet = TQuiet::None;
  TQuietTap Tap = nullptr;
  TQuiet Raised = TQuiet::None;
  // Cells of a fault not mended yet: listed by the run, not run.
  unsigned OpenOps = 0;
  const char* OpenWhy = "";
};

inline std::vector<TDeclaredEvent> EventsOf(const std::vector<TEventRow>& rows) {
  std::vector<TDeclaredEvent> events;
  for (const TEventRow& row : rows) events.push_back({row.Class, row.Event});
  return events;
}

// ---- Rows without cells

inline std::string NameOf(const TEventRow& row) { return std::string(row.Class) + "::" + row.Event; }

// The rows of Rows that carry a recorder: what a cell's recorders hang on.
// A row with cells carries one where the library holds its event besides
// the free slots the cells hang the program's handler on.
inline std::vector<TQuietWatch::TRow> QuietRowsOf(const std::vector<TEventRow>& rows) {
  std::vector<TQuietWatch::TRow> quiet;
  for (const TEventRow& row : rows)
    if ((!row.Run && IsRecorded(row.Quiet)) || (row.Run && row.Quiet == TQuiet::Owned))
      quiet.push_back({NameOf(row), row.Quiet, row.Tap, row.Raised});
  return quiet;
}

// The events the cells raised against their rows, each told once with its
// row's reason, and the Owned rows whose recorder hung behind no handler.
inline void ReportQuietRaises(const TQuietRaises& raises, const std::vector<TEventRow>& rows) {
  raises.Report(QuietRowsOf(rows), [&rows](const std::string& event) {
    for (const TEventRow& row : rows)
      if (NameOf(row) == event) return std::string(row.Why);
    return std::string();
  });
}

// Whether Row is one another table hands its event to, for Folder's table
// to drive.
inline bool DrivesHandedEvent(const TEventRow& row, std::string_view folder) {
  return std::any_of(std::begin(kHandedEvents), std::end(kHandedEvents), [&](const THandedEvent& handed) {
    return handed.Folder == folder && handed.Row == NameOf(row);
  });
}

// The events of Rows that the table's own headers declare: all but those it
// drives for another table.
inline std::vector<TDeclaredEvent> OwnEventsOf(const std::vector<TEventRow>& rows, std::string_view folder) {
  std::vector<TDeclaredEvent> events;
  for (const TEventRow& row : rows)
    if (!DrivesHandedEvent(row, folder)) events.push_back({row.Class, row.Event});
  return events;
}

// What the rows say of their cells that does not hold: a row has cells (and
// may say the library holds its event elsewhere: Owned, with a tap) or says
// which kind of row without cells it is, a quiet, Owned or Unreachable row
// taps its event (only an Owned row says what raises it behind the library), a
// row that hands its event on is the handing side of the entries of
// support/HandedEvents.h whose events the table's headers declare, and every
// row those entries name in Folder's table is one with cells.
inline std::string RowClaimMismatches(const std::vector<TEventRow>& rows,
                                      const std::vector<TDeclaredEvent>& declared, std::string_view folder) {
  std::string text;
  std::set<std::string> handing;
  for (const TEventRow& row : rows) {
    const std::string name = NameOf(row);
    if (row.Run && row.Quiet != TQuiet::None && row.Quiet != TQuiet::Owned)
      text += name + " has cells, yet says none applies\n";
    if (row.Run && row.Quiet == TQuiet::Owned && !row.Tap)
      text += name + " says the library holds it besides its cells, but nothing taps its event\n";
    if (!row.Run && row.Quiet == TQuiet::None) text += name + " has no cells and says not why\n";
    if (!row.Run && IsRecorded(row.Quiet) && !row.Tap)
      text += name + " says no cell applies, but nothing taps its event\n";
    if (row.Raised != TQuiet::None && row.Quiet != TQuiet::Owned)
      text += name + " says what raises it behind the library's handler, but is no Owned row\n";
    if (!row.Run && row.Quiet == TQuiet::HandedOn) handing.insert(name);
  }
  std::set<std::string> named;
  for (const THandedEvent& handed : kHandedEvents) {
    const std::string event(handed.Event);
    const std::string cls = event.substr(0, event.find("::")), ev = event.substr(event.find("::") + 2);
    if (std::find(declared.begin(), declared.end(), TDeclaredEvent{cls, ev}) == declared.end()) continue;
    named.insert(event);
    if (!handing.count(event))
      text += event + " is handed to " + std::string(handed.Row) + ", but its row is no handing row\n";
  }
  for (const std::string& name : handing)
    if (!named.count(name)) text += name + " hands its event on, but names no row that drives it\n";
  for (const THandedEvent& handed : HandedTo(folder)) {
    const bool driven = std::any_of(rows.begin(), rows.end(), [&handed](const TEventRow& row) {
      return NameOf(row) == handed.Row && row.Run;
    });
    if (!driven)
      text += std::string(handed.Row) + ", handed " + std::string(handed.Event) +
              ", is no row of this table with cells\n";
  }
  return text;
}

// The table's rows name every event the headers declare, and no other; and
// with the row of LeftOut taken away, the check names just that event. What
// the rows without cells say holds together (RowClaimMismatches).
inline void ExpectRowsForEveryDeclaredEvent(const std::vector<TDeclaredEvent>& declared,
                                            const std::vector<TEventRow>& rows, const TDeclaredEvent& leftOut,
                                            std::string_view folder) {
  EXPECT_EQ("", EventTableMismatches(declared, OwnEventsOf(rows, folder)));
  EXPECT_EQ("", RowClaimMismatches(rows, declared, folder));
  std::vector<TDeclaredEvent> lacking = OwnEventsOf(rows, folder);
  lacking.erase(std::remove(lacking.begin(), lacking.end(), leftOut), lacking.end());
  EXPECT_EQ("no row for " + std::string(leftOut.Class) + "::" + std::string(leftOut.Event) + "\n",
            EventTableMismatches(declared, lacking))
      << "a row left out is named";
}

inline int ActionCount(const TEventRow& row) {
  return 1 + int(std::count(row.Actions, row.Actions + std::strlen(row.Actions), '|'));
}

// The text of a row's action Action (0 the first).
inline std::string_view ActionText(const TEventRow& row, int action) {
  std::string_view actions = row.Actions;
  for (; action > 0; --action) actions.remove_prefix(std::min(actions.size(), actions.find('|') + 1));
  return actions.substr(0, actions.find('|'));
}

// The table's override rows set against the build's listing of overrides
// (support/OverrideRows.h): the cells a row may name are the actions of its
// event's rows with cells, or "" when its event's row has none of its own
// (no user action raises it, through any class, or the library holds its
// handler). An event the table hands on is the driving table's. With the
// first row taken away, the check names it.
inline void ExpectOverrideRows(const std::vector<TEventOverride>& listed, const std::vector<TOverrideRow>& rows,
                               const std::vector<TEventRow>& table) {
  std::set<std::string> events;
  std::set<std::pair<std::string, std::string>> cells;
  for (const TEventRow& row : table) {
    if (row.Quiet == TQuiet::HandedOn) continue;
    events.insert(NameOf(row));
    if (row.Run)
      for (int action = 0; action < ActionCount(row); ++action)
        cells.insert({NameOf(row), std::string(ActionText(row, action))});
    // An override whose event the library holds where it raises it: the
    // row's recorder proves it.
    if (!row.Run || row.Quiet == TQuiet::Owned) cells.insert({NameOf(row), ""});
  }
  ExpectOverrideRowsAgree(listed, rows, events, cells);
}

// Whether the cell named Name runs: all of them, unless TVK_EVENT_CELLS
// names a part of the cells' names to run alone (when looking into one).
inline bool CellWanted(const std::string& name) {
  char wanted[256] = {};
  if (!GetEnvironmentVariableA("TVK_EVENT_CELLS", wanted, sizeof wanted)) return true;
  return name.find(wanted) != std::string::npos;
}

// One cell of a table: a row's operation, run while the user does one of its actions.
struct TEventCell {
  const TEventRow* Row;
  TEventOp Op;
  int Action;
  std::string Name;
};

// The cells of Rows (each operation of each row, for each of its actions)
// that CellWanted lets run, in order; Open (when given) gets the names and
// reasons of those of faults not mended yet, which are not run.
inline std::vector<TEventCell> EventCells(const std::vector<TEventRow>& rows, std::vector<std::string>* open) {
  std::vector<TEventCell> cells;
  for (const TEventRow& row : rows) {
    if (!row.Run) continue;
    for (TEventOp op : kEveryOp) {
      if (!(row.Ops & op)) continue;
      for (int action = 0; action < ActionCount(row); ++action) {
        std::string name = std::string(row.Class) + "::" + row.Event + " [" + NameOf(op) + "], action " +
                           std::to_string(action + 1) + " of \"" + row.Actions + "\"";
        if (!CellWanted(name)) continue;
        if (row.OpenOps & op) {
          if (open) open->push_back(name + ": " + row.OpenWhy);
          continue;
        }
        cells.push_back({&row, op, action, std::move(name)});
      }
    }
  }
  return cells;
}

// Runs one cell on a stage of its own, its objects on guarded pages, the
// recorders of the Quiet rows on what it holds; answers its failures, the
// override rows it leaves unproven (Overrides) and the quiet events it raised
// (TQuietRaises takes them apart), empty when it passed.
inline std::string RunEventCell(const TEventCell& cell, const std::vector<TQuietWatch::TRow>& quiet,
                                const TOverrideTable& overrides = {}) {
  ::testing::TestPartResultArray results;
  TQuietWatch recorders(quiet);
  TRaisers raisers;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    TFreedObjectWatch watch;
    {
      TEventStage stage(cell.Op, cell.Action);
      cell.Row->Run(stage);
      stage.Finish(cell.Name.c_str());
    }
    EXPECT_EQ(0, watch.Touches()) << "nothing freed was touched";
  }
  std::string text;
  for (int i = 0; i < results.size(); ++i)
    if (results.GetTestPartResult(i).failed()) text += std::string(results.GetTestPartResult(i).message()) + "\n";
  text += overrides.Unproven(cell.Row->Class, cell.Row->Event, ActionText(*cell.Row, cell.Action), raisers);
  return text + TQuietRaises::Lines(recorders);
}

// Runs every cell of Rows in this process, failing each failing cell by its
// name (and by the override rows of Overrides it names and does not prove),
// and each quiet event a cell raised, and listing the open ones; answers how
// many ran.
inline int RunCells(const std::vector<TEventRow>& rows, const TOverrideTable& overrides = {}) {
  std::vector<std::string> open;
  const std::vector<TEventCell> cells = EventCells(rows, &open);
  const std::vector<TQuietWatch::TRow> quiet = QuietRowsOf(rows);
  TQuietRaises raises;
  for (const std::string& cell : open) std::printf("open: %s\n", cell.c_str());
  for (const TEventCell& cell : cells) {
    const std::string failures = raises.Take(RunEventCell(cell, quiet, overrides), cell.Name);
    if (!failures.empty()) ADD_FAILURE() << cell.Name << ":\n" << failures;
  }
  ReportQuietRaises(raises, rows);
  return int(cells.size());
}

// ---- The same cells, each in a process of the test program apart from a
// cell that ends the process (support/CellRuns.h)

// Runs the cells of Rows, each process of the test named Test (its
// "Suite.Name", in the folder of File) going on after a cell that ended the
// one before; fails each failing cell by its name, and by the override rows
// of Overrides it names and does not prove. Answers how many ran (-1 in a
// child) and lists the open ones in Open.
inline int RunEventCellsApart(const std::vector<TEventRow>& rows, const char* file, const std::string& test,
                              std::vector<std::string>* open, const TOverrideTable& overrides = {}) {
  const std::vector<TEventCell> cells = EventCells(rows, open);
  const std::vector<TQuietWatch::TRow> quiet = QuietRowsOf(rows);
  const auto outcomes = RunCells(FolderNameOf(file), test, int(cells.size()),
                                 [&](int i) { return RunEventCell(cells[std::size_t(i)], quiet, overrides); });
  if (IsCellRunner()) return -1;
  TQuietRaises raises;
  for (const TCellOutcome& outcome : outcomes) {
    const std::string& name = cells[std::size_t(outcome.Index)].Name;
    const std::string failure = raises.Take(outcome.Failure, name);
    if (!failure.empty()) ADD_FAILURE() << name << ":\n" << failure;
  }
  ReportQuietRaises(raises, rows);
  return int(cells.size());
}

// ---- The raising column

// An event raised inside a bracket is listed by the text of the row's action
// that raises it ("TClass::OnEvent", the action, the brackets open then).
using TRaisedInside = std::vector<TBracketEntry<std::string_view>>;

struct TRaiseCell {
  const TEventRow* Row;
  int Action;
  std::string Name;
};

// Every action of every row that has cells, as a raising cell that
// CellWanted lets run; those Open lists (of faults not mended yet, its
// Brackets saying why) go to OpenNames instead.
inline std::vector<TRaiseCell> RaiseCells(const std::vector<TEventRow>& rows, const TRaisedInside& open,
                                          std::vector<std::string>* openNames) {
  std::vector<TRaiseCell> cells;
  for (const TEventRow& row : rows) {
    if (!row.Run) continue;
    for (int action = 0; action < ActionCount(row); ++action) {
      std::string name = std::string(row.Class) + "::" + row.Event + " by \"" + std::string(ActionText(row, action)) +
                         "\" [" + NameOf(opRaise) + "]";
      if (!CellWanted(name)) continue;
      if (const auto* fault = ListedInsideBrackets(open, row.Class, row.Event, ActionText(row, action))) {
        openNames->push_back(name + ": " + fault->Brackets);
        continue;
      }
      cells.push_back({&row, action, std::move(name)});
    }
  }
  return cells;
}

// Entries of List that name no row's event and action.
inline std::string StaleEntries(const std::vector<TEventRow>& rows, const TRaisedInside& list) {
  std::string stale;
  for (const auto& entry : list) {
    const bool named = std::any_of(rows.begin(), rows.end(), [&entry](const TEventRow& row) {
      if (!row.Run) return false;
      for (int action = 0; action < ActionCount(row); ++action)
        if (ListedInsideBrackets(TRaisedInside{entry}, row.Class, row.Event, ActionText(row, action))) return true;
      return false;
    });
    if (!named) stale += std::string(entry.Event) + " by \"" + std::string(entry.Act) + "\"\n";
  }
  return stale;
}

// Runs one raising cell on a stage of its own; answers its failures (empty
// when it passed).
inline std::string RunRaiseCell(const TRaiseCell& cell, const TRaisedInside& inside,
                                const std::vector<TQuietWatch::TRow>& quiet) {
  ::testing::TestPartResultArray results;
  TChecks check;
  TQuietWatch recorders(quiet);
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    TFreedObjectWatch watch;
    {
      TEventStage stage(opRaise, cell.Action);
      TErrorCount errors;
      bool atCaller = false;
      try {
        cell.Row->Run(stage);
      } catch (const EHandlerRaised&) {
        atCaller = true;
      }
      Settle();
      PumpFor(20);
      check(stage.HeardCount() >= 1, "the user's input raised no event");
      const auto* listed = ListedInsideBrackets(inside, cell.Row->Class, cell.Row->Event,
                                                ActionText(*cell.Row, cell.Action));
      if (CheckRaised(check, stage.RaisedInside(), listed, errors, atCaller, false, stage.OpenBrackets())) {
        check(watch.Touches() == 0, "a freed object was touched");
        const int before = errors.Count;
        const std::string again = stage.ActAgain();
        check(again.empty(), again);
        check(stage.HeardCount() >= 1, "the next action raised no event");
        check(errors.Count == before, "the next action raised: " + errors.Last);
        const std::string open = stage.OpenBrackets();
        check(open.empty(), "after the next action left open: " + open);
      }
    }
    check(watch.Touches() == 0, "nothing freed was touched");
  }
  std::string text = check.Text;
  for (int i = 0; i < results.size(); ++i)
    if (results.GetTestPartResult(i).failed()) text += std::string(results.GetTestPartResult(i).message()) + "\n";
  return text + TQuietRaises::Lines(recorders);
}

// The raising column of Rows, each cell in a process of the test named Test
// (its "Suite.Name", in the folder of File) going on after a cell that ended
// the one before: fails each failing cell by its name, and an entry of
// Inside or Open that names no row's action. Inside lists the events raised
// inside a bracket, Open the cells of faults not mended yet (listed by the
// run, not run). Answers how many cells ran (-1 in a child).
inline int RunRaiseColumn(const std::vector<TEventRow>& rows, const TRaisedInside& inside, const TRaisedInside& open,
                          const char* file, const std::string& test) {
  std::vector<std::string> openNames;
  const std::vector<TRaiseCell> cells = RaiseCells(rows, open, &openNames);
  const std::vector<TQuietWatch::TRow> quiet = QuietRowsOf(rows);
  const auto outcomes = RunCells(FolderNameOf(file), test, int(cells.size()),
                                 [&](int i) { return RunRaiseCell(cells[std::size_t(i)], inside, quiet); });
  if (IsCellRunner()) return -1;
  EXPECT_EQ("", StaleEntries(rows, inside)) << "entries among the events raised inside a bracket that name no row";
  EXPECT_EQ("", StaleEntries(rows, open)) << "open entries that name no row";
  int failed = 0;
  TQuietRaises raises;
  for (const TCellOutcome& outcome : outcomes) {
    const std::string& name = cells[std::size_t(outcome.Index)].Name;
    const std::string failure = raises.Take(outcome.Failure, name);
    if (!failure.empty()) {
      ++failed;
      ADD_FAILURE() << name << ":\n" << failure;
    }
  }
  ReportQuietRaises(raises, rows);
  std::printf("raising handlers: %d cells run, %d failed; %d events listed as raised inside a bracket; "
              "%d cells of faults not mended yet:\n",
              int(cells.size()), failed, int(inside.size()), int(openNames.size()));
  for (const std::string& name : openNames) std::printf("  open: %s\n", name.c_str());
  return int(cells.size());
}

}  // namespace testsupport
