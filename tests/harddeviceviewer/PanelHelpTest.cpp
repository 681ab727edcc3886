// F1 in the docked pin-state panel: help for the control that has the keyboard,
// and F1 with a modifier handed to the host as its shortcut, in the pin list
// and in a pin's open in-place editor alike.
#include "LivePanelTest.h"

#include "HostExports.h"
#include "SimInput.h"
#include "ZUL.Util.h"

#include <functional>

namespace harddeviceviewer_test {
namespace {

namespace hd = hostsim::disp;

using PanelHelp = LiveHost;

TEST_F(PanelHelp, F1AsksForTheFocusedControlsHelpAndWithAModifierIsTheHostsShortcut) {
  // The module keeps the client API it was given first: this host's, and
  // none of it past the test.
  struct TForgetClientAPI {
    TForgetClientAPI() { tvk::UtilUnitShutdown(); }
    ~TForgetClientAPI() { tvk::UtilUnitShutdown(); }
  } forget;
  TUserHand hand;
  MakePanel();
  Host.SetHelpPrefix(L"Tvk");
  tvk::TdxTreeList& list = *Panel->PinList;
  const std::wstring listKeyword = L"Tvk.Dlg.HardDevicePinsPanel.Panel_Overlay.Panel_Pins.PinList";
  // Presses F1 with Modifiers held: the help keywords asked for, and the keys
  // handed to the host as shortcuts.
  auto pressF1 = [&](std::vector<WORD> modifiers, std::vector<std::wstring>& keywords, std::vector<long>& shortcuts) {
    Host.ClientAPI().ClearCalls();
    Host.GUIManager().ClearCalls();
    for (WORD key : modifiers) KeyDown(key);
    PressKey(VK_F1);
    for (WORD key : modifiers) KeyUp(key);
    Settle();
    keywords.clear();
    for (const auto& call : Host.ClientAPI().Calls())
      if (call.Id == 963) keywords.push_back(call.Str(0));
    shortcuts.clear();
    for (const auto& call : Host.GUIManager().Calls())
      if (call.Id == hd::GUIManager_ProcessKeyStroke) shortcuts.push_back(call.Int(0));
  };
  const struct {
    const char* Where;
    std::wstring Keyword;
    std::function<void()> Focus;
  } places[] = {
      {"the list", listKeyword, [&] { ASSERT_TRUE(TakeKeyboard(list.Handle())); }},
      {"a pin's check editor", listKeyword + L".dxInplaceTreeListCheckEdit",
       [&] {
         // The user's click on pin 40's live update switch opens its editor.
         const RECT cell =
             list.CellRect(Row(L"40"), list.GetFocusedVisibleIndex(Panel->PinColumn_LiveUpdate->Index()));
         POINT at{};
         ASSERT_TRUE(hostsim::input::PointOver(list.Handle(), cell, at));
         MoveMouseTo(at);
         WaitOutDoubleClick();
         Click();
         Settle();
         ASSERT_EQ(tvk::tsEditing, list.State());
         ASSERT_NE(list.Handle(), GetFocus());
       }},
  };
  for (const auto& place : places) {
    SCOPED_TRACE(place.Where);
    place.Focus();
    if (HasFatalFailure()) return;
    std::vector<std::wstring> keywords;
    std::vector<long> shortcuts;
    pressF1({}, keywords, shortcuts);
    EXPECT_EQ(std::vector<std::wstring>{place.Keyword}, keywords);
    EXPECT_TRUE(shortcuts.empty());
    for (WORD modifier : {WORD(VK_SHIFT), WORD(VK_CONTROL), WORD(VK_MENU)}) {
      SCOPED_TRACE(modifier);
      pressF1({modifier}, keywords, shortcuts);
      EXPECT_TRUE(keywords.empty()) << "help asked for instead of the host's shortcut";
      EXPECT_EQ(std::vector<long>{VK_F1}, shortcuts);
    }
  }
}

}  // namespace
}  // namespace harddeviceviewer_test
