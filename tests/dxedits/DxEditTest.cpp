// The themed Unicode edit through real messages: keys and characters, undo,
// the length limit, words, the text messages, the OEM form, input-method
// results, the clipboard, the shared menu and the command interface, the
// button edit, and painting with and without a window.
#include "support/ShiftedDeletion.h"
#include "support/VariantValues.h"
#include "Clipbrd.h"
#include "DxEditsTest.h"
#include "dxEditor.h"
#include "support/CaptureTaker.h"
#include "support/RealInput.h"
#include "support/SurrogatePaste.h"

#include <functional>

using namespace tvk;
namespace dxedits_test {
using styled_test::PixelAt;

namespace {

// Most tests here build an editor with Make, give it text, drive it with window messages or with
// real mouse and keyboard input, and read back text, caret and selection. Where a test loops over
// cases, it either deletes the editor at the end of each turn or resets a single one with SetText.
// Input sent as real keys or mouse moves reaches the editor through the message queue, so those
// tests call Settle or PumpUntil before they read a result.
struct DxEdit : DxFixture {};

// One step of input. Code is a virtual key when IsChar is false and a single UTF-16 unit when it
// is true; Shift is passed on for keys alone.
struct TDxAction {
  bool IsChar;
  WORD Code;
  TShiftState Shift = 0;
};
constexpr TDxAction DxK(WORD key, TShiftState shift = 0) { return {false, key, shift}; }
// The cast keeps one UTF-16 unit, so this cannot express a whole surrogate pair. DxC(8) and
// DxK(VK_BACK) are different inputs: the first goes to the character handler, the second in as a
// key.
constexpr TDxAction DxC(wchar_t c) { return {true, WORD(c)}; }

// Caret, SelStart and SelLength count UTF-16 units. In "a", a surrogate pair, "b" the length is 4,
// the caret after the pair is 3, and selecting the pair gives start 1 and length 2.
struct TDxEditCase {
  const wchar_t* Text;
  std::vector<TDxAction> Actions;
  const wchar_t* Result;
  int Caret, SelStart, SelLength;
};

TEST_F(DxEdit, KeysAndCharactersGiveTextCaretAndSelection) {
  // Two results are easy to misread. In "one  two " End puts the caret at 9, and Ctrl+Left passes
  // the trailing space and the word to stop at 5. An undo selects the whole restored text with the
  // caret at its end, hence caret 3, start 0, length 3 for "abc".
  const TDxEditCase cases[] = {
      {L"abc", {DxK(VK_END), DxK(VK_HOME, ssShift)}, L"abc", 0, 0, 3},
      // Ctrl+Left after the first letter of the second word: its start, then 0.
      {L"one two", {DxK(VK_HOME), DxK(VK_RIGHT, ssCtrl), DxK(VK_RIGHT), DxK(VK_LEFT, ssCtrl)}, L"one two", 4, 4, 0},
      {L"one two", {DxK(VK_HOME), DxK(VK_RIGHT, ssCtrl), DxK(VK_RIGHT), DxK(VK_LEFT, ssCtrl), DxK(VK_LEFT, ssCtrl)},
       L"one two", 0, 0, 0},
      {L"one  two ", {DxK(VK_END), DxK(VK_LEFT, ssCtrl)}, L"one  two ", 5, 5, 0},
      {L"one two", {DxK(VK_END), DxK(VK_RIGHT, ssCtrl)}, L"one two", 7, 7, 0},
      {L"abc", {DxK(VK_HOME), DxK(VK_DELETE)}, L"bc", 0, 0, 0},
      {L"abc", {DxK(VK_END), DxC(8)}, L"ab", 2, 2, 0},
      {L"abc", {DxK(VK_HOME), DxK(VK_RIGHT, ssShift), DxK(VK_RIGHT, ssShift), DxC(L'x')}, L"xc", 1, 1, 0},
      {L"abc", {DxK(VK_HOME), DxK(VK_END, ssShift), DxK(VK_DELETE)}, L"", 0, 0, 0},
      {L"abc", {DxK(VK_END), DxC(L'd'), DxK(VK_BACK, ssAlt)}, L"abc", 3, 0, 3},
      {L"abc", {DxK(VK_END), DxC(L'd'), DxC(26)}, L"abc", 3, 0, 3},
      {L"abc", {DxK(VK_END), DxC(L'd'), DxC(26), DxC(26)}, L"abcd", 4, 0, 4},  // a second undo redoes
      {L"ab", {DxK(VK_HOME), DxC(27)}, L"ab", 0, 0, 0},
      {L"ab", {DxK(VK_END), DxC(0xD83D)}, L"ab", 2, 2, 0},  // a lone surrogate is not typed
      // A surrogate pair is one character: stepped over, selected and deleted whole.
      {L"a\U0001F600b", {DxK(VK_END), DxK(VK_LEFT), DxK(VK_LEFT)}, L"a\U0001F600b", 1, 1, 0},
      {L"a\U0001F600b", {DxK(VK_HOME), DxK(VK_RIGHT), DxK(VK_RIGHT)}, L"a\U0001F600b", 3, 3, 0},
      {L"a\U0001F600b", {DxK(VK_HOME), DxK(VK_RIGHT), DxK(VK_RIGHT, ssShift)}, L"a\U0001F600b", 3, 1, 2},
      {L"a\U0001F600b", {DxK(VK_END), DxK(VK_LEFT), DxK(VK_BACK)}, L"ab", 1, 1, 0},
      {L"a\U0001F600b", {DxK(VK_HOME), DxK(VK_RIGHT), DxK(VK_DELETE)}, L"ab", 1, 1, 0},
      {L"", {DxK(VK_END), DxK(VK_RIGHT, ssCtrl)}, L"", 0, 0, 0},
  };
  testsupport::TUserHand hand;
  for (const auto& c : cases) {
    auto* edit = Make();
    edit->SetText(c.Text);
    // The cases start with Home or End, so no result depends on where SetText leaves the caret.
    edit->SetFocus();
    for (const auto& a : c.Actions) {
      // A printable character is typed; a control character or a lone
      // surrogate goes to the character handler by hand, as its own case.
      const wchar_t typed[] = {static_cast<wchar_t>(a.Code), 0};
      if (a.IsChar && (a.Code < 0x20 || (a.Code >= 0xD800 && a.Code < 0xE000)))
        SendMessageW(edit->Handle(), WM_CHAR, a.Code, 1);
      else if (a.IsChar)
        Type(edit->Handle(), typed);
      else
        Key(edit->Handle(), a.Code, a.Shift);
    }
    // The trace names the text but not the keys. Several cases share a text, so tell them apart by
    // the expected values in the failure.
    SCOPED_TRACE(testing::Message() << "text \"" << UTF8Encode(c.Text) << "\"");
    EXPECT_EQ(WideString(c.Result), edit->Text());
    EXPECT_EQ(c.Caret, edit->CaretPos());
    EXPECT_EQ(c.SelStart, edit->SelStart());
    EXPECT_EQ(c.SelLength, edit->SelLength());
    // A new editor for each case keeps the undo state and selection of one from reaching the next.
    delete edit;
  }
}

TEST_F(DxEdit, ShiftHeldChangesNothingOfWhatBackspaceAndACutDelete) {
  auto* edit = Make();
  testsupport::ExpectShiftHeldToDeleteAsWithout(*edit);
}

// Two ways to set the text with different effects on undo: SetUnicodeText counts as an edit and
// keeps the snapshot, SetText starts afresh and drops it.
TEST_F(DxEdit, UnicodeTextKeepsTheUndoSnapshotAndTextClearsIt) {
  auto* edit = Make();
  int changes = 0;
  edit->OnChange = [&](TObject*) { ++changes; };
  edit->SetText(L"one");
  edit->SetFocus();
  Key(edit->Handle(), VK_END);
  Type(edit->Handle(), L"!");
  // The setup and the typed character may already have reported changes and set the modified flag.
  // Both are reset so that the checks below see the assignment alone.
  changes = 0;
  edit->SetEditModified(false);
  edit->SetUnicodeText(L"one!");  // the same text: nothing
  EXPECT_EQ(0, changes);
  EXPECT_FALSE(edit->GetEditModified());

  edit->SetUnicodeText(L"two");
  EXPECT_EQ(1, changes);
  EXPECT_TRUE(edit->GetEditModified());
  // The caret stood at 4, after "one!", and the new text has three units, so it has to come back
  // to the end of "two".
  EXPECT_EQ(3, edit->CaretPos());
  ASSERT_TRUE(edit->CanUndo());
  // The typed "!" and the assignment share one snapshot, so a single undo goes back past "one!" to
  // "one".
  edit->Undo();
  EXPECT_EQ(L"one", edit->Text());  // everything since SetText

  edit->SetText(L"three");
  EXPECT_FALSE(edit->CanUndo());
  // The host's value exchange is the Unicode text.
  edit->SetEditValue(L"\u0416x");
  EXPECT_EQ(L"\u0416x", edit->GetEditValue());
}

// OnChange tells of the attempt, not of a difference in the text. Delete at the end and
// DeleteSelection with an empty selection each report once, which makes the 2 expected below.
TEST_F(DxEdit, DeletingNothingStillReportsAChange) {
  auto* edit = Make();
  int changes = 0;
  edit->OnChange = [&](TObject*) { ++changes; };
  edit->SetText(L"abc");
  edit->SetFocus();
  Key(edit->Handle(), VK_END);
  changes = 0;
  Key(edit->Handle(), VK_DELETE);
  edit->DeleteSelection();
  EXPECT_EQ(L"abc", edit->Text());
  EXPECT_EQ(2, changes);
}

// Clear tells nobody, so nothing else brings the caret and the selection back
// into the emptied text: the user's next keys must still edit it.
TEST_F(DxEdit, KeysAfterClearEditTheEmptiedText) {
  // These rows use real key presses, which go to whichever window has the keyboard, so the form
  // has to be on screen before TakeKeyboard can succeed.
  form->Show();
  auto* edit = Make();
  // Each row ends by typing one character into an empty text, so the caret is expected at 1 for
  // all of them. Backspace, Delete and Shift+Home before it must find nothing to remove or select.
  struct Row {
    const char* Name;
    std::function<void()> Keys;
    const wchar_t* Expected;
  } const rows[] = {
      {"a character", [] { testsupport::TypeText(L"x"); }, L"x"},
      {"Backspace, a character", [] { testsupport::PressKey(VK_BACK); testsupport::TypeText(L"y"); }, L"y"},
      {"Delete, a character", [] { testsupport::PressKey(VK_DELETE); testsupport::TypeText(L"w"); }, L"w"},
      {"Shift+Home, a character", [] { testsupport::PressKey(VK_HOME, {VK_SHIFT}); testsupport::TypeText(L"z"); },
       L"z"},
  };
  testsupport::TUserHand hand;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    edit->SetText(L"hello world");
    ASSERT_TRUE(testsupport::TakeKeyboard(edit->Handle()));
    // The selection runs from 3 to 8 in an 11-unit text. Left as they were, these positions would
    // lie outside the empty text and the next key would work on a range that no longer exists.
    edit->SetSelStart(3);
    edit->SetSelLength(5);  // the caret and both ends past what Clear leaves
    edit->Clear();
    EXPECT_EQ(0, edit->CaretPos());
    EXPECT_EQ(0, edit->SelStart());
    EXPECT_EQ(0, edit->SelLength());
    row.Keys();
    testsupport::Settle();
    EXPECT_EQ(WideString(row.Expected), edit->Text());
    EXPECT_EQ(1, edit->CaretPos());
  }
}

// The limit applies to what the user adds, not to what the program sets: a text of 7 units stays
// whole under a limit of 5.
TEST_F(DxEdit, MaxLengthLimitsTypingAndPastingButNeverCutsTheText) {
  auto* edit = Make();
  edit->SetText(L"abcdefg");
  edit->SetMaxLength(5);
  EXPECT_EQ(L"abcdefg", edit->Text());
  edit->SetText(L"abcd");
  ASSERT_TRUE(testsupport::TakeKeyboard(edit->Handle()));
  testsupport::TUserHand hand;
  testsupport::PressKey(VK_END);
  // Four units are present and the limit is 5, so "x" fits and "y" is refused.
  testsupport::TypeText(L"xy");
  testsupport::Settle();
  EXPECT_EQ(L"abcdx", edit->Text());
  edit->SetText(L"abcd");
  testsupport::PressKey(VK_END);
  // The paste has room for one unit of three. It is shortened to "x" rather than refused as a
  // whole.
  Clipboard().SetAsText(L"xyz");
  testsupport::PressKey('V', {VK_CONTROL});
  testsupport::Settle();
  EXPECT_EQ(L"abcdx", edit->Text());
}

TEST_F(DxEdit, APasteCutAtMaxLengthNeverKeepsHalfASurrogatePair) {
  testsupport::ExpectAPasteCutAtMaxLengthKeepsWholePairs(*Make(), false);
}

// Calls SelectWordAt directly with a text position, so no mouse coordinates or font widths are
// involved. Positions run from 0 to the length inclusive: 7 in "one two" lies after the last
// letter and still finds "two". In the all-space case, start 3 is where SetText left the caret.
TEST_F(DxEdit, DoubleClickSelectsAWord) {
  struct {
    const wchar_t* Text;
    int Pos;
    int SelStart, SelLength;
  } cases[] = {
      {L"one two", 5, 4, 3},    // inside a word
      {L"one  two", 4, 0, 3},   // on a space between words: the word before
      {L"  word", 0, 2, 4},     // on a leading space: the word after, to the end
      {L"one two", 7, 4, 3},    // at the end: the last word
      {L"   ", 1, 3, 0},        // no word: the selection stays
  };
  for (const auto& c : cases) {
    auto* edit = Make();
    edit->SetText(c.Text);
    edit->SelectWordAt(c.Pos);
    EXPECT_EQ(c.SelStart, edit->SelStart()) << UTF8Encode(c.Text) << " at " << c.Pos;
    EXPECT_EQ(c.SelLength, edit->SelLength()) << UTF8Encode(c.Text) << " at " << c.Pos;
    delete edit;
  }
}

// The edit loses the mouse mid-selection: moves with no button held select
// nothing more, and the next click only places the caret.
TEST_F(DxEdit, ASelectionWhoseCaptureAnotherWindowTakesEndsThere) {
  auto* edit = Make();
  edit->SetText(L"one two three four five six seven");
  const xpedit_test::TLostSelectionDrag seen = xpedit_test::SelectThenLoseTheCapture(edit);
  // The drag must have selected something first, or the comparison with AfterMoves would hold for
  // two empty selections and prove nothing.
  ASSERT_GT(seen.Dragged.Length, 0);
  EXPECT_EQ(seen.AfterMoves, seen.Dragged);
  EXPECT_EQ(seen.AfterClick.Length, 0);
  // The caret moving beyond the end of the drag shows that the click was really handled, and that
  // the empty selection is not just a click that went missing.
  EXPECT_GT(seen.AfterClick.Caret, seen.Dragged.Caret);
}

// The program's OnMouseDown lets another window take the mouse and the button
// comes up there: the edit starts no selection by the mouse and keeps no capture.
TEST_F(DxEdit, APressWhoseHandlerLetsAnotherWindowTakeTheMouseStartsNoSelection) {
  auto* edit = Make();
  edit->SetWidth(300);
  edit->SetText(L"abcdefghijklmnopqrstuvwxyz");
  edit->SetFocus();
  // The taker lives until the handler returns and the button is released while it exists. When the
  // editor continues with its own handling of the press, the button is already up.
  edit->OnMouseDown = [](tvk::TObject*, tvk::TMouseButton, tvk::TShiftState, int, int) {
    testsupport::TCaptureTaker taker;
    testsupport::MouseUp();
  };
  const int y = edit->Height() / 2;
  {
    // The hand is confined to this block and is gone before the capture and the selection are
    // checked.
    testsupport::TUserHand hand;
    testsupport::MoveMouseTo(edit->ClientToScreen(POINT{8, y}));
    // The text is one long word. If this press were joined to an earlier click as a double click,
    // it would select a word and hide what the test looks for.
    testsupport::WaitOutDoubleClick();
    testsupport::MouseDown();
    testsupport::Settle();
    testsupport::MoveMouseTo(edit->ClientToScreen(POINT{120, y}));
    testsupport::MoveMouseTo(edit->ClientToScreen(POINT{200, y}));
    testsupport::Settle();
  }
  EXPECT_NE(edit->Handle(), GetCapture());
  EXPECT_EQ(0, edit->SelLength()) << "moves with no button held select nothing";
  edit->OnMouseDown = nullptr;
}

TEST_F(DxEdit, AutoSizedEditorShowsAWholeLineInsideItsFrame) {
  auto* edit = Make();
  int before = edit->Height();
  // A negative height asks for a character height without the internal leading, so a full line can
  // be taller than 24 pixels. That is why the check below uses tmHeight as measured and not the
  // number 24.
  edit->Font().SetHeight(-24);
  EXPECT_GT(edit->Height(), before);
  edit->SetText(L"Height");
  RECT r;
  edit->GetTextRect(r);
  HDC dc = GetDC(edit->Handle());
  // GetTextMetricsW describes the font selected into the device context, so the editor's font goes
  // in first, and the old one goes back before the context is released.
  HGDIOBJ old = SelectObject(dc, edit->Font().Handle());
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(edit->Handle(), dc);
  EXPECT_GE(r.bottom - r.top, tm.tmHeight);
}

TEST_F(DxEdit, ACellEditorUnderA3DHostHasNoSunkenEdgeNorItsHeight) {
  // The host must have the 3-D look itself; otherwise an editor that wrongly took it over from its
  // parent would pass unnoticed.
  ASSERT_TRUE(host->Ctl3D());
  auto* edit = Make();
  EXPECT_FALSE(edit->Ctl3D());
  EXPECT_FALSE(edit->ParentCtl3D());
  EXPECT_FALSE(edit->ParentColor());
  EXPECT_EQ(0, GetWindowLongW(edit->Handle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  EXPECT_TRUE(GetWindowLongW(edit->Handle(), GWL_STYLE) & WS_BORDER) << "the plain border instead";
  // The same editor told to take the 3-D look, for comparison.
  auto* sunken = new TXPDXEdit(host);
  sunken->SetCtl3D(true);
  sunken->SetParent(host);
  sunken->SetBounds(10, 40, 160, 21);
  // The window styles and rectangles below are read from the window, so its handle has to exist.
  sunken->HandleNeeded();
  ASSERT_TRUE(GetWindowLongW(sunken->Handle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  // Window height less client height gives the top and bottom frame together. A client rectangle
  // starts at 0, so its bottom is its height.
  const auto frame = [](TWinControl* AControl) {
    RECT window{}, client{};
    GetWindowRect(AControl->Handle(), &window);
    GetClientRect(AControl->Handle(), &client);
    return (window.bottom - window.top) - client.bottom;
  };
  // The frame has a top and a bottom, hence the factor 2. With an edge of 2 pixels and a border of
  // 1, the plain frame is 2 * (2 - 1) = 2 pixels lower than the sunken one.
  const int edgeSaving = 2 * (GetSystemMetrics(SM_CYEDGE) - GetSystemMetrics(SM_CYBORDER));
  EXPECT_EQ(frame(sunken) - edgeSaving, frame(edit));
  // Both editors get the same font, so the line height cancels out and the two heights may differ
  // by the frame alone.
  edit->Font().SetHeight(-16);
  sunken->Font().SetHeight(-16);
  EXPECT_EQ(sunken->Height() - edgeSaving, edit->Height()) << "no extra pixels for an edge it does not have";
}

// The size given to WM_GETTEXT includes the terminating zero, the result does not: a size of 4
// stores "abc" and a zero and answers 3, a size of 1 stores just the zero, and 0 stores nothing.
TEST_F(DxEdit, GetTextWritesNoMoreThanTheBufferHolds) {
  auto* edit = Make();
  edit->SetText(L"abcdef");
  struct {
    WPARAM Max;
    LRESULT Result;
    const wchar_t* Buffer;
  } cases[] = {{0, 0, L"#####"}, {1, 0, L"\0####"}, {4, 3, L"abc\0#"}};
  for (const auto& c : cases) {
    // The filler shows how far the editor wrote. The comparison takes all five units by explicit
    // length, because a plain string would stop at the first zero and miss a write beyond it.
    wchar_t buffer[5] = {L'#', L'#', L'#', L'#', L'#'};
    EXPECT_EQ(c.Result, SendMessageW(edit->Handle(), WM_GETTEXT, c.Max, reinterpret_cast<LPARAM>(buffer)));
    EXPECT_EQ(WideString(c.Buffer, 5), WideString(buffer, 5)) << "max " << c.Max;
  }
  EXPECT_EQ(6, SendMessageW(edit->Handle(), WM_GETTEXTLENGTH, 0, 0));
  SendMessageW(edit->Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"set"));
  EXPECT_EQ(L"set", edit->Text());
}

// Sets the code pages of the OEM conversion for one test, so the results do not depend on the
// machine's own settings. They are static and shared by all editors. The destructor goes back to
// the system pages, not to the previous values, so these objects must not be nested.
struct DxOemPages {
  DxOemPages(UINT oem, UINT ansi) {
    TCustomXPDXEdit::OemCodePage = oem;
    TCustomXPDXEdit::AnsiCodePage = ansi;
  }
  ~DxOemPages() {
    TCustomXPDXEdit::OemCodePage = CP_OEMCP;
    TCustomXPDXEdit::AnsiCodePage = CP_ACP;
  }
};

TEST_F(DxEdit, OemFormOfADoubleByteCodePageIsSizedByItsBytes) {
  DxOemPages pages(932, 1252);
  auto* edit = Make();
  edit->SetOEMConvert(true);
  edit->SetText(L"\u65E5\u672Cx");  // two double-byte characters and one single
  // In page 932 the two ideographs take two bytes each and "x" takes one: 2 + 2 + 1 = 5. Page 1252
  // reads each byte as a character, so the stored form has five units for a text of three.
  EXPECT_EQ(5u, edit->StoredText().size());  // five bytes read back as five characters
  EXPECT_EQ(L"\u65E5\u672Cx", edit->GetUnicodeText());
  edit->SetOEMConvert(false);
  edit->SetText(L"\u65E5");
  EXPECT_EQ(L"\u65E5", edit->StoredText());
}

// With the OEM form, what the user typed is converted once: typing, deleting,
// undo, redo and a change of letter case keep it, and Copy places it as typed.
TEST_F(DxEdit, OemFormKeepsTheUsersTextThroughEditsUndoAndCopy) {
  DxOemPages pages(437, 1252);
  // The test copies to the real clipboard. Text found there is kept and put back at the end.
  const bool hadText = Clipboard().HasFormat(CF_UNICODETEXT);
  const WideString saved = hadText ? Clipboard().AsText() : WideString();
  auto* edit = Make();
  edit->SetOEMConvert(true);
  testsupport::TUserHand hand;
  for (const wchar_t* typed : {L"\u00E9t\u00E9", L"na\u00EFve", L"\u00FC", L"abc"}) {
    const WideString text = typed;
    SCOPED_TRACE(UTF8Encode(text));
    edit->SetText(text);
    EXPECT_EQ(text, edit->Text());
    Key(edit->Handle(), VK_END);
    Type(edit->Handle(), L"x");
    EXPECT_EQ(text + L"x", edit->Text());
    Key(edit->Handle(), 'Z', ssCtrl);
    EXPECT_EQ(text, edit->Text()) << "undo";
    // Undo exchanges the text with the snapshot, so the second Ctrl+Z brings the "x" back, and the
    // Backspace below has something to remove.
    Key(edit->Handle(), 'Z', ssCtrl);
    EXPECT_EQ(text + L"x", edit->Text()) << "undo of the undo";
    Key(edit->Handle(), VK_END);  // undo selects everything
    Key(edit->Handle(), VK_BACK);
    EXPECT_EQ(text, edit->Text()) << "Backspace";
    Key(edit->Handle(), VK_HOME);
    Key(edit->Handle(), VK_DELETE);
    EXPECT_EQ(text.substr(1), edit->Text()) << "Delete";
    edit->SetCharCase(TEditCharCase::ecUpperCase);
    WideString upper = text.substr(1);
    for (wchar_t& c : upper)
      if (c >= L'a' && c <= L'z') c = wchar_t(c - 32);
    EXPECT_EQ(upper, edit->Text()) << "upper case";
    // Returning to normal case does not bring the small letters back, so Copy is still expected to
    // give the upper-case text.
    edit->SetCharCase(TEditCharCase::ecNormal);
    Key(edit->Handle(), VK_HOME);
    Key(edit->Handle(), VK_END, ssShift);
    // For the one-letter text nothing is left after Delete. Copy then has an empty selection, and
    // the clipboard must read as empty instead of still holding the text of the turn before.
    Key(edit->Handle(), 'C', ssCtrl);
    EXPECT_EQ(upper, Clipboard().AsText()) << "Copy";
  }
  if (hadText)
    Clipboard().SetAsText(saved);
  else
    Clipboard().Clear();
}

// An input-method result that a test hands over.
WideString gDxImeResult;
// The reader is a plain function pointer and cannot capture anything, so the test passes the text
// through the variable above. The window argument is ignored.
WideString DxImeReader(HWND) { return gDxImeResult; }

TEST_F(DxEdit, ImeResultWithASurrogatePairArrivesAndTheNextKeyToo) {
  auto* edit = Make();
  ASSERT_TRUE(testsupport::TakeKeyboard(edit->Handle()));
  gDxImeResult = L"a\U0001F600";
  SetImeResultReader(&DxImeReader);
  // The input method's result notice, the system's message sent by hand (no
  // input method runs here); the characters it posts arrive as typed ones.
  SendMessageW(edit->Handle(), WM_IME_COMPOSITION, 0, GCS_RESULTSTR);
  // SendMessageW returns after the notice has been handled, so the reader can be removed here
  // before the characters are typed.
  SetImeResultReader(nullptr);
  testsupport::TUserHand hand;
  testsupport::TypeText(gDxImeResult);
  testsupport::Settle();
  // One copy of the text is expected. If the notice inserted the result as well, the typed
  // characters would double it.
  EXPECT_EQ(L"a\U0001F600", edit->Text());
  // An ordinary key afterwards shows that no part of the result is still being waited for, which
  // could swallow or misplace this character.
  testsupport::TypeText(L"z");
  testsupport::Settle();
  EXPECT_EQ(L"a\U0001F600z", edit->Text());
}

TEST_F(DxEdit, ClipboardCommandsAndPasswordText) {
  auto* edit = Make();
  edit->SetText(L"cut me");
  edit->SetSelStart(4);
  edit->SetSelLength(2);
  edit->CutToClipboard();
  EXPECT_EQ(L"cut ", edit->Text());
  EXPECT_EQ(L"me", Clipboard().AsText());
  edit->SetPasswordChar(L'*');
  EXPECT_EQ(L"****", edit->DisplayText());
  edit->SelectAll();
  edit->CopyToClipboard();
  // The clipboard still holds "me" from the cut above. With all of "cut " selected, a copy of
  // either the text or its mask would have replaced it.
  EXPECT_EQ(L"me", Clipboard().AsText());  // a password is never copied
  edit->SetReadOnly(true);
  edit->CutToClipboard();
  EXPECT_EQ(L"cut ", edit->Text());
}

// A password character of another width than the text's: the shown range is
// counted again, so End and Home keep the caret inside the text rectangle.
TEST_F(DxEdit, APasswordCharacterOfAnotherWidthKeepsTheCaretInside) {
  form->Show();
  auto* edit = Make();
  struct Case {
    const wchar_t* Text;
    wchar_t Password;
  } const cases[] = {{L"iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii", L'W'},
                     {L"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", L'i'}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << char(c.Password));
    edit->SetPasswordChar(0);
    edit->SetText(c.Text);
    // The caret starts at the left while the text is shown in its own letters. The password
    // character then changes with no new text, so a shown range counted from the old widths would
    // be wrong.
    edit->SetSelStart(0);
    edit->SetPasswordChar(c.Password);
    RECT text;
    edit->GetTextRect(text);
    // End, Home and End again move the shown range to both ends and back, so a stale count at
    // either side would put the caret outside.
    for (const WORD key : {WORD(VK_END), WORD(VK_HOME), WORD(VK_END)}) {
      Key(edit->Handle(), key);
      POINT caret{};
      ASSERT_TRUE(GetCaretPos(&caret));
      EXPECT_GE(caret.x, text.left) << key;
      EXPECT_LE(caret.x, text.right) << key;
    }
    EXPECT_EQ(60, edit->CaretPos());
  }
  edit->SetPasswordChar(0);
}

TEST_F(DxEdit, SharedMenuStatesAndCommandsReachTheEditor) {
  auto* edit = Make();
  edit->SetText(L"menu");
  // An empty clipboard is what makes Paste disabled below; the later Cut fills it and enables
  // Paste again.
  Clipboard().Clear();
  TPopupMenu* menu = edit->GetPopupMenu();
  ASSERT_EQ(&TXPEditResourceManager::StandardEditPopupMenu(), menu);
  EXPECT_FALSE(TXPEditResourceManager::MenuItemUndo().Enabled());
  EXPECT_FALSE(TXPEditResourceManager::MenuItemCut().Enabled());
  EXPECT_FALSE(TXPEditResourceManager::MenuItemPaste().Enabled());
  EXPECT_TRUE(TXPEditResourceManager::MenuItemSelectAll().Enabled());
  TXPEditResourceManager::MenuItemSelectAll().Click();
  EXPECT_EQ(4, edit->SelLength());
  // The menu items are shared by the editors, and their states are set for one editor when it is
  // asked for its menu. The test therefore asks again after each change before it reads them.
  edit->GetPopupMenu();
  EXPECT_TRUE(TXPEditResourceManager::MenuItemCut().Enabled());
  EXPECT_FALSE(TXPEditResourceManager::MenuItemSelectAll().Enabled());
  TXPEditResourceManager::MenuItemCut().Click();
  EXPECT_EQ(L"", edit->Text());
  edit->GetPopupMenu();
  EXPECT_TRUE(TXPEditResourceManager::MenuItemUndo().Enabled());
  EXPECT_TRUE(TXPEditResourceManager::MenuItemPaste().Enabled());

  TPopupMenu own(nullptr);
  edit->SetPopupMenu(&own);
  EXPECT_EQ(&own, edit->GetPopupMenu());
  // The menu is a local object, so the editor lets go of it before either of them is destroyed.
  edit->SetPopupMenu(nullptr);
  delete edit;
  // The shared menu outlives the editor. It must forget a deleted one, or the next command would
  // reach a dangling pointer.
  EXPECT_EQ(nullptr, TXPEditResourceManager::BoundComponent());
}

TEST_F(DxEdit, CommandsAnswerAFailureWhileTheEditorsOwnCallsRaise) {
  auto* edit = Make();
  edit->SetText(L"held");
  edit->SelectAll();
  auto* commands = Supports<IXPEditCommands>(edit, IXPEditCommands::Iid);
  ASSERT_NE(nullptr, commands);
  EXPECT_EQ(S_OK, commands->DeleteSelection());
  EXPECT_EQ(L"", edit->Text());
  // Undo also selects the restored text, which gives the copy commands below something to copy.
  EXPECT_EQ(S_OK, commands->Undo());
  EXPECT_EQ(L"held", edit->Text());
  // Another window holds the clipboard: copying fails.
  HWND other = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  // While one window has the clipboard open, another window cannot open it. The same failure must
  // come out as a failed HRESULT from the command interface and as an exception from the editor's
  // own method.
  ASSERT_TRUE(OpenClipboard(other));
  EXPECT_TRUE(FAILED(commands->CopyToClipboard()));
  EXPECT_THROW(edit->CopyToClipboard(), Exception);
  CloseClipboard();
  DestroyWindow(other);
  // With the clipboard free again the same command succeeds, so the failure has left nothing
  // behind in the editor.
  EXPECT_EQ(S_OK, commands->CopyToClipboard());
}

// ---- Painting

TColor DxTextColourIn(TBitmap& bitmap, const RECT& r, TColor background) {
  // Scans row by row for the first pixel that differs from the background. An area without text
  // returns the background itself, so a comparison with the text colour fails if nothing was
  // drawn.
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      if (TColor c = PixelAt(bitmap, x, y); c != background) return c;
  return background;
}

TEST_F(DxEdit, DisabledEditorDrawsShadowTextOnTheWindowColourInEveryLook) {
  for (int mode : {0, 1}) {
    Look(mode);
    auto* edit = Make();
    edit->SetText(L"WWW");
    edit->SetEnabled(false);
    TBitmap bitmap;
    instrument_test::PaintInto(*edit, bitmap);
    RECT r;
    edit->GetTextRect(r);
    TColor back = TColor(ColorToRGB(SubstWindowColor));
    // This point is near the top right corner, away from the three letters at the left, so it
    // shows the background and not text.
    EXPECT_EQ(back, PixelAt(bitmap, r.right - 2, r.top + 1)) << "mode " << mode;
    EXPECT_EQ(TColor(ColorToRGB(SubstBtnShadowColor)), DxTextColourIn(bitmap, r, back)) << "mode " << mode;
    delete edit;
  }
}

TEST_F(DxEdit, TransparentHotTrackUnderlinesWhileTheMouseIsOver) {
  for (bool transparent : {true, false}) {
    auto* edit = Make();
    edit->SetHotTrack(true);
    edit->SetTransparent(transparent);
    // The enter and leave messages are sent directly, so the result does not depend on where the
    // real pointer is.
    edit->Perform(CM_MOUSEENTER);
    EXPECT_EQ(transparent, (edit->Font().Style() & fsUnderline) != 0);
    edit->Perform(CM_MOUSELEAVE);
    EXPECT_EQ(0u, edit->Font().Style() & fsUnderline);
    delete edit;
  }
}

TEST_F(DxEdit, ThePointerLeavesTheProgramsUnderlineOnATransparentHotTrackingEditor) {
  testsupport::TUserHand hand;
  auto* underlined = Make(10, 10);
  auto* plain = Make(10, 60);
  for (auto* edit : {underlined, plain}) {
    edit->SetText(L"link");
    edit->SetTransparent(true);
    edit->SetHotTrack(true);
  }
  // This editor has an underline of its own before the pointer comes. Leaving must restore the
  // font as it was, not simply remove the underline.
  underlined->Font().SetStyle(fsBold | fsUnderline);
  SetForegroundWindow(form->Handle());
  const POINT away = host->ClientToScreen(POINT{300, 150});
  testsupport::MoveMouseTo(away);
  struct {
    TXPDXEdit* Edit;
    TFontStyles Over, After;
  } const cases[] = {{underlined, fsBold | fsUnderline, fsBold | fsUnderline}, {plain, fsUnderline, 0}};
  for (const auto& c : cases) {
    testsupport::MoveMouseTo(c.Edit->ClientToScreen(POINT{8, c.Edit->Height() / 2}));
    // Hot changes when the mouse messages are handled, some time after the pointer has moved, so
    // the test pumps messages for up to two seconds before reading the font.
    ASSERT_TRUE(testsupport::PumpUntil([&] { return c.Edit->Hot(); }, 2000));
    EXPECT_EQ(c.Over, c.Edit->Font().Style()) << "pointer over, font " << c.After;
    testsupport::MoveMouseTo(away);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return !c.Edit->Hot(); }, 2000));
    EXPECT_EQ(c.After, c.Edit->Font().Style()) << "pointer gone, font " << c.After;
  }
}

