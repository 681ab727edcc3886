/*
 * Lists of pointers and of strings. TList reports non-null pointers that enter or leave to the
 * virtual Notify, through which TObjectList frees the objects it owns. TStrings builds its
 * searches, text forms and bulk changes on virtual methods such as Get, Insert and Delete, which
 * TStringList supplies over a vector of text and object pairs. Changes to the strings end in
 * Changed, which calls OnChange only outside BeginUpdate and EndUpdate. A sorted TStringList is
 * searched by halving, so it refuses Put, Insert and CustomSort.
 */
#include "Lists.h"

#include <windows.h>

#include <algorithm>

#include "Sorts.h"
#include "Streams.h"

namespace tvk {

namespace {

// Puts the index in place of the first "%d", so index 7 reads "List index out of bounds (7)"; a
// text without "%d" stays as it is.
WideString IndexText(const wchar_t* text, int index) {
  WideString s(text);
  std::size_t p = s.find(L"%d");
  if (p != WideString::npos) s.replace(p, 2, std::to_wstring(index));
  return s;
}

constexpr const wchar_t* kListIndexError = L"List index out of bounds (%d)";

}  // namespace

// Negative, zero or positive as a sorts before, with or after b. The comparison is by character
// code, not by the user's language, so an order made with it is the same on every machine. The
// lengths are passed, so the views need no terminating null.
int CompareTextOrdinal(std::wstring_view a, std::wstring_view b, bool ignoreCase) {
  int r = CompareStringOrdinal(a.data(), int(a.size()), b.data(), int(b.size()), ignoreCase ? TRUE : FALSE);
  return r - CSTR_EQUAL;  // CSTR_LESS_THAN, CSTR_EQUAL, CSTR_GREATER_THAN are 1, 2, 3
}

// ---- TList

TList::~TList() { Clear(); }

// Limit is the first index refused: Count() for an item that must exist, Count() + 1 where the end
// is a valid place to insert.
void TList::CheckIndex(int index, int limit) const {
  if (index < 0 || index >= limit) throw EListError(IndexText(kListIndexError, index));
}

void* TList::Items(int index) const {
  CheckIndex(index, Count());
  return FItems[std::size_t(index)];
}

void TList::SetItem(int index, void* item) {
  CheckIndex(index, Count());
  void* old = FItems[std::size_t(index)];
  // Without this test an owning list would free the very object it goes on holding.
  if (old == item) return;
  FItems[std::size_t(index)] = item;
  // The slot already holds the new item when the old one is reported, so a Notify that looks at
  // the list does not meet a freed object there.
  if (old) Notify(old, TListNotification::lnDeleted);
  if (item) Notify(item, TListNotification::lnAdded);
}

int TList::Add(void* item) {
  FItems.push_back(item);
  if (item) Notify(item, TListNotification::lnAdded);
  return Count() - 1;
}

void TList::Insert(int index, void* item) {
  CheckIndex(index, Count() + 1);
  FItems.insert(FItems.begin() + index, item);
  if (item) Notify(item, TListNotification::lnAdded);
}

void TList::Delete(int index) {
  CheckIndex(index, Count());
  void* item = FItems[std::size_t(index)];
  // Taken out before Notify, which may free the item; the list then no longer refers to it.
  FItems.erase(FItems.begin() + index);
  if (item) Notify(item, TListNotification::lnDeleted);
}

// Removes the first match only and answers the index it had, or -1 when it is not in the list.
int TList::Remove(void* item) {
  int index = IndexOf(item);
  if (index >= 0) Delete(index);
  return index;
}

// Takes the item out without freeing it: lnExtracted is not the action TObjectList deletes on, so
// the object passes to the caller. Null when the item is not in the list.
void* TList::Extract(void* item) {
  int index = IndexOf(item);
  if (index < 0) return nullptr;
  FItems.erase(FItems.begin() + index);
  if (item) Notify(item, TListNotification::lnExtracted);
  return item;
}

int TList::IndexOf(const void* item) const {
  auto it = std::find(FItems.begin(), FItems.end(), item);
  return it == FItems.end() ? -1 : int(it - FItems.begin());
}

void TList::Exchange(int a, int b) {
  CheckIndex(a, Count());
  CheckIndex(b, Count());
  std::swap(FItems[std::size_t(a)], FItems[std::size_t(b)]);
}

// To is the index the item has afterwards: moving 0 to 2 in A, B, C, D gives B, C, A, D. After the
// erase the largest allowed To is the end of the vector, still a valid place to insert. Notify is
// not called, since nothing enters or leaves.
void TList::Move(int from, int to) {
  if (from == to) return;
  CheckIndex(from, Count());
  CheckIndex(to, Count());
  void* item = FItems[std::size_t(from)];
  FItems.erase(FItems.begin() + from);
  FItems.insert(FItems.begin() + to, item);
}

void TList::Clear() {
  // Last first, so that a Notify that looks at the list sees it consistent.
  while (!FItems.empty()) Delete(Count() - 1);
}

// Compare gets the stored pointers themselves, not pointers to the slots as with qsort. Items that
// compare equal keep their order.
void TList::Sort(int (*compare)(const void*, const void*)) {
  StableMergeSort(FItems, [&](void* a, void* b) { return compare(a, b) < 0; });
}

void TList::Notify(void*, TListNotification) {}

// ---- TObjectList

TObjectList::~TObjectList() { Clear(); }

// Frees on lnDeleted alone. The destructor of TObjectList calls Clear itself because this override
// is no longer reached from the destructor of TList, whose own Clear would free nothing.
void TObjectList::Notify(void* item, TListNotification action) {
  if (FOwnsObjects && action == TListNotification::lnDeleted) delete static_cast<TObject*>(item);
}

// ---- TStrings

void TStrings::Error(const wchar_t* text, int index) const { throw EStringListError(IndexText(text, index)); }

void TStrings::Put(int index, const WideString& s) {
  // Read before Delete, so that the object stays with the index when the text is replaced.
  TObject* object = Objects(index);
  Delete(index);
  InsertObject(index, s, object);
}

// The base stores no objects: reads give null and writes are dropped unless a descendant overrides
// both.
TObject* TStrings::Objects(int) const { return nullptr; }
void TStrings::PutObject(int, TObject*) {}

// Two steps, text and then object, held in one update so that OnChange does not run between them.
void TStrings::InsertObject(int index, const WideString& s, TObject* object) {
  WithinUpdate(*this, [&] {
    Insert(index, s);
    PutObject(index, object);
  });
}

int TStrings::Add(const WideString& s) { return AddObject(s, nullptr); }

int TStrings::AddObject(const WideString& s, TObject* object) {
  int index = Count();
  InsertObject(index, s, object);
  return index;
}

void TStrings::AddStrings(const TStrings& strings) {
  WithinUpdate(*this, [&] { AddListItems(*this, strings); });
}

int TStrings::IndexOf(std::wstring_view s) const {
  for (int i = 0; i < Count(); ++i)
    if (CompareStrings(Get(i), s) == 0) return i;
  return -1;
}

int TStrings::IndexOfObject(const TObject* object) const {
  for (int i = 0; i < Count(); ++i)
    if (Objects(i) == object) return i;
  return -1;
}

void TStrings::Exchange(int a, int b) {
  WithinUpdate(*this, [&] { ExchangeListItems(*this, a, b); });
}

void TStrings::Move(int from, int to) {
  if (from == to) return;
  WithinUpdate(*this, [&] {
    WideString s = Get(from);
    TObject* object = Objects(from);
    Delete(from);
    InsertObject(to, s, object);
  });
}

// The part before the first '=', or an empty text when the string has none.
WideString TStrings::Names(int index) const {
  WideString s = Get(index);
  std::size_t p = s.find(L'=');
  return p == WideString::npos ? WideString() : s.substr(0, p);
}

// Strings without '=' are passed over, so a string that is just the name does not match.
int TStrings::IndexOfName(std::wstring_view name) const {
  for (int i = 0; i < Count(); ++i) {
    WideString s = Get(i);
    std::size_t p = s.find(L'=');
    if (p != WideString::npos && CompareStrings(std::wstring_view(s).substr(0, p), name) == 0) return i;
  }
  return -1;
}

WideString TStrings::Values(std::wstring_view name) const {
  int i = IndexOfName(name);
  if (i < 0) return {};
  WideString s = Get(i);
  // IndexOfName has made sure of the '='. The cut is at the first one, so "a=b=c" gives "b=c".
  return s.substr(s.find(L'=') + 1);
}

// The last string gets a line break too; SetTextStr adds no empty string for it, so the text reads
// back as the same list.
WideString TStrings::GetTextStr() const {
  WideString text;
  for (int i = 0; i < Count(); ++i) text += Get(i) + L"\r\n";
  return text;
}

void TStrings::SaveToFile(std::wstring_view fileName) const {
  WideString text = Text();
  std::string bytes;
  // The conversion call fails on a length of 0, so an empty list skips it and gives an empty file.
  // Otherwise the first call measures and the second converts to the ANSI code page.
  if (!text.empty()) {
    int size = WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    bytes.resize(std::size_t(size));
    WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), bytes.data(), size, nullptr, nullptr);
  }
  TFileStream stream(fileName, fmCreate);
  stream.WriteBuffer(bytes.data(), bytes.size());
}

