// The tree list's own operations called inside its events and its columns'
// editor events: ending the editing, deleting the focused node, emptying the
// list. The user drops the editor down, picks, moves and clicks; the nodes
// live on guarded pages, so any touch of a freed one is counted.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Forms.h"
#include "Lists.h"
#include "PublishedTreeList.h"
#include "StdCtrls.h"
#include "TreeListEditors.h"
#include "dxTLClms.h"
#include "support/BracketColumn.h"
#include "support/FreedObjectWatch.h"
#include "support/RealInput.h"

namespace treelist_test {
namespace {

using namespace tvk;

enum class TListOperation { Hide, Cancel, Close, DeleteFocused, Clear, DeleteColumn, DestroyColumns };
const char* NameOf(TListOperation o) {
  switch (o) {
    case TListOperation::Hide: return "HideEditor";
    case TListOperation::Cancel: return "CancelEditor";
    case TListOperation::Close: return "CloseEditor";
    case TListOperation::DeleteFocused: return "the focused node deleted";
    case TListOperation::Clear: return "ClearNodes";
    case TListOperation::DeleteColumn: return "the editor's column deleted";
    default: return "DestroyColumns";
  }
}
constexpr TListOperation kListOperations[] = {
    TListOperation::Hide,  TListOperation::Cancel,       TListOperation::Close,         TListOperation::DeleteFocused,
    TListOperation::Clear, TListOperation::DeleteColumn, TListOperation::DestroyColumns};

// A shown tree list (of class TTree) of a text column and a column of type T,
// with three nodes; the nodes and the columns are guarded.
template <class T, class TTree = TdxTreeList>
struct TFreeingForm {
  std::unique_ptr<TForm> Form{CreateComponent<TForm>(nullptr, kCreateNew)};
  TTree* Tree;
  T* Column;
  TFreeingForm() {
    Form->SetBounds(0, 0, 400, 300);
    Tree = CreateComponent<TTree>(Form.get());
    Tree->DefaultNodeClass = NodeClassOf<testsupport::TGuarded<TdxTreeListTextNode>>();
    Tree->SetParent(Form.get());
    Tree->SetBounds(0, 0, 300, 200);
    Tree->CreateColumnEx(ComponentClassOf<testsupport::TGuarded<TdxTreeListColumn>>(), Form.get());
    Column = static_cast<T*>(Tree->CreateColumnEx(ComponentClassOf<testsupport::TGuarded<T>>(), Form.get()));
    Column->SetWidth(120);
    for (const wchar_t* text : {L"1", L"2", L"3"}) {
      TdxTreeListNode* node = Tree->Add();
      node->SetString(0, text);
      node->SetString(1, text);
    }
    Tree->SetOptions(Tree->Options() & ~OptionBit(aoRowSelect));
    Form->Show();
    SetForegroundWindow(Form->Handle());
    Tree->SetFocus();
    Tree->SetFocusedNode(Tree->GetItem(0));
    Tree->SetFocusedColumn(1);
  }
  ~TFreeingForm() { Tree->ClearNodes(); }
  void Run(TListOperation operation) {
    switch (operation) {
      case TListOperation::Hide: Tree->HideEditor(); break;
      case TListOperation::Cancel: Tree->CancelEditor(); break;
      case TListOperation::Close: Tree->CloseEditor(); break;
      case TListOperation::DeleteFocused: delete Tree->FocusedNode(); break;
      case TListOperation::Clear: Tree->ClearNodes(); break;
      case TListOperation::DeleteColumn: delete Column; break;
      case TListOperation::DestroyColumns: Tree->DestroyColumns(); break;
    }
  }
};

void SettleAndPump() {
  testsupport::Settle();
  Application().ProcessMessages();
}

// A button of the program's on Form, right of the list, running Action when clicked.
TButton* ProgramButton(TForm& form, std::function<void()> action) {
  auto* button = CreateComponent<TButton>(&form);
  button->SetParent(&form);
  button->SetBounds(310, 10, 80, 25);
  button->OnClick = [action = std::move(action)](TObject*) { action(); };
  return button;
}

void ClickButton(TButton& button) {
  testsupport::ClickAt(button.ClientToScreen(POINT{40, 12}));
}

// One cell of a table below, around the form it makes: the objects made meanwhile on
// guarded pages, the application's errors counted; at its end neither an error nor a
// touch of a freed object.
struct TFreeingCell {
  testsupport::TFreedObjectWatch Watch;
  int Errors = 0;
  TFreeingCell() {
    Application().OnException = [this](TObject*, const std::exception_ptr&) { ++Errors; };
  }
  ~TFreeingCell() {
    Application().OnException = nullptr;
    EXPECT_EQ(0, Errors);
    EXPECT_EQ(0, Watch.Touches()) << "nothing touched a freed node, column or band";
  }
  TFreeingCell(const TFreeingCell&) = delete;
  TFreeingCell& operator=(const TFreeingCell&) = delete;
};

}  // namespace

// A drop-down column's OnEditButtonClick (the date column's, raised as F4
// drops its calendar down), and the pick and image columns' OnCloseUp (raised
// as the user takes an entry by Enter), run each operation.
TEST(TreeListFreeingEvents, AColumnsEditorEventThatEndsTheEditingOrFreesNodesTouchesNothingFreed) {
  enum class TColumn { Date, Pick, Image };
  for (TColumn column : {TColumn::Date, TColumn::Pick, TColumn::Image})
    for (TListOperation operation : kListOperations) {
      SCOPED_TRACE(testing::Message() << "column " << int(column) << ", " << NameOf(operation));
      testsupport::TFreedObjectWatch watch;
      int errors = 0;
      Application().OnException = [&errors](TObject*, const std::exception_ptr&) { ++errors; };
      int heard = 0;
      std::function<void()> act;
      const auto once = [&heard, &act] {
        if (++heard == 1) act();
      };
      const auto drive = [&](auto& form, bool pick) {
        act = [&form, operation] { form.Run(operation); };
        form.Tree->ShowEditor();
        ASSERT_EQ(tsEditing, form.Tree->State());
        testsupport::TUserHand hand;
        testsupport::PressKey(VK_F4);
        if (pick) {
          testsupport::PressKey(VK_DOWN);
          testsupport::PressKey(VK_RETURN);
        }
        SettleAndPump();
      };
      switch (column) {
        case TColumn::Date: {
          TFreeingForm<TdxTreeListDateColumn> form;
          form.Column->OnEditButtonClick = [&once](TObject*) { once(); };
          drive(form, false);
          break;
        }
        case TColumn::Pick: {
          TFreeingForm<TdxTreeListPickColumn> form;
          for (const wchar_t* item : {L"Alpha", L"Beta"}) form.Column->Items().Add(item);
          form.Column->OnCloseUp = [&once](TObject*, Variant&, bool&) { once(); };
          drive(form, true);
          break;
        }
        case TColumn::Image: {
          TFreeingForm<TdxTreeListImageColumn> form;
          for (const wchar_t* value : {L"1", L"2"}) form.Column->Values().Add(value);
          for (const wchar_t* text : {L"One", L"Two"}) form.Column->Descriptions().Add(text);
          form.Column->OnCloseUp = [&once](TObject*, WideString&, bool&) { once(); };
          drive(form, true);
          break;
        }
      }
      Application().OnException = nullptr;
      EXPECT_EQ(1, heard) << "the event was raised";
      EXPECT_EQ(0, errors);
      EXPECT_EQ(0, watch.Touches()) << "nothing touched a freed node or column";
    }
}

// The list's own events while the user moves the focus (Down, a click on
// another row), edits a cell or starts editing by F2 delete the focused
// node, empty the list or end the editing.
TEST(TreeListFreeingEvents, AFocusOrEditEventThatDeletesTheFocusedNodeOrEmptiesTheListTouchesNothingFreed) {
  enum class TEvent { ChangeNode, ChangeNodeByClick, Edited, Click, Editing };
  for (TEvent event : {TEvent::ChangeNode, TEvent::ChangeNodeByClick, TEvent::Edited, TEvent::Click, TEvent::Editing})
    for (TListOperation operation : {TListOperation::DeleteFocused, TListOperation::Clear, TListOperation::Hide}) {
      SCOPED_TRACE(testing::Message() << "event " << int(event) << ", " << NameOf(operation));
      testsupport::TFreedObjectWatch watch;
      int errors = 0;
      Application().OnException = [&errors](TObject*, const std::exception_ptr&) { ++errors; };
      TFreeingForm<TdxTreeListColumn> form;
      int heard = 0;
      const auto once = [&] {
        if (++heard == 1) form.Run(operation);
      };
      switch (event) {
        case TEvent::ChangeNode:
        case TEvent::ChangeNodeByClick:
          form.Tree->OnChangeNode = [&once](TObject*, TdxTreeListNode*, TdxTreeListNode*) { once(); };
          break;
        case TEvent::Edited: form.Tree->OnEdited = [&once](TObject*, TdxTreeListNode*) { once(); }; break;
        case TEvent::Click: form.Tree->OnClick = [&once](TObject*) { once(); }; break;
        case TEvent::Editing:
          form.Tree->OnEditing = [&once](TObject*, TdxTreeListNode*, bool&) { once(); };
          break;
      }
      {
        testsupport::TUserHand hand;
        if (event == TEvent::Editing) {
          testsupport::PressKey(VK_F2);  // opens the editor on the focused cell
        } else if (event == TEvent::Edited) {
          form.Tree->ShowEditor();
          testsupport::TypeText(L"x");
          testsupport::PressKey(VK_RETURN);
        } else if (event == TEvent::ChangeNode) {
          testsupport::PressKey(VK_DOWN);
        } else {
          const RECT cell = form.Tree->CellRect(form.Tree->GetItem(1), 0);
          testsupport::ClickAt(form.Tree->ClientToScreen(POINT{cell.left + 10, (cell.top + cell.bottom) / 2}));
        }
        SettleAndPump();
      }
      Application().OnException = nullptr;
      EXPECT_EQ(1, heard) << "the event was raised";
      EXPECT_EQ(0, errors);
      EXPECT_EQ(0, watch.Touches()) << "nothing touched a freed node or column";
    }
}

// The program moves the focus while the user's editor is open: hiding the editor stores its
// value first, and the store's OnEdited frees the node the focus was asked onto (the edited
// one, for a column change). The focus stays on a living node and nothing freed is touched.
TEST(TreeListFreeingEvents, AFocusChangeWhoseEditorStoreFreesTheNodeAskedForLeavesTheFocusOnALivingNode) {
  enum class TMove { Column, Node };
  for (TMove move : {TMove::Column, TMove::Node}) {
    SCOPED_TRACE(move == TMove::Column ? "SetFocusedColumn, the edited node freed" : "SetFocusedNode, it freed");
    TFreeingCell cell;
    TFreeingForm<TdxTreeListColumn> form;
    TdxTreeListNode* asked = move == TMove::Column ? form.Tree->GetItem(0) : form.Tree->GetItem(2);
    int edited = 0;
    form.Tree->OnEdited = [&](TObject*, TdxTreeListNode*) {
      if (++edited == 1) delete asked;
    };
    {
      testsupport::TUserHand hand;
      testsupport::PressKey(VK_F2);
      testsupport::TypeText(L"zz");
      SettleAndPump();
    }
    ASSERT_TRUE(form.Tree->IsEditing());
    if (move == TMove::Column)
      form.Tree->SetFocusedColumn(0);
    else
      form.Tree->SetFocusedNode(asked);
    SettleAndPump();
    EXPECT_EQ(1, edited);
    EXPECT_EQ(2, form.Tree->Count());
    TdxTreeListNode* focused = form.Tree->FocusedNode();
    EXPECT_TRUE(focused == form.Tree->GetItem(0) || focused == form.Tree->GetItem(1)) << "focused on a living node";
    UpdateWindow(form.Tree->Handle());
  }
}

// The program moves, unfolds or scrolls to a node while the user's editor is open: the update
// bracket the operation takes stores the editor's value first, and the store's OnEdited frees a
// node the operation was asked about, or puts the destination under the node to move. The
// operation stops there: nothing freed is touched, and no node ends up under itself.
TEST(TreeListFreeingEvents, AMoveUnfoldOrScrollWhoseEditorStoreFreesItsNodeStopsThere) {
  struct TNodes {
    TdxTreeListNode *N0, *N1, *N2, *Child;  // Child under N2
  };
  struct TCase {
    const char* Name;
    std::function<void(TNodes&)> Edited;  // what OnEdited does
    std::function<void(TNodes&)> Call;    // the program's call
    int TopLevel;                         // top-level nodes afterwards
    bool Unfolded = false;                // N2 expanded before the editing
  };
  const TCase cases[] = {
      {"MoveTo, the moved node freed", [](TNodes& n) { delete n.N0; },
       [](TNodes& n) { n.N0->MoveTo(n.N2, natlAdd); }, 2},
      {"MoveTo, the destination freed", [](TNodes& n) { delete n.N2; },
       [](TNodes& n) { n.N0->MoveTo(n.N2, natlInsert); }, 2},
      {"MoveTo a child, the destination freed", [](TNodes& n) { delete n.N1; },
       [](TNodes& n) { n.N0->MoveTo(n.N1, natlAddChild); }, 2},
      {"MoveTo, the destination put under the moved node",
       [](TNodes& n) { n.N2->MoveTo(n.N0, natlAddChild); }, [](TNodes& n) { n.N0->MoveTo(n.N2, natlAddChild); }, 2},
      {"Expand, the node freed", [](TNodes& n) { delete n.N2; }, [](TNodes& n) { n.N2->Expand(true); }, 2},
      {"Collapse, the node freed", [](TNodes& n) { delete n.N2; }, [](TNodes& n) { n.N2->Collapse(true); }, 2, true},
      {"MakeVisible, the node freed", [](TNodes& n) { delete n.Child; }, [](TNodes& n) { n.Child->MakeVisible(); },
       3},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TFreeingCell cell;
    TFreeingForm<TdxTreeListColumn> form;
    TNodes n{form.Tree->GetItem(0), form.Tree->GetItem(1), form.Tree->GetItem(2), nullptr};
    n.Child = n.N2->AddChild();
    if (c.Unfolded) n.N2->Expand(false);
    int edited = 0;
    form.Tree->OnEdited = [&](TObject*, TdxTreeListNode*) {
      if (++edited == 1) c.Edited(n);
    };
    {
      testsupport::TUserHand hand;
      testsupport::PressKey(VK_F2);
      testsupport::TypeText(L"zz");
      SettleAndPump();
    }
    ASSERT_TRUE(form.Tree->IsEditing());
    c.Call(n);
    SettleAndPump();
    EXPECT_EQ(1, edited);
    EXPECT_EQ(c.TopLevel, form.Tree->Count());
    for (TdxTreeListNode* node = form.Tree->TopNode(); node; node = node->GetNext())
      ASSERT_FALSE(node->HasAsParent(node)) << "a node under itself";
    UpdateWindow(form.Tree->Handle());
  }
}

// The same for the program's column operations: the store's OnEdited deletes the column the
// operation runs on (or copies from); the operation stops there.
TEST(TreeListFreeingEvents, AColumnOperationWhoseEditorStoreFreesItsColumnStopsThere) {
  struct TCase {
    const char* Name;
    std::function<void(TdxTreeList&, TdxTreeListColumn& freed, TdxTreeListColumn& other)> Call;
  };
  const TCase cases[] = {
      {"SetSorted", [](TdxTreeList&, TdxTreeListColumn& freed, TdxTreeListColumn&) { freed.SetSorted(csDown); }},
      {"Assign to it", [](TdxTreeList&, TdxTreeListColumn& freed, TdxTreeListColumn& other) { freed.Assign(other); }},
      {"Assign from it", [](TdxTreeList&, TdxTreeListColumn& freed, TdxTreeListColumn& other) { other.Assign(freed); }},
      {"the band's best fit", [](TdxTreeList& tree, TdxTreeListColumn&, TdxTreeListColumn&) { tree.ApplyBandBestFit(0); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TFreeingCell cell;
    TFreeingForm<TdxTreeListColumn> form;
    TdxTreeListColumn* freed = form.Tree->Columns(0);
    int edited = 0;
    form.Tree->OnEdited = [&](TObject*, TdxTreeListNode*) {
      if (++edited == 1) delete freed;
    };
    {
      testsupport::TUserHand hand;
      testsupport::PressKey(VK_F2);
      testsupport::TypeText(L"zz");
      SettleAndPump();
    }
    ASSERT_TRUE(form.Tree->IsEditing());
    c.Call(*form.Tree, *freed, *form.Column);
    SettleAndPump();
    EXPECT_EQ(1, edited);
    EXPECT_EQ(1, form.Tree->ColumnCount());
    UpdateWindow(form.Tree->Handle());
  }
}

namespace {

// A shown list of three guarded 80-pixel columns and three nodes, sorted by
// a header click, columns movable and sizable.
struct TColumnsForm {
  testsupport::TUserHand Hand;
  std::unique_ptr<TForm> Form{CreateComponent<TForm>(nullptr, kCreateNew)};
  TdxTreeList* Tree;
  TdxTreeListColumn* Columns[3];
  TColumnsForm() {
    Form->SetBounds(0, 0, 400, 300);
    Tree = CreateComponent<TdxTreeList>(Form.get());
    Tree->SetParent(Form.get());
    Tree->SetBounds(0, 0, 300, 200);
    for (TdxTreeListColumn*& c : Columns) {
      c = Tree->CreateColumnEx(ComponentClassOf<testsupport::TGuarded<TdxTreeListColumn>>(), Form.get());
      c->SetWidth(80);
    }
    for (const wchar_t* text : {L"3", L"1", L"2"}) {
      TdxTreeListNode* node = Tree->Add();
      for (int i = 0; i < 3; ++i) node->SetString(i, text);
    }
    Tree->SetOptions(Tree->Options() | OptionBit(aoAutoSort));
    Form->Show();
    SetForegroundWindow(Form->Handle());
    Tree->SetFocus();
    SettleAndPump();
  }
  ~TColumnsForm() { Tree->DestroyColumns(); }
  RECT Header(int column) {
    TdxGridDrawInfo info;
    Tree->CalcDrawInfo(info);
    for (const TdxGridHeaderDrawInfo& h : info.HeadersInfo)
      if (h.AbsoluteIndex == column) return h.HeaderRect;
    ADD_FAILURE() << "no header " << column;
    return {};
  }
  POINT Screen(int x, int y) { return Tree->ClientToScreen(POINT{x, y}); }
};

}  // namespace

// The list's column events raised by the user's click on a header, a header
// dragged before another, a column's edge dragged and the header's paint
// delete that column or every column; nothing freed is read afterwards.
TEST(TreeListFreeingEvents, AColumnEventThatDeletesItsColumnOrEveryColumnTouchesNothingFreed) {
  enum class TEvent { ColumnClick, ColumnSorting, StartDragging, DragEnd, ColumnMoved, EndDragColumn, Sized, CustomDraw };
  enum class TAction { Click, Drag, Size, Paint };
  struct TCase {
    TEvent Event;
    const char* Name;
    TAction Action;
  };
  const TCase cases[] = {
      {TEvent::ColumnClick, "OnColumnClick", TAction::Click},
      {TEvent::ColumnSorting, "OnColumnSorting", TAction::Click},
      {TEvent::StartDragging, "OnStartHeaderDragging", TAction::Drag},
      {TEvent::DragEnd, "OnDragEndHeader", TAction::Drag},
      {TEvent::ColumnMoved, "OnColumnMoved", TAction::Drag},
      {TEvent::EndDragColumn, "OnEndDragColumn", TAction::Drag},
      {TEvent::Sized, "OnChangedColumnsWidth", TAction::Size},
      {TEvent::CustomDraw, "OnCustomDrawColumnHeader", TAction::Paint},
  };
  for (const TCase& c : cases)
    for (bool every : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.Name << (every ? ", DestroyColumns" : ", its column deleted"));
      testsupport::TFreedObjectWatch watch;
      int errors = 0;
      Application().OnException = [&errors](TObject*, const std::exception_ptr&) { ++errors; };
      {
        TColumnsForm form;
        int heard = 0;
        // The column the event names, else the one the user took hold of.
        const auto once = [&](TdxTreeListColumn* column) {
          if (++heard != 1) return;
          if (every)
            form.Tree->DestroyColumns();
          else
            delete (column ? column : form.Columns[1]);
        };
        TdxTreeList& tree = *form.Tree;
        switch (c.Event) {
          case TEvent::ColumnClick: tree.OnColumnClick = [&](TObject*, TdxTreeListColumn* col) { once(col); }; break;
          case TEvent::ColumnSorting:
            tree.OnColumnSorting = [&](TObject*, TdxTreeListColumn* col, bool&) { once(col); };
            break;
          case TEvent::StartDragging:
            tree.OnStartHeaderDragging = [&](TObject*, TdxTreeListColumn* col) { once(col); };
            break;
          case TEvent::DragEnd:
            tree.OnDragEndHeader = [&](TObject*, TdxTreeListColumn* col, POINT, TdxHeaderPosInfo&, bool&) {
              once(col);
            };
            break;
          case TEvent::ColumnMoved: tree.OnColumnMoved = [&](TObject*, int, int) { once(nullptr); }; break;
          case TEvent::EndDragColumn:
            tree.OnEndDragColumn = [&](TObject*, int, int, TdxTreeListColumn* col, int&) { once(col); };
            break;
          case TEvent::Sized: tree.OnChangedColumnsWidth = [&](TObject*) { once(nullptr); }; break;
          case TEvent::CustomDraw:
            tree.OnCustomDrawColumnHeader = [&](TObject*, TCanvas&, RECT, TdxTreeListColumn* col, WideString&,
                                                TColor&, TFont&, TAlignment&, TdxTreeListColumnSort&,
                                                bool&) { once(col); };
            break;
        }
        const RECT h0 = form.Header(0), h1 = form.Header(1);
        const int y = (h1.top + h1.bottom) / 2;
        switch (c.Action) {
          case TAction::Click: testsupport::ClickAt(form.Screen((h1.left + h1.right) / 2, y)); break;
          case TAction::Drag:
            testsupport::MoveMouseTo(form.Screen((h1.left + h1.right) / 2, y));
            testsupport::MouseDown();
            testsupport::MoveMouseTo(form.Screen((h1.left + h1.right) / 2 + 20, y));
            testsupport::MoveMouseTo(form.Screen(h0.left + 10, y));  // before the first header
            testsupport::MouseUp();
            break;
          case TAction::Size:
            testsupport::MoveMouseTo(form.Screen(h1.right - 1, y));
            testsupport::MouseDown();
            testsupport::MoveMouseTo(form.Screen(h1.right + 10, y));
            testsupport::MoveMouseTo(form.Screen(h1.right + 30, y));
            testsupport::MouseUp();
            break;
          case TAction::Paint:
            InvalidateRect(tree.Handle(), nullptr, TRUE);
            UpdateWindow(tree.Handle());
            break;
        }
        SettleAndPump();
        UpdateWindow(tree.Handle());
        EXPECT_LE(1, heard) << "the event was raised (a paint asks once a header)";
        const bool dropEvent =
            c.Event == TEvent::DragEnd || c.Event == TEvent::ColumnMoved || c.Event == TEvent::EndDragColumn;
        if (dropEvent && !every) {
          EXPECT_EQ(0, form.Columns[0]->ColIndex()) << "the drop of a deleted column moves no other";
          EXPECT_EQ(1, form.Columns[2]->ColIndex());
        }
      }
      Application().OnException = nullptr;
      EXPECT_EQ(0, errors);
      EXPECT_EQ(0, watch.Touches()) << "nothing touched a freed column";
    }
}

// The calendar, calculator and memo pop-ups of the date, calculator and blob
// columns: the list's edit events raised while the user takes a value from
// the pop-up (a day by Enter or the Today button, a sum by Enter, a text by
// Ctrl+Enter) end the editing or free nodes.
TEST(TreeListFreeingEvents, APopupsValueWhoseEditEventEndsTheEditingOrFreesNodesTouchesNothingFreed) {
  enum class TPopup { DateByKey, DateToday, Calc, Blob };
  enum class TEvent { EditChange, ColumnChange, EditValidate, Edited };
  for (TPopup popup : {TPopup::DateByKey, TPopup::DateToday, TPopup::Calc, TPopup::Blob})
    for (TEvent event : {TEvent::EditChange, TEvent::ColumnChange, TEvent::EditValidate, TEvent::Edited})
      for (TListOperation operation : kListOperations) {
        SCOPED_TRACE(testing::Message() << "pop-up " << int(popup) << ", event " << int(event) << ", "
                                        << NameOf(operation));
        testsupport::TFreedObjectWatch watch;
        int errors = 0;
        Application().OnException = [&errors](TObject*, const std::exception_ptr&) { ++errors; };
        int heard = 0;
        const auto drive = [&](auto& form) {
          const auto once = [&] {
            if (++heard == 1) form.Run(operation);
          };
          switch (event) {
            case TEvent::EditChange: form.Tree->OnEditChange = [once](TObject*) { once(); }; break;
            case TEvent::ColumnChange: form.Column->OnChange = [once](TObject*) { once(); }; break;
            case TEvent::EditValidate:
              form.Tree->OnEditValidate = [once](TObject*, WideString&, bool&) { once(); };
              break;
            case TEvent::Edited: form.Tree->OnEdited = [once](TObject*, TdxTreeListNode*) { once(); }; break;
          }
          form.Tree->ShowEditor();
          ASSERT_EQ(tsEditing, form.Tree->State());
          testsupport::TUserHand hand;
          testsupport::PressKey(VK_F4);
          SettleAndPump();
          switch (popup) {
            case TPopup::DateByKey:
              testsupport::PressKey(VK_RIGHT);
              testsupport::PressKey(VK_RETURN);
              break;
            case TPopup::DateToday: {
              auto* calendar = static_cast<TdxInplaceDateEdit*>(form.Tree->InplaceEditor())->DateNavigator();
              ASSERT_NE(nullptr, calendar);
              const RECT today = calendar->TodayButtonRect();
              testsupport::ClickAt(calendar->ClientToScreen(
                  POINT{(today.left + today.right) / 2, (today.top + today.bottom) / 2}));
              break;
            }
            case TPopup::Calc: testsupport::TypeText(L"7+2"); testsupport::PressKey(VK_RETURN); break;
            case TPopup::Blob:
              testsupport::TypeText(L"abc");
              testsupport::PressKey(VK_RETURN, {VK_CONTROL});
              break;
          }
          SettleAndPump();
          // The value goes to the list as the user leaves the cell.
          if (form.Tree->State() == tsEditing) testsupport::PressKey(VK_RETURN);
          SettleAndPump();
        };
        switch (popup) {
          case TPopup::DateByKey:
          case TPopup::DateToday: {
            TFreeingForm<TdxTreeListDateColumn> form;
            drive(form);
            break;
          }
          case TPopup::Calc: {
            TFreeingForm<TdxTreeListCalcColumn> form;
            drive(form);
            break;
          }
          case TPopup::Blob: {
            TFreeingForm<TdxTreeListBlobColumn> form;
            drive(form);
            break;
          }
        }
        Application().OnException = nullptr;
        EXPECT_LE(1, heard) << "the event was raised (validation asks again as the editing ends)";
        EXPECT_EQ(0, errors);
        EXPECT_EQ(0, watch.Touches()) << "nothing touched a freed node or column";
      }
}

// A band dragged before the first one: OnDragEndBand deletes that band or
// clears the bands, and the drop moves no band that stayed.
TEST(TreeListFreeingEvents, ABandDropWhoseHandlerDeletesBandsMovesNoOther) {
  for (bool clear : {false, true}) {
    SCOPED_TRACE(clear ? "Bands().Clear()" : "the dragged band deleted");
    testsupport::TFreedObjectWatch watch;
    TColumnsForm form;
    TdxTreeList& tree = *form.Tree;
    for (int i = 0; i < 2; ++i) tree.Bands().Add();
    for (int i = 0; i < 3; ++i) {
      tree.Bands().GetItem(i)->SetCaption(L"B" + std::to_wstring(i));
      form.Columns[i]->SetBandIndex(i);
    }
    tree.SetShowBands(true);
    SettleAndPump();
    int heard = 0;
    tree.OnDragEndBand = [&](TObject*, TdxTreeListBand* band, POINT, int, int, int&, bool&) {
      if (++heard != 1) return;
      if (clear)
        tree.Bands().Clear();
      else
        delete band;
    };
    TdxGridDrawInfo info;
    tree.CalcDrawInfo(info);
    ASSERT_EQ(3, info.BandCount());
    const RECT b0 = info.BandsInfo[0].BandRect, b1 = info.BandsInfo[1].BandRect;
    const int y = (b1.top + b1.bottom) / 2;
    testsupport::MoveMouseTo(form.Screen((b1.left + b1.right) / 2, y));
    testsupport::MouseDown();
    testsupport::MoveMouseTo(form.Screen((b1.left + b1.right) / 2 + 20, y));
    testsupport::MoveMouseTo(form.Screen(b0.left + 10, y));
    testsupport::MouseUp();
    SettleAndPump();
    EXPECT_EQ(1, heard) << "the event was raised";
    std::vector<std::wstring> order;
    for (int i = 0; i < tree.Bands().Count(); ++i) order.push_back(tree.Bands().GetItem(i)->Caption());
    const std::vector<std::wstring> expected = clear ? std::vector<std::wstring>{} : std::vector<std::wstring>{L"B0", L"B2"};
    EXPECT_EQ(expected, order);
    InvalidateRect(tree.Handle(), nullptr, TRUE);
    UpdateWindow(tree.Handle());
    EXPECT_EQ(0, watch.Touches()) << "nothing touched a freed column";
  }
}

// Four 60-pixel columns A..D, each in a band of its own (A..D) when the bands
// are shown; the user drags the third header or band before the second, or the
// second past the last. A drop handler deletes another column or band: the
// dragged one still lands by its neighbour, or stays where it was when that
// neighbour went.
TEST(TreeListFreeingEvents, ADropWhoseHandlerDeletesAnotherColumnOrBandMovesTheDraggedOneByItsNeighbour) {
  enum class TEvent { DragEndHeader, ColumnMoved, EndDragColumn, DragEndBand, DragEndHeaderInBands };
  struct TCase {
    TEvent Event;
    const char* Name;
    bool ToEnd;             // the second dragged past the last, else the third before the second
    int Deleted;            // the column or band the handler deletes
    const wchar_t* Order;   // the columns', the bands' or the bands' columns' order afterwards
  };
  const TCase cases[] = {
      {TEvent::DragEndHeader, "OnDragEndHeader", false, 0, L"CBD"},
      {TEvent::DragEndHeader, "OnDragEndHeader", false, 1, L"ACD"},  // the neighbour went
      {TEvent::DragEndHeader, "OnDragEndHeader", false, 3, L"ACB"},
      {TEvent::DragEndHeader, "OnDragEndHeader", true, 0, L"CDB"},
      {TEvent::DragEndHeader, "OnDragEndHeader", true, 3, L"ABC"},  // the neighbour went
      {TEvent::ColumnMoved, "OnColumnMoved", false, 0, L"CBD"},
      {TEvent::ColumnMoved, "OnColumnMoved", false, 1, L"ACD"},
      {TEvent::ColumnMoved, "OnColumnMoved", false, 3, L"ACB"},
      {TEvent::EndDragColumn, "OnEndDragColumn", false, 0, L"CBD"},
      {TEvent::EndDragColumn, "OnEndDragColumn", false, 1, L"ACD"},
      {TEvent::EndDragColumn, "OnEndDragColumn", false, 3, L"ACB"},
      {TEvent::DragEndBand, "OnDragEndBand", false, 0, L"CBD"},
      {TEvent::DragEndBand, "OnDragEndBand", false, 1, L"ACD"},
      {TEvent::DragEndBand, "OnDragEndBand", false, 3, L"ACB"},
      {TEvent::DragEndBand, "OnDragEndBand", true, 0, L"CDB"},
      {TEvent::DragEndBand, "OnDragEndBand", true, 3, L"ABC"},
      // A header moved into another band: the handler deletes a band.
      {TEvent::DragEndHeaderInBands, "OnDragEndHeader, bands shown", false, 0, L"B(CB)C()D(D)"},
      {TEvent::DragEndHeaderInBands, "OnDragEndHeader, bands shown", false, 1, L"A(A)C(C)D(D)"},
      {TEvent::DragEndHeaderInBands, "OnDragEndHeader, bands shown", false, 3, L"A(A)B(CB)C()"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Name << " deletes " << char('A' + c.Deleted)
                                    << (c.ToEnd ? ", B dragged past D" : ", C dragged before B"));
    testsupport::TFreedObjectWatch watch;
    TColumnsForm form;
    TdxTreeList& tree = *form.Tree;
    const bool bands = c.Event == TEvent::DragEndBand;
    const bool inBands = bands || c.Event == TEvent::DragEndHeaderInBands;
    std::vector<TdxTreeListColumn*> columns(std::begin(form.Columns), std::end(form.Columns));
    columns.push_back(
        tree.CreateColumnEx(ComponentClassOf<testsupport::TGuarded<TdxTreeListColumn>>(), form.Form.get()));
    if (inBands)
      for (int i = 0; i < 3; ++i) tree.Bands().Add();
    for (int i = 0; i < 4; ++i) {
      const std::wstring name(1, wchar_t(L'A' + i));
      columns[std::size_t(i)]->SetCaption(name);
      columns[std::size_t(i)]->SetWidth(60);
      if (!inBands) continue;
      tree.Bands().GetItem(i)->SetCaption(name);
      columns[std::size_t(i)]->SetBandIndex(i);
    }
    tree.SetShowBands(inBands);
    SettleAndPump();
    int heard = 0;
    const auto once = [&] {
      if (++heard != 1) return;
      if (inBands)
        delete tree.Bands().GetItem(c.Deleted);
      else
        delete columns[std::size_t(c.Deleted)];
    };
    switch (c.Event) {
      case TEvent::DragEndHeader:
      case TEvent::DragEndHeaderInBands:
        tree.OnDragEndHeader = [&](TObject*, TdxTreeListColumn*, POINT, TdxHeaderPosInfo&, bool&) { once(); };
        break;
      case TEvent::ColumnMoved: tree.OnColumnMoved = [&](TObject*, int, int) { once(); }; break;
      case TEvent::EndDragColumn:
        tree.OnEndDragColumn = [&](TObject*, int, int, TdxTreeListColumn*, int&) { once(); };
        break;
      case TEvent::DragEndBand:
        tree.OnDragEndBand = [&](TObject*, TdxTreeListBand*, POINT, int, int, int&, bool&) { once(); };
        break;
    }
    TdxGridDrawInfo info;
    tree.CalcDrawInfo(info);
    RECT rects[4]{};
    ASSERT_EQ(inBands ? 4 : 1, info.BandCount());
    for (int i = 0; i < 4; ++i) rects[i] = bands ? info.BandsInfo[std::size_t(i)].BandRect : form.Header(i);
    const RECT& from = rects[c.ToEnd ? 1 : 2];
    const int y = (from.top + from.bottom) / 2, x = (from.left + from.right) / 2;
    testsupport::MoveMouseTo(form.Screen(x, y));
    testsupport::MouseDown();
    testsupport::MoveMouseTo(form.Screen(c.ToEnd ? x + 20 : x - 20, y));
    testsupport::MoveMouseTo(form.Screen(c.ToEnd ? rects[3].right - 10 : rects[1].left + 10, y));
    testsupport::MouseUp();
    SettleAndPump();
    EXPECT_EQ(1, heard) << "the event was raised";
    std::wstring order;
    if (bands) {
      for (int i = 0; i < tree.Bands().Count(); ++i) order += tree.Bands().GetItem(i)->Caption();
    } else if (inBands) {
      for (int i = 0; i < tree.Bands().Count(); ++i) {
        order += tree.Bands().GetItem(i)->Caption() + L"(";
        for (int k = 0; k < tree.ColumnCount(); ++k)
          if (tree.Columns(k)->BandIndex() == i) order += tree.Columns(k)->Caption();
        order += L")";
      }
    } else {
      for (int i = 0; i < tree.ColumnCount(); ++i) order += tree.Columns(i)->Caption();
    }
    EXPECT_EQ(std::wstring(c.Order), order);
    InvalidateRect(tree.Handle(), nullptr, TRUE);
    UpdateWindow(tree.Handle());
    EXPECT_EQ(0, watch.Touches()) << "nothing touched a freed column";
  }
}

// OnExpanding and OnCollapsing, raised as the user presses + or - on a
// focused parent node, delete that node or empty the list.
TEST(TreeListFreeingEvents, AnExpandingOrCollapsingHandlerThatDeletesItsNodeTouchesNothingFreed) {
  for (bool expand : {true, false})
    for (TListOperation operation : {TListOperation::DeleteFocused, TListOperation::Clear}) {
      SCOPED_TRACE(testing::Message() << (expand ? "OnExpanding, " : "OnCollapsing, ") << NameOf(operation));
      testsupport::TFreedObjectWatch watch;
      int errors = 0;
      Application().OnException = [&errors](TObject*, const std::exception_ptr&) { ++errors; };
      {
        TFreeingForm<TdxTreeListColumn> form;
        TdxTreeListNode* parent = form.Tree->GetItem(0);
        parent->AddChild()->SetString(0, L"child");
        parent->SetExpanded(!expand);
        form.Tree->SetFocusedNode(parent);
        int heard = 0;
        const auto once = [&](TdxTreeListNode* node, bool&) {
          if (node == parent && ++heard == 1) form.Run(operation);
        };
        if (expand)
          form.Tree->OnExpanding = [&](TObject*, TdxTreeListNode* node, bool& allow) { once(node, allow); };
        else
          form.Tree->OnCollapsing = [&](TObject*, TdxTreeListNode* node, bool& allow) { once(node, allow); };
        {
          testsupport::TUserHand hand;
          ASSERT_TRUE(testsupport::TakeKeyboard(form.Tree->Handle()));
          testsupport::PressKey(expand ? VK_ADD : VK_SUBTRACT);
          SettleAndPump();
        }
        EXPECT_EQ(1, heard) << "the event was raised";
      }
      Application().OnException = nullptr;
      EXPECT_EQ(0, errors);
      EXPECT_EQ(0, watch.Touches()) << "nothing touched a freed node or column";
    }
}

// OnChangeTopVisibleNode, raised as the top row changes under the user's hand:
// the focused top node deleted, the top row's parent collapsed and a first node
// added to the emptied list as the user clicks the program's button, and a
// notch of the wheel over the list. The handler empties the list, or deletes
// the node the top moved to (for the collapse, the collapsing node). The list
// paints, takes a click and a key afterwards.
TEST(TreeListFreeingEvents, ATopRowHandlerThatEmptiesTheListOrDeletesTheNewTopTouchesNothingFreed) {
  enum class TCause { Deletion, Wheel, Collapse, Insertion };
  const std::pair<TCause, const char*> causes[] = {{TCause::Deletion, "the top node deleted"},
                                                    {TCause::Wheel, "a wheel notch"},
                                                    {TCause::Collapse, "a collapse"},
                                                    {TCause::Insertion, "a first node added"}};
  for (const auto& [cause, name] : causes)
    for (bool clear : {true, false}) {
      SCOPED_TRACE(testing::Message() << name << (clear ? ", ClearNodes" : ", the new top deleted"));
      TFreeingCell cell;
      {
        TFreeingForm<TdxTreeListColumn> form;
        TdxTreeList& tree = *form.Tree;
        // The first of the three nodes holds 30 children, shown: more rows than fit.
        TdxTreeListNode* parent = tree.GetItem(0);
        for (int i = 0; i < 30; ++i) parent->AddChild()->SetString(0, std::to_wstring(i));
        parent->SetExpanded(true);
        if (cause == TCause::Collapse) {
          tree.SetTopIndex(6);  // a child on top, its parent above the rows
          tree.SetFocusedNode(parent->GetItem(10));
        } else if (cause == TCause::Insertion) {
          tree.ClearNodes();
        } else {
          tree.SetFocusedNode(parent);  // the top row
        }
        SettleAndPump();
        TButton* button = ProgramButton(*form.Form, [&] {
          if (cause == TCause::Deletion) delete tree.FocusedNode();
          if (cause == TCause::Collapse) parent->SetExpanded(false);
          if (cause == TCause::Insertion) tree.Add();
        });
        int heard = 0;
        tree.OnChangeTopVisibleNode = [&](TObject*) {
          if (++heard != 1) return;
          if (clear)
            tree.ClearNodes();
          else
            delete tree.TopVisibleNode();
        };
        const RECT client = tree.ClientRect();
        const POINT inside = tree.ClientToScreen(POINT{client.right / 2, client.bottom / 2});
        {
          testsupport::TUserHand hand;
          if (cause == TCause::Wheel) {
            ASSERT_TRUE(testsupport::TakeKeyboard(tree.Handle()));
            testsupport::MoveMouseTo(inside);
            testsupport::TurnWheel(-1);
          } else {
            ClickButton(*button);
          }
          SettleAndPump();
          EXPECT_LE(1, heard) << "the event was raised (and again as its handler moved the top)";
          if (clear) {
            EXPECT_EQ(0, tree.Count());
          }
          UpdateWindow(tree.Handle());
          testsupport::ClickAt(inside);
          testsupport::PressKey(VK_DOWN);
          SettleAndPump();
        }
      }
    }
}

// GotoNext, called by the program as the user clicks its button while one
// node is selected (so the selection follows the focus): OnChangeNode deletes the node
// reached or empties the list. GotoNext answers that no node was reached, and
// the selection holds no freed node.
TEST(TreeListFreeingEvents, GotoNextWhoseChangeHandlerFreesTheNodeReachedSelectsNothingFreed) {
  for (bool clear : {true, false}) {
    SCOPED_TRACE(clear ? "ClearNodes" : "the node reached deleted");
    TFreeingCell cell;
    {
      TFreeingForm<TdxTreeListColumn> form;
      TdxTreeList& tree = *form.Tree;
      tree.SetOptions(tree.Options() | OptionBit(aoMultiSelect));
      TdxTreeListNode* first = tree.GetItem(0);
      tree.SetFocusedNode(first);
      tree.ClearSelection();
      first->SetSelected(true);
      ASSERT_EQ(1, tree.SelectedCount());
      int heard = 0;
      tree.OnChangeNode = [&](TObject*, TdxTreeListNode*, TdxTreeListNode* node) {
        if (++heard != 1) return;
        if (clear)
          tree.ClearNodes();
        else
          delete node;
      };
      bool reached = true;
      TButton* next = ProgramButton(*form.Form, [&] { reached = tree.GotoNext(false); });
      {
        testsupport::TUserHand hand;
        ClickButton(*next);
        SettleAndPump();
      }
      EXPECT_EQ(1, heard) << "the event was raised";
      EXPECT_FALSE(reached) << "the node reached went";
      EXPECT_EQ(clear ? 0 : 1, tree.SelectedCount());
      if (!clear) {
        EXPECT_TRUE(first->Selected()) << "the selection stays where it was";
      }
    }
  }
}

// OnDeletion empties the list while nodes go: as the user clicks the program's
// button that deletes a top-level node with children, or a child with children
// of its own, or that empties the list itself. Every node is freed once, those
// going already included.
TEST(TreeListFreeingEvents, ADeletionHandlerThatEmptiesTheListWhileNodesGoFreesEachNodeOnce) {
  enum class TAction { DeleteTop, DeleteChild, Clear };
  const std::pair<TAction, const char*> actions[] = {{TAction::DeleteTop, "a top-level node deleted"},
                                                     {TAction::DeleteChild, "a child deleted"},
                                                     {TAction::Clear, "the list emptied"}};
  for (const auto& [action, name] : actions) {
    SCOPED_TRACE(name);
    TFreeingCell cell;
    {
      TFreeingForm<TdxTreeListColumn> form;
      TdxTreeList& tree = *form.Tree;
      // Seven nodes: the first of the three holds two children, the first of which holds two.
      TdxTreeListNode* parent = tree.GetItem(0);
      for (int i = 0; i < 2; ++i) parent->AddChild()->SetString(0, L"child");
      for (int i = 0; i < 2; ++i) parent->GetItem(0)->AddChild()->SetString(0, L"grandchild");
      tree.FullExpand();
      int deleted = 0;
      tree.OnDeletion = [&](TObject*, TdxTreeListNode*) {
        if (++deleted == 1) tree.ClearNodes();
      };
      TButton* button = ProgramButton(*form.Form, [&] {
        switch (action) {
          case TAction::DeleteTop: delete tree.GetItem(0); break;
          case TAction::DeleteChild: delete tree.GetItem(0)->GetItem(0); break;
          case TAction::Clear: tree.ClearNodes(); break;
        }
      });
      {
        testsupport::TUserHand hand;
        ClickButton(*button);
        SettleAndPump();
      }
      EXPECT_EQ(7, deleted);
      EXPECT_EQ(0, tree.Count());
      UpdateWindow(tree.Handle());
    }
  }
}

// The program empties the list; a handler raised by the emptying (the top row going,
// a node's deletion, the selection going or its count) deletes a top-level node itself.
// Each node is freed once and nothing freed is touched.
TEST(TreeListFreeingEvents, AHandlerOfTheEmptyingThatDeletesATopLevelNodeFreesEachNodeOnce) {
  enum class TEvent { TopRow, Deletion, SelectedCount, Selection };
  const std::pair<TEvent, const char*> events[] = {{TEvent::TopRow, "OnChangeTopVisibleNode"},
                                                   {TEvent::Deletion, "OnDeletion"},
                                                   {TEvent::SelectedCount, "OnSelectedCountChange"},
                                                   {TEvent::Selection, "OnSelectionChanged"}};
  for (const auto& [event, name] : events) {
    SCOPED_TRACE(name);
    TFreeingCell cell;
    {
      TFreeingForm<TdxTreeListColumn> form;
      TdxTreeList& tree = *form.Tree;
      // The first node focused and selected in a multi-select list.
      tree.SetOptions(tree.Options() | OptionBit(aoMultiSelect));
      tree.SetFocusedNode(tree.GetItem(0));
      tree.ClearSelection();
      tree.GetItem(0)->SetSelected(true);
      ASSERT_EQ(1, tree.SelectedCount());
      int heard = 0, deleted = 0;
      // The last top-level node, as the emptying began; the program forgets it as it goes
      // (an event raised once the emptying is done finds it gone).
      TdxTreeListNode* last = tree.GetItem(2);
      const auto once = [&] {
        if (++heard == 1 && last) delete last;
      };
      switch (event) {
        case TEvent::TopRow: tree.OnChangeTopVisibleNode = [&once](TObject*) { once(); }; break;
        case TEvent::Deletion: break;
        case TEvent::SelectedCount: tree.OnSelectedCountChange = [&once](TObject*) { once(); }; break;
        case TEvent::Selection: tree.OnSelectionChanged = [&once](TObject*, TdxTreeListNode*) { once(); }; break;
      }
      tree.OnDeletion = [&](TObject*, TdxTreeListNode* node) {
        ++deleted;
        if (node == last) last = nullptr;
        if (event == TEvent::Deletion) once();
      };
      TButton* button = ProgramButton(*form.Form, [&] { tree.ClearNodes(); });
      {
        testsupport::TUserHand hand;
        ClickButton(*button);
        SettleAndPump();
      }
      tree.OnChangeTopVisibleNode = nullptr;
      tree.OnDeletion = nullptr;
      tree.OnSelectedCountChange = nullptr;
      tree.OnSelectionChanged = nullptr;
      EXPECT_LE(1, heard) << "the event was raised";
      EXPECT_EQ(3, deleted) << "each node freed once";
      EXPECT_EQ(0, tree.Count());
      tree.Add()->SetString(0, L"new");
      UpdateWindow(tree.Handle());
    }
  }
}

// A parent's children go (the list emptied, the parent's children deleted, the focused
// selected child deleted); a handler of an event the going raises deletes another
// top-level node the program still holds. Each node is freed once, nothing freed is touched.
TEST(TreeListFreeingEvents, AHandlerOfAGoingNodeThatDeletesAnotherTopLevelNodeFreesEachNodeOnce) {
  enum class TWay { Clear, Children, Child };
  enum class TEvent { Selection, SelectedCount, Focus, Deletion };
  const std::pair<TWay, const char*> ways[] = {
      {TWay::Clear, "ClearNodes"}, {TWay::Children, "DeleteChildren"}, {TWay::Child, "the child deleted"}};
  const std::pair<TEvent, const char*> events[] = {{TEvent::Selection, "OnSelectionChanged"},
                                                   {TEvent::SelectedCount, "OnSelectedCountChange"},
                                                   {TEvent::Focus, "OnChangeNode"},
                                                   {TEvent::Deletion, "OnDeletion"}};
  for (const auto& [way, wayName] : ways)
    for (const auto& [event, eventName] : events) {
      SCOPED_TRACE(std::string(wayName) + ", " + eventName);
      TFreeingCell cell;
      {
        TFreeingForm<TdxTreeListColumn> form;
        TdxTreeList& tree = *form.Tree;
        tree.SetOptions(tree.Options() | OptionBit(aoMultiSelect));
        TdxTreeListNode* parent = tree.GetItem(0);
        for (int i = 0; i < 2; ++i) parent->AddChild()->SetString(0, L"child");
        parent->SetExpanded(true);
        TdxTreeListNode* child = parent->GetItem(0);
        tree.SetFocusedNode(child);
        tree.ClearSelection();
        child->SetSelected(true);
        ASSERT_EQ(1, tree.SelectedCount());
        TdxTreeListNode* other = tree.GetItem(2);
        std::set<const TdxTreeListNode*> gone;
        int deletions = 0, heard = 0;
        const auto once = [&] {
          if (++heard == 1 && other) delete other;
        };
        tree.OnDeletion = [&](TObject*, TdxTreeListNode* node) {
          ++deletions;
          gone.insert(node);
          if (node == other) other = nullptr;
          if (event == TEvent::Deletion) once();
        };
        switch (event) {
          case TEvent::Selection: tree.OnSelectionChanged = [&once](TObject*, TdxTreeListNode*) { once(); }; break;
          case TEvent::SelectedCount: tree.OnSelectedCountChange = [&once](TObject*) { once(); }; break;
          case TEvent::Focus:
            tree.OnChangeNode = [&once](TObject*, TdxTreeListNode*, TdxTreeListNode*) { once(); };
            break;
          case TEvent::Deletion: break;
        }
        TButton* button = ProgramButton(*form.Form, [&] {
          switch (way) {
            case TWay::Clear: tree.ClearNodes(); break;
            case TWay::Children: parent->DeleteChildren(); break;
            case TWay::Child: delete child; break;
          }
        });
        {
          testsupport::TUserHand hand;
          ClickButton(*button);
          SettleAndPump();
        }
        tree.OnDeletion = nullptr;
        tree.OnSelectionChanged = nullptr;
        tree.OnSelectedCountChange = nullptr;
        tree.OnChangeNode = nullptr;
        EXPECT_EQ(int(gone.size()), deletions) << "each node freed once";
        EXPECT_EQ(way == TWay::Clear ? 0 : other ? 3 : 2, tree.Count());
        EXPECT_EQ(0, tree.SelectedCount());
        tree.Add()->SetString(0, L"new");
        UpdateWindow(tree.Handle());
      }
    }
}

namespace {
// A chain 0 > 1 > 2 > 3 under the first top-level node, each link with a leaf beside it,
// every link open.
std::vector<TdxTreeListNode*> OpenChainWithLeaves(TdxTreeList& tree) {
  std::vector<TdxTreeListNode*> chain{tree.GetItem(0)};
  for (int depth = 1; depth <= 3; ++depth) {
    chain.push_back(chain.back()->AddChild());
    chain[std::size_t(depth - 1)]->AddChild()->SetString(0, L"leaf");
  }
  for (TdxTreeListNode* node : chain) node->SetExpanded(true);
  return chain;
}
}  // namespace

// A node goes with the subtree the program deleted; the deletion handler of a node below it
// deletes a node above it the program still holds (the going node's parent, or a node further
// up). The node above goes with all its other children, the going node ends its own freeing
// without it, each node is told and freed once, and nothing freed is touched.
TEST(TreeListFreeingEvents, ADeletionHandlerBelowAGoingNodeThatDeletesANodeAboveItFreesEachNodeOnce) {
  struct TCase {
    const char* Name;
    int Deleted;  // depth of the node the program deletes (0: the top-level node)
    int Above;    // depth of the node the handler deletes
    std::size_t Told;
    int Shown;  // rows left
  };
  const TCase cases[] = {
      {"the going node's parent", 1, 0, 7, 2}, {"its grandparent", 2, 0, 7, 2}, {"its parent, deeper", 2, 1, 5, 4}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TFreeingCell cell;
    TFreeingForm<TdxTreeListColumn> form;
    TdxTreeList& tree = *form.Tree;
    const std::vector<TdxTreeListNode*> chain = OpenChainWithLeaves(tree);
    tree.SetFocusedNode(chain[1]->GetLastChild());
    TdxTreeListNode* above = chain[std::size_t(c.Above)];
    std::map<const TdxTreeListNode*, int> told;
    tree.OnDeletion = [&](TObject*, TdxTreeListNode* node) {
      ++told[node];
      if (node == chain[3] && above) delete std::exchange(above, nullptr);
    };
    delete chain[std::size_t(c.Deleted)];
    tree.OnDeletion = nullptr;
    EXPECT_EQ(nullptr, above) << "the handler ran";
    EXPECT_EQ(c.Told, told.size()) << "the nodes of both subtrees, each told";
    for (const auto& [node, times] : told) EXPECT_EQ(1, times);
    ASSERT_EQ(c.Shown, tree.AbsoluteCount());
    EXPECT_EQ(tree.GetItem(tree.Count() - 1), tree.GetAbsoluteNode(c.Shown - 1));
    EXPECT_NE(nullptr, tree.FocusedNode());
    UpdateWindow(tree.Handle());
  }
}

// A subtree goes (the program deletes its top, or empties the list); the deletion handler of
// its deepest node deletes a node above it whose freeing has begun (its children are going
// first). That node is going already: the delete leaves it to the freeing under way, so each
// node is told and freed once and nothing freed is touched.
TEST(TreeListFreeingEvents, ADeletionHandlerThatDeletesANodeWhoseFreeingHasBegunLeavesItToThatFreeing) {
  struct TCase {
    const char* Name;
    bool Clear;  // ClearNodes, else the chain's top deleted
    int Above;   // depth of the node the handler deletes
  } const cases[] = {{"its grandparent", false, 1}, {"its parent", false, 2}, {"its grandparent, list emptied", true, 1}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TFreeingCell cell;
    TFreeingForm<TdxTreeListColumn> form;
    TdxTreeList& tree = *form.Tree;
    const std::vector<TdxTreeListNode*> chain = OpenChainWithLeaves(tree);
    TdxTreeListNode* above = chain[std::size_t(c.Above)];
    std::map<const TdxTreeListNode*, int> told;
    tree.OnDeletion = [&](TObject*, TdxTreeListNode* node) {
      ++told[node];
      if (node == chain[3] && above) delete std::exchange(above, nullptr);
    };
    if (c.Clear)
      tree.ClearNodes();
    else
      delete chain[0];
    tree.OnDeletion = nullptr;
    EXPECT_EQ(nullptr, above) << "the handler ran";
    EXPECT_EQ(c.Clear ? 9u : 7u, told.size()) << "every node that went, each told";
    for (const auto& [node, times] : told) EXPECT_EQ(1, times);
    EXPECT_EQ(c.Clear ? 0 : 2, tree.Count());
    EXPECT_EQ(tree.Count(), tree.AbsoluteCount());
    UpdateWindow(tree.Handle());
  }
}

// The row at the top of the list is the last child of a parent the program deletes; the
// child's deletion handler works the list from its top (adds a node, moves the focus, brings
// a row into view). The going child has left its parent: the walk from it finds no sibling.
TEST(TreeListFreeingEvents, ADeletionHandlerOfTheGoingTopRowThatWorksTheListFromItsTopTouchesNothingFreed) {
  enum class TWork { Add, Focus, MakeVisible };
  const std::pair<TWork, const char*> works[] = {
      {TWork::Add, "a node added"}, {TWork::Focus, "another node focused"}, {TWork::MakeVisible, "a row made visible"}};
  for (const auto& [work, name] : works) {
    SCOPED_TRACE(name);
    TFreeingCell cell;
    TFreeingForm<TdxTreeListColumn> form;
    TdxTreeList& tree = *form.Tree;
    TdxTreeListNode* parent = tree.GetItem(1);
    TdxTreeListNode* child = parent->AddChild();
    child->SetString(0, L"child");
    parent->SetExpanded(true);
    for (int i = 0; i < 20; ++i) tree.Add()->SetString(0, L"more");  // enough rows to scroll
    tree.SetTopIndex(2);
    ASSERT_EQ(child, tree.TopVisibleNode());
    int heard = 0;
    tree.OnDeletion = [&](TObject*, TdxTreeListNode* node) {
      if (node != child || heard++) return;
      switch (work) {
        case TWork::Add: tree.Add()->SetString(0, L"added"); break;
        case TWork::Focus: tree.SetFocusedNode(tree.GetItem(2)); break;
        case TWork::MakeVisible: tree.GetItem(0)->MakeVisible(); break;
      }
    };
    delete parent;
    tree.OnDeletion = nullptr;
    EXPECT_EQ(1, heard);
    EXPECT_EQ(work == TWork::Add ? 23 : 22, tree.AbsoluteCount());
    EXPECT_NE(nullptr, tree.TopVisibleNode());
    UpdateWindow(tree.Handle());
  }
}

// The user types * on a parent whose subtree is collapsed, which expands it
// whole; OnExpanded empties the list as the parent shows its children, or
// deletes the parent as its first child shows its own. The walk goes on over
// what is left, and nothing freed is touched.
TEST(TreeListFreeingEvents, AnExpandedHandlerThatFreesNodesDuringAWholeExpandTouchesNothingFreed) {
  for (bool clear : {true, false}) {
    SCOPED_TRACE(clear ? "ClearNodes as the parent expands" : "the parent deleted as its child expands");
    TFreeingCell cell;
    {
      TFreeingForm<TdxTreeListColumn> form;
      TdxTreeList& tree = *form.Tree;
      TdxTreeListNode* parent = tree.GetItem(0);
      for (int i = 0; i < 2; ++i) parent->AddChild()->AddChild();
      tree.SetFocusedNode(parent);
      int heard = 0;
      tree.OnExpanded = [&](TObject*, TdxTreeListNode* node) {
        ++heard;
        if (clear && node == parent)
          tree.ClearNodes();
        else if (!clear && node->Parent() == parent)
          delete parent;
      };
      {
        testsupport::TUserHand hand;
        ASSERT_TRUE(testsupport::TakeKeyboard(tree.Handle()));
        testsupport::TypeText(L"*");
        SettleAndPump();
      }
      EXPECT_EQ(clear ? 1 : 2, heard);
      EXPECT_EQ(clear ? 0 : 2, tree.Count());
      UpdateWindow(tree.Handle());
    }
  }
}

// The last node, open on 30 children, collapses while the list is scrolled down to
// them: the rows left no longer fill the window, so the top row moves up, and
// OnChangeTopVisibleNode deletes the collapsing node or empties the list. The user
// clicks the node's button, or the program collapses it. OnCollapsed, which reads
// its node, is not told of the freed one.
TEST(TreeListFreeingEvents, ACollapseWhoseTopRowCorrectionFreesTheNodeTellsNothingOfIt) {
  for (bool click : {true, false})
    for (bool clear : {true, false}) {
      SCOPED_TRACE(testing::Message() << (click ? "the button clicked" : "SetExpanded(false)")
                                      << (clear ? ", ClearNodes" : ", the node deleted"));
      TFreeingCell cell;
      {
        TFreeingForm<TdxTreeListColumn> form;
        TdxTreeList& tree = *form.Tree;
        for (int i = 3; i < 10; ++i) tree.Add()->SetString(0, std::to_wstring(i + 1));
        TdxTreeListNode* last = tree.GetItem(9);
        for (int i = 0; i < 30; ++i) last->AddChild()->SetString(0, std::to_wstring(i));
        last->SetExpanded(true);
        tree.SetTopVisibleNode(tree.GetItem(5));
        tree.SetFocusedNode(last);
        SettleAndPump();
        int moves = 0, collapsed = 0;
        tree.OnChangeTopVisibleNode = [&](TObject*) {
          if (++moves != 1) return;
          if (clear)
            tree.ClearNodes();
          else
            delete last;
        };
        tree.OnCollapsed = [&](TObject*, TdxTreeListNode* node) {
          ++collapsed;
          EXPECT_EQ(0, node->Level());
        };
        if (click) {
          RECT row;
          tree.GetNodeRowRect(last, row);
          POINT button{-1, (row.top + row.bottom) / 2};
          for (int x = 0; x < row.right && button.x < 0; ++x)
            if (tree.GetHitInfo(POINT{x, button.y}).hitType == htButton) button.x = x;
          ASSERT_LE(0, button.x);
          testsupport::TUserHand hand;
          testsupport::ClickAt(tree.ClientToScreen(button));
          SettleAndPump();
        } else {
          last->SetExpanded(false);
        }
        EXPECT_LE(1, moves) << "the top row moved";
        EXPECT_EQ(0, collapsed) << "the node was freed before it could be told";
        UpdateWindow(tree.Handle());
      }
    }
}

namespace {
// Nodes made and freed, counted.
int gNodesMade = 0, gNodesFreed = 0;
struct TCountedNode : TdxTreeListTextNode {
  explicit TCountedNode(TCustomdxTreeList* owner) : TdxTreeListTextNode(owner) { ++gNodesMade; }
  ~TCountedNode() override { ++gNodesFreed; }
};

// A tree list of counted nodes on Form, with Nodes top-level nodes.
TdxTreeList* CountedTree(TForm& form, int nodes) {
  auto* tree = CreateComponent<TdxTreeList>(&form);
  tree->DefaultNodeClass = NodeClassOf<TCountedNode>();
  tree->SetParent(&form);
  tree->CreateColumnEx(ComponentClassOf<TdxTreeListColumn>(), &form);
  for (int i = 0; i < nodes; ++i) tree->Add();
  return tree;
}
}  // namespace

// OnDeletion moves another node into the node that goes (its last child is told
// first, then it), or into the parent whose children go: a node that is going
// takes no children, so the node moved stays where it was, and every node made
// is freed once.
TEST(TreeListFreeingEvents, ANodeMovedIntoANodeThatGoesStaysWhereItWas) {
  struct TCase {
    const char* Name;
    bool IntoParent;
    TdxTreeListNodeAttachMode Mode;
  } const cases[] = {{"into the child going", false, natlAddChild},
                     {"first into the child going", false, natlAddChildFirst},
                     {"into the parent whose child goes", true, natlAddChild}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    gNodesMade = gNodesFreed = 0;
    {
      std::unique_ptr<TForm> form{CreateComponent<TForm>(nullptr, kCreateNew)};
      TdxTreeList* tree = CountedTree(*form, 4);
      TdxTreeListNode* going = tree->GetItem(1);
      going->AddChild();
      TdxTreeListNode* moved = tree->GetItem(3);
      int told = 0;
      tree->OnDeletion = [&](TObject*, TdxTreeListNode* node) {
        if (++told == 1) moved->MoveTo(c.IntoParent ? node->Parent() : node, c.Mode);
      };
      delete going;
      tree->OnDeletion = nullptr;
      EXPECT_EQ(2, told);
      ASSERT_EQ(3, tree->Count());
      EXPECT_EQ(moved, tree->GetItem(2));
      EXPECT_EQ(nullptr, moved->Parent());
      tree->ClearNodes();
    }
    EXPECT_EQ(gNodesMade, gNodesFreed) << "every node made is freed once";
  }
}

// A deletion handler adds a child to the node going (last, first, inserted) or to
// the parent whose child goes: a node that is going takes no children, so the add is refused
// with the list's error and nothing is made that could be lost.
TEST(TreeListFreeingEvents, AChildAddedToANodeThatGoesIsRefused) {
  enum class TAdd { Last, First, Before };
  struct TCase {
    const char* Name;
    bool ToParent;
    TAdd Add;
  } const cases[] = {{"to the node going", false, TAdd::Last},
                     {"first to the node going", false, TAdd::First},
                     {"inserted into the node going", false, TAdd::Before},
                     {"to the parent whose child goes", true, TAdd::Last}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    gNodesMade = gNodesFreed = 0;
    int refused = 0, heard = 0;
    {
      std::unique_ptr<TForm> form{CreateComponent<TForm>(nullptr, kCreateNew)};
      TdxTreeList* tree = CountedTree(*form, 3);
      TdxTreeListNode* going = tree->GetItem(1);
      going->AddChild()->AddChild();
      tree->OnDeletion = [&](TObject*, TdxTreeListNode* node) {
        TdxTreeListNode* to = c.ToParent ? node->Parent() : node;
        if (!to || (c.ToParent ? node->Parent() != going : node != going) || heard++) return;
        try {
          switch (c.Add) {
            case TAdd::Last: to->AddChild(); break;
            case TAdd::First: to->AddChildFirst(); break;
            case TAdd::Before: to->InsertChild(to->GetFirstChild()); break;
          }
        } catch (const EInvaliddxTreeListOperation&) {
          ++refused;
        }
      };
      delete going;
      tree->OnDeletion = nullptr;
      EXPECT_EQ(2, tree->Count());
      EXPECT_EQ(2, tree->AbsoluteCount());
      tree->ClearNodes();
    }
    EXPECT_EQ(1, heard);
    EXPECT_EQ(1, refused) << "the add is refused";
    EXPECT_EQ(gNodesMade, gNodesFreed) << "every node made is freed once";
  }
}

// The same add left uncaught by the program's handler: told from the node's
// destruction, the refusal goes to the application's handler and the deletion
// ends whole (an error out of a destructor would end the process).
TEST(TreeListFreeingEvents, AnErrorLeftUncaughtInADeletionHandlerGoesToTheApplication) {
  gNodesMade = gNodesFreed = 0;
  testsupport::TErrorCount errors;
  {
    std::unique_ptr<TForm> form{CreateComponent<TForm>(nullptr, kCreateNew)};
    TdxTreeList* tree = CountedTree(*form, 3);
    TdxTreeListNode* going = tree->GetItem(1);
    going->AddChild();
    int heard = 0;
    tree->OnDeletion = [&](TObject*, TdxTreeListNode* node) {
      ++heard;
      if (node == going) node->AddChild();
    };
    delete going;
    tree->OnDeletion = nullptr;
    EXPECT_EQ(2, heard);
    EXPECT_EQ(2, tree->Count());
    tree->ClearNodes();
  }
  EXPECT_EQ(1, errors.Count) << errors.Last;
  EXPECT_EQ(gNodesMade, gNodesFreed);
}

// Handlers the tree list tells while a node's destruction repairs the list (the
// selection left, the top row moved): an error one lets through goes to the
// application's handler and the deletion ends whole.
TEST(TreeListFreeingEvents, AnErrorOfAHandlerToldAsANodeGoesGoesToTheApplication) {
  for (bool selection : {true, false}) {
    SCOPED_TRACE(selection ? "OnSelectionChanged" : "OnChangeTopVisibleNode");
    gNodesMade = gNodesFreed = 0;
    testsupport::TErrorCount errors;
    int raised = 0;
    {
      std::unique_ptr<TForm> form{CreateComponent<TForm>(nullptr, kCreateNew)};
      TdxTreeList* tree = CountedTree(*form, 3);
      tree->SetOptions(tree->Options() | OptionBit(aoMultiSelect));
      TdxTreeListNode* going = tree->GetItem(0);
      tree->SetFocusedNode(going);
      tree->ClearSelection();
      going->SetSelected(true);
      const auto raise = [&] {
        ++raised;
        throw Exception(L"handler");
      };
      if (selection)
        tree->OnSelectionChanged = [&](TObject*, TdxTreeListNode*) { raise(); };
      else
        tree->OnChangeTopVisibleNode = [&](TObject*) { raise(); };
      delete going;
      tree->OnSelectionChanged = nullptr;
      tree->OnChangeTopVisibleNode = nullptr;
      EXPECT_EQ(2, tree->Count());
      EXPECT_EQ(0, tree->SelectedCount());
      EXPECT_EQ(tree->GetItem(0), tree->TopVisibleNode());
      tree->ClearNodes();
    }
    EXPECT_LE(1, raised);
    EXPECT_EQ(raised, errors.Count) << errors.Last;
    EXPECT_EQ(gNodesMade, gNodesFreed);
  }
}

// In row mode Left on a child focuses its parent and Right on an open parent its
// first child; OnChangeNode deletes the node the key focused. It is freed once,
// nothing freed is touched (selected), and the focus lands on none.
TEST(TreeListFreeingEvents, ARowModeLeftOrRightWhoseChangeHandlerFreesTheNodeFocusedTouchesNothingFreed) {
  for (WORD key : {WORD(VK_LEFT), WORD(VK_RIGHT)}) {
    SCOPED_TRACE(key == VK_LEFT ? "Left on a child" : "Right on an open parent");
    TFreeingCell cell;
    {
      TFreeingForm<TdxTreeListColumn> form;
      TdxTreeList& tree = *form.Tree;
      tree.SetOptions(tree.Options() | OptionBit(aoRowSelect));
      TdxTreeListNode* parent = tree.GetItem(1);
      TdxTreeListNode* child = parent->AddChild();
      child->SetString(0, L"child");
      child->AddChild()->SetString(0, L"grandchild");
      parent->SetExpanded(true);
      tree.SetFocusedNode(key == VK_LEFT ? child : parent);
      TdxTreeListNode* target = key == VK_LEFT ? parent : child;
      int deleted = 0;
      tree.OnChangeNode = [&](TObject*, TdxTreeListNode*, TdxTreeListNode* node) {
        if (node != target || deleted++) return;
        delete node;
      };
      {
        testsupport::TUserHand hand;
        ASSERT_TRUE(testsupport::TakeKeyboard(tree.Handle()));
        testsupport::PressKey(key);
        SettleAndPump();
      }
      tree.OnChangeNode = nullptr;
      EXPECT_EQ(1, deleted);
      EXPECT_EQ(0, tree.SelectedCount());
      UpdateWindow(tree.Handle());
    }
  }
}

// The user types in a list that searches as it is typed to: the match is focused, the
// selection cleared and the match selected and shown. A handler of the focus or the
// selection deletes the focused node or empties the list; the search goes on with
// what is left, touching nothing freed, and the list takes the next characters.
TEST(TreeListFreeingEvents, ASearchWhoseFocusOrSelectionHandlerFreesTheFocusedNodeTouchesNothingFreed) {
  enum class TEvent { ChangeNode, SelectionChanged, SelectedCountChange };
  const std::pair<TEvent, const char*> events[] = {{TEvent::ChangeNode, "OnChangeNode"},
                                                   {TEvent::SelectionChanged, "OnSelectionChanged"},
                                                   {TEvent::SelectedCountChange, "OnSelectedCountChange"}};
  for (const auto& [event, name] : events)
    for (TListOperation operation : {TListOperation::DeleteFocused, TListOperation::Clear})
      for (bool multiSelect : {false, true}) {
        if (event != TEvent::ChangeNode && !multiSelect) continue;  // the selection's events: a selection only
        SCOPED_TRACE(testing::Message() << name << ", " << NameOf(operation) << (multiSelect ? ", multi-select" : ""));
        TFreeingCell cell;
        TFreeingForm<TdxTreeListColumn> form;
        TdxTreeList& tree = *form.Tree;
        tree.SetOptions(multiSelect ? tree.Options() | OptionBit(aoMultiSelect)
                                    : tree.Options() & ~OptionBit(aoMultiSelect));
        tree.SetOptionsEx(tree.OptionsEx() | OptionBit(aoAutoSearch));
        int heard = 0;
        const auto once = [&] {
          if (++heard == 1) form.Run(operation);
        };
        switch (event) {
          case TEvent::ChangeNode:
            tree.OnChangeNode = [&once](TObject*, TdxTreeListNode*, TdxTreeListNode*) { once(); };
            break;
          case TEvent::SelectionChanged:
            tree.OnSelectionChanged = [&once](TObject*, TdxTreeListNode*) { once(); };
            break;
          case TEvent::SelectedCountChange: tree.OnSelectedCountChange = [&once](TObject*) { once(); }; break;
        }
        {
          testsupport::TUserHand hand;
          ASSERT_TRUE(testsupport::TakeKeyboard(tree.Handle()));
          testsupport::TypeText(L"2");
          SettleAndPump();
          testsupport::TypeText(L"3");
          SettleAndPump();
        }
        tree.OnChangeNode = nullptr;
        tree.OnSelectionChanged = nullptr;
        tree.OnSelectedCountChange = nullptr;
        EXPECT_LE(1, heard) << "the event was raised";
        UpdateWindow(tree.Handle());
      }
}

// The program's button makes a node inside two collapsed parents visible; the
// outer parent's OnExpanded deletes the inner one, and with it the node. The walk
// stops there, the outer parent stays open, and nothing freed is touched.
TEST(TreeListFreeingEvents, MakeNodeVisibleWhoseExpandedHandlerFreesTheInnerParentTouchesNothingFreed) {
  TFreeingCell cell;
  {
    TFreeingForm<TdxTreeListColumn> form;
    TdxTreeList& tree = *form.Tree;
    TdxTreeListNode* outer = tree.GetItem(2);
    TdxTreeListNode* inner = outer->AddChild();
    TdxTreeListNode* node = inner->AddChild();
    outer->AddChild()->SetString(0, L"sibling");
    int deleted = 0;
    tree.OnExpanded = [&](TObject*, TdxTreeListNode* expanded) {
      if (expanded != outer || deleted++) return;
      delete inner;
    };
    TButton* button = ProgramButton(*form.Form, [&] { tree.MakeNodeVisible(node); });
    {
      testsupport::TUserHand hand;
      ClickButton(*button);
      SettleAndPump();
    }
    tree.OnExpanded = nullptr;
    EXPECT_EQ(1, deleted);
    EXPECT_TRUE(outer->Expanded());
    EXPECT_EQ(1, outer->Count());
    UpdateWindow(tree.Handle());
  }
}

// The program's button focuses a node inside a collapsed parent; as the focus
// scrolls it into view the parent's OnExpanded deletes the node the focus left.
// OnChangeNode names no freed node and reads none, and the focus stays put.
TEST(TreeListFreeingEvents, AFocusChangeWhoseScrollIntoViewFreesTheNodeLeftNamesNoFreedNode) {
  TFreeingCell cell;
  {
    TFreeingForm<TdxTreeListColumn> form;
    TdxTreeList& tree = *form.Tree;
    TdxTreeListNode* left = tree.GetItem(0);
    TdxTreeListNode* parent = tree.GetItem(2);
    TdxTreeListNode* node = parent->AddChild();
    ASSERT_EQ(left, tree.FocusedNode());
    int deleted = 0;
    tree.OnExpanded = [&](TObject*, TdxTreeListNode* expanded) {
      if (expanded == parent && !deleted++) delete left;
    };
    int changes = 0, stale = 0;
    tree.OnChangeNode = [&](TObject*, TdxTreeListNode* oldNode, TdxTreeListNode* focused) {
      ++changes;
      stale += (oldNode == left) + (focused == left);
      if (oldNode) (void)oldNode->Level();
    };
    TButton* button = ProgramButton(*form.Form, [&] { tree.SetFocusedNode(node); });
    {
      testsupport::TUserHand hand;
      ClickButton(*button);
      SettleAndPump();
    }
    tree.OnExpanded = nullptr;
    tree.OnChangeNode = nullptr;
    EXPECT_EQ(1, deleted);
    EXPECT_EQ(1, changes);
    EXPECT_EQ(0, stale) << "the change event named the freed node";
    EXPECT_EQ(node, tree.FocusedNode());
    UpdateWindow(tree.Handle());
  }
}

namespace {

// Four 60-pixel columns A..D shown and two hidden ones, a and b (guarded), each
// in a band of its own when the bands are shown (those of a and b hidden).
struct TDragOverForm {
  testsupport::TUserHand Hand;
  std::unique_ptr<TForm> Form{CreateComponent<TForm>(nullptr, kCreateNew)};
  TdxTreeList* Tree = CreateComponent<TdxTreeList>(Form.get());
  std::vector<TdxTreeListColumn*> Columns;
  explicit TDragOverForm(bool bands) {
    Form->SetBounds(0, 0, 400, 300);
    Tree->SetParent(Form.get());
    Tree->SetBounds(0, 0, 300, 200);
    for (const wchar_t* name : {L"A", L"B", L"C", L"D", L"a", L"b"}) {
      TdxTreeListColumn* column =
          Tree->CreateColumnEx(ComponentClassOf<testsupport::TGuarded<TdxTreeListColumn>>(), Form.get());
      column->SetCaption(name);
      column->SetWidth(60);
      Columns.push_back(column);
    }
    for (int i = 0; i < 6; ++i) {
      const bool hidden = i >= 4;
      if (!bands) {
        Columns[std::size_t(i)]->SetVisible(!hidden);
        continue;
      }
      if (i > 0) Tree->Bands().Add();
      Tree->Bands().GetItem(i)->SetCaption(Columns[std::size_t(i)]->Caption());
      Columns[std::size_t(i)]->SetBandIndex(i);
      Tree->Bands().GetItem(i)->SetVisible(!hidden);
    }
    Tree->SetShowBands(bands);
    Form->Show();
    SetForegroundWindow(Form->Handle());
    SettleAndPump();
  }
  ~TDragOverForm() {
    Tree->EndColumnsCustomizing();
    Tree->DestroyColumns();
  }
  POINT Screen(POINT p) { return Tree->ClientToScreen(p); }
  // The captions of what shows, left to right, and of what is hidden.
  std::wstring Shown(bool bands) {
    TdxGridDrawInfo info;
    Tree->CalcDrawInfo(info);
    std::wstring shown;
    if (bands) {
      for (const TdxGridBandDrawInfo& b : info.BandsInfo)
        shown += Tree->Bands().GetItem(Tree->GetAbsoluteBandIndex(b.Index))->Caption();
    } else {
      for (const TdxGridHeaderDrawInfo& h : info.HeadersInfo) shown += Tree->Columns(h.AbsoluteIndex)->Caption();
    }
    return shown;
  }
};

}  // namespace

// The user drags C past D, or drags a out of the customizing box past D, by its
// header or by its band. OnDragOverHeader or OnDragOverBand deletes an earlier
// column or band (A), or the dragged one: the drag follows its own column or
// band to the drop, or ends as Escape does once that is gone.
TEST(TreeListFreeingEvents, ADragOverHandlerThatDeletesAColumnOrBandLeavesTheDragOnItsOwn) {
  struct TCase {
    bool Bands, FromBox, DeletesDragged;
    const wchar_t* Shown;
  };
  const TCase cases[] = {
      {false, false, false, L"BDC"}, {false, false, true, L"ABD"},
      {false, true, false, L"BCDa"}, {false, true, true, L"ABCD"},
      {true, false, false, L"BDC"},  {true, false, true, L"ABD"},
      {true, true, false, L"BCDa"},  {true, true, true, L"ABCD"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.Bands ? "OnDragOverBand, " : "OnDragOverHeader, ")
                                    << (c.FromBox ? "a out of the box, " : "C from the panel, ")
                                    << (c.DeletesDragged ? "the dragged one deleted" : "A deleted"));
    TFreeingCell cell;
    {
      TDragOverForm form(c.Bands);
      TdxTreeList& tree = *form.Tree;
      int heard = 0;
      if (c.Bands) {
        tree.OnDragOverBand = [&](TObject*, TdxTreeListBand* band, POINT, bool&) {
          if (++heard == 1) delete (c.DeletesDragged ? band : tree.Bands().GetItem(0));
        };
      } else {
        tree.OnDragOverHeader = [&](TObject*, TdxTreeListColumn* column, POINT, bool&) {
          if (++heard == 1) delete (c.DeletesDragged ? column : form.Columns[0]);
        };
      }
      TdxGridDrawInfo info;
      tree.CalcDrawInfo(info);
      const RECT from = c.Bands ? info.BandsInfo[2].BandRect : info.HeadersInfo[2].HeaderRect;
      const RECT last = c.Bands ? info.BandsInfo[3].BandRect : info.HeadersInfo[3].HeaderRect;
      const int y = (from.top + from.bottom) / 2;
      if (c.FromBox) {
        tree.ColumnsCustomizing();
        SettleAndPump();
        TdxCustomizingListBox* list = c.Bands ? static_cast<TdxCustomizingListBox*>(tree.CustomizingBandListBox())
                                              : tree.CustomizingHeaderListBox();
        ASSERT_NE(nullptr, list);
        ASSERT_TRUE(DragItemOut(*list, L"a"));
      } else {
        testsupport::MoveMouseTo(form.Screen(POINT{(from.left + from.right) / 2, y}));
        testsupport::MouseDown();
        testsupport::MoveMouseTo(form.Screen(POINT{(from.left + from.right) / 2 + 20, y}));
      }
      testsupport::MoveMouseTo(form.Screen(POINT{last.right - 5, y}));
      testsupport::MoveMouseTo(form.Screen(POINT{last.right - 4, y}));
      testsupport::MouseUp();
      SettleAndPump();
      EXPECT_LE(1, heard) << "the event was raised";
      EXPECT_EQ(tsNormal, tree.State());
      EXPECT_EQ(std::wstring(c.Shown), form.Shown(c.Bands));
      InvalidateRect(tree.Handle(), nullptr, TRUE);
      UpdateWindow(tree.Handle());
    }
  }
}

// A paint handler that frees a node ends the paint (nothing it drew from is
// touched) and the list paints whole once more; a handler that frees on every
// paint gets that one paint more, not paints for ever. The node freed is a
// child under a collapsed row, whose going asks for no repaint of its own.
TEST(TreeListFreeingEvents, APaintHandlerThatFreesEndsThePaintAndTheListPaintsWholeOnceMore) {
  for (const bool everyPaint : {false, true}) {
    SCOPED_TRACE(everyPaint ? "a child freed by every paint" : "a child freed by the first paint");
    TFreeingCell cell;
    {
      TFreeingForm<TdxTreeListColumn> form;
      TdxTreeList& tree = *form.Tree;
      TdxTreeListNode* collapsed = tree.GetItem(2);
      for (int i = 0; i < 20; ++i) collapsed->AddChild();
      SettleAndPump();
      UpdateWindow(tree.Handle());
      int frees = 0;
      tree.OnCustomDrawCell = [&](auto&&...) {
        if ((everyPaint || frees == 0) && collapsed->Count() > 0) {
          ++frees;
          delete collapsed->GetItem(0);
        }
      };
      tree.ResetPaintStats();
      const std::int64_t endedBefore = tree.PaintWalks().Ended();
      InvalidateRect(tree.Handle(), nullptr, FALSE);
      SettleAndPump();
      const std::int64_t ended = tree.PaintWalks().Ended() - endedBefore;
      EXPECT_EQ(2, tree.PaintStats().Paints) << "the ended paint and one whole paint more";
      EXPECT_EQ(everyPaint ? 2 : 1, frees);
      EXPECT_EQ(everyPaint ? 2 : 1, ended);
      // Three rows of two cells: the first paint ended at its first cell, the second drew all
      // of them unless it ended too.
      EXPECT_EQ(everyPaint ? 2 : 7, tree.PaintStats().CellsDrawn);
      tree.OnCustomDrawCell = nullptr;
    }
  }
}

namespace {

// A program's tree list whose cell text, once read, is told to OnText, and a header
// caption to OnCaption.
struct TTextHookTree : TdxTreeList {
  using TdxTreeList::TdxTreeList;
  std::function<void(const TdxTreeListNode*, int)> OnText;
  std::function<void(int)> OnCaption;
  WideString GetNodeString(const TdxTreeListNode* node, int column) override {
    WideString text = TdxTreeList::GetNodeString(node, column);
    if (OnText) OnText(node, column);
    return text;
  }
  void GetHeaderCaption(int column, WideString& text) override {
    TdxTreeList::GetHeaderCaption(column, text);
    if (OnCaption) OnCaption(column);
  }
};

}  // namespace

// The program's list, given to the text export, empties the tree list or deletes a row from
// its OnChange as the first row's line goes in; or the program's cell text does as the first
// row's first cell is read. The export touches no freed node, writes no line of a row that
// went and goes on with the rows that live.
TEST(TreeListFreeingEvents, AnExportWhoseListHandlerFreesRowsGoesOnWithTheLivingOnes) {
  enum class TFree { Clear, TheRowWritten, TheNextRow, TheRowWrittenAndTheNext, TheLastColumn };
  enum class TExport { All, Selected, Focused };  // Focused: SaveSelectedToStrings of one focused row
  struct TCase {
    const char* Name;
    TExport Export;
    bool FromText;  // freed by the cell text, else by the list's OnChange
    TFree Free;
    std::vector<std::wstring> Rows;
  };
  const TCase cases[] = {
      {"all, emptied", TExport::All, false, TFree::Clear, {L"1\t1"}},
      {"all, the row written deleted", TExport::All, false, TFree::TheRowWritten, {L"1\t1", L"2\t2", L"3\t3"}},
      {"all, the next row deleted", TExport::All, false, TFree::TheNextRow, {L"1\t1", L"3\t3"}},
      {"selected, emptied", TExport::Selected, false, TFree::Clear, {L"1\t1"}},
      {"selected, the row written deleted", TExport::Selected, false, TFree::TheRowWritten,
       {L"1\t1", L"2\t2", L"3\t3"}},
      {"selected, the next row deleted", TExport::Selected, false, TFree::TheNextRow, {L"1\t1", L"3\t3"}},
      {"all, emptied by a cell text", TExport::All, true, TFree::Clear, {}},
      {"all, the row read deleted by its cell text", TExport::All, true, TFree::TheRowWritten, {L"2\t2", L"3\t3"}},
      {"selected, emptied by a cell text", TExport::Selected, true, TFree::Clear, {}},
      {"selected, the row read deleted by its cell text", TExport::Selected, true, TFree::TheRowWritten,
       {L"2\t2", L"3\t3"}},
      {"focused, the row read deleted by its cell text", TExport::Focused, true, TFree::TheRowWritten, {}},
      {"all, the row written and the next deleted", TExport::All, false, TFree::TheRowWrittenAndTheNext,
       {L"1\t1", L"3\t3"}},
      {"selected, the row written and the next deleted", TExport::Selected, false, TFree::TheRowWrittenAndTheNext,
       {L"1\t1", L"3\t3"}},
      {"all, a column deleted by the first cell text", TExport::All, true, TFree::TheLastColumn, {L"1", L"2", L"3"}},
      {"selected, a column deleted by the first cell text", TExport::Selected, true, TFree::TheLastColumn,
       {L"1", L"2", L"3"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TFreeingCell cell;
    TFreeingForm<TdxTreeListColumn, TTextHookTree> form;
    TTextHookTree& tree = *form.Tree;
    if (c.Export == TExport::Selected) {
      tree.SetOptions(tree.Options() | OptionBit(aoMultiSelect));
      for (int i = 0; i < tree.Count(); ++i) tree.GetItem(i)->SetSelected(true);
    }
    const auto free = [&] {
      switch (c.Free) {
        case TFree::Clear: tree.ClearNodes(); break;
        case TFree::TheRowWritten: delete tree.GetItem(0); break;
        case TFree::TheNextRow: delete tree.GetItem(1); break;
        case TFree::TheRowWrittenAndTheNext:
          delete tree.GetItem(1);
          delete tree.GetItem(0);
          break;
        case TFree::TheLastColumn: delete form.Column; break;
      }
    };
    TStringList list;
    bool freed = false;
    if (c.FromText) {
      tree.OnText = [&, first = tree.GetItem(0)](const TdxTreeListNode* node, int column) {
        if (node == first && column == 0 && !std::exchange(freed, true)) free();
      };
    } else {
      list.OnChange = [&](TObject*) {
        if (list.Count() == 2) free();  // the header and the first row are in
      };
    }
    if (c.Export == TExport::All)
      tree.SaveAllToStrings(list);
    else
      tree.SaveSelectedToStrings(list);
    list.OnChange = nullptr;
    tree.OnText = nullptr;
    std::vector<std::wstring> rows;
    for (int i = 1; i < list.Count(); ++i) rows.push_back(list[i]);
    EXPECT_EQ(c.Rows, rows);
  }
  // A header caption of the program's that deletes a column: the line has the captions of the
  // columns that are left.
  TFreeingCell cell;
  TFreeingForm<TdxTreeListColumn, TTextHookTree> form;
  form.Tree->Columns(0)->SetCaption(L"A");
  form.Column->SetCaption(L"B");
  form.Tree->OnCaption = [&, deleted = false](int) mutable {
    if (!std::exchange(deleted, true)) delete form.Column;
  };
  TStringList list;
  form.Tree->SaveAllToStrings(list);
  form.Tree->OnCaption = nullptr;
  ASSERT_EQ(4, list.Count());
  EXPECT_EQ(L"A\r\n", list[0]);
}

// The program's cell text deletes the row it is read for, or empties the list, while the list
// paints its cells, measures rows that grow with their text, or searches for what the user
// types: the paint, measure or search ends there, touching nothing freed, and the list shows
// what is left.
TEST(TreeListFreeingEvents, ACellTextThatFreesRowsWhileRowsArePaintedMeasuredOrSearchedTouchesNothingFreed) {
  enum class TRoad { Paint, RowHeights, Search };
  const std::pair<TRoad, const char*> roads[] = {
      {TRoad::Paint, "paint"}, {TRoad::RowHeights, "row heights"}, {TRoad::Search, "search"}};
  for (const auto& [road, name] : roads)
    for (bool clear : {false, true}) {
      SCOPED_TRACE(testing::Message() << name << (clear ? ", ClearNodes" : ", the row deleted"));
      TFreeingCell cell;
      TFreeingForm<TdxTreeListColumn, TTextHookTree> form;
      TTextHookTree& tree = *form.Tree;
      TdxTreeListNode* target = tree.GetItem(road == TRoad::Search ? 1 : 0);
      bool freed = false;
      const auto freeOnce = [&](const TdxTreeListNode* node, int) {
        if (node != target || std::exchange(freed, true)) return;
        if (clear)
          tree.ClearNodes();
        else
          delete target;
      };
      if (road != TRoad::Search) {
        if (road == TRoad::RowHeights) {
          tree.SetOptionsEx(tree.OptionsEx() | OptionBit(aoRowAutoHeight));
          tree.SetMaxRowLineCount(3);
        }
        UpdateWindow(tree.Handle());
        tree.OnText = freeOnce;
        tree.ResetNodeRowHeights();
        InvalidateRect(tree.Handle(), nullptr, FALSE);
        SettleAndPump();
      } else {
        tree.SetOptionsEx(tree.OptionsEx() | OptionBit(aoAutoSearch));
        testsupport::TUserHand hand;
        ASSERT_TRUE(testsupport::TakeKeyboard(tree.Handle()));
        SettleAndPump();
        UpdateWindow(tree.Handle());
        tree.OnText = freeOnce;
        testsupport::TypeText(L"2");
        SettleAndPump();
      }
      tree.OnText = nullptr;
      EXPECT_TRUE(freed);
      EXPECT_EQ(clear ? 0 : 2, tree.Count());
      UpdateWindow(tree.Handle());
    }
}

}  // namespace treelist_test

namespace treelist_test {
namespace {

enum class TSortFree { TheNode, Clear, TheColumn };
const char* NameOf(TSortFree f) {
  return f == TSortFree::TheNode ? "the edited node" : f == TSortFree::Clear ? "ClearNodes" : "the sorted column";
}
constexpr TSortFree kSortFrees[] = {TSortFree::TheNode, TSortFree::Clear, TSortFree::TheColumn};

// Form's list sorted by its second column under aoAutoSortRefresh, with a compare handler that
// frees (the first node, every node or Column) the first time it runs.
template <class T, class TTree>
void ArmFreeingSort(TFreeingForm<T, TTree>& form, TSortFree free, TdxTreeListColumn* column, int& compares) {
  TTree& tree = *form.Tree;
  tree.SetOptions(tree.Options() | OptionBit(aoAutoSort) | OptionBit(aoEditing));
  tree.SetOptionsEx(tree.OptionsEx() | OptionBit(aoAutoSortRefresh));
  form.Column->SetSorted(csUp);
  tree.OnCompare = [&tree, &compares, free, column, node = tree.GetItem(0)](TObject*, TdxTreeListNode* a,
                                                                           TdxTreeListNode* b, int& result) {
    result = CompareTextOrdinal(a->GetString(1), b->GetString(1), true);
    if (compares++ != 0) return;
    switch (free) {
      case TSortFree::TheNode: delete node; break;
      case TSortFree::Clear: tree.ClearNodes(); break;
      case TSortFree::TheColumn: delete column; break;
    }
  };
}

// The list as its nodes stand: every top-level node once, at its index, and as many as Count rows.
template <class TTree>
void ExpectWholeList(TTree& tree, int count) {
  EXPECT_EQ(count, tree.Count());
  EXPECT_EQ(count, tree.AbsoluteCount());
  for (int i = 0; i < tree.Count(); ++i) {
    EXPECT_EQ(i, tree.GetItem(i)->Index());
    EXPECT_EQ(i, tree.GetAbsoluteIndex(tree.GetItem(i)));
  }
}

// The user edits Tree's focused cell: F2, "zz", Enter.
void TypeIntoTheFocusedCell(TdxTreeList& tree) {
  testsupport::TUserHand hand;
  ASSERT_TRUE(testsupport::TakeKeyboard(tree.Handle()));
  testsupport::PressKey(VK_F2);
  testsupport::TypeText(L"zz");
  testsupport::PressKey(VK_RETURN);
  SettleAndPump();
}

int LeftAfter(TSortFree free) { return free == TSortFree::TheNode ? 2 : free == TSortFree::Clear ? 0 : 3; }

}  // namespace

// The user edits the sorted column's cell (F2, "zz", Enter) of a list re-sorted as its data
// change, and the program's compare handler frees the edited node, empties the list or deletes
// the sorted column: the store stops where either went, touches nothing freed, raises no
// OnEdited for a freed node, and leaves the list whole.
TEST(TreeListFreeingEvents, AnEditsStoreWhoseReSortFreesTheNodeOrTheColumnStopsThere) {
  for (TSortFree free : kSortFrees) {
    SCOPED_TRACE(NameOf(free));
    TFreeingCell cell;
    TFreeingForm<TdxTreeListColumn> form;
    TdxTreeList& tree = *form.Tree;
    int compares = 0;
    ArmFreeingSort(form, free, form.Column, compares);
    TdxTreeListNode* edited = tree.GetItem(0);
    tree.SetFocusedNode(edited);
    tree.SetFocusedColumn(1);
    std::vector<const TdxTreeListNode*> editedNodes;
    tree.OnEdited = [&](TObject*, TdxTreeListNode* node) { editedNodes.push_back(node); };
    TypeIntoTheFocusedCell(tree);
    tree.OnCompare = nullptr;
    tree.OnEdited = nullptr;
    EXPECT_GT(compares, 0) << "the store re-sorted";
    if (free == TSortFree::TheColumn)
      EXPECT_EQ(std::vector<const TdxTreeListNode*>{edited}, editedNodes);
    else
      EXPECT_TRUE(editedNodes.empty()) << "no OnEdited for a freed node";
    ExpectWholeList(tree, LeftAfter(free));
  }
}

// The user's edit of the second column (F2, "zz", Enter) whose change or validation handlers, the
// column's or the list's, free the edited node, empty the list or delete the column: the editing
// ends with nothing freed touched, no OnEdited for a freed node, and the list whole.
TEST(TreeListFreeingEvents, AnEditsChangeOrValidationHandlerThatFreesTheNodeOrTheColumnTouchesNothingFreed) {
  enum class THandler { ColumnChange, ListChange, ColumnValidate, ListValidate };
  const char* const names[] = {"the column's OnChange", "OnEditChange", "the column's OnValidate", "OnEditValidate"};
  for (THandler handler : {THandler::ColumnChange, THandler::ListChange, THandler::ColumnValidate, THandler::ListValidate})
    for (TSortFree free : kSortFrees) {
      SCOPED_TRACE(testing::Message() << names[int(handler)] << ", " << NameOf(free));
      TFreeingCell cell;
      TFreeingForm<TdxTreeListColumn> form;
      TdxTreeList& tree = *form.Tree;
      TdxTreeListNode* edited = tree.GetItem(0);
      tree.SetFocusedNode(edited);
      tree.SetFocusedColumn(1);
      int heard = 0;
      bool freed = false;
      const auto once = [&, column = form.Column] {
        if (++heard != 1) return;
        switch (free) {
          case TSortFree::TheNode: delete edited; break;
          case TSortFree::Clear: tree.ClearNodes(); break;  // which ends the editing first
          case TSortFree::TheColumn: delete column; break;
        }
        freed = free != TSortFree::TheColumn;
      };
      switch (handler) {
        case THandler::ColumnChange: form.Column->OnChange = [&](TObject*) { once(); }; break;
        case THandler::ListChange: tree.OnEditChange = [&](TObject*) { once(); }; break;
        case THandler::ColumnValidate:
          form.Column->OnValidate = [&](TObject*, WideString&, bool&) { once(); };
          break;
        case THandler::ListValidate: tree.OnEditValidate = [&](TObject*, WideString&, bool&) { once(); }; break;
      }
      int editedFreed = 0;
      tree.OnEdited = [&](TObject*, TdxTreeListNode* node) { editedFreed += freed && node == edited; };
      TypeIntoTheFocusedCell(tree);
      tree.OnEditChange = nullptr;
      tree.OnEditValidate = nullptr;
      tree.OnEdited = nullptr;
      EXPECT_GE(heard, 1) << "the handler ran";
      EXPECT_EQ(0, editedFreed) << "no OnEdited for a freed node";
      ExpectWholeList(tree, LeftAfter(free));
      if (free == TSortFree::TheNode) {
        EXPECT_NE(L"zz", tree.GetItem(0)->GetString(1)) << "written into another node";
      }
    }
}

// The other stores that re-sort: each column type's store of its editor's value, the value or text
// a program sets from code, and a wrapper's store through the column it borrows.
TEST(TreeListFreeingEvents, EveryStoreWhoseReSortFreesTheNodeOrTheColumnStopsThere) {
  using TStore = void (*)(TdxTreeListNode* node, TdxTreeListColumn* column, TCustomdxTreeList* tree);
  const auto byEditor = [](TdxTreeListNode* node, TdxTreeListColumn* column, TCustomdxTreeList* tree) {
    std::unique_ptr<TdxInplaceEdit> editor(column->GetEditorClass()->Create(tree));
    Variant value;
    column->AssignEditValue(node, editor.get(), value);
  };
  struct TCase {
    const char* Name;
    TComponentClass Class;
    TStore Store;
  };
  const TCase cases[] = {
      {"text column", ComponentClassOf<testsupport::TGuarded<TdxTreeListColumn>>(), byEditor},
      {"check column", ComponentClassOf<testsupport::TGuarded<TdxTreeListCheckColumn>>(), byEditor},
      {"spin column", ComponentClassOf<testsupport::TGuarded<TdxTreeListSpinColumn>>(), byEditor},
      {"time column", ComponentClassOf<testsupport::TGuarded<TdxTreeListTimeColumn>>(), byEditor},
      {"currency column", ComponentClassOf<testsupport::TGuarded<TdxTreeListCurrencyColumn>>(), byEditor},
      {"MRU column", ComponentClassOf<testsupport::TGuarded<TdxTreeListMRUColumn>>(), byEditor},
      {"graphic column", ComponentClassOf<testsupport::TGuarded<TdxTreeListGraphicColumn>>(), byEditor},
      {"blob column", ComponentClassOf<testsupport::TGuarded<TdxTreeListBlobColumn>>(), byEditor},
      {"a text set from code", ComponentClassOf<testsupport::TGuarded<TdxTreeListColumn>>(),
       [](TdxTreeListNode* node, TdxTreeListColumn*, TCustomdxTreeList*) { node->SetString(1, L"zz"); }},
      {"a value set from code", ComponentClassOf<testsupport::TGuarded<TdxTreeListColumn>>(),
       [](TdxTreeListNode* node, TdxTreeListColumn*, TCustomdxTreeList*) { node->SetValue(1, Variant(L"zz")); }},
  };
  for (const TCase& c : cases)
    for (TSortFree free : kSortFrees) {
      SCOPED_TRACE(testing::Message() << c.Name << ", " << NameOf(free));
      TFreeingCell cell;
      TFreeingForm<TdxTreeListColumn> form;
      TdxTreeList& tree = *form.Tree;
      // The column of the case in place of the form's second one.
      delete form.Column;
      form.Column = tree.CreateColumnEx(c.Class, form.Form.get());
      int compares = 0;
      ArmFreeingSort(form, free, form.Column, compares);
      c.Store(tree.GetItem(0), form.Column, &tree);
      tree.OnCompare = nullptr;
      EXPECT_GT(compares, 0) << "the store re-sorted";
      ExpectWholeList(tree, LeftAfter(free));
    }
  // A wrapper stores through the text column it borrows for the node: the borrowed column or the
  // wrapper (the sorted one) may go.
  for (bool wrapperGoes : {false, true})
    for (TSortFree free : kSortFrees) {
      SCOPED_TRACE(testing::Message() << "wrapper, " << NameOf(free) << (wrapperGoes ? " (the wrapper)" : " (the borrowed)"));
      TFreeingCell cell;
      TFreeingForm<TdxTreeListWrapperColumn> form;
      TdxTreeList& tree = *form.Tree;
      TdxTreeListColumn* borrowed =
          tree.CreateColumnEx(ComponentClassOf<testsupport::TGuarded<TdxTreeListColumn>>(), form.Form.get());
      form.Column->OnGetReferenceColumn = [borrowed](TObject*, TdxTreeListNode*, TdxTreeListColumn*& column) {
        column = borrowed;
      };
      int compares = 0;
      ArmFreeingSort(form, free, wrapperGoes ? static_cast<TdxTreeListColumn*>(form.Column) : borrowed, compares);
      std::unique_ptr<TdxInplaceEdit> editor(borrowed->GetEditorClass()->Create(&tree));
      Variant value;
      form.Column->AssignEditValue(tree.GetItem(0), editor.get(), value);
      tree.OnCompare = nullptr;
      EXPECT_GT(compares, 0) << "the store re-sorted";
      ExpectWholeList(tree, LeftAfter(free));
    }
}

}  // namespace treelist_test

namespace treelist_test {
namespace {

// Four guarded columns A..D in three guarded bands (A and D in the first), three nodes, the
// user's editor open on C (F2 and typed keys). The editor's store deletes what Freeing names.
struct TWidthsForm {
  testsupport::TFreedObjectWatch Watch;
  int Errors = 0;
  std::unique_ptr<TForm> Form{CreateComponent<TForm>(nullptr, kCreateNew)};
  TdxTreeList* Tree;
  TdxTreeListColumn* Columns[4];
  TdxTreeListBand* Bands[3];
  TWidthsForm() {
    Application().OnException = [this](TObject*, const std::exception_ptr&) { ++Errors; };
    Form->SetBounds(0, 0, 500, 300);
    Tree = CreateComponent<TdxTreeList>(Form.get());
    Tree->DefaultNodeClass = NodeClassOf<testsupport::TGuarded<TdxTreeListTextNode>>();
    Tree->SetParent(Form.get());
    Tree->SetBounds(0, 0, 400, 200);
    Tree->Bands().Clear();
    for (TdxTreeListBand*& b : Bands) {
      b = new testsupport::TGuarded<TdxTreeListBand>(&Tree->Bands());
      b->SetWidth(120);
    }
    for (int i = 0; i < 4; ++i) {
      Columns[i] = Tree->CreateColumnEx(ComponentClassOf<testsupport::TGuarded<TdxTreeListColumn>>(), Form.get());
      Columns[i]->SetWidth(60);
      Columns[i]->SetBandIndex(i == 3 ? 0 : i);
    }
    for (const wchar_t* text : {L"1", L"2", L"3"}) {
      TdxTreeListNode* node = Tree->Add();
      for (int i = 0; i < 4; ++i) node->SetString(i, text);
    }
    Tree->SetShowBands(true);
    Tree->SetOptions((Tree->Options() | OptionBit(aoEditing)) & ~(OptionBit(aoRowSelect) | OptionBit(aoAutoSort)));
    Form->Show();
    SetForegroundWindow(Form->Handle());
    Tree->SetFocus();
    Tree->SetFocusedNode(Tree->GetItem(0));
    Tree->SetFocusedColumn(3);  // C, after A, D and B
    SettleAndPump();
  }
  ~TWidthsForm() {
    Tree->ClearNodes();
    Tree->DestroyColumns();
    Tree->Bands().Clear();
    Application().OnException = nullptr;
  }
};

}  // namespace

// A program's width distributions called while the user's editor is open: the update they take
// stores the editor's value first, and the store's OnEdited deletes a column or a band. They go
// on with what lives, touching nothing freed: the widths come out as when the same deletion came
// (inside an update) before the call.
TEST(TreeListFreeingEvents, AWidthDistributionWhoseEditorStoreDeletesAColumnOrBandKeepsToWhatLives) {
  struct TRoutine {
    const char* Name;
    bool AutoWidth;
    void (*Call)(TWidthsForm&);
  };
  const TRoutine routines[] = {
      {"SetBandWidthAuto", true, [](TWidthsForm& f) { f.Tree->SetBandWidthAuto(1, 150); }},
      {"SetBandWidthAuto, the last band", true, [](TWidthsForm& f) { f.Tree->SetBandWidthAuto(2, 150); }},
      {"SetHeaderWidthAuto", true, [](TWidthsForm& f) { f.Tree->SetHeaderWidthAuto(0, 0, 40); }},
      {"SetBandWidthByHeaders", false, [](TWidthsForm& f) { f.Tree->SetBandWidthByHeaders(0, 200); }},
      {"SetHeaderWidthInBand", false, [](TWidthsForm& f) { f.Tree->SetHeaderWidthInBand(0, 0, 90); }},
      {"StabilizeAutoWidth", true, [](TWidthsForm& f) { f.Tree->StabilizeAutoWidth(); }},
      {"AdjustColumnsWidth", false, [](TWidthsForm& f) { f.Tree->AdjustColumnsWidth(); }},
      {"ScaleBandWidths", false, [](TWidthsForm& f) { f.Tree->ScaleBandWidths(3, 2); }},
      {"ScaleHeaderWidths", false, [](TWidthsForm& f) { f.Tree->ScaleHeaderWidths(0, 3, 2); }},
      {"ApplyColumnBestFit", false, [](TWidthsForm& f) { f.Tree->ApplyColumnBestFit(3); }},
  };
  enum class TFreeing { ColumnD, BandB, BandA };
  const auto free = [](TWidthsForm& f, TFreeing freeing) {
    if (freeing == TFreeing::ColumnD)
      delete f.Columns[3];
    else
      delete f.Bands[freeing == TFreeing::BandB ? 1 : 0];
  };
  // Every shown band's and header's left and right edge.
  const auto layout = [](TdxTreeList& tree) {
    std::vector<int> edges;
    TdxGridDrawInfo info;
    tree.CalcDrawInfo(info);
    for (const TdxGridBandDrawInfo& b : info.BandsInfo) edges.insert(edges.end(), {int(b.BandRect.left), int(b.BandRect.right)});
    edges.push_back(-1);
    for (const TdxGridHeaderDrawInfo& h : info.HeadersInfo)
      edges.insert(edges.end(), {h.AbsoluteIndex, int(h.HeaderRect.left), int(h.HeaderRect.right)});
    return edges;
  };
  for (const TRoutine& r : routines)
    for (TFreeing freeing : {TFreeing::ColumnD, TFreeing::BandB, TFreeing::BandA}) {
      SCOPED_TRACE(testing::Message() << r.Name << ", deleting " << (freeing == TFreeing::ColumnD ? "column D"
                                                                     : freeing == TFreeing::BandB ? "band B"
                                                                                                  : "band A"));
      std::vector<int> expected;
      {
        TWidthsForm f;
        if (r.AutoWidth) f.Tree->SetOptions(f.Tree->Options() | OptionBit(aoAutoWidth));
        // Inside an update, as the store's deletion comes: a band's columns keep their band indexes.
        WithinUpdate(*f.Tree, [&] { free(f, freeing); });
        r.Call(f);
        SettleAndPump();
        expected = layout(*f.Tree);
      }
      TWidthsForm f;
      TdxTreeList& tree = *f.Tree;
      if (r.AutoWidth) tree.SetOptions(tree.Options() | OptionBit(aoAutoWidth));
      int edited = 0;
      tree.OnEdited = [&](TObject*, TdxTreeListNode*) {
        if (++edited == 1) free(f, freeing);
      };
      {
        testsupport::TUserHand hand;
        testsupport::PressKey(VK_F2);
        testsupport::TypeText(L"zz");
        SettleAndPump();
      }
      ASSERT_TRUE(tree.IsEditing());
      r.Call(f);
      SettleAndPump();
      EXPECT_EQ(1, edited);
      EXPECT_EQ(L"zz", tree.GetItem(0)->GetString(2)) << "the typed text stored";
      InvalidateRect(tree.Handle(), nullptr, TRUE);
      UpdateWindow(tree.Handle());
      EXPECT_EQ(expected, layout(tree)) << "bands' edges, then each header's column, left and right";
      EXPECT_EQ(0, f.Errors);
      EXPECT_EQ(0, f.Watch.Touches()) << "nothing touched a freed column or band";
    }
}

// The program's placements of a band or a header (and a band or header hidden), called while the user's editor is open, whose
// store deletes the band or column they name: they take what the index names once the store ran,
// and raise their event only for a living one (whose caption the handler reads).
TEST(TreeListFreeingEvents, APlacementWhoseEditorStoreDeletesItsBandOrColumnTouchesNothingFreed) {
  struct TCase {
    const char* Name;
    bool Band;  // band A deleted, else column A
    void (*Call)(TdxTreeList&);
  };
  const TCase cases[] = {
      {"ShowBandAt", true, [](TdxTreeList& tree) { tree.ShowBandAt(0, 1); }},
      {"MoveHeaderTo", false, [](TdxTreeList& tree) { tree.MoveHeaderTo(0, 1, 0, 0); }},
      {"ShowHeaderAt", false, [](TdxTreeList& tree) { tree.ShowHeaderAt(0, 1, 0, 0); }},
      {"HideBand", true, [](TdxTreeList& tree) { tree.HideBand(0); }},
      {"HideHeader", false, [](TdxTreeList& tree) { tree.HideHeader(0); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TWidthsForm f;
    TdxTreeList& tree = *f.Tree;
    std::vector<std::wstring> heard;
    tree.OnShowBand = [&](TObject*, TdxTreeListBand* band, int) { heard.push_back(band->Caption()); };
    tree.OnHeaderMoved = [&](TObject*, TdxTreeListColumn* column) { heard.push_back(column->Caption()); };
    tree.OnShowHeader = [&](TObject*, TdxTreeListColumn* column, int, int, int) { heard.push_back(column->Caption()); };
    tree.OnHideBand = [&](TObject*, TdxTreeListBand* band) { heard.push_back(band->Caption()); };
    tree.OnHideHeader = [&](TObject*, TdxTreeListColumn* column) { heard.push_back(column->Caption()); };
    // The header panel fitted to its captions takes the update again as a band goes.
    tree.SetOptionsEx(tree.OptionsEx() | OptionBit(aoAutoHeaderPanelHeight));
    int edited = 0;
    tree.OnEdited = [&](TObject*, TdxTreeListNode*) {
      if (++edited != 1) return;
      if (c.Band)
        delete f.Bands[0];
      else
        delete f.Columns[0];
    };
    {
      testsupport::TUserHand hand;
      testsupport::PressKey(VK_F2);
      testsupport::TypeText(L"zz");
      SettleAndPump();
    }
    ASSERT_TRUE(tree.IsEditing());
    c.Call(tree);
    SettleAndPump();
    EXPECT_EQ(1, edited);
    EXPECT_LE(heard.size(), 1u);
    InvalidateRect(tree.Handle(), nullptr, TRUE);
    UpdateWindow(tree.Handle());
    EXPECT_EQ(0, f.Errors);
    EXPECT_EQ(0, f.Watch.Touches()) << "nothing touched a freed column or band";
  }
}

// A search the program starts on a column while the user's editor is open, whose store deletes
// that column: no search mode on a column the list no longer has (it would swallow every key).
TEST(TreeListFreeingEvents, ASearchWhoseEditorStoreDeletesItsColumnDoesNotStart) {
  TWidthsForm f;
  TdxTreeList& tree = *f.Tree;
  int edited = 0;
  tree.OnEdited = [&](TObject*, TdxTreeListNode*) {
    if (++edited == 1) delete f.Columns[3];
  };
  {
    testsupport::TUserHand hand;
    testsupport::PressKey(VK_F2);
    testsupport::TypeText(L"zz");
    SettleAndPump();
  }
  ASSERT_TRUE(tree.IsEditing());
  EXPECT_FALSE(tree.StartSearch(3, L"1"));
  EXPECT_FALSE(tree.Searching());
  EXPECT_EQ(1, edited);
  UpdateWindow(tree.Handle());
  EXPECT_EQ(0, f.Errors);
  EXPECT_EQ(0, f.Watch.Touches());
}

// A program copies another list's columns or bands while the user's editor is open, and the
// store's OnEdited frees that other list: the copy reads nothing of it and leaves the list whole.
TEST(TreeListFreeingEvents, ACopyWhoseEditorStoreFreesItsSourceLeavesTheListWhole) {
  for (bool columns : {true, false}) {
    SCOPED_TRACE(columns ? "AssignColumns" : "the bands' Assign");
    TWidthsForm f;
    TdxTreeList& tree = *f.Tree;
    auto* source = new testsupport::TGuarded<TdxTreeList>(nullptr);
    source->CreateColumnEx(ComponentClassOf<TdxTreeListColumn>(), source);
    source->Bands().Add();
    int edited = 0;
    tree.OnEdited = [&](TObject*, TdxTreeListNode*) {
      if (++edited == 1) delete source;
    };
    {
      testsupport::TUserHand hand;
      testsupport::PressKey(VK_F2);
      testsupport::TypeText(L"zz");
      SettleAndPump();
    }
    ASSERT_EQ(tsEditing, tree.State());
    if (columns)
      tree.AssignColumns(source);
    else
      tree.Bands().Assign(source->Bands());
    SettleAndPump();
    EXPECT_EQ(1, edited);
    EXPECT_EQ(0, f.Watch.Touches()) << "nothing of the freed list read";
    EXPECT_EQ(4, tree.ColumnCount());
    EXPECT_EQ(3, tree.Bands().Count());
    EXPECT_EQ(0, tree.LockUpdate());
    EXPECT_EQ(0, f.Errors);
  }
}

}  // namespace treelist_test

namespace treelist_test {

// A best fit whose cell texts come from the program's code, which deletes a
// column, or a node, the first time the fit asks: the fit of a column (what a
// double click on its header's edge runs), of a band's columns (the band's
// edge) and of the whole list touch no freed column or node, fit no deleted
// column, and report once.
TEST(TreeListFreeingEvents, ABestFitWhoseCellTextDeletesAColumnOrANodeTouchesNothingFreed) {
  enum class TFit { ColumnEdge, BandEdge, WholeList };
  enum class TDelete { TheOtherColumn, TheFittedColumn, TheNodeAsked };
  struct TCase {
    const char* Name;
    TFit Fit;
    TDelete Delete;
  };
  const TCase cases[] = {
      {"the column's edge, the other column deleted", TFit::ColumnEdge, TDelete::TheOtherColumn},
      {"the column's edge, the fitted column deleted", TFit::ColumnEdge, TDelete::TheFittedColumn},
      {"the column's edge, the node asked deleted", TFit::ColumnEdge, TDelete::TheNodeAsked},
      {"the band's edge, the other column deleted", TFit::BandEdge, TDelete::TheOtherColumn},
      {"the band's edge, the fitted column deleted", TFit::BandEdge, TDelete::TheFittedColumn},
      {"the band's edge, the node asked deleted", TFit::BandEdge, TDelete::TheNodeAsked},
      {"the whole list, the other column deleted", TFit::WholeList, TDelete::TheOtherColumn},
      {"the whole list, the node asked deleted", TFit::WholeList, TDelete::TheNodeAsked},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TFreeingCell cell;
    TFreeingForm<TdxTreeListColumn, TTextHookTree> form;
    TTextHookTree& tree = *form.Tree;
    TdxTreeListColumn* first = tree.Columns(0);
    first->SetWidth(60);
    tree.GetItem(2)->SetString(0, L"a text wider than sixty pixels in this font");
    if (c.Fit == TFit::BandEdge) tree.SetShowBands(true);
    int changes = 0;
    tree.OnChangedColumnsWidth = [&](TObject*) { ++changes; };
    SettleAndPump();  // the list's paints ask their texts before the fit
    tree.OnText = [&, asked = false](const TdxTreeListNode* node, int) mutable {
      if (std::exchange(asked, true)) return;
      switch (c.Delete) {
        case TDelete::TheOtherColumn: delete form.Column; break;
        case TDelete::TheFittedColumn: delete first; break;
        case TDelete::TheNodeAsked: delete node; break;
      }
    };
    switch (c.Fit) {
      case TFit::ColumnEdge: tree.ApplyColumnBestFit(0); break;
      case TFit::BandEdge: tree.ApplyBandBestFit(0); break;
      case TFit::WholeList: tree.ApplyBestFit(nullptr); break;
    }
    if (c.Fit != TFit::WholeList) {
      EXPECT_EQ(1, changes);
    }
    tree.OnText = nullptr;
    tree.OnChangedColumnsWidth = nullptr;
    if (c.Delete != TDelete::TheFittedColumn) {
      EXPECT_GT(tree.Columns(0)->Width(), 60) << "the first column fitted to its widest text";
    }
  }
}

}  // namespace treelist_test

namespace treelist_test {

// The user toggles a check cell with Space (F2 first opens its editor); the list's OnEditChange or
// the column's OnChange deletes the check column, destroys every column or empties the list: the
// column's toggle notice stops there, touching nothing freed.
TEST(TreeListFreeingEvents, ACheckColumnsChangeEventThatDeletesTheColumnTouchesNothingFreed) {
  for (bool listsEvent : {true, false})
    for (TListOperation operation : {TListOperation::DeleteColumn, TListOperation::DestroyColumns, TListOperation::Clear}) {
      SCOPED_TRACE(testing::Message() << (listsEvent ? "OnEditChange" : "the column's OnChange") << ", "
                                      << NameOf(operation));
      TFreeingCell cell;
      TFreeingForm<TdxTreeListCheckColumn> form;
      TdxTreeList& tree = *form.Tree;
      int heard = 0, toggles = 0;
      form.Column->OnToggleClick = [&](TObject*, const WideString&, TdxCheckBoxState) { ++toggles; };
      const auto once = [&] {
        if (++heard == 1) form.Run(operation);
      };
      if (listsEvent) tree.OnEditChange = [&](TObject*) { once(); };
      else form.Column->OnChange = [&](TObject*) { once(); };
      {
        testsupport::TUserHand hand;
        ASSERT_TRUE(testsupport::TakeKeyboard(tree.Handle()));
        testsupport::PressKey(VK_F2);
        testsupport::PressKey(VK_SPACE);
        SettleAndPump();
      }
      tree.OnEditChange = nullptr;
      EXPECT_EQ(1, heard) << "the handler ran";
      if (operation != TListOperation::Clear) {
        EXPECT_EQ(0, toggles) << "no toggle told of a column that went";
      }
    }
}

namespace {

// A list of three rows, each with a child, whose nodes and columns are guarded; every row
// asks the program for its images.
struct TImageAskingList {
  std::unique_ptr<TForm> Form{CreateComponent<TForm>(nullptr, kCreateNew)};
  TdxTreeList* Tree;
  TImageAskingList() {
    Form->SetBounds(0, 0, 400, 300);
    Tree = CreateComponent<TdxTreeList>(Form.get());
    Tree->DefaultNodeClass = NodeClassOf<testsupport::TGuarded<TdxTreeListTextNode>>();
    Tree->SetParent(Form.get());
    Tree->SetBounds(0, 0, 300, 200);
    Tree->CreateColumnEx(ComponentClassOf<testsupport::TGuarded<TdxTreeListColumn>>(), Form.get());
    for (const wchar_t* text : {L"1", L"2", L"3"}) {
      TdxTreeListNode* node = Tree->Add();
      node->SetString(0, text);
      TdxTreeListNode* child = node->AddChild();
      child->SetString(0, L"c");
      for (TdxTreeListNode* n : {node, child}) {
        n->SetImageIndex(5);
        n->SetStateIndex(0);
      }
    }
  }
  ~TImageAskingList() { Tree->ClearNodes(); }
};

// The node stream asks the program's handlers for each node's images as it writes and reads
// its records; a handler that empties the list ends the save or the load as failed, and
// nothing freed is touched. A failed load gives the list back the nodes it had.
TEST(TreeListFreeingEvents, AnImageHandlerThatEmptiesTheListDuringTheNodeStreamTouchesNothingFreed) {
  for (bool load : {false, true}) {
    SCOPED_TRACE(load ? "LoadFromStream" : "SaveToStream");
    testsupport::TFreedObjectWatch watch;
    TImageAskingList list;
    TdxTreeList& tree = *list.Tree;
    TMemoryStream stream;
    tree.SaveToStream(stream);
    stream.SetPosition(0);
    int cleared = 0;
    // Saved rows have image 5; a row being read has 0 until its record sets it.
    tree.OnGetImageIndex = [&](TObject*, TdxTreeListNode*, int& index) {
      if (cleared == 0 && (load ? index == 0 : true)) {
        ++cleared;
        tree.ClearNodes();
      }
    };
    TMemoryStream written;
    if (load)
      EXPECT_THROW(tree.LoadFromStream(stream), EStreamError);
    else
      EXPECT_THROW(tree.SaveToStream(written), EStreamError);
    tree.OnGetImageIndex = nullptr;
    EXPECT_EQ(1, cleared);
    EXPECT_EQ(0, watch.Touches());
    if (load) {
      EXPECT_EQ(3, tree.Count()) << "the nodes before the load are back";
    }
  }
}

// A hit test over a row's tree parts asks for the row's images; a handler that deletes the row
// leaves no freed node read and none in the answer.
TEST(TreeListFreeingEvents, AnImageHandlerThatDeletesTheRowUnderAHitTestTouchesNothingFreed) {
  using TAsk = TTLGetImageEvent TdxTreeList::*;
  const struct {
    const char* Name;
    TAsk Event;
  } cases[] = {{"OnGetStateIndex", &TdxTreeList::OnGetStateIndex},
               {"OnGetSelectedIndex", &TdxTreeList::OnGetSelectedIndex},
               {"OnGetImageIndex", &TdxTreeList::OnGetImageIndex}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    testsupport::TFreedObjectWatch watch;
    TImageAskingList list;
    TdxTreeList& tree = *list.Tree;
    list.Form->Show();
    TdxGridDrawInfo info;
    tree.CalcDrawInfo(info);
    const TdxTreeListNode* deleted = nullptr;
    tree.*c.Event = [&](TObject*, TdxTreeListNode* node, int&) {
      if (deleted) return;
      deleted = node;
      delete node;
    };
    const TdxTreeListHitInfo hit = tree.GetHitInfo(POINT{info.CellsRect.left + 2, info.CellsRect.top + 3});
    tree.*c.Event = nullptr;
    ASSERT_NE(nullptr, deleted);
    EXPECT_EQ(0, watch.Touches());
    EXPECT_NE(deleted, hit.Node);
  }
}


// Exposes the node drag picture, which a drag begins.
struct TDragPictureList : TdxTreeList {
  using TdxTreeList::CreateNodeDragImage;
};

// Every step that measures a row's tree parts asks the program's handlers for the node's state
// and images, then goes on with the node; a handler that deletes it ends the step there.
TEST(TreeListFreeingEvents, AnImageHandlerThatDeletesTheRowAStepMeasuresTouchesNothingFreed) {
  using TAsk = TTLGetImageEvent TdxTreeList::*;
  const struct {
    const char* Name;
    TAsk Event;
  } events[] = {{"OnGetStateIndex", &TdxTreeList::OnGetStateIndex},
                {"OnGetSelectedIndex", &TdxTreeList::OnGetSelectedIndex},
                {"OnGetImageIndex", &TdxTreeList::OnGetImageIndex}};
  const struct {
    const char* Name;
    void (*Step)(TdxTreeList& tree, TdxTreeListNode* node);
  } steps[] = {
      {"CellRect", [](TdxTreeList& tree, TdxTreeListNode* node) { (void)tree.CellRect(node, 0); }},
      {"GetEditRect", [](TdxTreeList& tree, TdxTreeListNode* node) { (void)tree.GetEditRect(node, 0); }},
      {"IsClickEdit", [](TdxTreeList& tree, TdxTreeListNode* node) { (void)tree.IsClickEdit(0, node, 2, 2); }},
      {"UpdateTooltip",
       [](TdxTreeList& tree, TdxTreeListNode* node) {
         TdxTreeListHitInfo hit{};
         hit.Node = node;
         hit.Column = 0;
         tree.UpdateTooltip(hit);
       }},
      {"UpdateHotTrack",
       [](TdxTreeList& tree, TdxTreeListNode* node) {
         TdxTreeListHitInfo hit{};
         hit.Node = node;
         hit.Column = 0;
         hit.hitType = htLabel;
         tree.UpdateHotTrack(hit);
       }},
      {"ApplyBestFit", [](TdxTreeList& tree, TdxTreeListNode*) { tree.ApplyBestFit(tree.Columns(0)); }},
      {"CreateNodeDragImage",
       [](TdxTreeList& tree, TdxTreeListNode* node) {
         static_cast<TDragPictureList&>(tree).CreateNodeDragImage(node, 0);
       }},
  };
  for (const auto& step : steps)
    for (const auto& e : events) {
      SCOPED_TRACE(std::string(step.Name) + " " + e.Name);
      testsupport::TFreedObjectWatch watch;
      TImageAskingList list;
      TdxTreeList& tree = *list.Tree;
      tree.FSingleClickCheckEdit = true;
      list.Form->Show();
      TdxTreeListNode* const row = tree.GetItem(1);
      const TdxTreeListNode* deleted = nullptr;
      tree.*e.Event = [&](TObject*, TdxTreeListNode* node, int&) {
        if (deleted || node != row) return;
        deleted = node;
        delete node;
      };
      step.Step(tree, row);
      tree.*e.Event = nullptr;
      if (!deleted) continue;  // this step does not ask that event for the row
      EXPECT_EQ(0, watch.Touches());
      EXPECT_EQ(2, tree.Count());
    }
}

}  // namespace

namespace {

// A text column whose editors live on guarded pages.
struct TGuardedEditorColumn : TdxTreeListColumn {
  using TdxTreeListColumn::TdxTreeListColumn;
  TdxInplaceEditClassType GetEditorClass() const override {
    return EditorClassOf<testsupport::TGuarded<TdxInplaceTreeListTextEdit>>();
  }
};

}  // namespace

// The program frees the list's editor inside an event of the editing: as the editor is loaded
// for the user's cell (the colour it is asked for), or as the value typed is stored (OnEdited).
// Nothing freed is touched, and the user's next edit (F2, typing, Enter) gets a new editor and
// stores its value.
TEST(TreeListFreeingEvents, AnEditingHandlerThatFreesTheEditorLeavesTheNextEditANewOne) {
  enum class TEvent { EditColor, Edited };
  for (TEvent event : {TEvent::EditColor, TEvent::Edited}) {
    SCOPED_TRACE(event == TEvent::EditColor ? "OnGetEditColor" : "OnEdited");
    TFreeingCell cell;
    TFreeingForm<TGuardedEditorColumn> form;
    TdxTreeList& tree = *form.Tree;
    int frees = 0;
    const auto freeEditor = [&] {
      if (frees++ == 0) delete tree.InplaceEditor();
    };
    {
      testsupport::TUserHand hand;
      if (event == TEvent::EditColor) {
        tree.OnGetEditColor = [&](TObject*, TColor&) { freeEditor(); };
        testsupport::PressKey(VK_F2);
        SettleAndPump();
        EXPECT_NE(tsEditing, tree.State()) << "the editor whose load was ended does not edit";
      } else {
        tree.OnEdited = [&](TObject*, TdxTreeListNode*) { freeEditor(); };
        testsupport::PressKey(VK_F2);
        testsupport::TypeText(L"x");
        testsupport::PressKey(VK_RETURN);
        SettleAndPump();
      }
      EXPECT_EQ(1, frees);
      testsupport::PressKey(VK_F2);
      testsupport::TypeText(L"y");
      testsupport::PressKey(VK_RETURN);
      SettleAndPump();
    }
    tree.OnGetEditColor = nullptr;
    tree.OnEdited = nullptr;
    const WideString stored = tree.GetItem(0)->GetString(1);
    EXPECT_TRUE(!stored.empty() && stored.back() == L'y') << "the next edit stored its value";
  }
}

// The editor is placed on the cell the user moves to and its resize handler (a program's) ends
// the editing there: the editor is hidden and stays hidden, so no key the user types goes into
// an editor that edits nothing.
TEST(TreeListFreeingEvents, AnEditorsResizeHandlerThatEndsTheEditingLeavesTheEditorHidden) {
  for (TListOperation operation : {TListOperation::Hide, TListOperation::Cancel, TListOperation::DeleteFocused,
                                   TListOperation::DeleteColumn}) {
    SCOPED_TRACE(NameOf(operation));
    TFreeingCell cell;
    TFreeingForm<TdxTreeListColumn> form;
    TdxTreeList& tree = *form.Tree;
    tree.Columns(0)->SetWidth(60);  // the editor is resized as it moves to the wider column
    tree.SetFocusedColumn(0);
    int heard = 0;
    {
      testsupport::TUserHand hand;
      testsupport::PressKey(VK_F2);
      testsupport::PressKey(VK_ESCAPE);
      SettleAndPump();
      ASSERT_NE(nullptr, tree.InplaceEditor());
      tree.InplaceEditor()->OnResize = [&](TObject*) {
        if (++heard == 1) form.Run(operation);
      };
      testsupport::PressKey(VK_RIGHT);
      testsupport::PressKey(VK_F2);
      SettleAndPump();
    }
    TdxInplaceEdit* editor = tree.InplaceEditor();
    ASSERT_NE(nullptr, editor);
    editor->OnResize = nullptr;
    EXPECT_NE(0, heard) << "the handler ran as the editor was placed";
    EXPECT_NE(tsEditing, tree.State());
    EXPECT_FALSE(editor->IsVisible()) << "the editor of no cell is hidden";
    EXPECT_FALSE(editor->HandleAllocated() && IsWindowVisible(editor->Handle()));
  }
}

}  // namespace treelist_test

