// The inner list box: incremental search on a clock the test moves, the keys
// it leaves to the container, and its dialog code with and without Ctrl.
#include "cxContainer.h"
#include "cxControls.h"
#include "Convert.h"
#include "Forms.h"
#include "cxInnerListBox.h"
#include "cxScrollBar.h"
#include "lookandfeel/LookAndFeelTest.h"
#include "support/FreedObjectWatch.h"
#include "support/RealInput.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace tvk;

namespace {

// A plain global, because the list box reads its time through a plain function pointer that cannot
// capture a fixture. Nothing here resets it between tests, so it only grows; a test passes its
// first key a long pause such as 1000 instead of assuming a start value.
DWORD gListBoxNow = 100000;
DWORD ListBoxTestTicks() { return gListBoxNow; }
bool gListBoxCtrl = false;
bool ListBoxTestCtrl() { return gListBoxCtrl; }

// Replaces the list box's clock and the Ctrl query for the length of one test and gives it a bare
// popup window to live in. Both hooks are state that outlasts the test, so whatever SetUp
// replaces, TearDown has to put back.
class InnerListBox : public laf_test::LookAndFeel {
protected:
  void SetUp() override {
    laf_test::LookAndFeel::SetUp();
    FSavedTicks = TcxCustomInnerListBox::TickCount;
    TcxCustomInnerListBox::TickCount = &ListBoxTestTicks;
    // The whole set of queries is copied by value, not just CtrlDown, so restoring it also undoes
    // any other query a test may have replaced.
    FSavedQueries = cxControlSystemQueries();
    cxControlSystemQueries().CtrlDown = &ListBoxTestCtrl;
    gListBoxCtrl = false;
    FHost = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr, nullptr, nullptr,
                            nullptr);
  }
  void TearDown() override {
    // The list box goes before its parent window and before the hooks are restored, so its own
    // teardown still has the host window and the test's clock.
    FList.reset();
    DestroyWindow(FHost);
    cxControlSystemQueries() = FSavedQueries;
    TcxCustomInnerListBox::TickCount = FSavedTicks;
    laf_test::LookAndFeel::TearDown();
  }
  // Calling this again destroys the previous list box, so a reference from an earlier call must
  // not be used afterwards. The items' order matters to the tests: apple 0, apricot 1, banana 2,
  // berry 3, and two at 4 and 5 that differ only after the surrogate pair. FClicks is not reset
  // here.
  TcxCustomInnerListBox& Make(bool AMultiSelect) {
    FList = std::make_unique<TcxCustomInnerListBox>(nullptr);
    FList->SetMultiSelect(AMultiSelect);
    FList->SetBounds(0, 0, 150, 200);
    FList->SetParentWindow(FHost);
    for (const wchar_t* item : {L"apple", L"apricot", L"banana", L"berry", L"b\U0001F600x", L"b\U0001F600y"})
      FList->Items().Add(item);
    FList->OnClick = [this](TObject*) { ++FClicks; };
    return *FList;
  }
  // A character handed by hand to the list's key handler, AAfter milliseconds
  // of the test's clock after the last: what the handler leaves of the key is
  // the subject, and the pause is the clock's, not the test's run time.
  wchar_t Type(wchar_t AKey, DWORD AAfter = 10) {
    // The clock moves before the key is handled, so AAfter is exactly the pause the handler
    // measures. KeyPress takes the key by reference: a returned 0 means it was consumed, the same
    // character means it was left for others.
    gListBoxNow += AAfter;
    FList->KeyPress(AKey);
    return AKey;
  }

  HWND FHost = nullptr;
  std::unique_ptr<TcxCustomInnerListBox> FList;
  DWORD (*FSavedTicks)() = nullptr;
  TcxControlSystemQueries FSavedQueries{};
  int FClicks = 0;
};

}  // namespace

TEST_F(InnerListBox, TypedLettersSearchUntilAPauseStartsAnew) {
  for (bool multi : {false, true}) {
    SCOPED_TRACE(multi);
    TcxCustomInnerListBox& list = Make(multi);
    // The prefix grows key by key: "a" and "ap" stop at apple, item 0, and only "apr" moves on to
    // apricot, item 1.
    EXPECT_EQ(0, Type(L'a', 1000));
    EXPECT_EQ(0, Type(L'p'));
    EXPECT_EQ(0, Type(L'r'));
    EXPECT_EQ(1, list.ItemIndex()) << "apricot";
    EXPECT_EQ(L"apr", list.AutoCompleteFilter());
    // Just under the delay the prefix grows; at the delay it starts anew.
    Type(L'x', list.AutoCompleteDelay - 1);
    // The unmatched letter still joins the prefix; only the selection ignores it.
    EXPECT_EQ(L"aprx", list.AutoCompleteFilter());
    EXPECT_EQ(1, list.ItemIndex()) << "no match keeps the selection";
    // A pause equal to the delay already counts as a new search. Had the letter been appended, the
    // prefix would be "aprxb" and the selection would have stayed at 1; instead "b" finds banana
    // at 2, and "be" then finds berry at 3.
    Type(L'b', list.AutoCompleteDelay);
    EXPECT_EQ(L"b", list.AutoCompleteFilter());
    EXPECT_EQ(2, list.ItemIndex());
    Type(L'e');
    EXPECT_EQ(3, list.ItemIndex());
    // Backspace shortens the prefix from "be" to "b" and searches again, which leads back from 3
    // to 2. The key itself comes out unchanged, unlike the letters.
    EXPECT_EQ(L'\b', Type(L'\b')) << "Backspace is not consumed";
    EXPECT_EQ(L"b", list.AutoCompleteFilter());
    EXPECT_EQ(2, list.ItemIndex());
    if (multi) {
      // LB_GETSELCOUNT is an error for a single-selection list box, so this is asked only in the
      // multiple-selection round. There the search has to clear the earlier finds as well as
      // select the new one.
      EXPECT_EQ(1, SendMessageW(list.Handle(), LB_GETSELCOUNT, 0, 0)) << "the found item alone is selected";
      EXPECT_GT(SendMessageW(list.Handle(), LB_GETSEL, 2, 0), 0);
    }
    // The selection moves five times: to 0, 1, 2, 3 and back to 2. A lower bound leaves open
    // whether a key that finds the same item again, like the "p" of "ap", also counts as a click.
    EXPECT_GE(FClicks, 5);
    FClicks = 0;
  }
}

