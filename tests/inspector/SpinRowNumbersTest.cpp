// The integer spin row with whole numbers of the 64-bit range: its editor
// shows the row's number, Enter keeps it and Ctrl+Up or Ctrl+Down steps
// from it, through real keys.
#include "RowsFixture.h"

#include "dxInspRw.h"
#include "dxValueEdits.h"
#include "support/WholeNumbers.h"

namespace inspector_test {
namespace {

using namespace tvk;

struct SpinRowNumbers : RowsFixture {
  TdxInspectorTextSpinRow* Row = nullptr;
  void SetUp() override {
    RowsFixture::SetUp();
    Row = static_cast<TdxInspectorTextSpinRow*>(Insp->CreateRow(ComponentClassOf<TdxInspectorTextSpinRow>()));
    Row->SetCaption(L"Count");
    SetForegroundWindow(Form->Handle());
  }
  // Opens the row's editor with the focus in it; answers the text it shows.
  std::wstring Open(const std::wstring& text) {
    Row->SetText(text);
    Insp->SetFocus();
    Insp->SetFocusedNode(Row->Node());
    Insp->ShowEditor();
    TdxInplaceEdit* editor = Insp->InplaceEditor();
    if (!editor) return L"(no editor)";
    editor->SetFocus();
    Pump();
    return static_cast<TdxInplaceSpinEdit*>(editor)->GetTextValue();
  }
};

TEST_F(SpinRowNumbers, TheEditorShowsAWholeNumberOfThe64BitRangeEnterKeepsItAndAStepMovesItByOneWithinTheRange) {
  // The row spins with Ctrl held (plain Up moves to the row above).
  testsupport::CheckWholeNumbersAcross64Bits([&](const std::wstring& number) { return Open(number); },
                                             [&] { return std::wstring(Row->Text()); }, {VK_CONTROL});
}

}  // namespace
}  // namespace inspector_test
