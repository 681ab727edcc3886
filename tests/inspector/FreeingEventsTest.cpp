// A drop-down row whose events, raised while the user picks from its list,
// end the editing through the inspector's own operations, delete the row or
// clear all rows:
// nothing freed is touched afterwards. The row lives on guarded pages.
#include <functional>

#include "RowsFixture.h"
#include "dxInspRw.h"
#include "StdCtrls.h"
#include "support/FreedObjectWatch.h"
#include "support/RealInput.h"

using namespace tvk;

namespace inspector_test {

namespace {

enum class TRowKind { Pick, Image };
enum class TRowEvent { CloseUp, Change, EditChange, Edited };
enum class TOperation { Hide, Post, DeleteRow, ClearRows };

const char* NameOf(TRowKind k) { return k == TRowKind::Pick ? "pick" : "image"; }
const char* NameOf(TRowEvent e) {
  switch (e) {
    case TRowEvent::CloseUp: return "row's OnCloseUp";
    case TRowEvent::Change: return "row's OnChange";
    case TRowEvent::EditChange: return "inspector's OnEditChange";
    default: return "inspector's OnEdited";
  }
}
const char* NameOf(TOperation o) {
  switch (o) {
    case TOperation::Hide: return "HideEditor";
    case TOperation::Post: return "PostEditor";
    case TOperation::DeleteRow: return "the row deleted";
    default: return "ClearRows";
  }
}

struct FreeingEvents : RowsFixture {
  // A guarded drop-down row of two entries below a plain text row.
  TdxInspectorDropDownRow* MakeRow(TRowKind kind) {
    Above = Text(L"Above", L"above");
    TdxInspectorDropDownRow* row = nullptr;
    if (kind == TRowKind::Pick) {
      auto* pick = CreateComponent<testsupport::TGuarded<TdxInspectorTextPickRow>>(Form.get());
      pick->Items().Add(L"Alpha");
      pick->Items().Add(L"Beta");
      row = pick;
    } else {
      auto* image = CreateComponent<testsupport::TGuarded<TdxInspectorTextImageRow>>(Form.get());
      for (const wchar_t* value : {L"1", L"2"}) image->Values().Add(value);
      for (const wchar_t* text : {L"One", L"Two"}) image->Descriptions().Add(text);
      row = image;
    }
    Insp->AddRow(row);
    return row;
  }
  // Hangs Act on the event of the row (or of the inspector); it runs once.
  void Arm(TdxInspectorDropDownRow* row, TRowKind kind, TRowEvent event, const std::function<void()>& act) {
    auto once = [this, act] {
      if (Ran) return;
      Ran = true;
      act();
    };
    switch (event) {
      case TRowEvent::CloseUp:
        if (kind == TRowKind::Pick)
          static_cast<TdxInspectorPickRow*>(row)->OnCloseUp = [once](TObject*, Variant&, bool&) { once(); };
        else
          static_cast<TdxInspectorImageRow*>(row)->OnCloseUp = [once](TObject*, WideString&, bool&) { once(); };
        break;
      case TRowEvent::Change: row->OnChange = [once](TObject*) { once(); }; break;
      case TRowEvent::EditChange: Insp->OnEditChange = [once](TObject*) { once(); }; break;
      case TRowEvent::Edited:
        Insp->OnEdited = [once](TObject*, TdxInspectorNode*, TdxInspectorRow*) { once(); };
        break;
    }
  }
  // Runs Operation inside a handler of Row; Deleted learns whether the row went
  // (a handler of the row goes with it: nothing of it is touched after).
  void Run(TOperation operation, TdxInspectorRow* row, bool& deleted) {
    switch (operation) {
      case TOperation::Hide: Insp->HideEditor(); break;
      case TOperation::Post: Insp->PostEditor(false); break;
      case TOperation::DeleteRow:
        deleted = true;
        delete row;
        break;
      case TOperation::ClearRows:
        deleted = true;
        Insp->ClearRows();
        break;
    }
  }
  // Ends a case: the event came, nothing freed was touched, no error; what
  // the handler left goes.
  void Finish(const testsupport::TFreedObjectWatch& watch, TOperation operation, TdxInspectorRow* row, bool deleted) {
    Pump();
    EXPECT_TRUE(Ran) << "the event was raised";
    EXPECT_EQ(0, watch.Touches()) << "nothing touched the freed row";
    EXPECT_EQ(0, Errors);
    if (operation != TOperation::ClearRows) {
      if (!deleted) delete row;
      delete Above;
    }
    Pump();
  }
  // The focus on Row, its editor shown.
  void Edit(TdxInspectorRow* row) {
    Insp->SetFocus();
    Insp->SetFocusedNode(row->Node());
    Insp->ShowEditor();
    Pump();
  }
  bool Ran = false;
  TdxInspectorTextRow* Above = nullptr;
};

}  // namespace

TEST_F(FreeingEvents, ADropDownRowsEventThatEndsTheEditingOrDeletesRowsTouchesNothingFreed) {
  for (TRowKind kind : {TRowKind::Pick, TRowKind::Image})
    for (TRowEvent event : {TRowEvent::CloseUp, TRowEvent::Change, TRowEvent::EditChange, TRowEvent::Edited})
      for (TOperation operation : {TOperation::Hide, TOperation::Post, TOperation::DeleteRow, TOperation::ClearRows}) {
        // The image editor's pick is no typed change: it raises no change event.
        if (kind == TRowKind::Image && (event == TRowEvent::Change || event == TRowEvent::EditChange)) continue;
        SCOPED_TRACE(testing::Message() << NameOf(kind) << " row, " << NameOf(event) << ", " << NameOf(operation));
        Ran = false;
        Insp->OnEditChange = nullptr;
        Insp->OnEdited = nullptr;
        testsupport::TFreedObjectWatch watch;
        TdxInspectorDropDownRow* row = MakeRow(kind);
        bool deleted = false;
        Arm(row, kind, event, [&] { Run(operation, row, deleted); });
        Edit(row);
        {
          // Drop the list, take the next entry and close it on Enter; Enter
          // again writes the value back.
          testsupport::TUserHand hand;
          testsupport::PressKey(VK_F4);
          testsupport::PressKey(VK_DOWN);
          testsupport::PressKey(VK_RETURN);
          testsupport::PressKey(VK_RETURN);
        }
        Finish(watch, operation, row, deleted);
      }
}

// The inspector asks OnEditing as the user moves onto a row; the handler
// deletes that row or clears all rows, and no editor opens on what went.
TEST_F(FreeingEvents, AnEditingHandlerThatDeletesTheRowTouchesNothingFreed) {
  for (TOperation operation : {TOperation::DeleteRow, TOperation::ClearRows}) {
    SCOPED_TRACE(NameOf(operation));
    Ran = false;
    testsupport::TFreedObjectWatch watch;
    TdxInspectorDropDownRow* row = MakeRow(TRowKind::Pick);
    Insp->SetFocus();
    Insp->SetFocusedNode(Above->Node());
    Pump();
    Insp->OnEditing = [&](TObject*, TdxInspectorNode*, TdxInspectorRow* editing, bool&) {
      if (Ran || editing != row) return;
      Ran = true;
      if (operation == TOperation::DeleteRow)
        delete row;
      else
        Insp->ClearRows();
    };
    {
      testsupport::TUserHand hand;
      testsupport::PressKey(VK_DOWN);
    }
    Pump();
    Insp->OnEditing = nullptr;
    EXPECT_TRUE(Ran) << "the event was raised";
    EXPECT_EQ(0, watch.Touches()) << "nothing touched the freed row";
    EXPECT_EQ(0, Errors);
    if (operation == TOperation::DeleteRow) delete Above;
  }
}

// The calendar, calculator and memo pop-ups of the date, calculator and blob
// rows: the row's and the inspector's edit events raised while the user takes
// a value from the pop-up (a day, a sum, a text) end the editing or delete
// rows; the row lives on guarded pages.
TEST_F(FreeingEvents, APopupsValueWhoseEditEventEndsTheEditingOrDeletesRowsTouchesNothingFreed) {
  enum class TPopup { Date, Calc, Blob };
  const char* const popupNames[] = {"date", "calculator", "blob"};
  for (TPopup popup : {TPopup::Date, TPopup::Calc, TPopup::Blob})
    for (TRowEvent event : {TRowEvent::Change, TRowEvent::EditChange, TRowEvent::Edited})
      for (TOperation operation : {TOperation::Hide, TOperation::Post, TOperation::DeleteRow, TOperation::ClearRows}) {
        SCOPED_TRACE(testing::Message() << popupNames[int(popup)] << " row, " << NameOf(event) << ", "
                                        << NameOf(operation));
        Ran = false;
        Insp->OnEditChange = nullptr;
        Insp->OnEdited = nullptr;
        testsupport::TFreedObjectWatch watch;
        Above = Text(L"Above", L"above");
        TdxInspectorDropDownRow* row = nullptr;
        switch (popup) {
          case TPopup::Date: row = CreateComponent<testsupport::TGuarded<TdxInspectorTextDateRow>>(Form.get()); break;
          case TPopup::Calc: row = CreateComponent<testsupport::TGuarded<TdxInspectorTextCalcRow>>(Form.get()); break;
          case TPopup::Blob: row = CreateComponent<testsupport::TGuarded<TdxInspectorTextBlobRow>>(Form.get()); break;
        }
        Insp->AddRow(row);
        bool deleted = false;
        Arm(row, TRowKind::Pick, event, [&] { Run(operation, row, deleted); });
        Edit(row);
        {
          // Drop the pop-up, take a value and close it; Enter writes the
          // value back.
          testsupport::TUserHand hand;
          testsupport::PressKey(VK_F4);
          Pump();
          switch (popup) {
            case TPopup::Date:
              testsupport::PressKey(VK_RIGHT);
              testsupport::PressKey(VK_RETURN);
              break;
            case TPopup::Calc:
              testsupport::TypeText(L"7+2");
              testsupport::PressKey(VK_RETURN);
              break;
            case TPopup::Blob:
              testsupport::TypeText(L"abc");
              testsupport::PressKey(VK_RETURN, {VK_CONTROL});
              break;
          }
          Pump();
          testsupport::PressKey(VK_RETURN);
        }
        Finish(watch, operation, row, deleted);
      }
}

// The inspector's and the row's caption and value paint events delete the
// row they paint or clear every row: the paint touches nothing freed.
TEST_F(FreeingEvents, ARowPaintEventThatDeletesItsRowOrEveryRowTouchesNothingFreed) {
  enum class TEvent { Caption, Value, RowCaption, RowValue };
  const char* const names[] = {"OnDrawCaption", "OnDrawValue", "row's OnDrawCaption", "row's OnDrawValue"};
  for (TEvent event : {TEvent::Caption, TEvent::Value, TEvent::RowCaption, TEvent::RowValue})
    for (bool every : {false, true}) {
      SCOPED_TRACE(testing::Message() << names[int(event)] << (every ? ", ClearRows" : ", its row deleted"));
      testsupport::TFreedObjectWatch watch;
      Above = Text(L"Above", L"above");
      auto* row = CreateComponent<testsupport::TGuarded<TdxInspectorTextRow>>(Form.get());
      row->SetCaption(L"Guarded");
      Insp->AddRow(row);
      auto* below = CreateComponent<testsupport::TGuarded<TdxInspectorTextRow>>(Form.get());
      Insp->AddRow(below);
      Pump();
      int heard = 0;
      bool deleted = false;
      const TdxInspectorRowDrawValue draw = [&](TdxInspectorRow* sender, TCanvas&, RECT, WideString&, TFont&,
                                                TColor&, bool&) {
        if (sender != row || ++heard != 1) return;
        deleted = true;
        if (every)
          Insp->ClearRows();
        else
          delete row;
      };
      switch (event) {
        case TEvent::Caption: Insp->OnDrawCaption = draw; break;
        case TEvent::Value: Insp->OnDrawValue = draw; break;
        case TEvent::RowCaption: row->OnDrawCaption = draw; break;
        case TEvent::RowValue: row->OnDrawValue = draw; break;
      }
      InvalidateRect(Insp->Handle(), nullptr, TRUE);
      UpdateWindow(Insp->Handle());
      Pump();
      Insp->OnDrawCaption = nullptr;
      Insp->OnDrawValue = nullptr;
      EXPECT_EQ(1, heard) << "the event was raised";
      EXPECT_EQ(0, watch.Touches()) << "nothing touched a freed row";
      EXPECT_EQ(0, Errors);
      if (!every) {
        if (!deleted) delete row;
        delete below;
        delete Above;
      }
      Pump();
    }
}

}  // namespace inspector_test

