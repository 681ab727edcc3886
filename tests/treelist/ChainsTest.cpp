// Chains a program builds out of the toolkit's settings (parents, owners,
// menu items, nodes): the link that
// would close a loop is refused, the chain stays as it was, and what walks it
// afterwards ends.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <type_traits>
#include <memory>

#include "Chains.h"
#include "Forms.h"
#include "Menus.h"
#include "Panels.h"
#include "TreeListPublished.h"
#include "inspector/RowsFixture.h"

namespace chains_test {
namespace {

using namespace tvk;

// Runs Close, which should refuse the closing link with an error of class E
// (none expected when E is void).
template <class E>
inline void Refused(const std::function<void()>& close) {
  if constexpr (std::is_void_v<E>) {
    EXPECT_NO_THROW(close());
  } else {
    EXPECT_THROW(close(), E);
  }
}

TEST(Chains, ALinkThatWouldCloseALoopIsRefusedAndTheChainStillEnds) {
  struct TCase {
    const char* Chain;
    std::function<void()> Run;
  } cases[] = {
      {"a control's parents",
       [] {
         std::unique_ptr<TForm> form(CreateComponent<TForm>(nullptr, kCreateNew));
         auto* outer = CreateComponent<TPanel>(form.get());
         outer->SetParent(form.get());
         auto* inner = CreateComponent<TPanel>(form.get());
         inner->SetParent(outer);
         auto* innermost = CreateComponent<TPanel>(form.get());
         innermost->SetParent(inner);
         Refused<EInvalidOperation>([&] { outer->SetParent(innermost); });
         Refused<EInvalidOperation>([&] { outer->SetParent(outer); });
         Refused<EInvalidOperation>([&] { innermost->InsertControl(outer); });
         EXPECT_EQ(outer->Parent(), form.get());
         EXPECT_EQ(GetParentForm(innermost), form.get());
         form->Show();
         EXPECT_TRUE(innermost->HandleAllocated());
       }},
      {"a component's owners",
       [] {
         auto first = std::make_unique<TComponent>(nullptr);
         auto* second = new TComponent(first.get());
         auto* third = new TComponent(second);
         Refused<EComponentError>([&] { third->InsertComponent(first.get()); });
         Refused<EComponentError>([&] { first->InsertComponent(first.get()); });
         EXPECT_EQ(first->Owner(), nullptr);
         EXPECT_EQ(third->ComponentCount(), 0);
       }},
      {"menu items",
       [] {
         auto menu = std::make_unique<TPopupMenu>(nullptr);
         auto* top = new TMenuItem(nullptr);
         menu->Items().Add(top);
         auto* sub = new TMenuItem(nullptr);
         top->Add(sub);
         Refused<EInvalidOperation>([&] { sub->Add(top); });
         Refused<EInvalidOperation>([&] { sub->Add(sub); });
         EXPECT_EQ(top->Parent(), &menu->Items());
         EXPECT_EQ(sub->Count(), 0);
       }},
      {"tree list nodes",
       [] {
         std::unique_ptr<TForm> form(CreateComponent<TForm>(nullptr, kCreateNew));
         auto* tree = CreateComponent<TdxTreeList>(form.get());
         tree->SetParent(form.get());
         tree->CreateColumnEx(ComponentClassOf<TdxTreeListColumn>(), form.get());
         TdxTreeListNode* top = tree->Add();
         TdxTreeListNode* child = top->AddChild();
         Refused<void>([&] { top->MoveTo(child, natlAddChild); });
         Refused<void>([&] { top->MoveTo(top, natlAddChild); });
         EXPECT_EQ(top->Parent(), nullptr);
         EXPECT_EQ(child->Parent(), top);
         EXPECT_EQ(tree->Count(), 1);
       }},
      {"inspector nodes",
       [] {
         std::unique_ptr<TForm> form(CreateComponent<TForm>(nullptr, kCreateNew));
         auto* inspector = CreateComponent<inspector_test::TRowInspector>(form.get());
         inspector->SetParent(form.get());
         TdxInspectorNode* top = inspector->Add();
         TdxInspectorNode* child = top->AddChild();
         Refused<void>([&] { top->MoveTo(child, inaAddChild); });
         EXPECT_EQ(top->Parent(), nullptr);
         EXPECT_EQ(child->Parent(), top);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Chain);
    c.Run();
  }
}

// A chain as deep as a program likes, built a link at a time below the last,
// and then the link that would close it: the walks that look for a loop pass
// about one link per link of the chain in all, not one per link already built
// for each link added.
TEST(Chains, ADeepChainBuiltALinkAtATimeIsWalkedInStepWithItsDepth) {
  struct TCase {
    const char* Chain;
    std::function<void(int ADepth)> Build;
  } cases[] = {
      {"a control's parents",
       [](int depth) {
         std::unique_ptr<TForm> form(CreateComponent<TForm>(nullptr, kCreateNew));
         TWinControl* last = form.get();
         TWinControl* first = nullptr;
         for (int i = 0; i < depth; ++i) {
           auto* panel = CreateComponent<TPanel>(form.get());
           panel->SetParent(last);
           last = panel;
           if (!first) first = panel;
         }
         Refused<EInvalidOperation>([&] { first->SetParent(last); });
       }},
      {"a component's owners",
       [](int depth) {
         auto first = std::make_unique<TComponent>(nullptr);
         TComponent* last = first.get();
         for (int i = 0; i < depth; ++i) last = new TComponent(last);
         Refused<EComponentError>([&] { last->InsertComponent(first.get()); });
       }},
      {"menu items",
       [](int depth) {
         auto menu = std::make_unique<TPopupMenu>(nullptr);
         TMenuItem* first = new TMenuItem(nullptr);
         menu->Items().Add(first);
         TMenuItem* last = first;
         for (int i = 0; i < depth; ++i) {
           auto* item = new TMenuItem(nullptr);
           last->Add(item);
           last = item;
         }
         Refused<EInvalidOperation>([&] { last->Add(first); });
       }},
  };
  constexpr int kDepth = 400;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Chain);
    const auto stepsFor = [&](int depth) {
      const std::uint64_t before = ChainWalkSteps();
      c.Build(depth);
      return ChainWalkSteps() - before;
    };
    const std::uint64_t once = stepsFor(kDepth), twice = stepsFor(2 * kDepth);
    EXPECT_LE(once, std::uint64_t(2 * kDepth)) << "links passed for a chain of " << kDepth;
    EXPECT_LE(twice, 2 * once + 8) << once;
  }
}

}  // namespace
}  // namespace chains_test
