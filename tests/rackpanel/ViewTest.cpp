// The served rack view the driver hands the host, the rack form's bases
// (captions, identification line, registers, presses on the plate) and the
// host's whole road: a rack holds the viewer, its timer polls, real clicks.
#include "RackPanelTest.h"

#include "HostExports.h"
#include "ZUL.HostModules.h"
#include "support/FolderTests.h"
#include "support/FreedObjectWatch.h"
#include "support/RecordedDialogs.h"

#include <chrono>
#include <climits>
#include <functional>

namespace rackpanel_test {
namespace {

using tvk::TARM_BaseInstrumentForm;

constexpr DISPID kSetParentWindow = 49, kAttachToParent = 50, kDetachFromParent = 51, kGetHandle = 54, kHide = 55,
                 kSetBounds = 56, kSetFocus = 57, kShow = 58, kFocusFirstControl = 59,
                 kUpdateDisplay = 503697, kGetProjectDetails = 503698, kSetProjectDetails = 503699,
                 kGetPreferredBounds = 503700, kSetViewBounds = 503701, kReceiveNotification = 503703,
                 kRelease = 503704;

// The form behind a view, found from its window as the host would not need to.
TARM_BaseInstrumentForm* PanelOf(IDispatch* view) {
  const TCall handle = Call(view, kGetHandle);
  return dynamic_cast<TARM_BaseInstrumentForm*>(
      tvk::TWinControl::FindControl(reinterpret_cast<HWND>(static_cast<intptr_t>(handle.Int()))));
}

// Panel held in Rack and shown by a view of its own, as the host holds it;
// the view (counted), or null when the host's calls failed.
IDispatch* HeldView(TARM_BaseInstrumentForm* panel, hostsim::SimRack& rack) {
  IDispatch* view = static_cast<IDispatch*>(tvk::New<tvk::TRackInstrumentView>(panel));
  view->AddRef();
  for (const TCall& call : {Call(view, kSetParentWindow, {Obj(&rack)}), Call(view, kAttachToParent), Call(view, kShow)})
    if (call.Hr != S_OK) {
      ADD_FAILURE() << "the rack did not hold the panel";
      view->Release();
      return nullptr;
    }
  return view;
}

class RackView : public RackPanel {
protected:
  void SetUp() override {
    RackPanel::SetUp();
    if (HasFatalFailure()) return;
    HaltAt(kLoop);
    ASSERT_EQ(S_OK, Call(Driver, kCreateRackViewer).Hr);
    View = Call(Driver, kGetRackViewer).Dispatch();
    ASSERT_NE(nullptr, View);
    View->AddRef();
    Rack = hostsim::SimRack::Make();
  }
  void TearDown() override {
    if (View) View->Release();
    RackPanel::TearDown();
  }
  // The view held in the rack and shown, as the host does.
  TARM_BaseInstrumentForm* Hold() {
    EXPECT_EQ(S_OK, Call(View, kSetParentWindow, {Obj(Rack.Get())}).Hr);
    EXPECT_EQ(S_OK, Call(View, kAttachToParent).Hr);
    EXPECT_EQ(S_OK, Call(View, kSetBounds, {I4(0), I4(0), I4(724), I4(108)}).Hr);
    EXPECT_EQ(S_OK, Call(View, kShow).Hr);
    TARM_BaseInstrumentForm* panel = PanelOf(View);
    EXPECT_NE(nullptr, panel);
    return panel;
  }
  std::array<long, 4> PreferredBounds() {
    std::array<long, 4> b{-7, -7, -7, -7};
    EXPECT_EQ(S_OK, Call(View, kGetPreferredBounds, {RefI4(&b[0]), RefI4(&b[1]), RefI4(&b[2]), RefI4(&b[3])}).Hr);
    return b;
  }

