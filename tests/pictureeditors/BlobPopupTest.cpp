// The blob pop-up: its panel buttons on the grip's side, saving at most once
// and only on OK (or when hidden otherwise), placement above the cell, the
// picture view's scrolling and the memo's letter case.
#include "PictureEditorsTest.h"

#include "Clipbrd.h"
#include "ExtDlgs.h"
#include "Menus.h"
#include "dxBlobPopup.h"
#include "support/CellHost.h"
#include "support/FolderTests.h"
#include "support/FreedObjectWatch.h"
#include "support/LoopHand.h"
#include "support/MenuKey.h"
#include "support/PumpUntil.h"
#include "support/ScrollCorner.h"
#include "support/RealInput.h"
#include "support/SurrogatePaste.h"

#include <climits>
#include <filesystem>
#include <richedit.h>

#include <initializer_list>
#include <memory>

using namespace tvk;
using picture_test::FillBitmap;

namespace {

void BlobWorkArea(POINT, RECT& r) { r = RECT{0, 0, 1000, 600}; }

// The editor the pop-up drops from, counting the pop-up's closed notes.
class TClosedCountingEdit : public TdxInplaceTextEdit {
public:
  using TdxInplaceTextEdit::TdxInplaceTextEdit;
  int Closed = 0;
  void WndProc(TMessage& message) override {
    if (message.Msg == WM_POPUPCLOSED) ++Closed;
    TdxInplaceTextEdit::WndProc(message);
  }
};

struct BlobPopupFixture : ::testing::Test {
  std::unique_ptr<TForm> Form{CreateComponent<TForm>(nullptr, kCreateNew)};
  tvk_test::TCellHost* Host = nullptr;
  TClosedCountingEdit* Edit = nullptr;
  std::unique_ptr<TCustomdxBlobPopup> Popup = std::make_unique<TCustomdxBlobPopup>(nullptr);
  int Saves = 0;

