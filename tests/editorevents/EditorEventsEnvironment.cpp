// The whole run stands between the styled controls' and the in-place
// editors' start-up and shut-down, as in the module.
#include <gtest/gtest.h>

#include "ControlSteps.h"
#include "EditorSteps.h"
#include "ModuleInit.h"
#include "WindowClasses.h"
#include "support/FolderTests.h"
#include "support/StepsEnvironment.h"

namespace editor_events_test {
namespace {

constexpr tvk::TInitStep kSteps[] = {tvk::TInitStep{"Controls", nullptr, &tvk::UnregisterWindowClasses},
                                     TVK_STYLED_CONTROLS_STEPS TVK_EDITORS_CLASSIC_STEPS};

using EditorEventsEnvironment = testsupport::TStepsEnvironment<kSteps>;

TVK_FOLDER_ENVIRONMENT(EditorEventsEnvironment);

}  // namespace
}  // namespace editor_events_test
