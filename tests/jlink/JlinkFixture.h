#pragma once
// A simulated board whose JTAG port is a J-Link probe: the stand-in probe
// library on the board's chip, the host's J-Link driver handing out its
// handle, and the host's port list (its debug-device manager module) holding
// the board's port.
#include "ModuleCalls.h"
#include "SimJlink.h"
#include "ZUL.DispatchFix.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace jlink_test {

using namespace hostsim;

constexpr std::uint32_t kFlash = 0x08000000, kSram = 0x20000000;
// The ARM level's served memory calls.
constexpr DISPID kReadMemoryByte = 509033, kReadMemoryHalfWord = 509034, kReadMemoryWord = 509035,
                 kWriteMemoryByte = 509036, kWriteMemoryHalfWord = 509037, kWriteMemoryWord = 509038;

inline std::wstring SystemDir() { return std::wstring(HOSTSIM_SYSTEM_DIR) + L"\\"; }
inline std::wstring StandInPath() { return SystemDir() + L"JLINKARM.dll"; }
inline std::wstring LackingStandInPath() { return SystemDir() + L"JLINKARM-lacking.dll"; }

using Log = std::vector<std::string>;

// What one request answered: done or not, and the bytes it read (cells or
// the served value's bytes, lowest first).
struct Outcome {
  bool Done = false;
  std::vector<std::uint32_t> Read;
};

class JlinkBoard {
public:
  explicit JlinkBoard(const SimChipConfig& config = SimChipConfig::Stm32F103())
      : Board(SimBoard::Stm32F103BehindBypass(config)) {
    tvk::DispatchFixStartup();
    Ports.Set({Port()});
    Library->TakeLog();
  }
  ~JlinkBoard() {
    for (const auto& e : Board->ProtocolErrors()) ADD_FAILURE() << std::string(e.begin(), e.end());
  }
  JlinkBoard(const JlinkBoard&) = delete;
  JlinkBoard& operator=(const JlinkBoard&) = delete;

  IDispatch* Port() { return &Board->Port(); }
  // The chip just powered on, its reset vector at a branch to itself
  // (0x08000008): a step retires one instruction and stays there.
  void PowerOnAtABranchToItself() {
    Chip.LoadWords(kFlash, {0x20005000, 0x08000009});
    Chip.LoadHalfwords(0x08000008, {0xE7FE});
    Chip.PowerOnReset();
  }
  // Scans and channel calls of the JTAG path so far.
  std::uint64_t Scans() const { return Board->Counters().DrScans + Board->Counters().IrScans; }
  // The chip's enabled flash patch code comparators.
  int ComparatorsInUse() const {
    int used = 0;
    for (unsigned n = 0; n < cm3::FP_NUM_CODE; ++n) used += (Chip.FpComparator(n) & cm3::FP_COMP_ENABLE) != 0;
    return used;
  }

  std::unique_ptr<SimBoard> Board;
  SimCortexM3& Chip = Board->Chip();
  std::shared_ptr<SimJlinkLibrary> Library = std::make_shared<SimJlinkLibrary>(StandInPath());
  SimRef<SimJlinkDriver> HostDriver = AttachJlinkProbe(*Board, Library);
  SimHostPorts Ports{SystemDir() + L"TovikManager.dll"};
};

// A test of the loaded module's driver of the board's chip kind, driven as
// the host drives it, on the road asked for: the probe's or the debug port's.
class LoadedDriverTest : public ::testing::Test, public JlinkBoard {
public:
  using JlinkBoard::JlinkBoard;
  ~LoadedDriverTest() override { Detach(); }
  static void SetUpTestSuite() { FModule = new hostsim::LoadedModule(TVK_MODULE_PATH); }
  static void TearDownTestSuite() {
    delete FModule;
    FModule = nullptr;
  }
  // The driver lent the board's device, with the core halted.
  void Attach(bool probe) {
    Ports.Set(probe ? std::vector<IDispatch*>{Port()} : std::vector<IDispatch*>{});
    Driver = FModule->Driver(FModule->FindKind(Chip.Config().DeviceName));
    ASSERT_NE(nullptr, Driver);
    ASSERT_EQ(true, hostsim::CallModule(Driver, hostsim::served::Driver_SetTovikDevice,
                                        {hostsim::ArgObject(Board->DeviceDispatch())})
                        .Bool());
    ASSERT_EQ(S_OK, hostsim::CallModule(Driver, hostsim::served::Driver_PauseProcessor).Result);
    Memory = hostsim::MemoryAccessOf(Driver);
    ASSERT_NE(nullptr, Memory);
  }
  // The device withdrawn and the memory interface let go.
  void Detach() {
    if (Memory) Memory->Release();
    Memory = nullptr;
    if (Driver) hostsim::CallModule(Driver, hostsim::served::Driver_SetTovikDevice, {hostsim::ArgObject(nullptr)});
    Driver = nullptr;
  }

  inline static hostsim::LoadedModule* FModule = nullptr;
  IDispatch* Driver = nullptr;
  hostsim::IMemoryAccess* Memory = nullptr;
};

}  // namespace jlink_test
