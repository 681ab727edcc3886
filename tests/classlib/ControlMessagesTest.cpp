// Control messages the styled controls rely on: the mouse entering and
// leaving, and a client-area print painted as WM_PAINT into the given context.
#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "Forms.h"
#include "Menus.h"
#include "support/FreedObjectWatch.h"
#include "support/MenuKey.h"
#include "support/RealInput.h"
#include "support/Rects.h"
#include "support/ShownMenu.h"

using namespace tvk;

namespace {

class Recorder : public TCustomControl {
public:
  TVK_CLASS(Recorder, TCustomControl)
  using TCustomControl::TCustomControl;
  std::vector<UINT> Seen;

protected:
  void WndProc(TMessage& message) override {
    if (message.Msg == CM_MOUSEENTER || message.Msg == CM_MOUSELEAVE) Seen.push_back(message.Msg);
    TCustomControl::WndProc(message);
  }
  void Paint() override {
    Canvas().Brush().SetColor(clLime);
    Canvas().FillRect(RECT{0, 0, 10, 10});
  }
};

struct ControlMessages : ::testing::Test {
  std::unique_ptr<TForm> Form{CreateComponent<TForm>(nullptr, kCreateNew)};
  Recorder* Control = new Recorder(Form.get());
  ControlMessages() {
    Control->SetParent(Form.get());
    Control->SetBounds(0, 0, 10, 10);
    Control->HandleNeeded();
  }
};

// The window's moves and the system's leave notice are sent by hand: the
// subject is the handler turning them into one enter and one leave.
TEST_F(ControlMessages, MouseEnterOnceThenLeave) {
  SendMessageW(Control->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
  SendMessageW(Control->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
  SendMessageW(Control->Handle(), WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ((std::vector<UINT>{CM_MOUSEENTER, CM_MOUSELEAVE}), Control->Seen);
}

// The key-up messages are sent by hand to the control's handler, an F10's
// system key-up among them.
TEST_F(ControlMessages, AReleasedKeyReachesOnKeyUpWhichMayTakeIt) {
  std::vector<std::pair<WORD, bool>> released;
  Control->OnKeyUp = [&](TObject* sender, WORD& key, TShiftState shift) {
    EXPECT_EQ(Control, sender);
    released.emplace_back(key, (shift & ssShift) != 0);
    if (key == VK_ESCAPE) key = 0;  // taken
  };
  SendMessageW(Control->Handle(), WM_KEYUP, 'A', LPARAM(0xC0000001));
  SendMessageW(Control->Handle(), WM_SYSKEYUP, VK_F10, LPARAM(0xC0000001));
  EXPECT_EQ(0, SendMessageW(Control->Handle(), WM_KEYUP, VK_ESCAPE, LPARAM(0xC0000001)));
  EXPECT_EQ((std::vector<std::pair<WORD, bool>>{{WORD('A'), false}, {WORD(VK_F10), false}, {WORD(VK_ESCAPE), false}}),
            released);
}

TEST_F(ControlMessages, PrintClientPaintsIntoTheGivenContext) {
  TBitmap target;
  target.SetSize(10, 10);
  SendMessageW(Control->Handle(), WM_PRINT, reinterpret_cast<WPARAM>(target.Canvas().Handle()), PRF_CLIENT);
  EXPECT_EQ(clLime, target.Canvas().Pixel(5, 5));
}

}  // namespace

// The user asks for the menu with a right click on the control and with
// the menu key while it has the focus; the menu seam records where each opens
// (once each: the control takes the request, the form does not see it again).
TEST_F(ControlMessages, TheNearestPopupMenuOpensAtTheClickOrAtTheControlForTheMenuKey) {
  TPopupMenu menu(nullptr);
  Form->SetPopupMenu(&menu);
  std::vector<POINT> shown;
  TComponent* shownFor = nullptr;
  SetPopupMenuShow([&](TPopupMenu& m, int x, int y) {
    EXPECT_EQ(&menu, &m);
    shownFor = m.PopupComponent();
    shown.push_back(POINT{x, y});
  });
  Form->SetBounds(0, 0, 300, 200);
  Form->Show();
  testsupport::TUserHand hand;
  const POINT clicked = Control->ClientToScreen(POINT{5, 6});
  testsupport::ClickAt(clicked, testsupport::TInputButton::Right);
  ASSERT_TRUE(testsupport::TakeKeyboard(Control->Handle()));
  testsupport::PressKey(VK_APPS);
  testsupport::Settle();
  SetPopupMenuShow(nullptr);
  ASSERT_EQ(2u, shown.size());
  EXPECT_EQ(clicked.x, shown[0].x);
  EXPECT_EQ(clicked.y, shown[0].y);
  const POINT origin = Control->ClientToScreen(POINT{0, 0});
  EXPECT_EQ(origin.x, shown[1].x);
  EXPECT_EQ(origin.y, shown[1].y);
  EXPECT_EQ(Control, shownFor);
}

// The menu's own loop runs the program's timers: one may free the menu, or
// the item the user then chooses, while the menu is up.
TEST(PopupMenus, AMenuOrItemFreedWhileTheMenuIsUpClicksNothing) {
  for (const bool wholeMenu : {true, false}) {
    SCOPED_TRACE(wholeMenu ? "the menu freed" : "the item freed");
    auto menu = std::make_unique<TPopupMenu>(nullptr);
    TPopupMenu* shown = menu.get();
    int clicks = 0;
    auto* alpha = new TMenuItem(nullptr);
    alpha->SetCaption(L"&Alpha");
    alpha->OnClick = [&](TObject*) { ++clicks; };
    menu->Items().Add(alpha);
    testsupport::TMenuKey choose('A', [&] {
      if (wholeMenu) menu.reset();
      else delete alpha;
    });
    shown->Popup(100, 100);
    EXPECT_TRUE(choose.Pressed());
    EXPECT_EQ(0, clicks);
    EXPECT_EQ(nullptr, ActivePopupMenu());
  }
}

// Each alignment puts its side of the menu at the point the menu is shown at; an ordinal past
// the last is refused.
TEST(PopupMenus, TheAlignmentPutsItsSideOfTheMenuAtThePoint) {
  const POINT at{300, 200};
  const std::pair<TPopupAlignment, const char*> cases[] = {
      {TPopupAlignment::paLeft, "left"}, {TPopupAlignment::paRight, "right"}, {TPopupAlignment::paCenter, "center"}};
  for (const auto& [alignment, name] : cases) {
    SCOPED_TRACE(name);
    TPopupMenu menu(nullptr);
    menu.SetAlignment(alignment);
    auto* item = new TMenuItem(nullptr);
    item->SetCaption(L"An item wider than a few pixels");
    menu.Items().Add(item);
    testsupport::TShownMenu shown;
    menu.Popup(at.x, at.y);
    const RECT& rect = shown.Rect();
    ASSERT_FALSE(IsRectEmpty(&rect));
    const LONG sides[] = {rect.left, rect.right, (rect.left + rect.right) / 2};  // by TPopupAlignment
    EXPECT_NEAR(at.x, sides[std::size_t(alignment)], 1);
    EXPECT_EQ(at.y, rect.top);
  }
  TPopupMenu menu(nullptr);
  menu.SetAlignment(TPopupAlignment::paRight);
  menu.SetAlignment(TPopupAlignment(3));
  EXPECT_EQ(TPopupAlignment::paRight, menu.Alignment());
}

// A click whose handler closes and frees the form (a choice made): the
// release ends there, no mouse-up runs on what is left of the control.
TEST(ControlClicks, AClickThatFreesTheControlEndsItsRelease) {
  testsupport::TFreedObjectWatch watch;
  std::unique_ptr<TForm> form{CreateComponent<TForm>(nullptr, kCreateNew)};
  form->SetBounds(0, 0, 300, 200);
  form->Show();
  auto* control = new testsupport::TGuarded<TCustomControl>(form.get());
  control->SetParent(form.get());
  control->SetBounds(20, 20, 60, 30);
  control->SetControlStyle(control->ControlStyle() | csClickEvents | csCaptureMouse);
  int clicks = 0, ups = 0;
  control->OnClick = [&](TObject*) {
    ++clicks;
    form.reset();
  };
  control->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { ++ups; };
  testsupport::TUserHand hand;
  testsupport::ClickAt(control->ClientToScreen(POINT{30, 15}));
  EXPECT_EQ(1, clicks);
  EXPECT_FALSE(form);
  EXPECT_EQ(0, ups);
  EXPECT_EQ(0, watch.Touches()) << "the freed control was touched";
}

TEST(ShortCuts, KeyAndShiftStatesMakeOneWordAndComeBackFromIt) {
  struct Row {
    WORD Key;
    TShiftState Shift;
    TShortCut Expected;
  };
  static constexpr Row kRows[] = {
      {'A', 0, 0x0041}, {'S', ssCtrl, 0x4053}, {VK_F10, ssShift, 0x2079}, {VK_DELETE, ssCtrl | ssAlt, 0xC02E},
      {VK_INSERT, ssShift | ssCtrl | ssAlt, 0xE02D}};
  for (const Row& row : kRows) {
    const TShortCut shortCut = ShortCut(row.Key, row.Shift);
    EXPECT_EQ(row.Expected, shortCut) << row.Key;
    WORD key = 0;
    TShiftState shift = 0;
    ShortCutToKey(shortCut, key, shift);
    EXPECT_EQ(row.Key, key);
    EXPECT_EQ(row.Shift, shift);
  }
  EXPECT_EQ(scNone, ShortCut(0x0141, 0));  // not a virtual key
}

// A host program finds the module's controls by their names: windowed ones as
// their own windows, windowless ones as a rectangle of their parent's window.
TEST_F(ControlMessages, ControlsAreFoundByComponentNameFromTheirWindows) {
  Form->SetName(L"Host_Form");
  Control->SetName(L"Panel_Inner");
  Control->SetBounds(20, 10, 60, 40);
  auto* windowless = new TGraphicControl(Form.get());
  windowless->SetName(L"Button_Step");
  windowless->SetBounds(5, 6, 30, 12);
  windowless->SetParent(Control);
  Form->HandleNeeded();
  RECT bounds{};
  EXPECT_EQ(Form->Handle(), FindComponentWindow(Form->Handle(), L"host_form", &bounds));
  EXPECT_EQ(Control->Handle(), FindComponentWindow(Form->Handle(), L"Panel_Inner", &bounds));
  EXPECT_EQ((RECT{0, 0, 60, 40}), bounds);
  EXPECT_EQ(Control->Handle(), FindComponentWindow(Form->Handle(), L"BUTTON_STEP", &bounds));
  EXPECT_EQ((RECT{5, 6, 35, 18}), bounds);
  for (const wchar_t* missing : {L"Button_Ste", L""})
    EXPECT_EQ(nullptr, FindComponentWindow(Form->Handle(), missing, &bounds)) << missing;
  EXPECT_EQ(nullptr, FindComponentWindow(nullptr, L"Panel_Inner"));
}
