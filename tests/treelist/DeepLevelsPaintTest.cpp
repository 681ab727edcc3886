// The tree column of rows many levels deep: level cells far right of it stay
// out of it, and the painter asks about the levels whose cells show there,
// not about every level of every row.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "Forms.h"
#include "TreeListPublished.h"
#include "TreeListWindow.h"

namespace treelist_test {
namespace {

using namespace tvk;

// A shown list of one column holding a chain of Levels nodes, expanded, its
// deepest node focused and scrolled into view, in the Outlook style whose
// level cells take the program's level colours.
struct TLevelChain {
  std::unique_ptr<TForm> Form{CreateComponent<TForm>(nullptr, kCreateNew)};
  TdxTreeList* Tree = CreateComponent<TdxTreeList>(Form.get());
  TdxTreeListNode* Deepest = nullptr;
  TdxGridDrawInfo Info;

  explicit TLevelChain(int levels) {
    Form->SetBounds(0, 0, 400, 300);
    Tree->CreateColumnEx(ComponentClassOf<TdxTreeListColumn>(), Form.get())->SetCaption(L"Level");
    Tree->SetParent(Form.get());
    Tree->SetBounds(0, 0, 300, 200);
    Tree->SetPaintStyle(psOutlook);
    WithinUpdate(Tree, [&] {
      for (int i = 0; i < levels; ++i) {
        Deepest = Deepest ? Deepest->AddChild() : Tree->Add();
        Deepest->SetString(0, std::to_wstring(i));
      }
    });
    Form->Show();
    Tree->FullExpand();
    Tree->SetFocusedNode(Deepest);
    Tree->MakeNodeVisible(Deepest);
  }
  // The list's paint as a 32-bit picture of its client area on magenta.
  std::unique_ptr<TBitmap> Paint() {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(TPixelFormat::pf32bit);
    const RECT client = Tree->ClientRect();
    bitmap->SetSize(client.right, client.bottom);
    bitmap->Canvas().Brush().SetColor(TColor(0xFF00FF));
    bitmap->Canvas().FillRect(client);
    Info = TdxGridDrawInfo();
    Tree->CalcDrawInfo(Info);
    Tree->PaintArea(Info, bitmap->Canvas());
    return bitmap;
  }
};

TEST(TreeListDeepLevelsPaint, ALevelCellFarRightOfTheTreeColumnPaintsNothingInIt) {
  // At the largest indent, level 4096's cell starts 2^32 pixels right of level 0's.
  TLevelChain chain(4098);
  chain.Tree->SetShowGrid(false);
  chain.Tree->SetIndent(kMaxSize);
  chain.Tree->Columns(0)->SetWidth(kMaxSize);
  const COLORREF nearColour = RGB(0, 0xFF, 0), farColour = RGB(0xFF, 0, 0);
  chain.Tree->OnGetLevelColor = [&](TObject*, int level, TColor& color) {
    if (level == 0) color = TColor(nearColour);
    if (level == 4096) color = TColor(farColour);
  };
  const std::unique_ptr<TBitmap> picture = chain.Paint();
  ASSERT_GE(chain.Info.RowCount(), 3);
  ASSERT_GE(chain.Deepest->Level(), 4096);
  const RECT all{0, 0, picture->Width(), picture->Height()};
  EXPECT_GT(PixelsOfColour(*picture, all, nearColour), 0) << "level 0's cell fills the tree column";
  EXPECT_EQ(0, PixelsOfColour(*picture, all, farColour)) << "level 4096's cell lies far right of what shows";
}

TEST(TreeListDeepLevelsPaint, TheLevelColourIsAskedForTheLevelCellsThatShowNotForEveryLevel) {
  TLevelChain chain(20000);
  const COLORREF third = RGB(0x20, 0x90, 0x40);
  std::int64_t asked = 0;
  chain.Tree->OnGetLevelColor = [&](TObject*, int level, TColor& color) {
    ++asked;
    if (level == 3) color = TColor(third);
  };
  const std::unique_ptr<TBitmap> picture = chain.Paint();
  const int rows = chain.Info.RowCount();
  ASSERT_GE(rows, 5);
  const RECT& cells = chain.Info.CellsRect;
  const int indent = chain.Tree->Indent();
  // Level cells meeting the tree column, and a few more asks a row: its image
  // slot, the column right of its last level cell and its cells' colours.
  const std::int64_t showing = chain.Info.IndentLimit / indent + 2;
  EXPECT_LE(asked, rows * (showing + 4));
  // What shows is painted as before: level 3's cell of every row in its colour.
  int y = cells.top;
  for (int r = 0; r < rows; ++r) {
    EXPECT_EQ(third, PixelAt(*picture, cells.left + 3 * indent + indent / 2, y + 2)) << "row " << r;
    y += chain.Info.RowsInfo[std::size_t(r)].RowHeight;
  }
}

}  // namespace
}  // namespace treelist_test
