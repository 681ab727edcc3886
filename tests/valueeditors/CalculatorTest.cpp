// The pocket calculator: engine, keys, layout, sizing, clipboard and painting.
#include "Clipbrd.h"
#include "StdCtrls.h"
#include "ValueEditorsTest.h"
#include "dxCalc.h"
#include "support/DisplayCalculator.h"
#include "support/FreedObjectWatch.h"
#include "support/RealInput.h"

#include <string>
#include <utility>
#include <vector>

using namespace tvk;
namespace valueeditors_test {
using enum TdxCalcButtonKind;

namespace {

using testsupport::TDisplayCalculator;

// Presses the buttons a script names: digits and operators as typed, "C"
// clear, "S" sign, "P" M+, "M" MS, "R" MR, "L" MC, "B" back, "=" equal.
void Press(TCustomdxCalculator& calc, const std::wstring& script) {
  for (wchar_t c : script) {
    // Digits, operators, the point, '%' and '@' get their kind from the calculator's own character
    // lookup; the switch then overrides that answer for the script's letters.
    TdxCalcButtonKind kind = TCustomdxCalculator::GetButtonKindChar(c);
    switch (c) {
      case L'C': kind = cbClear; break;
      case L'S': kind = cbSign; break;
      case L'P': kind = cbMP; break;
      case L'M': kind = cbMS; break;
      case L'R': kind = cbMR; break;
      case L'L': kind = cbMC; break;
      case L'B': kind = cbBack; break;
      default: break;
    }
    // A failed ASSERT in a helper returns from the helper alone: the rest of the script is
    // dropped, but the calling test runs on to its own checks.
    ASSERT_NE(cbNone, kind) << "script character " << static_cast<int>(c);
    // The button goes straight to the engine, with no key message or focus involved, so scripts
    // also work on a calculator that has no window yet.
    calc.ProcessCalculatorButton(kind);
  }
}

// One script and what it must leave behind. Errors and Results count the handler calls made by
// this script alone, as the test zeroes the counters before each row.
struct CalcRow {
  const wchar_t* Script;
  const wchar_t* Display;
  TdxCalcState State;
  int Errors;
  int Results;
};

// The form owns the calculator, so no test deletes it. Until a test calls Show the calculator has
// no parent, which is enough for the engine, layout and key table.
struct Calculator : FormFixture {
  // As a member it is built before SetUp runs, so these number settings are already in force when
  // the calculator is created.
  TFormatSettingsScope Locale{Settings()};
  TDisplayCalculator* Calc = nullptr;
  int Errors = 0, Results = 0;
  void SetUp() override {
    FormFixture::SetUp();
    Calc = new TDisplayCalculator(Form.get());
    // The tests provoke errors on purpose and count them through OnError instead of sounding them.
    Calc->FBeepOnError = false;
    Calc->OnError = [this](TObject*) { ++Errors; };
    Calc->OnResult = [this](TObject*) { ++Results; };
  }
  void Show() {
    Calc->SetParent(Form.get());
    Form->Show();
    Calc->HandleNeeded();
  }
};

}  // namespace

TEST_F(Calculator, EngineWorksStrictlyLeftToRightThroughErrorsAndTheDigitLimit) {
  // Operators work at once: in 2+3*4= the '*' first makes 5, then '=' makes 20, and only '=' or
  // '%' counts as a result. A percentage after '+' is taken of the left number: 10% of 200 is 20,
  // giving 220. The limit is 13 digits, the sign not counted. While an error shows, a digit only
  // raises another error. In MR5555 the first two fives turn 1E20 into 1E2055; a third would make
  // 1E20555 and is refused.
  const CalcRow rows[] = {
      {L"2+3*4=", L"20", csFirst, 0, 1},
      {L"200+10%", L"220", csFirst, 0, 1},
      {L"50*10%", L"5", csFirst, 0, 1},
      {L"5++3=", L"8", csFirst, 0, 1},
      {L"1/0=", L"Error", csError, 1, 1},
      {L"1/0=5", L"Error", csError, 2, 1},
      {L"1/0=5C", L"0", csFirst, 2, 1},
      {L"1234567890123", L"1234567890123", csValid, 0, 0},
      {L"12345678901234", L"1234567890123", csValid, 0, 0},
      {L"123456789012S3", L"-1234567890123", csValid, 0, 0},
      {L"123456789012S34", L"-1234567890123", csValid, 0, 0},
      {L"9@", L"3", csFirst, 0, 0},
      {L"2+9@=", L"5", csFirst, 0, 1},
      {L"0+0-1=@", L"Error", csError, 1, 1},
      {L"1..5", L"1.5", csValid, 0, 0},
      {L"12BBB7", L"7", csValid, 0, 0},
      {L"3S8", L"-38", csValid, 0, 0},
      {L"7MC4+R=", L"11", csFirst, 0, 1},
      {L"7MR5", L"75", csValid, 0, 0},
      // A recalled number shown with an exponent stays a number under the entry keys.
      {L"100000*100000=*100000=*100000=MR", L"1E20", csValid, 0, 3},
      {L"100000*100000=*100000=*100000=MR.+1=", L"1E20", csFirst, 0, 4},
      {L"100000*100000=*100000=*100000=MRBB+1=", L"2", csFirst, 0, 4},
      {L"1/100000=/100000=MR", L"1E-10", csValid, 0, 2},
      {L"1/100000=/100000=MRBB+1=", L"2", csFirst, 0, 3},
      // Digits typed onto a recalled exponent stop where the number would pass the largest one.
      {L"100000*100000=*100000=*100000=MR5555", L"1E2055", csValid, 0, 3},
      {L"100000*100000=*100000=*100000=MR5555+1=", L"1E2055", csFirst, 0, 4},
      // Squared nine times through the memory: past the largest number.
      {L"9999999999999M*R=M*R=M*R=M*R=M*R=M*R=M*R=M*R=M*R=+", L"Error", csError, 2, 9},
  };
  for (const CalcRow& row : rows) {
    SCOPED_TRACE(testing::Message() << "script " << UTF8Encode(row.Script));
    // The clear comes before the counters are zeroed, as the row before may have ended in an
    // error. It leaves the memory alone (7MC4+R= relies on that), so a script that recalls must
    // store first.
    Calc->ProcessCalculatorButton(cbClear);
    Errors = Results = 0;
    // Division by zero, the root of a negative number and overflow must all end in the error
    // state, not in an exception that reaches the caller.
    EXPECT_NO_THROW(Press(*Calc, row.Script));
    EXPECT_EQ(row.Display, Calc->Display);
    EXPECT_EQ(row.State, Calc->Status());
    EXPECT_EQ(row.Errors, Errors);
    EXPECT_EQ(row.Results, Results);
  }
}

// The user squares a number through the memory with the keys until the
// result passes the largest number.
TEST_F(Calculator, AnOverflowingResultShowsErrorUntilCleared) {
  // Collects errors raised while keys are handled; it stands before the first key so that the
  // final check covers the whole run.
  RaisedErrors raised;
  Show();
  SetForegroundWindow(Form->Handle());
  Calc->SetFocus();
  testsupport::TypeText(L"9999999999999");
  // Each round stores the display, makes it the left operand, recalls it as the right one and
  // multiplies. From about 1E13 the exponent doubles each time: 26 after one round, 3328 after
  // eight, 6656 after nine. Only the ninth result is too large, hence a single error.
  for (int i = 0; i < 9; ++i) {
    testsupport::PressKey('M', {VK_CONTROL});
    testsupport::TypeText(L"*");
    testsupport::PressKey('R', {VK_CONTROL});
    testsupport::PressKey(VK_RETURN);
  }
  EXPECT_EQ(L"Error", Calc->Display);
  EXPECT_EQ(csError, Calc->Status());
  EXPECT_EQ(1, Errors);
  // In the error state both '+' and the recall are refused, and each calls OnError: 1 + 2 = 3.
  testsupport::TypeText(L"+");
  testsupport::PressKey('R', {VK_CONTROL});
  EXPECT_EQ(L"Error", Calc->Display);
  EXPECT_EQ(3, Errors);
  testsupport::PressKey(VK_ESCAPE);  // C
  EXPECT_EQ(L"0", Calc->Display);
  EXPECT_EQ(csFirst, Calc->Status());
  EXPECT_EQ("", raised.Text());
}

TEST_F(Calculator, MemoryButtonsAreGreyedExactlyWhileTheMemoryIsZero) {
  // Adding zero to an empty memory leaves it zero, so using M+ is not by itself enough to enable
  // the buttons.
  Press(*Calc, L"0P");
  EXPECT_TRUE(Calc->Button(cbMC).Grayed);
  EXPECT_TRUE(Calc->Button(cbMR).Grayed);
  Press(*Calc, L"7M");
  EXPECT_EQ(7.0L, Calc->Memory());
  EXPECT_FALSE(Calc->Button(cbMC).Grayed);
  EXPECT_FALSE(Calc->Button(cbMR).Grayed);
  // Storing ended the entry of 7, so the 3 starts a new number and the memory becomes 7 + 3 = 10,
  // not 7 + 73.
  Press(*Calc, L"3P");
  EXPECT_EQ(10.0L, Calc->Memory());
  Press(*Calc, L"L");
  EXPECT_EQ(0.0L, Calc->Memory());
  EXPECT_TRUE(Calc->Button(cbMR).Grayed);
}

TEST_F(Calculator, ButtonClickHandlerMayReplaceTheButtonAndValueReadsTheDisplay) {
  // The kind is passed by reference and read back after the handler, so the engine enters what the
  // handler left there.
  Calc->OnButtonClick = [](TObject*, TdxCalcButtonKind& kind) {
    if (kind == cbNum1) kind = cbNum9;
  };
  Press(*Calc, L"11");
  EXPECT_EQ(L"99", Calc->Display);
  EXPECT_EQ(99.0L, Calc->Value());
  // Value parses the display's text at the moment it is asked: text that is no number raises,
  // while blank text counts as zero.
  Calc->Display = L"x1";
  EXPECT_THROW(Calc->Value(), EConvertError);
  Calc->Display = L"  ";
  EXPECT_EQ(0.0L, Calc->Value());
}

TEST_F(Calculator, DefaultLayoutPlacesTheButtonsOnTheGrid) {
  struct Place {
    TdxCalcButtonKind Kind;
    RECT Rect;
  };
  // Buttons are 28 by 22 with gaps of 4, so columns step by 32 and rows by 26: the zero's top is
  // 30 + 3 * 26 = 108. The memory column stands apart by 12, from 32 to 44. The three wide buttons
  // of the top row are 47 across and end at the same right edge, 200.
  const Place places[] = {
      {cbMC, {4, 30, 32, 52}},       {cbMP, {4, 108, 32, 130}},     {cbNum7, {44, 30, 72, 52}},
      {cbNum0, {44, 108, 72, 130}},  {cbDecimal, {108, 108, 136, 130}}, {cbDiv, {140, 30, 168, 52}},
      {cbSqrt, {172, 30, 200, 52}},  {cbEqual, {172, 108, 200, 130}},   {cbBack, {51, 4, 98, 26}},
      {cbCancel, {102, 4, 149, 26}}, {cbClear, {153, 4, 200, 26}},
  };
  for (const Place& p : places) {
    const RECT& r = Calc->Button(p.Kind).BtnRect;
    EXPECT_TRUE(EqualRect(&r, &p.Rect)) << "button " << static_cast<int>(p.Kind) << ": " << r.left << "," << r.top
                                        << "," << r.right << "," << r.bottom;
  }
  EXPECT_EQ(L".", Calc->Button(cbDecimal).Text);
  EXPECT_EQ(L"sqrt", Calc->Button(cbSqrt).Text);
  // The 5 covers 76 to 104 across and 56 to 78 down. The second point, x = 38, falls in the wide
  // gap after the memory column and hits nothing.
  EXPECT_EQ(cbNum5, Calc->GetButtonKindAt(80, 60));
  EXPECT_EQ(cbNone, Calc->GetButtonKindAt(38, 60));
}

TEST_F(Calculator, KeyTableAnswersByShiftState) {
  struct KeyRow {
    WORD Key;
    TShiftState Shift;
    TdxCalcButtonKind Kind;
  };
  // One key can mean different buttons: R is MR with Ctrl but the reciprocal key cbRev with Shift,
  // and C clears only without Ctrl. Enter still means equals with Shift held.
  const KeyRow keys[] = {
      {VK_RETURN, ssShift, cbEqual}, {VK_ESCAPE, 0, cbClear}, {VK_DELETE, 0, cbCancel}, {'C', 0, cbClear},
      {'C', ssCtrl, cbNone},         {'L', ssCtrl, cbMC},     {'L', 0, cbNone},         {'R', ssCtrl, cbMR},
      {'R', ssShift, cbRev},         {'M', ssCtrl, cbMS},     {'P', ssCtrl, cbMP},      {VK_F9, ssAlt, cbSign},
  };
  for (const KeyRow& k : keys)
    EXPECT_EQ(k.Kind, TCustomdxCalculator::GetButtonKindKey(k.Key, k.Shift)) << "key " << k.Key;
}

// Keys held down on the keyboard: the system repeats their press, marked as
// repeats, until they are let go.
TEST_F(Calculator, AHeldDigitEntersOnceWhileAHeldBackspaceRepeats) {
  Show();
  const HWND h = Calc->Handle();
  testsupport::TUserHand hand;
  ASSERT_TRUE(testsupport::TakeKeyboard(h));
  // No key-up comes between the presses, so the second and third count as repeats and the digit is
  // entered once.
  for (int press = 0; press < 3; ++press) testsupport::KeyDown('5');
  EXPECT_EQ(L"5", Calc->Display);
  EXPECT_TRUE(Calc->Button(cbNum5).Down);
  testsupport::KeyUp('5');
  EXPECT_FALSE(Calc->Button(cbNum5).Down);
  // Entered through the engine, not the keyboard, to give the backspace enough digits: three
  // presses, repeats included, take 5678 down to 5.
  Press(*Calc, L"678");
  EXPECT_EQ(L"5678", Calc->Display);
  for (int press = 0; press < 3; ++press) testsupport::KeyDown(VK_BACK);
  EXPECT_EQ(L"5", Calc->Display);
  testsupport::KeyUp(VK_BACK);
  EXPECT_FALSE(Calc->Button(cbBack).Down);
  // Asked by hand, as a dialog asks it.
  EXPECT_EQ(DLGC_WANTARROWS, SendMessageW(h, WM_GETDLGCODE, 0, 0));
}

// A key held while the focus goes elsewhere comes up there: back in the
// calculator, the same key counts again and no button stays drawn down.
TEST_F(Calculator, AKeyHeldAsTheFocusLeavesCountsAgainOnReturn) {
  // In the first case the held 5 is entered, and the 5 typed on return must not pass for a repeat:
  // 55. In the second, the held Enter gives 4, then +1 and a fresh Enter give 5. Each script
  // starts with C, so nothing carries over between cases.
  struct TCase {
    const wchar_t* Before;  // pressed first
    WORD Held;
    std::wstring_view Then;  // typed on return, then Enter when asked
    bool Enter;
    const wchar_t* Display;
  } cases[] = {{L"C", '5', L"5", false, L"55"}, {L"C2+2", VK_RETURN, L"+1", true, L"5"}};
  Show();
  testsupport::TUserHand hand;
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << c.Held);
    Press(*Calc, c.Before);
    ASSERT_TRUE(testsupport::TakeKeyboard(Calc->Handle()));
    testsupport::KeyDown(c.Held);
    ASSERT_TRUE(testsupport::TakeKeyboard(Form->Handle()));
    // The form has the focus by now, so the calculator never receives this key-up and must have
    // let go of the key when it lost the focus.
    testsupport::KeyUp(c.Held);
    ASSERT_TRUE(testsupport::TakeKeyboard(Calc->Handle()));
    for (int kind = 0; kind < kCalcButtonCount; ++kind)
      EXPECT_FALSE(Calc->Button(TdxCalcButtonKind(kind)).Down) << "button " << kind;
    testsupport::TypeText(c.Then);
    if (c.Enter) testsupport::PressKey(VK_RETURN);
    EXPECT_EQ(c.Display, Calc->Display);
  }
}

