// The files a user places that a driver's creation reads: the constraint file
// its search finds beside the host's data, and the target-resident programs
// of its flash writers beside the module. Whatever damage such a file has,
// the export answers a driver and success: a map keeps its good sections, a
// writer whose program could not be read stays unloaded.
#include "Embedded.h"

#include "DriverExports.h"
#include "Tarnwell_Driver.h"
#include "support/HostCall.h"
#include "support/RecordedDialogs.h"

#include <algorithm>
#include <memory>
#include <set>

namespace procdrv_test {
namespace damaged_files {

using namespace testsupport;

constexpr tvk::TDeviceKind kKind = tvk::eSTM32F103RBT6;  // its on-chip writer runs "ARM_RD_STM32F10X.hex"
constexpr HRESULT kUnexpected = HRESULT(0x8000FFFFL);

// A memory map's sections, one text each: "A start+size" or "L start+size".
std::set<std::wstring> Sections(IDispatch* owner) {
  std::set<std::wstring> sections;
  const auto add = [&](wchar_t kind, DISPID get, DISPID start, DISPID size, long index) {
    IDispatch* s = Call(owner, get, {I4(index)}).Dispatch();
    sections.insert(std::wstring(1, kind) + L" " + std::to_wstring(std::uint32_t(Call(s, start).Int())) + L"+" +
                    std::to_wstring(std::uint32_t(Call(s, size).Int())));
  };
  for (long i = 0, n = Call(owner, 503941).Int(); i < n; ++i) add(L'A', 503944, 503921, 503922, i);
  for (long i = 0, n = Call(owner, 503942).Int(); i < n; ++i) add(L'L', 503943, 503896, 503897, i);
  return sections;
}

// The good file: flash and RAM, each a bus layout and a core in it.
const std::string kLines[] = {
    "Record=BUS_LAYOUT_INFO|Memory_BusType=AHB|ProgramDownloadAddress=0x08000000|Memory_Depth=128k\r\n",
    "Record=TOVIK_CORE|Memory_BusType=AHB|ProgramDownloadAddress=0x08000000|Memory_Depth=64k|Default=True|"
    "Memory_PhysicalType=flash\r\n",
    "Record=BUS_LAYOUT_INFO|Memory_BusType=AHB|ProgramDownloadAddress=0x20000000|Memory_Depth=20k\r\n",
    "Record=TOVIK_CORE|Memory_BusType=AHB|ProgramDownloadAddress=0x20000000|Memory_Depth=20k\r\n",
};
const std::set<std::wstring> kGoodMap = {L"A 134217728+131072", L"L 134217728+65536", L"A 536870912+20480",
                                         L"L 536870912+20480"};
// A section that runs past 0xFFFFFFFF, as a user may write one.
const std::string kPastTheEnd =
    "Record=BUS_LAYOUT_INFO|Memory_BusType=APB|ProgramDownloadAddress=0xFFFFFFF0|Memory_Depth=0x20\r\n";

std::string Joined(const std::string& between = "") {
  std::string text;
  for (const std::string& line : kLines) text += line + between;
  return text;
}

// UTF-16 with its byte-order mark, low byte first or high byte first.
std::string Utf16(const std::string& text, bool bigEndian) {
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char c : text) bytes += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
  return bytes;
}

class DamagedFiles : public EmbeddedFolders {
protected:
  void SetUp() override {
    EmbeddedFolders::SetUp();
    ASSERT_TRUE(tvk::DeviceDataUnitStartup());
  }
  // The export's driver for the kind; null, the failure noted, when it
  // answered none or no success.
  static IDispatch* Created() {
    IDispatch* driver = reinterpret_cast<IDispatch*>(0x1);  // must be replaced
    const HRESULT answer = tvk::GetTovikDriverImpl(kKind, &driver);
    EXPECT_EQ(S_OK, answer);
    EXPECT_NE(nullptr, driver);
    return answer == S_OK ? driver : nullptr;
  }
  // The family's constraint file with Line among its whole ones: a new
  // driver's map holds Kept's section beside them, when the line gives one;
  // when it gives none, the file given by name is refused and the map kept.
  void ExpectMapWithLine(const std::string& line, const wchar_t* kept) {
    ClearPlaced();
    const std::wstring path = Place(TWhere::Data, L"STM32F103.Constraint", Joined() + line + "\r\n");
    IDispatch* driver = Created();
    ASSERT_NE(nullptr, driver);
    std::set<std::wstring> want = kGoodMap;
    if (kept) want.insert(kept);
    EXPECT_EQ(want, Sections(driver));
    if (!kept) {
      EXPECT_EQ(kUnexpected, Call(driver, 503822, {Str(path)}).Hr);
      EXPECT_EQ(kGoodMap, Sections(driver));
    }
  }
  // File held open by another program that shares it with no one.
  static std::unique_ptr<void, decltype(&CloseHandle)> HeldOpen(const std::wstring& file) {
    return {CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), &CloseHandle};
  }
};

