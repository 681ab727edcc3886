/*
 * Turns typed values into buffer bytes and back: a value kind stores a Variant into a buffer,
 * loads it again, compares two values, makes text of one and moves one through a stream. GetValue
 * and CompareStored pass the buffer through PrepareValueBuffer and give the result to LoadValue or
 * CompareValues, while the store, release and stream methods take the buffer itself. Heap-backed
 * kinds keep a pointer in the buffer; the fixed-size and record kinds keep their bytes there. The
 * kinds are looked up in one shared class list, which cxDataStorageUnitStart fills and
 * cxDataStorageUnitStop drops.
 */
#include "cxDataStorage.h"

#include "DateTimes.h"
#include "FMTBcd.h"
#include "SqlTimSt.h"
#include "cxVariants.h"
#include "dxCore.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace tvk {

namespace {

// Compares instead of subtracting, so distant values cannot overflow: 2000000000 against
// -2000000000 gives 1, although their difference does not fit in 32 bits.
template <class T>
int Sign(T A, T B) { return A < B ? -1 : (B < A ? 1 : 0); }

// 0 when equal or unordered, 1 when the first is larger, else -1.
int FloatOrder(double A, double B) { return A == B || std::isnan(A) || std::isnan(B) ? 0 : (A > B ? 1 : -1); }

// A pointer slot of a value or text buffer.
template <class T>
T*& Slot(void* ABuffer) { return *static_cast<T**>(ABuffer); }

std::wstring* TextCell(void* ATextBuffer) { return Slot<std::wstring>(ATextBuffer); }

// The wide-string kind's block: a 32-bit length, then the characters.
void* NewWideBlock(const std::wstring& AText) {
  // No terminator is stored: with 2-byte characters, "ab" takes 4 + 2 * 2 = 8 bytes. The block
  // comes from malloc, so it must be released with free, not delete.
  void* block = std::malloc(sizeof(uint32_t) + AText.size() * sizeof(wchar_t));
  if (!block) throw std::bad_alloc();
  const uint32_t length = uint32_t(AText.size());
  std::memcpy(block, &length, sizeof length);
  std::memcpy(static_cast<uint8_t*>(block) + sizeof length, AText.data(), AText.size() * sizeof(wchar_t));
  return block;
}

std::wstring WideBlockText(const void* ABlock) {
  // A null block reads as empty text. Otherwise the stored length alone decides how much is
  // copied, so zero characters inside the text survive.
  if (!ABlock) return {};
  uint32_t length;
  std::memcpy(&length, ABlock, sizeof length);
  std::wstring text(length, L'\0');
  std::memcpy(text.data(), static_cast<const uint8_t*>(ABlock) + sizeof length, std::size_t(length) * sizeof(wchar_t));
  return text;
}

// Null until GetValueTypeClassList is first called, and null again after cxDataStorageUnitStop.
std::unique_ptr<TcxValueTypeClassList> gValueTypeClassList;

}  // namespace

// ---- TcxValueType

int TcxValueType::CompareStored(void* ABuffer1, void* ABuffer2) const {
  return CompareValues(PrepareValueBuffer(ABuffer1), PrepareValueBuffer(ABuffer2));
}

// Nothing to release by default, which suits kinds whose bytes lie in the buffer itself. A kind
// that owns heap memory has to override this.
void TcxValueType::ReleaseValueBuffer(void*) const {}

// The slot is set to null as the string is deleted, so a second release does nothing and a later
// StoreText allocates anew.
void TcxValueType::ReleaseTextBuffer(void* ATextBuffer) const { delete std::exchange(Slot<std::wstring>(ATextBuffer), nullptr); }

// A kind that overrides neither this nor StoreValue reads as Null and ignores what is stored into
// it.
Variant TcxValueType::LoadValue(void*) const { return Null(); }

