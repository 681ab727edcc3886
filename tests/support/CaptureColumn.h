#pragma once
// The capture column of the drag tables: every class that handles a press and
// the moves after it without a part dragged at every length (support/
// DragTable.h) is run by real input through a press and a few moves; then
// another window takes the mouse and gets the release (support/
// CaptureTaker.h), the pointer passes over the control with no button held,
// and the next key goes to it. What the control then shows and has told must
// be what the class's own cancel leaves, or, for a press that drags nothing,
// what no press leaves: the same steps run on a fresh control with that
// cancel in place of the other window, and the two are compared. A row also
// says whether the class drags: the moves while held must change what it
// shows (a selection that follows the pointer, a drag object), or must not.
#include "Forms.h"
#include "support/CaptureTaker.h"
#include "support/DeclaredMembers.h"
#include "support/PumpUntil.h"
#include "support/RealInput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <windows.h>

namespace testsupport {

// How a press ends when the user gives it up: the oracle of a run.
struct TCancel {
  const char* What;
  // False: no press at all, only the plain moves and the key.
  bool Pressed = false;
  // A key while the button is held (Escape), before the release.
  WORD Key = 0;
  // Where the button goes up, in the control's client coordinates; none:
  // where the moves left the pointer.
  std::optional<POINT> ReleaseAt;
};

inline TCancel NoPress() {
  return TCancel{"no press", false, 0, std::nullopt};
}
// The pointer taken off what was pressed, and the button let go there.
inline TCancel ReleasedAt(const char* what, POINT at) {
  return TCancel{what, true, 0, at};
}
// The button let go where the pointer is: a selection by the pointer has no
// cancel of its own, its release ends it.
inline TCancel ReleasedThere(const char* what) {
  return TCancel{what, true, 0, std::nullopt};
}
inline TCancel EscapeHeld(const char* what) {
  return TCancel{what, true, VK_ESCAPE, std::nullopt};
}

// The next key of a run: a key pressed and let go, or text typed.
inline std::function<void()> NextKey(WORD key) {
  return [key] { PressKey(key); };
}
inline std::function<void()> Typed(const wchar_t* text) {
  return [text] { TypeText(text); };
}

// One control on a fresh form, under the hand.
struct TCaptureSubject {
  tvk::TControl* Control = nullptr;  // whose client coordinates the points are
  POINT Press{};
  std::vector<POINT> Moves;
  TCancel Cancel;
  // The next key after the press has ended, to the control that has the
  // keyboard (NextKey, Typed).
  std::function<void()> Key;
  // What the control shows and has told (a selection, a value, counts of its
  // events), as text.
  std::function<std::string()> State;
  // The press repeats on a timer: the moves take the pointer off the pressed
  // part (where the repeat waits), and after the plain moves the run waits
  // out a repeat that would still go on.
  bool Repeats = false;
};

using TCaptureMake = std::function<TCaptureSubject(tvk::TForm& form)>;

// A row of the capture column: a class, what its press does, and its run; a
// class with more than one run names each further one.
struct TCaptureRow {
  const char* Class;
  const char* What;
  TCaptureMake Make;
  const char* Variant = "";
};

// The middle of a part's rectangle, where a run presses it.
inline POINT MiddleOf(const RECT& r) {
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Parts of a state's text.
template <class... T>
std::string StateText(const T&... parts) {
  std::ostringstream s;
  ((s << parts), ...);
  return s.str();
}

// A count a handler keeps, shared with the subject's state reading.
using TEventCount = std::shared_ptr<int>;
inline TEventCount NewCount() {
  return std::make_shared<int>(0);
}

namespace capture_detail {

// Longer than the first pause of every repeat the library runs.
constexpr DWORD kRepeatWait = 650;

// What a run read: after the press, after the moves, and at its end.
struct TRunStates {
  const char* Cancel = nullptr;
  bool Taken = false, Kept = false;
  std::string Pressed, Moved, Final;
};

// Row's control made on a fresh form and run: pressed and moved, then its
// press ended by another window taking the mouse (Lost) or by its cancel;
// then plain moves over it and the next key.
inline TRunStates Run(const TCaptureRow& row, bool lost) {
  TUserHand hand;
  std::unique_ptr<tvk::TForm> form(tvk::CreateComponent<tvk::TForm>(nullptr, tvk::kCreateNew));
  form->SetBounds(40, 40, 640, 360);
  form->Show();
  Settle();
  TCaptureSubject s = row.Make(*form);
  const auto at = [&s](POINT p) { return s.Control->ClientToScreen(p); };
  TRunStates states;
  states.Cancel = s.Cancel.What;
  if (lost || s.Cancel.Pressed) {
    MoveMouseTo(at(s.Press));
    WaitOutDoubleClick();
    MouseDown();
    states.Pressed = s.State();
    for (POINT p : s.Moves) MoveMouseTo(at(p));
    states.Moved = s.State();
    if (lost) {
      TCaptureTaker taker;
      states.Taken = taker.Holds();
      MouseUp();
      states.Kept = taker.Holds();
    } else {
      if (s.Cancel.Key) PressKey(s.Cancel.Key);
      if (s.Cancel.ReleaseAt) MoveMouseTo(at(*s.Cancel.ReleaseAt));
      MouseUp();
    }
  }
  // Plain moves, with no button held.
  MoveMouseTo(at(s.Press));
  for (POINT p : s.Moves) MoveMouseTo(at(p));
  MoveMouseTo(at(s.Press));
  if (s.Repeats) PumpFor(kRepeatWait);
  const bool holds = s.Control->MouseCapture();
  if (s.Key) s.Key();
  Settle();
  states.Final = s.State() + (holds ? " (holding the mouse before the key)" : "");
  return states;
}

}  // namespace capture_detail

// A row with what it claims: its press drags (the moves while held change
// what the control shows), or it does not.
struct TCaptureCase {
  const TCaptureRow* Row;
  bool Drags;
};

inline void PrintTo(const TCaptureCase& c, std::ostream* out) {
  *out << c.Row->Class;
}

inline std::string CaptureCaseName(const ::testing::TestParamInfo<TCaptureCase>& info) {
  return std::string(info.param.Row->Class) + info.param.Row->Variant;
}

// The cases of rows that drag nothing and of rows that drag.
inline std::vector<TCaptureCase> CaptureCases(const std::vector<TCaptureRow>& dragNothing,
                                              const std::vector<TCaptureRow>& drag) {
  std::vector<TCaptureCase> cases;
  for (const TCaptureRow& row : dragNothing) cases.push_back({&row, false});
  for (const TCaptureRow& row : drag) cases.push_back({&row, true});
  return cases;
}

// Case run losing the mouse and run with its cancel: its claim and the two ends checked.
inline void CheckCaptureCase(const TCaptureCase& c) {
  const TCaptureRow& row = *c.Row;
  const capture_detail::TRunStates lost = capture_detail::Run(row, true);
  ASSERT_TRUE(lost.Taken) << row.Class << ": the other window took the mouse";
  EXPECT_TRUE(lost.Kept) << row.Class << ": the window that took the mouse keeps it";
  if (c.Drags)
    EXPECT_NE(lost.Pressed, lost.Moved) << row.Class << ": the moves while held changed nothing (" << lost.Moved
                                        << "): no drag to end";
  else
    EXPECT_EQ(lost.Pressed, lost.Moved) << row.Class << ": the moves while held are a drag, not " << row.What;
  const capture_detail::TRunStates cancelled = capture_detail::Run(row, false);
  EXPECT_EQ(cancelled.Final, lost.Final) << row.Class << ": another window took the mouse and the press ended other "
                                         << "than its cancel (" << cancelled.Cancel << ") ends it";
}

// The classes of Folders, under Root, that handle a press and the moves after
// it (they can drag what follows the pointer), or answer the pointer's hit
// test (they can hand a grip to the system's sizing).
inline std::set<std::string> ClassesTrackingThePointer(const std::filesystem::path& root,
                                                       const std::vector<std::string>& folders) {
  const std::set<std::string> pressing =
      DefiningClasses(root, folders, {"MouseDown", "WMLButtonDown", "WMNCLButtonDown"});
  const std::set<std::string> moving = DefiningClasses(root, folders, {"MouseMove", "WMMouseMove", "WMNCMouseMove"});
  std::set<std::string> tracking;
  std::set_intersection(pressing.begin(), pressing.end(), moving.begin(), moving.end(),
                        std::inserter(tracking, tracking.end()));
  const std::set<std::string> hitTesting = DefiningClasses(root, folders, {"WMNCHitTest"});
  tracking.insert(hitTesting.begin(), hitTesting.end());
  return tracking;
}

// Every class of Tracking has a row among Covered, and every row names such a class.
inline void ExpectARowForEachTrackingClass(const std::set<std::string>& tracking, const std::set<std::string>& covered) {
  const TTableMismatch mismatch = CompareWithTable(tracking, covered);
  for (const std::string& cls : mismatch.WithoutRow) ADD_FAILURE() << cls << " drags with the pointer and has no row";
  for (const std::string& cls : mismatch.WithoutMember)
    ADD_FAILURE() << cls << " has a row but the code holds no such class handling a drag";
}

}  // namespace testsupport
