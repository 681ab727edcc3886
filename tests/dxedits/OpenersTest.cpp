// Every control that opens a menu, a list or a pop-up from a part of its own,
// under the user's hand: a click on that part while what it opened shows
// closes it for good, also as the quick second click of a double click; each
// opening and closing event is heard once, and a third click opens it again.
// The clicks come from a timer, so that they reach a menu's or a pop-up
// form's own loop as they reach the form's.
#include "DateTimes.h"
#include "DxEditsTest.h"
#include "Menus.h"
#include "StdCtrls.h"
#include "XPCombo.h"
#include "XPDXCombos.h"
#include "XPExtCtrls.h"
#include "XPExtEdits.h"
#include "XPScrolls.h"
#include "XPSplit.h"
#include "XPSplitButton.h"
#include "dxBlobEdit.h"
#include "dxImageEdit.h"
#include "dxMRUEdit.h"
#include "dxPopupEdit.h"
#include "dxPopupEdits.h"
#include "support/RealInput.h"
#include "support/TimedScript.h"

#include <functional>
#include <string>

using namespace tvk;
namespace dxedits_test {

namespace {

// Where the history edit keeps its history: this run's own key.
std::wstring HistoryKey() { return L"TvkTests\\Openers" + std::to_wstring(GetCurrentProcessId()); }

// A pop-up menu of the thread shows.
bool AMenuShows() {
  HWND menu = FindWindowW(L"#32768", nullptr);
  return menu && IsWindowVisible(menu);
}

// One opener on the form: where the user clicks it, whether what it opened
// shows, and the events it raised.
struct TOpener {
  std::function<POINT()> At;  // on the screen
  std::function<bool()> Open;
  // The opener's part shows released (a part that stays pressed while open).
  std::function<bool()> Released = [] { return true; };
  // Closes what is left open when the user's keys did not.
  std::function<void()> ShutByProgram = [] {};
  int Opens = 0;
  int Closes = 0;
  bool HasCloseEvent = true;
  TControl* Made = nullptr;  // freed after the row
};

struct Openers : DxFixture {
  Openers() {
    tvk::XPScrollsStartup();  // the styled combo's list scrolls
  }
  ~Openers() override {
    form.reset();
    tvk::XPScrollsShutdown();
  }

