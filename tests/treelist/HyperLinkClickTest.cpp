// A hyperlink cell opened by one real click: with SingleClick the click
// starts the link once, without it the click only opens the editor.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Forms.h"
#include "Shell.h"
#include "TreeListPublished.h"
#include "dxTLClms.h"
#include "support/RealInput.h"

namespace treelist_test {
namespace {

using namespace tvk;

// The recorder is a plain function pointer without a context argument, so it finds its list here.
// While this is null it records nothing.
std::vector<std::wstring>* gOpenedLinks = nullptr;
HINSTANCE WINAPI RecordOpenedLink(HWND, const wchar_t*, const wchar_t* file, const wchar_t*, const wchar_t*, int) {
  if (gOpenedLinks) gOpenedLinks->push_back(file);
  // ShellExecute reports success with any value above 32, and 33 is the smallest of them, so the
  // caller takes the link as opened.
  return reinterpret_cast<HINSTANCE>(33);
}

TEST(HyperLinkCellClick, OneClickOnASingleClickLinkCellStartsTheLinkOnce) {
  testsupport::TUserHand hand;
  std::vector<std::wstring> opened;
  gOpenedLinks = &opened;
  // The hook is global to the process, so the earlier one is kept and put back after both passes;
  // a real browser would start otherwise.
  const TShellExecuteProc saved = SetShellExecuteProc(&RecordOpenedLink);
  for (bool singleClick : {true, false}) {
    SCOPED_TRACE(testing::Message() << "SingleClick " << singleClick);
    opened.clear();
    std::unique_ptr<TForm> form{CreateComponent<TForm>(nullptr, kCreateNew)};
    form->SetBounds(0, 0, 400, 300);
    auto* tree = CreateComponent<TdxTreeList>(form.get());
    tree->SetParent(form.get());
    tree->SetBounds(0, 0, 320, 200);
    tree->CreateColumnEx(ComponentClassOf<TdxTreeListColumn>(), form.get());
    auto* link = static_cast<TdxTreeListHyperLinkColumn*>(
        tree->CreateColumnEx(ComponentClassOf<TdxTreeListHyperLinkColumn>(), form.get()));
    link->SetWidth(150);
    link->SetSingleClick(singleClick);
    TdxTreeListNode* node = tree->Add();
    // Index 1 is the hyperlink column, because the plain column was created first and holds index
    // 0.
    node->SetString(1, L"http://example.org/1");
    tree->Add();
    tree->SetOptions((tree->Options() | OptionBit(aoImmediateEditor)) & ~OptionBit(aoRowSelect));
    form->Show();
    SetForegroundWindow(form->Handle());
    tree->SetFocus();
    // Row and column are focused beforehand, so the click lands on a cell that already has the
    // focus.
    tree->SetFocusedNode(node);
    tree->SetFocusedColumn(1);
    Application().ProcessMessages();
    const RECT cell = tree->CellRect(node, 1);
    testsupport::ClickAt(tree->ClientToScreen(POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2}));
    Application().ProcessMessages();
    EXPECT_NE(nullptr, tree->InplaceEditor()) << "the click opened the editor";
    // With SingleClick the list must hold exactly one entry, so a link started twice fails as
    // well; without it the list must stay empty.
    EXPECT_EQ(singleClick ? std::vector<std::wstring>{L"http://example.org/1"} : std::vector<std::wstring>{}, opened);
    form->Hide();
  }
  SetShellExecuteProc(saved);
  gOpenedLinks = nullptr;
}

}  // namespace
}  // namespace treelist_test
