// Ctrl+Backspace in each kind of edit: the DEL character it types is a
// control character, and no edit takes it into its text.
#include "Convert.h"
#include "DxEditsTest.h"
#include "StdCtrls.h"
#include "XPEdits.h"
#include "dxEditor.h"
#include "dxMemoEdit.h"
#include "dxValueEdits.h"
#include "support/RealInput.h"

#include <functional>

using namespace tvk;
namespace dxedits_test {

namespace {

struct ControlCharacters : DxFixture {
  // A control of the library's own, beside the cell host's editors.
  template <class T>
  T* MakePlain() {
    auto* control = new T(form.get());
    control->SetParent(form.get());
    control->SetBounds(10, 220, 160, 21);
    control->HandleNeeded();
    return control;
  }
};

WideString WindowText(HWND window) {
  WideString text(std::size_t(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(std::size_t(GetWindowTextW(window, text.data(), int(text.size()))));
  return text;
}

TEST_F(ControlCharacters, CtrlBackspaceTypesNothingIntoAnyEdit) {
  struct TRow {
    const char* Name;
    std::function<TWinControl*(ControlCharacters&)> Make;
  } const rows[] = {
      {"styled edit", [](ControlCharacters& f) { return f.MakePlain<TXPEdit>(); }},
      {"themed Unicode edit", [](ControlCharacters& f) { return f.Make<TXPDXEdit>(); }},
      {"text editor", [](ControlCharacters& f) { return f.Make<TdxInplaceTextEdit>(); }},
      {"mask editor", [](ControlCharacters& f) { return f.Make<TdxInplaceMaskEdit>(); }},
      {"memo editor", [](ControlCharacters& f) { return f.Make<TdxInplaceMemoEdit>(); }},
      {"hyperlink editor", [](ControlCharacters& f) { return f.Make<TdxInplaceHyperLinkEdit>(); }},
      {"plain edit", [](ControlCharacters& f) { return f.MakePlain<TEdit>(); }},
      {"plain memo", [](ControlCharacters& f) { return f.MakePlain<TMemo>(); }},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    TWinControl* edit = row.Make(*this);
    ASSERT_TRUE(testsupport::TakeKeyboard(edit->Handle()));
    testsupport::TypeText(L"ab");
    testsupport::PressKey(VK_BACK, {VK_CONTROL});
    testsupport::TypeText(L"c");
    testsupport::Settle();
    // What the key itself does is the window's (a system edit may delete
    // backwards); its character is never text.
    const WideString text = WindowText(GetFocus());
    EXPECT_EQ(WideString::npos, text.find(kDeleteChar)) << text.size();
    EXPECT_TRUE(text == L"abc" || text == L"ac") << text.size();
    host->Editor = nullptr;
    delete edit;
  }
}

}  // namespace
}  // namespace dxedits_test
