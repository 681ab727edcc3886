// The drivers' own writers program, erase and check the simulated flash of
// their chips end to end, through the driver's writer list and the writers'
// dispatch identifiers: a HEX file loaded as the flash memory utility dialog
// loads it, programmed with verify (508719) and read back; whole-device and
// per-sector erase; blank check; and the CFI writer before its query.
#include "WritersFixture.h"

#include "Extension.SCH.Util.h"
#include "images/ImageTestSupport.h"
#include "support/StoringProgram.h"
#include "support/TestFolder.h"

#include <algorithm>
#include <functional>

namespace writers_test {
namespace {

using namespace tvk;
using hostsim::SimChipConfig;
using hostsim::SimFlashLayout;

// An Intel HEX file of Bytes at Address, 16 bytes a line.
std::string HexFile(std::uint32_t address, const std::vector<std::uint8_t>& bytes) {
  std::string text = images_test::HexLinear(address >> 16);
  for (std::size_t k = 0; k < bytes.size(); k += 16) {
    const std::uint32_t at = address + std::uint32_t(k);
    if ((at >> 16) != (address >> 16) && (at & 0xFFFF) < 16) text += images_test::HexLinear(at >> 16);
    text += images_test::HexData(at & 0xFFFF, std::vector<std::uint8_t>(bytes.begin() + std::ptrdiff_t(k),
                                                                         bytes.begin() + std::ptrdiff_t(std::min(k + 16, bytes.size()))));
  }
  return text + images_test::HexEnd();
}

// The file's bytes as a served image at Address, collected by the module's
// own loading helper.
ComRef<TDataChunkImageInterface> LoadHexImage(const std::wstring& path, std::uint32_t address) {
  TLoadFileCallBackHelper helper(&LoadProgramFile);
  EXPECT_TRUE(helper.ProcessFile(path));
  const TDynamicLongWordArray& cells = helper.GetBuffer();
  return ComRef<TDataChunkImageInterface>(
      New<TDataChunkImageInterface>(address, std::uint32_t(cells.Length()), cells));
}

struct Target {
  const char* Name;
  Chip (*MakeChip)();
  long WriterIndex;  // -1: the CFI writer, last in the list
  std::uint32_t Address;
  std::size_t Bytes;
  std::uint32_t ParamBlock;  // the command and result blocks, which no uninstall restores
  std::uint32_t ResultBlockSize;
};

void PrintTo(const Target& t, std::ostream* os) { *os << t.Name; }

Chip F207() {
  return {"F207", eSTM32F207ZGT6, SimChipConfig::Stm32F207(), SimFlashLayout::Stm32F2xx(1024 * 1024)};
}
Chip L152() { return {"L152", eSTM32L152RBT6, SimChipConfig::Stm32L152(), SimFlashLayout::Stm32L15x(128 * 1024)}; }
Chip W108() { return {"W108", eSTM32W108CBU6, SimChipConfig::Stm32F103(), SimFlashLayout::Stm32W108(128 * 1024)}; }

const Target kTargets[] = {
    {"STM32F103", &F103, 0, 0x08000403, 700, 0x20000400, 20},
    {"STM32F207", &F207, 0, 0x08004010, 700, 0x20000400, 20},
    {"STM32L152", &L152, 0, 0x08001003, 700, 0x20000400, 20},
    {"STM32L152_DataEeprom", &L152, 1, 0x08080010, 300, 0x20000400, 20},
    {"STM32W108", &W108, 0, 0x08000801, 700, 0x20000500, 20},
    {"CFI_NOR", &F103, -1, 0x10002003, 1500, 0x20000900, 32},
};

class Programming : public DriverOnChip, public ::testing::WithParamInterface<Target> {
protected:
  Programming() : DriverOnChip(GetParam().MakeChip()) {}
};

TEST_P(Programming, AHexFileProgrammedWithVerifyReadsBackEqual) {
  const Target& t = GetParam();
  IDispatch* writer = t.WriterIndex < 0 ? CFIWriter() : Writer(t.WriterIndex);
  ASSERT_TRUE(writer);
  ASSERT_TRUE(Call(writer, id::IsDriverLoaded).Bool());
  if (t.WriterIndex < 0) {
    TRemoteCommandResult result;
    ASSERT_TRUE(WriterObject<TCFI_FLASH_ARM_CORTEX_M3>(writer)->QueryFlash(result));
  }
  const std::vector<std::uint8_t> ram = Peek(0x20000000, 0x1000);
  const std::vector<std::uint8_t> data = Pattern(t.Bytes, 0x31);
  TestFolder folder;
  const auto image = LoadHexImage(folder.Write(L"program.hex", HexFile(t.Address, data)), t.Address);
  TakeCommands();

  TCall program = Call(writer, id::ProgramImage,
                       {I4(0), Obj(ImageDispatch(image)), Bool(false), Bool(false), Bool(false), Bool(true)});
  ASSERT_EQ(S_OK, program.Hr);
  EXPECT_EQ(0, program.Int());
  EXPECT_EQ(data, Peek(t.Address, t.Bytes));
  EXPECT_EQ(0xFF, Peek(t.Address - 1, 1)[0]) << "the rest of the unit erased";
  EXPECT_EQ(1000, Callback->Progress().back());
  const auto commands = TakeCommands();
  const auto count = [&](std::uint32_t command) {
    return std::count_if(commands.begin(), commands.end(), [&](const auto& c) { return c.Command == command; });
  };
  EXPECT_GT(count(56), 0) << "verified";
  EXPECT_EQ(count(51), count(56));
  EXPECT_TRUE(std::all_of(commands.begin(), commands.end(), [](const auto& c) { return c.Status == 0; }));

  // Read back as the host does, and compared by the writer.
  IMemoryAccess* memory = nullptr;
  ASSERT_EQ(S_OK, Driver->QueryInterface(IID_IMemoryAccess, reinterpret_cast<void**>(&memory)));
  std::vector<std::uint32_t> cells(t.Bytes);
  BOOL success = FALSE;
  ASSERT_EQ(S_OK, memory->MemoryRead(0, cells.data(), t.Address, std::int32_t(t.Bytes), &success));
  memory->Release();
  EXPECT_TRUE(success);
  EXPECT_EQ(std::vector<std::uint32_t>(data.begin(), data.end()), cells);
  TCall compare = Call(writer, id::CompareImage,
                       {I4(0), Obj(ImageDispatch(image)), I4(long(t.Address)), I4(long(t.Bytes)), Bool(false)});
  EXPECT_EQ(0, compare.Int()) << "no byte differs";

  // Target RAM is as it was, but for the command and result blocks.
  const std::vector<std::uint8_t> after = Peek(0x20000000, 0x1000);
  const std::size_t param = t.ParamBlock - 0x20000000, resultEnd = param + 20 + t.ResultBlockSize;
  EXPECT_TRUE(std::equal(ram.begin(), ram.begin() + std::ptrdiff_t(param), after.begin()));
  EXPECT_TRUE(std::equal(ram.begin() + std::ptrdiff_t(resultEnd), ram.end(), after.begin() + std::ptrdiff_t(resultEnd)));
  EXPECT_FALSE(Call(writer, id::IsDriverInstalled).Bool());
  EXPECT_TRUE(Dialogs.All().empty());
}

INSTANTIATE_TEST_SUITE_P(Chips, Programming, ::testing::ValuesIn(kTargets),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- Writers of one driver borrow the same RAM for their programs

class SharedRam : public DriverOnChip {
protected:
  SharedRam() : DriverOnChip(L152()) {}
};

// The host keeps the program flash's and the data EEPROM's writers installed
// at once, and removes them in either order: each job runs its own writer's
// program (a sector holding data is not blank, an erased one is), and the
// user's RAM that both programs borrowed is the user's again at the end.
TEST_F(SharedRam, TwoWritersKeptInstalledAtOnceEachRunTheirOwnProgramAndGiveTheRamBack) {
  std::vector<std::uint8_t> user(0x1000);
  for (std::size_t k = 0; k < user.size(); ++k) user[k] = std::uint8_t(0x3C ^ (k * 5) ^ (k >> 8));
  IDispatch* flash = Writer(0);
  IDispatch* eeprom = Writer(1);
  for (bool flashFirst : {true, false}) {
    SCOPED_TRACE(flashFirst ? "program flash's removed first" : "data EEPROM's removed first");
    Preload(0x20000000, user);
    Preload(0x08001000, std::vector<std::uint8_t>(16, 0));
    Preload(0x08080000, std::vector<std::uint8_t>(16, 0));
    ASSERT_EQ(1, Call(flash, id::InstallDriver).Int());
    ASSERT_EQ(1, Call(eeprom, id::InstallDriver).Int());
    EXPECT_EQ(kRemoteSectorNotBlank, Call(flash, id::BlankCheckSectors, {I4(0), I4(1), I4(1)}).Int());
    EXPECT_EQ(0, Call(flash, id::BlankCheckSectors, {I4(0), I4(2), I4(2)}).Int());
    EXPECT_EQ(kRemoteSectorNotBlank, Call(eeprom, id::BlankCheckSectors, {I4(0), I4(0), I4(0)}).Int());
    EXPECT_EQ(0, Call(flashFirst ? flash : eeprom, id::UninstallDriver).Int());
    EXPECT_EQ(0, Call(flashFirst ? eeprom : flash, id::UninstallDriver).Int());
    EXPECT_EQ(user, Peek(0x20000000, user.size()));
  }
}

// ---- Erasing and blank check on the STM32F103's own flash and its CFI NOR

class Erasing : public DriverOnChip {
protected:
  std::vector<std::uint8_t> Erased(std::size_t n) { return std::vector<std::uint8_t>(n, 0xFF); }
  std::vector<std::uint8_t> Zeros(std::size_t n) { return std::vector<std::uint8_t>(n, 0); }
  static std::array<std::uint32_t, 4> Args(std::uint32_t a = 0, std::uint32_t b = 0, std::uint32_t c = 0,
                                           std::uint32_t d = 0) {
    return {a, b, c, d};
  }
};

TEST_F(Erasing, TheWholeDeviceInOneCommandForEveryOnChipWriter) {
  IDispatch* writer = Writer(0);
  EXPECT_TRUE(Call(writer, id::SupportsAction, {I4(58)}).Bool());
  EXPECT_FALSE(Call(CFIWriter(), id::SupportsAction, {I4(58)}).Bool());
  Preload(0x08000000, Zeros(64));
  Preload(0x0801FFC0, Zeros(64));
  TakeCommands();
  EXPECT_EQ(0, Call(writer, id::EraseDevice, {I4(0)}).Int());
  EXPECT_EQ(Erased(64), Peek(0x08000000, 64));
  EXPECT_EQ(Erased(64), Peek(0x0801FFC0, 64));
  const auto commands = TakeCommands();
  ASSERT_EQ(2u, commands.size());
  EXPECT_EQ(40u, commands[0].Command);
  EXPECT_EQ(Args(0x08000000, 16), commands[0].Args) << "initialised with the flash start and width";
  EXPECT_EQ(58u, commands[1].Command);
}

// A later sector's success does not hide the failed one's status.
TEST_F(Erasing, ARangeGoesOnPastAFailedSectorAndAnswersItsStatus) {
  IDispatch* writer = Writer(0);
  Preload(0x08000C00, Zeros(3 * 1024));  // sectors 3, 4 and 5
  Programmer.FailCommand(52, 8, 2);      // sector 4
  TakeCommands();
  EXPECT_EQ(8, Call(writer, id::EraseSectorRange, {I4(0), I4(3), I4(5)}).Int());
  EXPECT_EQ(Erased(1024), Peek(0x08000C00, 1024));
  EXPECT_EQ(Zeros(1024), Peek(0x08001000, 1024)) << "the failed sector";
  EXPECT_EQ(Erased(1024), Peek(0x08001400, 1024)) << "the loop went on";
  const auto commands = TakeCommands();
  ASSERT_EQ(5u, commands.size());
  EXPECT_EQ(Args(3, 5), commands[1].Args) << "prepare";
  EXPECT_EQ(Args(0x08000C00, 0x08001000), commands[2].Args);
  EXPECT_EQ(Args(0x08001000, 0x08001400), commands[3].Args);
  EXPECT_EQ(Args(0x08001400, 0x08001800), commands[4].Args);

  Programmer.FailCommand(52, 9, 6);  // the last sector of the next range
  EXPECT_EQ(9, Call(writer, id::EraseSectorRange, {I4(0), I4(3), I4(5)}).Int());
  EXPECT_EQ(Erased(1024), Peek(0x08001000, 1024));
}

// A range is blank only when each of its sectors is: the first that holds
// data answers, whichever end it lies at, and no sector after it is checked.
TEST_F(Erasing, ARangeBlankCheckTestsEverySectorUpToTheFirstThatHoldsData) {
  TRemoteCommandResult query;
  ASSERT_TRUE(WriterObject<TCFI_FLASH_ARM_CORTEX_M3>(CFIWriter())->QueryFlash(query));
  const struct {
    const char* Name;
    bool Cfi;
    std::uint32_t Data;  // one byte of data here
    int First, Last;
    int Status;
    std::vector<std::array<std::uint32_t, 4>> Checked;  // the arguments of each blank check
  } rows[] = {
      {"on-chip, data in the last sector", false, 0x08001400, 3, 5, 8,
       {Args(0x08000C00, 1024), Args(0x08001000, 1024), Args(0x08001400, 1024)}},
      {"on-chip, data in the middle one", false, 0x08001000, 3, 5, 8, {Args(0x08000C00, 1024), Args(0x08001000, 1024)}},
      {"on-chip, data past the range", false, 0x08001800, 3, 5, 0,
       {Args(0x08000C00, 1024), Args(0x08001000, 1024), Args(0x08001400, 1024)}},
      {"on-chip, a range given backwards is its first sector", false, 0x08001400, 5, 3, 8, {Args(0x08001400, 1024)}},
      {"CFI, data in the last sector", true, 0x10010000, 7, 8, 8, {Args(0xE000, 0x2000), Args(0x10000, 0x10000)}},
      {"CFI, a last sector past the NOR is refused", true, 0x10010000, 8, 71, 7, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    IDispatch* writer = row.Cfi ? CFIWriter() : Writer(0);
    Preload(row.Data, Zeros(1));
    TakeCommands();
    EXPECT_EQ(row.Status, Call(writer, id::BlankCheckSectors, {I4(0), I4(row.First), I4(row.Last)}).Int());
    std::vector<std::array<std::uint32_t, 4>> checked;
    for (const auto& c : TakeCommands())
      if (c.Command == 53) checked.push_back(c.Args);
    EXPECT_EQ(row.Checked, checked);
    Preload(row.Data, Erased(1));
  }
}

TEST_F(Erasing, CFISectorsAreErasedAndCheckedByTheirOffsets) {
  IDispatch* cfi = CFIWriter();
  TRemoteCommandResult result;
  ASSERT_TRUE(WriterObject<TCFI_FLASH_ARM_CORTEX_M3>(cfi)->QueryFlash(result));
  Preload(0x1000E000, Zeros(0x12000));  // sectors 7 (8 KB) and 8 (64 KB)
  TakeCommands();
  EXPECT_EQ(0, Call(cfi, id::EraseSectorRange, {I4(0), I4(7), I4(8)}).Int());
  EXPECT_EQ(Erased(0x12000), Peek(0x1000E000, 0x12000));
  EXPECT_EQ(0, Call(cfi, id::BlankCheckSectors, {I4(0), I4(8), I4(8)}).Int());
  const auto commands = TakeCommands();
  ASSERT_EQ(6u, commands.size());
  EXPECT_EQ(Args(7, 8), commands[1].Args) << "prepare: sectors of the addresses";
  EXPECT_EQ(Args(0xE000, 0xE000, 12000), commands[2].Args);
  EXPECT_EQ(Args(0x10000, 0x10000, 12000), commands[3].Args);
  EXPECT_EQ(Args(0x10000, 0x10000), commands[5].Args) << "blank check: offset and size of the sector";
}

// The queried regions lie from the base the chip answered at. A flash space
// the host moves elsewhere afterwards numbers its sectors and offsets from
// another base: every job is refused there, nothing runs and the NOR keeps
// its data, until the space is back at the queried base.
TEST_F(Erasing, CFIJobsOnASpaceMovedOffTheQueriedBaseAreRefusedBeforeAnythingRuns) {
  IDispatch* cfi = CFIWriter();
  const auto space = [&](std::uint32_t base) {
    Call(cfi, 508725);  // ClearFlashMemorySpaces
    ASSERT_EQ(S_OK, Call(cfi, 508727, {I4(0), I4(long(base)), I4(long(base + 0x400000)), I4(16)}).Hr);
  };
  space(0x10000000);
  TRemoteCommandResult result;
  ASSERT_TRUE(WriterObject<TCFI_FLASH_ARM_CORTEX_M3>(cfi)->QueryFlash(result));
  const std::vector<std::uint8_t> old = Pattern(0x20000, 5), data = Pattern(0x100, 9);
  auto image = Image(0x10010100, data);
  for (const std::uint32_t moved : {0x10010000u, 0x0FFF0000u}) {
    SCOPED_TRACE(moved);
    space(moved);
    Preload(0x10000000, old);
    TakeCommands();
    EXPECT_EQ(kRemoteInvalidSector, Call(cfi, id::EraseSectorRange, {I4(0), I4(8), I4(8)}).Int());
    EXPECT_EQ(kRemoteInvalidSector, Call(cfi, id::BlankCheckSectors, {I4(0), I4(8), I4(8)}).Int());
    EXPECT_EQ(kRemoteInvalidSector,
              Call(cfi, id::EraseAddressRange, {I4(0), I4(0x10010000), I4(0x1001FFFF), Bool(false)}).Int());
    EXPECT_EQ(kRemoteInvalidSector, Call(cfi, id::ProgramImage, {I4(0), Obj(ImageDispatch(image)), Bool(false),
                                                                 Bool(true), Bool(false), Bool(true)})
                                        .Int());
    EXPECT_EQ(old, Peek(0x10000000, old.size()));
    EXPECT_TRUE(TakeCommands().empty());
  }
  space(0x10000000);
  Preload(0x10000000, old);
  EXPECT_EQ(0, Call(cfi, id::ProgramImage,
                    {I4(0), Obj(ImageDispatch(image)), Bool(false), Bool(true), Bool(false), Bool(true)})
                   .Int());
  EXPECT_EQ(data, Peek(0x10010100, data.size()));
  EXPECT_TRUE(std::equal(old.begin(), old.begin() + 0x10100, Peek(0x10000000, 0x10100).begin()));
}

// Before a query the CFI writer knows no flash: erasing by programming is
// refused before its program is installed (which resets the core), and the
// target is not touched.
TEST_F(Erasing, CFIEraseByProgrammingBeforeAQueryIsRefusedAndLeavesTheTargetAlone) {
  IDispatch* cfi = CFIWriter();
  Preload(0x10000000, Zeros(64));
  const long pc = Call(D(), 503772).Int();
  Call(D(), 503797);
  ASSERT_TRUE(Call(D(), 503766, {I4(pc), I4(0x08000100)}).Bool());
  const std::vector<std::uint8_t> ram = Peek(0x20000000, 0x1000);
  TakeCommands();
  TCall erase = Call(cfi, id::EraseAddressRange, {I4(0), I4(0x10000010), I4(0x10000020), Bool(true)});
  EXPECT_EQ(S_OK, erase.Hr);
  EXPECT_EQ(7, erase.Int()) << "INVALID_SECTOR";
  EXPECT_EQ(Zeros(64), Peek(0x10000000, 64)) << "flash unchanged";
  EXPECT_EQ(ram, Peek(0x20000000, 0x1000));
  EXPECT_EQ(0x08000100, Call(D(), 503767, {I4(pc)}).Int()) << "the core not reset";
  EXPECT_FALSE(Call(cfi, id::IsDriverInstalled).Bool());
  EXPECT_TRUE(TakeCommands().empty());
  EXPECT_TRUE(Dialogs.All().empty());
}

// The STM32F2's erase command names a sector by its start and start + 1024;
// the stand-in erases the whole sector.
class F2Sectors : public DriverOnChip {
protected:
  F2Sectors() : DriverOnChip(F207()) {}
};

TEST_F(F2Sectors, EachSectorIsErasedWholeByItsStartAddress) {
  IDispatch* writer = Writer(0);
  Preload(0x08010000, std::vector<std::uint8_t>(0x30000, 0));  // sectors 4 (64 KB) and 5 (128 KB)
  TakeCommands();
  EXPECT_EQ(0, Call(writer, id::EraseSectorRange, {I4(0), I4(4), I4(5)}).Int());
  EXPECT_EQ(std::vector<std::uint8_t>(0x30000, 0xFF), Peek(0x08010000, 0x30000));
  const auto commands = TakeCommands();
  ASSERT_EQ(4u, commands.size());
  EXPECT_EQ((std::array<std::uint32_t, 4>{0x08000000, 8, 0, 0}), commands[0].Args) << "8 bits wide";
  EXPECT_EQ((std::array<std::uint32_t, 4>{4, 5, 0, 0}), commands[1].Args);
  EXPECT_EQ((std::array<std::uint32_t, 4>{0x08010000, 0x08010400, 0, 0}), commands[2].Args);
  EXPECT_EQ((std::array<std::uint32_t, 4>{0x08020000, 0x08020400, 0, 0}), commands[3].Args);
}

// An erase by address names flash the writer holds: a range reaching outside
// it would name other sectors (the STM32F2's count wraps into sector 0).
struct OnChipFlash {
  const char* Name;
  Chip (*MakeChip)();
  long WriterIndex;
  std::uint32_t Base, End;
};

void PrintTo(const OnChipFlash& f, std::ostream* os) { *os << f.Name; }

const OnChipFlash kOnChipFlashes[] = {
    {"STM32F103", &F103, 0, 0x08000000, 0x08020000},
    {"STM32F207", &F207, 0, 0x08000000, 0x08100000},
    {"STM32L152_DataEeprom", &L152, 1, 0x08080000, 0x08081000},
};

class EraseByAddress : public DriverOnChip, public ::testing::WithParamInterface<OnChipFlash> {
protected:
  EraseByAddress() : DriverOnChip(GetParam().MakeChip()) {}
  long Erase(IDispatch* writer, std::uint32_t start, std::uint32_t end, bool byProgramming = false) {
    const TCall call = Call(writer, id::EraseAddressRange, {I4(0), I4(long(start)), I4(long(end)), Bool(byProgramming)});
    return call.Hr == S_OK ? call.Int() : call.Hr;
  }
};

TEST_P(EraseByAddress, ARangeOutsideTheFlashIsRefusedBeforeAnyCommand) {
  const OnChipFlash& f = GetParam();
  IDispatch* writer = Writer(f.WriterIndex);
  ASSERT_TRUE(writer);
  const std::vector<std::uint8_t> first = Pattern(1024, 1), last = Pattern(1024, 2);
  Preload(f.Base, first);
  Preload(f.End - 1024, last);
  TakeCommands();
  const struct {
    const char* Name;
    std::uint32_t Start, End;
  } outside[] = {
      {"in SRAM", 0x20000000, 0x20000010},
      {"just past the end", f.End, f.End + 0x10},
      {"below the base", f.Base - 0x400, f.Base - 1},
      {"straddling the end", f.End - 0x10, f.End + 0x10},
      {"straddling the base", f.Base - 0x10, f.Base + 0x10},
      {"from the last byte to the end of the address space", f.End - 1, 0xFFFFFFFF},
  };
  for (const bool byProgramming : {false, true})
    for (const auto& r : outside) {
      SCOPED_TRACE(testing::Message() << r.Name << (byProgramming ? ", by programming" : ""));
      EXPECT_EQ(7, Erase(writer, r.Start, r.End, byProgramming)) << "INVALID_SECTOR";
      EXPECT_TRUE(TakeCommands().empty());
      EXPECT_EQ(first, Peek(f.Base, 1024));
      EXPECT_EQ(last, Peek(f.End - 1024, 1024));
    }
  // A range given backwards is no range: refused as well, by either road, and
  // a sector range given backwards with it, before the program is installed
  // (which resets the core).
  for (const bool byProgramming : {false, true}) {
    SCOPED_TRACE(byProgramming ? "backwards, by programming" : "backwards");
    EXPECT_EQ(7, Call(writer, id::EraseAddressRange,
                      {I4(0), I4(long(f.Base + 0x800)), I4(long(f.Base + 0x10)), Bool(byProgramming)})
                     .Int());
    EXPECT_TRUE(TakeCommands().empty());
    EXPECT_EQ(first, Peek(f.Base, 1024));
  }
  if (Call(writer, id::SectorFromAddress, {I4(0), I4(long(f.End - 1))}).Int() > 0) {
    EXPECT_EQ(7, Call(writer, id::EraseSectorRange, {I4(0), I4(1), I4(0)}).Int()) << "sectors backwards";
    EXPECT_TRUE(TakeCommands().empty());
  }
  EXPECT_EQ(0, Erase(writer, f.Base, f.Base + 0x10)) << "a range in the flash";
  EXPECT_EQ(std::vector<std::uint8_t>(1024, 0xFF), Peek(f.Base, 1024));
}

INSTANTIATE_TEST_SUITE_P(OnChipWriters, EraseByAddress, ::testing::ValuesIn(kOnChipFlashes),
                         [](const auto& info) { return std::string(info.param.Name); });

// A write or a compare of bytes the flash does not hold is refused before the
// flash program is installed (which resets the core): the halted core keeps
// its registers, RAM and flash are as they were, no command runs, no box.
// The CFI writer erases no flash at all until its chip answers a query.
class Refusals : public DriverOnChip {};

TEST_F(Refusals, AnImageOrCompareOutsideTheFlashLeavesTheCoreAsItWas) {
  const long pc = Call(D(), 503772).Int();
  const std::vector<std::uint8_t> last = Pattern(1024, 3), nor = Pattern(64, 5);
  Preload(0x0801FC00, last);
  Preload(0x10000000, nor);
  const struct {
    const char* Name;
    bool Cfi;
    std::uint32_t Address;
    std::size_t Bytes;
    HRESULT Hr;
    long Status;
  } rows[] = {
      {"in SRAM", false, 0x20000000, 16, S_OK, 7},
      {"below the flash", false, 0x07FFFFF8, 16, S_OK, 7},
      {"straddling the end", false, 0x0801FFF8, 16, S_OK, 7},
      {"just past the end", false, 0x08020000, 16, S_OK, 7},
      {"past the address space", false, 0xFFFFFFF0, 32, kE_UNEXPECTED, 0},
      {"the CFI NOR before a query", true, 0x10000000, 16, S_OK, 7},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.Name);
    IDispatch* writer = r.Cfi ? CFIWriter() : Writer(0);
    Call(D(), 503797);  // halted, as the user left it
    bool paused = false;
    ASSERT_EQ(S_OK, Driver->ProcessorIsPaused(paused));
    ASSERT_TRUE(paused);
    ASSERT_TRUE(Call(D(), 503766, {I4(0), I4(0x1234)}).Bool());
    ASSERT_TRUE(Call(D(), 503766, {I4(pc), I4(0x08000100)}).Bool());
    const std::vector<std::uint8_t> ram = Peek(0x20000000, 0x1000);
    TakeCommands();
    const auto image = Image(r.Address, Pattern(r.Bytes, 4));
    const TCall program = Call(writer, id::ProgramImage,
                               {I4(0), Obj(ImageDispatch(image)), Bool(false), Bool(false), Bool(false), Bool(true)});
    EXPECT_EQ(r.Hr, program.Hr);
    EXPECT_EQ(r.Status, program.Int());
    // The NOR is read without a query: the CFI writer compares it (and installs its program to do so).
    if (!r.Cfi) {
      const TCall compare = Call(writer, id::CompareImage, {I4(0), Obj(ImageDispatch(image)), I4(long(r.Address)),
                                                            I4(long(r.Bytes)), Bool(false)});
      EXPECT_EQ(kE_UNEXPECTED, compare.Hr);
    }
    EXPECT_TRUE(TakeCommands().empty());
    EXPECT_EQ(0x1234, Call(D(), 503767, {I4(0)}).Int());
    EXPECT_EQ(0x08000100, Call(D(), 503767, {I4(pc)}).Int());
    EXPECT_EQ(ram, Peek(0x20000000, 0x1000));
    EXPECT_EQ(last, Peek(0x0801FC00, 1024));
    EXPECT_EQ(nor, Peek(0x10000000, 64));
    EXPECT_TRUE(Dialogs.All().empty());
    Dialogs.Clear();
  }
}

// A flash space the host set in a memory space the driver has not (one its
// memory access refuses) cannot be read: a job that reads the flash through
// it (the kept bytes around an image, a compare, an erase by programming) is
// refused before the program is installed, with the answer the failed read
// gave. Jobs that read nothing through the space go on as ever.
TEST_F(Refusals, AJobReadingAFlashSpaceOfNoMemorySpaceLeavesTheCoreAsItWas) {
  const long pc = Call(D(), 503772).Int();
  const std::vector<std::uint8_t> flash = Pattern(0x1000, 3);
  const auto image = Image(0x08000410, Pattern(16, 4));
  const struct {
    const char* Name;
    std::function<TCall(IDispatch*)> Job;
  } jobs[] = {
      {"an image whose sector keeps its other bytes",
       [&](IDispatch* w) {
         return Call(w, id::ProgramImage,
                     {I4(0), Obj(ImageDispatch(image)), Bool(false), Bool(true), Bool(false), Bool(true)});
       }},
      {"a compare",
       [&](IDispatch* w) {
         return Call(w, id::CompareImage, {I4(0), Obj(ImageDispatch(image)), I4(0x08000410), I4(16), Bool(false)});
       }},
      {"an erase by programming",
       [&](IDispatch* w) {
         return Call(w, id::EraseAddressRange, {I4(0), I4(0x08000410), I4(0x08000420), Bool(true)});
       }},
  };
  IDispatch* writer = Writer(0);
  for (const long space : {1L, 7L}) {
    for (const auto& j : jobs) {
      SCOPED_TRACE(testing::Message() << j.Name << " in memory space " << space);
      Call(writer, 508725);  // ClearFlashMemorySpaces
      ASSERT_EQ(S_OK, Call(writer, 508727, {I4(space), I4(0x08000000), I4(0x08020000), I4(16)}).Hr);
      Preload(0x08000000, flash);
      Call(D(), 503797);  // halted, as the user left it
      ASSERT_TRUE(Call(D(), 503766, {I4(0), I4(0x1234)}).Bool());
      ASSERT_TRUE(Call(D(), 503766, {I4(pc), I4(0x08000100)}).Bool());
      const std::vector<std::uint8_t> ram = Peek(0x20000000, 0x1000);
      const std::uint64_t resets = Board->Chip().Resets();
      TakeCommands();
      EXPECT_EQ(kE_UNEXPECTED, j.Job(writer).Hr);
      EXPECT_TRUE(TakeCommands().empty());
      EXPECT_EQ(resets, Board->Chip().Resets()) << "the core was reset";
      EXPECT_EQ(0x1234, Call(D(), 503767, {I4(0)}).Int());
      EXPECT_EQ(0x08000100, Call(D(), 503767, {I4(pc)}).Int());
      EXPECT_EQ(ram, Peek(0x20000000, 0x1000));
      EXPECT_EQ(flash, Peek(0x08000000, 0x1000));
      EXPECT_TRUE(Dialogs.All().empty());
      Dialogs.Clear();
    }
  }
  // Back in the driver's memory space, the same jobs reach the chip.
  Call(writer, 508725);
  ASSERT_EQ(S_OK, Call(writer, 508727, {I4(0), I4(0x08000000), I4(0x08020000), I4(16)}).Hr);
  Preload(0x08000000, flash);
  EXPECT_EQ(0, Call(writer, id::ProgramImage,
                    {I4(0), Obj(ImageDispatch(image)), Bool(false), Bool(true), Bool(false), Bool(true)})
                   .Int());
  std::vector<std::uint8_t> programmed = flash;
  std::copy_n(Pattern(16, 4).begin(), 16, programmed.begin() + 0x410);
  EXPECT_EQ(programmed, Peek(0x08000000, 0x1000));
  EXPECT_EQ(0, Call(writer, id::CompareImage, {I4(0), Obj(ImageDispatch(image)), I4(0x08000410), I4(16), Bool(false)})
                   .Int());
}

// The parameter block follows the driver area (0x500 bytes on the STM32W108):
// the command written there stays, what the program and data area covered
// comes back.
class W108Layout : public DriverOnChip {
protected:
  W108Layout() : DriverOnChip(W108()) {}
};

TEST_F(W108Layout, TheParameterBlockFollowsTheLargerDriverArea) {
  IDispatch* writer = Writer(0);
  EXPECT_EQ(0x20000500, Call(writer, id::ParamBase).Int());
  EXPECT_EQ(0x20000534, Call(writer, id::DataBase).Int());
  const std::vector<std::uint8_t> ram = Pattern(0x800, 0x5A);
  ASSERT_TRUE(Board->Chip().Load(0x20000000, ram));
  ASSERT_EQ(1, Call(writer, id::InstallDriver).Int());
  EXPECT_EQ(0, Call(writer, id::EraseDevice, {I4(0)}).Int());
  EXPECT_EQ((std::vector<std::uint8_t>{58, 0, 0, 0, 0, 0, 0, 0}), Peek(0x20000500, 8)) << "the last command block";
  ASSERT_EQ(0, Call(writer, id::UninstallDriver).Int());
  EXPECT_EQ(ram, Peek(0x20000000, 0x800)) << "the program's RAM, its blocks and its data area are the user's again";
}

// ---- Reset after load: the programmed code starts from its reset vector once
// the remote driver is gone and the RAM it borrowed is back, at the end of the
// outermost installation (the write's own, or the caller's bracket).

struct ResetRow {
  const char* Name;
  bool ResetAfterLoad;
  bool Bracketed;  // inside InstallDriver ... UninstallDriver
};

void PrintTo(const ResetRow& row, std::ostream* os) { *os << row.Name; }

class ResetAfterLoad : public DriverOnChip, public ::testing::WithParamInterface<ResetRow> {};

TEST_P(ResetAfterLoad, RunsTheNewProgramOnlyWhenAskedAndLeavesWhatItStoredInRam) {
  namespace program = storing_program;
  const ResetRow& row = GetParam();
  const hostsim::SimCortexM3& chip = Board->Chip();
  IDispatch* writer = Writer(0);
  Preload(0x20000000, std::vector<std::uint8_t>(0x1000, 0xEE));
  const auto image = Image(program::kAddress, program::Bytes());
  if (row.Bracketed) {
    ASSERT_EQ(1, Call(writer, id::InstallDriver).Int());
  }
  EXPECT_EQ(0, Call(writer, id::ProgramImage, {I4(0), Obj(ImageDispatch(image)), Bool(false), Bool(false),
                                               Bool(row.ResetAfterLoad), Bool(false)})
                   .Int());
  if (row.Bracketed) {
    EXPECT_TRUE(chip.Halted()) << "nothing runs while the remote driver is in RAM";
    EXPECT_EQ(0, Call(writer, id::UninstallDriver).Int());
  }
  // The host asks a few times; a running core goes on meanwhile.
  bool running = !row.ResetAfterLoad;
  for (int poll = 0; poll < 4; ++poll) ASSERT_EQ(S_OK, Driver->ProcessorIsRunning(running));
  EXPECT_EQ(row.ResetAfterLoad, running);
  EXPECT_EQ(!row.ResetAfterLoad, chip.Halted());
  EXPECT_EQ(row.ResetAfterLoad ? program::kLoop : program::kResetVector, chip.CoreRegisterValue(hostsim::cm3::REG_PC));
  EXPECT_EQ(row.ResetAfterLoad ? program::kValue : 0xEEEEEEEEu, chip.PeekWord(program::kStored));
  EXPECT_EQ(program::Bytes(), Peek(program::kAddress, program::Bytes().size()));
}

INSTANTIATE_TEST_SUITE_P(Writes, ResetAfterLoad,
                         ::testing::Values(ResetRow{"Reset", true, false}, ResetRow{"ResetInsideBracket", true, true},
                                           ResetRow{"NoReset", false, false},
                                           ResetRow{"NoResetInsideBracket", false, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace

}  // namespace writers_test
