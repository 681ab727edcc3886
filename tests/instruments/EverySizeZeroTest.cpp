// Section panels and their bars with every size a program can set at 0 at once (margins, bar
// widths, the sections' and bars' least sizes, the collapse animation's steps and interval),
// themselves 0 x 0 and then ordinary: see support/EverySizeZero.h.
#include "InstrumentTest.h"
#include "XPSplit.h"
#include "support/EverySizeZero.h"

#include <string>

namespace instrument_test {
namespace {

using namespace tvk;

// Builds a panel with three sections, sets its inner sizes to 0 and hands it to a shared runner as
// a table row. Each row joins a label, a factory that puts the panel on a given form, a function
// listing named rectangles, and one that clicks and reports success. Those last two get a plain
// TControl and cast it back without a check, so a row must pair them with a factory of the
// matching panel class.
template <class Panel>
Panel* MakeZeroSizedPanel(TForm& form, TXPResizeMode mode) {
  auto* panel = new Panel(&form);
  panel->SetParent(&form);
  // The panel itself starts at an ordinary 300 x 200; only the sizes inside it go to 0 here.
  panel->SetBounds(8, 8, 300, 200);
  panel->SetResizeMode(mode);
  // Three sections give the click checks a first one (index 0) and a middle one (index 1).
  for (int i = 0; i < 3; ++i) {
    TXPCustomSection* section = panel->AddNewSection();
    section->SetCaption(L"Section " + std::to_wstring(i));
    section->SetMinSize(0);
    section->Splitter()->SetMinSize(0);
  }
  panel->SetMargin(0);
  panel->SetSplitterWidth(0);
  return panel;
}

testsupport::TNamedRects SectionsLayout(TControl& control) {
  auto& panel = static_cast<TXPCustomSectionsPanel&>(control);
  testsupport::TNamedRects rects;
  for (int i = 0; i < panel.SectionCount(); ++i) {
    // Names carry the index, so three sections give six entries, from "section 0" and "bar 0" to
    // "section 2" and "bar 2".
    rects.push_back({"section " + std::to_string(i), panel.Sections(i)->BoundsRect()});
    rects.push_back({"bar " + std::to_string(i), panel.Sections(i)->Splitter()->BoundsRect()});
  }
  return rects;
}

// A press on the middle section reaches it.
bool ClickReachesTheMiddleSection(TControl& control) {
  auto& panel = static_cast<TXPCustomSectionsPanel&>(control);
  TXPCustomSection* middle = panel.Sections(1);
  bool reached = false;
  middle->OnMouseDown = [&reached](TObject*, TMouseButton, TShiftState, int, int) { reached = true; };
  const RECT r = middle->BoundsRect();
  if (IsRectEmpty(&r)) return false;
  // The centre is worked out in the panel's coordinates, then turned into a screen point: edges at
  // 100 and 200 give x = 150.
  testsupport::ClickAt(testsupport::ScreenAt(panel, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}));
  middle->OnMouseDown = nullptr;
  return reached;
}

// A click on the first section's collapse button collapses it.
bool ClickCollapsesTheFirstSection(TControl& control) {
  auto& panel = static_cast<TXPCollapseSectionsPanel&>(control);
  auto* first = static_cast<TXPCustomCollapseSection*>(panel.Sections(0));
  TXPCollapseButton* button = first->CollapseButton();
  // A hidden button or one without area offers nothing to click, so the check fails before any
  // input is sent.
  if (!button->Visible() || button->Width() <= 0 || button->Height() <= 0) return false;
  testsupport::ClickAt(testsupport::ScreenAt(panel, POINT{button->Left() + button->Width() / 2,
                                                          button->Top() + button->Height() / 2}));
  // The collapse may finish after the click returns, so messages are pumped for up to 2000 ms; the
  // state is read again afterwards, and a timeout therefore returns false.
  testsupport::PumpUntil([first] { return first->Collapsed(); }, 2000);
  return first->Collapsed();
}

TEST(SectionsEverySizeZero, ASectionPanelAtEverySizeZeroLaysOutPaintsAndTakesAClickOnceGrown) {
  const testsupport::TZeroSizesRow rows[] = {
      {"sections, proportional",
       [](TForm& form) -> TControl* { return MakeZeroSizedPanel<TXPSectionsPanel>(form, TXPResizeMode::xrmProportional); },
       SectionsLayout, ClickReachesTheMiddleSection},
      {"sections, adjacent",
       [](TForm& form) -> TControl* { return MakeZeroSizedPanel<TXPSectionsPanel>(form, TXPResizeMode::xrmAdjacent); },
       SectionsLayout, ClickReachesTheMiddleSection},
      {"collapse sections", [](TForm& form) -> TControl* {
         auto* panel = MakeZeroSizedPanel<TXPCollapseSectionsPanel>(form, TXPResizeMode::xrmProportional);
         // Set here and not in the template, which also builds panels of the plain class.
         panel->CollapseProperties().SetSteps(0);
         panel->CollapseProperties().SetInterval(0);
         return panel;
       }, SectionsLayout, ClickCollapsesTheFirstSection},
  };
  for (const testsupport::TZeroSizesRow& row : rows) testsupport::RunZeroSizesRow(row);
}

}  // namespace
}  // namespace instrument_test
