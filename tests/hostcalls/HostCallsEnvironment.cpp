// The run stands between the start-up and shut-down of what the module's
// windows need, as in the module: the styled controls, the in-place editors
// and the tree list, the driver user interface, the device table and the
// driver.
#include "ControlSteps.h"
#include "Device_ST_CortexM3_Data.h"
#include "DriverExports.h"
#include "DriverUISteps.h"
#include "EditorSteps.h"
#include "SdkSteps.h"
#include "SimHostModules.h"
#include "TreeListSteps.h"
#include "dxCore.h"
#include "support/FolderTests.h"

#include <objbase.h>

namespace hostcalls_test {

namespace {

constexpr tvk::TInitStep kSteps[] = {
    TVK_HOST_SDK_STEPS
    TVK_STYLED_CONTROLS_STEPS
    tvk::TInitStep{"dxCore", &tvk::DxCoreUnitStartup, &tvk::DxCoreUnitShutdown},
    TVK_EDITORS_CLASSIC_STEPS
    TVK_TREELIST_STEPS
    TVK_DRIVER_UI_STEPS
    tvk::TInitStep{"device data", &tvk::DeviceDataUnitStartup, &tvk::DeviceDataUnitShutdown},
    tvk::TInitStep{"driver", &tvk::DriverUnitStartup, &tvk::DriverUnitShutdown},
};

class HostCallsEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    hostsim::LoadHostModules();
    ASSERT_TRUE(tvk::RunStartup(kSteps));
  }
  void TearDown() override {
    tvk::RunShutdown(kSteps);
    CoUninitialize();
  }
};

TVK_FOLDER_ENVIRONMENT(HostCallsEnvironment);

}  // namespace

}  // namespace hostcalls_test
