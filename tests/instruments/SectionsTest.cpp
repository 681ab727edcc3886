// Section panels on a real form: the size computation (rounding, clamped
// sections, hidden sections and bars), drags through real mouse messages in
// the adjacent and standard modes, Escape applying the previewed position,
// the container rule, coefficients that sum to nothing, and a layout kept in
// the registry.
#include <gtest/gtest.h>

#include "InstrumentTest.h"
#include "Registry.h"
#include "XPExtCtrls.h"
#include "XPSplit.h"
#include "support/CaptureTaker.h"
#include "support/FreedObjectWatch.h"
#include "support/PointParam.h"
#include "support/ApplicationErrors.h"
#include "support/RealInput.h"

#include <cfloat>
#include <cmath>
#include <utility>

using namespace tvk;
namespace instrument_test {

namespace {

struct Sections : ::testing::Test {
  testsupport::TUserHand Hand;  // the drags put the pointer where they press
  std::unique_ptr<TForm> Form = MakeForm();
  TXPSectionsPanel* P = new TXPSectionsPanel(Form.get());
  std::vector<TXPCustomSection*> S;
  Sections() {
    P->SetBounds(0, 0, 300, 400);
    P->SetParent(Form.get());
    P->HandleNeeded();
  }
  void Add(int count) {
    for (int i = 0; i < count; ++i) S.push_back(P->AddNewSection());
  }
  // Gives the keyboard to a control of the form whose key handler notes the
  // keys it gets; answers whether it has the keyboard.
  bool FocusNotingKeys(std::vector<WORD>& keys) {
    auto* edit = new TXPSection(nullptr);  // without an owner: it may sit on the form
    edit->SetBounds(0, 0, 10, 10);
    edit->SetParent(Form.get());
    Form->SetActiveControl(edit);
    edit->OnKeyDown = [&keys](TObject*, WORD& key, TShiftState) { keys.push_back(key); };
    return testsupport::TakeKeyboard(edit->Handle());
  }
  // The user's drag of section Index's bar by Dy: pressed on it, moved, and
  // (with Release) let go there.
  void Drag(int index, int dy, bool release = true) {
    TXPSectionSplitter* bar = S[std::size_t(index)]->Splitter();
    const POINT down = P->ClientToScreen(POINT{bar->Left() + 20, bar->Top() + 2});
    testsupport::MoveMouseTo(down);
    testsupport::WaitOutDoubleClick();
    testsupport::MouseDown();
    testsupport::MoveMouseTo(POINT{down.x, down.y + dy});
    if (release) testsupport::MouseUp();
  }
};

TEST_F(Sections, LastFlexibleSectionTakesTheRounding) {
  Add(2);
  ASSERT_EQ(P->AvailableLength(), 379);
  EXPECT_EQ(S[0]->BoundsRect(), (RECT{8, 8, 292, 198}));
  EXPECT_EQ(S[1]->BoundsRect(), (RECT{8, 203, 292, 392}));
  EXPECT_TRUE(S[0]->Splitter()->Visible());
  EXPECT_EQ(S[0]->Splitter()->BoundsRect(), (RECT{8, 198, 292, 203}));
  EXPECT_FALSE(S[1]->Splitter()->Visible());  // the last bar is always hidden
}

TEST_F(Sections, ClampedSectionAndHiddenOnes) {
  P->SetBounds(0, 0, 300, 200);
  Add(3);
  ASSERT_EQ(P->AvailableLength(), 174);
  S[0]->SetMinSize(100);
  S[1]->SetMinSize(10);
  S[2]->SetMinSize(10);
  P->Rearrange();
  EXPECT_EQ(S[0]->Height(), 100);
  EXPECT_EQ(S[1]->Height(), 37);
  EXPECT_EQ(S[2]->Height(), 37);
  S[2]->Hide();
  EXPECT_FALSE(S[2]->Splitter()->Visible());
  EXPECT_FALSE(S[1]->Splitter()->Visible());
  EXPECT_EQ(S[0]->Height() + S[1]->Height(), 200 - 16 - 5);
  S[2]->Show();
  EXPECT_TRUE(S[1]->Splitter()->Visible());
}

TEST_F(Sections, AdjacentDragTakesTheExcessFromTheSectionAfter) {
  Add(3);
  const int a = P->AvailableLength();  // 400 - 16 - 10 = 374
  ASSERT_EQ(a, 374);
  const int h1 = S[1]->Height(), h2 = S[2]->Height();
  // Down by 40: the middle section gives 40 and stays above its minimum.
  Drag(0, 40);
  EXPECT_EQ(S[0]->Height(), 125 + 40);
  EXPECT_EQ(S[1]->Height(), h1 - 40);
  EXPECT_EQ(S[2]->Height(), h2);
  // Further down past the middle one's minimum: the last gives the rest.
  const int h0 = S[0]->Height();
  Drag(0, 70);
  EXPECT_EQ(S[0]->Height(), h0 + 70);
  EXPECT_EQ(S[1]->Height(), 50);
  EXPECT_EQ(S[0]->Height() + S[1]->Height() + S[2]->Height(), a);
}

TEST_F(Sections, StandardDragChangesOnlyTheDraggedAndTheLast) {
  P->SetResizeMode(TXPResizeMode::xrmStandard);
  Add(3);
  const int h1 = S[1]->Height(), h2 = S[2]->Height();
  Drag(0, 30);
  EXPECT_EQ(S[1]->Height(), h1);
  EXPECT_EQ(S[2]->Height(), h2 - 30);
}

TEST_F(Sections, EscapeAppliesThePreviewedPositionAndNoActiveControlIsFine) {
  Add(2);
  const int h0 = S[0]->Height();
  // No active control: nothing is borrowed, the drag still works.
  Drag(0, 20);
  EXPECT_EQ(S[0]->Height(), h0 + 20);
  std::vector<WORD> keys;
  ASSERT_TRUE(FocusNotingKeys(keys));
  // Keys really pressed while the bar is dragged: another key goes to the
  // focused control, Escape applies the position the line shows.
  Drag(0, 30, false);
  ASSERT_TRUE(S[0]->Splitter()->Sizing());
  testsupport::PressKey('A');
  EXPECT_EQ((std::vector<WORD>{'A'}), keys);
  EXPECT_TRUE(S[0]->Splitter()->Sizing());
  testsupport::PressKey(VK_ESCAPE);
  EXPECT_FALSE(S[0]->Splitter()->Sizing());
  EXPECT_EQ(S[0]->Height(), h0 + 50);
  EXPECT_EQ((std::vector<WORD>{'A'}), keys) << "Escape was the drag's";
  testsupport::PressKey('B');
  EXPECT_EQ((std::vector<WORD>{'A', 'B'}), keys) << "the control has its handler back";
  testsupport::MouseUp();
}

// A real press and move on a bar, then another window of the program takes
// the mouse (a message box would): the drag ends as Escape ends it, giving
// back the parent's context, the line's brush and the focused control's key
// handler; the release elsewhere and later moves with no button held apply
// nothing more.
TEST_F(Sections, ACaptureAnotherWindowTakesEndsTheDragAsEscapeDoes) {
  Add(2);
  std::vector<WORD> keys;
  ASSERT_TRUE(FocusNotingKeys(keys));
  for (TResizeStyle style : {TResizeStyle::rsPattern, TResizeStyle::rsUpdate, TResizeStyle::rsLine}) {
    SCOPED_TRACE(int(style));
    P->Rearrange();
    const int before = S[0]->Height();
    TXPSectionSplitter* bar = S[0]->Splitter();
    bar->SetResizeStyle(style);
    const long brushes = GdiObjectsAlive();
    const POINT down = bar->ClientToScreen(POINT{20, 2});
    testsupport::MoveMouseTo(down);
    testsupport::MouseDown();
    testsupport::MoveMouseTo(POINT{down.x, down.y + 30});
    ASSERT_TRUE(bar->Sizing());
    {
      testsupport::TCaptureTaker taker;
      ASSERT_TRUE(taker.Holds());
      EXPECT_FALSE(bar->Sizing());
      EXPECT_EQ(S[0]->Height(), before + 30) << "applied as Escape applies it";
      EXPECT_EQ(GdiObjectsAlive(), brushes) << "the line's brush is given back";
      testsupport::PressKey(VK_ESCAPE);
      EXPECT_EQ((std::vector<WORD>{VK_ESCAPE}), keys) << "the focused control has its own handler back";
      keys.clear();
      testsupport::MoveMouseTo(POINT{down.x, down.y + 60});
      testsupport::MouseUp();
    }
    EXPECT_EQ(S[0]->Height(), before + 30) << "the release elsewhere applies nothing";
    // Moves with no button held over the panel move nothing.
    testsupport::MoveMouseTo(POINT{down.x, down.y + 50});
    testsupport::MoveMouseTo(POINT{down.x, down.y + 70});
    EXPECT_FALSE(bar->Sizing());
    EXPECT_EQ(S[0]->Height(), before + 30);
    S[0]->SetSizeCoef(1);
    S[1]->SetSizeCoef(1);
  }
}

// The bar's OnMouseDown lets another window take the mouse (a message box
// would) and the user lets go meanwhile: no drag starts, so the focused
// control keeps its own key handler and the moves after it size nothing.
TEST_F(Sections, ABarWhoseOnMouseDownLetsAnotherWindowTakeTheMouseStartsNoDrag) {
  Add(2);
  std::vector<WORD> keys;
  ASSERT_TRUE(FocusNotingKeys(keys));
  TXPSectionSplitter* bar = S[0]->Splitter();
  bar->OnMouseDown = [](TObject*, TMouseButton, TShiftState, int, int) {
    testsupport::TCaptureTaker taker;
    testsupport::MouseUp();  // goes to the other window
  };
  const int before = S[0]->Height();
  const POINT down = bar->ClientToScreen(POINT{20, 2});
  testsupport::MoveMouseTo(down);
  testsupport::WaitOutDoubleClick();
  testsupport::MouseDown();
  testsupport::MoveMouseTo(POINT{down.x, down.y + 40});
  testsupport::Settle();
  EXPECT_FALSE(bar->Sizing());
  EXPECT_EQ(S[0]->Height(), before);
  testsupport::PressKey(VK_ESCAPE);
  EXPECT_EQ((std::vector<WORD>{VK_ESCAPE}), keys) << "the focused control has its own handler";
  bar->OnMouseDown = nullptr;
}

// A release whose OnMouseUp raises ends the bar's drag all the same: the error
// reaches the application once, and the focused control's own key handler is back.
TEST_F(Sections, ARaisingOnMouseUpOfABarStillEndsItsDrag) {
  Add(2);
  std::vector<WORD> keys;
  ASSERT_TRUE(FocusNotingKeys(keys));
  testsupport::TApplicationErrors errors;
  TXPSectionSplitter* bar = S[0]->Splitter();
  bar->OnMouseUp = [](TObject*, TMouseButton, TShiftState, int, int) {
    throw Exception(L"the program's release failed");
  };
  Drag(0, 20);
  EXPECT_EQ(1, errors.Take());
  EXPECT_FALSE(bar->Sizing());
  testsupport::PressKey(VK_ESCAPE);
  EXPECT_EQ((std::vector<WORD>{VK_ESCAPE}), keys) << "the focused control has its own handler back";
}

TEST_F(Sections, ExtendedResizePreviewsEveryBar) {
  P->SetExtendedResize(true);
  Add(3);
  const int bar1 = S[1]->Splitter()->Top();
  Drag(0, 40, false);
  // The middle section gives the room: the second bar stays.
  EXPECT_EQ(S[1]->Splitter()->NewSize(), bar1);
  testsupport::MoveMouseTo(P->ClientToScreen(POINT{S[0]->Splitter()->Left() + 20, S[0]->Splitter()->Top() + 2 + 110}));
  // Past the middle one's minimum the second bar is pushed down too.
  EXPECT_EQ(S[1]->Splitter()->NewSize(), S[0]->Splitter()->NewSize() + 5 + 50);
  testsupport::MouseUp();
  EXPECT_EQ(S[1]->Splitter()->Top(), S[0]->Splitter()->Top() + 5 + 50);
}

TEST_F(Sections, RegistryBaseNamesTheKey) {
  P->SetName(L"Pins");
  EXPECT_EQ(P->LayoutKey(), L"");
  SectionsRegistryBase = [](WideString& base) { base = L"Software\\Host"; };
  EXPECT_EQ(P->LayoutKey(), L"Software\\Host\\TForm");
  P->SetRegistryKey(L"Layouts");
  EXPECT_EQ(P->LayoutKey(), L"Software\\Host\\Layouts");
  SectionsRegistryBase = nullptr;
}

TEST_F(Sections, SectionsOnlyGoIntoASectionsPanel) {
  auto* section = new TXPSection(Form.get());
  try {
    section->SetParent(Form.get());
    FAIL() << "placed in a form";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), L"TXPSection can be inserted only in TXPCustomSectionsPanel.");
  }
  EXPECT_EQ(section->Parent(), nullptr);
}

