// The toolkit's bitmaps and alpha images given sizes at the ends of an int, at 0 and at -1: kept in
// [0, kMaxSize] at the setter; a picture the system cannot hold raises a clear error and stays as it
// was, still telling of its changes afterwards; the system is asked for no more pixels than the
// sizes held.
#include "AlphaImage.h"
#include "LookAndFeelTest.h"
#include "Maths.h"
#include "cxGraphics.h"
#include "paintbounds/PaintBounds.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

using namespace tvk;

namespace {

struct TPictureKind {
  const char* Name;
  std::function<std::unique_ptr<TGraphic>()> Make;
  std::function<void(TGraphic&, int, int)> SetSize;
};

template <class T>
void SetSizeOf(TGraphic& g, int w, int h) {
  static_cast<T&>(g).SetSize(w, h);
}

TEST(PictureSizes, EveryBitmapKindKeepsItsSizeInRangeAndRaisesForOneTooLargeStayingWhole) {
  const TPictureKind kinds[] = {
      {"TcxBitmap", [] { return std::unique_ptr<TGraphic>(std::make_unique<TcxBitmap>(5, 3)); },
       SetSizeOf<TcxBitmap>},
      {"TcxBitmap32", [] { return std::unique_ptr<TGraphic>(std::make_unique<TcxBitmap32>(5, 3)); },
       SetSizeOf<TcxBitmap32>},
      {"TcxAlphaBitmap", [] { return std::unique_ptr<TGraphic>(std::make_unique<TcxAlphaBitmap>(5, 3)); },
       SetSizeOf<TcxAlphaBitmap>},
      {"TcxBitmap by a rectangle", [] { return std::unique_ptr<TGraphic>(std::make_unique<TcxBitmap>(5, 3)); },
       [](TGraphic& g, int w, int h) { static_cast<TcxBitmap&>(g).SetSize(RECT{INT_MIN, INT_MIN, w, h}); }},
      {"TAlphaBitmap",
       [] {
         auto a = std::make_unique<TAlphaBitmap>();
         a->SetWidth(5);
         a->SetHeight(3);
         return std::unique_ptr<TGraphic>(std::move(a));
       },
       [](TGraphic& g, int w, int h) {
         g.SetWidth(w);
         g.SetHeight(h);
       }},
  };
  const int values[] = {INT_MAX, INT_MIN, 0, -1, 7};
  paintbounds_test::TDrawingCount drawing;
  for (const TPictureKind& kind : kinds)
    for (int w : values)
      for (int h : values) try {
        SCOPED_TRACE(testing::Message() << kind.Name << " " << w << " x " << h);
        drawing.Take();
        std::unique_ptr<TGraphic> g = kind.Make();
        int changes = 0;
        g->OnChange = [&](TObject*) { ++changes; };
        const bool byRect = std::string(kind.Name).find("rectangle") != std::string::npos;
        // A rectangle from the int's bottom: its extent worked out in 64 bits.
        const int wantW = byRect ? ClampSize(std::int64_t(w) - INT_MIN) : ClampSize(w);
        const int wantH = byRect ? ClampSize(std::int64_t(h) - INT_MIN) : ClampSize(h);
        // The most pixels the picture holds in this case: its sizes on the way, a side set at a
        // time as the alpha bitmap's are (the bound at the bound is never held).
        std::uint64_t held = 0;
        for (const auto& [x, y] : {std::pair{5, 3}, std::pair{wantW, 3}, std::pair{5, wantH}, std::pair{wantW, wantH},
                                   std::pair{9, wantH}, std::pair{wantW, 9}, std::pair{9, 9}})
          if (!(x == kMaxSize && y == kMaxSize)) held = std::max(held, std::uint64_t(x) * std::uint64_t(y));
        if (std::string(kind.Name) == "TAlphaBitmap" && wantW == kMaxSize && wantH == kMaxSize) {
          // A width of 2^20 at a height of 3 is held; the height of 2^20 with it is not.
          g->SetWidth(w);
          changes = 0;
          EXPECT_THROW(g->SetHeight(h), EOutOfResources);
          EXPECT_EQ(g->Width(), kMaxSize);
          EXPECT_EQ(g->Height(), 3);
          EXPECT_EQ(changes, 0);
        } else if (wantW == kMaxSize && wantH == kMaxSize) {
          EXPECT_THROW(kind.SetSize(*g, w, h), EOutOfResources);
          EXPECT_EQ(g->Width(), 5);
          EXPECT_EQ(g->Height(), 3);
          EXPECT_EQ(changes, 0);
        } else {
          kind.SetSize(*g, w, h);
          EXPECT_EQ(g->Width(), wantW);
          EXPECT_EQ(g->Height(), wantH);
        }
        // Still whole: a sane size set afterwards is told.
        changes = 0;
        if (byRect) static_cast<TcxBitmap&>(*g).SetSize(9, 9);
        else kind.SetSize(*g, 9, 9);
        EXPECT_EQ(g->Width(), 9);
        EXPECT_EQ(g->Height(), 9);
        EXPECT_GE(changes, 1);
        const paintbounds_test::TDrawingWork work = drawing.Take();
        EXPECT_LE(work.BitmapPixels, 4 * held + paintbounds_test::kPixelSlack) << paintbounds_test::WorkText(work);
        EXPECT_LE(work.Calls, paintbounds_test::kCallSlack) << paintbounds_test::WorkText(work);
      } catch (...) {
        ADD_FAILURE() << kind.Name << " " << w << " x " << h << ": " << ExceptionMessage(std::current_exception());
      }
}

}  // namespace
