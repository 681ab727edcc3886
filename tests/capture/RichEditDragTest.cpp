// The editors over the system's rich edit select text by a press and a move;
// another window of the program then takes the mouse and gets the release.
// The selection by the mouse ends there, as a release would end it: the keys
// typed afterwards work on what the drag selected, and the window that took
// the mouse keeps it.
#include <gtest/gtest.h>

#include "Forms.h"
#include "dxEditor.h"
#include "dxMemoEdit.h"
#include "support/CaptureTaker.h"
#include "support/CellHost.h"
#include "support/RealInput.h"

#include <functional>
#include <memory>

namespace capture_test {
namespace {

using namespace tvk;
using tvk_test::TCellHost;

struct TDragCase {
  const char* Name;
  std::function<TdxInplaceTextEdit*(TCellHost&)> Make;
  const wchar_t* Value;
  POINT Press, Move;  // in the editor's client area
  const wchar_t* Typed;
  // The text after the keys; none: the selection replaced by what was typed.
  const wchar_t* Expected;
};

template <class E>
TdxInplaceTextEdit* Place(TCellHost& host) {
  auto* edit = new E(&host);
  edit->SetParent(&host);
  host.Editor = edit;
  return edit;
}

TdxInplaceTextEdit* MaskedDigits(TCellHost& host) {
  auto* edit = static_cast<TdxInplaceMaskEdit*>(Place<TdxInplaceMaskEdit>(host));
  edit->SetEditMask(L"00-00;1;_");
  return edit;
}

const TDragCase kDragCases[] = {
    {"the text editor", &Place<TdxInplaceTextEdit>, L"hello world", {2, 10}, {40, 10}, L"Z", nullptr},
    {"the masked editor", &MaskedDigits, L"12-34", {2, 10}, {200, 10}, L"78", L"78-__"},
    {"the memo editor", &Place<TdxInplaceMemoEdit>, L"first line\r\nsecond", {24, 6}, {48, 6}, L"Z", nullptr},
};

TEST(RichEditDrag, KeysAfterAnotherWindowTookTheMouseWorkOnWhatTheDragSelected) {
  for (const TDragCase& c : kDragCases) {
    SCOPED_TRACE(c.Name);
    std::unique_ptr<TForm> form(CreateComponent<TForm>(nullptr, kCreateNew));
    form->SetBounds(40, 40, 400, 200);
    auto* host = new TCellHost(form.get());
    host->SetParent(form.get());
    host->SetBounds(10, 10, 300, 120);
    host->CellHeight = 40;
    TdxInplaceTextEdit* edit = c.Make(*host);
    host->Cells = {Variant(WideString(c.Value))};
    form->Show();
    host->EditCell(0);
    testsupport::TUserHand hand;
    ASSERT_TRUE(testsupport::TakeKeyboard(edit->Handle()));
    testsupport::MoveMouseTo(edit->ClientToScreen(c.Press));
    testsupport::MouseDown();
    testsupport::MoveMouseTo(edit->ClientToScreen(c.Move));
    CHARRANGE selected{};
    edit->GetSelection(selected);
    ASSERT_LT(selected.cpMin, selected.cpMax) << "the drag selects";
    const WideString before = edit->GetTextValue();
    {
      testsupport::TCaptureTaker taker;
      ASSERT_TRUE(taker.Holds());
      testsupport::MouseUp();
      EXPECT_TRUE(taker.Holds()) << "the window that took the mouse keeps it";
    }
    testsupport::TypeText(c.Typed);
    testsupport::Settle();
    const WideString expected =
        c.Expected ? WideString(c.Expected)
                   : before.substr(0, std::size_t(selected.cpMin)) + c.Typed + before.substr(std::size_t(selected.cpMax));
    EXPECT_EQ(expected, edit->GetTextValue());
  }
}

}  // namespace
}  // namespace capture_test
