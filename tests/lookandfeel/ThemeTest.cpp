// The theme binding and the theme manager. Exact checks run on a counting
// stand-in entry table; the real library (Wine's, with its visual style
// active) is used where only its presence matters.
#include "LookAndFeelTest.h"
#include "Themes.h"
#include "cxDWMApi.h"
#include "cxGeometry.h"
#include "dxThemeManager.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using namespace tvk;
using laf_test::ExceptionRecorder;
using laf_test::LookAndFeel;

namespace {

// What the stand-in entries were asked, and how they answer.
struct TStandIn {
  std::vector<std::wstring> Opened;  // class lists
  std::vector<HTHEME> Closed;
  // Handles count up from 0x100, so each successful open gives a distinct non-null value and a
  // test can tell a cached handle from a reopened one. They point to nothing and must not reach
  // the real library.
  int NextHandle = 0x100;
  // Good for one open: StandInOpen clears it as it reads it, so the next try succeeds unless a
  // test sets it again.
  bool FailNextOpen = false;
  BOOL Active = TRUE;
  // While this is empty the name entry answers E_FAIL, which is how a test gets a failed call.
  std::wstring ThemeFile;
};
// Global because the entries are plain function pointers with no parameter to carry a context.
// SetUp resets it, so no test sees another's records.
TStandIn gStandIn;

// The list is recorded before the failure is decided, so Opened counts attempts, failed ones
// included. A failed open uses up no handle number.
HTHEME WINAPI StandInOpen(HWND, LPCWSTR classList) {
  gStandIn.Opened.push_back(classList);
  if (std::exchange(gStandIn.FailNextOpen, false)) return nullptr;
  return reinterpret_cast<HTHEME>(INT_PTR(gStandIn.NextHandle++));
}
HRESULT WINAPI StandInClose(HTHEME theme) {
  gStandIn.Closed.push_back(theme);
  return S_OK;
}
BOOL WINAPI StandInActive() { return gStandIn.Active; }
HRESULT WINAPI StandInThemeFileName(LPWSTR file, int fileChars, LPWSTR, int, LPWSTR, int) {
  if (gStandIn.ThemeFile.empty()) return E_FAIL;
  // lstrcpynW cuts the name to fileChars - 1 characters and ends it with a null. The colour and
  // size buffers are left untouched.
  lstrcpynW(file, gStandIn.ThemeFile.c_str(), fileChars);
  return S_OK;
}

// Turns an entry of any signature into the untyped pointer the table holds. It has to be cast back
// to its own signature before it is called.
template <class F>
FARPROC AsEntry(F f) {
  return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(f));
}

class ThemeManager : public LookAndFeel {
protected:
  void SetUp() override {
    LookAndFeel::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so it has to be asked for
    // here before going on.
    if (HasFatalFailure()) return;
    FReal = UxThemeEntries();
    gStandIn = TStandIn{};
    auto& e = UxThemeEntries().Entry;
    e[uxOpenThemeData] = AsEntry(&StandInOpen);
    e[uxCloseThemeData] = AsEntry(&StandInClose);
    e[uxIsThemeActive] = AsEntry(&StandInActive);
    e[uxGetCurrentThemeName] = AsEntry(&StandInThemeFileName);
    ThemeChanged();
    gStandIn.Closed.clear();
  }
  void TearDown() override {
    CloseAllThemeHandles();  // the stand-in's handles never reach the real library
    UxThemeEntries() = FReal;
    LookAndFeel::TearDown();
  }
  // SendMessageW returns after the receiver has handled the message, so its effects can be checked
  // on the next line. The expected 0 is the receiver's answer for a handled message.
  static void ThemeChanged(UINT message = WM_THEMECHANGED) {
    EXPECT_EQ(0, SendMessageW(ThemeChangedReceiverHandle(), message, 0, 0));
  }
  TUxThemeEntries FReal;
};

}  // namespace

// With no types given the answer comes from the active state alone. With types, each one is opened
// under its default class list, and the handles stay with the manager.
TEST_F(ThemeManager, AnEmptySetOpensNothing) {
  EXPECT_TRUE(AreThemesAvailable());
  EXPECT_TRUE(gStandIn.Opened.empty());
  EXPECT_TRUE(AreThemesAvailable(ThemedTypes({totButton, totEdit})));
  EXPECT_EQ((std::vector<std::wstring>{L"Button", L"Edit"}), gStandIn.Opened);
}

