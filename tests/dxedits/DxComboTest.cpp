// The themed combo box: type-ahead in both kinds of style, the style and
// text rules, keys, the wheel, both buttons, the open list and what runs
// while it is open.
#include "CommonUtils.h"
#include "Maths.h"
#include "DxEditsTest.h"
#include "XPDXCombos.h"
#include "support/FreedObjectWatch.h"
#include "support/DoubleClickWatch.h"
#include "support/RealInput.h"
#include "support/RecentFirstCombo.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace tvk;
namespace dxedits_test {

namespace {

DWORD gDxComboNow = 0;
DWORD DxComboClock() { return gDxComboNow; }

struct DxCombo : DxFixture {
  DxCombo() { TXPDXCustomComboBox::TickCount = &DxComboClock; }
  ~DxCombo() override { TXPDXCustomComboBox::TickCount = [] { return DWORD(GetTickCount()); }; }
  TXPDXCombobox* MakeCombo(std::initializer_list<const wchar_t*> items,
                           TXPComboBoxStyle style = TXPComboBoxStyle::csDropDown) {
    auto* combo = Make<TXPDXCombobox>();
    for (const wchar_t* item : items) combo->Items().Add(item);
    combo->SetStyle(style);
    return combo;
  }
  // A click of its own on the face of Combo, a drop-down list, which opens
  // the list; answers where the face was clicked.
  static POINT ClickTheFaceOpen(TXPDXCombobox& combo) {
    RECT text;
    combo.GetTextRect(text);
    const POINT onFace = combo.ClientToScreen(POINT{text.left + 5, (text.top + text.bottom) / 2});
    testsupport::PumpFor(GetDoubleClickTime() + 100);
    testsupport::ClickAt(onFace);
    return onFace;
  }
  // A printable character typed with Control holding the focus; a control
  // character (Backspace's) goes to the character handler by hand.
  static void Char(TWinControl& control, wchar_t c) {
    if (c < 0x20) {
      SendMessageW(control.Handle(), WM_CHAR, c, 1);
      return;
    }
    const wchar_t typed[] = {c, 0};
    Type(control.Handle(), typed);
  }
  // The wheel turned by Notches with the pointer over Control.
  static void Wheel(TWinControl& control, int notches) {
    if (GetFocus() != control.Handle()) {
      ASSERT_TRUE(testsupport::TakeKeyboard(control.Handle()));
    }
    testsupport::MoveMouseTo(control.ClientToScreen(POINT{4, 4}));
    testsupport::TurnWheel(notches);
  }
  testsupport::TUserHand Hand;
};

TEST_F(DxCombo, DropDownListTypesAheadWithinAPauseAndIgnoresLetterCase) {
  auto* combo = MakeCombo({L"alpha", L"beta", L"bravo", L"charlie"}, TXPComboBoxStyle::csDropDownList);
  ASSERT_TRUE(combo->CaseSensitive());
  combo->SetFocus();
  struct {
    DWORD Now;
    wchar_t Key;
    const wchar_t* Text;
  } steps[] = {
      {1000, L'B', L"beta"},     // letter case does not matter
      {1200, L'r', L"bravo"},    // within the pause: "br"
      {1900, L'c', L"charlie"},  // after a pause: "c" alone
      {2000, L'z', L"charlie"},  // "cz" matches nothing: dropped
      {2600, L'a', L"alpha"},
  };
  for (const auto& s : steps) {
    gDxComboNow = s.Now;
    Char(*combo, s.Key);
    EXPECT_EQ(WideString(s.Text), combo->Text()) << "at " << s.Now;
    EXPECT_EQ(combo->Items().IndexOf(s.Text), combo->ItemIndex());
  }
  combo->SetDroppedDown(false);
}

// Backspace takes the last character off what was typed, a surrogate pair
// whole, and the typing goes on from there; typing opens no list.
// The same with the list open, whose keys the list hands on to the combo.
TEST_F(DxCombo, BackspaceInTheListStyleTakesASurrogatePairOffTheTypedTextWhole) {
  for (const bool open : {false, true}) {
    SCOPED_TRACE(open ? "list open" : "list closed");
    auto* combo = MakeCombo({L"a", L"b\U0001F600", L"bz"}, TXPComboBoxStyle::csDropDownList);
    gDxComboNow = 5000;  // no pause between the keys
    ASSERT_TRUE(testsupport::TakeKeyboard(combo->Handle()));
    if (open) {
      testsupport::PressKey(VK_DOWN, {VK_MENU});
      ASSERT_TRUE(combo->DroppedDown());
    }
    testsupport::TypeText(L"b\U0001F600");
    ASSERT_EQ(1, combo->ItemIndex());
    EXPECT_EQ(open, combo->DroppedDown()) << "typing opens no list";
    testsupport::PressKey(VK_BACK);
    testsupport::TypeText(L"z");
    EXPECT_EQ(2, combo->ItemIndex()) << "typed after Backspace: \"bz\"";
    EXPECT_EQ(L"bz", combo->Text());
    combo->SetDroppedDown(false);
    combo->SetVisible(false);
  }
}

TEST_F(DxCombo, DropDownCompletesTheTypedLetterAndSelectsTheRest) {
  auto* combo = MakeCombo({L"Alpha", L"Beta"});
  combo->SetFocus();
  Char(*combo, L'b');
  EXPECT_EQ(L"beta", combo->Text());  // the typed part keeps its case
  EXPECT_EQ(1, combo->SelStart());
  EXPECT_EQ(3, combo->SelLength());
  EXPECT_EQ(1, combo->ItemIndex());
  Char(*combo, 8);
  EXPECT_EQ(L"b", combo->Text());
  EXPECT_EQ(-1, combo->ItemIndex());
  Char(*combo, L'x');  // no match: typed as it is
  EXPECT_EQ(L"bx", combo->Text());
}

// A combo that an input method's result reaches, as its composition message
// leaves it: the result and the count of its characters to come.
class TImeCombo : public TXPDXCombobox {
public:
  using TXPDXCombobox::TXPDXCombobox;
  void Result(const WideString& text) {
    FImeStr = text;
    FImeCount = int(text.size() * 2);
  }
};

// A result that begins an item goes in once, whole, and the keys typed after
// it are kept: its characters are not typed ahead one by one.
TEST_F(DxCombo, AnInputMethodsResultGoesInOnceAndTheKeysAfterItAreKept) {
  auto* combo = Make<TImeCombo>();
  combo->Items().Add(L"\u5B57\u5178");
  combo->Items().Add(L"abc");
  ASSERT_TRUE(testsupport::TakeKeyboard(combo->Handle()));
  combo->Result(L"\u5B57");
  testsupport::TUserHand hand;
  testsupport::TypeText(L"\u5B57xy");  // the result's character as the input method posts it, then the keys
  testsupport::Settle();
  EXPECT_EQ(L"\u5B57xy", combo->Text());
}

TEST_F(DxCombo, TypeAheadTriesTheFirstItemFirstUnlessItIsTheTextAlready) {
  auto* combo = MakeCombo({L"ab", L"abc"});
  ASSERT_EQ(0, combo->ItemIndex());  // the list selects its first item, the text is still empty
  combo->SetFocus();
  Char(*combo, L'a');
  EXPECT_EQ(L"ab", combo->Text());
  EXPECT_EQ(0, combo->ItemIndex());
  combo->SetText(L"ab");
  combo->SetItemIndex(0);
  combo->SetSelStart(2);
  Char(*combo, L'c');  // "abc" from after the first item
  EXPECT_EQ(L"abc", combo->Text());
  EXPECT_EQ(1, combo->ItemIndex());
}

TEST_F(DxCombo, ListStylesTakeOnlyItemsAsText) {
  auto* combo = MakeCombo({L"one", L"two"});
  combo->SetText(L"free text");
  combo->SetStyle(TXPComboBoxStyle::csDropDownList);
  EXPECT_EQ(L"", combo->Text());
  EXPECT_EQ(-1, combo->ItemIndex());
  EXPECT_EQ(1, SendMessageW(combo->Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"three")));
  EXPECT_EQ(L"", combo->Text());
  SendMessageW(combo->Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"two"));
  EXPECT_EQ(L"two", combo->Text());
  EXPECT_EQ(1, combo->ItemIndex());
  combo->SetItemIndex(7);  // beyond the items: the last
  EXPECT_EQ(L"two", combo->Text());
  combo->SetItemIndex(-1);
  EXPECT_EQ(L"", combo->Text());
}

