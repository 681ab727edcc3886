/*
 * Answers automation calls from tables filled in beforehand, so that a client can be run against
 * scripted results, scripted failures and counted references. A call enters through Invoke, which
 * puts the arguments in natural order, logs them, and then lets a host fault, a fault set for the
 * DispID or the registered handler decide the answer, in that order. Serve, Before, Accept and the
 * Return methods only register handlers through On, so they must run before the calls they are
 * meant to answer. Once FTornDown is set, the COM entry points refuse and count the call instead
 * of doing their work.
 */
#include "FakeHostObject.h"

#include "HostCalls.h"

#include <memory>

namespace hostsim {

const IID IID_HostSupportService = {0x1DEBA58E, 0x0DF5, 0x4081, {0x93, 0xE9, 0x0C, 0x17, 0x32, 0xE7, 0xDF, 0xAE}};

// The log records an object argument by identity only: no reference, and
// never a call on it. The caller may free the object before the log goes (a
// dialog frees its own uncounted callback with itself).
static bool IsObject(const VARIANT& v) { return v.vt == VT_DISPATCH || v.vt == VT_UNKNOWN; }

// Overwrites the target without clearing it, so it must hold nothing that needs freeing. Strings
// and arrays are duplicated, while a by-reference value keeps pointing at the caller's storage.
static void LogCopy(VARIANT& to, const VARIANT& from) {
  VariantInit(&to);
  if (IsObject(from)) to = from;
  else VariantCopy(&to, const_cast<VARIANT*>(&from));
}

// Must mirror LogCopy: an object was stored without AddRef, so VariantClear here would release a
// reference the log never took.
static void LogClear(VARIANT& v) {
  if (IsObject(v)) VariantInit(&v);
  else VariantClear(&v);
}

static void ClearVariants(std::vector<VARIANT>& vs) {
  for (auto& v : vs) LogClear(v);
  vs.clear();
}

// The target is emptied first, so passing the same vector as both arguments would lose its
// contents.
static void CopyVariants(std::vector<VARIANT>& to, const std::vector<VARIANT>& from) {
  ClearVariants(to);
  // Every slot becomes VT_EMPTY before it is filled.
  to.assign(from.size(), VARIANT{});
  for (std::size_t i = 0; i < from.size(); ++i) LogCopy(to[i], from[i]);
}

LoggedCall::LoggedCall(const LoggedCall& o)
    : Serial(o.Serial),
      Id(o.Id),
      Flags(o.Flags),
      ArgCount(o.ArgCount),
      NullArgArray(o.NullArgArray),
      NamedArgs(o.NamedArgs) {
  CopyVariants(Args, o.Args);
  CopyVariants(Values, o.Values);
}

LoggedCall& LoggedCall::operator=(const LoggedCall& o) {
  // Without this test, self-assignment would clear Args and Values before copying from them.
  if (this != &o) {
    Serial = o.Serial;
    Id = o.Id;
    Flags = o.Flags;
    ArgCount = o.ArgCount;
    NullArgArray = o.NullArgArray;
    NamedArgs = o.NamedArgs;
    CopyVariants(Args, o.Args);
    CopyVariants(Values, o.Values);
  }
  return *this;
}

LoggedCall::~LoggedCall() {
  ClearVariants(Args);
  ClearVariants(Values);
}

// Converts the k-th value, counted from 0, so the text "42" reads as 42. An index past the end
// throws std::out_of_range. VT_I4 owns no memory, so nothing needs clearing afterwards.
long LoggedCall::Int(std::size_t k) const {
  VARIANT v;
  VariantInit(&v);
  VariantChangeType(&v, const_cast<VARIANT*>(&Values.at(k)), 0, VT_I4);
  return v.lVal;
}

long long LoggedCall::Int64(std::size_t k) const {
  VARIANT v;
  VariantInit(&v);
  VariantChangeType(&v, const_cast<VARIANT*>(&Values.at(k)), 0, VT_I8);
  return v.llVal;
}

// A string is taken by its stored length, so embedded nulls survive, and a null BSTR reads as
// empty. Other types are converted, and one that has no text form gives "<?>" rather than an
// error.
std::wstring LoggedCall::Str(std::size_t k) const {
  const VARIANT& a = Values.at(k);
  if (a.vt == VT_BSTR) return a.bstrVal ? std::wstring(a.bstrVal, SysStringLen(a.bstrVal)) : std::wstring();
  VARIANT v;
  VariantInit(&v);
  if (FAILED(VariantChangeType(&v, const_cast<VARIANT*>(&a), 0, VT_BSTR))) return L"<?>";
  std::wstring s = v.bstrVal ? std::wstring(v.bstrVal, SysStringLen(v.bstrVal)) : std::wstring();
  VariantClear(&v);
  return s;
}

FakeHostObject::FakeHostObject() = default;
FakeHostObject::~FakeHostObject() = default;

namespace {
// Plain values: they must still be there while other modules detach at process exit.
std::size_t gCallsAfterTearDown = 0;
// Null means that late calls are only counted.
FakeHostObject::TearDownHook gTearDownHook = nullptr;
}  // namespace

std::size_t FakeHostObject::CallsAfterTearDown() { return gCallsAfterTearDown; }

void FakeHostObject::SetTearDownHook(TearDownHook hook) { gTearDownHook = hook; }

// Every COM entry calls this before touching its own counters, and returns at once when it answers
// true. The count is shared by all objects of the process, and the hook receives the name of the
// entry that was called.
bool FakeHostObject::CalledAfterTearDown(const char* entry) const {
  if (!FTornDown) return false;
  ++gCallsAfterTearDown;
  if (gTearDownHook) gTearDownHook(entry);
  return true;
}

HRESULT STDMETHODCALLTYPE FakeHostObject::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (CalledAfterTearDown("QueryInterface")) {
    *out = nullptr;
    return RPC_E_DISCONNECTED;
  }
  ++FQueryInterfaces;
  *out = nullptr;
  // IUnknown goes out through the IDispatch base: the object has two interface bases, and COM
  // identity requires the same pointer for every IUnknown query.
  if (IsEqualIID(iid, IID_IUnknown)) *out = static_cast<IDispatch*>(this);
  else if (IsEqualIID(iid, IID_IDispatch) && FOffersDispatch) *out = static_cast<IDispatch*>(this);
  else if (IsEqualIID(iid, IID_HostSupportService) && FOffersSupport) *out = static_cast<IHostSupportService*>(this);
  if (!*out) return E_NOINTERFACE;
  // Goes through the public method, so a successful query also shows up in FAddRefs.
  AddRef();
  return S_OK;
}

