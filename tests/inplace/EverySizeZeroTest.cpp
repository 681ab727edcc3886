// The text editor with every size a program can set at 0 (its length limit), itself 0 x 0 and
// then ordinary, with and without margins: see support/EverySizeZero.h.
#include "InplaceTest.h"
#include "support/EverySizeZero.h"
#include "support/RealInput.h"

#include <richedit.h>

namespace inplace_test {
namespace {

using namespace tvk;

TControl* MakeZeroSizedTextEdit(TForm& form, const RECT& margins) {
  auto* edit = new TdxInplaceTextEdit(&form);
  edit->SetParent(&form);
  edit->SetMaxLength(0);
  edit->SetOffsetSize(margins);
  edit->HandleNeeded();
  return edit;
}

// The rich edit's formatting rectangle, where its text goes.
testsupport::TNamedRects TextEditLayout(TControl& control) {
  RECT format{};
  SendMessageW(static_cast<TWinControl&>(control).Handle(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
  return {{"formatting rectangle", format}};
}

// A click on it gives it the focus.
bool ClickFocusesTheEditor(TControl& control) {
  auto& edit = static_cast<TWinControl&>(control);
  testsupport::ClickAt(testsupport::ScreenAt(edit, POINT{edit.ClientWidth() / 2, edit.ClientHeight() / 2}));
  testsupport::Settle();
  return GetFocus() == edit.Handle();
}

TEST(InplaceEverySizeZero, ATextEditorAtEverySizeZeroKeepsItsFormattingRectangleUpright) {
  const testsupport::TZeroSizesRow rows[] = {
      {"no margins", [](TForm& form) { return MakeZeroSizedTextEdit(form, RECT{}); }, TextEditLayout,
       ClickFocusesTheEditor, RECT{8, 8, 208, 30}},
      {"margins wider than the editor", [](TForm& form) { return MakeZeroSizedTextEdit(form, RECT{6, 4, 6, 0}); },
       TextEditLayout, ClickFocusesTheEditor, RECT{8, 8, 208, 30}},
  };
  for (const testsupport::TZeroSizesRow& row : rows) testsupport::RunZeroSizesRow(row);
}

}  // namespace
}  // namespace inplace_test
