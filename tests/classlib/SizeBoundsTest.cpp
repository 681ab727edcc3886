// Sizes a program gives the class library's controls and pictures, at the ends of an int, at 0 and at -1: kept
// within their range at the setter, never refused; bounds that add a place and a size never wrap, and aligning,
// anchoring, scaling, painting and hit-testing afterwards do about the work of an ordinary size, with geometry
// that is never inverted.
// A picture larger than the system can hold raises a clear error and stays as it was.
#include <gtest/gtest.h>

#include "Application.h"
#include "Buttons.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "ImageLists.h"
#include "Maths.h"
#include "Panels.h"
#include "PngImage.h"
#include "StdCtrls.h"
#include "support/DrawingCount.h"

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

using namespace tvk;

namespace classlib_test {
namespace {

// A far edge less its near one, worked out in 64 bits and brought into an int: a wrapped rectangle shows as
// a negative extent.
int Extent(LONG from, LONG to) { return ClampSize(std::int64_t(to) - from, INT_MIN, INT_MAX); }

struct TControlSizeCase {
  const char* Name;
  std::function<TControl*(TForm&)> Make;  // a control on the shown form
  std::function<void(TControl*, int)> Set;
  std::function<int(TControl*)> Get;
  int Low, High;
};

TPanel* PanelOn(TWinControl& parent, TAlign align = TAlign::alNone) {
  auto* p = new TPanel(&parent);
  p->SetBounds(20, 20, 50, 40);
  p->SetAlign(align);
  p->SetParent(&parent);
  return p;
}

// A control without a window: its bounds are only what the library keeps (a window's would be
// read back as the system gives them).
TBevel* BevelOn(TWinControl& parent, TAlign align = TAlign::alNone) {
  auto* b = new TBevel(&parent);
  b->SetBounds(20, 20, 50, 40);
  b->SetAlign(align);
  b->SetParent(&parent);
  return b;
}

template <class T>
T& As(TControl* c) {
  return *static_cast<T*>(c);
}

TEST(ClassLibSizeBounds, EverySizeIsKeptInItsRangeAndEveryUseOfItEndsPromptly) {
  const auto panel = [](TForm& f) -> TControl* { return PanelOn(f); };
  const auto bevel = [](TForm& f) -> TControl* { return BevelOn(f); };
  const auto width = [](TControl* c) { return c->Width(); };
  const auto height = [](TControl* c) { return c->Height(); };
  const TControlSizeCase cases[] = {
      {"Width", bevel, [](TControl* c, int v) { c->SetWidth(v); }, width, 0, kMaxSize},
      {"Height", bevel, [](TControl* c, int v) { c->SetHeight(v); }, height, 0, kMaxSize},
      {"SetBounds size", bevel, [](TControl* c, int v) { c->SetBounds(5, 5, v, v); },
       [](TControl* c) { return std::min(c->Width(), c->Height()); }, 0, kMaxSize},
      {"Left with the width added", bevel, [](TControl* c, int v) { c->SetBounds(v, 5, 50, 40); },
       [](TControl* c) { return Extent(c->BoundsRect().left, c->BoundsRect().right); }, 0, 50},
      {"Top with the height added", bevel, [](TControl* c, int v) { c->SetBounds(5, v, 50, 40); },
       [](TControl* c) { return Extent(c->BoundsRect().top, c->BoundsRect().bottom); }, 0, 40},
      {"a handler's answer to a resize", bevel,
       [](TControl* c, int v) {
         c->OnCanResize = [v](TObject*, int& w, int& h, bool&) { w = h = v; };
         c->SetBounds(5, 5, 60, 60);
       },
       width, 0, kMaxSize},
      {"Constraints.MinWidth", bevel, [](TControl* c, int v) { c->Constraints().SetMinWidth(v); },
       [](TControl* c) { return c->Constraints().MinWidth(); }, 0, kMaxSize},
      {"Constraints.MinHeight", bevel, [](TControl* c, int v) { c->Constraints().SetMinHeight(v); },
       [](TControl* c) { return c->Constraints().MinHeight(); }, 0, kMaxSize},
      {"Constraints.MaxWidth", bevel, [](TControl* c, int v) { c->Constraints().SetMaxWidth(v); },
       [](TControl* c) { return c->Constraints().MaxWidth(); }, 0, kMaxSize},
      {"Constraints.MaxHeight", bevel, [](TControl* c, int v) { c->Constraints().SetMaxHeight(v); },
       [](TControl* c) { return c->Constraints().MaxHeight(); }, 0, kMaxSize},
      {"a top-aligned control's Height",
       [](TForm& f) -> TControl* {
         BevelOn(f, TAlign::alClient);
         BevelOn(f, TAlign::alBottom);
         return BevelOn(f, TAlign::alTop);
       },
       [](TControl* c, int v) { c->SetHeight(v); }, height, 0, kMaxSize},
      {"a right-aligned control's Width",
       [](TForm& f) -> TControl* {
         BevelOn(f, TAlign::alClient);
         BevelOn(f, TAlign::alLeft);
         return BevelOn(f, TAlign::alRight);
       },
       [](TControl* c, int v) { c->SetWidth(v); }, width, 0, kMaxSize},
      {"an anchored control as its parent grows",
       [](TForm& f) -> TControl* {
         TPanel* parent = PanelOn(f);
         parent->SetBounds(10, 10, 200, 100);
         TBevel* child = BevelOn(*parent);
         child->SetAnchors(akLeft | akTop | akRight | akBottom);
         return child;
       },
       [](TControl* c, int v) { c->Parent()->SetBounds(10, 10, v, v); }, width, 0, kMaxSize},
      {"an anchored control far out as its parent grows",
       [](TForm& f) -> TControl* {
         TPanel* parent = PanelOn(f);
         parent->SetBounds(10, 10, 200, 100);
         TBevel* child = BevelOn(*parent);
         child->SetBounds(INT_MAX - 100, INT_MAX - 100, 50, 40);
         child->SetAnchors(akRight | akBottom);
         return child;
       },
       [](TControl* c, int v) { c->Parent()->SetBounds(10, 10, v, v); },
       [](TControl* c) { return Extent(c->BoundsRect().left, c->BoundsRect().right); }, 0, 50},
      {"ScaleBy", bevel, [](TControl* c, int v) { c->ScaleBy(v, 1); }, width, 0, kMaxSize},
      {"ScaleBy with constraints",
       [](TForm& f) -> TControl* {
         TBevel* b = BevelOn(f);
         b->Constraints().SetMinWidth(30);
         return b;
       },
       [](TControl* c, int v) { c->ScaleBy(v, 1); }, [](TControl* c) { return c->Constraints().MinWidth(); }, 0,
       kMaxSize},
      {"Form.ClientSize", [](TForm& f) -> TControl* { return &f; },
       [](TControl* c, int v) { As<TForm>(c).SetClientSize(v, v); }, width, 0, kMaxSize},
      {"Panel.BevelWidth", panel, [](TControl* c, int v) { As<TPanel>(c).SetBevelWidth(v); },
       [](TControl* c) { return As<TPanel>(c).BevelWidth(); }, 1, kMaxSize},
      {"Panel.BorderWidth", panel, [](TControl* c, int v) { As<TPanel>(c).SetBorderWidth(v); },
       [](TControl* c) { return As<TPanel>(c).BorderWidth(); }, 0, kMaxSize},
      {"SpeedButton.Margin",
       [](TForm& f) -> TControl* {
         auto* b = new TSpeedButton(&f);
         b->SetBounds(10, 10, 60, 24);
         b->SetCaption(L"Go");
         b->SetParent(&f);
         return b;
       },
       [](TControl* c, int v) { As<TSpeedButton>(c).SetMargin(v); },
       [](TControl* c) { return As<TSpeedButton>(c).Margin(); }, -1, kMaxSize},
      {"Splitter.MinSize",
       [](TForm& f) -> TControl* {
         BevelOn(f, TAlign::alLeft);
         auto* s = new TSplitter(&f);
         s->SetParent(&f);
         s->SetAlign(TAlign::alLeft);
         return s;
       },
       [](TControl* c, int v) { As<TSplitter>(c).SetMinSize(v); },
       [](TControl* c) { return As<TSplitter>(c).MinSize(); }, 1, kMaxSize},
      {"ListBox.ItemHeight",
       [](TForm& f) -> TControl* {
         auto* l = new TListBox(&f);
         l->SetBounds(10, 10, 120, 100);
         l->SetStyle(TListBoxStyle::lbOwnerDrawFixed);
         l->SetParent(&f);
         for (int i = 0; i < 20; ++i) l->Items().Add(L"Item " + std::to_wstring(i));
         return l;
       },
       [](TControl* c, int v) { As<TListBox>(c).SetItemHeight(v); },
       [](TControl* c) { return As<TListBox>(c).ItemHeight(); }, 1, kMaxSize},
  };
  // The case with Value set: its drawing (the form shown, laid out, painted and hit), its checks made.
  const auto run = [](const TControlSizeCase& c, int value) {
    testsupport::TDrawingCount drawing;
    std::unique_ptr<TForm> form(CreateComponent<TForm>(nullptr, kCreateNew));
    form->SetBounds(0, 0, 400, 300);
    form->Show();
    TControl* control = c.Make(*form);
    c.Set(control, value);
    const int kept = c.Get(control);
    EXPECT_GE(kept, c.Low);
    EXPECT_LE(kept, c.High);
    // Laid out again, painted and hit: every rectangle whole.
    form->Realign();
    form->Invalidate();
    form->Update();
    const POINT spots[] = {{1, 1}, {30, 30}, {200, 150}};
    for (POINT p : spots) (void)form->ControlAtPos(p, true, true);
    for (TControl* each : {static_cast<TControl*>(form.get()), control}) {
      const RECT r = each->BoundsRect();
      EXPECT_GE(Extent(r.left, r.right), 0);
      EXPECT_GE(Extent(r.top, r.bottom), 0);
      EXPECT_LE(each->Width(), kMaxSize);
      EXPECT_LE(each->Height(), kMaxSize);
    }
    form.reset();
    return drawing.Take();
  };
  constexpr int kOrdinary = 16;
  for (const TControlSizeCase& c : cases) {
    testsupport::TDrawingWork ordinary;
    for (int value : {kOrdinary, INT_MAX, INT_MIN, 0, -1}) try {
      SCOPED_TRACE(testing::Message() << c.Name << " = " << value);
      const testsupport::TDrawingWork work = run(c, value);
      if (value == kOrdinary) ordinary = work;
      EXPECT_TRUE(testsupport::WorkWithinBound(work, ordinary))
          << testsupport::WorkText(work) << " where " << kOrdinary << " makes " << testsupport::WorkText(ordinary);
    } catch (...) {
      ADD_FAILURE() << c.Name << " = " << value << ": " << ExceptionMessage(std::current_exception());
    }
  }
}

struct TPictureSizeCase {
  const char* Name;
  std::function<std::unique_ptr<TGraphic>()> Make;
  std::function<void(TGraphic&, int, int)> SetSize;  // null: the width, then the height
  bool Allocates;  // a size the system cannot hold raises
  int High = kMaxSize;
};

template <class T>
std::unique_ptr<TGraphic> Picture() {
  return std::make_unique<T>();
}

TEST(ClassLibSizeBounds, EveryPictureSizeIsKeptInItsRangeAndOneTooLargeRaisesLeavingThePictureAsItWas) {
  const auto bySetSize = [](TGraphic& g, int w, int h) { static_cast<TBitmap&>(g).SetSize(w, h); };
  const std::nullptr_t byWidthHeight = nullptr;
  const TPictureSizeCase cases[] = {
      {"Bitmap.SetSize, 32 bits",
       [] {
         auto b = std::make_unique<TBitmap>();
         b->SetPixelFormat(TPixelFormat::pf32bit);
         return std::unique_ptr<TGraphic>(std::move(b));
       },
       bySetSize, true},
      {"Bitmap.SetSize, 1 bit",
       [] {
         auto b = std::make_unique<TBitmap>();
         b->SetPixelFormat(TPixelFormat::pf1bit);
         return std::unique_ptr<TGraphic>(std::move(b));
       },
       bySetSize, true},  // 2^20 x 2^20 at 1 bit is 128 GiB
      {"Bitmap.Width and Height, the screen's format", Picture<TBitmap>, byWidthHeight, true},
      {"PngImage.Width and Height", Picture<TPngImage>, byWidthHeight, true},
      {"Metafile.Width and Height", Picture<TMetafile>, byWidthHeight, false, INT_MAX},
  };
  const int values[] = {INT_MAX, INT_MIN, 0, -1, 7};
  testsupport::TDrawingCount drawing;
  for (const TPictureSizeCase& c : cases)
    for (int w : values)
      for (int h : values) try {
        SCOPED_TRACE(testing::Message() << c.Name << " " << w << " x " << h);
        drawing.Take();
        std::unique_ptr<TGraphic> g = c.Make();
        const auto setSize = [&](int width, int height) {
          if (c.SetSize) return c.SetSize(*g, width, height);
          g->SetWidth(width);
          g->SetHeight(height);
        };
        setSize(5, 3);
        int changes = 0;
        g->OnChange = [&](TObject*) { ++changes; };
        const bool tooLarge = c.Allocates && ClampSize(w) == kMaxSize && ClampSize(h) == kMaxSize;
        if (tooLarge) {
          // The one step that would need too many bytes raises; what was set before it stays.
          int wide = 5, changed = 0;
          if (c.SetSize) {
            EXPECT_THROW(c.SetSize(*g, w, h), EOutOfResources);
          } else {
            g->SetWidth(w);
            wide = kMaxSize, changed = 1;
            EXPECT_THROW(g->SetHeight(h), EOutOfResources);
          }
          EXPECT_EQ(g->Width(), wide);
          EXPECT_EQ(g->Height(), 3);
          EXPECT_EQ(changes, changed);
        } else {
          setSize(w, h);
          EXPECT_EQ(g->Width(), ClampSize(w, 0, c.High));
          EXPECT_EQ(g->Height(), ClampSize(h, 0, c.High));
        }
        // Still a working picture: drawn onto a canvas.
        TBitmap target;
        target.SetSize(16, 16);
        if (!g->Empty() && std::int64_t(g->Width()) * g->Height() <= 64) target.Canvas().Draw(0, 0, *g);
        // The pixels of the bitmaps made: a few times the most the picture holds on the way (its
        // sizes with a side set at a time; the refused size never), and a few drawing calls.
        const int wantW = ClampSize(w, 0, c.High), wantH = ClampSize(h, 0, c.High);
        std::uint64_t held = 16 * 16;
        if (c.Allocates)
          for (const auto& [x, y] : {std::pair{5, 3}, std::pair{wantW, 3}, std::pair{wantW, wantH}})
            if (!(x == kMaxSize && y == kMaxSize)) held = std::max(held, std::uint64_t(x) * std::uint64_t(y));
        const testsupport::TDrawingWork work = drawing.Take();
        EXPECT_LE(work.BitmapPixels, 4 * held + testsupport::kPixelSlack) << testsupport::WorkText(work);
        EXPECT_LE(work.Calls, testsupport::kCallSlack) << testsupport::WorkText(work);
      } catch (...) {
        ADD_FAILURE() << c.Name << " " << w << " x " << h << ": " << ExceptionMessage(std::current_exception());
      }
}

// A bevel that counts the places it is given.
class TPlacedBevel : public TBevel {
public:
  TPlacedBevel(TComponent* owner, std::uint64_t& placed) : TBevel(owner), FPlaced(placed) {}
  void SetBounds(int left, int top, int width, int height) override {
    ++FPlaced;
    TBevel::SetBounds(left, top, width, height);
  }

private:
  std::uint64_t& FPlaced;
};

// As many top-aligned and left-aligned controls at the size bound as take their stack past 2^31, and
// twice that: each stands at or beyond the one before it, none inverts, and aligning places each
// control a few times, never once per other control.
TEST(ClassLibSizeBounds, ManyAlignedControlsAtTheBoundStayInOrder) {
  const int past = int(((std::int64_t(1) << 31) + kMaxSize - 1) / kMaxSize);
  for (TAlign align : {TAlign::alTop, TAlign::alLeft})
    for (int count : {past, 2 * past}) {
      SCOPED_TRACE(testing::Message() << "align " << int(align) << ", " << count << " controls");
      std::uint64_t placed = 0;
      std::unique_ptr<TForm> form(CreateComponent<TForm>(nullptr, kCreateNew));
      form->SetBounds(0, 0, 400, 300);
      form->Show();
      std::vector<TBevel*> stack;
      WithinAlignLock(*form, [&] {
        for (int i = 0; i < count; ++i) {
          auto* b = new TPlacedBevel(form.get(), placed);
          b->SetBounds(20, 20, 50, 40);
          b->SetAlign(align);
          b->SetParent(form.get());
          b->SetBounds(0, 0, kMaxSize, kMaxSize);
          stack.push_back(b);
        }
      });
      form->Realign();
      // Made, put at the bound, aligned as the lock ends and again.
      EXPECT_LE(placed, 8 * std::uint64_t(count) + 64) << "places given to " << count << " controls";
      std::int64_t previous = INT64_MIN;
      for (int i = 0; i < count; ++i) {
        const RECT r = stack[std::size_t(i)]->BoundsRect();
        ASSERT_GE(Extent(r.left, r.right), 0) << i;
        ASSERT_GE(Extent(r.top, r.bottom), 0) << i;
        const std::int64_t at = align == TAlign::alTop ? r.top : r.left;
        ASSERT_GE(at, previous) << i;
        previous = at;
      }
      form.reset();
    }
}

TEST(ClassLibSizeBounds, PenWidthImageListSizesAndHintPausesAreClampedNeverIgnored) {
  for (int value : {INT_MAX, INT_MIN, 0, -1}) {
    SCOPED_TRACE(value);
    TPen pen;
    pen.SetWidth(3);
    pen.SetWidth(value);
    EXPECT_EQ(pen.Width(), ClampSize(value));
    TImageList images(nullptr);
    images.SetSize(value, value);
    EXPECT_EQ(images.Width(), ClampSize(value, 1));
    EXPECT_EQ(images.Height(), ClampSize(value, 1));
    TApplication& app = Application();
    const int pause = app.HintPause(), shortPause = app.HintShortPause(), hidePause = app.HintHidePause();
    app.SetHintPause(value);
    app.SetHintShortPause(value);
    app.SetHintHidePause(value);
    EXPECT_EQ(app.HintPause(), ClampSize(value, 0, INT_MAX));
    EXPECT_EQ(app.HintShortPause(), ClampSize(value, 0, INT_MAX));
    EXPECT_EQ(app.HintHidePause(), ClampSize(value, 0, INT_MAX));
    app.SetHintPause(pause);
    app.SetHintShortPause(shortPause);
    app.SetHintHidePause(hidePause);
  }
}

}  // namespace
}  // namespace classlib_test
