// The run stands between the start-up and shut-down of the look-and-feel
// library and its editors, in the module's order.
#include "LookAndFeelEditorsSteps.h"
#include "LookAndFeelSteps.h"
#include "WindowClasses.h"
#include "dxCore.h"
#include "support/FolderTests.h"
#include "support/StepsEnvironment.h"

#include <gtest/gtest.h>

namespace lafevents_test {
namespace {

constexpr tvk::TInitStep kSteps[] = {
    tvk::TInitStep{"Controls", nullptr, &tvk::UnregisterWindowClasses},
    tvk::TInitStep{"dxCore", &tvk::DxCoreUnitStartup, &tvk::DxCoreUnitShutdown},
    TVK_LOOKANDFEEL_STEPS
    TVK_LOOKANDFEEL_EDITORS_STEPS
};

using TLafEventsEnvironment = testsupport::TStepsEnvironment<kSteps, testsupport::TApartment::None>;

TVK_FOLDER_ENVIRONMENT(TLafEventsEnvironment);

}  // namespace
}  // namespace lafevents_test