// One handle is kept per type together with the list it was opened with. The first three lookups
// share one open, since "scrollbar" equals the default list but for case; "Explorer::ScrollBar"
// differs, so the old handle is closed and the new list remembered.
TEST_F(ThemeManager, ClassListsMatchIgnoringCaseAnotherListReopens) {
  HTHEME first = GetThemeHandleForType(totScrollBar);
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(first, GetThemeHandleForType(totScrollBar, L"scrollbar"));
  EXPECT_EQ(first, GetThemeHandleForType(totScrollBar));
  EXPECT_EQ(1u, gStandIn.Opened.size());
  HTHEME second = GetThemeHandleForType(totScrollBar, L"Explorer::ScrollBar");
  EXPECT_NE(first, second);
  EXPECT_EQ((std::vector<HTHEME>{first}), gStandIn.Closed);
  EXPECT_EQ(L"Explorer::ScrollBar", ThemeClassListOf(totScrollBar));
}

// Opened tells attempts from cache hits: Header fails, then opens in the availability check, and
// the lookup after that reuses the handle, which makes two. Then Tab fails and TrackBar is not
// tried, so the third entry is the last.
TEST_F(ThemeManager, AFailedOpenIsTriedAgain) {
  gStandIn.FailNextOpen = true;
  EXPECT_EQ(nullptr, GetThemeHandleForType(totHeader));
  EXPECT_TRUE(ThemeClassListOf(totHeader).empty());
  EXPECT_TRUE(AreThemesAvailable(ThemedTypes({totHeader}))) << "the failure was not remembered: this one opens";
  EXPECT_NE(nullptr, GetThemeHandleForType(totHeader));
  EXPECT_EQ(2u, gStandIn.Opened.size());
  gStandIn.FailNextOpen = true;
  EXPECT_FALSE(AreThemesAvailable(ThemedTypes({totTab, totTrackBar})));
  EXPECT_EQ((std::vector<std::wstring>{L"Header", L"Header", L"Tab"}), gStandIn.Opened)
      << "the first failure ends the test";
}

TEST_F(ThemeManager, ThemeChangeClosesEveryHandleAndNotifiesInListOrder) {
  HTHEME button = GetThemeHandleForType(totButton);
  HTHEME window = GetThemeHandleForType(totWindow, L"Window;Edit");
  std::vector<int> told;
  {
    // Notificators register when constructed and leave the list when destroyed, which is why the
    // count is 3 inside this scope and 0 after it.
    TdxThemeChangedNotificator a, b, c;
    a.OnThemeChanged = [&] { told.push_back(1); };
    b.OnThemeChanged = [&] { told.push_back(2); };
    c.OnThemeChanged = [&] { told.push_back(3); };
    EXPECT_EQ(3, ThemeChangedNotificatorCount());
    ThemeChanged();
    EXPECT_EQ((std::vector<int>{1, 2, 3}), told);
    EXPECT_EQ((std::vector<HTHEME>{button, window}), gStandIn.Closed);
    // A system colour change notifies as well: three more calls on top of the first three make
    // six.
    ThemeChanged(WM_SYSCOLORCHANGE);
    EXPECT_EQ(6u, told.size());
  }
  EXPECT_EQ(0, ThemeChangedNotificatorCount());
  // Emptied so that the next check sees the reopening alone. The lookup below passes no list, so
  // the "Window;Edit" it finds must come from what the manager kept through the change.
  gStandIn.Opened.clear();
  GetThemeHandleForType(totWindow);
  EXPECT_EQ((std::vector<std::wstring>{L"Window;Edit"}), gStandIn.Opened) << "reopened with the list it had";

  // An error of a notificator goes to the application; the message is still handled.
  ExceptionRecorder errors;
  TdxThemeChangedNotificator failing;
  failing.OnThemeChanged = [] { throw Exception(L"notificator failed"); };
  // The check inside ThemeChanged matters here too: the receiver must still answer 0 although the
  // handler threw, so the exception may not leave the message handling.
  ThemeChanged();
  EXPECT_EQ((std::vector<std::wstring>{L"notificator failed"}), errors.Messages);
}

