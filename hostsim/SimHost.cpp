/*
 * Plays the host's side of a debug session: a board with a JTAG chain, a port, a channel and one
 * debug device per chip. Constructors register a handler for each dispatch number, and a module's
 * call comes in through Invoke and ends in that handler. Channel handlers turn calls into bit
 * streams for the shared SimJtagChain, while a debug device answers from its own fields or passes
 * the call on to the driver it was given. SimBoard builds and links these objects, and gathers
 * their counters and errors. Chips have to be added before Chip, Device or Dp is used.
 */
#include "SimHost.h"

#include "ModuleCalls.h"
#include "SimHostModules.h"

#include <stdexcept>

namespace hostsim {

// ---- timing ---------------------------------------------------------------

InvokeTimer::InvokeTimer() {
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  // A frequency of 0 becomes 1, so that Microseconds never divides by zero.
  FFrequency = f.QuadPart ? f.QuadPart : 1;
}

// A raw tick count with no fixed origin; only the difference of two calls has a meaning.
long long InvokeTimer::Now() {
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return t.QuadPart;
}

// Ticks are turned into time only here: 25 ticks at 10 MHz give 2.5.
double InvokeTimer::Microseconds() const { return double(FTicks) * 1e6 / double(FFrequency); }

// ---- JTAG device ----------------------------------------------------------

SimJtagDevice::SimJtagDevice(std::wstring name, std::uint32_t idcode) : FName(std::move(name)), FIdcode(idcode) {
  // The handlers read the fields when called, not when registered, so later changes to the device
  // show in the answers.
  Serve(disp::JTagDevice_GetBSDLEntity, "", [this](auto&, VARIANT* r) { SetResultObject(r, FEntity); return S_OK; });
  Serve(disp::JTagDevice_GetIdCode, "", [this](auto&, VARIANT* r) { SetResultInt(r, long(FIdcode)); return S_OK; });
  Serve(disp::JTagDevice_GetSecondaryId, "", [this](auto&, VARIANT* r) { SetResultInt(r, long(FSecondaryId)); return S_OK; });
  Serve(disp::JTagDevice_GetDeviceInformation, "", [this](auto&, VARIANT* r) { SetResultObject(r, FInformation); return S_OK; });
  Serve(disp::JTagDevice_GetName, "", [this](auto&, VARIANT* r) { SetResultString(r, FName); return S_OK; });
  Serve(disp::JTagDevice_AssignBSDLEntity, "o", [this](std::vector<VARIANT*>& a, VARIANT* r) {
    IDispatch* entity = a[0]->pdispVal;
    // Refused before the count, so FSamplings holds only calls that brought an entity.
    if (!entity) return E_INVALIDARG;
    ++FSamplings;
    const auto count = CallModule(entity, disp::BSDLEntity_GetPinCount).Unsigned();
    // If the entity gives no pin count the loop is skipped, and the call still answers true.
    for (long i = 0; count && i < long(*count); ++i) {
      ModuleAnswer pin = CallModule(entity, disp::BSDLEntity_GetPin, {ArgInt(i)});
      IDispatch* object = pin.Object();
      if (!object) continue;
      // Pins beyond the end of FSamples read as 0.
      const long value = std::size_t(i) < FSamples.size() ? FSamples[std::size_t(i)] : 0;
      CallModule(object, disp::SampledObject_SetCurrentValue, {ArgInt(value)});
      const auto cells = CallModule(object, disp::ScanPin_GetBoundaryCellCount).Unsigned();
      // Each boundary cell of the pin gets the same value as the pin itself, so the two agree.
      for (long c = 0; cells && c < long(*cells); ++c) {
        ModuleAnswer cell = CallModule(object, disp::ScanPin_GetBoundaryCell, {ArgInt(c)});
        if (cell.Object()) CallModule(cell.Object(), disp::SampledObject_SetCurrentValue, {ArgInt(value)});
      }
    }
    SetResultBool(r, true);
    return S_OK;
  });
  Serve(disp::JTagDevice_ResetBSDLEntity, "", [this](auto&, VARIANT*) {
    FEntity = FEntityAfterReset;
    return S_OK;
  });
}

// ---- JTAG channel ---------------------------------------------------------

SimJtagChannel::SimJtagChannel(std::shared_ptr<SimJtagChain> chain, SimRef<SimJtagPort> port)
    : FChain(std::move(chain)), FPort(std::move(port)) {
  using Args = std::vector<VARIANT*>;
  Serve(disp::JTagChannel_Open, "", [this](Args&, VARIANT* r) {
    // Counted even when FOpenAnswer makes the call answer false.
    ++FOpens;
    SetResultBool(r, FOpenAnswer);
    return S_OK;
  });
  Serve(disp::JTagChannel_Close, "", [this](Args&, VARIANT*) {
    ++FCloses;
    return S_OK;
  });
  Serve(disp::JTagChannel_GetJTagDevice, "i", [this](Args& a, VARIANT* r) {
    // A negative index becomes a huge key here; the sign test below keeps it from ever matching a
    // device.
    auto it = FDevices.find(std::size_t(a[0]->lVal));
    SetResultObject(r, a[0]->lVal >= 0 && it != FDevices.end() ? it->second.Get() : nullptr);
    return S_OK;
  });
  Serve(disp::JTagChannel_GetJtagPort, "", [this](Args&, VARIANT* r) {
    SetResultObject(r, FPort.Get());
    return S_OK;
  });
  Serve(disp::JTagChannel_MoveTAPState, "ii", [this](Args& a, VARIANT*) {
    const long from = a[0]->lVal, to = a[1]->lVal;
    // An unknown code is noted as a protocol error, and the chain does not move.
    if (!IsTapStateCode(from) || !IsTapStateCode(to)) {
      FChain->NoteProtocolError(L"MoveTAPState(" + std::to_wstring(from) + L", " + std::to_wstring(to) +
                                L"): no such TAP state");
      return E_INVALIDARG;
    }
    FChain->Move(TapState(from), TapState(to));
    return S_OK;
  });
  Serve(disp::JTagChannel_LoadIR, "ii", [this](Args& a, VARIANT*) {
    if (HRESULT hr = CheckIndex(a[1]->lVal, L"LoadIR"); FAILED(hr)) return hr;
    // One instruction per device in chain order, device 0 first: the addressed one gets the given
    // value, the others BYPASS. With IR lengths of 5 and 4 and index 1, the stream is five bypass
    // bits followed by the four bits of the value.
    Bits stream;
    for (std::size_t d = 0; d < FChain->Size(); ++d) {
      const SimTap& tap = FChain->Tap(d);
      Bits part = d == std::size_t(a[1]->lVal) ? ToBits(std::uint32_t(a[0]->lVal), tap.IrLength())
                                               : ToBits(tap.BypassInstruction(), tap.IrLength());
      stream.insert(stream.end(), part.begin(), part.end());
    }
    // No Goto is made around this scan, unlike in ShiftIR below.
    FChain->ShiftIr(stream);
    return S_OK;
  });
  Serve(disp::JTagChannel_ShiftIR, "ii", [this](Args& a, VARIANT*) {
    if (HRESULT hr = CheckIndex(a[1]->lVal, L"ShiftIR"); FAILED(hr)) return hr;
    // ShiftIR brings the chain to Shift-IR itself and leaves it in Run-Test/Idle afterwards, so
    // the caller makes no moves of its own.
    FChain->Goto(TapState::ShiftIr);
    Bits stream;
    for (std::size_t d = 0; d < FChain->Size(); ++d) {
      const SimTap& tap = FChain->Tap(d);
      Bits part = d == std::size_t(a[1]->lVal) ? ToBits(std::uint32_t(a[0]->lVal), tap.IrLength())
                                               : ToBits(tap.BypassInstruction(), tap.IrLength());
      stream.insert(stream.end(), part.begin(), part.end());
    }
    FChain->ShiftIr(stream);
    FChain->Goto(TapState::RunTestIdle);
    return S_OK;
  });
  Serve(disp::JTagChannel_ShiftDRString, "si", [this](Args& a, VARIANT* r) {
    const std::wstring text = ArgString(a[0]);
    // The text has its highest bit on the left, while the stream starts with the lowest: "110"
    // becomes the bits 0, 1, 1. All characters are checked before anything is shifted, so a bad
    // one leaves the chain alone.
    Bits target(text.size());
    for (std::size_t k = 0; k < text.size(); ++k) {
      if (text[k] != L'0' && text[k] != L'1') {
        FChain->NoteProtocolError(L"ShiftDRString: character other than '0' or '1'");
        return E_INVALIDARG;
      }
      target[text.size() - 1 - k] = text[k] == L'1';  // the last character goes first
    }
    Bits out;
    if (HRESULT hr = ShiftData(target, a[1]->lVal, L"ShiftDRString", out); FAILED(hr)) return hr;
    // The captured bits are turned round the same way, so the answer lines up with the text that
    // was sent, character for character.
    std::wstring answer(text.size(), L'0');
    for (std::size_t k = 0; k < text.size(); ++k) answer[text.size() - 1 - k] = out[k] ? L'1' : L'0';
    SetResultString(r, answer);
    return S_OK;
  });
  // The common part of SendDR and ExchangeDR. SendDR passes no result: the bits are shifted just
  // the same and what comes back is dropped.
  auto shiftNumber = [this](Args& a, VARIANT* r, const wchar_t* call) -> HRESULT {
    const long bits = a[1]->lVal;
    // The value travels in one 32-bit integer, so longer registers have to go through
    // ShiftDRString.
    if (bits < 1 || bits > 32) {
      FChain->NoteProtocolError(std::wstring(call) + L": bit count " + std::to_wstring(bits));
      return E_INVALIDARG;
    }
    Bits out;
    if (HRESULT hr = ShiftData(ToBits(std::uint32_t(a[0]->lVal), unsigned(bits)), a[2]->lVal, call, out); FAILED(hr))
      return hr;
    // A 32-bit answer with its top bit set arrives as a negative number: 0xFFFFFFFF is read as -1.
    if (r) SetResultInt(r, long(std::uint32_t(FromBits(out, 0, std::size_t(bits)))));
    return S_OK;
  };
  Serve(disp::JTagChannel_SendDR, "iii", [shiftNumber](Args& a, VARIANT*) { return shiftNumber(a, nullptr, L"SendDR"); });
  Serve(disp::JTagChannel_ExchangeDR, "iii", [shiftNumber](Args& a, VARIANT* r) { return shiftNumber(a, r, L"ExchangeDR"); });
}

HRESULT STDMETHODCALLTYPE SimJtagChannel::Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params,
                                                 VARIANT* result, EXCEPINFO* excep, UINT* argErr) {
  // Failed calls are timed too. The total goes into SimulatorMicroseconds, which tells the
  // simulator's share of a measured run.
  const long long start = InvokeTimer::Now();
  HRESULT hr = FakeHostObject::Invoke(id, iid, lcid, flags, params, result, excep, argErr);
  FTimer.Add(InvokeTimer::Now() - start);
  return hr;
}