TEST_F(InnerListBox, ASurrogatePairIsOneCharacterOfThePrefix) {
  TcxCustomInnerListBox& list = Make(false);
  Type(L'b', 1000);
  // The high half arrives first; the low half waits in the queue as WM_CHAR
  // (put there by hand: the pair as the system delivers it).
  PostMessageW(list.Handle(), WM_CHAR, 0xDE00, 0);
  // Nothing in the test pumps messages between the post and the check, so the filter can hold both
  // halves only if the handler for the high half fetched the low one from the queue itself.
  EXPECT_EQ(0, Type(0xD83D));
  EXPECT_EQ(L"b\U0001F600", list.AutoCompleteFilter());
  EXPECT_EQ(4, list.ItemIndex());
  // Items 4 and 5 share "b" and the pair, so the prefix must hold the complete pair before "y" can
  // tell them apart.
  Type(L'y');
  EXPECT_EQ(5, list.ItemIndex());
  // The first Backspace takes the "y", the second the pair, which is two wchar_t units. Removing a
  // single unit would leave "b" followed by a lone high half.
  Type(L'\b');
  Type(L'\b');
  EXPECT_EQ(L"b", list.AutoCompleteFilter()) << "Backspace removes both halves";
  Type(L'\b');
  EXPECT_EQ(L"", list.AutoCompleteFilter());
  EXPECT_EQ(0, list.ItemIndex()) << "an empty prefix goes to the first item";
}

TEST_F(InnerListBox, TabAndEnterStayWithTheContainerAndCtrlLeavesTabToTheDialog) {
  TcxCustomInnerListBox& list = Make(false);
  TcxContainer container(nullptr);
  std::vector<wchar_t> seen;
  container.OnKeyPress = [&](TObject*, wchar_t& Key) { seen.push_back(Key); };
  // The container exists but is not yet linked to the list box, so both keys are consumed without
  // its handler being called.
  EXPECT_EQ(0, Type(L'\t'));
  EXPECT_EQ(0, Type(L'\r'));
  EXPECT_TRUE(seen.empty()) << "without a container";
  list.SetContainer(&container);
  EXPECT_EQ(0, Type(L'\t'));
  EXPECT_EQ(0, Type(L'\r'));
  EXPECT_EQ(L"", list.AutoCompleteFilter()) << "neither reaches the search";
  // Comparing the whole vector also shows that Enter arrived exactly once, although it was typed
  // twice, once before the link was made.
  EXPECT_EQ(std::vector<wchar_t>{L'\r'}, seen) << "the container sees Enter, never Tab";

  for (bool ctrl : {false, true}) {
    gListBoxCtrl = ctrl;
    // With Ctrl up the list box asks for Tab, so the key arrives at its own handler; with Ctrl
    // down it gives up DLGC_WANTTAB, and the dialog may use Tab for navigation. The other two
    // flags must not depend on Ctrl.
    const LRESULT code = SendMessageW(list.Handle(), WM_GETDLGCODE, 0, 0);
    EXPECT_EQ(!ctrl, (code & DLGC_WANTTAB) != 0) << ctrl;
    EXPECT_NE(0, code & DLGC_WANTCHARS);
    EXPECT_NE(0, code & DLGC_WANTARROWS) << "the system list box wants arrows";
  }
  // The container is a local and is destroyed before the fixture's list box, so the link is cut
  // while both still exist.
  list.SetContainer(nullptr);
}

TEST_F(InnerListBox, AnItemIsVisibleWhileACornerOfItLiesInTheListBox) {
  TcxCustomInnerListBox& list = Make(false);
  // Together with the six from Make this gives 46 items, enough to overflow the box and to let
  // item 10 become the top one later.
  for (int i = 0; i < 40; ++i) list.Items().Add(L"more");
  const int itemHeight = int(SendMessageW(list.Handle(), LB_GETITEMHEIGHT, 0, 0));
  ASSERT_GT(itemHeight, 0);
  // Integer division counts the items that fit whole. With a client height of 196 and items of 13,
  // it gives 15: items 0 to 14 fit and item 15 starts at 195, its top row just inside. If the
  // height divides evenly, that item starts outside, so the checks use only its neighbours on
  // either side.
  const int partlyShown = list.ClientHeight() / itemHeight;  // its top lies inside
  EXPECT_TRUE(list.ItemVisible(0));
  EXPECT_TRUE(list.ItemVisible(partlyShown - 1));
  EXPECT_FALSE(list.ItemVisible(partlyShown + 1));
  EXPECT_FALSE(list.ItemVisible(1000)) << "no such item";
  SendMessageW(list.Handle(), LB_SETTOPINDEX, 10, 0);
  EXPECT_FALSE(list.ItemVisible(0)) << "scrolled out above";
  EXPECT_TRUE(list.ItemVisible(10));
}

TEST_F(InnerListBox, OwnerDrawnItemsGetTheHighlightForTheSelectedOne) {
  // An owner-drawn list box sends its drawing requests to its parent window. This test therefore
  // puts its own list box on a form instead of using Make and the bare host window.
  TForm form(nullptr, kCreateNew);
  form.SetBounds(0, 0, 300, 300);
  TcxCustomInnerListBox list(nullptr);
  list.SetStyle(TListBoxStyle::lbOwnerDrawFixed);
  list.SetBounds(0, 0, 150, 200);
  list.SetParent(&form);
  form.Show();
  for (const wchar_t* item : {L"one", L"two", L"three"}) list.Items().Add(item);
  struct TDrawn {
    int Index;
    TColor Brush, Font;
    bool HasDC;
  };
  std::vector<TDrawn> drawn;
  list.OnDrawItem = [&](TcxCustomInnerListBox* Sender, int Index, const RECT&, UINT) {
    // The canvas's colours and device context change from item to item, so they are copied during
    // the call and checked only after painting has ended.
    drawn.push_back({Index, Sender->Canvas().Brush().Color(), Sender->Canvas().Font().Color(),
                     Sender->Canvas().Canvas()->HandleAllocated()});
  };
  list.SetItemIndex(1);
  // Selecting an item may already have drawn some. Clearing the record here leaves only the full
  // repaint, which UpdateWindow carries out before it returns.
  drawn.clear();
  InvalidateRect(list.Handle(), nullptr, TRUE);
  UpdateWindow(list.Handle());
  // At least three rather than exactly three, as an item may be drawn more than once in a repaint.
  // The checks below hold for each record, whatever the number.
  ASSERT_GE(drawn.size(), 3u);
  for (const TDrawn& d : drawn) {
    SCOPED_TRACE(d.Index);
    EXPECT_TRUE(d.HasDC);
    EXPECT_EQ(d.Index == 1 ? clHighlight : list.Color(), d.Brush);
    if (d.Index == 1) {
      EXPECT_EQ(clHighlightText, d.Font);
    }
  }
  // The canvas has a device context only while an item is being drawn; keeping it afterwards would
  // mean drawing through a context that belongs to a finished paint.
  EXPECT_FALSE(list.Canvas().Canvas()->HandleAllocated()) << "the item's context is released";
  // The draw handler refers to drawn, which as a later local is destroyed before list. Leaving the
  // form first happens while everything is still alive.
  list.SetParent(nullptr);
}

