// A program's drawing handler raises inside a real paint of each styled,
// classic or tree-list control that offers one (support/FailingPaint.h says
// what is checked afterwards).
#include <gtest/gtest.h>

#include "TreeListPublished.h"
#include "XPLists.h"
#include "XPPanels.h"
#include "dxCheckEdit.h"
#include "dxEditor.h"
#include "dxInspRw.h"
#include "dxInspct.h"
#include "support/FailingPaint.h"

namespace paintbrackets_test {
namespace {

using namespace tvk;
using tvk_test::TFailingDrawing;
using tvk_test::TFailingPaintCase;
using tvk_test::TPaintedControl;

// The second field is null here, where the tree-list, inspector, list box and panel cases return
// the control's own canvas: this handler is handed a bare HDC. The lambda keeps a reference to
// drawing, so drawing must outlive each paint of the editor.
template <class E>
TPaintedControl PlaceClassicEditor(TForm& form, TFailingDrawing& drawing) {
  auto* edit = new E(&form);
  edit->SetBounds(10, 10, 160, 24);
  edit->SetParent(&form);
  edit->OnCustomDraw = [&drawing](TObject*, HDC, RECT&, TdxEditViewData&, bool, bool&) { drawing(); };
  return {edit, nullptr};
}

// A tree list of one column and a node, with its bands and indicator shown;
// Handle gives it the program's drawing.
template <class F>
TPaintedControl PlaceTreeList(TForm& form, F&& handle) {
  auto* tree = new TdxTreeList(&form);
  tree->SetBounds(10, 10, 240, 160);
  tree->SetParent(&form);
  // The column has to exist before the node's text is set, since SetString addresses column 0. The
  // column and node give the cell and header handlers something to be called for, and the bands
  // and indicator turned on below do the same for theirs.
  tree->CreateColumn(ComponentClassOf<TdxTreeListColumn>())->SetCaption(L"Name");
  tree->Add()->SetString(0, L"Alpha");
  tree->SetShowBands(true);
  tree->SetShowIndicator(true);
  tree->SetIndicatorWidth(12);
  // The handler is attached last, to a finished tree, so nothing the set-up lines do can reach the
  // raising drawing through it.
  handle(*tree);
  return {tree, &tree->Canvas()};
}

// Each entry pairs a name with a builder that puts one control on the given form, hooks one
// drawing event to the given TFailingDrawing and returns the control with its canvas. The builders
// capture nothing and share no state, so the cases can run in any order. A new control needs just
// another entry.
const TFailingPaintCase kCases[] = {
    {"tree list cell",
     [](TForm& form, TFailingDrawing& drawing) {
       return PlaceTreeList(form, [&drawing](TdxTreeList& tree) {
         tree.OnCustomDrawCell = [&drawing](TObject*, TCanvas&, RECT, TdxTreeListNode*, TdxTreeListColumn*, bool, bool,
                                            bool, WideString&, TColor&, TFont&, TAlignment&, bool&) { drawing(); };
       });
     }},
    {"tree list indicator",
     [](TForm& form, TFailingDrawing& drawing) {
       return PlaceTreeList(form, [&drawing](TdxTreeList& tree) {
         tree.OnCustomDrawIndicator = [&drawing](TObject*, TCanvas&, RECT, TdxTreeListNode*, TdxGridIndicatorKind,
                                                 TColor&, TFont&, bool&) { drawing(); };
       });
     }},
    {"tree list column header",
     [](TForm& form, TFailingDrawing& drawing) {
       return PlaceTreeList(form, [&drawing](TdxTreeList& tree) {
         tree.OnCustomDrawColumnHeader = [&drawing](TObject*, TCanvas&, RECT, TdxTreeListColumn*, WideString&, TColor&,
                                                    TFont&, TAlignment&, TdxTreeListColumnSort&, bool&) { drawing(); };
       });
     }},
    {"tree list band",
     [](TForm& form, TFailingDrawing& drawing) {
       return PlaceTreeList(form, [&drawing](TdxTreeList& tree) {
         tree.OnCustomDrawBand = [&drawing](TObject*, TdxTreeListBand*, TCanvas&, RECT, WideString&, TColor&, TFont&,
                                            TAlignment&, bool&) { drawing(); };
       });
     }},
    {"inspector row caption",
     [](TForm& form, TFailingDrawing& drawing) {
       auto* inspector = CreateComponent<TCustomdxInspectorControl>(&form);
       inspector->SetParent(&form);
       inspector->SetBounds(10, 10, 200, 160);
       // The cast relies on the class passed to CreateRow: both must name the same row type, or
       // SetText would be called on the wrong kind of object.
       auto* row = static_cast<TdxInspectorTextRow*>(inspector->CreateRow(ComponentClassOf<TdxInspectorTextRow>()));
       row->SetCaption(L"Name");
       row->SetText(L"Alpha");
       inspector->OnDrawCaption = [&drawing](TdxInspectorRow*, TCanvas&, RECT, WideString&, TFont&, TColor&, bool&) {
         drawing();
       };
       return TPaintedControl{inspector, &inspector->Canvas()};
     }},
    {"styled list box item",
     [](TForm& form, TFailingDrawing& drawing) {
       auto* list = new TXPListBox(&form);
       list->SetBounds(10, 10, 160, 120);
       list->SetParent(&form);
       // Windows asks for items to be drawn only in an owner-drawn list box, so without this style
       // the handler would not be reached. The fixed variant gives all items one height.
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

// The fixture holds nothing of its own; the parameter carries the whole set-up, and
// CheckFailingPaint does the work.
class FailingPaint : public ::testing::TestWithParam<TFailingPaintCase> {};

TEST_P(FailingPaint, ClosesWhatThePaintOpenedAndPaintsAgainAfterwards) { tvk_test::CheckFailingPaint(GetParam()); }

// FailingPaintCaseName makes each test's name from its case, and Google Test requires those names
// to be unique within the suite, so two entries must not end up with the same name.
INSTANTIATE_TEST_SUITE_P(Controls, FailingPaint, ::testing::ValuesIn(kCases), tvk_test::FailingPaintCaseName);

}  // namespace
}  // namespace paintbrackets_test
