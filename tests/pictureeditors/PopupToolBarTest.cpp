// The floating picture toolbar: layouts, placement on the work area, button
// states from the picture, the editor and the clipboard, the clipboard-viewer
// chain, the close flag and its buttons' hints.
#include "PictureEditorsTest.h"

#include "Application.h"
#include "Clipbrd.h"
#include "Panels.h"
#include "dxPopupToolBar.h"
#include "dxUtils.h"
#include "support/HintMouse.h"
#include "support/DoubleClickWatch.h"
#include "support/RealInput.h"

#include <memory>
#include <vector>

using namespace tvk;
using picture_test::FillBitmap;

namespace {

// Gives each test a form holding a 100 x 20 editor panel and a toolbar made for that panel, then
// drives the toolbar through its public calls and through window messages. Layout tests read sizes
// straight after the setters. Tests with real mouse input first bring the form to the front and
// allow the bar to show. The work area lookup and the clipboard outlive a single test, so tests
// set the state they need before checking. Only the form is held by a smart pointer; the fixture
// itself deletes neither the panel nor the bar.
struct ToolBarFixture : ::testing::Test {
  std::unique_ptr<TForm> Form{CreateComponent<TForm>(nullptr, kCreateNew)};
  TPanel* Editor = nullptr;
  TdxPopupToolBar* Bar = nullptr;

  void SetUp() override {
    Form->SetBounds(0, 0, 300, 200);
    Editor = new TPanel(Form.get());
    Editor->SetParent(Form.get());
    Editor->SetBounds(10, 10, 100, 20);
    Bar = new TdxPopupToolBar(Editor);
  }
  void TearDown() override { SetMonitorWorkAreaLookup(nullptr); }

  // Shows the bar as a row over the form brought to the front, its buttons'
  // clicks reported into Clicks; answers whether the form came to the front.
  bool ShowReportingInto(std::vector<TdxPopupToolBarButton>& clicks) {
    Bar->SetToolBarAlignment(ptaTop);
    // The handler keeps a reference to the caller's vector, so the vector must live as long as
    // clicks can still arrive; callers hide the bar before they return.
    Bar->OnButtonClick = [&clicks](TObject*, TdxPopupToolBarButton b) { clicks.push_back(b); };
    Form->Show();
    // Gives up before the bar is shown, so callers assert the answer before aiming the mouse at a
    // button.
    if (!hint_test::BringToFront(Form->Handle())) return false;
    Bar->SetCanShow(true);
    Bar->Show();
    return true;
  }
  // A point on Button, on the screen.
  POINT OnButton(TdxPopupToolBarButton button) {
    const TSpeedButton& b = Bar->Button(button);
    // Left and Top count from the bar's client area, so the point five pixels inside the button's
    // corner still has to be turned into screen coordinates.
    return Bar->ClientToScreen(POINT{b.Left() + 5, b.Top() + 5});
  }

