// The native painter. Exact checks of class, part, state, rectangles and text
// flags run on a counting stand-in entry table; the prefix's own visual style
// only has to draw every element without failing.
#include "PaintersTest.h"
#include "dxOffice11.h"
#include "dxThemeManager.h"
#include "dxUxTheme.h"

#include <map>
#include <set>
#include <string>
#include <vector>

using namespace tvk;
using painters_test::Box;
using painters_test::kSentinel;
using painters_test::LookAndFeel;
using painters_test::Rgb;
using painters_test::TBox;
using painters_test::TDib;

namespace {

// One recorded drawing call. Clip has a meaning only when Clipped is true, and is a zero rectangle
// otherwise.
struct TNativeCall {
  std::wstring Class;
  int Part, State;
  RECT R;
  bool Clipped;
  RECT Clip;
};

// The stand-in visual style: one handle per class, classes that can be made
// missing, and every drawing call recorded.
struct TNativeStandIn {
  // The two maps mirror each other: Handles finds the handle for a class name, Classes the name
  // for the handle that a drawing call carries.
  std::map<std::wstring, HTHEME> Handles;
  std::map<HTHEME, std::wstring> Classes;
  // Looked up on each open, so a class can be taken away during a test. Handles already cached by
  // the library have to be dropped as well before that shows.
  std::set<std::wstring> Missing;
  std::vector<TNativeCall> Drawn;
  std::vector<std::pair<DWORD, RECT>> Texts;
  std::wstring ColorName;
  // The answer for every part and state. Width and height differ, so a mix-up of the two is
  // noticed.
  SIZE PartSize{13, 11};
  // Make the size or colour queries fail while the class itself can still be opened.
  bool SizeFails = false, ColorFails = false;
  COLORREF Color = 0x00ABCDEF;
};
// The entry functions have no parameter for a context, so what they answer and record has to be
// global. SetUp replaces it with a fresh one for each test.
TNativeStandIn gNative;

HTHEME WINAPI NativeOpen(HWND, LPCWSTR AClassList) {
  const std::wstring name = AClassList;
  // A null handle is how the real function answers for a class the style does not have.
  if (gNative.Missing.count(name)) return nullptr;
  // Handles are made-up numbers that nobody dereferences: the first class gets 0x200, the second
  // 0x201. emplace keeps an existing entry, so opening a class again returns the same handle.
  auto [it, added] = gNative.Handles.emplace(name, reinterpret_cast<HTHEME>(INT_PTR(0x200 + gNative.Handles.size())));
  gNative.Classes[it->second] = name;
  return it->second;
}
// Nothing is released, so a closed class keeps its handle and gets the same one when it is opened
// again.
HRESULT WINAPI NativeClose(HTHEME) { return S_OK; }
BOOL WINAPI NativeActive() { return TRUE; }
// The colour scheme name comes from the test. lstrcpynW cuts the text to the caller's buffer and
// ends it with a null, and the size name is left unwritten.
HRESULT WINAPI NativeThemeName(LPWSTR AFile, int AFileChars, LPWSTR AColor, int AColorChars, LPWSTR, int) {
  lstrcpynW(AFile, L"luna.msstyles", AFileChars);
  lstrcpynW(AColor, gNative.ColorName.c_str(), AColorChars);
  return S_OK;
}
HRESULT WINAPI NativeBackground(HTHEME ATheme, HDC, int APart, int AState, const RECT* R, const RECT* AClip) {
  // Recorded before the handle is judged, so even an attempt to draw with a null handle shows up,
  // under an empty class name. The rectangles are copied because the pointers are good for the
  // call only.
  gNative.Drawn.push_back({gNative.Classes[ATheme], APart, AState, *R, AClip != nullptr, AClip ? *AClip : RECT{}});
  return ATheme ? S_OK : E_HANDLE;
}
HRESULT WINAPI NativeText(HTHEME ATheme, HDC, int, int, LPCWSTR, int, DWORD AFlags, DWORD, const RECT* R) {
  // Keeps flags and rectangle alone, which is all the text checks compare.
  gNative.Texts.push_back({AFlags, *R});
  return ATheme ? S_OK : E_HANDLE;
}
HRESULT WINAPI NativePartSize(HTHEME ATheme, HDC, int, int, RECT*, THEMESIZE, SIZE* ASize) {
  // On failure the output stays unwritten, so a caller that ignored the result would work with
  // whatever it had there.
  if (!ATheme || gNative.SizeFails) return E_FAIL;
  *ASize = gNative.PartSize;
  return S_OK;
}
HRESULT WINAPI NativeColor(HTHEME ATheme, int, int, int, COLORREF* AColor) {
  if (!ATheme || gNative.ColorFails) return E_FAIL;
  *AColor = gNative.Color;
  return S_OK;
}
// The content is inset by 3 at the left and right and by 2 at the top and bottom: a 50 by 30 part
// at the origin gives 3, 2, 47, 28.
HRESULT WINAPI NativeContent(HTHEME ATheme, HDC, int, int, const RECT* ABounds, RECT* AContent) {
  if (!ATheme) return E_FAIL;
  *AContent = {ABounds->left + 3, ABounds->top + 2, ABounds->right - 3, ABounds->bottom - 2};
  return S_OK;
}
// MARGINS lists left, right, top, bottom, so this is 2 at the sides and 3 above and below, the
// reverse of the content insets.
HRESULT WINAPI NativeMargins(HTHEME ATheme, HDC, int, int, int, LPCRECT, MARGINS* AMargins) {
  if (!ATheme) return E_FAIL;
  *AMargins = {2, 2, 3, 3};
  return S_OK;
}
HRESULT WINAPI NativeEdge(HTHEME ATheme, HDC, int APart, int AState, LPCRECT R, UINT, UINT, LPRECT) {
  // Edges go into the same list as backgrounds, so a test that counts drawing calls counts both.
  gNative.Drawn.push_back({gNative.Classes[ATheme], APart, AState, *R, false, RECT{}});
  return S_OK;
}

template <class F>
FARPROC NativeEntry(F f) {
  return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(f));
}

