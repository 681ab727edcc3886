// The tab control's properties and tab collection: what each setter
// announces, the active tab's rules, deletion, selection, the navigator
// buttons and the drag image.
#include "TabControlTest.h"
#include "cxControls.h"
#include "cxPC.h"
#include "support/ApplicationErrors.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace tabcontrol_test {
namespace {

using namespace tvk;

// Records the collection's change notifications.
struct TTabNotices {
  // The handler is bound to this object's address, so it is subscribed here and removed in the
  // destructor. The destructor still uses the collection, so the collection has to outlive the
  // recorder.
  explicit TTabNotices(TcxTabs& ATabs) : Tabs(ATabs) { Tabs.ChangedHandlers().Add(EventHandlerOf<&TTabNotices::Changed>(this)); }
  ~TTabNotices() { Tabs.ChangedHandlers().Remove(EventHandlerOf<&TTabNotices::Changed>(this)); }
  void Changed(TObject*, const void* AArgs) {
    // The event passes its arguments untyped. The cast holds only while the collection raises
    // ChangedHandlers with a TcxTabChangedArgs.
    const auto* args = static_cast<const TcxTabChangedArgs*>(AArgs);
    Kinds.push_back(args->Kind);
    Tabs_.push_back(args->Tab);
  }
  TcxTabs& Tabs;
  std::vector<int> Kinds;
  // Parallel to Kinds: entry i of both comes from the same notice. A pointer may be null, as after
  // Clear, or may belong to a tab freed since, so tests compare these pointers and do not follow
  // them.
  std::vector<TcxTab*> Tabs_;
};

// Each row applies its setter to a fresh property set and compares the whole sequence of announced
// kinds, so an extra, missing or reordered notice fails it. An empty list demands silence.
// RaggedRight, for example, is silent on a single row, but after SetMultiLine both steps announce
// and the row expects two pctHard entries.
TEST_F(TabControl, EachSetterAnnouncesItsKindOfChange) {
  TTabOwner& owner = Owner({50, 50});
  TcxCustomTabControlProperties& p = owner.Properties();
  using TSet = std::function<void(TcxCustomTabControlProperties&)>;
  struct TRow {
    const char* Name;
    TSet Set;
    std::vector<TcxCustomTabControlPropertiesChangedType> Kinds;
  };
  const TcxPCOptions base = p.Options();
  // Exclusive-or flips just the named options against the owner's current ones, so the new set
  // differs from the old in exactly those options whether they started on or off.
  auto toggled = [base](std::initializer_list<TcxPCOption> AOptions) {
    return TcxPCOptions(base ^ PCOptions(AOptions));
  };
  // Pairs of rows show what a notice depends on: HideTabs set twice to the same value announces
  // once, and turning ActivateFocusedTab off is silent while turning it back on announces pctHard.
  const TRow rows[] = {
      {"HideTabs", [](auto& q) { q.SetHideTabs(true); }, {pctHard}},
      {"HideTabs twice", [](auto& q) { q.SetHideTabs(true); q.SetHideTabs(true); }, {pctHard}},
      {"ImageBorder", [](auto& q) { q.SetImageBorder(2); }, {pctHard}},
      {"ImageBorder negative", [](auto& q) { q.SetImageBorder(-1); }, {}},
      {"ActivateFocusedTab off", [](auto& q) { q.SetActivateFocusedTab(false); }, {}},
      {"ActivateFocusedTab on", [](auto& q) { q.SetActivateFocusedTab(false); q.SetActivateFocusedTab(true); }, {pctHard}},
      {"RaggedRight single row", [](auto& q) { q.SetRaggedRight(true); }, {}},
      {"RaggedRight multi-line", [](auto& q) { q.SetMultiLine(true); q.SetRaggedRight(true); }, {pctHard, pctHard}},
      {"RotatedTabsMaxWidth", [](auto& q) { q.SetRotatedTabsMaxWidth(40); }, {pctMedium}},
      {"RotatedTabsMaxWidth negative", [](auto& q) { q.SetRotatedTabsMaxWidth(-3); }, {}},
      {"OwnerDraw", [](auto& q) { q.SetOwnerDraw(true); }, {pctLight}},
      {"TabPosition", [](auto& q) { q.SetTabPosition(tpLeft); }, {pctHard}},
      {"tab height", [](auto& q) { q.SetTabHeight(30); }, {pctHard}},
      {"Sort only", [=](auto& q) { q.SetOptions(toggled({pcoSort})); }, {}},
      {"RedrawOnResize only", [=](auto& q) { q.SetOptions(toggled({pcoRedrawOnResize})); }, {}},
      {"UsePageColorForTab only", [=](auto& q) { q.SetOptions(toggled({pcoUsePageColorForTab})); }, {pctLight}},
      {"Gradient", [=](auto& q) { q.SetOptions(toggled({pcoGradient})); }, {pctHard}},
      {"GoDialog", [=](auto& q) { q.SetOptions(toggled({pcoGoDialog})); }, {pctHard}},
      {"slants", [](auto& q) { q.TabSlants().SetKind(skCutCorner); }, {pctHard}},
      {"slants unchanged", [](auto& q) { q.TabSlants().SetKind(skSlant); q.TabSlants().SetPositions(1u << spLeft); }, {}},
      {"Style", [](auto& q) { q.SetStyle(7); }, {}},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    TcxCustomTabControlProperties fresh(nullptr);
    fresh.Assign(p);  // a fresh set with the owner's values, without an owner
    std::vector<TcxCustomTabControlPropertiesChangedType> kinds;
    // Attached only after Assign, which announces a change of its own; otherwise that notice would
    // come first in every row's list.
    fresh.OnChanged = [&](TObject*, TcxCustomTabControlPropertiesChangedType AType) { kinds.push_back(AType); };
    row.Set(fresh);
    EXPECT_EQ(row.Kinds, kinds);
  }
  // The table only shows that a negative width is silent. This checks the stored result too: -3
  // leaves the width at 0.
  TcxCustomTabControlProperties q(nullptr);
  q.SetRotatedTabsMaxWidth(-3);
  EXPECT_EQ(0, q.RotatedTabsMaxWidth());
}

TEST_F(TabControl, BracketsAndLoadingHoldNotificationsBack) {
  TTabOwner& owner = Owner({50});
  TcxCustomTabControlProperties& p = owner.Properties();
  // Drops whatever was announced while the owner was set up, so the exact list and the count below
  // cover only this test's steps.
  owner.ChangeKinds.clear();
  p.BeginUpdate();
  p.SetHotTrack(true);
  p.SetShowFrame(true);
  // The inner pair closes only its own level. The outer bracket is still open after CancelUpdate,
  // so the two earlier changes remain pending and unannounced.
  p.BeginUpdate();
  p.CancelUpdate();
  EXPECT_TRUE(owner.ChangeKinds.empty());
  p.EndUpdate();
  // Two setters inside the bracket come out as a single pctHard notice when the outermost level
  // ends.
  EXPECT_EQ(std::vector{pctHard}, owner.ChangeKinds);
  // While the owner is loading, a change that would otherwise be announced as pctHard is silent,
  // so the count stays at 1 from the bracket above.
  owner.Loading = true;
  p.SetMultiLine(true);
  EXPECT_EQ(1u, owner.ChangeKinds.size());
}

TEST_F(TabControl, StyleNoPainterHasIsStoredAsZeroAndStillAnnounced) {
  // From a registered style and from the default that is already stored.
  for (TcxPCStyleID start : {TTestTabPainter::kStyleID, cxPCDefaultStyle}) {
    SCOPED_TRACE(start);
    TTabOwner& owner = Owner({50});
    owner.Properties().SetStyle(start);
    ASSERT_EQ(start, owner.Properties().Style());
    // Taken after the starting style is set, so the comparison counts only the notices from
    // SetStyle(4) on, not the one the start itself may cause.
    const int before = owner.StyleChanges;
    // In the second pass the stored value is 0 before and after this call, yet the notice is still
    // due. Comparing the old and new stored values alone would therefore miss it.
    owner.Properties().SetStyle(4);
    EXPECT_EQ(0, owner.Properties().Style());
    EXPECT_EQ(before + 1, owner.StyleChanges);
    owner.Properties().SetStyle(cxPCDefaultStyle);  // unchanged: not announced
    EXPECT_EQ(before + 1, owner.StyleChanges);
  }
  TTabOwner& owner = Owner({50});
  owner.Properties().SetStyle(10);
  EXPECT_EQ(10, owner.Properties().Style());
}

TEST_F(TabControl, SetTabIndexLimitsRefusalAndLoading) {
  TTabOwner& owner = Owner({50, 50, 50});
  TcxCustomTabControlProperties& p = owner.Properties();
  int changing = 0, changes = 0;
  bool allow = true;
  // The answer is read from the captured flag on each call, so changing allow further down
  // switches the handler between permitting and refusing without attaching it again.
  p.OnChanging = [&](TObject*, bool& AAllow) { ++changing; AAllow = allow; };
  p.OnChange = [&](TObject*) { ++changes; };
  p.Tabs().Tabs(1)->SetSelected(true);  // not active: refused
  EXPECT_FALSE(p.Tabs().Tabs(1)->Selected());
  // With three tabs the accepted indexes run from -1 to 2. Both 3 and -2 are dropped before
  // OnChanging is raised, which is why the changing count is still 0 afterwards.
  p.SetTabIndex(3);
  p.SetTabIndex(-2);
  EXPECT_EQ(0, p.TabIndex());
  EXPECT_EQ(0, changing);
  const int modified = owner.Modified;
  p.SetTabIndex(2);
  EXPECT_EQ(2, p.TabIndex());
  EXPECT_EQ(1, changing);
  EXPECT_EQ(1, changes);
  EXPECT_EQ(modified + 1, owner.Modified);
  p.Tabs().Tabs(2)->SetSelected(true);  // the active tab may be selected
  EXPECT_TRUE(p.Tabs().Tabs(2)->Selected());
  // A refusal leaves the active index as it was, even for -1, which is otherwise a valid request
  // meaning no active tab.
  allow = false;
  p.SetTabIndex(-1);
  EXPECT_EQ(2, p.TabIndex());
  allow = true;
  p.SetTabIndex(-1);
  EXPECT_EQ(-1, p.TabIndex());
  EXPECT_FALSE(p.Tabs().Tabs(2)->Selected());  // every tab deselected
  // During loading the range check does not apply: 7 is stored although there are only three tabs.
  owner.Loading = true;
  p.SetTabIndex(7);
  EXPECT_EQ(7, p.TabIndex());
}

TEST_F(TabControl, FirstTabIsActiveSilentlyAndTabsKeepTheirRules) {
  // A local owner that starts without tabs, so the first Add is the step that makes a tab active.
  // The recorder below is declared later and so is destroyed first, while the collection still
  // exists.
  TTabOwner owner;
  TcxCustomTabControlProperties& p = owner.Properties();
  int events = 0;
  p.OnChanging = [&](TObject*, bool&) { ++events; };
  p.OnChange = [&](TObject*) { ++events; };
  TTabNotices notices(p.Tabs());
  p.Tabs().Add(L"First");
  p.Tabs().Add(L"Second");
  EXPECT_EQ(0, p.TabIndex());
  EXPECT_EQ(0, events);
  EXPECT_EQ(0, p.Tabs().Tabs(0)->ImageIndex());
  EXPECT_EQ(1, p.Tabs().Tabs(1)->ImageIndex());  // a new tab's image index is its position
  EXPECT_EQ((std::vector{tpcLayout, tpcLayout}), notices.Kinds);
  notices.Kinds.clear();
  TcxTab* tab = p.Tabs().Tabs(1);
  // Setting the caption the tab already has is silent. The five kinds expected below belong to the
  // five setters that follow, beginning with tpcLayout for the image index.
  tab->SetCaption(L"Second");
  tab->SetImageIndex(-5);
  EXPECT_EQ(-1, tab->ImageIndex());
  tab->SetColor(clRed);
  tab->SetEnabled(false);
  tab->SetHighlighted(true);
  tab->SetVisible(false);
  EXPECT_EQ((std::vector{tpcLayout, tpcColor, tpcEnabled, tpcHighlighted, tpcVisible}), notices.Kinds);
  EXPECT_EQ(L"Second", p.Tabs()[1]);
  // Put renames the tab in place rather than replacing it, so the pointer taken earlier still
  // reaches the tab and shows the new caption.
  p.Tabs().Put(1, L"Renamed");
  EXPECT_EQ(L"Renamed", tab->Caption());
}

// Four tabs are built per row and one is deleted. With tab 2 active, deleting tab 2 leaves the
// number 2, now naming the former fourth tab; deleting tab 0 shifts the active tab down to 1.
TEST_F(TabControl, DeletingTabsKeepsTheActiveOneOrTheNumber) {
  struct TRow {
    int Active, Deleted, After;
  };
  // The active tab itself: TabIndex stays as a number; one before it: follows it; none active: stays -1.
  const TRow rows[] = {{2, 2, 2}, {2, 0, 1}, {-1, 1, -1}};
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Deleted);
    TTabOwner& owner = Owner({40, 40, 40, 40});
    TcxCustomTabControlProperties& p = owner.Properties();
    p.SetTabIndex(row.Active);
    std::vector<int> closed;
    int changes = 0;
    p.OnClose = [&](TObject*, int AIndex) { closed.push_back(AIndex); };
    // Attached after SetTabIndex so the activation is not counted. The deletion then has to raise
    // exactly one OnChange in every row, including those where the number does not move.
    p.OnChange = [&](TObject*) { ++changes; };
    p.DeleteTab(row.Deleted);
    EXPECT_EQ(row.After, p.TabIndex());
    EXPECT_EQ(std::vector{row.Deleted}, closed);
    EXPECT_EQ(1, changes);
    EXPECT_EQ(3, p.Tabs().Count());
  }
}