  RECT ClientOf() {
    RECT r;
    GetClientRect(Bar->Handle(), &r);
    return r;
  }
};

TEST_F(ToolBarFixture, ARowOfUncaptionedButtonsAtTheTop) {
  // Two buttons of 23 pixels give the width 46. Save starts at 23, right after Copy, because the
  // hidden buttons between them take no room.
  Bar->SetToolBarButtons(PopupToolBarButtonBit(ptbCopy) | PopupToolBarButtonBit(ptbSave));
  Bar->SetToolBarAlignment(ptaTop);
  const RECT client = ClientOf();
  EXPECT_EQ(46, client.right);
  EXPECT_EQ(22, client.bottom);
  EXPECT_EQ(0, Bar->Button(ptbCopy).Left());
  EXPECT_EQ(23, Bar->Button(ptbSave).Left());
  EXPECT_EQ(23, Bar->Button(ptbSave).Width());
  EXPECT_TRUE(Bar->Button(ptbCopy).Caption().empty());
  EXPECT_TRUE(Bar->Button(ptbCopy).Visible());
  EXPECT_FALSE(Bar->Button(ptbCut).Visible());
  EXPECT_FALSE(Bar->Button(ptbCustom).Visible());
}

TEST_F(ToolBarFixture, ACaptionedColumnIsAsWideAsTheWidestCaptionPlusAButton) {
  // Passing through ptaLeft makes ptaRight a real change whatever alignment the bar started with.
  Bar->SetToolBarAlignment(ptaLeft);
  Bar->SetToolBarAlignment(ptaRight);
  const RECT client = ClientOf();
  HDC dc = GetDC(nullptr);
  // Measures with the bar's own font, so the expected sizes hold on any system font setting. The
  // old font goes back before the DC is released.
  HGDIOBJ old = SelectObject(dc, Bar->Font().Handle());
  int widest = 0;
  SIZE wg{};
  GetTextExtentPoint32W(dc, L"Wg", 2, &wg);
  for (int i = ptbCut; i <= ptbSave; ++i) {
    const WideString& caption = PopupToolBarCaption(TdxPopupToolBarButton(i));
    SIZE size{};
    // This call measures every character as it stands, so an & in a caption adds to its width.
    GetTextExtentPoint32W(dc, caption.c_str(), int(caption.size()), &size);
    widest = std::max(widest, int(size.cx));
  }
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  // A row is the text height plus 9 but at least 22: text 13 high gives 22, text 16 high gives 25.
  // With h = 22 and a widest caption of 60 the column is 22 + 1 + 60 = 83 wide.
  const int h = std::max(22, int(wg.cy) + 9);
  EXPECT_EQ(L"&Save To...", Bar->Button(ptbSave).Caption());
  EXPECT_EQ(h + 1 + widest, client.right);
  EXPECT_EQ(6 * h, client.bottom);
  for (int i = ptbCut; i <= ptbSave; ++i) {
    EXPECT_EQ(0, Bar->Button(TdxPopupToolBarButton(i)).Left());
    EXPECT_EQ(i * h, Bar->Button(TdxPopupToolBarButton(i)).Top());
    EXPECT_EQ(client.right, Bar->Button(TdxPopupToolBarButton(i)).Width());
  }
}

// Answers the same rectangle for every point, so the expected corners don't depend on the monitors
// of the machine.
void StandInWorkArea(POINT, RECT& r) { r = RECT{0, 0, 800, 600}; }

// The bar's size depends on the font, so a row states its corner relative to that size: A = 750
// with B = -1 means the bar's right edge touches x = 750.
struct PlacementRow {
  TdxPopupToolBarAlignment Alignment;
  POINT EditorCorner;
  // The expected corner, from the toolbar's size W x H: X = a + b * W, Y = c + d * H.
  int A, B, C, D;
};

class ToolBarPlacement : public ToolBarFixture, public ::testing::WithParamInterface<PlacementRow> {};

// The editor is 100 x 20 on an 800 x 600 work area.
TEST_P(ToolBarPlacement, BesideTheEditorWithinTheWorkArea) {
  const PlacementRow row = GetParam();
  SetMonitorWorkAreaLookup(&StandInWorkArea);
  Bar->SetToolBarAlignment(row.Alignment);
  // Lays the buttons out first, so that the size read next is the one CalcPosition places.
  Bar->RefreshButtons();
  const int w = Bar->Width(), h = Bar->Height();
  Bar->CalcPosition(row.EditorCorner);
  EXPECT_EQ(row.A + row.B * w, Bar->Left());
  EXPECT_EQ(row.C + row.D * h, Bar->Top());
}

// Right of an editor at 100 is 100 + 100 = 200. Below one at 590 would start at 610, past 600, so
// the bar ends at 590 instead. Below one at x = 790 it would run past 800, so its right edge is
// pulled back to 800.
INSTANTIATE_TEST_SUITE_P(
    Sides, ToolBarPlacement,
    ::testing::Values(PlacementRow{ptaRight, {100, 100}, 200, 0, 100, 0},     // right of the editor
                      PlacementRow{ptaRight, {750, 100}, 750, -1, 100, 0},    // no room right: at its left
                      PlacementRow{ptaLeft, {300, 100}, 300, -1, 100, 0},     // left of the editor
                      PlacementRow{ptaLeft, {10, 100}, 110, 0, 100, 0},       // no room left: at its right
                      PlacementRow{ptaBottom, {100, 100}, 100, 0, 120, 0},    // below
                      PlacementRow{ptaBottom, {100, 590}, 100, 0, 590, -1},   // no room below: above
                      PlacementRow{ptaTop, {100, 5}, 100, 0, 25, 0},          // no room above: below
                      PlacementRow{ptaBottom, {790, 100}, 800, -1, 120, 0})); // pulled onto the work area

// Three inputs, then the six expected states. Cut and Delete need a picture and an editor that may
// be changed, Copy and Save just a picture, Load just an editor that may be changed, and Paste a
// picture on the clipboard as well as such an editor.
struct StateRow {
  bool Empty, ReadOnly, OnClipboard;
  bool Cut, Copy, Paste, Delete, Load, Save;
};

class ToolBarStates : public ToolBarFixture, public ::testing::WithParamInterface<StateRow> {};

TEST_P(ToolBarStates, FollowThePictureTheEditorAndTheClipboard) {
  const StateRow row = GetParam();
  // The clipboard is shared by the whole system, so both branches set it rather than trust what an
  // earlier row left.
  if (row.OnClipboard) {
    TPicture picture;
    FillBitmap(picture.Bitmap(), 4, 4, clRed);
    Clipboard().Assign(picture);
  } else {
    Clipboard().Clear();
  }
  Bar->SetIsEmpty(row.Empty);
  Bar->SetIsReadOnly(row.ReadOnly);
  Bar->UpdateButtonStates();
  EXPECT_EQ(row.Cut, Bar->Button(ptbCut).Enabled());
  EXPECT_EQ(row.Copy, Bar->Button(ptbCopy).Enabled());
  EXPECT_EQ(row.Paste, Bar->Button(ptbPaste).Enabled());
  EXPECT_EQ(row.Delete, Bar->Button(ptbDelete).Enabled());
  EXPECT_EQ(row.Load, Bar->Button(ptbLoad).Enabled());
  EXPECT_EQ(row.Save, Bar->Button(ptbSave).Enabled());
}

INSTANTIATE_TEST_SUITE_P(Rows, ToolBarStates,
                         ::testing::Values(StateRow{false, false, true, true, true, true, true, true, true},
                                           StateRow{true, false, false, false, false, false, false, true, false},
                                           StateRow{false, true, true, false, true, false, false, false, true},
                                           StateRow{true, true, true, false, false, false, false, false, false}));

TEST_F(ToolBarFixture, APictureCopiedElsewhereEnablesPasteThroughTheViewerChainUnlessReadOnly) {
  // Creating the window is what joins it to the viewer chain.
  Bar->HandleNeeded();
  EXPECT_TRUE(Bar->Chained());
  Clipboard().Clear();
  // Handles any notice of the clearing that is still queued, so it cannot arrive later and blur
  // the check after the picture is assigned.
  Application().ProcessMessages();
  Bar->UpdateButtonStates();
  ASSERT_FALSE(Bar->Button(ptbPaste).Enabled());

  // Another program puts a picture on the clipboard: the chain tells the toolbar.
  TPicture picture;
  FillBitmap(picture.Bitmap(), 4, 4, clBlue);
  Clipboard().Assign(picture);
  // Sent, not posted, so it is handled before the next line. UpdateButtonStates is not called
  // here: the message alone must refresh Paste.
  SendMessageW(Bar->Handle(), WM_DRAWCLIPBOARD, 0, 0);
  EXPECT_TRUE(Bar->Button(ptbPaste).Enabled());

  Bar->SetIsReadOnly(true);
  SendMessageW(Bar->Handle(), WM_DRAWCLIPBOARD, 0, 0);
  EXPECT_FALSE(Bar->Button(ptbPaste).Enabled());
  Clipboard().Clear();
}

TEST_F(ToolBarFixture, LeavesTheViewerChainWhenItsWindowGoes) {
  HWND wnd = Bar->Handle();
  // GetClipboardViewer answers the first window of the chain, which is the one that joined last.
  EXPECT_EQ(wnd, GetClipboardViewer());
  Bar->DestroyHandle();
  EXPECT_FALSE(Bar->Chained());
  EXPECT_NE(wnd, GetClipboardViewer());
  Bar->HandleNeeded();
  EXPECT_TRUE(Bar->Chained());
}

// The user's close stands in as a WM_CLOSE sent by hand, and the activation
// answer is asked with a WM_MOUSEACTIVATE sent by hand.
TEST_F(ToolBarFixture, ClosedByTheUserItStaysHiddenUntilTheFlagIsCleared) {
  // Without SetCanShow(true) a Show leaves the bar hidden, and that is no user's close.
  Bar->Show();
  EXPECT_FALSE(Bar->Visible()) << "shown only once the editor allows it";
  Bar->SetCanShow(true);
  Bar->Show();
  ASSERT_TRUE(Bar->Visible());
  SendMessageW(Bar->Handle(), WM_CLOSE, 0, 0);
  EXPECT_FALSE(Bar->Visible());
  EXPECT_TRUE(Bar->FlagHide());
  Bar->Show();
  EXPECT_FALSE(Bar->Visible());
  Bar->SetFlagHide(false);
  Bar->Show();
  EXPECT_TRUE(Bar->Visible());
  // MA_NOACTIVATE keeps the form active yet lets the mouse message through, so the button still
  // gets its click.
  EXPECT_EQ(MA_NOACTIVATE, SendMessageW(Bar->Handle(), WM_MOUSEACTIVATE, WPARAM(Form->Handle()),
                                        MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)));
  Bar->Hide();
}

