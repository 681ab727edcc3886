#pragma once
// Drags at every length: a part a user drags (a thumb, a splitter, a sizing
// edge, a grip), its control given each length in turn and the part dragged
// by real input a few pixels each way. Whatever the length, the value the
// drag moves never moves against the pointer, and every part of the control
// stays within it, none inverted.
#include "Application.h"
#include "Forms.h"
#include "support/LoopHand.h"
#include "support/RealInput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <sstream>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// One control whose part is dragged, at the length a table cell gives it.
class TDragSubject {
public:
  virtual ~TDragSubject() = default;
  // The control takes Length along the drag's axis (its other size kept).
  virtual void SetLength(int length) = 0;
  // The client point where the part is grabbed; none where it does not show.
  virtual std::optional<POINT> Grip() = 0;
  // The value the drag moves (a position, a width).
  virtual std::int64_t Value() = 0;
  // +1 when the value grows as the pointer moves right (down for a vertical
  // axis), -1 when it shrinks.
  virtual int Sense() { return 1; }
  virtual bool Vertical() = 0;
  // What the parts stay within, in the control's client coordinates.
  virtual RECT Bounds() = 0;
  // Every part the control lays out, named, in client coordinates.
  virtual std::vector<std::pair<std::string, RECT>> Parts() = 0;
  virtual POINT ClientToScreen(POINT p) = 0;
  // A drag may leave work for after its release (a line drawn, a size applied).
  virtual void AfterRelease() {}
  // The system's modal sizing loop drags the part (a frame's grip): the hand
  // moves from a thread of its own while the loop runs on this one.
  virtual bool DraggedBySystemLoop() { return false; }
  // The least length the control takes (a frame's minimum size): shorter
  // lengths are not run.
  virtual int LeastLength() { return 0; }
};

// A row of the table: how to place two of the part's controls on Form (the
// drags alternate between them, so that no press is the second of a double
// click), the lengths to run and the steps (pointer offsets from the grip).
struct TDraggable {
  using TMake = std::function<std::unique_ptr<TDragSubject>(tvk::TForm& form, int index)>;
  const char* Name;
  TMake Make;
  // Every length up to EveryTo, then every Stride-th up to 200.
  int EveryTo = 200, Stride = 1;
  // The first length; below it the control cannot hold its fixed parts.
  int From = 0;
};

inline constexpr int kLastLength = 200;

// The pointer's offsets from the grip, a few pixels each way.
inline constexpr int kSteps[] = {1, 3, -2};