void TStrings::SetTextStr(std::wstring_view text) {
  WithinUpdate(*this, [&] {
    Clear();
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find_first_of(L"\r\n", start);
      if (end == std::wstring_view::npos) end = text.size();
      Add(WideString(text.substr(start, end - start)));
      // CR, LF and CR LF each count as one break, so "a\r\n\r\nb" gives "a", an empty string and
      // "b".
      start = end;
      if (start < text.size() && text[start] == L'\r') ++start;
      if (start < text.size() && text[start] == L'\n') ++start;
    }
  });
}

WideString TStrings::CommaText() const {
  WideString text;
  for (int i = 0; i < Count(); ++i) {
    const WideString item = Get(i);
    // An empty item is quoted so that it shows in the text at all. Quotes, commas, spaces and
    // control characters need quoting because SetCommaText would split or misread them.
    const bool quote = item.empty() || item.find_first_of(L"\", ") != WideString::npos ||
                       std::any_of(item.begin(), item.end(), [](wchar_t c) { return c <= L' '; });
    if (i > 0) text += L',';
    if (!quote) {
      text += item;
      continue;
    }
    text += L'"';
    for (wchar_t c : item) {
      // A quote inside is doubled: x"y is written as "x""y".
      if (c == L'"') text += L'"';
      text += c;
    }
    text += L'"';
  }
  return text;
}

