#include "Tovik.ARM.ADIv5.h"

#include "Extension.Util.h"
#include "Tovik.Utils.h"

#include <windows.h>

#include <cwchar>
#include <iterator>

namespace tvk {

using namespace adiv5;

namespace {

WideString Hex(uint32_t value) {
  wchar_t text[12];
  std::swprintf(text, std::size(text), L"0x%x", value);
  return text;
}

// The TAP's way through one scan. A channel call that fails or raises part
// way leaves the TAP where the last call that went through took it; the walk
// then takes it back to Run-Test/Idle from there, where every scan starts.
// When that walk back fails too (the link is gone), Left keeps where the TAP
// stayed, and the next scan first walks it back from there: moves named from
// Run-Test/Idle would otherwise clock it down a wrong path for good. A TAP
// left in Shift-DR holds the port's capture, which the way back through
// Update-DR would run as a request: the harmless read kept for it is shifted
// in first.
class TTapWalk {
public:
  TTapWalk(const IJTagChannel& channel, int32_t index, int32_t& left, WideString& leftRequest)
      : FChannel(channel), FLeft(left), FLeftRequest(leftRequest) {
    if (FLeft == TAP_RUN_TEST_IDLE) return;
    if (FLeft == TAP_SHIFT_DR && !FLeftRequest.empty()) {
      FChannel.ShiftDRString(FLeftRequest, index);
      FLeft = TAP_EXIT1_DR;
    }
    FLeftRequest.clear();
    FChannel.MoveTAPState(FLeft, TAP_RUN_TEST_IDLE);
    FLeft = TAP_RUN_TEST_IDLE;
  }
  TTapWalk(const TTapWalk&) = delete;
  TTapWalk& operator=(const TTapWalk&) = delete;
  ~TTapWalk() {
    if (FState == TAP_RUN_TEST_IDLE) return;
    try {
      FChannel.MoveTAPState(FState, TAP_RUN_TEST_IDLE);
    } catch (...) {
      FLeft = FState;  // the call's own error is the one passed on
      if (FState == TAP_SHIFT_DR) FLeftRequest = FPending;
    }
  }