class NativePainter : public LookAndFeel {
protected:
  void SetUp() override {
    LookAndFeel::SetUp();
    // A fatal assertion in the base SetUp returns from that function alone, so it has to be asked
    // for here before going on.
    if (HasFatalFailure()) return;
    // The whole table is copied before the first entry is replaced, as TearDown puts it back in
    // one piece.
    FReal = UxThemeEntries();
    gNative = TNativeStandIn{};
    // Entries not named below keep their real function.
    auto& e = UxThemeEntries().Entry;
    e[uxOpenThemeData] = NativeEntry(&NativeOpen);
    e[uxCloseThemeData] = NativeEntry(&NativeClose);
    e[uxIsThemeActive] = NativeEntry(&NativeActive);
    e[uxGetCurrentThemeName] = NativeEntry(&NativeThemeName);
    e[uxDrawThemeBackground] = NativeEntry(&NativeBackground);
    e[uxDrawThemeText] = NativeEntry(&NativeText);
    e[uxGetThemePartSize] = NativeEntry(&NativePartSize);
    e[uxGetThemeColor] = NativeEntry(&NativeColor);
    e[uxGetThemeBackgroundContentRect] = NativeEntry(&NativeContent);
    e[uxGetThemeMargins] = NativeEntry(&NativeMargins);
    e[uxDrawThemeEdge] = NativeEntry(&NativeEdge);
    SendMessageW(ThemeChangedReceiverHandle(), WM_THEMECHANGED, 0, 0);
    CloseAllThemeHandles();
    CalculateOffice11Colors();
  }
  void TearDown() override {
    CloseAllThemeHandles();  // the stand-in's handles never reach the real library
    UxThemeEntries() = FReal;
    SendMessageW(ThemeChangedReceiverHandle(), WM_THEMECHANGED, 0, 0);
    CalculateOffice11Colors();
    LookAndFeel::TearDown();
  }
  // Every class missing from now on (handle 0).
  static void LoseAllClasses() {
    // Goes through every object type the library knows, so no class is forgotten when a type is
    // added.
    for (int t = 0; t < kThemedObjectTypeCount; ++t)
      gNative.Missing.insert(ThemeClassNames(TdxThemedObjectType(t)));
    // A handle opened earlier would otherwise go on being used, and the missing class would not be
    // noticed.
    CloseAllThemeHandles();
  }
  // The two painters are driven with the same calls, with Standard as the measure wherever Native
  // has to fall back.
  TcxWinXPLookAndFeelPainter Native;
  TcxStandardLookAndFeelPainter Standard;
  TUxThemeEntries FReal;
};

using TDraw = std::function<void(TcxCustomLookAndFeelPainter&, TcxCanvas&)>;

// One element with the class, part and state it should use. Draw takes the common base painter, so
// the same row can be drawn by Native and by Standard.
struct TThemedRow {
  const char* Name;
  TDraw Draw;
  const wchar_t* Class;
  int Part, State;
};

