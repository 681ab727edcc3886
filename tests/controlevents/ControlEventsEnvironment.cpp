// The whole run stands between the start-up and shut-down of the styled
// controls and the in-place editors, in the module's order: a pop-up
// editor's form is one the user's input shows.
#include <gtest/gtest.h>

#include "ControlSteps.h"
#include "EditorSteps.h"
#include "ModuleInit.h"
#include "dxCore.h"
#include "support/FolderTests.h"
#include "support/StepsEnvironment.h"

namespace control_events_test {
namespace {

constexpr tvk::TInitStep kSteps[] = {
    TVK_STYLED_CONTROLS_STEPS
    tvk::TInitStep{"dxCore", &tvk::DxCoreUnitStartup, &tvk::DxCoreUnitShutdown},
    TVK_EDITORS_CLASSIC_STEPS
};

using ControlEventsEnvironment = testsupport::TStepsEnvironment<kSteps>;

TVK_FOLDER_ENVIRONMENT(ControlEventsEnvironment);

}  // namespace
}  // namespace control_events_test
