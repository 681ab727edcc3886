// The whole run stands between the start-up and shut-down of the styled
// controls, the in-place editors and the look-and-feel library with its
// editors, in the module's order: the edits of all of them take part.
#include <gtest/gtest.h>

#include "ControlSteps.h"
#include "EditorSteps.h"
#include "LookAndFeelEditorsSteps.h"
#include "LookAndFeelSteps.h"
#include "ModuleInit.h"
#include "dxCore.h"
#include "support/FolderTests.h"
#include "support/StepsEnvironment.h"

namespace focus_test {
namespace {

constexpr tvk::TInitStep kSteps[] = {
    TVK_STYLED_CONTROLS_STEPS
    tvk::TInitStep{"dxCore", &tvk::DxCoreUnitStartup, &tvk::DxCoreUnitShutdown},
    TVK_EDITORS_CLASSIC_STEPS
    TVK_LOOKANDFEEL_STEPS
    TVK_LOOKANDFEEL_EDITORS_STEPS
};

using FocusEnvironment = testsupport::TStepsEnvironment<kSteps>;

TVK_FOLDER_ENVIRONMENT(FocusEnvironment);

}  // namespace
}  // namespace focus_test
