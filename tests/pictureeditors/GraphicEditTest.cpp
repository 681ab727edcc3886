// The graphic editor: painting stretched and centred pictures, the value, the
// toolbar's activation and placement, the context menu and the commands.
#include "support/VariantValues.h"
#include "PictureEditorsTest.h"

#include "Clipbrd.h"
#include "Convert.h"
#include "ExtDlgs.h"
#include "Menus.h"
#include "dxExUtils.h"
#include "dxGraphicEdit.h"
#include "Timers.h"
#include "dxPopupToolBar.h"
#include "support/CellHost.h"
#include "support/MenuKey.h"
#include "support/RealInput.h"

#include <filesystem>
#include <functional>
#include <climits>
#include <cstdint>
#include <string>
#include <memory>
#include <utility>
#include <vector>

using namespace tvk;
using picture_test::FillBitmap;
using picture_test::PixelAt;
using picture_test::SameRect;

namespace {

// One case for FitPictureRect: the area offered, the picture's own width and height, and the
// rectangle it must answer.
struct FitRow {
  RECT Area;
  int W, H;
  RECT Expected;
};

class PictureFit : public ::testing::TestWithParam<FitRow> {};

// The answer shares Area's top-left corner and is not centred in it; the scale is set by whichever
// side runs out first, so one side fills the area and the other follows the picture's aspect.
TEST_P(PictureFit, KeepsTheAspectAndTheTopLeftCorner) {
  const FitRow row = GetParam();
  EXPECT_TRUE(SameRect(row.Expected, FitPictureRect(row.Area, row.W, row.H)));
}

// 200 x 100 in a 100 x 100 area is limited by width: the height becomes 100 * 100 / 200 = 50. 50 x
// 100 in an area 100 wide and 50 high is limited by height: the width becomes 25, so right is 10 +
// 25 = 35. 3 x 1 grows to 90 x 30, so small pictures are scaled up. An area or a picture without
// width collapses to the corner. 1000 x INT_MAX at height 300 is far less than one pixel wide,
// hence 0.
INSTANTIATE_TEST_SUITE_P(Rows, PictureFit,
                         ::testing::Values(FitRow{{0, 0, 100, 100}, 200, 100, {0, 0, 100, 50}},
                                           FitRow{{10, 10, 110, 60}, 50, 100, {10, 10, 35, 60}},
                                           FitRow{{0, 0, 90, 30}, 3, 1, {0, 0, 90, 30}},
                                           FitRow{{5, 5, 5, 50}, 10, 10, {5, 5, 5, 5}},
                                           FitRow{{0, 0, 40, 40}, 0, 10, {0, 0, 0, 0}},
                                           // A metafile's size is not bounded: no product wraps.
                                           FitRow{{0, 0, 400, 300}, INT_MAX, INT_MAX, {0, 0, 300, 300}},
                                           FitRow{{0, 0, 400, 300}, 1000, INT_MAX, {0, 0, 0, 300}},
                                           FitRow{{0, 0, 400, 300}, INT_MAX, 1000, {0, 0, 400, 0}}));

// A 200 x 100 picture: its left half green, its right half blue.
void TwoHalves(TPicture& picture) {
  TBitmap& bitmap = picture.Bitmap();
  FillBitmap(bitmap, 200, 100, clBlue);
  // The right edge of a RECT is exclusive, so column 99 is the last green one and column 100 the
  // first blue one; the tests below probe exactly that boundary.
  RECT left{0, 0, 100, 100};
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  FillRect(bitmap.Canvas().Handle(), &left, green);
  DeleteObject(green);
}

// Paints a cell into a 100 x 100 bitmap with no window. The canvas starts black and the background
// brush is white, so a black pixel means untouched, a white one means background, and green or
// blue comes from the picture.
struct PaintFixture : ::testing::Test {
  TPicture Picture;
  TBitmap Cell;
  HBRUSH Background = CreateSolidBrush(RGB(255, 255, 255));
  // Points at Picture and Background rather than holding its own, and keeps its settings between
  // calls to Paint, so a flag set in a test stays on for its later paints.
  TdxGraphicEditViewData View;

