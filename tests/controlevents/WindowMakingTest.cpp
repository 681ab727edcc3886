// A control's window is being made, and the first size the system gives it
// runs the program's resize handler, which moves the control to a parent that
// has no window yet: the control keeps what the handler left, for each class
// that goes on setting up its window after the making, and nobody is told of
// an error. Moved back under a shown parent, it gets its window.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "ComCtrls.h"
#include "Forms.h"
#include "Panels.h"
#include "StdCtrls.h"
#include "TreeListPublished.h"
#include "XPEdits.h"
#include "dxEditor.h"
#include "dxMemoEdit.h"
#include "support/FreedObjectWatch.h"
#include "support/LafControls.h"
#include "support/Rects.h"

namespace control_events_test {

using namespace tvk;

TEST(WindowMaking, AResizeHandlerThatMovesTheControlWhereNoWindowIsLeavesItThereForEveryClass) {
  const struct {
    const char* What;
    std::function<TWinControl*(TForm& form)> Make;
  } kinds[] = {
      {"an edit", [](TForm& f) { return new TEdit(&f); }},
      {"a list box", [](TForm& f) { return new TListBox(&f); }},
      {"a page control", [](TForm& f) { return new TPageControl(&f); }},
      {"a styled edit", [](TForm& f) { return new TXPEdit(&f); }},
      {"an in-place text editor", [](TForm& f) { return new TdxInplaceTextEdit(&f); }},
      {"an in-place memo", [](TForm& f) { return new TdxInplaceMemoEdit(&f); }},
      {"a tree list", [](TForm& f) { return CreateComponent<TdxTreeList>(&f); }},
      {"a look-and-feel text editor",
       [](TForm& f) { return testsupport::MakeLafControl(testsupport::TLafKind::TextEdit, &f, nullptr); }},
      {"a look-and-feel memo",
       [](TForm& f) { return testsupport::MakeLafControl(testsupport::TLafKind::Memo, &f, nullptr); }},
  };
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.What);
    testsupport::TFreedObjectWatch watch;  // the look-and-feel editors live on guarded pages
    std::unique_ptr<TForm> form{CreateComponent<TForm>(nullptr, kCreateNew)};
    auto* shown = new TPanel(form.get());
    shown->SetParent(form.get());
    shown->SetBounds(0, 0, 300, 200);
    auto away = std::make_unique<TPanel>(nullptr);
    form->HandleNeeded();
    TWinControl* moved = k.Make(*form);
    moved->SetParent(nullptr);
    moved->SetBounds(5, 5, 120, 40);
    int calls = 0;
    moved->OnResize = [&](TObject*) {
      if (calls++ == 0) moved->SetParent(away.get());
    };
    std::string error;
    try {
      moved->SetParent(shown);
    } catch (const std::exception& e) {
      error = e.what();
    }
    EXPECT_NE(0, calls) << "the handler ran as the window was made";
    EXPECT_EQ("", error);
    EXPECT_EQ(away.get(), moved->Parent());
    EXPECT_FALSE(moved->HandleAllocated());
    moved->OnResize = nullptr;
    moved->SetParent(shown);
    ASSERT_TRUE(moved->HandleAllocated()) << "back under a shown parent, it has a window";
    EXPECT_EQ(shown->Handle(), GetParent(moved->Handle()));
  }
}

// The in-place memo puts back its bounds after its window is made (the system
// may adjust them as it makes a rich edit); a resize handler that moved it
// meanwhile keeps the place and size it gave.
TEST(WindowMaking, AResizeHandlerThatMovesTheMemoAsItsWindowIsMadeKeepsTheBoundsItSet) {
  std::unique_ptr<TForm> form{CreateComponent<TForm>(nullptr, kCreateNew)};
  form->SetBounds(0, 0, 300, 200);
  form->HandleNeeded();
  auto* memo = new TdxInplaceMemoEdit(form.get());
  memo->SetBounds(5, 5, 120, 40);
  int calls = 0;
  memo->OnResize = [&](TObject*) {
    if (calls++ == 0) memo->SetBounds(20, 30, 150, 60);
  };
  memo->SetParent(form.get());
  memo->OnResize = nullptr;
  ASSERT_NE(0, calls) << "the handler ran as the window was made";
  ASSERT_TRUE(memo->HandleAllocated());
  EXPECT_EQ((RECT{20, 30, 170, 90}), memo->BoundsRect());
}

}  // namespace control_events_test
