// Every host call failing once. Each of the module's main scenarios is played
// once over the simulated host to note the host calls of its body (the host's
// one count: its objects' Invoke and the exports of the host executable and
// its modules), then again with one of those calls failing, the host
// answering an error or raising: every call of a body of up to 48 calls, both
// ways; of a longer body (the chip's scans run to tens of thousands), its
// first and last call and the first and last call of each host operation it
// makes. The process goes on; the failure shows to the caller as a failed
// call, a message box or the application's handler; the operation it failed,
// asked again at once, and the rest of the play then get the answers a fresh
// module gives (nothing made once is kept half made); and the same host, the
// scenario played once more, gets them too: nothing half-filled is kept and
// no freed panel is left with the host.
//
// Each pass restarts the module's units that keep what they learnt of the
// host (the SDK's steps, and the driver unit, which owns the drivers), so it
// starts as a newly loaded module would, in one process. The host
// operations no scenario calls are counted, record by record, with the
// reason, against the record table the module's calls are made from.
#include "Device_ST_CortexM3_Data.h"
#include "DriverExports.h"
#include "HostExports.h"
#include "SdkSteps.h"
#include "SimClient.h"
#include "SimDeviceLink.h"
#include "SimFlashCallback.h"
#include "SimFlashProgrammer.h"
#include "SimHost.h"
#include "SimHostModules.h"
#include "SimPainters.h"
#include "SimPanels.h"
#include "SimRack.h"
#include "SimScript.h"
#include "Tovik.Classes.BSDL.h"
#include "Tovik.Classes.DataChunkImage.h"
#include "Tovik.Classes.FlashDevices.h"
#include "Tovik.Classes.h"
#include "Tovik.Form.ARM.BaseInstrument.h"
#include "Tovik.Form.HardDeviceViewer.h"
#include "Tovik.FlashWriterFace.h"
#include "HostConstants.h"
#include "Application.h"
#include "Convert.h"
#include "Files.h"
#include "Dialogs.h"
#include "support/FlashDialogHistory.h"
#include "support/HostCall.h"
#include "support/FolderTests.h"
#include "support/SpiStack.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace hostcalls_test {

using namespace testsupport;
using Transcript = std::vector<std::wstring>;
constexpr wchar_t kSeen[] = L"seen: ";

// The answers, boxes and handled errors of a transcript, without what the test saw.
Transcript Told(const Transcript& lines) {
  Transcript told;
  for (const std::wstring& line : lines)
    if (!line.starts_with(kSeen)) told.push_back(line);
  return told;
}

namespace id {
constexpr DISPID DeviceDescription = 503381, VendorName = 503407, SetTovikDevice = 503754, CreateRackViewer = 503759,
                 GetRackViewer = 503760, IsRunning = 503802, Pause = 503797, ReleaseResources = 503812,
                 ShowFlashDialog = 508736, GetWriter = 508742, SetCallback = 508732, ProgramImage = 508719,
                 ViewRelease = 503704, GetStateText = 503645, WriterCount = 508745, InstallDriver = 508717,
                 UninstallDriver = 508718, Reset = 503796;
constexpr DISPID FormSetParentWindow = 49, FormAttach = 50, FormGetHandle = 54, FormSetBounds = 56, FormShow = 58;
}  // namespace id

constexpr std::uint32_t kFlash = 0x08000000, kLoop = 0x08000100;
constexpr wchar_t kSymbolLibrary[] = L"C:\\Libraries\\Spartan3.ilib";

std::wstring Hex(std::uint32_t value) {
  wchar_t text[16];
  swprintf(text, 16, L"%08X", value);
  return text;
}

// A call's answer as one line: its value, or its failure.
std::wstring AnswerText(const TCall& call) {
  if (FAILED(call.Hr)) return L"failed " + Hex(std::uint32_t(call.Hr));
  const VARIANT* v = call.Result.Ptr();
  switch (v->vt) {
    case VT_BOOL: return v->boolVal ? L"true" : L"false";
    case VT_I4: return std::to_wstring(v->lVal);
    case VT_BSTR: return L"\"" + call.Text() + L"\"";
    case VT_DISPATCH: return v->pdispVal ? L"an object" : L"none";
    default: return L"done";
  }
}

// ---- The host: one per pass, its client installed

template <class F>
F LibraryControl(const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"HostLibraries.dll"), name)));
}

// The module's units that keep what they learnt of the host, and the driver
// unit that owns the drivers: restarted, the module is as newly loaded.
constexpr tvk::TInitStep kHostFacingSteps[] = {
    TVK_HOST_SDK_STEPS
    tvk::TInitStep{"driver", &tvk::DriverUnitStartup, &tvk::DriverUnitShutdown},
};

void FreshModule() {
  tvk::RunShutdown(kHostFacingSteps);
  EXPECT_TRUE(tvk::RunStartup(kHostFacingSteps));
}