  void SetUp() override {
    TwoHalves(Picture);
    FillBitmap(Cell, 100, 100, clBlack);
    View.Picture = &Picture;
    View.Brush = Background;
  }
  // The view only borrows the brush handle; the fixture owns it and frees it once the test has
  // done its last paint.
  void TearDown() override { DeleteObject(Background); }
  void Paint() {
    TdxInplaceGraphicEditClass::Instance().DrawClientArea(Cell.Canvas().Handle(), RECT{0, 0, 100, 100}, View, false);
  }
};

// The 200 x 100 picture fits the cell as 100 x 50, so row 49 is its last row and row 50 the first
// of the background. Column 10 shows source column 20 (green), column 90 source column 180 (blue).
TEST_F(PaintFixture, AStretchedPictureFillsTheTopOfTheCellAndTheRestIsBackground) {
  View.Stretch = true;
  Paint();
  EXPECT_EQ(RGB(0, 255, 0), PixelAt(Cell, 10, 10));
  EXPECT_EQ(RGB(0, 0, 255), PixelAt(Cell, 90, 49));
  EXPECT_EQ(RGB(255, 255, 255), PixelAt(Cell, 50, 50));
  EXPECT_EQ(RGB(255, 255, 255), PixelAt(Cell, 99, 99));
}

// Centred, the picture starts at (100 - 200) / 2 = -50, so cell column 49 shows source column 99
// (green) and column 50 source column 100 (blue).
TEST_F(PaintFixture, ACentredLargerPictureShowsItsMiddleFromMinusFifty) {
  View.Center = true;
  Paint();
  EXPECT_EQ(RGB(0, 255, 0), PixelAt(Cell, 49, 50));
  EXPECT_EQ(RGB(0, 0, 255), PixelAt(Cell, 50, 50));
  View.Center = false;
  Paint();
  // Column 99 showed source column 149 (blue) in the centred paint, so green here also proves that
  // the second paint replaced the first.
  EXPECT_EQ(RGB(0, 255, 0), PixelAt(Cell, 99, 50)) << "natural size starts at the left edge";
}

TEST_F(PaintFixture, AnEmptyPictureOrAZeroSizedCellPaintsOnlyTheBackground) {
  TPicture empty;
  View.Picture = &empty;
  Paint();
  EXPECT_EQ(RGB(255, 255, 255), PixelAt(Cell, 50, 50));
  View.Picture = &Picture;
  // The paint before left the canvas white; it goes back to black so that a cell of no width can
  // be seen to draw nothing, not even background.
  FillBitmap(Cell, 100, 100, clBlack);
  TdxInplaceGraphicEditClass::Instance().DrawClientArea(Cell.Canvas().Handle(), RECT{0, 0, 0, 100}, View, false);
  EXPECT_EQ(RGB(0, 0, 0), PixelAt(Cell, 0, 50));
}

// With CalcHeight set the result comes back in LineHeight and the canvas stays black. An
// unstretched picture reports its natural height of 100; a stretched one reports 0, as its height
// depends on the cell.
TEST_F(PaintFixture, HeightMeasurementDrawsNothing) {
  View.CalcHeight = true;
  Paint();
  EXPECT_EQ(100, View.LineHeight);
  EXPECT_EQ(RGB(0, 0, 0), PixelAt(Cell, 50, 50));
  View.Stretch = true;
  Paint();
  EXPECT_EQ(0, View.LineHeight);
}

// A graphic that records where it is drawn; its width reaches toward the int range's end.
class TDrawRecordingGraphic : public TGraphic {
public:
  TVK_CLASS(TDrawRecordingGraphic, TGraphic)
  int W = 2147483000, H = 40;
  // One rectangle for each Draw call, so a test can check both how often the graphic was drawn and
  // where.
  std::vector<RECT> Drawn;
  // Must be false: a picture that counts as empty gets only the background, and Draw would not be
  // reached.
  bool Empty() const override { return false; }
  int Width() const override { return W; }
  int Height() const override { return H; }
  void SetWidth(int w) override { W = w; }
  void SetHeight(int h) override { H = h; }
  void Draw(TCanvas&, const RECT& rect) override { Drawn.push_back(rect); }
  void LoadFromStream(TStream&) override {}
  void SaveToStream(TStream&) override {}
};

// A graphic 2147483000 wide in a 100-pixel cell, centred or not, the cell at x 0 or far
// right: it is drawn once, its left edge where the cell puts it and its right edge that
// left plus the width, clamped at the int range's end (never wrapped round).
TEST(GraphicEditPaint, AGraphicNearTheIntRangesWidthIsDrawnWithItsEdgesClamped) {
  // The expected edges are 64-bit so that the sums in the table cannot wrap themselves: 1000 +
  // 2147483000 is already past INT_MAX.
  struct Row {
    bool Center;
    int CellLeft;
    int64_t Left, Right;
  };
  constexpr int64_t w = 2147483000;
  // Centred at 1000, the left edge is 1000 + (100 - 2147483000) / 2 = -1073740450 and the right
  // edge 1073742550, both within int. Uncentred at 1000, the right edge would be 2147484000, above
  // 2147483647, so INT_MAX is expected. At 0 the full width still fits.
  const Row rows[] = {{true, 1000, 1000 + (100 - w) / 2, 1000 + (100 - w) / 2 + w},
                      {true, 0, (100 - w) / 2, (100 - w) / 2 + w},
                      {false, 1000, 1000, INT_MAX},
                      {false, 0, 0, w}};
  TBitmap cell;
  FillBitmap(cell, 1200, 100, clBlack);
  HBRUSH background = CreateSolidBrush(RGB(255, 255, 255));
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.Center ? "centred" : "natural") + " at " + std::to_string(row.CellLeft));
    TPicture picture;
    auto owned = std::make_unique<TDrawRecordingGraphic>();
    // Ownership moves into the picture on the next line, so this plain pointer is kept to read
    // Drawn afterwards; it is good only while this round's picture lives.
    TDrawRecordingGraphic* graphic = owned.get();
    picture.SetGraphic(std::move(owned));
    TdxGraphicEditViewData view;
    view.Picture = &picture;
    view.Brush = background;
    view.Center = row.Center;
    TdxInplaceGraphicEditClass::Instance().DrawClientArea(
        cell.Canvas().Handle(), RECT{row.CellLeft, 0, row.CellLeft + 100, 100}, view, false);
    ASSERT_EQ(1u, graphic->Drawn.size());
    const RECT& p = graphic->Drawn[0];
    EXPECT_EQ(row.Left, p.left);
    EXPECT_EQ(row.Right, p.right);
    // Vertically nothing comes near the limit: centred, the 40-high graphic starts at (100 - 40) /
    // 2 = 30 and ends at 70; otherwise it runs from 0 to 40.
    EXPECT_EQ(row.Center ? 30 : 0, p.top);
    EXPECT_EQ(row.Center ? 70 : 40, p.bottom);
  }
  DeleteObject(background);
}

