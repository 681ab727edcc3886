#pragma once
// Drags at every length: a part a user drags (a thumb, a splitter, a sizing
// edge, a grip), its control given each length in turn and the part dragged
// by real input a few pixels each way. Whatever the length, the value the
// drag moves never moves against the pointer, and every part of the control
// stays within it, none inverted.
#include "Application.h"
#include "Forms.h"
#include "support/RealInput.h"

#include <gtest/gtest.h>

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
  auto along = [&](int offset) {
    POINT p = at;
    (subject.Vertical() ? p.y : p.x) += offset;
    return p;
  };
  // The pointer is put on the grip; the press and the first step go together.
  SetCursorPos(at.x, at.y);
  tvk::Application().ProcessMessages();
  std::int64_t before = subject.Value();
  int offsetBefore = 0;
  for (std::size_t i = 0; i < std::size(kSteps); ++i) {
    const int offset = kSteps[i];
    if (i == 0) testsupport::MouseDownAndMoveTo(along(offset));
    else testsupport::MoveMouseTo(along(offset));
    const std::int64_t now = subject.Value();
    if (drag_detail::Sign(now - before) * drag_detail::Sign(offset - offsetBefore) * subject.Sense() < 0) {
      std::ostringstream s;
      s << " the pointer from " << offsetBefore << " to " << offset << " moved the value from " << before << " to "
        << now << ";";
      faults += s.str();
    }
    faults += drag_detail::PartFaults(subject, "while dragged");
    before = now;
    offsetBefore = offset;
  }
  testsupport::MouseUp();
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
  for (int length = row.From; length <= kLastLength; length += length < row.EveryTo ? 1 : row.Stride) {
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
