// Every place of the toolkit that keeps, from one message to a later one,
// something another control or object lent it, in one table: the holder,
// its field, what it borrows and how it watches it. Each row starts its hold
// with the user's input; the lender is then freed midway (a timer deleting
// it, or the form closed by Alt+F4 or by a timer's Close, freeing itself);
// the user goes on. Nothing freed is touched, and a holder that lives works
// on. The form and the lenders live on guarded pages.
#include <gtest/gtest.h>

#include "Buttons.h"
#include "ExtCtrls.h"
#include "Hints.h"
#include "Menus.h"
#include "Forms.h"
#include "StdCtrls.h"
#include "Timers.h"
#include "TreeListPublished.h"
#include "XPCombo.h"
#include "XPDXCombos.h"
#include "XPExtCtrls.h"
#include "XPSplit.h"
#include "XPSplitButton.h"
#include "dxInspct.h"
#include "dxPopupEdit.h"
#include "support/CellHost.h"
#include "support/FreedObjectWatch.h"
#include "support/GuardedInspector.h"
#include "support/MenuKey.h"
#include "support/RealInput.h"

#include <functional>
#include <memory>

namespace lenders_test {
namespace {

using namespace tvk;
using testsupport::TGuarded;
using testsupport::TGuardedInspector;

// A form that frees itself when it is closed and says when it went.
class TLendingForm : public TForm {
public:
  TVK_CLASS(TLendingForm, TForm)
  using TForm::TForm;
  ~TLendingForm() override {
    if (Gone) *Gone = true;
  }
  bool* Gone = nullptr;
};

class TPane : public TCustomControl {
public:
  TVK_CLASS(TPane, TCustomControl)
  using TCustomControl::TCustomControl;
};

enum class TFreeing { LenderByTimer, FormByAltF4, FormByClose };
constexpr TFreeing kFreeings[] = {TFreeing::LenderByTimer, TFreeing::FormByAltF4, TFreeing::FormByClose};
const char* NameOf(TFreeing freeing) {
  switch (freeing) {
    case TFreeing::LenderByTimer: return "the lender deleted by a timer";
    case TFreeing::FormByAltF4: return "the form closed by Alt+F4";
    default: return "the form closed by a timer's Close";
  }
}

// What a row's start leaves behind: the lender, the user's input after the
// freeing (screen points only: the controls may be gone), and a check that
// the holder works on (run only while the form lives). A row that holds inside
// a loop of its own frees the lender there and leaves FreeLender empty.
struct THold {
  std::function<void()> FreeLender;
  std::function<void()> Then;
  std::function<void()> Works;
};

// The form a row builds on, and the way its lender goes.
struct TScene {
  TLendingForm& Form;
  TFreeing Freeing;
  // Frees the lender this scene's way, at once: for a row that holds inside
  // a loop of its own (a menu's, a pop-up form's) and frees from a timer
  // that loop runs. Such a row's start answers no lender.
  void FreeNow(const std::function<void()>& freeLender) {
    switch (Freeing) {
      case TFreeing::LenderByTimer: freeLender(); break;
      case TFreeing::FormByClose: Form.Close(); break;
      case TFreeing::FormByAltF4: {
        testsupport::TInputLeftToLoop leftToLoop;
        testsupport::PressKey(VK_F4, {VK_MENU});
        break;
      }
    }
  }
};

constexpr unsigned kEveryFreeing = 7;
constexpr unsigned Only(TFreeing freeing) { return 1u << unsigned(freeing); }

struct TLenderRow {
  const char* Holder;
  const char* Field;
  const char* Borrows;
  const char* Watch;
  THold (*Start)(TScene& scene);
  unsigned Freeings = kEveryFreeing;
};

// Deletes Lender.
std::function<void()> Deleting(TComponent* lender) {
  return [lender] { delete lender; };
}

// Key presses a control's own handler heard.
struct TKeyCount {
  int Keys = 0;
  TKeyEvent Handler() {
    return [this](TObject*, WORD&, TShiftState) { ++Keys; };
  }
};

// An edit of Form inside Parent that holds the keyboard.
TEdit* FocusedEdit(TLendingForm& form, TWinControl& parent) {
  auto* edit = new TGuarded<TEdit>(&form);
  edit->SetBounds(10, 10, 60, 20);
  edit->SetParent(&parent);
  form.SetActiveControl(edit);
  EXPECT_TRUE(testsupport::TakeKeyboard(edit->Handle()));
  return edit;
}

// The user presses at Down, moves by Dx, Dy, and holds the button.
void PressAndMove(POINT down, int dx, int dy) {
  testsupport::MoveMouseTo(down);
  testsupport::WaitOutDoubleClick();
  testsupport::MouseDown();
  testsupport::MoveMouseTo(POINT{down.x + dx, down.y + dy});
}

// A pane on the left, a splitter beside it and the rest of the form.
struct TSplitScene {
  TPane* Left;
  TXPSplitter* Bar;
  TPane* Rest;
  explicit TSplitScene(TLendingForm& form) {
    Left = new TGuarded<TPane>(&form);
    Left->SetWidth(100);
    Left->SetAlign(TAlign::alLeft);
    Left->SetParent(&form);
    Bar = new TGuarded<TXPSplitter>(&form);
    Bar->SetWidth(5);
    Bar->SetLeft(100);
    Bar->SetParent(&form);
    Rest = new TGuarded<TPane>(&form);
    Rest->SetAlign(TAlign::alClient);
    Rest->SetParent(&form);
  }
  POINT Grip() const { return Bar->ClientToScreen(POINT{2, 50}); }
};

// A splitter dragged again with another focused control: Escape ends the
// drag and the control's own handler hears the next key.
void SplitterDragsAndLendsAgain(TLendingForm& form, TXPSplitter& bar, TWinControl& parent) {
  TEdit* other = FocusedEdit(form, parent);
  TKeyCount count;
  other->OnKeyDown = count.Handler();
  const POINT grip = bar.ClientToScreen(POINT{2, 50});
  PressAndMove(grip, 20, 0);
  EXPECT_TRUE(bar.Sizing());
  testsupport::PressKey(VK_ESCAPE);
  EXPECT_FALSE(bar.Sizing());
  testsupport::PressKey('A');
  EXPECT_EQ(1, count.Keys) << "the key handler came back";
  testsupport::MouseUp();
}

THold SplitterBorrowsTheKeyHandler(TScene& scene) {
  TLendingForm& form = scene.Form;
  TSplitScene split(form);
  // Made after the bar, so the form frees it first.
  TEdit* edit = FocusedEdit(form, *split.Rest);
  const POINT grip = split.Grip();
  PressAndMove(grip, 30, 0);
  EXPECT_TRUE(split.Bar->Sizing());
  return {Deleting(edit),
          [grip] {
            testsupport::PressKey(VK_ESCAPE);
            testsupport::MoveMouseTo(POINT{grip.x + 40, grip.y});
            testsupport::MouseUp();
          },
          [&form, split] { SplitterDragsAndLendsAgain(form, *split.Bar, *split.Rest); }};
}

THold SplitterResizesItsNeighbour(TScene& scene) {
  TLendingForm& form = scene.Form;
  TSplitScene split(form);
  const POINT grip = split.Grip();
  PressAndMove(grip, 30, 0);
  EXPECT_TRUE(split.Bar->Sizing());
  return {Deleting(split.Left),
          [grip] {
            testsupport::MoveMouseTo(POINT{grip.x + 40, grip.y});
            testsupport::MouseUp();
          },
          [&form, split] {
            EXPECT_FALSE(split.Bar->Sizing());
            // A new neighbour: the bar resizes it.
            auto* left = new TGuarded<TPane>(&form);
            left->SetWidth(80);
            left->SetAlign(TAlign::alLeft);
            left->SetParent(&form);
            split.Bar->SetLeft(80);
            split.Bar->SetAlign(TAlign::alLeft);
            PressAndMove(split.Bar->ClientToScreen(POINT{2, 50}), 25, 0);
            testsupport::MouseUp();
            EXPECT_EQ(105, left->Width());
          }};
}

THold SectionBarBorrowsTheKeyHandler(TScene& scene) {
  TLendingForm& form = scene.Form;
  auto* panel = new TGuarded<TXPSectionsPanel>(&form);
  panel->SetBounds(0, 0, 300, 400);
  panel->SetParent(&form);
  panel->AddNewSection();
  TXPCustomSection* below = panel->AddNewSection();
  TEdit* edit = FocusedEdit(form, *below);
  TXPSectionSplitter* bar = panel->Sections(0)->Splitter();
  const POINT grip = panel->ClientToScreen(POINT{bar->Left() + 20, bar->Top() + 2});
  PressAndMove(grip, 0, 30);
  return {Deleting(edit),
          [grip] {
            testsupport::PressKey(VK_ESCAPE);
            testsupport::MoveMouseTo(POINT{grip.x, grip.y + 40});
            testsupport::MouseUp();
          },
          [&form, panel, below, bar] {
            TEdit* other = FocusedEdit(form, *below);
            TKeyCount count;
            other->OnKeyDown = count.Handler();
            const int height = panel->Sections(0)->Height();
            PressAndMove(panel->ClientToScreen(POINT{bar->Left() + 20, bar->Top() + 2}), 0, 20);
            testsupport::PressKey(VK_ESCAPE);
            testsupport::PressKey('A');
            EXPECT_EQ(1, count.Keys) << "the key handler came back";
            testsupport::MouseUp();
            EXPECT_NE(height, panel->Sections(0)->Height()) << "Escape applied the previewed position";
          }};
}


// A speed button on a pane, under the pointer.
TSpeedButton* ButtonOn(TLendingForm& form, TWinControl& parent) {
  auto* button = new TGuarded<TSpeedButton>(&form);
  button->SetBounds(10, 10, 60, 30);
  button->SetParent(&parent);
  return button;
}
TPane* PaneOf(TLendingForm& form, RECT bounds) {
  auto* pane = new TGuarded<TPane>(&form);
  pane->SetBounds(bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top);
  pane->SetParent(&form);
  return pane;
}

// The parent tells the graphic child under the pointer of the mouse's
// coming and going; a new child there hears the pointer come.
THold ParentTracksTheGraphicChildUnderThePointer(TScene& scene) {
  TLendingForm& form = scene.Form;
  TPane* pane = PaneOf(form, RECT{10, 10, 210, 110});
  TSpeedButton* button = ButtonOn(form, *pane);
  int entered = 0;
  button->OnMouseEnter = [&entered](TObject*) { ++entered; };
  const POINT over = button->ClientToScreen(POINT{20, 10});
  testsupport::MoveMouseTo(over);
  testsupport::MoveMouseTo(POINT{over.x + 1, over.y});
  EXPECT_EQ(1, entered);
  return {Deleting(button),
          [over] {
            testsupport::MoveMouseTo(POINT{over.x + 5, over.y});
            testsupport::MoveMouseTo(POINT{over.x + 150, over.y + 60});
          },
          [&form, pane, over] {
            TSpeedButton* next = ButtonOn(form, *pane);
            int heard = 0;
            next->OnMouseEnter = [&heard](TObject*) { ++heard; };
            testsupport::MoveMouseTo(over);
            EXPECT_EQ(1, heard) << "the new child under the pointer heard it come";
          }};
}

// A press on a graphic control captures the mouse for it until the release.
THold CaptureHeldForAPressedGraphicControl(TScene& scene) {
  TLendingForm& form = scene.Form;
  TPane* pane = PaneOf(form, RECT{10, 10, 210, 110});
  TSpeedButton* button = ButtonOn(form, *pane);
  const POINT over = button->ClientToScreen(POINT{20, 10});
  PressAndMove(over, 5, 0);
  EXPECT_EQ(button, GetCaptureControl());
  return {Deleting(button),
          [over] {
            testsupport::MoveMouseTo(POINT{over.x + 100, over.y});
            testsupport::MouseUp();
          },
          [&form, pane, over] {
            EXPECT_EQ(nullptr, GetCaptureControl());
            TSpeedButton* next = ButtonOn(form, *pane);
            int clicks = 0;
            next->OnClick = [&clicks](TObject*) { ++clicks; };
            testsupport::MoveMouseTo(over);
            testsupport::WaitOutDoubleClick();
            testsupport::Click();
            EXPECT_EQ(1, clicks) << "a click on a new button is its own";
          }};
}

// The class library's drag: a pane dragged over a target that takes it.
TPane* DragTarget(TLendingForm& form, int& overs, int& drops) {
  TPane* target = PaneOf(form, RECT{200, 10, 380, 200});
  target->OnDragOver = [&overs](TObject*, TObject*, int, int, TDragState, bool& accept) {
    ++overs;
    accept = true;
  };
  target->OnDragDrop = [&drops](TObject*, TObject*, int, int) { ++drops; };
  return target;
}
TPane* DragSource(TLendingForm& form) {
  TPane* source = PaneOf(form, RECT{10, 10, 150, 100});
  source->SetDragMode(TDragMode::dmAutomatic);
  return source;
}
void DragFromTo(POINT from, POINT to) {
  PressAndMove(from, 10, 10);
  testsupport::MoveMouseTo(to);
}

int gOvers = 0, gDrops = 0;

// A pane dragged onto a target, the button still held; the user's release
// after the freeing.
struct TRunningDrag {
  TPane* Source = nullptr;
  TPane* Target = nullptr;
  POINT From{}, To{};
  explicit TRunningDrag(TLendingForm& form) {
    gOvers = gDrops = 0;
    Source = DragSource(form);
    Target = DragTarget(form, gOvers, gDrops);
    From = Source->ClientToScreen(POINT{20, 20});
    To = Target->ClientToScreen(POINT{50, 50});
    DragFromTo(From, To);
    EXPECT_TRUE(Source->Dragging());
    EXPECT_LT(0, gOvers);
  }
  std::function<void()> Release() const {
    return [to = To] {
      testsupport::MoveMouseTo(POINT{to.x + 5, to.y});
      testsupport::MouseUp();
    };
  }
};

THold DragKeepsTheTargetUnderThePointer(TScene& scene) {
  TLendingForm& form = scene.Form;
  TRunningDrag drag(form);
  return {Deleting(drag.Target), drag.Release(), [&form, drag] {
            EXPECT_FALSE(drag.Source->Dragging());
            int overs = 0, drops = 0;
            DragTarget(form, overs, drops);
            DragFromTo(drag.From, drag.To);
            testsupport::MouseUp();
            EXPECT_EQ(1, drops) << "a new target takes the drop";
          }};
}

THold DragKeepsItsSource(TScene& scene) {
  TLendingForm& form = scene.Form;
  TRunningDrag drag(form);
  return {Deleting(drag.Source), drag.Release(), [&form, drag] {
            EXPECT_EQ(0, gDrops) << "a drag whose source went drops nothing";
            DragSource(form);
            DragFromTo(drag.From, drag.To);
            testsupport::MouseUp();
            EXPECT_EQ(1, gDrops) << "a new source's drag drops";
          }};
}

// The form keeps its focused control; Tab afterwards moves on from what is left.
THold FormKeepsItsFocusedControl(TScene& scene) {
  TLendingForm& form = scene.Form;
  TPane* pane = PaneOf(form, RECT{10, 10, 210, 110});
  TEdit* edit = FocusedEdit(form, *pane);
  EXPECT_EQ(edit, form.ActiveControl());
  return {Deleting(edit), [] { testsupport::PressKey(VK_TAB); },
          [&form, pane] {
            EXPECT_NE(nullptr, GetFocus());
            TEdit* next = FocusedEdit(form, *pane);
            testsupport::TypeText(L"ab");
            EXPECT_EQ(L"ab", next->Text());
          }};
}

// The application's hint waits for the control the mouse rests on.
THold HintWaitsForItsControl(TScene& scene) {
  TLendingForm& form = scene.Form;
  TPane* pane = PaneOf(form, RECT{10, 10, 210, 110});
  pane->SetHint(L"the pane");
  pane->SetShowHint(true);
  const POINT over = pane->ClientToScreen(POINT{50, 50});
  testsupport::MoveMouseTo(over);
  testsupport::MoveMouseTo(POINT{over.x + 1, over.y});
  EXPECT_EQ(pane, PendingHintControl());
  return {Deleting(pane),
          [over] {
            testsupport::PumpFor(400);
            testsupport::MoveMouseTo(POINT{over.x + 3, over.y});
          },
          [&form, over] {
            TPane* next = PaneOf(form, RECT{10, 10, 210, 110});
            next->SetHint(L"the next");
            next->SetShowHint(true);
            testsupport::MoveMouseTo(POINT{over.x + 5, over.y});
            EXPECT_TRUE(testsupport::PumpUntil([] { return ActiveHintWindow() != nullptr; }))
                << "the next control's hint shows";
            Application().CancelHint();
          }};
}


// A pop-up menu remembers the control it popped up for; an item the user
// picks reads it. The lender goes while the menu is up.
int gMenuClicks = 0;
TComponent* gMenuComponent = nullptr;
WideString gMenuComponentName;

THold MenuKeepsTheComponentItPoppedUpFor(TScene& scene) {
  TLendingForm& form = scene.Form;
  TPane* pane = PaneOf(form, RECT{10, 10, 210, 110});
  pane->SetName(L"Pane");
  auto* menu = new TPopupMenu(&form);
  auto* item = new TMenuItem(menu);
  item->SetCaption(L"&Go");
  menu->Items().Add(item);
  gMenuClicks = 0;
  gMenuComponent = nullptr;
  gMenuComponentName.clear();
  item->OnClick = [menu](TObject*) {
    ++gMenuClicks;
    // What a program does with it.
    gMenuComponent = menu->PopupComponent();
    if (auto* control = dynamic_cast<TControl*>(gMenuComponent)) gMenuComponentName = control->Name();
  };
  pane->SetPopupMenu(menu);
  {
    testsupport::TMenuKey key('G', [&scene, pane] { scene.FreeNow(Deleting(pane)); });
    testsupport::ClickAt(pane->ClientToScreen(POINT{20, 20}), testsupport::TInputButton::Right);
    testsupport::PumpUntil([&key] { return key.Pressed() && !ActivePopupMenu(); });
  }
  return {nullptr, nullptr, [&form, menu] {
            EXPECT_EQ(1, gMenuClicks);
            EXPECT_EQ(nullptr, gMenuComponent) << "the menu does not name the freed pane";
            TPane* next = PaneOf(form, RECT{10, 10, 210, 110});
            next->SetName(L"Next");
            next->SetPopupMenu(menu);
            testsupport::TMenuKey key('G');
            testsupport::ClickAt(next->ClientToScreen(POINT{20, 20}), testsupport::TInputButton::Right);
            testsupport::PumpUntil([&key] { return key.Pressed() && !ActivePopupMenu(); });
            EXPECT_EQ(L"Next", gMenuComponentName) << "it names the control it popped up for";
          }};
}


// A split button's pop-up shows a control of the program while it is open.
THold SplitButtonShowsAPopupControl(TScene& scene) {
  TLendingForm& form = scene.Form;
  auto* button = new TGuarded<TXPSplitButton>(&form);
  button->SetBounds(10, 10, 100, 25);
  button->SetParent(&form);
  TPane* control = PaneOf(form, RECT{10, 100, 130, 140});
  button->SetPopupControl(control);
  const POINT arrow = button->ClientToScreen(POINT{button->Width() - 5, 10});
  testsupport::ClickAt(arrow);
  EXPECT_TRUE(testsupport::PumpUntil([button] { return button->PopupHolder() != nullptr; })) << "the pop-up opened";
  const POINT beside = form.ClientToScreen(POINT{300, 300});
  return {Deleting(control), [beside] { testsupport::ClickAt(beside); },
          [button, arrow] {
            EXPECT_EQ(nullptr, button->PopupHolder());
            // With nothing to show the arrow only toggles.
            testsupport::WaitOutDoubleClick();
            testsupport::ClickAt(arrow);
            EXPECT_TRUE(button->ArrowButtonPressed());
            testsupport::WaitOutDoubleClick();
            testsupport::ClickAt(arrow);
            EXPECT_FALSE(button->ArrowButtonPressed());
          }};
}

// The unit's one open drop-down list, its combo's.
template <class TCombo, class TStyle>
TCombo* ListCombo(TLendingForm& form, TStyle style, int top) {
  auto* combo = new TGuarded<TCombo>(&form);
  combo->SetBounds(10, top, 150, 21);
  combo->SetParent(&form);
  for (const wchar_t* item : {L"one", L"two", L"three"}) combo->Items().Add(item);
  combo->SetStyle(style);
  return combo;
}
template <class TCombo>
POINT OpenByItsFace(TCombo& combo) {
  const POINT face = combo.ClientToScreen(POINT{20, 10});
  testsupport::WaitOutDoubleClick();
  testsupport::ClickAt(face);
  EXPECT_TRUE(testsupport::PumpUntil([&combo] { return combo.DroppedDown(); })) << "the list opened";
  return face;
}
template <class TCombo, class TStyle, TStyle kStyle>
THold ComboKeepsItsOpenList(TScene& scene) {
  TLendingForm& form = scene.Form;
  TCombo* combo = ListCombo<TCombo>(form, kStyle, 10);
  OpenByItsFace(*combo);
  const POINT beside = form.ClientToScreen(POINT{300, 300});
  return {Deleting(combo),
          [beside] {
            testsupport::PressKey(VK_DOWN);
            testsupport::ClickAt(beside);
          },
          [&form] {
            TCombo* next = ListCombo<TCombo>(form, kStyle, 60);
            OpenByItsFace(*next);
            testsupport::PressKey(VK_DOWN);
            testsupport::PressKey(VK_RETURN);
            EXPECT_FALSE(next->DroppedDown());
            EXPECT_NE(-1, next->ItemIndex()) << "the next combo's list took the keys";
          }};
}

// The pop-up editor shows a control of the program in its form and gives it
// back to the parent it came from when the form closes.
THold PopupEditorGivesTheControlBackToItsParent(TScene& scene) {
  TLendingForm& form = scene.Form;
  auto* host = new TGuarded<tvk_test::TCellHost>(&form);
  host->SetParent(&form);
  host->SetBounds(0, 0, 200, 150);
  auto* edit = new TGuarded<TdxInplacePopupEdit>(host);
  edit->SetParent(host);
  edit->SetBounds(10, 10, 120, 20);
  host->Editor = edit;
  TPane* shelf = PaneOf(form, RECT{220, 10, 390, 200});
  auto* control = new TGuarded<TPane>(&form);
  control->SetBounds(5, 5, 100, 60);
  control->SetParent(shelf);
  edit->SetPopupControl(control);
  EXPECT_TRUE(testsupport::TakeKeyboard(edit->Handle()));
  // Inside the form's loop: the lender goes, then the user clicks beside the form, which closes it.
  const POINT beside = form.ClientToScreen(POINT{100, 300});
  TTimer timer(nullptr);
  timer.SetInterval(30);
  timer.SetOnTimer([&, beside](TObject*) {
    if (!control->Parent() || control->Parent() == shelf) return;
    timer.SetEnabled(false);
    scene.FreeNow(Deleting(shelf));
    testsupport::TInputLeftToLoop leftToLoop;
    testsupport::ClickAt(beside);
  });
  edit->ShowPopupForm();
  return {nullptr, nullptr, [edit, control] {
            EXPECT_EQ(nullptr, control->Parent()) << "its parent went: it is given back to none";
            ASSERT_NE(nullptr, edit->PopupForm());
            EXPECT_FALSE(edit->PopupForm()->Visible());
          }};
}

// A node dragged in the tree list.
class TDragTree : public TdxTreeList {
public:
  TVK_CLASS(TDragTree, TdxTreeList)
  using TdxTreeList::TdxTreeList;
  int Drops = 0;
};

THold TreeListDragsANode(TScene& scene) {
  TLendingForm& form = scene.Form;
  auto* tree = CreateComponent<TGuarded<TDragTree>>(&form);
  tree->DefaultNodeClass = NodeClassOf<TGuarded<TdxTreeListTextNode>>();
  tree->SetParent(&form);
  tree->SetBounds(0, 0, 300, 300);
  tree->CreateColumnEx(ComponentClassOf<TdxTreeListColumn>(), &form)->SetWidth(200);
  for (const wchar_t* text : {L"one", L"two", L"three"}) tree->Add()->SetString(0, text);
  tree->SetDragMode(TDragMode::dmAutomatic);
  tree->OnDragOver = [](TObject*, TObject*, int, int, TDragState, bool& accept) { accept = true; };
  tree->OnDragDrop = [tree](TObject*, TObject*, int, int) { ++tree->Drops; };
  TdxTreeListNode* node = tree->GetItem(1);
  const RECT cell = tree->CellRect(node, 0);
  const POINT from = tree->ClientToScreen(POINT{cell.left + 20, (cell.top + cell.bottom) / 2});
  PressAndMove(from, 0, 30);
  EXPECT_TRUE(tree->Dragging());
  return {[node] { delete node; },
          [from] {
            testsupport::MoveMouseTo(POINT{from.x, from.y + 40});
            testsupport::MouseUp();
          },
          [tree, from] {
            EXPECT_FALSE(tree->Dragging());
            const int drops = tree->Drops;
            PressAndMove(from, 0, 30);
            testsupport::MoveMouseTo(POINT{from.x, from.y + 40});
            testsupport::MouseUp();
            EXPECT_EQ(drops + 1, tree->Drops) << "the next node's drag drops";
          }};
}

THold InspectorSizesARow(TScene& scene) {
  TLendingForm& form = scene.Form;
  auto* insp = CreateComponent<TGuarded<TGuardedInspector>>(&form);
  insp->SetParent(&form);
  insp->SetBounds(0, 0, 300, 300);
  insp->SetOptions(insp->Options() | InspectorOptionBit(ioRowSizing));
  std::vector<TdxInspectorRow*> rows;
  for (const wchar_t* caption : {L"one", L"two", L"three"}) {
    auto* row = CreateComponent<TGuarded<TdxInspectorTextRow>>(&form);
    row->SetCaption(caption);
    insp->AddRow(row);
    rows.push_back(row);
  }
  const int h = insp->RowHeight();
  const POINT edge = insp->ClientToScreen(POINT{insp->DividerPos() + 20, 2 * h - 1});
  PressAndMove(edge, 0, 10);
  return {Deleting(rows[1]),
          [edge] {
            testsupport::MoveMouseTo(POINT{edge.x, edge.y + 20});
            testsupport::MouseUp();
          },
          [insp, h, first = rows[0]] {
            const int before = first->RowHeight();
            PressAndMove(insp->ClientToScreen(POINT{insp->DividerPos() + 20, h - 1}), 0, 12);
            testsupport::MouseUp();
            EXPECT_EQ(before + 12, first->RowHeight()) << "the next row takes its new height";
          }};
}

const TLenderRow kLenderRows[] = {
    {"TSplitter (TXPSplitter)", "FDrag (TSplitterDrag, its borrowed OnKeyDown)",
     "the focused control's OnKeyDown, lent while a drag runs", "free notification (TComponentRef)",
     &SplitterBorrowsTheKeyHandler},
    {"TSplitter (TXPSplitter)", "FControl", "the neighbour it resizes, from the press to the release",
     "free notification (TComponentRef)", &SplitterResizesItsNeighbour},
    {"TXPSectionSplitter", "FDrag (TSplitterDrag, its borrowed OnKeyDown)",
     "the focused control's OnKeyDown, lent while a drag runs", "free notification (TComponentRef)",
     &SectionBarBorrowsTheKeyHandler},
    {"TWinControl", "FMouseControl", "the graphic child under the pointer",
     "cleared as the child leaves its parent (RemoveControl)", &ParentTracksTheGraphicChildUnderThePointer},
    {"TControl (the library's capture)", "the capture control", "a pressed graphic control, until the release",
     "cleared by the control's destructor", &CaptureHeldForAPressedGraphicControl},
    {"the class library's drag", "its target", "the control under the pointer that took the drag",
     "cleared by the control's destructor", &DragKeepsTheTargetUnderThePointer},
    {"the class library's drag", "its source", "the control the drag started from",
     "the drag ends with the control's destructor", &DragKeepsItsSource},
    {"TCustomForm", "FActiveControl, FFocusedControl", "the control that has the focus",
     "free notification", &FormKeepsItsFocusedControl},
    {"the application's hint controller", "FHintControl", "the control the mouse rests on", "free notification",
     &HintWaitsForItsControl},
    {"TPopupMenu", "FPopupComponent", "the control it popped up for, read by its items' handlers",
     "free notification (TComponentRef)", &MenuKeepsTheComponentItPoppedUpFor,
     Only(TFreeing::LenderByTimer) | Only(TFreeing::FormByClose)},
    {"TXPSplitButton", "FPopupControl, FPopupHolder", "the program's control shown in its pop-up while open",
     "free notification", &SplitButtonShowsAPopupControl,
     // The pop-up holds the keyboard: Alt+F4 closes the pop-up.
     Only(TFreeing::LenderByTimer) | Only(TFreeing::FormByClose)},
    {"TXPPopupListBox (the styled combo's list)", "the unit's open drop-down list", "the combo whose list is open",
     "the combo closes its list as it goes",
     &ComboKeepsItsOpenList<TXPComboBox, TComboBoxStyle, TComboBoxStyle::csDropDownList>},
    {"TXPDXPopupListBox (the themed combo's list)", "the unit's open drop-down list", "the combo whose list is open",
     "the combo closes its list as it goes",
     &ComboKeepsItsOpenList<TXPDXCombobox, TXPComboBoxStyle, TXPComboBoxStyle::csDropDownList>},
    {"TdxInplacePopupEdit", "FPopupControlParent", "the parent the program's control came from, while the form is open",
     "free notification (TComponentRef)", &PopupEditorGivesTheControlBackToItsParent,
     Only(TFreeing::LenderByTimer) | Only(TFreeing::FormByClose)},
    {"TCustomdxTreeList", "FDragNode", "the node a drag started from", "cleared as the node is deleted",
     &TreeListDragsANode},
    {"TCustomdxInspector", "FSizingNode", "the row being sized", "cleared as the node is deleted",
     &InspectorSizesARow},
};

// Deletes Lender from a timer's tick, or closes Form from one, and runs
// messages until it happened.
void FreeMidway(TFreeing freeing, TLendingForm& form, const std::function<void()>& freeLender, const bool& formGone) {
  if (freeing == TFreeing::FormByAltF4) {
    testsupport::PressKey(VK_F4, {VK_MENU});
    EXPECT_TRUE(testsupport::PumpUntil([&] { return formGone; })) << "Alt+F4 freed the form";
    return;
  }
  bool ticked = false;
  TTimer timer(nullptr);
  timer.SetInterval(1);
  timer.SetOnTimer([&](TObject*) {
    timer.SetEnabled(false);
    ticked = true;
    if (freeing == TFreeing::LenderByTimer) freeLender();
    else form.Close();
  });
  EXPECT_TRUE(testsupport::PumpUntil([&] { return ticked; })) << "the timer ran";
  if (freeing == TFreeing::FormByClose) {
    EXPECT_TRUE(testsupport::PumpUntil([&] { return formGone; })) << "Close freed the form";
  }
}

TEST(Lenders, AHolderGivesNothingBackToALenderFreedMidway) {
  // A hint comes soon after the mouse rests.
  const int hintPause = Application().HintPause();
  Application().SetHintPause(300);
  for (const TLenderRow& row : kLenderRows)
    for (TFreeing freeing : kFreeings) {
      if (!(row.Freeings & Only(freeing))) continue;
      SCOPED_TRACE(testing::Message() << row.Holder << " " << row.Field << ", " << NameOf(freeing));
      testsupport::TFreedObjectWatch watch;
      int errors = 0;
      Application().OnException = [&errors](TObject*, const std::exception_ptr&) { ++errors; };
      bool formGone = false;
      TLendingForm* form = CreateComponent<TGuarded<TLendingForm>>(nullptr, kCreateNew);
      form->Gone = &formGone;
      form->OnClose = [](TObject*, TCloseAction& action) { action = TCloseAction::caFree; };
      form->SetBounds(0, 0, 400, 420);
      form->Show();
      {
        testsupport::TUserHand hand;
        TScene scene{*form, freeing};
        THold hold = row.Start(scene);
        if (hold.FreeLender) FreeMidway(freeing, *form, hold.FreeLender, formGone);
        else if (freeing != TFreeing::LenderByTimer) {
          EXPECT_TRUE(testsupport::PumpUntil([&] { return formGone; })) << "the form went";
        }
        if (hold.Then) hold.Then();
        testsupport::Settle();
        if (!formGone && hold.Works) {
          hold.Works();
          testsupport::Settle();
        }
      }
      if (!formGone) delete form;
      Application().OnException = nullptr;
      EXPECT_EQ(0, errors);
      EXPECT_EQ(0, watch.Touches()) << "nothing freed was touched";
    }
  Application().SetHintPause(hintPause);
}

}  // namespace
}  // namespace lenders_test