TEST_F(ToolBarFixture, AClickOnAButtonReportsItsOrdinal) {
  std::vector<TdxPopupToolBarButton> clicks;
  testsupport::TUserHand hand;
  ASSERT_TRUE(ShowReportingInto(clicks));
  testsupport::ClickAt(OnButton(ptbLoad));
  EXPECT_EQ(std::vector<TdxPopupToolBarButton>{ptbLoad}, clicks);
  Bar->Hide();
}

// Its buttons have no use for a double click: the user's quick second click
// on one is a click of its own.
TEST_F(ToolBarFixture, AQuickSecondClickOnAButtonReportsItAgain) {
  std::vector<TdxPopupToolBarButton> clicks;
  testsupport::TUserHand hand;
  ASSERT_TRUE(ShowReportingInto(clicks));
  const POINT onLoad = OnButton(ptbLoad);
  ASSERT_TRUE(testsupport::ClickTwiceQuicklyAt(onLoad, onLoad)) << "the system made the second press a double click";
  // The extra parentheses keep the macro from splitting the braced list at its comma.
  EXPECT_EQ((std::vector<TdxPopupToolBarButton>{ptbLoad, ptbLoad}), clicks);
  Bar->Hide();
}

TEST_F(ToolBarFixture, ItsButtonsShowTheirHintsUnderTheMouseWhileItNeverActivates) {
  hint_test::TestHintPauses pauses(30, 10);
  Form->Show();
  ASSERT_TRUE(hint_test::BringToFront(Form->Handle()));
  Bar->SetToolBarAlignment(ptaTop);
  Bar->SetCanShow(true);
  Bar->Show();
  // Two buttons in turn, so the hint has to change as the mouse moves from one to the other.
  for (TdxPopupToolBarButton b : {ptbLoad, ptbSave}) {
    TSpeedButton& button = Bar->Button(b);
    SCOPED_TRACE(button.Caption());
    // An empty hint would make the comparison below pass with no hint shown.
    ASSERT_FALSE(GetShortHint(button.Hint()).empty());
    hint_test::MoveMouseOnto(button, POINT{button.Width() / 2, button.Height() / 2});
    EXPECT_EQ(GetShortHint(button.Hint()), hint_test::WaitForHint());
    EXPECT_EQ(Form->Handle(), GetActiveWindow()) << "the editor's form stays the active one";
  }
  Bar->Hide();
}

