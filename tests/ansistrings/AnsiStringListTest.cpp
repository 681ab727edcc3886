// The ANSI string list: delimited and line texts, sorting and duplicates,
// capacity, index errors, moving owned objects, name-value look-up, change
// notification and byte-exact files. Test strings stay ASCII: the locale
// comparison follows the user's locale.
#include <gtest/gtest.h>

#include "AnsiStringList.h"
#include "support/BoundedList.h"
#include "support/ErrorText.h"
#include "support/TestFolder.h"

#include <cstring>

using namespace tvk;
using testsupport::ErrorText;

namespace {

// Reads through Count and Get of the base class, so one helper serves any of these lists, and a
// whole list can be compared with an expected vector in one step.
std::vector<std::string> All(const TAnsiStrings& s) {
  std::vector<std::string> v;
  for (int i = 0; i < s.Count(); ++i) v.push_back(s.Get(i));
  return v;
}

// Clears first, so a test can refill a list it has already used. Settings such as delimiter and
// separator are not touched here.
void Fill(TAnsiStrings& s, std::initializer_list<const char*> items) {
  s.Clear();
  for (const char* item : items) s.Add(item);
}

TEST(AnsiStrings, DefaultsAppliedWhenFirstRead) {
  TAnsiStringList list;
  EXPECT_EQ(',', list.Delimiter());
  EXPECT_EQ('"', list.QuoteChar());
  EXPECT_EQ('=', list.NameValueSeparator());
  EXPECT_EQ("\r\n", list.LineBreak());
  EXPECT_FALSE(list.StrictDelimiter());
}

TEST(AnsiStrings, DelimitedTextIsWritten) {
  struct Row {
    std::vector<const char*> Items;
    char Delimiter;
    bool Strict;
    const char* Text;
  };
  // Without strict mode a space forces quotes, and a quote inside an item is doubled. A lone empty
  // item becomes a pair of quotes, since an empty text already stands for a list of no items. In
  // strict mode the space in "a b" needs no quotes, but the delimiter in "c;d" still does.
  const Row rows[] = {
      {{"a b", "c", ""}, ',', false, "\"a b\",c,"},
      {{""}, ',', false, "\"\""},
      {{}, ',', false, ""},
      {{"x\"y", "p,q", "tab\there"}, ',', false, "\"x\"\"y\",\"p,q\",\"tab\there\""},
      {{"a b", "c;d"}, ';', true, "a b;\"c;d\""},
  };
  for (const Row& row : rows) {
    TAnsiStringList list;
    for (const char* item : row.Items) list.Add(item);
    list.SetDelimiter(row.Delimiter);
    list.SetStrictDelimiter(row.Strict);
    EXPECT_EQ(row.Text, list.DelimitedText());
  }
}

TEST(AnsiStrings, DelimitedTextIsRead) {
  struct Row {
    const char* Text;
    char Delimiter;
    bool Strict;
    std::vector<std::string> Items;
  };
  // Without strict mode blanks separate items too, and those around a delimiter vanish: " a , b "
  // gives "a" and "b". In strict mode they belong to the item. A delimiter at either end adds an
  // empty item, and a quote left open runs to the end of the text.
  const Row rows[] = {
      {"a,,b", ',', false, {"a", "", "b"}},
      {"a,", ',', false, {"a", ""}},
      {",a", ',', false, {"", "a"}},
      {" a , b ", ',', false, {"a", "b"}},
      {"a b", ',', false, {"a", "b"}},
      {"\"x,y\",z", ',', false, {"x,y", "z"}},
      {"\"a\"\"b\" \"open", ',', false, {"a\"b", "open"}},
      {"a b;c", ';', true, {"a b", "c"}},
      {" a ;", ';', true, {" a ", ""}},
      {"", ',', false, {}},
  };
  for (const Row& row : rows) {
    TAnsiStringList list;
    // Reading must replace this item, not append to it. The last row, an empty text, checks that
    // the list is emptied as well.
    list.Add("old");
    list.SetDelimiter(row.Delimiter);
    list.SetStrictDelimiter(row.Strict);
    list.SetDelimitedText(row.Text);
    EXPECT_EQ(row.Items, All(list)) << row.Text;
  }
}

TEST(AnsiStrings, CommaTextUsesCommaAndDoubleQuoteForTheCallOnly) {
  TAnsiStringList list;
  Fill(list, {"a b", "c"});
  list.SetDelimiter(';');
  list.SetQuoteChar('\'');
  EXPECT_EQ("'a b';c", list.DelimitedText());
  EXPECT_EQ("\"a b\",c", list.CommaText());
  EXPECT_EQ(';', list.Delimiter());
  EXPECT_EQ('\'', list.QuoteChar());
  list.SetCommaText("x,\"y z\"");  // writing sets them for good
  EXPECT_EQ((std::vector<std::string>{"x", "y z"}), All(list));
  EXPECT_EQ(',', list.Delimiter());
  EXPECT_EQ('"', list.QuoteChar());
}

TEST(AnsiStrings, TextIsSplitAtLineBreaks) {
  struct Row {
    const char* LineBreak;
    std::string Text;
    std::vector<std::string> Items;
  };
  // With the default break a lone CR or LF also ends a line, so "a\r\nb\n\r" has three ends: after
  // "a", after "b" and after an empty line. Any other break splits at exactly that string, and an
  // empty one does not split at all. A break at the very end adds no empty item. The zero byte
  // needs an explicit length, or the literal would stop at "a".
  const Row rows[] = {
      {"\r\n", "a\r\nb\n\r", {"a", "b", ""}},
      {"\r\n", "a\rb\r\rc", {"a", "b", "", "c"}},
      {"\r\n", "a\r\n", {"a"}},
      {"\r\n", std::string("a\0b", 3), {std::string("a\0b", 3)}},
      {"\r\n", "", {}},
      {"|", "x|y|", {"x", "y"}},
      {"|", "x||y\r\nz", {"x", "", "y\r\nz"}},
      {"", "a\r\nb", {"a\r\nb"}},
  };
  for (const Row& row : rows) {
    TAnsiStringList list;
    list.SetLineBreak(row.LineBreak);
    list.SetText(row.Text);
    EXPECT_EQ(row.Items, All(list)) << row.Text;
  }
  TAnsiStringList list;
  Fill(list, {"a", "b"});
  EXPECT_EQ("a\r\nb\r\n", list.Text());
  EXPECT_STREQ("a\r\nb\r\n", list.GetText().get());
  // The cast picks the character pointer overload. Null counts as empty text, so the two items
  // above are dropped.
  list.SetText(static_cast<const char*>(nullptr));
  EXPECT_EQ(0, list.Count());
}

TEST(AnsiStringList, SortedListsAndDuplicates) {
  TAnsiStringList ignore;
  // No duplicates mode is set, so this checks the default: a repeated string is dropped and Add
  // returns the index of the one already there.
  ignore.SetSorted(true);
  EXPECT_EQ(0, ignore.Add("x"));
  EXPECT_EQ(0, ignore.Add("X"));  // without regard to case: the same string
  EXPECT_EQ(1, ignore.Count());

  TAnsiStringList refuse;
  refuse.SetDuplicates(TDuplicates::dupError);
  refuse.SetSorted(true);
  refuse.Add("x");
  EXPECT_EQ(L"String list does not allow duplicates", ErrorText([&] { refuse.Add("x"); }));
  EXPECT_EQ(1, refuse.Count());

  TAnsiStringList accept;
  accept.SetDuplicates(TDuplicates::dupAccept);
  accept.SetSorted(true);
  // The list becomes a, four strings equal to "b" apart from case, then c. The equal run fills
  // indexes 1 to 4, so Find must step back to 1, and "bb" belongs at 5, just before "c".
  for (const char* s : {"b", "a", "b", "c", "B", "b"}) accept.Add(s);
  int index = -1;
  EXPECT_TRUE(accept.Find("B", index));
  EXPECT_EQ(1, index);  // the first of the four
  EXPECT_FALSE(accept.Find("bb", index));
  EXPECT_EQ(5, index);  // where it would go
  EXPECT_EQ(1, accept.IndexOf("b"));
  // Insert and Put name a position themselves, which could break the order that Find relies on, so
  // a sorted list refuses both.
  EXPECT_EQ(L"Operation not allowed on sorted list", ErrorText([&] { accept.Insert(0, "z"); }));
  EXPECT_EQ(L"Operation not allowed on sorted list", ErrorText([&] { accept.Put(0, "z"); }));
}

TEST(AnsiStringList, SortingIsTheUnstableQuicksort) {
  TAnsiStringList list;
  Fill(list, {"b1", "a1", "b2", "a2", "b3", "a3"});
  // Only first letters are compared, so the digits show how equal items were moved. A stable sort
  // would give a1, a2, a3, b1, b2, b3; the expected order pins the exact exchanges, and another
  // algorithm or pivot would likely fail here.
  list.CustomSort([](TAnsiStringList& l, int a, int b) { return int(l[a][0]) - int(l[b][0]); });
  EXPECT_EQ((std::vector<std::string>{"a2", "a1", "a3", "b3", "b1", "b2"}), All(list));

  Fill(list, {"pear", "Apple", "fig", "apple2", "10", "9"});
  list.Sort();
  // Items compare as text, so "10" comes before "9", and case does not separate "Apple" from
  // "apple2".
  EXPECT_EQ((std::vector<std::string>{"10", "9", "Apple", "apple2", "fig", "pear"}), All(list));
  list.SetSorted(true);
  list.CustomSort([](TAnsiStringList&, int, int) { return 1; });  // a sorted list is left alone
  EXPECT_EQ("10", list[0]);
}

TEST(AnsiStringList, ASortedListFollowsAChangeOfCase) {
  TAnsiStringList list;
  list.SetDuplicates(TDuplicates::dupAccept);
  list.SetSorted(true);
  for (const char* s : {"b", "A", "a", "B", "c", "C"}) list.Add(s);
  // Strings that were equal until now, such as "A" and "a", become different, so the list has to
  // be sorted again. In the old order a search by the new comparison could miss items.
  list.SetCaseSensitive(true);
  // CompareStringA returns 1 for less, 2 for equal and 3 for greater, so at most CSTR_EQUAL means
  // the pair is in order. Flags of 0 make case count.
  for (int i = 0; i + 1 < list.Count(); ++i)
    EXPECT_LE(CompareStringA(LOCALE_USER_DEFAULT, 0, list[i].c_str(), -1, list[i + 1].c_str(), -1), CSTR_EQUAL)
        << list[i] << " before " << list[i + 1];
  for (int i = 0; i < list.Count(); ++i) {
    int index = -1;
    ASSERT_TRUE(list.Find(list[i], index)) << list[i];
    EXPECT_EQ(list[i], list[index]);
  }
  EXPECT_EQ(-1, list.IndexOf("D"));
}

TEST(AnsiStringList, CapacityGrowsInStepsAndHasALimit) {
  TAnsiStringList list;
  std::vector<int> steps;
  for (int i = 0; i < 80; ++i) {
    list.Add("x");
    if (steps.empty() || steps.back() != list.Capacity()) steps.push_back(list.Capacity());
  }
  // Growth is by 4 up to 12, then by 16 up to 76, then by a quarter: 76 + 19 = 95. It takes more
  // than 76 items to see the last step, hence the 80 additions.
  EXPECT_EQ((std::vector<int>{4, 8, 12, 28, 44, 60, 76, 95}), steps);
  // The list holds 80 strings, so a capacity of 79 would cut one off and is refused. The upper
  // limit is 134217727, one below the value refused next.
  EXPECT_EQ(L"List capacity out of bounds (79)", ErrorText([&] { list.SetCapacity(79); }));
  EXPECT_EQ(L"List capacity out of bounds (134217728)", ErrorText([&] { list.SetCapacity(134217728); }));
  list.SetCapacity(134217727);
  EXPECT_EQ(134217727, list.Capacity());
  list.Clear();
  EXPECT_EQ(0, list.Capacity());
}

TEST(AnsiStringList, IndexErrorsNameTheOffendingIndex) {
  TAnsiStringList list;
  Fill(list, {"a", "b"});
  struct Row {
    std::function<void()> Call;
    const wchar_t* Error;
  };
  // The list has two items. Where both indexes of an Exchange are bad, the first is the one
  // reported, as the row with -1 and 9 shows.
  const Row rows[] = {
      {[&] { list.Get(2); }, L"List index out of bounds (2)"},
      {[&] { list.Objects(-1); }, L"List index out of bounds (-1)"},
      {[&] { list.PutObject(5, nullptr); }, L"List index out of bounds (5)"},
      {[&] { list.Delete(2); }, L"List index out of bounds (2)"},
      {[&] { list.Insert(3, "x"); }, L"List index out of bounds (3)"},
      {[&] { list.Exchange(0, 9); }, L"List index out of bounds (9)"},
      {[&] { list.Exchange(-1, 9); }, L"List index out of bounds (-1)"},
      {[&] { list.Move(0, 2); }, L"List index out of bounds (2)"},
      {[&] { list.Move(3, 0); }, L"List index out of bounds (3)"},
  };
  for (const Row& row : rows) EXPECT_EQ(row.Error, ErrorText(row.Call));
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), All(list));  // failed operations changed nothing
  // An index equal to the count is valid for Insert and appends, whereas Get and Delete refuse it.
  list.Insert(2, "c");
  EXPECT_EQ("c", list[2]);
}

