// The store wrapper over ini files, memory ini files and the registry, and
// the shared drawing helpers.
#include "InplaceTest.h"

#include <algorithm>
#include <functional>

using namespace tvk;
namespace inplace_test {

namespace {

// Runs one script of writes, reads and deletions through the wrapper over three kinds of store,
// then tests what differs between registry and ini stores. The rest draws into memory bitmaps and
// reads pixels back, or checks plain geometry. The store tests share one temp file and this
// registry key under the current user, so they clear leftovers before they start and delete what
// they made at the end. Two tests that would otherwise depend on the machine's font smoothing or
// screen use an unsmoothed font and a substitute work area instead.
const wchar_t kWrapperKey[] = L"Software\\TovikTests\\InplaceWrapper";

// GetTempPathW ends the folder with a backslash, so the name is appended directly. The path is the
// same on each call, which lets a test write, reopen and delete one file, but two runs at the same
// time would share it.
WideString TempIniPath() {
  wchar_t folder[MAX_PATH]{};
  GetTempPathW(MAX_PATH, folder);
  return WideString(folder) + L"tvk_inplace_wrapper.ini";
}

// One store of each kind, made fresh and removed afterwards.
struct StoreKind {
  const char* Name;
  // A factory rather than a ready store, so that leftovers are cleared when the test runs and not
  // when the table is initialised. The result is owned by the caller through the common base
  // class.
  std::function<std::unique_ptr<TObject>()> Make;
};

// The order counts: the suite's name generator at the instantiation maps index 0, 1 and 2 to the
// names of the tests.
const StoreKind kStoreKinds[] = {
    {"ini file",
     [] {
       // A file left by a broken-off run would add its sections to the lists the test compares.
       DeleteFileW(TempIniPath().c_str());
       return std::unique_ptr<TObject>(new TIniFile(TempIniPath()));
     }},
    {"memory ini", [] { return std::unique_ptr<TObject>(new TMemIniFile(L"")); }},
    {"registry",
     [] {
       RegDeleteTreeW(HKEY_CURRENT_USER, kWrapperKey);
       return std::unique_ptr<TObject>(new TRegIniFile(kWrapperKey));
     }},
};

class WrapperParity : public ::testing::TestWithParam<StoreKind> {
protected:
  // Clears file and key whichever store was used; deleting one that does not exist merely returns
  // an error. It runs after the test body, when the store object is already gone.
  void TearDown() override {
    DeleteFileW(TempIniPath().c_str());
    RegDeleteTreeW(HKEY_CURRENT_USER, kWrapperKey);
  }
};

// Stores may list names in different orders, so the comparison is made on a sorted copy. Capitals
// sort before small letters, which is why a list expected below has "Other" ahead of "layoutOld".
std::vector<WideString> Sorted(TStrings& list) {
  std::vector<WideString> v;
  for (int i = 0; i < list.Count(); ++i) v.push_back(list[i]);
  std::sort(v.begin(), v.end());
  return v;
}

}  // namespace

TEST_P(WrapperParity, EveryStoreAnswersTheSame) {
  // The wrapper gets a bare pointer, and the store stays owned here. Declared first, it is
  // destroyed after the wrapper.
  auto store = GetParam().Make();
  TdxRegIniWrapper w;
  w.SetRegIniObject(store.get());
  w.WriteString(L"Bands", L"Caption", L"Pins");
  w.WriteInteger(L"Bands", L"Width", -120);
  w.WriteBool(L"Bands", L"Visible", true);
  w.WriteBool(L"Columns", L"Sorted", false);
  EXPECT_EQ(L"Pins", w.ReadString(L"Bands", L"Caption", L"x"));
  EXPECT_EQ(L"x", w.ReadString(L"Bands", L"Missing", L"x"));
  EXPECT_EQ(-120, w.ReadInteger(L"Bands", L"Width", 0));
  EXPECT_EQ(7, w.ReadInteger(L"Bands", L"Caption", 7));  // not a number: the default
  EXPECT_TRUE(w.ReadBool(L"Bands", L"Visible", false));
  EXPECT_FALSE(w.ReadBool(L"Columns", L"Sorted", true));
  // Integers and Booleans are stored as an ini file writes them.
  EXPECT_EQ(L"-120", w.ReadString(L"Bands", L"Width", L""));
  EXPECT_EQ(L"1", w.ReadString(L"Bands", L"Visible", L""));

  TStringList names, sections, values;
  // ReadSection lists the value names alone, while ReadSectionValues below gives "Name=value"
  // lines.
  w.ReadSection(L"Bands", names);
  EXPECT_EQ((std::vector<WideString>{L"Caption", L"Visible", L"Width"}), Sorted(names));
  w.ReadSections(sections);
  EXPECT_EQ((std::vector<WideString>{L"Bands", L"Columns"}), Sorted(sections));
  w.ReadSectionValues(L"Columns", values);
  EXPECT_EQ((std::vector<WideString>{L"Sorted=0"}), Sorted(values));

  w.DeleteKey(L"Bands", L"Caption");
  EXPECT_EQ(L"gone", w.ReadString(L"Bands", L"Caption", L"gone"));
  w.EraseSection(L"Bands");
  // Width held -120, so getting the default 0 shows that the value went with its section.
  EXPECT_EQ(0, w.ReadInteger(L"Bands", L"Width", 0));
  // The list still holds both names from the first call. The single entry expected afterwards
  // shows that ReadSections replaces the contents instead of appending to them.
  w.ReadSections(sections);
  EXPECT_EQ((std::vector<WideString>{L"Columns"}), Sorted(sections));
}

// The generator spells out its own names because googletest accepts just letters, digits and
// underscores there, and the table's "ini file" has a space.
INSTANTIATE_TEST_SUITE_P(Stores, WrapperParity, ::testing::ValuesIn(kStoreKinds),
                         [](const auto& info) { return info.index == 0 ? "IniFile" : info.index == 1 ? "MemIni" : "Registry"; });

TEST(RegIniWrapper, EraseRemovesSectionsByCaseSensitivePrefixOnIniStoresOnly) {
  TMemIniFile ini(L"");
  // With the prefix "Layout" the first three sections go, the exact match included. "layoutOld"
  // differs in case and "Other" in its start, so both remain.
  for (const wchar_t* s : {L"Layout", L"Layout1", L"LayoutBands", L"layoutOld", L"Other"}) ini.WriteString(s, L"v", L"1");
  TdxRegIniWrapper w;
  w.SetRegIniObject(&ini);
  w.Erase(L"Layout");
  TStringList left;
  ini.ReadSections(left);
  EXPECT_EQ((std::vector<WideString>{L"Other", L"layoutOld"}), Sorted(left));

  RegDeleteTreeW(HKEY_CURRENT_USER, kWrapperKey);
  {
    TRegIniFile reg(kWrapperKey);
    reg.WriteString(L"Layout", L"v", L"1");
    // The same wrapper is pointed at another store; what Erase does depends on the kind of object
    // it holds at that moment.
    w.SetRegIniObject(&reg);
    w.Erase(L"Layout");  // the caller deletes registry keys itself
    EXPECT_EQ(L"1", reg.ReadString(L"Layout", L"v", L""));
  }
  RegDeleteTreeW(HKEY_CURRENT_USER, kWrapperKey);
}

TEST(RegIniWrapper, BinaryDataLivesInTheRegistryWithASizeQueryFirst) {
  RegDeleteTreeW(HKEY_CURRENT_USER, kWrapperKey);
  {
    TRegIniFile reg(kWrapperKey);
    TdxRegIniWrapper w;
    w.SetRegIniObject(&reg);
    const std::uint8_t data[6] = {1, 2, 3, 4, 5, 6};
    w.WriteBinaryData(L"Widths", L"Columns", data, 6);
    // Taken after the write, so the comparisons below are about the reads, which have to open a
    // section's key and return to this one.
    HKEY before = reg.CurrentKey();
    // The filler differs from all the data bytes, so a byte that was not written can be told from
    // one that was.
    std::uint8_t buffer[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(6, w.ReadBinaryData(L"Widths", L"Columns", buffer, 0));  // the size, nothing read
    EXPECT_EQ(0xEE, buffer[0]);
    // Six bytes are stored but four fit: the answer is the count copied, buffer[3] holds the
    // fourth byte and buffer[4] still the filler.
    EXPECT_EQ(4, w.ReadBinaryData(L"Widths", L"Columns", buffer, 4));  // never past the buffer
    EXPECT_EQ(4, buffer[3]);
    EXPECT_EQ(0xEE, buffer[4]);
    EXPECT_EQ(6, w.ReadBinaryData(L"Widths", L"Columns", buffer, 8));
    // A missing value or section answers 0 without raising, unlike the value of the wrong kind
    // further down.
    EXPECT_EQ(0, w.ReadBinaryData(L"Widths", L"Missing", buffer, 8));
    EXPECT_EQ(0, w.ReadBinaryData(L"NoSuchSection", L"Columns", buffer, 8));
    EXPECT_EQ(before, reg.CurrentKey());  // the store's key is back
    // A value of another kind raises, and the key is still put back.
    reg.WriteString(L"Widths", L"Text", L"abc");
    EXPECT_THROW(w.ReadBinaryData(L"Widths", L"Text", buffer, 8), ERegistryException);
    EXPECT_EQ(before, reg.CurrentKey());

    TMemIniFile ini(L"");
    w.SetRegIniObject(&ini);
    // On an ini store the write is silently dropped: the read answers 0 and not even the section
    // is created.
    w.WriteBinaryData(L"Widths", L"Columns", data, 6);
    EXPECT_EQ(0, w.ReadBinaryData(L"Widths", L"Columns", buffer, 8));
    TStringList sections;
    ini.ReadSections(sections);
    EXPECT_EQ(0, sections.Count());
  }
  RegDeleteTreeW(HKEY_CURRENT_USER, kWrapperKey);
}

TEST(RegIniWrapper, RegistryIntegersAlsoReadFromDwordValues) {
  RegDeleteTreeW(HKEY_CURRENT_USER, kWrapperKey);
  {
    TRegIniFile reg(kWrapperKey);
    HKEY key = nullptr;
    // The value is made with the system's own calls because the wrapper stores integers as text
    // and would not produce a DWORD.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, (WideString(kWrapperKey) + L"\\Old").c_str(), 0,
                                             nullptr, 0, KEY_WRITE, nullptr, &key, nullptr));
    DWORD value = 42;
    RegSetValueExW(key, L"Width", 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), sizeof value);
    RegCloseKey(key);
    TdxRegIniWrapper w;
    w.SetRegIniObject(&reg);
    EXPECT_EQ(42, w.ReadInteger(L"Old", L"Width", 0));
    // As a Boolean, 42 reads as true: a nonzero number need not be 1.
    EXPECT_TRUE(w.ReadBool(L"Old", L"Width", false));
  }
  RegDeleteTreeW(HKEY_CURRENT_USER, kWrapperKey);
}