// The user clicks a digit while another control holds the focus, and that
// control's exit handler takes the calculator away first: hidden, disabled or
// freed, it types nothing, holds no mouse, and nothing freed is touched.
TEST_F(Calculator, AClickWhoseFocusMoveTakesTheCalculatorAwayTypesNothing) {
  enum TWay { Hidden, Disabled, Freed };
  const std::pair<const char*, TWay> ways[] = {{"hidden", Hidden}, {"disabled", Disabled}, {"freed", Freed}};
  auto* edit = new TEdit(Form.get());
  edit->SetParent(Form.get());
  edit->SetBounds(250, 10, 100, 21);
  Form->Show();
  testsupport::TUserHand hand;
  for (const auto& [what, way] : ways) {
    SCOPED_TRACE(what);
    // Declared before the calculator, so that it is watching for the object's whole life.
    testsupport::TFreedObjectWatch watch;
    TDisplayCalculator* calc = new testsupport::TGuarded<TDisplayCalculator>(Form.get());
    calc->SetParent(Form.get());
    calc->HandleNeeded();
    int clicks = 0;
    calc->OnButtonClick = [&clicks](TObject*, TdxCalcButtonKind&) { ++clicks; };
    // Runs inside the mouse press, as the focus leaves the edit for the calculator. Freeing also
    // nulls the local pointer, which the later checks and the delete depend on.
    edit->OnExit = [&calc, way = way](TObject*) {
      if (way == Hidden) calc->SetVisible(false);
      if (way == Disabled) calc->SetEnabled(false);
      if (way == Freed) delete std::exchange(calc, nullptr);
    };
    // Without the focus in the edit the click would cause no exit, and the handler would never
    // run.
    ASSERT_TRUE(testsupport::TakeKeyboard(edit->Handle()));
    const RECT seven = calc->Button(cbNum7).BtnRect;
    testsupport::MoveMouseTo(calc->ClientToScreen(POINT{(seven.left + seven.right) / 2, (seven.top + seven.bottom) / 2}));
    testsupport::WaitOutDoubleClick();
    testsupport::MouseDown();
    // Read between press and release, because letting the button go would end a capture and hide
    // the failure.
    const bool held = calc && GetCapture() == calc->Handle();
    testsupport::MouseUp();
    testsupport::Settle();
    // The edit outlives this round but the handler refers to its local pointer, so it is taken off
    // before that goes out of scope.
    edit->OnExit = nullptr;
    EXPECT_EQ(0, clicks);
    EXPECT_FALSE(held);
    if (calc) {
      EXPECT_EQ(L"", calc->Display);
      EXPECT_FALSE(calc->Button(cbNum7).Down);
    }
    delete calc;
    EXPECT_EQ(0, watch.Touches());
  }
}

