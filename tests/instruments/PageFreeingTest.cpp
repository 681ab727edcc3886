// A page control whose OnChange removes the page that now holds the focus,
// through the library's own operations (the page freed, the tab list's
// Delete or Clear), after the user changed the page by a click on its tab or
// by Ctrl+Tab. The pages and their edits live on guarded pages.
#include <gtest/gtest.h>

#include "Application.h"
#include "InstrumentTest.h"
#include "StdCtrls.h"
#include "XPPageControl.h"
#include "support/FreedObjectWatch.h"
#include "support/RealInput.h"

#include <vector>

using namespace tvk;
namespace instrument_test {

namespace {

// Builds a three-page control with one edit on each sheet, then lets an event handler remove or
// switch pages in the middle of a page change. Each round opens a freed-object watch, builds the
// control, installs the handlers, changes the page by real input or by a call, pumps messages and
// checks what is left. The handlers and the checks share the fixture's control and its lists of
// sheets and edits. A round ends by deleting the control and clearing both lists, because the next
// build appends to them.
enum class TRemoval { FreePage, TabsDelete, TabsClear };
enum class TPageStep { TabClick, CtrlTab };

struct PageFreeing : ::testing::Test {
  std::unique_ptr<TForm> Form = MakeForm();
  TWinXPPageControl* P = nullptr;
  // Plain pointers that do not follow a removal: an entry may outlive its sheet, so after one it
  // may be compared by address but not dereferenced.
  std::vector<TWinXPTabSheet*> Sheets;
  std::vector<TEdit*> Edits;

