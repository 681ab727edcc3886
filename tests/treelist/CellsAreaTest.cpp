// The rows' rectangle with a footer or the new item row: the focus kept in view, the row
// geometry and the editor on the painted row, invalidation of a changed row, and (where the
// screen can be read) scrolls and repaints that leave the screen as a full repaint would.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Forms.h"
#include "PublishedTreeList.h"
#include "support/PointParam.h"
#include "support/PumpUntil.h"
#include "support/RealInput.h"
#include "support/ScreenPixels.h"

namespace treelist_test {
namespace {

using namespace tvk;
using testsupport::PointParam;

// What shows below the headers besides the rows.
enum class TExtra { None, Footer, NewItemRow };
const char* ExtraName(TExtra extra) {
  return extra == TExtra::Footer ? "footer" : extra == TExtra::NewItemRow ? "new item row" : "plain";
}

// A shown, top-most form with a 300 x 200 list of two 100-pixel columns and Rows rows
// ("row 0", ...), with a footer or the new item row.
struct TCellsForm {
  testsupport::TUserHand Hand;
  std::unique_ptr<TForm> Form{CreateComponent<TForm>(nullptr, kCreateNew)};
  TdxTreeList* Tree = CreateComponent<TdxTreeList>(Form.get());
  std::vector<TdxTreeListNode*> Nodes;

  TCellsForm(TExtra extra, int rows = 30) {
    Form->SetBounds(100, 100, 420, 320);
    Tree->SetParent(Form.get());
    Tree->SetBounds(0, 0, 300, 200);
    for (int i = 0; i < 2; ++i) Tree->CreateColumn(ComponentClassOf<TdxTreeListColumn>())->SetWidth(100);
    for (int i = 0; i < rows; ++i) {
      Nodes.push_back(Tree->Add());
      Nodes.back()->SetString(0, L"row " + std::to_wstring(i));
      Nodes.back()->SetString(1, L"v" + std::to_wstring(i));
    }
    Tree->SetOptions((Tree->Options() | OptionBit(aoEditing)) & ~OptionBit(aoRowSelect));
    if (extra == TExtra::Footer) Tree->SetShowFooter(true);
    if (extra == TExtra::NewItemRow) {
      Tree->FShowNewItemRow = true;
      Tree->LayoutChanged();
    }
    Form->HandleNeeded();
    SetWindowPos(Form->Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    Form->Show();
    Tree->SetFocus();
    UpdateWindow(Form->Handle());
    Application().ProcessMessages();
  }
  ~TCellsForm() { Form->Hide(); }

  TdxGridDrawInfo DrawInfo() {
    TdxGridDrawInfo info;
    Tree->CalcDrawInfo(info);
    return info;
  }
  // Where the painter puts the node's row (empty when it paints none).
  RECT PaintedRow(TdxTreeListNode* node) {
    const TdxGridDrawInfo info = DrawInfo();
    int top = info.CellsRect.top;
    for (const TdxGridRowDrawInfo& row : info.RowsInfo) {
      if (row.Node == node) return RECT{info.CellsRect.left, top, info.CellsRect.right, top + row.RowHeight};
      top += row.RowHeight;
    }
    return RECT{};
  }
  // The focused row is painted, and wholly inside the cells.
  bool FocusedRowWhollyShown() {
    const RECT row = PaintedRow(Tree->FocusedNode());
    const RECT cells = DrawInfo().CellsRect;
    return row.bottom > row.top && row.top >= cells.top && row.bottom <= cells.bottom;
  }
  // The user's key to the window with the focus; the list takes it, as a click would, when
  // nothing of its form has it, and the form is made the active one first.
  void Key(WORD key) {
    HWND focus = GetFocus();
    if (!focus || GetAncestor(focus, GA_ROOT) != Form->Handle()) focus = Tree->Handle();
    if (focus != GetFocus() || GetForegroundWindow() != Form->Handle()) {
      ASSERT_TRUE(testsupport::TakeKeyboard(focus));
    }
    testsupport::PressKey(key);
  }
  // The user's click at the list's client point, one of its own.
  void Click(POINT p) {
    testsupport::MoveMouseTo(Tree->ClientToScreen(p));
    testsupport::WaitOutDoubleClick();
    testsupport::Click();
  }
};

TEST(TreeListCellsArea, DownKeysAndMakeNodeVisibleKeepTheFocusedRowWhollyInView) {
  for (TExtra extra : {TExtra::None, TExtra::Footer, TExtra::NewItemRow}) {
    SCOPED_TRACE(ExtraName(extra));
    TCellsForm f(extra);
    f.Tree->SetFocusedNode(f.Nodes[0]);
    int cut = 0, first = -1;
    for (int press = 1; press < 30; ++press) {
      f.Key(VK_DOWN);
      if (!f.FocusedRowWhollyShown()) {
        ++cut;
        if (first < 0) first = press;
      }
    }
    EXPECT_EQ(f.Nodes[29], f.Tree->FocusedNode());
    EXPECT_EQ(0, cut) << "first cut after press " << first;
    f.Tree->SetTopIndex(0);
    f.Tree->SetFocusedNode(f.Nodes[20]);
    f.Tree->MakeNodeVisible(f.Nodes[20]);
    EXPECT_TRUE(f.FocusedRowWhollyShown()) << "top index " << f.Tree->TopIndex();
  }
}

TEST(TreeListCellsArea, TheRowGeometryTheEditorAndARepaintFallOnThePaintedRow) {
  testsupport::TUserHand hand;
  for (TExtra extra : {TExtra::None, TExtra::NewItemRow}) {
    SCOPED_TRACE(ExtraName(extra));
    TCellsForm f(extra);
    TdxTreeListNode* node = f.Nodes[2];
    const RECT painted = f.PaintedRow(node);
    ASSERT_LT(painted.top, painted.bottom);
    RECT row;
    f.Tree->GetNodeRowRect(node, row);
    EXPECT_EQ(painted.top, row.top);
    EXPECT_EQ(painted.bottom, row.bottom);
    const RECT cell = f.Tree->CellRect(node, 0);
    EXPECT_EQ(painted.top, cell.top);
    const POINT middle{50, (painted.top + painted.bottom) / 2};
    EXPECT_EQ(node, f.Tree->GetHitInfo(middle).Node);
    // A click on the painted row and F2 open the editor over it.
    f.Click(middle);
    ASSERT_EQ(node, f.Tree->FocusedNode());
    f.Key(VK_F2);
    TdxInplaceEdit* editor = f.Tree->InplaceEditor();
    ASSERT_NE(nullptr, editor);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return editor->HandleAllocated() && IsWindowVisible(editor->Handle()); }));
    RECT placed{};
    GetWindowRect(editor->Handle(), &placed);
    MapWindowPoints(nullptr, f.Tree->Handle(), reinterpret_cast<POINT*>(&placed), 2);
    // The editor's frame reaches two pixels past its cell.
    EXPECT_GE(placed.top, painted.top - 2) << "the editor sits on its painted row";
    EXPECT_LE(placed.top, painted.top);
    EXPECT_GE(placed.bottom, painted.bottom - 1);
    f.Key(VK_ESCAPE);
    // A changed text invalidates the row where it is painted.
    UpdateWindow(f.Tree->Handle());
    TdxTreeListNode* changed = f.Nodes[3];
    const RECT target = f.PaintedRow(changed);
    changed->SetString(0, L"CHANGED TEXT");
    HRGN update = CreateRectRgn(0, 0, 0, 0);
    GetUpdateRgn(f.Tree->Handle(), update, FALSE);
    EXPECT_TRUE(RectInRegion(update, &target)) << "update region over the painted row";
    DeleteObject(update);
  }
}

