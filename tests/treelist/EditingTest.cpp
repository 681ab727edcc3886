// In-place editing of a published tree list: opening the focused cell's
// editor, writing its value back, refusals, the editor following a scroll,
// node changes under an open editor, and the tree list's answers to it.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Clipbrd.h"
#include "Forms.h"
#include "TreeListEditing.h"
#include "TreeListEditors.h"
#include "TreeListPublished.h"
#include "dxEditor.h"
#include "support/RealInput.h"
#include "support/ScrollCorner.h"

namespace treelist_test {
namespace {

using namespace tvk;

class TEditTree : public TdxTreeList {
public:
  TVK_CLASS(TEditTree, TdxTreeList)
  explicit TEditTree(TComponent* owner) : TdxTreeList(owner) {}
  ~TEditTree() override { PrepareDestroy(); }
};

// A column whose editor set-up can be told to fail.
class TFailingColumn : public TdxTreeListColumn {
public:
  TVK_CLASS(TFailingColumn, TdxTreeListColumn)
  using TdxTreeListColumn::TdxTreeListColumn;
  bool Fail = false;
  void InitEditor(TdxInplaceEdit* editor) override {
    TdxTreeListColumn::InitEditor(editor);
    if (Fail) throw std::runtime_error("column set-up failed");
  }
};

void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// A shown form with a tree list: a text column, a mask column ("000") and Rows text nodes.
struct TEditForm {
  testsupport::TUserHand Hand;
  std::unique_ptr<TForm> Form{CreateComponent<TForm>(nullptr, kCreateNew)};
  TEditTree* Tree;
  TdxTreeListColumn* Text;
  TdxTreeListMaskColumn* Mask;
  int Edited = 0;

