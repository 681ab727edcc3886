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
#include "Application.h"
#include "Convert.h"
#include "Forms.h"
#include "support/CellRuns.h"
#include "support/DeclaredEvents.h"
#include "support/FolderTests.h"
#include "support/FreedObjectWatch.h"
#include "support/PumpUntil.h"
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
  }
  return "?";
}

// ---- The user's hand over a cell's controls

inline POINT ScreenAt(tvk::TControl& control, int x, int y) { return control.ClientToScreen(POINT{x, y}); }
inline POINT Centre(tvk::TControl& control) { return ScreenAt(control, control.Width() / 2, control.Height() / 2); }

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

  // Called by the row's handler each time the event fires.
  void Heard() {
    // Raised by the row's set-up, before the user's hand moved: not the
    // event the cell is after.
    if (input_detail::InputsSent() == FInputsAtStart) return;
    ++FHeard;
    if (!FArmed) return;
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
    return [this](tvk::TObject*) { Heard(); };
  }
  // A handler of any event that answers nothing.
  auto Handler() {
    return [this](auto&&...) { Heard(); };
  }
  int HeardCount() const { return FHeard; }

  // After the user's action: the checks every cell makes.
  void Finish(const char* row) {
    SCOPED_TRACE(row);
    Settle();
    FArmed = false;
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

  void RunOp() {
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
      EXPECT_TRUE(TakeKeyboard(window)) << "the control takes the focus";
      PressKey(VK_SHIFT);
      EXPECT_TRUE(seen.Keys.count(window)) << "the control takes a key";
    }
    if (FControlWatch->Freed()) return;
    // The middle, or beside it when the last press lay there: a click of its own.
    const RECT r = control.ClientRect();
    POINT at = control.ClientToScreen(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    const auto& last = input_detail::LastPress();
    if (last.Made && std::abs(at.x - last.At.x) <= GetSystemMetrics(SM_CXDOUBLECLK) &&
        std::abs(at.y - last.At.y) <= GetSystemMetrics(SM_CYDOUBLECLK))
      at.x += (r.right - r.left) / 4 > GetSystemMetrics(SM_CXDOUBLECLK) ? (r.right - r.left) / 4 : 0;
    MoveMouseTo(at);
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
  // Cells of a fault not mended yet: listed by the run, not run.
  unsigned OpenOps = 0;
  const char* OpenWhy = "";
};

inline std::vector<TDeclaredEvent> EventsOf(const std::vector<TEventRow>& rows) {
  std::vector<TDeclaredEvent> events;
  for (const TEventRow& row : rows) events.push_back({row.Class, row.Event});
  return events;
}

inline int ActionCount(const TEventRow& row) {
  return 1 + int(std::count(row.Actions, row.Actions + std::strlen(row.Actions), '|'));
}

// Whether the cell named Name runs: all of them, unless TVK_EVENT_CELLS
// names a part of the cells' names to run alone (when looking into one).
inline bool CellWanted(const std::string& name) {
  char wanted[256] = {};
  if (!GetEnvironmentVariableA("TVK_EVENT_CELLS", wanted, sizeof wanted)) return true;
  return name.find(wanted) != std::string::npos;
}

// Runs every cell of Rows (each operation of each row, for each of its
// actions); answers how many ran.
inline int RunCells(const std::vector<TEventRow>& rows) {
  int cells = 0;
  for (const TEventRow& row : rows) {
    if (!row.Run) continue;
    for (TEventOp op : kEveryOp) {
      if (!(row.Ops & op)) continue;
      for (int action = 0; action < ActionCount(row); ++action) {
        const std::string name = std::string(row.Class) + "::" + row.Event + " [" + NameOf(op) + "], action " +
                                 std::to_string(action + 1) + " of \"" + row.Actions + "\"";
        if (!CellWanted(name)) continue;
        if (row.OpenOps & op) {
          std::printf("open: %s: %s\n", name.c_str(), row.OpenWhy);
          continue;
        }
        SCOPED_TRACE(name);
        TFreedObjectWatch watch;
        {
          TEventStage stage(op, action);
          row.Run(stage);
          stage.Finish(name.c_str());
        }
        EXPECT_EQ(0, watch.Touches()) << "nothing freed was touched";
        ++cells;
      }
    }
  }
  return cells;
}

// ---- The same cells, each in a process of the test program apart from a
// cell that ends the process (support/CellRuns.h)

struct TEventCell {
  const TEventRow* Row;
  TEventOp Op;
  int Action;
  std::string Name;
};

// The cells of Rows to run; Open gets the names and reasons of those of
// faults not mended yet.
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

// Runs one cell; answers its failures (empty when it passed).
inline std::string RunEventCell(const TEventCell& cell) {
  ::testing::TestPartResultArray results;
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
  return text;
}

// Runs the cells of Rows, each process of the test named Test (its
// "Suite.Name", in the folder of File) going on after a cell that ended the
// one before; fails each failing cell by its name. Answers how many ran (-1
// in a child) and lists the open ones in Open.
inline int RunEventCellsApart(const std::vector<TEventRow>& rows, const char* file, const std::string& test,
                              std::vector<std::string>* open) {
  const std::vector<TEventCell> cells = EventCells(rows, open);
  const auto outcomes = RunCells(FolderNameOf(file), test, int(cells.size()),
                                 [&cells](int i) { return RunEventCell(cells[std::size_t(i)]); });
  if (IsCellRunner()) return -1;
  for (const TCellOutcome& outcome : outcomes)
    if (!outcome.Failure.empty()) ADD_FAILURE() << cells[std::size_t(outcome.Index)].Name << ":\n" << outcome.Failure;
  return int(cells.size());
}

}  // namespace testsupport