namespace drag_detail {

inline int Sign(std::int64_t v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

inline std::string Text(const RECT& r) {
  std::ostringstream s;
  s << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
  return s.str();
}

// Every part within Bounds and none inverted; what is not, as text.
inline std::string PartFaults(TDragSubject& subject, const char* when) {
  std::string faults;
  const RECT b = subject.Bounds();
  for (const auto& [name, r] : subject.Parts()) {
    if (r.right < r.left || r.bottom < r.top)
      faults += " " + name + " inverted " + Text(r) + " " + when + ";";
    else if (r.left < b.left || r.top < b.top || r.right > b.right || r.bottom > b.bottom)
      faults += " " + name + " " + Text(r) + " outside " + Text(b) + " " + when + ";";
  }
  return faults;
}

// The mouse messages this thread took from its queue, a modal loop's included.
inline std::atomic<unsigned>& MouseTaken() {
  static std::atomic<unsigned> taken{0};
  return taken;
}

inline LRESULT CALLBACK CountMouseTaken(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION && wParam == PM_REMOVE) {
    const UINT m = reinterpret_cast<const MSG*>(lParam)->message;
    if ((m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || (m >= WM_NCMOUSEMOVE && m <= WM_NCXBUTTONDBLCLK)) ++MouseTaken();
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Reads what a step did on this thread, asked from the hand's: a message sent
// to a window of this thread runs when the loop here next asks for a message,
// after the move it took.
class TReadInLoop {
public:
  explicit TReadInLoop(std::function<void(std::size_t)> read) : FRead(std::move(read)) {
    static const ATOM registered = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = &Procedure;
      wc.hInstance = GetModuleHandleW(nullptr);
      wc.lpszClassName = L"DragTableReadInLoop";
      return RegisterClassW(&wc);
    }();
    (void)registered;
    FWindow = CreateWindowW(L"DragTableReadInLoop", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
    SetWindowLongPtrW(FWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    FHook = SetWindowsHookExW(WH_GETMESSAGE, &CountMouseTaken, nullptr, GetCurrentThreadId());
  }
  ~TReadInLoop() {
    UnhookWindowsHookEx(FHook);
    DestroyWindow(FWindow);
  }
  TReadInLoop(const TReadInLoop&) = delete;
  TReadInLoop& operator=(const TReadInLoop&) = delete;
  // On the hand's thread.
  void Read(std::size_t step) { SendMessageW(FWindow, WM_APP, step, 0); }
  bool Raised() const { return FRaised; }

private:
  static LRESULT CALLBACK Procedure(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_APP) return DefWindowProcW(wnd, msg, wParam, lParam);
    auto* self = reinterpret_cast<TReadInLoop*>(GetWindowLongPtrW(wnd, GWLP_USERDATA));
    try {
      self->FRead(wParam);
    } catch (...) {
      self->FRaised = true;
    }
    return 0;
  }
  std::function<void(std::size_t)> FRead;
  HWND FWindow = nullptr;
  HHOOK FHook = nullptr;
  bool FRaised = false;
};

// On the hand's thread: waits until this run's thread has taken a mouse
// message past Before from its queue.
inline void WaitTaken(unsigned before) {
  const DWORD start = GetTickCount();
  while (MouseTaken().load() == before && GetTickCount() - start < 2000) Sleep(1);
}

}  // namespace drag_detail

// Subject at Length, its part pressed on the grip, moved through kSteps and
// released there; what went wrong, as text (empty when nothing did).
inline std::string DragAtLength(TDragSubject& subject, int length) {
  subject.SetLength(length);
  tvk::Application().ProcessMessages();
  std::string faults = drag_detail::PartFaults(subject, "at rest");
  const std::optional<POINT> grip = subject.Grip();
  if (!grip) return faults;

  const POINT at = subject.ClientToScreen(*grip);
  const bool vertical = subject.Vertical();
  auto along = [at, vertical](int offset) {
    POINT p = at;
    (vertical ? p.y : p.x) += offset;
    return p;
  };
  // The pointer is put on the grip; the press and the first step go together.
  SetCursorPos(at.x, at.y);
  tvk::Application().ProcessMessages();
  std::int64_t before = subject.Value();
  std::int64_t values[std::size(kSteps)] = {};
  std::string dragged;
  auto read = [&](std::size_t step) {
    values[step] = subject.Value();
    dragged += drag_detail::PartFaults(subject, "while dragged");
  };
  if (subject.DraggedBySystemLoop()) {
    // The press starts the loop on this thread; each step is read inside it.
    drag_detail::TReadInLoop reader(read);
    testsupport::HandOnAnotherThread([&] {
      unsigned taken = drag_detail::MouseTaken().load();
      testsupport::MouseDown();
      drag_detail::WaitTaken(taken);
      for (std::size_t i = 0; i < std::size(kSteps); ++i) {
        taken = drag_detail::MouseTaken().load();
        testsupport::MoveMouseTo(along(kSteps[i]));
        drag_detail::WaitTaken(taken);
        reader.Read(i);
      }
      testsupport::MouseUp();
    });
    if (reader.Raised()) faults += " a step's reading raised;";
  } else {
    for (std::size_t i = 0; i < std::size(kSteps); ++i) {
      if (i == 0) testsupport::MouseDownAndMoveTo(along(kSteps[i]));
      else testsupport::MoveMouseTo(along(kSteps[i]));
      read(i);
    }
    testsupport::MouseUp();
  }
  int offsetBefore = 0;
  for (std::size_t i = 0; i < std::size(kSteps); ++i) {
    const int offset = kSteps[i];
    const std::int64_t now = values[i];
    if (drag_detail::Sign(now - before) * drag_detail::Sign(offset - offsetBefore) * subject.Sense() < 0) {
      std::ostringstream s;
      s << " the pointer from " << offsetBefore << " to " << offset << " moved the value from " << before << " to "
        << now << ";";
      faults += s.str();
    }
    before = now;
    offsetBefore = offset;
  }
  faults += dragged;
  subject.AfterRelease();
  const std::int64_t released = subject.Value();
  if (released != before) {
    std::ostringstream s;
    s << " the release moved the value from " << before << " to " << released << ";";
    faults += s.str();
  }
  return faults + drag_detail::PartFaults(subject, "after the drag");
}

// Row at each of its lengths on a shown form; what went wrong, a line a length.
inline std::vector<std::string> DragAtEveryLength(const TDraggable& row) {
  testsupport::TUserHand hand;
  std::unique_ptr<tvk::TForm> form(tvk::CreateComponent<tvk::TForm>(nullptr, tvk::kCreateNew));
  form->SetBounds(0, 0, 700, 560);
  form->Show();
  std::unique_ptr<TDragSubject> subjects[2] = {row.Make(*form, 0), row.Make(*form, 1)};
  std::vector<std::string> faults;
  int turn = 0;
  const int from = std::max(row.From, std::max(subjects[0]->LeastLength(), subjects[1]->LeastLength()));
  for (int length = from; length <= kLastLength; length += length < row.EveryTo ? 1 : row.Stride) {
    const std::string f = DragAtLength(*subjects[turn++ % 2], length);
    if (!f.empty()) faults.push_back(std::to_string(length) + " px:" + f);
  }
  return faults;
}

// Row at every length: success, or the lengths where something went wrong.
inline ::testing::AssertionResult DragsFollowThePointer(const TDraggable& row) {
  const std::vector<std::string> faults = DragAtEveryLength(row);
  if (faults.empty()) return ::testing::AssertionSuccess();
  ::testing::AssertionResult result = ::testing::AssertionFailure();
  result << row.Name << ": " << faults.size() << " lengths";
  for (const std::string& f : faults) result << "\n  " << f;
  return result;
}

}  // namespace testsupport