TEST(RegIniWrapper, MemoryIniWritesItsFileOnRequestAndReadsItBack) {
  const WideString path = TempIniPath();
  DeleteFileW(path.c_str());
  {
    TMemIniFile ini(path);
    // The hex escape ends at the hyphen, which is no hex digit. The Cyrillic letter shows that
    // text outside ASCII survives the file.
    ini.WriteString(L"Grid", L"Name", L"\x0416-cells");
    ini.WriteInteger(L"Grid", L"Rows", 12);
    ini.UpdateFile();
  }
  // A second object that shares no memory with the first, so what it answers was read from the
  // disk.
  TMemIniFile again(path);
  EXPECT_EQ(L"\x0416-cells", again.ReadString(L"Grid", L"Name", L""));
  EXPECT_EQ(12, again.ReadInteger(L"Grid", L"Rows", 0));
  TIniFile system(path);  // the system's reader understands the file too
  EXPECT_EQ(12, system.ReadInteger(L"Grid", L"Rows", 0));
  DeleteFileW(path.c_str());
}

// --- drawing helpers

namespace {

struct TextCanvas : ::testing::Test {
  TBitmap Bitmap;
  // Smoothing is off so that glyph pixels have the exact text colour, with no blends that would
  // confuse the colour comparisons. The negative height asks for 12 pixels of character height
  // without internal leading.
  HFONT Font = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, NONANTIALIASED_QUALITY, 0,
                           L"Tahoma");
  HBRUSH Red = CreateSolidBrush(RGB(255, 0, 0));
  const COLORREF White = RGB(255, 255, 255);
  TextCanvas() { MakeBitmap(Bitmap, 200, 100, clWhite); }
  ~TextCanvas() override {
    DeleteObject(Font);
    DeleteObject(Red);
  }
  HDC DC() { return Bitmap.Canvas().Handle(); }
  // Passes the length explicitly, as a string view need not end in a null. The result is the
  // height DrawAlignedText answers, used by the measuring test.
  int Draw(std::wstring_view text, RECT fill, RECT textRect, WORD flags, int* lineHeight = nullptr) {
    return DrawAlignedText(DC(), text, static_cast<int>(text.size()), fill, textRect, flags, Red, Font, White,
                           RGB(0, 0, 0), lineHeight);
  }
};

}  // namespace