TEST_F(Sections, BorderKeepsAlignedContentOnePixelIn) {
  Add(1);
  auto* inner = new TXPSectionsPanel(nullptr);
  inner->SetAlign(TAlign::alClient);
  inner->SetParent(S[0]);
  EXPECT_EQ(inner->BoundsRect(), S[0]->ClientRect());
  S[0]->SetShowBorder(true);
  RECT expected = S[0]->ClientRect();
  InflateRect(&expected, -1, -1);
  EXPECT_EQ(inner->BoundsRect(), expected);
}

TEST_F(Sections, PanelRefusesForeignControlsBeforeTakingThem) {
  auto* foreign = new TXPSplitter(Form.get());
  try {
    foreign->SetParent(P);
    FAIL() << "placed in the panel";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), L"TXPSplitter can't be inserted into TXPSectionsPanel.");
  }
  EXPECT_EQ(foreign->Parent(), nullptr);
  EXPECT_EQ(P->ControlCount(), 0);
}

TEST_F(Sections, AProportionalDragSizesTheSectionAndKeepsTheOthersInProportion) {
  P->SetBounds(0, 0, 300, 700);  // no section at its minimum
  P->SetResizeMode(TXPResizeMode::xrmProportional);
  Add(3);
  S[1]->SetSizeCoef(2);  // the two below in unequal shares
  P->NormalizeCoefs();
  P->Rearrange();
  const int barTop = S[0]->Splitter()->Top(), height = S[0]->Height();
  const int below = S[1]->Height() + S[2]->Height();
  const double ratio = double(S[1]->Height()) / S[2]->Height();
  Drag(0, 40);
  EXPECT_EQ(barTop + 40, S[0]->Splitter()->Top());
  EXPECT_EQ(height + 40, S[0]->Height());
  EXPECT_NEAR(below - 40, S[1]->Height() + S[2]->Height(), 1) << "the others gave up what it took";
  EXPECT_NEAR(ratio, double(S[1]->Height()) / S[2]->Height(), ratio * 0.02) << "and still stand in proportion";
  double sum = 0;
  for (auto* section : S) sum += section->SizeCoef();
  EXPECT_DOUBLE_EQ(1.0, sum) << "normalised";
  // The panel grows: every section grows in its proportion.
  const int first = S[0]->Height(), available = P->AvailableLength();
  P->SetBounds(0, 0, 300, 900);
  EXPECT_NEAR(first * double(P->AvailableLength()) / available, S[0]->Height(), 2);
}

