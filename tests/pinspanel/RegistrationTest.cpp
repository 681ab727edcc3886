// The panel's registration with the host, its view, the chain of its host
// callbacks, and what the host holds after the panel has gone.
#include "PinsPanelTest.h"

#include "HostConstants.h"
#include "HostExports.h"
#include "ModuleCalls.h"
#include "SimRack.h"
#include "support/DoubleClickWatch.h"
#include "support/MenuKey.h"
#include "support/ApplicationErrors.h"
#include "support/RealInput.h"
#include "support/RecordedDialogs.h"

namespace pinspanel_test {

namespace {

using hostsim::ArgInt;
using hostsim::ArgString;
using hostsim::CallModule;

std::vector<DISPID> ClientCalls(const hostsim::FakeHostObject& client, const hostsim::FakeHostObject& gui) {
  std::vector<std::pair<std::uint64_t, DISPID>> calls;
  for (const auto& c : client.Calls())
    if (c.Id == 513 || c.Id == 514 || c.Id == 532) calls.emplace_back(c.Serial, c.Id);
  for (const auto& c : gui.Calls())
    if (c.Id == 171 || c.Id == 167) calls.emplace_back(c.Serial, c.Id);
  std::sort(calls.begin(), calls.end());
  std::vector<DISPID> ids;
  for (auto [serial, id] : calls) ids.push_back(id);
  return ids;
}

TEST_F(PinsPanel, RegisteredSizedShownAndRemoved) {
  Create();
  const std::wstring name = Panel->FPanelName;
  EXPECT_EQ(0u, name.find(L"HardDeviceViewer_PinPanels_"));
  EXPECT_TRUE(name.size() > 27 && name.find_first_not_of(L"0123456789", 27) == std::wstring::npos) << name;
  ASSERT_EQ(1u, Panels->ViewCount());
  IDispatch* view = Panels->View(name);
  ASSERT_NE(nullptr, view);
  // The size goes under the name the view reports.
  const SIZE size = Panels->PanelSize(name);
  EXPECT_GT(size.cx, 1000);
  EXPECT_GT(size.cy, 600);

  // The view: its category, the empty second text, and the service in any case.
  EXPECT_EQ(L"&Instruments", CallModule(view, 577).Text());
  EXPECT_EQ(L"", CallModule(view, 578).Text());
  for (const wchar_t* service : {L"CategorizedServerView", L"categorizedserverview", L"ServerView"}) {
    tvk::ComRef<tvk::ISupportService> support;
    ASSERT_EQ(S_OK, view->QueryInterface(tvk::IID_ISupportService, reinterpret_cast<void**>(support.Receive())));
    tvk::ByteBool supported = 0;
    BSTR text = SysAllocString(service);
    EXPECT_EQ(S_OK, support->SupportsService(text, &supported));
    SysFreeString(text);
    EXPECT_EQ(1, supported) << std::string(service, service + wcslen(service));
  }

  // Shown: docked in a real window of that size.
  Panel->SetVisible();
  EXPECT_TRUE(Panels->PanelVisible(name));
  const HWND dock = Panels->PanelWindow(name);
  ASSERT_NE(nullptr, dock);
  EXPECT_EQ(dock, GetParent(Panel->Handle()));
  EXPECT_TRUE(IsWindowVisible(Panel->Handle()));
  Panel->SetHidden();
  EXPECT_FALSE(Panels->PanelVisible(name));

  Destroy();
  EXPECT_EQ(nullptr, Panel);
  EXPECT_EQ(0u, Panels->ViewCount());
  EXPECT_EQ((std::vector<DISPID>{513, 171, 167, 167, 514, 532}), ClientCalls(Host.Client(), Host.GUIManager()));
  // Gone with its view: the scan timer is removed and the options are stored.
  EXPECT_TRUE(Host.Timers().empty());
  EXPECT_TRUE(Panels->Option(std::wstring(tvk::host::kOptionsServer), std::wstring(tvk::host::kPinStatesSection),
                             L"Pin Name").has_value());
  // An empty reference does nothing.
  Host.Client().ClearCalls();
  tvk::THardDevicePinsPanel* none = nullptr;
  tvk::DestroyPinStatesPanel(none);
  EXPECT_TRUE(Host.Client().Calls().empty());
}

// Each host call of the removal failing in turn: a failed removal raises and
// leaves the caller the panel with its view and timers, and a second try
// removes them all.
TEST_F(PinsPanel, ARemovalTheHostFailsLeavesThePanelToATry) {
  Create();
  std::uint64_t before = hostsim::HostCallCount();
  Destroy();
  const std::uint64_t calls = hostsim::HostCallCount() - before;
  ASSERT_GT(calls, 0u);
  tvk::TValueScope<tvk::TApplication::TExceptionEvent> handled(tvk::Application().OnException,
                                                               [](tvk::TObject*, const std::exception_ptr&) {});
  int refused = 0;
  for (std::uint64_t n = 1; n <= calls; ++n) {
    SCOPED_TRACE(n);
    Create();
    const std::wstring name = Panel->FPanelName;
    bool raised = false;
    {
      hostsim::HostCallFailure failure(n, hostsim::HostFault::Error);
      try {
        Destroy();
      } catch (const tvk::Exception&) {
        raised = true;
      }
    }
    if (raised) {
      ++refused;
      ASSERT_NE(nullptr, Panel);
      EXPECT_EQ(name, std::wstring(Panel->FPanelName));
      EXPECT_NE(nullptr, Panels->View(name));
      EXPECT_EQ(2u, Host.Timers().size());
      Destroy();
      EXPECT_TRUE(Host.Timers().empty());
    }
    // (A timer the host fails to kill as the panel goes is owed.)
    EXPECT_EQ(nullptr, Panel);
    EXPECT_EQ(0u, Panels->ViewCount());
  }
  EXPECT_GT(refused, 0);
}

// A registration whose sizing fails gives the caller no panel and takes the
// view back; when the host refuses that too, no box shows and the removal is
// made at the next registration: the host then holds the new panel only.
TEST_F(PinsPanel, AViewTheHostRefusesToTakeBackAfterAFailedRegistrationGoesAtTheNext) {
  testsupport::RecordedDialogs dialogs;
  testsupport::TApplicationErrors errors;
  Host.GUIManager().FailWith(hostsim::disp::GUIManager_SetPanelSize, hostsim::Fault{});
  Host.Client().FailWith(hostsim::disp::Client_RemoveServerView, hostsim::Fault{});
  EXPECT_THROW(tvk::CreatePinStatesPanel(tvk::ITovikDevice(Device), tvk::IJTagDevice(JTag.Get())), tvk::Exception);
  Host.GUIManager().Heal(hostsim::disp::GUIManager_SetPanelSize);
  Host.Client().Heal(hostsim::disp::Client_RemoveServerView);
  EXPECT_EQ(1u, Panels->ViewCount());  // still the host's
  EXPECT_EQ(0, errors.Take()) << testing::PrintToString(errors.Messages);
  EXPECT_TRUE(dialogs.Texts().empty()) << testing::PrintToString(dialogs.Texts());

  Create();
  hostsim::PumpMessages();
  EXPECT_EQ(1u, Panels->ViewCount());
  EXPECT_NE(nullptr, Panels->View(Panel->FPanelName));
  Destroy();
  EXPECT_EQ(0u, Panels->ViewCount());
  EXPECT_TRUE(Host.Timers().empty());
}

TEST_F(PinsPanel, PreferredSizeAddsTheSplittersAndBorder) {
  Create();
  Panel->Panel_Pins->SetAlign(tvk::TAlign::alNone);
  Panel->Panel_Symbols->SetAlign(tvk::TAlign::alNone);
  Panel->Panel_Pins->SetBounds(0, 0, 720, 624);
  Panel->Panel_Symbols->SetBounds(0, 0, 321, 624);
  EXPECT_EQ(1059, Panel->GetPreferredWidth());
  EXPECT_EQ(668, Panel->GetPreferredHeight());
}

// Made on its own, the panel is a window 1200 wide; registered for the dock
// it loses its frame and is laid out in its design's client size, so that
// the host is given the size the design's parts make, and once docked and
// shown its parts fill the room the host gave it.
TEST_F(PinsPanel, TheLaidOutPartsGiveTheDesignsSizeToTheDock) {
  {
    std::unique_ptr<tvk::THardDevicePinsPanel> own(
        tvk::CreateComponent<tvk::THardDevicePinsPanel>(tvk::ITovikDevice(Device), tvk::IJTagDevice(JTag.Get())));
    EXPECT_EQ(1200, own->Width());
  }
  Create();
  EXPECT_EQ(tvk::TFormBorderStyle::bsNone, Panel->BorderStyle());
  const SIZE given = Panels->PanelSize(Panel->FPanelName);
  EXPECT_EQ(1059, given.cx);
  EXPECT_EQ(668, given.cy);
  EXPECT_EQ(720, Panel->Panel_Pins->Width());
  EXPECT_EQ(624, Panel->Panel_Pins->Height());
  EXPECT_EQ(321, Panel->Panel_Symbols->Width());

  Panel->SetVisible();
  hostsim::PumpMessages();
  ASSERT_TRUE(IsWindowVisible(Panel->Handle()));
  RECT client{};
  GetClientRect(Panel->Handle(), &client);
  EXPECT_EQ(1059, client.right);
  EXPECT_EQ(668, client.bottom);
  EXPECT_EQ(1059 - 12 - 6 - 321, Panel->Panel_Pins->Width());
  EXPECT_EQ(668 - 12 - 59 - 6 - 26, Panel->Panel_Pins->Height());
  EXPECT_EQ(1059 - 6 - 321, Panel->Panel_Symbols->Left());
}

TEST_F(PinsPanel, TheHostsCallsGoThroughTheChain) {
  Create();
  // Two host timers: the panel form's own and the scan timer.
  ASSERT_EQ(2u, Host.Timers().size());
  const auto scan = std::find_if(Host.Timers().begin(), Host.Timers().end(),
                                 [this](const auto& t) { return uint32_t(t.Id) == Panel->ScanPinTimerID; });
  ASSERT_NE(Host.Timers().end(), scan);
  const auto& timer = *scan;
  EXPECT_EQ(100, timer.Interval);
  EXPECT_FALSE(timer.Enabled);
  EXPECT_EQ(Panel->HostDispatch(), timer.Handler);
  EXPECT_EQ(uint32_t(timer.Id), Panel->ScanPinTimerID);
  IDispatch* host = Panel->HostDispatch();
  EXPECT_EQ(S_OK, CallModule(host, 267, {ArgInt(timer.Id)}).Result);
  EXPECT_EQ(S_OK, CallModule(host, 267, {ArgInt(timer.Id + 100)}).Result);  // another timer: no scan, no fault
  EXPECT_EQ(S_OK, CallModule(host, 502787, {ArgString(L"10,11")}).Result);
  EXPECT_EQ(S_OK, CallModule(host, 503256, {ArgString(L"12")}).Result);
  // An unknown identifier answers what the last handler answers.
  const HRESULT last = CallModule(Panel->Impl_ModelEditorSelectionListener.Get(), 4242).Result;
  EXPECT_FALSE(SUCCEEDED(last));
  EXPECT_EQ(last, CallModule(host, 4242).Result);
  for (const wchar_t* service : {L"TimerHandler", L"ComponentPinSelectionListener", L"ModelEditorSelectionListener"}) {
    tvk::ComRef<tvk::ISupportService> support;
    ASSERT_EQ(S_OK, host->QueryInterface(tvk::IID_ISupportService, reinterpret_cast<void**>(support.Receive())));
    tvk::ByteBool supported = 0;
    BSTR text = SysAllocString(service);
    EXPECT_EQ(S_OK, support->SupportsService(text, &supported));
    SysFreeString(text);
    EXPECT_EQ(1, supported);
  }
}

// The host keeps its handler reference after the panel is gone: a late call
// finds a detached forwarder that answers E_UNEXPECTED and touches nothing.
TEST_F(PinsPanel, ACallAfterThePanelIsGoneIsRefused) {
  Create();
  tvk::ComRef<IDispatch> kept(Panel->HostDispatch());
  Destroy();
  ASSERT_TRUE(kept);
  EXPECT_EQ(E_UNEXPECTED, CallModule(kept.Get(), 267, {ArgInt(1)}).Result);
  EXPECT_EQ(E_UNEXPECTED, CallModule(kept.Get(), 502787, {ArgString(L"10")}).Result);
  tvk::ComRef<tvk::ISupportService> support;
  ASSERT_EQ(S_OK, kept->QueryInterface(tvk::IID_ISupportService, reinterpret_cast<void**>(support.Receive())));
  tvk::ByteBool supported = 0;
  BSTR text = SysAllocString(L"TimerHandler");
  EXPECT_EQ(E_UNEXPECTED, support->SupportsService(text, &supported));
  SysFreeString(text);
}

// The viewer may replace its device: the panel's own counted reference keeps
// the old one alive for its caption and look-ups until the panel goes.
TEST_F(PinsPanel, AReplacedDeviceStaysValidForTheRebuild) {
  Create();
  const LONG held = Device->RefCount();
  EXPECT_GE(held, 2);
  Device->Release();  // the viewer lets its device go
  hostsim::FakeHostObject* device = Device;
  Device = nullptr;
  device->AddRef();  // the test watches it (the panel's reference alone would keep it)
  const LONG watched = device->RefCount();
  Panel->RebuildLinks(true);
  EXPECT_EQ(L"STM32F103C8 Pin States on JTAG 1", Panel->Caption());
  EXPECT_EQ(watched, device->RefCount());
  Destroy();
  EXPECT_EQ(1, device->RefCount());  // the panel's reference went with it
  device->Release();
}

TEST_F(PinsPanel, HelpKeyword) {
  Create();
  tvk::WideString keyword;
  Panel->GetHelpKeyword(Panel, keyword);
  EXPECT_EQ(L"HardDevicePinsPanel", keyword);
  Panel->GetHelpKeyword(Panel->PinList, keyword);
  EXPECT_EQ(L"PinList", keyword);
}

}  // namespace

}  // namespace pinspanel_test