// The client pixels of the list as the screen shows them.
std::vector<COLORREF> ScreenOf(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  std::vector<COLORREF> pixels;
  HDC dc = GetDC(window);
  for (int y = 0; y < client.bottom; ++y)
    for (int x = 0; x < client.right; ++x) pixels.push_back(GetPixel(dc, x, y));
  ReleaseDC(window, dc);
  return pixels;
}

int Differing(const std::vector<COLORREF>& a, const std::vector<COLORREF>& b) {
  int count = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) count += a[i] != b[i];
  return count;
}

TEST(TreeListScreen, AScrolledOrChangedRowLeavesTheScreenAsAFullRepaintWould) {
  TVK_REQUIRE_SCREEN();
  struct Case {
    TExtra Extra;
    const char* Step;
    std::function<void(TCellsForm&)> Run;
  } cases[] = {
      {TExtra::Footer, "a line scrolled by the arrow",
       [](TCellsForm& f) { SendMessageW(f.Tree->Handle(), WM_VSCROLL, SB_LINEDOWN, 0); }},
      {TExtra::NewItemRow, "a changed text", [](TCellsForm& f) { f.Nodes[3]->SetString(0, L"CHANGED TEXT"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(ExtraName(c.Extra)) + ", " + c.Step);
    TCellsForm f(c.Extra);
    const HWND tree = f.Tree->Handle();
    c.Run(f);
    UpdateWindow(tree);
    const std::vector<COLORREF> after = ScreenOf(tree);
    InvalidateRect(tree, nullptr, TRUE);
    UpdateWindow(tree);
    EXPECT_EQ(0, Differing(after, ScreenOf(tree))) << "pixels differing from a full repaint";
  }
}

}  // namespace
}  // namespace treelist_test
