// The build lists the overrides that raise an event a base class declares
// (tools/gen_event_overrides.py) for the event tables; the same listing of a
// sample shows what it finds and what it passes over.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace classlib_test {
namespace {

struct TListedOverride {
  std::string_view EventClass, Event, Class, Methods;
};

const std::vector<TListedOverride> kSampleOverrides = {
#include "EventOverrides_Sample.inc"
};

// Listed: a raise of its own, one through a method of its own, one through a
// lambda it runs now. Passed over: the inherited method's raise, lambdas it
// stores or hands on (assigned, to another object, wrapped and assigned), a
// method that overrides nothing, and the declaring class's own methods.
TEST(EventOverrides, TheListingFindsTheSamplesRaisingOverridesAndNoLookAlikes) {
  std::string found;
  for (const TListedOverride& o : kSampleOverrides)
    found += std::string(o.EventClass) + "::" + std::string(o.Event) + " by " + std::string(o.Class) + " (" +
             std::string(o.Methods) + ")\n";
  EXPECT_EQ("TBase::OnChange by TDirect (Load)\n"
            "TBase::OnChange by TRunNow (Store)\n"
            "TBase::OnChange by TThroughOwnCall (Load)\n",
            found);
}

}  // namespace
}  // namespace classlib_test
