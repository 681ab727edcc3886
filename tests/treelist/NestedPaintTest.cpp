// A program's custom-draw handler that paints the list again inside the
// list's own paint: into a picture of its own, or through the window.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "Forms.h"
#include "TreeListPublished.h"
#include "TreeListWindow.h"

namespace treelist_test {
namespace {

using namespace tvk;

// A shown list of two bands of two columns; the list's, the bands' and the
// headers' fonts each have a colour of their own, and column 1 a font of its
// own, so every cell that sets the canvas font aside and puts it back shows
// whether it put back its own.
struct TNestingForm {
  std::unique_ptr<TForm> Form{CreateComponent<TForm>(nullptr, kCreateNew)};
  TdxTreeList* Tree = CreateComponent<TdxTreeList>(Form.get());
  std::function<void()> Nest;  // run by the first handler call of a paint

  TNestingForm() {
    Form->SetBounds(0, 0, 500, 400);
    Tree->SetParent(Form.get());
    Tree->SetBounds(0, 0, 360, 200);
    Tree->SetShowBands(true);
    Tree->Bands().Add();
    for (int i = 0; i < 4; ++i) {
      TdxTreeListColumn* column = Tree->CreateColumnEx(ComponentClassOf<TdxTreeListColumn>(), Form.get());
      column->SetWidth(80);
      column->SetCaption(L"Head" + std::to_wstring(i));
      column->SetBandIndex(i / 2);
    }
    Tree->Bands().GetItem(0)->SetCaption(L"Left band");
    Tree->Bands().GetItem(1)->SetCaption(L"Right band");
    TFont font;
    font.Assign(Tree->Font());
    font.SetColor(TColor(0x0000C0));
    Tree->SetBandFont(font);
    font.SetColor(TColor(0xC00000));
    Tree->SetHeaderFont(font);
    font.SetColor(TColor(0x00A000));
    Tree->Columns(1)->SetFont(font);
    for (int i = 0; i < 5; ++i) {
      TdxTreeListNode* node = Tree->Add();
      for (int c = 0; c < 4; ++c) node->SetString(c, L"r" + std::to_wstring(i) + L"c" + std::to_wstring(c));
    }
    Form->Show();
    Tree->Update();
  }
  // The list's paint as a 32-bit picture of its client area.
  std::unique_ptr<TBitmap> Paint() {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(TPixelFormat::pf32bit);
    const RECT client = Tree->ClientRect();
    bitmap->SetSize(client.right, client.bottom);
    TdxGridDrawInfo info;
    Tree->CalcDrawInfo(info);
    Tree->PaintArea(info, bitmap->Canvas());
    return bitmap;
  }
};

int DifferingPixels(TBitmap& a, TBitmap& b) {
  int count = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) count += PixelAt(a, x, y) != PixelAt(b, x, y);
  return count;
}

TEST(TreeListNestedPaint, AHandlerPaintingTheListInsideItsPaintLeavesTheOuterPaintAsWithout) {
  struct Case {
    const char* Name;
    bool Band;    // OnCustomDrawBand, else OnCustomDrawColumnHeader
    bool Window;  // the window repaints at once, else PaintArea into a picture
  };
  const Case cases[] = {
      {"header handler, a picture", false, false},
      {"band handler, a picture", true, false},
      {"header handler, the window", false, true},
      {"band handler, the window", true, true},
  };
  TNestingForm f;
  int calls = 0;
  bool nest = false;
  std::unique_ptr<TBitmap> inner;
  std::function<void()> nested;
  auto handler = [&] {
    if (calls++ != 0 || !nest) return;
    nested();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.Band)
      f.Tree->OnCustomDrawBand = [&](TObject*, TdxTreeListBand*, TCanvas&, RECT, WideString&, TColor&, TFont&,
                                     TAlignment&, bool&) { handler(); };
    else
      f.Tree->OnCustomDrawColumnHeader = [&](TObject*, TCanvas&, RECT, TdxTreeListColumn*, WideString&, TColor&,
                                             TFont&, TAlignment&, TdxTreeListColumnSort&, bool&) { handler(); };
    nested = [&] {
      if (c.Window) {
        f.Tree->Invalidate();
        f.Tree->Update();
      } else {
        inner = f.Paint();
      }
    };
    calls = 0;
    nest = false;
    const std::unique_ptr<TBitmap> plain = f.Paint();
    const int plainCalls = calls;
    calls = 0;
    nest = true;
    inner.reset();
    const std::unique_ptr<TBitmap> outer = f.Paint();
    EXPECT_EQ(2 * plainCalls, calls) << "every band or header asked once in each paint";
    EXPECT_EQ(0, DifferingPixels(*plain, *outer)) << "the outer paint painted what it paints alone";
    if (!c.Window) {
      ASSERT_TRUE(inner);
      EXPECT_EQ(0, DifferingPixels(*plain, *inner)) << "and so did the nested one";
    }
    EXPECT_EQ(nullptr, f.Tree->DrawBitmap()) << "no scratch bitmap outside a paint";
    f.Tree->OnCustomDrawBand = nullptr;
    f.Tree->OnCustomDrawColumnHeader = nullptr;
  }
}

}  // namespace
}  // namespace treelist_test
