// Images programmed into the first and the last flash unit of each kind of
// writer (the on-chip writer of 1 KB pages, the STM32F2's of unequal sectors,
// the CFI NOR's), with and without preserving the rest of the sector, and an
// erase by programming there, on the loaded module as the host drives it, on
// the debug port's road and on the probe's: the chip's flash is the oracle.
#include "HostExports.h"
#include "JlinkFixture.h"
#include "SimFlashCallback.h"
#include "SimFlashProgrammer.h"
#include "Tovik.FlashWriterFace.h"
#include "support/ModuleMessageBoxes.h"

#include <algorithm>
#include <functional>
#include <optional>

namespace jlink_test {
namespace unit_ends {
using hostsim::CallModule;

constexpr DISPID kGetAddressFromSector = 508729, kGetSectorFromAddress = 508730, kGetIsAborting = 508708,
                 kAbortOperation = 508728;
constexpr DISPID kProgramImage = 508719, kEraseAddressRange = 508722, kCompareImage = 508724, kSetCallback = 508732, kGetWriter = 508742,
                 kWriterCount = 508745;

struct TSector {
  std::uint32_t Start, Size;
  std::uint64_t End() const { return std::uint64_t(Start) + Size; }
};

// A writer of a chip and the sectors watched: the first two and the last two.
struct TUnitWriter {
  const char* Name;
  hostsim::SimChipConfig (*Config)();
  hostsim::SimFlashLayout (*Layout)();
  bool Cfi;  // the last writer of the list, queried first
  // Whole 128 KB sectors take seconds a row to program: the debug port's road
  // and the range up to the flash's last byte only.
  bool LargeSectors;
  std::uint32_t SectorCount;
  std::vector<TSector> Sectors;
  const TSector& First() const { return Sectors.front(); }
  const TSector& Last() const { return Sectors.back(); }
};

void PrintTo(const TUnitWriter& w, std::ostream* os) { *os << w.Name; }

hostsim::SimFlashLayout F103WithNor() { return hostsim::SimFlashLayout::Stm32F10x(128 * 1024).WithCfiFlash(); }
hostsim::SimFlashLayout F207Flash() { return hostsim::SimFlashLayout::Stm32F2xx(1024 * 1024); }

const TUnitWriter kWriters[] = {
    {"OnChipPages", &hostsim::SimChipConfig::Stm32F103, &F103WithNor, false, false, 128,
     {{0x08000000, 0x400}, {0x08000400, 0x400}, {0x0801F800, 0x400}, {0x0801FC00, 0x400}}},
    {"F2Sectors", &hostsim::SimChipConfig::Stm32F207, &F207Flash, false, true, 12,
     {{0x08000000, 0x4000}, {0x08004000, 0x4000}, {0x080C0000, 0x20000}, {0x080E0000, 0x20000}}},
    // The NOR's 71 sectors: 8 of 8 KB, then 63 of 64 KB, sector 70 ending on 0x103FFFFF.
    {"CfiNor", &hostsim::SimChipConfig::Stm32F103, &F103WithNor, true, false, 71,
     {{0x10000000, 0x2000}, {0x10002000, 0x2000}, {0x103E0000, 0x10000}, {0x103F0000, 0x10000}}},
};

class UnitEnds : public LoadedDriverTest, public ::testing::WithParamInterface<TUnitWriter> {
public:
  // A whole sector's download is millions of the channel's scans: kept in the
  // board's log (nothing here reads it) they would take hundreds of MB, more
  // than a 32-bit test process may get in one piece.
  UnitEnds() : LoadedDriverTest(GetParam().Config()), Programmer(Chip, GetParam().Layout()) { Board->SetLogging(false); }
  std::vector<bool> Roads() const { return GetParam().LargeSectors ? std::vector<bool>{false} : std::vector<bool>{false, true}; }
  // The rows a writer of large sectors runs: those that reach the flash's last byte.
  bool Runs(std::uint64_t end) const { return !GetParam().LargeSectors || end == GetParam().Last().End(); }
  void SetUp() override {
    ASSERT_TRUE(FModule->Ready());
    PowerOnAtABranchToItself();
  }
  // The writer of the case, with the host's callback set; the CFI writer queried.
  IDispatch* Writer() {
    const long count = long(CallModule(Driver, kWriterCount).Unsigned().value_or(0));
    IDispatch* writer = CallModule(Driver, kGetWriter, {ArgInt(GetParam().Cfi ? count - 1 : 0)}).Object();
    if (!writer) return nullptr;
    if (GetParam().Cfi) {
      tvk::IFlashWriterFace* face = nullptr;
      if (FAILED(writer->QueryInterface(tvk::IID_IFlashWriterFace, reinterpret_cast<void**>(&face)))) return nullptr;
      tvk::TRemoteCommandResult result{};
      const bool queried = face->QueryFlash(result);
      face->Release();
      if (!queried) return nullptr;
    }
    EXPECT_EQ(S_OK, CallModule(writer, kSetCallback, {ArgObject(Callback.Get())}).Result);
    return writer;
  }
  // Body on each road the case runs, with the writer; no message box shown.
  void OnEachRoad(const std::function<void(const char* road, IDispatch* writer)>& body) {
    testsupport::ModuleMessageBoxes boxes(FModule->Handle());
    ASSERT_TRUE(boxes.Routed());
    for (bool probe : Roads()) {
      Attach(probe);
      IDispatch* writer = Writer();
      ASSERT_NE(nullptr, writer);
      body(probe ? "probe" : "debug port", writer);
      EXPECT_EQ(std::vector<std::wstring>{}, boxes.Take());
      EXPECT_EQ(S_OK, CallModule(writer, kSetCallback, {ArgObject(nullptr)}).Result);
      Detach();
    }
  }
  // Every watched sector filled with bytes no two sectors share.
  void FillSectors() {
    Old.clear();
    for (std::size_t k = 0; k < GetParam().Sectors.size(); ++k) {
      const TSector& s = GetParam().Sectors[k];
      std::vector<std::uint8_t> bytes(s.Size);
      for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = std::uint8_t(0x21 + k * 0x40 + i * 7 + (i >> 9));
      ASSERT_TRUE(Chip.Load(s.Start, bytes));
      Old.push_back(std::move(bytes));
    }
  }
  // What each watched sector must hold after Bytes went to Address: a sector
  // the bytes touch keeps its other bytes (Kept) or is erased; the others
  // keep all theirs.
  void ExpectSectors(std::uint32_t address, const std::vector<std::uint8_t>& bytes, bool kept) const {
    const std::uint64_t end = std::uint64_t(address) + bytes.size();
    for (std::size_t k = 0; k < GetParam().Sectors.size(); ++k) {
      const TSector& s = GetParam().Sectors[k];
      std::vector<std::uint8_t> expected = Old[k];
      if (address < s.End() && end > s.Start) {
        if (!kept) std::fill(expected.begin(), expected.end(), std::uint8_t(0xFF));
        for (std::uint64_t a = std::max<std::uint64_t>(address, s.Start); a < std::min(end, s.End()); ++a)
          expected[std::size_t(a - s.Start)] = bytes[std::size_t(a - address)];
      }
      std::vector<std::uint8_t> read(s.Size);
      ASSERT_TRUE(Chip.Peek(s.Start, read));
      // The first differing byte, not two sectors' dumps.
      const auto differs = std::mismatch(expected.begin(), expected.end(), read.begin());
      EXPECT_TRUE(differs.first == expected.end())
          << "sector at 0x" << std::hex << s.Start << ": byte 0x" << (s.Start + (differs.first - expected.begin()))
          << " is 0x" << int(*differs.second) << ", not 0x" << int(*differs.first);
    }
  }

