#pragma once
// Program files for tests: Intel HEX lines made by hand, and bytes written as
// an Intel HEX file in the temporary folder, as a toolchain writes one.
#include "support/TestFolder.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// One Intel HEX line with a correct checksum, plus Delta.
inline std::string HexLine(unsigned type, unsigned offset, const std::vector<std::uint8_t>& data, int delta = 0) {
  static const char digits[] = "0123456789ABCDEF";
  std::string line = ":";
  unsigned sum = 0;
  auto put = [&](unsigned byte) {
    line += digits[(byte >> 4) & 0xF];
    line += digits[byte & 0xF];
    sum += byte;
  };
  put(unsigned(data.size()));
  put(offset >> 8);
  put(offset & 0xFF);
  put(type);
  for (std::uint8_t b : data) put(b);
  put((0x100 - (sum & 0xFF) + unsigned(delta)) & 0xFF);
  return line + "\n";
}
inline std::string HexData(unsigned offset, const std::vector<std::uint8_t>& data) { return HexLine(0, offset, data); }
inline std::string HexLinear(unsigned upper) { return HexLine(4, 0, {std::uint8_t(upper >> 8), std::uint8_t(upper)}); }
inline std::string HexEnd() { return ":00000001FF\n"; }

// One block of a program file: its bytes from Address on.
struct HexBlock {
  std::uint32_t Address;
  std::vector<std::uint8_t> Bytes;
};

// Blocks as the Intel HEX file Name in the temporary folder: 16 bytes a
// record, an extended linear address record wherever the upper half of the
// address changes (and at each block's start); answers the file's path.
inline std::wstring WriteHexBlocks(const std::wstring& name, const std::vector<HexBlock>& blocks) {
  wchar_t folder[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, folder);
  const std::wstring path = std::wstring(folder) + name;
  std::string out;
  for (const HexBlock& block : blocks) {
    std::uint32_t upperWritten = 0;
    for (std::size_t o = 0; o < block.Bytes.size();) {
      const std::uint32_t at = block.Address + std::uint32_t(o);
      if (o == 0 || at >> 16 != upperWritten) {
        upperWritten = at >> 16;
        out += HexLinear(upperWritten);
      }
      // A record stays within its 64 KB segment.
      const std::size_t count = std::min<std::size_t>({16, block.Bytes.size() - o, 0x10000 - (at & 0xFFFF)});
      out += HexData(at & 0xFFFF, std::vector<std::uint8_t>(block.Bytes.begin() + std::ptrdiff_t(o),
                                                             block.Bytes.begin() + std::ptrdiff_t(o + count)));
      o += count;
    }
  }
  out += HexEnd();
  WriteBytes(path, out);
  return path;
}

// Bytes as the Intel HEX file Name in the temporary folder, at Address.
inline std::wstring WriteHexFile(const std::wstring& name, std::uint32_t address, const std::vector<std::uint8_t>& bytes) {
  return WriteHexBlocks(name, {{address, bytes}});
}

}  // namespace testsupport