TEST_F(DxEdit, WindowlessCellShowsTheValueWithoutPasswordOrCase) {
  // Fills in the same size, colours and font for each drawing, so two bitmaps can differ only
  // through the editor class, the text and the settings made on the view data beforehand.
  auto draw = [](const TdxInplaceEditClass& cls, TdxEditViewData& vd, TBitmap& bitmap,
                 const wchar_t* data = L"abc") {
    bitmap.SetPixelFormat(TPixelFormat::pf32bit);
    bitmap.SetSize(80, 20);
    vd.Enabled = true;
    vd.ViewBounds = RECT{0, 0, 80, 20};
    vd.Brush = GetSysColorBrush(COLOR_WINDOW);
    vd.BkColor = GetSysColor(COLOR_WINDOW);
    vd.TextColor = GetSysColor(COLOR_WINDOWTEXT);
    vd.Font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    vd.Data = data;
    cls.DrawClientArea(bitmap.Canvas().Handle(), vd.ViewBounds, vd, false);
  };
  auto masked = TdxInplaceTextEditClass::Instance().CreateViewDataObject();
  // The password character and letter case belong to the text editor's view data, not to the base
  // type, so the cast must succeed before they can be set.
  auto* extras = dynamic_cast<TdxTextEditViewData*>(masked.get());
  ASSERT_NE(nullptr, extras);
  extras->PasswordChar = L'*';
  extras->CharCase = TEditCharCase::ecUpperCase;
  TBitmap themed, plain, textEditor;
  draw(TXPDXEditClass::Instance(), *masked, themed);
  TdxEditViewData bare;
  draw(TdxInplaceTextEditClass::Instance(), bare, plain);
  draw(TdxInplaceTextEditClass::Instance(), *masked, textEditor);
  int differences = 0, maskedDifferences = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 80; ++x) {
      differences += PixelAt(themed, x, y) != PixelAt(plain, x, y);
      maskedDifferences += PixelAt(textEditor, x, y) != PixelAt(plain, x, y);
    }
  EXPECT_EQ(0, differences);
  EXPECT_GT(maskedDifferences, 0);  // the text editor does mask: the comparison can tell
  // One mask per character: a surrogate pair is one.
  TBitmap pair;
  // This value has three units but two characters. It must give two masks and so the same picture
  // as "ab", whose letters are hidden.
  draw(TdxInplaceTextEditClass::Instance(), *masked, pair, L"a\xD83D\xDE00");
  draw(TdxInplaceTextEditClass::Instance(), *masked, plain, L"ab");
  int pairDifferences = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 80; ++x) pairDifferences += PixelAt(pair, x, y) != PixelAt(plain, x, y);
  EXPECT_EQ(0, pairDifferences);
  // A length to draw (the matched part of a search) counts the value's units:
  // a pair in it is one mask too.
  masked->DataLength = 2;
  // The literal is split because "b" is a hexadecimal digit and would otherwise become part of the
  // escape before it. Two units cover just the pair, so one mask is expected, the same picture as
  // a lone "a".
  draw(TdxInplaceTextEditClass::Instance(), *masked, pair, L"\xD83D\xDE00" L"b");
  // A length of 0 draws the whole value again.
  masked->DataLength = 0;
  draw(TdxInplaceTextEditClass::Instance(), *masked, plain, L"a");
  pairDifferences = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 80; ++x) pairDifferences += PixelAt(pair, x, y) != PixelAt(plain, x, y);
  EXPECT_EQ(0, pairDifferences);
  // Measuring a cell's height.
  TdxEditViewData measure;
  // With CalcHeight set, the results are read from LineHeight and LineCount of the view data, and
  // the bitmap is not looked at.
  measure.CalcHeight = true;
  draw(TXPDXEditClass::Instance(), measure, themed);
  EXPECT_GT(measure.LineHeight, 0);
  EXPECT_EQ(1, measure.LineCount);
}

