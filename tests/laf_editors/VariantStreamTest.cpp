// The variant stream form byte for byte, reading it back, refused and damaged
// streams, and the comparisons of variants.
#include "EditorsTest.h"
#include "cxDataStorage.h"
#include "cxVariants.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

using namespace tvk;

namespace laf_editors_test {

namespace {

using TBytes = std::vector<uint8_t>;

// Starts from an empty stream each time, so the result is the form of this one value alone.
TBytes Written(const Variant& V) {
  TMemoryStream stream;
  WriteVariantToStream(stream, V);
  return stream.Bytes();
}

// Bytes left over after the value go unnoticed here, which lets tests pad their input; errors of
// the read pass through to the caller.
Variant ReadBack(const TBytes& ABytes) {
  TMemoryStream stream(ABytes);
  Variant v;
  ReadVariantFromStream(stream, v);
  return v;
}

TBytes Concat(std::initializer_list<TBytes> AParts) {
  TBytes all;
  for (const TBytes& part : AParts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Sets the raw 64 bits first and the type last, so smaller types see the low bytes. It suits types
// that own no memory. The number is the stored form: varCurrency counts ten-thousandths, so 15000
// is 1.5, and varSingle takes the float's bits, so 0x3FC00000 is 1.5 as well.
Variant Typed(VARTYPE AType, int64_t AValue) {
  Variant v;
  v.Ptr()->llVal = AValue;
  v.Ptr()->vt = AType;
  return v;
}

Variant Array(std::initializer_list<Variant> AItems) {
  // Zero-based. With no items the high bound is -1, which makes an empty array.
  Variant a = VarArrayCreate(0, int(AItems.size()) - 1, varVariant);
  int i = 0;
  for (const Variant& item : AItems) VarArrayPut(a, i++, item);
  return a;
}

}  // namespace

// The stream texts come from the data controller's strings.
using VariantStream = EditorsUnits;

TEST_F(VariantStream, EachKindWritesItsSmallestTaggedForm) {
  // 255 is the longest text whose length fits a one-byte count; at 256 the writer has to change to
  // the tag with a 4-byte count.
  const std::string s255(255, 'a'), s256(256, 'b');
  struct TCase {
    const char* Name;
    Variant Value;
    // The tag byte comes first, then the value with its low byte first.
    TBytes Expected;
  };
  // The integer tags are signed, so the value picks the width, not its type: 127 fits one byte,
  // 128 and the byte 200 need two, 40000 (0x9C40) needs four and 2^31 needs eight. A list's count
  // is itself a tagged integer: 1, 2, 0 is the list tag and a one-byte 0. Text counts are in
  // characters. A double goes out as a 10-byte extended whose top mantissa bit is explicit: 1.5
  // has mantissa 0xC0... and exponent 0x3FFF, and -2 has exponent 0x4000 with the sign bit,
  // 0xC000.
  const TCase cases[] = {
      {"127", Variant(int32_t(127)), {2, 127}},
      {"128", Variant(int32_t(128)), {3, 128, 0}},
      {"-129", Variant(int32_t(-129)), {3, 0x7F, 0xFF}},
      {"40000", Variant(int32_t(40000)), {4, 0x40, 0x9C, 0, 0}},
      {"2^31", Variant(int64_t(1) << 31), {19, 0, 0, 0, 0x80, 0, 0, 0, 0}},
      {"byte 200", Typed(varByte, 200), {3, 200, 0}},
      {"null", Null(), {0}},
      {"empty", Unassigned(), {13}},
      {"true", Variant(true), {9}},
      {"false", Variant(false), {8}},
      {"currency", Typed(varCurrency, 15000), {16, 0x98, 0x3A, 0, 0, 0, 0, 0, 0}},
      {"wide", Variant(L"h\x00e9"), {18, 2, 0, 0, 0, 'h', 0, 0xE9, 0}},
      {"ustring", Variant::FromUString(L"h"), {18, 1, 0, 0, 0, 'h', 0}},
      {"ansi", Variant::FromAnsi("ab"), {6, 2, 'a', 'b'}},
      {"255 bytes", Variant::FromAnsi(s255), Concat({{6, 255}, TBytes(s255.begin(), s255.end())})},
      {"256 bytes", Variant::FromAnsi(s256), Concat({{12, 0, 1, 0, 0}, TBytes(s256.begin(), s256.end())})},
      {"empty array", VarArrayCreate(0, -1, varVariant), {1, 2, 0}},
      {"list", Array({Variant(int32_t(1)), Null()}), {1, 2, 2, 2, 1, 0}},
      {"1.5", Variant(1.5), {5, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0x3F}},
      {"-2", Variant(-2.0), {5, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0xC0}},
  };
  for (const TCase& c : cases) EXPECT_EQ(c.Expected, Written(c.Value)) << c.Name;
}

TEST_F(VariantStream, ValuesReadBackWithTheirTagsType) {
  struct TCase {
    const char* Name;
    Variant Value;
    // The type the tag stands for, which may differ from the type written: a word of 40000 goes
    // out in the 4-byte form and returns as varInteger.
    VARTYPE ReadType;
  };
  const TCase cases[] = {
      {"byte", Typed(varByte, 7), varShortInt},  // the integer kind is not kept
      {"word", Typed(varWord, 40000), varInteger},
      {"int64", Variant(int64_t(1) << 40), varInt64},
      {"double", Variant(0.1), varDouble},
      {"single", Typed(varSingle, 0x3FC00000), varSingle},
      {"date", VarFromDateTime(45000.25), varDate},
      {"currency", Typed(varCurrency, -5), varCurrency},
      {"wide", Variant(L"x"), varOleStr},
      {"ansi", Variant::FromAnsi("abc"), varString},
      {"null", Null(), varNull},
      {"empty", Unassigned(), varEmpty},
  };
  for (const TCase& c : cases) {
    const Variant back = ReadBack(Written(c.Value));
    EXPECT_EQ(c.ReadType, back.Type()) << c.Name;
    // Compares by value, so a change of integer type does not count as a difference.
    EXPECT_EQ(0, CompareVariants(c.Value, back)) << c.Name;
  }
  // A double survives the 10-byte form exactly, the extremes too.
  for (double d : {0.1, -1e-310, 1.7976931348623157e308, 5e-324, -0.0}) {
    // The extended form has a wider exponent, so even the smallest double, 5e-324, and the largest
    // keep all their bits on the way there and back.
    const Variant back = ReadBack(Written(Variant(d)));
    // -0.0 equals 0.0, so the comparison of values would not notice a lost sign; the sign bit is
    // checked on its own.
    EXPECT_EQ(std::signbit(d), std::signbit(back.Ptr()->dblVal)) << d;
    EXPECT_EQ(d, back.Ptr()->dblVal) << d;
  }
  // Checked by kind and not by value, since NaN is not equal even to itself.
  EXPECT_TRUE(std::isinf(ExtendedToDouble(DoubleToExtended(std::numeric_limits<double>::infinity()))));
  EXPECT_TRUE(std::isnan(ExtendedToDouble(DoubleToExtended(std::numeric_limits<double>::quiet_NaN()))));
  // Beyond the double's range an extended value becomes infinite.
  EXPECT_TRUE(std::isinf(ReadBack({5, 0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7F - 1}).Ptr()->dblVal));

  const Variant empty = ReadBack({1, 2, 0});
  ASSERT_TRUE(VarIsArray(empty));
  EXPECT_EQ(-1, VarArrayHighBound(empty, 1));
  // The items differ in type and the last is itself a list, so the reader has to choose by each
  // item's tag and call itself for the inner list.
  const Variant list = ReadBack(Written(Array({Variant(int32_t(300)), Variant::FromAnsi("t"), Array({Null()})})));
  // A high bound of 2 means three items; asserted, because the lines below index up to it.
  ASSERT_EQ(2, VarArrayHighBound(list, 1));
  EXPECT_EQ(300, VarArrayGet(list, 0).Ptr()->lVal);
  EXPECT_EQ(L"t", VarToStr(VarArrayGet(list, 1)));
  EXPECT_TRUE(VarIsArray(VarArrayGet(list, 2)));
}

TEST_F(VariantStream, RefusesWhatItCannotWriteOrRead) {
  // Each bound is a number of elements and a low index: two by two, both from 0. The array is
  // built with the raw API because the helper above makes lists of one dimension.
  SAFEARRAYBOUND bounds[2] = {{2, 0}, {2, 0}};
  VARIANT raw;
  VariantInit(&raw);
  raw.vt = VT_ARRAY | VT_VARIANT;
  raw.parray = SafeArrayCreate(VT_VARIANT, 2, bounds);
  const Variant twoDimensions = Variant::Adopt(raw);
  TMemoryStream out;
  try {
    WriteVariantToStream(out, twoDimensions);
    // Reached when nothing was raised. EXPECT_THROW would not do here, as the message is checked
    // too.
    ADD_FAILURE() << "two dimensions written";
  } catch (const EWriteError& e) {
    EXPECT_EQ(L"Stream write error", e.Message());
  }
  // Lists nested deeper than a read takes back are refused before a byte is
  // written; as deep as a read takes, they go out and come back.
  Variant nested = Variant(int32_t(1));
  // Each turn wraps the value in one more list, ending at exactly the permitted depth.
  for (int i = 0; i < kMaxStreamedListDepth; ++i) nested = Array({nested});
  TMemoryStream deepEnough;
  WriteVariantToStream(deepEnough, nested);
  deepEnough.SetPosition(0);
  Variant back;
  ReadVariantFromStream(deepEnough, back);
  EXPECT_TRUE(VariantsEqual(nested, back));
  TMemoryStream tooDeep;
  // The outer list is one too many. Its first item, 2, comes before the deep one, so a writer that
  // noticed the depth only on reaching it would have left bytes behind; the size of 0 shows that
  // the depth is checked up front.
  EXPECT_THROW(WriteVariantToStream(tooDeep, Array({Variant(int32_t(2)), nested})), EWriteError);
  EXPECT_EQ(0, tooDeep.Size());
  for (uint8_t tag : {7, 10, 11, 14, 20, 21, 22, 255}) {
    try {
      // The zeros after the tag give a reader something to take, so the error comes from the tag
      // and not from the end of the stream.
      ReadBack({tag, 0, 0, 0, 0});
      ADD_FAILURE() << "tag " << int(tag) << " read";
    } catch (const EReadError& e) {
      EXPECT_EQ(L"Stream read error", e.Message()) << int(tag);
    }
  }
}

TEST_F(VariantStream, ADamagedListIsRefusedBeforeAnythingIsMade) {
  TBytes deep;
  // Three bytes open a list of one item: the list tag, then the count 1 as a tagged byte. With <=
  // this makes one list more than the limit; the loop for deepEnough uses < and stops at it.
  for (int i = 0; i <= kMaxStreamedListDepth; ++i) deep.insert(deep.end(), {1, 2, 1});
  // The innermost item, the tag of Null, so that the stream is complete and the depth is its only
  // fault.
  deep.push_back(0);
  TBytes deepEnough;
  for (int i = 0; i < kMaxStreamedListDepth; ++i) deepEnough.insert(deepEnough.end(), {1, 2, 1});
  deepEnough.push_back(0);
  struct TCase {
    const char* Name;
    TBytes Bytes;
  };
  // Each count is checked against what the stream still holds before memory is taken for it. 0xFF
  // is -1 as a signed byte; 0x40000000 items are claimed with two bytes left; the texts claim
  // 2147483647 characters, which in the wide form is also more bytes than a 32-bit size can count.
  const TCase refused[] = {
      {"negative count", {1, 2, 0xFF, 0}},
      {"count above the bytes left", {1, 4, 0, 0, 0, 0x40, 0, 0}},
      {"huge 64-bit count", {1, 19, 0, 0, 0, 0, 0, 0, 0, 0x7F}},
      {"string longer than the stream", {12, 0xFF, 0xFF, 0xFF, 0x7F, 'a'}},
      {"wide string longer than the stream", {18, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 0}},
      {"lists nested too deep", deep},
  };
  for (const TCase& c : refused) {
    Variant v = Variant(int32_t(5));
    TMemoryStream stream(c.Bytes);
    try {
      ReadVariantFromStream(stream, v);
      ADD_FAILURE() << c.Name;
    } catch (const EReadError& e) {
      // Both refusals and early ends raise EReadError; the message tells them apart. This one is
      // the data controller's text, not the stream's own "Stream read error".
      EXPECT_EQ(GetLocalizedResString(&cxSDataReadError), e.Message()) << c.Name;
    }
  }
  EXPECT_TRUE(VarIsArray(ReadBack(deepEnough))) << "a thousand lists are fine";

  // A sane count on a stream that ends early: the stream's own error, the
  // elements read so far kept.
  TMemoryStream truncated(TBytes{1, 2, 3, 2, 7, 2});
  // The list claims three items and three bytes remain, so the count passes. Item 0 is read as 7;
  // item 1 has its tag but no value, and there the read fails.
  Variant v;
  EXPECT_THROW(ReadVariantFromStream(truncated, v), EReadError);
  ASSERT_TRUE(VarIsArray(v));
  // The array keeps the full size it was made with, and items that were never reached stay empty,
  // so a caller who catches the error finds a partly filled list.
  EXPECT_EQ(2, VarArrayHighBound(v, 1));
  EXPECT_EQ(7, VarArrayGet(v, 0).Ptr()->cVal);
  EXPECT_EQ(VT_EMPTY, VarArrayGet(v, 2).Type());
  // Four bytes are due after this tag and two are there. With no list to keep, the target is left
  // as Null, not as Empty.
  TMemoryStream cut(TBytes{4, 1, 2});
  EXPECT_THROW(ReadVariantFromStream(cut, v), EReadError);
  EXPECT_TRUE(VarIsNull(v));
}

// Element i of each array is the one at its own low bound + i; the value
// type of variants compares the same way.
TEST(VariantCompare, ArraysCompareFromTheirOwnLowBounds) {
  const auto from = [](int ALow, std::initializer_list<int32_t> AValues) {
    // The high bound is the low bound plus the count less one: two values from 1 give the bounds 1
    // to 2.
    Variant array = VarArrayCreate(ALow, ALow + int(AValues.size()) - 1, varVariant);
    int index = ALow;
    for (int32_t value : AValues) VarArrayPut(array, index++, Variant(value));
    return array;
  };
  struct TCase {
    const char* Name;
    Variant A, B;
    int Expected;
  };
  // In the fourth case both arrays end at 2, but the first has three items; the pairs 4, 4 and 7,
  // 7 are equal and the extra item makes it the greater. In the last two the difference of the
  // high bounds, 2147483646 + 10, is past an int and is held at INT_MAX or INT_MIN. The low bound
  // is INT_MAX - 1 because the index in the lambda still steps once past the last item and must
  // not overflow.
  const TCase cases[] = {
      {"equal, 1-based", from(1, {4, 7}), from(1, {4, 7}), 0},
      {"differing at -1", from(-1, {9, 0, 1}), from(-1, {5, 0, 1}), 1},
      {"differing at -1, reversed", from(-1, {5, 0, 1}), from(-1, {9, 0, 1}), -1},
      {"0-based against 1-based, same high bound", from(0, {4, 7, 8}), from(1, {4, 7}), 1},
      // High bounds whose difference passes an int keep its sign.
      {"high bounds at the ends of an int", from(INT_MAX - 1, {1}), from(-10, {1}), INT_MAX},
      {"high bounds at the ends of an int, reversed", from(-10, {1}), from(INT_MAX - 1, {1}), INT_MIN},
  };
  const auto kind = TcxVariantValueType::Class();
  for (const TCase& c : cases) {
    EXPECT_EQ(c.Expected, CompareVariants(c.A, c.B)) << c.Name;
    EXPECT_EQ(c.Expected == 0, VariantsEqual(c.A, c.B)) << c.Name;
    // The variant kind keeps a pointer in its cell, so a null pointer serves as an empty buffer;
    // both cells are released by hand at the end of the turn.
    void* a = nullptr;
    void* b = nullptr;
    kind->StoreValue(&a, c.A);
    kind->StoreValue(&b, c.B);
    EXPECT_EQ(c.Expected, kind->CompareStored(&a, &b)) << c.Name;
    kind->ReleaseValueBuffer(&a);
    kind->ReleaseValueBuffer(&b);
  }
}

TEST(VariantCompare, OrdersAndEqualities) {
  struct TCase {
    const char* Name;
    Variant A, B;
    int Expected;
  };
  // Empty sorts before null, and null before the numbers. The int64 pair would overflow if
  // subtracted. Near 9e18 doubles lie 1024 apart, so currencies one unit apart need integer
  // comparison. The integer 922337203685478 times 10000 passes INT64_MAX, so it can't simply be
  // scaled to currency units. A failed conversion gives -1 in both directions, so for such pairs
  // swapping the arguments does not swap the sign.
  const TCase cases[] = {
      {"empty, null", Unassigned(), Null(), -1},
      {"empty, empty", Unassigned(), Unassigned(), 0},
      {"5, empty", Variant(int32_t(5)), Unassigned(), 1},
      {"null, 5", Null(), Variant(int32_t(5)), -1},
      {"5, null", Variant(int32_t(5)), Null(), 1},
      {"null, null", Null(), Null(), 0},
      {"5, 3", Variant(int32_t(5)), Variant(int32_t(3)), 1},
      {"3, 5", Variant(int32_t(3)), Variant(int32_t(5)), -1},
      {"int64 extremes", Variant(int64_t(-9000000000000000000)), Variant(int64_t(9000000000000000000)), -1},
      // Currencies to their last unit, where a double no longer tells them apart.
      {"currency max, max - 1", Typed(varCurrency, INT64_MAX), Typed(varCurrency, INT64_MAX - 1), 1},
      {"currency min + 1, min", Typed(varCurrency, INT64_MIN + 1), Typed(varCurrency, INT64_MIN), 1},
      {"currency, integer just below", Typed(varCurrency, 900000000000000 * 10000 + 1),
       Variant(int64_t(900000000000000)), 1},
      {"integer, currency just above", Variant(int64_t(900000000000000)),
       Typed(varCurrency, 900000000000000 * 10000 + 1), -1},
      {"integer beyond every currency", Variant(int64_t(INT64_MAX / 10000 + 1)), Typed(varCurrency, INT64_MAX), 1},
      {"integer below every currency", Variant(int64_t(INT64_MIN / 10000 - 1)), Typed(varCurrency, INT64_MIN), -1},
      {"currency 1.5, integer 1", Typed(varCurrency, 15000), Variant(int32_t(1)), 1},
      {"currency 2, integer 2", Typed(varCurrency, 20000), Variant(int32_t(2)), 0},
      {"text against number", Variant(L"12"), Variant(int32_t(12)), 0},
      {"conversion error", Variant(L"x"), Variant(int32_t(1)), -1},
      {"conversion error reversed", Variant(int32_t(1)), Variant(L"x"), -1},
      {"ansi and wide text", Variant::FromAnsi("abc"), Variant(L"abc"), 0},
      {"texts", Variant(L"abd"), Variant::FromUString(L"abc"), 1},
      {"[1,2] [1,2,3]", Array({Variant(int32_t(1)), Variant(int32_t(2))}),
       Array({Variant(int32_t(1)), Variant(int32_t(2)), Variant(int32_t(3))}), -1},
      {"[1,3] [1,2]", Array({Variant(int32_t(1)), Variant(int32_t(3))}),
       Array({Variant(int32_t(1)), Variant(int32_t(2))}), 1},
      {"[] []", VarArrayCreate(0, -1, varVariant), VarArrayCreate(0, -1, varVariant), 0},
      {"array, scalar", Array({Null()}), Variant(int32_t(1)), 1},
      {"scalar, array", Variant(int32_t(1)), Array({Null()}), -1},
  };
  for (const TCase& c : cases) EXPECT_EQ(c.Expected, CompareVariants(c.A, c.B)) << c.Name;

  // A by-reference value is compared by what it refers to.
  LONG referred = 5;
  Variant byRef;
  // The variant just points at the local, which has to live as long as the variant is used.
  byRef.Ptr()->vt = VT_I4 | VT_BYREF;
  byRef.Ptr()->plVal = &referred;
  EXPECT_EQ(0, CompareVariants(byRef, Variant(int32_t(5))));
  // The type decides, not the number: the same 1 as a plain double is no date.
  EXPECT_TRUE(IsDateVariant(VarFromDateTime(1)));
  EXPECT_FALSE(IsDateVariant(Variant(1.0)));

  // True is compared through its text "True", although a variant boolean holds -1 for true, so the
  // text "-1" does not match.
  EXPECT_TRUE(VariantsEqualAsText(Variant(true), Variant(L"True")));
  EXPECT_FALSE(VariantsEqualAsText(Variant(true), Variant(L"-1")));
  EXPECT_FALSE(VariantsEqualAsText(Variant(true), Null()));
  EXPECT_TRUE(VariantsEqualAsText(Variant(int32_t(2)), Variant(L"2")));
  // Null and a text of no length count as empty. An unassigned variant does not, nor does a text
  // of one space, which is not trimmed.
  EXPECT_TRUE(IsNullOrEmptyText(Null()));
  EXPECT_TRUE(IsNullOrEmptyText(Variant::FromAnsi("")));
  EXPECT_FALSE(IsNullOrEmptyText(Unassigned()));
  EXPECT_FALSE(IsNullOrEmptyText(Variant(L" ")));
  // Currency counts as a number; a date does not, although it is stored as a double.
  EXPECT_TRUE(IsNumericOrBcdVariant(Typed(varCurrency, 1)));
  EXPECT_FALSE(IsNumericOrBcdVariant(VarFromDateTime(1)));
}

}  // namespace laf_editors_test