  // Expects both lists empty on entry. With three old entries left in, the new "Two" would sit at
  // index 4 and Sheets[1] would still name a page of the round before.
  void Build() {
    P = new TWinXPPageControl(Form.get());
    P->SetBounds(10, 10, 400, 200);
    P->SetParent(Form.get());
    for (const wchar_t* caption : {L"One", L"Two", L"Three"}) {
      auto* sheet = new testsupport::TGuarded<TWinXPTabSheet>(Form.get());
      sheet->SetCaption(caption);
      P->InsertPage(sheet);
      auto* edit = new testsupport::TGuarded<TEdit>(Form.get());
      edit->SetParent(sheet);
      edit->SetBounds(10, 10, 100, 21);
      Sheets.push_back(sheet);
      Edits.push_back(edit);
    }
    // Starting on index 0 makes both a click on tab 1 and one Ctrl+Tab a change to "Two".
    P->SetActivePage(Sheets[0]);
    P->HandleNeeded();
    Pump(20);
  }
};

}  // namespace

TEST_F(PageFreeing, AChangeHandlerThatRemovesTheFocusedPageTouchesNothingFreed) {
  for (TPageStep step : {TPageStep::TabClick, TPageStep::CtrlTab})
    for (TRemoval removal : {TRemoval::FreePage, TRemoval::TabsDelete, TRemoval::TabsClear}) {
      SCOPED_TRACE(testing::Message() << "step " << int(step) << ", removal " << int(removal));
      testsupport::TFreedObjectWatch watch;
      Build();
      int errors = 0;
      Application().OnException = [&errors](TObject*, const std::exception_ptr&) { ++errors; };
      SetForegroundWindow(Form->Handle());
      ASSERT_TRUE(testsupport::TakeKeyboard(Edits[0]->Handle()));
      int changes = 0;
      TWinXPTabSheet* removed = nullptr;
      bool focusedInside = false;
      P->OnChange = [&](TObject*) {
        // The removal may itself bring another change, so just the first call acts; removed keeps
        // the page the user reached.
        if (++changes != 1) return;
        removed = P->ActivePage();
        // Read before the removal, while the page still has its window. The focus may be on the
        // page or on a control inside it, hence IsChild as well.
        const HWND focus = GetFocus();
        focusedInside = focus && (focus == removed->Handle() || IsChild(removed->Handle(), focus));
        switch (removal) {
          case TRemoval::FreePage: delete P->ActivePage(); break;
          case TRemoval::TabsDelete: P->Tabs().Delete(P->ActivePageIndex()); break;
          case TRemoval::TabsClear: P->Tabs().Clear(); break;
        }
      };
      {
        testsupport::TUserHand hand;
        if (step == TPageStep::TabClick) {
          const RECT tab = P->TabRect(1);
          testsupport::ClickAt(P->ClientToScreen(POINT{(tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2}));
        } else {
          testsupport::PressKey(VK_TAB, {VK_CONTROL});
        }
        testsupport::Settle();
      }
      Pump(20);
      // The handler refers to this round's local counter, so it comes off before that counter goes
      // out of scope.
      Application().OnException = nullptr;
      EXPECT_EQ(Sheets[1], removed) << "the page the user changed to";
      EXPECT_TRUE(focusedInside) << "the page removed held the focus";
      EXPECT_EQ(0, watch.Touches()) << "nothing touched the freed page or its edit";
      EXPECT_EQ(0, errors);
      // Clear leaves none; the other two removals take one page of three, 3 - 1 = 2.
      const int left = removal == TRemoval::TabsClear ? 0 : 2;
      EXPECT_EQ(left, P->PageCount());
      if (left) {
        EXPECT_NE(nullptr, P->ActivePage());
        EXPECT_EQ(P->ActivePage(), P->Pages(P->ActivePageIndex()));
      }
      delete P;  // with the pages left in it and their edits
      Sheets.clear();
      Edits.clear();
    }
}

}  // namespace instrument_test

namespace instrument_test {

// A sheet's OnShow or OnHide that removes, frees or activates another page while the user or the
// program changes from the first page to the second: the page the handlers leave active is the
// only sheet shown, and its tab is the current one.
TEST_F(PageFreeing, AShowOrHideHandlerThatChangesThePagesLeavesTheActivePageAloneShown) {
  // The Show cases hook the second sheet, which is being entered, and the Hide cases the first,
  // which is being left.
  enum class TDo { ShowFreesOld, ShowRemovesOld, ShowActivatesThird, HideActivatesThird, HideFreesThird };
  struct Case {
    TDo Do;
    const wchar_t* Active;
  } cases[] = {{TDo::ShowFreesOld, L"Two"},
               {TDo::ShowRemovesOld, L"Two"},
               {TDo::ShowActivatesThird, L"Three"},
               {TDo::HideActivatesThird, L"Three"},
               {TDo::HideFreesThird, L"Two"}};
  for (const Case& c : cases)
    for (bool byClick : {true, false}) {
      SCOPED_TRACE(testing::Message() << "case " << int(c.Do) << (byClick ? ", tab click" : ", SetActivePage"));
      testsupport::TFreedObjectWatch watch;
      Build();
      int errors = 0;
      Application().OnException = [&errors](TObject*, const std::exception_ptr&) { ++errors; };
      // Switching pages inside a handler may raise it again; the first call sees 0 and acts, later
      // ones see 1 or more and do nothing.
      int once = 0;
      const auto free = [this](int i) {
        delete Sheets[std::size_t(i)];
        // Nulled so that the cleanup loop below skips the freed sheet.
        Sheets[std::size_t(i)] = nullptr;
      };
      switch (c.Do) {
        case TDo::ShowFreesOld: Sheets[1]->OnShow = [&](TObject*) { if (!once++) free(0); }; break;
        case TDo::ShowRemovesOld: Sheets[1]->OnShow = [&](TObject*) { if (!once++) P->RemovePage(Sheets[0]); }; break;
        case TDo::ShowActivatesThird: Sheets[1]->OnShow = [&](TObject*) { if (!once++) P->SetActivePage(Sheets[2]); }; break;
        case TDo::HideActivatesThird: Sheets[0]->OnHide = [&](TObject*) { if (!once++) P->SetActivePage(Sheets[2]); }; break;
        case TDo::HideFreesThird: Sheets[0]->OnHide = [&](TObject*) { if (!once++) free(2); }; break;
      }
      if (byClick) {
        testsupport::TUserHand hand;
        SetForegroundWindow(Form->Handle());
        const RECT tab = P->TabRect(1);
        testsupport::ClickAt(P->ClientToScreen(POINT{(tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2}));
        testsupport::Settle();
      } else {
        P->SetActivePage(Sheets[1]);  // the program's own change
      }
      Pump(20);
      Application().OnException = nullptr;
      EXPECT_EQ(0, watch.Touches());
      EXPECT_EQ(0, errors);
      ASSERT_NE(nullptr, P->ActivePage());
      EXPECT_EQ(WideString(c.Active), P->ActivePage()->Caption());
      // Walks the control's own pages, not Sheets, so a page taken out is not asked.
      for (int i = 0; i < P->PageCount(); ++i)
        EXPECT_EQ(P->Pages(i) == P->ActivePage(), P->Pages(i)->Visible()) << "page " << i;
      EXPECT_EQ(P->ActivePage()->TabIndex(), P->TabIndex()) << "the current tab is the active page's";
      // The handlers hold references to locals of this round, so they are dropped before the
      // control is destroyed.
      for (TWinXPTabSheet* sheet : Sheets)
        if (sheet) sheet->OnShow = sheet->OnHide = nullptr;
      delete P;
      Sheets.clear();
      Edits.clear();
    }
}

}  // namespace instrument_test
