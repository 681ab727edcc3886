// Every event of the styled controls and of the class library's controls,
// forms and timers, against the library's own operations called inside it:
// the form closed (caFree) or released, the operation the event came from
// again, a list cleared or its current item deleted, a list dropped down or
// closed, a page, pop-up or section hidden and shown again, another control
// the event's control works with freed. The table of rows is checked against
// the headers of controls/ and classlib/, so an event without a row fails.
// Each cell makes its form and controls on guarded pages and drives the
// user's action through the input queue.
#include "ActnList.h"
#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "InstrumentButtons.h"
#include "InstrumentChecks.h"
#include "InstrumentLabels.h"
#include "InstrumentPanels.h"
#include "Menus.h"
#include "Panels.h"
#include "StdCtrls.h"
#include "Timers.h"
#include "TreeListPublished.h"
#include "WinXPButtons.h"
#include "XPCombo.h"
#include "XPExtCtrls.h"
#include "XPExtEdits.h"
#include "XPLabels.h"
#include "XPLists.h"
#include "XPPageControl.h"
#include "XPPanels.h"
#include "XPProgress.h"
#include "XPScrolls.h"
#include "XPSplit.h"
#include "XPSplitButton.h"
#include "XPControlUtils.h"
#include "XPDXCombos.h"
#include "dxBlobEdit.h"
#include "dxCheckEdit.h"
#include "dxEditor.h"
#include "dxImageEdit.h"
#include "dxInsCus.h"
#include "dxInspct.h"
#include "dxMemoEdit.h"
#include "dxPopupEdit.h"
#include "dxPopupEditForm.h"
#include "support/CellHost.h"
#include "support/EventTable.h"
#include "support/GuardedInspector.h"
#include "support/LafControls.h"
#include "support/MenuKey.h"
#include "support/PrivateMember.h"
#include "support/TimedScript.h"

