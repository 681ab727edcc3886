// The memo on real windows: line breaks of inserted text, value writes
// through the adapter, the length limit before the caret, the one-line
// display text, heights in text lines and the horizontal bar, Enter in
// place, Escape reaching a dialog, the scroll bars following both ways,
// and the unit's registrations.
#include "Application.h"
#include "Clipbrd.h"
#include "EditorsTest.h"
#include "Forms.h"
#include "StdCtrls.h"
#include "Streams.h"
#include "Variants.h"
#include "cxGraphics.h"
#include "cxLookAndFeelPainters.h"
#include "cxMemo.h"
#include "cxScrollBar.h"
#include "support/RealInput.h"
#include "support/SurrogatePaste.h"

#include <algorithm>
#include <climits>
#include <functional>

using namespace tvk;

namespace laf_editors_test {

namespace {

// The clipboard's text as a test found it, put back when the test ends.
struct TClipboardKept {
  // The text is read when the object is made, so it has to be declared before a test first writes
  // to the clipboard. The destructor also runs when a failed ASSERT leaves the test early.
  WideString Text = Clipboard().AsText();
  ~TClipboardKept() { Clipboard().SetAsText(Text); }
};

// The memo with its scrolling and size hooks in reach.
class TProbeMemo : public TcxMemo {
public:
  TVK_CLASS(TProbeMemo, TcxMemo)
  using TcxMemo::TcxMemo;
  using TcxCustomMemo::ForwardsActivationKey;
  using TcxCustomMemo::IsAutoSizeActive;
  using TcxCustomMemo::Scroll;
  using TcxCustomMemo::FInternalAction;
  using TComponent::SetComponentState;
};

// Each test gets a shown form with one stand-alone memo on it, called Edit. Tests that need an
// in-place memo, or one still loading, make it themselves with the form as its owner.
class Memo : public EditorsUnits {
protected:
  void SetUp() override {
    EditorsUnits::SetUp();
    Form = std::make_unique<TForm>(nullptr);
    Form->SetBounds(0, 0, 400, 300);
    Edit = MakeMemo(10, false);
    Form->Show();
    PumpWaiting();
  }
  void TearDown() override {
    // The form frees the memos it owns, and does so before the base class's TearDown. A test may
    // have reset the form already; the second reset then does nothing.
    Form.reset();
    EditorsUnits::TearDown();
  }
  // The form owns the memo, so a test need not delete it. One that does delete it must drop its
  // pointer as well.
  TProbeMemo* MakeMemo(int ATop, bool AInplace) {
    auto* memo = CreateComponent<TProbeMemo>(Form.get(), AInplace);
    memo->SetParent(Form.get());
    memo->SetBounds(10, ATop, 185, 89);
    return memo;
  }
  // Asks for the handle at each call instead of keeping it: a change of properties such as the
  // scroll bars can make the inner window anew, and a stored handle would then be stale.
  static HWND InnerWindow(TcxCustomMemo* AMemo) { return AMemo->InnerMemoControl()->Handle(); }
  HWND InnerWindow() { return InnerWindow(Edit); }
  // The ASSERT leaves only this helper, not the test that called it. That is why tests that hinge
  // on the focus compare GetFocus() with the inner window themselves.
  void Focus(TcxCustomMemo* AMemo) {
    AMemo->SetFocus();
    ASSERT_TRUE(testsupport::TakeKeyboard(InnerWindow(AMemo)));
  }
  // The user's key pressed and let go in AWindow, which has the keyboard,
  // with Ctrl held when asked.
  void Key(HWND AWindow, WORD AKey, bool ACtrl = false) {
    ASSERT_TRUE(testsupport::TakeKeyboard(AWindow));
    if (ACtrl)
      testsupport::PressKey(AKey, {VK_CONTROL});
    else
      testsupport::PressKey(AKey);
    // The key is handled before Key returns, so a test can check its effect on the next line.
    PumpWaiting();
  }
  // Lives as long as the fixture, so tests that press keys or click need no hand of their own.
  testsupport::TUserHand Hand;
  std::unique_ptr<TForm> Form;
  // Owned by the form and left dangling once Form is reset.
  TProbeMemo* Edit = nullptr;
};

}  // namespace

// Checks the conversion on plain strings first, then that text put in through SetSelText passes
// through the same conversion on its way into the window.
TEST_F(Memo, InsertedLineFeedCarriageReturnBecomesTwoBreaks) {
  struct Case {
    const wchar_t* Text;
    const wchar_t* Expected;
  };
  // Only a line feed followed by a carriage return is rewritten, as two full breaks; lone LF or CR
  // characters stay. The scan takes a CR LF as one unit first: in "\r\n\r" the LF already belongs
  // to the break before it, so nothing changes. In "\n\r\n" the first two characters become two
  // breaks and the last LF stays alone.
  const Case cases[] = {
      {L"a\n\rb", L"a\r\n\r\nb"},           {L"a\r\nb", L"a\r\nb"},   {L"a\nb", L"a\nb"},
      {L"a\rb", L"a\rb"},                   {L"\n\r\n\r", L"\r\n\r\n\r\n\r\n"},
      {L"\n\r\n", L"\r\n\r\n\n"},           {L"\r\n\r", L"\r\n\r"},   {L"", L""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.Expected, NormalizeMemoLineBreaks(c.Text)) << c.Text;

  // Through the native memo: an insertion arrives normalised, and the value follows.
  Edit->SetEditValue(Variant(L""));
  Edit->SetSelText(L"x\n\ry");
  EXPECT_EQ(L"x\r\n\r\ny", Edit->Text());
  EXPECT_EQ(L"x\r\n\r\ny", VarToStr(Edit->EditValue()));
  // The two breaks make three lines, "x", an empty one and "y", so "y" is at index 2.
  ASSERT_EQ(3, Edit->Lines().Count());
  EXPECT_EQ(L"y", Edit->Lines()[2]);
}

TEST_F(Memo, TextPastedIntoTheFocusedMemoArrivesNormalised) {
  const TClipboardKept kept;
  Clipboard().SetAsText(L"x\n\ry");
  // Two ways to the same paste, one by the keyboard and one by the memo's own method. Both must
  // give the same text, so neither may go round the conversion.
  const std::function<void()> pastes[] = {
      [] { testsupport::PressKey('V', {VK_CONTROL}); },  // the user's Ctrl+V
      [this] { Edit->PasteFromClipboard(); },
  };
  for (const auto& paste : pastes) {
    SCOPED_TRACE(&paste - pastes);
    // Each round starts again from "a" with the caret behind it, so the second paste is not added
    // to the result of the first.
    Edit->SetEditValue(Variant(L"a"));
    Focus(Edit);
    ASSERT_EQ(InnerWindow(), GetFocus());
    Edit->SetSelStart(1);
    paste();
    // The pressed Ctrl+V is still waiting as messages at this point; without the pump the text
    // would be read before the paste.
    PumpWaiting();
    EXPECT_EQ(L"ax\r\n\r\ny", Edit->Text());
    EXPECT_EQ(SendMessageW(InnerWindow(), EM_GETLINECOUNT, 0, 0), Edit->Lines().Count()) << "what the window shows";
    EXPECT_EQ(L"ax\r\n\r\ny", VarToStr(Edit->EditValue()));
  }
}

TEST_F(Memo, AnAdapterWriteFiresOneChangeAndNoValueChange) {
  // The write must go to a real window, where the native control sends its own change notice.
  // HandleAllocated asks without creating the window.
  ASSERT_TRUE(Edit->InnerMemoControl()->HandleAllocated());
  int changes = 0, valueChanges = 0;
  Edit->Properties().OnChange = [&](TObject*) { ++changes; };
  Edit->Properties().OnEditValueChanged = [&](TObject*) { ++valueChanges; };
  IcxInnerMemo* inner = Edit->InnerMemo();
  ASSERT_NE(nullptr, inner);
  inner->SetEditValue(Variant(L"first\r\nsecond"));
  EXPECT_EQ(1, changes);
  EXPECT_EQ(0, valueChanges);
  // The count of internal text writes is back at zero after the write. One left over would show
  // that the write was not closed properly, and the check on the change-event lock below guards
  // the same for the lock.
  EXPECT_EQ(0, Edit->InnerMemoControl()->InternalTextSettingCount());
  EXPECT_EQ(L"first\r\nsecond", Edit->Text());
  inner->SetEditValue(Variant(L"third"));
  EXPECT_EQ(2, changes);
  EXPECT_EQ(0, valueChanges);
  EXPECT_FALSE(Edit->AreChangeEventsLocked());

  // Text set on the native memo from outside is reported to the memo's value.
  SetWindowTextW(InnerWindow(), L"from outside");
  // No method of the memo was called here: the value follows from the window's own report of the
  // new text.
  EXPECT_EQ(L"from outside", VarToStr(Edit->EditValue()));
}

TEST_F(Memo, TheLengthLimitCountsOnlyTheTextBeforeTheCaret) {
  Edit->Properties().SetMaxLength(10);
  struct Case {
    const wchar_t* Text;
    int Caret;
    const wchar_t* Expected;
  };
  const Case cases[] = {
      {L"12345678", 8, L"12345678ab"},   // room for two of three
      {L"1234567890", 10, L"1234567890"},  // no room: nothing at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    Edit->SetEditValue(Variant(c.Text));
    Focus(Edit);
    Edit->SetSelStart(c.Caret);
    // With nothing selected, SetSelText inserts at the caret. A selection would be replaced
    // instead and so change how much room there is.
    Edit->SetSelLength(0);
    Edit->SetSelText(L"abc");
    EXPECT_EQ(c.Expected, Edit->Text());
  }
}

// The memo as the shared length-limit check sees an edit: its limit, its
// text, and its native window, which takes the keyboard.
struct TMemoAtItsLimit {
  // A reference, so the adapter must not outlive the memo it wraps.
  TcxMemo& Memo;
  void SetMaxLength(int AValue) { Memo.Properties().SetMaxLength(AValue); }
  void SetText(const WideString& AText) { Memo.SetEditValue(Variant(AText)); }
  // Read at each call, so the check follows the memo to a new window if its inner control makes
  // one.
  HWND Handle() { return Memo.InnerMemoControl()->Handle(); }
  WideString Text() { return Memo.Text(); }
};

// Room is counted in UTF-16 units, and a cut never keeps the first half of a
// surrogate pair without its second: pasted, typed, inserted by the program
// or shown as the one-line display text.
TEST_F(Memo, ACutAtTheLengthLimitKeepsSurrogatePairsWhole) {
  const TClipboardKept kept;
  TMemoAtItsLimit limited{*Edit};
  testsupport::ExpectAPasteCutAtMaxLengthKeepsWholePairs(limited);

  // No limit is set here: the rows rest on the one the shared check above leaves behind, so that
  // check has to run first. They fit a limit of 4. After "abc" there is room for one unit, and the
  // pair needs two, so nothing goes in; after "ab" the pair fits exactly and the "z" is dropped.
  const struct {
    const wchar_t* Start;
    const wchar_t* Expected;
  } rows[] = {{L"abc", L"abc"}, {L"ab", L"ab\U0001F600"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << "SetSelText after " << testing::PrintToString(row.Start));
    Edit->SetEditValue(Variant(row.Start));
    Focus(Edit);
    Edit->SetSelStart(int(wcslen(row.Start)));
    Edit->SetSelText(L"\U0001F600z");
    EXPECT_EQ(row.Expected, Edit->Text());
    EXPECT_EQ(row.Expected, VarToStr(Edit->EditValue()));
  }

  // 249 units and a pair make 251. A plain cut at 250 would keep the first half of the pair, so
  // the whole pair goes and 249 units remain.
  WideString line(249, L'x');
  line += L"\U0001F600";
  EXPECT_EQ(WideString(249, L'x'), Edit->Properties().GetDisplayText(Variant(line))) << "250 units at most";
}

// Room is counted after the line breaks are made whole, and a cut never
// parts a CR LF break: pasted, typed or inserted by the program.
TEST_F(Memo, ACutAtTheLengthLimitKeepsLineBreaksWhole) {
  const TClipboardKept kept;
  TMemoAtItsLimit limited{*Edit};
  testsupport::ExpectACutAtMaxLengthKeepsWholeLineBreaks(limited);

  // After "ab" with limit 3 there is room for one unit, too little for CR LF, so nothing goes in;
  // with limit 4 the break fits and "c" is dropped. "\n\ra" first grows to the five units
  // "\r\n\r\na": limit 3 keeps one break, as the third unit would be a lone CR, limit 4 keeps
  // both, and limit 5 keeps everything.
  const struct {
    int MaxLength;
    const wchar_t* Start;
    const wchar_t* Inserted;
    const wchar_t* Expected;
  } rows[] = {
      {3, L"ab", L"\r\nc", L"ab"},
      {4, L"ab", L"\r\nc", L"ab\r\n"},
      {3, L"", L"\n\ra", L"\r\n"},
      {4, L"", L"\n\ra", L"\r\n\r\n"},
      {5, L"", L"\n\ra", L"\r\n\r\na"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << "SetSelText of " << testing::PrintToString(WideString(row.Inserted)) << " after "
                                    << testing::PrintToString(WideString(row.Start)) << ", limit " << row.MaxLength);
    // Set before the starting text in each row, so the limit of the row before does not apply to
    // it.
    Edit->Properties().SetMaxLength(row.MaxLength);
    Edit->SetEditValue(Variant(row.Start));
    Focus(Edit);
    Edit->SetSelStart(int(wcslen(row.Start)));
    Edit->SetSelText(row.Inserted);
    EXPECT_EQ(row.Expected, Edit->Text());
    EXPECT_EQ(row.Expected, VarToStr(Edit->EditValue()));
  }
  // The same rows once more by the clipboard and real keys: a paste must be cut at the same place
  // as text inserted by the program.
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << "pasted " << testing::PrintToString(WideString(row.Inserted)) << " after "
                                    << testing::PrintToString(WideString(row.Start)) << ", limit " << row.MaxLength);
    Edit->Properties().SetMaxLength(row.MaxLength);
    Edit->SetEditValue(Variant(row.Start));
    ASSERT_TRUE(testsupport::TakeKeyboard(limited.Handle()));
    testsupport::TUserHand hand;
    // The caret goes behind the starting text by a key; each starting text is a single line, so
    // End reaches its end.
    testsupport::PressKey(VK_END);
    Clipboard().SetAsText(row.Inserted);
    testsupport::PressKey('V', {VK_CONTROL});
    testsupport::Settle();
    EXPECT_EQ(row.Expected, Edit->Text());
  }
}