TEST_F(TabControl, CloseRulesAndAnActiveTablessClose) {
  TTabOwner& owner = Owner({40, 40});
  TcxCustomTabControlProperties& p = owner.Properties();
  // Vetoes tab 0 only, so CloseTab(0) leaves both tabs while the close button on tab 1 removes
  // one.
  p.OnCanClose = [](TObject*, int AIndex, bool& ACanClose) { ACanClose = AIndex != 0; };
  p.CloseTab(0);
  EXPECT_EQ(2, p.Tabs().Count());
  p.DoCloseButtonClick(1);
  EXPECT_EQ(1, p.Tabs().Count());
  p.OnCanClose = nullptr;
  p.SetTabIndex(-1);
  EXPECT_THROW(p.CloseActiveTab(), Exception);  // -1 fails in the collection
}

// The handler asked about a tab deletes it, perhaps putting a new tab in its place (which may
// come at the freed tab's address): the close that follows closes nothing.
TEST_F(TabControl, ACloseClosesOnlyTheTabItAskedAbout) {
  struct TRow {
    bool Replace;
    std::vector<std::wstring> After;
  };
  const TRow rows[] = {{true, {L"T0", L"new", L"T2"}}, {false, {L"T0", L"T2"}}};
  // Whether a new tab lands at the freed tab's address is up to the allocator, so each row is run
  // several times.
  for (const TRow& row : rows)
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(testing::Message() << "replace " << row.Replace << ", round " << round);
      TTabOwner& owner = Owner({50, 60, 70});
      TcxCustomTabControlProperties& p = owner.Properties();
      int asked = 0;
      p.OnCanClose = [&](TObject*, int AIndex, bool& ACanClose) {
        ++asked;
        p.Tabs().Delete(AIndex);
        if (row.Replace) p.Tabs().Insert(AIndex, L"new");
        // Permission is given for a tab that is already gone. The close must notice that index 1
        // now holds a different tab, or no longer the one it asked about, instead of trusting the
        // index or the address.
        ACanClose = true;
      };
      p.CloseTab(1);
      EXPECT_EQ(1, asked);
      std::vector<std::wstring> after;
      for (int i = 0; i < p.Tabs().Count(); ++i) after.push_back(p.Tabs()[i]);
      // In the row without a replacement T2 has moved to index 1. A close that went by index alone
      // would delete it as well and leave only T0.
      EXPECT_EQ(row.After, after);
    }
}

