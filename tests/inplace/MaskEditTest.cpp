// The masked editor over the stand-in host: keys on a real window against
// (edit text, text, caret), paste through the clipboard, and validation.
#include "Application.h"
#include "Clipbrd.h"
#include "InplaceTest.h"
#include "support/RealInput.h"

using namespace tvk;
namespace inplace_test {

namespace {

// A masked editor whose closing flag a test can raise, as a closing drop-down does.
class ClosingMaskEdit : public TdxInplaceMaskEdit {
public:
  explicit ClosingMaskEdit(TComponent* owner) : TdxInplaceMaskEdit(owner) {}
  void SetClosing(bool value) { FCloseFlag = value; }
  void SetCloseDisabled(bool value) { FDisableCloseEditor = value; }
};

// A plain text editor with the same close lock, for contrast.
class LockedTextEdit : public TdxInplaceTextEdit {
public:
  explicit LockedTextEdit(TComponent* owner) : TdxInplaceTextEdit(owner) { FDisableCloseEditor = true; }
};

struct MaskEdit : HostFixture {
  ClosingMaskEdit* Edit = nullptr;
  std::vector<std::exception_ptr> Errors;
  void SetUp() override {
    HostFixture::SetUp();
    Edit = new ClosingMaskEdit(Host);
    Edit->SetParent(Host);
    Host->Editor = Edit;
    Form->Show();
    Application().OnException = [this](TObject*, const std::exception_ptr& e) { Errors.push_back(e); };
  }
  void TearDown() override { Application().OnException = nullptr; }
  void Open(const wchar_t* mask, const wchar_t* value) {
    Edit->SetEditMask(mask);
    Host->Cells[0] = value;
    Host->EditCell(0);
    if (GetFocus() != Edit->Handle()) {
      ASSERT_TRUE(testsupport::TakeKeyboard(Edit->Handle()));
    }
    Edit->PlaceCaret(NextEditPos(mask, 0));
  }
  // The user's keys and characters, through the input queue to the editor
  // holding the focus.
  void Type(const wchar_t* text) { testsupport::TypeText(text); }
  void Key(WORD key, std::initializer_list<WORD> modifiers = {}) { testsupport::PressKey(key, modifiers); }
  int Caret() { return Edit->SelStart(); }
  // The screen point just inside the character at Offset.
  POINT PointOf(int offset) {
    POINTL p{};
    SendMessageW(Edit->Handle(), EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&p), offset);
    return Edit->ClientToScreen(POINT{p.x + 1, p.y + 2});
  }
  testsupport::TUserHand Hand;
};

}  // namespace

TEST_F(MaskEdit, TypingOverwritesPositionsAndSkipsLiterals) {
  Open(L"00-00;1;_", L"");
  EXPECT_EQ(L"__-__", Edit->EditText());
  EXPECT_EQ(1, Edit->SelLength());  // the character at the caret is selected
  struct Step {
    const wchar_t* Typed;
    const wchar_t* EditText;
    const wchar_t* Text;
    int Caret;
  };
  const Step steps[] = {
      {L"1", L"1_-__", L"1 -  ", 1},
      {L"x", L"1_-__", L"1 -  ", 1},  // refused: a letter in a digit position
      {L"2", L"12-__", L"12-  ", 3},  // the caret jumps the literal
      {L"34", L"12-34", L"12-34", 5},
  };
  for (const Step& step : steps) {
    Type(step.Typed);
    EXPECT_EQ(step.EditText, Edit->EditText()) << step.Typed;
    EXPECT_EQ(step.Text, Edit->GetText()) << step.Typed;
    EXPECT_EQ(step.Caret, Caret()) << step.Typed;
  }
  EXPECT_TRUE(Edit->GetEditModified());
}

