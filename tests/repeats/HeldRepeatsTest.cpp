// Every part that repeats on a timer while the user holds the button on it,
// a row each (support/HeldRepeat.h says what each row holds to). The rows of
// the two scroll bars are in their own folders: HeldScrollBar.* in
// tests/xplists, ScrollBar.* in tests/cxcontrols.
#include "Forms.h"
#include "TreeListPublished.h"
#include "XPExtCtrls.h"
#include "XPLists.h"
#include "dxValueEdits.h"
#include "inspector/InspectorTest.h"
#include "support/CellHost.h"
#include "support/HeldRepeat.h"
#include "support/RealInput.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace repeats_test {
namespace {

using namespace tvk;

using testsupport::THeldRepeat;

// A part placed on Form whose step reports (and release reports) call Heard.
struct TCase {
  // Passed to SCOPED_TRACE, so a failure inside the shared check says which part it came from.
  const char* Name;
  // Builds the part on an already shown form, wires its events to heard and returns the points and
  // queries the check works with. Those queries hold raw pointers to controls created with form as
  // their owner, so the result must not be used once form is gone.
  std::function<THeldRepeat(TForm& form, const std::function<void()>& heard)> Make;
};

POINT Middle(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// The in-place spin editor over a cell host's one cell, open with the focus;
// the screen point in the middle of its upper button.
POINT OpenSpinEdit(TForm& form, TdxInplaceSpinEdit*& edit) {
  auto* host = new tvk_test::TCellHost(&form);
  host->SetParent(&form);
  host->SetBounds(10, 10, 200, 100);
  edit = new TdxInplaceSpinEdit(host);
  edit->SetParent(host);
  host->Editor = edit;
  host->Cells = {Variant(WideString(L"0"))};
  host->EditCell(0);
  // EXPECT rather than ASSERT, because a gtest ASSERT returns without a value and cannot stand in
  // a function that returns POINT. A failure is recorded and the set-up goes on.
  EXPECT_TRUE(testsupport::TakeKeyboard(edit->Handle()));
  auto vd = edit->CreateViewData(false);
  TdxEditViewInfo vi;
  edit->EditClass().CalcViewInfo(*vd, false, vi);
  const RECT column = TdxInplaceSpinEditClass::SpinButtonColumn(vi, TdxInplaceSpinEditClass::CalcSpinButtonWidth(*vd));
  RECT window{};
  GetWindowRect(edit->Handle(), &window);
  // The column is taken relative to the window's corner. A quarter of the way down is the middle
  // of the upper half: with top 0 and bottom 20, y is (0 * 3 + 20) / 4 = 5, halfway into 0 to 10.
  return POINT{window.left + (column.left + column.right) / 2, window.top + (column.top * 3 + column.bottom) / 4};
}

// In each row the first point is where the button goes down and the second where it is held. They
// are equal for the two buttons; for the lists the second lies below the client area, which is
// what makes them scroll.
const TCase kCases[] = {
    {"the styled up-down's half",
     [](TForm& form, const std::function<void()>& heard) {
       auto* u = new TXPUpDown(&form);
       u->SetParent(&form);
       u->SetBounds(20, 20, 32, 16);
       u->OnUpClick = [heard](TObject*) { heard(); };
       // Only OnUpClick is wired, so the point has to hit the up half: x = 4 is well inside the
       // left 16 of the 32 pixels.
       const POINT up = u->ClientToScreen(POINT{4, 8});
       // The timer may not exist yet, hence the null test before Enabled. The value query is a
       // constant 0, so steps show only through the reports.
       return THeldRepeat{up, up, [u] { return u->RepeatTimer() && u->RepeatTimer()->Enabled(); }, [] { return 0; }, 1};
     }},
    {"the spin editor's button",
     [](TForm& form, const std::function<void()>& heard) {
       TdxInplaceSpinEdit* edit = nullptr;
       const POINT button = OpenSpinEdit(form, edit);
       // Attached after the editor is open, so changes made while opening it are not heard.
       edit->OnChange = [heard](TObject*) { heard(); };
       return THeldRepeat{button, button, [edit] { return edit->RepeatTimerRunning(); },
                          [edit] { return int(edit->GetValue()); }, 0};
     }},
    {"the styled list box held below its rows",
     [](TForm& form, const std::function<void()>& heard) {
       auto* list = new TXPListBox(&form);
       list->SetParent(&form);
       list->SetBounds(20, 20, 120, 100);
       // Far more rows than 100 pixels can show, so the selection has room to keep moving while
       // the button is held.
       for (int i = 0; i < 200; ++i) list->Items().Add(L"item " + std::to_wstring(i));
       list->HandleNeeded();
       list->OnClick = [heard](TObject*) { heard(); };
       // Some rows' height below: a pace faster than the report.
       return THeldRepeat{list->ClientToScreen(POINT{20, list->ItemHeight() / 2}),
                          list->ClientToScreen(POINT{20, list->ClientHeight() + 70}),
                          [list] { return list->ScrollTimer().Enabled(); }, [list] { return list->ItemIndex(); }, 0};
     }},
    {"the tree list held below its rows",
     [](TForm& form, const std::function<void()>& heard) {
       auto* tree = CreateComponent<TdxTreeList>(&form);
       tree->SetParent(&form);
       tree->SetBounds(20, 20, 200, 120);
       tree->CreateColumn(ComponentClassOf<TdxTreeListColumn>())->SetWidth(150);
       for (int i = 0; i < 60; ++i) tree->Add()->SetString(0, L"n" + std::to_wstring(i));
       tree->SetOptions(tree->Options() & ~OptionBit(aoEditing));
       tree->SetOptionsEx(tree->OptionsEx() | OptionBit(aoMouseScroll));
       tree->HandleNeeded();
       tree->SetFocus();
       tree->OnChangeNode = [heard](TObject*, TdxTreeListNode*, TdxTreeListNode*) { heard(); };
       tree->OnClick = [heard](TObject*) { heard(); };
       const POINT first = Middle(tree->CellRect(tree->GetAbsoluteNode(0), 0));
       // The timer id is kept in state shared by the whole unit, not in this tree, so its query
       // captures nothing; -1 counts as not running.
       return THeldRepeat{tree->ClientToScreen(first), tree->ClientToScreen(POINT{first.x, tree->ClientHeight() + 40}),
                          [] { return TreeListUnitState().VertScrollTimerId != -1; },
                          [tree] { return tree->FocusedNumber(); }, 1};
     }},
    {"the inspector held below its rows",
     [](TForm& form, const std::function<void()>& heard) {
       auto* insp = new inspector_test::TTestInspector(&form);
       insp->SetBorderStyle(TdxInspectorBorderStyle::bsNone);
       insp->SetParent(&form);
       for (int i = 0; i < 60; ++i) insp->Row(L"row " + std::to_wstring(i), L"v");
       // With the border off, six of the sixty rows fill the height, which leaves the rest to
       // scroll to.
       insp->SetBounds(20, 20, 200, 6 * insp->RowHeight());
       insp->LayoutChanged();
       testsupport::Settle();
       insp->SetFocus();
       // Attached after the layout has settled and the focus is set, so node changes from the
       // set-up do not count as steps.
       insp->OnChangeNode = [heard](TObject*, TdxInspectorNode*, TdxInspectorNode*) { heard(); };
       const POINT label{20, insp->RowHeight() / 2};
       return THeldRepeat{insp->ClientToScreen(label), insp->ClientToScreen(POINT{label.x, insp->ClientHeight() + 40}),
                          [insp] { return insp->ScrollTimerRunning(); }, [insp] { return insp->FocusedNumber(); }, 0};
     }},
};

TEST(HeldRepeat, AStepsSlowReportNeverNestsAndTheReleaseIsToldAfterIt) {
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    // A new form for each row, destroyed at the end of the pass, so no control or running timer of
    // one part is carried over into the next.
    std::unique_ptr<TForm> form(CreateComponent<TForm>(nullptr, kCreateNew));
    form->SetBounds(40, 40, 400, 300);
    // Shown before Make runs, because the parts take the focus and turn client points into screen
    // points.
    form->Show();
    testsupport::CheckHeldRepeat([&](const std::function<void()>& heard) { return c.Make(*form, heard); });
  }
}

}  // namespace
}  // namespace repeats_test
