// The spin editor (limits, rounding, separators, keys, the held button's
// repeat), the time editor (fields at the caret, digit rules, its value), and
// which of the masked, spin and date editors the close lock holds open.
#include "support/RealInput.h"
#include "support/VariantValues.h"
#include "ValueEditorsTest.h"
#include "dxPopupEdits.h"
#include "dxValueEdits.h"

#include <windowsx.h>

#include <limits>
#include <type_traits>

using namespace tvk;
namespace valueeditors_test {

namespace {

// An editor with the close lock raised, as a drop-down in progress raises it.
template <class TEditor>
class TCloseLocked : public TEditor {
public:
  explicit TCloseLocked(TComponent* owner) : TEditor(owner) { this->FDisableCloseEditor = true; }
};

template <class TEditor>
struct CloseLock : EditorFixture<TCloseLocked<TEditor>> {};
using CloseLockedEditors = ::testing::Types<TdxInplaceMaskEdit, TdxInplaceSpinEdit, TdxInplaceDateEdit>;
TYPED_TEST_SUITE(CloseLock, CloseLockedEditors);

struct Spin : EditorFixture<TdxInplaceSpinEdit> {
  TFormatSettingsScope Locale{Settings()};
  // The screen point in the middle of the upper or lower button.
  POINT ButtonPoint(bool upper) {
    auto vd = Edit->CreateViewData(false);
    TdxEditViewInfo vi;
    Edit->EditClass().CalcViewInfo(*vd, false, vi);
    const RECT column =
        TdxInplaceSpinEditClass::SpinButtonColumn(vi, TdxInplaceSpinEditClass::CalcSpinButtonWidth(*vd));
    RECT window{};
    GetWindowRect(Edit->Handle(), &window);
    const int middle = (column.top + column.bottom) / 2;
    return POINT{window.left + (column.left + column.right) / 2,
                 window.top + (upper ? (column.top + middle) / 2 : (middle + column.bottom) / 2)};
  }
  LRESULT HitTest(bool upper) {
    const POINT p = ButtonPoint(upper);
    return SendMessageW(Edit->Handle(), WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y));
  }
  void Key(WORD key, bool ctrl = false) {
    if (ctrl)
      testsupport::PressKey(key, {VK_CONTROL});
    else
      testsupport::PressKey(key);
  }
};

}  // namespace

TEST_F(Spin, LimitsClampUnlessBothAreZeroAndIntegersRoundHalvesToEven) {
  struct Row {
    TdxValueType Type;
    double Min, Max, Value;
    const wchar_t* Text;
  };
  const Row rows[] = {
      {vtInt, 0, 0, 12345, L"12345"}, {vtInt, 0, 0, -7, L"-7"},    {vtInt, 5, 5, 100, L"5"},
      {vtInt, 5, 5, -100, L"5"},      {vtInt, 0, 0, 2.5, L"2"},    {vtInt, 0, 0, 3.5, L"4"},
      {vtInt, 1, 10, 11, L"10"},      {vtInt, 1, 10, -1, L"1"},    {vtFloat, 0, 0, 1.25, L"1.25"},
      {vtFloat, -1, 1, 0.1, L"0.1"},  {vtInt, 10, 1, 50, L"1"},
  };
  Open(L"0");
  for (const Row& row : rows) {
    Edit->SetValueType(row.Type);
    Edit->SetMinMaxValues(row.Min, row.Max);
    Edit->SetValue(row.Value);
    EXPECT_EQ(row.Text, Edit->GetTextValue()) << row.Min << ".." << row.Max << " " << row.Value;
  }
  Edit->SetValueType(vtInt);
  Edit->SetMinMaxValues(3, 9);
  Edit->SetEditValue(L"2.5");
  EXPECT_EQ(3.0, Edit->GetValue());
  Edit->SetEditValue(L"");
  EXPECT_EQ(3.0, Edit->GetValue());
}

