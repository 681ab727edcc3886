// A program's change handler that ends the edit inside the change (the host
// closing the editor, or loading the next cell into it), in every editor
// whose own work goes on after the change it raised: the edit that ended is
// not marked modified again, and the next cell is neither marked nor written.
#include "ValueEditorsTest.h"

#include "Application.h"
#include "Clipbrd.h"
#include "dxBlobEdit.h"
#include "dxGraphicEdit.h"
#include "dxPopupEdits.h"
#include "support/RealInput.h"

#include <functional>

using namespace tvk;
namespace valueeditors_test {

namespace {

// Runs each row of a table of editors twice: once with a handler that closes the editor, once with
// one that moves it to the next cell. A row makes its editor, brings it to the point just before a
// change (Ready), then raises that change (Act). The test's OnChange wrapper ends the edit and
// records the modified flag at that moment; once the action has returned and the queue is drained,
// the flag and the second cell are checked against what was recorded. The rows share the host,
// clipboard and keyboard, so each pass detaches and deletes its editor before the next.
void WideWorkArea(POINT, RECT& r) { r = RECT{0, 0, 1000, 700}; }

struct HandlerEndsEdit : HostFixture {
  TFormatSettingsScope Locale{Settings()};
  // A fixed day keeps the row that types "today+3" independent of the date of the run.
  FixedClock Clock{EncodeDate(2025, 1, 15)};
  void SetUp() override {
    HostFixture::SetUp();
    SetMonitorWorkAreaLookup(&WideWorkArea);
    Host->SetBounds(0, 0, 300, 200);
    Host->CellHeight = 40;
  }
  // The lookup is set through a free function and would outlive the fixture, so it is taken back
  // here.
  void TearDown() override { SetMonitorWorkAreaLookup(nullptr); }
};

// Answers the base type, so that each instantiation fits the one function pointer type of
// TEndedEdit::Make.
template <class TEditor>
TdxInplaceEdit* MakeEditor(tvk_test::TCellHost* host) {
  auto* edit = new TEditor(host);
  edit->SetParent(host);
  return edit;
}

TdxInplaceEdit* MakeMaskEdit(tvk_test::TCellHost* host) {
  TdxInplaceEdit* edit = MakeEditor<TdxInplaceMaskEdit>(host);
  // The cells of the masked rows, "12-34" and "56-78", have the shape of this mask.
  static_cast<TdxInplaceMaskEdit*>(edit)->SetEditMask(L"00-00;1;_");
  return edit;
}

struct TEndedEdit {
  const char* Name;
  TdxInplaceEdit* (*Make)(tvk_test::TCellHost* host);
  // Cell 0 is the one edited; cell 1 is the one the handler may load into the same editor.
  const wchar_t* Cells[2];
  // What the user does first, in the editor holding the keyboard.
  std::function<void(TdxInplaceEdit&)> Ready;
  // The action whose change the handler hears.
  std::function<void(TdxInplaceEdit&)> Act;
};

// A failed ASSERT returns from this helper only: the failure is recorded and the calling row goes
// on.
void Keyboard(HWND window) { ASSERT_TRUE(testsupport::TakeKeyboard(window)); }

}  // namespace

TEST_F(HandlerEndsEdit, AnEditTheChangeHandlerEndedIsNotMarkedAgainAndTheNextCellGetsNothing) {
  const TEndedEdit rows[] = {
      {"blob memo, OK", &MakeEditor<TdxInplaceBlobEdit>, {L"old", L"next"},
       [](TdxInplaceEdit& edit) {
         auto& blob = static_cast<TdxInplaceBlobEdit&>(edit);
         blob.DropDown();
         Keyboard(blob.Popup()->Handle());
         testsupport::TypeText(L"!");
       },
       [](TdxInplaceEdit&) { testsupport::PressKey(VK_RETURN, {VK_CONTROL}); }},
      {"graphic, Shift+Insert", &MakeEditor<TdxInplaceGraphicEdit>, {L"", L""},
       [](TdxInplaceEdit&) {
         TPicture picture;
         picture.Bitmap().SetSize(6, 4);
         Clipboard().Assign(picture);
       },
       [](TdxInplaceEdit&) { testsupport::PressKey(VK_INSERT, {VK_SHIFT}); }},
      {"calculator, a digit", &MakeEditor<TdxInplaceCalcEdit>, {L"12", L"34"},
       [](TdxInplaceEdit& edit) {
         auto& calc = static_cast<TdxInplaceCalcEdit&>(edit);
         calc.DropDown();
         Keyboard(calc.PopupCalculator()->Handle());
       },
       [](TdxInplaceEdit&) { testsupport::TypeText(L"7"); }},
      {"date, the calendar's Enter", &MakeEditor<TdxInplaceDateEdit>, {L"3/15/2023", L"3/20/2023"},
       [](TdxInplaceEdit& edit) {
         auto& date = static_cast<TdxInplaceDateEdit&>(edit);
         date.DropDown();
         Keyboard(date.DateNavigator()->Handle());
         // Moves the calendar off the cell's own date, so that Enter has a different date to put
         // into the editor.
         testsupport::PressKey(VK_RIGHT);
       },
       [](TdxInplaceEdit&) { testsupport::PressKey(VK_RETURN); }},
      {"date, typed and entered", &MakeEditor<TdxInplaceDateEdit>, {L"3/15/2023", L"3/20/2023"},
       [](TdxInplaceEdit& edit) {
         static_cast<TdxInplaceDateEdit&>(edit).SetSelection(0, -1);
         testsupport::TypeText(L"today+3");
       },
       [](TdxInplaceEdit&) { testsupport::PressKey(VK_RETURN); }},
      {"masked, Ctrl+V", &MakeMaskEdit, {L"12-34", L"56-78"},
       [](TdxInplaceEdit& edit) {
         Clipboard().SetAsText(L"9999");
         static_cast<TdxInplaceMaskEdit&>(edit).SetSelection(0, 0);
       },
       [](TdxInplaceEdit&) { testsupport::PressKey('V', {VK_CONTROL}); }},
      {"masked, cut", &MakeMaskEdit, {L"12-34", L"56-78"},
       [](TdxInplaceEdit& edit) { static_cast<TdxInplaceMaskEdit&>(edit).SetSelection(1, 4); },
       [](TdxInplaceEdit& edit) { static_cast<TdxInplaceMaskEdit&>(edit).CutToClipboard(); }},
      {"text, the editing text set", &MakeEditor<TdxInplaceTextEdit>, {L"abc", L"next"}, nullptr,
       [](TdxInplaceEdit& edit) { edit.SetEditingText(L"typed"); }},
  };
  SetForegroundWindow(Form->Handle());
  for (const TEndedEdit& row : rows)
    for (const bool nextCell : {false, true}) {
      SCOPED_TRACE(std::string(row.Name) + (nextCell ? ": edits the next cell" : ": closes the editor"));
      testsupport::TUserHand hand;
      TdxInplaceEdit* edit = row.Make(Host);
      Host->Editor = edit;
      Host->Cells = {Variant(row.Cells[0]), Variant(row.Cells[1])};
      // The next cell as this editor gives it back untouched.
      Host->EditCell(1);
      Host->CloseEditor();
      // Read after an untouched open and close, since an editor may give back its value in another
      // form than the text put in; the last check then compares like with like.
      const Variant next = Host->Cells[1];
      Host->EditCell(0);
      Keyboard(edit->Handle());
      if (row.Ready) row.Ready(*edit);
      int changes = 0;
      // What the handler leaves: the closed editor as the user left it, the next cell unmodified.
      bool leftModified = false;
      // The host's handler counts the change and ends the edit at the first one. The flag is read
      // after it and only at a count of 1, so a second change cannot overwrite the reading.
      edit->OnChange = [&, end = Host->EndEditAtFirstChange(changes, nextCell)](TObject* sender) {
        end(sender);
        if (changes == 1) leftModified = edit->GetEditModified();
      };
      row.Act(*edit);
      // The handler stays attached while the queue drains, so a change raised by a posted message
      // is counted too.
      Application().ProcessMessages();
      edit->OnChange = nullptr;
      EXPECT_EQ(1, changes) << "the handler heard the change";
      // Compared with the recorded flag, not with false: a closed editor may keep the mark of the
      // user's own change.
      EXPECT_EQ(leftModified, edit->GetEditModified()) << "the edit that ended is not marked modified again";
      if (nextCell) {
        EXPECT_FALSE(edit->GetEditModified());
      }
      // An editor still open here holds the next cell. Closing it before the check lets a wrong
      // write to that cell show.
      if (Host->EditingCell >= 0) Host->CloseEditor();
      EXPECT_EQ(next, Host->Cells[1]) << "the next cell keeps its value";
      Host->Editor = nullptr;
      delete edit;
      Application().ProcessMessages();
    }
}

}  // namespace valueeditors_test