TEST(ToolBarImages, SixGlyphsOfSixteenPixelsMadeOnFirstUse) {
  TImageList& images = GetToolbarImages();
  EXPECT_TRUE(ToolbarImagesCreated());
  EXPECT_EQ(16, images.Width());
  EXPECT_EQ(16, images.Height());
  EXPECT_EQ(6, images.Count());
  // Comes last because the checks above still read through the reference to the list.
  FreeToolbarImages();
  EXPECT_FALSE(ToolbarImagesCreated());
}

TEST(ToolBarSettings, AssignCopiesEverySettingAndTheGlyph) {
  TdxPopupToolBarWindow source(nullptr), copy(nullptr);
  source.SetAlignment(ptaLeft);
  source.SetButtons(PopupToolBarButtonBit(ptbCustom));
  source.SetCustomButtonCaption(L"Scan");
  // The glyph is filled without being set first, so the getter has to answer a bitmap on a fresh
  // object.
  FillBitmap(*source.CustomButtonGlyph(), 5, 3, clGreen);
  source.SetIsPopupMenu(false);
  source.SetShowCaptions(false);
  source.SetVisible(false);
  copy.Assign(source);
  EXPECT_EQ(ptaLeft, copy.Alignment());
  EXPECT_EQ(PopupToolBarButtonBit(ptbCustom), copy.Buttons());
  EXPECT_EQ(L"Scan", copy.CustomButtonCaption());
  EXPECT_EQ(5, copy.CustomButtonGlyph()->Width());
  EXPECT_FALSE(copy.IsPopupMenu());
  EXPECT_FALSE(copy.ShowCaptions());
  EXPECT_FALSE(copy.Visible());
  // Setting null removes the copy's glyph, which HasCustomButtonGlyph tells without asking for the
  // bitmap.
  copy.SetCustomButtonGlyph(nullptr);
  EXPECT_FALSE(copy.HasCustomButtonGlyph());
}

}  // namespace
