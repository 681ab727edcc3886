/*
 * Models registers whose reads and writes have side effects. The USART keeps received bytes in a
 * FIFO and derives RXNE from it, so the two cannot disagree; Read adds the effects of a bus read
 * to what Register reports without any. Writes come as a whole word plus an address and size, and
 * LaneMask picks the part that counts.
 */
#include "SimPeripherals.h"

namespace hostsim {

namespace {

// The lanes of a word that Size bytes at Address cover.
std::uint32_t LaneMask(std::uint32_t address, unsigned size) {
  // Four bytes are a case of their own because shifting a 32-bit value by 32 is undefined. One
  // byte at an address ending in 2 gives 0xFF << 16, or 0x00FF0000.
  const std::uint32_t bytes = size >= 4 ? 0xFFFFFFFF : (1u << (8 * size)) - 1;
  return bytes << (8 * (address & 3));
}

std::uint32_t Merged(std::uint32_t old, std::uint32_t address, unsigned size, std::uint32_t word) {
  const std::uint32_t mask = LaneMask(address, size);
  return (old & ~mask) | (word & mask);
}

}  // namespace

// ---- SimUsart

std::uint32_t SimUsart::Status() const {
  return (FStatus & ~usart::RXNE) | (FFifo.empty() ? 0 : usart::RXNE);
}

std::uint32_t SimUsart::Register(std::uint32_t offset) const {
  switch (offset & ~3u) {
    case usart::SR: return Status();
    case usart::DR: return FFifo.empty() ? 0 : FFifo.front();
    case usart::BRR: return FBrr;
    case usart::CR1: return FCr1;
    case usart::CR2: return FCr2;
    case usart::CR3: return FCr3;
    case usart::GTPR: return FGtpr;
    default: return 0;
  }
}

std::uint32_t SimUsart::Read(std::uint32_t address) {
  const std::uint32_t offset = (address - FBase) & ~3u;
  // Taken before the effects below, so a DR read returns the byte it then pops.
  const std::uint32_t value = Register(offset);
  if (offset == usart::SR) {
    FStatusRead = true;
  } else if (offset == usart::DR) {
    if (!FFifo.empty()) FFifo.pop_front();
    if (FStatusRead) FStatus &= ~usart::ERRORS;
    FStatusRead = false;
  }
  return value;
}

void SimUsart::Write(std::uint32_t address, unsigned size, std::uint32_t word) {
  const std::uint32_t offset = (address - FBase) & ~3u;
  const std::uint32_t mask = LaneMask(address, size);
  switch (offset) {
    case usart::SR:
      // A flag falls only where the write covers its bit and puts 0 there: a halfword 0xFFBF
      // clears TC alone.
      FStatus &= ~(usart::CLEARED_BY_ZERO & mask & ~word);
      // RXNE written 0 drops what the FIFO held: no byte waits any more.
      if ((mask & usart::RXNE) && !(word & usart::RXNE)) FFifo.clear();
      break;
    case usart::DR:
      if (mask & 0xFF) FSent.push_back(std::uint8_t(word));
      break;
    case usart::BRR: FBrr = Merged(FBrr, address, size, word) & 0xFFFF; break;
    case usart::CR1: FCr1 = Merged(FCr1, address, size, word) & 0xFFFF; break;
    case usart::CR2: FCr2 = Merged(FCr2, address, size, word) & 0xFFFF; break;
    case usart::CR3: FCr3 = Merged(FCr3, address, size, word) & 0xFFFF; break;
    case usart::GTPR: FGtpr = Merged(FGtpr, address, size, word) & 0xFFFF; break;
    default: break;  // reserved
  }
}

void SimUsart::Receive(std::initializer_list<std::uint8_t> bytes) {
  for (std::uint8_t byte : bytes) {
    if (FFifo.size() < usart::FIFO_DEPTH) FFifo.push_back(byte);
    else FStatus |= usart::ORE;
  }
}

// ---- SimKeyRegister

void SimKeyRegister::Write(std::uint32_t address, unsigned size, std::uint32_t word) {
  // Moves the written lanes down: a halfword at offset 2 in word 0x12340000 is kept as 0x1234.
  FKeys.push_back(std::uint16_t((word & LaneMask(address, size)) >> (8 * (address & 3))));
}

}  // namespace hostsim
