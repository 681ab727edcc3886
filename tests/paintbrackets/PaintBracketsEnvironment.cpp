// The run stands between the start-up and shut-down of the styled controls,
// the in-place editors and the tree list, as in the module.
#include "ControlSteps.h"
#include "EditorSteps.h"
#include "TreeListSteps.h"
#include "dxCore.h"
#include "support/FolderTests.h"

#include <gtest/gtest.h>

namespace paintbrackets_test {
namespace {

constexpr tvk::TInitStep kSteps[] = {
    TVK_STYLED_CONTROLS_STEPS
    tvk::TInitStep{"dxCore", &tvk::DxCoreUnitStartup, &tvk::DxCoreUnitShutdown},
    TVK_EDITORS_CLASSIC_STEPS
    TVK_TREELIST_STEPS
};

class PaintBracketsEnvironment : public ::testing::Environment {
public:
  void SetUp() override { ASSERT_TRUE(tvk::RunStartup(kSteps)); }
  void TearDown() override { tvk::RunShutdown(kSteps); }
};

TVK_FOLDER_ENVIRONMENT(PaintBracketsEnvironment);

}  // namespace
}  // namespace paintbrackets_test
