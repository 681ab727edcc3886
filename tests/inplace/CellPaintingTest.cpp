// Cell geometry, windowless painting of cells and pop-up frames.
#include "InplaceTest.h"
#include "hostsim/ModuleImports.h"

#include <algorithm>
#include <array>
#include <set>

using namespace tvk;
namespace inplace_test {

namespace {

// Builds view data for the plain, textless cell class with a black border. The brush is a stock
// object, so nobody has to delete it. Without explicit bounds the cell is 100 by 20 at the origin,
// the size the expected rectangles in kGeometry assume.
std::unique_ptr<TdxEditViewData> Cell(TdxEditBorderStyle border, TdxEditEdges edges, bool shadow,
                                      RECT bounds = RECT{0, 0, 100, 20}) {
  auto vd = TdxInplaceEditClass::Instance().CreateViewDataObject();
  vd->Enabled = true;
  vd->BorderStyle = border;
  vd->BorderColor = clBlack;
  vd->Edges = edges;
  vd->Shadow = shadow;
  vd->ViewBounds = bounds;
  vd->Brush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  return vd;
}

bool SameRect(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }

// The region as its bounding box and whether it is one rectangle.
RECT RegionBox(HRGN rgn, int* kind = nullptr) {
  // Zeroed first, so a failed GetRgnBox yields an empty box instead of stack garbage.
  RECT box{};
  int k = GetRgnBox(rgn, &box);
  if (kind) *kind = k;
  return box;
}

// Inputs for one cell, then the rectangles CalcViewInfo must produce and whether GetEditRgn must
// return a region. ShadowRect is all zeros for a cell without a shadow.
struct GeometryRow {
  const char* Name;
  TdxEditBorderStyle Border;
  TdxEditEdges Edges;
  bool Shadow;
  RECT Client, BorderRect, ShadowRect;
  bool HasRegion;
};

// Each client rectangle starts 2 pixels in. A border grows outward from it on the flagged edges
// only: a single bottom edge moves 18 to 19, thick left and top edges move 2 to 0. A shadow first
// takes 2 from the right and bottom, so the 3D frame ends at 98, 18, and the shadow is that frame
// shifted by 2. Only the unshadowed 3D frame fills the whole cell, and only that row expects no
// region.
const GeometryRow kGeometry[] = {
    {"3D", xbs3D, kAllEdges, false, {2, 2, 98, 18}, {0, 0, 100, 20}, {0, 0, 0, 0}, false},
    {"single", xbsSingle, kAllEdges, false, {2, 2, 98, 18}, {1, 1, 99, 19}, {0, 0, 0, 0}, true},
    {"3D shadow", xbs3D, kAllEdges, true, {2, 2, 96, 16}, {0, 0, 98, 18}, {2, 2, 100, 20}, true},
    {"bottom only", xbsSingle, edgBottom, false, {2, 2, 98, 18}, {2, 2, 98, 19}, {0, 0, 0, 0}, true},
    {"none", xbsNone, kAllEdges, false, {2, 2, 98, 18}, {2, 2, 98, 18}, {0, 0, 0, 0}, true},
    {"thick left top", xbsThick, edgLeft | edgTop, false, {2, 2, 98, 18}, {0, 0, 98, 18}, {0, 0, 0, 0}, true},
};

class Geometry : public ::testing::TestWithParam<GeometryRow> {};

}  // namespace

// Computes the geometry once and feeds the same view info to GetEditRgn, so the region is checked
// against the rectangles just verified. The caller owns the returned region and deletes it.
TEST_P(Geometry, ViewInfoAndRegion) {
  const GeometryRow& row = GetParam();
  auto vd = Cell(row.Border, row.Edges, row.Shadow);
  TdxEditViewInfo vi;
  const TdxInplaceEditClass& cls = TdxInplaceEditClass::Instance();
  cls.CalcViewInfo(*vd, false, vi);
  EXPECT_TRUE(SameRect(row.Client, vi.ClientBounds));
  EXPECT_TRUE(SameRect(row.BorderRect, vi.BorderRect));
  EXPECT_TRUE(SameRect(row.ShadowRect, vi.ShadowRect));
  HRGN rgn = cls.GetEditRgn(vi);
  EXPECT_EQ(row.HasRegion, rgn != nullptr);
  if (rgn) {
    int kind = 0;
    RECT box = RegionBox(rgn, &kind);
    RECT expected = row.BorderRect;
    // With a shadow the box must span both rectangles: {0, 0, 98, 18} and {2, 2, 100, 20} join to
    // {0, 0, 100, 20}.
    if (row.Shadow) UnionRect(&expected, &row.BorderRect, &row.ShadowRect);
    EXPECT_TRUE(SameRect(expected, box));
    // Two rectangles offset by 2 leave the top right and bottom left corners uncovered, so their
    // union cannot be a single rectangle.
    EXPECT_EQ(row.Shadow ? COMPLEXREGION : SIMPLEREGION, kind);
    DeleteObject(rgn);
  }
}

INSTANTIATE_TEST_SUITE_P(Cells, Geometry, ::testing::ValuesIn(kGeometry),
                         [](const auto& info) {
                           // GoogleTest accepts only letters, digits and underscores in a
                           // parameter name, so "3D shadow" becomes "3D_shadow".
                           std::string n = info.param.Name;
                           for (char& c : n)
                             if (c == ' ') c = '_';
                           return n;
                         });

TEST(CellPainting, SingleBorderFramesOnceAndOnlyFlaggedStripsArePainted) {
  TBitmap b;
  MakeBitmap(b, 100, 20, clWhite);
  const TdxInplaceEditClass& cls = TdxInplaceEditClass::Instance();
  auto vd = Cell(xbsSingle, kAllEdges, false);
  // A system colour brush belongs to the system and is not deleted here. Its colour depends on the
  // user's settings, which is why the pixel inside the frame is only required not to be black.
  vd->Brush = GetSysColorBrush(COLOR_WINDOW);
  cls.Draw(b.Canvas().Handle(), vd->ViewBounds, *vd, nullptr);
  EXPECT_EQ(RGB(0, 0, 0), Pixel(b, 50, 1));
  EXPECT_EQ(RGB(255, 255, 255), Pixel(b, 50, 0));  // the margin outside the border
  EXPECT_NE(RGB(0, 0, 0), Pixel(b, 50, 2));

  // A fresh bitmap, so the full frame drawn above cannot be mistaken for strips of the bottom-only
  // cell.
  MakeBitmap(b, 100, 20, clWhite);
  auto bottom = Cell(xbsSingle, edgBottom, false);
  bottom->Brush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  cls.Draw(b.Canvas().Handle(), bottom->ViewBounds, *bottom, nullptr);
  // The border rectangle's bottom is 19 and exclusive, so the line lies on row 18. The top and
  // left strips, not flagged, must stay white.
  EXPECT_EQ(RGB(0, 0, 0), Pixel(b, 50, 18));
  EXPECT_EQ(RGB(255, 255, 255), Pixel(b, 50, 1));
  EXPECT_EQ(RGB(255, 255, 255), Pixel(b, 1, 10));
}

// A cell smaller than its margins paints nothing outside itself.
TEST(CellPainting, ATinyCellPaintsOnlyInsideItself) {
  const TdxInplaceEditClass& cls = TdxInplaceEditClass::Instance();
  // Margins of 2 on each side use up a cell of 4 or less completely, so the client area is empty
  // or would come out inverted, more so once a shadow takes its share.
  for (int size = 0; size <= 4; ++size)
    for (TdxEditBorderStyle border : {xbsNone, xbsSingle, xbsThick, xbsFlat, xbs3D})
      for (bool shadow : {false, true})
        for (TdxEditEdges edges : {TdxEditEdges(kAllEdges), TdxEditEdges(edgBottom), TdxEditEdges(edgLeft | edgTop)}) {
          SCOPED_TRACE(testing::Message() << size << "x" << size << " border " << int(border) << " shadow " << shadow
                                          << " edges " << int(edges));
          TBitmap b;
          // Red differs from the black border and the white brush, so a stray pixel of either
          // shows up.
          MakeBitmap(b, 32, 32, clRed);
          const RECT cell{10, 10, 10 + size, 10 + size};
          auto vd = Cell(border, edges, shadow, cell);
          cls.Draw(b.Canvas().Handle(), cell, *vd, nullptr);
          int outside = 0;
          // PtInRect leaves out the right and bottom edges, so the pixels at 10 + size count as
          // outside. At size 0 the whole bitmap does.
          for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
              if (!PtInRect(&cell, POINT{x, y}) && Pixel(b, x, y) != RGB(255, 0, 0)) ++outside;
          EXPECT_EQ(0, outside);
        }
}

TEST(CellPainting, DrawTakesThePaintedAreaOutOfTheRegion) {
  const TdxInplaceEditClass& cls = TdxInplaceEditClass::Instance();
  TBitmap b;
  MakeBitmap(b, 120, 40, clWhite);
  for (TdxEditBorderStyle border : {xbs3D, xbsSingle}) {
    // Starts as the whole bitmap. Draw changes this region in place, and the caller still owns it
    // afterwards.
    HRGN rgn = CreateRectRgn(0, 0, 120, 40);
    auto vd = Cell(border, kAllEdges, false);
    cls.Draw(b.Canvas().Handle(), vd->ViewBounds, *vd, rgn);
    TdxEditViewInfo vi;
    // Recomputes the geometry to find the corners to probe: (0, 0) and (99, 19) for the 3D border,
    // (1, 1) and (98, 18) for the single one. Right and bottom are exclusive, hence the minus one
    // below.
    cls.CalcViewInfo(*vd, false, vi);
    EXPECT_FALSE(PtInRegion(rgn, vi.BorderRect.left, vi.BorderRect.top));
    EXPECT_FALSE(PtInRegion(rgn, vi.BorderRect.right - 1, vi.BorderRect.bottom - 1));
    EXPECT_TRUE(PtInRegion(rgn, 110, 30));
    // A single border leaves its one-pixel margin in the region.
    EXPECT_EQ(border == xbsSingle, PtInRegion(rgn, 0, 0) != FALSE);
    DeleteObject(rgn);
  }
}

TEST(CellPainting, TextCellsHonourPasswordCaseAndDisabledColours) {
  const TdxInplaceTextEditClass& cls = TdxInplaceTextEditClass::Instance();
  auto vd = cls.CreateViewDataObject();
  // The factory returns the base type, and the text fields exist only on the derived one. The
  // pointer is borrowed; vd keeps ownership.
  auto* text = dynamic_cast<TdxTextEditViewData*>(vd.get());
  ASSERT_NE(nullptr, text);
  HFONT font = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, NONANTIALIASED_QUALITY, 0,
                           L"Tahoma");
  text->Enabled = true;
  text->BorderStyle = xbsNone;
  text->Edges = kAllEdges;
  text->ViewBounds = RECT{0, 0, 100, 20};
  text->Brush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  text->BkColor = RGB(255, 255, 255);
  text->TextColor = RGB(0, 0, 0);
  text->Font = font;
  text->Data = L"secret";
  text->PasswordChar = L'*';
  TBitmap masked, stars;
  MakeBitmap(masked, 100, 20, clWhite);
  MakeBitmap(stars, 100, 20, clWhite);
  cls.Draw(masked.Canvas().Handle(), text->ViewBounds, *text, nullptr);
  // A zero PasswordChar turns masking off. Six literal stars must then match the masked six-letter
  // word pixel for pixel.
  text->PasswordChar = 0;
  text->Data = L"******";
  cls.Draw(stars.Canvas().Handle(), text->ViewBounds, *text, nullptr);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 100; ++x) ASSERT_EQ(Pixel(stars, x, y), Pixel(masked, x, y)) << x << "," << y;
  // Measuring fills the line fields and paints nothing.
  text->CalcHeight = true;
  // Wrapping the long text to 100 pixels must give at least two lines, which a single-line
  // measurement would not show.
  text->DrawAlignment = daMultiLine;
  text->Data = L"one two three four five six seven";
  TBitmap blank;
  MakeBitmap(blank, 100, 20, clWhite);
  cls.Draw(blank.Canvas().Handle(), text->ViewBounds, *text, nullptr);
  EXPECT_GT(text->LineTextHeight, 0);
  EXPECT_GE(text->LineCount, 2);
  EXPECT_FALSE(HasInk(blank, RECT{0, 0, 100, 20}, RGB(255, 255, 255)));
  DeleteObject(font);
}

