// String lists and object lists: order, case, duplicates, objects that travel
// with their strings, ownership of items, and index errors.
#include <gtest/gtest.h>

#include "Lists.h"
#include "support/BoundedList.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using namespace tvk;

namespace {

int gFreed = 0;
struct TCounted : TObject {
  explicit TCounted(int v = 0) : Value(v) {}
  ~TCounted() override { ++gFreed; }
  int Value;
};

std::vector<std::wstring> All(const TStrings& s) {
  std::vector<std::wstring> v;
  for (int i = 0; i < s.Count(); ++i) v.push_back(s.Get(i));
  return v;
}

TEST(StringList, UnsortedKeepsOrderAndFindsWithoutRegardToCase) {
  TStringList list;
  EXPECT_EQ(0, list.Add(L"Zeta"));
  EXPECT_EQ(1, list.Add(L"alpha"));
  EXPECT_EQ(2, list.Add(L"ALPHA"));
  EXPECT_EQ(1, list.IndexOf(L"Alpha"));  // the first equal one
  EXPECT_EQ(-1, list.IndexOf(L"alph"));
  list.SetCaseSensitive(true);
  EXPECT_EQ(2, list.IndexOf(L"ALPHA"));
  EXPECT_EQ(-1, list.IndexOf(L"Alpha"));
}

TEST(StringList, SortedDuplicatesAreIgnoredAcceptedOrRefused) {
  struct Row {
    TDuplicates Mode;
    std::vector<std::wstring> Expected;
    bool Raises;
  };
  for (const Row& row : {Row{TDuplicates::dupIgnore, {L"apple", L"Banana"}, false},
                         Row{TDuplicates::dupAccept, {L"APPLE", L"apple", L"Banana"}, false},
                         Row{TDuplicates::dupError, {L"apple", L"Banana"}, true}}) {
    TStringList list;
    list.SetDuplicates(row.Mode);
    list.SetSorted(true);
    list.Add(L"Banana");
    list.Add(L"apple");
    if (row.Raises) {
      EXPECT_THROW(list.Add(L"APPLE"), EStringListError);
    } else {
      int index = list.Add(L"APPLE");
      EXPECT_EQ(0, index);  // where the equal entry stands (an accepted duplicate goes before it)
    }
    EXPECT_EQ(row.Expected, All(list));
  }
}

TEST(StringList, SortedOrderIgnoresCaseAndIsNotTheLocales) {
  TStringList list;
  list.SetSorted(true);
  for (const wchar_t* s : {L"beta", L"Alpha", L"_under", L"a1", L"Zulu"}) list.Add(s);
  // Ordinal upper-case mapping: "_" (0x5F) sorts after letters, digits before them.
  EXPECT_EQ((std::vector<std::wstring>{L"a1", L"Alpha", L"beta", L"Zulu", L"_under"}), All(list));
  int index = -1;
  EXPECT_TRUE(list.Find(L"ZULU", index));
  EXPECT_EQ(3, index);
  EXPECT_FALSE(list.Find(L"c", index));
  EXPECT_EQ(3, index);  // where it would go
  EXPECT_THROW(list.Insert(0, L"x"), EStringListError);
  EXPECT_THROW(list.Put(0, L"x"), EStringListError);
}

TEST(StringList, ObjectsTravelWithTheirStringsAndOwnedOnesAreFreed) {
  gFreed = 0;
  {
    TStringList list;
    list.SetOwnsObjects(true);
    list.AddObject(L"b", new TCounted(2));
    list.AddObject(L"a", new TCounted(1));
    list.AddObject(L"c", new TCounted(3));
    list.SetSorted(true);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(i + 1, static_cast<TCounted*>(list.Objects(i))->Value);
    list.Delete(0);
    EXPECT_EQ(1, gFreed);
  }
  EXPECT_EQ(3, gFreed);
  TStringList unowned;
  TCounted kept;
  unowned.AddObject(L"x", &kept);
  unowned.Clear();
  EXPECT_EQ(3, gFreed);
}

TEST(StringList, IndexOutsideTheListRaisesWithTheIndex) {
  TStringList list;
  list.Add(L"one");
  try {
    list.Get(1);
    FAIL();
  } catch (const EStringListError& e) {
    EXPECT_EQ(L"List index out of bounds (1)", e.Message());
  }
  EXPECT_THROW(list.Delete(-1), EStringListError);
  EXPECT_THROW(list.Objects(5), EStringListError);
}

TEST(StringList, TextValuesAndChangeNotification) {
  TStringList list;
  int changes = 0;
  list.OnChange = [&](TObject*) { ++changes; };
  list.SetText(L"Name=Value\r\nEmpty=\nplain\rlast");
  EXPECT_EQ(1, changes);  // one notification for the whole update
  EXPECT_EQ((std::vector<std::wstring>{L"Name=Value", L"Empty=", L"plain", L"last"}), All(list));
  EXPECT_EQ(L"Value", list.Values(L"NAME"));
  EXPECT_EQ(L"", list.Values(L"plain"));
  EXPECT_EQ(1, list.IndexOfName(L"empty"));
  EXPECT_EQ(L"Name=Value\r\nEmpty=\r\nplain\r\nlast\r\n", list.Text());
}

// Given itself, AddStrings adds each item that was there when it began,
// once, objects with them; Assign leaves the list as it was.
TEST(StringList, AListGivenItselfAddsItsItemsOnceAndAssignsNothing) {
  TCounted one(1), two(2);
  struct Row {
    bool Sorted;
    TDuplicates Mode;
    std::vector<std::wstring> Expected;
  } rows[] = {
      {false, TDuplicates::dupAccept, {L"b", L"a", L"b", L"a"}},
      {true, TDuplicates::dupAccept, {L"a", L"a", L"b", L"b"}},
      {true, TDuplicates::dupIgnore, {L"a", L"b"}},
  };
  for (const Row& row : rows) {
    testsupport::TBoundedList<TStringList, WideString> list;
    list.SetDuplicates(row.Mode);
    list.SetSorted(row.Sorted);
    list.AddObject(L"b", &two);
    list.AddObject(L"a", &one);
    list.AddStrings(list);
    EXPECT_EQ(row.Expected, All(list));
    for (int i = 0; i < list.Count(); ++i) EXPECT_EQ(list.Get(i) == L"a" ? &one : &two, list.Objects(i)) << i;
    const std::vector<std::wstring> added = All(list);
    list.Assign(list);
    EXPECT_EQ(added, All(list));
  }
}

// An add that raises (a refused duplicate, an index outside the list) ends
// the operation, and its update is closed: the next change is announced.
TEST(StringList, AnUpdateClosesWhenTheWorkInsideRaises) {
  TStringList source;
  source.SetText(L"c\r\na");
  const std::function<void(TStringList&)> raising[] = {
      [&](TStringList& l) { l.AddStrings(source); },
      [](TStringList& l) { l.SetText(L"x\r\nx"); },
      [](TStringList& l) { l.SetCommaText(L"x,x"); },
      [](TStringList& l) { l.InsertObject(0, L"a", nullptr); },
      [](TStringList& l) { l.Move(0, 5); },
  };
  for (std::size_t k = 0; k < std::size(raising); ++k) {
    SCOPED_TRACE(k);
    TStringList list;
    list.SetDuplicates(TDuplicates::dupError);
    list.SetSorted(true);
    list.Add(L"a");
    int changes = 0;
    list.OnChange = [&](TObject*) { ++changes; };
    EXPECT_THROW(raising[k](list), EStringListError);
    changes = 0;
    list.Add(L"z");
    EXPECT_EQ(1, changes);
  }
}

// A list that records the hooks a list box's item list overrides.
class TWatchedList : public TStringList {
public:
  std::vector<std::wstring> Log;

protected:
  void InsertItem(int index, const WideString& s, TObject* object) override {
    Log.push_back(L"insert " + std::to_wstring(index) + L" " + s);
    TStringList::InsertItem(index, s, object);
  }
  void SetUpdateState(bool updating) override { Log.push_back(updating ? L"updating" : L"updated"); }
};

TEST(StringList, EveryInsertAndTheOuterUpdateReachTheHooks) {
  TWatchedList list;
  list.Add(L"b");
  list.Insert(0, L"a");
  list.SetSorted(true);
  list.Add(L"ab");  // in order: between the two
  EXPECT_EQ((std::vector<std::wstring>{L"insert 0 b", L"insert 0 a", L"insert 1 ab"}), list.Log);
  list.Log.clear();
  list.OnChange = [&](TObject*) { list.Log.push_back(L"change"); };
  list.BeginUpdate();
  list.BeginUpdate();
  list.Add(L"c");
  list.EndUpdate();
  list.EndUpdate();
  EXPECT_EQ((std::vector<std::wstring>{L"updating", L"insert 3 c", L"updated", L"change"}), list.Log);
}

// A program's comparer decides the order, never the bounds: one that answers at random, or that
// calls everything smaller, still leaves every item in the list once; an honest one gets a stable
// order.
std::uint32_t gCompareSeed = 1;
int RandomAnswer() {
  gCompareSeed = gCompareSeed * 1103515245u + 12345u;
  return int((gCompareSeed >> 16) % 3) - 1;
}

TEST(ListSorts, AComparerThatIsNoOrderKeepsEveryItemOnceAndAnOrderSortsStably) {
  constexpr int kItems = 2000;
  struct TCase {
    const char* Name;
    int (*ListCompare)(const void*, const void*);
    int (*StringsCompare)(const TStringList&, int, int);
  };
  const TCase cases[] = {
      {"random", [](const void*, const void*) { return RandomAnswer(); },
       [](const TStringList&, int, int) { return RandomAnswer(); }},
      {"always smaller", [](const void*, const void*) { return -1; }, [](const TStringList&, int, int) { return -1; }},
      {"always greater", [](const void*, const void*) { return 1; }, [](const TStringList&, int, int) { return 1; }},
  };
  std::vector<int> values(kItems);
  for (int i = 0; i < kItems; ++i) values[std::size_t(i)] = i;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    gCompareSeed = 1;
    TList list;
    for (int& v : values) list.Add(&v);
    list.Sort(c.ListCompare);
    std::vector<int*> expected, seen;
    for (int& v : values) expected.push_back(&v);
    for (int i = 0; i < list.Count(); ++i) seen.push_back(static_cast<int*>(list.Items(i)));
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(expected, seen);

    TStringList strings;
    for (int i = 0; i < kItems; ++i) strings.Add(std::to_wstring(i));
    strings.CustomSort(c.StringsCompare);
    std::vector<int> texts;
    for (int i = 0; i < strings.Count(); ++i) texts.push_back(std::stoi(strings.Get(i)));
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(values, texts);
  }

