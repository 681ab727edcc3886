// The calculator editor: the calculator's display is the editor's text.
#include "ValueEditorsTest.h"
#include "dxPopupEdits.h"
#include "support/FreedObjectWatch.h"
#include "support/RealInput.h"

#include <utility>

using namespace tvk;
namespace valueeditors_test {

namespace {

struct CalcEdit : EditorFixture<TdxInplaceCalcEdit> {
  TFormatSettingsScope Locale{Settings()};
  void OpenCalculator(const WideString& text) {
    Open(text);
    Edit->DropDown();
    EXPECT_TRUE(Edit->ListVisible());
    EXPECT_NE(nullptr, Edit->PopupCalculator());
  }
  bool CalculatorShown() { return IsWindowVisible(Edit->PopupCalculator()->Handle()) != FALSE; }
  // The user's typing while the calculator is down, which holds the focus.
  void Chars(const std::wstring& keys) {
    ASSERT_EQ(Edit->PopupCalculator()->Handle(), GetFocus());
    testsupport::TypeText(keys);
  }
};

}  // namespace

TEST_F(CalcEdit, StartsFromTheCellsNumberAndEnterLeavesTheResultMarkedModified) {
  OpenCalculator(L"12.5");
  EXPECT_TRUE(CalculatorShown());
  EXPECT_FALSE(Edit->GetEditModified());
  Chars(L"+2");
  EXPECT_EQ(L"2", Edit->GetTextValue());
  testsupport::PressKey(VK_RETURN);
  EXPECT_EQ(L"14.5", Edit->GetTextValue());
  EXPECT_TRUE(Edit->GetEditModified());
  EXPECT_FALSE(CalculatorShown());
}

TEST_F(CalcEdit, AnErrorOnTheDisplayBecomesZeroWhenTheCalculatorCloses) {
  OpenCalculator(L"5");
  Edit->FBeepOnError = false;
  Chars(L"/0=");
  EXPECT_EQ(CalcErrorText(), Edit->GetTextValue());
  testsupport::PressKey(VK_ESCAPE);
  EXPECT_FALSE(CalculatorShown());
  EXPECT_EQ(L"0", Edit->GetTextValue());
}

// The keys a user presses over a cell whose text is no number.
TEST_F(CalcEdit, ACellThatIsNoNumberStartsTheCalculatorFromZero) {
  SetForegroundWindow(Form->Handle());
  struct TCase {
    const wchar_t* Keys;
    const wchar_t* Result;
  } cases[] = {{L"+2", L"2"}, {L"*3", L"0"}};
  for (const TCase& c : cases) {
    RaisedErrors errors;
    Open(L"abc");
    Edit->SetFocus();
    testsupport::PressKey(VK_F4);
    ASSERT_TRUE(Edit->ListVisible());
    testsupport::TypeText(c.Keys);
    testsupport::PressKey(VK_RETURN);
    EXPECT_FALSE(CalculatorShown());
    EXPECT_EQ(c.Result, Edit->GetTextValue()) << UTF8Encode(c.Keys);
    EXPECT_EQ("", errors.Text()) << UTF8Encode(c.Keys);
  }
}

TEST_F(CalcEdit, QuickCloseOnEqualsAndEscapeKeepsTheLastDisplay) {
  Edit->FQuickClose = true;
  OpenCalculator(L"3");
  Chars(L"*4");
  EXPECT_TRUE(CalculatorShown());
  Chars(L"=");
  EXPECT_FALSE(CalculatorShown());
  EXPECT_EQ(L"12", Edit->GetTextValue());
  Edit->FQuickClose = false;
  // The closed pop-up's own notice, sent by hand: it lets the editor drop down again.
  SendMessageW(Edit->Handle(), WM_POPUPCLOSED, 0, 0);
  OpenCalculator(L"7");
  Chars(L"+8");
  testsupport::PressKey(VK_ESCAPE);
  EXPECT_FALSE(CalculatorShown());
  EXPECT_EQ(L"8", Edit->GetTextValue());
}

// The calculator's buttons have no use for a double click: the user's two
// quick clicks on a digit type it twice, and the calculator stays down.
TEST_F(CalcEdit, TwoQuickClicksOnADigitTypeItTwice) {
  OpenCalculator(L"0");
  TdxPopupCalculator& calc = *Edit->PopupCalculator();
  const RECT seven = calc.Button(TdxCalcButtonKind::cbNum7).BtnRect;
  const POINT onSeven = calc.ClientToScreen(POINT{(seven.left + seven.right) / 2, (seven.top + seven.bottom) / 2});
  testsupport::TUserHand hand;
  testsupport::MoveMouseTo(onSeven);
  testsupport::WaitOutDoubleClick();
  ASSERT_TRUE(testsupport::ClickTwiceQuicklyAt(onSeven));
  EXPECT_EQ(L"77", Edit->GetTextValue());
  EXPECT_TRUE(CalculatorShown());
  testsupport::PressKey(VK_ESCAPE);
}

// A key whose change handler hides the host, or the part of the form it sits
// on, takes the calculator down with it: none stays over the form for an
// editor nobody sees.
TEST_F(CalcEdit, AKeyWhoseChangeHandlerHidesTheHostClosesTheCalculator) {
  OpenCalculator(L"1");
  Edit->OnChange = [this](TObject*) { Host->SetVisible(false); };
  Chars(L"5");
  EXPECT_FALSE(IsWindowVisible(Edit->Handle()));
  EXPECT_FALSE(CalculatorShown());
  Edit->OnChange = nullptr;
}

// A program's handler frees the form that holds the editor (and the
// calculator with it) as the user works the dropped calculator: the editor's
// change handler on a typed digit, a clicked digit or Enter, or with quick
// close on '='; the calculator's own button or result handler. The key or
// click ends there, touching nothing freed.
TEST_F(CalcEdit, AHandlerThatFreesTheFormEndsTheKeyOrClickThere) {
  enum TFreer { Change, ButtonClick, Result };
  enum TInput { Digit, Click, Enter, Equals };
  struct TCase {
    const char* What;
    TFreer Freer;
    TInput Input;
    bool QuickClose;
  };
  const TCase cases[] = {
      {"change, typed digit", Change, Digit, false},
      {"change, clicked digit", Change, Click, false},
      {"change, Enter", Change, Enter, false},
      {"change, '=' with quick close", Change, Equals, true},
      {"button handler, typed digit", ButtonClick, Digit, false},
      {"button handler, clicked digit", ButtonClick, Click, false},
      {"result handler, Enter", Result, Enter, false},
      {"result handler, '=' with quick close", Result, Equals, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    testsupport::TFreedObjectWatch watch;
    TForm* owner = CreateComponent<testsupport::TGuarded<TForm>>(nullptr, kCreateNew);
    owner->SetBounds(30, 30, 400, 300);
    auto* host = new testsupport::TGuarded<tvk_test::TCellHost>(owner);
    host->SetParent(owner);
    host->SetBounds(0, 0, 300, 250);
    auto* edit = new testsupport::TGuarded<TdxInplaceCalcEdit>(host);
    edit->SetParent(host);
    host->Editor = edit;
    edit->FQuickClose = c.QuickClose;
    owner->Show();
    host->Cells = {L"3"};
    host->EditCell(0);
    edit->DropDown();
    TdxPopupCalculator* calc = edit->PopupCalculator();
    ASSERT_NE(nullptr, calc);
    ASSERT_TRUE(testsupport::TakeKeyboard(calc->Handle()));
    if (c.Input == Enter || c.Input == Equals) testsupport::TypeText(L"+4");
    int frees = 0;
    auto free = [&] {
      ++frees;
      delete std::exchange(owner, nullptr);
    };
    if (c.Freer == Change) edit->OnChange = [&](TObject*) { free(); };
    if (c.Freer == ButtonClick) calc->OnButtonClick = [&](TObject*, TdxCalcButtonKind&) { free(); };
    if (c.Freer == Result) calc->OnResult = [&](TObject*) { free(); };
    if (c.Input == Digit) testsupport::TypeText(L"7");
    if (c.Input == Enter) testsupport::PressKey(VK_RETURN);
    if (c.Input == Equals) testsupport::TypeText(L"=");
    if (c.Input == Click) {
      const RECT seven = calc->Button(TdxCalcButtonKind::cbNum7).BtnRect;
      const POINT at = calc->ClientToScreen(POINT{(seven.left + seven.right) / 2, (seven.top + seven.bottom) / 2});
      testsupport::MoveMouseTo(at);
      testsupport::WaitOutDoubleClick();
      testsupport::ClickAt(at);
    }
    testsupport::Settle();
    Application().ProcessMessages();
    EXPECT_EQ(1, frees);
    EXPECT_EQ(nullptr, owner) << "the handler freed the form";
    EXPECT_EQ(0, watch.Touches());
    delete owner;
  }
}

}  // namespace valueeditors_test
