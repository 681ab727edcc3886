#pragma once
// The run stands between the start-up and shut-down of what the driver and its
// windows need, as in the module: the host SDK's steps, the styled controls,
// the in-place editors and the tree list, the driver user interface, the
// device table and the driver; the environment of a folder whose tests play
// the driver's dialogs and reports.
#include "ControlSteps.h"
#include "Device_ST_CortexM3_Data.h"
#include "DriverExports.h"
#include "DriverUISteps.h"
#include "EditorSteps.h"
#include "SdkSteps.h"
#include "TreeListSteps.h"
#include "dxCore.h"

#include <gtest/gtest.h>

#include <objbase.h>

namespace testsupport {

class TDriverWindowsEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ASSERT_TRUE(tvk::RunStartup(kSteps));
  }
  void TearDown() override {
    tvk::RunShutdown(kSteps);
    CoUninitialize();
  }

private:
  static constexpr tvk::TInitStep kSteps[] = {
      TVK_HOST_SDK_STEPS
      TVK_STYLED_CONTROLS_STEPS
      tvk::TInitStep{"dxCore", &tvk::DxCoreUnitStartup, &tvk::DxCoreUnitShutdown},
      TVK_EDITORS_CLASSIC_STEPS
      TVK_TREELIST_STEPS
      TVK_DRIVER_UI_STEPS
      tvk::TInitStep{"device data", &tvk::DeviceDataUnitStartup, &tvk::DeviceDataUnitShutdown},
      tvk::TInitStep{"released forms", nullptr, &tvk::FreeReleasedForms},
      tvk::TInitStep{"driver", &tvk::DriverUnitStartup, &tvk::DriverUnitShutdown},
  };
};

}  // namespace testsupport
