// The whole run stands between the start-up and shut-down of the styled
// controls, the in-place editors and the look-and-feel library with its
// editors, in the module's order: a pop-up editor's form is one the user's
// input shows, and the look-and-feel editors take part in the table too.
#include <gtest/gtest.h>

#include "support/AllControlsSteps.h"
#include "support/FolderTests.h"
#include "support/StepsEnvironment.h"

namespace control_events_test {
namespace {

using ControlEventsEnvironment = testsupport::TStepsEnvironment<testsupport::kAllControlsSteps>;

TVK_FOLDER_ENVIRONMENT(ControlEventsEnvironment);

}  // namespace
}  // namespace control_events_test