  IDispatch* View = nullptr;  // counted
  hostsim::SimRef<hostsim::SimRack> Rack;
};

TEST_F(RackView, AnswersTheInstrumentViewIdentifiers) {
  for (const wchar_t* name : {L"InstrumentView", L"iNSTRUMENTvIEW", L"ExternalForm"}) EXPECT_TRUE(Supports(View, name));
  EXPECT_FALSE(Supports(View, L"InstrumentViews"));

  BSTR path = SysAllocString(L"old"), target = SysAllocString(L"old");
  EXPECT_EQ(S_OK, Call(View, kGetProjectDetails, {RefStr(&path), RefStr(&target)}).Hr);
  EXPECT_EQ(std::wstring(), std::wstring(path ? path : L""));
  EXPECT_EQ(std::wstring(), std::wstring(target ? target : L""));
  EXPECT_EQ(S_OK, Call(View, kSetProjectDetails, {Str(L"C:\\Board.PrjEmb"), Str(L"Target")}).Hr);
  EXPECT_EQ(S_OK, Call(View, kGetProjectDetails, {RefStr(&path), RefStr(&target)}).Hr);
  EXPECT_EQ(L"C:\\Board.PrjEmb", std::wstring(path));
  EXPECT_EQ(L"Target", std::wstring(target));
  SysFreeString(path);
  SysFreeString(target);

  TARM_BaseInstrumentForm* panel = Hold();
  EXPECT_EQ(L"C:\\Board.PrjEmb", panel->ProjectPath());
  ASSERT_EQ(S_OK, Call(View, kSetViewBounds, {I4(30), I4(40), I4(500), I4(90)}).Hr);
  EXPECT_EQ(30, panel->Left());
  EXPECT_EQ((std::array<long, 4>{0, 0, 724, 108}), PreferredBounds());  // wherever the form is

  // A value where a reference belongs is refused.
  long out = 0;
  EXPECT_EQ(tvk::kE_UNEXPECTED, Call(View, kGetPreferredBounds, {I4(1), RefI4(&out), RefI4(&out), RefI4(&out)}).Hr);
  EXPECT_EQ(tvk::kE_UNEXPECTED, Call(View, kGetProjectDetails, {Str(L"a"), Str(L"b")}).Hr);
  EXPECT_EQ(S_OK, Call(View, kUpdateDisplay).Hr);
  EXPECT_EQ(1, panel->Panel_Main->JtagID());
  // A host call failing inside an operation stops at the view's boundary.
  Board->Device().FailWith(503629, hostsim::Fault{});
  EXPECT_EQ(tvk::kE_UNEXPECTED, Call(View, kUpdateDisplay).Hr);
}

// The host hides, focuses and lets go of the held viewer through the view.
TEST_F(RackView, HidesFocusesAndDetachesTheHeldForm) {
  TARM_BaseInstrumentForm* panel = Hold();
  const HWND window = panel->Handle();
  ASSERT_EQ(Rack->Window(), GetParent(window));
  hostsim::PumpMessages();
  const std::wstring pc = panel->Label_Edit_PC->Caption();
  ASSERT_EQ(L"0x08000100", pc);

  // Focused, the shown form takes the focus.
  SetFocus(Rack->Window());
  ASSERT_EQ(S_OK, Call(View, kSetFocus).Hr);
  EXPECT_EQ(window, GetFocus());
  // The first control: the first in tab order that is a tab stop; the plate's keys
  // are drawn, not windows, so the status display is made one.
  panel->Panel_Status->SetTabStop(true);
  ASSERT_EQ(S_OK, Call(View, kFocusFirstControl).Hr);
  EXPECT_EQ(panel->Panel_Status->Handle(), GetFocus());

  // Hidden, and a hidden form takes no focus.
  ASSERT_EQ(S_OK, Call(View, kHide).Hr);
  EXPECT_FALSE(panel->Visible());
  EXPECT_FALSE(IsWindowVisible(window));
  SetFocus(Rack->Window());
  ASSERT_EQ(S_OK, Call(View, kSetFocus).Hr);
  EXPECT_EQ(Rack->Window(), GetFocus());
  ASSERT_EQ(S_OK, Call(View, kShow).Hr);
  EXPECT_TRUE(IsWindowVisible(window));

  // Detached, the window goes and the form leaves the rack, keeping its fields;
  // held again, it lives in a new window of the rack.
  ASSERT_EQ(S_OK, Call(View, kDetachFromParent).Hr);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_FALSE(panel->Visible());
  EXPECT_FALSE(panel->HandleAllocated());
  EXPECT_EQ(nullptr, hostsim::FindModuleControl(Rack->Window(), L"Panel_Main"));
  EXPECT_EQ(pc, panel->Label_Edit_PC->Caption());
  EXPECT_EQ(panel, Hold());
  EXPECT_NE(nullptr, hostsim::FindModuleControl(Rack->Window(), L"Panel_Main"));
  EXPECT_EQ(pc, panel->Label_Edit_PC->Caption());
}

// The host lets the view go while the box of a failed poll is up: the box's
// loop frees the panel, and the poll, once the box is answered, touches it no
// more.
TEST_F(RackPanel, APanelFreedWhileAFailedPollsBoxIsUpIsNotTouchedAfterIt) {
  HaltAt(kLoop);
  testsupport::TFreedObjectWatch watch;
  using TWatchedPanel = testsupport::TGuarded<TARM_BaseInstrumentForm>;
  TARM_BaseInstrumentForm* panel = tvk::CreateComponent<TWatchedPanel>(Device(), tvk::IJTagDevice());
  panel->Timer_Polling->SetInterval(600000);  // fired below
  auto rack = hostsim::SimRack::Make();
  IDispatch* view = HeldView(panel, *rack);
  ASSERT_NE(nullptr, view);
  const HWND window = panel->Handle();

  Board->Device().On(503645, [](std::vector<VARIANT*>&, VARIANT*) { return E_FAIL; });
  RecordedDialogs dialogs;
  dialogs.WhileShown = [&] {
    EXPECT_EQ(S_OK, Call(view, kRelease).Hr);
    view->Release();
    hostsim::PumpMessages();
  };
  SendMessageW(panel->Timer_Polling->WindowHandle(), WM_TIMER, 1, 0);
  EXPECT_EQ(1u, dialogs.All().size());
  EXPECT_FALSE(IsWindow(window)) << "the panel went while the box was up";
  EXPECT_EQ(0, watch.Touches());
}

// A memory space whose reads run Inside first, then read the board's space.
class TWatchedSpace : public hostsim::FakeHostObject, public hostsim::IMemoryAccess {
public:
  TWatchedSpace(IDispatch* real, std::function<void()> inside) : FInside(std::move(inside)) {
    real->QueryInterface(hostsim::IID_IMemoryAccess, reinterpret_cast<void**>(&FReal));
  }
  ~TWatchedSpace() override {
    if (FReal) FReal->Release();
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out && IsEqualIID(iid, hostsim::IID_IMemoryAccess)) {
      *out = static_cast<hostsim::IMemoryAccess*>(this);
      FakeHostObject::AddRef();
      return S_OK;
    }
    return FakeHostObject::QueryInterface(iid, out);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return FakeHostObject::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return FakeHostObject::Release(); }
  HRESULT STDMETHODCALLTYPE MemoryRead(int32_t space, uint32_t* buffer, int64_t address, int32_t count,
                                       BOOL* success) override {
    FInside();
    return FReal ? FReal->MemoryRead(space, buffer, address, count, success) : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE MemoryWrite(int32_t, uint32_t*, int64_t, int32_t, BOOL*) override { return E_NOTIMPL; }

private:
  hostsim::IMemoryAccess* FReal = nullptr;
  std::function<void()> FInside;
};

// Where the host lets the panel go: inside one host call of a poll, or of a
// key the user clicks. Arm puts Inside into that call; the call then answers
// as the board would.
struct TLetGoRow {
  const char* Name;
  const wchar_t* Key;  // null: a poll
  std::function<void(RackPanel&, hostsim::SimTovikDevice&, const std::function<void()>&)> Arm;
};

void PrintTo(const TLetGoRow& row, std::ostream* out) { *out << row.Name; }

using TInside = std::function<void()>;
hostsim::Handler Answering(TInside inside, std::function<void(VARIANT*)> answer) {
  return [inside = std::move(inside), answer = std::move(answer)](std::vector<VARIANT*>&, VARIANT* r) {
    inside();
    if (r) answer(r);
    return S_OK;
  };
}
std::function<void(VARIANT*)> Says(const wchar_t* text) {
  return [text](VARIANT* r) { hostsim::SetResultString(r, text); };
}
std::function<void(VARIANT*)> Number(long value) {
  return [value](VARIANT* r) { hostsim::SetResultInt(r, value); };
}
std::function<void(VARIANT*)> Flag(bool value) {
  return [value](VARIANT* r) {
    VariantClear(r);
    r->vt = VT_BOOL;
    r->boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
  };
}
// A host object Id of which answers Answer after Inside; kept by the device that hands it out.
std::function<void(VARIANT*)> ObjectOf(DISPID id, TInside inside, std::function<void(VARIANT*)> answer) {
  auto object = hostsim::SimRef<hostsim::FakeHostObject>::Adopt(new hostsim::FakeHostObject);
  object->On(id, Answering(std::move(inside), std::move(answer)));
  return [object](VARIANT* r) { hostsim::SetResultObject(r, object.Get()); };
}

constexpr DISPID kStateText = 503645, kRegisterSP = 503663, kRegisterPC = 503662, kRegisterValue = 503839,
                 kDriverOf = 503635, kSpaceOf = 503664, kThumbState = 503803, kLittleEndian = 503674,
                 kStepCall = 503648, kDeviceId = 503643;

const TLetGoRow kLetGoRows[] = {
    {"the state", nullptr,
     [](RackPanel&, hostsim::SimTovikDevice& d, const TInside& in) { d.On(kStateText, Answering(in, Says(L"Paused"))); }},
    {"the stack pointer's register", nullptr,
     [](RackPanel&, hostsim::SimTovikDevice& d, const TInside& in) {
       d.On(kRegisterSP, Answering(in, ObjectOf(kRegisterValue, [] {}, Number(0x20005000))));
     }},
    {"the program counter's register", nullptr,
     [](RackPanel&, hostsim::SimTovikDevice& d, const TInside& in) {
       d.On(kRegisterPC, Answering(in, ObjectOf(kRegisterValue, [] {}, Number(long(kLoop)))));
     }},
    {"a register's value", nullptr,
     [](RackPanel&, hostsim::SimTovikDevice& d, const TInside& in) {
       d.On(kRegisterPC, Answering([] {}, ObjectOf(kRegisterValue, in, Number(long(kLoop)))));
     }},
    {"the device's driver", nullptr,
     [](RackPanel&, hostsim::SimTovikDevice& d, const TInside& in) {
       d.On(kDriverOf, Answering(in, ObjectOf(kThumbState, [] {}, Flag(true))));
     }},
    {"the program memory space", nullptr,
     [](RackPanel&, hostsim::SimTovikDevice& d, const TInside& in) {
       const TCall real = Call(&d, kSpaceOf);
       auto space = hostsim::SimRef<TWatchedSpace>::Adopt(new TWatchedSpace(real.Dispatch(), [] {}));
       d.On(kSpaceOf, Answering(in, [space](VARIANT* r) { hostsim::SetResultObject(r, space.Get()); }));
     }},
    {"the Thumb state", nullptr,
     [](RackPanel&, hostsim::SimTovikDevice& d, const TInside& in) {
       d.On(kDriverOf, Answering([] {}, ObjectOf(kThumbState, in, Flag(true))));
     }},
    {"the byte order", nullptr,
     [](RackPanel&, hostsim::SimTovikDevice& d, const TInside& in) { d.On(kLittleEndian, Answering(in, Flag(true))); }},
    {"the instruction's read", nullptr,
     [](RackPanel&, hostsim::SimTovikDevice& d, const TInside& in) {
       const TCall real = Call(&d, kSpaceOf);
       auto space = hostsim::SimRef<TWatchedSpace>::Adopt(new TWatchedSpace(real.Dispatch(), in));
       d.On(kSpaceOf, [space](std::vector<VARIANT*>&, VARIANT* r) {
         hostsim::SetResultObject(r, space.Get());
         return S_OK;
       });
     }},
    {"the Step key's step", L"Button_Step",
     [](RackPanel&, hostsim::SimTovikDevice& d, const TInside& in) { d.On(kStepCall, Answering(in, [](VARIANT*) {})); }},
    {"the debugger key's device id", L"Button_TovikDebugger",
     [](RackPanel&, hostsim::SimTovikDevice& d, const TInside& in) { d.On(kDeviceId, Answering(in, Says(L"ABC"))); }},
};

class HostLetsThePanelGo : public RackPanel, public ::testing::WithParamInterface<TLetGoRow> {};

// The rack holds the panel; inside one host call of a poll (or of a key the
// user clicks) the host detaches the panel, releases its view and runs its
// messages, as a host that shows progress does, so the panel is freed there.
// The panel lives on guarded pages: nothing touches it after, the host is
// asked nothing more, no box is shown, and the rack takes a new panel that polls.
TEST_P(HostLetsThePanelGo, InsideAHostCallAndNothingOfItIsTouchedAfter) {
  const TLetGoRow& row = GetParam();
  HaltAt(kLoop);
  auto rack = hostsim::SimRack::Make();
  RecordedDialogs dialogs;
  int letGoes = 0;
  std::size_t processes = 0;
  {
    testsupport::TFreedObjectWatch watch;
    using TWatchedPanel = testsupport::TGuarded<TARM_BaseInstrumentForm>;
    TARM_BaseInstrumentForm* panel = tvk::CreateComponent<TWatchedPanel>(Device(), tvk::IJTagDevice());
    panel->Timer_Polling->SetInterval(600000);  // fired below
    IDispatch* view = HeldView(panel, *rack);
    ASSERT_NE(nullptr, view);
    const HWND window = panel->Handle();
    const HWND timer = panel->Timer_Polling->WindowHandle();
    hostsim::PumpMessages();
    const TInside letGo = [&] {
      if (letGoes++) return;
      EXPECT_EQ(S_OK, Call(view, kDetachFromParent).Hr);
      EXPECT_EQ(S_OK, Call(view, kRelease).Hr);
      view->Release();
      hostsim::PumpMessages();
    };
    row.Arm(*this, Board->Device(), letGo);
    Host.Client().ClearCalls();
    if (row.Key)
      ASSERT_TRUE(hostsim::ClickModuleControl(window, row.Key));
    else
      SendMessageW(timer, WM_TIMER, 1, 0);
    hostsim::PumpMessages();
    processes = Host.Client().CallCount(625);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(0, watch.Touches()) << "touches of the freed panel";
  }
  EXPECT_EQ(1, letGoes);
  EXPECT_EQ(0u, processes) << "the host was asked more";
  EXPECT_TRUE(dialogs.All().empty());

  // The rack holds a new panel, which polls.
  std::unique_ptr<TARM_BaseInstrumentForm> next(tvk::CreateARMInstrumentForm(Device(), tvk::IJTagDevice()));
  next->Timer_Polling->SetInterval(600000);
  IDispatch* view = HeldView(next.release(), *rack);
  ASSERT_NE(nullptr, view);
  TARM_BaseInstrumentForm* shown = PanelOf(view);
  ASSERT_NE(nullptr, shown);
  Tick(*shown);
  EXPECT_EQ(L"0x08000100", Text(shown->Label_Edit_PC));
  EXPECT_EQ(L"0xBF00", Text(shown->Label_Edit_Instruction));
  EXPECT_TRUE(dialogs.All().empty());
  EXPECT_EQ(S_OK, Call(view, kRelease).Hr);
  view->Release();
  hostsim::PumpMessages();
}

INSTANTIATE_TEST_SUITE_P(Calls, HostLetsThePanelGo, ::testing::ValuesIn(kLetGoRows),
                         testsupport::RowTestName<TLetGoRow>);

TEST(RackViewWithoutForm, SucceedsDoingNothing) {
  auto* view = tvk::New<tvk::TRackInstrumentView>(nullptr);
  IDispatch* d = static_cast<IDispatch*>(view);
  d->AddRef();
  long b[4] = {-7, -7, -7, -7};
  EXPECT_EQ(S_OK, Call(d, kGetPreferredBounds, {RefI4(&b[0]), RefI4(&b[1]), RefI4(&b[2]), RefI4(&b[3])}).Hr);
  EXPECT_EQ((std::array<long, 4>{-7, -7, -7, -7}), (std::array<long, 4>{b[0], b[1], b[2], b[3]}));
  for (DISPID id : {kUpdateDisplay, kRelease}) EXPECT_EQ(S_OK, Call(d, id).Hr) << id;
  EXPECT_EQ(S_OK, Call(d, kSetViewBounds, {I4(1), I4(2), I4(3), I4(4)}).Hr);
  EXPECT_EQ(S_OK, Call(d, kReceiveNotification, {Obj(nullptr)}).Hr);
  d->Release();
}

// A device at chain index 3 on no channel, named STM32F103C8, that is running.
hostsim::SimRef<hostsim::FakeHostObject> LoneDevice() {
  auto device = hostsim::SimRef<hostsim::FakeHostObject>::Adopt(new hostsim::FakeHostObject);
  device->ReturnInt(503629, 3);
  device->ReturnObject(503630, nullptr);
  device->ReturnString(503380, L"STM32F103C8");
  device->ReturnString(503645, L"Running");
  return device;
}

TEST_F(RackPanel, CaptionsAndTheIdentificationLine) {
  auto device = LoneDevice();
  const tvk::ITovikDevice lone(device.Get());
  std::unique_ptr<TARM_BaseInstrumentForm> panel(tvk::CreateARMInstrumentForm(lone, tvk::IJTagDevice()));
  EXPECT_EQ(L"  JTag Index: 3", panel->Caption());
  panel->Display(lone);
  EXPECT_EQ(L"  JTAG Index: 3", panel->Caption());
  panel->UpdateCoreInformation();
  EXPECT_EQ(3, panel->Panel_Main->JtagID());
  EXPECT_EQ(-1, panel->Panel_Main->PortID());
  EXPECT_EQ(L"(STM32F103C8 )", panel->Panel_Main->CoreName());

  // With the board's channel its port is found among the host's; a design
  // core from the workbench names itself.
  panel->SetTovikDevice(Device());
  Host.OnStartServer([](const std::wstring&) {
    wchar_t system[MAX_PATH + 1] = {};
    GetFullPathNameW(HOSTSIM_SYSTEM_DIR, MAX_PATH + 1, system, nullptr);
    return LoadLibraryW((std::wstring(system) + L"\\HostFpgaFlow.dll").c_str()) != nullptr;
  });
  ASSERT_TRUE(tvk::GetTovikWorkbench());
  using SetCore = void(__stdcall*)(const wchar_t*, const wchar_t*);
  auto setCore = reinterpret_cast<SetCore>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"HostFpgaFlow.dll"), "HostSim_SetDesignCore")));
  ASSERT_NE(nullptr, setCore);
  setCore(L"ARM_Core", L"Cortex-M3");
  panel->UpdateCoreInformation();
  setCore(nullptr, nullptr);
  EXPECT_EQ(L"ARM_Core (Cortex-M3)", panel->Panel_Main->CoreName());
  EXPECT_EQ(1, panel->Panel_Main->JtagID());
}

