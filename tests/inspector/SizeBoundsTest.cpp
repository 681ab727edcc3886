// Every size and count a program can give the inspector and its rows, at the ends of an int, at 0
// and at -1: kept within its range, and layout, paint and hit tests do about the work of an ordinary
// value, with rows that neither go negative nor wrap.
#include "Maths.h"
#include "RowsFixture.h"
#include "dxInspRw.h"
#include "support/DrawingCount.h"
#include "support/RealInput.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>

namespace inspector_test {
namespace {

using namespace tvk;

template <class T>
T* MakeRow(RowsFixture& f) {
  auto* row = static_cast<T*>(f.Insp->CreateRow(ComponentClassOf<T>()));
  row->SetCaption(L"Size");
  return row;
}

struct TInspectorSizeCase {
  const char* Name;
  std::function<int(RowsFixture&, int)> SetAndGet;
  int Low, High;
};

TEST_F(RowsFixture, EverySizeIsKeptInItsRangeAndLayoutPaintAndHitTestsEndPromptly) {
  const TInspectorSizeCase cases[] = {
      {"BandWidth", [](RowsFixture& f, int v) { f.Insp->SetBandWidth(v); return f.Insp->BandWidth(); },
       43, kMaxSize},  // the least band width
      {"RowHeight", [](RowsFixture& f, int v) { f.Insp->SetRowHeight(v); return f.Insp->RowHeight(); }, 0, kMaxSize},
      {"Row.RowHeight", [](RowsFixture& f, int v) {
         auto* row = f.Text(L"Tall");
         row->SetRowHeight(v);
         return row->RowHeight();
       }, 0, kMaxSize},
      {"Row.MaxLength", [](RowsFixture& f, int v) {
         auto* row = f.Text(L"Long");
         row->SetMaxLength(v);
         return row->MaxLength();
       }, 0, INT_MAX},
      {"CheckRow.GlyphCount", [](RowsFixture& f, int v) {
         auto* row = MakeRow<TdxInspectorCheckRow>(f);
         row->SetGlyphCount(v);
         return row->GlyphCount();
       }, 0, kMaxSize},
      {"PickRow.DropDownRows", [](RowsFixture& f, int v) {
         auto* row = MakeRow<TdxInspectorPickRow>(f);
         row->SetDropDownRows(v);
         return row->DropDownRows();
       }, 1, kMaxSize},
      {"PickRow.DropDownWidth", [](RowsFixture& f, int v) {
         auto* row = MakeRow<TdxInspectorPickRow>(f);
         row->SetDropDownWidth(v);
         return row->DropDownWidth();
       }, 0, kMaxSize},
      {"PopupRow.PopupHeight", [](RowsFixture& f, int v) {
         auto* row = MakeRow<TdxInspectorPopupRow>(f);
         row->SetPopupHeight(v);
         return row->PopupHeight();
       }, 0, kMaxSize},
      {"PopupRow.PopupMinWidth", [](RowsFixture& f, int v) {
         auto* row = MakeRow<TdxInspectorPopupRow>(f);
         row->SetPopupMinWidth(v);
         return row->PopupMinWidth();
       }, 0, kMaxSize},
      {"MRURow.MaxItemCount", [](RowsFixture& f, int v) {
         auto* row = MakeRow<TdxInspectorMRURow>(f);
         row->SetMaxItemCount(v);
         return row->MaxItemCount();
       }, 0, kMaxSize},
      {"CurrencyRow.DecimalPlaces", [](RowsFixture& f, int v) {
         auto* row = MakeRow<TdxInspectorCurrencyRow>(f);
         row->SetDecimalPlaces(v);
         return row->DecimalPlaces();
       }, 0, INT_MAX},
  };
  // Each case's work with an ordinary value first: the far values do about as much drawing.
  constexpr int kOrdinary = 16;
  testsupport::TDrawingCount drawing;
  for (const TInspectorSizeCase& c : cases) {
    testsupport::TDrawingWork ordinary;
    for (int value : {kOrdinary, INT_MAX, INT_MIN, 0, -1}) {
      SCOPED_TRACE(testing::Message() << c.Name << " = " << value);
      drawing.Take();
      Text(L"First", L"one");
      const int kept = c.SetAndGet(*this, value);
      EXPECT_GE(kept, c.Low);
      EXPECT_LE(kept, c.High);
      Insp->Invalidate();
      Insp->Update();
      for (POINT p : {POINT{1, 1}, POINT{100, 10}, POINT{198, 178}}) (void)Insp->GetHitInfo(p);
      for (int i = 0; i < Insp->Count(); ++i) {
        const RECT r = Insp->GetNodeRect(Insp->GetNode(i));
        EXPECT_GE(r.right, r.left) << i;
        EXPECT_GE(r.bottom, r.top) << i;
      }
      Insp->ClearRows();
      const testsupport::TDrawingWork work = drawing.Take();
      if (value == kOrdinary) ordinary = work;
      EXPECT_TRUE(testsupport::WorkWithinBound(work, ordinary))
          << testsupport::WorkText(work) << " where " << kOrdinary << " makes " << testsupport::WorkText(ordinary);
    }
  }
}

struct TManyRowsCase {
  const char* Name;
  bool Banded;
  // Puts each row, and the inspector, at the bound.
  std::function<void(tvk::TdxInspectorTextRow*)> SetRow;
  std::function<void(TRowInspector*)> SetInspector;
};

// As many rows at the size bound as take their heights, or their bands' widths, past 2^31, and
// twice that: the scroll range only grows with the count, the user's Ctrl+PageDown brings the last
// row into view, no row's rectangle inverts, paint draws what one row draws, and layout measures
// each row a few times, never once per other row.
TEST_F(RowsFixture, ManyRowsAtTheBoundStayInOrderAndComeIntoView) {
  const TManyRowsCase cases[] = {
      {"RowHeight", false, nullptr, [](TRowInspector* insp) { insp->SetRowHeight(INT_MAX); }},
      {"Row.RowHeight", false, [](tvk::TdxInspectorTextRow* row) { row->SetRowHeight(INT_MAX); }, nullptr},
      {"BandWidth", true, nullptr, [](TRowInspector* insp) {
         insp->SetBandWidth(INT_MAX);
         insp->SetRowHeight(INT_MAX);
       }},
  };
  testsupport::TDrawingCount drawing;
  for (const TManyRowsCase& c : cases) {
    int before = 0;
    testsupport::TDrawingWork one;
    std::uint64_t oneMeasures = 0;
    for (int count : {1, 2049, 4098}) {
      SCOPED_TRACE(testing::Message() << count << " x " << c.Name);
      Insp->ClearRows();
      drawing.Take();
      Insp->RowMeasures = 0;
      // Without the editor the keys go to the rows.
      const TdxInspectorOptions banded = InspectorOptionBit(ioAutoBandCount);
      const TdxInspectorOptions plain = Insp->Options() & ~InspectorOptionBit(ioEditing) & ~banded;
      Insp->SetOptions(c.Banded ? plain | banded : plain);
      WithinUpdate(*Insp, [&] {
        for (int i = 0; i < count; ++i) {
          tvk::TdxInspectorTextRow* row = Text(L"Row", L"value");
          if (c.SetRow) c.SetRow(row);
        }
        if (c.SetInspector) c.SetInspector(Insp);
      });
      SCROLLINFO range{};
      range.cbSize = sizeof range;
      range.fMask = SIF_RANGE;
      GetScrollInfo(Insp->Handle(), c.Banded ? SB_HORZ : SB_VERT, &range);
      EXPECT_GE(range.nMax, before);
      before = range.nMax;
      // The user goes to the last row.
      Insp->SetFocusedNode(Insp->GetNode(0));
      ASSERT_TRUE(testsupport::TakeKeyboard(Insp->Handle()));
      testsupport::PressKey(VK_NEXT, {VK_CONTROL});
      EXPECT_EQ(count - 1, Insp->FocusedNumber());
      const RECT last = Insp->GetNodeRect(Insp->FocusedNode());
      EXPECT_GT(last.right, last.left);
      EXPECT_GT(last.bottom, last.top);
      Insp->Invalidate();
      Insp->Update();
      const testsupport::TDrawingWork work = drawing.Take();
      const std::uint64_t measures = Insp->RowMeasures;
      if (count == 1) one = work, oneMeasures = measures;
      EXPECT_TRUE(testsupport::WorkWithinBound(work, one))
          << testsupport::WorkText(work) << " where one row makes " << testsupport::WorkText(one);
      EXPECT_LE(measures, 4 * std::uint64_t(count) * std::max<std::uint64_t>(oneMeasures, 1) + 64)
          << "rows measured, where one row is measured " << oneMeasures << " times";
      for (int i = 0; i < Insp->Count(); ++i) {
        const RECT r = Insp->GetNodeRect(Insp->GetNode(i));
        ASSERT_GE(r.right, r.left) << i;
        ASSERT_GE(r.bottom, r.top) << i;
      }
    }
  }
  Insp->ClearRows();
}

}  // namespace
}  // namespace inspector_test
