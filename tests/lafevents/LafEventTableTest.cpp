// Every event the look-and-feel library and its editors declare, against
// the library's own operations called inside it: the form closed (caFree)
// or released, the operation the event came from again, a list cleared or
// its current item deleted, the control hidden and shown again, another
// control freed, and, for the controls whose handlers may free their own
// control (the library's controls run such handlers under an object link),
// the event's control freed. The table of rows is checked against the
// headers of lookandfeel/ and lookandfeel_editors/, so an event without a
// row fails. Each cell makes its controls on guarded pages (the editors'
// inner controls too) and drives the user's action through the input queue.
#include "ActnList.h"
#include "Menus.h"
#include "cxInnerListBox.h"
#include "cxMemo.h"
#include "cxScrollBar.h"
#include "cxTextEdit.h"
#include "support/EventTable.h"
#include "support/GuardedInner.h"
#include "support/PrivateMember.h"
#include "support/TabOwner.h"

#include <cstdio>
#include <map>

namespace lafevents_test {
namespace {

using namespace tvk;
using namespace testsupport;

// ---- Controls on guarded pages

// A library control: made through its virtual construction, on the stage's form.
template <class T, class... A>
T* MakeCx(TEventStage& s, RECT bounds, A&&... args) {
  T* control = CreateComponent<TGuarded<T>>(s.Form, std::forward<A>(args)...);
  control->SetParent(s.Form);
  control->SetBounds(bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top);
  return control;
}

// The recorders of the rows whose events a view data holds, by row: hung on
// each view data an editor makes for one layout, as it is made.
std::map<int, void (*)(TcxCustomEditViewData&, int)>& ViewDataTaps() {
  static std::map<int, void (*)(TcxCustomEditViewData&, int)> taps;
  return taps;
}
template <auto Member>
void TapViewData(TObject* object, int index) {
  if (object) return;
  ViewDataTaps()[index] = [](TcxCustomEditViewData& data, int row) { HangRecorderOnMade(data.*Member, row); };
  ExpectRecorderOnMade(index);
}

// An editor whose view data, made for one layout and freed with it, carries
// the recorders of those rows: a descendant's hook is the one place a
// handler can hang there.
template <class TEditor, class TInner>
class TViewDataTapped : public TInnerGuarded<TEditor, TInner> {
public:
  using TInnerGuarded<TEditor, TInner>::TInnerGuarded;

protected:
  void InitViewData(TcxCustomEditViewData& AViewData) override {
    TInnerGuarded<TEditor, TInner>::InitViewData(AViewData);
    for (const auto& [row, tap] : ViewDataTaps()) tap(AViewData, row);
  }
};

using TTextEdit = TViewDataTapped<TcxTextEdit, TcxCustomInnerTextEdit>;
using TMemoEdit = TViewDataTapped<TcxMemo, TcxCustomInnerMemo>;

void HidesAndShows(TEventStage& s, TControl* control) {
  s.Does(opHide, [control] { control->SetVisible(false); });
  s.Does(opShowAgain, [control] {
    control->SetVisible(false);
    control->SetVisible(true);
  });
}

// A text editor (or memo) with another focusable control before it in the
// tab order; the row's operations hide, show, clear and free either.
struct TEditScene {
  TWinControl* Other = nullptr;
  TcxCustomTextEdit* Edit = nullptr;
  TEditScene(TEventStage& s, bool memo, int buttons = 0) {
    Other = s.Make<TWinControl>(RECT{10, 200, 120, 221});
    Other->SetTabStop(true);
    if (memo) Edit = MakeCx<TMemoEdit>(s, RECT{10, 10, 195, 99});
    else Edit = MakeCx<TTextEdit>(s, RECT{10, 10, 195, 31});
    for (int i = 0; i < buttons; ++i) Edit->Properties().Buttons().Add();
    if (buttons) Edit->ShortRefreshContainer(false);
    Edit->HandleNeeded();
    TcxCustomTextEdit* edit = Edit;
    s.Bracket("change events", [edit] { return edit->AreChangeEventsLocked(); });
    s.Bracket("edit value changing", [edit] { return edit->EditValueChangingLockCount() > 0; });
    s.Bracket("properties' update", [edit] { return edit->Properties().UpdateCount() > 0; });
    s.Bracket("align controls", [edit] { return edit->AlignControlsLockCount() > 0; });
    HidesAndShows(s, edit);
    s.Does(opClear, [edit] { edit->Clear(); });
    s.Does(opFreeSelf, [edit] { delete edit; });
    s.Does(opFreeOther, [other = Other] { delete other; });
    s.Works(edit->InnerControl());
    ReadsToo(s, nullptr);
    Settle();
  }
  // What the program reads back after the cell; a hidden editor shown again
  // first (the checks work with its inner control).
  void ReadsToo(TEventStage& s, std::function<void()> check) const {
    s.Reads([edit = Edit, &s, check = std::move(check)] {
      if (s.Op() == opHide && !edit->Visible()) edit->SetVisible(true);
      if (check) check();
    });
  }
  void FocusEdit() const { EXPECT_TRUE(TakeKeyboard(Edit->InnerControl()->Handle())) << "the editor takes the focus"; }
  void FocusOther() const { EXPECT_TRUE(TakeKeyboard(Other->Handle())) << "the other control takes the focus"; }
  POINT InnerCentre() const { return Centre(*Edit->InnerControl()); }
  POINT ButtonCentre() const {
    const RECT button = Edit->ViewInfo().Button(0).Bounds;
    return ScreenAt(*Edit, (button.left + button.right) / 2, (button.top + button.bottom) / 2);
  }
};

constexpr unsigned kEditOps = kFormOps | opHide | opShowAgain | opClear | opFreeSelf | opFreeOther;
constexpr const char* kPaintReentry = "re-entry: a paint inside a paint is the program's loop";

// The pointer moved onto a text editor's button (the button is hot), or a
// click on it (it paints pressed, then hot): the view info's Event hung
// with the cell's handler.
constexpr const char* kOntoButton = "the pointer moved onto a text editor's button";
constexpr const char* kClickButton = "a click on a text editor's button (it repaints pressed)";
template <auto Event, bool AClick = false>
void RunButtonCell(TEventStage& s) {
  TEditScene scene(s, false, 1);
  const POINT at = scene.ButtonCentre();
  scene.Edit->ViewInfo().*Event = s.Handler();
  s.Act([at] {
    MoveMouseTo(POINT{at.x, at.y + 60});
    if (AClick) ClickOn(at);
    else MoveMouseTo(at);
    Settle();
    PumpFor(30);
  });
}

// A text (action 0) or memo (action 1) scene focused, a letter typed.
void TypeInEditor(TEventStage& s, const TEditScene& scene) {
  s.Act([scene] {
    scene.FocusEdit();
    TypeText(L"q");
  });
}

// An inner list box (or one of its kind) on the form, four items, the first selected.
template <class T = TcxCustomInnerListBox>
T* MakeListBox(TEventStage& s, bool ownerDraw = false) {
  auto* list = s.Make<T>(RECT{10, 10, 170, 110});
  if (ownerDraw) list->SetStyle(TListBoxStyle::lbOwnerDrawFixed);
  for (const wchar_t* item : {L"Apple", L"Banana", L"Cherry", L"Date"}) list->Items().Add(item);
  list->SetItemIndex(0);
  s.Does(opClear, [list] { list->Items().Clear(); });
  s.Does(opDelete, [list] { list->Items().Delete(std::max(0, list->ItemIndex())); });
  s.Does(opFreeSelf, [list] { delete list; });
  HidesAndShows(s, list);
  s.Works(list);
  return list;
}

POINT RowPoint(TcxCustomInnerListBox& list, int index) {
  const RECT row = list.ItemRect(index);
  return ScreenAt(list, row.left + 30, (row.top + row.bottom) / 2);
}

// A text editor whose one button is linked to an action with a hint and a
// shortcut: every layout of the editor asks the action for the button's
// hint. The row's operations delete the button, clear the buttons, hide,
// show and free the editor, and free the other control.
struct TActionEditScene : TEditScene {
  TAction* Action;
  explicit TActionEditScene(TEventStage& s) : TEditScene(s, false), Action(new TGuarded<TAction>(s.Form)) {
    Action->SetHint(L"Look it up");
    Action->SetShortCut(ShortCut(L'L', ssCtrl));
    Edit->Properties().Buttons().Add()->SetAction(Action);
    Edit->ShortRefreshContainer(false);
    TcxCustomTextEdit* edit = Edit;
    s.Does(opDelete, [edit] { edit->Properties().Buttons().Delete(0); });
    s.Does(opClear, [edit] { edit->Properties().Buttons().Clear(); });
    Settle();
  }
};

// A virtual inner list box of four rows the program answers, the first selected.
TcxCustomInnerListBox* MakeVirtualListBox(TEventStage& s) {
  auto* list = s.Make<TcxCustomInnerListBox>(RECT{10, 10, 170, 110});
  list->SetStyle(TListBoxStyle::lbVirtual);
  list->OnData = [](TWinControl*, int index, WideString& data) {
    static const wchar_t* const kFruit[] = {L"Apple", L"Banana", L"Cherry", L"Date"};
    data = kFruit[index % 4];
  };
  list->SetCount(4);
  list->SetItemIndex(0);
  s.Does(opClear, [list] { list->SetCount(0); });
  s.Does(opDelete, [list] { list->SetCount(std::max(0, list->Count() - 1)); });
  s.Does(opFreeSelf, [list] { delete list; });
  HidesAndShows(s, list);
  s.Works(list);
  s.Reads([list, &s] {
    if (s.Op() == opFreeSelf) return;
    EXPECT_TRUE(list->ItemIndex() >= -1 && list->ItemIndex() < list->Count())
        << "the selected row is one the list holds: " << list->ItemIndex() << " of " << list->Count();
  });
  return list;
}

// A scroll bar of 0..100 and the user's ways of moving it.
TcxScrollBar* MakeScrollBar(TEventStage& s) {
  auto* bar = s.Make<TcxScrollBar>(RECT{10, 10, 260, 27});
  bar->SetScrollParams(0, 100, 50, 10);
  HidesAndShows(s, bar);
  s.Works(bar, false);
  return bar;
}
constexpr const char* kScrollActions = "a click on an arrow|a click on the shaft|a drag of the thumb";
void ScrollByUser(TcxScrollBar& bar, int way) {
  const int across = bar.Height() / 2;
  if (way == 0) {
    const RECT arrow = bar.ViewInfo()->BottomRightArrowRect();
    ClickOn(ScreenAt(bar, (arrow.left + arrow.right) / 2, across));
  } else if (way == 1) {
    const RECT page = bar.ViewInfo()->PageUpRect();
    ClickOn(ScreenAt(bar, (page.left + page.right) / 2, across));
  } else {
    const RECT thumb = bar.ViewInfo()->ThumbnailRect();
    const POINT at = ScreenAt(bar, (thumb.left + thumb.right) / 2, across);
    DragFromTo(at, POINT{at.x + 40, at.y});
  }
}


// What a tab control around the library's model and layout supplies: its
// window takes the user's press (a tab's close button closes its tab; a tab
// becomes the current one and hears its click), the drag of a tab (its
// picture asked of the model as the drag begins) and paints the layout.
class TTabHost : public tvk_test::TTabOwner {
public:
  TVK_CLASS(TTabHost, tvk_test::TTabOwner)
  static constexpr int kWidth = 360, kHeight = 120;
  explicit TTabHost(TComponent* owner) : TTabOwner(kWidth, kHeight, owner) {}
  void RequestInvalidateRect(const RECT& r, bool erase) override {
    TTabOwner::RequestInvalidateRect(r, erase);
    if (HandleAllocated()) ::InvalidateRect(Handle(), &r, FALSE);
  }

protected:
  void Paint() override {
    if (!QueryPainter()) return;
    PaintSurface();
    BitBlt(Canvas().Handle(), 0, 0, kWidth, kHeight, Surface().Canvas().Handle(), 0, 0, SRCCOPY);
  }
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override {
    FPressAt = POINT{x, y};
    TTabOwner::MouseDown(button, shift, x, y);
    if (button != TMouseButton::mbLeft) return;
    TControlFreeWatch link(*this);
    tvk::TcxPCHitTest& hit = Controller().HitTest();
    hit.SetHitTestPoint(shift, POINT{x, y});
    TcxPCCustomElementViewInfo* object = hit.HitObject();
    hit.ClearHitTest();
    if (auto* close = dynamic_cast<TcxPCTabCloseButtonViewInfo*>(object)) {
      close->Click();
    } else if (auto* button = dynamic_cast<TcxTabViewInfo*>(object); button && !button->IsOrdinaryTab()) {
      Properties().NewTabButtonClick();
    } else if (auto* tab = dynamic_cast<TcxTabViewInfo*>(object)) {
      const int index = tab->Index(), visible = tab->VisibleIndex();
      Properties().SetTabIndex(index);
      if (!link.Freed()) Properties().DoTabClick(visible, shift);
    }
    if (!link.Freed()) Invalidate();
  }
  void MouseMove(TShiftState shift, int x, int y) override {
    TTabOwner::MouseMove(shift, x, y);
    if (!(shift & ssLeft) || FDragImage || std::abs(x - FPressAt.x) < kDragThreshold) return;
    FDragImage = std::make_unique<TcxDragImage>();
    Properties().PaintDragImage(*FDragImage);
  }
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override {
    FDragImage.reset();
    TTabOwner::MouseUp(button, shift, x, y);
  }

private:
  static constexpr int kDragThreshold = 8;
  POINT FPressAt{};
  std::unique_ptr<TcxDragImage> FDragImage;
};

// A tab host of four tabs ("A" to "D"), the first current; the row's
// operations delete the event's tab (the third), an earlier one, all of
// them, hide and show the host and free it.
struct TTabScene {
  TTabHost* Host;
  explicit TTabScene(TEventStage& s, bool closeButtons = false, bool ownerDraw = false, bool newButton = false,
                     int style = 1) {
    Host = MakeCx<TTabHost>(s, RECT{10, 10, 10 + TTabHost::kWidth, 10 + TTabHost::kHeight});
    Host->OwnLookAndFeel().SetNativeStyle(false);
    TcxCustomTabControlProperties& p = Host->Properties();
    WithinUpdate(p, [&] {
      p.SetStyle(style);
      for (const wchar_t* caption : {L"A", L"B", L"C", L"D"}) p.Tabs().Add(caption);
      if (closeButtons) p.SetCloseButtonMode(cbmEveryTab);
      p.SetOwnerDraw(ownerDraw);
      if (newButton) p.SetNewButtonMode(1);
    });
    p.SetTabIndex(0);
    Host->Relayout();
    Host->HandleNeeded();
    TTabHost* host = Host;
    s.Bracket("update", [host] { return host->Properties().IsUpdateLocked(); });
    s.Does(opDelete, [host] {
      if (host->Properties().Tabs().Count() > 2) host->Properties().Tabs().Delete(2);
    });
    s.Does(opDeleteEarlier, [host] { host->Properties().Tabs().Delete(0); });
    s.Does(opClear, [host] { host->Properties().Tabs().Clear(); });
    HidesAndShows(s, host);
    s.Works(host, false);
    s.Reads([host] {
      const int index = host->Properties().TabIndex(), count = host->Properties().Tabs().Count();
      EXPECT_TRUE(index >= -1 && index < count) << "the current tab is one the control holds: " << index << " of "
                                                << count;
    });
    Settle();
  }
  // The middle of the new-tab button.
  POINT NewButton() const {
    for (int i = 0; i < Host->ViewInfo().TabViewInfoCount(); ++i)
      if (TcxTabViewInfo* tab = Host->ViewInfo().TabViewInfo(i); !tab->IsOrdinaryTab()) {
        const RECT r = tab->FullRect();
        return ScreenAt(*Host, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
      }
    ADD_FAILURE() << "the control shows a new-tab button";
    return ScreenAt(*Host, 0, 0);
  }
  // The user's click on the third tab; when it is current already (the
  // action done again) the program first puts the first one back, unheard.
  void ClickThirdTab() const {
    TcxCustomTabControlProperties& p = Host->Properties();
    if (p.TabIndex() == 2) {
      TValueScope<decltype(p.OnChanging)> changing(p.OnChanging, nullptr);
      TValueScope<decltype(p.OnChange)> change(p.OnChange, nullptr);
      p.SetTabIndex(0);
    }
    ClickOn(ThirdTab());
  }
  // The middle of the third tab, or of its close button.
  POINT ThirdTab(bool closeButton = false) const {
    TcxTabViewInfo* tab = Host->ViewInfo().TabViewInfo(2);
    RECT r = tab->FullRect();
    if (closeButton) r = tab->CloseButtonInfo()->GetDisplayBounds();
    return ScreenAt(*Host, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
};

constexpr unsigned kTabOps = kFormOps | opDelete | opDeleteEarlier | opClear | opHide | opShowAgain;
// The tab control that owns the model is the program's (the module holds
// none): freeing it inside its model's events is freeing the very control
// that raised them.
constexpr const char* kTabControlItself = "the event's control freed: the tab control itself, which raised it";

// ---- Where the quiet rows' events hang: on the editors' properties and
// layouts, and on the tab hosts' model and layout.

template <auto Member>
void TapEditProperties(TObject* object, int index) {
  if (auto* edit = dynamic_cast<TcxCustomEdit*>(object))
    if (TcxCustomEditProperties* properties = edit->InternalProperties()) HangRecorder(properties->*Member, index);
}
template <auto Member>
void TapEditViewInfo(TObject* object, int index) {
  if (auto* edit = dynamic_cast<TcxCustomEdit*>(object)) HangRecorder(edit->ViewInfo().*Member, index);
}
template <auto Member>
void TapTabProperties(TObject* object, int index) {
  if (auto* host = dynamic_cast<tvk_test::TTabOwner*>(object)) HangRecorder(host->Properties().*Member, index);
}
template <auto Member>
void TapTabViewInfo(TObject* object, int index) {
  if (auto* host = dynamic_cast<tvk_test::TTabOwner*>(object)) HangRecorder(host->ViewInfo().*Member, index);
}

// ---- Where the library hangs its own handlers: the recorders of the rows
// that say so chain behind them, wherever a control holds the object, the
// library's private members too

struct TPropertiesNotificator {
  using Type = std::unique_ptr<TcxFreeNotificator> TcxCustomEditProperties::*;
};
struct TButtonsNotificator {
  using Type = std::unique_ptr<TcxFreeNotificator> TcxCustomEditButtons::*;
};
struct TPropertiesAlignment {
  using Type = std::unique_ptr<TcxEditAlignment> TcxCustomEditProperties::*;
};
struct TScrollBarNotificator {
  using Type = std::unique_ptr<TdxThemeChangedNotificator> TcxScrollBar::*;
};
struct TLookAndFeelNotifier {
  using Type = std::unique_ptr<TcxSystemPaletteChangedNotifier> TcxLookAndFeel::*;
};

TcxCustomEditProperties* PropertiesOf(TObject* object) {
  auto* edit = dynamic_cast<TcxCustomEdit*>(object);
  return edit ? edit->InternalProperties() : nullptr;
}

TcxCustomTextEditLookupData* LookupDataOf(TObject* object) {
  auto* edit = dynamic_cast<TcxCustomTextEdit*>(object);
  return edit && edit->ILookupData() ? dynamic_cast<TcxCustomTextEditLookupData*>(edit->ILookupData()) : nullptr;
}

void TapInnerTextSelChange(TObject* object, int index) {
  if (auto* inner = dynamic_cast<TcxCustomInnerTextEdit*>(object); inner && inner->Helper())
    HangRecorderThrough([helper = inner->Helper()] { return helper->GetOnSelChange(); },
                        [helper = inner->Helper()](TNotifyEvent event) { helper->SetOnSelChange(std::move(event)); },
                        index);
}
void TapInnerMemoSelChange(TObject* object, int index) {
  if (auto* inner = dynamic_cast<TcxCustomInnerMemo*>(object); inner && inner->Helper())
    HangRecorderThrough([helper = inner->Helper()] { return helper->GetOnSelChange(); },
                        [helper = inner->Helper()](TNotifyEvent event) { helper->SetOnSelChange(std::move(event)); },
                        index);
}
template <TNotifyEvent (IcxTextEditLookupData::*Get)(), void (IcxTextEditLookupData::*Set)(const TNotifyEvent&)>
void TapLookupData(TObject* object, int index) {
  if (TcxCustomTextEditLookupData* data = LookupDataOf(object))
    HangRecorderThrough([data] { return (data->*Get)(); }, [data](const TNotifyEvent& event) { (data->*Set)(event); },
                        index);
}
void TapEditButtons(TObject* object, int index) {
  if (TcxCustomEditProperties* properties = PropertiesOf(object)) HangRecorder(properties->Buttons().OnChange, index);
}
void TapButtonActionLinks(TObject* object, int index) {
  if (TcxCustomEditProperties* properties = PropertiesOf(object))
    for (int i = 0; i < properties->Buttons().Count(); ++i)
      if (TcxEditButtonActionLink* link = properties->Buttons().Button(i)->ActionLink())
        HangRecorder(link->OnChange, index);
}
void TapEditAlignment(TObject* object, int index) {
  if (TcxCustomEditProperties* properties = PropertiesOf(object)) {
    HangRecorder((properties->*MemberOf<TPropertiesAlignment>())->OnChanged, index);
    HangRecorder(properties->InnerAlignment().OnChanged, index);
  }
}
void TapFreeNotificators(TObject* object, int index) {
  if (TcxCustomEditProperties* properties = PropertiesOf(object)) {
    HangRecorder((properties->*MemberOf<TPropertiesNotificator>())->OnFreeNotification, index);
    HangRecorder((properties->Buttons().*MemberOf<TButtonsNotificator>())->OnFreeNotification, index);
  }
}
// The look and feel of a control, a scroll bar, an inner list box or a container's styles.
std::vector<TcxLookAndFeel*> LooksAndFeelsOf(TObject* object) {
  std::vector<TcxLookAndFeel*> held;
  if (auto* control = dynamic_cast<TcxControl*>(object)) held.push_back(control->LookAndFeel());
  if (auto* bar = dynamic_cast<TcxScrollBar*>(object)) held.push_back(bar->LookAndFeel());
  if (auto* list = dynamic_cast<TcxCustomInnerListBox*>(object)) held.push_back(list->LookAndFeel());
  if (auto* container = dynamic_cast<TcxContainer*>(object)) held.push_back(container->Style()->LookAndFeel());
  std::erase(held, nullptr);
  return held;
}
void TapLookAndFeel(TObject* object, int index) {
  for (TcxLookAndFeel* lookAndFeel : LooksAndFeelsOf(object)) HangRecorder(lookAndFeel->OnChanged, index);
}
void TapPaletteNotifiers(TObject* object, int index) {
  for (TcxLookAndFeel* lookAndFeel : LooksAndFeelsOf(object))
    if (TcxSystemPaletteChangedNotifier* notifier = (lookAndFeel->*MemberOf<TLookAndFeelNotifier>()).get())
      HangRecorder(notifier->OnSystemPaletteChanged, index);
}
void TapThemeNotificator(TObject* object, int index) {
  if (auto* bar = dynamic_cast<TcxScrollBar*>(object))
    if (TdxThemeChangedNotificator* notificator = (bar->*MemberOf<TScrollBarNotificator>()).get())
      HangRecorder(notificator->OnThemeChanged, index);
}
void TapContainerStyles(TObject* object, int index) {
  std::vector<TcxContainerStyle*> styles;
  if (auto* container = dynamic_cast<TcxContainer*>(object))
    styles = {container->Style(), container->StyleFocused(), container->StyleDisabled(), container->StyleHot()};
  if (auto* controller = dynamic_cast<TcxStyleController*>(object)) {
    TcxContainerStyles& own = controller->Styles();
    styles = {own.Style(), own.StyleFocused(), own.StyleDisabled(), own.StyleHot()};
  }
  for (TcxContainerStyle* style : styles)
    if (style) HangRecorder(style->OnChanged, index);
}
void TapTabImages(TObject* object, int index) {
  if (auto* host = dynamic_cast<tvk_test::TTabOwner*>(object)) HangRecorder(host->Properties().Images().OnChange, index);
}
void TapTabSlants(TObject* object, int index) {
  if (auto* host = dynamic_cast<tvk_test::TTabOwner*>(object))
    HangRecorder(host->Properties().TabSlants().OnChange, index);
}

// An editor makes its view data for one layout and frees it before the
// layout returns: a handler hangs there only from a descendant's
// InitViewData (its design), or on a program's own view data, inside the
// program's own calls. The editors of the cells are such descendants: their
// view data carry the recorders (TViewDataTapped).
constexpr const char* kViewDataOfALayout =
    "the view data is made for one layout and goes with it: only a descendant's InitViewData can hang a handler there";

// ---- The rows

std::vector<TEventRow> MakeRows();

const std::vector<TEventRow>& Rows() {
  static const std::vector<TEventRow> rows = MakeRows();
  return rows;
}

std::vector<TEventRow> MakeRows() {
  return {
      // ---- The control base and the editors
      {"TcxControl", "OnFocusChanged",
       "Tab from another control into a text editor|a click into a text editor|Tab out of a text editor|Tab into a "
       "memo",
       kEditOps | opReenter, "",
       [](TEventStage& s) {
         const bool memo = s.Action() == 3, leaving = s.Action() == 2;
         TEditScene scene(s, memo);
         TcxCustomTextEdit* edit = scene.Edit;
         // The program puts the focus where the user's change took it.
         if (leaving) s.Does(opReenter, [other = scene.Other] { other->SetFocus(); });
         else s.Does(opReenter, [edit] { edit->SetFocus(); });
         const POINT inner = scene.InnerCentre();
         s.Act([&s, scene, edit, inner, leaving, click = s.Action() == 1] {
           if (leaving) scene.FocusEdit();
           else scene.FocusOther();
           edit->OnFocusChanged = s.Notify();
           if (click) ClickOn(inner);
           else PressKey(VK_TAB);
         });
       }},
      {"TcxCustomEdit", "OnEditing", "a letter typed in a text editor|a letter typed in a memo",
       kEditOps | opReenter, "",
       [](TEventStage& s) {
         TEditScene scene(s, s.Action() == 1);
         // The program sets a value as the user's, which asks the question again.
         s.Does(opReenter, [edit = scene.Edit] { edit->SetValidatableEditValue(Variant(WideString(L"set"))); });
         scene.Edit->OnEditing = s.Handler();
         TypeInEditor(s, scene);
       }},
      {"TcxCustomEdit", "OnAfterKeyDown", "Tab in a text editor|Tab in a memo", kEditOps,
       "re-entry: the key comes from the user alone",
       [](TEventStage& s) {
         TEditScene scene(s, s.Action() == 1);
         scene.Edit->OnAfterKeyDown = s.Handler();
         s.Act([scene] {
           scene.FocusEdit();
           PressKey(VK_TAB);
         });
       }},
      {"TcxCustomEdit", "OnPostEditValue", "", 0,
       "posted only by an in-place editor at its host's request (a grid's), which the module does not hold",
       nullptr, TQuiet::Never, TapOn<&TcxCustomEdit::OnPostEditValue>},
      {"TcxCustomEditProperties", "OnChange", "a letter typed in a text editor|a letter typed in a memo",
       kEditOps | opReenter, "",
       [](TEventStage& s) {
         TEditScene scene(s, s.Action() == 1);
         TcxCustomTextEdit* edit = scene.Edit;
         s.Does(opReenter, [edit] { edit->SetText(L"set"); });
         scene.ReadsToo(s, [edit, &s] {
           if (s.Op() == opReenter) {
             EXPECT_EQ(L"set", edit->Text()) << "the text the program set";
           }
         });
         edit->Properties().OnChange = s.Notify();
         TypeInEditor(s, scene);
       }},
      {"TcxCustomEditProperties", "OnEditValueChanged",
       "a letter typed in a text editor, then Tab|a letter typed in a memo, then Tab", kEditOps | opReenter, "",
       [](TEventStage& s) {
         TEditScene scene(s, s.Action() == 1);
         TcxCustomTextEdit* edit = scene.Edit;
         s.Does(opReenter, [edit] { edit->SetEditValue(Variant(WideString(L"set"))); });
         scene.ReadsToo(s, [edit, &s] {
           if (s.Op() == opReenter) {
             EXPECT_EQ(L"set", edit->Text()) << "the value the program set";
           }
         });
         s.Act([&s, scene, edit] {
           scene.FocusEdit();
           TypeText(L"q");
           edit->Properties().OnEditValueChanged = s.Notify();
           PressKey(VK_TAB);
         });
       }},
      {"TcxCustomEditProperties", "OnValidate",
       "a letter typed in a text editor that validates on Enter, then Enter|a letter typed, then Tab", kEditOps,
       "re-entry: the validation comes from the user's key alone",
       [](TEventStage& s) {
         TEditScene scene(s, false);
         TcxCustomTextEdit* edit = scene.Edit;
         edit->Properties().SetValidateOnEnter(true);
         s.Act([&s, scene, edit, enter = s.Action() == 0] {
           scene.FocusEdit();
           TypeText(L"q");
           edit->Properties().OnValidate = s.Handler();
           PressKey(enter ? VK_RETURN : VK_TAB);
         });
       }},
      {"TcxCustomEditProperties", "OnButtonClick", "a click on a text editor's button|two quick clicks on it",
       kEditOps, "re-entry: the button's click is the event itself",
       [](TEventStage& s) {
         TEditScene scene(s, false, 1);
         ASSERT_EQ(1, scene.Edit->ViewInfo().ButtonCount());
         const POINT at = scene.ButtonCentre();
         scene.Edit->Properties().OnButtonClick = s.Handler();
         s.Act([at, twice = s.Action() == 1] {
           MoveMouseTo(at);
           WaitOutDoubleClick();
           Click();
           if (twice) Click();
         });
       }},
      {"TcxCustomTextEditProperties", "OnNewLookupDisplayText",
       "a text no lookup item holds typed in a text editor, then Tab", kEditOps, "re-entry: the text comes from the user",
       [](TEventStage& s) {
         TEditScene scene(s, false);
         scene.Edit->Properties().LookupItems().Add(L"Apple");
         s.Act([&s, scene] {
           scene.FocusEdit();
           TypeText(L"q");
           static_cast<TcxTextEdit*>(scene.Edit)->Properties().OnNewLookupDisplayText = s.Handler();
           PressKey(VK_TAB);
         });
       }},
      {"TcxCustomEditProperties", "OnClosePopup", "", 0,
       "the module holds no editor with a pop-up: nothing opens or closes one",
       nullptr, TQuiet::Never, TapEditProperties<&TcxCustomEditProperties::OnClosePopup>},
      {"TcxCustomEditProperties", "OnPropertiesChanged", "", 0,
       "raised by the program's changes of the properties, not by the user",
       nullptr, TQuiet::NotByUser, TapEditProperties<&TcxCustomEditProperties::OnPropertiesChanged>},
      {"TcxCustomEditViewInfo", "OnPaint", "Tab into a text editor (it repaints as focused)",
       kFormOps | opHide | opFreeOther, kPaintReentry,
       [](TEventStage& s) {
         TEditScene scene(s, false);
         s.Act([&s, scene] {
           scene.FocusOther();
           scene.Edit->ViewInfo().OnPaint = s.Handler();
           PressKey(VK_TAB);
           Settle();
         });
       }},
      {"TcxCustomEditViewInfo", "OnGetButtonState", kOntoButton, kFormOps | opHide | opFreeOther,
       "re-entry: the question comes from the painter alone",
       RunButtonCell<&TcxCustomEditViewInfo::OnGetButtonState>},
      {"TcxCustomEditViewInfo", "OnDrawBackground", "", 0,
       "asked only of an in-place editor's cell, which a host (a grid) paints; the module holds none",
       nullptr, TQuiet::Never, TapEditViewInfo<&TcxCustomEditViewInfo::OnDrawBackground>},
      // A host that paints an editor's buttons itself hangs these; so may a program.
      {"TcxCustomEditViewInfo", "OnDrawButton", kClickButton, kFormOps | opHide | opFreeOther, kPaintReentry,
       RunButtonCell<&TcxCustomEditViewInfo::OnDrawButton, true>},
      {"TcxCustomEditViewInfo", "OnDrawButtonBackground", kClickButton, kFormOps | opHide | opFreeOther,
       kPaintReentry, RunButtonCell<&TcxCustomEditViewInfo::OnDrawButtonBackground, true>},
      {"TcxCustomEditViewInfo", "OnDrawButtonBorder", kClickButton, kFormOps | opHide | opFreeOther, kPaintReentry,
       RunButtonCell<&TcxCustomEditViewInfo::OnDrawButtonBorder, true>},
      {"TcxCustomEditViewData", "OnGetDefaultButtonWidth", "", 0, kViewDataOfALayout, nullptr, TQuiet::Unreachable,
       TapViewData<&TcxCustomEditViewData::OnGetDefaultButtonWidth>},
      {"TcxCustomEditViewData", "OnGetDisplayText", "", 0,
       "nothing in the library asks a view data for its display text (its conversion has no caller there)",
       nullptr, TQuiet::Never, TapViewData<&TcxCustomEditViewData::OnGetDisplayText>},
      {"TcxCustomInnerTextEdit", "OnSelChange", "", 0,
       "the text editor hangs its own handler there: a program's would replace the editor's", nullptr, TQuiet::Owned,
       TapInnerTextSelChange},
      {"TcxCustomInnerMemo", "OnSelChange", "", 0,
       "the memo hangs its own handler there: a program's would replace the memo's", nullptr, TQuiet::Owned,
       TapInnerMemoSelChange},
      // The list a lookup data makes for a drop-down editor carries the data's
      // own handler (the module holds no drop-down editor); a program's own
      // list tells the program of the user's click.
      {"TcxCustomEditListBox", "OnSelectItem", "a click on a row of a lookup list",
       kFormOps | opClear | opDelete | opHide | opShowAgain | opFreeSelf | opReenter, "",
       [](TEventStage& s) {
         auto* list = MakeListBox<TcxCustomEditListBox>(s);
         list->OnSelectItem = s.Notify();
         // The program marks the row the user chose.
         s.Does(opReenter, [list] { list->SetItemIndex(2); });
         const POINT row = RowPoint(*list, 2);
         s.Act([list, row] {
           EXPECT_TRUE(TakeKeyboard(list->Handle()));
           ClickOn(row);
         });
       }},
      {"TcxCustomTextEditLookupData", "OnSelectItem", "", 0,
       "the text editor hangs its own handler there: a program's would replace the editor's", nullptr, TQuiet::Owned,
       TapLookupData<&IcxTextEditLookupData::GetOnSelectItem, &IcxTextEditLookupData::SetOnSelectItem>},
      {"TcxCustomTextEditLookupData", "OnCurrentKeyChanged", "", 0,
       "nothing in the library raises it: the lookup data keeps it for a host's own list", nullptr, TQuiet::Never,
       TapLookupData<&IcxTextEditLookupData::GetOnCurrentKeyChanged, &IcxTextEditLookupData::SetOnCurrentKeyChanged>},
      {"TcxCustomEditButtons", "OnChange", "", 0,
       "the properties hang their own handler there: the buttons' notice to them", nullptr, TQuiet::Owned,
       TapEditButtons},
      {"TcxEditButtonActionLink", "OnChange", "", 0, "a button's link to its action, set by the library",
       nullptr, TQuiet::Owned, TapButtonActionLinks},
      {"TcxEditAlignment", "OnChanged", "", 0, "the properties' own notice of an alignment the program set",
       nullptr, TQuiet::Owned, TapEditAlignment, TQuiet::NotByUser},

      // ---- The inner list box
      {"TcxCustomInnerListBox", "OnClick", "a click on a row",
       kFormOps | opClear | opDelete | opHide | opShowAgain | opFreeSelf, "re-entry: the click is the event itself",
       [](TEventStage& s) {
         TcxCustomInnerListBox* list = MakeListBox(s);
         list->OnClick = s.Notify();
         const POINT row = RowPoint(*list, 2);
         s.Act([list, row] {
           EXPECT_TRUE(TakeKeyboard(list->Handle()));
           ClickOn(row);
         });
       }},
      {"TcxCustomInnerListBox", "OnDrawItem", "a click on a row of an owner-drawn list (it paints the rows)",
       kFormOps | opClear | opDelete | opHide, kPaintReentry,
       [](TEventStage& s) {
         TcxCustomInnerListBox* list = MakeListBox(s, true);
         Settle();
         list->OnDrawItem = s.Handler();
         const POINT row = RowPoint(*list, 2);
         s.Act([list, row] {
           EXPECT_TRUE(TakeKeyboard(list->Handle()));
           ClickOn(row);
         });
       }},
      {"TcxCustomInnerListBox", "OnMeasureItem", "", 0,
       "asked while the window of a variable owner-drawn list is made, by the program, not the user",
       nullptr, TQuiet::NotByUser, TapOn<&TcxCustomInnerListBox::OnMeasureItem>},

      // ---- The class library's events that only this library's controls raise
      {"TCustomAction", "OnHint",
       "a click into a text editor whose button is linked to the action (it lays out anew)|the pointer moved onto "
       "that button",
       (kEditOps & ~opFreeSelf) | opDelete,
       "re-entry: the question comes from the editor's layout alone; the event's control freed: the editor whose "
       "layout asks, freed inside its own layout, as for its view info's questions",
       [](TEventStage& s) {
         TActionEditScene scene(s);
         scene.Action->OnHint = s.Handler();
         const POINT inner = scene.InnerCentre(), button = scene.ButtonCentre();
         s.Act([inner, button, hover = s.Action() == 1] {
           if (hover) {
             MoveMouseTo(POINT{button.x, button.y + 60});
             MoveMouseTo(button);
             PumpFor(30);
           } else {
             ClickOn(inner);
           }
           Settle();
         });
       }},
      {"TCustomListBox", "OnDataFind", "a letter typed into a virtual inner list box",
       kFormOps | opClear | opDelete | opHide | opShowAgain | opFreeSelf,
       "re-entry: the question comes from the user's letter alone",
       [](TEventStage& s) {
         TcxCustomInnerListBox* list = MakeVirtualListBox(s);
         // The row of "Cherry", whatever the handler's operation left of the list.
         list->OnDataFind = [&s](TWinControl* sender, const WideString&) {
           s.Heard(sender);
           return 2;
         };
         s.Act([list] {
           Focus(*list);
           TypeText(L"c");
         });
       }},

      // ---- The scroll bar
      {"TcxScrollBar", "OnChange", kScrollActions, kFormOps | opHide | opShowAgain | opReenter, "",
       [](TEventStage& s) {
         TcxScrollBar* bar = MakeScrollBar(s);
         bar->OnChange = s.Notify();
         s.Does(opReenter, [bar] { bar->SetPosition(10); });
         s.Reads([bar, &s] {
           if (s.Op() == opReenter) {
             EXPECT_EQ(10, bar->Position()) << "the position the program set";
           }
         });
         s.Act([bar, way = s.Action()] { ScrollByUser(*bar, way); });
       }},
      {"TcxScrollBar", "OnScroll", kScrollActions, kFormOps | opHide | opShowAgain | opReenter, "",
       [](TEventStage& s) {
         TcxScrollBar* bar = MakeScrollBar(s);
         bar->OnScroll = s.Handler();
         s.Does(opReenter, [bar] { bar->SetPosition(10); });
         s.Act([bar, way = s.Action()] { ScrollByUser(*bar, way); });
       }},

      // ---- The shared timer
      {"TcxTimer", "OnTimer", "a click on a button that starts the timer", kFormOps | opReenter | opFreeSelf, "",
       [](TEventStage& s) {
         auto* timer = new TGuarded<TcxTimer>(s.Form);
         timer->SetEnabled(false);
         timer->SetInterval(20);
         timer->SetOnTimer(s.Notify());
         auto* button = s.Make<TWinControl>(RECT{10, 10, 100, 35});
         button->OnMouseDown = [timer](TObject*, TMouseButton, TShiftState, int, int) { timer->SetEnabled(true); };
         // The program restarts the timer from its tick.
         s.Does(opReenter, [timer] {
           timer->SetEnabled(false);
           timer->SetEnabled(true);
         });
         s.Does(opFreeSelf, [timer, button] {
           delete timer;
           button->OnMouseDown = nullptr;
         });
         s.Works(button, false);
         s.Act([&s, button] {
           ClickOn(Centre(*button));
           PumpUntil([&s] { return s.HeardCount() > 0 || s.FormGone(); }, 2000);
           if (!s.FormGone()) PumpFor(60);
         });
       }},

      // ---- Notices the library's objects give each other, and the system's
      {"TcxFreeNotificator", "OnFreeNotification", "", 0,
       "a notificator's notice to the object that made it: the library's carry the library's own handlers", nullptr,
       TQuiet::Owned, TapFreeNotificators},
      {"TcxLookAndFeel", "OnChanged", "", 0, "a look and feel's notice to its control, set by the library",
       nullptr, TQuiet::Owned, TapLookAndFeel},
      {"TcxSystemPaletteChangedNotifier", "OnSystemPaletteChanged", "", 0,
       "the library's notifiers (a look and feel's, the paint routines') carry the library's own handlers; the "
       "system's palette change raises them, not a user's action on a control",
       nullptr, TQuiet::Owned, TapPaletteNotifiers, TQuiet::Never},
      {"TdxThemeChangedNotificator", "OnThemeChanged", "", 0,
       "the library's notificators (a scroll bar's) carry the library's own handlers; the system's theme change "
       "raises them, not a user's action on a control",
       nullptr, TQuiet::Owned, TapThemeNotificator, TQuiet::Never},
      {"TcxGeometryObject", "OnChange", "", 0,
       "nothing in the library holds a geometry: a program's own tells the program's own changes",
       nullptr, TQuiet::NotByUser, TapNoneCarry<&TcxGeometryObject::OnChange>},
      {"TcxContainerStyle", "OnChanged", "", 0, "a style's notice to its container, set by the library",
       nullptr, TQuiet::Owned, TapContainerStyles},
      {"TcxStyleController", "OnStyleChanged", "", 0,
       "raised by the program's change of a style: a component only a program makes (the cells make none)", nullptr,
       TQuiet::NotByUser, TapNoneCarry<&TcxStyleController::OnStyleChanged>},

      // ---- The tab control's model and layout, under a host that takes the
      // user's press and paints as the owning control does.
      {"TcxCustomTabControlProperties", "OnChanging", "a click on the third tab", kTabOps | opReenter, kTabControlItself,
       [](TEventStage& s) {
         TTabScene scene(s);
         TTabHost* host = scene.Host;
         s.Does(opReenter, [host] { host->Properties().SetTabIndex(2); });
         host->Properties().OnChanging = s.Handler();
         s.Act([scene] { scene.ClickThirdTab(); });
       }},
      {"TcxCustomTabControlProperties", "OnChange", "a click on the third tab", kTabOps | opReenter, kTabControlItself,
       [](TEventStage& s) {
         TTabScene scene(s);
         TTabHost* host = scene.Host;
         s.Does(opReenter, [host] { host->Properties().SetTabIndex(1); });
         s.Reads([host, &s] {
           if (s.Op() == opReenter) {
             EXPECT_EQ(1, host->Properties().TabIndex()) << "the tab the program set";
           }
         });
         host->Properties().OnChange = s.Notify();
         s.Act([scene] { scene.ClickThirdTab(); });
       }},
      {"TcxCustomTabControlProperties", "OnTabClick", "a click on the third tab", kTabOps,
       "re-entry: the click comes from the user alone; the event's control freed: the tab control itself",
       [](TEventStage& s) {
         TTabScene scene(s);
         scene.Host->Properties().OnTabClick = s.Handler();
         s.Act([scene] { ClickOn(scene.ThirdTab()); });
       }},
      {"TcxCustomTabControlProperties", "OnCanClose", "a click on the third tab's close button",
       kTabOps | opReenter, kTabControlItself,
       [](TEventStage& s) {
         TTabScene scene(s, true);
         TTabHost* host = scene.Host;
         s.Does(opReenter, [host] { host->Properties().CloseTab(2); });
         host->Properties().OnCanClose = s.Handler();
         s.Act([scene] { ClickOn(scene.ThirdTab(true)); });
       }},
      {"TcxCustomTabControlProperties", "OnClose", "a click on the third tab's close button",
       kTabOps,
       "re-entry: the tab is gone when its close is told (another tab closed from every close is the program's "
       "loop); the event's control freed: the tab control itself",
       [](TEventStage& s) {
         TTabScene scene(s, true);
         TTabHost* host = scene.Host;
         host->Properties().OnClose = s.Handler();
         s.Act([scene] { ClickOn(scene.ThirdTab(true)); });
       }},
      {"TcxCustomTabControlProperties", "OnDrawTab", "a click on the third tab of an owner-drawn control (it repaints)",
       kTabOps, kPaintReentry,
       [](TEventStage& s) {
         TTabScene scene(s, false, true);
         scene.Host->Properties().OnDrawTab = s.Handler();
         s.Act([scene] {
           ClickOn(scene.ThirdTab());
           Settle();
         });
       }},
      {"TcxCustomTabControlProperties", "OnGetImageIndex", "a click on the third tab (the layout asks again)", kTabOps,
       "re-entry: the question comes from the layout alone",
       [](TEventStage& s) {
         TTabScene scene(s);
         scene.Host->Properties().OnGetImageIndex = s.Handler();
         s.Act([scene] {
           ClickOn(scene.ThirdTab());
           Settle();
         });
       }},
      {"TcxCustomTabControlProperties", "OnPrepareTabCanvasFont", "a click on the third tab (it repaints)", kTabOps,
       "re-entry: the question comes from the painter alone",
       [](TEventStage& s) {
         TTabScene scene(s);
         scene.Host->Properties().OnPrepareTabCanvasFont = s.Handler();
         s.Act([scene] {
           ClickOn(scene.ThirdTab());
           Settle();
         });
       }},
      {"TcxCustomTabControlProperties", "OnDrawTabEx",
       "a click on the third tab (it lays out and repaints)|the same in the Slanted style|the same in the OneNote "
       "style",
       kTabOps, "re-entry: the question comes from the layout and the painter alone",
       [](TEventStage& s) {
         static constexpr int kStyles[] = {1, 9, 10};
         TTabScene scene(s, false, false, false, kStyles[s.Action()]);
         scene.Host->Properties().OnDrawTabEx = s.Handler();
         s.Act([scene] {
           ClickOn(scene.ThirdTab());
           Settle();
         });
       }},
      {"TcxCustomTabControlViewInfo", "OnAfterPaintTab", "", 0,
       "nothing in the library fires it (the layout's after-paint notice is empty; a host overrides it)",
       nullptr, TQuiet::Never, TapTabViewInfo<&TcxCustomTabControlViewInfo::OnAfterPaintTab>},
      {"TcxCustomTabControlProperties", "OnChanged", "", 0,
       "the owning control's own notice of a change; a program's would replace the owner's", nullptr, TQuiet::Owned,
       TapTabProperties<&TcxCustomTabControlProperties::OnChanged>},
      {"TcxCustomTabControlProperties", "OnStyleChanged", "", 0,
       "the owning control's own notice of a style change; a program's would replace the owner's",
       nullptr, TQuiet::Owned, TapTabProperties<&TcxCustomTabControlProperties::OnStyleChanged>},
      {"TcxCustomTabControlProperties", "OnNewTabButtonClick", "a click on the new-tab button",
       kTabOps | opReenter, kTabControlItself,
       [](TEventStage& s) {
         TTabScene scene(s, false, false, true);
         TTabHost* host = scene.Host;
         s.Does(opReenter, [host] { host->Properties().NewTabButtonClick(); });
         host->Properties().OnNewTabButtonClick = s.Handler();
         s.Act([scene] { ClickOn(scene.NewButton()); });
       }},
      {"TcxCustomTabControlProperties", "OnNewTabCreate", "a click on the new-tab button", kTabOps,
       "re-entry: a new tab made from every new tab's creation is the program's loop; the event's control freed: "
       "the tab control itself",
       [](TEventStage& s) {
         TTabScene scene(s, false, false, true);
         scene.Host->Properties().OnNewTabCreate = s.Handler();
         s.Act([scene] { ClickOn(scene.NewButton()); });
       }},
      {"TcxCustomTabControlProperties", "OnPaintDragImage", "a drag of the third tab", kTabOps,
       "re-entry: the picture is asked once, as the drag begins; the event's control freed: the tab control itself",
       [](TEventStage& s) {
         TTabScene scene(s);
         scene.Host->Properties().OnPaintDragImage = s.Handler();
         s.Act([scene] {
           const POINT at = scene.ThirdTab();
           DragFromTo(at, POINT{at.x + 40, at.y});
         });
       }},
      {"TcxPCImageList", "OnChange", "", 0, "the properties' own notice of the program's images",
       nullptr, TQuiet::Owned, TapTabImages, TQuiet::NotByUser},
      {"TcxTabSlants", "OnChange", "", 0, "the properties' own notice of the program's slants", nullptr, TQuiet::Owned,
       TapTabSlants, TQuiet::NotByUser},
  };
}

// The events the headers of the look-and-feel library and its editors declare.
const std::vector<TDeclaredEvent> kDeclared = {
#include "DeclaredEvents_LookAndFeel.inc"
};

// The overrides that raise an event (the build lists them from the sources),
// and the cell of this table that drives each through an object of its class.
const std::vector<TEventOverride> kListedOverrides = {
#include "EventOverrides.inc"
};
const std::vector<TOverrideRow> kOverrideRows = {
    {"TCustomListBox", "OnDataFind", "TcxCustomInnerListBox", "a letter typed into a virtual inner list box"},
    {"TcxCustomEdit", "OnAfterKeyDown", "TcxCustomTextEdit", "Tab in a text editor"},
    {"TcxCustomEdit", "OnAfterKeyDown", "TcxCustomMemo", "Tab in a memo"},
    {"TcxCustomEdit", "OnEditing", "TcxCustomTextEdit", "a letter typed in a text editor"},
    {"TcxCustomEdit", "OnEditing", "TcxCustomMemo", "a letter typed in a memo"},
    // Posted only at a host's request, changed by the program, or the library's own notice.
    {"TcxCustomEdit", "OnPostEditValue", "TcxCustomTextEdit", ""},
    {"TcxCustomEdit", "OnPostEditValue", "TcxCustomMemo", ""},
    {"TcxCustomEditProperties", "OnPropertiesChanged", "TcxCustomTextEditProperties", ""},
    {"TcxContainerStyle", "OnChanged", "TcxCustomEditStyle", ""},
};

// Every override the sources list of an event of this table has its row, and
// each row names a cell of its event.
TEST(LafEvents, EveryOverrideThatRaisesAnEventHasItsRow) {
  ASSERT_LT(50u, kListedOverrides.size()) << "the build listed the overrides";
  ExpectOverrideRows(kListedOverrides, kOverrideRows, Rows());
}

// The table names every event the headers declare, and no other: a row left
// out, or one whose event went, is named.
TEST(LafEvents, TheTableHasARowForEveryEventOfTheHeaders) {
  ASSERT_LT(40u, kDeclared.size()) << "the build listed the headers' events";
  const std::string folder = FolderNameOf(__FILE__);
  EXPECT_EQ("", EventTableMismatches(kDeclared, OwnEventsOf(Rows(), folder)));
  EXPECT_EQ("", RowClaimMismatches(Rows(), kDeclared, folder));
  std::vector<TDeclaredEvent> lacking = OwnEventsOf(Rows(), folder);
  lacking.erase(std::find(lacking.begin(), lacking.end(), TDeclaredEvent{"TcxScrollBar", "OnScroll"}));
  EXPECT_EQ("no row for TcxScrollBar::OnScroll\n", EventTableMismatches(kDeclared, lacking))
      << "a row left out is named";
}

// The events the library's controls raise while they hold a bracket open,
// by the user's action, with the brackets open then. Confirmed by the
// raising cells, which run every action of every row: one raised inside a
// bracket without an entry here fails, and so does an entry whose event
// comes outside any.
const TRaisedInside kRaisedInsideBrackets = {
    {"TcxControl::OnFocusChanged", "a click into a text editor", "capture"},
    {"TcxCustomEditProperties::OnValidate",
     "a letter typed in a text editor that validates on Enter, then Enter", "change events"},
    {"TcxCustomEditProperties::OnValidate", "a letter typed, then Tab", "change events"},
    {"TcxCustomTextEditProperties::OnNewLookupDisplayText",
     "a text no lookup item holds typed in a text editor, then Tab", "change events"},
    {"TcxCustomEditViewInfo::OnPaint", "Tab into a text editor (it repaints as focused)", "paint"},
    {"TcxCustomEditViewInfo::OnDrawButton", "a click on a text editor's button (it repaints pressed)",
     "capture, paint"},
    {"TcxCustomEditViewInfo::OnDrawButtonBackground", "a click on a text editor's button (it repaints pressed)",
     "capture, paint"},
    {"TcxCustomEditViewInfo::OnDrawButtonBorder", "a click on a text editor's button (it repaints pressed)", "paint"},
    {"TcxCustomInnerListBox::OnDrawItem", "a click on a row of an owner-drawn list (it paints the rows)",
     "capture"},
    {"TcxScrollBar::OnChange", "a click on an arrow", "capture"},
    {"TcxScrollBar::OnChange", "a click on the shaft", "capture"},
    {"TcxScrollBar::OnChange", "a drag of the thumb", "capture"},
    {"TcxScrollBar::OnScroll", "a click on an arrow", "capture"},
    {"TcxScrollBar::OnScroll", "a click on the shaft", "capture"},
    {"TcxScrollBar::OnScroll", "a drag of the thumb", "capture"},
    {"TcxCustomTabControlProperties::OnChanging", "a click on the third tab", "capture"},
    {"TcxCustomTabControlProperties::OnChange", "a click on the third tab", "capture"},
    {"TcxCustomTabControlProperties::OnTabClick", "a click on the third tab", "capture"},
    {"TcxCustomTabControlProperties::OnCanClose", "a click on the third tab's close button", "capture"},
    {"TcxCustomTabControlProperties::OnClose", "a click on the third tab's close button", "update, capture"},
    {"TcxCustomTabControlProperties::OnDrawTab", "a click on the third tab of an owner-drawn control (it repaints)",
     "capture, paint"},
    {"TcxCustomTabControlProperties::OnGetImageIndex", "a click on the third tab (the layout asks again)", "capture"},
    {"TcxCustomTabControlProperties::OnPrepareTabCanvasFont", "a click on the third tab (it repaints)", "capture"},
    {"TcxCustomTabControlProperties::OnDrawTabEx", "a click on the third tab (it lays out and repaints)", "capture"},
    {"TcxCustomTabControlProperties::OnDrawTabEx", "the same in the Slanted style", "capture"},
    {"TcxCustomTabControlProperties::OnDrawTabEx", "the same in the OneNote style", "capture"},
    {"TcxCustomTabControlProperties::OnPaintDragImage", "a drag of the third tab", "capture"},
    {"TCustomAction::OnHint", "a click into a text editor whose button is linked to the action (it lays out anew)",
     "capture"},
    {"TcxCustomTabControlProperties::OnNewTabButtonClick", "a click on the new-tab button", "capture"},
    {"TcxCustomTabControlProperties::OnNewTabCreate", "a click on the new-tab button", "capture"},
};

// Raising cells of a fault not mended yet (the reason in place of the
// brackets): listed by the run, not run.
const TRaisedInside kOpenRaises = {};

TEST(LafEvents, EveryEventRaisedInsideABracketUnderAHandlerThatRaises) {
  const int cells = RunRaiseColumn(Rows(), kRaisedInsideBrackets, kOpenRaises, __FILE__,
                                   "LafEvents.EveryEventRaisedInsideABracketUnderAHandlerThatRaises");
  if (cells >= 0) std::printf("%zu rows, %d raising cells run\n", Rows().size(), cells);
}

TEST(LafEvents, EveryEventAgainstTheLibrarysOperations) {
  std::vector<std::string> open;
  const int cells =
      RunEventCellsApart(Rows(), __FILE__, "LafEvents.EveryEventAgainstTheLibrarysOperations", &open,
                         TOverrideTable{&kListedOverrides, &kOverrideRows});
  if (cells < 0) return;
  int withCells = 0;
  for (const TEventRow& row : Rows()) withCells += row.Run != nullptr;
  std::printf("%zu rows (%d with cells), %d cells run, %zu cells of faults not mended yet:\n", Rows().size(),
              withCells, cells, open.size());
  for (const std::string& cell : open) std::printf("  %s\n", cell.c_str());
}

}  // namespace
}  // namespace lafevents_test

template struct testsupport::TOpenMember<lafevents_test::TPropertiesNotificator,
                                         &tvk::TcxCustomEditProperties::FFreeNotificator>;
template struct testsupport::TOpenMember<lafevents_test::TButtonsNotificator,
                                         &tvk::TcxCustomEditButtons::FFreeNotificator>;
template struct testsupport::TOpenMember<lafevents_test::TPropertiesAlignment, &tvk::TcxCustomEditProperties::FAlignment>;
template struct testsupport::TOpenMember<lafevents_test::TScrollBarNotificator,
                                         &tvk::TcxScrollBar::FThemeChangedNotificator>;
template struct testsupport::TOpenMember<lafevents_test::TLookAndFeelNotifier,
                                         &tvk::TcxLookAndFeel::FSystemPaletteChangedNotifier>;
