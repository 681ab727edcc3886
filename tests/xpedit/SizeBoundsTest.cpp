// Every size, count, step and interval a program can give the styled controls, at the ends of an
// int, at 0 and at -1: kept within its range, and paint, layout and hit tests do about the drawing
// of an ordinary value, with geometry that neither goes negative nor wraps.
#include "Maths.h"
#include "WinXPButtons.h"
#include "XPCombo.h"
#include "XPEditTest.h"
#include "XPExtCtrls.h"
#include "XPLists.h"
#include "XPPanels.h"
#include "XPProgress.h"
#include "XPScrolls.h"
#include "XPSplit.h"
#include "support/DrawingCount.h"

#include <climits>
#include <functional>

using namespace tvk;
namespace xpedit_test {
namespace {

// The fixture is named so that each case's Make can take it by reference and build controls
// through its Make<T>, which parents them to the fixture's form and creates their window handle
// before the value under test is set.
struct SizeBounds : EditFixture {};

// A glyph of four 16-pixel pictures side by side, for the buttons.
void BoundsGlyph(TBitmap& glyph) {
  // The width is four times the height, so a count of 4 gives 64 / 4 = 16 pixels a picture, and a
  // count of 1 takes the whole strip as one picture.
  glyph.SetSize(64, 16);
  glyph.Canvas().Brush().SetColor(clRed);
  glyph.Canvas().FillRect(RECT{0, 0, 64, 16});
}

// One row of the table. The test calls Make, Set and Get in that order, then lays out and paints
// the control, and calls Use last if it isn't null. Get needn't read the property that Set wrote:
// the progress bar's row reads the position that the steps lead to.
struct TSizeBoundsCase {
  const char* Name;
  std::function<TWinControl*(SizeBounds&)> Make;
  std::function<void(TWinControl*, int)> Set;
  std::function<int(TWinControl*)> Get;
  // Both ends are allowed values. A Low of -1 lets the -1 input come back unchanged, while INT_MIN
  // must still be raised to it.
  int Low, High;
  std::function<void(TWinControl*)> Use;  // hit tests and the like, where the control has them
};

// The cast is unchecked, so T must be the class that the row's own Make creates, or a base of it.
// Pairing a row with another control's Make would be undefined behaviour.
template <class T>
T& BoundsAs(TWinControl* c) {
  return *static_cast<T*>(c);
}

TWinControl* BoundsBitBtn(SizeBounds& f) {
  auto* b = f.Make<TXPBitBtn>();
  BoundsGlyph(b->Glyph());
  b->SetCaption(L"Apply");
  return b;
}
// The glyph gets its 64 by 16 size here without a fill, as only its measurements matter to the
// range and layout checks.
TWinControl* BoundsSpeedButton(SizeBounds& f) {
  auto* b = f.Make<TXPCustomSpeedButton>();
  b->Glyph().SetWidth(64);
  b->Glyph().SetHeight(16);
  b->SetCaption(L"Run");
  return b;
}
TWinControl* BoundsListBox(SizeBounds& f) {
  auto* l = f.Make<TXPListBox>();
  l->SetBounds(10, 10, 200, 120);
  // Forty items are far more than the 120-pixel height shows at the ordinary item height of 16
  // (about seven rows), so the list has items beyond its view in the hit tests.
  for (int i = 0; i < 40; ++i) l->Items().Add(L"Item " + std::to_wstring(i));
  return l;
}
// At least one section is needed, as the MinSize row works on Sections(0). The second gives the
// splitter width two neighbours to lie between.
TWinControl* BoundsSections(SizeBounds& f) {
  auto* p = f.Make<TXPSectionsPanel>();
  p->SetBounds(10, 10, 200, 200);
  p->AddNewSection();
  p->AddNewSection();
  return p;
}
TWinControl* BoundsCollapse(SizeBounds& f) {
  auto* p = f.Make<TXPCollapseSectionsPanel>();
  p->SetBounds(10, 10, 200, 200);
  p->AddNewSection();
  return p;
}
// Twenty choices exceed the ordinary drop-down count of 16, so the ordinary case shows part of the
// list, while a huge count asks for more rows than there are items.
TWinControl* BoundsCombo(SizeBounds& f) {
  auto* c = f.Make<TXPComboBox>();
  for (int i = 0; i < 20; ++i) c->Items().Add(L"Choice " + std::to_wstring(i));
  return c;
}
// A point may fall on no item, which answers -1. Any other answer must be a valid index, so with
// 40 items it lies in 0 to 39 whatever the item height or column count.
void BoundsHitList(TWinControl* c) {
  auto& l = BoundsAs<TXPListBox>(c);
  // The points lie just inside the top left corner, at the middle and just inside the bottom right
  // corner of the 200 by 120 list.
  for (POINT p : {POINT{1, 1}, POINT{100, 60}, POINT{198, 118}}) {
    const int i = l.ItemAtPos(p, true);
    EXPECT_GE(i, -1);
    EXPECT_LT(i, l.Items().Count());
  }
}

// Promptness is judged by counted drawing work, not by a clock, so the result doesn't depend on
// the machine's speed. The checks are EXPECTs, so a failed one still lets the control be deleted
// and the remaining values run.
TEST_F(SizeBounds, EverySizeIsKeptInItsRangeAndEveryUseOfItEndsPromptly) {
  // Mode 1 switches themes off and overrides the Windows version to 5.0. The fixture's destructor
  // undoes both.
  Look(1);
  const TSizeBoundsCase cases[] = {
      {"BitBtn.Margin", BoundsBitBtn, [](TWinControl* c, int v) { BoundsAs<TXPBitBtn>(c).SetMargin(v); },
       [](TWinControl* c) { return BoundsAs<TXPBitBtn>(c).Margin(); }, -1, kMaxSize, nullptr},
      {"BitBtn.Spacing", BoundsBitBtn, [](TWinControl* c, int v) { BoundsAs<TXPBitBtn>(c).SetSpacing(v); },
       [](TWinControl* c) { return BoundsAs<TXPBitBtn>(c).Spacing(); }, -1, kMaxSize, nullptr},
      {"BitBtn.NumGlyphs", BoundsBitBtn, [](TWinControl* c, int v) { BoundsAs<TXPBitBtn>(c).SetNumGlyphs(v); },
       [](TWinControl* c) { return BoundsAs<TXPBitBtn>(c).NumGlyphs(); }, 1, 4, nullptr},
      {"SpeedButton.Margin", BoundsSpeedButton, [](TWinControl* c, int v) { BoundsAs<TXPCustomSpeedButton>(c).SetMargin(v); },
       [](TWinControl* c) { return BoundsAs<TXPCustomSpeedButton>(c).Margin(); }, -1, kMaxSize, nullptr},
      {"SpeedButton.Spacing", BoundsSpeedButton,
       [](TWinControl* c, int v) { BoundsAs<TXPCustomSpeedButton>(c).SetSpacing(v); },
       [](TWinControl* c) { return BoundsAs<TXPCustomSpeedButton>(c).Spacing(); }, -1, kMaxSize, nullptr},
      {"SpeedButton.NumGlyphs", BoundsSpeedButton,
       [](TWinControl* c, int v) { BoundsAs<TXPCustomSpeedButton>(c).SetNumGlyphs(v); },
       [](TWinControl* c) { return BoundsAs<TXPCustomSpeedButton>(c).NumGlyphs(); }, 1, kMaxSize, nullptr},
      {"ListBox.ItemHeight", BoundsListBox,
       [](TWinControl* c, int v) {
         // The style goes first, so the height is given to a list that is already in the fixed
         // owner-drawn style.
         BoundsAs<TXPListBox>(c).SetStyle(TListBoxStyle::lbOwnerDrawFixed);
         BoundsAs<TXPListBox>(c).SetItemHeight(v);
       },
       [](TWinControl* c) { return BoundsAs<TXPListBox>(c).ItemHeight(); }, 1, kMaxSize, BoundsHitList},
      {"ListBox.Columns", BoundsListBox, [](TWinControl* c, int v) { BoundsAs<TXPListBox>(c).SetColumns(v); },
       [](TWinControl* c) { return BoundsAs<TXPListBox>(c).Columns(); }, 0, kMaxSize, BoundsHitList},
      {"ExtPanel.Radius", [](SizeBounds& f) -> TWinControl* { return f.Make<TXPExtPanel>(); },
       [](TWinControl* c, int v) { BoundsAs<TXPExtPanel>(c).SetRadius(v); },
       [](TWinControl* c) { return BoundsAs<TXPExtPanel>(c).Radius(); }, 0, kMaxSize, nullptr},
      {"ExtPanel.BorderWidth", [](SizeBounds& f) -> TWinControl* { return f.Make<TXPExtPanel>(); },
       [](TWinControl* c, int v) { BoundsAs<TXPExtPanel>(c).SetBorderWidth(v); },
       [](TWinControl* c) { return BoundsAs<TXPExtPanel>(c).BorderWidth(); }, 0, kMaxSize, nullptr},
      {"SectionsPanel.Margin", BoundsSections, [](TWinControl* c, int v) { BoundsAs<TXPSectionsPanel>(c).SetMargin(v); },
       [](TWinControl* c) { return BoundsAs<TXPSectionsPanel>(c).Margin(); }, 0, kMaxSize, nullptr},
      {"SectionsPanel.SplitterWidth", BoundsSections,
       [](TWinControl* c, int v) { BoundsAs<TXPSectionsPanel>(c).SetSplitterWidth(v); },
       [](TWinControl* c) { return BoundsAs<TXPSectionsPanel>(c).SplitterWidth(); }, 0, kMaxSize, nullptr},
      {"Section.MinSize", BoundsSections,
       [](TWinControl* c, int v) { BoundsAs<TXPSectionsPanel>(c).Sections(0)->SetMinSize(v); },
       [](TWinControl* c) { return BoundsAs<TXPSectionsPanel>(c).Sections(0)->MinSize(); }, 0, kMaxSize, nullptr},
      {"CollapseProperties.Steps", BoundsCollapse,
       [](TWinControl* c, int v) { BoundsAs<TXPCollapseSectionsPanel>(c).CollapseProperties().SetSteps(v); },
       [](TWinControl* c) { return BoundsAs<TXPCollapseSectionsPanel>(c).CollapseProperties().Steps(); }, 1, kMaxSize,
       nullptr},
      {"CollapseProperties.Interval", BoundsCollapse,
       [](TWinControl* c, int v) { BoundsAs<TXPCollapseSectionsPanel>(c).CollapseProperties().SetInterval(v); },
       [](TWinControl* c) { return BoundsAs<TXPCollapseSectionsPanel>(c).CollapseProperties().Interval(); }, 0,
       kMaxSize, nullptr},
      {"ComboBox.DropDownCount", BoundsCombo, [](TWinControl* c, int v) { BoundsAs<TXPComboBox>(c).SetDropDownCount(v); },
       [](TWinControl* c) { return BoundsAs<TXPComboBox>(c).DropDownCount(); }, 1, kMaxSize,
       [](TWinControl* c) {
         // Opening the list puts the kept count to use, and closing it again leaves no open list
         // when the control is deleted.
         auto& combo = BoundsAs<TXPComboBox>(c);
         combo.SetDroppedDown(true);
         combo.SetDroppedDown(false);
       }},
      {"ComboBox.ItemHeight", BoundsCombo, [](TWinControl* c, int v) { BoundsAs<TXPComboBox>(c).SetItemHeight(v); },
       [](TWinControl* c) { return BoundsAs<TXPComboBox>(c).ItemHeight(); }, 1, kMaxSize,
       [](TWinControl* c) {
         auto& combo = BoundsAs<TXPComboBox>(c);
         combo.SetDroppedDown(true);
         combo.SetDroppedDown(false);
       }},
      {"Edit.MaxLength", [](SizeBounds& f) -> TWinControl* { return f.Make<TXPEdit>(); },
       [](TWinControl* c, int v) { BoundsAs<TXPEdit>(c).SetMaxLength(v); },
       [](TWinControl* c) { return BoundsAs<TXPEdit>(c).MaxLength(); }, 0, INT_MAX, nullptr},
      {"ScrollBar.PageSize", [](SizeBounds& f) -> TWinControl* { return f.Make<TXPScrollBar>(); },
       [](TWinControl* c, int v) { BoundsAs<TXPScrollBar>(c).SetPageSize(v); },
       [](TWinControl* c) { return BoundsAs<TXPScrollBar>(c).PageSize(); }, 0, 101, nullptr},  // 0..100: 101 places
      {"ProgressBar.Step", [](SizeBounds& f) -> TWinControl* { return f.Make<TXPProgressBar>(); },
       [](TWinControl* c, int v) {
         // The step itself isn't read back; the position it leads to is. Two steps are taken
         // because the second starts from where the first ended: after a first step of INT_MAX, a
         // plain int sum could overflow on the second.
         BoundsAs<TXPProgressBar>(c).SetStep(v);
         BoundsAs<TXPProgressBar>(c).StepIt();
         BoundsAs<TXPProgressBar>(c).StepIt();
       },
       [](TWinControl* c) { return BoundsAs<TXPProgressBar>(c).Position(); }, 0, 100, nullptr},
  };
  // Each case's work with an ordinary value first: the far values do about as much drawing.
  constexpr int kOrdinary = 16;
  // One counter serves all rows, so each round has to take its own share of the work out of it.
  testsupport::TDrawingCount drawing;
  for (const TSizeBoundsCase& c : cases) {
    // The measure belongs to one row, since different controls draw different amounts. It is
    // filled in the first round, which is why kOrdinary must stay first in the list of values.
    testsupport::TDrawingWork ordinary;
    for (int value : {kOrdinary, INT_MAX, INT_MIN, 0, -1}) {
      SCOPED_TRACE(testing::Message() << c.Name << " = " << value);
      // The result is dropped on purpose: this empties the counter, so that the round counts only
      // its own work.
      drawing.Take();
      TWinControl* control = c.Make(*this);
      // A new control for each value keeps one round's setting from affecting the next.
      c.Set(control, value);
      // The value is read before the resize and painting, so it shows what the setter kept. For
      // BitBtn.NumGlyphs even the ordinary 16 is out of range and must come back as 4 or less.
      const int kept = c.Get(control);
      EXPECT_GE(kept, c.Low);
      EXPECT_LE(kept, c.High);
      // Layout: a new size lays out again; the client area stays whole.
      control->SetBounds(control->Left(), control->Top(), control->Width() + 7, control->Height() + 5);
      const RECT client = control->ClientRect();
      EXPECT_GE(client.right, client.left);
      EXPECT_GE(client.bottom, client.top);
      // Child controls, such as a panel's sections, are checked too, since a huge margin or
      // splitter width could leave them with a right edge before the left. A control without
      // children skips the loop.
      for (int i = 0; i < control->ControlCount(); ++i) {
        const RECT r = control->Controls(i)->BoundsRect();
        EXPECT_GE(r.right, r.left) << i;
        EXPECT_GE(r.bottom, r.top) << i;
      }
      // The control is painted twice, once into a bitmap and once in its own window. Update paints
      // the invalidated window at once, so that this work falls within the round's count.
      TBitmap bitmap;
      instrument_test::PaintInto(*control, bitmap);
      control->Invalidate();
      control->Update();
      if (c.Use) c.Use(control);
      // Deletion comes before the counter is read, so any drawing it causes counts too, and the
      // form doesn't gather a control for each round.
      delete control;
      const testsupport::TDrawingWork work = drawing.Take();
      // This is stored before the comparison, so the first round is compared with itself and the
      // later ones with it.
      if (value == kOrdinary) ordinary = work;
      EXPECT_TRUE(testsupport::WorkWithinBound(work, ordinary))
          << testsupport::WorkText(work) << " where " << kOrdinary << " makes " << testsupport::WorkText(ordinary);
    }
  }
}

}  // namespace
}  // namespace xpedit_test