// --- the live editor

void StandInArea(POINT, RECT& r) { r = RECT{0, 0, 1000, 700}; }

// A live editor inside a cell host on a shown form. Host is created with Form as its owner and
// Edit with Host, so the two plain pointers are never deleted here and must not be used once Form
// is gone.
struct GraphicEditFixture : ::testing::Test {
  std::unique_ptr<TForm> Form{CreateComponent<TForm>(nullptr, kCreateNew)};
  tvk_test::TCellHost* Host = nullptr;
  TdxInplaceGraphicEdit* Edit = nullptr;

  void SetUp() override {
    // A fixed work area makes the toolbar's placement independent of the monitor the tests run on;
    // it is set before the form is shown.
    SetMonitorWorkAreaLookup(&StandInArea);
    Form->SetBounds(50, 50, 400, 300);
    Host = new tvk_test::TCellHost(Form.get());
    Host->SetParent(Form.get());
    Host->SetBounds(0, 0, 300, 250);
    Edit = new TdxInplaceGraphicEdit(Host);
    Edit->SetParent(Host);
    Edit->SetBounds(10, 10, 120, 80);
    Host->Editor = Edit;
    Form->Show();
  }
  // These hooks are global and outlive the test. The functions set by the tests capture local
  // variables by reference, so one left in place would reach into a finished test.
  void TearDown() override {
    SetMonitorWorkAreaLookup(nullptr);
    SetPopupMenuShow(nullptr);
    SetFileDialogRunner(nullptr);
  }
  // Goes in as a value, the way a host hands one over: the picture is written to text and the
  // editor reads it back, so the local picture can go when this returns.
  void Load(int w, int h, TColor color) {
    TPicture picture;
    FillBitmap(picture.Bitmap(), w, h, color);
    Edit->SetEditValue(SavePictureToText(&picture));
  }
  // The editor's toolbar starts in menu mode; tests that want the toolbar window itself must
  // switch that off as well as make the layout visible.
  void UseToolbar() {
    Edit->ToolbarLayout().SetIsPopupMenu(false);
    Edit->ToolbarLayout().SetVisible(true);
  }
};

