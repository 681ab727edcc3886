// Writes over peripheral registers whose reads have effects (a USART's
// status and data registers, the watchdog's write-only key register), on the
// debug port's road and on the probe's: the chip's bus log holds the writes
// the request names and nothing else, in order; the USART's receive FIFO
// keeps its bytes and its error flags stay. A write that fails part-way stops
// at the transfer that failed, answers failure and touches nothing outside
// the request.
#include "JlinkFixture.h"

#include <deque>
#include <functional>
#include <sstream>

namespace jlink_test {

namespace {

constexpr std::uint32_t kUsart = kStm32Usart1Base, kKey = kStm32IwdgKr;

using Accesses = std::vector<SimBusAccess>;

// Writes of Size bytes each, from At on, Count of them.
Accesses Writes(std::uint32_t at, unsigned size, unsigned count) {
  Accesses accesses;
  for (unsigned k = 0; k < count; ++k) accesses.push_back({at + k * size, size, true, false});
  return accesses;
}

Accesses operator+(Accesses a, const Accesses& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The last access answered a bus error.
Accesses FaultingAtTheEnd(Accesses a) {
  a.back().Faulted = true;
  return a;
}

std::string Describe(const Accesses& accesses) {
  std::ostringstream text;
  text << std::hex;
  for (const SimBusAccess& a : accesses)
    text << (a.Write ? " w" : " r") << a.Size << "@0x" << a.Address << (a.Faulted ? "!" : "");
  return text.str();
}

class PeripheralWrite : public LoadedDriverTest {
public:
  void SetUp() override {
    ASSERT_TRUE(FModule->Ready());
    PowerOnAtABranchToItself();
  }
  bool Write(std::uint32_t at, const std::vector<std::uint32_t>& bytes) {
    std::vector<std::uint32_t> cells = bytes;
    BOOL success = FALSE;
    EXPECT_EQ(S_OK, Memory->MemoryWrite(0, cells.data(), at, std::int32_t(cells.size()), &success));
    return success != FALSE;
  }
  bool Served(DISPID id, std::uint32_t at, std::uint32_t value) {
    return CallModule(Driver, id, {ArgInt(long(at)), ArgInt(long(value))}).Result == S_OK;
  }
};

// Each request on each road: done, its writes alone on the bus in address
// order (on the debug port head bytes, middle words, tail bytes; the probe
// library's bytes, or one item where it is aligned), and the USART's FIFO
// and error flags as they were.
TEST_F(PeripheralWrite, AWriteOverRegistersWhoseReadsActReadsNothing) {
  const std::vector<std::uint32_t> registers = {0xFF, 0xFF, 0xFF, 0xFF, 0x55, 0, 0, 0,
                                                0x39, 0x01, 0,    0,    0x0C, 0x20, 0, 0};
  const struct Request {
    const char* Name;
    std::function<bool(PeripheralWrite&)> Run;
    Accesses Port, Probe;
    std::function<void(PeripheralWrite&, bool probe)> Did;
  } requests[] = {
      {"16 bytes over SR, DR, BRR and CR1", [&](PeripheralWrite& t) { return t.Write(kUsart, registers); },
       Writes(kUsart, 4, 4), Writes(kUsart, 1, 16),
       [](PeripheralWrite& t, bool) {
         EXPECT_EQ(std::vector<std::uint8_t>{0x55}, t.Chip.Usart().Sent());
         EXPECT_EQ(0x139u, t.Chip.Usart().Register(usart::BRR));
         EXPECT_EQ(0x200Cu, t.Chip.Usart().Register(usart::CR1));
       }},
      {"7 bytes from SR's top byte",
       [&](PeripheralWrite& t) {
         return t.Write(kUsart + 3, std::vector<std::uint32_t>(registers.begin() + 3, registers.begin() + 10));
       },
       Writes(kUsart + 3, 1, 1) + Writes(kUsart + 4, 4, 1) + Writes(kUsart + 8, 1, 2), Writes(kUsart + 3, 1, 7),
       [](PeripheralWrite& t, bool) {
         EXPECT_EQ(std::vector<std::uint8_t>{0x55}, t.Chip.Usart().Sent());
         EXPECT_EQ(0x139u, t.Chip.Usart().Register(usart::BRR));
       }},
      {"a halfword at DR + 1", [](PeripheralWrite& t) { return t.Served(kWriteMemoryHalfWord, kUsart + 5, 0x1234); },
       Writes(kUsart + 5, 1, 2), Writes(kUsart + 5, 1, 2),
       [](PeripheralWrite& t, bool) { EXPECT_TRUE(t.Chip.Usart().Sent().empty()); }},
      {"a word at SR + 2", [](PeripheralWrite& t) { return t.Served(kWriteMemoryWord, kUsart + 2, 0x0055FFFF); },
       Writes(kUsart + 2, 2, 2), Writes(kUsart + 2, 1, 4),
       [](PeripheralWrite& t, bool) { EXPECT_EQ(std::vector<std::uint8_t>{0x55}, t.Chip.Usart().Sent()); }},
      {"2 bytes of the key register", [](PeripheralWrite& t) { return t.Write(kKey, {0xAA, 0xAA}); },
       Writes(kKey, 1, 2), Writes(kKey, 1, 2),
       [](PeripheralWrite& t, bool) {
         EXPECT_EQ((std::vector<std::uint16_t>{0xAA, 0xAA}), t.Chip.KeyRegister().Keys());
       }},
      {"the key register's word", [](PeripheralWrite& t) { return t.Write(kKey, {0xCC, 0xCC, 0, 0}); },
       Writes(kKey, 4, 1), Writes(kKey, 1, 4),
       [](PeripheralWrite& t, bool probe) {
         const std::vector<std::uint16_t> keys = probe ? std::vector<std::uint16_t>{0xCC, 0xCC, 0, 0}
                                                       : std::vector<std::uint16_t>{0xCCCC};
         EXPECT_EQ(keys, t.Chip.KeyRegister().Keys());
       }},
  };
  const auto start = Chip.Save();
  for (bool probe : {false, true}) {
    Attach(probe);
    for (const Request& request : requests) {
      SCOPED_TRACE(testing::Message() << (probe ? "probe: " : "debug port: ") << request.Name);
      Chip.Restore(*start);
      Chip.Usart().Receive({0x41, 0x42, 0x43});
      Chip.Usart().RaiseErrors(usart::ORE | usart::NE);
      Chip.StartBusLog();
      EXPECT_TRUE(request.Run(*this));
      const Accesses log = Chip.TakeBusLog();
      Chip.StopBusLog();
      const Accesses& want = probe ? request.Probe : request.Port;
      EXPECT_EQ(Describe(want), Describe(log));
      EXPECT_EQ((std::deque<std::uint8_t>{0x41, 0x42, 0x43}), Chip.Usart().Received()) << "the receive FIFO";
      EXPECT_EQ(usart::ORE | usart::NE, Chip.Usart().Status() & usart::ERRORS) << "the error flags";
      request.Did(*this, probe);
    }
    Detach();
  }
}

// A block whose third word answers a bus error: the writes before it land,
// the one that failed is the last on the bus, nothing is read, and the write
// answers failure. The FIFO and the flags are as they were.
TEST_F(PeripheralWrite, AWriteThatFailsPartWayStopsThereAndTouchesNothingElse) {
  std::vector<std::uint32_t> cells(16, 0xFF);
  cells[4] = 0x55;
  const auto start = Chip.Save();
  for (bool probe : {false, true}) {
    SCOPED_TRACE(probe ? "probe" : "debug port");
    Chip.Restore(*start);
    Attach(probe);
    Chip.Usart().Receive({0x41});
    Chip.Usart().RaiseErrors(usart::FE);
    Chip.SetDebugBusErrorRange(kUsart + 8, 4);
    Chip.StartBusLog();
    EXPECT_FALSE(Write(kUsart, cells));
    const Accesses log = Chip.TakeBusLog();
    Chip.StopBusLog();
    Chip.SetDebugBusErrorRange(0, 0);
    const Accesses want = FaultingAtTheEnd(probe ? Writes(kUsart, 1, 9) : Writes(kUsart, 4, 3));
    EXPECT_EQ(Describe(want), Describe(log));
    EXPECT_EQ(std::vector<std::uint8_t>{0x55}, Chip.Usart().Sent()) << "DR, before the failure, was written";
    EXPECT_EQ(std::deque<std::uint8_t>{0x41}, Chip.Usart().Received());
    EXPECT_EQ(usart::FE, Chip.Usart().Status() & usart::ERRORS);
    Detach();
  }
}

// No instruction runs from the peripheral region, so no breakpoint there can
// ever stop the core: asking for one (the debug manager's trial of the
// memory, its choice of a breakpoint, a soft breakpoint's enable, the
// driver's own add) touches nothing there, and neither does a remove, since
// none can be planted there. A trial write over DR would send bytes and its
// reads would take the FIFO's.
TEST_F(PeripheralWrite, ABreakpointAskedAtARegisterTouchesNothingThere) {
  constexpr DISPID kGetNewSoftBreakpoint = 503950, kGetNewBreakpoint = 508567;
  constexpr DISPID kAddSoftBreakpoint = 508552, kRemoveSoftBreakpoint = 508553;
  const std::uint32_t dr = kUsart + usart::DR;
  const struct Ask {
    const char* Name;
    std::function<void(PeripheralWrite&)> Run;
  } asks[] = {
      {"whether soft breakpoints work there",
       [dr](PeripheralWrite& t) {
         EXPECT_EQ(false, CallModule(t.Driver, served::DebugManager_AddressSupportsSoftBreakpoints,
                                     {ArgInt(0), ArgInt64(dr)})
                              .Bool());
       }},
      {"a new breakpoint there",
       [dr](PeripheralWrite& t) {
         const hostsim::ModuleAnswer lent = CallModule(t.Driver, kGetNewBreakpoint, {ArgInt(0), ArgInt64(dr)});
         EXPECT_EQ(S_OK, lent.Result);
         EXPECT_EQ(nullptr, lent.Object());
       }},
      {"a soft breakpoint enabled there",
       [dr](PeripheralWrite& t) {
         const tvk::ComRef<IDispatch> soft(CallModule(t.Driver, kGetNewSoftBreakpoint).Object());
         ASSERT_TRUE(soft);
         CallModule(soft.Get(), served::Breakpoint_SetAddress, {ArgInt64(dr)});
         EXPECT_NE(true, CallModule(soft.Get(), served::Breakpoint_Enable).Bool());
         CallModule(t.Driver, served::DebugManager_ReleaseBreakpoint, {ArgObject(soft.Get())});
       }},
      {"the driver's own soft breakpoint added there",
       [dr](PeripheralWrite& t) {
         EXPECT_NE(S_OK, CallModule(t.Driver, kAddSoftBreakpoint, {ArgInt(0), ArgInt64(dr)}).Result);
       }},
      {"the driver's own soft breakpoint removed there",
       [dr](PeripheralWrite& t) {
         // The instruction a failed add would have handed back: nothing.
         EXPECT_NE(true, CallModule(t.Driver, kRemoveSoftBreakpoint, {ArgInt(0), ArgInt64(dr), ArgInt(0x55)}).Bool());
       }},
  };
  const auto start = Chip.Save();
  for (bool probe : {false, true}) {
    Attach(probe);
    EXPECT_EQ(true, CallModule(Driver, served::Driver_ProcessorIsPaused).Bool());  // the core's units set up
    for (const Ask& ask : asks) {
      SCOPED_TRACE(testing::Message() << (probe ? "probe: " : "debug port: ") << ask.Name);
      Chip.Restore(*start);
      Chip.Usart().Receive({0x41, 0x42});
      Chip.StartBusLog();
      ask.Run(*this);
      Accesses log = Chip.TakeBusLog();
      Chip.StopBusLog();
      std::erase_if(log, [this](const SimBusAccess& a) { return !Chip.Usart().Holds(a.Address); });
      EXPECT_EQ("", Describe(log));
      EXPECT_EQ((std::deque<std::uint8_t>{0x41, 0x42}), Chip.Usart().Received()) << "the receive FIFO";
      EXPECT_TRUE(Chip.Usart().Sent().empty()) << "bytes sent";
    }
    Detach();
  }
}

}  // namespace

}  // namespace jlink_test
