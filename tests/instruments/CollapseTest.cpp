// Collapsible section panels on a real form: the pin-state panel's geometry,
// the last shown section kept open without CanCloseAll, the widened top
// margin, expand buttons of single sections and of runs with their hints and
// menu, a stored all-collapsed layout, a hidden section shown again expanded,
// and an animated user collapse leaving the screen as it was.
#include <gtest/gtest.h>

#include "InstrumentTest.h"
#include "InstrumentTypes.h"
#include "Registry.h"
#include "StdCtrls.h"
#include "Timers.h"
#include "XPSplit.h"
#include "support/FreedObjectWatch.h"
#include "support/HintMouse.h"
#include "support/RealInput.h"
#include "support/ShownMenu.h"

#include <functional>
#include <climits>
#include <string>
#include <vector>

using namespace tvk;
namespace instrument_test {

namespace {

struct Collapse : ::testing::Test {
  std::unique_ptr<TForm> Form = MakeForm();
  TXPCollapseSectionsPanel* P = new TXPCollapseSectionsPanel(Form.get());
  std::vector<TXPCustomCollapseSection*> S;
  Collapse() {
    Form->SetBounds(0, 0, 800, 700);  // the whole panel shows, for the user's clicks
    P->SetBounds(0, 0, 321, 624);
    P->SetMargin(1);
    P->SetParent(Form.get());
    P->HandleNeeded();
  }
  void Add(std::initializer_list<const wchar_t*> captions) {
    for (const wchar_t* c : captions) {
      auto* s = static_cast<TXPCustomCollapseSection*>(P->AddNewSection());
      s->SetCaption(c);
      S.push_back(s);
    }
  }
};

TEST_F(Collapse, PinStatePanelGeometry) {
  Add({L"Symbol", L"Footprint"});
  EXPECT_EQ(S[0]->BoundsRect(), (RECT{1, 1, 308, 309}));
  EXPECT_EQ(S[1]->BoundsRect(), (RECT{1, 314, 308, 623}));
  // The collapse buttons in the right-hand column, at each section's top.
  EXPECT_TRUE(S[0]->CollapseButton()->Visible());
  EXPECT_EQ(S[0]->CollapseButton()->BoundsRect(), (RECT{310, 3, 319, 9}));
  EXPECT_EQ(S[1]->CollapseButton()->Top(), 316);
  EXPECT_FALSE(S[0]->ExpandButton()->Visible());
  EXPECT_EQ(S[0]->CollapseButton()->Parent(), P);  // beside the section, not in it
}

TEST_F(Collapse, ChevronsShowTheirBackground) {
  Add({L"Symbol", L"Footprint"});
  for (TXPArrowButton* b : {static_cast<TXPArrowButton*>(S[0]->CollapseButton()),
                            static_cast<TXPArrowButton*>(S[0]->ExpandButton())}) {
    TBitmap shot;
    styled_test::MakeCanvas(shot, b->Width(), b->Height(), clWhite);
    b->PaintTo(shot.Canvas().Handle());
    if (!b->IsExpandButton()) {
      EXPECT_EQ(styled_test::PixelAt(shot, 0, 0), clWhite);  // above the chevron's slope
    }
    EXPECT_EQ(styled_test::PixelAt(shot, 0, b->Height() - 1), clWhite) << b->ClassName();
    EXPECT_GT(styled_test::InkIn(shot, clWhite, RECT{0, 0, b->Width(), b->Height()}), 10) << b->ClassName();
  }
}

TEST_F(Collapse, LastShownSectionStaysOpenAndTheTopMarginWidens) {
  Add({L"Symbol", L"Footprint"});
  S[0]->UserSetCollapsed(true);
  EXPECT_TRUE(S[0]->Collapsed());
  EXPECT_TRUE(S[0]->Visible());  // collapsed is not hidden
  EXPECT_FALSE(IsWindowVisible(S[0]->Handle()));
  EXPECT_FALSE(S[1]->CollapseButton()->Visible());
  S[1]->SetCollapsed(true);  // refused without a word
  EXPECT_FALSE(S[1]->Collapsed());
  EXPECT_EQ(P->GetTopMargin(), 7);
  EXPECT_EQ(S[1]->BoundsRect(), (RECT{1, 7, 308, 623}));
  // Its expand button sits in the widened top margin.
  TXPExpandButton* expand = S[0]->ExpandButton();
  EXPECT_TRUE(expand->Visible());
  EXPECT_EQ(expand->BoundsRect(), (RECT{310, 2, 319, 7}));
  EXPECT_EQ(expand->HintText(), L"Show Symbol");
  ClickAt(P->Handle(), 312, 4, 312, 4);
  EXPECT_FALSE(S[0]->Collapsed());
  EXPECT_EQ(S[0]->BoundsRect(), (RECT{1, 1, 308, 309}));
  // With CanCloseAll the last one goes too, and the bottom margin makes room for its button.
  P->SetCanCloseAll(true);
  S[1]->SetCollapsed(true);
  S[0]->SetCollapsed(true);
  EXPECT_TRUE(S[0]->Collapsed() && S[1]->Collapsed());
  EXPECT_EQ(P->GetBottomMargin(), 7);
}

// A hidden section takes no room and has no button: the margins are the
// panel's own, as if it were absent.
TEST_F(Collapse, AHiddenFirstOrLastSectionLeavesTheMarginsAsIfAbsent) {
  Add({L"Symbol", L"Footprint", L"Pins"});
  S[0]->SetVisible(false);
  EXPECT_EQ(1, P->GetTopMargin());
  EXPECT_EQ(1, S[1]->Top());
  S[0]->SetVisible(true);
  S[2]->SetVisible(false);
  EXPECT_EQ(1, P->GetBottomMargin());
  EXPECT_EQ(623, S[1]->BoundsRect().bottom);
  // Nothing shown that could collapse: no column for the buttons.
  for (auto* s : S) s->SetVisible(false);
  EXPECT_EQ(1, P->GetRightMargin());
  for (auto* s : S) s->SetVisible(true);
  // A collapsed one keeps the room for its button.
  S[2]->SetVisible(true);
  S[2]->SetCollapsed(true);
  EXPECT_EQ(7, P->GetBottomMargin());
}

TEST_F(Collapse, TheMouseRestingOnAChevronShowsWhatItHidesOrShows) {
  hint_test::TestHintPauses pauses(30, 10);
  SetWindowPos(Form->Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  Add({L"Symbol", L"Footprint"});
  TXPCollapseButton* collapse = S[0]->CollapseButton();
  hint_test::MoveMouseOnto(*collapse, POINT{collapse->Width() / 2, collapse->Height() / 2});
  EXPECT_EQ(L"Hide Symbol", hint_test::WaitForHint());
  Application().CancelHint();
  S[0]->UserSetCollapsed(true);
  TXPExpandButton* expand = S[0]->ExpandButton();
  ASSERT_TRUE(expand->Visible());
  hint_test::MoveMouseOnto(*expand, POINT{expand->Width() / 2, expand->Height() / 2});
  EXPECT_EQ(L"Show Symbol", hint_test::WaitForHint());
}

TEST_F(Collapse, RunOfCollapsedSectionsSharesOneButton) {
  Add({L"A", L"B", L"C"});
  EXPECT_EQ(S[0]->CollapseButton()->HintText(), L"Hide A");
  S[1]->UserSetCollapsed(true);
  TXPExpandButton* single = S[1]->ExpandButton();
  ASSERT_TRUE(single->Visible());
  EXPECT_FALSE(single->Multiple());
  EXPECT_EQ(single->Height(), 5);
  EXPECT_EQ(single->Top(), S[2]->Top() - 5);  // in the gap above the third section
  EXPECT_EQ(single->HintText(), L"Show B");
  S[2]->UserSetCollapsed(true);
  EXPECT_TRUE(single->Visible());
  EXPECT_FALSE(S[2]->ExpandButton()->Visible());
  EXPECT_TRUE(single->Multiple());
  EXPECT_EQ(single->Height(), 7);
  // Below the last shown section, in the bottom margin.
  EXPECT_EQ(single->Top(), S[0]->Top() + S[0]->Height() + 5 - 7);
  EXPECT_EQ(single->HintText(), L"Show hidden sections");
  // The host may word it otherwise.
  int listed = 0;
  P->OnGetButtonHint = [&](TObject*, TList& sections, bool collapsed, WideString& hint) {
    listed = sections.Count();
    if (collapsed) hint = L"Show " + std::to_wstring(listed) + L" sections";
  };
  EXPECT_EQ(single->HintText(), L"Show 2 sections");
  EXPECT_EQ(listed, 2);
  // A click opens the menu of both, in section order; its loop is ended by a timer.
  std::vector<WideString> captions;
  TTimer closer(nullptr);
  closer.SetInterval(150);
  closer.SetOnTimer([&](TObject*) {
    TMenuItem& items = P->HiddenPopupMenu().Items();
    for (int i = 0; i < items.Count(); ++i) captions.push_back(items.Items(i)->Caption());
    EndMenu();
    closer.SetEnabled(false);
  });
  ClickAt(P->Handle(), single->Left() + 4, single->Top() + 3, single->Left() + 4, single->Top() + 3);
  EXPECT_EQ(captions, (std::vector<WideString>{L"B", L"C"}));
  // An item expands its section.
  P->HiddenPopupMenu().Items().Items(1)->Click();
  EXPECT_FALSE(S[2]->Collapsed());
  EXPECT_TRUE(S[1]->Collapsed());
  EXPECT_FALSE(S[1]->ExpandButton()->Multiple());
}

TEST_F(Collapse, FreedSectionLeavesTheSharedButton) {
  Add({L"A", L"B", L"C"});
  S[1]->SetCollapsed(true);
  S[2]->SetCollapsed(true);
  ASSERT_TRUE(S[1]->ExpandButton()->Multiple());
  delete S[2];
  EXPECT_EQ(S[1]->ExpandButton()->HintText(), L"Show B");
}

// The user's click on a run's button opens the hidden sections' menu with its right edge at the
// cursor, so that it stays over the panel.
TEST_F(Collapse, TheHiddenSectionsMenuOpensRightAlignedAtTheCursor) {
  Add({L"A", L"B", L"C"});
  S[1]->SetCollapsed(true);
  S[2]->SetCollapsed(true);
  TXPExpandButton* shared = S[1]->ExpandButton();
  ASSERT_TRUE(shared->Multiple());
  testsupport::TShownMenu menu;
  ClickAt(P->Handle(), shared->Left() + 4, shared->Top() + 3, shared->Left() + 4, shared->Top() + 3);
  ASSERT_FALSE(IsRectEmpty(&menu.Rect()));
  EXPECT_EQ(menu.Rect().right, menu.Cursor().x);
  EXPECT_EQ(menu.Rect().top, menu.Cursor().y);
}

// A section freed in place leaves the panel as RemoveSection takes one out: freed at the head of
// a run, the rest of the run gets its button; freed while shown, the shown ones take its room.
TEST_F(Collapse, AFreedSectionLeavesThePanelLaidOutAsARemovedOne) {
  Add({L"A", L"B", L"C", L"D"});
  S[1]->SetCollapsed(true);
  S[2]->SetCollapsed(true);
  ASSERT_TRUE(S[1]->ExpandButton()->Multiple());
  delete S[1];
  TXPExpandButton* rest = S[2]->ExpandButton();
  EXPECT_TRUE(rest->Visible());
  EXPECT_EQ(rest->HintText(), L"Show C");
  const int before = S[0]->Height();
  delete S[3];
  const RECT freed = S[0]->BoundsRect();
  EXPECT_GT(S[0]->Height(), before) << "A takes the room D left";
  P->Rearrange();
  EXPECT_EQ(S[0]->BoundsRect(), freed) << "laid out as a fresh layout lays it out";
  EXPECT_TRUE(rest->Visible());
}

// The user opens the shared button's menu and clicks its item Index (its
// rectangle read from the menu shown); WhileShown runs first, as a program's
// timer would. Answers whether the click closed the menu (a menu it left
// open is closed after two seconds, so that the test fails rather than hangs).
bool PickFromTheMenu(TXPCollapseSectionsPanel& panel, TXPExpandButton& button, UINT index,
                     const std::function<void()>& whileShown) {
  bool clicked = false, leftOpen = false;
  DWORD clickedAt = 0;
  TTimer hand(nullptr);
  hand.SetInterval(40);
  hand.SetOnTimer([&](TObject*) {
    HWND shown = FindWindowW(L"#32768", nullptr);
    if (clicked) {
      if (GetTickCount() - clickedAt > 2000) {
        leftOpen = true;
        EndMenu();
        hand.SetEnabled(false);
      }
      return;
    }
    if (!shown || !IsWindowVisible(shown)) return;
    auto menu = reinterpret_cast<HMENU>(SendMessageW(shown, 0x01E1 /* MN_GETHMENU */, 0, 0));
    RECT item{};
    if (!menu || !GetMenuItemRect(nullptr, menu, index, &item) || IsRectEmpty(&item)) return;
    whileShown();
    clicked = true;
    clickedAt = GetTickCount();
    testsupport::TInputLeftToLoop toTheMenu;
    testsupport::ClickAt(POINT{(item.left + item.right) / 2, (item.top + item.bottom) / 2});
  });
  ClickAt(panel.Handle(), button.Left() + 4, button.Top() + 3, button.Left() + 4, button.Top() + 3);
  testsupport::PumpUntil([&] { return clicked && !FindWindowW(L"#32768", nullptr); }, 3000);
  hand.SetEnabled(false);
  return clicked && !leftOpen;
}

// The program frees a section while the shared button's menu lists it; the
// user then clicks that section's item: the pick does nothing. A live
// section's item, clicked the same way, still expands it.
TEST_F(Collapse, PickingASectionFreedWhileTheMenuShowsDoesNothing) {
  testsupport::TFreedObjectWatch watch;
  testsupport::TUserHand hand;
  Add({L"A", L"B"});
  auto* c = new testsupport::TGuarded<TXPCollapseSection>(Form.get());
  c->SetCaption(L"C");
  P->AddSection(c);
  Add({L"D"});
  for (TXPCustomCollapseSection* s : {S[1], static_cast<TXPCustomCollapseSection*>(c), S[2]}) s->SetCollapsed(true);
  TXPExpandButton* shared = S[1]->ExpandButton();
  ASSERT_TRUE(shared->Multiple());
  EXPECT_TRUE(PickFromTheMenu(*P, *shared, 1, [&] { delete c; }));
  EXPECT_EQ(watch.Touches(), 0) << "the freed section was touched";
  EXPECT_TRUE(S[1]->Collapsed());
  EXPECT_TRUE(S[2]->Collapsed());
  // B and D now share the button; D's item is the second.
  ASSERT_TRUE(shared->Multiple());
  EXPECT_TRUE(PickFromTheMenu(*P, *shared, 1, [] {}));
  EXPECT_FALSE(S[2]->Collapsed());
  EXPECT_TRUE(S[1]->Collapsed());
}

// An OnCollapsing handler that expands the section again wins: the user's
// collapse stops there and reports no collapse.
TEST_F(Collapse, ACollapsingHandlerThatExpandsAgainStopsTheUsersCollapse) {
  Add({L"A", L"B"});
  std::vector<std::string> events;
  S[0]->OnCollapsing = [&](TObject*) {
    events.push_back("collapsing");
    S[0]->SetCollapsed(false);
  };
  S[0]->OnExpanding = [&](TObject*) { events.push_back("expanding"); };
  S[0]->OnExpand = [&](TObject*) { events.push_back("expand"); };
  S[0]->OnCollapse = [&](TObject*) { events.push_back("collapse"); };
  const RECT chevron = S[0]->CollapseButton()->BoundsRect();
  ClickAt(P->Handle(), chevron.left + 3, chevron.top + 2, chevron.left + 3, chevron.top + 2);
  Pump(50);
  EXPECT_EQ(events, (std::vector<std::string>{"collapsing", "expanding", "expand"}));
  EXPECT_FALSE(S[0]->Collapsed());
  EXPECT_TRUE(IsWindowVisible(S[0]->Handle()));
  EXPECT_TRUE(S[0]->CollapseButton()->Visible());
}

TEST_F(Collapse, StoredAllCollapsedLayoutKeepsTheLastOpen) {
  P->SetName(L"Pins");
  Add({L"A", L"B", L"C"});
  const WideString key = L"Software\\TovikTests\\Collapse" + std::to_wstring(GetCurrentProcessId());
  {
    TRegistryIniFile ini(key);
    for (int i = 0; i < 3; ++i) {
      ini.WriteBool(L"", L"Pins_Visibility" + std::to_wstring(i), true);
      ini.WriteBool(L"", L"Pins_Collapsed" + std::to_wstring(i), true);
    }
  }
  P->SetRegistryKey(key);
  EXPECT_TRUE(P->LoadLayout());
  EXPECT_TRUE(S[0]->Collapsed());
  EXPECT_TRUE(S[1]->Collapsed());
  EXPECT_FALSE(S[2]->Collapsed());
  EXPECT_EQ(S[2]->BoundsRect(), (RECT{1, 7, 308, 623}));
  S[2]->SetCollapsible(false);
  S[0]->SetCollapsed(false);
  P->SaveLayout();
  EXPECT_FALSE(TRegistryIniFile(key).ReadBool(L"", L"Pins_Collapsed0", true));
  EXPECT_TRUE(TRegistryIniFile(key).ReadBool(L"", L"Pins_Collapsed1", false));
  TRegistryIniFile::EraseKey(key);
}

// SaveInRegistry as a form uses it: the layout read in Loaded, kept as the panel goes.
TEST_F(Collapse, APanelKeepingItsLayoutStoresTheCollapsedStateAsItGoes) {
  const WideString key = L"Software\\TovikTests\\CollapseKept" + std::to_wstring(GetCurrentProcessId());
  auto prepare = [&](TXPCollapseSectionsPanel& panel) {
    panel.SetName(L"Pins");
    panel.SetRegistryKey(key);
    panel.SetSaveInRegistry(true);
  };
  prepare(*P);
  Add({L"Symbol", L"Footprint"});
  {
    // The user collapses the first section with its chevron.
    testsupport::TUserHand hand;
    TXPCollapseButton* chevron = S[0]->CollapseButton();
    testsupport::MoveMouseTo(chevron->ClientToScreen(POINT{chevron->Width() / 2, chevron->Height() / 2}));
    testsupport::MouseDown();
    testsupport::MouseUp();
  }
  ASSERT_TRUE(S[0]->Collapsed());
  delete P;
  P = nullptr;
  TRegistryIniFile ini(key);
  EXPECT_TRUE(ini.ReadBool(L"", L"Pins_Collapsed0", false));
  EXPECT_FALSE(ini.ReadBool(L"", L"Pins_Collapsed1", true));
  EXPECT_TRUE(ini.ValueExists(L"", L"Pins_SizeCoef0"));

  // A new panel of that name reads it back when it is loaded.
  P = new TXPCollapseSectionsPanel(Form.get());
  P->SetBounds(0, 0, 321, 624);
  P->SetMargin(1);
  P->SetParent(Form.get());
  prepare(*P);
  S.clear();
  Add({L"Symbol", L"Footprint"});
  P->Loaded();
  EXPECT_TRUE(S[0]->Collapsed());
  EXPECT_FALSE(S[1]->Collapsed());
  P->SetSaveInRegistry(false);
  TRegistryIniFile::EraseKey(key);
}

TEST_F(Collapse, HiddenCollapsedSectionComesBackExpanded) {
  Add({L"A", L"B"});
  int collapses = 0, expands = 0;
  S[0]->OnCollapse = [&](TObject*) { ++collapses; };
  S[0]->OnExpand = [&](TObject*) { ++expands; };
  S[0]->SetCollapsed(true);
  S[0]->Hide();
  EXPECT_FALSE(S[0]->ExpandButton()->Visible());  // hidden sections have no button
  S[0]->Show();
  EXPECT_FALSE(S[0]->Collapsed());
  EXPECT_TRUE(IsWindowVisible(S[0]->Handle()));
  EXPECT_EQ(S[0]->BoundsRect(), (RECT{1, 1, 308, 309}));
  EXPECT_EQ(collapses, 1);
  EXPECT_EQ(expands, 1);
}

// A section the program hid between two collapsed ones does not split their
// run: one button shows for both (two at one place would hide the first),
// and the user brings either back from its menu.
TEST_F(Collapse, AHiddenSectionBetweenCollapsedOnesLeavesThemOneButton) {
  testsupport::TUserHand hand;
  Add({L"A", L"B", L"C", L"D"});
  S[1]->Hide();
  S[0]->SetCollapsed(true);
  S[2]->SetCollapsed(true);
  TXPExpandButton* shared = S[0]->ExpandButton();
  ASSERT_TRUE(shared->Visible());
  EXPECT_FALSE(S[2]->ExpandButton()->Visible());
  EXPECT_TRUE(shared->Multiple());
  EXPECT_EQ(shared->Top(), S[3]->Top() - shared->Height());
  EXPECT_TRUE(PickFromTheMenu(*P, *shared, 0, [] {}));
  EXPECT_FALSE(S[0]->Collapsed()) << "A came back from the menu";
  EXPECT_TRUE(S[2]->Collapsed());
}

// Collapsing by its chevron a section whose edit has the focus: the panel
// takes the focus, and a key typed then does not reach the hidden edit.
TEST_F(Collapse, ASectionCollapsedWhileItsEditHasTheFocusHandsTheFocusToThePanel) {
  Add({L"A", L"B"});
  auto* edit = new TEdit(Form.get());
  edit->SetParent(S[0]);
  edit->SetBounds(5, 5, 100, 20);
  int exits = 0;
  edit->OnExit = [&](TObject*) { ++exits; };
  edit->SetFocus();
  ASSERT_EQ(edit->Handle(), GetFocus());
  testsupport::TUserHand hand;
  TControl* chevron = S[0]->CollapseButton();
  testsupport::ClickAt(chevron->ClientToScreen(POINT{chevron->Width() / 2, chevron->Height() / 2}));
  ASSERT_TRUE(S[0]->Collapsed());
  EXPECT_EQ(P->Handle(), GetFocus());
  EXPECT_EQ(1, exits);
  testsupport::PressKey('A');
  EXPECT_EQ(L"", edit->Text());
}

TEST(CollapseBeforeWindows, CollapsedSectionGetsAHiddenWindow) {
  std::unique_ptr<TForm> form(CreateComponent<TForm>(nullptr, kCreateNew));
  auto* panel = new TXPCollapseSectionsPanel(form.get());
  panel->SetBounds(0, 0, 300, 400);
  panel->SetParent(form.get());
  auto* a = static_cast<TXPCustomCollapseSection*>(panel->AddNewSection());
  auto* b = static_cast<TXPCustomCollapseSection*>(panel->AddNewSection());
  b->SetCollapsed(true);
  form->Show();
  ASSERT_TRUE(b->HandleAllocated());
  EXPECT_FALSE(IsWindowVisible(b->Handle()));
  EXPECT_TRUE(IsWindowVisible(a->Handle()));
  EXPECT_EQ(a->Height(), 400 - 8 - 8);  // alone: the whole height less the margins
}

TEST_F(Collapse, AnimatedUserCollapseDrawsFramesAndLeavesTheScreenAsItWas) {
  Add({L"A", L"B"});
  P->CollapseProperties().SetSteps(3);
  P->CollapseProperties().SetInterval(1);
  const POINT origin = P->ClientToScreen(POINT{0, 0});
  TBitmap screen;
  styled_test::MakeCanvas(screen, origin.x + 400, origin.y + 700, 0x808080);
  TAnimationCapture capture(screen);
  for (TXPAnimationKind kind : {TXPAnimationKind::xakFocusRects, TXPAnimationKind::xakFading}) {
    SCOPED_TRACE(int(kind));
    P->CollapseProperties().SetAnimationKind(kind);
    const auto before = capture.Shot();
    capture.Run([&] { S[0]->UserSetCollapsed(true); }, 1);
    EXPECT_TRUE(S[0]->Collapsed());
    ASSERT_FALSE(capture.Middle.empty()) << "no middle frame";
    EXPECT_NE(capture.Middle, before);
    S[0]->SetCollapsed(false);  // from code: no animation
    const auto after = capture.Shot();
    EXPECT_NE(capture.Middle, after);
    EXPECT_EQ(after, before);
  }
}

// However large the steps and interval a program gives, a collapse's animation ends within its bound; sane
// values still show every step for its interval.
TEST_F(Collapse, AnAnimationEndsPromptlyForAnyStepsAndIntervalAndShowsEveryStepOfSaneOnes) {
  Add({L"A", L"B"});
  const POINT origin = P->ClientToScreen(POINT{0, 0});
  TBitmap screen;
  styled_test::MakeCanvas(screen, origin.x + 400, origin.y + 700, 0x808080);
  TAnimationCapture capture(screen);
  struct Case {
    TXPAnimationKind Kind;
    int Steps, Interval;
    int Frames;         // frames shown, both passes of the focus rectangles
    int HeldAtLeastMs;  // the frames' delays at least add up to this
  };
  constexpr int kFocus = 2 * kMaxAnimationFrames;
  const Case cases[] = {
      {TXPAnimationKind::xakFocusRects, 3, 1, 6, 6},
      {TXPAnimationKind::xakFocusRects, 16, 4, 32, 128},  // the defaults
      {TXPAnimationKind::xakFading, 16, 4, 16, 64},
      {TXPAnimationKind::xakFocusRects, INT_MAX, INT_MAX, kFocus, 0},
      {TXPAnimationKind::xakFading, INT_MAX, INT_MAX, kMaxAnimationFrames, 0},
      {TXPAnimationKind::xakFocusRects, INT_MAX, 0, kFocus, 0},
      {TXPAnimationKind::xakFading, 1, INT_MAX, 1, 0},
      {TXPAnimationKind::xakFocusRects, INT_MIN, INT_MIN, 2, 0},  // one step, no delay
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.Kind) << ": " << c.Steps << " steps of " << c.Interval << " ms");
    P->CollapseProperties().SetAnimationKind(c.Kind);
    P->CollapseProperties().SetSteps(c.Steps);
    P->CollapseProperties().SetInterval(c.Interval);
    const auto before = capture.Shot();
    capture.Run([&] { S[0]->UserSetCollapsed(true); }, 0);
    EXPECT_TRUE(S[0]->Collapsed());
    EXPECT_EQ(capture.Frames, c.Frames);
    ASSERT_TRUE(capture.SleepRouted);
    EXPECT_GE(capture.HeldMs, std::uint64_t(c.HeldAtLeastMs));
    // Held at most the bound, far below the asked 2^31 ms.
    EXPECT_LE(capture.HeldMs, std::uint64_t(kMaxAnimationMs));
    S[0]->SetCollapsed(false);  // from code: no animation
    EXPECT_EQ(capture.Shot(), before) << "the screen left as it was";
  }
  // The system's slide lasts the interval, up to the bound.
  std::vector<DWORD> durations;
  SetWindowSlider([&](HWND window, DWORD duration, DWORD flags) {
    durations.push_back(duration);
    ShowWindow(window, flags & AW_HIDE ? SW_HIDE : SW_SHOWNA);
    return true;
  });
  struct Restore {
    ~Restore() { SetWindowSlider(nullptr); }
  } restore;
  P->CollapseProperties().SetAnimationKind(TXPAnimationKind::xakSliding);
  for (int interval : {40, INT_MAX}) {
    P->CollapseProperties().SetInterval(interval);
    S[0]->UserSetCollapsed(true);
    S[0]->SetCollapsed(false);
  }
  EXPECT_EQ(durations, (std::vector<DWORD>{40, DWORD(kMaxAnimationMs)}));
}

TEST_F(Collapse, SlidingCollapseSlidesTheSectionsWindowAwayAndBack) {
  Add({L"A", L"B"});
  P->CollapseProperties().SetAnimationKind(TXPAnimationKind::xakSliding);
  P->CollapseProperties().SetInterval(40);
  struct Slide {
    bool Visible;  // the window as the slide starts
    DWORD Duration, Flags;
  };
  std::vector<Slide> slides;
  // The system slides the window in frames of its own; here, a stand-in that
  // records the slide and leaves the window as the system would at its end.
  SetWindowSlider([&](HWND window, DWORD duration, DWORD flags) {
    slides.push_back({IsWindowVisible(window) != FALSE, duration, flags});
    ShowWindow(window, flags & AW_HIDE ? SW_HIDE : SW_SHOWNA);
    return true;
  });
  struct Restore {
    ~Restore() { SetWindowSlider(nullptr); }
  } restore;
  S[0]->UserSetCollapsed(true);
  ASSERT_EQ(slides.size(), 1u);
  EXPECT_TRUE(slides[0].Visible);
  EXPECT_EQ(slides[0].Duration, 40u);
  EXPECT_EQ(slides[0].Flags, DWORD(AW_SLIDE | AW_HIDE | AW_HOR_POSITIVE | AW_VER_NEGATIVE));
  // It ends collapsed: hidden, its room the other section's.
  EXPECT_TRUE(S[0]->Collapsed());
  EXPECT_FALSE(IsWindowVisible(S[0]->Handle()));
  EXPECT_EQ(S[1]->BoundsRect(), (RECT{1, 7, 308, 623}));
  S[0]->UserSetCollapsed(false);
  ASSERT_EQ(slides.size(), 2u);
  EXPECT_EQ(slides[1].Flags, DWORD(AW_SLIDE | AW_HOR_NEGATIVE | AW_VER_POSITIVE));
  EXPECT_TRUE(IsWindowVisible(S[0]->Handle()));
  EXPECT_EQ(S[0]->BoundsRect(), (RECT{1, 1, 308, 309}));
  // From code the section collapses without a slide.
  S[0]->SetCollapsed(true);
  EXPECT_EQ(slides.size(), 2u);
}

}  // namespace

}  // namespace instrument_test