TEST_F(TextCanvas, TooWideTextIsClippedAtTheTextRectAndTheRestFilled) {
  Draw(L"A rather long line of text", RECT{0, 0, 120, 20}, RECT{0, 0, 60, 20}, 0);
  EXPECT_EQ(RGB(255, 0, 0), Pixel(Bitmap, 100, 10));        // right of the text: the brush
  EXPECT_TRUE(HasInk(Bitmap, RECT{0, 0, 60, 20}, White));   // text up to the cut
  EXPECT_EQ(RGB(255, 255, 255), Pixel(Bitmap, 150, 10));    // outside FillRect untouched
}

TEST_F(TextCanvas, EndEllipsisFillsTheCellAndKeepsTheTextInside) {
  Draw(L"A rather long line of text", RECT{0, 0, 120, 20}, RECT{0, 0, 60, 20}, kDrawTextEndEllipsis);
  // The word path fills the whole fill rectangle and shortens the text.
  EXPECT_FALSE(HasInk(Bitmap, RECT{60, 0, 120, 20}, RGB(255, 0, 0)));
  // Here the background is the red brush, so ink means any pixel that is not red.
  EXPECT_TRUE(HasInk(Bitmap, RECT{40, 0, 60, 20}, RGB(255, 0, 0)));  // the dots at the end
}

