// A program's button that opens a styled combo's list: the focus moves to the
// combo as the list opens, and the handlers that run (the button's OnExit,
// the combo's OnEnter) close the list, move, hide or free the combo. The list
// shows only while the combo says it is dropped down, under the combo where
// the handler left it, and nothing freed is touched.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "Application.h"
#include "Forms.h"
#include "Panels.h"
#include "StdCtrls.h"
#include "XPCombo.h"
#include "XPDXCombos.h"
#include "support/FreedObjectWatch.h"
#include "support/RealInput.h"

namespace control_events_test {
namespace {

using namespace tvk;

// Free is hung on the button's OnExit; the other four run from the combo's OnEnter.
enum class TDone { CloseList, Move, MoveToOtherParent, Hide, Free };

// Each case gets a form of its own, and one click on the button drives it: the click handler calls
// SetDroppedDown(true), the focus then leaves the button, and the handler hung for the case acts
// in the middle of the opening.
template <class TCombo>
void OpenWhileTheFocusMoves(const char* kind) {
  const struct {
    const char* What;
    TDone Done;
  } cases[] = {{"OnEnter closes the list", TDone::CloseList},
               {"OnEnter moves the combo", TDone::Move},
               {"OnEnter moves the combo to another panel", TDone::MoveToOtherParent},
               {"OnEnter hides the combo", TDone::Hide},
               {"the button's OnExit frees the combo", TDone::Free}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(kind) + ": " + c.What);
    testsupport::TFreedObjectWatch watch;
    int errors = 0;
    Application().OnException = [&errors](TObject*, const std::exception_ptr&) { ++errors; };
    std::unique_ptr<TForm> form{CreateComponent<TForm>(nullptr, kCreateNew)};
    form->SetBounds(0, 0, 400, 300);
    auto* panel = new TPanel(form.get());
    panel->SetParent(form.get());
    panel->SetBounds(200, 100, 150, 100);
    TCombo* combo = new testsupport::TGuarded<TCombo>(form.get());
    combo->SetParent(form.get());
    combo->SetBounds(10, 10, 150, 22);
    for (const wchar_t* item : {L"one", L"two", L"three"}) combo->Items().Add(item);
    auto* button = new TButton(form.get());
    button->SetParent(form.get());
    button->SetBounds(10, 200, 80, 25);
    form->Show();
    SetForegroundWindow(form->Handle());
    button->SetFocus();
    int heard = 0;
    // Only the first call acts; a later one just raises heard, so the check for 1 below fails if
    // the event comes twice. combo is captured by reference, so a combo freed here reads null in
    // the test body and in the button's OnClick.
    const auto handler = [&, done = c.Done](TObject*) {
      if (heard++) return;
      switch (done) {
        case TDone::CloseList: combo->SetDroppedDown(false); break;
        case TDone::Move: combo->SetBounds(40, 60, 150, 22); break;
        case TDone::MoveToOtherParent: combo->SetParent(panel); break;
        case TDone::Hide: combo->SetVisible(false); break;
        // The variable is nulled before the destructor runs, so code reached from it finds no old
        // pointer in combo.
        case TDone::Free: delete std::exchange(combo, nullptr); break;
      }
    };
    if (c.Done == TDone::Free) button->OnExit = handler;
    else combo->OnEnter = handler;
    button->OnClick = [&combo](TObject*) {
      if (combo) combo->SetDroppedDown(true);
    };
    {
      testsupport::TUserHand hand;
      testsupport::ClickAt(button->ClientToScreen(POINT{40, 12}));
      testsupport::Settle();
      Application().ProcessMessages();
    }
    // These handlers refer to locals of this round: heard is destroyed before the form, and the
    // Application outlives errors.
    button->OnExit = nullptr;
    Application().OnException = nullptr;
    EXPECT_EQ(1, heard) << "the handler ran as the list opened";
    EXPECT_EQ(0, errors);
    EXPECT_EQ(0, watch.Touches()) << "nothing touched the freed combo";
    // A freed combo has nothing left to measure; its form is destroyed as the round ends.
    if (!combo) continue;
    combo->OnEnter = nullptr;
    auto& list = combo->PopupListBox();
    const bool shown = list.HandleAllocated() && IsWindowVisible(list.Handle());
    EXPECT_EQ(combo->DroppedDown(), shown) << "the list shows exactly while the combo is dropped down";
    if (shown && combo->Showing()) {
      RECT at{}, under{};
      GetWindowRect(list.Handle(), &at);
      GetWindowRect(combo->Handle(), &under);
      // With the combo's left at 110 and its bottom at 132, a list passes with its left from 107
      // to 113 and its top from 129 to 135.
      EXPECT_LE(std::abs(at.left - under.left), 3) << "the list opens at the combo's left";
      EXPECT_LE(std::abs(at.top - under.bottom), 3) << "the list opens below the combo";
    }
    if (combo->DroppedDown()) combo->SetDroppedDown(false);
  }
}

}  // namespace

TEST(ComboOpening, AHandlerTheFocusRunsAsTheListOpensDecidesWhetherAndWhereItShows) {
  OpenWhileTheFocusMoves<TXPComboBox>("styled combo");
  OpenWhileTheFocusMoves<TXPDXCombobox>("in-place styled combo");
}

}  // namespace control_events_test