TEST_F(Spin, FloatTextReadsWithEitherSeparatorWithoutTouchingTheLocale) {
  TFormatSettingsScope comma(Settings(L',', L'.'));
  Open(L"0");
  Edit->SetValueType(vtFloat);
  Edit->SetEditValue(L"1.5");
  EXPECT_EQ(1.5, Edit->GetValue());
  Edit->SetEditValue(L"1,5");
  EXPECT_EQ(1.5, Edit->GetValue());
  EXPECT_EQ(L',', FormatSettings().DecimalSeparator);
  Edit->SetValue(2.25);
  EXPECT_EQ(L"2,25", Edit->GetTextValue());
}

// The user holds the upper button down through the real repeat timer, slides
// off onto the lower half and back, and lets go.
TEST_F(Spin, AHeldButtonStepsAtOnceThenAtEveryTickAndPausesOffThePressedHalf) {
  Open(L"0");
  ASSERT_EQ(HTBORDER, HitTest(true));
  testsupport::MoveMouseTo(ButtonPoint(true));
  testsupport::WaitOutDoubleClick();
  testsupport::MouseDown();
  EXPECT_EQ(L"1", Edit->GetTextValue());
  EXPECT_TRUE(Edit->RepeatTimerRunning());
  EXPECT_EQ(sbTopDown, Edit->StatePressed());
  EXPECT_TRUE(testsupport::PumpUntil([&] { return Edit->GetTextValue() == L"2"; }, 2000));
  testsupport::MoveMouseTo(ButtonPoint(false));
  const WideString paused = Edit->GetTextValue();
  testsupport::PumpFor(500);
  EXPECT_EQ(paused, Edit->GetTextValue()) << "no step while the pointer is off the pressed half";
  EXPECT_TRUE(Edit->RepeatTimerRunning());
  testsupport::MoveMouseTo(ButtonPoint(true));
  const double resumed = Edit->GetValue();
  EXPECT_TRUE(testsupport::PumpUntil([&] { return Edit->GetValue() >= resumed + 2; }, 2000));
  EXPECT_TRUE(Edit->GetEditModified());
  testsupport::MouseUp();
  EXPECT_EQ(sbNotDown, Edit->StatePressed());
  const double released = Edit->GetValue();
  testsupport::PumpFor(500);
  EXPECT_EQ(released, Edit->GetValue()) << "nothing repeats after the release";
  EXPECT_FALSE(Edit->RepeatTimerRunning());
  testsupport::TurnWheel(-1);
  EXPECT_EQ(released - 1, Edit->GetValue());
  EXPECT_EQ(sbNotDown, Edit->StatePressed());
}

// Down pressed on the keyboard while the upper button is held steps down, and
// the press ends with the key.
TEST_F(Spin, AnArrowKeyPressedWhileAButtonIsHeldSteps) {
  Open(L"5");
  testsupport::MoveMouseTo(ButtonPoint(true));
  testsupport::WaitOutDoubleClick();
  testsupport::MouseDown();
  ASSERT_EQ(L"6", Edit->GetTextValue());
  Edit->SetEditModified(false);
  testsupport::PressKey(VK_DOWN);
  EXPECT_EQ(L"5", Edit->GetTextValue());
  EXPECT_TRUE(Edit->GetEditModified());
  EXPECT_EQ(sbNotDown, Edit->StatePressed());
  testsupport::MouseUp();
  testsupport::PumpFor(500);
  EXPECT_EQ(L"5", Edit->GetTextValue()) << "nothing repeats";
  EXPECT_FALSE(Edit->RepeatTimerRunning());
}