TEST_F(GraphicEditFixture, TheValueLoadsWithoutMarkingTheEditorAndAnswersThePicturesBytes) {
  EXPECT_EQ(Null(), Edit->GetEditValue());
  Edit->SetEditModified(false);
  Load(30, 20, clRed);
  EXPECT_FALSE(Edit->GetEditModified());
  ASSERT_NE(nullptr, Edit->Picture().Graphic());
  EXPECT_EQ(30, Edit->Picture().Width());
  const Variant bytes = Edit->GetEditValue();
  // The picture went in as text but comes back in the form SavePictureToValue gives, which the
  // steps below feed in again.
  EXPECT_EQ(SavePictureToValue(&Edit->Picture()), bytes);
  // The bytes load another editor with the same picture.
  Edit->SetEditValue(Null());
  EXPECT_EQ(nullptr, Edit->Picture().Graphic());
  Edit->SetEditValue(bytes);
  EXPECT_EQ(bytes, Edit->GetEditValue());
  // A host swaps in a picture of its own for the value.
  TPicture other;
  // The handler swaps the pointer, and the value is then read from the empty picture it names:
  // Null, although the editor still holds its own red one.
  Edit->FOnAssignPicture = [&](TObject*, TPicture*& p) { p = &other; };
  EXPECT_EQ(Null(), Edit->GetEditValue());
  // The handler refers to a local picture, and the editor outlives this function, so it is taken
  // off before the test ends.
  Edit->FOnAssignPicture = nullptr;
  Edit->SetEditValue(L"");
  EXPECT_EQ(nullptr, Edit->Picture().Graphic());
}

TEST_F(GraphicEditFixture, CentreStretchAndPicturesChangesMarkALiveEditorModified) {
  Load(30, 20, clRed);
  // The mark is cleared before each change, so each check speaks for one setter alone.
  Edit->SetEditModified(false);
  Edit->SetCenter(false);
  EXPECT_TRUE(Edit->GetEditModified());
  Edit->SetEditModified(false);
  Edit->SetStretch(true);
  EXPECT_TRUE(Edit->GetEditModified());
  Edit->SetEditModified(false);
  Edit->SetGraphicTransparency(gtTransparent);
  // Transparency is applied to the loaded graphic, as the next check shows, but does not count as
  // an edit of the value.
  EXPECT_FALSE(Edit->GetEditModified());
  EXPECT_TRUE(Edit->Picture().Graphic()->Transparent());
}

