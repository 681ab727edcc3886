/*
 * Draws and runs a drop-down month calendar on which the user picks a day by mouse or keyboard.
 * TCustomdxCalendar keeps the selected dates and the drag logic, and TdxGridDatePopup adds the
 * month grid, arrows, Today and Clear buttons and keys. A press on the month name opens a
 * TAMonthListBox, which the calendar feeds with mouse positions and deletes on release. Sizes come
 * from the font through CM_FONTCHANGED, so layout, painting and hit tests depend on that message
 * having run. The first weekday and the captions are shared unit state that DxGrDateUnitStartup
 * fills.
 */
#include "dxGrDate.h"

#include "EditorsClassicResources.h"
#include "ResStrings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <utility>

namespace tvk {

namespace {

TResStringRec sdxDatePopupToday(IDS_sdxDatePopupToday), sdxDatePopupClear(IDS_sdxDatePopupClear);

// State shared by the calendars of the program. FirstDay runs from 0 for Sunday to 6 for Saturday,
// which is also the base of the index into ShortDayNames.
struct TGrDateUnitState {
  int RefCount = 0;
  WideString TodayCaption;
  WideString ClearCaption;
  int FirstDay = 0;
};

TGrDateUnitState& GrDateUnit() {
  static TGrDateUnitState state;
  return state;
}

constexpr UINT kPrevMonthTimer = 1;
constexpr UINT kNextMonthTimer = 2;
// Milliseconds between month steps while an arrow is held down.
constexpr UINT kArrowInterval = 170;

// Measures on a screen context, so it does not use the control's own window or change what is
// selected in its canvas.
SIZE FontTextSize(TFont& font, const WideString& text) {
  TScreenCanvas screen;
  HDC dc = screen.Handle();
  const TSelectedObject selected(dc, font.Handle());
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  return size;
}

void FillSolid(HDC dc, const RECT& r, TColor color) {
  HBRUSH brush = CreateSolidBrush(ColorToRGB(color));
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// Takes a rectangle that has been painted out of the region still to be filled, so that the
// closing fill in Paint does not cover it.
void CutOut(HRGN rest, const RECT& r) {
  HRGN cut = CreateRectRgnIndirect(&r);
  CombineRgn(rest, rest, cut, RGN_DIFF);
  DeleteObject(cut);
}

// LineTo does not draw its end point, so callers pass a position one pixel past the last one they
// want coloured.
void Line(HDC dc, int x1, int y1, int x2, int y2, TColor color) {
  HPEN pen = CreatePen(PS_SOLID, 1, ColorToRGB(color));
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
  SelectObject(dc, old);
  DeleteObject(pen);
}

WideString MonthCaption(TDateTime date) {
  int year = 0, month = 0, day = 0;
  DecodeDate(date, year, month, day);
  return FormatSettings().LongMonthNames[static_cast<std::size_t>(month - 1)] + L" " + IntToStr(year);
}

bool IsDate(TDateTime d) { return d != NullDate; }

// Months counted from January of the year 0, and the first and last a date can have.
constexpr int kFirstMonthNumber = 1 * 12, kLastMonthNumber = 9999 * 12 + 11;
// The month list's seven rows stay within them.
constexpr int kListRows = 7;

// March 2024 gives 2024 * 12 + 2 = 24290. FirstOfMonthNumber reverses it: 24290 / 12 is 2024, and
// the remainder 2 plus 1 is month 3.
int MonthNumber(TDateTime date) {
  int year = 0, month = 0, day = 0;
  DecodeDate(date, year, month, day);
  return year * 12 + month - 1;
}

TDateTime FirstOfMonthNumber(int number) { return EncodeDate(number / 12, number % 12 + 1, 1); }

bool PointInClient(TControl& control, int x, int y) {
  RECT r = control.ClientRect();
  return PtInRect(&r, POINT{x, y}) != FALSE;
}

}  // namespace

// Expects a month from 1 to 12. The remainder of delta lies between -11 and 11, so one correction
// by a year is enough. January 2024 shifted by -14 gives year 2023 and month -1, which becomes
// November 2022.
void ShiftMonth(int& year, int& month, int delta) {
  year += delta / 12;
  int m = month + delta % 12;
  if (m <= 0) {
    --year;
    m += 12;
  } else if (m > 12) {
    ++year;
    m -= 12;
  }
  month = m;
}

TDateTime MonthShifted(TDateTime date, int delta) {
  int year = 0, month = 0, day = 0;
  DecodeDate(date, year, month, day);
  ShiftMonth(year, month, delta);
  // Keeps the day inside the new month: 31 January 2024 moved by one month becomes 29 February.
  // The time of day is dropped, since the date is encoded anew.
  day = std::clamp(day, 1, DaysInAMonth(year, month));
  return EncodeDate(year, month, day);
}

bool TryMonthShifted(TDateTime date, int delta, TDateTime& result) {
  // Added in 64 bits, so an extreme delta cannot overflow before the range test. When the test
  // fails, result keeps its former value.
  const long long number = static_cast<long long>(MonthNumber(date)) + delta;
  if (number < kFirstMonthNumber || number > kLastMonthNumber) return false;
  result = MonthShifted(date, delta);
  return true;
}

TDateTime FirstOfMonth(TDateTime date) {
  int year = 0, month = 0, day = 0;
  DecodeDate(date, year, month, day);
  return EncodeDate(year, month, 1);
}

// The nudge of 1e-11 day, just under a microsecond, lifts a whole day that arithmetic left
// slightly short, so that trunc does not fall back to the day before. Its sign follows the date,
// because trunc cuts towards zero.
TDateTime DatePart(TDateTime date) { return std::trunc(date + 1e-11 * (date >= 0 ? 1 : -1)); }

// Rebuilds the time from its decoded parts, so the day and anything finer than a millisecond are
// lost.
TDateTime TimeOfDay(TDateTime date) {
  int h = 0, m = 0, s = 0, ms = 0;
  DecodeTime(date, h, m, s, ms);
  return EncodeTime(h, m, s, ms);
}

namespace {

// The first and the last day a date can have.
struct TDayRange {
  TDateTime First, Last;
};

const TDayRange& DayRange() {
  static const TDayRange range{EncodeDate(1, 1, 1), EncodeDate(9999, 12, 31)};
  return range;
}

}  // namespace

// Compares whole days, so a time in the evening of 12/31/9999 still counts as in range.
bool IsDateInRange(TDateTime date) {
  const TDateTime day = DatePart(date);
  return day >= DayRange().First && day <= DayRange().Last;
}

int FirstDayOfWeek() { return GrDateUnit().FirstDay; }

void SetFirstDayOfWeek(int day) { GrDateUnit().FirstDay = std::clamp(day, 0, 6); }

void ReadFirstDayOfWeek() {
  wchar_t buffer[8]{};
  int n = 0;
  // The returned length includes the terminating null, so a result above 1 means there is at least
  // one digit. If the call fails, n stays 0 and the week starts on Monday.
  if (GetLocaleInfoW(GetThreadLocale(), LOCALE_IFIRSTDAYOFWEEK, buffer, 8) > 1) n = _wtoi(buffer);
  n += 1;
  // Windows counts from 0 for Monday to 6 for Sunday, while this unit starts at Sunday: Monday
  // becomes 1, and Sunday becomes 7, which wraps to 0.
  GrDateUnit().FirstDay = n > 6 ? 0 : n;
}

// DayOfWeek counts from 1 for Sunday. With Monday as the first day (1), a Monday gives 2 - 1 = 1
// and column 0, and a Sunday gives 1 - 1 = 0 and column 6. The result stays within 0 to 6 because
// FirstDay does.
int DayColumn(TDateTime date) {
  const int d = DayOfWeek(date) - FirstDayOfWeek();
  return d > 0 ? d - 1 : d + 6;
}

const WideString& CalendarTodayCaption() { return GrDateUnit().TodayCaption; }
const WideString& CalendarClearCaption() { return GrDateUnit().ClearCaption; }

bool DxGrDateUnitStartup() {
  TGrDateUnitState& unit = GrDateUnit();
  // Start-ups are counted, and the first one reads the captions and the locale. Later ones leave
  // alone a first weekday that SetFirstDayOfWeek has changed meanwhile.
  if (unit.RefCount++ == 0) {
    unit.TodayCaption = LoadResString(&sdxDatePopupToday);
    unit.ClearCaption = LoadResString(&sdxDatePopupClear);
    ReadFirstDayOfWeek();
  }
  return true;
}

void DxGrDateUnitShutdown() {
  TGrDateUnitState& unit = GrDateUnit();
  // A shut-down without a matching start-up is ignored, so the count cannot become negative.
  if (unit.RefCount == 0 || --unit.RefCount > 0) return;
  unit.TodayCaption.clear();
  unit.ClearCaption.clear();
}

// ---- TCustomdxCalendar

TCustomdxCalendar::TCustomdxCalendar(TComponent* owner) : TdxInplacePopupControl(owner) {
  SetControlStyle(ControlStyle() | csDoubleClicks | csCaptureMouse);
  FFirstDate = FSelStart = FSelFinish = tvk::Date();
}

void TCustomdxCalendar::SetFlat(bool value) {
  if (value == FFlat) return;
  FFlat = value;
  // The new window runs CreateWnd again, and its CM_FONTCHANGED remeasures the layout, which in
  // TdxGridDatePopup depends on FFlat.
  if (HandleAllocated()) RecreateWnd();
}

void TCustomdxCalendar::SetFirstDate(TDateTime value) {
  if (value != FFirstDate) FFirstDate = value;
}

// The two fields keep the order in which they were set, and the getters sort them. With the 20th
// in FSelStart and the 12th in FSelFinish, this returns the 12th and SelFinish the 20th. A null
// finish is not sorted, so the start comes back as it is.
TDateTime TCustomdxCalendar::SelStart() {
  return FSelStart >= FSelFinish && IsDate(FSelFinish) ? FSelFinish : FSelStart;
}

TDateTime TCustomdxCalendar::SelFinish() {
  return FSelStart >= FSelFinish && IsDate(FSelFinish) ? FSelStart : FSelFinish;
}

void TCustomdxCalendar::SetSelStart(TDateTime value) {
  FSelStart = value;
  // Clearing the finish first makes SetSelFinish see a change even when the same day is picked
  // again, so it runs its view check and repaint.
  FSelFinish = NullDate;
  SetSelFinish(value);
}

void TCustomdxCalendar::SetSelFinish(TDateTime value) {
  if (value == FSelFinish) return;
  KeepSelectionInView();
  FSelFinish = value;
  KeepSelectionInView();
  if (HandleAllocated()) {
    Invalidate();
    // Paints at once instead of waiting for the queue to run empty, so the highlight keeps up with
    // a drag.
    UpdateWindow(Handle());
  }
}

void TCustomdxCalendar::NotifyDateTimeChanged() {
  if (OnDateTimeChanged) CallHandler(OnDateTimeChanged, this);
}

void TCustomdxCalendar::CreateParams(TCreateParams& params) {
  TdxInplacePopupControl::CreateParams(params);
  params.Style |= WS_CLIPCHILDREN;
}

void TCustomdxCalendar::CreateWnd() {
  TdxInplacePopupControl::CreateWnd();
  if (!HandleAllocated()) return;  // a handler moved it where no window is made yet
  // The font message makes the control measure its layout, which needs to happen again for a new
  // window.
  Perform(CM_FONTCHANGED);
}

void TCustomdxCalendar::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  // The second press of a double click sets this flag and does nothing else; MouseUp then swallows
  // the matching release.
  FDoubleClicked = (shift & ssDouble) != 0;
  if (FDoubleClicked) return;
  // The program's OnMouseDown may free the pop-up.
  TControlFreeWatch watch(*this);
  TdxInplacePopupControl::MouseDown(button, shift, x, y);
  if (watch.Freed()) return;
  const TDateTime d = DateFromPoint(POINT{x, y});
  if (button != TMouseButton::mbLeft) return;
  // Remembers the day selected before the press, to go back to if the drag leaves the window. It
  // must be read before SetSelStart replaces it.
  FDragDate = SelStart();
  if (IsDate(d)) SetSelStart(d);
}

void TCustomdxCalendar::MouseMove(TShiftState shift, int x, int y) {
  const bool left = (shift & ssLeft) != 0;
  const TDateTime d = left ? DateFromPoint(POINT{x, y}) : NullDate;
  // The program's OnMouseMove may free the pop-up.
  TControlFreeWatch watch(*this);
  TdxInplacePopupControl::MouseMove(shift, x, y);
  if (!left || watch.Freed()) return;
  // Over a day the selection follows the pointer. Inside the window but off the days it stays as
  // it is, and outside the window it returns to the day from before the press.
  if (IsDate(d))
    SetSelFinish(d);
  else if (!PointInClient(*this, x, y))
    ReturnToDragDate();
  if (HandleAllocated()) UpdateWindow(Handle());
}

void TCustomdxCalendar::ReturnToDragDate() {
  if (!IsDate(FDragDate) || FDragDate == SelFinish()) return;
  const TDateTime before = FSelFinish;
  SetSelFinish(FDragDate);
  // SetSelFinish returns without repainting when the stored finish already equals the drag date,
  // so the repaint is asked for here.
  if (FSelFinish == before) Invalidate();
}

void TCustomdxCalendar::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  // The program's OnMouseUp may free the pop-up.
  TControlFreeWatch watch(*this);
  TdxInplacePopupControl::MouseUp(button, shift, x, y);
  if (watch.Freed()) return;
  if (FDoubleClicked) {
    FDoubleClicked = false;
    return;
  }
  // A release outside the window reports no change, which lets the user abandon a drag by leaving
  // the calendar.
  if (PointInClient(*this, x, y)) NotifyDateTimeChanged();
}