TEST_F(DxCombo, AnOwnerDrawnComboDrawsItsListRowsAtTheItemHeight) {
  auto* combo = MakeCombo({L"one", L"two", L"three"}, TXPComboBoxStyle::csOwnerDrawFixed);
  combo->SetItemHeight(27);
  TXPDXPopupListBox& list = combo->PopupListBox();
  std::vector<int> heights;
  list.OnDrawItem = [&](TWinControl*, int, RECT r, TOwnerDrawState) { heights.push_back(r.bottom - r.top); };
  combo->SetDroppedDown(true);
  UpdateWindow(list.Handle());
  combo->SetDroppedDown(false);
  EXPECT_EQ(TListBoxStyle::lbOwnerDrawFixed, list.Style());
  EXPECT_EQ(27, combo->GetItemHeight());
  EXPECT_EQ(std::vector<int>(3, 27), heights);

  combo->SetStyle(TXPComboBoxStyle::csDropDown);
  EXPECT_EQ(TListBoxStyle::lbStandard, list.Style());
  EXPECT_NE(27, combo->GetItemHeight());  // a standard list's rows follow its font
}

// Items wider than the list is made, narrower than the list opens: its first
// opening is as tall as its rows, as the next one is, with no blank band
// below the last item (where a horizontal scroll bar would have been).
TEST_F(DxCombo, TheFirstOpeningIsAsTallAsItsRowsWhenTheItemsFitItsWidth) {
  auto* combo = MakeCombo({L"STM32F10X Flash Memory", L"CFI Flash Device"}, TXPComboBoxStyle::csDropDownList);
  combo->SetWidth(258);
  TXPDXPopupListBox& list = combo->PopupListBox();
  ASSERT_FALSE(list.HandleAllocated());
  combo->SetDroppedDown(true);
  const int first = list.ClientHeight();
  EXPECT_LT(first, 3 * list.GetRowHeight(0));
  combo->SetDroppedDown(false);
  combo->SetDroppedDown(true);
  EXPECT_EQ(list.ClientHeight(), first) << "the second opening";
  combo->SetDroppedDown(false);
}

