// A flash writer's commands on the loaded module, driven as the host drives
// them (dispatch identifiers; the CFI query as the query dialog asks it), on
// the debug port's road and on the probe's: what the simulated flash program
// carried out and the chip's flash are the reference.
#include "FakeHostObject.h"
#include "JlinkFixture.h"
#include "SimFlashProgrammer.h"
#include "Tovik.FlashWriterFace.h"

#include <chrono>
#include <functional>

namespace jlink_test {
namespace writer_commands {
using hostsim::CallModule;
namespace served = hostsim::served;

constexpr DISPID kBlankCheckSectors = 508720, kEraseAddressRange = 508722, kEraseSectorRange = 508723,
                 kAddressFromSector = 508729, kSetCallback = 508732, kGetWriter = 508742, kWriterCount = 508745;
constexpr long kInvalidSector = 7, kBusy = 11;
// The board's CFI NOR: 71 sectors (0 to 70), the first of 8 KB.
constexpr std::uint32_t kNor = 0x10000000, kNorSector0 = 8 * 1024, kNorEnd = 0x10400000;
constexpr std::uint32_t kPage = 1024;

// The host's progress callback: at the first abort question asked while the
// core runs (a command under way) it runs Reenter, once.
class ReenteringCallback : public hostsim::FakeHostObject {
public:
  explicit ReenteringCallback(const hostsim::SimCortexM3& chip) {
    Serve(508715, "i", [](std::vector<VARIANT*>&, VARIANT*) { return S_OK; });
    Serve(508716, "", [this, &chip](std::vector<VARIANT*>&, VARIANT* result) {
      if (Reenter && !chip.Halted()) std::exchange(Reenter, nullptr)();
      hostsim::SetResultBool(result, false);
      return S_OK;
    });
  }
  std::function<void()> Reenter;
};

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

// An erase by address on the on-chip writer reaching outside its flash is
// refused as an invalid sector before anything runs, on either road: its
// sectors would be none of the flash's. Sector 0 keeps its data.
TEST_F(WriterCommands, AnOnChipEraseByAddressOutsideTheFlashIsRefusedBeforeAnythingRuns) {
  constexpr std::uint32_t kFlashEnd = kFlash + 128 * kPage;
  const struct {
    const char* Name;
    std::uint32_t Start, End;
  } ranges[] = {{"in SRAM", kSram, kSram + 0x10}, {"past the end", kFlashEnd, kFlashEnd + 0x10},
                {"straddling the end", kFlashEnd - 0x10, kFlashEnd + 0x10}};
  const std::vector<std::uint8_t> data(kPage, 0x5A);
  for (bool probe : {false, true}) {
    Attach(probe);
    IDispatch* writer = WriterAt(0);
    ASSERT_NE(nullptr, writer);
    ASSERT_TRUE(Chip.Load(kFlash, data));
    for (const auto& r : ranges) {
      SCOPED_TRACE(testing::Message() << (probe ? "probe, " : "debug port, ") << r.Name);
      TakeCommands();
      const hostsim::ModuleAnswer answer = CallModule(
          writer, kEraseAddressRange, {ArgInt(0), ArgInt(long(r.Start)), ArgInt(long(r.End)), hostsim::ArgBool(false)});
      EXPECT_EQ(S_OK, answer.Result);
      EXPECT_EQ(kInvalidSector, long(answer.Unsigned().value_or(0xDEAD)));
      EXPECT_EQ(data, OnChip(kFlash, kPage));
      const std::vector<std::uint32_t> ran = TakeCommands();
      EXPECT_TRUE(ran.empty()) << ran.size() << " commands ran";
    }
    Detach();
  }
}

// A sector number is a whole number on both writers: one past the device (a
// sector 2^22 too, whose address in 32 bits would wrap to the flash base) is
// refused as an invalid sector before anything runs, and sector 0 keeps its
// data. The last sector is erased and checked as ever. The sector after the
// last starts at the flash's end; a later one has no address: asked for it,
// either writer fails rather than name another.
TEST_F(WriterCommands, ASectorPastTheDeviceIsRefusedBeforeAnythingRuns) {
  const struct Writer {
    const char* Name;
    bool Cfi;
    std::uint32_t Base, Sectors, LastSector, End;  // the last sector's start, the flash's end
  } writers[] = {{"on-chip", false, kFlash, 128, kFlash + 127 * kPage, kFlash + 128 * kPage},
                 {"CFI", true, kNor, 71, kNorEnd - 0x10000, kNorEnd}};
  const struct Sector {
    const char* Name;
    bool FromEnd;  // Number counts from the writer's sector count
    long Number;
  } sectors[] = {{"the last", true, -1},
                 {"one past", true, 0},
                 {"2^22", false, 1L << 22},
                 {"2^31 - 1", false, 0x7FFFFFFF},
                 {"-1", false, -1}};
  const std::vector<std::uint8_t> data(kPage, 0x5A);
  for (bool probe : {false, true}) {
    for (const Writer& w : writers) {
      Attach(probe);
      IDispatch* writer = w.Cfi ? QueriedCfiWriter() : WriterAt(0);
      ASSERT_NE(nullptr, writer);
      for (const Sector& sector : sectors) {
        SCOPED_TRACE(testing::Message() << (probe ? "probe, " : "debug port, ") << w.Name << ", " << sector.Name);
        const long s = sector.FromEnd ? long(w.Sectors) + sector.Number : sector.Number;
        const bool held = s >= 0 && std::uint32_t(s) < w.Sectors;
        ASSERT_TRUE(Chip.Load(w.Base, data));
        ASSERT_TRUE(Chip.Load(w.LastSector, data));
        TakeCommands();

        const hostsim::ModuleAnswer erased = CallModule(writer, kEraseSectorRange, {ArgInt(0), ArgInt(s), ArgInt(s)});
        EXPECT_EQ(S_OK, erased.Result);
        EXPECT_EQ(held ? 0 : kInvalidSector, long(erased.Unsigned().value_or(0xDEAD)));
        const hostsim::ModuleAnswer checked = CallModule(writer, kBlankCheckSectors, {ArgInt(0), ArgInt(s), ArgInt(s)});
        EXPECT_EQ(S_OK, checked.Result);
        EXPECT_EQ(held ? 0 : kInvalidSector, long(checked.Unsigned().value_or(0xDEAD)));
        EXPECT_EQ(data, OnChip(w.Base, kPage)) << "sector 0";
        const std::vector<std::uint8_t> blank(kPage, 0xFF);
        EXPECT_EQ(held ? blank : data, OnChip(w.LastSector, kPage)) << "the last sector";
        if (!held) {
          const std::vector<std::uint32_t> ran = TakeCommands();
          EXPECT_TRUE(ran.empty()) << ran.size() << " commands ran";
        }

        const hostsim::ModuleAnswer address = CallModule(writer, kAddressFromSector, {ArgInt(0), ArgInt(s)});
        if (held) {
          EXPECT_EQ(w.LastSector, address.Unsigned());
        } else if (std::uint32_t(s) == w.Sectors) {
          EXPECT_EQ(w.End, address.Unsigned()) << "the sector after the last starts at the flash's end";
        } else {
          EXPECT_NE(S_OK, address.Result) << "answered 0x" << std::hex << address.Unsigned().value_or(0);
        }
      }
      Detach();
    }
  }
}

// While one of its commands runs, a writer refuses another operation the
// host's callback asks of it (busy, nothing run); the command goes on and its
// result is its own. A core stopped before its command finished (the host's
// Pause from the callback) answers no success: each command block carries a
// status that only the program's answer replaces.
TEST_F(WriterCommands, ACommandTheCoreDidNotFinishOrThatIsReenteredAnswersOnlyForItself) {
  const std::uint32_t sector2 = kFlash + 2 * kPage;
  const std::vector<std::uint8_t> old(kPage, 0x5A);
  unsigned erases = 0;  // each case runs command 52 once, made slow
  for (bool probe : {false, true}) {
    for (bool pause : {false, true}) {
      SCOPED_TRACE(testing::Message() << (probe ? "probe" : "debug port") << (pause ? ", paused" : ", re-entered"));
      PowerOnAtABranchToItself();
      Attach(probe);
      IDispatch* writer = WriterAt(0);
      ASSERT_NE(nullptr, writer);
      auto callback = tvk::ComRef<ReenteringCallback>::Adopt(new ReenteringCallback(Chip));
      hostsim::ModuleAnswer inner;
      callback->Reenter = [&] {
        inner = pause ? CallModule(Driver, served::Driver_PauseProcessor)
                      : CallModule(writer, kBlankCheckSectors, {ArgInt(0), ArgInt(5), ArgInt(5)});
      };
      ASSERT_EQ(S_OK, CallModule(writer, kSetCallback, {ArgObject(callback.Get())}).Result);
      ASSERT_TRUE(Chip.Load(sector2, old));
      TakeCommands();
      Programmer.SlowCommand(52, ++erases, std::chrono::milliseconds(700));

      const hostsim::ModuleAnswer outer = CallModule(writer, kEraseSectorRange, {ArgInt(0), ArgInt(2), ArgInt(2)});
      EXPECT_EQ(nullptr, callback->Reenter) << "the callback was asked while a command ran";
      EXPECT_EQ(S_OK, inner.Result);
      EXPECT_EQ(S_OK, outer.Result);
      const std::vector<std::uint32_t> ran = TakeCommands();
      if (pause) {
        EXPECT_NE(0, long(outer.Unsigned().value_or(0))) << "the erase answered success";
      } else {
        EXPECT_EQ(kBusy, long(inner.Unsigned().value_or(0xDEAD)));
        EXPECT_EQ(0, long(outer.Unsigned().value_or(0xDEAD)));
        EXPECT_EQ(std::vector<std::uint8_t>(kPage, 0xFF), OnChip(sector2, kPage));
        EXPECT_EQ((std::vector<std::uint32_t>{40, 50, 52}), ran) << "the blank check ran nothing";
      }
      EXPECT_EQ(S_OK, CallModule(writer, kSetCallback, {ArgObject(nullptr)}).Result);
      Detach();
    }
  }
}

}  // namespace writer_commands
}  // namespace jlink_test
