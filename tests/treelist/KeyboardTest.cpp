// Keys the user presses on a shown tree list: moving the focus, pages,
// multi-selection, expanding, tab stops, the new item row, header rows,
// opening the editor, copying, and the incremental search.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Clipbrd.h"
#include "Forms.h"
#include "PublishedTreeList.h"
#include "TreeListKeyboard.h"
#include "dxEditor.h"
#include "support/RealInput.h"

namespace treelist_test {
namespace {

using namespace tvk;

// The modifier keys the user holds down on the keyboard for a scope.
class TModifiersDown {
public:
  // Presses the keys in the fixed order Shift, Ctrl, Alt, whatever bits are set, and remembers
  // just the ones it pressed, so that the destructor lets go of the same keys.
  explicit TModifiersDown(TShiftState shift) {
    for (const auto& [state, key] : {std::pair{ssShift, VK_SHIFT}, {ssCtrl, VK_CONTROL}, {ssAlt, VK_MENU}})
      if (shift & state) FKeys.push_back(WORD(key));
    for (WORD key : FKeys) testsupport::KeyDown(key);
  }
  // Releases in reverse order of pressing, as nested holds would: Ctrl+Alt goes down as Ctrl, Alt
  // and comes up as Alt, Ctrl.
  ~TModifiersDown() {
    for (auto it = FKeys.rbegin(); it != FKeys.rend(); ++it) testsupport::KeyUp(*it);
  }
  // A copy would release the same keys a second time, perhaps while another scope still holds
  // them.
  TModifiersDown(const TModifiersDown&) = delete;
  TModifiersDown& operator=(const TModifiersDown&) = delete;

private:
  std::vector<WORD> FKeys;
};

// A shown form with a published tree list of Columns text columns.
struct TKeyForm {
  // The member order matters: Hand is set up before the form exists and torn down after it is
  // gone, and Form must come before Tree, whose initializer uses it as the owner.
  testsupport::TUserHand Hand;
  std::unique_ptr<TForm> Form{CreateComponent<TForm>(nullptr, kCreateNew)};
  TCountingTreeList* Tree = CreateComponent<TCountingTreeList>(Form.get());
  int SelectedCountChanges = 0;

  // The form is shown last, with the columns already in place, since real keys need a visible
  // window. Columns get the captions "C0", "C1" and so on, which the clipboard test expects in its
  // header line.
  explicit TKeyForm(int columns = 2, int height = 200) {
    Form->SetBounds(0, 0, 500, 400);
    Tree->SetParent(Form.get());
    Tree->SetBounds(0, 0, 300, height);
    for (int i = 0; i < columns; ++i) {
      TdxTreeListColumn* column = Tree->CreateColumnEx(ComponentClassOf<TdxTreeListColumn>(), Form.get());
      column->SetCaption(L"C" + std::to_wstring(i));
      column->SetWidth(100);
    }
    // The handler captures this, so the object must stay at its address while the tree list lives.
    Tree->OnSelectedCountChange = [this](TObject*) { ++SelectedCountChanges; };
    Form->Show();
  }
  ~TKeyForm() { Form->Hide(); }

