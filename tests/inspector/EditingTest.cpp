// In-place editing and the keyboard, through the user's keys on the input queue.
#include "InspectorTest.h"

#include <algorithm>

#include "Clipbrd.h"
#include "Panels.h"
#include "support/RealInput.h"
#include "support/ScrollCorner.h"

namespace inspector_test {
namespace {

// Each test starts with three top-level rows whose values are "one", "two" and "three", the
// inspector holding the keyboard and the messages pumped, so the in-place editor is already open
// on the first row. The tests tell two places apart: EditorText reads what the editor shows, while
// Insp->Values, keyed by node, holds what was written back. The node pointers are kept to compare
// with FocusedNode and InplaceNode and to look values up.
struct EditFixture : InspectorFixture {
  TdxInspectorNode *first = nullptr, *second = nullptr, *last = nullptr;
  void SetUp() override {
    InspectorFixture::SetUp();
    first = Insp->Row(L"first", L"one");
    second = Insp->Row(L"second", L"two");
    last = Insp->Row(L"last", L"three");
    Insp->SetFocus();
    Pump();
  }
  std::wstring EditorText() { return Insp->InplaceEditor() ? std::wstring(Insp->GetEditingText()) : L"<none>"; }
  // Puts the text in by a call, not by keys, and then marks the editor modified by hand, since
  // some keys write back only a modified editor. It needs an open editor: the pointer is used
  // unchecked, so tests that may have lost it assert it first.
  void Type(const std::wstring& text) {
    Insp->SetEditingText(text);
    Insp->InplaceEditor()->SetEditModified(true);
  }
};

TEST_F(EditFixture, TheEditorOpensOnTheFocusedValueCellAndFollowsTheFocus) {
  ASSERT_NE(nullptr, Insp->InplaceEditor());
  EXPECT_EQ(first, Insp->InplaceNode());
  EXPECT_EQ(L"one", EditorText());
  RECT editor = Insp->InplaceEditor()->BoundsRect();
  // The editor reaches two pixels past the cell's edit rectangle on each side: a cell from 100 to
  // 180 has an editor from 98 to 182. Shrinking it by two must give the cell exactly.
  InflateRect(&editor, -2, -2);
  const RECT cell = Insp->GetNodeEditRect(first);
  EXPECT_TRUE(EqualRect(&editor, &cell));
  Key(VK_DOWN);
  EXPECT_EQ(second, Insp->FocusedNode());
  EXPECT_EQ(second, Insp->InplaceNode());
  EXPECT_EQ(L"two", EditorText());
  // A category gets no editor.
  Insp->Categories.insert(last);
  Key(VK_DOWN);
  EXPECT_EQ(last, Insp->FocusedNode());
  // Either outcome passes: the editor may be gone altogether or kept but hidden.
  EXPECT_TRUE(Insp->InplaceEditor() == nullptr || !Insp->InplaceEditor()->IsVisible());
}

// There is no row above the first, so the focus cannot move and the key can only write back.
// Untouched, the editor causes no save; once Type has marked it modified, the same key stores
// "uno", loads the stored value again and clears the modified mark.
TEST_F(EditFixture, UpOnTheFirstRowPostsOnlyAModifiedEditor) {
  Key(VK_UP);
  EXPECT_EQ(0, Insp->Saves);
  EXPECT_EQ(first, Insp->FocusedNode());
  Type(L"uno");
  Key(VK_UP);
  EXPECT_EQ(first, Insp->FocusedNode());
  EXPECT_EQ(L"uno", Insp->Values[first]);
  EXPECT_EQ(L"uno", EditorText());  // reloaded
  EXPECT_FALSE(Insp->InplaceEditor()->GetEditModified());
}

// Unlike Up on the first row, Enter counts a save though nothing was typed. The focus stays put
// until ioEnterThrough is set; then the same key stores "eins" and opens the second row's editor.
TEST_F(EditFixture, EnterPostsEvenUntouchedAndMovesOnlyWithEnterThrough) {
  Key(VK_RETURN);
  EXPECT_EQ(1, Insp->Saves);
  EXPECT_EQ(first, Insp->FocusedNode());
  Insp->SetOptions(Insp->Options() | tvk::InspectorOptionBit(tvk::ioEnterThrough));
  Type(L"eins");
  Key(VK_RETURN);
  EXPECT_EQ(L"eins", Insp->Values[first]);
  EXPECT_EQ(second, Insp->FocusedNode());
  EXPECT_EQ(L"two", EditorText());
}

// Both sides are checked: the editor shows "one" again, and the stored value never became
// "changed".
TEST_F(EditFixture, EscReloadsTheRowsValue) {
  Type(L"changed");
  Key(VK_ESCAPE);
  EXPECT_EQ(L"one", EditorText());
  EXPECT_EQ(L"one", Insp->Values[first]);
}

// Three settings in turn. With ioTabs alone, Tab on the last row does nothing. With ioTabThrough
// and cycling on, it wraps to the first row, and the backward Tab wraps to the last again. With
// cycling off, Tab leaves for the next control while the inspector's own focused row stays the
// last.
TEST_F(EditFixture, TabAtTheLastRowStaysLeavesOrWraps) {
  Insp->SetOptions(Insp->Options() | tvk::InspectorOptionBit(tvk::ioTabs));
  // Another tab stop on the form gives Tab somewhere to go, so the first check shows that the
  // inspector keeps the key, not that there was nowhere to leave to. The form owns the control.
  auto* other = new tvk::TWinControl(Form.get());
  other->SetParent(Form.get());
  other->SetTabStop(true);
  other->SetBounds(250, 0, 50, 20);
  Insp->SetFocusedNode(last);
  Insp->SetFocus();
  Pump();
  Key(VK_TAB);
  EXPECT_EQ(last, Insp->FocusedNode());
  EXPECT_TRUE(Insp->IsActive());
  Insp->TabCyclesInsideInspector = true;
  Insp->SetOptions(Insp->Options() | tvk::InspectorOptionBit(tvk::ioTabThrough));
  Key(VK_TAB);
  EXPECT_EQ(first, Insp->FocusedNode());
  Key(VK_TAB, true);
  EXPECT_EQ(last, Insp->FocusedNode());
  Insp->TabCyclesInsideInspector = false;
  Key(VK_TAB);
  EXPECT_EQ(last, Insp->FocusedNode());
  EXPECT_EQ(other->Handle(), GetFocus());
}

// The second row first has a child but is no category: the bare plus is ignored, and only Ctrl
// with plus or minus opens and closes it. Once it is put into Categories, the bare plus works, and
// so do Left to close and Right to open.
TEST_F(EditFixture, NumericPlusExpandsACategoryButAPlainRowOnlyWithCtrl) {
  Insp->Row(L"child", L"c", second);
  Insp->SetFocusedNode(second);
  Key(VK_ADD);
  EXPECT_FALSE(second->Expanded());
  Key(VK_ADD, false, true);
  EXPECT_TRUE(second->Expanded());
  Key(VK_SUBTRACT, false, true);
  EXPECT_FALSE(second->Expanded());
  Insp->Categories.insert(second);
  Insp->Invalidate();
  Key(VK_ADD);
  EXPECT_TRUE(second->Expanded());
  Key(VK_LEFT);
  EXPECT_FALSE(second->Expanded());
  Key(VK_RIGHT);
  EXPECT_TRUE(second->Expanded());
}

// Three levels are needed to tell star from plus: second holds child, which holds grandchild, so
// the whole branch is open only when both second and child report expanded.
TEST_F(EditFixture, NumericStarExpandsTheWholeBranchOfACategoryOrWithCtrl) {
  TdxInspectorNode* child = Insp->Row(L"child", L"c", second);
  Insp->Row(L"grandchild", L"g", child);
  Insp->SetFocusedNode(second);
  Key(VK_MULTIPLY);
  EXPECT_FALSE(second->Expanded());
  Key(VK_MULTIPLY, false, true);
  EXPECT_TRUE(second->Expanded());
  EXPECT_TRUE(child->Expanded());
  // The branch is closed again before the category case; otherwise the checks below could pass on
  // what Ctrl with star had opened.
  second->Collapse(true);
  Insp->Categories.insert(second);
  Key(VK_MULTIPLY);
  EXPECT_TRUE(second->Expanded());
  EXPECT_TRUE(child->Expanded());
}

// Ten rows in a window of three, numbered from 0. Page Down goes 0, 3, 6, then with Ctrl to 9, the
// last row; Page Up goes back to 6, then with Ctrl to 0. Each step starts where the one before
// ended, so the order of the table matters.
TEST_F(EditFixture, PageKeysMoveByAWindowOfRowsOrWithCtrlToTheEnds) {
  for (int i = 0; i < 7; ++i) Insp->Row(L"more", L"m");  // ten rows
  SetRowsHigh(3);
  Insp->SetFocusedNode(first);
  struct Step {
    WORD Key;
    bool Ctrl;
    int Focused;
  } steps[] = {{VK_NEXT, false, 3}, {VK_NEXT, false, 6}, {VK_NEXT, true, 9}, {VK_PRIOR, false, 6},
               {VK_PRIOR, true, 0}, {VK_NEXT, false, 3}};
  for (const Step& step : steps) {
    Key(step.Key, false, step.Ctrl);
    EXPECT_EQ(step.Focused, Insp->FocusedNumber()) << step.Key << (step.Ctrl ? " with Ctrl" : "");
  }
}

TEST_F(EditFixture, HoldingARowWithThePointerBelowTheRowsScrollsByTheTimer) {
  for (int i = 0; i < 7; ++i) Insp->Row(L"more", L"m");  // ten rows
  SetRowsHigh(3);
  // The user presses the first row and, the button held, moves below the rows.
  Mouse(WM_LBUTTONDOWN, 50, RowY(0), MK_LBUTTON);
  ASSERT_EQ(tvk::isNodeDown, Insp->State());
  // The one move puts the pointer 20 pixels below the client area, and no other follows. Of ten
  // rows only 0 to 2 fit, so a focus past row 2 has to come from the timer.
  Mouse(WM_MOUSEMOVE, 50, Insp->ClientHeight() + 20, MK_LBUTTON);
  // The wait ends at row 4 or after three seconds. Each turn sleeps at most 20 ms or until a
  // message comes, then pumps, because the timer's ticks arrive as messages and would not be
  // handled otherwise.
  const DWORD start = GetTickCount();
  while (Insp->FocusedNumber() < 4 && GetTickCount() - start < 3000) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    Pump();
  }
  EXPECT_GE(Insp->FocusedNumber(), 4) << "the last whole row, then one further at each tick";
  // With three whole rows in the window, row 4 shows fully only when the top row is at least 2:
  // rows 2, 3 and 4.
  EXPECT_GE(Insp->TopIndex(), 2);
  Mouse(WM_LBUTTONUP, 50, Insp->ClientHeight() + 20);
  const int stopped = Insp->FocusedNumber();
  // Pumps for up to about 200 ms more, so that a timer still running would get its ticks and move
  // the focus off the noted row.
  for (int i = 0; i < 10; ++i) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    Pump();
  }
  EXPECT_EQ(stopped, Insp->FocusedNumber()) << "the release stops the timer";
}