// An owner-drawn list of rows at the size bound, as many as take the list's height past 2^31 and
// twice that, with a count at the bound: the list the user opens by its button has room, and its
// last item can be scrolled into view.
TEST_F(DxCombo, AListOfManyRowsAtTheBoundOpensWithRoomAndReachesItsLastItem) {
  for (int count : {2048, 4096}) {
    SCOPED_TRACE(count);
    auto* combo = MakeCombo({}, TXPComboBoxStyle::csOwnerDrawFixed);
    for (int i = 0; i < count; ++i) combo->Items().Add(L"item " + std::to_wstring(i));
    combo->SetItemHeight(INT_MAX);
    combo->SetDropDownCount(INT_MAX);
    RECT button;
    combo->GetButtonRect(button);
    testsupport::PumpFor(GetDoubleClickTime() + 100);
    testsupport::ClickAt(combo->ClientToScreen(POINT{(button.left + button.right) / 2, (button.top + button.bottom) / 2}));
    ASSERT_TRUE(combo->DroppedDown());
    TXPDXPopupListBox& list = combo->PopupListBox();
    RECT r;
    GetWindowRect(list.Handle(), &r);
    EXPECT_GT(r.bottom - r.top, 0);
    EXPECT_LE(r.bottom - r.top, kMaxSize);
    list.SetTopIndex(count - 1);
    const RECT last = list.ItemRect(count - 1);
    const RECT client = list.ClientRect();
    RECT shown;
    EXPECT_TRUE(IntersectRect(&shown, &last, &client));
    combo->SetDroppedDown(false);
    delete combo;
  }
}

TEST_F(DxCombo, NewComboMatchesItemsWithLetterCaseUntilToldOtherwise) {
  auto* combo = MakeCombo({L"Alpha"});
  EXPECT_EQ(-1, combo->Items().IndexOf(L"alpha"));
  combo->SetCaseSensitive(false);
  EXPECT_EQ(0, combo->Items().IndexOf(L"alpha"));
}

TEST_F(DxCombo, ListStyleKeysMoveThroughTheItems) {
  auto* combo = MakeCombo({L"a", L"b", L"c"}, TXPComboBoxStyle::csDropDownList);
  combo->SetFocus();
  struct {
    WORD Key;
    int Index;
  } steps[] = {{VK_END, 2}, {VK_LEFT, 1}, {VK_HOME, 0}, {VK_UP, 0}, {VK_RIGHT, 1}, {VK_DOWN, 2}, {VK_DOWN, 2}};
  for (const auto& s : steps) {
    Key(combo->Handle(), s.Key);
    EXPECT_EQ(s.Index, combo->ItemIndex()) << "key " << s.Key;
  }
  EXPECT_EQ(L"c", combo->Text());
}

TEST_F(DxCombo, WheelMovesTheItemAndNeverAboveTheFirst) {
  auto* combo = MakeCombo({L"a", L"b", L"c"});
  combo->SetItemIndex(-1);
  auto wheel = [&](int delta) { Wheel(*combo, delta / WHEEL_DELTA); };
  wheel(-WHEEL_DELTA);
  EXPECT_EQ(0, combo->ItemIndex());
  wheel(-WHEEL_DELTA);
  EXPECT_EQ(1, combo->ItemIndex());
  EXPECT_EQ(L"b", combo->Text());
  EXPECT_EQ(1, combo->SelLength());
  wheel(WHEEL_DELTA);
  wheel(WHEEL_DELTA);
  EXPECT_EQ(0, combo->ItemIndex());
}

TEST_F(DxCombo, SecondButtonSitsOutermostAndCtrlEnterClicksIt) {
  auto* combo = new TXPDXCombobox(form.get());
  combo->SetParent(form.get());
  combo->SetBounds(10, 60, 200, 21);
  combo->HandleNeeded();
  combo->SetShowButton2(true);
  int first = 0, second = 0;
  combo->OnButtonClick = [&](TObject*) { ++first; };
  combo->OnButton2Click = [&](TObject*) { ++second; };
  EXPECT_EQ(GetScrollBarSize(), combo->Button().Width());
  EXPECT_EQ(GetScrollBarSize(), combo->Button2().Width());
  EXPECT_EQ(combo->ClientWidth(), combo->Button2().Left() + combo->Button2().Width());
  EXPECT_EQ(combo->Button2().Left(), combo->Button().Left() + combo->Button().Width());
  RECT text;
  combo->GetTextRect(text);
  EXPECT_LE(text.right, combo->Button().Left());
  combo->SetFocus();
  Key(combo->Handle(), VK_RETURN, ssCtrl);
  EXPECT_EQ(0, first);
  EXPECT_EQ(1, second);
}

