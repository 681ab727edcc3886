#pragma once
// The host's own modules, which the host keeps loaded while a project is open:
// every program of the simulated host (tvkhost, the benchmarks, the tests that
// attach a board or make drivers through the loaded module) has them loaded
// before it makes a driver, as the host has. The simulator's module loader
// (LoadedModule) and its boards (SimBoard) see to it.
#include <windows.h>

#include <span>
#include <string>

namespace hostsim {

// The host's System folder, ending with '\': the stand-in host modules lie there.
std::wstring HostSystemFolder();

// The file names of the host modules that a host keeps loaded: the workspace
// manager, the debug-device manager, the integrated libraries, the FPGA flow
// and the toolchain manager.
std::span<const wchar_t* const> HostModuleNames();

// Loads every host module from the host's System folder on the first call;
// they stay for the rest of the process (the host unloads them only as its
// process ends). A missing one stays missing.
void LoadHostModules();

// The host's debug-device manager ("TovikManager.dll"), with the other host
// modules loaded; null when it is missing.
HMODULE HostDeviceManager();

}  // namespace hostsim