  void SetUp() override {
    SetMonitorWorkAreaLookup(&BlobWorkArea);
    Form->SetBounds(100, 100, 400, 300);
    Host = new tvk_test::TCellHost(Form.get());
    Host->SetParent(Form.get());
    Host->SetBounds(0, 0, 300, 250);
    Edit = new TClosedCountingEdit(Host);
    Edit->SetParent(Host);
    Edit->SetBounds(10, 10, 120, 20);
    Form->Show();
    Popup->OwnerControl = Edit;
    Popup->SetPopupBorderStyle(pbFrame3D);
    Popup->OnSaveChanges = [this](TObject*) { ++Saves; };
  }
  void TearDown() override {
    SetPopupMenuShow(nullptr);
    SetFileDialogRunner(nullptr);
    Popup.reset();
    SetMonitorWorkAreaLookup(nullptr);
  }
  // Opens the pop-up under the editor.
  void Open(int width = 200, int height = 140) {
    RECT r;
    GetWindowRect(Edit->Handle(), &r);
    Popup->SetSize(POINT{r.left, r.bottom}, width, height);
    Popup->HandleNeeded();
    Popup->ShowPopup();
  }
  // Gives the open pop-up the keyboard, and types or presses there.
  void TakeKeyboard() { ASSERT_TRUE(testsupport::TakeKeyboard(Popup->Handle())); }
  void Type(const wchar_t* text) {
    TakeKeyboard();
    testsupport::TypeText(text);
  }
  void Press(WORD key, std::initializer_list<WORD> modifiers = {}) {
    TakeKeyboard();
    testsupport::PressKey(key, modifiers);
  }
  static POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
  // A click on a panel button.
  void ClickButton(TdxBlobEditButton button) {
    testsupport::MoveMouseTo(Centre(Popup->ButtonRect(button)));
    testsupport::WaitOutDoubleClick();
    testsupport::Click();
  }
  bool Showing() { return Popup->HandleAllocated() && IsWindowVisible(Popup->Handle()); }
  // A point inside the pop-up's text, on the screen.
  POINT MenuPoint() {
    RECT client;
    GetClientRect(Popup->Handle(), &client);
    POINT at{client.right / 2, client.bottom / 3};
    ClientToScreen(Popup->Handle(), &at);
    return at;
  }
  void AskForTheMenu() {
    testsupport::ClickAt(MenuPoint(), testsupport::TInputButton::Right);
    testsupport::Settle();
  }
};

TEST_F(BlobPopupFixture, OkSavesTheTypedTextOnceAndCancelSavesNothing) {
  testsupport::TUserHand hand;
  Open();
  Type(L"note");
  EXPECT_TRUE(Popup->ButtonEnabled());
  ClickButton(bebOK);
  EXPECT_FALSE(Showing());
  EXPECT_EQ(1, Saves);
  EXPECT_EQ(L"note", Popup->BlobText());

  Open();
  Type(L"x");
  ClickButton(bebCancel);
  EXPECT_FALSE(Showing());
  EXPECT_EQ(1, Saves) << "Cancel saves nothing, even with AlwaysSaveText";
}

// The memo's selection, text length, limit and undo state as a program reads and sets them.
TEST_F(BlobPopupFixture, TheMemoSelectionLengthLimitAndUndoAreTheWindows) {
  EXPECT_EQ(0, Popup->GetTextLenEx()) << "no window yet";
  EXPECT_FALSE(Popup->CanUndo());
  EXPECT_EQ(L"", Popup->ReadSelText());
  testsupport::TUserHand hand;
  Open();
  Type(L"abcdefg");
  EXPECT_EQ(7, Popup->GetTextLenEx());
  EXPECT_TRUE(Popup->CanUndo()) << "after typing";
  EXPECT_FALSE(Popup->CanRedo());
  Popup->SetSelStart(2);
  EXPECT_EQ(2, Popup->SelStart());
  EXPECT_EQ(0, Popup->SelLength()) << "a new start collapses the selection";
  Popup->SetSelLength(3);
  EXPECT_EQ(2, Popup->SelStart());
  EXPECT_EQ(3, Popup->SelLength());
  EXPECT_EQ(L"cde", Popup->ReadSelText());
  Popup->SetSelLength(INT_MAX);
  EXPECT_EQ(L"cdefg", Popup->ReadSelText()) << "a length past the end selects to the end";
  Popup->SetSelStart(-5);
  EXPECT_EQ(0, Popup->SelStart());
  Popup->SetEditLimit(8);
  Popup->SetSelStart(7);
  Type(L"xyz");
  EXPECT_EQ(8, Popup->GetTextLenEx()) << "the limit holds against typing";
}

// The memo's limit counts UTF-16 units; a cut at it keeps whole characters.
TEST_F(BlobPopupFixture, ACutAtTheLengthLimitKeepsSurrogatePairsWhole) {
  Open();
  testsupport::ExpectAPasteCutAtMaxLengthKeepsWholePairs(*Popup);
}

TEST_F(BlobPopupFixture, ADisabledOkIgnoresAPressAndEscapeDropsTypedText) {
  testsupport::TUserHand hand;
  Open();
  ASSERT_FALSE(Popup->ButtonEnabled());
  ClickButton(bebOK);
  EXPECT_TRUE(Showing());
  Type(L"typed");
  Press(VK_ESCAPE);
  EXPECT_FALSE(Showing());
  EXPECT_EQ(0, Saves);
}

TEST_F(BlobPopupFixture, EnterStaysInTheMemoAndCtrlEnterClosesWithoutSavingAnUnchangedText) {
  testsupport::TUserHand hand;
  Popup->SetText(L"kept");
  Open();
  Press(VK_RETURN, {VK_CONTROL});
  EXPECT_FALSE(Showing());
  EXPECT_EQ(0, Saves);

  Open();
  Press(VK_RETURN);
  EXPECT_TRUE(Showing()) << "a plain Enter is a line break";
}

TEST_F(BlobPopupFixture, HidingOtherwiseSavesOnceWithAlwaysSaveText) {
  Open();
  Type(L"abc");
  Popup->HidePopup(false);
  Popup->HidePopup(false);
  EXPECT_EQ(1, Saves);
  Popup->SetAlwaysSaveText(false);
  Open();
  Type(L"d");
  Popup->HidePopup(false);
  EXPECT_EQ(1, Saves);
}

// The user holds a panel button down and closes the pop-up from the keyboard
// meanwhile: the press ends with the pop-up, which keeps no hold on the
// mouse, and the release afterwards closes nothing a second time.
TEST_F(BlobPopupFixture, AKeyClosingThePopupDuringAButtonPressEndsThePress) {
  struct TCase {
    const char* What;
    TdxBlobEditButton Held;
    WORD Key;
    std::initializer_list<WORD> Modifiers;
    int Saved;
  };
  const TCase cases[] = {
      {"OK held, Escape", bebOK, VK_ESCAPE, {}, 0},
      {"Cancel held, Ctrl+Enter", bebCancel, VK_RETURN, {VK_CONTROL}, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    testsupport::TUserHand hand;
    int hides = 0;
    Saves = 0;
    Popup->OnHide = [&](TObject*) { ++hides; };
    Open();
    Type(L"abc");
    testsupport::Settle();
    ASSERT_TRUE(Popup->ButtonEnabled());
    Edit->Closed = 0;
    testsupport::MoveMouseTo(Centre(Popup->ButtonRect(c.Held)));
    testsupport::WaitOutDoubleClick();
    testsupport::MouseDown();
    testsupport::Settle();
    ASSERT_EQ(Popup->Handle(), GetCapture());
    testsupport::PressKey(c.Key, c.Modifiers);
    testsupport::Settle();
    EXPECT_FALSE(Showing());
    EXPECT_NE(Popup->Handle(), GetCapture()) << "the hidden pop-up keeps the mouse";
    testsupport::MouseUp();
    testsupport::Settle();
    EXPECT_FALSE(Showing());
    EXPECT_EQ(1, hides);
    EXPECT_EQ(c.Saved, Saves);
    EXPECT_EQ(1, Edit->Closed) << "closed notes";
  }
}

// The program hides or closes the pop-up again inside its own OnHide, or
// hides or closes it inside OnSaveChanges, while the user closes it with OK or Escape:
// OnHide comes once, the opening saves at most once, and the pop-up is hidden.
TEST_F(BlobPopupFixture, HidingOrClosingAgainInsideItsOwnEventsHidesAndSavesOnce) {
  enum class TAgain { HideOnHide, OkOnHide, HideOnSave, OkOnSave };
  struct TCase {
    const char* What;
    TAgain Again;
    WORD Key;  // the user's closing key; 0: a click on OK
    int Saved;
  };
  const TCase cases[] = {
      {"OnHide hides, the user clicks OK", TAgain::HideOnHide, 0, 1},
      {"OnHide closes with OK, the user clicks OK", TAgain::OkOnHide, 0, 1},
      {"OnHide closes with OK, the user presses Escape", TAgain::OkOnHide, VK_ESCAPE, 0},
      {"OnSaveChanges hides, the user clicks OK", TAgain::HideOnSave, 0, 1},
      {"OnSaveChanges closes with OK, the user clicks OK", TAgain::OkOnSave, 0, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    testsupport::TFreedObjectWatch watch;
    Popup.reset(new testsupport::TGuarded<TCustomdxBlobPopup>(nullptr));
    Popup->OwnerControl = Edit;
    Popup->SetPopupBorderStyle(pbFrame3D);
    int hides = 0;
    Saves = 0;
    Popup->OnHide = [&](TObject*) {
      ++hides;
      if (c.Again == TAgain::HideOnHide) Popup->HidePopup(false);
      if (c.Again == TAgain::OkOnHide) Popup->ClosePopup(bebOK);
    };
    Popup->OnSaveChanges = [&](TObject*) {
      ++Saves;
      if (c.Again == TAgain::HideOnSave) Popup->HidePopup(false);
      if (c.Again == TAgain::OkOnSave) Popup->ClosePopup(bebOK);
    };
    testsupport::TUserHand hand;
    Open();
    Type(L"note");
    if (c.Key) Press(c.Key);
    else ClickButton(bebOK);
    testsupport::Settle();
    EXPECT_FALSE(Showing());
    EXPECT_EQ(1, hides);
    EXPECT_EQ(c.Saved, Saves);
    Popup.reset();
    EXPECT_EQ(0, watch.Touches());
  }
}

// The pop-up freed while it closes (its owner's form going in a handler of the
// hiding or of the save): whatever closed it, a key, an accelerator or a panel
// button, nothing of it is touched afterwards.
TEST_F(BlobPopupFixture, APopupFreedByAHandlerOfItsClosingIsNotTouchedAfterwards) {
  struct TCase {
    const char* What;
    WORD Key;  // 0: a click on the button
    std::initializer_list<WORD> Modifiers;
    TdxBlobEditButton Button;
    bool Away = false;  // a click on the editor takes the focus instead
  };
  const TCase cases[] = {
      {"OK clicked", 0, {}, bebOK},
      {"Cancel clicked", 0, {}, bebCancel},
      {"Ctrl+Enter", VK_RETURN, {VK_CONTROL}, bebOK},
      {"Alt+O", 'O', {VK_MENU}, bebOK},
      {"Alt+C", 'C', {VK_MENU}, bebOK},
      {"Escape", VK_ESCAPE, {}, bebOK},
      {"F4", VK_F4, {}, bebOK},
      {"Alt+Down", VK_DOWN, {VK_MENU}, bebOK},
      {"Tab", VK_TAB, {}, bebOK},
      {"a click on the editor", 0, {}, bebOK, true},
  };
  for (const bool onSave : {false, true}) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(testing::Message() << c.What << (onSave ? ", freed as it saves" : ", freed as it hides"));
      testsupport::TFreedObjectWatch watch;
      Popup.reset(new testsupport::TGuarded<TCustomdxBlobPopup>(nullptr));
      Popup->OwnerControl = Edit;
      Popup->SetPopupBorderStyle(pbFrame3D);
      Popup->SetWantTabs(false);
      int frees = 0;
      auto free = [&](TObject*) {
        ++frees;
        Popup.reset();
      };
      if (onSave)
        Popup->OnSaveChanges = free;
      else
        Popup->OnHide = free;
      testsupport::TUserHand hand;
      Open();
      Type(L"note");
      if (c.Away) {
        TakeKeyboard();
        testsupport::ClickAt(Edit->ClientToScreen(POINT{5, 5}));
      } else if (c.Key) {
        Press(c.Key, c.Modifiers);
      } else {
        ClickButton(c.Button);
      }
      testsupport::Settle();
      Popup.reset();
      EXPECT_EQ(0, watch.Touches()) << "freed by the handler " << frees << " time(s)";
    }
  }
}

// A memo with both scroll bars: the square between them is filled, with a
// shadow or without, and none of the bars is covered.
TEST_F(BlobPopupFixture, TheCornerBetweenBothScrollBarsIsFilled) {
  Popup->SetScrollBars(TScrollStyle::ssBoth);
  Popup->SetHideScrollBars(false);
  Popup->SetText(L"1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n12");
  for (bool shadow : {false, true}) {
    SCOPED_TRACE(testing::Message() << "shadow " << shadow);
    Popup->SetShadow(shadow);
    Popup->SetShadowSize(4);
    Open(200, 140);
    RedrawWindow(Popup->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    const RECT between = testsupport::ScrollBarCorner(Popup->Handle());
    ASSERT_FALSE(IsRectEmpty(&between));
    HDC dc = GetWindowDC(Popup->Handle());
    int missed = 0;
    for (int y = between.top; y < between.bottom; ++y)
      for (int x = between.left; x < between.right; ++x) missed += GetPixel(dc, x, y) != GetSysColor(COLOR_BTNFACE);
    ReleaseDC(Popup->Handle(), dc);
    EXPECT_EQ(0, missed) << "pixels of the corner left unfilled";
    Popup->HidePopup(false);
  }
}

TEST_F(BlobPopupFixture, AReadOnlyPopupShowsOnlyClose) {
  Popup->SetReadOnly(true);
  Open();
  EXPECT_EQ(BlobButtonBit(bebClose), Popup->Buttons());
  RECT ok = Popup->ButtonRect(bebOK);
  EXPECT_TRUE(IsRectEmpty(&ok));
  ClickButton(bebClose);
  EXPECT_FALSE(Showing());
}

TEST_F(BlobPopupFixture, NoRoomBelowOpensAboveWithThePanelAndItsButtonsAtTheTop) {
  Form->SetTop(480);
  Open(200, 140);
  RECT editor, window, client;
  GetWindowRect(Edit->Handle(), &editor);
  GetWindowRect(Popup->Handle(), &window);
  GetClientRect(Popup->Handle(), &client);
  MapWindowPoints(Popup->Handle(), nullptr, reinterpret_cast<POINT*>(&client), 2);
  EXPECT_EQ(coTopRight, Popup->SizingCorner());
  EXPECT_EQ(editor.top, window.bottom);
  EXPECT_EQ(200, window.right - window.left);
  EXPECT_EQ(140, window.bottom - window.top);
  for (TdxBlobEditButton b : {bebOK, bebCancel}) {
    const RECT r = Popup->ButtonRect(b);
    EXPECT_GE(r.top, window.top);
    EXPECT_LE(r.bottom, client.top) << "the buttons lie in the top panel";
    EXPECT_EQ(int(b), Popup->ButtonAtPoint(Centre(r))) << "hit testing finds the button where it is painted";
  }
  EXPECT_LT(Popup->ButtonRect(bebOK).right, Popup->ButtonRect(bebCancel).left);
  Type(L"t");
  ClickButton(bebOK);
  EXPECT_EQ(1, Saves);
  Open();
  ClickButton(bebCancel);
  EXPECT_FALSE(Showing());
}

// The memo pop-up as the blob editor opens it (selection bar on), its grip
// dragged with the real mouse. The sizing loop takes over this thread, so the
// mouse is moved from another one.
TEST_F(BlobPopupFixture, TheGripCornerSizesAndAMinimumSizeHolds) {
  testsupport::TUserHand hand;
  Popup->SetSelectionBar(true);
  Open(200, 140);
  SetForegroundWindow(Popup->Handle());
  auto windowSize = [&] {
    RECT window;
    GetWindowRect(Popup->Handle(), &window);
    return SIZE{window.right - window.left, window.bottom - window.top};
  };
  auto dragGrip = [&](int dx, int dy) {
    RECT window;
    GetWindowRect(Popup->Handle(), &window);
    const POINT grip{window.right - 2, window.bottom - 2};
    EXPECT_EQ(HTBOTTOMRIGHT, SendMessageW(Popup->Handle(), WM_NCHITTEST, 0, MAKELPARAM(grip.x, grip.y)));
    testsupport::HandOnAnotherThread([grip, dx, dy] {
      testsupport::PressAndMoveInSteps(grip, dx, dy, 4);
      Sleep(50);
      testsupport::MouseUp();
    });
  };
  dragGrip(100, 50);
  EXPECT_EQ(300, windowSize().cx);
  EXPECT_EQ(190, windowSize().cy);
  dragGrip(-400, -400);
  EXPECT_EQ(Popup->MinWidth(), windowSize().cx);
  EXPECT_EQ(Popup->MinHeight(), windowSize().cy);
  EXPECT_TRUE(SendMessageW(Popup->Handle(), EM_GETOPTIONS, 0, 0) & ECO_SELECTIONBAR) << "the selection bar stays";
}

// The scroll handlers, sent WM_HSCROLL and WM_VSCROLL by hand.
// A sized picture keeps its proportions however tall it is: the taller, the narrower the window,
// which stays as high as the room below the cell allows. A picture of no width or height has none
// to keep, even where the work area is narrower than the frame.
TEST_F(BlobPopupFixture, AnAutoSizedPictureKeepsItsProportionsWhateverItsSize) {
  Popup->SetBlobEditKind(bekPict);
  Popup->SetAutoSize(true);
  const auto openWith = [&](int width, int height) {
    auto metafile = std::make_unique<TMetafile>();
    metafile->SetWidth(10);
    metafile->SetHeight(10);
    TMetafileCanvas(*metafile, nullptr).FillRect(RECT{0, 0, 10, 10});
    metafile->SetWidth(width);
    metafile->SetHeight(height);
    Popup->Picture().SetGraphic(std::move(metafile));
    Open();
  };
  int height = -1, width = INT_MAX;
  for (int tall : {2000000, 2200000, INT_MAX}) {
    SCOPED_TRACE(tall);
    openWith(1000, tall);
    if (height < 0) height = Popup->Height();
    EXPECT_EQ(height, Popup->Height());
    EXPECT_LE(Popup->Width(), width);
    EXPECT_LT(Popup->Width(), Popup->Height());
    width = Popup->Width();
    Popup->HidePopup(false);
  }
  SetMonitorWorkAreaLookup([](POINT, RECT& r) { r = RECT{0, 0, 4, 600}; });
  for (SIZE size : {SIZE{0, 1000}, SIZE{1000, 0}, SIZE{0, 0}}) {
    SCOPED_TRACE(testing::Message() << size.cx << " x " << size.cy);
    openWith(size.cx, size.cy);
    EXPECT_TRUE(Showing());
    Popup->HidePopup(false);
  }
  SetMonitorWorkAreaLookup(&BlobWorkArea);
}

TEST_F(BlobPopupFixture, ThePictureThumbMovesInStepsOfFourExceptAtTheEnd) {
  Popup->SetBlobEditKind(bekPict);
  Popup->SetAutoSize(false);
  FillBitmap(Popup->Picture().Bitmap(), 400, 300, clRed);
  Open(200, 140);
  RECT client;
  GetClientRect(Popup->Handle(), &client);
  const int last = 400 - client.right;
  ASSERT_GT(last, 20);
  const struct {
    int Track, Expected;
  } rows[] = {{10, 8}, {5, 4}, {0, 0}, {-3, 0}, {last - 1, last}, {last - 2, last - 1 >= 0 ? (last - 1) / 4 * 4 : 0},
              {1000, last}};
  for (const auto& row : rows) {
    SendMessageW(Popup->Handle(), WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, WORD(short(row.Track))), 0);
    EXPECT_EQ(row.Expected, Popup->LeftCoord()) << "track " << row.Track;
  }
  SendMessageW(Popup->Handle(), WM_VSCROLL, MAKEWPARAM(SB_BOTTOM, 0), 0);
  EXPECT_EQ(300 - client.bottom, Popup->TopCoord());
  SendMessageW(Popup->Handle(), WM_VSCROLL, MAKEWPARAM(SB_TOP, 0), 0);
  EXPECT_EQ(0, Popup->TopCoord());
}

// A picture taller than a 16-bit position: the user drags the vertical thumb to
// the bottom of its bar, through the system's queue and the bar's own loop, and
// the picture's end shows.
TEST_F(BlobPopupFixture, DraggingTheThumbOfAPictureTallerThanSixteenBitsReachesItsEnd) {
  testsupport::TUserHand hand;
  Popup->SetBlobEditKind(bekPict);
  Popup->SetAutoSize(false);
  constexpr int kHeight = 40000;
  FillBitmap(Popup->Picture().Bitmap(), 20, kHeight, clRed);
  Open(200, 140);
  SetForegroundWindow(Popup->Handle());
  testsupport::Settle();
  RECT client;
  GetClientRect(Popup->Handle(), &client);
  SCROLLBARINFO bar{};
  bar.cbSize = sizeof(bar);
  ASSERT_TRUE(GetScrollBarInfo(Popup->Handle(), OBJID_VSCROLL, &bar));
  const int x = (bar.rcScrollBar.left + bar.rcScrollBar.right) / 2;
  testsupport::MoveMouseTo(POINT{x, bar.rcScrollBar.top + (bar.xyThumbTop + bar.xyThumbBottom) / 2});
  {
    testsupport::TInputLeftToLoop loop;
    testsupport::MouseDown();
    testsupport::MoveMouseTo(POINT{x, bar.rcScrollBar.bottom - 1});
    testsupport::MouseUp();
  }
  testsupport::Settle();
  EXPECT_EQ(kHeight - client.bottom, Popup->TopCoord());
}

// Text that arrives other than by typing (pasted, dropped) is converted too.
TEST_F(BlobPopupFixture, PastedLowerCaseTextBecomesUpperCaseAndTheCaretStays) {
  Popup->SetCharCase(TEditCharCase::ecUpperCase);
  Popup->SetText(L"XY");
  Open();
  Popup->SetSelection(2, 2, false);
  SendMessageW(Popup->Handle(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"abc def"));
  EXPECT_EQ(L"XYABC DEF", Popup->Text());
  int start = 0, end = 0;
  Popup->GetSelection(start, end);
  EXPECT_EQ(9, start);
  EXPECT_EQ(9, end);
}

// What the context menu shows (caption and whether enabled), and the item it then clicks (-1: none).
struct MenuSeen {
  std::vector<std::pair<WideString, bool>> Items;
  POINT At{};
  int Click = -1;
  TCustomImageList* Images = nullptr;
};

void ShowMenusInto(MenuSeen& seen) {
  SetPopupMenuShow([&seen](TPopupMenu& menu, int x, int y) {
    seen.Items.clear();
    seen.At = POINT{x, y};
    seen.Images = menu.Images();
    for (int i = 0; i < menu.Items().Count(); ++i)
      seen.Items.emplace_back(menu.Items().Items(i)->Caption(), menu.Items().Items(i)->Enabled());
    if (seen.Click >= 0) menu.Items().Items(seen.Click)->Click();
  });
}

// The menus below are asked for by the user's right click and show through the
// menu seam, which records them and clicks the item.
TEST_F(BlobPopupFixture, ThePictureMenuSavesAndLoadsThroughTheFileDialogs) {
  testsupport::TUserHand hand;
  Popup->SetBlobEditKind(bekPict);
  FillBitmap(Popup->Picture().Bitmap(), 12, 8, clRed);
  Open();
  MenuSeen seen;
  ShowMenusInto(seen);
  AskForTheMenu();
  EXPECT_EQ(MenuPoint().x, seen.At.x);
  EXPECT_EQ(MenuPoint().y, seen.At.y);
  const std::vector<std::pair<WideString, bool>> withPicture = {
      {L"Cu&t", true}, {L"&Copy", true}, {L"&Paste", false}, {L"&Delete", true},
      {L"-", true},    {L"&Load...", true}, {L"&Save To...", true}};
  Clipboard().Clear();
  AskForTheMenu();
  EXPECT_EQ(withPicture, seen.Items);
  EXPECT_EQ(&GetToolbarImages(), seen.Images) << "the commands show the toolbar's glyphs";

  const std::filesystem::path file = std::filesystem::temp_directory_path() / L"blob_popup_test.bmp";
  std::vector<TFileDialogRequest> requests;
  SetFileDialogRunner([&](TFileDialogRequest& request) {
    requests.push_back(request);
    request.FileName = file.wstring();
    return true;
  });
  seen.Click = 6;  // Save To...
  AskForTheMenu();
  ASSERT_TRUE(std::filesystem::exists(file));
  Popup->ClearPicture();
  seen.Click = -1;
  AskForTheMenu();
  EXPECT_FALSE(seen.Items[6].second) << "nothing to save without a picture";
  EXPECT_FALSE(seen.Items[0].second);
  seen.Click = 5;  // Load...
  AskForTheMenu();
  ASSERT_EQ(2u, requests.size());
  EXPECT_TRUE(requests[0].Save);
  EXPECT_EQ(L"bmp", requests[0].DefaultExt);
  EXPECT_FALSE(requests[1].Save);
  EXPECT_EQ(12, Popup->Picture().Width()) << "the saved picture came back";
  EXPECT_TRUE(Showing()) << "the pop-up stays open after the dialog";
  std::filesystem::remove(file);

  // A dialog the user cancels changes nothing.
  SetFileDialogRunner([](TFileDialogRequest&) { return false; });
  Popup->ClearPicture();
  AskForTheMenu();
  EXPECT_TRUE(Popup->Picture().Graphic() == nullptr);
}

// The user's own right click opens the real menu over the pop-up, and Escape
// closes it: the pop-up stays open with the keyboard and its selection.
TEST_F(BlobPopupFixture, AMenuTheUserOpensOverThePopupLeavesItOpenWithTheKeyboard) {
  testsupport::TUserHand hand;
  Popup->SetText(L"abc");
  Open();
  TakeKeyboard();
  Popup->SetSelection(1, 2, false);
  RECT client;
  GetClientRect(Popup->Handle(), &client);
  POINT at{client.right / 2, client.bottom / 3};
  ClientToScreen(Popup->Handle(), &at);
  TPopupMenu* shown = nullptr;
  testsupport::TMenuKey key(VK_ESCAPE, [&] { shown = ActivePopupMenu(); });
  testsupport::ClickAt(at, testsupport::TInputButton::Right);
  testsupport::Settle();
  EXPECT_TRUE(key.Pressed());
  EXPECT_NE(nullptr, shown);
  EXPECT_TRUE(Showing()) << "the menu took nothing from the pop-up";
  EXPECT_EQ(Popup->Handle(), GetFocus());
  int start = -1, end = -1;
  Popup->GetSelection(start, end);
  EXPECT_EQ(1, start);
  EXPECT_EQ(2, end);
}

TEST_F(BlobPopupFixture, TheMemoMenuFollowsTheSelectionAndRunsTheEditCommands) {
  testsupport::TUserHand hand;
  Popup->SetText(L"abc");
  Open();
  MenuSeen seen;
  ShowMenusInto(seen);
  Popup->SetSelection(1, 2, false);
  AskForTheMenu();
  ASSERT_EQ(9u, seen.Items.size());
  EXPECT_TRUE(seen.Items[3].second) << "cut with a selection";
  EXPECT_TRUE(seen.Items[6].second) << "delete with a selection";
  EXPECT_TRUE(seen.Items[8].second) << "select all while not all is selected";
  seen.Click = 3;  // Cut
  AskForTheMenu();
  EXPECT_EQ(L"ac", Popup->Text());
  seen.Click = 8;  // Select all
  AskForTheMenu();
  seen.Click = -1;
  AskForTheMenu();
  EXPECT_FALSE(seen.Items[8].second) << "everything is selected";
  EXPECT_TRUE(seen.Items[3].second);
  Clipboard().Clear();
}

}  // namespace