TVK_MESSAGE_MAP(TCustomdxCalendar, {WM_ERASEBKGND, &TCustomdxCalendar::WMEraseBkgnd})

void TCustomdxCalendar::WMEraseBkgnd(TMessage& message) { message.Result = 1; }

// ---- TAMonthListBox

TAMonthListBox::TAMonthListBox(TComponent* owner, TdxGridDatePopup* popup) : TCustomControl(owner), FPopup(popup) {
  SetVisible(false);
}

TAMonthListBox::~TAMonthListBox() { StopTimer(); }

// The month of the highlighted row, counted from the top row, or the null date when no row is
// highlighted.
TDateTime TAMonthListBox::Date() const {
  if (FItemIndex < 0 || !IsDate(FTopDate)) return NullDate;
  return MonthShifted(FTopDate, FItemIndex);
}

void TAMonthListBox::SetTopDate(TDateTime value) {
  if (value == FTopDate) return;
  FTopDate = value;
  Invalidate();
}

void TAMonthListBox::CreateParams(TCreateParams& params) {
  TCustomControl::CreateParams(params);
  // Replaces the inherited style, so the window is a pop-up that is not clipped to the calendar
  // and can reach past its edges.
  params.Style = WS_POPUP | WS_BORDER;
  params.ExStyle = WS_EX_TOPMOST;
  params.WindowClassStyle |= CS_SAVEBITS;
}

