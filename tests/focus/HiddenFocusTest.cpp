// The user's keys after a program takes the focused edit out of sight: the
// edit hidden, the panel around it hidden, the edit or the panel disabled, or
// its page control turned to another page. The keys go to the next control of
// the form (or the page turned to), not unseen into the edit.
#include "ComCtrls.h"
#include "Forms.h"
#include "Panels.h"
#include "StdCtrls.h"
#include "XPCombo.h"
#include "XPDXEdits.h"
#include "XPEdits.h"
#include "XPGroups.h"
#include "XPLists.h"
#include "XPPageControl.h"
#include "support/FreedObjectWatch.h"
#include "support/LafControls.h"
#include "support/RealInput.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

using namespace tvk;

namespace focus_test {
namespace {

struct TEditKind {
  const char* Name;
  std::function<TWinControl*(TComponent* owner)> Make;
  std::function<WideString(TWinControl* edit)> Text;
};

template <class T>
TEditKind ClassLibraryEdit(const char* name) {
  return {name, [](TComponent* owner) -> TWinControl* { return new T(owner); },
          [](TWinControl* edit) { return WideString(dynamic_cast<T&>(*edit).Text()); }};
}

template <class T>
TEditKind StyledEdit(const char* name) {
  return {name, [](TComponent* owner) -> TWinControl* { return new T(owner); },
          [](TWinControl* edit) { return dynamic_cast<T&>(*edit).Text(); }};
}

// The look-and-feel editors' text is their native inner edit's.
TEditKind LookAndFeelEdit(const char* name, testsupport::TLafKind kind) {
  return {name,
          [kind](TComponent* owner) -> TWinControl* { return testsupport::MakeLafControl(kind, owner, nullptr); },
          [](TWinControl* edit) {
            const HWND inner = testsupport::LafInnerControl(edit)->Handle();
            std::wstring text(std::size_t(GetWindowTextLengthW(inner)) + 1, L'\0');
            text.resize(std::size_t(GetWindowTextW(inner, text.data(), int(text.size()))));
            return WideString(text);
          }};
}

struct TOutOfSight {
  const char* Name;
  void (*Take)(TWinControl& edit, TPanel& panel);
};

TEST(HiddenFocus, KeysTypedAfterTheProgramTakesTheFocusedEditOutOfSightGoToTheNextControl) {
  const TEditKind kinds[] = {
      ClassLibraryEdit<TEdit>("edit"),        ClassLibraryEdit<TMemo>("memo"),
      StyledEdit<TXPEdit>("styled edit"),     StyledEdit<TXPDXEdit>("styled Unicode edit"),
      LookAndFeelEdit("text editor", testsupport::TLafKind::TextEdit),
      LookAndFeelEdit("memo editor", testsupport::TLafKind::Memo),
  };
  const TOutOfSight ways[] = {
      {"hidden", [](TWinControl& edit, TPanel&) { edit.SetVisible(false); }},
      {"its panel hidden", [](TWinControl&, TPanel& panel) { panel.SetVisible(false); }},
      {"disabled", [](TWinControl& edit, TPanel&) { edit.SetEnabled(false); }},
      {"its panel disabled", [](TWinControl&, TPanel& panel) { panel.SetEnabled(false); }},
  };
  testsupport::TUserHand hand;
  testsupport::TFreedObjectWatch guarded;  // the look-and-feel editors are made on guarded pages
  for (const TEditKind& kind : kinds)
    for (const TOutOfSight& way : ways) {
      SCOPED_TRACE(testing::Message() << kind.Name << ", " << way.Name);
      std::unique_ptr<TForm> form(CreateComponent<TForm>(nullptr, kCreateNew));
      form->SetBounds(40, 40, 400, 300);
      auto* panel = new TPanel(form.get());
      panel->SetBounds(10, 10, 300, 120);
      panel->SetParent(form.get());
      TWinControl* edit = kind.Make(form.get());
      edit->SetBounds(10, 10, 200, 60);
      edit->SetParent(panel);
      auto* next = new TEdit(form.get());
      next->SetBounds(10, 150, 200, 24);
      next->SetParent(form.get());
      form->Show();
      ASSERT_TRUE(testsupport::TakeKeyboard(form->Handle()));
      testsupport::ClickAt(edit->ClientToScreen(POINT{edit->Width() / 2, edit->Height() / 2}));
      testsupport::Settle();
      const HWND focus = GetFocus();
      ASSERT_TRUE(focus == edit->Handle() || IsChild(edit->Handle(), focus)) << "the click focused the edit";
      const WideString before = kind.Text(edit);
      way.Take(*edit, *panel);
      testsupport::TypeText(L"xyz");
      testsupport::Settle();
      EXPECT_EQ(before, kind.Text(edit)) << "nothing typed into the edit out of sight";
      EXPECT_EQ(L"xyz", next->Text());
      EXPECT_EQ(next->Handle(), GetFocus());
      EXPECT_EQ(next, form->ActiveControl());
    }
}

// The control the focus is handed to frees the control the program takes out of sight, in its
// OnEnter (the program rebuilds that part of its form): the control hidden or disabled, and the
// focus it held, are not touched once freed.
TEST(HiddenFocus, AControlFreedByTheEnterItsFocusLeadsToIsNotTouchedAfterwards) {
  struct TKind {
    const char* Name;
    TWinControl* (*Make)(TComponent* owner);
    bool HoldsTheEdit;  // the focus is in an edit inside it, else in the control itself
  };
  const TKind kinds[] = {
      {"panel", [](TComponent* o) -> TWinControl* { return new testsupport::TGuarded<TPanel>(o); }, true},
      {"styled group box", [](TComponent* o) -> TWinControl* { return new testsupport::TGuarded<TXPGroupBox>(o); },
       true},
      {"styled edit", [](TComponent* o) -> TWinControl* { return new testsupport::TGuarded<TXPEdit>(o); }, false},
      {"styled Unicode edit", [](TComponent* o) -> TWinControl* { return new testsupport::TGuarded<TXPDXEdit>(o); },
       false},
      {"styled list box", [](TComponent* o) -> TWinControl* { return new testsupport::TGuarded<TXPListBox>(o); },
       false},
      {"styled combo box", [](TComponent* o) -> TWinControl* { return new testsupport::TGuarded<TXPComboBox>(o); },
       false},
  };
  const struct {
    const char* Name;
    void (*Take)(TWinControl& control);
  } ways[] = {
      {"hidden", [](TWinControl& control) { control.SetVisible(false); }},
      {"disabled", [](TWinControl& control) { control.SetEnabled(false); }},
  };
  testsupport::TUserHand hand;
  for (const TKind& kind : kinds)
    for (const auto& way : ways) {
      SCOPED_TRACE(testing::Message() << kind.Name << ", " << way.Name);
      testsupport::TFreedObjectWatch watch;
      std::unique_ptr<TForm> form(CreateComponent<TForm>(nullptr, kCreateNew));
      form->SetBounds(40, 40, 400, 300);
      TWinControl* control = kind.Make(form.get());
      control->SetBounds(10, 10, 300, 100);
      control->SetParent(form.get());
      TWinControl* focused = control;
      if (kind.HoldsTheEdit) {
        focused = new TEdit(form.get());
        focused->SetBounds(10, 30, 200, 24);
        focused->SetParent(control);
      }
      auto* next = new TEdit(form.get());
      next->SetBounds(10, 150, 200, 24);
      next->SetParent(form.get());
      form->Show();
      ASSERT_TRUE(testsupport::TakeKeyboard(focused->Handle()));
      bool freed = false;
      next->OnEnter = [&](TObject*) {
        if (std::exchange(freed, true)) return;
        delete control;
      };
      way.Take(*control);
      testsupport::Settle();
      next->OnEnter = nullptr;
      EXPECT_TRUE(freed) << "the focus went to the next control";
      EXPECT_EQ(0, watch.Touches());
      EXPECT_EQ(next->Handle(), GetFocus());
      if (!freed) delete control;
    }
}

// A program turns a page control to a page with nothing to focus while an edit on the page it
// leaves has the focus: the keys typed then reach no control out of sight.
template <class TPages, class TSheet>
void ExpectTurnedAwayEditTypesNothing() {
  std::unique_ptr<TForm> form(CreateComponent<TForm>(nullptr, kCreateNew));
  form->SetBounds(40, 40, 400, 300);
  auto* pages = new TPages(form.get());
  pages->SetBounds(10, 10, 300, 150);
  pages->SetParent(form.get());
  auto* left = new TSheet(form.get());
  left->SetPageControl(pages);
  auto* empty = new TSheet(form.get());
  empty->SetPageControl(pages);
  pages->SetActivePage(left);
  auto* edit = new TEdit(form.get());
  edit->SetBounds(10, 10, 200, 24);
  edit->SetParent(left);
  form->Show();
  ASSERT_TRUE(testsupport::TakeKeyboard(form->Handle()));
  testsupport::ClickAt(edit->ClientToScreen(POINT{edit->Width() / 2, edit->Height() / 2}));
  testsupport::Settle();
  ASSERT_EQ(edit->Handle(), GetFocus()) << "the click focused the edit";
  pages->SetActivePage(empty);
  testsupport::TypeText(L"xyz");
  testsupport::Settle();
  EXPECT_EQ(L"", edit->Text()) << "nothing typed into the edit out of sight";
  const HWND focus = GetFocus();
  EXPECT_TRUE(focus && IsWindowVisible(focus)) << "the focus is on a control in sight";
  EXPECT_FALSE(left->HandleAllocated() && (focus == left->Handle() || IsChild(left->Handle(), focus)));
}

TEST(HiddenFocus, KeysTypedAfterTheProgramTurnsAPageControlAwayFromTheFocusedEditReachNothingOutOfSight) {
  testsupport::TUserHand hand;
  {
    SCOPED_TRACE("page control");
    ExpectTurnedAwayEditTypesNothing<TPageControl, TTabSheet>();
  }
  {
    SCOPED_TRACE("styled page control");
    ExpectTurnedAwayEditTypesNothing<TWinXPPageControl, TWinXPTabSheet>();
  }
}

}  // namespace
}  // namespace focus_test