TEST_F(MaskEdit, BackspaceAndDeleteBlankPositionsAndLeaveLiterals) {
  Open(L"00-00;1;_", L"12-34");
  Key(VK_BACK);  // at the first editable position: nothing
  EXPECT_EQ(L"12-34", Edit->EditText());
  Edit->PlaceCaret(2);
  Key(VK_DELETE);  // on the literal: it stays
  EXPECT_EQ(L"12-34", Edit->EditText());
  Edit->PlaceCaret(4);
  Key(VK_BACK);
  EXPECT_EQ(L"12-_4", Edit->EditText());
  EXPECT_EQ(3, Caret());
  Key(VK_HOME);
  EXPECT_EQ(0, Caret());
  Key(VK_RIGHT);
  Key(VK_RIGHT);
  EXPECT_EQ(3, Caret());  // over the literal
  Key(VK_END);
  EXPECT_EQ(5, Caret());
}

TEST_F(MaskEdit, CaseDirectivesAndLiteralJumps) {
  Open(L">LL<ll;1;_", L"");
  Type(L"abCD");
  EXPECT_EQ(L"ABcd", Edit->EditText());
  Open(L"(999)000;0;_", L"");
  EXPECT_EQ(1, Caret());
  Type(L")");  // the closing bracket typed at the first area-code position jumps behind it
  EXPECT_EQ(5, Caret());
  EXPECT_EQ(L"(___)___", Edit->EditText());
  Type(L"123");
  EXPECT_EQ(L"(___)123", Edit->EditText());
  EXPECT_EQ(L"   123", Edit->GetText());  // literals are not saved
}

TEST_F(MaskEdit, PastedDigitsFillTheFieldsAndTheRestIsDropped) {
  Open(L"00-00;1;_", L"");
  ASSERT_TRUE(OpenClipboard(Edit->Handle()));
  EmptyClipboard();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 6 * sizeof(wchar_t));
  std::copy_n(L"12345", 6, static_cast<wchar_t*>(GlobalLock(block)));
  GlobalUnlock(block);
  SetClipboardData(CF_UNICODETEXT, block);
  CloseClipboard();
  SendMessageW(Edit->Handle(), WM_PASTE, 0, 0);
  EXPECT_EQ(L"12-34", Edit->EditText());
  EXPECT_EQ(5, Caret());
  EXPECT_TRUE(Edit->GetEditModified());
  EXPECT_TRUE(Errors.empty());
}

TEST_F(MaskEdit, LeavingWithBlanksKeepsTheFocusAndEscapeRestores) {
  auto* other = new TWinControl(Form.get());
  other->SetParent(Form.get());
  other->SetBounds(150, 0, 40, 20);
  Open(L"00-00;1;_", L"12-34");
  SetFocus(Edit->Handle());
  Edit->PlaceCaret(3);
  Key(VK_DELETE);
  EXPECT_EQ(L"12-_4", Edit->EditText());
  SetFocus(other->Handle());
  EXPECT_EQ(Edit->Handle(), GetFocus());
  EXPECT_EQ(3, Caret());  // at the offending position
  ASSERT_EQ(1u, Errors.size());
  try {
    std::rethrow_exception(Errors[0]);
  } catch (const EDBEditError& e) {
    EXPECT_EQ(L"Invalid input value.  Use escape key to abandon changes", e.Message());
  } catch (...) {
    ADD_FAILURE() << "another error";
  }
  Key(VK_ESCAPE);
  EXPECT_EQ(L"12-34", Edit->EditText());
  SetFocus(other->Handle());
  EXPECT_EQ(other->Handle(), GetFocus());
  EXPECT_EQ(1u, Errors.size());
}