// Closing answers 1 while themes are inactive and 0 when the type has no handle. S_OK is 0 as
// well, so the return value cannot tell a real close from nothing to close; the final look at
// Closed does.
TEST_F(ThemeManager, WithoutActiveThemesNothingOpensAndClosingAnswersOne) {
  gStandIn.Active = FALSE;
  // The flag is changed first and the message sent second, so that the manager takes up the new
  // state. The same order is used when themes come back.
  ThemeChanged();
  EXPECT_FALSE(ThemesActiveFlag());
  EXPECT_FALSE(AreThemesAvailable());
  EXPECT_EQ(nullptr, GetThemeHandleForType(totButton));
  EXPECT_EQ(1, CloseThemeHandleForType(totButton));
  EXPECT_FALSE(IsXPStandardVisualStyle());
  EXPECT_TRUE(gStandIn.Opened.empty());
  gStandIn.Active = TRUE;
  ThemeChanged();
  EXPECT_EQ(0, CloseThemeHandleForType(totButton)) << "no handle";
  HTHEME handle = GetThemeHandleForType(totButton);
  EXPECT_EQ(S_OK, CloseThemeHandleForType(totButton));
  EXPECT_EQ((std::vector<HTHEME>{handle}), gStandIn.Closed);
}

// Just the last part of the path counts: "C:\Luna.msstyles\other.msstyles" is not standard
// although a folder has a matching name. The empty name stands for a failed call and also gives
// false.
TEST_F(ThemeManager, StandardVisualStyleIsTheFileNameInAnyCaseAndFolder) {
  struct {
    const wchar_t* File;
    bool Standard;
  } const cases[] = {
      {L"C:\\windows\\Resources\\Themes\\Luna\\Luna.msstyles", true},
      {L"D:\\elsewhere\\ROYALE.MSSTYLES", true},
      {L"luna.msstyles", true},
      {L"C:\\windows\\Resources\\Themes\\light\\light.msstyles", false},
      {L"C:\\Luna.msstyles\\other.msstyles", false},
      {L"", false},
  };
  // No theme change is sent between the cases, so the function has to ask for the current file
  // name on each call rather than keep an earlier answer.
  for (const auto& c : cases) {
    gStandIn.ThemeFile = c.File;
    EXPECT_EQ(c.Standard, IsXPStandardVisualStyle()) << c.File;
  }
}

// With the table emptied, each wrapper must report failure, or null or false, instead of calling a
// null pointer. The outputs start with non-zero values, so the checks on them show that the
// wrapper clears them on failure too.
TEST_F(LookAndFeel, UnboundEntriesAnswerAsFailedCalls) {
  const TUxThemeEntries real = UxThemeEntries();
  UxThemeEntries() = TUxThemeEntries{};
  HDC dc = CreateCompatibleDC(nullptr);
  const RECT r{0, 0, 10, 10};
  EXPECT_EQ(nullptr, tvk::OpenThemeData(nullptr, L"Button"));
  EXPECT_FALSE(tvk::IsThemeActive());
  COLORREF color = 0xFFFFFF;
  EXPECT_TRUE(FAILED(tvk::GetThemeColor(nullptr, 1, 1, 0, color)));
  EXPECT_EQ(0u, color);
  SIZE size{5, 5};
  EXPECT_TRUE(FAILED(tvk::GetThemePartSize(nullptr, dc, 1, 1, TS_TRUE, size)));
  EXPECT_EQ(0, size.cx);
  RECT content{1, 1, 1, 1};
  EXPECT_TRUE(FAILED(tvk::GetThemeBackgroundContentRect(nullptr, dc, 1, 1, r, content)));
  EXPECT_TRUE(AreRectsEqual(RECT{}, content));
  // Merely a non-null marker, not a region; it must be gone after the call.
  HRGN region = reinterpret_cast<HRGN>(1);
  EXPECT_TRUE(FAILED(tvk::GetThemeBackgroundRegion(nullptr, dc, 1, 1, r, region)));
  EXPECT_EQ(nullptr, region);
  EXPECT_TRUE(FAILED(tvk::DrawThemeBackground(nullptr, dc, 1, 1, r)));
  EXPECT_TRUE(FAILED(tvk::DrawThemeText(nullptr, dc, 1, 1, std::string("text"), 0, 0, r)));
  EXPECT_TRUE(FAILED(tvk::DrawThemeParentBackground(nullptr, dc, &r)));
  EXPECT_FALSE(tvk::IsThemeBackgroundPartiallyTransparent(nullptr, 1, 1));
  wchar_t name[8] = L"xyz";
  EXPECT_TRUE(FAILED(tvk::GetCurrentThemeName(name, 8, nullptr, 0, nullptr, 0)));
  EXPECT_EQ(L'\0', name[0]);
  // Starts as the target DC, so the null found afterwards was written by the wrapper. A caller
  // that passes its own DC variable here loses it on failure.
  HDC buffered = dc;
  EXPECT_EQ(nullptr, tvk::BeginBufferedPaint(dc, r, BPBF_TOPDOWNDIB, nullptr, buffered));
  EXPECT_EQ(nullptr, buffered);
  MARGINS margins{1, 1, 1, 1};
  EXPECT_TRUE(FAILED(tvk::GetThemeMargins(nullptr, dc, 1, 1, 0, nullptr, margins)));
  EXPECT_EQ(0, margins.cxLeftWidth);
  DeleteDC(dc);
  // The checks above are EXPECTs, which do not leave the function, so the real table comes back
  // for later tests even when one of them fails.
  UxThemeEntries() = real;
}

