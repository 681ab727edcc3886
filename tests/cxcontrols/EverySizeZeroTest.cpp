// The look-and-feel control with both scroll bars and every size it hands them at 0 at once (step,
// page, and the content too in one row), itself 0 x 0 and then ordinary: see
// support/EverySizeZero.h.
#include "cxControls.h"
#include "lookandfeel/LookAndFeelTest.h"
#include "support/EverySizeZero.h"

#include <vector>

namespace cxcontrols_test {
namespace {

using namespace tvk;

// Reports a step and page of 0 for both bars and records the input that gets through. The click
// checks below clear one of the records, send a click and then read it back.
class TZeroStepControl : public TcxControl {
public:
  using TcxControl::TcxControl;
  int ContentMax = 999;
  std::vector<TScrollCode> Scrolls;
  int MouseDowns = 0;

protected:
  void InitScrollBarsParameters() override {
    // The range runs from 0 to ContentMax, so a ContentMax of 0 leaves both bars the range 0..0.
    SetScrollBarInfo(sbHorizontal, 0, ContentMax, 0, 0, 0, true, false);
    SetScrollBarInfo(sbVertical, 0, ContentMax, 0, 0, 0, true, false);
  }
  // Only the vertical bar's codes are kept, in order of arrival. The position parameter is left as
  // it came, and the base class is not called.
  void Scroll(TScrollBarKind AKind, TScrollCode ACode, int&) override {
    if (AKind == sbVertical) Scrolls.push_back(ACode);
  }
  void MouseDown(TMouseButton AButton, TShiftState AShift, int X, int Y) override {
    ++MouseDowns;
    TcxControl::MouseDown(AButton, AShift, X, Y);
  }
};

TZeroStepControl* MakeZeroStepControl(TForm& form, int contentMax) {
  auto* control = new TZeroStepControl(&form);
  // Set before the parent and bounds, so that any bar setup they bring about reads the row's value
  // and not the default 999.
  control->ContentMax = contentMax;
  control->SetBorderStyle(cxcbsDefault);
  control->SetScrollBars(TScrollStyle::ssBoth);
  control->SetParent(&form);
  control->SetBounds(8, 8, 300, 200);
  return control;
}

testsupport::TNamedRects ControlLayout(TControl& c) {
  // The cast holds only for controls made by MakeZeroStepControl, which both rows of the test use.
  auto& control = static_cast<TZeroStepControl&>(c);
  testsupport::TNamedRects rects{{"client", control.ClientBounds()},
                                 {"horizontal bar", control.GetHScrollBarBounds()},
                                 {"vertical bar", control.GetVScrollBarBounds()},
                                 {"size grip", control.GetSizeGripBounds()}};
  // A bar without view info adds no arrows, so the list has four, six or eight entries.
  for (TcxScrollBar* bar : {static_cast<TcxScrollBar*>(control.HScrollBar()), static_cast<TcxScrollBar*>(control.VScrollBar())})
    if (bar->ViewInfo()) {
      rects.push_back({"arrow", bar->ViewInfo()->TopLeftArrowRect()});
      rects.push_back({"arrow", bar->ViewInfo()->BottomRightArrowRect()});
    }
  return rects;
}

// A click on the vertical bar's lower arrow scrolls a line down.
bool ClickOnTheLowerArrowScrolls(TControl& c) {
  auto& control = static_cast<TZeroStepControl&>(c);
  const RECT bar = control.GetVScrollBarBounds();
  // A bar or arrow with no area has no point to press, so the check fails before any click is
  // sent.
  if (IsRectEmpty(&bar) || !control.VScrollBar()->ViewInfo()) return false;
  const RECT arrow = control.VScrollBar()->ViewInfo()->BottomRightArrowRect();
  if (IsRectEmpty(&arrow)) return false;
  control.Scrolls.clear();
  // The arrow's rectangle is relative to its bar, so the bar's origin is added: a bar at left 280
  // with an arrow from 0 to 17 is clicked at x = 280 + 8 = 288.
  testsupport::ClickAt(testsupport::ScreenAt(
      control, POINT{bar.left + (arrow.left + arrow.right) / 2, bar.top + (arrow.top + arrow.bottom) / 2}));
  // One click may report several codes, so a line down anywhere among them is enough.
  for (TScrollCode code : control.Scrolls)
    if (code == scLineDown) return true;
  return false;
}

// A click in the client area reaches the control.
bool ClickReachesTheContent(TControl& c) {
  auto& control = static_cast<TZeroStepControl&>(c);
  const RECT client = control.ClientBounds();
  if (IsRectEmpty(&client)) return false;
  control.MouseDowns = 0;
  testsupport::ClickAt(testsupport::ScreenAt(control, POINT{(client.left + client.right) / 2, (client.top + client.bottom) / 2}));
  // Exactly one press must arrive; a lost or a repeated one fails.
  return control.MouseDowns == 1;
}

class ContainerEverySizeZero : public laf_test::LookAndFeel {};

TEST_F(ContainerEverySizeZero, AControlWithScrollBarsAtEverySizeZeroLaysOutPaintsAndTakesAClickOnceGrown) {
  // With the range 0..0 there is nothing to scroll, so the second row clicks the client area
  // instead of an arrow.
  const testsupport::TZeroSizesRow rows[] = {
      {"content, no step or page", [](TForm& form) -> TControl* { return MakeZeroStepControl(form, 999); },
       ControlLayout, ClickOnTheLowerArrowScrolls},
      {"no content, step or page", [](TForm& form) -> TControl* { return MakeZeroStepControl(form, 0); },
       ControlLayout, ClickReachesTheContent},
  };
  for (const testsupport::TZeroSizesRow& row : rows) testsupport::RunZeroSizesRow(row);
}

}  // namespace
}  // namespace cxcontrols_test