namespace pinspanel_test {

namespace {

// Docked and shown: the user's right click on a pin row opens the list's
// menu, and choosing "&Disable Selected" there (its key)
// turns the selected pin grey.
TEST_F(PinsPanel, ARightClickOnAPinRowDisablesIt) {
  CreateShown();
  testsupport::TUserHand hand;
  Row(1)->SetSelected(true);
  POINT at{};
  ASSERT_TRUE(PointToPressPinNumber(1, at));
  tvk::TPopupMenu* shown = nullptr;
  testsupport::TMenuKey key('D', [&] { shown = tvk::ActivePopupMenu(); });
  testsupport::MoveMouseTo(at);
  testsupport::Click(testsupport::TInputButton::Right);
  testsupport::Settle();
  EXPECT_TRUE(key.Pressed());
  EXPECT_EQ(Panel->PopupMenu_PinList, shown);
  EXPECT_EQ(L"False", Panel->PinColumn_LiveUpdate->GetNodeText(Row(1)));
  EXPECT_FALSE(Panel->ScanPinLinks_UnSorted[1]->UpdateEnabled());
  EXPECT_EQ(L"True", Panel->PinColumn_LiveUpdate->GetNodeText(Row(0)));
}

// The panel's accelerators, the user's keys: "&Update" by Alt+U from the
// pin list and by a plain U from a check box (which takes no characters)
// samples the pins once each; the list menu's items by their letters.
TEST_F(PinsPanel, EachAcceleratorOfThePanelActsByTheUsersKeys) {
  CreateShown();
  testsupport::TUserHand hand;
  struct TKeyRow {
    const char* Name;
    tvk::TWinControl* From;
    bool Alt;
  };
  for (const TKeyRow& row : {TKeyRow{"Alt+U in the pin list", Panel->PinList, true},
                             TKeyRow{"U on a check box", Panel->CheckBox_HideUnassignedPins, false}}) {
    SCOPED_TRACE(row.Name);
    const long before = JTag->Samplings();
    ASSERT_TRUE(testsupport::TakeKeyboard(row.From->Handle()));
    if (row.Alt) testsupport::KeyDown(VK_MENU);
    testsupport::PressKey('U');
    if (row.Alt) testsupport::KeyUp(VK_MENU);
    testsupport::Settle();
    EXPECT_EQ(before + 1, JTag->Samplings());
  }

  Panel->PinList->ClearSelection();  // the list's focus selected its first row
  Row(1)->SetSelected(true);
  POINT at{};
  ASSERT_TRUE(PointToPressPinNumber(1, at));
  struct TMenuRow {
    const char* Item;
    WORD Letter;
    const wchar_t *First, *Second;  // the first two pins' switches after it
  };
  const TMenuRow items[] = {{"&Disable Selected", 'D', L"True", L"False"},
                            {"&Enable Selected", 'E', L"True", L"True"},
                            {"Disa&ble All", 'B', L"False", L"False"},
                            {"Enable &All", 'A', L"True", L"True"}};
  for (const TMenuRow& item : items) {
    SCOPED_TRACE(item.Item);
    testsupport::TMenuKey key(item.Letter);
    testsupport::MoveMouseTo(at);
    testsupport::WaitOutDoubleClick();
    testsupport::Click(testsupport::TInputButton::Right);
    testsupport::Settle();
    EXPECT_TRUE(key.Pressed());
    EXPECT_EQ(item.First, Panel->PinColumn_LiveUpdate->GetNodeText(Row(0)));
    EXPECT_EQ(item.Second, Panel->PinColumn_LiveUpdate->GetNodeText(Row(1)));
  }
}

// The user's click on a pin's check cell switches that pin alone, off and
// on again.
TEST_F(PinsPanel, AClickOnACheckCellSwitchesThatPinOnly) {
  CreateShown();
  testsupport::TUserHand hand;
  const auto click = [&](int row) {
    const RECT cell = Panel->PinList->CellRect(
        Row(row), Panel->PinList->GetFocusedVisibleIndex(Panel->PinColumn_LiveUpdate->Index()));
    POINT at{};
    if (!PointToPress(Panel->PinList->Handle(), cell, at)) return;
    testsupport::MoveMouseTo(at);
    testsupport::WaitOutDoubleClick();
    testsupport::Click();
    testsupport::Settle();
    if (Panel->PinList->State() == tvk::tsEditing) Panel->PinList->CloseEditor();
  };
  click(1);
  EXPECT_EQ(L"False", Panel->PinColumn_LiveUpdate->GetNodeText(Row(1)));
  EXPECT_FALSE(Panel->ScanPinLinks_UnSorted[1]->UpdateEnabled());
  for (int other : {0, 2}) EXPECT_TRUE(Panel->ScanPinLinks_UnSorted[std::size_t(other)]->UpdateEnabled()) << other;
  click(1);
  EXPECT_EQ(L"True", Panel->PinColumn_LiveUpdate->GetNodeText(Row(1)));
  EXPECT_TRUE(Panel->ScanPinLinks_UnSorted[1]->UpdateEnabled());
}

// Two quick clicks on a pin's check cell switch the pin off and on again,
// whether the cell's editor stays open between them or something closes it
// (a live-update tick, a refresh) before the second press.
TEST_F(PinsPanel, TwoQuickClicksOnACheckCellSwitchThePinTwice) {
  CreateShown();
  testsupport::TUserHand hand;
  for (const bool closeBetween : {false, true}) {
    SCOPED_TRACE(closeBetween ? "the editor closed between the clicks" : "the editor left open");
    const RECT cell = Panel->PinList->CellRect(
        Row(1), Panel->PinList->GetFocusedVisibleIndex(Panel->PinColumn_LiveUpdate->Index()));
    POINT at{};
    ASSERT_TRUE(PointToPress(Panel->PinList->Handle(), cell, at));
    std::vector<bool> between;
    const bool doubleClick = testsupport::ClickTwiceQuicklyAt(at, at, [&] {
      if (closeBetween && Panel->PinList->State() == tvk::tsEditing) Panel->PinList->CloseEditor();
      between.push_back(Panel->ScanPinLinks_UnSorted[1]->UpdateEnabled());
    });
    if (closeBetween) {
      ASSERT_TRUE(doubleClick) << "the system made the second press a double click";
    }
    testsupport::Settle();
    if (Panel->PinList->State() == tvk::tsEditing) Panel->PinList->CloseEditor();
    EXPECT_EQ(std::vector<bool>{false}, between) << "the first click switched the pin off";
    EXPECT_EQ(L"True", Panel->PinColumn_LiveUpdate->GetNodeText(Row(1)));
    EXPECT_TRUE(Panel->ScanPinLinks_UnSorted[1]->UpdateEnabled()) << "the second switched it on again";
    for (int other : {0, 2}) EXPECT_TRUE(Panel->ScanPinLinks_UnSorted[std::size_t(other)]->UpdateEnabled()) << other;
  }
}

}  // namespace

}  // namespace pinspanel_test

