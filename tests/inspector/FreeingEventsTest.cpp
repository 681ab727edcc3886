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