TEST_F(InnerListBox, VariableOwnerDrawnItemsTakeTheirMeasuredHeights) {
  TcxCustomInnerListBox& list = Make(false);
  // The handler is in place before the style changes, because the window made for that style needs
  // the heights as it takes in its items. The formula gives each index its own height, from 10 for
  // item 0 to 28 for item 6, so a height given to the wrong item shows.
  list.OnMeasureItem = [](TWinControl*, int Index, int& Height) { Height = 10 + 3 * Index; };
  list.SetStyle(TListBoxStyle::lbOwnerDrawVariable);
  list.Items().Add(L"added later");
  // The window made anew for the style keeps every item, each with its own height.
  ASSERT_EQ(7, SendMessageW(list.Handle(), LB_GETCOUNT, 0, 0));
  for (int i = 0; i < 7; ++i) EXPECT_EQ(10 + 3 * i, SendMessageW(list.Handle(), LB_GETITEMHEIGHT, WPARAM(i), 0)) << i;
  Type(L'b', 1000);
  Type(L'e');
  EXPECT_EQ(3, list.ItemIndex()) << "the search still finds the strings";
}

TEST_F(InnerListBox, AVirtualListSearchesThroughItsDataFindEvent) {
  for (TListBoxStyle style : {TListBoxStyle::lbVirtual, TListBoxStyle::lbVirtualOwnerDraw}) {
    SCOPED_TRACE(int(style));
    TcxCustomInnerListBox& list = Make(false);
    // A virtual list has only a count and no strings of its own, so the items from Make go before
    // the style changes and the count is set after it.
    list.Items().Clear();
    list.SetStyle(style);
    list.SetCount(500);
    std::vector<WideString> asked;
    list.OnDataFind = [&](TWinControl* Sender, const WideString& Prefix) {
      EXPECT_EQ(&list, Sender);
      asked.push_back(Prefix);
      // The answer encodes the prefix length, so the selected index shows which prefix was asked
      // for: "1" gives 101 and "12" gives 102. Only "4" is reported as not found, with -1.
      return Prefix == L"4" ? -1 : 100 + int(Prefix.size());
    };
    ASSERT_EQ(500, SendMessageW(list.Handle(), LB_GETCOUNT, 0, 0));
    EXPECT_EQ(0, Type(L'1', 1000));
    EXPECT_EQ(101, list.ItemIndex());
    Type(L'2');
    EXPECT_EQ(102, list.ItemIndex());
    // One question for each key, and each with the whole prefix so far rather than the last
    // letter.
    EXPECT_EQ((std::vector<WideString>{L"1", L"12"}), asked);
    // The pause makes the prefix start anew as "4", which has no match. Had it grown to "124", the
    // event would have answered 103 and moved the selection.
    Type(L'4', list.AutoCompleteDelay);
    EXPECT_EQ(102, list.ItemIndex()) << "not found keeps the selection";
    // The two finds count as clicks; the miss does not. The counter then goes back to zero because
    // the next style's round shares it.
    EXPECT_EQ(2, FClicks);
    FClicks = 0;
  }
}

namespace {

// The native bar's scroll information and its rectangle in Parent's client area.
struct TNativeBar {
  SCROLLINFO Info{};
  RECT Rect{};
};
TNativeBar ReadNativeBar(HWND AList, HWND AParent, int ABar, LONG AObjectId) {
  TNativeBar bar;
  // Both structures must carry their size before the call, or Windows refuses to fill them.
  bar.Info.cbSize = sizeof bar.Info;
  bar.Info.fMask = SIF_ALL;
  GetScrollInfo(AList, ABar, &bar.Info);
  SCROLLBARINFO info{};
  info.cbSize = sizeof info;
  GetScrollBarInfo(AList, AObjectId, &info);
  bar.Rect = info.rcScrollBar;
  // GetScrollBarInfo answers in screen coordinates. A null source window means the screen, and the
  // RECT is passed as two points, so both corners are converted in one call.
  MapWindowPoints(nullptr, AParent, reinterpret_cast<POINT*>(&bar.Rect), 2);
  return bar;
}

}  // namespace

TEST_F(InnerListBox, OwnBarsLieOverTheNativeOnesAndFollowThem) {
  TcxCustomInnerListBox& list = Make(false);
  ASSERT_TRUE(IsScrollBarInfoAvailable());
  TcxScrollBar* vbar = list.VScrollBar();
  TcxScrollBar* hbar = list.HScrollBar();
  ASSERT_NE(nullptr, vbar);
  EXPECT_FALSE(vbar->Visible()) << "six items fit";
  for (int i = 0; i < 60; ++i) list.Items().Add(L"item");
  // The native bar is measured in the host's coordinates because the own bar is a child of the
  // host, not of the list box. That makes its Left and Top directly comparable.
  const TNativeBar native = ReadNativeBar(list.Handle(), FHost, SB_VERT, OBJID_VSCROLL);
  ASSERT_TRUE(vbar->Visible());
  EXPECT_EQ(native.Rect.left, vbar->Left());
  EXPECT_EQ(native.Rect.top, vbar->Top());
  EXPECT_EQ(native.Rect.bottom - native.Rect.top, vbar->Height());
  EXPECT_EQ(FHost, GetParent(vbar->Handle())) << "a sibling of the list box";
  EXPECT_EQ(native.Info.nMax, vbar->Max());
  EXPECT_EQ(int(native.Info.nPage), vbar->PageSize());
  EXPECT_FALSE(hbar->Visible());
  const RECT noGrip = list.GetSizeGripRect();
  EXPECT_TRUE(IsRectEmpty(&noGrip)) << "no grip with one bar";

  list.SetTopIndex(30);
  EXPECT_EQ(30, vbar->Position());
  // An extent of 1000 is far wider than the 150 pixel list box, so a horizontal bar becomes
  // necessary too. Only with both bars is there a corner between them for the grip to fill.
  SendMessageW(list.Handle(), LB_SETHORIZONTALEXTENT, 1000, 0);
  ASSERT_TRUE(hbar->Visible());
  const RECT grip = list.GetSizeGripRect();
  EXPECT_EQ(vbar->Width(), grip.right - grip.left);
  EXPECT_EQ(hbar->Height(), grip.bottom - grip.top);
  RECT window{};
  GetWindowRect(list.Handle(), &window);
  // The list box lies at 0, 0 in its host, so the width of its window is also the right edge that
  // the grip must reach.
  EXPECT_EQ(window.right - window.left, grip.right) << "the grip closes the list box's corner";
}