TEST_F(TabControl, ClearNotifiesOnceAndMoveReorders) {
  TTabOwner& owner = Owner({40, 40, 40});
  TcxTabs& tabs = owner.Properties().Tabs();
  TTabNotices notices(tabs);
  TcxTab* first = tabs.Tabs(0);
  // Moving tab 0 to position 2 keeps the same tab object and raises one tpcLayout notice.
  tabs.Move(0, 2);
  EXPECT_EQ(first, tabs.Tabs(2));
  EXPECT_EQ(2, first->Index());
  tabs.Clear();
  EXPECT_EQ(0, tabs.Count());
  // One notice comes from Move and one from Clear, however many tabs Clear removes. The one from
  // Clear names no tab, hence the null entry at the end.
  EXPECT_EQ((std::vector{tpcLayout, tpcLayout}), notices.Kinds);
  EXPECT_EQ(nullptr, notices.Tabs_.back());
  // The new-tab button is a tab object outside the list. It survives Clear, and its index of -2
  // keeps it apart from -1, which stands for no active tab.
  EXPECT_EQ(-2, tabs.NewButton()->Index());
}

// Follows each tab of a collection through its destroy notice: how often each
// was destroyed, and how often a destroy handler found an already freed tab
// still in the list. The first tab's handler may run one more step.
struct TTabDestroyWatch {
  // Watches the tabs present at construction; later ones are not followed. Watched keeps their
  // original order, so Calls[i] always refers to the tab that started at index i, wherever it
  // moves.
  explicit TTabDestroyWatch(TcxTabs& ATabs) : Tabs(ATabs) {
    for (int i = 0; i < Tabs.Count(); ++i) {
      Watched.push_back(Tabs.Tabs(i));
      Watched.back()->DestroyHandlers().Add(EventHandlerOf<&TTabDestroyWatch::Destroyed>(this));
    }
    Calls.assign(Watched.size(), 0);
  }
  // Unsubscribes only from tabs that were not destroyed. The others are dangling pointers, so they
  // are looked up by address in Freed and never followed, which also lets the watch outlive the
  // collection.
  ~TTabDestroyWatch() {
    for (TcxTab* tab : Watched)
      if (std::find(Freed.begin(), Freed.end(), tab) == Freed.end())
        tab->DestroyHandlers().Remove(EventHandlerOf<&TTabDestroyWatch::Destroyed>(this));
  }
  // Copying is barred because the handlers are registered for this object's address; a copy's
  // destructor would try to remove subscriptions it never made.
  TTabDestroyWatch(const TTabDestroyWatch&) = delete;
  TTabDestroyWatch& operator=(const TTabDestroyWatch&) = delete;
  // Counts the notice, scans the list for tabs already freed, runs the extra step, and only then
  // records the sender as freed. The sender may still be in the list during its own notice, and
  // that is not counted as an error.
  void Destroyed(TObject* ASender, const void*) {
    const auto at = std::size_t(std::find(Watched.begin(), Watched.end(), ASender) - Watched.begin());
    ++Calls[at];
    for (int i = 0; i < Tabs.Count(); ++i)
      if (std::find(Freed.begin(), Freed.end(), Tabs.Tabs(i)) != Freed.end()) ++FreedSeen;
    // The step is taken out of the member before it is called, so notices raised inside it cannot
    // start it again. Tabs it deletes enter Freed before the first tab does.
    if (at == 0 && InFirstsDestroy) std::exchange(InFirstsDestroy, nullptr)();
    Freed.push_back(Watched[at]);
  }
  TcxTabs& Tabs;
  std::vector<TcxTab*> Watched, Freed;
  std::vector<int> Calls;
  int FreedSeen = 0;
  std::function<void()> InFirstsDestroy;
};