  hostsim::SimFlashProgrammer Programmer;
  tvk::ComRef<hostsim::SimFlashCallback> Callback = tvk::ComRef<hostsim::SimFlashCallback>::Adopt(new hostsim::SimFlashCallback);
  std::vector<std::vector<std::uint8_t>> Old;
};

// Images inside the first sector, inside the last one and ending on the
// flash's last byte: with "preserve" the sector's lead and trail bytes stay,
// without it the sector is erased; either way the image is programmed (and
// compares equal) and nothing outside the sector changes.
TEST_P(UnitEnds, AnImageIntoTheFirstOrLastSectorIsProgrammedWithOrWithoutPreserve) {
  const TUnitWriter& w = GetParam();
  const struct {
    const char* Name;
    std::uint32_t Address, Length;
  } images[] = {
      {"in the first sector", w.First().Start + 0x10, 0x30},
      {"in the last sector", w.Last().Start + 0x100, 0x100},
      {"ending on the flash's last byte", std::uint32_t(w.Last().End() - 0x40), 0x40},
  };
  OnEachRoad([&](const char* road, IDispatch* writer) {
    for (const auto& image : images) {
      if (!Runs(std::uint64_t(image.Address) + image.Length)) continue;
      for (bool preserve : {true, false}) {
        SCOPED_TRACE(testing::Message() << road << ", " << image.Name << (preserve ? ", preserve" : ""));
        FillSectors();
        std::vector<std::uint8_t> bytes(image.Length);
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = std::uint8_t(0xC3 ^ (i * 11));
        auto served = tvk::ComRef<hostsim::SimFlashImage>::Adopt(new hostsim::SimFlashImage(image.Address, bytes));
        const hostsim::ModuleAnswer answer =
            CallModule(writer, kProgramImage,
                       {ArgInt(0), ArgObject(served.Get()), hostsim::ArgBool(false), hostsim::ArgBool(preserve),
                        hostsim::ArgBool(false), hostsim::ArgBool(true)});
        EXPECT_EQ(S_OK, answer.Result);
        EXPECT_EQ(0u, answer.Unsigned().value_or(0xDEAD));
        ExpectSectors(image.Address, bytes, preserve);
        // And verified against the flash, up to the image's last byte.
        const hostsim::ModuleAnswer compared =
            CallModule(writer, kCompareImage,
                       {ArgInt(0), ArgObject(served.Get()), ArgInt(long(image.Address)), ArgInt(long(image.Length)),
                        hostsim::ArgBool(false)});
        EXPECT_EQ(S_OK, compared.Result);
        EXPECT_EQ(0u, compared.Unsigned().value_or(0xDEAD)) << "bytes differ";
      }
    }
  });
}

// An erase by programming (the bytes from the start up to, not including, the
// end become 0xFF) in the last sector and up to the flash's last byte: the
// rest of the sector keeps its bytes. It widens its range as a program with
// "preserve" does, which the STM32F2's rows above run already.
class EraseEnds : public UnitEnds {};

TEST_P(EraseEnds, AnEraseByProgrammingInTheLastSectorKeepsTheRestOfIt) {
  const TUnitWriter& w = GetParam();
  const struct {
    const char* Name;
    std::uint32_t Start, End;
  } ranges[] = {
      {"in the last sector", w.Last().Start + 0x100, w.Last().Start + 0x1FF},
      {"up to the flash's last byte", std::uint32_t(w.Last().End() - 0x40), std::uint32_t(w.Last().End() - 1)},
  };
  OnEachRoad([&](const char* road, IDispatch* writer) {
    for (const auto& range : ranges) {
      SCOPED_TRACE(testing::Message() << road << ", " << range.Name);
      FillSectors();
      const hostsim::ModuleAnswer answer =
          CallModule(writer, kEraseAddressRange,
                     {ArgInt(0), ArgInt(long(range.Start)), ArgInt(long(range.End)), hostsim::ArgBool(true)});
      EXPECT_EQ(S_OK, answer.Result);
      EXPECT_EQ(0u, answer.Unsigned().value_or(0xDEAD));
      ExpectSectors(range.Start, std::vector<std::uint8_t>(range.End - range.Start, 0xFF), true);
    }
  });
}

// The host's conversions between addresses and sector numbers answer for the
// flash's addresses and sectors, and for its end (one past its last byte: the
// number of sectors); an address below the flash or past its end, and a
// sector past its end, are failures, not some other sector or address.
TEST_P(UnitEnds, AnAddressOrASectorOutsideTheFlashIsAFailureNotAnotherOne) {
  const TUnitWriter& w = GetParam();
  Attach(false);
  IDispatch* writer = Writer();
  ASSERT_NE(nullptr, writer);
  const std::uint32_t count = w.SectorCount;
  const std::uint32_t end = std::uint32_t(w.Last().End());
  const auto call = [&](DISPID id, std::uint32_t value) {
    return CallModule(writer, id, {ArgInt(0), ArgInt(long(value))});
  };
  const struct {
    std::uint32_t Address;
    std::optional<std::uint32_t> Sector;  // none: a failure
  } addresses[] = {
      {w.First().Start, 0}, {w.Last().Start, count - 1}, {end - 1, count - 1}, {end, count},
      {w.First().Start - 1, {}}, {0, {}}, {end + 1, {}}, {end + 0x304000u, {}}, {0xFFFFFFFFu, {}},
  };
  for (const auto& row : addresses) {
    SCOPED_TRACE(testing::Message() << "address 0x" << std::hex << row.Address);
    const hostsim::ModuleAnswer answer = call(kGetSectorFromAddress, row.Address);
    if (row.Sector) {
      EXPECT_EQ(S_OK, answer.Result);
      EXPECT_EQ(*row.Sector, answer.Unsigned().value_or(0xDEAD));
    } else {
      EXPECT_TRUE(FAILED(answer.Result)) << "answered sector " << answer.Unsigned().value_or(0xDEAD);
    }
  }
  const struct {
    std::uint32_t Sector;
    std::optional<std::uint32_t> Address;  // none: a failure
  } sectors[] = {{0, w.First().Start}, {count - 1, w.Last().Start}, {count, end}, {count + 1, {}}, {0xFFFFFFFF, {}}};
  for (const auto& row : sectors) {
    SCOPED_TRACE(testing::Message() << "sector " << row.Sector);
    const hostsim::ModuleAnswer answer = call(kGetAddressFromSector, row.Sector);
    if (row.Address) {
      EXPECT_EQ(S_OK, answer.Result);
      EXPECT_EQ(*row.Address, answer.Unsigned().value_or(0xDEAD));
    } else {
      EXPECT_TRUE(FAILED(answer.Result)) << "answered address 0x" << std::hex << answer.Unsigned().value_or(0xDEAD);
    }
  }
  Detach();
}

// The user presses Abort with nothing running, then starts a download: the
// abort asked for no job is no abort of the next one, which programs.
class IdleAbort : public UnitEnds {};

TEST_P(IdleAbort, AnAbortAskedWhileIdleDoesNotAbortTheNextDownload) {
  const TUnitWriter& w = GetParam();
  OnEachRoad([&](const char* road, IDispatch* writer) {
    SCOPED_TRACE(road);
    FillSectors();
    EXPECT_EQ(S_OK, CallModule(writer, kAbortOperation).Result);
    EXPECT_TRUE(CallModule(writer, kGetIsAborting).Bool().value_or(false));
    const std::vector<std::uint8_t> bytes(0x40, 0x5A);
    const std::uint32_t address = std::uint32_t(w.Last().End() - bytes.size());
    auto served = tvk::ComRef<hostsim::SimFlashImage>::Adopt(new hostsim::SimFlashImage(address, bytes));
    const hostsim::ModuleAnswer answer =
        CallModule(writer, kProgramImage,
                   {ArgInt(0), ArgObject(served.Get()), hostsim::ArgBool(false), hostsim::ArgBool(true),
                    hostsim::ArgBool(false), hostsim::ArgBool(false)});
    EXPECT_EQ(S_OK, answer.Result);
    EXPECT_EQ(0u, answer.Unsigned().value_or(0xDEAD));
    ExpectSectors(address, bytes, true);
    EXPECT_FALSE(CallModule(writer, kGetIsAborting).Bool().value_or(true));
  });
}

// The host asks the writer itself to stop (AbortOperation) from its
// progress callback while a download with "preserve" runs over the first two
// sectors: nothing more is programmed, the kept bytes around the image are
// back, the answer is the abort's; the same download then programs whole.
class HostAbort : public UnitEnds {};

TEST_P(HostAbort, AnAbortTheHostAsksDuringADownloadStopsIt) {
  const TUnitWriter& w = GetParam();
  OnEachRoad([&](const char* road, IDispatch* writer) {
    SCOPED_TRACE(road);
    FillSectors();
    const std::uint32_t address = w.First().Start + 0x10;
    std::vector<std::uint8_t> bytes(w.First().Size + 0x100);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = std::uint8_t(0xC3 ^ (i * 11));
    auto served = tvk::ComRef<hostsim::SimFlashImage>::Adopt(new hostsim::SimFlashImage(address, bytes));
    const auto download = [&] {
      return CallModule(writer, kProgramImage,
                        {ArgInt(0), ArgObject(served.Get()), hostsim::ArgBool(false), hostsim::ArgBool(true),
                         hostsim::ArgBool(false), hostsim::ArgBool(false)});
    };
    // Past the erase (100) and the first chunk.
    bool asked = false;
    Callback->OnProgress([&](long progress) {
      if (asked || progress <= 100) return;
      asked = true;
      EXPECT_EQ(S_OK, CallModule(writer, kAbortOperation).Result);
    });
    const hostsim::ModuleAnswer answer = download();
    Callback->OnProgress(nullptr);
    ASSERT_TRUE(asked);
    EXPECT_EQ(S_OK, answer.Result);
    EXPECT_EQ(1u, answer.Unsigned().value_or(0xDEAD)) << "the abort's status";
    const std::uint32_t last = address + std::uint32_t(bytes.size()) - 1;
    std::vector<std::uint8_t> read(1);
    ASSERT_TRUE(Chip.Peek(last, read));
    EXPECT_EQ(0xFF, read[0]) << "the image's last byte was programmed after the abort";
    std::vector<std::uint8_t> head(0x10), tail(std::size_t(w.Sectors[1].End() - last - 1));
    ASSERT_TRUE(Chip.Peek(w.First().Start, head));
    ASSERT_TRUE(Chip.Peek(last + 1, tail));
    EXPECT_EQ(std::vector<std::uint8_t>(Old[0].begin(), Old[0].begin() + 0x10), head) << "the kept head";
    EXPECT_EQ(std::vector<std::uint8_t>(Old[1].end() - std::ptrdiff_t(tail.size()), Old[1].end()), tail)
        << "the kept tail";
    EXPECT_FALSE(CallModule(writer, kGetIsAborting).Bool().value_or(true));

    FillSectors();
    EXPECT_EQ(0u, download().Unsigned().value_or(0xDEAD));
    ExpectSectors(address, bytes, true);
  });
}

// The link is lost for good right after a download with "preserve" erased
// its first sector: the write fails, and the bytes kept around the image
// that the erase took are named to the user, whose flash no longer holds
// them; once the link is back, the same download programs the image.
class LinkLostAfterErase : public UnitEnds {};

TEST_P(LinkLostAfterErase, TheKeptBytesTheEraseTookAreNamedToTheUser) {
  const TUnitWriter& w = GetParam();
  testsupport::ModuleMessageBoxes boxes(FModule->Handle());
  ASSERT_TRUE(boxes.Routed());
  for (bool probe : Roads()) {
    SCOPED_TRACE(probe ? "probe" : "debug port");
    Attach(probe);
    IDispatch* writer = Writer();
    ASSERT_NE(nullptr, writer);
    FillSectors();
    const std::uint32_t address = w.First().Start + 0x10;
    std::vector<std::uint8_t> bytes(w.First().Size + 0x100);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = std::uint8_t(0xC3 ^ (i * 11));
    auto served = tvk::ComRef<hostsim::SimFlashImage>::Adopt(new hostsim::SimFlashImage(address, bytes));
    const auto download = [&] {
      return CallModule(writer, kProgramImage,
                        {ArgInt(0), ArgObject(served.Get()), hostsim::ArgBool(false), hostsim::ArgBool(true),
                         hostsim::ArgBool(false), hostsim::ArgBool(false)});
    };
    bool lost = false;
    Programmer.SetAfterCommand([&] {
      if (!lost && Programmer.Commands().back().Command == 52) {
        lost = true;
        hostsim::FailHostCallsFrom(hostsim::HostCallCount() + 1, hostsim::HostFault::Error);
      }
    });
    const hostsim::ModuleAnswer answer = download();
    hostsim::FailHostCall(0, hostsim::HostFault::None);
    Programmer.SetAfterCommand(nullptr);
    ASSERT_TRUE(lost);
    EXPECT_TRUE(FAILED(answer.Result) || answer.Unsigned().value_or(0) != 0) << "a write that lost its link succeeded";
    std::vector<std::uint8_t> head(0x10);
    ASSERT_TRUE(Chip.Peek(w.First().Start, head));
    ASSERT_EQ(std::vector<std::uint8_t>(0x10, 0xFF), head) << "the erase took the kept head";
    wchar_t first[16];
    swprintf(first, 16, L"0x%08X", w.First().Start);
    const std::vector<std::wstring> shown = boxes.Take();
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(),
                            [&](const std::wstring& text) { return text.find(first) != std::wstring::npos; }))
        << "no message names the kept bytes from " << std::string(first, first + 10) << " the flash lost; "
        << shown.size() << " shown";

