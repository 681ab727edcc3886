/*
 * Implements string lists in two layers. The base class builds searching, moving, text conversion,
 * delimited text and streaming on a few virtual storage calls, so a descendant supplies the
 * storage and may replace the comparison. The concrete list keeps string and object pairs in a
 * vector, and can hold them sorted, filter duplicates and own the objects. Its changes run between
 * a changing and a changed notification, which stay silent while an update bracket is open. In
 * sorted mode binary search picks the insertion place, and calls that would put a string at a
 * chosen index raise an error.
 */
#include "AnsiStringList.h"

#include "dcutils.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

namespace tvk {

namespace {

constexpr int kMaxListSize = 134217727;  // 0x7FFFFFF
constexpr const wchar_t* kIndexError = L"List index out of bounds (%d)";
constexpr const wchar_t* kSortedListError = L"Operation not allowed on sorted list";

// A double-byte character of the ANSI code page is one character.
std::size_t NextAnsiChar(std::string_view text, std::size_t pos) {
  // A lead byte that ends the text counts as one character, so the result never exceeds
  // text.size().
  return IsDBCSLeadByte(BYTE(text[pos])) && pos + 1 < text.size() ? pos + 2 : pos + 1;
}

int CompareAnsi(std::string_view a, std::string_view b, bool ignoreCase) {
  // CompareStringA answers 1, 2 or 3 for less, equal or greater; taking away CSTR_EQUAL (2) gives
  // the usual -1, 0 or 1.
  return CompareStringA(LOCALE_USER_DEFAULT, ignoreCase ? NORM_IGNORECASE : 0, a.data(), int(a.size()), b.data(),
                        int(b.size())) -
         CSTR_EQUAL;
}

// Closes an update bracket however the work inside ends.
struct TUpdateBracket {
  explicit TUpdateBracket(TAnsiStrings& strings) : Strings(strings) { Strings.BeginUpdate(); }
  ~TUpdateBracket() { Strings.EndUpdate(); }
  TAnsiStrings& Strings;
};

}  // namespace

// ---- TAnsiStringsEnumerator

AnsiString TAnsiStringsEnumerator::Current() const { return FStrings.Get(FIndex); }

// The index starts at -1, so MoveNext must return true before Current is read. Count is asked
// again on each call, and at the end the index stays on the last item.
bool TAnsiStringsEnumerator::MoveNext() {
  if (FIndex >= FStrings.Count() - 1) return false;
  ++FIndex;
  return true;
}

// ---- TAnsiStrings

void TAnsiStrings::Error(const wchar_t* message, int index) const {
  throw EStringListError(FormatString(message, {index}));
}

void TAnsiStrings::Put(int index, const AnsiString& s) {
  TUpdateBracket update(*this);
  TObject* object = Objects(index);
  PutObject(index, nullptr);  // a list that owns it must not free it on the way
  // After this the list is one shorter, so for the last item the insert below takes place at
  // Count, which has to be a valid insert position.
  Delete(index);
  InsertObject(index, s, object);
}

void TAnsiStrings::InsertObject(int index, const AnsiString& s, TObject* object) {
  TUpdateBracket update(*this);
  Insert(index, s);
  // Relies on Insert having placed the string at exactly this index.
  PutObject(index, object);
}

int TAnsiStrings::AddObject(const AnsiString& s, TObject* object) {
  int index = Count();
  InsertObject(index, s, object);
  return index;
}

void TAnsiStrings::AddStrings(const TAnsiStrings& strings) {
  TUpdateBracket update(*this);
  AddListItems(*this, strings);
}

// Linear search through the virtual CompareStrings, so a descendant's rule on case applies here
// too.
int TAnsiStrings::IndexOf(std::string_view s) const {
  for (int i = 0; i < Count(); ++i)
    if (CompareStrings(Get(i), s) == 0) return i;
  return -1;
}

int TAnsiStrings::IndexOf(std::wstring_view s) const {
  AnsiString ansi;
  if (!s.empty()) {
    // The first call only measures and the second converts. An empty string skips both, because
    // the function treats a length of 0 as an error.
    int size = WideCharToMultiByte(CP_ACP, 0, s.data(), int(s.size()), nullptr, 0, nullptr, nullptr);
    ansi.resize(std::size_t(size));
    WideCharToMultiByte(CP_ACP, 0, s.data(), int(s.size()), ansi.data(), size, nullptr, nullptr);
  }
  return IndexOf(std::string_view(ansi));
}

int TAnsiStrings::IndexOfName(std::string_view name) const {
  char separator = NameValueSeparator();
  for (int i = 0; i < Count(); ++i) {
    AnsiString s = Get(i);
    std::string_view view(s);
    // Steps by whole characters, so the second byte of a double-byte character is not mistaken for
    // the separator. Only the first separator counts: "a=b=c" is compared as "a", and an item
    // without one is passed over.
    for (std::size_t pos = 0; pos < view.size(); pos = NextAnsiChar(view, pos))
      if (view[pos] == separator) {
        if (CompareStrings(view.substr(0, pos), name) == 0) return i;
        break;
      }
  }
  return -1;
}

int TAnsiStrings::IndexOfObject(const TObject* object) const {
  for (int i = 0; i < Count(); ++i)
    if (Objects(i) == object) return i;
  return -1;
}

void TAnsiStrings::Exchange(int index1, int index2) {
  TUpdateBracket update(*this);
  ExchangeListItems(*this, index1, index2);
}

void TAnsiStrings::Move(int curIndex, int newIndex) {
  if (curIndex == newIndex) return;
  AnsiString s = Get(curIndex);  // checks CurIndex
  // Checked before anything changes: a failed insert must not lose the item.
  if (newIndex < 0 || newIndex >= Count()) Error(kIndexError, newIndex);
  TUpdateBracket update(*this);
  TObject* object = Objects(curIndex);
  PutObject(curIndex, nullptr);  // moved, not freed by a list that owns it
  Delete(curIndex);
  // The new index is the item's final position, counted after the removal. Moving 0 to 2 in A, B,
  // C, D leaves B, C, D and then gives B, C, A, D.
  InsertObject(newIndex, s, object);
}

// Compares bytes rather than calling CompareStrings, so "A" and "a" differ even in a list that
// ignores case. Objects and settings play no part.
bool TAnsiStrings::Equals(const TAnsiStrings& other) const {
  if (Count() != other.Count()) return false;
  for (int i = 0; i < Count(); ++i)
    if (Get(i) != other.Get(i)) return false;
  return true;
}

AnsiString TAnsiStrings::GetTextStr() const {
  AnsiString lineBreak = LineBreak();
  AnsiString text;
  // The last string gets a line break too, so a and b give "a\r\nb\r\n"; SetTextStr reads that
  // back as two items, not three.
  for (int i = 0; i < Count(); ++i) text += Get(i) + lineBreak;
  return text;
}

void TAnsiStrings::SetTextStr(const AnsiString& text) {
  TUpdateBracket update(*this);
  Clear();
  AnsiString lineBreak = LineBreak();
  std::size_t pos = 0;
  const std::size_t n = text.size();
  if (lineBreak == "\r\n") {
    // Each pass takes one line and then at most one CR and one LF. "a\r\n\nb" gives "a", "" and
    // "b"; a break at the very end adds no empty item, because the loop stops there.
    while (pos < n) {
      std::size_t start = pos;
      while (pos < n && text[pos] != '\r' && text[pos] != '\n') ++pos;
      Add(text.substr(start, pos - start));
      if (pos < n && text[pos] == '\r') ++pos;
      if (pos < n && text[pos] == '\n') ++pos;
    }
  } else if (lineBreak.empty()) {
    if (n) Add(text);  // nothing breaks the text
  } else {
    while (pos < n) {
      std::size_t end = text.find(lineBreak, pos);
      if (end == AnsiString::npos) end = n;
      Add(text.substr(pos, end - pos));
      // Continues behind the break. With "|" as line break, "a||b|" gives "a", "" and "b".
      pos = end == n ? n : end + lineBreak.size();
    }
  }
}

std::unique_ptr<char[]> TAnsiStrings::GetText() const {
  AnsiString text = GetTextStr();
  // One byte more for the terminating zero, which c_str supplies to the copy. The caller owns the
  // result.
  auto copy = std::make_unique<char[]>(text.size() + 1);
  std::memcpy(copy.get(), text.c_str(), text.size() + 1);
  return copy;
}

void TAnsiStrings::SetText(const char* text) { SetTextStr(text ? AnsiString(text) : AnsiString()); }

AnsiString TAnsiStrings::DelimitedText() const {
  return JoinDelimitedText(
      Count(), [this](int i) { return Get(i); }, Delimiter(), QuoteChar(), StrictDelimiter(), NextAnsiChar);
}

void TAnsiStrings::SetDelimitedText(const AnsiString& text) {
  // Split before the list is cleared, so an exception raised while splitting leaves the old items
  // in place.
  auto items = SplitDelimitedText(std::string_view(text), Delimiter(), QuoteChar(), StrictDelimiter(), NextAnsiChar);
  TUpdateBracket update(*this);
  Clear();
  for (const AnsiString& item : items) Add(item);
}

AnsiString TAnsiStrings::CommaText() const {
  // "," and the double quote for this call only: the list's own settings come back.
  struct TRestore {
    const TAnsiStrings& Strings;
    // The flags are put back as well, so a property that was unset before the call is unset again
    // afterwards. The result is already built when the destructor runs.
    unsigned Defined;
    char Delimiter, Quote;
    ~TRestore() { Strings.FDefined = Defined, Strings.FDelimiter = Delimiter, Strings.FQuoteChar = Quote; }
  } restore{*this, FDefined, FDelimiter, FQuoteChar};
  FDelimiter = ',', FQuoteChar = '"', FDefined |= sdDelimiter | sdQuoteChar;
  return DelimitedText();
}

void TAnsiStrings::SetCommaText(const AnsiString& text) {
  // Both settings must be in place before the split, which reads them.
  SetDelimiter(',');
  SetQuoteChar('"');
  SetDelimitedText(text);
}

// A property's value; an unset one takes its default when first read.
template <class T>
const T& TAnsiStrings::Defined(T& field, unsigned flag, const T& byDefault) const {
  // The flag decides, not the value, so a character deliberately set to 0 is kept. The getters are
  // const but write the mutable fields on a first read, so even reading a shared list from several
  // threads needs a lock.
  if (!(FDefined & flag)) field = byDefault, FDefined |= flag;
  return field;
}

template <class T>
void TAnsiStrings::Define(T& field, unsigned flag, const T& value) {
  field = value;
  FDefined |= flag;
}

char TAnsiStrings::Delimiter() const { return Defined(FDelimiter, sdDelimiter, ','); }
void TAnsiStrings::SetDelimiter(char value) { Define(FDelimiter, sdDelimiter, value); }
char TAnsiStrings::QuoteChar() const { return Defined(FQuoteChar, sdQuoteChar, '"'); }
void TAnsiStrings::SetQuoteChar(char value) { Define(FQuoteChar, sdQuoteChar, value); }
char TAnsiStrings::NameValueSeparator() const { return Defined(FNameValueSeparator, sdNameValueSeparator, '='); }
void TAnsiStrings::SetNameValueSeparator(char value) { Define(FNameValueSeparator, sdNameValueSeparator, value); }
AnsiString TAnsiStrings::LineBreak() const { return Defined(FLineBreak, sdLineBreak, AnsiString("\r\n")); }
void TAnsiStrings::SetLineBreak(const AnsiString& value) { Define(FLineBreak, sdLineBreak, value); }
bool TAnsiStrings::StrictDelimiter() const { return Defined(FStrictDelimiter, sdStrictDelimiter, false); }
void TAnsiStrings::SetStrictDelimiter(bool value) { Define(FStrictDelimiter, sdStrictDelimiter, value); }

void TAnsiStrings::LoadFromFile(std::wstring_view fileName) {
  // While the file is being loaded others may read it but not write to it.
  TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(stream);
}

void TAnsiStrings::LoadFromFile(std::wstring_view fileName, const TEncoding*) { LoadFromFile(fileName); }

void TAnsiStrings::LoadFromStream(TStream& stream) {
  // A position beyond the end counts as nothing left instead of wrapping to a huge unsigned
  // number: size 10 at position 4 leaves 6 bytes, at position 12 it leaves 0.
  const std::uint64_t size = std::uint64_t(std::max<std::int64_t>(stream.Size() - stream.Position(), 0));
  AnsiString text;
  // Every byte to the end or a read error, the list as it was: a count no
  // string holds must not be cut to its low bits and read as a shorter one.
  try {
    if (size > text.max_size()) throw std::length_error("stream too long");
    text.resize(std::size_t(size));
  } catch (const std::length_error&) {
    throw EReadError(L"Stream read error");
  } catch (const std::bad_alloc&) {
    throw EReadError(L"Stream read error");
  }
  if (!text.empty()) stream.ReadBuffer(text.data(), text.size());
  // Reached with an empty text too, which clears the list.
  SetTextStr(text);
}

void TAnsiStrings::LoadFromStream(TStream& stream, const TEncoding*) { LoadFromStream(stream); }

void TAnsiStrings::SaveToFile(std::wstring_view fileName) {
  TFileStream stream(fileName, fmCreate);
  SaveToStream(stream);
}

void TAnsiStrings::SaveToFile(std::wstring_view fileName, const TEncoding*) { SaveToFile(fileName); }

void TAnsiStrings::SaveToStream(TStream& stream) const {
  AnsiString text = GetTextStr();
  stream.WriteBuffer(text.data(), text.size());
}

void TAnsiStrings::BeginUpdate() {
  // Called before the count goes up, because Changing only raises its event while the count is 0.
  if (FUpdateCount == 0) SetUpdateState(true);
  ++FUpdateCount;
}

void TAnsiStrings::EndUpdate() {
  // The count drops first, so that Changed sees 0 and raises its event. A call without an open
  // update does nothing.
  if (FUpdateCount > 0 && --FUpdateCount == 0) SetUpdateState(false);
}

void TAnsiStrings::Assign(const TPersistent& source) {
  const auto* strings = dynamic_cast<const TAnsiStrings*>(&source);
  if (!strings) {
    TPersistent::Assign(source);
    return;
  }
  if (strings == this) return;  // already its own items
  TUpdateBracket update(*this);
  Clear();
  // Copying the flags along with the values keeps properties that are unset in the source unset
  // here. Sorting, duplicate handling and ownership are not copied, so a sorted target places the
  // new items in its own order.
  FDefined = strings->FDefined;
  FNameValueSeparator = strings->FNameValueSeparator;
  FQuoteChar = strings->FQuoteChar;
  FDelimiter = strings->FDelimiter;
  FLineBreak = strings->FLineBreak;
  FStrictDelimiter = strings->FStrictDelimiter;
  AddStrings(*strings);
}

int TAnsiStrings::CompareStrings(std::string_view a, std::string_view b) const { return CompareAnsi(a, b, true); }

// ---- TAnsiStringList

TAnsiStringList::~TAnsiStringList() {
  OnChange = nullptr;
  OnChanging = nullptr;
  if (FOwnsObject)
    for (auto& item : FList) delete item.FObject;
}

void TAnsiStringList::CheckIndex(int index) const {
  // Error throws, so callers may use the index right after this check.
  if (index < 0 || index >= Count()) Error(kIndexError, index);
}

AnsiString TAnsiStringList::Get(int index) const {
  CheckIndex(index);
  return FList[std::size_t(index)].FString;
}

void TAnsiStringList::Put(int index, const AnsiString& s) {
  // A new string could break the order that Find depends on. Otherwise it is replaced in place and
  // the object is not touched.
  if (FSorted) Error(kSortedListError, index);
  CheckIndex(index);
  Changing();
  FList[std::size_t(index)].FString = s;
  Changed();
}

TObject* TAnsiStringList::Objects(int index) const {
  CheckIndex(index);
  return FList[std::size_t(index)].FObject;
}

void TAnsiStringList::PutObject(int index, TObject* object) {
  CheckIndex(index);
  Changing();
  // The previous object is not freed, even by a list that owns its objects. Put and Move in the
  // base class depend on this when they detach an object by storing null; other callers must look
  // after the old one themselves.
  FList[std::size_t(index)].FObject = object;
  Changed();
}

void TAnsiStringList::SetCapacity(int value) {
  if (value < Count() || value > kMaxListSize) Error(L"List capacity out of bounds (%d)", value);
  // The number is the list's; the storage grows as items come (a large
  // capacity costs nothing until it is filled).
  FCapacity = value;
}

void TAnsiStringList::Grow() {
  // Starting from 0 the capacity runs 4, 8, 12, 28, 44, 60, 76, 95. Growth beyond the maximum size
  // raises the error of SetCapacity.
  int delta = FCapacity > 64 ? FCapacity / 4 : FCapacity > 8 ? 16 : 4;
  SetCapacity(FCapacity + delta);
}

void TAnsiStringList::InsertObject(int index, const AnsiString& s, TObject* object) {
  if (FSorted) Error(kSortedListError, index);
  // An index equal to Count is allowed and appends.
  if (index < 0 || index > Count()) Error(kIndexError, index);
  InsertItem(index, s, object);
}

// Checks neither the index nor the sort order: callers pass 0 to Count, and for a sorted list the
// place Find gave.
void TAnsiStringList::InsertItem(int index, const AnsiString& s, TObject* object) {
  // Grows before Changing, so a capacity error is raised before any event or change.
  if (Count() == FCapacity) Grow();
  Changing();
  FList.insert(FList.begin() + index, TAnsiStringItem{s, object});
  Changed();
}

void TAnsiStringList::Delete(int index) {
  CheckIndex(index);
  Changing();
  TObject* object = FList[std::size_t(index)].FObject;
  FList.erase(FList.begin() + index);
  // The item has already left the list, so the object's destructor cannot find a half-deleted
  // entry there. Listeners are told only after that.
  if (FOwnsObject) delete object;
  Changed();
}

void TAnsiStringList::Clear() {
  if (FList.empty()) return;
  Changing();
  std::vector<TAnsiStringItem> old;
  // The items move to a local vector first, so the list is already empty while the owned objects
  // are being destroyed.
  old.swap(FList);
  FCapacity = 0;
  if (FOwnsObject)
    for (auto& item : old) delete item.FObject;
  Changed();
}

int TAnsiStringList::AddObject(const AnsiString& s, TObject* object) {
  int index = Count();
  // Find sets the index even when it finds nothing, and that is then the place to insert. An
  // unsorted list skips the search and appends at Count.
  if (FSorted && Find(s, index)) {
    switch (FDuplicates) {
      // The object passed in is not stored, so it remains the caller's.
      case TDuplicates::dupIgnore: return index;
      case TDuplicates::dupError: throw EStringListError(L"String list does not allow duplicates");
      // Find gave the first of the equal strings, so the new one goes in front of them.
      case TDuplicates::dupAccept: break;
    }
  }
  InsertItem(index, s, object);
  return index;
}

int TAnsiStringList::IndexOf(std::string_view s) const {
  if (!FSorted) return TAnsiStrings::IndexOf(s);
  int index = 0;
  return Find(s, index) ? index : -1;
}

void TAnsiStringList::Exchange(int index1, int index2) {
  CheckIndex(index1);
  CheckIndex(index2);
  Changing();
  std::swap(FList[std::size_t(index1)], FList[std::size_t(index2)]);
  Changed();
}

void TAnsiStringList::Move(int curIndex, int newIndex) {
  // Must be refused before the base method starts: it deletes the item first, and the insert that
  // follows would fail on a sorted list and lose it.
  if (FSorted && curIndex != newIndex) Error(kSortedListError, curIndex);
  TAnsiStrings::Move(curIndex, newIndex);
}

// Needs the items to be in CompareStrings order. With duplicates accepted, searching b in a, b, b,
// c hits index 1, continues to the left, finds a smaller and ends with index 1. Searching b in a,
// c ends with false and index 1.
bool TAnsiStringList::Find(std::string_view s, int& index) const {
  bool found = false;
  int low = 0, high = Count() - 1;
  while (low <= high) {
    int mid = (low + high) >> 1;
    int c = CompareStrings(FList[std::size_t(mid)].FString, s);
    if (c < 0) {
      low = mid + 1;
    } else {
      high = mid - 1;
      if (c == 0) {
        found = true;
        // High is now mid - 1, so low exceeds it and index becomes mid.
        if (FDuplicates != TDuplicates::dupAccept) low = mid;  // the search ends here
      }
    }
  }
  index = low;
  return found;
}

void TAnsiStringList::QuickSort(int left, int right, TAnsiStringListSortCompare compare) {
  int i;
  do {
    i = left;
    int j = right;
    // The pivot is an index, not a copy of the item, because the comparison takes indexes.
    int pivot = (left + right) >> 1;
    do {
      // The bounds only matter to a comparison that is not an order.
      while (i < right && compare(*this, i, pivot) < 0) ++i;
      while (j > left && compare(*this, j, pivot) > 0) --j;
      if (i <= j) {
        if (i != j) std::swap(FList[std::size_t(i)], FList[std::size_t(j)]);
        // When a swap moves the pivot item its index has to follow, or later comparisons would use
        // another item. In c, a, b the pivot a is at 1; swapping 0 and 1 gives a, c, b, and the
        // pivot becomes 0.
        if (pivot == i) pivot = j;
        else if (pivot == j) pivot = i;
        ++i;
        --j;
      }
    } while (i <= j);
    // Recurses into the left part only; the outer loop goes on with the right part.
    if (left < j) QuickSort(left, j, compare);
    left = i;
  } while (i < right);
}

void TAnsiStringList::SortItems(TAnsiStringListSortCompare compare) {
  if (Count() < 2) return;
  // One pair of events surrounds the whole sort, however many swaps it makes.
  Changing();
  QuickSort(0, Count() - 1, compare);
  Changed();
}

int TAnsiStringList::CompareItems(TAnsiStringList& list, int index1, int index2) {
  return list.CompareStrings(list.FList[std::size_t(index1)].FString, list.FList[std::size_t(index2)].FString);
}

void TAnsiStringList::Sort() { CustomSort(&CompareItems); }

void TAnsiStringList::CustomSort(TAnsiStringListSortCompare compare) {
  // A sorted list is left alone, since another order would make the binary search fail.
  if (!FSorted) SortItems(compare);
}

void TAnsiStringList::SetSorted(bool value) {
  if (value == FSorted) return;
  // Must come before the flag is set, because CustomSort skips a list already marked as sorted.
  // Switching sorting off keeps the present order.
  if (value) Sort();
  FSorted = value;
}

void TAnsiStringList::SetCaseSensitive(bool value) {
  if (value == FCaseSensitive) return;
  // Set before sorting, because CompareStrings reads it.
  FCaseSensitive = value;
  // A sorted list is put in the new order (Sort itself leaves sorted lists alone).
  if (FSorted) SortItems(&CompareItems);
}

void TAnsiStringList::SetUpdateState(bool updating) {
  // An outermost update bracket thus raises OnChanging once at its start and OnChange once at its
  // end, even if nothing changed in between.
  if (updating) Changing();
  else Changed();
}

void TAnsiStringList::Changed() {
  if (UpdateCount() == 0 && OnChange) CallHandler(OnChange, this);
}

void TAnsiStringList::Changing() {
  if (UpdateCount() == 0 && OnChanging) CallHandler(OnChanging, this);
}

int TAnsiStringList::CompareStrings(std::string_view a, std::string_view b) const {
  return CompareAnsi(a, b, !FCaseSensitive);
}

}  // namespace tvk
