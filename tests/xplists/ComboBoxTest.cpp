// The styled combo box: the index the driver's forms set, the text rules of
// the styles, auto-complete, the drop-down list's size and place, and what
// opening and closing it does to the combo's procedure, the hooks and its
// hint settings, and the user's quick clicks on it.
#include "Maths.h"
#include "Panels.h"
#include "XPCombo.h"
#include "XPDXCombos.h"
#include "XPDXEdits.h"
#include "XPListsTest.h"
#include "support/DoubleClickWatch.h"
#include "support/FreedObjectWatch.h"
#include "support/RealInput.h"
#include "support/RecentFirstCombo.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using tvk::TComboBoxStyle;
using tvk::TXPComboBox;

// Type-ahead on a clock the test moves.
class ClockedCombo : public TXPComboBox {
public:
  explicit ClockedCombo(tvk::TComponent* owner) : TXPComboBox(owner) {}
  DWORD now = 100000;

protected:
  DWORD TickNow() override { return now; }
};

struct ComboTest : xplists_test::ListsFixture {
  ClockedCombo* MakeCombo(std::initializer_list<const wchar_t*> items, TComboBoxStyle style = TComboBoxStyle::csDropDown,
                          int left = 10, int top = 10) {
    auto* combo = Make<ClockedCombo>(left, top, 150, 21);
    combo->SetStyle(style);
    for (const wchar_t* item : items) combo->Items().Add(item);
    combo->OnSelect = [this](tvk::TObject*) { ++selects; };
    combo->OnChange = [this](tvk::TObject*) { ++changes; };
    return combo;
  }
  // The user's keys and typing with Control holding the focus, through the
  // input queue.
  static void TakeKeys(tvk::TWinControl* control) {
    if (GetFocus() != control->Handle()) {
      ASSERT_TRUE(testsupport::TakeKeyboard(control->Handle()));
    }
  }
  static void Type(tvk::TWinControl* control, const wchar_t* text) {
    TakeKeys(control);
    testsupport::TypeText(text);
  }
  static void Key(tvk::TWinControl* control, WORD key) {
    TakeKeys(control);
    testsupport::PressKey(key);
  }
  testsupport::TUserHand Hand;
  static RECT ScreenRect(tvk::TWinControl& control) {
    RECT r;
    GetWindowRect(control.Handle(), &r);
    return r;
  }
  int selects = 0;
  int changes = 0;
};

TEST_F(ComboTest, ItemIndexIsClampedAndShownInTheText) {
  auto* combo = MakeCombo({L"one", L"two", L"three"});
  EXPECT_EQ(combo->ItemIndex(), 0) << "the first item added became current";
  EXPECT_EQ(combo->Text(), L"one") << "and its text the combo's";
  selects = 0;
  combo->SetItemIndex(5);
  EXPECT_EQ(combo->ItemIndex(), 2);
  EXPECT_EQ(combo->Text(), L"three");
  EXPECT_EQ(selects, 1);
  combo->SetItemIndex(2);
  EXPECT_EQ(selects, 1) << "the same index runs no selection";
  combo->SetItemIndex(-7);
  EXPECT_EQ(combo->ItemIndex(), -1);
  EXPECT_EQ(combo->Text(), L"");
}

TEST_F(ComboTest, ListStylesRefuseTextThatIsNoItem) {
  auto* combo = MakeCombo({L"alpha", L"beta"}, TComboBoxStyle::csDropDownList);
  EXPECT_EQ(SendMessageW(combo->Handle(), WM_SETTEXT, 0, LPARAM(L"gamma")), 1);
  EXPECT_EQ(combo->Text(), L"alpha");
  SendMessageW(combo->Handle(), WM_SETTEXT, 0, LPARAM(L"beta"));
  EXPECT_EQ(combo->ItemIndex(), 1);
  combo->SetText(L"nothing");
  EXPECT_EQ(combo->ItemIndex(), -1);
  EXPECT_EQ(combo->Text(), L"");

  auto* editable = MakeCombo({L"alpha", L"beta"});
  SendMessageW(editable->Handle(), WM_SETTEXT, 0, LPARAM(L"BETA"));
  EXPECT_EQ(editable->Text(), L"BETA") << "an editable combo takes any text";
  EXPECT_EQ(editable->ItemIndex(), 1) << "and its list follows, without case";
}

TEST_F(ComboTest, AutoCompleteInTheEditableStyle) {
  auto* combo = MakeCombo({L"alpha", L"bravo", L"Brick"});
  combo->SetText(L"");
  combo->SetFocus();
  Type(combo, L"bR");
  EXPECT_EQ(combo->Text(), L"bRavo") << "the typed part keeps its case";
  EXPECT_EQ(combo->ItemIndex(), 1);
  EXPECT_EQ(combo->SelStart(), 2);
  EXPECT_EQ(combo->SelLength(), 3);
  Type(combo, L"i");
  EXPECT_EQ(combo->Text(), L"bRick");
  EXPECT_EQ(combo->ItemIndex(), 2);
  Key(combo, VK_BACK);
  EXPECT_EQ(combo->Text(), L"bRi") << "the completed rest goes";
  EXPECT_EQ(combo->ItemIndex(), -1);
  combo->SetSelLength(0);
  Key(combo, VK_BACK);
  EXPECT_EQ(combo->Text(), L"bR") << "then the character before the caret";
  Type(combo, L"x");
  EXPECT_EQ(combo->Text(), L"bRx") << "no item: the edit takes it";
  Type(combo, L"\U0001F600");
  ASSERT_EQ(combo->Text(), L"bRx\U0001F600");
  Key(combo, VK_BACK);
  EXPECT_EQ(combo->Text(), L"bRx") << "a surrogate pair goes whole";
}

TEST_F(ComboTest, TypeAheadInTheListStyle) {
  auto* combo = MakeCombo({L"alpha", L"beta", L"bravo", L"charlie", L"\u00e9t\u00e9"}, TComboBoxStyle::csDropDownList);
  combo->SetFocus();
  struct Step {
    wchar_t key;
    DWORD pause;
    int expected;
  } const steps[] = {
      {L'b', 0, 1}, {L'r', 100, 2}, {L'c', 600, 3}, {L'z', 700, 3}, {L'\u00e9', 700, 4},
  };
  for (const Step& s : steps) {
    combo->now += s.pause;
    Type(combo, std::wstring(1, s.key).c_str());
    EXPECT_EQ(combo->ItemIndex(), s.expected) << "after " << int(s.key);
    EXPECT_EQ(combo->Text(), combo->Items()[combo->ItemIndex()]) << "only items can stand in the text";
  }
}