// Without the second argument GetDisplayText gives the short form, which ends at the first CR LF
// or lone LF and at 250 characters. With true it gives the whole text, breaks and all 300
// characters included.
TEST_F(Memo, TheDisplayTextIsTheFirstLineAtMost250Characters) {
  TcxMemoProperties& properties = Edit->Properties();
  EXPECT_EQ(L"one", properties.GetDisplayText(Variant(L"one\r\ntwo")));
  EXPECT_EQ(L"one", properties.GetDisplayText(Variant(L"one\ntwo")));
  EXPECT_EQ(L"one\r\ntwo", properties.GetDisplayText(Variant(L"one\r\ntwo"), true));
  const WideString line(300, L'w');
  EXPECT_EQ(line.substr(0, 250), properties.GetDisplayText(Variant(line)));
  EXPECT_EQ(line, properties.GetDisplayText(Variant(line), true));
  EXPECT_TRUE(properties.GetSpecialFeatures() & (1u << esfMultiRow));
  EXPECT_TRUE(properties.IsMultiLine());
  properties.SetWantTabs(true);
  EXPECT_TRUE(properties.WantsTabKey());
}

TEST_F(Memo, AHeightInLinesAndTheHorizontalBarGrowTheConstantPart) {
  TcxMemoProperties& properties = Edit->Properties();
  // A negative count is stored as 0, and 0 lines means the memo does not size itself. Any check of
  // the height by lines therefore needs a positive count, as set next.
  properties.SetVisibleLineCount(-3);
  EXPECT_EQ(0, properties.VisibleLineCount());
  EXPECT_FALSE(Edit->IsAutoSizeActive());
  properties.SetVisibleLineCount(3);
  EXPECT_TRUE(Edit->IsAutoSizeActive());

  // The bitmap only lends a canvas to measure text on; nothing is painted on it.
  TcxBitmap bitmap(50, 50);
  TcxCanvas& canvas = bitmap.cxCanvas();
  // View data is made anew for each call because whether it is in place is fixed when it is
  // created. Its Edit is set by hand, as no memo made it here.
  const auto minContentHeight = [&](bool AInplace) {
    std::unique_ptr<TcxCustomEditViewData> data = properties.CreateViewData(*Edit->Style(), AInplace);
    data->Edit = Edit;
    SIZE minContent{};
    data->GetEditConstantPartSize(canvas, TcxEditSizeProperties{-1, 0, -1}, minContent);
    return int(minContent.cy);
  };
  // The measured row height is only comparable if this canvas has the memo's visible font, so the
  // font is assigned before either lambda is called.
  canvas.Font().Assign(*Edit->Style()->GetVisibleFont());
  const int rowHeight = canvas.TextHeight(L"Zg");
  EXPECT_EQ(3 * rowHeight + 4, minContentHeight(false)) << "stand-alone offsets 1 and 3";
  EXPECT_EQ(3 * rowHeight + 2, minContentHeight(true)) << "in-place offsets 1 and 1";

  // Reads the size the function returns, not the minimum content size it fills in as
  // minContentHeight does. Each call sets its own scroll bars first, so the order in which a
  // comparison evaluates its two sides does not matter.
  const auto constantHeight = [&](TScrollStyle ABars) {
    properties.SetScrollBars(ABars);
    std::unique_ptr<TcxCustomEditViewData> data = properties.CreateViewData(*Edit->Style(), false);
    data->Edit = Edit;
    SIZE minContent{};
    return int(data->GetEditConstantPartSize(canvas, TcxEditSizeProperties{-1, 0, -1}, minContent).cy);
  };
  EXPECT_EQ(constantHeight(TScrollStyle::ssNone) + GetSystemMetrics(SM_CYHSCROLL),
            constantHeight(TScrollStyle::ssHorizontal));
  // A vertical bar takes width only, so the height is the same as with no bars.
  EXPECT_EQ(constantHeight(TScrollStyle::ssVertical), constantHeight(TScrollStyle::ssNone));
}

