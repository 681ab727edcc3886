/*
 * Orders variants for sorting and equality, and carries them to and from a binary stream as a
 * one-byte tag followed by a payload. Scalars and arrays are compared through one entry point that
 * recurses into array elements. Reading and writing recurse in the same way over lists, and both
 * hold nesting to the same limit, so the tag table, the reader's switch and the writer's switch
 * have to change together. Below them lie untagged primitives, some of which also supply the
 * payloads of tagged values, including a ten-byte floating-point form converted to and from
 * double.
 */
#include "cxVariants.h"

#include "FMTBcd.h"
#include "Maths.h"
#include "SqlTimSt.h"

#include "cxClasses.h"
#include "cxDataConsts.h"
#include "dxCore.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

namespace tvk {

namespace {

// The component-streaming value tags.
enum TValueTag : uint8_t {
  // The numbers are the stream format itself, so renumbering one makes existing streams
  // unreadable. vaNull stands for a Null variant and vaNil for an unassigned one. A value tag
  // without a case in ReadVariantAtDepth ends in a read error.
  vaNull = 0, vaList = 1, vaInt8 = 2, vaInt16 = 3, vaInt32 = 4, vaExtended = 5, vaString = 6, vaFalse = 8,
  vaTrue = 9, vaLString = 12, vaNil = 13, vaSingle = 15, vaCurrency = 16, vaDate = 17, vaWString = 18, vaInt64 = 19
};

[[noreturn]] void RaiseReadError() { throw EReadError(GetLocalizedResString(&cxSDataReadError)); }
[[noreturn]] void RaiseWriteError() { throw EWriteError(GetLocalizedResString(&cxSDataWriteError)); }

// Copies the bytes as they lie in memory, so T has to be trivially copyable and the stream follows
// the machine's byte order.
template <class T>
T ReadRaw(TStream& AStream) {
  T value{};
  AStream.ReadBuffer(&value, sizeof value);
  return value;
}

// The width on the stream is sizeof T, so callers fix T by a cast or a template argument:
// int8_t(AValue) writes one byte, an uncast int64_t eight.
template <class T>
void WriteRaw(TStream& AStream, const T& AValue) {
  AStream.WriteBuffer(&AValue, sizeof AValue);
}

void WriteTag(TStream& AStream, TValueTag ATag) { WriteRaw<uint8_t>(AStream, ATag); }

// The smallest tagged form of an integer.
void WriteTaggedInteger(TStream& AStream, int64_t AValue) {
  // The value alone picks the width: 100 goes as vaInt8, 200 as vaInt16, 40000 as vaInt32 and
  // 3000000000 as vaInt64. The variant's original integer type is not kept, so a varInteger
  // holding 5 reads back as varShortInt.
  if (AValue >= -128 && AValue <= 127) {
    WriteTag(AStream, vaInt8);
    WriteRaw(AStream, int8_t(AValue));
  } else if (AValue >= -32768 && AValue <= 32767) {
    WriteTag(AStream, vaInt16);
    WriteRaw(AStream, int16_t(AValue));
  } else if (AValue < std::numeric_limits<int32_t>::min() || AValue > std::numeric_limits<int32_t>::max()) {
    WriteTag(AStream, vaInt64);
    WriteRaw(AStream, AValue);
  } else {
    WriteTag(AStream, vaInt32);
    WriteRaw(AStream, int32_t(AValue));
  }
}

void WriteTaggedString(TStream& AStream, const std::string& AText) {
  // The short form has a one-byte length, so 255 bytes is its limit; a text of 256 bytes takes
  // vaLString with a four-byte length.
  if (AText.size() < 256) {
    WriteTag(AStream, vaString);
    WriteRaw(AStream, uint8_t(AText.size()));
  } else {
    if (AText.size() > std::numeric_limits<uint32_t>::max()) RaiseWriteError();
    WriteTag(AStream, vaLString);
    WriteRaw(AStream, uint32_t(AText.size()));
  }
  AStream.WriteBuffer(AText.data(), AText.size());
}

// The length prefix must already be consumed, since the check measures what is left after it. A
// position beyond the end counts as zero bytes left, not as a huge unsigned number.
std::string ReadBytes(TStream& AStream, uint64_t ALength) {
  // Refused before allocating when the stream cannot hold that much.
  if (ALength > uint64_t(std::max<int64_t>(AStream.Size() - AStream.Position(), 0))) RaiseReadError();
  std::string text(std::size_t(ALength), '\0');
  AStream.ReadBuffer(text.data(), text.size());
  return text;
}

// Fills the variant's value union directly, which keeps the exact type code instead of one chosen
// by a constructor. ASize must not exceed the eight bytes of llVal, and AType must be a plain
// value type that owns no memory.
Variant MakeVariant(VARTYPE AType, const void* AValue, std::size_t ASize) {
  Variant v;
  std::memcpy(&v.Ptr()->llVal, AValue, ASize);
  v.Ptr()->vt = AType;
  return v;
}

template <class T>
Variant ReadScalar(TStream& AStream, VARTYPE AType) {
  const T value = ReadRaw<T>(AStream);
  return MakeVariant(AType, &value, sizeof value);
}

void ReadVariantAtDepth(TStream& AStream, Variant& V, int ADepth) {
  // V starts as Null, which is also the result for vaNull and what remains if the tag cannot be
  // read.
  V = Null();
  const uint8_t tag = ReadRaw<uint8_t>(AStream);
  switch (tag) {
    case vaList: {
      // Nesting is decided by the data, and one more level costs as little as three bytes: list
      // tag, count tag and count. The limit keeps a short stream from exhausting the call stack.
      if (ADepth >= kMaxStreamedListDepth) RaiseReadError();
      int64_t count;
      switch (ReadRaw<uint8_t>(AStream)) {
        case vaInt8: count = ReadRaw<int8_t>(AStream); break;
        case vaInt16: count = ReadRaw<int16_t>(AStream); break;
        case vaInt32: count = ReadRaw<int32_t>(AStream); break;
        default: count = ReadRaw<int64_t>(AStream); break;
      }
      // Every element takes its tag byte at least: a larger count is damage.
      const int64_t left = AStream.Size() - AStream.Position();
      if (count < 0 || count > left || count > std::numeric_limits<int32_t>::max()) RaiseReadError();
      // The new array is zero-based whatever bounds the written one had. A count of 0 gives the
      // high bound -1, an empty array.
      V = VarArrayCreate(0, int(count) - 1, varVariant);
      for (int i = 0; i < int(count); ++i) {
        Variant element;
        ReadVariantAtDepth(AStream, element, ADepth + 1);
        VarArrayPut(V, i, element);
      }
      return;
    }
    case vaNull: return;
    case vaInt8: V = ReadScalar<int8_t>(AStream, varShortInt); return;
    case vaInt16: V = ReadScalar<int16_t>(AStream, varSmallint); return;
    case vaInt32: V = ReadScalar<int32_t>(AStream, varInteger); return;
    case vaInt64: V = ReadScalar<int64_t>(AStream, varInt64); return;
    case vaExtended: V = Variant(ReadExtendedFrom(AStream)); return;
    case vaSingle: V = ReadScalar<float>(AStream, varSingle); return;
    case vaCurrency: V = ReadScalar<int64_t>(AStream, varCurrency); return;
    case vaDate: V = ReadScalar<double>(AStream, varDate); return;
    case vaFalse: V = Variant(false); return;
    case vaTrue: V = Variant(true); return;
    case vaNil: V = Unassigned(); return;
    // The inner read runs first as an argument, so the length is off the stream before ReadBytes
    // checks the remainder.
    case vaString: V = Variant::FromAnsi(ReadBytes(AStream, ReadRaw<uint8_t>(AStream))); return;
    case vaLString: V = Variant::FromAnsi(ReadBytes(AStream, ReadRaw<uint32_t>(AStream))); return;
    case vaWString: V = Variant(ReadWideStringFrom(AStream)); return;
    default: RaiseReadError();
  }
}

}  // namespace

// ---- Comparison and classification

int CompareScalarVariants(const Variant& V1, const Variant& V2) {
  try {
    const Variant a = VarResolveRef(V1), b = VarResolveRef(V2);
    // Unassigned sorts before everything else, and Null before any real value. Both are settled
    // here so that VarCompareValue sees neither.
    if (VarIsEmpty(a)) return VarIsEmpty(b) ? 0 : -1;
    if (VarIsEmpty(b)) return 1;
    if (VarSameValue(a, b)) return 0;
    if (VarIsNull(a)) return -1;
    if (VarIsNull(b)) return 1;
    return VarCompareValue(a, b) < 0 ? -1 : 1;
  } catch (const EVariantTypeCastError&) {
    // Values that cannot be converted for comparison count as different instead of passing the
    // exception to the caller.
    return -1;
  }
}

// Expects at least one array; a scalar sorts before an array. High bounds are compared before any
// element, so 0..4 against 0..2 gives 2 whatever the contents.
int CompareVariantArrays(const Variant& V1, const Variant& V2) {
  const bool array1 = VarIsArray(V1), array2 = VarIsArray(V2);
  if (!array2) return 1;
  if (!array1) return -1;
  const int high1 = VarArrayHighBound(V1, 1), high2 = VarArrayHighBound(V2, 1);
  // The difference of the bounds, in 64 bits: held to an int, its sign stays.
  if (high1 != high2) return ClampSize(std::int64_t(high1) - high2, INT_MIN, INT_MAX);
  // Element i of each array sits at its own low bound + i.
  const int low1 = VarArrayLowBound(V1, 1), low2 = VarArrayLowBound(V2, 1);
  // Lengths can still differ when the high bounds agree: 0..2 against 1..2 compares two pairs of
  // elements, and if those match the result is 3 - 2 = 1.
  const int length1 = high1 - low1 + 1, length2 = high2 - low2 + 1;
  for (int i = 0; i < std::min(length1, length2); ++i)
    if (const int result = CompareVariants(VarArrayGet(V1, low1 + i), VarArrayGet(V2, low2 + i))) return result;
  return length1 - length2;
}

int CompareVariants(const Variant& V1, const Variant& V2) {
  if (VarIsArray(V1) || VarIsArray(V2)) return CompareVariantArrays(V1, V2);
  return CompareScalarVariants(V1, V2);
}

bool VariantsEqual(const Variant& V1, const Variant& V2) { return CompareVariants(V1, V2) == 0; }

bool VariantsEqualAsText(const Variant& V1, const Variant& V2) {
  const Variant a = VarResolveRef(V1), b = VarResolveRef(V2);
  // Text comparison applies when at least one side is a boolean and neither is Null. Other pairs,
  // arrays included, go through VariantsEqual.
  if (!VarIsNull(a) && !VarIsNull(b) && (a.Type() == varBoolean || b.Type() == varBoolean)) {
    try {
      return *VarAsType(a, varUString).UString() == *VarAsType(b, varUString).UString();
    } catch (const EVariantTypeCastError&) {
      return false;
    }
  }
  return VariantsEqual(a, b);
}

bool IsDateVarType(VARTYPE AType) { return AType == varDate || AType == varSQLTimeStamp; }
// Removing varByRef lets a reference to a date count as a date. The array bit stays, so an array
// of dates does not.
bool IsDateVariant(const Variant& V) { return IsDateVarType(VARTYPE(V.Type() & ~varByRef)); }
bool IsNumericOrBcdVariant(const Variant& V) { return VarIsNumeric(V) || VarIsFMTBcd(VarResolveRef(V)); }

bool IsNullOrEmptyText(const Variant& V) { return VarIsNull(V) || (VarIsStr(V) && VarToStr(V).empty()); }

// ---- The variant stream

void ReadVariantFromStream(TStream& AStream, Variant& V) { ReadVariantAtDepth(AStream, V, 0); }

namespace {

// Lists nested deeper than a read takes back (ADepth: the lists around V).
bool NestedTooDeep(const Variant& V, int ADepth) {
  // A multidimensional array passes here because WriteVariant refuses it itself.
  if (!VarIsArray(V) || VarArrayDimCount(V) != 1) return false;
  // The same test as in ReadVariantAtDepth, made before looking at the elements, so an empty list
  // at the limit is refused too.
  if (ADepth >= kMaxStreamedListDepth) return true;
  for (int i = VarArrayLowBound(V, 1), high = VarArrayHighBound(V, 1); i <= high; ++i)
    if (NestedTooDeep(VarArrayGet(V, i), ADepth + 1)) return true;
  return false;
}

void WriteVariant(TStream& AStream, const Variant& V) {
  if (VarIsArray(V)) {
    if (VarArrayDimCount(V) != 1) RaiseWriteError();
    const int low = VarArrayLowBound(V, 1), high = VarArrayHighBound(V, 1);
    WriteTag(AStream, vaList);
    // Computed in 64 bits, as the span of two int bounds may not fit an int. The low bound is not
    // stored: an array 3..5 is written as a count of 3 and comes back as 0..2.
    WriteTaggedInteger(AStream, int64_t(high) - low + 1);
    for (int i = low; i <= high; ++i) WriteVariant(AStream, VarArrayGet(V, i));
    return;
  }
  const Variant value = VarResolveRef(V);
  // Refers into value, the resolved copy, which therefore has to stay alive through the switch.
  const VARIANT& raw = *value.Ptr();
  switch (value.Type()) {
    case varEmpty: WriteTag(AStream, vaNil); return;
    case varNull: WriteTag(AStream, vaNull); return;
    case varSmallint: WriteTaggedInteger(AStream, raw.iVal); return;
    case varInteger: WriteTaggedInteger(AStream, raw.lVal); return;
    case varShortInt: WriteTaggedInteger(AStream, raw.cVal); return;
    case varByte: WriteTaggedInteger(AStream, raw.bVal); return;
    case varWord: WriteTaggedInteger(AStream, raw.uiVal); return;
    case varLongWord: WriteTaggedInteger(AStream, raw.ulVal); return;
    case varInt64: WriteTaggedInteger(AStream, raw.llVal); return;
    case varSingle: WriteTag(AStream, vaSingle); WriteRaw(AStream, raw.fltVal); return;
    case varDouble: WriteTag(AStream, vaExtended); WriteExtendedTo(AStream, raw.dblVal); return;
    // Currency is a 64-bit integer scaled by 10000, so 1.5 is written as 15000 without passing
    // through floating point.
    case varCurrency: WriteTag(AStream, vaCurrency); WriteRaw(AStream, raw.cyVal.int64); return;
    case varDate: WriteTag(AStream, vaDate); WriteRaw(AStream, raw.date); return;
    case varOleStr:
    case varUString: WriteTag(AStream, vaWString); WriteWideStringTo(AStream, VarToStr(value)); return;
    case varBoolean: WriteTag(AStream, raw.boolVal ? vaTrue : vaFalse); return;
    case varString: WriteTaggedString(AStream, VariantToAnsiText(value)); return;
    // Shares the tag of varDate, so a timestamp reads back as a varDate.
    case varSQLTimeStamp: WriteTag(AStream, vaDate); WriteRaw(AStream, VarAsType(value, varDate).Ptr()->date); return;
    default: break;  // a BCD number goes as its text
  }
  // The conversion finishes before the tag is written, so a value without a text form leaves no
  // stray tag behind. Such a value reads back as a string.
  std::string text;
  try {
    text = WideToMultiByteText(VarToStr(value), CP_ACP, -1);
  } catch (const EVariantError&) {
    RaiseWriteError();
  }
  WriteTaggedString(AStream, text);
}

}  // namespace

void WriteVariantToStream(TStream& AStream, const Variant& V) {
  // What a read would refuse is not written at all.
  if (NestedTooDeep(V, 0)) RaiseWriteError();
  WriteVariant(AStream, V);
}

// ---- Extended values

TExtended10 DoubleToExtended(double AValue) {
  // Layout: eight bytes of mantissa with an explicit leading 1, then two bytes of sign and 15-bit
  // exponent biased by 16383. Zero leaves both parts at 0 apart from the sign, so -0.0 survives.
  TExtended10 bytes{};
  uint16_t signExponent = std::signbit(AValue) ? 0x8000 : 0;
  uint64_t mantissa = 0;
  if (std::isnan(AValue) || std::isinf(AValue)) {
    uint64_t bits;
    std::memcpy(&bits, &AValue, sizeof bits);
    signExponent |= 0x7FFF;
    // Moves the 52 fraction bits up to just below the explicit top bit. An infinity has no
    // fraction bits, which is how ExtendedToDouble tells it from a NaN.
    mantissa = 0x8000000000000000ull | ((bits & 0x000FFFFFFFFFFFFFull) << 11);
  } else if (AValue != 0) {
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(AValue), &exponent);  // [0.5, 1): exact in 64 bits
    // For -2.5, frexp gives 0.625 and exponent 2: the mantissa becomes 0xA000000000000000, the
    // biased exponent 2 - 1 + 16383 = 16384, and with the sign the last two bytes hold 0xC000. The
    // 1 is subtracted because frexp's fraction starts at 0.5, while the format's leading bit
    // counts as 1.
    mantissa = uint64_t(std::ldexp(fraction, 64));
    signExponent |= uint16_t(exponent - 1 + 16383);
  }
  std::memcpy(bytes.data(), &mantissa, 8);
  std::memcpy(bytes.data() + 8, &signExponent, 2);
  return bytes;
}