// Needs the real library with a style active, unlike the ThemeManager tests. The same enumerators
// index the entry table and the names, so a failed check can print the name of the entry that was
// not bound.
TEST_F(LookAndFeel, TheRealLibraryIsBoundByNameAndItsStyleIsLive) {
  for (TUxThemeEntry e : {uxOpenThemeData, uxCloseThemeData, uxDrawThemeBackground, uxIsThemeActive,
                          uxGetCurrentThemeName, uxGetThemePartSize})
    EXPECT_NE(nullptr, UxThemeEntries().Entry[e]) << UxThemeEntryName(e);
  EXPECT_STREQ("BufferedPaintSetAlpha", UxThemeEntryName(uxBufferedPaintSetAlpha));
  EXPECT_TRUE(ThemesActiveFlag());
  EXPECT_NE(nullptr, GetThemeHandleForType(totButton));
}

// A part reaching far past what shows is handed to the system cut, so its work
// follows what shows; what shows stays what the system draws of the whole part:
// its edges where they are, what it centres (an arrow's glyph) where the whole
// puts it or out of sight. The strips are long but thin, so the system's own
// drawing of the whole stays cheap.
TEST_F(LookAndFeel, APartFarLargerThanWhatShowsShowsWhatTheWholePartShows) {
  struct TPart {
    const wchar_t* Class;
    int Part, State;
  };
  const TPart parts[] = {{L"Header", 1, 1}, {L"ScrollBar", 1, 1}, {L"ScrollBar", 1, 13}, {L"ToolTip", 1, 1},
                         {L"Button", 1, 1}, {L"ComboBox", 1, 1}};
  constexpr int kSide = 256;
  const RECT window{100, 110, 164, 174};
  // The window's middle is (132, 142). The first strip runs from -4000 to 4264, so its middle is x
  // = 132, in sight; the second's is -3400 and the third's 4530, both out of sight. The second row
  // does the same vertically.
  const RECT strips[] = {
      {-4000, 120, 4264, 160}, {-7000, 115, 200, 170}, {60, 100, 9000, 150},  // its middle in sight, before, after
      {110, -4000, 150, 4284}, {120, -6000, 160, 130}, {105, 150, 155, 9000},
  };
  struct TCanvas {
    HDC Dc = CreateCompatibleDC(nullptr);
    std::uint32_t* Bits = nullptr;
    HBITMAP Bitmap = nullptr;
    HGDIOBJ Old = nullptr;
    TCanvas() {
      BITMAPINFO info{};
      info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
      info.bmiHeader.biWidth = kSide;
      // A negative height makes the bitmap top-down, so pixel (x, y) is Bits[y * kSide + x]; In
      // relies on this.
      info.bmiHeader.biHeight = -kSide;
      info.bmiHeader.biPlanes = 1;
      info.bmiHeader.biBitCount = 32;
      Bitmap = CreateDIBSection(Dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&Bits), nullptr, 0);
      Old = SelectObject(Dc, Bitmap);
    }
    ~TCanvas() {
      // The old bitmap goes back first, because a bitmap still selected into a DC cannot be
      // deleted. Bits belongs to the bitmap and dies with it.
      SelectObject(Dc, Old);
      DeleteObject(Bitmap);
      DeleteDC(Dc);
    }
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;
    // Cleared and clipped to the window.
    void Prepare(const RECT& window) {
      // IntersectClipRect can only shrink the clip, so the previous one is removed first. The fill
      // writes to memory directly and ignores clipping.
      SelectClipRgn(Dc, nullptr);
      std::fill(Bits, Bits + kSide * kSide, 0x00A5A5A5u);
      IntersectClipRect(Dc, window.left, window.top, window.right, window.bottom);
    }
    std::vector<std::uint32_t> In(const RECT& window) const {
      std::vector<std::uint32_t> pixels;
      for (int y = window.top; y < window.bottom; ++y)
        for (int x = window.left; x < window.right; ++x) pixels.push_back(Bits[y * kSide + x] & 0xFFFFFF);
      return pixels;
    }
  } canvas;
  ASSERT_NE(nullptr, canvas.Bits);
  // The library's own entry, called past the wrapper to draw the reference picture. The table
  // holds it untyped, so it is cast back to the system's signature.
  const auto whole = reinterpret_cast<decltype(&::DrawThemeBackground)>(
      reinterpret_cast<void*>(UxThemeEntries().Entry[uxDrawThemeBackground]));
  ASSERT_NE(nullptr, whole);
  for (const TPart& part : parts) {
    HTHEME theme = tvk::OpenThemeData(nullptr, part.Class);
    if (!theme) {
      ADD_FAILURE() << "no theme class " << std::string(part.Class, part.Class + wcslen(part.Class));
      continue;
    }
    for (const RECT& strip : strips) {
      const std::string where = std::string(part.Class, part.Class + wcslen(part.Class)) + " part " +
                                std::to_string(part.Part) + " state " + std::to_string(part.State) + ", strip from " +
                                std::to_string(strip.left) + "," + std::to_string(strip.top);
      canvas.Prepare(window);
      const std::vector<std::uint32_t> untouched = canvas.In(window);
      whole(theme, canvas.Dc, part.Part, part.State, &strip, nullptr);
      const std::vector<std::uint32_t> expected = canvas.In(window);
      // Guards against an empty pass: if the reference drew nothing in the window, a wrapper that
      // draws nothing would match it.
      EXPECT_NE(untouched, expected) << where << ": the whole part shows nothing";
      canvas.Prepare(window);
      EXPECT_TRUE(SUCCEEDED(tvk::DrawThemeBackground(theme, canvas.Dc, part.Part, part.State, strip))) << where;
      const std::vector<std::uint32_t> drawn = canvas.In(window);
      std::size_t differing = 0;
      // Each comparison adds 0 or 1, so a failure reports how many of the 64 x 64 = 4096 pixels
      // differ.
      for (std::size_t i = 0; i < drawn.size(); ++i) differing += drawn[i] != expected[i];
      EXPECT_EQ(0u, differing) << where << ": pixels differ from the whole part's";
    }
    tvk::CloseThemeData(theme);
  }
}

