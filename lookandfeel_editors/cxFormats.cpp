/*
 * Turns the locale's date, time and currency settings into the masks, regular expressions and
 * display formats of the editors, and tells listeners when they change. TFormatParser breaks a
 * format string into the items of a TcxDateTimeFormatInfo, and the mask and format builders then
 * walk those items. The controller runs this chain in GetFormats, keeps the texts a caller has
 * assigned, and notifies only after everything is derived. Setters and EndUpdate get there through
 * FormatsChanged, while a settings message from the system calls GetFormats directly. The time
 * format in use depends on gUseLibraryTimeFormat, which CalculateEditMasks sets just while it
 * parses.
 */
#include "cxFormats.h"

#include "ComRef.h"
#include "Lists.h"
#include "LocaleFormats.h"
#include "cxLibraryStrs.h"

#include <algorithm>
#include <cwctype>
#include <memory>

namespace tvk {

// {A7F2F6D3-1A7D-4295-A6E6-9297BD83D0DE}
const IID IID_IcxFormatControllerListener = {0xA7F2F6D3, 0x1A7D, 0x4295, {0xA6, 0xE6, 0x92, 0x97, 0xBD, 0x83, 0xD0, 0xDE}};
// {5E33A2A7-0C77-415F-A359-112103E54937}
const IID IID_IcxFormatControllerTimeListener = {0x5E33A2A7, 0x0C77, 0x415F, {0xA3, 0x59, 0x11, 0x21, 0x03, 0xE5, 0x49, 0x37}};

namespace {

// Without a value the system's time format is read; an override that holds an empty string still
// counts as one.
std::optional<WideString> gLocaleTimeFormatOverride;
std::unique_ptr<TcxFormatController> gFormatController;
bool gFormatsShutDown = false;
bool gUseLibraryTimeFormat = false;  // of the controller whose formats are derived

WideString Upper(WideString AText) {
  for (wchar_t& c : AText) c = wchar_t(std::towupper(c));
  return AText;
}

WideString Lower(WideString AText) {
  for (wchar_t& c : AText) c = wchar_t(std::towlower(c));
  return AText;
}

bool SameText(const WideString& A, const wchar_t* B) { return Upper(A) == Upper(B); }

int SuffixLength() {
  return int(std::max(FormatSettings().TimeAMString.size(), FormatSettings().TimePMString.size()));
}

// Compared without regard to case. Whatever is neither pattern, such as AMPM, stands for the
// locale's own AM and PM strings.
TcxTimeSuffixKind SuffixKindOf(const WideString& APattern) {
  if (SameText(APattern, L"A/P")) return tskAP;
  if (SameText(APattern, L"AM/PM")) return tskAMPM;
  return tskAMPMString;
}

// The time format the editors use: the library's, or the system's with its
// t runs written as the library's suffixes.
WideString TimeFormat() {
  if (gUseLibraryTimeFormat) return FormatSettings().LongTimeFormat;
  const WideString system =
      gLocaleTimeFormatOverride ? *gLocaleTimeFormatOverride : ReadLocaleInfo(GetThreadLocale(), LOCALE_STIMEFORMAT, L"h:mm:ss tt");
  WideString result;
  for (std::size_t i = 0; i < system.size();) {
    // "h:mm:ss tt" becomes "h:mm:ss AMPM", and a lone t becomes A/P. Left as it is, a t would be
    // read by the parser as a nested time format.
    if (system[i] == L't' || system[i] == L'T') {
      std::size_t run = 0;
      while (i + run < system.size() && (system[i + run] == L't' || system[i + run] == L'T')) ++run;
      result += run == 1 ? L"A/P" : L"AMPM";
      i += run;
    } else {
      result += system[i++];
    }
  }
  return result;
}

// Works in two steps: Parse adds the items and notes at which nesting levels an hour and a suffix
// stand together, then Finish settles between the 12 and 24 hour clock. The level bits are not
// reset, so each format needs a new parser.
class TFormatParser {
public:
  explicit TFormatParser(TcxDateTimeFormatInfo& AInfo) : FInfo(AInfo) {}