void TAMonthListBox::Paint() {
  TCanvas& canvas = Canvas();
  canvas.Font().Assign(Font());
  HDC dc = canvas.StateHandle();
  SetBkMode(dc, OPAQUE);
  for (int i = 0; i < 7; ++i) {
    RECT r{0, i * FItemHeight, ClientWidth(), (i + 1) * FItemHeight};
    const bool hot = i == FItemIndex;
    // The row is filled in full because WM_ERASEBKGND is answered without erasing anything.
    FillSolid(dc, r, hot ? clWindowText : clWindow);
    SetTextColor(dc, ColorToRGB(hot ? clWindow : clWindowText));
    SetBkColor(dc, ColorToRGB(hot ? clWindowText : clWindow));
    if (!IsDate(FTopDate)) continue;
    const WideString caption = MonthCaption(MonthShifted(FTopDate, i));
    DrawTextW(dc, caption.c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
  }
}

void TAMonthListBox::InvalidateRow(int index) {
  if (index < 0 || !HandleAllocated()) return;
  RECT r{0, index * FItemHeight, ClientWidth(), (index + 1) * FItemHeight};
  InvalidateRect(Handle(), &r, FALSE);
}

void TAMonthListBox::StopTimer() {
  if (FTimer && HandleAllocated()) KillTimer(Handle(), FTimerId);
  FTimer = 0;
  FTimerId = 0;
}

// Takes positions in the list's own client coordinates, sent by the calendar while it tracks the
// mouse. Inside, the row under the pointer is highlighted and scrolling stops. Above or below, no
// row is highlighted and a timer scrolls, faster the farther away the pointer is.
void TAMonthListBox::TrackMouse(int x, int y) {
  const int height = ClientHeight();
  if (x >= 0 && x < ClientWidth() && y >= 0 && y < height) {
    StopTimer();
    // A remainder of pixels at the bottom still counts as the last row, index 6. Without a
    // measured row height no row is chosen, which also avoids a division by zero.
    const int index = FItemHeight > 0 ? std::min(y / FItemHeight, 6) : -1;
    if (index != FItemIndex) {
      InvalidateRow(FItemIndex);
      FItemIndex = index;
      InvalidateRow(FItemIndex);
    }
    return;
  }
  if (FItemIndex >= 0) {
    InvalidateRow(FItemIndex);
    FItemIndex = -1;
  }
  if (y >= 0 && y < height) return;
  const int d = y < 0 ? y : y - height + 1;
  // Speed grows by one step for each 12 pixels of distance, up to 4, and the sign gives the
  // direction. In a list 112 high, y = 130 gives d = 19 and s = 2, hence timer 7 at 250 ms. At y =
  // -30, s is -3, hence timer 2 at 100 ms.
  int s = (d > 0 ? 1 : -1) + d / 12;
  s = std::clamp(s, -4, 4);
  const UINT id = static_cast<UINT>(s + 5);
  // Leaves a timer of the same speed running; restarting it on every small mouse move would keep
  // putting off its next tick.
  if (FTimer && FTimerId == id) return;
  StopTimer();
  static constexpr UINT kIntervals[] = {500, 250, 100, 50};
  FTimerId = id;
  FTimer = SetTimer(Handle(), id, kIntervals[std::abs(s) - 1], nullptr);
}

TVK_MESSAGE_MAP(TAMonthListBox, {WM_ERASEBKGND, &TAMonthListBox::WMEraseBkgnd},
                {WM_DESTROY, &TAMonthListBox::WMDestroy}, {WM_TIMER, &TAMonthListBox::WMTimer},
                {CM_FONTCHANGED, &TAMonthListBox::CMFontChanged})

void TAMonthListBox::WMEraseBkgnd(TMessage& message) { message.Result = 1; }

void TAMonthListBox::WMDestroy(TMessage& message) {
  // The timer is stopped while the window handle still exists, since KillTimer needs it.
  StopTimer();
  TVK_INHERITED(message);
}

void TAMonthListBox::WMTimer(TMessage& message) {
  const auto id = static_cast<UINT>(message.WParam);
  // Identifiers 1 to 4 scroll up and 6 to 9 scroll down; 5 would mean speed zero, which TrackMouse
  // does not produce. The speed lies in the interval, so a tick moves one month either way.
  if (id < 1 || id > 9 || id == 5 || !IsDate(FTopDate)) return;
  // The list scrolls no further than the first and the last month a date can have.
  const int top = MonthNumber(FTopDate) + (id < 6 ? -1 : 1);
  // The bottom row counts too: six months past the top must still be a valid month, so June 9999
  // is the last possible top.
  if (top < kFirstMonthNumber || top + kListRows - 1 > kLastMonthNumber) return;
  FTopDate = FirstOfMonthNumber(top);
  Invalidate();
  UpdateWindow(Handle());
}

void TAMonthListBox::CMFontChanged(TMessage& message) {
  TVK_INHERITED(message);
  Canvas().Font().Assign(Font());
  FItemHeight = FPopup->HeaderHeight() - 2;
  // Six day columns wide and seven rows high, plus the border on both sides, so the calendar must
  // have measured its own font first.
  SetBounds(Left(), Top(), 2 * GetSystemMetrics(SM_CXBORDER) + 6 * FPopup->ColWidth(),
            2 * GetSystemMetrics(SM_CYBORDER) + 7 * FItemHeight);
}

// ---- TdxGridDatePopup

TdxGridDatePopup::TdxGridDatePopup(TComponent* owner) : TCustomdxCalendar(owner) {
  // FFirstDate must be the first day of a month: the grid is laid out from its weekday column.
  FFirstDate = FirstOfMonth(FFirstDate);
  // A placeholder size; the real one is computed when the font is measured.
  SetBounds(Left(), Top(), 20, 20);
  SetIsPopupControl(true);
}

TDateTime TdxGridDatePopup::LastDate() {
  int year = 0, month = 0, day = 0;
  DecodeDate(FFirstDate, year, month, day);
  return EncodeDate(year, month, DaysInAMonth(year, month));
}

// When the month starts in column 0, a whole week of the month before is shown above it; otherwise
// the first row holds the c days before the 1st. Either way some earlier days are in view and can
// be picked.
TDateTime TdxGridDatePopup::GetFirstShownDate() {
  const int c = DayColumn(FFirstDate);
  return FFirstDate - (c == 0 ? 7 : c);
}

TDateTime TdxGridDatePopup::GetLastShownDate() {
  const TDateTime last = LastDate();
  int year = 0, month = 0, day = 0;
  DecodeDate(last, year, month, day);
  const int c = DayColumn(EncodeDate(year, month, 1));
  // Fills the grid up to 42 days. A 30-day month starting in column 3 has 3 days before it and 42
  // - 30 - 3 = 9 after; one starting in column 0 has 7 before and 5 after.
  return last + 42 - DaysInAMonth(year, month) - c - (c == 0 ? 7 : 0);
}

// Accepts a date anywhere in a month and stores that month's first day.
void TdxGridDatePopup::SetFirstDate(TDateTime value) {
  // The null date or a day outside the years 1 to 9999 shows the nearest month
  // a date can have: every later step starts from a month it can name.
  if (!(value >= DayRange().First))
    value = DayRange().First;
  else if (value > DayRange().Last)
    value = DayRange().Last;
  int year = 0, month = 0, day = 0;
  DecodeDate(value, year, month, day);
  TCustomdxCalendar::SetFirstDate(DatePart(value - day + 1));
}

void TdxGridDatePopup::SetSelFinish(TDateTime value) {
  // The pop-up selects a single day, so the start moves with the finish and a drag carries the day
  // along instead of stretching a range. It comes before the inherited call, because
  // KeepSelectionInView looks at FSelStart.
  if (value != FSelFinish) FSelStart = value;
  TCustomdxCalendar::SetSelFinish(value);
}

void TdxGridDatePopup::KeepSelectionInView() {
  if (!IsDate(FSelStart)) return;
  if (GetFirstShownDate() > FSelStart) {
    TDateTime before = 0;
    // Tries the month before the selected one, and the next test moves on if its trailing days do
    // not reach the selection. Coming back from May 2023 with Sunday first, 10 March stays on
    // February, whose grid ends on 11 March, while 20 March shows March. January of year 1 has no
    // month before it and is shown itself.
    SetFirstDate(TryMonthShifted(FSelStart, -1, before) ? before : DatePart(FSelStart));
  }
  if (GetLastShownDate() < FSelStart) SetFirstDate(DatePart(FSelStart));
}

TDateTime TdxGridDatePopup::DateFromPoint(POINT p) {
  // Before the font is measured the column and row sizes can be zero, and the divisions below need
  // them positive.
  if (!PointInClient(*this, p.x, p.y) || FColWidth <= 0 || FRowHeight <= 0) return NullDate;
  const int top = DaysTop() + FDaysOfWeekHeight;
  RECT grid{FSideWidth, top, ClientWidth() - FSideWidth, top + 6 * FRowHeight};
  if (!PtInRect(&grid, p)) return NullDate;
  const int x = (p.x - grid.left) / FColWidth;
  const int y = (p.y - grid.top) / FRowHeight;
  // The window can be wider than seven columns, for instance before SetSize has corrected it, and
  // the surplus belongs to no day.
  if (x > 6) return NullDate;
  const TDateTime m = FirstOfMonth(FFirstDate);
  TDateTime d = m - DayColumn(m) + 7 * y + x;
  // The same extra week as in GetFirstShownDate; the two must agree, or a click would pick another
  // day than the one painted.
  if (DayColumn(FFirstDate) == 0) d -= 7;
  // The grid's days before 1/1/0001 and after 12/31/9999 cannot be picked.
  return IsDateInRange(d) ? d : NullDate;
}

int TdxGridDatePopup::GetWidth() {
  const int nonClient = Width() - ClientWidth();
  // The sum is made in 64 bits, so a huge font cannot overflow it before ClampSize limits the
  // result.
  return ClampSize(std::int64_t(nonClient) + 2 * std::int64_t(FSideWidth) + 7 * std::int64_t(FColWidth));
}

int TdxGridDatePopup::GetHeight() {
  const int nonClient = Height() - ClientHeight();
  std::int64_t h = std::int64_t(nonClient) + (FFlat ? 0 : 1) + FHeaderHeight + FDaysOfWeekHeight +
                   6 * std::int64_t(FRowHeight) + 1;
  if (ShowTodayButton || ShowClearButton) h += FButtonsRegionHeight;
  return ClampSize(h);
}

void TdxGridDatePopup::SetSize() {
  const int w = GetWidth(), h = GetHeight();
  // The test ends a loop: SetBounds brings WM_SIZE, whose handler calls SetSize again, and that
  // second call finds the size already right.
  if (w != Width() || h != Height()) SetBounds(Left(), Top(), w, h);
}

RECT TdxGridDatePopup::LeftArrowRect() { return RECT{1, 1, FColWidth - 1, FHeaderHeight - 1}; }

RECT TdxGridDatePopup::RightArrowRect() {
  const int w = ClientWidth();
  return RECT{w - FColWidth, 1, w - (FFlat ? 0 : 1) - 1, FHeaderHeight - 1};
}

RECT TdxGridDatePopup::MonthNameRect() {
  const int bottom = DaysTop() - (FFlat ? 0 : 1) - 1;
  return RECT{FColWidth, bottom - (FHeaderHeight - 2), ClientWidth() - FColWidth - (FFlat ? 0 : 1), bottom};
}

RECT TdxGridDatePopup::TodayButtonRect() {
  const int top = ClientHeight() + FButtonsOffset - FButtonsRegionHeight;
  const int free = ClientWidth() - (ShowTodayButton ? FTodayButtonWidth : 0) -
                   (ShowClearButton ? FClearButtonWidth : 0);
  // With both buttons the free width is split into three equal gaps. A client width of 200 with
  // buttons of 60 and 50 leaves 90, so Today spans 30 to 90 and Clear 120 to 170. A single button
  // is centred.
  const int left = ShowClearButton ? free / 3 : free / 2;
  return RECT{left, top, left + FTodayButtonWidth, top + FButtonsHeight};
}

RECT TdxGridDatePopup::ClearButtonRect() {
  const int top = ClientHeight() + FButtonsOffset - FButtonsRegionHeight;
  const int free = ClientWidth() - (ShowTodayButton ? FTodayButtonWidth : 0) -
                   (ShowClearButton ? FClearButtonWidth : 0);
  const int right = ShowTodayButton ? ClientWidth() - free / 3 : ClientWidth() - free / 2;
  return RECT{right - FClearButtonWidth, top, right, top + FButtonsHeight};
}

void TdxGridDatePopup::CreateParams(TCreateParams& params) {
  TCustomdxCalendar::CreateParams(params);
  // Overwrites the inherited style, including the WS_CLIPCHILDREN that the base class has just
  // added.
  params.Style = WS_POPUP;
  params.WindowClassStyle |= CS_SAVEBITS;
}

void TdxGridDatePopup::PaintHeader(HDC dc, HRGN rest) {
  const int w = ClientWidth();
  RECT header{0, 0, w, FHeaderHeight};
  if (!FFlat) {
    Line(dc, 0, FHeaderHeight, w, FHeaderHeight, clBtnText);
    Line(dc, w - 1, 0, w - 1, FHeaderHeight, clBtnText);
  }
  FillSolid(dc, header, clBtnFace);
  RECT edge = header;
  DrawEdge(dc, &edge, BDR_RAISEDINNER, BF_RECT);
  InflateRect(&header, -1, -1);
  int q = FHeaderHeight / 2;
  // An odd height gives the arrow a middle row for its tip: a header of 20 gives q = 11, five rows
  // on each side of the middle.
  if (q % 2 == 0) ++q;
  const int middle = (header.top + header.bottom) / 2;
  HBRUSH brush = CreateSolidBrush(ColorToRGB(clBtnText));
  HPEN pen = CreatePen(PS_SOLID, 1, ColorToRGB(clBtnText));
  HGDIOBJ oldBrush = SelectObject(dc, brush), oldPen = SelectObject(dc, pen);
  const int leftSide = header.left + FSideWidth - 1;
  const POINT leftArrow[3] = {{leftSide, middle - q / 2}, {leftSide, middle + q / 2}, {leftSide - q / 2, middle}};
  const int rightSide = header.right - FSideWidth + 1;
  const POINT rightArrow[3] = {
      {rightSide, middle - q / 2}, {rightSide, middle + q / 2}, {rightSide + q / 2, middle}};
  ::Polygon(dc, leftArrow, 3);
  ::Polygon(dc, rightArrow, 3);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(brush);
  DeleteObject(pen);
  {
    TSavedDC saved(dc);
    // The caption is drawn with an opaque background across the whole header, so the arrows are
    // clipped out first, or the fill would wipe them away.
    ExcludeClipRect(dc, leftSide - q / 2, middle - q / 2, leftSide + 1, middle + q / 2 + 1);
    ExcludeClipRect(dc, rightSide, middle - q / 2, rightSide + q / 2 + 1, middle + q / 2 + 1);
    const WideString caption = MonthCaption(FFirstDate);
    SIZE size{};
    GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &size);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    SetBkColor(dc, ColorToRGB(clBtnFace));
    ExtTextOutW(dc, (header.left + header.right - size.cx) / 2, (header.top + header.bottom - size.cy) / 2,
                ETO_OPAQUE | ETO_CLIPPED, &header, caption.c_str(), static_cast<UINT>(caption.size()), nullptr);
  }
  CutOut(rest, RECT{0, 0, w, FHeaderHeight + (FFlat ? 0 : 1)});
}

