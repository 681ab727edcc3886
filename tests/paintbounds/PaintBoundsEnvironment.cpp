// The run stands between the styled controls' start-up and shut-down (the
// gradients, the smooth text renderer, the skins); each test starts the
// look-and-feel library itself.
#include "ControlSteps.h"
#include "support/FolderTests.h"

#include <gtest/gtest.h>

#include <objbase.h>

namespace paintbounds_test {
namespace {

class TPaintBoundsEnvironment : public ::testing::Environment {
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
  static constexpr tvk::TInitStep kSteps[] = {TVK_STYLED_CONTROLS_STEPS};
};
TVK_FOLDER_ENVIRONMENT(TPaintBoundsEnvironment);

}  // namespace
}  // namespace paintbounds_test
