// The tree list under the user's mouse and keys, through the input queue: clicks and
// selection, expanding, editing after a click, sizing and header clicks,
// node drags onto another control and outside drags over the list, hot
// tracking with tooltips, and the middle-button scroll mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ComCtrls.h"
#include "Convert.h"
#include "Forms.h"
#include "TreeListMouse.h"
#include "TreeListPublished.h"
#include "TreeListRoutines.h"
#include "TreeListScrolling.h"
#include "TreeListWindow.h"
#include "dxTLClms.h"
#include "support/CaptureTaker.h"
#include "support/DoubleClickWatch.h"
#include "support/FreedObjectWatch.h"
#include "support/HintMouse.h"
#include "support/PumpUntil.h"
#include "support/RealInput.h"
#include "support/ScreenPixels.h"

namespace treelist_test {
namespace {

using namespace tvk;

class TMouseTree : public TdxTreeList {
public:
  TVK_CLASS(TMouseTree, TdxTreeList)
  explicit TMouseTree(TComponent* owner) : TdxTreeList(owner) {}
  ~TMouseTree() override { PrepareDestroy(); }
  // A caller's own node drag picture of this size (0: the list's own).
  int OwnDragPictureSize = 0;
  // A caller's rule for row heights: a row height always rounds up to a multiple of this.
  int RowHeightStep = 1;
  // Header drop-down buttons, which a descendant switches on, and what their click does.
  bool HeaderDropDowns = false;
  std::function<void(int)> OnDropDownButtonClick;
  bool IsHeaderDropDownButtons() override { return HeaderDropDowns; }
  // A status panel with its close button, which a descendant switches on.
  bool StatusPanel = false;
  bool IsStatusPanel() override { return StatusPanel; }
  bool IsStatusCloseButton() override { return StatusPanel; }
  // A step a test runs from inside a modal loop of the list: posted as WM_APP.
  std::function<void()> OnAppMessage;
  // Called as a middle press arrives, before the list handles it.
  std::function<void()> OnMiddlePress;
  void WndProc(TMessage& message) override {
    if (message.Msg == WM_APP && OnAppMessage) return OnAppMessage();
    if (message.Msg == WM_MBUTTONDOWN && OnMiddlePress) OnMiddlePress();
    TdxTreeList::WndProc(message);
  }
  void DropDownButtonClick(int column) override {
    if (OnDropDownButtonClick) OnDropDownButtonClick(column);
  }

protected:
  void CreateNodeDragImage(TdxTreeListNode* node, int column) override {
    if (OwnDragPictureSize == 0) return TdxTreeList::CreateNodeDragImage(node, column);
    TBitmap picture;
    picture.SetSize(OwnDragPictureSize, OwnDragPictureSize);
    AddDragImage(picture, clNone);
  }

public:
  void SetDefaultRowHeight(int value) override {
    TdxTreeList::SetDefaultRowHeight((value + RowHeightStep - 1) / RowHeightStep * RowHeightStep);
  }
};

// A drop target beside the list.
class TDropPanel : public TCustomControl {
public:
  explicit TDropPanel(TComponent* owner) : TCustomControl(owner) {}
};


// A shown, top-most form with a 300 x 200 list of two 100-pixel columns and
// Rows nodes ("n0", ...), node 1 with a collapsed child; a panel to its right.
struct TMouseForm {
  testsupport::TUserHand Hand;
  std::unique_ptr<TForm> Form{CreateComponent<TForm>(nullptr, kCreateNew)};
  TMouseTree* Tree;
  TDropPanel* Panel;
  TdxTreeListColumn* Columns[2];
  std::vector<TdxTreeListNode*> Nodes;
  TdxTreeListNode* Child;
  int Downs = 0, DblClicks = 0;

