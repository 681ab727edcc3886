/*
 * Loads a probe library at run time, drives it through exports looked up by name, and presents it
 * to the host as a J-Link driver object behind a port. Each control call looks up its export
 * afresh; when the library or the export is missing, it does nothing or answers zero, false or an
 * empty list. The driver shares ownership of the library, while the channel given to a port is
 * only borrowed. A separate class uses the same kind of lookup to replace the manager module's
 * list of ports.
 */
#include "SimJlink.h"

#include <sstream>
#include <utility>

namespace hostsim {

// ---- SimJlinkLibrary

SimJlinkLibrary::SimJlinkLibrary(const std::wstring& path) : FHandle(LoadLibraryW(path.c_str())) {}

// Gives back the one load count the constructor took. Once that unloads the module, a handle
// obtained from Handle() or HandleBits() is stale.
SimJlinkLibrary::~SimJlinkLibrary() {
  if (FHandle) FreeLibrary(FHandle);
}

// F has to match the export's real signature and calling convention, because GetProcAddress yields
// an untyped address and nothing checks the cast. Null covers both a library that failed to load
// and an export it lacks, so callers test one pointer.
template <class F>
F SimJlinkLibrary::Control(const char* name) const {
  return FHandle ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(FHandle, name))) : nullptr;
}

void SimJlinkLibrary::Connect(SimCortexM3* chip) {
  using ConnectFn = void (*)(SimBusTarget*, std::uint32_t, const char*, std::uint32_t);
  if (auto connect = Control<ConnectFn>("HostSim_Jlink_Connect"))
    connect(chip, chip ? chip->Config().Idcode : 0, "STM32F103", 4);
}

void SimJlinkLibrary::SetTargetMillivolts(std::uint32_t millivolts) {
  if (auto set = Control<void (*)(std::uint32_t)>("HostSim_Jlink_SetTargetMillivolts")) set(millivolts);
}

void SimJlinkLibrary::SetProbesFound(std::int32_t count) {
  if (auto set = Control<void (*)(std::int32_t)>("HostSim_Jlink_SetProbesFound")) set(count);
}

void SimJlinkLibrary::ClaimBreakpointUnits(std::int32_t count) {
  if (auto claim = Control<void (*)(std::int32_t, std::int32_t)>("HostSim_Jlink_ClaimBreakpointUnits")) claim(1, count);
}

// An empty name crosses as a null pointer, not as an empty string. The kind crosses as its number
// (Processor 0, Raised 1, CaughtThrow 2), so the order of the enumerators is part of the
// interface.
void SimJlinkLibrary::FaultIn(const std::string& entryPoint, TFault kind) {
  if (auto fault = Control<void (*)(const char*, std::int32_t)>("HostSim_Jlink_FaultIn"))
    fault(entryPoint.empty() ? nullptr : entryPoint.c_str(), std::int32_t(kind));
}

bool SimJlinkLibrary::RefuseIn(const std::string& entryPoint) {
  auto refuse = Control<std::int32_t (*)(const char*)>("HostSim_Jlink_RefuseIn");
  return refuse && refuse(entryPoint.empty() ? nullptr : entryPoint.c_str()) != 0;
}

bool SimJlinkLibrary::ProbeOpen() const {
  auto open = Control<std::int32_t (*)()>("HostSim_Jlink_IsOpen");
  return open && open() != 0;
}

void SimJlinkLibrary::OpenProbe() {
  if (auto open = Control<const char* (*)()>("JLINKARM_Open")) open();
}

// Zero also stands for a library without this counter, so it does not prove that no call was made.
long SimJlinkLibrary::Calls(const char* entryPoint) const {
  auto calls = Control<long (*)(const char*)>("HostSim_Jlink_Calls");
  return calls ? calls(entryPoint) : 0;
}

long SimJlinkLibrary::TotalCalls() const { return Calls(nullptr); }

