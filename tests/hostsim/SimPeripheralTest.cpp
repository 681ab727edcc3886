// The simulated STM32's peripherals whose accesses have effects (a USART's
// status and data registers, the watchdog's write-only key register), and
// the chip's log of the debugger's bus accesses, which both roads reach.
#include "SimJlink.h"
#include "SimProbe.h"
#include "Tovik.JlinkLibrary.h"

#include <gtest/gtest.h>

#include <array>

namespace simtest {

namespace {

class SimPeripheral : public ::testing::Test {
protected:
  static constexpr std::uint32_t kSram = 0x20000000, kUsart = kStm32Usart1Base, kKey = kStm32IwdgKr;

  void SetUp() override { Host.PowerUp(); }
  std::uint32_t CtrlStat() { return Host.ReadDp(adi::DP_CTRL_STAT); }
  void ClearSticky() { Host.WriteDp(adi::DP_CTRL_STAT, 0x50000000 | adi::STICKYERR | adi::STICKYORUN); }

  std::unique_ptr<SimBoard> Board = SimBoard::Stm32F103BehindBypass();
  Probe Host{Board->DeviceDispatch()};
  SimCortexM3& Chip = Board->Chip();
  SimUsart& Usart = Chip.Usart();
};

// A DR read pops the receive FIFO; the error flags go only with a read of SR
// followed by a read of DR, not with either alone; writes to SR clear the
// flags they write 0 to.
TEST_F(SimPeripheral, TheUsartsDataReadPopsAndItsErrorsGoWithTheStatusThenDataReads) {
  using namespace usart;
  Usart.Receive({0x41, 0x42});
  Usart.RaiseErrors(ORE | NE);
  EXPECT_EQ(ORE | NE | RXNE | TC | TXE, Host.ReadWord(kUsart + SR));
  EXPECT_EQ(ORE | NE | RXNE | TC | TXE, Host.ReadWord(kUsart + SR)) << "a status read alone clears nothing";
  EXPECT_EQ(0x41u, Host.ReadWord(kUsart + DR));
  EXPECT_EQ(RXNE | TC | TXE, Usart.Status()) << "status then data: the errors went";
  Usart.RaiseErrors(FE);
  EXPECT_EQ(0x42u, Host.ReadWord(kUsart + DR));
  EXPECT_EQ(FE | TC | TXE, Usart.Status()) << "a data read alone: the error stays, the FIFO is empty";
  EXPECT_EQ(0u, Host.ReadWord(kUsart + DR));
  EXPECT_TRUE(Usart.Received().empty());

  Host.WriteWord(kUsart + DR, 0x1A5);
  Host.WriteWord(kUsart + CR1, 0x1234200C);
  Usart.Receive({0x43});
  Host.WriteWord(kUsart + SR, ~TC);
  EXPECT_EQ(std::vector<std::uint8_t>{0xA5}, Usart.Sent());
  EXPECT_EQ(0x200Cu, Host.ReadWord(kUsart + CR1));
  EXPECT_EQ(FE | RXNE | TXE, Usart.Status()) << "TC written 0 went; RXNE written 1 stayed";
  EXPECT_EQ(0u, Host.ReadWord(kUsart + 0x100)) << "a reserved address";
  EXPECT_EQ(0xF0000000u, CtrlStat()) << "no bus error in the USART's block";
}

TEST_F(SimPeripheral, TheKeyRegisterTakesWritesAndAReadIsABusError) {
  Host.WriteWord(kKey, 0xCCCC);
  Host.WriteWord(kKey, 0x5555);
  EXPECT_EQ((std::vector<std::uint16_t>{0xCCCC, 0x5555}), Chip.KeyRegister().Keys());
  EXPECT_EQ(0xF0000000u, CtrlStat());
  EXPECT_EQ(0u, Host.ReadWord(kKey));
  EXPECT_EQ(0xF0000020u, CtrlStat()) << "the read answered a bus error";
}

// Every access the debugger makes, whether the debug port or the probe
// library makes it, with its address, size and direction, in order; one the
// bus refused too. The log keeps across a restore of the chip.
TEST_F(SimPeripheral, TheBusLogHoldsEveryAccessOfEitherRoadInOrder) {
  const auto state = Chip.Save();
  Chip.StartBusLog();
  Host.WriteWord(kSram + 8, 0x11223344);
  EXPECT_EQ(0x11223344u, Host.ReadWord(kSram + 8));
  Host.ReadWord(kKey);
  ClearSticky();
  Chip.Restore(*state);

  SimJlinkLibrary library(std::wstring(HOSTSIM_SYSTEM_DIR) + L"\\JLINKARM.dll");
  ASSERT_TRUE(library.Loaded());
  library.Connect(&Chip);
  library.OpenProbe();
  auto entry = [&](const char* name) { return reinterpret_cast<void*>(GetProcAddress(library.Handle(), name)); };
  const auto writeMem = reinterpret_cast<tvk::jlink::JLINKARM_WriteMem_Fn>(entry("JLINKARM_WriteMem"));
  const auto readMem = reinterpret_cast<tvk::jlink::JLINKARM_ReadMem_Fn>(entry("JLINKARM_ReadMem"));
  const auto readU32 = reinterpret_cast<tvk::jlink::JLINKARM_ReadMemU32_Fn>(entry("JLINKARM_ReadMemU32"));
  ASSERT_TRUE(writeMem && readMem && readU32);
  const std::array<std::uint8_t, 2> bytes{0x5A, 0xA5};
  EXPECT_EQ(0, writeMem(kSram + 0x13, 2, bytes.data()));
  std::array<std::uint8_t, 1> byte{};
  EXPECT_EQ(0, readMem(kSram + 0x14, 1, byte.data()));
  EXPECT_EQ(0xA5, byte[0]);
  std::uint32_t word = 0;
  std::uint8_t status = 0xFF;
  EXPECT_EQ(1, readU32(kSram + 8, 1, &word, &status));
  EXPECT_EQ(0u, word) << "the chip was restored";
  library.Connect(nullptr);

  const std::vector<SimBusAccess> want = {
      {kSram + 8, 4, true, false},     {kSram + 8, 4, false, false}, {kKey, 4, false, true},
      {kSram + 0x13, 1, true, false},  {kSram + 0x14, 1, true, false}, {kSram + 0x14, 1, false, false},
      {kSram + 8, 4, false, false},
  };
  const std::vector<SimBusAccess> log = Chip.TakeBusLog();
  ASSERT_EQ(want.size(), log.size());
  for (std::size_t k = 0; k < want.size(); ++k) {
    EXPECT_EQ(want[k], log[k]) << "access " << k << ": 0x" << std::hex << log[k].Address << " size " << log[k].Size
                               << (log[k].Write ? " write" : " read") << (log[k].Faulted ? ", faulted" : "");
  }
  Chip.StopBusLog();
  Host.ReadWord(kSram);
  EXPECT_TRUE(Chip.TakeBusLog().empty()) << "logged after the stop";
}

}  // namespace

}  // namespace simtest