TEST_F(MaskEdit, ShiftInsertValidatesTheIncompleteValueBeforeItPastes) {
  Open(L"00-00;1;_", L"12-34");
  SetFocus(Edit->Handle());
  Edit->PlaceCaret(3);
  Key(VK_DELETE);
  ASSERT_EQ(L"12-_4", Edit->EditText());
  Clipboard().SetAsText(L"9999");
  const auto shiftInsert = [&] {
    Key(VK_INSERT, {VK_SHIFT});
    Application().ProcessMessages();
  };
  shiftInsert();
  EXPECT_EQ(1u, Errors.size()) << "the incomplete value is refused";
  EXPECT_EQ(L"12-_4", Edit->EditText()) << "nothing pasted";

  Edit->PlaceCaret(3);
  Type(L"3");
  ASSERT_EQ(L"12-34", Edit->EditText());
  Edit->PlaceCaret(0);
  shiftInsert();
  EXPECT_EQ(1u, Errors.size());
  EXPECT_EQ(L"99-99", Edit->EditText()) << "a complete value lets the paste through";
}

TEST_F(MaskEdit, AnIncompleteEditIsStillRefusedAndUndoneAfterThePasswordCharacterChanges) {
  Host->EnterEndsEdit = true;
  Open(L"00-00;1;_", L"12-34");
  Edit->PlaceCaret(3);
  Key(VK_DELETE);
  ASSERT_EQ(L"12-_4", Edit->EditText());
  Edit->SetPasswordChar(L'*');
  Key(VK_RETURN);
  Application().ProcessMessages();
  EXPECT_EQ(1u, Errors.size()) << "the incomplete value is refused";
  EXPECT_TRUE(Edit->IsVisible());
  EXPECT_EQ(L"12-34", VarToStr(Host->Cells[0]));
  Key(VK_ESCAPE);
  EXPECT_EQ(L"12-34", Edit->EditText());
}

TEST_F(MaskEdit, AClosingEditorResetsSilentlyInsteadOfRaising) {
  Open(L"00-00;1;_", L"12-34");
  Edit->PlaceCaret(0);
  Key(VK_DELETE);
  ASSERT_EQ(L"_2-34", Edit->EditText());
  Edit->SetClosing(true);
  EXPECT_NO_THROW(Edit->ValidateEdit());
  EXPECT_EQ(L"12-34", Edit->EditText());
  EXPECT_FALSE(Edit->GetEditModified());
}

TEST_F(MaskEdit, CutCopiesTheSelectionAndBlanksOnlyItsPositions) {
  Open(L"00-00;1;_", L"12-34");
  Edit->SetSelection(1, 4);
  SendMessageW(Edit->Handle(), WM_CUT, 0, 0);
  EXPECT_EQ(L"1_-_4", Edit->EditText());
  EXPECT_EQ(1, Caret());
  EXPECT_TRUE(Edit->GetEditModified());
  ASSERT_TRUE(OpenClipboard(Edit->Handle()));
  const auto* copied = static_cast<const wchar_t*>(GlobalLock(GetClipboardData(CF_UNICODETEXT)));
  EXPECT_STREQ(L"2-3", copied);
  GlobalUnlock(GetClipboardData(CF_UNICODETEXT));
  CloseClipboard();
  Edit->SetSelection(0, 5);
  SendMessageW(Edit->Handle(), WM_CLEAR, 0, 0);
  EXPECT_EQ(L"__-__", Edit->EditText());
  Key(VK_ESCAPE);  // the entry snapshot survives both
  EXPECT_EQ(L"12-34", Edit->EditText());
  Host->EditModify = false;  // a read-only host clears nothing
  Edit->SetSelection(0, 2);
  SendMessageW(Edit->Handle(), WM_CLEAR, 0, 0);
  EXPECT_EQ(L"12-34", Edit->EditText());
}

TEST_F(MaskEdit, TextThatLostItsShapeIsPutBackUnderTheMask) {
  Open(L"00-00;1;_", L"12-34");
  Edit->SetSelection(0, 3);
  // The rich edit's own deletion (Ctrl+Delete passes the mask's key handling).
  Key(VK_DELETE, {VK_CONTROL});
  EXPECT_EQ(5u, Edit->EditText().size());
  EXPECT_EQ(L'-', Edit->EditText()[2]);
  EXPECT_TRUE(Edit->GetEditModified());
}