void TdxGridDatePopup::PaintWeekdays(HDC dc, HRGN rest) {
  const int w = ClientWidth(), top = DaysTop();
  RECT row{FSideWidth, top, w - FSideWidth, top + FDaysOfWeekHeight - 2};
  FillSolid(dc, RECT{row.left - 8, row.top, row.right + 8, row.bottom}, clWindow);
  Line(dc, row.left, row.bottom, row.right, row.bottom, clBtnShadow);
  Line(dc, row.left, row.bottom + 1, row.right, row.bottom + 1, clWindow);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  SetBkColor(dc, ColorToRGB(clWindow));
  for (int i = 0; i < 7; ++i) {
    // Names are indexed from Sunday at 0, so a FirstDay of 1 puts Monday in the first column and
    // Sunday, (1 + 6) % 7 = 0, in the last.
    const WideString& name = FormatSettings().ShortDayNames[static_cast<std::size_t>((FirstDayOfWeek() + i) % 7)];
    const WideString letter = name.substr(0, 1);
    RECT cell{FSideWidth + i * FColWidth, row.top, FSideWidth + (i + 1) * FColWidth, row.bottom};
    SIZE size{};
    GetTextExtentPoint32W(dc, letter.c_str(), static_cast<int>(letter.size()), &size);
    ExtTextOutW(dc, cell.right - 3 - size.cx, (cell.top + cell.bottom - size.cy) / 2, ETO_OPAQUE, &cell,
                letter.c_str(), static_cast<UINT>(letter.size()), nullptr);
  }
  CutOut(rest, RECT{row.left - 8, row.top, row.right + 8, row.bottom + 2});
}

