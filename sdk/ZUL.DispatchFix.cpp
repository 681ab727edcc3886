/*
 * Makes one late-bound IDispatch call from a packed descriptor and a block of raw argument slots,
 * and hands the result back in the declared kind. FixedDispCallByID splits the descriptor,
 * InvokeByDescriptor has BuildInvokeArguments turn the slots into variants, calls the host and
 * writes by-reference strings back; then ConvertResult and StoreResult or ReturnResult deliver the
 * value. Temporary strings and copied variants belong to per-call tables whose destructors free
 * them, also when an error is thrown. Only the installed entry pointer and one shared empty string
 * outlive a call.
 */
#include "ZUL.DispatchFix.h"

#include <cstring>
#include <new>

namespace tvk {


namespace {

[[noreturn]] void RaiseNotSupported() { throw EOleError(L"Variant method calls not supported"); }

TDispReturn NoDispCallByID(void*, IDispatch*, const uint8_t*, const uint8_t*) {
  throw EOleError(L"No late-bound call entry is installed");
}

// Starts at a function that raises, and SetDispCallByIDProc swaps null for the same function, so
// callers can call through the entry without testing it.
TDispCallByIDProc gDispCallByID = &NoDispCallByID;

// One empty (not null) string for the module's empty 8-bit and UTF-16
// strings passed by value; it lives as long as the process.
BSTR SharedEmptyString() {
  static const BSTR empty = SysAllocStringLen(L"", 0);
  return empty;
}

template <class T>
T ReadSlot(const uint8_t* slot) {
  // Slots are packed without alignment padding, so an 8-byte value may directly follow a 4-byte
  // one; copying the bytes avoids a misaligned read.
  T value;
  std::memcpy(&value, slot, sizeof value);
  return value;
}

BSTR AllocWide(const std::wstring& s) { return s.empty() ? nullptr : AllocBstr(s); }

std::wstring AnsiToWide(const std::string& s) {
  if (s.empty()) return {};
  int n = MultiByteToWideChar(CP_ACP, 0, s.data(), int(s.size()), nullptr, 0);
  std::wstring w(std::size_t(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, s.data(), int(s.size()), w.data(), n);
  return w;
}

std::string WideToAnsi(BSTR b) {
  UINT len = SysStringLen(b);
  if (len == 0) return {};
  int n = WideCharToMultiByte(CP_ACP, 0, b, int(len), nullptr, 0, nullptr, nullptr);
  std::string s(std::size_t(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, b, int(len), s.data(), n, nullptr, nullptr);
  return s;
}

// The module's 8-bit or UTF-16 string as a wide string of a string-table entry.
BSTR ModuleStringToWide(uint8_t kind, const void* variable) {
  if (!variable) return nullptr;
  if (kind == kKindAnsiString) return AllocWide(AnsiToWide(*static_cast<const std::string*>(variable)));
  return AllocWide(*static_cast<const std::wstring*>(variable));
}

// Frees the strings of an EXCEPINFO when the call is over.
struct TExcepInfoGuard {
  EXCEPINFO Info{};
  ~TExcepInfoGuard() {
    SysFreeString(Info.bstrSource);
    SysFreeString(Info.bstrDescription);
    SysFreeString(Info.bstrHelpFile);
  }
};

[[noreturn]] void RaiseInvokeError(HRESULT hr, EXCEPINFO& info) {
  if (hr == DISP_E_EXCEPTION) {
    // A host may postpone filling the record, so its callback must run before any field is read.
    if (info.pfnDeferredFillIn) info.pfnDeferredFillIn(&info);
    // The texts are copied, because the guard in InvokeByDescriptor frees the BSTRs while the
    // stack unwinds.
    auto text = [](BSTR b) { return b ? std::wstring(b, SysStringLen(b)) : std::wstring(); };
    // An exception without a code of its own still fails.
    long code = info.scode != 0 ? info.scode : DISP_E_EXCEPTION;
    throw EOleException(text(info.bstrDescription), code, text(info.bstrSource), text(info.bstrHelpFile),
                        info.dwHelpContext);
  }
  throw EOleSysError(L"", hr);
}

// Kinds whose value a call stores or returns.
bool KindCarriesValue(uint8_t kind) {
  // Leaves out, for example, empty and null (0x00, 0x01), error (0x0A) and the module string kinds
  // 0x48 and 0x4A; ConvertResult passes a result declared as one of those through unchanged.
  return (kind >= 0x02 && kind <= 0x09) || (kind >= 0x0B && kind <= 0x0D) || (kind >= 0x10 && kind <= 0x15);
}

// Brings the host's result to the declared kind, so that the value field is
// read as what it is: empty and null give the kind's zero, an IUnknown is
// asked for IDispatch, anything else is converted (ChangeValueType) or refused.
void ConvertResult(VARIANT& v, uint8_t kind) {
  if (!KindCarriesValue(kind) || kind == kKindVariant || v.vt == kind) return;
  if (v.vt == VT_EMPTY || v.vt == VT_NULL) {
    VariantClear(&v);
    // VariantClear need only reset the type, so the bytes are zeroed as well: the value field must
    // read as 0, false or a null pointer for the new kind.
    std::memset(&v, 0, sizeof v);
    v.vt = kind;
    return;
  }
  if (kind == VT_DISPATCH && v.vt == VT_UNKNOWN) {
    IDispatch* disp = nullptr;
    if (v.punkVal) {
      HRESULT hr = v.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&disp));
      if (FAILED(hr) || !disp) throw EOleSysError(L"", FAILED(hr) ? hr : E_NOINTERFACE);
    }
    VariantClear(&v);
    v.vt = VT_DISPATCH;
    v.pdispVal = disp;
    return;
  }
  // Converting needs an empty target and V is still the source, so the result is built apart. V is
  // cleared only after success and then takes over the bytes of Converted, which therefore must
  // not be cleared.
  VARIANT converted;
  VariantInit(&converted);
  HRESULT hr = ChangeValueType(converted, v, kind);
  if (FAILED(hr)) throw EOleSysError(L"", hr);
  VariantClear(&v);
  v = converted;
}

// Stores the converted result at the caller's address and takes from V what
// is handed over.
void StoreResult(void* result, VARIANT& v, uint8_t kind) {
  auto copy = [&](const void* from, std::size_t n) { std::memcpy(result, from, n); };
  switch (kind) {
    case 0x02: case 0x0B: case 0x12: copy(&v.iVal, 2); break;
    case 0x03: case 0x04: case 0x13: copy(&v.lVal, 4); break;
    case 0x05: case 0x06: case 0x07: case 0x14: case 0x15: copy(&v.llVal, 8); break;
    case 0x10: case 0x11: copy(&v.bVal, 1); break;
    case 0x08: {
      // The old string is freed before the new one is stored, so the caller's address must hold a
      // valid BSTR or null on entry. Marking V empty moves ownership; otherwise clearing V later
      // would free the string the caller now has.
      BSTR old;
      std::memcpy(&old, result, sizeof old);
      SysFreeString(old);
      copy(&v.bstrVal, sizeof(BSTR));
      v.vt = VT_EMPTY;
      break;
    }
    case 0x09: case 0x0D: {
      IUnknown* old;
      std::memcpy(&old, result, sizeof old);
      if (old) old->Release();
      copy(&v.punkVal, sizeof(IUnknown*));
      v.vt = VT_EMPTY;
      break;
    }
    case 0x0C: {
      auto* target = static_cast<VARIANT*>(result);
      VariantClear(target);
      *target = v;
      v.vt = VT_EMPTY;
      break;
    }
    default: break;  // no value to store
  }
}

// Serves calls without a result address. Integers widen by the signedness of their kind: byte 0xFF
// gives -1 for kind 0x10 and 255 for 0x11. A currency comes back as its raw 64-bit integer, scaled
// by 10,000 (1.5 is 15000). For strings and interfaces V is marked empty, so the caller has to
// free or release them.
TDispReturn ReturnResult(VARIANT& v, uint8_t kind) {
  TDispReturn r;
  switch (kind) {
    case 0x02: case 0x0B: r.Int = v.iVal; break;
    case 0x10: r.Int = static_cast<int8_t>(v.bVal); break;
    case 0x11: r.Int = v.bVal; break;
    case 0x12: r.Int = v.uiVal; break;
    case 0x03: r.Int = v.lVal; break;
    case 0x13: r.Int = v.ulVal; break;
    case 0x04: r.Real = v.fltVal; break;
    case 0x05: r.Real = v.dblVal; break;
    case 0x07: r.Real = v.date; break;
    case 0x06: r.Int = v.cyVal.int64; break;
    case 0x14: r.Int = v.llVal; break;
    case 0x15: r.Int = static_cast<int64_t>(v.ullVal); break;
    case 0x08: r.Pointer = v.bstrVal; v.vt = VT_EMPTY; break;
    case 0x09: case 0x0D: r.Pointer = v.punkVal; v.vt = VT_EMPTY; break;
    default: break;
  }
  return r;
}

}  // namespace

HRESULT ChangeValueType(VARIANT& target, const VARIANT& source, VARTYPE to) {
  // A reference to nothing has no value to follow, also inside a variant it names.
  const auto nullReference = [](const VARIANT& v) { return (v.vt & VT_BYREF) && !v.byref; };
  if (nullReference(source) || (source.vt == (VT_BYREF | VT_VARIANT) && nullReference(*source.pvarVal)))
    return DISP_E_TYPEMISMATCH;
  VARIANT value;
  VariantInit(&value);
  HRESULT hr = VariantCopyInd(&value, const_cast<VARIANT*>(&source));
  if (SUCCEEDED(hr)) {
    // The mask drops the array and reference flags, so an array of objects counts as an object
    // too. Objects may still go to VT_DISPATCH or VT_UNKNOWN, which asks for an interface and not
    // for a value.
    const VARTYPE base = value.vt & VT_TYPEMASK;
    const bool object = base == VT_DISPATCH || base == VT_UNKNOWN || base == VT_RECORD;
    if (object && to != VT_DISPATCH && to != VT_UNKNOWN) hr = DISP_E_TYPEMISMATCH;
    else hr = VariantChangeTypeEx(&target, &value, LOCALE_INVARIANT, 0, to);
  }
  VariantClear(&value);
  return hr;
}

TStringRefTable::~TStringRefTable() {
  for (std::size_t i = 0; i < FUsed; ++i) SysFreeString(FEntries[i].Entry.Wide);
}

TStringRef& TStringRefTable::Take() {
  if (FUsed == FEntries.size()) throw EOleError(L"Too many string arguments");
  TStringRef* entry = new (&FEntries[FUsed].Entry) TStringRef{};
  ++FUsed;
  return *entry;
}

TInvokeArguments::~TInvokeArguments() {
  for (std::size_t i = 0; i < FVariants.size(); ++i)
    if (FOwned[i]) VariantClear(&FVariants[i]);
}

// Meant to run once on an empty object, before any element is filled: a second call would reset
// types and ownership marks without clearing what the variants hold.
void TInvokeArguments::Resize(std::size_t count) {
  FVariants.resize(count);
  FOwned.assign(count, false);
  for (auto& v : FVariants) VariantInit(&v);
}

void BuildInvokeArguments(const uint8_t* callDescription, const uint8_t* args, TStringRefTable& strings,
                          TInvokeArguments& variants, bool leftToRight) {
  (void)SharedEmptyString();
  const std::size_t count = callDescription[1];
  const uint8_t* kinds = callDescription + 3;
  variants.Resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const uint8_t kind = kinds[i];
    // IDispatch expects arguments last to first: with three arguments, the first declared one goes
    // to element 2 and the last to element 0.
    const std::size_t element = leftToRight ? i : count - 1 - i;
    VARIANT& v = variants[element];
    if (kind & kKindByRef) {
      const uint8_t base = kind & ~kKindByRef;
      void* target = ReadSlot<void*>(args);
      if (base == kKindAnsiString || base == kKindUnicodeString) {
        // The host gets the address of the entry's BSTR, not of the module's string, so it can
        // replace the text. The table is a fixed array, so that address stays valid while further
        // entries are taken. The Ansi or Unicode pointer tells InvokeByDescriptor where to copy
        // the text back.
        TStringRef& entry = strings.Take();
        entry.Wide = ModuleStringToWide(base, target);
        if (base == kKindAnsiString) entry.Ansi = static_cast<std::string*>(target);
        else entry.Unicode = static_cast<std::wstring*>(target);
        v.vt = VT_BSTR | VT_BYREF;
        v.pbstrVal = &entry.Wide;
      } else {
        v.vt = VT_BYREF | base;
        v.byref = target;
      }
      args += kPointerSlot;
      continue;
    }
    switch (kind) {
      case 0x00: case 0x01: v.vt = kind; break;
      case 0x02: v.vt = VT_I2; v.iVal = ReadSlot<SHORT>(args); break;
      case 0x03: v.vt = VT_I4; v.lVal = ReadSlot<LONG>(args); break;
      case 0x04: v.vt = VT_R4; v.fltVal = ReadSlot<FLOAT>(args); break;
      case 0x05: v.vt = VT_R8; v.dblVal = ReadSlot<DOUBLE>(args); break;
      case 0x06: v.vt = VT_CY; v.cyVal.int64 = ReadSlot<LONGLONG>(args); break;
      case 0x07: v.vt = VT_DATE; v.date = ReadSlot<DATE>(args); break;
      case 0x08: v.vt = VT_BSTR; v.bstrVal = ReadSlot<BSTR>(args); break;
      case 0x09: v.vt = VT_DISPATCH; v.pdispVal = ReadSlot<IDispatch*>(args); break;
      case 0x0A: v.vt = VT_ERROR; v.scode = DISP_E_PARAMNOTFOUND; break;
      case 0x0B: v.vt = VT_BOOL; v.boolVal = args[0] ? VARIANT_TRUE : VARIANT_FALSE; break;
      case 0x0C: {
        VARIANT source = ReadSlot<VARIANT>(args);
        // Source is only a bitwise view of the block's variant and must not be cleared; the copy
        // in V is marked as owned so that the destructor clears it.
        HRESULT hr = VariantCopy(&v, &source);
        if (FAILED(hr)) throw EOleSysError(L"", hr);
        variants.Own(element);
        break;
      }
      case 0x0D: v.vt = VT_UNKNOWN; v.punkVal = ReadSlot<IUnknown*>(args); break;
      case 0x10: v.vt = VT_I1; v.cVal = ReadSlot<CHAR>(args); break;
      case 0x11: v.vt = VT_UI1; v.bVal = ReadSlot<BYTE>(args); break;
      case 0x12: v.vt = VT_UI2; v.uiVal = ReadSlot<USHORT>(args); break;
      case 0x13: v.vt = VT_UI4; v.ulVal = ReadSlot<ULONG>(args); break;
      case 0x14: v.vt = VT_I8; v.llVal = ReadSlot<LONGLONG>(args); break;
      case 0x15: v.vt = VT_UI8; v.ullVal = ReadSlot<ULONGLONG>(args); break;
      case kKindAnsiString:
      case kKindUnicodeString: {
        const void* source = ReadSlot<const void*>(args);
        BSTR wide = ModuleStringToWide(kind, source);
        v.vt = VT_BSTR;
        if (!wide) {
          // The shared string must not enter the table, whose destructor would free it for the
          // whole process.
          v.bstrVal = SharedEmptyString();
        } else {
          TStringRef& entry = strings.Take();
          entry.Wide = wide;
          v.bstrVal = wide;
        }
        break;
      }
      default: RaiseNotSupported();
    }
    args += ArgumentSlotSize(kind);
  }
}

