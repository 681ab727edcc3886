// The run stands between the start-up and shut-down of every control library
// whose parts a user drags: the styled controls, the in-place editors, the
// tree list and the inspector, and the look-and-feel library.
#include "support/FolderTests.h"
#include "support/ModuleControlsEnvironment.h"

namespace dragging_test {
namespace {

using testsupport::TModuleAndLookAndFeelEnvironment;
TVK_FOLDER_ENVIRONMENT(TModuleAndLookAndFeelEnvironment);

}  // namespace
}  // namespace dragging_test
