// A flash writer's remote driver base address and the driver's download on
// the loaded module, driven as the host drives them (dispatch identifiers
// only), on the debug port's road and on the probe's: the simulated chip's
// RAM, resets and flash commands are the reference.
#include "FakeHostObject.h"
#include "JlinkFixture.h"
#include "SimFlashProgrammer.h"

#include <algorithm>
#include <chrono>
#include <optional>

namespace jlink_test {
using hostsim::CallModule;
namespace served = hostsim::served;

namespace {

constexpr DISPID kSetRemoteDriverBaseAddress = 508691, kGetRemoteDriverBaseAddress = 508699,
                 kSetRemoteDriverParamBaseAddress = 508693, kSetRemoteDriverDataBaseAddress = 508694,
                 kGetRemoteDriverParamBaseAddress = 508701, kGetRemoteDriverDataBaseAddress = 508702,
                 kInstallDriver = 508717, kUninstallDriver = 508718, kBlankCheckSectors = 508720,
                 kEraseAddressRange = 508722, kEpmDownload = 503816, kProgramImage = 508719,
                 kIsDriverInstalled = 508706;
constexpr std::uint32_t kDefaultBase = kSram, kMovedBase = kSram + 0x800, kLaterBase = kSram + 0xA00;
// What the remote driver's image may cover: more than the stand-in's 60 bytes.
constexpr std::size_t kArea = 0x80;
// The command and result blocks and the data area the writer and its program
// are built for, and the places they are moved to.
constexpr std::uint32_t kDefaultParam = kSram + 0x400, kDefaultData = kSram + 0x434, kMovedParam = kSram + 0xC00,
                        kMovedData = kSram + 0xD00;
// The RAM all of them lie in, the user's before and after.
constexpr std::size_t kUsedRam = 0x1000;

class WriterOnBoard : public LoadedDriverTest {
public:
  void SetUp() override {
    ASSERT_TRUE(FModule->Ready());
    PowerOnAtABranchToItself();
  }
  // RAM the user's program holds at Address: bytes no image starts with.
  void FillUserRam(std::uint32_t address) {
    std::vector<std::uint8_t> bytes(kArea);
    for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = std::uint8_t(0xA5 ^ (k * 13) ^ (address >> 8));
    ASSERT_TRUE(Chip.Load(address, bytes));
    Saved.emplace_back(address, bytes);
  }
  std::vector<std::uint8_t> OnChip(std::uint32_t address, std::size_t count) const {
    std::vector<std::uint8_t> bytes(count);
    EXPECT_TRUE(Chip.Peek(address, bytes));
    return bytes;
  }
  // Every area FillUserRam filled still holds its bytes, but the one at Except.
  void ExpectUserRamKept(const char* when, std::uint32_t except = 0) const {
    for (const auto& [address, bytes] : Saved) {
      if (address != except) {
        EXPECT_EQ(bytes, OnChip(address, bytes.size())) << when << ", at 0x" << std::hex << address;
      }
    }
  }
  // The stand-in remote driver's first words, where an install put it.
  bool ImageAt(std::uint32_t address) const {
    return Chip.PeekWord(address) == hostsim::SimFlashProgrammer::kEntryWord &&
           Chip.PeekWord(address + 4) == hostsim::SimFlashProgrammer::kMagic;
  }

  // The core halted by the user's program somewhere else than at reset, every
  // register holding a value of its own; and the core as it is now.
  void HaltInTheUsersProgram() {
    ASSERT_TRUE(Chip.LoadHalfwords(kUsersLoop, {0xE7FE}));
    for (unsigned n = 0; n <= hostsim::cm3::REG_LR; ++n) Chip.SetCoreRegisterValue(n, 0x20001000 + 4 * n);
    Chip.SetCoreRegisterValue(hostsim::cm3::REG_PC, kUsersLoop);
  }
  std::vector<std::uint32_t> Core() const {
    std::vector<std::uint32_t> core{Chip.Halted(), std::uint32_t(Chip.Resets())};
    for (unsigned n = 0; n <= hostsim::cm3::REG_MSP; ++n) core.push_back(Chip.CoreRegisterValue(n));
    return core;
  }
  static constexpr std::uint32_t kUsersLoop = kFlash + 0x10;

