// Every event of the in-place editors, their pop-ups, the calculator, the
// calendar, the themed edits and combo and the picture toolbar, against the
// library's own operations called inside it: the form closed (caFree) or
// released, the operation the event came from again, a list cleared or its
// current item deleted, a list dropped down or closed, an editor or pop-up
// hidden (the host closing it) and shown again. The rows are checked against
// the headers of editors_classic/ and editors_core/, so an event without a
// row fails. The in-place editors run stand-alone, over the one cell of a
// cell host, with the host, the editor and its list on guarded pages; each
// cell drives the user's action through the input queue.
#include "DateTimes.h"
#include "ExtCtrls.h"
#include "StdCtrls.h"
#include "XPDXCombos.h"
#include "XPDXEdits.h"
#include "dxBlobEdit.h"
#include "dxBlobPopup.h"
#include "dxCalc.h"
#include "dxCheckEdit.h"
#include "dxCore.h"
#include "dxEditor.h"
#include "dxGrDate.h"
#include "dxGraphicEdit.h"
#include "dxImageEdit.h"
#include "dxMRUEdit.h"
#include "dxPopupEdit.h"
#include "dxPopupEdits.h"
#include "dxPopupToolBar.h"
#include "dxValueEdits.h"
#include "support/CellHost.h"
#include "support/CellRuns.h"
#include "support/DisplayCalculator.h"
#include "support/EventTable.h"
#include "support/TimedScript.h"

#include <gtest/gtest-spi.h>

#include <cstdio>
#include <set>

