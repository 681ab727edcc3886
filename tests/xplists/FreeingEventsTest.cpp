// The library's own operations called inside a control's events: a list box
// that clears itself in its OnClick or OnClickCheck, and a form closed (and
// so freed after the event) from a list box's or a button's click, and a
// styled edit whose change makes its window anew. The user clicks and types;
// the freed form and its controls live on guarded pages.
#include "Forms.h"
#include "WinXPButtons.h"
#include "XPLists.h"
#include "XPListsTest.h"
#include "support/FreedObjectWatch.h"
#include "support/PumpUntil.h"
#include "support/RealInput.h"

#include <functional>

namespace xplists_test {

namespace {

using tvk::TXPListBox;

// A form that says when it is freed.
class TNotingForm : public tvk::TForm {
public:
  using TForm::TForm;
  ~TNotingForm() override {
    if (Freed) *Freed = true;
  }
  bool* Freed = nullptr;
};

struct ListFreeingEvents : ListsFixture {
  // The screen point of row Index of List.
  static POINT RowPoint(TXPListBox& list, int index) {
    const RECT row = list.ItemRect(index);
    return list.ClientToScreen(POINT{row.left + 20, (row.top + row.bottom) / 2});
  }
  TXPListBox* MakeList(tvk::TWinControl* parent, bool checkBoxes) {
    auto* list = new testsupport::TGuarded<TXPListBox>(parent);
    list->SetParent(parent);
    list->SetBounds(10, 10, 150, 120);
    list->SetUseCheckBoxes(checkBoxes);
    for (const wchar_t* item : {L"Apple", L"Banana", L"Cherry", L"Date"}) list->Items().Add(item);
    list->HandleNeeded();
    return list;
  }
  static void Focus(tvk::TWinControl& control) {
    SetForegroundWindow(GetAncestor(control.Handle(), GA_ROOT));
    ASSERT_TRUE(testsupport::TakeKeyboard(control.Handle()));
  }
};

// The user's ways of picking a row, each raising OnClick (or OnClickCheck).
enum class TPick { Click, Down, End, TypeAhead, Space };
struct TPickCase {
  TPick Pick;
  const char* What;
};
constexpr TPickCase kPicks[] = {{TPick::Click, "a click on a row"},   {TPick::Down, "Down"},
                                {TPick::End, "End"},                  {TPick::TypeAhead, "a typed letter"},
                                {TPick::Space, "Space on a check box"}};

void PickAsTheUser(TXPListBox& list, TPick pick) {
  testsupport::TUserHand hand;
  switch (pick) {
    case TPick::Click: testsupport::ClickAt(ListFreeingEvents::RowPoint(list, 2)); break;
    case TPick::Down: testsupport::PressKey(VK_DOWN); break;
    case TPick::End: testsupport::PressKey(VK_END); break;
    case TPick::TypeAhead: testsupport::TypeText(L"c"); break;
    case TPick::Space: testsupport::PressKey(VK_SPACE); break;
  }
  testsupport::Settle();
}

}  // namespace

// The list's handler empties it: the pick ends on an empty list with no row
// current, and no error.
TEST_F(ListFreeingEvents, AListBoxClearedInItsClickHandlerEndsThePickOnAnEmptyList) {
  for (const TPickCase& c : kPicks) {
    SCOPED_TRACE(c.What);
    testsupport::TFreedObjectWatch watch;
    TXPListBox* list = MakeList(form.get(), c.Pick == TPick::Space);
    list->SetItemIndex(0);
    int errors = 0;
    tvk::Application().OnException = [&errors](tvk::TObject*, const std::exception_ptr&) { ++errors; };
    int heard = 0;
    const auto clear = [list, &heard](tvk::TObject*) {
      if (++heard == 1) list->Clear();
    };
    list->OnClick = clear;
    list->OnClickCheck = clear;
    Focus(*list);
    PickAsTheUser(*list, c.Pick);
    tvk::Application().OnException = nullptr;
    EXPECT_LE(1, heard) << "the pick raised the event";
    EXPECT_EQ(0, list->Count());
    EXPECT_EQ(-1, list->ItemIndex());
    EXPECT_EQ(0, errors);
    EXPECT_EQ(0, watch.Touches());
    delete list;
  }
}

// A form whose OnClose frees it (caFree) is closed from a list's OnClick or a
// button's OnClick: the form goes once the event is over, and nothing of it is
// touched afterwards.
TEST_F(ListFreeingEvents, AFormClosedInsideAControlsClickGoesAfterTheEventUntouched) {
  enum class TSource { ListClick, ListKey, Button };
  for (TSource source : {TSource::ListClick, TSource::ListKey, TSource::Button}) {
    SCOPED_TRACE(int(source));
    testsupport::TFreedObjectWatch watch;
    auto* closing = tvk::CreateComponent<testsupport::TGuarded<TNotingForm>>(nullptr, tvk::kCreateNew);
    bool freed = false;
    closing->Freed = &freed;
    closing->OnClose = [](tvk::TObject*, tvk::TCloseAction& action) { action = tvk::TCloseAction::caFree; };
    closing->SetBounds(0, 0, 300, 200);
    closing->Show();
    TXPListBox* list = MakeList(closing, false);
    auto* button = new testsupport::TGuarded<tvk::TXPBitBtn>(closing);
    button->SetParent(closing);
    button->SetBounds(170, 10, 80, 24);
    const auto close = [closing](tvk::TObject*) { closing->Close(); };
    list->OnClick = close;
    button->OnClick = close;
    Focus(*list);
    {
      testsupport::TUserHand hand;
      if (source == TSource::ListClick) testsupport::ClickAt(RowPoint(*list, 1));
      if (source == TSource::ListKey) testsupport::PressKey(VK_DOWN);
      if (source == TSource::Button) testsupport::ClickAt(button->ClientToScreen(POINT{40, 12}));
      testsupport::Settle();
    }
    testsupport::PumpFor(50);
    EXPECT_TRUE(freed) << "the form went after the event";
    if (!freed) delete closing;
    EXPECT_EQ(0, watch.Touches());
  }
}

// A typed character's OnChange makes the styled edit's window anew (another
// border, look or transparency): the key ends on the old window's remains
// cleanly, and the next key reaches the new window.
TEST_F(ListFreeingEvents, AStyledEditWhoseChangeMakesItsWindowAnewTakesTheNextKey) {
  enum class TAnew { Border, Look, Transparent };
  for (TAnew anew : {TAnew::Border, TAnew::Look, TAnew::Transparent}) {
    SCOPED_TRACE(int(anew));
    testsupport::TFreedObjectWatch watch;
    auto* edit = new testsupport::TGuarded<tvk::TXPEdit>(form.get());
    edit->SetParent(form.get());
    edit->SetBounds(10, 150, 150, 21);
    int errors = 0;
    tvk::Application().OnException = [&errors](tvk::TObject*, const std::exception_ptr&) { ++errors; };
    int changes = 0;
    edit->OnChange = [&](tvk::TObject*) {
      if (++changes != 1) return;
      if (anew == TAnew::Border) edit->SetBorderStyle(tvk::TBorderStyle::bsNone);
      if (anew == TAnew::Look) edit->SetLookAndFeel(tvk::TXPLookAndFeel::xlfCustom);
      if (anew == TAnew::Transparent) edit->SetTransparent(true);
    };
    Focus(*edit);
    const HWND before = edit->Handle();
    {
      testsupport::TUserHand hand;
      testsupport::PressKey('A');
      testsupport::Settle();
    }
    EXPECT_EQ(1, changes);
    EXPECT_EQ(L"a", edit->Text());
    if (anew == TAnew::Border) {
      EXPECT_NE(before, edit->Handle()) << "a window made anew";
    }
    {
      testsupport::TUserHand hand;
      testsupport::PressKey('B');
      testsupport::Settle();
    }
    tvk::Application().OnException = nullptr;
    EXPECT_EQ(L"ab", edit->Text()) << "the new window takes the keys";
    EXPECT_EQ(0, errors);
    EXPECT_EQ(0, watch.Touches());
    delete edit;
  }
}

}  // namespace xplists_test