TEST_F(DxCombo, ListSitsUnderTheComboAndStaysOnTheMonitor) {
  auto* combo = MakeCombo({L"one", L"two", L"three"});
  combo->SetDroppedDown(true);
  ASSERT_TRUE(combo->DroppedDown());
  TXPDXPopupListBox& list = combo->PopupListBox();
  HWND window = list.Handle();
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_EQ(GetDesktopWindow(), GetAncestor(window, GA_PARENT));
  EXPECT_EQ(DWORD(WS_EX_TOOLWINDOW), DWORD(GetWindowLongW(window, GWL_EXSTYLE)) & ~DWORD(WS_EX_TOPMOST));
  RECT listRect;
  GetWindowRect(window, &listRect);
  POINT corner = combo->ClientToScreen(POINT{0, combo->Height()});
  EXPECT_EQ(corner.x, listRect.left);
  EXPECT_EQ(corner.y - GetSystemMetrics(SM_CYEDGE) - 1, listRect.top);
  combo->SetDroppedDown(false);
  EXPECT_FALSE(IsWindowVisible(window));

  MONITORINFO monitor{};
  GetMonitorInfoAtPoint(POINT{0, 0}, monitor);
  const RECT& screen = monitor.rcMonitor;
  list.Popup(screen.right - 10, screen.bottom - 5);
  GetWindowRect(window, &listRect);
  EXPECT_EQ(screen.right, listRect.right);
  EXPECT_EQ(screen.bottom, listRect.bottom);
  list.Close(false);
}

TEST_F(DxCombo, KeysInTheOpenListChangeTheTextAtOnceAndEscapeKeepsIt) {
  auto* combo = MakeCombo({L"one", L"two", L"three"});
  combo->SetText(L"one");
  int changes = 0, selects = 0, closes = 0;
  combo->OnChange = [&](TObject*) { ++changes; };
  combo->OnSelect = [&](TObject*) { ++selects; };
  combo->OnCloseUp = [&](TObject*) { ++closes; };
  combo->SetFocus();
  Key(combo->Handle(), VK_DOWN, ssAlt);  // the main button: the list opens
  ASSERT_TRUE(combo->DroppedDown());
  EXPECT_EQ(0, combo->ItemIndex());
  TXPDXPopupListBox& list = combo->PopupListBox();
  // Keys typed into the combo are the open list's.
  Key(combo->Handle(), VK_DOWN);
  EXPECT_EQ(L"two", combo->Text());
  EXPECT_EQ(1, changes);
  EXPECT_EQ(1, selects);
  EXPECT_TRUE(combo->DroppedDown());
  Key(combo->Handle(), VK_ESCAPE);
  EXPECT_FALSE(combo->DroppedDown());
  EXPECT_FALSE(IsWindowVisible(list.Handle()));
  EXPECT_EQ(L"two", combo->Text());
  EXPECT_EQ(1, list.ItemIndex());
  EXPECT_EQ(1, closes);
  EXPECT_EQ(combo->Handle(), GetFocus());
}

// The user points at an item of the open list and accepts it with a key.
TEST_F(DxCombo, EnterOrAltUpTakesTheItemThePointerIsOnAndEscapeKeepsTheText) {
  testsupport::TUserHand hand;
  SetForegroundWindow(form->Handle());
  auto* combo = MakeCombo({L"one", L"two", L"three"});
  struct TCase {
    const char* Keys;
    WORD Key;
    WORD Held;
    const wchar_t* Text;
  } cases[] = {{"Enter", VK_RETURN, 0, L"three"}, {"Alt+Up", VK_UP, VK_MENU, L"three"}, {"Escape", VK_ESCAPE, 0, L"one"}};
  for (const TCase& c : cases) {
    combo->SetText(L"one");
    combo->SetFocus();
    testsupport::PressKey(VK_DOWN, {VK_MENU});
    ASSERT_TRUE(combo->DroppedDown()) << c.Keys;
    TXPDXPopupListBox& list = combo->PopupListBox();
    const RECT item = list.ItemRect(2);
    testsupport::MoveMouseTo(list.ClientToScreen(POINT{(item.left + item.right) / 2, (item.top + item.bottom) / 2}));
    EXPECT_EQ(2, list.ItemIndex()) << c.Keys << ": the list shows the item under the pointer";
    if (c.Held)
      testsupport::PressKey(c.Key, {c.Held});
    else
      testsupport::PressKey(c.Key);
    EXPECT_FALSE(combo->DroppedDown()) << c.Keys;
    EXPECT_EQ(c.Text, combo->Text()) << c.Keys;
  }
}