// The dialog's query is sent by hand, with Ctrl held down on the keyboard as asked.
TEST_F(EditFixture, TheDialogCodeAsksForArrowsTabsAndCharactersAsTheOptionsSay) {
  // WM_GETDLGCODE is sent here without any key in it, so Ctrl has to be really down while the
  // inspector answers. It is released before returning, or the next query would see it too.
  auto code = [&](bool ctrl) {
    if (ctrl) testsupport::KeyDown(VK_CONTROL);
    const LRESULT answer = SendMessageW(Wnd(), WM_GETDLGCODE, 0, 0);
    if (ctrl) testsupport::KeyUp(VK_CONTROL);
    return answer;
  };
  EXPECT_EQ(DLGC_WANTARROWS | DLGC_WANTCHARS, code(false));
  Insp->SetOptions(Insp->Options() | tvk::InspectorOptionBit(tvk::ioTabs));
  EXPECT_EQ(DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTTAB, code(false));
  EXPECT_EQ(DLGC_WANTARROWS | DLGC_WANTCHARS, code(true)) << "Ctrl+Tab leaves the control";
  Insp->SetOptions(Insp->Options() & ~tvk::InspectorOptionBit(tvk::ioEditing));
  // Without ioEditing the characters are no longer asked for, while the Tab from ioTabs, still
  // set, is.
  EXPECT_EQ(DLGC_WANTARROWS | DLGC_WANTTAB, code(false));
}