TEST_F(RackPanel, ShowRegisterValueWritesTheLabel) {
  auto reg = hostsim::SimRef<hostsim::FakeHostObject>::Adopt(new hostsim::FakeHostObject);
  reg->Accept(503833);
  reg->ReturnInt(503838, 16);
  reg->ReturnInt(503839, 0xBEEF);
  const tvk::IProcessorRegister some(reg.Get());
  std::unique_ptr<TARM_BaseInstrumentForm> panel(tvk::CreateARMInstrumentForm(Device(), tvk::IJTagDevice()));
  struct Case {
    bool Empty, Hex, Decimal, Binary;
    uint32_t Value;
    int Bits;
    const wchar_t* Text;
  };
  const Case cases[] = {
      {true, true, true, true, 5, 32, L""},
      {false, true, true, false, 0x1234, 32, L"0x00001234 - 4660"},
      {false, true, false, false, 1, 1, L"0x01"},
      {false, true, false, false, 0x1FF, 9, L"0x1FF"},
      {false, true, false, false, 0xABC, 12, L"0xABC"},
      {false, true, false, false, 0x1234567, 29, L"0x01234567"},
      {false, true, false, false, 0x1234, INT_MAX, L"0x00001234"},  // a size past 32 bits shows all 8 digits
      {false, false, true, true, 0x35, 6, L"53 - 11-0101"},
      {false, true, false, false, 0, 0, L"0xBEEF"},  // refreshed from the register
  };
  for (const Case& c : cases) {
    panel->Label_Edit_PC->SetCaption(L"before");
    panel->ShowRegisterValue(c.Empty ? tvk::IProcessorRegister() : some, *panel->Label_Edit_PC, c.Hex, c.Decimal,
                             c.Binary, c.Value, c.Bits);
    EXPECT_EQ(c.Text, Text(panel->Label_Edit_PC)) << c.Value << " " << c.Bits;
  }
  EXPECT_EQ(1u, reg->CallCount(503833));
}

