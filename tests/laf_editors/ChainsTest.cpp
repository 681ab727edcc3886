// Chains a program builds out of the look-and-feel settings (masters, style
// controllers): the link that would close a loop leaves the chain as it was,
// and what is told down the chain afterwards gets to its end.
#include <gtest/gtest.h>

#include <functional>

#include "cxContainer.h"
#include "cxEditStyles.h"
#include "cxLookAndFeels.h"

namespace laf_chains_test {
namespace {

using namespace tvk;

TEST(LookAndFeelChains, ALinkThatWouldCloseALoopIsIgnoredAndTheChainStillEnds) {
  struct TCase {
    const char* Chain;
    std::function<void()> Run;
  } cases[] = {
      {"look-and-feel masters",
       [] {
         TcxLookAndFeel first(nullptr), second(nullptr), third(nullptr);
         first.SetKind(lfOffice11);
         second.SetMasterLookAndFeel(&first);
         third.SetMasterLookAndFeel(&second);
         first.SetMasterLookAndFeel(&third);
         first.SetMasterLookAndFeel(&first);
         EXPECT_EQ(first.MasterLookAndFeel(), GetRootLookAndFeel());
         EXPECT_EQ(third.Kind(), lfOffice11);
         // A value none of them holds of its own is told down the chain, and the telling ends.
         first.Reset();
         EXPECT_EQ(third.Kind(), first.Kind());
       }},
      {"container style controllers",
       [] {
         TcxStyleController first(nullptr), second(nullptr);
         second.Style()->SetStyleController(&first);
         first.Style()->SetStyleController(&second);
         EXPECT_EQ(first.Style()->StyleController(), nullptr);
         first.Style()->SetBorderColor(clRed);
         EXPECT_EQ(second.Style()->BorderColor(), clRed);
       }},
      {"edit style controllers",
       [] {
         TcxEditStyleController first(nullptr), second(nullptr);
         second.Style()->SetStyleController(&first);
         first.Style()->SetStyleController(&second);
         EXPECT_NE(first.Style()->StyleController(), &second);
         first.Style()->SetGradient(true);
         EXPECT_TRUE(second.Style()->Gradient());
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Chain);
    c.Run();
  }
}

}  // namespace
}  // namespace laf_chains_test