namespace inspector_test {
namespace {

// A program's row whose text setter, once armed, runs Act after storing.
template <class TRow>
struct TSetterRow : TRow {
  using TRow::TRow;
  std::function<void()> Act;
  void SetEditText(const WideString& value) override {
    TRow::SetEditText(value);
    if (auto act = std::exchange(Act, nullptr)) act();
  }
};

}  // namespace

// The row's store as the user's Enter writes the typed text back: the program's text setter of
// the row deletes the row or clears every row. The store stops where the row went: nothing freed
// is touched and no OnEdited comes for it.
TEST_F(FreeingEvents, ARowStoreWhoseSetterDeletesTheRowStopsThere) {
  enum class TKind { Text, Mask, Spin };
  const char* const kindNames[] = {"text row", "mask row", "spin row"};
  for (TKind kind : {TKind::Text, TKind::Mask, TKind::Spin})
    for (TOperation operation : {TOperation::DeleteRow, TOperation::ClearRows}) {
      SCOPED_TRACE(testing::Message() << kindNames[int(kind)] << ", " << NameOf(operation));
      testsupport::TFreedObjectWatch watch;
      Above = Text(L"Above", L"above");
      TdxInspectorRow* row = nullptr;
      std::function<void()>* act = nullptr;
      switch (kind) {
        case TKind::Text: {
          auto* r = CreateComponent<testsupport::TGuarded<TSetterRow<TdxInspectorTextRow>>>(Form.get());
          act = &r->Act;
          row = r;
          break;
        }
        case TKind::Mask: {
          auto* r = CreateComponent<testsupport::TGuarded<TSetterRow<TdxInspectorTextMaskRow>>>(Form.get());
          act = &r->Act;
          row = r;
          break;
        }
        case TKind::Spin: {
          auto* r = CreateComponent<testsupport::TGuarded<TSetterRow<TdxInspectorTextSpinRow>>>(Form.get());
          act = &r->Act;
          row = r;
          break;
        }
      }
      Insp->AddRow(row);
      bool deleted = false;
      Ran = false;
      *act = [&] {
        Ran = true;
        Run(operation, row, deleted);
      };
      int edited = 0;
      Insp->OnEdited = [&](TObject*, TdxInspectorNode*, TdxInspectorRow*) { ++edited; };
      Edit(row);
      {
        testsupport::TUserHand hand;
        testsupport::TypeText(L"7");
        testsupport::PressKey(VK_RETURN);
      }
      Pump();
      Insp->OnEdited = nullptr;
      EXPECT_EQ(0, edited) << "no OnEdited for the row that went";
      Finish(watch, operation, row, deleted);
    }
}

}  // namespace inspector_test