TEST_F(InnerListBox, OwnVerticalBarScrollsTheListAndReadsItsPositionBack) {
  TcxCustomInnerListBox& list = Make(false);
  for (int i = 0; i < 60; ++i) list.Items().Add(L"item");
  TcxScrollBar* vbar = list.VScrollBar();
  ASSERT_TRUE(vbar->Visible());
  // DoScroll is called directly here. The list box must scroll first, and the bar must then take
  // its position from it, not from its own arithmetic.
  vbar->DoScroll(scLineDown);
  EXPECT_EQ(1, list.TopIndex());
  EXPECT_EQ(1, vbar->Position());
  vbar->DoScroll(scPageDown);
  EXPECT_GT(list.TopIndex(), 2);
  EXPECT_EQ(list.TopIndex(), vbar->Position()) << "a page goes through the list box and is read back";
  vbar->DoScroll(scBottom);
  // The bottom is compared with the native position rather than with Max, as a scroll bar with a
  // page ends before its maximum. With 66 items Max is 65, and a page of 15 would stop it at 51.
  EXPECT_EQ(GetScrollPos(list.Handle(), SB_VERT), vbar->Position());
  EXPECT_LE(vbar->Position(), vbar->Max());
  vbar->DoScroll(scTop);
  EXPECT_EQ(0, list.TopIndex());
}

TEST_F(InnerListBox, LockedRedrawLeavesTheOwnBarsUntilDrawingResumes) {
  TcxCustomInnerListBox& list = Make(false);
  // The counter shows whether the bars were recalculated at all, which visibility alone would not:
  // 60 additions under the lock must leave it unchanged.
  const int before = list.ExternalScrollBarsUpdateCount();
  SendMessageW(list.Handle(), WM_SETREDRAW, FALSE, 0);
  for (int i = 0; i < 60; ++i) list.Items().Add(L"item");
  EXPECT_EQ(before, list.ExternalScrollBarsUpdateCount());
  EXPECT_FALSE(list.VScrollBar()->Visible());
  // Turning redraw on has to catch up by itself, since no further item is added that could trigger
  // an update.
  SendMessageW(list.Handle(), WM_SETREDRAW, TRUE, 0);
  EXPECT_TRUE(list.VScrollBar()->Visible());
}

TEST_F(InnerListBox, ARemadeWindowIsNoLongerRedrawLocked) {
  TcxCustomInnerListBox& list = Make(false);
  SendMessageW(list.Handle(), WM_SETREDRAW, FALSE, 0);
  // The lock was set on the old window and the new one starts unlocked. If the list box still
  // remembered the lock, it would wait for a WM_SETREDRAW that nobody sends and its bars would
  // stay behind.
  list.RecreateWnd();
  ASSERT_TRUE(list.HandleAllocated());
  // Counted after the window is remade, so that updates caused by remaking it do not pass for
  // those of the added items.
  const int before = list.ExternalScrollBarsUpdateCount();
  for (int i = 0; i < 60; ++i) list.Items().Add(L"item");
  EXPECT_GT(list.ExternalScrollBarsUpdateCount(), before) << "the new window draws: its bars follow";
  EXPECT_TRUE(list.VScrollBar()->Visible());
}

TEST_F(InnerListBox, AChangeOfTheUsersSettingsReachesTheListBoxThroughItsParent) {
  TWinControl parent(nullptr);
  parent.SetBounds(0, 0, 200, 220);
  parent.SetParentWindow(FHost);
  parent.HandleNeeded();
  TcxCustomInnerListBox& list = Make(false);
  // Make has parented the list box to the bare host by handle; this moves it under a real control,
  // which can pass messages on to its children.
  list.SetParent(&parent);
  list.HandleNeeded();
  int before = list.ExternalScrollBarsUpdateCount();
  SendMessageW(parent.Handle(), WM_SETTINGCHANGE, 0, 0);
  // Exactly one more: the count would also reveal a message handled twice, once from the parent
  // and once again.
  EXPECT_EQ(before + 1, list.ExternalScrollBarsUpdateCount()) << "the parent passes it on";
  before = list.ExternalScrollBarsUpdateCount();
  SendMessageW(list.Handle(), WM_SETTINGCHANGE, 0, 0);
  EXPECT_EQ(before + 1, list.ExternalScrollBarsUpdateCount()) << "heard directly, once";
  // The parent is a local and would otherwise be destroyed before TearDown gets to FList.
  FList.reset();  // its bars live in the parent: the list box goes first
}