// A panel squeezed until its margins and bars leave no length: a proportional drag there has no
// length to take its share of, and the proportions hold when the panel grows again.
TEST_F(Sections, AProportionalDragWithNoLengthLeftKeepsTheProportions) {
  P->SetResizeMode(TXPResizeMode::xrmProportional);
  Add(2);
  S[0]->SetSizeCoef(1);
  S[1]->SetSizeCoef(3);
  P->NormalizeCoefs();
  P->SetBounds(0, 0, 300, 21);
  ASSERT_EQ(P->AvailableLength(), 0);
  ASSERT_TRUE(S[0]->Splitter()->Visible());
  Drag(0, 6);
  for (auto* section : S) EXPECT_TRUE(std::isfinite(section->SizeCoef())) << section->SizeCoef();
  P->SetBounds(0, 0, 300, 400);
  EXPECT_NEAR(S[0]->Height() * 3, S[1]->Height(), 4);
  EXPECT_EQ(S[0]->Height() + S[1]->Height(), P->AvailableLength());
}

// A proportional panel whose margins and bar take its whole length: a press
// on the bar ended by Escape or by another window taking the mouse applies a
// move with no length to share; the coefficients stay as they were.
TEST_F(Sections, AProportionalDragEndedWithNoLengthToShareKeepsTheCoefficients) {
  std::vector<WORD> keys;
  ASSERT_TRUE(FocusNotingKeys(keys));
  P->SetMargin(0);
  P->SetResizeMode(TXPResizeMode::xrmProportional);
  Add(2);
  for (auto* section : S) section->SetMinSize(0);
  S[1]->SetSizeCoef(3);
  P->NormalizeCoefs();
  P->SetBounds(0, 0, 300, 5);
  ASSERT_EQ(0, P->AvailableLength());
  TXPSectionSplitter* bar = S[0]->Splitter();
  ASSERT_TRUE(bar->Visible());
  const double first = S[0]->SizeCoef(), second = S[1]->SizeCoef();
  ASSERT_LT(first, second);
  std::vector<std::wstring> errors;
  Application().OnException = [&](TObject*, const std::exception_ptr& e) { errors.push_back(ExceptionMessage(e)); };
  TFinally restore{[] { Application().OnException = nullptr; }};
  for (bool escape : {true, false}) {
    SCOPED_TRACE(escape ? "Escape" : "the capture taken");
    const POINT down = bar->ClientToScreen(POINT{20, 2});
    testsupport::MoveMouseTo(down);
    testsupport::WaitOutDoubleClick();
    testsupport::MouseDown();
    ASSERT_TRUE(bar->Sizing());
    if (escape) {
      testsupport::PressKey(VK_ESCAPE);
    } else {
      testsupport::TCaptureTaker taker;
      ASSERT_TRUE(taker.Holds());
    }
    testsupport::MouseUp();
    EXPECT_FALSE(bar->Sizing());
    EXPECT_EQ(first, S[0]->SizeCoef());
    EXPECT_EQ(second, S[1]->SizeCoef());
  }
  P->SetBounds(0, 0, 300, 405);
  EXPECT_EQ(400, S[0]->Height() + S[1]->Height());
  EXPECT_NEAR(first / second * S[1]->Height(), S[0]->Height(), 1) << "laid out in the kept proportion";
  EXPECT_TRUE(errors.empty()) << (errors.empty() ? std::wstring() : errors.front());
}

