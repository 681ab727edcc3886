// The panel's live update: the scan timer and cycle, the values written to
// the linked schematic objects and PCB nets, the switches, and the host's
// notifications.
#include "LivePanelTest.h"

#include "support/ApplicationErrors.h"
#include "HostExports.h"
#include "support/FolderTests.h"
#include "support/FreedObjectWatch.h"
#include "support/HeapCount.h"
#include "support/MenuKey.h"
#include "support/RecordedDialogs.h"
#include "support/RealInput.h"
#include "SimInput.h"

#include <algorithm>
#include <functional>
#include <limits>

namespace harddeviceviewer_test {
namespace {

namespace hd = hostsim::disp;

class LiveCycle : public LiveHost {
protected:
  // The panel's scan timer, as the host holds it.
  const hostsim::SimClient::SimTimer& ScanTimer() const {
    for (const hostsim::SimClient::SimTimer& timer : Host.Timers())
      if (timer.Handler == Panel->HostDispatch()) return timer;
    throw std::runtime_error("no scan timer");
  }
  HRESULT Tick() { return Host.FireTimer(ScanTimer().Id); }
  std::size_t Refreshes() const { return Pcb->CallCount(hd::PCBServer_RefreshDocument); }
  // The calls of the timer manager, the schematic and PCB servers, in the order they came.
  std::vector<std::wstring> ServerCalls() {
    std::vector<std::pair<std::uint64_t, std::wstring>> calls;
    const auto take = [&](const hostsim::FakeHostObject& object, const wchar_t* name) {
      for (const hostsim::LoggedCall& call : object.Calls())
        calls.emplace_back(call.Serial, std::wstring(name) + L" " + std::to_wstring(call.Id));
    };
    take(Host.TimerManager(), L"timers");
    take(*Sch, L"sch");
    take(*Pcb, L"pcb");
    std::sort(calls.begin(), calls.end());
    std::vector<std::wstring> names;
    for (const auto& [serial, name] : calls) names.push_back(name);
    return names;
  }
  void ClearServerCalls() {
    Host.TimerManager().ClearCalls();
    Sch->ClearCalls();
    Pcb->ClearCalls();
  }
  void LiveUpdate(bool on) { Panel->CheckBox_ScanPins->SetChecked(on); }
  // The user's click on the docked panel's control of that name.
  bool UserClicks(const wchar_t* name) { return UserClicksModuleControl(Panels->PanelWindow(Panel->FPanelName), name); }
  // Live Update switched as a click would, when it differs: false when the switch raised.
  bool SwitchLiveUpdate(bool on) {
    if (Panel->CheckBox_ScanPins->Checked() == on) return true;
    try {
      LiveUpdate(on);
      return true;
    } catch (const tvk::Exception&) {
      return false;
    }
  }
  // The schematic server's live update and the board's PCB live highlighting
  // as last switched (-1: never); the call numbered Refused the host did not carry out.
  int SchematicLive(std::uint64_t refused = 0) const {
    int last = -1;
    for (const hostsim::LoggedCall& call : Sch->Calls())
      if (call.Id == hd::SchServer_SetLiveUpdate && call.Serial != refused)
        last = call.Args.at(0).boolVal != VARIANT_FALSE;
    return last;
  }
  int BoardLive(std::uint64_t refused = 0) const {
    int last = -1;
    for (const hostsim::LoggedCall& call : Pcb->Calls()) {
      if (call.Serial == refused) continue;
      if (call.Id == hd::PCBServer_StartLiveHighlight) last = 1;
      if (call.Id == hd::PCBServer_StopLiveHighlight) last = 0;
    }
    return last;
  }
  // Made after the state a host object's handler uses: the panel goes before
  // that state (its end clears the highlights through the handler), also
  // when the test stops early.
  struct TPanelEnd {
    LiveCycle& Test;
    ~TPanelEnd() {
      try {
        Test.DestroyPanel();
      } catch (...) {
        ADD_FAILURE() << "the panel did not go";
      }
    }
  };
  // The number of the first host call of Id that Run makes (1: its first call); 0 for none.
  static std::uint64_t FirstHostCallOf(DISPID id, const std::function<void()>& run) {
    hostsim::RecordHostCalls(true);
    run();
    const std::vector<DISPID> ids = hostsim::RecordedHostCalls();
    hostsim::RecordHostCalls(false);
    const auto found = std::find(ids.begin(), ids.end(), id);
    return found == ids.end() ? 0 : std::uint64_t(found - ids.begin()) + 1;
  }
};

TEST_F(LiveCycle, TheFirstCycleWritesEveryPinLaterOnesOnlyThePinsThatChanged) {
  MakePanel();
  EXPECT_EQ(100, ScanTimer().Interval);
  EXPECT_FALSE(ScanTimer().Enabled);
  LiveUpdate(true);
  EXPECT_TRUE(ScanTimer().Enabled);

  //       12 13 40 D0 D1 D2 D3
  Sample({1, 0, 2, 1, 0, 1, 0});
  ASSERT_EQ(S_OK, Tick());
  EXPECT_EQ(1, JTag->Samplings());
  EXPECT_EQ(L"1", Panel->PinColumn_Value->GetNodeText(Row(L"12")));
  EXPECT_EQ(L"0", Panel->PinColumn_Value->GetNodeText(Row(L"13")));
  EXPECT_EQ(L"2", Panel->PinColumn_Value->GetNodeText(Row(L"40")));
  EXPECT_EQ(L"1", Writes(*LedPin));
  EXPECT_EQ(L"1", Writes(*LedWire));
  EXPECT_EQ(L"2", Writes(*ClkPin)) << "toggling is written as it reads";
  EXPECT_EQ(L"2", Writes(*BoardLed)) << "high";
  // The bits that went low first, then the high ones, into the one bus value.
  EXPECT_EQ(L"0000|0000|0001|0005", Writes(*BusWire));
  EXPECT_EQ(L"0001", Writes(*BitPins[0]));
  EXPECT_EQ(L"0004", Writes(*BitPins[2]));
  EXPECT_EQ(1u, Refreshes());
  EXPECT_EQ(0, Model->OpenBatches());
  for (const hostsim::SimLiveObject* object : {LedPin, LedWire, ClkPin, BusWire, BoardLed})
    EXPECT_TRUE(object->WasBatched);

  // Nothing changed: no highlight is written, the board is refreshed all the same.
  const long writes = Model->Writes();
  const long batches = Model->Batches();
  ASSERT_EQ(S_OK, Tick());
  EXPECT_EQ(2, JTag->Samplings());
  EXPECT_EQ(writes, Model->Writes());
  EXPECT_EQ(batches, Model->Batches());
  EXPECT_EQ(2u, Refreshes());

  // Bit 1 goes high, then bit 0 low: the bus shows 0005, 0007, 0006.
  Sample({1, 0, 2, 1, 1, 1, 0});
  ASSERT_EQ(S_OK, Tick());
  Sample({1, 0, 2, 0, 1, 1, 0});
  ASSERT_EQ(S_OK, Tick());
  EXPECT_EQ(L"0000|0000|0001|0005|0007|0006", Writes(*BusWire));
  EXPECT_EQ(writes + 4, Model->Writes()) << "a bit pin and the bus wire per change";

  // A toggling pin gives its board net 1, as a low one does.
  Sample({2, 0, 2, 0, 1, 1, 0});
  ASSERT_EQ(S_OK, Tick());
  EXPECT_EQ(L"2|1", Writes(*BoardLed));
  EXPECT_EQ(L"1|2", Writes(*LedPin));
}

TEST_F(LiveCycle, ASwitchedOffPinIsClearedAndWrittenAgainWhenSwitchedOn) {
  MakePanel();
  LiveUpdate(true);
  Sample({1, 0, 0, 0, 0, 0, 0});
  ASSERT_EQ(S_OK, Tick());
  Panel->PinList->SetFocusedNode(Row(L"12"));
  Panel->PinColumn_LiveUpdateToggleClick(nullptr, L"False", tvk::cbsUnchecked);
  EXPECT_EQ(L"2|0", Writes(*BoardLed));
  EXPECT_EQ(L"1|", Writes(*LedPin));
  EXPECT_EQ(L"1|", Writes(*LedWire)) << "its wire as well";

  // Off: its documents are left alone, though its last value follows the samples.
  Sample({0, 0, 0, 0, 0, 0, 0});
  ASSERT_EQ(S_OK, Tick());
  EXPECT_EQ(L"2|0", Writes(*BoardLed));
  EXPECT_EQ(L"1", Panel->PinColumn_Value->GetNodeText(Row(L"12"))) << "an off row keeps what it showed";
  EXPECT_EQ(0, Link(L"12").LastValue);

  // On again by its check box: the next cycle writes it, though its value did not change.
  Panel->PinColumn_LiveUpdateToggleClick(nullptr, L"True", tvk::cbsChecked);
  ASSERT_EQ(S_OK, Tick());
  EXPECT_EQ(L"2|0|1", Writes(*BoardLed));
  EXPECT_EQ(L"1||0", Writes(*LedPin));
}

TEST_F(LiveCycle, TicksOfOtherTimersOrWhileHiddenDoNothingARebuildPendingHoldsOnlyTheDocuments) {
  MakePanel();
  LiveUpdate(true);
  Sample({1, 1, 1, 1, 1, 1, 1});
  Panel->HandleTimerEvent(ScanTimer().Id + 1000);
  EXPECT_EQ(0, JTag->Samplings());
  Panel->ResetLinks();
  ASSERT_EQ(S_OK, Tick());
  EXPECT_EQ(1, JTag->Samplings()) << "a rebuild pending holds the documents, not the pins";
  Panel->Rebuild();
  Panel->SetHidden();
  ASSERT_EQ(S_OK, Tick());
  EXPECT_EQ(1, JTag->Samplings()) << "hidden";
  Panel->SetVisible();
  ASSERT_EQ(S_OK, Tick());
  EXPECT_EQ(2, JTag->Samplings());
  // "Update" runs one cycle with live update off as well.
  LiveUpdate(false);
  Panel->Button_Update->Click();
  EXPECT_EQ(3, JTag->Samplings());
}

TEST_F(LiveCycle, ATickWithLiveUpdateOffWritesNothingUpdateWritesOnce) {
  MakePanel();
  LiveUpdate(true);
  Sample({1, 0, 0, 1, 0, 0, 0});
  ASSERT_EQ(S_OK, Tick());
  LiveUpdate(false);
  ASSERT_EQ(L"1|", Writes(*LedPin));
  ASSERT_EQ(L"2|0", Writes(*BoardLed));

  // A tick the host had queued before the box was unticked.
  const long writes = Model->Writes();
  ASSERT_EQ(S_OK, Tick());
  EXPECT_EQ(1, JTag->Samplings());
  EXPECT_EQ(writes, Model->Writes());
  EXPECT_EQ(L"1|", Writes(*LedPin));
  EXPECT_EQ(L"2|0", Writes(*BoardLed));

  // "Update" runs its one cycle, which writes every pin again.
  Panel->Button_Update->Click();
  EXPECT_EQ(2, JTag->Samplings());
  EXPECT_EQ(L"1||1", Writes(*LedPin));
  EXPECT_EQ(L"2|0|2", Writes(*BoardLed));
}

TEST_F(LiveCycle, AHostErrorInACycleFailsTheTimerCallAndClosesTheBatch) {
  MakePanel();
  LiveUpdate(true);
  Sample({1, 0, 0, 0, 0, 0, 0});
  Model->FailWith(hd::DataModel_FindObject, hostsim::Fault{});
  EXPECT_TRUE(FAILED(Tick()));
  EXPECT_EQ(0, Model->OpenBatches());
  EXPECT_GT(Model->Batches(), 0);
  EXPECT_EQ(L"", Writes(*LedPin));
  EXPECT_FALSE(Panel->IgnoreNotifications);
  // The panel goes while the host still fails: reported once, to the application's handler.
  testsupport::TApplicationErrors errors;
  DestroyPanel();
  EXPECT_EQ(1, errors.Take());
  EXPECT_EQ(0, Model->OpenBatches());
}

// A cycle the host fails part way has written some objects with the pins'
// new values: the next cycle writes every pin again, also a pin whose value
// went back to the one the cycle before had written.
TEST_F(LiveCycle, ACycleTheHostCutShortIsWrittenWholeByTheNextCycle) {
  MakePanel();
  LiveUpdate(true);
  Sample({1, 0, 1, 0, 0, 0, 0});
  ASSERT_EQ(S_OK, Tick());
  // The board's document comes first: pin 12's net is written low, then CLK's pin refuses.
  Sample({0, 0, 0, 0, 0, 0, 0});
  ClkPin->FailWith(hd::SchObject_SetLiveHighlightValue, hostsim::Fault{});
  EXPECT_TRUE(FAILED(Tick()));
  ClkPin->Heal(hd::SchObject_SetLiveHighlightValue);
  ASSERT_EQ(L"1", BoardLed->Writes.back()) << "written low before the failure";
  Sample({1, 0, 1, 0, 0, 0, 0});
  ASSERT_EQ(S_OK, Tick());
  EXPECT_EQ(L"2", BoardLed->Writes.back()) << Writes(*BoardLed);
  EXPECT_EQ(L"1", LedPin->Writes.back()) << Writes(*LedPin);
  EXPECT_EQ(L"1", ClkPin->Writes.back()) << Writes(*ClkPin);
  EXPECT_EQ(0, Model->OpenBatches());
}

// The host refuses to close a data-model batch once, by each road that
// writes highlights: the call fails, and once the host answers again the
// next cycle leaves no batch of the panel's open; so does the panel's end,
// when it goes before another cycle.
TEST_F(LiveCycle, ABatchTheHostRefusesToCloseFailsItsCallAndIsClosedLater) {
  MakePanel();
  const auto raises = [](const std::function<void()>& call) {
    try {
      call();
    } catch (const tvk::Exception&) {
      return true;
    }
    return false;
  };
  const struct {
    const char* Road;
    bool Live;                    // Live Update stays ticked
    bool Written;                 // the pins are written before the road's call
    std::function<bool()> Fails;  // the road's call; true when it failed
  } roads[] = {
      {"the scan timer", true, false, [&] { return FAILED(Tick()); }},
      {"Update", false, false,
       [&] {
         testsupport::TApplicationErrors clicked;  // an error of the click's goes to the application
         EXPECT_TRUE(UserClicks(L"Button_Update"));
         return clicked.Take() > 0;
       }},
      {"Live Update off", true, true, [&] { return raises([&] { LiveUpdate(false); }); }},
      {"the host's switch of a net", true, true,
       [&] { return raises([&] { Panel->LiveUpdateNet(tvk::INet(LedNet), false); }); }},
  };
  const struct {
    const char* Closer;
    std::function<void()> Close;
  } closers[] = {
      {"the next tick",
       [&] {
         LiveUpdate(true);
         ASSERT_EQ(S_OK, Tick());
       }},
      {"the panel's end",
       [&] {
         DestroyPanel();
         EXPECT_EQ(0, Model->OpenBatches());
         MakePanel();
       }},
  };
  for (const auto& road : roads)
    for (const auto& closer : closers) {
      SCOPED_TRACE(testing::Message() << road.Road << ", closed by " << closer.Closer);
      // Every pin switched on and written afresh by the next tick.
      const auto fresh = [&] {
        ASSERT_TRUE(Panel->LiveUpdateNet(tvk::INet(LedNet), true));
        LiveUpdate(false);
        LiveUpdate(true);
        if (!road.Live) LiveUpdate(false);
        Sample({1, 0, 1, 1, 0, 1, 0});
        if (road.Written) {
          ASSERT_EQ(S_OK, Tick());
        }
      };
      fresh();
      const std::uint64_t close = FirstHostCallOf(hd::DataModel_EndUpdate, [&] { road.Fails(); });
      ASSERT_NE(0u, close);
      fresh();
      ASSERT_EQ(0, Model->OpenBatches());
      bool failed = false;
      {
        hostsim::HostCallFailure refused(close, hostsim::HostFault::Error);
        failed = road.Fails();
      }
      EXPECT_TRUE(failed) << "the refused close was answered as done";
      // Closed later, also where there is nothing new to write.
      closer.Close();
      EXPECT_EQ(0, Model->OpenBatches());
    }
}

// The host still refuses the close of a cycle's batch as the panel goes:
// the module owes it from then on, and once the host answers again it is
// made before the next panel's first batch, so the workspace's batches end
// balanced.
TEST_F(LiveCycle, ACloseStillRefusedAsThePanelGoesIsMadeBeforeTheNextPanelsFirstBatch) {
  MakePanel();
  LiveUpdate(true);
  Sample({1, 0, 1, 1, 0, 1, 0});
  hostsim::Fault refused;
  refused.Result = E_FAIL;
  Model->FailWith(hd::DataModel_EndUpdate, refused);
  EXPECT_TRUE(FAILED(Tick()));
  EXPECT_EQ(1, Model->OpenBatches());
  {
    tvk::TValueScope<tvk::TApplication::TExceptionEvent> handled(tvk::Application().OnException,
                                                                  [](tvk::TObject*, const std::exception_ptr&) {});
    DestroyPanel();
  }
  EXPECT_EQ(1, Model->OpenBatches());
  Model->Heal(hd::DataModel_EndUpdate);
  MakePanel();
  LiveUpdate(true);
  Sample({0, 1, 0, 0, 1, 0, 1});
  ASSERT_EQ(S_OK, Tick());
  EXPECT_EQ(0, Model->OpenBatches());
}

// Live Update switched on and off with each host call of the switch failing
// once: the box, the scan timer, the schematic server's live update and the
// board's live highlighting agree afterwards, a switch that raised left
// them as they were, and a clean switch then runs all four.
TEST_F(LiveCycle, ALiveUpdateSwitchWithAHostCallFailingLeavesAllItsPartsAsBefore) {
  MakePanel();
  LiveUpdate(true);
  LiveUpdate(false);
  for (const bool on : {true, false}) {
    ASSERT_TRUE(SwitchLiveUpdate(!on));
    const std::uint64_t before = hostsim::HostCallCount();
    ASSERT_TRUE(SwitchLiveUpdate(on));
    const std::uint64_t calls = hostsim::HostCallCount() - before;
    for (std::uint64_t n = 1; n <= calls; ++n) {
      SCOPED_TRACE(testing::Message() << (on ? "on" : "off") << ", host call " << n << " of " << calls << " failing");
      ASSERT_TRUE(SwitchLiveUpdate(!on));
      bool switched = false;
      const std::uint64_t refused = hostsim::HostCallCount() + n;
      {
        hostsim::HostCallFailure failure(n, hostsim::HostFault::Error);
        switched = SwitchLiveUpdate(on);
      }
      const bool box = Panel->CheckBox_ScanPins->Checked();
      if (!switched) {
        EXPECT_EQ(!on, box) << "a failed switch left the box switched";
      }
      EXPECT_EQ(box, ScanTimer().Enabled);
      EXPECT_EQ(int(box), SchematicLive(refused));
      EXPECT_EQ(int(box), BoardLive(refused));
      ASSERT_TRUE(SwitchLiveUpdate(!box));
      ASSERT_TRUE(SwitchLiveUpdate(on));
      ASSERT_EQ(on, ScanTimer().Enabled);
      ASSERT_EQ(int(on), SchematicLive());
      ASSERT_EQ(int(on), BoardLive());
    }
  }
}

// The box switched back by the program from inside a host call that the
// user's click on it makes: the check box raises no click of its own there,
// and the click goes on to the end with the box, the timer, the schematic
// server and the board all as the box now shows.
TEST_F(LiveCycle, LiveUpdateSwitchedBackInsideItsOwnClicksHostCallEndsAsTheBoxShows) {
  MakePanel();
  DISPID armed = 0;
  bool made = false;
  const auto inside = [&](DISPID id) {
    return [&, id] {
      if (armed != id) return;
      armed = 0;
      made = true;
      LiveUpdate(!Panel->CheckBox_ScanPins->Checked());
    };
  };
  for (DISPID id : {hd::TimerManager_SetTimerEnabled}) Host.TimerManager().Before(id, inside(id));
  Sch->Before(hd::SchServer_SetLiveUpdate, inside(hd::SchServer_SetLiveUpdate));
  for (DISPID id : {hd::PCBServer_StartLiveHighlight, hd::PCBServer_StopLiveHighlight, hd::PCBServer_RefreshDocument})
    Pcb->Before(id, inside(id));
  const struct {
    bool Ticking;
    DISPID Call;
  } rows[] = {
      {true, hd::TimerManager_SetTimerEnabled},    {true, hd::SchServer_SetLiveUpdate},
      {true, hd::PCBServer_StartLiveHighlight},    {false, hd::TimerManager_SetTimerEnabled},
      {false, hd::SchServer_SetLiveUpdate},        {false, hd::PCBServer_StopLiveHighlight},
      {false, hd::PCBServer_RefreshDocument},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << (row.Ticking ? "ticking" : "unticking") << ", inside call " << row.Call);
    ASSERT_TRUE(SwitchLiveUpdate(!row.Ticking));
    Sample({1, 0, 0, 0, 0, 0, 0});
    ASSERT_EQ(S_OK, Host.FireTimer(ScanTimer().Id));
    made = false;
    armed = row.Call;
    ASSERT_TRUE(UserClicks(L"CheckBox_ScanPins"));
    ASSERT_TRUE(made);
    const bool box = Panel->CheckBox_ScanPins->Checked();
    EXPECT_EQ(!row.Ticking, box);
    EXPECT_EQ(box, ScanTimer().Enabled);
    EXPECT_EQ(int(box), SchematicLive());
    EXPECT_EQ(int(box), BoardLive());
    // Unticked, nothing the cycles wrote stays on the documents.
    if (!box) {
      EXPECT_TRUE(LedPin->Writes.empty() || LedPin->Writes.back().empty()) << Writes(*LedPin);
      EXPECT_TRUE(BoardLed->Writes.empty() || BoardLed->Writes.back() == L"0") << Writes(*BoardLed);
    }
  }
}

// The same for "Hide Unassigned I/O Pins": the rows follow the box.
TEST_F(LiveCycle, HideUnassignedSwitchedBackInsideItsOwnClicksHostCallListsAsTheBoxShows) {
  MakePanel();
  bool armed = false;
  Device->Before(hd::TovikDevice_GetJTagIndex, [&] {
    if (!std::exchange(armed, false)) return;
    Panel->CheckBox_HideUnassignedPins->SetChecked(!Panel->CheckBox_HideUnassignedPins->Checked());
  });
  for (const bool hiding : {true, false}) {
    SCOPED_TRACE(hiding ? "hiding" : "showing");
    armed = true;
    ASSERT_TRUE(UserClicks(L"CheckBox_HideUnassignedPins"));
    ASSERT_FALSE(armed);
    const bool box = Panel->CheckBox_HideUnassignedPins->Checked();
    EXPECT_EQ(!hiding, box);
    EXPECT_EQ(box ? kLivePins - 1 : kLivePins, Panel->PinList->Count());
    EXPECT_EQ(!box, Link(L"13").UpdateEnabled());
    EXPECT_EQ(!box, Row(L"13") != nullptr);
    // Back to where the next row starts.
    if (box != hiding) {
      ASSERT_TRUE(UserClicks(L"CheckBox_HideUnassignedPins"));
    }
  }
}

TEST_F(LiveCycle, TheLiveUpdateBoxRunsItsStepsInOrder) {
  MakePanel();
  ClearServerCalls();
  LiveUpdate(true);
  EXPECT_EQ((std::vector<std::wstring>{L"timers 271", L"sch 502821", L"pcb 506417"}), ServerCalls());
  EXPECT_EQ(kBoardPcb, Pcb->Calls().back().Str(0));
  EXPECT_TRUE(Sch->Calls().back().Args.at(0).boolVal != VARIANT_FALSE);
  Sample({1, 0, 0, 0, 0, 0, 0});
  ASSERT_EQ(S_OK, Tick());

  // Off: the highlights are cleared first, then the timer, the schematic server and the board.
  ClearServerCalls();
  LiveUpdate(false);
  EXPECT_EQ(L"2|0", Writes(*BoardLed));
  EXPECT_EQ((std::vector<std::wstring>{L"timers 271", L"sch 502821", L"pcb 506418", L"pcb 506419"}), ServerCalls());
  EXPECT_EQ(-1, Link(L"12").LastValue);

  // On again after the links were reset: they are rebuilt, the board they
  // link is started, and the first cycle writes every pin.
  Panel->ResetLinks();
  ClearServerCalls();
  LiveUpdate(true);
  EXPECT_EQ((std::vector<std::wstring>{L"timers 271", L"sch 502821", L"pcb 506417"}), ServerCalls());
  EXPECT_FALSE(Panel->RebuildRequired);
  EXPECT_FALSE(Panel->IgnoreNotifications);
  ASSERT_EQ(S_OK, Tick());
  EXPECT_EQ(L"2|0|2", Writes(*BoardLed));

  // Links reset while live update runs: the board's live highlighting stops,
  // and starts again with the links rebuilt.
  ClearServerCalls();
  Panel->ResetLinks();
  EXPECT_EQ((std::vector<std::wstring>{L"pcb 506418", L"pcb 506419"}), ServerCalls());
  Panel->Rebuild();
  EXPECT_EQ((std::vector<std::wstring>{L"pcb 506418", L"pcb 506419", L"pcb 506417"}), ServerCalls());

  // A rebuild pending while the board is still known: on, it is started once.
  LiveUpdate(false);
  Panel->RebuildRequired = true;
  ClearServerCalls();
  LiveUpdate(true);
  EXPECT_EQ((std::vector<std::wstring>{L"timers 271", L"sch 502821", L"pcb 506417"}), ServerCalls());
}

TEST_F(LiveCycle, TheHostSwitchesANetsPinsOnAndOff) {
  MakePanel();
  LiveUpdate(true);
  Sample({1, 0, 0, 0, 0, 0, 0});
  ASSERT_EQ(S_OK, Tick());
  EXPECT_TRUE(Panel->LiveUpdateNet(tvk::INet(BoardNet), false));
  EXPECT_EQ(L"False", Panel->PinColumn_LiveUpdate->GetNodeText(Row(L"12")));
  EXPECT_FALSE(Link(L"12").UpdateEnabled());
  EXPECT_EQ(L"2|0", Writes(*BoardLed));

  EXPECT_TRUE(Panel->LiveUpdateNet(tvk::INet(LedNet), true));
  EXPECT_EQ(L"True", Panel->PinColumn_LiveUpdate->GetNodeText(Row(L"12")));
  ASSERT_EQ(S_OK, Tick());
  EXPECT_EQ(L"2|0|2", Writes(*BoardLed)) << "switched on: written again at once";

  // A net no pin is linked to changes nothing.
  hostsim::SimDesignItem& other = Design->AddNet(*BoardProject, L"OTHER");
  const long writes = Model->Writes();
  EXPECT_FALSE(Panel->LiveUpdateNet(tvk::INet(&other), false));
  EXPECT_EQ(writes, Model->Writes());
  EXPECT_EQ(L"True", Panel->PinColumn_LiveUpdate->GetNodeText(Row(L"12")));
}

// The user clicks pin 12's switch, whose editor stays open in the list while
// the user goes on in the host and switches the pin's net there (or a program
// switches all pins through the list's menu); back in the list, a click on
// another row ends the edit. The switch shows what was made of the pin last,
// and the documents follow it.
TEST_F(LiveCycle, ASwitchMadeWhileAPinsSwitchIsEditedStands) {
  testsupport::TUserHand hand;
  MakePanel();
  LiveUpdate(true);
  Sample({1, 0, 0, 0, 0, 0, 0});
  ASSERT_EQ(S_OK, Tick());
  tvk::TdxTreeList& list = *Panel->PinList;
  ASSERT_TRUE(testsupport::TakeKeyboard(list.Handle()));
  auto clickCell = [&](const wchar_t* row, tvk::TdxTreeListColumn* column) {
    const RECT cell = list.CellRect(Row(row), list.GetFocusedVisibleIndex(column->Index()));
    POINT at{};
    ASSERT_TRUE(hostsim::input::PointOver(list.Handle(), cell, at));
    testsupport::MoveMouseTo(at);
    testsupport::WaitOutDoubleClick();
    testsupport::Click();
    testsupport::Settle();
  };
  const struct {
    const char* Name;
    bool On;
    std::function<void()> Switch;
  } rows[] = {
      {"the host switches the net on", true, [&] { EXPECT_TRUE(Panel->LiveUpdateNet(tvk::INet(LedNet), true)); }},
      {"the host switches the net off", false, [&] { EXPECT_TRUE(Panel->LiveUpdateNet(tvk::INet(LedNet), false)); }},
      {"a program's Enable All", true, [&] { Panel->MenuItem_EnableAll->Click(); }},
      {"a program's Disable All", false, [&] { Panel->MenuItem_DisableAll->Click(); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    Panel->LiveUpdateNet(tvk::INet(LedNet), row.On);
    clickCell(L"12", Panel->PinColumn_LiveUpdate);
    ASSERT_EQ(!row.On, Link(L"12").UpdateEnabled());
    ASSERT_EQ(tvk::tsEditing, list.State()) << "the switch's editor stays open";
    row.Switch();
    clickCell(L"40", Panel->PinColumn_PinName);
    EXPECT_NE(tvk::tsEditing, list.State());
    EXPECT_EQ(row.On, Link(L"12").UpdateEnabled());
    EXPECT_EQ(row.On ? L"True" : L"False", Panel->PinColumn_LiveUpdate->GetNodeText(Row(L"12")));
    // A change of the pin reaches the board exactly when it is switched on.
    const std::wstring before = Writes(*BoardLed);
    Sample({row.On ? 0L : 1L, 0, 0, 0, 0, 0, 0});
    ASSERT_EQ(S_OK, Tick());
    EXPECT_EQ(row.On ? before + L"|1" : before, Writes(*BoardLed));
    Panel->MenuItem_EnableAll->Click();
  }
}

// The host switches pin 12's net off from inside the cycle's first highlight
// write (the board's PCB net): the pin's objects keep the clear, the rest of
// the cycle writes nothing more of it; switched on, the next cycle writes it.
TEST_F(LiveCycle, ANetSwitchedOffInsideTheCycleIsNotWrittenAfterItsClear) {
  MakePanel();
  LiveUpdate(true);
  Sample({1, 0, 0, 0, 0, 0, 0});
  bool switched = false;
  const TPanelEnd panelEnd{*this};
  BoardLed->On(hd::PCBNet_SetLiveHighlightValue, [&](std::vector<VARIANT*>& args, VARIANT*) {
    BoardLed->Writes.push_back(std::to_wstring(args.empty() ? -1 : long(args[0]->lVal)));
    if (!switched) {
      switched = true;
      EXPECT_TRUE(Panel->LiveUpdateNet(tvk::INet(LedNet), false));
    }
    return S_OK;
  });
  ASSERT_EQ(S_OK, Tick());
  ASSERT_TRUE(switched);
  EXPECT_FALSE(Link(L"12").UpdateEnabled());
  EXPECT_EQ(L"2|0", Writes(*BoardLed));
  EXPECT_EQ((std::vector<std::wstring>{L""}), LedPin->Writes) << "cleared, and nothing after";
  EXPECT_EQ((std::vector<std::wstring>{L""}), LedWire->Writes) << "its wire as well";
  EXPECT_EQ(0, Model->OpenBatches());

  EXPECT_TRUE(Panel->LiveUpdateNet(tvk::INet(LedNet), true));
  ASSERT_EQ(S_OK, Tick());
  EXPECT_EQ((std::vector<std::wstring>{L"", L"1"}), LedPin->Writes);
}

// The host switches pin 12's net on from inside a cycle's write of pin 40
// (its messages run there): the next cycle writes pin 12, steady at 1.
TEST_F(LiveCycle, ANetSwitchedOnInsideTheCycleIsWrittenByTheNextCycle) {
  MakePanel();
  LiveUpdate(true);
  EXPECT_TRUE(Panel->LiveUpdateNet(tvk::INet(LedNet), false));
  Sample({1, 0, 0, 0, 0, 0, 0});
  bool switched = false;
  const TPanelEnd panelEnd{*this};
  ClkPin->Before(hd::SchObject_SetLiveHighlightValue, [&] {
    if (!std::exchange(switched, true)) {
      EXPECT_TRUE(Panel->LiveUpdateNet(tvk::INet(LedNet), true));
    }
  });
  ASSERT_EQ(S_OK, Tick());
  ASSERT_TRUE(switched);
  ASSERT_EQ(S_OK, Tick());
  EXPECT_EQ(L"1", LedPin->Writes.back()) << Writes(*LedPin);
  EXPECT_EQ(L"2", BoardLed->Writes.back()) << Writes(*BoardLed);
}

// The user unticks Live Update while the host runs its messages inside a
// cycle's write of pin 40: once the cycle ends no object shows a value, and
// ticked again, the first cycle writes every pin.
TEST_F(LiveCycle, LiveUpdateUntickedInsideTheCycleLeavesNothingShownAndTickedAgainWritesEveryPin) {
  MakePanel();
  ASSERT_TRUE(UserClicks(L"CheckBox_ScanPins"));
  bool unticked = false;
  const TPanelEnd panelEnd{*this};
  ClkPin->Before(hd::SchObject_SetLiveHighlightValue, [&] {
    if (!std::exchange(unticked, true)) LiveUpdate(false);
  });
  Sample({1, 1, 1, 1, 0, 1, 0});
  ASSERT_EQ(S_OK, Tick());
  ASSERT_TRUE(unticked);
  ASSERT_FALSE(Panel->CheckBox_ScanPins->Checked());
  for (hostsim::SimLiveObject* object : {LedPin, LedWire, ClkPin, BusWire, BitPins[0], BitPins[2]})
    EXPECT_TRUE(object->Writes.empty() || object->Writes.back().empty()) << Writes(*object);
  EXPECT_TRUE(BoardLed->Writes.empty() || BoardLed->Writes.back() == L"0") << Writes(*BoardLed);
  EXPECT_EQ(0, Model->OpenBatches());

  ASSERT_TRUE(UserClicks(L"CheckBox_ScanPins"));
  ASSERT_EQ(S_OK, Tick());
  EXPECT_EQ(L"1", LedWire->Writes.back()) << Writes(*LedWire);
  EXPECT_EQ(L"1", ClkPin->Writes.back()) << Writes(*ClkPin);
  EXPECT_EQ(L"0005", BusWire->Writes.back()) << Writes(*BusWire);
  EXPECT_EQ(L"2", BoardLed->Writes.back()) << Writes(*BoardLed);
}

// The host refreshes the controls from inside a highlight clear, by each road
// that switches pin 12 off: the rows the switch works through stay until the
// clear ends (pin 13's row keeps its last value meanwhile), then the refresh
// runs once, over the switch, and row and link agree.
TEST_F(LiveCycle, ControlsRefreshedInsideAHighlightClearAreRemadeAfterIt) {
  MakePanel();
  bool refreshed = false, keptInside = false;
  const TPanelEnd panelEnd{*this};
  LedPin->On(hd::SchObject_SetLiveHighlightValue, [&](std::vector<VARIANT*>& args, VARIANT*) {
    const bool clearing = !args.empty() && args[0] && args[0]->vt == VT_BSTR && SysStringLen(args[0]->bstrVal) == 0;
    if (clearing && !refreshed) {
      refreshed = true;
      Panel->SetState_Controls();
      keptInside = Link(L"13").LastValue == 1;
    }
    return S_OK;
  });
  const struct {
    const char* Road;
    std::function<void()> SwitchOff;
  } roads[] = {
      {"the pin's check",
       [&] {
         Panel->PinList->SetFocusedNode(Row(L"12"));
         Panel->PinColumn_LiveUpdateToggleClick(nullptr, L"False", tvk::cbsUnchecked);
       }},
      {"Disable Selected",
       [&] {
         Row(L"12")->SetSelected(true);
         Row(L"40")->SetSelected(true);
         Panel->MenuItem_DisableSelected->Click();
       }},
      {"the host's switch of its net", [&] { EXPECT_TRUE(Panel->LiveUpdateNet(tvk::INet(LedNet), false)); }},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.Road);
    Panel->MenuItem_EnableAll->Click();
    LiveUpdate(true);
    Sample({1, 1, 0, 0, 0, 0, 0});
    ASSERT_EQ(S_OK, Tick());
    ASSERT_EQ(1, Link(L"13").LastValue);
    refreshed = keptInside = false;
    road.SwitchOff();
    ASSERT_TRUE(refreshed);
    EXPECT_TRUE(keptInside) << "the rows were remade under the switch";
    EXPECT_EQ(-1, Link(L"13").LastValue) << "the refresh ran after the clear";
    // The refresh came last: it switches every shown pin on.
    EXPECT_TRUE(Link(L"12").UpdateEnabled());
    EXPECT_EQ(tvk::WideString(L"True"), Panel->PinColumn_LiveUpdate->GetNodeText(Row(L"12")));
    int rows = 0;
    for (int i = 0; i < Panel->PinList->Count(); ++i)
      rows += static_cast<tvk::TScanPinLink*>(Panel->PinList->GetItem(i)->Data()) == &Link(L"12");
    EXPECT_EQ(1, rows);
    EXPECT_EQ(0, Model->OpenBatches());
  }
}

// A pin placed on one bit of a bus through a net of its own (a single port on
// the FPGA sheet, a board pin): the bus's wires show the bus value, the bit's
// own net the pin's value.
TEST_F(LiveCycle, APinOnOneBitOfABusShowsTheBusValueOnTheBussWires) {
  const auto busWith = [&](hostsim::SimDesignItem& sheet, const std::wstring& name) -> std::pair<hostsim::SimDesignItem*, hostsim::SimLiveObject*> {
    hostsim::SimDesignItem& bus = Design->AddNet(sheet, name + L"[0..1]");
    Design->AddLine(bus, L"wire:" + name);
    Design->SetUniqueId(Design->AddPin(nullptr, L"", &bus, name), L"label:" + name);
    Model->AddSchObject(L"label:" + name);
    hostsim::SimDesignItem* bit1 = nullptr;
    for (long i = 0; i < 2; ++i) {
      hostsim::SimDesignItem& member = Design->AddNet(sheet, name + std::to_wstring(i));
      Design->AddMemberNet(bus, member, i);
      if (i == 1) bit1 = &member;
    }
    return {bit1, &Model->AddSchObject(L"wire:" + name)};
  };
  // Pin 13 by the FPGA sheet's port E1; pin 40 by the board sheet's U1 on B1.
  hostsim::SimDesignItem& fpgaSheet = *LedNet->Document;
  const auto [e1, eWire] = busWith(fpgaSheet, L"E");
  Design->SetUniqueId(Design->AddPin(nullptr, L"9", e1, L"E1"), L"sch:e1");
  hostsim::SimLiveObject& e1Pin = Model->AddSchObject(L"sch:e1");
  Design->AddParameter(Design->AddPort(fpgaSheet, L"E1", e1), L"FPGA_PINNUM", L"13");
  hostsim::SimDesignItem& boardSheet = *BoardProject->List(hd::Project_GetDocument).at(0);
  const auto [b1, bWire] = busWith(boardSheet, L"B");
  Design->SetUniqueId(Design->AddPin(boardSheet.List(hd::Document_GetComponent).at(0), L"40", b1, L"IO"), L"sch:u1-40");
  hostsim::SimLiveObject& b1Pin = Model->AddSchObject(L"sch:u1-40");
  MakePanel();
  ASSERT_EQ(L"E1", Link(L"13").NetName_FPGA);
  LiveUpdate(true);

  const struct {
    const char* Road;
    hostsim::SimLiveObject *Wire, *Pin;
  } roads[] = {{"the FPGA sheet's port", eWire, &e1Pin}, {"the board's pin", bWire, &b1Pin}};
  //         12 13 40 D0 D1 D2 D3
  for (const auto& [samples, bus, pin] : {std::tuple{std::vector<long>{0, 1, 1, 0, 0, 0, 0}, L"0002", L"1"},
                                          std::tuple{std::vector<long>{0, 0, 0, 0, 0, 0, 0}, L"0000", L"0"}}) {
    Sample(samples);
    ASSERT_EQ(S_OK, Tick());
    for (const auto& road : roads) {
      SCOPED_TRACE(road.Road);
      EXPECT_EQ(bus, road.Wire->Text) << Writes(*road.Wire);
      EXPECT_EQ(pin, road.Pin->Text);
    }
  }
}

// Bus ports of two bits starting at either end of the host's index range,
// counting up and down: every bit is named by its true index; a bit past the
// range a link holds is not followed.
TEST_F(LiveCycle, BusesAtTheEndsOfTheIndexRangeNameEveryBitAndFollowTheBitsInRange) {
  struct Case {
    long Index, Order;
    const wchar_t *Pins, *First, *Second;  // "first pin,second pin"; the bits' names
    bool SecondFollowed;
  };
  static constexpr long kMax = std::numeric_limits<int32_t>::max(), kMin = std::numeric_limits<int32_t>::min();
  const Case cases[] = {
      {kMax, 1, L"50,51", L"A(2147483647)", L"A(2147483648)", false},
      {kMax, 0, L"52,53", L"B(2147483647)", L"B(2147483646)", true},
      {kMin, 1, L"54,55", L"C(-2147483648)", L"C(-2147483647)", true},
      {kMin, 0, L"56,57", L"D(-2147483648)", L"D(-2147483649)", false},
  };
  hostsim::SimDesignItem& sheet = *LedNet->Document;
  for (const Case& c : cases) {
    const std::wstring pins = c.Pins, name(c.First, 1);
    for (const std::wstring& number : {pins.substr(0, 2), pins.substr(3, 2)}) {
      auto* pin = new tvk::TScanPin(Description.get());
      pin->SetPinName(L"IO_" + number);
      pin->SetPinNumber(number);
      pin->SetDirection(tvk::eElectricIO);
      pin->SetKind(tvk::eScanPinKind_Normal);
      Description->AddPin(pin);
    }
    hostsim::SimDesignItem& bus = Design->AddNet(sheet, name + L"[..]");
    for (long i = 0; i < 2; ++i) Design->AddMemberNet(bus, Design->AddNet(sheet, name + std::to_wstring(i)), i);
    Design->AddParameter(Design->AddPort(sheet, name, &bus, 2, c.Index, c.Order), L"FPGA_PINNUM", pins);
  }
  MakePanel();
  const auto busBits = [](const tvk::TScanPinLink& link) {
    std::vector<int64_t> bits;
    for (const auto& netLink : link.NetLinks)
      if (netLink->NetLinkKind == tvk::eNetLink_Bus) bits.push_back(netLink->BitIndex);
    return bits;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Index << " order " << c.Order);
    const std::wstring pins = c.Pins;
    const tvk::TScanPinLink &first = Link(pins.substr(0, 2).c_str()), &second = Link(pins.substr(3, 2).c_str());
    EXPECT_EQ(c.First, first.NetName_FPGA);
    EXPECT_EQ(c.Second, second.NetName_FPGA);
    EXPECT_EQ(std::vector<int64_t>{c.Index}, busBits(first));
    const int64_t next = int64_t(c.Index) + (c.Order == 1 ? 1 : -1);
    EXPECT_EQ(c.SecondFollowed ? std::vector<int64_t>{next} : std::vector<int64_t>{}, busBits(second));
  }
}

// The host asks for new links from inside the cycle's first highlight write,
// by each road there is: the cycle ends over the links it was working
// through, then the links are made again.
TEST_F(LiveCycle, LinksAskedForInsideTheCycleAreMadeAfterIt) {
  MakePanel();
  const tvk::WideString project = Panel->FPGAProjectPath, target = Panel->Target;
  const struct {
    const char* Road;
    std::function<void()> Relink;
    tvk::WideString ProjectAfter;
  } roads[] = {
      {"the project changed", [&] { Panel->SetProjectDetails(L"", L""); }, L""},
      {"Rebuild Links", [&] { Panel->RebuildLinks(true); }, project},
      {"reset and rebuild",
       [&] {
         Panel->ResetLinks();
         Panel->Rebuild();
       },
       project},
      {"Live Update ticked again with links pending",
       [&] {
         Panel->RebuildRequired = true;
         LiveUpdate(false);
         LiveUpdate(true);
       },
       project},
  };
  const std::function<void()>* relink = nullptr;
  tvk::TScanPinLink* before = nullptr;
  bool keptInside = false;
  const TPanelEnd panelEnd{*this};
  LedPin->On(hd::SchObject_SetLiveHighlightValue, [&](std::vector<VARIANT*>&, VARIANT*) {
    if (relink) {
      const std::function<void()>& now = *std::exchange(relink, nullptr);
      now();
      keptInside = Panel->FindScanPinLinkByDesignator(L"12") == before && !before->NetLinks.empty();
    }
    return S_OK;
  });
  for (const auto& road : roads) {
    SCOPED_TRACE(road.Road);
    Panel->SetProjectDetails(project, target);
    Panel->RebuildLinks(true);
    LiveUpdate(true);
    Sample({1, 0, 1, 1, 1, 1, 1});
    BusWire->Writes.clear();
    before = &Link(L"12");
    keptInside = false;
    relink = &road.Relink;
    ASSERT_EQ(S_OK, Tick());
    ASSERT_EQ(nullptr, relink) << "asked";
    EXPECT_TRUE(keptInside) << "the links went while the cycle worked through them";
    // The old links' values are cleared when they go: the values are the cycle's.
    EXPECT_EQ(4, std::count_if(BusWire->Writes.begin(), BusWire->Writes.end(),
                               [](const std::wstring& write) { return !write.empty(); }))
        << "the cycle wrote every bit it had to: " << Writes(*BusWire);
    EXPECT_EQ(0, Model->OpenBatches());
    EXPECT_FALSE(Panel->RebuildRequired) << "made again after the cycle";
    EXPECT_FALSE(Panel->IgnoreNotifications);
    EXPECT_EQ(road.ProjectAfter, Panel->FPGAProjectPath);
    EXPECT_FALSE(Link(L"12").NetLinks.empty()) << "linked again";
  }
}

// "Rebuild Links" clicked, and inside one of the rebuild's host calls (the
// host runs its messages there) the links are asked for again: by the user's
// click on "Rebuild Links" or on "Live Update", or by the host naming a new
// target. That happens while a port is linked (its pin has the port's net
// only) or while a board pin is. What was asked waits for the rebuild's end
// and runs once after it: no link the rebuild works through is freed under
// it, and every pin is linked once, to its own nets.
TEST_F(LiveCycle, LinksAskedForInsideARebuildAreMadeAfterIt) {
  const struct {
    const char* Road;
    int Asks;  // 0: a click on Rebuild Links, 1: a click on Live Update, 2: the host's new target
  } roads[] = {{"Rebuild Links", 0}, {"Live Update", 1}, {"the host's new target", 2}};
  const struct {
    const char* Where;
    bool BoardPin;
  } places[] = {{"linking a port", false}, {"linking a board pin", true}};
  bool armed = false;
  int asked = 0;
  int asks = 0;
  const auto askAgain = [&] {
    armed = false;
    ++asked;
    if (asks == 2)
      Panel->SetProjectDetails(kFpgaProject, L"Board2");
    else
      EXPECT_TRUE(UserClicks(asks == 0 ? L"Button_RebuildPCBLinks" : L"CheckBox_ScanPins"));
  };
  bool boardPin = false;
  LedNet->Before(hd::Net_GetObjectCount, [&] {
    if (armed && !boardPin && Panel->FindScanPinLinkByDesignator(L"12")->NetLinks.size() == 1) askAgain();
  });
  BoardNet->Before(hd::Net_GetPCBPinCount, [&] {
    if (armed && boardPin) askAgain();
  });
  const TPanelEnd panelEnd{*this};
  for (const auto& road : roads)
    for (const auto& place : places) {
      SCOPED_TRACE(std::string(road.Road) + ", " + place.Where);
      MakePanel();
      LiveUpdate(true);
      std::vector<std::size_t> linked;
      for (const auto& link : Panel->ScanPinLinks_UnSorted) linked.push_back(link->NetLinks.size());
      asks = road.Asks;
      boardPin = place.BoardPin;
      asked = 0;
      int touches = 0;
      {
        testsupport::THeapQuarantine quarantine;
        armed = true;
        EXPECT_TRUE(UserClicks(L"Button_RebuildPCBLinks"));
        hostsim::PumpMessages();
        touches = quarantine.Touches();
      }
      armed = false;
      EXPECT_EQ(1, asked);
      EXPECT_EQ(0, touches) << "touches of what the rebuild freed";
      std::vector<std::size_t> now;
      for (const auto& link : Panel->ScanPinLinks_UnSorted) now.push_back(link->NetLinks.size());
      EXPECT_EQ(linked, now) << "the nets linked to each pin";
      EXPECT_EQ(road.Asks == 2 ? L"Board2" : L"Board1", Panel->Target);
      EXPECT_FALSE(Panel->RebuildRequired);
      EXPECT_FALSE(Panel->IgnoreNotifications);
      EXPECT_TRUE(Panel->CheckBox_ScanPins->Checked());
      // Pin 12 low, the pins after it high: the board's net shows pin 12's value alone.
      BoardLed->Writes.clear();
      Sample({0, 0, 1, 1, 1, 1, 1});
      ASSERT_EQ(S_OK, Tick());
      EXPECT_EQ(L"1", Writes(*BoardLed));
      EXPECT_EQ(0, Model->OpenBatches());
      DestroyPanel();
    }
}

// Each host call of "Rebuild Links" failing once, with live update on: the
// box and the scan timer never part. The box is back on after the failure,
// unless the host refused that last switch itself (then the rebuild is done);
// once the host answers again, a rebuild links as a first one does.
TEST_F(LiveCycle, ARebuildWithAHostCallFailingKeepsTheBoxAndTheTimerTogether) {
  MakePanel();
  LiveUpdate(true);
  const auto links = [&] {
    std::vector<std::size_t> sizes;
    for (const auto& link : Panel->ScanPinLinks_UnSorted) sizes.push_back(link->NetLinks.size());
    return sizes;
  };
  const std::vector<std::size_t> linked = links();
  const std::uint64_t before = hostsim::HostCallCount();
  Panel->RebuildLinks(true);
  const std::uint64_t calls = hostsim::HostCallCount() - before;
  int failed = 0;
  for (std::uint64_t n = 1; n <= calls; ++n) {
    SCOPED_TRACE(n);
    {
      hostsim::HostCallFailure failure(n, hostsim::HostFault::Error);
      try {
        Panel->RebuildLinks(true);
      } catch (const tvk::Exception&) {
        ++failed;
      }
    }
    const bool on = Panel->CheckBox_ScanPins->Checked();
    ASSERT_EQ(on, ScanTimer().Enabled);
    if (!on) {
      EXPECT_FALSE(Panel->RebuildRequired);
      LiveUpdate(true);
    }
    EXPECT_FALSE(Panel->IgnoreNotifications);
    Panel->RebuildLinks(true);
    ASSERT_EQ(linked, links());
    ASSERT_TRUE(ScanTimer().Enabled);
  }
  EXPECT_GT(failed, 0);
}

// A rebuild stops live update and starts it again after: where the host fails
// the start, the box shows live update off, and the same rebuild asked again
// (the button or another board) starts it, the documents written again.
TEST_F(LiveCycle, LiveUpdateARebuildCouldNotStartAgainStartsWithTheRebuildAskedAgain) {
  MakePanel();
  const struct {
    const char* Road;
    std::function<void()> Rebuild;
  } roads[] = {{"Rebuild Links", [&] { Panel->Button_RebuildPCBLinksClick(nullptr); }},
               {"the board chosen", [&] { Panel->ComboBox_PCBComponentChange(nullptr); }}};
  for (const auto& road : roads) {
    SCOPED_TRACE(road.Road);
    LiveUpdate(true);
    const std::uint64_t before = hostsim::HostCallCount();
    road.Rebuild();
    const std::uint64_t calls = hostsim::HostCallCount() - before;
    int stopped = 0;
    for (std::uint64_t n = 1; n <= calls; ++n) {
      SCOPED_TRACE(testing::Message() << "host call " << n << " of " << calls << " failing");
      ASSERT_TRUE(Panel->CheckBox_ScanPins->Checked());
      const std::uint64_t refused = hostsim::HostCallCount() + n;
      {
        hostsim::HostCallFailure failure(n, hostsim::HostFault::Error);
        try {
          road.Rebuild();
        } catch (const tvk::Exception&) {
        }
      }
      const bool on = Panel->CheckBox_ScanPins->Checked();
      ASSERT_EQ(on, ScanTimer().Enabled);
      if (!on) ++stopped;
      road.Rebuild();
      ASSERT_TRUE(Panel->CheckBox_ScanPins->Checked()) << "live update left off";
      ASSERT_TRUE(ScanTimer().Enabled);
      EXPECT_EQ(1, SchematicLive(refused));
      EXPECT_EQ(1, BoardLive(refused));
      const long value = long(n % 2);
      Sample({value, 0, 0, 0, 0, 0, 0});
      ASSERT_EQ(S_OK, Tick());
      EXPECT_EQ(std::to_wstring(value), LedPin->Text);
    }
    EXPECT_GT(stopped, 0) << "no failure stopped live update";
  }
}

// The pins listed are the device's, whatever project the panel is linked to:
// a project change the host fails part way, at whichever call, leaves every
// pin of the device listed, the project band and top document naming the
// project the panel kept, and its boards listed as that project lists them
// (its own board first), each one the panel can link; the change asked again
// links them.
TEST_F(LiveCycle, AProjectChangeTheHostFailsLeavesTheDevicesPinsListed) {
  // A second board holds the device, for the other project's FPGA.
  hostsim::SimDesignItem& otherBoard = Design->AddProject(L"C:\\Design\\Other\\Other.PrjPcb", L"PCBPROJECT");
  Design->AddComponent(Design->AddDocument(otherBoard, L"C:\\Design\\Other\\Other.SchDoc", L"SCH", true), L"U7",
                       L"XC3S200", L"C:\\Design\\Other\\Other.PrjFpg");
  MakePanel();
  const auto boards = [&] {
    std::vector<std::wstring> listed;
    const tvk::TStrings& items = Panel->ComboBox_PCBComponent->Items();
    for (int i = 0; i < items.Count(); ++i) {
      listed.push_back(items.Get(i));
      if (!Panel->FPCBComponentInfoManager->GetPCBComponentInfoFromDescription(items.Get(i)))
        listed.back() += L" (not linkable)";
    }
    listed.push_back(L"chosen: " + Panel->ComboBox_PCBComponent->Text());
    return listed;
  };
  ASSERT_TRUE(UserClicks(L"CheckBox_ScanPins"));
  const wchar_t* const names[kLivePins] = {L"IO_L01P", L"IO_L01N", L"GCLK0", L"IO_L20", L"IO_L21", L"IO_L22", L"IO_L23"};
  const wchar_t* const numbers[kLivePins] = {L"12", L"13", L"40", L"20", L"21", L"22", L"23"};
  const auto listed = [&] {
    std::vector<std::wstring> rows;
    for (int i = 0; i < Panel->PinList->Count(); ++i)
      rows.push_back(Panel->PinColumn_PinName->GetNodeText(Panel->PinList->GetItem(i)));
    std::sort(rows.begin(), rows.end());
    return rows;
  };
  std::vector<std::wstring> device(std::begin(names), std::end(names));
  std::sort(device.begin(), device.end());
  ASSERT_EQ(device, listed());
  // The other project is none the host knows.
  for (const wchar_t* path : {L"", L"C:\\Design\\Other\\Other.PrjFpg"}) {
    const auto change = [&] { Panel->SetProjectDetails(path, *path ? L"Board1" : L""); };
    const auto back = [&] { Panel->SetProjectDetails(kFpgaProject, L"Board1"); };
    back();
    const std::wstring keptBand = Panel->Band_Project->Caption(), keptTop = Panel->Edit_TopDocumentFileName->Text();
    const std::vector<std::wstring> keptBoards = boards();
    ASSERT_NE(L"", keptTop);
    ASSERT_EQ(3u, keptBoards.size());
    const std::uint64_t before = hostsim::HostCallCount();
    change();
    const std::uint64_t calls = hostsim::HostCallCount() - before;
    const std::wstring changedBand = Panel->Band_Project->Caption(), changedTop = Panel->Edit_TopDocumentFileName->Text();
    const std::vector<std::wstring> changedBoards = boards();
    ASSERT_NE(keptBand, changedBand);
    const std::uint64_t information = FirstHostCallOf(hd::JTagDevice_GetDeviceInformation, [&] {
      back();
      change();
    });
    ASSERT_NE(0u, information) << "the rebuild asks for the device's pins";
    for (std::uint64_t n = 1; n <= calls; ++n) {
      SCOPED_TRACE(testing::Message() << (*path ? "another project" : "the project gone") << ", host call " << n << " of "
                                      << calls << " raising");
      back();
      {
        hostsim::HostCallFailure failure(n, hostsim::HostFault::Raise);
        try {
          change();
        } catch (const tvk::Exception&) {
        }
      }
      EXPECT_EQ(device, listed());
      const bool kept = Panel->FPGAProjectPath == kFpgaProject;
      EXPECT_EQ(kept ? keptBand : changedBand, Panel->Band_Project->Caption());
      EXPECT_EQ(kept ? keptTop : changedTop, Panel->Edit_TopDocumentFileName->Text());
      EXPECT_EQ(kept ? keptBoards : changedBoards, boards());
      for (int i = 0; i < kLivePins; ++i) {
        const tvk::TScanPinLink* link = Panel->FindScanPinLinkByDesignator(numbers[i]);
        EXPECT_TRUE(link && link->TreeNode) << "pin " << numbers[i] << " has a row";
      }
      change();
      EXPECT_EQ(device, listed());
      EXPECT_EQ(L"No Project Assigned", Panel->Band_Project->Caption());
      EXPECT_EQ(L"", Link(L"12").NetName_FPGA);
    }
  }
}

// With Live Update ticked, the host asks for new links with each host call
// of the asking failing once, by each road: the FPGA project named, or the
// links reset by a notification about it. Then the same asked again (the
// same details; Live Update ticked again) links the project, the board's
// live highlighting runs, and the next tick writes the documents.
TEST_F(LiveCycle, LinksAskedForWithAHostCallFailingAreMadeWhenAskedAgain) {
  MakePanel(false);
  Host.AddDocument(kFpgaProject).ReturnString(hd::ServerDocument_GetKind, L"FPGAPROJECT");
  ASSERT_TRUE(UserClicks(L"CheckBox_ScanPins"));
  const auto named = [&] { Panel->SetProjectDetails(kFpgaProject, L"Board1"); };
  const struct {
    const char* Road;
    std::function<void()> Before;  // the panel as it is before the road's call
    std::function<void()> Ask;
    std::function<void()> AskAgain;
    bool Resets;  // the call resets the links, and the links wait for a rebuild
  } roads[] = {
      {"the project named", [&] { Panel->SetProjectDetails(L"", L""); }, named, named, false},
      {"a notification resets the links", named,
       [&] {
         Panel->ReceiveNotification(tvk::INotification(
             hostsim::MakeNotification(L"quelby.zul.document", 7, kFpgaProject, L"FPGAPROJECT").Get()));
       },
       [&] {
         ASSERT_TRUE(UserClicks(L"CheckBox_ScanPins"));
         ASSERT_TRUE(UserClicks(L"CheckBox_ScanPins"));
       },
       true},
  };
  for (const auto& road : roads) {
    named();
    road.Before();
    const std::uint64_t before = hostsim::HostCallCount();
    road.Ask();
    const std::uint64_t calls = hostsim::HostCallCount() - before;
    ASSERT_TRUE(road.Resets ? Panel->RebuildRequired : Panel->FPGAProjectPath == kFpgaProject) << road.Road;
    int failed = 0;
    for (std::uint64_t n = 1; n <= calls; ++n) {
      SCOPED_TRACE(testing::Message() << road.Road << ", host call " << n << " of " << calls << " failing");
      named();
      road.Before();
      {
        hostsim::HostCallFailure failure(n, hostsim::HostFault::Error);
        try {
          road.Ask();
        } catch (const tvk::Exception&) {
          ++failed;
        }
      }
      ASSERT_TRUE(Panel->CheckBox_ScanPins->Checked());
      road.AskAgain();
      EXPECT_FALSE(Panel->RebuildRequired);
      EXPECT_EQ(L"To Project: Top.PrjFpg", Panel->Band_Project->Caption());
      ASSERT_EQ(L"LED0", Link(L"12").NetName_FPGA);
      ASSERT_EQ(2u, Link(L"12").NetLinks.size()) << "linked";
      EXPECT_EQ(1, BoardLive()) << "the board's live highlighting";
      LedPin->Writes.clear();
      BoardLed->Writes.clear();
      Sample({1, 0, 0, 0, 0, 0, 0});
      ASSERT_EQ(S_OK, Tick());
      EXPECT_EQ(L"1", Writes(*LedPin));
      EXPECT_EQ(L"2", Writes(*BoardLed));
    }
    EXPECT_GT(failed, 0) << road.Road;
  }
}

// ---- The list as the user arranges it

class ArrangedList : public LiveCycle {
protected:
  tvk::TdxTreeList& List() const { return *Panel->PinList; }
  RECT HeaderOf(const tvk::TdxTreeListColumn* column) const {
    tvk::TdxGridDrawInfo info;
    List().CalcDrawInfo(info);
    for (const tvk::TdxGridHeaderDrawInfo& header : info.HeadersInfo)
      if (header.AbsoluteIndex == column->Index()) return header.HeaderRect;
    ADD_FAILURE() << "the header does not show";
    return {};
  }
  RECT CaptionOf(const tvk::TdxTreeListBand* band) const {
    tvk::TdxGridDrawInfo info;
    List().CalcDrawInfo(info);
    const int shown = List().Bands().GetVisibleIndex(band->Index());
    for (const tvk::TdxGridBandDrawInfo& caption : info.BandsInfo)
      if (caption.Index == shown) return caption.BandRect;
    ADD_FAILURE() << "the band does not show";
    return {};
  }
  // Where the user presses Part (client coordinates of the list).
  POINT PressAt(const RECT& part) const {
    POINT at{};
    EXPECT_TRUE(hostsim::input::PointOver(List().Handle(), part, at)) << "the part does not show on the screen";
    return at;
  }
  // The user's drag from the middle of From onto the left edge of Onto.
  void Drag(const RECT& from, const RECT& onto) {
    const POINT start = PressAt(from);
    const POINT end = List().ClientToScreen(POINT{onto.left + 4, (onto.top + onto.bottom) / 2});
    testsupport::MoveMouseTo(start);
    testsupport::WaitOutDoubleClick();
    testsupport::MouseDown();
    testsupport::MoveMouseTo(POINT{start.x + 10, start.y});
    testsupport::MoveMouseTo(POINT{(start.x + end.x) / 2, end.y});
    testsupport::MoveMouseTo(end);
    testsupport::MouseUp();
    testsupport::Settle();
  }
  void Click(const RECT& part) {
    testsupport::MoveMouseTo(PressAt(part));
    testsupport::WaitOutDoubleClick();
    testsupport::Click();
    testsupport::Settle();
  }
  // The user's click on a row's cell of Column.
  void ClickCell(const wchar_t* number, const tvk::TdxTreeListColumn* column) {
    Click(List().CellRect(Row(number), List().GetFocusedVisibleIndex(column->Index())));
    if (List().State() == tvk::tsEditing) List().CloseEditor();
  }
  // The user's right click on a row and the menu item of Letter.
  void ChooseFromMenu(WORD letter, const wchar_t* number) {
    testsupport::TMenuKey key(letter);
    testsupport::MoveMouseTo(
        PressAt(List().CellRect(Row(number), List().GetFocusedVisibleIndex(Panel->PinColumn_PinName->Index()))));
    testsupport::WaitOutDoubleClick();
    testsupport::Click(testsupport::TInputButton::Right);
    testsupport::Settle();
    EXPECT_TRUE(key.Pressed());
    hostsim::PumpMessages();
  }
  // The pin numbers of the rows, in row order.
  std::vector<std::wstring> Order() const {
    std::vector<std::wstring> numbers;
    for (int i = 0; i < List().Count(); ++i) numbers.push_back(Panel->PinColumn_Number->GetNodeText(List().GetItem(i)));
    return numbers;
  }
  testsupport::TUserHand Hand;
};

// Whatever the user moved, each column keeps its own texts, its switch and
// its value, and each band its caption: after every drag a tick, a click on a
// check cell and a rebuild land in the columns and bands they belong to.
TEST_F(ArrangedList, MovedColumnsAndBandsKeepTheirTextsSwitchesValuesAndCaptions) {
  MakePanel();
  LiveUpdate(true);
  tvk::THardDevicePinsPanel& p = *Panel;
  const std::vector<tvk::TdxTreeListColumn*> columns = {
      p.PinColumn_PinName, p.PinColumn_IO,     p.PinColumn_Kind,       p.PinColumn_LiveUpdate,
      p.PinColumn_Number,  p.PinColumn_PortName, p.PinColumn_PortDirection};
  const std::vector<tvk::TdxTreeListBand*> bands = {p.Band_Device, p.Band_LinkedBy, p.Band_Project};
  std::vector<std::wstring> texts, captions;
  for (const tvk::TdxTreeListColumn* column : columns) texts.push_back(column->GetNodeText(Row(L"12")));
  for (const tvk::TdxTreeListBand* band : bands) captions.push_back(band->Caption());
  ASSERT_EQ(L"LED0", texts[5]);
  ASSERT_EQ(L"To Project: Top.PrjFpg", captions[2]);

  const struct {
    const char* Move;
    std::function<void()> Drag;
    std::function<bool()> Moved;
  } moves[] = {
      {"Enable Live Update to the front of its band",
       [&] { Drag(HeaderOf(p.PinColumn_LiveUpdate), HeaderOf(p.PinColumn_PinName)); },
       [&] { return p.PinColumn_LiveUpdate->ColIndex() == 0; }},
      {"Pin Number before Pin Name",
       [&] { Drag(HeaderOf(p.PinColumn_Number), HeaderOf(p.PinColumn_PinName)); },
       [&] { return p.PinColumn_Number->BandIndex() == p.Band_Device->Index() && p.PinColumn_Number->ColIndex() < p.PinColumn_PinName->ColIndex(); }},
      {"the project's band to the front", [&] { Drag(CaptionOf(p.Band_Project), CaptionOf(p.Band_Device)); },
       [&] { return p.Band_Project->Index() == 0; }},
      {"the links' band to the front", [&] { Drag(CaptionOf(p.Band_LinkedBy), CaptionOf(p.Band_Project)); },
       [&] { return p.Band_LinkedBy->Index() == 0; }},
      {"Port Name before the live update switch",
       [&] { Drag(HeaderOf(p.PinColumn_PortName), HeaderOf(p.PinColumn_LiveUpdate)); },
       [&] { return p.PinColumn_PortName->BandIndex() == p.PinColumn_LiveUpdate->BandIndex(); }},
  };
  long value = 1;
  for (const auto& move : moves) {
    SCOPED_TRACE(move.Move);
    move.Drag();
    ASSERT_TRUE(move.Moved()) << "the drag moved nothing";

    // A tick: the value column shows pin 12's value.
    value = value == 1 ? 2 : 1;
    Sample({value, 0, 0, 0, 0, 0, 0});
    ASSERT_EQ(S_OK, Tick());
    EXPECT_EQ(std::to_wstring(value), p.PinColumn_Value->GetNodeText(Row(L"12")));
    EXPECT_EQ(L"0", p.PinColumn_Value->GetNodeText(Row(L"13")));

    // A click on pin 13's check cell: the switch column shows it off.
    ClickCell(L"13", p.PinColumn_LiveUpdate);
    EXPECT_FALSE(Link(L"13").UpdateEnabled());
    EXPECT_EQ(L"False", p.PinColumn_LiveUpdate->GetNodeText(Row(L"13")));
    EXPECT_EQ(L"True", p.PinColumn_LiveUpdate->GetNodeText(Row(L"12")));

    // A rebuild: each column's own text, each band's own caption.
    ASSERT_TRUE(UserClicks(L"Button_RebuildPCBLinks"));
    for (std::size_t i = 0; i < columns.size(); ++i)
      EXPECT_EQ(texts[i], columns[i]->GetNodeText(Row(L"12"))) << columns[i]->Caption();
    for (std::size_t i = 0; i < bands.size(); ++i) EXPECT_EQ(captions[i], bands[i]->Caption());
  }
}

// A click on a row and Shift+Down select both rows: the menu's "Disable
// Selected" switches both.
TEST_F(ArrangedList, AClickedRowStaysSelectedAsShiftArrowsExtendFromIt) {
  MakePanel();
  ClickCell(L"12", Panel->PinColumn_PinName);
  ASSERT_TRUE(Row(L"12")->Selected());
  ASSERT_TRUE(testsupport::TakeKeyboard(List().Handle()));
  testsupport::PressKey(VK_DOWN, {VK_SHIFT});
  testsupport::Settle();
  EXPECT_TRUE(Row(L"12")->Selected());
  EXPECT_TRUE(Row(L"13")->Selected());
  EXPECT_EQ(2, List().SelectedCount());
  ChooseFromMenu('D', L"13");
  EXPECT_FALSE(Link(L"12").UpdateEnabled());
  EXPECT_FALSE(Link(L"13").UpdateEnabled());
  EXPECT_TRUE(Link(L"40").UpdateEnabled());
}

// The sort mark a header click set orders the rows a rebuild makes.
TEST_F(ArrangedList, ARebuildKeepsTheRowsInTheOrderOfTheSortMark) {
  MakePanel();
  Click(HeaderOf(Panel->PinColumn_Number));
  ASSERT_NE(tvk::csNone, Panel->PinColumn_Number->Sorted());
  const std::vector<std::wstring> sorted =
      Panel->PinColumn_Number->Sorted() == tvk::csUp
          ? std::vector<std::wstring>{L"12", L"13", L"20", L"21", L"22", L"23", L"40"}
          : std::vector<std::wstring>{L"40", L"23", L"22", L"21", L"20", L"13", L"12"};
  ASSERT_EQ(sorted, Order());
  for (const char* road : {"Rebuild Links", "Hide Unassigned I/O Pins"}) {
    SCOPED_TRACE(road);
    ASSERT_TRUE(UserClicks(std::string(road) == "Rebuild Links" ? L"Button_RebuildPCBLinks" : L"CheckBox_HideUnassignedPins"));
    EXPECT_NE(tvk::csNone, Panel->PinColumn_Number->Sorted());
    std::vector<std::wstring> expected = sorted;
    if (Panel->CheckBox_HideUnassignedPins->Checked()) std::erase(expected, L"13");
    EXPECT_EQ(expected, Order());
  }
}

// ---- Live values cleared wherever they were written

// Whichever way a pin's live update stops, every object a cycle wrote for it
// shows nothing: the net's pins, its wire, the bus's wire, the board's net.
using ClearedValues = ArrangedList;

TEST_F(ClearedValues, EveryObjectACycleWroteIsClearedWhicheverWayTheUpdateStops) {
  const struct {
    const char* Road;
    std::function<void()> Stop;
  } roads[] = {
      {"the pins switched off", [&] { ChooseFromMenu('B', L"12"); }},
      {"Live Update unticked", [&] { ASSERT_TRUE(UserClicks(L"CheckBox_ScanPins")); }},
      {"the panel closed", [&] { DestroyPanel(); }},
      {"the panel hidden", [&] { Panel->SetHidden(); }},
      {"the project gone", [&] { Panel->SetProjectDetails(L"", L""); }},
      {"another project", [&] { Panel->SetProjectDetails(L"C:\\Design\\Other\\Other.PrjFpg", L"Board1"); }},
      {"the links reset", [&] { Panel->ResetLinks(); }},
      {"the links rebuilt", [&] { ASSERT_TRUE(UserClicks(L"Button_RebuildPCBLinks")); }},
  };
  const std::pair<const char*, hostsim::SimLiveObject*> sheet[] = {
      {"LED0's pin", LedPin}, {"LED0's wire", LedWire}, {"CLK's pin", ClkPin}, {"the bus's wire", BusWire}};
  for (const auto& road : roads) {
    SCOPED_TRACE(road.Road);
    DestroyPanel();
    MakePanel();
    ASSERT_TRUE(UserClicks(L"CheckBox_ScanPins"));
    Sample({1, 1, 1, 1, 0, 1, 0});
    ASSERT_EQ(S_OK, Tick());
    ASSERT_EQ(L"0005", BusWire->Writes.back());
    road.Stop();
    for (const auto& [name, object] : sheet) {
      ASSERT_FALSE(object->Writes.empty()) << name;
      EXPECT_EQ(L"", object->Writes.back()) << name << ": " << Writes(*object);
    }
    for (int i = 0; i < 4; ++i) EXPECT_EQ(L"", BitPins[i]->Writes.back()) << "bit " << i;
    EXPECT_EQ(L"0", BoardLed->Writes.back()) << Writes(*BoardLed);
    EXPECT_EQ(0, Model->OpenBatches());
  }
}

// The host hides the panel inside a cycle's write (its messages run there):
// the cycle's later writes are cleared too once it ends, and the first cycle
// after the panel is shown again writes every pin.
TEST_F(ClearedValues, APanelTheHostHidesInsideACycleLeavesNothingWritten) {
  MakePanel();
  ASSERT_TRUE(UserClicks(L"CheckBox_ScanPins"));
  bool hidden = false;
  const TPanelEnd panelEnd{*this};
  LedPin->On(hd::SchObject_SetLiveHighlightValue, [&](std::vector<VARIANT*>&, VARIANT*) {
    if (!hidden) {
      hidden = true;
      Panel->SetHidden();
    }
    return S_OK;
  });
  Sample({1, 1, 1, 1, 0, 1, 0});
  ASSERT_EQ(S_OK, Tick());
  ASSERT_TRUE(hidden);
  for (hostsim::SimLiveObject* object : {LedWire, ClkPin, BusWire, BitPins[0], BitPins[2]})
    EXPECT_EQ(L"", object->Writes.back()) << Writes(*object);
  EXPECT_EQ(L"0", BoardLed->Writes.back()) << Writes(*BoardLed);
  EXPECT_EQ(0, Model->OpenBatches());

  Panel->SetVisible();
  ASSERT_EQ(S_OK, Tick());
  EXPECT_EQ(L"1", LedWire->Writes.back());
  EXPECT_EQ(L"0005", BusWire->Writes.back());
  EXPECT_EQ(L"2", BoardLed->Writes.back());
}

// A host that fails the clearing of what the links wrote: the reset fails
// before any link goes, and asked again it clears and resets.
TEST_F(LiveCycle, LinksWhoseClearingTheHostFailsStayUntilTheResetIsAskedAgain) {
  MakePanel();
  LiveUpdate(true);
  Sample({1, 0, 0, 0, 0, 0, 0});
  ASSERT_EQ(S_OK, Tick());
  ASSERT_EQ(L"1", Writes(*LedWire));
  LedWire->FailWith(hd::SchObject_SetLiveHighlightValue, hostsim::Fault{});
  EXPECT_ANY_THROW(Panel->ResetLinks());
  LedWire->Heal(hd::SchObject_SetLiveHighlightValue);
  EXPECT_FALSE(Panel->RebuildRequired);
  EXPECT_FALSE(Link(L"12").NetLinks.empty()) << "the links that know what was written stay";
  EXPECT_EQ(0, Model->OpenBatches());
  Panel->ResetLinks();
  EXPECT_TRUE(Panel->RebuildRequired);
  EXPECT_EQ(L"1|", Writes(*LedWire));
  EXPECT_EQ(L"", LedPin->Writes.back());
}

// A clearing the host cut short after some objects were cleared: the next
// cycle writes those objects again, though the pins kept their values.
TEST_F(LiveCycle, ObjectsClearedByAResetTheHostCutShortAreWrittenAgainByTheNextCycle) {
  MakePanel();
  LiveUpdate(true);
  Sample({0, 0, 1, 0, 0, 0, 0});
  ASSERT_EQ(S_OK, Tick());
  ASSERT_EQ(L"1", Writes(*BoardLed));
  ASSERT_EQ(L"1", Writes(*ClkPin));
  // Pin 12's objects are cleared first; CLK's pin refuses its clear.
  ClkPin->FailWith(hd::SchObject_SetLiveHighlightValue, hostsim::Fault{});
  EXPECT_ANY_THROW(Panel->ResetLinks());
  ClkPin->Heal(hd::SchObject_SetLiveHighlightValue);
  ASSERT_EQ(L"0", BoardLed->Writes.back());
  ASSERT_EQ(L"", LedPin->Writes.back());
  ASSERT_EQ(S_OK, Tick());
  EXPECT_EQ(L"1", BoardLed->Writes.back()) << Writes(*BoardLed);
  EXPECT_EQ(L"0", LedPin->Writes.back()) << Writes(*LedPin);
  EXPECT_EQ(L"0", LedWire->Writes.back()) << Writes(*LedWire);
  EXPECT_EQ(0, Model->OpenBatches());
}

// A clearing of every pin that the host cuts short at a bus bit's object,
// after an earlier bit cleared the bus's wire: the road fails and leaves
// live update on, and the next cycle shows every bit on the wire again, also
// those whose pins kept their values and whose own clearing never ran.
TEST_F(ClearedValues, AClearingTheHostCutShortLeavesEveryBusBitShownAfterTheNextCycle) {
  const struct {
    const char* Road;
    std::function<void()> Stop;
  } roads[] = {
      {"Live Update unticked", [&] { UserClicks(L"CheckBox_ScanPins"); }},
      {"Rebuild Links", [&] { UserClicks(L"Button_RebuildPCBLinks"); }},
      {"the links reset", [&] { EXPECT_ANY_THROW(Panel->ResetLinks()); }},
      {"the panel hidden", [&] { Panel->SetHidden(); }},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.Road);
    DestroyPanel();
    MakePanel();
    ASSERT_TRUE(UserClicks(L"CheckBox_ScanPins"));
    Sample({1, 1, 1, 1, 0, 1, 0});
    ASSERT_EQ(S_OK, Tick());
    ASSERT_EQ(L"0005", BusWire->Writes.back());
    BitPins[1]->FailWith(hd::SchObject_SetLiveHighlightValue, hostsim::Fault{});
    {
      testsupport::RecordedDialogs dialogs;
      road.Stop();
    }
    BitPins[1]->Heal(hd::SchObject_SetLiveHighlightValue);
    ASSERT_TRUE(Panel->CheckBox_ScanPins->Checked());
    ASSERT_TRUE(Panel->Visible());
    ASSERT_EQ(L"", BusWire->Writes.back()) << "the first bit's clearing ran";
    ASSERT_EQ(S_OK, Tick());
    EXPECT_EQ(L"0005", BusWire->Writes.back()) << Writes(*BusWire);
    EXPECT_EQ(0, Model->OpenBatches());
  }
}

