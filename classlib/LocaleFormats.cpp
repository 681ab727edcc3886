/*
 * Converts floating-point numbers to text and back under a set of format settings, and fills those
 * settings from a Windows locale. Output goes through one of two digit makers, FixedDigits for a
 * count of decimals and SignificantDigits for a count of digits; both ask IsExactHalf first, so
 * exact halves round away from zero. They work on the magnitude with "." as the point;
 * FloatToStrF, FormatSection and FormatFloat then add separators, literals and the sign. Parsing
 * goes the other way, rewriting the text with "." before the C library reads it. FormatSettings
 * holds the one shared set, which ReadLocaleFormatSettings replaces.
 */
#include "LocaleFormats.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace tvk {

namespace {

// The length returned counts the closing null, so 0 is a failure and 1 an empty setting; both give
// the fallback.
WideString LocaleText(LCID locale, LCTYPE type, const WideString& fallback) {
  wchar_t buffer[128]{};
  const int n = GetLocaleInfoW(locale, type, buffer, 128);
  return n > 1 ? WideString(buffer) : fallback;
}

// Keeps only the first character of a setting that may be longer.
wchar_t LocaleChar(LCID locale, LCTYPE type, wchar_t fallback) {
  const WideString text = LocaleText(locale, type, WideString());
  return text.empty() ? fallback : text[0];
}

int LocaleNumber(LCID locale, LCTYPE type, int fallback) {
  const WideString text = LocaleText(locale, type, WideString());
  std::int32_t value = 0;
  return TryStrToInt(text, value) ? value : fallback;
}

// The system's time pattern in the library's letters: its "tt" / "t" marker
// becomes "AMPM" so that the hour follows the 12-hour clock.
WideString LibraryTimeFormat(const WideString& pattern) {
  // "h:mm:ss tt" becomes "h:mm:ss AMPM": the first "t" writes the marker and every later one is
  // dropped.
  WideString out;
  bool marker = false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == L't') {
      if (!marker) out += L"AMPM";
      marker = true;
      continue;
    }
    out += pattern[i];
  }
  return out;
}

// Widens char by char, which is right only for ASCII; the callers here pass printed digits and a
// point.
WideString Widen(const std::string& s) { return WideString(s.begin(), s.end()); }

// Whether |Value| lies exactly halfway between two numbers of Decimals decimals:
// 2 * Value * 10^Decimals is an odd integer. For Value = m * 2^e with m odd that
// is m * 5^Decimals * 2^(e + 1 + Decimals), which holds exactly when
// e = -(Decimals + 1) and, for negative Decimals (a half ten, hundred, ...), 5^-Decimals
// divides m.
bool IsExactHalf(long double magnitude, int decimals) {
  // Zero must leave here: its mantissa has no set bit, so the loop below that strips factors of
  // two would never end.
  if (magnitude == 0 || !std::isfinite(magnitude)) return false;
  int exponent = 0;
  const long double fraction = std::frexp(magnitude, &exponent);
  // The fraction lies in [0.5, 1), so scaling by 2^64 fills the 64 bits without overflow. For 2.5
  // it is 0.625 with exponent 2; stripped of its twos, that leaves mantissa 5 and exponent -1, a
  // half at 0 decimals.
  auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
  exponent -= 64;
  while ((mantissa & 1u) == 0) {
    mantissa >>= 1;
    ++exponent;
  }
  if (exponent != -(decimals + 1)) return false;
  // Runs only for negative Decimals. 250 at -2 is 125 * 2^1: the exponent matches and 125 divides
  // by 5 twice, so it lies halfway between 200 and 300.
  for (int fives = decimals; fives < 0; ++fives) {
    if (mantissa % 5 != 0) return false;
    mantissa /= 5;
  }
  return true;
}

// Adds one to the last digit of a "int.frac" text, carrying to the left.
void IncrementLastDigit(std::string& text) {
  // The test comes before the decrement, so the unsigned index stops at 0 without wrapping.
  for (std::size_t i = text.size(); i-- > 0;) {
    if (text[i] == '.') continue;
    if (text[i] != '9') {
      ++text[i];
      return;
    }
    text[i] = '0';
  }
  // Reached only when no digit could absorb the carry: "9.99" has become "0.00" and now turns into
  // "10.00". The text grows by one character, which SignificantDigits checks for.
  text.insert(text.begin(), '1');
}