WideString TcxValueType::DefaultTextOf(void* ABuffer) const {
  try {
    // A value that has no string conversion shows as empty text; other exceptions still reach the
    // caller.
    return VarToStr(GetValue(ABuffer));
  } catch (const EVariantTypeCastError&) {
    return {};
  }
}

WideString TcxValueType::LoadText(void* ATextBuffer) const {
  const std::wstring* cell = TextCell(ATextBuffer);
  return cell ? *cell : WideString();
}

void TcxValueType::ReadValueFrom(void* ABuffer, TStream& AStream) const {
  Variant value;
  // The variant is read completely before the buffer is touched, so a failing read leaves the old
  // value in place. WriteValueTo writes the matching variant form.
  ReadVariantFromStream(AStream, value);
  StoreValue(ABuffer, value);
}

void TcxValueType::ReadTextFrom(void* ATextBuffer, TStream& AStream) const {
  // The stream's WideText setting chooses the form, and WriteTextTo makes the same choice. The
  // narrow form goes through the system's ANSI code page, so both sides need the same code page to
  // get the same text back.
  StoreText(ATextBuffer, AStream.WideText() ? ReadWideStringFrom(AStream)
                                            : MultiByteToWideText(ReadAnsiStringFrom(AStream), CP_ACP, -1));
}

void TcxValueType::StoreValue(void*, const Variant&) const {}

void TcxValueType::StoreText(void* ATextBuffer, const WideString& AText) const {
  // The slot is read before it is written, so a new buffer must start out zeroed; otherwise the
  // assignment would go through a stray pointer. An existing string is reused rather than
  // reallocated.
  std::wstring*& cell = Slot<std::wstring>(ATextBuffer);
  if (cell)
    *cell = AText;
  else
    cell = new std::wstring(AText);
}

void TcxValueType::WriteValueTo(void* ABuffer, TStream& AStream) const { WriteVariantToStream(AStream, GetValue(ABuffer)); }

void TcxValueType::WriteTextTo(void* ATextBuffer, TStream& AStream) const {
  // LoadText gives empty text for a null slot, so a missing text is written as an empty one.
  const WideString text = LoadText(ATextBuffer);
  if (AStream.WideText())
    WriteWideStringTo(AStream, text);
  else
    WriteAnsiStringTo(AStream, WideToMultiByteText(text, CP_ACP, -1));
}

WideString TcxValueType::Caption() const {
  // Strips the prefix and the nine letters of "ValueType" from the class name:
  // TcxWideStringValueType becomes "WideString". TcxValueTypeClassList::ItemByCaption searches by
  // this result, so renaming a class changes its lookup key.
  WideString caption = ClassName();
  if (caption.starts_with(L"Tcx")) caption.erase(0, 3);
  if (const auto at = caption.find(L"ValueType"); at != WideString::npos) caption.erase(at, 9);
  return caption;
}

int TcxValueType::CompareValues(void* AValue1, void* AValue2) const {
  // The general but slower path: both values become variants first. Kinds that can compare their
  // stored form directly override it.
  return CompareVariants(LoadValue(AValue1), LoadValue(AValue2));
}

Variant TcxValueType::GetValue(void* ABuffer) const { return LoadValue(PrepareValueBuffer(ABuffer)); }

bool TcxValueType::IsValueValid(Variant& AValue) const {
  // Null is accepted for any kind, and the variant kind takes every value unchanged.
  if (VarIsNull(AValue) || GetVarType() == varVariant) return true;
  try {
    // A successful check also converts the caller's value to the kind's type. When the conversion
    // raises, the assignment has not happened and the value keeps its old form.
    AValue = VarAsType(AValue, GetVarType());
    return true;
  } catch (const EVariantTypeCastError&) {
    return false;
  }
}

// ---- Pointer kinds

int TcxPointerValueType::CompareValues(void* AValue1, void* AValue2) const {
  // Null against a set pointer gives Sign(false, true) = -1, and two nulls give 0. CompareCells
  // can therefore rely on both pointers being set.
  if (!AValue1 || !AValue2) return Sign(AValue1 != nullptr, AValue2 != nullptr);  // a missing value first
  return CompareCells(AValue1, AValue2);
}

