// Scaling a control and its children by M/D: bounds, fonts and, while a
// control is loading, only the values its scaling flags name.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "Controls.h"
#include "support/FreedObjectWatch.h"

using namespace tvk;

namespace {

// Scales small control trees by M/D and checks the edges, widths and font sizes that result.
// Expected rectangles hold the right and bottom edges, not the width and height, so a rounded
// place and a rounded size both show in them. The later tests check which values are scaled while
// a control is loading, and what happens when event handlers free, move or rescale controls during
// the walk. For those, TScaledTree builds a fresh tree for a case and writes its widths as one
// string, while a watch counts touches of freed controls.
bool SameBounds(const TControl& control, RECT expected) {
  const RECT bounds = control.BoundsRect();
  return EqualRect(&bounds, &expected) != FALSE;
}

// A control whose design is being read.
class TLoadingControl : public TWinControl {
public:
  using TWinControl::TWinControl;
  // Switches csLoading by hand, with no form data to read. In that state ScaleControl goes by the
  // scaling flags.
  void SetLoading(bool value) { SetComponentState(csLoading, value); }
};

}  // namespace

TEST(Scaling, ScaleByScalesTheChildrenAndTheSizeButNotThePlace) {
  TWinControl parent(nullptr);
  parent.SetBounds(10, 20, 200, 100);
  // Keeps the font the parent's own, so the size of 8 is the value that scaling starts from.
  parent.SetParentFont(false);
  parent.Font().SetSize(8);
  auto* panel = new TWinControl(nullptr);  // follows the parent's font
  panel->SetBounds(10, 10, 40, 20);
  panel->SetParent(&parent);
  auto* label = new TControl(nullptr);  // a font of its own
  label->Font().SetSize(10);
  label->SetBounds(3, 5, 21, 11);
  label->SetParent(panel);
  auto* top = new TWinControl(nullptr);
  top->SetBounds(0, 0, 10, 20);
  top->SetAlign(TAlign::alTop);
  top->SetParent(&parent);

  // The parent's 200 by 100 becomes 300 by 150, and its place of 10, 20 stays. For the panel the
  // place is scaled too: 10 becomes 15, and 40 by 20 becomes 60 by 30.
  parent.ScaleBy(3, 2);
  EXPECT_TRUE(SameBounds(parent, {10, 20, 310, 170})) << "the control keeps its place";
  EXPECT_TRUE(SameBounds(*panel, {15, 15, 75, 45}));
  // The size is rounded by itself, not the edge: 5 plus 32 gives 37, while scaling the right edge
  // of 24 would give 36.
  EXPECT_TRUE(SameBounds(*label, {5, 8, 37, 25})) << "each value rounded: 4.5 -> 5, 7.5 -> 8, 31.5 -> 32, 16.5 -> 17";
  EXPECT_TRUE(SameBounds(*top, {0, 0, 300, 30})) << "aligned children are placed in the new size";
  EXPECT_EQ(12, parent.Font().Size());
  EXPECT_EQ(15, label->Font().Size());
  // The parent's 8 becomes 12. Scaling the panel's own font on top of that would give 18.
  EXPECT_EQ(12, panel->Font().Size()) << "a ParentFont child takes the parent's scaled font, not twice scaled";
  EXPECT_TRUE(panel->ParentFont());

  // Undoes the first scaling: 300 by 150 times 2/3 is 200 by 100 again, and the fonts return to 8
  // and 10.
  parent.ScaleBy(2, 3);
  EXPECT_TRUE(SameBounds(parent, {10, 20, 210, 120}));
  EXPECT_EQ(8, parent.Font().Size());
  EXPECT_EQ(10, label->Font().Size());
}