// A host for a newly started module: a client with a plug-in whose
// device-family file names the STM32's vendor "ST", the host's docked panels
// and options, the schematic server with a three-part symbol of the viewer's
// device, its installed library, the footprint editor, and the viewer's JTAG
// device with its description.
class THost {
public:
  THost() {
    FreshModule();
    FPlugin.Write(L"TovikConfig.ini", "[General]\r\nDeviceFamily=STM32\r\nDeviceVendor=ST\r\nEDIF=STM32\r\n");
    Client.AddPlugin(FPlugin.Path());
    Client.OnStartServer([](const std::wstring&) { return true; });
    Client.Install();
    Sch->AddComponent(L"XC3S200", kSymbolLibrary, 3);
    Client.AddServerModule(L"SCH", Sch.Get());
    Description.Name = L"XC3S200_FT256";
    Description.FProcessedBoundaryInfo = true;
    for (const wchar_t* number : {L"12", L"13", L"40"}) {
      auto* pin = new tvk::TScanPin(&Description);
      pin->SetPinName(std::wstring(L"IO_") + number);
      pin->SetPinNumber(number);
      pin->SetDirection(tvk::eElectricIO);
      pin->SetKind(tvk::eScanPinKind_Normal);
      Description.AddPin(pin);
    }
    JTag->SetBsdlEntity(Description.GetImpl());
    hostsim::SetHostModelType(tvk::host::kFootprintModelType, Footprint.Get());
    LibraryControl<void(__stdcall*)()>("HostSim_ClearLibraries")();
    LibraryControl<void(__stdcall*)(const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*,
                                    int32_t)>("HostSim_AddLibraryComponent")(
        L"Spartan3.slib", L"XC3S200", kSymbolLibrary, L"FT256", L"C:\\Libraries\\Spartan3.ilib|FT256.flib", 1);
  }
  // The host closes its panels and lets the module finish what it put off;
  // the module, restarted, keeps nothing of this host.
  ~THost() {
    Panels.reset();
    hostsim::PumpMessages();
    FreshModule();
    hostsim::SetHostModelType(tvk::host::kFootprintModelType, nullptr);
    LibraryControl<void(__stdcall*)()>("HostSim_ClearLibraries")();
    hostsim::SimClient::Uninstall();
  }
  THost(const THost&) = delete;
  THost& operator=(const THost&) = delete;

  TestFolder FPlugin;
  hostsim::SimClient Client;
  std::unique_ptr<hostsim::SimPanelHost> Panels = std::make_unique<hostsim::SimPanelHost>(Client);
  hostsim::SimRef<hostsim::SimSchServer> Sch = hostsim::SimSchServer::Make();
  hostsim::SimRef<hostsim::SimFootprintModelType> Footprint = hostsim::SimFootprintModelType::Make(L"PCB");
  // The viewer's device on the chain, and the boundary-scan description it hands out.
  tvk::TBSDLEntity Description;
  hostsim::SimRef<hostsim::SimJtagDevice> JTag =
      hostsim::SimRef<hostsim::SimJtagDevice>::Adopt(new hostsim::SimJtagDevice(L"XC3S200", 0x01414093));
};

// ---- One play of a scenario

// One host call that a play fails: its place among the calls of the
// scenario's body (1: the first) and how the host fails it.
struct TFailure {
  std::uint64_t Index = 0;  // 0: none
  hostsim::HostFault Fault = hostsim::HostFault::None;
  // Whether the operation it fails is asked again: when the host can tell
  // the module that the call failed.
  bool AskAgain = false;
};

// One play: what it showed (each answer, each message box and each error the
// application's handler got, a line each, in order), over the board it is
// given (the chip restarted; the debug port and the TAP as the last play left them).
class TScene {
public:
  TScene(THost& host, TFailure failure, hostsim::SimBoard& board) : Host(host), Board(&board), FFailure(failure) {
    FFailuresAtStart = hostsim::FailedHostCalls();
    FRefusalsAtStart = tvk::LettingGoRefusals();
    Chip().LoadWords(kFlash, {0x20005000, kLoop | 1});
    Chip().LoadHalfwords(kLoop, {0xBF00, 0xE7FD});  // NOP; B back to it
    Chip().PowerOnReset();
    Current() = this;
    FPreviousDialogs = tvk::SetDialogHandler(&NoteBox);
    FPreviousHandler = std::exchange(tvk::Application().OnException, [](tvk::TObject*, const std::exception_ptr& e) {
      Current()->Note(L"handler: " + tvk::ExceptionMessage(e));
    });
  }
  ~TScene() {
    hostsim::PumpMessages();
    hostsim::FailHostCall(0, hostsim::HostFault::None);
    tvk::Application().OnException = std::move(FPreviousHandler);
    tvk::SetDialogHandler(FPreviousDialogs);
    Current() = nullptr;
  }
  TScene(const TScene&) = delete;
  TScene& operator=(const TScene&) = delete;

  // The scenario's body begins: the host calls it makes from here on are
  // the ones counted, noted and failed (what comes before, other scenarios
  // fail).
  void Body() {
    if (FBodyBegan) return;
    FBodyBegan = true;
    BodyStart = hostsim::HostCallCount();
    hostsim::RecordHostCalls(true);
    if (FFailure.Index) hostsim::FailHostCall(BodyStart + FFailure.Index, FFailure.Fault);
  }
  // An answer, a box or an error the handler got: what the failure must show in.
  void Note(std::wstring line) { Lines.push_back(std::move(line)); }
  // What the test saw of the windows and the chip.
  void See(const std::wstring& line) { Note(kSeen + line); }
  // One operation of the host on the module (an operation inside another is
  // part of it). When the failed host call was made during it and the host
  // could tell the module so, the host asks again, healed, once its message
  // loop has run (what the failure put off is done): from there on the play
  // must go as the reference's does from the same operation.
  template <class F>
  void Op(F&& operation) {
    if (FInOp) return operation();
    FInOp = true;
    OpStarts.push_back(Lines.size());
    const std::uint64_t failures = hostsim::FailedHostCalls();
    operation();
    if (FFailure.AskAgain && RetriedOp == kNoRetry && hostsim::FailedHostCalls() != failures) {
      RetriedOp = OpStarts.size() - 1;
      FFailedInOps += hostsim::FailedHostCalls() - failures;
      hostsim::PumpMessages();
      RetryStart = Lines.size();
      operation();
    } else {
      FFailedInOps += hostsim::FailedHostCalls() - failures;
    }
    FInOp = false;
  }
  // Whether the failed host call was made outside every operation (no call
  // of the host's was there to answer it) while the module let go of
  // something, and the module counted the refusal.
  bool FailedLettingGoOutsideOps() const {
    return hostsim::FailedHostCalls() - FFailuresAtStart > FFailedInOps &&
           tvk::LettingGoRefusals() != FRefusalsAtStart;
  }
  TCall Ask(const wchar_t* what, IDispatch* object, DISPID id, std::initializer_list<VARIANT> args = {}) {
    std::vector<tvk::Variant> kept(args.size());
    for (std::size_t k = 0; k < args.size(); ++k) *kept[k].Ptr() = args.begin()[k];  // the variants' own
    TCall call{S_OK, {}};
    Op([&] {
      std::vector<VARIANT> copies(kept.size());
      for (std::size_t k = 0; k < kept.size(); ++k) {
        VariantInit(&copies[k]);
        VariantCopy(&copies[k], kept[k].Ptr());
      }
      call = CallWith(object, id, copies);
      Note(std::wstring(what) + L": " + AnswerText(call));
    });
    return call;
  }
  hostsim::SimCortexM3& Chip() { return Board->Chip(); }