namespace {

// The system's entry, and the pixels of the rectangles the wrapper hands it.
decltype(&::DrawThemeBackground) gSystemBackground = nullptr;
// Adds up over all calls the wrapper makes for one drawing, so it must be set to zero before each.
std::int64_t gPixelsHanded = 0;

// Forwards to gSystemBackground, which has to be set before this entry is bound. The width is
// widened to 64 bits before multiplying, so a huge rectangle cannot overflow the product.
HRESULT WINAPI CountingBackground(HTHEME theme, HDC dc, int part, int state, const RECT* rect, const RECT* clip) {
  gPixelsHanded += std::int64_t(rect->right - rect->left) * (rect->bottom - rect->top);
  return gSystemBackground(theme, dc, part, state, rect, clip);
}

}  // namespace

// A part far larger than what shows that still ends within the reach the
// system gets whole is handed cut too: some parts cost the system time for
// each pixel of their rectangle (seconds for these). What shows stays what
// the whole part shows, its glyph where the whole puts it.
namespace {

// A square 32-bit picture selected into a memory DC clipped to Window, all let go at the scope's end.
struct TClippedDib {
  HDC Dc = CreateCompatibleDC(nullptr);
  std::uint32_t* Bits = nullptr;
  HBITMAP Bitmap = nullptr;
  HGDIOBJ Old = nullptr;
  // If the bitmap cannot be made, Bits stays null, so the tests assert on it before drawing. The
  // clip is set once and lasts for the object's life.
  TClippedDib(int side, const RECT& window) {
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), side, -side, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    Bitmap = CreateDIBSection(Dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&Bits), nullptr, 0);
    Old = SelectObject(Dc, Bitmap);
    IntersectClipRect(Dc, window.left, window.top, window.right, window.bottom);
  }
  ~TClippedDib() {
    SelectObject(Dc, Old);
    DeleteObject(Bitmap);
    DeleteDC(Dc);
  }
  TClippedDib(const TClippedDib&) = delete;
  TClippedDib& operator=(const TClippedDib&) = delete;
};

}  // namespace

