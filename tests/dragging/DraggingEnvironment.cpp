// The run stands between the start-up and shut-down of every control library
// whose parts a user drags: the styled controls, the in-place editors, the
// tree list and the inspector, the look-and-feel library and its editors.
#include "LookAndFeelEditorsSteps.h"
#include "support/FolderTests.h"
#include "support/ModuleControlsEnvironment.h"

namespace dragging_test {
namespace {

class TDraggingEnvironment : public testsupport::TModuleAndLookAndFeelEnvironment {
public:
  void SetUp() override {
    TModuleAndLookAndFeelEnvironment::SetUp();
    for (const tvk::TInitStep& step : tvk::LookAndFeelEditorsSteps()) ASSERT_TRUE(step.Startup()) << step.Name;
  }
  void TearDown() override {
    tvk::RunShutdown(tvk::LookAndFeelEditorsSteps());
    TModuleAndLookAndFeelEnvironment::TearDown();
  }
};
TVK_FOLDER_ENVIRONMENT(TDraggingEnvironment);

}  // namespace
}  // namespace dragging_test