TEST_F(Sections, CoefficientsSummingToNothingStayAsTheyAre) {
  P->SetResizeMode(TXPResizeMode::xrmProportional);
  Add(2);
  S[0]->SetSizeCoef(0);
  S[1]->SetSizeCoef(0);
  P->NormalizeCoefs();
  EXPECT_EQ(S[0]->SizeCoef(), 0.0);
  EXPECT_EQ(S[1]->SizeCoef(), 0.0);
  P->Rearrange();  // every section at its current extent, nothing divided by 0
  EXPECT_GE(S[0]->Height(), S[0]->MinSize());
  S[0]->SetSizeCoef(1);
  S[1]->SetSizeCoef(3);
  P->NormalizeCoefs();
  EXPECT_DOUBLE_EQ(S[0]->SizeCoef(), 0.25);
}

// A section's OnResize, raised by the layout, frees another section of the
// panel: the layout touches nothing of it and lays the sections left out
// whole, top margin to bottom margin.
TEST(SectionsFreedDuringLayout, ASectionsOnResizeThatFreesAnotherLeavesItUntouched) {
  struct Case {
    const char* What;
    std::size_t Freed, Raiser;
    std::function<void(TXPSectionsPanel&)> Trigger;
  } cases[] = {
      {"resized, the first freed by the second", 0, 1, [](TXPSectionsPanel& p) { p.SetBounds(0, 0, 300, 420); }},
      {"resized, the second freed by the first", 1, 0, [](TXPSectionsPanel& p) { p.SetBounds(0, 0, 300, 420); }},
      {"resized, the last freed by the first", 2, 0, [](TXPSectionsPanel& p) { p.SetBounds(0, 0, 300, 420); }},
      {"margin set, the first freed by the last", 0, 2, [](TXPSectionsPanel& p) { p.SetMargin(20); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    testsupport::TFreedObjectWatch watch;
    auto form = MakeForm();
    auto* panel = new TXPSectionsPanel(form.get());
    panel->SetBounds(0, 0, 300, 290);
    panel->SetParent(form.get());
    panel->HandleNeeded();
    std::vector<TXPCustomSection*> s;
    for (int i = 0; i < 3; ++i) {
      auto* section = new testsupport::TGuarded<TXPSection>(form.get());
      panel->AddSection(section);
      section->HandleNeeded();
      s.push_back(section);
    }
    std::vector<std::wstring> errors;
    Application().OnException = [&](TObject*, const std::exception_ptr& e) { errors.push_back(ExceptionMessage(e)); };
    bool freed = false;
    s[c.Raiser]->OnResize = [&](TObject*) {
      if (std::exchange(freed, true)) return;
      delete s[c.Freed];
    };
    c.Trigger(*panel);
    Application().OnException = nullptr;
    EXPECT_TRUE(freed);
    EXPECT_EQ(0, watch.Touches());
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? std::wstring() : errors.front());
    TXPCustomSection* const gone = s[c.Freed];
    std::erase(s, gone);
    ASSERT_EQ(2, panel->SectionCount());
    const int margin = panel->Margin();
    EXPECT_EQ(margin, s[0]->Top());
    EXPECT_EQ(s[0]->Top() + s[0]->Height() + panel->SplitterWidth(), s[1]->Top());
    EXPECT_EQ(panel->ClientHeight() - margin, s[1]->Top() + s[1]->Height()) << "laid out again for the two left";
    EXPECT_TRUE(s[0]->Splitter()->Visible());
    EXPECT_FALSE(s[1]->Splitter()->Visible());
    for (auto* section : s) section->OnResize = nullptr;
  }
}

TEST_F(Sections, LayoutKeptInTheRegistryOnlyWithAKey) {
  P->SetName(L"Pins");
  Add(2);
  EXPECT_FALSE(P->LoadLayout());  // no key: nothing read
  const WideString key = L"Software\\TovikTests\\Sections" + std::to_wstring(GetCurrentProcessId());
  P->SetRegistryKey(key);
  S[0]->SetSizeCoef(0.3);
  S[1]->SetSizeCoef(0.7);
  S[1]->Hide();
  P->SaveLayout();
  TRegistryIniFile ini(key);
  EXPECT_DOUBLE_EQ(ini.ReadFloat(L"", L"Pins_SizeCoef0", 0), 0.3);
  EXPECT_FALSE(ini.ReadBool(L"", L"Pins_Visibility1", true));
  // Another panel of the same name (another owner) reads it back.
  std::unique_ptr<TXPSectionsPanel> other(new TXPSectionsPanel(nullptr));
  other->SetName(L"Pins");
  other->SetBounds(0, 0, 300, 400);
  other->SetParent(Form.get());
  auto* a = other->AddNewSection();
  auto* b = other->AddNewSection();
  other->SetRegistryKey(key);
  EXPECT_TRUE(other->LoadLayout());
  EXPECT_DOUBLE_EQ(a->SizeCoef(), 0.3);
  EXPECT_FALSE(b->Visible());
  TRegistryIniFile::EraseKey(key);
  EXPECT_FALSE(TRegistryIniFile(key).ValueExists(L"", L"Pins_SizeCoef0"));
}

// A stored coefficient that is not a number, endless or negative is not
// taken: the layout stays as it was and lays out without an error.
TEST_F(Sections, ADamagedStoredCoefficientLeavesTheSectionAsItWas) {
  P->SetName(L"Pins");
  Add(2);
  const int before = S[0]->Height();
  const WideString key = L"Software\\TovikTests\\SectionsDamaged" + std::to_wstring(GetCurrentProcessId());
  P->SetRegistryKey(key);
  std::vector<std::wstring> errors;
  Application().OnException = [&](TObject*, const std::exception_ptr& e) { errors.push_back(ExceptionMessage(e)); };
  const double coef = S[0]->SizeCoef();
  for (double bad : {std::nan(""), HUGE_VAL, -0.5, 1e308, DBL_MAX, kMaxSizeCoef * 2}) {
    TRegistryIniFile(key).WriteFloat(L"", L"Pins_SizeCoef0", bad);
    EXPECT_TRUE(P->LoadLayout());
    EXPECT_EQ(coef, S[0]->SizeCoef()) << bad;
    P->SetBounds(0, 0, 300, 401);
    P->SetBounds(0, 0, 300, 400);
    EXPECT_EQ(before, S[0]->Height()) << bad;
  }
  Application().OnException = nullptr;
  EXPECT_TRUE(errors.empty()) << (errors.empty() ? std::wstring() : errors.front());
  TRegistryIniFile::EraseKey(key);
}

// What a program gives SetSizeCoef is clamped to [0, kMaxSizeCoef] (NaN
// keeps the coefficient); the layout then lays out without an error.
TEST_F(Sections, AGivenCoefficientIsClampedAndLaysOutWithoutAnError) {
  Add(2);
  std::vector<std::wstring> errors;
  Application().OnException = [&](TObject*, const std::exception_ptr& e) { errors.push_back(ExceptionMessage(e)); };
  TFinally restore{[] { Application().OnException = nullptr; }};
  const struct {
    double Given, Kept;
  } cases[] = {{1e308, kMaxSizeCoef}, {DBL_MAX, kMaxSizeCoef}, {HUGE_VAL, kMaxSizeCoef},
               {-1e300, 0},          {std::nan(""), 0.5},       {kMaxSizeCoef, kMaxSizeCoef}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Given);
    S[0]->SetSizeCoef(0.5);
    S[0]->SetSizeCoef(c.Given);
    EXPECT_EQ(c.Kept, S[0]->SizeCoef());
    P->SetBounds(0, 0, 300, 401);
    P->SetBounds(0, 0, 300, 400);
    EXPECT_EQ(P->AvailableLength(), S[0]->Height() + S[1]->Height());
    EXPECT_GE(S[1]->Height(), S[1]->MinSize());
  }
  EXPECT_TRUE(errors.empty()) << (errors.empty() ? std::wstring() : errors.front());
}