// Global because the destructor has to reach it, so the test sets it to zero before it starts
// counting.
int gFreed = 0;
struct TCounted : TObject {
  explicit TCounted(int value) : Value(value) {}
  ~TCounted() override { ++gFreed; }
  int Value;
};

TEST(AnsiStringList, MovingInAnOwningListMovesTheObject) {
  gFreed = 0;
  {
    // The argument makes the list own its objects: deleting an item, or the list itself, frees
    // them.
    TAnsiStringList list(true);
    for (int i = 0; i < 3; ++i) list.AddObject(std::string(1, char('a' + i)), new TCounted(i));
    // A move done as a delete and an insert would free the owned object on the way. The count must
    // stay at 0 and the object must arrive at index 2 with its string.
    list.Move(0, 2);
    EXPECT_EQ(0, gFreed);
    EXPECT_EQ((std::vector<std::string>{"b", "c", "a"}), All(list));
    EXPECT_EQ(0, static_cast<TCounted*>(list.Objects(2))->Value);
    list.Exchange(0, 2);
    EXPECT_EQ(0, static_cast<TCounted*>(list.Objects(0))->Value);
    list.SetSorted(true);
    EXPECT_EQ(L"Operation not allowed on sorted list", ErrorText([&] { list.Move(0, 1); }));
    // The refusal must come before the item is taken out; otherwise a string and its object would
    // be lost.
    EXPECT_EQ(3, list.Count());
    list.Delete(0);
    EXPECT_EQ(1, gFreed);
  }
  EXPECT_EQ(3, gFreed);  // the rest with the list
}