TEST_F(MaskEdit, EscapeIsClaimedOnlyByAModifiedMaskedEditor) {
  Open(L"00-00;1;_", L"12-34");
  EXPECT_EQ(0, Edit->Perform(CM_WANTSPECIALKEY, VK_ESCAPE));
  Type(L"9");
  EXPECT_EQ(1, Edit->Perform(CM_WANTSPECIALKEY, VK_ESCAPE));
  EXPECT_EQ(0, Edit->Perform(CM_WANTSPECIALKEY, VK_RETURN));
}

TEST_F(MaskEdit, SettingsChangedAfterTheUserTypedKeepTheEditSoEscapeStillUndoesIt) {
  struct Case {
    const char* Setting;
    void (*Change)(TdxInplaceMaskEdit&);
    const wchar_t* AfterEscape;
  };
  const Case cases[] = {
      {"password character", [](TdxInplaceMaskEdit& e) { e.SetPasswordChar(L'*'); }, L"ab"},
      {"edit mask", [](TdxInplaceMaskEdit& e) { e.SetEditMask(L"CCCC;1;_"); }, L"ab__"},
      {"character case", [](TdxInplaceMaskEdit& e) { e.SetCharCase(TEditCharCase::ecUpperCase); }, L"AB"},
      {"OEM conversion", [](TdxInplaceMaskEdit& e) { e.SetOEMConvert(true); }, L"ab"},
      {"alignment", [](TdxInplaceMaskEdit& e) { e.SetAlignment(TAlignment::taRightJustify); }, L"ab"},
      {"maximum length", [](TdxInplaceMaskEdit& e) { e.SetMaxLength(3); }, L"ab"},
      {"selection bar", [](TdxInplaceMaskEdit& e) { e.SetSelectionBar(true); }, L"ab"},
  };
  for (const Case& c : cases) {
    auto* edit = new TdxInplaceMaskEdit(Host);  // each setting on an editor of its own
    edit->SetParent(Host);
    Host->Editor = edit;
    Host->Cells[0] = L"ab";
    Host->EditCell(0);
    ASSERT_TRUE(testsupport::TakeKeyboard(edit->Handle())) << c.Setting;
    edit->SelectAll();
    Type(L"xy");
    ASSERT_TRUE(edit->GetEditModified()) << c.Setting;
    c.Change(*edit);
    EXPECT_TRUE(edit->GetEditModified()) << c.Setting;
    Key(VK_ESCAPE);
    EXPECT_EQ(c.AfterEscape, edit->EditText()) << c.Setting;
    Host->CloseEditor();
  }
}

TEST_F(MaskEdit, SurrogatePairsAreOneCharacterForTheCaretAndAreNotTypedIntoPositions) {
  Open(L"CCCC;1;_", L"");
  Edit->SetEditText(L"a\xD83D\xDE00" L"b");
  Edit->PlaceCaret(2);  // the second half of the pair
  CHARRANGE r{};
  Edit->GetSelection(r);
  EXPECT_EQ(1, r.cpMin);
  EXPECT_EQ(3, r.cpMax);
  Key(VK_RIGHT);
  EXPECT_EQ(3, Caret());
  Key(VK_LEFT);
  EXPECT_EQ(1, Caret());
  // A typed pair comes as two characters: both go, nothing is typed.
  Edit->PlaceCaret(0);
  Type(L"\xD83D\xDE01");
  EXPECT_EQ(L"a\xD83D\xDE00" L"b", Edit->EditText());
  EXPECT_EQ(0, Caret());
}

