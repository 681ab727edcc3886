// The pick-list editor: completion while typing, list style, stepping, the
// list's own type-ahead and the close-up.
#include "ValueEditorsTest.h"
#include "dxMRUEdit.h"
#include "dxPopupEdits.h"
#include "support/FreedObjectWatch.h"
#include "support/RealInput.h"

#include <climits>

using namespace tvk;
namespace valueeditors_test {

namespace {

DWORD gPickClock = 0;
DWORD PickClock() { return gPickClock; }

struct PickEdit : EditorFixture<TdxInplacePickEdit> {
  void SetUp() override {
    EditorFixture::SetUp();
    Edit->Items().Add(L"Apple");
    Edit->Items().Add(L"Apricot");
    Edit->Items().Add(L"Banana");
  }
  void TearDown() override { TCustomdxPopupPickListBox::SetTickSource(nullptr); }
  void Pump() {
    MSG m{};
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  }
};

}  // namespace

TEST_F(PickEdit, TypingCompletesFromTheFirstMatchingItemAndOpensTheList) {
  Open(L"");
  Type(L"a");
  EXPECT_EQ(L"Apple", Edit->GetTextValue());
  EXPECT_EQ(1, Edit->SelStart());
  EXPECT_EQ(L"pple", Edit->SelText());
  ASSERT_TRUE(Edit->ListVisible());
  EXPECT_EQ(0, Edit->PickList().ItemIndex());
  Type(L"PR");
  EXPECT_EQ(L"Apricot", Edit->GetTextValue());
  EXPECT_EQ(3, Edit->SelStart());
  testsupport::PressKey(VK_BACK);  // its character comes with it
  EXPECT_EQ(L"Apr", Edit->GetTextValue());
  testsupport::PressKey(VK_BACK);  // its character comes with it
  EXPECT_EQ(L"Ap", Edit->GetTextValue());
  EXPECT_TRUE(Edit->GetEditModified());
  EXPECT_EQ(1, Edit->FindItem(L"apr"));
  Edit->SetCaseSensitive(true);
  EXPECT_EQ(-1, Edit->FindItem(L"apr"));
}

TEST_F(PickEdit, ACharacterWithoutAMatchingItemStays) {
  Edit->FImmediateDropDown = false;
  Open(L"");
  Type(L"x");
  EXPECT_EQ(L"x", Edit->GetTextValue());
  EXPECT_FALSE(Edit->ListVisible());
  EXPECT_EQ(-1, Edit->ItemIndex());
}

TEST_F(PickEdit, ListStyleEmptiesTheTextOnlyWhenDeletingIsAllowed) {
  Edit->SetDropDownListStyle(true);
  Open(L"Banana");
  EXPECT_FALSE(Edit->CanModify());
  Edit->SetSelection(0, -1);
  testsupport::PressKey(VK_DELETE);
  EXPECT_EQ(L"Banana", Edit->GetTextValue());
  Edit->FCanDeleteText = true;
  Edit->SetSelection(0, -1);
  testsupport::PressKey(VK_DELETE);
  EXPECT_EQ(L"", Edit->GetTextValue());
}

// Backspace steps back over the text by characters: a surrogate pair whole,
// so the completion selects the pair, never its second half, and a plain
// Backspace deletes the pair.
TEST_F(PickEdit, BackspaceStepsBackOverASurrogatePairWhole) {
  Edit->Items().Add(L"Kiwi\U0001F600");
  Edit->SetDropDownListStyle(true);
  Open(L"Kiwi\U0001F600");
  testsupport::PressKey(VK_BACK);
  EXPECT_EQ(L"Kiwi\U0001F600", Edit->GetTextValue());
  EXPECT_EQ(4, Edit->SelStart());
  EXPECT_EQ(L"\U0001F600", Edit->SelText());

  Edit->SetDropDownListStyle(false);
  Edit->FImmediateDropDown = false;
  Open(L"x\U0001F600");
  testsupport::PressKey(VK_BACK);
  EXPECT_EQ(L"x", Edit->GetTextValue()) << "no item: the character before the caret goes";
}

// The user's double click, through the system's queue.
TEST_F(PickEdit, DoubleClickOnARevertableEditorStepsAndWrapsAfterTheLastItem) {
  Open(L"Banana");
  const POINT at = Edit->ClientToScreen(POINT{3, 3});
  ASSERT_TRUE(testsupport::ClickTwiceQuicklyAt(at));
  EXPECT_EQ(L"Banana", Edit->GetTextValue());
  Edit->FRevertable = true;
  testsupport::WaitOutDoubleClick();
  ASSERT_TRUE(testsupport::ClickTwiceQuicklyAt(at));
  EXPECT_EQ(L"Apple", Edit->GetTextValue());
  Edit->SelectNext(-1, false);
  EXPECT_EQ(L"Apple", Edit->GetTextValue());
  Edit->SelectNext(5, false);
  EXPECT_EQ(L"Banana", Edit->GetTextValue());
}

// A step of any size stops at the end it points at, or wraps after the last item when asked to.
TEST_F(PickEdit, AStepOfAnySizeStopsAtTheEndItPointsAt) {
  const struct {
    const wchar_t* From;
    int Delta;
    bool Wrap;
    const wchar_t* Expected;
  } cases[] = {
      {L"Banana", INT_MAX, false, L"Banana"}, {L"Apricot", INT_MAX - 1, false, L"Banana"},
      {L"Apple", INT_MAX, false, L"Banana"},  {L"Banana", INT_MAX, true, L"Apple"},
      {L"Banana", INT_MIN, false, L"Apple"},  {L"Apple", INT_MIN, true, L"Apple"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Delta << " from " << c.From);
    Open(c.From);
    Edit->SelectNext(c.Delta, c.Wrap);
    EXPECT_EQ(c.Expected, Edit->GetTextValue());
  }
}

// One editor serves cell after cell, as a tree list reuses it; the wheel steps.
TEST_F(PickEdit, AStepStartsFromTheItemTheTextShows) {
  testsupport::TUserHand hand;
  Edit->Items().Add(L"Cherry");
  Edit->FImmediateDropDown = false;
  SetForegroundWindow(Form->Handle());
  Host->Cells = {Variant(L"Apple"), Variant(L"Cherry")};
  Host->EditCell(0);
  Edit->SetFocus();
  testsupport::MoveMouseTo(Edit->ClientToScreen(POINT{5, 5}));
  testsupport::TurnWheel(-1);
  EXPECT_EQ(L"Apricot", Edit->GetTextValue());
  Host->EditCell(1);
  testsupport::MoveMouseTo(Edit->ClientToScreen(POINT{5, 5}));
  testsupport::TurnWheel(1);
  EXPECT_EQ(L"Banana", Edit->GetTextValue()) << "a step from the host's value";
  Edit->SetSelection(0, -1);
  testsupport::TypeText(L"c");
  ASSERT_EQ(L"Cherry", Edit->GetTextValue());
  testsupport::TurnWheel(1);
  EXPECT_EQ(L"Banana", Edit->GetTextValue()) << "a step from the typed text";
  testsupport::TurnWheel(1);
  EXPECT_EQ(L"Apricot", Edit->GetTextValue());
}

// A wheel step whose change handler ends the edit (the host closing the
// editor, or moving it to the next cell) leaves no editor modified.
TEST_F(PickEdit, AStepWhoseChangeHandlerClosesTheEditorOrMovesItLeavesNoEditorModified) {
  Edit->FImmediateDropDown = false;
  SetForegroundWindow(Form->Handle());
  for (const bool nextCell : {false, true}) {
    SCOPED_TRACE(nextCell ? "edits the next cell" : "closes the editor");
    testsupport::TUserHand hand;
    Host->Cells = {Variant(L"Apple"), Variant(L"Banana")};
    Host->EditCell(0);
    Edit->SetFocus();
    int changes = 0;
    Edit->OnChange = Host->EndEditAtFirstChange(changes, nextCell);
    testsupport::MoveMouseTo(Edit->ClientToScreen(POINT{5, 5}));
    testsupport::TurnWheel(-1);
    Pump();
    Edit->OnChange = nullptr;
    EXPECT_EQ(1, changes);
    EXPECT_EQ(L"Apricot", VarToStr(Host->Cells[0]));
    EXPECT_FALSE(Edit->GetEditModified()) << "no editor is left modified";
    if (Host->EditingCell >= 0) Host->CloseEditor();
  }
}

TEST_F(PickEdit, ListTypeAheadRestartsAfterAPauseAndCloseUpPostsEnter) {
  TCustomdxPopupPickListBox::SetTickSource(&PickClock);
  Edit->PostEditorOnCloseUp = true;
  Open(L"Apple");
  Edit->DropDown();
  ASSERT_TRUE(Edit->ListVisible());
  const HWND list = Edit->PickList().Handle();
  // The list's character handler, its characters sent by hand: while the
  // list is down the editor keeps the focus and the typed keys.
  EXPECT_EQ(0, Edit->PickList().ItemIndex());
  gPickClock = 10000;
  SendMessageW(list, WM_CHAR, L'b', 1);
  gPickClock = 10100;
  SendMessageW(list, WM_CHAR, L'a', 1);
  EXPECT_EQ(2, Edit->PickList().ItemIndex());
  SendMessageW(list, WM_CHAR, L'q', 1);  // no item begins with "baq"
  EXPECT_EQ(L"ba", static_cast<TCustomdxPopupPickListBox&>(Edit->PickList()).SearchText());
  gPickClock = 12500;
  SendMessageW(list, WM_CHAR, L'a', 1);
  EXPECT_EQ(0, Edit->PickList().ItemIndex());
  SendMessageW(list, WM_CHAR, L'p', 1);
  SendMessageW(list, WM_CHAR, L'r', 1);
  EXPECT_EQ(1, Edit->PickList().ItemIndex());
  Host->KeysDown.clear();
  Edit->CloseUp(true);
  EXPECT_FALSE(Edit->ListVisible());
  EXPECT_FALSE(IsWindowVisible(list));
  EXPECT_EQ(L"Apricot", Edit->GetTextValue());
  Pump();
  EXPECT_EQ(std::vector<WORD>{VK_RETURN}, Host->KeysDown);
}

// Letters past the first 256 characters complete and search as any other:
// items in Cyrillic, Greek or with a Latin Extended letter, typed by the user
// in lower case into the editor, which keeps the keyboard while its list is open.
TEST_F(PickEdit, LettersBeyondLatin1CompleteTheTextAndSearchTheList) {
  const struct {
    const wchar_t* Typed;
    const wchar_t* Completed;
    int Item;
  } rows[] = {{L"\x0101", L"\x0100" L"ble", 0},                             // a with a macron
              {L"\x044F", L"\x042F\x0431\x043B\x043E\x043A\x043E", 1},  // ya: the Cyrillic item
              {L"\x03C9", L"\x03A9mega", 2}};                            // omega: the Greek one
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Item);
    Edit->Items().Clear();
    Edit->Items().Add(L"\x0100" L"ble");
    Edit->Items().Add(L"\x042F\x0431\x043B\x043E\x043A\x043E");
    Edit->Items().Add(L"\x03A9mega");
    Open(L"");
    Type(row.Typed);
    EXPECT_EQ(row.Completed, Edit->GetTextValue());
    EXPECT_EQ(1, Edit->SelStart());
    ASSERT_TRUE(Edit->ListVisible());
    EXPECT_EQ(row.Item, Edit->PickList().ItemIndex());
    Edit->CloseUp(false);
  }
}

