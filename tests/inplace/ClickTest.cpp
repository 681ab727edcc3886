// Clicks on an open in-place editor: the click time the host stores when its
// press opens an immediate editor, and double clicks, which belong to the host.
#include "Application.h"
#include "InplaceTest.h"
#include "support/RealInput.h"

#include <climits>
#include <string>
#include <vector>

using namespace tvk;
namespace inplace_test {

namespace {

// A host whose editor may open on the press that focuses a cell.
class TImmediateHost : public tvk_test::TCellHost {
public:
  TVK_CLASS(TImmediateHost, tvk_test::TCellHost)
  using tvk_test::TCellHost::TCellHost;
  bool Immediate = false;
  bool IsImmediateEditor(int) override { return Immediate; }
};

struct InplaceClicks : ::testing::Test {
  std::unique_ptr<TForm> Form{CreateComponent<TForm>(nullptr, kCreateNew)};
  TImmediateHost* Host = nullptr;
  TdxInplaceTextEdit* Edit = nullptr;
  int HostDbl = 0, EditDbl = 0;
  testsupport::TUserHand Hand;

  void SetUp() override {
    Application().ProcessMessages();
    Form->SetBounds(40, 40, 400, 300);
    Host = new TImmediateHost(Form.get());
    Host->SetParent(Form.get());
    Host->SetBounds(0, 0, 300, 200);
    Host->Cells = {L"alpha beta", L"2"};
    Host->OnDblClick = [this](TObject*) { ++HostDbl; };
    Edit = new TdxInplaceTextEdit(Host);
    Edit->SetParent(Host);
    Host->Editor = Edit;
    Form->Show();
    SetForegroundWindow(Form->Handle());
    Application().ProcessMessages();
    Host->EditCell(0);
    ASSERT_TRUE(testsupport::TakeKeyboard(Edit->Handle()));
  }
  POINT InEditor() { return Edit->ClientToScreen(POINT{12, 8}); }
};

// Message times run past any size bound within the first hour of uptime and
// wrap to negative after 25 days.
TEST_F(InplaceClicks, TheClickTimeIsTheMessageTimeUnchanged) {
  for (int time : {0, 1 << 20, (1 << 20) + 1, INT_MAX, INT_MIN, -1}) {
    Edit->SetClickTime(time);
    EXPECT_EQ(time, Edit->ClickTime());
  }
}

// The host's press opened the editor; the user's press on it within the
// double-click time is the second of a double click, a later one a press.
TEST_F(InplaceClicks, AnImmediateEditorsPressSoonAfterTheHostsIsADoubleClick) {
  Host->Immediate = true;
  Edit->OnDblClick = [this](TObject*) { ++EditDbl; };
  const DWORD late = GetDoubleClickTime() + 1000;
  struct Row {
    const char* name;
    DWORD before;  // how long before now the host's press was
    int doubleClicks;
  };
  for (const Row& row : {Row{"soon", 0, 1}, Row{"late", late, 0}}) {
    SCOPED_TRACE(row.name);
    HostDbl = EditDbl = 0;
    testsupport::WaitOutDoubleClick();
    Edit->SetClickTime(int(GetTickCount() - row.before));
    testsupport::ClickAt(InEditor());
    testsupport::Settle();
    EXPECT_EQ(row.doubleClicks, HostDbl + EditDbl);
    EXPECT_EQ(0, Edit->ClickTime()) << "the press takes the click time";
  }
}

// Opens Editor (owned by the host) over the first cell in place of the text
// editor, with the keyboard.
void OpenInstead(InplaceClicks& t, TdxInplaceEdit* editor) {
  t.Host->CloseEditor();
  editor->SetParent(t.Host);
  t.Host->Editor = editor;
  t.Host->EditCell(0);
  ASSERT_TRUE(testsupport::TakeKeyboard(editor->Handle()));
}

// Over a system edit or a window of its own, with or without a handler of the
// editor's, a double click is the host's, once.
TEST_F(InplaceClicks, ADoubleClickInAnOpenEditorIsTheHostsDoubleClick) {
  for (bool drawn : {false, true}) {
    if (drawn) {
      auto* editor = new TdxInplaceEdit(Host);
      ASSERT_NO_FATAL_FAILURE(OpenInstead(*this, editor));
    }
    TdxInplaceEdit* editor = Host->Editor;
    for (bool ownHandler : {false, true}) {
      SCOPED_TRACE(std::string(drawn ? "drawn editor" : "text editor") + (ownHandler ? " with OnDblClick" : ""));
      HostDbl = EditDbl = 0;
      editor->OnDblClick = nullptr;
      if (ownHandler) editor->OnDblClick = [this](TObject*) { ++EditDbl; };
      testsupport::WaitOutDoubleClick();
      ASSERT_TRUE(testsupport::ClickTwiceQuicklyAt(editor->ClientToScreen(POINT{12, 8})));
      testsupport::Settle();
      EXPECT_EQ(1, HostDbl);
      EXPECT_EQ(0, EditDbl);
    }
  }
}

// Where neither the editor's window nor the host makes anything of a double
// click, the quick second click is a press; the editor's own OnDblClick, which
// never runs in place, changes nothing.
TEST_F(InplaceClicks, AQuickSecondClickOnADrawnEditorIsAPressWhenTheHostHasNoDoubleClick) {
  Host->OnDblClick = nullptr;
  auto* editor = new TdxInplaceEdit(Host);
  ASSERT_NO_FATAL_FAILURE(OpenInstead(*this, editor));
  editor->OnDblClick = [this](TObject*) { ++EditDbl; };
  std::vector<bool> presses;  // true: a press of a double click
  editor->OnMouseDown = [&](TObject*, TMouseButton, TShiftState shift, int, int) {
    presses.push_back((shift & ssDouble) != 0);
  };
  testsupport::WaitOutDoubleClick();
  ASSERT_TRUE(testsupport::ClickTwiceQuicklyAt(editor->ClientToScreen(POINT{12, 8})));
  testsupport::Settle();
  EXPECT_EQ((std::vector<bool>{false, false}), presses);
  EXPECT_EQ(0, EditDbl);
  editor->OnMouseDown = nullptr;
}

}  // namespace
}  // namespace inplace_test