TEST_F(MaskEdit, TheCloseLockHoldsAMaskedEditorOnlyWhileItsTextIsModified) {
  Open(L"00-00;1;_", L"12-34");
  struct Case {
    bool Locked;
    const wchar_t* Typed;
    bool Disabled;
  };
  const Case cases[] = {
      {false, L"", false},
      {true, L"", false},  // locked, but nothing changed yet
      {true, L"5", true},
      {false, L"6", false},
  };
  for (const Case& c : cases) {
    Edit->SetCloseDisabled(c.Locked);
    Type(c.Typed);
    EXPECT_EQ(c.Disabled, Edit->IsCloseEditorDisabled()) << c.Locked << ' ' << c.Typed;
  }
  Key(VK_ESCAPE);  // back to the entry text: no longer modified
  Edit->SetCloseDisabled(true);
  ASSERT_FALSE(Edit->GetEditModified());
  EXPECT_FALSE(Edit->IsCloseEditorDisabled());

  auto* plain = new LockedTextEdit(Host);
  ASSERT_FALSE(plain->GetEditModified());
  EXPECT_TRUE(plain->IsCloseEditorDisabled());
}

TEST_F(MaskEdit, AClickTheFocusAndAWordJumpLeaveAnOverwriteSelection) {
  Open(L"00-00;1;_", L"12-34");
  const auto click = [&](int offset) {
    testsupport::MoveMouseTo(PointOf(offset));
    testsupport::WaitOutDoubleClick();
    testsupport::Click();
  };
  struct Case {
    int Clicked, Start;
  };
  for (const Case c : {Case{1, 1}, Case{2, 2}, Case{4, 4}}) {  // a literal too is overwritten with itself
    click(c.Clicked);
    CHARRANGE r{};
    Edit->GetSelection(r);
    EXPECT_EQ(c.Start, r.cpMin) << c.Clicked;
    EXPECT_EQ(c.Start + 1, r.cpMax) << c.Clicked;
    EXPECT_EQ(c.Start, Edit->CaretPos()) << c.Clicked;
  }
  // The focus coming back to a collapsed caret.
  Edit->SetAutoSelect(false);
  Edit->SetSelection(0, 0);
  SetFocus(Host->Handle());
  SetFocus(Edit->Handle());
  EXPECT_EQ(1, Edit->SelLength());
  // Ctrl+Right is the rich edit's own word jump; its key-up puts the selection back.
  Edit->SetEditMask(L"00 00 00;1;_");
  Edit->SetEditValue(L"12 34 56");
  Edit->SetSelection(0, 0);
  Key(VK_RIGHT, {VK_CONTROL});
  EXPECT_EQ(3, Edit->SelStart());
  EXPECT_EQ(1, Edit->SelLength());
}

// Home or a click can leave the caret on a literal: a key that fits the next
// position goes there instead of being used up on the literal; the literal
// itself still steps over it.
TEST_F(MaskEdit, AKeyTypedOnALiteralGoesIntoThePositionAfterIt) {
  struct Case {
    const wchar_t* Mask;
    const wchar_t* Value;
    int Clicked;  // the offset clicked, or -1 for Home
    const wchar_t* Typed;
    const wchar_t* EditText;
    int Caret;
  } const cases[] = {
      {L"(999)000;0;_", L"", -1, L"123", L"(123)___", 5},
      {L"00-00;1;_", L"12-34", 2, L"5", L"12-54", 4},
      {L"00-00;1;_", L"12-34", 2, L"-", L"12-34", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << UTF8Encode(c.Mask) << " typed " << UTF8Encode(c.Typed));
    Open(c.Mask, c.Value);
    if (c.Clicked < 0) {
      Key(VK_HOME);
    } else {
      testsupport::MoveMouseTo(PointOf(c.Clicked));
      testsupport::WaitOutDoubleClick();
      testsupport::Click();
    }
    ASSERT_TRUE(IsMaskLiteralAt(c.Mask, Caret()));
    Type(c.Typed);
    EXPECT_EQ(c.EditText, Edit->EditText());
    EXPECT_EQ(c.Caret, Caret());
  }
}

