#pragma once
// Peripheral registers of the simulated STM32 whose bus accesses have
// effects beyond the value they move, as a debugger meets them.
//
// SimUsart, a USART's register block (the STM32F1's layout):
//   SR   +0x00  status: PE (0), FE (1), NE (2), ORE (3) rise on line faults
//               and are read only: a read of SR and then of DR clears them;
//               RXNE (5) while the receive FIFO holds a byte; TC (6), TXE (7)
//               and LBD (8), CTS (9): RXNE, TC, LBD and CTS clear where a
//               write puts 0 (writing 1 leaves them)
//   DR   +0x04  data: a read pops the receive FIFO (0 when it is empty); a
//               write sends its low byte (kept in the sent list)
//   BRR  +0x08, CR1 +0x0C, CR2 +0x10, CR3 +0x14, GTPR +0x18: plain 16-bit
//               registers; every other address of the block reads 0 and
//               takes no write
// SimKeyRegister, a write-only key register (the independent watchdog's KR):
//   each write's 16-bit key is kept; a read answers a bus error.
//
// A write of a byte or halfword changes only the lanes it writes.
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <vector>

namespace hostsim {

namespace usart {
constexpr std::uint32_t SR = 0x00, DR = 0x04, BRR = 0x08, CR1 = 0x0C, CR2 = 0x10, CR3 = 0x14, GTPR = 0x18;
constexpr std::uint32_t BLOCK_SIZE = 0x400;

constexpr std::uint32_t PE = 1u << 0;
constexpr std::uint32_t FE = 1u << 1;
constexpr std::uint32_t NE = 1u << 2;
constexpr std::uint32_t ORE = 1u << 3;
constexpr std::uint32_t RXNE = 1u << 5;
constexpr std::uint32_t TC = 1u << 6;
constexpr std::uint32_t TXE = 1u << 7;
constexpr std::uint32_t LBD = 1u << 8;
constexpr std::uint32_t CTS = 1u << 9;
constexpr std::uint32_t ERRORS = PE | FE | NE | ORE;  // cleared by the SR-then-DR read sequence
constexpr std::uint32_t CLEARED_BY_ZERO = RXNE | TC | LBD | CTS;

// The receive FIFO's depth: a byte that arrives when it is full is lost (ORE).
constexpr std::size_t FIFO_DEPTH = 8;
}  // namespace usart

// STM32F1 addresses.
constexpr std::uint32_t kStm32Usart1Base = 0x40013800;
constexpr std::uint32_t kStm32IwdgKr = 0x40003000;

class SimUsart {
public:
  explicit SimUsart(std::uint32_t base) : FBase(base) {}

  std::uint32_t Base() const { return FBase; }
  bool Holds(std::uint32_t address) const { return FBase && address - FBase < usart::BLOCK_SIZE; }
  // The bus's accesses: the word of the register that holds Address (every
  // lane); Size bytes at Address from their lanes of Word.
  std::uint32_t Read(std::uint32_t address);
  void Write(std::uint32_t address, unsigned size, std::uint32_t word);

  // The line: bytes arrive (RXNE rises; past the FIFO's depth they are lost
  // and ORE rises); faults raise error flags (usart::ERRORS).
  void Receive(std::initializer_list<std::uint8_t> bytes);
  void RaiseErrors(std::uint32_t flags) { FStatus |= flags & usart::ERRORS; }

  // As they are, without a read's effects.
  std::uint32_t Status() const;
  const std::deque<std::uint8_t>& Received() const { return FFifo; }
  const std::vector<std::uint8_t>& Sent() const { return FSent; }
  std::uint32_t Register(std::uint32_t offset) const;

private:
  std::uint32_t FBase;
  std::uint32_t FStatus = usart::TC | usart::TXE;  // the flags SR keeps; RXNE follows the FIFO
  std::deque<std::uint8_t> FFifo;
  std::vector<std::uint8_t> FSent;
  bool FStatusRead = false;  // SR was read since the last DR read: a DR read clears the errors
  std::uint32_t FBrr = 0, FCr1 = 0, FCr2 = 0, FCr3 = 0, FGtpr = 0;
};

class SimKeyRegister {
public:
  explicit SimKeyRegister(std::uint32_t address) : FAddress(address) {}

  std::uint32_t Address() const { return FAddress; }
  bool Holds(std::uint32_t address) const { return FAddress && (address & ~3u) == FAddress; }
  void Write(std::uint32_t address, unsigned size, std::uint32_t word);
  const std::vector<std::uint16_t>& Keys() const { return FKeys; }

private:
  std::uint32_t FAddress;
  std::vector<std::uint16_t> FKeys;
};

}  // namespace hostsim
