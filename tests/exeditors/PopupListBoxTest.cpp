// The drop-down editors' list: a top-level owner-drawn list box with the pop-up frame.
#include "ExEditorsTest.h"
#include "dxPopupListBox.h"
#include "support/RealInput.h"

using namespace tvk;
namespace exeditors_test {
using namespace inplace_test;

namespace {

// Exercises the picture list box through its real window: style bits, item heights, client size,
// mouse selection and painted pixels. The fixture puts it on a form with an image list of two
// pictures, 0 red and 1 blue, and fills it with three items whose objects carry the picture
// indexes 1, -2 and 0, so the middle item has no picture. The tests then compare what Windows
// reports or paints with what the list box answers itself. A property change can recreate the
// window, so a handle fetched earlier must not be reused after one.
struct PopupLists : ::testing::Test {
  std::unique_ptr<TForm> Form{CreateComponent<TForm>(nullptr, kCreateNew)};
  TImageList* Images = nullptr;
  TdxPopupImageListBox* List = nullptr;

  void SetUp() override {
    FailOnException();
    Form->SetBounds(0, 0, 300, 300);
    Images = new TImageList(Form.get());
    Images->SetSize(16, 16);
    TBitmap red, blue;
    MakeBitmap(red, 16, 16, clRed);
    MakeBitmap(blue, 16, 16, clBlue);
    // Fuchsia is the transparent colour and neither picture contains it, so both draw solid and
    // one pixel is enough to recognise them.
    Images->AddMasked(red, clFuchsia);
    Images->AddMasked(blue, clFuchsia);
    List = new TdxPopupImageListBox(Form.get());
    List->SetParent(Form.get());  // the owner of its drawing, as an editor is
    List->SetImages(Images);
    List->Items().AddObject(L"first", PictureIndexObject(1));
    List->Items().AddObject(L"second", PictureIndexObject(-2));
    List->Items().AddObject(L"third", PictureIndexObject(0));
    List->SetBounds(50, 50, 120, 80);
  }
  // The handler belongs to the application, not to the fixture, and would outlive the test if it
  // stayed set.
  void TearDown() override { tvk::Application().OnException = nullptr; }
};

}  // namespace

TEST_F(PopupLists, TheListIsATopLevelToolWindowThatSavesWhatItCoversAndShowsNoHints) {
  HWND list = List->Handle();
  EXPECT_EQ(GetDesktopWindow(), GetAncestor(list, GA_PARENT));
  const LONG ex = GetWindowLongW(list, GWL_EXSTYLE);
  // The mask also holds WS_EX_CLIENTEDGE while the expected value does not, so a sunken edge fails
  // here too.
  EXPECT_EQ(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, ex & (WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_CLIENTEDGE));
  EXPECT_EQ(0, GetWindowLongW(list, GWL_STYLE) & WS_BORDER);
  // Without CS_DBLCLKS a quick second click arrives as another plain button press.
  EXPECT_EQ(static_cast<ULONG_PTR>(CS_SAVEBITS), GetClassLongPtrW(list, GCL_STYLE) & (CS_SAVEBITS | CS_DBLCLKS));
  EXPECT_EQ(3, SendMessageW(list, LB_GETCOUNT, 0, 0));
  EXPECT_NE(0, HintShowAnswer(*List));
}

TEST_F(PopupLists, ItemsAreAsHighAsTheirPictureAndHoldItsIndex) {
  HWND list = List->Handle();
  EXPECT_GE(List->RealItemHeight(), 18);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(List->RealItemHeight(), SendMessageW(list, LB_GETITEMHEIGHT, i, 0));
  EXPECT_EQ(-2, static_cast<int>(SendMessageW(list, LB_GETITEMDATA, 1, 0)));
  List->SetImages(nullptr);  // recreated: the text alone sets the height
  EXPECT_LT(SendMessageW(List->Handle(), LB_GETITEMHEIGHT, 0, 0), 18 + 1);
  EXPECT_EQ(3, SendMessageW(List->Handle(), LB_GETCOUNT, 0, 0));
  EXPECT_EQ(1, List->SelectString(-1, L"sec"));
  EXPECT_EQ(1, List->ItemIndex());
}

TEST_F(PopupLists, TheFrameAndShadowTakeTheirWidthFromTheClientArea) {
  // Taken from the 120 x 80 bounds: a single border costs 2 in each direction, the 3D frame 8, and
  // a shadow 2 more, as 112 x 72 becoming 110 x 70 shows.
  struct Case {
    TdxPopupBorderStyle Border;
    bool Shadow;
    int Width, Height;
  } const cases[] = {{pbSingle, false, 118, 78}, {pbFrame3D, false, 112, 72}, {pbFlat, true, 114, 74},
                     {pbFrame3D, true, 110, 70}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "border " << c.Border << " shadow " << c.Shadow);
    List->SetPopupBorderStyle(c.Border);
    List->SetShadow(c.Shadow);
    RECT client{};
    GetClientRect(List->Handle(), &client);
    EXPECT_EQ(c.Width, client.right);
    EXPECT_EQ(c.Height, client.bottom);
  }
}

TEST_F(PopupLists, TheMouseSelectsTheItemUnderItAndNothingBelowTheItems) {
  testsupport::TUserHand hand;
  HWND list = List->Handle();
  ShowWindow(list, SW_SHOWNOACTIVATE);  // shown as a drop-down shows it, on top
  testsupport::Settle();
  const int h = List->RealItemHeight();
  auto moveTo = [list](int y) {
    POINT p{10, y};
    ClientToScreen(list, &p);
    testsupport::MoveMouseTo(p);
  };
  moveTo(h + h / 2);
  EXPECT_EQ(1, List->ItemIndex());
  moveTo(h / 2);
  EXPECT_EQ(0, List->ItemIndex());
  // Four pixels below the last of the three items: the selection is cleared, not left on the item
  // passed last.
  moveTo(3 * h + 4);
  EXPECT_EQ(-1, List->ItemIndex());
  List->SetHotTrack(false);
  moveTo(h / 2);
  EXPECT_EQ(-1, List->ItemIndex());
}

TEST_F(PopupLists, EachItemPaintsItsPictureAndAMissingPictureLeavesTheBackground) {
  List->SetPopupBorderStyle(pbSingle);
  HWND list = List->Handle();
  TBitmap canvas;
  MakeBitmap(canvas, 118, 78, clWhite);
  // Only the client area is printed, so the canvas has the client size of a single border and its
  // coordinates are those of the items.
  SendMessageW(list, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.Canvas().Handle()), PRF_CLIENT);
  const int h = List->RealItemHeight();
  EXPECT_EQ(RGB(0, 0, 255), Pixel(canvas, 1 + 8, h / 2));          // first: picture 1
  EXPECT_EQ(RGB(255, 0, 0), Pixel(canvas, 1 + 8, 2 * h + h / 2));  // third: picture 0
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), Pixel(canvas, 1 + 8, h + h / 2));
  RECT text{20, h, 118, 2 * h};
  EXPECT_TRUE(HasInk(canvas, text, GetSysColor(COLOR_WINDOW)));  // "second" beside the empty picture place
  // The list box must drop its pointer when the image list dies before it.
  delete Images;
  EXPECT_EQ(nullptr, List->Images());
}

}  // namespace exeditors_test