TEST_F(TextCanvas, CentredAndRightAlignedSingleRuns) {
  Draw(L"ab", RECT{0, 0, 200, 20}, RECT{0, 0, 200, 20}, 1 | daVCenter);
  EXPECT_FALSE(HasInk(Bitmap, RECT{0, 0, 80, 20}, White));
  EXPECT_TRUE(HasInk(Bitmap, RECT{80, 0, 120, 20}, White));
  // A fresh bitmap, or the centred run's ink would be counted in the check of the right-aligned
  // one.
  MakeBitmap(Bitmap, 200, 100, clWhite);
  Draw(L"ab", RECT{0, 0, 200, 20}, RECT{0, 0, 200, 20}, 2);
  EXPECT_TRUE(HasInk(Bitmap, RECT{170, 0, 200, 20}, White));
  EXPECT_FALSE(HasInk(Bitmap, RECT{0, 0, 150, 20}, White));
}

TEST_F(TextCanvas, WrappedBlockIsCentredWhenItFitsAndStartsAtTheTopWhenNot) {
  const wchar_t* text = L"one two three four five six";
  // Without a fill the canvas stays white, so the first inked row is the top of the letters. In
  // 100 pixels of height the block has room to be centred; in the 20 used below it has not, and
  // the top lines must stay visible.
  Draw(text, RECT{0, 0, 60, 100}, RECT{0, 0, 60, 100}, daMultiLineVCenter | kDrawTextNoFill);
  int centredTop = FirstInkRow(Bitmap, RECT{0, 0, 60, 100}, White);
  EXPECT_GT(centredTop, 15);
  MakeBitmap(Bitmap, 200, 100, clWhite);
  Draw(text, RECT{0, 0, 60, 20}, RECT{0, 0, 60, 20}, daMultiLineVCenter | kDrawTextNoFill);
  int shortTop = FirstInkRow(Bitmap, RECT{0, 0, 60, 20}, White);
  EXPECT_GE(shortTop, 0);
  EXPECT_LT(shortTop, 6);
}