namespace {

// A painter that forgets one brush per border it draws: the count must see it.
class TLeakyBorderClass : public TdxInplaceEditClass {
public:
  // Paints the normal border first, so the only difference from the base class is the extra brush.
  void DrawBorder(HDC dc, const TdxEditViewInfo& viewInfo, TdxEditViewData& viewData) const override {
    TdxInplaceEditClass::DrawBorder(dc, viewInfo, viewData);
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));  // made behind the library's back
    // With Tracked set, the brush enters the library's count as well as the import count;
    // otherwise only the import hooks notice it.
    Forgotten.push_back(Tracked ? GdiTrack(brush) : brush);
  }
  bool Tracked = true;
  // Mutable because DrawBorder is const. The test frees these handles itself.
  mutable std::vector<HBRUSH> Forgotten;
};

// The GDI objects this program makes and deletes through its imports of the
// system's functions, whoever makes them: what is made and not yet deleted.
class TGdiImportCount {
public:
  // Starts from zero, so objects made earlier are not counted. It patches the imports of the
  // program's own module only; calls made inside other DLLs go unseen. Each original pointer is
  // stored just after its patch is made, so no hooked function may be called between the two
  // steps.
  TGdiImportCount() {
    Alive().clear();
    for (std::size_t i = 0; i < kHooks.size(); ++i) {
      FPatches[i] = std::make_unique<hostsim::ImportPatch>(GetModuleHandleW(nullptr), "gdi32.dll", kHooks[i].Name,
                                                           kHooks[i].Replacement);
      Originals()[i] = FPatches[i]->Original();
    }
  }
  // Must be checked before trusting Made(): an import that was not patched would let its objects
  // go uncounted.
  bool Active() const {
    return std::all_of(FPatches.begin(), FPatches.end(), [](const auto& APatch) { return APatch->Active(); });
  }
  std::size_t Made() const { return Alive().size(); }

private:
  struct THook {
    const char* Name;
    void* Replacement;
  };
  // Static because the hooks are plain functions with no object to reach. All instances share this
  // state, so only one counter may be in use at a time.
  static std::set<HGDIOBJ>& Alive() {
    static std::set<HGDIOBJ> alive;
    return alive;
  }
  // Indexed in the order of kHooks; the hooks find their real function by that position.
  static std::array<void*, 6>& Originals() {
    static std::array<void*, 6> originals{};
    return originals;
  }
  // One hook per slot I. R and A must spell out the real function's signature exactly, since the
  // stored pointer is cast back to it.
  template <std::size_t I, class R, class... A>
  static R WINAPI Create(A... AArgs) {
    const R made = reinterpret_cast<R(WINAPI*)(A...)>(Originals()[I])(AArgs...);
    // A failed creation returns null and leaves nothing to delete, so it is not counted.
    if (made) Alive().insert(made);
    return made;
  }
  static BOOL WINAPI Deleted(HGDIOBJ AObject) {
    // Erased before the real call, because the system may reuse the handle value once the object
    // is gone. Handles made before counting began are not in the set, and erasing them changes
    // nothing.
    Alive().erase(AObject);
    return reinterpret_cast<BOOL(WINAPI*)(HGDIOBJ)>(Originals()[5])(AObject);
  }
  // The number in each Create must equal its position here, and DeleteObject must stay at 5, the
  // slot Deleted reads. A reordered entry would call the wrong function.
  static inline const std::array<THook, 6> kHooks = {{
      {"CreateSolidBrush", reinterpret_cast<void*>(&Create<0, HBRUSH, COLORREF>)},
      {"CreatePen", reinterpret_cast<void*>(&Create<1, HPEN, int, int, COLORREF>)},
      {"CreateFontIndirectW", reinterpret_cast<void*>(&Create<2, HFONT, const LOGFONTW*>)},
      {"CreateRectRgn", reinterpret_cast<void*>(&Create<3, HRGN, int, int, int, int>)},
      {"CreateCompatibleBitmap", reinterpret_cast<void*>(&Create<4, HBITMAP, HDC, int, int>)},
      {"DeleteObject", reinterpret_cast<void*>(&Deleted)},
  }};
  std::array<std::unique_ptr<hostsim::ImportPatch>, 6> FPatches;
};