    EXPECT_EQ(0u, download().Unsigned().value_or(0xDEAD));
    const hostsim::ModuleAnswer compared =
        CallModule(writer, kCompareImage,
                   {ArgInt(0), ArgObject(served.Get()), ArgInt(long(address)), ArgInt(long(bytes.size())),
                    hostsim::ArgBool(false)});
    EXPECT_EQ(0u, compared.Unsigned().value_or(0xDEAD)) << "bytes differ";
    EXPECT_EQ(std::vector<std::wstring>{}, boxes.Take());
    EXPECT_EQ(S_OK, CallModule(writer, kSetCallback, {ArgObject(nullptr)}).Result);
    Detach();
  }
}

INSTANTIATE_TEST_SUITE_P(Writers, UnitEnds, ::testing::ValuesIn(kWriters),
                         [](const auto& info) { return std::string(info.param.Name); });
INSTANTIATE_TEST_SUITE_P(Writers, EraseEnds, ::testing::Values(kWriters[0], kWriters[2]),
                         [](const auto& info) { return std::string(info.param.Name); });
INSTANTIATE_TEST_SUITE_P(Writers, IdleAbort, ::testing::Values(kWriters[0], kWriters[2]),
                         [](const auto& info) { return std::string(info.param.Name); });
INSTANTIATE_TEST_SUITE_P(Writers, HostAbort, ::testing::Values(kWriters[0], kWriters[2]),
                         [](const auto& info) { return std::string(info.param.Name); });
INSTANTIATE_TEST_SUITE_P(Writers, LinkLostAfterErase, ::testing::Values(kWriters[0], kWriters[2]),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace unit_ends
}  // namespace jlink_test