int TcxPointerValueType::CompareCells(void* ACell1, void* ACell2) const {
  // The qualified call goes straight to the base comparison. An unqualified one would reach the
  // CompareValues above, which calls CompareCells again without end.
  return TcxValueType::CompareValues(ACell1, ACell2);
}

// Values of this kind have the same form as text cells, a pointer to a heap string, so release,
// store and stream all reuse the text methods.
void TcxStringValueType::ReleaseValueBuffer(void* ABuffer) const { ReleaseTextBuffer(ABuffer); }

Variant TcxStringValueType::LoadValue(void* AValue) const {
  if (!AValue) return Null();
  // AValue is the string itself here, not the slot that StoreValue receives. The last conversion
  // gives the variant the type the kind reports through GetVarType.
  return VarAsType(Variant::FromUString(*static_cast<std::wstring*>(AValue)), GetVarType());
}

void TcxStringValueType::StoreValue(void* ABuffer, const Variant& AValue) const { StoreText(ABuffer, VarToStr(AValue)); }

void TcxStringValueType::ReadValueFrom(void* ABuffer, TStream& AStream) const { ReadTextFrom(ABuffer, AStream); }
void TcxStringValueType::WriteValueTo(void* ABuffer, TStream& AStream) const { WriteTextTo(ABuffer, AStream); }

int TcxStringValueType::CompareCells(void* ACell1, void* ACell2) const {
  // Orders by character code, not by language rules: "Z" (90) comes before "a" (97). Sign reduces
  // the library's result to -1, 0 or 1.
  return Sign(static_cast<std::wstring*>(ACell1)->compare(*static_cast<std::wstring*>(ACell2)), 0);
}

// Pairs with the malloc in NewWideBlock, hence free rather than delete.
void TcxWideStringValueType::ReleaseValueBuffer(void* ABuffer) const { std::free(std::exchange(Slot<void>(ABuffer), nullptr)); }

Variant TcxWideStringValueType::LoadValue(void* AValue) const {
  return AValue ? Variant(WideBlockText(AValue)) : Null();
}

void TcxWideStringValueType::StoreValue(void* ABuffer, const Variant& AValue) const {
  // Null is kept as a null slot, while empty text gets a block of length 0, so the two stay
  // distinct in the buffer. The new block is finished before the old one is freed, so a failed
  // conversion or allocation keeps the old value.
  void* block = VarIsNull(AValue) ? nullptr : NewWideBlock(VarToStr(AValue));
  std::free(std::exchange(Slot<void>(ABuffer), block));
}

void TcxWideStringValueType::ReadValueFrom(void* ABuffer, TStream& AStream) const {
  StoreValue(ABuffer, Variant(ReadWideStringFrom(AStream)));
}

void TcxWideStringValueType::WriteValueTo(void* ABuffer, TStream& AStream) const {
  // A null slot is written as empty text, because WideBlockText returns an empty string for it.
  WriteWideStringTo(AStream, WideBlockText(Slot<void>(ABuffer)));
}

int TcxWideStringValueType::CompareCells(void* ACell1, void* ACell2) const {
  // Both texts are copied out of their blocks for each comparison, which costs two allocations for
  // longer strings.
  return Sign(WideBlockText(ACell1).compare(WideBlockText(ACell2)), 0);
}

void TcxVariantValueType::ReleaseValueBuffer(void* ABuffer) const { delete std::exchange(Slot<Variant>(ABuffer), nullptr); }

Variant TcxVariantValueType::LoadValue(void* AValue) const { return AValue ? *static_cast<Variant*>(AValue) : Null(); }