// SaveInRegistry as a form uses it: the layout read in Loaded, kept as the panel goes.
TEST_F(Sections, APanelKeepingItsLayoutStoresItAsItGoesAndReadsItWhenLoaded) {
  const WideString key = L"Software\\TovikTests\\SectionsKept" + std::to_wstring(GetCurrentProcessId());
  auto prepare = [&](TXPSectionsPanel& panel) {
    panel.SetName(L"Pins");
    panel.SetBounds(0, 0, 300, 400);
    panel.SetParent(Form.get());
    panel.SetRegistryKey(key);
    panel.SetSaveInRegistry(true);
  };
  prepare(*P);
  Add(3);
  Drag(0, 40);
  S[2]->Hide();
  const RECT first = S[0]->BoundsRect(), second = S[1]->BoundsRect();
  ASSERT_NE(first.bottom - first.top, second.bottom - second.top) << "the drag made them differ";
  delete P;
  TRegistryIniFile ini(key);
  EXPECT_FALSE(ini.ReadBool(L"", L"Pins_Visibility2", true));
  EXPECT_TRUE(ini.ValueExists(L"", L"Pins_SizeCoef0"));

  P = new TXPSectionsPanel(Form.get());
  prepare(*P);
  S.clear();
  Add(3);
  P->Loaded();
  EXPECT_FALSE(S[2]->Visible());
  EXPECT_EQ(first, S[0]->BoundsRect());
  EXPECT_EQ(second, S[1]->BoundsRect());
  P->SetSaveInRegistry(false);
  TRegistryIniFile::EraseKey(key);
}

