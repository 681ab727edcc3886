// The run stands between the start-up and shut-down of every control library
// whose parts a user drags: the styled controls, the in-place editors, the
// tree list and the inspector, the look-and-feel library and its editors.
#include "LookAndFeelEditorsSteps.h"
#include "LookAndFeelSteps.h"
#include "support/FolderTests.h"
#include "support/ModuleControlsEnvironment.h"

#include <objbase.h>

namespace dragging_test {
namespace {

class TDraggingEnvironment : public testsupport::TModuleControlsEnvironment {
public:
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    TModuleControlsEnvironment::SetUp();
    for (const tvk::TInitStep& step : tvk::LookAndFeelSteps()) ASSERT_TRUE(step.Startup()) << step.Name;
    for (const tvk::TInitStep& step : tvk::LookAndFeelEditorsSteps()) ASSERT_TRUE(step.Startup()) << step.Name;
  }
  void TearDown() override {
    tvk::RunShutdown(tvk::LookAndFeelEditorsSteps());
    tvk::RunShutdown(tvk::LookAndFeelSteps());
    TModuleControlsEnvironment::TearDown();
    CoUninitialize();
  }
};
TVK_FOLDER_ENVIRONMENT(TDraggingEnvironment);

}  // namespace
}  // namespace dragging_test