// Found by each name the search tries, a constraint file with a section past
// the end of the address space costs no driver: that line is left out and the
// rest of the file loads. Given by name afterwards, the same file is refused
// and the driver keeps the map it has.
TEST_F(DamagedFiles, AConstraintFileWithASectionPastTheEndLeavesTheLineOutOfTheDriversMap) {
  std::unique_ptr<tvk::TCortexM3> names(tvk::New<tvk::TCortexM3>(kKind));
  tvk::WideString device, base, family;
  ASSERT_EQ(S_OK, names->GetDeviceName(device));
  ASSERT_EQ(S_OK, names->GetBaseName(base));
  ASSERT_EQ(S_OK, names->GetFamilyName(family));
  const std::string file = kLines[0] + kLines[1] + kPastTheEnd + kLines[2] + kLines[3];
  for (const std::wstring& name : {device, std::wstring(), base, family}) {
    SCOPED_TRACE(testing::Message() << "\"" << name << ".Constraint\"");
    ClearPlaced();
    const std::wstring path = Place(TWhere::Data, name + L".Constraint", file);
    IDispatch* driver = Created();
    ASSERT_NE(nullptr, driver);
    EXPECT_EQ(kGoodMap, Sections(driver));
    EXPECT_EQ(path, Call(driver, 503821).Text()) << "the file the search found";
    EXPECT_EQ(kUnexpected, Call(driver, 503822, {Str(path)}).Hr);
    EXPECT_EQ(kGoodMap, Sections(driver));
  }
}

// The device's own file found again, once a name set before is taken back or
// names no file, loads as the driver's creation loaded it: a line the
// creation left out is left out again, and the map is the creation's, not the
// one of the file named before.
TEST_F(DamagedFiles, TheDevicesOwnFileFoundAgainLoadsAsAtItsCreation) {
  const std::wstring own = Place(TWhere::Data, L"STM32F103.Constraint", Joined() + kPastTheEnd);
  const std::wstring board = Place(TWhere::Data, L"Board.map",
                                   "Record=BUS_LAYOUT_INFO|Memory_BusType=AHB|ProgramDownloadAddress=0x1000|"
                                   "Memory_Depth=0x100\r\n");
  IDispatch* driver = Created();
  ASSERT_NE(nullptr, driver);
  ASSERT_EQ(kGoodMap, Sections(driver));
  for (const wchar_t* name : {L"", L"Missing.map"}) {
    SCOPED_TRACE(testing::Message() << "then \"" << name << "\"");
    ASSERT_EQ(S_OK, Call(driver, 503822, {Str(board)}).Hr);
    ASSERT_EQ(std::set<std::wstring>{L"A 4096+256"}, Sections(driver));
    EXPECT_EQ(S_OK, Call(driver, 503822, {Str(name)}).Hr);
    EXPECT_EQ(kGoodMap, Sections(driver));
    EXPECT_EQ(own, Call(driver, 503821).Text());
  }
}