TEST_F(EditFixture, CharactersTypedIntoTheRowReachItsValue) {
  ASSERT_NE(nullptr, Insp->InplaceEditor());
  ASSERT_EQ(Insp->InplaceEditor()->Handle(), GetFocus());
  // Selects the whole text (0 to -1), so the typed characters replace "one" instead of being added
  // to it.
  SendMessageW(GetFocus(), EM_SETSEL, 0, -1);
  testsupport::TypeText(L"typed");
  Key(VK_DOWN);
  EXPECT_EQ(L"typed", Insp->Values[first]);
  EXPECT_EQ(second, Insp->FocusedNode());
}

// The program moves the focus to another row (from a timer, say) while the inspector holds the
// keyboard; the user types at once, before the row's editor was shown, or after it.
TEST_F(EditFixture, KeysTypedAfterTheProgramFocusedAnotherRowReachThatRowsValue) {
  for (bool shownFirst : {false, true}) {
    SCOPED_TRACE(shownFirst ? "the editor shown first" : "typed before the editor showed");
    Insp->SetFocusedNode(first);
    Pump();
    ASSERT_EQ(Insp->InplaceEditor()->Handle(), GetFocus());
    const std::wstring before = Insp->Values[second];
    Insp->SetFocusedNode(second);
    // Only this pump separates the two passes. Without it the keys are queued while the messages
    // of the focus change are still waiting, so they come before the second row's editor has
    // shown.
    if (shownFirst) Pump();
    testsupport::TypeText(L"ab");
    Pump();
    // "ab" and not "twoab" or "abtwo": the typed characters replace the row's old value, in both
    // passes.
    EXPECT_EQ(L"ab", EditorText());
    Key(VK_DOWN);
    EXPECT_EQ(L"ab", Insp->Values[second]);
    // Puts "two" back, so that the second pass starts from the same value as the first.
    Insp->Values[second] = before;
  }
}