  bool Parse(const WideString& AFormat, int ALevel) {
    // Level 1 is the caller's format and level 2 a setting it refers to. Stopping here keeps a
    // setting that refers to itself, such as a short date format containing "ddddd", from
    // recursing without end.
    if (ALevel > 2) return true;  // a third level adds nothing
    const WideString text = AFormat.empty() ? WideString(L"C") : AFormat;
    // afterHour decides whether M means minutes or months. Separators and literals leave it alone,
    // so in "h:mm" the M run after the colon is still minutes; the next letter item other than an
    // hour clears it.
    bool afterHour = false, levelHasHour = false, levelHasSuffix = false;
    for (std::size_t i = 0; i < text.size();) {
      const wchar_t c = text[i];
      const wchar_t u = wchar_t(std::towupper(c));
      std::size_t run = 1;
      while (i + run < text.size() && std::towupper(text[i + run]) == u) ++run;
      if (c == L'"' || c == L'\'') {
        const std::size_t close = text.find(c, i + 1);
        // An unclosed quote takes the rest of the text as literal.
        const std::size_t end = close == WideString::npos ? text.size() : close;
        Literal(text.substr(i + 1, end - i - 1));
        i = end == text.size() ? end : end + 1;
        continue;
      }
      auto letter = [&](TcxDateTimeFormatItemKind AKind, WideString AData) {
        Add(AKind, std::move(AData), ALevel);
        afterHour = AKind == dtikHour;
      };
      switch (u) {
        case L'/': Separator(dtikDateSeparator, L"/"); ++i; continue;
        case L':': Separator(dtikTimeSeparator, L":"); ++i; continue;
        case L'Y':
        case L'E': letter(dtikYear, run > 2 ? L"YYYY" : L"YY"); break;
        case L'M':
          if (afterHour)
            letter(dtikMin, WideString(std::min<std::size_t>(run, 2), L'N'));
          else
            letter(dtikMonth, WideString(std::min<std::size_t>(run, 4), L'M'));
          break;
        case L'N': letter(dtikMin, WideString(std::min<std::size_t>(run, 2), L'N')); break;
        case L'S': letter(dtikSec, WideString(std::min<std::size_t>(run, 2), L'S')); break;
        case L'Z': letter(dtikMSec, WideString(std::min<std::size_t>(run, 3), L'Z')); break;
        case L'H':
          letter(dtikHour, WideString(std::min<std::size_t>(run, 2), L'H'));
          levelHasHour = true;
          break;
        case L'D':
          // Up to four letters make a day item; five stand for the short date setting and six or
          // more for the long one.
          if (run <= 4)
            letter(dtikDay, WideString(run, L'D'));
          else if (!Parse(run == 5 ? FormatSettings().ShortDateFormat : FormatSettings().LongDateFormat, ALevel + 1))
            return false;
          break;
        case L'T':
          if (!Parse(run == 1 ? FormatSettings().ShortTimeFormat : TimeFormat(), ALevel + 1)) return false;
          break;
        case L'C':
          if (!Parse(FormatSettings().ShortDateFormat, ALevel + 1)) return false;
          Literal(L" ");
          if (!Parse(TimeFormat(), ALevel + 1)) return false;
          break;
        // Refuses the whole format, not just this letter: false passes up through the levels, and
        // ParseDateTimeFormat then empties the info.
        case L'G': return false;
        case L'A': {
          // Suffix patterns are tried before runs of A, which stand for day names; an A that fits
          // neither is plain text. These branches move i themselves because run counts only equal
          // letters, 1 for "AM/PM" instead of its 5 characters.
          const WideString rest = Upper(text.substr(i));
          if (rest.starts_with(L"AM/PM") || rest.starts_with(L"A/P")) {
            const std::size_t length = rest.starts_with(L"AM/PM") ? 5 : 3;
            letter(dtikTimeSuffix, text.substr(i, length));
            levelHasSuffix = true;
            i += length;
            continue;
          }
          if (rest.starts_with(L"AMPM")) {
            letter(dtikTimeSuffix, L"AMPM");
            levelHasSuffix = true;
            i += 4;
            continue;
          }
          if (run >= 3) {
            letter(dtikDay, run >= 4 ? L"DDDD" : L"DDD");
            i += std::min<std::size_t>(run, 4);
            continue;
          }
          Literal(WideString(1, c));
          ++i;
          continue;
        }
        default: Literal(WideString(1, c)); ++i; continue;
      }
      i += run;
    }
    // Hour and suffix must occur at the same level. With "t AM/PM" and a short time format of
    // "h:mm", the hour is at level 2 and the suffix at level 1, so the clock stays at 24 hours.
    if (levelHasHour && levelHasSuffix) FTwelveHourLevels |= 1u << ALevel;
    return true;
  }

