// The tree list's own operations called inside its events and its columns'
// editor events: ending the editing, deleting the focused node, emptying the
// list. The user drops the editor down, picks, moves and clicks; the nodes
// live on guarded pages, so any touch of a freed one is counted.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "Forms.h"
#include "TreeListPublished.h"
#include "dxTLClms.h"
#include "support/FreedObjectWatch.h"
#include "support/RealInput.h"

namespace treelist_test {
namespace {

using namespace tvk;

enum class TListOperation { Hide, Cancel, Close, DeleteFocused, Clear };
const char* NameOf(TListOperation o) {
  switch (o) {
    case TListOperation::Hide: return "HideEditor";
    case TListOperation::Cancel: return "CancelEditor";
    case TListOperation::Close: return "CloseEditor";
    case TListOperation::DeleteFocused: return "the focused node deleted";
    default: return "ClearNodes";
  }
}
constexpr TListOperation kListOperations[] = {TListOperation::Hide, TListOperation::Cancel, TListOperation::Close,
                                              TListOperation::DeleteFocused, TListOperation::Clear};

// A shown tree list of a text column and a column of type T, with three
// guarded nodes.
template <class T>
struct TFreeingForm {
  std::unique_ptr<TForm> Form{CreateComponent<TForm>(nullptr, kCreateNew)};
  TdxTreeList* Tree;
  T* Column;
  TFreeingForm() {
    Form->SetBounds(0, 0, 400, 300);
    Tree = CreateComponent<TdxTreeList>(Form.get());
    Tree->DefaultNodeClass = NodeClassOf<testsupport::TGuarded<TdxTreeListTextNode>>();
    Tree->SetParent(Form.get());
    Tree->SetBounds(0, 0, 300, 200);
    Tree->CreateColumnEx(ComponentClassOf<TdxTreeListColumn>(), Form.get());
    Column = static_cast<T*>(Tree->CreateColumnEx(ComponentClassOf<T>(), Form.get()));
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
    }
  }
};

void SettleAndPump() {
  testsupport::Settle();
  Application().ProcessMessages();
}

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
      EXPECT_EQ(0, watch.Touches()) << "nothing touched a freed node";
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
      EXPECT_EQ(0, watch.Touches()) << "nothing touched a freed node";
    }
}

}  // namespace treelist_test
