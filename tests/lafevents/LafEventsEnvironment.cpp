// The run stands between the start-up and shut-down of the look-and-feel
// library and its editors, in the module's order.
#include "LookAndFeelEditorsSteps.h"
#include "LookAndFeelSteps.h"
#include "WindowClasses.h"
#include "dxCore.h"
#include "support/FolderTests.h"

#include <gtest/gtest.h>

namespace lafevents_test {
namespace {

class TLafEventsEnvironment : public ::testing::Environment {
public:
  void SetUp() override { ASSERT_TRUE(tvk::RunStartup(kSteps)); }
  void TearDown() override { tvk::RunShutdown(kSteps); }

private:
  static constexpr tvk::TInitStep kSteps[] = {
      tvk::TInitStep{"Controls", nullptr, &tvk::UnregisterWindowClasses},
      tvk::TInitStep{"dxCore", &tvk::DxCoreUnitStartup, &tvk::DxCoreUnitShutdown},
      TVK_LOOKANDFEEL_STEPS
      TVK_LOOKANDFEEL_EDITORS_STEPS
  };
};

TVK_FOLDER_ENVIRONMENT(TLafEventsEnvironment);

}  // namespace
}  // namespace lafevents_test
