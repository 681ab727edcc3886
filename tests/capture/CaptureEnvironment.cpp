// The run stands between the start-up and shut-down of the styled controls,
// the in-place editors, the tree list and the inspector, as in the module.
#include "support/FolderTests.h"
#include "support/ModuleControlsEnvironment.h"

namespace capture_test {
namespace {

using testsupport::TModuleControlsEnvironment;
TVK_FOLDER_ENVIRONMENT(TModuleControlsEnvironment);

}  // namespace
}  // namespace capture_test