TEST(AnsiStrings, NamesObjectsAndComparisons) {
  TAnsiStringList list;
  Fill(list, {"a=1", "b", "B=2", "c:3"});
  // Names match without regard to case, and an item lacking the separator has no name. The search
  // for "b" therefore passes index 1 and finds "B=2".
  EXPECT_EQ(2, list.IndexOfName("b"));  // "b" has no separator
  EXPECT_EQ(-1, list.IndexOfName("c"));
  list.SetNameValueSeparator(':');
  EXPECT_EQ(3, list.IndexOfName("C"));
  EXPECT_EQ(1, list.IndexOf(std::wstring_view(L"B")));
  // Lives on the stack, which works because these lists do not own their objects. An owning list
  // would try to delete it.
  TCounted object(0);
  list.PutObject(1, &object);
  EXPECT_EQ(1, list.IndexOfObject(&object));

  TAnsiStringList copy;
  copy.Assign(list);
  EXPECT_TRUE(copy.Equals(list));
  EXPECT_EQ(':', copy.NameValueSeparator());
  EXPECT_EQ(&object, copy.Objects(1));
  copy.Put(1, "B");
  EXPECT_FALSE(copy.Equals(list));  // byte for byte
  copy.AddStrings(list);
  EXPECT_EQ(8, copy.Count());

  std::vector<std::string> walked;
  auto e = list.GetEnumerator();
  while (e.MoveNext()) walked.push_back(e.Current());
  EXPECT_EQ(All(list), walked);
}