void InvokeByDescriptor(IDispatch* dispatch, const uint8_t* callDescription, const DISPID* dispIds,
                        const uint8_t* args, VARIANT* result) {
  if (!dispatch) throw EOleSysError(L"", E_POINTER);
  TStringRefTable strings;
  TInvokeArguments variants;
  BuildInvokeArguments(callDescription, args, strings, variants, false);

  const uint8_t callKind = callDescription[0];
  const UINT count = callDescription[1];
  const UINT named = callDescription[2];
  std::vector<DISPID> namedIds(dispIds + 1, dispIds + 1 + named);
  DISPPARAMS params{};
  params.rgvarg = count ? variants.Data() : nullptr;
  params.cArgs = count;
  WORD flags = callKind;
  if (callKind == kCallPropertyPut) {
    // Element 0 is the last declared argument, which for a property put is the new value; an
    // object value is assigned by reference. DISPID_PROPERTYPUT goes first in the name list
    // because names pair with the variants from element 0 on.
    if (count > 0 && (variants[0].vt == VT_DISPATCH || variants[0].vt == VT_UNKNOWN))
      flags = DISPATCH_PROPERTYPUTREF;
    namedIds.insert(namedIds.begin(), DISPID_PROPERTYPUT);
  } else if (callKind == kCallMethod && count == 0) {
    flags = DISPATCH_METHOD | DISPATCH_PROPERTYGET;  // a result location is always passed
  }
  params.rgdispidNamedArgs = namedIds.empty() ? nullptr : namedIds.data();
  params.cNamedArgs = UINT(namedIds.size());

  TExcepInfoGuard excep;
  HRESULT hr = dispatch->Invoke(dispIds[0], IID_NULL, 0, flags, &params, result, &excep.Info, nullptr);
  // Raising here skips the copy-back below, so after a failed call the caller's strings still hold
  // their old text.
  if (FAILED(hr)) RaiseInvokeError(hr, excep.Info);

  // The host may have replaced the strings passed by reference: hand them back.
  for (std::size_t i = 0; i < strings.Used(); ++i) {
    TStringRef& entry = strings[i];
    if (entry.Ansi) *entry.Ansi = WideToAnsi(entry.Wide);
    else if (entry.Unicode) *entry.Unicode = std::wstring(entry.Wide ? entry.Wide : L"", SysStringLen(entry.Wide));
  }
}