TEST_F(RackPanel, ARegisterReadWhileTheDeviceIsBusyAnswersZeroWithoutTheHost) {
  std::unique_ptr<TARM_BaseInstrumentForm> panel(tvk::CreateARMInstrumentForm(Device(), tvk::IJTagDevice()));
  auto reg = hostsim::SimRef<hostsim::FakeHostObject>::Adopt(new hostsim::FakeHostObject);
  uint32_t nested = 7;
  std::size_t lookupsInside = 0;
  reg->Serve(503839, "", [&](std::vector<VARIANT*>&, VARIANT* r) {
    const std::size_t before = DeviceCalls(503661);
    nested = panel->GetRegisterValue(4);
    lookupsInside = DeviceCalls(503661) - before;
    panel->SetRegisterValue(4, 9);  // a write does not look at the flag
    hostsim::SetResultInt(r, 0x55);
    return S_OK;
  });
  reg->Accept(503844);
  Board->Device().ReturnObject(503661, reg.Get());
  EXPECT_EQ(0x55u, panel->GetRegisterValue(4));
  EXPECT_EQ(0u, nested);
  EXPECT_EQ(0u, lookupsInside);
  EXPECT_EQ(1u, reg->CallCount(503844));
  EXPECT_FALSE(panel->DeviceBusy());
}