TEST_F(TextCanvas, MeasuringDrawsNothingAndAnswersTheNeededHeight) {
  int lineHeight = 0;
  int single = Draw(L"one", RECT{0, 0, 60, 20}, RECT{0, 0, 60, 20}, kDrawTextMeasure, &lineHeight);
  EXPECT_GT(lineHeight, 8);
  EXPECT_EQ(lineHeight, single);
  // The rectangle is 20 pixels high, yet the answer is at least three lines: measuring reports the
  // height needed, not the height given.
  int wrapped = Draw(L"one two three four five six", RECT{0, 0, 60, 20}, RECT{0, 0, 60, 20},
                     daMultiLine | kDrawTextMeasure, &lineHeight);
  EXPECT_GE(wrapped, 3 * lineHeight);
  EXPECT_FALSE(HasInk(Bitmap, RECT{0, 0, 200, 100}, White));
  EXPECT_EQ(0, Draw(L"", RECT{0, 0, 60, 20}, RECT{0, 0, 60, 20}, kDrawTextMeasure, &lineHeight));
}

TEST_F(TextCanvas, TheContextsFontAndColoursComeBack) {
  HGDIOBJ font = GetCurrentObject(DC(), OBJ_FONT);
  // Unusual colours, so that putting back the old values cannot be mistaken for a reset to black
  // and white.
  SetTextColor(DC(), RGB(1, 2, 3));
  SetBkColor(DC(), RGB(4, 5, 6));
  Draw(L"abc", RECT{0, 0, 60, 20}, RECT{0, 0, 60, 20}, kDrawTextFocusRect);
  EXPECT_EQ(font, GetCurrentObject(DC(), OBJ_FONT));
  EXPECT_EQ(RGB(1, 2, 3), GetTextColor(DC()));
  EXPECT_EQ(RGB(4, 5, 6), GetBkColor(DC()));
}

namespace {

// Answers the same area for every point. Its top is 100 rather than 0, so room above has to be
// counted from the area and not from the screen's edge.
void StandInWorkArea(POINT, RECT& r) { r = RECT{0, 100, 800, 600}; }

}  // namespace

TEST(PopupPlacement, FitsToTheWorkAreaAndFlipsAboveOnlyPastItsBottom) {
  SetMonitorWorkAreaLookup(&StandInWorkArea);
  struct Row {
    POINT In;
    POINT Out;
  };
  // The popup is 200 by 120 and the editor 20 high. In the first row 700 + 200 passes 800, so x
  // becomes 800 - 200 = 600; 550 + 120 passes 600, so y becomes 550 - 20 - 120 = 410. In the
  // third, 480 + 120 is exactly 600 and nothing moves.
  const Row rows[] = {
      {{700, 550}, {600, 410}},  // past the right and the bottom: left, and above the editor
      {{-50, 300}, {0, 300}},    // left of the area
      {{10, 480}, {10, 480}},    // ends at the bottom exactly: stays
      {{10, 150}, {10, 150}},    // fits
  };
  for (const Row& row : rows) {
    POINT p = row.In;
    FitPopupToWorkArea(p, 200, 120, 20);
    EXPECT_EQ(row.Out.x, p.x) << row.In.x << "," << row.In.y;
    EXPECT_EQ(row.Out.y, p.y) << row.In.x << "," << row.In.y;
  }
  // Past the bottom but with less room above than below: stays below.
  POINT p{10, 200};
  // 200 + 450 passes the bottom at 600, but above the editor there are just 200 - 20 - 100 = 80
  // pixels against 400 below.
  FitPopupToWorkArea(p, 200, 450, 20);
  EXPECT_EQ(200, p.y);
  // The lookup is global and would otherwise stay in force for later tests. Without it the query
  // must still fill the empty rectangle.
  SetMonitorWorkAreaLookup(nullptr);
  RECT r{};
  GetMonitorWorkArea(POINT{1, 1}, r);
  EXPECT_GT(r.right, r.left);
}

TEST(DrawingHelpers, BitmapsGrowButNeverShrink) {
  TBitmap b;
  b.SetSize(20, 5);
  // Each dimension is handled by itself: the width stays 20 though 10 is asked, and the height
  // grows from 5 to 10.
  EnsureBitmapSize(b, 10, 10);
  EXPECT_EQ(20, b.Width());
  EXPECT_EQ(10, b.Height());
}