// Elements that draw one theme part with the painter's state tables.
const std::vector<TThemedRow>& ThemedRows() {
  // The lambdas take a copy of this rectangle, because the static table outlives the local
  // variable.
  const RECT r{0, 0, 16, 16};
  static const std::vector<TThemedRow> rows = {
      {"arrow hot down", [r](auto& p, auto& c) { p.DrawArrow(c, r, cxbsHot, adDown, true); }, L"ScrollBar", 1, 6},
      {"arrow disabled right", [r](auto& p, auto& c) { p.DrawArrow(c, r, cxbsDisabled, adRight); }, L"ScrollBar", 1, 16},
      {"arrow border default", [r](auto& p, auto& c) { p.DrawArrowBorder(c, r, cxbsDefault); }, L"Button", 1, 5},
      {"vertical separator", [r](auto& p, auto& c) { p.DoDrawSeparator(c, r, true); }, L"ToolBar", 5, 1},
      {"button pressed", [r](auto& p, auto& c) { p.DrawButton(c, r, L"", cxbsPressed); }, L"Button", 1, 3},
      {"tool button hot", [r](auto& p, auto& c) { p.DrawButton(c, r, L"", cxbsHot, true, clDefault, clDefault, false, true); },
       L"ToolBar", 1, 2},
      {"expand expanded", [r](auto& p, auto& c) { p.DrawExpandButton(c, r, true); }, L"TreeView", 2, 2},
      {"group expand collapsed default", [r](auto& p, auto& c) { p.DrawGroupExpandButton(c, r, false, cxbsDefault); },
       L"ExplorerBar", 7, 1},
      {"group expand expanded pressed", [r](auto& p, auto& c) { p.DrawGroupExpandButton(c, r, true, cxbsPressed); },
       L"ExplorerBar", 6, 3},
      {"check checked hot", [r](auto& p, auto& c) { p.DrawCheck(c, r, cxbsHot, true, clRed); }, L"Button", 3, 6},
      {"radio checked disabled", [](auto& p, auto& c) { p.DrawRadioButton(c, 0, 0, cxbsDisabled, true, false, clRed); },
       L"Button", 2, 8},
      {"filter close hot", [r](auto& p, auto& c) { p.DrawFilterCloseButton(c, r, cxbsHot); }, L"Window", 19, 2},
      {"filter drop-down default", [r](auto& p, auto& c) { p.DrawFilterDropDownButton(c, r, cxbsDefault, true); },
       L"ComboBox", 1, 1},
      {"size grip", [r](auto& p, auto& c) { p.DoDrawSizeGrip(c, r); }, L"ScrollBar", 10, 1},
      {"page up vertical pressed", [r](auto& p, auto& c) { p.DrawScrollBarPart(c, false, r, sbpPageUp, cxbsPressed); },
       L"ScrollBar", 6, 3},
      {"page down horizontal", [r](auto& p, auto& c) { p.DrawScrollBarPart(c, true, r, sbpPageDown, cxbsDefault); },
       L"ScrollBar", 5, 1},
      {"navigator button hot", [r](auto& p, auto& c) { p.DrawSchedulerNavigatorButton(c, r, cxbsHot); }, L"ToolBar", 1, 5},
      {"group box disabled", [r](auto& p, auto& c) { p.DrawGroupBoxFrame(c, r, false, cxgpTop); }, L"Button", 4, 2},
      {"track vertical", [r](auto& p, auto& c) { p.DrawTrackBarTrack(c, r, r, false, true, false, clRed); },
       L"TrackBar", 2, 1},
      {"thumb up horizontal default",
       [r](auto& p, auto& c) { p.DrawTrackBarThumb(c, r, cxbsDefault, true, tbtaUp, clRed); }, L"TrackBar", 5, 2},
      {"thumb both vertical disabled",
       [r](auto& p, auto& c) { p.DrawTrackBarThumb(c, r, cxbsDisabled, false, tbtaBoth, clRed); }, L"TrackBar", 6, 5},
      {"date header", [r](auto& p, auto& c) { RECT q = r; p.DrawDateNavigatorDateHeader(c, q); }, L"Header", 2, 1},
      {"list gutter", [r](auto& p, auto& c) { p.DrawDropDownListBoxGutterBackground(c, r); }, L"Menu", 13, 0},
      {"list selection", [r](auto& p, auto& c) { p.DrawDropDownListBoxSelection(c, r, r); }, L"Menu", 14, 2},
      {"progress chunk", [r](auto& p, auto& c) { p.DrawBreadcrumbEditProgressChunk(c, r); }, L"Progress", 3, 1},
      {"bevel line", [r](auto& p, auto& c) { p.DrawBevelLine(c, r, clRed, clRed, false); }, L"ToolBar", 6, 1},
      {"bevel frame", [r](auto& p, auto& c) { p.DrawBevelFrame(c, r, clRed, clRed, true); }, L"Button", 4, 1},
      {"hint", [r](auto& p, auto& c) { p.DrawHintBackground(c, r); }, L"ToolTip", 1, 1},
      {"tab hot", [r](auto& p, auto& c) { p.DrawTab(c, r, cxBordersAll, L"", cxbsHot, false, nullptr, clDefault, clDefault); },
       L"Tab", 1, 2},
  };
  return rows;
}

TEST_F(NativePainter, ClassPartAndStatePerElement) {
  for (const TThemedRow& row : ThemedRows()) {
    // The records are cleared for each row, so the first one left belongs to this element.
    gNative.Drawn.clear();
    TDib dib(16, 16);
    row.Draw(Native, dib.Canvas());
    ASSERT_FALSE(gNative.Drawn.empty()) << row.Name;
    // The first call is the one compared, as an element may go on to draw more on top of its main
    // part.
    const TNativeCall& call = gNative.Drawn.front();
    EXPECT_EQ(row.Class, call.Class) << row.Name;
    EXPECT_EQ(row.Part, call.Part) << row.Name;
    EXPECT_EQ(row.State, call.State) << row.Name;
  }
}