void TcxVariantValueType::StoreValue(void* ABuffer, const Variant& AValue) const {
  // The variant lives on the heap and the buffer holds just its pointer. As with text cells, the
  // slot must be null before the first store.
  Variant*& cell = Slot<Variant>(ABuffer);
  if (cell)
    *cell = AValue;
  else
    cell = new Variant(AValue);
}

int TcxVariantValueType::CompareCells(void* ACell1, void* ACell2) const {
  // Both pointers are set here, since TcxPointerValueType::CompareValues has already dealt with
  // null ones.
  return CompareVariants(*static_cast<Variant*>(ACell1), *static_cast<Variant*>(ACell2));
}

void TcxBLOBValueType::ReleaseValueBuffer(void* ABuffer) const { delete std::exchange(Slot<std::string>(ABuffer), nullptr); }

Variant TcxBLOBValueType::LoadValue(void* AValue) const {
  return AValue ? Variant::FromAnsi(*static_cast<std::string*>(AValue)) : Null();
}

void TcxBLOBValueType::StoreValue(void* ABuffer, const Variant& AValue) const {
  // The conversion comes first, so if it raises, the slot and the old bytes stay as they were.
  std::string text = VariantToAnsiText(AValue);
  std::string*& cell = Slot<std::string>(ABuffer);
  if (cell)
    *cell = std::move(text);
  else
    cell = new std::string(std::move(text));
}

void TcxBLOBValueType::ReadValueFrom(void* ABuffer, TStream& AStream) const {
  StoreValue(ABuffer, Variant::FromAnsi(ReadAnsiStringFrom(AStream)));
}

void TcxBLOBValueType::WriteValueTo(void* ABuffer, TStream& AStream) const {
  // Without a cell an empty string is written, so the reader still finds a complete entry at this
  // place in the stream.
  const std::string* cell = Slot<std::string>(ABuffer);
  WriteAnsiStringTo(AStream, cell ? *cell : std::string());
}

int TcxBLOBValueType::CompareCells(void* ACell1, void* ACell2) const {
  // The bytes compare as unsigned values, so 0x80 and above sort after the ASCII range.
  return Sign(static_cast<std::string*>(ACell1)->compare(*static_cast<std::string*>(ACell2)), 0);
}

// ---- Fixed-size kinds

namespace {

// Per kind: its stored type and its order.
template <class Kind>
struct TFixedKind;
// Ties a kind to its buffer type and its ordering, so the generated methods below get both from
// one place. Changing Stored changes the buffer size and, apart from varDouble kinds, the streamed
// size too.
#define TVK_FIXED_KIND(Name, Stored, Order) \
  template <>                               \
  struct TFixedKind<Name> {                 \
    using T = Stored;                       \
    static int Compare(T A, T B) { return Order; } \
  };
// The 16-bit and 8-bit kinds may subtract, because the operands widen to int: the extreme 32767 -
// (-32768) = 65535 still fits. Their result is thus not limited to -1, 0 and 1, and callers should
// look at its sign alone. The wider integers use Sign because their difference could overflow.
TVK_FIXED_KIND(TcxSmallintValueType, int16_t, A - B)
TVK_FIXED_KIND(TcxIntegerValueType, int32_t, Sign(A, B))
TVK_FIXED_KIND(TcxWordValueType, uint16_t, int(A) - int(B))
TVK_FIXED_KIND(TcxBooleanValueType, uint8_t, int(A) - int(B))
TVK_FIXED_KIND(TcxFloatValueType, double, FloatOrder(A, B))
TVK_FIXED_KIND(TcxCurrencyValueType, int64_t, Sign(A, B))
TVK_FIXED_KIND(TcxDateTimeValueType, double, FloatOrder(A, B))
TVK_FIXED_KIND(TcxLargeIntValueType, int64_t, Sign(A, B))
#undef TVK_FIXED_KIND

template <class T>
T Stored(const void* AValue) {
  // Copying the bytes puts no alignment demand on AValue, which a cast and a direct read would do.
  T value;
  std::memcpy(&value, AValue, sizeof value);
  return value;
}

// The variant's text of a date-time; one the variant cannot convert (beyond
// the years it knows) in the class library's default date-time format, and one
// past the days that format can decode (a day count as large as a double, an
// infinity, NaN) has no text.
WideString DateTimeTextOf(const Variant& AValue, double ADateTime) {
  if (std::isnan(ADateTime)) return {};  // no day at all (the system's conversion would show day 0)
  // Two conversions are tried in turn: the variant's own, then the library's default format for
  // dates outside the variant's range. Only when both refuse is the text empty.
  try {
    return VarToStr(AValue);
  } catch (const EVariantTypeCastError&) {
    try {
      return FormatDateTime(WideString(), ADateTime);
    } catch (const EConvertError&) {
      return {};
    }
  }
}

}  // namespace

