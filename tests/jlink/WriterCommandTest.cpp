// A flash writer's commands on the loaded module, driven as the host drives
// them (dispatch identifiers; the CFI query as the query dialog asks it), on
// the debug port's road and on the probe's: what the simulated flash program
// carried out and the chip's flash are the reference.
#include "JlinkFixture.h"
#include "SimFlashProgrammer.h"
#include "Tovik.FlashWriterFace.h"


namespace jlink_test {
namespace writer_commands {
using hostsim::CallModule;

constexpr DISPID kBlankCheckSectors = 508720, kEraseAddressRange = 508722, kEraseSectorRange = 508723,
                 kGetWriter = 508742, kWriterCount = 508745;
constexpr long kInvalidSector = 7;
// The board's CFI NOR: 71 sectors (0 to 70), the first of 8 KB.
constexpr std::uint32_t kNor = 0x10000000, kNorSector0 = 8 * 1024, kNorEnd = 0x10400000;

class WriterCommands : public LoadedDriverTest {
public:
  WriterCommands() : Programmer(Chip, hostsim::SimFlashLayout::Stm32F10x(128 * 1024).WithCfiFlash()) {}
  void SetUp() override {
    ASSERT_TRUE(FModule->Ready());
    PowerOnAtABranchToItself();
  }
  IDispatch* WriterAt(long index) { return CallModule(Driver, kGetWriter, {ArgInt(index)}).Object(); }
  IDispatch* QueriedCfiWriter() {
    const long count = long(CallModule(Driver, kWriterCount).Unsigned().value_or(0));
    IDispatch* cfi = WriterAt(count - 1);
    tvk::IFlashWriterFace* face = nullptr;
    if (!cfi || FAILED(cfi->QueryInterface(tvk::IID_IFlashWriterFace, reinterpret_cast<void**>(&face)))) return nullptr;
    tvk::TRemoteCommandResult result{};
    const bool queried = face->QueryFlash(result);
    face->Release();
    return queried ? cfi : nullptr;
  }
  std::vector<std::uint8_t> OnChip(std::uint32_t address, std::size_t count) const {
    std::vector<std::uint8_t> bytes(count);
    EXPECT_TRUE(Chip.Peek(address, bytes));
    return bytes;
  }
  // The commands the flash program carried out since the last call.
  std::vector<std::uint32_t> TakeCommands() {
    std::vector<std::uint32_t> commands;
    for (const hostsim::SimRemoteCommand& c : Programmer.Commands()) commands.push_back(c.Command);
    Programmer.ClearCommands();
    return commands;
  }

  hostsim::SimFlashProgrammer Programmer;
};

// A sector or address outside the queried regions names no sector of the
// NOR: the writer's own calls refuse it as an invalid sector before anything
// runs, and sector 0 (where the geometry maps such a sector) keeps its data.
// A sector the NOR holds is checked as ever.
TEST_F(WriterCommands, ACfiSectorOrAddressPastTheQueriedRegionsIsRefusedBeforeAnythingRuns) {
  const struct {
    const char* Name;
    DISPID Id;
    std::vector<long> Args;
    long Status;
  } calls[] = {
      {"erase of sector 71", kEraseSectorRange, {0, 71, 71}, kInvalidSector},
      {"erase of sectors 70 to 71", kEraseSectorRange, {0, 70, 71}, kInvalidSector},
      {"erase of sector 500", kEraseSectorRange, {0, 500, 500}, kInvalidSector},
      {"blank check of sector 71", kBlankCheckSectors, {0, 71, 71}, kInvalidSector},
      {"erase at the NOR's end", kEraseAddressRange, {0, long(kNorEnd), long(kNorEnd)}, kInvalidSector},
      {"blank check of sector 0", kBlankCheckSectors, {0, 0, 0}, 8},  // SECTOR_NOT_BLANK
  };
  const std::vector<std::uint8_t> data(kNorSector0, 0x5A);
  for (bool probe : {false, true}) {
    SCOPED_TRACE(probe ? "probe" : "debug port");
    Attach(probe);
    IDispatch* cfi = QueriedCfiWriter();
    ASSERT_NE(nullptr, cfi);
    ASSERT_TRUE(Chip.Load(kNor, data));
    for (const auto& call : calls) {
      SCOPED_TRACE(call.Name);
      TakeCommands();
      const std::vector<long>& a = call.Args;
      const hostsim::ModuleAnswer answer =
          call.Id == kEraseAddressRange
              ? CallModule(cfi, call.Id, {ArgInt(a[0]), ArgInt(a[1]), ArgInt(a[2]), hostsim::ArgBool(false)})
              : CallModule(cfi, call.Id, {ArgInt(a[0]), ArgInt(a[1]), ArgInt(a[2])});
      EXPECT_EQ(S_OK, answer.Result);
      EXPECT_EQ(call.Status, long(answer.Unsigned().value_or(0xDEAD)));
      EXPECT_EQ(data, OnChip(kNor, kNorSector0));
      const std::vector<std::uint32_t> ran = TakeCommands();
      if (call.Status == kInvalidSector) {
        EXPECT_TRUE(ran.empty()) << ran.size() << " commands ran";
      }
    }
    Detach();
  }
}

}  // namespace writer_commands
}  // namespace jlink_test