  // Keys 0..9 in a scrambled order: sorted by key, equal keys keep the order they had.
  std::vector<int> keyed(kItems);
  for (int i = 0; i < kItems; ++i) keyed[std::size_t(i)] = (i * 7919) % kItems;
  TList list;
  for (int& v : keyed) list.Add(&v);
  list.Sort([](const void* a, const void* b) {
    return *static_cast<const int*>(a) % 10 - *static_cast<const int*>(b) % 10;
  });
  for (int i = 1; i < list.Count(); ++i) {
    const int* a = static_cast<const int*>(list.Items(i - 1));
    const int* b = static_cast<const int*>(list.Items(i));
    ASSERT_TRUE(*a % 10 < *b % 10 || (*a % 10 == *b % 10 && a < b)) << "at " << i;
  }
}

// A program's comparison that raises part way through a sort: the error goes
// on, and the list holds every string it held, each with its object, in some
// order. Sorting again after it heals sorts them.
TEST(ListSorts, AComparisonThatRaisesMidSortLosesNoItem) {
  struct TRaisingList : TStringList {
    mutable int ComparesLeft = -1;  // below 0: never raises
    int CompareStrings(std::wstring_view a, std::wstring_view b) const override {
      if (ComparesLeft == 0) throw Exception(L"comparison failed");
      if (ComparesLeft > 0) --ComparesLeft;
      return TStringList::CompareStrings(a, b);
    }
  };
  const std::vector<std::wstring> words{L"delta", L"alpha", L"hotel", L"charlie", L"echo",
                                        L"bravo", L"golf",  L"india", L"foxtrot"};
  std::vector<TCounted> objects(words.size());
  // Raising at the first comparison, at one inside a merge, and at the last pass's.
  for (const int after : {0, 3, 7, 12}) {
    SCOPED_TRACE(testing::Message() << "raises after " << after << " comparisons");
    TRaisingList list;
    for (std::size_t i = 0; i < words.size(); ++i) list.AddObject(words[i], &objects[i]);
    list.ComparesLeft = after;
    EXPECT_THROW(list.SetSorted(true), Exception);
    EXPECT_FALSE(list.Sorted());
    std::vector<std::wstring> held = All(list), expected = words;
    std::sort(held.begin(), held.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, held);
    for (int i = 0; i < list.Count(); ++i) {
      const auto at = std::find(words.begin(), words.end(), list.Get(i)) - words.begin();
      EXPECT_EQ(&objects[std::size_t(at)], list.Objects(i)) << "the object of " << testing::PrintToString(list.Get(i));
    }
    list.ComparesLeft = -1;
    list.SetSorted(true);
    EXPECT_EQ(expected, All(list));
  }
}

TEST(ObjectList, OwnsItsItemsUnlessExtracted) {
  gFreed = 0;
  auto* kept = new TCounted;
  {
    TObjectList list;
    list.Add(new TCounted);
    list.Add(kept);
    list.Add(new TCounted);
    list.Delete(0);
    EXPECT_EQ(1, gFreed);
    EXPECT_EQ(kept, list.Extract(kept));
    EXPECT_EQ(1, gFreed);
    EXPECT_THROW(list.Items(1), EListError);
  }
  EXPECT_EQ(2, gFreed);
  delete kept;
  TObjectList notOwning(false);
  TCounted local;
  notOwning.Add(&local);
  notOwning.Clear();
  EXPECT_EQ(3, gFreed);
}

}  // namespace