TEST(DrawingHelpers, HalftoneBrushPaintsACheckerboardAndShadowEdgesTheDropShadow) {
  TBitmap b;
  MakeBitmap(b, 8, 8, clWhite);
  HDC dc = b.Canvas().Handle();
  // A monochrome pattern brush paints with the context's text and background colours, so both are
  // set before the fill.
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkColor(dc, RGB(255, 255, 255));
  RECT all{0, 0, 8, 8};
  FillRect(dc, &all, GetHalftoneBrush());
  EXPECT_EQ(RGB(0, 0, 0), Pixel(b, 0, 0));
  EXPECT_EQ(RGB(255, 255, 255), Pixel(b, 1, 0));
  EXPECT_EQ(RGB(0, 0, 0), Pixel(b, 1, 1));
  EXPECT_EQ(GetHalftoneBrush(), GetHalftoneBrush());  // cached
  MakeBitmap(b, 20, 20, clWhite);
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  // Right and bottom are exclusive, so the last column and row inside the rectangle are 19, where
  // the strips are probed.
  PaintShadowEdges(b.Canvas().Handle(), RECT{2, 2, 20, 20}, 2, black);
  EXPECT_EQ(RGB(0, 0, 0), Pixel(b, 5, 19));   // bottom strip
  EXPECT_EQ(RGB(0, 0, 0), Pixel(b, 19, 5));   // right strip
  EXPECT_EQ(RGB(255, 255, 255), Pixel(b, 5, 5));
  EXPECT_EQ(static_cast<COLORREF>(CLR_NONE), ColorToImageListColor(clNone));
  EXPECT_EQ(static_cast<COLORREF>(CLR_DEFAULT), ColorToImageListColor(clDefault));
  // A COLORREF keeps red in its lowest byte, so 0x030201 is red 1, green 2, blue 3 and passes
  // through unchanged.
  EXPECT_EQ(RGB(1, 2, 3), ColorToImageListColor(0x030201));
}

// Color on every other pixel of the rectangle and the old pixel on the rest,
// wherever the rectangle starts; also where the target's origin is moved.
TEST(DrawingHelpers, DitherMixesTheColourIntoEveryOtherPixelAtAnyOrigin) {
  struct TCase {
    POINT Corner;
    POINT ViewportOrigin;
  } cases[] = {{{0, 0}, {0, 0}}, {{1, 1}, {0, 0}}, {{1, 0}, {0, 0}}, {{3, 2}, {0, 0}}, {{2, 2}, {1, 0}}};
  for (const TCase& c : cases) {
    TBitmap b;
    MakeBitmap(b, 12, 12, clWhite);
    HDC dc = b.Canvas().Handle();
    POINT oldOrigin{};
    SetViewportOrgEx(dc, c.ViewportOrigin.x, c.ViewportOrigin.y, &oldOrigin);
    DitherRect(dc, RECT{c.Corner.x, c.Corner.y, c.Corner.x + 8, c.Corner.y + 8}, clRed);
    // Put back before the pixels are read, because the loop below works in bitmap coordinates.
    SetViewportOrgEx(dc, oldOrigin.x, oldOrigin.y, nullptr);
    int red = 0, white = 0, other = 0;
    // Drawing adds the viewport origin: the corner (2, 2) under origin (1, 0) lands on bitmap
    // pixel (3, 2).
    const int left = c.Corner.x + c.ViewportOrigin.x, top = c.Corner.y + c.ViewportOrigin.y;
    for (int y = top; y < top + 8; ++y)
      for (int x = left; x < left + 8; ++x) {
        const COLORREF pixel = Pixel(b, x, y);
        if (pixel == RGB(255, 0, 0))
          ++red;
        else if (pixel == RGB(255, 255, 255))
          ++white;
        else
          ++other;
      }
    // The square has 8 * 8 = 64 pixels, so an even dither gives 32 of each colour, whatever the
    // parity of the corner.
    EXPECT_EQ(32, red) << c.Corner.x << "," << c.Corner.y << " moved by " << c.ViewportOrigin.x;
    EXPECT_EQ(32, white) << c.Corner.x << "," << c.Corner.y << " moved by " << c.ViewportOrigin.x;
    EXPECT_EQ(0, other) << c.Corner.x << "," << c.Corner.y << " moved by " << c.ViewportOrigin.x;
  }
}

}  // namespace inplace_test
