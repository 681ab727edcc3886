/*
 * Gives served objects their reference count, their COM identity and the last answer to calls that
 * no derived level took. A derived level passes unknown dispatch identifiers up to the Invoke here
 * and asks the SupportsService here before trying its own names. The free functions at the end put
 * the same service question to any COM object through ISupportService.
 */
#include "ZUL.Types.h"

namespace tvk {

const IID IID_ISupportService = {0x1DEBA58E, 0x0DF5, 0x4081, {0x93, 0xE9, 0x0C, 0x17, 0x32, 0xE7, 0xDF, 0xAE}};

// The count is held at one while the object is constructed, so that a
// reference taken and dropped by a constructor cannot free it.
TAbstractSupportService::TAbstractSupportService() : FRefCount(1) {}

TAbstractSupportService::~TAbstractSupportService() = default;

// Lowers the count directly, because Release would delete the object on reaching zero. The first
// AddRef afterwards belongs to whoever receives the object.
void TAbstractSupportService::AfterConstruction() { InterlockedDecrement(&FRefCount); }

HRESULT STDMETHODCALLTYPE TAbstractSupportService::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  // IUnknown is reached through both bases, so one must be chosen; answering with the IDispatch
  // entry each time keeps the identity pointer the same, as COM requires.
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch))
    *out = static_cast<IDispatch*>(this);
  else if (IsEqualIID(iid, IID_ISupportService))
    *out = static_cast<ISupportService*>(this);
  else {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG STDMETHODCALLTYPE TAbstractSupportService::AddRef() { return ULONG(InterlockedIncrement(&FRefCount)); }

ULONG STDMETHODCALLTYPE TAbstractSupportService::Release() {
  // The new count is kept in a local, since the member is gone once the object has deleted itself.
  LONG n = InterlockedDecrement(&FRefCount);
  if (n == 0) delete this;
  return ULONG(n);
}

HRESULT STDMETHODCALLTYPE TAbstractSupportService::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params,
                                                          VARIANT* result, EXCEPINFO*, UINT*) {
  if (id != kDispSupportsService) return kE_NOTIMPL;
  try {
    Bstr name(ServedArgString(TServedArgs(params).Arg(1)));
    ByteBool supported = 0;
    HRESULT hr = SupportsService(name.Get(), &supported);  // virtual: the object's own levels answer
    if (FAILED(hr)) return hr;
    ServedResultBool(result, supported != 0);
    return S_OK;
  } catch (...) {
    // No C++ exception may cross into the COM caller, so it leaves as a result code.
    return kE_UNEXPECTED;
  }
}

HRESULT STDMETHODCALLTYPE TAbstractSupportService::SupportsService(BSTR, ByteBool* Supported) {
  // An unknown name is a successful "no": a failure code here would make SupportsLevel fail for
  // every derived level.
  if (Supported) *Supported = 0;
  return S_OK;
}

bool InstanceSupportsService(IUnknown* instance, const Bstr& serviceName) {
  if (!instance) return false;
  ComRef<ISupportService> ss;
  if (FAILED(instance->QueryInterface(IID_ISupportService, reinterpret_cast<void**>(ss.Receive()))) || !ss)
    return false;
  ByteBool supported = 0;
  CheckResult(ss->SupportsService(serviceName.Get(), &supported));
  return supported != 0;
}

bool InstanceSupportsService(IUnknown* instance, const WideString& serviceName) {
  return InstanceSupportsService(instance, Bstr(serviceName));
}

bool GetSupportedService(IUnknown* instance, const Bstr& serviceName, ComRef<IUnknown>& service) {
  // Emptied first, so the caller holds no old reference when the answer is no or the question
  // raises.
  service.Reset();
  if (!InstanceSupportsService(instance, serviceName)) return false;
  service = ComRef<IUnknown>(instance);
  return true;
}

bool GetSupportedService(IUnknown* instance, const WideString& serviceName, ComRef<IUnknown>& service) {
  return GetSupportedService(instance, Bstr(serviceName), service);
}

}  // namespace tvk