  // Fills the columns from 0 on and leaves those without a text untouched. With no parent the node
  // becomes a top-level row.
  TdxTreeListNode* Add(std::vector<std::wstring> texts, TdxTreeListNode* parent = nullptr) {
    TdxTreeListNode* node = parent ? parent->AddChild() : Tree->Add();
    for (int i = 0; i < int(texts.size()); ++i) node->SetString(i, texts[std::size_t(i)]);
    return node;
  }
  // Rows "r0", "r1", ... in column 0.
  void AddRows(int count) {
    Tree->BeginUpdate();
    for (int i = 0; i < count; ++i) Add({L"r" + std::to_wstring(i), L"x"});
    Tree->EndUpdate();
  }
  // Changes only the options named and keeps the others as they are, so calls add up within a
  // test. The off list is applied last and wins for an option named in both.
  void Options(std::initializer_list<TdxTreeListOption> on, std::initializer_list<TdxTreeListOption> off = {}) {
    TdxTreeListOptions o = Tree->Options();
    for (auto v : on) o |= OptionBit(v);
    for (auto v : off) o &= ~OptionBit(v);
    Tree->SetOptions(o);
  }
  void OptionsEx(std::initializer_list<TdxTreeListOptionEx> on) {
    TdxTreeListOptionsEx o = Tree->OptionsEx();
    for (auto v : on) o |= OptionBit(v);
    Tree->SetOptionsEx(o);
  }
  // The user's keys go to the window with the focus; the tree list takes it,
  // as a click would, when neither it nor its editor has it yet.
  void TakeFocus() {
    HWND focus = GetFocus();
    // An open editor is a child window of the list, so a focus inside it is left alone. Escape or
    // Enter pressed during editing therefore reaches the editor and not the list.
    if (focus != Tree->Handle() && !IsChild(Tree->Handle(), focus)) focus = Tree->Handle();
    if (focus != GetFocus() || GetForegroundWindow() != Form->Handle()) {
      ASSERT_TRUE(testsupport::TakeKeyboard(focus));
    }
  }
  // The focus is settled before the modifiers go down, and they are released when held leaves the
  // scope, after the key itself. With Shift 0 no modifier is touched, so a caller may hold its own
  // around several presses.
  void Press(WORD key, TShiftState shift = 0) {
    TakeFocus();
    TModifiersDown held(shift);
    testsupport::PressKey(key);
  }
  // Types Text; a control character (Ctrl held) is its letter's key, a
  // carriage return the Enter key.
  void Type(const std::wstring& text, TShiftState shift = 0) {
    TakeFocus();
    TModifiersDown held(shift);
    // Control codes 1 to 26 map to the keys A to Z: 0x16 is 22, and 'A' + 22 - 1 gives 'V'. The
    // carriage return is code 13 and would come out as 'M', so it is tested first. The Ctrl key is
    // not added here; the caller passes ssCtrl. A surrogate pair goes out as two calls, one for
    // each half.
    for (wchar_t ch : text) {
      if (ch == L'\r')
        testsupport::PressKey(VK_RETURN);
      else if (ch >= 1 && ch <= 26)
        testsupport::PressKey(WORD(L'A' + ch - 1));
      else
        testsupport::TypeText(std::wstring_view(&ch, 1));
    }
  }
  int Focused() { return Tree->FocusedNumber(); }
  // Sorted by absolute index, so the tests compare which rows are selected and not the order in
  // which they were selected.
  std::vector<int> Selected() {
    std::vector<int> result;
    for (int i = 0; i < Tree->SelectedCount(); ++i) result.push_back(Tree->GetSelectedItem(i)->AbsoluteIndex());
    std::sort(result.begin(), result.end());
    return result;
  }
};

TEST(TreeListKeyboard, ArrowAndHomeEndKeysMoveTheFocusWithinTheEnds) {
  struct Step {
    WORD Key;
    TShiftState Shift;
    int Row, Column;
  };
  // Each step starts where the one before ended, so the order counts. With 5 rows and 2 columns, a
  // second Right stays on column 1, Down on row 4 stays there, and Ctrl+End changes the row but
  // keeps the column.
  const Step steps[] = {
      {VK_DOWN, 0, 1, 0},        {VK_DOWN, 0, 2, 0},      {VK_UP, 0, 1, 0},       {VK_RIGHT, 0, 1, 1},
      {VK_RIGHT, 0, 1, 1},       {VK_LEFT, 0, 1, 0},      {VK_LEFT, 0, 1, 0},     {VK_END, 0, 1, 1},
      {VK_HOME, 0, 1, 0},        {VK_END, ssCtrl, 4, 0},  {VK_DOWN, 0, 4, 0},     {VK_HOME, ssCtrl, 0, 0},
      {VK_UP, 0, 0, 0},          {VK_RIGHT, ssCtrl, 0, 1}, {VK_DOWN, ssCtrl, 1, 1}, {VK_LEFT, ssCtrl, 1, 0},
  };
  TKeyForm f;
  // Row select is off because in that mode Left and Right expand and collapse nodes instead of
  // moving between columns.
  f.Options({}, {aoRowSelect});
  f.AddRows(5);
  f.Tree->SetFocusedNode(f.Tree->GetItem(0));
  for (const Step& s : steps) {
    f.Press(s.Key, s.Shift);
    EXPECT_EQ(s.Row, f.Focused()) << s.Key << " " << s.Shift;
    EXPECT_EQ(s.Column, f.Tree->FocusedColumn()) << s.Key << " " << s.Shift;
  }
}

TEST(TreeListKeyboard, PageKeysGoToThePageEdgeFirstAndThenByAPage) {
  TKeyForm f;
  f.AddRows(40);
  f.Tree->SetFocusedNode(f.Tree->GetItem(0));
  const int page = f.Tree->RowCount();
  // Row 2 must lie above the last row of the page, or the first Page Down would have no edge left
  // to go to; with a page of 4 rows that edge is row 3.
  ASSERT_GT(page, 3);
  f.Tree->SetFocusedNumber(2);  // inside the page
  f.Press(VK_NEXT);
  EXPECT_EQ(page - 1, f.Focused()) << "to the last fully shown row";
  EXPECT_EQ(0, f.Tree->TopIndex()) << "without scrolling";
  f.Press(VK_NEXT);
  // A page step is one row less than the page: with 10 rows shown the first press goes to row 9
  // and the second to row 18.
  EXPECT_EQ(2 * (page - 1), f.Focused());
  EXPECT_GT(f.Tree->TopIndex(), 0);
  // The top row is read before Page Up, since that row is where the key should land.
  const int top = f.Tree->TopIndex();
  f.Press(VK_PRIOR);
  EXPECT_EQ(top, f.Focused()) << "Page Up from the bottom edge: a page back";
  f.Press(VK_END, ssCtrl);
  f.Press(VK_NEXT);
  EXPECT_EQ(39, f.Focused()) << "never past the last row";

  // One row only: a page key moves one row, never past an end.
  TKeyForm one;
  one.AddRows(1);
  one.Tree->SetFocusedNode(one.Tree->GetItem(0));
  one.Press(VK_NEXT);
  one.Press(VK_PRIOR);
  EXPECT_EQ(0, one.Focused());
}

TEST(TreeListKeyboard, ShiftArrowsExtendFromTheAnchorAndCtrlSpaceTogglesInPlace) {
  TKeyForm f;
  f.Options({aoMultiSelect});
  f.AddRows(8);
  f.Tree->SetFocusedNode(f.Tree->GetItem(2));
  f.TakeFocus();
  {
    // Shift's own key selects the focused node; the notices counted are the arrows'.
    TModifiersDown shift(ssShift);
    f.SelectedCountChanges = 0;
    // These presses pass no modifier of their own, so Shift stays down across all three and the
    // focus goes from row 2 to row 5.
    for (int i = 0; i < 3; ++i) f.Press(VK_DOWN);
  }
  EXPECT_EQ((std::vector<int>{2, 3, 4, 5}), f.Selected());
  EXPECT_EQ(3, f.SelectedCountChanges) << "one notice per key";
  // Shift was released and is pressed anew here, yet the anchor is still row 2: the focus goes
  // back from 5 to 4 and the range shrinks to 2..4.
  f.Press(VK_UP, ssShift);
  EXPECT_EQ((std::vector<int>{2, 3, 4}), f.Selected()) << "the anchor and the next two";
  EXPECT_EQ(4, f.Focused());

  // The toggle takes the focused row 4 out of the selection, and the second press puts it back.
  f.Press(VK_SPACE, ssCtrl);
  EXPECT_EQ((std::vector<int>{2, 3}), f.Selected());
  EXPECT_EQ(4, f.Focused()) << "Ctrl+Space does not move";
  f.Press(VK_SPACE, ssCtrl);
  EXPECT_EQ((std::vector<int>{2, 3, 4}), f.Selected());

  // The plain move also sets a new anchor: the Shift+End that follows ranges from row 5, not from
  // row 2.
  f.Press(VK_DOWN);
  EXPECT_EQ((std::vector<int>{5}), f.Selected()) << "a plain move selects only the new row";
  f.Press(VK_END, ssShift);
  EXPECT_EQ((std::vector<int>{5, 6, 7}), f.Selected());
  f.Press(VK_NEXT, ssShift | ssCtrl);  // Ctrl with Shift ranges like Shift
  EXPECT_EQ((std::vector<int>{5, 6, 7}), f.Selected());
}

TEST(TreeListKeyboard, AShiftArrowAfterAClickKeepsTheClickedRowInTheRange) {
  // A click makes its row both the anchor and the focused row.
  const struct {
    int Clicked;
    WORD Key;
    std::vector<int> Selected;
  } cases[] = {{2, VK_DOWN, {2, 3, 4}}, {5, VK_UP, {3, 4, 5}}};
  for (const auto& c : cases) {
    // A new form for each case, so no anchor or selection is carried over from the case before.
    TKeyForm f;
    f.Options({aoMultiSelect});
    f.AddRows(8);
    f.TakeFocus();
    const RECT cell = f.Tree->CellRect(f.Tree->GetItem(c.Clicked), 0);
    // Without the wait, this click could pair with the one from the previous case and count as a
    // double click.
    testsupport::WaitOutDoubleClick();
    testsupport::ClickAt(f.Tree->ClientToScreen(POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2}));
    testsupport::Settle();
    // The arrows start from the focused row, so the rest of the case means nothing unless the
    // click has moved the focus.
    ASSERT_EQ(c.Clicked, f.Focused());
    EXPECT_EQ(std::vector<int>{c.Clicked}, f.Selected());
    f.Press(c.Key, ssShift);
    f.Press(c.Key, ssShift);
    EXPECT_EQ(c.Selected, f.Selected()) << "clicked " << c.Clicked;
  }
}

TEST(TreeListKeyboard, RowModeArrowsAndSignKeysExpandCollapseAndWalkTheTree) {
  TKeyForm f;
  f.Options({aoRowSelect});
  // The tree is "a" with the child "a1", which has the child "a11", and then "b". The third level
  // gives a1 something to expand, so that '*' can be told from '+'.
  TdxTreeListNode* a = f.Add({L"a"});
  TdxTreeListNode* a1 = f.Add({L"a1"}, a);
  f.Add({L"a11"}, a1);
  f.Add({L"b"});
  f.Tree->SetFocusedNode(a);
  // A step with Key 0 types Char instead. Both expanded states are checked after every step, so a
  // key that also changes the other node is noticed.
  struct Step {
    WORD Key;
    wchar_t Char;
    const wchar_t* Focused;
    bool AExpanded, A1Expanded;
  };
  // The steps run on one tree in this order. After '*' has opened both nodes, '-' closes only a,
  // and a1 keeps its own expanded state, so '+' brings the whole subtree back into view.
  const Step steps[] = {
      {VK_RIGHT, 0, L"a", true, false},  // a collapsed node expands
      {VK_RIGHT, 0, L"a1", true, false}, // an expanded one goes to its first child
      {VK_LEFT, 0, L"a", true, false},   // a collapsed child goes to its parent
      {VK_LEFT, 0, L"a", false, false},  // an expanded node collapses
      {VK_LEFT, 0, L"a", false, false},  // a collapsed top-level node stays
      {0, L'*', L"a", true, true},       // the whole subtree
      {0, L'-', L"a", false, true},
      {0, L'+', L"a", true, true},
  };
  for (const Step& s : steps) {
    if (s.Key)
      f.Press(s.Key);
    else
      f.Type(std::wstring(1, s.Char));
    EXPECT_EQ(s.Focused, f.Tree->FocusedNode()->GetString(0)) << s.Key << char(s.Char);
    EXPECT_EQ(s.AExpanded, a->Expanded()) << s.Key << char(s.Char);
    EXPECT_EQ(s.A1Expanded, a1->Expanded()) << s.Key << char(s.Char);
  }
}

TEST(TreeListKeyboard, TabWalksTabStopColumnsAndOnlyTabThroughLeavesTheRow) {
  // Three columns, so that taking the tab stop from the middle one leaves stops at 0 and 2 with a
  // column to skip between them.
  TKeyForm f(3);
  f.Options({}, {aoRowSelect, aoTabThrough});
  f.AddRows(3);
  f.Tree->Columns(1)->SetTabStop(false);
  // The middle row is used so that there is a neighbour on both sides; staying on row 1 is then
  // due to the option and not to the end of the list.
  f.Tree->SetFocusedNode(f.Tree->GetItem(1));
  f.Tree->SetFocusedColumn(0);
  f.Press(VK_TAB, ssShift);
  EXPECT_EQ(1, f.Focused());
  EXPECT_EQ(0, f.Tree->FocusedColumn()) << "Shift+Tab at the first tab stop does nothing";
  f.Press(VK_TAB);
  EXPECT_EQ(2, f.Tree->FocusedColumn()) << "the column without a tab stop is skipped";
  f.Press(VK_TAB);
  EXPECT_EQ(1, f.Focused());
  EXPECT_EQ(2, f.Tree->FocusedColumn()) << "past the last without aoTabThrough: nothing";

  f.Options({aoTabThrough});
  f.Tree->SetFocusedNode(f.Tree->GetItem(1));
  f.Tree->SetFocusedColumn(2);
  f.Press(VK_TAB);
  EXPECT_EQ(2, f.Focused());
  EXPECT_EQ(0, f.Tree->FocusedColumn()) << "the next row's first tab stop";
  f.Press(VK_TAB, ssShift);
  EXPECT_EQ(1, f.Focused());
  EXPECT_EQ(2, f.Tree->FocusedColumn()) << "the previous row's last tab stop";

  // The focus is on row 1, column 2 after the Shift+Tab above, so a single Right is already past
  // the last column and wraps to row 2, column 0.
  f.OptionsEx({aoHorzThrough});
  f.Press(VK_RIGHT);
  EXPECT_EQ(2, f.Focused());
  EXPECT_EQ(0, f.Tree->FocusedColumn()) << "Right past the last column with aoHorzThrough";
}

TEST(TreeListKeyboard, UpFromTheFirstRowEntersTheNewItemRowAndDownLeavesIt) {
  TKeyForm f;
  f.Options({aoMultiSelect}, {aoRowSelect});
  // The flag is set directly as a field, so LayoutChanged is called by hand below before the test
  // asks whether the row is shown.
  f.Tree->FShowNewItemRow = true;
  f.AddRows(5);
  f.Tree->LayoutChanged();
  f.Tree->SetFocusedNode(f.Tree->GetItem(0));
  ASSERT_TRUE(f.Tree->IsShowNewItemRow());
  f.Press(VK_UP);
  EXPECT_TRUE(f.Tree->IsNewItemRowActive());
  // Leaving the new item row must return to row 0, not go on to row 1, and must leave that row
  // alone selected.
  f.Press(VK_DOWN);
  EXPECT_FALSE(f.Tree->IsNewItemRowActive());
  EXPECT_EQ(0, f.Focused());
  EXPECT_EQ((std::vector<int>{0}), f.Selected());
}

TEST(TreeListKeyboard, VertThroughMovesBetweenHeaderRowsAndThenToTheNeighbouringRow) {
  TKeyForm f;  // C0 above C1 in one band
  f.Options({}, {aoRowSelect});
  f.OptionsEx({aoVertThrough});
  f.Tree->SetHeaderPanelRowCount(2);
  f.Tree->Columns(1)->SetRowIndex(1);
  f.AddRows(3);
  f.Tree->SetFocusedNode(f.Tree->GetItem(0));
  // FocusedColumn counts visible positions, while the test thinks in the order the columns were
  // created, so the index is converted here and converted back in the lambda below.
  f.Tree->SetFocusedColumn(f.Tree->GetFocusedVisibleIndex(0));
  auto column = [&] { return f.Tree->GetFocusedAbsoluteIndex(f.Tree->FocusedColumn()); };
  f.Press(VK_DOWN);
  EXPECT_EQ(0, f.Focused());
  EXPECT_EQ(1, column()) << "down to the lower header row";
  f.Press(VK_DOWN);
  EXPECT_EQ(1, f.Focused());
  EXPECT_EQ(0, column()) << "the next node's upper row";
  f.Press(VK_UP);
  EXPECT_EQ(0, f.Focused());
  EXPECT_EQ(1, column()) << "the previous node's lower row";
  // The first Up goes from the lower to the upper header row within node 0; the second has nowhere
  // to go and must change nothing.
  f.Press(VK_UP);
  f.Press(VK_UP);
  EXPECT_EQ(0, f.Focused());
  EXPECT_EQ(0, column()) << "the first node's upper row stays";
}

TEST(TreeListKeyboard, EditingStartKeysOpenTheEditorWithWhatWasTyped) {
  // Key is pressed if it is not 0; otherwise Typed is sent, either through the keyboard or by
  // hand.
  struct Case {
    const char* Name;
    WORD Key;
    std::wstring Typed;
    TShiftState Shift;
    std::wstring Text;  // the editor's text afterwards
    // The character message sent by hand while the modifiers are held: the test machine's
    // keyboard has no AltGr layer to make it, and a Unicode packet typed under Alt arrives
    // with the Alt flag in its character.
    bool CharByHand = false;
  };
  // Set before the loop because the Ctrl+V case pastes it, and none of the cases writes to the
  // clipboard.
  Clipboard().SetAsText(L"pasted");
  // F2 and Enter open the editor on the old text "r1", while a typed character or a paste replaces
  // it: 'q' gives "q" and not "r1q".
  const Case cases[] = {
      {"F2", VK_F2, L"", 0, L"r1"},
      {"Enter", 0, L"\r", 0, L"r1"},
      {"a letter", 0, L"q", 0, L"q"},
      {"a Cyrillic letter", 0, L"\x0416", 0, L"\x0416"},
      {"a Greek letter with AltGr", 0, L"\x03A9", ssCtrl | ssAlt, L"\x03A9", true},
      {"Ctrl+V", 0, L"\x16", ssCtrl, L"pasted"},
  };
  for (const Case& c : cases) {
    TKeyForm f;
    f.Options({aoEditing}, {aoRowSelect});
    f.OptionsEx({aoEnterShowEditor});
    f.AddRows(3);
    f.Tree->SetFocusedNode(f.Tree->GetItem(1));
    if (c.Key) {
      f.Press(c.Key);
    } else if (c.CharByHand) {
      // Follows the same order as Type, focus first and then the modifiers, because the list
      // should see Ctrl and Alt held when the character arrives.
      f.TakeFocus();
      TModifiersDown held(c.Shift);
      for (wchar_t ch : c.Typed) SendMessageW(f.Tree->Handle(), WM_CHAR, ch, 1);
    } else {
      f.Type(c.Typed, c.Shift);
    }
    ASSERT_EQ(tsEditing, f.Tree->State()) << c.Name;
    EXPECT_EQ(c.Text, f.Tree->EditingText()) << c.Name;

    // The editor has the focus now and Press leaves it there, so this Esc goes to the editor.
    f.Press(VK_ESCAPE);
    EXPECT_EQ(tsNormal, f.Tree->State()) << c.Name;
    EXPECT_EQ(L"r1", f.Tree->GetItem(1)->GetString(0)) << c.Name << ": Esc keeps the old value";
  }

  // Without aoEnterShowEditor typing opens nothing; Enter then Down writes back and moves.
  TKeyForm f;
  f.Options({aoEditing}, {aoRowSelect});
  f.AddRows(3);
  f.Tree->SetFocusedNode(f.Tree->GetItem(0));
  f.Type(L"q");
  EXPECT_EQ(tsNormal, f.Tree->State());
  f.Press(VK_F2);
  ASSERT_EQ(tsEditing, f.Tree->State());
  // The text typed after F2 replaces the old value, so the cell ends as "z" and not as "r0z".
  f.Type(L"z");
  // Down is one key with two effects: it writes the text to row 0 and then moves the focus to row
  // 1.
  f.Press(VK_DOWN);
  EXPECT_EQ(tsNormal, f.Tree->State());
  EXPECT_EQ(L"z", f.Tree->GetItem(0)->GetString(0));
  EXPECT_EQ(1, f.Focused());
}

TEST(TreeListKeyboard, EscapeClosesTheEditorAndASecondOneLeavesOnlyTheFocusedRowSelected) {
  TKeyForm f;
  f.Options({aoEditing, aoMultiSelect}, {aoRowSelect});
  f.AddRows(4);
  f.Tree->SetFocusedNode(f.Tree->GetItem(0));
  // Two Shift+Down presses select rows 0 to 2 and leave the focus on row 2, the row that must
  // remain after the second Esc.
  f.Press(VK_DOWN, ssShift);
  f.Press(VK_DOWN, ssShift);
  f.Press(VK_F2);
  ASSERT_EQ(tsEditing, f.Tree->State());
  f.Press(VK_ESCAPE);
  EXPECT_EQ(tsNormal, f.Tree->State());
  EXPECT_EQ((std::vector<int>{0, 1, 2}), f.Selected()) << "the first Esc only closes the editor";
  f.Press(VK_ESCAPE);
  EXPECT_EQ((std::vector<int>{2}), f.Selected());
}

// The program hears the keys pressed on the list and those its editor passes on.
TEST(TreeListKeyboard, TheProgramsKeyHandlersHearTheListsKeysAndThoseItsEditorPassesOn) {
  TKeyForm f;
  f.Options({aoEditing}, {aoRowSelect});
  f.AddRows(3);
  f.Tree->SetFocusedNode(f.Tree->GetItem(0));
  // Both handlers only record and leave the key as it is, so the list still acts on it.
  std::vector<WORD> down;
  std::wstring typed;
  f.Tree->OnKeyDown = [&](TObject*, WORD& key, TShiftState) { down.push_back(key); };
  f.Tree->OnKeyPress = [&](TObject*, wchar_t& key) { typed += key; };
  f.Press(VK_DOWN);
  EXPECT_EQ(1, f.Focused());
  f.Press(VK_F2);
  ASSERT_EQ(tsEditing, f.Tree->State());
  f.Type(L"z");
  f.Press(VK_RETURN);
  EXPECT_EQ(L"z", f.Tree->GetItem(1)->GetString(0));
  // Down and F2 are pressed on the list, Z and Enter while the editor is open. OnKeyDown gets the
  // key code, a capital 'Z', where OnKeyPress gets the character typed, a small 'z'. Enter shows
  // up only as a key, not as a character.
  EXPECT_EQ((std::vector<WORD>{VK_DOWN, VK_F2, WORD('Z'), VK_RETURN}), down);
  EXPECT_EQ(L"z", typed);
}

TEST(TreeListKeyboard, CtrlCCopiesTheSelectionOrTheWholeListAndCtrlASelectsAll) {
  TKeyForm f;
  f.Options({aoMultiSelect});
  f.AddRows(3);
  f.Tree->SetFocusedNode(f.Tree->GetItem(1));
  // Rows 1 and 2 become the selection and row 0 stays out of it, so the two copies below must
  // differ.
  f.Press(VK_DOWN, ssShift);
  // Code 3 is typed as the C key. With Ctrl alone only the selected rows are copied; with Shift
  // added the whole list is, whatever is selected.
  f.Type(L"\x03", ssCtrl);
  EXPECT_EQ(L"C0\tC1\r\n\r\nr1\tx\r\nr2\tx\r\n", Clipboard().AsText());  // the header line ends with its own break
  EXPECT_TRUE(Clipboard().HasFormat(CF_ENHMETAFILE));
  f.Type(L"\x03", ssCtrl | ssShift);
  EXPECT_EQ(L"C0\tC1\r\n\r\nr0\tx\r\nr1\tx\r\nr2\tx\r\n", Clipboard().AsText());
  // Code 1 is typed as the A key, and row 0 joins the two rows already selected.
  f.Type(L"\x01", ssCtrl);
  EXPECT_EQ((std::vector<int>{0, 1, 2}), f.Selected());
}

// A search list: "alpha", "beta", "bravo" with a collapsed child "bingo", "gamma", "Бета".
struct TSearchForm : TKeyForm {
  TdxTreeListNode* Bravo;
  TdxTreeListNode* Bingo;
  // The base constructor has already shown the form, so these rows are added to a visible list.
  // Nothing expands "bravo" here, which keeps "bingo" hidden until a search opens its parent.
  TSearchForm() {
    Options({}, {aoRowSelect});
    OptionsEx({aoAutoSearch});
    Add({L"alpha"});
    Add({L"beta"});
    Bravo = Add({L"bravo"});
    Bingo = Add({L"bingo"}, Bravo);
    Add({L"gamma"});
    Add({L"\x0411\x0435\x0442\x0430"});
    Tree->SetFocusedNode(Tree->GetItem(0));
  }
  std::wstring FocusedText() { return Tree->FocusedNode()->GetString(0); }
};

TEST(TreeListKeyboard, TypingSearchesTheFocusedColumnAndDropsACharacterThatMatchesNothing) {
  struct Step {
    std::wstring Typed;
    WORD Key;
    TShiftState Shift;
    const wchar_t* Focused;
    const wchar_t* Text;
  };
  // All steps belong to one search, each going on from the focus and text left by the last. The
  // text keeps the case it was typed in. From "bingo", the next match for "B" wraps past "gamma"
  // to "beta"; backward from "beta" it passes "alpha", wraps to the end and finds "bingo" again.
  // Delete empties the text but neither moves the focus nor ends the search.
  const Step steps[] = {
      {L"B", 0, 0, L"beta", L"B"},                 // ignoring case
      {L"r", 0, 0, L"bravo", L"Br"},
      {L"x", 0, 0, L"bravo", L"Br"},               // matches nothing: dropped
      {L"", VK_BACK, 0, L"bravo", L"B"},           // from the focused node on
      {L"", VK_RETURN, ssCtrl, L"bingo", L"B"},    // the next one, inside the collapsed node
      {L"", VK_RETURN, ssCtrl, L"beta", L"B"},     // wraps around
      {L"", VK_RETURN, ssShift, L"bingo", L"B"},   // backward, wrapping
      {L"", VK_DELETE, 0, L"bingo", L""},
      {L"\x0431", 0, 0, L"\x0411\x0435\x0442\x0430", L"\x0431"},  // a Cyrillic letter, other case
  };
  TSearchForm f;
  for (const Step& s : steps) {
    if (s.Key)
      f.Press(s.Key, s.Shift);
    else
      f.Type(s.Typed, s.Shift);
    EXPECT_TRUE(f.Tree->Searching()) << s.Focused;
    EXPECT_EQ(s.Focused, f.FocusedText());
    EXPECT_EQ(s.Text, f.Tree->SearchText()) << s.Focused;
  }
  EXPECT_TRUE(f.Bravo->Expanded()) << "the match inside the collapsed node was shown";

  f.Press(VK_ESCAPE);
  EXPECT_FALSE(f.Tree->Searching());
  // Esc has dropped the old text, so "g" is searched alone and not added to what was typed before.
  f.Type(L"g");
  EXPECT_EQ(L"gamma", f.FocusedText()) << "typing again starts a new search";
  f.Press(VK_UP);
  EXPECT_FALSE(f.Tree->Searching()) << "moving the focus ends the search";

  TSearchForm rows;  // a row-select list searches its first column
  rows.Options({aoRowSelect});
  rows.Type(L"ga");
  EXPECT_EQ(L"gamma", rows.FocusedText());
}

// A surrogate pair is one character of the searched text: Backspace takes it
// whole, and a pair that matches nothing is dropped whole.
TEST(TreeListKeyboard, TheSearchedTextTakesSurrogatePairsOffWhole) {
  TSearchForm f;
  // The new row comes last, and "alpha" also begins with "a", so only the complete pair can bring
  // the focus here.
  f.Add({L"a\U0001F600"});
  f.Type(L"a\U0001F600");
  ASSERT_EQ(L"a\U0001F600", f.FocusedText());
  // The pair is two UTF-16 units, D83D DE00. Taking off only the last unit would leave "a"
  // followed by a lone D83D.
  f.Press(VK_BACK);
  EXPECT_EQ(L"a", f.Tree->SearchText()) << "after Backspace";
  // This pair is D83D DE02 and shares its first half with the row in focus. That half still
  // matches when it arrives alone, so once the second half fails, both have to go to get back to
  // "a".
  f.Type(L"\U0001F602");
  EXPECT_EQ(L"a", f.Tree->SearchText()) << "a pair that matches nothing";
}

TEST(TreeListKeyboard, WithoutAutoExpandTheSearchSkipsCollapsedNodesAndComparesEachNodeOnce) {
  TSearchForm f;
  // Typing "b" finds "beta". With "i" added only "bingo" would match, and its parent is collapsed,
  // so the text goes back to "b".
  f.Tree->SetAutoExpandOnSearch(false);
  f.Type(L"bi");
  EXPECT_EQ(L"beta", f.FocusedText()) << "bingo is hidden; the i is dropped";
  EXPECT_FALSE(f.Bravo->Expanded());

  // The counter is reset just before the key, so it holds the comparisons of that one search and
  // not those of "bi".
  f.Tree->ResetListStats();
  f.Type(L"z");  // matches nothing: one full wrap
  // The five are "alpha", "beta", "bravo", "gamma" and the Cyrillic row. A search that compared
  // its starting node again after wrapping would give six.
  EXPECT_EQ(5, f.Tree->ListStats().SearchComparisons) << "each shown node once";
  f.Tree->SetAutoExpandOnSearch(true);
  f.Tree->ResetListStats();
  f.Type(L"z");
  // Now "bingo" counts as well, which makes six, although its parent is still collapsed.
  EXPECT_EQ(6, f.Tree->ListStats().SearchComparisons) << "each node once, the collapsed one too";
  EXPECT_EQ(L"b", f.Tree->SearchText());
}

TEST(TreeListKeyboard, StartSearchEndsWhenTheEditorOpensAndAnEmptyStartFindsNothing) {
  TSearchForm f;
  // The search form leaves editing as it was, so it is turned on here for ShowEditor below.
  f.Options({aoEditing});
  EXPECT_TRUE(f.Tree->StartSearch(-1, L"GA"));
  EXPECT_EQ(L"gamma", f.FocusedText());
  // A start without a match returns false but still leaves the list in search mode, with an empty
  // text and not the one from the earlier start.
  EXPECT_FALSE(f.Tree->StartSearch(0, L"nothing"));
  EXPECT_TRUE(f.Tree->Searching());
  EXPECT_EQ(L"", f.Tree->SearchText()) << "a failed start clears the text";
  // Opening the editor ends the search, so keys typed from then on belong to the cell.
  f.Tree->ShowEditor();
  EXPECT_EQ(tsEditing, f.Tree->State());
  EXPECT_FALSE(f.Tree->Searching());
}

TEST(TreeListKeyboard, StartSearchRefusesAColumnTheListLacksAndTypingStillSearches) {
  // The list has columns 0 and 1 only. 5 is plainly past the end, and INT_MAX is the largest index
  // an int can hold, where adding even one would overflow. Row select is tried too, since such a
  // list searches its first column when typed into.
  for (bool rowSelect : {false, true})
    for (int column : {5, INT_MAX}) {
      SCOPED_TRACE(testing::Message() << "column " << column << (rowSelect ? ", row select" : ""));
      TSearchForm f;
      if (rowSelect) f.Options({aoRowSelect});
      EXPECT_FALSE(f.Tree->StartSearch(column, L"ga"));
      EXPECT_FALSE(f.Tree->Searching());
      // The refused start must leave nothing behind: typing begins a new search of its own and
      // finds "gamma".
      f.Type(L"ga");
      EXPECT_EQ(L"gamma", f.FocusedText());
    }
}

}  // namespace
}  // namespace treelist_test
