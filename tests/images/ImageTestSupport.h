#pragma once
// Program files made by hand for the loader tests, a sink that records the
// chunks a loader reports, and the committed program files of data/.
#include "Extension.SCH.Util.h"
#include "support/RecordedDialogs.h"
#include "support/TestFolder.h"
#include "support/FolderTests.h"
#include "support/HexFile.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace images_test {

// The committed program files (data/make_programs.sh made them).
inline std::wstring DataFile(const std::wstring& name) {
  std::wstring path = std::wstring(TVK_TEST_GROUP_DIR) + L"\\data\\" + name;
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  return path;
}

struct Chunk {
  std::uint64_t Address;
  std::vector<std::uint32_t> Cells;
};

// Records every chunk a loader reports.
class ChunkLog {
public:
  tvk::TBytesLoaded Sink() {
    return [this](std::uint64_t address, std::uint64_t size, const std::uint32_t* buffer) {
      Chunks.push_back({address, std::vector<std::uint32_t>(buffer, buffer + size)});
    };
  }
  // Address -> byte of every reported cell (the low 8 bits).
  std::map<std::uint64_t, std::uint8_t> Map(std::int64_t shift = 0) const {
    std::map<std::uint64_t, std::uint8_t> map;
    for (const Chunk& c : Chunks)
      for (std::size_t i = 0; i < c.Cells.size(); ++i) map[c.Address + i + shift] = std::uint8_t(c.Cells[i]);
    return map;
  }
  std::vector<Chunk> Chunks;
};

// Intel HEX lines made by hand.
using testsupport::HexData;
using testsupport::HexEnd;
using testsupport::HexLine;
using testsupport::HexLinear;

inline std::vector<std::uint8_t> Bytes(std::uint8_t first, std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = std::uint8_t(first + i);
  return bytes;
}

// An ELF32 file, big-endian unless LittleEndian: a header, the section-header
// table right after it, the name tables, then each section's bytes in order
// (so cutting the file cuts the last section's data), then the program
// headers of the sections given a load address.
struct ElfSection {
  std::string Name;
  std::uint32_t Type = 1;   // program bits
  std::uint32_t Flags = 2;  // allocated
  std::uint32_t Address = 0;
  std::string Data;
  std::optional<std::uint32_t> Size;         // header size; default Data's
  std::optional<std::uint32_t> NameOffset;   // default: its name in the names table
  std::optional<std::uint32_t> LoadAddress;  // a loadable segment of its own stores it there
  std::optional<std::uint32_t> SegmentBytes;  // that segment's file size; default Data's
  // A loadable segment without file bytes (a RAM area such as .bss) at the
  // same file offset, listed right after the section's own.
  std::optional<std::uint32_t> EmptySegmentAt;

  ElfSection& WithType(std::uint32_t type) { Type = type; return *this; }
  ElfSection& WithFlags(std::uint32_t flags) { Flags = flags; return *this; }
  ElfSection& WithSize(std::uint32_t size) { Size = size; return *this; }
  ElfSection& WithNameOffset(std::uint32_t offset) { NameOffset = offset; return *this; }
  ElfSection& LoadAt(std::uint32_t address) { LoadAddress = address; return *this; }
  ElfSection& WithSegmentBytes(std::uint32_t bytes) { SegmentBytes = bytes; return *this; }
  ElfSection& WithEmptySegmentAt(std::uint32_t address) { EmptySegmentAt = address; return *this; }
};

inline ElfSection Section(std::string name, std::uint32_t address, std::string data = {}) {
  ElfSection s;
  s.Name = std::move(name);
  s.Address = address;
  s.Data = std::move(data);
  return s;
}

struct ElfFileImage {
  std::vector<ElfSection> Sections;
  bool SymbolNamesFirst = true;  // a .strtab before the section-names table, as linkers write
  std::optional<std::uint16_t> NameSectionIndex;
  std::optional<std::uint32_t> TableOffset;
  bool LittleEndian = false;

