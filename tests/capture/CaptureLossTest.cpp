// Every control that tracks the mouse after a press, under a real press and
// move; then another window of the program takes the mouse (a message box,
// a pop-up or a tool tip window would), and gets the release. The tracking
// ends there as the control's cancel ends it: nothing is applied that the
// cancel would not apply, no repeat goes on, and moves with no button held
// over the control afterwards are plain moves.
#include <gtest/gtest.h>

#include "Buttons.h"
#include "DateTimes.h"
#include "Forms.h"
#include "TreeListPublished.h"
#include "WinXPButtons.h"
#include "XPEdits.h"
#include "XPExtCtrls.h"
#include "XPLists.h"
#include "dxCheckEdit.h"
#include "dxGrDate.h"
#include "dxTLClms.h"
#include "support/CaptureTaker.h"
#include "support/CellHost.h"
#include "support/PumpUntil.h"
#include "support/RealInput.h"

#include <cctype>
#include <functional>
#include <memory>
#include <string>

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
// has applied (a count of clicks, an index, a state).
struct TTracked {
  TControl* Control = nullptr;
  POINT Press{}, Move{};
  std::function<bool()> Tracking;
  std::function<int()> Applied;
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
TdxGridDatePopup* ShowCalendar(TForm& form) {
  auto* popup = new TdxGridDatePopup(&form);
  popup->SetFirstDate(EncodeDate(2024, 9, 17));
  popup->SetSelStart(EncodeDate(2024, 9, 17));
  popup->SetBounds(100, 100, 20, 20);
  popup->HandleNeeded();
  popup->ShowPopup();
  return popup;
}
POINT Middle(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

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
  testsupport::TUserHand hand;
  testsupport::MoveMouseTo(t.Control->ClientToScreen(t.Press));
  testsupport::MouseDown();
  testsupport::MoveMouseTo(t.Control->ClientToScreen(t.Move));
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

INSTANTIATE_TEST_SUITE_P(Controls, CaptureLoss, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TCase>& info) {
                           std::string name;
                           for (const char* p = info.param.Name; *p; ++p)
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           return name;
                         });

}  // namespace
}  // namespace capture_test
