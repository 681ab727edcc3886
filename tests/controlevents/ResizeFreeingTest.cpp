// A program's setter on a control whose own resize handler frees it: the
// setter returns to the program quietly (the library's abort of a freed
// control's resize stays inside), and nothing of the freed control, nor of
// its font, is touched after the handler.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

#include "Application.h"
#include "Forms.h"
#include "InstrumentChecks.h"
#include "InstrumentLabels.h"
#include "Panels.h"
#include "StdCtrls.h"
#include "XPLabels.h"
#include "XPPageControl.h"
#include "XPScrolls.h"
#include "XPSplit.h"
#include "dxGrDate.h"
#include "support/FreedObjectWatch.h"
#include "support/LafControls.h"

namespace control_events_test {
namespace {

using namespace tvk;
using testsupport::TGuarded;

// One row of the table below: the test calls Make, shows the form, hooks OnResize, and only then
// calls Set, so Set has to cause the resize itself.
struct TSetterCase {
  const char* What;
  // Makes the control (on guarded pages) on Form, shown.
  std::function<TControl*(TForm& form)> Make;
  // The program's setter that resizes it.
  std::function<void(TControl& control)> Set;
};

// The last two members of bounds are passed on as width and height, not as right and bottom edges:
// {100, 0, 100, 200} is a control 100 wide starting at x = 100. The form is the owner even when
// parent is another control.
template <class T>
TControl* Placed(TForm& form, TWinControl* parent, RECT bounds) {
  auto* control = new TGuarded<T>(&form);
  control->SetParent(parent);
  control->SetBounds(bounds.left, bounds.top, bounds.right, bounds.bottom);
  return control;
}

// Has the signature of Make, so two rows share it: one widens the bar, the other turns it.
TControl* LafScrollBar(TForm& form) {
  TWinControl* bar = testsupport::MakeLafControl(testsupport::TLafKind::ScrollBar, &form, &form);
  bar->SetBounds(10, 10, 100, 17);
  return bar;
}

// Adds to the present width so that the value differs whatever the control started with: 100
// becomes 140, 200 becomes 240.
void Widen(TControl& control) { control.SetWidth(control.Width() + 40); }

}  // namespace

TEST(ResizeFreeing, AProgramsSetterWhoseResizeHandlerFreesTheControlEndsQuietly) {
  const TSetterCase cases[] = {
      {"a panel's width", [](TForm& f) { return Placed<TPanel>(f, &f, {10, 10, 100, 40}); }, Widen},
      {"the styled page control's smooth drawing",
       [](TForm& f) { return Placed<TWinXPPageControl>(f, &f, {10, 10, 200, 100}); },
       [](TControl& c) {
         auto& pages = static_cast<TWinXPPageControl&>(c);
         // Toggles instead of setting a fixed value, so the setter gets a real change whatever the
         // default is.
         pages.SetSmoothDraw(!pages.SmoothDraw());
       }},
      {"the styled page control's width",
       [](TForm& f) { return Placed<TWinXPPageControl>(f, &f, {10, 10, 200, 100}); }, Widen},
      {"the styled scroll bar's width", [](TForm& f) { return Placed<TXPScrollBar>(f, &f, {10, 10, 100, 17}); },
       Widen},
      {"a section's width",
       [](TForm& f) {
         auto* panel = new TXPSectionsPanel(&f);
         panel->SetParent(&f);
         panel->SetBounds(0, 0, 300, 200);
         // A first section fills x = 0 to 100 and stays alive; the one returned, and freed by its
         // handler, is its neighbour at 100.
         Placed<TXPSection>(f, panel, {0, 0, 100, 200});
         return Placed<TXPSection>(f, panel, {100, 0, 100, 200});
       },
       Widen},
      {"an instrument check box's width",
       [](TForm& f) { return Placed<TInstrumentCheckBox>(f, &f, {10, 10, 100, 20}); }, Widen},
      {"an instrument label's width", [](TForm& f) { return Placed<TInstrumentLabel>(f, &f, {10, 10, 100, 20}); },
       Widen},
      {"the look-and-feel scroll bar's width", LafScrollBar, Widen},
      {"a label's word wrap",
       [](TForm& f) {
         // Along the top: the wrap keeps its width and makes it taller.
         auto* label = static_cast<TLabel*>(Placed<TLabel>(f, &f, {0, 0, 100, 16}));
         label->SetAlign(TAlign::alTop);
         label->SetCaption(L"a caption of many words, far wider than the form it is placed on, which the wrap "
                           L"breaks onto lines of their own");
         return label;
       },
       [](TControl& c) { static_cast<TLabel&>(c).SetWordWrap(true); }},
      {"a styled label's orientation",
       [](TForm& f) {
         auto* label = static_cast<TXPLabel*>(Placed<TXPLabel>(f, &f, {10, 10, 120, 20}));
         label->SetCaption(L"Label");
         return label;
       },
       [](TControl& c) { static_cast<TXPLabel&>(c).SetOrientation(TXPTextOrientation::xtoVertical); }},
      {"the look-and-feel scroll bar's kind", LafScrollBar,
       [](TControl& c) { testsupport::TurnLafScrollBar(static_cast<TWinControl&>(c)); }},
      {"the date pop-up's font",
       [](TForm& f) { return Placed<TdxGridDatePopup>(f, &f, {10, 10, 20, 20}); },
       [](TControl& c) { c.Font().SetSize(c.Font().Size() + 6); }},
  };
  for (const TSetterCase& c : cases) {
    SCOPED_TRACE(c.What);
    // Declared before the form so that it outlives it and is still there to be read once the form
    // is gone.
    testsupport::TFreedObjectWatch watch;
    int errors = 0;
    // Counts exceptions that reach the application's handler instead of the setter's caller; both
    // routes must stay empty.
    Application().OnException = [&errors](TObject*, const std::exception_ptr&) { ++errors; };
    std::unique_ptr<TForm> form{CreateComponent<TForm>(nullptr, kCreateNew)};
    form->SetBounds(100, 100, 400, 300);
    TControl* control = c.Make(*form);
    form->Show();
    int frees = 0;
    // Hooked after Show, so resizes made while placing and showing the control cannot free it
    // before the setter runs.
    control->OnResize = [&](TObject*) {
      ++frees;
      // The pointer is nulled before the delete, so a second run would delete null and show up as
      // frees == 2. Counting comes first because this handler belongs to the control being
      // deleted.
      delete std::exchange(control, nullptr);
    };
    // Bound before the call, since the handler sets control to null while the setter is still
    // running.
    TControl& target = *control;
    bool raised = false;
    try {
      c.Set(target);
    } catch (...) {
      raised = true;
    }
    // Destroying the form before reading the watch also covers its teardown, where a leftover
    // reference to the freed control could be followed.
    form.reset();
    // The handler captures this pass's errors by reference, so it must be cleared before that
    // variable goes out of scope.
    Application().OnException = nullptr;
    EXPECT_EQ(1, frees) << "the resize handler ran";
    EXPECT_FALSE(raised) << "the setter raised to the program";
    EXPECT_EQ(0, errors);
    EXPECT_EQ(0, watch.Touches()) << "the freed control was touched";
  }
}

}  // namespace control_events_test
