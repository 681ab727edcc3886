// The whole run stands between the styled controls' start-up and shut-down,
// as in the module.
#include <gtest/gtest.h>

#include "ControlSteps.h"
#include "ModuleInit.h"
#include "support/FolderTests.h"

#include <objbase.h>

namespace control_events_test {
namespace {

constexpr tvk::TInitStep kSteps[] = {TVK_STYLED_CONTROLS_STEPS};

class ControlEventsEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ASSERT_TRUE(tvk::RunStartup(kSteps));
  }
  void TearDown() override {
    tvk::RunShutdown(kSteps);
    CoUninitialize();
  }
};

TVK_FOLDER_ENVIRONMENT(ControlEventsEnvironment);

}  // namespace
}  // namespace control_events_test
