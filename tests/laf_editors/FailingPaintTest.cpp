// A program's drawing handler raises inside a real paint of each look-and-feel
// control that offers one (support/FailingPaint.h says what is checked
// afterwards).
#include <gtest/gtest.h>

#include "EditorsTest.h"
#include "cxInnerListBox.h"
#include "cxTextEdit.h"
#include "support/FailingPaint.h"

namespace laf_editors_test {
namespace {

using namespace tvk;
using tvk_test::TFailingDrawing;
using tvk_test::TFailingPaintCase;
using tvk_test::TPaintedControl;

// Each entry is a name and a function that builds the control on the form, hooks the failing
// drawing into its handler and returns what the shared check needs. The form owns the control.
const TFailingPaintCase kFailingPaintCases[] = {
    {"look-and-feel list box item",
     [](TForm& form, TFailingDrawing& drawing) {
       auto* list = new TcxCustomInnerListBox(&form);
       list->SetBounds(10, 10, 160, 120);
       list->SetParent(&form);
       // List box items are drawn by a handler only in an owner-draw style, so without this line
       // the failure would not be raised.
       list->SetStyle(TListBoxStyle::lbOwnerDrawFixed);
       for (const wchar_t* item : {L"one", L"two", L"three"}) list->Items().Add(item);
       // The drawing is held by reference and has to outlive the control's last paint.
       list->OnDrawItem = [&drawing](TcxCustomInnerListBox*, int, const RECT&, TOwnerDrawState) { drawing(); };
       return TPaintedControl{list, list->Canvas().Canvas()};
     }},
    {"look-and-feel editor button",
     [](TForm& form, TFailingDrawing& drawing) {
       auto* edit = CreateComponent<TcxTextEdit>(&form, false);
       edit->SetParent(&form);
       edit->SetBounds(10, 10, 181, 24);
       edit->Properties().Buttons().Add();
       // The handler sits on the view info and is called for a button, hence the one added just
       // before.
       edit->ViewInfo().OnDrawButton = [&drawing](TcxCustomEditViewInfo*, TcxCanvas&, int, bool&) { drawing(); };
       // This case hands over no canvas, unlike the list box, which gives its own.
       return TPaintedControl{edit, nullptr};
     }},
};

class FailingLookPaint : public EditorsUnits, public ::testing::WithParamInterface<TFailingPaintCase> {};

TEST_P(FailingLookPaint, ClosesWhatThePaintOpenedAndPaintsAgainAfterwards) {
  tvk_test::CheckFailingPaint(GetParam());
}

// Makes one test per entry, named by FailingPaintCaseName, so a new control needs only a new entry
// above.
INSTANTIATE_TEST_SUITE_P(Controls, FailingLookPaint, ::testing::ValuesIn(kFailingPaintCases),
                         tvk_test::FailingPaintCaseName);

}  // namespace
}  // namespace laf_editors_test
