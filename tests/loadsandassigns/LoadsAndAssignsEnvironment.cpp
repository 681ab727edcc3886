// The run stands between the start-up and shut-down of every library whose
// loaders and assigns the tables cover, in the module's order.
#include "ControlSteps.h"
#include "EditorSteps.h"
#include "InspectorSteps.h"
#include "LookAndFeelEditorsSteps.h"
#include "LookAndFeelSteps.h"
#include "TreeListSteps.h"
#include "dxCore.h"
#include "dxGDIPlusAPI.h"
#include "support/FolderTests.h"

#include <gtest/gtest.h>

namespace loadsandassigns_test {
namespace {

class TLibrariesEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    for (const tvk::TInitStep& step : kSteps) {
      bool ok = false;
      try { ok = !step.Startup || step.Startup(); } catch (const std::exception& e) { ADD_FAILURE() << e.what(); }
      ASSERT_TRUE(ok) << step.Name;
      ++FStarted;
    }
    // GDI+ is loaded on first need; the pictures of the tables need it from the start.
    ASSERT_TRUE(tvk::CheckGdiPlusAvailable(false));
  }
  void TearDown() override {
    while (FStarted > 0)
      if (const tvk::TInitStep& step = kSteps[--FStarted]; step.Shutdown) step.Shutdown();
  }
  std::size_t FStarted = 0;

private:
  static constexpr tvk::TInitStep kSteps[] = {
      TVK_STYLED_CONTROLS_STEPS
      tvk::TInitStep{"dxCore", &tvk::DxCoreUnitStartup, &tvk::DxCoreUnitShutdown},
      TVK_EDITORS_CLASSIC_STEPS
      TVK_TREELIST_STEPS
      TVK_LOOKANDFEEL_STEPS
      TVK_LOOKANDFEEL_EDITORS_STEPS
      TVK_INSPECTOR_STEPS
  };
};

TVK_FOLDER_ENVIRONMENT(TLibrariesEnvironment);

}  // namespace
}  // namespace loadsandassigns_test