// Sections at the largest minimum with bars of the largest width, as many as
// first carry the layout past an int: every section and bar lies at or below
// the one before and none above the top margin.
TEST_F(Sections, ManySectionsAtTheLargestSizesNeverGoBackUp) {
  struct Row {
    int Count, MinSize, SplitterWidth;
  };
  // 1024 sections and bars of 2^20 each reach 2^31: the 1025th starts past an int.
  for (const Row& row : {Row{1025, kMaxSize, kMaxSize}}) {
    WithinUpdate(P, [&] {
      Add(row.Count - int(S.size()));
      for (TXPCustomSection* s : S) s->SetMinSize(row.MinSize);
      P->SetSplitterWidth(row.SplitterWidth);
    });
    const int margin = S[0]->Top();
    EXPECT_GE(margin, 0);
    for (std::size_t i = 1; i < S.size(); ++i) {
      SCOPED_TRACE(::testing::Message() << row.Count << " sections, section " << i);
      EXPECT_GE(S[i]->Top(), S[i - 1]->Top());
      EXPECT_GE(S[i]->Top(), margin);
      if (S[i]->Splitter()->Visible()) {
        EXPECT_GE(S[i]->Splitter()->Top(), S[i - 1]->Splitter()->Top());
        EXPECT_GE(S[i]->Splitter()->Top(), margin);
      }
      if (HasFailure()) break;
    }
  }
}

}  // namespace

}  // namespace instrument_test