TEST_F(NativePainter, WithoutTheClassEveryElementIsTheStandardOne) {
  LoseAllClasses();
  for (const TThemedRow& row : ThemedRows()) {
    // These two draw nothing without their class instead of falling back, which the next test
    // checks.
    if (std::string(row.Name).starts_with("radio") || std::string(row.Name) == "date header") continue;
    TDib native(16, 16), standard(16, 16);
    row.Draw(Native, native.Canvas());
    row.Draw(Standard, standard.Canvas());
    bool same = true;
    // Both loops stop at the first pixel that differs, so a mismatch is reported once for the
    // element.
    for (int y = 0; y < 16 && same; ++y)
      for (int x = 0; x < 16 && same; ++x) same = native.At(x, y) == standard.At(x, y);
    EXPECT_TRUE(same) << row.Name;
  }
  // A painter that tried to draw with the null handle and fell back afterwards would have left a
  // record here.
  EXPECT_TRUE(gNative.Drawn.empty());
  // Sizes and colours fall back as well.
  EXPECT_EQ(Standard.ExpandButtonSize(), Native.ExpandButtonSize());
  EXPECT_EQ(Standard.BorderSize(), Native.BorderSize());
  EXPECT_EQ(Standard.ButtonBorderSize(cxbsNormal), Native.ButtonBorderSize(cxbsDefault));
  EXPECT_EQ(Standard.RadioButtonSize().cx, Native.RadioButtonSize().cx);
  EXPECT_EQ(Standard.SizeGripSize().cx, Native.SizeGripSize().cx);
  EXPECT_EQ(Standard.SmallCloseButtonSize().cy, Native.SmallCloseButtonSize().cy);
  EXPECT_EQ(Standard.DropDownListBoxItemTextColor(true), Native.DropDownListBoxItemTextColor(true));
  // These two answers are fixed values of the native painter itself, so they are not compared with
  // Standard.
  EXPECT_EQ(6, Native.SeparatorSize());
  EXPECT_EQ(TColor(0xD5FFFF), Native.DefaultSchedulerViewContentColor());
}

TEST_F(NativePainter, RadioButtonAndDateHeaderDoNotFallBack) {
  LoseAllClasses();
  TDib dib(16, 16);
  Native.DrawRadioButton(dib.Canvas(), 0, 0, cxbsNormal, true, false, clRed);
  RECT r{0, 0, 16, 16};
  Native.DrawDateNavigatorDateHeader(dib.Canvas(), r);
  // Untouched means that not one pixel was written, neither themed nor standard.
  EXPECT_TRUE(dib.Untouched());
  // The header takes its rectangle by reference and may change it, but must leave it alone when it
  // has nothing to draw.
  EXPECT_EQ(16, r.bottom) << "R unchanged";
}

TEST_F(NativePainter, SizesAndColoursFromTheTheme) {
  EXPECT_EQ(13, Native.ExpandButtonSize());
  EXPECT_EQ(13, Native.SmallExpandButtonSize());
  EXPECT_EQ(3, Native.ButtonBorderSize(cxbsNormal)) << "the content rectangle's left";
  EXPECT_EQ(2, Native.HeaderBorderSize()) << "(3 + 2) div 2";
  EXPECT_EQ(1, Native.BorderSize());
  EXPECT_EQ(0, Native.CheckBorderSize());
  // 17 by 15 is the part size of 13 by 11 with 4 added in each direction.
  EXPECT_EQ(17, Native.FilterCloseButtonSize().x);
  EXPECT_EQ(15, Native.FilterCloseButtonSize().y);
  EXPECT_EQ(13, Native.SmallCloseButtonSize().cx);
  EXPECT_EQ(TColor(0xABCDEF), Native.ButtonColor(cxbsNormal));
  EXPECT_EQ(TColor(0xABCDEF), Native.DefaultSchedulerBorderColor());
  // From here on the class opens but its colours fail. The scheduler border colour was already
  // asked for above, so an answer remembered from then would be noticed.
  gNative.ColorFails = true;
  EXPECT_EQ(Standard.ButtonColor(cxbsHot), Native.ButtonColor(cxbsHot)) << "also when the colour is missing";
  EXPECT_EQ(Standard.DefaultSchedulerBorderColor(), Native.DefaultSchedulerBorderColor());
  EXPECT_EQ(Standard.ButtonSymbolColor(cxbsNormal), Native.ButtonSymbolColor(cxbsNormal));
  // The second way to lose a size: the handle is valid and the query fails. It has to lead to the
  // same standard sizes as a missing class.
  gNative.SizeFails = true;
  EXPECT_EQ(Standard.RadioButtonSize().cx, Native.RadioButtonSize().cx) << "a failed query answers the standard size";
  EXPECT_EQ(Standard.SizeGripSize().cy, Native.SizeGripSize().cy);
  EXPECT_EQ(Standard.SmallCloseButtonSize().cx, Native.SmallCloseButtonSize().cx);
  EXPECT_EQ(Standard.ScrollBarMinimalThumbSize(true), Native.ScrollBarMinimalThumbSize(true));
}