TEST_F(Calculator, ResizingFitsTheButtonsAndClearsMemoryAndThePendingOperation) {
  Show();
  Press(*Calc, L"7M5+");
  ASSERT_EQ(7.0L, Calc->Memory());
  // The size asked is only a target: whole-pixel buttons and gaps make the client area 304 by 201.
  Calc->SetBounds(0, 0, 300, 200);
  RECT client{};
  GetClientRect(Calc->Handle(), &client);
  EXPECT_EQ(304, client.right);
  EXPECT_EQ(201, client.bottom);
  // Works out to 256, 162, 298, 195: a button of 42 by 33, with columns stepping by 48 and rows by
  // 39. A margin of 6 beyond it gives the client size above.
  const RECT equal{6 + 42 + 12 + 4 + 4 * 48, 6 + 4 * 39, 6 + 42 + 12 + 4 + 4 * 48 + 42, 5 * 39};
  EXPECT_TRUE(EqualRect(&Calc->Button(cbEqual).BtnRect, &equal));
  EXPECT_EQ(0.0L, Calc->Memory());
  EXPECT_TRUE(Calc->Button(cbMR).Grayed);
  // Had the pending 5+ survived the resize, this would show 8.
  Press(*Calc, L"3=");
  EXPECT_EQ(L"3", Calc->Display);
}