// Decimal digits of |Value| rounded to Count significant digits, without
// trailing zeros, and the power of ten of the first digit. A value exactly
// halfway rounds away from zero, as the fixed notation does; the C library
// would round it to even.
struct TDecimalDigits {
  std::string Digits;
  int Exponent = 0;
};

// The "e" notation puts one digit before the point, hence Count - 1 after it. The MinGW printf is
// called by name because the Microsoft runtime's reads a long double as a plain double.
TDecimalDigits PrintSignificant(long double magnitude, int count) {
  char buffer[80];
  __mingw_snprintf(buffer, sizeof buffer, "%.*Le", count - 1, magnitude);
  TDecimalDigits d;
  const char* p = buffer;
  // Collects digits only, so whatever character stands for the point is skipped.
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') d.Digits += *p;
  if (*p == 'e') d.Exponent = std::atoi(p + 1);
  return d;
}

// For 9.5 at one digit the first print gives "95"; the 5 is dropped, "9" carries to "10", and the
// extra digit is traded for a higher exponent: "1" with exponent 1.
TDecimalDigits SignificantDigits(long double value, int count) {
  const long double magnitude = std::fabs(value);
  // A half at Count digits has Count + 1 of them, which this shows exactly.
  TDecimalDigits d = PrintSignificant(magnitude, count + 1);
  // Turns a count of significant digits into decimals: the last digit kept stands Count - 1 -
  // Exponent places after the point, a negative number when it is left of the units.
  if (IsExactHalf(magnitude, count - 1 - d.Exponent)) {
    d.Digits.pop_back();
    IncrementLastDigit(d.Digits);
    if (static_cast<int>(d.Digits.size()) > count) {
      d.Digits.pop_back();
      ++d.Exponent;
    }
  } else {
    // Printed again from the value, not cut from the longer text, which is already rounded: 2.4996
    // at one digit would pass through "25" and end as 3 instead of 2.
    d = PrintSignificant(magnitude, count);
  }
  while (d.Digits.size() > 1 && d.Digits.back() == '0') d.Digits.pop_back();
  return d;
}

std::string PrintFixed(long double magnitude, int decimals) {
  // The first call only measures, since a large value can have hundreds of digits; the second
  // writes into a buffer with room for the closing null, which is then cut off.
  const int n = __mingw_snprintf(nullptr, 0, "%.*Lf", decimals, magnitude);
  if (n < 0) return std::string();
  std::string text(static_cast<std::size_t>(n) + 1, '\0');
  __mingw_snprintf(text.data(), text.size(), "%.*Lf", decimals, magnitude);
  text.resize(static_cast<std::size_t>(n));
  return text;
}

// |Value| with Decimals decimals as "int.frac" (no sign, "." separator), all
// the integer digits however many (1e308 has 309). An amount exactly halfway
// rounds away from zero (2.5 gives 3, 0.125 gives 0.13), as money is rounded;
// the C library would round it to even.
std::string FixedDigits(long double value, int decimals) {
  const long double magnitude = std::fabs(value);
  if (!IsExactHalf(magnitude, decimals)) return PrintFixed(magnitude, decimals);
  // One decimal more shows the value exactly, its last digit the 5.
  std::string text = PrintFixed(magnitude, decimals + 1);
  if (text.empty()) return text;
  text.pop_back();
  // With no decimals asked, "2.5" has become "2." here; the point goes too, so that the result is
  // "3" and not "3.".
  if (!text.empty() && text.back() == '.') text.pop_back();
  IncrementLastDigit(text);
  return text;
}

// A separator follows a digit when the number of digits still to come is a multiple of three and
// not zero: "1234567" gives 1, 234 and 567.
WideString GroupThousands(const std::string& integer, wchar_t separator) {
  WideString out;
  const std::size_t n = integer.size();
  for (std::size_t i = 0; i < n; ++i) {
    out += static_cast<wchar_t>(integer[i]);
    const std::size_t left = n - i - 1;
    if (left > 0 && left % 3 == 0) out += separator;
  }
  return out;
}

// Splits Format at ";" outside quotes.
std::vector<WideString> FormatSections(const WideString& format) {
  // Starts with one section, so even an empty format yields a first element and callers may read
  // index 0 unchecked.
  std::vector<WideString> sections(1);
  wchar_t quote = 0;
  for (wchar_t c : format) {
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == L'\'' || c == L'"') {
      quote = c;
    } else if (c == L';') {
      sections.emplace_back();
      continue;
    }
    // Quotes stay in the section text, because FormatSection needs them to tell literals from
    // placeholders.
    sections.back() += c;
  }
  return sections;
}