TEST_F(Memo, WhileEditingAnEmptyLastLineCountsForTheHeight) {
  TcxBitmap bitmap(50, 50);
  TcxCanvas& canvas = bitmap.cxCanvas();
  canvas.Font().Assign(*Edit->Style()->GetVisibleFont());
  std::unique_ptr<TcxCustomEditViewData> data = Edit->Properties().CreateViewData(*Edit->Style(), false);
  data->Edit = Edit;
  const auto height = [&](const wchar_t* AText) {
    return int(data->GetEditingContentSize(canvas, Variant(AText), TcxEditSizeProperties{-1, 0, 150}).cy);
  };
  const int one = height(L"ab"), two = height(L"ab\r\ncd");
  // Stops the test if one and two lines measure alike, since the comparisons below would then pass
  // without showing anything.
  ASSERT_GT(two, one);
  EXPECT_EQ(two, height(L"ab\r\n")) << "a trailing break starts a line";
  EXPECT_EQ(two, height(L"ab\n"));
  EXPECT_EQ(two, height(L"ab\r"));
}

TEST_F(Memo, EnterInPlaceTypesABreakOnlyAsWantReturnsSays) {
  TProbeMemo* inplace = MakeMemo(120, true);
  inplace->SetEditValue(Variant(L"ab"));
  PumpWaiting();
  // Collects the keys the in-place memo reports by OnKeyDown, to tell an Enter given to the
  // in-place handling from one that only types a break.
  std::vector<WORD> reached;
  inplace->OnKeyDown = [&](TObject*, WORD& AKey, TShiftState) { reached.push_back(AKey); };
  struct Case {
    bool WantReturns;
    bool Ctrl;
    bool Breaks;  // a line break typed past the in-place handling; otherwise that handling saw Enter
  };
  // Enter types a break when exactly one of WantReturns and Ctrl holds: Ctrl turns the meaning of
  // WantReturns round. The four rows cover every combination.
  const Case cases[] = {{true, false, true}, {true, true, false}, {false, true, true}, {false, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.WantReturns << c.Ctrl);
    inplace->Properties().SetWantReturns(c.WantReturns);
    // Puts the text back, as the row before may have typed a break into it.
    inplace->SetEditValue(Variant(L"ab"));
    Focus(inplace);
    inplace->SetSelStart(2);
    reached.clear();
    // Real keys: the character is queued behind the key-down, as the system queues it.
    ASSERT_EQ(InnerWindow(inplace), GetFocus());
    if (c.Ctrl)
      testsupport::PressKey(VK_RETURN, {VK_CONTROL});
    else
      testsupport::PressKey(VK_RETURN);
    PumpWaiting();
    // What the in-place handling does with its Enter is the host's; the typed Enter is a break.
    if (c.Breaks) {
      EXPECT_EQ(L"ab\r\n", inplace->Text());
    }
    // Where no break is typed, the handler must have seen Enter exactly once; where one is typed,
    // that must not be so.
    EXPECT_EQ(!c.Breaks, std::count(reached.begin(), reached.end(), WORD(VK_RETURN)) == 1);
  }
  // WantReturns is still false here, left so by the last row, so an activating Enter is held back
  // while a letter goes through.
  EXPECT_FALSE(inplace->ForwardsActivationKey(L'\r')) << "activated by Enter, no break is typed";
  EXPECT_TRUE(inplace->ForwardsActivationKey(L'x'));

  // Stand-alone, with no default button to click, Ctrl+Enter types its break as well.
  Edit->Properties().SetWantReturns(false);
  Edit->SetEditValue(Variant(L"ab"));
  Focus(Edit);
  Edit->SetSelStart(2);
  testsupport::PressKey(VK_RETURN, {VK_CONTROL});
  PumpWaiting();
  EXPECT_EQ(L"ab\r\n", Edit->Text());
}