std::vector<std::string> SimJlinkLibrary::TakeLog() {
  std::vector<std::string> lines;
  auto take = Control<const char* (*)()>("HostSim_Jlink_TakeLog");
  if (!take) return lines;
  std::istringstream text(take());
  // A final newline adds no empty entry: "A()\nB()\n" gives two lines, and so does "A()\nB()".
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

void SimJlinkLibrary::ResetCounts() {
  if (auto reset = Control<void (*)()>("HostSim_Jlink_Reset")) reset();
}

// ---- SimJlinkDriver

SimJlinkDriver::SimJlinkDriver(std::shared_ptr<SimJlinkLibrary> library) : FLibrary(std::move(library)) {
  SetServices({L"JlinkDriver"});
  // FLibrary is read when the call arrives, so the next answer after SetLibrary carries the new
  // handle.
  Serve(disp::JlinkDriver_GetJlinkHandle, "", [this](std::vector<VARIANT*>&, VARIANT* result) {
    SetResultInt(result, long(FLibrary ? FLibrary->HandleBits() : 0));
    return S_OK;
  });
}

// Drops this driver's share of the previous library. If that was the last share, the library's
// destructor runs here and handles given out earlier go stale.
void SimJlinkDriver::SetLibrary(std::shared_ptr<SimJlinkLibrary> library) { FLibrary = std::move(library); }

// ---- Ports

namespace {

// Port answers as a J-Link port of Channel (borrowed: a channel holds its
// port, so the port must not hold the channel) with Driver.
void ServeAsJlinkPort(SimJtagPort& port, IDispatch* channel, SimRef<SimJlinkDriver> driver) {
  port.SetServices({L"JTagPort", L"JlinkPort"});
  port.Serve(disp::JlinkPort_GetJTagChannel, "", [channel](std::vector<VARIANT*>&, VARIANT* result) {
    SetResultObject(result, channel);
    return S_OK;
  });
  port.Serve(disp::JlinkPort_GetJlinkDriver, "", [driver](std::vector<VARIANT*>&, VARIANT* result) {
    SetResultObject(result, driver.Get());
    return S_OK;
  });
}

}  // namespace

SimRef<SimJtagPort> MakeJlinkPort(IDispatch* channel, SimRef<SimJlinkDriver> driver) {
  auto port = SimRef<SimJtagPort>::Adopt(new SimJtagPort);
  ServeAsJlinkPort(*port, channel, std::move(driver));
  return port;
}

// Library must not be null. Opening comes before the reset and the log's emptying, so the open
// call itself does not show up in later counts. The reset also forgets a fault or refusal set
// earlier, so such settings belong after this call. The pointer is moved into the driver last
// because the steps before still use it.
SimRef<SimJlinkDriver> AttachJlinkProbe(SimBoard& board, std::shared_ptr<SimJlinkLibrary> library) {
  library->Connect(&board.Chip());
  library->OpenProbe();
  library->ResetCounts();
  library->TakeLog();
  auto driver = SimRef<SimJlinkDriver>::Adopt(new SimJlinkDriver(std::move(library)));
  ServeAsJlinkPort(board.Port(), board.ChannelDispatch(), driver);
  return driver;
}

// ---- SimHostPorts

namespace {
using SetPortsFn = void(__stdcall*)(std::int32_t, IDispatch* const*);
}

SimHostPorts::SimHostPorts(const std::wstring& managerPath) : FModule(LoadLibraryW(managerPath.c_str())) {}

// The module stays loaded: the driver module keeps the handle it found.
SimHostPorts::~SimHostPorts() { Set({}); }

// The pointers are passed without taking a reference. An empty list passes a count of 0, which the
// destructor uses to bring back the module's own port.
void SimHostPorts::Set(const std::vector<IDispatch*>& ports) {
  if (!FModule) return;
  auto set = reinterpret_cast<SetPortsFn>(reinterpret_cast<void*>(GetProcAddress(FModule, "HostSim_SetJTagPorts")));
  if (set) set(std::int32_t(ports.size()), ports.data());
}

}  // namespace hostsim
