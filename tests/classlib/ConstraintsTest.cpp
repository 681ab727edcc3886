// Size constraints: each of the four limits holds a control's size however
// the size comes (SetBounds, alignment, anchors, auto-size, a new limit on
// the present size, a scaling), the program's own say (OnCanResize,
// OnConstrainedResize), and a form's limits on its window's tracking size.
#include <gtest/gtest.h>

#include <memory>

#include "Forms.h"
#include "StdCtrls.h"

using namespace tvk;

namespace classlib_test {
namespace {

// Gives controls a size and limits, changes the size by one route after another, and checks the
// size that results. SetLimits applies a row of four limits through the control's own Constraints,
// and SizedTo compares width and height only, so tests that care about position check it
// separately. A limit of 0 means none. Limits act as soon as they are set, so the order of
// SetBounds and SetLimits matters in the set-up.
struct TLimits {
  int MinWidth, MinHeight, MaxWidth, MaxHeight;
};

// The minimums go first. A minimum may raise an old maximum and a maximum may lower a minimum, but
// the maximum set last puts that side right, so a consistent row ends up exactly as given. In a
// contradictory row the maximum would win.
void SetLimits(TControl& control, const TLimits& limits) {
  control.Constraints().SetMinWidth(limits.MinWidth);
  control.Constraints().SetMinHeight(limits.MinHeight);
  control.Constraints().SetMaxWidth(limits.MaxWidth);
  control.Constraints().SetMaxHeight(limits.MaxHeight);
}

::testing::AssertionResult SizedTo(const TControl& control, SIZE expected) {
  if (control.Width() == expected.cx && control.Height() == expected.cy) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << control.Width() << " x " << control.Height() << ", expected " << expected.cx
                                       << " x " << expected.cy;
}

struct LimitCase {
  const char* Name;
  TLimits Limits;
  SIZE Asked;  // from 100 x 50
  SIZE Held;
};

// In the first four rows only one side of the asked size breaks a limit and the other stays at its
// starting value, so a failure points to a single limit. The starting size of 100 x 50 meets the
// limits of all five rows, so setting them moves nothing.
constexpr LimitCase kLimitCases[] = {
    {"minimum width", {80, 0, 0, 0}, {60, 50}, {80, 50}},
    {"minimum height", {0, 40, 0, 0}, {100, 30}, {100, 40}},
    {"maximum width", {0, 0, 120, 0}, {150, 50}, {120, 50}},
    {"maximum height", {0, 0, 0, 70}, {100, 90}, {100, 70}},
    {"within the limits", {80, 40, 120, 70}, {110, 60}, {110, 60}},
};

TEST(Constraints, EachLimitHoldsTheSizeSetBoundsAsksForWithOrWithoutAWindow) {
  for (const LimitCase& c : kLimitCases) {
    SCOPED_TRACE(c.Name);
    std::unique_ptr<TForm> owned(CreateComponent<TForm>(nullptr, kCreateNew));
    TForm& form = *owned;
    form.SetBounds(0, 0, 400, 300);
    auto* windowless = new TControl(&form);
    auto* label = new TLabel(&form);  // a graphic control
    // Auto-size would fit the label to its caption and hide the size asked for here.
    label->SetAutoSize(false);
    auto* windowed = new TWinControl(&form);
    for (TControl* control : std::initializer_list<TControl*>{windowless, label, windowed}) {
      control->SetParent(&form);
      control->SetBounds(10, 10, 100, 50);
      SetLimits(*control, c.Limits);
    }
    // Gives this control a real window, so the last checks can compare what Windows holds with
    // what the control reports.
    windowed->HandleNeeded();
    for (TControl* control : std::initializer_list<TControl*>{windowless, label, windowed}) {
      control->SetBounds(10, 10, c.Asked.cx, c.Asked.cy);
      EXPECT_TRUE(SizedTo(*control, c.Held)) << control->ClassName();
    }
    RECT window{};
    GetWindowRect(windowed->Handle(), &window);
    // GetWindowRect answers in screen coordinates, so only the differences can be compared.
    EXPECT_EQ(c.Held.cx, window.right - window.left);
    EXPECT_EQ(c.Held.cy, window.bottom - window.top);
  }
}

TEST(Constraints, ANewLimitHoldsThePresentSizeAtOnce) {
  std::unique_ptr<TForm> owned(CreateComponent<TForm>(nullptr, kCreateNew));
  TForm& form = *owned;
  auto* label = new TLabel(&form);
  label->SetAutoSize(false);
  label->SetParent(&form);
  auto* windowed = new TWinControl(&form);
  windowed->SetParent(&form);
  for (TControl* control : std::initializer_list<TControl*>{label, windowed}) {
    SCOPED_TRACE(control->ClassName());
    control->SetBounds(0, 0, 100, 50);
    control->Constraints().SetMaxWidth(60);
    EXPECT_TRUE(SizedTo(*control, {60, 50}));
    control->Constraints().SetMinHeight(80);
    EXPECT_TRUE(SizedTo(*control, {60, 80}));
    TSizeConstraints wide(nullptr);
    wide.SetMinWidth(150);
    // The new set has no minimum height either, yet the height stays at 80: lifting a limit does
    // not bring back an earlier size.
    control->SetConstraints(wide);  // all four at once: the maximum goes
    EXPECT_TRUE(SizedTo(*control, {150, 80}));
  }
}

TEST(Constraints, TheLimitsNeverContradictAndANegativeOneIsNone) {
  TSizeConstraints limits(nullptr);
  int changes = 0;
  // Counts calls to a setter that change something, not limits changed: SetMinWidth(150) also
  // moves the maximum and still counts once. The first six calls count; the repeated
  // SetMaxHeight(0) does not.
  limits.OnChange = [&](TObject*) { ++changes; };
  limits.SetMaxWidth(100);
  limits.SetMinWidth(150);
  EXPECT_EQ(150, limits.MaxWidth()) << "a minimum above the maximum raises it";
  limits.SetMaxWidth(120);
  EXPECT_EQ(120, limits.MinWidth()) << "a maximum below the minimum lowers it";
  limits.SetMinHeight(30);
  limits.SetMaxHeight(50);
  limits.SetMaxHeight(0);
  EXPECT_EQ(30, limits.MinHeight()) << "no maximum leaves the minimum";
  limits.SetMaxHeight(0);
  EXPECT_EQ(6, changes) << "a value set again is no change";
  limits.SetMinWidth(-1);  // clamped, never refused
  EXPECT_EQ(0, limits.MinWidth());
  EXPECT_EQ(120, limits.MaxWidth());
}

TEST(Constraints, AlignmentAndAnchorsPlaceAControlAtTheSizeItsLimitsAllow) {
  TWinControl parent(nullptr);
  parent.SetBounds(0, 0, 200, 100);
  // The limits are in force before the control gets its parent and alignment, so the alignment
  // itself has to respect them. A minimum above 30 x 20 already enlarges the control here.
  const auto place = [&](TAlign align, const TLimits& limits) {
    auto* c = new TControl(nullptr);
    c->SetBounds(0, 0, 30, 20);
    SetLimits(*c, limits);
    c->SetParent(&parent);
    c->SetAlign(align);
    return c;
  };
  TControl* client = place(TAlign::alClient, {0, 0, 120, 60});
  EXPECT_TRUE(SizedTo(*client, {120, 60})) << "held below the client area";
  // Takes the control out of the alignment, so that the next three share the parent's area without
  // it.
  client->SetAlign(TAlign::alNone);
  TControl* top = place(TAlign::alTop, {250, 0, 0, 0});
  EXPECT_TRUE(SizedTo(*top, {250, 20})) << "wider than the parent";
  TControl* left = place(TAlign::alLeft, {0, 150, 0, 0});
  // The top control leaves 100 - 20 = 80 of height, and the minimum of 150 overrides that.
  EXPECT_EQ(150, left->Height()) << "taller than what is left of the parent";
  EXPECT_EQ(20, left->Top()) << "below the top one";
  TControl* right = place(TAlign::alRight, {0, 0, 0, 50});
  EXPECT_TRUE(SizedTo(*right, {30, 50}));
  // Measured from the parent's own width, 200 - 30, although the top control reaches out to 250.
  EXPECT_EQ(170, right->Left());

  auto* stretched = new TControl(nullptr);
  stretched->SetBounds(10, 10, 100, 20);
  stretched->SetParent(&parent);
  // The distances kept are 10 on the left and 200 - 110 = 90 on the right. At a parent width of
  // 400 they ask for a width of 300, which the maximum cuts to 150.
  stretched->SetAnchors(akLeft | akTop | akRight);
  stretched->Constraints().SetMaxWidth(150);
  parent.SetBounds(0, 0, 400, 100);
  EXPECT_TRUE(SizedTo(*stretched, {150, 20})) << "stretched by its anchors";
  EXPECT_EQ(10, stretched->Left());
  parent.SetBounds(0, 0, 200, 100);
  // Works only if the cut size was not taken as a new placement: a right distance of 400 - 160 =
  // 240 would leave no width at all in a parent of 200.
  EXPECT_TRUE(SizedTo(*stretched, {100, 20})) << "back to its distances";
}

TEST(Constraints, AnAutoSizedLabelKeepsToEachLimitAndARightAlignedOneToItsRightEdge) {
  std::unique_ptr<TForm> owned(CreateComponent<TForm>(nullptr, kCreateNew));
  TForm& form = *owned;
  struct Case {
    const char* Name;
    TLimits Limits;
    const wchar_t* Caption;
    SIZE Held;
  };
  // The limits lie far from the text's natural size, so the expected sizes do not hang on the
  // font's exact measures.
  const Case cases[] = {
      {"a long caption held narrow and tall", {0, 40, 30, 0}, L"A caption far wider than thirty pixels", {30, 40}},
      {"a short caption held wide and low", {90, 0, 0, 5}, L"A", {90, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto* label = new TLabel(&form);
    label->SetParent(&form);
    label->SetBounds(100, 10, 10, 10);
    SetLimits(*label, c.Limits);
    // Setting the caption triggers the auto-size; the limits are already in place by then.
    label->SetCaption(c.Caption);
    EXPECT_TRUE(SizedTo(*label, c.Held));
    EXPECT_EQ(100, label->Left());
  }

  auto* right = new TLabel(&form);
  right->SetParent(&form);
  right->SetAlignment(TAlignment::taRightJustify);
  right->SetBounds(100, 60, 20, 20);
  right->Constraints().SetMaxWidth(30);
  right->SetCaption(L"A caption far wider than thirty pixels");
  EXPECT_EQ(30, right->Width());
  // The edge starts at 100 + 20 = 120, so a width of 30 has to move the left side to 90.
  EXPECT_EQ(120, right->Left() + right->Width()) << "the right edge stays";
}

TEST(Constraints, TheProgramMayNarrowTheLimitsOrChangeOrRefuseAResize) {
  TControl control(nullptr);
  control.SetBounds(0, 0, 100, 50);
  control.Constraints().SetMaxWidth(200);
  // The handler receives the limits by reference and changes them for this one resize. The stored
  // maximum stays 200, as the last check of this test shows.
  control.OnConstrainedResize = [](TObject*, int&, int& minHeight, int& maxWidth, int&) {
    maxWidth = 150;
    minHeight = 60;
  };
  control.SetBounds(0, 0, 300, 50);
  EXPECT_TRUE(SizedTo(control, {150, 60}));

  control.OnConstrainedResize = nullptr;
  control.OnCanResize = [](TObject*, int& width, int&, bool& resize) {
    // For 111 the width is still raised to 112 afterwards, but a refusal discards the whole new
    // size, the height of 70 included.
    if (width == 111) resize = false;
    width += 1;
  };
  control.SetBounds(0, 0, 120, 50);
  EXPECT_TRUE(SizedTo(control, {121, 50}));
  control.SetBounds(5, 5, 111, 70);
  EXPECT_TRUE(SizedTo(control, {121, 50})) << "refused: the size stays";
  EXPECT_EQ(5, control.Left()) << "the move still happens";
  control.SetBounds(0, 0, 250, 50);
  // 250 becomes 251 in the handler and is then cut to the stored maximum of 200.
  EXPECT_EQ(200, control.Width()) << "the limits come after the program's say";
}

TEST(Constraints, TheLimitsScaleWithTheControl) {
  TWinControl control(nullptr);
  control.SetBounds(0, 0, 100, 50);
  // The maximum equals the present size on purpose: if the old limits were still in force during
  // the scaling, the control would stay at 100 x 50.
  SetLimits(control, {60, 40, 100, 50});
  control.ScaleBy(3, 2);
  EXPECT_TRUE(SizedTo(control, {150, 75})) << "not held by the limits of the old scale";
  EXPECT_EQ(90, control.Constraints().MinWidth());
  EXPECT_EQ(60, control.Constraints().MinHeight());
  EXPECT_EQ(150, control.Constraints().MaxWidth());
  EXPECT_EQ(75, control.Constraints().MaxHeight());
}

TEST(Constraints, AFormsLimitsHoldTheSizeTheSystemGivesItsFrame) {
  std::unique_ptr<TForm> owned(CreateComponent<TForm>(nullptr, kCreateNew));
  TForm& form = *owned;
  // The starting size lies within the limits set next, so none of them resizes the form before its
  // window exists.
  form.SetBounds(50, 50, 300, 200);
  form.Constraints().SetMinWidth(250);
  form.Constraints().SetMinHeight(150);
  form.Constraints().SetMaxWidth(400);
  form.Constraints().SetMaxHeight(300);
  form.HandleNeeded();
  struct Case {
    const char* Name;
    SIZE Asked, Held;
  };
  const Case cases[] = {{"too small", {100, 80}, {250, 150}},
                        {"too large", {900, 700}, {400, 300}},
                        {"within", {320, 220}, {320, 220}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The system itself, as when the user drags the frame: not the library's SetBounds.
    SetWindowPos(form.Handle(), nullptr, 50, 50, c.Asked.cx, c.Asked.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    RECT window{};
    GetWindowRect(form.Handle(), &window);
    EXPECT_EQ(c.Held.cx, window.right - window.left);
    EXPECT_EQ(c.Held.cy, window.bottom - window.top);
    // The form's own record has to follow the window too, though the size did not come through
    // SetBounds.
    EXPECT_TRUE(SizedTo(form, c.Held));
  }
  // Starts zeroed and is sent directly, so the four values checked can only come from the form's
  // answer to the message.
  MINMAXINFO info{};
  SendMessageW(form.Handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(250, info.ptMinTrackSize.x);
  EXPECT_EQ(150, info.ptMinTrackSize.y);
  EXPECT_EQ(400, info.ptMaxTrackSize.x);
  EXPECT_EQ(300, info.ptMaxTrackSize.y);
}

}  // namespace
}  // namespace classlib_test
