// Value types: captions and the registered list, ordering of stored values,
// validity casts, and every kind written to a stream and read back, with
// texts as 8-bit and as UTF-16.
#include "EditorsTest.h"
#include "DateTimes.h"
#include "FMTBcd.h"
#include "SqlTimSt.h"
#include "cxDataStorage.h"
#include "cxVariants.h"

#include <array>
#include <cmath>
#include <limits>
#include <vector>

using namespace tvk;

namespace laf_editors_test {

namespace {

// A value buffer of a kind, released with it.
class TValueBuffer {
public:
  // The kind has to be passed as its class, since the later calls on the raw bytes all go through
  // it; the constructor itself stores nothing, so a new buffer counts as a cell without a value.
  explicit TValueBuffer(TcxValueTypeClass AKind) : FKind(AKind) {}
  // The bytes may hold a pointer to a block or an object, and the kind alone knows which, so the
  // release goes through it and not through the array's own destructor.
  ~TValueBuffer() { FKind->ReleaseValueBuffer(Data()); }
  // A copy would hold the same pointer, and both destructors would release one block.
  TValueBuffer(const TValueBuffer&) = delete;
  TValueBuffer& operator=(const TValueBuffer&) = delete;
  void* Data() { return FBytes.data(); }

private:
  TcxValueTypeClass FKind;
  // Zeroed from the start: kinds that keep a pointer here must find null before the first store,
  // read or release. The alignment lets the same bytes hold a double, a 64-bit integer or a
  // pointer.
  alignas(8) std::array<uint8_t, 40> FBytes{};
};

// Counts its living instances in an int of the caller, so a test can see when an owner destroyed
// the object.
class TCountedObject : public TObject {
public:
  explicit TCountedObject(int& ALive) : FLive(ALive) { ++FLive; }
  ~TCountedObject() override { --FLive; }

private:
  // A reference to the caller's counter, which must outlive the object because the destructor
  // still writes to it.
  int& FLive;
};

}  // namespace

using ValueTypes = EditorsUnits;

TEST_F(ValueTypes, RegisteredInOrderByTheirCaptionsAndGoneAfterShutDown) {
  // The order counts as much as the names: entry i is compared with item i of the list, so a kind
  // registered in another place fails here.
  const std::vector<std::wstring> captions{L"String", L"WideString", L"Smallint", L"Integer",  L"Word",
                                           L"Boolean", L"Float",     L"Currency", L"DateTime", L"LargeInt",
                                           L"FMTBcd",  L"SQLTimeStamp", L"Variant", L"Object", L"BLOB"};
  // The second round shows that stopping and starting again fills the list anew, with no entry
  // lost or doubled.
  for (int round = 0; round < 2; ++round) {
    // Fetched again in each round, because the list of the round before is gone once the steps are
    // stopped.
    TcxValueTypeClassList& list = GetValueTypeClassList();
    ASSERT_EQ(int(captions.size()), list.Count());
    for (int i = 0; i < list.Count(); ++i) EXPECT_EQ(captions[std::size_t(i)], list.Items(i)->Caption());
    EXPECT_EQ(TcxStringValueType::Class(), list.ItemByCaption(L"String"));
    // The lookup by caption minds the case: "String" is found, "string" is not.
    EXPECT_EQ(nullptr, list.ItemByCaption(L"string"));
    list.RegisterItem(TcxIntegerValueType::Class());
    EXPECT_EQ(int(captions.size()), list.Count()) << "a second registration keeps one entry";
    // Find answers null when there is no list, while Get hands out an empty one. Find is asked
    // first, before anything has called Get after the stop.
    StopSteps(LookAndFeelEditorsSteps());
    EXPECT_EQ(nullptr, FindValueTypeClassList());
    EXPECT_EQ(0, GetValueTypeClassList().Count()) << "a late caller gets an empty list";
    // Brings the units back for the next round and for the checks after the loop; the assertion
    // ends the test at the first step that fails to start.
    for (const TInitStep& step : LookAndFeelEditorsSteps()) ASSERT_TRUE(step.Startup());
  }
  // The base type has an empty caption, and a caption is not the class name: the same kind answers
  // "WideString" to one and "TcxWideStringValueType" to the other.
  EXPECT_EQ(L"", TcxValueType::Class()->Caption());
  EXPECT_EQ(L"SQLTimeStamp", TcxSQLTimeStampValueType::Class()->Caption());
  EXPECT_EQ(L"TcxWideStringValueType", TcxWideStringValueType::Class()->ClassName());
  // The object kind descends from the integer kind, so an InheritsFrom test for integers is true
  // for objects too. Code that tells them apart this way has to ask for the object kind first.
  EXPECT_TRUE(TcxObjectValueType::Class()->InheritsFrom(&TcxIntegerValueType::StaticClassInfo()));
}

TEST(ValueTypeOrder, StoredValuesCompareExactlyAndMissingCellsFirst) {
  TValueBuffer a(TcxIntegerValueType::Class()), b(TcxIntegerValueType::Class());
  // The lowest int against 1 catches a comparison by plain subtraction: -2147483648 - 1 does not
  // fit an int and could come out positive. It is spelled -2147483647 - 1 because 2147483648 is no
  // int literal.
  TcxIntegerValueType::Class()->StoreValue(a.Data(), Variant(int32_t(-2147483647 - 1)));
  TcxIntegerValueType::Class()->StoreValue(b.Data(), Variant(int32_t(1)));
  // Just the sign is checked here, as callers should rely on no more than that.
  EXPECT_LT(TcxIntegerValueType::Class()->CompareStored(a.Data(), b.Data()), 0);
  EXPECT_GT(TcxIntegerValueType::Class()->CompareStored(b.Data(), a.Data()), 0);

  // These kinds can tell a missing value from a stored one. The casts give the list one element
  // type, since each Class() may return a pointer type of its own.
  for (TcxValueTypeClass kind : {TcxValueTypeClass(TcxStringValueType::Class()), TcxValueTypeClass(TcxWideStringValueType::Class()),
                                 TcxValueTypeClass(TcxVariantValueType::Class()), TcxValueTypeClass(TcxBLOBValueType::Class())}) {
    // Nothing is stored in none1 and none2; their zeroed bytes are the missing cell.
    TValueBuffer none1(kind), none2(kind), some(kind);
    kind->StoreValue(some.Data(), Variant(L"a"));
    EXPECT_EQ(0, kind->CompareStored(none1.Data(), none2.Data())) << kind->Caption();
    EXPECT_EQ(-1, kind->CompareStored(none1.Data(), some.Data())) << kind->Caption();
    EXPECT_EQ(1, kind->CompareStored(some.Data(), none1.Data())) << kind->Caption();
    EXPECT_TRUE(VarIsNull(kind->GetValue(none1.Data()))) << kind->Caption();
  }
  TValueBuffer x(TcxFloatValueType::Class()), y(TcxFloatValueType::Class());
  // As doubles, 0.1 + 0.2 is 0.30000000000000004, one step above 0.3, so an exact comparison
  // answers 1 where one with a tolerance would answer 0.
  TcxFloatValueType::Class()->StoreValue(x.Data(), Variant(0.1 + 0.2));
  TcxFloatValueType::Class()->StoreValue(y.Data(), Variant(0.3));
  EXPECT_EQ(1, TcxFloatValueType::Class()->CompareStored(x.Data(), y.Data())) << "no tolerance";
  // NaN is neither less nor greater than a number, which leaves 0. A sort therefore can't rely on
  // 0 meaning the same value once a NaN is among them.
  TcxFloatValueType::Class()->StoreValue(y.Data(), Variant(std::nan("")));
  EXPECT_EQ(0, TcxFloatValueType::Class()->CompareStored(x.Data(), y.Data())) << "unordered counts as equal";
}

TEST(ValueTypeValidity, CastsInPlaceOrRefuses) {
  // A named variant, because IsValueValid writes the converted value back into its argument: the
  // text "12" comes out as the integer 12.
  Variant twelve(L"12");
  EXPECT_TRUE(TcxIntegerValueType::Class()->IsValueValid(twelve));
  EXPECT_EQ(varInteger, twelve.Type());
  EXPECT_EQ(12, twelve.Ptr()->lVal);
  Variant x(L"x");
  EXPECT_FALSE(TcxIntegerValueType::Class()->IsValueValid(x));
  // Null passes for the integer kind, as a missing value is allowed in a cell.
  Variant null = Null();
  EXPECT_TRUE(TcxIntegerValueType::Class()->IsValueValid(null));
  // The variant kind has no type of its own to cast to, so the text keeps the type it came with.
  Variant anything(L"x");
  EXPECT_TRUE(TcxVariantValueType::Class()->IsValueValid(anything));
  EXPECT_EQ(varOleStr, anything.Type());
  // The string kind casts to varUString, not to the varOleStr that a wide literal gives.
  Variant text(int32_t(5));
  EXPECT_TRUE(TcxStringValueType::Class()->IsValueValid(text));
  EXPECT_EQ(varUString, text.Type());
}

namespace {

// A value of every kind, and another to find in its buffer when a read fails.
struct TStreamCase {
  TcxValueTypeClass Kind;
  Variant Value;
  std::size_t Bytes;  // written by the kind alone (0: not checked)
  // Must differ from Value, or a buffer overwritten by a failed read would go unnoticed. The
  // integers repeat the byte 0x11, so even one byte taken from Value shows.
  Variant Other;
};

// The object kind is left out because it writes nothing. The string kind has size 0, as its length
// depends on the stream's wide flag. Sizes are sums of parts: the wide text is a 4-byte count and
// one 2-byte character; the BCD value is a tag, a one-byte count and 25 characters (sign, 20
// digits, point, 3 digits); the variant 40000 is a tag and 4 bytes, being above 32767. The BLOB
// starts with a zero byte, so its length has to be given to std::string and carried in the stream.
std::vector<TStreamCase> StreamCases() {
  return {
      {TcxStringValueType::Class(), Variant(L"h\x00e9llo"), 0, Variant(L"old")},
      {TcxWideStringValueType::Class(), Variant(L"\x4E2D"), 4 + 2, Variant(L"old")},
      {TcxSmallintValueType::Class(), Variant(int32_t(-300)), 2, Variant(int32_t(0x1111))},
      {TcxIntegerValueType::Class(), Variant(int32_t(-2147483647 - 1)), 4, Variant(int32_t(0x11111111))},
      {TcxWordValueType::Class(), Variant(int32_t(65535)), 2, Variant(int32_t(0x1111))},
      {TcxBooleanValueType::Class(), Variant(true), 1, Variant(false)},
      {TcxFloatValueType::Class(), Variant(0.1), 10, Variant(1.5)},
      {TcxCurrencyValueType::Class(), VarAsType(Variant(1.2345), varCurrency), 8, VarAsType(Variant(7.0), varCurrency)},
      {TcxDateTimeValueType::Class(), VarFromDateTime(45000.5), 8, VarFromDateTime(40000.0)},
      {TcxLargeIntValueType::Class(), Variant(int64_t(1) << 50), 8, Variant(int64_t(0x1111111111111111LL))},
      // A BCD number goes as its text: digits a double would lose.
      {TcxFMTBcdValueType::Class(), VarFMTBcdCreate(StrToBcd(L"-12345678901234567890.125")), 1 + 1 + 25,
       VarFMTBcdCreate(StrToBcd(L"7.5"))},
      // A time stamp as a date: tag and double.
      {TcxSQLTimeStampValueType::Class(), VarSQLTimeStampCreate({2024, 2, 29, 23, 59, 58, 250}), 1 + 8,
       VarSQLTimeStampCreate({2000, 1, 1, 0, 0, 0, 0})},
      {TcxVariantValueType::Class(), Variant(int32_t(40000)), 5, Variant(L"old")},
      {TcxBLOBValueType::Class(), Variant::FromAnsi(std::string("\0\x01\xFF", 3)), 4 + 3, Variant::FromAnsi("old")},
  };
}

}  // namespace

TEST(ValueTypeStreams, EveryKindReadsBackWhatItWrote) {
  for (bool wide : {false, true}) {
    for (const TStreamCase& c : StreamCases()) {
      SCOPED_TRACE(c.Kind->Caption());
      TValueBuffer out(c.Kind), in(c.Kind);
      c.Kind->StoreValue(out.Data(), c.Value);
      TMemoryStream stream;
      // Set before writing; the same stream is read back, so writer and reader agree on the width
      // of the text.
      stream.SetWideText(wide);
      c.Kind->WriteValueTo(out.Data(), stream);
      if (c.Bytes) {
        EXPECT_EQ(c.Bytes, stream.Bytes().size()) << c.Kind->Caption();
      }
      // Writing leaves the position at the end, where a read would find nothing.
      stream.SetPosition(0);
      c.Kind->ReadValueFrom(in.Data(), stream);
      // The read must stop exactly where the write did, or the next value in a longer stream would
      // start at the wrong byte.
      EXPECT_EQ(stream.Size(), stream.Position()) << c.Kind->Caption();
      EXPECT_EQ(0, c.Kind->CompareStored(out.Data(), in.Data())) << c.Kind->Caption() << " wide " << wide;
      const Variant back = c.Kind->GetValue(in.Data());
      // The variant kind gives back the type that was stored, here an integer; the other kinds
      // answer their own fixed type.
      EXPECT_EQ(c.Kind->GetVarType() == varVariant ? c.Value.Type() : c.Kind->GetVarType(), back.Type())
          << c.Kind->Caption();
    }
  }
  // The string kind's text follows the stream's flag: 8-bit or UTF-16.
  TValueBuffer text(TcxStringValueType::Class());
  TcxStringValueType::Class()->StoreValue(text.Data(), Variant(L"abc"));
  TMemoryStream narrow, wide;
  wide.SetWideText(true);
  TcxStringValueType::Class()->WriteValueTo(text.Data(), narrow);
  TcxStringValueType::Class()->WriteValueTo(text.Data(), wide);
  // The count is 4 bytes, low byte first, and counts characters: it stays 3 whether the text takes
  // 3 bytes or 6.
  EXPECT_EQ((std::vector<uint8_t>{3, 0, 0, 0, 'a', 'b', 'c'}), narrow.Bytes());
  EXPECT_EQ((std::vector<uint8_t>{3, 0, 0, 0, 'a', 0, 'b', 0, 'c', 0}), wide.Bytes());
  // The text buffer the same way.
  void* cell = nullptr;
  // A text cell is a bare pointer that starts as null and owns its block after the store, so each
  // cell used here is released by hand below.
  TcxValueType::Class()->StoreText(&cell, L"t");
  TMemoryStream texts;
  TcxValueType::Class()->WriteTextTo(&cell, texts);
  texts.SetPosition(0);
  void* again = nullptr;
  TcxValueType::Class()->ReadTextFrom(&again, texts);
  EXPECT_EQ(L"t", TcxValueType::Class()->LoadText(&again));
  TcxValueType::Class()->ReleaseTextBuffer(&cell);
  TcxValueType::Class()->ReleaseTextBuffer(&again);
  // The release also sets the pointer to null, so the cell can be read again and gives an empty
  // text.
  EXPECT_EQ(nullptr, cell);
  EXPECT_EQ(L"", TcxValueType::Class()->LoadText(&cell));
}

// Every cut of every kind's stream form: the read raises the stream's error and
// the buffer keeps the value it had, never part old and part new.
TEST(ValueTypeStreams, AStreamEndingEarlyRaisesAndLeavesTheValueWhole) {
  for (bool wide : {false, true}) {
    for (const TStreamCase& c : StreamCases()) {
      TValueBuffer out(c.Kind), old(c.Kind);
      c.Kind->StoreValue(out.Data(), c.Value);
      // An untouched copy of the earlier value, to compare the target of the failed read with.
      c.Kind->StoreValue(old.Data(), c.Other);
      TMemoryStream whole;
      whole.SetWideText(wide);
      c.Kind->WriteValueTo(out.Data(), whole);
      const std::vector<uint8_t> bytes = whole.Bytes();
      // Runs from an empty stream to one byte short; the full length is left out because that read
      // succeeds.
      for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        SCOPED_TRACE(testing::Message() << c.Kind->Caption() << " cut to " << cut << " of " << bytes.size()
                                        << " bytes, wide " << wide);
        TMemoryStream part;
        // The flag must match the writer's. Read as 8-bit, "abc" needs 7 bytes, so a 10-byte wide
        // form cut to 8 would raise nothing.
        part.SetWideText(wide);
        part.WriteBuffer(bytes.data(), cut);
        part.SetPosition(0);
        TValueBuffer in(c.Kind);
        c.Kind->StoreValue(in.Data(), c.Other);
        EXPECT_THROW(c.Kind->ReadValueFrom(in.Data(), part), EReadError);
        // Used in the failure message alone; the comparison works on the buffers themselves.
        const WideString now = VarToStr(c.Kind->GetValue(in.Data()));
        EXPECT_EQ(0, c.Kind->CompareStored(old.Data(), in.Data())) << "now " << std::string(now.begin(), now.end());
      }
    }
  }
}

