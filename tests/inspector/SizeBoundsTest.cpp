// Every size and count a program can give the inspector and its rows, at the ends of an int, at 0
// and at -1: kept within its range, and layout, paint and hit tests end promptly with rows that
// neither go negative nor wrap.
#include "Maths.h"
#include "RowsFixture.h"
#include "dxInspRw.h"

#include <chrono>
#include <climits>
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
  for (const TInspectorSizeCase& c : cases)
    for (int value : {INT_MAX, INT_MIN, 0, -1}) {
      SCOPED_TRACE(testing::Message() << c.Name << " = " << value);
      const auto start = std::chrono::steady_clock::now();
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
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }
}

}  // namespace
}  // namespace inspector_test