  // A control of class T on the form, beside the cell host.
  template <class T>
  T* Placed(int width, int height) {
    auto* control = new T(form.get());
    control->SetParent(form.get());
    control->SetBounds(420, 10, width, height);
    return control;
  }
  // An in-place editor of class T over the cell host's one cell, holding
  // Value, with the keyboard.
  template <class T>
  T* Hosted(const Variant& value, const std::function<void(T&)>& prepare = {}) {
    auto* edit = new T(host);
    edit->SetParent(host);
    host->Editor = edit;
    if (prepare) prepare(*edit);
    host->Cells = {value};
    host->EditCell(0);
    EXPECT_TRUE(testsupport::TakeKeyboard(edit->Handle()));
    return edit;
  }
};

POINT Middle(TControl& control, const RECT& r) {
  return control.ClientToScreen(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

// A combo of either generation, with two items, as an opener: its list and its two events.
template <class C>
C* ComboOpener(TOpener& o, C* combo) {
  for (const wchar_t* item : {L"one", L"two"}) combo->Items().Add(item);
  o.Made = combo;
  o.Open = [combo] { return combo->DroppedDown(); };
  combo->OnDropDown = [&o](TObject*) { ++o.Opens; };
  combo->OnCloseUp = [&o](TObject*) { ++o.Closes; };
  return combo;
}

// A drop-down editor as an opener: its button, its DroppedDown and its two events.
TdxInplaceDropDownEdit* DropDownOpener(TOpener& o, TdxInplaceDropDownEdit* edit) {
  o.Made = edit;
  o.At = [edit] { return tvk_test::EditButtonPoint(*edit, 0); };
  o.Open = [edit] { return edit->DroppedDown(); };
  edit->FOnDropDown = [&o](TObject*) { ++o.Opens; };
  edit->FOnCloseUp = [&o](TObject*, WideString&, bool&) { ++o.Closes; };
  return edit;
}

// A split button as an opener: its arrow, which stays pressed while open, and its two events.
TXPSplitButton* SplitOpener(TOpener& o, TXPSplitButton* button) {
  o.Made = button;
  o.At = [button] { return Middle(*button, button->GetArrowRect()); };
  o.Released = [button] { return !button->ArrowButtonPressed(); };
  button->OnBeforeShowPopup = [&o](TObject*) { ++o.Opens; };
  button->OnAfterHidePopup = [&o](TObject*) { ++o.Closes; };
  return button;
}

// A menu's opener hears its showing (OnPopup); nothing tells of its closing.
TPopupMenu* MenuOpener(TOpener& o, TPopupMenu* menu) {
  o.Open = [] { return AMenuShows(); };
  menu->OnPopup = [&o](TObject*) { ++o.Opens; };
  o.HasCloseEvent = false;
  return menu;
}

TPopupMenu* MenuOfTwo(TComponent* owner) {
  auto* menu = new TPopupMenu(owner);
  for (const wchar_t* caption : {L"First", L"Second"}) {
    auto* item = new TMenuItem(menu);
    item->SetCaption(caption);
    menu->Items().Add(item);
  }
  return menu;
}

struct TRow {
  const char* What;
  std::function<void(Openers&, TOpener&)> Make;
};

const TRow kRows[] = {
    // ---- The styled controls
    {"the styled combo's arrow",
     [](Openers& f, TOpener& o) {
       auto* combo = ComboOpener(o, f.Placed<TXPComboBox>(150, 21));
       o.At = [combo] { return Middle(*combo, combo->Button().BoundsRect()); };
     }},
    {"the styled drop-down list's face",
     [](Openers& f, TOpener& o) {
       auto* combo = ComboOpener(o, f.Placed<TXPComboBox>(150, 21));
       combo->SetStyle(TComboBoxStyle::csDropDownList);
       o.At = [combo] { return combo->ClientToScreen(POINT{10, combo->ClientHeight() / 2}); };
     }},
    {"the history edit's arrow",
     [](Openers& f, TOpener& o) {
       auto* edit = f.Placed<TXPHistoryEdit>(150, 21);
       edit->SetRegKey(HistoryKey());
       ComboOpener(o, edit);
       o.At = [edit] { return Middle(*edit, edit->Button().BoundsRect()); };
     }},
    {"the split button's arrow, its menu",
     [](Openers& f, TOpener& o) {
       auto* button = SplitOpener(o, f.Placed<TXPSplitButton>(100, 25));
       button->SetDropDownMenu(MenuOfTwo(button));
       o.Open = [] { return AMenuShows(); };
     }},
    {"the split button's arrow, its pop-up control",
     [](Openers& f, TOpener& o) {
       auto* button = SplitOpener(o, f.Placed<TXPSplitButton>(100, 25));
       auto* panel = new TPanel(button);
       panel->SetBounds(0, 0, 120, 60);
       button->SetPopupControl(panel);
       o.Open = [button] { return button->PopupHolder() != nullptr; };
     }},
    {"the speed button's drop-down part",
     [](Openers& f, TOpener& o) {
       auto* button = f.Placed<TXPCustomSpeedButton>(60, 24);
       button->SetStyle(TXPSpeedStyle::xssDropDown);
       button->SetDropdownMenu(MenuOpener(o, MenuOfTwo(button)));
       o.Made = button;
       o.At = [button] { return button->ClientToScreen(POINT{button->Width() - 4, button->Height() / 2}); };
       o.Released = [button] { return !button->DropdownDown(); };
     }},
    {"the collapsing panel's button of hidden sections",
     [](Openers& f, TOpener& o) {
       auto* panel = f.Placed<TXPCollapseSectionsPanel>(200, 250);
       panel->SetMargin(1);
       panel->HandleNeeded();
       TXPCustomCollapseSection* sections[3];
       for (auto*& section : sections) section = static_cast<TXPCustomCollapseSection*>(panel->AddNewSection());
       sections[1]->SetCollapsed(true);
       sections[2]->SetCollapsed(true);
       TXPExpandButton* shared = sections[1]->ExpandButton();
       EXPECT_TRUE(shared->Multiple());
       MenuOpener(o, &panel->HiddenPopupMenu());
       o.Made = panel;
       o.At = [shared] { return shared->ClientToScreen(POINT{4, shared->Height() / 2}); };
     }},
    // ---- The themed combo
    {"the themed combo's arrow",
     [](Openers& f, TOpener& o) {
       auto* combo = ComboOpener(o, f.Placed<TXPDXCombobox>(160, 21));
       o.At = [combo] {
         const TXPDXEditButton& button = combo->Button();
         return combo->ClientToScreen(POINT{button.Left() + button.Width() / 2, combo->ClientHeight() / 2});
       };
     }},
    {"the themed drop-down list's face",
     [](Openers& f, TOpener& o) {
       auto* combo = ComboOpener(o, f.Placed<TXPDXCombobox>(160, 21));
       combo->SetStyle(TXPComboBoxStyle::csDropDownList);
       o.At = [combo] {
         RECT text;
         combo->GetTextRect(text);
         return combo->ClientToScreen(POINT{text.left + 5, (text.top + text.bottom) / 2});
       };
     }},
    // ---- The in-place editors over a cell host's cell
    {"a pick editor's button",
     [](Openers& f, TOpener& o) {
       DropDownOpener(o, f.Hosted<TdxInplacePickEdit>(Variant(L"one"), [](TdxInplacePickEdit& e) {
         for (const wchar_t* item : {L"one", L"two"}) e.Items().Add(item);
       }));
     }},
    {"an MRU editor's drop-down button",
     [](Openers& f, TOpener& o) {
       DropDownOpener(o, f.Hosted<TdxInplaceMRUEdit>(Variant(L"one"), [](TdxInplaceMRUEdit& e) {
         for (const wchar_t* item : {L"one", L"two"}) e.Items().Add(item);
       }));
     }},
    // The calculator and the calendar close without a close-up event.
    {"a calculator editor's button",
     [](Openers& f, TOpener& o) {
       DropDownOpener(o, f.Hosted<TdxInplaceCalcEdit>(Variant(5)));
       o.HasCloseEvent = false;
     }},
    {"a date editor's button",
     [](Openers& f, TOpener& o) {
       DropDownOpener(o, f.Hosted<TdxInplaceDateEdit>(Variant(EncodeDate(2025, 3, 14))));
       o.HasCloseEvent = false;
     }},
    {"an image editor's button",
     [](Openers& f, TOpener& o) {
       DropDownOpener(o, f.Hosted<TdxInplaceImageEdit>(Variant(L"2"), [](TdxInplaceImageEdit& e) {
         for (const wchar_t* value : {L"1", L"2", L"3"}) e.Values().Add(value);
         for (const wchar_t* text : {L"One", L"Two", L"Three"}) e.Descriptions().Add(text);
       }));
     }},
    // The blob pop-up's closing is told by the size it leaves.
    {"a blob editor's button",
     [](Openers& f, TOpener& o) {
       auto* edit = f.Hosted<TdxInplaceBlobEdit>(Variant(L"memo"));
       DropDownOpener(o, edit);
       edit->FOnSavePopupSize = [&o](TObject*) { ++o.Closes; };
     }},
    {"a pop-up editor's button",
     [](Openers& f, TOpener& o) {
       // The program's control, whose Cancel button answers Escape.
       auto* control = new TPanel(f.form.get());
       control->SetBounds(430, 100, 140, 90);
       auto* cancel = new TButton(control);
       cancel->SetParent(control);
       cancel->SetBounds(10, 10, 80, 24);
       cancel->SetCancel(true);
       cancel->SetModalResult(mrCancel);
       auto* edit = f.Hosted<TdxInplacePopupEdit>(Variant(L"abc"));
       edit->SetPopupControl(control);
       DropDownOpener(o, edit);
       o.Open = [edit] { return edit->PopupForm() && edit->PopupForm()->Visible(); };
       o.ShutByProgram = [edit] {
         if (edit->PopupForm()) edit->PopupForm()->ClosePopup(false);
       };
     }},
};

// What the user's three clicks left, read inside whatever loop ran them.
struct TSeen {
  bool Quick = false;
  bool OpenAfterFirst = false;
  bool OpenAfterSecond = true, MenuAfterSecond = true, ReleasedAfterSecond = false;
  int OpensAfterSecond = -1, ClosesAfterSecond = -1;
  bool OpenAfterThird = false;
  int OpensAfterThird = -1;
};

}  // namespace

TEST_F(Openers, AClickOnTheOpenerWhileOpenClosesItForGoodAndTheNextOpensIt) {
  // The pop-up editor's form asks whether the application is active: it is.
  SetApplicationActiveOverride(true);
  TFinally activeAgain([] { SetApplicationActiveOverride(std::nullopt); });
  for (const TRow& row : kRows) {
    SCOPED_TRACE(row.What);
    TOpener o;
    row.Make(*this, o);
    testsupport::Settle();
    TSeen seen;
    DWORD firstAt = 0, secondAt = 0;
    // Closes whatever is left open, as the user's Escape or a click elsewhere would.
    const auto shut = [&o] {
      if (AMenuShows()) EndMenu();
      else if (o.Open()) testsupport::PressKey(VK_ESCAPE);
    };
    {
      testsupport::TUserHand hand;
      testsupport::TTimedScript script({
          {"the first click", [] { return true; },
           [&] {
             testsupport::MoveMouseTo(o.At());
             testsupport::WaitOutDoubleClick();
             firstAt = GetTickCount();
             testsupport::Click();
           }},
          {"the second click on what opened", [&] { return o.Open(); },
           [&] {
             seen.OpenAfterFirst = true;
             secondAt = GetTickCount();
             seen.Quick = secondAt - firstAt < GetDoubleClickTime();
             testsupport::Click();
           }},
          {"half a second after the second click", [&] { return GetTickCount() - secondAt >= 500; },
           [&] {
             seen.OpenAfterSecond = o.Open();
             seen.MenuAfterSecond = AMenuShows();
             seen.ReleasedAfterSecond = o.Released();
             seen.OpensAfterSecond = o.Opens;
             seen.ClosesAfterSecond = o.Closes;
             shut();
           }},
          {"the third click", [&] { return !o.Open() && !AMenuShows(); },
           [&] {
             testsupport::MoveMouseTo(o.At());
             testsupport::Click();
           }},
          {"opened by the third click", [&] { return o.Open(); },
           [&] {
             seen.OpenAfterThird = true;
             seen.OpensAfterThird = o.Opens;
             shut();
           }},
          {"closed again", [&] { return !o.Open() && !AMenuShows(); }, [] {}},
      });
      script.OnGiveUp = [&] {
        shut();
        o.ShutByProgram();
      };
      testsupport::PumpUntil([&] { return script.Done(); }, 8000);
      testsupport::Settle();
    }
    EXPECT_TRUE(seen.OpenAfterFirst) << "the first click opens";
    EXPECT_TRUE(seen.Quick) << "the second click came within the double-click time";
    EXPECT_FALSE(seen.OpenAfterSecond) << "the second click closes for good";
    EXPECT_FALSE(seen.MenuAfterSecond) << "no menu shows after the second click";
    EXPECT_TRUE(seen.ReleasedAfterSecond) << "the opener's part shows released";
    EXPECT_EQ(1, seen.OpensAfterSecond) << "opened once";
    if (o.HasCloseEvent) {
      EXPECT_EQ(1, seen.ClosesAfterSecond) << "closed once";
    }
    EXPECT_TRUE(seen.OpenAfterThird) << "the third click opens again";
    EXPECT_EQ(2, seen.OpensAfterThird);
    if (host->Editor == o.Made) {
      host->CloseEditor();
      host->Editor = nullptr;
    }
    delete o.Made;
    testsupport::Settle();
  }
  RegDeleteTreeW(HKEY_CURRENT_USER, HistoryKey().c_str());
  RegDeleteKeyW(HKEY_CURRENT_USER, L"TvkTests");
}

}  // namespace dxedits_test