namespace inspector_test {

// The user toggles a check row with Space; the inspector's OnEditChange or
// the row's OnChange deletes that row or clears every row: the check row's
// toggle notice stops there, touching nothing freed.
TEST_F(FreeingEvents, ACheckRowsChangeEventThatDeletesTheRowTouchesNothingFreed) {
  for (TRowEvent event : {TRowEvent::EditChange, TRowEvent::Change})
    for (TOperation operation : {TOperation::DeleteRow, TOperation::ClearRows}) {
      SCOPED_TRACE(testing::Message() << NameOf(event) << ", " << NameOf(operation));
      Ran = false;
      Insp->OnEditChange = nullptr;
      testsupport::TFreedObjectWatch watch;
      Above = Text(L"Above", L"above");
      auto* row = CreateComponent<testsupport::TGuarded<TdxInspectorTextCheckRow>>(Form.get());
      Insp->AddRow(row);
      int toggles = 0;
      row->OnToggleClick = [&](TObject*, const WideString&, TdxCheckBoxState) { ++toggles; };
      bool deleted = false;
      auto once = [&] {
        if (std::exchange(Ran, true)) return;
        Run(operation, row, deleted);
      };
      if (event == TRowEvent::EditChange) Insp->OnEditChange = [&](TObject*) { once(); };
      else row->OnChange = [&](TObject*) { once(); };
      Edit(row);
      {
        testsupport::TUserHand hand;
        testsupport::PressKey(VK_SPACE);
      }
      Insp->OnEditChange = nullptr;
      EXPECT_EQ(0, toggles) << "no toggle told of a row that went";
      Finish(watch, operation, row, deleted);
    }
}

// The user leaves a typed value by a key or a click on another row, and
// OnEdited, told as the value is stored, frees the inspector (its form
// closing): the store, the close and the key or click touch nothing of the
// inspector or its editor afterwards.
TEST_F(FreeingEvents, AnEditedHandlerThatFreesTheInspectorEndsTheCloseThere) {
  struct TCase {
    const char* What;
    WORD Key;  // 0: a click on the other row
  };
  const TCase cases[] = {{"Enter", VK_RETURN}, {"Down", VK_DOWN}, {"Tab", VK_TAB}, {"a click on the other row", 0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    testsupport::TFreedObjectWatch watch;
    TRowInspector* insp = CreateComponent<testsupport::TGuarded<TRowInspector>>(Form.get());
    insp->SetParent(Form.get());
    insp->SetBounds(200, 0, 190, 180);
    auto make = [&](const wchar_t* caption) {
      auto* row = static_cast<TdxInspectorTextRow*>(insp->CreateRow(ComponentClassOf<TdxInspectorTextRow>()));
      row->SetCaption(caption);
      row->SetText(L"t");
      return row;
    };
    TdxInspectorTextRow* first = make(L"First");
    TdxInspectorTextRow* second = make(L"Second");
    insp->SetFocus();
    insp->SetFocusedNode(first->Node());
    insp->ShowEditor();
    Pump();
    int frees = 0;
    insp->OnEdited = [&](TObject*, TdxInspectorNode*, TdxInspectorRow*) {
      if (!insp) return;
      ++frees;
      delete std::exchange(insp, nullptr);
    };
    const RECT r = insp->GetNodeRect(second->Node());
    const POINT other = insp->ClientToScreen(POINT{r.right - 10, (r.top + r.bottom) / 2});
    {
      testsupport::TUserHand hand;
      testsupport::TypeText(L"x");
      if (c.Key)
        testsupport::PressKey(c.Key);
      else
        testsupport::ClickAt(other);
    }
    Pump();
    if (insp) {
      insp->OnEdited = nullptr;
      delete insp;
    }
    EXPECT_EQ(1, frees);
    EXPECT_EQ(0, watch.Touches());
  }
}

}  // namespace inspector_test

namespace inspector_test {
namespace {

int gNodesMade = 0, gNodesFreed = 0;

// A row node that counts its making and freeing.
struct TCountedRowNode : TdxInspectorRowNode {
  explicit TCountedRowNode(TCustomdxInspector* owner) : TdxInspectorRowNode(owner) { ++gNodesMade; }
  ~TCountedRowNode() override { ++gNodesFreed; }
};

// A row inspector whose nodes are counted and live on guarded pages.
struct TCountingInspector : TRowInspector {
  using TRowInspector::TRowInspector;
  TdxInspectorNode* CreateNode() override { return new testsupport::TGuarded<TCountedRowNode>(this); }
};

}  // namespace

// The program deletes a row while the user types in its cell editor (or deletes a row
// above it): hiding the editor as the node goes tells the editor's OnExit, whose handler
// works on a node that is going. A child added to a going node is refused (it would be
// lost with it), a delete of a going node is left to the freeing under way, and an error
// the handler lets through goes to the application: the deletion ends whole.
TEST_F(FreeingEvents, AnEditorsExitToldAsItsRowGoesWorksOnNoGoingNode) {
  enum class TDeleted { Edited, EditedRow, Top };
  enum class TAct { AddToGoing, InsertIntoGoing, AddToMiddle, MoveIntoGoing, DeleteGoing, DeleteMiddle, Raise };
  struct TCase {
    const char* Name;
    TDeleted Deleted;  // the edited node (under the middle one), its row, or the top one above it
    TAct Act;
    int Refused;   // adds the handler heard refused
    int RowsLeft;  // top-level rows left of Above and Top
  } const cases[] = {
      {"a child added to the edited row going", TDeleted::Edited, TAct::AddToGoing, 1, 2},
      {"a child inserted into the edited row going", TDeleted::Edited, TAct::InsertIntoGoing, 1, 2},
      {"a child added to the middle row whose walk frees the edited one", TDeleted::Top, TAct::AddToMiddle, 1, 1},
      {"the row above moved into the edited row going", TDeleted::Edited, TAct::MoveIntoGoing, 0, 2},
      {"the edited node going deleted again", TDeleted::Edited, TAct::DeleteGoing, 0, 2},
      {"the node of the edited row going deleted again", TDeleted::EditedRow, TAct::DeleteGoing, 0, 2},
      {"the middle row whose walk frees the edited one deleted", TDeleted::Top, TAct::DeleteMiddle, 0, 1},
      {"an error let through", TDeleted::Edited, TAct::Raise, 0, 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    gNodesMade = gNodesFreed = 0;
    int refused = 0, exits = 0;
    Errors = 0;
    {
      testsupport::TFreedObjectWatch watch;
      std::unique_ptr<TForm> form{CreateComponent<TForm>(nullptr, kCreateNew)};
      form->SetBounds(0, 0, 400, 400);
      auto* insp = CreateComponent<TCountingInspector>(form.get());
      insp->SetParent(form.get());
      insp->SetBounds(0, 0, 200, 180);
      form->Show();
      // Above; Top > Middle > Edited, all open.
      TdxInspectorNode* above = insp->Add();
      TdxInspectorNode* top = insp->Add();
      TdxInspectorNode* middle = top->AddChild();
      TdxInspectorNode* edited = middle->AddChild();
      insp->FullExpand();
      Pump();
      insp->SetFocus();
      insp->SetFocusedNode(edited);
      insp->ShowEditor();
      Pump();
      ASSERT_TRUE(insp->InplaceEditor());
      ASSERT_EQ(insp->InplaceEditor()->Handle(), GetFocus());
      {
        testsupport::TUserHand hand;
        testsupport::TypeText(L"x");
      }
      insp->InplaceEditor()->OnExit = [&](TObject*) {
        if (exits++) return;
        try {
          switch (c.Act) {
            case TAct::AddToGoing: edited->AddChild(); break;
            case TAct::InsertIntoGoing:
              static_cast<TdxInspectorRowNode*>(edited)->InsertChildEx(nullptr,
                                                                       ComponentClassOf<TdxInspectorTextRow>());
              break;
            case TAct::AddToMiddle: middle->AddChild(); break;
            case TAct::MoveIntoGoing: above->MoveTo(edited, inaAddChild); break;
            case TAct::DeleteGoing: delete edited; break;
            case TAct::DeleteMiddle: delete middle; break;
            case TAct::Raise: throw Exception(L"handler"); break;
          }
        } catch (const EInvalidOperation&) {
          ++refused;
        }
      };
      switch (c.Deleted) {
        case TDeleted::Edited: delete edited; break;
        case TDeleted::EditedRow: delete static_cast<TdxInspectorRowNode*>(edited)->Row(); break;
        case TDeleted::Top: delete top; break;
      }
      Pump();
      EXPECT_EQ(1, exits) << "the editor's exit was told";
      EXPECT_EQ(c.Refused, refused);
      EXPECT_EQ(c.RowsLeft, insp->Count());
      EXPECT_EQ(c.Deleted == TDeleted::Top ? 1 : 3, insp->TotalRowCount()) << "nothing made under a going node";
      EXPECT_EQ(above, insp->GetNode(0));
      EXPECT_EQ(c.Act == TAct::Raise ? 1 : 0, Errors) << "an error let through goes to the application";
      EXPECT_EQ(0, watch.Touches()) << "nothing touched a freed node";
      form.reset();
    }
    EXPECT_EQ(gNodesMade, gNodesFreed) << "every node made is freed once";
  }
}

}  // namespace inspector_test

namespace inspector_test {

// The user types into a row's editor; the inspector's OnEditChange, told at the first
// character, adds, inserts or deletes other rows. The rows moved, the editor stays on its
// row: every character typed ends in that row at Enter, and no other row takes any. A
// handler that deletes the edited row ends the edit as its cancel does: nothing is stored.
TEST_F(FreeingEvents, AnEditChangeHandlerThatAddsOrDeletesRowsKeepsTheTypedEntryOnItsRow) {
  enum class TAct { AddLast, InsertBefore, AddChildAbove, DeleteAbove, DeleteBelow, DeleteEdited };
  struct TCase {
    const char* Name;
    TAct Act;
  } const cases[] = {{"a row added last", TAct::AddLast},
                     {"a row inserted before it", TAct::InsertBefore},
                     {"a child added to the row above", TAct::AddChildAbove},
                     {"the row above deleted", TAct::DeleteAbove},
                     {"the row below deleted", TAct::DeleteBelow},
                     {"the edited row deleted", TAct::DeleteEdited}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Insp->ClearRows();
    testsupport::TFreedObjectWatch watch;
    TdxInspectorTextRow* above = Text(L"Above", L"above");
    auto* edited = CreateComponent<testsupport::TGuarded<TdxInspectorTextRow>>(Form.get());
    edited->SetCaption(L"Edited");
    edited->SetText(L"old");
    Insp->AddRow(edited);
    TdxInspectorTextRow* below = Text(L"Below", L"below");
    above->Node()->AddChild();
    Pump();
    int changes = 0, stores = 0;
    bool deleted = false;
    Insp->OnEditChange = [&](TObject*) {
      if (changes++) return;
      switch (c.Act) {
        case TAct::AddLast: Text(L"Added", L"added"); break;
        case TAct::InsertBefore: Insp->Insert(edited->Node()); break;
        case TAct::AddChildAbove: above->Node()->AddChild(); break;
        case TAct::DeleteAbove: delete std::exchange(above, nullptr); break;
        case TAct::DeleteBelow: delete std::exchange(below, nullptr); break;
        case TAct::DeleteEdited:
          deleted = true;
          delete edited;
          break;
      }
    };
    Insp->OnEdited = [&](TObject*, TdxInspectorNode*, TdxInspectorRow*) { ++stores; };
    Edit(edited);
    {
      testsupport::TUserHand hand;
      testsupport::TypeText(c.Act == TAct::DeleteEdited ? L"x" : L"xyz");
      if (c.Act != TAct::DeleteEdited) testsupport::PressKey(VK_RETURN);
    }
    Pump();
    Insp->OnEditChange = nullptr;
    Insp->OnEdited = nullptr;
    EXPECT_EQ(0, watch.Touches()) << "nothing touched the freed row";
    EXPECT_EQ(0, Errors);
    if (deleted) {
      EXPECT_EQ(0, stores) << "the edit of the row that went stored nothing";
    } else {
      EXPECT_EQ(L"xyz", std::wstring(edited->Text())) << "row text '" << std::wstring(edited->Text()) << "'";
      EXPECT_EQ(1, stores);
      EXPECT_EQ(edited->Node(), Insp->FocusedNode());
    }
    if (above) {
      EXPECT_EQ(L"above", std::wstring(above->Text()));
    }
    if (below) {
      EXPECT_EQ(L"below", std::wstring(below->Text()));
    }
    Insp->ClearRows();
    Pump();
  }
}

}  // namespace inspector_test

namespace inspector_test {

// The user moves onto a row (Down, a click on its value) and the program's OnEditing, asked
// about that row, deletes it, clears the rows or moves the focus on: the editing asked for is
// gone with it. No editor opens, not even for a moment, on a row the handler refuses.
TEST_F(FreeingEvents, AnEditingHandlerThatTakesItsRowAwayOpensNoOtherRowsEditor) {
  enum class TInput { Down, Click };
  enum class TTake { Delete, Clear, FocusOn };
  struct Case {
    const char* Name;
    TInput Input;
    TTake Take;
  } const cases[] = {
      {"Down, the row deleted", TInput::Down, TTake::Delete},
      {"Down, the focus moved on", TInput::Down, TTake::FocusOn},
      {"Down, ClearRows", TInput::Down, TTake::Clear},
      {"click, the row deleted", TInput::Click, TTake::Delete},
      {"click, the focus moved on", TInput::Click, TTake::FocusOn},
      {"click, ClearRows", TInput::Click, TTake::Clear},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    testsupport::TFreedObjectWatch watch;
    Insp->ClearRows();
    Above = Text(L"Above", L"above");
    auto* row = CreateComponent<testsupport::TGuarded<TdxInspectorTextRow>>(Form.get());
    row->SetCaption(L"Row");
    row->SetText(L"row");
    Insp->AddRow(row);
    TdxInspectorTextRow* below = Text(L"Below", L"below");
    bool ran = false;
    int openOnRefused = 0;
    Insp->OnEditing = [&](TObject*, TdxInspectorNode*, TdxInspectorRow* editing, bool& allow) {
      if (editing != row) {
        allow = false;
        if (Insp->IsEditorShown()) ++openOnRefused;
      }
      if (ran || editing != row) return;
      ran = true;
      switch (c.Take) {
        case TTake::Delete: delete row; break;
        case TTake::Clear: Insp->ClearRows(); break;
        case TTake::FocusOn: Insp->SetFocusedNode(below->Node()); break;
      }
    };
    Insp->SetFocus();
    Insp->SetFocusedNode(Above->Node());
    Pump();
    ASSERT_FALSE(Insp->IsEditorShown());
    {
      testsupport::TUserHand hand;
      switch (c.Input) {
        case TInput::Down: testsupport::PressKey(VK_DOWN); break;
        case TInput::Click: {
          const RECT r = Insp->GetNodeRect(row->Node());
          testsupport::ClickAt(Insp->ClientToScreen(POINT{Insp->DividerPos() + 30, (r.top + r.bottom) / 2}));
          break;
        }
      }
      testsupport::Settle();
    }
    Pump();
    EXPECT_TRUE(ran) << "the handler was asked about the row";
    EXPECT_EQ(0, openOnRefused) << "no editor opened on a row the handler refuses";
    EXPECT_FALSE(Insp->IsEditorShown());
    Insp->OnEditing = nullptr;
    EXPECT_EQ(0, watch.Touches());
    EXPECT_EQ(0, Errors);
    Insp->HideEditor();
    Insp->ClearRows();
    Pump();
  }
}

}  // namespace inspector_test
