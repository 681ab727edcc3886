// The integer spin column with whole numbers of the 64-bit range: its editor
// shows the cell's number, Enter keeps it and Up or Down steps from it,
// through real keys.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Forms.h"
#include "TreeListPublished.h"
#include "dxTLClms.h"
#include "dxValueEdits.h"
#include "support/WholeNumbers.h"

namespace treelist_test {
namespace {

using namespace tvk;

struct SpinColumnNumbers : ::testing::Test {
  std::unique_ptr<TForm> Form{CreateComponent<TForm>(nullptr, kCreateNew)};
  TdxTreeList* Tree = nullptr;
  TdxTreeListSpinColumn* Spin = nullptr;

  void SetUp() override {
    Form->SetBounds(0, 0, 400, 300);
    Tree = CreateComponent<TdxTreeList>(Form.get());
    Tree->SetParent(Form.get());
    Tree->SetBounds(0, 0, 300, 200);
    Tree->CreateColumnEx(ComponentClassOf<TdxTreeListColumn>(), Form.get());
    Spin = static_cast<TdxTreeListSpinColumn*>(
        Tree->CreateColumnEx(ComponentClassOf<TdxTreeListSpinColumn>(), Form.get()));
    Spin->SetWidth(150);
    Tree->Add();
    Tree->SetOptions(Tree->Options() & ~OptionBit(aoRowSelect));
    Form->Show();
    SetForegroundWindow(Form->Handle());
  }
  void TearDown() override { Form->Hide(); }

  // Opens the cell's editor with the focus in it; answers the text it shows.
  std::wstring Open(const std::wstring& text) {
    Tree->GetItem(0)->SetString(1, text);
    Tree->SetFocus();
    Tree->SetFocusedNode(Tree->GetItem(0));
    Tree->SetFocusedColumn(1);
    Tree->ShowEditor();
    TdxInplaceEdit* editor = Tree->InplaceEditor();
    if (!editor) return L"(no editor)";
    editor->SetFocus();
    Application().ProcessMessages();
    return static_cast<TdxInplaceSpinEdit*>(editor)->GetTextValue();
  }
};

TEST_F(SpinColumnNumbers, TheEditorShowsAWholeNumberOfThe64BitRangeEnterKeepsItAndAStepMovesItByOneWithinTheRange) {
  testsupport::CheckWholeNumbersAcross64Bits([&](const std::wstring& number) { return Open(number); },
                                             [&] { return std::wstring(Tree->GetItem(0)->GetString(1)); }, {});
}

}  // namespace
}  // namespace treelist_test
