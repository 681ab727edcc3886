#pragma once
// The run stands between the start-up and shut-down of the styled controls,
// the in-place editors, the tree list and the inspector, as in the module: the
// environment of a folder whose tests use controls of all of them.
#include "ControlSteps.h"
#include "EditorSteps.h"
#include "InspectorSteps.h"
#include "LookAndFeelSteps.h"
#include "TreeListSteps.h"
#include "dxCore.h"

#include <gtest/gtest.h>
#include <objbase.h>

namespace testsupport {

class TModuleControlsEnvironment : public ::testing::Environment {
public:
  void SetUp() override { ASSERT_TRUE(tvk::RunStartup(kSteps)); }
  void TearDown() override { tvk::RunShutdown(kSteps); }

private:
  static constexpr tvk::TInitStep kSteps[] = {
      TVK_STYLED_CONTROLS_STEPS
      tvk::TInitStep{"dxCore", &tvk::DxCoreUnitStartup, &tvk::DxCoreUnitShutdown},
      TVK_EDITORS_CLASSIC_STEPS
      TVK_TREELIST_STEPS
      TVK_INSPECTOR_STEPS
  };
};

// The same, with the look-and-feel library started after them: the folders
// whose tables reach controls of every library.
class TModuleAndLookAndFeelEnvironment : public TModuleControlsEnvironment {
public:
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    TModuleControlsEnvironment::SetUp();
    for (const tvk::TInitStep& step : tvk::LookAndFeelSteps()) ASSERT_TRUE(step.Startup()) << step.Name;
  }
  void TearDown() override {
    tvk::RunShutdown(tvk::LookAndFeelSteps());
    TModuleControlsEnvironment::TearDown();
    CoUninitialize();
  }
};

}  // namespace testsupport