  explicit TEditForm(int rows = 3, TComponentClass textClass = ComponentClassOf<TdxTreeListColumn>()) {
    Form->SetBounds(0, 0, 500, 400);
    Tree = CreateComponent<TEditTree>(Form.get());
    Tree->SetParent(Form.get());
    Tree->SetBounds(0, 0, 300, 200);
    Text = Tree->CreateColumn(textClass);
    Mask = static_cast<TdxTreeListMaskColumn*>(Tree->CreateColumn(ComponentClassOf<TdxTreeListMaskColumn>()));
    Mask->SetEditMask(L"000;1;_");
    for (int i = 0; i < rows; ++i) {
      TdxTreeListNode* node = Tree->Add();
      node->SetString(0, L"t" + std::to_wstring(i));
      node->SetString(1, std::to_wstring(100 + i));
    }
    Tree->OnEdited = [this](TObject*, TdxTreeListNode*) { ++Edited; };
    Tree->SetOptions(Tree->Options() & ~OptionBit(aoRowSelect));
    Form->Show();
    Tree->SetFocusedNode(Tree->GetItem(0));
    Tree->SetFocusedColumn(0);
  }
  ~TEditForm() { Form->Hide(); }
  TdxInplaceEdit* Editor() { return Tree->InplaceEditor(); }
  // The user types into the open editor, taking the focus into it as a click would.
  void Type(const wchar_t* text) {
    if (GetFocus() != Editor()->Handle()) {
      ASSERT_TRUE(testsupport::TakeKeyboard(Editor()->Handle()));
    }
    testsupport::TypeText(text);
  }
  bool EditorShown() { return Editor() && Editor()->IsVisible() && IsWindowVisible(Editor()->Handle()); }
  // The editor window's place in the tree list's client coordinates, without its 2-pixel margin.
  RECT EditorCell() {
    RECT r = Editor()->BoundsRect();
    InflateRect(&r, -2, -2);
    return r;
  }
};

void ExpectSameRect(const RECT& a, const RECT& b, const char* what) {
  EXPECT_EQ(a.left, b.left) << what;
  EXPECT_EQ(a.top, b.top) << what;
  EXPECT_EQ(a.right, b.right) << what;
  EXPECT_EQ(a.bottom, b.bottom) << what;
}

TEST(TreeListEditing, ShowEditorOpensTheFocusedCellAndCloseEditorWritesTheTypedText) {
  TEditForm f;
  f.Tree->ShowEditor();
  ASSERT_EQ(tsEditing, f.Tree->State());
  ASSERT_TRUE(f.EditorShown());
  EXPECT_TRUE(f.Editor()->Is<TdxInplaceTreeListTextEdit>());
  EXPECT_EQ(L"t0", f.Tree->EditingText());
  EXPECT_EQ(0, f.Tree->InplaceColumnIndex());
  ExpectSameRect(f.Tree->GetEditRect(f.Tree->GetItem(0), 0), f.EditorCell(), "placed on its cell");
  f.Type(L"new");
  f.Tree->CloseEditor();
  EXPECT_EQ(tsNormal, f.Tree->State());
  EXPECT_FALSE(f.EditorShown());
  EXPECT_EQ(L"new", f.Tree->GetItem(0)->GetString(0));
  EXPECT_EQ(1, f.Edited);
  EXPECT_EQ(L"", f.Tree->EditingText());
  // The next cell of the same class reuses the editor object.
  TdxInplaceEdit* first = f.Editor();
  f.Tree->SetFocusedNode(f.Tree->GetItem(1));
  f.Tree->ShowEditor();
  EXPECT_EQ(first, f.Editor());
  EXPECT_EQ(L"t1", f.Tree->EditingText());
  f.Tree->CloseEditor();
  EXPECT_EQ(L"t1", f.Tree->GetItem(1)->GetString(0));
}

TEST(TreeListEditing, ClosingAnUnmodifiedEditorWritesNothingButFiresOnEdited) {
  TEditForm f;
  int writes = 0;
  f.Text->OnChange = [&](TObject*) { ++writes; };
  f.Tree->ShowEditor();
  ASSERT_EQ(tsEditing, f.Tree->State());
  f.Tree->CloseEditor();
  EXPECT_EQ(1, f.Edited);
  EXPECT_EQ(0, writes);
  EXPECT_EQ(L"t0", f.Tree->GetItem(0)->GetString(0));
  // Cancelling after typing writes nothing either.
  f.Tree->ShowEditor();
  f.Type(L"lost");
  f.Tree->CancelEditor();
  EXPECT_EQ(tsNormal, f.Tree->State());
  EXPECT_EQ(L"t0", f.Tree->GetItem(0)->GetString(0));
  EXPECT_EQ(1, f.Edited);
}

TEST(TreeListEditing, ARefusedValueKeepsTheEditorOpenUntilItIsAccepted) {
  TEditForm f;
  bool accept = false;
  f.Text->OnValidate = [&](TObject*, WideString& error, bool& ok) {
    ok = accept;
    error = L"no";
  };
  f.Tree->ShowEditor();
  ASSERT_EQ(tsEditing, f.Tree->State());
  f.Type(L"bad");
  EXPECT_THROW(f.Tree->CloseEditor(), EdxEditInvalidInput);
  EXPECT_EQ(tsEditing, f.Tree->State());
  EXPECT_TRUE(f.EditorShown());
  EXPECT_EQ(L"t0", f.Tree->GetItem(0)->GetString(0));
  EXPECT_THROW(f.Tree->HideEditor(), EdxEditInvalidInput);
  EXPECT_EQ(tsEditing, f.Tree->State());
  accept = true;
  f.Tree->CloseEditor();
  EXPECT_EQ(tsNormal, f.Tree->State());
  EXPECT_EQ(L"bad", f.Tree->GetItem(0)->GetString(0));
}

TEST(TreeListEditing, BeginUpdateWritesTheTypedValueBackAndHidesTheEditorWithoutMovingTheFocus) {
  TEditForm f;
  f.Tree->SetFocusedNode(f.Tree->GetItem(1));
  f.Tree->ShowEditor();
  ASSERT_EQ(tsEditing, f.Tree->State());
  f.Type(L"abc");
  ASSERT_TRUE(f.Editor()->Focused());
  WithinUpdate(f.Tree, [&] {
    EXPECT_EQ(L"abc", f.Tree->GetItem(1)->GetString(0));
    EXPECT_EQ(tsNormal, f.Tree->State());
    EXPECT_FALSE(f.EditorShown());
    EXPECT_EQ(nullptr, f.Tree->InplaceNode());
    EXPECT_EQ(f.Tree->Handle(), GetFocus()) << "the hidden editor's focus goes back to the list";
  });
  EXPECT_EQ(f.Tree->GetItem(1), f.Tree->FocusedNode()) << "the focused cell stays";
  EXPECT_EQ(0, f.Tree->FocusedColumn());
}

TEST(TreeListEditing, AFailingSaveStillHidesTheEditorAndGivesTheFocusBack) {
  enum TWay { kClose, kBeginUpdate };
  for (TWay way : {kClose, kBeginUpdate}) {
    TEditForm f;
    f.Tree->OnEdited = [](TObject*, TdxTreeListNode*) { throw Exception(L"saving failed"); };
    f.Tree->ShowEditor();
    ASSERT_EQ(tsEditing, f.Tree->State());
    f.Type(L"abc");
    if (way == kClose)
      EXPECT_THROW(f.Tree->CloseEditor(), Exception);
    else
      EXPECT_THROW(f.Tree->BeginUpdate(), Exception);
    const char* what = way == kClose ? "closing" : "BeginUpdate";
    EXPECT_EQ(tsNormal, f.Tree->State()) << what;
    EXPECT_FALSE(f.EditorShown()) << what;
    EXPECT_EQ(nullptr, f.Tree->InplaceNode()) << what;
    EXPECT_EQ(f.Tree->Handle(), GetFocus()) << what;
    EXPECT_EQ(0, f.Tree->LockUpdate()) << what << ": no update lock left behind";
  }
}

TEST(TreeListEditing, NothingOpensWithRowSelectWithoutAFocusedNodeOrWhenRefused) {
  struct TCase {
    const char* Name;
    void (*Setup)(TEditForm& f);
    bool ForgetsTheEditor;
  } cases[] = {
      {"row select", [](TEditForm& f) { f.Tree->SetOptions(f.Tree->Options() | OptionBit(aoRowSelect)); }, false},
      {"editing off", [](TEditForm& f) { f.Tree->SetOptions(f.Tree->Options() & ~OptionBit(aoEditing)); }, false},
      {"no focused node", [](TEditForm& f) { f.Tree->ClearNodes(); }, false},
      {"OnEditing refuses",
       [](TEditForm& f) { f.Tree->OnEditing = [](TObject*, TdxTreeListNode*, bool& allow) { allow = false; }; },
       true},
      {"column disables its editor", [](TEditForm& f) { f.Text->SetDisableEditor(true); }, true},
  };
  for (const TCase& c : cases) {
    TEditForm f;
    f.Tree->ShowEditor();  // an editor object exists from an earlier edit
    f.Tree->CloseEditor();
    ASSERT_NE(nullptr, f.Editor());
    c.Setup(f);
    f.Tree->ShowEditor();
    EXPECT_EQ(tsNormal, f.Tree->State()) << c.Name;
    EXPECT_EQ(c.ForgetsTheEditor, f.Editor() == nullptr) << c.Name;
  }
  // Already editing: a second ShowEditor changes nothing.
  TEditForm f;
  f.Tree->ShowEditor();
  ASSERT_EQ(tsEditing, f.Tree->State());
  f.Type(L"x");
  f.Tree->ShowEditor();
  EXPECT_EQ(L"x", f.Tree->EditingText());
  f.Tree->CloseEditor();
}

TEST(TreeListEditing, TheInitialisingFlagFallsWhenAColumnFailsToSetUpItsEditor) {
  TEditForm f(3, ComponentClassOf<TFailingColumn>());
  static_cast<TFailingColumn*>(f.Text)->Fail = true;
  EXPECT_THROW(f.Tree->ShowEditor(), std::runtime_error);
  EXPECT_FALSE(f.Tree->InitEdit());
  static_cast<TFailingColumn*>(f.Text)->Fail = false;
  f.Tree->CancelEditor();
  EXPECT_EQ(tsNormal, f.Tree->State());
  f.Tree->ShowEditor();
  EXPECT_TRUE(f.EditorShown());
  EXPECT_FALSE(f.Tree->InitEdit());
  f.Tree->CloseEditor();
}

// A failed preparation leaves the list as it was before: not editing, no cell
// remembered, so the next request opens the editor; the error reaches the caller.
TEST(TreeListEditing, AFailedPreparationLeavesTheListReadyToEditAgain) {
  struct TCase {
    const char* Name;
    bool ByColour;  // else the column's editor set-up fails
  };
  for (const TCase& c : {TCase{"the edit colour handler raises", true}, TCase{"the column set-up raises", false}}) {
    SCOPED_TRACE(c.Name);
    TEditForm f(3, ComponentClassOf<TFailingColumn>());
    auto* column = static_cast<TFailingColumn*>(f.Text);
    bool fail = true;
    if (c.ByColour)
      f.Tree->OnGetEditColor = [&fail](TObject*, TColor&) {
        if (fail) throw std::runtime_error("no colour");
      };
    else
      column->Fail = true;
    EXPECT_THROW(f.Tree->ShowEditor(), std::runtime_error);
    EXPECT_EQ(tsNormal, f.Tree->State());
    EXPECT_EQ(nullptr, f.Tree->InplaceNode());
    EXPECT_FALSE(f.EditorShown());
    EXPECT_FALSE(f.Tree->InitEdit());
    fail = false;
    column->Fail = false;
    f.Tree->ShowEditor();
    EXPECT_EQ(tsEditing, f.Tree->State());
    EXPECT_TRUE(f.EditorShown());
    EXPECT_EQ(f.Tree->GetItem(0), f.Tree->InplaceNode());
    f.Tree->CloseEditor();
  }
}

// The user's F2 whose preparation fails reports the error; the next F2 opens the editor.
TEST(TreeListEditing, TheUsersSecondF2OpensTheEditorAfterAFailedOne) {
  TEditForm f;
  int errors = 0;
  auto before = Application().OnException;
  Application().OnException = [&errors](TObject*, const std::exception_ptr&) { ++errors; };
  TFinally restore([&before] { Application().OnException = before; });
  bool fail = true;
  f.Tree->OnGetEditColor = [&fail](TObject*, TColor&) {
    if (fail) throw std::runtime_error("no colour");
  };
  ASSERT_TRUE(testsupport::TakeKeyboard(f.Tree->Handle()));
  testsupport::PressKey(VK_F2);
  testsupport::Settle();
  EXPECT_EQ(1, errors);
  EXPECT_EQ(tsNormal, f.Tree->State());
  EXPECT_FALSE(f.EditorShown());
  fail = false;
  ASSERT_TRUE(testsupport::TakeKeyboard(f.Tree->Handle()));
  testsupport::PressKey(VK_F2);
  testsupport::Settle();
  EXPECT_EQ(tsEditing, f.Tree->State());
  EXPECT_TRUE(f.EditorShown());
  EXPECT_EQ(L"t0", f.Tree->EditingText());
  f.Tree->CloseEditor();
}

// The user presses F2 and the program's OnEditing, asked about the focused node, deletes it or
// empties the list: the editing asked for is gone with its node. No editor opens on a node the
// handler was never asked about (one it would refuse), nor a list left editing with no cell.
TEST(TreeListEditing, AnEditingHandlerThatDeletesItsNodeOpensNoEditorOnAnother) {
  for (const bool clear : {false, true}) {
    SCOPED_TRACE(clear ? "ClearNodes" : "the node deleted");
    TEditForm f;
    std::vector<TdxTreeListNode*> asked;
    f.Tree->OnEditing = [&](TObject*, TdxTreeListNode* node, bool& allow) {
      asked.push_back(node);
      if (node->GetString(0) == L"t1") allow = false;  // a row the program keeps from editing
      if (asked.size() > 1) return;
      if (clear)
        f.Tree->ClearNodes();
      else
        delete node;
    };
    f.Tree->SetFocusedNode(f.Tree->GetItem(0));
    ASSERT_TRUE(testsupport::TakeKeyboard(f.Tree->Handle()));
    testsupport::PressKey(VK_F2);
    testsupport::Settle();
    EXPECT_EQ(1u, asked.size());
    EXPECT_EQ(tsNormal, f.Tree->State());
    EXPECT_FALSE(f.EditorShown());
    if (!clear) {
      ASSERT_NE(nullptr, f.Tree->FocusedNode());
      EXPECT_EQ(L"t1", f.Tree->FocusedNode()->GetString(0));
    }
  }
}

TEST(TreeListEditing, TheEditorFollowsItsCellWhenTheRowsScroll) {
  TEditForm f(40);
  f.Tree->SetFocusedNode(f.Tree->GetItem(2));
  f.Tree->ShowEditor();
  ASSERT_TRUE(f.EditorShown());
  f.Type(L"kept");
  const RECT before = f.EditorCell();
  SendMessageW(f.Tree->Handle(), WM_VSCROLL, SB_LINEDOWN, 0);
  ASSERT_EQ(1, f.Tree->TopIndex());
  EXPECT_EQ(tsEditing, f.Tree->State());
  ASSERT_TRUE(f.EditorShown());
  const RECT after = f.EditorCell();
  EXPECT_EQ(before.top - f.Tree->RowHeight(), after.top);
  ExpectSameRect(f.Tree->GetEditRect(f.Tree->GetItem(2), 0), after, "moved with its row");
  // Out of view the editor hides but keeps its cell; back in view it shows again.
  f.Tree->SetTopIndex(10);
  EXPECT_FALSE(f.EditorShown());
  EXPECT_EQ(tsEditing, f.Tree->State());
  f.Tree->SetTopIndex(0);
  ASSERT_TRUE(f.EditorShown());
  ExpectSameRect(f.Tree->GetEditRect(f.Tree->GetItem(2), 0), f.EditorCell(), "back in view");
  EXPECT_EQ(L"kept", f.Tree->EditingText());
  f.Tree->CloseEditor();
  EXPECT_EQ(L"kept", f.Tree->GetItem(2)->GetString(0));
}

// The user edits a cell (F2, End, "x") and scrolls: a click on a bar's arrow, a drag of its
// thumb or a notch of the wheel, whose scroll event may raise. The error reaches the
// application; the editor comes back with the caret where the user left it, and the next key
// types there. A wheel notch takes the cell out of view: the key brings it back.
TEST(TreeListEditing, AScrollEventThatRaisesLeavesTheEditorAsAScrollWithoutIt) {
  enum class TWay { Arrow, Thumb, Wheel };
  struct TCase {
    const char* Name;
    TdxTreeListNotifyEvent TCustomdxTreeList::*Handler;
    LONG Bar;
    TWay Way;
  };
  const TCase cases[] = {
      {"arrow, OnChangeTopVisibleNode", &TCustomdxTreeList::OnChangeTopVisibleNode, OBJID_VSCROLL, TWay::Arrow},
      {"arrow, OnChangeLeftCoord", &TCustomdxTreeList::OnChangeLeftCoord, OBJID_HSCROLL, TWay::Arrow},
      {"thumb, OnChangeTopVisibleNode", &TCustomdxTreeList::OnChangeTopVisibleNode, OBJID_VSCROLL, TWay::Thumb},
      {"thumb, OnChangeLeftCoord", &TCustomdxTreeList::OnChangeLeftCoord, OBJID_HSCROLL, TWay::Thumb},
      {"wheel notch, OnChangeTopVisibleNode", &TCustomdxTreeList::OnChangeTopVisibleNode, OBJID_VSCROLL, TWay::Wheel},
  };
  for (const TCase& c : cases)
    for (bool unicode : {false, true})
      for (bool raise : {false, true}) {
        SCOPED_TRACE(testing::Message() << c.Name << (unicode ? ", Unicode editor" : ", text editor")
                                        << (raise ? ", raising" : ", quiet"));
        TEditForm f(40);
        f.Tree->FEnableUnicodeSupport = unicode;
        f.Text->SetWidth(400);  // the rows scroll sideways too
        f.Tree->SetOptions(f.Tree->Options() | OptionBit(aoEditing));
        f.Tree->SetFocusedNode(f.Tree->GetItem(2));
        int errors = 0;
        auto before = Application().OnException;
        Application().OnException = [&errors](TObject*, const std::exception_ptr&) { ++errors; };
        TFinally restore([&before] { Application().OnException = before; });
        ASSERT_TRUE(testsupport::TakeKeyboard(f.Tree->Handle()));
        testsupport::PressKey(VK_F2);
        testsupport::PressKey(VK_END);
        testsupport::TypeText(L"x");
        ASSERT_TRUE(f.EditorShown());
        ASSERT_EQ(L"t2x", f.Tree->EditingText());
        (*f.Tree).*c.Handler = [raise](TObject*) {
          if (raise) throw Exception(L"the program's scroll handler failed");
        };
        switch (c.Way) {
          case TWay::Arrow: {
            // The bar's own loop takes the press and waits in it for the release.
            testsupport::TInputLeftToLoop toTheBarsLoop;
            testsupport::ClickAt(testsupport::LastArrow(f.Tree->Handle(), c.Bar));
            break;
          }
          case TWay::Thumb: {
            const POINT thumb = testsupport::ThumbOf(f.Tree->Handle(), c.Bar);
            POINT to = thumb;
            (c.Bar == OBJID_VSCROLL ? to.y : to.x) += 6;
            testsupport::TInputLeftToLoop toTheBarsLoop;
            testsupport::MoveMouseTo(thumb);
            testsupport::MouseDownAndMoveTo(to);
            testsupport::MouseUp();
            break;
          }
          case TWay::Wheel:
            testsupport::MoveMouseTo(f.Tree->ClientToScreen(POINT{150, 100}));
            testsupport::TurnWheel(-1);
            break;
        }
        testsupport::Settle();
        (*f.Tree).*c.Handler = nullptr;
        // A notch scrolls line by line, and each line's event raises.
        UINT lines = 1;
        if (c.Way == TWay::Wheel) SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
        EXPECT_EQ(raise ? int(lines) : 0, errors);
        EXPECT_TRUE(f.Tree->TopIndex() > 0 || f.Tree->LeftCoord() > 0) << "the rows moved";
        SCROLLINFO bar{};
        bar.cbSize = sizeof(bar);
        bar.fMask = SIF_POS;
        f.Tree->GetFlatScrollInfo(c.Bar == OBJID_VSCROLL ? SB_VERT : SB_HORZ, bar);
        EXPECT_EQ(c.Bar == OBJID_VSCROLL ? f.Tree->TopIndex() : f.Tree->LeftCoord(), bar.nPos) << "the bar follows";
        EXPECT_EQ(tsEditing, f.Tree->State());
        RECT cell = f.Tree->GetEditRect(f.Tree->GetItem(2), 0);
        if (!IsRectEmpty(&cell)) {
          EXPECT_TRUE(f.EditorShown()) << "the editor hid for the scroll and stayed hidden";
          if (f.EditorShown()) ExpectSameRect(cell, f.EditorCell(), "on its cell");
        }
        testsupport::TypeText(L"y");
        testsupport::Settle();
        EXPECT_EQ(L"t2xy", f.Tree->EditingText()) << "the key typed where the caret was";
        EXPECT_TRUE(f.EditorShown()) << "the key brought the cell into view";
        cell = f.Tree->GetEditRect(f.Tree->GetItem(2), 0);
        if (f.EditorShown()) ExpectSameRect(cell, f.EditorCell(), "on its cell after the key");
        if (f.Editor()) {
          EXPECT_EQ(f.Editor()->Handle(), GetFocus());
        }
        f.Tree->CloseEditor();
        EXPECT_EQ(L"t2xy", f.Tree->GetItem(2)->GetString(0));
      }
}

TEST(TreeListEditing, NodesComeAndGoUnderAnInvalidMaskedValueWithoutLosingTheList) {
  TEditForm f(4);
  f.Tree->SetFocusedColumn(1);
  f.Tree->ShowEditor();
  ASSERT_EQ(tsEditing, f.Tree->State());
  ASSERT_TRUE(f.Editor()->Is<TdxInplaceMaskEdit>());
  f.Type(L"\b\b\b1");  // "1__" does not fill the mask
  ASSERT_TRUE(f.Editor()->GetEditModified());
  EXPECT_THROW(f.Tree->CloseEditor(), Exception);
  ASSERT_EQ(tsEditing, f.Tree->State());
  // An insertion finishes the list and raises the refusal afterwards.
  EXPECT_THROW(f.Tree->Add(), Exception);
  ASSERT_EQ(5, f.Tree->Count());
  ASSERT_EQ(5, f.Tree->AbsoluteCount());
  TdxTreeListNode* added = f.Tree->GetItem(4);
  EXPECT_EQ(4, f.Tree->GetAbsoluteIndex(added));
  EXPECT_EQ(added, f.Tree->GetAbsoluteNode(4));
  EXPECT_EQ(L"", added->GetString(1));
  EXPECT_EQ(L"100", f.Tree->GetItem(0)->GetString(1));  // the refused value was never written
  // A deletion cancels without validating: no error can leave the node's destruction.
  delete f.Tree->GetItem(3);
  EXPECT_EQ(tsNormal, f.Tree->State());
  EXPECT_FALSE(f.EditorShown());
  EXPECT_EQ(4, f.Tree->AbsoluteCount());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(i, f.Tree->GetAbsoluteIndex(f.Tree->GetItem(i)));
  EXPECT_EQ(L"100", f.Tree->GetItem(0)->GetString(1));
  // The edited node itself may go too.
  f.Tree->ShowEditor();
  f.Type(L"\b\b\b2");
  delete f.Tree->GetItem(0);
  EXPECT_EQ(tsNormal, f.Tree->State());
  EXPECT_EQ(3, f.Tree->AbsoluteCount());
}

TEST(TreeListEditing, TheEditedVisibleColumnIsWrittenWhateverItsAbsoluteIndex) {
  TEditForm f;
  f.Text->SetVisible(false);  // visible column 0 is now the mask column
  f.Tree->SetFocusedColumn(0);
  f.Tree->ShowEditor();
  ASSERT_EQ(tsEditing, f.Tree->State());
  ASSERT_TRUE(f.Editor()->Is<TdxInplaceMaskEdit>());
  f.Type(L"987");
  f.Tree->CloseEditor();
  EXPECT_EQ(L"987", f.Tree->GetItem(0)->GetString(1));
  EXPECT_EQ(L"t0", f.Tree->GetItem(0)->GetString(0));
}

// The program moves or hides columns while the user edits a cell (from a timer,
// say): what was typed goes to the edited column's cell, wherever that column now
// stands, or nowhere once it is hidden; no other column's cell changes.
TEST(TreeListEditing, AColumnMovedWhileEditingTakesTheTypedValueAndNoOtherColumnDoes) {
  const struct {
    const char* What;
    int Move;  // 0: another column put before it by its place, 1: by its index, 2: it moved last, 3: it hidden
  } cases[] = {{"another column put before it", 0}, {"another column indexed before it", 1},
               {"the edited column moved last", 2}, {"the edited column hidden", 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TEditForm f;
    TdxTreeListColumn* other = f.Tree->CreateColumn(ComponentClassOf<TdxTreeListColumn>());
    for (int i = 0; i < 3; ++i) f.Tree->GetItem(i)->SetString(other->Index(), L"x" + std::to_wstring(i));
    f.Tree->SetFocusedColumn(0);
    f.Tree->ShowEditor();
    f.Type(L"zz");
    if (c.Move == 0) other->SetColIndex(0);
    if (c.Move == 1) other->SetIndex(0);
    if (c.Move == 2) f.Text->SetColIndex(2);
    if (c.Move == 3) f.Text->SetVisible(false);
    Pump();
    f.Tree->CloseEditor();
    TdxTreeListNode* node = f.Tree->GetItem(0);
    EXPECT_EQ(c.Move == 3 ? L"t0" : L"zz", node->GetString(f.Text->Index()));
    EXPECT_EQ(L"x0", node->GetString(other->Index()));
    EXPECT_EQ(L"100", node->GetString(f.Mask->Index()));
  }
}

TEST(TreeListEditing, ShowEditorCharTypesPastesAndCutsIntoTheNewEditor) {
  TEditForm f;
  f.Tree->ShowEditorChar(L'z');
  Pump();
  EXPECT_EQ(L"z", f.Tree->EditingText());
  f.Tree->CloseEditor();
  EXPECT_EQ(L"z", f.Tree->GetItem(0)->GetString(0));
  Clipboard().SetAsText(L"pasted");
  f.Tree->ShowEditorChar(wchar_t(22));
  Pump();
  EXPECT_EQ(L"pasted", f.Tree->EditingText());
  f.Tree->CloseEditor();
  f.Tree->ShowEditorChar(wchar_t(24));
  Pump();
  EXPECT_EQ(L"", f.Tree->EditingText());
  EXPECT_EQ(L"pasted", Clipboard().AsText());
  f.Tree->CancelEditor();
}

// The timer's tick is sent by hand as its message.
TEST(TreeListEditing, TheClickHoverTimerOpensTheEditorUnlessTheEventRefuses) {
  TEditForm f;
  bool allow = false;
  int asked = -1;
  f.Tree->OnClickHoverEdit = [&](TObject*, int column, bool& edit) {
    asked = column;
    edit = allow;
  };
  f.Tree->StartClickHoverEditTimer(true);
  EXPECT_TRUE(f.Tree->ClickHoverEditTimerActive());
  f.Tree->Perform(WM_TIMER, kClickHoverEditTimer, 0);
  EXPECT_FALSE(f.Tree->ClickHoverEditTimerActive());
  EXPECT_EQ(0, asked);
  EXPECT_EQ(tsNormal, f.Tree->State());
  allow = true;
  f.Tree->StartClickHoverEditTimer(false);
  EXPECT_FALSE(f.Tree->ClickHoverEditTimerActive());
  f.Tree->StartClickHoverEditTimer(true);
  f.Tree->Perform(WM_TIMER, kClickHoverEditTimer, 0);
  EXPECT_EQ(tsEditing, f.Tree->State());
  f.Tree->CloseEditor();
  // The user's press stops a waiting timer.
  f.Tree->StartClickHoverEditTimer(true);
  testsupport::MoveMouseTo(f.Tree->ClientToScreen(POINT{250, 150}));
  testsupport::MouseDown();
  EXPECT_FALSE(f.Tree->ClickHoverEditTimerActive());
  testsupport::MouseUp();
}

TEST(TreeListEditing, TheTreeListAnswersItsEditorsColourFontStyleAndNeighbours) {
  TEditForm f;
  f.Text->SetColor(clYellow);
  f.Mask->SetReadOnly(true);
  f.Tree->OnGetEditColor = [](TObject*, TColor& color) {
    if (color == clYellow) color = clAqua;
  };
  f.Tree->ShowEditor();
  ASSERT_EQ(tsEditing, f.Tree->State());
  EXPECT_EQ(ColorToRGB(clAqua), ColorToRGB(f.Editor()->Color()));
  EXPECT_TRUE(f.Tree->CanEditModify());
  EXPECT_FALSE(f.Tree->IsEditorKeyBlocked());
  auto& style = f.Editor()->Style();
  EXPECT_TRUE(style.Is<TdxTreeListEditStyle>());
  EXPECT_EQ(xbsSingle, style.BorderStyle());
  EXPECT_EQ(clWindowFrame, style.BorderColor());
  f.Tree->FShowGrid = true;
  EXPECT_EQ(xbsNone, style.BorderStyle());
  // Moving on from inside the editor closes it and focuses the next column.
  f.Type(L"n");
  f.Tree->MoveToNeighbourCell(false);
  EXPECT_EQ(tsNormal, f.Tree->State());
  EXPECT_EQ(L"n", f.Tree->GetItem(0)->GetString(0));
  EXPECT_EQ(1, f.Tree->FocusedColumn());
  EXPECT_FALSE(f.Tree->CanEditModify());  // the mask column is read-only
  f.Tree->MoveToNeighbourCell(true);
  EXPECT_EQ(0, f.Tree->FocusedColumn());
  // With row selection the focused column always reads 0.
  f.Tree->SetFocusedColumn(1);
  f.Tree->SetOptions(f.Tree->Options() | OptionBit(aoRowSelect));
  EXPECT_EQ(0, f.Tree->FocusedColumn());
}

// A shown form holding a list of five rows ("r0", ...) with one 150-pixel column to edit, a
// single border and the standard look; its keys come through the system's input queue.
struct TKeyEditForm {
  std::unique_ptr<TForm> Form{CreateComponent<TForm>(nullptr, kCreateNew)};
  TEditTree* Tree;
  int Enters = 0, Exits = 0;

  TKeyEditForm() {
    Form->SetBounds(100, 100, 400, 300);
    Tree = CreateComponent<TEditTree>(Form.get());
    Tree->SetParent(Form.get());
    Tree->SetBounds(10, 10, 300, 200);
    Tree->CreateColumn(ComponentClassOf<TdxTreeListColumn>())->SetWidth(150);
    for (int i = 0; i < 5; ++i) Tree->Add()->SetString(0, L"r" + std::to_wstring(i));
    Tree->SetOptions((Tree->Options() & ~OptionBit(aoRowSelect)) | OptionBit(aoEditing));
    Tree->SetOptionsEx(Tree->OptionsEx() | OptionBit(aoEnterShowEditor));  // a typed character edits
    Tree->SetBorderStyle(TdxBorderStyle::bsSingle);
    Tree->SetLookAndFeel(lfStandard);
    Tree->OnEnter = [this](TObject*) { ++Enters; };
    Tree->OnExit = [this](TObject*) { ++Exits; };
    Form->Show();
    Tree->SetFocusedNode(Tree->GetItem(0));
  }
  ~TKeyEditForm() { Form->Hide(); }
  WideString Row(int index) { return Tree->GetItem(index)->GetString(0); }
};

// A setting that makes the list's window anew while a cell is edited closes the editor with its
// value, as every size change does. The closed editor stays hidden and the next keys reach the
// list: a typed character opens the editor again, Enter stores what it shows, Down moves on.
TEST(TreeListEditing, AWindowMadeAnewWhileEditingLeavesNoClosedEditorToTypeInto) {
  testsupport::TUserHand hand;
  struct Case {
    const char* What;
    void (*Change)(TKeyEditForm& f);
  } cases[] = {
      {"the form's 3-D look off", [](TKeyEditForm& f) { f.Form->SetCtl3D(false); }},
      {"no border", [](TKeyEditForm& f) { f.Tree->SetBorderStyle(TdxBorderStyle::bsNone); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TKeyEditForm f;
    ASSERT_TRUE(testsupport::TakeKeyboard(f.Tree->Handle()));
    testsupport::PressKey(VK_F2);
    testsupport::PressKey(VK_END);
    testsupport::TypeText(L"x");
    ASSERT_EQ(tsEditing, f.Tree->State());
    ASSERT_EQ(L"r0x", f.Tree->EditingText());
    const HWND before = f.Tree->Handle();
    f.Enters = f.Exits = 0;
    c.Change(f);
    testsupport::Settle();
    ASSERT_NE(before, f.Tree->Handle()) << "the window is made anew";
    TdxInplaceEdit* editor = f.Tree->InplaceEditor();
    const auto shown = [&] { return editor && editor->HandleAllocated() && IsWindowVisible(editor->Handle()); };
    if (f.Tree->State() == tsEditing) {
      ASSERT_TRUE(shown()) << "an editor kept open";
      EXPECT_EQ(editor->Handle(), GetFocus());
    } else {
      EXPECT_FALSE(shown()) << "a closed editor stays hidden";
      EXPECT_EQ(f.Tree->Handle(), GetFocus()) << "the list has the keys";
      EXPECT_EQ(L"r0x", f.Row(0)) << "closing stored the value";
    }
    testsupport::TypeText(L"y");
    ASSERT_EQ(tsEditing, f.Tree->State()) << "the key reached the list's editor or opened one";
    editor = f.Tree->InplaceEditor();
    ASSERT_TRUE(shown());
    EXPECT_EQ(editor->Handle(), GetFocus());
    const WideString showed = f.Tree->EditingText();
    EXPECT_NE(WideString::npos, showed.find(L'y')) << "the typed key is in the editor the list edits with";
    testsupport::PressKey(VK_RETURN);
    EXPECT_EQ(showed, f.Row(0)) << "the row holds what the editor showed";
    testsupport::PressKey(VK_DOWN);
    EXPECT_EQ(f.Tree->GetItem(1), f.Tree->FocusedNode());
    EXPECT_EQ(showed, f.Row(0));
    EXPECT_EQ(0, f.Enters) << "the focus never left the list";
    EXPECT_EQ(0, f.Exits);
  }
}

// A program's OnEdited that opens the editor again (on the same cell, or on another row it
// focuses) leaves that editor open and shown: the next keys edit the cell, Enter stores them, and
// the one edit is reported once.
TEST(TreeListEditing, AnEditedHandlerThatOpensTheEditorAgainLeavesItOpenForTheNextKeys) {
  testsupport::TUserHand hand;
  struct Case {
    const char* What;
    int Focus;  // the row the handler focuses before ShowEditor, -1 none
    WORD Close;  // the user's key, or 0: the program's CloseEditor
    const wchar_t* Row0;
    int Edited;  // the row typed into after the handler
  } cases[] = {
      {"same cell, Enter", -1, VK_RETURN, L"r0x", 0},
      {"same cell, CloseEditor", -1, 0, L"r0x", 0},
      {"row 3, Enter", 3, VK_RETURN, L"r0x", 3},
      {"row 3, CloseEditor", 3, 0, L"r0x", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TKeyEditForm f;
    int edited = 0;
    f.Tree->OnEdited = [&](TObject*, TdxTreeListNode*) {
      if (++edited != 1) return;
      if (c.Focus >= 0) f.Tree->SetFocusedNode(f.Tree->GetItem(c.Focus));
      f.Tree->ShowEditor();
    };
    ASSERT_TRUE(testsupport::TakeKeyboard(f.Tree->Handle()));
    testsupport::PressKey(VK_F2);
    testsupport::PressKey(VK_END);
    testsupport::TypeText(L"x");
    if (c.Close) testsupport::PressKey(c.Close);
    else f.Tree->CloseEditor();
    testsupport::Settle();
    EXPECT_EQ(1, edited) << "one edit, told once";
    EXPECT_EQ(c.Row0, f.Row(0));
    ASSERT_EQ(tsEditing, f.Tree->State());
    TdxInplaceEdit* editor = f.Tree->InplaceEditor();
    ASSERT_TRUE(editor && editor->HandleAllocated() && IsWindowVisible(editor->Handle())) << "the editor shows";
    EXPECT_EQ(editor->Handle(), GetFocus());
    const std::wstring before = f.Row(c.Edited);
    testsupport::PressKey(VK_END);
    testsupport::TypeText(L"y");
    f.Tree->OnEdited = [&](TObject*, TdxTreeListNode*) { ++edited; };
    f.Tree->CloseEditor();
    EXPECT_EQ(before + L"y", f.Row(c.Edited)) << "the keys after the handler reach the cell it opened";
    EXPECT_EQ(2, edited);
  }
}

// Each key that changes the text editor's text reports the change to the list, with the editor as
// the sender, and to the column; opening the editor on the cell's text reports none.
TEST(TreeListEditing, TypingInTheTextEditorReportsEachChangeToTheListAndTheColumn) {
  testsupport::TUserHand hand;
  TKeyEditForm f;
  std::vector<TObject*> senders;
  int columnChanges = 0;
  f.Tree->OnEditChange = [&](TObject* sender) { senders.push_back(sender); };
  f.Tree->Columns(0)->OnChange = [&](TObject*) { ++columnChanges; };
  ASSERT_TRUE(testsupport::TakeKeyboard(f.Tree->Handle()));
  testsupport::PressKey(VK_F2);
  ASSERT_EQ(tsEditing, f.Tree->State());
  EXPECT_TRUE(senders.empty()) << "the cell's own text is no change";
  testsupport::PressKey(VK_END);
  testsupport::TypeText(L"ab");
  testsupport::PressKey(VK_BACK);
  ASSERT_EQ(L"r0a", f.Tree->EditingText());
  ASSERT_EQ(3u, senders.size());
  for (TObject* sender : senders) EXPECT_EQ(f.Tree->InplaceEditor(), sender);
  EXPECT_EQ(3, columnChanges);
  testsupport::PressKey(VK_RETURN);
  EXPECT_EQ(L"r0a", f.Row(0));
}

// Ctrl+Backspace types DEL, a control character: it opens no editor and
// changes no cell, where a letter opens the editor with itself typed.
TEST(TreeListEditing, CtrlBackspaceOpensNoEditor) {
  testsupport::TUserHand hand;
  TEditForm f;
  f.Tree->SetOptionsEx(f.Tree->OptionsEx() | OptionBit(aoEnterShowEditor));
  ASSERT_TRUE(testsupport::TakeKeyboard(f.Tree->Handle()));
  testsupport::PressKey(VK_BACK, {VK_CONTROL});
  testsupport::Settle();
  EXPECT_NE(tsEditing, f.Tree->State());
  EXPECT_EQ(L"t0", f.Tree->GetItem(0)->GetString(0));
  testsupport::TypeText(L"x");
  testsupport::Settle();
  EXPECT_EQ(tsEditing, f.Tree->State());
}

}  // namespace
}  // namespace treelist_test