TEST_F(NativePainter, HeaderPartFollowsTheScheme) {
  struct TRow {
    const wchar_t* ColorName;
    TcxButtonState State;
    bool Last;
    int Part;
  };
  // Part 3 needs three things together: the last header, a state of normal or disabled, and the
  // NormalColor or HomeStead scheme. Each row with part 1 lacks one of them.
  const TRow rows[] = {
      {L"", cxbsNormal, true, 1},          {L"NormalColor", cxbsNormal, true, 3}, {L"HomeStead", cxbsDisabled, true, 3},
      {L"Metallic", cxbsNormal, true, 1},  {L"NormalColor", cxbsHot, true, 1},    {L"NormalColor", cxbsNormal, false, 1},
      {L"NormalColor", cxbsPressed, true, 1},
  };
  for (const TRow& row : rows) {
    gNative.ColorName = row.ColorName;
    // The scheme is read when the colours are calculated, so a new name has no effect until this
    // is run again.
    CalculateOffice11Colors();
    gNative.Drawn.clear();
    gNative.Texts.clear();
    TDib dib(20, 10);
    Native.DrawHeader(dib.Canvas(), RECT{0, 0, 20, 10}, RECT{2, 2, 18, 8}, 0, cxBordersAll, row.State,
                      TAlignment::taLeftJustify, TcxAlignmentVert::vaCenter, false, false, L"H", nullptr, clBlack,
                      clRed, {}, row.Last);
    ASSERT_EQ(1u, gNative.Drawn.size());
    EXPECT_EQ(row.Part, gNative.Drawn[0].Part) << GetOffice11ColorScheme() << " " << row.State << row.Last;
    ASSERT_EQ(1u, gNative.Texts.size());
    // The pressed rectangle keeps its size: 2, 2, 18, 8 becomes 3, 3, 19, 9.
    const TBox text = row.State == cxbsPressed ? TBox{3, 3, 19, 9} : TBox{2, 2, 18, 8};
    EXPECT_EQ(text, Box(gNative.Texts[0].second)) << "a pressed header's text moves by (1, 1)";
  }
}

TEST_F(NativePainter, TabRectangles) {
  struct TRow {
    TcxButtonState State;
    TcxBorders Borders;
    TBox Drawn, Clip, Text;
  };
  // A pressed tab is drawn one pixel taller but clipped to its own rectangle, and its text area
  // ends one higher. A normal tab is clipped one pixel short instead. Where the side borders are
  // absent the part is drawn 2 wider on each side, from 8 to 42, while the clip stays at 10 to 40
  // and cuts those edges off.
  const TRow rows[] = {
      {cxbsPressed, cxBordersAll, {10, 5, 40, 21}, {10, 5, 40, 20}, {10, 5, 40, 19}},
      {cxbsNormal, cxBordersAll, {10, 5, 40, 20}, {10, 5, 40, 19}, {10, 5, 40, 20}},
      {cxbsNormal, bTop | bBottom, {8, 5, 42, 20}, {10, 5, 40, 19}, {8, 5, 42, 20}},
  };
  for (const TRow& row : rows) {
    gNative.Drawn.clear();
    gNative.Texts.clear();
    TDib dib(50, 30);
    Native.DrawTab(dib.Canvas(), RECT{10, 5, 40, 20}, row.Borders, L"Tab", row.State, false, nullptr, clBlack,
                   clDefault);
    ASSERT_EQ(1u, gNative.Drawn.size());
    EXPECT_EQ(row.Drawn, Box(gNative.Drawn[0].R)) << row.State;
    // Asserted first, since the clip rectangle compared next means nothing without it.
    ASSERT_TRUE(gNative.Drawn[0].Clipped);
    EXPECT_EQ(row.Clip, Box(gNative.Drawn[0].Clip));
    ASSERT_EQ(1u, gNative.Texts.size());
    EXPECT_EQ(row.Text, Box(gNative.Texts[0].second));
  }
  // A vertical tab is drawn lying down into a bitmap of the turned size.
  gNative.Drawn.clear();
  TDib dib(50, 50);
  // The rectangle is 20 wide and 40 high, so the part is drawn 40 by 20 from the origin, and the
  // clip ends at 19 just as for a normal lying tab.
  Native.DrawTab(dib.Canvas(), RECT{10, 5, 30, 45}, cxBordersAll, L"", cxbsNormal, true, nullptr, clBlack, clDefault);
  ASSERT_EQ(1u, gNative.Drawn.size());
  EXPECT_EQ((TBox{0, 0, 40, 20}), Box(gNative.Drawn[0].R));
  EXPECT_EQ((TBox{0, 0, 40, 19}), Box(gNative.Drawn[0].Clip));
}