HRESULT SimJtagChannel::CheckIndex(long index, const wchar_t* call) {
  // The sign is tested before the cast, which would turn -1 into a very large index.
  if (index >= 0 && std::size_t(index) < FChain->Size()) return S_OK;
  FChain->NoteProtocolError(std::wstring(call) + L": no device at chain index " + std::to_wstring(index));
  return E_INVALIDARG;
}

// The others are taken to be in BYPASS: one padding bit each.
Bits SimJtagChannel::PaddedStream(const Bits& target, long index) const {
  // Index zeros go ahead of the target's bits and one for each later device behind them. With
  // three devices and index 1, 8 bits become 1 + 8 + 1 = 10. The index must have been checked, or
  // the resize below would wrap.
  Bits stream(std::size_t(index), 0);
  stream.insert(stream.end(), target.begin(), target.end());
  stream.resize(stream.size() + FChain->Size() - 1 - std::size_t(index), 0);
  return stream;
}

HRESULT SimJtagChannel::ShiftData(const Bits& target, long index, const wchar_t* call, Bits& out) {
  if (HRESULT hr = CheckIndex(index, call); FAILED(hr)) return hr;
  Bits all = FChain->ShiftDr(PaddedStream(target, index));
  // What the target sent starts after the padding bits of the devices before it, at the same
  // offset where its own bits were put in.
  out.assign(all.begin() + index, all.begin() + index + std::ptrdiff_t(target.size()));
  return S_OK;
}

