// The sort engine of sibling lists and the node-data map.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "Forms.h"
#include "PublishedTreeList.h"
#include "TreeListHooks.h"
#include "XPTypes.h"

namespace treelist_test {
namespace {

using tvk::TdxTreeListNode;

// Reads one column in list order, so a test can compare a whole order with a literal in a single
// expectation.
std::vector<std::wstring> Texts(const tvk::TdxTreeListNodeList& nodes, int column = 0) {
  std::vector<std::wstring> texts;
  for (const TdxTreeListNode* node : nodes) texts.push_back(node->GetString(column));
  return texts;
}

// Copies the top-level pointers by index as they stand now. A later sort changes the tree's list
// but not this copy, so a test can hold one from before and one from after.
tvk::TdxTreeListNodeList TopLevel(tvk::TdxTreeList& tree) {
  tvk::TdxTreeListNodeList nodes;
  for (int i = 0; i < tree.Count(); ++i) nodes.push_back(tree.GetItem(i));
  return nodes;
}

// Gives the direct children in their current order, also for a collapsed node. WholeTree relies on
// getting one level at a time, since it checks each child's parent.
tvk::TdxTreeListNodeList Children(const TdxTreeListNode* node) {
  tvk::TdxTreeListNodeList nodes;
  node->AddNodesToList(nodes);
  return nodes;
}

TEST(TreeListSorting, LevelMinusOneSortsEveryListAndALevelOnlyItsOwn) {
  TTreeForm form(1);
  TdxTreeListNode* b = form.AddNode({L"b"});
  form.AddNode({L"a"});
  for (const wchar_t* text : {L"z", L"x", L"y"}) form.AddNode({text}, b);  // collapsed children
  // Level 1 means the lists below top-level nodes: b's children become x, y, z while the top level
  // keeps its insertion order b, a.
  form.Tree->SortNodes(1, 0, false);
  EXPECT_EQ((std::vector<std::wstring>{L"b", L"a"}), Texts(TopLevel(*form.Tree)));
  EXPECT_EQ((std::vector<std::wstring>{L"x", L"y", L"z"}), Texts(Children(b)));
  // Descending over all levels. The top level already stands as b, a, so only the children show
  // the reversal here; the ascending call after it then turns the top level too.
  form.Tree->SortNodes(-1, 0, true);
  EXPECT_EQ((std::vector<std::wstring>{L"b", L"a"}), Texts(TopLevel(*form.Tree)));
  EXPECT_EQ((std::vector<std::wstring>{L"z", L"y", L"x"}), Texts(Children(b)));
  form.Tree->SortNodes(-1, 0, false);
  EXPECT_EQ((std::vector<std::wstring>{L"a", L"b"}), Texts(TopLevel(*form.Tree)));
  EXPECT_EQ(0, form.Tree->GetAbsoluteIndex(form.Tree->GetItem(0)));  // the visible list follows
}

TEST(TreeListSorting, TheComparerIsTheEventTheLocaleOrTheDefault) {
  struct Case {
    const char* What;
    bool Event, Ansi;
    std::vector<std::wstring> Expected;
  };
  const Case cases[] = {
      {"default: numbers by value, letters case-blind", false, false, {L"a9", L"a10", L"B", L"c"}},
      {"the event decides (by length, then reversed)", true, false, {L"c", L"B", L"a9", L"a10"}},
      {"the locale's order", false, true, {L"a10", L"a9", L"B", L"c"}},
  };
  for (const Case& c : cases) {
    TTreeForm form(1);
    for (const wchar_t* text : {L"a9", L"c", L"a10", L"B"}) form.AddNode({text});
    if (c.Ansi) form.Tree->SetOptionsEx(form.Tree->OptionsEx() | tvk::OptionBit(tvk::aoAnsiSort));
    if (c.Event)
      form.Tree->OnCompare = [](tvk::TObject*, TdxTreeListNode* n1, TdxTreeListNode* n2, int& compare) {
        std::wstring a = n1->GetString(0), b = n2->GetString(0);
        // A positive answer puts n1 after n2, so longer texts go last. For equal lengths the
        // smaller text answers 1 and goes last: "c" comes before "B" because its code unit is
        // higher, then "a9", then "a10".
        compare = a.size() != b.size() ? int(a.size()) - int(b.size()) : (a < b ? 1 : a > b ? -1 : 0);
      };
    // The counters outlive a single sort, so they are cleared to make the count of one list below
    // belong to this SortNodes call alone.
    tvk::TreeListSortStats() = {};
    form.Tree->SortNodes(0, 0, false);
    EXPECT_EQ(c.Expected, Texts(TopLevel(*form.Tree))) << c.What;
    EXPECT_EQ(1, tvk::TreeListSortStats().ListsSorted);
  }
}

TEST(TreeListSorting, SeveralSortedColumnsChainTheirKeys) {
  TTreeForm form(2);
  form.Tree->SetOptionsEx(form.Tree->OptionsEx() | tvk::OptionBit(tvk::aoMultiSort));
  for (auto [x, y] : {std::pair{L"1", L"b"}, {L"2", L"a"}, {L"1", L"a"}, {L"2", L"b"}}) form.AddNode({x, y});
  // Column 0 ascending is the first key and column 1 descending the second. The rows (1,b), (2,a),
  // (1,a), (2,b) therefore end as (1,b), (1,a), (2,b), (2,a).
  form.Tree->Columns(0)->SetSorted(tvk::csUp);
  form.Tree->Columns(1)->SetSorted(tvk::csDown);
  form.Tree->AddSortedColumn(form.Tree->Columns(0));
  form.Tree->AddSortedColumn(form.Tree->Columns(1));
  form.Tree->SortNodes(0, 1, false);  // the sorted columns replace the column asked for
  EXPECT_EQ((std::vector<std::wstring>{L"1", L"1", L"2", L"2"}), Texts(TopLevel(*form.Tree), 0));
  EXPECT_EQ((std::vector<std::wstring>{L"b", L"a", L"b", L"a"}), Texts(TopLevel(*form.Tree), 1));
}

TEST(TreeListSorting, EqualKeysAreOrderedByTheTextsOfAllColumns) {
  TTreeForm form(2);
  for (auto [key, other] : {std::pair{L"k", L"b"}, {L"k", L"A"}, {L"j", L"z"}, {L"k", L"c"}, {L"k", L"a"}})
    form.AddNode({key, other});
  // Only column 0 is asked for. Row j goes first, and the four rows with key k are told apart by
  // column 1: the two letters a, then b, then c.
  form.Tree->SortNodes(0, 0, false);
  std::vector<std::wstring> others = Texts(TopLevel(*form.Tree), 1);
  EXPECT_EQ(L"z", others[0]);
  // "A" and "a" tie in every text: their order is their addresses', either way round.
  EXPECT_EQ(L"b", others[3]);
  EXPECT_EQ(L"c", others[4]);
  // Compared as a set because positions 1 and 2 may hold the pair in either order.
  EXPECT_EQ((std::set<std::wstring>{L"A", L"a"}), (std::set<std::wstring>{others[1], others[2]}));
}

TEST(TreeListSorting, KeysTheLocaleHoldsEqualLeaveTheOrderToTheNextColumn) {
  // A soft hyphen is ignored by the locale's comparison: the first keys are
  // equal and the second column decides, though the code units differ.
  TTreeForm form(2);
  form.Tree->SetOptionsEx(form.Tree->OptionsEx() | tvk::OptionBit(tvk::aoMultiSort));
  form.AddNode({L"ab", L"2"});
  // Compared by code units, "ab" would come first, as b is below U+00AD, and column 1 would read
  // 2, 1. The expected 1, 2 shows that the first keys tied. The escape takes exactly four hex
  // digits, so the b after it stays a letter.
  form.AddNode({L"a\u00ADb", L"1"});
  form.Tree->Columns(0)->SetSorted(tvk::csUp);
  form.Tree->Columns(1)->SetSorted(tvk::csUp);
  form.Tree->AddSortedColumn(form.Tree->Columns(0));
  form.Tree->AddSortedColumn(form.Tree->Columns(1));
  form.Tree->SortNodes(0, 0, false);
  EXPECT_EQ((std::vector<std::wstring>{L"1", L"2"}), Texts(TopLevel(*form.Tree), 1));
}

// A compare handler decides the order, never the bounds: one answering at random, by turns, or
// calling everything smaller still leaves every node in its list once, at the index it answers to.
TEST(TreeListSorting, ACompareHandlerThatIsNoOrderKeepsEveryNodeOnce) {
  constexpr int kNodes = 2000;
  // Both values lie outside -1 to 1, so one loop variable can carry either a mode or a constant
  // answer.
  constexpr int kRandom = 2, kByTurns = 3;  // greater, smaller, greater, ... whatever is asked
  for (int answer : {kByTurns, kRandom, -1, 1}) {
    SCOPED_TRACE(testing::Message() << "answer " << answer);
    TTreeForm form(1);
    for (int i = 0; i < kNodes; ++i) form.AddNode({std::to_wstring(i)});
    const tvk::TdxTreeListNodeList nodes = TopLevel(*form.Tree);
    const std::set<TdxTreeListNode*> before(nodes.begin(), nodes.end());
    std::uint32_t seed = 5;
    form.Tree->OnCompare = [&](tvk::TObject*, TdxTreeListNode*, TdxTreeListNode*, int& compare) {
      // Unsigned arithmetic wraps, which the generator needs. Multiplier and increment are both
      // odd, so the lowest bit flips at every step: from seed 5 the first result is even and
      // answers 1, the next is odd and answers -1. The random mode takes higher bits, as the
      // lowest one only alternates.
      seed = seed * 1103515245u + 12345u;
      compare = answer == kRandom ? int((seed >> 16) % 3) - 1 : answer == kByTurns ? (seed & 1 ? -1 : 1) : answer;
    };
    form.Tree->SortNodes(0, 0, false);
    const tvk::TdxTreeListNodeList after = TopLevel(*form.Tree);
    // Stops the test on a wrong size, since the loop below indexes up to kNodes. Together with the
    // equal sets it also rules out duplicates: 2000 entries covering 2000 different nodes.
    ASSERT_EQ(std::size_t(kNodes), after.size());
    EXPECT_EQ(before, std::set<TdxTreeListNode*>(after.begin(), after.end()));
    for (int i = 0; i < kNodes; ++i) ASSERT_EQ(i, after[std::size_t(i)]->Index());
  }
}

// The nodes of the tree, each list walked once, parents first; empty when a node stands in
// two lists, under another parent than its list's, or at another index than its place.
std::vector<TdxTreeListNode*> WholeTree(tvk::TdxTreeList& tree) {
  std::vector<TdxTreeListNode*> seen;
  // A stack of lists still to walk, each paired with the parent its nodes must name; null stands
  // for the top level.
  std::vector<std::pair<TdxTreeListNode*, tvk::TdxTreeListNodeList>> lists{{nullptr, TopLevel(tree)}};
  while (!lists.empty()) {
    // The entry is moved out before pop_back destroys it, and before new pushes can reallocate the
    // stack.
    auto [parent, nodes] = std::move(lists.back());
    lists.pop_back();
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      TdxTreeListNode* node = nodes[i];
      // The search through the nodes seen also ends the walk if the links form a cycle, because a
      // node met again returns at once. It is linear for each node, which suits small trees.
      if (std::find(seen.begin(), seen.end(), node) != seen.end() || node->Parent() != parent ||
          node->Index() != int(i))
        return {};
      seen.push_back(node);
      lists.push_back({node, Children(node)});
    }
  }
  return seen;
}

// A compare handler that moves or adds nodes, the first time it compares two nodes of a list:
// the sort ends there, without another comparison and without writing back an order, and
// leaves the tree as the handler made it, every node in one list.
TEST(TreeListSorting, ACompareHandlerThatChangesTheListsEndsTheSort) {
  struct TCase {
    const char* What;
    bool Children;  // the handler acts on the first comparison of children, else of top-level nodes
    int Added;      // nodes the handler adds
    // A plain function pointer, so the lambdas below capture nothing and reach the tree through
    // form.
    void (*Change)(TTreeForm& form, TdxTreeListNode* n1, TdxTreeListNode* n2);
  };
  const TCase cases[] = {
      {"a node of the list moved under its sibling", false, 0,
       [](TTreeForm&, TdxTreeListNode* n1, TdxTreeListNode* n2) { n1->MoveTo(n2, tvk::natlAddChild); }},
      {"a node added to the list", false, 1,
       [](TTreeForm& form, TdxTreeListNode*, TdxTreeListNode*) { form.AddNode({L"n"}); }},
      {"the children of a list still waiting moved to the list", true, 0,
       [](TTreeForm& form, TdxTreeListNode* n1, TdxTreeListNode*) {
         TdxTreeListNode* sorting = n1->Parent();
         // Picks whichever of the first two top-level nodes is not the one being sorted. The loop
         // ends because each move takes one child away from the waiting node.
         TdxTreeListNode* waiting = form.Tree->GetItem(form.Tree->GetItem(0) == sorting ? 1 : 0);
         while (waiting->Count() > 0) waiting->GetFirstChild()->MoveTo(sorting, tvk::natlAddChild);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TTreeForm form(1);
    for (const wchar_t* top : {L"q", L"p", L"r"}) {
      TdxTreeListNode* parent = form.AddNode({top});
      for (const wchar_t* text : {L"c", L"a", L"b"}) form.AddNode({text}, parent);
    }
    // Three top-level nodes with three children each make 12. A broken tree gives 0 in the later
    // call, so it can't match.
    const std::size_t nodes = WholeTree(*form.Tree).size();
    int changes = 0, afterChange = 0;
    form.Tree->OnCompare = [&](tvk::TObject*, TdxTreeListNode* n1, TdxTreeListNode* n2, int& compare) {
      compare = n1->GetString(0) < n2->GetString(0) ? -1 : 1;
      // Any comparison after the change is only counted and must not change the tree again.
      if (changes > 0) {
        ++afterChange;
        return;
      }
      // A top-level node has a null parent, so this lets comparisons of the other level pass until
      // the wanted kind comes up.
      if ((n1->Parent() != nullptr) != c.Children) return;
      // Counted before the change runs, so a comparison raised from within it would already count
      // as one after the change.
      ++changes;
      c.Change(form, n1, n2);
    };
    form.Tree->SortNodes(-1, 0, false);
    EXPECT_EQ(1, changes);
    EXPECT_EQ(0, afterChange) << "compared on after the lists changed";
    EXPECT_EQ(nodes + std::size_t(c.Added), WholeTree(*form.Tree).size()) << "every node in one list, once";
  }
}

TEST(TreeListSorting, AListOfNNodesTakesAboutNLog2NComparisons) {
  TTreeForm form(1);
  constexpr int kNodes = 600;
  std::uint32_t seed = 7;
  for (int i = 0; i < kNodes; ++i) {
    seed = seed * 1103515245u + 12345u;
    // 600 nodes share at most 200 different keys, so the sort meets many ties.
    form.AddNode({L"key " + std::to_wstring((seed >> 8) % 200)});
  }
  tvk::TreeListSortStats() = {};
  form.Tree->SortNodes(0, 0, false);
  const double nlogn = kNodes * std::log2(double(kNodes));
  // For 600 nodes the limit is about 6,900 comparisons, while comparing every pair would take
  // 179,700.
  EXPECT_LE(double(tvk::TreeListSortStats().Comparisons), 1.25 * nlogn);
  std::vector<std::wstring> texts = Texts(TopLevel(*form.Tree));
  // The predicate is strict, so neighbours with equal keys pass and only a real inversion fails.
  EXPECT_TRUE(std::is_sorted(texts.begin(), texts.end(), [](const std::wstring& a, const std::wstring& b) {
    return tvk::AlphaNumericCompareText(a, b) < 0;
  }));
}

TEST(TreeListSorting, TheHourglassShowsDuringASortAndComesBackAfterAnError) {
  TTreeForm form(1);
  for (const wchar_t* text : {L"c", L"a", L"b"}) form.AddNode({text});
  form.Tree->SetOptionsEx(form.Tree->OptionsEx() | tvk::OptionBit(tvk::aoShowHourGlass));
  // A cursor other than the default, so that restoring the earlier one can be told from resetting
  // to the default.
  tvk::Screen().SetCursor(tvk::crHandPoint);
  tvk::TCursor during = tvk::crDefault;
  int before = 0;
  form.Tree->OnBeforeSort = [&](tvk::TObject*) { ++before; };
  form.Tree->OnCompare = [&](tvk::TObject*, TdxTreeListNode*, TdxTreeListNode*, int&) {
    during = tvk::Screen().Cursor();
    // Thrown from the first comparison, which leaves the sort halfway. The cursor must still come
    // back and the list must keep its insertion order.
    throw tvk::Exception(L"compare failed");
  };
  EXPECT_THROW(form.Tree->SortNodes(-1, 0, false), tvk::Exception);
  EXPECT_EQ(tvk::crHourGlass, during);
  EXPECT_EQ(1, before);
  EXPECT_EQ(tvk::crHandPoint, tvk::Screen().Cursor());
  EXPECT_EQ((std::vector<std::wstring>{L"c", L"a", L"b"}), Texts(TopLevel(*form.Tree)));  // nothing lost
  // The screen object is shared with other tests, so the cursor is put back.
  tvk::Screen().SetCursor(tvk::crDefault);
}

TEST(TreeListNodeData, RemovingAReferenceClearsEveryCarrierWithOrWithoutTheMap) {
  for (bool track : {true, false}) {
    TTreeForm form(1);
    form.Tree->SetTrackNodeData(track);
    // Only the addresses serve as node data; the values are never read.
    int shared = 0, other = 0;
    TdxTreeListNode* a = form.AddNode({L"a"});
    // A child of a, so the removal has to reach below the top level as well.
    TdxTreeListNode* b = form.AddNode({L"b"}, a);
    TdxTreeListNode* c = form.AddNode({L"c"});
    a->SetData(&shared);
    b->SetData(&shared);
    c->SetData(&other);
    // Without tracking the lookup finds nothing although two nodes carry the pointer, so the
    // removal below can't depend on this lookup.
    EXPECT_EQ(track ? 2u : 0u, form.Tree->NodesByData(&shared).size());
    form.Tree->RemoveTreeNodeDataReference(&shared);
    EXPECT_EQ(nullptr, a->Data()) << track;
    EXPECT_EQ(nullptr, b->Data()) << track;
    EXPECT_EQ(&other, c->Data()) << track;
    EXPECT_TRUE(form.Tree->NodesByData(&shared).empty());
  }
}

TEST(TreeListNodeData, AFreedNodeLeavesTheMap) {
  TTreeForm form(1);
  form.Tree->SetTrackNodeData(true);
  int value = 0;
  TdxTreeListNode* a = form.AddNode({L"a"});
  TdxTreeListNode* b = form.AddNode({L"b"});
  a->SetData(&value);
  b->SetData(&value);
  b->SetData(&value);  // once only
  EXPECT_EQ(2u, form.Tree->NodesByData(&value).size());
  // Deleting the node must take its own entry out. Otherwise the map would keep a dangling pointer
  // beside b.
  delete a;
  EXPECT_EQ((tvk::TdxTreeListNodeList{b}), form.Tree->NodesByData(&value));
  // Setting null withdraws b from the old key, and with its last carrier gone the lookup is empty.
  b->SetData(nullptr);
  EXPECT_TRUE(form.Tree->NodesByData(&value).empty());
  EXPECT_TRUE(form.Tree->NodesByData(nullptr).empty());  // a null pointer is no key
}

}  // namespace
}  // namespace treelist_test
