// A request whose transfer failed answers failure, on the debug port's road
// and on the probe's: the loaded module's drivers driven as the host drives
// them (dispatch identifiers, IMemoryAccess), with a fault injected under the
// request: a region of the chip's bus that answers errors to the debugger
// (both roads), a sticky error or a port that keeps answering WAIT (the debug
// port), an entry point of the probe library that faults (the probe).
#include "JlinkFixture.h"
#include "support/WriteTraffic.h"

#include <algorithm>
#include <array>
#include <functional>

namespace jlink_test {
using hostsim::CallModule;
namespace served = hostsim::served;

namespace {

constexpr std::uint32_t kAt = kSram + 0x100;  // the request's address; the fault covers 16 bytes from here
constexpr std::array<std::uint8_t, 16> kHeld = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17,
                                                0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F};
constexpr DISPID kAddSoftBreakpoint = 508552, kAddressSupportsSoftBreakpoints = 508566;

// Public: the tests' tables reach it through references.
class FailedTransfer : public LoadedDriverTest {
public:
  void SetUp() override {
    ASSERT_TRUE(FModule->Ready());
    PowerOnAtABranchToItself();
  }
  std::vector<std::uint8_t> Held() const {
    std::vector<std::uint8_t> bytes(kHeld.size());
    EXPECT_TRUE(Chip.Peek(kAt, bytes));
    return bytes;
  }

