#pragma once
// The functions the host executable exports to the modules it loads: the root
// client interface and the virtual file system's path expansion. Linked into
// the host program and into every test executable, so that a module (or the
// module's code linked into a test) finds them in the process's main
// executable, as it does in the host.
#include "HostCalls.h"

#include <windows.h>
#include <oleauto.h>

#include <cstdint>
#include <vector>

extern "C" {
// Hands out the current client (one reference added), or null.
__declspec(dllexport) void __stdcall ClientAPI_GetClientInterface(IUnknown** client);
// BasePath (a file or a folder ending in "\") joined with RelativePath, "." and
// ".." resolved; an absolute RelativePath is kept. At most 2047 characters and
// a terminator are written.
__declspec(dllexport) void __stdcall VFSAPI_VFS_ExpandRelativePath(const wchar_t* basePath, const wchar_t* relativePath,
                                                                     wchar_t* fullPath);
// The process's one count of host calls (HostCalls.h): counts a call, gives
// its number and answers how the host answers it (a hostsim::HostFault).
__declspec(dllexport) int __stdcall HostSim_CountHostCall(long id, unsigned long long* serial);
}

namespace hostsim {

// The client ClientAPI_GetClientInterface hands out; null: the host has none.
// The host keeps one reference.
void SetHostClient(IDispatch* client);
// How often the export was called.
int ClientInterfaceCalls();

// The host calls made in this process so far (HostCalls.h).
std::uint64_t HostCallCount();
// Host call number Serial (HostCallCount() + 1 is the next) is answered as
// Fault says; None, or a later FailHostCall, takes it back.
void FailHostCall(std::uint64_t serial, HostFault fault);
// Host call number Serial and every one after it are answered as Fault says
// (a link to the chip lost for good); FailHostCall takes it back.
void FailHostCallsFrom(std::uint64_t serial, HostFault fault);
// The next host call of identifier Id is answered as Fault says, once; None
// takes it back.
void FailNextHostCallOf(DISPID id, HostFault fault);
// How many calls the seam has failed in this process.
std::uint64_t FailedHostCalls();
// While on, the dispatch identifier of each host call (an export's: its
// identifier in kHostExports) is noted in call order. Switching it either
// way forgets what was noted.
void RecordHostCalls(bool on);
const std::vector<DISPID>& RecordedHostCalls();

// The Nth host call from now failing while the object lives.
class HostCallFailure {
public:
  HostCallFailure(std::uint64_t n, HostFault fault) { FailHostCall(HostCallCount() + n, fault); }
  ~HostCallFailure() { FailHostCall(0, HostFault::None); }
  HostCallFailure(const HostCallFailure&) = delete;
  HostCallFailure& operator=(const HostCallFailure&) = delete;
};

}  // namespace hostsim