TEST(Scaling, WhileLoadingOnlyTheFlaggedValuesAreScaledAndTheFlagsAreCleared) {
  struct Case {
    const char* Name;
    bool Loading;
    TScalingFlags Flags;
    int M, D;
    RECT Bounds;
    int FontSize;
  };
  // The start is 10, 20 with a size of 50 by 40. Flagging only the width moves the right edge to
  // 110 and leaves the bottom at 60; flagging only the place gives 20, 40 and the edges 70 and 80.
  // Equal M and D, or a D of 0, change nothing.
  for (const Case c : {Case{"not loading: everything", false, 0, 2, 1, {20, 40, 120, 120}, 18},
                       Case{"loading: width and font", true, sfWidth | sfFont, 2, 1, {10, 20, 110, 60}, 18},
                       Case{"loading: place only", true, sfLeft | sfTop, 2, 1, {20, 40, 70, 80}, 9},
                       Case{"loading: nothing set", true, 0, 2, 1, {10, 20, 60, 60}, 9},
                       Case{"same scale", false, 0, 3, 3, {10, 20, 60, 60}, 9},
                       Case{"no divisor", false, 0, 2, 0, {10, 20, 60, 60}, 9}}) {
    SCOPED_TRACE(c.Name);
    TLoadingControl control(nullptr);
    control.SetBounds(10, 20, 50, 40);
    control.Font().SetSize(9);
    control.SetLoading(c.Loading);
    // Set last, after the bounds, the font and the loading state, so ScaleControl finds exactly
    // the flags of the case.
    control.SetScalingFlags(c.Flags);
    control.ScaleControl(c.M, c.D);
    EXPECT_TRUE(SameBounds(control, c.Bounds));
    EXPECT_EQ(c.FontSize, control.Font().Size());
    // Holds for all the cases, also those in which nothing was scaled.
    EXPECT_EQ(0u, control.ScalingFlags());
    // While loading, this second call finds no flags left and must change nothing. A control that
    // is not loading may scale again, so its bounds are not compared.
    control.ScaleControl(c.M, c.D);
    if (c.Loading) {
      EXPECT_TRUE(SameBounds(control, c.Bounds)) << "the flags are spent by the first scaling";
    }
  }
}

namespace {

// P (400 wide) holds A, B and C (20 wide); C holds D (10 wide); all on guarded pages.
struct TScaledTree {
  TWinControl *P, *A, *B, *C;
  TControl* D;
  // The order of creation is the order in which P holds its children, and the expected strings
  // depend on it. A parent has to exist before the controls placed in it.
  TScaledTree() {
    P = Made<TWinControl>(nullptr, L"P", 400);
    A = Made<TWinControl>(P, L"A", 20);
    B = Made<TWinControl>(P, L"B", 20);
    C = Made<TWinControl>(P, L"C", 20);
    D = Made<TControl>(C, L"D", 10);
  }
  template <class T>
  static T* Made(TWinControl* parent, const wchar_t* name, int width) {
    // Built as the guarded type but handed back as a plain T, so the tests use it like any other
    // control.
    T* control = new testsupport::TGuarded<T>(nullptr);
    control->SetName(name);
    control->SetBounds(1, 1, width, 10);
    if (parent) control->SetParent(parent);
    return control;
  }
  // The controls P holds, in order, with their widths: "A40() B40() C40(D20)".
  static std::wstring Widths(TWinControl& parent) {
    std::wstring text;
    for (int i = 0; i < parent.ControlCount(); ++i) {
      TControl* child = parent.Controls(i);
      if (i > 0) text += L' ';
      text += child->Name() + std::to_wstring(child->Width());
      // Only a window control gets parentheses, even when it holds nothing. An empty A reads
      // "A40()", while D, a plain TControl, reads "D20".
      if (auto* window = dynamic_cast<TWinControl*>(child)) text += L'(' + Widths(*window) + L')';
    }
    return text;
  }
};

}  // namespace