// Sized large, the buttons are fitted once to the size asked: the size they
// give the calculator is not fitted again (which shrinks it step by step).
TEST_F(Calculator, ALargeSizeFitsTheButtonsToTheSizeAsked) {
  struct TCase {
    SIZE Asked, Client;
    int ButtonHeight;
  } cases[] = {{{600, 400}, {598, 397}, 65}, {{1000, 1000}, {986, 660}, 108}};
  Show();
  for (const TCase& c : cases) {
    // The second case starts from the size the first one left, so the result must depend on the
    // size asked and not on the current one.
    Calc->SetBounds(0, 0, c.Asked.cx, c.Asked.cy);
    RECT client{};
    GetClientRect(Calc->Handle(), &client);
    EXPECT_EQ(c.Client.cx, client.right) << c.Asked.cx;
    EXPECT_EQ(c.Client.cy, client.bottom) << c.Asked.cx;
    const RECT& seven = Calc->Button(cbNum7).BtnRect;
    EXPECT_EQ(c.ButtonHeight, seven.bottom - seven.top) << c.Asked.cx;
  }
}

TEST_F(Calculator, PasteReadsANumberWithoutTheCurrencyAndAnythingElseAsZero) {
  TFormatSettings s = Settings(L',', L'.');
  s.CurrencyString = L"EUR";
  // Overrides the fixture's settings until the test ends, making the comma the decimal separator.
  TFormatSettingsScope locale(s);
  Show();
  Clipboard().SetAsText(L" 12,5 EUR ");
  Calc->PasteFromClipboard();
  EXPECT_EQ(L"12,5", Calc->Display);
  EXPECT_EQ(csValid, Calc->Status());
  // The pasted number stays open for entry, as if typed: the digit is appended instead of starting
  // a new number.
  Press(*Calc, L"1");
  EXPECT_EQ(L"12,51", Calc->Display);
  Clipboard().SetAsText(L"abc");
  Calc->PasteFromClipboard();
  EXPECT_EQ(L"0", Calc->Display);
  Calc->Display = L"42";
  Calc->CopyToClipboard();
  EXPECT_EQ(L"42", Clipboard().AsText());
}

