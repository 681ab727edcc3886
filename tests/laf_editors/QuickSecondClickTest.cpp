// The user's quick second click on a part that steps steps again, in every
// generation of controls: the styled controls' arrows, the tab strip's scroll
// buttons, the look-and-feel scroll bar's arrows and an editor's button.
#include "CustomEditTest.h"

#include "ModuleInit.h"
#include "XPExtCtrls.h"
#include "XPPageControl.h"
#include "XPScrolls.h"
#include "cxScrollBar.h"
#include "styled/StyledTest.h"
#include "support/PumpUntil.h"
#include "support/RealInput.h"

#include <functional>

using namespace tvk;

namespace laf_editors_test {

namespace {

// The styled controls started beside the look-and-feel editors, on a shown form.
class QuickSecondClick : public EditorsUnits {
protected:
  // The base fixture starts first. If the styled steps fail, the assertion leaves SetUp early with
  // no form and FStyledStarted still false, which is the state TearDown checks.
  void SetUp() override {
    EditorsUnits::SetUp();
    ASSERT_TRUE(RunStartup(styled_test::kSteps));
    FStyledStarted = true;
    Form.reset(CreateComponent<TForm>(nullptr, kCreateNew));
    Form->SetBounds(0, 0, 600, 300);
    Form->Show();
  }
  // Undoes SetUp in reverse. The form goes first because the controls of both generations sit on
  // it and must not outlive the steps that started them.
  void TearDown() override {
    Form.reset();
    if (FStyledStarted) RunShutdown(styled_test::kSteps);
    EditorsUnits::TearDown();
  }
  // Hands the form over as both owner and parent, so the returned pointer is for use within the
  // test only and must not be deleted there.
  template <class T>
  T* Make(int ALeft, int ATop, int AWidth, int AHeight) {
    auto* control = new T(Form.get());
    control->SetParent(Form.get());
    control->SetBounds(ALeft, ATop, AWidth, AHeight);
    return control;
  }
  std::unique_ptr<TForm> Form;
  bool FStyledStarted = false;
};

POINT Middle(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

}  // namespace

TEST_F(QuickSecondClick, OnAPartThatStepsStepsTwice) {
  int ups = 0, downs = 0;
  auto* upDown = Make<TXPUpDown>(10, 10, 16, 32);
  upDown->OnUpClick = [&](TObject*) { ++ups; };
  upDown->OnDownClick = [&](TObject*) { ++downs; };

  // Seven tabs in a control 200 wide are meant to be more than the strip can show, which brings up
  // the scroll buttons. The loop below asserts that they are visible before clicking them.
  auto* tabs = Make<TWinXPPageControl>(60, 10, 200, 100);
  for (const wchar_t* caption : {L"First", L"Second", L"Third", L"Fourth", L"Fifth", L"Sixth", L"Seventh"}) {
    auto* sheet = new TWinXPTabSheet(Form.get());
    sheet->SetCaption(caption);
    sheet->SetPageControl(tabs);
  }
  TXPUpDown& scrollButtons = tabs->ScrollButtons();

  auto* bar = Make<TXPScrollBar>(10, 130, 121, 17);
  // Starts at 50, away from both ends, so two steps to the left cannot be cut off by the range.
  bar->SetParams(50, 0, 100);

  auto* cxBar = Make<TcxScrollBar>(10, 160, 200, 17);
  cxBar->SetScrollParams(0, 99, 50, 10);
  const int arrow = GetSystemMetrics(SM_CYHSCROLL);

  auto* edit = CreateComponent<TTestEdit>(Form.get(), false);
  edit->SetParent(Form.get());
  edit->SetBounds(300, 10, 140, 24);
  int buttonClicks = 0;
  edit->Properties().OnButtonClick = [&](TObject*, int) { ++buttonClicks; };
  edit->Properties().Buttons().Add();
  edit->ShortRefreshContainer(false);
  // The last case reads Button(0).Bounds, so the view info must already hold the added button when
  // the table is used.
  ASSERT_EQ(1, edit->ViewInfo().ButtonCount());

  const struct {
    const char* What;
    TControl* Control;
    // A function and not a fixed point, so the place is worked out when the case runs, after the
    // earlier cases have clicked their controls.
    std::function<POINT()> At;  // in the control's client area
    // Steps made since the start, written so that it begins at 0 and grows by one. The left arrow
    // lowers the position, so there the count is 50 minus the position: 48 gives 2.
    std::function<int()> Steps;
  } cases[] = {
      {"the up-down's up arrow", upDown, [&] { return Middle(upDown->UpRect()); }, [&] { return ups; }},
      {"the up-down's down arrow", upDown, [&] { return Middle(upDown->DownRect()); }, [&] { return downs; }},
      {"the tab strip's right scroll button", &scrollButtons, [&] { return Middle(scrollButtons.DownRect()); },
       [&] { return tabs->StartTab(); }},
      {"the styled scroll bar's left arrow", bar, [&] { return POINT{8, 8}; }, [&] { return 50 - bar->Position(); }},
      {"the look-and-feel scroll bar's right arrow", cxBar, [&] { return POINT{200 - arrow / 2, 8}; },
       [&] { return cxBar->Position() - 50; }},
      {"a look-and-feel editor's button", edit, [&] { return Middle(edit->ViewInfo().Button(0).Bounds); },
       [&] { return buttonClicks; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    ASSERT_TRUE(c.Control->Visible());
    // A count that is already off before the click would make the check for 2 below meaningless.
    ASSERT_EQ(0, c.Steps());
    {
      testsupport::TUserHand hand;
      // A pair of its own: where the last pair's lay, after the double-click time.
      testsupport::MoveMouseTo(c.Control->ClientToScreen(c.At()));
      testsupport::WaitOutDoubleClick();
      ASSERT_TRUE(testsupport::ClickTwiceQuicklyAt(c.Control->ClientToScreen(c.At())));
    }
    // Windows can report the second press of a quick pair as a double-click message in place of a
    // button press. A part that handles plain presses alone would stop at 1 here.
    EXPECT_EQ(2, c.Steps());
    testsupport::Settle();
  }
}

}  // namespace laf_editors_test