TEST(ValueTypeRecords, BcdAndTimeStampKindsOrderTheirRecords) {
  const auto bcd = TcxFMTBcdValueType::Class();
  TValueBuffer small(bcd), large(bcd), same(bcd);
  bcd->StoreValue(small.Data(), Variant(L"-0.5"));
  // With 21 digits before the point, a double could not keep the .01, so this value shows that the
  // kind orders by its decimal digits.
  bcd->StoreValue(large.Data(), Variant(L"100000000000000000000.01"));
  bcd->StoreValue(same.Data(), Variant(L"100000000000000000000.010"));
  EXPECT_EQ(-1, bcd->CompareStored(small.Data(), large.Data()));
  EXPECT_EQ(0, bcd->CompareStored(large.Data(), same.Data())) << "trailing zeros say nothing";
  // The text uses the decimal separator of the current format settings, so the expected text is
  // built from it and holds under other settings too.
  EXPECT_EQ(L"-0" + std::wstring(1, FormatSettings().DecimalSeparator) + L"5", bcd->DefaultTextOf(small.Data()));
  // The valid text is converted in place to a BCD variant; the other mixes a comma and a point and
  // is refused.
  Variant text(L"7.25"), bad(L"7,2.5");
  EXPECT_TRUE(bcd->IsValueValid(text));
  EXPECT_EQ(varFMTBcd, text.Type());
  EXPECT_FALSE(bcd->IsValueValid(bad));

  const auto stamp = TcxSQLTimeStampValueType::Class();
  TValueBuffer earlier(stamp), later(stamp);
  // The two stamps differ in their milliseconds alone, 1 against 3, so the result is 1 - 3 = -2.
  // It is not cut to -1, and callers must test the sign.
  stamp->StoreValue(earlier.Data(), VarFromDateTime(EncodeDate(2024, 2, 29) + EncodeTime(12, 0, 0, 1)));
  stamp->StoreValue(later.Data(), VarFromDateTime(EncodeDate(2024, 2, 29) + EncodeTime(12, 0, 0, 3)));
  EXPECT_EQ(-2, stamp->CompareStored(earlier.Data(), later.Data())) << "the fractions' difference";
  const TSQLTimeStamp fields = VarToSQLTimeStamp(stamp->GetValue(earlier.Data()));
  EXPECT_EQ(2024, fields.Year);
  EXPECT_EQ(29, fields.Day);
  EXPECT_EQ(1u, fields.Fractions);
  double date = 0;
  EXPECT_TRUE(TryVarToDateTime(stamp->GetValue(later.Data()), date));
  // The tolerance of 1e-9 days is about 0.09 milliseconds, fine enough to notice a fraction that
  // is off by one millisecond.
  EXPECT_NEAR(EncodeDate(2024, 2, 29) + EncodeTime(12, 0, 0, 3), date, 1e-9);
  // Time stamp and BCD variants are records, yet they count as a date and as a number in these
  // checks.
  EXPECT_TRUE(IsDateVariant(stamp->GetValue(later.Data())));
  EXPECT_TRUE(IsNumericOrBcdVariant(bcd->GetValue(small.Data())));
}

