// The user's quick second click a pixel beside the first, so that the system
// makes it a double click, on a control that gives a double click no meaning:
// it lands on the neighbouring tab or item and acts there as a click does.
// And a quick second press on a splitter's bar starts a drag of its own.
#include <gtest/gtest.h>

#include <functional>

#include "InstrumentTest.h"
#include "XPExtCtrls.h"
#include "XPLists.h"
#include "XPPageControl.h"
#include "XPPanels.h"
#include "XPSplit.h"
#include "support/DoubleClickWatch.h"
#include "support/RealInput.h"

using namespace tvk;
namespace instrument_test {

namespace {

struct NeighbourClick : ::testing::Test {
  testsupport::TUserHand Hand;
  std::unique_ptr<TForm> Form = MakeForm();
};

}  // namespace

TEST_F(NeighbourClick, ActsOnWhatLiesBesideTheFirst) {
  // A page control on its last page: the first click takes the middle tab at
  // its left edge, where it then stands out one pixel over the first tab; the
  // second, a pixel to the left, is on the first tab.
  auto* pages = new TWinXPPageControl(Form.get());
  pages->SetBounds(10, 10, 300, 120);
  pages->SetParent(Form.get());
  for (const wchar_t* caption : {L"First", L"Second", L"Third"}) {
    auto* sheet = new TWinXPTabSheet(Form.get());
    sheet->SetCaption(caption);
    sheet->SetPageControl(pages);
  }
  pages->SetTabIndex(2);
  int pageChanges = 0;
  pages->OnChange = [&](TObject*) { ++pageChanges; };

  // A list box without handlers: the first click on the last pixel row of
  // the first item, the second on the first row of the next.
  auto* list = new TXPListBox(Form.get());
  list->SetBounds(350, 10, 120, 120);
  list->SetParent(Form.get());
  for (const wchar_t* item : {L"Alpha", L"Beta", L"Gamma"}) list->Items().Add(item);
  list->HandleNeeded();

  const struct {
    const char* What;
    TControl* Control;
    std::function<POINT()> First;  // in the control's client area
    POINT Shift;                   // of the second click from the first
    std::function<int()> Current;
    int AfterFirst, AfterSecond;
  } cases[] = {
      {"the page control's tab strip", pages,
       [&] { return POINT{pages->TabRect(1).left, pages->TabRect(1).top + 4}; }, {-1, 0},
       [&] { return pages->ActivePageIndex(); }, 1, 0},
      {"a list box", list, [&] { return POINT{20, list->ItemRect(0).bottom - 1}; }, {0, 1},
       [&] { return list->ItemIndex(); }, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const POINT first = c.First();
    const POINT second{first.x + c.Shift.x, first.y + c.Shift.y};
    int afterFirst = -2;
    {
      testsupport::TUserHand hand;
      ASSERT_TRUE(testsupport::ClickTwiceQuicklyAt(c.Control->ClientToScreen(first), c.Control->ClientToScreen(second),
                                                   [&] { afterFirst = c.Current(); }))
          << "the system made the second press a double click";
    }
    EXPECT_EQ(c.AfterFirst, afterFirst);
    EXPECT_EQ(c.AfterSecond, c.Current());
    testsupport::Settle();
  }
  EXPECT_EQ(2, pageChanges) << "the pages changed twice";
}

TEST_F(NeighbourClick, ASecondQuickPressOnASplitterBarDragsIt) {
  auto* panel = new TXPSectionsPanel(Form.get());
  panel->SetBounds(0, 0, 300, 290);
  panel->SetParent(Form.get());
  panel->SetResizeMode(TXPResizeMode::xrmStandard);
  TXPCustomSection* top = panel->AddNewSection();
  panel->AddNewSection();
  panel->AddNewSection();

  auto* host = new TXPExtPanel(Form.get());
  host->SetBounds(320, 0, 400, 290);
  host->SetParent(Form.get());
  auto* left = new TXPExtPanel(Form.get());
  left->SetWidth(100);
  left->SetAlign(TAlign::alLeft);
  left->SetParent(host);
  auto* splitter = new TXPSplitter(Form.get());
  splitter->SetWidth(5);
  splitter->SetLeft(100);
  splitter->SetParent(host);
  auto* rest = new TXPExtPanel(Form.get());
  rest->SetAlign(TAlign::alClient);
  rest->SetParent(host);
  Form->HandleNeeded();

  const struct {
    const char* What;
    TControl* Bar;
    POINT Drag;
    std::function<int()> Size;
    std::function<bool()> Sizing;
  } cases[] = {
      {"a section bar", top->Splitter(), {0, 30}, [&] { return top->Height(); },
       [&] { return top->Splitter()->Sizing(); }},
      {"a styled splitter", splitter, {30, 0}, [&] { return left->Width(); }, [&] { return splitter->Sizing(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const int size = c.Size();
    const POINT down = c.Bar->ClientToScreen(POINT{2, 2});
    testsupport::TUserHand hand;
    testsupport::MoveMouseTo(down);
    testsupport::WaitOutDoubleClick();
    testsupport::TDoubleClickWatch doubleClicks;
    const DWORD start = GetTickCount();
    testsupport::Click();  // a click on the bar moves nothing
    ASSERT_EQ(size, c.Size());
    testsupport::MouseDown();
    ASSERT_LT(GetTickCount() - start, GetDoubleClickTime()) << "too slow for a double click";
    ASSERT_EQ(1, doubleClicks.Count()) << "the system made the second press a double click";
    EXPECT_TRUE(c.Sizing());
    testsupport::MoveMouseTo(POINT{down.x + c.Drag.x, down.y + c.Drag.y});
    testsupport::MouseUp();
    EXPECT_FALSE(c.Sizing());
    EXPECT_EQ(size + c.Drag.x + c.Drag.y, c.Size());
  }
}

}  // namespace instrument_test