// A bus bit switched off clears the bus's wire; the bits still updated show
// their value there again at the next cycle.
TEST_F(ClearedValues, ABusBitSwitchedOffLeavesTheOtherBitsShownAfterTheNextCycle) {
  MakePanel();
  LiveUpdate(true);
  Sample({0, 0, 0, 1, 0, 1, 0});
  ASSERT_EQ(S_OK, Tick());
  ASSERT_EQ(L"0005", BusWire->Writes.back());
  ClickCell(L"20", Panel->PinColumn_LiveUpdate);
  ASSERT_FALSE(Link(L"20").UpdateEnabled());
  EXPECT_EQ(L"", BusWire->Writes.back());
  EXPECT_EQ(L"", BitPins[0]->Writes.back());
  ASSERT_EQ(S_OK, Tick());
  EXPECT_EQ(L"0004", BusWire->Writes.back()) << Writes(*BusWire);
  EXPECT_EQ(L"", BitPins[0]->Writes.back()) << "the bit switched off stays cleared";
}

// A switch-off whose clearing the host fails leaves every pin of the action
// as it was: shown on, updated, its objects written again at the next cycle.
// Asked again once the host answers, the same action switches them off and
// clears what they wrote.
TEST_F(ClearedValues, ASwitchOffTheHostFailsLeavesItsPinsOnAndAskedAgainSwitchesThemOff) {
  const std::vector<const wchar_t*> all = {L"12", L"13", L"40", L"20", L"21", L"22", L"23"};
  int raised = 0;
  const struct {
    const char* Road;
    std::function<void()> SwitchOff;
    std::vector<const wchar_t*> Pins;
    hostsim::SimLiveObject* Refuses;  // refuses its clearing; the pins before it in the list are cleared by then
  } roads[] = {
      {"a click on CLK's check cell", [&] { ClickCell(L"40", Panel->PinColumn_LiveUpdate); }, {L"40"}, ClkPin},
      {"Disable Selected over 12, 13 and CLK",
       [&] {
         ClickCell(L"12", Panel->PinColumn_PinName);
         ASSERT_TRUE(testsupport::TakeKeyboard(List().Handle()));
         testsupport::PressKey(VK_DOWN, {VK_SHIFT});
         testsupport::PressKey(VK_DOWN, {VK_SHIFT});
         testsupport::Settle();
         ChooseFromMenu('D', L"40");
       },
       {L"12", L"13", L"40"}, ClkPin},
      {"Disable All", [&] { ChooseFromMenu('B', L"12"); }, all, ClkPin},
      {"the host switches LED0's net off",
       [&] {
         try {
           EXPECT_TRUE(Panel->LiveUpdateNet(tvk::INet(LedNet), false));
         } catch (const tvk::Exception&) {
           ++raised;
         }
       },
       {L"12"}, LedWire},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.Road);
    DestroyPanel();
    MakePanel();
    ASSERT_TRUE(UserClicks(L"CheckBox_ScanPins"));
    Sample({1, 0, 1, 1, 0, 1, 0});
    ASSERT_EQ(S_OK, Tick());
    ASSERT_EQ(L"1", ClkPin->Writes.back());
    {
      testsupport::TApplicationErrors errors;
      testsupport::RecordedDialogs dialogs;
      raised = 0;
      road.Refuses->FailWith(hd::SchObject_SetLiveHighlightValue, hostsim::Fault{});
      road.SwitchOff();
      road.Refuses->Heal(hd::SchObject_SetLiveHighlightValue);
      EXPECT_FALSE(errors.Messages.empty() && dialogs.All().empty() && raised == 0) << "the failure did not show";
    }
    for (const wchar_t* pin : road.Pins) {
      EXPECT_TRUE(Link(pin).UpdateEnabled()) << "pin " << pin;
      EXPECT_EQ(L"True", Panel->PinColumn_LiveUpdate->GetNodeText(Row(pin))) << "pin " << pin;
    }
    ASSERT_EQ(S_OK, Tick());
    EXPECT_EQ(L"1", ClkPin->Writes.back()) << Writes(*ClkPin);
    EXPECT_EQ(L"1", LedPin->Writes.back()) << Writes(*LedPin);
    EXPECT_EQ(L"1", LedWire->Writes.back()) << Writes(*LedWire);
    EXPECT_EQ(L"2", BoardLed->Writes.back()) << Writes(*BoardLed);
    EXPECT_EQ(L"0005", BusWire->Writes.back()) << Writes(*BusWire);

    raised = 0;
    road.SwitchOff();
    EXPECT_EQ(0, raised);
    for (const wchar_t* pin : road.Pins) {
      EXPECT_FALSE(Link(pin).UpdateEnabled()) << "pin " << pin;
      EXPECT_EQ(L"False", Panel->PinColumn_LiveUpdate->GetNodeText(Row(pin))) << "pin " << pin;
    }
    EXPECT_EQ(L"", road.Refuses->Writes.back()) << Writes(*road.Refuses);
    ASSERT_EQ(S_OK, Tick());
    EXPECT_EQ(L"", road.Refuses->Writes.back()) << Writes(*road.Refuses);
    EXPECT_EQ(0, Model->OpenBatches());
  }
}