TEST_F(Calculator, AGreyedMemoryButtonDrawsItsCaptionInTheShadowColour) {
  Show();
  TBitmap before, after;
  const RECT mc = Calc->Button(cbMC).BtnRect;
  const COLORREF red = ColorToRGB(clRed);
  // The memory is still zero here, so MC is greyed and shows none of the red it has once 7M has
  // stored a number.
  PrintClient(Calc->Handle(), before);
  EXPECT_FALSE(HasColor(before, mc, red));
  Press(*Calc, L"7M");
  PrintClient(Calc->Handle(), after);
  EXPECT_TRUE(HasColor(after, mc, red));
  EXPECT_TRUE(HasColor(after, Calc->Button(cbNum7).BtnRect, ColorToRGB(clBlue)));
}

TEST_F(Calculator, ItsOwnFontLeavesTheParentsAndItsSingleBorderFollowsCtl3D) {
  Calc->SetParent(Form.get());
  EXPECT_FALSE(Calc->Ctl3D());
  EXPECT_FALSE(Calc->ParentCtl3D());
  EXPECT_TRUE(Calc->ParentFont());
  Form->Font().SetName(L"Courier New");
  EXPECT_EQ(L"Courier New", Calc->Font().Name());
  // Changing the calculator's own font cuts the link to the form's: the name inherited so far
  // stays, and the later change to Arial no longer arrives.
  Calc->Font().SetSize(13);
  EXPECT_FALSE(Calc->ParentFont());
  Form->Font().SetName(L"Arial");
  EXPECT_EQ(L"Courier New", Calc->Font().Name());

  // Set before Show creates the window, so that the window is made with the border.
  Calc->FBorderStyle = TdxCalcBorderStyle::bsSingle;
  Show();
  // Asks for the handle on each call, so the styles read are those of the current window even if
  // the 3-D switch recreates it.
  auto styleOf = [&] {
    return std::pair{GetWindowLongPtrW(Calc->Handle(), GWL_STYLE) & WS_BORDER,
                     GetWindowLongPtrW(Calc->Handle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE};
  };
  EXPECT_EQ(std::pair(LONG_PTR(WS_BORDER), LONG_PTR(0)), styleOf()) << "flat: a plain border";
  Calc->SetCtl3D(true);
  EXPECT_EQ(std::pair(LONG_PTR(0), LONG_PTR(WS_EX_CLIENTEDGE)), styleOf()) << "3-D: the sunken edge";
}

}  // namespace valueeditors_test