namespace {

// A container that takes the wheel and records what reaches its mouse handlers.
class TListHostContainer : public TcxContainer {
public:
  using TcxContainer::TcxContainer;
  // The answer given for each wheel turn: true means the container has used it, so the list box
  // must not scroll.
  bool TakesWheel = false;
  int Wheels = 0;
  std::vector<POINT> Downs;
  std::vector<bool> DownsFromInner;

protected:
  bool HandleMouseWheel(int) override {
    ++Wheels;
    return TakesWheel;
  }
  void MouseDown(TMouseButton AButton, TShiftState AShift, int X, int Y) override {
    Downs.push_back({X, Y});
    // Read during the call, because the flag holds only while a press on the inner control is
    // being passed on; one test checks that it is false again afterwards.
    DownsFromInner.push_back(IsInnerControlMouseDown());
    TcxContainer::MouseDown(AButton, AShift, X, Y);
  }
};

// Builds the full arrangement, a form holding a container that holds a multiple-selection list box
// with 40 items. The base fixture still supplies the hooks, but its own FList stays empty here.
class HostedInnerListBox : public InnerListBox {
protected:
  void SetUp() override {
    InnerListBox::SetUp();
    FForm = std::make_unique<TForm>(nullptr, kCreateNew);
    FForm->SetBounds(0, 0, 300, 300);
    FHosting = std::make_unique<TListHostContainer>(nullptr);
    FHosting->SetBounds(10, 10, 200, 220);
    FHosting->SetParent(FForm.get());
    FListBox = std::make_unique<TcxCustomInnerListBox>(nullptr);
    FListBox->SetMultiSelect(true);
    // Three separate links are needed: the parent for the window, the list box's reference to its
    // container, and the container's reference to its inner control.
    FListBox->SetParent(FHosting.get());
    FListBox->SetContainer(FHosting.get());
    FHosting->SetInnerControl(FListBox.get());
    FForm->Show();
    for (int i = 0; i < 40; ++i) FListBox->Items().Add(L"item");
  }
  void TearDown() override {
    // The container forgets its inner control before that is destroyed, and then each child goes
    // before its parent, the form last.
    FHosting->SetInnerControl(nullptr);
    FListBox.reset();
    FHosting.reset();
    FForm.reset();
    InnerListBox::TearDown();
  }
  // In place of the fixture's list box: one on guarded pages, so that a
  // touch after a handler freed it shows; the caller frees it.
  TcxCustomInnerListBox* HostGuardedListBox() {
    FHosting->SetInnerControl(nullptr);
    FListBox.reset();
    // A raw pointer, since a handler under test deletes it in the middle of a message. FListBox is
    // empty from here on, so the helpers that use it, such as Press and FocusListBox, cannot serve
    // a test that calls this.
    auto* list = new testsupport::TGuarded<TcxCustomInnerListBox>(nullptr);
    list->SetParent(FHosting.get());
    list->SetContainer(FHosting.get());
    FHosting->SetInnerControl(list);
    for (int i = 0; i < 40; ++i) list->Items().Add(L"item");
    return list;
  }
  // The form in front and the list box focused, for keys from the system.
  bool FocusListBox() {
    SetForegroundWindow(FForm->Handle());
    // Activation may take a while to arrive, so messages are pumped for up to three seconds. A
    // false result lets the test stop at its ASSERT before keys go to some other window.
    if (!laf_test::PumpUntil([this] { return GetActiveWindow() == FForm->Handle(); }, 3000)) return false;
    FListBox->SetFocus();
    return GetFocus() == FListBox->Handle();
  }
  LPARAM ItemPoint(int AIndex) {
    RECT r{};
    SendMessageW(FListBox->Handle(), LB_GETITEMRECT, WPARAM(AIndex), reinterpret_cast<LPARAM>(&r));
    // Five pixels in and two down from the item's corner, which still hits an item whose lower
    // part is cut off.
    return MAKELPARAM(r.left + 5, r.top + 2);
  }
  POINT ItemScreenPoint(int AIndex) {
    const LPARAM at = ItemPoint(AIndex);
    // The casts to short keep the sign. An item scrolled out above has a negative top: -3 is
    // packed as 0xFFFD and would read as 65533 without them.
    return FListBox->ClientToScreen(POINT{short(LOWORD(at)), short(HIWORD(at))});
  }
  // The user's press on an item, with Ctrl held when asked; the button stays down.
  void Press(int AIndex, bool ACtrl = false) {
    testsupport::MoveMouseTo(ItemScreenPoint(AIndex));
    // Without this wait, two presses in quick succession could be joined into a double click,
    // which is a different message.
    testsupport::WaitOutDoubleClick();
    if (ACtrl) testsupport::KeyDown(VK_CONTROL);
    testsupport::MouseDown();
    // Ctrl is let go while the button is still down, so only the press sees it. The caller has to
    // release the button.
    if (ACtrl) testsupport::KeyUp(VK_CONTROL);
  }
  std::vector<int> SelectedItems() {
    std::vector<int> result;
    for (int i = 0; i < FListBox->Count(); ++i)
      if (FListBox->Selected(i)) result.push_back(i);
    return result;
  }

  testsupport::TUserHand FHand;
  std::unique_ptr<TForm> FForm;
  std::unique_ptr<TListHostContainer> FHosting;
  std::unique_ptr<TcxCustomInnerListBox> FListBox;
};

}  // namespace

TEST_F(HostedInnerListBox, APressOnASelectedItemDragsTheContainerWithoutTouchingTheSelection) {
  FHosting->SetDragMode(TDragMode::dmAutomatic);
  ASSERT_TRUE(FocusListBox());
  // Selects the items 1 to 2, as the low word is the first and the high word the last. The press
  // then lands on item 2, inside a selection of several that an ordinary press would reduce to
  // one.
  SendMessageW(FListBox->Handle(), LB_SELITEMRANGE, TRUE, MAKELPARAM(1, 2));
  Press(2);
  EXPECT_TRUE(FHosting->Dragging());
  EXPECT_EQ((std::vector<int>{1, 2}), SelectedItems());
  EXPECT_TRUE(FHosting->Downs.empty()) << "the list box did not process the press";
  EXPECT_FALSE(FListBox->Dragging()) << "the container drags, not the list box";
  EXPECT_EQ(TDragMode::dmAutomatic, FListBox->DragMode()) << "the container's mode, back after the press";
  // Cancelled before the button goes up, so that the release cannot count as a drop.
  FHosting->EndDrag(false);
  testsupport::MouseUp();

  Press(5, true);
  EXPECT_FALSE(FHosting->Dragging()) << "Ctrl extends the selection instead";
  testsupport::MouseUp();
  EXPECT_EQ((std::vector<int>{1, 2, 5}), SelectedItems());

  // Item 8 is not selected, so this press takes the other path: the list box handles it first,
  // which replaces {1, 2, 5} by {8}, and the container's drag begins afterwards.
  Press(8);
  EXPECT_EQ((std::vector<int>{8}), SelectedItems()) << "a plain press on another item selects it";
  EXPECT_TRUE(FHosting->Dragging()) << "and then the container starts dragging past the threshold";
  // Starts out as something other than null, so that the final check also fails if the end of the
  // drag is never reported.
  TObject* dropTarget = FHosting.get();
  FHosting->OnEndDrag = [&](TObject*, TObject* Target, int, int) { dropTarget = Target; };
  testsupport::MouseUp();
  EXPECT_FALSE(FHosting->Dragging());
  EXPECT_EQ(nullptr, dropTarget) << "released before it moved: nothing dropped";
}

TEST_F(HostedInnerListBox, PressesReachTheContainerAtItsOwnCoordinatesWithoutAutomaticDrag) {
  ASSERT_TRUE(FocusListBox());
  Press(3);
  EXPECT_FALSE(FHosting->Dragging());
  ASSERT_EQ(1u, FHosting->Downs.size());
  const LPARAM at = ItemPoint(3);
  // The list box's client point plus its place in the container gives the point the container
  // should see.
  EXPECT_EQ(short(LOWORD(at)) + FListBox->Left(), FHosting->Downs[0].x);
  EXPECT_EQ(short(HIWORD(at)) + FListBox->Top(), FHosting->Downs[0].y);
  EXPECT_TRUE(FHosting->DownsFromInner[0]);
  // The button is still held, yet the flag is already down: it covers the passing on of the
  // message, not the time the button is pressed.
  EXPECT_FALSE(FHosting->IsInnerControlMouseDown());
  EXPECT_EQ((std::vector<int>{3}), SelectedItems());
  testsupport::MouseUp();
}