void TdxGridDatePopup::PaintDays(HDC dc, HRGN rest) {
  const TDateTime today = tvk::Date();
  const TDateTime first = GetFirstShownDate();
  const TDateTime selStart = SelStart(), selFinish = SelFinish();
  int shownYear = 0, shownMonth = 0, shownDay = 0;
  DecodeDate(FFirstDate, shownYear, shownMonth, shownDay);
  const int top = DaysTop() + FDaysOfWeekHeight;
  for (int col = 0; col < 7; ++col)
    for (int row = 0; row < 6; ++row) {
      const TDateTime day = first + 7 * row + col;
      RECT cell{FSideWidth + col * FColWidth, top + row * FRowHeight, FSideWidth + (col + 1) * FColWidth,
                top + (row + 1) * FRowHeight};
      // A null start means nothing is selected, so the comparisons with the day are skipped.
      const bool selected = IsDate(selStart) && selStart <= day && day <= selFinish;
      const TColor back = selected ? (FFlat ? clBtnFace : clHighlight) : clWindow;
      RECT text = cell;
      if (day == today) {
        HBRUSH frame = CreateSolidBrush(ColorToRGB(clMaroon));
        FrameRect(dc, &cell, frame);
        DeleteObject(frame);
        // The text's opaque background fills this smaller rectangle, which keeps the frame around
        // today from being painted over.
        InflateRect(&text, -1, -1);
      }
      int y = 0, m = 0, d = 0;
      DecodeDate(day, y, m, d);
      // Comparing the month alone is enough, since 42 days around one month cannot reach the same
      // month of another year.
      const int color = selected ? COLOR_HIGHLIGHTTEXT : (m == shownMonth ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
      SetTextColor(dc, GetSysColor(color));
      SetBkColor(dc, ColorToRGB(back));
      const WideString number = IntToStr(d);
      SIZE size{};
      GetTextExtentPoint32W(dc, number.c_str(), static_cast<int>(number.size()), &size);
      ExtTextOutW(dc, cell.right - 3 - size.cx, (cell.top + cell.bottom - size.cy) / 2, ETO_OPAQUE, &text,
                  number.c_str(), static_cast<UINT>(number.size()), nullptr);
      CutOut(rest, cell);
    }
}

void TdxGridDatePopup::PaintButton(HDC dc, const RECT& r, const WideString& caption, bool pressed) {
  RECT face = r;
  if (pressed) {
    DrawFrameControl(dc, &face, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_PUSHED);
  } else {
    FillSolid(dc, face, clBtnFace);
    Line(dc, r.left, r.bottom - 1, r.right - 1, r.bottom - 1, clBtnText);
    Line(dc, r.right - 1, r.top, r.right - 1, r.bottom, clBtnText);
    Line(dc, r.left, r.top, r.right - 1, r.top, clBtnFace);
    Line(dc, r.left, r.top, r.left, r.bottom - 1, clBtnFace);
    Line(dc, r.left + 1, r.bottom - 2, r.right - 2, r.bottom - 2, clBtnShadow);
    Line(dc, r.right - 2, r.top + 1, r.right - 2, r.bottom - 1, clBtnShadow);
    Line(dc, r.left + 1, r.top + 1, r.right - 2, r.top + 1, clBtnHighlight);
    Line(dc, r.left + 1, r.top + 1, r.left + 1, r.bottom - 2, clBtnHighlight);
    SetPixel(dc, r.right - 2, r.top + 1, GetSysColor(COLOR_BTNFACE));
  }
  RECT text = r;
  InflateRect(&text, -2, -2);
  // Moves the caption one pixel right and down, so that it appears to sink with the button.
  if (pressed) OffsetRect(&text, 1, 1);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  SetBkColor(dc, ColorToRGB(clBtnFace));
  SetBkMode(dc, TRANSPARENT);
  DrawTextW(dc, caption.c_str(), -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  SetBkMode(dc, OPAQUE);
}

void TdxGridDatePopup::PaintButtons(HDC dc, HRGN rest) {
  if (!ShowTodayButton && !ShowClearButton) return;
  const int y = ClientHeight() - FButtonsRegionHeight - 1;
  Line(dc, FSideWidth, y, ClientWidth() - FSideWidth, y, clBtnShadow);
  if (ShowTodayButton) {
    const RECT r = TodayButtonRect();
    // The button looks pressed while the press began on it and the pointer is still over it;
    // dragging off shows it raised.
    PaintButton(dc, r, CalendarTodayCaption(), FTodayButtonActive && FTodayButtonPressed);
    CutOut(rest, r);
  }
  if (ShowClearButton) {
    const RECT r = ClearButtonRect();
    PaintButton(dc, r, CalendarClearCaption(), FClearButtonActive && FClearButtonPressed);
    CutOut(rest, r);
  }
}

void TdxGridDatePopup::Paint() {
  TCanvas& canvas = Canvas();
  canvas.Font().Assign(Font());
  HDC dc = canvas.StateHandle();
  // Starts as the whole client area. The painting steps cut out what they cover, and the fill at
  // the end colours what is left, so the window needs no background erase and does not flicker.
  HRGN rest = CreateRectRgn(0, 0, ClientWidth(), ClientHeight());
  PaintHeader(dc, rest);
  PaintWeekdays(dc, rest);
  PaintDays(dc, rest);
  PaintButtons(dc, rest);
  HBRUSH window = CreateSolidBrush(ColorToRGB(clWindow));
  FillRgn(dc, rest, window);
  DeleteObject(window);
  DeleteObject(rest);
}

void TdxGridDatePopup::KeyDown(WORD& key, TShiftState shift) {
  TCustomdxCalendar::KeyDown(key, shift);
  // The hiding hands the focus back to the editor, whose handlers may free the pop-up.
  TControlFreeWatch watch(*this);
  // Without a selection the keys start from today.
  const TDateTime sel = IsDate(SelStart()) ? SelStart() : tvk::Date();
  const bool ctrlOnly = shift == ssCtrl;
  // The keys that move the selection put their target here, and one range check at the end covers
  // them all. Empty means that the key moves nothing.
  std::optional<TDateTime> step;
  switch (key) {
    case VK_RETURN:
      // Return does nothing while the month list is open. Otherwise the pop-up hides first and
      // then reports the date, provided the hiding did not free it.
      if (!FListBox) {
        HidePopup(false);
        if (!watch.Freed()) NotifyDateTimeChanged();
      }
      break;
    case VK_ESCAPE:
    case VK_F4:
      HidePopup(false);
      break;
    case VK_PRIOR:
    case VK_NEXT:
      if (TDateTime day = 0; TryMonthShifted(sel, key == VK_PRIOR ? -1 : 1, day)) step = day;
      break;
    case VK_END:
      if (ctrlOnly) {
        int y = 0, m = 0, d = 0;
        DecodeDate(sel, y, m, d);
        step = EncodeDate(y, m, DaysInAMonth(y, m));
      } else {
        // Goes to the last day of the shown week: from column 2 this adds 4 days. Home without
        // Ctrl goes back to column 0 in the same way.
        step = sel + 6 - DayColumn(sel);
      }
      break;
    case VK_HOME: step = ctrlOnly ? FirstOfMonth(sel) : sel - DayColumn(sel); break;
    case VK_LEFT: step = sel - 1; break;
    case VK_RIGHT: step = sel + 1; break;
    case VK_UP:
    case VK_DOWN:
      // Alt with an up or down arrow closes the pop-up, while the plain arrow moves by a week.
      if (shift == ssAlt)
        HidePopup(false);
      else
        step = sel + (key == VK_UP ? -7 : 7);
      break;
    default: break;
  }
  // Freed: the key goes no further into the pop-up.
  if (watch.Freed()) {
    key = 0;
    return;
  }
  // A step out of the years 1 to 9999 does nothing.
  if (step && IsDateInRange(*step)) SetSelStart(*step);
}

void TdxGridDatePopup::StepMonth(int delta) {
  // At the first or the last month a date can have, the arrows do nothing.
  TDateTime first = 0;
  if (!TryMonthShifted(FFirstDate, delta, first)) return;
  SetFirstDate(first);
  if (HandleAllocated()) {
    Invalidate();
    UpdateWindow(Handle());
  }
}

void TdxGridDatePopup::StopTimer() {
  // The window must still exist, so WM_DESTROY stops the timer before the handle goes.
  if (FTimer && HandleAllocated()) KillTimer(Handle(), FTimer);
  FTimer = 0;
}

void TdxGridDatePopup::OpenMonthList() {
  FListBoxDelta = 0;
  FListBox = new TAMonthListBox(this, this);
  FListBox->Font().Assign(Font());
  FListBox->SetParentWindow(Handle());
  // Makes the list compute its size from the font now, since the centring below uses its width and
  // height.
  FListBox->Perform(CM_FONTCHANGED);
  // Three months before the shown one, unless that would list months outside the range.
  FListBox->SetTopDate(FirstOfMonthNumber(
      std::clamp(MonthNumber(FFirstDate) - 3, kFirstMonthNumber, kLastMonthNumber - kListRows + 1)));
  const RECT area = MonthNameRect();
  // With the shown month in the fourth of seven rows, centring the list on the month name puts
  // that month where the name was, unless the start was clamped at either end of the range.
  POINT centre{(area.left + area.right) / 2, (area.top + area.bottom) / 2};
  centre = ClientToScreen(centre);
  FListBox->SetBounds(centre.x - FListBox->Width() / 2, centre.y - FListBox->Height() / 2, FListBox->Width(),
                      FListBox->Height());
  // Shown without taking the activation: the calendar keeps the focus.
  ShowWindow(FListBox->Handle(), SW_SHOWNOACTIVATE);
}

void TdxGridDatePopup::CloseMonthList() {
  delete FListBox;
  FListBox = nullptr;
}

// The buttons are tested first and keep their press from the base class. Other presses go through
// it, so that it can select a day, before the month name and the arrows are looked at.
void TdxGridDatePopup::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  const POINT p{x, y};
  // While a left press is being tracked, another button must not start a second action.
  if (button != TMouseButton::mbLeft && LeftPressTracked()) return;
  if (button == TMouseButton::mbLeft) {
    const bool anyButton = ShowTodayButton || ShowClearButton;
    if (ShowTodayButton) {
      const RECT r = TodayButtonRect();
      if (PtInRect(&r, p)) {
        FTodayButtonActive = FTodayButtonPressed = true;
        InvalidateRect(Handle(), &r, FALSE);
        SetMouseCapture(true);
        return;
      }
    }
    if (ShowClearButton) {
      const RECT r = ClearButtonRect();
      if (PtInRect(&r, p)) {
        FClearButtonActive = FClearButtonPressed = true;
        InvalidateRect(Handle(), &r, FALSE);
        SetMouseCapture(true);
        return;
      }
    }
    // A press in the button strip but beside the buttons is swallowed.
    if (anyButton && y >= ClientHeight() - FButtonsRegionHeight) return;
  }
  TControlFreeWatch watch(*this);
  TCustomdxCalendar::MouseDown(button, shift, x, y);
  if (watch.Freed() || button != TMouseButton::mbLeft || (shift & ssDouble)) return;
  const RECT name = MonthNameRect(), left = LeftArrowRect(), right = RightArrowRect();
  UINT id = 0;
  if (PtInRect(&name, p)) {
    OpenMonthList();
  } else if (PtInRect(&left, p)) {
    StepMonth(-1);
    id = kPrevMonthTimer;
  } else if (PtInRect(&right, p)) {
    StepMonth(1);
    id = kNextMonthTimer;
  } else {
    // Marks a press that is neither on the month name nor on an arrow, so that CaptureLost knows
    // there may be a day selection to take back.
    FDayDrag = true;
  }
  // The month has already moved once on the press; the timer repeats the step as long as the arrow
  // is held.
  if (id != 0 && FTimer == 0) FTimer = SetTimer(Handle(), id, kArrowInterval, nullptr);
}

void TdxGridDatePopup::MouseMove(TShiftState shift, int x, int y) {
  // While an arrow is held, mouse moves must not select days.
  if (FTimer) return;
  if (FListBox) {
    // The moves arrive at the calendar even over the list, so the position is converted through
    // the screen into the list's coordinates.
    POINT p = ClientToScreen(POINT{x, y});
    p = FListBox->ScreenToClient(p);
    FListBox->TrackMouse(p.x, p.y);
    return;
  }
  const POINT p{x, y};
  if (FTodayButtonActive || FClearButtonActive) {
    const RECT r = FTodayButtonActive ? TodayButtonRect() : ClearButtonRect();
    bool& pressed = FTodayButtonActive ? FTodayButtonPressed : FClearButtonPressed;
    const bool over = PtInRect(&r, p) != FALSE;
    if (over != pressed) {
      pressed = over;
      InvalidateRect(Handle(), &r, FALSE);
    }
    return;
  }
  TCustomdxCalendar::MouseMove(shift, x, y);
}

void TdxGridDatePopup::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  // Another button's release during a left press leaves that press to the left release.
  if (button != TMouseButton::mbLeft && LeftPressTracked()) return;
  // Cleared before any hiding or capture release below, so that CaptureLost does not undo a day
  // the user has just picked.
  if (button == TMouseButton::mbLeft) FDayDrag = false;
  if (FTimer) {
    StopTimer();
    // Releasing an arrow ends its repeat and leaves the pop-up open with the selection unchanged.
    return;
  }
  if (FListBox) {
    // The month is read before the list is deleted. It is null when no row is highlighted, and
    // then the shown month stays.
    const TDateTime d = FListBox->Date();
    CloseMonthList();
    SetMouseCapture(false);
    if (IsDate(d)) {
      SetFirstDate(MonthShifted(d, -FListBoxDelta));
      Invalidate();
    }
    return;
  }
  const POINT p{x, y};
  if (FTodayButtonActive || FClearButtonActive) {
    const bool today = FTodayButtonActive;
    // Taken with the flag read above, because the next line clears both buttons' state.
    const RECT r = today ? TodayButtonRect() : ClearButtonRect();
    FTodayButtonActive = FTodayButtonPressed = FClearButtonActive = FClearButtonPressed = false;
    SetMouseCapture(false);
    if (HandleAllocated()) InvalidateRect(Handle(), &r, FALSE);
    if (!PtInRect(&r, p)) return;
    // Today selects the current date and Clear the null date. Control then goes on to hide the
    // pop-up and report the change like a click on a day.
    SetSelStart(today ? tvk::Date() : NullDate);
  }
  if (PointInClient(*this, x, y)) {
    TControlFreeWatch watch(*this);
    // Hides before the inherited handler reports the change, so the date handler runs with the
    // calendar already closed.
    HidePopup(true);
    if (watch.Freed()) return;  // a handler of the focus handed back freed the pop-up
  }
  TCustomdxCalendar::MouseUp(button, shift, x, y);
}