TEST_F(GraphicEditFixture, WithDoubleClickActivationOnlyADoubleClickShowsTheToolbar) {
  UseToolbar();
  testsupport::TUserHand hand;
  Load(30, 20, clRed);
  ASSERT_TRUE(testsupport::TakeKeyboard(Edit->Handle()));
  EXPECT_FALSE(Edit->PopupToolBar().Visible());
  testsupport::WaitOutDoubleClick();
  testsupport::ClickAt(Edit->ClientToScreen(POINT{5, 5}));
  EXPECT_FALSE(Edit->PopupToolBar().Visible()) << "a single click does not";
  // Without this pause the single click just made, at the same point, could pair with the first
  // click below and the count of clicks would be off.
  testsupport::WaitOutDoubleClick();
  ASSERT_TRUE(testsupport::ClickTwiceQuicklyAt(Edit->ClientToScreen(POINT{5, 5})));
  EXPECT_TRUE(Edit->PopupToolBar().Visible());
  Host->SetFocus();
  EXPECT_FALSE(Edit->PopupToolBar().Visible()) << "leaving the editor hides it";

  // With double-click activation off, taking the focus is enough to show the toolbar; no click is
  // made here.
  Edit->FDblClickActivate = false;
  Edit->SetFocus();
  EXPECT_TRUE(Edit->PopupToolBar().Visible());
  Edit->PopupToolBar().Hide();
}

TEST_F(GraphicEditFixture, AnUnstoredPositionPlacesTheToolbarBesideTheEditorAgain) {
  UseToolbar();
  Load(30, 20, clRed);
  // A stored position is used as it is, in screen coordinates, without regard to where the editor
  // stands.
  Edit->FToolbarPos = POINT{300, 310};
  Edit->ShowPopupToolbar();
  EXPECT_EQ(300, Edit->PopupToolBar().Left());
  EXPECT_EQ(310, Edit->PopupToolBar().Top());

  // Dropping the stored position resets it to the kNoToolbarPos marker, and the next show works
  // out a place from the editor's window: left edges aligned, the toolbar's top at the editor's
  // bottom.
  Edit->SetToolbarPosStored(false);
  EXPECT_EQ(kNoToolbarPos.x, Edit->FToolbarPos.x);
  Edit->ShowPopupToolbar();
  RECT editor;
  GetWindowRect(Edit->Handle(), &editor);
  EXPECT_EQ(editor.left, Edit->PopupToolBar().Left());
  EXPECT_EQ(editor.bottom, Edit->PopupToolBar().Top()) << "the layout's default side is below";
  Edit->PopupToolBar().Hide();
}

// The user asks for the menu with the menu key (it opens at the caret) and
// with a right click (where clicked); then chooses Delete by its key.
TEST_F(GraphicEditFixture, AKeyboardContextMenuOpensAtTheCaretAndItsItemsRunTheCommands) {
  Load(30, 20, clRed);
  std::vector<POINT> points;
  std::vector<WideString> captions;
  // Stands in for showing the menu, so nothing opens and waits for a choice. Positions pile up,
  // one per request, while captions are cleared each time and end as those of the last request;
  // hidden items are left out.
  SetPopupMenuShow([&](TPopupMenu& menu, int x, int y) {
    points.push_back(POINT{x, y});
    captions.clear();
    for (int i = 0; i < menu.Items().Count(); ++i)
      if (menu.Items().Items(i)->Visible()) captions.push_back(menu.Items().Items(i)->Caption());
  });
  testsupport::TUserHand hand;
  ASSERT_TRUE(testsupport::TakeKeyboard(Edit->Handle()));
  CreateCaret(Edit->Handle(), nullptr, 1, 10);
  // The caret is put at x 500, far beyond the 120-wide editor, so the test also covers the limit:
  // the menu is expected at the client width, with the caret's y of 7 kept.
  SetCaretPos(500, 7);
  testsupport::PressKey(VK_APPS);
  testsupport::Settle();
  DestroyCaret();
  const POINT clicked = Edit->ClientToScreen(POINT{40, 30});
  testsupport::ClickAt(clicked, testsupport::TInputButton::Right);
  testsupport::Settle();
  ASSERT_EQ(2u, points.size());
  const POINT caret = Edit->ClientToScreen(POINT{Edit->ClientWidth(), 7});
  EXPECT_EQ(caret.x, points[0].x);
  EXPECT_EQ(caret.y, points[0].y);
  EXPECT_EQ(clicked.x, points[1].x);
  EXPECT_EQ(clicked.y, points[1].y);
  EXPECT_EQ((std::vector<WideString>{L"Cu&t", L"&Copy", L"&Paste", L"&Delete", L"-", L"&Load...", L"&Save To..."}),
            captions);

  // The Delete item, chosen by its key in the menu shown, clears the picture.
  SetPopupMenuShow(nullptr);
  // Prepared before the click, because an open menu runs its own message loop and the test's next
  // lines would not run until it closes.
  testsupport::TMenuKey choose('D');
  // The earlier right click was at this same point; the pause keeps the two from being taken as a
  // double click.
  testsupport::WaitOutDoubleClick();
  testsupport::ClickAt(clicked, testsupport::TInputButton::Right);
  testsupport::Settle();
  EXPECT_TRUE(choose.Pressed());
  EXPECT_EQ(nullptr, Edit->Picture().Graphic());
}