// A rebuild the host cuts short while it switches off a pin it hides (pin 12,
// without a port once the project is gone, still on the board's net): the
// list shows no row of it, and an Update writes nothing of it either.
TEST_F(ClearedValues, APinWithoutARowIsNotWrittenAfterARebuildTheHostCutShort) {
  MakePanel();
  ASSERT_TRUE(UserClicks(L"CheckBox_HideUnassignedPins"));
  ASSERT_TRUE(Panel->CheckBox_HideUnassignedPins->Checked());
  Sample({1, 0, 0, 0, 0, 0, 0});
  BoardLed->FailWith(hd::PCBNet_SetLiveHighlightValue, hostsim::Fault{});
  EXPECT_ANY_THROW(Panel->SetProjectDetails(L"", L"Board1"));
  BoardLed->Heal(hd::PCBNet_SetLiveHighlightValue);
  ASSERT_FALSE(Link(L"12").NetLinks.empty()) << "pin 12 is still linked to the board's net";
  ASSERT_EQ(nullptr, Row(L"12"));
  ASSERT_TRUE(UserClicks(L"Button_Update"));
  EXPECT_TRUE(BoardLed->Writes.empty()) << Writes(*BoardLed);
  EXPECT_EQ(0, Model->OpenBatches());
}

// The panel goes while the host refuses to clear LED0's wire: the error is
// reported, the clearing is owed, and made once the host answers (here by
// the next panel's making), before anything new is written.
TEST_F(ClearedValues, AClearingTheHostRefusesAsThePanelGoesIsMadeOnceItAnswers) {
  MakePanel();
  ASSERT_TRUE(UserClicks(L"CheckBox_ScanPins"));
  Sample({1, 0, 1, 1, 0, 1, 0});
  ASSERT_EQ(S_OK, Tick());
  ASSERT_EQ(L"1", LedWire->Writes.back());
  {
    testsupport::TApplicationErrors errors;
    LedWire->FailWith(hd::SchObject_SetLiveHighlightValue, hostsim::Fault{});
    DestroyPanel();
    LedWire->Heal(hd::SchObject_SetLiveHighlightValue);
    EXPECT_FALSE(errors.Messages.empty()) << "the failure did not show";
  }
  ASSERT_EQ(nullptr, Panel);
  EXPECT_EQ(L"", LedPin->Writes.back()) << Writes(*LedPin);
  MakePanel();
  EXPECT_EQ(L"", LedWire->Writes.back()) << Writes(*LedWire);
  EXPECT_EQ(L"", ClkPin->Writes.back()) << Writes(*ClkPin);
  EXPECT_EQ(0, Model->OpenBatches());
}

