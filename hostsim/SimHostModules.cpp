/*
 * Builds the path of a configured folder and loads a fixed list of DLLs from it once per process.
 * Asking for the device manager runs that load first, then looks the module up by name.
 */
#include "SimHostModules.h"

#include <string>

namespace hostsim {

namespace {

constexpr const wchar_t* kHostModules[] = {L"HostWorkspace.dll", L"TovikManager.dll", L"HostLibraries.dll",
                                           L"HostFpgaFlow.dll", L"HostToolchains.dll"};
constexpr const wchar_t kDeviceManager[] = L"TovikManager.dll";

}  // namespace

std::wstring HostSystemFolder() {
  wchar_t full[MAX_PATH + 1] = {};
  const DWORD length = GetFullPathNameW(HOSTSIM_SYSTEM_DIR, MAX_PATH + 1, full, nullptr);
  // A result above MAX_PATH is the size needed, not a length written, so a path too long gives an
  // empty folder.
  std::wstring folder(full, length <= MAX_PATH ? length : 0);
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  return folder;
}

std::span<const wchar_t* const> HostModuleNames() { return kHostModules; }

void LoadHostModules() {
  // Never freed: the host unloads them only as its process ends.
  static const bool loaded = [] {
    const std::wstring folder = HostSystemFolder();
    for (const wchar_t* name : kHostModules) LoadLibraryW((folder + name).c_str());
    return true;
  }();
  (void)loaded;
}

HMODULE HostDeviceManager() {
  LoadHostModules();
  return GetModuleHandleW(kDeviceManager);
}

}  // namespace hostsim