  static constexpr std::size_t kNoRetry = std::size_t(-1);
  THost& Host;
  Transcript Lines;
  std::vector<std::size_t> OpStarts;   // the line each operation began at
  std::size_t RetriedOp = kNoRetry;    // the operation asked again, its place among them
  std::size_t RetryStart = 0;          // the line the second asking began at
  std::uint64_t BodyStart = 0;
  hostsim::SimBoard* Board;
  // The chip's flash and a CFI NOR beside it, which only the writers' programs change.
  hostsim::SimFlashProgrammer Flash{
      Board->Chip(), hostsim::SimFlashLayout::Stm32F10x(Board->Chip().Config().FlashSize).WithCfiFlash()};

private:
  static TScene*& Current() {
    static TScene* current = nullptr;
    return current;
  }
  static int NoteBox(HWND, const std::wstring& text, const std::wstring& caption, UINT) {
    Current()->Note(L"box: " + caption + L": " + text);
    return IDOK;
  }
  TFailure FFailure;
  std::uint64_t FFailuresAtStart = 0, FFailedInOps = 0, FRefusalsAtStart = 0;
  bool FBodyBegan = false;
  bool FInOp = false;
  tvk::TDialogHandler FPreviousDialogs;
  tvk::TApplication::TExceptionEvent FPreviousHandler;
};

// A driver of the board's chip from the module's export, lent the board's
// device; at the end it lets its windows and the device go, as the host does.
class TDriverOnBoard {
public:
  explicit TDriverOnBoard(TScene& scene) : FScene(scene) {
    scene.Op([&] {
      const HRESULT made = tvk::GetTovikDriverImpl(tvk::eSTM32F103RBT6, &Driver);
      scene.Note(L"driver: " + (FAILED(made) || !Driver ? L"failed " + Hex(std::uint32_t(made)) : std::wstring(L"made")));
    });
    if (!Driver) return;
    scene.Ask(L"device set", Driver, id::SetTovikDevice, {Obj(scene.Board->DeviceDispatch())});
    scene.Board->Device().SetDriver(Driver);  // the host's device fronts its driver
  }
  ~TDriverOnBoard() {
    if (!Driver) return;
    FScene.Ask(L"resources released", Driver, id::ReleaseResources);
    FScene.Ask(L"device let go", Driver, id::SetTovikDevice, {Obj(nullptr)});
    FScene.Board->Device().SetDriver(nullptr);
    hostsim::PumpMessages();
  }
  TDriverOnBoard(const TDriverOnBoard&) = delete;
  TDriverOnBoard& operator=(const TDriverOnBoard&) = delete;
  operator IDispatch*() const { return Driver; }

  IDispatch* Driver = nullptr;  // the module owns it

private:
  TScene& FScene;
};

// The view held in a rack and shown, as the host does.
void HoldInRack(TScene& s, IDispatch* view, hostsim::SimRack& rack) {
  s.Ask(L"view held", view, id::FormSetParentWindow, {Obj(&rack)});
  s.Ask(L"view attached", view, id::FormAttach);
  s.Ask(L"view placed", view, id::FormSetBounds, {I4(0), I4(0), I4(724), I4(108)});
  s.Ask(L"view shown", view, id::FormShow);
}

// ---- The scenarios

void DriverCreationAndFirstStatus(TScene& s) {
  s.Body();
  TDriverOnBoard driver(s);
  if (driver) s.Ask(L"running", driver, id::IsRunning);
}

// A new driver reads the families at once (its description names the vendor).
void FamilyAndVendorNames(TScene& s) {
  s.Body();
  TDriverOnBoard driver(s);
  if (!driver) return;
  s.Ask(L"vendor", driver, id::VendorName);
  s.Ask(L"description", driver, id::DeviceDescription);
}

// The ARM panel in a rack: its polling timer, set to fire at once, polls the
// halted core once; then the host releases the view and the driver.
void RackViewerPolledAndReleased(TScene& s) {
  TDriverOnBoard driver(s);
  if (!driver) return;
  s.Ask(L"running", driver, id::IsRunning);
  s.Ask(L"paused", driver, id::Pause);
  s.Body();
  s.Ask(L"rack viewer", driver, id::CreateRackViewer);
  IDispatch* view = s.Ask(L"view", driver, id::GetRackViewer).Dispatch();  // the driver's
  if (!view) return;
  auto rack = hostsim::SimRack::Make();
  HoldInRack(s, view, *rack);
  TCall handle = Call(view, id::FormGetHandle);
  auto* panel = dynamic_cast<tvk::TARM_BaseInstrumentForm*>(
      tvk::TWinControl::FindControl(reinterpret_cast<HWND>(static_cast<intptr_t>(handle.Int()))));
  s.See(panel ? L"panel shown" : L"no panel");
  if (panel && panel->Timer_Polling->Enabled()) {
    const std::size_t polls = s.Board->Device().CallCount(id::GetStateText);
    panel->Timer_Polling->SetInterval(1);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // One message at a time, so that the timer polls once.
    while (s.Board->Device().CallCount(id::GetStateText) == polls && std::chrono::steady_clock::now() < until)
      if (!tvk::Application().ProcessMessage()) Sleep(1);
    panel->Timer_Polling->SetEnabled(false);
    s.See(L"polled: PC " + panel->Label_Edit_PC->Caption() + L", " + panel->Label_Edit_Instruction->Caption());
  }
  s.Ask(L"view released", view, id::ViewRelease);
}