#include <commctrl.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace control_events_test {
namespace {

using namespace tvk;
using namespace testsupport;

// ---- The user's hand


// The user's double click on the form's caption: the form grows to the
// screen (or, grown, back), and what is aligned in it resizes and paints. (A window closed over
// a control repaints nothing where the desktop composes its windows.)
void MaximizeByUser(TEventStage& s) {
  RECT frame{};
  GetWindowRect(s.Form->Handle(), &frame);
  // The point is half way across the caption, below the top edge by the sizing frame and half a
  // caption: with the top at 40, a frame of 4 and a caption of 23 it lies at 40 + 4 + 11 = 55.
  const POINT caption{(frame.left + frame.right) / 2,
                      frame.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2};
  // A double click on the caption toggles, so the state before is kept and the check below asks
  // for a change, not for a grown form. That lets the same function serve a form that is already
  // grown.
  const bool wasZoomed = IsZoomed(s.Form->Handle());
  MoveMouseTo(caption);
  // An earlier click close in time and place would pair with the first click below, and the system
  // would then see the double click one press too early.
  WaitOutDoubleClick();
  {
    // The caption's press may start the system's loop that moves the form:
    // the rest of the double click goes to it.
    TInputLeftToLoop leftToLoop;
    Click();
    Click();
  }
  Settle();
  // FormGone is asked first because the operation run by a handler may have freed the form; the
  // right-hand side reads its handle and must not be reached then.
  EXPECT_TRUE(s.FormGone() || IsZoomed(s.Form->Handle()) != wasZoomed) << "the form grew to the screen, or back";
}

// The program puts the form back to its size (a grown form that shrinks
// back may repaint nothing).
void RestoreForm(TEventStage& s) { ShowWindow(s.Form->Handle(), SW_RESTORE); }

// ---- Shared set-ups

// A plain windowed control with its own painting.
class TPane : public TCustomControl {
public:
  TVK_CLASS(TPane, TCustomControl)
  using TCustomControl::TCustomControl;
};

// A button edit with a glyph of none.
class TButtonEdit : public TXPCustomButtonEdit {
public:
  TVK_CLASS(TButtonEdit, TXPCustomButtonEdit)
  using TXPCustomButtonEdit::TXPCustomButtonEdit;

protected:
  TGraphic* GetButtonGlyph(TXPEditButton&) override { return nullptr; }
};

// A styled list box whose scroll bars live on guarded pages too.
class TWatchedListBox : public TXPListBox {
public:
  TVK_CLASS(TWatchedListBox, TXPListBox)
  using TXPListBox::TXPListBox;

protected:
  TCustomXPScrollBar* GetScrollBarClass(TComponent* owner) override {
    return new TGuarded<TCustomXPScrollBar>(owner);
  }
};

// Whether a styled list's items are inside an update.
bool InUpdate(TCustomXPListBox& list) {
  // Items() hands out the strings by their base class. A list whose strings are of another class
  // counts as outside an update instead of failing the cell.
  auto* items = dynamic_cast<TXPListBoxStrings*>(&list.Items());
  return items && items->InUpdating();
}

// Each name begins with a letter of its own, A to H, so a typed letter picks one row: "c" leads to
// Cherry, index 2, in any list that holds the first three names or more.
constexpr const wchar_t* kFruit[] = {L"Apple", L"Banana", L"Cherry", L"Date", L"Elder", L"Fig", L"Grape", L"Hazel"};

// The list starts on row 0, so that the rows' clicks on row 1 or 2, a Down key or a typed "c" are
// real changes of the selection. Count indexes kFruit and must stay within its eight names. The
// operations capture the bare pointer, so they hold only while the list lives.
TWatchedListBox* MakeList(TEventStage& s, int count = 4, RECT bounds = {10, 10, 170, 110}) {
  auto* list = s.Make<TWatchedListBox>(bounds);
  for (int i = 0; i < count; ++i) list->Items().Add(kFruit[i]);
  list->SetItemIndex(0);
  s.Bracket("update", [list] { return InUpdate(*list); });
  s.Does(opClear, [list] { list->Clear(); });
  // With nothing selected ItemIndex is -1, and the first row is deleted instead: max(0, -1) is 0.
  // With row 2 selected, row 2 goes.
  s.Does(opDelete, [list] { list->Items().Delete(std::max(0, list->ItemIndex())); });
  s.Does(opHide, [list] { list->SetVisible(false); });
  s.Does(opShowAgain, [list] {
    list->SetVisible(false);
    list->SetVisible(true);
  });
  s.Works(list);
  return list;
}

// The point lies 30 pixels into the row, on its text and clear of the left edge, half way down. It
// is worked out from the list's present layout, so take it after the items and the style are set
// and while the list is alive.
POINT RowPoint(TCustomXPListBox& list, int index) {
  const RECT row = list.ItemRect(index);
  return ScreenAt(list, row.left + 30, (row.top + row.bottom) / 2);
}

// A combo (or history edit) whose list the cell's operations clear, delete
// from, drop down and close; the program's hint setting and DroppedDown
// read back.
template <class T>
T* MakeCombo(TEventStage& s, TComboBoxStyle style = TComboBoxStyle::csDropDownList) {
  // T needs the styled combo's interface: Items, SetStyle, PopupListBox, SetDroppedDown. The
  // combo's operations are registered here once, so a row adds just its handler, its action and,
  // where it has one, its own re-entry. No item is chosen here: a row that needs a known item sets
  // it itself.
  auto* combo = s.Make<T>(RECT{10, 10, 170, 31});
  combo->SetStyle(style);
  for (int i = 0; i < 4; ++i) combo->Items().Add(kFruit[i]);
  combo->SetShowHint(true);
  // The update is asked of the pop-up list box, not of the combo: the combo's items are shown by
  // that list, and its strings carry the updating state that InUpdate reads.
  s.Bracket("update", [combo] { return InUpdate(combo->PopupListBox()); });
  s.Does(opClear, [combo] { combo->Items().Clear(); });
  s.Does(opDelete, [combo] { combo->Items().Delete(std::max(0, combo->ItemIndex())); });
  s.Does(opDropDown, [combo] { combo->SetDroppedDown(true); });
  s.Does(opCloseUp, [combo] { combo->SetDroppedDown(false); });
  s.Does(opHide, [combo] { combo->SetVisible(false); });
  s.Does(opShowAgain, [combo] {
    combo->SetVisible(false);
    combo->SetVisible(true);
  });
  s.Works(combo);
  // This runs after the cell's operation and tests two things in turn: that DroppedDown agrees
  // with the window on the screen, and that the combo still answers the user. A list that an
  // operation left open is closed here by Escape, so the same check covers cells that end open and
  // cells that end closed.
  s.Reads([combo] {
    const bool shows = combo->PopupListBox().HandleAllocated() && IsWindowVisible(combo->PopupListBox().Handle());
    EXPECT_EQ(combo->DroppedDown(), shows) << "the list shows exactly while DroppedDown reads true";
    if (combo->DroppedDown()) {
      // Escape goes to the window that has the keyboard. The operation may have moved the focus,
      // so the combo takes it back before the key is sent.
      TakeKeyboard(combo->Handle());
      PressKey(VK_ESCAPE);
    }
    EXPECT_FALSE(combo->DroppedDown()) << "Escape closes the list";
    EXPECT_TRUE(combo->ShowHint()) << "the hint setting the program made";
  });
  return combo;
}

// The user's ways to a combo's list: a click on it, Alt+Down, Alt+Up (a
// list left open by the action before closed first by Escape).
void OpenCombo(TXPCustomComboBox& combo, int way) {
  // The point is taken before the focus moves, since Focus may run handlers that change the combo.
  // At 30 pixels from the left it falls in the edit part of a combo 160 pixels wide, not on its
  // button.
  const POINT at = ScreenAt(combo, 30, combo.Height() / 2);
  Focus(combo);
  if (combo.DroppedDown()) PressKey(VK_ESCAPE);
  // Way is the row's action number: 0 clicks, 1 sends Alt+Down and any other value Alt+Up. Rows
  // that need the list open for a later step pass 1.
  if (way == 0) ClickOn(at);
  else PressKey(way == 1 ? VK_DOWN : VK_UP, {VK_MENU});
}

// Hide and show again of any control.
void HidesAndShows(TEventStage& s, TControl* control) {
  // Both operations capture the pointer alone. Showing again hides first, because setting Visible
  // to true on a control already shown would change nothing, and the cell is about the hiding and
  // the showing inside one event.
  s.Does(opHide, [control] { control->SetVisible(false); });
  s.Does(opShowAgain, [control] {
    control->SetVisible(false);
    control->SetVisible(true);
  });
}

// The focused control of a key row's action: a styled edit, list box or combo.
TWinControl* MakeKeyCarrier(TEventStage& s, TComboBoxStyle comboStyle = TComboBoxStyle::csDropDownList) {
  // The action number picks the class, so a row that uses this must name its actions in the order
  // edit, list box, combo. ComboStyle matters for the third alone: the key press row passes
  // csDropDown, the other rows keep the drop-down list.
  TWinControl* control = nullptr;
  if (s.Action() == 0) control = s.Make<TXPEdit>(RECT{10, 10, 150, 31});
  else if (s.Action() == 1) control = MakeList(s);
  else control = MakeCombo<TXPComboBox>(s, comboStyle);
  // The list and the combo registered these operations in their own makers already, with the same
  // effect; the styled edit has no maker, and this call gives it them too.
  HidesAndShows(s, control);
  s.Works(control);
  // The control has the focus before the row hangs its handler, and each action focuses it again
  // before the key, since the operation of a round before may have taken the focus away.
  Focus(*control);
  return control;
}

// The controls a click reaches in the rows of the class library's mouse
// events: each row's actions name them in this order.
enum class TCarrier {
  // The order is a contract with kClickCarriers and with the first ten parts of
  // kClickCarriersAndOwnClicks: the rows cast the action number straight to this type. LafEdit has
  // to stay last, because kClickCarrierCount is computed from it. A new carrier needs its text at
  // the same place in both strings.
  BitBtn,
  CheckBox,
  RadioButton,
  SpeedButton,
  InstrumentButton,
  InstrumentCheck,
  Label,
  ListBox,
  Edit,
  LafEdit
};
// The parts between the bars are the row's actions, and the number of a part, counted from 0, is
// what s.Action() gives: part 4, the instrument key, is TCarrier::InstrumentButton. The texts are
// also keys: the override rows and the table of brackets quote them word for word, so a changed
// wording has to change there too.
constexpr const char* kClickCarriers =
    "a click on a styled button|a click on a styled check box|a click on a styled radio button|"
    "a click on a speed button|a click on an instrument key|a click on an instrument check box|"
    "a click on a styled label|a click on a styled list box's row|a click in a styled edit|"
    "a click on a look-and-feel editor";

// Each carrier is made on the stage's form at the same place, so ClickCarrier needs no position
// from the row. The result is the base class; a row hangs its handler on TControl's or casts back
// where it needs more.
TControl* MakeCarrier(TEventStage& s, TCarrier carrier) {
  const RECT r{20, 20, 140, 44};
  TControl* control = nullptr;
  switch (carrier) {
    case TCarrier::BitBtn: control = s.Make<TXPBitBtn>(r); break;
    case TCarrier::CheckBox: control = s.Make<TXPCheckBox>(r); break;
    case TCarrier::RadioButton: control = s.Make<TXPRadioButton>(r); break;
    case TCarrier::SpeedButton: control = s.Make<TXPCustomSpeedButton>(r); break;
    case TCarrier::InstrumentButton: control = s.Make<TInstrumentButton>(r); break;
    case TCarrier::InstrumentCheck: control = s.Make<TInstrumentCheckBox>(r); break;
    case TCarrier::Label: {
      auto* label = s.Make<TXPLabel>(r);
      label->SetCaption(L"A styled label");
      control = label;
      break;
    }
    // The list box is taller and wider than the others, since it must show row 2 for ClickCarrier.
    // MakeList has registered its operations and its check, which is why the common part below
    // leaves it out.
    case TCarrier::ListBox: control = MakeList(s, 4, RECT{20, 20, 180, 120}); break;
    case TCarrier::Edit: control = s.Make<TXPEdit>(r); break;
    case TCarrier::LafEdit: {
      // The look-and-feel editor comes from a maker of its own and not from the stage's Make, so
      // its bounds are set by hand. SetBounds takes a width and a height: the rectangle 20, 20,
      // 140, 44 becomes 120 by 24.
      control = MakeLafControl(TLafKind::Edit, s.Form, s.Form);
      control->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
      break;
    }
  }
  if (carrier != TCarrier::ListBox) {
    HidesAndShows(s, control);
    s.Works(control, carrier == TCarrier::Edit);
  }
  return control;
}

// The user's click on a carrier (a list box's row, else the middle).
void ClickCarrier(TControl& control, TCarrier carrier) {
  // Screen points only, once the user's input goes: the control may be gone.
  const POINT at =
      carrier == TCarrier::ListBox ? RowPoint(static_cast<TCustomXPListBox&>(control), 2) : Centre(control);
  // A list box is clicked on row 2, away from the selected row 0, so that the click also moves the
  // selection. The handler may free the control during this call, and the control is not used
  // after it.
  ClickOn(at);
}

// The click row's further actions: controls whose own code clicks them.
constexpr const char* kClickCarriersAndOwnClicks =
    "a click on a styled button|a click on a styled check box|a click on a styled radio button|"
    "a click on a speed button|a click on an instrument key|a click on an instrument check box|"
    "a click on a styled label|a click on a styled list box's row|a click in a styled edit|"
    "a click on a look-and-feel editor|a click on an item of a styled combo's open list|a click on an item of a themed combo's open list|"
    "a click on an image button|a letter typed in a styled drop-down list combo|a letter typed in a themed "
    "drop-down list combo|a click on an in-place check editor|a letter typed in a text editor of lookup items|a "
    "letter typed in a memo of lookup items|a click on a tree list's row|a click on an inspector's row|a click on "
    "a row of an inspector's customizing box|a row of an inspector dragged onto its customizing box, a row chosen "
    "there";
// LafEdit is 9, so the count is 10. An action below 10 is a carrier; from 10 on, the action less
// 10 is the Way that RunOwnClickCell takes.
constexpr int kClickCarrierCount = int(TCarrier::LafEdit) + 1;

// A look-and-feel text editor or memo on the form, which the row's hiding
// and showing again work on, and the checks afterwards.
TWinControl* MakeLafEditor(TEventStage& s, TLafKind kind, RECT bounds) {
  // The window is made at once, before the inner control is asked for: the checks work with that
  // inner control and some rows take its handle. Hiding and showing act on the outer editor, which
  // takes the inner one with it.
  TWinControl* edit = MakeLafControl(kind, s.Form, s.Form);
  edit->SetBounds(bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top);
  edit->HandleNeeded();
  HidesAndShows(s, edit);
  s.Works(LafInnerControl(edit));
  // The checks work with the inner control: the program shows a hidden editor again first.
  s.Reads([edit, &s] {
    // Any other operation leaves the editor as it is; if it were hidden after one of those, the
    // check would then fail on it instead of having it shown here.
    if (s.Op() == opHide && !edit->Visible()) edit->SetVisible(true);
  });
  return edit;
}

// An in-place editor of class TEditor in a host, editing the host's one
// cell of Value: hiding it ends the edit, showing it again starts another.
template <class TEditor>
TEditor* MakeHostedEditor(TEventStage& s, RECT hostBounds, const Variant& value) {
  // The host owns the editor and is its parent, and callers rely on the ownership: several rows
  // cast edit->Owner() back to TCellHost. Deleting the host therefore takes the editor with it.
  auto* host = s.Make<tvk_test::TCellHost>(hostBounds);
  auto* edit = new TGuarded<TEditor>(host);
  edit->SetParent(host);
  edit->SetBounds(0, 0, host->Width(), 22);
  // The host must know its editor and have the cell's value before EditCell(0) starts the edit;
  // the editor takes part in the cell's editing from that call on.
  host->Editor = edit;
  host->Cells = {value};
  host->EditCell(0);
  s.Does(opHide, [host] { host->CloseEditor(); });
  s.Does(opShowAgain, [host] {
    host->CloseEditor();
    host->EditCell(0);
  });
  s.Works(edit);
  // A cell that hid the editor ends with the edit closed. The check needs an editor that takes
  // input, so the host starts a new edit of the same cell first; an editor still visible is left
  // alone.
  s.Reads([host, edit] {
    if (!edit->IsVisible()) host->EditCell(0);
  });
  return edit;
}

// ---- The tree list and the inspector

// A tree list of two columns and eight rows, its columns and nodes on
// guarded pages, its update and selection brackets the row's.
TdxTreeList* MakeTreeList(TEventStage& s) {
  // The tree is filled and its first node focused before a row hangs any handler, so nothing done
  // here is heard as the user's action.
  auto* tree = s.Make<TdxTreeList>(RECT{10, 10, 230, 190});
  // The node class has to be set before the first Add, because Add makes its nodes from it. Nodes
  // added earlier would not be guarded, and a touch of a freed one could pass unnoticed.
  tree->DefaultNodeClass = NodeClassOf<TGuarded<TdxTreeListTextNode>>();
  for (const wchar_t* caption : {L"Fruit", L"Kind"}) {
    TdxTreeListColumn* column = tree->CreateColumnEx(ComponentClassOf<TGuarded<TdxTreeListColumn>>(), tree);
    column->SetCaption(caption);
    column->SetWidth(100);
  }
  // The text goes to column 0; the second column stays empty. TreeRowPoint aims at column 0 too.
  for (const wchar_t* fruit : kFruit) tree->Add()->SetString(0, fruit);
  tree->SetFocusedNode(tree->GetItem(0));
  // The locks are counts that nest, so any value above zero means that the bracket is open: two
  // locks and one unlock leave 1, still inside.
  s.Bracket("update", [tree] { return tree->LockUpdate() > 0; });
  s.Bracket("selection", [tree] { return tree->LockSelection() > 0; });
  HidesAndShows(s, tree);
  s.Works(tree);
  return tree;
}

// An inspector of eight rows, the last hidden (the customizing box lists it).
TGuardedInspector* MakeInspector(TEventStage& s) {
  // The rows are addressed by their index in the order of kFruit, hidden ones included, so Rows(2)
  // is Cherry and Rows(5) is Fig.
  auto* inspector = s.Make<TGuardedInspector>(RECT{10, 10, 230, 190});
  for (const wchar_t* fruit : kFruit) {
    auto* row = CreateComponent<TGuarded<TdxInspectorTextRow>>(nullptr);
    row->SetCaption(fruit);
    inspector->AddRow(row);
  }
  // With eight rows the index is 7, Hazel. The rows that the drags and clicks use, 0 and 2, stay
  // visible and have a place on the screen.
  inspector->Rows(inspector->TotalRowCount() - 1)->SetVisible(false);
  inspector->SetFocusedNode(inspector->Rows(0)->Node());
  s.Bracket("update", [inspector] { return inspector->LockUpdate() > 0; });
  HidesAndShows(s, inspector);
  s.Works(inspector);
  return inspector;
}

// The middle of row Index's first cell, or of its caption.
POINT TreeRowPoint(TdxTreeList& tree, int index) {
  // The cell is measured at the moment of the call. The tree must have item Index and show it; an
  // item scrolled out of view gives no point that a click could reach.
  const RECT cell = tree.CellRect(tree.GetItem(index), 0);
  return ScreenAt(tree, (cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
}
POINT InspectorRowPoint(TGuardedInspector& inspector, int index) {
  // Half of the divider's position is the middle of the caption: with the divider at 100 the point
  // is 50 pixels in. A click there chooses the row without landing in its value, where the row's
  // editor would take it.
  const RECT row = inspector.GetNodeRect(inspector.Rows(index)->Node());
  return ScreenAt(inspector, inspector.DividerPos() / 2, (row.top + row.bottom) / 2);
}

// What the user does with a row of a tree list or an inspector.
enum class TListHand {
  // Click and TwoClicks need the list alone. Drop and GiveUp make a second control, the panel, and
  // register the operation that frees it, so a row whose operations include opFreeOther has to use
  // one of those two.
  Click,      // a click on a row
  TwoClicks,  // two quick clicks on it
  Drop,       // a drag of it onto a panel, dropped there
  GiveUp,     // the same drag given up by Escape over the panel
};

// The user's hand on row 2 of a tree list (or an inspector) whose events
// Hang takes; a drag's panel is the other control freed. The program puts the
// focus on the first row before the action (again): a click on the focused
// cell would open its editor; but on row 2 before two quick clicks, and gives
// the control the keyboard (an inspector's row editor shows), so that the
// first click changes nothing and the second follows it in time.
void RunListCell(TEventStage& s, bool inspector, TListHand hand, const std::function<void(TControl&)>& hang) {
  // The function builds the list, puts the focus on a known row, hangs the caller's handler and
  // then acts. The tree list and the inspector differ in how a row is found and focused; two
  // functions hide that, and the rest of the code works on their common base class.
  TCustomdxContainer* control = nullptr;
  // Where row 2 lies when the user's hand goes to it: the form a cell's
  // action is done again on stands a step aside.
  std::function<POINT()> rowAt;
  std::function<void()> refocus;
  // A single click or a drag starts from row 0 and goes to row 2, so the press changes the focused
  // row. Two quick clicks start and end on row 2.
  const int focusedRow = hand == TListHand::TwoClicks ? 2 : 0;
  if (inspector) {
    TGuardedInspector* made = MakeInspector(s);
    control = made;
    rowAt = [made] { return InspectorRowPoint(*made, 2); };
    refocus = [made, focusedRow] { made->SetFocusedNode(made->Rows(focusedRow)->Node()); };
  } else {
    TdxTreeList* made = MakeTreeList(s);
    control = made;
    rowAt = [made] { return TreeRowPoint(*made, 2); };
    refocus = [made, focusedRow] { made->SetFocusedNode(made->GetItem(focusedRow)); };
  }
  refocus();
  // The focus goes on to an inspector's row editor: the control's own may not hold it.
  if (hand == TListHand::TwoClicks) TakeKeyboard(control->Handle());
  // The reset puts the focus back for another go. It calls into the control, so it asks first
  // whether the form, and the control with it, is still there.
  const auto reset = [&s, refocus] {
    if (!s.FormGone()) refocus();
  };
  // The handler is hung after the focus has been set up, so that the recorder starts with the
  // user's own action.
  hang(*control);
  if (hand == TListHand::Click) return s.Act([rowAt] { ClickOn(rowAt()); }, reset);
  if (hand == TListHand::TwoClicks)
    return s.Act(
        [rowAt] {
          const POINT at = rowAt();
          MoveMouseTo(at);
          WaitOutDoubleClick();
          EXPECT_TRUE(ClickTwiceQuicklyAt(at));
        },
        reset);
  // The panel stands to the right of the list, from 300 on where the list ends at 230, so the drag
  // crosses bare form before it reaches the target.
  auto* target = s.Make<TXPExtPanel>(RECT{300, 10, 450, 150});
  target->OnDragOver = [](TObject*, TObject*, int, int, TDragState, bool& accept) { accept = true; };
  s.Does(opFreeOther, [target] { delete target; });
  // In automatic mode the control starts the drag from the press by itself, which is the path the
  // user takes; no code here calls BeginDrag.
  control->SetDragMode(TDragMode::dmAutomatic);
  // The target's place is taken once, now. The operation may free the panel in the middle of the
  // drag, and the lambdas below therefore hold the point and not the panel.
  const POINT to = Centre(*target);
  if (hand == TListHand::Drop) return s.Act([rowAt, to] { DragFromTo(rowAt(), to); }, reset);
  // The press gives the control the keyboard: Escape goes to it.
  s.Act(
      [rowAt, to] {
        const POINT at = rowAt();
        MoveMouseTo(at);
        WaitOutDoubleClick();
        MouseDown();
        // The way is covered in four even steps, so the control sees a drag and not a jump. From
        // 100, 100 to 300, 60 the pointer goes by 150, 90 and 200, 80 and 250, 70; the last step
        // is exactly the target. Multiplying before dividing keeps the rounding from adding up.
        for (int step = 1; step <= 4; ++step)
          MoveMouseTo(POINT{at.x + (to.x - at.x) * step / 4, at.y + (to.y - at.y) * step / 4});
        PressKey(VK_ESCAPE);
        // The check stands between the key and the release on purpose: after MouseUp a drag would
        // be over in any case, and the test could not tell an end by Escape from a drop.
        EXPECT_EQ(nullptr, DragObject()) << "Escape ended the drag before the release";
        MouseUp();
      },
      reset);
}

// The inspector's customizing box open over two hidden rows. Hiding is the
// inspector closing the box, showing again its opening anew; checked
// afterwards, the inspector (the box may be gone): the focus it gets from a
// box closing goes on to its row's editor, which takes the keys.
TdxInspectorCustomizingListBox* OpenCustomizingBox(TEventStage& s, TGuardedInspector* inspector) {
  // Row 5 joins row 7, which MakeInspector hid, so the box has two entries and still has one when
  // an operation deletes the other. It is hidden before the box opens and so is in the list from
  // the start.
  inspector->Rows(5)->SetVisible(false);
  inspector->ShowCustomizeForm();
  // The pointer is good for the box that is open now. Both operations below close that box, so
  // they go through the inspector and do not keep the list.
  TdxInspectorCustomizingListBox* list =
      static_cast<TdxInspectorCustomizeForm*>(inspector->CustomizeForm())->RowsList();
  // The click handler is hung for every caller. A row that listens for another event of the list
  // takes it off again, or the box's click would be counted with it.
  list->OnClick = s.Notify();
  s.Does(opHide, [inspector] { inspector->HideCustomizeForm(); });
  s.Does(opShowAgain, [inspector] {
    inspector->HideCustomizeForm();
    inspector->ShowCustomizeForm();
  });
  s.Works(inspector, false);
  Settle();
  return list;
}

// The user's click on the box's first row; or (Rebuilt) a row of the
// inspector dragged onto the box, which hides it: the box rebuilds its list
// and clicks the row the program chose there again.
void RunCustomizingBoxCell(TEventStage& s, bool rebuilt) {
  TGuardedInspector* inspector = MakeInspector(s);
  TdxInspectorCustomizingListBox* list = OpenCustomizingBox(s, inspector);
  // The plain click needs nothing but the box. It aims at entry 0 by the list's own ItemRect,
  // since the box is no styled list and RowPoint does not apply to it.
  if (!rebuilt) {
    const RECT item = list->ItemRect(0);
    const POINT at = ScreenAt(*list, item.left + 20, (item.top + item.bottom) / 2);
    return s.Act([at] { ClickOn(at); });
  }
  // The entry chosen here is the one that the box clicks again once it has rebuilt its list;
  // without a choice there would be nothing for the rebuild to click.
  list->SetItemIndex(0);
  // Both points are fixed before the drag. The drop hides the dragged row and may run an operation
  // that closes the box, and neither could be measured afterwards.
  const POINT from = InspectorRowPoint(*inspector, 2), to = Centre(*list);
  // The rebuild waits for its posted message.
  s.Act([&s, from, to] {
    DragFromTo(from, to);
    // The wait ends as soon as the handler has been heard or the form is gone, and otherwise gives
    // up after 1500 so that a click that does not come cannot hang the run.
    PumpUntil([&s] { return s.FormGone() || s.HeardCount() > 0; }, 1500);
  });
}

// The click row's action Way past the carriers, its handler on every
// control the action clicks.
void RunOwnClickCell(TEventStage& s, int way) {
  // Way is the action number less the ten carriers, in the order of kClickCarriersAndOwnClicks: 0
  // and 1 click an item of a combo's list, 2 an image button, 3 and 4 type in a combo, 5 clicks
  // the check editor, 6 and 7 type in a lookup editor, 8 and 9 click a tree list or an inspector,
  // 10 and 11 use the customizing box. Way 5 is the last branch, so an unknown number would land
  // there as well.
  if (way == 0) {
    auto* combo = MakeCombo<TXPComboBox>(s);
    // The handler hangs on the list inside the combo and not on the combo, because the event under
    // test is the click of that pop-up list.
    combo->PopupListBox().OnClick = s.Notify();
    s.Act(
        [combo] {
          // The keyboard opens the list, so the one mouse click of this action is the one on the
          // item. Row 2 is measured after the opening, when the list has its place under the
          // combo.
          OpenCombo(*combo, 1);
          ClickOn(RowPoint(combo->PopupListBox(), 2));
        },
        [combo] { combo->SetItemIndex(0); });
  } else if (way == 1) {
    // This combo has a style type of its own, so MakeCombo does not fit and the set-up is repeated
    // by hand. It registers hiding and showing again, which with the form's operations is all that
    // the click row asks for.
    auto* combo = s.Make<TXPDXCombobox>(RECT{10, 10, 170, 31});
    combo->SetStyle(TXPComboBoxStyle::csDropDownList);
    for (int i = 0; i < 4; ++i) combo->Items().Add(kFruit[i]);
    HidesAndShows(s, combo);
    s.Works(combo);
    combo->PopupListBox().OnClick = s.Notify();
    s.Act(
        [combo] {
          RECT button{};
          // GetButtonRect fills the rectangle it is given, in the combo's own coordinates;
          // ScreenAt turns its middle into the place to click. The second click then finds the
          // list open.
          combo->GetButtonRect(button);
          ClickOn(ScreenAt(*combo, (button.left + button.right) / 2, (button.top + button.bottom) / 2));
          ClickOn(RowPoint(combo->PopupListBox(), 2));
        },
        [combo] { combo->SetItemIndex(0); });
  } else if (way == 2) {
    auto* button = s.Make<TXPTransButton>(RECT{20, 20, 60, 44}, nullptr, WideString(L"XPCOLLAPSESECTION"), true);
    button->OnClick = s.Notify();
    HidesAndShows(s, button);
    s.Works(button, false);
    s.Act([button] { ClickOn(Centre(*button)); });
  } else if (way == 3) {
    // The letter completes to an item, which the combo shows: its click.
    auto* combo = MakeCombo<TXPComboBox>(s);
    // Here the handler is the combo's own OnClick. The letter "c" moves the combo to Cherry, index
    // 2; the reset goes back to Apple, so that the same letter is a change again in another go.
    combo->OnClick = s.Notify();
    s.Act(
        [combo] {
          Focus(*combo);
          TypeText(L"c");
        },
        [combo] { combo->SetItemIndex(0); });
  } else if (way == 4) {
    // A themed editor takes typing in a host, which accepts the key.
    auto* host = s.Make<tvk_test::TCellHost>(RECT{10, 10, 170, 60});
    // The host owns the combo and is its parent. The operations and the check are registered for
    // the combo, and the host is there to let its keys through.
    auto* combo = new TGuarded<TXPDXCombobox>(host);
    combo->SetParent(host);
    combo->SetBounds(0, 0, 160, 21);
    combo->SetStyle(TXPComboBoxStyle::csDropDownList);
    for (int i = 0; i < 4; ++i) combo->Items().Add(kFruit[i]);
    HidesAndShows(s, combo);
    s.Works(combo);
    combo->OnClick = s.Notify();
    s.Act(
        [combo] {
          Focus(*combo);
          TypeText(L"c");
        },
        [combo] {
          // The typed letter may have left the list open. It is closed before the item is set
          // back, so that the next go starts from the state of the first.
          combo->SetDroppedDown(false);
          combo->SetItemIndex(0);
        });
  } else if (way == 6 || way == 7) {
    // The letter completes to a lookup item, the editor's current one now.
    TWinControl* editor =
        MakeLafEditor(s, way == 6 ? TLafKind::TextEdit : TLafKind::Memo, RECT{10, 10, 170, way == 6 ? 32 : 60});
    // The items are given as one text with a line feed after each. They are set before the handler
    // is hung, so that the change is not heard; typing "c" then completes to Cherry.
    SetLafLookupItems(editor, L"Apple\nBanana\nCherry\n");
    editor->OnClick = s.Notify();
    // The lambda keeps the window handle of the inner control, taken now, and no pointer to the
    // editor. A handle can be asked for the focus even after its control is gone: the call fails
    // and the expectation says so, where a pointer would be read after its end.
    s.Act([inner = LafInnerControl(editor)->Handle()] {
      EXPECT_TRUE(TakeKeyboard(inner)) << "the editor takes the focus";
      TypeText(L"c");
    });
  } else if (way == 8 || way == 9) {
    // Way 9 passes true for the inspector, way 8 false for the tree list. The handler goes on
    // through the lambda, since the control does not exist before RunListCell makes it.
    RunListCell(s, way == 9, TListHand::Click, [&s](TControl& control) { control.OnClick = s.Notify(); });
  } else if (way == 10 || way == 11) {
    RunCustomizingBoxCell(s, way == 11);
  } else {
    // The click on the box toggles it: the editor's click.
    auto* check = MakeHostedEditor<TdxInplaceCheckEdit>(s, RECT{10, 10, 170, 60}, Variant(L"False"));
    check->OnClick = s.Notify();
    s.Act([check] { ClickOn(Centre(*check)); });
  }
}

// A blob editor in a host whose program sets the pop-up's handlers where the
// pop-up is placed, before its window is made: the user opens it with the
// editor's button (the memo's window sizes as it is made) and closes it.
class TBlobEdit : public TdxInplaceBlobEdit {
public:
  TVK_CLASS(TBlobEdit, TdxInplaceBlobEdit)
  using TdxInplaceBlobEdit::TdxInplaceBlobEdit;
  std::function<void(TControl&)> OnPlacePopup;
  void PlacePopup(TControl* popup, bool adjustWidth) override {
    // The hook runs before the base class places the pop-up. Placing sets the bounds and leads on
    // to the window being made, so a handler hung after that call would miss the first resize
    // events. A null pop-up has nothing to hang on and goes straight to the base.
    if (OnPlacePopup && popup) OnPlacePopup(*popup);
    TdxInplaceBlobEdit::PlacePopup(popup, adjustWidth);
  }
};

void OpenBlobPopup(TEventStage& s, std::function<void(TControl&)> install) {
  // Install receives the pop-up each time it is placed, so one opening after another has its
  // handler again. It is moved into the editor, which keeps it for as long as the editor lives.
  auto* edit = MakeHostedEditor<TBlobEdit>(s, RECT{10, 10, 270, 150}, Variant(L"abc"));
  edit->OnPlacePopup = std::move(install);
  // The re-entry sizes the pop-up from inside its own size event. The pop-up is asked for anew,
  // because the event can come at a moment when the editor has none to give.
  s.Does(opReenter, [edit] {
    if (TControl* popup = edit->Popup()) popup->SetWidth(240);
  });
  s.Act([&s, edit] {
    // The tests stand in the order that lets each be asked: the form there, then a pop-up, then
    // its window, then that window visible. FormGone comes first because the editor goes with the
    // form.
    const auto shows = [edit, &s] {
      return !s.FormGone() && edit->Popup() && edit->Popup()->HandleAllocated() &&
             IsWindowVisible(edit->Popup()->Handle());
    };
    ClickOn(tvk_test::EditButtonPoint(*edit, 0));
    // Nothing shows once the form went with it.
    PumpUntil([shows, &s] { return shows() || s.FormGone(); }, 1500);
    // Escape is sent just when the pop-up really shows. With the form gone or the pop-up closed by
    // a handler, the key would go to whatever window has the keyboard.
    if (shows()) PressKey(VK_ESCAPE);
    PumpUntil([shows] { return !shows(); }, 1500);
  });
}

// The user's drags that start a drag. The fourth to sixth come from the
// look-and-feel library's inner controls, whose own drag mode the program
// sets, their editor's left manual: the press the editor does not take for its
// own drag is the inner control's. The last two come from a tree list and an
// inspector.
constexpr const char* kStartDragActions =
    "a drag from a styled list box onto a panel|a drag from a look-and-feel editor onto a panel|a drag from a "
    "look-and-feel text editor's frame onto a panel|a drag from a look-and-feel text editor's inner control onto a "
    "panel|a drag from a look-and-feel memo's inner control onto a panel|a drag from a look-and-feel inner list box "
    "onto a panel|a drag from a tree list onto a panel|a drag from an inspector onto a panel";

// The inner control the user drags from in the fourth to sixth drags of
// kStartDragActions (Way 0, 1, 2).
TControl* MakeInnerDragSource(TEventStage& s, int way) {
  // Way is the start-drag row's action less 3: action 3 gives the text editor's inner control, 4
  // the memo's, 5 the inner list box. The list box stands on the form by itself and is its own
  // inner control, so its operations are registered here and not by MakeLafEditor.
  TWinControl* inner = nullptr;
  if (way < 2) {
    inner = LafInnerControl(MakeLafEditor(s, way == 0 ? TLafKind::TextEdit : TLafKind::Memo, RECT{10, 10, 170, 60}));
  } else {
    auto* list = static_cast<TCustomListBox*>(MakeLafControl(TLafKind::InnerListBox, s.Form, s.Form));
    list->SetBounds(10, 10, 160, 100);
    for (int i = 0; i < 4; ++i) list->Items().Add(kFruit[i]);
    HidesAndShows(s, list);
    s.Works(list);
    inner = list;
  }
  // The mode is set on the inner control and the outer editor keeps its own, so the drag that
  // starts belongs to the inner control, where the row hangs its handler.
  inner->SetDragMode(TDragMode::dmAutomatic);
  return inner;
}

// Action 0 is the splitter's drag and action 1 the blob pop-up; the three resize rows test for 1
// and treat the rest as the drag. The first text is repeated in kSplitterDrag, which the override
// rows use to find this cell.
constexpr const char* kResizeActions =
    "a drag of a styled splitter (its neighbour resizes)|a blob editor's pop-up opened and closed";

// A pane on the left, a styled splitter beside it and the rest: the user
// drags the splitter by 30 pixels.
struct TSplitScene {
  // The members are bare pointers to controls of the stage's form, so the scene can be copied into
  // a lambda and outlive the function that made it, but must not be used once the form is gone.
  TPane* Left;
  TXPSplitter* Bar;
  TPane* Rest;
  explicit TSplitScene(TEventStage& s) {
    // The pane and the bar both align left, and their starting places, 0 and 100, decide which
    // comes first. The bar has to come second: a splitter sizes the neighbour on the side it is
    // aligned to, which is the pane. Rest takes what is left and shrinks as the pane grows.
    Left = s.Make<TPane>(RECT{0, 0, 100, 100});
    Left->SetAlign(TAlign::alLeft);
    Bar = s.Make<TXPSplitter>(RECT{100, 0, 105, 100});
    Bar->SetAlign(TAlign::alLeft);
    Rest = s.Make<TPane>(RECT{105, 0, 300, 100});
    Rest->SetAlign(TAlign::alClient);
  }
  // Both points are at the same height, so the move is purely sideways: from 2 to 32 pixels in the
  // bar's own coordinates, which takes the pane from 100 to 130 wide.
  void Drag() const { DragFromTo(ScreenAt(*Bar, 2, 60), ScreenAt(*Bar, 32, 60)); }
};

// Controls of each kind whose own code sizes it, stacked along the top of
// the splitter's left pane (the first of them, the pane itself): the drag
// that widens the pane widens every one.
std::vector<TControl*> StackSizingKinds(TEventStage& s, TWinControl* pane) {
  // The result starts with the pane and gets each stacked control after it, and the caller hangs
  // one handler on them all. All the controls are owned by the form and have the pane, or a host
  // in it, as their parent, so they go with either.
  std::vector<TControl*> kinds{pane};
  int top = 0;
  const auto stack = [&](TControl* control, int height) {
    // Top adds up the heights, which gives the controls places in the order they are stacked: the
    // labels at 0, 16 and 32, the check box at 48, the sections panel at 68, the page control at
    // 98. The bounds come before the alignment, so that aligning to the top keeps that order. The
    // width is the pane's, and alTop makes it follow the pane from then on.
    control->SetBounds(0, top, pane->Width(), height);
    control->SetAlign(TAlign::alTop);
    top += height;
    kinds.push_back(control);
  };
  // The control gets its parent here and is handed back with its own type, so that the caption
  // helper can still set a label's caption before stack takes it as a TControl.
  const auto made = [&](auto* control) {
    control->SetParent(pane);
    return control;
  };
  const auto caption = [](auto* label) {
    label->SetCaption(L"Label");
    return label;
  };
  stack(caption(made(new TGuarded<TLabel>(s.Form))), 16);
  stack(caption(made(new TGuarded<TInstrumentLabel>(s.Form))), 16);
  stack(caption(made(new TGuarded<TXPLabel>(s.Form))), 16);
  stack(made(new TGuarded<TXPCheckBox>(s.Form)), 20);
  stack(made(new TGuarded<TXPCollapseSectionsPanel>(s.Form)), 30);
  stack(made(new TGuarded<TWinXPPageControl>(s.Form)), 30);
  stack(MakeLafControl(TLafKind::TextEdit, s.Form, pane), 22);
  stack(MakeLafControl(TLafKind::Memo, s.Form, pane), 30);
  stack(MakeLafControl(TLafKind::Edit, s.Form, pane), 22);
  // The in-place editors, each filling a host of its own.
  for (TdxInplaceEdit* editor : {static_cast<TdxInplaceEdit*>(new TGuarded<TdxInplaceTextEdit>(s.Form)),
                                 static_cast<TdxInplaceEdit*>(new TGuarded<TdxInplaceImageEdit>(s.Form)),
                                 static_cast<TdxInplaceEdit*>(new TGuarded<TdxInplaceMemoEdit>(s.Form))}) {
    // An in-place editor works for a container, so each gets a host. The host is aligned to the
    // top like the rest and the editor fills it, so the pane's width reaches the editor through
    // two steps; both host and editor join the list and are heard. In all that makes 1 + 9 + 6 =
    // 16 controls.
    auto* host = made(new TGuarded<tvk_test::TCellHost>(s.Form));
    stack(host, 30);
    editor->SetParent(host);
    editor->SetAlign(TAlign::alClient);
    host->Editor = editor;
    kinds.push_back(editor);
  }
  return kinds;
}

// A sections panel of three collapsible sections.
struct TSectionsScene {
  // Like the other scenes this one holds bare pointers and is copied freely. Section 1 is the one
  // the cells act on, with a neighbour on each side.
  TXPCollapseSectionsPanel* Panel;
  TXPCustomCollapseSection* Sections[3];
  explicit TSectionsScene(TEventStage& s) {
    Panel = s.Make<TXPCollapseSectionsPanel>(RECT{0, 0, 300, 330});
    Panel->SetCanCloseAll(true);
    // The loop variable is a reference to the array's element, so the assignment fills Sections
    // itself and not a copy. AddNewSection returns the base class and the cast gives the type
    // back.
    for (auto*& section : Sections) section = static_cast<TXPCustomCollapseSection*>(Panel->AddNewSection());
    Panel->HandleNeeded();
    // The bracket's test captures the panel by value. The scene is a local of the row's function,
    // and a test that kept the scene's address would outlive it.
    s.Bracket("layout", [panel = Panel] { return panel->Arranging(); });
  }
  // The user's click on the collapse button of section Index.
  void ClickCollapse(int index) const {
    // The button is asked for at the time of the click, since the section must be open for its
    // collapse button to be on the screen; ClickExpand needs the opposite state.
    TXPCollapseButton* button = Sections[index]->CollapseButton();
    ClickOn(ScreenAt(*button, button->Width() / 2, button->Height() / 2));
  }
  // And on the expand button that shows it again.
  void ClickExpand(int index) const {
    TXPExpandButton* button = Sections[index]->ExpandButton();
    ClickOn(ScreenAt(*button, button->Width() / 2, button->Height() / 2));
  }
};

// The middle section collapsed (Collapsing) or expanded again by the user's
// click, Event of it running the cell's operation.
void RunSectionCell(TEventStage& s, TNotifyEvent TXPCustomCollapseSection::*event, bool collapsing) {
  // One function serves the four section events: Event says which member gets the handler and
  // Collapsing which way the user goes. The two must agree: OnCollapsing and OnCollapse with true,
  // OnExpanding and OnExpand with false.
  TSectionsScene scene(s);
  TXPCustomCollapseSection* section = scene.Sections[1];
  // For an expansion the section is collapsed first, before the handler is hung, so the
  // preparation is not heard.
  if (!collapsing) section->SetCollapsed(true);
  section->*event = s.Notify();
  s.Does(opHide, [section] { section->SetVisible(false); });
  // Showing again sets the opposite of what the user is doing, re-entry below the same: while the
  // user collapses, showing again calls SetCollapsed(false) and re-entry SetCollapsed(true). Both
  // run in the middle of the section's own change.
  s.Does(opShowAgain, [section, collapsing] { section->SetCollapsed(!collapsing); });
  // Section 2 follows the one being changed, so freeing it alters the list of sections while the
  // panel may be laying them out.
  s.Does(opFreeOther, [other = scene.Sections[2]] { delete other; });
  s.Does(opReenter, [section, collapsing] { section->SetCollapsed(collapsing); });
  s.Works(scene.Panel, false);
  // The scene is captured by value, so the action still has its pointers when it runs.
  s.Act([scene, collapsing] {
    if (collapsing) scene.ClickCollapse(1);
    else scene.ClickExpand(1);
  });
}

// A styled page control of three pages.
struct TPagesScene {
  // Page A is the page that shows at the start; the user's ways lead from there to page C or page
  // B, and Back undoes them.
  TWinXPPageControl* Pages;
  TWinXPTabSheet* Sheets[3];
  explicit TPagesScene(TEventStage& s) {
    Pages = s.Make<TWinXPPageControl>(RECT{10, 10, 400, 250});
    for (int i = 0; i < 3; ++i) {
      Sheets[i] = new TGuarded<TWinXPTabSheet>(s.Form);
      // The letter is A plus the index, so sheets 0, 1 and 2 read Page A, Page B and Page C. The
      // other rows and comments name the pages by these letters.
      Sheets[i]->SetCaption(std::wstring(L"Page ") + wchar_t(L'A' + i));
      Sheets[i]->SetPageControl(Pages);
    }
    // Pictures for the tabs: the control links itself to the list.
    auto* images = new TGuarded<TImageList>(s.Form);
    TBitmap picture;
    picture.SetSize(16, 16);
    images->AddMasked(picture, clFuchsia);
    Pages->SetImages(images);
    // The first page is set while no handler hangs on the control. The window is made next, so
    // that the tabs have places on the screen when a point is worked out.
    Pages->SetActivePage(Sheets[0]);
    Pages->HandleNeeded();
    // The bracket is open while the control changes its tabs. Its test holds the page control
    // itself, since the scene's variable ends with the row's function.
    s.Bracket("tabs change", [pages = Pages] { return pages->InTabsChange(); });
  }
  // The program back on page A.
  void Back() const { Pages->SetActivePage(Sheets[0]); }
  void ClickTab(int index) const {
    const RECT tab = Pages->TabRect(index);
    ClickOn(ScreenAt(*Pages, (tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2));
  }
  // The user's ways to page C: a click on its tab, Ctrl+Tab twice... one
  // Ctrl+Tab goes to page B.
  void GoByUser(int way) const {
    // Way 0 clicks the tab of page C, index 2. Any other way presses Right, which goes from page A
    // to its neighbour, page B, index 1. That is why a row that frees or hides the page being
    // entered picks sheet 2 for action 0 and sheet 1 for action 1. The tab's place is read before
    // the focus moves.
    const RECT tab = Pages->TabRect(2);
    const POINT at = ScreenAt(*Pages, (tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2);
    Focus(*Pages);
    if (way == 0) ClickOn(at);
    else PressKey(VK_RIGHT);
  }
};

// A styled scroll bar of 0..100 and the user's ways of moving it.
TCustomXPScrollBar* MakeScrollBar(TEventStage& s) {
  // The bar stands at 50 of 0 to 100 with a page of 10, so there is room on both sides: the arrow,
  // the shaft and the thumb can each change the position. The re-entry rows set it to 10, a value
  // that differs from the start.
  auto* bar = s.Make<TXPScrollBar>(RECT{10, 10, 260, 27});
  bar->SetParams(50, 0, 100);
  bar->SetPageSize(10);
  HidesAndShows(s, bar);
  s.Works(bar, false);
  return bar;
}
constexpr const char* kScrollActions = "a click on an arrow|a click on the shaft|a drag of the thumb";
void ScrollByUser(TCustomXPScrollBar& bar, int way) {
  // Six pixels from the right end is on the far arrow; for a bar 250 wide that is x = 244. The
  // shaft's click below goes six pixels past the near button, well before a thumb that stands in
  // the middle, so it pages towards the start.
  if (way == 0) ClickOn(ScreenAt(bar, bar.Width() - 6, bar.Height() / 2));
  else if (way == 1) ClickOn(ScreenAt(bar, bar.ButtonSize() + 6, bar.Height() / 2));
  else {
    // The thumb is read at the time of the drag, since its place follows the position. The drag
    // takes hold of its middle and moves 40 pixels to the right at the same height.
    const RECT thumb = bar.ThumbRect();
    const POINT at = ScreenAt(bar, (thumb.left + thumb.right) / 2, bar.Height() / 2);
    DragFromTo(at, POINT{at.x + 40, at.y});
  }
}

// A split button with a pop-up control (or its menu).
struct TSplitButtonScene {
  // The pop-up is a pane of the same form, made by the stage, so an operation can delete it by
  // itself while the button still refers to it.
  TXPSplitButton* Button;
  TPane* Popup;
  explicit TSplitButtonScene(TEventStage& s) {
    Button = s.Make<TXPSplitButton>(RECT{10, 10, 130, 35});
    Popup = s.Make<TPane>(RECT{0, 0, 120, 80});
    // With a pop-up control set, the arrow shows that control; this is the path that the two rows
    // of the split button test.
    Button->SetPopupControl(Popup);
    s.Works(Button);
  }
  void ClickArrow() const {
    // The click is aimed at the middle of the arrow part, because the rest of the button is a
    // plain button and opens nothing.
    const RECT arrow = Button->GetArrowRect();
    ClickOn(ScreenAt(*Button, (arrow.left + arrow.right) / 2, Button->Height() / 2));
  }
};

// A timer the user's click starts; its first tick raises OnTimer.
void StartTimerByClick(TEventStage& s, TTimer* timer) {
  // The timer must be disabled when this is called; the button's handler enables it. The button's
  // OnClick keeps the timer's pointer, so the timer has to live until the click is done.
  auto* button = s.Make<TXPBitBtn>(RECT{10, 200, 100, 225});
  button->OnClick = [timer](TObject*) { timer->SetEnabled(true); };
  ClickOn(Centre(*button));
  // The click returns before the first tick. The tick comes by a message, so messages are pumped
  // until the handler is heard or the form is gone, with 2000 as the limit.
  PumpUntil([&s] { return s.HeardCount() > 0 || s.FormGone(); }, 2000);
}

// A vertical up-down beside its edit; the user clicks one half (action 0) or
// holds it until it repeats (action 1).
template <bool AUp>
void PressUpDownHalf(TEventStage& s) {
  // AUp picks both the event and the half at compile time, so the two cannot disagree. The edit is
  // the control that the up-down works on, and freeing it is this cell's other control freed.
  auto* edit = s.Make<TXPEdit>(RECT{10, 10, 100, 31});
  auto* updown = s.Make<TXPUpDown>(RECT{110, 10, 126, 42});
  updown->SetKind(TUpDownKind::udkVertical);
  updown->SetControl(edit);
  (AUp ? updown->OnUpClick : updown->OnDownClick) = s.Notify();
  HidesAndShows(s, updown);
  s.Does(opFreeOther, [edit] { delete edit; });
  s.Works(updown, false);
  s.Act([updown, hold = s.Action() == 1] {
    // The half is measured inside the action and then its middle is pressed. WaitOutDoubleClick
    // keeps two goes at the same place from joining into a double click, which would not count as
    // a fresh press.
    const RECT half = AUp ? updown->UpRect() : updown->DownRect();
    MoveMouseTo(ScreenAt(*updown, (half.left + half.right) / 2, (half.top + half.bottom) / 2));
    WaitOutDoubleClick();
    MouseDown();
    // While the button is held, messages go on being pumped, so the control's repeat has time to
    // start and to raise the event again with the mouse still down. A plain click releases at
    // once.
    if (hold) PumpFor(600);
    MouseUp();
  });
}

// A pop-up editor over a cell host, its form showing a panel with OK and
// Cancel: the user's click on its button shows the form, Escape (the
// panel's Cancel) closes it. The program hangs the cell's handler on the
// form's OnShow as the editor readies the form. Hiding is the host closing
// the editor, showing again its opening anew.
void RunPopupFormShowCell(TEventStage& s) {
  // The panel is what the pop-up form shows. Its button is marked as the cancel button and carries
  // mrCancel, so Escape pressed in the form clicks it and ends the form with that result.
  auto* control = s.Make<TPanel>(RECT{300, 30, 440, 120});
  auto* cancel = new TButton(control);
  cancel->SetParent(control);
  cancel->SetBounds(10, 44, 80, 24);
  cancel->SetCancel(true);
  cancel->SetModalResult(mrCancel);
  auto* edit = MakeHostedEditor<TdxInplacePopupEdit>(s, RECT{10, 10, 270, 150}, Variant(L"abc"));
  // MakeHostedEditor makes the host the editor's owner, so this cast gives back the very host. The
  // lambda below needs it to open the editor again.
  auto* host = static_cast<tvk_test::TCellHost*>(edit->Owner());
  edit->SetPopupControl(control);
  // The form is there when this event comes and does not show yet, which is the moment to hang a
  // handler on its OnShow. It is hung anew at each opening.
  edit->FOnInitPopup = [&s, edit](TObject*) { edit->PopupForm()->OnShow = s.Notify(); };
  Focus(*edit);
  s.Act([&s, edit, host] {
    // The form's own loop asks whether the application is active: it is.
    SetApplicationActiveOverride(true);
    // The override is taken back when the lambda ends, by whatever way it ends, so a handler that
    // raises does not leave it set for the cells after this one.
    TFinally restore([] { SetApplicationActiveOverride(std::nullopt); });
    // The editor is asked for its form each time, since it may have none. The stage's own question
    // comes first, as edit is not to be read after the form went.
    const auto formShows = [edit, &s] { return !s.FormGone() && edit->PopupForm() && edit->PopupForm()->Visible(); };
    // The host hides the editor by ending the edit, and the editor still has its window then. This
    // tells a cell whose operation hid the editor from one where the form is merely slow to show.
    const auto editorHidden = [edit, &s] {
      return !s.FormGone() && edit->HandleAllocated() && !IsWindowVisible(edit->Handle());
    };
    // A handler may free the stage, close the form as it shows or hide the
    // editor (the host ending the edit), which closes the form.
    TTimedScript script({
        {"the user closes the form",
         [formShows, editorHidden, &s] {
           // The first step waits for any of the ways in which the opening can turn out: the form
           // shows, the stage's form is gone, the editor is hidden, the handler has been heard, or
           // an event came inside a bracket. Waiting for the form alone would hang each cell whose
           // handler closes it at once.
           return s.FormGone() || formShows() || editorHidden() || s.HeardCount() > 0 || !s.RaisedInside().empty();
         },
         [formShows] {
           // Escape is sent if the form is still up; after a handler has closed it the key would
           // go to the editor or the stage.
           if (formShows()) PressKey(VK_ESCAPE);
         }},
        {"the form closed", [formShows] { return !formShows(); }, [] {}},
    });
    // This is the way out if a step's condition does not come true: the form is closed by the
    // program, so the loop that waits inside the click returns and the run goes on.
    script.OnGiveUp = [edit, &s] {
      if (!s.FormGone() && edit->PopupForm()) edit->PopupForm()->ClosePopup(false);
    };
    // After a round that hid the editor there is no button to click, so the host starts the edit
    // again first.
    if (!edit->IsVisible()) host->EditCell(0);
    ClickOn(tvk_test::EditButtonPoint(*edit, 0));
    // The click may return before the form has shown or after it has closed. The wait therefore
    // asks for both: the script through all its steps and no form on the screen.
    PumpUntil([&script, formShows] { return script.Done() && !formShows(); }, 4000);
  });
}

// ---- Where the library hangs its own handlers: the recorders of the rows
// that say so chain behind them, wherever a control holds the object

// The links of the controls that use an image list, kept by the list.
struct TListLinks {
  using Type = std::vector<TChangeLink*> TCustomImageList::*;
};

// The pictures Object holds, and the graphics in them, where a program reaches them.
struct THeldPictures {
  // Neither list owns what it points to, and both are used at once and dropped. Pictures holds the
  // holders and Graphics what is in them; TapHeld picks one of the two by a pointer to the member.
  std::vector<TPicture*> Pictures;
  std::vector<TGraphic*> Graphics;
};

// The object is tried against each class in turn with separate tests, so one that fits several
// contributes from each, and one that fits none gives two empty lists. A class that holds a
// picture of its own needs a line here for its notices to be heard.
THeldPictures PicturesOf(TObject* object) {
  THeldPictures held;
  // The graphic inside a picture is added when there is one; an empty picture gives its holder
  // alone.
  const auto picture = [&held](TPicture& p) {
    held.Pictures.push_back(&p);
    if (p.Graphic()) held.Graphics.push_back(p.Graphic());
  };
  // These buttons hold a graphic directly with no picture around it, so they add to Graphics and
  // nothing to Pictures.
  if (auto* button = dynamic_cast<TSpeedButton*>(object)) held.Graphics.push_back(&button->Glyph());
  if (auto* button = dynamic_cast<TXPCustomBitBtn*>(object)) held.Graphics.push_back(&button->Glyph());
  if (auto* check = dynamic_cast<TXPCheckControl*>(object)) picture(check->CheckImage());
  if (auto* button = dynamic_cast<TXPTransButton*>(object)) held.Graphics.push_back(&button->Glyph());
  if (auto* label = dynamic_cast<TXPCustomLabel*>(object)) {
    picture(label->Glyph());
    picture(label->GlyphDisabled());
  }
  if (auto* panel = dynamic_cast<TXPCustomExtPanel*>(object)) held.Graphics.push_back(&panel->Bitmap());
  if (auto* bar = dynamic_cast<TCustomXPScrollBar*>(object)) picture(bar->ArrowImage());
  if (auto* edit = dynamic_cast<TdxInplaceGraphicEdit*>(object)) picture(edit->Picture());
  return held;
}

// Field is &THeldPictures::Graphics for the TGraphic row and &THeldPictures::Pictures for the
// TPicture row. Both kinds have an OnChange, so one body hangs the recorder on either. Taps may be
// called with no object, as TapColourListener relies on, and then there is nothing to hang.
template <auto Field>
void TapHeld(TObject* object, int index) {
  if (!object) return;
  const THeldPictures held = PicturesOf(object);
  for (auto* one : held.*Field) HangRecorder(one->OnChange, index);
}

// A windowed control's brush: its accessor brings the colour up to date.
struct TControlBrush {
  using Type = TBrush TWinControl::*;
};

// The fonts and tools the library itself tells of changes (a control's font
// and its canvas's), and a windowed control's brush, hung as a program would
// hang it: through its accessor, once.
void TapLibraryTools(TObject* object, int index) {
  // Each recorder chains behind the handler the library has set, so the control still learns that
  // its font changed. Replacing that handler would alter the behaviour that the cells test.
  if (auto* control = dynamic_cast<TControl*>(object)) HangRecorder(control->Font().OnChange, index);
  if (auto* windowed = dynamic_cast<TWinControl*>(object)) {
    // The brush is first looked at through the member itself, without its accessor, to see whether
    // a recorder hangs there already. Only when none does is Brush() called, because that call can
    // itself change the brush's colour, and repeating it at every tap would disturb the control.
    TBrush& brush = windowed->*MemberOf<TControlBrush>();
    if (!brush.OnChange.target<quiet_detail::TRecorder<TNotifyEvent>>()) HangRecorder(windowed->Brush().OnChange, index);
  }
  // A control with its own window and a graphic control each have a canvas but share no class that
  // offers it, so both are tried. Other controls leave this null and have no tools to tap.
  TCanvas* canvas = nullptr;
  if (auto* custom = dynamic_cast<TCustomControl*>(object)) canvas = &custom->Canvas();
  if (auto* graphic = dynamic_cast<TGraphicControl*>(object)) canvas = &graphic->Canvas();
  // The canvas's font, pen and brush are three classes; the casts bring them to their common base
  // so that one loop covers them.
  if (canvas)
    for (TGraphicsObject* tool : {static_cast<TGraphicsObject*>(&canvas->Font()),
                                  static_cast<TGraphicsObject*>(&canvas->Pen()),
                                  static_cast<TGraphicsObject*>(&canvas->Brush())})
      HangRecorder(tool->OnChange, index);
}

// A styled list's items, and a memo's lines.
void TapLibraryStrings(TObject* object, int index) {
  // A styled list and a memo keep their strings under different names. An object that is neither
  // is passed over, so the tap can be tried on any object of a cell.
  if (auto* list = dynamic_cast<TCustomXPListBox*>(object)) HangRecorder(list->Items().OnChange, index);
  if (auto* memo = dynamic_cast<TCustomMemo*>(object)) HangRecorder(memo->Lines().OnChange, index);
}

// The constraints belong to the control and tell it of their changes, so the recorder goes behind
// the control's own handler here too.
void TapConstraints(TObject* object, int index) {
  if (auto* control = dynamic_cast<TControl*>(object)) HangRecorder(control->Constraints().OnChange, index);
}

// The styled controls' colour listener, found by its window: the window's
// object says whose it is.
struct TWindowSender {
  using Type = TObject* TMessageWindow::*;
};
// The listener belongs to no control and no form, so this tap answers the call made without an
// object and ignores every call that brings one.
void TapColourListener(TObject* object, int index) {
  // The way goes in three steps: the listener's window handle, the TMessageWindow kept in that
  // window's user data, and the sender kept privately in it. A step that yields null ends the
  // search, so with no listener made nothing is hung. TLibraryObjectsMade sees to it that there is
  // one while the cells run.
  const HWND window = object ? nullptr : TXPControlManager::ListenerWindow();
  const auto* owner = window ? reinterpret_cast<TMessageWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA)) : nullptr;
  // The sender is held as a plain TObject. The cast both finds the class that has OnMessage and
  // passes over a window made for something else.
  if (auto* listener = owner ? dynamic_cast<TCustomWndProcObject*>(owner->*MemberOf<TWindowSender>()) : nullptr)
    HangRecorder(listener->OnMessage, index);
}

// The image list keeps its links in a private vector, reached through MemberOf. Each link stands
// for one control that uses the list, so a list shared by two controls gets two recorders.
void TapChangeLinks(TObject* object, int index) {
  if (auto* list = dynamic_cast<TCustomImageList*>(object))
    for (TChangeLink* link : list->*MemberOf<TListLinks>()) HangRecorder(link->OnChange, index);
}

// ---- The rows

const char* const kNotUser = "no user action reaches it";

// This is the table that the tests below run. A row gives the class, the event, its actions parted
// by bars, the operations that its cells run, the reason why others are left out, and the function
// that plays a cell. A row with no function has no actions and no operations; it says by a TQuiet
// value why, and where there is a tap, how to listen for the event all the same.
const std::vector<TEventRow>& Rows() {
  // The table is built at the first call and kept, so the references handed out stay good for the
  // whole run.
  static const std::vector<TEventRow> rows = {
      // ---- Class library: actions, application, lists of things a control holds
      {"TBasicAction", "OnExecute", "a click on a styled button linked to the action", kFormOps | opHide | opFreeOther,
       "re-entry: the action's Execute is the event itself",
       [](TEventStage& s) {
         // Two buttons share the action. The user clicks one, and the operation on the other
         // control deletes the second, so the action loses a linked control while it is being
         // carried out.
         auto* action = new TGuarded<TAction>(s.Form);
         auto* button = s.Make<TXPBitBtn>(RECT{10, 10, 110, 35});
         auto* other = s.Make<TXPBitBtn>(RECT{10, 50, 110, 75});
         other->SetAction(action);
         button->SetAction(action);
         action->OnExecute = s.Notify();
         HidesAndShows(s, button);
         s.Does(opFreeOther, [other] { delete other; });
         s.Works(button);
         s.Act([button] { ClickOn(Centre(*button)); });
       }},
      {"TBasicAction", "OnUpdate", "", 0, "nothing in the library asks an action to update (no idle loop runs it)",
       nullptr, TQuiet::Never, TapOn<&TBasicAction::OnUpdate>},
      {"TCustomAction", "OnHint", "", 0,
       "asked only by the look-and-feel editors' buttons linked to an action: the look-and-feel table drives it",
       nullptr, TQuiet::HandedOn},
      {"TApplication", "OnException", "a click on a button whose OnClick raises", kFormOps | opFreeOther,
       "re-entry: the handler is the end of an error's way; hiding: no control raised it",
       [](TEventStage& s) {
         auto* button = s.Make<TXPBitBtn>(RECT{10, 10, 110, 35});
         auto* other = s.Make<TXPEdit>(RECT{10, 50, 110, 71});
         // What the handler remembers lives outside it: the library calls a copy.
         button->OnClick = [raised = std::make_shared<bool>(false)](TObject*) {
           // exchange gives back the old value: false at the first click, which raises, and true
           // from then on, which does not. The shared pointer lets every copy of the handler see
           // the same flag.
           if (!std::exchange(*raised, true)) throw Exception(L"raised on purpose");
         };
         s.Does(opFreeOther, [other] { delete other; });
         s.Works(button);
         // The stage hears errors through OnException; this cell's handler
         // runs the operation in its place.
         TValueScope<decltype(Application().OnException)> handler(Application().OnException,
                                              [&s](TObject*, const std::exception_ptr&) { s.Heard(); });
         // The action runs inside the scope that holds the replaced OnException. Settle is part of
         // the action so that the error has been dealt with before the scope ends and the stage's
         // own handler is back.
         s.Act([button] {
           ClickOn(Centre(*button));
           Settle();
         });
       }},
      {"TSizeConstraints", "OnChange", "", 0, "set by the control the constraints belong to; no user action changes them",
       nullptr, TQuiet::Owned, TapConstraints, TQuiet::NotByUser},
      // A control's font and a canvas's tools carry the library's own
      // handlers; a windowed control's brush, free for the program's, takes
      // the control's colour, which the program sets.
      {"TGraphicsObject", "OnChange", "", 0,
       "a font's, pen's or brush's notice to what holds it, set by the library; a windowed control's brush follows "
       "the colour the program gives the control",
       nullptr, TQuiet::Owned, TapLibraryTools},
      // A bitmap's canvas carries the bitmap's handler; a control's is free
      // for the program's, and the control's paint draws on it.
      {"TCanvas", "OnChange", "a click on an instrument key (it paints pressed)",
       kFormOps | opHide | opShowAgain | opFreeOther, "re-entry: a paint inside a paint is the program's loop",
       [](TEventStage& s) {
         auto* key = s.Make<TInstrumentButton>(RECT{20, 20, 120, 60});
         auto* other = s.Make<TXPEdit>(RECT{10, 100, 110, 121});
         // The first paints of the new controls are let through before the handler is hung;
         // otherwise they would be heard before the user has clicked anything.
         Settle();
         key->Canvas().OnChange = s.Notify();
         HidesAndShows(s, key);
         s.Does(opFreeOther, [other] { delete other; });
         s.Works(key, false);
         s.Act([key] { ClickOn(Centre(*key)); });
       }},
      {"TGraphic", "OnChange", "", 0, "a picture's notice to what holds it, set by the library", nullptr,
       TQuiet::Owned, TapHeld<&THeldPictures::Graphics>},
      {"TPicture", "OnChange", "", 0, "a picture holder's notice to its control, set by the library", nullptr,
       TQuiet::Owned, TapHeld<&THeldPictures::Pictures>},
      {"TChangeLink", "OnChange", "", 0, "an image list's link to a control that uses it, set by the library",
       nullptr, TQuiet::Owned, TapChangeLinks, TQuiet::NotByUser},
      {"TCustomImageList", "OnChange", "", 0, "an image list changed by the program, not by the user", nullptr,
       TQuiet::NotByUser, TapOn<&TCustomImageList::OnChange>},
      // A styled list's items carry the list's own handler (a memo's lines,
      // free, change by the program's own calls); a list box's items are free
      // for the program's, and the inspector's customizing box fills its list
      // as the user drags a row onto it.
      {"TStrings", "OnChange", "a row of an inspector dragged onto its customizing box (the box lists the row)",
       kFormOps | opHide | opShowAgain | opClear | opDelete, "re-entry: the box fills its list from the rows alone",
       [](TEventStage& s) {
         TGuardedInspector* inspector = MakeInspector(s);
         TdxInspectorCustomizingListBox* list = OpenCustomizingBox(s, inspector);
         // OpenCustomizingBox has hung the recorder on the list's click. It is taken off, since
         // this row listens for the change of the items, and the click would be counted as well.
         list->OnClick = nullptr;
         list->Items().OnChange = s.Notify();
         // The box may go with its list: the program asks the inspector for it again.
         const auto box = [inspector]() -> TCustomListBox* {
           auto* form = static_cast<TdxInspectorCustomizeForm*>(inspector->CustomizeForm());
           return form ? form->RowsList() : nullptr;
         };
         s.Does(opClear, [box] {
           // The box is asked for at each use and may be null by then, in which case the operation
           // does nothing. Deleting also needs an entry to delete, which is why it asks for the
           // count.
           if (TCustomListBox* rows = box()) rows->Items().Clear();
         });
         s.Does(opDelete, [box] {
           if (TCustomListBox* rows = box(); rows && rows->Items().Count() > 0) rows->Items().Delete(0);
         });
         const POINT from = InspectorRowPoint(*inspector, 2), to = Centre(*list);
         s.Act([&s, from, to] {
           // The handler runs when the box fills its list anew, which follows the drop by a posted
           // message; the wait lets that message arrive and stops once it has been heard.
           DragFromTo(from, to);
           PumpUntil([&s] { return s.FormGone() || s.HeardCount() > 0; }, 1500);
         });
       },
       TQuiet::Owned, TapLibraryStrings},

      // ---- Class library: every control
      {"TControl", "OnClick", kClickCarriersAndOwnClicks, kFormOps | opHide | opShowAgain,
       "re-entry: Click is the event itself",
       [](TEventStage& s) {
         // The first ten actions are carriers, the others go to RunOwnClickCell: action 13 becomes
         // way 3, the letter typed in a styled drop-down list combo.
         if (s.Action() >= kClickCarrierCount) return RunOwnClickCell(s, s.Action() - kClickCarrierCount);
         const auto carrier = TCarrier(s.Action());
         TControl* control = MakeCarrier(s, carrier);
         control->OnClick = s.Notify();
         // A radio button clicks only when the click checks it.
         s.Act([control, carrier] { ClickCarrier(*control, carrier); },
               [control] {
                 // Checked again is a change, checked twice is not: without this the second go
                 // would click a button that is on already and hear nothing.
                 if (auto* radio = dynamic_cast<TXPRadioButton*>(control)) radio->SetChecked(false);
               });
       }},
      {"TControl", "OnDblClick",
       "two quick clicks on a styled list box's row|two quick clicks on a styled label|two quick clicks in a styled "
       "edit|two quick clicks on a look-and-feel editor|two quick clicks on a tree list's row|two quick clicks on an "
       "inspector's row",
       kFormOps | opHide | opShowAgain, "re-entry: DblClick is the event itself",
       [](TEventStage& s) {
         // Action 4 is the tree list, 5 the inspector; both go through RunListCell. The four
         // before them are looked up in the array below, whose order must follow the row's texts.
         if (s.Action() >= 4)
           return RunListCell(s, s.Action() == 5, TListHand::TwoClicks,
                              [&s](TControl& control) { control.OnDblClick = s.Notify(); });
         const TCarrier carriers[] = {TCarrier::ListBox, TCarrier::Label, TCarrier::Edit, TCarrier::LafEdit};
         const TCarrier carrier = carriers[s.Action()];
         TControl* control = MakeCarrier(s, carrier);
         control->OnDblClick = s.Notify();
         s.Act([control, carrier] {
           // The focus is set before the two clicks, so that the first of them does not also move
           // it and delay the second. A label has no window and is left as it is.
           if (auto* windowed = dynamic_cast<TWinControl*>(control)) Focus(*windowed);
           const POINT at = carrier == TCarrier::ListBox ? RowPoint(*static_cast<TCustomXPListBox*>(control), 1)
                                                         : Centre(*control);
           MoveMouseTo(at);
           WaitOutDoubleClick();
           // The helper reports whether the two clicks came close enough together to count as a
           // double click. If not, the cell says so here instead of failing for an event that was
           // not heard.
           EXPECT_TRUE(ClickTwiceQuicklyAt(at));
         });
       }},
      {"TControl", "OnResize", kResizeActions, kFormOps | opHide | opReenter,
       "",
       [](TEventStage& s) {
         // The pop-up's handler is hung by the lambda at the moment the pop-up is placed; the
         // function sets up the editor and its action as well, so the row is done.
         if (s.Action() == 1)
           return OpenBlobPopup(s, [&s](TControl& popup) { popup.OnResize = s.Notify(); });
         TSplitScene scene(s);
         TPane* left = scene.Left;
         // One drag resizes all the kinds, so many controls call the same recorder. The override
         // rows for these events all name this one action.
         for (TControl* control : StackSizingKinds(s, left)) control->OnResize = s.Notify();
         HidesAndShows(s, left);
         // The drag takes the pane from 100 to 130; the re-entry sets 120 from inside the event,
         // so a second resize begins before the first has finished.
         s.Does(opReenter, [left] { left->SetWidth(120); });
         s.Works(scene.Bar);
         s.Act([scene] { scene.Drag(); });
       }},
      {"TControl", "OnCanResize", kResizeActions, kFormOps | opHide | opReenter,
       "",
       [](TEventStage& s) {
         if (s.Action() == 1)
           return OpenBlobPopup(s, [&s](TControl& popup) { popup.OnCanResize = s.Handler(); });
         TSplitScene scene(s);
         TPane* left = scene.Left;
         // This event passes more than its sender, the new size among it, so the recorder comes
         // from Handler. Notify serves the events that carry the sender alone.
         for (TControl* control : StackSizingKinds(s, left)) control->OnCanResize = s.Handler();
         HidesAndShows(s, left);
         s.Does(opReenter, [left] { left->SetWidth(120); });
         s.Works(scene.Bar);
         s.Act([scene] { scene.Drag(); });
       }},
      {"TControl", "OnConstrainedResize", kResizeActions,
       kFormOps | opHide | opReenter, "",
       [](TEventStage& s) {
         if (s.Action() == 1)
           return OpenBlobPopup(s, [&s](TControl& popup) { popup.OnConstrainedResize = s.Handler(); });
         TSplitScene scene(s);
         TPane* left = scene.Left;
         // The constraint event is raised on the way to a new size, like the one above. The
         // handler leaves the limits it is given as they are, so the drag has its usual outcome
         // when no operation interferes.
         for (TControl* control : StackSizingKinds(s, left)) control->OnConstrainedResize = s.Handler();
         HidesAndShows(s, left);
         s.Does(opReenter, [left] { left->SetWidth(120); });
         s.Works(scene.Bar);
         s.Act([scene] { scene.Drag(); });
       }},
      {"TControl", "OnMouseDown", kClickCarriers, kFormOps | opHide | opShowAgain,
       "re-entry: a press comes from the user alone",
       [](TEventStage& s) {
         const auto carrier = TCarrier(s.Action());
         TControl* control = MakeCarrier(s, carrier);
         // The press comes first in a click, so the operation runs with the button still down, and
         // the release then arrives at a control that may be hidden or gone.
         control->OnMouseDown = s.Handler();
         s.Act([control, carrier] { ClickCarrier(*control, carrier); });
       }},
      {"TControl", "OnMouseUp", kClickCarriers, kFormOps | opHide | opShowAgain,
       "re-entry: a release comes from the user alone",
       [](TEventStage& s) {
         const auto carrier = TCarrier(s.Action());
         TControl* control = MakeCarrier(s, carrier);
         // The operation runs at the release, after the press has been dealt with; a button's own
         // click may still have to follow it.
         control->OnMouseUp = s.Handler();
         s.Act([control, carrier] { ClickCarrier(*control, carrier); });
       }},
      {"TControl", "OnMouseMove",
       "the pointer moved over a styled button|over a speed button|over a styled list box|over a styled label",
       kFormOps | opHide | opShowAgain, "re-entry: a move comes from the user alone",
       [](TEventStage& s) {
         const TCarrier carriers[] = {TCarrier::BitBtn, TCarrier::SpeedButton, TCarrier::ListBox, TCarrier::Label};
         TControl* control = MakeCarrier(s, carriers[s.Action()]);
         control->OnMouseMove = s.Handler();
         // Both points lie inside the control, the first near its corner, so the second move is a
         // move over the control and not just the arrival. They are worked out now, as the handler
         // may free the control after the first move.
         const POINT from = ScreenAt(*control, 5, 5), to = Centre(*control);
         s.Act([from, to] {
           MoveMouseTo(from);
           MoveMouseTo(to);
         });
       }},
      {"TControl", "OnMouseEnter",
       "the pointer moved onto a styled button|onto a speed button|onto a styled list box|onto a styled label",
       kFormOps | opHide | opShowAgain, "re-entry: the pointer's arrival comes from the user alone",
       [](TEventStage& s) {
         const TCarrier carriers[] = {TCarrier::BitBtn, TCarrier::SpeedButton, TCarrier::ListBox, TCarrier::Label};
         TControl* control = MakeCarrier(s, carriers[s.Action()]);
         control->OnMouseEnter = s.Notify();
         // The first point lies 10 pixels outside the corner, so the pointer truly comes from
         // elsewhere. Without that step a pointer that already rests on the control from a cell
         // before would not enter it.
         const POINT from = ScreenAt(*control, -10, -10), to = Centre(*control);
         s.Act([from, to] {
           MoveMouseTo(from);
           MoveMouseTo(to);
           Settle();
         });
       }},
      {"TControl", "OnMouseLeave",
       "the pointer moved off a styled button|off a speed button|off a styled list box|off a styled label",
       kFormOps | opHide | opShowAgain, "re-entry: the pointer's leaving comes from the user alone",
       [](TEventStage& s) {
         const TCarrier carriers[] = {TCarrier::BitBtn, TCarrier::SpeedButton, TCarrier::ListBox, TCarrier::Label};
         TControl* control = MakeCarrier(s, carriers[s.Action()]);
         control->OnMouseLeave = s.Notify();
         // The pointer goes 40 pixels beyond the lower right corner. Its way starts in the middle,
         // because a control that has not seen the pointer arrive has no leaving to report.
         const POINT from = Centre(*control), to = ScreenAt(*control, control->Width() + 40, control->Height() + 40);
         s.Act([from, to] {
           MoveMouseTo(from);
           // The arrival has to be dealt with before the pointer goes on. If both moves were taken
           // together, the control might see the second place alone.
           Settle();
           MoveMouseTo(to);
           Settle();
           // The leaving may be noticed with some delay and not by the move itself, so messages
           // are pumped a little longer before the cell is judged.
           PumpFor(60);
         });
       }},
      {"TControl", "OnStartDrag", kStartDragActions, kFormOps | opHide | opFreeOther,
       "re-entry: BeginDrag inside the drag's own start is the program's loop",
       [](TEventStage& s) {
         // The actions fall into groups: 0 the styled list, 1 the look-and-feel editor, 2 the text
         // editor's frame, 3 to 5 the inner controls, 6 the tree list and 7 the inspector. Each
         // group starts its drag from a different window.
         if (s.Action() >= 6)
           return RunListCell(s, s.Action() == 7, TListHand::Drop,
                              [&s](TControl& control) { control.OnStartDrag = s.Handler(); });
         auto* target = s.Make<TXPExtPanel>(RECT{250, 10, 400, 150});
         // The panel accepts each offer, so the drag runs its full course to a drop. Freeing this
         // panel is the row's operation on the other control, done while the drag is only
         // starting.
         target->OnDragOver = [](TObject*, TObject*, int, int, TDragState, bool& accept) { accept = true; };
         s.Does(opFreeOther, [target] { delete target; });
         if (s.Action() == 0) {
           TCustomXPListBox* list = MakeList(s);
           list->SetDragMode(TDragMode::dmAutomatic);
           list->OnStartDrag = s.Handler();
           s.Act([list, target] { DragFromTo(RowPoint(*list, 1), Centre(*target)); });
           return;
         }
         if (s.Action() >= 3) {
           // The action less 3 is the way: 3 is the text editor, 4 the memo, 5 the list box.
           TControl* inner = MakeInnerDragSource(s, s.Action() - 3);
           inner->OnStartDrag = s.Handler();
           // The starting point is taken as the lambda is made, while the target is asked for its
           // centre when the drag begins; the handler comes after both.
           s.Act([from = Centre(*inner), target] { DragFromTo(from, Centre(*target)); });
           return;
         }
         // The press on the editor's own window (the frame around a text
         // editor's inner control) starts its drag at once.
         const bool text = s.Action() == 2;
         TControl* editor = text ? static_cast<TControl*>(MakeLafEditor(s, TLafKind::TextEdit, RECT{10, 10, 170, 40}))
                                 : MakeCarrier(s, TCarrier::LafEdit);
         editor->SetDragMode(TDragMode::dmAutomatic);
         editor->OnStartDrag = s.Handler();
         s.Act([editor, target, text] {
           // One pixel from the left edge is on the frame, which belongs to the outer editor's
           // window; the middle would be the inner control's and start another drag. The plain
           // look-and-feel editor is pressed in its middle.
           DragFromTo(text ? ScreenAt(*editor, 1, editor->Height() / 2) : Centre(*editor), Centre(*target));
         });
       }},
      {"TControl", "OnDragOver", "a drag from a styled list box onto a panel", kFormOps | opHide | opFreeOther,
       "re-entry: the pointer's move comes from the user alone", [](TEventStage& s) {
         TCustomXPListBox* list = MakeList(s);
         auto* target = s.Make<TXPExtPanel>(RECT{250, 10, 400, 150});
         list->SetDragMode(TDragMode::dmAutomatic);
         target->OnDragOver = [&s](TObject*, TObject*, int, int, TDragState, bool& accept) {
           // The answer is written before the operation runs. After Heard the panel may be gone,
           // and the handler then has nothing left to do.
           accept = true;
           s.Heard();
         };
         HidesAndShows(s, target);
         // Here the panel hears the event, so the other control is the source: the list is deleted
         // while the drag that started in it goes on.
         s.Does(opFreeOther, [list] { delete list; });
         s.Works(target, false);
         s.Act([list, target] { DragFromTo(RowPoint(*list, 1), Centre(*target)); });
       }},
      {"TControl", "OnDragDrop", "a drag from a styled list box dropped on a panel", kFormOps | opHide | opFreeOther,
       "re-entry: the drop comes from the user alone", [](TEventStage& s) {
         TCustomXPListBox* list = MakeList(s);
         auto* target = s.Make<TXPExtPanel>(RECT{250, 10, 400, 150});
         list->SetDragMode(TDragMode::dmAutomatic);
         target->OnDragOver = [](TObject*, TObject*, int, int, TDragState, bool& accept) { accept = true; };
         // OnDragOver has to accept first, or the release would be no drop and this handler would
         // not run.
         target->OnDragDrop = s.Handler();
         HidesAndShows(s, target);
         s.Does(opFreeOther, [list] { delete list; });
         s.Works(target, false);
         s.Act([list, target] { DragFromTo(RowPoint(*list, 1), Centre(*target)); });
       }},
      {"TControl", "OnEndDrag",
       "a drag from a styled list box dropped on a panel|a drag from a tree list over a panel given up by Escape|a "
       "drag from an inspector over a panel given up by Escape",
       kFormOps | opHide | opFreeOther, "re-entry: the drag's end comes from the user alone", [](TEventStage& s) {
         // Action 1 is the tree list and 2 the inspector; with GiveUp their drag ends by Escape
         // over the panel. Action 0 ends by a drop.
         if (s.Action() >= 1)
           return RunListCell(s, s.Action() == 2, TListHand::GiveUp,
                              [&s](TControl& control) { control.OnEndDrag = s.Handler(); });
         TCustomXPListBox* list = MakeList(s);
         auto* target = s.Make<TXPExtPanel>(RECT{250, 10, 400, 150});
         list->SetDragMode(TDragMode::dmAutomatic);
         target->OnDragOver = [](TObject*, TObject*, int, int, TDragState, bool& accept) { accept = true; };
         // The end is told to the source and not to the target, so the handler is on the list, and
         // the operation frees the panel on which the drop has just taken place.
         list->OnEndDrag = s.Handler();
         s.Does(opFreeOther, [target] { delete target; });
         s.Act([list, target] { DragFromTo(RowPoint(*list, 1), Centre(*target)); });
       }},
      {"TWinControl", "OnKeyDown",
       "a key in a styled edit|a key in a styled list box|a key in a styled combo|a key in an in-place editor (its "
       "host hears it first)|Space in an in-place check editor whose host takes each toggle",
       kFormOps | opHide | opShowAgain, "re-entry: a key comes from the user alone",
       [](TEventStage& s) {
         if (s.Action() == 4) {
           // A host that takes each toggle: the toggle on the key's release hands it an Enter.
           auto* check = MakeHostedEditor<TdxInplaceCheckEdit>(s, RECT{10, 10, 170, 60}, Variant(L"False"));
           // With this set, the host takes over the value at each toggle. The toggle comes with
           // the release of Space, so the editor has a second key event to deal with after the one
           // the user sent.
           static_cast<tvk_test::TCellHost*>(check->Owner())->FSingleClickCheckEdit = true;
           check->OnKeyDown = s.Handler();
           s.Act([check] {
             Focus(*check);
             PressKey(VK_SPACE);
           });
           return;
         }
         if (s.Action() == 3) {
           auto* editor = MakeHostedEditor<TdxInplaceTextEdit>(s, RECT{10, 10, 170, 60}, Variant(L"Apple"));
           // The host is the editor's owner and hears the key first. Both have the recorder, so
           // the cell covers an operation that runs from the host's handler before the editor has
           // seen the key at all.
           static_cast<TWinControl*>(editor->Owner())->OnKeyDown = s.Handler();
           editor->OnKeyDown = s.Handler();
           s.Act([editor] {
             Focus(*editor);
             PressKey(VK_END);
           });
           return;
         }
         TWinControl* control = MakeKeyCarrier(s);
         control->OnKeyDown = s.Handler();
         s.Act([control] {
           Focus(*control);
           // Down means something to each of the three: the list and the closed combo move their
           // choice, the edit takes it as a plain key. The handler runs before the control acts on
           // it.
           PressKey(VK_DOWN);
         });
       }},
      {"TWinControl", "OnKeyUp", "a key in a styled edit|a key in a styled list box|a key in a styled combo",
       kFormOps | opHide | opShowAgain, "re-entry: a key comes from the user alone",
       [](TEventStage& s) {
         TWinControl* control = MakeKeyCarrier(s);
         // The release comes after the control has acted on the press, so here the operation meets
         // a list or a combo whose choice has already moved.
         control->OnKeyUp = s.Handler();
         s.Act([control] {
           Focus(*control);
           PressKey(VK_DOWN);
         });
       }},
      {"TWinControl", "OnKeyPress", "a letter typed in a styled edit|in a styled list box|in a styled combo",
       kFormOps | opHide | opShowAgain, "re-entry: a character comes from the user alone",
       [](TEventStage& s) {
         // The style csDropDown gives the combo an edit part that takes characters, so the letter
         // is typed into text and not used as a search in the list.
         TWinControl* control = MakeKeyCarrier(s, TComboBoxStyle::csDropDown);
         control->OnKeyPress = s.Handler();
         s.Act([control] {
           Focus(*control);
           TypeText(L"c");
         });
       }},
      {"TWinControl", "OnEnter",
       "Tab from a styled edit to a styled list box|a click on the list box|Tab from a styled edit into a text "
       "editor",
       kFormOps | opHide | opFreeOther | opReenter, "",
       [](TEventStage& s) {
         auto* edit = s.Make<TXPEdit>(RECT{10, 150, 150, 171});
         TCustomXPListBox* list = MakeList(s);
         // The tab order makes the list the next stop after the edit, so one Tab moves the focus
         // from the one to the other.
         edit->SetTabOrder(0);
         list->SetTabOrder(1);
         if (s.Action() == 2) {
           TWinControl* editor = MakeLafEditor(s, TLafKind::TextEdit, RECT{200, 150, 350, 172});
           // Taking place 1 puts the text editor directly after the edit and before the list, so
           // that the same single Tab now leads to the editor.
           editor->SetTabOrder(1);
           editor->OnEnter = s.Notify();
           s.Does(opFreeOther, [edit] { delete edit; });
           // The re-entry asks for the focus that the editor is just getting, which is a no-op if
           // the change is complete and a second change if it is not.
           s.Does(opReenter, [editor] { editor->SetFocus(); });
           s.Act([edit] {
             Focus(*edit);
             PressKey(VK_TAB);
           });
           return;
         }
         list->OnEnter = s.Notify();
         // The edit is the control that the focus comes from. It is deleted while the focus change
         // that left it is still under way.
         s.Does(opFreeOther, [edit] { delete edit; });
         s.Does(opReenter, [list] { list->SetFocus(); });
         // The row's place is read before the action, since the focus change in the action may
         // free the list.
         const POINT row = RowPoint(*list, 1);
         s.Act([edit, row, tab = s.Action() == 0] {
           Focus(*edit);
           if (tab) PressKey(VK_TAB);
           else ClickOn(row);
         });
       }},
      {"TWinControl", "OnExit",
       "Tab from a styled edit to a styled list box|a click on the list box|Tab from a text editor to a styled list "
       "box",
       kFormOps | opHide | opFreeOther | opReenter, "",
       [](TEventStage& s) {
         auto* edit = s.Make<TXPEdit>(RECT{10, 150, 150, 171});
         TCustomXPListBox* list = MakeList(s);
         edit->SetTabOrder(0);
         list->SetTabOrder(1);
         if (s.Action() == 2) {
           TWinControl* editor = MakeLafEditor(s, TLafKind::TextEdit, RECT{200, 150, 350, 172});
           editor->SetTabOrder(0);
           editor->OnExit = s.Notify();
           s.Does(opFreeOther, [list] { delete list; });
           // The program keeps the focus where it was.
           s.Does(opReenter, [editor] { editor->SetFocus(); });
           // The inner window has the keyboard in a text editor, so the test starts there. The
           // handle is read now and the lambda is left without a pointer to the editor.
           HWND inner = LafInnerControl(editor)->Handle();
           s.Act([inner] {
             EXPECT_TRUE(TakeKeyboard(inner)) << "the editor takes the focus";
             PressKey(VK_TAB);
           });
           return;
         }
         edit->OnExit = s.Notify();
         // MakeList has registered hiding for the list, but here the control that hears the event
         // is the edit, so the operations are registered again for it.
         s.Does(opHide, [edit] { edit->SetVisible(false); });
         s.Does(opShowAgain, [edit] {
           edit->SetVisible(false);
           edit->SetVisible(true);
         });
         s.Does(opFreeOther, [list] { delete list; });
         // The program keeps the focus where it was.
         s.Does(opReenter, [edit] { edit->SetFocus(); });
         s.Works(edit);
         const POINT row = RowPoint(*list, 1);
         s.Act([edit, row, tab = s.Action() == 0] {
           Focus(*edit);
           if (tab) PressKey(VK_TAB);
           else ClickOn(row);
         });
       }},
      {"TCustomControl", "OnPaint",
       "a double click on the form's caption (the pane along its top grows)|the same of a styled panel|the same of "
       "an instrument plate too large to keep its picture",
       kFormOps | opHide, "re-entry: a paint inside a paint is the program's loop",
       [](TEventStage& s) {
         // The plate is made tall enough to paint only what shows, whatever the form's width.
         TCustomControl* pane = s.Action() == 0   ? static_cast<TCustomControl*>(s.Make<TPane>(RECT{20, 20, 200, 120}))
                                : s.Action() == 1 ? static_cast<TCustomControl*>(s.Make<TXPExtPanel>(RECT{20, 20, 200, 120}))
                                                  : s.Make<TInstrumentBackgroundPanel>(RECT{20, 20, 200, 4020});
         // Aligned to the top, the control takes the form's full width, so growing the form widens
         // it and makes it paint. Its height stays as made, which for the plate is 4000 pixels,
         // 4020 less 20.
         pane->SetAlign(TAlign::alTop);
         pane->OnPaint = s.Notify();
         HidesAndShows(s, pane);
         s.Works(pane, false);
         // The action grows the form and the reset puts it back, so each go starts small and
         // paints by growing.
         s.Act([&s] { MaximizeByUser(s); }, [&s] { RestoreForm(s); });
       }},
      {"TSplitter", "OnCanResize", "a drag of a styled splitter, a focused edit beside it",
       kFormOps | opHide | opFreeOther, "re-entry: the drag's steps come from the user alone",
       [](TEventStage& s) {
         TSplitScene scene(s);
         // Made after the bar: the form frees it first.
         auto* edit = s.Make<TXPEdit>(RECT{10, 10, 100, 31}, scene.Rest);
         // The edit in the part that shrinks has the focus while the bar is dragged. The operation
         // deletes it, so the focused control goes while the mouse is held by the splitter.
         Focus(*edit);
         // The question comes at the steps of the drag, so the operation can run with the mouse
         // still down and more steps to follow.
         scene.Bar->OnCanResize = s.Handler();
         HidesAndShows(s, scene.Bar);
         s.Does(opFreeOther, [edit] { delete edit; });
         s.Works(scene.Bar);
         s.Act([scene] { scene.Drag(); });
       }},
      {"TSplitter", "OnMoved", "a drag of a styled splitter, a focused edit beside it",
       kFormOps | opHide | opFreeOther, "re-entry: the drag's end comes from the user alone",
       [](TEventStage& s) {
         TSplitScene scene(s);
         auto* edit = s.Make<TXPEdit>(RECT{10, 10, 100, 31}, scene.Rest);
         Focus(*edit);
         scene.Bar->OnMoved = s.Notify();
         HidesAndShows(s, scene.Bar);
         // The operation deletes the pane that the bar has just sized. The bar lives on without
         // its neighbour, and the check afterwards works with the bar.
         s.Does(opFreeOther, [left = scene.Left] { delete left; });
         s.Works(scene.Bar);
         s.Act([scene] { scene.Drag(); });
       }},
      {"TSplitter", "OnPaint", "a double click on the form's caption (the splitter grows)", kFormOps | opHide,
       "re-entry: a paint inside a paint is the program's loop",
       [](TEventStage& s) {
         TSplitScene scene(s);
         // The bar is as high as the form, so growing the form makes it longer and has it painted
         // again.
         scene.Bar->OnPaint = s.Notify();
         HidesAndShows(s, scene.Bar);
         s.Works(scene.Bar);
         s.Act([&s] { MaximizeByUser(s); }, [&s] { RestoreForm(s); });
       }},

      // ---- Class library: forms
      {"TCustomForm", "OnCreate", "", 0,
       "raised while the form is made, before any handler but its design's can hang on it", nullptr,
       TQuiet::Unreachable, TapOn<&TCustomForm::OnCreate>},
      {"TCustomForm", "OnShow", "a click on a pop-up editor's button (its form shows), then Escape in the form",
       kFormOps | opHide | opShowAgain,
       "re-entry: the editor only posts another opening, which comes after this one has closed",
       [](TEventStage& s) { RunPopupFormShowCell(s); }},
      {"TCustomForm", "OnHide", "Alt+F4 on the form (hidden by its close)", kFormOps | opReenter | opFreeOther, "",
       [](TEventStage& s) {
         auto* edit = s.Make<TXPEdit>(RECT{10, 10, 100, 31});
         Focus(*edit);
         // The user's close hides the form; the program's Close inside OnHide frees it.
         s.Form->OnClose = [closes = std::make_shared<int>(0)](TObject*, TCloseAction& action) {
           // The counter is raised before the test: the first close reads 1 and hides, the second
           // reads 2 and frees. It lives behind a shared pointer so that copies of the handler
           // count together.
           action = ++*closes == 1 ? TCloseAction::caHide : TCloseAction::caFree;
         };
         s.Form->OnHide = s.Notify();
         // The event comes from the hiding itself, so Hide called here asks for what is already
         // happening.
         s.Does(opReenter, [&s] { s.Form->Hide(); });
         s.Does(opFreeOther, [edit] { delete edit; });
         PressKey(VK_F4, {VK_MENU});
       }},
      {"TCustomForm", "OnActivate", "a click on the form while another form is active", kFormOps | opFreeOther, "",
       [](TEventStage& s) {
         auto* edit = s.Make<TXPEdit>(RECT{10, 10, 100, 31});
         Focus(*edit);
         // The second form is a local, so it is destroyed at the end of the cell whatever happened
         // to the stage's form. It stands at 620, apart from the stage, and does not cover the
         // point to be clicked.
         std::unique_ptr<TForm> other(CreateComponent<TForm>(nullptr, kCreateNew));
         other->SetBounds(620, 40, 200, 150);
         other->Show();
         // The handler is hung after the other form is shown, and that form gets the keyboard
         // before the click. The activation heard is then the one that the click brings.
         s.Form->OnActivate = s.Notify();
         s.Does(opFreeOther, [edit] { delete edit; });
         // The point is well away from the edit, on bare form, so the click activates the form and
         // does nothing else. It is taken while the form is certain to be there.
         const POINT at = ScreenAt(*s.Form, 300, 200);
         TakeKeyboard(other->Handle());
         ClickOn(at);
         Settle();
       }},
      {"TCustomForm", "OnDeactivate", "a click on another form", kFormOps | opFreeOther, "",
       [](TEventStage& s) {
         auto* edit = s.Make<TXPEdit>(RECT{10, 10, 100, 31});
         Focus(*edit);
         std::unique_ptr<TForm> other(CreateComponent<TForm>(nullptr, kCreateNew));
         other->SetBounds(620, 40, 200, 150);
         other->Show();
         // Showing the other form has made it the active one. The edit gets the keyboard back
         // first, so that its form is active and has something to lose when the user clicks
         // elsewhere; the handler follows after that.
         TakeKeyboard(edit->Handle());
         s.Form->OnDeactivate = s.Notify();
         s.Does(opFreeOther, [edit] { delete edit; });
         ClickOn(ScreenAt(*other, 100, 80));
         Settle();
       }},
      {"TCustomForm", "OnClose", "Alt+F4 on the form", opRelease | opReenter | opFreeOther,
       "Close with caFree: the event's own answer frees it (every other cell's form does so)",
       [](TEventStage& s) {
         auto* edit = s.Make<TXPEdit>(RECT{10, 10, 100, 31});
         Focus(*edit);
         // The handler leaves the proposed action as it came, so the form closes in its default
         // way unless the operation does otherwise.
         s.Form->OnClose = [&s](TObject*, TCloseAction&) { s.Heard(); };
         // Close is called again from inside the form's own closing, so the form has to cope with
         // a second request before the first has its answer.
         s.Does(opReenter, [&s] { s.Form->Close(); });
         s.Does(opFreeOther, [edit] { delete edit; });
         PressKey(VK_F4, {VK_MENU});
       }},
      {"TCustomForm", "OnCloseQuery", "Alt+F4 on the form", kFormOps | opReenter | opFreeOther, "",
       [](TEventStage& s) {
         auto* edit = s.Make<TXPEdit>(RECT{10, 10, 100, 31});
         Focus(*edit);
         // The answer is not touched, so the closing goes on with the value it was offered. The
         // question comes before OnClose, at a time when nothing has been decided yet.
         s.Form->OnCloseQuery = [&s](TObject*, bool&) { s.Heard(); };
         s.Does(opReenter, [&s] { s.Form->Close(); });
         s.Does(opFreeOther, [edit] { delete edit; });
         PressKey(VK_F4, {VK_MENU});
       }},
      {"TDataModule", "OnCreate", "", 0,
       "a data module has no window: made by the program alone, raised while it is made, before any handler but its "
       "design's can hang on it",
       nullptr, TQuiet::Unreachable, TapOn<&TDataModule::OnCreate>},

      // ---- Class library: menus, timers, standard controls
      {"TMenuItem", "OnClick", "a right click on a styled edit, then a click on its menu's item",
       kFormOps | opFreeOther | opHide, "re-entry: the item's click is the event itself",
       [](TEventStage& s) {
         auto* menu = new TGuarded<TPopupMenu>(s.Form);
         // The menu owns the item and the form owns the menu, so all of it goes with the form,
         // even while the menu is open.
         auto* item = new TGuarded<TMenuItem>(menu);
         item->SetCaption(L"&Go");
         menu->Items().Add(item);
         auto* pane = s.Make<TPane>(RECT{10, 10, 200, 100});
         pane->SetPopupMenu(menu);
         item->OnClick = s.Notify();
         HidesAndShows(s, pane);
         s.Does(opFreeOther, [pane] { delete pane; });
         s.Works(pane, false);
         // The key is prepared before the right click, because the open menu runs a loop of its
         // own and this code does not get its turn until it ends. G is the letter marked by the
         // ampersand in the caption, so it chooses the item.
         TMenuKey key('G');
         const POINT at = Centre(*pane);
         {
           // The scope covers just the right click: the input sent in it is left for the menu's
           // loop to take. It ends before the wait, which pumps messages in the usual way again.
           TInputLeftToLoop leftToLoop;
           MoveMouseTo(at);
           WaitOutDoubleClick();
           Click(TInputButton::Right);
         }
         // The cell is over when the key has been pressed and no menu is up any more; either alone
         // could be true too early.
         PumpUntil([&key] { return key.Pressed() && !ActivePopupMenu(); }, 3000);
       }},
      {"TPopupMenu", "OnPopup", "a right click on a pane with the menu", kFormOps | opFreeOther | opHide,
       "re-entry: Popup inside the menu's own opening is the program's loop",
       [](TEventStage& s) {
         auto* menu = new TGuarded<TPopupMenu>(s.Form);
         auto* item = new TGuarded<TMenuItem>(menu);
         item->SetCaption(L"&Go");
         menu->Items().Add(item);
         auto* pane = s.Make<TPane>(RECT{10, 10, 200, 100});
         pane->SetPopupMenu(menu);
         // The event comes before the menu is on the screen. The operation can therefore delete
         // the pane that the menu was called for, or the form that owns the menu, while the
         // opening goes on.
         menu->OnPopup = s.Notify();
         HidesAndShows(s, pane);
         s.Does(opFreeOther, [pane] { delete pane; });
         s.Works(pane, false);
         TMenuKey key(VK_ESCAPE);
         // A menu whose form went while it opened shows on until the user's Escape.
         bool escaped = false;
         // This timer has no owner, since the form may be gone when it is needed; as a local it
         // ends with the cell.
         TTimer escape(nullptr);
         escape.SetInterval(30);
         // As long as the form lives each tick returns at the first test and leaves escaped alone.
         // Once the form is gone, the first tick finds escaped false, sets it and sends one
         // Escape; later ticks find it true and return.
         escape.SetOnTimer([&s, &escaped](TObject*) {
           if (!s.FormGone() || std::exchange(escaped, true)) return;
           TInputLeftToLoop leftToLoop;
           PressKey(VK_ESCAPE);
         });
         const POINT at = Centre(*pane);
         {
           TInputLeftToLoop leftToLoop;
           MoveMouseTo(at);
           WaitOutDoubleClick();
           Click(TInputButton::Right);
         }
         // Either the prepared key or the timer's Escape may have closed the menu, so one of them
         // suffices, together with no menu being active.
         PumpUntil([&key, &escaped] { return (key.Pressed() || escaped) && !ActivePopupMenu(); }, 3000);
         EXPECT_FALSE(ActivePopupMenu()) << "the menu is down";
       }},
      {"TTimer", "OnTimer", "a click on a button that starts the timer (its tick raises it)",
       kFormOps | opReenter | opFreeOther, "",
       [](TEventStage& s) {
         auto* timer = new TGuarded<TTimer>(s.Form);
         auto* edit = s.Make<TXPEdit>(RECT{10, 10, 100, 31});
         timer->SetEnabled(false);
         timer->SetInterval(10);
         timer->SetOnTimer([&s, timer](TObject*) {
           // The timer is stopped before the operation runs. Done the other way round, the line
           // would undo a re-entry that has just started the timer again, and would touch the
           // timer after an operation that freed the form. A stopped timer also makes one click
           // give one tick.
           timer->SetEnabled(false);
           s.Heard();
         });
         s.Does(opReenter, [timer] { timer->SetEnabled(true); });
         s.Does(opFreeOther, [edit] { delete edit; });
         s.Works(edit);
         StartTimerByClick(s, timer);
       }},
      {"TCustomListBox", "OnData",
       "a virtual list box scrolled by the user's wheel|the same of the look-and-feel library's inner list box",
       kFormOps | opHide, "re-entry: the list asks for an item while it paints (the program's loop)",
       [](TEventStage& s) {
         TCustomListBox* list = s.Action() == 0
                                    ? static_cast<TCustomListBox*>(s.Make<TListBox>(RECT{}))
                                    : static_cast<TCustomListBox*>(MakeLafControl(TLafKind::InnerListBox, s.Form, s.Form));
         // The bounds are set here for both kinds, so the empty rectangle given to the first has
         // no effect in the end.
         list->SetBounds(10, 10, 140, 100);
         // In the virtual style the list keeps no items and asks for each by OnData. The style has
         // to be there before SetCount, which says that there are 100 to ask for, far more than
         // the 100 pixels of height can show.
         list->SetStyle(TListBoxStyle::lbVirtual);
         list->SetCount(100);
         list->OnData = [&s](TWinControl* sender, int index, WideString& data) {
           // The text is handed over before the operation runs, since the list, and the string's
           // receiver with it, may be gone after Heard. Index 7 reads "Item 7".
           data = L"Item " + std::to_wstring(index);
           s.Heard(sender);
         };
         HidesAndShows(s, list);
         s.Works(list);
         const POINT at = Centre(*list);
         s.Act([list, at] {
           Focus(*list);
           MoveMouseTo(at);
           // The list starts at its top, so the wheel turns towards the user and scrolls down,
           // which brings in rows that have not been asked for yet.
           TurnWheel(-2);
         });
       }},
      {"TCustomListBox", "OnDataFind", "", 0,
       "asked only by the look-and-feel library's virtual inner list box: the look-and-feel table drives it",
       nullptr, TQuiet::HandedOn},
      {"TCustomEdit", "OnChange", "a letter typed in an edit", kFormOps | opHide | opReenter | opClear, "",
       [](TEventStage& s) {
         auto* edit = s.Make<TEdit>(RECT{10, 10, 150, 31});
         edit->OnChange = s.Notify();
         HidesAndShows(s, edit);
         // Setting the text changes it again and raises the event inside itself. The recorder
         // takes that nested call too, and the check asks that "set" remains and not the user's
         // "a".
         s.Does(opReenter, [edit] { edit->SetText(L"set"); });
         s.Does(opClear, [edit] { edit->SetText(L""); });
         s.Works(edit);
         s.Reads([edit, &s] {
           if (s.Op() == opReenter) {
             EXPECT_EQ(L"set", edit->Text());
           }
         });
         s.Act([edit] {
           Focus(*edit);
           TypeText(L"a");
         });
       }},
      {"TCustomMemo", "OnVScroll", "the wheel over a memo of many lines", kFormOps | opHide | opReenter, "",
       [](TEventStage& s) {
         auto* memo = s.Make<TMemo>(RECT{10, 10, 150, 80});
         memo->SetScrollBars(TScrollStyle::ssVertical);
         // Forty lines do not fit in 70 pixels of height, so the wheel has somewhere to go. The
         // handler is hung afterwards, because filling the memo may scroll it.
         for (int i = 0; i < 40; ++i) memo->Lines().Add(L"line " + std::to_wstring(i));
         memo->OnVScroll = s.Notify();
         HidesAndShows(s, memo);
         // Moving the caret to the first line scrolls the memo back while it reports that it was
         // scrolled down.
         s.Does(opReenter, [memo] { memo->SetCaretPos(POINT{0, 0}); });
         s.Works(memo);
         const POINT at = Centre(*memo);
         s.Act([memo, at] {
           Focus(*memo);
           MoveMouseTo(at);
           TurnWheel(-1);
         });
       }},
      {"TCustomMemo", "OnHScroll", "End in a memo of a long line", kFormOps | opHide | opReenter, "",
       [](TEventStage& s) {
         auto* memo = s.Make<TMemo>(RECT{10, 10, 150, 80});
         // Without wrapping, a line of 200 letters is far wider than the memo's 140 pixels, so End
         // has to scroll sideways to show the caret. With wrapping on there would be no horizontal
         // scrolling at all.
         memo->SetWordWrap(false);
         memo->SetScrollBars(TScrollStyle::ssHorizontal);
         memo->Lines().Add(std::wstring(200, L'x'));
         memo->OnHScroll = s.Notify();
         HidesAndShows(s, memo);
         s.Does(opReenter, [memo] { memo->SetCaretPos(POINT{0, 0}); });
         s.Works(memo);
         s.Act([memo] {
           Focus(*memo);
           PressKey(VK_END);
         });
       }},
      {"TPageControl", "OnChange", "a click on a page's tab", kFormOps | opDelete | opHide | opReenter, "",
       [](TEventStage& s) {
         auto* pages = s.Make<TPageControl>(RECT{10, 10, 300, 200});
         TTabSheet* sheets[3];
         for (int i = 0; i < 3; ++i) {
           sheets[i] = new TGuarded<TTabSheet>(s.Form);
           sheets[i]->SetCaption(std::wstring(L"Page ") + wchar_t(L'A' + i));
           sheets[i]->SetPageControl(pages);
         }
         pages->SetActivePage(sheets[0]);
         pages->OnChange = s.Notify();
         // At this event the clicked page is the active one already, so the page deleted is the
         // one the user has just reached.
         s.Does(opDelete, [pages] { delete pages->ActivePage(); });
         s.Does(opHide, [pages] { pages->SetVisible(false); });
         // The user goes to page C and the handler to page B. The check afterwards asks for page
         // B, so the program's choice, being the later one, must stand.
         s.Does(opReenter, [pages, sheets] { pages->SetActivePage(sheets[1]); });
         s.Works(pages);
         s.Reads([pages, sheets, &s] {
           if (s.Op() == opReenter) {
             EXPECT_EQ(sheets[1], pages->ActivePage());
           }
         });
         RECT tab{};
         // The system's tab control gives the rectangle in its own client coordinates, and
         // pages->Handle() makes the window if need be; ScreenAt turns the middle of tab 2 into a
         // screen point.
         TabCtrl_GetItemRect(pages->Handle(), 2, &tab);
         const POINT at = ScreenAt(*pages, (tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2);
         s.Act([pages, at] {
           Focus(*pages);
           ClickOn(at);
         });
       }},

      // ---- Styled controls
      {"TCustomWndProcObject", "OnMessage", "", 0,
       "a hidden window hearing every message the system gives it (its broadcasts, the application's activation), "
       "set by the styled controls' colour listener",
       nullptr, TQuiet::Owned, TapColourListener},
      {"TXPCustomComboBox", "OnDropDown", "a click on the combo|Alt+Down|Alt+Up", kFormOps | kListOps | opReenter | opHide,
       "",
       [](TEventStage& s) {
         auto* combo = MakeCombo<TXPComboBox>(s);
         // The combo is told to drop down while it is doing so. The check in MakeCombo then asks
         // whether DroppedDown and the visible list still agree.
         s.Does(opReenter, [combo] { combo->SetDroppedDown(true); });
         combo->OnDropDown = s.Notify();
         s.Act([combo, way = s.Action()] { OpenCombo(*combo, way); });
       }},
      {"TXPCustomComboBox", "OnCloseUp", "Escape in the open list|a click on an item|Enter in the open list",
       kFormOps | kListOps | opReenter | opHide, "",
       [](TEventStage& s) {
         auto* combo = MakeCombo<TXPComboBox>(s);
         // Closing again from OnCloseUp must find the list closing or closed and leave it so; a
         // list shown with DroppedDown false would fail the check.
         s.Does(opReenter, [combo] { combo->SetDroppedDown(false); });
         combo->OnCloseUp = s.Notify();
         s.Act([combo, way = s.Action()] {
           // Each of the three ways needs an open list, so it is opened by Alt+Down first. Escape
           // gives the choice up, while the click and Enter take an item.
           OpenCombo(*combo, 1);
           if (way == 0) PressKey(VK_ESCAPE);
           else if (way == 1) ClickOn(RowPoint(combo->PopupListBox(), 2));
           else {
             // Down moves the choice in the open list and Enter takes it, so the list closes with
             // a changed item and not with the old one.
             PressKey(VK_DOWN);
             PressKey(VK_RETURN);
           }
         });
       }},
      {"TXPCustomComboBox", "OnSelect", "a click on an item of the open list|Down on the closed combo",
       kFormOps | kListOps | opReenter | opHide, "",
       [](TEventStage& s) {
         auto* combo = MakeCombo<TXPComboBox>(s);
         // Item 3 is Date, which neither way picks: the click takes Cherry, and Down moves from
         // where the combo stood. The handler's choice is therefore a further change during the
         // first.
         s.Does(opReenter, [combo] { combo->SetItemIndex(3); });
         combo->OnSelect = s.Notify();
         s.Act([combo, way = s.Action()] {
           if (way == 0) {
             OpenCombo(*combo, 1);
             ClickOn(RowPoint(combo->PopupListBox(), 2));
           } else {
             Focus(*combo);
             PressKey(VK_DOWN);
           }
         });
       }},
      {"TXPCustomComboBox", "OnButton2Click", "a click on the combo's second button",
       kFormOps | kListOps | opHide | opShowAgain, "re-entry: the second button's click is the event itself",
       [](TEventStage& s) {
         auto* combo = MakeCombo<TXPComboBox>(s, TComboBoxStyle::csDropDown);
         // The second button has to be shown before its middle is worked out, as a hidden one has
         // no place where a click would reach it.
         combo->SetShowButton2(true);
         combo->OnButton2Click = s.Notify();
         TXPEditButton& button = combo->Button2();
         const POINT at = ScreenAt(button, button.Width() / 2, button.Height() / 2);
         s.Act([combo, at] {
           Focus(*combo);
           ClickOn(at);
         });
       }},
      {"TXPCustomComboBox", "OnDraw", "a click on the combo (it paints its edit part)",
       kFormOps | kListOps | opHide, "re-entry: a paint inside a paint is the program's loop",
       [](TEventStage& s) {
         auto* combo = MakeCombo<TXPComboBox>(s);
         // The handler takes the rectangle, the state and the flag by reference and leaves all
         // three unchanged, so the combo paints as it would without it.
         combo->OnDraw = [&s](TWinControl*, RECT&, TOwnerDrawState&, bool&) { s.Heard(); };
         s.Act([combo] { OpenCombo(*combo, 0); });
       }},
      {"TXPCustomComboBox", "OnDrawItem", "Alt+Down on an owner-drawn combo (its list paints its rows)",
       kFormOps | kListOps | opHide, "re-entry: a paint inside a paint is the program's loop",
       [](TEventStage& s) {
         auto* combo = MakeCombo<TXPComboBox>(s, TComboBoxStyle::csOwnerDrawFixed);
         // OnDrawItem is a function here that gives access to the handler, so the call's result is
         // assigned to.
         combo->OnDrawItem() = s.Handler();
         s.Act([combo] {
           OpenCombo(*combo, 1);
           // The rows are painted by messages that follow the opening; this gives them time to
           // come before the cell is judged.
           PumpFor(20);
         });
       }},
      {"TCustomXPEdit", "OnChange", "a letter typed in a styled edit|Ctrl+V|a letter no item begins with typed in a styled combo",
       kFormOps | opHide | opReenter | opClear, "",
       [](TEventStage& s) {
         TCustomXPEdit* edit = s.Action() == 2 ? static_cast<TCustomXPEdit*>(MakeCombo<TXPComboBox>(
                                                     s, TComboBoxStyle::csDropDown))
                                               : s.Make<TXPEdit>(RECT{10, 10, 150, 31});
         if (s.Action() == 1) {
           // The clipboard is filled through the edit itself and the edit is emptied again. It all
           // happens before the handler is hung, so the paste by Ctrl+V is the first change that
           // is heard.
           edit->SetText(L"paste");
           edit->SelectAll();
           edit->CopyToClipboard();
           edit->SetText(L"");
         }
         edit->OnChange = s.Notify();
         HidesAndShows(s, edit);
         s.Does(opReenter, [edit] { edit->SetText(L"set"); });
         s.Does(opClear, [edit] { edit->Clear(); });
         s.Works(edit);
         s.Reads([edit, &s] {
           if (s.Op() == opReenter) {
             EXPECT_EQ(L"set", edit->Text());
           }
         });
         s.Act([edit, way = s.Action()] {
           Focus(*edit);
           // In the combo the letter is "x", because its items begin with A, B, C and D: nothing
           // completes, and the change is the one made by the typing. The plain edit has no items,
           // and any letter would do.
           if (way == 1) PressKey('V', {VK_CONTROL});
           else TypeText(way == 0 ? L"a" : L"x");
         });
       }},
      {"TXPCustomButtonEdit", "OnButtonClick", "a click on the edit's button", kFormOps | opHide | opShowAgain,
       "re-entry: the button's click is the event itself",
       [](TEventStage& s) {
         auto* edit = s.Make<TButtonEdit>(RECT{10, 10, 150, 31});
         edit->OnButtonClick = s.Notify();
         HidesAndShows(s, edit);
         s.Works(edit);
         // The button is a control inside the edit with coordinates of its own, so the point is
         // worked out from the button and not from the edit's width.
         TXPEditButton& button = edit->Button();
         const POINT at = ScreenAt(button, button.Width() / 2, button.Height() / 2);
         s.Act([edit, at] {
           Focus(*edit);
           ClickOn(at);
         });
       }},
      {"TXPUpDown", "OnUpClick", "a click on the up half|the up half held (repeat)",
       kFormOps | opHide | opShowAgain | opFreeOther, "re-entry: the half's click is the event itself",
       &PressUpDownHalf<true>},
      {"TXPUpDown", "OnDownClick", "a click on the down half|the down half held (repeat)",
       kFormOps | opHide | opShowAgain | opFreeOther, "re-entry: the half's click is the event itself",
       &PressUpDownHalf<false>},
      {"TXPHistoryEdit", "OnEnterHit", "a value typed and Enter", kFormOps | kListOps | opHide | opShowAgain,
       "re-entry: Enter comes from the user alone",
       [](TEventStage& s) {
         auto* edit = MakeCombo<TXPHistoryEdit>(s, TComboBoxStyle::csDropDown);
         // The edit keeps its history in the registry under this key, which belongs to the tests
         // and keeps them away from a program's own entries.
         edit->SetRegKey(L"Software\\TovikTests\\ControlEvents\\History");
         edit->OnEnterHit = s.Notify();
         s.Act([edit] {
           Focus(*edit);
           TypeText(L"0x10");
           // The value is typed first, so that Enter finds a text in the edit. Items and history
           // are thus both in play when the handler clears or deletes.
           PressKey(VK_RETURN);
         });
       }},
      {"TCustomXPListBox", "OnSelectionChanged", "a click on a row|Down|a letter typed",
       kFormOps | opClear | opDelete | opHide | opShowAgain | opReenter, "",
       [](TEventStage& s) {
         TCustomXPListBox* list = MakeList(s);
         // The handler picks row 3, which differs from the row each action leads to: the click
         // goes to 2, Down from 0 to 1, and "c" to Cherry at 2. The check then tells whose choice
         // has held.
         s.Does(opReenter, [list] { list->SetItemIndex(3); });
         s.Reads([list, &s] {
           if (s.Op() == opReenter) {
             EXPECT_EQ(3, list->ItemIndex()) << "the selection the program set";
           }
           // A cleared list has no row that could be selected, so the index must read -1 and not
           // the row that the user had reached.
           if (s.Op() == opClear) {
             EXPECT_EQ(-1, list->ItemIndex());
           }
         });
         list->OnSelectionChanged = s.Notify();
         const POINT row = RowPoint(*list, 2);
         s.Act(
             [list, row, way = s.Action()] {
               Focus(*list);
               if (way == 0) ClickOn(row);
               else if (way == 1) PressKey(VK_DOWN);
               else TypeText(L"c");
             },
             [list] { list->SetItemIndex(0); });
       }},
      {"TCustomXPListBox", "OnClickCheck", "a click on a row's check box|Space",
       kFormOps | opClear | opDelete | opHide | opShowAgain | opReenter, "",
       [](TEventStage& s) {
         TCustomXPListBox* list = MakeList(s);
         // The boxes are switched on before the row is measured, since they take room in front of
         // the text. With the text starting at 20 the click goes to 12, inside the box.
         list->SetUseCheckBoxes(true);
         s.Does(opReenter, [list] { list->SetChecked(1, !list->Checked(1)); });
         list->OnClickCheck = s.Notify();
         const RECT row = list->ItemRect(1);
         // The box lies before the row's text.
         const POINT box = ScreenAt(*list, row.left - 8, (row.top + row.bottom) / 2);
         s.Act([list, box, way = s.Action()] {
           Focus(*list);
           if (way == 0) {
             ClickOn(box);
           } else {
             // Down goes from row 0 to row 1, so Space toggles the same row that the click way
             // aims at, and the re-entry toggles row 1 back in both.
             PressKey(VK_DOWN);
             PressKey(VK_SPACE);
           }
         });
       }},
      {"TCustomXPListBox", "OnDrawItem", "a click on a row of an owner-drawn list (it paints the rows)",
       kFormOps | opClear | opDelete | opHide, "re-entry: a paint inside a paint is the program's loop",
       [](TEventStage& s) {
         TCustomXPListBox* list = MakeList(s);
         // The style makes the list ask the handler for each row it paints. The click on row 2
         // moves the selection, so at least the row left and the row reached are painted.
         list->SetStyle(TListBoxStyle::lbOwnerDrawFixed);
         list->OnDrawItem = s.Handler();
         const POINT row = RowPoint(*list, 2);
         s.Act([list, row] {
           Focus(*list);
           ClickOn(row);
         });
       }},
      {"TWinXPCustomTabControl", "OnChanging", "a click on a tab|Right",
       kFormOps | opDelete | opFreeOther | opHide | opReenter, "",
       [](TEventStage& s) {
         TPagesScene scene(s);
         TWinXPPageControl* pages = scene.Pages;
         pages->OnChanging = s.Handler();
         // The page being left, and the one the user goes to.
         s.Does(opDelete, [pages] { delete pages->ActivePage(); });
         // Action 0 clicks the tab of page C and action 1 goes to page B by the key, so the sheet
         // freed or hidden is the one being entered. It disappears between the question and the
         // change.
         s.Does(opFreeOther, [sheet = scene.Sheets[s.Action() == 0 ? 2 : 1]] { delete sheet; });
         s.Does(opHide, [sheet = scene.Sheets[s.Action() == 0 ? 2 : 1]] { sheet->SetTabVisible(false); });
         // The handler goes to tab 1 by itself while the control still asks whether it may leave
         // page A. A second question is raised inside the first.
         s.Does(opReenter, [pages] { pages->SetTabIndex(1); });
         s.Works(pages);
         s.Reads([pages] {
           // Whatever happened, the control must end on a page that has a visible tab or on none,
           // and the page's index and the highlighted tab must agree.
           EXPECT_TRUE(pages->ActivePage() == nullptr || pages->ActivePage()->TabVisible());
           EXPECT_EQ(pages->ActivePageIndex(), pages->CurrentTab());
         });
         s.Act([scene, way = s.Action()] { scene.GoByUser(way); }, [scene] { scene.Back(); });
       }},
      {"TWinXPCustomTabControl", "OnChange", "a click on a tab|Right",
       kFormOps | opDelete | opFreeOther | opHide | opReenter, "",
       [](TEventStage& s) {
         TPagesScene scene(s);
         TWinXPPageControl* pages = scene.Pages;
         pages->OnChange = s.Notify();
         // The change is made when this event comes, so the active page is the new one here, where
         // the same line in the row above deletes the page being left.
         s.Does(opDelete, [pages] { delete pages->ActivePage(); });
         s.Does(opFreeOther, [sheet = scene.Sheets[0]] { delete sheet; });
         s.Does(opHide, [pages] { pages->ActivePage()->SetTabVisible(false); });
         // The program goes back to page A from inside the notice that the user has left it. The
         // check expects page A to stay.
         s.Does(opReenter, [pages, sheet = scene.Sheets[0]] { pages->SetActivePage(sheet); });
         s.Works(pages);
         s.Reads([pages, sheet = scene.Sheets[0], &s] {
           if (s.Op() == opReenter) {
             EXPECT_EQ(sheet, pages->ActivePage()) << "the page the program set";
           }
           EXPECT_TRUE(pages->ActivePage() == nullptr || pages->ActivePage()->TabVisible());
           EXPECT_EQ(pages->ActivePageIndex(), pages->CurrentTab());
         });
         s.Act([scene, way = s.Action()] { scene.GoByUser(way); }, [scene] { scene.Back(); });
       }},
      {"TWinXPCustomTabControl", "OnGetImageIndex", "", 0, "nothing fires it (kept for designs that set it)",
       nullptr, TQuiet::Never, TapOn<&TWinXPCustomTabControl::OnGetImageIndex>},
      {"TWinXPTabSheet", "OnShow", "a click on a tab", kFormOps | opFreeOther | opHide | opReenter,
       "Delete: the sheet deleting itself in its own OnShow is outside what a handler may do",
       [](TEventStage& s) {
         TPagesScene scene(s);
         TWinXPPageControl* pages = scene.Pages;
         TWinXPTabSheet* shown = scene.Sheets[2];
         shown->OnShow = s.Notify();
         // The sheet of page A is the one that was left for the one now shown, so it is deleted
         // while the control is still between the two.
         s.Does(opFreeOther, [sheet = scene.Sheets[0]] { delete sheet; });
         s.Does(opHide, [shown] { shown->SetTabVisible(false); });
         s.Does(opReenter, [pages, shown] { pages->SetActivePage(shown); });
         s.Works(pages);
         s.Reads([pages] { EXPECT_EQ(pages->ActivePageIndex(), pages->CurrentTab()); });
         s.Act([scene] { scene.GoByUser(0); }, [scene] { scene.Back(); });
       }},
      {"TWinXPTabSheet", "OnHide", "a click on a tab", kFormOps | opFreeOther | opHide | opReenter,
       "Delete: the sheet deleting itself in its own OnHide is outside what a handler may do",
       [](TEventStage& s) {
         TPagesScene scene(s);
         TWinXPPageControl* pages = scene.Pages;
         // The sheet that is hidden is page A, the start. The click goes to page C, and freeing
         // the other control deletes that page just as it is about to be shown.
         TWinXPTabSheet* hidden = scene.Sheets[0];
         hidden->OnHide = s.Notify();
         s.Does(opFreeOther, [sheet = scene.Sheets[2]] { delete sheet; });
         s.Does(opHide, [hidden] { hidden->SetTabVisible(false); });
         // The handler asks for the very page that is being hidden. Which page wins is left open;
         // the check wants the page's index and the tab to be the same.
         s.Does(opReenter, [pages, hidden] { pages->SetActivePage(hidden); });
         s.Works(pages);
         s.Reads([pages] { EXPECT_EQ(pages->ActivePageIndex(), pages->CurrentTab()); });
         s.Act([scene] { scene.GoByUser(0); }, [scene] { scene.Back(); });
       }},
      {"TXPProgressBar", "OnPostPaint", "a double click on the form's caption (the bar along its top grows)",
       kFormOps | opHide, "re-entry: a paint inside a paint is the program's loop",
       [](TEventStage& s) {
         auto* bar = s.Make<TXPProgressBar>(RECT{10, 10, 260, 30});
         // Aligned to the top, the bar is as wide as the form and paints anew when the form grows.
         // The position of 40 gives it a filled part to paint.
         bar->SetAlign(TAlign::alTop);
         bar->SetPosition(40);
         bar->OnPostPaint = s.Notify();
         HidesAndShows(s, bar);
         s.Works(bar, false);
         s.Act([&s] { MaximizeByUser(s); }, [&s] { RestoreForm(s); });
       }},
      {"TCustomXPScrollBar", "OnChange", kScrollActions, kFormOps | opHide | opShowAgain | opReenter, "",
       [](TEventStage& s) {
         TCustomXPScrollBar* bar = MakeScrollBar(s);
         bar->OnChange = s.Notify();
         // The re-entry moves the bar to 10 while it reports its move from 50, and the check asks
         // that 10 is what remains, also after the thumb's drag has ended.
         s.Does(opReenter, [bar] { bar->SetPosition(10); });
         s.Reads([bar, &s] {
           if (s.Op() == opReenter) {
             EXPECT_EQ(10, bar->Position()) << "the position the program set";
           }
         });
         s.Act([bar, way = s.Action()] { ScrollByUser(*bar, way); });
       }},
      {"TCustomXPScrollBar", "OnScroll", kScrollActions, kFormOps | opHide | opShowAgain | opReenter, "",
       [](TEventStage& s) {
         TCustomXPScrollBar* bar = MakeScrollBar(s);
         // OnScroll comes while the user moves the bar, so the position set here falls in the
         // middle of a movement that may still go on.
         bar->OnScroll = s.Handler();
         s.Does(opReenter, [bar] { bar->SetPosition(10); });
         s.Act([bar, way = s.Action()] { ScrollByUser(*bar, way); });
       }},
      {"TXPSectionSplitter", "OnCanResize", "", 0,
       "its section sets it to its own handler: a program's would replace the section's sizing", nullptr,
       TQuiet::Owned, TapOn<&TXPSectionSplitter::OnCanResize>},
      {"TXPSectionSplitter", "OnMoved", "", 0,
       "its section sets it to its own handler: a program's would replace the section's sizing", nullptr,
       TQuiet::Owned, TapOn<&TXPSectionSplitter::OnMoved>},
      {"TXPSectionSplitter", "OnPaint", "a double click on the form's caption (the sections grow)",
       kFormOps | opHide | opDelete, "re-entry: a paint inside a paint is the program's loop",
       [](TEventStage& s) {
         TSectionsScene scene(s);
         // The splitter belongs to section 0. Hiding acts on that section, and deleting on section
         // 1 next to it, so the bar is painting when its own section or its neighbour goes.
         TXPSectionSplitter* bar = scene.Sections[0]->Splitter();
         bar->OnPaint = s.Notify();
         s.Does(opHide, [section = scene.Sections[0]] { section->SetVisible(false); });
         s.Does(opDelete, [section = scene.Sections[1]] { delete section; });
         // The panel fills the form, so growing the form makes the sections grow and their bars
         // paint. The alignment is set after the handler has been hung.
         scene.Panel->SetAlign(TAlign::alClient);
         s.Works(scene.Panel, false);
         s.Act([&s] { MaximizeByUser(s); }, [&s] { RestoreForm(s); });
       }},
      {"TXPCustomCollapseSection", "OnCollapsing", "a click on the section's collapse button",
       kFormOps | opHide | opShowAgain | opFreeOther | opReenter, "",
       [](TEventStage& s) { RunSectionCell(s, &TXPCustomCollapseSection::OnCollapsing, true); }},
      {"TXPCustomCollapseSection", "OnCollapse", "a click on the section's collapse button",
       kFormOps | opHide | opShowAgain | opFreeOther | opReenter, "",
       [](TEventStage& s) { RunSectionCell(s, &TXPCustomCollapseSection::OnCollapse, true); }},
      {"TXPCustomCollapseSection", "OnExpanding", "a click on the expand button of a collapsed section",
       kFormOps | opHide | opShowAgain | opFreeOther | opReenter, "",
       [](TEventStage& s) { RunSectionCell(s, &TXPCustomCollapseSection::OnExpanding, false); }},
      {"TXPCustomCollapseSection", "OnExpand", "a click on the expand button of a collapsed section",
       kFormOps | opHide | opShowAgain | opFreeOther | opReenter, "",
       [](TEventStage& s) { RunSectionCell(s, &TXPCustomCollapseSection::OnExpand, false); }},
      {"TXPCustomCollapseSectionsPanel", "OnGetButtonHint", "the pointer resting on a collapse button",
       kFormOps | opHide | opDelete, "re-entry: a hint inside a hint is the program's loop",
       [](TEventStage& s) {
         TSectionsScene scene(s);
         scene.Panel->SetShowHint(true);
         scene.Panel->OnGetButtonHint = s.Handler();
         s.Does(opHide, [section = scene.Sections[1]] { section->SetVisible(false); });
         s.Does(opDelete, [section = scene.Sections[1]] { delete section; });
         s.Works(scene.Panel, false);
         // The application's pause is shared by all the tests, so it is put back when the cell
         // ends, by whatever way. At 0 the hint comes as soon as the pointer rests.
         const int pause = Application().HintPause();
         Application().SetHintPause(0);
         TFinally restore([pause] { Application().SetHintPause(pause); });
         TXPCollapseButton* button = scene.Sections[1]->CollapseButton();
         // The pointer arrives near the corner and then moves to the middle, so the button sees it
         // move over itself before it rests.
         const POINT from = ScreenAt(*button, 1, 1), to = ScreenAt(*button, button->Width() / 2, button->Height() / 2);
         s.Act([&s, from, to] {
           MoveMouseTo(from);
           MoveMouseTo(to);
           PumpUntil([&s] { return s.HeardCount() > 0; }, 1500);
           // The hint window is taken down at the end of the action, so that it does not lie over
           // the controls of the next go.
           Application().CancelHint();
         });
       }},
      {"TXPSplitButton", "OnBeforeShowPopup", "a click on the button's arrow",
       kFormOps | opHide | opShowAgain | opFreeOther, "re-entry: the arrow's press is the event's only way",
       [](TEventStage& s) {
         TSplitButtonScene scene(s);
         TXPSplitButton* button = scene.Button;
         button->OnBeforeShowPopup = s.Notify();
         // The button is told to hide or show its pop-up by the messages it sends itself, and
         // Perform delivers them at once, inside the event. Showing again from this event hides
         // first, then shows.
         s.Does(opHide, [button] { button->Perform(TXPSplitButton::WM_HIDEPOPUP, 0, 0); });
         s.Does(opShowAgain, [button] {
           button->Perform(TXPSplitButton::WM_HIDEPOPUP, 0, 0);
           button->Perform(TXPSplitButton::WM_SHOWPOPUP, 0, 0);
         });
         s.Does(opFreeOther, [popup = scene.Popup] { delete popup; });
         s.Act([&s, scene, button] {
           scene.ClickArrow();
           PumpFor(30);
           Settle();
           // The holder is there while a pop-up is up, so Escape is sent just for one that the
           // cell has left open.
           if (!s.FormGone() && button->PopupHolder()) PressKey(VK_ESCAPE);
         });
       }},
      {"TXPSplitButton", "OnAfterHidePopup", "Escape in the open pop-up|a second click on the arrow",
       kFormOps | opHide | opShowAgain | opFreeOther, "re-entry: the pop-up is hidden already",
       [](TEventStage& s) {
         TSplitButtonScene scene(s);
         TXPSplitButton* button = scene.Button;
         button->OnAfterHidePopup = s.Notify();
         s.Does(opHide, [button] { button->Perform(TXPSplitButton::WM_HIDEPOPUP, 0, 0); });
         // The pop-up is hidden already when this event comes, so showing again needs no hiding
         // first, unlike in the row above.
         s.Does(opShowAgain, [button] { button->Perform(TXPSplitButton::WM_SHOWPOPUP, 0, 0); });
         s.Does(opFreeOther, [popup = scene.Popup] { delete popup; });
         s.Act([&s, scene, button, escape = s.Action() == 0] {
           scene.ClickArrow();
           PumpFor(30);
           Settle();
           // The first click opened the pop-up; Escape or a second click on the arrow closes it.
           // The last lines then close a pop-up that the handler has shown again.
           if (escape) PressKey(VK_ESCAPE);
           else scene.ClickArrow();
           PumpFor(30);
           Settle();
           if (!s.FormGone() && button->PopupHolder()) PressKey(VK_ESCAPE);
         });
       }},
  };
  return rows;
}

// The events the headers of the styled controls and the class library declare.
const std::vector<TDeclaredEvent> kDeclared = {
#include "DeclaredEvents_Controls.inc"
};

// The overrides that raise an event (the build lists them from the sources),
// and the cell of this table that drives each through an object of its class.
const std::vector<TEventOverride> kListedOverrides = {
#include "EventOverrides.inc"
};
// This must be the first text of kResizeActions to the letter, since an override row finds its
// cell by the words of the action.
constexpr const char* kSplitterDrag = "a drag of a styled splitter (its neighbour resizes)";
// The list is put together once, before main runs. The two loops give every pairing of an event
// and a class: three events by twelve classes make 36 rows.
const std::vector<TOverrideRow> kOverrideRows = [] {
  std::vector<TOverrideRow> rows;
  // One drag sizes a control of each kind: every resize event, every class.
  for (const char* event : {"OnResize", "OnCanResize", "OnConstrainedResize"})
    for (const char* cls : {"TWinControl", "TCustomLabel", "TCustomInstrumentLabel", "TXPCustomLabel", "TXPCheckControl",
                            "TXPCustomSectionsPanel", "TdxInplaceEdit", "TdxInplaceImageEdit", "TdxInplaceMemoEdit",
                            "TcxCustomEdit", "TcxCustomTextEdit", "TcxCustomMemo"})
      rows.push_back({"TControl", event, cls, kSplitterDrag});
  rows.push_back({"TControl", "OnResize", "TWinXPCustomTabControl", kSplitterDrag});
  // The blob pop-up is sized by its own opening and not by the splitter, so its three events name
  // the other resize action.
  for (const char* event : {"OnResize", "OnCanResize", "OnConstrainedResize"})
    rows.push_back({"TControl", event, "TCustomdxBlobPopup", "a blob editor's pop-up opened and closed"});
  // Each entry names the row's class and event first, then the class that overrides the raising
  // method, then the action that reaches it. An entry with an empty action belongs to an event
  // that the user does not reach through that class.
  const TOverrideRow others[] = {
      {"TControl", "OnClick", "TCustomInstrumentCheckBox", "a click on an instrument check box"},
      {"TControl", "OnClick", "TCustomXPListBox", "a click on a styled list box's row"},
      {"TControl", "OnClick", "TWinXPCustomButtonControl", "a click on a styled button"},
      {"TControl", "OnClick", "TXPBaseCustomSpeedButton", "a click on a speed button"},
      {"TControl", "OnClick", "TXPCheckBox", "a click on a styled check box"},
      {"TControl", "OnClick", "TXPRadioButton", "a click on a styled radio button"},
      {"TControl", "OnClick", "TXPCustomLabel", "a click on a styled label"},
      {"TControl", "OnClick", "TXPCustomComboBox", "a letter typed in a styled drop-down list combo"},
      {"TControl", "OnClick", "TXPPopupListBox", "a click on an item of a styled combo's open list"},
      {"TControl", "OnClick", "TXPDXPopupListBox", "a click on an item of a themed combo's open list"},
      {"TControl", "OnClick", "TXPTransButton", "a click on an image button"},
      {"TCustomControl", "OnPaint", "TXPCustomExtPanel", "the same of a styled panel"},
      {"TCustomControl", "OnPaint", "TCustomInstrumentBackgroundPanel",
       "the same of an instrument plate too large to keep its picture"},
      {"TSplitter", "OnPaint", "TXPSplitter", "a double click on the form's caption (the splitter grows)"},
      {"TCustomXPEdit", "OnChange", "TXPCustomComboBox", "a letter no item begins with typed in a styled combo"},
      {"TControl", "OnClick", "TcxCustomEdit", "a click on a look-and-feel editor"},
      {"TControl", "OnClick", "TXPDXCustomComboBox", "a letter typed in a themed drop-down list combo"},
      {"TControl", "OnClick", "TcxCustomTextEdit", "a letter typed in a text editor of lookup items"},
      {"TControl", "OnClick", "TcxCustomMemo", "a letter typed in a memo of lookup items"},
      {"TControl", "OnStartDrag", "TcxContainer", "a drag from a look-and-feel editor onto a panel"},
      {"TControl", "OnStartDrag", "TcxControl", "a drag from a look-and-feel editor onto a panel"},
      {"TControl", "OnStartDrag", "TcxCustomTextEdit", "a drag from a look-and-feel text editor's frame onto a panel"},
      {"TControl", "OnStartDrag", "TcxCustomInnerTextEdit",
       "a drag from a look-and-feel text editor's inner control onto a panel"},
      {"TControl", "OnStartDrag", "TcxCustomInnerMemo",
       "a drag from a look-and-feel memo's inner control onto a panel"},
      {"TControl", "OnStartDrag", "TcxCustomInnerListBox", "a drag from a look-and-feel inner list box onto a panel"},
      {"TControl", "OnClick", "TdxInplaceCheckEdit", "a click on an in-place check editor"},
      {"TWinControl", "OnKeyDown", "TCustomdxContainer", "a key in an in-place editor (its host hears it first)"},
      {"TWinControl", "OnKeyDown", "TdxInplaceEdit", "a key in an in-place editor (its host hears it first)"},
      {"TWinControl", "OnKeyDown", "TdxInplaceCheckEdit",
       "Space in an in-place check editor whose host takes each toggle"},
      {"TControl", "OnDblClick", "TcxCustomEdit", "two quick clicks on a look-and-feel editor"},
      {"TControl", "OnClick", "TCustomdxTreeList", "a click on a tree list's row"},
      {"TControl", "OnClick", "TCustomdxInspector", "a click on an inspector's row"},
      // The box's own click is its list box's; its rebuild clicks again.
      {"TControl", "OnClick", "TdxInspectorCustomizingListBox",
       "a row of an inspector dragged onto its customizing box, a row chosen there"},
      {"TControl", "OnDblClick", "TCustomdxTreeList", "two quick clicks on a tree list's row"},
      {"TControl", "OnDblClick", "TCustomdxInspector", "two quick clicks on an inspector's row"},
      {"TControl", "OnStartDrag", "TCustomdxTreeList", "a drag from a tree list onto a panel"},
      {"TControl", "OnStartDrag", "TCustomdxInspector", "a drag from an inspector onto a panel"},
      // Escape over the panel: the controls' own key handling ends the drag.
      {"TControl", "OnEndDrag", "TCustomdxTreeList", "a drag from a tree list over a panel given up by Escape"},
      {"TControl", "OnEndDrag", "TCustomdxInspector", "a drag from an inspector over a panel given up by Escape"},
      {"TControl", "OnMouseDown", "TcxCustomEdit", "a click on a look-and-feel editor"},
      {"TWinControl", "OnEnter", "TcxCustomEdit", "Tab from a styled edit into a text editor"},
      {"TWinControl", "OnExit", "TcxCustomEdit", "Tab from a text editor to a styled list box"},
      {"TCustomListBox", "OnData", "TcxCustomInnerListBox", "the same of the look-and-feel library's inner list box"},
      {"TWinXPCustomTabControl", "OnChange", "TWinXPPageControl", "a click on a tab"},
      {"TWinXPCustomTabControl", "OnChanging", "TWinXPPageControl", "a click on a tab"},
      // Notices set by the library, and an image list the program changes: no user action raises them.
      {"TCustomImageList", "OnChange", "TcxImageList", ""},
      {"TGraphicsObject", "OnChange", "TBrush", ""},
      {"TGraphicsObject", "OnChange", "TFont", ""},
      {"TGraphicsObject", "OnChange", "TPen", ""},
      {"TStrings", "OnChange", "TMemoStrings", ""},
      {"TStrings", "OnChange", "TStringList", ""},
      {"TStrings", "OnChange", "TXPListBoxStrings", ""},
  };
  rows.insert(rows.end(), std::begin(others), std::end(others));
  // These graphics raise OnChange for the holder alone, as the TGraphic row says, so they have no
  // action to name.
  for (const char* cls : {"TAlphaBitmap", "TBitmap", "TIcon", "TMetafile", "TPngImage", "TcxAlphaBitmap", "TcxBitmap",
                          "TcxBitmap32", "TdxGPImage"})
    rows.push_back({"TGraphic", "OnChange", cls, ""});
  return rows;
}();

// Every override the sources list of an event of this table has its row, and
// each row names a cell of its event.
TEST(ControlEvents, EveryOverrideThatRaisesAnEventHasItsRow) {
  // An empty or cut-off list would let the comparison below pass with nothing compared, so the
  // test stops here unless there are at least 51 entries.
  ASSERT_LT(50u, kListedOverrides.size()) << "the build listed the overrides";
  ExpectOverrideRows(kListedOverrides, kOverrideRows, Rows());
}

// The table names every event the headers declare, and no other: a row left
// out, or one whose event went, is named.
TEST(ControlEvents, TheTableHasARowForEveryEventOfTheHeaders) {
  // The same guard for the list of declared events: without entries, no event could be found
  // without its row.
  ASSERT_LT(50u, kDeclared.size()) << "the build listed the headers' events";
  ExpectRowsForEveryDeclaredEvent(kDeclared, Rows(), {"TXPUpDown", "OnUpClick"}, FolderNameOf(__FILE__));
}

// The events the controls raise while they hold a bracket open, by the
// user's action, with the brackets open then. Confirmed by the raising
// cells, which run every action of every row: one raised inside a bracket
// without an entry here fails, and so does an entry whose event comes
// outside any.
const TRaisedInside kRaisedInsideBrackets = {
    {"TControl::OnClick", "a click on a styled radio button", "capture"},
    {"TControl::OnDblClick", "two quick clicks on a styled list box's row", "capture"},
    {"TControl::OnDblClick", "two quick clicks on a styled label", "capture"},
    {"TControl::OnDblClick", "two quick clicks in a styled edit", "capture"},
    {"TControl::OnDblClick", "two quick clicks on a look-and-feel editor", "capture"},
    {"TControl::OnMouseDown", "a click on a styled button", "capture"},
    {"TControl::OnMouseDown", "a click on a styled check box", "capture"},
    {"TControl::OnMouseDown", "a click on a styled radio button", "capture"},
    {"TControl::OnMouseDown", "a click on a speed button", "capture"},
    {"TControl::OnMouseDown", "a click on an instrument key", "capture"},
    {"TCanvas::OnChange", "a click on an instrument key (it paints pressed)", "paint"},
    {"TControl::OnMouseDown", "a click on an instrument check box", "capture"},
    {"TControl::OnMouseDown", "a click on a styled label", "capture"},
    {"TControl::OnMouseDown", "a click on a styled list box's row", "capture"},
    {"TControl::OnMouseDown", "a click in a styled edit", "capture"},
    {"TControl::OnMouseDown", "a click on a look-and-feel editor", "capture"},
    {"TControl::OnStartDrag", "a drag from a styled list box onto a panel", "capture"},
    {"TControl::OnStartDrag", "a drag from a look-and-feel editor onto a panel", "capture"},
    {"TControl::OnStartDrag", "a drag from a look-and-feel text editor's frame onto a panel", "capture"},
    {"TControl::OnStartDrag", "a drag from a look-and-feel text editor's inner control onto a panel", "capture"},
    {"TControl::OnStartDrag", "a drag from a look-and-feel memo's inner control onto a panel", "capture"},
    {"TControl::OnStartDrag", "a drag from a look-and-feel inner list box onto a panel", "capture"},
    {"TControl::OnClick", "a click on a tree list's row", "selection"},
    {"TControl::OnClick", "a click on an inspector's row", "capture"},
    {"TControl::OnDblClick", "two quick clicks on a tree list's row", "capture"},
    {"TControl::OnDblClick", "two quick clicks on an inspector's row", "capture"},
    {"TControl::OnStartDrag", "a drag from a tree list onto a panel", "capture"},
    {"TControl::OnStartDrag", "a drag from an inspector onto a panel", "capture"},
    {"TControl::OnResize", "a blob editor's pop-up opened and closed", "capture"},
    {"TControl::OnCanResize", "a blob editor's pop-up opened and closed", "capture"},
    {"TControl::OnConstrainedResize", "a blob editor's pop-up opened and closed", "capture"},
    {"TControl::OnDragOver", "a drag from a styled list box onto a panel", "capture, drag"},
    {"TWinControl::OnEnter", "a click on the list box", "capture"},
    {"TWinControl::OnExit", "a click on the list box", "capture"},
    {"TCustomControl::OnPaint", "a double click on the form's caption (the pane along its top grows)", "paint"},
    {"TCustomControl::OnPaint", "the same of a styled panel", "paint"},
    {"TCustomControl::OnPaint", "the same of an instrument plate too large to keep its picture", "paint"},
    {"TSplitter::OnCanResize", "a drag of a styled splitter, a focused edit beside it", "capture"},
    {"TSplitter::OnPaint", "a double click on the form's caption (the splitter grows)", "paint"},
    {"TXPCustomComboBox::OnDraw", "a click on the combo (it paints its edit part)", "paint"},
    {"TXPCustomComboBox::OnDrawItem", "Alt+Down on an owner-drawn combo (its list paints its rows)", "paint"},
    {"TXPUpDown::OnUpClick", "the up half held (repeat)", "capture"},
    {"TXPUpDown::OnDownClick", "the down half held (repeat)", "capture"},
    {"TCustomXPListBox::OnSelectionChanged", "a click on a row", "capture"},
    {"TCustomXPListBox::OnDrawItem", "a click on a row of an owner-drawn list (it paints the rows)",
     "capture, paint"},
    {"TWinXPCustomTabControl::OnChanging", "a click on a tab", "capture"},
    {"TWinXPCustomTabControl::OnChange", "a click on a tab", "capture"},
    {"TWinXPTabSheet::OnShow", "a click on a tab", "capture"},
    {"TWinXPTabSheet::OnHide", "a click on a tab", "capture"},
    {"TXPProgressBar::OnPostPaint", "a double click on the form's caption (the bar along its top grows)", "paint"},
    {"TCustomXPScrollBar::OnChange", "a click on an arrow", "capture"},
    {"TCustomXPScrollBar::OnChange", "a click on the shaft", "capture"},
    {"TCustomXPScrollBar::OnChange", "a drag of the thumb", "capture"},
    {"TCustomXPScrollBar::OnScroll", "a click on an arrow", "capture"},
    {"TCustomXPScrollBar::OnScroll", "a click on the shaft", "capture"},
    {"TCustomXPScrollBar::OnScroll", "a drag of the thumb", "capture"},
    {"TXPSectionSplitter::OnPaint", "a double click on the form's caption (the sections grow)", "paint"},
    {"TXPSplitButton::OnBeforeShowPopup", "a click on the button's arrow", "capture"},
    {"TXPSplitButton::OnAfterHidePopup", "a second click on the arrow", "capture"},
    {"TCustomForm::OnShow", "a click on a pop-up editor's button (its form shows), then Escape in the form",
     "capture"},
};

// Raising cells of a fault not mended yet (the reason in place of the
// brackets): listed by the run, not run.
const TRaisedInside kOpenRaises = {};

// What the cells' recorders need besides the cells' own objects, while the
// cells run: the styled controls' colour listener, as a monochrome skin makes
// it (its recorder hangs behind the library's handler), and a data module of
// the application's (whose recorder hears whether its OnCreate comes again).
class TLibraryObjectsMade {
public:
  // The call fills FPattern, which exists by then because members are made before the
  // constructor's body runs. It is done for what the library sets up along with the image.
  TLibraryObjectsMade() { TXPControlManager::CreateAndPrepareAlphaImage(FPattern, L"STDSCROLLPATTERN"); }
  // The manager is told to forget the image while FPattern still owns it: the destructor's body
  // runs before the members are destroyed, so the pointer passed here is still good.
  ~TLibraryObjectsMade() { TXPControlManager::ForgetAlphaImage(FPattern.get()); }
  // A copy would have the manager forget the same image twice, so there is none.
  TLibraryObjectsMade(const TLibraryObjectsMade&) = delete;
  TLibraryObjectsMade& operator=(const TLibraryObjectsMade&) = delete;

private:
  std::unique_ptr<TAlphaImage> FPattern;
  // The application is named as the owner, but this pointer destroys the module. It is declared
  // last and so goes first.
  std::unique_ptr<TDataModule> FModule{CreateComponent<TDataModule>(&Application(), kCreateNew)};
};

TEST(ControlEvents, EveryEventRaisedInsideABracketUnderAHandlerThatRaises) {
  // The object must live until the whole column has run; as a named local it does, where a
  // temporary would end on this line.
  const TLibraryObjectsMade made;
  const int cells = RunRaiseColumn(Rows(), kRaisedInsideBrackets, kOpenRaises, __FILE__,
                                   "ControlEvents.EveryEventRaisedInsideABracketUnderAHandlerThatRaises");
  // A negative result means that there is no count to report, so the summary is left out.
  if (cells >= 0) std::printf("%zu rows, %d raising cells run\n", Rows().size(), cells);
}

TEST(ControlEvents, EveryEventAgainstTheLibrarysOperations) {
  const TLibraryObjectsMade made;
  // The overrides go along with the table, so the cells can be held against the classes that the
  // override rows say they drive.
  const int cells = RunCells(Rows(), TOverrideTable{&kListedOverrides, &kOverrideRows});
  std::printf("%zu rows, %d cells run\n", Rows().size(), cells);
}

}  // namespace
}  // namespace control_events_test

// Access is not checked for the names in an explicit instantiation, which is what lets a private
// member's address be taken here. MemberOf<TControlBrush>() hands that address to TapLibraryTools.
// The three lines stand outside the namespaces and need the full names; a member renamed in the
// library has to be renamed here.
template struct testsupport::TOpenMember<control_events_test::TControlBrush, &tvk::TWinControl::FBrush>;
// The type of the member must match the Type given in TWindowSender, a pointer to a TObject
// pointer in TMessageWindow; a difference stops the build.
template struct testsupport::TOpenMember<control_events_test::TWindowSender, &tvk::TMessageWindow::FSender>;
// TapChangeLinks reads the vector through this address and changes the links' handlers, but not
// the vector itself.
template struct testsupport::TOpenMember<control_events_test::TListLinks, &tvk::TCustomImageList::FChangeLinks>;