// A second click on an arrow steps again, on the month name opens the list
// again: the pop-up stays open, as after two slow clicks.
bool TdxGridDatePopup::WantsDoubleClick(int x, int y) {
  const bool buttons = ShowTodayButton || ShowClearButton;
  if (y < FHeaderHeight || (buttons && y >= ClientHeight() - FButtonsRegionHeight)) return false;
  return TCustomdxCalendar::WantsDoubleClick(x, y);
}

// Drops whatever the mouse was doing when the capture goes elsewhere: a day drag returns to its
// former date, the arrow stops repeating, the month list closes and a pressed button comes up.
void TdxGridDatePopup::CaptureLost() {
  TCustomdxCalendar::CaptureLost();
  // The flag is cleared before the date is restored, so a nested call would not restore it twice.
  if (std::exchange(FDayDrag, false)) ReturnToDragDate();
  StopTimer();
  if (FListBox) CloseMonthList();
  if (FTodayButtonActive || FClearButtonActive) {
    FTodayButtonActive = FTodayButtonPressed = FClearButtonActive = FClearButtonPressed = false;
    Invalidate();
  }
}

void TdxGridDatePopup::HidePopup(bool byMouse) {
  if (HandleAllocated() && IsWindowVisible(Handle())) {
    if (MouseCapture()) SetMouseCapture(false);
    StopTimer();
    if (FListBox) CloseMonthList();
    FTodayButtonActive = FClearButtonActive = FDayDrag = false;
  }
  TCustomdxCalendar::HidePopup(byMouse);
}