// A framework driver whose host device has a boundary-scan description: its
// rack form is the hard-device viewer, whose pin-state panel shows the
// device's symbol with a page per part.
class TFrameworkDriver final : public tvk::TTovikDriver {
public:
  TFrameworkDriver() : tvk::TTovikDriver(L".EDN") {}
};

void HardDeviceViewerPartPages(TScene& s) {
  s.Board->Channel().SetJtagDevice(1, s.Host.JTag);
  s.Board->Device().SetNames(L"XC3S200", L"Spartan3", L"Spartan3.slib", L"Xilinx");
  const std::size_t pagesBefore = s.Host.Sch->Views().size();

  s.Body();
  // Made here as its own module would make it: an error of the making is the maker's.
  std::unique_ptr<TFrameworkDriver> driver;
  s.Op([&] {
    try {
      driver.reset(tvk::New<TFrameworkDriver>());
    } catch (const tvk::Exception&) {
      s.Note(L"driver: failed");
    }
  });
  if (!driver) return;
  IDispatch* d = static_cast<IDispatch*>(driver.get());
  s.Ask(L"device set", d, id::SetTovikDevice, {Obj(s.Board->DeviceDispatch())});
  s.Board->Device().SetDriver(d);
  s.Ask(L"rack viewer", d, id::CreateRackViewer);
  auto rack = hostsim::SimRack::Make(724, 97);
  if (IDispatch* view = s.Ask(L"view", d, id::GetRackViewer).Dispatch()) HoldInRack(s, view, *rack);  // the driver's
  // The pages the panel holds, of those the schematic server made here.
  const auto held = [&] {
    std::size_t count = 0;
    for (std::size_t k = pagesBefore; k < s.Host.Sch->Views().size(); ++k)
      count += s.Host.Sch->Views()[k]->Holder() ? 1 : 0;
    return count;
  };
  s.See(L"part pages: " + std::to_wstring(held()));
  s.Ask(L"resources released", d, id::ReleaseResources);
  hostsim::PumpMessages();
  s.See(L"part pages still held: " + std::to_wstring(held()));
  s.Board->Device().SetDriver(nullptr);
  driver.reset();
  s.Board->Channel().SetJtagDevice(1, {});
}

// The host opens the flash memory utility dialog while a script closes it.
void FlashDialogOpenedAndClosed(TScene& s) {
  TDriverOnBoard driver(s);
  if (!driver) return;
  s.Body();
  s.Op([&] {
    testsupport::ForgetFlashDialogHistory();
    hostsim::SimScript script(std::chrono::seconds(10));
    script.Click(L"buttonClose");
    auto link =
        hostsim::SimRef<hostsim::SimDeviceLink>::Adopt(new hostsim::SimDeviceLink(s.Chip().Config().DeviceName));
    script.Start();
    s.Ask(L"flash dialog", driver, id::ShowFlashDialog, {Obj(link.Get())});
    s.See(script.Finished() ? L"script played" : L"script stopped: " + script.Failure());
    testsupport::ForgetFlashDialogHistory();
  });
}

// 64 bytes programmed at the start of flash by the driver's first writer, verified.
void Download(TScene& s) {
  TDriverOnBoard driver(s);
  if (!driver) return;
  s.Ask(L"running", driver, id::IsRunning);
  s.Body();
  TCall writerCall = s.Ask(L"writer", driver, id::GetWriter, {I4(0)});
  IDispatch* writer = writerCall.Dispatch();
  if (!writer) return;
  auto callback = tvk::ComRef<hostsim::SimFlashCallback>::Adopt(new hostsim::SimFlashCallback);
  s.Ask(L"callback", writer, id::SetCallback, {Obj(callback.Get())});
  std::vector<std::uint32_t> cells(64);
  for (std::size_t k = 0; k < cells.size(); ++k) cells[k] = std::uint32_t((k * 29 + 7) & 0xFF);
  tvk::ComRef<tvk::TDataChunkImageInterface> image(tvk::New<tvk::TDataChunkImageInterface>(
      kFlash, std::uint32_t(cells.size()), tvk::TDynamicLongWordArray(cells)));
  s.Ask(L"programmed", writer, id::ProgramImage,
        {I4(0), Obj(static_cast<IDispatch*>(image.Get())), Bool(false), Bool(false), Bool(false), Bool(true)});
  std::vector<std::uint8_t> flash(cells.size());
  s.Chip().Peek(kFlash, flash);
  s.See(std::equal(flash.begin(), flash.end(), cells.begin()) ? L"flash holds the image" : L"flash differs");
  s.Ask(L"callback let go", writer, id::SetCallback, {Obj(nullptr)});
}

// The CFI query as the flash dialog's Query button runs it: the CFI writer's
// program installed, the query at the board's NOR, the program taken out.
void CfiQuery(TScene& s) {
  TDriverOnBoard driver(s);
  if (!driver) return;
  s.Ask(L"running", driver, id::IsRunning);
  const long writers = Call(driver, id::WriterCount).Int();
  IDispatch* writer = Call(driver, id::GetWriter, {I4(writers - 1)}).Dispatch();
  tvk::ComRef<tvk::IFlashWriterFace> face;
  if (!writer || FAILED(writer->QueryInterface(tvk::IID_IFlashWriterFace, reinterpret_cast<void**>(face.Receive()))))
    return;
  s.Body();
  s.Ask(L"installed", writer, id::InstallDriver);
  s.Op([&] {
    try {
      tvk::TRemoteCommandResult result;
      const bool found = face->QueryFlash(result);
      s.Note(L"query: " + std::wstring(found ? L"found " : L"none ") + std::to_wstring(face->Size()) +
             L" bytes, status " + std::to_wstring(result.statusCode));
    } catch (const tvk::Exception& e) {
      s.Note(L"query raised: " + e.Message());
    }
  });
  s.Ask(L"uninstalled", writer, id::UninstallDriver);
}

