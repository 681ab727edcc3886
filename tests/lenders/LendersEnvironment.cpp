// The run stands between the start-up and shut-down of every library whose
// controls keep what they borrow from one message to a later one, as in the
// module.
#include <gtest/gtest.h>

#include "ControlSteps.h"
#include "EditorSteps.h"
#include "InspectorSteps.h"
#include "LookAndFeelEditorsSteps.h"
#include "LookAndFeelSteps.h"
#include "TreeListSteps.h"
#include "WindowClasses.h"
#include "dxCore.h"
#include "support/FolderTests.h"
#include "support/StepsEnvironment.h"

namespace lenders_test {
namespace {

constexpr tvk::TInitStep kSteps[] = {
    tvk::TInitStep{"Controls", nullptr, &tvk::UnregisterWindowClasses},
    TVK_STYLED_CONTROLS_STEPS
    tvk::TInitStep{"dxCore", &tvk::DxCoreUnitStartup, &tvk::DxCoreUnitShutdown},
    TVK_EDITORS_CLASSIC_STEPS
    TVK_TREELIST_STEPS
    TVK_LOOKANDFEEL_STEPS
    TVK_LOOKANDFEEL_EDITORS_STEPS
    TVK_INSPECTOR_STEPS
};

using LendersEnvironment = testsupport::TStepsEnvironment<kSteps>;

TVK_FOLDER_ENVIRONMENT(LendersEnvironment);

}  // namespace
}  // namespace lenders_test