// Ctrl+V and Ctrl+X typed at once after the program's focus change paste and cut in that row's
// editor, as they do once it shows.
TEST_F(EditFixture, PasteAndCutTypedAfterTheProgramFocusedAnotherRowReachThatRowsEditor) {
  for (bool shownFirst : {false, true}) {
    SCOPED_TRACE(shownFirst ? "the editor shown first" : "typed before the editor showed");
    const std::wstring before = Insp->Values[second];
    tvk::Clipboard().SetAsText(L"pasted");
    // The order matters: pasting leaves "pasted" stored in the second row, and the cut then takes
    // that text away. Cut first, the row would give "two" to the clipboard, and the paste would
    // bring "two" back.
    for (WORD key : {WORD('V'), WORD('X')}) {
      Insp->SetFocusedNode(first);
      Pump();
      Insp->SetFocusedNode(second);
      if (shownFirst) Pump();
      testsupport::PressKey(key, {VK_CONTROL});
      Pump();
      EXPECT_EQ(key == 'V' ? L"pasted" : L"", EditorText()) << char(key);
      Key(VK_DOWN);
      EXPECT_EQ(key == 'V' ? L"pasted" : L"", Insp->Values[second]) << char(key);
    }
    EXPECT_EQ(L"pasted", std::wstring(tvk::Clipboard().AsText()));
    Insp->Values[second] = before;
  }
}