// The host's design around the board: the FPGA flow's workbench has a port
// on the board's JTAG port that links the board's device to an embedded
// project; the design workspace serves the project's embedded memories.
// Taken back as it goes.
class TLinkedProject {
public:
  explicit TLinkedProject(TScene& s) {
    Link->SetDevice(s.Board->DeviceDispatch());
    Link->SetProject(Project);
    Workbench->AddPort(&s.Board->Port(), {Link});
    hostsim::ServeEmbeddedMemories(*Workspace);
    hostsim::SetHostWorkbench(hostsim::HostSystemFolder(), Workbench.Get());
    hostsim::SetHostWorkspace(hostsim::HostSystemFolder(), Workspace.Get());
  }
  ~TLinkedProject() {
    hostsim::SetHostWorkspace(hostsim::HostSystemFolder(), nullptr);
    hostsim::SetHostWorkbench(hostsim::HostSystemFolder(), nullptr);
  }
  TLinkedProject(const TLinkedProject&) = delete;
  TLinkedProject& operator=(const TLinkedProject&) = delete;

  hostsim::SimRef<hostsim::SimProject> Project = hostsim::SimRef<hostsim::SimProject>::Adopt(new hostsim::SimProject);
  hostsim::SimRef<hostsim::SimDeviceLink> Link =
      hostsim::SimRef<hostsim::SimDeviceLink>::Adopt(new hostsim::SimDeviceLink(L"STM32F103RB"));

private:
  hostsim::SimRef<hostsim::SimWorkbench> Workbench =
      hostsim::SimRef<hostsim::SimWorkbench>::Adopt(new hostsim::SimWorkbench);
  hostsim::SimRef<hostsim::FakeHostObject> Workspace =
      hostsim::SimRef<hostsim::FakeHostObject>::Adopt(new hostsim::FakeHostObject);
};

// A reset writes the initial values of the driver's linked project's
// embedded memories into the chip: a word, a halfword and a byte in one
// memory, a word in another, and an entry of a width never written.
void MemoryInitialisation(TScene& s) {
  TDriverOnBoard driver(s);
  if (!driver) return;
  constexpr std::uint32_t kValues = 0x20000100;
  TLinkedProject linked(s);
  linked.Project->InitialValues = {
      {{L"count", kValues, 0x12345678, 4}, {L"flags", kValues + 4, 0xBEEF, 2}, {L"mode", kValues + 6, 0x5A, 1},
       {L"wide", kValues + 8, 1, 8}},
      {{L"table", kValues + 8, 0xCAFEF00D, 4}},
  };
  s.Chip().Load(kValues, std::vector<std::uint8_t>(12, 0));
  s.Body();
  s.Ask(L"reset", driver, id::Reset);
  std::vector<std::uint8_t> ram(12);
  s.Chip().Peek(kValues, ram);
  std::wstring text = L"RAM:";
  for (std::uint8_t byte : ram) text += L" " + Hex(byte).substr(6);
  s.See(text);
}

// The serial-flash writer (no device of this module names its family, so it
// is made here as a module would make it) walks the linked embedded project's
// software stack for its SPI controllers.
void SerialFlashStackWalk(TScene& s) {
  constexpr wchar_t kPlatform[] = L"C:\\Design\\Platform.SwPlatform";
  TLinkedProject linked(s);
  linked.Project->SetSoftwarePlatformFile(kPlatform);
  testsupport::Controller second;
  second.Base = L"0xFF100000";
  hostsim::ServeStackSync(s.Host.Client.AddDocument(kPlatform),
                          hostsim::SimRef<hostsim::SimStackSync>::Adopt(new hostsim::SimStackSync(
                              testsupport::StackItems({testsupport::Controller{}, second}))));
  tvk::ComRef<tvk::TRemoteExecuteBaseDriverSerialFlash> writer(
      tvk::New<tvk::TRemoteExecuteBaseDriverSerialFlash>(tvk::ITovikDriver(), true));
  tvk::IFlashWriterFace& face = *writer.Get();
  s.Body();
  s.Op([&] {
    try {
      bool platform = false, clock = false;
      const bool found =
          face.GetSPIData(tvk::IDeviceLink(static_cast<IDispatch*>(linked.Link.Get())), platform, clock);
      std::wstring controllers;
      for (const auto& [id, data] : face.SPIList()) controllers += L" " + id + L" at " + data.FSPIBaseAddress;
      s.Note(L"controllers:" + controllers + (found ? L", found" : L", none") + (platform ? L", platform" : L"") +
             (clock ? L", clock " : L", no clock ") + face.SelectedSPI().FSPIClockFreq);
    } catch (const tvk::Exception& e) {
      s.Note(L"stack walk raised: " + e.Message());
    }
  });
}

struct TScenario {
  const char* Name;
  void (*Play)(TScene& scene);
};

const TScenario kScenarios[] = {
    {"FamilyAndVendorNames", &FamilyAndVendorNames},
    {"DriverCreationAndFirstStatus", &DriverCreationAndFirstStatus},
    {"RackViewerPolledAndReleased", &RackViewerPolledAndReleased},
    {"HardDeviceViewerPartPages", &HardDeviceViewerPartPages},
    {"FlashDialogOpenedAndClosed", &FlashDialogOpenedAndClosed},
    {"Download", &Download},
    {"CfiQuery", &CfiQuery},
    {"MemoryInitialisation", &MemoryInitialisation},
    {"SerialFlashStackWalk", &SerialFlashStackWalk},
};

void PrintTo(const TScenario& scenario, std::ostream* os) { *os << scenario.Name; }

// ---- Failing each host call once

struct TPlay {
  Transcript Lines;
  std::vector<DISPID> Body;  // the dispatch identifier of each host call of the body
  std::vector<std::size_t> OpStarts;
  std::size_t RetriedOp = TScene::kNoRetry, RetryStart = 0;
  bool FailedLettingGoOutsideOps = false;
};

