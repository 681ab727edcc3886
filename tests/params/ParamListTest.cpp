/*
 * Pins the parameter list that is stored as text in the form Name=Value|Name=Value, and the two
 * free functions that read or change one value directly in such text. SetState parses text into
 * ordered items, the adders append to them, the getters find an item by name and convert its text,
 * and GetState writes the items back in canonical form. Getters differ in how they report a
 * missing name and an unreadable value, so each kind has its own table. Tests build their own
 * lists; only the cache behind GetParameterValue outlives a call, and its test clears it first.
 */
#include <gtest/gtest.h>

#include "Convert.h"
#include "ZUL.Param.h"
#include "support/HeapCount.h"

#include <climits>
#include <cstdint>
#include <string>
#include <utility>

using namespace tvk;

namespace {

// Parses and writes back at once, so a result shows both what the parser dropped and how the
// writer spells the rest.
WideString Canonical(std::wstring_view text) {
  TParameterList list;
  list.SetState(text);
  return list.GetState();
}

}  // namespace

// Items without "=" or with an empty name disappear without an error, so the written text can be
// shorter than what was read.
TEST(ParameterList, ParsesAndWritesCanonicalForm) {
  struct Case {
    // A view instead of a pointer, because the row with the zero character needs its explicit
    // length of 7 to carry the text beyond that zero.
    std::wstring_view Text;
    const wchar_t* Written;
  } const cases[] = {
      {L"A=1|B=2", L"A=1|B=2"},
      {L"A=x=y", L"A=x=y"},                 // only the first "=" splits
      {L"  A = 1 |\tB=2\r\n", L"A=1|B=2"},  // blanks and control characters trimmed
      {L"A=a b", L"A=a b"},                 // inner blanks kept
      {L"A|B=2", L"B=2"},                   // no "=": dropped
      {L"=5|B=2", L"B=2"},                  // empty name: dropped
      {L"  =5|B", L""},
      {L"|||", L""},
      {L"", L""},
      {L"A=", L"A= "},  // empty value written as one blank
      {L"A=1|", L"A=1"},
      {L"A=1|a=2", L"A=1|a=2"},  // duplicates kept in order
      {L"A=x|y=z", L"A=x|y=z"},  // "|" ends the pair: no quoting
      {std::wstring_view(L"A=1\0B=2", 7), L"A=1"},  // a zero character ends the text
  };
  for (const auto& c : cases) EXPECT_EQ(Canonical(c.Text), c.Written) << WideString(c.Text);
}

// Writing must be stable: reading the written text and writing it again gives the same text. The
// empty value is the delicate one, since it is written as one blank and trimmed back to empty on
// reading.
TEST(ParameterList, WrittenFormReadsBackUnchanged) {
  TParameterList list;
  list.SetState_AddParameter(L"Name", L"a=b");
  list.SetState_AddParameter(L"Empty", L"");
  list.SetState_AddParameter(L"name", L"second");
  const WideString written = list.GetState_ToString();

  TParameterList again;
  again.SetState_FromString(written);
  EXPECT_EQ(again.GetState(), written);
  WideString value = L"stale";
  EXPECT_TRUE(again.GetState_ParameterAsString(L"Empty", value));
  EXPECT_EQ(value, L"");
  // Both "Name" and "name" match here; the earlier item wins, so the order of duplicates must
  // survive the round trip.
  EXPECT_TRUE(again.GetState_ParameterAsString(L"NAME", value));
  EXPECT_EQ(value, L"a=b");
}

// SetState starts from an empty list instead of merging, so A and B must be gone after the second
// call.
TEST(ParameterList, SetStateReplacesPreviousItems) {
  TParameterList list;
  list.SetState(L"A=1|B=2");
  list.SetState(L"C=3");
  EXPECT_EQ(list.GetState(), L"C=3");
  list.ClearAllParameters();
  EXPECT_EQ(list.GetState(), L"");
}