// ---- Notifications

class Notifications : public LiveCycle {
protected:
  void Deliver(const hostsim::SimRef<hostsim::FakeHostObject>& notification) {
    Panel->ReceiveNotification(tvk::INotification(notification.Get()));
  }
  static hostsim::SimRef<hostsim::FakeHostObject> Framework(long code) {
    return hostsim::MakeNotification(L"QUELBY.ZUL.TOVIK", code);
  }
  // A generic device's description reloaded: one pin, 99 unless named.
  static void OnePinDescription(tvk::TBSDLEntity& entity, const wchar_t* number = L"99") {
    entity.Name = L"Reloaded";
    entity.FProcessedBoundaryInfo = true;
    auto* pin = new tvk::TScanPin(&entity);
    pin->SetPinName(L"ONLY");
    pin->SetPinNumber(number);
    entity.AddPin(pin);
  }
};

TEST_F(Notifications, TheFrameworksRebuildIsHandledOncePerNotification) {
  MakePanel();
  auto notification = Framework(3);
  Panel->ResetLinks();
  Deliver(notification);
  EXPECT_FALSE(Panel->RebuildRequired);
  EXPECT_FALSE(Panel->IgnoreNotifications);
  Panel->ResetLinks();
  Deliver(notification);  // the same object again
  EXPECT_TRUE(Panel->RebuildRequired);
  EXPECT_EQ(1, notification->CallCount(hd::Notification_GetCode));

  // The host lets its notification go: the panel still holds it, so a new one is new.
  const IDispatch* first = notification.Get();
  notification = {};
  auto next = Framework(3);
  ASSERT_NE(first, static_cast<IDispatch*>(next.Get()));
  Deliver(next);
  EXPECT_FALSE(Panel->RebuildRequired);

  // Unknown kinds and codes, and notifications while the panel rebuilds, do nothing.
  Panel->ResetLinks();
  Deliver(hostsim::MakeNotification(L"quelby.zul.other", 3));
  Deliver(Framework(5));
  Panel->IgnoreNotifications = true;
  Deliver(Framework(3));
  Panel->IgnoreNotifications = false;
  EXPECT_TRUE(Panel->RebuildRequired);
}

