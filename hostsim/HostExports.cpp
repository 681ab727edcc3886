/*
 * Numbers the host calls of the process, decides which of them fail, and implements the client and
 * path exports that modules call. Those exports report themselves through HostExportFails, which
 * comes back to HostSim_CountHostCall, so they share one numbering with calls on objects. The
 * functions in hostsim arm faults and switch recording by setting globals that the counter reads
 * on each call.
 */
#include "HostExports.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

IDispatch* gClient = nullptr;
int gClientCalls = 0;

std::uint64_t gHostCalls = 0, gFailAt = 0, gFailedCalls = 0;
hostsim::HostFault gFault = hostsim::HostFault::None;
DISPID gFailNextOf = 0;
hostsim::HostFault gNextOfFault = hostsim::HostFault::None;
bool gFailOnward = false;  // every call from gFailAt on
bool gRecording = false;
std::vector<DISPID> gRecorded;

constexpr std::size_t kExpandBufferChars = 2048;

}  // namespace

extern "C" int __stdcall HostSim_CountHostCall(long id, unsigned long long* serial) {
  ++gHostCalls;
  if (serial) *serial = gHostCalls;
  if (gRecording) gRecorded.push_back(DISPID(id));
  // Tested before the numbered fault, so it wins when both fit one call. The exchange disarms it,
  // which makes it strike once.
  if (gNextOfFault != hostsim::HostFault::None && DISPID(id) == gFailNextOf) {
    ++gFailedCalls;
    return int(std::exchange(gNextOfFault, hostsim::HostFault::None));
  }
  // With gFailAt 5, a single fault hits call 5 only; with gFailOnward, calls 1 to 4 pass and 5, 6
  // and later ones fail.
  if (gFault == hostsim::HostFault::None || (gFailOnward ? gHostCalls < gFailAt : gHostCalls != gFailAt)) return 0;
  ++gFailedCalls;
  return int(gFault);
}

// Failed, the host has no client to hand out for the call.
extern "C" void __stdcall ClientAPI_GetClientInterface(IUnknown** client) {
  ++gClientCalls;
  const bool failed = hostsim::HostExportFails(L"ClientAPI_GetClientInterface");
  if (!client) return;
  *client = nullptr;
  if (failed) return;
  *client = gClient;
  if (gClient) gClient->AddRef();
}

extern "C" void __stdcall VFSAPI_VFS_ExpandRelativePath(const wchar_t* basePath, const wchar_t* relativePath,
                                                         wchar_t* fullPath) {
  // Failed, the host writes nothing.
  if (hostsim::HostExportFails(L"VFSAPI_VFS_ExpandRelativePath") || !fullPath) return;
  std::wstring base = basePath ? basePath : L"";
  std::wstring relative = relativePath ? relativePath : L"";
  std::wstring joined = relative;
  bool absolute = relative.find(L':') != std::wstring::npos || relative.starts_with(L"\\");
  // Base is cut after its last backslash: C:\prj\a.txt with ..\x.c joins to C:\prj\..\x.c,
  // resolved below to C:\x.c. Without a backslash, npos + 1 wraps to 0 and base drops out.
  if (!absolute) joined = base.substr(0, base.find_last_of(L"\\") + 1) + relative;
  wchar_t resolved[kExpandBufferChars] = {};
  DWORD n = GetFullPathNameW(joined.c_str(), DWORD(kExpandBufferChars), resolved, nullptr);
  // GetFullPathNameW answers 0 on failure and the size needed when the buffer is too small; both
  // fall back to the unresolved path.
  std::wstring answer = (n > 0 && n < kExpandBufferChars) ? std::wstring(resolved, n) : joined;
  answer.resize(std::min(answer.size(), kExpandBufferChars - 1));
  std::copy(answer.begin(), answer.end(), fullPath);
  fullPath[answer.size()] = L'\0';
}

namespace hostsim {

void SetHostClient(IDispatch* client) {
  // Added before the old reference goes, so setting the same client again cannot free it.
  if (client) client->AddRef();
  if (gClient) gClient->Release();
  gClient = client;
}

int ClientInterfaceCalls() { return gClientCalls; }

std::uint64_t HostCallCount() { return gHostCalls; }

void FailHostCall(std::uint64_t serial, HostFault fault) {
  gFailAt = serial;
  gFault = fault;
  gFailOnward = false;
}

void FailHostCallsFrom(std::uint64_t serial, HostFault fault) {
  // Must come first, as FailHostCall clears gFailOnward.
  FailHostCall(serial, fault);
  gFailOnward = true;
}

void FailNextHostCallOf(DISPID id, HostFault fault) {
  gFailNextOf = id;
  gNextOfFault = fault;
}

std::uint64_t FailedHostCalls() { return gFailedCalls; }

void RecordHostCalls(bool on) {
  gRecording = on;
  gRecorded.clear();
}

const std::vector<DISPID>& RecordedHostCalls() { return gRecorded; }

}  // namespace hostsim