// Names are trimmed before they are compared, and only A to Z are folded. Ä is found by its exact
// character but not by ä, which keeps look-ups the same under every user locale.
TEST(ParameterList, LookupFoldsOnlyAsciiAndTakesFirstMatch) {
  TParameterList list;
  list.SetState(L"A=1|a=2|\u00C4=3");
  WideString value;
  EXPECT_TRUE(list.GetState_ParameterAsString(L"a", value));
  EXPECT_EQ(value, L"1");
  EXPECT_TRUE(list.GetState_ParameterAsString(L"  a\t", value));
  EXPECT_EQ(value, L"1");
  EXPECT_TRUE(list.GetState_ParameterAsString(L"\u00C4", value));
  EXPECT_EQ(value, L"3");
  value = L"stale";
  EXPECT_FALSE(list.GetState_ParameterAsString(L"\u00E4", value));  // no locale folding
  // A miss clears the string, unlike the numeric getters, which leave their output alone.
  EXPECT_EQ(value, L"");
  // The whole name must match, so "A" does not answer for "AA"; the pointer is null when nothing
  // is found.
  EXPECT_EQ(list.GetState_ParameterByName(L"AA"), nullptr);
}

// Removal uses the same case-insensitive match as look-up, so "a" takes out "A=1". The later
// duplicate stays and becomes the one that look-ups find.
TEST(ParameterList, RemoveByNameRemovesFirstMatchOnly) {
  TParameterList list;
  list.SetState(L"A=1|B=2|a=3");
  EXPECT_TRUE(list.SetState_RemoveByName(L"a"));
  EXPECT_EQ(list.GetState(), L"B=2|a=3");
  EXPECT_FALSE(list.SetState_RemoveByName(L"X"));
  EXPECT_EQ(list.GetState(), L"B=2|a=3");
}

// The adders trim names and values as the parser does and ignore a blank name. Booleans are
// spelled True and False, which the boolean getters read back.
TEST(ParameterList, AddersWriteCanonicalText) {
  TParameterList list;
  list.SetState_AddParameter(L"  ", L"dropped");
  list.SetState_AddParameter(L" S ", L" text ");
  list.SetState_AddParameterAsString(L"S2", L"x");
  list.SetState_AddParameterAsBoolean(L"T", true);
  list.SetState_AddParameterAsBoolean(L"F", false);
  list.SetState_AddParameterAsInteger(L"I", -42);
  list.SetState_AddParameterAsInteger(L"Min", INT32_MIN);
  list.SetState_AddParameterAsInt64(L"L", 1234567890123456789LL);
  EXPECT_EQ(list.GetState(), L"S=text|S2=x|T=True|F=False|I=-42|Min=-2147483648|L=1234567890123456789");
}

// At most fifteen significant digits are written and trailing zeros are left off, so 100.0 becomes
// 100. Large and tiny values switch to exponent form.
TEST(ParameterList, DoubleWriterUsesShortestFormWithFifteenDigits) {
  struct Case {
    double Value;
    const wchar_t* Text;
  } const cases[] = {
      {0.5, L"0.5"},          {-2.25, L"-2.25"}, {100.0, L"100"},
      {0.1, L"0.1"},          {1234567.5, L"1234567.5"},
      {1.0 / 3, L"0.333333333333333"},
      {123456789012345678.0, L"1.23456789012346e+17"},
      {1e-10, L"1e-10"},
  };
  for (const auto& c : cases) {
    TParameterList list;
    list.SetState_AddParameterAsDouble(L"D", c.Value);
    EXPECT_EQ(list.GetState(), WideString(L"D=") + c.Text);
    double back = 0;
    ASSERT_TRUE(list.GetState_ParameterAsDouble(L"D", back));
    // Compared with the written text, not with the original number: a third is cut to fifteen
    // digits and does not come back exactly.
    EXPECT_DOUBLE_EQ(back, std::stod(c.Text)) << c.Text;
  }
}

// Hexadecimal without a sign is a bit pattern, so 0xFFFFFFFF gives -1, while decimal 2147483648 is
// out of range. With a minus sign the digits are a magnitude of at most 0x80000000. Empty text
// fails here, whereas TryParseInt takes it as zero.
TEST(ParameterList, IntegerGetters) {
  struct Case {
    const wchar_t* Text;
    bool Ok;
    std::int32_t Value;
  } const cases[] = {
      {L"31", true, 31},           {L"0x1F", true, 31},         {L"0X1f", true, 31},
      {L"$1F", true, 31},          {L"x1F", true, 31},          {L"X1f", true, 31},
      {L"-5", true, -5},           {L"+7", true, 7},            {L"-0x10", true, -16},
      {L"2147483647", true, INT32_MAX}, {L"-2147483648", true, INT32_MIN},
      {L"0xFFFFFFFF", true, -1},   // hexadecimal is the bit pattern
      {L"-0x80000000", true, INT32_MIN}, {L"-0x80000001", false, 0}, {L"-$FFFFFFFF", false, 0},
      {L"2147483648", false, 0},   {L"0x100000000", false, 0},
      {L"12abc", false, 0},        {L"1 2", false, 0},          {L"0x", false, 0},
      {L"$", false, 0},            {L"-", false, 0},            {L"1.0", false, 0},
      {L"", false, 0},
  };
  for (const auto& c : cases) {
    TParameterList list;
    list.SetState_AddParameter(L"N", c.Text);
    std::int32_t a = 12345, b = 12345;
    EXPECT_EQ(list.GetState_ParameterAsInteger(L"N", a), c.Ok) << c.Text;
    EXPECT_EQ(list.GetState_ParameterAsLongInt(L"N", b), c.Ok) << c.Text;
    EXPECT_EQ(a, c.Ok ? c.Value : 12345) << c.Text;
    // The two getters must agree for each text, on failure too, where both keep 12345.
    EXPECT_EQ(b, a);
  }
  TParameterList list;
  std::int32_t untouched = 7;
  EXPECT_FALSE(list.GetState_ParameterAsInteger(L"Missing", untouched));
  EXPECT_EQ(untouched, 7);
}

