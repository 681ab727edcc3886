// What the look-and-feel library's controls keep from one message to a later
// one that another object lent them, freed midway: by a timer deleting it,
// or with the form closed by Alt+F4 or by a timer's Close. Nothing freed is
// touched, and a control that lives takes the user's next press. (The
// lenders of the other libraries are in tests/lenders/; this library's
// headers cannot share a unit with theirs.)
#include "Forms.h"
#include "Timers.h"
#include "cxControls.h"
#include "support/EventTable.h"
#include "support/FreedObjectWatch.h"
#include "support/PumpUntil.h"
#include "support/RealInput.h"

#include <gtest/gtest.h>

namespace lafevents_test {
namespace {

using namespace tvk;
using testsupport::TGuarded;

// An object of the program that takes over a control's mouse from a press.
class TMouseTaker : public TComponent, public IcxMouseCaptureObject {
public:
  TVK_CLASS(TMouseTaker, TComponent)
  using TComponent::TComponent;
  void DoCancelMode() override {}
  bool GetInterface(const GUID& iid, void** obj) override {
    if (iid == IID_IcxMouseCaptureObject) {
      *obj = static_cast<IcxMouseCaptureObject*>(this);
      return true;
    }
    return TComponent::GetInterface(iid, obj);
  }
};

class TLafPane : public TcxControl {
public:
  TVK_CLASS(TLafPane, TcxControl)
  using TcxControl::TcxControl;
};

enum class TFreeing { LenderByTimer, FormByAltF4, FormByClose };

// TcxControl::FMouseCaptureObject: the program's object that owns the mouse
// from the press to the release.
TEST(LafLenders, AControlGivesNothingBackToAMouseTakerFreedMidway) {
  for (TFreeing freeing : {TFreeing::LenderByTimer, TFreeing::FormByAltF4, TFreeing::FormByClose}) {
    SCOPED_TRACE(int(freeing));
    testsupport::TFreedObjectWatch watch;
    bool formGone = false;
    auto* form = CreateComponent<TGuarded<testsupport::TStageForm>>(nullptr, kCreateNew);
    form->Gone = &formGone;
    form->OnClose = [](TObject*, TCloseAction& action) { action = TCloseAction::caFree; };
    form->SetBounds(0, 0, 300, 240);
    form->Show();
    {
      testsupport::TUserHand hand;
      auto* pane = CreateComponent<TGuarded<TLafPane>>(form);
      pane->SetBounds(10, 10, 200, 150);
      pane->SetParent(form);
      auto* taker = new TGuarded<TMouseTaker>(form);
      pane->OnMouseDown = [pane, taker](TObject*, TMouseButton, TShiftState, int, int) {
        pane->SetMouseCaptureObject(taker);
      };
      EXPECT_TRUE(testsupport::TakeKeyboard(form->Handle()));
      const POINT at = pane->ClientToScreen(POINT{100, 75});
      testsupport::MoveMouseTo(at);
      testsupport::WaitOutDoubleClick();
      testsupport::MouseDown();
      EXPECT_EQ(taker, pane->MouseCaptureObject()) << "the press handed the mouse over";
      // Midway: the taker goes, or the form with it.
      if (freeing == TFreeing::FormByAltF4) {
        testsupport::PressKey(VK_F4, {VK_MENU});
      } else {
        bool ticked = false;
        TTimer timer(nullptr);
        timer.SetInterval(1);
        timer.SetOnTimer([&](TObject*) {
          timer.SetEnabled(false);
          ticked = true;
          if (freeing == TFreeing::LenderByTimer) delete taker;
          else form->Close();
        });
        EXPECT_TRUE(testsupport::PumpUntil([&] { return ticked; })) << "the timer ran";
      }
      if (freeing != TFreeing::LenderByTimer) {
        EXPECT_TRUE(testsupport::PumpUntil([&] { return formGone; })) << "the form went";
      }
      testsupport::MouseUp();
      testsupport::Settle();
      if (!formGone) {
        EXPECT_EQ(nullptr, pane->MouseCaptureObject());
        EXPECT_NE(pane->Handle(), GetCapture()) << "the mouse was let go";
        int presses = 0;
        pane->OnMouseDown = [&presses](TObject*, TMouseButton, TShiftState, int, int) { ++presses; };
        testsupport::WaitOutDoubleClick();
        testsupport::ClickAt(at);
        EXPECT_EQ(1, presses) << "the control takes the next press";
        pane->OnMouseDown = nullptr;
      }
    }
    if (!formGone) delete form;
    EXPECT_EQ(0, watch.Touches()) << "nothing freed was touched";
  }
}

}  // namespace
}  // namespace lafevents_test