// Keys scroll the list as a user types them; the own bar follows, so that
// a click on its arrow steps from where the list is.
TEST_F(HostedInnerListBox, KeyboardScrollingKeepsTheOwnBarInStep) {
  ASSERT_TRUE(FocusListBox());
  testsupport::TUserHand hand;
  TcxScrollBar* bar = FListBox->VScrollBar();
  ASSERT_TRUE(bar->Visible());
  testsupport::PressKey(VK_END);
  const int top = FListBox->TopIndex();
  ASSERT_GT(top, 0);
  EXPECT_EQ(top, bar->Position()) << "End";
  // Three pixels from the top of the bar lies on its up arrow. The step starts from the bar's
  // position, so a stale bar would send the list to the wrong place instead of one line up.
  testsupport::ClickAt(bar->ClientToScreen({bar->Width() / 2, 3}));
  EXPECT_EQ(top - 1, FListBox->TopIndex()) << "one line up from where the list was";
  EXPECT_EQ(top - 1, bar->Position());
  for (WORD key : {WORD(VK_HOME), WORD(VK_NEXT), WORD(VK_NEXT), WORD(VK_PRIOR), WORD(VK_DOWN)}) {
    testsupport::PressKey(key);
    // Compared with the list rather than with fixed numbers, because how far a page goes depends
    // on the item height. The check after the loop rules out that the list simply stayed at the
    // top.
    EXPECT_EQ(FListBox->TopIndex(), bar->Position()) << key;
  }
  EXPECT_GT(FListBox->TopIndex(), 0);
}