TPlay Play(const TScenario& scenario, THost& host, hostsim::SimBoard& board, TFailure failure = {}) {
  TPlay play;
  {
    TScene scene(host, failure, board);
    scenario.Play(scene);
    play.Lines = std::move(scene.Lines);
    play.OpStarts = std::move(scene.OpStarts);
    play.RetriedOp = scene.RetriedOp;
    play.RetryStart = scene.RetryStart;
    hostsim::PumpMessages();
    play.FailedLettingGoOutsideOps = scene.FailedLettingGoOutsideOps();
  }
  // What the host still holds of the module's: a close it refused is made by
  // the next play at the latest.
  play.Lines.push_back(std::wstring(kSeen) + L"host holds " + std::to_wstring(host.Client.Timers().size()) +
                       L" timers, " + std::to_wstring(host.Client.NotificationHandlerCount()) + L" handlers");
  play.Body = hostsim::RecordedHostCalls();
  hostsim::RecordHostCalls(false);
  return play;
}

// A body of at most this many host calls has each failed both ways.
constexpr std::size_t kEveryCall = 48;

// The calls a longer body fails, there being too many to fail each: its
// first and last call, and of each host operation it calls, the first call
// (an error) and the last (raised); an operation called once is failed in
// turn one way and the other.
std::vector<TFailure> PlanOf(const std::vector<DISPID>& body) {
  std::vector<TFailure> plan;
  using hostsim::HostFault;
  if (body.size() <= kEveryCall) {
    for (std::uint64_t n = 1; n <= body.size(); ++n)
      for (HostFault fault : {HostFault::Error, HostFault::Raise}) plan.push_back({n, fault});
    return plan;
  }
  std::map<DISPID, std::pair<std::uint64_t, std::uint64_t>> calls;  // first and last place
  std::vector<DISPID> order;
  for (std::uint64_t n = 1; n <= body.size(); ++n) {
    auto [at, added] = calls.try_emplace(body[n - 1], n, n);
    if (added) order.push_back(body[n - 1]);
    at->second.second = n;
  }
  // The body's first and last call, whatever they are.
  for (std::uint64_t n : {std::uint64_t(1), std::uint64_t(body.size())}) plan.push_back({n, HostFault::Raise});
  bool raise = false;
  for (DISPID op : order) {
    const auto [first, last] = calls[op];
    if (first != last) {
      plan.push_back({first, HostFault::Error});
      plan.push_back({last, HostFault::Raise});
    } else {
      plan.push_back({first, raise ? HostFault::Raise : HostFault::Error});
      raise = !raise;
    }
  }
  std::sort(plan.begin(), plan.end(), [](const TFailure& a, const TFailure& b) {
    return std::pair(a.Index, int(a.Fault)) < std::pair(b.Index, int(b.Fault));
  });
  plan.erase(std::unique(plan.begin(), plan.end(),
                         [](const TFailure& a, const TFailure& b) { return a.Index == b.Index && a.Fault == b.Fault; }),
             plan.end());
  return plan;
}

// ---- The references and the table of host operations

// Each scenario's play over a fresh module, and the calls its body fails;
// played once for the process.
struct TReference {
  TPlay Play;
  std::vector<TFailure> Plan;
};

const std::map<std::string, TReference>& References() {
  static const std::map<std::string, TReference> references = [] {
    std::map<std::string, TReference> made;
    for (const TScenario& scenario : kScenarios) {
      THost host;
      TReference& reference = made[scenario.Name];
      reference.Play = Play(scenario, host, *hostsim::SimBoard::Stm32F103BehindBypass());
      reference.Plan = PlanOf(reference.Play.Body);
    }
    return made;
  }();
  return references;
}

// The host-interface records and their operations' dispatch identifiers, as
// the record table declares them.
std::map<std::wstring, std::vector<DISPID>> RecordTable() {
  std::map<std::wstring, std::vector<DISPID>> records;
  std::vector<DISPID>* record = nullptr;
  const std::wstring file = TVK_TEST_GROUP_DIR + L"\\..\\..\\sdk\\RecordInterfaces.table";
  for (const tvk::WideString& line : tvk::LoadTextLines(file)) {
    std::wistringstream words{std::wstring(line)};
    std::wstring first, second;
    words >> first >> second;
    if (first == L"record") record = &records[second];
    else if (record && !line.empty() && line[0] == L' ' && first != L"reader" && first != L"retype" && !second.empty())
      record->push_back(DISPID(std::stol(second)));
  }
  return records;
}

// Why no main scenario calls them.
constexpr wchar_t kOwnObjects[] = L"the module's own served objects, called through their records: no host call";
constexpr wchar_t kDesignLinks[] = L"the pin-state panel's links to projects and boards, and their live update";
constexpr wchar_t kDebugging[] = L"debugging through the host's device: run control, registers, breakpoints, "
                                 L"the EmbeddedICE and J-Link paths";
constexpr wchar_t kBoundaryScan[] = L"boundary-scan descriptions, device pins and scans other than the debug port's";
constexpr wchar_t kFpgaFlow[] = L"the FPGA flow, vendor tools and device information: the viewer's keys";
constexpr wchar_t kEmbeddedProject[] = L"the embedded memories of the flash dialog's and the parallel writer's project";
constexpr wchar_t kHostServices[] = L"help, messages, documents, focus, drag and drop and other window services";

