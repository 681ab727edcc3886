/*
 * Converts, compares and takes apart variants, joining the automation kinds of the system with the
 * library's own text, BCD and time stamp kinds. AsSystemKind turns an own kind into one that the
 * automation functions understand, and conversions, comparisons and array writes pass through it
 * first. VarAsType is the centre: it branches off for the own target kinds and leaves the others
 * to VariantChangeType. The array functions work on the SAFEARRAY that a variant holds or refers
 * to, found by ArrayOf.
 */
#include "Variants.h"

#include "FMTBcd.h"
#include "SqlTimSt.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace tvk {

namespace {

[[noreturn]] void InvalidVarCast() { throw EVariantTypeCastError(L"Invalid variant type conversion"); }

std::wstring AnsiToWide(const std::string& text) {
  if (text.empty()) return {};
  // The first call only measures, the second fills. Passing the length rather than -1 keeps
  // embedded nulls and adds no terminator; a failed measurement gives an empty string.
  const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0);
  std::wstring result(std::size_t(std::max(length, 0)), L'\0');
  if (length > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), result.data(), length);
  return result;
}

std::string WideToAnsi(const std::wstring& text) {
  if (text.empty()) return {};
  const int length = WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string result(std::size_t(std::max(length, 0)), '\0');
  if (length > 0) WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), result.data(), length, nullptr, nullptr);
  return result;
}

// An own text kind as an automation string, a BCD number as a double, a
// time stamp as a date; anything else as it is.
Variant AsSystemKind(const Variant& v) {
  if (const std::string* a = v.Ansi()) return Variant(AnsiToWide(*a));
  if (const std::wstring* w = v.UString()) return Variant(*w);
  if (const void* bcd = v.Record(varFMTBcd)) return Variant(BcdToDouble(*static_cast<const TBcd*>(bcd)));
  if (const void* stamp = v.Record(varSQLTimeStamp)) {
    try {
      return VarFromDateTime(SQLTimeStampToDateTime(*static_cast<const TSQLTimeStamp*>(stamp)));
    } catch (const EConvertError&) {
      // A stamp that is no valid date is raised as a cast error, the one kind TryVarToDateTime
      // catches around this function.
      InvalidVarCast();
    }
  }
  return VarResolveRef(v);
}

// Text is parsed straight into a BCD number, so its digits never pass through a double; other
// kinds do, by way of VT_R8.
Variant ToBcd(const Variant& v) {
  if (v.Record(varFMTBcd)) return v;
  TBcd value;
  if (VarIsStr(v)) {
    if (!TryStrToBcd(VarToStr(v), value)) InvalidVarCast();
  } else {
    try {
      value = DoubleToBcd(VarAsType(v, VT_R8).Ptr()->dblVal);
    } catch (const EConvertError&) {
      InvalidVarCast();
    }
  }
  return VarFMTBcdCreate(value);
}

Variant ToSQLTimeStamp(const Variant& v) {
  if (v.Record(varSQLTimeStamp)) return v;
  double date = 0;
  // Null, Empty and arrays have no date and end here as a cast error.
  if (!TryVarToDateTime(v, date)) InvalidVarCast();
  return VarSQLTimeStampCreate(DateTimeToSQLTimeStamp(date));
}

bool IsIntegerKind(VARTYPE t) {
  switch (t) {
    case VT_I1: case VT_UI1: case VT_I2: case VT_UI2: case VT_I4: case VT_UI4: case VT_I8: case VT_UI8:
    case VT_INT: case VT_UINT: case VT_BOOL:
      return true;
    default:
      return false;
  }
}

template <class T>
int Order(T a, T b) { return a < b ? -1 : (b < a ? 1 : 0); }

// The order of a currency (in units of 1/10000) against an integer.
int CurrencyOrder(int64_t currency, int64_t integer) {
  constexpr int64_t kScale = 10000;
  // The limits are tested before multiplying, which would overflow. INT64_MAX / 10000 is
  // 922337203685477, so a larger integer exceeds every currency. Within the limits, 1.5 (15000)
  // against 2 (20000) gives -1.
  if (integer > INT64_MAX / kScale) return -1;
  if (integer < INT64_MIN / kScale) return 1;
  return Order(currency, integer * kScale);
}

