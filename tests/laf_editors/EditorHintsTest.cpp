// The look-and-feel editor's hints as the user sees them: the mouse resting
// on the editor shows its hint, on one of its buttons the button's (an
// action's with its shortcut), and on its border none.
#include "ActnList.h"
#include "EditorsTest.h"
#include "Forms.h"
#include "Menus.h"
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
    SetWindowPos(Form->Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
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

TEST_F(EditorHints, ShortcutsStayOutOfTheHintWhenTheApplicationSaysSo) {
  Application().SetHintShortCuts(false);
  Edit->ShortRefreshContainer(false);
  const RECT open = Edit->ViewInfo().Button(0).Bounds;
  hint_test::MoveMouseOnto(*Edit, Centre(open));
  EXPECT_EQ(L"Open", hint_test::WaitForHint());
  Application().SetHintShortCuts(true);
}

}  // namespace laf_editors_test