TEST_F(LookAndFeel, ALargePartWithinTheWholePartReachIsHandedCutAndShowsWhatTheWholeShows) {
  struct TPart {
    const wchar_t* Class;
    int Part, State;
    bool Tiled;  // a tile's phase follows the rectangle's top-left
  };
  const TPart parts[] = {
      {L"Header", 1, 1, false}, {L"ScrollBar", 1, 1, false}, {L"ToolTip", 1, 1, false}, {L"TrackBar", 3, 1, true}};
  const RECT window{100, 110, 164, 174};
  // 2000 x 2000, each end within the reach: its middle on the window, its
  // top-left end far, its bottom-right end far.
  const RECT large[] = {{-868, -858, 1132, 1142}, {-1806, -1796, 194, 204}, {70, 80, 2070, 2080}};
  const FARPROC system = UxThemeEntries().Entry[uxDrawThemeBackground];
  gSystemBackground = reinterpret_cast<decltype(&::DrawThemeBackground)>(reinterpret_cast<void*>(system));
  ASSERT_NE(nullptr, gSystemBackground);
  constexpr int kSide = 256;
  TClippedDib canvas(kSide, window);
  ASSERT_NE(nullptr, canvas.Bits);
  HDC dc = canvas.Dc;
  // What shows in the window, which is cleared for the next drawing.
  auto shown = [&] {
    std::vector<std::uint32_t> pixels;
    for (int y = window.top; y < window.bottom; ++y)
      for (int x = window.left; x < window.right; ++x) pixels.push_back(canvas.Bits[y * kSide + x] & 0xFFFFFF);
    std::fill(canvas.Bits, canvas.Bits + kSide * kSide, 0x00A5A5A5u);
    return pixels;
  };
  // The counting entry bound for one drawing.
  auto handed = [&](HTHEME theme, const TPart& part, const RECT& rect) {
    // The destructor puts the system's entry back when the lambda ends, even if the drawing
    // throws, so the counting entry cannot stay bound for other tests.
    struct TCounting {
      FARPROC System;
      ~TCounting() { UxThemeEntries().Entry[uxDrawThemeBackground] = System; }
    } counting{system};
    UxThemeEntries().Entry[uxDrawThemeBackground] = AsEntry(&CountingBackground);
    gPixelsHanded = 0;
    EXPECT_TRUE(SUCCEEDED(tvk::DrawThemeBackground(theme, dc, part.Part, part.State, rect)));
    return gPixelsHanded;
  };
  // What the wrapper hands on is this window's reach at most.
  constexpr std::int64_t kMostHanded = std::int64_t(64 + 4 * kDrawingReach) * (64 + 4 * kDrawingReach);
  for (const TPart& part : parts) {
    HTHEME theme = tvk::OpenThemeData(nullptr, part.Class);
    if (!theme) {
      ADD_FAILURE() << "no theme class " << std::string(part.Class, part.Class + wcslen(part.Class));
      continue;
    }
    for (const RECT& rect : large) {
      const std::string where = std::string(part.Class, part.Class + wcslen(part.Class)) + " part " +
                                std::to_string(part.Part) + ", from " + std::to_string(rect.left) + "," +
                                std::to_string(rect.top);
      shown();
      const std::int64_t pixels = handed(theme, part, rect);
      // Zero would mean that the wrapper never reached the entry, and the upper limit below would
      // then hold without proving anything.
      EXPECT_GT(pixels, 0) << where;
      EXPECT_LE(pixels, kMostHanded) << where;
      const std::vector<std::uint32_t> cut = shown();
      // The whole part, as the system draws it, where its tiles keep their phase.
      if (part.Tiled && rect.left < window.left - kDrawingReach) continue;
      gSystemBackground(theme, dc, part.Part, part.State, &rect, nullptr);
      EXPECT_TRUE(cut == shown()) << where << ": pixels differ from the whole part's";
    }
    tvk::CloseThemeData(theme);
  }
}