// Backspace takes the last character off what was typed: a surrogate pair
// whole, with the list closed or open (whose keys go on to the combo).
TEST_F(ComboTest, BackspaceInTheListStyleTakesASurrogatePairOffTheTypedTextWhole) {
  for (const bool open : {false, true}) {
    SCOPED_TRACE(open ? "list open" : "list closed");
    auto* combo = MakeCombo({L"a", L"b\U0001F600", L"bz"}, TComboBoxStyle::csDropDownList);
    combo->SetFocus();
    if (open) {
      TakeKeys(combo);
      testsupport::PressKey(VK_DOWN, {VK_MENU});
      ASSERT_TRUE(combo->DroppedDown());
    }
    Type(combo, L"b\U0001F600");
    ASSERT_EQ(combo->ItemIndex(), 1);
    Key(combo, VK_BACK);
    Type(combo, L"z");
    EXPECT_EQ(combo->ItemIndex(), 2) << "typed after Backspace: \"bz\"";
    combo->SetDroppedDown(false);
    combo->SetVisible(false);
  }
}

TEST_F(ComboTest, ListSizeFollowsItemsAndDropDownCount) {
  auto* combo = MakeCombo({});
  for (int i = 0; i < 20; ++i) combo->Items().Add(L"item " + std::to_wstring(i));
  combo->SetDroppedDown(true);
  auto& list = combo->PopupListBox();
  ASSERT_TRUE(IsWindowVisible(list.Handle()));
  EXPECT_EQ(list.ClientHeight() / list.GetRowHeight(0), 8);
  EXPECT_EQ(list.Width(), combo->Width()) << "never narrower than the combo";
  combo->SetDroppedDown(false);

  combo->Items().Add(std::wstring(150, L'W'));
  combo->SetDroppedDown(true);
  EXPECT_EQ(list.Width(), 400) << "the widest item, at most 400";
  const RECT r = ScreenRect(list);
  POINT below{0, combo->Height()};
  ClientToScreen(combo->Handle(), &below);
  EXPECT_EQ(r.top, below.y) << "right below the combo";
  combo->SetDroppedDown(false);
}

// Items wider than the list is made, narrower than the list opens: its first
// opening is as tall as its rows, as every later one is, with no blank band
// below the last item (where a horizontal scroll bar would have been) in
// which a click picks nothing.
TEST_F(ComboTest, TheFirstOpeningIsAsTallAsItsRowsWhenTheItemsFitItsWidth) {
  auto* combo = MakeCombo({L"STM32F10X Flash Memory", L"CFI Flash Device"}, TComboBoxStyle::csDropDownList);
  combo->SetWidth(258);
  auto& list = combo->PopupListBox();
  ASSERT_FALSE(list.HandleAllocated());
  combo->SetDroppedDown(true);
  const int first = list.ClientHeight();
  EXPECT_FALSE(list.HorzScrollBar().Visible());
  EXPECT_EQ(2 * list.GetRowHeight(0), first);
  combo->SetDroppedDown(false);
  combo->SetDroppedDown(true);
  EXPECT_EQ(list.ClientHeight(), first) << "the second opening";
  combo->SetDroppedDown(false);
}

TEST_F(ComboTest, TheOpenListFollowsTheCombosFontWithoutTheHotUnderline) {
  auto* combo = MakeCombo({L"one", L"two"});
  auto& list = combo->PopupListBox();
  combo->Font().SetName(L"Courier New");
  combo->SetDroppedDown(true);
  EXPECT_TRUE(list.ParentFont());
  EXPECT_EQ(L"Courier New", list.Font().Name());
  combo->Font().SetSize(14);
  EXPECT_EQ(14, list.Font().Size()) << "a change while open reaches the list";
  combo->SetDroppedDown(false);

  combo->SetHotTrack(true);
  combo->Font().SetStyle(tvk::TFontStyles(tvk::fsUnderline | tvk::fsBold));
  combo->SetDroppedDown(true);
  EXPECT_EQ(tvk::TFontStyles(tvk::fsBold), list.Font().Style());
  EXPECT_EQ(14, list.Font().Size());
  combo->SetDroppedDown(false);
}

TEST_F(ComboTest, ListNearTheMonitorBottomMovesUp) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor);
  form->SetBounds(0, monitor.rcMonitor.bottom - 80, 400, 80);
  auto* combo = MakeCombo({L"a", L"b", L"c", L"d", L"e", L"f"}, TComboBoxStyle::csDropDown, 10, 10);
  combo->SetDroppedDown(true);
  const RECT list = ScreenRect(combo->PopupListBox());
  EXPECT_EQ(list.bottom, monitor.rcMonitor.bottom);
  EXPECT_LT(list.top, ScreenRect(*combo).bottom) << "over the combo";
  combo->SetDroppedDown(false);
}

