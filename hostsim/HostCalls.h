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

namespace hostsim {

// How the host answers a call the seam fails.
enum class HostFault : int {
  None = 0,   // as usual
  Error = 1,  // a failed result code (E_FAIL), no exception information
  Raise = 2,  // DISP_E_EXCEPTION with exception information; an export answers its error
};

// Counts one host call and answers how the host answers it. Serial gets the
// call's number (0 in a program without the host executable's count, where
// nothing fails).
HostFault CountHostCall(std::uint64_t* serial = nullptr);

// What a host object's Invoke answers for a failed call, the exception
// information filled for Raise.
HRESULT AnswerHostFault(HostFault fault, std::uint64_t serial, EXCEPINFO* excep);

}  // namespace hostsim