  explicit TMouseForm(int rows = 4) {
    Form->SetBounds(100, 100, 520, 320);
    Tree = CreateComponent<TMouseTree>(Form.get());
    Tree->SetParent(Form.get());
    Tree->SetBounds(0, 0, 300, 200);
    Panel = new TDropPanel(Form.get());
    Panel->SetParent(Form.get());
    Panel->SetBounds(350, 0, 100, 100);
    for (TdxTreeListColumn*& c : Columns) {
      c = Tree->CreateColumn(ComponentClassOf<TdxTreeListColumn>());
      c->SetWidth(100);
    }
    for (int i = 0; i < rows; ++i) {
      TdxTreeListNode* node = Tree->Add();
      node->SetString(0, L"n" + std::to_wstring(i));
      node->SetString(1, L"v" + std::to_wstring(i));
      Nodes.push_back(node);
    }
    Child = Nodes[1]->AddChild();
    Child->SetString(0, L"child");
    Tree->SetOptions((Tree->Options() & ~OptionBit(aoRowSelect)) | OptionBit(aoMultiSelect));
    Tree->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) { ++Downs; };
    Tree->OnDblClick = [this](TObject*) { ++DblClicks; };
    Form->HandleNeeded();
    SetWindowPos(Form->Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    Form->Show();
    Tree->SetFocus();
    Screen().SetCursor(crDefault);
  }
  ~TMouseForm() {
    if (Tree->Dragging()) Tree->EndDrag(false);
    Form->Hide();
  }
  // The user's hand at the list's client point P: the pointer goes there with Shift and Ctrl
  // held as Keys says (MK_SHIFT, MK_CONTROL), then Msg's button goes down or up; a double
  // click is DoubleClick's, every press here one of its own.
  void Send(UINT msg, POINT p, WPARAM keys = 0) {
    for (const auto& [flag, key] : {std::pair{WPARAM(MK_SHIFT), VK_SHIFT}, {WPARAM(MK_CONTROL), VK_CONTROL}}) {
      const bool want = (keys & flag) != 0;
      if (want == ((HeldKeys & flag) != 0)) continue;
      want ? testsupport::KeyDown(WORD(key)) : testsupport::KeyUp(WORD(key));
      HeldKeys ^= flag;
    }
    testsupport::MoveMouseTo(Tree->ClientToScreen(p));
    if (!testsupport::HandFor(msg)) ADD_FAILURE() << "no hand for message " << msg;
  }
  WPARAM HeldKeys = 0;
  void Click(POINT p, WPARAM keys = 0) {
    Send(WM_LBUTTONDOWN, p, MK_LBUTTON | keys);
    Send(WM_LBUTTONUP, p, keys);
  }
  // The user's double click: two quick clicks at P, the first one of its own.
  void DoubleClick(POINT p) {
    Click(p);
    testsupport::MouseDown();
    testsupport::MouseUp();
  }
  // The user presses Key on the keyboard; the list has the focus, as after a click.
  void Press(WORD key) {
    if (GetFocus() != Tree->Handle() || GetForegroundWindow() != Form->Handle()) {
      ASSERT_TRUE(testsupport::TakeKeyboard(Tree->Handle()));
    }
    testsupport::PressKey(key);
  }
  // Starts an automatic drag of the node's first cell and moves it to To.
  void DragNode(TdxTreeListNode* node, POINT to) {
    Tree->SetDragMode(TDragMode::dmAutomatic);
    const POINT start = Cell(node, 0);
    Send(WM_LBUTTONDOWN, start, MK_LBUTTON);
    Send(WM_MOUSEMOVE, POINT{start.x + 10, start.y}, MK_LBUTTON);
    Send(WM_MOUSEMOVE, to, MK_LBUTTON);
  }
  POINT Cell(TdxTreeListNode* node, int column) {
    RECT r = Tree->CellRect(node, column);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  // The first point of the node's row that hits the kind (fails the test when none does).
  POINT Find(TdxTreeListNode* node, TdxTreeListHitTest kind) {
    RECT r;
    Tree->GetNodeRowRect(node, r);
    const int y = (r.top + r.bottom) / 2;
    for (int x = 0; x < 300; ++x)
      if (Tree->GetHitInfo(POINT{x, y}).hitType == kind) return POINT{x, y};
    ADD_FAILURE() << "no such part in the row";
    return POINT{0, y};
  }
  TdxGridHeaderDrawInfo Header(int column) {
    TdxGridDrawInfo info;
    Tree->CalcDrawInfo(info);
    for (const TdxGridHeaderDrawInfo& h : info.HeadersInfo)
      if (h.AbsoluteIndex == column) return h;
    ADD_FAILURE() << "no header " << column;
    return {};
  }
};

int SelectedOf(TMouseForm& f) { return f.Tree->SelectedCount(); }

TEST(TreeListMouse, ClicksFocusAndSelectWithShiftAndCtrlWithoutAMouseDownEventForModifiedClicks) {
  TMouseForm f;
  f.Click(f.Cell(f.Nodes[0], 1));
  EXPECT_EQ(f.Nodes[0], f.Tree->FocusedNode());
  EXPECT_EQ(1, f.Tree->FocusedColumn());
  EXPECT_EQ(1, SelectedOf(f));
  EXPECT_EQ(1, f.Downs);
  f.Click(f.Cell(f.Nodes[2], 0), MK_SHIFT);
  EXPECT_EQ(3, SelectedOf(f)) << "the range from the anchor";
  EXPECT_EQ(f.Nodes[0], f.Tree->SelectionAnchor());
  f.Click(f.Cell(f.Nodes[3], 0), MK_CONTROL);
  EXPECT_EQ(4, SelectedOf(f));
  EXPECT_EQ(f.Nodes[3], f.Tree->SelectionAnchor()) << "Ctrl moves the anchor";
  f.Click(f.Cell(f.Nodes[3], 0), MK_CONTROL);
  EXPECT_FALSE(f.Nodes[3]->Selected());
  EXPECT_EQ(1, f.Downs) << "modified clicks fire no mouse-down event";
  // A plain press on a selected node keeps the selection until the release.
  f.Send(WM_LBUTTONDOWN, f.Cell(f.Nodes[1], 0), MK_LBUTTON);
  EXPECT_EQ(3, SelectedOf(f));
  f.Send(WM_LBUTTONUP, f.Cell(f.Nodes[1], 0));
  EXPECT_EQ(1, SelectedOf(f));
  EXPECT_TRUE(f.Nodes[1]->Selected());
  EXPECT_EQ(tsNormal, f.Tree->State());
}

// A range's question whose handler moves a node (a program keeping a row in
// front): a Shift-click, and the program's SelectAll, ask each row of the
// range once and select no node twice; one Ctrl-click then deselects it.
TEST(TreeListMouse, ARangeWhoseQuestionMovesANodeSelectsEachNodeOnce) {
  for (const bool shiftClick : {true, false}) {
    SCOPED_TRACE(shiftClick ? "a Shift-click" : "SelectAll");
    TMouseForm f(6);
    if (!shiftClick) f.Tree->SetOptions(f.Tree->Options() | OptionBit(aoExtMultiSelect));
    f.Click(f.Cell(f.Nodes[0], 0));
    std::map<const TdxTreeListNode*, int> asked;
    f.Tree->OnCanNodeSelected = [&](TObject*, TdxTreeListNode* node, bool&) {
      if (++asked[node] == 1 && node == f.Nodes[1]) f.Nodes[0]->MoveTo(f.Nodes[4], natlInsert);
    };
    if (shiftClick)
      f.Click(f.Cell(f.Nodes[4], 0), MK_SHIFT);
    else
      f.Tree->SelectAll();
    f.Tree->OnCanNodeSelected = nullptr;
    for (const auto& [node, times] : asked) EXPECT_EQ(1, times) << "asked again: " << WideToAnsi(node->GetString(0));
    std::set<TdxTreeListNode*> distinct;
    for (int i = 0; i < f.Tree->SelectedCount(); ++i) distinct.insert(f.Tree->GetSelectedItem(i));
    EXPECT_EQ(int(distinct.size()), f.Tree->SelectedCount()) << "a node selected twice";
    EXPECT_TRUE(f.Nodes[0]->Selected());
    if (shiftClick) {
      EXPECT_EQ(5, f.Tree->SelectedCount()) << "the five rows the user saw";
      f.Click(f.Cell(f.Nodes[0], 0), MK_CONTROL);
      EXPECT_FALSE(f.Nodes[0]->Selected()) << "one deselect";
    }
  }
}

// A collapse that hides the selection anchor leaves it on the collapsed node, where the user sees
// it: a Shift-click then selects from there to the clicked node and focuses that node.
TEST(TreeListMouse, AShiftClickAfterACollapseHidTheAnchorSelectsFromTheCollapsedNode) {
  testsupport::TUserHand hand;
  for (bool extended : {false, true}) {
    SCOPED_TRACE(extended ? "extended multi-select" : "multi-select");
    TMouseForm f(5);
    if (extended) f.Tree->SetOptions(f.Tree->Options() | OptionBit(aoExtMultiSelect));
    const auto clickAt = [&](POINT client, WORD held = 0) {
      testsupport::MoveMouseTo(f.Tree->ClientToScreen(client));
      if (held) testsupport::KeyDown(held);
      testsupport::Click();
      if (held) testsupport::KeyUp(held);
    };
    const TdxTreeListNode* order[] = {f.Nodes[0], f.Nodes[1], f.Child, f.Nodes[2], f.Nodes[3], f.Nodes[4]};
    const auto selected = [&] {
      std::wstring texts;
      for (const TdxTreeListNode* node : order)
        if (node->Selected()) texts += (texts.empty() ? L"" : L" ") + node->GetString(0);
      return texts;
    };
    clickAt(f.Cell(f.Nodes[0], 0));
    clickAt(f.Find(f.Nodes[1], htButton));
    ASSERT_TRUE(f.Nodes[1]->Expanded());
    clickAt(f.Cell(f.Child, 0), VK_CONTROL);
    ASSERT_EQ(f.Child, f.Tree->SelectionAnchor());
    clickAt(f.Find(f.Nodes[1], htButton));
    ASSERT_FALSE(f.Nodes[1]->Expanded());
    clickAt(f.Cell(f.Nodes[3], 0), VK_SHIFT);
    EXPECT_EQ(L"n1 n2 n3", selected());
    EXPECT_EQ(3, SelectedOf(f)) << "nothing hidden stays selected";
    EXPECT_EQ(f.Nodes[3], f.Tree->FocusedNode());
    clickAt(f.Cell(f.Nodes[4], 0), VK_SHIFT);
    EXPECT_EQ(L"n1 n2 n3 n4", selected());
    EXPECT_EQ(4, SelectedOf(f));
    EXPECT_EQ(f.Nodes[4], f.Tree->FocusedNode());
  }
}

TEST(TreeListMouse, TheButtonTogglesWithoutEventsAndADoubleClickTogglesOnlyWithDblClkExpanding) {
  TMouseForm f;
  const POINT button = f.Find(f.Nodes[1], htButton);
  f.Click(button);
  EXPECT_TRUE(f.Nodes[1]->Expanded());
  EXPECT_EQ(0, f.Downs) << "a press on the button ends there";
  f.Click(button);
  EXPECT_FALSE(f.Nodes[1]->Expanded());
  const POINT cell = f.Cell(f.Nodes[1], 0);
  f.DoubleClick(cell);
  EXPECT_TRUE(f.Nodes[1]->Expanded());
  EXPECT_EQ(1, f.DblClicks);
  f.Tree->FDblClkExpanding = false;
  f.DoubleClick(cell);
  EXPECT_TRUE(f.Nodes[1]->Expanded());
  EXPECT_EQ(2, f.DblClicks);
  f.Click(button);
  EXPECT_FALSE(f.Nodes[1]->Expanded());
  testsupport::Click();
  EXPECT_TRUE(f.Nodes[1]->Expanded()) << "the quick second press of a double click toggles again";
  EXPECT_EQ(2, f.DblClicks) << "but it is no double click of the list";
}

TEST(TreeListMouse, InTheOutlookStyleARootButtonTogglesWhateverShowRootIsSetTo) {
  for (bool showRoot : {true, false}) {
    TMouseForm f;
    f.Tree->SetPaintStyle(psOutlook);
    f.Tree->SetShowRoot(showRoot);
    TdxGridDrawInfo info;
    f.Tree->CalcDrawInfo(info);
    RECT row;
    f.Tree->GetNodeRowRect(f.Nodes[1], row);
    // The button fills the root's own level cell, the first of its row.
    const POINT button{info.CellsRect.left + f.Tree->Indent() / 2, (row.top + row.bottom) / 2};
    f.Click(button);
    EXPECT_TRUE(f.Nodes[1]->Expanded()) << "ShowRoot set " << showRoot;
    EXPECT_EQ(0, f.Downs) << "ShowRoot set " << showRoot << ": a press on the button ends there";
  }
}

TEST(TreeListMouse, WithButtonsAlwaysShownAPressEditsAtOnceUnlessTheColumnHidesItsButtons) {
  struct Case {
    TdxShowButtonStyle Style;
    bool EditsAtOnce;
  };
  for (const Case c : {Case{sbDefault, true}, Case{sbAlways, true}, Case{sbNone, false}}) {
    TMouseForm f;
    auto* dropDown = static_cast<TdxTreeListDropDownColumn*>(
        f.Tree->CreateColumn(ComponentClassOf<TdxTreeListDropDownColumn>()));
    dropDown->SetWidth(80);
    dropDown->SetShowButtonStyle(c.Style);
    f.Tree->SetOptionsEx(f.Tree->OptionsEx() | OptionBit(aoShowButtonAlways));
    f.Click(f.Cell(f.Nodes[2], 0));
    f.Send(WM_LBUTTONDOWN, f.Cell(f.Nodes[2], 2), MK_LBUTTON);
    EXPECT_EQ(c.EditsAtOnce, f.Tree->State() == tsEditing) << "style " << c.Style;
    f.Send(WM_LBUTTONUP, f.Cell(f.Nodes[2], 2));
    if (f.Tree->State() == tsEditing) f.Tree->CloseEditor();
  }
  // A plain text column has no button to press.
  TMouseForm f;
  f.Tree->SetOptionsEx(f.Tree->OptionsEx() | OptionBit(aoShowButtonAlways));
  f.Click(f.Cell(f.Nodes[2], 1));
  f.Send(WM_LBUTTONDOWN, f.Cell(f.Nodes[2], 1), MK_LBUTTON);
  EXPECT_NE(tsEditing, f.Tree->State());
  f.Send(WM_LBUTTONUP, f.Cell(f.Nodes[2], 1));
  EXPECT_TRUE(f.Tree->ClickHoverEditTimerActive()) << "the click edits after the timer instead";
}

TEST(TreeListMouse, PressesOnARowsIndentOrRightOfItsColumnsLeaveTheNodeAlone) {
  TMouseForm f;
  ASSERT_TRUE(f.Tree->FDblClkExpanding);
  f.Nodes[1]->SetExpanded(true);
  f.Click(f.Cell(f.Nodes[0], 0));
  ASSERT_EQ(f.Nodes[0], f.Tree->FocusedNode());
  struct Case {
    const char* What;
    TdxTreeListNode* Node;
    TdxTreeListHitTest Kind;
  };
  for (const Case c : {Case{"the indent", f.Child, htIndent}, Case{"right of the columns", f.Nodes[1], htRight}}) {
    const POINT p = f.Find(c.Node, c.Kind);
    f.Click(p);
    f.Send(WM_RBUTTONDOWN, p, MK_RBUTTON);
    f.Send(WM_RBUTTONUP, p);
    EXPECT_EQ(f.Nodes[0], f.Tree->FocusedNode()) << c.What;
    EXPECT_FALSE(c.Node->Selected()) << c.What;
    const int dblClicks = f.DblClicks;
    f.DoubleClick(p);
    EXPECT_EQ(dblClicks + 1, f.DblClicks) << c.What << ": the list's double click";
    EXPECT_TRUE(f.Nodes[1]->Expanded()) << c.What << ": but no toggle";
    EXPECT_EQ(f.Nodes[0], f.Tree->FocusedNode()) << c.What;
  }
}

// The user's clicks; the timer's tick is sent by hand as its message.
TEST(TreeListMouse, ClickingTheFocusedCellEditsAfterTheClickHoverTimer) {
  TMouseForm f;
  f.Click(f.Cell(f.Nodes[2], 0));
  EXPECT_FALSE(f.Tree->ClickHoverEditTimerActive()) << "the first click only focuses";
  f.Click(f.Cell(f.Nodes[2], 1));
  EXPECT_FALSE(f.Tree->ClickHoverEditTimerActive()) << "the column changed";
  f.Click(f.Cell(f.Nodes[2], 1));
  ASSERT_TRUE(f.Tree->ClickHoverEditTimerActive());
  EXPECT_EQ(tsNormal, f.Tree->State());
  f.Tree->Perform(WM_TIMER, kClickHoverEditTimer, 0);
  EXPECT_EQ(tsEditing, f.Tree->State());
  EXPECT_EQ(1, f.Tree->InplaceColumnIndex());
  f.Tree->CloseEditor();
}

TEST(TreeListMouse, SingleClickCheckEditTogglesOnlyWhereTheEditorClassSaysAtTheTruePoint) {
  TMouseForm f;
  auto* check = static_cast<TdxTreeListCheckColumn*>(f.Tree->CreateColumn(ComponentClassOf<TdxTreeListCheckColumn>()));
  check->SetWidth(60);
  f.Tree->FSingleClickCheckEdit = true;
  f.Tree->SetOptions(f.Tree->Options() & ~OptionBit(aoMultiSelect));
  const int column = check->Index();
  f.Nodes[0]->SetString(column, check->ValueUnchecked());
  f.Tree->SetFocusedNode(f.Nodes[0]);
  f.Tree->SetFocusedColumn(column);
  const RECT cell = f.Tree->CellRect(f.Nodes[0], column);
  const int y = (cell.top + cell.bottom) / 2;
  POINT on{-1, y}, off{-1, y};
  int first = -1, last = -1;
  for (int x = cell.left; x < cell.right; ++x) {
    const bool box = f.Tree->IsClickEdit(column, f.Nodes[0], x, y);
    if (box && first < 0) first = x;
    if (box) last = x;
    if (!box) off.x = x;
  }
  if (first >= 0) on.x = (first + last) / 2;
  ASSERT_GE(on.x, 0) << "the check box lies in the cell";
  ASSERT_GE(off.x, 0) << "and not all over it";
  f.Click(off);
  EXPECT_NE(tsEditing, f.Tree->State());
  EXPECT_EQ(check->ValueUnchecked(), f.Nodes[0]->GetString(column));
  f.Click(on);
  ASSERT_EQ(tsEditing, f.Tree->State()) << "the click opens the check editor";
  f.Tree->CloseEditor();
  EXPECT_EQ(check->ValueChecked(), f.Nodes[0]->GetString(column)) << "and toggles the cell";
}

// A quick second click on a check cell's box, by the user's hand, toggles the cell again: a
// double click means nothing there. Rows: the box's editor opened by the click itself or as the
// immediate editor; the editor the first click opened stays open for the second, or is closed
// between them (a tick of the program's, the focus going); a row with and without children.
TEST(TreeListMouse, AQuickSecondClickOnACheckBoxTogglesItAgain) {
  struct TCase {
    const char* Name;
    bool Immediate;
    bool CloseBetween;
    bool RowWithChildren;
  };
  const TCase cases[] = {{"editor kept open", false, false, false},
                         {"editor closed between", false, true, false},
                         {"editor closed between, a row with children", false, true, true},
                         {"immediate editor kept open", true, false, false},
                         {"immediate editor closed between, a row with children", true, true, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TMouseForm f;
    auto* check =
        static_cast<TdxTreeListCheckColumn*>(f.Tree->CreateColumn(ComponentClassOf<TdxTreeListCheckColumn>()));
    check->SetWidth(60);
    f.Tree->FSingleClickCheckEdit = true;
    f.Tree->SetOptions(f.Tree->Options() & ~OptionBit(aoMultiSelect));
    TdxTreeListNode* row = c.RowWithChildren ? f.Child->Parent() : f.Nodes[3];
    ASSERT_NE(nullptr, row);
    ASSERT_EQ(c.RowWithChildren, row->HasChildren());
    const bool expanded = row->Expanded();
    const int column = check->Index();
    row->SetString(column, check->ValueUnchecked());
    f.Tree->SetFocusedNode(row);
    f.Tree->SetFocusedColumn(column);
    const RECT cell = f.Tree->CellRect(row, column);
    const int y = (cell.top + cell.bottom) / 2;
    int first = -1, last = -1;
    for (int x = cell.left; x < cell.right; ++x)
      if (f.Tree->IsClickEdit(column, row, x, y)) {
        if (first < 0) first = x;
        last = x;
      }
    ASSERT_GE(first, 0) << "the check box lies in the cell";
    const POINT box = f.Tree->ClientToScreen(POINT{(first + last) / 2, y});
    if (c.Immediate) {
      f.Tree->FSingleClickCheckEdit = false;
      f.Tree->SetOptions(f.Tree->Options() | OptionBit(aoEditing) | OptionBit(aoImmediateEditor));
    }
    std::vector<WideString> seen;
    const std::function<void()> between = [&] {
      if (f.Tree->State() == tsEditing) f.Tree->CloseEditor();
      seen.push_back(row->GetString(column));
    };
    // Over the editor left open the second press goes to another window: no double click.
    const bool doubleClick =
        testsupport::ClickTwiceQuicklyAt(box, box, c.CloseBetween ? between : std::function<void()>([] {}));
    if (c.CloseBetween) {
      ASSERT_TRUE(doubleClick) << "the system made the second press a double click";
    }
    testsupport::Settle();
    if (f.Tree->State() == tsEditing) f.Tree->CloseEditor();
    if (c.CloseBetween) {
      EXPECT_EQ(std::vector<WideString>{check->ValueChecked()}, seen) << "the first click";
    }
    EXPECT_EQ(check->ValueUnchecked(), row->GetString(column)) << "the second click toggles again";
    EXPECT_EQ(expanded, row->Expanded()) << "and neither expands nor collapses the row";
  }
}

// A check cell a wrapper column borrows toggles at a click on its painted box, as in the check
// column itself, and not beside it.
TEST(TreeListMouse, SingleClickCheckEditTogglesAWrappedCheckCellOnItsPaintedBox) {
  testsupport::TUserHand hand;
  TMouseForm f;
  auto* wrapper =
      static_cast<TdxTreeListWrapperColumn*>(f.Tree->CreateColumn(ComponentClassOf<TdxTreeListWrapperColumn>()));
  auto* check = static_cast<TdxTreeListCheckColumn*>(f.Tree->CreateColumn(ComponentClassOf<TdxTreeListCheckColumn>()));
  wrapper->OnGetReferenceColumn = [&](TObject*, TdxTreeListNode* node, TdxTreeListColumn*& column) {
    if (node == f.Nodes[0]) column = check;
  };
  for (TdxTreeListColumn* c : {f.Columns[0], f.Columns[1]}) c->SetWidth(40);
  for (TdxTreeListColumn* c : {static_cast<TdxTreeListColumn*>(wrapper), static_cast<TdxTreeListColumn*>(check)})
    c->SetWidth(110);
  f.Tree->FSingleClickCheckEdit = true;
  f.Tree->SetOptions(f.Tree->Options() & ~OptionBit(aoMultiSelect));
  for (TdxTreeListColumn* column : {static_cast<TdxTreeListColumn*>(check), static_cast<TdxTreeListColumn*>(wrapper)}) {
    SCOPED_TRACE(column == check ? "the check column" : "the wrapper");
    const int index = column->Index();
    f.Nodes[0]->SetString(index, check->ValueChecked());
    f.Tree->SetFocusedNode(f.Nodes[0]);
    f.Tree->SetFocusedColumn(f.Tree->GetFocusedVisibleIndex(index));
    const RECT cell = f.Tree->CellRect(f.Nodes[0], index);
    ASSERT_LT(cell.right, 300) << "the cell is in view";
    const int y = (cell.top + cell.bottom) / 2;
    // The box is painted in the middle of the cell.
    f.Click(POINT{cell.left + 4, y});
    if (f.Tree->State() == tsEditing) f.Tree->CloseEditor();
    EXPECT_EQ(check->ValueChecked(), f.Nodes[0]->GetString(index)) << "a click beside the box";
    f.Click(POINT{(cell.left + cell.right) / 2, y});
    EXPECT_EQ(tsEditing, f.Tree->State()) << "the click opens the check editor";
    if (f.Tree->State() == tsEditing) f.Tree->CloseEditor();
    EXPECT_EQ(check->ValueUnchecked(), f.Nodes[0]->GetString(index)) << "a click on the box toggles";
  }
}

// A press on the box of a check column cut off at the right scrolls the column into view; the
// release is asked about where the pressed box lies now, so the click still opens the editor.
TEST(TreeListMouse, ACheckBoxScrolledIntoViewByItsPressStillTogglesOnRelease) {
  TMouseForm f;
  auto* check = static_cast<TdxTreeListCheckColumn*>(f.Tree->CreateColumn(ComponentClassOf<TdxTreeListCheckColumn>()));
  f.Tree->FSingleClickCheckEdit = true;
  f.Tree->SetOptions(f.Tree->Options() & ~OptionBit(aoMultiSelect));
  const int column = check->Index();
  f.Nodes[0]->SetString(column, check->ValueUnchecked());
  f.Tree->SetFocusedNode(f.Nodes[0]);
  f.Tree->SetFocusedColumn(0);
  const int hidden = 24;
  check->SetWidth(f.Tree->ClientWidth() - f.Tree->CellRect(f.Nodes[0], column).left + hidden);
  const RECT cell = f.Tree->CellRect(f.Nodes[0], column);
  ASSERT_EQ(f.Tree->ClientWidth() + hidden, cell.right) << "the column is cut off";
  const int y = (cell.top + cell.bottom) / 2;
  int first = -1, last = -1;
  for (int x = cell.left; x < f.Tree->ClientWidth(); ++x)
    if (f.Tree->IsClickEdit(column, f.Nodes[0], x, y)) {
      if (first < 0) first = x;
      last = x;
    }
  ASSERT_GE(first, 0) << "the box is in view";
  ASSERT_LT(last - first, hidden) << "narrower than the scroll";
  const POINT box{(first + last) / 2, y};
  const int leftCoord = f.Tree->LeftCoord();
  f.Send(WM_LBUTTONDOWN, box, MK_LBUTTON);
  ASSERT_EQ(leftCoord + hidden, f.Tree->LeftCoord()) << "the press scrolled the column into view";
  ASSERT_FALSE(f.Tree->IsClickEdit(column, f.Nodes[0], box.x, y)) << "the box left the pointer";
  f.Send(WM_LBUTTONUP, box);
  ASSERT_EQ(tsEditing, f.Tree->State()) << "the click opens the check editor";
  f.Tree->CloseEditor();
  EXPECT_EQ(check->ValueChecked(), f.Nodes[0]->GetString(column)) << "and toggles the cell";
}

// A real press on a column's edge and a move, then another window of the
// program takes the mouse (a tool tip window would): the sizing ends as a
// cancel ends it, the column keeps its width, and the next click is a click.
TEST(TreeListMouse, ASizingWhoseCaptureAnotherWindowTakesEndsUnchanged) {
  TMouseForm f;
  testsupport::TUserHand hand;
  const TdxGridHeaderDrawInfo h = f.Header(0);
  const POINT edge{h.HeaderRect.right - 1, (h.HeaderRect.top + h.HeaderRect.bottom) / 2};
  testsupport::MoveMouseTo(f.Tree->ClientToScreen(edge));
  testsupport::MouseDown();
  testsupport::MoveMouseTo(f.Tree->ClientToScreen(POINT{edge.x + 30, edge.y}));
  ASSERT_EQ(tsColumnSizing, f.Tree->State());
  {
    testsupport::TCaptureTaker taker;
    EXPECT_EQ(tsNormal, f.Tree->State());
    testsupport::MouseUp();
  }
  EXPECT_EQ(100, f.Columns[0]->Width());
  const RECT cell = f.Tree->CellRect(f.Nodes[2], 1);
  testsupport::ClickAt(f.Tree->ClientToScreen(POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2}));
  EXPECT_EQ(f.Nodes[2], f.Tree->FocusedNode()) << "the click was not swallowed";
  EXPECT_EQ(100, f.Columns[0]->Width());
}

// The program's OnMouseMove deletes or hides a band or column while the user
// sizes another (or the sized one itself): the release puts the right edge of
// the one the user holds at the pointer, wherever that one now stands, and
// sizes nothing when it went; every other one shown keeps its width.
TEST(TreeListMouse, ASizingWhoseBandOrColumnAHandlerMovesSizesTheOneHeldOrNothing) {
  enum class TChange { None, EarlierDeleted, EarlierHidden, ItselfDeleted, ItselfHidden };
  const struct {
    const char* Name;
    TChange Change;
  } changes[] = {{"nothing", TChange::None},
                 {"an earlier one deleted", TChange::EarlierDeleted},
                 {"an earlier one hidden", TChange::EarlierHidden},
                 {"the sized one deleted", TChange::ItselfDeleted},
                 {"the sized one hidden", TChange::ItselfHidden}};
  for (bool bands : {false, true}) {
    for (const auto& c : changes) {
      SCOPED_TRACE(testing::Message() << (bands ? "band" : "column") << ", " << c.Name);
      TMouseForm f;
      f.Tree->SetOptions(f.Tree->Options() & ~OptionBit(aoAutoWidth));
      f.Tree->SetOptionsEx(f.Tree->OptionsEx() | OptionBit(aoFullSizing));
      std::vector<TdxTreeListColumn*> columns{f.Columns[0], f.Columns[1],
                                              f.Tree->CreateColumn(ComponentClassOf<TdxTreeListColumn>())};
      std::vector<TdxTreeListBand*> bandList;
      if (bands) {
        f.Tree->SetShowBands(true);
        while (f.Tree->Bands().Count() < 3) f.Tree->Bands().Add();
        for (int i = 0; i < 3; ++i) {
          bandList.push_back(f.Tree->Bands().GetItem(i));
          bandList[std::size_t(i)]->SetWidth(80);
          columns[std::size_t(i)]->SetBandIndex(i);
        }
      }
      for (TdxTreeListColumn* column : columns) column->SetWidth(80);
      // Where the I-th band or column stands now; empty when it does not show.
      auto rectOf = [&](int i) {
        TdxGridDrawInfo info;
        f.Tree->CalcDrawInfo(info);
        if (bands) {
          const int visible = f.Tree->Bands().GetVisibleIndex(bandList[std::size_t(i)]->Index());
          for (const TdxGridBandDrawInfo& b : info.BandsInfo)
            if (b.Index == visible && visible >= 0) return b.BandRect;
        } else {
          for (const TdxGridHeaderDrawInfo& h : info.HeadersInfo)
            if (h.AbsoluteIndex == columns[std::size_t(i)]->Index()) return h.HeaderRect;
        }
        return RECT{};
      };
      auto widthOf = [&](int i) { return bands ? bandList[std::size_t(i)]->Width() : columns[std::size_t(i)]->Width(); };
      const RECT held = rectOf(1);
      const POINT edge{held.right - 1, (held.top + held.bottom) / 2};
      const int index = c.Change == TChange::EarlierDeleted || c.Change == TChange::EarlierHidden ? 0 : 1;
      const bool deleted = c.Change == TChange::EarlierDeleted || c.Change == TChange::ItselfDeleted;
      bool once = true;
      f.Tree->OnMouseMove = [&](TObject*, TShiftState, int, int) {
        const bool sizing = f.Tree->State() == tsColumnSizing || f.Tree->State() == tsBandSizing;
        if (c.Change == TChange::None || !sizing || !std::exchange(once, false)) return;
        if (bands && deleted) delete bandList[std::size_t(index)];
        if (bands && !deleted) bandList[std::size_t(index)]->SetVisible(false);
        if (!bands && deleted) delete columns[std::size_t(index)];
        if (!bands && !deleted) columns[std::size_t(index)]->SetVisible(false);
      };
      f.Send(WM_LBUTTONDOWN, edge, MK_LBUTTON);
      ASSERT_EQ(bands ? tsBandSizing : tsColumnSizing, f.Tree->State());
      const int releaseX = edge.x + 30;
      f.Send(WM_MOUSEMOVE, POINT{edge.x + 10, edge.y}, MK_LBUTTON);
      f.Send(WM_MOUSEMOVE, POINT{releaseX, edge.y}, MK_LBUTTON);
      f.Send(WM_LBUTTONUP, POINT{releaseX, edge.y});
      f.Tree->OnMouseMove = nullptr;
      EXPECT_EQ(tsNormal, f.Tree->State());
      for (int i = 0; i < 3; ++i) {
        if (deleted && i == index) continue;
        const RECT r = rectOf(i);
        if (r.right <= r.left) continue;  // hidden: its width is the band's to scale
        if (i == 1)
          EXPECT_EQ(releaseX - r.left + (bands ? 2 : 1), widthOf(i)) << "the held one ends at the pointer";
        else
          EXPECT_EQ(80, widthOf(i)) << "number " << i << " keeps its width";
      }
    }
  }
}

// Ctrl and a click on a node not selected: one more selected node, told once
// (Told counts the list's OnSelectedCountChange).
void ExpectACtrlClickToldOnce(TMouseForm& f, TdxTreeListNode* node, int& told) {
  const int before = f.Tree->SelectedCount();
  told = 0;
  f.Click(f.Cell(node, 0), MK_CONTROL);
  for (WORD key : {VK_CONTROL, VK_SHIFT})
    if (GetAsyncKeyState(key) < 0) testsupport::KeyUp(key);
  f.HeldKeys = 0;
  EXPECT_EQ(before + 1, f.Tree->SelectedCount());
  EXPECT_EQ(1, told) << "the selection is still held by what failed";
}

TEST(TreeListMouse, AFocusChangeThatRaisesUnderTheUsersClickLeavesTheSelectionTold) {
  // The click's focus change runs the program's OnChangeNode inside the click's
  // selection bracket; when it raises, the bracket still closes, so the next
  // click that changes the selection is told of as before.
  const struct {
    const char* Name;
    WPARAM Keys;
  } cases[] = {{"plain", 0}, {"with Ctrl", MK_CONTROL}, {"with Shift", MK_SHIFT}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TMouseForm f;
    int errors = 0, told = 0;
    Application().OnException = [&errors](TObject*, const std::exception_ptr&) { ++errors; };
    bool raise = true;
    f.Tree->OnChangeNode = [&raise](TObject*, TdxTreeListNode*, TdxTreeListNode*) {
      if (std::exchange(raise, false)) throw Exception(L"the program's focus handler failed");
    };
    f.Tree->OnSelectedCountChange = [&told](TObject*) { ++told; };
    f.Click(f.Cell(f.Nodes[2], 0), c.Keys);
    EXPECT_EQ(1, errors);
    testsupport::WaitOutDoubleClick();
    ExpectACtrlClickToldOnce(f, f.Nodes[3], told);
    EXPECT_EQ(1, errors);
    Application().OnException = nullptr;
  }
}

TEST(TreeListMouse, AReSortThatRaisesAsAnUpdateEndsLeavesTheSelectionTold) {
  // The update's end re-sorts inside its selection bracket; the program's
  // comparison raising there still closes the bracket, and the failed re-sort
  // is not asked for again by every later layout.
  TMouseForm f;
  f.Tree->SetOptions(f.Tree->Options() | OptionBit(aoAutoSort));
  f.Tree->SetOptionsEx(f.Tree->OptionsEx() | OptionBit(aoAutoSortRefresh));
  f.Columns[0]->SetSorted(csUp);
  int errors = 0, told = 0;
  Application().OnException = [&errors](TObject*, const std::exception_ptr&) { ++errors; };
  f.Tree->OnCompare = [](TObject*, TdxTreeListNode*, TdxTreeListNode*, int&) {
    throw Exception(L"the program's comparison failed");
  };
  f.Tree->OnSelectedCountChange = [&told](TObject*) { ++told; };
  f.Tree->BeginUpdate();
  f.Nodes[0]->SetString(0, L"z");
  EXPECT_THROW(f.Tree->EndUpdate(), Exception);
  EXPECT_NO_THROW({
    f.Tree->BeginUpdate();
    f.Tree->EndUpdate();
  }) << "an update that changes nothing re-sorts again";
  f.Click(f.Cell(f.Nodes[2], 0));
  testsupport::WaitOutDoubleClick();
  ExpectACtrlClickToldOnce(f, f.Nodes[3], told);
  EXPECT_EQ(0, errors);
  f.Tree->OnCompare = nullptr;
  Application().OnException = nullptr;
}

TEST(TreeListMouse, AColumnEdgeSizesWithinItsLimitsAndARightPressCancels) {
  TMouseForm f;
  const TdxGridHeaderDrawInfo h = f.Header(0);
  const POINT edge{h.HeaderRect.right - 1, (h.HeaderRect.top + h.HeaderRect.bottom) / 2};
  ASSERT_EQ(htColumnEdge, f.Tree->GetHitInfo(edge).hitType);
  f.Send(WM_LBUTTONDOWN, edge, MK_LBUTTON);
  EXPECT_EQ(tsColumnSizing, f.Tree->State());
  EXPECT_EQ(0, f.Downs) << "a sizing start fires no mouse-down event";
  f.Send(WM_MOUSEMOVE, POINT{edge.x + 30, edge.y}, MK_LBUTTON);
  EXPECT_EQ(edge.x + 30, f.Tree->SizingPos());
  f.Send(WM_LBUTTONUP, POINT{edge.x + 30, edge.y});
  EXPECT_EQ(tsNormal, f.Tree->State());
  EXPECT_EQ(130, f.Columns[0]->Width());
  // The line stops at the minimum width: on its last pixel.
  f.Columns[0]->SetMinWidth(40);
  const TdxGridHeaderDrawInfo h2 = f.Header(0);
  const POINT edge2{h2.HeaderRect.right - 1, edge.y};
  f.Send(WM_LBUTTONDOWN, edge2, MK_LBUTTON);
  f.Send(WM_MOUSEMOVE, POINT{h2.HeaderRect.left + 5, edge.y}, MK_LBUTTON);
  EXPECT_EQ(h2.HeaderRect.left + 39, f.Tree->SizingPos());
  // A right press cancels without a change.
  f.Send(WM_RBUTTONDOWN, POINT{h2.HeaderRect.left + 5, edge.y}, MK_RBUTTON);
  EXPECT_EQ(tsNormal, f.Tree->State());
  f.Send(WM_RBUTTONUP, POINT{h2.HeaderRect.left + 5, edge.y});
  EXPECT_EQ(130, f.Columns[0]->Width());
}

// The width a direct best fit gives the column, the column's width left as it was.
int FittedWidth(TMouseForm& f, TdxTreeListColumn* column) {
  const int width = column->Width();
  f.Tree->ApplyBestFit(column);
  const int fitted = column->Width();
  column->SetWidth(width);
  return fitted;
}

TEST(TreeListMouse, ADoubleClickOnAColumnEdgeFitsThatColumnAndReportsOnce) {
  TMouseForm f;
  f.Nodes[2]->SetString(0, L"a text wider than a hundred pixels in this font");
  const int fitted0 = FittedWidth(f, f.Columns[0]), fitted1 = FittedWidth(f, f.Columns[1]);
  ASSERT_GT(fitted0, 100);
  ASSERT_NE(100, fitted1);
  int changes = 0;
  f.Tree->OnChangedColumnsWidth = [&](TObject*) { ++changes; };
  const TdxGridHeaderDrawInfo h = f.Header(0);
  const POINT edge{h.HeaderRect.right - 1, (h.HeaderRect.top + h.HeaderRect.bottom) / 2};
  ASSERT_EQ(htColumnEdge, f.Tree->GetHitInfo(edge).hitType);
  f.DoubleClick(edge);
  EXPECT_EQ(tsNormal, f.Tree->State()) << "no sizing starts";
  EXPECT_EQ(fitted0, f.Columns[0]->Width());
  EXPECT_EQ(100, f.Columns[1]->Width()) << "only the column of the edge";
  EXPECT_EQ(1, changes);
}

TEST(TreeListMouse, ADoubleClickOnABandEdgeFitsEveryColumnOfTheBandAndReportsOnce) {
  TMouseForm f;
  f.Tree->SetShowBands(true);
  f.Nodes[2]->SetString(0, L"a text wider than a hundred pixels in this font");
  const int fitted0 = FittedWidth(f, f.Columns[0]), fitted1 = FittedWidth(f, f.Columns[1]);
  int changes = 0;
  f.Tree->OnChangedColumnsWidth = [&](TObject*) { ++changes; };
  TdxGridDrawInfo info;
  f.Tree->CalcDrawInfo(info);
  ASSERT_EQ(1, info.BandCount());
  const RECT band = info.BandsInfo[0].BandRect;
  const POINT edge{band.right - 1, (band.top + band.bottom) / 2};
  ASSERT_EQ(htBandEdge, f.Tree->GetHitInfo(edge).hitType);
  f.DoubleClick(edge);
  EXPECT_EQ(tsNormal, f.Tree->State());
  EXPECT_EQ(fitted0, f.Columns[0]->Width());
  EXPECT_EQ(fitted1, f.Columns[1]->Width());
  EXPECT_EQ(1, changes);
}

TEST(TreeListMouse, AHeaderDropDownButtonFollowsThePressAndReadsDisabledWhileItsListIsOpen) {
  TMouseForm f;
  f.Tree->HeaderDropDowns = true;
  f.Tree->SetOptionsEx(f.Tree->OptionsEx() | OptionBit(aoHotTrack));
  const TdxGridHeaderDrawInfo h = f.Header(0);
  const int y = (h.HeaderRect.top + h.HeaderRect.bottom) / 2;
  const POINT button{h.HeaderRect.right - 10, y}, body{h.HeaderRect.left + 20, y};
  std::vector<int> clicks;
  std::vector<TdxTreeListHeaderHotTrack> whileOpen;
  f.Tree->OnDropDownButtonClick = [&](int column) {
    clicks.push_back(column);
    f.Send(WM_MOUSEMOVE, button);
    whileOpen.push_back(f.Tree->HotTrackInfo().HeaderHotTrack);
  };
  f.Send(WM_MOUSEMOVE, button);
  EXPECT_EQ(3, f.Tree->GetHeaderDropDownState(0)) << "hot";
  f.Send(WM_LBUTTONDOWN, button, MK_LBUTTON);
  EXPECT_EQ(tsDropDownButtonDown, f.Tree->State());
  EXPECT_EQ(7, f.Tree->GetHeaderDropDownState(0)) << "pressed";
  f.Send(WM_MOUSEMOVE, body, MK_LBUTTON);
  EXPECT_NE(7, f.Tree->GetHeaderDropDownState(0)) << "off the button it rises";
  f.Send(WM_MOUSEMOVE, button, MK_LBUTTON);
  EXPECT_EQ(7, f.Tree->GetHeaderDropDownState(0)) << "and goes down again over it";
  f.Send(WM_LBUTTONUP, button);
  EXPECT_EQ(std::vector<int>{0}, clicks);
  EXPECT_EQ(std::vector<TdxTreeListHeaderHotTrack>{hhtDropDownButtonDisabled}, whileOpen);
  EXPECT_EQ(tsNormal, f.Tree->State());
  f.Send(WM_MOUSEMOVE, body);
  f.Send(WM_MOUSEMOVE, button);
  EXPECT_EQ(hhtDropDownButton, f.Tree->HotTrackInfo().HeaderHotTrack) << "enabled again once closed";
  // Released elsewhere: no click.
  f.Send(WM_LBUTTONDOWN, button, MK_LBUTTON);
  f.Send(WM_MOUSEMOVE, body, MK_LBUTTON);
  f.Send(WM_LBUTTONUP, body);
  EXPECT_EQ(1u, clicks.size());
  // The body of the header is pressed as a header.
  f.Send(WM_LBUTTONDOWN, body, MK_LBUTTON);
  EXPECT_EQ(tsColumnDown, f.Tree->State());
  f.Send(WM_LBUTTONUP, body);
  // A column without a filter has no button: the press there is a header press.
  f.Columns[0]->SetDisableFilter(true);
  f.Send(WM_LBUTTONDOWN, button, MK_LBUTTON);
  EXPECT_EQ(tsColumnDown, f.Tree->State());
  f.Send(WM_LBUTTONUP, button);
  EXPECT_EQ(1u, clicks.size());
  EXPECT_EQ(0, f.Tree->GetHeaderDropDownState(0));
}

// The program's OnMouseMove deletes the column before the pressed drop-down
// button's: the release over the same spot, now the next column's button, opens
// no list; a release over the pressed column's button where it now stands opens
// that column's.
TEST(TreeListMouse, AHeaderDropDownButtonWhoseColumnAHandlerMovesOpensOnlyThatColumnsList) {
  for (bool followed : {false, true}) {
    SCOPED_TRACE(followed ? "released over the pressed column's button" : "released over the same spot");
    TMouseForm f;
    f.Tree->HeaderDropDowns = true;
    TdxTreeListColumn* third = f.Tree->CreateColumn(ComponentClassOf<TdxTreeListColumn>());
    for (TdxTreeListColumn* c : {f.Columns[0], f.Columns[1], third}) c->SetWidth(80);
    const TdxGridHeaderDrawInfo h = f.Header(1);
    const int y = (h.HeaderRect.top + h.HeaderRect.bottom) / 2;
    const POINT button{h.HeaderRect.right - 10, y};
    std::vector<TdxTreeListColumn*> clicks;
    f.Tree->OnDropDownButtonClick = [&](int column) { clicks.push_back(f.Tree->Columns(column)); };
    bool once = true;
    f.Tree->OnMouseMove = [&](TObject*, TShiftState, int, int) {
      if (f.Tree->State() == tsDropDownButtonDown && std::exchange(once, false)) delete f.Columns[0];
    };
    f.Send(WM_LBUTTONDOWN, button, MK_LBUTTON);
    ASSERT_EQ(tsDropDownButtonDown, f.Tree->State());
    f.Send(WM_MOUSEMOVE, POINT{button.x - 1, y}, MK_LBUTTON);
    ASSERT_FALSE(once);
    const POINT release = followed ? POINT{f.Header(f.Columns[1]->Index()).HeaderRect.right - 10, y} : button;
    f.Send(WM_MOUSEMOVE, release, MK_LBUTTON);
    f.Send(WM_LBUTTONUP, release);
    f.Tree->OnMouseMove = nullptr;
    EXPECT_EQ(tsNormal, f.Tree->State());
    if (followed)
      EXPECT_EQ(std::vector<TdxTreeListColumn*>{f.Columns[1]}, clicks);
    else
      EXPECT_TRUE(clicks.empty()) << "the pressed column's button is not under the release";
  }
}

TEST(TreeListMouse, AHeaderClickFiresOnlyWhenReleasedOverTheSameHeader) {
  TMouseForm f;
  std::vector<TdxTreeListColumn*> clicked;
  f.Tree->OnColumnClick = [&](TObject*, TdxTreeListColumn* c) { clicked.push_back(c); };
  const TdxGridHeaderDrawInfo a = f.Header(0), b = f.Header(1);
  const POINT pa{(a.HeaderRect.left + a.HeaderRect.right) / 2, (a.HeaderRect.top + a.HeaderRect.bottom) / 2};
  const POINT pb{(b.HeaderRect.left + b.HeaderRect.right) / 2, pa.y};
  f.Send(WM_LBUTTONDOWN, pa, MK_LBUTTON);
  EXPECT_EQ(tsColumnDown, f.Tree->State());
  f.Send(WM_LBUTTONUP, pb);
  EXPECT_TRUE(clicked.empty());
  EXPECT_EQ(tsNormal, f.Tree->State());
  f.Click(pa);
  ASSERT_EQ(1u, clicked.size());
  EXPECT_EQ(f.Columns[0], clicked[0]);
}

TEST(TreeListMouse, AColumnDraggedOutOfTheHeaderPanelHidesOnlyWithExtendedCustomizing) {
  for (bool ext : {false, true}) {
    TMouseForm f;
    if (ext) f.Tree->SetOptions(f.Tree->Options() | OptionBit(aoExtCustomizing));
    const TdxGridHeaderDrawInfo a = f.Header(0);
    const POINT pa{(a.HeaderRect.left + a.HeaderRect.right) / 2, (a.HeaderRect.top + a.HeaderRect.bottom) / 2};
    f.Send(WM_LBUTTONDOWN, pa, MK_LBUTTON);
    f.Send(WM_MOUSEMOVE, POINT{pa.x + 3, pa.y}, MK_LBUTTON);
    EXPECT_EQ(tsColumnDown, f.Tree->State()) << "not past 5 pixels";
    f.Send(WM_MOUSEMOVE, POINT{pa.x, pa.y + 10}, MK_LBUTTON);
    ASSERT_EQ(tsColumnDragging, f.Tree->State());
    f.Send(WM_MOUSEMOVE, POINT{pa.x, 150}, MK_LBUTTON);
    EXPECT_EQ(crdxTreeListDeleteCursor, f.Tree->MoveCursor()) << "below the panel: the remove cursor";
    f.Send(WM_LBUTTONUP, POINT{pa.x, 150});
    EXPECT_EQ(tsNormal, f.Tree->State());
    EXPECT_EQ(nullptr, f.Tree->DragImageList());
    EXPECT_FALSE(f.Tree->ArrowsShown());
    EXPECT_EQ(!ext, f.Columns[0]->Visible()) << "extended customizing " << ext;
  }
}

// A header row a program made as tall as sizes go: its drag picture is cut to the screen.
TEST(TreeListMouse, AHeaderOfTheTallestRowDragsWithAPictureNoTallerThanTheScreen) {
  TMouseForm f;
  f.Tree->SetHeaderMinRowCount(1 << 20);
  const TdxGridHeaderDrawInfo a = f.Header(0);
  const POINT pa{(a.HeaderRect.left + a.HeaderRect.right) / 2, a.HeaderRect.top + 10};
  f.Send(WM_LBUTTONDOWN, pa, MK_LBUTTON);
  f.Send(WM_MOUSEMOVE, POINT{pa.x + 10, pa.y + 10}, MK_LBUTTON);
  ASSERT_EQ(tsColumnDragging, f.Tree->State());
  ASSERT_NE(nullptr, f.Tree->DragImageList());
  EXPECT_LE(f.Tree->DragImageList()->Height(), GetSystemMetrics(SM_CYSCREEN));
  const POINT after{f.Header(1).HeaderRect.right - 10, pa.y + 10};
  f.Send(WM_MOUSEMOVE, after, MK_LBUTTON);
  f.Send(WM_LBUTTONUP, after);
  EXPECT_EQ(tsNormal, f.Tree->State());
  EXPECT_EQ(1, f.Columns[0]->ColIndex()) << "dropped after the second";
}

TEST(TreeListMouse, AHeaderDroppedOnTheRightHalfOfAnotherMovesAfterIt) {
  TMouseForm f;
  const TdxGridHeaderDrawInfo a = f.Header(0), b = f.Header(1);
  const POINT pa{(a.HeaderRect.left + a.HeaderRect.right) / 2, (a.HeaderRect.top + a.HeaderRect.bottom) / 2};
  const POINT after{b.HeaderRect.right - 10, pa.y};
  int moved = 0;
  f.Tree->OnHeaderMoved = [&](TObject*, TdxTreeListColumn*) { ++moved; };
  f.Send(WM_LBUTTONDOWN, pa, MK_LBUTTON);
  f.Send(WM_MOUSEMOVE, POINT{pa.x + 20, pa.y}, MK_LBUTTON);
  f.Send(WM_MOUSEMOVE, after, MK_LBUTTON);
  EXPECT_TRUE(f.Tree->ArrowsShown());
  f.Send(WM_LBUTTONUP, after);
  EXPECT_EQ(1, moved);
  EXPECT_EQ(1, f.Columns[0]->ColIndex());
  EXPECT_EQ(0, f.Columns[1]->ColIndex());
}

// A tree list of the test kind whose column widths are stored.
class TSizedTree : public TTestTreeList {
public:
  using TTestTreeList::TTestTreeList;
  void SetHeaderWidth(int column, int width) override { Columns.at(std::size_t(column)).Width = width; }
  void SetBandWidth(int band, int width) override { Bands.at(std::size_t(band)).Width = width; }
};

// A form with a sized tree of one band per entry, each band's header row holding columns of the given widths.
struct TSizedWindow {
  std::unique_ptr<TForm> Form{CreateComponent<TForm>(nullptr, kCreateNew)};
  TSizedTree* Tree;
  explicit TSizedWindow(std::vector<std::vector<int>> bands) {
    Form->SetBounds(0, 0, 500, 300);
    Tree = new TSizedTree(Form.get());
    Tree->FBorderStyle = TdxBorderStyle::bsNone;
    Tree->SetParent(Form.get());
    Tree->SetBounds(0, 0, 400, 200);
    for (const std::vector<int>& widths : bands) {
      TBand b = Band(0, 10);
      std::vector<int> row;
      for (int width : widths) {
        b.Width += width;
        TColumn c = Column(width, 5);
        c.Band = int(Tree->Bands.size());
        row.push_back(int(Tree->Columns.size()));
        Tree->Columns.push_back(c);
      }
      b.Rows = {row};
      Tree->Bands.push_back(b);
    }
    Tree->SetOptionsEx(Tree->OptionsEx() & ~OptionBit(aoBandHeaderWidth));
    Tree->LayoutChanged();
  }
};

// The widths the headers of one row take when one of them is set.
TEST(TreeListMouse, WidthDistributionsShareByMulDivAndTheLastTakesTheRest) {
  struct TCase {
    const char* Name;
    int Column, Width;
    std::vector<int> Expected;
  };
  const TCase cases[] = {
      {"the right neighbours absorb", 0, 150, {150, 25, 25}},
      {"the last one: the left ones absorb", 2, 70, {87, 43, 70}},
      {"the middle one", 1, 20, {100, 20, 80}},
  };
  for (const TCase& c : cases) {
    TSizedWindow w({{100, 50, 50}});
    w.Tree->SetHeaderWidthAuto(0, c.Column, c.Width);
    std::vector<int> widths;
    for (const TColumn& col : w.Tree->Columns) widths.push_back(col.Width);
    EXPECT_EQ(c.Expected, widths) << c.Name;
  }
}

TEST(TreeListMouse, WideningTheLastBandUnderAutoWidthNarrowsTheBandsLeftOfItInProportion) {
  TSizedWindow w({{100}, {50}, {100}});
  TSizedTree* tree = w.Tree;
  tree->SetOptions(tree->Options() | OptionBit(aoAutoWidth));
  tree->LayoutChanged();
  std::vector<int> before;
  for (int j = 0; j < 3; ++j) before.push_back(tree->GetBandWidth(j));
  tree->SetBandWidthAuto(2, before[2] + 30);
  const int d = before[0] + before[1], n = d - 30;
  EXPECT_EQ(MulDiv(before[0], n, d), tree->Bands[0].Width);
  EXPECT_EQ(n - MulDiv(before[0], n, d), tree->Bands[1].Width) << "the rest goes to the band next to it";
  EXPECT_EQ(before[2] + 30, tree->Bands[2].Width);
}

TEST(TreeListMouse, BandAndHeaderPanelSizingSnapsToWholeRows) {
  TTreeWindow w(400, 300);
  w.AddBand({{100}});
  w->FShowBands = true;
  w->LayoutChanged();
  TdxGridDrawInfo info;
  w->CalcRectInfo(info, false);
  const int top = info.BandRect.top;
  int pos = 0, pos2 = 0;
  w->SnapBandPanelSizing(top + w->GetBandPanelHeight(2) + 1, pos, pos2);
  EXPECT_EQ(top + w->GetBandPanelHeight(2), pos);
  w->SnapBandPanelSizing(top + 1000, pos, pos2);
  EXPECT_EQ(top + w->GetBandPanelHeight(5), pos) << "at most 5 band rows";
  EXPECT_EQ(5, w->GetBandRowCountAt(top + 1000));
  const int htop = info.HeaderRect.top, rh = w->FHeaderRowHeight;
  w->SnapHeaderPanelSizing(htop + 2 * rh + rh / 2 - 1, pos, pos2);
  EXPECT_EQ(htop + 2 * rh, pos);
  w->SnapHeaderPanelSizing(htop + 1000, pos, pos2);
  EXPECT_EQ(htop + 4 * rh, pos) << "at most 4 header rows";
  EXPECT_EQ(1, w->GetHeaderRowCountAt(htop));
}

TEST(TreeListMouse, HeaderSizingStopsAtTheBandUnlessFullOrBandSizing) {
  TTreeWindow w(400, 200);
  w.AddBand({{100, 100}});
  w->LayoutChanged();
  int max = 0, min = 0, left = 0;
  w->GetHeaderSizingLimits(0, 50, max, min, left);
  EXPECT_EQ(0, left);
  EXPECT_EQ(9, min) << "the line at the least width's last pixel";
  EXPECT_EQ(200, max) << "the band's right edge";
  w->SetOptions(w->Options() | OptionBit(aoHeaderBandSizing));
  w->GetHeaderSizingLimits(0, 50, max, min, left);
  EXPECT_EQ(399, max) << "the client's right";
  w->SetOptionsEx(w->OptionsEx() | OptionBit(aoFullSizing));
  w->GetHeaderSizingLimits(0, 50, max, min, left);
  EXPECT_EQ(100000, max);
}

// ---- drags

TEST(TreeListMouse, ANodeDraggedOntoAnotherControlIsDroppedThereWithTheCursorOfTheSelection) {
  for (int selected : {1, 2}) {
    TMouseForm f;
    f.Tree->SetDragMode(TDragMode::dmAutomatic);
    std::vector<TObject*> dropped;
    TdxTreeListNode* begun = nullptr;
    int ended = 0;
    f.Panel->OnDragOver = [](TObject*, TObject*, int, int, TDragState, bool& accept) { accept = true; };
    f.Panel->OnDragDrop = [&](TObject*, TObject* source, int, int) { dropped.push_back(source); };
    f.Tree->OnBeginDragNode = [&](TObject*, TdxTreeListNode* node) { begun = node; };
    f.Tree->OnEndDrag = [&](TObject*, TObject*, int, int) { ++ended; };
    if (selected == 2) {
      f.Click(f.Cell(f.Nodes[0], 0));
      f.Click(f.Cell(f.Nodes[2], 0), MK_CONTROL);
    }
    const POINT start = f.Cell(f.Nodes[2], 0);
    f.Send(WM_LBUTTONDOWN, start, MK_LBUTTON);
    EXPECT_EQ(tsNodeDown, f.Tree->State());
    f.Send(WM_MOUSEMOVE, POINT{start.x + 10, start.y}, MK_LBUTTON);
    ASSERT_TRUE(f.Tree->Dragging());
    f.Send(WM_MOUSEMOVE, POINT{start.x + 20, start.y}, MK_LBUTTON);
    EXPECT_EQ(tsNodeDragging, f.Tree->State());
    EXPECT_EQ(f.Nodes[2], begun);
    EXPECT_EQ(f.Nodes[2], f.Tree->DragNode());
    EXPECT_NE(nullptr, f.Tree->DragImageList()) << "the node's drag image";
    const POINT over = f.Tree->ScreenToClient(f.Panel->ClientToScreen(POINT{20, 20}));
    f.Send(WM_MOUSEMOVE, over, MK_LBUTTON);
    EXPECT_EQ(selected == 2 ? crMultiDrag : crDrag, Screen().Cursor()) << selected << " selected";
    EXPECT_EQ(selected, f.Tree->SelectedCount()) << "a drag keeps the selection";
    f.Send(WM_LBUTTONUP, over);
    ASSERT_EQ(1u, dropped.size());
    EXPECT_EQ(f.Tree, dropped[0]);
    EXPECT_EQ(1, ended);
    EXPECT_EQ(tsNormal, f.Tree->State());
    EXPECT_EQ(nullptr, f.Tree->DragNode());
    EXPECT_EQ(nullptr, f.Tree->DragImageList());
  }
}

// A drag the program begins from the end of a node drag is refused: the list's own end, after
// the program's handler, clears the drag it ended, and no drag runs on without its node and state.
TEST(TreeListMouse, ADragBegunAsTheLastNodeDragEndsIsRefused) {
  TMouseForm f;
  f.Panel->OnDragOver = [](TObject*, TObject*, int, int, TDragState, bool& accept) { accept = true; };
  int ended = 0;
  f.Tree->OnEndDrag = [&](TObject*, TObject*, int, int) {
    if (ended++ == 0) f.Tree->BeginDrag(true);
  };
  const POINT over = f.Tree->ScreenToClient(f.Panel->ClientToScreen(POINT{20, 20}));
  f.DragNode(f.Nodes[2], over);
  ASSERT_TRUE(f.Tree->Dragging());
  f.Send(WM_LBUTTONUP, over);
  EXPECT_EQ(1, ended);
  EXPECT_FALSE(f.Tree->Dragging());
  EXPECT_EQ(tsNormal, f.Tree->State());
  EXPECT_EQ(nullptr, f.Tree->DragImageList());
  EXPECT_EQ(nullptr, GetCapture());
}

// A node drag that crosses the auto-scroll margin and goes on onto another control leaves the
// list's scrolling behind: the real timers move it no further.
TEST(TreeListMouse, ANodeDragLeavingThroughTheScrollMarginStopsTheListScrolling) {
  testsupport::TUserHand hand;
  TMouseForm f(30);
  for (TdxTreeListColumn* c : f.Columns) c->SetWidth(300);
  f.Tree->SetOptionsEx(f.Tree->OptionsEx() | OptionBit(aoDragScroll));
  f.Tree->SetDragMode(TDragMode::dmAutomatic);
  f.Tree->SetLeftCoord(200);
  ASSERT_EQ(200, f.Tree->LeftCoord());
  f.Panel->OnDragOver = [](TObject*, TObject*, int, int, TDragState, bool& accept) { accept = true; };
  TdxGridDrawInfo info;
  f.Tree->CalcDrawInfo(info);
  const int y = f.Cell(f.Nodes[2], 0).y;
  f.Send(WM_LBUTTONDOWN, POINT{150, y}, MK_LBUTTON);
  f.Send(WM_MOUSEMOVE, POINT{160, y}, MK_LBUTTON);
  ASSERT_TRUE(f.Tree->Dragging());
  f.Send(WM_MOUSEMOVE, POINT{info.CellsRect.left + 4, y}, MK_LBUTTON);
  ASSERT_NE(-1, TreeListUnitState().HorzScrollTimerId) << "in the margin the list scrolls";
  const POINT over = f.Tree->ScreenToClient(f.Panel->ClientToScreen(POINT{20, 20}));
  f.Send(WM_MOUSEMOVE, over, MK_LBUTTON);
  EXPECT_EQ(-1, TreeListUnitState().HorzScrollTimerId);
  EXPECT_EQ(-1, TreeListUnitState().VertScrollTimerId);
  const int left = f.Tree->LeftCoord();
  testsupport::PumpFor(600);
  EXPECT_EQ(left, f.Tree->LeftCoord()) << "the pointer is over the panel";
  f.Send(WM_LBUTTONUP, over);
  EXPECT_FALSE(f.Tree->Dragging());
}

// The program's OnBeginDragNode or OnGetNodeDragText deletes the node the user drags: the drag
// goes on without a node of the list and ends on the panel; the list is left ready, and the
// user's F2 (the pointer still away) opens the editor.
TEST(TreeListMouse, ANodeDragWhoseNodeAHandlerDeletesAsItBeginsLeavesTheListReady) {
  for (const bool text : {false, true}) {
    SCOPED_TRACE(text ? "OnGetNodeDragText" : "OnBeginDragNode");
    testsupport::TFreedObjectWatch watch;
    TMouseForm f;
    f.Tree->DefaultNodeClass = NodeClassOf<testsupport::TGuarded<TdxTreeListTextNode>>();
    TdxTreeListNode* dragged = f.Tree->Add();
    dragged->SetString(0, L"dragged");
    f.Tree->SetOptions(f.Tree->Options() | OptionBit(aoEditing));
    f.Panel->OnDragOver = [](TObject*, TObject*, int, int, TDragState, bool& accept) { accept = true; };
    if (text)
      f.Tree->OnGetNodeDragText = [](TObject*, TdxTreeListNode* node, TdxTreeListColumn*, WideString&) { delete node; };
    else
      f.Tree->OnBeginDragNode = [](TObject*, TdxTreeListNode* node) { delete node; };
    const POINT over = f.Tree->ScreenToClient(f.Panel->ClientToScreen(POINT{20, 20}));
    f.DragNode(dragged, over);
    EXPECT_EQ(4, f.Tree->Count()) << "the dragged node is gone";
    f.Send(WM_LBUTTONUP, over);
    EXPECT_FALSE(f.Tree->Dragging());
    EXPECT_EQ(tsNormal, f.Tree->State());
    f.Tree->SetFocusedNode(f.Nodes[0]);
    f.Press(VK_F2);
    EXPECT_EQ(tsEditing, f.Tree->State()) << "the editor opens";
    f.Tree->CancelEditor();
    EXPECT_EQ(0, watch.Touches());
  }
}

TEST(TreeListMouse, EscapeCancelsANodeDragAndNumpadPlusExpandsTheNodeUnderTheCursor) {
  TMouseForm f;
  f.DragNode(f.Nodes[2], f.Cell(f.Nodes[1], 0));
  ASSERT_TRUE(f.Tree->Dragging());
  f.Press(VK_ADD);
  EXPECT_TRUE(f.Nodes[1]->Expanded());
  f.Press(VK_SUBTRACT);
  EXPECT_FALSE(f.Nodes[1]->Expanded());
  f.Press(VK_ESCAPE);
  EXPECT_FALSE(f.Tree->Dragging());
  EXPECT_EQ(tsNormal, f.Tree->State());
}

// An outside drag: the panel is dragged over the list.
struct TOutsideDrag {
  TMouseForm F;
  // The user presses on the panel, whose program starts the drag at once.
  void Begin() {
    testsupport::MoveMouseTo(F.Panel->ClientToScreen(POINT{5, 5}));
    testsupport::MouseDown();
    F.Panel->BeginDrag(true);
  }
  // The user's hand, the button held, moves to the list's client point.
  void MoveTo(POINT client) { testsupport::MoveMouseTo(F.Tree->ClientToScreen(client)); }
};

// Whether Picture showed at each cell the list painted in one full repaint.
std::vector<bool> PictureShownWhileRepainting(TMouseForm& f, TDragImageList& picture) {
  std::vector<bool> shown;
  f.Tree->OnCustomDrawCell = [&](TObject*, TCanvas&, RECT, TdxTreeListNode*, TdxTreeListColumn*, bool, bool, bool,
                                 WideString&, TColor&, TFont&, TAlignment&, bool&) {
    shown.push_back(picture.DragImageVisible());
  };
  f.Tree->Invalidate();
  UpdateWindow(f.Tree->Handle());
  f.Tree->OnCustomDrawCell = nullptr;
  return shown;
}

// A drag picture that counts how often it is hidden and shown.
class TCountingDragImages : public TDragImageList {
public:
  TCountingDragImages() : TDragImageList(nullptr) {
    SetSize(16, 16);
    TBitmap picture;
    picture.SetSize(16, 16);
    picture.Canvas().Brush().SetColor(clRed);
    RECT r{0, 0, 16, 16};
    picture.Canvas().FillRect(r);
    AddMasked(picture, clWhite);
  }
  int Hides = 0, Shows = 0;
  void HideDragImage() override {
    ++Hides;
    TDragImageList::HideDragImage();
  }
  void ShowDragImage() override {
    ++Shows;
    TDragImageList::ShowDragImage();
  }
};

// A panel whose drag shows the counting picture.
class TPicturePanel : public TDropPanel {
public:
  using TDropPanel::TDropPanel;
  TCountingDragImages Images;
  TDragImageList* GetDragImages() override { return &Images; }
};

TEST(TreeListMouse, AnOutsideDragPictureIsHiddenWhileTheListPaintsUnderIt) {
  TMouseForm f;
  auto* panel = new TPicturePanel(f.Form.get());
  panel->SetParent(f.Form.get());
  panel->SetBounds(350, 150, 60, 60);
  f.Tree->OnDragOver = [](TObject*, TObject*, int, int, TDragState, bool& accept) { accept = true; };
  testsupport::MoveMouseTo(panel->ClientToScreen(POINT{5, 5}));
  testsupport::MouseDown();
  panel->BeginDrag(true);
  ASSERT_TRUE(panel->Images.Dragging());
  testsupport::MoveMouseTo(f.Tree->ClientToScreen(f.Cell(f.Nodes[2], 0)));
  ASSERT_NE(nullptr, f.Tree->DragTargetObject());
  const int hides = panel->Images.Hides, shows = panel->Images.Shows;
  const std::vector<bool> visibleWhilePainting = PictureShownWhileRepainting(f, panel->Images);
  ASSERT_FALSE(visibleWhilePainting.empty());
  EXPECT_EQ(std::vector<bool>(visibleWhilePainting.size(), false), visibleWhilePainting);
  EXPECT_EQ(hides + 1, panel->Images.Hides) << "once for the whole paint";
  EXPECT_EQ(shows + 1, panel->Images.Shows);
  EXPECT_TRUE(panel->Images.DragImageVisible()) << "back after the paint";
  panel->EndDrag(false);
}

TEST(TreeListMouse, ANodeDragPictureIsHiddenWhileTheListPaintsUnderIt) {
  TMouseForm f;
  f.DragNode(f.Nodes[2], f.Cell(f.Nodes[0], 1));
  ASSERT_TRUE(f.Tree->Dragging());
  TDragImageList* picture = f.Tree->DragImageList();
  ASSERT_NE(nullptr, picture);
  ASSERT_TRUE(picture->DragImageVisible());
  const std::vector<bool> visibleWhilePainting = PictureShownWhileRepainting(f, *picture);
  ASSERT_FALSE(visibleWhilePainting.empty());
  EXPECT_EQ(std::vector<bool>(visibleWhilePainting.size(), false), visibleWhilePainting);
  EXPECT_TRUE(picture->DragImageVisible());
  f.Press(VK_ESCAPE);
}

TEST(TreeListMouse, AnOutsideDragTracksTheFocusOnlyWithAnOnDragOverHandler) {
  for (bool handler : {false, true}) {
    TOutsideDrag d;
    if (handler) d.F.Tree->OnDragOver = [](TObject*, TObject*, int, int, TDragState, bool& accept) { accept = true; };
    d.F.Tree->SetFocusedNode(d.F.Nodes[0]);
    d.Begin();
    d.MoveTo(d.F.Cell(d.F.Nodes[2], 0));
    d.MoveTo(d.F.Cell(d.F.Nodes[3], 1));
    EXPECT_EQ(handler ? static_cast<TObject*>(DragObject()) : nullptr, d.F.Tree->DragTargetObject());
    EXPECT_EQ(handler ? d.F.Nodes[3] : d.F.Nodes[0], d.F.Tree->FocusedNode()) << "handler " << handler;
    d.F.Panel->EndDrag(true);
    EXPECT_EQ(nullptr, d.F.Tree->DragTargetObject());
  }
}

// The user's drag; the timer's ticks are sent by hand as its messages.
TEST(TreeListMouse, RestingOnAButtonExpandsByTimer101AndTogglesWithDragCollapse) {
  TOutsideDrag d;
  d.F.Tree->OnDragOver = [](TObject*, TObject*, int, int, TDragState, bool& accept) { accept = true; };
  d.Begin();
  const POINT button = d.F.Find(d.F.Nodes[1], htButton);
  d.MoveTo(button);
  EXPECT_EQ(d.F.Nodes[1], d.F.Tree->DragExpandNode());
  d.F.Tree->Perform(WM_TIMER, kDragExpandTimer, 0);
  EXPECT_TRUE(d.F.Nodes[1]->Expanded());
  d.F.Tree->Perform(WM_TIMER, kDragExpandTimer, 0);
  EXPECT_TRUE(d.F.Nodes[1]->Expanded()) << "without aoDragCollapse it stays open";
  d.F.Tree->SetOptionsEx(d.F.Tree->OptionsEx() | OptionBit(aoDragCollapse));
  d.MoveTo(POINT{button.x, button.y + 1});
  d.F.Tree->Perform(WM_TIMER, kDragExpandTimer, 0);
  EXPECT_FALSE(d.F.Nodes[1]->Expanded());
  d.F.Tree->Perform(WM_TIMER, kDragExpandTimer, 0);
  EXPECT_TRUE(d.F.Nodes[1]->Expanded()) << "toggling while the cursor rests there";
  // Off the button the timer does nothing.
  d.MoveTo(d.F.Cell(d.F.Nodes[0], 1));
  d.F.Tree->Perform(WM_TIMER, kDragExpandTimer, 0);
  EXPECT_TRUE(d.F.Nodes[1]->Expanded());
  d.F.Panel->EndDrag(false);
}

// The user drags a node of the list onto another node's button and ends the drag there
// at once: by a drop, by Esc, or as another window takes the capture. The pointer rests
// on the button afterwards while the real timers run: nothing waits to expand, and with
// aoDragCollapse nothing toggles on.
TEST(TreeListMouse, ADragEndedOnAButtonLeavesNoExpansionWaitingAndNothingToggling) {
  enum class TEnd { Drop, Escape, CaptureTaken };
  const std::pair<TEnd, const char*> ends[] = {
      {TEnd::Drop, "dropped"}, {TEnd::Escape, "Esc"}, {TEnd::CaptureTaken, "the capture taken"}};
  for (const auto& [end, name] : ends) {
    for (bool collapse : {false, true}) {
      SCOPED_TRACE(std::string(name) + (collapse ? ", aoDragCollapse" : ""));
      TMouseForm f;
      TdxTreeListOptionsEx ex = f.Tree->OptionsEx() | OptionBit(aoDragExpand);
      f.Tree->SetOptionsEx(collapse ? ex | OptionBit(aoDragCollapse) : ex);
      f.Tree->FWaitForExpandNodeTime = 150;
      f.Tree->OnDragOver = [](TObject*, TObject*, int, int, TDragState, bool& accept) { accept = true; };
      int toggles = 0;
      f.Tree->OnExpanded = [&](TObject*, TdxTreeListNode*) { ++toggles; };
      f.Tree->OnCollapsed = [&](TObject*, TdxTreeListNode*) { ++toggles; };
      const POINT button = f.Find(f.Nodes[1], htButton);
      f.DragNode(f.Nodes[3], button);
      ASSERT_TRUE(f.Tree->Dragging());
      ASSERT_EQ(f.Nodes[1], f.Tree->DragExpandNode()) << "the expansion waits while the drag rests there";
      switch (end) {
        case TEnd::Drop: f.Send(WM_LBUTTONUP, button); break;
        case TEnd::Escape: f.Press(VK_ESCAPE); break;
        case TEnd::CaptureTaken: {
          testsupport::TCaptureTaker taker;
          testsupport::PumpFor(20);
          break;
        }
      }
      EXPECT_FALSE(f.Tree->Dragging());
      if (end != TEnd::Drop) f.Send(WM_LBUTTONUP, button);
      EXPECT_EQ(nullptr, f.Tree->DragExpandNode());
      testsupport::PumpFor(700);  // several waits of the timer, the pointer on the button
      EXPECT_EQ(0, toggles) << "the drag is over";
      EXPECT_FALSE(f.Nodes[1]->Expanded());
      f.Tree->OnExpanded = nullptr;
      f.Tree->OnCollapsed = nullptr;
    }
  }
}

// The user drags a node onto another's button and rests there with aoDragCollapse, the wait
// past the signed range: after the first toggle (its tick sent by hand as the timer's message)
// the next waits twice as long, as long as a timer waits, not a few milliseconds.
TEST(TreeListMouse, RestingOnAButtonUnderAWaitPastTheSignedRangeTogglesOnceNotEveryFewMilliseconds) {
  for (unsigned wait : {0x80000000u, 0x80000001u}) {
    SCOPED_TRACE(wait);
    TMouseForm f;
    f.Tree->SetOptionsEx(f.Tree->OptionsEx() | OptionBit(aoDragExpand) | OptionBit(aoDragCollapse));
    f.Tree->FWaitForExpandNodeTime = wait;
    f.Tree->OnDragOver = [](TObject*, TObject*, int, int, TDragState, bool& accept) { accept = true; };
    int toggles = 0;
    f.Tree->OnExpanded = [&](TObject*, TdxTreeListNode*) { ++toggles; };
    f.Tree->OnCollapsed = [&](TObject*, TdxTreeListNode*) { ++toggles; };
    f.DragNode(f.Nodes[3], f.Find(f.Nodes[1], htButton));
    ASSERT_TRUE(f.Tree->Dragging());
    f.Tree->Perform(WM_TIMER, kDragExpandTimer, 0);
    EXPECT_EQ(1, toggles);
    testsupport::PumpFor(300);
    EXPECT_EQ(1, toggles);
    f.Tree->OnExpanded = nullptr;
    f.Tree->OnCollapsed = nullptr;
    f.Tree->EndDrag(false);
  }
}

// The user drags a node whose focused column is far wider than the list: the drag picture
// holds what shows of the cell, no wider than the cells area and the picture's margin.
TEST(TreeListMouse, ANodeDragPictureOfAVeryWideColumnIsNoWiderThanTheCellsShown) {
  for (int width : {150, 2000000}) {
    SCOPED_TRACE(width);
    TMouseForm f;
    f.Columns[0]->SetWidth(width);
    f.Tree->SetFocusedColumn(0);
    TdxGridDrawInfo info;
    f.Tree->CalcDrawInfo(info);
    const RECT cells = info.CellsRect;
    const int y = f.Cell(f.Nodes[2], 0).y;
    f.Tree->SetDragMode(TDragMode::dmAutomatic);
    f.Send(WM_LBUTTONDOWN, POINT{60, y}, MK_LBUTTON);
    f.Send(WM_MOUSEMOVE, POINT{70, y}, MK_LBUTTON);
    f.Send(WM_MOUSEMOVE, POINT{80, y}, MK_LBUTTON);
    ASSERT_TRUE(f.Tree->Dragging());
    ASSERT_NE(nullptr, f.Tree->DragImageList());
    RECT cell = f.Tree->CellRect(f.Nodes[2], 0), shown{};
    ASSERT_TRUE(IntersectRect(&shown, &cell, &cells));
    EXPECT_LE(f.Tree->DragImageList()->Width(), cells.right - cells.left + 26);
    EXPECT_EQ(shown.right - shown.left + 26, f.Tree->DragImageList()->Width()) << "what shows of the cell";
    f.Press(VK_ESCAPE);
    f.Send(WM_LBUTTONUP, POINT{80, y});
  }
}

TEST(TreeListMouse, DrawingTheArrowsTwiceLeavesTheScreenAsItWas) {
  TVK_REQUIRE_SCREEN();
  TMouseForm f;
  UpdateWindow(f.Form->Handle());
  HDC screen = GetDC(nullptr);
  ASSERT_NE(nullptr, screen);
  const POINT at = f.Tree->ClientToScreen(POINT{40, 40});
  auto grab = [&] {
    std::vector<COLORREF> pixels;
    for (int y = 0; y < 36; ++y)
      for (int x = 0; x < 11; ++x) pixels.push_back(GetPixel(screen, at.x + x, at.y + y));
    return pixels;
  };
  const std::vector<COLORREF> before = grab();
  f.Tree->SetArrowsPos(at);
  f.Tree->DrawArrows(false);
  EXPECT_TRUE(f.Tree->ArrowsShown());
  EXPECT_EQ(RGB(0, 255, 0), GetPixel(screen, at.x + 5, at.y + 4)) << "the downward arrow's fill";
  f.Tree->DrawArrows(false);
  EXPECT_FALSE(f.Tree->ArrowsShown());
  EXPECT_EQ(before, grab());
  ReleaseDC(nullptr, screen);
}

TEST(TreeListMouse, DraggingBelowTheRowsMovesTheFocusByTheSelectionTimer) {
  TMouseForm f(30);
  f.Tree->SetOptions(f.Tree->Options() & ~OptionBit(aoEditing));
  f.Tree->SetOptionsEx(f.Tree->OptionsEx() | OptionBit(aoMouseScroll));
  f.Send(WM_LBUTTONDOWN, f.Cell(f.Nodes[0], 0), MK_LBUTTON);
  f.Send(WM_MOUSEMOVE, POINT{50, 260}, MK_LBUTTON);
  const int last = f.Tree->TopIndex() + f.Tree->RowCount() - 1;
  EXPECT_EQ(last, f.Tree->FocusedNumber()) << "the last row in view";
  EXPECT_NE(-1, TreeListUnitState().VertScrollTimerId);
  MouseSelectScrollTimer(f.Tree->Handle(), WM_TIMER, kAutoScrollTimer, 0);
  EXPECT_EQ(last + 1, f.Tree->FocusedNumber());
  f.Send(WM_MOUSEMOVE, f.Cell(f.Tree->FocusedNode(), 0), MK_LBUTTON);
  EXPECT_EQ(-1, TreeListUnitState().VertScrollTimerId) << "back in the rows the timer stops";
  f.Send(WM_LBUTTONUP, f.Cell(f.Tree->FocusedNode(), 0));
}

// ---- hot tracking

TEST(TreeListMouse, HotTrackingFiresOncePerCellAndTooltipsShowOnlyCutText) {
  TMouseForm f;
  f.Tree->SetOptionsEx(f.Tree->OptionsEx() | OptionBit(aoHotTrack));
  f.Tree->SetOptions(f.Tree->Options() | OptionBit(aoShowTooltips));
  f.Nodes[1]->SetString(1, L"a text far too long for a cell of a hundred pixels");
  std::vector<std::pair<TdxTreeListNode*, int>> tracked;
  f.Tree->OnHotTrackNode = [&](TObject*, const TCustomdxTreeList::TdxTreeListHotTrackInfo& info, TCursor&) {
    tracked.emplace_back(info.Node, info.Column);
  };
  const POINT a = f.Cell(f.Nodes[0], 0);
  f.Send(WM_MOUSEMOVE, a);
  f.Send(WM_MOUSEMOVE, POINT{a.x + 2, a.y});
  f.Send(WM_MOUSEMOVE, f.Cell(f.Nodes[0], 1));
  ASSERT_EQ(2u, tracked.size());
  EXPECT_EQ(std::make_pair(f.Nodes[0], 0), tracked[0]);
  EXPECT_EQ(std::make_pair(f.Nodes[0], 1), tracked[1]);
  EXPECT_TRUE(f.Tree->IsHotTrackedCell(f.Nodes[0], 1));
  EXPECT_EQ(nullptr, f.Tree->TooltipWindow()) << "the text fits";
  f.Send(WM_MOUSEMOVE, f.Cell(f.Nodes[1], 1));
  EXPECT_NE(nullptr, f.Tree->TooltipWindow()) << "cut text";
  // The header's right 15 pixels are its drop-down part.
  const TdxGridHeaderDrawInfo h = f.Header(0);
  const int hy = (h.HeaderRect.top + h.HeaderRect.bottom) / 2;
  f.Send(WM_MOUSEMOVE, POINT{h.HeaderRect.right - 10, hy});
  EXPECT_EQ(hhtDropDownButton, f.Tree->HotTrackInfo().HeaderHotTrack);
  f.Send(WM_MOUSEMOVE, POINT{h.HeaderRect.left + 20, hy});
  EXPECT_EQ(hhtBody, f.Tree->HotTrackInfo().HeaderHotTrack);
  EXPECT_EQ(nullptr, f.Tree->HotTrackInfo().Node);
  f.Send(WM_MOUSEMOVE, POINT{400, 50});  // over the panel beside the list
  EXPECT_EQ(-1, f.Tree->HotTrackInfo().Column);
  EXPECT_EQ(nullptr, f.Tree->TooltipWindow());
}

// A tooltip's or the hot-track question's handler that frees the node under the pointer: no
// handler after it hears of the freed node, and the hot-track record does not keep it.
TEST(TreeListMouse, AHandlerFreeingTheHoveredNodeLeavesItOutOfHotTracking) {
  for (const bool inTooltip : {true, false}) {
    SCOPED_TRACE(inTooltip ? "freed by the tooltip's handler" : "freed by the hot-track question");
    TMouseForm f;
    f.Tree->SetOptionsEx(f.Tree->OptionsEx() | OptionBit(aoHotTrack));
    f.Tree->SetOptions(f.Tree->Options() | OptionBit(aoShowTooltips));
    TdxTreeListNode* const victim = f.Nodes[2];
    const POINT at = f.Cell(victim, 1);
    std::set<const void*> freed;
    int heard = 0;
    const auto free = [&](TdxTreeListNode* node) {
      if (node != victim || freed.count(node)) return;
      freed.insert(node);
      delete node;
    };
    f.Tree->OnGetTooltipInfo = [&](TObject*, TdxTreeListNode* node, int, RECT&, WideString&, bool&, bool&) {
      heard += int(freed.count(node));
      if (inTooltip) free(node);
    };
    f.Tree->OnGetIsHotTrackNode = [&](TObject*, int, int, TdxTreeListNode* node, bool&) {
      heard += int(freed.count(node));
      if (!inTooltip) free(node);
    };
    f.Tree->OnHotTrackNode = [&](TObject*, const TCustomdxTreeList::TdxTreeListHotTrackInfo& info, TCursor&) {
      heard += int(freed.count(info.Node));
    };
    f.Send(WM_MOUSEMOVE, at);
    ASSERT_EQ(1u, freed.size());
    EXPECT_EQ(0, heard);
    EXPECT_EQ(0u, freed.count(f.Tree->HotTrackInfo().Node));
    f.Send(WM_MOUSEMOVE, f.Cell(f.Nodes[0], 1));
    EXPECT_TRUE(f.Tree->IsHotTrackedCell(f.Nodes[0], 1)) << "the next cell is tracked";
    EXPECT_EQ(0, heard);
  }
}

TEST(TreeListMouse, NoApplicationHintShowsOverTheListsOwnTooltip) {
  hint_test::TestHintPauses pauses(30, 10);
  TMouseForm f;
  f.Tree->SetOptions(f.Tree->Options() | OptionBit(aoShowTooltips));
  f.Tree->SetHint(L"The list");
  f.Tree->SetShowHint(true);
  f.Nodes[1]->SetString(1, L"a text far too long for a cell of a hundred pixels");
  f.Send(WM_MOUSEMOVE, f.Cell(f.Nodes[0], 1));
  ASSERT_EQ(L"The list", hint_test::WaitForHint()) << "a cell whose text fits: the application's hint";
  f.Send(WM_MOUSEMOVE, f.Cell(f.Nodes[1], 1));
  ASSERT_NE(nullptr, f.Tree->TooltipWindow()) << "cut text";
  EXPECT_EQ(nullptr, ActiveHintWindow()) << "the tooltip took its place";
  f.Send(WM_MOUSEMOVE, POINT{f.Cell(f.Nodes[1], 1).x + 1, f.Cell(f.Nodes[1], 1).y});
  hint_test::PumpFor(200);
  EXPECT_EQ(nullptr, ActiveHintWindow());
}

TEST(TreeListMouse, AClickOnTheCellTooltipReachesTheListBeneath) {
  testsupport::TUserHand hand;
  TMouseForm f;
  f.Tree->SetOptions(f.Tree->Options() | OptionBit(aoShowTooltips));
  f.Nodes[1]->SetString(1, L"a text far too long for a cell of a hundred pixels");
  const POINT cell = f.Cell(f.Nodes[1], 1);
  hint_test::MoveMouseOnto(*f.Tree, cell);
  ASSERT_NE(nullptr, f.Tree->TooltipWindow()) << "cut text";
  RECT tip{};
  GetWindowRect(f.Tree->TooltipWindow()->Handle(), &tip);
  const POINT at = f.Tree->ClientToScreen(POINT{cell.x + 3, cell.y});
  ASSERT_TRUE(PtInRect(&tip, at)) << "the tooltip lies over the cell";
  testsupport::ClickAt(at);
  EXPECT_EQ(1, f.Downs) << "the press reached the list";
  EXPECT_EQ(f.Nodes[1], f.Tree->FocusedNode());
  EXPECT_EQ(1, f.Tree->FocusedColumn());
}

TEST(TreeListMouse, TheStatusHintKeepsTheApplicationsHintAway) {
  hint_test::TestHintPauses pauses(30, 10);
  TMouseForm f;
  f.Tree->SetHint(L"The list");
  f.Tree->SetShowHint(true);
  f.Tree->StatusPanel = true;
  f.Tree->LayoutChanged();
  RECT close{};
  f.Tree->GetStatusCloseButtonRect(close);
  ASSERT_LT(close.left, close.right) << "the fixture has a status area";
  hint_test::MoveMouseOnto(*f.Tree, POINT{close.left + 2, close.top + 2});
  ASSERT_EQ(L"The list", hint_test::WaitForHint()) << "the application's hint until the status hint's time";
  ASSERT_TRUE(hint_test::PumpUntil([&] { return f.Tree->StatusHintWindow() != nullptr; }, 3000));
  EXPECT_EQ(nullptr, ActiveHintWindow()) << "the status hint took its place";
  hint_test::MoveMouseOnto(*f.Tree, POINT{close.left + 3, close.top + 3});
  hint_test::PumpFor(300);
  EXPECT_EQ(nullptr, ActiveHintWindow()) << "and keeps it away while it shows";
  EXPECT_NE(nullptr, f.Tree->StatusHintWindow());
}

TEST(TreeListMouse, HotTrackingOffStillShowsTooltips) {
  TMouseForm f;
  f.Tree->SetOptions(f.Tree->Options() | OptionBit(aoShowTooltips));
  f.Nodes[1]->SetString(1, L"a text far too long for a cell of a hundred pixels");
  int tracked = 0;
  f.Tree->OnHotTrackNode = [&](TObject*, const TCustomdxTreeList::TdxTreeListHotTrackInfo&, TCursor&) { ++tracked; };
  bool asked = false;
  f.Tree->OnGetTooltipInfo = [&](TObject*, TdxTreeListNode*, int, RECT&, WideString&, bool& show, bool&) {
    asked = true;
    EXPECT_FALSE(show) << "the handler starts from false";
  };
  f.Send(WM_MOUSEMOVE, f.Cell(f.Nodes[1], 1));
  EXPECT_EQ(0, tracked);
  EXPECT_TRUE(asked);
  EXPECT_NE(nullptr, f.Tree->TooltipWindow());
}

TEST(TreeListMouse, AWheelTurnClosesTheTooltipBeforeReportingTheTurn) {
  TMouseForm f;
  f.Tree->SetOptions(f.Tree->Options() | OptionBit(aoShowTooltips));
  f.Nodes[1]->SetString(1, L"a text far too long for a cell of a hundred pixels");
  std::vector<std::pair<bool, int>> turns;
  bool tooltipAtEvent = true;
  f.Tree->OnMouseWheelScroll = [&](TObject*, bool up, int lines) {
    turns.emplace_back(up, lines);
    tooltipAtEvent = f.Tree->TooltipWindow() != nullptr;
  };
  const POINT cell = f.Cell(f.Nodes[1], 1);
  f.Send(WM_MOUSEMOVE, cell);
  ASSERT_NE(nullptr, f.Tree->TooltipWindow());
  testsupport::TurnWheel(-1);
  EXPECT_EQ(nullptr, f.Tree->TooltipWindow());
  EXPECT_FALSE(tooltipAtEvent) << "the tooltip is gone when the event fires";
  testsupport::TurnWheel(1);
  const int lines = Mouse().WheelScrollLines();
  EXPECT_EQ((std::vector<std::pair<bool, int>>{{false, lines}, {true, lines}}), turns);
}

// The system's "one screen at a time" setting: the event tells the rows a
// page holds, never a negative count.
TEST(TreeListMouse, AWheelTurnWithThePageSettingReportsThePagesRows) {
  struct TOverrideEnd {
    ~TOverrideEnd() { Mouse().WheelScrollLinesOverride.reset(); }
  } overrideEnd;
  Mouse().WheelScrollLinesOverride = static_cast<int>(WHEEL_PAGESCROLL);
  TMouseForm f;
  std::vector<std::pair<bool, int>> turns;
  f.Tree->OnMouseWheelScroll = [&](TObject*, bool up, int lines) { turns.emplace_back(up, lines); };
  f.Send(WM_MOUSEMOVE, f.Cell(f.Nodes[1], 1));
  testsupport::TurnWheel(-1);
  const int rows = std::max(1, f.Tree->VisibleRowCount());
  EXPECT_EQ((std::vector<std::pair<bool, int>>{{false, rows}}), turns);
}

// The pointer is the user's; the timers' ticks are sent by hand as their messages.
TEST(TreeListMouse, TheStatusCloseButtonHintShowsByTimer110AndHidesByTimer111) {
  TTreeWindow w(400, 200);
  w.AddBand({{100}});
  w->StatusPanel = true;
  w->StatusCloseButton = true;
  w->LayoutChanged();
  RECT close{};
  w->GetStatusCloseButtonRect(close);
  ASSERT_LT(close.left, close.right) << "the fixture has a status area";
  testsupport::TUserHand hand;
  w.Form->HandleNeeded();
  SetWindowPos(w.Form->Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  w.Form->Show();
  testsupport::MoveMouseTo(w->ClientToScreen(POINT{close.left + 2, close.top + 2}));
  EXPECT_TRUE(w->StatusHintTimersRunning());
  EXPECT_EQ(nullptr, w->StatusHintWindow());
  w->Perform(WM_TIMER, kShowStatusHintTimer, 0);
  EXPECT_NE(nullptr, w->StatusHintWindow());
  EXPECT_TRUE(w->StatusHintTimersRunning()) << "the hide timer runs";
  w->Perform(WM_TIMER, kHideStatusHintTimer, 0);
  EXPECT_EQ(nullptr, w->StatusHintWindow());
  EXPECT_FALSE(w->StatusHintTimersRunning());
}

// ---- the mouse-scroll mode

TEST(TreeListMouse, MouseScrollSpeedAndDirectionFollowTheDistanceFromTheStart) {
  struct TCase {
    POINT P;
    int Width;
    bool Horz, Vert;
    TMouseScrollDirection Direction;
    int Speed;
  };
  const TCase cases[] = {
      {{0, 40}, 32, true, true, TMouseScrollDirection::Down, 5},
      {{0, -40}, 32, true, true, TMouseScrollDirection::Up, 5},
      {{10, 10}, 32, true, true, TMouseScrollDirection::None, 0},
      {{-50, 20}, 32, true, true, TMouseScrollDirection::Left, 7},
      {{500, 0}, 32, true, true, TMouseScrollDirection::Right, 12},
      {{0, 40}, 29, true, true, TMouseScrollDirection::Down, 6},
      // Only a vertical bar: sideways movement is the neutral zone.
      {{300, 5}, 29, false, true, TMouseScrollDirection::None, 0},
      {{300, 30}, 29, false, true, TMouseScrollDirection::Down, 4},
      // Only a horizontal bar: every movement is sideways.
      {{5, 300}, 29, true, false, TMouseScrollDirection::None, 0},
  };
  for (const TCase& c : cases) {
    const TMouseScrollMotion m = MouseScrollMotion(POINT{0, 0}, c.P, c.Width, c.Horz, c.Vert);
    EXPECT_EQ(c.Direction, m.Direction) << c.P.x << "," << c.P.y;
    EXPECT_EQ(c.Speed, m.Speed) << c.P.x << "," << c.P.y;
  }
  EXPECT_TRUE(IsMouseScrollStep(8, 5));
  EXPECT_FALSE(IsMouseScrollStep(7, 5));
  EXPECT_TRUE(IsMouseScrollStep(1, 12)) << "every tick at speed 12";
  EXPECT_EQ(crdxTreeListVerScroll, MouseScrollCursor(TMouseScrollDirection::None, false, true));
  EXPECT_EQ(crdxTreeListFullScroll, MouseScrollCursor(TMouseScrollDirection::None, true, true));
  EXPECT_EQ(crdxTreeListDownScroll, MouseScrollCursor(TMouseScrollDirection::Down, false, true));
}

// Popup "STATIC" windows owned by the list: the mode's marker.
struct TMarkerSearch {
  HWND Owner;
  int Count = 0;
};

BOOL CALLBACK CountMarker(HWND wnd, LPARAM param) {
  auto* search = reinterpret_cast<TMarkerSearch*>(param);
  wchar_t name[16]{};
  GetClassNameW(wnd, name, 16);
  if (GetWindow(wnd, GW_OWNER) == search->Owner && std::wstring(name) == L"Static") ++search->Count;
  return TRUE;
}

int MarkerCount(HWND owner) {
  TMarkerSearch search{owner};
  EnumThreadWindows(GetCurrentThreadId(), &CountMarker, reinterpret_cast<LPARAM>(&search));
  return search.Count;
}

// Where the mode starts in the list, with the pointer moved there.
POINT PointerAtModeStart(TMouseForm& f) {
  const POINT start{150, 100};
  testsupport::MoveMouseTo(f.Tree->ClientToScreen(start));
  return start;
}

// The user's input is queued for the mode's loop; what the mode shows is read
// from a step posted to it and from its scrolling.
TEST(TreeListMouse, TheMouseScrollModeDropsKeysEndsOnEscapeOrAReleaseAwayAndGivesEverythingBack) {
  TMouseForm f(40);
  const HWND tree = f.Tree->Handle(), form = f.Form->Handle();
  const POINT start = PointerAtModeStart(f);
  ASSERT_TRUE(testsupport::TakeKeyboard(tree));
  int keys = 0;
  f.Tree->OnKeyDown = [&](TObject*, WORD&, TShiftState) { ++keys; };
  // What the mode shows while it runs, read from a step it dispatches.
  int markers = -1;
  TCursor cursor = crDefault;
  f.Tree->OnAppMessage = [&] {
    markers = MarkerCount(form);
    cursor = Screen().Cursor();
  };
  // A middle release without moving keeps the mode; other keys are dropped; Escape ends it.
  {
    testsupport::TInputLeftToLoop leftToMode;
    testsupport::MouseUp(testsupport::TInputButton::Middle);
    testsupport::PressKey('A');
    PostMessageW(tree, WM_APP, 0, 0);
    testsupport::PressKey(VK_ESCAPE);
    EXPECT_TRUE(f.Tree->MouseScroll());
  }
  testsupport::Settle();  // what the mode left, Escape's release
  EXPECT_EQ(0, keys);
  EXPECT_EQ(1, markers) << "the marker is owned by the list's form";
  EXPECT_EQ(crdxTreeListVerScroll, cursor) << "at rest, with the vertical bar alone";
  EXPECT_NE(tree, GetCapture());
  EXPECT_EQ(0, MarkerCount(form));
  EXPECT_EQ(crDefault, Screen().Cursor()) << "the cursor the mode found";
  EXPECT_EQ(29, f.Tree->MouseScrollMarkerSize().cx) << "the module's marker bitmap";
  // Moving away (from a step inside the mode, so that the mode starts where the pointer
  // was) scrolls; releasing the middle button then ends it, with the cursor of the
  // direction meanwhile.
  const POINT away = f.Tree->ClientToScreen(POINT{start.x, start.y + 60});
  f.Tree->OnAppMessage = [away] {
    testsupport::TInputLeftToLoop leftToMode;
    testsupport::MoveMouseTo(away);
  };
  cursor = crDefault;
  int scrolls = 0;
  f.Tree->OnChangeTopVisibleNode = [&](TObject*) {
    if (++scrolls != 1) return;
    cursor = Screen().Cursor();
    testsupport::TInputLeftToLoop leftToMode;
    testsupport::MouseUp(testsupport::TInputButton::Middle);
  };
  PostMessageW(tree, WM_APP, 0, 0);
  {
    testsupport::TInputLeftToLoop leftToMode;
    EXPECT_TRUE(f.Tree->MouseScroll());
  }
  f.Tree->OnChangeTopVisibleNode = nullptr;
  EXPECT_LE(1, scrolls);
  EXPECT_EQ(crdxTreeListDownScroll, cursor);
  EXPECT_EQ(crDefault, Screen().Cursor());
  EXPECT_NE(tree, GetCapture());
  // A quit request ends the mode and stays for the outer loop.
  PostQuitMessage(7);
  f.Tree->MouseScroll();
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(7u, msg.wParam);
  EXPECT_EQ(0, MarkerCount(form));
}

// The user's middle press starts the mode; a step posted as the press arrives runs inside
// it, reads what the mode shows and queues the move and the release for its loop.
TEST(TreeListMouse, APressOfTheMiddleButtonRunsTheModeUntilItsReleaseAway) {
  TMouseForm f(40);
  const HWND tree = f.Tree->Handle(), form = f.Form->Handle();
  const POINT start = PointerAtModeStart(f);
  const POINT screen = f.Tree->ClientToScreen(start);
  // Inside the mode the mouse goes 60 pixels down and the middle button comes up there.
  int markers = -1;
  HWND capture = nullptr;
  f.Tree->OnMiddlePress = [tree] { PostMessageW(tree, WM_APP, 0, 0); };
  f.Tree->OnAppMessage = [&] {
    markers = MarkerCount(form);
    capture = GetCapture();
    testsupport::TInputLeftToLoop leftToMode;
    testsupport::MoveMouseTo(POINT{screen.x, screen.y + 60});
    testsupport::MouseUp(testsupport::TInputButton::Middle);
  };
  testsupport::MouseDown(testsupport::TInputButton::Middle);
  testsupport::Settle();
  EXPECT_EQ(1, markers) << "the mode ran";
  EXPECT_EQ(tree, capture);
  EXPECT_EQ(nullptr, GetCapture());
  EXPECT_EQ(0, MarkerCount(form));
  EXPECT_EQ(crDefault, Screen().Cursor());
  EXPECT_EQ(tsNormal, f.Tree->State());
}

// Counts the thread's shown static windows (the marker's class) into *Count.
BOOL CALLBACK CountShownStatic(HWND wnd, LPARAM count) {
  wchar_t name[16]{};
  GetClassNameW(wnd, name, 16);
  if (std::wstring(name) == L"Static" && IsWindowVisible(wnd)) ++*reinterpret_cast<int*>(count);
  return TRUE;
}

// The user's middle press starts the mode; the program's close request is posted as the
// press arrives, so that the mode's loop dispatches it.
TEST(TreeListMouse, AFormFreedDuringTheMouseScrollModeEndsItWithEverythingGivenBack) {
  testsupport::TUserHand hand;
  // A shown form that frees itself when closed, holding a list of 60 rows.
  TForm* form = CreateComponent<TForm>(nullptr, kCreateNew);
  form->SetBounds(100, 100, 420, 320);
  auto* list = CreateComponent<TMouseTree>(form);
  list->SetParent(form);
  list->SetBounds(0, 0, 300, 200);
  list->CreateColumn(ComponentClassOf<TdxTreeListColumn>());
  for (int i = 0; i < 60; ++i) list->Add()->SetString(0, L"n" + std::to_wstring(i));
  form->Show();
  list->SetFocus();
  Screen().SetCursor(crDefault);
  const HWND formWnd = form->Handle(), listWnd = list->Handle();
  const POINT start{150, 100};
  testsupport::MoveMouseTo(list->ClientToScreen(start));
  // The press starts the mode; the close the mode then dispatches frees the form and its list.
  int markers = -1;
  HWND capture = nullptr;
  form->OnClose = [&](TObject*, TCloseAction& action) {
    markers = MarkerCount(formWnd);
    capture = GetCapture();
    action = TCloseAction::caFree;
  };
  list->OnMiddlePress = [formWnd] { PostMessageW(formWnd, WM_CLOSE, 0, 0); };
  testsupport::MouseDown(testsupport::TInputButton::Middle);
  testsupport::PumpFor(1000);
  EXPECT_EQ(1, markers) << "the form closed while the mode ran";
  EXPECT_EQ(listWnd, capture);
  EXPECT_FALSE(IsWindow(formWnd));
  EXPECT_EQ(nullptr, GetCapture());
  EXPECT_EQ(0, MarkerCount(formWnd));
  int statics = 0;
  EnumThreadWindows(GetCurrentThreadId(), &CountShownStatic, reinterpret_cast<LPARAM>(&statics));
  EXPECT_EQ(0, statics) << "no marker left on the screen";
  EXPECT_EQ(crDefault, Screen().Cursor()) << "the cursor before the press";
}

// The move and the click are the user's, queued for the mode's loop.
TEST(TreeListMouse, TheMouseScrollModeScrollsOnItsTicksWhileTheCursorIsAway) {
  TMouseForm f(40);
  const HWND tree = f.Tree->Handle();
  const POINT start = PointerAtModeStart(f);
  const POINT screen = f.Tree->ClientToScreen(start);
  // Inside the mode the mouse goes 80 pixels down; the mode's own ticks scroll;
  // a click after the second scroll step ends the mode.
  const POINT away{screen.x, screen.y + 80};
  f.Tree->OnAppMessage = [away] {
    testsupport::TInputLeftToLoop leftToMode;
    testsupport::MoveMouseTo(away);
  };
  PostMessageW(tree, WM_APP, 0, 0);
  std::vector<int> tops;
  f.Tree->OnChangeTopVisibleNode = [&](TObject*) {
    tops.push_back(f.Tree->TopIndex());
    if (tops.size() != 2) return;
    testsupport::TInputLeftToLoop leftToMode;
    testsupport::Click();
  };
  {
    testsupport::TInputLeftToLoop leftToMode;
    f.Tree->MouseScroll();
  }
  f.Tree->OnChangeTopVisibleNode = nullptr;  // the list outlives the record
  EXPECT_EQ((std::vector<int>{1, 2}), tops) << "one row down a step";
  EXPECT_NE(tree, GetCapture());
  EXPECT_EQ(0, MarkerCount(f.Form->Handle()));
}


// ---- band and header moves with their events

// The list with three shown bands B0, B1, B2 of one 80-pixel column each.
struct TMovingBandsForm : TMouseForm {
  TdxTreeListColumn* Third;
  TMovingBandsForm() {
    Third = Tree->CreateColumn(ComponentClassOf<TdxTreeListColumn>());
    Tree->Bands().Add();
    Tree->Bands().Add();
    TdxTreeListColumn* columns[] = {Columns[0], Columns[1], Third};
    for (int i = 0; i < 3; ++i) {
      Tree->Bands().GetItem(i)->SetCaption(L"B" + std::to_wstring(i));
      Tree->Bands().GetItem(i)->SetWidth(80);
      columns[i]->SetBandIndex(i);
      columns[i]->SetWidth(80);
    }
    Tree->SetShowBands(true);
  }
  RECT BandRect(int visible) {
    TdxGridDrawInfo info;
    Tree->CalcDrawInfo(info);
    return info.BandsInfo.at(std::size_t(visible)).BandRect;
  }
  POINT BandCentre(int visible) {
    const RECT r = BandRect(visible);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  std::wstring Order() {
    std::wstring order;
    for (int i = 0; i < Tree->Bands().Count(); ++i) order += Tree->Bands().GetItem(i)->Caption();
    return order;
  }
  // Presses the band, moves it past the threshold and releases it at Drop.
  void MoveBand(int visible, POINT drop) {
    const POINT from = BandCentre(visible);
    Send(WM_LBUTTONDOWN, from, MK_LBUTTON);
    Send(WM_MOUSEMOVE, POINT{from.x + 8, from.y}, MK_LBUTTON);
    ASSERT_EQ(tsBandDragging, Tree->State());
    Send(WM_MOUSEMOVE, drop, MK_LBUTTON);
    Send(WM_LBUTTONUP, drop);
  }
};

TEST(TreeListMouse, ABandDropFollowsTheBeforeAndAfterRulesAndStopsAtFixedBands) {
  struct TCase {
    const char* Name;
    int Band;
    int Over;     // visible band dropped on, -1 right of the last band, -2 below the panel
    bool Before;  // the left half
    bool FixLeft;
    int Target;
    const wchar_t* Order;
  };
  const TCase cases[] = {
      {"the left half of its own right neighbour", 0, 1, true, false, -2, L"B0B1B2"},
      {"the right half of its right neighbour", 0, 1, false, false, 1, L"B1B0B2"},
      {"right of the last band", 0, -1, false, false, 2, L"B1B2B0"},
      {"before a band of lower index", 2, 1, true, false, 1, L"B0B2B1"},
      {"before the left fixed band", 2, 0, true, true, -2, L"B0B1B2"},
      {"below the panel: hidden only with customizing", 1, -2, false, false, -1, L"B0B1B2"},
  };
  for (const TCase& c : cases) {
    TMovingBandsForm f;
    if (c.FixLeft) f.Tree->Bands().GetItem(0)->SetFixed(bfLeft);
    std::vector<int> targets;
    f.Tree->OnDragEndBand = [&](TObject*, TdxTreeListBand*, POINT, int, int, int& target, bool&) {
      targets.push_back(target);
    };
    const RECT over = c.Over >= 0 ? f.BandRect(c.Over) : f.BandRect(2);
    const int y = (over.top + over.bottom) / 2;
    const POINT drop = c.Over == -2   ? POINT{over.left + 10, 150}
                       : c.Over == -1 ? POINT{over.right + 20, y}
                       : c.Before     ? POINT{over.left + 5, y}
                                      : POINT{over.right - 5, y};
    f.MoveBand(c.Band, drop);
    EXPECT_EQ(tsNormal, f.Tree->State()) << c.Name;
    EXPECT_EQ(std::vector<int>{c.Target}, targets) << c.Name;
    EXPECT_EQ(c.Order, f.Order()) << c.Name;
    EXPECT_EQ(3, f.Tree->Bands().VisibleCount()) << c.Name;
  }
}

TEST(TreeListMouse, ABandMoveReportsItsStartStepsAndDropAndAHandlerMayRefuseOrRetarget) {
  struct TCase {
    const char* Name;
    bool Refuse;
    int Retarget;  // -1: the target stays
    const wchar_t* Order;
  };
  const TCase cases[] = {
      {"as dropped", false, -1, L"B1B0B2"},
      {"refused", true, -1, L"B0B1B2"},
      {"retargeted to the end", false, 2, L"B1B2B0"},
  };
  for (const TCase& c : cases) {
    TMovingBandsForm f;
    std::vector<TdxTreeListBand*> started;
    std::vector<POINT> overs;
    f.Tree->OnStartBandDragging = [&](TObject*, TdxTreeListBand* band) { started.push_back(band); };
    f.Tree->OnDragOverBand = [&](TObject*, TdxTreeListBand* band, POINT p, bool& accept) {
      EXPECT_EQ(f.Tree->Bands().GetItem(0), band);
      overs.push_back(p);
      if (p.y > 120) accept = true;  // a handler may accept outside the panel too
    };
    int ends = 0;
    f.Tree->OnDragEndBand = [&](TObject*, TdxTreeListBand* band, POINT p, int absolute, int visible, int& target,
                                bool& accept) {
      ++ends;
      EXPECT_EQ(f.Tree->Bands().GetItem(0), band);
      EXPECT_EQ(0, absolute);
      EXPECT_EQ(0, visible);
      EXPECT_EQ(1, target);
      EXPECT_EQ(f.BandRect(1).right - 5, p.x);
      if (c.Refuse) accept = false;
      if (c.Retarget >= 0) target = c.Retarget;
    };
    const POINT from = f.BandCentre(0);
    f.Send(WM_LBUTTONDOWN, from, MK_LBUTTON);
    f.Send(WM_MOUSEMOVE, POINT{from.x + 3, from.y}, MK_LBUTTON);
    EXPECT_TRUE(started.empty()) << "not past 5 pixels";
    f.Send(WM_MOUSEMOVE, POINT{from.x + 8, from.y}, MK_LBUTTON);
    ASSERT_EQ(1u, started.size());
    EXPECT_EQ(f.Tree->Bands().GetItem(0), started[0]);
    f.Send(WM_MOUSEMOVE, POINT{from.x, 150}, MK_LBUTTON);
    EXPECT_EQ(f.Tree->Cursor(), f.Tree->MoveCursor()) << "the handler accepted below the panel";
    EXPECT_EQ(150, overs.back().y) << "client coordinates";
    const RECT b1 = f.BandRect(1);
    const POINT drop{b1.right - 5, from.y};
    f.Send(WM_MOUSEMOVE, drop, MK_LBUTTON);
    f.Send(WM_LBUTTONUP, drop);
    EXPECT_EQ(1, ends) << c.Name;
    EXPECT_EQ(c.Order, f.Order()) << c.Name;
  }
}

TEST(TreeListMouse, AHeaderMoveReportsItsEventsAndColumnMovesOnlyInTheOneBandLayout) {
  for (bool twoBands : {false, true}) {
    TMouseForm f;
    f.Tree->SetOptions(f.Tree->Options() | OptionBit(aoExtCustomizing));
    if (twoBands) {
      f.Tree->Bands().Add();
      f.Columns[1]->SetBandIndex(1);
      f.Tree->SetShowBands(true);
    }
    std::vector<TdxTreeListColumn*> started;
    int overs = 0;
    std::vector<std::pair<int, int>> moved;
    std::vector<TdxHeaderPosInfo> ends;
    f.Tree->OnStartHeaderDragging = [&](TObject*, TdxTreeListColumn* c) { started.push_back(c); };
    f.Tree->OnDragOverHeader = [&](TObject*, TdxTreeListColumn* c, POINT, bool& accept) {
      EXPECT_EQ(f.Columns[0], c);
      ++overs;
      accept = false;  // the remove cursor everywhere
    };
    f.Tree->OnDragEndHeader = [&](TObject*, TdxTreeListColumn* c, POINT, TdxHeaderPosInfo& pos, bool&) {
      EXPECT_EQ(f.Columns[0], c);
      ends.push_back(pos);
    };
    f.Tree->OnColumnMoved = [&](TObject*, int from, int to) { moved.emplace_back(from, to); };
    int endDrags = 0;
    f.Tree->OnEndDragColumn = [&](TObject*, int, int, TdxTreeListColumn* c, int& position) {
      EXPECT_EQ(f.Columns[0], c);
      ++endDrags;
      EXPECT_EQ(2, position) << "after the second header";
    };
    const TdxGridHeaderDrawInfo a = f.Header(0), b = f.Header(1);
    const POINT pa{(a.HeaderRect.left + a.HeaderRect.right) / 2, (a.HeaderRect.top + a.HeaderRect.bottom) / 2};
    const POINT after{b.HeaderRect.right - 10, (b.HeaderRect.top + b.HeaderRect.bottom) / 2};
    f.Send(WM_LBUTTONDOWN, pa, MK_LBUTTON);
    f.Send(WM_MOUSEMOVE, POINT{pa.x + 20, pa.y}, MK_LBUTTON);
    ASSERT_EQ(1u, started.size());
    EXPECT_EQ(f.Columns[0], started[0]);
    f.Send(WM_MOUSEMOVE, after, MK_LBUTTON);
    EXPECT_EQ(1, overs) << "the move after the start";
    EXPECT_EQ(crdxTreeListDeleteCursor, f.Tree->MoveCursor()) << "refused by the handler";
    f.Send(WM_LBUTTONUP, after);
    ASSERT_EQ(1u, ends.size());
    EXPECT_EQ(-3, ends[0].Kind);
    EXPECT_EQ(twoBands ? 1 : 0, ends[0].Band);
    if (twoBands) {
      EXPECT_TRUE(moved.empty()) << "two bands: no column-moved report";
      EXPECT_EQ(0, endDrags);
      EXPECT_EQ(1, f.Columns[0]->BandIndex()) << "moved into the other band";
    } else {
      EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 2}}), moved);
      EXPECT_EQ(1, endDrags);
      EXPECT_EQ(1, f.Columns[0]->ColIndex());
    }
  }
}

TEST(TreeListMouse, HeaderDropHandlersMayRefuseOrChangeTheNewPlace) {
  struct TCase {
    const char* Name;
    bool Refuse;
    int Place;     // OnDragEndHeader's new column place, -1 unchanged
    int Position;  // OnEndDragColumn's new position, -1 unchanged
    int ColIndex;  // of the moved column afterwards
    int Moves;     // OnColumnMoved reports
    int Reported;  // the position OnEndDragColumn is given (an insertion place)
  };
  const TCase cases[] = {
      {"as dropped (after the last header)", false, -1, -1, 2, 1, 3},
      {"refused: no move, the drag ends where it began", true, -1, -1, 0, 0, 0},
      {"refused: a position given at the end moves nothing", true, -1, 1, 0, 0, 0},
      {"placed by OnDragEndHeader", false, 1, -1, 1, 1, 1},
      {"placed by OnEndDragColumn", false, -1, 1, 1, 1, 3},
  };
  for (const TCase& c : cases) {
    TMouseForm f;
    TdxTreeListColumn* third = f.Tree->CreateColumn(ComponentClassOf<TdxTreeListColumn>());
    third->SetWidth(80);
    f.Columns[0]->SetWidth(80);
    f.Columns[1]->SetWidth(80);
    int moves = 0;
    f.Tree->OnDragEndHeader = [&](TObject*, TdxTreeListColumn*, POINT, TdxHeaderPosInfo& pos, bool& accept) {
      if (c.Refuse) accept = false;
      if (c.Place >= 0) pos.Col = c.Place;
    };
    f.Tree->OnColumnMoved = [&](TObject*, int, int to) {
      ++moves;
      if (c.Place >= 0) {
        EXPECT_EQ(c.Place, to) << "the place the handler gave";
      }
    };
    std::vector<int> reported;
    f.Tree->OnEndDragColumn = [&](TObject*, int, int, TdxTreeListColumn*, int& position) {
      reported.push_back(position);
      if (c.Position >= 0) position = c.Position;
    };
    const TdxGridHeaderDrawInfo a = f.Header(0), last = f.Header(2);
    const POINT pa{(a.HeaderRect.left + a.HeaderRect.right) / 2, (a.HeaderRect.top + a.HeaderRect.bottom) / 2};
    const POINT drop{last.HeaderRect.right - 10, pa.y};
    f.Send(WM_LBUTTONDOWN, pa, MK_LBUTTON);
    f.Send(WM_MOUSEMOVE, POINT{pa.x + 20, pa.y}, MK_LBUTTON);
    f.Send(WM_MOUSEMOVE, drop, MK_LBUTTON);
    f.Send(WM_LBUTTONUP, drop);
    EXPECT_EQ(c.ColIndex, f.Columns[0]->ColIndex()) << c.Name;
    EXPECT_EQ(c.Moves, moves) << c.Name;
    EXPECT_EQ(std::vector<int>{c.Reported}, reported) << c.Name;
  }
}

TEST(TreeListMouse, AMoveShowsTheCustomizingPageOfWhatMoves) {
  TMovingBandsForm f;
  f.Tree->ColumnsCustomizing();
  ASSERT_TRUE(f.Tree->IsCustomizing());
  auto* pages = dynamic_cast<TPageControl*>(f.Tree->CustomizingForm()->FindComponent(L"PageControl"));
  ASSERT_NE(nullptr, pages);
  pages->SetActivePageIndex(1);
  f.MoveBand(0, f.BandCentre(0));
  EXPECT_EQ(0, pages->ActivePageIndex()) << "a band move shows the bands";
  const TdxGridHeaderDrawInfo h = f.Header(1);
  const POINT p{(h.HeaderRect.left + h.HeaderRect.right) / 2, (h.HeaderRect.top + h.HeaderRect.bottom) / 2};
  f.Send(WM_LBUTTONDOWN, p, MK_LBUTTON);
  f.Send(WM_MOUSEMOVE, POINT{p.x + 8, p.y}, MK_LBUTTON);
  ASSERT_EQ(tsColumnDragging, f.Tree->State());
  EXPECT_EQ(pages->PageCount() - 1, pages->ActivePageIndex()) << "a header move shows the headers";
  f.Send(WM_LBUTTONUP, p);
  f.Tree->EndColumnsCustomizing();
}

TEST(TreeListMouse, ABandOrHeaderMoveHidesTheApplicationsHint) {
  hint_test::TestHintPauses pauses(30, 10);
  TMovingBandsForm f;
  f.Tree->SetHint(L"The list");
  f.Tree->SetShowHint(true);
  const TdxGridHeaderDrawInfo h = f.Header(1);
  const POINT header{(h.HeaderRect.left + h.HeaderRect.right) / 2, (h.HeaderRect.top + h.HeaderRect.bottom) / 2};
  struct Case {
    const char* Name;
    POINT From;
    TdxTreeListState Moving;
  };
  for (const Case& c : {Case{"band", f.BandCentre(0), tsBandDragging}, Case{"header", header, tsColumnDragging}}) {
    SCOPED_TRACE(c.Name);
    f.Send(WM_LBUTTONDOWN, c.From, MK_LBUTTON);
    // Resting with the button down, short of a move: the hint shows.
    f.Send(WM_MOUSEMOVE, POINT{c.From.x + 1, c.From.y}, MK_LBUTTON);
    ASSERT_EQ(L"The list", hint_test::WaitForHint());
    f.Send(WM_MOUSEMOVE, POINT{c.From.x + 8, c.From.y}, MK_LBUTTON);
    ASSERT_EQ(c.Moving, f.Tree->State());
    EXPECT_EQ(nullptr, ActiveHintWindow());
    f.Send(WM_LBUTTONUP, c.From);
  }
}

TEST(TreeListMouse, ABandMoveNearTheRightEdgeScrollsByTheHorizontalTimer) {
  TMovingBandsForm f;
  for (TdxTreeListColumn* c : {f.Columns[0], f.Columns[1], f.Third}) c->SetWidth(200);
  const RECT panel = f.BandRect(0);
  const POINT from = f.BandCentre(0);
  f.Send(WM_LBUTTONDOWN, from, MK_LBUTTON);
  f.Send(WM_MOUSEMOVE, POINT{from.x + 8, from.y}, MK_LBUTTON);
  ASSERT_EQ(tsBandDragging, f.Tree->State());
  TdxGridDrawInfo info;
  f.Tree->CalcDrawInfo(info);
  const int right = info.CellsRect.right;
  f.Send(WM_MOUSEMOVE, POINT{right - 5, from.y}, MK_LBUTTON);
  EXPECT_NE(-1, TreeListUnitState().HorzScrollTimerId) << "within 12 pixels of the right";
  EXPECT_FALSE(TreeListUnitState().ScrollLeft);
  HorzScrollTimer(f.Tree->Handle(), WM_TIMER, kAutoScrollTimer, 0);
  EXPECT_EQ(32, f.Tree->LeftCoord());
  f.Send(WM_MOUSEMOVE, POINT{panel.left + 5, from.y}, MK_LBUTTON);
  EXPECT_TRUE(TreeListUnitState().ScrollLeft);
  HorzScrollTimer(f.Tree->Handle(), WM_TIMER, kAutoScrollTimer, 0);
  EXPECT_EQ(0, f.Tree->LeftCoord());
  EXPECT_NE(-1, TreeListUnitState().HorzScrollTimerId);
  HorzScrollTimer(f.Tree->Handle(), WM_TIMER, kAutoScrollTimer, 0);
  EXPECT_EQ(0, f.Tree->LeftCoord());
  EXPECT_EQ(-1, TreeListUnitState().HorzScrollTimerId) << "at the left end the timer stops itself";
  f.Send(WM_MOUSEMOVE, from, MK_LBUTTON);
  EXPECT_EQ(-1, TreeListUnitState().HorzScrollTimerId) << "away from the edges the timer stops";
  f.Press(VK_ESCAPE);
  EXPECT_EQ(tsNormal, f.Tree->State()) << "Escape cancels the move";
  EXPECT_FALSE(f.Tree->ArrowsShown());
  f.Send(WM_LBUTTONUP, from);
  EXPECT_EQ(L"B0B1B2", f.Order());
}

// ---- sizing through messages

// The first point down the column at X whose hit is the kind (fails the test when none does).
POINT FindEdgeDown(TMouseForm& f, int x, TdxTreeListHitTest kind) {
  for (int y = 0; y < 200; ++y)
    if (f.Tree->GetHitInfo(POINT{x, y}).hitType == kind) return POINT{x, y};
  ADD_FAILURE() << "no such edge";
  return POINT{x, 0};
}

TEST(TreeListMouse, DraggingTheBandPanelEdgeAndARowEdgeSizesThroughMessages) {
  TMovingBandsForm f;
  f.Tree->SetOptionsEx(f.Tree->OptionsEx() | OptionBit(aoBandPanelSizing) | OptionBit(aoRowSizing));
  const POINT edge = FindEdgeDown(f, 40, htBandPanelEdge);
  f.Send(WM_LBUTTONDOWN, edge, MK_LBUTTON);
  EXPECT_EQ(tsBandPanelSizing, f.Tree->State());
  const int top = f.BandRect(0).top;
  const POINT down{edge.x, top + f.Tree->GetBandPanelHeight(2) + 2};
  f.Send(WM_MOUSEMOVE, down, MK_LBUTTON);
  EXPECT_EQ(top + f.Tree->GetBandPanelHeight(2), f.Tree->SizingPos()) << "snapped to whole rows";
  f.Send(WM_LBUTTONUP, down);
  EXPECT_EQ(tsNormal, f.Tree->State());
  EXPECT_EQ(2, f.Tree->BandRowCountValue());

  RECT row;
  f.Tree->GetNodeRowRect(f.Nodes[0], row);
  const int height = row.bottom - row.top;
  POINT rowEdge = FindEdgeDown(f, 40, htRowEdge);
  f.Send(WM_LBUTTONDOWN, rowEdge, MK_LBUTTON);
  EXPECT_EQ(tsRowSizing, f.Tree->State());
  f.Send(WM_MOUSEMOVE, POINT{rowEdge.x, row.top + 2}, MK_LBUTTON);
  int max = 0, min = 0;
  f.Tree->GetRowSizingLimits(f.Nodes[0], row.top + 2, max, min);
  EXPECT_EQ(min, f.Tree->SizingPos()) << "not above the smallest row";
  const POINT taller{rowEdge.x, row.top + 2 * height};
  f.Send(WM_MOUSEMOVE, taller, MK_LBUTTON);
  f.Send(WM_LBUTTONUP, taller);
  f.Tree->GetNodeRowRect(f.Nodes[0], row);
  EXPECT_NEAR(2 * height, row.bottom - row.top, 1) << "rows take the new height";
  EXPECT_TRUE(f.Tree->DefaultRowHeightStored());
}

// A still hand's click on a panel's bottom edge, anywhere on the edge, and its quick second
// click there, leave the panel's rows as they were: with no move between press and release
// the sizing line stays where it was pressed, unsnapped, and sizes nothing.
TEST(TreeListMouse, APanelEdgeClickedWithoutAMoveKeepsThePanelsRows) {
  struct TCase {
    const char* Name;
    TdxTreeListOptionEx Sizing;
    TdxTreeListHitTest Edge;
    void (TdxTreeList::*SetRows)(int);
    int (TdxTreeList::*Rows)() const;
  };
  const TCase cases[] = {
      {"band panel", aoBandPanelSizing, htBandPanelEdge, &TdxTreeList::SetBandRowCount,
       &TdxTreeList::BandRowCountValue},
      {"header panel", aoHeaderPanelSizing, htHeaderPanelEdge, &TdxTreeList::SetHeaderPanelRowCount,
       &TdxTreeList::HeaderPanelRowCountValue},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TMovingBandsForm f;
    f.Tree->SetOptionsEx(f.Tree->OptionsEx() | OptionBit(c.Sizing));
    (f.Tree->*c.SetRows)(2);
    ASSERT_EQ(2, (f.Tree->*c.Rows)());
    const POINT top = FindEdgeDown(f, 40, c.Edge);
    POINT bottom = top;
    while (f.Tree->GetHitInfo(POINT{bottom.x, bottom.y + 1}).hitType == c.Edge) ++bottom.y;
    // The pointer rests on the point before the press, which is one of its own.
    auto restOn = [&](POINT at) {
      testsupport::MoveMouseTo(f.Tree->ClientToScreen(at));
      testsupport::WaitOutDoubleClick();
    };
    for (const POINT at : {top, bottom}) {
      SCOPED_TRACE("clicked at " + std::to_string(at.y));
      restOn(at);
      testsupport::MouseDown();
      EXPECT_EQ(c.Sizing == aoBandPanelSizing ? tsBandPanelSizing : tsHeaderPanelSizing, f.Tree->State());
      testsupport::MouseUp();
      EXPECT_EQ(tsNormal, f.Tree->State());
      EXPECT_EQ(2, (f.Tree->*c.Rows)());
    }
    restOn(top);
    ASSERT_TRUE(testsupport::ClickTwiceQuicklyAt(f.Tree->ClientToScreen(top)));
    EXPECT_EQ(2, (f.Tree->*c.Rows)()) << "after a double click";
  }
}

TEST(TreeListMouse, ARowSizedByTheMouseGoesThroughTheCallersRowHeightRule) {
  TMouseForm f;
  f.Tree->RowHeightStep = 8;
  f.Tree->SetOptionsEx(f.Tree->OptionsEx() | OptionBit(aoRowSizing));
  RECT row;
  f.Tree->GetNodeRowRect(f.Nodes[0], row);
  const POINT edge = FindEdgeDown(f, 40, htRowEdge);
  const POINT taller{edge.x, edge.y + 13};
  f.Send(WM_LBUTTONDOWN, edge, MK_LBUTTON);
  f.Send(WM_MOUSEMOVE, taller, MK_LBUTTON);
  f.Send(WM_LBUTTONUP, taller);
  EXPECT_EQ(0, f.Tree->DefaultRowHeight() % 8) << f.Tree->DefaultRowHeight();
  EXPECT_GT(f.Tree->DefaultRowHeight(), int(row.bottom - row.top) - 8);
}

TEST(TreeListMouse, ACallersOwnNodeDragPictureIsTheOneDragged) {
  TMouseForm f;
  f.Tree->OwnDragPictureSize = 10;
  f.DragNode(f.Nodes[2], f.Cell(f.Nodes[0], 1));
  ASSERT_TRUE(f.Tree->Dragging());
  ASSERT_NE(nullptr, f.Tree->DragImageList());
  EXPECT_EQ(10, f.Tree->DragImageList()->Width());
  EXPECT_EQ(1, f.Tree->DragImageList()->Count());
  f.Press(VK_ESCAPE);
}

// ---- deleted nodes and outside drags

TEST(TreeListMouse, ADeletedNodeLeavesNoMouseRecordBehind) {
  {
  TMouseForm f;
  f.Tree->SetOptionsEx(f.Tree->OptionsEx() | OptionBit(aoHotTrack));
  f.Tree->SetOptions(f.Tree->Options() | OptionBit(aoShowTooltips));
  TdxTreeListNode* victim = f.Nodes[2];
  victim->SetString(1, L"a text far too long for a cell of a hundred pixels");
  const POINT cell = f.Cell(victim, 1);
  f.Send(WM_MOUSEMOVE, cell);
  f.Send(WM_LBUTTONDOWN, cell, MK_LBUTTON);
  f.Send(WM_MOUSEMOVE, POINT{cell.x + 1, cell.y}, MK_LBUTTON);
  ASSERT_EQ(victim, f.Tree->HotTrackInfo().Node);
  ASSERT_EQ(victim, f.Tree->PressHitInfo().Node);
  ASSERT_EQ(victim, f.Tree->TooltipNode());
  delete victim;
  EXPECT_EQ(nullptr, f.Tree->HotTrackInfo().Node);
  EXPECT_EQ(nullptr, f.Tree->PressHitInfo().Node);
  EXPECT_EQ(nullptr, f.Tree->TooltipNode());
  f.Send(WM_MOUSEMOVE, f.Cell(f.Nodes[0], 0), MK_LBUTTON);
  f.Send(WM_LBUTTONUP, f.Cell(f.Nodes[0], 0));
  EXPECT_EQ(tsNormal, f.Tree->State());
  }
  // The node waiting to open under an outside drag.
  TOutsideDrag d;
  d.F.Tree->OnDragOver = [](TObject*, TObject*, int, int, TDragState, bool& accept) { accept = true; };
  d.Begin();
  d.MoveTo(d.F.Find(d.F.Nodes[1], htButton));
  ASSERT_EQ(d.F.Nodes[1], d.F.Tree->DragExpandNode());
  delete d.F.Nodes[1];
  EXPECT_EQ(nullptr, d.F.Tree->DragExpandNode());
  d.F.Tree->Perform(WM_TIMER, kDragExpandTimer, 0);
  d.F.Panel->EndDrag(false);
}

TEST(TreeListMouse, AnOutsideDragScrollsByBothTimers) {
  TOutsideDrag d;
  TMouseForm& f = d.F;
  for (int i = 4; i < 30; ++i) f.Tree->Add()->SetString(0, L"n" + std::to_wstring(i));
  f.Columns[0]->SetWidth(300);
  f.Columns[1]->SetWidth(300);
  f.Tree->OnDragOver = [](TObject*, TObject*, int, int, TDragState, bool& accept) { accept = true; };
  f.Tree->SetTopIndex(5);
  f.Tree->SetLeftCoord(64);
  d.Begin();
  d.MoveTo(f.Cell(f.Tree->TopVisibleNode(), 0));
  ASSERT_NE(nullptr, f.Tree->DragTargetObject());
  EXPECT_NE(-1, TreeListUnitState().VertScrollTimerId) << "over the top row";
  EXPECT_TRUE(TreeListUnitState().ScrollUp);
  const int focused = f.Tree->FocusedNumber();
  VertScrollTimer(f.Tree->Handle(), WM_TIMER, kAutoScrollTimer, 0);
  EXPECT_EQ(focused - 1, f.Tree->FocusedNumber()) << "one row up";
  // Over the header the focus stays, and so does the scrolled column.
  f.Tree->SetLeftCoord(64);
  TdxGridDrawInfo info;
  f.Tree->CalcDrawInfo(info);
  d.MoveTo(POINT{info.CellsRect.left + 4, (info.HeaderRect.top + info.HeaderRect.bottom) / 2});
  EXPECT_NE(-1, TreeListUnitState().HorzScrollTimerId) << "within 12 pixels of the left";
  EXPECT_TRUE(TreeListUnitState().ScrollLeft);
  HorzScrollTimer(f.Tree->Handle(), WM_TIMER, kAutoScrollTimer, 0);
  EXPECT_EQ(32, f.Tree->LeftCoord());
  f.Panel->EndDrag(false);
  HorzScrollTimer(f.Tree->Handle(), WM_TIMER, kAutoScrollTimer, 0);
  EXPECT_EQ(32, f.Tree->LeftCoord()) << "the drag is over: the timer stops itself";
  EXPECT_EQ(-1, TreeListUnitState().HorzScrollTimerId);
}

// A drag source whose drag object, the library's own, lives on guarded pages as well.
class TGuardedDragSource : public TDropPanel {
public:
  using TDropPanel::TDropPanel;

protected:
  TDragControlObjectClass GetDragObjectClass() override {
    return &MakeDragObject<testsupport::TGuarded<TDragControlObject>>;
  }
};

// The user drags a control onto the list's top row, where the list would scroll up; there the
// program's OnDragOver frees the drag's source (the library's drag object goes with it) or ends
// its drag. The list lets that drag go as a leave would: it touches nothing freed, stops
// scrolling, and tracks the user's next drag again.
TEST(TreeListMouse, AnOutsideDragWhoseSourceOnDragOverFreesOrEndsLeavesTheListStillAndTouchesNothing) {
  for (const bool freeSource : {true, false}) {
    SCOPED_TRACE(freeSource ? "source freed" : "drag ended");
    testsupport::TFreedObjectWatch watch;
    TMouseForm f;
    for (int i = 4; i < 30; ++i) f.Tree->Add()->SetString(0, L"n" + std::to_wstring(i));
    f.Tree->SetTopIndex(5);
    auto* source = new testsupport::TGuarded<TGuardedDragSource>(f.Form.get());
    source->SetParent(f.Form.get());
    source->SetBounds(350, 150, 60, 60);
    source->SetDragMode(TDragMode::dmAutomatic);
    bool armed = false;
    f.Tree->OnDragOver = [&](TObject*, TObject*, int, int, TDragState state, bool& accept) {
      accept = true;
      if (!armed || state != TDragState::dsDragMove) return;
      armed = false;
      if (freeSource)
        delete source;
      else
        source->EndDrag(false);
    };
    TdxTreeListNode* top = f.Tree->TopVisibleNode();
    ASSERT_NE(nullptr, top);
    testsupport::MoveMouseTo(source->ClientToScreen(POINT{5, 5}));
    testsupport::MouseDown();
    testsupport::MoveMouseTo(f.Tree->ClientToScreen(f.Cell(top->GetNext()->GetNext(), 1)));
    ASSERT_NE(nullptr, f.Tree->DragTargetObject()) << "the drag is over the list";
    armed = true;
    testsupport::MoveMouseTo(f.Tree->ClientToScreen(f.Cell(top, 1)));
    ASSERT_FALSE(armed) << "the handler ran";
    EXPECT_EQ(nullptr, DragObject());
    EXPECT_EQ(nullptr, f.Tree->DragTargetObject());
    const int topIndex = f.Tree->TopIndex();
    testsupport::PumpFor(400);
    EXPECT_EQ(topIndex, f.Tree->TopIndex()) << "the list goes on scrolling";
    EXPECT_EQ(-1, TreeListUnitState().VertScrollTimerId);
    testsupport::MouseUp();

    // The user's next drag, of the panel, is tracked and dropped as ever.
    f.Panel->SetDragMode(TDragMode::dmAutomatic);
    testsupport::MoveMouseTo(f.Panel->ClientToScreen(POINT{5, 5}));
    testsupport::MouseDown();
    TdxTreeListNode* over = f.Tree->TopVisibleNode()->GetNext()->GetNext();
    testsupport::MoveMouseTo(f.Tree->ClientToScreen(f.Cell(over, 1)));
    ASSERT_NE(nullptr, DragObject());
    EXPECT_EQ(static_cast<TObject*>(DragObject()), f.Tree->DragTargetObject());
    EXPECT_EQ(over, f.Tree->FocusedNode());
    testsupport::MouseUp();
    EXPECT_EQ(nullptr, DragObject());
    EXPECT_EQ(nullptr, f.Tree->DragTargetObject());
    EXPECT_EQ(0, watch.Touches());
    if (!freeSource) delete source;
  }
}


// The user presses a row's bottom edge and, still holding, turns the wheel (or the program
// scrolls the list): the pressed row leaves the view under the sizing line. The sizing ends as
// Escape ends it, with the line taken away before the rows move; the release sizes nothing.
TEST(TreeListMouse, ARowSizingTheListScrollsUnderEndsUnchanged) {
  for (const bool wheel : {true, false}) {
    SCOPED_TRACE(wheel ? "a wheel turn" : "the program's scroll");
    TMouseForm f(60);
    f.Tree->SetOptionsEx(f.Tree->OptionsEx() | OptionBit(aoRowSizing));
    const int height = f.Tree->DefaultRowHeight();
    const POINT edge = FindEdgeDown(f, 40, htRowEdge);
    f.Send(WM_LBUTTONDOWN, edge, MK_LBUTTON);
    ASSERT_EQ(tsRowSizing, f.Tree->State());
    if (wheel)
      testsupport::TurnWheel(-1);
    else
      f.Tree->SetTopIndex(3);
    testsupport::Settle();
    Application().ProcessMessages();
    ASSERT_GT(f.Tree->TopIndex(), 0) << "the list scrolled";
    EXPECT_EQ(tsNormal, f.Tree->State());
    const POINT taller{edge.x, edge.y + 12};
    f.Send(WM_MOUSEMOVE, taller, MK_LBUTTON);
    f.Send(WM_LBUTTONUP, taller);
    EXPECT_EQ(height, f.Tree->DefaultRowHeight());
  }
}
}  // namespace
}  // namespace treelist_test