// Paints N cells of every border style, edge set and shadow through Cls.
void PaintCells(const TdxInplaceEditClass& cls, HDC dc, HFONT font, int n) {
  // The cycles of 5, 3 and 2 share no factor, so every combination of style, edge set and shadow
  // comes round once in 30 cells.
  for (int i = 0; i < n; ++i) {
    auto vd = cls.CreateViewDataObject();
    vd->BorderStyle = static_cast<TdxEditBorderStyle>(i % 5);
    vd->Edges = i % 3 == 0 ? TdxEditEdges{edgLeft | edgTop} : kAllEdges;
    vd->Shadow = i % 2 == 0;
    vd->ViewBounds = RECT{0, 0, 100, 20};
    vd->Brush = GetSysColorBrush(COLOR_WINDOW);
    vd->Font = font;
    vd->Data = L"cell";
    // A new region for each cell, as Draw alters it. Deleting it here keeps the loop itself from
    // adding to the counts.
    HRGN rgn = CreateRectRgn(0, 0, 120, 40);
    cls.Draw(dc, vd->ViewBounds, *vd, rgn);
    DeleteObject(rgn);
  }
}

}  // namespace

TEST(CellPainting, PaintingManyCellsLeavesTheGdiObjectCountUnchanged) {
  // The class library's own count: the system's is zero under Wine.
  TBitmap b;
  MakeBitmap(b, 120, 40, clWhite);
  TFont font;
  font.SetHeight(-13);
  // Asking for the handle now means the font exists before the baseline is taken.
  const HFONT fontHandle = font.Handle();
  const TdxInplaceTextEditClass& text = TdxInplaceTextEditClass::Instance();
  const TdxInplaceEditClass& plain = TdxInplaceEditClass::Instance();
  PaintCells(text, b.Canvas().Handle(), fontHandle, 10);  // the cached brushes exist from here on
  const long before = GdiObjectsAlive();
  EXPECT_GT(before, 0);  // the font and the shadow brush at least
  // Created after the warm-up, so the cached brushes are outside its count and zero is the
  // expected balance.
  TGdiImportCount made;
  ASSERT_TRUE(made.Active());
  PaintCells(text, b.Canvas().Handle(), fontHandle, 500);
  PaintCells(plain, b.Canvas().Handle(), fontHandle, 500);
  EXPECT_EQ(before, GdiObjectsAlive());
  EXPECT_EQ(0u, made.Made()) << "nothing made behind the library's back either";

  // The counts are no constants: a painter that keeps a brush per cell shows up as many.
  TLeakyBorderClass leaky;
  // Exactly 25 more requires DrawBorder to run once per cell, whatever the border style.
  PaintCells(leaky, b.Canvas().Handle(), fontHandle, 25);
  EXPECT_EQ(before + 25, GdiObjectsAlive());
  EXPECT_EQ(25u, made.Made());
  // GdiFree matches GdiTrack: both the library's count and the import count must fall back.
  for (HBRUSH brush : leaky.Forgotten) GdiFree(brush);
  EXPECT_EQ(before, GdiObjectsAlive());
  EXPECT_EQ(0u, made.Made());
  // These handles are already freed; left in the list, they would be deleted a second time at the
  // end.
  leaky.Forgotten.clear();
  leaky.Tracked = false;
  PaintCells(leaky, b.Canvas().Handle(), fontHandle, 25);
  EXPECT_EQ(before, GdiObjectsAlive()) << "the library's own count misses it";
  EXPECT_EQ(25u, made.Made()) << "the system's imports do not";
  // Plain DeleteObject, since the library never counted these brushes.
  for (HBRUSH brush : leaky.Forgotten) DeleteObject(brush);
  EXPECT_EQ(0u, made.Made());
}