// The array of an array variant (held or referenced), else null.
SAFEARRAY* ArrayOf(const Variant& v) {
  // The result still belongs to the variant, or to whoever owns the referenced array, so callers
  // must not destroy it.
  const VARIANT* p = v.Ptr();
  if (!(p->vt & VT_ARRAY)) return nullptr;
  if (p->vt & VT_BYREF) return p->pparray ? *p->pparray : nullptr;
  return p->parray;
}

SAFEARRAY* CheckedArray(const Variant& v) {
  SAFEARRAY* array = ArrayOf(v);
  if (!array) throw EVariantError(L"Variant is not an array");
  return array;
}

int Bound(const Variant& v, int dim, HRESULT(STDAPICALLTYPE* get)(SAFEARRAY*, UINT, LONG*)) {
  LONG bound = 0;
  // Dimensions count from 1. The test comes before the cast, which would turn a negative number
  // into a huge one.
  if (dim < 1 || FAILED(get(CheckedArray(v), UINT(dim), &bound))) throw EVariantError(L"Variant array bounds error");
  return int(bound);
}

}  // namespace

Variant Null() {
  Variant v;
  v.Ptr()->vt = VT_NULL;
  return v;
}

Variant Unassigned() { return Variant(); }

Variant VarFromDateTime(double dateTime) {
  Variant v;
  v.Ptr()->vt = VT_DATE;
  v.Ptr()->date = dateTime;
  return v;
}

Variant VarFromCurrency(double amount) { return VarAsType(Variant(amount), VT_CY); }

bool TryVarToDateTime(const Variant& v, double& date) {
  if (VarIsStr(v)) return TryVarStrToDateTime(VarToStr(v), date);
  // Empty is refused here because VariantChangeType would turn it into date 0, 30 December 1899.
  if (VarIsNull(v) || VarIsEmpty(v) || VarIsArray(v)) return false;
  Variant source, converted;
  try {
    source = AsSystemKind(v);
  } catch (const EVariantTypeCastError&) {
    return false;
  }
  if (FAILED(VariantChangeType(converted.Ptr(), source.Ptr(), 0, VT_DATE))) return false;
  // Written on success only; after a false answer the caller's date is as it was.
  date = converted.Ptr()->date;
  return true;
}

VARTYPE VarType(const Variant& v) { return v.Type(); }
bool VarIsNull(const Variant& v) { return v.Type() == VT_NULL; }
bool VarIsEmpty(const Variant& v) { return v.Type() == VT_EMPTY; }
bool VarIsStr(const Variant& v) {
  // Dropping VT_BYREF lets a referenced string count as a string. An array of strings keeps its
  // VT_ARRAY bit and does not match.
  const VARTYPE t = VARTYPE(v.Type() & ~VT_BYREF);
  return t == VT_BSTR || t == varString || t == varUString;
}
// An array type whose array pointer is null answers false.
bool VarIsArray(const Variant& v) { return ArrayOf(v) != nullptr; }

bool VarIsOrdinal(const Variant& v) { return IsIntegerKind(VARTYPE(v.Type() & ~VT_BYREF)); }

bool VarIsNumeric(const Variant& v) {
  const VARTYPE t = VARTYPE(v.Type() & ~VT_BYREF);
  // A boolean counts as numeric through IsIntegerKind; VT_DATE and VT_DECIMAL do not.
  return IsIntegerKind(t) || t == VT_R4 || t == VT_R8 || t == VT_CY;
}

Variant VarResolveRef(const Variant& v) {
  if (!(v.Type() & VT_BYREF)) return v;
  Variant r;
  // VariantCopyInd follows the reference and makes a copy, so the result does not depend on the
  // referenced variable staying alive.
  if (FAILED(VariantCopyInd(r.Ptr(), const_cast<VARIANT*>(v.Ptr())))) InvalidVarCast();
  return r;
}

Variant VarAsType(const Variant& v, VARTYPE type) {
  // The own kinds are settled before VariantChangeType, which does not know them. VarToStr may
  // call back into VarAsType, but only for VT_BSTR, so the recursion ends there.
  if (type == varString) return Variant::FromAnsi(WideToAnsi(VarToStr(v)));
  if (type == varUString) return Variant::FromUString(VarToStr(v));
  if (type == varFMTBcd) return ToBcd(v);
  if (type == varSQLTimeStamp) return ToSQLTimeStamp(v);
  const Variant source = AsSystemKind(v);
  Variant r;
  // VARIANT_ALPHABOOL makes a boolean converted to text read "True" or "False" instead of "-1" or
  // "0".
  if (FAILED(VariantChangeType(r.Ptr(), const_cast<VARIANT*>(source.Ptr()), VARIANT_ALPHABOOL, type))) InvalidVarCast();
  return r;
}