ULONG STDMETHODCALLTYPE FakeHostObject::AddRef() {
  if (CalledAfterTearDown("AddRef")) return 0;
  ++FAddRefs;
  return ULONG(InterlockedIncrement(&FRefCount));
}

ULONG STDMETHODCALLTYPE FakeHostObject::Release() {
  // The count stays as it is after tear-down, so a late Release can't delete the object.
  if (CalledAfterTearDown("Release")) return 0;
  ++FReleases;
  LONG n = InterlockedDecrement(&FRefCount);
  if (n == 0) delete this;
  // Returns the local copy because the members are gone once the object has deleted itself.
  return ULONG(n);
}

HRESULT STDMETHODCALLTYPE FakeHostObject::GetTypeInfoCount(UINT*) {
  return CalledAfterTearDown("GetTypeInfoCount") ? RPC_E_DISCONNECTED : E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE FakeHostObject::GetTypeInfo(UINT, LCID, ITypeInfo**) {
  return CalledAfterTearDown("GetTypeInfo") ? RPC_E_DISCONNECTED : E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE FakeHostObject::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) {
  return CalledAfterTearDown("GetIDsOfNames") ? RPC_E_DISCONNECTED : E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE FakeHostObject::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                                  VARIANT* result, EXCEPINFO* excep, UINT*) {
  if (CalledAfterTearDown("Invoke")) return RPC_E_DISCONNECTED;
  ++FInvokes;
  std::uint64_t hostSerial = 0;
  const HostFault hostFault = CountHostCall(id, &hostSerial);
  const unsigned argCount = params && params->rgvarg ? params->cArgs : 0;
  std::vector<VARIANT*> live;
  live.reserve(argCount);
  // DISPPARAMS stores arguments last to first, so this turns them round: with three arguments, k =
  // 1 takes rgvarg[2], the first one. The pointers are to the caller's own variants, which lets a
  // handler write through by-reference arguments.
  for (unsigned k = 1; k <= argCount; ++k) live.push_back(&params->rgvarg[argCount - k]);
  if (FLogging) {
    // The process's host-call number where there is one: it orders the
    // calls of the stand-in host modules' objects too.
    static std::uint64_t serial = 0;
    LoggedCall call;
    // The local counter advances only for calls that have no host number, and all objects share
    // it.
    call.Serial = hostSerial ? hostSerial : ++serial;
    call.Id = id;
    call.Flags = flags;
    // Keeps the count the caller claimed, even without an array: cArgs 2 with a null rgvarg logs
    // ArgCount 2, NullArgArray true and no Args.
    call.ArgCount = params ? params->cArgs : 0;
    call.NullArgArray = !params || !params->rgvarg;
    if (params && params->rgdispidNamedArgs)
      call.NamedArgs.assign(params->rgdispidNamedArgs, params->rgdispidNamedArgs + params->cNamedArgs);
    for (VARIANT* v : live) {
      VARIANT copy;
      LogCopy(copy, *v);
      // The vector takes over what the copy owns, so the local is reinitialised below and not
      // cleared, which would free the string the log now holds.
      call.Args.push_back(copy);
      // Referenced objects and variants stay out of the values: their
      // referents are the caller's and gone after the call.
      VariantInit(&copy);
      // Strips the by-reference and array bits, so VT_BYREF | VT_I4 gives VT_I4.
      const VARTYPE base = VARTYPE(v->vt & VT_TYPEMASK);
      if (!(v->vt & VT_BYREF)) LogCopy(copy, *v);
      else if (base != VT_DISPATCH && base != VT_UNKNOWN && base != VT_VARIANT) VariantCopyInd(&copy, v);
      // Pushed even when left empty, so that Values and Args keep the same indexes.
      call.Values.push_back(copy);
    }
    // Logged before any answer is chosen, so refused calls are recorded too, and calls made from
    // inside a handler come after the one that caused them.
    FCalls.push_back(std::move(call));
  }

  if (hostFault != HostFault::None) return AnswerHostFault(hostFault, hostSerial, excep);
  if (auto f = FFaults.find(id); f != FFaults.end()) {
    const Fault& fault = f->second;
    // The details are filled in only for DISP_E_EXCEPTION and a caller that passed a structure;
    // the strings then belong to that caller. Any other fault returns its code alone.
    if (fault.Result == DISP_E_EXCEPTION && excep) {
      *excep = EXCEPINFO{};
      excep->bstrDescription = SysAllocString(fault.Description.c_str());
      excep->bstrSource = SysAllocString(fault.Source.c_str());
      excep->bstrHelpFile = SysAllocString(fault.HelpFile.c_str());
      excep->dwHelpContext = fault.HelpContext;
      excep->scode = fault.Scode;
    }
    return fault.Result;
  }
  auto h = FHandlers.find(id);
  if (h == FHandlers.end()) return FUnknownResult;
  VARIANT scratch;
  VariantInit(&scratch);
  // Handlers can write their result without a null check: when the caller wants none, it lands in
  // scratch and is released below.
  HRESULT hr = h->second(live, result ? result : &scratch);
  VariantClear(&scratch);
  return hr;
}

// Succeeds even for an unknown service; the answer is in Supported. Names compare without regard
// to case, and a null name counts as empty.
HRESULT STDMETHODCALLTYPE FakeHostObject::SupportsService(BSTR ServiceName, unsigned char* Supported) {
  if (CalledAfterTearDown("SupportsService")) return RPC_E_DISCONNECTED;
  std::wstring name = ServiceName ? std::wstring(ServiceName, SysStringLen(ServiceName)) : std::wstring();
  bool match = false;
  for (const auto& s : FServices) match = match || (_wcsicmp(s.c_str(), name.c_str()) == 0);
  if (Supported) *Supported = match ? 1 : 0;
  return S_OK;
}

// A letter outside the list maps to VT_EMPTY, so Serve then accepts only an empty argument in that
// place.
static VARTYPE KindType(char kind) {
  switch (kind) {
    case 'i': return VT_I4;
    case 'L': return VT_I8;
    case 's': return VT_BSTR;
    case 'b': return VT_BOOL;
    case 'o': return VT_DISPATCH;
    default: return VT_EMPTY;
  }
}

// Wraps the handler found at this moment, so the usual one must be registered first. Repeated
// calls nest, with the latest addition running first. When there was no handler, the call still
// answers FUnknownResult after the inside step.
void FakeHostObject::Before(DISPID id, std::function<void()> inside) {
  auto h = FHandlers.find(id);
  Handler usual = h != FHandlers.end() ? h->second : Handler();
  On(id, [this, inside = std::move(inside), usual = std::move(usual)](std::vector<VARIANT*>& args, VARIANT* result) {
    inside();
    return usual ? usual(args, result) : FUnknownResult;
  });
}

// Checks the count and then each type before the handler runs, and notes a mismatch in FKindErrors
// as well as failing the call. With kinds "is", the call must pass exactly a VT_I4 and then a
// VT_BSTR; a VT_I2 or a by-reference integer is refused, as nothing is converted.
void FakeHostObject::Serve(DISPID id, std::string_view argKinds, Handler handler) {
  On(id, [this, id, kinds = std::string(argKinds), handler = std::move(handler)](std::vector<VARIANT*>& args,
                                                                                   VARIANT* result) -> HRESULT {
    if (args.size() != kinds.size()) {
      FKindErrors.push_back(L"DispID " + std::to_wstring(id) + L": " + std::to_wstring(args.size()) +
                            L" arguments, expected " + std::to_wstring(kinds.size()));
      return DISP_E_BADPARAMCOUNT;
    }
    for (std::size_t k = 0; k < kinds.size(); ++k) {
      if (args[k]->vt != KindType(kinds[k])) {
        FKindErrors.push_back(L"DispID " + std::to_wstring(id) + L": argument " + std::to_wstring(k + 1) +
                              L" has type " + std::to_wstring(args[k]->vt) + L", expected " +
                              std::to_wstring(KindType(kinds[k])));
        return DISP_E_TYPEMISMATCH;
      }
    }
    return handler(args, result);
  });
}

// Like the other SetResult functions, it clears the old content first, so the variant must already
// be initialised.
void SetResultInt(VARIANT* r, long value) {
  VariantClear(r);
  r->vt = VT_I4;
  r->lVal = value;
}

void SetResultBool(VARIANT* r, bool value) {
  VariantClear(r);
  r->vt = VT_BOOL;
  r->boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

void SetResultString(VARIANT* r, std::wstring_view value) {
  VariantClear(r);
  r->vt = VT_BSTR;
  r->bstrVal = SysAllocStringLen(value.data(), UINT(value.size()));
}

void SetResultObject(VARIANT* r, IDispatch* object) {
  VariantClear(r);
  r->vt = VT_DISPATCH;
  r->pdispVal = object;
  // The reference belongs to whoever receives the result and is given up when that variant is
  // cleared.
  if (object) object->AddRef();
}

// Unlike LoggedCall::Str, it converts nothing: anything but a VT_BSTR reads as empty.
std::wstring ArgString(const VARIANT* arg) {
  if (!arg || arg->vt != VT_BSTR || !arg->bstrVal) return {};
  return std::wstring(arg->bstrVal, SysStringLen(arg->bstrVal));
}

void FakeHostObject::ReturnInt(DISPID id, long value) {
  On(id, [value](std::vector<VARIANT*>&, VARIANT* r) { SetResultInt(r, value); return S_OK; });
}

void FakeHostObject::ReturnInt64(DISPID id, long long value) {
  On(id, [value](std::vector<VARIANT*>&, VARIANT* r) { VariantClear(r); r->vt = VT_I8; r->llVal = value; return S_OK; });
}

void FakeHostObject::ReturnBool(DISPID id, bool value) {
  On(id, [value](std::vector<VARIANT*>&, VARIANT* r) { SetResultBool(r, value); return S_OK; });
}

void FakeHostObject::ReturnString(DISPID id, const std::wstring& value) {
  On(id, [value](std::vector<VARIANT*>&, VARIANT* r) { SetResultString(r, value); return S_OK; });
}

void FakeHostObject::ReturnDouble(DISPID id, double value) {
  On(id, [value](std::vector<VARIANT*>&, VARIANT* r) { VariantClear(r); r->vt = VT_R8; r->dblVal = value; return S_OK; });
}

void FakeHostObject::ReturnVariant(DISPID id, const VARIANT& value) {
  // Shared ownership is needed because copies of the handler would otherwise duplicate the raw
  // VARIANT and free its contents more than once. The value is cleared when the last copy goes.
  std::shared_ptr<VARIANT> held(new VARIANT, [](VARIANT* v) {
    VariantClear(v);
    delete v;
  });
  VariantInit(held.get());
  VariantCopy(held.get(), const_cast<VARIANT*>(&value));
  On(id, [held](std::vector<VARIANT*>&, VARIANT* r) {
    VariantClear(r);
    return VariantCopy(r, held.get());
  });
}

// Reports success and leaves the result variant as it was given.
void FakeHostObject::Accept(DISPID id) {
  On(id, [](std::vector<VARIANT*>&, VARIANT*) { return S_OK; });
}

void FakeHostObject::ReturnObject(DISPID id, IDispatch* object) {
  // The handler holds a plain pointer without a reference, so the object must live as long as
  // calls can reach this handler.
  On(id, [object](std::vector<VARIANT*>&, VARIANT* r) { SetResultObject(r, object); return S_OK; });
}

// Counts logged calls only, so those made while FLogging is off are missing, while calls answered
// with a fault are included.
std::size_t FakeHostObject::CallCount(DISPID id) const {
  std::size_t n = 0;
  for (const auto& c : FCalls) n += c.Id == id;
  return n;
}

}  // namespace hostsim