// A framework notification whose handling meets a host call failing once (its
// code, a call of the rebuild) was not handled: the host's same notification,
// given again once its calls work, rebuilds the links, and the next tick of
// Live Update writes the documents, as on a panel that never saw it.
TEST_F(Notifications, ARebuildNotificationWhoseHandlingFailedIsHandledWhenGivenAgain) {
  MakePanel();
  LiveUpdate(true);
  Panel->ResetLinks();
  std::uint64_t handlingCalls = 0;
  const std::uint64_t codeCall = FirstHostCallOf(hd::Notification_GetCode, [&] {
    const std::uint64_t before = hostsim::HostCallCount();
    Deliver(Framework(3));
    handlingCalls = hostsim::HostCallCount() - before;
  });
  ASSERT_FALSE(Panel->RebuildRequired);
  ASSERT_LT(codeCall + 1, handlingCalls);
  const struct {
    const char* Failing;
    std::uint64_t Call;  // of the handling, from 1
  } rows[] = {{"the notification's code", codeCall},
              {"the rebuild's first call", codeCall + 1},
              {"the rebuild's last call", handlingCalls}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Failing);
    Panel->ResetLinks();
    ASSERT_TRUE(Link(L"12").NetLinks.empty());
    auto notification = Framework(3);
    {
      const hostsim::HostCallFailure failure(row.Call, hostsim::HostFault::Raise);
      EXPECT_ANY_THROW(Deliver(notification));
    }
    EXPECT_FALSE(Panel->IgnoreNotifications);
    Deliver(notification);  // the same object, the host healed
    EXPECT_FALSE(Panel->RebuildRequired);
    ASSERT_FALSE(Link(L"12").NetLinks.empty()) << "linked again";
    Sample({row.Call % 2 == 0 ? 1L : 0L, 0, 0, 0, 0, 0, 0});
    const int samplings = JTag->Samplings();
    ASSERT_EQ(S_OK, Tick());
    EXPECT_EQ(samplings + 1, JTag->Samplings());
    EXPECT_EQ(row.Call % 2 == 0 ? L"1" : L"0", Writes(*LedPin).substr(Writes(*LedPin).size() - 1));
    Panel->ResetLinks();
    Deliver(notification);  // handled now: the same object again is not
    EXPECT_TRUE(Panel->RebuildRequired);
  }
}