// Answers -1, 0 or 1. The tests run from the special to the general, so each exact comparison gets
// its chance before the fallback to doubles, where Empty counts as 0 and text that is no number
// raises a cast error.
int VarCompareValue(const Variant& a, const Variant& b) {
  // Two BCD numbers exactly, not as doubles.
  if (a.Record(varFMTBcd) && b.Record(varFMTBcd)) return BcdCompare(VarToBcd(a), VarToBcd(b));
  const Variant x = AsSystemKind(a), y = AsSystemKind(b);
  const VARTYPE tx = x.Type(), ty = y.Type();
  // Null sorts before everything else and equals another Null: Null against 5 is Order(false,
  // true), which is -1.
  if (tx == VT_NULL || ty == VT_NULL) return Order(tx != VT_NULL, ty != VT_NULL);
  if ((tx | ty) & VT_ARRAY) throw EVariantError(L"Invalid variant operation");
  // Compares character codes, so case matters and "B" comes before "a". Order reduces the result
  // of compare, which may be any number, to its sign.
  if (tx == VT_BSTR && ty == VT_BSTR) return Order(VarToStr(x).compare(VarToStr(y)), 0);
  // VT_I8 holds the other integer kinds in full; a VT_UI8 above INT64_MAX does not fit and raises
  // a cast error.
  if (IsIntegerKind(tx) && IsIntegerKind(ty))
    return Order(VarAsType(x, VT_I8).Ptr()->llVal, VarAsType(y, VT_I8).Ptr()->llVal);
  // A currency against a currency or an integer exactly: a double holds
  // neither all 64 bits of a currency nor an integer scaled to one.
  if ((tx == VT_CY || IsIntegerKind(tx)) && (ty == VT_CY || IsIntegerKind(ty))) {
    if (tx == VT_CY && ty == VT_CY) return Order(x.Ptr()->cyVal.int64, y.Ptr()->cyVal.int64);
    if (tx == VT_CY) return CurrencyOrder(x.Ptr()->cyVal.int64, VarAsType(y, VT_I8).Ptr()->llVal);
    // The operands are swapped, so the sign is turned round: 2 against a currency of 1.5 gives
    // CurrencyOrder(15000, 2) = -1, hence 1.
    return -CurrencyOrder(y.Ptr()->cyVal.int64, VarAsType(x, VT_I8).Ptr()->llVal);
  }
  // Everything else (a text against a number too) as a double.
  return Order(VarAsType(x, VT_R8).Ptr()->dblVal, VarAsType(y, VT_R8).Ptr()->dblVal);
}

bool VarSameValue(const Variant& a, const Variant& b) { return VarCompareValue(a, b) == 0; }

bool TryVarStrToDateTime(const WideString& text, double& date) {
  DATE result = 0;
  // The thread's locale decides the order of day and month: 01/02/2024 is 2 January in US English
  // and 1 February in British English.
  if (FAILED(VarDateFromStr(const_cast<OLECHAR*>(text.c_str()), GetThreadLocale(), 0, &result))) return false;
  date = result;
  return true;
}

WideString VarToStr(const Variant& v) {
  VARTYPE type = VARTYPE(v.Type() & ~VT_BYREF);
  if (type == VT_EMPTY || type == VT_NULL) return {};
  if (const std::string* a = v.Ansi()) return AnsiToWide(*a);
  if (const std::wstring* w = v.UString()) return *w;
  if (const void* bcd = v.Record(varFMTBcd)) return BcdToStr(*static_cast<const TBcd*>(bcd));
  if (type == VT_BSTR) {
    const VARIANT* p = v.Ptr();
    BSTR b = (p->vt & VT_BYREF) ? (p->pbstrVal ? *p->pbstrVal : nullptr) : p->bstrVal;
    // The length comes from the BSTR itself, so embedded nulls survive; a null BSTR is an empty
    // string.
    return b ? WideString(b, SysStringLen(b)) : WideString();
  }
  Variant text = VarAsType(v, VT_BSTR);
  BSTR b = text.Ptr()->bstrVal;
  return b ? WideString(b, SysStringLen(b)) : WideString();
}