// A list whose scroll width a program set past a scroll message's 16-bit place: the own
// horizontal bar's thumb dragged by the user's hand shows what lies under it, wherever it stops.
TEST_F(HostedInnerListBox, AHorizontalThumbDraggedPastWhatAMessageCountsShowsWhatLiesUnderIt) {
  SendMessageW(FListBox->Handle(), LB_SETHORIZONTALEXTENT, 100000, 0);
  laf_test::PumpWaiting();
  TcxScrollBar* bar = FListBox->HScrollBar();
  ASSERT_TRUE(bar->Visible());
  // The range must exceed 16 bits or the test would prove nothing. A position of 70000 cut down to
  // a scroll message's 16 bits would arrive as 4464.
  ASSERT_GT(bar->Max(), 65536);
  testsupport::TUserHand hand;
  // Where the native list is scrolled across: its own bar's place.
  const auto shown = [this] { return GetScrollPos(FListBox->Handle(), SB_HORZ); };
  const TcxScrollBarViewInfo& info = *bar->ViewInfo();
  // The thumb's track lies between the two arrows, so the stops are reckoned from their inner
  // edges and stay valid for any bar width.
  const int from = info.TopLeftArrowRect().right, to = info.BottomRightArrowRect().left;
  // Stops a tenth along the track, about half way, near its end, and back near its start.
  for (int stop : {from + (to - from) / 10, (from + to) / 2 - 3, to - (to - from) / 16, from + 12}) {
    SCOPED_TRACE(stop);
    // Read again for each stop, as the previous drag has left the thumb elsewhere.
    const RECT thumb = info.ThumbnailRect();
    const POINT grip{(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2};
    testsupport::MoveMouseTo(bar->ClientToScreen(grip));
    testsupport::MouseDownAndMoveTo(bar->ClientToScreen(POINT{stop, grip.y}));
    laf_test::PumpWaiting();
    // Kept from while the button is down, so the checks after the release can tell whether letting
    // go shifts the list or the thumb.
    const int dragged = bar->Position();
    EXPECT_EQ(dragged, shown()) << "while dragged";
    testsupport::MouseUp();
    laf_test::PumpWaiting();
    EXPECT_EQ(dragged, shown()) << "let go";
    EXPECT_EQ(dragged, bar->Position()) << "the thumb stays where it was let go";
  }
}

// The system list box scrolls itself on two paths of its own: a selection
// dragged and held below it, and its own search of a typed letter. The own
// bar follows either, so that a click on its arrow steps from where the list is.
TEST_F(HostedInnerListBox, TheOwnBarFollowsTheListWhereverItScrollsItself) {
  FListBox->Items().Clear();
  for (int i = 0; i < 40; ++i) FListBox->Items().Add(WideString(L"a") + IntToStr(i));
  // The only item starting with "z", and the last one, so finding it forces the list to scroll.
  FListBox->Items().Add(L"zulu");
  // With the control's own incremental search off, the typed letter is left to the system list
  // box.
  FListBox->AutoComplete = false;
  TcxScrollBar* bar = FListBox->VScrollBar();
  ASSERT_TRUE(FocusListBox());
  testsupport::TUserHand hand;
  const auto holdBelow = [this] {
    RECT first{};
    SendMessageW(FListBox->Handle(), LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
    testsupport::MoveMouseTo(FListBox->ClientToScreen({first.left + 5, first.top + 2}));
    testsupport::MouseDown();
    testsupport::MoveMouseTo(FListBox->ClientToScreen({first.left + 5, FListBox->ClientHeight() + 20}));
    // The list box keeps scrolling while the button is held outside it, but only if messages are
    // handled, so this pumps them for a second instead of just sleeping.
    testsupport::PumpFor(1000);
    testsupport::MouseUp();
  };
  const auto typeZ = [] { testsupport::TypeText(L"z"); };
  const struct {
    const char* Path;
    std::function<void()> Scroll;
  } cases[] = {{"a selection held below the list", holdBelow}, {"the list's own search of a letter", typeZ}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Path);
    FListBox->SetTopIndex(0);
    // An index of -1 clears the selection of every item, so the second path does not start from
    // what the first one selected.
    SendMessageW(FListBox->Handle(), LB_SETSEL, FALSE, LPARAM(-1));
    ASSERT_EQ(0, bar->Position());
    c.Scroll();
    const int top = FListBox->TopIndex();
    // More than 1, so that one line up still differs from the top of the list, where a bar left at
    // 0 would keep it.
    ASSERT_GT(top, 1) << "the list scrolled";
    EXPECT_EQ(top, bar->Position());
    testsupport::ClickAt(bar->ClientToScreen({bar->Width() / 2, 3}));
    EXPECT_EQ(top - 1, FListBox->TopIndex()) << "one line up from where the list was";
    EXPECT_EQ(top - 1, bar->Position());
  }
}

// The container sees each key-up first; one it clears goes no further.
TEST_F(HostedInnerListBox, KeyUpsReachTheContainerFirst) {
  std::vector<WORD> seen;
  bool clear = false;
  FHosting->OnKeyUp = [&](TObject*, WORD& Key, TShiftState) {
    seen.push_back(Key);
    // The key comes by reference; setting it to 0 is how the container tells the list box to stop.
    if (clear) Key = 0;
  };
  int own = 0;
  FListBox->OnKeyUp = [&](TObject*, WORD&, TShiftState) { ++own; };
  ASSERT_TRUE(FocusListBox());
  testsupport::TUserHand hand;
  testsupport::PressKey('B');
  testsupport::PressKey(VK_DOWN);
  EXPECT_EQ((std::vector<WORD>{'B', VK_DOWN}), seen);
  EXPECT_EQ(2, own);
  clear = true;
  testsupport::PressKey(VK_DOWN);
  EXPECT_EQ(3u, seen.size());
  EXPECT_EQ(2, own) << "cleared by the container";
  WORD tab = VK_TAB;
  // Tab is cleared before the container is asked, so the record stays at three keys.
  FListBox->KeyUp(tab, 0);
  EXPECT_EQ(0, tab);
  EXPECT_EQ(3u, seen.size()) << "Tab stays with the dialog";
}

// The container's handler of a key frees the list box: the key ends
// without touching it, for each of the three key events.
TEST_F(HostedInnerListBox, AKeyHandlerThatFreesTheListBoxEndsTheKeyCleanly) {
  enum TEvent { evDown, evPress, evUp };
  for (TEvent event : {evDown, evPress, evUp}) {
    SCOPED_TRACE(int(event));
    // Begins before the guarded list box is made, so the watch covers its whole life.
    testsupport::TFreedObjectWatch watch;
    TcxCustomInnerListBox* list = HostGuardedListBox();
    bool freed = false;
    const auto free = [&] {
      // The exchange lets only the first call delete, however many events follow within the same
      // key.
      if (std::exchange(freed, true)) return;
      FHosting->SetInnerControl(nullptr);
      delete list;
    };
    FHosting->OnKeyDown = [&](TObject*, WORD&, TShiftState) { if (event == evDown) free(); };
    FHosting->OnKeyPress = [&](TObject*, wchar_t&) { if (event == evPress) free(); };
    FHosting->OnKeyUp = [&](TObject*, WORD&, TShiftState) { if (event == evUp) free(); };
    SetForegroundWindow(FForm->Handle());
    ASSERT_TRUE(laf_test::PumpUntil([this] { return GetActiveWindow() == FForm->Handle(); }, 3000));
    list->SetFocus();
    ASSERT_EQ(list->Handle(), GetFocus());
    {
      testsupport::TUserHand hand;
      // One key press brings a key down, a character and a key up in turn. Each round frees the
      // list box at a different one, and the remaining events then find it gone.
      testsupport::PressKey('X');
    }
    EXPECT_TRUE(freed);
    EXPECT_EQ(0, watch.Touches()) << "nothing touched the freed list box";
    // These handlers belong to the container, which outlives the round, but refer to the round's
    // locals. They have to go before the next round begins.
    FHosting->OnKeyDown = nullptr;
    FHosting->OnKeyPress = nullptr;
    FHosting->OnKeyUp = nullptr;
  }
}

// A press, release, click or double click on an item whose handler (the list
// box's or its container's) frees the list box: the mouse message ends there.
TEST_F(HostedInnerListBox, AMouseHandlerThatFreesTheListBoxEndsTheMouseMessageCleanly) {
  enum TEvent { evDown, evUp, evClick, evDblClick, evHostClick, evHostDblClick, evHostUp };
  for (TEvent event : {evDown, evUp, evClick, evDblClick, evHostClick, evHostDblClick, evHostUp}) {
    SCOPED_TRACE(int(event));
    testsupport::TFreedObjectWatch watch;
    TcxCustomInnerListBox* list = HostGuardedListBox();
    bool freed = false;
    const auto free = [&](TEvent AEvent) {
      // Every handler calls this with its own event, and only the one chosen for this round
      // deletes the list box.
      if (AEvent != event || std::exchange(freed, true)) return;
      FHosting->SetInnerControl(nullptr);
      delete list;
    };
    list->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { free(evDown); };
    list->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { free(evUp); };
    list->OnClick = [&](TObject*) { free(evClick); };
    list->OnDblClick = [&](TObject*) { free(evDblClick); };
    FHosting->OnClick = [&](TObject*) { free(evHostClick); };
    FHosting->OnDblClick = [&](TObject*) { free(evHostDblClick); };
    FHosting->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { free(evHostUp); };
    RECT item{};
    SendMessageW(list->Handle(), LB_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&item));
    const POINT at = list->ClientToScreen(POINT{item.left + 5, item.top + 2});
    {
      testsupport::TUserHand hand;
      testsupport::ClickAt(at);
      // A single click is enough for the press, release and click rounds. For the double click
      // rounds the list box is still alive here, so a second click follows at the same spot.
      if (!freed) testsupport::Click();  // the second of two quick clicks: a double click
    }
    EXPECT_TRUE(freed);
    EXPECT_EQ(0, watch.Touches()) << "nothing touched the freed list box";
    FHosting->OnClick = nullptr;
    FHosting->OnDblClick = nullptr;
    FHosting->OnMouseUp = nullptr;
    // If the expected event never came, the list box still exists and is deleted here, so the
    // following round starts without it.
    if (!freed) {
      FHosting->SetInnerControl(nullptr);
      delete list;
    }
  }
}

TEST_F(HostedInnerListBox, TheWheelGoesToTheContainerFirst) {
  FHosting->TakesWheel = true;
  ASSERT_TRUE(FocusListBox());
  testsupport::MoveMouseTo(ItemScreenPoint(1));
  testsupport::TurnWheel(-1);
  EXPECT_EQ(1, FHosting->Wheels);
  EXPECT_EQ(0, FListBox->TopIndex()) << "the container took it";
  FHosting->TakesWheel = false;
  // The same turn, now declined: the container is still asked, making the count 2, and only then
  // does the list box scroll.
  testsupport::TurnWheel(-1);
  EXPECT_EQ(2, FHosting->Wheels);
  EXPECT_GT(FListBox->TopIndex(), 0) << "the list box scrolls itself";
  EXPECT_EQ(FListBox->TopIndex(), FListBox->VScrollBar()->Position());
}