TEST_F(Notifications, AGenericDevicesDescriptionIsFetchedAgainAndTheViewsMadeAnew) {
  Device->ReturnString(hd::TovikDevice_GetFamilyName, L"Generic");
  Description->TAP_TDI = Description->Pins.at(0).get();
  Description->TAP_TRST = Description->Pins.at(1).get();
  MakePanel();
  ASSERT_FALSE(Panel->Edit_Pin_TDI->Text().empty());
  // Not generic at first: code 6 changes nothing.
  Device->ReturnString(hd::TovikDevice_GetFamilyName, L"Spartan3");
  Deliver(Framework(6));
  EXPECT_EQ(0u, JTag->CallCount(hd::JTagDevice_ResetBSDLEntity));

  Device->ReturnString(hd::TovikDevice_GetFamilyName, L"generic");
  tvk::TBSDLEntity other;
  OnePinDescription(other);
  JTag->SetEntityAfterReset(other.GetImpl());
  const std::size_t views = Sch->Views().size();
  Deliver(Framework(6));
  EXPECT_EQ(1u, JTag->CallCount(hd::JTagDevice_ResetBSDLEntity));
  EXPECT_EQ(static_cast<IDispatch*>(other.GetImpl()), Panel->BSDLEntity.ToPointer());
  ASSERT_EQ(1, Panel->PinList->Count());
  EXPECT_EQ(L"99", Panel->PinColumn_Number->GetNodeText(Panel->PinList->GetItem(0)));
  EXPECT_EQ(views + 3, Sch->Views().size()) << "new pictures";
  EXPECT_FALSE(Panel->RebuildRequired);
  // The details are the new description's: it names no TAP pin.
  EXPECT_EQ(L"Reloaded", Panel->Edit_EntityName->Text());
  for (tvk::TXPEdit* tap : {Panel->Edit_Pin_TDI, Panel->Edit_Pin_TRST}) EXPECT_EQ(L"", tap->Text());

  // Reloaded to none: no row, and nothing of the old description in the details.
  JTag->SetEntityAfterReset(nullptr);
  Deliver(Framework(6));
  EXPECT_EQ(0, Panel->PinList->Count());
  EXPECT_EQ(L"", Panel->Edit_EntityName->Text());
  EXPECT_EQ(L"", Panel->Edit_PinCount->Text());
  EXPECT_EQ(L"Not Defined", Panel->Edit_Instruction_SAMPLE->Text());
  DestroyPanel();  // before the description goes
}

// A description as a host hands it on: each of its calls is a host call (the
// seam may fail it), answered by the module's description behind it.
class THostHeldDescription : public hostsim::FakeHostObject {
public:
  explicit THostHeldDescription(IDispatch* served) : FServed(served) {}
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* excep, UINT* argErr) override {
    std::uint64_t serial = 0;
    const hostsim::HostFault fault = hostsim::CountHostCall(id, &serial);
    Serials.push_back(serial);
    if (fault != hostsim::HostFault::None) return hostsim::AnswerHostFault(fault, serial, excep);
    return FServed->Invoke(id, iid, lcid, flags, params, result, excep, argErr);
  }
  std::vector<std::uint64_t> Serials;  // of every call, in order

private:
  IDispatch* FServed;
};

// A generic device's description reloaded with each call of the new
// description failing once: the details show the old description whole
// (none of them the new one's), and the host's same notification given again
// shows the new one whole.
TEST_F(Notifications, AReloadWithADescriptionsCallFailingLeavesTheDetailsWholeAndWorksWhenGivenAgain) {
  Device->ReturnString(hd::TovikDevice_GetFamilyName, L"Generic");
  Description->InstructionLength = 6;
  Description->IdCode = 0x01414093;
  Description->BoundaryLength = 40;
  Description->Instruction_SAMPLE = 1;
  Description->ScanClockMaxSpeed = 20e6;
  Description->ScanClockHaltMode = tvk::eScanClockHaltMode_Low;
  Description->ConformanceStatement = L"STD_1149_1_1993";
  Description->Filename = L"C:\\BSDL\\xc3s200.bsd";
  Description->TAP_TDI = Description->Pins.at(0).get();
  MakePanel();
  tvk::TBSDLEntity other;
  OnePinDescription(other);
  other.InstructionLength = 5;
  other.IdCode = 0x3BA00477;
  other.BoundaryLength = 4;
  other.Instruction_SAMPLE = 2;
  other.ScanClockMaxSpeed = 10e6;
  other.ScanClockHaltMode = tvk::eScanClockHaltMode_Both;
  other.ConformanceStatement = L"STD_1149_1_2001";
  other.Filename = L"C:\\BSDL\\reloaded.bsd";
  other.TAP_TDI = other.Pins.at(0).get();
  auto held = hostsim::SimRef<THostHeldDescription>::Adopt(new THostHeldDescription(other.GetImpl()));
  tvk::THardDevicePinsPanel& panel = *Panel;
  const auto details = [&] {
    std::vector<std::wstring> texts;
    for (tvk::TXPEdit* edit :
         {panel.Edit_EntityName, panel.Edit_ScanClockHaltMode, panel.Edit_ConformanceStatement,
          panel.Edit_ScanClockMaxSpeed, panel.Edit_CompliancePattern, panel.Edit_InstructionLength,
          panel.Edit_BoundaryLength, panel.Edit_BSDLFilename, panel.Edit_PinCount, panel.Edit_IdCode, panel.Edit_Pin_TDI,
          panel.Edit_Pin_TDO, panel.Edit_Pin_TMS, panel.Edit_Pin_TCK, panel.Edit_Pin_TRST, panel.Edit_Instruction_SAMPLE,
          panel.Edit_Instruction_EXTEST, panel.Edit_Instruction_IDCODE, panel.Edit_Instruction_USERCODE,
          panel.Edit_Instruction_CLAMP, panel.Edit_Instruction_HIGHZ})
      texts.push_back(edit->Text());
    return texts;
  };
  const auto reload = [&](IDispatch* entity, const hostsim::SimRef<hostsim::FakeHostObject>& notification) {
    JTag->SetEntityAfterReset(entity);
    Deliver(notification);
  };
  const std::vector<std::wstring> old = details();
  // Once without a failure: the new details, and the description's calls.
  const std::uint64_t first = hostsim::HostCallCount();
  reload(held.Get(), Framework(6));
  const std::vector<std::wstring> reloaded = details();
  ASSERT_EQ(L"Reloaded", reloaded.front());
  for (std::size_t k : {0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 15}) EXPECT_NE(old.at(k), reloaded.at(k)) << "detail " << k;
  std::vector<std::uint64_t> calls;  // the description's, from 1 in the handling
  for (std::uint64_t serial : held->Serials) calls.push_back(serial - first);
  ASSERT_FALSE(calls.empty());
  for (std::uint64_t n : calls) {
    const hostsim::HostFault fault = n % 2 ? hostsim::HostFault::Error : hostsim::HostFault::Raise;
    SCOPED_TRACE(testing::Message() << "the description's call " << n << (n % 2 ? " failed" : " raised"));
    reload(Description->GetImpl(), Framework(6));
    ASSERT_EQ(old, details());
    auto notification = Framework(6);
    bool failed = false;
    {
      const hostsim::HostCallFailure failure(n, fault);
      try {
        reload(held.Get(), notification);
      } catch (const tvk::Exception&) {
        failed = true;
      }
    }
    if (failed) {
      EXPECT_EQ(old, details()) << "none of the details half new";
    }
    reload(held.Get(), notification);  // the same object, the host healed
    EXPECT_EQ(reloaded, details());
  }
  reload(Description->GetImpl(), Framework(6));
  DestroyPanel();  // before the description goes
}

// A generic device's description reloaded with a host call failing anywhere
// in the handling: the next ticks of Live Update show no value the device did
// not sample for the row's pin (rows of pins it no longer samples show none),
// no document object keeps an old pin's value, and the same notification given again
// shows the new description live.
TEST_F(Notifications, AReloadCutShortShowsNoValueOfThePinsTheDeviceNoLongerSamples) {
  Device->ReturnString(hd::TovikDevice_GetFamilyName, L"Generic");
  MakePanel();
  LiveUpdate(true);
  tvk::TBSDLEntity other;
  OnePinDescription(other, L"12");  // the old LED0 pin's number, linked to the same port
  const auto reload = [&](tvk::TBSDLEntity& entity, const hostsim::SimRef<hostsim::FakeHostObject>& notification) {
    JTag->SetEntityAfterReset(entity.GetImpl());
    Deliver(notification);
  };
  const auto last = [](const hostsim::SimLiveObject& object) {
    return object.Writes.empty() ? std::wstring() : object.Writes.back();
  };
  const auto liveOnOldPins = [&] {
    reload(*Description, Framework(6));
    ASSERT_EQ(kLivePins, Panel->PinList->Count());
    Sample({1, 0, 1, 1, 0, 1, 0});
    ASSERT_EQ(S_OK, Tick());
    ASSERT_EQ(L"1", last(*LedWire));
  };
  liveOnOldPins();
  const std::uint64_t before = hostsim::HostCallCount();
  reload(other, Framework(6));
  const std::uint64_t handling = hostsim::HostCallCount() - before;
  ASSERT_EQ(1, Panel->PinList->Count());
  for (std::uint64_t n = 1; n <= handling + 6; n += 6) {
    SCOPED_TRACE(testing::Message() << "host call " << n << " of " << handling << " failed");
    liveOnOldPins();
    auto notification = Framework(6);
    {
      testsupport::TApplicationErrors errors;  // a picture's form going may report the host's error
      const hostsim::HostCallFailure failure(n, hostsim::HostFault::Error);
      try {
        reload(other, notification);
      } catch (const tvk::Exception&) {
      }
    }
    // Every pin of either description reads 2 now, a value none showed before.
    Sample({2, 2, 2, 2, 2, 2, 2});
    for (int tick = 0; tick < 2; ++tick) ASSERT_EQ(S_OK, Tick());
    for (int i = 0; i < Panel->PinList->Count(); ++i) {
      tvk::TdxTreeListNode* row = Panel->PinList->GetItem(i);
      const std::wstring value = Panel->PinColumn_Value->GetNodeText(row);
      EXPECT_TRUE(value.empty() || value == L"2")
          << "pin " << Panel->PinColumn_Number->GetNodeText(row) << " shows " << value;
    }
    for (const hostsim::SimLiveObject* object : {LedPin, LedWire}) {
      const std::wstring shown = last(*object);
      EXPECT_TRUE(shown.empty() || shown == L"2") << Writes(*object);
    }
    // Nor does the footprint shown mark any pin high: none reads 1.
    if (Footprint->Form() && Footprint->Form()->Attached()) {
      const std::wstring high = Footprint->Form()->Line(L"highlight");
      EXPECT_TRUE(high.empty() || high.starts_with(L" (")) << high;
    }
    reload(other, notification);  // the same object, the host healed
    ASSERT_EQ(1, Panel->PinList->Count());
    EXPECT_FALSE(Panel->RebuildRequired);
    Sample({1});
    ASSERT_EQ(S_OK, Tick());
    EXPECT_EQ(L"1", Panel->PinColumn_Value->GetNodeText(Row(L"12")));
    EXPECT_EQ(L"1", last(*LedWire)) << Writes(*LedWire);
  }
  reload(*Description, Framework(6));
  DestroyPanel();  // before the descriptions go
}

// A generic device's description reloaded from inside a call into the
// pictures (the symbol's pages being made; a selection the list shows them)
// waits for the call's end: the painter under it lives to its end, then the
// pictures are made anew for the reloaded description.
TEST_F(Notifications, ADescriptionReloadedInsideAPictureCallWaitsForTheCallsEnd) {
  TUserHand hand;
  Device->ReturnString(hd::TovikDevice_GetFamilyName, L"Generic");
  MakePanel();
  tvk::TBSDLEntity other;
  OnePinDescription(other);
  tvk::TSchComponentPainter* before = nullptr;
  bool armed = false, keptInside = false;
  const auto deliver = [&] {
    if (!armed) return;
    armed = false;
    Deliver(Framework(6));
    keptInside = Panel->SchSymbol() == before && Panel->PinList->Count() == kLivePins;
  };
  const struct {
    const char* Road;
    long PartsBefore;  // the symbol's parts as the pictures are made
    std::size_t NewViews;  // by the call and the reload after it
    std::function<void()> Arm;
    std::function<void()> Call;
  } roads[] = {
      {"a selection shown", 3, 3,
       [&] {
         for (hostsim::SimComponentPainterView* view : Sch->Views())
           view->On(hd::PainterView_ShowPinsAsSelected, [&](std::vector<VARIANT*>&, VARIANT*) {
             deliver();
             return S_OK;
           });
         ASSERT_TRUE(TakeKeyboard(Panel->PinList->Handle()));
       },
       [&] {
         KeyDown(VK_DOWN);
         KeyUp(VK_DOWN);
       }},
      // Last: the server hands out no view from here on.
      {"the symbol's pages made", 0, 0,
       [&] {
         Sch->AddComponent(L"XC3S200", kSymbolLibrary, 3);
         Sch->On(hd::SchServer_CreateComponentPainterView, [&](std::vector<VARIANT*>&, VARIANT*) {
           deliver();
           return S_OK;
         });
       },
       [&] { Panel->RefreshViews(); }},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.Road);
    // The panel's own description again, with new pictures.
    Sch->AddComponent(L"XC3S200", kSymbolLibrary, road.PartsBefore);
    JTag->SetEntityAfterReset(Description->GetImpl());
    Deliver(Framework(6));
    ASSERT_EQ(kLivePins, Panel->PinList->Count());
    JTag->SetEntityAfterReset(other.GetImpl());
    road.Arm();
    before = Panel->SchSymbol();
    const std::size_t views = Sch->Views().size();
    armed = true;
    keptInside = false;
    road.Call();
    ASSERT_FALSE(armed) << "delivered";
    EXPECT_TRUE(keptInside) << "the painter was replaced under its own call";
    // Then reloaded, with new pictures.
    ASSERT_EQ(1, Panel->PinList->Count());
    EXPECT_EQ(L"99", Panel->PinColumn_Number->GetNodeText(Panel->PinList->GetItem(0)));
    EXPECT_EQ(views + road.NewViews, Sch->Views().size());
    EXPECT_FALSE(Panel->IgnoreNotifications);
  }
  DestroyPanel();  // before the description goes
}

