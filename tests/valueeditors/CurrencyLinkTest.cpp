// The currency editor (typing, display, validation, paste, limits) and the
// hyperlink editor (start gestures through the shell seam, its look).
#include "support/InkColumns.h"
#include "support/VariantValues.h"
#include "Clipbrd.h"
#include "Shell.h"
#include "ValueEditorsTest.h"
#include "dxValueEdits.h"
#include "support/RealInput.h"

#include <functional>
#include <string>
#include <vector>

using namespace tvk;
namespace valueeditors_test {

namespace {

// Checks two in-place editors, one for money and one for links, by feeding them text, keys and
// clicks and comparing what they hold, show and do. The currency tests open or load a text and
// then look at the edit text, the numeric value and the painted text separately, because the three
// may differ. The hyperlink tests swap the shell call for a recorder before each test and put the
// former procedure back afterwards, so a started link shows up as an entry in gShellCalls and
// opens nothing. Some tests call the editor directly, others send real keys and clicks and must
// let the message queue run before they check.
struct Currency : EditorFixture<TdxInplaceCurrencyEdit> {
  // Holds the separators and formats the expected texts rely on for the whole test. A test that
  // needs a certain currency pattern lays a second scope over this one.
  TFormatSettingsScope Locale{Settings()};
};

}  // namespace

TEST_F(Currency, TypingKeepsTheDecimalPlacesAcceptsExponentsAndRefusesEveryOtherCharacter) {
  Open(L"1");
  Type(L",23");  // the comma becomes the decimal separator
  EXPECT_EQ(L"1.23", Edit->GetTextValue());
  // "1.23" already has its two decimals, so the 4 is refused and the text stays as it was.
  Type(L"4");
  EXPECT_EQ(L"1.23", Edit->GetTextValue());
  // Selecting from 0 to -1 takes in the whole text, so the next typed characters replace it
  // instead of being added at the end.
  Edit->SetSelection(0, -1);
  Type(L"1E5");
  EXPECT_EQ(L"1E5", Edit->GetTextValue());
  Edit->SetSelection(0, -1);
  // A lone minus is accepted because it may begin a negative number; the 7 typed later turns it
  // into -7.
  Type(L"-");
  EXPECT_EQ(L"-", Edit->GetTextValue());
  // A full-width digit, a letter of another script and a Latin letter are all refused.
  Type(L"\xFF11\x0416x");
  EXPECT_EQ(L"-", Edit->GetTextValue());
  Type(L"7");
  EXPECT_EQ(L"-7", Edit->GetTextValue());
  EXPECT_EQ(-7.0, Edit->GetValue());
}

// Typing lets an exponent be started ("15E"), reading it as the number typed
// so far; the value, the cell's look and validation read it the same way,
// never as the lower limit.
TEST_F(Currency, ATextStoppedInsideItsExponentIsTheNumberTypedSoFar) {
  TFormatSettings s = Settings();
  s.CurrencyString = L"$";
  s.CurrencyFormat = 0;
  s.CurrencyDecimals = 2;
  TFormatSettingsScope locale(s);
  // The editor existed before these settings, so it has to take its defaults again for its display
  // format to follow them.
  Edit->RestoreDefaults();
  // Each row tells apart what the keys leave in the editor, the number read from it, the cell's
  // text and the text after validation. "-2E-" stays as typed, counts as -2, shows as "-$2.00" and
  // is rewritten as "-2".
  struct Row {
    const wchar_t* Typed;
    double Value;
    const wchar_t* Shown;
    const wchar_t* Validated;
  } const rows[] = {
      {L"15E", 15, L"$15.00", L"15"},
      {L"1.5e", 1.5, L"$1.50", L"1.5"},
      {L"-2E-", -2, L"-$2.00", L"-2"},
      {L"3E+", 3, L"$3.00", L"3"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(UTF8Encode(row.Typed));
    Open(L"");
    Type(row.Typed);
    // An assertion, because the checks that follow mean nothing if one of the keys was refused.
    ASSERT_EQ(row.Typed, Edit->GetTextValue()) << "the keys are taken";
    EXPECT_EQ(row.Value, Edit->GetValue());
    EXPECT_EQ(row.Shown, Edit->GetDisplayValue(true));
    // Up to here the unfinished exponent is still in the text; validation rewrites the text from
    // the number and so drops it.
    Edit->ValidateEdit();
    EXPECT_EQ(row.Validated, Edit->GetTextValue());
  }
}

TEST_F(Currency, DisplayUsesTheLocaleCurrencyPatternAndTheNullString) {
  TFormatSettings s = Settings();
  s.CurrencyString = L"$";
  s.CurrencyFormat = 0;
  s.CurrencyDecimals = 2;
  TFormatSettingsScope locale(s);
  Edit->RestoreDefaults();
  // The part before the semicolon formats positive amounts, the part after it negative ones, and
  // the comma asks for thousands groups. -1234.5 therefore takes the second part and becomes
  // "-$1,234.50".
  EXPECT_EQ(L"$,0.00;-$,0.00", Edit->DisplayFormat());
  Open(L"-1234.5");
  EXPECT_EQ(L"-$1,234.50", Edit->GetDisplayValue(true));
  // The cell is painted from the view data, so it must carry the same formatted text as
  // GetDisplayValue.
  EXPECT_EQ(L"-$1,234.50", Edit->CreateViewData(false)->Data);
  // A cent exactly halfway goes up, as money is rounded.
  Open(L"0.125");
  // 0.125 is exact in binary, so this is a true tie. Rounding halves to the even digit would give
  // 0.12 here.
  EXPECT_EQ(L"$0.13", Edit->GetDisplayValue(true));
  Open(L"-1.015");  // a little below the half in binary: the nearer cent
  EXPECT_EQ(L"-$1.01", Edit->GetDisplayValue(true));
  // The largest amounts paint their digits, never "$0".
  Edit->SetEditValue(L"1E308");
  const WideString large = VarToStr(Edit->CreateViewData(false)->Data);
  // The whole part of 1E308 has 309 digits and takes 102 commas. With the dollar sign and ".00"
  // that makes 415 characters, so a text cut short or written with an exponent fails here.
  ASSERT_GT(large.size(), 400u) << UTF8Encode(large) << ": some 308 digits in groups of three";
  EXPECT_EQ(L'$', large[0]);
  WideString digits;
  // The group commas have to go before the text can be read back as a number; the decimal point
  // stays.
  for (wchar_t c : large.substr(1))
    if (c != L',') digits += c;
  double shown = 0;
  EXPECT_TRUE(TryStrToFloat(digits, shown));
  // An exact comparison: the painted digits must read back as the very same double, not just one
  // close to it.
  EXPECT_EQ(1e308, shown) << UTF8Encode(large);
  // An empty text in an editor that is not nullable paints as zero. Once the editor is nullable,
  // the same empty text paints the null string instead.
  Edit->SetEditValue(L"");
  EXPECT_EQ(L"$0.00", Edit->GetDisplayValue(true));
  Edit->SetNullable(true);
  Edit->SetNullString(L"(none)");
  EXPECT_EQ(L"(none)", Edit->GetDisplayValue(true));
  // With an empty display format the number is shown plainly, "12.5" and not "12.50".
  Edit->SetDisplayFormat(L"");
  Edit->SetEditValue(L"12.5");
  EXPECT_EQ(L"12.5", Edit->GetDisplayValue(true));
}

TEST_F(Currency, RefreshingDefaultsKeepsTheSetFormatAndLimitsAndRedrawsWithAFormat) {
  Open(L"5");
  // A fresh editor has a display format, so what the cell paints can differ from the edit text and
  // the editor asks for a redraw.
  EXPECT_TRUE(Edit->IsNeededRedraw());
  const WideString standard = Edit->DefaultDisplayFormat();
  Edit->SetDisplayFormatInternal(L"0.0");  // derived, not set
  // Like the internal format above, limits given through SetMinMax do not count as set by the
  // program, so RefreshDefaults drops them and MaxValue returns to 0.
  Edit->SetMinMax(1, 3);
  Edit->RefreshDefaults();
  EXPECT_EQ(standard, Edit->DisplayFormat());
  EXPECT_EQ(0.0, Edit->MaxValue());
  // These setters do count as the program's choice. Even an empty format is a choice and must
  // survive the refresh instead of being replaced by the standard one.
  Edit->SetDisplayFormat(L"");
  Edit->SetMinMaxValues(1, 3);
  Edit->RefreshDefaults();
  EXPECT_EQ(L"", Edit->DisplayFormat());
  EXPECT_FALSE(Edit->IsNeededRedraw());
  EXPECT_EQ(1.0, Edit->MinValue());
  EXPECT_EQ(3.0, Edit->MaxValue());
}

TEST_F(Currency, OnlyAnEditorWithoutTheFocusPaintsItsValueThroughTheDisplayFormat) {
  // A second control in the form, there only to take the focus away from the editor.
  auto* other = new TWinControl(Form.get());
  other->SetParent(Form.get());
  other->SetBounds(0, 150, 40, 20);
  // Four decimals make the two looks differ in width: "12.57" as typed against "12.5700" as
  // formatted.
  Edit->SetDisplayFormat(L"0.0000");
  Open(L"12.5");
  Type(L"7");
  ASSERT_TRUE(Edit->IsNeededRedraw());
  TScreenCanvas screen;
  screen.Canvas().Font().Assign(Edit->Font());
  // Both widths are measured in the editor's own font, so they can serve as bounds for the ink
  // found in the painted window.
  const int typed = screen.Canvas().TextWidth(L"12.57"), formatted = screen.Canvas().TextWidth(L"12.5700");
  for (const bool focused : {true, false}) {
    SCOPED_TRACE(focused ? "focused: the text being typed" : "unfocused: the cell's look");
    TWinControl* target = focused ? static_cast<TWinControl*>(Edit) : other;
    target->SetFocus();
    ASSERT_EQ(target->Handle(), GetFocus());
    // The window painted as the system asks, copied into a black bitmap of its size:
    // the columns that got ink.
    const HWND window = Edit->Handle();
    const testsupport::InkColumns ink = testsupport::PaintedInkColumns(
        window,
        [&](HDC dc) {
          // RDW_UPDATENOW makes the window paint before the call returns; without it the copy
          // below could pick up an older picture.
          RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
          HDC screen = GetDC(window);
          BitBlt(dc, 0, 0, Edit->ClientWidth(), Edit->ClientHeight(), screen, 0, 0, SRCCOPY);
          ReleaseDC(window, screen);
        },
        POINT{Edit->ClientWidth() - 1, 1});
    ASSERT_GE(ink.First, 0) << "the value is painted";
    // First and Last are both inked columns, hence the one added.
    const int width = ink.Last - ink.First + 1;
    if (focused) {
      EXPECT_LE(width, typed) << "no wider than what was typed";
    } else {
      EXPECT_NE(COLORREF(0), ink.Background) << "the cell's background, not the bitmap's black";
      // The two bounds together show that the format was used: wider than "12.57", yet no wider
      // than "12.5700".
      EXPECT_GT(width, typed) << "wider than the plain text";
      EXPECT_LE(width, formatted);
    }
  }
}

TEST_F(Currency, ValidationNormalisesClampsAndLeavesANullableEmptyText) {
  Open(L"");
  // Nothing was typed, so the modified flag is set by hand before validating.
  Edit->SetEditModified(true);
  Edit->ValidateEdit();
  // An editor that is not nullable turns an empty text into 0. The same steps on a nullable one,
  // below, leave it empty and give back Null.
  EXPECT_EQ(L"0", Edit->GetTextValue());
  Edit->SetNullable(true);
  Edit->SetEditValue(L"");
  Edit->SetEditModified(true);
  Edit->ValidateEdit();
  EXPECT_EQ(Null(), Edit->GetEditValue());
  // No limits are set yet, so 150 goes in unchanged. A value set by the program also marks the
  // editor modified.
  Edit->SetValue(150);
  EXPECT_EQ(L"150", Edit->GetTextValue());
  EXPECT_TRUE(Edit->GetEditModified());
  // New limits act at once on the value already held: 150 becomes 100. The -3 set afterwards is
  // raised to 0 in the same way.
  Edit->SetMinMaxValues(0, 100);
  EXPECT_EQ(L"100", Edit->GetTextValue());
  Edit->SetValue(-3);
  EXPECT_EQ(L"0", Edit->GetTextValue());
  // The limits are given in reverse order, and the smaller one, 10, still ends up as the lower
  // limit.
  Edit->SetMinMaxValues(20, 10);
  EXPECT_EQ(10.0, Edit->MinValue());
  // Text that is no number reads as the lower limit, here 10.
  Edit->SetEditValue(L"abc");
  EXPECT_EQ(10.0, Edit->GetValue());
  // The group comma is accepted in loaded text. The value is read as it stands, 1250.5, although
  // it lies above both numbers given as limits.
  Edit->SetEditValue(L"1,250.5");
  EXPECT_EQ(1250.5, Edit->GetValue());
}

// Pasted as the user pastes: Ctrl+V, Shift+Insert and the menu's Paste.
TEST_F(Currency, PastingSomethingThatIsNoNumberRestoresTheText) {
  // The test overwrites the user's clipboard, so its text is kept here and put back at the end.
  const WideString savedClipboard = Clipboard().AsText();
  // Real keys go to the foreground window, so the form has to be in front before any are pressed.
  SetForegroundWindow(Form->Handle());
  Open(L"7");
  Edit->SetFocus();
  struct TPaste {
    const char* How;
    std::function<void()> Paste;
  } pastes[] = {
      {"Ctrl+V", [] { testsupport::PressKey('V', {VK_CONTROL}); }},
      {"Shift+Insert", [] { testsupport::PressKey(VK_INSERT, {VK_SHIFT}); }},
      {"the menu's Paste", [&] { Edit->PasteFromClipboard(); }},
  };
  for (const TPaste& paste : pastes) {
    // Each way of pasting starts from the same state, the text "7" fully selected.
    Edit->SetEditText(L"7");
    Edit->SetSelection(0, -1);
    Clipboard().SetAsText(L"abc");
    paste.Paste();
    // The pressed keys wait in the queue, so the messages must be handled before the text is read.
    Application().ProcessMessages();
    EXPECT_EQ(L"7", Edit->GetTextValue()) << paste.How;
    // The selection has to come back as well as the text. The next paste then replaces the 7 and
    // gives "12.5"; with only a caret left, the 7 would stay beside the pasted digits.
    EXPECT_EQ(L"7", Edit->SelText()) << paste.How;
    Clipboard().SetAsText(L"12.5");
    paste.Paste();
    Application().ProcessMessages();
    EXPECT_EQ(L"12.5", Edit->GetTextValue()) << paste.How;
  }
  Clipboard().SetAsText(savedClipboard);
}

namespace {

// One recorded call. The texts are copied into strings, because the pointers passed in need not
// outlive the call.
struct ShellCall {
  HWND Window;
  std::wstring Operation, File;
  int Show;
};
// Global because the recorder is a plain function pointer and has no object to store its calls in.
// SetUp empties it for each test.
std::vector<ShellCall> gShellCalls;

// Stands in for ShellExecute and notes the window, verb, file and show state, leaving out the
// parameters and the directory. The verb and file must not be null, since they are copied into
// strings. ShellExecute reports success with values above 32, so 2 counts as an error.
HINSTANCE WINAPI RecordShellCall(HWND window, const wchar_t* operation, const wchar_t* file, const wchar_t*,
                                 const wchar_t*, int show) {
  gShellCalls.push_back({window, operation, file, show});
  return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(2));  // a failure, which the editor ignores
}

struct HyperLink : EditorFixture<TdxInplaceHyperLinkEdit> {
  TShellExecuteProc Saved = nullptr;
  // The base set-up runs first. Then old records are cleared and the recorder goes in, before a
  // test can start a link, while the procedure it replaces is kept in Saved.
  void SetUp() override {
    EditorFixture::SetUp();
    gShellCalls.clear();
    Saved = SetShellExecuteProc(&RecordShellCall);
  }
  // The shell procedure is not part of the fixture, so without this the recorder would stay in
  // place for later tests.
  void TearDown() override { SetShellExecuteProc(Saved); }
  void CtrlEnter() { testsupport::PressKey(VK_RETURN, {VK_CONTROL}); }
};

}  // namespace

TEST_F(HyperLink, StartKeyOpensTheUntrimmedTextMaximisedAndNeverReachesTheHost) {
  // The blanks around the address are deliberate: they must reach the shell unchanged.
  Open(L" www.example.org ");
  CtrlEnter();
  ASSERT_EQ(1u, gShellCalls.size());
  EXPECT_EQ(L"OPEN", gShellCalls[0].Operation);
  EXPECT_EQ(L" www.example.org ", gShellCalls[0].File);
  EXPECT_EQ(SW_SHOWMAXIMIZED, gShellCalls[0].Show);
  EXPECT_EQ(Form->Handle(), gShellCalls[0].Window);
  // The editor uses up its start key, so the host records no key press at all.
  EXPECT_TRUE(Host->KeysDown.empty());
  // A start key of 0 switches the shortcut off, and the count stays at 1.
  Edit->FStartKey = 0;
  CtrlEnter();
  EXPECT_EQ(1u, gShellCalls.size());
}

TEST_F(HyperLink, BlankTextCallsNothingButTheHandlerAlwaysRuns) {
  Open(L"   ");
  // Text made only of blanks counts as empty, so the shell is not called.
  Edit->StartLink();
  EXPECT_TRUE(gShellCalls.empty());
  int started = 0;
  Edit->OnStartClick = [&](TObject*) { ++started; };
  Edit->SetEditValue(L"");
  // The handler runs even for an empty text, while the shell is still left alone.
  Edit->StartLink();
  EXPECT_EQ(1, started);
  EXPECT_TRUE(gShellCalls.empty());
}

// The double-click handler's own rule, its messages sent by hand: a real
// double click's first release has already started the link.
TEST_F(HyperLink, DoubleClickStartsOnlyWhenTheEditorMayBeModified) {
  Open(L"file.txt");
  Edit->SetReadOnly(true);
  // SendMessageW returns only after the window has handled the message, so the count can be
  // checked straight away.
  SendMessageW(Edit->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
  EXPECT_TRUE(gShellCalls.empty());
  Edit->SetReadOnly(false);
  SendMessageW(Edit->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
  EXPECT_EQ(1u, gShellCalls.size());
  // In single-click mode the release starts the link and the double click does not: the count
  // stays at 1 here and rises to 2 with the button-up message.
  Edit->FSingleClick = true;
  SendMessageW(Edit->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
  EXPECT_EQ(1u, gShellCalls.size());
  SendMessageW(Edit->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(2u, gShellCalls.size());
}

// A double click is one start gesture, whichever of its clicks starts the link;
// the clicks come through the system's queue.
TEST_F(HyperLink, ARealDoubleClickOpensTheLinkOnce) {
  Open(L"file.txt");
  SetForegroundWindow(Form->Handle());
  ASSERT_TRUE(testsupport::TakeKeyboard(Edit->Handle()));
  testsupport::TUserHand hand;
  const POINT p = Edit->ClientToScreen(POINT{10, 8});
  for (bool singleClick : {false, true}) {
    Edit->FSingleClick = singleClick;
    gShellCalls.clear();
    // Waiting longer than the double-click time keeps this click from pairing with the last one of
    // the round before.
    Sleep(GetDoubleClickTime() + 50);
    testsupport::ClickAt(p);
    EXPECT_EQ(1u, gShellCalls.size()) << "one click, single-click " << singleClick;
    Sleep(GetDoubleClickTime() + 50);
    {
      // Both clicks queued at once, so that they arrive as a double click however busy the machine.
      testsupport::TInputLeftToLoop queued;
      testsupport::Click();
      testsupport::Click();
    }
    testsupport::Settle();
    // One call comes from the single click and one from the whole double click; starting on both
    // of its releases would make 3.
    EXPECT_EQ(2u, gShellCalls.size()) << "then a double click, single-click " << singleClick;
  }
}

// Where the link does not start on the double click (it starts on every
// release, or the editor may not be modified), the double click is the
// host's; the link starts once either way.
TEST_F(HyperLink, ARealDoubleClickTheLinkDoesNotStartOnIsTheHosts) {
  Open(L"file.txt");
  SetForegroundWindow(Form->Handle());
  ASSERT_TRUE(testsupport::TakeKeyboard(Edit->Handle()));
  int hostDbl = 0;
  Host->OnDblClick = [&](TObject*) { ++hostDbl; };
  struct Row {
    const char* Name;
    bool SingleClick, ReadOnly;
    int HostDbl;
  };
  // The link starts once in each row; what changes is who gets the double click. The host gets it
  // when the editor is read-only or in single-click mode.
  for (const Row& row : {Row{"link starts on it", false, false, 0}, Row{"read-only", false, true, 1},
                         Row{"single-click", true, false, 1}}) {
    SCOPED_TRACE(row.Name);
    Edit->FSingleClick = row.SingleClick;
    Edit->SetReadOnly(row.ReadOnly);
    gShellCalls.clear();
    hostDbl = 0;
    // Without this pause the first click of a row could pair with the last click of the row
    // before.
    testsupport::WaitOutDoubleClick();
    ASSERT_TRUE(testsupport::ClickTwiceQuicklyAt(Edit->ClientToScreen(POINT{10, 8})));
    testsupport::Settle();
    EXPECT_EQ(1u, gShellCalls.size());
    EXPECT_EQ(row.HostDbl, hostDbl);
  }
  Edit->SetReadOnly(false);
  // The handler refers to a local counter, so it must be gone before that counter is.
  Host->OnDblClick = nullptr;
}

TEST_F(HyperLink, LinkFontFollowsTheEditorsFontAndColourAndTheCellShowsAHand) {
  Open(L"x");
  Edit->Font().SetSize(14);
  // The font message is sent by hand so that the link font is brought up to date before it is
  // read.
  Edit->Perform(CM_FONTCHANGED);
  EXPECT_EQ(14, Edit->LinkFont().Size());
  EXPECT_TRUE(Edit->LinkFont().Style() & fsUnderline);
  EXPECT_EQ(clBlue, Edit->LinkFont().Color());
  Edit->SetLinkColor(clRed);
  EXPECT_EQ(clRed, Edit->LinkFont().Color());
  auto vd = Edit->CreateViewData(false);
  EXPECT_EQ(ColorToRGB(clRed), vd->TextColor);
  EXPECT_EQ(crdxHandPoint, Edit->EditClass().GetEditCursor(1, 1, *vd));
  CHARFORMAT2W format{};
  // The control tells which version of the structure it was given by its size, so this must be
  // filled in before the call.
  format.cbSize = sizeof(format);
  // WM_SETFONT hands the window the plain font. The default character format must still have the
  // link's colour and underline afterwards, or the text would lose its look.
  SendMessageW(Edit->Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(Edit->Font().Handle()), 0);
  SendMessageW(Edit->Handle(), EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
  EXPECT_EQ(ColorToRGB(clRed), format.crTextColor);
  EXPECT_EQ(CFU_UNDERLINE, format.bUnderlineType);
}

}  // namespace valueeditors_test
