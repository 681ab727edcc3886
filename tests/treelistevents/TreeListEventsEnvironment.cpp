// The whole run stands between the in-place editors', the tree list's and the
// inspector's start-up and shut-down, as the module does between loading and
// unloading.
#include <array>

#include "EditorSteps.h"
#include "InspectorSteps.h"
#include "TreeListSteps.h"
#include "WindowClasses.h"
#include "support/FolderTests.h"
#include "support/StepsEnvironment.h"

namespace treelistevents_test {
namespace {

constexpr std::array kSteps = {
    tvk::TInitStep{"Controls", nullptr, &tvk::UnregisterWindowClasses},
    TVK_EDITORS_CLASSIC_STEPS
    TVK_TREELIST_STEPS
    TVK_INSPECTOR_STEPS
};

using TreeListEventsEnvironment = testsupport::TStepsEnvironment<kSteps, testsupport::TApartment::None>;

TVK_FOLDER_ENVIRONMENT(TreeListEventsEnvironment);

}  // namespace
}  // namespace treelistevents_test
