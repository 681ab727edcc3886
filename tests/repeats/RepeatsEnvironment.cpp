// The run stands between the start-up and shut-down of every control library
// whose parts repeat while held: the styled controls, the in-place editors,
// the tree list and the inspector, and the look-and-feel library.
#include "support/FolderTests.h"
#include "support/ModuleControlsEnvironment.h"

namespace repeats_test {
namespace {

using testsupport::TModuleAndLookAndFeelEnvironment;
TVK_FOLDER_ENVIRONMENT(TModuleAndLookAndFeelEnvironment);

}  // namespace
}  // namespace repeats_test
