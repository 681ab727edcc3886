// The editors over the system's rich edit select text by a press and a move;
// another window of the program then takes the mouse and gets the release.
// The selection by the mouse ends there, as a release would end it: the keys
// typed afterwards work on what the drag selected, and the window that took
// the mouse keeps it.
#include <gtest/gtest.h>

#include "Forms.h"
#include "capture/BlobPopupOnHost.h"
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

// A form holding the cell host the editors sit on.
std::unique_ptr<TForm> FormWithHost(TCellHost*& host) {
  std::unique_ptr<TForm> form(CreateComponent<TForm>(nullptr, kCreateNew));
  form->SetBounds(40, 40, 400, 200);
  host = new TCellHost(form.get());
  host->SetParent(form.get());
  host->SetBounds(10, 10, 300, 120);
  host->CellHeight = 40;
  return form;
}

const TDragCase kDragCases[] = {
    {"the text editor", &Place<TdxInplaceTextEdit>, L"hello world", {2, 10}, {40, 10}, L"Z", nullptr},
    {"the masked editor", &MaskedDigits, L"12-34", {2, 10}, {200, 10}, L"78", L"78-__"},
    {"the memo editor", &Place<TdxInplaceMemoEdit>, L"first line\r\nsecond", {24, 6}, {48, 6}, L"Z", nullptr},
};

TEST(RichEditDrag, KeysAfterAnotherWindowTookTheMouseWorkOnWhatTheDragSelected) {
  for (const TDragCase& c : kDragCases) {
    SCOPED_TRACE(c.Name);
    TCellHost* host = nullptr;
    std::unique_ptr<TForm> form = FormWithHost(host);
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

// The masked editor's own part of a release (the caret at the end a drag went
// to, the overwrite selection after a click) when another window took the
// mouse before the release, against a fresh editor whose press was released.
struct TMaskedPress {
  int From, To;  // edit-text offsets the press starts at and moves to
};

struct TMaskedOutcome {
  CHARRANGE Selected;
  int Caret;
};

TMaskedOutcome PressOnAMaskedEditor(const TMaskedPress& press, bool anotherWindowTakesTheMouse) {
  TCellHost* host = nullptr;
  std::unique_ptr<TForm> form = FormWithHost(host);
  auto* edit = static_cast<TdxInplaceMaskEdit*>(MaskedDigits(*host));
  host->Cells = {Variant(WideString(L"12-34"))};
  form->Show();
  host->EditCell(0);
  testsupport::TUserHand hand;
  EXPECT_TRUE(testsupport::TakeKeyboard(edit->Handle()));
  const auto pointOf = [edit](int offset) {
    POINTL p{};
    SendMessageW(edit->Handle(), EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&p), offset);
    return edit->ClientToScreen(POINT{p.x + 1, p.y + 2});
  };
  testsupport::MoveMouseTo(pointOf(press.From));
  testsupport::WaitOutDoubleClick();
  testsupport::MouseDown();
  testsupport::MoveMouseTo(pointOf(press.To));
  if (anotherWindowTakesTheMouse) {
    testsupport::TCaptureTaker taker;
    EXPECT_TRUE(taker.Holds());
    testsupport::MouseUp();
  } else {
    testsupport::MouseUp();
  }
  testsupport::Settle();
  TMaskedOutcome outcome{};
  edit->GetSelection(outcome.Selected);
  outcome.Caret = edit->CaretPos();
  return outcome;
}

TEST(RichEditDrag, AMaskedEditorsPressThatAnotherWindowTookEndsAsItsReleaseEndsIt) {
  for (const TMaskedPress press : {TMaskedPress{3, 3}, TMaskedPress{0, 4}, TMaskedPress{4, 1}}) {
    SCOPED_TRACE(testing::Message() << "from " << press.From << " to " << press.To);
    const TMaskedOutcome released = PressOnAMaskedEditor(press, false);
    const TMaskedOutcome taken = PressOnAMaskedEditor(press, true);
    EXPECT_EQ(released.Selected.cpMin, taken.Selected.cpMin);
    EXPECT_EQ(released.Selected.cpMax, taken.Selected.cpMax);
    EXPECT_EQ(released.Caret, taken.Caret);
  }
}

// The blob pop-up's memo selects by a press and a move as the editors do.
TEST(RichEditDrag, TheBlobPopupsMemoStopsSelectingWhenAnotherWindowTookTheMouse) {
  testsupport::TUserHand hand;
  TCellHost* host = nullptr;
  std::unique_ptr<TForm> form = FormWithHost(host);
  form->Show();
  TCustomdxBlobPopup* popup = ShowBlobPopup(*form, *host);
  popup->SetText(L"hello world again");
  SetForegroundWindow(popup->Handle());
  ASSERT_TRUE(testsupport::TakeKeyboard(popup->Handle()));
  const auto pointOf = [popup](int offset) {
    POINTL p{};
    SendMessageW(popup->Handle(), EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&p), offset);
    return popup->ClientToScreen(POINT{p.x + 1, p.y + 2});
  };
  testsupport::MoveMouseTo(pointOf(1));
  testsupport::WaitOutDoubleClick();
  testsupport::MouseDown();
  testsupport::MoveMouseTo(pointOf(5));
  int start = 0, end = 0;
  popup->GetSelection(start, end);
  ASSERT_EQ(1, start) << "the drag selects";
  ASSERT_EQ(5, end) << "the drag selects";
  {
    testsupport::TCaptureTaker taker;
    ASSERT_TRUE(taker.Holds());
    testsupport::MouseUp();
    EXPECT_TRUE(taker.Holds()) << "the window that took the mouse keeps it";
  }
  testsupport::MoveMouseTo(pointOf(10));
  testsupport::Settle();
  popup->GetSelection(start, end);
  EXPECT_EQ(5, end) << "the selection no longer follows the pointer";
  testsupport::TypeText(L"Z");
  testsupport::Settle();
  EXPECT_EQ(L"hZ world again", popup->Text());
}

}  // namespace
}  // namespace capture_test
