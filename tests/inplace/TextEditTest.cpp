// The rich-edit text editor over the stand-in host, typed at and clicked
// through the input queue.
#include "support/VariantValues.h"
#include "InplaceTest.h"
#include "StdCtrls.h"
#include "support/ApplicationErrors.h"
#include "support/RealInput.h"
#include "support/SurrogatePaste.h"

#include <utility>
#include <vector>

using namespace tvk;
namespace inplace_test {

namespace {

struct TextEdit : HostFixture {
  TdxInplaceTextEdit* Edit = nullptr;
  int Changes = 0;
  void SetUp() override {
    HostFixture::SetUp();
    Edit = new TdxInplaceTextEdit(Host);
    Edit->SetParent(Host);
    Edit->OnChange = [this](TObject*) { ++Changes; };
    Host->Editor = Edit;
    Form->HandleNeeded();
  }
  // Gives the editor the focus as the user's keys need it, shown on its form.
  void Focus() {
    if (GetFocus() != Edit->Handle()) {
      Form->Show();
      ASSERT_TRUE(testsupport::TakeKeyboard(Edit->Handle()));
    }
  }
  void Type(const wchar_t* text) {
    Focus();
    testsupport::TypeText(text);
  }
  void Key(WORD key) {
    Focus();
    testsupport::PressKey(key);
  }
  testsupport::TUserHand Hand;
};

}  // namespace

TEST_F(TextEdit, LoadsTheCellAndTypingReplacesTheSelectionAndMarksItModified) {
  Host->EditCell(2);
  Focus();
  EXPECT_EQ(L"gamma", Edit->GetEditValue());
  EXPECT_FALSE(Edit->GetEditModified());
  EXPECT_EQ(0, Changes);  // loading the value is no change
  EXPECT_FALSE(Edit->UndoAvailable());
  Edit->SelectAll();
  Type(L"xy");
  EXPECT_EQ(L"xy", Edit->GetEditValue());
  EXPECT_TRUE(Edit->GetEditModified());
  EXPECT_EQ(2, Changes);
  Host->CloseEditor();
  EXPECT_EQ(L"xy", tvk::VarToStr(Host->Cells[2]));
}

TEST_F(TextEdit, EscapeRestoresTheTextTheCellWasEnteredWith) {
  Host->EditCell(1);
  Focus();
  Edit->SelectAll();
  Type(L"zz");
  Key(VK_ESCAPE);
  EXPECT_EQ(L"beta", Edit->GetEditValue());
  EXPECT_FALSE(Edit->GetEditModified());
  EXPECT_EQ((std::vector<WORD>{VK_ESCAPE}), Host->KeysDown);
}

// A program's OnExit that raises keeps the focus in the editor, as a refused
// value does: Escape still gives back the text the cell was entered with.
TEST_F(TextEdit, EscapeAfterARaisingOnExitRestoresTheEntryText) {
  testsupport::TApplicationErrors errors;
  auto* other = new TEdit(Form.get());
  other->SetParent(Form.get());
  other->SetBounds(150, 0, 100, 24);
  Host->EditCell(1);
  Focus();
  Edit->SelectAll();
  Type(L"zz");
  bool raised = false;
  Edit->OnExit = [&](TObject*) {
    if (!std::exchange(raised, true)) throw Exception(L"exit failed");
  };
  testsupport::WaitOutDoubleClick();
  testsupport::ClickAt(other->ClientToScreen(POINT{other->Width() / 2, other->Height() / 2}));
  testsupport::Settle();
  EXPECT_EQ(std::vector<WideString>{L"exit failed"}, errors.Messages);
  ASSERT_EQ(Edit->Handle(), GetFocus()) << "the focus stays in the editor";
  Key(VK_ESCAPE);
  EXPECT_EQ(L"beta", Edit->GetEditValue()) << "Escape restores the text the cell was entered with";
  EXPECT_FALSE(Edit->GetEditModified());
}

TEST_F(TextEdit, AReadOnlyHostKeepsTheTextAsItWas) {
  Host->EditCell(0);
  Host->AcceptKey = false;
  Host->EditModify = false;
  Edit->Deselect();
  Type(L"q\x0436\x4E2D");
  EXPECT_EQ(L"alpha", Edit->GetEditValue());
  EXPECT_FALSE(Edit->GetEditModified());
}

TEST_F(TextEdit, UpperCaseEditorTypesCapitalsAndRecasesExistingText) {
  Host->EditCell(0);
  Focus();  // the focus coming in selects the text
  Edit->Deselect();
  Edit->SetCharCase(TEditCharCase::ecUpperCase);
  EXPECT_EQ(L"ALPHA", Edit->GetEditValue());
  EXPECT_FALSE(Edit->GetEditModified());  // re-casing is no edit
  Type(L"b\x0436");
  EXPECT_EQ(L"ALPHAB\x0416", Edit->GetEditValue());
}

TEST_F(TextEdit, MaxLengthLimitsTypingAlsoAfterTheTextWasSet) {
  Edit->SetMaxLength(-5);
  EXPECT_EQ(0, Edit->MaxLength());
  Edit->SetMaxLength(3);
  EXPECT_TRUE(Edit->StoredValues() & Bit(svEditLimit));
  Host->Cells[0] = L"";
  Host->EditCell(0);
  Type(L"abcd");
  EXPECT_EQ(L"abc", Edit->GetEditValue());
  Edit->SetEditValue(L"x");
  Edit->Deselect();
  Type(L"yzw");
  EXPECT_EQ(L"xyz", Edit->GetEditValue());
}

// The cell editor as the shared length-limit check sees an edit: a value set
// selects it whole, so that End would leave the cell; the caret goes behind it.
struct TCellEditorAtItsLimit {
  TdxInplaceTextEdit& Edit;
  void SetMaxLength(int AValue) { Edit.SetMaxLength(AValue); }
  void SetText(const wchar_t* AText) {
    Edit.SetEditValue(AText);
    Edit.Deselect();
  }
  HWND Handle() { return Edit.Handle(); }
  WideString Text() { return Edit.GetTextValue(); }
};

// The rich edit's limit counts UTF-16 units; a cut at it keeps whole characters.
TEST_F(TextEdit, ACutAtTheLengthLimitKeepsSurrogatePairsWhole) {
  Host->EditCell(0);
  Focus();
  TCellEditorAtItsLimit limited{*Edit};
  testsupport::ExpectAPasteCutAtMaxLengthKeepsWholePairs(limited);
}

TEST_F(TextEdit, RecreatingTheWindowKeepsTextAndModifiedFlag) {
  Host->EditCell(3);
  Focus();  // the focus coming in selects the text
  Edit->Deselect();
  Type(L"!");
  ASSERT_TRUE(Edit->GetEditModified());
  HWND before = Edit->Handle();
  Edit->SetOEMConvert(true);
  EXPECT_NE(before, Edit->Handle());
  EXPECT_EQ(L"delta!", Edit->GetEditValue());
  EXPECT_TRUE(Edit->GetEditModified());
  wchar_t className[128]{};
  GetClassNameW(Edit->Handle(), className, 128);
  EXPECT_STREQ(L"TdxInplaceTextEdit", className);
}

// A setting that makes the window anew keeps where the user left the caret or the selection:
// the next key types there.
TEST_F(TextEdit, RecreatingTheWindowKeepsTheCaretAndTheSelection) {
  struct TCase {
    const char* What;
    bool Select;  // Shift+Left after the caret's moves
    void (*Change)(TdxInplaceTextEdit&);
    int SelStart, SelLength;
    const wchar_t* Typed;
  };
  const TCase cases[] = {
      {"the caret, OEM conversion", false, [](TdxInplaceTextEdit& e) { e.SetOEMConvert(true); }, 3, 0, L"delXta"},
      {"a selection, selection bar", true, [](TdxInplaceTextEdit& e) { e.SetSelectionBar(true); }, 2, 1, L"deXta"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    Host->EditCell(3);  // "delta"
    Focus();
    Key(VK_END);
    Key(VK_LEFT);
    Key(VK_LEFT);
    if (c.Select) testsupport::PressKey(VK_LEFT, {VK_SHIFT});
    const HWND before = Edit->Handle();
    c.Change(*Edit);
    ASSERT_NE(before, Edit->Handle());
    EXPECT_EQ(c.SelStart, Edit->SelStart());
    EXPECT_EQ(c.SelLength, Edit->SelLength());
    Type(L"X");
    EXPECT_EQ(c.Typed, Edit->GetEditValue());
    Host->CloseEditor();
    Host->Cells[3] = L"delta";
  }
}

TEST_F(TextEdit, SelectedTextIsCopiedOutWithinTheBuffer) {
  Host->EditCell(4);
  Edit->SetSelection(1, 5);
  EXPECT_EQ(L"psil", Edit->SelText());
  EXPECT_EQ(1, Edit->SelStart());
  EXPECT_EQ(4, Edit->SelLength());
  wchar_t buffer[4] = {L'#', L'#', L'#', L'#'};
  EXPECT_EQ(2, Edit->GetSelTextBuf(buffer, 3));
  EXPECT_STREQ(L"ps", buffer);  // BufSize - 1 characters and the null
  EXPECT_EQ(L'#', buffer[3]);
  Edit->SetSelText(L"-");
  EXPECT_EQ(L"e-on", Edit->GetEditValue());
}

// The setters behind SelStart and SelLength on "epsilon", from a selection of
// "psi": a start is a caret there; a length keeps the start and stays within
// the text, however large.
TEST_F(TextEdit, SelectionStartAndLengthSettersMoveTheSelectionWithinTheText) {
  Host->EditCell(4);
  ASSERT_EQ(L"epsilon", Edit->GetEditValue());
  const struct {
    const char* Name;
    void (TdxInplaceTextEdit::*Set)(int);
    int Value;
    int Start, Length;
  } cases[] = {
      {"start", &TdxInplaceTextEdit::SetSelectionStart, 2, 2, 0},
      {"start past the end", &TdxInplaceTextEdit::SetSelectionStart, 50, 7, 0},
      {"length", &TdxInplaceTextEdit::SetSelectionLength, 4, 1, 4},
      {"length 0", &TdxInplaceTextEdit::SetSelectionLength, 0, 1, 0},
      {"length past the end", &TdxInplaceTextEdit::SetSelectionLength, 10, 1, 6},
      {"the largest length", &TdxInplaceTextEdit::SetSelectionLength, 0x7FFFFFFF, 1, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Edit->SetSelection(1, 4);
    (Edit->*c.Set)(c.Value);
    EXPECT_EQ(c.Start, Edit->SelStart());
    EXPECT_EQ(c.Length, Edit->SelLength());
  }
  // The buffer form replaces the selection as SetSelText does; no buffer takes it away.
  Edit->SetSelection(1, 4);
  Edit->SetSelTextBuf(L"-+");
  EXPECT_EQ(L"e-+lon", Edit->GetEditValue());
  Edit->SetSelection(0, 1);
  Edit->SetSelTextBuf(nullptr);
  EXPECT_EQ(L"-+lon", Edit->GetEditValue());
}

TEST_F(TextEdit, PasswordEditorHidesItsCharacters) {
  Edit->SetPasswordChar(L'*');
  Host->EditCell(0);
  EXPECT_EQ(L'*', static_cast<wchar_t>(SendMessageW(Edit->Handle(), EM_GETPASSWORDCHAR, 0, 0)));
  auto vd = Edit->CreateViewData(false);
  auto* text = dynamic_cast<TdxTextEditViewData*>(vd.get());
  ASSERT_NE(nullptr, text);
  EXPECT_EQ(L'*', text->PasswordChar);
  EXPECT_EQ(L"alpha", text->Data);
}

// Nor does it move the user's caret or selection: the next key types where
// the user left off.
TEST_F(TextEdit, ChangingThePasswordCharacterOfATypedEditorIsNoEdit) {
  Host->EditCell(0);
  Focus();
  Edit->SelectAll();
  Type(L"xyz");
  ASSERT_EQ(3, Changes);
  Key(VK_LEFT);
  testsupport::PressKey(VK_LEFT, {VK_SHIFT});  // "y"
  for (wchar_t passwordChar : {L'*', L'\0'}) {
    Edit->SetPasswordChar(passwordChar);
    EXPECT_EQ(passwordChar, static_cast<wchar_t>(SendMessageW(Edit->Handle(), EM_GETPASSWORDCHAR, 0, 0)));
    EXPECT_EQ(L"xyz", Edit->GetEditValue());
    EXPECT_TRUE(Edit->GetEditModified()) << int(passwordChar);
    EXPECT_EQ(3, Changes) << "nobody typed: " << int(passwordChar);
    EXPECT_EQ(1, Edit->SelStart()) << int(passwordChar);
    EXPECT_EQ(1, Edit->SelLength()) << int(passwordChar);
  }
  Type(L"Q");
  EXPECT_EQ(L"xQz", Edit->GetEditValue());
}

namespace {

// Records the menus shown instead of running the system's menu loop.
struct ShownMenus {
  struct Showing {
    TPopupMenu* Menu;
    POINT At;
    std::vector<bool> Enabled;  // by item
  };
  std::vector<Showing> Shown;
  ShownMenus() {
    SetPopupMenuShow([this](TPopupMenu& menu, int x, int y) {
      Showing showing{&menu, POINT{x, y}, {}};
      for (int i = 0; i < menu.Items().Count(); ++i) showing.Enabled.push_back(menu.Items().Items(i)->Enabled());
      Shown.push_back(showing);
    });
  }
  ~ShownMenus() { SetPopupMenuShow(nullptr); }
};

enum EditMenuItem { miUndo, miRedo, miSeparator1, miCut, miCopy, miPaste, miDelete, miSeparator2, miSelectAll };

void PumpPosted() {
  MSG m{};
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
}

}  // namespace

TEST_F(TextEdit, TheMenuKeyOpensTheBuiltInMenuAtTheCaretWithItemsForTheState) {
  ShownMenus menus;
  Form->Show();
  Host->EditCell(0);
  Focus();
  Edit->SetSelection(1, 3);
  Key(VK_APPS);
  ASSERT_EQ(1u, menus.Shown.size());
  POINT caret{};
  GetCaretPos(&caret);
  ClientToScreen(Edit->Handle(), &caret);
  EXPECT_EQ(caret.x, menus.Shown[0].At.x);
  EXPECT_EQ(caret.y, menus.Shown[0].At.y);
  TPopupMenu* menu = menus.Shown[0].Menu;
  ASSERT_EQ(Edit->EditPopupMenu(), menu);
  const wchar_t* captions[] = {L"&Undo", L"&Redo", L"-", L"Cu&t", L"&Copy", L"&Paste", L"&Delete", L"-", L"Select &All"};
  ASSERT_EQ(9, menu->Items().Count());
  for (int i = 0; i < 9; ++i) EXPECT_EQ(captions[i], menu->Items().Items(i)->Caption());
  const auto& enabled = menus.Shown[0].Enabled;
  EXPECT_FALSE(enabled[miUndo]);
  EXPECT_FALSE(enabled[miRedo]);
  EXPECT_TRUE(enabled[miCut]);
  EXPECT_TRUE(enabled[miCopy]);
  EXPECT_TRUE(enabled[miDelete]);
  EXPECT_TRUE(enabled[miSelectAll]);
  // A password editor gives nothing away; everything selected leaves nothing to select.
  Edit->SetPasswordChar(L'*');
  Edit->SelectAll();
  Key(VK_APPS);
  ASSERT_EQ(2u, menus.Shown.size());
  EXPECT_FALSE(menus.Shown[1].Enabled[miCut]);
  EXPECT_FALSE(menus.Shown[1].Enabled[miCopy]);
  EXPECT_TRUE(menus.Shown[1].Enabled[miDelete]);
  EXPECT_FALSE(menus.Shown[1].Enabled[miSelectAll]);
  // The items act on the editor.
  Edit->SetSelection(1, 3);
  menu->Items().Items(miDelete)->Click();
  EXPECT_EQ(L"aha", Edit->GetEditValue());
  menu->Items().Items(miUndo)->Click();
  EXPECT_EQ(L"alpha", Edit->GetEditValue());
}

TEST_F(TextEdit, ARightClickOpensTheMenuOnlyOverAMaskedEditorsClientAndNeverOverAParentsMenu) {
  ShownMenus menus;
  Form->Show();
  Host->EditCell(0);
  const auto rightClick = [](TWinControl& edit, int x, int y) {
    testsupport::ClickAt(edit.ClientToScreen(POINT{x, y}), testsupport::TInputButton::Right);
    PumpPosted();
  };
  rightClick(*Edit, 5, 5);
  EXPECT_TRUE(menus.Shown.empty());  // unmasked: the release is swallowed
  auto* masked = new TdxInplaceMaskEdit(Host);
  masked->SetParent(Host);
  masked->SetEditMask(L"00-00;1;_");
  masked->SetBounds(0, 60, 80, 24);
  rightClick(*masked, 5, 5);
  ASSERT_EQ(1u, menus.Shown.size());
  POINT at{5, 5};
  ClientToScreen(masked->Handle(), &at);
  EXPECT_EQ(at.x, menus.Shown[0].At.x);
  EXPECT_EQ(at.y, menus.Shown[0].At.y);
  EXPECT_EQ(masked->EditPopupMenu(), menus.Shown[0].Menu);
  // A point outside the client area shows nothing (the menu message's handler,
  // sent by hand: no click outside the client reaches it with such a point).
  POINT outside{-30, -30};
  ClientToScreen(masked->Handle(), &outside);
  SendMessageW(masked->Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(masked->Handle()),
               MAKELPARAM(outside.x, outside.y));
  EXPECT_EQ(1u, menus.Shown.size());
  // The host's own menu wins over the built-in one.
  TPopupMenu hostMenu(nullptr);
  Host->SetPopupMenu(&hostMenu);
  rightClick(*masked, 5, 5);
  ASSERT_EQ(2u, menus.Shown.size());
  EXPECT_EQ(&hostMenu, menus.Shown[1].Menu);
  Host->SetPopupMenu(nullptr);
}

TEST_F(TextEdit, EachButtonsReleaseReachesOnMouseUpOnceAndTheMenuStaysTheMasksOnly) {
  ShownMenus menus;
  Form->Show();
  Host->EditCell(0);
  auto* masked = new TdxInplaceMaskEdit(Host);
  masked->SetParent(Host);
  masked->SetEditMask(L"00-00;1;_");
  masked->SetBounds(0, 60, 80, 24);
  using testsupport::TInputButton;
  struct Case {
    TdxInplaceTextEdit* Editor;
    TInputButton Button;
    TMouseButton Released;
    size_t MenusAfter;  // only the masked editor's right release opens the built-in menu
  };
  const Case cases[] = {{Edit, TInputButton::Left, TMouseButton::mbLeft, 0},
                        {Edit, TInputButton::Right, TMouseButton::mbRight, 0},
                        {masked, TInputButton::Left, TMouseButton::mbLeft, 0},
                        {masked, TInputButton::Right, TMouseButton::mbRight, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.Editor == Edit ? "plain" : "masked") << " button "
                                    << static_cast<int>(c.Released));
    std::vector<TMouseButton> ups;
    c.Editor->OnMouseUp = [&](TObject*, TMouseButton b, TShiftState, int, int) { ups.push_back(b); };
    testsupport::WaitOutDoubleClick();
    testsupport::ClickAt(c.Editor->ClientToScreen(POINT{5, 5}), c.Button);
    PumpPosted();
    c.Editor->OnMouseUp = nullptr;
    EXPECT_EQ(std::vector<TMouseButton>{c.Released}, ups);
    EXPECT_EQ(c.MenusAfter, menus.Shown.size());
  }
}

TEST_F(TextEdit, OnlyAMaskedEditorHandsTheRichEditItsCallbackWhichRefusesDragging) {
  auto* masked = new TdxInplaceMaskEdit(Host);
  masked->SetParent(Host);
  masked->SetEditMask(L"LLL;1;_");
  masked->HandleNeeded();
  Host->EditCell(0);
  // The rich edit holds a reference to the masked editor's callback only.
  EXPECT_EQ(1u, Edit->OleCallback()->AddRef());
  Edit->OleCallback()->Release();
  EXPECT_EQ(2u, masked->OleCallback()->AddRef());
  masked->OleCallback()->Release();
  DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
  EXPECT_EQ(S_OK, masked->OleCallback()->GetDragDropEffect(TRUE, 0, &effect));
  EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_NONE), effect);
  HMENU menu = nullptr;
  EXPECT_EQ(E_NOTIMPL, masked->OleCallback()->GetContextMenu(0, nullptr, nullptr, &menu));
  void* unknown = nullptr;
  EXPECT_EQ(S_OK, masked->OleCallback()->QueryInterface(IID_IUnknown, &unknown));
  EXPECT_EQ(static_cast<void*>(masked->OleCallback()), unknown);
  masked->OleCallback()->Release();
  void* storage = nullptr;
  EXPECT_EQ(E_NOINTERFACE, masked->OleCallback()->QueryInterface(IID_IStorage, &storage));
  EXPECT_EQ(nullptr, storage);
}