// The open menu as it paints itself, and its items' rectangles in that picture.
struct TShownMenu {
  TBitmap Picture;
  std::vector<RECT> Items;
  std::vector<WideString> Captions;
};

// Must run while the menu is open, since it finds the menu by the system's window class for menus.
// The menu paints itself into the bitmap, so windows lying over it do not matter. If no menu is
// found the loop is skipped and Items stays empty.
void ReadShownMenu(TShownMenu& shown) {
  HWND window = FindWindowW(L"#32768", nullptr);
  auto menu = reinterpret_cast<HMENU>(SendMessageW(window, 0x01E1 /* MN_GETHMENU */, 0, 0));
  RECT client{};
  GetClientRect(window, &client);
  shown.Picture.SetPixelFormat(TPixelFormat::pf32bit);
  shown.Picture.SetSize(client.right, client.bottom);
  SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(shown.Picture.Canvas().Handle()), PRF_CLIENT);
  for (int i = 0; menu && i < GetMenuItemCount(menu); ++i) {
    RECT r{};
    GetMenuItemRect(nullptr, menu, UINT(i), &r);
    // GetMenuItemRect answers in screen coordinates; this turns both corners into the menu
    // window's own, which are those of the picture just taken.
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
    shown.Items.push_back(r);
    wchar_t caption[64]{};
    // Read by position, so that Captions and Items share one index, separators included.
    GetMenuStringW(menu, UINT(i), caption, 63, MF_BYPOSITION);
    shown.Captions.push_back(caption);
  }
}

// The pixels a picture shows whatever lies under it: those that come out
// alike on black and on white.
using TGlyphPixels = std::vector<std::pair<POINT, COLORREF>>;
// Paints the same thing on a black and on a white ground. A pixel left unpainted stays black on
// one and white on the other and is dropped, as is a half-transparent one; only pixels the glyph
// fully covers remain, with positions counted from the ground's top-left corner.
TGlyphPixels OpaquePixels(const std::function<void(TBitmap& ground)>& paint, int width, int height) {
  TBitmap onBlack, onWhite;
  for (auto [ground, color] : {std::pair{&onBlack, clBlack}, std::pair{&onWhite, clWhite}}) {
    ground->SetPixelFormat(TPixelFormat::pf32bit);
    ground->SetSize(width, height);
    ground->Canvas().Brush().SetColor(color);
    ground->Canvas().FillRect(RECT{0, 0, width, height});
    paint(*ground);
  }
  TGlyphPixels pixels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (PixelAt(onBlack, x, y) == PixelAt(onWhite, x, y)) pixels.push_back({POINT{x, y}, PixelAt(onBlack, x, y)});
  return pixels;
}