namespace editor_events_test {
namespace {

using namespace tvk;
using namespace testsupport;

// ---- The in-place editors, stand-alone over a cell host's one cell

// A pick editor whose drop-down list lives on guarded pages too.
class TWatchedPickEdit : public TdxInplacePickEdit {
public:
  TVK_CLASS(TWatchedPickEdit, TdxInplacePickEdit)
  using TdxInplacePickEdit::TdxInplacePickEdit;

protected:
  // The editor asks this virtual for its list, so overriding it here is what puts the list on
  // guarded pages. The list gets the editor as its owner, as the constructor argument shows.
  TCustomdxPopupListBox* CreatePickList() override { return new TGuarded<TdxPopupPickListBox>(this); }
};

// The MRU counterpart of TWatchedPickEdit. Its one user is the OnButtonClick row, whose operations
// clear, delete from and drop the list while the editor is still inside its own button event.
class TWatchedMRUEdit : public TdxInplaceMRUEdit {
public:
  TVK_CLASS(TWatchedMRUEdit, TdxInplaceMRUEdit)
  using TdxInplaceMRUEdit::TdxInplaceMRUEdit;

protected:
  TCustomdxPopupListBox* CreatePickList() override { return new TGuarded<TdxPopupPickListBox>(this); }
};

// Two plain pointers passed by value into closures. Nothing is owned here: MakeHosted makes the
// host the owner of the editor, so the pair is good for as long as the host lives.
struct TEditorCell {
  tvk_test::TCellHost* Host;
  TdxInplaceEdit* Edit;
};

// Hangs the checks a row reads after its cell on the stage, after which an
// editor the cell's operation closed opens again, as the host would.
void ReadsThenReopens(TEventStage& s, TEditorCell cell, std::function<void()> check = {}) {
  // The pair and the check are copied into the closure because it runs long after the caller has
  // returned. The check comes first, so that it sees what the operation left; reopening before it
  // would hide an editor wrongly left in some other state.
  s.Reads([cell, check] {
    // Calling an empty std::function throws, so the default argument has to be tested for.
    if (check) check();
    if (!cell.Edit->IsVisible()) cell.Host->EditCell(0);
  });
}

// Opens an editor of class T over the cell host's one cell, holding Value,
// and gives it the keyboard; hiding is the host closing the editor (it takes
// the value back), showing again opening it anew.
// An editor of class T on guarded pages, owned by the host (its owner is the
// container it edits for) and placed in it.
template <class T>
T* MakeHosted(tvk_test::TCellHost* host, RECT bounds) {
  T* edit = new TGuarded<T>(host);
  edit->SetParent(host);
  // SetBounds takes a width and a height where the caller gives edges: {10, 10, 200, 31} becomes
  // left 10, top 10, 190 wide and 21 high.
  edit->SetBounds(bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top);
  // The host works through this pointer, so it must be set before a caller uses EditCell or
  // CloseEditor. OpenEditor relies on that order.
  host->Editor = edit;
  return edit;
}

// Builds host and editor, fills the cell, opens it and hangs the operations that suit every
// in-place editor. Rows then add their own event handler and operations to the editor it returns.
// The handler goes on after this returns, so opening the cell here is not counted as the row's
// event.
template <class T>
T* OpenEditor(TEventStage& s, const Variant& value, int cellHeight = 22,
              std::function<void(T&)> prepare = {}) {
  auto* host = s.Make<tvk_test::TCellHost>(RECT{10, 10, 270, 150});
  host->CellHeight = cellHeight;
  auto* edit = MakeHosted<T>(host, host->CellRect(0));
  // Items, values or the blob's kind have to be in place before EditCell opens the value, since
  // the value is looked at in their light: an image editor holding "2" needs its list of values
  // first.
  if (prepare) prepare(*edit);
  host->Cells = {value};
  host->EditCell(0);
  // The name given here is the text that kRaisedInsideBrackets uses for events raised while the
  // lock is held, as for the two OnAssignPicture rows. Renaming one without the other breaks the
  // match.
  s.Bracket("validate lock", [edit] { return edit->ValidateLocked(); });
  s.Does(opHide, [host] { host->CloseEditor(); });
  // Closing before opening makes this a full round even when the editor is showing, which it
  // normally is inside an event. EditCell alone would not take the editor through its closing.
  s.Does(opShowAgain, [host] {
    host->CloseEditor();
    host->EditCell(0);
  });
  s.Works(edit);
  // This default carries no check of its own. A row with something to verify calls
  // ReadsThenReopens again with its check, and that closure brings the editor back in the same
  // way.
  ReadsThenReopens(s, {host, edit});
  Focus(*edit);
  return edit;
}

// The cast is unchecked. It holds for editors made by MakeHosted, which sets a TCellHost as the
// parent; an editor placed straight on the form must not be passed here.
tvk_test::TCellHost* HostOf(TdxInplaceEdit& edit) { return static_cast<tvk_test::TCellHost*>(edit.Parent()); }

using tvk_test::EditButtonPoint;

// Rows depend on the positions and the letters: index 1 is the Banana a pick editor opens with,
// index 2 the item clicked in open lists, index 3 the last valid one. Cherry is the one entry that
// starts with the letter c, which the OnChange row types to get a completion.
constexpr const wchar_t* kFruit[] = {L"Apple", L"Banana", L"Cherry", L"Date"};

// A pick editor with four items: its list's operations, and what the
// program set read back (the list shows exactly while DroppedDown reads true).
TWatchedPickEdit* OpenPickEdit(TEventStage& s, const wchar_t* text = L"Banana") {
  // The items are added in the prepare step, so the text meets a filled list when the cell opens.
  // The OnChange row passes an empty text instead, to start with nothing chosen.
  auto* edit = OpenEditor<TWatchedPickEdit>(s, Variant(text), 22, [](TWatchedPickEdit& e) {
    for (const wchar_t* item : kFruit) e.Items().Add(item);
  });
  s.Does(opClear, [edit] { edit->Items().Clear(); });
  // With no current item the index is negative, and max turns that into 0, so the first item goes
  // instead. With index 2 current, item 2 goes.
  s.Does(opDelete, [edit] { edit->Items().Delete(std::max(0, edit->ItemIndex())); });
  s.Does(opDropDown, [edit] { edit->SetDroppedDown(true); });
  s.Does(opCloseUp, [edit] { edit->SetDroppedDown(false); });
  ReadsThenReopens(s, {HostOf(*edit), edit}, [edit, &s] {
    // HandleAllocated is asked first, so Handle is read only from a list that already has a
    // window. A list that was never dropped simply counts as not showing.
    const bool shows = edit->PickList().HandleAllocated() && IsWindowVisible(edit->PickList().Handle());
    EXPECT_EQ(edit->ListVisible(), shows) << "the list shows exactly while the editor says it is dropped";
    EXPECT_EQ(edit->DroppedDown(), shows) << "the list shows exactly while DroppedDown reads true";
    // The two equalities above would also hold for a list that is open and says so. After a hide
    // or a close-up that is not enough: the list must really be gone, so these two operations get
    // a check of their own.
    if (s.Op() == opHide) {
      EXPECT_FALSE(shows) << "the editor the host closed keeps no list open";
    }
    if (s.Op() == opCloseUp) {
      EXPECT_FALSE(shows) << "the list the program closed stays closed";
    }
    // A list that the operation left open is closed the way a user would do it. The keyboard is
    // taken first because the operation may have moved the focus, and Escape would then go
    // elsewhere.
    if (edit->DroppedDown() && edit->IsVisible()) {
      TakeKeyboard(edit->Handle());
      PressKey(VK_ESCAPE);
    }
  });
  return edit;
}

// The user's ways to a drop-down editor's list: a click on its button, Alt+Down.
void DropByUser(TdxInplaceDropDownEdit& edit, int way) {
  const POINT button = EditButtonPoint(edit, 0);
  // Rows pass their action number straight in as the way, so a row whose text reads
  // "click|Alt+Down" must keep that order. Way 0 is the click and other values press the keys;
  // callers that just need the list open pass 1.
  if (way == 0) ClickOn(button);
  else PressKey(VK_DOWN, {VK_MENU});
}

// ---- The themed edit and combo

// A themed edit, held by a cell host as its in-place editor (hosted: true),
// or a control of the form on its own.
template <class T>
T* MakeThemed(TEventStage& s, bool hosted = true) {
  T* edit = nullptr;
  // The hosted editor lies at {10, 10, 200, 31} inside the host, so 190 by 21, while the unhosted
  // one has the same bounds on the form. The host's Editor pointer is set by MakeHosted, but no
  // cell is opened: the control is simply visible.
  if (hosted) edit = MakeHosted<T>(s.Make<tvk_test::TCellHost>(RECT{10, 10, 300, 150}), RECT{10, 10, 200, 31});
  else edit = s.Make<T>(RECT{10, 10, 200, 31});
  edit->HandleNeeded();
  // Hiding acts on the control itself here. The themed controls are not opened and closed through
  // EditCell and CloseEditor, so the host operations of OpenEditor do not apply to them.
  s.Does(opHide, [edit] { edit->SetVisible(false); });
  s.Does(opShowAgain, [edit] {
    edit->SetVisible(false);
    edit->SetVisible(true);
  });
  s.Works(edit);
  return edit;
}

// Makes the combo a control of the form, not of a cell host, and hangs the list operations that
// its rows share. A row adds its event and, where it has one, its re-entry, since that differs
// from event to event.
TXPDXCombobox* MakeThemedCombo(TEventStage& s) {
  auto* combo = MakeThemed<TXPDXCombobox>(s, false);
  for (const wchar_t* item : kFruit) combo->Items().Add(item);
  // Set to a value that the last check below can tell from a lost one. If dropping or closing the
  // list switches the hint off and an operation inside the event keeps it from being put back,
  // ShowHint reads false there.
  combo->SetShowHint(true);
  s.Does(opClear, [combo] { combo->Items().Clear(); });
  s.Does(opDelete, [combo] { combo->Items().Delete(std::max(0, combo->ItemIndex())); });
  s.Does(opDropDown, [combo] { combo->SetDroppedDown(true); });
  s.Does(opCloseUp, [combo] { combo->SetDroppedDown(false); });
  s.Reads([combo] {
    const bool shows = combo->PopupListBox().HandleAllocated() && IsWindowVisible(combo->PopupListBox().Handle());
    EXPECT_EQ(combo->DroppedDown(), shows) << "the list shows exactly while DroppedDown reads true";
    // Escape is pressed just when the list is open; in both cases the list must be closed
    // afterwards. A list that ignores Escape after the operation therefore fails on the next
    // expectation, and the following action starts with a closed list.
    if (combo->DroppedDown()) {
      TakeKeyboard(combo->Handle());
      PressKey(VK_ESCAPE);
    }
    EXPECT_FALSE(combo->DroppedDown()) << "Escape closes the list";
    EXPECT_TRUE(combo->ShowHint()) << "the hint setting the program made";
  });
  Focus(*combo);
  return combo;
}

// The combo's list opened by the user (a click on its button, or Alt+Down).
void OpenThemedCombo(TXPDXCustomComboBox& combo, int way) {
  const TXPDXEditButton& button = combo.Button();
  // The x comes from the button and the y from the whole combo: a button at 140 that is 18 wide in
  // a combo 21 high gives the client point (149, 10).
  const POINT at = ScreenAt(combo, button.Left() + button.Width() / 2, combo.Height() / 2);
  if (way == 0) ClickOn(at);
  else PressKey(VK_DOWN, {VK_MENU});
}

// The screen point of item Index of the combo's open list.
POINT ThemedListItem(TXPDXCustomComboBox& combo, int index) {
  // Call this with the list open, since the rectangle and the list's place on the screen are read
  // at the moment of the call. The point lies 20 pixels in from the item's left edge, halfway
  // down: an item from 32 to 48 gives y 40.
  TXPDXPopupListBox& list = combo.PopupListBox();
  const RECT r = list.ItemRect(index);
  return ScreenAt(list, r.left + 20, (r.top + r.bottom) / 2);
}

// ---- Pop-ups on their own

TDisplayCalculator* MakeCalculator(TEventStage& s) {
  auto* calc = s.Make<TDisplayCalculator>(RECT{10, 10, 220, 180});
  // The OnError row makes the calculator fail on purpose by dividing by zero, so its beep is
  // switched off for all the calculator rows.
  calc->FBeepOnError = false;
  calc->HandleNeeded();
  s.Does(opHide, [calc] { calc->SetVisible(false); });
  s.Does(opShowAgain, [calc] {
    calc->SetVisible(false);
    calc->SetVisible(true);
  });
  s.Works(calc);
  Focus(*calc);
  return calc;
}

// A click on the calculator's button of Kind.
void ClickCalcButton(TCustomdxCalculator& calc, TdxCalcButtonKind kind) {
  // BtnRect is in the calculator's client coordinates, so its centre goes through ScreenAt.
  // Compare TBlobPopupScene::ClickButton, whose rectangle is used as it comes.
  const RECT r = calc.Button(kind).BtnRect;
  ClickOn(ScreenAt(calc, (r.left + r.right) / 2, (r.top + r.bottom) / 2));
}

// The user's "2+3" into the calculator, then Enter (or a click on =); done
// again, the user clears the result first.
std::function<void()> TwoPlusThree(TCustomdxCalculator* calc, bool enter) {
  // The flag lives inside the closure, and mutable lets it change from one call to the next. On
  // the first call exchange returns false and typing starts at once; on later calls it returns
  // true, and Escape clears the old 5 before "2+3" is typed again.
  return [calc, enter, again = false]() mutable {
    Focus(*calc);
    if (std::exchange(again, true)) PressKey(VK_ESCAPE);
    TypeText(L"2+3");
    if (enter) PressKey(VK_RETURN);
    else ClickCalcButton(*calc, TdxCalcButtonKind::cbEqual);
  };
}

// The blob pop-up opened under an editor of the stage, stand-alone.
struct TBlobPopupScene {
  // A small handle of two pointers, cheap to copy, and rows do copy it into their actions. The
  // constructor makes the pop-up and its owner and leaves the pop-up open, so a row can type into
  // it straight away.
  TCustomdxBlobPopup* Popup;
  TdxInplaceTextEdit* Owner;
  explicit TBlobPopupScene(TEventStage& s) {
    auto* host = s.Make<tvk_test::TCellHost>(RECT{10, 10, 270, 60});
    Owner = MakeHosted<TdxInplaceTextEdit>(host, RECT{10, 10, 130, 30});
    // The owner is placed in the host but no cell is opened on it. Its window has to exist all the
    // same, because Open reads the window's rectangle to find where the pop-up goes.
    Owner->HandleNeeded();
    Popup = new TGuarded<TCustomdxBlobPopup>(s.Form);
    Popup->OwnerControl = Owner;
    Popup->SetPopupBorderStyle(pbFrame3D);
    // The closures capture these local copies and not this. The scene is a local variable of the
    // row's set-up and is gone by the time an operation runs, while the controls live on with the
    // stage.
    TCustomdxBlobPopup* popup = Popup;
    TdxInplaceTextEdit* owner = Owner;
    s.Does(opHide, [popup] { popup->HidePopup(false); });
    s.Does(opShowAgain, [popup, owner] {
      popup->HidePopup(false);
      Open(*popup, *owner);
    });
    s.Works(popup);
    // An operation or the user's own closing may have hidden the pop-up. Opening it here lets the
    // next run of an action that only types, such as the OnChange row's, find it showing.
    s.Reads([popup, owner] {
      if (!Showing(*popup)) Open(*popup, *owner);
    });
    Open(*Popup, *Owner);
  }
  static bool Showing(TCustomdxBlobPopup& popup) { return popup.HandleAllocated() && IsWindowVisible(popup.Handle()); }
  static void Open(TCustomdxBlobPopup& popup, TdxInplaceTextEdit& owner) {
    RECT r;
    // The rectangle is in screen coordinates, so its left and bottom put the pop-up directly under
    // the owner. An owner whose window spans (110, 210) to (230, 230) gets a pop-up at (110, 230),
    // 200 by 140. Size and window come before ShowPopup.
    GetWindowRect(owner.Handle(), &r);
    popup.SetSize(POINT{r.left, r.bottom}, 200, 140);
    popup.HandleNeeded();
    popup.ShowPopup();
  }
  void Type(const wchar_t* text) const {
    // The keyboard goes to the pop-up and not to its owner, so the letters land in the memo. The
    // pop-up has to be showing when this is called.
    EXPECT_TRUE(TakeKeyboard(Popup->Handle()));
    TypeText(text);
  }
  void ClickButton(TdxBlobEditButton button) const {
    // The centre goes to ClickOn without a conversion, so ButtonRect is taken to be in screen
    // coordinates already.
    const RECT r = Popup->ButtonRect(button);
    ClickOn(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  }
};

// The user closes the blob pop-up: OK (action 0) or Escape (action 1); done
// again, the program opens it anew first.
void CloseBlobPopupByUser(TEventStage& s, const TBlobPopupScene& scene) {
  // The action number is read once, when the row is set up, and kept as a flag. A row with a
  // single action, such as OnSaveChanges, therefore closes with OK. The text typed before gives OK
  // a change to save; on the Escape path it is a change to throw away.
  s.Act([scene, ok = s.Action() == 0] {
    if (!TBlobPopupScene::Showing(*scene.Popup)) TBlobPopupScene::Open(*scene.Popup, *scene.Owner);
    scene.Type(L"note");
    if (ok) scene.ClickButton(bebOK);
    else PressKey(VK_ESCAPE);
  });
}

// The pop-up editor's form: it runs a loop of its own, where the user's keys
// come from a script on a timer. The user closes it with Escape, a click on
// its OK or Alt+F4.
enum class TFormCloser { Escape, Ok, AltF4 };
// The bar separates the actions and their place is their number. RunPopupFormCell closes action 0
// in the way its caller names and the others with OK, so the texts must stay in this order.
constexpr const char* kOpenedFormClosedBy =
    "a click on the editor's button, then Escape in its form|a click on the editor's button, then a click on the "
    "form's OK";
// (OK closes the form as the program's button: the form asks nothing.)
constexpr const char* kOpenedFormAskedBy = "a click on the editor's button, then Alt+F4 in its form";
constexpr const char* kPopupFormReentry =
    "re-entry: DropDown only posts another opening, which comes after this one has closed";

// Takes the event as a pointer to member, so one function serves events of different signatures,
// declared in the pop-up editor or in its drop-down base. It builds the program's control, opens
// the editor, then starts a script and clicks the button: the click enters the form's own loop,
// and the script plays the user inside it.
template <class E, class C>
void RunPopupFormCell(TEventStage& s, E C::*event, TFormCloser first) {
  // The host ends at x 270 and this panel starts at 300, so before it moves into the pop-up it
  // does not cover the editor's button that has to be clicked.
  auto* control = s.Make<TPanel>(RECT{300, 30, 440, 120});
  auto* ok = new TButton(control);
  ok->SetParent(control);
  ok->SetBounds(10, 10, 80, 24);
  ok->SetModalResult(mrOk);
  auto* cancel = new TButton(control);
  cancel->SetParent(control);
  cancel->SetBounds(10, 44, 80, 24);
  // This button is what makes Escape close the form: as the cancel button it answers the key and
  // passes on mrCancel.
  cancel->SetCancel(true);
  cancel->SetModalResult(mrCancel);
  auto* edit = OpenEditor<TdxInplacePopupEdit>(s, Variant(L"abc"));
  edit->SetPopupControl(control);
  edit->*event = s.Handler();
  // Action 0 uses the closer that the row asked for. The second action, which only the rows with
  // kOpenedFormClosedBy have, uses OK.
  const TFormCloser closer = s.Action() == 0 ? first : TFormCloser::Ok;
  s.Act([&s, edit, ok, closer] {
    // The form's own loop asks whether the application is active: it is.
    SetApplicationActiveOverride(true);
    // Restored by a scope guard, so the override also goes when the action is left by an
    // exception. Left in place, it would decide the question for the cells that follow.
    TFinally restore([] { SetApplicationActiveOverride(std::nullopt); });
    // FormGone must come first in both questions: once a handler has freed the form, the editor
    // pointer is dangling, and the short circuit keeps it from being touched.
    auto formShows = [edit, &s] { return !s.FormGone() && edit->PopupForm() && edit->PopupForm()->Visible(); };
    auto editorHidden = [edit, &s] {
      return !s.FormGone() && edit->HandleAllocated() && !IsWindowVisible(edit->Handle());
    };
    // The script has to be running before the click below, because that click does not return
    // while the form's loop runs. Each step has a name, a condition to wait for and something to
    // do, and the steps are taken in order.
    TTimedScript script({
        // A handler may have freed the stage, and the form with it.
        // A handler that raised may have kept the form from opening, or
        // from closing: the user then closes it with Escape.
        // A handler that hid the editor (the host ending the edit) kept the
        // form from opening.
        {"the user closes the form",
         [formShows, editorHidden, &s] {
           // Four things end the wait: the stage is gone, the form shows, the editor is hidden, or
           // a handler has raised. Waiting for the form alone would hang on the cells where the
           // operation keeps it from opening.
           return s.FormGone() || formShows() || editorHidden() || !s.RaisedInside().empty();
         },
         [ok, closer, formShows] {
           // The wait may have ended without a form. Keys or clicks sent now would reach whatever
           // else has the focus, so the step does nothing.
           if (!formShows()) return;
           if (closer == TFormCloser::Escape) PressKey(VK_ESCAPE);
           else if (closer == TFormCloser::AltF4) PressKey(VK_F4, {VK_MENU});
           else ClickOn(Centre(*ok));
         }},
        {"the user closes the form again", [formShows, &s] { return !formShows() || !s.RaisedInside().empty(); },
         [formShows] {
           // In the ordinary case the form is already closed and nothing is pressed. This Escape
           // is for a form that stayed open after a handler raised during the first closing.
           if (formShows()) PressKey(VK_ESCAPE);
         }},
        {"the form closed", [formShows] { return !formShows(); }, [] {}},
    });
    // The last way out when a step's condition never comes true: the program closes the form,
    // which ends the form's loop and lets the click below return. The stage is asked first here
    // too.
    script.OnGiveUp = [edit, &s] {
      if (!s.FormGone() && edit->PopupForm()) edit->PopupForm()->ClosePopup(false);
    };
    ClickOn(EditButtonPoint(*edit, 0));
    // When the click returns the script may still have steps to finish, so messages are pumped
    // until it is done and no form shows, for four seconds at most.
    PumpUntil([&script, formShows] { return script.Done() && !formShows(); }, 4000);
  });
}

// An image editor with three values, each with a description.
TdxInplaceImageEdit* OpenImageEdit(TEventStage& s) {
  return OpenEditor<TdxInplaceImageEdit>(s, Variant(L"2"), 22, [](TdxInplaceImageEdit& e) {
    // The two lists are matched by position, so the value "2" that the editor opens with is shown
    // as "Two".
    for (const wchar_t* value : {L"1", L"2", L"3"}) e.Values().Add(value);
    for (const wchar_t* text : {L"One", L"Two", L"Three"}) e.Descriptions().Add(text);
  });
}

// The drop-down editors that open a pop-up of their own (or, the button
// editor, none), each by its own opening: Alt+Down (the button editor's click
// key), and Event's handler on it.
constexpr const char* kOwnOpenings =
    "Alt+Down in a date editor|Alt+Down in a calculator editor|Alt+Down in a memo blob editor|Alt+Down in an image "
    "editor|Ctrl+Enter in a button editor";

// Opens one of five editors by action number, hangs the event given and opens the pop-up with a
// key. The two rows that use it differ in the event alone, OnDropDown or OnEditButtonClick, and in
// the operations their masks allow.
void RunOwnOpeningCell(TEventStage& s, TNotifyEvent TdxInplaceDropDownEdit::*event) {
  TdxInplaceDropDownEdit* edit = nullptr;
  // The cases follow the order of the texts in kOwnOpenings: 0 is the date editor, 4, the default,
  // the button editor. A text added or moved there needs the same change here, or the cell would
  // report one editor and drive another.
  switch (s.Action()) {
    case 0: edit = OpenEditor<TdxInplaceDateEdit>(s, Variant(EncodeDate(2025, 3, 14))); break;
    case 1: edit = OpenEditor<TdxInplaceCalcEdit>(s, Variant(5)); break;
    case 2: edit = OpenEditor<TdxInplaceBlobEdit>(s, Variant(L"memo")); break;
    case 3: edit = OpenImageEdit(s); break;
    default: edit = OpenEditor<TdxInplaceButtonEdit>(s, Variant(L"ab")); break;
  }
  edit->*event = s.Notify();
  s.Does(opCloseUp, [edit] { edit->SetDroppedDown(false); });
  s.Does(opReenter, [edit] { edit->SetDroppedDown(true); });
  ReadsThenReopens(s, {HostOf(*edit), edit}, [edit, &s] {
    // The pointer is tested before use because an editor may have no pop-up to give, as the button
    // editor; such an editor counts as showing none.
    TWinControl* popup = edit->ActiveList();
    const bool shows = popup && popup->HandleAllocated() && IsWindowVisible(popup->Handle());
    if (s.Op() == opHide || s.Op() == opCloseUp) {
      EXPECT_FALSE(shows) << "the pop-up of an editor closed or closed up inside the event stays closed";
    }
    // Whatever the operation left open is closed by the program, so the key of the next run opens
    // a pop-up and does not meet an open one.
    if (shows) edit->SetDroppedDown(false);
  });
  // Action 4 is the button editor, where Ctrl+Enter is the click key. The other four go through
  // DropByUser with way 1, which is Alt+Down.
  s.Act([edit, button = s.Action() == 4] {
    if (button) PressKey(VK_RETURN, {VK_CONTROL});
    else DropByUser(*edit, 1);
  });
}

// ---- The rows

const std::vector<TEventRow>& Rows() {
  // Built on the first call and shared by all the tests below. A row gives class, event, actions
  // parted by bars, the operations to run, the reasons for operations left out, and the set-up;
  // rows without a user action give no set-up but a TQuiet value. The action texts are also keys:
  // kOverrideRows and kRaisedInsideBrackets repeat them word for word.
  static const std::vector<TEventRow> rows = {
      // ---- The in-place editor protocol
      {"TdxInplaceEdit", "OnChange",
       "a letter typed in a text editor|a click on a check editor|Up in a spin editor|"
       "a letter typed into a pick editor, which completes it and drops its list|"
       "a letter typed into a memo blob editor's pop-up, then its OK",
       kFormOps | opHide | opShowAgain | opReenter, "",
       [](TEventStage& s) {
         TdxInplaceEdit* edit = nullptr;
         // Each case fills in the editor and its own way to set the value again. Handler and
         // re-entry are then hung once, after the switch, so the set-up calls themselves do not
         // reach the handler.
         std::function<void()> reenter;
         switch (s.Action()) {
           case 0: {
             auto* text = OpenEditor<TdxInplaceTextEdit>(s, Variant(L"ab"));
             reenter = [text] { text->SetEditingText(L"set"); };
             edit = text;
             break;
           }
           case 1: {
             auto* check = OpenEditor<TdxInplaceCheckEdit>(s, Variant(false));
             // The state the user's click set, set again.
             reenter = [check] { check->SetChecked(true); };
             edit = check;
             break;
           }
           case 2: {
             auto* spin = OpenEditor<TdxInplaceSpinEdit>(s, Variant(5));
             // The editor opens with 5, so 7 is a real change of value, made inside the event that
             // the Up key raised.
             reenter = [spin] { spin->SetEditingText(L"7"); };
             edit = spin;
             break;
           }
           case 3: {
             auto* pick = OpenPickEdit(s, L"");
             reenter = [pick] { pick->SetEditingText(L"Cherry"); };
             edit = pick;
             break;
           }
           default: {
             auto* blob = OpenEditor<TdxInplaceBlobEdit>(s, Variant(L"memo"));
             reenter = [blob] { blob->SetEditingText(L"set"); };
             // A pop-up left open is hidden before the editor itself is looked at. The pointer is
             // tested first, since the editor may have made no pop-up yet.
             ReadsThenReopens(s, {HostOf(*blob), blob}, [blob] {
               if (blob->Popup() && blob->Popup()->HandleAllocated() && IsWindowVisible(blob->Popup()->Handle()))
                 blob->Popup()->HidePopup(false);
             });
             edit = blob;
             break;
           }
         }
         edit->OnChange = s.Notify();
         s.Does(opReenter, reenter);
         // Taken while the editor is showing and used by later runs too: the host puts the editor
         // back over the same cell.
         const POINT middle = Centre(*edit);
         s.Act([edit, middle, way = s.Action()] {
           Focus(*edit);
           if (way == 4) {
             auto* blob = static_cast<TdxInplaceBlobEdit*>(edit);
             if (!blob->DroppedDown()) DropByUser(*blob, 1);
             TCustomdxBlobPopup* popup = blob->Popup();
             // A failed ASSERT returns from this closure alone and not from the row, so the cell
             // goes on to its checks with the failure noted.
             ASSERT_TRUE(popup);
             EXPECT_TRUE(TakeKeyboard(popup->Handle()));
             TypeText(L"x");
             const RECT r = popup->ButtonRect(bebOK);
             ClickOn(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
             return;
           }
           if (way == 3) {
             // A list the action before dropped closed first.
             auto* pick = static_cast<TWatchedPickEdit*>(edit);
             if (pick->DroppedDown()) PressKey(VK_ESCAPE);
             PressKey(VK_BACK);
           }
           // Ways 0 and 3 type a letter, way 1 clicks the check box and what is left, way 2,
           // presses Up on the spin editor. Way 4 has returned above.
           if (way == 0 || way == 3) TypeText(L"c");
           else if (way == 1) ClickOn(middle);
           else PressKey(VK_UP);
         });
       }},
      {"TdxInplaceEdit", "OnCustomDraw", "a letter typed in a text editor (it paints)|a click on a check editor",
       kFormOps | opHide, "re-entry: a paint inside a paint is the program's loop",
       [](TEventStage& s) {
         // The two branches give pointers to unrelated sibling classes, for which the conditional
         // has no common type. Casting one to the base lets the other convert to it.
         TdxInplaceEdit* edit = s.Action() == 0 ? static_cast<TdxInplaceEdit*>(OpenEditor<TdxInplaceTextEdit>(s, Variant(L"ab")))
                                                : OpenEditor<TdxInplaceCheckEdit>(s, Variant(false));
         edit->OnCustomDraw = s.Handler();
         const POINT middle = Centre(*edit);
         s.Act([edit, middle, typed = s.Action() == 0] {
           Focus(*edit);
           if (typed) TypeText(L"c");
           else ClickOn(middle);
         });
       }},
      {"TdxInplaceEdit", "OnMouseEnter", "the pointer moved onto the editor", kFormOps | opHide | opShowAgain,
       "re-entry: only the pointer enters",
       [](TEventStage& s) {
         auto* edit = OpenEditor<TdxInplaceTextEdit>(s, Variant(L"ab"));
         edit->OnMouseEnter = s.Notify();
         const POINT outside = ScreenAt(*HostOf(*edit), 100, 100), on = Centre(*edit);
         // The pointer first goes off the editor, since the run before may have left it there, and
         // then no entering would take place. The short pump gives the mouse messages time to be
         // handled before the action counts as done.
         s.Act([outside, on] {
           MoveMouseTo(outside);
           MoveMouseTo(on);
           PumpFor(30);
         });
       }},
      {"TdxInplaceEdit", "OnMouseLeave", "the pointer moved off the editor", kFormOps | opHide | opShowAgain,
       "re-entry: only the pointer leaves",
       [](TEventStage& s) {
         auto* edit = OpenEditor<TdxInplaceTextEdit>(s, Variant(L"ab"));
         edit->OnMouseLeave = s.Notify();
         const POINT outside = ScreenAt(*HostOf(*edit), 100, 100), on = Centre(*edit);
         // The pause between the moves matters: the editor has to notice that the pointer is on it
         // before it can notice that it left. Without it the two moves could run together and no
         // leaving be seen.
         s.Act([outside, on] {
           MoveMouseTo(on);
           PumpFor(30);
           MoveMouseTo(outside);
           PumpFor(30);
         });
       }},
      {"TdxInplaceEdit", "OnValidate",
       "a letter typed, then Enter|a letter typed, then Tab|a letter typed in a mask editor, then Shift+Insert|"
       "Space in a check editor whose host takes each toggle (single-click check cells)",
       kFormOps | opHide | opShowAgain | opReenter, "",
       [](TEventStage& s) {
         TdxInplaceEdit* edit = nullptr;
         if (s.Action() == 2) {
           edit = OpenEditor<TdxInplaceMaskEdit>(s, Variant(L"ab"));
         } else if (s.Action() == 3) {
           auto* check = OpenEditor<TdxInplaceCheckEdit>(s, Variant(false));
           // With this flag the host takes the value at each toggle, so Space alone leads to
           // validation. The other three actions need a typed letter and then a key that ends or
           // commits the edit.
           HostOf(*check)->FSingleClickCheckEdit = true;
           edit = check;
         } else {
           edit = OpenEditor<TdxInplaceTextEdit>(s, Variant(L"ab"));
         }
         edit->OnValidate = s.Handler();
         s.Does(opReenter, [edit] { edit->ValidateEdit(); });
         s.Act([edit, way = s.Action()] {
           // Enter or Tab, or an operation inside the event, may have closed the editor in the run
           // before. Keys typed at a hidden editor would raise nothing.
           if (!edit->IsVisible()) HostOf(*edit)->EditCell(0);
           Focus(*edit);
           if (way == 3) {
             PressKey(VK_SPACE);
             return;
           }
           TypeText(L"c");
           // Way 2 is the mask editor with Shift+Insert, way 0 Enter and way 1 Tab. The letter
           // typed before makes the text differ from the cell's value, so there is something to
           // validate.
           if (way == 2) PressKey(VK_INSERT, {VK_SHIFT});
           else PressKey(way == 0 ? VK_RETURN : VK_TAB);
         });
       }},
      {"TdxInplaceTextEdit", "OnSelectionChange", "Shift+Left|a click in the text",
       kFormOps | opHide | opShowAgain | opReenter, "",
       [](TEventStage& s) {
         auto* edit = OpenEditor<TdxInplaceTextEdit>(s, Variant(L"abcdef"));
         // Six is the length of "abcdef", so the caret stands at the end with nothing selected. It
         // is placed before the handler is attached, so this first move goes unheard.
         edit->SetSelection(6, 6);
         edit->OnSelectionChange = s.Notify();
         s.Does(opReenter, [edit] { edit->SetSelection(0, 1); });
         ReadsThenReopens(s, {HostOf(*edit), edit}, [edit, &s] {
           // The handler selects (0, 1) while the key or click is still being handled. Reading 0
           // afterwards shows that the rest of that handling did not put the user's selection back
           // over the program's.
           if (s.Op() == opReenter) {
             EXPECT_EQ(0, edit->SelStart()) << "the selection the program set";
           }
         });
         const POINT inText = ScreenAt(*edit, 8, edit->Height() / 2);
         s.Act([edit, inText, shiftLeft = s.Action() == 0] {
           Focus(*edit);
           if (shiftLeft) {
             // The run before left a selection or moved the caret. Starting again from the end
             // gives Shift+Left the f to select, from 6 back to 5.
             edit->SetSelection(6, 6);
             PressKey(VK_LEFT, {VK_SHIFT});
           } else {
             edit->SetSelection(6, 6);
             ClickOn(inText);
           }
         });
       }},

      // ---- Drop-down editors (the pick editor stands for its list's protocol)
      {"TdxInplaceDropDownEdit", "OnDropDown", "a click on a pick editor's button|Alt+Down",
       kFormOps | opClear | opDelete | opCloseUp | opHide | opShowAgain | opReenter,
       "DroppedDown true: the event's own operation (its re-entry column)",
       [](TEventStage& s) {
         auto* edit = OpenPickEdit(s);
         edit->FOnDropDown = s.Notify();
         // OpenPickEdit has hung the same call as opDropDown, but the mask leaves that operation
         // out: here it is the event's own operation and runs once, under the name of re-entry.
         s.Does(opReenter, [edit] { edit->SetDroppedDown(true); });
         s.Act([edit, way = s.Action()] { DropByUser(*edit, way); });
       }},
      {"TdxInplaceDropDownEdit", "OnDropDown", kOwnOpenings, kFormOps | opCloseUp | opHide | opShowAgain | opReenter,
       "Clear, Delete: no list (the pick editor's row has them); DroppedDown true: its re-entry column",
       [](TEventStage& s) { RunOwnOpeningCell(s, &TdxInplaceDropDownEdit::FOnDropDown); }},
      {"TdxInplaceDropDownEdit", "OnDropDown", "a click on a pop-up editor's button, then Escape in its form",
       kFormOps | opHide, kPopupFormReentry,
       [](TEventStage& s) { RunPopupFormCell(s, &TdxInplaceDropDownEdit::FOnDropDown, TFormCloser::Escape); }},
      {"TdxInplaceDropDownEdit", "OnEditButtonClick",
       "a click on a pick editor's button (raised by the same drop-down as OnDropDown)",
       kFormOps | opClear | opDelete | opCloseUp | opHide | opShowAgain | opReenter,
       "DroppedDown true: the event's own operation (its re-entry column)",
       [](TEventStage& s) {
         auto* edit = OpenPickEdit(s);
         edit->FOnEditButtonClick = s.Notify();
         s.Does(opReenter, [edit] { edit->SetDroppedDown(true); });
         s.Act([edit] { DropByUser(*edit, 0); });
       }},
      {"TdxInplaceDropDownEdit", "OnEditButtonClick", kOwnOpenings, kFormOps | opCloseUp | opHide,
       "re-entry, showing again: the opening raises OnDropDown too, whose row has them",
       [](TEventStage& s) { RunOwnOpeningCell(s, &TdxInplaceDropDownEdit::FOnEditButtonClick); }},
      {"TdxInplaceDropDownEdit", "OnEditButtonClick", "a click on a pop-up editor's button, then Escape in its form",
       kFormOps | opHide, kPopupFormReentry,
       [](TEventStage& s) { RunPopupFormCell(s, &TdxInplaceDropDownEdit::FOnEditButtonClick, TFormCloser::Escape); }},
      {"TdxInplaceDropDownEdit", "OnCloseUp", "a click on an item of the open list|Escape in the open list|Alt+Up",
       kFormOps | opClear | opDelete | opDropDown | opHide | opShowAgain | opReenter,
       "DroppedDown false: the event's own operation (its re-entry column)",
       [](TEventStage& s) {
         auto* edit = OpenPickEdit(s);
         edit->FOnCloseUp = s.Handler();
         s.Does(opReenter, [edit] { edit->SetDroppedDown(false); });
         s.Act([edit, way = s.Action()] {
           DropByUser(*edit, 1);
           // The list is opened by Alt+Down before its item is measured, as the rectangle has to
           // be that of the open list. Item 2 is Cherry, so clicking it also changes the value
           // from the Banana the editor opened with.
           TCustomdxPopupListBox& list = edit->PickList();
           const RECT item = list.ItemRect(2);
           const POINT at = ScreenAt(list, item.left + 20, (item.top + item.bottom) / 2);
           if (way == 0) ClickOn(at);
           else if (way == 1) PressKey(VK_ESCAPE);
           else PressKey(VK_UP, {VK_MENU});
         });
       }},
      {"TdxInplaceDropDownEdit", "OnCloseUp", "Escape in an image editor's open list", kFormOps | opDropDown | opHide,
       "re-entry, showing again: the pick editor's row has them (the same closing of a list)",
       [](TEventStage& s) {
         auto* edit = OpenImageEdit(s);
         edit->FOnCloseUp = s.Handler();
         s.Does(opDropDown, [edit] { edit->SetDroppedDown(true); });
         ReadsThenReopens(s, {HostOf(*edit), edit}, [edit, &s] {
           TWinControl* list = edit->ActiveList();
           const bool shows = list && list->HandleAllocated() && IsWindowVisible(list->Handle());
           if (s.Op() == opHide) {
             EXPECT_FALSE(shows) << "the editor the host closed keeps no list open";
           }
           // The reopened or still open list is closed by the program after the check, so that the
           // next Escape has a list of its own to close.
           if (shows) edit->SetDroppedDown(false);
         });
         s.Act([edit] {
           Focus(*edit);
           // Opened just when it is closed, so the Escape that follows is pressed in an open list
           // on each run.
           if (!edit->DroppedDown()) DropByUser(*edit, 1);
           PressKey(VK_ESCAPE);
         });
       }},
      {"TdxInplaceDropDownEdit", "OnCloseUp", "a click on a pop-up editor's button, then Escape in its form",
       kFormOps | opHide, kPopupFormReentry,
       [](TEventStage& s) { RunPopupFormCell(s, &TdxInplaceDropDownEdit::FOnCloseUp, TFormCloser::Escape); }},
      {"TdxInplaceButtonEdit", "OnButtonClick", "a click on the editor's button|Ctrl+Enter",
       kFormOps | opHide | opShowAgain, "re-entry: the button's click is the event itself",
       [](TEventStage& s) {
         auto* edit = OpenEditor<TdxInplaceButtonEdit>(s, Variant(L"ab"));
         edit->FOnButtonClick = s.Handler();
         s.Act([edit, click = s.Action() == 0] {
           Focus(*edit);
           if (click) ClickOn(EditButtonPoint(*edit, 0));
           else PressKey(VK_RETURN, {VK_CONTROL});
         });
       }},
      {"TdxInplaceMRUEdit", "OnButtonClick", "a click on the editor's second (ellipsis) button",
       kFormOps | opClear | opDelete | opDropDown | opHide | opShowAgain,
       "re-entry: the button's click is the event itself",
       [](TEventStage& s) {
         // The text "a2" is none of the four items, so the list has no entry for it. That is why
         // the delete operation below names item 0 and does not ask for a current index.
         auto* edit = OpenEditor<TWatchedMRUEdit>(s, Variant(L"a2"), 22, [](TWatchedMRUEdit& e) {
           for (const wchar_t* item : kFruit) e.Items().Add(item);
         });
         s.Does(opClear, [edit] { edit->Items().Clear(); });
         s.Does(opDelete, [edit] { edit->Items().Delete(0); });
         s.Does(opDropDown, [edit] { edit->SetDroppedDown(true); });
         ReadsThenReopens(s, {HostOf(*edit), edit}, [edit] {
           EXPECT_EQ(edit->DroppedDown(), edit->PickList().HandleAllocated() && IsWindowVisible(edit->PickList().Handle()));
           if (edit->DroppedDown()) edit->SetDroppedDown(false);
         });
         edit->FOnButtonClick = s.Notify();
         // The editor has two buttons: 0 drops the list and 1 is the ellipsis that raises this
         // event. Clicking 0 would open the list without it.
         s.Act([edit] { ClickOn(EditButtonPoint(*edit, 1)); });
       }},
      {"TdxInplaceDateEdit", "OnDateChange", "a day chosen in the dropped calendar: Alt+Down, Right, Enter",
       kFormOps | opHide | opShowAgain | opDropDown | opReenter, "",
       [](TEventStage& s) {
         auto* edit = OpenEditor<TdxInplaceDateEdit>(s, Variant(EncodeDate(2025, 3, 14)));
         edit->FOnDateChange = s.Notify();
         s.Does(opDropDown, [edit] { edit->SetDroppedDown(true); });
         s.Does(opReenter, [edit] { edit->CommitDate(EncodeDate(2025, 3, 1)); });
         ReadsThenReopens(s, {HostOf(*edit), edit}, [edit, &s] {
           // Right and Enter choose a day other than the 14th, and the handler then commits 1
           // March. The program's date has to be the one left, so the editor must not write the
           // chosen day again once the event returns.
           if (s.Op() == opReenter) {
             EXPECT_EQ(EncodeDate(2025, 3, 1), edit->Date()) << "the date the program set";
           }
           if (edit->DroppedDown()) edit->SetDroppedDown(false);
         });
         s.Act([edit] {
           Focus(*edit);
           DropByUser(*edit, 1);
           PressKey(VK_RIGHT);
           PressKey(VK_RETURN);
         });
       }},
      {"TdxInplaceDateEdit", "OnDateValidateInput", "the date's last digit typed again, then Enter",
       kFormOps | opHide | opShowAgain | opReenter, "",
       [](TEventStage& s) {
         auto* edit = OpenEditor<TdxInplaceDateEdit>(s, Variant(EncodeDate(2025, 3, 14)));
         // The row turns date validation on before the handler is attached, so that Enter asks for
         // the typed date to be checked.
         edit->FDateValidation = true;
         edit->FOnDateValidateInput = s.Handler();
         s.Does(opReenter, [edit] { edit->ValidateEdit(); });
         s.Act([edit] {
           if (!edit->IsVisible()) HostOf(*edit)->EditCell(0);
           Focus(*edit);
           // The last character is read from the editor, deleted and typed again, so the text
           // counts as edited though the date stays the same. A text ending in 2025 loses its 5
           // and gets it back. Taking it from the text keeps the row free of any one date format,
           // but the text must not be empty, as size() - 1 would wrap.
           const WideString text = edit->GetTextValue();
           PressKey(VK_END);
           PressKey(VK_BACK);
           TypeText(std::wstring_view(text.data() + text.size() - 1, 1));
           PressKey(VK_RETURN);
         });
       }},
      {"TdxInplaceHyperLinkEdit", "OnStartClick", "Ctrl+Enter in an editor with no link",
       kFormOps | opHide | opShowAgain, "re-entry: StartLink is the start click itself",
       [](TEventStage& s) {
         // With an empty value there is no link to follow, so the key raises the event without
         // sending the user's machine anywhere.
         auto* edit = OpenEditor<TdxInplaceHyperLinkEdit>(s, Variant(L""));
         edit->OnStartClick = s.Notify();
         s.Act([edit] {
           Focus(*edit);
           PressKey(VK_RETURN, {VK_CONTROL});
         });
       }},
      {"TdxInplaceBlobEdit", "OnGetGraphicClass", "a click on a picture blob's button (its pop-up opens)|Alt+Down",
       kFormOps | opHide | opShowAgain | opCloseUp, "re-entry: asked while the pop-up is made; none of its own",
       [](TEventStage& s) {
         // The kind is set in the prepare step, so the cell is opened as a picture blob from the
         // start, with an empty Variant for its value.
         auto* edit = OpenEditor<TdxInplaceBlobEdit>(s, Variant(), 22, [](TdxInplaceBlobEdit& e) { e.SetBlobEditKind(bekPict); });
         edit->FOnGetGraphicClass = s.Handler();
         s.Does(opCloseUp, [edit] { edit->SetDroppedDown(false); });
         ReadsThenReopens(s, {HostOf(*edit), edit}, [edit] {
           if (edit->Popup() && edit->Popup()->HandleAllocated() && IsWindowVisible(edit->Popup()->Handle()))
             edit->Popup()->HidePopup(false);
         });
         s.Act([edit, way = s.Action()] {
           // A pop-up left from the run before is closed first, so the click or Alt+Down makes a
           // new opening, which is when the graphic class is asked for.
           if (edit->Popup() && edit->Popup()->HandleAllocated() && IsWindowVisible(edit->Popup()->Handle()))
             PressKey(VK_ESCAPE);
           Focus(*edit);
           DropByUser(*edit, way);
         });
       }},
      {"TdxInplaceBlobEdit", "OnSavePopupSize", "OK in the open memo pop-up after typing|Escape in it",
       kFormOps | opHide | opShowAgain | opDropDown, "re-entry: hiding a hidden pop-up saves nothing",
       [](TEventStage& s) {
         auto* edit = OpenEditor<TdxInplaceBlobEdit>(s, Variant(L"memo"));
         edit->FOnSavePopupSize = s.Notify();
         s.Does(opDropDown, [edit] { edit->SetDroppedDown(true); });
         ReadsThenReopens(s, {HostOf(*edit), edit}, [edit] {
           if (edit->Popup() && edit->Popup()->HandleAllocated() && IsWindowVisible(edit->Popup()->Handle()))
             edit->Popup()->HidePopup(false);
         });
         s.Act([edit, ok = s.Action() == 0] {
           Focus(*edit);
           DropByUser(*edit, 1);
           TCustomdxBlobPopup* popup = edit->Popup();
           ASSERT_TRUE(popup);
           EXPECT_TRUE(TakeKeyboard(popup->Handle()));
           // Typed on both paths: OK then closes with a change and Escape closes in spite of one.
           // The size is to be saved in both cases.
           TypeText(L"x");
           if (ok) {
             const RECT r = popup->ButtonRect(bebOK);
             ClickOn(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
           } else {
             PressKey(VK_ESCAPE);
           }
         });
       }},
      {"TdxInplaceBlobEdit", "OnAssignPicture", "Enter in a picture blob editor, its host taking the value",
       kFormOps | opHide | opShowAgain, "re-entry: the host's taking of the value is not the editor's",
       [](TEventStage& s) {
         auto* edit = OpenEditor<TdxInplaceBlobEdit>(s, Variant(), 22, [](TdxInplaceBlobEdit& e) { e.SetBlobEditKind(bekPict); });
         // Enter must end the edit in the host, because the event comes while the host takes the
         // value. It is then raised with the validate lock held, as kRaisedInsideBrackets records,
         // so the operations run inside that lock.
         HostOf(*edit)->EnterEndsEdit = true;
         edit->FOnAssignPicture = s.Handler();
         s.Act([edit] {
           if (!edit->IsVisible()) HostOf(*edit)->EditCell(0);
           Focus(*edit);
           PressKey(VK_RETURN);
         });
       }},
      {"TdxInplaceGraphicEdit", "OnAssignPicture", "Enter in a graphic editor, its host taking the value",
       kFormOps | opHide | opShowAgain, "re-entry: the host's taking of the value is not the editor's",
       [](TEventStage& s) {
         // The cell is 60 pixels high here, where other rows use the default of 22, to give the
         // picture room.
         auto* edit = OpenEditor<TdxInplaceGraphicEdit>(s, Variant(), 60);
         HostOf(*edit)->EnterEndsEdit = true;
         edit->FOnAssignPicture = s.Handler();
         s.Act([edit] {
           if (!edit->IsVisible()) HostOf(*edit)->EditCell(0);
           Focus(*edit);
           PressKey(VK_RETURN);
         });
       }},
      {"TdxInplaceGraphicEdit", "OnGetGraphicClass", "", 0,
       "asked only while a host loads a value into the editor (no user action of the editor's own raises it); the "
       "tree list's and the inspector's graphic rows drive it through their cells",
       nullptr, TQuiet::HandedOn},
      {"TdxInplaceGraphicEdit", "OnCustomClick", "a click on the custom button of the editor's picture toolbar",
       kFormOps | opHide | opShowAgain, "re-entry: the toolbar's click is the event itself",
       [](TEventStage& s) {
         auto* edit = OpenEditor<TdxInplaceGraphicEdit>(s, Variant(), 60, [](TdxInplaceGraphicEdit& e) {
           // The toolbar is set to be a bar and not a menu, with the custom button alone, so the
           // click has one button to find.
           e.ToolbarLayout().SetIsPopupMenu(false);
           e.ToolbarLayout().SetVisible(true);
           e.ToolbarLayout().SetButtons(PopupToolBarButtonBit(ptbCustom));
           e.ToolbarLayout().SetCustomButtonCaption(L"Custom");
         });
         edit->FOnCustomClick = s.Notify();
         ReadsThenReopens(s, {HostOf(*edit), edit}, [edit] { edit->PopupToolBar().Hide(); });
         s.Act([edit] {
           // The toolbar is shown by a direct call, as the row is about the click on it. It has to
           // be showing before the button's place is read, or the click would land on the editor.
           edit->ShowPopupToolbar();
           TdxPopupToolBar& bar = edit->PopupToolBar();
           ASSERT_TRUE(bar.Visible()) << "the toolbar shows";
           const TSpeedButton& custom = bar.Button(ptbCustom);
           ClickOn(bar.ClientToScreen(POINT{custom.Left() + custom.Width() / 2, custom.Top() + custom.Height() / 2}));
         });
       }},

      // ---- The themed edit and combo
      {"TCustomXPDXEdit", "OnChange", "a letter typed|Backspace|Backspace in a themed combo",
       kFormOps | opHide | opShowAgain | opReenter, "",
       [](TEventStage& s) {
         TCustomXPDXEdit* edit = nullptr;
         if (s.Action() == 2) edit = MakeThemedCombo(s);
         else edit = MakeThemed<TXPDXEdit>(s);
         // Set before the handler is attached, so it raises nothing in the row. From here "c"
         // gives "abc" and Backspace gives "a".
         edit->SetText(L"ab");
         edit->OnChange = s.Notify();
         s.Does(opReenter, [edit] { edit->SetText(L"set"); });
         s.Reads([edit, &s] {
           if (s.Op() == opReenter) {
             EXPECT_EQ(L"set", edit->UnicodeText()) << "the text the program set";
           }
         });
         s.Act([edit, way = s.Action()] {
           Focus(*edit);
           // The caret goes behind the last character, so Backspace has something to delete
           // wherever the run before left it.
           PressKey(VK_END);
           if (way == 0) TypeText(L"c");
           else PressKey(VK_BACK);
         });
       }},
      {"TXPDXCustomButtonEdit", "OnButtonClick", "a click on the edit's button", kFormOps | opHide | opShowAgain,
       "re-entry: the button's click is the event itself",
       [](TEventStage& s) {
         auto* edit = MakeThemed<TXPDXButtonEdit>(s);
         edit->OnButtonClick = s.Notify();
         s.Act([edit] {
           Focus(*edit);
           TXPDXEditButton& button = edit->Button();
           ClickOn(ScreenAt(*edit, button.Left() + button.Width() / 2, edit->Height() / 2));
         });
       }},
      {"TXPDXCustomComboBox", "OnDropDown", "a click on the combo's button|Alt+Down",
       kFormOps | opClear | opDelete | opCloseUp | opHide | opShowAgain | opReenter,
       "DroppedDown true: the event's own operation (its re-entry column)",
       [](TEventStage& s) {
         auto* combo = MakeThemedCombo(s);
         combo->OnDropDown = s.Notify();
         s.Does(opReenter, [combo] { combo->SetDroppedDown(true); });
         s.Act([combo, way = s.Action()] {
           Focus(*combo);
           // A list left open is closed first. Otherwise a click on the button would close it and
           // no drop-down would be raised.
           if (combo->DroppedDown()) PressKey(VK_ESCAPE);
           OpenThemedCombo(*combo, way);
         });
       }},
      {"TXPDXCustomComboBox", "OnCloseUp", "a click on an item of the open list|Escape in the open list",
       kFormOps | opClear | opDelete | opDropDown | opHide | opShowAgain | opReenter,
       "DroppedDown false: the event's own operation (its re-entry column)",
       [](TEventStage& s) {
         auto* combo = MakeThemedCombo(s);
         combo->OnCloseUp = s.Notify();
         s.Does(opReenter, [combo] { combo->SetDroppedDown(false); });
         s.Act([combo, way = s.Action()] {
           Focus(*combo);
           if (combo->DroppedDown()) PressKey(VK_ESCAPE);
           OpenThemedCombo(*combo, 1);
           if (way == 0) ClickOn(ThemedListItem(*combo, 2));
           else PressKey(VK_ESCAPE);
         });
       }},
      {"TXPDXCustomComboBox", "OnSelect", "a click on an item of the open list|Down in the open list",
       kFormOps | opClear | opDelete | opDropDown | opCloseUp | opHide | opShowAgain | opReenter, "",
       [](TEventStage& s) {
         auto* combo = MakeThemedCombo(s);
         combo->OnSelect = s.Notify();
         // Item 3 is Date, which the user's action does not choose by a click, so the program's
         // selection differs from the one that raised the event.
         s.Does(opReenter, [combo] { combo->SetItemIndex(3); });
         s.Act([combo, way = s.Action()] {
           Focus(*combo);
           if (combo->DroppedDown()) PressKey(VK_ESCAPE);
           OpenThemedCombo(*combo, 1);
           // The click must change the selection: with item 2 current it goes to item 1, otherwise
           // to item 2. Repeated runs thus swap between the two and do not choose the current item
           // again.
           if (way == 0) ClickOn(ThemedListItem(*combo, combo->ItemIndex() == 2 ? 1 : 2));
           else PressKey(VK_DOWN);
         });
       }},
      {"TXPDXCustomComboBox", "OnButton2Click", "Ctrl+Enter (the second button)|a click on the second button",
       kFormOps | opClear | opDelete | opDropDown | opHide | opShowAgain,
       "re-entry: the button's click is the event itself",
       [](TEventStage& s) {
         auto* combo = MakeThemedCombo(s);
         // The second button is switched on before its place is read, since the point below is
         // worked out once and reused by each run.
         combo->SetShowButton2(true);
         combo->OnButton2Click = s.Notify();
         TXPDXEditButton& second = combo->Button2();
         const POINT at = ScreenAt(*combo, second.Left() + second.Width() / 2, combo->Height() / 2);
         // The order is the reverse of most rows: action 0 is the key and action 1 the click, as
         // in the row's text.
         s.Act([combo, at, keyed = s.Action() == 0] {
           Focus(*combo);
           if (keyed) PressKey(VK_RETURN, {VK_CONTROL});
           else ClickOn(at);
         });
       }},

      // ---- Pop-ups
      {"TCustomdxBlobPopup", "OnChange", "a letter typed into the open memo pop-up",
       kFormOps | opHide | opShowAgain | opReenter, "",
       [](TEventStage& s) {
         TBlobPopupScene scene(s);
         scene.Popup->OnChange = s.Notify();
         // The pointer is copied out of the scene into the closure, as the scene ends with the
         // set-up.
         s.Does(opReenter, [popup = scene.Popup] { popup->SetText(L"set"); });
         s.Act([scene] { scene.Type(L"n"); });
       }},
      {"TCustomdxBlobPopup", "OnHide", "OK after typing|Escape", kFormOps | opHide | opShowAgain | opReenter,
       "re-entry: hiding again (HidePopup) inside it",
       [](TEventStage& s) {
         TBlobPopupScene scene(s);
         scene.Popup->OnHide = s.Notify();
         s.Does(opReenter, [popup = scene.Popup] { popup->ClosePopup(bebOK); });
         CloseBlobPopupByUser(s, scene);
       }},
      {"TCustomdxBlobPopup", "OnSaveChanges", "OK after typing", kFormOps | opHide | opShowAgain | opReenter,
       "re-entry: closing again with OK inside it",
       [](TEventStage& s) {
         TBlobPopupScene scene(s);
         scene.Popup->OnSaveChanges = s.Notify();
         s.Does(opReenter, [popup = scene.Popup] { popup->ClosePopup(bebOK); });
         CloseBlobPopupByUser(s, scene);
       }},
      {"TCustomdxCalculator", "OnButtonClick", "a click on the calculator's 7|7 typed", kFormOps | opHide | opShowAgain,
       "re-entry: the button's press is the event itself",
       [](TEventStage& s) {
         auto* calc = MakeCalculator(s);
         calc->OnButtonClick = s.Handler();
         s.Act([calc, click = s.Action() == 0] {
           Focus(*calc);
           if (click) ClickCalcButton(*calc, TdxCalcButtonKind::cbNum7);
           else TypeText(L"7");
         });
       }},
      {"TCustomdxCalculator", "OnDisplayChange", "2+3 and Enter typed (the result shows)|2+3 typed and a click on =",
       kFormOps | opHide | opShowAgain | opReenter, "",
       [](TEventStage& s) {
         auto* calc = MakeCalculator(s);
         calc->OnDisplayChange = s.Notify();
         // The program sets 5, which is also the result of 2+3. The display must therefore read
         // "5" whichever operation ran inside the event, and one check serves them all.
         s.Does(opReenter, [calc] { calc->SetValue(5); });
         s.Reads([calc] { EXPECT_EQ(L"5", calc->Display) << "the value shown"; });
         s.Act(TwoPlusThree(calc, s.Action() == 0));
       }},
      {"TCustomdxCalculator", "OnError", "1/0 and Enter typed", kFormOps | opHide | opShowAgain,
       "re-entry: each press of = is a calculation of its own (a handler pressing it again is the program's loop)",
       [](TEventStage& s) {
         auto* calc = MakeCalculator(s);
         calc->OnError = s.Notify();
         s.Act([calc, again = false]() mutable {
           Focus(*calc);
           // From the second run on, Escape clears the error that the run before left on the
           // display, so that "1/0" is entered into a fresh calculator.
           if (std::exchange(again, true)) PressKey(VK_ESCAPE);
           TypeText(L"1/0");
           PressKey(VK_RETURN);
         });
       }},
      {"TCustomdxCalculator", "OnResult", "2+3 and Enter typed|2+3 typed and a click on =",
       kFormOps | opHide | opShowAgain,
       "re-entry: each press of = is a calculation of its own (a handler pressing it again is the program's loop)",
       [](TEventStage& s) {
         auto* calc = MakeCalculator(s);
         calc->OnResult = s.Notify();
         s.Act(TwoPlusThree(calc, s.Action() == 0));
       }},
      {"TCustomdxCalendar", "OnDateTimeChanged", "a click on a day of the open calendar|Right, then Enter",
       kFormOps | opHide | opShowAgain | opReenter, "",
       [](TEventStage& s) {
         auto* popup = new TGuarded<TdxGridDatePopup>(s.Form);
         popup->SetFirstDate(EncodeDate(2024, 9, 17));
         popup->SetSelStart(EncodeDate(2024, 9, 17));
         popup->SetBounds(100, 100, 20, 20);
         popup->HandleNeeded();
         popup->ShowPopup();
         // Attached after the dates are set and the pop-up is shown, so what the set-up does to
         // the date is not taken for the user's choice.
         popup->OnDateTimeChanged = s.Notify();
         s.Does(opHide, [popup] { popup->HidePopup(false); });
         s.Does(opShowAgain, [popup] {
           popup->HidePopup(false);
           popup->ShowPopup();
         });
         s.Does(opReenter, [popup] { popup->SetSelStart(EncodeDate(2024, 9, 20)); });
         s.Works(popup);
         s.Reads([popup, &s] {
           if (s.Op() == opReenter) {
             // The handler sets the 20th while the click or Enter is still being worked off, and
             // that date must survive the rest of it.
             EXPECT_EQ(EncodeDate(2024, 9, 20), popup->SelStart()) << "the date the program set";
           }
           if (!IsWindowVisible(popup->Handle())) popup->ShowPopup();
         });
         // The centre of the day cell in the fourth column and third row, counted from 0 as 3 and
         // 2. With columns 20 wide, x is SideWidth() + 60 + 10; y skips the line of weekday names
         // before the two rows.
         const POINT day{popup->SideWidth() + 3 * popup->ColWidth() + popup->ColWidth() / 2,
                         popup->DaysTop() + popup->DaysOfWeekHeight() + 2 * popup->RowHeight() + popup->RowHeight() / 2};
         s.Act([popup, day, click = s.Action() == 0] {
           if (!IsWindowVisible(popup->Handle())) popup->ShowPopup();
           if (click) {
             // While the 17th is still selected the click goes to the cell worked out above. Once
             // another date is selected it goes one column to the right, so that a second run does
             // not click the day already chosen.
             ClickOn(popup->ClientToScreen(POINT{day.x + (popup->SelStart() == EncodeDate(2024, 9, 17) ? 0 : popup->ColWidth()), day.y}));
           } else {
             EXPECT_TRUE(TakeKeyboard(popup->Handle()));
             PressKey(VK_RIGHT);
             PressKey(VK_RETURN);
           }
         });
       }},
      {"TdxPopupToolBar", "OnButtonClick", "a click on the toolbar's custom button", kFormOps | opHide | opShowAgain,
       "re-entry: the button's click is the event itself",
       [](TEventStage& s) {
         auto* owner = s.Make<TPanel>(RECT{10, 10, 110, 30});
         auto* bar = new TGuarded<TdxPopupToolBar>(owner);
         bar->SetToolBarAlignment(ptaTop);
         bar->SetToolBarButtons(PopupToolBarButtonBit(ptbCustom) | PopupToolBarButtonBit(ptbCopy));
         bar->SetCustomButtonCaption(L"Custom");
         // Permission to show is given before Show is called, and buttons, caption and alignment
         // are set before both, so the bar is laid out when it appears.
         bar->SetCanShow(true);
         bar->Show();
         bar->OnButtonClick = s.Handler();
         s.Does(opHide, [bar] { bar->Hide(); });
         s.Does(opShowAgain, [bar] {
           bar->Hide();
           bar->Show();
         });
         s.Works(bar, false);
         s.Reads([bar] {
           if (!bar->Visible()) bar->Show();
         });
         s.Act([bar] {
           // Hidden by the run before, the bar is shown again before the button is measured. Left
           // and Top are relative to the bar, so the bar converts the centre to the screen.
           if (!bar->Visible()) bar->Show();
           const TSpeedButton& custom = bar->Button(ptbCustom);
           ClickOn(bar->ClientToScreen(POINT{custom.Left() + custom.Width() / 2, custom.Top() + custom.Height() / 2}));
         });
       }},
      {"TdxInplacePopupEdit", "OnInitPopup", kOpenedFormClosedBy, kFormOps | opHide | opShowAgain, kPopupFormReentry,
       [](TEventStage& s) { RunPopupFormCell(s, &TdxInplacePopupEdit::FOnInitPopup, TFormCloser::Escape); }},
      {"TdxInplacePopupEdit", "OnPopup", kOpenedFormClosedBy, kFormOps | opHide | opShowAgain, kPopupFormReentry,
       [](TEventStage& s) { RunPopupFormCell(s, &TdxInplacePopupEdit::FOnPopup, TFormCloser::Escape); }},
      {"TdxInplacePopupEdit", "OnCloseQuery", kOpenedFormAskedBy, kFormOps | opHide | opShowAgain, kPopupFormReentry,
       [](TEventStage& s) { RunPopupFormCell(s, &TdxInplacePopupEdit::FOnCloseQuery, TFormCloser::AltF4); }},

      // ---- Components with no window
      {"TdxStyleController", "OnStyleChanged", "", 0,
       "a component with no window: only the program's own setting of a style raises it (the cells make none)",
       nullptr, TQuiet::NotByUser, TapNoneCarry<&TdxStyleController::OnStyleChanged>},
      {"TdxResourceStringsRepository", "OnTranslateResString", "", 0,
       "no control: raised when the program looks a resource string up", nullptr, TQuiet::NotByUser,
       [](TObject* object, int index) {
         // The repository is no control of the form but one shared object, so the recorder is hung
         // when the tap is called without an object. For the controls of the stage it does
         // nothing.
         if (!object) HangRecorder(GetResourceStringsRepository().OnTranslateResString, index);
       }},
  };
  return rows;
}

// The events the headers of the in-place editors and their core services declare.
const std::vector<TDeclaredEvent> kDeclared = {
#include "DeclaredEvents_EditorsClassic.inc"
};

// The table names every event the headers declare, and no other: a row left
// out, or one whose event went, is named.
TEST(EditorEvents, TheTableHasARowForEveryEventOfTheHeaders) {
  // An empty or cut-off list from the build would make the comparison below mean little. The
  // assertion stops the test there with a message of its own.
  ASSERT_LT(30u, kDeclared.size()) << "the build listed the headers' events";
  ExpectRowsForEveryDeclaredEvent(kDeclared, Rows(), {"TCustomdxBlobPopup", "OnHide"}, FolderNameOf(__FILE__));
}

// The classes whose own overrides raise an event of this table, and the cell
// (the text of a row's action) that drives the event through each.
const std::vector<TEventOverride> kListedOverrides = {
#include "EventOverrides.inc"
};

// Class and event, the class whose override raises it, and the text of one action of that event's
// rows. The text must match one action between the bars, not the whole string: "Right, then Enter"
// is the second action of the calendar's row.
const std::vector<TOverrideRow> kOverrideRows = {
    {"TCustomdxCalendar", "OnDateTimeChanged", "TdxGridDatePopup", "Right, then Enter"},
    {"TdxInplaceDropDownEdit", "OnCloseUp", "TdxInplaceImageEdit", "Escape in an image editor's open list"},
    {"TdxInplaceDropDownEdit", "OnCloseUp", "TdxInplacePickEdit", "Escape in the open list"},
    {"TdxInplaceDropDownEdit", "OnCloseUp", "TdxInplacePopupEdit",
     "a click on a pop-up editor's button, then Escape in its form"},
    {"TdxInplaceDropDownEdit", "OnDropDown", "TdxInplaceBlobEdit", "Alt+Down in a memo blob editor"},
    {"TdxInplaceDropDownEdit", "OnDropDown", "TdxInplaceButtonEdit", "Ctrl+Enter in a button editor"},
    {"TdxInplaceDropDownEdit", "OnDropDown", "TdxInplaceCalcEdit", "Alt+Down in a calculator editor"},
    {"TdxInplaceDropDownEdit", "OnDropDown", "TdxInplaceDateEdit", "Alt+Down in a date editor"},
    {"TdxInplaceDropDownEdit", "OnDropDown", "TdxInplaceImageEdit", "Alt+Down in an image editor"},
    {"TdxInplaceDropDownEdit", "OnDropDown", "TdxInplacePickEdit", "Alt+Down"},
    {"TdxInplaceDropDownEdit", "OnDropDown", "TdxInplacePopupEdit",
     "a click on a pop-up editor's button, then Escape in its form"},
    {"TdxInplaceDropDownEdit", "OnEditButtonClick", "TdxInplaceBlobEdit", "Alt+Down in a memo blob editor"},
    {"TdxInplaceDropDownEdit", "OnEditButtonClick", "TdxInplaceButtonEdit", "Ctrl+Enter in a button editor"},
    {"TdxInplaceDropDownEdit", "OnEditButtonClick", "TdxInplaceCalcEdit", "Alt+Down in a calculator editor"},
    {"TdxInplaceDropDownEdit", "OnEditButtonClick", "TdxInplaceDateEdit", "Alt+Down in a date editor"},
    {"TdxInplaceDropDownEdit", "OnEditButtonClick", "TdxInplaceImageEdit", "Alt+Down in an image editor"},
    {"TdxInplaceDropDownEdit", "OnEditButtonClick", "TdxInplacePickEdit",
     "a click on a pick editor's button (raised by the same drop-down as OnDropDown)"},
    {"TdxInplaceDropDownEdit", "OnEditButtonClick", "TdxInplacePopupEdit",
     "a click on a pop-up editor's button, then Escape in its form"},
    {"TdxInplaceEdit", "OnChange", "TdxInplaceBlobEdit", "a letter typed into a memo blob editor's pop-up, then its OK"},
    {"TdxInplaceEdit", "OnChange", "TdxInplaceCheckEdit", "a click on a check editor"},
    {"TdxInplaceEdit", "OnChange", "TdxInplaceTextEdit", "a letter typed in a text editor"},
    {"TdxInplaceEdit", "OnValidate", "TdxInplaceCheckEdit",
     "Space in a check editor whose host takes each toggle (single-click check cells)"},
    {"TdxInplaceEdit", "OnValidate", "TdxInplaceMaskEdit", "a letter typed in a mask editor, then Shift+Insert"},
    {"TCustomXPDXEdit", "OnChange", "TXPDXCustomComboBox", "Backspace in a themed combo"},
    // Only the program's own calls raise the style's event: no cell applies.
    {"TdxStyleController", "OnStyleChanged", "TdxCheckEditStyleController", ""},
    {"TdxStyleController", "OnStyleChanged", "TdxEditStyleController", ""},
};

// Every override the sources list for an event of this table has a row, and
// every row names a listed override and a cell of its event.
TEST(EditorEvents, EveryOverrideThatRaisesAnEventHasARow) {
  // As with the declared events, a list that came out too short is caught before it is compared
  // with the rows.
  ASSERT_LT(20u, kListedOverrides.size()) << "the build listed the overrides";
  ExpectOverrideRows(kListedOverrides, kOverrideRows, Rows());
}

// The events the editors raise while they hold a bracket open, by the
// user's action, with the brackets open then. Confirmed by the raising
// cells, which run every action of every row: one raised inside a bracket
// without an entry here fails, and so does an entry whose event comes
// outside any.
const TRaisedInside kRaisedInsideBrackets = {
    {"TdxInplaceEdit::OnCustomDraw", "a click on a check editor", "capture"},
    {"TdxInplaceDropDownEdit::OnDropDown", "a click on a pick editor's button", "capture"},
    {"TdxInplaceDropDownEdit::OnEditButtonClick",
     "a click on a pick editor's button (raised by the same drop-down as OnDropDown)", "capture"},
    {"TdxInplaceBlobEdit::OnGetGraphicClass", "a click on a picture blob's button (its pop-up opens)", "capture"},
    {"TdxInplaceBlobEdit::OnAssignPicture", "Enter in a picture blob editor, its host taking the value",
     "validate lock"},
    {"TdxInplaceGraphicEdit::OnAssignPicture", "Enter in a graphic editor, its host taking the value",
     "validate lock"},
    // The pop-up form's own loop runs inside the press on the editor's button.
    {"TdxInplacePopupEdit::OnInitPopup", "a click on the editor's button, then Escape in its form", "capture"},
    {"TdxInplacePopupEdit::OnInitPopup", "a click on the editor's button, then a click on the form's OK", "capture"},
    {"TdxInplacePopupEdit::OnPopup", "a click on the editor's button, then Escape in its form", "capture"},
    {"TdxInplacePopupEdit::OnPopup", "a click on the editor's button, then a click on the form's OK", "capture"},
    {"TdxInplacePopupEdit::OnCloseQuery", "a click on the editor's button, then Alt+F4 in its form", "capture"},
    {"TdxInplaceDropDownEdit::OnDropDown", "a click on a pop-up editor's button, then Escape in its form", "capture"},
    {"TdxInplaceDropDownEdit::OnEditButtonClick", "a click on a pop-up editor's button, then Escape in its form",
     "capture"},
    {"TdxInplaceDropDownEdit::OnCloseUp", "a click on a pop-up editor's button, then Escape in its form", "capture"},
};

// Raising cells of a fault not mended yet (the reason in place of the
// brackets): listed by the run, not run.
const TRaisedInside kOpenRaises = {};

TEST(EditorEvents, EveryEventRaisedInsideABracketUnderAHandlerThatRaises) {
  // The string repeats this test's suite and name, so renaming the test means changing it as well.
  // A negative result brings no count to print.
  const int cells = RunRaiseColumn(Rows(), kRaisedInsideBrackets, kOpenRaises, __FILE__,
                                   "EditorEvents.EveryEventRaisedInsideABracketUnderAHandlerThatRaises");
  if (cells >= 0) std::printf("%zu rows, %d raising cells run\n", Rows().size(), cells);
}

// Each cell runs in a process of its own program's, the next ones after a
// cell that ends it in another: a cell that crashes fails alone. No cell is
// left open: a row's OpenOps would list one with its reason.
TEST(EditorEvents, EveryEventAgainstTheLibrarysOperations) {
  std::vector<std::string> open;
  // The run fills in the cells left open and also gets both override lists, so that the cells
  // driving an overriding class are known. The name string has to follow the test's own name here
  // too.
  const int cells = RunEventCellsApart(Rows(), __FILE__, "EditorEvents.EveryEventAgainstTheLibrarysOperations", &open,
                                       TOverrideTable{&kListedOverrides, &kOverrideRows});
  // A negative count means that there are no totals to report from this call, so the summary is
  // left out.
  if (cells < 0) return;
  // Sets, because several rows may share a class or an event: OnDropDown of the drop-down editor
  // has three rows and counts as one event. The event's key includes the class, so that the
  // OnChange of two classes stays two events.
  std::set<std::string> classes, events;
  for (const TEventRow& row : Rows()) {
    classes.insert(row.Class);
    events.insert(std::string(row.Class) + "::" + row.Event);
  }
  std::printf("%zu classes, %zu events, %zu rows, %zu columns, %d cells run, %zu cells open\n", classes.size(),
              events.size(), Rows().size(), std::size(kEveryOp), cells, open.size());
  for (const std::string& cell : open) std::printf("open: %s\n", cell.c_str());
}

}  // namespace
}  // namespace editor_events_test