  // A fault under a request, met on one road; none for the rows that show
  // the request done. ProbeEntry: the library entry point the request calls.
  struct Fault {
    const char* Name;
    bool Probe;         // the road it is met on
    bool MemoryOnly;    // it reaches memory transfers only
    bool Faulty;
    std::function<void(FailedTransfer&, const char* probeEntry)> Inject, Lift;
  };
  // Runs Body for each fault on its road (MemoryOnly ones only when asked),
  // with a driver attached on that road.
  void ForEachFault(bool memory, const std::function<void(const Fault&, bool probe)>& body) {
    const auto nothing = [](FailedTransfer&, const char*) {};
    const auto busError = [](FailedTransfer& t, const char*) { t.Chip.SetDebugBusErrorRange(kAt, 16); };
    const auto busErrorLifted = [](FailedTransfer& t, const char*) { t.Chip.SetDebugBusErrorRange(0, 0); };
    const auto sticky = [](std::uint32_t flag) {
      return [flag](FailedTransfer& t, const char*) { t.Board->Dp().RaiseSticky(flag); };
    };
    const Fault faults[] = {
        {"none, debug port", false, false, false, nothing, nothing},
        {"none, probe", true, false, false, nothing, nothing},
        {"bus error, debug port", false, true, true, busError, busErrorLifted},
        {"bus error, probe", true, true, true, busError, busErrorLifted},
        // Flags raised elsewhere (another debugger on the port, a WAIT this
        // driver never saw): each drops the request; the driver clears them.
        {"sticky error", false, false, true, sticky(adi::STICKYERR), nothing},
        {"sticky overrun", false, false, true, sticky(adi::STICKYORUN), nothing},
        {"sticky compare", false, false, true, sticky(adi::STICKYCMP), nothing},
        {"write data error", false, false, true, sticky(adi::WDATAERR), nothing},
        {"WAIT past the retries", false, false, true,
         [](FailedTransfer& t, const char*) { t.Board->Dp().SetWaitScans(SimJtagDp::kForever); },
         [](FailedTransfer& t, const char*) {
           // The port answers again; a new device takes the latched check away.
           t.Board->Dp().SetWaitScans(0);
           CallModule(t.Driver, served::Driver_SetTovikDevice, {ArgObject(t.Board->DeviceDispatch())});
         }},
        {"library call faults", true, false, true,
         [](FailedTransfer& t, const char* entry) { t.Library->FaultIn(entry); },
         [](FailedTransfer& t, const char*) { t.Library->FaultIn(""); }},
    };
    for (bool probe : {false, true}) {
      Attach(probe);
      for (const Fault& fault : faults)
        if (fault.Probe == probe && (memory || !fault.MemoryOnly)) body(fault, probe);
      Detach();
    }
  }
};

using Cells = std::vector<std::uint32_t>;

// Each request, on each road, with each fault that road can meet: no byte
// read is made up (a failed read gives zeros or no value at all), no byte is
// written, and the answer says so: success false with result S_OK through
// IMemoryAccess, a failed call for the served calls. Once the fault is
// lifted the same request is done, as it is without a fault.
TEST_F(FailedTransfer, ARequestWhoseTransferFailedAnswersFailureOnBothRoads) {
  auto block = [](bool write, std::uint32_t address, std::int32_t count) {
    return [=](FailedTransfer& t) {
      Cells cells(std::size_t(count), write ? 0xA5 : 0xEE);
      BOOL success = TRUE;
      const HRESULT hr = write ? t.Memory->MemoryWrite(0, cells.data(), address, count, &success)
                               : t.Memory->MemoryRead(0, cells.data(), address, count, &success);
      EXPECT_EQ(S_OK, hr);
      if (!success && !write) {
        EXPECT_EQ(Cells(cells.size(), 0), cells) << "a failed read gives zeros";
      }
      return Outcome{success != FALSE, write ? Cells{} : cells};
    };
  };
  auto servedCall = [](DISPID id, std::uint32_t address, unsigned bytes) {
    return [=](FailedTransfer& t) {
      const bool write = id == kWriteMemoryByte || id == kWriteMemoryHalfWord || id == kWriteMemoryWord;
      const hostsim::ModuleAnswer answer =
          write ? CallModule(t.Driver, id, {ArgInt(long(address)), ArgInt(long(0xA5A5A5A5))})
                : CallModule(t.Driver, id, {ArgInt(long(address))});
      if (FAILED(answer.Result)) {
        EXPECT_EQ(HRESULT(0x8000FFFF), answer.Result) << "the served calls' failure";
      }
      Outcome outcome{answer.Result == S_OK, {}};
      if (outcome.Done && !write) {
        const std::uint32_t value = answer.Unsigned().value_or(0xDEAD);
        for (unsigned k = 0; k < bytes; ++k) outcome.Read.push_back((value >> (8 * k)) & 0xFF);
      }
      return outcome;
    };
  };
  auto plant = [](FailedTransfer& t) {
    const hostsim::ModuleAnswer answer = CallModule(t.Driver, kAddSoftBreakpoint, {ArgInt(0), ArgInt(long(kAt))});
    return Outcome{answer.Result == S_OK, {}};
  };
  // The debug manager's probe of a place for soft breakpoints writes and puts back.
  auto probePlace = [](FailedTransfer& t) {
    const hostsim::ModuleAnswer answer =
        CallModule(t.Driver, kAddressSupportsSoftBreakpoints, {ArgInt(0), ArgInt(long(kAt))});
    return Outcome{answer.Result == S_OK && answer.Bool().value_or(false), {}};
  };
  const struct Request {
    const char* Name;
    std::function<Outcome(FailedTransfer&)> Run;
    bool Writes;
    Cells Read;             // when done
    const char* ProbeEntry;  // the probe library's entry point the request calls; none: not on the probe
  } requests[] = {
      {"read 4", block(false, kAt, 4), false, {0x10, 0x11, 0x12, 0x13}, "JLINKARM_ReadMem"},
      {"read 7 at +1", block(false, kAt + 1, 7), false, {0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17}, "JLINKARM_ReadMem"},
      {"write 4", block(true, kAt, 4), true, {}, "JLINKARM_WriteMem"},
      {"write 7 at +1", block(true, kAt + 1, 7), true, {}, "JLINKARM_WriteMem"},
      {"served byte read", servedCall(kReadMemoryByte, kAt + 3, 1), false, {0x13}, "JLINKARM_ReadMemU8"},
      {"served halfword read", servedCall(kReadMemoryHalfWord, kAt + 2, 2), false, {0x12, 0x13}, "JLINKARM_ReadMemU16"},
      {"served word read", servedCall(kReadMemoryWord, kAt + 4, 4), false, {0x14, 0x15, 0x16, 0x17},
       "JLINKARM_ReadMemU32"},
      {"served byte write", servedCall(kWriteMemoryByte, kAt + 3, 1), true, {}, "JLINKARM_WriteU8"},
      {"served halfword write", servedCall(kWriteMemoryHalfWord, kAt + 2, 2), true, {}, "JLINKARM_WriteU16"},
      {"served word write", servedCall(kWriteMemoryWord, kAt + 4, 4), true, {}, "JLINKARM_WriteU32"},
      // On the debug port only: there a soft breakpoint is written into memory.
      {"soft breakpoint planted", plant, true, {}, nullptr},
      // Done, it leaves the bytes as they were.
      {"place probed for soft breakpoints", probePlace, false, {}, nullptr},
  };
  const std::vector<std::uint8_t> held(kHeld.begin(), kHeld.end());
  ForEachFault(true, [&](const Fault& fault, bool probe) {
    for (const Request& request : requests) {
      SCOPED_TRACE(testing::Message() << fault.Name << ": " << request.Name);
      if (probe && !request.ProbeEntry) continue;
      ASSERT_TRUE(Chip.Load(kAt, kHeld));
      fault.Inject(*this, request.ProbeEntry);
      const Outcome outcome = request.Run(*this);
      fault.Lift(*this, request.ProbeEntry);
      EXPECT_EQ(!fault.Faulty, outcome.Done);
      if (fault.Faulty) {
        EXPECT_EQ(held, Held()) << "nothing written";
      }
      const Outcome next = fault.Faulty ? request.Run(*this) : outcome;
      EXPECT_TRUE(next.Done) << "the request once the fault is lifted";
      if (next.Done && !request.Writes) {
        EXPECT_EQ(request.Read, next.Read);
      }
      if (request.Writes) {
        EXPECT_NE(held, Held()) << "the write was done";
      }
    }
  });
}

// An unaligned halfword or word across the end of SRAM writes, in address
// order, the bytes of it that lie in SRAM, stops at the first transfer past
// the end and fails: on the debug port's road (its lane pieces) and on the
// probe's (the library's bytes). Nothing is read and nothing else touched.
TEST_F(FailedTransfer, AnUnalignedWriteAcrossTheEndOfSramWritesWhatLiesInSramAndFails) {
  const std::uint32_t end = kSram + Chip.Config().SramSize;
  const struct {
    DISPID Id;
    std::uint32_t Address, Size;
  } writes[] = {{kWriteMemoryHalfWord, end - 1, 2}, {kWriteMemoryWord, end - 1, 4}, {kWriteMemoryWord, end - 2, 4},
                {kWriteMemoryWord, end - 3, 4}};
  for (bool probe : {false, true}) {
    Attach(probe);
    for (const auto& w : writes) {
      SCOPED_TRACE(testing::Message() << (probe ? "probe: " : "debug port: ") << w.Id << " at 0x" << std::hex
                                      << w.Address);
      ASSERT_TRUE(Chip.LoadWords(end - 4, {0x44332211}));
      Chip.StartBusLog();
      EXPECT_EQ(HRESULT(0x8000FFFF),
                CallModule(Driver, w.Id, {hostsim::ArgInt(long(w.Address)), hostsim::ArgInt(0x5A5A5A5A)}).Result);
      const testsupport::WriteTraffic traffic = testsupport::JudgeWriteTraffic(Chip.TakeBusLog(), w.Address, w.Size);
      Chip.StopBusLog();
      for (const std::string& fault : traffic.Faults) ADD_FAILURE() << fault;
      EXPECT_TRUE(traffic.Refused) << "the transfer past the end was tried";
      std::uint32_t want = 0x44332211;
      for (std::uint32_t k = 0; k < w.Size; ++k) {
        const bool inSram = w.Address + k < end;
        EXPECT_EQ(inSram, bool(traffic.Landed[k])) << "byte " << k;
        const std::uint32_t lane = 8 * (w.Address + k - (end - 4));
        if (inSram) want = (want & ~(0xFFu << lane)) | (0x5Au << lane);
      }
      EXPECT_EQ(std::optional<std::uint32_t>(want), Chip.PeekWord(end - 4));
    }
    Detach();
  }
}

// A block write of many transfers with part of its bytes where the bus
// answers errors (or past the end of SRAM), on both roads: its traffic is the
// writes it names alone, each byte once, up to the transfer that failed; it
// is done exactly when no byte lies where the bus fails, else it fails with
// the bytes that landed written and every other byte as it was, the bytes
// before and after the request too. The block sits 8 bytes below a 1 KiB
// boundary, where the debug port's address increment starts anew.
TEST_F(FailedTransfer, ABlockWriteStopsAtTheTransferThatFailsOnBothRoads) {
  const std::uint32_t sramEnd = kSram + Chip.Config().SramSize;
  const struct Request {
    std::uint32_t Offset;
    std::int32_t Count;
  } requests[] = {{1, 7}, {0, 9}, {2, 12}, {0, 2048}};
  const struct Place {
    const char* Name;
    std::uint32_t Base;
    std::uint32_t From, To;  // the bus-error range from the base; empty: none
  } places[] = {
      {"[+0,+4)", kSram + 0x1400 - 8, 0, 4},   {"[+4,+8)", kSram + 0x1400 - 8, 4, 8},
      {"[+8,+12)", kSram + 0x1400 - 8, 8, 12}, {"[+4,+5)", kSram + 0x1400 - 8, 4, 5},
      {"past the end of SRAM from +8", sramEnd - 8, 8, 8},
  };
  // Bytes from 8 below the request to 8 above it, as far as SRAM goes.
  auto window = [&](std::uint32_t at, std::int32_t count) {
    const std::uint32_t from = at - 8, to = std::min(sramEnd, at + std::uint32_t(count) + 8);
    std::vector<std::uint8_t> bytes(to - from);
    EXPECT_TRUE(Chip.Peek(from, bytes));
    return bytes;
  };
  for (bool probe : {false, true}) {
    Attach(probe);
    for (const Place& place : places) {
      for (const Request& request : requests) {
        const std::uint32_t at = place.Base + request.Offset;
        SCOPED_TRACE(testing::Message() << (probe ? "probe" : "debug port") << ", bus error " << place.Name << ", "
                                        << request.Count << " at +" << request.Offset);
        std::vector<std::uint8_t> start(std::min<std::uint32_t>(sramEnd - (at - 8), request.Count + 16));
        for (std::size_t k = 0; k < start.size(); ++k) start[k] = std::uint8_t(0x40 + k * 3);
        ASSERT_TRUE(Chip.Load(at - 8, start));
        Cells cells(std::size_t(request.Count));
        for (std::size_t k = 0; k < cells.size(); ++k) cells[k] = std::uint32_t(0xC1 ^ (k * 5)) & 0xFF;
        const std::uint32_t errorFrom = place.Base + place.From, errorTo = place.Base + place.To;
        Chip.SetDebugBusErrorRange(errorFrom, errorTo - errorFrom);
        BOOL success = TRUE;
        Chip.StartBusLog();
        const HRESULT hr = Memory->MemoryWrite(0, cells.data(), at, request.Count, &success);
        const testsupport::WriteTraffic traffic =
            testsupport::JudgeWriteTraffic(Chip.TakeBusLog(), at, std::uint32_t(request.Count));
        Chip.StopBusLog();
        Chip.SetDebugBusErrorRange(0, 0);
        EXPECT_EQ(S_OK, hr);
        for (const std::string& fault : traffic.Faults) ADD_FAILURE() << fault;
        // Done exactly when no byte of the request lies where the bus fails or past SRAM.
        const std::uint32_t end = at + std::uint32_t(request.Count);
        const bool reachable = end <= sramEnd && (end <= errorFrom || at >= errorTo);
        EXPECT_EQ(reachable, success != FALSE);
        EXPECT_EQ(!reachable, traffic.Refused);
        std::vector<std::uint8_t> want = start;
        for (std::size_t k = 0; k < cells.size(); ++k)
          if (traffic.Landed[k]) want[8 + k] = std::uint8_t(cells[k]);
        EXPECT_EQ(want, window(at, request.Count)) << "the bytes that landed written, every other as it was";
      }
    }
    Detach();
  }
}

// Run control and register writes: a request that did not reach the core (a
// DHCSR, DEMCR, AIRCR or core register transfer that failed on the debug
// port; a probe entry point that faulted) is no success. Without a fault
// each request is done.
TEST_F(FailedTransfer, ARunRequestOrRegisterWriteThatDidNotReachTheCoreFails) {
  constexpr DISPID kStep = 503794, kReset = 503796, kWriteRegister = 509030, kSetRegisterValue = 503766;
  constexpr long kR1 = 1;
  struct Answer {
    HRESULT Result;
    bool Value;  // the register write's own answer, where it has one
  };
  auto answerOf = [](const hostsim::ModuleAnswer& answer) {
    return Answer{answer.Result, answer.Result == S_OK && answer.Bool().value_or(true)};
  };
  auto call = [=](DISPID id) { return [=](FailedTransfer& t) { return answerOf(CallModule(t.Driver, id)); }; };
  auto writeR1 = [=](DISPID id) {
    return [=](FailedTransfer& t) { return answerOf(CallModule(t.Driver, id, {ArgInt(kR1), ArgInt(0x1234)})); };
  };
  const struct Request {
    const char* Name;
    std::function<Answer(FailedTransfer&)> Run;
    const char* ProbeEntry;  // the probe library's entry point the request calls
  } requests[] = {
      {"pause", call(served::Driver_PauseProcessor), "JLINKARM_Halt"},
      {"continue", call(served::Driver_ContinueProcessor), "JLINKARM_GoEx"},
      {"step", call(kStep), "JLINKARM_Step"},
      {"reset", call(kReset), "JLINKARM_Reset"},
      {"served register write", writeR1(kWriteRegister), "JLINKARM_WriteReg"},
      {"register value set", writeR1(kSetRegisterValue), "JLINKARM_WriteReg"},
  };
  ForEachFault(false, [&](const Fault& fault, bool) {
    for (const Request& request : requests) {
      SCOPED_TRACE(testing::Message() << fault.Name << ": " << request.Name);
      // Each request starts from a halted core, R1 known.
      ASSERT_EQ(S_OK, CallModule(Driver, served::Driver_PauseProcessor).Result);
      Chip.SetCoreRegisterValue(1, 0x5555);
      fault.Inject(*this, request.ProbeEntry);
      const Answer answer = request.Run(*this);
      fault.Lift(*this, request.ProbeEntry);
      const bool setValue = std::string(request.Name) == "register value set";
      if (fault.Faulty && setValue) {
        // That operation answers a write the core did not take with false.
        EXPECT_EQ(S_OK, answer.Result);
        EXPECT_FALSE(answer.Value);
      } else if (fault.Faulty) {
        EXPECT_EQ(HRESULT(0x8000FFFF), answer.Result);
      } else {
        EXPECT_EQ(S_OK, answer.Result);
        EXPECT_TRUE(answer.Value);
      }
      if (std::string(request.Name).find("register") != std::string::npos) {
        EXPECT_EQ(fault.Faulty ? 0x5555u : 0x1234u, Chip.CoreRegisterValue(1));
      }
    }
  });
}

// On the probe a soft breakpoint is the probe's own: one the library did not
// set (its entry point faulted, no handle) is no success, and nothing is
// left set; one it set is done.
TEST_F(FailedTransfer, AProbeBreakpointTheLibraryDidNotSetIsNoSuccess) {
  constexpr DISPID kRemoveSoftBreakpoint = 508553;
  constexpr std::uint32_t kCode = kFlash + 0x100;
  Attach(true);
  const struct {
    const char* Fault;  // the entry point that faults; empty: none
    bool Done;
  } cases[] = {{"JLINKARM_SetBPEx", false}, {"", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(*c.Fault ? c.Fault : "no fault");
    Library->FaultIn(c.Fault);
    const hostsim::ModuleAnswer answer = CallModule(Driver, kAddSoftBreakpoint, {ArgInt(0), ArgInt(long(kCode))});
    Library->FaultIn("");
    EXPECT_EQ(c.Done ? S_OK : HRESULT(0x8000FFFF), answer.Result);
    EXPECT_EQ(c.Done ? 1 : 0, ComparatorsInUse());
    if (c.Done) {
      EXPECT_EQ(true, CallModule(Driver, kRemoveSoftBreakpoint,
                                 {ArgInt(0), ArgInt(long(kCode)), ArgInt(long(answer.Unsigned().value_or(0)))})
                          .Bool());
    }
  }
}

// The library answers whether it halted the core: a halt it refused (the
// target gone, the probe busy) leaves the core running, and the pause says so.
TEST_F(FailedTransfer, APauseTheProbeRefusedIsNoSuccess) {
  Attach(true);
  for (const char* refused : {"JLINKARM_Halt", ""}) {
    SCOPED_TRACE(*refused ? refused : "nothing refused");
    ASSERT_EQ(S_OK, CallModule(Driver, served::Driver_ContinueProcessor).Result);
    ASSERT_FALSE(Chip.Halted());
    ASSERT_TRUE(Library->RefuseIn(refused));
    const HRESULT paused = CallModule(Driver, served::Driver_PauseProcessor).Result;
    Library->RefuseIn("");
    EXPECT_EQ(*refused ? HRESULT(0x8000FFFF) : S_OK, paused);
    EXPECT_EQ(!*refused, Chip.Halted());
  }
}

}  // namespace

}  // namespace jlink_test