// The test inspector refuses to store the value named in RefusedValue. The refusal must leave
// everything as it was before Down: one error counted, the focus and the editor on the first row,
// the typed text still there to be corrected, and the state back to normal.
TEST_F(EditFixture, ARefusedWriteBackKeepsTheEditorOnItsRow) {
  Insp->RefusedValue = L"bad";
  Type(L"bad");
  Key(VK_DOWN);  // the failure stops the key inside the window procedure
  EXPECT_EQ(1, Errors);
  EXPECT_EQ(first, Insp->FocusedNode());
  EXPECT_EQ(first, Insp->InplaceNode());
  EXPECT_EQ(L"bad", EditorText());
  EXPECT_EQ(tvk::isNormal, Insp->State());
  EXPECT_FALSE(Insp->InitEdit());
}

// The three rows fit without a scroll bar, yet the scroll message alone is enough to have the
// typed text stored.
TEST_F(EditFixture, ScrollingWritesTheEditorBack) {
  Type(L"scrolled");
  SendMessageW(Wnd(), WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(L"scrolled", Insp->Values[first]);
}

TEST_F(EditFixture, AScrollBarComingOrGoingWritesTheEditorBackFirst) {
  // Reads the bar from the window's style, so it tells what the window has at that moment.
  auto hasBar = [&] { return (GetWindowLongW(Wnd(), GWL_STYLE) & WS_VSCROLL) != 0; };
  ASSERT_FALSE(hasBar());
  Type(L"before the bar");
  Insp->SetBounds(0, 0, 200, 2 * Insp->RowHeight());  // the third row no longer fits: the bar comes
  ASSERT_TRUE(hasBar());
  EXPECT_EQ(L"before the bar", Insp->Values[first]);
  ASSERT_NE(nullptr, Insp->InplaceEditor());
  Type(L"as it goes");
  // At the first height all three rows fit again and the bar goes; this second change of layout
  // must also store what was typed since the first.
  Insp->SetBounds(0, 0, 200, 180);
  ASSERT_FALSE(hasBar());
  EXPECT_EQ(L"as it goes", Insp->Values[first]);
}

TEST_F(EditFixture, ASettingThatRecreatesTheWindowWritesTheEditorBackFirst) {
  // The typed texts differ from case to case, so a value left by the first case cannot pass for a
  // write-back in the second. The lambdas capture nothing and so fit the plain function pointer.
  struct Case {
    const wchar_t* Typed;
    void (*Change)(TTestInspector& insp);
  } cases[] = {
      {L"before the border", [](TTestInspector& i) { i.SetBorderStyle(tvk::TdxInspectorBorderStyle::bsSingle); }},
      {L"before flat", [](TTestInspector& i) { i.SetFlat(!i.Flat()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.Typed)));
    Insp->SetFocus();
    Insp->ShowEditor();
    ASSERT_NE(nullptr, Insp->InplaceEditor());
    Type(c.Typed);
    c.Change(*Insp);
    Pump();
    EXPECT_EQ(c.Typed, Insp->Values[first]);
  }
  EXPECT_EQ(0, Errors);
}

// A window made anew for a setting keeps the keyboard focus in the editor, which never lost it
// in the user's eyes: the next real key goes there, and nobody hears of an exit or an enter.
TEST_F(EditFixture, ASettingThatRecreatesTheWindowLeavesTheFocusInTheEditor) {
  int enters = 0, exits = 0;
  Insp->OnEnter = [&](tvk::TObject*) { ++enters; };
  Insp->OnExit = [&](tvk::TObject*) { ++exits; };
  struct Case {
    const char* What;
    void (*Change)(TTestInspector& insp);
  } cases[] = {
      {"a border", [](TTestInspector& i) { i.SetBorderStyle(tvk::TdxInspectorBorderStyle::bsSingle); }},
      {"the 3-D look", [](TTestInspector& i) { i.SetCtl3D(!i.Ctl3D()); }},
      {"the flat look", [](TTestInspector& i) { i.SetFlat(!i.Flat()); }},
  };
  Insp->SetFocus();
  Insp->ShowEditor();
  Pump();
  // The x's add up over the cases, as the editor's text lives on through each new window: one
  // after the border, two after the 3-D look, three after the flat look. A key that went elsewhere
  // leaves the count one short.
  std::size_t typed = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    ASSERT_NE(nullptr, Insp->InplaceEditor());
    ASSERT_EQ(Insp->InplaceEditor()->Handle(), GetFocus());
    // Cleared right before the change, so only what the new window causes is counted.
    enters = exits = 0;
    // The old handle is kept to prove that the setting really made a new window; without that, the
    // focus checks below would say nothing.
    const HWND before = Wnd();
    c.Change(*Insp);
    Pump();
    ASSERT_NE(before, Wnd()) << "the window is made anew";
    EXPECT_EQ(Insp->InplaceEditor()->Handle(), GetFocus());
    testsupport::PressKey('X');
    Pump();
    const std::wstring text = EditorText();
    EXPECT_EQ(++typed, std::size_t(std::count(text.begin(), text.end(), L'x'))) << "the next key reaches the editor";
    EXPECT_EQ(0, enters);
    EXPECT_EQ(0, exits);
  }
  // The handlers hold references to this test's local counters, so they are taken off before those
  // go out of scope.
  Insp->OnEnter = nullptr;
  Insp->OnExit = nullptr;
}