TEST_F(ComboTest, OpenListHooksAndClosingGivesEverythingBack) {
  HWND savedMain = tvk::Application().Handle();
  tvk::Application().SetHandle(form->Handle());
  auto* combo = MakeCombo({L"a", L"b", L"c", L"d"});
  combo->SetItemIndex(1);
  testsupport::TUserHand hand;
  ASSERT_TRUE(testsupport::TakeKeyboard(combo->Handle()));
  combo->SetDroppedDown(true);
  auto& list = combo->PopupListBox();
  EXPECT_EQ(tvk::TXPPopupListBox::ActiveList(), &list);
  EXPECT_TRUE(list.ComboProcedureReplaced());
  EXPECT_TRUE(list.MouseHooked());
  EXPECT_TRUE(list.MainWindowHooked());
  EXPECT_EQ(GetWindowLongPtrW(list.Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST, WS_EX_TOPMOST);

  // Keys typed in the combo move the list; the mouse only lights items.
  testsupport::PressKey(VK_DOWN);
  EXPECT_EQ(list.ItemIndex(), 2);
  testsupport::MoveMouseTo(list.ClientToScreen(POINT{5, 3 * list.GetRowHeight(0) + 1}));
  EXPECT_EQ(list.ItemIndex(), 3);
  const std::wstring shown = combo->Text();

  // Another application's activation closes it without taking the item (no
  // other application runs here: its message is sent by hand).
  SendMessageW(form->Handle(), WM_ACTIVATEAPP, FALSE, 0);
  EXPECT_FALSE(combo->DroppedDown());
  EXPECT_FALSE(IsWindowVisible(list.Handle()));
  EXPECT_EQ(combo->Text(), shown);
  EXPECT_EQ(list.ItemIndex(), combo->Items().IndexOf(shown));
  EXPECT_EQ(tvk::TXPPopupListBox::ActiveList(), nullptr);
  EXPECT_FALSE(list.ComboProcedureReplaced());
  EXPECT_FALSE(list.MouseHooked());
  EXPECT_FALSE(list.MainWindowHooked());

  // Enter takes the item over.
  combo->SetDroppedDown(true);
  testsupport::PressKey(VK_HOME);
  testsupport::PressKey(VK_RETURN);
  EXPECT_FALSE(combo->DroppedDown());
  EXPECT_EQ(combo->Text(), L"a");
  testsupport::PressKey(VK_END);
  EXPECT_EQ(combo->CaretPos(), 1) << "keys are the combo's again";
  tvk::Application().SetHandle(savedMain);
}

TEST_F(ComboTest, TheOpenListShowsNoHintsAndClosingGivesBothHintSettingsBack) {
  struct Case {
    const char* Name;
    bool OwnShowHint;  // set on the combo, else taken from its parent
  };
  for (const Case& c : {Case{"following its parent", false}, Case{"its own", true}}) {
    SCOPED_TRACE(c.Name);
    form->SetShowHint(true);
    auto* combo = MakeCombo({L"a", L"b"});
    if (c.OwnShowHint) combo->SetShowHint(true);
    ASSERT_TRUE(combo->ShowHint());
    for (int opening = 0; opening < 2; ++opening) {
      combo->Button().Click();
      ASSERT_TRUE(combo->DroppedDown());
      EXPECT_FALSE(combo->ShowHint());
      Key(combo, VK_ESCAPE);
      ASSERT_FALSE(combo->DroppedDown());
      EXPECT_TRUE(combo->ShowHint());
      EXPECT_EQ(!c.OwnShowHint, combo->ParentShowHint());
    }
    form->SetShowHint(false);
    EXPECT_EQ(c.OwnShowHint, combo->ShowHint()) << "a follower follows its parent still";
    delete combo;
  }
  form->SetShowHint(false);
}

// The program opens the list again in OnCloseUp, or closes it in OnDropDown,
// while the user opens it with a click and closes it with Escape: the hint
// settings the program made are what it reads afterwards, and the list shows
// exactly while DroppedDown reads true.
TEST_F(ComboTest, OpeningOrClosingTheListInItsOwnEventsKeepsTheHintSettings) {
  enum class TNested { ReopenOnCloseUp, CloseOnDropDown };
  for (TNested nested : {TNested::ReopenOnCloseUp, TNested::CloseOnDropDown}) {
    SCOPED_TRACE(nested == TNested::ReopenOnCloseUp ? "OnCloseUp opens it again" : "OnDropDown closes it");
    testsupport::TFreedObjectWatch watch;
    auto* combo = new testsupport::TGuarded<ClockedCombo>(form.get());
    combo->SetParent(form.get());
    combo->SetBounds(10, 10, 150, 21);
    combo->SetStyle(TComboBoxStyle::csDropDownList);
    for (const wchar_t* item : {L"a", L"b"}) combo->Items().Add(item);
    combo->SetShowHint(true);
    int events = 0;
    if (nested == TNested::ReopenOnCloseUp)
      combo->OnCloseUp = [combo, &events](tvk::TObject*) {
        if (++events == 1) combo->SetDroppedDown(true);
      };
    else
      combo->OnDropDown = [combo, &events](tvk::TObject*) {
        if (++events == 1) combo->SetDroppedDown(false);
      };
    TakeKeys(combo);
    testsupport::ClickAt(combo->ClientToScreen(POINT{20, 10}));
    const auto listShows = [combo] {
      return combo->PopupListBox().HandleAllocated() && IsWindowVisible(combo->PopupListBox().Handle()) != FALSE;
    };
    if (nested == TNested::ReopenOnCloseUp) {
      ASSERT_TRUE(combo->DroppedDown());
      testsupport::PressKey(VK_ESCAPE);
      EXPECT_TRUE(combo->DroppedDown()) << "OnCloseUp opened it again";
      EXPECT_TRUE(listShows());
      EXPECT_FALSE(combo->ShowHint()) << "no hints while it is open";
      testsupport::PressKey(VK_ESCAPE);
    }
    EXPECT_FALSE(combo->DroppedDown());
    EXPECT_FALSE(listShows()) << "the list shows exactly while DroppedDown reads true";
    EXPECT_TRUE(combo->ShowHint()) << "the program's setting is back";
    EXPECT_FALSE(combo->ParentShowHint());
    // It opens and closes plainly afterwards.
    testsupport::WaitOutDoubleClick();
    testsupport::ClickAt(combo->ClientToScreen(POINT{20, 10}));
    EXPECT_TRUE(combo->DroppedDown());
    EXPECT_TRUE(listShows());
    testsupport::PressKey(VK_ESCAPE);
    EXPECT_FALSE(combo->DroppedDown());
    EXPECT_TRUE(combo->ShowHint());
    delete combo;
    EXPECT_EQ(0, watch.Touches());
  }
}

// OnDropDown frees the combo's form (a program that closes its dialog as a
// list is asked for): the user's click ends without touching the freed combo.
TEST_F(ComboTest, AnOnDropDownThatFreesTheFormEndsTheClickThere) {
  testsupport::TFreedObjectWatch watch;
  tvk::TForm* owner = tvk::CreateComponent<testsupport::TGuarded<tvk::TForm>>(nullptr, tvk::kCreateNew);
  owner->SetBounds(0, 0, 300, 100);
  owner->Show();
  auto* combo = new testsupport::TGuarded<ClockedCombo>(owner);
  combo->SetParent(owner);
  combo->SetBounds(10, 10, 150, 21);
  combo->SetStyle(TComboBoxStyle::csDropDownList);
  combo->Items().Add(L"a");
  combo->OnDropDown = [&owner](tvk::TObject*) { delete std::exchange(owner, nullptr); };
  TakeKeys(combo);
  testsupport::ClickAt(combo->ClientToScreen(POINT{20, 10}));
  testsupport::Settle();
  EXPECT_EQ(nullptr, owner) << "the handler freed the form";
  EXPECT_EQ(0, watch.Touches());
}

// What the hook hands on: every message, the ones outside the list too.
std::vector<UINT>* gComboPassedOn = nullptr;
LRESULT WINAPI RecordComboPassedOn(HHOOK, int, WPARAM wParam, LPARAM) {
  if (gComboPassedOn) gComboPassedOn->push_back(UINT(wParam));
  return 0;
}

// The list's mouse hook procedure is called by hand with a move and a press
// on the button, and the button's click follows from code: the hook's own
// handling and what it passes on to the host's hooks are the subject (the
// user's clicks are the table's below).
TEST_F(ComboTest, APressOnTheButtonClosesAndTheClickDoesNotReopen) {
  auto* combo = MakeCombo({L"a", L"b"});
  std::vector<UINT> passed;
  gComboPassedOn = &passed;
  auto saved = std::exchange(tvk::TThreadMouseHook::CallNext, &RecordComboPassedOn);
  combo->SetDroppedDown(true);
  RECT button = combo->Button().BoundsRect();
  POINT onButton{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
  ClientToScreen(combo->Handle(), &onButton);
  MOUSEHOOKSTRUCT info{};
  info.pt = POINT{onButton.x, onButton.y + 200};
  tvk::TThreadMouseHook::Procedure(HC_ACTION, WM_MOUSEMOVE, LPARAM(&info));
  EXPECT_TRUE(combo->DroppedDown()) << "a move closes nothing";
  info.pt = onButton;
  tvk::TThreadMouseHook::Procedure(HC_ACTION, WM_LBUTTONDOWN, LPARAM(&info));
  tvk::TThreadMouseHook::CallNext = saved;
  gComboPassedOn = nullptr;
  EXPECT_FALSE(combo->DroppedDown());
  EXPECT_TRUE(combo->Flag1());
  EXPECT_EQ((std::vector<UINT>{WM_MOUSEMOVE, WM_LBUTTONDOWN}), passed) << "the host's hooks see them";
  combo->Button().Click();
  EXPECT_FALSE(combo->DroppedDown()) << "the click of that press";
  combo->Button().Click();
  EXPECT_TRUE(combo->DroppedDown()) << "the next one opens";
  combo->SetDroppedDown(false);
}

// Where the user clicks to open and close a list: the arrow of both kinds,
// and anywhere on a drop-down list.
struct ClickPlace {
  const char* What;
  TComboBoxStyle Style;
  bool OnArrow;
};
constexpr ClickPlace kClickPlaces[] = {
    {"the editable combo's arrow", TComboBoxStyle::csDropDown, true},
    {"the drop-down list's arrow", TComboBoxStyle::csDropDownList, true},
    {"the drop-down list's face", TComboBoxStyle::csDropDownList, false},
};

POINT ScreenPointOf(TXPComboBox& combo, bool onArrow) {
  RECT arrow = combo.Button().BoundsRect();
  POINT p = onArrow ? POINT{(arrow.left + arrow.right) / 2, (arrow.top + arrow.bottom) / 2}
                    : POINT{10, combo.ClientHeight() / 2};
  ClientToScreen(combo.Handle(), &p);
  return p;
}

TEST_F(ComboTest, AQuickSecondClickClosesAndTheNextClickOpens) {
  for (const ClickPlace& place : kClickPlaces) {
    SCOPED_TRACE(place.What);
    auto* combo = MakeCombo({L"a", L"b"}, place.Style);
    {
      testsupport::TUserHand hand;
      testsupport::MoveMouseTo(ScreenPointOf(*combo, place.OnArrow));
      testsupport::Click();
      ASSERT_TRUE(combo->DroppedDown());
      testsupport::PumpFor(100);
      testsupport::Click();
      EXPECT_FALSE(combo->DroppedDown()) << "the quick second click closes";
      testsupport::PumpFor(GetDoubleClickTime() + 200);
      testsupport::Click();
      EXPECT_TRUE(combo->DroppedDown()) << "a later click opens";
    }
    delete combo;
  }
}

// The open list has no use for a double click: the user picks an item, opens
// the list again from the keyboard and at once clicks the item below, a pixel
// away; the system makes that press a double click, and it picks the item.
TEST_F(ComboTest, AQuickSecondClickOnTheReopenedListPicksAgain) {
  auto* combo = MakeCombo({L"a", L"b", L"c"}, TComboBoxStyle::csDropDownList);
  testsupport::TUserHand hand;
  testsupport::ClickAt(ScreenPointOf(*combo, true));
  tvk::TXPPopupListBox* list = tvk::TXPPopupListBox::ActiveList();
  ASSERT_NE(nullptr, list);
  const RECT first = list->ItemRect(0);
  const POINT onFirst = list->ClientToScreen(POINT{first.left + 10, first.bottom - 1});
  const auto reopen = [&] {
    ASSERT_FALSE(combo->DroppedDown());
    ASSERT_EQ(L"a", combo->Text());
    testsupport::PressKey(VK_DOWN, {VK_MENU});
    ASSERT_TRUE(combo->DroppedDown());
    ASSERT_EQ(list, tvk::TXPPopupListBox::ActiveList());
    ASSERT_EQ(onFirst.y, list->ClientToScreen(POINT{0, first.bottom - 1}).y) << "the list opened where it was";
  };
  ASSERT_TRUE(testsupport::ClickTwiceQuicklyAt(onFirst, POINT{onFirst.x, onFirst.y + 1}, reopen))
      << "the system made the second press a double click";
  EXPECT_FALSE(combo->DroppedDown());
  EXPECT_EQ(L"b", combo->Text());
  EXPECT_EQ(2, selects);
}

// A button edit with the ellipsis glyph.
class TEllipsisEdit : public tvk::TXPCustomButtonEdit {
public:
  using TXPCustomButtonEdit::TXPCustomButtonEdit;
  tvk::TGraphic* GetButtonGlyph(tvk::TXPEditButton&) override { return &tvk::TXPEditResourceManager::EllipsisGlyph(); }
};

// The user's two quick clicks on a button inside an edit are two clicks of it.
TEST_F(ComboTest, AQuickSecondClickOnAnEditsButtonClicksItAgain) {
  int clicks = 0;
  const auto count = [&](tvk::TObject*) { ++clicks; };
  auto* edit = Make<TEllipsisEdit>(10, 10, 150, 21);
  edit->OnButtonClick = count;
  auto* combo = MakeCombo({L"a", L"b"}, TComboBoxStyle::csDropDown, 10, 50);
  combo->SetShowButton2(true);
  combo->OnButton2Click = count;
  auto* themed = Make<tvk::TXPDXButtonEdit>(10, 90, 150, 21);
  themed->OnButtonClick = count;
  const struct {
    const char* What;
    tvk::TControl* Button;
  } cases[] = {
      {"a button edit's button", &edit->Button()},
      {"the combo's ellipsis button", &combo->Button2()},
      {"the themed button edit's button", &themed->Button()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    clicks = 0;
    {
      testsupport::TUserHand hand;
      ASSERT_TRUE(c.Button->Visible());
      const POINT middle{c.Button->Width() / 2, c.Button->Height() / 2};
      ASSERT_TRUE(testsupport::ClickTwiceQuicklyAt(c.Button->ClientToScreen(middle)));
    }
    EXPECT_EQ(2, clicks);
    testsupport::PumpFor(GetDoubleClickTime() + 50);
  }
}

TEST_F(ComboTest, AQuickClickAfterEscapeOpens) {
  for (const ClickPlace& place : kClickPlaces) {
    SCOPED_TRACE(place.What);
    auto* combo = MakeCombo({L"a", L"b"}, place.Style);
    ASSERT_TRUE(testsupport::TakeKeyboard(combo->Handle()));
    {
      testsupport::TUserHand hand;
      testsupport::MoveMouseTo(ScreenPointOf(*combo, place.OnArrow));
      testsupport::Click();
      ASSERT_TRUE(combo->DroppedDown());
      testsupport::PressKey(VK_ESCAPE);
      ASSERT_FALSE(combo->DroppedDown());
      testsupport::Click();
      EXPECT_TRUE(combo->DroppedDown()) << "within the double-click time, still a click";
    }
    delete combo;
    testsupport::PumpFor(GetDoubleClickTime() + 100);
  }
}

// A release that closes the list brings no click of the combo when its press
// was in the list: the next click opens.
TEST_F(ComboTest, ADragFromTheListOntoTheArrowLeavesTheNextClickOpening) {
  for (TComboBoxStyle style : {TComboBoxStyle::csDropDown, TComboBoxStyle::csDropDownList}) {
    SCOPED_TRACE(int(style));
    auto* combo = MakeCombo({L"a", L"b"}, style);
    {
      testsupport::TUserHand hand;
      const POINT arrow = ScreenPointOf(*combo, true);
      testsupport::MoveMouseTo(arrow);
      testsupport::Click();
      ASSERT_TRUE(combo->DroppedDown());
      const RECT list = ScreenRect(combo->PopupListBox());
      testsupport::MoveMouseTo(POINT{list.left + 10, list.top + 5});
      testsupport::MouseDown();
      testsupport::MoveMouseTo(arrow);
      testsupport::MouseUp();
      EXPECT_FALSE(combo->DroppedDown()) << "the release closes the list";
      testsupport::PumpFor(GetDoubleClickTime() + 200);
      testsupport::Click();
      EXPECT_TRUE(combo->DroppedDown()) << "the next click opens";
    }
    delete combo;
  }
}

// A right or middle press beside the open list closes it as a left press
// does, on the form, on the form's frame and on the combo itself; it brings
// no click, so the next click on the arrow opens the list again.
TEST_F(ComboTest, APressOfAnyButtonBesideTheListClosesIt) {
  struct Place {
    const char* What;
    testsupport::TInputButton Button;
    bool OnArrow;
  };
  constexpr Place kPlaces[] = {
      {"right press on the form", testsupport::TInputButton::Right, false},
      {"right press on the form's frame", testsupport::TInputButton::Right, false},
      {"right press on the combo's arrow", testsupport::TInputButton::Right, true},
  };
  auto* combo = MakeCombo({L"a", L"b"});
  RECT frame = ScreenRect(*form), client{};
  GetClientRect(form->Handle(), &client);
  MapWindowPoints(form->Handle(), nullptr, reinterpret_cast<POINT*>(&client), 2);
  ASSERT_GT(frame.bottom, client.bottom) << "the form has a lower frame";
  const POINT beside[] = {{client.left + 400, client.top + 150}, {client.left + 400, (client.bottom + frame.bottom) / 2}};
  testsupport::TUserHand hand;
  for (std::size_t i = 0; i < std::size(kPlaces); ++i) {
    const Place& place = kPlaces[i];
    SCOPED_TRACE(place.What);
    testsupport::PumpFor(GetDoubleClickTime() + 100);
    testsupport::ClickAt(ScreenPointOf(*combo, true));
    ASSERT_TRUE(combo->DroppedDown());
    testsupport::ClickAt(place.OnArrow ? ScreenPointOf(*combo, true) : beside[i], place.Button);
    EXPECT_FALSE(combo->DroppedDown());
    EXPECT_FALSE(combo->Flag1()) << "a press that brings no click leaves no mark";
    testsupport::PumpFor(GetDoubleClickTime() + 100);
    testsupport::ClickAt(ScreenPointOf(*combo, true));
    EXPECT_TRUE(combo->DroppedDown()) << "the next click opens";
    combo->SetDroppedDown(false);
  }
}

// A click on an item whose handler closes and frees the combo's form: the
// list's release and the combo's closing end without touching either.
TEST_F(ComboTest, AChoiceInTheListThatFreesTheFormEndsTheClickSafely) {
  using TComboEvent = tvk::TNotifyEvent tvk::TXPCustomComboBox::*;
  const struct {
    const char* What;
    TComboEvent Event;
  } kEvents[] = {{"OnChange", &tvk::TXPCustomComboBox::OnChange},
                 {"OnSelect", &tvk::TXPCustomComboBox::OnSelect},
                 {"OnCloseUp", &tvk::TXPCustomComboBox::OnCloseUp}};
  for (const auto& event : kEvents) {
    SCOPED_TRACE(event.What);
    if (!form) form = instrument_test::MakeForm();
    testsupport::TFreedObjectWatch watch;
    auto* combo = new testsupport::TGuarded<TXPComboBox>(form.get());
    combo->SetParent(form.get());
    combo->SetBounds(10, 10, 150, 21);
    combo->Items().Add(L"a");
    combo->Items().Add(L"b");
    tvk::TForm* shown = form.get();
    combo->*event.Event = [this, shown](tvk::TObject*) {
      if (form.get() == shown) form.reset();
    };
    testsupport::TUserHand hand;
    testsupport::PumpFor(GetDoubleClickTime() + 50);
    testsupport::ClickAt(ScreenPointOf(*combo, true));
    ASSERT_TRUE(combo->DroppedDown());
    const RECT list = ScreenRect(combo->PopupListBox());
    testsupport::ClickAt(POINT{list.left + 10, list.top + combo->PopupListBox().GetRowHeight(0) + 5});
    testsupport::Settle();
    EXPECT_FALSE(form) << "the handler freed the form";
    EXPECT_EQ(0, watch.Touches()) << "the freed combo was touched";
    EXPECT_EQ(tvk::TXPPopupListBox::ActiveList(), nullptr);
  }
}

// The user changes the item of a combo whose handler frees its form (a
// program whose change closes the dialog, or a host that lets the window go
// inside a call the change makes), on each of the user's roads: keys in the
// open list, keys on the closed combo, a typed letter, a click on an item,
// the wheel. The form and the combo live on guarded pages: nothing of either
// is touched after the handler.
TEST_F(ComboTest, AChangeThatFreesTheFormOnEveryRoadTouchesNothingAfter) {
  enum class TRoad { OpenListKeys, ClosedKeys, TypedLetter, ItemClick, Wheel, WindowText };
  using TComboEvent = tvk::TNotifyEvent tvk::TXPCustomComboBox::*;
  const struct {
    const char* What;
    TRoad Road;
    TComboEvent Event;
  } kRows[] = {
      {"Alt+Down, Down, Enter: OnChange", TRoad::OpenListKeys, &tvk::TXPCustomComboBox::OnChange},
      {"Alt+Down, Down, Enter: OnSelect", TRoad::OpenListKeys, &tvk::TXPCustomComboBox::OnSelect},
      {"Alt+Down, Down, Enter: OnCloseUp", TRoad::OpenListKeys, &tvk::TXPCustomComboBox::OnCloseUp},
      {"Down on the closed combo: OnChange", TRoad::ClosedKeys, &tvk::TXPCustomComboBox::OnChange},
      {"Down on the closed combo: OnSelect", TRoad::ClosedKeys, &tvk::TXPCustomComboBox::OnSelect},
      {"a typed letter: OnChange", TRoad::TypedLetter, &tvk::TXPCustomComboBox::OnChange},
      {"a click on an item: OnChange", TRoad::ItemClick, &tvk::TXPCustomComboBox::OnChange},
      {"the wheel: OnChange", TRoad::Wheel, &tvk::TXPCustomComboBox::OnChange},
      {"the wheel: OnSelect", TRoad::Wheel, &tvk::TXPCustomComboBox::OnSelect},
      {"the window's text set by a message: OnChange", TRoad::WindowText, &tvk::TXPCustomComboBox::OnChange},
  };
  for (const auto& row : kRows) {
    for (TComboBoxStyle style : {TComboBoxStyle::csDropDownList, TComboBoxStyle::csDropDown}) {
      SCOPED_TRACE(std::string(row.What) + (style == TComboBoxStyle::csDropDown ? ", editable" : ", list style"));
      testsupport::TFreedObjectWatch watch;
      tvk::TForm* owner = tvk::CreateComponent<testsupport::TGuarded<tvk::TForm>>(nullptr, tvk::kCreateNew);
      owner->SetBounds(0, 0, 300, 100);
      owner->Show();
      auto* combo = new testsupport::TGuarded<ClockedCombo>(owner);
      combo->SetParent(owner);
      combo->SetBounds(10, 10, 150, 21);
      combo->SetStyle(style);
      for (const wchar_t* item : {L"apple", L"banana", L"cherry"}) combo->Items().Add(item);
      combo->SetItemIndex(0);
      combo->*row.Event = [&owner](tvk::TObject*) { delete std::exchange(owner, nullptr); };
      int errors = 0;
      tvk::Application().OnException = [&errors](tvk::TObject*, const std::exception_ptr&) { ++errors; };
      TakeKeys(combo);
      {
        testsupport::TUserHand hand;
        testsupport::PumpFor(GetDoubleClickTime() + 50);
        switch (row.Road) {
          case TRoad::OpenListKeys:
            testsupport::PressKey(VK_DOWN, {VK_MENU});
            testsupport::Settle();
            testsupport::PressKey(VK_DOWN);
            if (owner) testsupport::PressKey(VK_RETURN);
            break;
          case TRoad::ClosedKeys: testsupport::PressKey(VK_DOWN); break;
          case TRoad::TypedLetter: testsupport::TypeText(L"c"); break;
          case TRoad::ItemClick: {
            testsupport::ClickAt(combo->ClientToScreen(POINT{140, 10}));
            ASSERT_TRUE(combo->DroppedDown());
            const RECT list = ScreenRect(combo->PopupListBox());
            testsupport::ClickAt(POINT{list.left + 10, list.top + 2 * combo->PopupListBox().GetRowHeight(0) + 5});
            break;
          }
          case TRoad::Wheel:
            testsupport::MoveMouseTo(combo->ClientToScreen(POINT{20, 10}));
            testsupport::TurnWheel(-1);
            break;
          case TRoad::WindowText: SendMessageW(combo->Handle(), WM_SETTEXT, 0, LPARAM(L"cherry")); break;
        }
        testsupport::Settle();
      }
      tvk::Application().OnException = nullptr;
      const bool freed = owner == nullptr;
      if (owner) delete owner;
      EXPECT_TRUE(freed) << "the handler freed the form";
      EXPECT_EQ(0, watch.Touches()) << "the freed combo or form was touched";
      EXPECT_EQ(0, errors);
      EXPECT_EQ(tvk::TXPPopupListBox::ActiveList(), nullptr);
    }
  }
}

// With AutoDropDown, typing opens the list and Enter takes the item and
// closes it; the character the Enter key also brings is no typing, so the
// list stays closed, and so does a Ctrl+C on the closed combo.
TEST_F(ComboTest, EnterClosesTheListTypingOpenedAndNoControlCharacterOpensIt) {
  for (TComboBoxStyle style : {TComboBoxStyle::csDropDown, TComboBoxStyle::csDropDownList}) {
    SCOPED_TRACE(int(style));
    auto* combo = MakeCombo({L"apple", L"banana"}, style);
    combo->SetAutoDropDown(true);
    int drops = 0;
    combo->OnDropDown = [&drops](tvk::TObject*) { ++drops; };
    ASSERT_TRUE(testsupport::TakeKeyboard(combo->Handle()));
    testsupport::TypeText(L"b");
    ASSERT_TRUE(combo->DroppedDown());
    testsupport::PressKey(VK_RETURN);
    EXPECT_FALSE(combo->DroppedDown());
    EXPECT_EQ(L"banana", combo->Text());
    testsupport::PressKey('C', {VK_CONTROL});
    EXPECT_FALSE(combo->DroppedDown());
    EXPECT_EQ(1, drops);
    delete combo;
  }
}

// A press handed to the hook procedure by hand after the combo went.
TEST_F(ComboTest, FreeingAnOpenComboTakesItsHooksAlong) {
  auto* combo = MakeCombo({L"a", L"b"});
  combo->SetDroppedDown(true);
  delete combo;
  EXPECT_EQ(tvk::TXPPopupListBox::ActiveList(), nullptr);
  MOUSEHOOKSTRUCT info{};
  EXPECT_EQ(0, tvk::TThreadMouseHook::Procedure(HC_ACTION, WM_LBUTTONDOWN, LPARAM(&info)));
}

TEST_F(ComboTest, NoItemTextStandsSixPixelsIn) {
  auto* combo = MakeCombo({L"a"}, TComboBoxStyle::csDropDownList);
  combo->SetItemIndex(-1);
  combo->SetNoItemText(L"IIII");
  tvk::TBitmap target;
  target.SetSize(combo->ClientWidth(), combo->ClientHeight());
  SendMessageW(combo->Handle(), WM_PRINT, WPARAM(target.Canvas().Handle()), PRF_CLIENT);
  const COLORREF gray = tvk::ColorToRGB(tvk::clGrayText);
  int first = -1, top = -1, bottom = -1;
  for (int x = 0; x < 40 && first < 0; ++x)
    for (int y = 0; y < target.Height(); ++y)
      if (tvk::ColorToRGB(target.Canvas().Pixel(x, y)) == gray) {
        first = x;
        break;
      }
  for (int y = 0; y < target.Height(); ++y)
    if (tvk::ColorToRGB(target.Canvas().Pixel(first, y)) == gray) {
      if (top < 0) top = y;
      bottom = y;
    }
  ASSERT_GE(first, 0) << "grey text painted";
  EXPECT_GE(first, 6);
  EXPECT_LE(first, 8) << "6 pixels in, plus the letter's side bearing";
  EXPECT_LE(std::abs((top + bottom) - target.Height()), 4) << "vertically centred";
}

}  // namespace

namespace {

// An owner-drawn list of rows at the size bound, as many as take the list's height past 2^31 and
// twice that, with a count at the bound: the list the user opens has room, and its last item can
// be scrolled into view.
TEST_F(ComboTest, AListOfManyRowsAtTheBoundOpensWithRoomAndReachesItsLastItem) {
  for (int count : {2048, 4096}) {
    SCOPED_TRACE(count);
    auto* combo = MakeCombo({}, TComboBoxStyle::csOwnerDrawFixed);
    for (int i = 0; i < count; ++i) combo->Items().Add(L"item " + std::to_wstring(i));
    combo->SetItemHeight(INT_MAX);
    combo->SetDropDownCount(INT_MAX);
    testsupport::WaitOutDoubleClick();
    testsupport::ClickAt(ScreenPointOf(*combo, true));
    ASSERT_TRUE(combo->DroppedDown());
    auto& list = combo->PopupListBox();
    const RECT r = ScreenRect(list);
    EXPECT_GT(r.bottom - r.top, 0);
    EXPECT_LE(r.bottom - r.top, tvk::kMaxSize);
    list.SetTopIndex(count - 1);
    const RECT last = list.ItemRect(count - 1);
    const RECT client = list.ClientRect();
    RECT shown;
    EXPECT_TRUE(IntersectRect(&shown, &last, &client));
    combo->SetDroppedDown(false);
    delete combo;
  }
}

}  // namespace

namespace {

// The focus the user (Tab) or the program (SetFocus) moves off a combo whose
// list is open goes where it was sent, the list closed behind it; a close of
// the list's own (Escape, Enter, a press beside it) leaves the combo focused.
// Both the styled and the themed combo (whose open list keeps Tab).
TEST_F(ComboTest, FocusLeavingAComboWithItsListOpenGoesWhereItWasSent) {
  struct Kind {
    const char* What;
    bool TabLeaves;
    std::function<tvk::TWinControl*()> Make;
    std::function<void(tvk::TWinControl*, bool)> Drop;
    std::function<bool(tvk::TWinControl*)> Dropped;
  };
  const Kind kinds[] = {
      {"styled", true,
       [this] { return MakeCombo({L"a", L"b"}, TComboBoxStyle::csDropDown, 10, 50); },
       [](tvk::TWinControl* c, bool open) { static_cast<TXPComboBox*>(c)->SetDroppedDown(open); },
       [](tvk::TWinControl* c) { return static_cast<TXPComboBox*>(c)->DroppedDown(); }},
      {"themed", false,
       [this] {
         auto* combo = Make<tvk::TXPDXCombobox>(10, 50, 150, 21);
         for (const wchar_t* item : {L"a", L"b"}) combo->Items().Add(item);
         return combo;
       },
       [](tvk::TWinControl* c, bool open) { static_cast<tvk::TXPDXCombobox*>(c)->SetDroppedDown(open); },
       [](tvk::TWinControl* c) { return static_cast<tvk::TXPDXCombobox*>(c)->DroppedDown(); }},
  };
  enum TWay { wayTab, waySetFocus, wayEscape, wayEnter, wayPressBeside };
  const struct {
    const char* What;
    TWay Way;
    bool FocusLeaves;
  } ways[] = {
      {"Tab by the user", wayTab, true},
      {"the program focusing the edit", waySetFocus, true},
      {"Escape", wayEscape, false},
      {"Enter", wayEnter, false},
      {"a press beside the list", wayPressBeside, false},
  };
  RECT client{};
  GetClientRect(form->Handle(), &client);
  MapWindowPoints(form->Handle(), nullptr, reinterpret_cast<POINT*>(&client), 2);
  const POINT beside{client.left + 400, client.top + 150};
  for (const Kind& kind : kinds)
    for (const auto& way : ways) {
      if (way.Way == wayTab && !kind.TabLeaves) continue;
      SCOPED_TRACE(std::string(kind.What) + ": " + way.What);
      auto* edit = Make<tvk::TXPEdit>(10, 10, 150, 21);
      tvk::TWinControl* combo = kind.Make();
      SetForegroundWindow(form->Handle());
      ASSERT_TRUE(testsupport::TakeKeyboard(combo->Handle()));
      kind.Drop(combo, true);
      testsupport::Settle();
      ASSERT_TRUE(kind.Dropped(combo));
      {
        testsupport::TUserHand hand;
        switch (way.Way) {
          case wayTab: testsupport::PressKey(VK_TAB); break;
          case waySetFocus: edit->SetFocus(); break;
          case wayEscape: testsupport::PressKey(VK_ESCAPE); break;
          case wayEnter: testsupport::PressKey(VK_RETURN); break;
          case wayPressBeside: testsupport::ClickAt(beside); break;
        }
        testsupport::Settle();
      }
      EXPECT_FALSE(kind.Dropped(combo)) << "the list closed";
      EXPECT_EQ(way.FocusLeaves ? edit->Handle() : combo->Handle(), GetFocus())
          << "focus on the edit " << (GetFocus() == edit->Handle()) << ", on the combo "
          << (GetFocus() == combo->Handle());
      delete combo;
      delete edit;
      testsupport::PumpFor(GetDoubleClickTime() + 50);
    }
}

// A key in the open list whose handler (OnChange) hides the combo, or the
// panel it sits on, takes the list with it: no list stays over the form for a
// combo nobody sees. Both the styled and the themed combo.
TEST_F(ComboTest, AKeyWhoseHandlerHidesTheComboClosesItsOpenList) {
  struct Kind {
    const char* What;
    std::function<tvk::TWinControl*(tvk::TWinControl*, std::function<void()>)> Make;
    std::function<void(tvk::TWinControl*, bool)> Drop;
    std::function<bool(tvk::TWinControl*)> Dropped;
    std::function<HWND()> OpenList;
    std::function<void(tvk::TWinControl*)> Hide;  // an in-place editor's window is its host's to hide
  };
  const Kind kinds[] = {
      {"styled",
       [](tvk::TWinControl* parent, std::function<void()> changed) {
         auto* combo = new TXPComboBox(parent);
         combo->SetParent(parent);
         combo->SetBounds(10, 10, 150, 21);
         for (const wchar_t* item : {L"a", L"b", L"c"}) combo->Items().Add(item);
         combo->OnChange = [changed](tvk::TObject*) { changed(); };
         return combo;
       },
       [](tvk::TWinControl* c, bool open) { static_cast<TXPComboBox*>(c)->SetDroppedDown(open); },
       [](tvk::TWinControl* c) { return static_cast<TXPComboBox*>(c)->DroppedDown(); },
       [] {
         tvk::TXPPopupListBox* list = tvk::TXPPopupListBox::ActiveList();
         return list && list->HandleAllocated() ? list->Handle() : HWND{};
       },
       [](tvk::TWinControl* c) { c->SetVisible(false); }},
      {"themed",
       [](tvk::TWinControl* parent, std::function<void()> changed) {
         auto* combo = new tvk::TXPDXCombobox(parent);
         combo->SetParent(parent);
         combo->SetBounds(10, 10, 150, 21);
         for (const wchar_t* item : {L"a", L"b", L"c"}) combo->Items().Add(item);
         combo->OnChange = [changed](tvk::TObject*) { changed(); };
         return combo;
       },
       [](tvk::TWinControl* c, bool open) { static_cast<tvk::TXPDXCombobox*>(c)->SetDroppedDown(open); },
       [](tvk::TWinControl* c) { return static_cast<tvk::TXPDXCombobox*>(c)->DroppedDown(); },
       [] {
         tvk::TXPDXPopupListBox* list = tvk::TXPDXPopupListBox::OpenList();
         return list && list->HandleAllocated() ? list->Handle() : HWND{};
       },
       [](tvk::TWinControl* c) { static_cast<tvk::TXPDXCombobox*>(c)->Hide(); }},
  };
  for (const Kind& kind : kinds)
    for (const bool hidePanel : {false, true}) {
      SCOPED_TRACE(std::string(kind.What) + (hidePanel ? ": its panel hidden" : ": the combo hidden"));
      auto* panel = Make<tvk::TPanel>(10, 100, 300, 60);
      tvk::TWinControl* combo = nullptr;
      bool hidden = false;
      combo = kind.Make(panel, [&] {
        if (hidden) return;
        hidden = true;
        if (hidePanel) panel->SetVisible(false);
        else kind.Hide(combo);
      });
      combo->HandleNeeded();
      SetForegroundWindow(form->Handle());
      ASSERT_TRUE(testsupport::TakeKeyboard(combo->Handle()));
      kind.Drop(combo, true);
      testsupport::Settle();
      ASSERT_TRUE(kind.Dropped(combo));
      const HWND list = kind.OpenList();
      ASSERT_TRUE(list && IsWindowVisible(list));
      {
        testsupport::TUserHand hand;
        for (int i = 0; i < 3 && !hidden; ++i) {
          testsupport::PressKey(VK_DOWN);
          testsupport::Settle();
        }
      }
      ASSERT_TRUE(hidden) << "the key ran the handler";
      EXPECT_FALSE(kind.Dropped(combo)) << "the list closed";
      EXPECT_FALSE(IsWindowVisible(list)) << "and is no longer shown";
      EXPECT_EQ(HWND{}, kind.OpenList());
      delete panel;
    }
}

}  // namespace

namespace {

// A program's OnChange that keeps its list recent-first: the item the user
// chose moves to the top. A click on an item of the open list ends on that
// item, heard once; Down, Down, Enter in it goes from the chosen item on and
// ends on the last one chosen; no item is lost or written over.
TEST_F(ComboTest, AChangeThatMovesTheChosenItemToTheTopKeepsTheUsersChoice) {
  for (const bool keys : {false, true}) {
    SCOPED_TRACE(keys ? "Down, Down, Enter" : "a click on the third item");
    auto* combo = MakeCombo({L"one", L"two", L"three", L"four"});
    combo->SetItemIndex(0);
    std::vector<std::wstring> heard;
    testsupport::KeepRecentFirst(*combo, heard);
    testsupport::WaitOutDoubleClick();
    testsupport::ClickAt(ScreenPointOf(*combo, true));
    tvk::TXPPopupListBox* list = tvk::TXPPopupListBox::ActiveList();
    ASSERT_NE(nullptr, list);
    if (keys) {
      testsupport::PressKey(VK_DOWN);
      testsupport::PressKey(VK_DOWN);
      testsupport::PressKey(VK_RETURN);
    } else {
      const RECT item = list->ItemRect(2);
      testsupport::ClickAt(list->ClientToScreen(POINT{(item.left + item.right) / 2, (item.top + item.bottom) / 2}));
    }
    testsupport::Settle();
    testsupport::ExpectTheChoiceKept(*combo, heard, !keys);
    delete combo;
  }
}

}  // namespace
