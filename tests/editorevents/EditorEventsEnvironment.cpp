// The whole run stands between the styled controls' and the in-place
// editors' start-up and shut-down, as in the module.
#include <gtest/gtest.h>

#include "ControlSteps.h"
#include "EditorSteps.h"
#include "ModuleInit.h"
#include "WindowClasses.h"
#include "support/FolderTests.h"

#include <objbase.h>

namespace editor_events_test {
namespace {

constexpr tvk::TInitStep kSteps[] = {tvk::TInitStep{"Controls", nullptr, &tvk::UnregisterWindowClasses},
                                     TVK_STYLED_CONTROLS_STEPS TVK_EDITORS_CLASSIC_STEPS};

class EditorEventsEnvironment : public ::testing::Environment {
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

TVK_FOLDER_ENVIRONMENT(EditorEventsEnvironment);

}  // namespace
}  // namespace editor_events_test
