// The whole run stands between the start-up and shut-down of the styled
// controls, the in-place editors and the look-and-feel library with its
// editors, in the module's order: the edits of all of them take part.
#include <gtest/gtest.h>

#include "support/AllControlsSteps.h"
#include "support/FolderTests.h"
#include "support/StepsEnvironment.h"

namespace focus_test {
namespace {

using FocusEnvironment = testsupport::TStepsEnvironment<testsupport::kAllControlsSteps>;

TVK_FOLDER_ENVIRONMENT(FocusEnvironment);

}  // namespace
}  // namespace focus_test