// The list's own type-ahead (for characters handed to the list window: the
// editor keeps the keyboard while the list is open) takes them too.
TEST_F(PickEdit, TheListsOwnTypeAheadTakesLettersBeyondLatin1) {
  TCustomdxPopupPickListBox::SetTickSource(&PickClock);
  Edit->Items().Clear();
  Edit->Items().Add(L"\x0100" L"ble");
  Edit->Items().Add(L"\x042F\x0431\x043B\x043E\x043A\x043E");
  Edit->Items().Add(L"\x03A9mega");
  Open(L"");
  Edit->DropDown();
  ASSERT_TRUE(Edit->ListVisible());
  gPickClock = 30000;
  SendMessageW(Edit->PickList().Handle(), WM_CHAR, 0x03A9, 1);
  EXPECT_EQ(2, Edit->PickList().ItemIndex());
  EXPECT_EQ(L"\x03A9", static_cast<TCustomdxPopupPickListBox&>(Edit->PickList()).SearchText());
  Edit->CloseUp(false);
}

// The list's type-ahead searches from its first item whatever its length:
// past 65,536 items the first match is still the one found.
TEST_F(PickEdit, ListTypeAheadInAListPastSixteenBitIndexesFindsTheFirstMatch) {
  TCustomdxPopupPickListBox::SetTickSource(&PickClock);
  Edit->Items().Clear();
  constexpr int kCount = 65537;
  for (int i = 0; i < kCount; ++i)
    Edit->Items().Add((i == 10 || i == kCount - 1 ? L"b" : L"a") + std::to_wstring(i));
  Open(L"a0");
  Edit->DropDown();
  ASSERT_TRUE(Edit->ListVisible());
  gPickClock = 20000;
  SendMessageW(Edit->PickList().Handle(), WM_CHAR, L'b', 1);
  EXPECT_EQ(10, Edit->PickList().ItemIndex());
  Edit->CloseUp(false);
}

