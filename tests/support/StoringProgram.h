#pragma once
// A program for the simulated STM32F103's flash that stores one word in RAM
// and then stays in a loop: the word and the program counter show whether it
// ran from its reset vector. The word lies in the RAM that the flash writers'
// remote driver borrows, which an uninstall writes back.
#include <cstdint>
#include <vector>

namespace testsupport::storing_program {

constexpr std::uint32_t kAddress = 0x08000000;     // the vector table first
constexpr std::uint32_t kResetVector = 0x08000008;  // where a reset leaves the core
constexpr std::uint32_t kLoop = 0x0800000E;         // where it stays once it stored
constexpr std::uint32_t kStored = 0x20000010;
constexpr std::uint32_t kValue = 0x5A;

inline std::vector<std::uint8_t> Bytes() {
  return {0x00, 0x50, 0x00, 0x20,   // initial stack pointer 0x20005000
          0x09, 0x00, 0x00, 0x08,   // reset at 0x08000008, Thumb
          0x5A, 0x20,               // MOVS R0,#0x5A
          0x01, 0x49,               // LDR  R1,[PC,#4]  ; =kStored
          0x08, 0x60,               // STR  R0,[R1]
          0xFE, 0xE7,               // B    .           ; kLoop
          0x10, 0x00, 0x00, 0x20};  // kStored
}

}  // namespace testsupport::storing_program
