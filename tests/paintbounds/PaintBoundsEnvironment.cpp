// The run stands between the styled controls' start-up and shut-down (the
// gradients, the smooth text renderer, the skins); each test starts the
// look-and-feel library itself.
#include "ControlSteps.h"
#include "support/FolderTests.h"
#include "support/StepsEnvironment.h"

#include <gtest/gtest.h>

namespace paintbounds_test {
namespace {

constexpr tvk::TInitStep kSteps[] = {TVK_STYLED_CONTROLS_STEPS};
using TPaintBoundsEnvironment = testsupport::TStepsEnvironment<kSteps>;
TVK_FOLDER_ENVIRONMENT(TPaintBoundsEnvironment);

}  // namespace
}  // namespace paintbounds_test
