// The run stands between the module's start-up and shut-down of the driver and
// its windows, with the host's own modules loaded first, as in the host.
#include "SimHostModules.h"
#include "support/DriverWindowsEnvironment.h"
#include "support/FolderTests.h"

namespace hostcalls_test {

namespace {

class HostCallsEnvironment : public testsupport::TDriverWindowsEnvironment {
public:
  void SetUp() override {
    hostsim::LoadHostModules();
    TDriverWindowsEnvironment::SetUp();
  }
};

TVK_FOLDER_ENVIRONMENT(HostCallsEnvironment);

}  // namespace

}  // namespace hostcalls_test
