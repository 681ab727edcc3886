// The ARM base on the recording double: IMemoryAccess and its split into
// byte and word accesses, counted transactions, the register and memory-space
// answers, Supports, run control, downloads and the diagnostic log.
#include "ARMDouble.h"

#include <windows.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>

namespace armlevels_test {
namespace {

using namespace testsupport;

// Leaves out the value moved, so that one table of expected accesses serves both byte orders and
// any data.
std::vector<std::pair<std::string, uint32_t>> OpsAndAddresses(const std::vector<Access>& accesses) {
  std::vector<std::pair<std::string, uint32_t>> out;
  for (const Access& a : accesses) out.emplace_back(a.Op, a.Address);
  return out;
}

// Asks for the interface by QueryInterface, the way a COM client gets it. A refusal is reported by
// the expectation, but the function still returns, with whatever pointer it was given.
IMemoryAccess* MemoryOf(TTovikDriver& driver) {
  void* out = nullptr;
  EXPECT_EQ(S_OK, AsDispatch(driver)->QueryInterface(IID_IMemoryAccess, &out));
  return static_cast<IMemoryAccess*>(out);
}

class ARMBaseMemory : public ::testing::Test {
protected:
  // The host device is lent first because a memory call opens a transaction on it and fails
  // without one. The pattern steps by 7 per byte (0x01, 0x08, 0x0F and so on), so the 32 bytes all
  // differ and a byte read from a wrong address shows.
  void SetUp() override {
    Host.Lend(*Driver);
    for (uint32_t a = 0x20000000; a < 0x20000020; ++a) Driver->Memory[a] = uint8_t(a * 7 + 1);
  }
  // The answer a correct read must give: one byte per cell, upper bits zero, in address order.
  std::vector<uint32_t> Expected(uint32_t address, int32_t count) {
    std::vector<uint32_t> cells;
    for (int32_t i = 0; i < count; ++i) cells.push_back(Driver->Byte(address + uint32_t(i)));
    return cells;
  }

