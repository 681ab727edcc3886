// Texts of values: date keywords and conversions, the date mask and display
// builders, the currency pattern and amounts, and the class library's
// locale-aware number and time texts under them.
#include "ValueEditorsTest.h"
#include "dxGrDate.h"
#include "dxValueText.h"

using namespace tvk;
namespace valueeditors_test {

// Checks how dates, amounts, numbers and times turn into text and back, mostly through tables of
// rows that one loop runs. The date and currency helpers take no settings, so those tests first
// put a clock or format settings in place through a scope object, which must outlive the calls.
// The number and time tests further down pass their settings as an argument instead. Failing input
// is checked as well, for the returned false or the exception and, in several tests, for what is
// left in the output variable.
TEST(DateKeywords, FirstMatchingKeywordWithAnOptionalSignedOffset) {
  struct Row {
    TDateTime Clock;
    const wchar_t* Text;
    TDateTime Expected;
  };
  const TDateTime monday = EncodeDate(2025, 1, 6), tuesday = monday + 1, wednesday = monday + 2;
  // The clock's day decides the answer. A weekday name gives today if it matches, else the next
  // such day: "monday" on Tuesday the 7th gives the 13th. "FIRST" and "seventh" are the Sunday and
  // Saturday of the current week, the 5th and 11th for Wednesday the 8th. An offset counts only
  // with a sign and digits, so "today+x" and "today 3" are plain today.
  const Row rows[] = {
      {wednesday, L"today", wednesday},
      {wednesday, L"today+3", wednesday + 3},
      {wednesday, L"TODAY + 3", wednesday + 3},
      {wednesday, L"today-1", wednesday - 1},
      {wednesday, L"Yesterday", wednesday - 1},
      {wednesday, L"todayx", wednesday},
      {wednesday, L"today+x", wednesday},
      {wednesday, L"today+", wednesday},
      {wednesday, L"today 3", wednesday},
      {wednesday, L"tomorrow", wednesday + 1},
      {monday, L"MONDAY", monday},
      {tuesday, L"monday", monday + 7},
      {tuesday, L"sunday", EncodeDate(2025, 1, 12)},
      {wednesday, L"FIRST", EncodeDate(2025, 1, 5)},
      {wednesday, L"seventh", EncodeDate(2025, 1, 11)},
      {EncodeDate(2024, 2, 10), L"EOM", EncodeDate(2024, 2, 29)},
      {EncodeDate(2023, 2, 10), L"eom", EncodeDate(2023, 2, 28)},
      {EncodeDate(2024, 2, 10), L"bom+1", EncodeDate(2024, 2, 2)},
  };
  for (const Row& row : rows) {
    // A quarter of a day puts the clock at 06:00, so a keyword that failed to drop the time would
    // miss the whole-day value expected.
    FixedClock clock(row.Clock + 0.25);
    TDateTime date = 0;
    ASSERT_TRUE(ParseDateKeyword(row.Text, date)) << UTF8Encode(row.Text);
    EXPECT_EQ(row.Expected, date) << UTF8Encode(row.Text);
  }
  // Both readers must leave their output alone when they return false; the 7 has to survive all
  // the calls below.
  TDateTime untouched = 7;
  // No keyword, or an offset that leads out of the years 1 to 9999.
  FixedClock clock(wednesday);
  // "tod" shows that a keyword must be complete, though text after it is tolerated above. Three
  // million days is a little over 8,200 years, which from 2025 passes the year 9999.
  for (const wchar_t* text : {L"tod", L"", L"today+99999999", L"today-99999999", L"today+3000000"}) {
    EXPECT_FALSE(ParseDateKeyword(text, untouched)) << UTF8Encode(text);
    EXPECT_FALSE(TextToDate(text, untouched)) << UTF8Encode(text);
  }
  EXPECT_EQ(7, untouched);
  TDateTime last = 0;
  // The offset is computed to land exactly on the last allowed day, so the upper limit itself is
  // accepted.
  ASSERT_TRUE(ParseDateKeyword(L"today+" + std::to_wstring(int(EncodeDate(9999, 12, 31) - wednesday)), last));
  EXPECT_EQ(EncodeDate(9999, 12, 31), last);
}

TEST(DateKeywords, NowKeepsTheTimeAndShowsItAfterTheDate) {
  const TDateTime moment = EncodeDate(2025, 1, 8) + EncodeTime(13, 45, 0, 0);
  FixedClock clock(moment);
  TDateTime date = 0;
  ASSERT_TRUE(ParseDateKeyword(L"now", date));
  EXPECT_EQ(moment, date);
  const WideString day = DateToText(DatePart(moment));
  const WideString full = DateToText(moment);
  ASSERT_FALSE(day.empty());
  // The full text must be longer than the day and one blank, which proves that some time text
  // follows; the comparison below looks only at the part before it.
  ASSERT_GT(full.size(), day.size() + 1);
  EXPECT_EQ(day + L" ", full.substr(0, day.size() + 1));
  EXPECT_EQ(L"", DateToText(NullDate));
}

TEST(DateTexts, DotSeparatedDatesReachTheSystemParserWithBlanks) {
  TFormatSettingsScope locale(Settings(L',', L'.', L"dd.MM.yyyy", L'.'));
  TDateTime date = 0;
  ASSERT_TRUE(TextToDate(L" 24.12.2014 ", date));
  EXPECT_EQ(EncodeDate(2014, 12, 24), date);
  // Blank text and text that is no date both return false and leave the 5 in place.
  TDateTime untouched = 5;
  EXPECT_FALSE(TextToDate(L"   ", untouched));
  EXPECT_FALSE(TextToDate(L"abc", untouched));
  EXPECT_EQ(5, untouched);
}

TEST(DateTexts, MaskAndDisplayFormatFollowTheShortDateFormat) {
  struct Row {
    const wchar_t* ShortDate;
    const wchar_t* Mask;
    const wchar_t* Display;
    const wchar_t* Shown;  // 5 March 2024 in the display format
  };
  // Single-letter days and months widen to two digits, so M/d/yyyy shows 03/05/2024. A month name
  // becomes three letter places in the mask, and a two-digit year stays at two places.
  const Row rows[] = {
      {L"M/d/yyyy", L"!99/99/9999;1; ", L"MM/dd/yyyy", L"03/05/2024"},
      {L"dd.MM.yy", L"!99.99.99;1; ", L"dd.MM.yy", L"05.03.24"},
      {L"d-MMM-yyyy", L"!99-lll-9999;1; ", L"dd-MMM-yyyy", L"05-Mar-2024"},
  };
  for (const Row& row : rows) {
    // Only the short date format changes here. The date separator stays a slash, so the dots and
    // dashes expected in the rows come from the format text itself.
    TFormatSettingsScope locale(Settings(L'.', L',', row.ShortDate));
    EXPECT_EQ(row.Mask, BuildDateEditMask()) << UTF8Encode(row.ShortDate);
    EXPECT_EQ(row.Display, BuildDateDisplayFormat()) << UTF8Encode(row.ShortDate);
    EXPECT_EQ(row.Shown, DateToEditText(true, EncodeDate(2024, 3, 5))) << UTF8Encode(row.ShortDate);
    EXPECT_EQ(L"", DateToEditText(true, NullDate));
  }
}

TEST(CurrencyTexts, DisplayFormatQuotesSeparatorsOfTheCurrencyAndFormatsAmounts) {
  struct Row {
    const wchar_t* Currency;
    int Format, Decimals;
    const wchar_t* Pattern;
    long double Amount;
    const wchar_t* Painted;
  };
  // Format 0 puts the currency before the amount, 1 after it, and 2 and 3 do the same with a blank
  // between. The dot of "Fr." is quoted so that it isn't read as the pattern's decimal point. With
  // no decimals the pattern keeps a bare point after the 0, which prints nothing: -12 becomes "-12
  // kr".
  const Row rows[] = {
      {L"$", 0, 2, L"$,0.00;-$,0.00", -1234.5L, L"-$1,234.50"},
      {L"$", 0, 2, L"$,0.00;-$,0.00", 0.004L, L"$0.00"},
      {L"Fr.", 2, 2, L"Fr'.' ,0.00;-Fr'.' ,0.00", 1234567.891L, L"Fr. 1,234,567.89"},
      {L"kr", 3, 0, L",0. kr;-,0. kr", -12.0L, L"-12 kr"},
      {L"", 1, 1, L",0.0;-,0.0", 5.26L, L"5.3"},
  };
  for (const Row& row : rows) {
    TFormatSettings s = Settings();
    s.CurrencyString = row.Currency;
    s.CurrencyFormat = row.Format;
    s.CurrencyDecimals = row.Decimals;
    // The pattern builder and this form of FormatFloat take no settings argument, so both work
    // from the settings in this scope.
    TFormatSettingsScope locale(s);
    EXPECT_EQ(row.Pattern, BuildCurrencyDisplayFormat());
    EXPECT_EQ(row.Painted, FormatFloat(row.Pattern, row.Amount));
  }
}

TEST(CurrencyTexts, AmountsReadWithoutThousandSeparatorsAndWithinRange) {
  TFormatSettingsScope locale(Settings(L',', L'.'));
  struct Row {
    const wchar_t* Text;
    bool Ok;
    long double Value;
  };
  // The dot is the thousand separator here, so "1.234,5" reads as 1234.5. 1E-400 is refused as out
  // of range rather than quietly read as zero.
  const Row rows[] = {
      {L"1.234,5", true, 1234.5L}, {L"1E5", true, 100000.0L}, {L"-0", true, 0.0L},
      {L"1,5E-3", true, 0.0015L},  {L"1E400", false, 0.0L},   {L"1E-400", false, 0.0L},
      {L"1,2,3", false, 0.0L},    {L"abc", false, 0.0L},     {L"", false, 0.0L},
  };
  for (const Row& row : rows) {
    // Starting at 99 shows that a failed read writes zero, unlike TextToDate, which leaves its
    // output alone.
    long double value = 99;
    EXPECT_EQ(row.Ok, TextToAmount(row.Text, value)) << UTF8Encode(row.Text);
    EXPECT_EQ(row.Value, value) << UTF8Encode(row.Text);
  }
}

TEST(LocaleNumbers, GeneralFormatSwitchesToExponentsAndUsesTheSeparator) {
  const TFormatSettings comma = Settings(L',', L'.');
  struct Row {
    long double Value;
    int Precision;
    const wchar_t* Text;
  };
  // Exponents appear once the whole part needs more digits than the precision: 123456 at 5 digits
  // gives 1,2346E5. Very small values get them too, so 0.00012 stays plain while 0.0000015 does
  // not. Negative zero loses its sign.
  const Row rows[] = {
      {20, 15, L"20"},         {0.1L, 15, L"0,1"},       {-2.5L, 2, L"-2,5"},       {1e20L, 15, L"1E20"},
      {1.5e-6L, 15, L"1,5E-6"}, {0.00012L, 15, L"0,00012"}, {123456.0L, 5, L"1,2346E5"}, {2.0L / 3, 13, L"0,6666666666667"},
      {-0.0L, 15, L"0"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(row.Text, FloatToStrF(row.Value, TFloatFormat::ffGeneral, row.Precision, 0, comma));
  EXPECT_EQ(L"3,14", FloatToStrF(3.14159L, TFloatFormat::ffFixed, 15, 2, comma));
}

TEST(LocaleNumbers, PatternsWithSectionsOptionalDigitsAndLiterals) {
  const TFormatSettings us = Settings();
  struct Row {
    const wchar_t* Pattern;
    long double Value;
    const wchar_t* Text;
  };
  // A # prints nothing for a missing digit, so 0.5 through "#.##" is ".5", while 0 pads, so 7
  // through "000" is "007". Sections serve positive, negative and zero values in that order. A
  // value that rounds to zero, such as -0.04 to one decimal, shows no minus.
  const Row rows[] = {
      {L"#,##0.00", 1234567.891L, L"1,234,567.89"}, {L"0.###", 2.5L, L"2.5"},   {L"#.##", 0.5L, L".5"},
      {L"000", 7, L"007"},                           {L"0;(0);zero", -5, L"(5)"}, {L"0;(0);zero", 0, L"zero"},
      {L"0.0", -0.04L, L"0.0"},                     {L"'#'0", 3, L"#3"},         {L"\"a;b\" 0", 4, L"a;b 4"},
  };
  for (const Row& row : rows) EXPECT_EQ(row.Text, FormatFloat(row.Pattern, row.Value, us)) << UTF8Encode(row.Pattern);
  // Amounts of any size keep all their digits (and read back as themselves).
  for (long double large : {1e125L, 1e200L, 1e308L, -1e308L}) {
    // 1e125 has 126 digits before the point, so a length over 120 together with the character
    // check below rules out a switch to exponents.
    const WideString text = FormatFloat(L"0.00", large, us);
    EXPECT_GT(text.size(), 120u) << UTF8Encode(text);
    EXPECT_EQ(WideString::npos, text.find_first_not_of(L"-0123456789.")) << UTF8Encode(text);
    EXPECT_EQ(L".00", text.substr(text.size() - 3)) << UTF8Encode(text);
    long double back = 0;
    EXPECT_TRUE(TryStrToFloat(text, back, us));
    EXPECT_EQ(large, back) << UTF8Encode(text);
    // Fixed notation must give the same text, so a precision of 15 does not cut the digits of a
    // large number.
    EXPECT_EQ(text, FloatToStrF(large, TFloatFormat::ffFixed, 15, 2, us));
  }
  long double value = 0;
  EXPECT_TRUE(TryStrToFloat(L" -1,5e2 ", value, Settings(L',', L'.')));
  EXPECT_EQ(-150.0L, value);
  // The thousand separator is refused here, though TextToAmount accepts it.
  EXPECT_FALSE(TryStrToFloat(L"1.5", value, Settings(L',', L'.')));
  EXPECT_THROW(StrToFloat(L"", us), EConvertError);
}

// A value exactly halfway between two texts of the pattern's decimals goes away
// from zero; any other goes to the nearer one (a decimal that binary cannot hold,
// such as 1.005, lies a little below or above its half).
TEST(LocaleNumbers, ExactHalvesRoundAwayFromZeroOthersToTheNearest) {
  const TFormatSettings us = Settings();
  struct Row {
    const wchar_t* Pattern;
    long double Value;
    const wchar_t* Text;
  };
  // Values written without the L suffix are doubles on purpose of the table: 9.995 is stored
  // slightly below its half and gives 9.99, while 2.345 is stored slightly above and gives 2.35.
  // The last row has exactly 31 decimals ending in 5, so cutting it to 30 is a true half and the
  // final 2 becomes 3.
  const Row rows[] = {
      {L"0", 2.5L, L"3"},          {L"0", 3.5L, L"4"},          {L"0", -2.5L, L"-3"},
      {L"0", 0.5L, L"1"},          {L"0", -0.5L, L"-1"},        {L"0.00", 0.125L, L"0.13"},
      {L"0.00", 0.375L, L"0.38"},  {L"#,##0", 999.5L, L"1,000"}, {L"0.00", 9.995, L"9.99"},
      {L"0.00", 1.005, L"1.00"},   {L"0.00", 2.345, L"2.35"},   {L"0", 2.4999L, L"2"},
      {L"0.#", 0.25L, L"0.3"},     {L"0;(0)", -0.5L, L"(1)"},   {L"0.0", -0.04L, L"0.0"},
      {L"0.000000000000000000000000000000", 0x1p-31L, L"0.000000000465661287307739257813"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(row.Text, FormatFloat(row.Pattern, row.Value, us)) << UTF8Encode(row.Pattern) << " " << double(row.Value);
  // Fixed notation alike.
  EXPECT_EQ(L"3", FloatToStrF(2.5L, TFloatFormat::ffFixed, 15, 0, us));
  EXPECT_EQ(L"-0.13", FloatToStrF(-0.125L, TFloatFormat::ffFixed, 15, 2, us));
  EXPECT_EQ(L"1.50", FloatToStrF(1.5L, TFloatFormat::ffFixed, 15, 2, us));
  // General notation alike, at the last significant digit, in exponent form too.
  struct GeneralRow {
    long double Value;
    int Precision;
    const wchar_t* Text;
  };
  // Rounding can add a digit and so force the exponent: 9.5 at one digit becomes 10, which no
  // longer fits and prints as 1E1. Trailing zeros are dropped, so 1.005 at three digits is just
  // "1".
  const GeneralRow general[] = {
      {100000000000000.5L, 15, L"100000000000001"}, {-100000000000000.5L, 15, L"-100000000000001"},
      {2.5L, 1, L"3"},                              {0.125L, 2, L"0.13"},
      {9.5L, 1, L"1E1"},                            {99.5L, 2, L"1E2"},
      {250, 1, L"3E2"},                             {1.25e20L, 2, L"1.3E20"},
      {0x1p-20L, 13, L"9.536743164063E-7"},         {1.005, 3, L"1"},
      {2.345, 3, L"2.35"},                          {2.4999L, 2, L"2.5"},
      {0.1L, 15, L"0.1"},                           {240, 1, L"2E2"},
  };
  for (const GeneralRow& row : general)
    EXPECT_EQ(row.Text, FloatToStrF(row.Value, TFloatFormat::ffGeneral, row.Precision, 0, us))
        << double(row.Value) << " at " << row.Precision;
}

TEST(LocaleDates, FormattingAndReadingTimes) {
  const TFormatSettings us = Settings();
  const TDateTime moment = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 0);
  EXPECT_EQ(L"05.03.2024 14:07:09", FormatDateTime(L"dd.mm.yyyy hh:nn:ss", moment, us));
  // The same mm means minutes when it follows the hours, and AMPM turns 14 into 02.
  EXPECT_EQ(L"Tuesday, March 5 02:07 PM", FormatDateTime(L"dddd, mmmm d hh:mm AMPM", moment, us));
  EXPECT_EQ(L"3/5/24 'x'", FormatDateTime(L"m/d/yy \"'x'\"", moment, us));
  // Days count from Sunday as 1, so this Tuesday is 3.
  EXPECT_EQ(3, DayOfWeek(moment));
  // A short date format that itself holds "ddddd" shows the day's number there.
  TFormatSettings nested = us;
  // Normally "ddddd" stands for the short date format, which here would lead back to itself
  // without end. The inner one is taken as the day padded to five digits instead.
  nested.ShortDateFormat = L"ddddd";
  EXPECT_EQ(L"00005", FormatDateTime(L"ddddd", moment, nested));
  struct Row {
    const wchar_t* Text;
    bool Ok;
    TDateTime Time;
  };
  // A lone number is the hour, and 12 am is midnight, zero. A colon with nothing after it fails,
  // as do hour 25 and minute 60.
  const Row rows[] = {
      {L"13:45:10", true, EncodeTime(13, 45, 10, 0)}, {L"1:05 PM", true, EncodeTime(13, 5, 0, 0)},
      {L"12:00 am", true, 0},                         {L"7", true, EncodeTime(7, 0, 0, 0)},
      {L"25:00", false, 0},                           {L"10:60", false, 0},
      {L"10:", false, 0},                             {L"", false, 0},
  };
  for (const Row& row : rows) {
    TDateTime time = -1;
    EXPECT_EQ(row.Ok, TryStrToTime(row.Text, time, us)) << UTF8Encode(row.Text);
    if (row.Ok) {
      // The tolerance is a billionth of a day, under a tenth of a millisecond, which absorbs
      // rounding in the day fraction but no wrong second.
      EXPECT_NEAR(row.Time, time, 1e-9) << UTF8Encode(row.Text);
    }
  }
  EXPECT_THROW(StrToTime(L"x", us), EConvertError);
}

}  // namespace valueeditors_test