  std::string Build() const {
    using namespace std::string_literals;
    std::string names(1, '\0'), symbols = "\0reset\0count\0message\0table\0"s;
    std::vector<std::uint32_t> nameAt;
    for (const ElfSection& s : Sections) {
      nameAt.push_back(std::uint32_t(names.size()));
      names += s.Name + '\0';
    }
    const std::uint32_t strtabName = std::uint32_t(names.size());
    names += ".strtab";
    names += '\0';
    const std::uint32_t shstrtabName = std::uint32_t(names.size());
    names += ".shstrtab";
    names += '\0';

    const unsigned count = 1 + unsigned(Sections.size()) + (SymbolNamesFirst ? 1 : 0) + 1;
    const std::uint32_t table = 52;
    std::uint32_t at = table + 40 * count;
    std::string tables, data;
    const auto put16 = [this](std::string& out, std::uint16_t v) {
      if (LittleEndian) {
        out += char(v);
        out += char(v >> 8);
      } else {
        Put16(out, v);
      }
    };
    const auto put32 = [&](std::string& out, std::uint32_t v) {
      put16(out, std::uint16_t(LittleEndian ? v : v >> 16));
      put16(out, std::uint16_t(LittleEndian ? v >> 16 : v));
    };
    auto header = [&](std::string& out, std::initializer_list<std::uint32_t> fields) {
      for (std::uint32_t f : fields) put32(out, f);
    };
    header(tables, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    std::uint32_t symbolsAt = at;
    at += std::uint32_t(symbols.size());
    std::uint32_t namesAt = at;
    at += std::uint32_t(names.size());
    std::uint32_t dataAt = at;
    std::string sectionHeaders, programHeaders;
    std::uint16_t segments = 0;
    for (std::size_t i = 0; i < Sections.size(); ++i) {
      const ElfSection& s = Sections[i];
      header(sectionHeaders, {s.NameOffset.value_or(nameAt[i]), s.Type, s.Flags, s.Address, dataAt,
                              s.Size.value_or(std::uint32_t(s.Data.size())), 0, 0, 4, 0});
      if (s.LoadAddress) {
        // PT_LOAD: offset, virtual and physical address, file and memory size, flags, alignment.
        header(programHeaders, {1, dataAt, s.Address, *s.LoadAddress,
                                s.SegmentBytes.value_or(std::uint32_t(s.Data.size())), std::uint32_t(s.Data.size()), 5,
                                4});
        ++segments;
      }
      if (s.EmptySegmentAt) {
        header(programHeaders, {1, dataAt, *s.EmptySegmentAt, *s.EmptySegmentAt, 0, 64, 6, 4});
        ++segments;
      }
      data += s.Data;
      dataAt += std::uint32_t(s.Data.size());
    }
    tables += sectionHeaders;
    if (SymbolNamesFirst) header(tables, {strtabName, 3, 0, 0, symbolsAt, std::uint32_t(symbols.size()), 0, 0, 1, 0});
    header(tables, {shstrtabName, 3, 0, 0, namesAt, std::uint32_t(names.size()), 0, 0, 1, 0});

    std::string file = "\x7F" "ELF";
    file += LittleEndian ? "\x01\x01\x01" : "\x01\x02\x01";  // ELF32, its byte order, version 1
    file.resize(16, '\0');
    put16(file, 2);     // executable
    put16(file, 40);    // ARM
    put32(file, 1);     // version
    put32(file, 0);     // entry
    put32(file, segments != 0 ? dataAt : 0);  // program headers, after the data
    put32(file, TableOffset.value_or(table));
    put32(file, 0);     // flags
    put16(file, 52);
    put16(file, 32);
    put16(file, segments);
    put16(file, 40);
    put16(file, std::uint16_t(count));
    put16(file, NameSectionIndex.value_or(std::uint16_t(count - 1)));
    return file + tables + symbols + names + data + programHeaders;
  }

  static void Put16(std::string& out, std::uint16_t v) {
    out += char(v >> 8);
    out += char(v);
  }
  static void Put32(std::string& out, std::uint32_t v) {
    Put16(out, std::uint16_t(v >> 16));
    Put16(out, std::uint16_t(v));
  }
};

// A sample section body.
inline std::string Body(char first, std::size_t count) {
  std::string s(count, '\0');
  for (std::size_t i = 0; i < count; ++i) s[i] = char(first + i);
  return s;
}

// The cells of a run of bytes.
inline std::vector<std::uint32_t> Cells(const std::string& bytes) {
  std::vector<std::uint32_t> cells;
  for (char c : bytes) cells.push_back(static_cast<unsigned char>(c));
  return cells;
}

}  // namespace images_test