// One expansion gives a fixed-size kind its size, load, store, stream, compare and text methods.
// LoadValue copies raw bytes into the variant's union and then sets the type tag; this works
// because StoreValue converts to Kind first and so writes that type's layout. Booleans need their
// own branch: the buffer holds a byte of 0 or 1, while a variant's true is a 16-bit -1. varDouble
// kinds are streamed as extended values, so reader and writer must change together; a varDate kind
// streams its raw bytes.
#define TVK_DEFINE_FIXED_VALUE_TYPE(Name, Kind)                                                 \
  int Name::ValueBufferSize() const { return int(sizeof(TFixedKind<Name>::T)); }                \
  Variant Name::LoadValue(void* AValue) const {                                                 \
    using T = TFixedKind<Name>::T;                                                              \
    if constexpr (Kind == varBoolean) return Variant(Stored<T>(AValue) != 0);                   \
    Variant v;                                                                                  \
    std::memcpy(&v.Ptr()->llVal, AValue, sizeof(T));                                            \
    v.Ptr()->vt = Kind;                                                                         \
    return v;                                                                                   \
  }                                                                                             \
  void Name::StoreValue(void* ABuffer, const Variant& AValue) const {                           \
    using T = TFixedKind<Name>::T;                                                              \
    const Variant value = VarAsType(AValue, Kind);                                              \
    if constexpr (Kind == varBoolean)                                                           \
      *static_cast<T*>(ABuffer) = value.Ptr()->boolVal ? 1 : 0;                                 \
    else                                                                                        \
      std::memcpy(ABuffer, &value.Ptr()->llVal, sizeof(T));                                     \
  }                                                                                             \
  void Name::ReadValueFrom(void* ABuffer, TStream& AStream) const {                             \
    using T = TFixedKind<Name>::T;                                                              \
    if constexpr (Kind == varDouble) {                                                          \
      const double value = ReadExtendedFrom(AStream);                                           \
      std::memcpy(ABuffer, &value, sizeof value);                                               \
    } else {                                                                                    \
      /* A stream that ends early raises part way: the value stays whole. */                    \
      T value;                                                                                  \
      AStream.ReadBuffer(&value, sizeof value);                                                 \
      std::memcpy(ABuffer, &value, sizeof value);                                               \
    }                                                                                           \
  }                                                                                             \
  void Name::WriteValueTo(void* ABuffer, TStream& AStream) const {                              \
    using T = TFixedKind<Name>::T;                                                              \
    if constexpr (Kind == varDouble)                                                            \
      WriteExtendedTo(AStream, Stored<double>(ABuffer));                                        \
    else                                                                                        \
      AStream.WriteBuffer(ABuffer, sizeof(T));                                                  \
  }                                                                                             \
  int Name::CompareValues(void* AValue1, void* AValue2) const {                                 \
    using T = TFixedKind<Name>::T;                                                              \
    return TFixedKind<Name>::Compare(Stored<T>(AValue1), Stored<T>(AValue2));                   \
  }                                                                                             \
  WideString Name::DefaultTextOf(void* ABuffer) const {                                         \
    if constexpr (Kind == varDate) return DateTimeTextOf(GetValue(ABuffer), Stored<double>(ABuffer)); \
    else return TcxValueType::DefaultTextOf(ABuffer);                                           \
  }
