// A program's drawing handler raises inside a real paint of each styled,
// classic or tree-list control that offers one (support/FailingPaint.h says
// what is checked afterwards).
#include <gtest/gtest.h>

#include "TreeListPublished.h"
#include "XPLists.h"
#include "XPPanels.h"
#include "dxCheckEdit.h"
#include "dxEditor.h"
#include "support/FailingPaint.h"

namespace paintbrackets_test {
namespace {

using namespace tvk;
using tvk_test::TFailingDrawing;
using tvk_test::TFailingPaintCase;
using tvk_test::TPaintedControl;

template <class E>
TPaintedControl PlaceClassicEditor(TForm& form, TFailingDrawing& drawing) {
  auto* edit = new E(&form);
  edit->SetBounds(10, 10, 160, 24);
  edit->SetParent(&form);
  edit->OnCustomDraw = [&drawing](TObject*, HDC, RECT&, TdxEditViewData&, bool, bool&) { drawing(); };
  return {edit, nullptr};
}

const TFailingPaintCase kCases[] = {
    {"tree list cell",
     [](TForm& form, TFailingDrawing& drawing) {
       auto* tree = new TdxTreeList(&form);
       tree->SetBounds(10, 10, 240, 160);
       tree->SetParent(&form);
       tree->CreateColumn(ComponentClassOf<TdxTreeListColumn>())->SetCaption(L"Name");
       tree->Add()->SetString(0, L"Alpha");
       tree->OnCustomDrawCell = [&drawing](TObject*, TCanvas&, RECT, TdxTreeListNode*, TdxTreeListColumn*, bool, bool,
                                           bool, WideString&, TColor&, TFont&, TAlignment&, bool&) { drawing(); };
       return TPaintedControl{tree, &tree->Canvas()};
     }},
    {"styled list box item",
     [](TForm& form, TFailingDrawing& drawing) {
       auto* list = new TXPListBox(&form);
       list->SetBounds(10, 10, 160, 120);
       list->SetParent(&form);
       list->SetStyle(TListBoxStyle::lbOwnerDrawFixed);
       for (const wchar_t* item : {L"one", L"two", L"three"}) list->Items().Add(item);
       list->OnDrawItem = [&drawing](TWinControl*, int, RECT, TOwnerDrawState) { drawing(); };
       return TPaintedControl{list, &list->Canvas()};
     }},
    {"styled panel",
     [](TForm& form, TFailingDrawing& drawing) {
       auto* panel = new TXPExtPanel(&form);
       panel->SetBounds(10, 10, 160, 120);
       panel->SetParent(&form);
       panel->OnPaint = [&drawing](TObject*) { drawing(); };
       return TPaintedControl{panel, &panel->Canvas()};
     }},
    {"classic check editor", &PlaceClassicEditor<TdxInplaceCheckEdit>},
    {"classic text editor", &PlaceClassicEditor<TdxInplaceTextEdit>},
};

class FailingPaint : public ::testing::TestWithParam<TFailingPaintCase> {};

TEST_P(FailingPaint, ClosesWhatThePaintOpenedAndPaintsAgainAfterwards) { tvk_test::CheckFailingPaint(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Controls, FailingPaint, ::testing::ValuesIn(kCases), tvk_test::FailingPaintCaseName);

}  // namespace
}  // namespace paintbrackets_test