// Tab while the list is open: the list closes, leaving the text as the keys made it (the item
// under the pointer is not taken, as the platform's combo leaves it), and the key goes on to
// the host as from the closed combo: the host moves the focus on.
TEST_F(DxCombo, TabClosesTheOpenListAndGoesOnToTheHost) {
  testsupport::TUserHand hand;
  SetForegroundWindow(form->Handle());
  auto* combo = MakeCombo({L"one", L"two", L"three"});
  combo->SetText(L"one");
  ASSERT_TRUE(testsupport::TakeKeyboard(combo->Handle()));
  testsupport::PressKey(VK_DOWN, {VK_MENU});
  ASSERT_TRUE(combo->DroppedDown());
  testsupport::PressKey(VK_DOWN);
  ASSERT_EQ(L"two", combo->Text());
  TXPDXPopupListBox& list = combo->PopupListBox();
  const RECT item = list.ItemRect(2);
  testsupport::MoveMouseTo(list.ClientToScreen(POINT{(item.left + item.right) / 2, (item.top + item.bottom) / 2}));
  ASSERT_EQ(2, list.ItemIndex());
  host->KeysDown.clear();
  host->CharsSeen.clear();
  testsupport::PressKey(VK_TAB);
  EXPECT_FALSE(combo->DroppedDown());
  EXPECT_FALSE(IsWindowVisible(list.Handle()));
  EXPECT_EQ(L"two", combo->Text());
  EXPECT_EQ(std::vector<WORD>{VK_TAB}, host->KeysDown);
  EXPECT_EQ(std::vector<wchar_t>{}, host->CharsSeen) << "no tab character typed";
}

TEST_F(DxCombo, TypingOpensTheListWithAutoDropDownAndEnterTakesTheItem) {
  auto* combo = MakeCombo({L"red", L"green"});
  combo->SetAutoDropDown(true);
  combo->SetFocus();
  Char(*combo, L'g');
  EXPECT_TRUE(combo->DroppedDown());
  EXPECT_EQ(L"green", combo->Text());
  EXPECT_EQ(1, combo->PopupListBox().ItemIndex());
  Key(combo->Handle(), VK_UP);
  Key(combo->Handle(), VK_RETURN);
  EXPECT_FALSE(combo->DroppedDown());
  EXPECT_EQ(L"red", combo->Text());
  EXPECT_EQ(3, combo->SelLength());
}

// The same with the user's keys: the character the Enter key also brings
// is no typing and opens the list no more, nor does a Ctrl+C.
TEST_F(DxCombo, EnterClosesTheListTypingOpenedAndNoControlCharacterOpensIt) {
  for (TXPComboBoxStyle style : {TXPComboBoxStyle::csDropDown, TXPComboBoxStyle::csDropDownList}) {
    SCOPED_TRACE(int(style));
    auto* combo = MakeCombo({L"red", L"green"}, style);
    combo->SetAutoDropDown(true);
    int drops = 0;
    combo->OnDropDown = [&drops](TObject*) { ++drops; };
    ASSERT_TRUE(testsupport::TakeKeyboard(combo->Handle()));
    testsupport::TypeText(L"g");
    ASSERT_TRUE(combo->DroppedDown());
    testsupport::PressKey(VK_RETURN);
    EXPECT_FALSE(combo->DroppedDown());
    EXPECT_EQ(L"green", combo->Text());
    testsupport::PressKey('C', {VK_CONTROL});
    EXPECT_FALSE(combo->DroppedDown());
    EXPECT_EQ(1, drops);
    delete combo;
  }
}

// A message given to the thread's mouse hooks as Windows gives it.
LRESULT DxMouseHook(UINT message, POINT pt) {
  MOUSEHOOKSTRUCT info{};
  info.pt = pt;
  return TThreadMouseHook::Procedure(HC_ACTION, message, reinterpret_cast<LPARAM>(&info));
}

// What reaches the hooks installed before the combo's (a host's own).
std::vector<UINT>* gDxPassedOn = nullptr;
LRESULT WINAPI DxRecordPassedOn(HHOOK, int, WPARAM wParam, LPARAM) {
  if (gDxPassedOn) gDxPassedOn->push_back(UINT(wParam));
  return 0;
}

// The mouse hook procedure is called by hand: what it passes on is the subject.
TEST_F(DxCombo, OpenListLeavesOtherHooksTheirMessagesAndCloseGivesEverythingBack) {
  auto* combo = MakeCombo({L"one", L"two"});
  const LONG_PTR ownProc = GetWindowLongPtrW(combo->Handle(), GWLP_WNDPROC);
  std::vector<UINT> passed;
  gDxPassedOn = &passed;
  auto saved = std::exchange(TThreadMouseHook::CallNext, &DxRecordPassedOn);
  combo->SetDroppedDown(true);
  ASSERT_TRUE(combo->PopupListBox().ParentHooked());
  EXPECT_NE(ownProc, GetWindowLongPtrW(combo->Handle(), GWLP_WNDPROC));
  RECT listRect;
  GetWindowRect(combo->PopupListBox().Handle(), &listRect);
  EXPECT_EQ(0, DxMouseHook(WM_MOUSEMOVE, POINT{listRect.right + 40, listRect.bottom + 40}));
  EXPECT_EQ(0, DxMouseHook(WM_MOUSEMOVE, POINT{listRect.left + 2, listRect.top + 2}));
  EXPECT_TRUE(combo->DroppedDown());
  combo->SetDroppedDown(false);
  TThreadMouseHook::CallNext = saved;
  gDxPassedOn = nullptr;
  EXPECT_EQ((std::vector<UINT>{WM_MOUSEMOVE, WM_MOUSEMOVE}), passed);
  EXPECT_FALSE(combo->PopupListBox().ParentHooked());
  EXPECT_EQ(ownProc, GetWindowLongPtrW(combo->Handle(), GWLP_WNDPROC));
  EXPECT_EQ(nullptr, TXPDXPopupListBox::OpenList());
  // Keys go to the combo itself again.
  combo->SetText(L"");
  combo->SetFocus();
  Char(*combo, L't');
  EXPECT_EQ(L"two", combo->Text());
}