// A tab's destroy handler may free other tabs of its collection, or all of
// them, while the collection clears, is freed or deletes a tab.
TEST_F(TabControl, ATabsDestroyHandlerMayFreeItsCollectionsTabs) {
  enum TStep { Look, DeleteSecond, DeleteThird, ClearAgain };
  enum TRun { Clear, FreeCollection, CloseFirstWithThirdActive, DeleteFirst };
  struct TRow {
    const char* What;
    TStep InFirstsDestroy;
    TRun Run;
    // Expected destroy notices by original position: {1, 0, 1, 0} means the first and third tabs
    // were destroyed once each and the others are still alive.
    std::vector<int> Calls;
    std::vector<std::wstring> Left;
  };
  const TRow rows[] = {
      {"clear, handlers only look", Look, Clear, {1, 1, 1, 1}, {}},
      {"clear, tab 0's handler deletes tab 1", DeleteSecond, Clear, {1, 1, 1, 1}, {}},
      {"clear, tab 0's handler clears again", ClearAgain, Clear, {1, 1, 1, 1}, {}},
      {"collection freed, tab 0's handler deletes tab 1", DeleteSecond, FreeCollection, {1, 1, 1, 1}, {}},
      {"tab 0 closed while tab 2 is active, its handler deletes tab 2", DeleteThird, CloseFirstWithThirdActive,
       {1, 0, 1, 0}, {L"T1", L"T3"}},
      {"tab 0 deleted, its handler deletes tab 1", DeleteSecond, DeleteFirst, {1, 1, 0, 0}, {L"T2", L"T3"}},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.What);
    TcxCustomTabControlProperties& p = Owner({40, 40, 40, 40}).Properties();
    TcxTabs& tabs = p.Tabs();
    TTabDestroyWatch watch(tabs);
    if (row.InFirstsDestroy != Look)
      watch.InFirstsDestroy = [&] {
        // The tab is remembered by pointer and its index is asked for at the moment of deletion,
        // because the list may already have shifted when the first tab's handler runs.
        if (row.InFirstsDestroy == ClearAgain)
          tabs.Clear();
        else
          tabs.Delete(watch.Watched[row.InFirstsDestroy == DeleteSecond ? 1 : 2]->Index());
      };
    switch (row.Run) {
      case Clear:
        tabs.Clear();
        break;
      case FreeCollection:
        // Destroys the owner together with its properties and tabs. From here p and tabs are
        // dangling references, and the null FOwner is what makes the loop skip the checks on the
        // remaining tabs.
        FOwner.reset();
        break;
      case CloseFirstWithThirdActive:
        // Making the third tab active means the handler deletes the active tab in the middle of
        // closing another, so the close has to cope with both changes at once.
        p.SetTabIndex(2);
        p.CloseTab(0);
        break;
      case DeleteFirst:
        tabs.Delete(0);
        break;
    }
    EXPECT_EQ(row.Calls, watch.Calls) << "destroy notices per tab";
    EXPECT_EQ(0, watch.FreedSeen) << "freed tabs a destroy handler found in the list";
    if (!FOwner) continue;
    std::vector<std::wstring> left;
    for (int i = 0; i < tabs.Count(); ++i) left.push_back(tabs[i]);
    EXPECT_EQ(row.Left, left);
  }
}