  void Finish() {
    int hour = -1, suffix = -1;
    for (int i = 0; i < FInfo.ItemCount(); ++i) {
      if (FInfo.Items(i).Kind == dtikHour) hour = i;
      if (FInfo.Items(i).Kind == dtikTimeSuffix) suffix = i;
    }
    // The clock is written in front of the hour's data, "H" becoming "12H" or "24H", where
    // IsTwelveHour looks for it. A suffix without an hour has nothing to qualify and is removed.
    if (hour >= 0) FInfo.Items(hour).Data.insert(0, (FTwelveHourLevels >> FHourLevel) & 1 ? L"12" : L"24");
    else if (suffix >= 0) FInfo.RemoveItem(suffix);
  }

private:
  void Add(TcxDateTimeFormatItemKind AKind, WideString AData, int ALevel) {
    // Leaving early also keeps FHourLevel at the level of the hour that was kept. Separators and
    // literals do not pass through here and may repeat.
    if (FInfo.DefinedItems(AKind)) return;  // only the first of each kind
    if (AKind == dtikHour) FHourLevel = ALevel;
    FInfo.AddItem(AKind, std::move(AData));
  }
  void Separator(TcxDateTimeFormatItemKind AKind, const wchar_t* AData) { FInfo.AddItem(AKind, AData); }
  void Literal(const WideString& AText) {
    if (AText.empty()) return;
    const int last = FInfo.ItemCount() - 1;
    if (last >= 0 && FInfo.Items(last).Kind == dtikString)
      FInfo.Items(last).Data += AText;  // consecutive literals join
    else
      FInfo.AddItem(dtikString, AText);
  }

