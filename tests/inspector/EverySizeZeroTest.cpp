// A shown inspector with every size a program can set at 0 at once (bands with their automatic
// count, divider, row heights, a complex row's items), itself 0 x 0 and then ordinary: see
// support/EverySizeZero.h.
#include "RowsFixture.h"
#include "dxInspRw.h"
#include "support/EverySizeZero.h"

#include <string>

namespace inspector_test {
namespace {

using namespace tvk;

// Everything goes to 0 inside one update, so the inspector meets the zeros together and not one
// after another. The bounds set here are ordinary. Automatic bands are switched on, and editing is
// switched off, so a click only moves the focus and opens no editor. The form owns the result.
TRowInspector* MakeZeroSizedInspector(TForm& form) {
  auto* insp = CreateComponent<TRowInspector>(&form);
  insp->SetParent(&form);
  insp->SetBounds(8, 8, 300, 200);
  insp->SetOptions((insp->Options() | InspectorOptionBit(ioAutoBandCount)) & ~InspectorOptionBit(ioEditing));
  WithinUpdate(*insp, [&] {
    for (const wchar_t* caption : {L"First", L"Second", L"Third"}) {
      auto* row = static_cast<TdxInspectorTextRow*>(insp->CreateRow(ComponentClassOf<TdxInspectorTextRow>()));
      row->SetCaption(caption);
      row->SetText(L"value");
      row->SetRowHeight(0);
      row->SetMaxLength(0);
    }
    auto* complex = static_cast<TdxInspectorComplexRow*>(insp->CreateRow(ComponentClassOf<TdxInspectorComplexRow>()));
    complex->SetCaption(L"Complex");
    for (int i = 0; i < 2; ++i) {
      auto* part = static_cast<TdxInspectorTextRow*>(insp->CreateRow(ComponentClassOf<TdxInspectorTextRow>()));
      part->SetCaption(L"Part");
      TdxInspectorComplexRowItem* item = complex->Items().Add();
      item->SetRow(part);
      // The minimum goes to 0 along with the width, so that it does not hold the item open.
      item->SetWidth(0);
      item->SetMinWidth(0);
    }
    insp->SetBandWidth(0);
    insp->SetRowHeight(0);
    insp->SetDividerPos(0);
    insp->Font().SetHeight(0);
  });
  return insp;
}

// Gives one rectangle for each top-level node, named by its index ("row 0", "row 1"), so that a
// difference can be traced to its row. The cast is unchecked: the control must be the inspector
// made above.
testsupport::TNamedRects InspectorLayout(TControl& control) {
  auto& insp = static_cast<TRowInspector&>(control);
  testsupport::TNamedRects rects;
  for (int i = 0; i < insp.Count(); ++i)
    rects.push_back({"row " + std::to_string(i), insp.GetNodeRect(insp.GetNode(i))});
  return rects;
}

// A click on the second row focuses it.
bool ClickFocusesTheSecondRow(TControl& control) {
  auto& insp = static_cast<TRowInspector&>(control);
  // The focus starts on row 0, so a 1 at the end can only come from the click.
  insp.SetFocusedNumber(0);
  const RECT r = insp.GetNodeRect(insp.GetNode(1));
  // A row without any area offers no point to click, which counts as a failure.
  if (IsRectEmpty(&r)) return false;
  // Aims 4 pixels in from the row's left edge, halfway down: a row from 20 to 40 is clicked at 30.
  testsupport::ClickAt(testsupport::ScreenAt(insp, POINT{r.left + 4, (r.top + r.bottom) / 2}));
  return insp.FocusedNumber() == 1;
}

// Hands the shared zero-size run its parts: a name, the maker, the layout reader and the click
// check. The lambda is there to return the inspector as a plain TControl pointer.
TEST(InspectorEverySizeZero, AnInspectorAtEverySizeZeroLaysOutPaintsAndTakesAClickOnceGrown) {
  testsupport::RunZeroSizesRow({"inspector", [](TForm& form) -> TControl* { return MakeZeroSizedInspector(form); },
                                InspectorLayout, ClickFocusesTheSecondRow});
}

}  // namespace
}  // namespace inspector_test