TVK_MESSAGE_MAP(TdxGridDatePopup, {WM_DESTROY, &TdxGridDatePopup::WMDestroy}, {WM_SIZE, &TdxGridDatePopup::WMSize},
                {WM_TIMER, &TdxGridDatePopup::WMTimer},
                {CM_FONTCHANGED, &TdxGridDatePopup::CMFontChanged})

void TdxGridDatePopup::WMDestroy(TMessage& message) {
  StopTimer();
  TVK_INHERITED(message);
}

void TdxGridDatePopup::WMSize(TMessage& message) {
  TVK_INHERITED(message);
  // Puts the computed size back whatever size was asked for, so the window fits its grid.
  SetSize();
}

void TdxGridDatePopup::WMTimer(TMessage& message) {
  const auto id = static_cast<UINT>(message.WParam);
  if (id != kPrevMonthTimer && id != kNextMonthTimer) return;
  POINT cursor{};
  GetCursorPos(&cursor);
  cursor = ScreenToClient(cursor);
  const RECT area = id == kPrevMonthTimer ? LeftArrowRect() : RightArrowRect();
  // Steps while the pointer is over the held arrow. Off it the timer keeps running without effect,
  // so moving back resumes the stepping.
  if (PtInRect(&area, cursor)) StepMonth(id == kPrevMonthTimer ? -1 : 1);
}