// The user puts the caret at the start of the value (Home, "x"); the rows scroll (a click on the
// bar's arrow), a size brings the scroll bar, or a setting makes the window anew: the editor
// comes back with the caret where the user left it, and the next key types there.
TEST_F(EditFixture, AScrollOrALayoutLeavesTheEditorsCaretWhereTheUserLeftIt) {
  struct Case {
    const char* What;
    int RowsHigh;  // the inspector's height in rows before the change
    void (*Change)(EditFixture& f);
  } cases[] = {
      {"the bar's arrow", 8,
       [](EditFixture& f) {
         testsupport::TInputLeftToLoop toTheBarsLoop;
         testsupport::ClickAt(testsupport::LastArrow(f.Wnd(), OBJID_VSCROLL));
       }},
      {"a size that brings the bar", 30, [](EditFixture& f) { f.SetRowsHigh(12); }},
      {"a border", 8, [](EditFixture& f) { f.Insp->SetBorderStyle(tvk::TdxInspectorBorderStyle::bsSingle); }},
  };
  // Twenty more rows make 23. At 8 rows high there is something to scroll; at 30 all of them fit,
  // and shrinking to 12 brings the bar.
  for (int i = 0; i < 20; ++i) Insp->Row(L"more " + std::to_wstring(i), L"v");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    SetRowsHigh(c.RowsHigh);
    Insp->SetTopIndex(0);
    Insp->SetFocusedNode(second);
    Insp->SetFocus();
    Insp->ShowEditor();
    Pump();
    ASSERT_NE(nullptr, Insp->InplaceEditor());
    ASSERT_TRUE(testsupport::TakeKeyboard(Insp->InplaceEditor()->Handle()));
    Key(VK_HOME);
    testsupport::TypeText(L"x");
    Pump();
    ASSERT_EQ(L"xtwo", EditorText());
    c.Change(*this);
    testsupport::Settle();
    Pump();
    ASSERT_NE(nullptr, Insp->InplaceEditor());
    EXPECT_EQ(Insp->InplaceEditor()->Handle(), GetFocus());
    testsupport::TypeText(L"y");
    Pump();
    // The result tells where the caret was: "xytwo" only if it stayed behind the x. A caret sent
    // to the start would give "yxtwo", one sent to the end "xtwoy", and a text selected anew just
    // "y".
    EXPECT_EQ(L"xytwo", EditorText());
    // Undoes the case for the next one, which expects "xtwo" after its first key: a value left as
    // "xytwo" would make that "xxytwo". The border goes too.
    Insp->HideEditor();
    Insp->Values[second] = L"two";
    Insp->SetBorderStyle(tvk::TdxInspectorBorderStyle::bsNone);
  }
  EXPECT_EQ(0, Errors);
}