// ---- debug device ---------------------------------------------------------

SimTovikDevice::SimTovikDevice(SimRef<SimJtagChannel> channel, long chainIndex, const SimChipConfig& config)
    : FChannel(std::move(channel)),
      FIndex(chainIndex),
      FDeviceName(config.DeviceName),
      FFamilyName(config.FamilyName),
      FLibraryName(L"ST Microcontrollers"),
      FVendorName(L"STMicroelectronics"),
      FDeviceId(L"JTAG_" + std::to_wstring(chainIndex)) {
  using Args = std::vector<VARIANT*>;
  // Pairs a dispatch number with the string field that answers it, so one handler body serves
  // every name. The field is read at call time, which lets SetNames take effect later.
  struct NameRow {
    DISPID Id;
    std::wstring SimTovikDevice::* Field;
  };
  static constexpr NameRow kNames[] = {
      {disp::TovikDevice_GetDeviceName, &SimTovikDevice::FDeviceName},
      {disp::TovikDevice_GetFamilyName, &SimTovikDevice::FFamilyName},
      {disp::TovikDevice_GetLibraryName, &SimTovikDevice::FLibraryName},
      {disp::TovikDevice_GetVendorName, &SimTovikDevice::FVendorName},
      {disp::TovikDevice_GetDeviceId, &SimTovikDevice::FDeviceId},
  };
  for (const NameRow& row : kNames)
    Serve(row.Id, "", [this, field = row.Field](Args&, VARIANT* r) { SetResultString(r, this->*field); return S_OK; });
  Serve(disp::TovikDevice_GetJTagIndex, "", [this](Args&, VARIANT* r) { SetResultInt(r, FIndex); return S_OK; });
  Serve(disp::TovikDevice_GetJTagChannel, "", [this](Args&, VARIANT* r) {
    // Clearing FChannelPresent makes the device answer as if it had no channel, though it keeps
    // its reference.
    SetResultObject(r, FChannelPresent ? FChannel.Get() : nullptr);
    return S_OK;
  });
  Serve(disp::TovikDevice_GetDriver, "", [this](Args&, VARIANT* r) { SetResultObject(r, FDriver); return S_OK; });
  Serve(disp::TovikDevice_LittleEndian, "", [this](Args&, VARIANT* r) { SetResultBool(r, FLittleEndian); return S_OK; });
  FrontTheDriver();
  Serve(disp::TovikDevice_ReadDebugRegister, "ii", [this](Args& a, VARIANT* r) {
    const long bits = a[1]->lVal;
    const std::uint32_t value = DebugRegister(a[0]->lVal);
    // Keeps the low bits asked for: 8 bits of 0x1234 give 0x34. A width of 32 must not reach the
    // shift, which is undefined for it, so that and any width outside 1 to 31 returns the whole
    // value.
    SetResultInt(r, long(bits > 0 && bits < 32 ? value & ((1u << bits) - 1) : value));
    return S_OK;
  });
  Serve(disp::TovikDevice_WriteDebugRegister, "iii", [this](Args& a, VARIANT*) {
    FDebugRegisters[a[0]->lVal] = std::uint32_t(a[2]->lVal);
    return S_OK;
  });
  Serve(disp::TovikDevice_TransactionBegin, "", [this](Args&, VARIANT*) {
    ++FBegins;
    return S_OK;
  });
  Serve(disp::TovikDevice_TransactionEnd, "", [this](Args&, VARIANT*) {
    // An end without an open begin is counted apart, so a surplus end cannot hide behind a later
    // begin.
    if (FEnds >= FBegins) ++FUnmatchedEnds;
    else ++FEnds;
    return S_OK;
  });
}

