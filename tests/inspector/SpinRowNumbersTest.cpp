// The integer spin row with whole numbers past 32 bits: its editor shows the
// row's number, Enter keeps it and Up steps from it, through real keys.
#include "RowsFixture.h"

#include "dxInspRw.h"
#include "dxValueEdits.h"
#include "support/SentInput.h"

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

TEST_F(SpinRowNumbers, TheEditorShowsAWholeNumberPast32BitsEnterKeepsItAndUpStepsFromIt) {
  struct TCase {
    const wchar_t* Number;
    const wchar_t* Stepped;
  } cases[] = {{L"2147483647", L"2147483648"}, {L"2147483648", L"2147483649"}, {L"3000000000", L"3000000001"},
                {L"-3000000000", L"-2999999999"}};
  for (const TCase& c : cases) {
    EXPECT_EQ(c.Number, Open(c.Number));
    sent_input::PressKey(VK_RETURN);
    EXPECT_EQ(c.Number, Row->Text());
    EXPECT_EQ(c.Number, Open(c.Number));
    // The row spins with Ctrl held (plain Up moves to the row above).
    sent_input::PressKey(VK_UP, {VK_CONTROL});
    sent_input::PressKey(VK_RETURN);
    EXPECT_EQ(c.Stepped, Row->Text());
  }
  EXPECT_EQ(0, Errors);
}

}  // namespace
}  // namespace inspector_test
