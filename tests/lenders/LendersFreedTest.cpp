// Every place of the toolkit that keeps, from one message to a later one,
// something another control or object lent it, in one table: the holder,
// its field, what it borrows and how it watches it. Each row starts its hold
// with the user's input; the lender is then freed midway (a timer deleting
// it, or the form closed by Alt+F4 or by a timer's Close, freeing itself);
// the user goes on. Nothing freed is touched, and a holder that lives works
// on. The form and the lenders live on guarded pages.
#include <gtest/gtest.h>

#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"
#include "Timers.h"
#include "XPExtCtrls.h"
#include "XPSplit.h"
#include "support/FreedObjectWatch.h"
#include "support/RealInput.h"

#include <functional>
#include <memory>

namespace lenders_test {
namespace {

using namespace tvk;
using testsupport::TGuarded;

// A form that frees itself when it is closed and says when it went.
class TLendingForm : public TForm {
public:
  TVK_CLASS(TLendingForm, TForm)
  using TForm::TForm;
  ~TLendingForm() override {
    if (Gone) *Gone = true;
  }
  bool* Gone = nullptr;
};

class TPane : public TCustomControl {
public:
  TVK_CLASS(TPane, TCustomControl)
  using TCustomControl::TCustomControl;
};

enum class TFreeing { LenderByTimer, FormByAltF4, FormByClose };
constexpr TFreeing kFreeings[] = {TFreeing::LenderByTimer, TFreeing::FormByAltF4, TFreeing::FormByClose};
const char* NameOf(TFreeing freeing) {
  switch (freeing) {
    case TFreeing::LenderByTimer: return "the lender deleted by a timer";
    case TFreeing::FormByAltF4: return "the form closed by Alt+F4";
    default: return "the form closed by a timer's Close";
  }
}

// What a row's start leaves behind: the lender, the user's input after the
// freeing (screen points only: the controls may be gone), and a check that
// the holder works on (run only while the form lives).
struct THold {
  TComponent* Lender = nullptr;
  std::function<void()> Then;
  std::function<void()> Works;
};

struct TLenderRow {
  const char* Holder;
  const char* Field;
  const char* Borrows;
  const char* Watch;
  THold (*Start)(TLendingForm& form);
};

// Key presses a control's own handler heard.
struct TKeyCount {
  int Keys = 0;
  TKeyEvent Handler() {
    return [this](TObject*, WORD&, TShiftState) { ++Keys; };
  }
};

// An edit of Form inside Parent that holds the keyboard.
TEdit* FocusedEdit(TLendingForm& form, TWinControl& parent) {
  auto* edit = new TGuarded<TEdit>(&form);
  edit->SetBounds(10, 10, 60, 20);
  edit->SetParent(&parent);
  form.SetActiveControl(edit);
  EXPECT_TRUE(testsupport::TakeKeyboard(edit->Handle()));
  return edit;
}

// The user presses at Down, moves by Dx, Dy, and holds the button.
void PressAndMove(POINT down, int dx, int dy) {
  testsupport::MoveMouseTo(down);
  testsupport::WaitOutDoubleClick();
  testsupport::MouseDown();
  testsupport::MoveMouseTo(POINT{down.x + dx, down.y + dy});
}

// A pane on the left, a splitter beside it and the rest of the form.
struct TSplitScene {
  TPane* Left;
  TXPSplitter* Bar;
  TPane* Rest;
  explicit TSplitScene(TLendingForm& form) {
    Left = new TGuarded<TPane>(&form);
    Left->SetWidth(100);
    Left->SetAlign(TAlign::alLeft);
    Left->SetParent(&form);
    Bar = new TGuarded<TXPSplitter>(&form);
    Bar->SetWidth(5);
    Bar->SetLeft(100);
    Bar->SetParent(&form);
    Rest = new TGuarded<TPane>(&form);
    Rest->SetAlign(TAlign::alClient);
    Rest->SetParent(&form);
  }
  POINT Grip() const { return Bar->ClientToScreen(POINT{2, 50}); }
};

// A splitter dragged again with another focused control: Escape ends the
// drag and the control's own handler hears the next key.
void SplitterDragsAndLendsAgain(TLendingForm& form, TXPSplitter& bar, TWinControl& parent) {
  TEdit* other = FocusedEdit(form, parent);
  TKeyCount count;
  other->OnKeyDown = count.Handler();
  const POINT grip = bar.ClientToScreen(POINT{2, 50});
  PressAndMove(grip, 20, 0);
  EXPECT_TRUE(bar.Sizing());
  testsupport::PressKey(VK_ESCAPE);
  EXPECT_FALSE(bar.Sizing());
  testsupport::PressKey('A');
  EXPECT_EQ(1, count.Keys) << "the key handler came back";
  testsupport::MouseUp();
}

THold SplitterBorrowsTheKeyHandler(TLendingForm& form) {
  TSplitScene scene(form);
  // Made after the bar, so the form frees it first.
  TEdit* edit = FocusedEdit(form, *scene.Rest);
  const POINT grip = scene.Grip();
  PressAndMove(grip, 30, 0);
  EXPECT_TRUE(scene.Bar->Sizing());
  return {edit,
          [grip] {
            testsupport::PressKey(VK_ESCAPE);
            testsupport::MoveMouseTo(POINT{grip.x + 40, grip.y});
            testsupport::MouseUp();
          },
          [&form, scene] { SplitterDragsAndLendsAgain(form, *scene.Bar, *scene.Rest); }};
}

THold SplitterResizesItsNeighbour(TLendingForm& form) {
  TSplitScene scene(form);
  const POINT grip = scene.Grip();
  PressAndMove(grip, 30, 0);
  EXPECT_TRUE(scene.Bar->Sizing());
  return {scene.Left,
          [grip] {
            testsupport::MoveMouseTo(POINT{grip.x + 40, grip.y});
            testsupport::MouseUp();
          },
          [&form, scene] {
            EXPECT_FALSE(scene.Bar->Sizing());
            // A new neighbour: the bar resizes it.
            auto* left = new TGuarded<TPane>(&form);
            left->SetWidth(80);
            left->SetAlign(TAlign::alLeft);
            left->SetParent(&form);
            scene.Bar->SetLeft(80);
            scene.Bar->SetAlign(TAlign::alLeft);
            PressAndMove(scene.Bar->ClientToScreen(POINT{2, 50}), 25, 0);
            testsupport::MouseUp();
            EXPECT_EQ(105, left->Width());
          }};
}

THold SectionBarBorrowsTheKeyHandler(TLendingForm& form) {
  auto* panel = new TGuarded<TXPSectionsPanel>(&form);
  panel->SetBounds(0, 0, 300, 400);
  panel->SetParent(&form);
  panel->AddNewSection();
  TXPCustomSection* below = panel->AddNewSection();
  TEdit* edit = FocusedEdit(form, *below);
  TXPSectionSplitter* bar = panel->Sections(0)->Splitter();
  const POINT grip = panel->ClientToScreen(POINT{bar->Left() + 20, bar->Top() + 2});
  PressAndMove(grip, 0, 30);
  return {edit,
          [grip] {
            testsupport::PressKey(VK_ESCAPE);
            testsupport::MoveMouseTo(POINT{grip.x, grip.y + 40});
            testsupport::MouseUp();
          },
          [&form, panel, below, bar] {
            TEdit* other = FocusedEdit(form, *below);
            TKeyCount count;
            other->OnKeyDown = count.Handler();
            const int height = panel->Sections(0)->Height();
            PressAndMove(panel->ClientToScreen(POINT{bar->Left() + 20, bar->Top() + 2}), 0, 20);
            testsupport::PressKey(VK_ESCAPE);
            testsupport::PressKey('A');
            EXPECT_EQ(1, count.Keys) << "the key handler came back";
            testsupport::MouseUp();
            EXPECT_NE(height, panel->Sections(0)->Height()) << "Escape applied the previewed position";
          }};
}

const TLenderRow kLenderRows[] = {
    {"TSplitter (TXPSplitter)", "FDrag (TSplitterDrag, its borrowed OnKeyDown)",
     "the focused control's OnKeyDown, lent while a drag runs", "free notification (TComponentRef)",
     &SplitterBorrowsTheKeyHandler},
    {"TSplitter (TXPSplitter)", "FControl", "the neighbour it resizes, from the press to the release",
     "free notification (TComponentRef)", &SplitterResizesItsNeighbour},
    {"TXPSectionSplitter", "FDrag (TSplitterDrag, its borrowed OnKeyDown)",
     "the focused control's OnKeyDown, lent while a drag runs", "free notification (TComponentRef)",
     &SectionBarBorrowsTheKeyHandler},
};

// Deletes Lender from a timer's tick, or closes Form from one, and runs
// messages until it happened.
void FreeMidway(TFreeing freeing, TLendingForm& form, TComponent* lender, const bool& formGone) {
  if (freeing == TFreeing::FormByAltF4) {
    testsupport::PressKey(VK_F4, {VK_MENU});
    EXPECT_TRUE(testsupport::PumpUntil([&] { return formGone; })) << "Alt+F4 freed the form";
    return;
  }
  bool ticked = false;
  TTimer timer(nullptr);
  timer.SetInterval(1);
  timer.SetOnTimer([&](TObject*) {
    timer.SetEnabled(false);
    ticked = true;
    if (freeing == TFreeing::LenderByTimer) delete lender;
    else form.Close();
  });
  EXPECT_TRUE(testsupport::PumpUntil([&] { return ticked; })) << "the timer ran";
  if (freeing == TFreeing::FormByClose) {
    EXPECT_TRUE(testsupport::PumpUntil([&] { return formGone; })) << "Close freed the form";
  }
}

TEST(Lenders, AHolderGivesNothingBackToALenderFreedMidway) {
  for (const TLenderRow& row : kLenderRows)
    for (TFreeing freeing : kFreeings) {
      SCOPED_TRACE(testing::Message() << row.Holder << " " << row.Field << ", " << NameOf(freeing));
      testsupport::TFreedObjectWatch watch;
      int errors = 0;
      Application().OnException = [&errors](TObject*, const std::exception_ptr&) { ++errors; };
      bool formGone = false;
      TLendingForm* form = CreateComponent<TGuarded<TLendingForm>>(nullptr, kCreateNew);
      form->Gone = &formGone;
      form->OnClose = [](TObject*, TCloseAction& action) { action = TCloseAction::caFree; };
      form->SetBounds(0, 0, 400, 420);
      form->Show();
      {
        testsupport::TUserHand hand;
        THold hold = row.Start(*form);
        FreeMidway(freeing, *form, hold.Lender, formGone);
        hold.Then();
        testsupport::Settle();
        if (!formGone) {
          hold.Works();
          testsupport::Settle();
        }
      }
      if (!formGone) delete form;
      Application().OnException = nullptr;
      EXPECT_EQ(0, errors);
      EXPECT_EQ(0, watch.Touches()) << "nothing freed was touched";
    }
}

}  // namespace
}  // namespace lenders_test