// The operations of each record that no scenario calls: how many, and why.
// A record not listed has each of its operations called by a scenario's body,
// which fails it; an operation added to the table and called by no scenario
// changes its record's count here.
struct TNotCalled {
  const wchar_t* Record;
  std::size_t Operations;
  const wchar_t* Why;
};
constexpr TNotCalled kNotCalled[] = {
    {L"IClient", 7, kHostServices},                  {L"IClientAPI_Interface", 6, kHostServices},
    {L"IProcessLauncher", 1, kFpgaFlow},             {L"IStrings", 3, kHostServices},
    {L"IZULWorkSpace", 1, kHostServices},            {L"IZULMessagesManager", 1, kHostServices},
    {L"ITimerManager", 1, kDesignLinks},             {L"IGUIManager", 3, kHostServices},
    {L"IExternalForm", 3, kHostServices},            {L"IExternalFormHolder", 1, kHostServices},
    {L"IDragDropObject", 1, kHostServices},          {L"IServerDocument", 4, kHostServices},
    {L"IServerWindowKind", 1, kHostServices},        {L"INotification", 3, kDesignLinks},
    {L"IDataForDocumentNotification", 1, kDesignLinks}, {L"IWorkspace", 6, kDesignLinks},
    {L"IProject", 8, kDesignLinks},                  {L"IFPGAProject", 1, kDesignLinks},
    {L"IDocument", 9, kDesignLinks},                 {L"IComponent", 5, kDesignLinks},
    {L"INet", 14, kDesignLinks},                     {L"INetItem", 15, kDesignLinks},
    {L"IParameter", 2, kDesignLinks},                {L"IDMObject", 1, kDesignLinks},
    {L"IUnifiedDataModel", 3, kDesignLinks},         {L"IPCB_Net", 1, kDesignLinks},
    {L"IPCB_ServerInterface", 3, kDesignLinks},      {L"ITovikDevice", 8, kDebugging},
    {L"ITovikDriver", 10, kOwnObjects},              {L"IDeviceInformation", 3, kBoundaryScan},
    {L"IProcessorRegister", 3, kDebugging},          {L"IInstrumentView", 1, kOwnObjects},
    {L"ITovikWorkbench", 1, kFpgaFlow},              {L"ITovikCore", 2, kFpgaFlow},
    {L"IJTagChannel", 4, kBoundaryScan},             {L"IJTagDevice", 4, kBoundaryScan},
    {L"IJlinkPort", 2, kDebugging},                  {L"IJlinkDriver", 1, kDebugging},
    {L"IARMEmbeddedICE", 3, kDebugging},             {L"IDeviceMemoryInformation", 2, kOwnObjects},
    {L"IDeviceMemoryArchitectureSection", 6, kOwnObjects}, {L"IDeviceMemoryLogicalSection", 11, kOwnObjects},
    {L"IDeviceProcessorInformation", 1, kOwnObjects}, {L"ISoftBreakpoint", 6, kDebugging},
    {L"IHardBreakpoint", 1, kDebugging},             {L"IDeviceDebugManager", 3, kOwnObjects},
    {L"IFlashWriter", 20, kOwnObjects},              {L"IFlashWriters", 4, kOwnObjects},
    {L"IDataChunkImageInterface", 3, kOwnObjects},   {L"IBSDLEntity", 22, kBoundaryScan},
    {L"IScanPin", 7, kBoundaryScan},                 {L"IBoundaryCell", 6, kBoundaryScan},
    {L"IDevicePin", 6, kBoundaryScan},               {L"IDeviceManager", 3, kFpgaFlow},
    {L"IGenericDeviceManager", 3, kFpgaFlow},        {L"IDeviceFamilyManager", 1, kFpgaFlow},
    {L"IDeviceFamily", 2, kFpgaFlow},                {L"IVendorToolManager", 5, kFpgaFlow},
    {L"IFPGAFlowModule", 1, kFpgaFlow},              {L"ISch_ServerInterface", 1, kDesignLinks},
    {L"ISch_GraphicalObject", 2, kDesignLinks},      {L"IComponentPainterView", 4, kDesignLinks},
    {L"IHighlightedModelEditor", 3, kDesignLinks},   {L"IIntegratedLibraryManager", 1, kDesignLinks},
    {L"IEmbeddedMemory", 4, kEmbeddedProject},
};

// Every host call of a scenario is an operation of the record table or an
// export the host offers; every operation of the table is called by a
// scenario's body (and so failed) or counted above with the reason none does.
// An operation is taken as called when a call of its dispatch identifier was
// made, whatever record it came through.
TEST(HostCallTable, EachHostOperationIsCalledByAScenarioOrCountedWithItsReason) {
  std::set<DISPID> called;
  for (const auto& [name, reference] : References())
    called.insert(reference.Play.Body.begin(), reference.Play.Body.end());
  const std::map<std::wstring, std::vector<DISPID>> records = RecordTable();
  ASSERT_LT(100u, records.size());
  std::set<DISPID> declared;
  for (const auto& [record, operations] : records) declared.insert(operations.begin(), operations.end());
  for (DISPID id : called)
    EXPECT_TRUE(declared.contains(id) || hostsim::HostExportOf(id)) << "host call " << id << " is in no record";

  std::map<std::wstring, std::size_t> notCalled;
  for (const auto& [record, operations] : records) {
    const auto count = std::size_t(
        std::count_if(operations.begin(), operations.end(), [&](DISPID id) { return !called.contains(id); }));
    if (count) notCalled[record] = count;
  }
  std::map<std::wstring, std::size_t> listed;
  for (const TNotCalled& row : kNotCalled) listed[row.Record] = row.Operations;
  EXPECT_EQ(listed, notCalled) << "the operations of each record that no scenario calls";
}

// ---- Failing each host call once

// Where a play that ends the process got to, told as it ends.
std::string gPlaying;
[[noreturn]] void TellWhereItEnded() {
  std::fprintf(stderr, "the process ended while playing %s\n", gPlaying.c_str());
  std::fflush(stderr);
  std::abort();
}
LPTOP_LEVEL_EXCEPTION_FILTER gPreviousCrashFilter = nullptr;
LONG WINAPI TellWhereItCrashed(EXCEPTION_POINTERS* info) {
  std::fprintf(stderr, "the process crashed while playing %s\n", gPlaying.c_str());
  std::fflush(stderr);
  return gPreviousCrashFilter ? gPreviousCrashFilter(info) : EXCEPTION_CONTINUE_SEARCH;
}