// The hook procedure is called by hand with the press, and the button's
// click follows from code: the hook's mark on the combo is the subject.
TEST_F(DxCombo, PressOnTheOwnButtonWhileOpenClosesWithoutReopening) {
  auto* combo = MakeCombo({L"one", L"two"});
  int closes = 0;
  combo->OnCloseUp = [&](TObject*) { ++closes; };
  combo->Button().Click();
  ASSERT_TRUE(combo->DroppedDown());
  RECT button;
  combo->GetButtonRect(button);
  POINT onButton = combo->ClientToScreen(POINT{(button.left + button.right) / 2, (button.top + button.bottom) / 2});
  DxMouseHook(WM_LBUTTONDOWN, onButton);  // the hook closes the list first
  EXPECT_FALSE(combo->DroppedDown());
  EXPECT_TRUE(combo->Flag1);
  combo->Button().Click();  // the same press's click
  EXPECT_FALSE(combo->DroppedDown());
  EXPECT_EQ(1, closes);
  combo->Button().Click();  // the next press opens it again
  EXPECT_TRUE(combo->DroppedDown());
  // A press elsewhere closes it too, without marking the combo.
  DxMouseHook(WM_LBUTTONDOWN, POINT{5000, 5000});
  EXPECT_FALSE(combo->DroppedDown());
  EXPECT_FALSE(combo->Flag1);
}

// A right press beside the open list, on the form or on the combo's own
// button, closes it as a left press does, and brings no click: the next
// click on the button opens the list again.
TEST_F(DxCombo, ARightPressBesideTheListClosesItAndTheNextClickOpens) {
  auto* combo = MakeCombo({L"one", L"two"});
  RECT button;
  combo->GetButtonRect(button);
  const POINT onButton =
      combo->ClientToScreen(POINT{(button.left + button.right) / 2, (button.top + button.bottom) / 2});
  RECT client{};
  GetClientRect(form->Handle(), &client);
  MapWindowPoints(form->Handle(), nullptr, reinterpret_cast<POINT*>(&client), 2);
  testsupport::TUserHand hand;
  for (const POINT place : {POINT{client.left + 600, client.top + 150}, onButton}) {
    SCOPED_TRACE(place.x);
    testsupport::PumpFor(GetDoubleClickTime() + 100);
    testsupport::ClickAt(onButton);
    ASSERT_TRUE(combo->DroppedDown());
    testsupport::ClickAt(place, testsupport::TInputButton::Right);
    EXPECT_FALSE(combo->DroppedDown());
    EXPECT_FALSE(combo->Flag1);
    testsupport::PumpFor(GetDoubleClickTime() + 100);
    testsupport::ClickAt(onButton);
    EXPECT_TRUE(combo->DroppedDown()) << "the next click opens";
    combo->SetDroppedDown(false);
  }
}

// A press on the combo that closes its open list but brings no click of the
// main button (on the text, on the second button, or on the button and
// dragged off it) leaves nothing behind: the next click on the button opens
// the list.
TEST_F(DxCombo, APressThatClosesTheListWithoutAButtonClickLeavesTheNextClickToOpen) {
  auto* combo = MakeCombo({L"one", L"two"});
  combo->SetShowButton2(true);
  int secondClicks = 0;
  combo->OnButton2Click = [&](TObject*) { ++secondClicks; };
  RECT text;
  combo->GetTextRect(text);
  const POINT onText = combo->ClientToScreen(POINT{text.left + 5, (text.top + text.bottom) / 2});
  const auto middle = [&](TXPDXEditButton& button) {
    return combo->ClientToScreen(POINT{button.Left() + button.Width() / 2, button.Top() + button.Height() / 2});
  };
  const POINT onButton = middle(combo->Button()), onSecond = middle(combo->Button2());
  RECT client{};
  GetClientRect(form->Handle(), &client);
  MapWindowPoints(form->Handle(), nullptr, reinterpret_cast<POINT*>(&client), 2);
  const POINT away{client.left + 600, client.top + 150};
  const struct {
    const char* Name;
    std::function<void()> Press;
  } presses[] = {
      {"a click on the text", [&] { testsupport::ClickAt(onText); }},
      {"a click on the second button", [&] { testsupport::ClickAt(onSecond); }},
      {"a press on the button let go away from it", [&] {
         testsupport::MoveMouseTo(onButton);
         testsupport::MouseDown();
         testsupport::MoveMouseTo(away);
         testsupport::MouseUp();
       }},
  };
  for (const auto& press : presses) {
    SCOPED_TRACE(press.Name);
    testsupport::PumpFor(GetDoubleClickTime() + 100);
    testsupport::ClickAt(onButton);
    ASSERT_TRUE(combo->DroppedDown());
    testsupport::PumpFor(GetDoubleClickTime() + 100);
    press.Press();
    EXPECT_FALSE(combo->DroppedDown()) << "the press closes the list";
    testsupport::PumpFor(GetDoubleClickTime() + 100);
    testsupport::ClickAt(onButton);
    EXPECT_TRUE(combo->DroppedDown()) << "the next click on the button opens it";
    combo->SetDroppedDown(false);
  }
  EXPECT_EQ(1, secondClicks);
}