// The text is read as a 32-bit integer and then cut to the low bits. 300 - 256 gives 44, 70000 -
// 65536 gives 4464, and 40000 as a signed 16-bit value is 40000 - 65536 = -25536. Success
// therefore does not mean that the number fitted; a caller that cares must read the wider type and
// check.
TEST(ParameterList, NarrowIntegerGettersCutWithoutRangeCheck) {
  TParameterList list;
  list.SetState(L"B=300|W=70000|M=-1|S=40000|Bad=12abc");
  std::uint8_t byte = 1;
  std::uint16_t word = 1;
  std::int16_t small = 1;
  EXPECT_TRUE(list.GetState_ParameterAsByte(L"B", byte));
  EXPECT_EQ(byte, 44);
  EXPECT_TRUE(list.GetState_ParameterAsWord(L"W", word));
  EXPECT_EQ(word, 4464);
  EXPECT_TRUE(list.GetState_ParameterAsWord(L"M", word));
  EXPECT_EQ(word, 65535);
  EXPECT_TRUE(list.GetState_ParameterAsSmallInt(L"S", small));
  EXPECT_EQ(small, -25536);
  byte = 9;
  word = 9;
  small = 9;
  // Unreadable text and a missing name look alike to the caller: both return false and leave the 9
  // in place.
  EXPECT_FALSE(list.GetState_ParameterAsByte(L"Bad", byte));
  EXPECT_FALSE(list.GetState_ParameterAsWord(L"Bad", word));
  EXPECT_FALSE(list.GetState_ParameterAsSmallInt(L"Missing", small));
  EXPECT_EQ(byte, 9);
  EXPECT_EQ(word, 9);
  EXPECT_EQ(small, 9);
}

// The rules of the 32-bit getter at twice the width: sixteen F digits are -1, and a seventeenth
// hexadecimal digit fails. Size units such as "k" are not understood here.
TEST(ParameterList, Int64Getter) {
  struct Case {
    const wchar_t* Text;
    bool Ok;
    std::int64_t Value;
  } const cases[] = {
      {L"9223372036854775807", true, INT64_MAX},
      {L"-9223372036854775808", true, INT64_MIN},
      {L"0x123456789", true, 0x123456789LL},
      {L"$FFFFFFFFFFFFFFFF", true, -1},
      {L"-0x8000000000000000", true, INT64_MIN},
      {L"-0x8000000000000001", false, 0},
      {L"9223372036854775808", false, 0},
      {L"0x10000000000000000", false, 0},
      {L"5k", false, 0},
  };
  for (const auto& c : cases) {
    TParameterList list;
    list.SetState_AddParameter(L"N", c.Text);
    std::int64_t v = 77;
    EXPECT_EQ(list.GetState_ParameterAsInt64(L"N", v), c.Ok) << c.Text;
    EXPECT_EQ(v, c.Ok ? c.Value : 77) << c.Text;
  }
}