// Beyond the years the variant converts, a date-time still shows: in the
// class library's default date-time format.
TEST(ValueTypeTexts, ADateTimeTheVariantCannotConvertShowsTheLibrarysText) {
  const auto kind = TcxDateTimeValueType::Class();
  TValueBuffer distant(kind), recent(kind);
  // Day 3000000 lies past 2958465, the last day of the year 9999, where a variant date ends.
  // Counted from the end of 1899 it is about 8213.7 years on, which gives 10113.
  kind->StoreValue(distant.Data(), VarFromDateTime(3e6));
  EXPECT_EQ(FormatDateTime(L"", 3e6), kind->DefaultTextOf(distant.Data()));
  EXPECT_NE(std::wstring::npos, kind->DefaultTextOf(distant.Data()).find(L"10113")) << "the year 10113";
  const double date = EncodeDate(2024, 2, 29) + EncodeTime(12, 30, 0, 0);
  kind->StoreValue(recent.Data(), VarFromDateTime(date));
  EXPECT_EQ(VarToStr(VarFromDateTime(date)), kind->DefaultTextOf(recent.Data())) << "the variant's own text";
}

// Past the days the library's date-time text can decode (a day count as large
// as a double, an infinity, NaN) a date-time has no text, and the class
// library's decode answers a conversion error rather than a day it made up;
// its time of day still has its text.
TEST(ValueTypeTexts, ADateTimePastTheDaysTheLibraryDecodesHasNoText) {
  const auto kind = TcxDateTimeValueType::Class();
  // Besides the infinities and NaN there is 1e15, which would fit a 64-bit day count, but whose
  // year, about 2.7 trillion, does not fit an int.
  const double kDistant[] = {1e300, -1e300, std::numeric_limits<double>::infinity(),
                         -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(), 1e15};
  for (const double distant : kDistant) {
    SCOPED_TRACE(distant);
    TValueBuffer buffer(kind);
    // The store takes such a value without complaint; it is the text that comes out empty, while
    // the library calls below raise for the same number.
    kind->StoreValue(buffer.Data(), VarFromDateTime(distant));
    EXPECT_EQ(L"", kind->DefaultTextOf(buffer.Data()));
    int year = 0, month = 0, day = 0;
    EXPECT_THROW(DecodeDate(distant, year, month, day), EConvertError);
    EXPECT_THROW(FormatDateTime(L"", distant), EConvertError);
    // NaN has no time of day and is left out. The other values have no fraction of a day to show,
    // so their time is midnight.
    if (!std::isnan(distant)) {
      EXPECT_EQ(L"00:00", FormatDateTime(L"hh:nn", distant)) << "a time of day needs no day";
    }
  }
  EXPECT_THROW(DayOfWeek(std::numeric_limits<double>::infinity()), EConvertError);
  // The weekday needs no year, so a finite day count has one however large it is; the infinity
  // above has none and raises.
  const int weekday = DayOfWeek(1e300);
  EXPECT_TRUE(weekday >= 1 && weekday <= 7) << "a far day still has its weekday: " << weekday;
  int year = 0, month = 0, day = 0;
  // The same 8213.7 years, now counted back from the end of 1899, end in the year -6314.
  DecodeDate(-3e6, year, month, day);
  EXPECT_EQ(-6314, year) << "a day before the years the variant knows still decodes";
}