  hostsim::SimFlashProgrammer Flash{Chip, hostsim::SimFlashLayout::Stm32F10x(Chip.Config().FlashSize)};
  std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> Saved;
};

// Install writes the program where the base address points at install time,
// over the very bytes it saved; uninstall puts them back. A base set while
// installed takes effect at the next install: commands meanwhile start at
// the program that is there.
TEST_F(WriterOnBoard, TheRemoteDriverGoesWhereItsBaseAddressPointsAtInstall) {
  for (bool probe : {false, true}) {
    SCOPED_TRACE(probe ? "probe" : "debug port");
    Attach(probe);
    Saved.clear();
    for (std::uint32_t at : {kDefaultBase, kMovedBase, kLaterBase}) FillUserRam(at);
    hostsim::ModuleAnswer selected = CallModule(Driver, served::Driver_GetSelectedFlashWriter);
    IDispatch* writer = selected.Object();
    ASSERT_NE(nullptr, writer);
    ASSERT_EQ(kDefaultBase, CallModule(writer, kGetRemoteDriverBaseAddress).Unsigned());
    // The writer outlives the test with the module: its base goes back however the test ends.
    const std::unique_ptr<IDispatch, void (*)(IDispatch*)> baseBack(writer, [](IDispatch* w) {
      CallModule(w, kSetRemoteDriverBaseAddress, {ArgInt(long(kDefaultBase))});
    });
    ASSERT_EQ(S_OK, CallModule(writer, kSetRemoteDriverBaseAddress, {ArgInt(long(kMovedBase))}).Result);

    EXPECT_EQ(1u, CallModule(writer, kInstallDriver).Unsigned());
    EXPECT_TRUE(ImageAt(kMovedBase));
    ExpectUserRamKept("installed", kMovedBase);
    ASSERT_EQ(1u, Flash.Commands().size()) << "the program's start-up ran where it lies";

    ASSERT_EQ(S_OK, CallModule(writer, kSetRemoteDriverBaseAddress, {ArgInt(long(kLaterBase))}).Result);
    EXPECT_EQ(0u, CallModule(writer, kBlankCheckSectors, {ArgInt(0), ArgInt(1), ArgInt(1)}).Unsigned());
    EXPECT_EQ(2u, Flash.Commands().size());
    ExpectUserRamKept("after a command with the base moved again", kMovedBase);

    EXPECT_EQ(0u, CallModule(writer, kUninstallDriver).Unsigned());
    ExpectUserRamKept("uninstalled");

    EXPECT_EQ(1u, CallModule(writer, kInstallDriver).Unsigned());
    EXPECT_TRUE(ImageAt(kLaterBase));
    ExpectUserRamKept("installed again", kLaterBase);
    EXPECT_EQ(0u, CallModule(writer, kUninstallDriver).Unsigned());
    ExpectUserRamKept("uninstalled again");

    Flash.ClearCommands();
    Detach();
  }
}

// The command and result blocks and the data area keep the layout of the
// install while the program is in RAM: set while installed, they take effect
// at the next install; every byte the writer or its program wrote is the
// user's again after uninstall.
TEST_F(WriterOnBoard, BlocksAndDataAreaMovedWhileInstalledTakeEffectAtTheNextInstall) {
  std::vector<std::uint8_t> user(kUsedRam);
  for (std::size_t k = 0; k < user.size(); ++k) user[k] = std::uint8_t(0x5A ^ (k * 7) ^ (k >> 8));
  auto area = [&](std::uint32_t address, std::size_t count) {
    return std::vector<std::uint8_t>(user.begin() + (address - kSram), user.begin() + (address - kSram + count));
  };
  for (bool probe : {false, true}) {
    SCOPED_TRACE(probe ? "probe" : "debug port");
    Attach(probe);
    ASSERT_TRUE(Chip.Load(kSram, user));
    hostsim::ModuleAnswer selected = CallModule(Driver, served::Driver_GetSelectedFlashWriter);
    IDispatch* writer = selected.Object();
    ASSERT_NE(nullptr, writer);
    ASSERT_EQ(kDefaultParam, CallModule(writer, kGetRemoteDriverParamBaseAddress).Unsigned());
    ASSERT_EQ(kDefaultData, CallModule(writer, kGetRemoteDriverDataBaseAddress).Unsigned());
    // The writer outlives the test with the module: its areas go back however the test ends.
    const std::unique_ptr<IDispatch, void (*)(IDispatch*)> areasBack(writer, [](IDispatch* w) {
      CallModule(w, kSetRemoteDriverParamBaseAddress, {ArgInt(long(kDefaultParam))});
      CallModule(w, kSetRemoteDriverDataBaseAddress, {ArgInt(long(kDefaultData))});
    });

    ASSERT_EQ(1u, CallModule(writer, kInstallDriver).Unsigned());
    ASSERT_EQ(S_OK, CallModule(writer, kSetRemoteDriverParamBaseAddress, {ArgInt(long(kMovedParam))}).Result);
    ASSERT_EQ(S_OK, CallModule(writer, kSetRemoteDriverDataBaseAddress, {ArgInt(long(kMovedData))}).Result);
    EXPECT_EQ(kMovedParam, CallModule(writer, kGetRemoteDriverParamBaseAddress).Unsigned()) << "the setting is kept";
    ASSERT_EQ(0u, CallModule(writer, kBlankCheckSectors, {ArgInt(0), ArgInt(1), ArgInt(1)}).Unsigned());
    // Programming 0xFF over 16 bytes: a chunk through the data area.
    EXPECT_EQ(0u, CallModule(writer, kEraseAddressRange,
                             {ArgInt(0), ArgInt(long(kFlash + 0x10)), ArgInt(long(kFlash + 0x20)), ArgBool(true)})
                      .Unsigned());
    const auto& commands = Flash.Commands();
    const auto copy = std::find_if(commands.begin(), commands.end(), [](const auto& c) { return c.Command == 51; });
    ASSERT_NE(commands.end(), copy);
    EXPECT_EQ(0u, copy->Status);
    EXPECT_EQ(kDefaultData, copy->Args[1]) << "the chunk went to the installed data area";
    EXPECT_EQ(area(kMovedParam, 0x100), OnChip(kMovedParam, 0x100)) << "nothing at the moved blocks";
    EXPECT_EQ(area(kMovedData, 0x200), OnChip(kMovedData, 0x200)) << "nothing at the moved data area";

    EXPECT_EQ(0u, CallModule(writer, kUninstallDriver).Unsigned());
    EXPECT_EQ(user, OnChip(kSram, kUsedRam)) << "uninstalled";

    // The next install saves and puts back the moved areas (the stand-in keeps
    // its own blocks, so its start-up answers nothing there).
    CallModule(writer, kInstallDriver);
    CallModule(writer, kUninstallDriver);
    EXPECT_EQ(area(kMovedParam, 40), OnChip(kMovedParam, 40)) << "the moved blocks";
    EXPECT_EQ(area(kMovedData, 512), OnChip(kMovedData, 512)) << "the moved data area";
    EXPECT_EQ(area(kSram, 0x400), OnChip(kSram, 0x400)) << "the program's area";

    Flash.ClearCommands();
    Detach();
  }
}

// An area the host moves off the RAM the writer may borrow (onto the flash,
// below or past the chip's RAM region, across the end of the chip's own RAM)
// is refused before the core is reset or anything written: nothing is saved,
// so nothing is owed, the halted program's place and registers are kept, and
// once the host puts the layout back the same download programs as on a fresh
// writer.
TEST_F(WriterOnBoard, AnAreaMovedOffTheRamItMayBorrowIsRefusedAndTheLayoutPutBackStillWorks) {
  const std::uint32_t kFlashSize = Chip.Config().FlashSize, kSramEnd = kSram + Chip.Config().SramSize;
  const struct {
    const char* Name;
    DISPID Set;
    std::uint32_t To, Back;
  } rows[] = {
      {"data area on the flash base", kSetRemoteDriverDataBaseAddress, kFlash, kDefaultData},
      {"blocks over the flash's last bytes", kSetRemoteDriverParamBaseAddress, kFlash + kFlashSize - 8, kDefaultParam},
      {"program over the peripherals", kSetRemoteDriverBaseAddress, 0x40000000, kDefaultBase},
      {"data area just below RAM", kSetRemoteDriverDataBaseAddress, kSram - 0x100, kDefaultData},
      {"data area across the end of the chip's RAM", kSetRemoteDriverDataBaseAddress, kSramEnd - 0x100, kDefaultData},
      {"blocks across the end of the chip's RAM", kSetRemoteDriverParamBaseAddress, kSramEnd - 20, kDefaultParam},
      {"program across the end of the chip's RAM", kSetRemoteDriverBaseAddress, kSramEnd - 0x20, kDefaultBase},
  };
  std::vector<std::uint8_t> user(kUsedRam), kept(0x400), top(0x200);
  for (std::size_t k = 0; k < user.size(); ++k) user[k] = std::uint8_t(0x3C ^ (k * 5) ^ (k >> 8));
  for (std::size_t k = 0; k < top.size(); ++k) top[k] = std::uint8_t(0x96 ^ (k * 11));
  for (std::size_t k = 0; k < kept.size(); ++k) kept[k] = std::uint8_t(0x11 + k * 3);
  std::vector<std::uint8_t> bytes(0x40);
  for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = std::uint8_t(0xC0 ^ k);
  auto image = tvk::ComRef<SimFlashImage>::Adopt(new SimFlashImage(kFlash + 0x440, bytes));
  for (bool probe : {false, true}) {
    SCOPED_TRACE(probe ? "probe" : "debug port");
    Attach(probe);
    hostsim::ModuleAnswer selected = CallModule(Driver, served::Driver_GetSelectedFlashWriter);
    IDispatch* writer = selected.Object();
    ASSERT_NE(nullptr, writer);
    const auto program = [&] {
      return CallModule(writer, kProgramImage,
                        {ArgInt(0), ArgObject(image.Get()), ArgBool(false), ArgBool(true), ArgBool(false), ArgBool(true)});
    };
    for (const auto& r : rows) {
      SCOPED_TRACE(r.Name);
      // The writer outlives the test with the module: its layout goes back however the test ends.
      struct PutBack {
        IDispatch* Writer;
        DISPID Set;
        std::uint32_t Value;
        void operator()() const { CallModule(Writer, Set, {ArgInt(long(Value))}); }
        ~PutBack() { (*this)(); }
      } back{writer, r.Set, r.Back};
      ASSERT_TRUE(Chip.Load(kSram, user));
      ASSERT_TRUE(Chip.Load(kSramEnd - std::uint32_t(top.size()), top));
      ASSERT_TRUE(Chip.Load(kFlash + 0x400, kept));
      HaltInTheUsersProgram();
      const std::vector<std::uint8_t> flash = OnChip(kFlash, kFlashSize);
      const std::vector<std::uint32_t> core = Core();
      Flash.ClearCommands();

      ASSERT_EQ(S_OK, CallModule(writer, r.Set, {ArgInt(long(r.To))}).Result);
      const hostsim::ModuleAnswer refused = program();
      EXPECT_TRUE(FAILED(refused.Result)) << "answered " << refused.Unsigned().value_or(0);
      EXPECT_EQ(core, Core()) << "the core was not reset: halted, resets, registers";
      EXPECT_TRUE(Flash.Commands().empty());
      EXPECT_EQ(flash, OnChip(kFlash, kFlashSize)) << "the flash as it was";
      EXPECT_EQ(user, OnChip(kSram, kUsedRam)) << "the user's RAM as it was";
      EXPECT_EQ(top, OnChip(kSramEnd - std::uint32_t(top.size()), top.size())) << "the top of the RAM as it was";
      EXPECT_EQ(false, CallModule(writer, kIsDriverInstalled).Bool());
      EXPECT_EQ(r.To, CallModule(writer, r.Set + 8).Unsigned()) << "the setting is kept";

      back();
      EXPECT_EQ(0u, program().Unsigned()) << "the layout put back";
      std::vector<std::uint8_t> sector = kept;
      std::copy(bytes.begin(), bytes.end(), sector.begin() + 0x40);
      EXPECT_EQ(sector, OnChip(kFlash + 0x400, sector.size())) << "the sector's other bytes kept";
      EXPECT_EQ(user, OnChip(kSram, kUsedRam)) << "the user's RAM after the download";
    }
    Flash.ClearCommands();
    Detach();
  }
}

// The install's save of the RAM it borrows failing (the bus answering an error
// in the program's area, in the result block or at the data area's last
// byte): the install answers failure with the core as it was (not reset, the
// halted program's place and registers kept), the RAM and the flash as they
// were and nothing installed; once the bus answers again the install works.
TEST_F(WriterOnBoard, AnInstallWhoseSaveOfRamFailsLeavesTheCoreAsItWasAndWorksOnceTheBusAnswers) {
  const struct {
    const char* Name;
    std::uint32_t At;
  } rows[] = {{"the program's area", kDefaultBase + 0x10},
              {"the result block", kDefaultParam + 24},
              {"the data area's last byte", kDefaultData + 511}};
  std::vector<std::uint8_t> user(kUsedRam);
  for (std::size_t k = 0; k < user.size(); ++k) user[k] = std::uint8_t(0xC3 ^ (k * 9) ^ (k >> 8));
  for (bool probe : {false, true}) {
    SCOPED_TRACE(probe ? "probe" : "debug port");
    Attach(probe);
    hostsim::ModuleAnswer selected = CallModule(Driver, served::Driver_GetSelectedFlashWriter);
    IDispatch* writer = selected.Object();
    ASSERT_NE(nullptr, writer);
    for (const auto& r : rows) {
      SCOPED_TRACE(r.Name);
      ASSERT_TRUE(Chip.Load(kSram, user));
      HaltInTheUsersProgram();
      const std::vector<std::uint32_t> core = Core();
      Flash.ClearCommands();

      Chip.SetDebugBusErrorRange(r.At, 1);
      const hostsim::ModuleAnswer failed = CallModule(writer, kInstallDriver);
      Chip.SetDebugBusErrorRange(0, 0);
      EXPECT_TRUE(FAILED(failed.Result)) << "answered " << failed.Unsigned().value_or(0);
      EXPECT_EQ(core, Core()) << "the core was not reset: halted, resets, registers";
      EXPECT_EQ(user, OnChip(kSram, kUsedRam)) << "the user's RAM as it was";
      EXPECT_TRUE(Flash.Commands().empty());
      EXPECT_EQ(false, CallModule(writer, kIsDriverInstalled).Bool());

      EXPECT_EQ(1u, CallModule(writer, kInstallDriver).Unsigned()) << "the bus answering again";
      EXPECT_TRUE(ImageAt(kDefaultBase));
      EXPECT_EQ(0u, CallModule(writer, kUninstallDriver).Unsigned());
      EXPECT_EQ(user, OnChip(kSram, kUsedRam)) << "the user's RAM after the removal";
    }
    Flash.ClearCommands();
    Detach();
  }
}

// The host writes into the RAM a writer's program borrows from the writer's
// callback while one of its commands runs: the program keeps the RAM it is
// running in, the write answers failure and moves nothing, the command ends
// as ever, and the user's RAM is the user's after the removal.
TEST_F(WriterOnBoard, AWriteIntoBorrowedRamWhileTheWritersCommandRunsFailsAndMovesNothing) {
  constexpr DISPID kSetCallback = 508732;
  Attach(false);
  Saved.clear();
  FillUserRam(kDefaultBase);
  hostsim::ModuleAnswer selected = CallModule(Driver, served::Driver_GetSelectedFlashWriter);
  IDispatch* writer = selected.Object();
  ASSERT_NE(nullptr, writer);
  std::optional<bool> written;
  std::vector<std::uint8_t> duringCommand;
  tvk::ComRef<hostsim::FakeHostObject> callback = tvk::ComRef<hostsim::FakeHostObject>::Adopt(new hostsim::FakeHostObject);
  callback->Serve(508715, "i", [](std::vector<VARIANT*>&, VARIANT*) { return S_OK; });
  callback->Serve(508716, "", [&](std::vector<VARIANT*>&, VARIANT* result) {
    if (!written && !Chip.Halted()) {
      std::uint32_t cells[2] = {0x11, 0x22};
      written = hostsim::WriteMemory(Memory, cells, kDefaultBase + 0x20, 2);
      duringCommand = OnChip(kDefaultBase + 0x20, 2);
    }
    hostsim::SetResultBool(result, false);
    return S_OK;
  });
  ASSERT_EQ(S_OK, CallModule(writer, kSetCallback, {ArgObject(callback.Get())}).Result);

  ASSERT_EQ(1u, CallModule(writer, kInstallDriver).Unsigned());
  const std::vector<std::uint8_t> installed = OnChip(kDefaultBase + 0x20, 2);
  Flash.SlowCommand(53, 1, std::chrono::milliseconds(400));
  EXPECT_EQ(0u, CallModule(writer, kBlankCheckSectors, {ArgInt(0), ArgInt(100), ArgInt(100)}).Unsigned());
  ASSERT_TRUE(written.has_value()) << "no abort question while the command ran";
  EXPECT_FALSE(*written) << "a write into the running program answered success";
  EXPECT_EQ(installed, duringCommand) << "the write moved the running program's bytes";
  EXPECT_EQ(0u, CallModule(writer, kUninstallDriver).Unsigned());
  ExpectUserRamKept("uninstalled");
  ASSERT_EQ(S_OK, CallModule(writer, kSetCallback, {ArgObject(nullptr)}).Result);
  Flash.ClearCommands();
  Detach();
}

// Nothing programs a device through the driver's download on this module: it
// answers that nothing was downloaded and leaves the core as it was.
TEST_F(WriterOnBoard, ADownloadThatProgramsNothingAnswersFalseAndResetsNothing) {
  for (bool probe : {false, true}) {
    SCOPED_TRACE(probe ? "probe" : "debug port");
    Attach(probe);
    const std::uint64_t resets = Chip.Resets();
    const std::uint32_t pc = Chip.CoreRegisterValue(hostsim::cm3::REG_PC);
    EXPECT_EQ(false, CallModule(Driver, kEpmDownload, {ArgString(L"a"), ArgString(L"image.bin"), ArgString(L"c")})
                         .Bool());
    EXPECT_EQ(resets, Chip.Resets());
    EXPECT_TRUE(Chip.Halted());
    EXPECT_EQ(pc, Chip.CoreRegisterValue(hostsim::cm3::REG_PC));
    Detach();
  }
}

// While the host keeps a writer's program installed, the RAM it borrows holds
// the program and the user's bytes wait in the writer's saved copies until
// the removal puts them back. The host reads the user's bytes there, with no
// other access and no reset; a write or a breakpoint there is refused and
// moves nothing (the removal would undo it): after the removal the RAM is the
// user's, a breakpoint set before still stops the core and clears cleanly.
// The ARM level's byte, halfword and word calls meet the program as the
// memory interface does; a write that would run the core under the program
// (its halting control) is refused too, on either road.
TEST_F(WriterOnBoard, TheHostReadsTheUsersBytesInBorrowedRamAndIsRefusedWritesThere) {
  constexpr DISPID kGetNewBreakpoint = 508567, kSetPC = 503766;
  constexpr std::uint32_t kHaltControl = 0xE000EDF0, kRunRequest = 0xA05F0001;
  // MOVS R0,#0; ADDS R0,#1; B . inside the program's image: a run from its start loops at At.
  constexpr std::uint32_t kAt = kDefaultBase + 0x24;
  const auto runTo = [&](std::uint32_t at) -> std::optional<std::uint32_t> {
    EXPECT_EQ(true, CallModule(Driver, kSetPC, {ArgInt(15), ArgInt(long(at - 4))}).Bool());
    EXPECT_EQ(S_OK, CallModule(Driver, served::Driver_ContinueProcessor).Result);
    for (int poll = 0; poll < 50; ++poll)
      if (CallModule(Driver, served::Driver_ProcessorIsPaused).Bool() == true)
        return Chip.CoreRegisterValue(hostsim::cm3::REG_PC);
    EXPECT_EQ(S_OK, CallModule(Driver, served::Driver_PauseProcessor).Result);
    return std::nullopt;
  };
  const auto newBreakpoint = [&] {
    hostsim::ModuleAnswer lent = CallModule(Driver, kGetNewBreakpoint, {ArgInt(0), ArgInt64(kAt)});
    EXPECT_EQ(S_OK, lent.Result);
    return lent.Object();
  };
  const auto clear = [&](IDispatch* breakpoint) {
    EXPECT_EQ(true, CallModule(breakpoint, served::Breakpoint_Disable).Bool());
    EXPECT_EQ(S_OK, CallModule(Driver, served::DebugManager_ReleaseBreakpoint, {ArgObject(breakpoint)}).Result);
  };
  enum Action { ClearBreakpointSetBefore, SetBreakpoint, Write, RunWritten, Read, ServedWrites, ServedReads };
  const struct {
    const char* Name;
    bool Probe;
    Action Meanwhile;
  } cases[] = {{"a breakpoint set before, cleared while installed", false, ClearBreakpointSetBefore},
               {"a breakpoint set while installed", false, SetBreakpoint},
               {"a write while installed, debug port", false, Write},
               {"a write while installed, probe", true, Write},
               {"a run written to the halt control while installed, debug port", false, RunWritten},
               {"a run written to the halt control while installed, probe", true, RunWritten},
               {"a read while installed, debug port", false, Read},
               {"a read while installed, probe", true, Read},
               {"byte, halfword and word writes while installed, debug port", false, ServedWrites},
               {"byte, halfword and word writes while installed, probe", true, ServedWrites},
               {"byte, halfword and word reads while installed, debug port", false, ServedReads},
               {"byte, halfword and word reads while installed, probe", true, ServedReads}};
  // The ARM level's own byte, halfword and word calls at the program's start.
  const std::uint32_t at = kAt - 4;
  const DISPID servedWrites[] = {kWriteMemoryByte, kWriteMemoryHalfWord, kWriteMemoryWord};
  const struct {
    DISPID Id;
    unsigned Bytes;
  } servedReads[] = {{kReadMemoryByte, 1}, {kReadMemoryHalfWord, 2}, {kReadMemoryWord, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Attach(c.Probe);
    EXPECT_EQ(S_OK, CallModule(Driver, served::Driver_ProcessorIsPaused).Result);
    ASSERT_TRUE(Chip.LoadHalfwords(kAt - 4, {0x2000, 0x3001, 0xE7FE}));
    const std::vector<std::uint8_t> user = OnChip(kAt - 4, 6);
    hostsim::ModuleAnswer selected = CallModule(Driver, served::Driver_GetSelectedFlashWriter);
    IDispatch* writer = selected.Object();
    ASSERT_NE(nullptr, writer);
    IDispatch* breakpoint = c.Meanwhile == ClearBreakpointSetBefore ? newBreakpoint() : nullptr;
    if (breakpoint) {
      ASSERT_EQ(true, CallModule(breakpoint, served::Breakpoint_Enable).Bool());
    }

    ASSERT_EQ(1u, CallModule(writer, kInstallDriver).Unsigned());
    const std::vector<std::uint8_t> program = OnChip(kAt - 4, 6);
    ASSERT_NE(user, program) << "the writer's program does not cover the user's code";
    const std::uint64_t resets = Chip.Resets();
    const bool halted = Chip.Halted();
    switch (c.Meanwhile) {
      case ClearBreakpointSetBefore:
        EXPECT_NE(true, CallModule(breakpoint, served::Breakpoint_Disable).Bool()) << "a clear the removal undoes";
        break;
      case SetBreakpoint:
        // Refused when it is made (no place for one there), or when it is enabled.
        breakpoint = newBreakpoint();
        if (breakpoint) {
          EXPECT_NE(true, CallModule(breakpoint, served::Breakpoint_Enable).Bool()) << "a breakpoint the removal undoes";
        }
        break;
      case Write: {
        std::uint32_t cells[2] = {0x11, 0x22};
        EXPECT_FALSE(hostsim::WriteMemory(Memory, cells, kAt - 4, 2)) << "a write the removal undoes";
        break;
      }
      case RunWritten: {
        std::uint32_t cells[4] = {kRunRequest & 0xFF, (kRunRequest >> 8) & 0xFF, (kRunRequest >> 16) & 0xFF,
                                  kRunRequest >> 24};
        EXPECT_FALSE(hostsim::WriteMemory(Memory, cells, kHaltControl, 4)) << "a run of the writer's program";
        break;
      }
      case Read: {
        std::vector<std::uint32_t> cells(user.size());
        EXPECT_TRUE(hostsim::ReadMemory(Memory, cells.data(), kAt - 4, std::int32_t(cells.size())));
        EXPECT_EQ(user, std::vector<std::uint8_t>(cells.begin(), cells.end())) << "the program's bytes were read";
        break;
      }
      case ServedWrites:
        for (const DISPID id : servedWrites)
          EXPECT_EQ(HRESULT(0x8000FFFF), CallModule(Driver, id, {ArgInt(long(at)), ArgInt(0x11)}).Result)
              << "a write the removal undoes, " << id;
        break;
      case ServedReads:
        for (const auto& read : servedReads) {
          const std::optional<std::uint32_t> value = CallModule(Driver, read.Id, {ArgInt(long(at))}).Unsigned();
          ASSERT_TRUE(value.has_value()) << read.Id;
          std::vector<std::uint8_t> bytes;
          for (unsigned k = 0; k < read.Bytes; ++k) bytes.push_back(std::uint8_t(*value >> (8 * k)));
          EXPECT_EQ(std::vector<std::uint8_t>(user.begin(), user.begin() + read.Bytes), bytes)
              << "the program's bytes were read, " << read.Id;
        }
        break;
    }
    EXPECT_EQ(program, OnChip(kAt - 4, 6)) << "the running program's bytes moved";
    EXPECT_EQ(resets, Chip.Resets()) << "the host's access reset the core";
    EXPECT_EQ(halted, Chip.Halted()) << "the host's access ran or stopped the core";
    EXPECT_EQ(0u, CallModule(writer, kBlankCheckSectors, {ArgInt(0), ArgInt(100), ArgInt(100)}).Unsigned());
    EXPECT_EQ(0u, CallModule(writer, kUninstallDriver).Unsigned());

    if (c.Meanwhile == ClearBreakpointSetBefore) {
      EXPECT_EQ(kAt, runTo(kAt).value_or(0)) << "the breakpoint kept does not stop the core";
      clear(breakpoint);
    } else if (c.Meanwhile == SetBreakpoint && breakpoint) {
      EXPECT_EQ(S_OK, CallModule(Driver, served::DebugManager_ReleaseBreakpoint, {ArgObject(breakpoint)}).Result);
    }
    EXPECT_EQ(user, OnChip(kAt - 4, 6));
    if (c.Meanwhile == ClearBreakpointSetBefore || c.Meanwhile == SetBreakpoint) {
      EXPECT_EQ(std::nullopt, runTo(kAt)) << "a breakpoint cleared or refused stops the core";
    }
    Flash.ClearCommands();
    Detach();
  }
}


// The host withdraws the device while it keeps a writer's program installed:
// the program goes and the user's RAM comes back while the chip is still
// reached, and the writer keeps no install. Given back (the chip as it was,
// or powered up again with other RAM meanwhile), the host reads what the chip
// holds, a removal writes no saved bytes over it, and the next operation
// installs afresh.
TEST_F(WriterOnBoard, ADeviceWithdrawnWhileAWriterIsInstalledGetsTheUsersRamBackFirst) {
  std::vector<std::uint8_t> user(kUsedRam), other(kUsedRam);
  for (std::size_t k = 0; k < user.size(); ++k) {
    user[k] = std::uint8_t(0x5A ^ (k * 7) ^ (k >> 8));
    other[k] = std::uint8_t(0xC3 ^ (k * 11) ^ (k >> 8));
  }
  const struct {
    const char* Name;
    bool Probe, PowerCycled;
  } cases[] = {{"given back as it was, debug port", false, false},
               {"given back as it was, probe", true, false},
               {"powered up with other RAM meanwhile, debug port", false, true},
               {"powered up with other RAM meanwhile, probe", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Attach(c.Probe);
    ASSERT_TRUE(Chip.Load(kSram, user));
    hostsim::ModuleAnswer selected = CallModule(Driver, served::Driver_GetSelectedFlashWriter);
    IDispatch* writer = selected.Object();
    ASSERT_NE(nullptr, writer);
    ASSERT_EQ(1u, CallModule(writer, kInstallDriver).Unsigned());
    ASSERT_TRUE(ImageAt(kDefaultBase));

    ASSERT_EQ(true, CallModule(Driver, served::Driver_SetTovikDevice, {ArgObject(nullptr)}).Bool());
    EXPECT_EQ(user, OnChip(kSram, kUsedRam)) << "the program left in the user's RAM";
    EXPECT_EQ(false, CallModule(writer, kIsDriverInstalled).Bool());

    if (c.PowerCycled) {
      PowerOnAtABranchToItself();
      ASSERT_TRUE(Chip.Load(kSram, other));
    }
    const std::vector<std::uint8_t>& now = c.PowerCycled ? other : user;
    ASSERT_EQ(true, CallModule(Driver, served::Driver_SetTovikDevice, {ArgObject(Board->DeviceDispatch())}).Bool());
    ASSERT_EQ(S_OK, CallModule(Driver, served::Driver_PauseProcessor).Result);
    std::vector<std::uint32_t> cells(0x40, 0xEE);
    ASSERT_TRUE(hostsim::ReadMemory(Memory, cells.data(), kSram, 0x40));
    std::vector<std::uint8_t> read;
    for (std::uint32_t cell : cells) read.push_back(std::uint8_t(cell & 0xFF));
    EXPECT_EQ(OnChip(kSram, 0x40), read) << "the host reads bytes the chip does not hold";
    EXPECT_EQ(0u, CallModule(writer, kUninstallDriver).Unsigned());
    EXPECT_EQ(now, OnChip(kSram, kUsedRam)) << "saved bytes written over the RAM";

    Flash.ClearCommands();
    EXPECT_EQ(0u, CallModule(writer, kBlankCheckSectors, {ArgInt(0), ArgInt(100), ArgInt(100)}).Unsigned());
    EXPECT_EQ(2u, Flash.Commands().size()) << "the start-up of a fresh install and the blank check";
    EXPECT_EQ(now, OnChip(kSram, kUsedRam)) << "after the next operation";
    Flash.ClearCommands();
    Detach();
  }
}

// The host withdraws the device, or gives the driver another, from a writer's
// callback while one of the writer's commands runs on the chip: refused,
// nothing moved (the other board's bus sees no access), as a removal
// asked there is. The command ends as ever on the chip it started on and the
// user's RAM comes back at the operation's end (or at the withdrawal that
// follows, when the host keeps the program installed). Given back after a
// power-up with other RAM, a removal writes no saved bytes over that RAM.
TEST_F(WriterOnBoard, ADeviceWithdrawnFromTheCallbackWhileACommandRunsIsRefusedAndMovesNothing) {
  constexpr DISPID kSetCallback = 508732;
  std::vector<std::uint8_t> user(kUsedRam), other(kUsedRam);
  for (std::size_t k = 0; k < user.size(); ++k) {
    user[k] = std::uint8_t(0x5A ^ (k * 7) ^ (k >> 8));
    other[k] = std::uint8_t(0xC3 ^ (k * 11) ^ (k >> 8));
  }
  unsigned checks = 0;  // the blank checks run so far: the programmer counts from its first
  const auto countChecks = [&] {
    for (const hostsim::SimRemoteCommand& c : Flash.Commands()) checks += c.Command == 53;
    Flash.ClearCommands();
  };
  const struct {
    const char* Name;
    bool Probe, HostInstalls, Replaced;
  } cases[] = {{"debug port, the operation installs the program", false, false, false},
               {"debug port, the host keeps the program installed", false, true, false},
               {"probe, the operation installs the program", true, false, false},
               {"another board given, the operation installs the program", false, false, true}};
  std::unique_ptr<hostsim::SimBoard> another = hostsim::SimBoard::Stm32F103BehindBypass();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const bool hostInstalls = c.HostInstalls;
    Attach(c.Probe);
    ASSERT_TRUE(Chip.Load(kSram, user));
    hostsim::ModuleAnswer selected = CallModule(Driver, served::Driver_GetSelectedFlashWriter);
    IDispatch* writer = selected.Object();
    ASSERT_NE(nullptr, writer);
    std::optional<HRESULT> withdrawal;
    tvk::ComRef<hostsim::FakeHostObject> callback = tvk::ComRef<hostsim::FakeHostObject>::Adopt(new hostsim::FakeHostObject);
    callback->Serve(508715, "i", [](std::vector<VARIANT*>&, VARIANT*) { return S_OK; });
    callback->Serve(508716, "", [&](std::vector<VARIANT*>&, VARIANT* result) {
      if (!withdrawal && !Chip.Halted())
        withdrawal = CallModule(Driver, served::Driver_SetTovikDevice,
                                {ArgObject(c.Replaced ? another->DeviceDispatch() : nullptr)}).Result;
      hostsim::SetResultBool(result, false);
      return S_OK;
    });
    ASSERT_EQ(S_OK, CallModule(writer, kSetCallback, {ArgObject(callback.Get())}).Result);
    if (hostInstalls) {
      ASSERT_EQ(1u, CallModule(writer, kInstallDriver).Unsigned());
    }
    countChecks();
    Flash.SlowCommand(53, checks + 1, std::chrono::milliseconds(400));
    EXPECT_EQ(0u, CallModule(writer, kBlankCheckSectors, {ArgInt(0), ArgInt(100), ArgInt(100)}).Unsigned());
    ASSERT_TRUE(withdrawal.has_value()) << "no abort question while the command ran";
    EXPECT_NE(S_OK, *withdrawal) << "the device was let go under a running command";
    EXPECT_EQ(Board->DeviceDispatch(), CallModule(Driver, served::Driver_GetTovikDevice).Object());
    EXPECT_EQ(0u, another->Counters().DrScans + another->Counters().IrScans) << "the other board was reached";
    if (!hostInstalls) {
      EXPECT_EQ(user, OnChip(kSram, kUsedRam)) << "after the operation";
    }

    ASSERT_EQ(true, CallModule(Driver, served::Driver_SetTovikDevice, {ArgObject(nullptr)}).Bool());
    EXPECT_EQ(user, OnChip(kSram, kUsedRam)) << "after the withdrawal";
    PowerOnAtABranchToItself();
    ASSERT_TRUE(Chip.Load(kSram, other));
    ASSERT_EQ(true, CallModule(Driver, served::Driver_SetTovikDevice, {ArgObject(Board->DeviceDispatch())}).Bool());
    ASSERT_EQ(S_OK, CallModule(Driver, served::Driver_PauseProcessor).Result);
    EXPECT_EQ(0u, CallModule(writer, kUninstallDriver).Unsigned());
    EXPECT_EQ(other, OnChip(kSram, kUsedRam)) << "saved bytes written over the RAM";
    ASSERT_EQ(S_OK, CallModule(writer, kSetCallback, {ArgObject(nullptr)}).Result);
    countChecks();
    Detach();
  }
}

}  // namespace

}  // namespace jlink_test