// The host closes the editor from OnChange as the completion changes the
// text (a program that ends the edit on a change): no list drops down over
// the hidden editor, the keyboard leaves it, the cell holds the completed
// text, and a click where the list would be picks nothing into it.
TEST_F(PickEdit, AnOnChangeThatClosesTheEditorDuringCompletionDropsNoList) {
  testsupport::TFreedObjectWatch watch;
  Host->Editor = nullptr;
  delete Edit;
  Edit = new testsupport::TGuarded<TdxInplacePickEdit>(Host);
  Edit->SetParent(Host);
  Host->Editor = Edit;
  for (const wchar_t* item : {L"Apple", L"Apricot", L"Banana"}) Edit->Items().Add(item);
  int changes = 0;
  Edit->OnChange = [this, &changes](TObject*) {
    if (++changes > 1) return;
    // As a tree list ends an edit: the value taken, the editor hidden, the keyboard its own.
    Host->CloseEditor();
    Host->SetFocus();
  };
  Open(L"");
  const POINT below = Edit->ClientToScreen(POINT{10, Edit->Height() + 8});
  testsupport::TypeText(L"b");
  EXPECT_EQ(1, changes);
  EXPECT_EQ(L"Banana", VarToStr(Host->Cells[0]));
  EXPECT_FALSE(Edit->ListVisible());
  EXPECT_FALSE(Edit->PickList().HandleAllocated() && IsWindowVisible(Edit->PickList().Handle()));
  EXPECT_NE(Edit->Handle(), GetFocus()) << "the hidden editor does not keep the keyboard";
  testsupport::ClickAt(below);
  EXPECT_EQ(L"Banana", VarToStr(Host->Cells[0]));
  EXPECT_EQ(L"Banana", Edit->GetTextValue()) << "nothing was picked into the hidden editor";
  Host->Editor = nullptr;
  delete std::exchange(Edit, nullptr);
  EXPECT_EQ(0, watch.Touches());
}

