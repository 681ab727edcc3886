// Device families and their vendors.
#include <gtest/gtest.h>

#include "HostFixture.h"
#include "ORV.SCH.Util.h"
#include "Tarnwell_Driver.h"
#include "HostExports.h"
#include "support/HostCall.h"
#include "support/TestFolder.h"

#include <memory>
#include <set>

using namespace tvk;

namespace {

// Names match exactly, case included: "stm32", the empty name and the unknown "Cortex" all answer
// with an empty vendor. There is no fixture here, so the test empties the caches itself, lest rows
// read in an earlier test answer.
TEST(DeviceFamilies, BuiltInRows) {
  hostsvc_test::ForgetHostCaches();
  struct Case {
    const wchar_t* Family;
    const wchar_t* Vendor;
  } const cases[] = {
      {L"STM32", L"STMicroelectronics"}, {L"stm32", L""},           {L"IGLOOnano", L"Actel"},
      {L"Arria2GZ", L"Altera"},          {L"ispMACH4000Z", L"Lattice"}, {L"XCF", L"Xilinx"},
      {L"BLUESTREAK", L"Sharp"},         {L"PPC405", L"AMCC"},         {L"Stellaris", L"TexasInstruments"},
      {L"", L""},                        {L"Cortex", L""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.Vendor, GetDeviceFamilyVendorName(c.Family)) << c.Family;
  // A family listed twice would leave the set smaller than the table.
  std::set<std::wstring_view> names;
  for (const auto& row : kBuiltInDeviceFamilies) names.insert(row.Family);
  EXPECT_EQ(kBuiltInDeviceFamilies.size(), names.size());
}

}  // namespace

// ---- Plug-ins' "TovikConfig.ini"

namespace {

using testsupport::TestFolder;

// The fixture empties the caches around each test, so each one starts with the built-in rows and
// adds its own plug-ins before the query that should see them.
class PluginFamilies : public hostsvc_test::HostFixture {};

TEST_F(PluginFamilies, EnabledPluginsOverrideTheBuiltInRows) {
  TestFolder first, second, disabled, incomplete, other;
  first.Write(L"TovikConfig.ini", "[General]\r\nDeviceFamily=STM32\r\nDeviceVendor=First Silicon\r\nEDIF=STM32\r\n");
  second.Write(L"TovikConfig.ini", "[General]\r\nDeviceFamily=STM32\r\nDeviceVendor=Second Silicon\r\nEDIF=X\r\n");
  disabled.Write(L"TovikConfig.ini", "[General]\r\nDeviceFamily=Cortex\r\nDeviceVendor=Off\r\nEDIF=X\r\n");
  incomplete.Write(L"TovikConfig.ini", "[General]\r\nDeviceFamily=PPC405\r\nDeviceVendor=Nobody\r\n");
  other.Write(L"TovikConfig.ini", "[General]\r\nDeviceFamily=LPC2000\r\nDeviceVendor=NXP\r\nEDIF=LPC\r\n");
  Host.AddPlugin(first.Path());
  // Added as disabled, so its Cortex row must not show: the family stays without a vendor.
  Host.AddPlugin(disabled.Path(), true);
  Host.AddPlugin(incomplete.Path());
  // Added after the first plug-in that names STM32, and the later one wins.
  Host.AddPlugin(second.Path());
  Host.AddPlugin(other.Path());
  EXPECT_EQ(L"Second Silicon", GetDeviceFamilyVendorName(L"STM32"));
  // A plug-in's row is matched with its case too.
  EXPECT_EQ(L"", GetDeviceFamilyVendorName(L"stm32"));
  EXPECT_EQ(L"", GetDeviceFamilyVendorName(L"Cortex"));
  EXPECT_EQ(L"AMCC", GetDeviceFamilyVendorName(L"PPC405"));  // no EDIF: ignored
  EXPECT_EQ(L"NXP", GetDeviceFamilyVendorName(L"LPC2000"));
}

// A host call of the walk failing (the registry, an item's folder or its
// switch) fails the query that walked; nothing read before it is kept, so the
// next query walks again and answers as the whole walk does.
TEST_F(PluginFamilies, AWalkThatFailedHalfWayIsNotKept) {
  TestFolder first, second;
  first.Write(L"TovikConfig.ini", "[General]\r\nDeviceFamily=LPC2000\r\nDeviceVendor=NXP\r\nEDIF=LPC\r\n");
  second.Write(L"TovikConfig.ini", "[General]\r\nDeviceFamily=STM32\r\nDeviceVendor=ST\r\nEDIF=STM32\r\n");
  Host.AddPlugin(first.Path());
  Host.AddPlugin(second.Path());
  const std::uint64_t before = hostsim::HostCallCount();
  ASSERT_EQ(L"ST", GetDeviceFamilyVendorName(L"STM32"));
  // Counted rather than written down, so the loop below fails each call of the walk in turn,
  // however many it makes.
  const std::uint64_t walk = hostsim::HostCallCount() - before;
  ASSERT_LE(7u, walk);  // the registry, its count, and three calls for each item

  for (hostsim::HostFault fault : {hostsim::HostFault::Error, hostsim::HostFault::Raise}) {
    for (std::uint64_t n = 1; n <= walk; ++n) {
      SCOPED_TRACE(testing::Message() << "host call " << n << " of " << walk << " failing, kind " << int(fault));
      FreeDeviceFamilies();
      // The client must be forgotten along with the table. With it still cached, the walk would
      // skip the export, call 1 would be another call, and the expectation for n == 1 would not
      // fit.
      ReleaseHostClient();
      {
        const std::uint64_t failed = hostsim::FailedHostCalls();
        // Declared in a block of its own, so that it is gone before the queries below, which must
        // succeed.
        hostsim::HostCallFailure failure(n, fault);
        WideString first;
        try {
          first = GetDeviceFamilyVendorName(L"STM32");
        } catch (const Exception&) {
          // A mark no vendor name equals, so a raised error can't be mistaken for an answer.
          first = L"<raised>";
        }
        // Failing the client's export, the host has no client: the built-in row answers.
        EXPECT_EQ(n == 1 ? L"STMicroelectronics" : L"<raised>", first);
        // Exactly one failure shows that the walk did reach call n, and that the query made no
        // further call that failed.
        EXPECT_EQ(1u, hostsim::FailedHostCalls() - failed);
      }
      // ST comes from the second plug-in and NXP from the first, so the two answers together show
      // that the new walk read both. A table kept from the broken walk could lack either row.
      EXPECT_EQ(L"ST", GetDeviceFamilyVendorName(L"STM32"));
      EXPECT_EQ(L"NXP", GetDeviceFamilyVendorName(L"LPC2000"));
    }
  }
}

// The first query settles the table even when no plug-in is there: one added later stays unseen
// until the table is freed.
TEST_F(PluginFamilies, ReadOnceAtTheFirstQuery) {
  EXPECT_EQ(L"STMicroelectronics", GetDeviceFamilyVendorName(L"STM32"));
  TestFolder late;
  late.Write(L"TovikConfig.ini", "[General]\r\nDeviceFamily=STM32\r\nDeviceVendor=Late\r\nEDIF=STM32\r\n");
  Host.AddPlugin(late.Path());
  EXPECT_EQ(L"STMicroelectronics", GetDeviceFamilyVendorName(L"STM32"));
  // Still one request for the registry after two queries, so the second was answered from the kept
  // table.
  EXPECT_EQ(1u, Host.Client().CallCount(hostsim::disp::Client_GetPluginsRegistry));
  FreeDeviceFamilies();  // shut-down: read again next time
  EXPECT_EQ(L"Late", GetDeviceFamilyVendorName(L"STM32"));
}

}  // namespace

// ---- The drivers' vendor

namespace {

// A failed call and an answer that is not a string both give "<failed>", which keeps them apart
// from an empty name.
std::wstring Answer(IDispatch* driver, DISPID id) {
  testsupport::TCall call = testsupport::Call(driver, id);
  return FAILED(call.Hr) || call.Type() != VT_BSTR ? L"<failed>" : call.Text();
}

constexpr DISPID kGetDeviceDescription = 503381, kGetVendorName = 503407;

TEST_F(PluginFamilies, DriversNameTheVendorOfTheFamilyKeySTM32) {
  ASSERT_TRUE(DeviceDataUnitStartup());  // a driver takes its writer classes from the table start-up binds
  // Deleted by the unique_ptr, not through its reference count.
  std::unique_ptr<TCortexM3> driver(New<TCortexM3>(0));
  EXPECT_EQ(L"STMicroelectronics", Answer(driver.get(), kGetVendorName));
  // The description opens with the same vendor name that the query above returns.
  EXPECT_EQ(L"STMicroelectronics STM32F100 STM32F100C4T6B", Answer(driver.get(), kGetDeviceDescription));

  TestFolder plugin;
  plugin.Write(L"TovikConfig.ini", "[General]\r\nDeviceFamily=STM32\r\nDeviceVendor=ST\r\nEDIF=STM32\r\n");
  Host.AddPlugin(plugin.Path());
  // The driver's calls above have already had the table read, so without this the new plug-in
  // would go unnoticed.
  FreeDeviceFamilies();
  // The same driver object now gives the new name, so it looks the vendor up at the call and keeps
  // none from before.
  EXPECT_EQ(L"ST STM32F100 STM32F100C4T6B", Answer(driver.get(), kGetDeviceDescription));
}

}  // namespace