namespace {

// A processor register as the host fronts it: the driver's register Index.
class SimProcessorRegister : public FakeHostObject {
public:
  // The driver pointer is kept without taking a reference, so the driver must outlive this object.
  SimProcessorRegister(IDispatch* driver, long index) {
    using Args = std::vector<VARIANT*>;
    SetServices({L"ProcessorRegister"});
    Accept(disp::ProcessorRegister_Update);
    // Each call goes to the driver with the register's index put first; SetValue adds the new
    // value as a second argument.
    const auto forward = [driver, index](DISPID id, VARIANT* r, std::initializer_list<VARIANT> more) {
      std::vector<VARIANT> args{ArgInt(index)};
      args.insert(args.end(), more.begin(), more.end());
      ModuleAnswer answer;
      switch (args.size()) {
        case 1: answer = CallModule(driver, id, {args[0]}); break;
        default: answer = CallModule(driver, id, {args[0], args[1]}); break;
      }
      // The driver's answer is copied only on success; a failure code goes back to the caller as
      // it is.
      if (SUCCEEDED(answer.Result) && r) VariantCopy(r, answer.Ptr());
      return answer.Result;
    };
    Serve(disp::ProcessorRegister_GetSize, "", [forward](Args&, VARIANT* r) { return forward(503768, r, {}); });
    Serve(disp::ProcessorRegister_GetValue, "", [forward](Args&, VARIANT* r) { return forward(503767, r, {}); });
    Serve(disp::ProcessorRegister_SetValue, "i", [forward](Args& a, VARIANT*) {
      return forward(503766, nullptr, {ArgInt(a[0]->lVal)});
    });
  }
};

// The host's memory space over the driver's space 0, offering IMemoryAccess
// as the host's spaces do.
class SimMemorySpace : public FakeHostObject, public IMemoryAccess {
public:
  explicit SimMemorySpace(IDispatch* driver) : FDriver(driver) { SetServices({L"MemorySpace"}); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    // IMemoryAccess is a second base at its own address, so the pointer has to be cast to it. The
    // reference is still taken on FakeHostObject, which keeps the count for both.
    if (out && IsEqualIID(iid, IID_IMemoryAccess)) {
      *out = static_cast<IMemoryAccess*>(this);
      FakeHostObject::AddRef();
      return S_OK;
    }
    return FakeHostObject::QueryInterface(iid, out);
  }
  // Both bases declare AddRef and Release; sending them to one counter lets a caller release
  // through either interface.
  ULONG STDMETHODCALLTYPE AddRef() override { return FakeHostObject::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return FakeHostObject::Release(); }