TEST_F(NativePainter, ThemedTextFlags) {
  struct TRow {
    TAlignment Horz;
    TcxAlignmentVert Vert;
    bool MultiLine, Ellipsis, Prefix;
    DWORD Flags;
  };
  // The rows tie each option to a flag: 0x20 goes with a single line and 0x10 with several, 0x800
  // appears where Prefix is off, 0x8000 where Ellipsis is on, and 0x2000 in all of them. Left and
  // top add nothing.
  const TRow rows[] = {
      {TAlignment::taLeftJustify, TcxAlignmentVert::vaTop, false, false, false, 0x2000 | 0x800 | 0x20},
      {TAlignment::taRightJustify, TcxAlignmentVert::vaBottom, false, true, true, 0x2 | 0x8 | 0x2000 | 0x8000 | 0x20},
      {TAlignment::taCenter, TcxAlignmentVert::vaCenter, true, false, true, 0x1 | 0x4 | 0x2000 | 0x10},
  };
  HTHEME theme = GetThemeHandleForType(totHeader);
  for (const TRow& row : rows) {
    gNative.Texts.clear();
    TDib dib(40, 20);
    Native.DrawThemedContentText(dib.Canvas(), theme, 1, 1, RECT{0, 0, 40, 20}, RECT{0, 0, 40, 20}, row.Horz, row.Vert,
                                 row.MultiLine, row.Ellipsis, row.Prefix, L"Text", nullptr, clBlack, clDefault);
    ASSERT_EQ(1u, gNative.Texts.size());
    EXPECT_EQ(row.Flags, gNative.Texts[0].first);
  }
  // Empty text: nothing drawn and the canvas font untouched.
  TDib dib(40, 20);
  TFont font;
  font.SetColor(clRed);
  // Three colours tell the cases apart: green is on the canvas, red is in the font passed in and
  // blue is the text colour. Staying green means that neither of the others was applied.
  dib.Canvas().Font().SetColor(clGreen);
  gNative.Texts.clear();
  Native.DrawThemedContentText(dib.Canvas(), theme, 1, 1, RECT{0, 0, 40, 20}, RECT{0, 0, 40, 20},
                               TAlignment::taCenter, TcxAlignmentVert::vaCenter, false, false, false, L"", &font, clBlue,
                               clDefault);
  EXPECT_TRUE(gNative.Texts.empty());
  EXPECT_EQ(TColor(clGreen), dib.Canvas().Font().Color());
}

TEST_F(NativePainter, ScrollBarPartsAndTheGripper) {
  TDib dib(40, 40);
  // The gripper depends on the part size compared with the thumb's length, so a known square of 17
  // is set.
  gNative.PartSize = {17, 17};
  Native.DrawScrollBarPart(dib.Canvas(), true, RECT{0, 0, 30, 17}, sbpThumbnail, cxbsHot);
  ASSERT_EQ(2u, gNative.Drawn.size()) << "wider than the part: thumb and gripper";
  // The horizontal thumb is part 2 with the gripper, part 8, over it: its length of 30 exceeds 17.
  // The vertical thumb below is part 3, and with a length of 12 has no room for one.
  EXPECT_EQ(2, gNative.Drawn[0].Part);
  EXPECT_EQ(2, gNative.Drawn[0].State);
  EXPECT_EQ(8, gNative.Drawn[1].Part);
  gNative.Drawn.clear();
  Native.DrawScrollBarPart(dib.Canvas(), false, RECT{0, 0, 17, 12}, sbpThumbnail, cxbsNormal);
  ASSERT_EQ(1u, gNative.Drawn.size()) << "no taller than the part: no gripper";
  EXPECT_EQ(3, gNative.Drawn[0].Part);
  gNative.Drawn.clear();
  // Two ways to have nothing to draw: a rectangle without width, and no part at all.
  Native.DrawScrollBarPart(dib.Canvas(), false, RECT{0, 0, 0, 12}, sbpThumbnail, cxbsNormal);
  Native.DrawScrollBarPart(dib.Canvas(), false, RECT{0, 0, 17, 12}, sbpNone, cxbsNormal);
  EXPECT_TRUE(gNative.Drawn.empty());
  LoseAllClasses();
  // The fallback must make the same check, or the standard painter would be handed a rectangle
  // without width.
  Native.DrawScrollBarPart(dib.Canvas(), false, RECT{0, 0, 0, 12}, sbpLineUp, cxbsNormal);
  EXPECT_TRUE(dib.Untouched()) << "an empty rectangle draws nothing without the class too";
}

// A part drawn on a rectangle grown by its margins, for a rectangle reaching
// an end of an int: it grows no further than that end, and is drawn.
TEST_F(NativePainter, PartsGrownPastTheirRectangleStopAtTheEndsOfAnInt) {
  auto& p = Native;
  // Two reach the highest int, at the bottom and at the right. The third starts at the lowest and
  // is 15 high, so it ends far above the bitmap and none of it can be seen.
  const RECT tall{2, 2, 14, INT_MAX}, wide{2, 2, INT_MAX, 14}, low{2, INT_MIN, 14, 14 - INT_MAX};
  const std::pair<const char*, std::function<void(const RECT&, TcxCanvas&)>> rows[] = {
      {"tabs root", [&](const RECT& r, TcxCanvas& c) { p.DrawTabsRoot(c, r, 0, false); }},
      {"vertical tabs root", [&](const RECT& r, TcxCanvas& c) { p.DrawTabsRoot(c, r, 0, true); }},
      {"breadcrumb borders", [&](const RECT& r, TcxCanvas& c) { p.DrawBreadcrumbEditBorders(c, r, 0, dxbcsHot); }},
      {"breadcrumb button", [&](const RECT& r, TcxCanvas& c) { p.DrawBreadcrumbEditButton(c, r, dxbcbsHot, false, false); }},
      {"breadcrumb node", [&](const RECT& r, TcxCanvas& c) { p.DrawBreadcrumbEditNode(c, r, dxbcbsPressed, false); }},
  };
  for (const auto& [name, draw] : rows)
    for (const RECT& r : {tall, wide, low}) {
      SCOPED_TRACE(std::string(name) + " on " + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " +
                   std::to_string(r.right) + ", " + std::to_string(r.bottom));
      gNative.Drawn.clear();
      TDib dib(16, 16);
      draw(r, dib.Canvas());
      // Of the three rectangles just the low one has a bottom below zero, so the other two must
      // each give exactly one drawing call.
      const bool shows = r.bottom > 0;
      EXPECT_EQ(shows ? 1u : 0u, gNative.Drawn.size()) << "drawn where it shows, nothing handed where it cannot";
      // A side pushed beyond the last int and wrapped round would land at the other end and turn
      // the rectangle inside out, which this comparison finds.
      for (const TNativeCall& call : gNative.Drawn)
        EXPECT_TRUE(call.R.left < call.R.right && call.R.top < call.R.bottom)
            << "handed " << call.R.left << ", " << call.R.top << ", " << call.R.right << ", " << call.R.bottom;
    }
}

