// The blob editor: kind glyphs in the cell, the ellipsis of OLE values, the
// pop-up's remembered size, read-only and saving, and typing into the pop-up.
#include "PictureEditorsTest.h"

#include "Application.h"
#include "dxBlobEdit.h"
#include "support/CellHost.h"
#include "support/FreedObjectWatch.h"
#include "support/RealInput.h"

#include <memory>
#include <utility>

using namespace tvk;
using picture_test::FillBitmap;
using picture_test::PixelAt;

namespace {

void BlobEditWorkArea(POINT, RECT& r) { r = RECT{0, 0, 1000, 700}; }

struct BlobEditFixture : ::testing::Test {
  std::unique_ptr<TForm> Form{CreateComponent<TForm>(nullptr, kCreateNew)};
  tvk_test::TCellHost* Host = nullptr;
  TdxInplaceBlobEdit* Edit = nullptr;

  void SetUp() override {
    Application().ProcessMessages();
    SetMonitorWorkAreaLookup(&BlobEditWorkArea);
    Form->SetBounds(30, 30, 400, 300);
    Host = new tvk_test::TCellHost(Form.get());
    Host->SetParent(Form.get());
    Host->SetBounds(0, 0, 300, 250);
    Edit = new TdxInplaceBlobEdit(Host);
    Edit->SetParent(Host);
    Edit->SetBounds(10, 10, 120, 20);
    Host->Editor = Edit;
    Form->Show();
  }
  void TearDown() override {
    if (Edit->Popup()) Edit->Popup()->HidePopup(false);
    SetMonitorWorkAreaLookup(nullptr);
  }
  bool PopupShowing() { return Edit->Popup() && Edit->Popup()->HandleAllocated() && IsWindowVisible(Edit->Popup()->Handle()); }
};

// Paints a 60 x 40 cell of the editor's class onto white.
void PaintCell(TdxInplaceBlobEdit& edit, TBitmap& cell) {
  FillBitmap(cell, 60, 40, clWhite);
  auto vd = edit.CreateViewData(false);
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  vd->Brush = white;
  vd->Transparent = false;
  edit.EditClass().DrawClientArea(cell.Canvas().Handle(), RECT{0, 0, 60, 40}, *vd, false);
  DeleteObject(white);
}

// Glyph Index of the blob list centred in a 60 x 40 cell on white.
void ReferenceGlyph(int index, TBitmap& cell) {
  FillBitmap(cell, 60, 40, clWhite);
  TImageList& images = GetBlobGlyphImages();
  DrawImageListItem(cell.Canvas().Handle(), (60 - images.Width()) / 2, (40 - images.Height()) / 2, index, images);
}

bool SamePixels(TBitmap& a, TBitmap& b) {
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x)
      if (PixelAt(a, x, y) != PixelAt(b, x, y)) return false;
  return true;
}

TEST_F(BlobEditFixture, AnEmptyMemoShowsGlyphTwoAndAFilledOneGlyphThreeCentred) {
  TBitmap cell, empty, filled;
  ReferenceGlyph(2, empty);
  ReferenceGlyph(3, filled);
  ASSERT_FALSE(SamePixels(empty, filled));
  PaintCell(*Edit, cell);
  EXPECT_TRUE(SamePixels(empty, cell));
  Edit->SetEditValue(L"some text");
  PaintCell(*Edit, cell);
  EXPECT_TRUE(SamePixels(filled, cell));
}

TEST_F(BlobEditFixture, AnOleValueHasAnEllipsisButtonThatFiresTheEventsAndOpensNothing) {
  Edit->SetBlobEditKind(bekOle);
  auto vd = Edit->CreateViewData(false);
  auto& dd = static_cast<TdxDropDownEditViewData&>(*vd);
  TdxInplaceBlobEditClass::Instance().CalcButtonsInfo(dd);
  ASSERT_EQ(1, dd.ButtonCount);
  EXPECT_EQ(bkEllipsis, dd.Buttons[0].Kind);
  int clicks = 0, dropDowns = 0;
  Edit->FOnEditButtonClick = [&](TObject*) { ++clicks; };
  Edit->FOnDropDown = [&](TObject*) { ++dropDowns; };
  Edit->DropDown();
  EXPECT_EQ(1, clicks);
  EXPECT_EQ(1, dropDowns);
  EXPECT_EQ(nullptr, Edit->Popup());
}