// An Up that cannot move the caret is not reported as an unused key, while a Left that cannot move
// it is. OnAfterKeyDown thus treats Up and Down apart from the other arrow keys.
TEST_F(Memo, UpAndDownThatChangeNothingAreNoAfterKeyDownAndCtrlASelectsAll) {
  int after = 0;
  // The Ctrl key's own press held aside.
  Edit->OnAfterKeyDown = [&](TObject*, WORD& Key, TShiftState) {
    // Pressing Ctrl+A also sends a key-down for Ctrl itself; counting it would make the total for
    // the shortcut depend on two keys.
    if (Key != VK_CONTROL) ++after;
  };
  Edit->SetEditValue(Variant(L"ab\r\ncd"));
  Focus(Edit);
  Edit->SetSelStart(0);
  Edit->SetSelLength(0);
  Key(InnerWindow(), VK_UP);
  EXPECT_EQ(0, after) << "Up on the first line";
  Key(InnerWindow(), VK_LEFT);
  EXPECT_EQ(1, after) << "Left at the start changes nothing either";
  Key(InnerWindow(), VK_DOWN);
  // Still 1 from the Left before it: the Down that moved the caret added nothing.
  EXPECT_EQ(1, after) << "the caret moved a line down";
  EXPECT_EQ(1, Edit->CaretPos().y);

  after = 0;
  Key(InnerWindow(), 'A', true);
  EXPECT_EQ(0, Edit->SelStart());
  // "ab\r\ncd" is six units long, since the break counts as two.
  EXPECT_EQ(6, Edit->SelLength()) << "Ctrl+A selects the lines";
  EXPECT_EQ(1, after);

  Edit->SetCaretPos(POINT{1, 1});
  // The second line starts at offset 4, after "ab" and the two units of the break, so column 1 is
  // offset 5.
  EXPECT_EQ(4 + 1, Edit->SelStart()) << "column 1 of the second line";
  EXPECT_EQ(0, Edit->SelLength());
}

// A caret place past the text: a line past the last puts the caret at the
// last line's end, a column past its line's end at that end, a negative
// line or column at the start of the line or text.
TEST_F(Memo, ACaretPlacePastTheTextStaysOnItsLastLineOrAtItsLinesEnd) {
  Edit->SetEditValue(Variant(L"first\r\nsecond\r\nthird\r\nlast line"));
  Focus(Edit);
  struct TCase {
    POINT Set, Reads;
  };
  const TCase cases[] = {
      {{9, 4}, {9, 3}},   {{0, 40}, {9, 3}}, {{2, 3}, {2, 3}},  {{40, 1}, {6, 1}},
      {{-3, 2}, {0, 2}}, {{3, -1}, {3, 0}}, {{0, INT_MAX}, {9, 3}},
  };
  for (const TCase& c : cases) {
    Edit->SetCaretPos(c.Set);
    const POINT at = Edit->CaretPos();
    EXPECT_EQ(c.Reads.x, at.x) << "set (" << c.Set.x << "," << c.Set.y << ")";
    EXPECT_EQ(c.Reads.y, at.y) << "set (" << c.Set.x << "," << c.Set.y << ")";
    EXPECT_EQ(0, Edit->SelLength());
  }
}

