// The look-and-feel editor's hints as the user sees them: the mouse resting
// on the editor shows its hint (over its text too, where the editor answers
// for its inner control), on one of its buttons the button's (an action's
// with its shortcut), and on its border none; a hint-window class that makes
// no hint window gives way to the library's own.
#include "ActnList.h"
#include "EditorsTest.h"
#include "Forms.h"
#include "Menus.h"
#include "Panels.h"
#include "cxEditViewInfo.h"
#include "cxTextEdit.h"
#include "support/HintMouse.h"

using namespace tvk;

namespace laf_editors_test {

class EditorHints : public EditorsUnits {
protected:
  void SetUp() override {
    EditorsUnits::SetUp();
    Form = std::make_unique<TForm>(nullptr);
    Form->SetBounds(0, 0, 320, 200);
    Edit = CreateComponent<TcxTextEdit>(Form.get(), false);
    Edit->SetParent(Form.get());
    Edit->SetBounds(10, 10, 181, 24);
    Edit->SetHint(L"The value|The value the editor holds");
    Edit->SetShowHint(true);
    Open = std::make_unique<TAction>(nullptr);
    Open->SetHint(L"Open");
    Open->SetShortCut(ShortCut(L'O', ssCtrl));
    Edit->Properties().Buttons().Add()->SetAction(Open.get());
    Edit->Properties().Buttons().Add()->SetHint(L"Clear");
    Form->Show();
    ASSERT_TRUE(hint_test::BringToFront(Form->Handle()));
    PumpWaiting();
  }
  void TearDown() override {
    Application().CancelHint();
    Form.reset();
    Open.reset();
    EditorsUnits::TearDown();
  }
  POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

  hint_test::TestHintPauses Pauses{30, 10};
  std::unique_ptr<TForm> Form;
  std::unique_ptr<TAction> Open;
  TcxTextEdit* Edit = nullptr;
};

TEST_F(EditorHints, TheEditorAndEachButtonShowTheirOwnHintUnderTheMouse) {
  ASSERT_EQ(2, Edit->ViewInfo().ButtonCount());
  const RECT open = Edit->ViewInfo().Button(0).Bounds, clear = Edit->ViewInfo().Button(1).Bounds;
  hint_test::MoveMouseOnto(*Edit, Centre(open));
  EXPECT_EQ(L"Open (Ctrl+O)", hint_test::WaitForHint());
  // Another part of the same editor: the next hint after the short pause.
  hint_test::MoveMouseOnto(*Edit, Centre(clear));
  EXPECT_EQ(L"Clear", hint_test::WaitForHint());
  Application().CancelHint();
  const RECT border = Edit->ViewInfo().BorderRect;
  hint_test::MoveMouseOnto(*Edit, POINT{border.left + 3, (border.top + border.bottom) / 2});
  EXPECT_EQ(L"The value", hint_test::WaitForHint());
}

TEST_F(EditorHints, OverItsTextTheEditorAnswersAndItsHintAreaReachesPastTheText) {
  TWinControl& inner = *Edit->InnerEdit()->GetInnerControl();
  EXPECT_FALSE(inner.ParentShowHint());
  hint_test::MoveMouseOnto(inner, POINT{inner.Width() / 2, inner.Height() / 2});
  EXPECT_EQ(L"The value", hint_test::WaitForHint());
  EXPECT_EQ(Edit, PendingHintControl()) << "the editor's own answer, not the inner control's";
  const HWND shown = ActiveHintWindow()->Handle();
  // A point of the editor's hint area beside the text: the same hint stays.
  const RECT text = inner.BoundsRect(), area = Edit->ViewInfo().GetPartBounds(-1);
  const POINT centre = Centre(text);
  POINT beside{-1, -1};
  for (POINT p : {POINT{area.left, centre.y}, POINT{centre.x, area.top}, POINT{area.right - 1, centre.y},
                  POINT{centre.x, area.bottom - 1}})
    if (PtInRect(&area, p) && !PtInRect(&text, p)) beside = p;
  ASSERT_NE(-1, beside.x) << "the fixture leaves room around the text";
  hint_test::MoveMouseOnto(*Edit, beside);
  hint_test::PumpFor(200);
  ASSERT_NE(nullptr, ActiveHintWindow());
  EXPECT_EQ(shown, ActiveHintWindow()->Handle()) << "not hidden and shown anew";
}

TEST_F(EditorHints, OnItsBorderTheEditorShowsNoHint) {
  const POINT border{0, Edit->Height() / 2};
  ASSERT_EQ(-2, Edit->ViewInfo().GetPartIndexAt(border));
  hint_test::MoveMouseOnto(*Edit, border);
  EXPECT_EQ(L"", hint_test::WaitForHint(300));
  // Onto the editor's area from there: its hint.
  hint_test::MoveMouseOnto(*Edit, POINT{Edit->ViewInfo().BorderRect.left, border.y});
  EXPECT_EQ(L"The value", hint_test::WaitForHint());
}

TEST_F(EditorHints, AHintWindowClassThatMakesNoHintWindowGivesWayToTheLibrarysOwn) {
  SetHintWindowClass(ComponentClassOf<TPanel>());
  THintWindow* window = cxEditHintWindow();
  const std::wstring name = window ? window->ClassName() : L"none";
  SetHintWindowClass(nullptr);
  EXPECT_EQ(L"THintWindow", name);
}

TEST_F(EditorHints, ShortcutsStayOutOfTheHintWhenTheApplicationSaysSo) {
  Application().SetHintShortCuts(false);
  Edit->ShortRefreshContainer(false);
  const RECT open = Edit->ViewInfo().Button(0).Bounds;
  hint_test::MoveMouseOnto(*Edit, Centre(open));
  EXPECT_EQ(L"Open", hint_test::WaitForHint());
  Application().SetHintShortCuts(true);
}

}  // namespace laf_editors_test