double ExtendedToDouble(const TExtended10& AValue) {
  uint64_t mantissa;
  uint16_t signExponent;
  std::memcpy(&mantissa, AValue.data(), 8);
  std::memcpy(&signExponent, AValue.data() + 8, 2);
  const bool negative = signExponent & 0x8000;
  // Going back from 0xC000, the exponent is 16384 and the scale 16384 - 16383 - 63 = -62. The
  // mantissa 1.25 * 2^63 then becomes 2.5, and the sign makes it -2.5. A stored exponent of 0
  // scales like 1, the rule for denormals.
  const int exponent = signExponent & 0x7FFF;
  double result;
  if (exponent == 0x7FFF) {
    result = (mantissa << 1) == 0 ? std::numeric_limits<double>::infinity() : std::numeric_limits<double>::quiet_NaN();
  } else {
    // One rounding to 53 bits, then an exact scaling (or overflow to infinity).
    result = std::ldexp(double(mantissa), (exponent == 0 ? 1 : exponent) - 16383 - 63);
  }
  return negative ? -result : result;
}

// ---- Typed primitives

bool ReadBooleanFrom(TStream& AStream) { return ReadRaw<uint8_t>(AStream) != 0; }
// Writes exactly 1 or 0, while the reader takes any nonzero byte as true. These primitives store
// no tag, so the caller must read back the same types in the same order.
void WriteBooleanTo(TStream& AStream, bool AValue) { WriteRaw<uint8_t>(AStream, AValue ? 1 : 0); }
int16_t ReadSmallIntFrom(TStream& AStream) { return ReadRaw<int16_t>(AStream); }
void WriteSmallIntTo(TStream& AStream, int16_t AValue) { WriteRaw(AStream, AValue); }
uint16_t ReadWordFrom(TStream& AStream) { return ReadRaw<uint16_t>(AStream); }
void WriteWordTo(TStream& AStream, uint16_t AValue) { WriteRaw(AStream, AValue); }
int32_t ReadIntegerFrom(TStream& AStream) { return ReadRaw<int32_t>(AStream); }
void WriteIntegerTo(TStream& AStream, int32_t AValue) { WriteRaw(AStream, AValue); }
int64_t ReadLargeIntFrom(TStream& AStream) { return ReadRaw<int64_t>(AStream); }
void WriteLargeIntTo(TStream& AStream, int64_t AValue) { WriteRaw(AStream, AValue); }
int64_t ReadCurrencyFrom(TStream& AStream) { return ReadRaw<int64_t>(AStream); }
void WriteCurrencyTo(TStream& AStream, int64_t AValue) { WriteRaw(AStream, AValue); }
double ReadDateTimeFrom(TStream& AStream) { return ReadRaw<double>(AStream); }
void WriteDateTimeTo(TStream& AStream, double AValue) { WriteRaw(AStream, AValue); }
double ReadExtendedFrom(TStream& AStream) { return ExtendedToDouble(ReadRaw<TExtended10>(AStream)); }
void WriteExtendedTo(TStream& AStream, double AValue) { WriteRaw(AStream, DoubleToExtended(AValue)); }