// A program's caret place between the halves of a surrogate pair goes to the
// pair's start: the user's typing there leaves the pair whole.
TEST_F(Memo, ACaretPlaceInsideASurrogatePairKeepsThePairWholeForTyping) {
  Edit->SetEditValue(Variant(WideString(L"a\U0001F600b\r\n\U0001F600")));
  Focus(Edit);
  // In the first line "a" is unit 0, the pair units 1 and 2, and "b" unit 3. Column 2 falls inside
  // the pair and moves back to 1, while column 3 is a proper place and stays. In the second line
  // the pair starts the line, so column 1 goes to 0.
  const struct {
    POINT Set, Reads;
  } cases[] = {{{2, 0}, {1, 0}}, {{1, 1}, {0, 1}}, {{3, 0}, {3, 0}}};
  for (const auto& c : cases) {
    Edit->SetCaretPos(c.Set);
    const POINT at = Edit->CaretPos();
    EXPECT_EQ(c.Reads.x, at.x) << "set (" << c.Set.x << "," << c.Set.y << ")";
    EXPECT_EQ(c.Reads.y, at.y) << "set (" << c.Set.x << "," << c.Set.y << ")";
  }
  // Set again because the last case left the caret at column 3. The typed "x" then lands at column
  // 1, between "a" and the pair.
  Edit->SetCaretPos(POINT{2, 0});
  Key(InnerWindow(), 'X');
  EXPECT_EQ(WideString(L"ax\U0001F600b\r\n\U0001F600"), Edit->Text());
}

TEST_F(Memo, AutoSelectSelectsTheLinesWhenTabEntersTheMemoButNotOnAClick) {
  auto* before = new TWinControl(Form.get());
  before->SetParent(Form.get());
  before->SetBounds(250, 10, 50, 20);
  before->SetTabStop(true);
  // First in the tab order, so one Tab from this control leads to the memo.
  before->SetTabOrder(0);
  Edit->SetEditValue(Variant(L"ab\r\ncd"));
  // Enters by a real Tab key each time, starting from the other control; setting the focus by
  // program would not show what the Tab key does. A failed ASSERT in it leaves only the lambda.
  const auto enterByTab = [&] {
    before->SetFocus();
    PumpWaiting();
    ASSERT_EQ(before->Handle(), GetFocus());
    Key(before->Handle(), VK_TAB);
    ASSERT_EQ(InnerWindow(), GetFocus());
  };
  Edit->Properties().SetAutoSelect(false);
  enterByTab();
  EXPECT_EQ(0, Edit->SelLength()) << "AutoSelect off";

  Edit->Properties().SetAutoSelect(true);
  enterByTab();
  EXPECT_EQ(0, Edit->SelStart());
  EXPECT_EQ(6, Edit->SelLength());

  // The focus has to leave the memo first, so that the click is what brings it in. AutoSelect is
  // still on and the Tab before selected everything, so a selection length of 0 must come from the
  // click.
  before->SetFocus();
  PumpWaiting();
  POINT corner{2, 2};
  ClientToScreen(InnerWindow(), &corner);
  testsupport::ClickAt(corner);
  PumpWaiting();
  ASSERT_EQ(InnerWindow(), GetFocus());
  EXPECT_EQ(0, Edit->SelLength()) << "a click places the caret";
}

TEST_F(Memo, LinesGivenWhileLoadingBecomeTheEditValue) {
  auto* loaded = CreateComponent<TProbeMemo>(Form.get(), false);
  // Puts the memo in the state it has while a form is read, before its parent and lines are set.
  // The call of Loaded below then ends the loading, as the reader would.
  loaded->SetComponentState(csLoading, true);
  loaded->SetParent(Form.get());
  loaded->SetBounds(10, 120, 185, 89);
  TStringList lines;
  lines.Add(L"first");
  lines.Add(L"second");
  loaded->SetLines(lines);
  static_cast<TComponent*>(loaded)->Loaded();
  PumpWaiting();
  EXPECT_EQ(L"first\r\nsecond", VarToStr(loaded->EditValue()));
  ASSERT_EQ(2, loaded->Lines().Count());
  EXPECT_EQ(L"second", loaded->Lines()[1]);

  // Without lines the value of record stays.
  auto* empty = CreateComponent<TProbeMemo>(Form.get(), false);
  empty->SetComponentState(csLoading, true);
  empty->SetParent(Form.get());
  static_cast<TComponent*>(empty)->Loaded();
  // A memo that got no lines keeps Null; it is not turned into an empty string by the end of
  // loading.
  EXPECT_TRUE(VarIsNull(empty->EditValue()));
}

TEST_F(Memo, ThePublishedPropertiesStreamWhereTheyLeaveTheirDefaults) {
  // Gives the names of the properties that were written. The stream is set back to its start
  // because writing leaves the position at the end.
  const auto written = [](TcxMemoProperties& AProperties) {
    TMemoryStream stream;
    WriteProperties(AProperties, stream);
    stream.SetPosition(0);
    return BinaryPropertyNames(stream);
  };
  TcxMemoProperties defaults(nullptr);
  EXPECT_TRUE(written(defaults).empty()) << "nothing at the defaults, the memo's own AutoSelect off among them";

  // Each value set here differs from the memo's default, so each published one must appear in the
  // stream. AutoSelect is off and WordWrap and WantReturns are on by default, hence the opposite
  // values.
  TcxMemoProperties p(nullptr);
  p.SetMemoAlignment(TAlignment::taRightJustify);
  p.SetAutoSelect(true);
  p.SetCharCase(TEditCharCase::ecUpperCase);
  p.SetScrollBars(TScrollStyle::ssBoth);
  p.SetVisibleLineCount(3);
  p.SetWantReturns(false);
  p.SetWantTabs(true);
  p.SetWordWrap(false);
  p.SetPasswordChar(L'*');  // not the memo's: never written
  const std::vector<WideString> names = written(p);
  for (const wchar_t* name : {L"Alignment", L"AutoSelect", L"CharCase", L"ScrollBars", L"VisibleLineCount",
                              L"WantReturns", L"WantTabs", L"WordWrap"})
    EXPECT_NE(names.end(), std::find(names.begin(), names.end(), WideString(name))) << name;
  EXPECT_EQ(names.end(), std::find(names.begin(), names.end(), WideString(L"PasswordChar")));

  TMemoryStream stream;
  WriteProperties(p, stream);
  stream.SetPosition(0);
  TcxMemoProperties read(nullptr);
  ReadProperties(read, stream);
  EXPECT_EQ(TAlignment::taRightJustify, read.MemoAlignment());
  // Only the horizontal part was set and streamed as Alignment; reading it must not disturb the
  // vertical part.
  EXPECT_EQ(taTopJustify, read.Alignment().Vert()) << "the vertical part stays the memo's";
  EXPECT_TRUE(read.AutoSelect());
  EXPECT_EQ(TEditCharCase::ecUpperCase, read.CharCase());
  EXPECT_EQ(TScrollStyle::ssBoth, read.ScrollBars());
  EXPECT_EQ(3, read.VisibleLineCount());
  EXPECT_FALSE(read.WantReturns());
  EXPECT_TRUE(read.WantTabs());
  EXPECT_FALSE(read.WordWrap());
  EXPECT_EQ(wchar_t(0), read.PasswordChar());
}