// The user's quick second click on the face of a drop-down list closes the
// list the first one opened, as two slow clicks do; the next click opens it.
TEST_F(DxCombo, AQuickSecondClickOnTheFaceOfADropDownListClosesIt) {
  auto* combo = MakeCombo({L"one", L"two"}, TXPComboBoxStyle::csDropDownList);
  testsupport::TUserHand hand;
  const POINT onFace = ClickTheFaceOpen(*combo);
  ASSERT_TRUE(combo->DroppedDown());
  testsupport::ClickAt(onFace);
  EXPECT_FALSE(combo->DroppedDown()) << "the quick second click closes";
  testsupport::PumpFor(GetDoubleClickTime() + 100);
  testsupport::ClickAt(onFace);
  EXPECT_TRUE(combo->DroppedDown()) << "a later click opens";
  combo->SetDroppedDown(false);
}

// A press on the open list dragged out and let go over the combo's face
// closes the list without a choice; the combo had no press of its own, so
// the next click on the face opens the list again.
TEST_F(DxCombo, APressOnTheListLetGoOverTheFaceLeavesTheNextClickToOpen) {
  auto* combo = MakeCombo({L"one", L"two"}, TXPComboBoxStyle::csDropDownList);
  testsupport::TUserHand hand;
  const POINT onFace = ClickTheFaceOpen(*combo);
  ASSERT_TRUE(combo->DroppedDown());
  RECT list;
  GetWindowRect(combo->PopupListBox().Handle(), &list);
  testsupport::MoveMouseTo(POINT{list.left + 10, list.top + combo->PopupListBox().GetRowHeight(0) + 5});
  testsupport::MouseDown();
  testsupport::MoveMouseTo(onFace);
  testsupport::MouseUp();
  EXPECT_FALSE(combo->DroppedDown()) << "the release beside the list closes it";
  EXPECT_EQ(L"", combo->UnicodeText()) << "without a choice";
  testsupport::PumpFor(GetDoubleClickTime() + 100);
  testsupport::ClickAt(onFace);
  EXPECT_TRUE(combo->DroppedDown()) << "the next click opens";
  combo->SetDroppedDown(false);
}

// The open list has no use for a double click: the user picks an item, opens
// the list again from the keyboard and at once clicks the item below, a pixel
// away; the system makes that press a double click, and it picks the item.
TEST_F(DxCombo, AQuickSecondClickOnTheReopenedListPicksAgain) {
  auto* combo = MakeCombo({L"one", L"two", L"three"}, TXPComboBoxStyle::csDropDownList);
  std::vector<WideString> picked;
  combo->OnSelect = [&](TObject*) { picked.push_back(combo->UnicodeText()); };
  testsupport::TUserHand hand;
  ClickTheFaceOpen(*combo);
  ASSERT_TRUE(combo->DroppedDown());
  TXPDXPopupListBox& list = combo->PopupListBox();
  const RECT first = list.ItemRect(0);
  const POINT onFirst = list.ClientToScreen(POINT{first.left + 10, first.bottom - 1});
  const auto reopen = [&] {
    ASSERT_FALSE(combo->DroppedDown());
    ASSERT_EQ(combo->Handle(), GetFocus());
    testsupport::PressKey(VK_DOWN, {VK_MENU});
    ASSERT_TRUE(combo->DroppedDown());
    ASSERT_EQ(onFirst.y, list.ClientToScreen(POINT{0, first.bottom - 1}).y) << "the list opened where it was";
  };
  ASSERT_TRUE(testsupport::ClickTwiceQuicklyAt(onFirst, POINT{onFirst.x, onFirst.y + 1}, reopen))
      << "the system made the second press a double click";
  EXPECT_FALSE(combo->DroppedDown());
  EXPECT_EQ((std::vector<WideString>{L"one", L"two"}), picked);
  EXPECT_EQ(L"two", combo->UnicodeText());
}

