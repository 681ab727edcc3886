// The memo editor and its lines.
#include "ExEditorsTest.h"
#include "dxMemoEdit.h"
#include "support/RealInput.h"

using namespace tvk;
namespace exeditors_test {
using namespace inplace_test;

namespace {

struct MemoEdits : HostFixture {
  TdxInplaceMemoEdit* Edit = nullptr;
  void SetUp() override {
    HostFixture::SetUp();
    FailOnException();
    Edit = new TdxInplaceMemoEdit(Host);
    Edit->SetParent(Host);
    Host->Editor = Edit;
    Host->CellHeight = 40;
    Host->Cells = {L"first\r\nsecond\r\nthird", L"x"};
    Form->Show();
  }
  void TearDown() override { tvk::Application().OnException = nullptr; }
  std::vector<WideString> AllLines() {
    std::vector<WideString> lines;
    for (int i = 0; i < Edit->Lines().Count(); ++i) lines.push_back(Edit->Lines()[i]);
    return lines;
  }
};

}  // namespace

TEST_F(MemoEdits, ATrailingLineBreakIsNoLineAndAMemoWithoutWindowHasNone) {
  EXPECT_EQ(0, Edit->Lines().Count());
  Edit->HandleNeeded();
  struct Case {
    const wchar_t* Text;
    std::vector<WideString> Lines;
  } const cases[] = {{L"", {}}, {L"a", {L"a"}}, {L"a\r\nb", {L"a", L"b"}}, {L"a\r\nb\r\n", {L"a", L"b"}},
                     {L"a\n\nb", {L"a", L"", L"b"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(UTF8Encode(c.Text));
    Edit->MemoLines().SetText(c.Text);
    EXPECT_EQ(c.Lines, AllLines());
  }
  Edit->SetWordWrap(false);  // a wrapped window reads its lines as they are shown
  Edit->MemoLines().SetText(WideString(5000, L'w'));
  EXPECT_EQ(WideString(4096, L'w'), Edit->Lines()[0]);
}

TEST_F(MemoEdits, LinesAreInsertedDeletedAndReplacedInTheWindow) {
  Edit->HandleNeeded();
  Edit->MemoLines().SetText(L"a\rb");
  Edit->Lines().Insert(2, L"c");  // one past the last line, after a non-empty one
  EXPECT_EQ((std::vector<WideString>{L"a", L"b", L"c"}), AllLines());
  Edit->Lines().Delete(1);
  EXPECT_EQ((std::vector<WideString>{L"a", L"c"}), AllLines());
  Edit->Lines().Insert(0, L"z");
  Edit->Lines().Put(1, L"A");
  EXPECT_EQ((std::vector<WideString>{L"z", L"A", L"c"}), AllLines());
  Edit->Lines().Delete(7);
  Edit->Lines().Insert(9, L"far");
  Edit->Lines().Put(-1, L"none");
  EXPECT_EQ((std::vector<WideString>{L"z", L"A", L"c"}), AllLines());
  Edit->Lines().Delete(2);  // the last line
  EXPECT_EQ((std::vector<WideString>{L"z", L"A"}), AllLines());
  Edit->Lines().Add(L"end");
  EXPECT_EQ((std::vector<WideString>{L"z", L"A", L"end"}), AllLines());
  Edit->Lines().Clear();
  EXPECT_EQ(0, Edit->Lines().Count());
}

// The lines held as a plain string list: their text is the memo's own, a
// line that only wraps kept whole (in a saved file too), and a text set
// through them is one change of the window's text.
TEST_F(MemoEdits, TheLinesTextIsTheMemosOwnWhicheverListTypeHoldsThem) {
  Edit->HandleNeeded();
  Edit->SetBounds(0, 0, 60, 89);  // narrow: the words wrap
  TStrings& lines = Edit->Lines();
  lines.SetText(L"alpha beta gamma delta\r\nend");
  ASSERT_GT(lines.Count(), 2) << "the first line shows wrapped";
  const WideString text = Edit->GetTextValue();
  EXPECT_EQ(L"alpha beta gamma delta", text.substr(0, text.find_first_of(L"\r\n")));
  EXPECT_EQ(text, lines.Text());

  wchar_t folder[MAX_PATH], file[MAX_PATH];
  ASSERT_NE(0u, GetTempPathW(MAX_PATH, folder));
  ASSERT_NE(0u, GetTempFileNameW(folder, L"mem", 0, file));
  lines.SaveToFile(file);
  std::string saved;
  {
    TFileStream stream(file, fmOpenRead);
    saved.resize(std::size_t(stream.Size()));
    stream.ReadBuffer(saved.data(), saved.size());
  }
  DeleteFileW(file);
  EXPECT_EQ(std::string(text.begin(), text.end()), saved);

  int changes = 0;
  Edit->OnChange = [&](TObject*) { ++changes; };
  lines.SetText(L"one\ntwo\nthree");
  EXPECT_EQ((std::vector<WideString>{L"one", L"two", L"three"}), AllLines());
  EXPECT_LE(changes, 1);
}

// Drawing stops while the lines update and comes back at the update's end,
// also when the memo was hidden meanwhile; a hidden memo stays hidden.
TEST_F(MemoEdits, AnUpdateOfTheLinesGivesDrawingBackWhateverTheMemoShowsByItsEnd) {
  Host->EditCell(0);
  const HWND window = Edit->Handle();
  ASSERT_TRUE(IsWindowVisible(window));
  WithinUpdate(Edit->Lines(), [&] { Edit->Lines().Add(L"fourth"); });
  EXPECT_TRUE(IsWindowVisible(window)) << "drawing is back";

  WithinUpdate(Edit->Lines(), [&] { Edit->Hide(); });
  EXPECT_FALSE(IsWindowVisible(window)) << "hidden stays hidden";
  Edit->Show();
  EXPECT_TRUE(IsWindowVisible(window));
}

TEST_F(MemoEdits, EnterGoesToTheHostWithoutWantReturnsAndCtrlEnterBreaksTheLine) {
  Edit->FWantReturns = false;
  testsupport::TUserHand hand;
  Host->EditCell(1);
  ASSERT_TRUE(testsupport::TakeKeyboard(Edit->Handle()));
  Host->KeysDown.clear();
  testsupport::PressKey(VK_RETURN);
  EXPECT_EQ(std::vector<WORD>{VK_RETURN}, Host->KeysDown);
  EXPECT_EQ(L"x", Edit->GetTextValue());
  EXPECT_EQ(0, SendMessageW(Edit->Handle(), WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS);
  Edit->SetSelection(1, 1);
  testsupport::PressKey(VK_RETURN, {VK_CONTROL});
  const WideString text = Edit->GetTextValue();
  EXPECT_EQ(L"x\r", text.substr(0, 2));
  EXPECT_EQ(std::vector<WORD>{VK_RETURN}, Host->KeysDown);
}

TEST_F(MemoEdits, DownMovesTheHostRightAfterEntryAndTheCaretAfterAClick) {
  int hostMoves = 0;
  Host->OnKeyDown = [&](TObject*, WORD& key, TShiftState) {
    if (key == VK_DOWN) ++hostMoves;
  };
  testsupport::TUserHand hand;
  Host->EditCell(0);
  ASSERT_TRUE(testsupport::TakeKeyboard(Edit->Handle()));
  Host->KeysDown.clear();
  testsupport::PressKey(VK_DOWN);
  EXPECT_EQ(std::vector<WORD>{VK_DOWN}, Host->KeysDown);  // the host navigates
  Host->KeysDown.clear();
  POINT inFirstLine{8, 5};
  ClientToScreen(Edit->Handle(), &inFirstLine);
  testsupport::ClickAt(inFirstLine);  // places the caret in the first line
  testsupport::PressKey(VK_DOWN);
  EXPECT_TRUE(Host->KeysDown.empty());  // the host only hears of it
  EXPECT_EQ(1, hostMoves);
  CHARRANGE caret{};
  Edit->GetSelection(caret);
  EXPECT_GT(caret.cpMin, 5);  // on the second line
}

}  // namespace exeditors_test