TEST_F(Memo, ARefusedEditDropsReplacementsClearsAndCompositions) {
  Edit->SetEditValue(Variant(L"ab\r\ncd"));
  Focus(Edit);
  // Refuses every edit until Allow is set, and counts in Asked how often OnEditing was raised. The
  // count proves that each way of changing the text asks first, which the unchanged text alone
  // would not.
  TEditingAnswer answer;
  Edit->OnEditing = answer.Handler();
  Edit->SetSelection(0, 2);
  SendMessageW(InnerWindow(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"x"));
  Edit->ClearSelection();
  SendMessageW(InnerWindow(), WM_CLEAR, 0, 0);
  EXPECT_EQ(L"ab\r\ncd", Edit->Text());
  EXPECT_EQ(L"ab\r\ncd", VarToStr(Edit->EditValue()));
  EXPECT_EQ(3, answer.Asked) << "the replacement, the memo's own clear and the window's";
  // The result of an input-method composition would also put text into the memo, so it asks as
  // well: the fourth question, and the message is answered with 0.
  EXPECT_EQ(0, SendMessageW(InnerWindow(), WM_IME_COMPOSITION, 0, GCS_RESULTSTR));
  EXPECT_EQ(4, answer.Asked);

  answer.Allow = true;
  Edit->SetSelection(0, 2);
  Edit->ClearSelection();
  // Now that the edit is allowed, "ab" goes and the break with "cd" remains.
  EXPECT_EQ(L"\r\ncd", Edit->Text()) << "the memo's own clear lets the window clear";
  // The flag must be down again after the clear.
  EXPECT_FALSE(Edit->FInternalAction);

  // Allow is still true, so only the read-only setting can be what keeps the text from here on.
  Edit->Properties().SetReadOnly(true);
  PumpWaiting();
  Edit->SetSelection(2, 2);
  SendMessageW(InnerWindow(), WM_CLEAR, 0, 0);
  EXPECT_EQ(L"\r\ncd", Edit->Text()) << "read-only";
}

// An exception must not travel through the system's code that calls a window procedure. It is
// caught inside and handed to Application().OnException, and the memo stays usable afterwards.
TEST_F(Memo, AFailingKeyHandlerStaysInsideTheNativeMemosWindowProcedure) {
  std::vector<WideString> errors;
  Application().OnException = [&](TObject*, const std::exception_ptr& e) { errors.push_back(ExceptionMessage(e)); };
  // Takes the handler off however the test ends, as it refers to the local list of errors. It is
  // declared after that list and so destroyed before it.
  struct TRestore {
    ~TRestore() { Application().OnException = nullptr; }
  } restore;
  Edit->SetEditValue(Variant(L"ab"));
  Focus(Edit);
  Edit->OnKeyDown = [](TObject*, WORD&, TShiftState) { throw Exception(L"memo key handler failed"); };
  Key(InnerWindow(), VK_RIGHT);
  ASSERT_EQ(1u, errors.size());
  EXPECT_EQ(L"memo key handler failed", errors[0]);
  Edit->OnKeyDown = nullptr;
  // Sets the caret outright, so the typed "c" goes to the end whether or not the failed Right key
  // moved it.
  Edit->SetSelStart(2);
  testsupport::TypeText(L"c");
  PumpWaiting();
  EXPECT_EQ(L"abc", Edit->Text()) << "the memo types on";
}

TEST_F(Memo, EscapeInAStandAloneMemoReachesTheDialogsCancel) {
  auto* cancel = new TButton(Form.get());
  cancel->SetParent(Form.get());
  cancel->SetBounds(250, 10, 60, 24);
  cancel->SetCancel(true);
  int clicks = 0;
  cancel->OnClick = [&](TObject*) { ++clicks; };
  Edit->SetEditValue(Variant(L"text"));
  Focus(Edit);
  ASSERT_EQ(InnerWindow(), GetFocus());
  // A control that wants all keys would keep Escape from the dialog. Asked outside a key press,
  // the memo still gives that answer; the click counted below shows that a real Escape gets
  // through all the same.
  EXPECT_TRUE(SendMessageW(InnerWindow(), WM_GETDLGCODE, VK_ESCAPE, 0) & DLGC_WANTALLKEYS)
      << "outside an Escape the native memo wants every key";
  Key(InnerWindow(), VK_ESCAPE);
  EXPECT_EQ(1, clicks);
  // The mark for a pressed Escape must not outlast the key, or later keys would be answered as if
  // it were still down.
  EXPECT_FALSE(Edit->InnerMemoControl()->EscapePressed());
}