// A program's destroy handler on a tab raises as the tab is freed: the tab is
// freed all the same, every other handler still hears of it, the error reaches
// the application's handler once, and the layout holds no freed tab.
struct TRaisingDestroy {
  void Raise(TObject*, const void*) {
    // Counted before the throw, since nothing after it would run.
    ++Raised;
    throw Exception(L"the program's destroy handler failed");
  }
  void Quiet(TObject*, const void*) { ++Told; }
  int Raised = 0, Told = 0;
};

TEST_F(TabControl, ARaisingTabDestroyHandlerLetsTheTabGoAndIsReported) {
  struct TRow {
    const char* Name;
    // Each row gets both the owner and the pointer that holds it: three work through the owner,
    // and the last releases it.
    void (*Free)(TTabOwner& AOwner, std::unique_ptr<TTabOwner>& AHeld);
    int Left;  // tabs left, -1: the owner went
  };
  const TRow rows[] = {
      {"deleted", [](TTabOwner& o, std::unique_ptr<TTabOwner>&) { o.Properties().Tabs().Delete(1); }, 2},
      {"closed", [](TTabOwner& o, std::unique_ptr<TTabOwner>&) { o.Properties().CloseTab(1); }, 2},
      {"cleared", [](TTabOwner& o, std::unique_ptr<TTabOwner>&) { o.Properties().Tabs().Clear(); }, 0},
      {"freed with its owner", [](TTabOwner&, std::unique_ptr<TTabOwner>& held) { held.reset(); }, -1},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    TTabOwner& owner = Owner({40, 40, 40});
    TcxTabs& tabs = owner.Properties().Tabs();
    testsupport::TApplicationErrors errors;
    // Declared inside the loop because tab 1 holds handlers bound to it. Every row frees that tab
    // before the object goes out of scope, so no subscription is left behind.
    TRaisingDestroy handlers;
    // The raising handler is added first, so a count of 1 in Told shows that the exception did not
    // cut off the handlers behind it.
    tabs.Tabs(1)->DestroyHandlers().Add(EventHandlerOf<&TRaisingDestroy::Raise>(&handlers));
    tabs.Tabs(1)->DestroyHandlers().Add(EventHandlerOf<&TRaisingDestroy::Quiet>(&handlers));
    row.Free(owner, FOwner);
    EXPECT_EQ(1, handlers.Raised);
    EXPECT_EQ(1, handlers.Told) << "the handler after the raising one";
    EXPECT_EQ(1, errors.Take());
    // In the last row the owner is gone, so owner and tabs must not be touched any more.
    if (row.Left < 0) continue;
    EXPECT_EQ(row.Left, tabs.Count());
    // Rebuilds the layout from the collection. The visible count then has to match the tabs left,
    // for example 2 of 3 after a single deletion.
    owner.Relayout();
    EXPECT_EQ(row.Left, tabs.VisibleTabsCount());
  }
}

