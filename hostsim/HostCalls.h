#pragma once
// The simulated host's one count of the calls a module makes on it: every
// Invoke on one of its objects (those the stand-in host modules hand out too)
// and every call of an export of the host executable or of a stand-in host
// module. The count lives in the host executable (HostExports.cpp), which
// every program of ours that plays the host links; each copy of the simulator
// finds it there, so one call number orders the calls of the whole process,
// and one seam fails the Nth of them (HostExports.h: FailHostCall).
#include <windows.h>
#include <oleauto.h>

#include <cstdint>
#include <string_view>

namespace hostsim {

// How the host answers a call the seam fails.
enum class HostFault : int {
  None = 0,   // as usual
  Error = 1,  // a failed result code (E_FAIL), no exception information
  Raise = 2,  // DISP_E_EXCEPTION with exception information; an export answers its error
};

// The exports of the host executable and of its modules that the module
// calls, each counted under an identifier of its own in place of a dispatch
// identifier. An export that answers a result code fails with E_FAIL; one
// that answers nothing can only hand out nothing, as a host without the
// object does.
struct HostExport {
  DISPID Id;
  const wchar_t* Name;
  bool AnswersResultCode;
};
inline constexpr HostExport kHostExports[] = {
    {-1, L"ClientAPI_GetClientInterface", false}, {-2, L"VFSAPI_VFS_ExpandRelativePath", false},
    {-3, L"GetWorkspace", true},                  {-4, L"GetDeviceManager", true},
    {-5, L"GetJTagPortCount", true},              {-6, L"GetJTagPort", true},
    {-7, L"GetTovikWorkspace", true},             {-8, L"LibApi_GetModelTypeManager", false},
    {-9, L"LibApi_GetLibraryManager", false},
};
// The export counted under Id; null for a dispatch identifier.
constexpr const HostExport* HostExportOf(DISPID id) {
  for (const HostExport& e : kHostExports)
    if (e.Id == id) return &e;
  return nullptr;
}
// The identifier an export is counted under (0 for a name not listed).
constexpr DISPID HostExportId(std::wstring_view name) {
  for (const HostExport& e : kHostExports)
    if (name == e.Name) return e.Id;
  return 0;
}

// Counts one host call, of dispatch identifier Id (an export: its
// identifier above), and answers how the host answers it. Serial gets the
// call's number (0 in a program without the host executable's count, where
// nothing fails).
HostFault CountHostCall(DISPID id, std::uint64_t* serial = nullptr);
// Counts a call of the export Name: true when the seam fails it (the
// export then answers its error: a failed result code, or nothing handed out).
inline bool HostExportFails(std::wstring_view name) { return CountHostCall(HostExportId(name)) != HostFault::None; }

// What a host object's Invoke answers for a failed call, the exception
// information filled for Raise.
HRESULT AnswerHostFault(HostFault fault, std::uint64_t serial, EXCEPINFO* excep);

}  // namespace hostsim
