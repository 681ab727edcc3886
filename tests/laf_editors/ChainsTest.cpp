// Chains a program builds out of the look-and-feel settings (masters, style
// controllers): the link that would close a loop leaves the chain as it was,
// and what is told down the chain afterwards gets to its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Chains.h"
#include "EditorsTest.h"
#include "cxContainer.h"
#include "cxEditStyles.h"
#include "cxLookAndFeelPainters.h"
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

// A chain of masters as deep as a program likes, each new link the follower
// of the last, and then the link that would close it: the walks that look for
// a loop pass about one link per link in all, not the whole chain (and each
// link of it again) for each link added.
TEST(LookAndFeelChains, ADeepChainBuiltALinkAtATimeIsWalkedInStepWithItsDepth) {
  const auto stepsFor = [](int depth) {
    std::vector<std::unique_ptr<TcxLookAndFeel>> chain;
    const std::uint64_t before = ChainWalkSteps();
    for (int i = 0; i < depth; ++i) {
      chain.push_back(std::make_unique<TcxLookAndFeel>(nullptr));
      if (i > 0) chain[std::size_t(i)]->SetMasterLookAndFeel(chain[std::size_t(i) - 1].get());
    }
    chain.front()->SetMasterLookAndFeel(chain.back().get());
    const std::uint64_t steps = ChainWalkSteps() - before;
    EXPECT_EQ(chain.front()->MasterLookAndFeel(), GetRootLookAndFeel()) << "the loop refused";
    EXPECT_EQ(chain.back()->MasterLookAndFeel(), chain[std::size_t(depth) - 2].get());
    while (!chain.empty()) chain.pop_back();
    return steps;
  };
  constexpr int kDepth = 400;
  const std::uint64_t once = stepsFor(kDepth), twice = stepsFor(2 * kDepth);
  EXPECT_LE(once, std::uint64_t(2 * kDepth)) << "links passed for a chain of " << kDepth;
  EXPECT_LE(twice, 2 * once + 8) << once;
}

class TChainTestSkin : public TcxStandardLookAndFeelPainter {
public:
  WideString LookAndFeelName() override { return L"ChainTestSkin"; }
};

// ALength look and feels, each the master of the next; AOwnValues: each
// assigns every value, naming the test skin.
std::vector<std::unique_ptr<TcxLookAndFeel>> LookAndFeelChain(int ALength, bool AOwnValues) {
  std::vector<std::unique_ptr<TcxLookAndFeel>> chain;
  for (int i = 0; i < ALength; ++i) {
    chain.push_back(std::make_unique<TcxLookAndFeel>(nullptr));
    if (!AOwnValues) continue;
    chain.back()->SetKind(lfFlat);
    chain.back()->SetNativeStyle(false);
    chain.back()->SetSkinName(L"ChainTestSkin");
  }
  // Linked from the tail up, so that each link's master is still at the root.
  for (std::size_t i = chain.size(); i-- > 1;) chain[i]->SetMasterLookAndFeel(chain[i - 1].get());
  return chain;
}

// ALength controllers, each the controller of the next one's style.
template <class T>
std::vector<std::unique_ptr<T>> ControllerChain(int ALength) {
  std::vector<std::unique_ptr<T>> chain;
  for (int i = 0; i < ALength; ++i) chain.push_back(std::make_unique<T>(nullptr));
  // Linked quietly from the tail up, then told from the head down: a link
  // made below others would tell all of them again.
  // Only the updates begun are ended, also when a begin raises part-way.
  std::size_t begun = 0;
  TryFinally(
      [&] {
        for (; begun < chain.size(); ++begun) chain[begun]->Style()->BeginUpdate();
        for (std::size_t i = chain.size(); i-- > 1;) chain[i]->Style()->SetStyleController(chain[i - 1].get());
      },
      [&] {
        for (std::size_t i = 0; i < begun; ++i) chain[i]->Style()->EndUpdate();
      });
  return chain;
}

template <class T>
void FreeFromTheTail(std::vector<std::unique_ptr<T>>& AChain) {
  while (!AChain.empty()) AChain.pop_back();
}

// A chain as long as a program likes to build: what is told at its head
// reaches its end, each link hears it once, and the telling takes no call a
// link (a long chain would end the process) nor a second notice a link (a
// chain of twenty would take minutes).
using LongChains = laf_editors_test::EditorsUnits;