TEST_F(RackView, PressesOnThePlateReachTheRack) {
  TARM_BaseInstrumentForm* panel = Hold();
  HWND plate = panel->Panel_Main->Handle();
  POINT at{5, 7};
  ClientToScreen(plate, &at);
  MoveMouseTo(at);
  // Each button twice, quickly: a double click means nothing to the plate.
  for (TInputButton button : {TInputButton::Left, TInputButton::Right, TInputButton::Middle}) {
    Click(button);
    Click(button);
    hostsim::PumpMessages();
  }
  const auto& got = Rack->MouseMessages();
  ASSERT_EQ(4u, got.size());  // nothing for the middle button
  EXPECT_EQ(UINT(WM_LBUTTONDOWN), got[0].Msg);
  EXPECT_EQ(UINT(WM_LBUTTONDOWN), got[1].Msg);
  EXPECT_EQ(UINT(WM_RBUTTONDOWN), got[2].Msg);
  EXPECT_EQ(UINT(WM_RBUTTONDOWN), got[3].Msg);
  for (const auto& m : got) {
    EXPECT_EQ(5u, m.WParam);  // X and Y apart, not packed
    EXPECT_EQ(7, m.LParam);
  }
}

// The host's road: the rack holds the viewer, the message loop runs its
// timer, real clicks move the core, and the host lets it go.
TEST_F(RackView, TheHostsRoadFromCreationToRelease) {
  const std::size_t handlers = Host.NotificationHandlerCount();
  TARM_BaseInstrumentForm* panel = Hold();
  HWND window = panel->Handle();
  EXPECT_EQ((std::array<long, 4>{0, 0, 724, 108}), PreferredBounds());
  const long long ticks = Board->Device().CallCount(503645);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (Board->Device().CallCount(503645) < std::size_t(ticks + 2) && std::chrono::steady_clock::now() < until) {
    hostsim::PumpMessages();
    Sleep(10);
  }
  EXPECT_LE(std::size_t(ticks + 2), Board->Device().CallCount(503645));
  EXPECT_EQ(L"0x08000100", Text(panel->Label_Edit_PC));
  EXPECT_EQ(L"0xBF00", Text(panel->Label_Edit_Instruction));

  ASSERT_TRUE(hostsim::ClickModuleControl(Rack->Window(), L"Button_Continue"));
  EXPECT_TRUE(Call(Driver, kProcessorIsRunning).Bool());
  ASSERT_TRUE(hostsim::ClickModuleControl(Rack->Window(), L"Button_Pause"));
  EXPECT_FALSE(Call(Driver, kProcessorIsRunning).Bool());
  // A right click on the bare plate (its middle holds the status display).
  POINT bare{5, 7};
  ClientToScreen(panel->Panel_Main->Handle(), &bare);
  ClickAt(bare, TInputButton::Right);
  ASSERT_EQ(1u, Rack->MouseMessages().size());
  EXPECT_EQ(UINT(WM_RBUTTONDOWN), Rack->MouseMessages()[0].Msg);

  EXPECT_EQ(S_OK, Call(View, kRelease).Hr);
  View->Release();
  View = nullptr;
  EXPECT_EQ(S_OK, Call(Driver, kReleaseResources).Hr);
  hostsim::PumpMessages();
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(nullptr, hostsim::FindModuleControl(Rack->Window(), L"Panel_Main"));
  // The view's notification handler went with it: a late notification reaches nothing.
  EXPECT_EQ(handlers - 1, Host.NotificationHandlerCount());
  auto late = hostsim::SimRef<hostsim::FakeHostObject>::Adopt(new hostsim::FakeHostObject);
  EXPECT_EQ(S_OK, Host.Notify(late.Get()));
}