TEST_F(Notifications, DocumentNotificationsResetTheLinksTheyConcern) {
  MakePanel();
  Host.AddDocument(kFpgaProject).ReturnString(hd::ServerDocument_GetKind, L"FPGAPROJECT");
  struct Case {
    long Code;
    const wchar_t* File;
    const wchar_t* Kind;
    bool Resets;
  } const cases[] = {
      {1, kBoardPcb, L"PCB", true},            // a board document of the component's project
      {1, kBoardSheet, L"SCH", false},         // not a PCB
      {4, kFpgaProject, L"FPGAPROJECT", true},  // the FPGA project
      {8, kBoardProject, L"PCBPROJECT", true},  // the board project
      {4, kFpgaSheet, L"sch", true},            // a linked document
      {8, kBoardSheet, L"SCH", false},          // a document nothing is linked on
      {7, kFpgaSheet, L"SCH", true},            // a document of the FPGA project: its project
      {7, kBoardProject, L"PCBPROJECT", true},
      {2, kFpgaProject, L"FPGAPROJECT", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Code << " " << std::string(c.File, c.File + wcslen(c.File)));
    Panel->RebuildLinks(true);
    ASSERT_FALSE(Panel->RebuildRequired);
    Deliver(hostsim::MakeNotification(L"quelby.zul.DOCUMENT", c.Code, c.File, c.Kind));
    EXPECT_EQ(c.Resets, Panel->RebuildRequired);
    EXPECT_FALSE(Panel->IgnoreNotifications);
  }
  // Without a server document nothing is read.
  Panel->RebuildLinks(true);
  Deliver(hostsim::MakeNotification(L"quelby.zul.document", 4));
  EXPECT_FALSE(Panel->RebuildRequired);
}

// A board document's notification whose host call carries the user's click
// on "Rebuild Links": the click's rebuild makes the board list anew, and the
// handling reads nothing of the list it replaced; the board still chosen is
// the notification's, so the links are reset.
TEST_F(Notifications, ABoardNotificationReadsNothingOfABoardListMadeAnewInsideIt) {
  MakePanel();
  LiveUpdate(true);
  bool armed = false;
  int asked = 0;
  BoardProject->Before(hd::Project_GetFullPath, [&] {
    if (!std::exchange(armed, false)) return;
    ++asked;
    EXPECT_TRUE(UserClicks(L"Button_RebuildPCBLinks"));
  });
  const TPanelEnd panelEnd{*this};
  int touches = 0;
  {
    testsupport::THeapQuarantine quarantine;
    Panel->RebuildLinks(true);  // the board list the notification finds
    armed = true;
    Deliver(hostsim::MakeNotification(L"quelby.zul.document", 1, kBoardPcb, L"PCB"));
    touches = quarantine.Touches();
  }
  EXPECT_EQ(1, asked);
  EXPECT_EQ(0, touches) << "touches of the board list the click's rebuild freed";
  EXPECT_TRUE(Panel->RebuildRequired);
  EXPECT_FALSE(Panel->IgnoreNotifications);
}

TEST_F(Notifications, ACode7StopsTheDocumentsUntilACode6RebuildsThePinsStayLive) {
  MakePanel();
  Host.AddDocument(kFpgaProject).ReturnString(hd::ServerDocument_GetKind, L"FPGAPROJECT");
  LiveUpdate(true);
  Sample({0, 0, 0, 0, 0, 0, 0});
  ASSERT_EQ(S_OK, Tick());
  Deliver(hostsim::MakeNotification(L"quelby.zul.document", 7, kFpgaProject, L"FPGAPROJECT"));
  EXPECT_TRUE(Panel->RebuildRequired);
  const std::wstring written = Writes(*LedPin);
  // The list keeps showing the pins while the links wait for their rebuild.
  Sample({1, 0, 0, 0, 0, 0, 0});
  ASSERT_EQ(S_OK, Tick());
  EXPECT_EQ(L"1", Panel->PinColumn_Value->GetNodeText(Row(L"12")));
  EXPECT_EQ(written, Writes(*LedPin)) << "no document is written while the links wait";
  Deliver(hostsim::MakeNotification(L"quelby.zul.document", 6, kFpgaSheet, L"SCH"));
  EXPECT_FALSE(Panel->RebuildRequired);
  ASSERT_FALSE(Link(L"12").NetLinks.empty()) << "linked again";
  ASSERT_EQ(S_OK, Tick());
  EXPECT_EQ(L"1", Writes(*LedPin).substr(Writes(*LedPin).rfind(L'|') + 1));
}

// A notification that comes in through a host call of a cycle (here: the
// first highlight write) would free the links the cycle works through; it is
// handled once the cycle has written all it had to.
TEST_F(Notifications, ANotificationDuringACycleIsHandledAfterTheCycle) {
  MakePanel();
  Host.AddDocument(kFpgaProject).ReturnString(hd::ServerDocument_GetKind, L"FPGAPROJECT");
  LiveUpdate(true);
  Sample({1, 0, 0, 1, 0, 0, 0});
  bool delivered = false, resetInsideTheCycle = false;
  const TPanelEnd panelEnd{*this};
  LedPin->On(hd::SchObject_SetLiveHighlightValue, [&](std::vector<VARIANT*>&, VARIANT*) {
    if (!delivered) {
      delivered = true;
      Deliver(hostsim::MakeNotification(L"quelby.zul.document", 4, kFpgaProject, L"FPGAPROJECT"));
      resetInsideTheCycle = Panel->RebuildRequired;
    }
    return S_OK;
  });
  ASSERT_EQ(S_OK, Tick());
  ASSERT_TRUE(delivered);
  EXPECT_FALSE(resetInsideTheCycle);
  // Then handled: what the links wrote is cleared as they are reset (the
  // bus's wire by each of its bits), and the next ticks write no document until a rebuild.
  EXPECT_EQ(L"1|", Writes(*LedWire));
  EXPECT_EQ(L"2|0", Writes(*BoardLed));
  EXPECT_EQ(L"0000|0000|0000|0001||||", Writes(*BusWire));
  EXPECT_EQ(0, Model->OpenBatches());
  EXPECT_TRUE(Panel->RebuildRequired);
  EXPECT_FALSE(Panel->IgnoreNotifications);
  EXPECT_TRUE(Link(L"12").NetLinks.empty());
  ASSERT_EQ(S_OK, Tick());
  EXPECT_EQ(2, JTag->Samplings());
  EXPECT_EQ(L"1|", Writes(*LedWire));
  EXPECT_EQ(L"2|0", Writes(*BoardLed));
}

// The same outside a cycle: a notification that comes in through a host call
// of a highlight clear (a pin switched off by each road there is) is handled
// once the clear is done, and the clear finishes over links it did not free.
TEST_F(Notifications, ANotificationDuringAHighlightClearIsHandledAfterTheClear) {
  MakePanel();
  Host.AddDocument(kFpgaProject).ReturnString(hd::ServerDocument_GetKind, L"FPGAPROJECT");
  bool delivered = false, resetInsideTheClear = false;
  const TPanelEnd panelEnd{*this};
  LedPin->On(hd::SchObject_SetLiveHighlightValue, [&](std::vector<VARIANT*>& args, VARIANT*) {
    const bool clearing = !args.empty() && args[0] && args[0]->vt == VT_BSTR && SysStringLen(args[0]->bstrVal) == 0;
    if (clearing && !delivered) {
      delivered = true;
      Deliver(hostsim::MakeNotification(L"quelby.zul.document", 4, kFpgaProject, L"FPGAPROJECT"));
      resetInsideTheClear = Panel->RebuildRequired;
    }
    return S_OK;
  });
  const struct {
    const char* Road;
    std::function<void()> SwitchOff;
    bool RelinksAfter;  // the box's click rebuilds links it finds reset
  } roads[] = {
      {"the pin's check",
       [&] {
         Panel->PinList->SetFocusedNode(Row(L"12"));
         Panel->PinColumn_LiveUpdateToggleClick(nullptr, L"False", tvk::cbsUnchecked);
       },
       false},
      {"Disable All", [&] { Panel->MenuItem_DisableAll->Click(); }, false},
      {"the host's switch of its net", [&] { Panel->LiveUpdateNet(tvk::INet(LedNet), false); }, false},
      {"Live Update off", [&] { LiveUpdate(false); }, true},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.Road);
    Panel->Rebuild();
    Panel->MenuItem_EnableAll->Click();
    LiveUpdate(true);
    Sample({1, 0, 0, 0, 0, 0, 0});
    ASSERT_EQ(S_OK, Tick());
    ASSERT_EQ(L"2", Writes(*BoardLed).substr(Writes(*BoardLed).size() - 1));
    delivered = false;
    road.SwitchOff();
    ASSERT_TRUE(delivered);
    EXPECT_FALSE(resetInsideTheClear);
    // The clear went on to the board's net, over the links as they were.
    EXPECT_EQ(L"0", Writes(*BoardLed).substr(Writes(*BoardLed).size() - 1));
    EXPECT_EQ(0, Model->OpenBatches());
    EXPECT_NE(road.RelinksAfter, Panel->RebuildRequired);
    EXPECT_NE(road.RelinksAfter, Link(L"12").NetLinks.empty());
    EXPECT_FALSE(Panel->IgnoreNotifications);
  }
}

// Inside a cycle's highlight write the host hands in a notification it fails
// to answer for, then a project change; the cycle is run by the scan timer
// and by the user's click on "Update". At the write's end both run: the
// notification's error is the one reported, and nothing is left waiting.
TEST_F(Notifications, WorkPutOffBehindAFailingNotificationRunsAtTheWritesEnd) {
  MakePanel();
  const tvk::WideString project = Panel->FPGAProjectPath, target = Panel->Target;
  ASSERT_FALSE(project.empty());
  auto bad = hostsim::MakeNotification(L"QUELBY.ZUL.TOVIK", 3);
  bad->On(hd::Notification_GetKind, [](std::vector<VARIANT*>&, VARIANT*) { return E_FAIL; });
  bool delivered = false;
  const TPanelEnd panelEnd{*this};
  LedPin->On(hd::SchObject_SetLiveHighlightValue, [&](std::vector<VARIANT*>&, VARIANT*) {
    if (!delivered) {
      delivered = true;
      Panel->ReceiveNotification(tvk::INotification(bad.Get()));
      Panel->SetProjectDetails(L"", L"");
    }
    return S_OK;
  });
  std::vector<tvk::WideString> errors;
  const tvk::TValueScope<tvk::TApplication::TExceptionEvent> handled(
      tvk::Application().OnException,
      [&](tvk::TObject*, const std::exception_ptr& e) { errors.push_back(tvk::ExceptionMessage(e)); });
  const HWND dock = Panels->PanelWindow(Panel->FPanelName);
  const struct {
    const char* Road;
    bool Live;
    std::function<void()> Cycle;
  } roads[] = {
      {"the scan timer", true, [&] { EXPECT_TRUE(FAILED(Tick())); }},
      {"the Update click",
       false,
       [&] {
         ASSERT_TRUE(UserClicksModuleControl(dock, L"Button_Update"));
         EXPECT_EQ(1u, errors.size());
       }},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.Road);
    Panel->SetProjectDetails(project, target);
    LiveUpdate(road.Live);
    Sample({1, 0, 0, 0, 0, 0, 0});
    bad->ClearCalls();
    errors.clear();
    delivered = false;
    road.Cycle();
    ASSERT_TRUE(delivered);
    EXPECT_EQ(1u, bad->CallCount(hd::Notification_GetKind));
    EXPECT_EQ(L"", Panel->FPGAProjectPath) << "the project change was made at the write's end";
    EXPECT_TRUE(Panel->FDeferred.empty());
    EXPECT_EQ(0, Model->OpenBatches());
    LiveUpdate(false);
  }
}

// The panel goes while Live Update is ticked, by each road (its viewer lets
// it go; the host removes its view): it ends live update as unticking does;
// gone after the user's "Update" with Live Update unticked, it clears what
// that wrote. Then with each host call of the live update's end failing once:
// the failure reaches the application's handler, every other part is done all
// the same, and what the host refused is asked again at the module's next
// call to it (the next panel made), so that nothing stays live. A stop the
// host still refuses is dropped once live update starts again: the new start
// owns the live mode.
TEST_F(LiveCycle, APanelThatGoesWhileLiveLeavesNoDocumentLive) {
  std::vector<tvk::WideString> errors;
  const tvk::TValueScope<tvk::TApplication::TExceptionEvent> handled(
      tvk::Application().OnException,
      [&](tvk::TObject*, const std::exception_ptr& e) { errors.push_back(tvk::ExceptionMessage(e)); });
  const auto shows = [](const hostsim::SimLiveObject& object) {
    return !object.Writes.empty() && object.Writes.back() != L"" && object.Writes.back() != L"0";
  };
  // What is left live; the call numbered Refused the host did not carry out.
  const auto leftLive = [&](std::uint64_t refused) {
    std::vector<std::string> left;
    if (SchematicLive(refused) == 1) left.push_back("the schematic server's live update");
    std::uint64_t stopped = 0, refreshed = 0;
    for (const hostsim::LoggedCall& call : Pcb->Calls()) {
      if (call.Serial == refused) continue;
      if (call.Id == hd::PCBServer_StopLiveHighlight) stopped = call.Serial;
      if (call.Id == hd::PCBServer_RefreshDocument) refreshed = call.Serial;
    }
    if (BoardLive(refused) == 1 || refreshed < stopped) left.push_back("the board's live highlighting");
    if (shows(*LedPin) || shows(*BoardLed)) left.push_back("pin 12");
    if (shows(*ClkPin)) left.push_back("pin 40");
    for (int i = 0; i < 4; ++i)
      if (shows(*BitPins[i])) left.push_back("bus bit " + std::to_string(i));
    if (Model->OpenBatches() != 0) left.push_back("a batch");
    return left;
  };
  // A panel whose pins the user had written: by Live Update and a tick, or by "Update".
  const auto written = [&](bool live) {
    MakePanel();
    Sample({1, 1, 1, 1, 1, 1, 1});
    if (live) {
      ASSERT_TRUE(UserClicks(L"CheckBox_ScanPins"));
      ASSERT_EQ(S_OK, Tick());
    } else {
      ASSERT_TRUE(UserClicks(L"Button_Update"));
    }
    ASSERT_EQ(live ? 8u : 6u, leftLive(0).size());
  };
  const struct {
    const char* Road;
    bool Live;
    std::function<void()> Close;
  } roads[] = {
      {"the viewer lets it go", true, [&] { DestroyPanel(); }},
      {"the host removes its view", true,
       [&] {
         ASSERT_EQ(S_OK, Call(&Host.Client(), hd::Client_RemoveServerView, {Obj(Panels->View(Panel->FPanelName))}).Hr);
         Panel = nullptr;
         hostsim::PumpMessages();
       }},
      {"gone after Update", false, [&] { DestroyPanel(); }},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.Road);
    written(road.Live);
    road.Close();
    ASSERT_EQ(0u, Panels->ViewCount());
    EXPECT_EQ(std::vector<std::string>{}, leftLive(0));
    EXPECT_TRUE(errors.empty());
  }
  // The calls of the live update's end: after the scan timer's kill, up to the
  // board's refresh. Each kind of them fails once, where it is first made.
  written(true);
  hostsim::RecordHostCalls(true);
  DestroyPanel();
  const std::vector<DISPID> ids = hostsim::RecordedHostCalls();
  hostsim::RecordHostCalls(false);
  const std::size_t first = std::size_t(std::find(ids.begin(), ids.end(), hd::TimerManager_KillTimer) - ids.begin()) + 1;
  const std::size_t end =
      std::size_t(std::find(ids.rbegin(), ids.rend(), hd::PCBServer_RefreshDocument).base() - ids.begin());
  ASSERT_LT(first, end);
  for (std::size_t i = first; i < end; ++i) {
    if (std::find(ids.begin() + first, ids.begin() + i, ids[i]) != ids.begin() + i) continue;
    const std::uint64_t n = i + 1;
    SCOPED_TRACE(testing::Message() << "host call " << n << " (" << ids[i] << ") failing");
    written(true);
    errors.clear();
    const std::uint64_t refused = hostsim::HostCallCount() + n;
    {
      hostsim::HostCallFailure failure(n, hostsim::HostFault::Error);
      DestroyPanel();
    }
    ASSERT_EQ(0u, Panels->ViewCount());
    const std::vector<std::string> left = leftLive(refused);
    EXPECT_LE(left.size(), 1u) << testing::PrintToString(left);
    EXPECT_EQ(1u, errors.size());
    MakePanel();
    EXPECT_EQ(std::vector<std::string>{}, leftLive(refused)) << "after the next panel was made";
    DestroyPanel();
  }
  // The host refuses every stop (and accepts every start) until the next
  // panel is live; what it accepted is what it shows.
  struct TShown {
    bool RefuseStops = false, Schematic = false, Board = false;
  };
  const auto shown = std::make_shared<TShown>();
  Sch->On(hd::SchServer_SetLiveUpdate, [shown](std::vector<VARIANT*>& args, VARIANT*) {
    const bool on = args.at(0)->boolVal != VARIANT_FALSE;
    if (!on && shown->RefuseStops) return E_FAIL;
    shown->Schematic = on;
    return S_OK;
  });
  Pcb->On(hd::PCBServer_StartLiveHighlight, [shown](std::vector<VARIANT*>&, VARIANT*) {
    shown->Board = true;
    return S_OK;
  });
  Pcb->On(hd::PCBServer_StopLiveHighlight, [shown](std::vector<VARIANT*>&, VARIANT*) {
    if (shown->RefuseStops) return E_FAIL;
    shown->Board = false;
    return S_OK;
  });
  bool& refuseStops = shown->RefuseStops;
  const bool& schematicLive = shown->Schematic;
  const bool& boardLive = shown->Board;
  written(true);
  refuseStops = true;
  DestroyPanel();
  EXPECT_TRUE(schematicLive && boardLive);
  MakePanel();
  ASSERT_TRUE(UserClicks(L"CheckBox_ScanPins"));
  refuseStops = false;
  ASSERT_EQ(S_OK, Tick());
  EXPECT_TRUE(schematicLive) << "the stop the host refused was made after the next panel started";
  EXPECT_TRUE(boardLive) << "the stop the host refused was made after the next panel started";
  DestroyPanel();
  EXPECT_FALSE(schematicLive);
  EXPECT_FALSE(boardLive);
}

