// The whole run stands between the styled controls' start-up and shut-down,
// as in the module.
#include <gtest/gtest.h>

#include "ControlSteps.h"
#include "ModuleInit.h"
#include "support/FolderTests.h"
#include "support/StepsEnvironment.h"

namespace control_events_test {
namespace {

constexpr tvk::TInitStep kSteps[] = {TVK_STYLED_CONTROLS_STEPS};

using ControlEventsEnvironment = testsupport::TStepsEnvironment<kSteps>;

TVK_FOLDER_ENVIRONMENT(ControlEventsEnvironment);

}  // namespace
}  // namespace control_events_test