// A program's OnChange that keeps its list recent-first: the item the user
// chose moves to the top. A click on an item of the open list ends on that
// item, heard once; Down, Down, Enter in it goes from the chosen item on and
// ends on the last one chosen; no item is lost or written over.
TEST_F(DxCombo, AChangeThatMovesTheChosenItemToTheTopKeepsTheUsersChoice) {
  testsupport::TUserHand hand;
  SetForegroundWindow(form->Handle());
  for (const bool keys : {false, true}) {
    SCOPED_TRACE(keys ? "Down, Down, Enter" : "a click on the third item");
    auto* combo = MakeCombo({L"one", L"two", L"three", L"four"});
    combo->SetText(L"one");
    std::vector<std::wstring> heard;
    testsupport::KeepRecentFirst(*combo, heard);
    combo->SetFocus();
    testsupport::PressKey(VK_DOWN, {VK_MENU});
    ASSERT_TRUE(combo->DroppedDown());
    TXPDXPopupListBox& list = combo->PopupListBox();
    if (keys) {
      testsupport::PressKey(VK_DOWN);
      testsupport::PressKey(VK_DOWN);
      testsupport::PressKey(VK_RETURN);
    } else {
      const RECT item = list.ItemRect(2);
      testsupport::ClickAt(list.ClientToScreen(POINT{(item.left + item.right) / 2, (item.top + item.bottom) / 2}));
    }
    testsupport::Settle();
    testsupport::ExpectTheChoiceKept(*combo, heard, !keys);
    delete combo;
  }
}

// A click on an item whose handler closes and frees the combo's form: the
// list's release and the combo's closing end without touching either.
TEST_F(DxCombo, AChoiceInTheListThatFreesTheFormEndsTheClickSafely) {
  using TComboEvent = TNotifyEvent TXPDXCustomComboBox::*;
  const struct {
    const char* What;
    TComboEvent Event;
    bool ByMessage;  // the program sets the window's text instead
  } kEvents[] = {{"OnChange", &TXPDXCustomComboBox::OnChange, false},
                 {"OnSelect", &TXPDXCustomComboBox::OnSelect, false},
                 {"OnCloseUp", &TXPDXCustomComboBox::OnCloseUp, false},
                 {"OnChange, the window's text set by a message", &TXPDXCustomComboBox::OnChange, true}};
  for (const auto& event : kEvents) {
    SCOPED_TRACE(event.What);
    if (!form) {
      form = instrument_test::MakeForm();
      host = new tvk_test::TCellHost(form.get());
      host->SetParent(form.get());
      host->SetBounds(0, 0, 400, 200);
    }
    testsupport::TFreedObjectWatch watch;
    auto* combo = new testsupport::TGuarded<TXPDXCombobox>(host);
    combo->SetParent(host);
    combo->SetBounds(10, 10, 160, 21);
    combo->Items().Add(L"one");
    combo->Items().Add(L"two");
    TForm* shown = form.get();
    combo->*event.Event = [this, shown](TObject*) {
      if (form.get() == shown) form.reset();
    };
    if (event.ByMessage) {
      SendMessageW(combo->Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"two"));
    } else {
      RECT button;
      combo->GetButtonRect(button);
      const POINT onButton =
          combo->ClientToScreen(POINT{(button.left + button.right) / 2, (button.top + button.bottom) / 2});
      testsupport::TUserHand hand;
      testsupport::PumpFor(GetDoubleClickTime() + 50);
      testsupport::ClickAt(onButton);
      ASSERT_TRUE(combo->DroppedDown());
      RECT list;
      GetWindowRect(combo->PopupListBox().Handle(), &list);
      testsupport::ClickAt(POINT{list.left + 10, list.top + combo->PopupListBox().GetRowHeight(0) + 5});
    }
    testsupport::Settle();
    EXPECT_FALSE(form) << "the handler freed the form";
    EXPECT_EQ(0, watch.Touches()) << "the freed combo was touched";
  }
}

TEST_F(DxCombo, DeactivationClosesTheListWithoutTakingAnItem) {
  HWND saved = Application().Handle();
  Application().SetHandle(form->Handle());
  auto* combo = MakeCombo({L"one", L"two", L"three"});
  combo->SetText(L"one");
  combo->SetDroppedDown(true);
  combo->PopupListBox().SetItemIndexQuietly(2);  // hovered, not chosen
  SendMessageW(form->Handle(), WM_ACTIVATEAPP, FALSE, 0);
  Application().SetHandle(saved);
  EXPECT_FALSE(combo->DroppedDown());
  EXPECT_EQ(L"one", combo->Text());
  EXPECT_EQ(0, combo->ItemIndex());
}

TEST_F(DxCombo, WheelOverTheOpenListScrollsTheList) {
  auto* combo = MakeCombo({L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8", L"9", L"10", L"11", L"12"});
  combo->SetItemIndex(0);
  ASSERT_TRUE(testsupport::TakeKeyboard(combo->Handle()));
  combo->SetDroppedDown(true);
  Wheel(*combo, -1);
  EXPECT_GT(combo->PopupListBox().TopIndex(), 0);
  EXPECT_EQ(0, combo->ItemIndex());
  combo->SetDroppedDown(false);
}

}  // namespace

}  // namespace dxedits_test