// A host that fails to kill the panel's timers as the panel goes: each kill
// is owed, with no error shown, the panel still goes, and the host's later
// ticks reach nothing of it.
TEST_F(LiveCycle, TimersTheHostFailsToKillAtThePanelsEndAreOwed) {
  MakePanel();
  ASSERT_EQ(2u, Host.Timers().size());  // the scan timer and the panel form's own
  std::vector<long> timers;
  for (const hostsim::SimClient::SimTimer& timer : Host.Timers()) timers.push_back(timer.Id);
  hostsim::Fault refused;
  refused.Result = E_FAIL;
  Host.TimerManager().FailWith(hd::TimerManager_KillTimer, refused);
  std::vector<tvk::WideString> errors;
  {
    tvk::TValueScope<tvk::TApplication::TExceptionEvent> handled(
        tvk::Application().OnException,
        [&](tvk::TObject*, const std::exception_ptr& e) { errors.push_back(tvk::ExceptionMessage(e)); });
    DestroyPanel();
  }
  EXPECT_TRUE(errors.empty());
  // The second kill tries the owed one again first.
  EXPECT_EQ(3u, Host.TimerManager().CallCount(hd::TimerManager_KillTimer));
  ASSERT_EQ(2u, Host.Timers().size());  // still the host's
  for (long timer : timers) Host.FireTimer(timer);  // answered or refused: nothing freed is touched
  EXPECT_EQ(0, JTag->Samplings());
}

// What holds a host timer or notification handler of ours and lets it go,
// with the host refusing the close once: the docked panel's timer, a
// notification handler, the viewer's status timer, the pin-state panel's scan
// timer and the rack view's handler. The refusal shows no box and reaches no
// handler; the host's ticks and notifications meanwhile touch nothing freed;
// made and let go again with the host healed, the host holds nothing of ours.
struct TNotified {
  TNotified() {
    Handler = tvk::ComRef<tvk::TNotificationHandler>(tvk::New<tvk::TNotificationHandler>(
        [this](const tvk::INotification&) {
          ++Heard;
          return S_OK;
        }));
  }
  ~TNotified() { Handler->Detach(); }
  tvk::ComRef<tvk::TNotificationHandler> Handler;
  int Heard = 0;
};

class RefusedCloses : public LiveCycle {
protected:
  static std::function<void()> PanelForm(RefusedCloses&) {
    auto* form = new TGuarded<tvk::TServerPanelForm>(nullptr, tvk::kCreateNew);
    return [form] { delete form; };
  }
  static std::function<void()> Handler(RefusedCloses&) {
    auto* owner = new TGuarded<TNotified>;
    return [owner] { delete owner; };
  }
  static std::function<void()> ViewerTimer(RefusedCloses& test) {
    return [viewer = test.MakeViewer().release()] { delete viewer; };
  }
  static std::function<void()> ScanTimer(RefusedCloses& test) {
    test.MakePanel();
    return [&test] { test.DestroyPanel(); };
  }
  static std::function<void()> RackView(RefusedCloses& test) {
    IDispatch* view = static_cast<IDispatch*>(tvk::New<tvk::TRackInstrumentView>(test.MakeViewer().release()));
    view->AddRef();
    return [view] {
      view->Release();
      hostsim::PumpMessages();
    };
  }
};

TEST_F(RefusedCloses, ACloseTheHostRefusesIsMadeOnceItWorksAndTouchesNothingFreedMeanwhile) {
  struct TRow {
    const char* Name;
    bool Timer;  // the refused close: a timer's kill, else a handler's unregistration
    // Makes the holder; answers what lets it go.
    std::function<void()> (*Make)(RefusedCloses& test);
  };
  const TRow rows[] = {
      {"docked panel's timer", true, &RefusedCloses::PanelForm},
      {"notification handler", false, &RefusedCloses::Handler},
      {"viewer's status timer", true, &RefusedCloses::ViewerTimer},
      {"pin-state panel's scan timer", true, &RefusedCloses::ScanTimer},
      {"rack view's handler", false, &RefusedCloses::RackView},
  };
  const std::size_t timers = Host.Timers().size(), handlers = Host.NotificationHandlerCount();
  const auto notification = hostsim::SimRef<hostsim::FakeHostObject>::Adopt(new hostsim::FakeHostObject);
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    hostsim::FakeHostObject& refuser = row.Timer ? Host.TimerManager() : Host.Client();
    const DISPID close = row.Timer ? hd::TimerManager_KillTimer : hd::Client_UnregisterNotificationHandler;
    TFreedObjectWatch watch;
    RecordedDialogs dialogs;
    TApplicationErrors errors;
    std::function<void()> letGo = row.Make(*this);
    refuser.FailWith(close, hostsim::Fault{});
    letGo();
    refuser.Heal(close);
    EXPECT_LT(timers + handlers, Host.Timers().size() + Host.NotificationHandlerCount());  // still the host's
    std::vector<long> ids;
    for (const hostsim::SimClient::SimTimer& timer : Host.Timers()) ids.push_back(timer.Id);
    for (const long id : ids) Host.FireTimer(id);
    Host.Notify(notification.Get());
    EXPECT_EQ(0, watch.Touches());

    row.Make(*this)();
    EXPECT_EQ(timers, Host.Timers().size());
    EXPECT_EQ(handlers, Host.NotificationHandlerCount());
    EXPECT_EQ(0, errors.Take()) << testing::PrintToString(errors.Messages);
    EXPECT_TRUE(dialogs.Texts().empty()) << testing::PrintToString(dialogs.Texts());
  }
}

}  // namespace
}  // namespace harddeviceviewer_test

namespace harddeviceviewer_test {
namespace {

// Where the host lets the panel go: inside one host call of a live-update
// cycle, run by the scan timer or by a key the user clicks.
enum class THostObject {
  JTagDevice, SymbolPart, FootprintEditor, DataModel, LedNet, LedPin, PcbServer, SchServer, Device, Workspace
};
// What the host has before the panel is made.
enum class THostBefore {
  AsIs,
  SymbolNotInstalled,  // the symbol's library installed only once the panel shows it cannot be found
  SecondBoard,         // another board holds the device, listed second
};
struct TLetGoRow {
  const char* Name;
  const wchar_t* Key;  // null: the scan timer's tick, or the user's press of the second pin's row
  bool LiveBefore;     // Live Update ticked first
  THostObject Object;
  DISPID Id;
  WORD MenuLetter = 0;  // with the row's press: a right one, then this letter in the list's menu
  bool RowPress = false;
  THostBefore Before = THostBefore::AsIs;
  bool ChoosesNext = false;  // no click: the user opens Key's list (Alt+Down) and takes the next entry (Down, Enter)
  bool ClosesRefusedAfter = false;  // once the panel has gone, the host refuses to close a batch
};
void PrintTo(const TLetGoRow& row, std::ostream* out) { *out << row.Name; }

const TLetGoRow kLetGoRows[] = {
    {"the sampling", nullptr, true, THostObject::JTagDevice, hostsim::disp::JTagDevice_AssignBSDLEntity},
    {"a symbol part's highlight", nullptr, true, THostObject::SymbolPart, hostsim::disp::PainterView_HighlightPins},
    {"the footprint's highlight", nullptr, true, THostObject::FootprintEditor, hostsim::disp::ModelEditor_HighlightPins},
    {"a batch's opening", nullptr, true, THostObject::DataModel, hd::DataModel_BeginUpdate},
    {"a net's objects", nullptr, true, THostObject::LedNet, hostsim::disp::Net_GetObjectCount},
    {"a highlight's write", nullptr, true, THostObject::LedPin, hd::SchObject_SetLiveHighlightValue},
    {"a batch's close", nullptr, true, THostObject::DataModel, hd::DataModel_EndUpdate},
    {"a highlight's write, its batch's close refused", nullptr, true, THostObject::LedPin,
     hd::SchObject_SetLiveHighlightValue, 0, false, THostBefore::AsIs, false, true},
    {"the board's refresh", nullptr, true, THostObject::PcbServer, hd::PCBServer_RefreshDocument},
    {"the Update key's sampling", L"Button_Update", false, THostObject::JTagDevice,
     hostsim::disp::JTagDevice_AssignBSDLEntity},
    {"the Live Update key's switch", L"CheckBox_ScanPins", false, THostObject::SchServer,
     hostsim::disp::SchServer_SetLiveUpdate},
    {"a selection shown in the symbol", nullptr, false, THostObject::SymbolPart,
     hostsim::disp::PainterView_ShowPinsAsSelected, 0, true},
    {"Disable All's clearing", nullptr, true, THostObject::DataModel, hd::DataModel_BeginUpdate, 'B', true},
    {"Disable All's pins in the symbol", nullptr, true, THostObject::SymbolPart,
     hostsim::disp::PainterView_ShowSpecifiedPinsOnly, 'B', true},
    {"Rebuild Links' FPGA project", L"Button_RebuildPCBLinks", true, THostObject::Workspace,
     tvk::host::kDispWorkspace_GetProjectByPath},
    {"Rebuild Links' FPGA port", L"Button_RebuildPCBLinks", false, THostObject::LedNet,
     hostsim::disp::Net_GetObjectCount},
    {"Rebuild Links' live update stopped", L"Button_RebuildPCBLinks", true, THostObject::SchServer,
     hostsim::disp::SchServer_SetLiveUpdate},
    {"Rebuild Links' caption", L"Button_RebuildPCBLinks", false, THostObject::Device,
     hostsim::disp::TovikDevice_GetJTagIndex},
    {"the board list's change", L"ComboBox_PCBComponent", true, THostObject::Workspace,
     tvk::host::kDispWorkspace_GetProjectByPath, 0, false, THostBefore::SecondBoard, true},
    {"Hide Unassigned's symbol", L"CheckBox_HideUnassignedPins", false, THostObject::SymbolPart,
     hostsim::disp::PainterView_ShowSpecifiedPinsOnly},
    {"Hide Unassigned's caption", L"CheckBox_HideUnassignedPins", false, THostObject::Device,
     hostsim::disp::TovikDevice_GetJTagIndex},
    {"the not-found message's symbol", L"Label_SchematicSymbolNotFound", false, THostObject::SchServer,
     hostsim::disp::SchServer_LoadComponentFromLibrary, 0, false, THostBefore::SymbolNotInstalled},
    {"the not-found message's part pages", L"Label_SchematicSymbolNotFound", false, THostObject::SchServer,
     hostsim::disp::SchServer_CreateComponentPainterView, 0, false, THostBefore::SymbolNotInstalled},
    {"the not-found message's library name", L"Label_SchematicSymbolNotFound", false, THostObject::Device,
     hostsim::disp::TovikDevice_GetLibraryName, 0, false, THostBefore::SymbolNotInstalled},
    {"Auto Install's part pages", L"CheckBox_InstallLibrary", false, THostObject::SchServer,
     hostsim::disp::SchServer_CreateComponentPainterView, 0, false, THostBefore::SymbolNotInstalled},
    {"Auto Install's footprint", L"CheckBox_InstallLibrary", false, THostObject::FootprintEditor,
     hostsim::disp::ModelEditor_DrawFootprintModel, 0, false, THostBefore::SymbolNotInstalled},
};

class HostLetsThePanelGo : public LiveCycle, public ::testing::WithParamInterface<TLetGoRow> {
protected:
  hostsim::FakeHostObject& Object(THostObject which) {
    switch (which) {
      case THostObject::JTagDevice: return *JTag;
      case THostObject::SymbolPart: return *Sch->Views().at(0);
      case THostObject::FootprintEditor: return *Footprint->Editor();
      case THostObject::DataModel: return *Model;
      case THostObject::LedNet: return *LedNet;
      case THostObject::LedPin: return *LedPin;
      case THostObject::PcbServer: return *Pcb;
      case THostObject::SchServer: return *Sch;
      case THostObject::Device: return *Device;
      case THostObject::Workspace: return Design->Workspace();
    }
    throw std::logic_error("no such host object");
  }
};

// The panel lives on guarded pages. Inside one host call of a cycle (or of a
// key's action) the host removes the panel's view and runs its messages, as
// a host that shows progress does when the user closes the panel there: the
// panel goes. Nothing of it is touched after, no box is shown, and the
// host's data-model batches are all closed.
TEST_P(HostLetsThePanelGo, InsideAHostCallAndNothingOfItIsTouchedAfter) {
  const TLetGoRow& row = GetParam();
  testsupport::RecordedDialogs dialogs;
  int letGoes = 0;
  const auto symbolLibrary = [](int32_t installed) {
    LibraryControl<void(__stdcall*)()>("HostSim_ClearLibraries")();
    LibraryControl<void(__stdcall*)(const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*,
                                    int32_t)>("HostSim_AddLibraryComponent")(
        L"Spartan3.slib", L"XC3S200", kSymbolLibrary, L"FT256", L"C:\\Libraries\\Spartan3.ilib|FT256.flib", installed);
  };
  if (row.Before == THostBefore::SymbolNotInstalled) {
    symbolLibrary(0);
    Panels->SetOption(L"TovikManager", L"Pin States Panel", L"Auto Install Library", false);
  } else if (row.Before == THostBefore::SecondBoard) {
    hostsim::SimDesignItem& project = Design->AddProject(L"C:\\Design\\Other\\Other.PrjPcb", L"PCBPROJECT");
    hostsim::SimDesignItem& sheet = Design->AddDocument(project, L"C:\\Design\\Other\\Other.SchDoc", L"SCH", true);
    Design->AddComponent(sheet, L"U7", L"XC3S200", kFpgaProject);
  }
  {
    testsupport::TFreedObjectWatch watch;
    using TWatchedPanel = testsupport::TGuarded<tvk::THardDevicePinsPanel>;
    Panel = tvk::RegisterPinStatesPanel(std::unique_ptr<tvk::THardDevicePinsPanel>(
        tvk::CreateComponent<TWatchedPanel>(tvk::ITovikDevice(Device.Get()), tvk::IJTagDevice(JTag.Get()))));
    Panel->SetVisible();
    Panel->SetState_Controls();
    Panel->SetProjectDetails(kFpgaProject, L"Board1");
    hostsim::PumpMessages();
    const std::wstring name = Panel->FPanelName;
    const HWND dock = Panels->PanelWindow(name);
    if (row.LiveBefore) LiveUpdate(true);
    Sample({1, 0, 2, 1, 0, 1, 0});
    if (row.LiveBefore && row.RowPress) {
      ASSERT_EQ(S_OK, Tick());  // the pins' highlights are written
    }
    POINT rowAt{};
    if (row.RowPress) {
      tvk::TdxTreeList& list = *Panel->PinList;
      RECT cell = list.CellRect(list.GetItem(1), list.GetFocusedVisibleIndex(Panel->PinColumn_PinName->Index()));
      rowAt = list.ClientToScreen(POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
    }
    if (row.Before == THostBefore::SymbolNotInstalled) {
      ASSERT_TRUE(Panel->Panel_SchematicSymbolNotFound->Visible());
      symbolLibrary(1);  // the user installs it by hand
    } else if (row.Before == THostBefore::SecondBoard) {
      ASSERT_EQ(2, Panel->ComboBox_PCBComponent->Items().Count());
      ASSERT_EQ(0, Panel->ComboBox_PCBComponent->ItemIndex());
    }
    const HWND keyed = row.ChoosesNext ? hostsim::FindModuleControl(dock, row.Key) : nullptr;
    const auto& timer = ScanTimer();
    const long timerId = timer.Id;
    // The panel's own end, run inside the removal, may clear what it left on
    // the host through the same object: those calls are its going, not after it.
    bool removing = false;
    Object(row.Object).Before(row.Id, [&] {
      if (removing || letGoes++) return;
      removing = true;
      EXPECT_EQ(S_OK, Call(&Host.Client(), hostsim::disp::Client_RemoveServerView, {Obj(Panels->View(name))}).Hr);
      hostsim::PumpMessages();
      removing = false;
      if (row.ClosesRefusedAfter) Model->FailWith(hd::DataModel_EndUpdate, hostsim::Fault{});
      hostsim::RecordHostCalls(true);  // what the module asks once the panel has gone
    });
    Panel = nullptr;  // the host's from here on
    if (row.ChoosesNext) {
      ASSERT_TRUE(testsupport::TakeKeyboard(keyed));
      testsupport::PressKey(VK_DOWN, {VK_MENU});
      testsupport::Settle();
      testsupport::PressKey(VK_DOWN);
      testsupport::PressKey(VK_RETURN);
    } else if (row.Key) {
      ASSERT_TRUE(UserClicksModuleControl(dock, row.Key));
    } else if (row.MenuLetter) {
      testsupport::TMenuKey key(row.MenuLetter);
      testsupport::ClickAt(rowAt, testsupport::TInputButton::Right);
      testsupport::Settle();
      EXPECT_TRUE(key.Pressed());
    } else if (row.RowPress) {
      testsupport::ClickAt(rowAt);
    } else {
      Host.FireTimer(timerId);
    }
    hostsim::PumpMessages();
    EXPECT_EQ(0, watch.Touches()) << "touches of the freed panel";
  }
  std::vector<DISPID> asked = hostsim::RecordedHostCalls();
  hostsim::RecordHostCalls(false);
  // Only the close of a data-model batch the panel had open.
  std::erase(asked, hd::DataModel_EndUpdate);
  EXPECT_EQ(std::vector<DISPID>{}, asked) << "the host was asked more once the panel had gone";
  EXPECT_EQ(1, letGoes);
  EXPECT_EQ(0u, Panels->ViewCount());
  // A close refused once the panel has gone has no one left to make it.
  EXPECT_EQ(row.ClosesRefusedAfter ? 1 : 0, Model->OpenBatches());
  Model->Heal(hd::DataModel_EndUpdate);
  EXPECT_TRUE(dialogs.All().empty());
}

INSTANTIATE_TEST_SUITE_P(Calls, HostLetsThePanelGo, ::testing::ValuesIn(kLetGoRows),
                         testsupport::RowTestName<TLetGoRow>);

}  // namespace
}  // namespace harddeviceviewer_test