// The device's own file found again while another program holds it open
// without sharing cannot be read: going back to it fails, and the driver
// keeps the map and the name it had, never an empty map with success. Once
// the file is let go, the same call loads it.
TEST_F(DamagedFiles, TheDevicesOwnFileThatCannotBeReadLeavesTheMapItWouldReplace) {
  const std::wstring own = Place(TWhere::Data, L"STM32F103.Constraint", Joined());
  const std::wstring board = Place(TWhere::Data, L"Board.map",
                                   "Record=BUS_LAYOUT_INFO|Memory_BusType=AHB|ProgramDownloadAddress=0x1000|"
                                   "Memory_Depth=0x100\r\n");
  const std::set<std::wstring> boardMap = {L"A 4096+256"};
  IDispatch* driver = Created();
  ASSERT_NE(nullptr, driver);
  for (const wchar_t* name : {L"", L"Missing.map"}) {
    SCOPED_TRACE(testing::Message() << "then \"" << name << "\"");
    ASSERT_EQ(S_OK, Call(driver, 503822, {Str(board)}).Hr);
    ASSERT_EQ(boardMap, Sections(driver));
    {
      const auto holder = HeldOpen(own);
      ASSERT_NE(INVALID_HANDLE_VALUE, holder.get());
      EXPECT_EQ(kUnexpected, Call(driver, 503822, {Str(name)}).Hr);
      EXPECT_EQ(boardMap, Sections(driver));
      EXPECT_EQ(board, Call(driver, 503821).Text()) << "the name set before is kept";
    }
    EXPECT_EQ(S_OK, Call(driver, 503822, {Str(name)}).Hr);
    EXPECT_EQ(kGoodMap, Sections(driver));
    EXPECT_EQ(own, Call(driver, 503821).Text());
  }
}

// A value a user writes past 32 bits (a digit too many, a unit too large) is
// past the address space, however it is written: its line is left out of a
// new driver's map, and the file given by name is refused with the map kept.
// Read cut to 32 bits, each would be another, plausible section.
TEST_F(DamagedFiles, AValueWrittenPast32BitsIsASectionPastTheEnd) {
  const std::wstring kLeadingZeros = L"L 536870912+4096";
  const struct Row {
    const char* What;
    std::string Line;
    bool Kept;  // the line is a good section all the same
  } rows[] = {
      {"a start of nine hexadecimal digits",
       "Record=BUS_LAYOUT_INFO|Memory_BusType=AHB|ProgramDownloadAddress=0x1_2000_0000|Memory_Depth=20k", false},
      {"a decimal start past 2^32",
       "Record=BUS_LAYOUT_INFO|Memory_BusType=AHB|ProgramDownloadAddress=4563402752|Memory_Depth=0x100", false},
      {"a core's decimal start past 2^32",
       "Record=TOVIK_CORE|Memory_BusType=AHB|ProgramDownloadAddress=4429185024|Memory_Depth=4k", false},
      {"a \"k\" start of 4 GiB",
       "Record=BUS_LAYOUT_INFO|Memory_BusType=AHB|ProgramDownloadAddress=4194304k|Memory_Depth=4k", false},
      {"an \"m\" start of 4 GiB",
       "Record=BUS_LAYOUT_INFO|Memory_BusType=AHB|ProgramDownloadAddress=4096m|Memory_Depth=4k", false},
      {"a negative start",
       "Record=BUS_LAYOUT_INFO|Memory_BusType=AHB|ProgramDownloadAddress=-4096|Memory_Depth=4k", false},
      {"a decimal start past 64 bits",
       "Record=BUS_LAYOUT_INFO|Memory_BusType=AHB|ProgramDownloadAddress=18446744073709555712|Memory_Depth=4k",
       false},
      {"a decimal size of 4 GiB + 4 KiB",
       "Record=BUS_LAYOUT_INFO|Memory_BusType=AHB|ProgramDownloadAddress=0x60000000|Memory_Depth=4294971392", false},
      {"a \"k\" size of 4 GiB + 4 KiB",
       "Record=BUS_LAYOUT_INFO|Memory_BusType=AHB|ProgramDownloadAddress=0x60000000|Memory_Depth=4194308k", false},
      {"a \"k\" size wrapping 64 bits",
       "Record=BUS_LAYOUT_INFO|Memory_BusType=AHB|ProgramDownloadAddress=0x60000000|Memory_Depth=18014398509481985k",
       false},
      {"a core's unit past 32 bits",
       "Record=TOVIK_CORE|Memory_BusType=AHB|ProgramDownloadAddress=0x20000000|Memory_Depth=4k|"
       "Memory_Mau=0x1_0000_0008",
       false},
      {"leading zeros past eight digits",
       "Record=TOVIK_CORE|Memory_BusType=AHB|ProgramDownloadAddress=0x00_2000_0000|Memory_Depth=4k", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.What);
    ExpectMapWithLine(row.Line, row.Kept ? kLeadingZeros.c_str() : nullptr);
  }
}