class EveryHostCall : public ::testing::TestWithParam<TScenario> {
protected:
  void SetUp() override {
    FPreviousTerminate = std::set_terminate(&TellWhereItEnded);
    gPreviousCrashFilter = SetUnhandledExceptionFilter(&TellWhereItCrashed);
  }
  void TearDown() override {
    SetUnhandledExceptionFilter(gPreviousCrashFilter);
    std::set_terminate(FPreviousTerminate);
  }
  std::terminate_handler FPreviousTerminate = nullptr;
};

// Whether the host can tell the caller of Id that the call failed: every
// dispatch call, and the exports that answer a result code.
bool Answerable(DISPID id) {
  const hostsim::HostExport* e = hostsim::HostExportOf(id);
  return !e || e->AnswersResultCode;
}

std::wstring FaultName(hostsim::HostFault fault) {
  return fault == hostsim::HostFault::Raise ? L"raised" : L"an error";
}

// The first line where Lines part from Reference's.
std::wstring FirstDifference(const Transcript& lines, const Transcript& reference) {
  for (std::size_t k = 0; k < std::max(lines.size(), reference.size()); ++k) {
    const std::wstring a = k < lines.size() ? lines[k] : L"-", r = k < reference.size() ? reference[k] : L"-";
    if (a != r) return L"'" + a + L"' for '" + r + L"'";
  }
  return {};
}

// A failed play as far as its operation with the failure was asked again
// (all of it when none was).
Transcript FirstAsking(const TPlay& failed) {
  if (failed.RetriedOp == TScene::kNoRetry) return failed.Lines;
  return Transcript(failed.Lines.begin(), failed.Lines.begin() + std::ptrdiff_t(failed.RetryStart));
}

// The reference as far as the failed play got before it asked again: to the
// end of the same operation (all of it when the failed play asked nothing again).
Transcript UpToAskingAgain(const TPlay& reference, const TPlay& failed) {
  if (failed.RetriedOp == TScene::kNoRetry) return reference.Lines;
  const std::size_t next = failed.RetriedOp + 1;
  const std::size_t end = next < reference.OpStarts.size() ? reference.OpStarts[next] : reference.Lines.size();
  return Transcript(reference.Lines.begin(), reference.Lines.begin() + std::ptrdiff_t(end));
}

// Where the failed play, from its operation asked again, parts from the
// reference from the same operation; empty when it does not.
std::wstring AskedAgainDifference(const TPlay& failed, const TPlay& reference) {
  if (failed.RetriedOp >= reference.OpStarts.size()) return L"an operation the reference does not ask";
  const Transcript tail(failed.Lines.begin() + std::ptrdiff_t(failed.RetryStart), failed.Lines.end());
  const Transcript referenceTail(reference.Lines.begin() + std::ptrdiff_t(reference.OpStarts[failed.RetriedOp]),
                                 reference.Lines.end());
  return tail == referenceTail ? std::wstring() : FirstDifference(tail, referenceTail);
}

// Each failure must show as a failed answer, a box or an error in the
// application's handler (an export that answers nothing can only hand out
// nothing, as a host without that object does). A failure no call of the
// host's was there to answer, met while the module let go of something from
// its message loop, shows no box inside a teardown: the module counts it and
// owes what it could not close. The same host then played again gets the
// answers a fresh module gives, and holds what a fresh module leaves it.
TEST_P(EveryHostCall, FailingOnceShowsAndTheNextPlayAnswersAsAFreshModule) {
  const TScenario& scenario = GetParam();
  const TReference& reference = References().at(scenario.Name);
  ASSERT_LT(0u, reference.Play.Body.size());
  ASSERT_FALSE(reference.Plan.empty());
  std::printf("%s: %zu host calls, %zu of them failed\n", scenario.Name, reference.Play.Body.size(),
              reference.Plan.size());

  std::vector<std::wstring> faults;
  for (TFailure failure : reference.Plan) {
    const DISPID id = reference.Play.Body[failure.Index - 1];
    failure.AskAgain = Answerable(id);
    const std::wstring which =
        L"call " + std::to_wstring(failure.Index) + L" (" + std::to_wstring(id) + L") " + FaultName(failure.Fault);
    gPlaying = std::string(scenario.Name) + ", " + tvk::UTF8Encode(which);
    const std::uint64_t failures = hostsim::FailedHostCalls();
    TPlay failed, again;
    try {
      // The next play runs on the same board: a debug port or a TAP the
      // failure left in another state shows there.
      THost host;
      const std::unique_ptr<hostsim::SimBoard> board = hostsim::SimBoard::Stm32F103BehindBypass();
      failed = Play(scenario, host, *board, failure);
      again = Play(scenario, host, *board);
    } catch (const tvk::Exception& e) {
      faults.push_back(which + L": raised to the host: " + e.Message());
      continue;
    }
    if (hostsim::FailedHostCalls() - failures != 1) faults.push_back(which + L": not made");
    else if (Told(FirstAsking(failed)) == Told(UpToAskingAgain(reference.Play, failed)) && Answerable(id) &&
             !failed.FailedLettingGoOutsideOps)
      faults.push_back(which + L": did not show");
    if (failed.RetriedOp != TScene::kNoRetry) {
      const std::wstring differs = AskedAgainDifference(failed, reference.Play);
      if (!differs.empty()) faults.push_back(which + L": asked again, answered " + differs);
    }
    if (again.Lines != reference.Play.Lines)
      faults.push_back(which + L": then answered " + FirstDifference(again.Lines, reference.Play.Lines));
  }
  gPlaying.clear();
  EXPECT_TRUE(faults.empty()) << faults.size() << " of " << reference.Plan.size() << ":\n"
                              << testing::PrintToString(faults);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, EveryHostCall, ::testing::ValuesIn(kScenarios),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace hostcalls_test
