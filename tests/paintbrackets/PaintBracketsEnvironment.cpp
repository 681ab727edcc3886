// The run stands between the start-up and shut-down of the styled controls,
// the in-place editors and the tree list, as in the module.
#include "support/FolderTests.h"
#include "support/ModuleControlsEnvironment.h"

namespace paintbrackets_test {
namespace {

using testsupport::TModuleControlsEnvironment;
TVK_FOLDER_ENVIRONMENT(TModuleControlsEnvironment);

}  // namespace
}  // namespace paintbrackets_test