TEST_F(BlobEditFixture, TheUsersPopupSizeIsUsedAtTheNextOpening) {
  int saves = 0;
  Edit->FOnSavePopupSize = [&](TObject*) { ++saves; };
  // The pop-up is hidden again after the test: that hiding counts into nothing.
  TFinally forget([this] { Edit->FOnSavePopupSize = nullptr; });
  Edit->DropDown();
  ASSERT_TRUE(PopupShowing());
  EXPECT_EQ(200, Edit->Popup()->Width());
  EXPECT_EQ(140, Edit->Popup()->Height());
  Edit->Popup()->SetBounds(Edit->Popup()->Left(), Edit->Popup()->Top(), 300, 200);
  Edit->Popup()->HidePopup(false);
  EXPECT_EQ(1, saves);
  EXPECT_EQ(300, Edit->FPopupWidth);
  Application().ProcessMessages();  // the pop-up's closing notice
  Edit->DropDown();
  ASSERT_TRUE(PopupShowing());
  EXPECT_EQ(300, Edit->Popup()->Width());
  EXPECT_EQ(200, Edit->Popup()->Height());
}

TEST_F(BlobEditFixture, OkStoresTheMemoAndMarksTheEditorAndCancelKeepsTheValue) {
  Edit->SetEditValue(L"old");
  Edit->SetEditModified(false);
  testsupport::TUserHand hand;
  Edit->DropDown();
  ASSERT_TRUE(testsupport::TakeKeyboard(Edit->Popup()->Handle()));
  testsupport::TypeText(L"!");
  Edit->Popup()->ClosePopup(bebCancel);
  EXPECT_EQ(L"old", Edit->BlobData());
  EXPECT_FALSE(Edit->GetEditModified());

  Application().ProcessMessages();  // the pop-up's closing notice
  Edit->DropDown();
  ASSERT_TRUE(testsupport::TakeKeyboard(Edit->Popup()->Handle()));
  testsupport::TypeText(L"!");
  Edit->Popup()->ClosePopup(bebOK);
  EXPECT_NE(L"old", Edit->BlobData());
  EXPECT_NE(WideString::npos, Edit->BlobData().find(L'!'));
  EXPECT_TRUE(Edit->GetEditModified());
}

TEST_F(BlobEditFixture, AReadOnlyCellOpensWithOnlyClose) {
  Edit->SetReadOnly(true);
  Edit->DropDown();
  ASSERT_TRUE(PopupShowing());
  EXPECT_EQ(BlobButtonBit(bebClose), Edit->Popup()->Buttons());
}

// Typing into the cell changes nothing; a character the cell is sent by hand
// while its empty pop-up has the focus (one typed ahead of the focus) goes on
// to the pop-up, and typing there stays there.
TEST_F(BlobEditFixture, TypingNeverChangesTheCellAndACharacterSentToItGoesToAnEmptyFocusedPopup) {
  testsupport::TUserHand hand;
  Edit->FAlwaysSaveText = false;  // only OK stores what the pop-up holds
  ASSERT_TRUE(testsupport::TakeKeyboard(Edit->Handle()));
  testsupport::TypeText(L"a");
  EXPECT_TRUE(Edit->BlobData().empty());
  Edit->DropDown();
  ASSERT_TRUE(testsupport::TakeKeyboard(Edit->Popup()->Handle()));
  SendMessageW(Edit->Handle(), WM_CHAR, L'q', 1);
  Application().ProcessMessages();
  EXPECT_EQ(L"q", Edit->Popup()->Text());
  testsupport::TypeText(L"r");
  EXPECT_EQ(L"qr", Edit->Popup()->Text());
  EXPECT_TRUE(Edit->BlobData().empty());
}