// ---- The button edit

TEST_F(DxEdit, ButtonEditGivesTheButtonItsPlaceAndClicksIt) {
  auto* edit = Make<TXPDXButtonEdit>();
  RECT withButton;
  edit->GetTextRect(withButton);
  RECT button;
  edit->GetButtonRect(button);
  EXPECT_EQ(edit->ClientWidth(), button.right);
  EXPECT_EQ(19, button.right - button.left);
  // The text may end where the button starts but not overlap it: its right edge is at most
  // button.left.
  EXPECT_LT(withButton.right, button.left + 1);
  int clicks = 0;
  edit->OnButtonClick = [&](TObject*) { ++clicks; };
  edit->ClickButton();
  EXPECT_EQ(1, clicks);
  // The button paints a pushed face inside the editor's painting.
  TBitmap bitmap;
  instrument_test::PaintInto(*edit, bitmap);
  EXPECT_EQ(TColor(ColorToRGB(clBtnFace)), PixelAt(bitmap, button.left + 4, button.top + 3));

  edit->SetShowButton(false);
  RECT whole;
  edit->GetTextRect(whole);
  // Once the button is hidden, the text area takes over its space up to one pixel from the client
  // edge, and the button's rectangle becomes empty.
  EXPECT_EQ(edit->ClientWidth() - 1, whole.right);
  EXPECT_FALSE(edit->Button().Visible());
  edit->GetButtonRect(button);
  EXPECT_TRUE(IsRectEmpty(&button));
}

TEST_F(DxEdit, CtrlEnterClicksTheButtonOfAnEditorWithoutHost) {
  // The form is both owner and parent here, in place of the host used by the other tests, so the
  // editor has to handle Ctrl+Enter by itself.
  auto* edit = new TXPDXButtonEdit(form.get());
  edit->SetParent(form.get());
  edit->HandleNeeded();
  int clicks = 0;
  edit->OnButtonClick = [&](TObject*) { ++clicks; };
  edit->SetFocus();
  Key(edit->Handle(), VK_RETURN, ssCtrl);
  EXPECT_EQ(1, clicks);
  Key(edit->Handle(), VK_RETURN);
  // Enter without Ctrl must not click, so the count stays at 1.
  EXPECT_EQ(1, clicks);
}

}  // namespace

}  // namespace dxedits_test
