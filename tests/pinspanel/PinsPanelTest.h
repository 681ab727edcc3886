#pragma once
// The pin-state panel on real windows through the simulated host: a small
// boundary-scan description built in code, a host JTAG device handing it
// out, a host device, and the host's panels and options.
#include "SimClient.h"
#include "SimHost.h"
#include "SimPanels.h"
#include "Tovik.Classes.BSDL.h"
#include "Tovik.Form.HardDeviceViewer_PinsPanel.h"
#include "ZUL.Util.h"
#include "support/RealInput.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace pinspanel_test {

// Pins in description order: PA0 (10) with cell 2 whose control is 0 and
// target 1; an unnamed pin (11) whose cell names the port PB5; VDD (12), a
// power pin without cells.
std::unique_ptr<tvk::TBSDLEntity> MakeDescription();

class PinsPanel : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;
  // The panel made and registered as the viewer makes it.
  tvk::THardDevicePinsPanel* Create();
  // Removes the panel's view (the host frees the panel) and runs the messages.
  void Destroy();
  tvk::TdxTreeListNode* Row(int index) const { return Panel->PinList->GetItem(index); }
  // The docked panel's design is wider than the screen, and the system keeps
  // its dock window no wider than the screen: the dock is put inside the
  // work area and gives the panel its client area, as a host's dock does,
  // so that the panel's right-hand parts show and the user can reach them.
  void FitDockToScreen();
  // The panel made, its controls set, shown and fitted to the screen, as the
  // user finds it.
  void CreateShown() {
    Create();
    Panel->SetState_Controls();
    Panel->SetVisible();
    hostsim::PumpMessages();
    FitDockToScreen();
  }
  // Where the user points to press the part Bounds (client coordinates) of
  // Window (At): the middle of what shows of it; false, and a failure of the
  // test, when none does.
  bool PointToPress(HWND window, const RECT& bounds, POINT& at);
  // The user's click on the arrow of the split button (PointToPress).
  void ClickArrow(tvk::TXPSplitButton& button) {
    POINT at{};
    if (!PointToPress(button.Handle(), button.GetArrowRect(), at)) return;
    testsupport::MoveMouseTo(at);
    testsupport::WaitOutDoubleClick();
    testsupport::Click();
    testsupport::Settle();
  }
  // Where the user points to press the pin number of the row at Index (PointToPress).
  bool PointToPressPinNumber(int index, POINT& at) {
    tvk::TdxTreeList& list = *Panel->PinList;
    const RECT cell = list.CellRect(Row(index), list.GetFocusedVisibleIndex(Panel->PinColumn_Number->Index()));
    return PointToPress(list.Handle(), cell, at);
  }

  hostsim::SimClient Host;
  std::unique_ptr<hostsim::SimPanelHost> Panels;
  std::unique_ptr<tvk::TBSDLEntity> Description;
  hostsim::SimRef<hostsim::SimJtagDevice> JTag;
  hostsim::FakeHostObject* Device = nullptr;  // the viewer's reference
  tvk::THardDevicePinsPanel* Panel = nullptr;
};

}  // namespace pinspanel_test