TEST_F(Memo, ScrollPositionsFollowBothWays) {
  // Adding the bar changes the native window's style, which makes a new window, so the handle is
  // asked for again below and the text is checked to have survived.
  Edit->Properties().SetScrollBars(TScrollStyle::ssVertical);
  WideString text;
  for (int i = 0; i < 60; ++i) text += L"line " + std::to_wstring(i) + L"\r\n";
  Edit->SetEditValue(Variant(text));
  PumpWaiting();
  ASSERT_TRUE(GetWindowLongPtrW(InnerWindow(), GWL_STYLE) & WS_VSCROLL) << "the native window was made anew";
  EXPECT_EQ(text, Edit->Text()) << "the new window kept the text";
  TcxControlScrollBar* bar = Edit->VScrollBar();
  ASSERT_NE(nullptr, bar);

  // Native to container: the native memo scrolls, the container's bar follows.
  SendMessageW(InnerWindow(), EM_LINESCROLL, 0, 10);
  PumpWaiting();
  const int nativeAfterLines = GetScrollPos(InnerWindow(), SB_VERT);
  // Both positions would agree at 0 even if nothing had scrolled, so the native memo must have
  // moved first.
  ASSERT_GT(nativeAfterLines, 0);
  EXPECT_EQ(nativeAfterLines, bar->Position());

  // Container to native: a line down on the container's bar moves the native memo.
  int position = bar->Position();
  // The position goes in as the bar's present place and comes back changed: from 10, one line down
  // makes it 11, and the native memo and the bar must agree with it.
  Edit->Scroll(sbVertical, scLineDown, position);
  PumpWaiting();
  EXPECT_EQ(nativeAfterLines + 1, GetScrollPos(InnerWindow(), SB_VERT));
  EXPECT_EQ(nativeAfterLines + 1, position);
  EXPECT_EQ(nativeAfterLines + 1, bar->Position());
}

