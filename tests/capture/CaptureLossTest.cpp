// Every control that tracks the mouse after a press, under a real press and
// move; then another window of the program takes the mouse (a message box,
// a pop-up or a tool tip window would), and gets the release. The tracking
// ends there as the control's cancel ends it: nothing is applied that the
// cancel would not apply, no repeat goes on, and moves with no button held
// over the control afterwards are plain moves.
#include <gtest/gtest.h>

#include "Buttons.h"
#include "support/FolderTests.h"
#include "DateTimes.h"
#include "Forms.h"
#include "TreeListPublished.h"
#include "WinXPButtons.h"
#include "XPEdits.h"
#include "XPExtCtrls.h"
#include "XPDXEdits.h"
#include "XPLists.h"
#include "capture/BlobPopupOnHost.h"
#include "dxBlobPopup.h"
#include "dxCheckEdit.h"
#include "dxGrDate.h"
#include "dxPopupEdits.h"
#include "dxTLClms.h"
#include "inspector/InspectorTest.h"
#include "support/CaptureTaker.h"
#include "support/CellHost.h"
#include "support/LoopHand.h"
#include "support/PumpUntil.h"
#include "support/RealInput.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace capture_test {
namespace {

using namespace tvk;
using tvk_test::TCellHost;

// A tree list that counts its header clicks.
class TCountingTree : public TdxTreeList {
public:
  TVK_CLASS(TCountingTree, TdxTreeList)
  using TdxTreeList::TdxTreeList;
  ~TCountingTree() override { PrepareDestroy(); }
  int ColumnClicks = 0;

protected:
  void ColumnClick(int column) override {
    ++ColumnClicks;
    TdxTreeList::ColumnClick(column);
  }
};

// One control under the hand: where the press goes and the move after it
// (in its client coordinates), whether it tracks the mouse now, and what it
// has applied (a count of clicks, an index, a state). Where the cancel puts
// back what the drag changed as it went, Undone: the capture's loss leaves
// what was there before the press. A drag that goes on past its start moves
// on to Then.
struct TTracked {
  TControl* Control = nullptr;
  POINT Press{}, Move{};
  std::function<bool()> Tracking;
  std::function<int()> Applied;
  bool Undone = false;
  std::vector<POINT> Then{};
};

struct TCase {
  const char* Name;
  std::function<TTracked(TForm&, TCellHost&)> Make;
};

int gClicks = 0;
TNotifyEvent CountClick() {
  return [](TObject*) { ++gClicks; };
}

// A button of class B on Form, counting its clicks.
template <class B>
B* PlaceButton(TForm& form, int width) {
  auto* b = new B(&form);
  b->SetBounds(20, 20, width, 24);
  b->SetParent(&form);
  b->OnClick = CountClick();
  return b;
}

// The month calendar pop-up over the form, showing September 2024.
TdxGridDatePopup* ShowCalendar(TForm& form, bool clearButton = false) {
  auto* popup = new TdxGridDatePopup(&form);
  popup->ShowClearButton = clearButton;
  popup->SetFirstDate(EncodeDate(2024, 9, 17));
  popup->SetSelStart(EncodeDate(2024, 9, 17));
  popup->SetBounds(100, 100, 20, 20);
  popup->HandleNeeded();
  popup->ShowPopup();
  return popup;
}

// What a calendar button did: the chosen date, and whether the pop-up went.
int CalendarOutcome(TdxGridDatePopup& popup) {
  return int(popup.SelStart()) + (Showing(popup) ? 0 : 1 << 24);
}

// A tree list right of the cell host with two columns and Rows nodes.
TCountingTree* PlaceTree(TForm& form, int rows) {
  auto* tree = CreateComponent<TCountingTree>(&form);
  tree->SetParent(&form);
  tree->SetBounds(200, 20, 300, 200);
  for (int i = 0; i < 2; ++i) tree->CreateColumn(ComponentClassOf<TdxTreeListColumn>())->SetWidth(100);
  for (int i = 0; i < rows; ++i) tree->Add()->SetString(0, L"n" + std::to_wstring(i));
  tree->SetOptions(tree->Options() & ~OptionBit(aoEditing));
  tree->HandleNeeded();
  tree->SetFocus();
  return tree;
}
POINT CellMiddle(TCountingTree& tree, int row) { return Middle(tree.CellRect(tree.GetAbsoluteNode(row), 0)); }
// A tree list whose nodes the user drags (over itself too), with the option Drag on.
TCountingTree* PlaceDraggingTree(TForm& form, int rows, TdxTreeListOptionEx drag) {
  TCountingTree* tree = PlaceTree(form, rows);
  tree->SetDragMode(TDragMode::dmAutomatic);
  tree->SetOptionsEx(tree->OptionsEx() | OptionBit(drag));
  tree->OnDragOver = [](TObject*, TObject*, int, int, TDragState, bool& accept) { accept = true; };
  return tree;
}
// The middle of the node's expand button.
POINT ExpandButton(TCountingTree& tree, TdxTreeListNode* node) {
  RECT r;
  tree.GetNodeRowRect(node, r);
  const int y = (r.top + r.bottom) / 2;
  int first = -1, last = -1;
  for (int x = 0; x < tree.ClientWidth(); ++x)
    if (tree.GetHitInfo(POINT{x, y}).hitType == htButton) (first < 0 ? first : last) = last = x;
  return POINT{(first + last) / 2, y};
}

// An inspector of plain rows right of the cell host, as high as Rows rows.
inspector_test::TTestInspector* PlaceInspector(TForm& form, int count, int width, int rows) {
  auto* insp = new inspector_test::TTestInspector(&form);
  insp->SetBorderStyle(TdxInspectorBorderStyle::bsNone);
  insp->SetParent(&form);
  for (int i = 0; i < count; ++i) insp->Row(L"row " + std::to_wstring(i), L"v");
  insp->SetBounds(200, 20, width, rows * insp->RowHeight());
  insp->LayoutChanged();
  testsupport::Settle();
  insp->SetFocus();
  return insp;
}

// A styled button edit showing the ellipsis.
class TEllipsisEdit : public TXPCustomButtonEdit {
public:
  using TXPCustomButtonEdit::TXPCustomButtonEdit;
  TGraphic* GetButtonGlyph(TXPEditButton&) override { return &TXPEditResourceManager::EllipsisGlyph(); }
};

// A button edit of class E right of the cell host, its button pressed; its clicks are counted.
template <class E>
TTracked PressedEditButton(TForm& form) {
  auto* edit = new E(&form);
  edit->SetParent(&form);
  edit->SetBounds(200, 20, 150, 21);
  edit->OnButtonClick = CountClick();
  auto* button = &edit->Button();
  const POINT middle{button->Width() / 2, button->Height() / 2};
  return TTracked{button, middle, {middle.x + 1, middle.y},
                  [button] { return button->State() == TButtonState::bsDown; }, [] { return gClicks; }};
}

// The calendar pop-up's Today button, or its Clear button, pressed.
TTracked PressedCalendarButton(TForm& form, bool clear) {
  TdxGridDatePopup* popup = ShowCalendar(form, clear);
  const POINT button = Middle(clear ? popup->ClearButtonRect() : popup->TodayButtonRect());
  return TTracked{popup, button, {button.x + 1, button.y}, [popup] { return popup->ButtonHeld(); },
                  [popup] { return CalendarOutcome(*popup); }};
}

const TCase kCases[] = {
    {"the class library's speed button",
     [](TForm& form, TCellHost&) {
       auto* b = PlaceButton<TSpeedButton>(form, 40);
       return TTracked{b, {10, 10}, {12, 12}, [b] { return b->State() == TButtonState::bsDown; },
                       [] { return gClicks; }};
     }},
    {"the styled speed button",
     [](TForm& form, TCellHost&) {
       auto* b = PlaceButton<TXPCustomSpeedButton>(form, 40);
       return TTracked{b, {10, 10}, {12, 12}, [b] { return b->State() == TButtonState::bsDown; },
                       [] { return gClicks; }};
     }},
    {"the styled push button",
     [](TForm& form, TCellHost&) {
       auto* b = PlaceButton<TXPBitBtn>(form, 80);
       return TTracked{b, {10, 10}, {14, 12}, [b] { return b->Pressed(); }, [] { return gClicks; }};
     }},
    {"the styled list box's selection by the mouse",
     [](TForm& form, TCellHost&) {
       auto* list = new TXPListBox(&form);
       list->SetBounds(20, 20, 120, 200);
       list->SetParent(&form);
       for (int i = 0; i < 12; ++i) list->Items().Add(L"item " + std::to_wstring(i));
       list->HandleNeeded();
       const int row = list->ItemHeight();
       return TTracked{list, {20, row / 2}, {20, row + row / 2}, nullptr, [list] { return list->ItemIndex(); }};
     }},
    {"the styled up-down's repeat",
     [](TForm& form, TCellHost&) {
       auto* u = new TXPUpDown(&form);
       u->SetParent(&form);
       u->SetBounds(20, 20, 32, 16);
       u->OnUpClick = CountClick();
       return TTracked{u, {4, 8}, {5, 8}, [u] { return u->UpPressed(); }, [] { return gClicks; }};
     }},
    {"the check editor's pressed box",
     [](TForm&, TCellHost& host) {
       auto* check = new TdxInplaceCheckEdit(&host);
       check->SetParent(&host);
       check->SetBounds(10, 10, 120, 21);
       host.Editor = check;
       check->HandleNeeded();
       check->OnChange = CountClick();
       const POINT box{8, check->Height() / 2};
       return TTracked{check, box, {box.x + 1, box.y}, [check] { return check->Pressed(); },
                       [] { return gClicks; }};
     }},
    {"the calendar pop-up's arrow repeat",
     [](TForm& form, TCellHost&) {
       TdxGridDatePopup* popup = ShowCalendar(form);
       const POINT arrow = Middle(popup->RightArrowRect());
       return TTracked{popup, arrow, {arrow.x + 1, arrow.y}, [popup] { return popup->ArrowTimer() != 0; },
                       [popup] { return int(popup->FirstDate()); }};
     }},
    {"the calendar pop-up's month list",
     [](TForm& form, TCellHost&) {
       TdxGridDatePopup* popup = ShowCalendar(form);
       const POINT name = Middle(popup->MonthNameRect());
       return TTracked{popup, name, {name.x, name.y + 30}, [popup] { return popup->MonthList() != nullptr; },
                       [popup] { return int(popup->FirstDate()); }};
     }},
    {"the tree list's pressed header",
     [](TForm& form, TCellHost&) {
       auto* tree = CreateComponent<TCountingTree>(&form);
       tree->SetParent(&form);
       tree->SetBounds(200, 20, 300, 200);
       for (int i = 0; i < 2; ++i) tree->CreateColumn(ComponentClassOf<TdxTreeListColumn>())->SetWidth(100);
       tree->Add()->SetString(0, L"n0");
       tree->HandleNeeded();
       TdxGridDrawInfo info;
       tree->CalcDrawInfo(info);
       const RECT header = info.HeadersInfo.at(0).HeaderRect;
       const POINT middle{(header.left + header.right) / 2, (header.top + header.bottom) / 2};
       return TTracked{tree, middle, {middle.x + 1, middle.y},
                       [tree] { return tree->State() == tsColumnDown; }, [tree] { return tree->ColumnClicks; }};
     }},
    {"the calculator pop-up's button",
     [](TForm&, TCellHost& host) {
       auto* edit = new TdxInplaceCalcEdit(&host);
       edit->SetParent(&host);
       host.Editor = edit;
       host.Cells = {Variant(WideString(L"12"))};
       host.EditCell(0);
       testsupport::TakeKeyboard(edit->Handle());
       edit->DropDown();
       TdxPopupCalculator* calc = edit->PopupCalculator();
       const POINT five = Middle(calc->Button(TdxCalcButtonKind::cbNum5).BtnRect);
       return TTracked{calc, five, {five.x + 1, five.y},
                       [calc] { return calc->Button(TdxCalcButtonKind::cbNum5).Down; },
                       [calc] { return int(calc->Value()); }};
     }},
    {"the blob pop-up's Cancel button",
     [](TForm& form, TCellHost& host) {
       TCustomdxBlobPopup* popup = ShowBlobPopup(form, host);
       // The panel lies outside the client area.
       const POINT cancel = popup->ScreenToClient(Middle(popup->ButtonRect(bebCancel)));
       return TTracked{popup, cancel, {cancel.x + 1, cancel.y}, [popup] { return popup->ButtonHeld(); },
                       [popup] { return Showing(*popup) ? 0 : 1; }};
     }},
    {"the calendar pop-up's Today button",
     [](TForm& form, TCellHost&) { return PressedCalendarButton(form, false); }},
    {"the calendar pop-up's Clear button",
     [](TForm& form, TCellHost&) { return PressedCalendarButton(form, true); }},
    {"the styled button edit's button",
     [](TForm& form, TCellHost&) { return PressedEditButton<TEllipsisEdit>(form); }},
    {"the themed button edit's button",
     [](TForm& form, TCellHost&) { return PressedEditButton<TXPDXButtonEdit>(form); }},
    {"the inspector's band sizing",
     [](TForm& form, TCellHost&) {
       auto* insp = PlaceInspector(form, 34, 380, 4);
       insp->SetOptions(insp->Options() | InspectorOptionBit(ioAutoBandCount));
       insp->SetBandWidth(100);
       testsupport::Settle();
       const POINT edge{3 * 100 - 2, 5};  // the separator of the third band
       return TTracked{insp, edge, {360, 5}, [insp] { return insp->State() == isBandSizing; },
                       [insp] { return insp->BandWidth(); }, true};
     }},
    {"the inspector's divider sizing",
     [](TForm& form, TCellHost&) {
       auto* insp = PlaceInspector(form, 6, 200, 6);
       insp->SetOptions(insp->Options() | InspectorOptionBit(ioColumnSizing) |
                        InspectorOptionBit(ioDynamicColumnSizing));
       insp->SetDividerPos(100);
       const int y = 3 * insp->RowHeight() + insp->RowHeight() / 2;
       return TTracked{insp, {100, y}, {140, y}, [insp] { return insp->State() == isColumnSizing; },
                       [insp] { return insp->DividerPos(); }, true};
     }},
    {"the inspector's row sizing",
     [](TForm& form, TCellHost&) {
       auto* insp = PlaceInspector(form, 6, 200, 6);
       insp->SetOptions(insp->Options() | InspectorOptionBit(ioRowSizing));
       TdxInspectorNode* second = insp->GetNodeByVisibleIndex(1);
       const int bottom = 2 * insp->RowHeight() - 1;
       return TTracked{insp, {150, bottom}, {150, bottom + 20}, [insp] { return insp->State() == isRowSizing; },
                       [insp, second] {
                         auto it = insp->RowHeights.find(second);
                         return it == insp->RowHeights.end() ? -1 : it->second;
                       },
                       true};
     }},
    {"the inspector's pressed category",
     [](TForm& form, TCellHost&) {
       auto* insp = PlaceInspector(form, 0, 200, 6);
       TdxInspectorNode* category = insp->Row(L"Category");
       insp->Categories.insert(category);
       insp->Row(L"inside", L"v", category);
       insp->SetPaintStyle(ipsCategorized);
       testsupport::Settle();
       const POINT label{50, insp->RowHeight() / 2};
       return TTracked{insp, label, {label.x + 2, label.y}, [insp] { return insp->State() == isNodeDown; },
                       [category] { return int(category->Expanded()); }};
     }},
    {"the inspector's row press scrolling below the rows",
     [](TForm& form, TCellHost&) {
       auto* insp = PlaceInspector(form, 20, 200, 4);
       const POINT label{50, insp->RowHeight() / 2};
       return TTracked{insp, label, {label.x, insp->Height() + 20}, [insp] { return insp->State() == isNodeDown; },
                       [insp] { return insp->FocusedNumber(); }};
     }},
    {"the tree list's selection by dragging over the rows",
     [](TForm& form, TCellHost&) {
       TCountingTree* tree = PlaceTree(form, 30);
       tree->SetOptionsEx(tree->OptionsEx() | OptionBit(aoMouseScroll));
       return TTracked{tree, CellMiddle(*tree, 0), CellMiddle(*tree, 2),
                       [tree] { return tree->State() == tsNodeDown; }, [tree] { return tree->FocusedNumber(); }};
     }},
    {"the tree list's scrolling below the rows",
     [](TForm& form, TCellHost&) {
       TCountingTree* tree = PlaceTree(form, 30);
       tree->SetOptionsEx(tree->OptionsEx() | OptionBit(aoMouseScroll));
       const POINT first = CellMiddle(*tree, 0);
       return TTracked{tree, first, {first.x, tree->Height() + 20}, [tree] { return tree->State() == tsNodeDown; },
                       [tree] { return tree->FocusedNumber() * 1000 + tree->TopIndex(); }};
     }},
    {"the tree list's scrolling while a node is dragged",
     [](TForm& form, TCellHost&) {
       TCountingTree* tree = PlaceDraggingTree(form, 30, aoDragScroll);
       const POINT first = CellMiddle(*tree, 0);
       const int lastShown = tree->TopIndex() + tree->RowCount() - 1;
       // Tracking: the list scrolls on under the dragged node (a step a tenth of a second).
       return TTracked{tree, first, {first.x + 12, first.y},
                       [tree] {
                         return tree->Dragging() &&
                                testsupport::PumpUntil([tree] { return tree->TopIndex() > 0; }, 1000);
                       },
                       [tree] { return tree->TopIndex(); }, false, {CellMiddle(*tree, lastShown)}};
     }},
    {"the tree list's expanding while a node is dragged",
     [](TForm& form, TCellHost&) {
       TCountingTree* tree = PlaceDraggingTree(form, 6, aoDragExpand);
       TdxTreeListNode* parent = tree->GetAbsoluteNode(3);
       parent->AddChild()->SetString(0, L"inside");
       parent->SetExpanded(false);
       const POINT first = CellMiddle(*tree, 0);
       return TTracked{tree, first, {first.x + 12, first.y}, [tree] { return tree->Dragging(); },
                       [parent] { return int(parent->Expanded()); }, false, {ExpandButton(*tree, parent)}};
     }},
    {"the tree list's press on the focused cell",
     [](TForm& form, TCellHost&) {
       TCountingTree* tree = PlaceTree(form, 4);
       tree->SetOptions((tree->Options() | OptionBit(aoEditing)) & ~OptionBit(aoRowSelect));
       tree->SetFocusedNumber(1);
       tree->SetFocusedColumn(0);
       const POINT cell = CellMiddle(*tree, 1);
       return TTracked{tree, cell, {cell.x + 1, cell.y}, [tree] { return tree->State() == tsNodeDown; },
                       [tree] { return int(tree->State() == tsEditing); }};
     }},
    {"the tree list's node drag",
     [](TForm& form, TCellHost&) {
       TCountingTree* tree = PlaceTree(form, 6);
       tree->SetDragMode(TDragMode::dmAutomatic);
       tree->OnEndDrag = [](TObject*, TObject*, int, int) { ++gClicks; };
       const POINT first = CellMiddle(*tree, 0);
       return TTracked{tree, first, {first.x + 12, first.y}, [tree] { return tree->Dragging(); },
                       [] { return gClicks; }};
     }},
};

struct CaptureLoss : ::testing::TestWithParam<TCase> {};

TEST_P(CaptureLoss, EndsTheTrackingAsTheCancelDoes) {
  const TCase& c = GetParam();
  std::unique_ptr<TForm> form(CreateComponent<TForm>(nullptr, kCreateNew));
  form->SetBounds(40, 40, 640, 320);
  auto* host = new TCellHost(form.get());
  host->SetParent(form.get());
  host->SetBounds(20, 240, 300, 40);
  form->Show();
  gClicks = 0;
  TTracked t = c.Make(*form, *host);
  const int before = t.Applied();
  testsupport::TUserHand hand;
  testsupport::MoveMouseTo(t.Control->ClientToScreen(t.Press));
  testsupport::MouseDown();
  testsupport::MoveMouseTo(t.Control->ClientToScreen(t.Move));
  for (POINT p : t.Then) testsupport::MoveMouseTo(t.Control->ClientToScreen(p));
  if (t.Tracking) {
    ASSERT_TRUE(t.Tracking()) << "the press is tracked";
  }
  int applied = 0;
  {
    testsupport::TCaptureTaker taker;
    ASSERT_TRUE(taker.Holds());
    if (t.Tracking) {
      EXPECT_FALSE(t.Tracking()) << "ended with the capture";
    }
    applied = t.Applied();
    if (t.Undone) {
      EXPECT_EQ(before, applied) << "put back as the cancel puts it back";
    }
    testsupport::MouseUp();
  }
  // What a repeat would still do, and plain moves across the control.
  testsupport::PumpFor(650);
  for (POINT p : {t.Press, t.Move, POINT{t.Move.x, t.Move.y + 40}, t.Press})
    testsupport::MoveMouseTo(t.Control->ClientToScreen(p));
  if (t.Tracking) {
    EXPECT_FALSE(t.Tracking());
  }
  EXPECT_EQ(applied, t.Applied()) << "nothing applied after the capture went";
}

INSTANTIATE_TEST_SUITE_P(Controls, CaptureLoss, ::testing::ValuesIn(kCases), testsupport::RowTestName<TCase>);

// The blob pop-up's grip sizes the window in the system's own sizing loop,
// pressed and dragged by a hand on another thread, since the loop holds this
// one; another window takes the mouse from inside the loop (as a tool tip
// window would on a timer). The sizing ends as Escape ends it: the pop-up
// keeps the size it had before the press, and the moves after the release
// size nothing.
// Run by the system's sizing loop on this thread: takes the mouse once the
// hand says so, and tells the hand when it has. The taker runs this thread's
// messages as it settles: a release let go meanwhile would be run there and
// never reach the loop, so the hand lets go only after it is told.
std::atomic<bool> GripTakeNow{false};
std::atomic<bool> GripTaken{false};
std::unique_ptr<testsupport::TCaptureTaker> GripTaker;
bool GripTaking = false;
bool GripTakerHeld = false;

void CALLBACK TakeTheGripsCaptureWhenAsked(HWND, UINT, UINT_PTR, DWORD) {
  // The taker's settling runs this timer again: one taker only.
  if (!GripTakeNow || GripTaking) return;
  GripTaking = true;
  GripTaker = std::make_unique<testsupport::TCaptureTaker>();
  GripTakerHeld = GripTaker->Holds();
  GripTaken = true;
}

TEST(CaptureLoss, TheBlobPopupsGripSizingEndsAsEscapeDoes) {
  testsupport::TUserHand hand;
  std::unique_ptr<TForm> form(CreateComponent<TForm>(nullptr, kCreateNew));
  form->SetBounds(40, 40, 400, 200);
  auto* host = new TCellHost(form.get());
  host->SetParent(form.get());
  host->SetBounds(0, 0, 300, 100);
  form->Show();
  TCustomdxBlobPopup* popup = ShowBlobPopup(*form, *host);
  SetForegroundWindow(popup->Handle());
  RECT before;
  GetWindowRect(popup->Handle(), &before);
  const POINT grip{before.right - 2, before.bottom - 2};
  ASSERT_EQ(HTBOTTOMRIGHT, SendMessageW(popup->Handle(), WM_NCHITTEST, 0, MAKELPARAM(grip.x, grip.y)));

  GripTakeNow = false;
  GripTaken = false;
  GripTaking = false;
  GripTakerHeld = false;
  const UINT_PTR timer = SetTimer(nullptr, 0, 20, &TakeTheGripsCaptureWhenAsked);
  RECT during{};
  testsupport::HandOnAnotherThread([&] {
    testsupport::PressAndMoveInSteps(grip, 100, 48, 4);
    Sleep(100);
    GetWindowRect(popup->Handle(), &during);
    GripTakeNow = true;
    for (int waited = 0; !GripTaken && waited < 5000; waited += 10) Sleep(10);
    testsupport::MouseUp();
    for (int step = 1; step <= 3; ++step) {
      Sleep(50);
      testsupport::MoveMouseTo(POINT{grip.x + 60 + 10 * step, grip.y + 40});
    }
  });
  KillTimer(nullptr, timer);
  EXPECT_TRUE(GripTakerHeld) << "the other window took the mouse";
  GripTaker.reset();
  EXPECT_GT(during.right - during.left, before.right - before.left) << "the grip was sizing";
  RECT after;
  GetWindowRect(popup->Handle(), &after);
  EXPECT_EQ(before.right - before.left, after.right - after.left);
  EXPECT_EQ(before.bottom - before.top, after.bottom - after.top);
}

}  // namespace
}  // namespace capture_test