namespace pinspanel_test {

namespace {

// A panel whose callbacks fail, as a host call inside them may.
class TFailingPanel : public tvk::THardDevicePinsPanel {
public:
  using THardDevicePinsPanel::THardDevicePinsPanel;
  void HandleTimerEvent(uint32_t) override { throw tvk::Exception(L"scan failed"); }
  void SelectPins(bool, const tvk::WideString&) override { throw tvk::Exception(L"selection failed"); }
};

// An error inside a handler stops at its served operation: the host gets a
// failure result and nothing is thrown across the boundary.
TEST_F(PinsPanel, ErrorsInsideTheHandlersReachTheHostAsFailures) {
  std::unique_ptr<TFailingPanel> panel(
      tvk::CreateComponent<TFailingPanel>(tvk::ITovikDevice(Device), tvk::IJTagDevice(JTag.Get())));
  EXPECT_EQ(E_UNEXPECTED, CallModule(panel->Impl_TimerHandler.Get(), 267, {ArgInt(1)}).Result);
  EXPECT_EQ(E_UNEXPECTED, CallModule(panel->Impl_ComponentPinSelectionListener.Get(), 502787, {ArgString(L"10")}).Result);
  EXPECT_EQ(E_UNEXPECTED, CallModule(panel->Impl_ModelEditorSelectionListener.Get(), 503256, {ArgString(L"10")}).Result);
  // Through the host's handler: the chain goes on and answers the last handler's failure.
  const HRESULT timer = CallModule(panel->HostDispatch(), 267, {ArgInt(1)}).Result;
  EXPECT_FALSE(SUCCEEDED(timer));
  EXPECT_EQ(E_UNEXPECTED, CallModule(panel->HostDispatch(), 503256, {ArgString(L"10")}).Result);
}

}  // namespace

}  // namespace pinspanel_test
