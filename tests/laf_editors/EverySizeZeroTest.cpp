// The text editor and the memo with every size a program can set at 0 at once (length limit, a
// button of no width, no visible lines), themselves 0 x 0 and then ordinary: see
// support/EverySizeZero.h.
#include "EditorsTest.h"
#include "cxMemo.h"
#include "cxTextEdit.h"
#include "support/EverySizeZero.h"

#include <string>

namespace laf_editors_test {
namespace {

using namespace tvk;

// The form is both owner and parent, so callers hold a plain pointer and free nothing. The bounds
// start at an ordinary 300 x 200; the zeros set here are the length limit and the width of the one
// added button.
template <class TEditor>
TEditor* MakeZeroSized(TForm& form, bool autoSize) {
  auto* edit = CreateComponent<TEditor>(&form, false);
  edit->SetParent(&form);
  edit->SetBounds(8, 8, 300, 200);
  edit->SetAutoSize(autoSize);
  edit->Properties().SetMaxLength(0);
  edit->Properties().Buttons().Add()->SetWidth(0);
  return edit;
}

// Passes false for auto-size, then adds the memo's own zero, no visible lines, while asking for
// both scroll bars.
TcxMemo* MakeZeroSizedMemo(TForm& form) {
  auto* memo = MakeZeroSized<TcxMemo>(form, false);
  memo->Properties().SetVisibleLineCount(0);
  memo->Properties().SetScrollBars(TScrollStyle::ssBoth);
  return memo;
}

// The casts are unchecked, so the control has to be a TcxCustomTextEdit. Each button adds two
// entries, its full bounds and its shown part, numbered so that a failing rectangle can be told by
// name.
testsupport::TNamedRects EditLayout(TControl& control) {
  auto& info = static_cast<TcxCustomTextEditViewInfo&>(static_cast<TcxCustomTextEdit&>(control).ViewInfo());
  testsupport::TNamedRects rects{{"border", info.BorderRect},   {"shadow", info.ShadowRect},
                                 {"client", info.ClientRect},   {"inner edit", info.InnerEditRect},
                                 {"text", info.TextRect}};
  for (int i = 0; i < info.ButtonCount(); ++i) {
    rects.push_back({"button " + std::to_string(i), info.Button(i).Bounds});
    rects.push_back({"shown part of button " + std::to_string(i), info.Button(i).VisibleBounds});
  }
  return rects;
}

// A click in the middle of its client area gives its native edit the keyboard.
bool ClickFocusesTheNativeEdit(TControl& control) {
  auto& edit = static_cast<TcxCustomTextEdit&>(control);
  const RECT client = edit.ViewInfo().ClientRect;
  // An empty client area has no middle to click, and without an inner edit there is no handle to
  // compare, so both count as a failed click.
  if (IsRectEmpty(&client) || !edit.InnerEditControl()) return false;
  testsupport::ClickAt(
      testsupport::ScreenAt(edit, POINT{(client.left + client.right) / 2, (client.top + client.bottom) / 2}));
  testsupport::Settle();
  return GetFocus() == edit.InnerEditControl()->Handle();
}

class LafEditorsEverySizeZero : public EditorsUnits {};

TEST_F(LafEditorsEverySizeZero, ATextEditorAndAMemoAtEverySizeZeroLayOutPaintAndTakeAClickOnceGrown) {
  // The text editor comes twice because auto-size decides whether the height set by a program is
  // kept.
  const testsupport::TZeroSizesRow rows[] = {
      {"text editor, auto-sized", [](TForm& form) -> TControl* { return MakeZeroSized<TcxTextEdit>(form, true); },
       EditLayout, ClickFocusesTheNativeEdit},
      {"text editor", [](TForm& form) -> TControl* { return MakeZeroSized<TcxTextEdit>(form, false); }, EditLayout,
       ClickFocusesTheNativeEdit},
      {"memo", [](TForm& form) -> TControl* { return MakeZeroSizedMemo(form); }, EditLayout,
       ClickFocusesTheNativeEdit},
  };
  for (const testsupport::TZeroSizesRow& row : rows) testsupport::RunZeroSizesRow(row);
}

}  // namespace
}  // namespace laf_editors_test
