/*
 * Converts between typed or displayed text and the values behind it, and builds the masks and
 * patterns that the editors need for that. Dates come in through TextToDate, which tries the
 * keyword table first and then the system's parser; they go out through DateToText or, for a
 * masked editor, through a pattern built here. BuildDateEditMask and BuildDateDisplayFormat walk
 * the same short date format and must agree on field widths. No state is kept: format settings and
 * the clock are read on each call.
 */
#include "dxValueText.h"

#include "Variants.h"
#include "dxGrDate.h"

#include <windows.h>

#include <array>
#include <cmath>

namespace tvk {

namespace {

// Positions in the DateKeyword table, whose order must match: ParseDateKeyword passes its loop
// index straight to KeywordDate. Sunday to Saturday and first to seventh are runs of seven, so
// only their ends are named.
enum : int { kwToday, kwYesterday, kwTomorrow, kwSunday, kwSaturday = kwSunday + 6, kwFirst, kwSeventh = kwFirst + 6,
             kwBom, kwEom, kwNow };

// An empty keyword is refused because a comparison of zero characters would match every text.
bool SamePrefixNoCase(const WideString& text, const WideString& keyword) {
  if (keyword.empty() || text.size() < keyword.size()) return false;
  return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, text.c_str(), static_cast<int>(keyword.size()),
                        keyword.c_str(), static_cast<int>(keyword.size())) == CSTR_EQUAL;
}

TDateTime KeywordDate(int index) {
  const TDateTime today = Date();
  const int weekday = DayOfWeek(today);
  int year = 0, month = 0, day = 0;
  DecodeDate(today, year, month, day);
  if (index == kwToday) return today;
  if (index == kwYesterday) return today - 1;
  if (index == kwTomorrow) return today + 1;
  if (index >= kwSunday && index <= kwSaturday) {
    // The next such weekday, today included: on a Wednesday (4) Monday (2) gives -2, then 5 days
    // ahead, while Wednesday gives 0.
    int diff = (index - kwSunday + 1) - weekday;
    if (diff < 0) diff += 7;
    return today + diff;
  }
  // Days of the current week counted from Sunday, so the result may lie in the past: on a
  // Wednesday (4) the first is today - 3 and the seventh today + 3.
  if (index >= kwFirst && index <= kwSeventh) return today - (weekday - (index - kwFirst + 1));
  if (index == kwBom) return EncodeDate(year, month, 1);
  if (index == kwEom) return EncodeDate(year, month, DaysInAMonth(year, month));
  return Now();
}

SYSTEMTIME ToSystemTime(TDateTime date) {
  SYSTEMTIME t{};
  int y = 0, m = 0, d = 0, h = 0, n = 0, s = 0, ms = 0;
  DecodeDate(date, y, m, d);
  DecodeTime(date, h, n, s, ms);
  t.wYear = static_cast<WORD>(y);
  t.wMonth = static_cast<WORD>(m);
  t.wDay = static_cast<WORD>(d);
  // DayOfWeek counts from Sunday as 1, SYSTEMTIME from Sunday as 0.
  t.wDayOfWeek = static_cast<WORD>(DayOfWeek(date) - 1);
  t.wHour = static_cast<WORD>(h);
  t.wMinute = static_cast<WORD>(n);
  t.wSecond = static_cast<WORD>(s);
  t.wMilliseconds = static_cast<WORD>(ms);
  return t;
}

bool IsDateLetter(wchar_t c) { return c == L'd' || c == L'M' || c == L'y'; }

}  // namespace

bool ParseDateKeyword(const WideString& text, TDateTime& date) {
  for (int i = 0; i < kDateKeywordCount; ++i) {
    const WideString& keyword = DateKeyword(i);
    if (!SamePrefixNoCase(text, keyword)) continue;
    TDateTime result = KeywordDate(i);
    const std::wstring_view rest = TrimBlanks(std::wstring_view(text).substr(keyword.size()));
    // Whatever follows the keyword without forming a signed whole number is ignored, and the
    // keyword's own date stands. Blanks around the sign are allowed, as in "TODAY + 3".
    if (rest.size() >= 2 && (rest[0] == L'+' || rest[0] == L'-')) {
      std::int32_t days = 0;
      if (TryStrToInt(TrimBlanks(rest.substr(1)), days)) result += rest[0] == L'+' ? days : -days;
    }
    // An offset that leads out of the years 1 to 9999 names no date.
    if (!IsDateInRange(result)) return false;
    date = result;
    return true;
  }
  return false;
}