// Digits may be missing on one side of the point but not on both, and an exponent needs at least
// one digit. 1e39 fails because it exceeds the largest float, and the word "inf" is not accepted
// as a number.
TEST(ParameterList, RealGetterReportsBadNumbersAsFalse) {
  struct Case {
    const wchar_t* Text;
    bool Ok;
    float Value;
  } const cases[] = {
      {L"1.5", true, 1.5f}, {L"-.25", true, -0.25f}, {L"3.", true, 3.0f}, {L"2E3", true, 2000.0f},
      {L"1,5", false, 0},   {L"abc", false, 0},      {L"", false, 0},     {L"1e39", false, 0},
      {L"inf", false, 0},   {L"0x10", false, 0},     {L"1e", false, 0},   {L".", false, 0},
  };
  for (const auto& c : cases) {
    TParameterList list;
    list.SetState_AddParameter(L"R", c.Text);
    float v = 42.0f;
    EXPECT_EQ(list.GetState_ParameterAsReal(L"R", v), c.Ok) << c.Text;
    // The caller's value survives a failure, so a default set beforehand stays in force.
    EXPECT_EQ(v, c.Ok ? c.Value : 42.0f) << c.Text;
  }
}

// A missing name returns false, but a value that is present and unreadable raises EConvertError,
// even when it is empty. Code that moves from the float getter to this one must be ready for the
// exception.
TEST(ParameterList, DoubleGetterRaisesOnBadNumber) {
  TParameterList list;
  list.SetState(L"D=2.5|E=1e3|Bad=1,5|Empty=");
  double v = 0;
  EXPECT_TRUE(list.GetState_ParameterAsDouble(L"D", v));
  EXPECT_EQ(v, 2.5);
  EXPECT_TRUE(list.GetState_ParameterAsDouble(L"E", v));
  EXPECT_EQ(v, 1000.0);
  v = 9;
  EXPECT_FALSE(list.GetState_ParameterAsDouble(L"Missing", v));
  EXPECT_EQ(v, 9);
  // Caught by hand because the message is checked too: it must quote the offending text.
  try {
    list.GetState_ParameterAsDouble(L"Bad", v);
    ADD_FAILURE() << "no error for 1,5";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), L"'1,5' is not a valid floating point value");
  }
  EXPECT_THROW(list.GetState_ParameterAsDouble(L"Empty", v), EConvertError);
  // The exceptions must leave the output at 9, as the missing name did.
  EXPECT_EQ(v, 9);
}

// The return value tells only whether the name exists; the output tells whether its text is "true"
// in any ASCII case. "1" and "yes" are thus found and false, not errors.
TEST(ParameterList, BooleanGetters) {
  struct Case {
    const wchar_t* Text;
    bool Value;
  } const cases[] = {
      {L"True", true},  {L"TRUE", true},   {L"tRuE", true},
      {L"1", false},    {L"yes", false},   {L"False", false},
      {L"", false},     {L"True1", false}, {L"Tru\u0435", false},  // Cyrillic e: no locale folding
  };
  for (const auto& c : cases) {
    TParameterList list;
    list.SetState_AddParameter(L"B", c.Text);
    // Starts as the opposite of the expected result, so a getter that wrote nothing would fail the
    // check.
    bool b = !c.Value;
    std::int16_t w = 5;
    EXPECT_TRUE(list.GetState_ParameterAsBoolean(L"B", b)) << c.Text;
    EXPECT_EQ(b, c.Value) << c.Text;
    EXPECT_TRUE(list.GetState_ParameterAsWordBool(L"B", w)) << c.Text;
    // True is -1, with every bit set, so callers should test for non-zero and not compare with 1.
    EXPECT_EQ(w, c.Value ? -1 : 0) << c.Text;
  }
  TParameterList list;
  bool b = true;
  std::int16_t w = 5;
  EXPECT_FALSE(list.GetState_ParameterAsBoolean(L"Missing", b));
  EXPECT_FALSE(list.GetState_ParameterAsWordBool(L"Missing", w));
  EXPECT_TRUE(b);
  EXPECT_EQ(w, 5);
}

// Ownership follows the return value. On true the caller receives a new array and must release it
// with delete[]; on false the pointer refers to shared empty text that must be left alone. Testing
// for an empty string cannot replace checking the result, since a present but empty value is also
// a copy to free.
TEST(ParameterList, PCharCopyIsOwnedOnlyOnSuccess) {
  TParameterList list;
  list.SetState(L"A= hello |E=");
  wchar_t* a = nullptr;
  ASSERT_TRUE(list.GetState_ParameterAsPChar(L"a", a));
  EXPECT_STREQ(a, L"hello");
  wchar_t* a2 = nullptr;
  ASSERT_TRUE(list.GetState_ParameterAsPChar(L"A", a2));
  EXPECT_NE(a, a2);  // a fresh copy every time
  a[0] = L'J';       // the copy is the caller's own
  WideString stored;
  // Read back after the copy was changed to "Jello": the list must still hold "hello".
  list.GetState_ParameterAsString(L"A", stored);
  EXPECT_EQ(stored, L"hello");
  delete[] a;
  delete[] a2;

  wchar_t* e = nullptr;
  ASSERT_TRUE(list.GetState_ParameterAsPChar(L"E", e));  // present but empty: still a copy
  EXPECT_STREQ(e, L"");
  wchar_t* m1 = nullptr;
  wchar_t* m2 = nullptr;
  EXPECT_FALSE(list.GetState_ParameterAsPChar(L"Missing", m1));
  EXPECT_FALSE(list.GetState_ParameterAsPChar(L"Other", m2));
  ASSERT_NE(m1, nullptr);
  EXPECT_STREQ(m1, L"");
  EXPECT_EQ(m1, m2);  // the shared empty text, not to be freed
  EXPECT_NE(e, m1);
  delete[] e;
}