TEST_F(MaskEdit, ADragKeepsItsSelectionWithTheCaretAtTheEndItWentTo) {
  Open(L"00-00;1;_", L"12-34");
  const auto drag = [&](int from, int to) {
    testsupport::MoveMouseTo(PointOf(from));
    testsupport::WaitOutDoubleClick();
    testsupport::MouseDown();
    testsupport::MoveMouseTo(PointOf(to));
    testsupport::MouseUp();
  };
  struct Case {
    int From, To, Caret;
  };
  for (const Case c : {Case{0, 4, 4}, Case{4, 0, 0}}) {
    SCOPED_TRACE(testing::Message() << c.From << " to " << c.To);
    drag(c.From, c.To);
    CHARRANGE r{};
    Edit->GetSelection(r);
    EXPECT_EQ(0, r.cpMin);
    EXPECT_EQ(4, r.cpMax) << "the dragged selection stays";
    EXPECT_EQ(c.Caret, Edit->CaretPos());
  }
}

TEST_F(MaskEdit, ANewTextMovesTheCaretOffALeadingLiteral) {
  Open(L"(00);1;_", L"(12)");
  Edit->SetEditValue(L"(34)");
  EXPECT_EQ(1, Edit->SelStart());
  EXPECT_EQ(1, Edit->SelLength());
}

