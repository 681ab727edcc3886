// Date/time format parsing, masks and display formats, the currency format,
// and the format controller's assigned values, brackets and messages.
#include "EditorsTest.h"
#include "LocaleFormats.h"
#include "cxFormats.h"
#include "support/FreedObjectWatch.h"

#include <functional>
#include <string>
#include <vector>

using namespace tvk;

namespace laf_editors_test {

namespace {

// Fixed settings keep the expected strings independent of the machine's locale. A test puts them
// in place with a TFormatSettingsScope and changes single fields beforehand where it needs to.
TFormatSettings UsSettings() {
  TFormatSettings s;  // the defaults are the US conventions
  s.ShortDateFormat = L"M/d/yyyy";
  s.CurrencyString = L"$";
  s.CurrencyDecimals = 2;
  return s;
}

// Puts a system time format in place for one scope.
struct TTimeFormatScope {
  // The end of the scope clears the override rather than restoring an earlier one, so these scopes
  // do not nest.
  explicit TTimeFormatScope(const wchar_t* AFormat) { SetLocaleTimeFormatOverride(WideString(AFormat)); }
  ~TTimeFormatScope() { SetLocaleTimeFormatOverride(std::nullopt); }
};

// Writes each item as its kind number, a colon, its data and a blank: "M/d/yyyy" gives "2:M 9:/
// 3:D 9:/ 1:YYYY ". The blank after the last item is part of the expected strings.
std::wstring Items(const TcxDateTimeFormatInfo& AInfo) {
  std::wstring text;
  for (int i = 0; i < AInfo.ItemCount(); ++i) text += std::to_wstring(AInfo.Items(i).Kind) + L":" + AInfo.Items(i).Data + L" ";
  return text;
}

// Counts the notices it gets. It is meant to live on the stack, so its reference counting does
// nothing and the controller's references do not keep it alive; a test has to remove it before it
// goes out of scope.
class TRecordingListener : public IcxFormatControllerListener, public IcxFormatControllerTimeListener {
public:
  virtual ~TRecordingListener() = default;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID AIID, void** AObject) override {
    // The controller learns through this query whether a listener wants time changes. With
    // FOffersTime off the listener hears only of format changes.
    if (IsEqualIID(AIID, IID_IcxFormatControllerTimeListener) && FOffersTime) {
      *AObject = static_cast<IcxFormatControllerTimeListener*>(this);
      return S_OK;
    }
    *AObject = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  void STDMETHODCALLTYPE FormatChanged() override { ++Formats; }
  void STDMETHODCALLTYPE TimeChanged() override { ++Times; }
  bool FOffersTime = true;
  int Formats = 0, Times = 0;
};

}  // namespace

using Formats = EditorsUnits;

// Each format is parsed once, and the item list, the mask and the display format are then all
// derived from that one result.
TEST_F(Formats, ParsedFormatsGiveTheirMasksAndDisplayFormats) {
  TFormatSettingsScope settings(UsSettings());
  TTimeFormatScope time(L"h:mm:ss tt");
  struct TCase {
    const wchar_t* Format;
    const wchar_t* Items;
    const wchar_t* StandardMask;
    const wchar_t* Display;
  };
  // Single letters are widened, so "M/d/yyyy" yields two digits for month and day in both the mask
  // and the display format. After an hour, mm is read as minutes: "hh:mm" gives an NN item, while
  // the month in "M/d" gives an M item.
  const TCase cases[] = {
      {L"M/d/yyyy", L"2:M 9:/ 3:D 9:/ 1:YYYY ", L"!99/99/9999;1; ", L"mm/dd/yyyy"},
      {L"dd MMM yyyy", L"3:DD 0:  2:MMM 0:  1:YYYY ", L"!99\\ lll\\ 9999;1; ", L"dd' 'mmm' 'yyyy"},
      {L"h:mm:ss AMPM", L"4:12H 10:: 5:NN 10:: 6:SS 0:  8:AMPM ", L"!99:99:99\\ cc;1; ", L"hh:nn:ss' 'ampm"},
      {L"HH:mm", L"4:24HH 10:: 5:NN ", L"!99:99;1; ", L"hh:nn"},
      {L"hh:mm AM/PM", L"4:12HH 10:: 5:NN 0:  8:AM/PM ", L"!99:99\\ cc;1; ", L"hh:nn' 'am/pm"},
      {L"yy 'at' g", L"", L"", L""},  // an era: nothing
      {L"AMPM", L"", L"", L""},       // a suffix without an hour goes
      {L"dddd aaaa", L"3:DDDD 0:  ", L"!lll\\ ;1; ", L"ddd' '"},
      {L"ddddd", L"2:M 9:/ 3:D 9:/ 1:YYYY ", L"!99/99/9999;1; ", L"mm/dd/yyyy"},
      // The time format of the system, its t run read as a suffix.
      {L"tt", L"4:12H 10:: 5:NN 10:: 6:SS 0:  8:AMPM ", L"!99:99:99\\ cc;1; ", L"hh:nn:ss' 'ampm"},
  };
  for (const TCase& c : cases) {
    TcxDateTimeFormatInfo info;
    ParseDateTimeFormat(c.Format, info);
    EXPECT_EQ(std::wstring(c.Items), Items(info)) << c.Format;
    // The date kind is asked for even where the format holds only a time, so these rows show
    // optional digits (9) and a blank as the filler; the time kind is checked after the loop.
    EXPECT_EQ(std::wstring(c.StandardMask), StandardMaskOf(info, TcxMaskKind::mkDate)) << c.Format;
    EXPECT_EQ(std::wstring(c.Display), DisplayFormatOf(info)) << c.Format;
  }
  TcxDateTimeFormatInfo t;
  ParseDateTimeFormat(L"HH:mm", t);
  // The time kind uses required digits (0) and a zero as the filler for the same format.
  EXPECT_EQ(L"00:00;1;0", StandardMaskOf(t, TcxMaskKind::mkTime));
  // The hour takes "7", "07", "19" and "23" but not "24": a leading 2 is followed by 0 to 3 only.
  EXPECT_EQ(L"([01]?\\d|2[0-3])\\:[0-5]?\\d", RegExprTimeMaskOf(t));
  ParseDateTimeFormat(L"h:mm:ss AMPM", t);
  // The 12-hour form takes 1 to 12, with or without a leading zero, and the suffix may be left
  // out.
  EXPECT_EQ(L"(0?[1-9]|1[012])\\:[0-5]?\\d\\:[0-5]?\\d' '('AM'|'PM')?", RegExprTimeMaskOf(t));
  ParseDateTimeFormat(L"dd MMM yyyy", t);
  // Days 10, 20 and 30 match through the second branch, as the first one ends in 1 to 9, and 31
  // has its own. Where the format names the month, a number is accepted as well as the name.
  EXPECT_EQ(L"([012]?[1-9]|[123]0|31)' '((0?[1-9]|1[012])|('Jan'|'Feb'|'Mar'|'Apr'|'May'|'Jun'|'Jul'|'Aug'|'Sep'|'Oct'|"
            L"'Nov'|'Dec'))' '\\d\\d\\d\\d",
            RegExprDateMaskOf(t));
}

// Positions count from 1 along the mask text, and an item is found from any position within its
// zone.
TEST_F(Formats, MaskPositionsFindTheirItemZones) {
  TFormatSettingsScope settings(UsSettings());
  TcxDateTimeFormatInfo info;
  ParseDateTimeFormat(L"M/d/yyyy hh:mm AM/PM", info);
  // The terms are the widths of month, slash, day, slash, year, blank, hour, colon, minute, blank
  // and suffix, 19 in all.
  EXPECT_EQ(2 + 1 + 2 + 1 + 4 + 1 + 2 + 1 + 2 + 1 + 2, GetDateTimeStandardMaskStringLength(info));
  struct TCase {
    int Position;
    bool Found;
    TcxDateTimeFormatItemKind Kind;
    int Start, Length;
  };
  // Month takes 1 to 2, its slash 3, day 4 to 5, the next slash 6, and so the year starts at 7.
  // The suffix takes 18 to 19, which leaves 0 and 20 just outside either end.
  const TCase cases[] = {{0, false, dtikString, 0, 0},   {1, true, dtikMonth, 1, 2},  {2, true, dtikMonth, 1, 2},
                         {3, true, dtikDateSeparator, 3, 1}, {7, true, dtikYear, 7, 4}, {18, true, dtikTimeSuffix, 18, 2},
                         {20, false, dtikString, 0, 0}};
  for (const TCase& c : cases) {
    TcxDateTimeFormatItemInfo item{};
    ASSERT_EQ(c.Found, GetDateTimeFormatItemStandardMaskInfo(info, c.Position, item)) << c.Position;
    // The item is filled only when one is found, so the rest of the row has nothing to compare.
    if (!c.Found) continue;
    EXPECT_EQ(c.Kind, item.Kind) << c.Position;
    EXPECT_EQ(c.Start, item.ItemZoneStart) << c.Position;
    EXPECT_EQ(c.Length, item.ItemZoneLength) << c.Position;
  }
  TcxDateTimeFormatItemInfo suffix{};
  // The second character of the suffix still belongs to it, and the item also says which kind of
  // suffix it is.
  ASSERT_TRUE(GetDateTimeFormatItemStandardMaskInfo(info, 19, suffix));
  EXPECT_EQ(tskAMPM, suffix.TimeSuffixKind);
  // Without items there is no zone, so even position 1 finds nothing.
  TcxDateTimeFormatInfo empty;
  EXPECT_FALSE(GetDateTimeFormatItemStandardMaskInfo(empty, 1, suffix));
}

// The currency format is built from the settings alone, so this test does without the started
// units that the others use.
TEST(FormatsCurrency, EveryPatternBuildsItsFormat) {
  TFormatSettings s = UsSettings();
  s.CurrencyFormat = 1;
  s.NegCurrFormat = 8;
  {
    // Positive and negative patterns are chosen separately: here the positive one has no blank
    // before the symbol and the negative one has.
    TFormatSettingsScope scope(s);
    EXPECT_EQ(L",0.00$;-,0.00 $", BuildCurrencyFormat());
  }
  // The index is the NegCurrFormat value. The last entry, 16, lies past the known patterns and
  // gives an empty negative part, so the whole format is "$,0.00;".
  const wchar_t* const negatives[] = {L"($,0.00)",  L"-$,0.00",  L"$-,0.00",  L"$,0.00-",  L"(,0.00$)",  L"-,0.00$",
                                      L",0.00-$",   L",0.00$-",  L"-,0.00 $", L"-$ ,0.00", L",0.00 $-", L"$ ,0.00-",
                                      L"$ -,0.00",  L",0.00- $", L"($ ,0.00)", L"(,0.00 $)", L""};
  for (int m = 0; m <= 16; ++m) {
    s.CurrencyFormat = 0;
    s.NegCurrFormat = m;
    // Made anew on each pass, after the fields are set, so that the format is built from this
    // pass's pattern.
    TFormatSettingsScope scope(s);
    EXPECT_EQ(std::wstring(L"$,0.00;") + negatives[m], BuildCurrencyFormat()) << m;
  }
  // The dot in the symbol has to come out quoted, or the format would read it as a decimal point.
  // With no decimals the number part is ",0." and pattern 3 puts a blank between it and the
  // symbol.
  s.CurrencyString = L"Kč.";
  s.CurrencyFormat = 3;
  s.CurrencyDecimals = 0;
  s.NegCurrFormat = 1;
  TFormatSettingsScope scope(s);
  EXPECT_EQ(L",0. Kč'.';-Kč'.',0.", BuildCurrencyFormat());
  // A single day or month letter is doubled for editing, while a two-digit year stays as it is.
  EXPECT_EQ(L"MM/dd/yyyy", DateEditFormatOf(L"M/d/yyyy"));
  EXPECT_EQ(L"dd.MM.yy", DateEditFormatOf(L"dd.M.yy"));
}

// Follows one controller through deriving, assigning, batching and system messages. The listener's
// count runs on through the test, so each expected number includes the notices before it.
TEST_F(Formats, TheControllerDerivesKeepsAssignedValuesAndBatchesNotices) {
  TFormatSettingsScope settings(UsSettings());
  TTimeFormatScope time(L"h:mm:ss tt");
  TcxFormatController* controller = GetFormatController();
  ASSERT_NE(nullptr, controller);
  // The controller is shared and may hold formats from other settings, so they are derived again
  // under the scopes above.
  controller->GetFormats();
  EXPECT_EQ(L"MM/dd/yyyy", controller->DateEditFormat());
  EXPECT_EQ(L"!99/99/9999;1; ", controller->StandardDateEditMask());
  EXPECT_EQ(L"mm/dd/yyyy", controller->MaskedDateEditFormat());
  EXPECT_EQ(L"!99/99/9999\\ 99:99:99\\ cc;1; ", controller->StandardDateTimeEditMask());
  const std::wstring dateMask = controller->RegExprDateEditMask();
  EXPECT_TRUE(dateMask.starts_with(L"(((0?[1-9]|1[012])|('Jan'")) << dateMask;
  // The date mask also takes words such as eom, followed by an optional sign and one to four
  // digits, as in "eom+30".
  EXPECT_TRUE(dateMask.ends_with(L"|'eom')((\\+|-)\\d(\\d(\\d\\d?)?)?)?")) << dateMask;
  EXPECT_NE(std::wstring::npos, controller->RegExprDateTimeEditMask().find(L"|'now')")) << "date-times add now";
  EXPECT_EQ(std::wstring::npos, dateMask.find(L"'now'"));

  TRecordingListener listener;
  controller->AddListener(&listener);
  // Adding the same listener twice must not double its notices: the next change is counted once.
  controller->AddListener(&listener);
  controller->SetRegExprDateEditMask(L"\\d+");
  EXPECT_EQ(1, listener.Formats);
  // An equal value is dropped before any notice, though it was assigned and not derived.
  controller->SetRegExprDateEditMask(L"\\d+");
  EXPECT_EQ(1, listener.Formats) << "the same value: no notice";
  EXPECT_TRUE(controller->AssignedRegExprDateEditMask());

  // Two brackets, two changes: the inner end tells nobody, and the outer end sends a single notice
  // for both.
  controller->BeginUpdate();
  controller->BeginUpdate();
  controller->SetCurrencyFormat(L"x");
  controller->SetStandardDateEditMask(L"y");
  controller->EndUpdate();
  EXPECT_EQ(1, listener.Formats);
  controller->EndUpdate();
  EXPECT_EQ(2, listener.Formats) << "one notice per outer bracket";

  // A real settings change re-reads the formats; assigned values stay.
  SendMessageW(controller->Handle(), WM_WININICHANGE, 0, LPARAM(L"intl"));
  EXPECT_EQ(3, listener.Formats);
  // The mask and the currency format were set by hand, so the derivation that the message starts
  // passes them over.
  EXPECT_EQ(L"\\d+", controller->RegExprDateEditMask());
  EXPECT_EQ(L"x", controller->CurrencyFormat());
  // With this switch off the controller ignores the message. The switch is global, so it goes back
  // on at once.
  UpdateFormatSettings() = false;
  SendMessageW(controller->Handle(), WM_WININICHANGE, 0, LPARAM(L"intl"));
  UpdateFormatSettings() = true;
  EXPECT_EQ(3, listener.Formats) << "the application keeps its settings";
  // Only the "intl" section concerns formats; a change to another section is not passed on.
  SendMessageW(controller->Handle(), WM_WININICHANGE, 0, LPARAM(L"windows"));
  EXPECT_EQ(3, listener.Formats);

  TRecordingListener formatsOnly;
  // Has to be set before the time change is sent, since that is when the listener's answer decides
  // whether it is told.
  formatsOnly.FOffersTime = false;
  controller->AddListener(&formatsOnly);
  SendMessageW(controller->Handle(), WM_TIMECHANGE, 0, 0);
  EXPECT_EQ(1, listener.Times);
  EXPECT_EQ(0, formatsOnly.Times);
  // Both listeners are locals that the controller does not keep alive, so they have to be taken
  // off before the test ends.
  controller->RemoveListener(&listener);
  controller->RemoveListener(&formatsOnly);
  // A translation change makes the controller tell its listeners, so an unchanged count shows that
  // the removal worked.
  GetResourceStringsRepository().NotifyListeners();
  EXPECT_EQ(3, listener.Formats) << "a removed listener hears nothing";
}

// Three changes that do not come from a system message, each of which has to send a notice and
// show in the derived formats.
TEST_F(Formats, StartOfWeekTranslationsAndTheLibraryTimeFormatReachTheListeners) {
  TFormatSettings us = UsSettings();
  // Differs from the system's time format, which has seconds and a suffix, so the mask shows which
  // of the two was used.
  us.LongTimeFormat = L"hh:nn";
  TFormatSettingsScope settings(us);
  TTimeFormatScope time(L"h:mm:ss tt");
  TcxFormatController* controller = GetFormatController();
  controller->GetFormats();
  TRecordingListener listener;
  controller->AddListener(&listener);
  // Cleans up on every way out, also after a failed assertion. It is declared after the listener
  // and so runs before the listener is destroyed, and it removes it first, so that the resets do
  // not reach it.
  struct TRemove {
    TcxFormatController* Controller;
    TRecordingListener* Listener;
    ~TRemove() {
      Controller->RemoveListener(Listener);
      Controller->SetAssignedStartOfWeek(false);
      Controller->SetUseLibraryTimeFormat(false);
    }
  } remove{controller, &listener};

  const int localeDay = controller->StartOfWeek();
  // Three days on, modulo 7, is a valid day that differs from the locale's whatever that is: 6
  // becomes 2.
  const int otherDay = (localeDay + 3) % 7;
  controller->SetStartOfWeek(otherDay);
  EXPECT_EQ(otherDay, controller->StartOfWeek());
  EXPECT_TRUE(controller->AssignedStartOfWeek());
  EXPECT_EQ(1, listener.Formats);
  controller->SetStartOfWeek(otherDay);
  EXPECT_EQ(1, listener.Formats) << "the same day: no notice";
  // Dropping the assignment brings back the locale's day; the day set by hand is not remembered.
  controller->SetAssignedStartOfWeek(false);
  EXPECT_FALSE(controller->AssignedStartOfWeek());
  EXPECT_EQ(localeDay, controller->StartOfWeek()) << "the locale's day again";

  // The library's own long time format instead of the system's.
  const WideString systemMask = controller->StandardDateTimeEditMask();
  // Switching the source derives the formats at once, without a call to GetFormats, and counts as
  // one change.
  controller->SetUseLibraryTimeFormat(true);
  EXPECT_EQ(2, listener.Formats);
  // The date part is unchanged, while the time part shrinks to hours and minutes, as "hh:nn" has
  // no more.
  EXPECT_EQ(L"!99/99/9999\\ 99:99;1; ", controller->StandardDateTimeEditMask());
  controller->SetUseLibraryTimeFormat(false);
  EXPECT_EQ(systemMask, controller->StandardDateTimeEditMask());
  EXPECT_EQ(3, listener.Formats);

  // A translation change derives the formats again from the settings of now.
  TFormatSettings dayFirst = us;
  dayFirst.ShortDateFormat = L"d.M.yyyy";
  // Replacing the settings alone tells the controller nothing; the new date order shows only after
  // the notification below.
  TFormatSettingsScope changed(dayFirst);
  GetResourceStringsRepository().NotifyListeners();
  EXPECT_EQ(4, listener.Formats);
  EXPECT_EQ(L"dd.MM.yyyy", controller->DateEditFormat());
}

TEST_F(Formats, AChangeOfTheFirstWeekOfTheYearReachesTheListeners) {
  TcxFormatController* controller = GetFormatController();
  TRecordingListener listener;
  controller->AddListener(&listener);
  // Keeps the rule found at the start and puts it back after the listener is removed, as the
  // controller outlives this test.
  struct TRestore {
    TcxFormatController* Controller;
    TRecordingListener* Listener;
    TcxFirstWeekOfYear Saved;
    ~TRestore() {
      Controller->RemoveListener(Listener);
      Controller->SetFirstWeekOfYear(Saved);
    }
  } restore{controller, &listener, controller->FirstWeekOfYear()};
  // Starts from a known rule, so that the next call is a real change. Whether this step itself
  // sent a notice depends on the earlier rule, so the count is cleared.
  controller->SetFirstWeekOfYear(fwySystem);
  listener.Formats = 0;

  controller->SetFirstWeekOfYear(fwyFirstFourDays);
  EXPECT_EQ(fwyFirstFourDays, controller->FirstWeekOfYear());
  EXPECT_EQ(1, listener.Formats);
  controller->SetFirstWeekOfYear(fwyFirstFourDays);
  EXPECT_EQ(1, listener.Formats) << "the same rule: no notice";
  // The rule changes once in each of two nested brackets. Only the outer end tells the listener,
  // and the last rule set is the one that stays.
  controller->BeginUpdate();
  controller->SetFirstWeekOfYear(fwyJan1);
  controller->BeginUpdate();
  controller->SetFirstWeekOfYear(fwyFirstFullWeek);
  controller->EndUpdate();
  EXPECT_EQ(1, listener.Formats) << "held while updating";
  controller->EndUpdate();
  EXPECT_EQ(2, listener.Formats) << "told once at the outer end";
  EXPECT_EQ(fwyFirstFullWeek, controller->FirstWeekOfYear());
}

// A change held back by a bracket is derived at its end: the listeners, told once, find the
// formats the change gives, as they would outside a bracket.
TEST_F(Formats, ABracketsEndDerivesTheFormatsItsChangesHeldBack) {
  // The library's time format is made different from the system's, so that the first case has
  // something to see.
  TFormatSettings us = UsSettings();
  us.LongTimeFormat = L"hh:nn";
  TFormatSettingsScope settings(us);
  TTimeFormatScope time(L"h:mm:ss tt");
  TcxFormatController* controller = GetFormatController();
  controller->GetFormats();
  // Copies the formats from within the notice. Reading them after the bracket would not show
  // whether they were already derived when the listener was told.
  struct TSeeingListener : TRecordingListener {
    TcxFormatController* Controller = nullptr;
    WideString DateTimeMask, DateMask, EditFormat;
    void STDMETHODCALLTYPE FormatChanged() override {
      ++Formats;
      DateTimeMask = Controller->StandardDateTimeEditMask();
      DateMask = Controller->RegExprDateEditMask();
      EditFormat = Controller->DateEditFormat();
    }
  } listener;
  listener.Controller = controller;
  const WideString systemMask = controller->StandardDateTimeEditMask();
  // Taken before any case assigns a mask, so it is the value that must return once the assignment
  // is dropped.
  const WideString derivedDateMask = controller->RegExprDateEditMask();
  // The removal comes first, so the listener is not told of the two resets that follow.
  struct TRestore {
    TcxFormatController* Controller;
    TRecordingListener* Listener;
    ~TRestore() {
      Controller->RemoveListener(Listener);
      Controller->SetUseLibraryTimeFormat(false);
      Controller->SetAssignedRegExprDateEditMask(false);
    }
  } restore{controller, &listener};
  controller->AddListener(&listener);
  TFormatSettings dayFirst = us;
  dayFirst.ShortDateFormat = L"d.M.yyyy";
  // Before runs outside the bracket, Change inside it, and Check once the notice has been sent.
  struct TCase {
    const char* Name;
    std::function<void()> Before, Change, Check;
  };
  // The cases share the controller and run in this order. The last one replaces the settings with
  // a day-first date, which would spoil the comparison with the derived mask in the second, so it
  // has to stay last.
  const TCase cases[] = {
      {"the library's time format", [] {}, [&] { controller->SetUseLibraryTimeFormat(true); },
       [&] {
         EXPECT_EQ(L"!99/99/9999\\ 99:99;1; ", listener.DateTimeMask);
         EXPECT_NE(systemMask, controller->StandardDateTimeEditMask());
       }},
      {"an assigned mask given back", [&] { controller->SetRegExprDateEditMask(L"\\d+"); },
       [&] { controller->SetAssignedRegExprDateEditMask(false); },
       [&] { EXPECT_EQ(derivedDateMask, listener.DateMask); }},
      {"a translation over new settings", [] {},
       [&] {
         FormatSettings() = dayFirst;
         GetResourceStringsRepository().NotifyListeners();
       },
       [&] { EXPECT_EQ(L"dd.MM.yyyy", listener.EditFormat); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    c.Before();
    // Forgets the notice that Before may have caused, as assigning the mask does in the second
    // case.
    listener.Formats = 0;
    WithinUpdate(*controller, [&] {
      c.Change();
      EXPECT_EQ(0, listener.Formats) << "held while updating";
    });
    // The end of the bracket sends the one notice that the change inside it held back.
    EXPECT_EQ(1, listener.Formats);
    c.Check();
  }
}

// A C++ exception must not travel through the system's message dispatch, so the controller has to
// stop it in its window procedure and still answer 0 to both messages.
TEST_F(Formats, AListenerThatFailsDoesNotLeaveTheWindowProcedure) {
  struct TThrowingListener : TRecordingListener {
    void STDMETHODCALLTYPE FormatChanged() override { throw EVariantError(L"listener failed"); }
    void STDMETHODCALLTYPE TimeChanged() override { throw EVariantError(L"listener failed"); }
  } failing;
  TcxFormatController* controller = GetFormatController();
  // This listener fails on both notices, so each of the two messages below meets an exception.
  controller->AddListener(&failing);
  EXPECT_EQ(0, SendMessageW(controller->Handle(), WM_WININICHANGE, 0, LPARAM(L"intl")));
  EXPECT_EQ(0, SendMessageW(controller->Handle(), WM_TIMECHANGE, 0, 0));
  controller->RemoveListener(&failing);
  EXPECT_FALSE(controller->DateEditFormat().empty()) << "the formats were derived before the listener failed";
}

// A time change tells each listener only while it is still listed, and the
// reference taken for the telling goes back whatever the listener does.
TEST_F(Formats, ATimeListenerThatFreesAnotherOrFailsLeavesNothingTouchedOrHeld) {
  // Counts references for real, starting at 0, so a total of 0 after a notice means that each one
  // taken was given back.
  struct TCountedListener : TRecordingListener {
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID AIID, void** AObject) override {
      const HRESULT result = TRecordingListener::QueryInterface(AIID, AObject);
      // A successful query hands out a counted reference, as COM requires, and the caller has to
      // release it.
      if (SUCCEEDED(result)) AddRef();
      return result;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++References; }
    ULONG STDMETHODCALLTYPE Release() override { return --References; }
    void STDMETHODCALLTYPE TimeChanged() override {
      ++Times;
      if (Fails) throw EVariantError(L"listener failed");
      // Takes another listener off the list and deletes it while the controller is still going
      // through its listeners. The removal comes first, so the list does not keep a dead pointer.
      if (Frees) {
        GetFormatController()->RemoveListener(Frees);
        delete Frees;
        // Cleared so that a second time change does not delete the same listener again.
        Frees = nullptr;
      }
    }
    testsupport::TGuarded<TRecordingListener>* Frees = nullptr;
    bool Fails = false;
    int References = 0;
  };
  TcxFormatController* controller = GetFormatController();
  // Counts accesses to the guarded listener after it is freed.
  testsupport::TFreedObjectWatch watch;
  TCountedListener freeing;
  auto* freed = new testsupport::TGuarded<TRecordingListener>();
  freeing.Frees = freed;
  // Added ahead of its victim, so that the victim is still waiting for its turn when it is freed.
  controller->AddListener(&freeing);
  controller->AddListener(freed);
  EXPECT_EQ(0, SendMessageW(controller->Handle(), WM_TIMECHANGE, 0, 0));
  EXPECT_EQ(0, watch.Touches()) << "the freed listener is not asked";
  EXPECT_EQ(1, freeing.Times);
  EXPECT_EQ(0, freeing.References);

  // Nothing is left to free by now, and the failure is raised before that step anyway. The count
  // of 2 shows that the listener was asked again.
  freeing.Fails = true;
  EXPECT_EQ(0, SendMessageW(controller->Handle(), WM_TIMECHANGE, 0, 0));
  EXPECT_EQ(2, freeing.Times);
  EXPECT_EQ(0, freeing.References) << "a failing listener's reference goes back";
  controller->RemoveListener(&freeing);
}

// Stops the units by hand, checks that the controller is gone, and starts them again.
TEST_F(Formats, TheControllerGoesWithItsUnitAndIsNotMadeAgain) {
  TcxFormatController* controller = GetFormatController();
  ASSERT_NE(nullptr, controller);
  EXPECT_EQ(controller, GetFormatController());
  // The controller listens to the resource strings itself, so the count has to drop by exactly one
  // when it is destroyed.
  const int listeners = GetResourceStringsRepository().ListenersCount();
  StopSteps(LookAndFeelEditorsSteps());
  // GetFormatController returns null after the stop instead of making a new controller, so callers
  // running that late have to expect null. The pointer fetched at the start is not to be used from
  // here on.
  EXPECT_EQ(nullptr, GetFormatController());
  EXPECT_EQ(listeners - 1, GetResourceStringsRepository().ListenersCount());
  // The units are started again because the fixture and the tests after this one count on them.
  for (const TInitStep& step : LookAndFeelEditorsSteps()) ASSERT_TRUE(step.Startup());
  EXPECT_NE(nullptr, GetFormatController());
}

}  // namespace laf_editors_test
