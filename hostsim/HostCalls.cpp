/*
 * Passes each host call to the counter that the process's executable exports, and turns the fault
 * it answers into what an Invoke returns.
 */
#include "HostCalls.h"

#include <string>

namespace hostsim {

namespace {

using CountHostCallFn = int(__stdcall*)(long id, unsigned long long* serial);

// The host executable's count; null in a program without it.
CountHostCallFn HostCallCounter() {
  // Looked up once, on the first call; a null result is kept too, and then calls get number 0 and
  // no fault.
  static const CountHostCallFn counter = reinterpret_cast<CountHostCallFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(nullptr), "HostSim_CountHostCall")));
  return counter;
}

}  // namespace

HostFault CountHostCall(DISPID id, std::uint64_t* serial) {
  unsigned long long number = 0;
  const CountHostCallFn counter = HostCallCounter();
  const int fault = counter ? counter(long(id), &number) : 0;
  if (serial) *serial = number;
  return HostFault(fault);
}

HRESULT AnswerHostFault(HostFault fault, std::uint64_t serial, EXCEPINFO* excep) {
  // Only Raise touches excep; its strings are allocated here and pass to the caller, who frees
  // them.
  if (fault != HostFault::Raise) return E_FAIL;
  if (excep) {
    const std::wstring text = L"The host failed call " + std::to_wstring(serial) + L".";
    *excep = EXCEPINFO{};
    excep->bstrDescription = SysAllocString(text.c_str());
    excep->bstrSource = SysAllocString(L"Host");
    excep->scode = E_FAIL;
  }
  return DISP_E_EXCEPTION;
}

}  // namespace hostsim