// The changing handler moves or deletes tabs before it allows the change: the tab asked for
// becomes active wherever it now is, and none when it went; a new tab is announced at its index.
TEST_F(TabControl, AChangeAllowedAfterItsHandlerMovedTabsActivatesTheTabAskedFor) {
  struct TRow {
    const char* Name;
    void (*Handler)(TcxCustomTabControlProperties& p);
    // Given as a caption, since the index varies by row: T2 ends at 1 once tab 0 is deleted, and
    // at 3 once the last tab is moved to the front.
    const wchar_t* Active;
  };
  const TRow rows[] = {
      {"the tab left deleted", [](TcxCustomTabControlProperties& p) { p.Tabs().Delete(0); }, L"T2"},
      {"the tab left closed", [](TcxCustomTabControlProperties& p) { p.DeleteTab(0); }, L"T2"},
      {"the last tab moved first", [](TcxCustomTabControlProperties& p) { p.Tabs().Move(3, 0); }, L"T2"},
      {"the tab asked for deleted", [](TcxCustomTabControlProperties& p) { p.Tabs().Delete(2); }, L"T0"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    TTabOwner& owner = Owner({50, 50, 50, 50});
    TcxCustomTabControlProperties& p = owner.Properties();
    bool first = true;
    p.OnChanging = [&](TObject*, bool&) {
      // The flag is cleared before the handler runs, so the handler acts once even if its own
      // changes to the tabs raise OnChanging again.
      if (std::exchange(first, false)) row.Handler(p);
    };
    p.SetTabIndex(2);
    // These two are assertions rather than expectations because the index is used right after to
    // read a caption, which needs a valid position.
    ASSERT_GE(p.TabIndex(), 0);
    ASSERT_LT(p.TabIndex(), p.Tabs().Count());
    EXPECT_EQ(row.Active, p.Tabs()[p.TabIndex()]);
  }
  TTabOwner& owner = Owner({50, 50});
  TcxCustomTabControlProperties& p = owner.Properties();
  // The click adds a third tab at index 2 and asks to activate it; the handler then deletes tab 0,
  // which shifts the new tab to 1. Both the active index and the announced one must be that later
  // position.
  p.OnChanging = [&](TObject*, bool&) { p.Tabs().Delete(0); };
  std::vector<int> created;
  p.OnNewTabCreate = [&](TObject*, int AIndex) { created.push_back(AIndex); };
  p.NewTabButtonClick();
  EXPECT_EQ(1, p.TabIndex());
  EXPECT_EQ(std::vector{1}, created) << "the new tab's index";
}

// A program's image-index handler frees a tab while one tab is assigned to another:
// the assignment ends there, writing, reading and announcing no freed tab.
TEST_F(TabControl, AnImageIndexHandlerThatFreesATabEndsAnAssignmentBetweenTabs) {
  const struct {
    const char* Name;
    int Deleted;
  } rows[] = {{"the destination freed", 2}, {"the source freed", 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    TcxCustomTabControlProperties& p = Owner({40, 40, 40, 40}).Properties();
    TcxTab* source = p.Tabs().Tabs(0);
    TcxTab* dest = p.Tabs().Tabs(2);
    // Kept for its address only. Once the handler has run, it is compared with the recorded
    // notices but never followed.
    TcxTab* deleted = p.Tabs().Tabs(row.Deleted);
    // Makes the source differ from the destination, so a destination that is still visible shows
    // that this value was not copied. It comes before the recorder, so its own notice is not
    // recorded.
    source->SetVisible(false);
    bool asked = false;
    p.OnGetImageIndex = [&](TObject*, int, int&) {
      // The flag is set before the deletion, so any further image-index request, even one raised
      // by the deletion itself, does not delete a second tab.
      if (!std::exchange(asked, true)) p.Tabs().Delete(row.Deleted);
    };
    TTabNotices notices(p.Tabs());
    dest->Assign(*source);
    EXPECT_TRUE(asked);
    EXPECT_EQ(3, p.Tabs().Count());
    EXPECT_EQ(notices.Tabs_.end(), std::find(notices.Tabs_.begin(), notices.Tabs_.end(), deleted))
        << "a notice about the freed tab";
    // The destination can be read only when it was the source that was freed.
    if (row.Deleted != 2) {
      EXPECT_TRUE(dest->Visible()) << "nothing taken from the freed source";
    }
  }
}

TEST_F(TabControl, NewTabButtonAddsAndActivatesUnlessHandled) {
  TTabOwner& owner = Owner({40});
  TcxCustomTabControlProperties& p = owner.Properties();
  std::vector<int> created;
  p.OnNewTabCreate = [&](TObject*, int AIndex) { created.push_back(AIndex); };
  p.NewTabButtonClick();
  EXPECT_EQ(2, p.Tabs().Count());
  EXPECT_EQ(1, p.TabIndex());
  EXPECT_EQ(std::vector{1}, created);
  // A handler that reports the click as handled suppresses the default action, so the tab count
  // stays at 2.
  p.OnNewTabButtonClick = [](TObject*, bool& AHandled) { AHandled = true; };
  p.NewTabButtonClick();
  EXPECT_EQ(2, p.Tabs().Count());
  // A mode of 3 is not accepted and leaves 0, while 1 is stored as given.
  p.SetNewButtonMode(3);
  EXPECT_EQ(0, p.NewButtonMode());
  p.SetNewButtonMode(1);
  EXPECT_EQ(1, p.NewButtonMode());
}

TEST_F(TabControl, NavigatorButtonsFollowTheOptions) {
  struct TRow {
    std::initializer_list<TcxPCOption> Options;
    bool MultiLine, AllFit;
    TcxPCNavigatorButtons Buttons;
  };
  // The arrows need tabs that do not all fit and no pcoNoArrows. The dialog button appears along
  // with the arrows, or alone when pcoAlwaysShowGoDialogButton is added. Multi-line mode gives no
  // buttons at all, even with pcoCloseButton set.
  const TRow rows[] = {
      {{}, false, true, 0},
      {{}, false, false, NavButtons({nbTopLeft, nbBottomRight})},
      {{pcoNoArrows}, false, false, 0},
      {{pcoGoDialog}, false, true, 0},
      {{pcoGoDialog, pcoAlwaysShowGoDialogButton}, false, true, NavButtons({nbGoDialog})},
      {{pcoGoDialog}, false, false, NavButtons({nbTopLeft, nbBottomRight, nbGoDialog})},
      {{pcoCloseButton}, false, true, NavButtons({nbClose})},
      {{pcoCloseButton, pcoGoDialog}, true, false, 0},
  };
  for (const TRow& row : rows) {
    TcxCustomTabControlProperties p(nullptr);
    p.SetOptions(PCOptions(row.Options));
    p.SetMultiLine(row.MultiLine);
    // The pointer difference prints the row's position in the table, as these rows have no name.
    EXPECT_EQ(row.Buttons, p.CalcNavigatorButtons(row.AllFit)) << &row - rows;
  }
}

TEST_F(TabControl, AssignCopiesTheOptionsButNotTheTabs) {
  TTabOwner& owner = Owner({40, 40});
  TcxCustomTabControlProperties& source = owner.Properties();
  source.SetTabPosition(tpRight);
  source.SetAllowTabDragDrop(true);
  source.SetStyle(9);
  source.TabSlants().SetPositions(1u << spRight);
  TcxCustomTabControlProperties copy(nullptr);
  std::vector<TcxCustomTabControlPropertiesChangedType> kinds;
  // Attached before Assign, unlike in the setter table, to show that copying several differing
  // values is announced as one pctHard change.
  copy.OnChanged = [&](TObject*, TcxCustomTabControlPropertiesChangedType AType) { kinds.push_back(AType); };
  copy.Assign(source);
  EXPECT_EQ(tpRight, copy.TabPosition());
  EXPECT_TRUE(copy.AllowTabDragDrop());
  EXPECT_EQ(9, copy.Style());
  EXPECT_EQ(1u << spRight, copy.TabSlants().Positions());
  EXPECT_EQ(0, copy.Tabs().Count());
  EXPECT_EQ(std::vector{pctHard}, kinds);
}

TEST_F(TabControl, PaintDragImageFillsTheDragForm) {
  TTabOwner& owner = Owner({40});
  TcxCustomTabControlProperties& p = owner.Properties();
  TcxDragImage form;
  EXPECT_FALSE(p.PaintDragImage(form));  // no handler, no bitmap
  // The owned drag bitmap: its size, its transparent colour (the bottom-left pixel).
  p.DragImage().SetPixelFormat(TPixelFormat::pf24bit);
  p.DragImage().SetSize(12, 8);
  p.DragImage().Canvas().Brush().SetColor(TColor(0x00FF00));
  p.DragImage().Canvas().FillRect({0, 0, 12, 8});
  p.DragImage().Canvas().Brush().SetColor(TColor(0x0000FF));
  // Covers the top-left 4 by 4 pixels only. Pixel (1, 1) is therefore in the second colour, while
  // (10, 6) and the bottom-left pixel keep the first, which becomes the transparent colour.
  p.DragImage().Canvas().FillRect({0, 0, 4, 4});
  ASSERT_TRUE(p.PaintDragImage(form));
  EXPECT_EQ(0, form.Left());
  EXPECT_EQ(12, form.Width());
  EXPECT_EQ(8, form.Height());
  EXPECT_TRUE(form.Transparent());
  EXPECT_EQ(TColor(0x00FF00), form.TransparentColor());
  EXPECT_EQ(TColor(0x0000FF), GetDragImageCanvas(form).Canvas()->Pixel(1, 1));
  EXPECT_EQ(TColor(0x00FF00), GetDragImageCanvas(form).Canvas()->Pixel(10, 6));
  // A handler that draws wins over the owned bitmap.
  p.OnPaintDragImage = [](TObject*, TBitmap& ABitmap, bool& ADone) {
    ABitmap.SetPixelFormat(TPixelFormat::pf24bit);
    ABitmap.SetSize(5, 3);
    ABitmap.Canvas().Brush().SetColor(TColor(0xFF0000));
    ABitmap.Canvas().FillRect({0, 0, 5, 3});
    // Setting ADone makes the handler's bitmap the one used. The owned 12 by 8 bitmap is still
    // filled, so a size of 5 by 3 shows which of the two was taken.
    ADone = true;
  };
  ASSERT_TRUE(p.PaintDragImage(form));
  EXPECT_EQ(5, form.Width());
  EXPECT_EQ(3, form.Height());
  EXPECT_EQ(TColor(0xFF0000), GetDragImageCanvas(form).Canvas()->Pixel(2, 1));
  form.ShowImage();
  EXPECT_TRUE(form.Showing());
  form.MoveTo({40, 30});
  EXPECT_EQ(40, form.Left());
  form.HideImage();
  EXPECT_FALSE(form.Showing());
}

}  // namespace
}  // namespace tabcontrol_test