TEST(ValueTypeObjects, TheBufferOwnsItsObjectAndIsNotStreamed) {
  int live = 0;
  {
    // The inner block ends the buffer's life before the counter is checked. The object goes
    // straight into the buffer's bytes, and the release in the destructor deletes it.
    TValueBuffer buffer(TcxObjectValueType::Class());
    *static_cast<TObject**>(buffer.Data()) = new TCountedObject(live);
    EXPECT_EQ(1, live);
    TMemoryStream stream;
    TcxObjectValueType::Class()->WriteValueTo(buffer.Data(), stream);
    // Nothing at all is written, not even a tag or a count, so a reader must not expect a place
    // for the object in the stream.
    EXPECT_EQ(0, stream.Size());
  }
  EXPECT_EQ(0, live);
  TValueBuffer wide(TcxWideStringValueType::Class());
  TcxWideStringValueType::Class()->StoreValue(wide.Data(), Variant(L"x"));
  // Null is stored over an existing text to show that the buffer returns to the null pointer of a
  // missing cell, not to an empty block.
  TcxWideStringValueType::Class()->StoreValue(wide.Data(), Null());
  EXPECT_EQ(nullptr, *static_cast<void**>(wide.Data())) << "null leaves no block";
  TValueBuffer boolean(TcxBooleanValueType::Class());
  TcxBooleanValueType::Class()->StoreValue(boolean.Data(), Variant(true));
  EXPECT_EQ(L"True", TcxBooleanValueType::Class()->DefaultTextOf(boolean.Data()));
}

}  // namespace laf_editors_test