  // Declared before Driver, so the driver is destroyed first, while the host it was lent still
  // exists.
  TDeviceHost Host;
  std::unique_ptr<TRecordingV7M> Driver = MakeDriver<TRecordingV7M>();
};

struct ScanSplitCase {
  const char* Name;
  uint32_t Address;
  int32_t Count;
  std::vector<std::pair<std::string, uint32_t>> Reads;  // a read's ops in call order
};

// "rb" is a byte read and "rw" a word read. Ten bytes from 0x20000003 take the head byte there,
// the tail byte at 0x2000000C, then the words at 0x20000004 and 0x20000008. One test below picks
// its row by position from the end, so a row added last shifts that choice.
const ScanSplitCase kSplitCases[] = {
    {"aligned word", 0x20000000, 4, {{"rw", 0x20000000}}},
    {"unaligned 4", 0x20000001, 4, {{"rb", 0x20000001}, {"rb", 0x20000002}, {"rb", 0x20000003}, {"rb", 0x20000004}}},
    {"short", 0x20000000, 3, {{"rb", 0x20000000}, {"rb", 0x20000001}, {"rb", 0x20000002}}},
    {"10 at +3", 0x20000003, 10, {{"rb", 0x20000003}, {"rb", 0x2000000C}, {"rw", 0x20000004}, {"rw", 0x20000008}}},
    {"9 at +1", 0x20000001, 9,
     {{"rb", 0x20000001}, {"rb", 0x20000002}, {"rb", 0x20000003}, {"rb", 0x20000008}, {"rb", 0x20000009},
      {"rw", 0x20000004}}},
};

// A write makes the same accesses as a read of the same request, but in
// address order: a transfer that fails leaves nothing written past it.
std::vector<std::pair<std::string, uint32_t>> InWriteOrder(std::vector<std::pair<std::string, uint32_t>> reads) {
  // Sorting by address turns the reads of "10 at +3" (3, C, 4, 8) into the order 3, 4, 8, C.
  // Changing the first letter then makes "rb" into "wb" and "rw" into "ww".
  std::stable_sort(reads.begin(), reads.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  for (auto& w : reads) w.first[0] = 'w';
  return reads;
}

TEST_F(ARMBaseMemory, ReadsSplitHeadTailThenWordsInBothByteOrders) {
  for (bool big : {false, true}) {
    Driver->SetBigEndian(big);
    for (const ScanSplitCase& c : kSplitCases) {
      Driver->Accesses.clear();
      // Two cells more than asked for, filled with a marker, show a read that runs past its
      // request.
      std::vector<uint32_t> cells(std::size_t(c.Count) + 2, 0xEEEEEEEE);
      BOOL success = FALSE;
      ASSERT_EQ(S_OK, MemoryOf(*Driver)->MemoryRead(0, cells.data(), c.Address, c.Count, &success)) << c.Name;
      EXPECT_TRUE(success) << c.Name;
      EXPECT_EQ(OpsAndAddresses(Driver->Accesses), c.Reads) << c.Name << (big ? " big" : " little");
      // cells hold the bytes in address order whatever the target's byte order
      std::vector<uint32_t> want = Expected(c.Address, c.Count);
      want.insert(want.end(), {0xEEEEEEEE, 0xEEEEEEEE});  // nothing past the request
      EXPECT_EQ(cells, want) << c.Name << (big ? " big" : " little");
    }
  }
}

TEST_F(ARMBaseMemory, WritesSplitTheSameWayAndTakeTheLowByteOfEachCell) {
  for (const ScanSplitCase& c : kSplitCases) {
    Driver->Accesses.clear();
    std::vector<uint32_t> cells;
    // The upper bits carry 0xABCD to prove that they are dropped: the first cell, 0xABCD0010, must
    // land in memory as 0x10.
    for (int32_t i = 0; i < c.Count; ++i) cells.push_back(0xABCD0000u | uint32_t(0x10 + i));
    BOOL success = FALSE;
    ASSERT_EQ(S_OK, MemoryOf(*Driver)->MemoryWrite(0, cells.data(), c.Address, c.Count, &success)) << c.Name;
    EXPECT_TRUE(success);
    // Compared with the sorted list, so a write that used the read's head, tail, words order would
    // fail.
    auto writes = InWriteOrder(c.Reads);
    EXPECT_EQ(OpsAndAddresses(Driver->Accesses), writes) << c.Name;
    for (int32_t i = 0; i < c.Count; ++i) EXPECT_EQ(Driver->Byte(c.Address + uint32_t(i)), 0x10 + i) << c.Name;
  }
}

// A write whose access fails (the double's failing write lands, as a fault
// only writes meet may) stops there and fails, in both byte orders: the
// accesses before it and the failed one are all that moved, nothing was
// read, and the bytes they wrote stay while every other byte is as it was.
TEST_F(ARMBaseMemory, AWriteThatFailsPartWayStopsThereAndKeepsWhatLanded) {
  const ScanSplitCase& c = kSplitCases[std::size(kSplitCases) - 2];  // 10 at +3: head, two words, tail
  ASSERT_EQ(4u, c.Reads.size());
  // One byte more on each side of the request, 12 in all, so that a write spilling over either
  // edge is noticed. Element 0 belongs to c.Address - 1.
  const std::vector<uint32_t> start = Expected(c.Address - 1, c.Count + 2);
  for (bool big : {false, true}) {
    Driver->SetBigEndian(big);
    for (int failAt = 0; failAt < 4; ++failAt) {
      SCOPED_TRACE(testing::Message() << (big ? "big" : "little") << ", access " << failAt << " fails");
      // Puts back the bytes the previous round wrote; without it those would pass for bytes
      // written in this one.
      for (int32_t i = -1; i <= c.Count; ++i)
        Driver->Memory[c.Address + uint32_t(i)] = uint8_t(start[std::size_t(i + 1)]);
      Driver->Accesses.clear();
      // Counts accesses from zero since the list was cleared, so 0 fails the head byte and 3 the
      // tail.
      Driver->FailAt = failAt;
      std::vector<uint32_t> cells;
      for (int32_t i = 0; i < c.Count; ++i) cells.push_back(uint32_t(0x60 + i));
      // Starts as TRUE so that the call has to clear it; a flag left alone would fail the test.
      BOOL success = TRUE;
      EXPECT_EQ(kE_UNEXPECTED, MemoryOf(*Driver)->MemoryWrite(0, cells.data(), c.Address, c.Count, &success));
      Driver->FailAt = -1;
      EXPECT_FALSE(success);
      auto tried = InWriteOrder(c.Reads);
      // The failed access itself stays in the list, as it was tried and, with this double, also
      // reached memory.
      tried.resize(std::size_t(failAt + 1));
      EXPECT_EQ(tried, OpsAndAddresses(Driver->Accesses));
      // Rebuilds the expected memory from the accesses alone. The word at 0x20000004 covers
      // want[2] to want[5], since want starts at 0x20000002, and takes cells[1] to cells[4]. This
      // holds for both byte orders because cells follow addresses.
      std::vector<uint32_t> want = start;
      for (const auto& [op, address] : tried)
        for (uint32_t k = 0; k < (op == "ww" ? 4u : 1u); ++k)
          want[address + k - (c.Address - 1)] = cells[address + k - c.Address];
      EXPECT_EQ(want, Expected(c.Address - 1, c.Count + 2));
    }
  }
}

TEST_F(ARMBaseMemory, WordsInTheTargetsByteOrder) {
  // The same four bytes form the word 0x11223344 on a little-endian target, and the cells must
  // give them back in address order.
  Driver->LoadBytes(0x20000100, {0x44, 0x33, 0x22, 0x11});
  uint32_t cells[4] = {};
  BOOL success = FALSE;
  ASSERT_EQ(S_OK, MemoryOf(*Driver)->MemoryRead(0, cells, 0x20000100, 4, &success));
  EXPECT_EQ(Driver->Accesses.back(), (Access{"rw", 0x20000100, 0x11223344}));
  EXPECT_EQ(std::vector<uint32_t>(cells, cells + 4), (std::vector<uint32_t>{0x44, 0x33, 0x22, 0x11}));

  // The first cell is 0x1AA and counts as 0xAA. The cells AA BB CC DD then go out as the word
  // 0xDDCCBBAA in little-endian and 0xAABBCCDD in big-endian order.
  uint32_t out[4] = {0x1AA, 0xBB, 0xCC, 0xDD};
  ASSERT_EQ(S_OK, MemoryOf(*Driver)->MemoryWrite(0, out, 0x20000200, 4, &success));
  EXPECT_EQ(Driver->Accesses.back(), (Access{"ww", 0x20000200, 0xDDCCBBAA}));
  Driver->SetBigEndian(true);
  ASSERT_EQ(S_OK, MemoryOf(*Driver)->MemoryWrite(0, out, 0x20000200, 4, &success));
  EXPECT_EQ(Driver->Accesses.back(), (Access{"ww", 0x20000200, 0xAABBCCDD}));
}

// A memory space other than 0 is not an error: the call returns S_OK and reports the refusal
// through the success flag alone, so a caller must look at both. The buffer keeps its 7s.
TEST_F(ARMBaseMemory, OtherSpacesReadNothingButStillOpenTheTransaction) {
  uint32_t cells[4] = {7, 7, 7, 7};
  BOOL success = TRUE;
  EXPECT_EQ(S_OK, MemoryOf(*Driver)->MemoryRead(1, cells, 0x20000000, 4, &success));
  EXPECT_FALSE(success);
  EXPECT_EQ(std::vector<uint32_t>(cells, cells + 4), (std::vector<uint32_t>{7, 7, 7, 7}));
  success = TRUE;
  EXPECT_EQ(S_OK, MemoryOf(*Driver)->MemoryWrite(1, cells, 0x20000000, 4, &success));
  EXPECT_FALSE(success);
  EXPECT_TRUE(Driver->Accesses.empty());
  EXPECT_EQ(Host.Begins(), 2u);
  EXPECT_EQ(Host.Ends(), 2u);
}

// Success is answered only for what was done.
TEST_F(ARMBaseMemory, AFailedAccessEndsTheRequestWithoutSuccess) {
  Driver->FailAt = 1;  // the tail byte of a 10-byte read
  uint32_t cells[10] = {};
  BOOL success = TRUE;
  EXPECT_EQ(kE_UNEXPECTED, MemoryOf(*Driver)->MemoryRead(0, cells, 0x20000003, 10, &success));
  EXPECT_FALSE(success);
  EXPECT_EQ(Driver->Accesses.size(), 2u);  // nothing after the failure
  // The transaction is closed on the failing path too; otherwise the depth would stay at 1 and
  // later calls would not reach the host.
  EXPECT_EQ(Host.Begins(), 1u);
  EXPECT_EQ(Host.Ends(), 1u);
  EXPECT_EQ(Driver->TransactionDepth(), 0);
}

TEST_F(ARMBaseMemory, NoBufferIsAnErrorNotACrash) {
  BOOL success = TRUE;
  // A missing buffer matters when there are bytes to move: eight bytes fail before any access is
  // made, while a request for none succeeds.
  EXPECT_EQ(kE_UNEXPECTED, MemoryOf(*Driver)->MemoryRead(0, nullptr, 0x20000000, 8, &success));
  EXPECT_FALSE(success);
  EXPECT_EQ(S_OK, MemoryOf(*Driver)->MemoryRead(0, nullptr, 0x20000000, 0, &success));
  EXPECT_TRUE(Driver->Accesses.empty());
}

// ---- Transactions

TEST(ARMTransactions, OnlyTheOutermostPairReachesTheHostDevice) {
  // The driver counts nested begins and passes on the first begin and the last end. The second
  // begin here leaves the host at one, and the first end leaves it at zero.
  TDeviceHost host;
  auto driver = MakeDriver<TRecordingV7M>();
  host.Lend(*driver);
  driver->TransactionBegin();
  driver->TransactionBegin();
  EXPECT_EQ(host.Begins(), 1u);
  driver->TransactionEnd();
  EXPECT_EQ(host.Ends(), 0u);
  driver->TransactionEnd();
  EXPECT_EQ(host.Ends(), 1u);
  EXPECT_EQ(driver->TransactionDepth(), 0);
  // a register read inside an open transaction adds no host transaction
  driver->TransactionBegin();
  // Reading a register opens a transaction of its own, which here is nested inside the open one.
  // The host therefore sees a second begin from the outer call and no third.
  uint32_t value = 0;
  EXPECT_EQ(S_OK, driver->GetProcessorRegisterValue(0, value));
  driver->TransactionEnd();
  EXPECT_EQ(host.Begins(), 2u);
  EXPECT_EQ(host.Ends(), 2u);
}

// The depth must be back at zero after a failed begin and also after an end too many. If it
// drifted either way, the next begin would not count as the outermost one and the host would not
// be told, which the read at the end would show.
TEST(ARMTransactions, AnEndWhoseBeginFailedDoesNotLockTheHostTransactionOut) {
  auto driver = MakeDriver<TRecordingV7M>();
  uint32_t cells[4] = {};
  BOOL success = TRUE;
  // No host device: the driver's transaction cannot be opened and the end runs anyway.
  EXPECT_EQ(kE_UNEXPECTED, MemoryOf(*driver)->MemoryRead(0, cells, 0x20000000, 4, &success));
  EXPECT_FALSE(success);
  EXPECT_EQ(driver->TransactionDepth(), 0);
  driver->TransactionEnd();  // a stray end is ignored too
  EXPECT_EQ(driver->TransactionDepth(), 0);

  TDeviceHost host;
  host.Lend(*driver);
  EXPECT_EQ(S_OK, MemoryOf(*driver)->MemoryRead(0, cells, 0x20000000, 4, &success));
  EXPECT_TRUE(success);
  EXPECT_EQ(host.Begins(), 1u);
  EXPECT_EQ(host.Ends(), 1u);
}

// ---- Register and memory-space answers

TEST(ARMBaseAnswers, RegisterTableAndMemorySpaceThroughInvoke) {
  auto driver = MakeDriver<TRecording<TARMBase>>();
  IDispatch* d = AsDispatch(*driver);
  // Numbers run from 0 to 46. The calls go through Invoke by dispatch id, so the id table and the
  // argument conversion are tested along with the answers.
  EXPECT_EQ(Call(d, 503771).Int(), 47);  // GetProcessorRegisterCount
  EXPECT_EQ(Call(d, 503769, {I4(19)}).Text(), L"LC (pseudo)");
  EXPECT_EQ(Call(d, 503769, {I4(12)}).Text(), L"R12/IP");
  EXPECT_EQ(Call(d, 503770, {I4(12)}).Text(), L"R12");
  EXPECT_EQ(Call(d, 503770, {I4(46)}).Text(), L"SPSR_FIQ");
  // One past the end and one before the start: both give S_OK with an empty name, not an error.
  for (long bad : {47L, -1L}) {
    auto name = Call(d, 503769, {I4(bad)});
    EXPECT_EQ(name.Hr, S_OK);
    EXPECT_EQ(name.Text(), L"");
    EXPECT_EQ(Call(d, 503770, {I4(bad)}).Text(), L"");
  }
  // The width is 32 even for 99, a number that names no register; this answer does not check its
  // argument.
  EXPECT_EQ(Call(d, 503768, {I4(99)}).Int(), 32);  // GetProcessorRegisterWidth
  EXPECT_EQ(Call(d, 503772).Int(), 19);            // PC
  EXPECT_EQ(Call(d, 503773).Int(), 13);            // SP
  EXPECT_EQ(Call(d, 503774).Int(), 2);             // soft-breakpoint alignment

  // Each row asks the same question of space 0, the main memory, and of space 1, which does not
  // exist but still gets an answer. The last row shows that this is not always zero: 4 bytes per
  // unit against 1.
  struct SpaceRow {
    DISPID Id;
    long Space0, Space1;
  } const spaces[] = {
      {503775, 8, 0},  // width
      {503776, 0, 0},  // kind
      {503777, 1, 4},  // bytes per unit
  };
  for (const SpaceRow& r : spaces) {
    EXPECT_EQ(Call(d, r.Id, {I4(0)}).Int(), r.Space0) << r.Id;
    EXPECT_EQ(Call(d, r.Id, {I4(1)}).Int(), r.Space1) << r.Id;
  }
  EXPECT_EQ(Call(d, 503778, {I4(0)}).Text(), L"Main");
  EXPECT_EQ(Call(d, 503779, {I4(0)}).Text(), L"Main");
  EXPECT_EQ(Call(d, 503778, {I4(1)}).Text(), L"");
  EXPECT_EQ(Call(d, 503780).Int(), 1);
  EXPECT_EQ(Call(d, 503781).Int(), 0);
  // Read as 64 bits because 0xFFFFFFFF would come out as -1 in a signed 32-bit integer.
  EXPECT_EQ(Call(d, 508554, {I4(0)}).Int64(), 0xFFFFFFFFLL);
  EXPECT_EQ(Call(d, 508554, {I4(2)}).Int64(), 0);
  EXPECT_TRUE(Call(d, 503784).Bool());   // RunDiagnostic
  EXPECT_TRUE(Call(d, 503785).Bool());   // LittleEndian
  EXPECT_EQ(Call(d, 503787).Int(), 2);   // GetDeviceState
  EXPECT_FALSE(Call(d, 503800).Bool());  // ProcessorIsPaused
  EXPECT_TRUE(Call(d, 503802).Bool());   // ProcessorIsRunning: not paused
  EXPECT_FALSE(Call(d, 503803).Bool());  // reduced instruction set
}

TEST(ARMBaseAnswers, RegisterValuesInATransactionForValidIndicesOnly) {
  TDeviceHost host;
  auto driver = MakeDriver<TRecordingV7M>();
  host.Lend(*driver);
  driver->Core[3] = 0x12345678;
  IDispatch* d = AsDispatch(*driver);
  EXPECT_EQ(Call(d, 503767, {I4(3)}).Int(), 0x12345678);
  EXPECT_TRUE(Call(d, 503766, {I4(4), I4(0x55)}).Bool());
  EXPECT_EQ(driver->Core[4], 0x55u);
  // One transaction for the read and one for the write, each opened and closed by the call itself.
  EXPECT_EQ(host.Begins(), 2u);
  EXPECT_EQ(host.Ends(), 2u);
  // outside 0..46 nothing happens, not even a transaction
  EXPECT_EQ(Call(d, 503767, {I4(47)}).Int(), 0);
  EXPECT_FALSE(Call(d, 503766, {I4(-1), I4(1)}).Bool());
  // Still two, so the index is checked before the transaction is opened.
  EXPECT_EQ(host.Begins(), 2u);
}

TEST(ARMBaseAnswers, ServicesAddedToTheDriversOwn) {
  auto driver = MakeDriver<TRecording<TARMBase>>();
  // The all lower-case spelling shows that letter case is ignored, and the last two names show
  // that services of the underlying driver still answer.
  for (const wchar_t* name : {L"ARMEmbeddedICE", L"armtovikdriver", L"TovikDriver", L"DeviceInformation"}) {
    ByteBool supported = 0;
    Bstr text{std::wstring(name)};
    EXPECT_EQ(S_OK, driver->SupportsService(text.Get(), &supported));
    EXPECT_EQ(supported, 1) << name;
  }
  ByteBool supported = 1;
  // The beginning of a known name is not enough; the whole name must match. The flag starts at 1
  // here and at 0 above, so in both places the call has to set it.
  Bstr other{std::wstring(L"ARMEmbedded")};
  EXPECT_EQ(S_OK, driver->SupportsService(other.Get(), &supported));
  EXPECT_EQ(supported, 0);
}

// A forced action is recognised on its own or as the Action= part of a request divided by bars,
// whatever stands before it. It must match in full: Flash_ResetDevice ends in a forced name but
// keeps the core's own answer.
TEST(ARMBaseAnswers, SupportsForcesTheDebugActions) {
  auto driver = MakeDriver<TRecording<TARMBase>>();
  struct {
    const wchar_t* Request;
    bool Answer;
  } const rows[] = {
      {L"PauseProcessor", true},  // the core says no
      {L"Action=ResetDevice", true},
      {L"ToolchainName=GCC|Action=StartDebug", true},
      {L"Action=VerifyProgram", true},
      {L"ShowViewer", true},
      {L"Flash_ResetDevice", false},  // not forced: the core's answer stands
      {L"ToolchainName=GCC|Action=ShowConfiguration", false},
      {L"ToolchainName=GCC", false},
      {L"FPGA", false},
      {L"", true},
  };
  for (const auto& r : rows) {
    // Starts as the opposite of the expected answer, so a call that leaves it untouched fails.
    bool answer = !r.Answer;
    EXPECT_EQ(S_OK, driver->Supports(r.Request, answer));
    EXPECT_EQ(answer, r.Answer) << r.Request;
  }
}

// ---- Run control and downloads

TEST(ARMBaseRunControl, ResetProcessorResetsRegistersThenInitialisesMemoryWithCachesOff) {
  TDeviceHost host;
  auto driver = MakeDriver<TRecordingV7M>();
  host.Lend(*driver);
  driver->Core[15] = 0x08000100;
  uint32_t pc = 0;
  // Reading register 15 also stores its value as the saved PC, which gives the reset below
  // something to clear.
  ASSERT_EQ(S_OK, driver->ReadRegister(15, pc));
  EXPECT_EQ(driver->SavedPC(), 0x08000100u);
  driver->Accesses.clear();

  auto reset = Call(AsDispatch(*driver), 503786);  // ResetDevice
  EXPECT_EQ(reset.Hr, S_OK);
  EXPECT_TRUE(reset.Bool());
  EXPECT_EQ(driver->Events, (std::vector<std::string>{"PauseProcessor", "DisableMMUCaches(1,1,1)", "InitializeMemory"}));
  // The register reset writes zero to core registers 0 to 15 in ascending order and makes no other
  // recorded access.
  std::vector<Access> cleared;
  for (uint32_t n = 0; n <= 15; ++n) cleared.push_back({"wc", n, 0});
  EXPECT_EQ(driver->Accesses, cleared);
  EXPECT_EQ(driver->SavedPC(), 0u);

  // a failed register reset ends the reset before memory is touched
  driver->Events.clear();
  // The double notes an event before failing it, so the failed step is in the list and the missing
  // ones after it show where the reset stopped.
  driver->FailEvent = "PauseProcessor";
  EXPECT_EQ(kE_UNEXPECTED, driver->ResetProcessor());
  EXPECT_EQ(driver->Events, (std::vector<std::string>{"PauseProcessor"}));
}

TEST(ARMBaseRunControl, RunStepsStopsAtTheFirstFailure) {
  auto driver = MakeDriver<TRecording<TARMBase>>();
  EXPECT_EQ(S_OK, driver->RunSteps(3));
  EXPECT_EQ(driver->Events.size(), 3u);
  EXPECT_EQ(S_OK, driver->RunSteps(0));
  // Zero and negative counts step nothing and still succeed.
  EXPECT_EQ(S_OK, driver->RunSteps(-2));
  EXPECT_EQ(driver->Events.size(), 3u);
  driver->FailEvent = "SingleStepProcessor";
  // Five steps are asked for and the first fails, so just one more event is added to the three
  // from before.
  EXPECT_EQ(kE_UNEXPECTED, driver->RunSteps(5));
  EXPECT_EQ(driver->Events.size(), 4u);
}

TEST(ARMBaseRunControl, DownloadsSwitchTheMMUAndCachesOffAndOn) {
  // No host is lent here: both calls succeed without one. The cache events must come in this
  // order, off at the start of the download and on at its end, with the flag raised in between.
  auto driver = MakeDriver<TRecording<TARMBase>>();
  IDispatch* d = AsDispatch(*driver);
  EXPECT_TRUE(Call(d, 503782, {I4(0)}).Bool());
  EXPECT_TRUE(driver->Downloading());
  EXPECT_TRUE(Call(d, 503783, {I4(0)}).Bool());
  EXPECT_FALSE(driver->Downloading());
  EXPECT_EQ(driver->Events, (std::vector<std::string>{"DisableMMUCaches()", "EnableMMUCaches"}));
  // The failure of the cache step reaches the caller as the result of the call.
  driver->FailEvent = "DisableMMUCaches()";
  EXPECT_EQ(Call(d, 503782, {I4(0)}).Hr, kE_UNEXPECTED);
}

// Each level's run control and download end inside the channel they open:
// a step that fails there still closes it.
TEST(ARMBaseRunControl, AStepThatFailsInsideTheChannelClosesIt) {
  struct Case {
    const char* Name;
    // A function and not a ready driver, so that each case builds its own with the failure set in
    // its concrete type before it is handed on as the base class.
    std::function<std::unique_ptr<TTovikDriver>()> Make;  // the driver, its failure set
    std::function<HRESULT(TTovikDriver&)> Run;
  };
  const auto resetRegisters = [](TTovikDriver& d) { return d.ResetTovikRegisters(); };
  const auto finishDownload = [](TTovikDriver& d) {
    // Passed in as true and not checked afterwards; these cases look at the returned error and the
    // channel calls.
    bool done = true;
    return d.FinishDownload(0, done);
  };
  const Case cases[] = {
      {"base register reset, its pause failing",
       [] {
         auto d = MakeDriver<TRecording<TARMBase>>();
         d->FailEvent = "PauseProcessor";
         return std::unique_ptr<TTovikDriver>(std::move(d));
       },
       resetRegisters},
      {"ARMv4T register reset, the state change failing",
       [] {
         auto d = MakeDriver<TRecordingV4T>();
         d->FailEvent = "ChangeToARMState";
         return std::unique_ptr<TTovikDriver>(std::move(d));
       },
       resetRegisters},
      {"ARMv4T register reset, a register write failing",
       [] {
         auto d = MakeDriver<TRecordingV4T>();
         // Accesses count from zero, so the third one fails, with the reset already under way.
         d->FailAt = 2;
         return std::unique_ptr<TTovikDriver>(std::move(d));
       },
       resetRegisters},
      {"ARMv7-M register reset, a register write failing",
       [] {
         auto d = MakeDriver<TRecordingV7M>();
         d->FailAt = 3;
         return std::unique_ptr<TTovikDriver>(std::move(d));
       },
       resetRegisters},
      {"download's end, the caches failing",
       [] {
         auto d = MakeDriver<TRecording<TARMBase>>();
         d->FailEvent = "EnableMMUCaches";
         return std::unique_ptr<TTovikDriver>(std::move(d));
       },
       finishDownload},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // A new host for each case starts its call counts at zero. It is declared before the driver so
    // that it outlives it.
    TDeviceHost host(true);
    std::unique_ptr<TTovikDriver> driver = c.Make();
    host.Lend(*driver);
    EXPECT_EQ(kE_UNEXPECTED, c.Run(*driver));
    // Exactly one open and one close: a close left out on the failing path and a second one from
    // another level would both be caught.
    EXPECT_EQ(1u, host.Channel().CallCount(hostsim::disp::JTagChannel_Open));
    EXPECT_EQ(1u, host.Channel().CallCount(hostsim::disp::JTagChannel_Close));
  }
}

// ---- Diagnostic log

TEST(ARMDiagnosticLog, DroppedUnlessStartedAndSavedWhenTheDriverGoes) {
  wchar_t temp[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH + 1, temp);
  // The driver writes debug.log into the current directory, so the test moves to a folder of its
  // own. The process id in the name keeps parallel runs apart.
  const std::wstring folder = std::wstring(temp) + L"armlog_" + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(folder.c_str(), nullptr);
  wchar_t previous[MAX_PATH + 1] = {};
  GetCurrentDirectoryW(MAX_PATH + 1, previous);
  ASSERT_TRUE(SetCurrentDirectoryW(folder.c_str()));
  const std::wstring file = folder + L"\\debug.log";
  {
    auto driver = MakeDriver<TRecording<TARMBase>>();
    // Without StartDebugLogging there is no log object, so the line is dropped and no file appears
    // when the driver is destroyed.
    driver->LogDebug(L"dropped");
    EXPECT_EQ(driver->DebugLogging(), nullptr);
  }
  EXPECT_EQ(GetFileAttributesW(file.c_str()), INVALID_FILE_ATTRIBUTES);
  {
    // The inner block ends the driver's life before the file is opened below; the log is written
    // on destruction, not line by line.
    auto driver = MakeDriver<TRecording<TARMBase>>();
    driver->StartDebugLogging();
    driver->LogDebug(L"cpuid 412fc231");
    driver->LogError(L"JTAG-DP STICKY ERROR");
  }
  std::ifstream in(file.c_str(), std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  // The order matters here: Windows does not remove a folder that is the process's current
  // directory or one that still holds a file, so the directory is restored and the file deleted
  // first.
  SetCurrentDirectoryW(previous);
  DeleteFileW(file.c_str());
  RemoveDirectoryW(folder.c_str());
  EXPECT_EQ(text, "DEBUG :DEBUG :cpuid 412fc231\r\nDEBUG :ERROR :JTAG-DP STICKY ERROR\r\n");
}

}  // namespace

}  // namespace armlevels_test