bool IsDigitPlaceholder(wchar_t c) { return c == L'0' || c == L'#' || c == L'.' || c == L','; }

// One section applied to |Value|.
WideString FormatSection(const WideString& section, long double value, const TFormatSettings& settings) {
  // The section is read as prefix, one number and suffix. The first other character or quote after
  // the placeholders ends the number for good; later placeholder characters are plain text. The
  // sign of Value is not shown, so the caller supplies it.
  WideString prefix, suffix;
  int intMin = 0, decMin = 0, decMax = 0;
  bool thousands = false, seenPoint = false, inNumber = false, afterNumber = false;
  wchar_t quote = 0;
  for (wchar_t c : section) {
    WideString& literal = inNumber || afterNumber ? suffix : prefix;
    if (quote) {
      if (c == quote)
        quote = 0;
      else
        literal += c;
      continue;
    }
    if (c == L'\'' || c == L'"') {
      if (inNumber) {
        inNumber = false;
        afterNumber = true;
      }
      quote = c;
      continue;
    }
    if (!afterNumber && IsDigitPlaceholder(c)) {
      inNumber = true;
      if (c == L'.') {
        seenPoint = true;
      } else if (c == L',') {
        // A comma anywhere before the point turns on grouping by threes; its position does not
        // matter, and after the point it has no effect.
        if (!seenPoint) thousands = true;
      } else if (seenPoint) {
        ++decMax;
        // A "0" makes every decimal up to it compulsory: "0.0#" shows one to two decimals, while
        // "0.#0" always shows two.
        if (c == L'0') decMin = decMax;
      } else if (c == L'0' || intMin > 0) {
        // A "#" ahead of the first "0" asks for nothing, but one after it counts as a "0": "#,##0"
        // needs one digit, "0##" three.
        ++intMin;
      }
      continue;
    }
    if (inNumber) {
      inNumber = false;
      afterNumber = true;
    }
    (inNumber || afterNumber ? suffix : prefix) += c;
  }
  // Rounds to the most decimals allowed before any zeros are trimmed: 1.5 under "0.0#" is "1.50"
  // here and "1.5" below.
  const std::string fixed = FixedDigits(value, decMax);
  const std::size_t point = fixed.find('.');
  std::string integer = fixed.substr(0, point);
  std::string fraction = point == std::string::npos ? std::string() : fixed.substr(point + 1);
  while (static_cast<int>(fraction.size()) > decMin && !fraction.empty() && fraction.back() == '0') fraction.pop_back();
  // Without a compulsory integer digit the lone zero goes, so 0.5 under "#.##" shows as ".5".
  if (integer == "0" && intMin == 0) integer.clear();
  while (static_cast<int>(integer.size()) < intMin) integer.insert(integer.begin(), '0');
  // Grouping follows the zero padding, so padded zeros are grouped as well: 7 under "0,000" gives
  // "0,007" with a comma as separator.
  WideString number = thousands ? GroupThousands(integer, settings.ThousandSeparator) : Widen(integer);
  if (!fraction.empty()) number += settings.DecimalSeparator + Widen(fraction);
  return prefix + number + suffix;
}

// Judges the finished text, not the value, so that a small negative number shown as "0.00" gets no
// minus sign.
bool RoundsToZero(const WideString& text) {
  for (wchar_t c : text)
    if (c >= L'1' && c <= L'9') return false;
  return true;
}

}  // namespace

// Created at the first call, and handed out by reference: a change made through it is seen by
// every later caller.
TFormatSettings& FormatSettings() {
  static TFormatSettings settings;
  return settings;
}