void TStrings::SetCommaText(std::wstring_view text) {
  const auto blank = [](wchar_t c) { return c != 0 && c <= L' '; };
  WithinUpdate(*this, [&] {
    Clear();
    std::size_t p = 0;
    const std::size_t n = text.size();
    while (p < n && blank(text[p])) ++p;
    while (p < n) {
      WideString item;
      if (text[p] == L'"') {
        ++p;
        while (p < n) {
          if (text[p] == L'"') {
            // Two quotes in a row stand for one in the item; a single one closes it. An item that
            // is not closed runs to the end of the text.
            if (p + 1 < n && text[p + 1] == L'"') {
              item += L'"';
              p += 2;
              continue;
            }
            ++p;
            break;
          }
          item += text[p++];
        }
      } else {
        // Blanks separate as commas do, so "a b,c" gives three items. Two commas in a row leave
        // start and p equal, which adds an empty item.
        const std::size_t start = p;
        while (p < n && text[p] > L' ' && text[p] != L',') ++p;
        item.assign(text.substr(start, p - start));
      }
      Add(item);
      while (p < n && blank(text[p])) ++p;
      if (p < n && text[p] == L',') {
        if (p + 1 == n) Add(WideString());  // a trailing comma ends with an empty item
        do ++p;
        while (p < n && blank(text[p]));
      }
    }
  });
}

// Calls nest; SetUpdateState hears only of the outermost pair.
void TStrings::BeginUpdate() {
  if (FUpdateCount++ == 0) SetUpdateState(true);
}

void TStrings::EndUpdate() {
  // A call without its BeginUpdate is ignored. The count is back at 0 before Changed runs, so
  // OnChange is called once for the whole batch.
  if (FUpdateCount > 0 && --FUpdateCount == 0) {
    SetUpdateState(false);
    Changed();
  }
}

void TStrings::Changed() {
  if (FUpdateCount == 0 && OnChange) CallHandler(OnChange, this);
}

// Copies from another TStrings; the base class deals with other sources. Assigning a list to
// itself must stop early, since Clear would empty the source before it is read.
void TStrings::Assign(const TPersistent& source) {
  if (const auto* strings = dynamic_cast<const TStrings*>(&source)) {
    if (strings == this) return;  // already its own items
    WithinUpdate(*this, [&] {
      Clear();
      AddStrings(*strings);
    });
    return;
  }
  TPersistent::Assign(source);
}

int TStrings::CompareStrings(std::wstring_view a, std::wstring_view b) const {
  return CompareTextOrdinal(a, b, !FCaseSensitive);
}

// ---- TStringList

TStringList::~TStringList() {
  // Clear reports a change, and a handler must not be called with a list that is being destroyed.
  OnChange = nullptr;
  Clear();
}

void TStringList::CheckIndex(int index, int limit) const {
  if (index < 0 || index >= limit) Error(kListIndexError, index);
}

WideString TStringList::Get(int index) const {
  CheckIndex(index, Count());
  return FList[std::size_t(index)].String;
}

void TStringList::Put(int index, const WideString& s) {
  // A text replaced in place could break the order that Find relies on.
  if (FSorted) Error(L"Operation not allowed on sorted list", index);
  CheckIndex(index, Count());
  FList[std::size_t(index)].String = s;
  Changed();
}