// Whether Glyph shows somewhere in Row of Picture.
bool RowShowsGlyph(TBitmap& picture, const RECT& row, const TGlyphPixels& glyph) {
  // Tries the glyph's origin at every point of the row and stops at the first full match. Pixels
  // beyond the picture count as a mismatch before they are read. An empty glyph would match at
  // once, so callers check its size first.
  for (int top = row.top; top < row.bottom; ++top)
    for (int left = row.left; left < row.right; ++left) {
      bool all = true;
      for (const auto& [at, color] : glyph)
        if (left + at.x >= picture.Width() || top + at.y >= picture.Height() ||
            PixelAt(picture, left + at.x, top + at.y) != color) {
          all = false;
          break;
        }
      if (all) return true;
    }
  return false;
}

// What a real right-click on the cell shows: each command beside the
// toolbar's glyph, the custom command beside the layout's own.
TEST_F(GraphicEditFixture, TheMenuOfARightClickShowsTheToolbarGlyphsAndTheCustomGlyph) {
  testsupport::TUserHand hand;
  Load(30, 20, clRed);
  TdxPopupToolBarWindow& layout = Edit->ToolbarLayout();
  layout.SetButtons(layout.Buttons() | PopupToolBarButtonBit(ptbCustom));
  layout.SetCustomButtonCaption(L"Mine");
  TBitmap glyph;
  FillBitmap(glyph, 12, 12, TColor(0x008080));  // olive, the bottom-left pixel: the transparent colour
  glyph.Canvas().Brush().SetColor(clLime);
  glyph.Canvas().FillRect(RECT{4, 4, 8, 8});
  layout.SetCustomButtonGlyph(&glyph);
  TShownMenu shown;
  TTimer reader(nullptr);
  reader.SetInterval(100);
  // The open menu holds up the test inside the click, but its message loop still delivers timer
  // messages, so the menu is read from here. Ticks before it appears do nothing; then the timer is
  // stopped so that it is read once, and EndMenu, after the reading, lets the click return.
  reader.SetOnTimer([&](TObject*) {
    if (!FindWindowW(L"#32768", nullptr)) return;
    reader.SetEnabled(false);
    ReadShownMenu(shown);
    EndMenu();
  });
  SetForegroundWindow(Form->Handle());
  testsupport::ClickAt(Edit->ClientToScreen(POINT{20, 20}), testsupport::TInputButton::Right);
  // Stops the timer also when no menu ever came up.
  reader.SetEnabled(false);
  // Stops the test here if rows are missing, as the code below indexes up to row 8.
  ASSERT_EQ(9u, shown.Items.size()) << "six commands, two separators and the custom one";
  TImageList& images = GetToolbarImages();
  // The commands a picture enables (Paste follows the clipboard, and a
  // disabled item's glyph is drawn faded).
  for (int button : {ptbCut, ptbCopy, ptbDelete, ptbLoad, ptbSave}) {
    // The menu follows the button order but has a separator after Delete, so Load and Save sit one
    // row further down than their button numbers; the same number picks the image in the toolbar's
    // list.
    const std::size_t row = std::size_t(button < ptbLoad ? button : button + 1);
    SCOPED_TRACE(UTF8Encode(shown.Captions[row]));
    const TGlyphPixels expected = OpaquePixels(
        [&](TBitmap& ground) { images.Draw(ground.Canvas(), 0, 0, button); }, images.Width(), images.Height());
    ASSERT_GT(expected.size(), 10u);
    EXPECT_TRUE(RowShowsGlyph(shown.Picture, shown.Items[row], expected));
  }
  EXPECT_EQ(L"Mine", shown.Captions[8]);
  const TGlyphPixels custom = OpaquePixels(
      [&](TBitmap& ground) {
        glyph.SetTransparent(true);
        glyph.Draw(ground.Canvas(), RECT{0, 0, 12, 12});
      },
      12, 12);
  // Of the 12 x 12 glyph only the lime square from 4 up to 8 is left: 4 * 4 = 16 pixels.
  EXPECT_EQ(16u, custom.size()) << "the custom glyph without its transparent colour";
  EXPECT_TRUE(RowShowsGlyph(shown.Picture, shown.Items[8], custom));
}