  TcxDateTimeFormatInfo& FInfo;
  unsigned FTwelveHourLevels = 0;
  int FHourLevel = 0;
};

// Gives the number of characters an item takes up in text under the standard mask. It must agree
// with what StandardMaskOf writes, such as three for a name and none for milliseconds, or the
// positions worked out from it drift.
int ItemLength(const TcxDateTimeFormatItem& AItem) {
  switch (AItem.Kind) {
    case dtikString: return int(AItem.Data.size());
    case dtikYear: return AItem.Data.size() == 2 ? 2 : 4;
    case dtikMonth:
    case dtikDay: return AItem.Data.size() > 2 ? 3 : 2;
    case dtikHour:
    case dtikMin:
    case dtikSec: return 2;
    case dtikMSec: return 0;
    case dtikTimeSuffix:
      switch (SuffixKindOf(AItem.Data)) {
        case tskAP: return 1;
        case tskAMPM: return 2;
        default: return SuffixLength();
      }
    default: return 1;
  }
}

// A quote inside the text is escaped, so o'clock becomes 'o\'clock'.
WideString Quoted(const WideString& AText) {
  WideString result = L"'";
  for (wchar_t c : AText) {
    if (c == L'\'') result += L'\\';
    result += c;
  }
  return result + L"'";
}

// A zero character means there is no separator and adds nothing. The backslash makes a separator
// with a meaning in expressions, such as a dot, match only itself.
WideString SeparatorExpr(wchar_t ASeparator) {
  if (ASeparator == 0) return {};
  if (ASeparator == L' ') return L"' '";
  return WideString(L"\\") + ASeparator;
}

bool IsTwelveHour(const TcxDateTimeFormatItem& AItem) { return AItem.Data.starts_with(L"12"); }

}  // namespace

// ---- Format info

void TcxDateTimeFormatInfo::AddItem(TcxDateTimeFormatItemKind AKind, const WideString& AData) {
  FItems.push_back({AData, AKind});
  FDefinedItems[AKind] = true;
}

void TcxDateTimeFormatInfo::RemoveItem(int AIndex) { FItems.erase(FItems.begin() + AIndex); }

// The flags must go with the items, or the next parse would take a kind seen earlier for a repeat
// and drop it.
void TcxDateTimeFormatInfo::ClearFormatInfo() {
  FItems.clear();
  std::fill(std::begin(FDefinedItems), std::end(FDefinedItems), false);
}

// Leaves either the complete format or an empty info; items added before a refusal are not kept.
void ParseDateTimeFormat(const WideString& AFormat, TcxDateTimeFormatInfo& AInfo) {
  AInfo.ClearFormatInfo();
  TFormatParser parser(AInfo);
  if (parser.Parse(AFormat, 1))
    parser.Finish();
  else
    AInfo.ClearFormatInfo();
}

WideString StandardMaskOf(const TcxDateTimeFormatInfo& AInfo, TcxMaskKind AKind) {
  if (AInfo.ItemCount() == 0) return {};
  const bool time = AKind == TcxMaskKind::mkTime;
  WideString mask = time ? L"" : L"!";
  for (int i = 0; i < AInfo.ItemCount(); ++i) {
    const TcxDateTimeFormatItem& item = AInfo.Items(i);
    switch (item.Kind) {
      case dtikString:
        // Each character is escaped by itself, so that a literal digit or letter is not read as a
        // mask code.
        for (wchar_t c : item.Data) (mask += L'\\') += c;
        break;
      case dtikYear: mask += item.Data.size() == 2 ? L"99" : L"9999"; break;
      case dtikMonth:
      case dtikDay: mask += item.Data.size() > 2 ? L"lll" : L"99"; break;
      case dtikHour:
      case dtikMin:
      case dtikSec: mask += time ? L"00" : L"99"; break;
      case dtikTimeSuffix: mask += WideString(std::size_t(ItemLength(item)), L'c'); break;
      case dtikDateSeparator: mask += L'/'; break;
      case dtikTimeSeparator: mask += L':'; break;
      case dtikMSec: break;
    }
  }
  return mask + (time ? L";1;0" : L";1; ");
}

// Time items are passed over, as date items are in RegExprTimeMaskOf, so either function can be
// given a mixed format.
WideString RegExprDateMaskOf(const TcxDateTimeFormatInfo& AInfo) {
  WideString mask;
  for (int i = 0; i < AInfo.ItemCount(); ++i) {
    const TcxDateTimeFormatItem& item = AInfo.Items(i);
    switch (item.Kind) {
      case dtikString: mask += Quoted(item.Data); break;
      case dtikYear: mask += item.Data.size() == 2 ? L"\\d\\d" : L"\\d\\d\\d\\d"; break;
      case dtikMonth: {
        const auto& names = item.Data.size() == 4 ? FormatSettings().LongMonthNames : FormatSettings().ShortMonthNames;
        // Whatever the width of the item, the month may be typed as a number from 1 to 12, with or
        // without a leading zero, or as a name. Only a four-letter item uses the long names.
        mask += L"((0?[1-9]|1[012])|(";
        for (std::size_t m = 0; m < names.size(); ++m) mask += (m ? L"|" : L"") + Quoted(names[m]);
        mask += L"))";
        break;
      }
      // The first branch takes 1 to 9, with or without a zero, 11 to 19 and 21 to 29; the second
      // takes 10, 20 and 30; the third 31. Neither 0 nor 00 matches.
      case dtikDay: mask += L"([012]?[1-9]|[123]0|31)"; break;
      case dtikDateSeparator: mask += SeparatorExpr(FormatSettings().DateSeparator); break;
      default: break;
    }
  }
  return mask;
}

WideString RegExprTimeMaskOf(const TcxDateTimeFormatInfo& AInfo) {
  WideString mask;
  for (int i = 0; i < AInfo.ItemCount(); ++i) {
    const TcxDateTimeFormatItem& item = AInfo.Items(i);
    switch (item.Kind) {
      case dtikString: mask += Quoted(item.Data); break;
      // The 12-hour form takes 1 to 12 and the 24-hour form 0 to 23, both with an optional leading
      // zero.
      case dtikHour: mask += IsTwelveHour(item) ? L"(0?[1-9]|1[012])" : L"([01]?\\d|2[0-3])"; break;
      case dtikMin:
      case dtikSec: mask += L"[0-5]?\\d"; break;
      case dtikTimeSuffix:
        switch (SuffixKindOf(item.Data)) {
          case tskAP: mask += L"(A|P)?"; break;
          case tskAMPM: mask += L"(AM|PM)?"; break;
          default: {
            // With one string empty only the other is offered, and with both empty nothing is
            // added, which avoids an empty alternative.
            const WideString& am = FormatSettings().TimeAMString;
            const WideString& pm = FormatSettings().TimePMString;
            if (!am.empty() && !pm.empty())
              mask += L"(" + Quoted(am) + L"|" + Quoted(pm) + L")?";
            else if (!am.empty() || !pm.empty())
              mask += L"(" + Quoted(am.empty() ? pm : am) + L")?";
          }
        }
        break;
      case dtikTimeSeparator: mask += SeparatorExpr(FormatSettings().TimeSeparator); break;
      default: break;
    }
  }
  return mask;
}

// The offset at the end binds to the words alone, not to the typed date: a sign and one to four
// digits, as in +7 or -1000.
WideString AddRelativeDateAlternatives(const WideString& AMask, bool AWithNow) {
  // Read afresh each time, so that a translation applies.
  TResStringRec* const words[] = {&cxSDateToday,  &cxSDateYesterday, &cxSDateTomorrow, &cxSDateSunday,
                                  &cxSDateMonday, &cxSDateTuesday,   &cxSDateWednesday, &cxSDateThursday,
                                  &cxSDateFriday, &cxSDateSaturday,  &cxSDateFirst,    &cxSDateSecond,
                                  &cxSDateThird,  &cxSDateFourth,    &cxSDateFifth,    &cxSDateSixth,
                                  &cxSDateSeventh, &cxSDateBOM,      &cxSDateEOM,      &cxSDateNow};
  WideString result = L"(" + AMask + L")|(";
  // cxSDateNow must stay last in the list, because it is left out by shortening the count from 20
  // to 19.
  const std::size_t count = std::size(words) - (AWithNow ? 0 : 1);
  for (std::size_t i = 0; i < count; ++i) result += (i ? L"|" : L"") + Quoted(GetLocalizedResString(words[i]));
  return result + L")((\\+|-)\\d(\\d(\\d\\d?)?)?)?";
}

// Parts are widened to fit the standard mask, so "M/d/yyyy" becomes "mm/dd/yyyy". Minutes are
// written as nn, which keeps them apart from months.
WideString DisplayFormatOf(const TcxDateTimeFormatInfo& AInfo) {
  WideString format;
  for (int i = 0; i < AInfo.ItemCount(); ++i) {
    const TcxDateTimeFormatItem& item = AInfo.Items(i);
    switch (item.Kind) {
      case dtikString: format += L"'" + item.Data + L"'"; break;
      case dtikYear: format += Lower(item.Data); break;
      case dtikMonth: format += item.Data.size() > 2 ? L"mmm" : L"mm"; break;
      case dtikDay: format += item.Data.size() > 2 ? L"ddd" : L"dd"; break;
      case dtikHour: format += L"hh"; break;
      case dtikMin: format += L"nn"; break;
      case dtikSec: format += L"ss"; break;
      case dtikTimeSuffix: format += Lower(item.Data); break;
      case dtikDateSeparator: format += L'/'; break;
      case dtikTimeSeparator: format += L':'; break;
      case dtikMSec: break;
    }
  }
  return format;
}

WideString BuildCurrencyFormat() {
  const TFormatSettings& settings = FormatSettings();
  // Two decimals give ",0.00"; a negative count is treated as zero.
  const WideString n = L",0." + WideString(std::size_t(std::max(settings.CurrencyDecimals, 0)), L'0');
  WideString s;
  // A comma or dot in the currency text is quoted, so that it is not read as part of the number
  // pattern: "kr." becomes "kr'.'".
  for (wchar_t c : settings.CurrencyString) s += c == L',' || c == L'.' ? L"'" + WideString(1, c) + L"'" : WideString(1, c);
  // The index in each array is the value of the setting, so the order must not change. With "$",
  // two decimals and both settings 0, the result is "$,0.00;($,0.00)".
  const WideString positive[] = {s + n, n + s, s + L" " + n, n + L" " + s};
  const WideString negative[] = {L"(" + s + n + L")", L"-" + s + n,   s + L"-" + n,         s + n + L"-",
                                 L"(" + n + s + L")", L"-" + n + s,   n + L"-" + s,         n + s + L"-",
                                 L"-" + n + L" " + s, L"-" + s + L" " + n, n + L" " + s + L"-", s + L" " + n + L"-",
                                 s + L" -" + n,       n + L"- " + s,  L"(" + s + L" " + n + L")", L"(" + n + L" " + s + L")"};
  const int p = settings.CurrencyFormat, m = settings.NegCurrFormat;
  // A setting out of range leaves its section empty, but the semicolon stays.
  return (p >= 0 && p < 4 ? positive[p] : WideString()) + L";" + (m >= 0 && m < 16 ? negative[m] : WideString());
}

WideString DateEditFormatOf(const WideString& AShortDateFormat) {
  WideString result;
  for (std::size_t i = 0; i < AShortDateFormat.size(); ++i) {
    const wchar_t c = AShortDateFormat[i];
    result += c;
    // Only a lone d or M is doubled: "d/M/yyyy" becomes "dd/MM/yyyy", while "ddd" and "MMMM" stay
    // as they are.
    if (c != L'd' && c != L'M') continue;
    const bool before = i > 0 && AShortDateFormat[i - 1] == c;
    const bool after = i + 1 < AShortDateFormat.size() && AShortDateFormat[i + 1] == c;
    if (!before && !after) result += c;
  }
  return result;
}

// Positions count from 1. In "MM/dd/yyyy" position 4 falls in the day item, which starts at 4 and
// has length 2. Past the end the result is false and AItemInfo is left as it was.
bool GetDateTimeFormatItemStandardMaskInfo(const TcxDateTimeFormatInfo& AInfo, int APosition,
                                           TcxDateTimeFormatItemInfo& AItemInfo) {
  if (APosition < 1) return false;
  int start = 1;
  for (int i = 0; i < AInfo.ItemCount(); ++i) {
    const TcxDateTimeFormatItem& item = AInfo.Items(i);
    const int length = ItemLength(item);
    if (APosition >= start && APosition < start + length) {
      AItemInfo = {item.Kind, start, length, item.Kind == dtikTimeSuffix ? SuffixKindOf(item.Data) : tskAP};
      return true;
    }
    start += length;
  }
  return false;
}

int GetDateTimeStandardMaskStringLength(const TcxDateTimeFormatInfo& AInfo) {
  int length = 0;
  for (int i = 0; i < AInfo.ItemCount(); ++i) length += ItemLength(AInfo.Items(i));
  return length;
}

// Nothing is derived here; the controller picks the override up the next time it derives its
// formats.
void SetLocaleTimeFormatOverride(std::optional<WideString> AFormat) { gLocaleTimeFormatOverride = std::move(AFormat); }

// ---- The controller

TcxFormatController::TcxFormatController() {
  // The formats are derived first, so they are in place before the repository can call this
  // listener.
  GetFormats();
  GetResourceStringsRepository().AddListener(this);
}

TcxFormatController::~TcxFormatController() {
  // The repository may no longer exist at this point, so it is looked up and tested.
  if (TdxResourceStringsRepository* repository = FindResourceStringsRepository()) repository->RemoveListener(this);
}

HRESULT STDMETHODCALLTYPE TcxFormatController::QueryInterface(REFIID AIID, void** AObject) {
  if (!AObject) return E_POINTER;
  if (IsEqualIID(AIID, IID_IUnknown) || IsEqualIID(AIID, IID_IdxLocalizerListener)) {
    *AObject = static_cast<IdxLocalizerListener*>(this);
    return S_OK;
  }
  *AObject = nullptr;
  return E_NOINTERFACE;
}

void TcxFormatController::AddListener(IcxFormatControllerListener* AListener) {
  // Null and repeated listeners are ignored, so that each one is told once per change.
  if (AListener && std::find(FList.begin(), FList.end(), AListener) == FList.end()) FList.push_back(AListener);
}

void TcxFormatController::RemoveListener(IcxFormatControllerListener* AListener) {
  std::erase(FList, AListener);
}

void TcxFormatController::EndUpdate() {
  // What the bracket held back is derived now, so that the listeners find the formats its changes give.
  if (FLockCount > 0 && --FLockCount == 0) FormatsChanged();
}

void TcxFormatController::NotifyListeners() {
  TellListed(FList, TListOrder::FirstToLast, [](IcxFormatControllerListener* listener) { listener->FormatChanged(); });
}

void TcxFormatController::FormatsChanged() {
  // No record of the change is needed, because EndUpdate derives everything afresh.
  if (FLockCount != 0) return;
  GetFormats();
  NotifyListeners();
}

void TcxFormatController::GetFormats() {
  // An assigned text survives each new derivation until its flag is cleared.
  if (!FAssignedCurrencyFormat) FCurrencyFormat = BuildCurrencyFormat();
  FDateEditFormat = DateEditFormatOf(FormatSettings().ShortDateFormat);
  CalculateEditMasks();
}

void TcxFormatController::CalculateEditMasks() {
  // TimeFormat reads this global both here and from within the parser, so it must carry this
  // controller's choice until the last parse is done.
  const bool savedFlag = std::exchange(gUseLibraryTimeFormat, FUseLibraryTimeFormat);
  const WideString timeFormat = TimeFormat();
  ParseDateTimeFormat(FormatSettings().ShortDateFormat, FDateFormatInfo);
  ParseDateTimeFormat(timeFormat, FTimeFormatInfo);
  // Parsed as one text, so that the rule of one item per kind and the item positions run across
  // both halves.
  ParseDateTimeFormat(FormatSettings().ShortDateFormat + L" " + timeFormat, FDateTimeFormatInfo);
  gUseLibraryTimeFormat = savedFlag;
  FDateEditMask = StandardMaskOf(FDateFormatInfo, TcxMaskKind::mkDate);
  if (!FAssignedStandardDateEditMask) FStandardDateEditMask = FDateEditMask;
  if (!FAssignedRegExprDateEditMask)
    FRegExprDateEditMask = AddRelativeDateAlternatives(RegExprDateMaskOf(FDateFormatInfo), false);
  // The time part is optional, so a date alone also matches. Only this mask offers the word for
  // now.
  if (!FAssignedRegExprDateTimeEditMask)
    FRegExprDateTimeEditMask = AddRelativeDateAlternatives(
        RegExprDateMaskOf(FDateFormatInfo) + L" ' '(" + RegExprTimeMaskOf(FTimeFormatInfo) + L")?", true);
  if (!FAssignedStandardDateTimeEditMask)
    FStandardDateTimeEditMask = StandardMaskOf(FDateTimeFormatInfo, TcxMaskKind::mkDateTime);
  FMaskedDateEditFormat = DisplayFormatOf(FDateFormatInfo);
  FMaskedDateTimeEditFormat = DisplayFormatOf(FDateTimeFormatInfo);
}

// Adds no relative date words and leaves the controller's own masks alone. A refused format gives
// an empty expression.
WideString TcxFormatController::RegExprCustomDateEditMask(const WideString& AFormat) {
  TcxDateTimeFormatInfo info;
  ParseDateTimeFormat(AFormat, info);
  return RegExprDateMaskOf(info);
}

void TcxFormatController::SetAssignedText(WideString& AField, bool& AAssigned, const WideString& AValue) {
  // Set even when the text is equal, which lets a caller pin the derived text. It must precede
  // FormatsChanged, or GetFormats would overwrite the new text.
  AAssigned = true;
  if (AField == AValue) return;  // assigned, but nothing to tell
  AField = AValue;
  FormatsChanged();
}

void TcxFormatController::SetAssignedFlag(bool& AAssigned, bool AValue) {
  if (AAssigned == AValue) return;
  // Setting the flag pins the present text; clearing it lets FormatsChanged derive the text anew.
  AAssigned = AValue;
  FormatsChanged();
}

void TcxFormatController::SetCurrencyFormat(const WideString& AValue) { SetAssignedText(FCurrencyFormat, FAssignedCurrencyFormat, AValue); }
void TcxFormatController::SetRegExprDateEditMask(const WideString& AValue) {
  SetAssignedText(FRegExprDateEditMask, FAssignedRegExprDateEditMask, AValue);
}
void TcxFormatController::SetRegExprDateTimeEditMask(const WideString& AValue) {
  SetAssignedText(FRegExprDateTimeEditMask, FAssignedRegExprDateTimeEditMask, AValue);
}
void TcxFormatController::SetStandardDateEditMask(const WideString& AValue) {
  SetAssignedText(FStandardDateEditMask, FAssignedStandardDateEditMask, AValue);
}
void TcxFormatController::SetStandardDateTimeEditMask(const WideString& AValue) {
  SetAssignedText(FStandardDateTimeEditMask, FAssignedStandardDateTimeEditMask, AValue);
}
void TcxFormatController::SetAssignedCurrencyFormat(bool AValue) { SetAssignedFlag(FAssignedCurrencyFormat, AValue); }
void TcxFormatController::SetAssignedRegExprDateEditMask(bool AValue) { SetAssignedFlag(FAssignedRegExprDateEditMask, AValue); }
void TcxFormatController::SetAssignedRegExprDateTimeEditMask(bool AValue) {
  SetAssignedFlag(FAssignedRegExprDateTimeEditMask, AValue);
}
void TcxFormatController::SetAssignedStandardDateEditMask(bool AValue) { SetAssignedFlag(FAssignedStandardDateEditMask, AValue); }
void TcxFormatController::SetAssignedStandardDateTimeEditMask(bool AValue) {
  SetAssignedFlag(FAssignedStandardDateTimeEditMask, AValue);
}

// True pins the day the locale gives at this moment, as if it had been assigned.
void TcxFormatController::SetAssignedStartOfWeek(bool AValue) {
  if (AValue)
    AssignWeekStartDay(uint16_t(GetLocaleWeekStartDay()));
  else
    ResetWeekStartDay();
}

void TcxFormatController::SetStartOfWeek(int AValue) {
  if (AValue == StartOfWeek()) return;
  AssignWeekStartDay(uint16_t(AValue));
  FormatsChanged();
}

// None of the masks depends on this value; FormatsChanged is called for the sake of the listeners.
void TcxFormatController::SetFirstWeekOfYear(TcxFirstWeekOfYear AValue) {
  if (FFirstWeekOfYear == AValue) return;
  FFirstWeekOfYear = AValue;
  FormatsChanged();
}

void TcxFormatController::SetUseLibraryTimeFormat(bool AValue) {
  if (FUseLibraryTimeFormat == AValue) return;
  FUseLibraryTimeFormat = AValue;
  FormatsChanged();
}

void TcxFormatController::HandleMessage(TMessage& Message) {
  // Nothing may leave the window procedure: a failure keeps the formats as they were.
  try {
    // LParam must be tested before the view is built, since measuring the text would read through
    // a null pointer.
    if (Message.Msg == WM_WININICHANGE && Message.WParam == 0 && Message.LParam &&
        std::wstring_view(reinterpret_cast<const wchar_t*>(Message.LParam)) == L"intl") {
      if (UpdateFormatSettings()) {
        // The thread locale and the settings are renewed before GetFormats, which reads both.
        // Calling it directly, not through FormatsChanged, means an open update bracket does not
        // hold this change back.
        SetThreadLocale(LOCALE_USER_DEFAULT);
        ReadLocaleFormatSettings();
        GetFormats();
        NotifyListeners();
      }
      Message.Result = 0;
      return;
    }
    if (Message.Msg == WM_TIMECHANGE) {
      // A listener told may remove and free others; its reference goes back if it raises.
      TellListed(FList, TListOrder::FirstToLast, [](IcxFormatControllerListener* listener) {
        ComRef<IcxFormatControllerTimeListener> time;
        // A listener without the time interface is simply skipped.
        if (SUCCEEDED(listener->QueryInterface(IID_IcxFormatControllerTimeListener, reinterpret_cast<void**>(time.Receive()))) && time)
          time->TimeChanged();
      });
      Message.Result = 0;
      return;
    }
  } catch (...) {
    Message.Result = 0;
    return;
  }
  TcxMessageWindow::HandleMessage(Message);
}

// Returns null once cxFormatsUnitStop has run, so callers must test the result.
TcxFormatController* GetFormatController() {
  if (gFormatsShutDown) return nullptr;
  if (!gFormatController) gFormatController = std::make_unique<TcxFormatController>();
  return gFormatController.get();
}

// Lets a controller be made again after a stop; making it is left to the first GetFormatController
// call.
void cxFormatsUnitStart() { gFormatsShutDown = false; }

void cxFormatsUnitStop() {
  // The flag goes up before the controller is destroyed, so that a call made while its destructor
  // runs gets null rather than a second controller.
  gFormatsShutDown = true;
  gFormatController.reset();
}

}  // namespace tvk
