// The constraint-file search over names and folders, and the loading of a
// memory map from a constraint file in every text form it may come in.
#include "Embedded.h"
#include "StubDevice.h"
#include "support/HostCall.h"

#include "support/HeapCount.h"

#include <algorithm>
#include <sstream>

namespace procdrv_test {
namespace {

using namespace testsupport;
using tvk::ComRef;

// Checks two things through a stub device: which constraint file its search picks, and what a
// memory map holds once such a file is loaded. The search tests place files in the host's folders,
// set the custom file name, ask for the path found and compare it with the one expected. The
// loading tests write a file, load it into a new map and compare either the section counts or a
// text dump of the map. The folders and the host caches are shared state, so a test that changes
// what the host offers has to drop the caches before it searches.
struct TPlaced {
  TWhere Where;
  const wchar_t* Name;
};

// One search: the files present, the custom name set on the device (empty for none) and the path
// that must come back. A row with several files proves an order, since each of them could be found
// if the others were absent.
struct TSearchCase {
  const char* Label;
  std::vector<TPlaced> Files;
  const wchar_t* Custom;
  bool WithProcessorInformation;
  TPlaced Expected;  // Name null: nothing found
};

// In the row on the outer loop, the base name lies in the module's folder, which is asked first,
// and the longer device name in the tools folder. The tools file wins, because every folder is
// tried for one name before the next name is taken. In the row with a missing custom file,
// Board.map.Constraint is a decoy: it would be found if the search added the extension to a custom
// name. The two rows with the same toolchain file differ in the processor information alone.
const TSearchCase kSearchCases[] = {
    {"base name in the module's folder", {{TWhere::Module, L"STM32F103.Constraint"}}, L"", false,
     {TWhere::Module, L"STM32F103.Constraint"}},
    {"names are the outer loop",
     {{TWhere::Module, L"STM32F103.Constraint"}, {TWhere::Tools, L"STM32F103RB.Constraint"}}, L"", false,
     {TWhere::Tools, L"STM32F103RB.Constraint"}},
    {"folders in order for one name",
     {{TWhere::Tools, L"STM32F1.Constraint"}, {TWhere::Data, L"STM32F1.Constraint"},
      {TWhere::Module, L"STM32F1.Constraint"}},
     L"", false, {TWhere::Module, L"STM32F1.Constraint"}},
    {"data folder before the toolchain manager's",
     {{TWhere::Tools, L"STM32F1.Constraint"}, {TWhere::Data, L"STM32F1.Constraint"}}, L"", false,
     {TWhere::Data, L"STM32F1.Constraint"}},
    {"the empty parameter's bare name comes before the base name",
     {{TWhere::Module, L"STM32F103.Constraint"}, {TWhere::Tools, L".Constraint"}}, L"", false,
     {TWhere::Tools, L".Constraint"}},
    {"custom file wins, taken without an extension",
     {{TWhere::Module, L"STM32F103RB.Constraint"}, {TWhere::Data, L"Board.map"}}, L"Board.map", false,
     {TWhere::Data, L"Board.map"}},
    {"a custom file not found falls back on the names",
     {{TWhere::Tools, L"STM32F103RB.Constraint"}, {TWhere::Data, L"Board.map.Constraint"}}, L"Board.map", false,
     {TWhere::Tools, L"STM32F103RB.Constraint"}},
    {"the toolchain name last, with processor information",
     {{TWhere::Module, L"BRELMOX ARM.Constraint"}}, L"", true, {TWhere::Module, L"BRELMOX ARM.Constraint"}},
    {"the toolchain name only with processor information", {{TWhere::Module, L"BRELMOX ARM.Constraint"}}, L"",
     false, {TWhere::Module, nullptr}},
    {"nothing found", {{TWhere::Module, L"Other.Constraint"}}, L"", true, {TWhere::Module, nullptr}},
};

class ConstraintSearch : public EmbeddedFolders {
protected:
  // The driver's own search (503821), after the custom file is set (503822).
  static std::wstring Search(TStubDevice& device, const std::wstring& custom = L"") {
    // The setter is called even for an empty name, and must succeed for a name that is in no
    // folder as well. The search then falls back on the device's own names.
    EXPECT_EQ(S_OK, Call(&device, 503822, {Str(custom)}).Hr);
    TCall c = Call(&device, 503821);
    EXPECT_EQ(S_OK, c.Hr);
    return c.Text();
  }
};

TEST_F(ConstraintSearch, NamesAndFoldersInOrder) {
  // Held here for the whole test, so that one object can serve every row that needs it.
  ComRef<tvk::TDeviceProcessorInformation> info(
      tvk::New<tvk::TDeviceProcessorInformation>(tvk::eDeviceProcessor_CORE_ARM_CORTEX_M3));
  for (const auto& c : kSearchCases) {
    // A file left from the row before could win this search, so the folders are emptied first.
    ClearPlaced();
    for (const auto& f : c.Files) Place(f.Where, f.Name);
    auto device = TStubDevice::Make();
    if (c.WithProcessorInformation)
      device->ProcessorInformation = tvk::IDeviceProcessorInformation(static_cast<IDispatch*>(info.Get()));
    std::wstring found = Search(*device, c.Custom);
    // A null name stands for an empty path. Otherwise folder and name are joined as they are, so
    // the folder's text has to end in its own separator.
    EXPECT_EQ(c.Expected.Name ? EmbeddedFolder(c.Expected.Where) + c.Expected.Name : L"", found) << c.Label;
  }
}

// The device's own name is placed in the module's folder as a rival. The full path must still come
// back unchanged, though the file is empty, has another extension and lies outside the searched
// folders.
TEST_F(ConstraintSearch, ACustomFileGivenWithItsFolderIsTakenAsItIs) {
  std::wstring elsewhere = Temp.Folder(L"elsewhere") + L"Map.txt";
  WriteBytes(elsewhere, "");
  Place(TWhere::Module, L"STM32F103RB.Constraint");
  auto device = TStubDevice::Make();
  EXPECT_EQ(elsewhere, Search(*device, elsewhere));
}

TEST_F(ConstraintSearch, WithoutAHostClientTheModulesFolderStillCounts) {
  ForgetHostCaches();
  hostsim::SimClient::Uninstall();
  std::wstring placed = Place(TWhere::Module, L"STM32F1.Constraint");
  // By name order this file would beat the family name in the module's folder, so finding the
  // other one proves that the data folder was not asked.
  Place(TWhere::Data, L"STM32F103RB.Constraint");  // the data folder is unknown now
  auto device = TStubDevice::Make();
  EXPECT_EQ(placed, Search(*device));
}

TEST_F(ConstraintSearch, AFailedNameQueryFailsTheSearchOnlyWhenItsTurnComes) {
  auto device = TStubDevice::Make();
  // The error does not pass through as it is: the search answers 0x8000FFFF for this E_FAIL.
  device->BaseNameResult = E_FAIL;
  // Called directly, since Search expects success. Nothing is placed yet, so the device name finds
  // no file and the search gets as far as the base name.
  EXPECT_EQ(HRESULT(0x8000FFFFL), Call(device.get(), 503821).Hr);
  Place(TWhere::Data, L"STM32F103RB.Constraint");
  // The search above has already counted a query. From zero, the last check shows that a file
  // found under the device name ends the search before the base name is asked for.
  device->BaseNameCalls = 0;
  EXPECT_EQ(DataFolder + L"STM32F103RB.Constraint", Search(*device));
  EXPECT_EQ(0, device->BaseNameCalls);
}

// Without the toolchain manager in any folder there is no such folder: the
// search does not look at "Library\Embedded\" under the root of whatever
// drive is current.
TEST_F(ConstraintSearch, WithoutTheToolchainManagerNoFolderAtTheDrivesRootIsAsked) {
  DeleteFileW((ToolsFolder + L"HostToolchains.dll").c_str());
  // Dropped after the file is deleted and before the export is bound again, so that no folder
  // remembered from earlier answers the next line.
  ForgetHostCaches();
  tvk::BindHostClientExport(GetModuleHandleW(nullptr));
  EXPECT_EQ(L"", tvk::SpecialFolder_EmbeddedExtension());

  // Takes "C:\" out of a path such as "C:\Temp\x\". The check below stops the test when the path
  // does not start with a drive letter.
  const std::wstring root = Temp.Path().substr(0, 3);  // the drive of the test's folder
  ASSERT_EQ(L":\\", root.substr(1));
  const std::wstring stray = root + L"Library\\Embedded\\STM32F103RB.Constraint";
  // The test writes and later deletes a file outside its own folder, so it stops here if one of
  // that name is already there.
  ASSERT_FALSE(Exists(stray));
  // False when the folder already exists. The two flags let the cleanup remove just what this test
  // made.
  const bool madeLibrary = CreateDirectoryW((root + L"Library").c_str(), nullptr);
  const bool madeEmbedded = CreateDirectoryW((root + L"Library\\Embedded").c_str(), nullptr);
  WriteBytes(stray, "Record=None");
  wchar_t previous[MAX_PATH + 1] = {};
  GetCurrentDirectoryW(MAX_PATH + 1, previous);
  // A path that starts with a backslash and names no drive is resolved against the current drive.
  // Moving to the test's own drive makes the stray file reachable by such a path, without which
  // the test would prove nothing.
  SetCurrentDirectoryW(Temp.Path().c_str());
  auto device = TStubDevice::Make();
  const std::wstring found = Search(*device);
  // The directory, the file and the folders are put back before the result is checked. The inner
  // folder goes first, because RemoveDirectoryW removes only empty ones.
  SetCurrentDirectoryW(previous);
  DeleteFileW(stray.c_str());
  if (madeEmbedded) RemoveDirectoryW((root + L"Library\\Embedded").c_str());
  if (madeLibrary) RemoveDirectoryW((root + L"Library").c_str());
  EXPECT_EQ(L"", found);
}

TEST_F(ConstraintSearch, FindConstraintFileRefusesAnEmptyNameAndFolders) {
  // Starts with text in it, to show that a refused name clears the result instead of leaving the
  // old path.
  tvk::WideString path = L"stale";
  EXPECT_FALSE(tvk::FindConstraintFile(L"", path));
  EXPECT_EQ(L"", path);
  // A folder bearing a constraint file's name, in a place the search looks at, must not pass for a
  // file.
  Temp.Folder(L"module\\Library\\Embedded\\AFolder.Constraint");
  EXPECT_FALSE(tvk::FindConstraintFile(L"AFolder.Constraint", path));
}

// ---- Loading

// The field tables' names, records of both kinds in any case, the size
// notations, lines to skip, a section before its parent, and a second
// default flash section.
const wchar_t kFixtureMap[] =
    L"Record=BUS_LAYOUT_INFO|ComponentDesignator=U1|Memory_BusName=mem|Memory_Description=Flash m\u00E9moire|"
    L"Memory_BusType=AHB|ProgramDownloadAddress=0x0800_0000|Memory_Depth=128k|Memory_Width=32|Memory_MappedIO=TRUE\n"
    L"\n"
    L"record = tovik_core | Memory_BusName=ignored|ComponentDesignator=U1|Default=True|Memory_Depth=64K|"
    L"ProgramDownloadAddress=0x08000000|Memory_UsageType=Program|Memory_PhysicalType=Flash|Memory_BusType=AHB|"
    L"Memory_Configuration=Bank 1|Memory_External=false|Memory_Mau=16\n"
    L"Record=TOVIK_CORE|Default=true|Memory_Depth=20k|ProgramDownloadAddress=0x20000000|"
    L"Memory_PhysicalType=ram|Memory_BusType=AHB\n"
    L"Record=BUS_LAYOUT_INFO|Memory_BusName=Data|Memory_BusType=AHB|ProgramDownloadAddress=536_870_912|"
    L"Memory_Depth=0x5000|Memory_Width=wide\n"
    L"Record=TOVIK_CORE|Default=true|Memory_Depth=20k|ProgramDownloadAddress=0x2000_0000|"
    L"Memory_PhysicalType=RAM|Memory_BusType=AHB|Memory_UsageType=Data\n"
    L"Record=TOVIK_CORE|Default=TRUE|Memory_Depth=64k|ProgramDownloadAddress=0x08010000|"
    L"Memory_PhysicalType=flash|Memory_BusType=AHB|Memory_Mau=0|Memory_External=True\n"
    L"Record=TOVIK_CORE|Memory_Depth=1m|ProgramDownloadAddress=0x08000000|Memory_BusType=AHB\n"
    L"Record=TOVIK_CORE|Memory_Depth=1k|ProgramDownloadAddress=0x08000000|Memory_BusType=ahb\n"
    L"Record=SOMETHING_ELSE|Memory_BusType=AHB|Memory_Depth=1k\n"
    L"no pairs on this line\n"
    L"Memory_BusType=AHB|Memory_Depth=1k";

// Everything the map serves, one line per section, in map order.
std::wstring Dump(IDispatch* map) {
  // Sections are read through their dispatch numbers, as a client would read them, and written in
  // map order. A change in a field, in the order or in a link between sections therefore shows as
  // a text difference.
  std::wostringstream out;
  const long arch = Call(map, 503941).Int(), logical = Call(map, 503942).Int();
  out << arch << " architecture, " << logical << " logical\n";
  // The references keep the architecture sections alive until the second loop, which finds a
  // parent by comparing object identity.
  std::vector<ComRef<IDispatch>> parents;
  for (long i = 0; i < arch; ++i) {
    TCall s = Call(map, 503944, {I4(i)});
    parents.emplace_back(s.Dispatch());
    out << "A";
    // The nine numbers run in the order of the columns named above the expected dump: 503917 is
    // the index, 503921 the start, 503922 the size.
    for (DISPID id = 503917; id <= 503925; ++id) {
      TCall f = Call(s.Dispatch(), id);
      // The value's own type picks its form: text as it is, a Boolean as T or F, the rest as a
      // decimal number.
      out << "|" << (f.Type() == VT_BSTR ? f.Text() : f.Type() == VT_BOOL ? (f.Bool() ? L"T" : L"F")
                                                                            : std::to_wstring(f.Int()));
    }
    out << "|children " << Call(s.Dispatch(), 503936).Int() << "\n";
  }
  for (long i = 0; i < logical; ++i) {
    TCall s = Call(map, 503943, {I4(i)});
    out << "L";
    for (DISPID id = 503891; id <= 503903; ++id) {
      TCall f = Call(s.Dispatch(), id);
      // The parent is an object, so it is written as its position among the architecture sections,
      // or -1 when it is none of them.
      if (id == 503900) {
        long parent = -1;
        for (std::size_t p = 0; p < parents.size(); ++p)
          if (SameObject(parents[p].Get(), f.Dispatch())) parent = long(p);
        out << "|parent " << parent;
        continue;
      }
      out << "|" << (f.Type() == VT_BSTR ? f.Text() : f.Type() == VT_BOOL ? (f.Bool() ? L"T" : L"F")
                                                                            : std::to_wstring(f.Int()));
    }
    out << "\n";
  }
  // Each default is a section or nothing. It is looked up by identity among the logical sections,
  // and -1 means that the map has no such default.
  for (DISPID id : {503938, 503939, 503940}) {
    IDispatch* d = Call(map, id).Dispatch();
    long index = -1;
    for (long i = 0; i < logical && d; ++i)
      if (SameObject(d, Call(map, 503943, {I4(i)}).Dispatch())) index = i;
    out << "default " << id << ": " << index << "\n";
  }
  return out.str();
}

// Of the six core records three remain. The first RAM record comes before its bus layout and is
// dropped; the later one, with usage Data, is kept. The 1m record is larger than the 128k layout,
// and the last 1k one also starts where a kept section lies. The core's bus name "ignored" gives
// way to its layout's "mem". A width of "wide" reads as 0, and a MAU of 0 or none as 8. The second
// flash section starts at 0x08010000 and ends exactly with its layout; being the later default, it
// is the one 503940 answers.
const wchar_t kExpectedDump[] =
    L"2 architecture, 3 logical\n"
    // index, bus name, description, bus type, start, size, mapped I/O, width, designator
    L"A|2|mem|Flash m\u00E9moire|AHB|134217728|131072|T|32|U1|children 2\n"
    L"A|1|Data||AHB|536870912|20480|F|0||children 1\n"
    // index, bus name, bus type, usage, physical, start, size, MAU, default, parent, designator, config, external
    L"L|2|mem|AHB|Program|Flash|134217728|65536|16|T|parent 0|U1|Bank 1|F\n"
    L"L|1|Data|AHB|Data|RAM|536870912|20480|8|T|parent 1|||F\n"
    L"L|2|mem|AHB||flash|134283264|65536|8|T|parent 0|||T\n"
    L"default 503938: -1\n"
    L"default 503939: 1\n"
    L"default 503940: 2\n";

class ConstraintLoading : public EmbeddedFolders {
protected:
  // Device and map are new for each call, so no section carries over from an earlier load. With
  // Refuse, a section past the address space makes the load throw, and the exception passes on to
  // the test.
  std::wstring LoadDump(const std::wstring& file) {
    auto device = TStubDevice::Make();
    device->SpaceNames = {L"MEM", L"data", L"Mem"};  // the last match gives the index
    ComRef<IDispatch> map(static_cast<IDispatch*>(tvk::New<tvk::TDeviceMemoryInformation>()));
    tvk::LoadDeviceMemoryFromConstraint(*device, tvk::IDeviceMemoryInformation(map.Get()), file,
                                        tvk::TConstraintDamage::Refuse);
    return Dump(map.Get());
  }
};

// The fixture's last line has no line end and gets none here, so a final line that simply stops is
// covered in every form.
std::wstring WithLineEnds(const std::wstring& text, const std::wstring& end) {
  std::wstring out;
  for (wchar_t c : text) c == L'\n' ? out += end : out += c;
  return out;
}

// UTF-16 with its byte-order mark, low byte first or high byte first.
std::string Utf16(const std::wstring& text, bool bigEndian = false) {
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (wchar_t c : text) {
    // The letter 0x00E9 becomes E9 00 with the low byte first and 00 E9 with the high byte first.
    // Plain letters also have a zero high byte, so the pair is built from characters and not from
    // a C string, which would end at the zero.
    const char low = char(c & 0xFF), high = char(c >> 8);
    bytes += bigEndian ? std::string{high, low} : std::string{low, high};
  }
  return bytes;
}

std::string Encode(UINT codePage, const std::wstring& text) {
  // The first call only measures. The length is passed explicitly, so no terminator is counted and
  // the string has exactly the bytes the second call writes.
  int n = WideCharToMultiByte(codePage, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(std::size_t(n), '\0');
  WideCharToMultiByte(codePage, 0, text.data(), int(text.size()), bytes.data(), n, nullptr, nullptr);
  return bytes;
}

TEST_F(ConstraintLoading, OneMapReadsTheSameFromEveryEncodingAndLineEnd) {
  BOOL lossy = FALSE;
  // Windows sets the flag when the code page has no such letter and a substitute would be written.
  // The ANSI form could then never match the dump.
  WideCharToMultiByte(CP_ACP, 0, L"\u00E9", 1, nullptr, 0, nullptr, &lossy);
  ASSERT_FALSE(lossy) << "the fixture's accented letter needs a code page that has it";
  for (const wchar_t* end : {L"\r\n", L"\n", L"\r"}) {
    const std::wstring text = WithLineEnds(kFixtureMap, end);
    // The ANSI form alone carries no byte-order mark; the other three start with theirs.
    const std::pair<const char*, std::string> forms[] = {
        {"ANSI", Encode(CP_ACP, text)},
        {"UTF-8", "\xEF\xBB\xBF" + Encode(CP_UTF8, text)},
        {"UTF-16", Utf16(text)},
        {"UTF-16 big-endian", Utf16(text, true)},
    };
    for (const auto& [form, bytes] : forms) {
      std::wstring file = Place(TWhere::Data, L"Fixture.Constraint", bytes);
      EXPECT_EQ(kExpectedDump, LoadDump(file)) << form << " with line end " << int(end[std::wcslen(end) - 1]);
    }
  }
}

TEST_F(ConstraintLoading, AMissingFileLeavesTheMapEmpty) {
  // Neither a missing file nor an empty name counts as damage: even with Refuse the load returns
  // normally and adds nothing.
  EXPECT_EQ(L"0 architecture, 0 logical\ndefault 503938: -1\ndefault 503939: -1\ndefault 503940: -1\n",
            LoadDump(DataFolder + L"Missing.Constraint"));
  EXPECT_EQ(L"0 architecture, 0 logical\ndefault 503938: -1\ndefault 503939: -1\ndefault 503940: -1\n",
            LoadDump(L""));
}

// Damaged or overgrown constraint files: the memory held, the bytes allocated
// and the allocations made (each question to a section is one) stay within a
// small multiple of the file.
TEST_F(ConstraintLoading, LargeFilesCostNoMoreThanASmallMultipleOfThemselves) {
  // Sections of a bus type longer than a short string, so that every question
  // to a section for its bus type is an allocation the watch sees.
  auto many = [](int count) {
    // Layout i covers 16 bytes from 16 * i, and core i the first 8 of them, so nothing overlaps
    // and each core has exactly one layout to belong to. The layouts all come first, because a
    // core needs its layout to be there already.
    std::string text;
    for (int i = 0; i < count; ++i)
      text += "Record=BUS_LAYOUT_INFO|Memory_BusType=AHB_MATRIX_PORT|ProgramDownloadAddress=" +
              std::to_string(16 * i) + "|Memory_Depth=16\n";
    for (int i = 0; i < count; ++i)
      text += "Record=TOVIK_CORE|Memory_BusType=AHB_MATRIX_PORT|ProgramDownloadAddress=" + std::to_string(16 * i) +
              "|Memory_Depth=8\n";
    return text;
  };
  // Counts of -1 mark a file whose load must throw; its counts are not checked.
  const struct {
    const char* What;
    std::string Bytes;
    long Architecture, Logical;
  } rows[] = {
      {"2,000 bus layouts and 2,000 cores", many(2000), 2000, 2000},
      {"256 KB of blank lines", std::string(256 * 1024, '\n'), 0, 0},
      {"a value of 256 KB", "Record=BUS_LAYOUT_INFO|Memory_BusType=" + std::string(256 * 1024, 'A') +
                                "|ProgramDownloadAddress=0|Memory_Depth=16\n", 1, 0},
      {"sizes and addresses past 4 GB (refused)",
       "Record=BUS_LAYOUT_INFO|Memory_BusType=AHB|ProgramDownloadAddress=0xFFFFFFFFFFFF|Memory_Depth=0xFFFFFFFFFFFF\n"
       "Record=TOVIK_CORE|Memory_BusType=AHB|ProgramDownloadAddress=0xFFFFFFFF|Memory_Depth=0xFFFFFFFF\n",
       -1, -1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.What);
    const std::wstring file = Place(TWhere::Data, L"Large.Constraint", row.Bytes);
    auto device = TStubDevice::Make();
    ComRef<IDispatch> map(static_cast<IDispatch*>(tvk::New<tvk::TDeviceMemoryInformation>()));
    std::int64_t peak = 0;
    std::uint64_t allocated = 0;
    std::size_t allocations = 0;
    {
      // Opened after the file, the device and the map are made, so their cost is not counted as
      // the load's.
      const testsupport::THeapWatch watch;
      const auto load = [&] {
        tvk::LoadDeviceMemoryFromConstraint(*device, tvk::IDeviceMemoryInformation(map.Get()), file,
                                            tvk::TConstraintDamage::Refuse);
      };
      if (row.Architecture >= 0) load();
      else EXPECT_THROW(load(), tvk::Exception);
      // Copied out while the watch still runs and checked after it has closed, so that what the
      // checks allocate stays out of the figures.
      peak = watch.PeakHeldBytes();
      allocated = watch.AllocatedBytes();
      allocations = watch.Allocations();
    }
    const std::int64_t size = std::int64_t(row.Bytes.size());
    const std::int64_t lines = std::count(row.Bytes.begin(), row.Bytes.end(), '\n');
    // The sections made are what the file describes: a few hundred bytes for a line of some eighty.
    EXPECT_LE(peak, 16 * size + 256 * 1024);
    // The fixed part of each limit leaves room for costs that do not grow with the file. In the
    // first row, 4,000 lines allow 32 * 4,000 + 4,096 = 132,096 allocations, while one for each
    // pair of core and layout would come to 4,000,000.
    EXPECT_LE(std::int64_t(allocated), 32 * size + 1024 * 1024);
    // A few allocations a line, never one per line for each other line.
    EXPECT_LE(std::int64_t(allocations), 32 * lines + 4096) << lines << " lines";
    if (row.Architecture >= 0) {
      EXPECT_EQ(row.Architecture, Call(map.Get(), 503941).Int());
      EXPECT_EQ(row.Logical, Call(map.Get(), 503942).Int());
    }
  }
}

// A section line that runs past 0xFFFFFFFF refuses the file with an error;
// one that ends exactly at the end of the address space loads.
TEST_F(ConstraintLoading, ASectionPastTheEndOfTheAddressSpaceRefusesTheFile) {
  // 0xFFFF0000 + 0x10000 is 2^32, so the last byte is 0xFFFFFFFF and the layout just fits. The
  // core at 0xFFFFFF00 reaches the same end with 0x100. One byte more on either would pass it.
  const std::string parent =
      "Record=BUS_LAYOUT_INFO|Memory_BusType=AHB|ProgramDownloadAddress=0xFFFF0000|Memory_Depth=";
  const std::string core = "Record=TOVIK_CORE|Memory_BusType=AHB|ProgramDownloadAddress=0xFFFFFF00|Memory_Depth=";
  const struct {
    const char* What;
    std::string Bytes;
    bool Loads;
  } rows[] = {
      {"both up to the end", parent + "0x10000\n" + core + "0x100\n", true},
      {"a bus layout one byte further", parent + "0x10001\n", false},
      {"a core one byte further", parent + "0x10000\n" + core + "0x101\n", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.What);
    const std::wstring file = Place(TWhere::Data, L"End.Constraint", row.Bytes);
    // Position 0 means that the dump begins with these counts. In the failing core row the layout
    // before it is good, yet the whole load throws.
    if (row.Loads) EXPECT_EQ(0u, LoadDump(file).find(L"1 architecture, 1 logical\n"));
    else EXPECT_THROW(LoadDump(file), tvk::Exception);
  }
}

TEST_F(ConstraintLoading, OverlappingLinesAreRefusedInEitherOrder) {
  // The first section covers 0 to 0x100 and the second starts at 0x100, so they share a single
  // byte, the smallest overlap there can be.
  const char* first = "Record=BUS_LAYOUT_INFO|Memory_BusType=AHB|ProgramDownloadAddress=0|Memory_Depth=0x101\r\n";
  const char* second = "Record=BUS_LAYOUT_INFO|Memory_BusType=AHB|ProgramDownloadAddress=0x100|Memory_Depth=0x100\r\n";
  for (auto [a, b] : {std::pair{first, second}, {second, first}}) {
    std::wstring file = Place(TWhere::Data, L"Overlap.Constraint", std::string(a) + b);
    // Unlike a section past the address space, an overlap does not throw even with Refuse: the
    // line read first keeps its section and the later one is left out.
    EXPECT_EQ(0u, LoadDump(file).find(L"1 architecture, 0 logical\n"));
  }
}

}  // namespace

}  // namespace procdrv_test