TFormatSettings LocaleFormatSettings(LCID locale) {
  // The defaults of a new TFormatSettings serve as fallbacks, so a setting the system fails to
  // give keeps its default.
  TFormatSettings s;
  s.DecimalSeparator = LocaleChar(locale, LOCALE_SDECIMAL, s.DecimalSeparator);
  s.ThousandSeparator = LocaleChar(locale, LOCALE_STHOUSAND, s.ThousandSeparator);
  s.DateSeparator = LocaleChar(locale, LOCALE_SDATE, s.DateSeparator);
  s.TimeSeparator = LocaleChar(locale, LOCALE_STIME, s.TimeSeparator);
  s.ShortDateFormat = LocaleText(locale, LOCALE_SSHORTDATE, s.ShortDateFormat);
  s.LongDateFormat = LocaleText(locale, LOCALE_SLONGDATE, s.LongDateFormat);
  // The fallback is written in the system's letters because it passes through LibraryTimeFormat as
  // well.
  s.ShortTimeFormat = LibraryTimeFormat(LocaleText(locale, LOCALE_SSHORTTIME, L"h:mm tt"));
  s.LongTimeFormat = LibraryTimeFormat(LocaleText(locale, LOCALE_STIMEFORMAT, L"h:mm:ss tt"));
  s.TimeAMString = LocaleText(locale, LOCALE_S1159, s.TimeAMString);
  s.TimePMString = LocaleText(locale, LOCALE_S2359, s.TimePMString);
  s.CurrencyString = LocaleText(locale, LOCALE_SCURRENCY, s.CurrencyString);
  s.CurrencyFormat = LocaleNumber(locale, LOCALE_ICURRENCY, s.CurrencyFormat);
  s.CurrencyDecimals = LocaleNumber(locale, LOCALE_ICURRDIGITS, s.CurrencyDecimals);
  s.NegCurrFormat = LocaleNumber(locale, LOCALE_INEGCURR, s.NegCurrFormat);
  for (int m = 0; m < 12; ++m) {
    const auto i = static_cast<std::size_t>(m);
    s.LongMonthNames[i] = LocaleText(locale, static_cast<LCTYPE>(LOCALE_SMONTHNAME1 + m), s.LongMonthNames[i]);
    s.ShortMonthNames[i] =
        LocaleText(locale, static_cast<LCTYPE>(LOCALE_SABBREVMONTHNAME1 + m), s.ShortMonthNames[i]);
  }
  // The system counts its day names from Monday.
  for (int d = 0; d < 7; ++d) {
    // Moves to a week that starts on Sunday: Monday (d = 0) goes to index 1, Sunday (d = 6) to
    // index 0.
    const auto i = static_cast<std::size_t>((d + 1) % 7);
    s.LongDayNames[i] = LocaleText(locale, static_cast<LCTYPE>(LOCALE_SDAYNAME1 + d), s.LongDayNames[i]);
    s.ShortDayNames[i] = LocaleText(locale, static_cast<LCTYPE>(LOCALE_SABBREVDAYNAME1 + d), s.ShortDayNames[i]);
  }
  return s;
}

// Replaces the whole shared set, including any field the program had changed itself.
void ReadLocaleFormatSettings() { FormatSettings() = LocaleFormatSettings(LOCALE_USER_DEFAULT); }

bool& UpdateFormatSettings() {
  static bool update = true;
  return update;
}

WideString FloatToStrF(long double value, TFloatFormat format, int precision, int digits,
                       const TFormatSettings& settings) {
  if (std::isnan(value)) return L"NAN";
  if (std::isinf(value)) return value < 0 ? L"-INF" : L"INF";
  // At most 18 digits, so SignificantDigits prints no more than 19, which fit its fixed buffer.
  precision = std::clamp(precision, 1, 18);
  // Negative zero has its sign bit set but is written without a minus.
  const WideString sign = std::signbit(value) && value != 0 ? L"-" : L"";
  if (format == TFloatFormat::ffFixed) {
    const std::string fixed = FixedDigits(value, std::clamp(digits, 0, 18));
    WideString text = Widen(fixed);
    for (wchar_t& c : text)
      if (c == L'.') c = settings.DecimalSeparator;
    return RoundsToZero(text) ? text : sign + text;
  }
  if (value == 0) return L"0";
  const TDecimalDigits d = SignificantDigits(value, precision);
  const WideString digitsText = Widen(d.Digits);
  // Exponent form is for numbers with more integer digits than Precision, or below 0.00001: 123456
  // at precision 3 gives "1.23E5". Here Digits is the least number of exponent digits, up to 4, so
  // 2 gives "E05".
  if (d.Exponent >= precision || std::fabs(value) < 1e-5L) {
    WideString text = sign + digitsText.substr(0, 1);
    if (digitsText.size() > 1) text += settings.DecimalSeparator + digitsText.substr(1);
    WideString exponent = IntToStr(std::abs(d.Exponent));
    while (static_cast<int>(exponent.size()) < std::min(digits, 4)) exponent.insert(exponent.begin(), L'0');
    return text + L"E" + (d.Exponent < 0 ? L"-" : L"") + exponent;
  }
  // 0.00123 has exponent -3 and digits "123": two zeros go between the point and the digits.
  if (d.Exponent < 0)
    return sign + L"0" + settings.DecimalSeparator + WideString(static_cast<std::size_t>(-d.Exponent - 1), L'0') +
           digitsText;
  const auto intLength = static_cast<std::size_t>(d.Exponent + 1);
  WideString integer = digitsText.substr(0, std::min(intLength, digitsText.size()));
  // Puts back the trailing zeros that SignificantDigits removed: 1200 arrives as "12" with
  // exponent 3 and needs four integer digits.
  integer.append(intLength - integer.size(), L'0');
  const WideString fraction = digitsText.size() > intLength ? digitsText.substr(intLength) : WideString();
  return sign + integer + (fraction.empty() ? WideString() : settings.DecimalSeparator + fraction);
}

