// The library's own pop-ups (drop-down lists, the blob pop-up's buttons) and
// the hyperlink editor under a real press and release whose OnMouseUp, the
// program's, raises: the press ends there as its cancel ends it. A list
// closes as its cancel closes it, a pop-up button comes up with nothing
// clicked, no link starts; no capture is left held, the error reaches the
// application once, and the next click on a button or link is one.
#include <gtest/gtest.h>

#include "Forms.h"
#include "XPCombo.h"
#include "XPDXCombos.h"
#include "capture/BlobPopupOnHost.h"
#include "dxPopupEdits.h"
#include "dxValueEdits.h"
#include "support/ApplicationErrors.h"
#include "support/CellHost.h"
#include "support/FolderTests.h"
#include "support/PumpUntil.h"
#include "support/RealInput.h"

#include <functional>
#include <memory>
#include <string>

namespace capture_test {
namespace {

using namespace tvk;
using tvk_test::TCellHost;

// An open pop-up: the control that hears the release, where the item or
// button lies (its client coordinates), whether the list is open or the
// button held, and what only an accepted release applies (a combo's list
// takes the item on the click, before the release is told). A button is
// clicked once more.
struct TOpenPopup {
  TControl* Control = nullptr;
  POINT At{};
  std::function<bool()> Held;
  std::function<WideString()> Applied;
  bool ClickAgain = false;
};

struct TRow {
  const char* Name;
  std::function<TOpenPopup(TForm&, TCellHost&)> Make;
};


template <class C>
C* OpenCombo(TForm& form) {
  auto* combo = new C(&form);
  combo->SetParent(&form);
  combo->SetBounds(20, 20, 150, 21);
  for (const wchar_t* item : {L"one", L"two", L"three"}) combo->Items().Add(item);
  combo->SetItemIndex(0);
  combo->SetDroppedDown(true);
  return combo;
}

const TRow kRows[] = {
    {"the styled combo's list",
     [](TForm& form, TCellHost&) {
       auto* combo = OpenCombo<TXPComboBox>(form);
       TXPPopupListBox* list = TXPPopupListBox::ActiveList();
       return TOpenPopup{list, Middle(list->ItemRect(1)), [combo] { return combo->DroppedDown(); }, {}};
     }},
    {"the themed combo's list",
     [](TForm& form, TCellHost&) {
       auto* combo = OpenCombo<TXPDXCombobox>(form);
       TXPDXPopupListBox* list = TXPDXPopupListBox::OpenList();
       return TOpenPopup{list, Middle(list->ItemRect(1)), [combo] { return combo->DroppedDown(); }, {}};
     }},
    {"the pick editor's list",
     [](TForm&, TCellHost& host) {
       auto* edit = new TdxInplacePickEdit(&host);
       edit->SetParent(&host);
       for (const wchar_t* item : {L"one", L"two", L"three"}) edit->Items().Add(item);
       host.Editor = edit;
       host.Cells = {Variant(WideString(L"one"))};
       host.EditCell(0);
       testsupport::TakeKeyboard(edit->Handle());
       testsupport::WaitOutDoubleClick();
       testsupport::ClickAt(tvk_test::EditButtonPoint(*edit, 0));
       EXPECT_TRUE(edit->DroppedDown());
       TCustomdxPopupListBox& list = edit->PickList();
       return TOpenPopup{&list, Middle(list.ItemRect(1)), [edit] { return edit->DroppedDown(); },
                         [edit] { return edit->Text(); }};
     }},
    {"the blob pop-up's Cancel button",
     [](TForm& form, TCellHost& host) {
       TCustomdxBlobPopup* popup = ShowBlobPopup(form, host);
       // The panel lies outside the client area.
       const POINT cancel = popup->ScreenToClient(Middle(popup->ButtonRect(bebCancel)));
       return TOpenPopup{popup, cancel, [popup] { return popup->ButtonHeld(); },
                         [popup] { return WideString(Showing(*popup) ? L"shown" : L"closed"); }, true};
     }},
    // Its release starts the link: a raising one starts nothing, and the next
    // press begins afresh.
    {"the hyperlink editor's single click",
     [](TForm&, TCellHost& host) {
       auto* edit = new TdxInplaceHyperLinkEdit(&host);
       edit->SetParent(&host);
       edit->FSingleClick = true;
       auto starts = std::make_shared<int>(0);
       edit->OnStartClick = [starts](TObject*) { ++*starts; };
       host.Editor = edit;
       host.Cells = {Variant(WideString(L"file.txt"))};
       host.EditCell(0);
       testsupport::TakeKeyboard(edit->Handle());
       return TOpenPopup{edit, POINT{10, 8}, {}, [starts] { return WideString(std::to_wstring(*starts)); }, true};
     }},
};

struct RaisingRelease : ::testing::TestWithParam<TRow> {};

TEST_P(RaisingRelease, EndsThePressAsItsCancelAndLeavesNoCaptureHeld) {
  const TRow& row = GetParam();
  std::unique_ptr<TForm> form(CreateComponent<TForm>(nullptr, kCreateNew));
  form->SetBounds(40, 40, 640, 320);
  auto* host = new TCellHost(form.get());
  host->SetParent(form.get());
  host->SetBounds(20, 240, 300, 40);
  form->Show();
  TOpenPopup p = row.Make(*form, *host);
  testsupport::Settle();
  const WideString before = p.Applied ? p.Applied() : WideString();
  testsupport::TApplicationErrors errors;
  testsupport::TUserHand hand;
  p.Control->OnMouseUp = [](TObject*, TMouseButton, TShiftState, int, int) {
    throw Exception(L"the program's release failed");
  };
  testsupport::MoveMouseTo(p.Control->ClientToScreen(p.At));
  testsupport::WaitOutDoubleClick();
  testsupport::Click();
  testsupport::Settle();
  EXPECT_EQ(1, errors.Take());
  if (p.Held) {
    EXPECT_FALSE(p.Held()) << "the list closed, the button came up";
  }
  EXPECT_EQ(nullptr, GetCapture()) << "no capture left held";
  if (p.Applied) {
    EXPECT_EQ(before, p.Applied()) << "nothing picked or clicked";
  }
  if (p.ClickAgain) {
    p.Control->OnMouseUp = nullptr;
    testsupport::WaitOutDoubleClick();
    testsupport::Click();
    testsupport::Settle();
    EXPECT_NE(before, p.Applied());
  }
}

INSTANTIATE_TEST_SUITE_P(Popups, RaisingRelease, ::testing::ValuesIn(kRows), testsupport::RowTestName<TRow>);

}  // namespace
}  // namespace capture_test