  HRESULT STDMETHODCALLTYPE MemoryRead(int32_t space, uint32_t* buffer, int64_t address, int32_t count,
                                       BOOL* success) override {
    // The space number changes on the way: callers say -1 for this space, and the driver is asked
    // for its space 0.
    IMemoryAccess* memory = Reach(space);
    return memory ? memory->MemoryRead(0, buffer, address, count, success) : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE MemoryWrite(int32_t space, uint32_t* buffer, int64_t address, int32_t count,
                                        BOOL* success) override {
    IMemoryAccess* memory = Reach(space);
    return memory ? memory->MemoryWrite(0, buffer, address, count, success) : E_FAIL;
  }
  long Reads() const { return FReads; }

private:
  // -1 is this space; the host knows no other index.
  IMemoryAccess* Reach(int32_t space) {
    ++FReads;
    // Any other number gives null, which MemoryRead and MemoryWrite turn into E_FAIL.
    return space == -1 ? MemoryAccessOf(FDriver) : nullptr;
  }
  IDispatch* FDriver;
  long FReads = 0;
};

}  // namespace

// Registers the calls that depend on the driver. It runs in the constructor, but FDriver is looked
// up at each call, so the driver can be set or changed later.
void SimTovikDevice::FrontTheDriver() {
  using Args = std::vector<VARIANT*>;
  // The state the driver answers; a driver that fails fails the host's call.
  Serve(disp::TovikDevice_GetStateText, "", [this](Args&, VARIANT* r) {
    if (!FDriver) return SetResultString(r, L""), S_OK;
    // The order decides the text: reset is asked about only if the processor is not running, and
    // Paused is what remains when both answers are false.
    for (const auto& [id, state] : {std::pair(served::Driver_ProcessorIsRunning, L"Running"),
                                    std::pair(served::Driver_ProcessorIsReset, L"Reset")}) {
      const ModuleAnswer answer = CallModule(FDriver, id);
      if (FAILED(answer.Result)) return answer.Result;
      if (answer.Bool().value_or(false)) return SetResultString(r, state), S_OK;
    }
    return SetResultString(r, L"Paused"), S_OK;
  });
  struct RunRow {
    DISPID Id, DriverId;
  };
  static constexpr RunRow kRunControl[] = {
      {disp::TovikDevice_SingleStepProcessor, 503794},
      {disp::TovikDevice_ResetProcessor, served::Driver_ResetProcessor},
      {disp::TovikDevice_PauseProcessor, served::Driver_PauseProcessor},
      {disp::TovikDevice_ContinueProcessor, served::Driver_ContinueProcessor},
  };
  for (const RunRow& row : kRunControl)
    Serve(row.Id, "", [this, driverId = row.DriverId](Args&, VARIANT*) {
      // Without a driver run control fails, whereas the state text above succeeds with an empty
      // string.
      return FDriver ? CallModule(FDriver, driverId).Result : E_FAIL;
    });
  // A register object for the driver's register Index; null outside its count.
  const auto reg = [this](VARIANT* r, std::optional<long> index) {
    if (!FDriver || !index) return SetResultObject(r, nullptr), S_OK;
    // A driver that gives no count is taken to have none, so each index then answers null.
    const long count = long(CallModule(FDriver, served::Driver_GetProcessorRegisterCount).Unsigned().value_or(0));
    if (*index < 0 || *index >= count) return SetResultObject(r, nullptr), S_OK;
    auto* object = new SimProcessorRegister(FDriver, *index);
    SetResultObject(r, object);
    // The result holds its own reference by now; this drops the one the object was created with.
    object->Release();
    return S_OK;
  };
  const auto indexOf = [this](DISPID id) -> std::optional<long> {
    const ModuleAnswer answer = CallModule(FDriver, id);
    if (FAILED(answer.Result) || !answer.Unsigned()) return std::nullopt;
    // Read as signed, so a driver's 0xFFFFFFFF becomes -1, which reg answers with a null object.
    return long(int32_t(*answer.Unsigned()));
  };
  Serve(disp::TovikDevice_GetProcessorRegister, "i", [reg](Args& a, VARIANT* r) { return reg(r, a[0]->lVal); });
  Serve(disp::TovikDevice_GetProcessorRegister_PC, "", [this, reg, indexOf](Args&, VARIANT* r) {
    // The driver is tested first because indexOf calls it without a check.
    return reg(r, FDriver ? indexOf(served::Driver_GetRegisterIndex_PC) : std::nullopt);
  });
  Serve(disp::TovikDevice_GetProcessorRegister_SP, "", [this, reg, indexOf](Args&, VARIANT* r) {
    return reg(r, FDriver ? indexOf(served::Driver_GetRegisterIndex_SP) : std::nullopt);
  });
  Serve(disp::TovikDevice_GetProgramMemorySpace, "", [this](Args&, VARIANT* r) {
    if (!FDriver) return SetResultObject(r, nullptr), S_OK;
    auto* space = new SimMemorySpace(FDriver);
    // Handed out as its FakeHostObject side, which serves IDispatch; callers get from there to
    // IMemoryAccess through QueryInterface.
    SetResultObject(r, static_cast<FakeHostObject*>(space));
    space->Release();
    return S_OK;
  });
}

HRESULT STDMETHODCALLTYPE SimTovikDevice::Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params,
                                                 VARIANT* result, EXCEPINFO* excep, UINT* argErr) {
  // The time includes whatever the driver does in calls passed on to it from here.
  const long long start = InvokeTimer::Now();
  HRESULT hr = FakeHostObject::Invoke(id, iid, lcid, flags, params, result, excep, argErr);
  FTimer.Add(InvokeTimer::Now() - start);
  return hr;
}