TEST_F(HostedInnerListBox, DragsOverTheListBoxAndDropsOnItReachTheContainerAtItsCoordinates) {
  std::vector<POINT> overs, drops;
  // Accepting here is the only thing that can turn the caller's accept from false to true, so the
  // check on it shows that the container's answer came back.
  FHosting->OnDragOver = [&](TObject*, TObject*, int X, int Y, TDragState, bool& Accept) {
    overs.push_back({X, Y});
    Accept = true;
  };
  FHosting->OnDragDrop = [&](TObject*, TObject*, int X, int Y) { drops.push_back({X, Y}); };
  bool listBoxHeard = false;
  FListBox->OnDragOver = [&](TObject*, TObject*, int, int, TDragState, bool&) { listBoxHeard = true; };
  FListBox->OnDragDrop = [&](TObject*, TObject*, int, int) { listBoxHeard = true; };
  bool accept = false;
  // Called directly with points in the list box's own coordinates. The container should receive
  // each moved by the list box's Left and Top.
  FListBox->DragOver(FListBox.get(), 5, 6, TDragState::dsDragMove, accept);
  FListBox->DragDrop(FListBox.get(), 7, 8);
  EXPECT_TRUE(accept) << "the container's answer";
  ASSERT_EQ(1u, overs.size());
  ASSERT_EQ(1u, drops.size());
  EXPECT_EQ(5 + FListBox->Left(), overs[0].x);
  EXPECT_EQ(6 + FListBox->Top(), overs[0].y);
  EXPECT_EQ(7 + FListBox->Left(), drops[0].x);
  EXPECT_EQ(8 + FListBox->Top(), drops[0].y);
  EXPECT_FALSE(listBoxHeard) << "handed to the container only";
}

namespace {

class TListBoxTestPopup : public TComponent, public IcxPopupMenu {
public:
  using TComponent::TComponent;
  bool IsShortCut(TMessage&) override { return false; }
  void Popup(int X, int Y) override { At.push_back({X, Y}); }
  std::vector<POINT> At;

protected:
  bool GetInterface(REFIID iid, void** object) override {
    // The menu is found by asking the component for this interface. With two base classes the
    // interface part lies at its own address, so the pointer has to be converted and not just
    // passed on; other interfaces are left to the base class.
    if (IsEqualGUID(iid, IID_IcxPopupMenu)) {
      *object = static_cast<IcxPopupMenu*>(this);
      return true;
    }
    return TComponent::GetInterface(iid, object);
  }
};

}  // namespace

// The user asks with a right click on the list box and with the menu key.
TEST_F(HostedInnerListBox, AContextRequestOnTheListBoxOpensTheContainersMenu) {
  TListBoxTestPopup popup(nullptr);
  EXPECT_EQ(nullptr, FListBox->PopupMenuToShow());
  FHosting->SetPopupMenu(&popup);
  EXPECT_EQ(&popup, FListBox->PopupMenuToShow());
  testsupport::TUserHand hand;
  const POINT clicked = FListBox->ClientToScreen({30, 25});
  testsupport::ClickAt(clicked, testsupport::TInputButton::Right);
  ASSERT_TRUE(testsupport::TakeKeyboard(FListBox->Handle()));
  testsupport::PressKey(VK_APPS);
  testsupport::Settle();
  ASSERT_EQ(2u, popup.At.size());
  EXPECT_EQ(clicked.x, popup.At[0].x);
  EXPECT_EQ(clicked.y, popup.At[0].y);
  // A context request from the keyboard carries no mouse position, so the list box's top left
  // corner stands in for it.
  const POINT origin = FListBox->ClientToScreen({0, 0});
  EXPECT_EQ(origin.x, popup.At[1].x) << "a keyboard request opens it at the list box";
  EXPECT_EQ(origin.y, popup.At[1].y);
  // The popup is a local and goes before the container, which must not keep pointing to it.
  FHosting->SetPopupMenu(nullptr);
}

// A list longer than the 16-bit item numbers of some list box messages: the
// user's press and typed letter far down the list reach the item pressed or
// named, never the one 65,536 places above it.
TEST_F(HostedInnerListBox, FarDownALongListAPressAndATypedLetterReachTheItemMeant) {
  // In 16 bits 70001 becomes 4465, so kAlias is the item that a cut-down number would name by
  // mistake.
  constexpr int kFar = 70001, kAlias = kFar - 65536;
  FHosting->SetDragMode(TDragMode::dmAutomatic);
  // The additions run inside one update of the items. Counting starts at the 40 already there, so
  // the list ends with 70010 items and the only "zeta" lies at 70001.
  tvk::WithinUpdate(FListBox->Items(), [&] {
    for (int i = FListBox->Count(); i < 70010; ++i) FListBox->Items().Add(i == kFar ? L"zeta" : L"item");
  });
  ASSERT_TRUE(FocusListBox());
  testsupport::PressKey(VK_END);
  ASSERT_GT(FListBox->TopIndex(), kFar - 65536) << "the user reached the end";

  struct TCase {
    const char* Name;
    std::vector<int> Selected, After;
  };
  // Each case would go wrong with a cut-down number. In the first, 4465 is not selected, so the
  // press would reduce the selection to one item. In the second, 4465 is selected, so the press
  // would be taken for a drag of the selection and 70001 would not be selected.
  const TCase cases[] = {
      {"a press on a selected item keeps the selection for the drag", {kFar - 1, kFar}, {kFar - 1, kFar}},
      {"a press on an unselected item selects it", {kAlias}, {kFar}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    SendMessageW(FListBox->Handle(), LB_SETSEL, FALSE, LPARAM(-1));
    for (int item : c.Selected) SendMessageW(FListBox->Handle(), LB_SETSEL, TRUE, LPARAM(item));
    FListBox->SetTopIndex(kFar - 5);  // where the user scrolled it; selecting moved it
    Press(kFar);
    EXPECT_TRUE(FHosting->Dragging());
    // Ends the drag before the release, so nothing is dropped and the next case starts without a
    // drag.
    if (FHosting->Dragging()) FHosting->EndDrag(false);
    testsupport::MouseUp();
    EXPECT_EQ(c.After, SelectedItems());
  }

  SendMessageW(FListBox->Handle(), LB_SETSEL, FALSE, LPARAM(-1));
  ASSERT_TRUE(FocusListBox());
  testsupport::TypeText(L"z");
  EXPECT_EQ(kFar, FListBox->ItemIndex());
  EXPECT_EQ((std::vector<int>{kFar}), SelectedItems()) << "the found item alone is selected";
}