TEST_F(EditFixture, ARefusedWriteBackAsAScrollBarComesStillLeavesTheBarItsRoom) {
  Insp->RefusedValue = L"bad";
  Type(L"bad");
  Insp->SetBounds(0, 0, 200, 2 * Insp->RowHeight());
  EXPECT_GE(Errors, 1) << "the refusal is reported";
  ASSERT_NE(0, GetWindowLongW(Wnd(), GWL_STYLE) & WS_VSCROLL);
  RECT window{}, client{};
  GetWindowRect(Wnd(), &window);
  GetClientRect(Wnd(), &client);
  // The style bit alone does not prove the bar has its place. Only a recomputed frame makes the
  // client area narrower, so the window must be wider than it by at least a bar's width.
  EXPECT_GE(int(window.right - window.left - client.right), GetSystemMetrics(SM_CXVSCROLL)) << "the frame is computed";
  EXPECT_EQ(first, Insp->InplaceNode());
  EXPECT_EQ(L"bad", EditorText());
}

// A parent's 3-D change reaches every child whatever the inspector's entry: the refusal is
// reported once, the entry stays in the editor, and the frame follows the look.
TEST_F(EditFixture, AParentsLookReachesEveryChildPastARefusedEntry) {
  auto* before = new tvk::TPanel(Form.get());
  before->SetParent(Form.get());
  before->SetBounds(250, 0, 40, 40);
  // Taking the inspector out and putting it back moves it behind the first panel, and the second
  // panel is made later. So one child is told before the inspector and one after it, and a refusal
  // that broke off the round would show on the second.
  Insp->SetParent(nullptr);  // placed between the two panels
  Insp->SetParent(Form.get());
  auto* after = new tvk::TPanel(Form.get());
  after->SetParent(Form.get());
  after->SetBounds(250, 50, 40, 40);
  Insp->SetBorderStyle(tvk::TdxInspectorBorderStyle::bsSingle);
  Insp->SetFocus();
  Insp->ShowEditor();
  Pump();
  ASSERT_NE(nullptr, Insp->InplaceEditor());
  ASSERT_EQ(Insp->InplaceEditor()->Handle(), GetFocus());
  // The refused value is the whole entry: End puts the caret behind "one", and the typed "BAD" is
  // added to it.
  Insp->RefusedValue = L"oneBAD";
  Key(VK_END);
  testsupport::TypeText(L"BAD");
  Pump();
  ASSERT_EQ(L"oneBAD", EditorText());
  // The refusal must not come out of the form's setter as an exception; it is counted in Errors
  // instead.
  EXPECT_NO_THROW(Form->SetCtl3D(false));
  Pump();
  EXPECT_FALSE(before->Ctl3D());
  EXPECT_FALSE(Insp->Ctl3D());
  EXPECT_FALSE(after->Ctl3D()) << "the control after the inspector is told too";
  // A single border is drawn as a sunken client edge with the 3-D look and as a plain WS_BORDER
  // line without it, so the two styles show which look the frame follows.
  EXPECT_EQ(0, GetWindowLongW(Wnd(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE) << "the frame follows the look";
  EXPECT_NE(0, GetWindowLongW(Wnd(), GWL_STYLE) & WS_BORDER);
  EXPECT_EQ(1, Errors) << "the refusal, once";
  EXPECT_EQ(L"oneBAD", EditorText()) << "the entry stays in the editor";
  EXPECT_EQ(L"one", Insp->Values[first]);
  // Given up, the entry goes; the look changes back with nothing to report.
  Key(VK_ESCAPE);
  EXPECT_EQ(L"one", EditorText());
  Form->SetCtl3D(true);
  Pump();
  EXPECT_TRUE(after->Ctl3D());
  EXPECT_NE(0, GetWindowLongW(Wnd(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  EXPECT_EQ(1, Errors);
}

// Down and Up take turns twenty times between the first two rows, each move ending one edit and
// opening another. Editors left over would pile up among the inspector's components; at most two
// may remain after the pump.
TEST_F(EditFixture, ForgottenDefaultEditorsAreFreed) {
  for (int i = 0; i < 20; ++i) Key(i % 2 ? VK_UP : VK_DOWN);
  Pump();
  int editors = 0;
  for (int i = 0; i < Insp->ComponentCount(); ++i)
    if (Insp->Components(i)->Is<tvk::TdxInplaceEdit>()) ++editors;
  EXPECT_LE(editors, 2);
}

}  // namespace
}  // namespace inspector_test