// The content rectangle of an edge drawn on a rectangle far larger than what
// shows, or out of sight, is the whole rectangle's, as the system answers it.
TEST_F(LookAndFeel, AnEdgesContentRectangleIsTheWholeRectanglesWhereverItLies) {
  // The visible area is 30 x 30 inside a 64 x 64 bitmap. The rectangles below cover it, overlap
  // it, or lie wholly to its right or left.
  TClippedDib canvas(64, RECT{10, 10, 40, 40});
  ASSERT_NE(nullptr, canvas.Bits);
  HDC dc = canvas.Dc;
  const auto system = reinterpret_cast<decltype(&::DrawThemeEdge)>(
      reinterpret_cast<void*>(UxThemeEntries().Entry[uxDrawThemeEdge]));
  ASSERT_NE(nullptr, system);
  HTHEME theme = tvk::OpenThemeData(nullptr, L"Button");
  ASSERT_NE(nullptr, theme);
  const RECT rects[] = {{-5000, -6000, 7000, 8000}, {0, 0, 30, 30}, {5000, 20, 9000, 30}, {-9000, -9000, -8990, 9000}};
  // BF_ADJUST asks for the rectangle left inside the edges. The second set draws two sides only,
  // so the content must shrink on the left and bottom alone.
  for (UINT flags : {UINT(BF_RECT | BF_ADJUST), UINT(BF_LEFT | BF_BOTTOM | BF_ADJUST)})
    for (const RECT& rect : rects) {
      RECT expected{}, content{};
      system(theme, dc, 1, 1, &rect, EDGE_SUNKEN, flags, &expected);
      EXPECT_TRUE(SUCCEEDED(tvk::DrawThemeEdge(theme, dc, 1, 1, rect, EDGE_SUNKEN, flags, &content)));
      EXPECT_TRUE(AreRectsEqual(expected, content))
          << rect.left << "," << rect.top << "," << rect.right << "," << rect.bottom << " flags " << flags << ": "
          << content.left << "," << content.top << "," << content.right << "," << content.bottom << " for "
          << expected.left << "," << expected.top << "," << expected.right << "," << expected.bottom;
    }
  tvk::CloseThemeData(theme);
}

// Whether the library is loaded is decided in the unit's start, so the version override has to be
// set before the second start. Stopping must also make the composition query answer false, and the
// override is cleared at the end for later tests.
TEST(DwmApi, LoadedAboveMajorVersionFiveOnly) {
  cxDWMApiUnitStart();
  EXPECT_TRUE(IsDwmAvailable());
  EXPECT_NE(nullptr, DwmEntries().Entry[dwmDwmIsCompositionEnabled]);
  (void)IsDwmCompositionOn();
  cxDWMApiUnitStop();
  EXPECT_FALSE(IsDwmAvailable());
  EXPECT_FALSE(IsDwmCompositionOn());
  OverrideWin32Version(5, 1);
  cxDWMApiUnitStart();
  EXPECT_FALSE(IsDwmAvailable());
  EXPECT_EQ(nullptr, DwmEntries().Entry[dwmDwmIsCompositionEnabled]);
  cxDWMApiUnitStop();
  ClearWin32VersionOverride();
}

TEST(ThemeManagerWithoutLibrary, NoReceiverNoListAndNoThemes) {
  // The manager started while the visual-styles library is not loaded: what a
  // system without it sees.
  ASSERT_FALSE(IsUxThemeLoaded());
  dxThemeManagerUnitStart();
  EXPECT_EQ(nullptr, ThemeChangedReceiverHandle());
  EXPECT_FALSE(ThemesActiveFlag());
  EXPECT_FALSE(AreThemesAvailable());
  EXPECT_EQ(nullptr, GetThemeHandleForType(totButton));
  EXPECT_FALSE(IsXPStandardVisualStyle());
  // Class names come from the manager's own start, not from the library, so they are there without
  // it and are gone once the unit has stopped.
  EXPECT_EQ(L"Button", ThemeClassNames(totButton));
  {
    // With no receiver there is nothing to register with, so constructing one leaves the count at
    // 0. The scope destroys it before the manager stops.
    TdxThemeChangedNotificator notificator;
    EXPECT_EQ(0, ThemeChangedNotificatorCount());
  }
  dxThemeManagerUnitStop();
  EXPECT_TRUE(ThemeClassNames(totButton).empty());
}