// The user's two quick clicks on a spin button are two steps, and nothing
// repeats after the release.
TEST_F(Spin, AQuickSecondClickOnAButtonStepsAgain) {
  Open(L"0");
  const struct {
    bool Upper;
    const wchar_t* Text;
  } cases[] = {{true, L"2"}, {false, L"0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Upper ? "the upper button" : "the lower button");
    {
      testsupport::TUserHand hand;
      ASSERT_TRUE(testsupport::ClickTwiceQuicklyAt(ButtonPoint(c.Upper)));
    }
    EXPECT_EQ(c.Text, Edit->GetTextValue());
    EXPECT_EQ(sbNotDown, Edit->StatePressed());
    testsupport::PumpFor(GetDoubleClickTime() + 50);
    EXPECT_EQ(c.Text, Edit->GetTextValue());
    EXPECT_FALSE(Edit->RepeatTimerRunning());
  }
}

// A program's change handler that ends the edit at the first step (the host
// closing the editor, perhaps to edit the next cell with it): the user's
// button, key or wheel steps nothing more, in no cell, and leaves no editor
// modified or holding the mouse.
TEST_F(Spin, AStepWhoseChangeHandlerClosesTheEditorOrMovesItEndsThePress) {
  enum class Hand { Button, Key, Wheel };
  for (const Hand hand : {Hand::Button, Hand::Key, Hand::Wheel})
    for (const bool nextCell : {false, true}) {
      SCOPED_TRACE(testing::Message() << (hand == Hand::Button ? "held button" : hand == Hand::Key ? "held Up" : "wheel")
                                      << (nextCell ? ": edits the next cell" : ": closes the editor"));
      Host->Cells = {L"5", L"20"};
      Host->EditCell(0);
      ASSERT_TRUE(testsupport::TakeKeyboard(Edit->Handle()));
      int changes = 0;
      Edit->OnChange = Host->EndEditAtFirstChange(changes, nextCell);
      testsupport::MoveMouseTo(ButtonPoint(true));
      testsupport::WaitOutDoubleClick();
      {
        testsupport::TUserHand held;
        if (hand == Hand::Button) testsupport::MouseDown();
        if (hand == Hand::Key) testsupport::KeyDown(VK_UP);
        if (hand == Hand::Wheel) testsupport::TurnWheel(1);
        testsupport::PumpFor(700);  // past the first repeat
        EXPECT_NE(Edit->Handle(), GetCapture());
        EXPECT_EQ(sbNotDown, Edit->StatePressed());
        EXPECT_FALSE(Edit->RepeatTimerRunning());
      }
      testsupport::PumpFor(50);
      Edit->OnChange = nullptr;
      EXPECT_EQ(1, changes) << "one step";
      EXPECT_EQ(L"6", VarToStr(Host->Cells[0]));
      EXPECT_FALSE(Edit->GetEditModified()) << "no editor is left modified";
      if (Host->EditingCell >= 0) Host->CloseEditor();
      EXPECT_EQ(L"20", VarToStr(Host->Cells[1])) << "the next cell keeps its value";
    }
}

// An integer editor keeps every digit of a 64-bit number through its limits
// and through steps of any size, and holds a value past the range at its
// end; Up and Down come through the system's queue.
TEST_F(Spin, AWholeNumberKeepsEveryDigitThroughLimitsStepsAndValuesPastTheRange) {
  RaisedErrors errors;
  SetForegroundWindow(Form->Handle());
  Open(L"0");
  Edit->SetFocus();
  struct TCase {
    double Min, Max, Increment;
    const wchar_t* Text;
    WORD Key;
    const wchar_t* Stepped;
  } cases[] = {
      {0, 0, 0.5, L"9007199254740993", VK_UP, L"9007199254740994"},  // halves go to the even neighbour
      {0, 0, 0.5, L"9007199254740994", VK_UP, L"9007199254740994"},
      {0, 0, 1.5, L"9007199254740993", VK_DOWN, L"9007199254740992"},
      {0, 9007199254740994.0, 1, L"9007199254740993", VK_UP, L"9007199254740994"},
      {0, 9007199254740994.0, 1, L"9007199254740994", VK_UP, L"9007199254740994"},
      {-5, 9223372036854775808.0, 1, L"9223372036854775806", VK_UP, L"9223372036854775807"},
      {0, 0, 2.5, L"9223372036854775806", VK_UP, L"9223372036854775806"},  // past the end: left as it is
      {0, 0, 0.75, L"-9223372036854775808", VK_DOWN, L"-9223372036854775808"},
  };
  for (const TCase& c : cases) {
    Edit->SetMinMaxValues(c.Min, c.Max);
    Edit->FIncrement = c.Increment;
    Edit->SetEditText(c.Text);
    testsupport::PressKey(c.Key);
    EXPECT_EQ(c.Stepped, Edit->GetTextValue()) << c.Text << " by " << c.Increment;
  }
  Edit->SetMinMaxValues(0, 0);
  Edit->SetValue(1e30);
  EXPECT_EQ(L"9223372036854775807", Edit->GetTextValue());
  Edit->SetValue(-1e30);
  EXPECT_EQ(L"-9223372036854775808", Edit->GetTextValue());
  EXPECT_EQ("", errors.Text());
}

// A floating-point step past the largest number leaves the number as it is,
// or a limit takes it; Up and Down come through the system's queue.
TEST_F(Spin, AFloatStepPastTheLargestNumberLeavesTheNumber) {
  SetForegroundWindow(Form->Handle());
  Open(L"0");
  Edit->SetValueType(vtFloat);
  Edit->SetFocus();
  struct TCase {
    double Min, Max;
    const wchar_t* Text;
    WORD Key;
    const wchar_t* Stepped;
  } cases[] = {
      {0, 0, L"1.7E308", VK_UP, L"1.7E308"},
      {0, 0, L"-1.7E308", VK_DOWN, L"-1.7E308"},
      {0, 0, L"1E308", VK_DOWN, L"0"},
      {-1.75e308, 1.75e308, L"1.7E308", VK_UP, L"1.75E308"},
  };
  Edit->FIncrement = 1e308;
  for (const TCase& c : cases) {
    Edit->SetMinMaxValues(c.Min, c.Max);
    Edit->SetEditText(c.Text);
    testsupport::PressKey(c.Key);
    EXPECT_EQ(c.Stepped, Edit->GetTextValue()) << UTF8Encode(c.Text);
  }
}

TEST_F(Spin, ArrowKeysSpinOnlyWithCtrlWhenAskedAndADisabledTextOnlySpins) {
  Open(L"5");
  Key(VK_UP);
  EXPECT_EQ(L"6", Edit->GetTextValue());
  EXPECT_EQ(sbNotDown, Edit->StatePressed());
  Edit->FUseCtrlIncrement = true;
  Key(VK_DOWN);
  EXPECT_EQ(L"6", Edit->GetTextValue());
  Key(VK_DOWN, true);
  EXPECT_EQ(L"5", Edit->GetTextValue());
  Edit->FEditorEnabled = false;
  const int end = static_cast<int>(Edit->GetTextValue().size());
  Edit->SetSelection(end, end);
  Type(L"7\b");
  EXPECT_EQ(L"5", Edit->GetTextValue());
  Key(VK_UP, true);
  EXPECT_EQ(L"6", Edit->GetTextValue());
  Host->EditModify = false;
  Key(VK_UP, true);
  EXPECT_EQ(L"6", Edit->GetTextValue());
}

namespace {

struct TimeEdit : EditorFixture<TdxInplaceTimeEdit> {
  TFormatSettingsScope Locale{Settings()};
  void Caret(int position) { SendMessageW(Edit->Handle(), EM_SETSEL, position, position); }
};

}  // namespace

TEST_F(TimeEdit, StepsTheFieldAtTheCaretAndKeepsTheCaretThere) {
  Open(L"");
  Edit->SetValue(EncodeTime(10, 20, 30, 0));
  EXPECT_EQ(L"10:20:30", Edit->GetTextValue());
  Caret(4);
  EXPECT_EQ(L'N', Edit->PartAtCaret());
  testsupport::PressKey(VK_UP);
  EXPECT_EQ(L"10:21:30", Edit->GetTextValue());
  EXPECT_EQ(4, Edit->SelStart());
  Caret(0);
  testsupport::PressKey(VK_DOWN);
  EXPECT_EQ(L"09:21:30", Edit->GetTextValue());
  Edit->SetValue(EncodeTime(23, 59, 59, 0));
  Caret(7);
  testsupport::PressKey(VK_UP);
  EXPECT_EQ(L"23:59:59", Edit->GetTextValue());
  Edit->SetValue(-0.1);
  EXPECT_EQ(L"23:59:59", Edit->GetTextValue());
}

TEST_F(TimeEdit, DigitRulesOfTheHourMinuteAndSecondFields) {
  Open(L"");
  Edit->SetValue(EncodeTime(21, 0, 0, 0));
  struct Row {
    int Caret;
    wchar_t Key;
    bool Valid;
  };
  const Row rows[] = {{0, L'2', true}, {0, L'3', false}, {1, L'3', true}, {1, L'4', false},
                      {3, L'5', true}, {3, L'6', false}, {6, L'6', false}, {7, L'9', true}};
  for (const Row& row : rows) {
    Caret(row.Caret);
    EXPECT_EQ(row.Valid, Edit->IsValidNumberChar(row.Key)) << row.Caret << " " << static_cast<char>(row.Key);
  }
  Caret(3);
  Type(L"6");
  EXPECT_EQ(L"21:00:00", Edit->GetTextValue());
}

TEST_F(TimeEdit, ValueKeepsTheDatePartApartAndReadsZeroAsZero) {
  Open(L"45000.75");
  EXPECT_EQ(L"18:00:00", Edit->GetTextValue());
  EXPECT_EQ(45000.0, Edit->SavedDate());
  EXPECT_EQ(Variant(45000.75), Edit->GetEditValue());
  EXPECT_FALSE(Edit->GetEditModified());
  Edit->SetEditValue(L"");
  EXPECT_EQ(L"00:00:00", Edit->GetTextValue());
  EXPECT_EQ(VarFromCurrency(0), Edit->GetEditValue());
}

// A value that is no number of days (NaN, infinities, past the date range,
// a text naming none) reads as no time: the editor shows zero and keeps no
// date of the value it held before.
TEST_F(TimeEdit, AValueThatIsNoNumberOfDaysReadsAsZero) {
  Open(L"");
  const struct {
    const char* What;
    Variant Value;
  } rows[] = {{"NaN", Variant(std::numeric_limits<double>::quiet_NaN())},
              {"infinity", Variant(std::numeric_limits<double>::infinity())},
              {"minus infinity", Variant(-std::numeric_limits<double>::infinity())},
              {"1e300", Variant(1e300)},
              {"the text NAN", Variant(L"NAN")},
              {"the text INF", Variant(L"INF")}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.What);
    Edit->SetEditValue(Variant(45000.75));
    ASSERT_EQ(45000.0, Edit->SavedDate());
    EXPECT_NO_THROW(Edit->SetEditValue(row.Value));
    EXPECT_EQ(L"00:00:00", Edit->GetTextValue());
    EXPECT_EQ(0.0, Edit->SavedDate());
    EXPECT_EQ(VarFromCurrency(0), Edit->GetEditValue());
  }
}