TObject* TStringList::Objects(int index) const {
  CheckIndex(index, Count());
  return FList[std::size_t(index)].Object;
}

void TStringList::PutObject(int index, TObject* object) {
  CheckIndex(index, Count());
  FList[std::size_t(index)].Object = object;
  Changed();
}

void TStringList::Insert(int index, const WideString& s) {
  if (FSorted) Error(L"Operation not allowed on sorted list", index);
  CheckIndex(index, Count() + 1);
  InsertItem(index, s, nullptr);
}

// Checks neither index nor sorting, so that AddObject can place an entry in a sorted list, where
// Insert refuses.
void TStringList::InsertItem(int index, const WideString& s, TObject* object) {
  FList.insert(FList.begin() + index, TEntry{s, object});
  Changed();
}

void TStringList::Delete(int index) {
  CheckIndex(index, Count());
  TObject* object = FList[std::size_t(index)].Object;
  FList.erase(FList.begin() + index);
  // Freed after its entry is gone, so a destructor that looks at the list does not find the object
  // there.
  if (FOwnsObjects) delete object;
  Changed();
}

void TStringList::Clear() {
  if (FList.empty()) return;
  std::vector<TEntry> old;
  // The entries are moved out first, so the list is already empty while the objects are freed. An
  // empty list returns earlier and reports no change.
  old.swap(FList);
  if (FOwnsObjects)
    for (auto& e : old) delete e.Object;
  Changed();
}

int TStringList::AddObject(const WideString& s, TObject* object) {
  int index = Count();
  // In a sorted list Find sets index to the insertion place even when it answers false; an
  // unsorted list skips it and appends at Count(). Duplicates are thus looked for only when
  // sorted.
  if (FSorted && Find(s, index)) {
    switch (FDuplicates) {
      case TDuplicates::dupIgnore: return index;
      case TDuplicates::dupError: Error(L"String list does not allow duplicates", index); break;
      // An accepted duplicate goes in front of its equals, since index is the first of them.
      case TDuplicates::dupAccept: break;
    }
  }
  InsertItem(index, s, object);
  return index;
}

// Needs entries in CompareStrings order. Looking for "d" in "a", "c", "e": mid 1 is below, so low
// becomes 2; mid 2 is not, so high becomes 2. Index is 2 and the answer false: "d" belongs there.
bool TStringList::Find(std::wstring_view s, int& index) const {
  // Lower bound: the first entry not below S.
  int low = 0, high = Count();
  while (low < high) {
    int mid = (low + high) / 2;
    if (CompareStrings(FList[std::size_t(mid)].String, s) < 0) low = mid + 1;
    else high = mid;
  }
  index = low;
  return low < Count() && CompareStrings(FList[std::size_t(low)].String, s) == 0;
}

int TStringList::IndexOf(std::wstring_view s) const {
  if (!FSorted) return TStrings::IndexOf(s);
  int index = 0;
  return Find(s, index) ? index : -1;
}

void TStringList::Exchange(int a, int b) {
  CheckIndex(a, Count());
  CheckIndex(b, Count());
  std::swap(FList[std::size_t(a)], FList[std::size_t(b)]);
  Changed();
}

void TStringList::Sort() {
  // CompareStrings may be a program's own.
  StableMergeSort(FList, [&](const TEntry& a, const TEntry& b) { return CompareStrings(a.String, b.String) < 0; });
  Changed();
}

void TStringList::CustomSort(int (*compare)(const TStringList& list, int a, int b)) {
  if (FSorted) Error(L"Operation not allowed on sorted list", 0);
  // Sorts a permutation so that Compare sees the list as it is.
  std::vector<int> order(FList.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = int(i);
  StableMergeSort(order, [&](int a, int b) { return compare(*this, a, b) < 0; });
  std::vector<TEntry> sorted;
  sorted.reserve(FList.size());
  // Compare has been working on indexes into the untouched FList; only now are the entries copied
  // in the new order and swapped in.
  for (int i : order) sorted.push_back(FList[std::size_t(i)]);
  FList.swap(sorted);
  Changed();
}

void TStringList::SetSorted(bool value) {
  if (value == FSorted) return;
  // Sorted before the flag is set, as Find trusts the flag. Turning it off leaves the entries in
  // their order.
  if (value) Sort();
  FSorted = value;
}

void TStringList::SetCaseSensitive(bool value) {
  if (value == CaseSensitive()) return;
  TStrings::SetCaseSensitive(value);
  // The two ways of comparing can order the same entries differently, and Find would miss entries
  // left in the old order.
  if (FSorted) Sort();
}

}  // namespace tvk
