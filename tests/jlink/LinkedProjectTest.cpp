// The reset writes the initial values of the project linked to the driver's
// own device, found on the host's workbench by the device's identifier.
#include "FakeHostObject.h"
#include "JlinkFixture.h"
#include "SimDeviceLink.h"
#include "SimHostModules.h"

namespace jlink_test {
namespace linked_project {
using hostsim::CallModule;
using hostsim::SimRef;
namespace served = hostsim::served;

constexpr std::uint32_t kValue = kSram + 0x100;

class LinkedProject : public LoadedDriverTest {
public:
  void SetUp() override {
    ASSERT_TRUE(FModule->Ready());
    PowerOnAtABranchToItself();
    hostsim::ServeEmbeddedMemories(*Workspace);
    hostsim::SetHostWorkspace(hostsim::HostSystemFolder(), Workspace.Get());
  }
  void TearDown() override {
    Detach();
    hostsim::SetHostWorkbench(hostsim::HostSystemFolder(), nullptr);
    hostsim::SetHostWorkspace(hostsim::HostSystemFolder(), nullptr);
  }
  // A link to Device whose project gives the word at kValue Value.
  static SimRef<hostsim::SimDeviceLink> LinkTo(IDispatch* device, long long value) {
    auto project = SimRef<hostsim::SimProject>::Adopt(new hostsim::SimProject);
    project->InitialValues = {{{L"value", kValue, value, 4}}};
    auto link = SimRef<hostsim::SimDeviceLink>::Adopt(new hostsim::SimDeviceLink(L"STM32F103RB"));
    link->SetDevice(device);
    link->SetProject(project);
    return link;
  }
  static SimRef<hostsim::FakeHostObject> DeviceWithId(const std::wstring& id) {
    auto device = SimRef<hostsim::FakeHostObject>::Adopt(new hostsim::FakeHostObject);
    device->ReturnString(hostsim::disp::TovikDevice_GetDeviceId, id);
    return device;
  }
  SimRef<hostsim::FakeHostObject> Workspace = SimRef<hostsim::FakeHostObject>::Adopt(new hostsim::FakeHostObject);
};

// An empty identifier names no device: another device the host left without
// one is not this one, and its project's values never reach this chip. The
// link to this very device still gives its own.
TEST_F(LinkedProject, ADeviceWithoutAnIdentifierTakesTheValuesOfItsOwnLinkOnly) {
  const SimRef<hostsim::FakeHostObject> other = DeviceWithId(L"");
  const struct Case {
    const char* Name;
    bool OwnLinked;
    std::uint32_t Want;
  } cases[] = {
      {"another device without an identifier only", false, 0},
      {"another device without one, then this one", true, 0x22222222},
  };
  Board->Device().SetDeviceId(L"");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto workbench = SimRef<hostsim::SimWorkbench>::Adopt(new hostsim::SimWorkbench);
    std::vector<SimRef<hostsim::SimDeviceLink>> links = {LinkTo(other.Get(), 0x11111111)};
    if (c.OwnLinked) links.push_back(LinkTo(Board->DeviceDispatch(), 0x22222222));
    workbench->AddPort(&Board->Port(), links);
    ASSERT_TRUE(hostsim::SetHostWorkbench(hostsim::HostSystemFolder(), workbench.Get()));
    ASSERT_TRUE(Chip.Load(kValue, std::vector<std::uint8_t>(4, 0)));
    Attach(false);
    EXPECT_EQ(S_OK, CallModule(Driver, served::Driver_ResetProcessor).Result);
    EXPECT_EQ(c.Want, Chip.PeekWord(kValue));
    Detach();
  }
}

}  // namespace linked_project
}  // namespace jlink_test