// A start or size that is no number as the format writes one (a letter for
// a digit, a unit it does not know) is a damaged line, never a section at 0
// or of 0 bytes: a new driver's map leaves it out, and the file given by name
// is refused with the map kept. A value the line leaves out or empty is 0.
TEST_F(DamagedFiles, AStartOrSizeThatIsNoNumberIsNoSection) {
  const struct Row {
    const char* What;
    std::string Line;
    const wchar_t* Kept;  // the section the line still gives, when it is whole
  } rows[] = {
      {"a letter O in the start",
       "Record=BUS_LAYOUT_INFO|Memory_BusType=APB|ProgramDownloadAddress=0x4O000000|Memory_Depth=0x400", nullptr},
      {"a start with an \"h\" unit",
       "Record=BUS_LAYOUT_INFO|Memory_BusType=APB|ProgramDownloadAddress=40000000h|Memory_Depth=0x400", nullptr},
      {"a size in \"KB\"",
       "Record=BUS_LAYOUT_INFO|Memory_BusType=APB|ProgramDownloadAddress=0x40000000|Memory_Depth=20KB", nullptr},
      {"a size with a fraction",
       "Record=BUS_LAYOUT_INFO|Memory_BusType=APB|ProgramDownloadAddress=0x40000000|Memory_Depth=1.5k", nullptr},
      {"a core's start with a letter O",
       "Record=TOVIK_CORE|Memory_BusType=AHB|ProgramDownloadAddress=0x2O000000|Memory_Depth=4k", nullptr},
      {"no start", "Record=BUS_LAYOUT_INFO|Memory_BusType=APB|Memory_Depth=0x400", L"A 0+1024"},
      {"an empty start", "Record=BUS_LAYOUT_INFO|Memory_BusType=APB|ProgramDownloadAddress= |Memory_Depth=0x400",
       L"A 0+1024"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.What);
    ExpectMapWithLine(row.Line, row.Kept);
  }
}

// Every kind of damage a constraint file may have, at the family's name: the
// export answers a driver and success, and the map holds every section of the
// lines the file still has whole.
TEST_F(DamagedFiles, AnyDamageOfTheConstraintFileCostsNoDriver) {
  struct Row {
    std::string What;
    std::string Bytes;
    std::set<std::wstring> Map;
    bool Exact = true;  // else the map may hold more: the section of a line cut short
  };
  const std::set<std::wstring> none;
  std::vector<Row> rows = {
      {"the good file", Joined(), kGoodMap},
      {"a bus layout past the end", kLines[0] + kPastTheEnd + kLines[1] + kLines[2] + kLines[3], kGoodMap},
      {"a core past the end",
       Joined() + "Record=TOVIK_CORE|Memory_BusType=AHB|ProgramDownloadAddress=0xFFFFFF00|Memory_Depth=0x101\r\n",
       kGoodMap},
      {"sizes and addresses claimed past 4 GB",
       kLines[0] + kLines[1] +
           "Record=BUS_LAYOUT_INFO|Memory_BusType=AHB|ProgramDownloadAddress=0xFFFFFFFFFFFF|"
           "Memory_Depth=0xFFFFFFFFFFFF\r\n" +
           kLines[2] + kLines[3],
       kGoodMap},
      {"a UTF-16 file of odd length", Utf16(Joined(), false) + "R", kGoodMap},
      {"a big-endian UTF-16 file of odd length", Utf16(Joined(), true) + "\x01", kGoodMap},
      {"a UTF-16 byte-order mark alone", "\xFF\xFE", none},
      {"a big-endian byte-order mark alone", "\xFE\xFF", none},
      {"a UTF-8 byte-order mark alone", "\xEF\xBB\xBF", none},
      {"NUL bytes between the lines", Joined(std::string("\0\0\0\r\n", 5)), kGoodMap},
      {"NUL bytes alone", std::string(64, '\0'), none},
  };
  // Cut at every byte: the lines whole before the cut (their line ends aside)
  // keep their sections; lines 0 and 1 give the flash's two, 2 and 3 the RAM's.
  const std::wstring bySection[] = {L"A 134217728+131072", L"L 134217728+65536", L"A 536870912+20480",
                                    L"L 536870912+20480"};
  const std::string whole = Joined();
  for (std::size_t cut = 0; cut < whole.size(); ++cut) {
    std::set<std::wstring> kept;
    std::size_t end = 0;
    for (std::size_t k = 0; k < std::size(kLines); ++k) {
      end += kLines[k].size();
      if (end - 2 <= cut) kept.insert(bySection[k]);
    }
    rows.push_back({"cut after " + std::to_string(cut) + " bytes", whole.substr(0, cut), kept, false});
  }
  for (const Row& row : rows) {
    SCOPED_TRACE(row.What);
    ClearPlaced();
    Place(TWhere::Data, L"STM32F103.Constraint", row.Bytes);
    IDispatch* driver = Created();
    ASSERT_NE(nullptr, driver);
    const std::set<std::wstring> map = Sections(driver);
    EXPECT_TRUE(std::includes(map.begin(), map.end(), row.Map.begin(), row.Map.end()))
        << testing::PrintToString(map);
    if (row.Exact) {
      EXPECT_EQ(row.Map, map);
    }
  }
}

