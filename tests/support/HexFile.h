#pragma once
// Program files for tests: bytes written as an Intel HEX file in the
// temporary folder, as a toolchain writes one.
#include "support/TestFolder.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace testsupport {

// Bytes as the Intel HEX file Name in the temporary folder, at Address:
// 16 a record, an extended linear address record wherever the upper half of
// the address changes; answers the file's path.
inline std::wstring WriteHexFile(const std::wstring& name, std::uint32_t address, const std::vector<std::uint8_t>& bytes) {
  wchar_t folder[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, folder);
  const std::wstring path = std::wstring(folder) + name;
  std::string out;
  auto record = [&](std::uint8_t type, std::uint16_t offset, const std::uint8_t* data, std::size_t count) {
    unsigned sum = unsigned(count) + (offset >> 8) + (offset & 0xFF) + type;
    char text[16];
    std::snprintf(text, sizeof text, ":%02X%04X%02X", unsigned(count), unsigned(offset), unsigned(type));
    out += text;
    for (std::size_t k = 0; k < count; ++k) {
      std::snprintf(text, sizeof text, "%02X", unsigned(data[k]));
      out += text;
      sum += data[k];
    }
    std::snprintf(text, sizeof text, "%02X\r\n", unsigned(-sum & 0xFF));
    out += text;
  };
  std::uint32_t upperWritten = 0;
  for (std::size_t o = 0; o < bytes.size();) {
    const std::uint32_t at = address + std::uint32_t(o);
    if (o == 0 || at >> 16 != upperWritten) {
      upperWritten = at >> 16;
      const std::uint8_t upper[2] = {std::uint8_t(at >> 24), std::uint8_t(at >> 16)};
      record(4, 0, upper, 2);
    }
    // A record stays within its 64 KB segment.
    const std::size_t count = std::min<std::size_t>({16, bytes.size() - o, 0x10000 - (at & 0xFFFF)});
    record(0, std::uint16_t(at & 0xFFFF), bytes.data() + o, count);
    o += count;
  }
  record(1, 0, nullptr, 0);
  WriteBytes(path, out);
  return path;
}

}  // namespace testsupport