// Given itself, AddStrings adds each item that was there when it began,
// once, objects with them; Assign leaves the list as it was.
TEST(AnsiStringList, AListGivenItselfAddsItsItemsOnceAndAssignsNothing) {
  TObject one, two;
  struct Row {
    bool Sorted;
    TDuplicates Mode;
    std::vector<std::string> Expected;
  } rows[] = {
      {false, TDuplicates::dupAccept, {"b", "a", "b", "a"}},
      {true, TDuplicates::dupAccept, {"a", "a", "b", "b"}},
      {true, TDuplicates::dupIgnore, {"a", "b"}},
  };
  for (const Row& row : rows) {
    testsupport::TBoundedList<TAnsiStringList, AnsiString> list;
    list.SetDuplicates(row.Mode);
    list.SetSorted(row.Sorted);
    list.AddObject("b", &two);
    list.AddObject("a", &one);
    // The source grows while it is read. A loop up to the current count would never end in the
    // unsorted case. In the sorted one, adding "a" to a, b gives a, a, b, so index 1 would yield
    // "a" again and "b" would be missed.
    list.AddStrings(list);
    EXPECT_EQ(row.Expected, All(list));
    for (int i = 0; i < list.Count(); ++i) EXPECT_EQ(list.Get(i) == "a" ? &one : &two, list.Objects(i)) << i;
    const std::vector<std::string> added = All(list);
    // Clearing the target before copying would empty the source too, as both are the same list.
    list.Assign(list);
    EXPECT_EQ(added, All(list));
  }
}