// The container's bar dragged by the user's hand over a memo longer or wider than a scroll
// message's 16-bit place counts: the memo shows what lies under the thumb, wherever it stops
// (across, to within a character).
TEST_F(Memo, ABarsThumbDraggedPastWhatAMessageCountsShowsWhatLiesUnderIt) {
  for (bool horizontal : {false, true}) {
    SCOPED_TRACE(horizontal ? "across" : "down");
    TProbeMemo* memo = MakeMemo(10, false);
    memo->SetBounds(200, 10, 185, 240);
    memo->Properties().SetScrollBars(horizontal ? TScrollStyle::ssHorizontal : TScrollStyle::ssVertical);
    memo->Properties().SetWordWrap(false);
    // Across, a single line of 12000 wide characters; down, 70000 short lines. Either gives the
    // bar a range beyond the 65535 that a 16-bit place can hold, which the check of Max below
    // confirms.
    WideString text(12000, L'W');
    if (!horizontal) {
      text.clear();
      for (int i = 0; i < 70000; ++i) text += std::to_wstring(i) + L"\r\n";
    }
    memo->SetEditValue(Variant(text));
    PumpWaiting();
    const HWND inner = InnerWindow(memo);
    // The width of one "W" in pixels, from where the first two characters start. It is read before
    // any scrolling, while both lie at the left edge.
    const int charWidth =
        int(LOWORD(SendMessageW(inner, EM_POSFROMCHAR, 1, 0))) - int(LOWORD(SendMessageW(inner, EM_POSFROMCHAR, 0, 0)));
    // What the native memo shows at its start: its first line, or the left edge of its first shown character.
    const auto shown = [&] {
      if (!horizontal) return int(SendMessageW(inner, EM_GETFIRSTVISIBLELINE, 0, 0));
      // The low word of the answer is the index of the character at the left edge. Every character
      // has the same width, so index times width is how far the text is scrolled in pixels:
      // character 100 at 10 pixels each gives 1000.
      return int(LOWORD(SendMessageW(inner, EM_CHARFROMPOS, 0, MAKELPARAM(1, 1)))) * charWidth;
    };
    // Down, the places are whole lines and may differ by one. Across, the text shows from a
    // character's left edge while the bar counts pixels, so two character widths are allowed.
    const int tolerance = horizontal ? 2 * charWidth : 1;
    TcxControlScrollBar* bar = horizontal ? memo->HScrollBar() : memo->VScrollBar();
    ASSERT_NE(nullptr, bar);
    ASSERT_GT(bar->Max(), 65536);
    const TcxScrollBarViewInfo& info = *bar->ViewInfo();
    const int from = horizontal ? info.TopLeftArrowRect().right : info.TopLeftArrowRect().bottom;
    // The track lies between the two arrows. If it ran from 17 to 223, the stops below would be
    // 37, 116, 211 and 29.
    const int to = horizontal ? info.BottomRightArrowRect().left : info.BottomRightArrowRect().top;
    // Stops a tenth along the track, about half way, near its end, and back near its start.
    for (int stop : {from + (to - from) / 10, (from + to) / 2 - 4, to - (to - from) / 16, from + 12}) {
      SCOPED_TRACE(stop);
      // Read again at every stop, because the drag before it moved the thumb.
      const RECT thumb = info.ThumbnailRect();
      const POINT grip{(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2};
      testsupport::MoveMouseTo(bar->ClientToScreen(grip));
      testsupport::MouseDownAndMoveTo(bar->ClientToScreen(horizontal ? POINT{stop, grip.y} : POINT{grip.x, stop}));
      PumpWaiting();
      // The place while the button is still down is the measure for the checks after the release
      // too: letting go must move neither the text nor the thumb.
      const int dragged = bar->Position();
      EXPECT_NEAR(dragged, shown(), tolerance) << "while dragged";
      testsupport::MouseUp();
      PumpWaiting();
      EXPECT_NEAR(dragged, shown(), tolerance) << "let go";
      EXPECT_NEAR(dragged, bar->Position(), tolerance) << "the thumb stays where it was let go";
    }
    // The next round puts its memo in the same place on the form, so this one must be gone first,
    // or two would lie over each other.
    delete memo;
    PumpWaiting();
  }
}

namespace {

// A skin whose size-grip square takes a colour no native bar paints.
class TGripSkin : public TcxStandardLookAndFeelPainter {
public:
  static constexpr TColor kGrip = TColor(0x3070B0);
  // The test registers, selects and unregisters the skin by this name, so the literals there must
  // match it.
  WideString LookAndFeelName() override { return L"MemoGripSkin"; }
  TColor DefaultSizeGripAreaColor() override { return kGrip; }
};

}  // namespace

TEST_F(Memo, TheSquareBetweenBothNativeBarsIsFilledInTheSizeGripColour) {
  ASSERT_TRUE(cxLookAndFeelPaintersManager()->Register(std::make_unique<TGripSkin>()));
  TcxLookAndFeel& lookAndFeel = *Edit->Style()->LookAndFeel();
  // On every way out the look and feel lets go of the skin before the painter is unregistered; the
  // other order would leave it naming a skin that is no longer there.
  struct TUnregister {
    TcxLookAndFeel& LookAndFeel;
    ~TUnregister() {
      LookAndFeel.SetSkinName(L"");
      cxLookAndFeelPaintersManager()->Unregister(L"MemoGripSkin");
    }
  } unregister{lookAndFeel};
  lookAndFeel.SetNativeStyle(false);
  lookAndFeel.SetSkinName(L"MemoGripSkin");
  ASSERT_EQ(TGripSkin::kGrip, Edit->LookAndFeelPainter()->DefaultSizeGripAreaColor());
  Edit->Properties().SetScrollBars(TScrollStyle::ssBoth);
  // With word wrap off the long lines run past the right edge and need the horizontal bar; the 40
  // lines need the vertical one. The square exists only when both show.
  Edit->Properties().SetWordWrap(false);
  WideString text;
  for (int i = 0; i < 40; ++i) text += L"a rather long line that does not fit, number " + std::to_wstring(i) + L"\r\n";
  Edit->SetEditValue(Variant(text));
  PumpWaiting();
  const HWND inner = InnerWindow();
  ASSERT_EQ(WS_HSCROLL | WS_VSCROLL, GetWindowLongPtrW(inner, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL));
  // The square in window coordinates: below the vertical bar, right of the horizontal one.
  SCROLLBARINFO vertical{}, horizontal{};
  vertical.cbSize = horizontal.cbSize = sizeof(SCROLLBARINFO);
  ASSERT_TRUE(GetScrollBarInfo(inner, OBJID_VSCROLL, &vertical));
  ASSERT_TRUE(GetScrollBarInfo(inner, OBJID_HSCROLL, &horizontal));
  RECT window{};
  GetWindowRect(inner, &window);
  // The bars' rectangles come in screen coordinates, while a window DC draws from the window's own
  // corner, so that corner is taken off. The middle of the vertical bar across and of the
  // horizontal bar down meet in the square.
  const POINT middle{(vertical.rcScrollBar.left + vertical.rcScrollBar.right) / 2 - window.left,
                     (horizontal.rcScrollBar.top + horizontal.rcScrollBar.bottom) / 2 - window.top};
  HDC dc = GetWindowDC(inner);
  // A red mark of three by three pixels goes on the square first, so the grip colour found
  // afterwards can only come from the repaint asked for here and not from an earlier one.
  const RECT spot{middle.x - 1, middle.y - 1, middle.x + 2, middle.y + 2};
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(dc, &spot, red);
  DeleteObject(red);
  const COLORREF marked = GetPixel(dc, middle.x, middle.y);
  // A wParam of 1 asks for the whole frame to be painted, not just a region of it.
  SendMessageW(inner, WM_NCPAINT, 1, 0);
  const COLORREF filled = GetPixel(dc, middle.x, middle.y);
  // The DC is given back before the checks, since a failed ASSERT would leave the test without
  // doing it.
  ReleaseDC(inner, dc);
  ASSERT_EQ(RGB(255, 0, 0), marked) << "the window's pixels can be read back";
  EXPECT_EQ(ColorToRGB(TGripSkin::kGrip), filled);
  EXPECT_EQ(WS_HSCROLL | WS_VSCROLL, GetWindowLongPtrW(inner, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL))
      << "the bars' styles are back";
}

// Runs everything twice, to show that the editors can be stopped, started again and stopped once
// more with the same registrations each time.
TEST_F(Memo, TheUnitRegistersTheMemoKindAndItsFilterPairAndStopsTwice) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // The first round ended with all steps stopped, so they are started by hand here and the
    // fixture's flag is set to match.
    if (round == 1) {
      for (const TInitStep& step : LookAndFeelEditorsSteps()) ASSERT_TRUE(step.Startup());
      FEditorsStarted = true;
    }
    TcxRegisteredClasses* registered = RegisteredEditProperties();
    ASSERT_NE(nullptr, registered);
    ASSERT_GE(registered->GetIndexByClass(&TcxMemoProperties::StaticClassInfo()), 0);
    EXPECT_EQ(L"Memo|Represents an edit control that allows editing memo data",
              registered->GetDescriptionByClass(&TcxMemoProperties::StaticClassInfo()) + L"|" +
                  registered->GetHintByClass(&TcxMemoProperties::StaticClassInfo()));
    ASSERT_NE(nullptr, FindFilterEditsController());
    const auto props = EditPropertiesClassOf<TcxMemoProperties>();
    EXPECT_EQ(FilterEditHelperClassOf<TcxFilterMemoHelper>(), FindFilterEditsController()->FindHelper(props));
    const TcxFilterControlOperators operators =
        FilterEditHelperClassOf<TcxFilterMemoHelper>()->GetSupportedFilterOperators(nullptr, nullptr, true);
    EXPECT_EQ(cxFilterOperatorBit(fcoLike) | cxFilterOperatorBit(fcoNotLike) | cxFilterOperatorBit(fcoBlanks) |
                  cxFilterOperatorBit(fcoNonBlanks),
              operators);
    // The memo's stop takes only its own pair: the text editor's stays.
    cxMemoUnitStop();
    ASSERT_NE(nullptr, FindFilterEditsController());
    // Only the memo's own helper has to be gone; what the lookup gives for the memo's properties
    // instead is left open.
    EXPECT_NE(FilterEditHelperClassOf<TcxFilterMemoHelper>(), FindFilterEditsController()->FindHelper(props));
    EXPECT_EQ(FilterEditHelperClassOf<TcxFilterTextEditHelper>(),
              FindFilterEditsController()->FindHelper(EditPropertiesClassOf<TcxTextEditProperties>()));
    // Starts the memo's unit again after its separate stop, so that the stop of all steps below
    // finds it running.
    cxMemoUnitStart();
    // The memo has to be freed while the editor units still run. Edit dangles from here on, and
    // the second round uses neither it nor the form.
    Form.reset();
    StopSteps(LookAndFeelEditorsSteps());
    // Tells the fixture that the editors are already stopped.
    FEditorsStarted = false;
    EXPECT_EQ(nullptr, RegisteredEditProperties());
    EXPECT_EQ(nullptr, FindFilterEditsController());
  }
}

}  // namespace laf_editors_test