// A kind in this list also needs a TFixedKind specialization above, or its expansion does not
// compile.
TVK_FIXED_VALUE_TYPES(TVK_DEFINE_FIXED_VALUE_TYPE)
#undef TVK_DEFINE_FIXED_VALUE_TYPE

// ---- The object kind: one owned object pointer.

void TcxObjectValueType::ReleaseValueBuffer(void* ABuffer) const { delete std::exchange(Slot<TObject>(ABuffer), nullptr); }

// AValue is the buffer slot here, unlike in the string, variant and BLOB kinds, where LoadValue
// receives the cell itself.
Variant TcxObjectValueType::LoadValue(void* AValue) const {
  // The reference as an integer as wide as a pointer.
  return Variant(int64_t(reinterpret_cast<intptr_t>(Slot<TObject>(AValue))));
}

void TcxObjectValueType::StoreValue(void* ABuffer, const Variant& AValue) const {
  Slot<TObject>(ABuffer) = reinterpret_cast<TObject*>(intptr_t(VarAsType(AValue, varInt64).Ptr()->llVal));
}

int TcxObjectValueType::CompareValues(void* AValue1, void* AValue2) const {
  // Orders by address, so the result says nothing about the objects' contents and can differ from
  // run to run.
  return Sign(reinterpret_cast<intptr_t>(Slot<TObject>(AValue1)), reinterpret_cast<intptr_t>(Slot<TObject>(AValue2)));
}

// ---- The record kinds

Variant TcxFMTBcdValueType::LoadValue(void* AValue) const { return VarFMTBcdCreate(Stored<TBcd>(AValue)); }

WideString TcxFMTBcdValueType::DefaultTextOf(void* ABuffer) const {
  // The text is made from the stored decimal directly, without building a variant as the base
  // method does.
  return BcdToStrF(Stored<TBcd>(ABuffer), TFloatFormat::ffGeneral, 64, 0);
}

void TcxFMTBcdValueType::StoreValue(void* ABuffer, const Variant& AValue) const {
  // The conversion goes into a local first, so one that raises leaves the buffer untouched.
  const TBcd value = VarToBcd(AValue);
  std::memcpy(ABuffer, &value, sizeof value);
}

int TcxFMTBcdValueType::CompareValues(void* AValue1, void* AValue2) const {
  return BcdCompare(Stored<TBcd>(AValue1), Stored<TBcd>(AValue2));
}

VARTYPE TcxFMTBcdValueType::GetVarType() const { return varFMTBcd; }

Variant TcxSQLTimeStampValueType::LoadValue(void* AValue) const {
  return VarSQLTimeStampCreate(Stored<TSQLTimeStamp>(AValue));
}

void TcxSQLTimeStampValueType::StoreValue(void* ABuffer, const Variant& AValue) const {
  // Converted in full before the copy, so a value that cannot be converted leaves the old time
  // stamp in place.
  const TSQLTimeStamp value = VarToSQLTimeStamp(AValue);
  std::memcpy(ABuffer, &value, sizeof value);
}

int TcxSQLTimeStampValueType::CompareValues(void* AValue1, void* AValue2) const {
  // Field by field as raw words, the fractions as a 32-bit difference.
  const auto* words1 = static_cast<const uint8_t*>(AValue1);
  const auto* words2 = static_cast<const uint8_t*>(AValue2);
  // The first 12 bytes are six 16-bit fields, and the first one that differs decides: 2024, 1
  // against 2023, 12 returns 1 without reaching the second field.
  for (std::size_t at = 0; at < 12; at += 2)
    if (const int difference = int(Stored<uint16_t>(words1 + at)) - int(Stored<uint16_t>(words2 + at))) return difference;
  // The unsigned subtraction wraps and is read back as signed: 5 against 7 gives -2. The sign
  // holds as long as the fractions are less than 2^31 apart.
  return int32_t(Stored<uint32_t>(words1 + 12) - Stored<uint32_t>(words2 + 12));
}