// A chain of container style controllers whose head's border colour is set.
void BorderColorAtTheHead(int length, std::vector<int>& heard) {
  auto chain = ControllerChain<TcxStyleController>(length);
  for (std::size_t i = 0; i < chain.size(); ++i) chain[i]->OnStyleChanged = [&heard, i](TObject*) { ++heard[i]; };
  chain.front()->Style()->SetBorderColor(clRed);
  EXPECT_EQ(clRed, chain.back()->Style()->BorderColor());
  FreeFromTheTail(chain);
}

// A chain of style controllers whose head's look-and-feel kind is set: the
// change goes down the look and feels the links follow and down the
// controllers alike.
template <class T>
void KindAtTheHead(int length, std::vector<int>& heard) {
  auto chain = ControllerChain<T>(length);
  for (std::size_t i = 0; i < chain.size(); ++i) chain[i]->OnStyleChanged = [&heard, i](TObject*) { ++heard[i]; };
  chain.front()->Style()->LookAndFeel()->SetKind(lfOffice11);
  EXPECT_EQ(lfOffice11, chain.back()->Style()->LookAndFeel()->Kind());
  FreeFromTheTail(chain);
}

TEST_F(LongChains, WhatIsToldAtTheHeadReachesTheEndEachLinkOnce) {
  struct TCase {
    const char* Chain;
    int Length;
    // Builds the chain, counts in AHeard what each link hears of one change
    // at its head, and checks what its tail reads.
    std::function<void(int ALength, std::vector<int>& AHeard)> Run;
  } cases[] = {
      {"look-and-feel masters, the head's Kind set", 50000,
       [](int length, std::vector<int>& heard) {
         auto chain = LookAndFeelChain(length, false);
         for (std::size_t i = 0; i < chain.size(); ++i)
           chain[i]->OnChanged = [&heard, i](TcxLookAndFeel*, TcxLookAndFeelValues) { ++heard[i]; };
         chain.front()->SetKind(lfOffice11);
         EXPECT_EQ(lfOffice11, chain.back()->Kind());
         FreeFromTheTail(chain);
       }},
      {"look-and-feel masters, the skin each names unregistered", 50000,
       [](int length, std::vector<int>& heard) {
         ASSERT_TRUE(cxLookAndFeelPaintersManager()->Register(std::make_unique<TChainTestSkin>()));
         auto chain = LookAndFeelChain(length, true);
         ASSERT_NE(nullptr, chain.back()->SkinPainter());
         for (std::size_t i = 0; i < chain.size(); ++i)
           chain[i]->OnChanged = [&heard, i](TcxLookAndFeel*, TcxLookAndFeelValues) { ++heard[i]; };
         cxLookAndFeelPaintersManager()->Unregister(L"ChainTestSkin");
         EXPECT_EQ(nullptr, chain.back()->SkinPainter());
         FreeFromTheTail(chain);
       }},
      {"container style controllers, the head's BorderColor set", 12, BorderColorAtTheHead},
      {"container style controllers, a long chain", 20000, BorderColorAtTheHead},
      {"container style controllers, the head's Kind set", 12, KindAtTheHead<TcxStyleController>},
      {"edit style controllers, the head's Kind set", 12, KindAtTheHead<TcxEditStyleController>},
      {"edit style controllers, the head's Kind set, a long chain", 50000, KindAtTheHead<TcxEditStyleController>},
      {"edit style controllers, the head's Gradient set", 100,
       [](int length, std::vector<int>& heard) {
         auto chain = ControllerChain<TcxEditStyleController>(length);
         chain.front()->Style()->SetButtonStyle(btsFlat);
         chain.front()->Style()->SetBorderColor(clRed);
         for (std::size_t i = 0; i < chain.size(); ++i) chain[i]->OnStyleChanged = [&heard, i](TObject*) { ++heard[i]; };
         chain.front()->Style()->SetGradient(true);
         TcxEditStyle* tail = chain.back()->Style();
         EXPECT_TRUE(tail->Gradient());
         EXPECT_EQ(btsFlat, tail->ButtonStyle());
         EXPECT_TRUE(tail->IsValueAssigned(svButtonStyle));
         EXPECT_EQ(clRed, tail->BorderColor());
         FreeFromTheTail(chain);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Chain);
    std::vector<int> heard(std::size_t(c.Length));
    c.Run(c.Length, heard);
    EXPECT_EQ(c.Length, std::count(heard.begin(), heard.end(), 1)) << "each link hears the change once";
    EXPECT_EQ(0, std::count_if(heard.begin(), heard.end(), [](int n) { return n > 1; })) << "none more than once";
  }
}

}  // namespace
}  // namespace laf_chains_test