  void Move(int32_t from, int32_t to) {
    FChannel.MoveTAPState(from, to);
    FState = to;
  }
  // A shift that went through ends in its Exit1 state.
  void Reached(int32_t state) { FState = state; }
  // The read to shift in before leaving Shift-DR, when it could not be now.
  void Pending(WideString request) { FPending = std::move(request); }

private:
  const IJTagChannel& FChannel;
  int32_t& FLeft;
  WideString& FLeftRequest;
  WideString FPending;
  int32_t FState = TAP_RUN_TEST_IDLE;
};

// One scan on the host's channel at a time. A host that runs its messages
// while it answers a call of a scan can call a driver again from there; a
// scan that call makes would move SELECT, CSW or TAR, or take the posted
// result, between two scans of a register access that is half done, which
// then reaches or answers another address. The nested call fails instead,
// before anything of it reaches the port.
class TScanInProgress {
public:
  TScanInProgress() {
    if (sActive) throw Exception(L"The debug port is busy with another request");
    sActive = true;
  }
  ~TScanInProgress() { sActive = false; }
  TScanInProgress(const TScanInProgress&) = delete;
  TScanInProgress& operator=(const TScanInProgress&) = delete;

private:
  static inline constinit bool sActive = false;
};

}  // namespace

// ---- transport on the host's JTAG channel ----------------------------------

WideString TJTagChannelDapTransport::AccessRequest(uint32_t value, uint32_t address, bool read) {
  const uint32_t low = ((address >> 1) & 6) | (read ? 1u : 0u);
  return FormatBinary(value, 32) + FormatBinary(low, 3);
}

WideString TJTagChannelDapTransport::HarmlessRequest(uint32_t instruction, uint32_t address) {
  // RDBUFF only hands out the last result. A banked data register reaches
  // the bus whichever of the four runs: the one the access names is read.
  // Elsewhere TAR (CFG in the identification bank) is read, which reaches
  // no bus at all.
  if (instruction != JTAG_DP_APACC) return AccessRequest(0, DP_RDBUFF, true);
  if ((address & 0xF0) == AP_REG_BD0) return AccessRequest(0, address, true);
  return AccessRequest(0, AP_REG_TAR, true);
}

bool TJTagChannelDapTransport::Channel(IJTagChannel& channel, int32_t& index) const {
  const ITovikDevice device = FDevice ? CallHandler(FDevice) : ITovikDevice();
  if (!device) return false;
  channel = device.GetJTagChannel();
  if (!channel) return false;
  index = device.GetJTagIndex();
  return true;
}

bool TJTagChannelDapTransport::AccessScan(uint32_t instruction, uint32_t address, bool read, uint32_t value,
                                          TDapScanAnswer& answer) {
  const TScanInProgress scanning;
  FLastPort.reset();
  IJTagChannel channel;
  int32_t index = 0;
  if (!Channel(channel, index)) return false;
  FLastPort = TDapPort{channel.ToPointer(), index};
  WideString out;
  {
    TTapWalk walk(channel, index, FTapLeft, FTapLeftRequest);
    walk.Move(TAP_RUN_TEST_IDLE, TAP_SHIFT_IR);
    channel.LoadIR(instruction, index);
    walk.Reached(TAP_EXIT1_IR);
    walk.Move(TAP_EXIT1_IR, TAP_SHIFT_DR);
    try {
      out = channel.ShiftDRString(AccessRequest(read ? 0 : value, address, read), index);
    } catch (...) {
      // The port captured its last answer on the way in, and every way back
      // to Run-Test/Idle passes Update-DR, which runs what the register holds
      // as a request: a read that reaches nothing the access does not name
      // goes in first. A refused one leaves the walk back as it was.
      const WideString harmless = HarmlessRequest(instruction, address);
      try {
        channel.ShiftDRString(harmless, index);
        walk.Reached(TAP_EXIT1_DR);
      } catch (...) {
        walk.Pending(harmless);
      }
      throw;
    }
    walk.Reached(TAP_EXIT1_DR);
    walk.Move(TAP_EXIT1_DR, TAP_RUN_TEST_IDLE);
  }
  // The answer's fixed ranges are cut out of it: a short one is no answer,
  // and neither is one whose ranges hold anything but bits (a blank or a
  // mark there would shift or zero the value the port shifted out).
  if (out.size() < DAP_SCAN_LENGTH) return false;
  const std::wstring_view fields = std::wstring_view(out).substr(0, DAP_SCAN_LENGTH);
  if (fields.find_first_not_of(L"01") != std::wstring_view::npos) return false;
  uint32_t ack = 0;
  if (!ParseBinaryText(fields.substr(0, 32), answer.Data) || !ParseBinaryText(fields.substr(32, 3), ack)) return false;
  answer.Ack = uint8_t(ack);
  return true;
}

bool TJTagChannelDapTransport::InstructionScan(uint32_t instruction) {
  const TScanInProgress scanning;
  IJTagChannel channel;
  int32_t index = 0;
  if (!Channel(channel, index)) return false;
  TTapWalk walk(channel, index, FTapLeft, FTapLeftRequest);
  walk.Move(TAP_RUN_TEST_IDLE, TAP_SHIFT_IR);
  channel.LoadIR(instruction, index);
  walk.Reached(TAP_EXIT1_IR);
  walk.Move(TAP_EXIT1_IR, TAP_RUN_TEST_IDLE);
  return true;
}

// ---- engine -----------------------------------------------------------------

bool TJTagChannelDapTransport::LastPort(TDapPort& port) const {
  if (!FLastPort) return false;
  port = *FLastPort;
  return true;
}

TADIv5Engine::TADIv5Engine(std::unique_ptr<IDapTransport> transport, TADIv5Hooks hooks)
    : FTransport(std::move(transport)), FHooks(std::move(hooks)) {
  FNextEngine = sEngines;
  sEngines = this;
}

TADIv5Engine::~TADIv5Engine() {
  for (TADIv5Engine** link = &sEngines; *link; link = &(*link)->FNextEngine)
    if (*link == this) {
      *link = FNextEngine;
      break;
    }
  if (sLastScanner == this) sLastScanner = nullptr;
}

void TADIv5Engine::ForgetPortRegisters() {
  FDPSelectValue = FApCswValue = FApTarValue = CACHE_INVALID;
  FApTarKnown = false;
}

void TADIv5Engine::ScanBegun() noexcept {
  TDapPort port;
  if (!FTransport->LastPort(port)) return;
  // Scans of one engine in a row on one port change nothing another knows.
  if (sLastScanner == this && FPort == port) return;
  for (TADIv5Engine* engine = sEngines; engine; engine = engine->FNextEngine)
    if (engine != this && engine->FPort == port) engine->ForgetPortRegisters();
  FPort = port;
  sLastScanner = this;
}

void TADIv5Engine::Log(TDapLogKind kind, const WideString& text) { CallHandler(FHooks.Log, kind, text); }

void TADIv5Engine::Wait(unsigned milliseconds) {
  if (FHooks.Wait) CallHandler(FHooks.Wait, milliseconds);
  else ::Sleep(milliseconds);
}

void TADIv5Engine::HostDeviceChanged() {
  ClearStatusCheckGuard();
  ForgetPortRegisters();
  // A pending overrun stays pending: when the device is the same port, it
  // still drops every access-port request, and the next read would pass the
  // stale answer on as data. Clearing it on another port costs one scan.
}

// Every scan passes here. A WAIT with overrun detection on has set
// STICKYORUN, and the port runs no access-port request until it is cleared.
bool TADIv5Engine::Scan(uint32_t instruction, uint32_t address, bool read, uint32_t value, TDapScanAnswer& answer) {
  // Made, failed or raised, the scan may have reached the port.
  struct TAfterScan {
    TADIv5Engine& Engine;
    ~TAfterScan() { Engine.ScanBegun(); }
  } after{*this};
  if (!FTransport->AccessScan(instruction, address, read, value, answer)) return false;
  if (answer.Ack == JTAG_ACK_WAIT && OverrunDetectionOn()) FOverrunPending = true;
  return true;
}

bool TADIv5Engine::ScanRead(uint32_t instruction, uint32_t address, uint8_t& ack, uint32_t& data) {
  TDapScanAnswer answer;
  if (!Scan(instruction, address, true, 0, answer)) return false;
  ack = answer.Ack;
  data = answer.Data;
  return true;
}

bool TADIv5Engine::ScanReadRequest(uint32_t instruction, uint32_t address, uint32_t& data) {
  TDapScanAnswer answer;
  if (!Scan(instruction, address, true, 0, answer)) return false;
  data = answer.Data;
  return true;
}

bool TADIv5Engine::ScanWrite(uint32_t instruction, uint32_t address, uint32_t value, uint8_t& ack) {
  TDapScanAnswer answer;
  if (!Scan(instruction, address, false, value, answer)) return false;
  ack = answer.Ack;
  return true;
}

bool TADIv5Engine::OverrunDetectionOn() const {
  return FDpCtrlStat != CACHE_INVALID && (FDpCtrlStat & ORUNDETECT) != 0;
}

uint32_t TADIv5Engine::CtrlStatRequests() const {
  return FDpCtrlStat != CACHE_INVALID ? FDpCtrlStat : CDBGPWRUPREQ | CSYSPWRUPREQ;
}

bool TADIv5Engine::ClearStickyOverrun() {
  uint32_t ignored = 0;
  if (!AcceptedScan(JTAG_DP_DPACC, DP_CTRL_STAT, false, CtrlStatRequests() | STICKYORUN, ignored)) return false;
  FOverrunPending = false;
  return true;
}

// A WAIT-ed request was dropped by the port and is scanned again on its own:
// re-issuing the whole register access could run a transfer twice (an
// auto-incrementing DRW access would move on to the next word).
bool TADIv5Engine::AcceptedScan(uint32_t instruction, uint32_t address, bool read, uint32_t value,
                                uint32_t& data) {
  if (instruction == JTAG_DP_APACC && FOverrunPending && !ClearStickyOverrun()) return false;
  for (unsigned retries = 0;; ++retries) {
    TDapScanAnswer answer;
    if (!Scan(instruction, address, read, value, answer)) return false;
    FAck = answer.Ack;
    if (answer.Ack == JTAG_ACK_OK_FAULT) {
      // The port answers again: a check latched while it did not is lifted,
      // or every later access would fail until a reset of the core.
      if (FCheckLatched) ClearStatusCheckGuard();
      data = answer.Data;
      return true;
    }
    if (answer.Ack != JTAG_ACK_WAIT || retries == ACK_RETRIES) return false;
    if (instruction == JTAG_DP_APACC && FOverrunPending && !ClearStickyOverrun()) return false;
  }
}

bool TADIv5Engine::ReadDapRegister(uint32_t instruction, uint32_t address, uint32_t& value) {
  value = 0;
  uint32_t previous = 0, result = 0;
  if (!AcceptedScan(instruction, address, true, 0, previous) ||
      !AcceptedScan(JTAG_DP_DPACC, DP_RDBUFF, true, 0, result))
    return false;
  value = result;
  if (instruction == JTAG_DP_APACC && FTransMode == TRANS_MODE_MAINTENANCE) return CheckDebugPortStatus();
  return true;
}

bool TADIv5Engine::WriteDapRegister(uint32_t instruction, uint32_t address, uint32_t value) {
  uint32_t previous = 0;
  if (!AcceptedScan(instruction, address, false, value, previous)) return false;
  if (instruction == JTAG_DP_APACC && FTransMode == TRANS_MODE_MAINTENANCE) return CheckDebugPortStatus();
  return true;
}

bool TADIv5Engine::ReadDP(uint32_t address, uint32_t& value) { return ReadDapRegister(JTAG_DP_DPACC, address, value); }

bool TADIv5Engine::WriteDP(uint32_t address, uint32_t value) { return WriteDapRegister(JTAG_DP_DPACC, address, value); }

// A register write that failed or raised may still have landed (a channel
// call after the data shift that failed, say): its cache is unknown until a
// write of it is known to have gone through.
bool TADIv5Engine::SelectApBank(uint32_t address) {
  const uint32_t bank = address & AP_BANK_MASK;
  if (bank == FDPSelectValue) return true;
  FDPSelectValue = CACHE_INVALID;
  if (!WriteDP(DP_SELECT, bank | FApSelect)) return false;
  FDPSelectValue = bank;
  return true;
}

bool TADIv5Engine::ReadAP(uint32_t address, uint32_t& value) {
  value = 0;
  return SelectApBank(address) && ReadDapRegister(JTAG_DP_APACC, address, value);
}

bool TADIv5Engine::WriteAP(uint32_t address, uint32_t value) {
  return SelectApBank(address) && WriteDapRegister(JTAG_DP_APACC, address, value);
}

bool TADIv5Engine::SetMemApCswTar(uint32_t bits, uint32_t address) {
  const uint32_t csw = bits | CSW_DBG_SW_ACCESS;
  if (csw != FApCswValue) {
    FApCswValue = CACHE_INVALID;
    if (!WriteAP(AP_REG_CSW, csw)) return false;
    FApCswValue = csw;
  }
  // 0xFFFFFFFF is an address too: the cache's own mark cannot tell it from
  // a TAR nobody knows, and the access would go wherever TAR last pointed.
  if (!FApTarKnown || address != FApTarValue) {
    FApTarValue = CACHE_INVALID;
    FApTarKnown = false;
    if (!WriteAP(AP_REG_TAR, address)) return false;
    FApTarValue = address;
    FApTarKnown = true;
  }
  // The port moves TAR by itself after an incrementing transfer.
  if (bits & CSW_ADDRINC_MASK) {
    FApTarValue = CACHE_INVALID;
    FApTarKnown = false;
  }
  return true;
}

bool TADIv5Engine::ReadWordBanked(uint32_t address, uint32_t& value) {
  value = 0;
  FTransMode = TRANS_MODE_MEMORY;
  return SetMemApCswTar(CSW_32BIT, address & ~0xFu) && ReadAP(AP_REG_BD0 | (address & 0xC), value);
}

bool TADIv5Engine::WriteWordBanked(uint32_t address, uint32_t value) {
  FTransMode = TRANS_MODE_MEMORY;
  return SetMemApCswTar(CSW_32BIT, address & ~0xFu) && WriteAP(AP_REG_BD0 | (address & 0xC), value);
}

bool TADIv5Engine::ReadWordChecked(uint32_t address, uint32_t& value) {
  return ReadWordBanked(address, value) && CheckDebugPortStatus();
}

bool TADIv5Engine::WriteWordChecked(uint32_t address, uint32_t value) {
  return WriteWordBanked(address, value) && CheckDebugPortStatus();
}

bool TADIv5Engine::PowerUpDebugPort() {
  ++FPowerUps;
  FApSelect = 0;
  FDpCtrlStat = FDPSelectValue = FApCswValue = FApTarValue = CACHE_INVALID;
  FApTarKnown = false;
  FTransMode = TRANS_MODE_MAINTENANCE;

  uint32_t ctrlStat = 0;
  if (!ReadDP(DP_CTRL_STAT, ctrlStat) || !WriteDP(DP_CTRL_STAT, DP_POWERUP_PROBE) || !ReadDP(DP_CTRL_STAT, ctrlStat))
    return false;
  FDpCtrlStat = CDBGPWRUPREQ | CSYSPWRUPREQ;
  if (!WriteDP(DP_CTRL_STAT, FDpCtrlStat) || !ReadDP(DP_CTRL_STAT, ctrlStat)) return false;

  // Running out of polls is no failure: the power-up goes on.
  struct AckWait {
    uint32_t Bit;
    const wchar_t* Text;
  };
  static constexpr AckWait kAckWaits[] = {{CDBGPWRUPACK, L"DAP : wait CDBGPWRUPACK"},
                                          {CSYSPWRUPACK, L"DAP : wait CSYSPWRUPACK"}};
  for (const AckWait& wait : kAckWaits) {
    for (unsigned poll = 0; poll < POWERUP_ACK_POLLS && !(ctrlStat & wait.Bit); ++poll) {
      if (Logging()) Log(TDapLogKind::Debug, wait.Text);
      if (!ReadDP(DP_CTRL_STAT, ctrlStat)) return false;
      Wait(POWERUP_POLL_DELAY_MS);
    }
  }

  if (!ReadDP(DP_CTRL_STAT, ctrlStat)) return false;
  FDpCtrlStat = CDBGPWRUPREQ | CSYSPWRUPREQ | ORUNDETECT;
  if (!WriteDP(DP_CTRL_STAT, FDpCtrlStat) || !ReadDP(DP_CTRL_STAT, ctrlStat)) return false;
  // No access-port request of this power-up has run yet: an overrun showing
  // now (a WAIT while detection was still on from another debugger) dropped
  // none of them, and is cleared before the first one.
  if (ctrlStat & STICKYORUN) FOverrunPending = true;

  uint32_t idr = CACHE_INVALID, base = CACHE_INVALID, value = 0;
  bool result = ReadAP(AP_REG_IDR, value);
  if (result) {
    idr = value;
    result = ReadAP(AP_REG_BASE, value);
    if (result) base = value;
  }
  if (Logging()) {
    wchar_t text[96];
    std::swprintf(text, std::size(text), L"%d ID Register 0x%x, Debug ROM Address 0x%x", int(FApSelect), idr, base);
    Log(TDapLogKind::Debug, WideString(L"MEM-AP #") + text);
  }
  return result;
}

bool TADIv5Engine::ReadCtrlStatForCheck(uint32_t& value) {
  // The request's own acknowledge counts too: a dropped request leaves the
  // previous result in the answer, which is not CTRL/STAT.
  uint8_t requestAck = 0;
  uint32_t ignored = 0;
  if (!ScanRead(JTAG_DP_DPACC, DP_CTRL_STAT, requestAck, ignored)) return false;
  if (!ScanRead(JTAG_DP_DPACC, DP_RDBUFF, FAck, value)) return false;
  if (requestAck != JTAG_ACK_OK_FAULT) FAck = requestAck;
  return true;
}

bool TADIv5Engine::CheckDebugPortStatus() {
  // A nested check (an access-port transfer inside the check or inside the
  // power-up it started) fails at once; so does every check once latched.
  if (FJTAGCheckPending) return false;
  FJTAGCheckPending = true;
  try {
    return CheckDebugPortStatusGuarded();
  } catch (...) {
    // A host error is no acknowledge timeout: it must not latch the check.
    FJTAGCheckPending = false;
    throw;
  }
}

bool TADIv5Engine::CheckDebugPortStatusGuarded() {
  uint32_t ctrlStat = 0;
  bool result = ReadCtrlStatForCheck(ctrlStat);
  if (!result) {
    FJTAGCheckPending = false;
    return false;
  }
  for (unsigned retry = 0; retry < ACK_RETRIES && (FAck & 7) != JTAG_ACK_OK_FAULT; ++retry)
    result = ReadCtrlStatForCheck(ctrlStat);
  if ((FAck & 7) != JTAG_ACK_OK_FAULT) {
    // Latched: the guard stays set, so the target counts as not responding
    // until the port acknowledges a scan again.
    FCheckLatched = true;
    FTransferFailed = true;
    return result;
  }
  if (!(ctrlStat & DP_STICKY_FLAGS)) {
    FJTAGCheckPending = false;
    return result;
  }
  // While a sticky flag is up the port runs no access-port request: what the
  // transfer read is no data and what it wrote did not land, so once the
  // flags are cleared the check still fails. The one exception is an overrun
  // from this engine's own WAIT, whose request was scanned again. STICKYERR
  // is also a bus error of the transfer itself.
  const bool ownOverrun = FOverrunPending && !(ctrlStat & (DP_STICKY_FLAGS & ~STICKYORUN));
  const bool transferFaulted = !ownOverrun;
  if ((ctrlStat & DP_POWER_BITS) != DP_POWER_BITS) {
    // The port lost power: what the transfer moved is lost with it, and the
    // check fails it, however the power-up went.
    PowerUpDebugPort();
    FTransferFailed = true;
    FJTAGCheckPending = false;
    return false;
  }

  if (Logging()) {
    if (FApTarKnown) {
      wchar_t text[96];
      std::swprintf(text, std::size(text), L"ap_bank 0x%x, ap_csw 0x%x, ap_tar 0x%x", FDPSelectValue, FApCswValue,
                    FApTarValue);
      Log(TDapLogKind::Debug, WideString(L"MEM-AP Cached values: ") + text);
    }
    if (ctrlStat & STICKYORUN)
      Log(TDapLogKind::Error, L"JTAG-DP OVERRUN - check clock, memaccess, or reduce jtag speed");
    if (ctrlStat & STICKYERR) Log(TDapLogKind::Error, L"JTAG-DP STICKY ERROR");
  }

  // STICKYCMP is cleared with the others when it shows; WDATAERR only through ABORT.
  result = WriteDP(DP_CTRL_STAT, CtrlStatRequests() | DP_STICKY_CLEAR | (ctrlStat & STICKYCMP));
  if (result && (ctrlStat & WDATAERR)) {
    TDapScanAnswer ignored;
    result = Scan(JTAG_DP_ABORT, 0, false, ABORT_WDERRCLR, ignored);
  }
  if (result) {
    FOverrunPending = false;
    result = ReadDP(DP_CTRL_STAT, ctrlStat);
    if (result) {
      if (Logging()) Log(TDapLogKind::Debug, L"jtag-dp: CTRL/STAT " + Hex(ctrlStat));
      uint32_t csw = 0, tar = 0;
      result = ReadAP(AP_REG_CSW, csw);
      if (result) {
        result = ReadAP(AP_REG_TAR, tar);
        if (result && Logging()) Log(TDapLogKind::Error, L"MEM-AP_CSW " + Hex(csw) + L", MEM_AP_TAR " + Hex(tar));
      }
    }
  }
  FJTAGCheckPending = false;
  if (transferFaulted) {
    // A CSW or TAR write the port dropped is not what the caches say.
    FApCswValue = FApTarValue = CACHE_INVALID;
    FApTarKnown = false;
    FTransferFailed = true;
    return false;
  }
  return result;
}

std::vector<TADIv5Engine::TLanePiece> TADIv5Engine::LanePieces(uint32_t address) {
  // A halfword where the address is even, else a byte.
  std::vector<TLanePiece> pieces;
  for (uint32_t offset = 0; offset < 4;) {
    const bool half = ((address + offset) & 1) == 0 && offset + 2 <= 4;
    pieces.push_back({half ? CSW_16BIT : CSW_8BIT, offset});
    offset += half ? 2 : 1;
  }
  return pieces;
}

bool TADIv5Engine::TryReadMem(uint32_t sizeBits, uint32_t address, uint32_t& value) {
  FTransMode = TRANS_MODE_MEMORY;
  value = 0;
  uint32_t drw = 0;
  if (!SetMemApCswTar(sizeBits | CSW_ADDRINC_SINGLE, address) || !ReadAP(AP_REG_DRW, drw) ||
      !CheckDebugPortStatus()) {
    FTransferFailed = true;
    return false;
  }
  const uint32_t lanes = drw >> ((address & 3) * 8);
  switch (sizeBits) {
    case CSW_8BIT: value = lanes & 0xFF; break;
    case CSW_16BIT: value = lanes & 0xFFFF; break;
    default: value = drw; break;
  }
  return true;
}

uint32_t TADIv5Engine::ReadMem(uint32_t sizeBits, uint32_t address) {
  uint32_t value = 0;
  TryReadMem(sizeBits, address, value);
  return value;
}

bool TADIv5Engine::TryWriteMem(uint32_t sizeBits, uint32_t address, uint32_t lanes) {
  FTransMode = TRANS_MODE_MEMORY;
  if (SetMemApCswTar(sizeBits | CSW_ADDRINC_SINGLE, address) && WriteAP(AP_REG_DRW, lanes) && CheckDebugPortStatus())
    return true;
  FTransferFailed = true;
  return false;
}

// In address order, each piece on its own lanes; nothing is read first (a
// read of a peripheral register acts). The first piece that fails ends the
// write: the pieces before it landed.
void TADIv5Engine::WritePieces(uint32_t address, uint32_t value, const std::vector<TLanePiece>& pieces) {
  for (const TLanePiece& piece : pieces) {
    const uint32_t at = address + piece.Offset;
    const uint32_t part = (value >> (8 * piece.Offset)) & (piece.SizeBits == CSW_16BIT ? 0xFFFF : 0xFF);
    if (!TryWriteMem(piece.SizeBits, at, part << ((at & 3) * 8))) return;
  }
}

uint32_t TADIv5Engine::ReadMemByte(uint32_t address) { return ReadMem(CSW_8BIT, address); }
uint32_t TADIv5Engine::ReadMemHalfWord(uint32_t address) {
  if ((address & 1) == 0) return ReadMem(CSW_16BIT, address);
  // An odd address has no halfword lane pair: two bytes, the lower one first
  // (the lanes' little-endian order, as at an even address).
  uint32_t low = 0, high = 0;
  if (!TryReadMem(CSW_8BIT, address, low) || !TryReadMem(CSW_8BIT, address + 1, high)) return 0;
  return low | high << 8;
}
uint32_t TADIv5Engine::ReadMemWord(uint32_t address) {
  if ((address & 3) == 0) return ReadMem(CSW_32BIT, address);
  // The port aligns a word transfer: a word across two words is read as the
  // bytes and halfwords that lie on their own lanes, put together in the
  // lanes' order, as an aligned word comes.
  uint32_t value = 0;
  for (const TLanePiece& piece : LanePieces(address)) {
    uint32_t part = 0;
    if (!TryReadMem(piece.SizeBits, address + piece.Offset, part)) return 0;
    value |= part << (8 * piece.Offset);
  }
  return value;
}

void TADIv5Engine::WriteMemByte(uint32_t address, uint32_t value) {
  TryWriteMem(CSW_8BIT, address, value << ((address & 3) * 8));
}

void TADIv5Engine::WriteMemHalfWord(uint32_t address, uint32_t value) {
  if ((address & 1) == 0) {
    TryWriteMem(CSW_16BIT, address, value << ((address & 3) * 8));
    return;
  }
  // An odd address has no halfword lane pair: each byte on its own lane.
  WritePieces(address, value, {{CSW_8BIT, 0}, {CSW_8BIT, 1}});
}

void TADIv5Engine::WriteMemWord(uint32_t address, uint32_t value) {
  if ((address & 3) == 0) {
    TryWriteMem(CSW_32BIT, address, value);
    return;
  }
  // Each piece on its own lanes, so that exactly the word's four bytes change.
  WritePieces(address, value, LanePieces(address));
}

}  // namespace tvk