void SimTovikDevice::SetNames(std::wstring device, std::wstring family, std::wstring library, std::wstring vendor) {
  FDeviceName = std::move(device);
  FFamilyName = std::move(family);
  FLibraryName = std::move(library);
  FVendorName = std::move(vendor);
}

std::uint32_t SimTovikDevice::DebugRegister(long address) const {
  // A register never written reads as 0, and asking for it adds no entry.
  auto it = FDebugRegisters.find(address);
  return it == FDebugRegisters.end() ? 0 : it->second;
}

// ---- board ----------------------------------------------------------------

SimBoard::SimBoard()
    : FChain(std::make_shared<SimJtagChain>()),
      FPort(SimRef<SimJtagPort>::Adopt(new SimJtagPort)),
      FChannel(SimRef<SimJtagChannel>::Adopt(new SimJtagChannel(FChain, FPort))) {
  LoadHostModules();  // a host with a board has its own modules loaded
  // Starts the chain from a known state; AddBypass and AddStm32 do the same after each change to
  // it.
  FChain->ResetToIdle();
}

SimBoard::~SimBoard() = default;

std::unique_ptr<SimBoard> SimBoard::Stm32F103BehindBypass(const SimChipConfig& config) {
  auto board = std::make_unique<SimBoard>();
  // The bypass device has to be added before the chip, so that the chip is not first on the chain
  // and the padding of scans is exercised.
  board->AddBypass();
  board->AddStm32(config);
  return board;
}

std::size_t SimBoard::AddBypass(unsigned irLength, std::optional<std::uint32_t> idcode) {
  const std::size_t index = FChain->Add(std::make_unique<SimBypassTap>(irLength, idcode));
  // A device without an IDCODE reports 0.
  FChannel->SetJtagDevice(index, SimRef<SimJtagDevice>::Adopt(new SimJtagDevice(L"Bypass", idcode.value_or(0))));
  FChain->ResetToIdle();
  return index;
}