TEST(AnsiStringList, ChangesAreAnnouncedOutsideUpdates) {
  // The log and the flag are declared outside the block, so they outlive the list and its handlers
  // can still use them while it is destroyed.
  std::vector<std::string> log;
  bool destroyed = false;
  {
    TAnsiStringList list;
    list.OnChanging = [&](TObject*) { log.push_back(destroyed ? "late" : "changing"); };
    list.OnChange = [&](TObject*) { log.push_back(destroyed ? "late" : "changed"); };
    list.Add("a");
    EXPECT_EQ((std::vector<std::string>{"changing", "changed"}), log);
    log.clear();
    list.BeginUpdate();
    list.Add("b");
    // Updates nest. The outermost BeginUpdate announces the coming change at once, the inner pair
    // stays silent, and the matching outermost EndUpdate reports the change once for everything in
    // between.
    list.BeginUpdate();
    list.SetText("x\r\ny");
    list.EndUpdate();
    EXPECT_EQ((std::vector<std::string>{"changing"}), log);
    list.EndUpdate();
    EXPECT_EQ((std::vector<std::string>{"changing", "changed"}), log);
    log.clear();
    destroyed = true;
  }
  EXPECT_TRUE(log.empty());  // its destruction tells nobody
}

TEST(AnsiStrings, FilesAndStreamsHoldTheBytesAsTheyAre) {
  testsupport::TestFolder folder;
  TAnsiStringList list;
  Fill(list, {"caf\xE9", "b"});
  list.SaveToFile(folder / L"list.txt");
  EXPECT_EQ("caf\xE9\r\nb\r\n", testsupport::ReadAll(folder / L"list.txt"));
  TAnsiStringList loaded;
  loaded.LoadFromFile(folder / L"list.txt", nullptr);
  EXPECT_TRUE(loaded.Equals(list));

  TMemoryStream stream;
  stream.WriteBuffer("skip|x\r\ny", 9);
  // Writing leaves the position at the end. Loading starts at the current position, so 5 skips
  // "skip|" and leaves "x\r\ny".
  stream.SetPosition(5);
  loaded.LoadFromStream(stream);
  EXPECT_EQ((std::vector<std::string>{"x", "y"}), All(loaded));
  TMemoryStream out;
  loaded.SaveToStream(out);
  // Saving ends the last line with a break even though the loaded text had none. The size is
  // passed because the stream's memory holds plain bytes with no promised terminator.
  EXPECT_EQ(std::string("x\r\ny\r\n"), std::string(reinterpret_cast<const char*>(out.Memory()), std::size_t(out.Size())));
  EXPECT_THROW(loaded.LoadFromFile(folder / L"missing.txt"), EFOpenError);
}

// A stream longer than any string holds: a read error, and the list as it
// was; never its first bytes only (a count cut to its low 32 bits).
class TEndlessStream : public TStream {
public:
  // Fills whatever is asked for and never reports an end, so a reader cannot rely on a short read
  // to stop.
  std::size_t Read(void* buffer, std::size_t count) override {
    std::memset(buffer, 'a', count);
    return count;
  }
  std::size_t Write(const void*, std::size_t) override { return 0; }
  // Seeking from the end answers with kSize plus the offset, which is how a caller learns the
  // enormous size.
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override {
    return FPosition = origin == TSeekOrigin::soBeginning ? offset
                     : origin == TSeekOrigin::soCurrent   ? FPosition + offset
                                                          : kSize + offset;
  }
  // The low 32 bits of 2 to the power 62 are all zero, so a size cut to 32 bits would look like an
  // empty stream and load without an error.
  static constexpr std::int64_t kSize = std::int64_t(1) << 62;

private:
  std::int64_t FPosition = 0;
};

TEST(AnsiStrings, AStreamLongerThanAnyStringIsAReadErrorAndKeepsTheList) {
  TAnsiStringList list;
  Fill(list, {"kept"});
  TEndlessStream stream;
  // The size must be refused before the old items are cleared, or "kept" would be gone after the
  // error.
  EXPECT_THROW(list.LoadFromStream(stream), EReadError);
  EXPECT_EQ((std::vector<std::string>{"kept"}), All(list));
}

}  // namespace