TEST_F(GraphicEditFixture, ALockedEditorChangesNothingButStillCopies) {
  Load(30, 20, clRed);
  // The host's refusal is what locks the editor; the editor itself is not set to anything.
  Host->EditModify = false;
  // Emptied first, so that a picture found there later can only have come from the cut.
  Clipboard().Clear();
  bool dialogShown = false;
  // Would accept any dialog and note it, so an attempt to load shows up in dialogShown.
  SetFileDialogRunner([&](TFileDialogRequest&) { return dialogShown = true; });
  Edit->ClearPicture();
  Edit->CutToClipboard();
  Edit->LoadFromFile();
  ASSERT_NE(nullptr, Edit->Picture().Graphic());
  EXPECT_FALSE(dialogShown);
  EXPECT_TRUE(Clipboard().HasFormat(PictureClipFormat())) << "cut copies even when it may not clear";
  // A 7 x 7 picture on the clipboard gives the paste something to take; a width still at 30 shows
  // that it was refused.
  TPicture other;
  FillBitmap(other.Bitmap(), 7, 7, clBlue);
  Clipboard().Assign(other);
  Edit->PasteFromClipboard();
  EXPECT_EQ(30, Edit->Picture().Width());
  Clipboard().Clear();
}

TEST_F(GraphicEditFixture, CopyAndPasteCarryThePicture) {
  // Red and blue differ (10 and 30), so a swap of channels on the way through the clipboard would
  // show.
  Load(9, 4, RGB(10, 200, 30));
  Edit->CopyToClipboard();
  Edit->ClearPicture();
  ASSERT_EQ(nullptr, Edit->Picture().Graphic());
  Edit->PasteFromClipboard();
  auto* bitmap = dynamic_cast<TBitmap*>(Edit->Picture().Graphic());
  ASSERT_NE(nullptr, bitmap);
  EXPECT_EQ(9, bitmap->Width());
  EXPECT_EQ(RGB(10, 200, 30), PixelAt(*bitmap, 2, 2));
  Clipboard().Clear();
}

TEST_F(GraphicEditFixture, SaveAndLoadGoThroughTheFileDialogs) {
  Load(6, 5, clRed);
  const std::filesystem::path file = std::filesystem::temp_directory_path() / L"graphic_edit_test.bmp";
  std::vector<TFileDialogRequest> requests;
  SetFileDialogRunner([&](TFileDialogRequest& request) {
    // Copied before the file name is filled in, so each entry holds what the editor asked for.
    // Both dialogs are answered with the same file, which makes the load read back what the save
    // wrote.
    requests.push_back(request);
    request.FileName = file.wstring();
    return true;
  });
  Edit->SaveToFile();
  Edit->ClearPicture();
  Edit->LoadFromFile();
  ASSERT_EQ(2u, requests.size());
  EXPECT_TRUE(requests[0].Save);
  EXPECT_EQ(L"bmp", requests[0].DefaultExt);
  EXPECT_EQ(L"Bitmaps (*.bmp)|*.bmp", requests[0].Filter);
  EXPECT_FALSE(requests[1].Save);
  ASSERT_NE(nullptr, Edit->Picture().Graphic());
  EXPECT_EQ(6, Edit->Picture().Width());
  std::filesystem::remove(file);

  // A file the picture cannot read raises and keeps the picture.
  Edit->FCustomFilter = L"Anything|*.*";
  SetFileDialogRunner([&](TFileDialogRequest& request) {
    EXPECT_EQ(L"Anything|*.*", request.Filter);
    request.FileName = L"missing.unknownext";
    return true;
  });
  EXPECT_THROW(Edit->LoadFromFile(), EInvalidGraphic);
  EXPECT_EQ(6, Edit->Picture().Width());
}

// The setting is made on the layout but read through PopupToolBar(), so the test fails if the
// change is not passed on.
TEST_F(GraphicEditFixture, TheLayoutsMenuSettingReachesTheEditorsToolbar) {
  EXPECT_TRUE(Edit->PopupToolBar().IsPopupMenu());
  Edit->ToolbarLayout().SetIsPopupMenu(false);
  EXPECT_FALSE(Edit->PopupToolBar().IsPopupMenu());
}

}  // namespace
