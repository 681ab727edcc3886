// A selected picture cell's shading, painted through the tree list's window
// wherever its column starts.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Forms.h"
#include "TreeListPublished.h"
#include "dxTLClms.h"
#include "support/RedPicture.h"

namespace treelist_test {
namespace {

using namespace tvk;

// Half the pixels of the shaded picture cell take the selection colour and
// the rest keep the picture: none turns black, at an even or an odd column start.
TEST(GraphicCellSelection, TheShadingOfASelectedPictureCellNeverTurnsBlack) {
  for (int textWidth : {100, 101}) {
    SCOPED_TRACE(testing::Message() << "text column " << textWidth << " wide");
    std::unique_ptr<TForm> form{CreateComponent<TForm>(nullptr, kCreateNew)};
    form->SetBounds(0, 0, 400, 300);
    auto* tree = CreateComponent<TdxTreeList>(form.get());
    tree->SetParent(form.get());
    tree->SetBounds(0, 0, 320, 200);
    tree->CreateColumnEx(ComponentClassOf<TdxTreeListColumn>(), form.get())->SetWidth(textWidth);
    auto* graphic = static_cast<TdxTreeListGraphicColumn*>(
        tree->CreateColumnEx(ComponentClassOf<TdxTreeListGraphicColumn>(), form.get()));
    graphic->SetWidth(100);
    TdxTreeListNode* node = tree->Add();
    node->SetString(1, testsupport::RedPictureText());
    tree->Add();
    tree->SetHideSelection(false);
    form->Show();
    tree->SetFocusedNode(node);
    node->SetSelected(true);
    ASSERT_TRUE(graphic->ShadowSelection());
    const RECT client = tree->ClientRect();
    TBitmap picture;
    picture.SetPixelFormat(TPixelFormat::pf32bit);
    picture.SetSize(client.right, client.bottom);
    SendMessageW(tree->Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(picture.Canvas().Handle()), PRF_CLIENT);
    RECT cell = tree->CellRect(node, 1);
    InflateRect(&cell, -1, -1);
    int black = 0, red = 0;
    for (int y = cell.top; y < cell.bottom; ++y)
      for (int x = cell.left; x < cell.right; ++x) {
        const COLORREF pixel = GetPixel(picture.Canvas().Handle(), x, y);
        black += pixel == RGB(0, 0, 0);
        red += pixel == RGB(255, 0, 0);
      }
    EXPECT_EQ(0, black) << "cell starts at x " << cell.left - 1;
    EXPECT_GT(red, 0);
  }
}

}  // namespace
}  // namespace treelist_test
