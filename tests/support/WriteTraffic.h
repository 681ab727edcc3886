#pragma once
// A memory write request's traffic on the simulated chip's bus, judged as a
// debugger's must be: writes alone, each byte of them inside the request and
// written once, and nothing after the access the bus refused (the write
// stops there). What landed is the hardware's truth: the bytes of the
// accesses the bus took.
#include "SimCortexM3.h"

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

struct WriteTraffic {
  std::vector<std::string> Faults;  // what is wrong with the traffic, in words; empty: nothing
  std::vector<bool> Landed;         // a flag a byte of the request: an access the bus took wrote it
  bool Refused = false;             // an access answered a bus error
};

inline WriteTraffic JudgeWriteTraffic(const std::vector<hostsim::SimBusAccess>& log, std::uint32_t at,
                                      std::uint32_t count) {
  WriteTraffic traffic;
  traffic.Landed.assign(count, false);
  std::vector<bool> written(count, false);
  for (const hostsim::SimBusAccess& access : log) {
    std::ostringstream what;
    what << (access.Write ? "a write" : "a read") << " of " << access.Size << " at 0x" << std::hex << access.Address;
    if (traffic.Refused) traffic.Faults.push_back(what.str() + " after the access the bus refused");
    if (!access.Write) traffic.Faults.push_back(what.str() + ": a write request reads nothing");
    for (std::uint32_t k = 0; k < access.Size; ++k) {
      const std::uint64_t offset = std::uint64_t(access.Address) + k - at;
      if (offset >= count) {
        traffic.Faults.push_back(what.str() + ": outside the request");
        break;
      }
      if (!access.Write) continue;
      if (written[offset]) traffic.Faults.push_back(what.str() + ": a byte written twice");
      written[offset] = true;
      traffic.Landed[offset] = traffic.Landed[offset] || !access.Faulted;
    }
    traffic.Refused = traffic.Refused || access.Faulted;
  }
  return traffic;
}

}  // namespace testsupport