std::string ReadAnsiStringFrom(TStream& AStream) { return ReadBytes(AStream, ReadRaw<uint32_t>(AStream)); }

// The length is four bytes even for short text, unlike the tagged form, so this pairs with
// ReadAnsiStringFrom and not with the variant reader.
void WriteAnsiStringTo(TStream& AStream, const std::string& AValue) {
  if (AValue.size() > std::numeric_limits<uint32_t>::max()) RaiseWriteError();
  WriteRaw(AStream, uint32_t(AValue.size()));
  AStream.WriteBuffer(AValue.data(), AValue.size());
}

// The stored length counts the converted bytes, not the wide characters.
void WriteAnsiStringTo(TStream& AStream, const std::wstring& AValue) {
  WriteAnsiStringTo(AStream, WideToMultiByteText(AValue, CP_ACP, -1));
}

std::wstring ReadWideStringFrom(TStream& AStream) {
  // The length counts two-byte units, which relies on wchar_t being two bytes, as on Windows.
  // Doubling it in 64 bits matters: 0x80000000 units would wrap to 0 in 32 bits and pass the
  // check.
  const uint32_t length = ReadRaw<uint32_t>(AStream);
  if (uint64_t(length) * 2 > uint64_t(std::max<int64_t>(AStream.Size() - AStream.Position(), 0))) RaiseReadError();
  std::wstring text(length, L'\0');
  AStream.ReadBuffer(text.data(), std::size_t(length) * 2);
  return text;
}

void WriteWideStringTo(TStream& AStream, const std::wstring& AValue) {
  // Half the 32-bit range, so that the byte count, twice the stored length, also fits in 32 bits.
  if (AValue.size() > std::numeric_limits<uint32_t>::max() / 2) RaiseWriteError();
  WriteRaw(AStream, uint32_t(AValue.size()));
  AStream.WriteBuffer(AValue.data(), AValue.size() * 2);
}

}  // namespace tvk