// A host call that fails once while the host asks for the rack viewer: the
// chain index the driver asks for its JTAG device, the one the panel's
// caption asks when it is made and again in Display, and the notification
// handler's registration when the view is made. The ask fails and leaves
// nothing; asked again, healed, the viewer is made as by a fresh driver, and
// released it leaves no handler.
TEST_F(RackPanel, ARackViewerAskedAgainAfterAFailedHostCallIsMade) {
  HaltAt(kLoop);
  const std::size_t handlers = Host.NotificationHandlerCount();
  // The calls of an ask after the first (which sets up what later asks reuse).
  const auto ask = [&](std::vector<DISPID>& calls) {
    hostsim::RecordHostCalls(true);
    const HRESULT hr = Call(Driver, kCreateRackViewer).Hr;
    calls = hostsim::RecordedHostCalls();
    hostsim::RecordHostCalls(false);
    return hr;
  };
  std::vector<DISPID> calls;
  for (int k = 0; k < 2; ++k) {
    ASSERT_EQ(S_OK, ask(calls));
    ASSERT_EQ(S_OK, Call(Driver, kReleaseResources).Hr);
    hostsim::PumpMessages();
  }
  ASSERT_EQ(handlers, Host.NotificationHandlerCount());

  constexpr DISPID kRegisterNotificationHandler = 527, kGetJTagIndex = 503629;
  const auto place = [&](auto from, auto to, DISPID id) { return std::uint64_t(std::find(from, to, id) - from) + 1; };
  const std::uint64_t lastIndex = calls.size() + 1 - place(calls.rbegin(), calls.rend(), kGetJTagIndex);
  const std::vector<std::uint64_t> failing = {place(calls.begin(), calls.end(), kGetJTagIndex), lastIndex - 1,
                                              lastIndex, place(calls.begin(), calls.end(), kRegisterNotificationHandler)};
  for (const std::uint64_t n : failing) {
    ASSERT_LE(n, calls.size());
    SCOPED_TRACE(testing::Message() << "host call " << n << " (" << calls[n - 1] << ")");
    std::vector<DISPID> failed;
    {
      hostsim::HostCallFailure failure(n, hostsim::HostFault::Error);
      EXPECT_EQ(tvk::kE_UNEXPECTED, ask(failed));
    }
    ASSERT_LE(n, failed.size());
    EXPECT_EQ(calls[n - 1], failed[n - 1]);
    EXPECT_EQ(nullptr, Call(Driver, kGetRackViewer).Dispatch());
    hostsim::PumpMessages();
    EXPECT_EQ(handlers, Host.NotificationHandlerCount());

    ASSERT_EQ(S_OK, Call(Driver, kCreateRackViewer).Hr);
    IDispatch* view = Call(Driver, kGetRackViewer).Dispatch();
    EXPECT_NE(nullptr, view);
    if (!view) {
      ASSERT_EQ(S_OK, Call(Driver, kReleaseResources).Hr);
      continue;
    }
    EXPECT_EQ(handlers + 1, Host.NotificationHandlerCount());
    auto rack = hostsim::SimRack::Make();
    EXPECT_EQ(S_OK, Call(view, kSetParentWindow, {Obj(rack.Get())}).Hr);
    EXPECT_EQ(S_OK, Call(view, kAttachToParent).Hr);
    EXPECT_EQ(S_OK, Call(view, kShow).Hr);
    TARM_BaseInstrumentForm* panel = PanelOf(view);
    ASSERT_NE(nullptr, panel);
    EXPECT_EQ(rack->Window(), GetParent(panel->Handle()));
    EXPECT_TRUE(IsWindowVisible(panel->Handle()));
    EXPECT_EQ(L"  JTAG Index: 1", panel->Caption());

    ASSERT_EQ(S_OK, Call(Driver, kReleaseResources).Hr);
    hostsim::PumpMessages();
    EXPECT_EQ(handlers, Host.NotificationHandlerCount());
    EXPECT_EQ(nullptr, hostsim::FindModuleControl(rack->Window(), L"Panel_Main"));
  }
}