// Derives the whole layout from the new font. A zero 7 wide and 16 high gives columns of 21, sides
// of 14 and rows of 18, so the client width becomes 2 * 14 + 7 * 21 = 175.
void TdxGridDatePopup::CMFontChanged(TMessage& message) {
  TVK_INHERITED(message);
  Canvas().Font().Assign(Font());
  const SIZE zero = FontTextSize(Font(), L"0");
  const int w0 = zero.cx, h = zero.cy;
  FColWidth = 3 * w0;
  FSideWidth = 2 * w0;
  FRowHeight = h + 2;
  FHeaderHeight = h + 4 + (FFlat ? 1 : 0);
  FDaysOfWeekHeight = h + 3;
  FTodayButtonWidth = FontTextSize(Font(), CalendarTodayCaption()).cx + FColWidth;
  FClearButtonWidth = FontTextSize(Font(), CalendarClearCaption()).cx + FColWidth;
  // A font given by its cell height has a negative size: the offsets take its
  // magnitude, never more than the height its text takes (a size the system
  // could not make a font of leaves the buttons inside the pop-up).
  const int textHeight = FontTextSize(Font(), L"Wg").cy;
  const std::int64_t size = std::min<std::int64_t>(std::llabs(Font().Size()), textHeight);
  FButtonsOffset = int(size / 2);
  FButtonsHeight = MulDiv(textHeight, 20, 13);
  // A size of 8 with a text height of 13 gives an offset of 4 and a button height of 20, so the
  // strip is 6 + 20 + 4 = 30 high.
  FButtonsRegionHeight = ClampSize(size * 3 / 4 + FButtonsHeight + FButtonsOffset);
  // Its resize handler may free the pop-up: the font's setter ends quietly then.
  LivesThrough(*this, [this] { Perform(WM_SIZE); });
}

}  // namespace tvk