// The reshaping itself, on texts the rich edit can leave: a literal lost or
// doubled, a field shortened, too much or nothing; a reversed mask fills from
// its end.
TEST(MaskReshape, ATextThatLostItsShapeGetsTheMasksLiteralsAndLength) {
  struct TCase {
    const wchar_t* Mask;
    const wchar_t* Text;
    const wchar_t* Reshaped;
  } cases[] = {
      {L"(999)000-0000;0;_", L"555)123-4567", L"(555)123-4567"},
      {L"(999)000-0000;0;_", L"(555)-4567", L"(555)___-4567"},
      {L"(999)000-0000;0;_", L"(555))123-4567", L"(555)123-4567"},
      {L"(999)000-0000;0;_", L"(555)123-45678", L"(555)123-4567"},
      {L"(999)000-0000;0;_", L"", L"(___)___-____"},
      {L"00-00;1;_", L"1-34", L"1_-34"},
      {L"00-00;1;_", L"12x-34", L"12-34"},
      {L"!999;0;_", L"12", L"_12"},
      {L">LL<ll", L"abCD", L"ABcd"},
      {L"<>LL;1;_", L"aB", L"aB"},
      {L"!00-00;1;_", L"12-3-4", L"23-_4"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(c.Reshaped, ReshapeMaskText(c.Mask, c.Text, GetMaskBlankChar(c.Mask))) << c.Mask << L" " << c.Text;
}

// Reshaping reads each mask character a bounded number of times: four times
// the mask costs about four times the work, whatever the text holds (misfits,
// literals out of place, blanks).
TEST(MaskReshape, TheWorkGrowsInStepWithTheMasksLength) {
  const auto readsFor = [](int groups) {
    WideString mask, text;
    for (int i = 0; i < groups; ++i) {
      mask += L">L0-";
      text += L"a-x1- ";
    }
    const std::uint64_t before = MaskCharReads();
    const WideString reshaped = ReshapeMaskText(mask, text, L'_');
    EXPECT_EQ(std::size_t(3 * groups), reshaped.size());
    return MaskCharReads() - before;
  };
  const std::uint64_t small = readsFor(50), large = readsFor(200);
  EXPECT_LE(large, 5 * small) << small << " reads for 50 groups, " << large << " for 200";
}

// The telephone mask with and without saved literals, under a user's keys:
// the rich edit's own deletions (a word, an undo) change the text's length,
// and the editor puts it back under the mask. Its edit text keeps the mask's
// length with every literal in place, and the value holds entered characters
// only (with the literals in place when the mask saves them).
TEST_F(MaskEdit, AUsersKeysNeverLeaveTheTelephoneMaskOutOfShape) {
  using namespace testsupport;
  struct TStep {
    const wchar_t* Typed;  // typed when not null, else the key chord
    WORD Key;
    std::initializer_list<WORD> Modifiers;
    const wchar_t* Pasted = nullptr;  // put on the clipboard first
  };
  const TStep digits{L"5551234567", 0, {}}, undo{nullptr, 'Z', {VK_CONTROL}}, home{nullptr, VK_HOME, {}},
      deleteWord{nullptr, VK_DELETE, {VK_CONTROL}}, shiftEnd{nullptr, VK_END, {VK_SHIFT}}, nine{L"9", 0, {}},
      paste{nullptr, 'V', {VK_CONTROL}, L"(555)1234567"}, pasteDigits{nullptr, 'V', {VK_CONTROL}, L"98765"},
      right{nullptr, VK_RIGHT, {}};
  struct TCase {
    const char* Name;
    std::vector<TStep> Steps;
    const wchar_t* EditText;
    const wchar_t* Saved;    // the value under the mask that saves literals
    const wchar_t* Unsaved;  // and under the one that does not
  } cases[] = {
      {"typed", {digits}, L"(555)123-4567", L"(555)123-4567", L"5551234567"},
      {"undone", {digits, undo}, L"(555)123-456_", L"(555)123-456 ", L"555123456"},
      {"a word deleted after an undo", {digits, undo, home, deleteWord}, L"(555)123-456_", L"(555)123-456 ", L"555123456"},
      {"then all typed over", {digits, undo, home, deleteWord, home, shiftEnd, nine}, L"(9__)___-____",
       L"(9  )   -    ", L"9"},
      {"a word deleted", {digits, home, deleteWord}, L"(555)123-4567", L"(555)123-4567", L"5551234567"},
      {"a word deleted and undone", {digits, home, deleteWord, undo}, L"(555)123-4567", L"(555)123-4567", L"5551234567"},
      {"a digit deleted", {digits, home, right, right, right, right, deleteWord}, L"(555)23_-4567",
       L"(555)23 -4567", L"55523 4567"},
      {"the rest deleted", {digits, home, right, right, right, right, shiftEnd, deleteWord}, L"(555)___-____", L"(555)   -    ", L"555"},
      {"the rest deleted and undone", {digits, home, right, right, right, right, shiftEnd, deleteWord, undo}, L"(555)___-____", L"(555)   -    ", L"555"},
      {"pasted with literals", {home, paste}, L"(555)123-4567", L"(555)123-4567", L"5551234567"},
      {"pasted and a word deleted", {home, paste, home, deleteWord}, L"(555)123-4567", L"(555)123-4567", L"5551234567"},
      {"the rest pasted over, then an undo", {digits, home, right, right, right, right, shiftEnd, pasteDigits, undo},
       L"(555)987-65__", L"(555)987-65  ", L"55598765"},
  };
  for (bool saves : {true, false}) {
    const wchar_t* mask = saves ? L"(999)000-0000;1;_" : L"(999)000-0000;0;_";
    for (const TCase& c : cases) {
      SCOPED_TRACE(testing::Message() << c.Name << (saves ? ", literals saved" : ", literals not saved"));
      TUserHand hand;
      Open(mask, L"");
      SendMessageW(Edit->Handle(), EM_EMPTYUNDOBUFFER, 0, 0);  // no case undoes another's typing
      ASSERT_TRUE(TakeKeyboard(Edit->Handle()));
      Edit->PlaceCaret(1);
      for (const TStep& step : c.Steps) {
        if (step.Pasted) Clipboard().SetAsText(step.Pasted);
        if (step.Typed)
          TypeText(step.Typed);
        else
          PressKey(step.Key, step.Modifiers);
        Settle();
      }
      const std::wstring edit = Edit->EditText(), text = Edit->GetText();
      EXPECT_EQ(c.EditText, edit);
      EXPECT_EQ(saves ? c.Saved : c.Unsaved, text);
      Host->CloseEditor();
      EXPECT_EQ(text, VarToStr(Host->Cells[0]));
    }
  }
}

}  // namespace inplace_test
