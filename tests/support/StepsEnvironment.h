#pragma once
// A folder's run stands between the start-up and shut-down of the steps it
// names, as the module's load and unload do; with a single-threaded COM
// apartment around them where the folder's controls want one.
#include "ModuleInit.h"

#include <gtest/gtest.h>

#include <objbase.h>

namespace testsupport {

enum class TApartment { None, SingleThreaded };

template <const auto& Steps, TApartment Apartment = TApartment::SingleThreaded>
class TStepsEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    if constexpr (Apartment == TApartment::SingleThreaded) CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ASSERT_TRUE(tvk::RunStartup(Steps));
  }
  void TearDown() override {
    tvk::RunShutdown(Steps);
    if constexpr (Apartment == TApartment::SingleThreaded) CoUninitialize();
  }
};

}  // namespace testsupport