// A host call of a release failing once: the view's unregistration, or the
// question whether the host is closing. No box waits for the user inside the
// host's call: the release answers the failure. The next release, healed,
// leaves no handler of ours with the host, and the viewer is made and let go
// again as by a fresh driver.
TEST_F(RackPanel, AReleaseWhoseHostCallFailsAnswersTheFailureWithNoBoxAndLeavesNothingOnceHealed) {
  HaltAt(kLoop);
  const std::size_t handlers = Host.NotificationHandlerCount();
  ASSERT_EQ(S_OK, Call(Driver, kCreateRackViewer).Hr);
  hostsim::RecordHostCalls(true);
  ASSERT_EQ(S_OK, Call(Driver, kReleaseResources).Hr);
  const std::vector<DISPID> calls = hostsim::RecordedHostCalls();
  hostsim::RecordHostCalls(false);
  hostsim::PumpMessages();
  constexpr DISPID kUnregisterNotificationHandler = 528, kGetIsShuttingDown = 504;
  for (const DISPID id : {kUnregisterNotificationHandler, kGetIsShuttingDown}) {
    const auto at = std::find(calls.begin(), calls.end(), id);
    ASSERT_NE(calls.end(), at) << id;
    const std::uint64_t n = std::uint64_t(at - calls.begin()) + 1;
    for (const hostsim::HostFault fault : {hostsim::HostFault::Error, hostsim::HostFault::Raise}) {
      SCOPED_TRACE(testing::Message() << "host call " << n << " (" << id << ")"
                                      << (fault == hostsim::HostFault::Raise ? " raised" : " failed"));
      RecordedDialogs dialogs;
      ASSERT_EQ(S_OK, Call(Driver, kCreateRackViewer).Hr);
      {
        hostsim::HostCallFailure failure(n, fault);
        EXPECT_EQ(tvk::kE_UNEXPECTED, Call(Driver, kReleaseResources).Hr);
      }
      hostsim::PumpMessages();
      EXPECT_EQ(nullptr, Call(Driver, kGetRackViewer).Dispatch());
      EXPECT_EQ(S_OK, Call(Driver, kReleaseResources).Hr);
      EXPECT_EQ(handlers, Host.NotificationHandlerCount());

      ASSERT_EQ(S_OK, Call(Driver, kCreateRackViewer).Hr);
      EXPECT_NE(nullptr, Call(Driver, kGetRackViewer).Dispatch());
      EXPECT_EQ(handlers + 1, Host.NotificationHandlerCount());
      EXPECT_EQ(S_OK, Call(Driver, kReleaseResources).Hr);
      hostsim::PumpMessages();
      EXPECT_EQ(handlers, Host.NotificationHandlerCount());
      EXPECT_EQ(std::vector<std::wstring>{}, dialogs.Texts());
    }
  }
}

}  // namespace
}  // namespace rackpanel_test

