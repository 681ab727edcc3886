// Trees a program builds very deep: components owning one another a level at a
// time, controls placed each in the one before. Freeing such a tree, asking
// about the innermost one and making their windows walk the levels one after
// another, so the depth costs no stack.
#include <gtest/gtest.h>

#include "Forms.h"
#include "Menus.h"
#include "StdCtrls.h"

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

using namespace tvk;

namespace deep_trees_test {
namespace {

constexpr int kDeep = 100000;

// Hears of the components it watches going, and counts each.
class TListener : public TComponent {
public:
  TVK_CLASS(TListener, TComponent)
  using TComponent::TComponent;
  std::vector<TComponent*> Heard;

protected:
  void Notification(TComponent* component, TOperation operation) override {
    if (operation == TOperation::opRemove) Heard.push_back(component);
  }
};

// A link that notes, as its own destructor runs, what it still owns and holds
// (a destructor may still use them: they go after it) and whether it was
// told its owner is going.
std::vector<std::wstring> gDeepFreed;

template <class Base>
class TMarked : public Base {
public:
  TMarked(TComponent* owner, std::wstring label) : Base(owner), FLabel(std::move(label)) {}
  ~TMarked() override {
    std::wstring note = L"free " + FLabel + L" owning " + std::to_wstring(this->ComponentCount());
    if constexpr (std::is_base_of_v<TWinControl, Base>) note += L" holding " + std::to_wstring(this->ControlCount());
    if (this->Owner() && !this->IsDestroying()) note += L" (its owner's going not told)";
    gDeepFreed.push_back(note);
  }

private:
  std::wstring FLabel;
};

}  // namespace

TEST(DeepTrees, AChainOfOwnedComponentsIsFreedLastFirstWithEveryNoticeSentOnce) {
  gDeepFreed.clear();
  TListener listener(nullptr);
  auto* root = new TComponent(nullptr);
  TComponent* link = root;
  TComponent* middle = nullptr;
  for (int level = 1; level < kDeep; ++level) {
    if (level == kDeep - 2) link = new TMarked<TComponent>(link, L"second last");
    else if (level == kDeep - 1) link = new TMarked<TComponent>(link, L"last");
    else link = new TComponent(link);
    if (level == kDeep / 2) middle = link;
  }
  TComponent* deepest = link;
  deepest->FreeNotification(&listener);
  middle->FreeNotification(&listener);
  // A sibling beside the deepest link, freed first (the last made goes first).
  new TMarked<TComponent>(deepest->Owner(), L"sibling");

  delete root;

  EXPECT_EQ((std::vector<TComponent*>{middle, deepest}), listener.Heard);
  EXPECT_EQ((std::vector<std::wstring>{L"free second last owning 2", L"free sibling owning 0", L"free last owning 0"}),
            gDeepFreed);
}

TEST(DeepTrees, AChainOfControlsEachPlacedInTheOneBeforeIsAskedAboutAndFreed) {
  // Held by a form that owns every link (as a design makes them), and held alone.
  for (const bool formOwnsThem : {true, false}) {
    SCOPED_TRACE(formOwnsThem ? "owned by the form" : "owned by nobody");
    gDeepFreed.clear();
    TListener listener(nullptr);
    auto* form = CreateComponent<TForm>(nullptr, kCreateNew);
    TComponent* owner = formOwnsThem ? form : nullptr;
    TWinControl* holder = form;
    for (int level = 1; level < kDeep; ++level) {
      auto* next = level == kDeep - 1 ? new TMarked<TWinControl>(owner, L"innermost holder") : new TWinControl(owner);
      next->SetParentColor(true);
      next->SetParent(holder);
      holder = next;
    }
    auto* innermost = new TMarked<TControl>(owner, L"innermost");
    innermost->SetParentColor(true);
    innermost->SetParent(holder);
    innermost->FreeNotification(&listener);

    EXPECT_EQ(form, GetParentForm(innermost));
    EXPECT_EQ(form, innermost->TopParent());
    EXPECT_FALSE(innermost->Showing());
    holder->SetEnabled(false);
    EXPECT_FALSE(innermost->ShownAndEnabled());
    holder->SetEnabled(true);
    EXPECT_TRUE(innermost->ShownAndEnabled());
    // The colour and font each link takes from the one around it reach the innermost.
    form->SetColor(clRed);
    form->Font().SetSize(13);
    EXPECT_EQ(clRed, innermost->Color());
    EXPECT_EQ(13, innermost->Font().Size());

    delete form;

    EXPECT_EQ(std::vector<TComponent*>{innermost}, listener.Heard);
    EXPECT_EQ((std::vector<std::wstring>{L"free innermost holder owning 0 holding 1", L"free innermost owning 0"}),
              gDeepFreed);
  }
}

// Windows nested a few hundred deep (the system itself limits how deep its
// windows go), made from the innermost: each one inside the window of the
// control around it.
TEST(DeepTrees, TheWindowsOfANestedChainAreMadeFromTheInnermostEachInsideItsParents) {
  constexpr int kLevels = 300;
  std::unique_ptr<TForm> form{CreateComponent<TForm>(nullptr, kCreateNew)};
  std::vector<TWinControl*> chain{form.get()};
  for (int level = 1; level < kLevels; ++level) {
    auto* next = new TWinControl(form.get());
    next->SetBounds(1, 1, 400, 400);
    next->SetParent(chain.back());
    chain.push_back(next);
  }
  chain.back()->HandleNeeded();
  for (std::size_t level = 1; level < chain.size(); ++level) {
    ASSERT_TRUE(chain[level]->HandleAllocated()) << level;
    ASSERT_EQ(chain[level - 1]->Handle(), GetParent(chain[level]->Handle())) << level;
  }
  // Freed with its windows, the innermost first.
  form.reset();
}

namespace {

// A chain of windowless controls, each placed in the one before it, under a
// root that holds them; the root, the links and the innermost.
struct TDeepChain {
  std::vector<TWinControl*> Links;  // the root first
  explicit TDeepChain(TWinControl* root, int levels, TAlign align = TAlign::alNone) : Links{root} {
    for (int level = 1; level < levels; ++level) {
      auto* next = new TWinControl(root);
      next->SetBounds(1, 1, 10, 10);
      next->SetAlign(align);
      next->SetParent(Links.back());
      Links.push_back(next);
    }
  }
};

std::vector<int> BoundsOf(const TControl* c) { return {c->Left(), c->Top(), c->Width(), c->Height()}; }

// The first link, the middle one and the innermost.
std::vector<TWinControl*> SomeLinks(const TDeepChain& chain) {
  return {chain.Links[1], chain.Links[chain.Links.size() / 2], chain.Links.back()};
}

}  // namespace

TEST(DeepTrees, ADeepChainIsListedInTabOrderEachLinkBeforeTheOnesItHolds) {
  TWinControl root(nullptr);
  TDeepChain chain(&root, kDeep);
  std::vector<TWinControl*> list;
  root.GetTabOrderList(list);
  EXPECT_EQ(std::vector<TWinControl*>(chain.Links.begin() + 1, chain.Links.end()), list);
  // The next control after the innermost comes round to the first.
  EXPECT_EQ(chain.Links[1], root.FindNextControl(chain.Links.back(), true, false, false));
}

TEST(DeepTrees, ScaleByOfADeepChainScalesEveryLinkAndKeepsTheRootsPlace) {
  TWinControl root(nullptr);
  root.SetBounds(5, 5, 10, 10);
  TDeepChain chain(&root, kDeep);
  root.ScaleBy(3, 1);
  EXPECT_EQ((std::vector<int>{5, 5, 30, 30}), BoundsOf(&root));
  for (TWinControl* link : SomeLinks(chain)) EXPECT_EQ((std::vector<int>{3, 3, 30, 30}), BoundsOf(link));
}

TEST(DeepTrees, ANewSizeOfTheRootAlignsEveryLinkFillingTheOneAroundIt) {
  TWinControl root(nullptr);
  TDeepChain chain(&root, kDeep, TAlign::alClient);
  root.SetBounds(0, 0, 300, 200);
  for (TWinControl* link : SomeLinks(chain)) EXPECT_EQ((std::vector<int>{0, 0, 300, 200}), BoundsOf(link));
}

namespace {

// Notes the control messages a round brings it; answers dialog keys and
// characters when told to, as a control that acts on them does.
class TNoting : public TWinControl {
public:
  TNoting(TComponent* owner, std::wstring name, bool answers, std::vector<std::wstring>& heard)
      : TWinControl(owner), FName(std::move(name)), FAnswers(answers), FHeard(heard) {}

protected:
  void WndProc(TMessage& message) override {
    const wchar_t* kind = message.Msg == CM_FOCUSCHANGED ? L"focus"
                          : message.Msg == CM_DIALOGKEY  ? L"key"
                          : message.Msg == CM_DIALOGCHAR ? L"char"
                                                         : nullptr;
    if (kind) FHeard.push_back(FName + L" " + kind);
    if (kind && FAnswers && message.Msg != CM_FOCUSCHANGED) {
      message.Result = 1;
      return;
    }
    TWinControl::WndProc(message);
  }

private:
  std::wstring FName;
  bool FAnswers;
  std::vector<std::wstring>& FHeard;
};

}  // namespace

// Focus changes, dialog keys and characters go round every control of a deep
// chain in order, each round ending at the first control that answers.
TEST(DeepTrees, ControlMessagesGoRoundADeepChainInOrderAndStopAtTheFirstToAnswer) {
  struct TCase {
    const char* name;
    UINT msg;
    bool innermostAnswers;
    std::vector<std::wstring> heard;
    LRESULT result;
  };
  const TCase cases[] = {
      {"a focus change reaches all", CM_FOCUSCHANGED, false, {L"innermost focus", L"beside focus"}, 0},
      {"a key nobody takes", CM_DIALOGKEY, false, {L"innermost key", L"beside key"}, 0},
      {"a key the innermost takes", CM_DIALOGKEY, true, {L"innermost key"}, 1},
      {"a character the innermost takes", CM_DIALOGCHAR, true, {L"innermost char"}, 1},
      {"a character nobody takes", CM_DIALOGCHAR, false, {L"innermost char", L"beside char"}, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::wstring> heard;
    TWinControl root(nullptr);
    TDeepChain chain(&root, kDeep);
    auto* innermost = new TNoting(&root, L"innermost", c.innermostAnswers, heard);
    innermost->SetParent(chain.Links.back());
    auto* beside = new TNoting(&root, L"beside", false, heard);
    beside->SetParent(&root);
    EXPECT_EQ(c.result, root.Perform(c.msg, c.msg == CM_FOCUSCHANGED ? 0 : 'Q', 0));
    EXPECT_EQ(c.heard, heard);
  }
}

// A short cut found at the foot of a menu nested a level at a time.
TEST(DeepTrees, AShortCutOfAnItemAtTheFootOfDeeplyNestedMenusRunsIt) {
  TPopupMenu menu(nullptr);
  TMenuItem* holder = &menu.Items();
  for (int level = 1; level < kDeep; ++level) {
    auto* next = new TMenuItem(&menu);
    holder->Add(next);
    holder = next;
  }
  auto* item = new TMenuItem(&menu);
  item->SetShortCut(ShortCut('Q', ssAlt));
  int clicks = 0;
  item->OnClick = [&](TObject*) { ++clicks; };
  holder->Add(item);
  TMessage key{};
  key.Msg = WM_SYSKEYDOWN;
  key.WParam = 'Q';
  key.LParam = LPARAM(1) << 29;  // Alt held
  EXPECT_TRUE(menu.IsShortCut(key));
  EXPECT_EQ(1, clicks);
}

// Items made without an owner belong to the item above them: the menu
// freed frees a chain of them nested a level at a time, and
// an owned item on the way is let go, not freed.
TEST(DeepTrees, AMenuFreedFreesItsUnownedItemsNestedALevelAtATime) {
  TComponent owner(nullptr);
  auto* owned = new TMenuItem(&owner);
  {
    TPopupMenu menu(nullptr);
    TMenuItem* holder = &menu.Items();
    for (int level = 1; level <= kDeep; ++level) {
      auto* next = new TMenuItem(nullptr);
      holder->Add(next);
      holder = next;
      if (level == kDeep / 2) holder->Add(owned);
    }
  }
  EXPECT_EQ(1, owner.ComponentCount()) << "the owned item stays with its owner";
  EXPECT_EQ(nullptr, owned->Parent()) << "let go by the item freed above it";
}

// A panel holding a hidden deep chain and, after it, the focused edit: the
// focus moving to the edit goes round the chain, and the panel's new window
// gives the edit the focus back.
TEST(DeepTrees, FocusGoesToAControlAfterADeepChainAndComesBackWhenItsPanelIsMadeAnew) {
  std::unique_ptr<TForm> form{CreateComponent<TForm>(nullptr, kCreateNew)};
  form->SetBounds(0, 0, 300, 200);
  auto* panel = new TWinControl(form.get());
  panel->SetBounds(0, 0, 200, 100);
  panel->SetParent(form.get());
  auto* chainRoot = new TWinControl(form.get());
  chainRoot->SetVisible(false);
  chainRoot->SetParent(panel);
  TDeepChain chain(chainRoot, kDeep);
  auto* edit = new TEdit(form.get());
  edit->SetBounds(10, 10, 80, 20);
  edit->SetParent(panel);
  form->Show();
  edit->SetFocus();
  ASSERT_EQ(edit->Handle(), GetFocus());
  panel->RecreateWnd();
  EXPECT_EQ(edit->Handle(), GetFocus());
  EXPECT_EQ(edit, form->ActiveControl());
}

}  // namespace deep_trees_test