// A constraint file another program holds open without sharing cannot be
// read: the driver is made with an empty map.
TEST_F(DamagedFiles, AConstraintFileThatCannotBeReadCostsNoDriver) {
  const std::wstring path = Place(TWhere::Data, L"STM32F103.Constraint", Joined());
  const auto holder = HeldOpen(path);
  ASSERT_NE(INVALID_HANDLE_VALUE, holder.get());
  IDispatch* driver = Created();
  ASSERT_NE(nullptr, driver);
  EXPECT_EQ(std::set<std::wstring>{}, Sections(driver));
}

// The on-chip writer's target-resident program beside the module, damaged in
// each way: the export answers a driver and success; the writer is loaded
// only from a file whose every line is whole, to its end record.
TEST_F(DamagedFiles, AnyDamageOfAWritersProgramFileCostsNoDriver) {
  const std::string program = ":0400000500000000F7\r\n"
                              ":10000000FEE7FEE7545652440100000000040020C1\r\n"
                              ":0400100014000000D8\r\n"
                              ":00000001FF\r\n";
  const std::wstring file = Temp.Folder(L"module\\Templates") + L"ARM_RD_STM32F10X.hex";
  struct Row {
    std::string What;
    std::string Bytes;
    bool Loads;
  };
  std::vector<Row> rows = {
      {"the good file", program, true},
      {"a UTF-16 file of odd length", Utf16(program, false) + "R", true},
      {"a bad line", ":10000000FEE7FEE7\r\n" + program, false},
      {"a record claiming more bytes than its line holds", ":FF000000FEE7FEE700\r\n" + program, false},
      {"a UTF-16 byte-order mark alone", "\xFF\xFE", false},
      {"a UTF-8 byte-order mark alone", "\xEF\xBB\xBF", false},
      {"NUL bytes between the lines", program.substr(0, 21) + std::string("\0\0\r\n", 4) + program.substr(21), false},
  };
  // Cut at every byte: only a cut in the end record's line end leaves it whole.
  for (std::size_t cut = 0; cut < program.size(); ++cut)
    rows.push_back({"cut after " + std::to_string(cut) + " bytes", program.substr(0, cut), cut + 2 >= program.size()});
  RecordedDialogs dialogs;  // the loader tells the user of each damaged file
  const auto writerLoaded = [](IDispatch* driver) {
    IDispatch* writer = Call(driver, 508742, {I4(0)}).Dispatch();
    return writer && Call(writer, 508705).Bool();
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.What);
    WriteBytes(file, row.Bytes);
    IDispatch* driver = Created();
    ASSERT_NE(nullptr, driver);
    EXPECT_EQ(row.Loads, writerLoaded(driver));
  }
  // Held open by another program without sharing: it cannot be read.
  WriteBytes(file, program);
  const auto holder = HeldOpen(file);
  ASSERT_NE(INVALID_HANDLE_VALUE, holder.get());
  IDispatch* driver = Created();
  ASSERT_NE(nullptr, driver);
  EXPECT_FALSE(writerLoaded(driver));
}

}  // namespace damaged_files
}  // namespace procdrv_test