// Ctrl+Backspace types DEL: a control character, never text of the memo.
TEST_F(BlobEditFixture, CtrlBackspaceTypesNothingIntoThePopupMemo) {
  testsupport::TUserHand hand;
  Edit->DropDown();
  ASSERT_TRUE(testsupport::TakeKeyboard(Edit->Popup()->Handle()));
  testsupport::TypeText(L"ab");
  testsupport::PressKey(VK_BACK, {VK_CONTROL});
  testsupport::TypeText(L"c");
  const WideString text = Edit->Popup()->Text();
  EXPECT_EQ(WideString::npos, text.find(wchar_t(0x7F))) << text.size();
  EXPECT_TRUE(text == L"abc" || text == L"ac") << text.size();
}

// The host's graphic-class question, asked as the user's click opens the pop-up,
// ends the edit, or moves it to the next cell: no pop-up opens for the edit that
// is over, where what the user typed could be saved nowhere.
TEST_F(BlobEditFixture, AGraphicClassHandlerThatEndsTheEditOpensNoPopup) {
  for (const bool nextCell : {false, true}) {
    SCOPED_TRACE(nextCell ? "the next cell edited" : "the editor closed");
    Host->Cells = {Variant(L"one"), Variant(L"two")};
    Host->EditCell(0);
    testsupport::Settle();
    int asked = 0;
    Edit->FOnGetGraphicClass = [&](TObject*, TGraphicClass&) {
      if (++asked != 1) return;
      Host->CloseEditor();
      if (nextCell) Host->EditCell(1);
    };
    testsupport::TUserHand hand;
    RECT cell;
    GetWindowRect(Edit->Handle(), &cell);
    testsupport::ClickAt(POINT{cell.left + 20, (cell.top + cell.bottom) / 2});
    testsupport::Settle();
    Application().ProcessMessages();
    EXPECT_EQ(1, asked);
    EXPECT_FALSE(PopupShowing());
    Edit->FOnGetGraphicClass = nullptr;
    if (Edit->Popup()) Edit->Popup()->HidePopup(false);
    Application().ProcessMessages();
  }
}

}  // namespace

// A program's handler frees the form that holds the editor and its pop-up
// as the user closes the pop-up: the host's popup-size event, raised by
// Escape or by OK (Ctrl+Enter), or the editor's change event, raised as OK
// saves the typed text. The closing ends without touching either.
TEST_F(BlobEditFixture, AHandlerThatFreesTheFormEndsTheClosingThere) {
  struct TCase {
    const char* What;
    bool Ok;
    bool OnChange;  // else the size event frees the form
  };
  const TCase cases[] = {
      {"size event, Escape", false, false},
      {"size event, Ctrl+Enter", true, false},
      {"change event, Ctrl+Enter", true, true},
  };
  for (const TCase& c : cases) {
  SCOPED_TRACE(c.What);
  testsupport::TFreedObjectWatch watch;
  TForm* owner = CreateComponent<testsupport::TGuarded<TForm>>(nullptr, kCreateNew);
  owner->SetBounds(30, 30, 400, 300);
  auto* host = new testsupport::TGuarded<tvk_test::TCellHost>(owner);
  host->SetParent(owner);
  host->SetBounds(0, 0, 300, 250);
  auto* edit = new testsupport::TGuarded<TdxInplaceBlobEdit>(host);
  edit->SetParent(host);
  edit->SetBounds(10, 10, 120, 20);
  host->Editor = edit;
  owner->Show();
  int frees = 0;
  auto free = [&](TObject*) {
    ++frees;
    delete std::exchange(owner, nullptr);
  };
  if (c.OnChange)
    edit->OnChange = free;
  else
    edit->FOnSavePopupSize = free;
  testsupport::TUserHand hand;
  edit->DropDown();
  ASSERT_TRUE(testsupport::TakeKeyboard(edit->Popup()->Handle()));
  testsupport::TypeText(L"x");
  if (c.Ok)
    testsupport::PressKey(VK_RETURN, {VK_CONTROL});
  else
    testsupport::PressKey(VK_ESCAPE);
  testsupport::Settle();
  EXPECT_EQ(1, frees);
  EXPECT_EQ(nullptr, owner) << "the handler freed the form";
  EXPECT_EQ(0, watch.Touches());
  }
}