// A handler raised while ScaleBy walks the controls frees, hides or moves
// controls, or asks for a scaling again: nothing freed is touched, each
// control held when the scaling began is scaled once wherever it was moved
// inside the scaled control, and the scaling asked for again is ignored.
TEST(Scaling, HandlersThatFreeOrMoveControlsWhileTheyAreScaledLeaveEachScaledOnce) {
  const struct {
    // Names the case in a failure message. Arm then hangs the handler on a tree that is already
    // built.
    const char* What;
    std::function<void(TScaledTree& t)> Arm;
    const wchar_t* Widths;  // what P holds after P.ScaleBy(2, 1); null: P went
  } cases[] = {
      {"A's resize frees B",
       [](TScaledTree& t) { t.A->OnResize = [&t](TObject*) { delete std::exchange(t.B, nullptr); }; },
       L"A40() C40(D20)"},
      {"A's size check frees B",
       [](TScaledTree& t) {
         // The size check comes before the new size is applied, so B disappears at an earlier step
         // of A's scaling than in the case above. The exchange clears the tree's pointer before
         // the delete, so a second call deletes null, which does nothing.
         t.A->OnCanResize = [&t](TObject*, int&, int&, bool&) { delete std::exchange(t.B, nullptr); };
       },
       L"A40() C40(D20)"},
      {"A's limits free B",
       [](TScaledTree& t) {
         t.A->OnConstrainedResize = [&t](TObject*, int&, int&, int&, int&) { delete std::exchange(t.B, nullptr); };
       },
       L"A40() C40(D20)"},
      {"A's resize frees C's child",
       [](TScaledTree& t) { t.A->OnResize = [&t](TObject*) { delete std::exchange(t.D, nullptr); }; },
       L"A40() B40() C40()"},
      {"A's resize frees A",
       [](TScaledTree& t) { t.A->OnResize = [&t](TObject*) { delete std::exchange(t.A, nullptr); }; },
       L"B40() C40(D20)"},
      {"D's resize frees its parent C",
       [](TScaledTree& t) {
         t.D->OnResize = [&t](TObject*) {
           // D is freed along with its parent C, so its pointer is dropped by hand first.
           t.D = nullptr;
           delete std::exchange(t.C, nullptr);
         };
       },
       L"A40() B40()"},
      {"A's resize frees P, which is being scaled",
       [](TScaledTree& t) { t.A->OnResize = [&t](TObject*) { delete std::exchange(t.P, nullptr); }; }, nullptr},
      {"P's resize frees B",
       [](TScaledTree& t) { t.P->OnResize = [&t](TObject*) { delete std::exchange(t.B, nullptr); }; },
       L"A40() C40(D20)"},
      {"B's resize moves A, scaled already, into C",
       [](TScaledTree& t) { t.B->OnResize = [&t](TObject*) { t.A->SetParent(t.C); }; }, L"B40() C40(D20 A40())"},
      {"B's resize moves D, not yet scaled, into A, scaled already",
       [](TScaledTree& t) { t.B->OnResize = [&t](TObject*) { t.D->SetParent(t.A); }; }, L"A40(D20) B40() C40()"},
      {"A's resize moves D into B, not yet scaled",
       [](TScaledTree& t) { t.A->OnResize = [&t](TObject*) { t.D->SetParent(t.B); }; }, L"A40() B40(D20) C40()"},
      {"A's resize hides B",
       [](TScaledTree& t) { t.A->OnResize = [&t](TObject*) { t.B->SetVisible(false); }; }, L"A40() B40() C40(D20)"},
      {"A's resize scales P again",
       [](TScaledTree& t) { t.A->OnResize = [&t](TObject*) { t.P->ScaleBy(2, 1); }; }, L"A40() B40() C40(D20)"},
      {"A's resize scales A again",
       [](TScaledTree& t) { t.A->OnResize = [&t](TObject*) { t.A->ScaleBy(2, 1); }; }, L"A40() B40() C40(D20)"},
      {"A's resize scales D",
       [](TScaledTree& t) { t.A->OnResize = [&t](TObject*) { t.D->ScaleBy(2, 1); }; }, L"A40() B40() C40(D20)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    // Declared before the tree, so it is in place while the controls are created and outlives the
    // tree structure.
    testsupport::TFreedObjectWatch watch;
    TScaledTree tree;
    // Handlers are attached only now. During building, the SetBounds calls would already have set
    // them off.
    c.Arm(tree);
    tree.P->ScaleBy(2, 1);
    EXPECT_EQ(0, watch.Touches()) << "a freed control was touched";
    // P was freed by its own child's handler, so there is no tree left to read or delete.
    if (!c.Widths) {
      EXPECT_EQ(nullptr, tree.P);
      continue;
    }
    ASSERT_NE(nullptr, tree.P);
    // 400 doubled once. A nested scaling of P that was carried out would have given 1600.
    EXPECT_EQ(800, tree.P->Width());
    EXPECT_EQ(std::wstring(c.Widths), TScaledTree::Widths(*tree.P));
    // The tree has no destructor, so P is deleted here and takes the controls it still holds with
    // it.
    delete tree.P;
  }
}