TEST_F(TextEdit, TheLiveWindowPaintsItsOwnText) {
  Form->Show();
  Host->Cells[0] = L"WWWWWWWW";
  Host->EditCell(0);
  Focus();  // the focus coming in selects the text
  Edit->Deselect();
  RedrawWindow(Edit->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  HDC dc = GetDC(Edit->Handle());
  const RECT client = Edit->ClientRect();
  int dark = 0;
  for (int y = client.top; y < client.bottom; ++y)
    for (int x = client.left; x < client.right; ++x)
      if (GetRValue(GetPixel(dc, x, y)) < 0x80) ++dark;
  ReleaseDC(Edit->Handle(), dc);
  EXPECT_GT(dark, 100);  // the letters on the window's white, not a border or caret alone
}

TEST_F(TextEdit, TheWindowTakesTheEditorsColoursAndFontColour) {
  Form->Show();
  Host->Cells[0] = L"WWWWWWWW";
  Host->EditCell(0);
  Focus();  // the focus coming in selects the text
  Edit->Deselect();
  Edit->SetColor(clYellow);
  Edit->Font().SetColor(clRed);
  CHARFORMAT2W format{};
  format.cbSize = sizeof format;
  SendMessageW(Edit->Handle(), EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
  EXPECT_EQ(0u, format.dwEffects & CFE_AUTOCOLOR);
  EXPECT_EQ(RGB(255, 0, 0), format.crTextColor);
  RedrawWindow(Edit->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  HDC dc = GetDC(Edit->Handle());
  const RECT client = Edit->ClientRect();
  int red = 0;
  for (int y = client.top; y < client.bottom; ++y)
    for (int x = client.left; x < client.right; ++x)
      if (GetPixel(dc, x, y) == RGB(255, 0, 0)) ++red;
  EXPECT_EQ(RGB(255, 255, 0), GetPixel(dc, client.right - 2, client.bottom - 2));
  ReleaseDC(Edit->Handle(), dc);
  EXPECT_GT(red, 100);
  Edit->Font().SetColor(clWindowText);  // the system's text colour again
  SendMessageW(Edit->Handle(), EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
  EXPECT_NE(0u, format.dwEffects & CFE_AUTOCOLOR);
}

TEST_F(TextEdit, MovingTheSelectionIsReported) {
  Host->EditCell(4);
  int changes = 0;
  Edit->OnSelectionChange = [&](TObject*) { ++changes; };
  Edit->SetSelection(1, 3);
  EXPECT_EQ(1, changes);
  Edit->SetSelection(1, 3);  // no move, no report
  EXPECT_EQ(1, changes);
}

}  // namespace inplace_test
