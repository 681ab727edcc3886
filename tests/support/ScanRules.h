#pragma once
// The scan rules' counts, in one place: the DR scans (each loading the JTAG
// instruction once) that an access costs on the simulated STM32F103, in
// steady state (the previous access was a word memory access), after a
// banked access (the host's status query) and after a power-up. The
// scan-count test pins them on the loaded module, the benchmarks check them
// as they measure: a rule that changes changes here, for all of them.
#include <cstdint>

namespace testsupport {

struct ScanRule {
  std::uint64_t Steady, AfterBank, AfterPowerUp;
};

// Memory through the memory access port: CSW and TAR as the caches need, the
// transfers, one status check.
inline constexpr ScanRule kWordReadScans{5, 7, 7};
inline constexpr ScanRule kWordWriteScans{4, 6, 6};
inline constexpr ScanRule kKiBReadScans{1280, 1282, 1282};
// A write reads nothing: the 256 word writes alone.
inline constexpr ScanRule kKiBWriteScans{1024, 1026, 1026};
// A core-register read: DCRDR kept, DCRSR written, DHCSR read (the core says
// the transfer is done), DCRDR read, status checked, all through the banked
// data registers of 0xE000EDF0.
inline constexpr ScanRule kRegisterReadScans{12, 9, 13};

}  // namespace testsupport
