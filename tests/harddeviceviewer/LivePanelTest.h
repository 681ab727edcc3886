#pragma once
// The real pin-state panel over a whole simulated host: its docking, the
// schematic server with a three-part symbol, the footprint editor, the
// installed libraries, an FPGA project whose ports and a board project whose
// PCB net are linked to the device's pins, the workspace's unified data
// model with recording objects, the PCB server, and a JTAG device that
// samples a value table the test sets.
#include "ViewerTest.h"

#include "SimDesign.h"
#include "SimLiveUpdate.h"
#include "SimPainters.h"
#include "SimPanels.h"
#include "Tovik.Classes.BSDL.h"
#include "Tovik.Form.HardDeviceViewer_PinsPanel.h"
#include "HostConstants.h"

namespace harddeviceviewer_test {

constexpr wchar_t kFpgaProject[] = L"C:\\Design\\Fpga\\Top.PrjFpg";
constexpr wchar_t kFpgaSheet[] = L"C:\\Design\\Fpga\\Top.SchDoc";
constexpr wchar_t kBoardProject[] = L"C:\\Design\\Board\\Board.PrjPcb";
constexpr wchar_t kBoardSheet[] = L"C:\\Design\\Board\\Board.SchDoc";
constexpr wchar_t kBoardPcb[] = L"C:\\Design\\Board\\Board.PcbDoc";
constexpr wchar_t kSymbolLibrary[] = L"C:\\Libraries\\Spartan3.ilib";

// Pins of the description, in its order: 12 (port LED0, board net LED),
// 13 (unassigned), 40 (port CLK), then 20..23, the bits 0..3 of bus port D.
enum TLivePin { pin12, pin13, pin40, pinD0, pinD1, pinD2, pinD3, kLivePins };

// A host that serves everything the live panel needs, and a description of
// the device's pins; the panel is made by the test.
class LiveHost : public Viewer {
protected:
  void SetUp() override;
  void TearDown() override;
  // Runs on the bare host, before the servers, the libraries and the design
  // database are set up.
  virtual void BeforeServers() {}
  static std::wstring HostSystemFolder();

  // The panel made, registered and docked (shown), its rows listed and linked
  // to the FPGA project.
  tvk::THardDevicePinsPanel* MakePanel(bool link = true);
  void DestroyPanel();
  // What the JTAG device samples from now on, in description order.
  void Sample(std::vector<long> values) { JTag->SetSamples(std::move(values)); }
  tvk::TScanPinLink& Link(const wchar_t* number) const;
  tvk::TdxTreeListNode* Row(const wchar_t* number) const { return Link(number).TreeNode; }
  // A schematic object's or PCB net's highlight writes, joined by "|".
  static std::wstring Writes(const hostsim::SimLiveObject& object);

  std::unique_ptr<hostsim::SimPanelHost> Panels;
  std::unique_ptr<hostsim::SimDesign> Design;
  hostsim::SimUnifiedDataModel* Model = nullptr;  // the workspace's
  hostsim::SimRef<hostsim::FakeHostObject> Pcb;
  hostsim::SimRef<hostsim::SimSchServer> Sch;
  hostsim::SimRef<hostsim::SimFootprintModelType> Footprint;
  std::unique_ptr<tvk::TBSDLEntity> Description;
  hostsim::SimRef<hostsim::SimJtagDevice> JTag;
  hostsim::SimDesignItem* FpgaProject = nullptr;
  hostsim::SimDesignItem* BoardProject = nullptr;
  hostsim::SimDesignItem* LedNet = nullptr;   // the FPGA sheet's net of port LED0
  hostsim::SimDesignItem* BoardNet = nullptr;  // the board's PCB net on pin 12
  // Objects of the data model: LED0's sheet pin and wire, CLK's sheet pin,
  // each bus bit's sheet pin, the bus's wire and the board's PCB net.
  hostsim::SimLiveObject *LedPin = nullptr, *LedWire = nullptr, *ClkPin = nullptr, *BusWire = nullptr,
                         *BoardLed = nullptr;
  hostsim::SimLiveObject* BitPins[4] = {};
  tvk::THardDevicePinsPanel* Panel = nullptr;
};

}  // namespace harddeviceviewer_test