WideString FormatFloat(const WideString& format, long double value, const TFormatSettings& settings) {
  if (format.empty()) return FloatToStrF(value, TFloatFormat::ffGeneral, 15, 0, settings);
  const std::vector<WideString> sections = FormatSections(format);
  // No minus is added for a negative section, which carries its own marks: -1.5 under
  // "0.00;(0.00)" gives "(1.50)". An empty section falls through to the first one.
  if (value < 0 && sections.size() >= 2 && !sections[1].empty()) return FormatSection(sections[1], value, settings);
  // Tests the value itself, not its rounded form: 0.001 under "0.00;;zero" still uses the first
  // section.
  if (value == 0 && sections.size() >= 3 && !sections[2].empty()) return FormatSection(sections[2], value, settings);
  const WideString text = FormatSection(sections[0], value, settings);
  // The minus goes before the prefix, so -1.5 under "$0.00" gives "-$1.50".
  return value < 0 && !RoundsToZero(text) ? L"-" + text : text;
}

// Accepts an optional sign, digits with at most one decimal separator, and an optional exponent,
// with blanks trimmed by TrimBlanks. Thousand separators are refused unless they equal the decimal
// one. Value is written only on success.
bool TryStrToFloat(std::wstring_view text, long double& value, const TFormatSettings& settings) {
  text = TrimBlanks(text);
  std::string ascii;
  std::size_t i = 0;
  auto digitsRun = [&] {
    const std::size_t start = i;
    while (i < text.size() && text[i] >= L'0' && text[i] <= L'9') ascii += static_cast<char>(text[i++]);
    return i - start;
  };
  if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) ascii += static_cast<char>(text[i++]);
  std::size_t mantissa = digitsRun();
  if (i < text.size() && text[i] == settings.DecimalSeparator) {
    ++i;
    ascii += '.';
    mantissa += digitsRun();
  }
  // One digit on either side of the separator is enough: ".5" and "5." pass, a lone "." does not.
  if (mantissa == 0) return false;
  if (i < text.size() && (text[i] == L'e' || text[i] == L'E')) {
    ascii += 'e';
    ++i;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) ascii += static_cast<char>(text[i++]);
    if (digitsRun() == 0) return false;
  }
  if (i != text.size()) return false;
  errno = 0;
  const long double result = std::strtold(ascii.c_str(), nullptr);
  // Only overflow is refused; a number too small to represent is accepted as the tiny or zero
  // result the C library gives.
  if (errno == ERANGE && std::isinf(result)) return false;
  value = result;
  return true;
}

long double StrToFloat(std::wstring_view text, const TFormatSettings& settings) {
  long double value = 0;
  if (!TryStrToFloat(text, value, settings))
    throw EConvertError(L"'" + WideString(text) + L"' is not a valid floating point value");
  return value;
}

namespace {

WideString LocaleMapCase(std::wstring_view text, DWORD flags) {
  // LCMapStringW fails on a length of zero, so empty text is answered here.
  if (text.empty()) return {};
  // The first call asks for the size, as mapped text need not be as long as its source. Linguistic
  // casing follows the user's locale, unlike the ordinal mapping of the string lists, so the
  // result is for display and not for matching their keys. If the call fails, the result is empty.
  const int size = LCMapStringW(LOCALE_USER_DEFAULT, flags | LCMAP_LINGUISTIC_CASING, text.data(), int(text.size()),
                                nullptr, 0);
  WideString result(std::size_t(std::max(size, 0)), L'\0');
  if (size > 0)
    LCMapStringW(LOCALE_USER_DEFAULT, flags | LCMAP_LINGUISTIC_CASING, text.data(), int(text.size()), result.data(),
                 size);
  return result;
}

}  // namespace

WideString LocaleUpperCase(std::wstring_view text) { return LocaleMapCase(text, LCMAP_UPPERCASE); }
WideString LocaleLowerCase(std::wstring_view text) { return LocaleMapCase(text, LCMAP_LOWERCASE); }

}  // namespace tvk