// A track-bar thumb is the style's part size centred in its rectangle, which
// may reach an end of an int or span more than an int counts.
TEST_F(NativePainter, AThumbCentredNearTheEndsOfAnIntStopsAtThem) {
  TDib dib(16, 16);
  // With 13 by 11 in a 20 by 20 area from 2, 2 the offsets are (20 - 13) / 2 = 3 and (20 - 11) / 2
  // = 4, which gives 5, 6, 18, 17.
  gNative.PartSize = {13, 11};
  const struct {
    const char* What;
    RECT Bounds, Thumb;
  } rows[] = {
      {"ordinary", {2, 2, 22, 22}, {5, 6, 18, 17}},
      {"narrower than the part, at the highest end", {INT_MAX - 4, 2, INT_MAX, 22}, {INT_MAX - 8, 6, INT_MAX, 17}},
      {"shorter than the part, at the highest end", {2, INT_MAX - 4, 22, INT_MAX}, {5, INT_MAX - 7, 18, INT_MAX}},
      {"wider than an int counts", {INT_MIN, 2, INT_MAX, 22}, {-7, 6, 6, 17}},
      {"taller than an int counts", {2, INT_MIN, 22, INT_MAX}, {5, -6, 18, 5}},
  };
  for (const auto& row : rows) {
    // A copy, because CorrectThumbRect writes the result into the rectangle it is given.
    RECT r = row.Bounds;
    Native.CorrectThumbRect(dib.Canvas(), r, true, tbtaBoth);
    EXPECT_TRUE(EqualRect(&r, &row.Thumb)) << row.What << ": " << r.left << ", " << r.top << ", " << r.right << ", "
                                           << r.bottom;
  }
}

TEST_F(NativePainter, BreadcrumbButtonsRestoreTheClip) {
  auto& p = Native;
  TDib dib(30, 20);
  // In these two states a breadcrumb button has no background, so both methods must return without
  // a drawing call.
  for (TdxBreadcrumbEditButtonState s : {dxbcbsNormal, dxbcbsDisabled}) {
    p.DrawBreadcrumbEditThemedButton(dib.Canvas(), RECT{0, 0, 20, 10}, s, bLeft);
    p.DrawBreadcrumbEditButton(dib.Canvas(), RECT{0, 0, 20, 10}, s, false, false);
  }
  // Left equals right here, so the rectangle is empty and even the hot state draws nothing.
  p.DrawBreadcrumbEditThemedButton(dib.Canvas(), RECT{5, 0, 5, 10}, dxbcbsHot, bLeft);
  EXPECT_TRUE(gNative.Drawn.empty());
  // Left and top have borders and grow by 1, from 4 to 3. Right grows by the margin 2 to 22 and
  // bottom by the margin 3 to 17. The clip keeps what lies outside from showing.
  p.DrawBreadcrumbEditThemedButton(dib.Canvas(), RECT{4, 4, 20, 14}, dxbcbsHot, bLeft | bTop);
  ASSERT_EQ(1u, gNative.Drawn.size());
  EXPECT_EQ((TBox{3, 3, 22, 17}), Box(gNative.Drawn[0].R)) << "bordered sides grow by 1, the others by the margins";
  EXPECT_EQ(2, gNative.Drawn[0].State);
  // Each saved clip must have been restored, also by the calls above that drew nothing. One left
  // behind would restrict later drawing on the same canvas.
  EXPECT_EQ(0, dib.Canvas().SavedClipRegionCount());
}