VARTYPE TcxSQLTimeStampValueType::GetVarType() const { return varSQLTimeStamp; }

// ---- The class list

void TcxValueTypeClassList::RegisterItem(TcxValueTypeClass AValueTypeClass) {
  // Registering a class twice keeps its first position, so one UnregisterItem call removes it
  // whatever the number of registrations.
  if (std::find(FItems.begin(), FItems.end(), AValueTypeClass) == FItems.end()) FItems.push_back(AValueTypeClass);
}

void TcxValueTypeClassList::UnregisterItem(TcxValueTypeClass AValueTypeClass) {
  if (auto it = std::find(FItems.begin(), FItems.end(), AValueTypeClass); it != FItems.end()) FItems.erase(it);
}

TcxValueTypeClass TcxValueTypeClassList::ItemByCaption(std::wstring_view ACaption) const {
  // The match is exact, including case, and the earliest registered class wins. No match gives
  // null, which callers have to check for.
  for (TcxValueTypeClass item : FItems)
    if (item->Caption() == ACaption) return item;
  return nullptr;
}

TcxValueTypeClassList& GetValueTypeClassList() {
  // Created on first use, so kinds can be registered without a separate setup call. After
  // cxDataStorageUnitStop another call would start a new, empty list.
  if (!gValueTypeClassList) gValueTypeClassList = std::make_unique<TcxValueTypeClassList>();
  return *gValueTypeClassList;
}

// Answers null instead of creating the list.
TcxValueTypeClassList* FindValueTypeClassList() { return gValueTypeClassList.get(); }

namespace {

// The registered kinds in their order.
TcxValueTypeClass RegisteredValueTypes(std::size_t AIndex) {
  const TcxValueTypeClass kinds[] = {
      TcxStringValueType::Class(),   TcxWideStringValueType::Class(), TcxSmallintValueType::Class(),
      TcxIntegerValueType::Class(),  TcxWordValueType::Class(),       TcxBooleanValueType::Class(),
      TcxFloatValueType::Class(),    TcxCurrencyValueType::Class(),   TcxDateTimeValueType::Class(),
      TcxLargeIntValueType::Class(), TcxFMTBcdValueType::Class(),     TcxSQLTimeStampValueType::Class(),
      TcxVariantValueType::Class(),  TcxObjectValueType::Class(),     TcxBLOBValueType::Class(),
  };
  // Null past the last entry is the end mark for the loops in the start and stop functions. With
  // 15 entries, index 14 gives the BLOB kind and index 15 gives null.
  return AIndex < std::size(kinds) ? kinds[AIndex] : nullptr;
}

}  // namespace

void cxDataStorageUnitStart() {
  // The table order becomes the list order, which also decides which kind ItemByCaption meets
  // first. Running this twice adds nothing, since RegisterItem skips duplicates.
  for (std::size_t i = 0; TcxValueTypeClass kind = RegisteredValueTypes(i); ++i) GetValueTypeClassList().RegisterItem(kind);
}

void cxDataStorageUnitStop() {
  // Stopping without a start, or a second time, ends here.
  if (!gValueTypeClassList) return;
  // Counts up to the null end mark, then unregisters from index count - 1 down to 0, the reverse
  // of the start order.
  std::size_t count = 0;
  while (RegisteredValueTypes(count)) ++count;
  while (count-- > 0) gValueTypeClassList->UnregisterItem(RegisteredValueTypes(count));
  // Drops the whole list, including classes that others registered, so references returned by
  // GetValueTypeClassList must not be used afterwards.
  gValueTypeClassList.reset();
}

}  // namespace tvk