// Cache hits are observed from outside by counting heap allocations. This works only while names
// and values are short enough for the string's internal buffer, so longer test values would make a
// hit look like a parse.
TEST(ParameterValue, CacheParsesEachTextOnce) {
  // A parse allocates the list and its parameters; a look-up in the text
  // already parsed allocates nothing (the short values fit their strings).
  auto parses = [](std::wstring_view text, std::wstring_view name, WideString& value) {
    const std::size_t before = testsupport::HeapAllocations();
    // The look-up has its own statement so that it has finished before the counter is read a
    // second time.
    const bool found = GetParameterValue(text, name, value);
    return std::pair{found, testsupport::HeapAllocations() != before};
  };
  // Starts from an empty cache, whatever ran before in this process; otherwise the first call
  // could find its text already parsed.
  ParamUnitShutdown();
  WideString value;
  // In these pairs the first member says that the name was found, the second that the text had to
  // be parsed.
  EXPECT_EQ(std::pair(true, true), parses(L"A=1|B=2", L"b", value));
  EXPECT_EQ(value, L"2");
  EXPECT_EQ(std::pair(true, false), parses(L"A=1|B=2", L"A", value));
  EXPECT_EQ(value, L"1");

  value = L"stale";
  // A name that is not in the cached text is still answered from the cache, and the old value is
  // cleared.
  EXPECT_EQ(std::pair(false, false), parses(L"A=1|B=2", L"C", value));
  EXPECT_EQ(value, L"");

  // An empty text is answered without touching the cache.
  value = L"stale";
  EXPECT_EQ(std::pair(false, false), parses(L"", L"A", value));
  EXPECT_EQ(value, L"");
  // Still a hit, which proves that the empty text did not displace the one parsed earlier.
  EXPECT_EQ(std::pair(true, false), parses(L"A=1|B=2", L"A", value));

  // The comparison is exact: a text differing only in case is parsed anew.
  EXPECT_EQ(std::pair(true, true), parses(L"a=1|B=2", L"A", value));
  EXPECT_EQ(std::pair(true, false), parses(L"a=1|B=2", L"B", value));

  // Shut-down drops the cache; the next call fills it again.
  ParamUnitShutdown();
  EXPECT_EQ(std::pair(true, true), parses(L"a=1|B=2", L"B", value));
  EXPECT_EQ(value, L"2");
}

// The text is parsed, changed and written out again, so one call also tidies unrelated items:
// "junk" vanishes and "B=" gains its blank. An existing name keeps its place and spelling, a new
// one goes to the end. A blank name sets nothing, yet the rewrite still happens.
TEST(ParameterValue, SetRewritesWholeTextCanonically) {
  struct Case {
    const wchar_t* Text;
    const wchar_t* Name;
    const wchar_t* Value;
    const wchar_t* Result;
  } const cases[] = {
      {L"A=1|junk|B=", L"C", L"3", L"A=1|B= |C=3"},
      {L"A=1|B=2", L" b ", L" 9 ", L"A=1|B=9"},
      {L"A=1|a=2", L"a", L"x", L"A=x|a=2"},  // first match only
      {L"", L"A", L"1", L"A=1"},
      {L" A = 1 |=7", L"  ", L"x", L"A=1"},  // empty name: only the rewrite
      {L"A=1", L"A", L"", L"A= "},
      {L"A=1", L"B", L"x=y", L"A=1|B=x=y"},
  };
  for (const auto& c : cases) {
    WideString text = c.Text;
    // The text is changed in place, so each row works on its own copy of the input.
    SetParameterValue(text, c.Name, c.Value);
    EXPECT_EQ(text, c.Result) << c.Text << L" / " << c.Name;
  }
}