// A character typed with the list open whose change handler hides the host
// (the part of the form the editor sits on) takes the list with it: no list
// stays over the form for an editor nobody sees. The recent-values editor is
// a pick editor with a list of its own.
TEST(PickLists, ACharacterWhoseChangeHandlerHidesTheHostClosesTheList) {
  const struct {
    const char* What;
    TdxInplacePickEdit* (*Make)(TComponent* owner);
  } kinds[] = {
      {"pick", [](TComponent* owner) { return new TdxInplacePickEdit(owner); }},
      {"recent values", [](TComponent* owner) -> TdxInplacePickEdit* { return new TdxInplaceMRUEdit(owner); }},
  };
  std::unique_ptr<TForm> form{CreateComponent<TForm>(nullptr, kCreateNew)};
  form->SetBounds(0, 0, 400, 300);
  form->Show();
  testsupport::TUserHand hand;
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.What);
    auto* host = new tvk_test::TCellHost(form.get());
    host->SetParent(form.get());
    host->SetBounds(0, 0, 200, 100);
    TdxInplacePickEdit* edit = kind.Make(host);
    edit->SetParent(host);
    host->Editor = edit;
    for (const wchar_t* item : {L"Apple", L"Apricot", L"Banana"}) edit->Items().Add(item);
    host->Cells = {L""};
    host->EditCell(0);
    SetForegroundWindow(form->Handle());
    ASSERT_TRUE(testsupport::TakeKeyboard(edit->Handle()));
    testsupport::PressKey(VK_DOWN, {VK_MENU});
    ASSERT_TRUE(edit->ListVisible());
    const HWND list = edit->PickList().Handle();
    ASSERT_TRUE(IsWindowVisible(list));
    int changes = 0;
    edit->OnChange = [&](TObject*) {
      if (++changes == 1) host->SetVisible(false);
    };
    testsupport::TypeText(L"a");
    ASSERT_EQ(1, changes) << "the character ran the handler";
    EXPECT_EQ(L"Apple", edit->GetTextValue());
    EXPECT_FALSE(IsWindowVisible(edit->Handle()));
    EXPECT_FALSE(edit->ListVisible()) << "the list closed";
    EXPECT_FALSE(IsWindowVisible(list)) << "and is no longer shown";
    edit->OnChange = nullptr;
    delete host;
  }
}

}  // namespace valueeditors_test