std::size_t SimBoard::AddStm32(const SimChipConfig& config) {
  auto chip = std::make_unique<SimCortexM3>(config);
  // The plain pointers are taken before ownership moves on: the DP comes to own the chip, and the
  // chain the DP. Those kept in the Target are good only as long as the chain keeps its devices.
  SimCortexM3* chipPtr = chip.get();
  auto dp = std::make_unique<SimJtagDp>(config.Idcode, std::move(chip));
  SimJtagDp* dpPtr = dp.get();
  const std::size_t index = FChain->Add(std::move(dp));
  FChannel->SetJtagDevice(index, SimRef<SimJtagDevice>::Adopt(new SimJtagDevice(config.DeviceName, config.Idcode)));
  FTargets.emplace(index, Target{dpPtr, chipPtr,
                                 SimRef<SimTovikDevice>::Adopt(new SimTovikDevice(FChannel, long(index), config))});
  FChain->ResetToIdle();
  return index;
}

std::size_t SimBoard::TargetIndex() const {
  if (FTargets.empty()) throw std::logic_error("SimBoard: no chip on the chain");
  // The default target when no index is given: the first entry of FTargets.
  return FTargets.begin()->first;
}

SimBoard::Target& SimBoard::At(std::optional<std::size_t> index) {
  // TargetIndex is evaluated even when an index is given, so a board without chips throws
  // logic_error here, and out_of_range is left for a wrong index on a board that has some.
  auto it = FTargets.find(index.value_or(TargetIndex()));
  if (it == FTargets.end()) throw std::out_of_range("SimBoard: no chip at that chain index");
  return it->second;
}

SimJtagDp& SimBoard::Dp(std::optional<std::size_t> index) { return *At(index).Dp; }
SimCortexM3& SimBoard::Chip(std::optional<std::size_t> index) { return *At(index).Chip; }
SimTovikDevice& SimBoard::Device(std::optional<std::size_t> index) { return *At(index).Device; }
IDispatch* SimBoard::DeviceDispatch(std::optional<std::size_t> index) { return At(index).Device.Get(); }

// Takes a snapshot: scans and moves from the chain, calls and time from the channel, and then the
// sums over all debug devices and their DPs.
SimCounters SimBoard::Counters() const {
  SimCounters c;
  c.IrScans = FChain->IrScans();
  c.DrScans = FChain->DrScans();
  c.TapMoves = FChain->TapMoves();
  c.ChannelCalls = FChannel->InvokeCount();
  c.SimulatorMicroseconds = FChannel->Timer().Microseconds();
  for (const auto& [index, t] : FTargets) {
    c.DeviceCalls += t.Device->InvokeCount();
    c.SimulatorMicroseconds += t.Device->Timer().Microseconds();
    c.DpScans += t.Dp->DpScans();
    c.ApScans += t.Dp->ApScans();
    c.WaitAnswers += t.Dp->WaitAnswers();
  }
  return c;
}

// Clears at each source what Counters adds up; a counter added there needs its reset here, or it
// would carry over into the next measurement.
void SimBoard::ResetCounters() {
  FChain->ResetCounters();
  FChannel->ResetInvokeCount();
  FChannel->Timer().Reset();
  for (auto& [index, t] : FTargets) {
    t.Device->ResetInvokeCount();
    t.Device->Timer().Reset();
    t.Dp->ResetCounters();
  }
}

void SimBoard::SetLogging(bool on) {
  FChannel->SetLogging(on);
  for (auto& [index, t] : FTargets) t.Device->SetLogging(on);
}

// Collected source by source: the chain, the channel, then each device with its DP. The list
// therefore does not show the order in which errors happened across them.
std::vector<std::wstring> SimBoard::ProtocolErrors() const {
  std::vector<std::wstring> all = FChain->ProtocolErrors();
  all.insert(all.end(), FChannel->KindErrors().begin(), FChannel->KindErrors().end());
  for (const auto& [index, t] : FTargets) {
    all.insert(all.end(), t.Device->KindErrors().begin(), t.Device->KindErrors().end());
    all.insert(all.end(), t.Dp->ProtocolFaults().begin(), t.Dp->ProtocolFaults().end());
  }
  return all;
}

}  // namespace hostsim
