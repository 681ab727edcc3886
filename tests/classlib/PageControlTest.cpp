// The page control over the system tab control: tabs follow the pages, a
// click on a tab shows its page, and sheets leave cleanly whichever goes first.
#include <gtest/gtest.h>

#include "ComCtrls.h"
#include "Forms.h"
#include "support/RealInput.h"

#include <commctrl.h>

using namespace tvk;

namespace classlib_test {

// Drives a page control on a real form and compares what the wrapper reports with what the system
// tab control answers to TCM messages sent to its window. Form is declared first because the
// members after it are built with it. The sheets join in the order First, Second, so tab 0 starts
// as "Bands" and tab 1 as "Headers", and the tests count on that order. The fixture deletes none
// of its raw pointers, which lets a test delete a sheet or the control itself.
struct PageControlFixture : ::testing::Test {
  std::unique_ptr<TForm> Form{CreateComponent<TForm>(nullptr, kCreateNew)};
  TPageControl* Pages = new TPageControl(Form.get());
  TTabSheet* First = new TTabSheet(Form.get());
  TTabSheet* Second = new TTabSheet(Form.get());
  PageControlFixture() {
    Form->SetBounds(0, 0, 400, 300);
    Pages->SetParent(Form.get());
    Pages->SetBounds(10, 10, 300, 200);
    First->SetText(L"Bands");
    Second->SetText(L"Headers");
    First->SetPageControl(Pages);
    Second->SetPageControl(Pages);
    // Asks for the window only after both sheets and their captions are in, so pages added
    // beforehand must still get their tabs.
    Pages->HandleNeeded();
  }
  HWND Tabs() { return Pages->Handle(); }
  int TabCount() { return int(SendMessageW(Tabs(), TCM_GETITEMCOUNT, 0, 0)); }
  std::wstring TabText(int index) {
    wchar_t text[64] = {};
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    // The limit counts characters, terminator included, and must match the buffer above.
    item.cchTextMax = 64;
    SendMessageW(Tabs(), TCM_GETITEMW, WPARAM(index), LPARAM(&item));
    return text;
  }
  // A user's click on the tab at Index.
  void ClickTab(int index) {
    // The rectangle comes in client coordinates of the tab control, so its centre is turned into a
    // screen point. The form has to be shown before real mouse input can reach it.
    RECT rect{};
    SendMessageW(Tabs(), TCM_GETITEMRECT, WPARAM(index), LPARAM(&rect));
    Form->Show();
    EXPECT_TRUE(testsupport::TakeKeyboard(Form->Handle()));
    testsupport::WaitOutDoubleClick();
    testsupport::ClickAt(Pages->ClientToScreen(POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2}));
  }
};

TEST_F(PageControlFixture, TabsFollowThePagesAndTheirCaptions) {
  ASSERT_EQ(2, TabCount());
  EXPECT_EQ(L"Bands", TabText(0));
  EXPECT_EQ(L"Headers", TabText(1));
  // Moving Second to the front pushes First to index 1, which is why the caption set next is
  // looked for on tab 1.
  Second->SetPageIndex(0);
  EXPECT_EQ(Second, Pages->Pages(0));
  EXPECT_EQ(L"Headers", TabText(0));
  First->SetText(L"Columns");
  EXPECT_EQ(L"Columns", TabText(1));
  // Two pages make 0 and 1 the valid indexes, so 2 is the first one out of range.
  EXPECT_THROW(Pages->Pages(2), EListError);
}

TEST_F(PageControlFixture, AClickOnATabShowsItsPageBelowTheTabs) {
  testsupport::TUserHand hand;
  int changes = 0;
  Pages->OnChange = [&](TObject*) { ++changes; };
  EXPECT_EQ(First, Pages->ActivePage());
  EXPECT_TRUE(First->Visible());
  ClickTab(1);
  EXPECT_EQ(1, changes);
  EXPECT_EQ(Second, Pages->ActivePage());
  EXPECT_TRUE(Second->Visible());
  EXPECT_FALSE(First->Visible());
  RECT tab{};
  SendMessageW(Tabs(), TCM_GETITEMRECT, 1, LPARAM(&tab));
  // Both values are measured from the top of the tab control's client area, so they compare
  // directly.
  EXPECT_GE(Second->Top(), tab.bottom);
  EXPECT_GT(Second->Height(), 100);
  // Chosen in code: the tab follows, and no change is announced.
  Pages->SetActivePageIndex(0);
  EXPECT_EQ(0, int(SendMessageW(Tabs(), TCM_GETCURSEL, 0, 0)));
  // The count still stands at 1 from the click.
  EXPECT_EQ(1, changes);
}

TEST_F(PageControlFixture, HotTrackingRecreatesTheTabsWithTheirPages) {
  Pages->SetActivePage(Second);
  Pages->SetHotTrack(true);
  // Tabs() is asked anew here, since a window handle kept from before the change could be stale
  // after the window is recreated.
  EXPECT_TRUE(GetWindowLongW(Tabs(), GWL_STYLE) & TCS_HOTTRACK);
  EXPECT_EQ(2, TabCount());
  EXPECT_EQ(1, int(SendMessageW(Tabs(), TCM_GETCURSEL, 0, 0)));
}

TEST_F(PageControlFixture, SheetsLeaveWhicheverGoesFirst) {
  Pages->SetActivePage(Second);
  delete Second;
  EXPECT_EQ(1, Pages->PageCount());
  EXPECT_EQ(First, Pages->ActivePage());
  EXPECT_TRUE(First->Visible());
  EXPECT_EQ(1, TabCount());
  // Taking the last sheet out does not destroy it: First is still asked for its index and put back
  // afterwards.
  First->SetPageControl(nullptr);
  EXPECT_EQ(nullptr, Pages->ActivePage());
  EXPECT_EQ(-1, First->PageIndex());
  First->SetPageControl(Pages);
  // The control goes first: the sheet placed in it goes with it, without reaching back.
  delete Pages;
  EXPECT_EQ(0, Form->ControlCount());
}

}  // namespace classlib_test