// One editor serves cell after cell, as a tree list reuses it.
TEST_F(TimeEdit, EachCellShowsItsOwnTimeInWholeSecondsAndADateBeforeDayZeroComesBackAsItWent) {
  const double lastSecond = 45001 + EncodeTime(23, 59, 59, 0);
  Host->Cells = {Variant(45000.25), Variant(45001 + EncodeTime(23, 59, 59, 500))};
  Host->EditCell(0);
  EXPECT_EQ(L"06:00:00", Edit->GetTextValue());
  Host->EditCell(1);
  EXPECT_EQ(L"23:59:59", Edit->GetTextValue());
  EXPECT_EQ(Variant(lastSecond), Edit->GetEditValue());
  for (double moment : {-1.25, -2.5, -0.75}) {
    Edit->SetEditValue(Variant(moment));
    EXPECT_EQ(Variant(moment), Edit->GetEditValue()) << moment;
  }
}

// A modified masked editor holds the host's close while the lock is up; the
// spin and date editors never do.
TYPED_TEST(CloseLock, OnlyTheMaskedEditorHoldsTheCloseOfAModifiedText) {
  TFormatSettingsScope locale{Settings()};
  this->Open(L"");
  this->Type(L"1");
  ASSERT_TRUE(this->Edit->GetEditModified());
  EXPECT_EQ((std::is_same_v<TypeParam, TdxInplaceMaskEdit>), this->Edit->IsCloseEditorDisabled());
}

}  // namespace valueeditors_test