Variant VarArrayCreate(int low, int high, VARTYPE elementType) {
  // high may be one less than low, which makes an empty array: bounds 0 and -1 give 0 elements, 0
  // and 4 give 5.
  if (high < low - 1) throw EVariantError(L"Variant array bounds error");
  SAFEARRAYBOUND bound{ULONG(high - low + 1), LONG(low)};
  SAFEARRAY* array = SafeArrayCreate(elementType, 1, &bound);
  if (!array) throw EVariantError(L"Variant array cannot be created");
  Variant v;
  v.Ptr()->vt = VARTYPE(VT_ARRAY | elementType);
  // From here the array belongs to the variant; nothing else in this function frees it.
  v.Ptr()->parray = array;
  return v;
}

int VarArrayDimCount(const Variant& v) {
  SAFEARRAY* array = ArrayOf(v);
  return array ? int(SafeArrayGetDim(array)) : 0;
}

int VarArrayLowBound(const Variant& v, int dim) { return Bound(v, dim, &SafeArrayGetLBound); }
int VarArrayHighBound(const Variant& v, int dim) { return Bound(v, dim, &SafeArrayGetUBound); }

// Needs a matching VarArrayUnlock: SafeArrayAccessData raises the array's lock count, and a locked
// array can be neither resized nor destroyed.
void* VarArrayLock(const Variant& v) {
  void* data = nullptr;
  if (FAILED(SafeArrayAccessData(CheckedArray(v), &data))) throw EVariantError(L"Variant or safe array is locked");
  return data;
}

void VarArrayUnlock(const Variant& v) {
  // A variant without an array is passed over silently, where VarArrayLock raises an error.
  if (SAFEARRAY* array = ArrayOf(v)) SafeArrayUnaccessData(array);
}

void VarArrayPut(Variant& array, int index, const Variant& value) {
  // An own kind goes in as its system counterpart, so a varString put into an array of variants is
  // read back as a VT_BSTR.
  Variant element = AsSystemKind(value);
  LONG at = index;
  if (FAILED(SafeArrayPutElement(CheckedArray(array), &at, element.Ptr())))
    throw EVariantError(L"Variant array bounds error");
}

Variant VarArrayGet(const Variant& array, int index) {
  SAFEARRAY* data = CheckedArray(array);
  VARTYPE type = VT_EMPTY;
  if (FAILED(SafeArrayGetVartype(data, &type))) throw EVariantError(L"Invalid variant operation");
  VARIANT element;
  VariantInit(&element);
  LONG at = index;
  // A variant element is copied whole; any other lands in the value union.
  void* target = type == VT_VARIANT ? static_cast<void*>(&element) : static_cast<void*>(&element.llVal);
  // A DECIMAL overlays the variant from its very start, type word included, and a record needs its
  // IRecordInfo beside the data, so neither can simply be copied to the value's place.
  if (type != VT_VARIANT && (type == VT_DECIMAL || type == VT_RECORD)) throw EVariantError(L"Invalid variant operation");
  if (FAILED(SafeArrayGetElement(data, &at, target))) throw EVariantError(L"Variant array bounds error");
  // The type is set only once the value is in place; a failed read leaves element empty.
  if (type != VT_VARIANT) element.vt = type;
  // SafeArrayGetElement gave element its own copy of a string or its own interface reference,
  // which goes to the returned variant, as nothing here clears element.
  return Variant::Adopt(element);
}

Variant VarArrayOfBytes(const void* data, std::size_t size) {
  // Bounds are ints, so the size must fit one. Three bytes give bounds 0 to 2, none gives 0 to -1,
  // an empty array.
  if (size > std::size_t(0x7FFFFFFF)) throw EVariantError(L"Variant array bounds error");
  Variant v = VarArrayCreate(0, int(size) - 1, VT_UI1);
  if (size) {
    TVarArrayLock lock(v);
    std::memcpy(lock.Data(), data, size);
  }
  return v;
}

std::string VarArrayBytes(const Variant& v) {
  SAFEARRAY* array = ArrayOf(v);
  VARTYPE type = VT_EMPTY;
  // Anything but a one-dimensional array of VT_UI1 gives an empty string, which a caller cannot
  // tell from an empty array.
  if (!array || SafeArrayGetDim(array) != 1 || FAILED(SafeArrayGetVartype(array, &type)) || type != VT_UI1) return {};
  const int count = VarArrayHighBound(v, 1) - VarArrayLowBound(v, 1) + 1;
  if (count <= 0) return {};
  TVarArrayLock lock(v);
  // The bytes are copied into the string before lock goes out of scope.
  return std::string(static_cast<const char*>(lock.Data()), std::size_t(count));
}

}  // namespace tvk