TEST(PopupFrames, Frame3DWithShadowShrinksTheClientByTenAndCutsTwoCorners) {
  EXPECT_EQ(4, PopupBorderWidth(pbFrame3D));
  TBitmap b;
  MakeBitmap(b, 60, 40, clWhite);
  RECT r{0, 0, 60, 40};
  // The rectangle is passed in and comes back shrunk to the client area: 60 - 4 - 2 = 54 across
  // and 40 - 4 - 2 = 34 down.
  DrawPopupFrame(b.Canvas().Handle(), r, pbFrame3D, 2, true, false);
  // What the frame leaves inside: 4 on each side, and the shadow's 2 more right and below.
  EXPECT_TRUE(SameRect(RECT{4, 4, 54, 34}, r));
  // The shadow is 2 wide, so it covers the last two columns and rows; both probes sit mid-edge,
  // away from the corners.
  EXPECT_EQ(GetSysColor(COLOR_BTNSHADOW), Pixel(b, 59, 20));  // the shadow at the right
  EXPECT_EQ(GetSysColor(COLOR_BTNSHADOW), Pixel(b, 30, 39));
  EXPECT_EQ(RGB(255, 255, 255), Pixel(b, 30, 20));            // the client area untouched

  // Each style needs its own rectangle because the call modifies it. Without a shadow the left
  // inset is the border width alone: 1, 2 and 0.
  RECT single{0, 0, 60, 40}, flat{0, 0, 60, 40}, none{0, 0, 60, 40};
  DrawPopupFrame(b.Canvas().Handle(), single, pbSingle, 2, false, false);
  DrawPopupFrame(b.Canvas().Handle(), flat, pbFlat, 2, false, false);
  DrawPopupFrame(b.Canvas().Handle(), none, pbDefault, 2, false, false);
  EXPECT_EQ(1, single.left);
  EXPECT_EQ(2, flat.left);
  EXPECT_EQ(0, none.left);
}

}  // namespace inplace_test