bool TextToDate(WideString text, TDateTime& date) {
  text = WideString(TrimBlanks(text));
  if (text.empty()) return false;
  // Only two dots are replaced, those between day, month and year: "24.12.2024 10.30" becomes "24
  // 12 2024 10.30".
  if (FormatSettings().DateSeparator == L'.') {
    int replaced = 0;
    for (wchar_t& c : text)
      if (c == L'.' && replaced < 2) {
        c = L' ';
        ++replaced;
      }
  }
  if (ParseDateKeyword(text, date)) return true;
  return TryVarStrToDateTime(text, date);
}

WideString DateToText(TDateTime date) {
  // A day outside the years 1 to 9999 has no text (the system's formats and the locale's alike).
  if (date == NullDate || !IsDateInRange(date)) return WideString();
  const SYSTEMTIME t = ToSystemTime(date);
  const bool timed = TimeOfDay(date) != 0;
  wchar_t buffer[100]{};
  if (GetDateFormatW(GetThreadLocale(), 0, &t, nullptr, buffer, 100) == 0) {
    // The system formats no date before 1601: those of the years 1 to 1600 are
    // written by the locale's own formats, so that they never show as no date.
    const TFormatSettings& s = FormatSettings();
    WideString text = FormatDateTime(s.ShortDateFormat, date);
    if (timed) text += L" " + FormatDateTime(s.LongTimeFormat, date);
    return text;
  }
  WideString text = buffer;
  if (timed) {
    wchar_t time[100]{};
    // If the time cannot be formatted, the date alone is returned.
    if (GetTimeFormatW(GetThreadLocale(), 0, &t, nullptr, time, 100) != 0) text += L" " + WideString(time);
  }
  return text;
}

WideString DateToEditText(bool masked, TDateTime date) {
  if (date == NullDate || !IsDateInRange(date)) return WideString();
  return masked ? FormatDateTime(BuildDateDisplayFormat(), date) : DateToText(date);
}

WideString BuildDateEditMask() {
  const WideString& format = FormatSettings().ShortDateFormat;
  WideString mask = L"!";
  for (std::size_t i = 0; i < format.size();) {
    const wchar_t c = format[i];
    if (!IsDateLetter(c)) {
      mask += c;
      ++i;
      continue;
    }
    std::size_t run = 1;
    while (i + run < format.size() && format[i + run] == c) ++run;
    // One or two letters take two positions, so "M/d/yyyy" gives "!99/99/9999;1; ". Longer runs
    // take four digits for a year and three letters for a day or month name.
    if (run <= 2)
      mask += L"99";
    else
      mask += c == L'y' ? L"9999" : L"lll";
    i += run;
  }
  return mask + L";1; ";
}

WideString BuildDateDisplayFormat() {
  const WideString& format = FormatSettings().ShortDateFormat;
  WideString out;
  for (std::size_t i = 0; i < format.size(); ++i) {
    const wchar_t c = format[i];
    out += c;
    // A lone d or M is doubled to fill the mask's two positions: "M/d/yyyy" becomes "MM/dd/yyyy".
    // Longer runs have an equal neighbour and stay as they are.
    if (c != L'd' && c != L'M') continue;
    const bool before = i > 0 && format[i - 1] == c;
    const bool after = i + 1 < format.size() && format[i + 1] == c;
    if (!before && !after) out += c;
  }
  return out;
}

WideString BuildCurrencyDisplayFormat() {
  const TFormatSettings& s = FormatSettings();
  WideString number = L",0.";
  number.append(static_cast<std::size_t>(std::max(s.CurrencyDecimals, 0)), L'0');
  WideString currency;
  for (wchar_t c : s.CurrencyString) {
    // Quoted, since a bare dot or comma in the currency text would be read as part of the number
    // pattern: "kr." becomes "kr'.'".
    if (c == L'.' || c == L',')
      currency += WideString(L"'") + c + L"'";
    else
      currency += c;
  }
  WideString pattern = number;
  if (!currency.empty()) {
    switch (s.CurrencyFormat) {
      case 0: pattern = currency + number; break;
      case 1: pattern = number + currency; break;
      case 2: pattern = currency + L" " + number; break;
      case 3: pattern = number + L" " + currency; break;
      default: break;
    }
  }
  return pattern + L";-" + pattern;
}

bool TextToAmount(const WideString& text, long double& value) {
  WideString plain;
  // Separators are dropped wherever they stand, without checking the grouping: with a comma,
  // "1,234.50" and "12,34.50" both read as 1234.5.
  for (wchar_t c : text)
    if (c != FormatSettings().ThousandSeparator) plain += c;
  long double result = 0;
  if (TryStrToFloat(plain, result, FormatSettings())) {
    const long double magnitude = std::fabs(result);
    // The bounds keep a long double result within what a double can hold, so narrowing it later
    // neither overflows nor turns a tiny amount into 0.
    if (result == 0 || (magnitude >= 5e-324L && magnitude <= 1.7e308L)) {
      value = result;
      return true;
    }
  }
  value = 0;
  return false;
}

}  // namespace tvk