TDispReturn FixedDispCallByID(void* result, IDispatch* dispatch, const uint8_t* descriptor, const uint8_t* args) {
  // The DispID list has one entry: named arguments have nowhere to come from.
  if (descriptor[kDescNamedArgCount] != 0) throw EOleError(L"Named arguments are not supported");
  const DISPID dispIds[1] = {DescriptorDispId(descriptor)};
  const uint8_t kind = descriptor[kDescResultKind];
  Variant value;
  InvokeByDescriptor(dispatch, descriptor + kDescCallDescription, dispIds, args, value.Ptr());
  // Conversion comes before both ways out, as StoreResult and ReturnResult read the variant field
  // by the declared kind without looking at its type.
  ConvertResult(*value.Ptr(), kind);
  if (result) {
    StoreResult(result, *value.Ptr(), kind);
    return {};
  }
  return ReturnResult(*value.Ptr(), kind);
}

TDispCallByIDProc DispCallByIDProc() { return gDispCallByID; }

TDispCallByIDProc SetDispCallByIDProc(TDispCallByIDProc proc) {
  TDispCallByIDProc old = gDispCallByID;
  gDispCallByID = proc ? proc : &NoDispCallByID;
  return old;
}

bool DispatchFixStartup() {
  gDispCallByID = &FixedDispCallByID;
  return true;
}

}  // namespace tvk
