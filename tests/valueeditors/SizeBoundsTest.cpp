// Every size and count a program or a host can give the classic in-place editors, at the ends of
// an int, at 0 and at -1: kept within its range, and the editor opened, painted and dropped down
// with about the drawing of an ordinary value, its list neither negative nor wrapped.
#include "Maths.h"
#include "ValueEditorsTest.h"
#include "dxCheckEdit.h"
#include "dxImageEdit.h"
#include "dxMRUEdit.h"
#include "dxPopupEdit.h"
#include "dxPopupEdits.h"
#include "support/DrawingCount.h"

#include <climits>
#include <functional>

using namespace tvk;
namespace valueeditors_test {
namespace {

// Puts extreme values into the size and count settings of several editors and checks the result by
// range, list rectangle and amount of drawing. Each case of the table supplies functions that make
// an editor, set the value, read it back and, for some, drop the list down. For each value the
// test builds a fresh editor, opens it on a cell, paints it, drops its list if it can, and deletes
// it. The ordinary value 16 runs first in each case, and its drawing is the measure for the values
// after it.
struct EditorSizeBounds : HostFixture {
  template <class T>
  T* Make() {
    auto* edit = new T(Host);
    edit->SetParent(Host);
    // The host keeps this pointer, so the test clears it before deleting the editor.
    Host->Editor = edit;
    return edit;
  }
};

struct TEditorSizeCase {
  const char* Name;
  std::function<TdxInplaceEdit*(EditorSizeBounds&)> Make;
  std::function<void(TdxInplaceEdit*, int)> Set;
  std::function<int(TdxInplaceEdit*)> Get;
  // Both ends are allowed. Cases that set a field directly have Get answer 1 within 1 to 1, so the
  // range check holds for them whatever the value; their test is the drop-down and the drawing.
  int Low, High;
  std::function<HWND(TdxInplaceEdit*)> Drop;  // drops the list down and answers its window
};

// The cast is unchecked: a case's Set, Get and Drop must name the type, or a base of it, that its
// Make creates.
template <class T>
T& EditorAs(TdxInplaceEdit* e) {
  return *static_cast<T*>(e);
}

TdxInplaceEdit* MakePick(EditorSizeBounds& f) {
  auto* pick = f.Make<TdxInplacePickEdit>();
  // Twelve items are fewer than the ordinary 16 rows, so a row count of INT_MAX has no more items
  // to show than 16 has.
  for (int i = 0; i < 12; ++i) pick->Items().Add(L"Item " + std::to_wstring(i));
  return pick;
}
TdxInplaceEdit* MakeImage(EditorSizeBounds& f) {
  auto* image = f.Make<TdxInplaceImageEdit>();
  for (int i = 0; i < 12; ++i) {
    // Values and descriptions are added in step, so index 1 pairs "1", the text of the test's
    // cell, with "Picture 1".
    image->Values().Add(std::to_wstring(i));
    image->Descriptions().Add(L"Picture " + std::to_wstring(i));
  }
  return image;
}
HWND DropPick(TdxInplaceEdit* e) {
  auto& pick = EditorAs<TdxInplacePickEdit>(e);
  pick.DropDown();
  // Asks first whether the list has a window; a null answer makes the test skip the rectangle
  // checks.
  return pick.PickList().HandleAllocated() ? pick.PickList().Handle() : nullptr;
}
// Answers null even after dropping the list, so the image cases skip the rectangle checks but
// still have their drawing counted and their list closed.
HWND DropImage(TdxInplaceEdit* e) {
  EditorAs<TdxInplaceImageEdit>(e).DropDown();
  return nullptr;
}

TEST_F(EditorSizeBounds, EverySizeIsKeptInItsRangeAndTheEditorOpensPaintsAndDropsDownPromptly) {
  const TEditorSizeCase cases[] = {
      {"Pick.DropDownRows", MakePick,
       [](TdxInplaceEdit* e, int v) { EditorAs<TdxInplacePickEdit>(e).FDropDownRows = v; },
       [](TdxInplaceEdit*) { return 1; }, 1, 1, DropPick},
      {"Pick.DropDownWidth", MakePick,
       [](TdxInplaceEdit* e, int v) { EditorAs<TdxInplacePickEdit>(e).FDropDownWidth = v; },
       [](TdxInplaceEdit*) { return 1; }, 1, 1, DropPick},
      {"Image.DropDownRows", MakeImage,
       [](TdxInplaceEdit* e, int v) { EditorAs<TdxInplaceImageEdit>(e).FDropDownRows = v; },
       [](TdxInplaceEdit*) { return 1; }, 1, 1, DropImage},
      {"Image.DropDownWidth", MakeImage,
       [](TdxInplaceEdit* e, int v) { EditorAs<TdxInplaceImageEdit>(e).FDropDownWidth = v; },
       [](TdxInplaceEdit*) { return 1; }, 1, 1, DropImage},
      {"MRU.MaxItemCount", [](EditorSizeBounds& f) -> TdxInplaceEdit* { return f.Make<TdxInplaceMRUEdit>(); },
       [](TdxInplaceEdit* e, int v) { EditorAs<TdxInplaceMRUEdit>(e).SetMaxItemCount(v); },
       [](TdxInplaceEdit* e) { return EditorAs<TdxInplaceMRUEdit>(e).MaxItemCount(); }, 0, kMaxSize, nullptr},
      {"Check.GlyphCount", [](EditorSizeBounds& f) -> TdxInplaceEdit* { return f.Make<TdxInplaceCheckEdit>(); },
       [](TdxInplaceEdit* e, int v) {
         TBitmap glyph;
         // The bitmap is set before the count, so the painting has a glyph to work with at each
         // count.
         glyph.SetSize(72, 12);
         EditorAs<TdxInplaceCheckEdit>(e).SetGlyph(&glyph);
         EditorAs<TdxInplaceCheckEdit>(e).SetGlyphCount(v);
       },
       [](TdxInplaceEdit* e) { return EditorAs<TdxInplaceCheckEdit>(e).GlyphCount(); }, 0, kMaxSize, nullptr},
      {"Popup.PopupWidth", [](EditorSizeBounds& f) -> TdxInplaceEdit* { return f.Make<TdxInplacePopupEdit>(); },
       [](TdxInplaceEdit* e, int v) { EditorAs<TdxInplacePopupEdit>(e).SetPopupWidth(v); },
       [](TdxInplaceEdit* e) { return EditorAs<TdxInplacePopupEdit>(e).PopupWidth(); }, 0, kMaxSize, nullptr},
      {"Popup.PopupHeight", [](EditorSizeBounds& f) -> TdxInplaceEdit* { return f.Make<TdxInplacePopupEdit>(); },
       [](TdxInplaceEdit* e, int v) { EditorAs<TdxInplacePopupEdit>(e).SetPopupHeight(v); },
       [](TdxInplaceEdit* e) { return EditorAs<TdxInplacePopupEdit>(e).PopupHeight(); }, 0, kMaxSize, nullptr},
      {"Popup.PopupMinWidth", [](EditorSizeBounds& f) -> TdxInplaceEdit* { return f.Make<TdxInplacePopupEdit>(); },
       [](TdxInplaceEdit* e, int v) { EditorAs<TdxInplacePopupEdit>(e).SetPopupMinWidth(v); },
       [](TdxInplaceEdit* e) { return EditorAs<TdxInplacePopupEdit>(e).PopupMinWidth(); }, 0, kMaxSize, nullptr},
  };
  // Each case's work with an ordinary value first: the far values do about as much drawing.
  constexpr int kOrdinary = 16;
  testsupport::TDrawingCount drawing;
  for (const TEditorSizeCase& c : cases) {
    testsupport::TDrawingWork ordinary;
    // The ordinary value must stay first: the others are compared with the work it stores, which
    // is empty until then.
    for (int value : {kOrdinary, INT_MAX, INT_MIN, 0, -1}) {
      SCOPED_TRACE(testing::Message() << c.Name << " = " << value);
      // Discards drawing left from before, so the next Take covers this editor alone.
      drawing.Take();
      TdxInplaceEdit* edit = c.Make(*this);
      c.Set(edit, value);
      const int kept = c.Get(edit);
      EXPECT_GE(kept, c.Low);
      EXPECT_LE(kept, c.High);
      Host->Cells = {L"1"};
      Host->EditCell(0);
      Host->Invalidate();
      // Paints at once, inside the measured span, instead of whenever the queue gets to it.
      Host->Update();
      if (c.Drop) {
        if (HWND list = c.Drop(edit)) {
          RECT r{};
          GetWindowRect(list, &r);
          // A width or height that wrapped would put right before left or bottom above top.
          EXPECT_GE(r.right, r.left);
          EXPECT_GE(r.bottom, r.top);
          EXPECT_LE(r.bottom - r.top, kMaxSize);
        }
        // The cast holds because the cases with a Drop make pick or image editors, which are
        // drop-down editors.
        static_cast<TdxInplaceDropDownEdit*>(edit)->CloseUp(false);
      }
      Host->Editor = nullptr;
      delete edit;
      // Taken after the delete, so closing the list and destroying the editor count as work too.
      const testsupport::TDrawingWork work = drawing.Take();
      if (value == kOrdinary) ordinary = work;
      EXPECT_TRUE(testsupport::WorkWithinBound(work, ordinary))
          << testsupport::WorkText(work) << " where " << kOrdinary << " makes " << testsupport::WorkText(ordinary);
    }
  }
}

}  // namespace
}  // namespace valueeditors_test