TEST_F(NativePainter, PanesSeparatorsAndSplitters) {
  TDib dib(60, 40);
  Native.DrawTabsRoot(dib.Canvas(), RECT{0, 0, 50, 30}, cxBordersAll, false);
  Native.DrawTabsRoot(dib.Canvas(), RECT{0, 0, 50, 30}, 0, true);
  // The second rectangle is the gutter. The separator starts 2 past its right edge, at 12, and
  // runs to the right end of the row.
  Native.DrawDropDownListBoxSeparator(dib.Canvas(), RECT{0, 0, 60, 20}, RECT{0, 0, 10, 20});
  ASSERT_EQ(3u, gNative.Drawn.size());
  // The pane's far border lies outside R (content margins 3 and 2 on both sides).
  EXPECT_EQ((TBox{0, 0, 50, 40}), Box(gNative.Drawn[0].R));
  // The clip is the pane's own rectangle, so the enlarged part does not paint beyond it.
  EXPECT_EQ((TBox{0, 0, 50, 30}), Box(gNative.Drawn[0].Clip));
  EXPECT_EQ(9, gNative.Drawn[0].Part);
  // Lying down, the pane grows at its right instead of its bottom, by the same 10: 50 becomes 60
  // and the height stays 30.
  EXPECT_EQ((TBox{0, 0, 60, 30}), Box(gNative.Drawn[1].R));
  // Height 11 centred: 0 + 20 - 11 = 9, odd, so 8 and row 4.
  EXPECT_EQ((TBox{12, 4, 60, 15}), Box(gNative.Drawn[2].R));
  EXPECT_EQ(15, gNative.Drawn[2].Part);
  EXPECT_EQ(11, Native.DropDownListBoxSeparatorSize());

  TDib splitter(20, 6);
  TcxViewParams params{};
  params.Color = clRed;
  Native.DrawSchedulerSplitterBorder(splitter.Canvas(), RECT{0, 0, 20, 6}, params, true);
  // The first and last rows take the theme's border colour, and the rows between them the colour
  // from the view parameters.
  EXPECT_EQ(TColor(0xABCDEF), splitter.At(5, 0));
  EXPECT_EQ(TColor(0xABCDEF), splitter.At(5, 5));
  EXPECT_EQ(Rgb(clRed), splitter.At(5, 2));
  gNative.ColorFails = true;
  // A bitmap for each painter, so the two results can be compared row by row in one column.
  TDib standard(20, 6), fallback(20, 6);
  Standard.DrawSchedulerSplitterBorder(standard.Canvas(), RECT{0, 0, 20, 6}, params, true);
  Native.DrawSchedulerSplitterBorder(fallback.Canvas(), RECT{0, 0, 20, 6}, params, true);
  for (int y = 0; y < 6; ++y) EXPECT_EQ(standard.At(5, y), fallback.At(5, y)) << "no border colour: standard";
}

TEST_F(NativePainter, RealStyleDrawsEveryElement) {
  // The prefix's own visual style (missing classes draw the standard way).
  CloseAllThemeHandles();
  UxThemeEntries() = FReal;
  SendMessageW(ThemeChangedReceiverHandle(), WM_THEMECHANGED, 0, 0);
  // What is drawn depends on the style installed, so there are no pixels to expect. A call that
  // raised would fail the test.
  for (const TThemedRow& row : ThemedRows()) {
    TDib dib(16, 16);
    row.Draw(Native, dib.Canvas());
  }
  TDib dib(60, 40);
  // The elements missing from the table, or needing other arguments than it gives them, are called
  // one by one on a shared bitmap.
  Native.DrawHeader(dib.Canvas(), RECT{0, 0, 60, 20}, RECT{2, 2, 58, 18}, 0, cxBordersAll, cxbsPressed,
                    TAlignment::taCenter, TcxAlignmentVert::vaCenter, true, true, L"Header", nullptr, clBlack, clRed);
  Native.DrawTab(dib.Canvas(), RECT{0, 0, 20, 40}, cxBordersAll, L"T", cxbsPressed, true, nullptr, clBlack, clDefault);
  Native.DrawTabsRoot(dib.Canvas(), RECT{0, 0, 60, 40}, cxBordersAll, false);
  Native.DrawSchedulerNavigationButtonContent(dib.Canvas(), RECT{0, 0, 20, 40}, RECT{5, 10, 10, 20}, true, cxbsHot);
  Native.DrawFooterCell(dib.Canvas(), RECT{0, 0, 60, 20}, TAlignment::taLeftJustify, TcxAlignmentVert::vaTop, false,
                        L"Sum", nullptr, clBlack, clWhite);
  Native.DrawDropDownListBoxBackground(dib.Canvas(), RECT{0, 0, 60, 40}, true);
  Native.DrawDropDownListBoxSeparator(dib.Canvas(), RECT{0, 0, 60, 10}, RECT{0, 0, 10, 10});
  Native.DrawBreadcrumbEditBorders(dib.Canvas(), RECT{0, 0, 60, 20}, bLeft | bTop, dxbcsHot);
  Native.DrawBreadcrumbEditNode(dib.Canvas(), RECT{0, 0, 30, 20}, dxbcbsPressed, true);
  Native.DrawSchedulerSplitterBorder(dib.Canvas(), RECT{0, 0, 60, 6}, TcxViewParams{}, true);
  // The border takes its own width off the rectangle, one pixel on each side, and leaves the
  // caller the inner area.
  RECT popup{0, 0, 60, 40};
  Native.DrawEditPopupWindowBorder(dib.Canvas(), popup, epbsDefault, false);
  EXPECT_EQ((TBox{1, 1, 59, 39}), Box(popup));
  // The real sizes are not known in advance, so they are just required to be positive.
  EXPECT_GT(Native.ScrollBarMinimalThumbSize(true), 0);
  EXPECT_GT(Native.CheckButtonSize().cx, 0);
  // Checked at the end, so it covers all the calls made on this canvas.
  EXPECT_EQ(0, dib.Canvas().SavedClipRegionCount());
  EXPECT_FALSE(dib.Untouched());
}

}  // namespace