namespace rackpanel_test {
namespace {

// The form's automation interface: no type information, no names, no
// identifiers of its own, and no say over the form's life.
TEST_F(RackPanel, TheFormAnswersIDispatchWithoutControllingItsLife) {
  std::unique_ptr<tvk::TARM_BaseInstrumentForm> panel(tvk::CreateARMInstrumentForm(Device(), tvk::IJTagDevice()));
  IDispatch* form = nullptr;
  ASSERT_TRUE(panel->GetInterface(IID_IDispatch, reinterpret_cast<void**>(&form)));
  ASSERT_EQ(panel->Dispatch(), form);
  UINT count = 9;
  ITypeInfo* info = nullptr;
  DISPID id = 0;
  LPOLESTR name = const_cast<LPOLESTR>(L"Caption");
  EXPECT_EQ(tvk::kE_NOTIMPL, form->GetTypeInfoCount(&count));
  EXPECT_EQ(tvk::kE_NOTIMPL, form->GetTypeInfo(0, 0, &info));
  EXPECT_EQ(tvk::kE_NOTIMPL, form->GetIDsOfNames(IID_NULL, &name, 1, 0, &id));
  EXPECT_EQ(tvk::kE_NOTIMPL, Call(form, 267, {I4(1)}).Hr);
  EXPECT_EQ(1u, form->AddRef());
  EXPECT_EQ(1u, form->Release());
  EXPECT_EQ(1u, form->Release());  // the form lives on
  EXPECT_EQ(L"ARM_BaseInstrumentForm", panel->Name());
}

}  // namespace
}  // namespace rackpanel_test
