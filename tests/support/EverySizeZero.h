#pragma once
// A shown control with every size a program can set put to 0 at once, the control itself made
// 0 x 0 and then of an ordinary size: nothing raises (neither out of a call nor inside a window
// procedure), the paint and layout at 0 x 0 do about the drawing of the ordinary size (an endless
// loop or a walk over 2^31 pieces draws far more), no rectangle of its layout inverts, and a real
// click on it afterwards does what a click does there.
#include "Application.h"
#include "ApplicationErrors.h"
#include "Controls.h"
#include "Convert.h"
#include "DrawingCount.h"
#include "Forms.h"
#include "RealInput.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

using TNamedRects = std::vector<std::pair<std::string, RECT>>;

struct TZeroSizesRow {
  const char* Name;
  // Makes the control on the shown Form and puts every size it has to 0.
  std::function<tvk::TControl*(tvk::TForm&)> Make;
  // The rectangles its layout gives at the moment, by name.
  std::function<TNamedRects(tvk::TControl&)> Layout;
  // A real click on it at its ordinary size; answers whether the click did what it does there.
  std::function<bool(tvk::TControl&)> Click;
  // Where it stands once grown.
  RECT Ordinary{8, 8, 308, 208};
};

namespace zero_sizes_detail {

inline void Repaint(tvk::TControl& control) {
  HWND window = control.Parent() ? control.Parent()->Handle() : nullptr;
  if (auto* windowed = dynamic_cast<tvk::TWinControl*>(&control)) window = windowed->Handle();
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  tvk::Application().ProcessMessages();
}

inline void ExpectNoneInverted(const TNamedRects& rects, const char* when) {
  for (const auto& [name, r] : rects)
    EXPECT_TRUE(r.right >= r.left && r.bottom >= r.top)
        << name << " inverted " << when << ": " << r.left << "," << r.top << " - " << r.right << "," << r.bottom;
}

}  // namespace zero_sizes_detail

// Runs one row on a form of its own.
inline void RunZeroSizesRow(const TZeroSizesRow& row) {
  const RECT ordinary = row.Ordinary;
  SCOPED_TRACE(row.Name);
  TUserHand hand;
  TApplicationErrors errors;
  TDrawingWork atZero, atOrdinary;
  try {
    std::unique_ptr<tvk::TForm> form{tvk::CreateComponent<tvk::TForm>(nullptr, tvk::kCreateNew)};
    form->SetBounds(40, 40, 360, 280);
    form->Show();
    tvk::TControl* control = row.Make(*form);
    ASSERT_NE(nullptr, control);
    {
      TDrawingCount count;
      control->SetBounds(ordinary.left, ordinary.top, 0, 0);
      zero_sizes_detail::Repaint(*control);
      zero_sizes_detail::ExpectNoneInverted(row.Layout(*control), "at 0 x 0");
      atZero = count.Take();
      control->SetBounds(ordinary.left, ordinary.top, ordinary.right - ordinary.left,
                         ordinary.bottom - ordinary.top);
      zero_sizes_detail::Repaint(*control);
      zero_sizes_detail::ExpectNoneInverted(row.Layout(*control), "grown again");
      atOrdinary = count.Take();
    }
    WaitOutDoubleClick();
    EXPECT_TRUE(row.Click(*control)) << "a click on it afterwards";
    zero_sizes_detail::Repaint(*control);
    form->Hide();
  } catch (...) {
    ADD_FAILURE() << "raised: " << tvk::UTF8Encode(tvk::ExceptionMessage(std::current_exception()));
  }
  EXPECT_EQ(0, errors.Take()) << "errors inside its window procedures";
  EXPECT_TRUE(WorkWithinBound(atZero, atOrdinary))
      << "at 0 x 0: " << WorkText(atZero) << " where the ordinary size makes " << WorkText(atOrdinary);
}

// Where client point P of Control lies on the screen.
inline POINT ScreenAt(tvk::TControl& control, POINT p) {
  const POINT origin = control.ClientToScreen(POINT{0, 0});
  return POINT{origin.x + p.x, origin.y + p.y};
}

}  // namespace testsupport
