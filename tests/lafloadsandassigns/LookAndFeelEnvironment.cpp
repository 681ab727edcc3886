// The run stands between the start-up and shut-down of the look-and-feel
// library and its editors, in the module's order, with GDI+ loaded.
#include "LookAndFeelEditorsSteps.h"
#include "LookAndFeelSteps.h"
#include "dxCore.h"
#include "dxGDIPlusAPI.h"
#include "support/FolderTests.h"

#include <gtest/gtest.h>

namespace lafloadsandassigns_test {
namespace {

class TLookAndFeelEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    ASSERT_TRUE(tvk::RunStartup(kSteps));
    ASSERT_TRUE(tvk::CheckGdiPlusAvailable(false));
  }
  void TearDown() override { tvk::RunShutdown(kSteps); }

private:
  static constexpr tvk::TInitStep kSteps[] = {
      tvk::TInitStep{"dxCore", &tvk::DxCoreUnitStartup, &tvk::DxCoreUnitShutdown},
      TVK_LOOKANDFEEL_STEPS
      TVK_LOOKANDFEEL_EDITORS_STEPS
  };
};

TVK_FOLDER_ENVIRONMENT(TLookAndFeelEnvironment);

}  // namespace
}  // namespace lafloadsandassigns_test
