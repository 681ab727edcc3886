// The text editor with every size a program can set at 0 (its length limit), itself 0 x 0 and
// then ordinary, with and without margins: see support/EverySizeZero.h.
#include "InplaceTest.h"
#include "support/EverySizeZero.h"
#include "support/RealInput.h"

#include <richedit.h>

namespace inplace_test {
namespace {

using namespace tvk;

TControl* MakeZeroSizedTextEdit(TForm& form, const RECT& margins, TdxEditBorderStyle border = xbsNone) {
  auto* edit = new TdxInplaceTextEdit(&form);
  edit->SetParent(&form);
  edit->Style().SetBorderStyle(border);
  edit->SetMaxLength(0);
  edit->SetOffsetSize(margins);
  edit->HandleNeeded();
  return edit;
}

// The rich edit's formatting rectangle, where its text goes, and the client
// area its frame leaves.
testsupport::TNamedRects TextEditLayout(TControl& control) {
  const HWND window = static_cast<TWinControl&>(control).Handle();
  RECT format{}, client{};
  SendMessageW(window, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
  GetClientRect(window, &client);
  return {{"formatting rectangle", format}, {"client", client}};
}

// A click on it gives it the focus.
bool ClickFocusesTheEditor(TControl& control) {
  auto& edit = static_cast<TWinControl&>(control);
  testsupport::ClickAt(testsupport::ScreenAt(edit, POINT{edit.ClientWidth() / 2, edit.ClientHeight() / 2}));
  testsupport::Settle();
  return GetFocus() == edit.Handle();
}

TEST(InplaceEverySizeZero, ATextEditorAtEverySizeZeroKeepsItsFormattingRectangleAndItsClientUpright) {
  const testsupport::TZeroSizesRow rows[] = {
      {"no margins", [](TForm& form) { return MakeZeroSizedTextEdit(form, RECT{}); }, TextEditLayout,
       ClickFocusesTheEditor, RECT{8, 8, 208, 30}},
      {"margins wider than the editor", [](TForm& form) { return MakeZeroSizedTextEdit(form, RECT{6, 4, 6, 0}); },
       TextEditLayout, ClickFocusesTheEditor, RECT{8, 8, 208, 30}},
      {"a thick border", [](TForm& form) { return MakeZeroSizedTextEdit(form, RECT{}, xbsThick); }, TextEditLayout,
       ClickFocusesTheEditor, RECT{8, 8, 208, 30}},
  };
  for (const testsupport::TZeroSizesRow& row : rows) testsupport::RunZeroSizesRow(row);
}

}  // namespace
}  // namespace inplace_test
