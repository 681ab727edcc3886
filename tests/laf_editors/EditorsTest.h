#pragma once
// Helpers of the editors' data-layer tests: a fixture that starts the core
// services, the look-and-feel library and the editors' units as the module
// does and stops them after each test.
#include "Forms.h"
#include "LookAndFeelEditorsSteps.h"
#include "lookandfeel/LookAndFeelTest.h"

#include <gtest/gtest.h>

#include <memory>

namespace laf_editors_test {

using laf_test::PumpWaiting;
using laf_test::StopSteps;

// An editor's OnEditing answered as a test decides, counting the questions.
struct TEditingAnswer {
  bool Allow = false;
  int Asked = 0;
  auto Handler() {
    return [this](tvk::TObject*, bool& CanEdit) {
      ++Asked;
      CanEdit = Allow;
    };
  }
};

// A form of AWidth by AHeight with another focusable control at AOtherTop,
// for the focus to come from and go to; answers that control.
inline tvk::TWinControl* MakeFormWithOther(std::unique_ptr<tvk::TForm>& AForm, int AWidth, int AHeight,
                                           int AOtherTop) {
  AForm = std::make_unique<tvk::TForm>(nullptr);
  AForm->SetBounds(0, 0, AWidth, AHeight);
  auto* other = new tvk::TWinControl(AForm.get());
  other->SetParent(AForm.get());
  other->SetBounds(10, AOtherTop, 50, 20);
  other->SetTabStop(true);
  return other;
}

class EditorsUnits : public ::testing::Test {
protected:
  void SetUp() override {
    // The core services first, as in the module: they set the platform flags.
    ASSERT_TRUE(tvk::DxCoreUnitStartup());
    for (const tvk::TInitStep& step : tvk::LookAndFeelSteps()) ASSERT_TRUE(step.Startup()) << step.Name;
    FLibraryStarted = true;
    for (const tvk::TInitStep& step : tvk::LookAndFeelEditorsSteps()) ASSERT_TRUE(step.Startup()) << step.Name;
    FEditorsStarted = true;
  }
  void TearDown() override {
    if (FEditorsStarted) StopSteps(tvk::LookAndFeelEditorsSteps());
    if (FLibraryStarted) StopSteps(tvk::LookAndFeelSteps());
    tvk::DxCoreUnitShutdown();
  }
  bool FLibraryStarted = false;
  bool FEditorsStarted = false;
};

}  // namespace laf_editors_test
