// The host's J-Link driver loads another library while the driver holds
// probe breakpoints: the handles the first library gave out name nothing in
// the second one, where the same numbers are its own breakpoints. Clearing
// a breakpoint of the first library must not clear one of the second.
#include "JlinkFixture.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <vector>

namespace jlink_test {
using hostsim::CallModule;
namespace served = hostsim::served;

namespace {

// A second copy of the stand-in library, loaded apart from the first: a
// library of its own, with breakpoint handles of its own.
class SecondLibraryFile {
public:
  explicit SecondLibraryFile(const wchar_t* name = L"JLINKARM-second.dll") {
    wchar_t full[MAX_PATH] = {};
    GetFullPathNameW(name, MAX_PATH, full, nullptr);
    Path = full;
    Copied = CopyFileW(StandInPath().c_str(), Path.c_str(), FALSE) != FALSE;
  }
  ~SecondLibraryFile() { DeleteFileW(Path.c_str()); }
  SecondLibraryFile(const SecondLibraryFile&) = delete;
  SecondLibraryFile& operator=(const SecondLibraryFile&) = delete;
  std::wstring Path;
  bool Copied = false;
};

class LibrarySwitch : public LoadedDriverTest {
public:
  void SetUp() override {
    ASSERT_TRUE(FModule->Ready());
    PowerOnAtABranchToItself();
  }
  // The chip's flash patch comparators that match the instruction at At.
  int Matching(std::uint32_t at) const {
    const std::uint32_t value = (at & 0x1FFFFFFC) | ((at & 2) ? 0x80000000u : 0x40000000u) | cm3::FP_COMP_ENABLE;
    int matching = 0;
    for (unsigned n = 0; n < cm3::FP_NUM_CODE; ++n) matching += Chip.FpComparator(n) == value;
    return matching;
  }
  bool Stops(std::uint32_t at) const { return Matching(at) > 0; }
};

// One kind of probe breakpoint the host holds at an address: set, then cleared.
struct SwitchedHolder {
  const char* Name;
  std::function<bool(LibrarySwitch&, std::uint32_t at)> Set;
  std::function<bool(LibrarySwitch&, std::uint32_t at)> Clear;
  std::function<void(LibrarySwitch&)> Release;
};

// The two kinds of probe breakpoint the host holds: the driver's own soft
// breakpoint, and a hardware unit the debug manager lends.
std::vector<SwitchedHolder> Holders(std::uint32_t& softHandle, IDispatch*& unit) {
  constexpr DISPID kAddSoftBreakpoint = 508552, kRemoveSoftBreakpoint = 508553;
  return {
      {"a soft breakpoint",
       [&](LibrarySwitch& t, std::uint32_t at) {
         const hostsim::ModuleAnswer added = CallModule(t.Driver, kAddSoftBreakpoint, {ArgInt(0), ArgInt64(at)});
         softHandle = added.Unsigned().value_or(0);
         return added.Result == S_OK && softHandle != 0;
       },
       [&](LibrarySwitch& t, std::uint32_t at) {
         return CallModule(t.Driver, kRemoveSoftBreakpoint, {ArgInt(0), ArgInt64(at), ArgInt(long(softHandle))})
                    .Bool()
                    .value_or(false);
       },
       [](LibrarySwitch&) {}},
      {"a hardware breakpoint",
       [&](LibrarySwitch& t, std::uint32_t at) {
         if (!unit) {
           unit = CallModule(t.Driver, served::DebugManager_GetNewHardBreakpoint).Object();
           if (!unit) return false;
           unit->AddRef();
         }
         EXPECT_EQ(S_OK, CallModule(unit, served::Breakpoint_SetAddress, {ArgInt64(at)}).Result);
         return CallModule(unit, served::Breakpoint_Enable).Bool().value_or(false);
       },
       [&](LibrarySwitch&, std::uint32_t) {
         return unit && CallModule(unit, served::Breakpoint_Disable).Bool().value_or(false);
       },
       [&](LibrarySwitch& t) {
         if (!unit) return;
         CallModule(t.Driver, served::DebugManager_ReleaseBreakpoint, {ArgObject(unit)});
         unit->Release();
         unit = nullptr;
       }},
  };
}

TEST_F(LibrarySwitch, ABreakpointOfTheLibraryLetGoIsNotClearedInTheOneThatFollows) {
  constexpr DISPID kAddSoftBreakpoint = 508552, kRemoveSoftBreakpoint = 508553;
  SecondLibraryFile file;
  ASSERT_TRUE(file.Copied);
  std::uint32_t softHandle = 0;
  IDispatch* unit = nullptr;
  const std::vector<SwitchedHolder> holders = Holders(softHandle, unit);
  constexpr std::uint32_t a = kFlash + 0x100, b = kFlash + 0x200;
  for (const SwitchedHolder& holder : holders) {
    SCOPED_TRACE(holder.Name);
    Attach(true);
    // The first status query sets the core up and lends the probe's units.
    ASSERT_EQ(S_OK, CallModule(Driver, served::Driver_ProcessorIsPaused).Result);
    ASSERT_TRUE(holder.Set(*this, a));
    ASSERT_TRUE(Stops(a));
    {
      auto second = std::make_shared<SimJlinkLibrary>(file.Path);
      ASSERT_TRUE(second->Loaded());
      second->Connect(&Chip);
      second->OpenProbe();
      HostDriver->SetLibrary(second);
      // The second library sets the user's next breakpoint.
      const hostsim::ModuleAnswer atB = CallModule(Driver, kAddSoftBreakpoint, {ArgInt(0), ArgInt64(b)});
      ASSERT_EQ(S_OK, atB.Result);
      ASSERT_TRUE(Stops(b));
      second->TakeLog();
      // The breakpoint at a went with the first library: whatever the answer,
      // the second library is asked to clear nothing, and b still stops the core.
      holder.Clear(*this, a);
      EXPECT_EQ(0, second->Calls("JLINKARM_ClrBPEx"));
      EXPECT_TRUE(Stops(b));
      EXPECT_EQ(true, CallModule(Driver, kRemoveSoftBreakpoint,
                                 {ArgInt(0), ArgInt64(b), ArgInt(long(atB.Unsigned().value_or(0)))})
                          .Bool());
      EXPECT_FALSE(Stops(b));
      // Set again, the breakpoint at a is the second library's, and clears.
      // (A comparator the first library may have left set is that library's.)
      const int before = Matching(a);
      EXPECT_TRUE(holder.Set(*this, a));
      EXPECT_EQ(before + 1, Matching(a));
      EXPECT_TRUE(holder.Clear(*this, a));
      EXPECT_EQ(before, Matching(a));
      holder.Release(*this);
      HostDriver->SetLibrary(Library);
    }
    Detach();
  }
}

// The host's J-Link driver goes to another library and comes back to the
// first one, which it never let go: the breakpoints that library still holds
// are the user's, and clear when the user removes them. One the user set
// again in the other library meanwhile no longer stops the core once the
// first library is back.
TEST_F(LibrarySwitch, TheFirstLibrarysBreakpointsClearWhenTheHostComesBackToIt) {
  SecondLibraryFile file;
  ASSERT_TRUE(file.Copied);
  std::uint32_t softHandle = 0;
  IDispatch* unit = nullptr;
  const std::vector<SwitchedHolder> holders = Holders(softHandle, unit);
  std::uint32_t a = kFlash + 0x100;
  for (const SwitchedHolder& holder : holders) {
    for (const bool setAgainInSecond : {false, true}) {
      SCOPED_TRACE(std::string(holder.Name) + (setAgainInSecond ? ", set again in the second library" : ""));
      a += 0x40;
      ASSERT_EQ(0, Matching(a));
      Attach(true);
      ASSERT_EQ(S_OK, CallModule(Driver, served::Driver_ProcessorIsPaused).Result);
      ASSERT_TRUE(holder.Set(*this, a));
      ASSERT_EQ(1, Matching(a));
      {
        auto second = std::make_shared<SimJlinkLibrary>(file.Path);
        ASSERT_TRUE(second->Loaded());
        second->Connect(&Chip);
        second->OpenProbe();
        HostDriver->SetLibrary(second);
        ASSERT_EQ(S_OK, CallModule(Driver, served::Driver_ProcessorIsPaused).Result);
        if (setAgainInSecond) {
          EXPECT_TRUE(holder.Set(*this, a));
          EXPECT_TRUE(holder.Clear(*this, a));
        }
        // Back to the first library, which still holds the breakpoint at a.
        HostDriver->SetLibrary(Library);
        ASSERT_EQ(S_OK, CallModule(Driver, served::Driver_ProcessorIsPaused).Result);
        const bool cleared = holder.Clear(*this, a);
        if (!setAgainInSecond) {
          EXPECT_TRUE(cleared);
        }
        EXPECT_EQ(0, Matching(a));
        // Nothing of the first library was passed to the second.
        EXPECT_EQ(setAgainInSecond ? 1 : 0, second->Calls("JLINKARM_ClrBPEx"));
      }
      // The second library holds none of the user's breakpoints: the host's
      // letting it go unloads it.
      EXPECT_EQ(nullptr, GetModuleHandleW(file.Path.c_str()));
      // Set and cleared again, one comparator comes and goes.
      EXPECT_TRUE(holder.Set(*this, a));
      EXPECT_EQ(1, Matching(a));
      EXPECT_TRUE(holder.Clear(*this, a));
      EXPECT_EQ(0, Matching(a));
      holder.Release(*this);
      Detach();
    }
  }
}

// The host's J-Link driver lets a library go while the user holds a
// breakpoint it set, and loads it again later: the library was kept loaded
// for that breakpoint, so it is the very same one, and the remove clears it.
TEST_F(LibrarySwitch, ALibraryLetGoAndLoadedAgainStillClearsTheBreakpointItSet) {
  constexpr DISPID kAddSoftBreakpoint = 508552, kRemoveSoftBreakpoint = 508553;
  SecondLibraryFile file;
  ASSERT_TRUE(file.Copied);
  constexpr std::uint32_t a = kFlash + 0x300;
  Attach(true);
  ASSERT_EQ(S_OK, CallModule(Driver, served::Driver_ProcessorIsPaused).Result);
  const auto use = [&](std::shared_ptr<SimJlinkLibrary> library) {
    library->OpenProbe();
    HostDriver->SetLibrary(std::move(library));
    ASSERT_EQ(S_OK, CallModule(Driver, served::Driver_ProcessorIsPaused).Result);
  };
  auto second = std::make_shared<SimJlinkLibrary>(file.Path);
  ASSERT_TRUE(second->Loaded());
  const HMODULE secondHandle = second->Handle();
  // The probe is wired to the chip once: a library loaded afresh would know
  // neither the chip nor the breakpoints.
  second->Connect(&Chip);
  use(second);
  const hostsim::ModuleAnswer added = CallModule(Driver, kAddSoftBreakpoint, {ArgInt(0), ArgInt64(a)});
  ASSERT_EQ(S_OK, added.Result);
  ASSERT_EQ(1, Matching(a));
  // Back to the first library; the host lets the second one go.
  use(Library);
  second.reset();
  // Loaded again, it is the library that set the breakpoint.
  second = std::make_shared<SimJlinkLibrary>(file.Path);
  EXPECT_EQ(secondHandle, second->Handle());
  use(second);
  EXPECT_EQ(true, CallModule(Driver, kRemoveSoftBreakpoint,
                             {ArgInt(0), ArgInt64(a), ArgInt(long(added.Unsigned().value_or(0)))})
                      .Bool());
  EXPECT_EQ(0, Matching(a));
  use(Library);
  second.reset();
  EXPECT_EQ(nullptr, GetModuleHandleW(file.Path.c_str()));
  Detach();
}

// The host's J-Link port stops offering a J-Link driver, and the host may
// let the driver's library go. The driver then works as a fresh one does,
// over the port's own channel, and never calls into that library again;
// once the port offers a driver again, the probe is used again.
TEST_F(LibrarySwitch, APortThatNoLongerOffersADriverIsReachedOverItsChannel) {
  constexpr DISPID kAddSoftBreakpoint = 508552, kRemoveSoftBreakpoint = 508553;
  constexpr std::uint32_t kWord = 0x11223344, a = kFlash + 0x500;
  // A copy of its own: no other test's breakpoint keeps it loaded.
  SecondLibraryFile file(L"JLINKARM-gone.dll");
  ASSERT_TRUE(file.Copied);
  for (const bool hostFreesLibrary : {false, true}) {
    SCOPED_TRACE(hostFreesLibrary ? "the host frees the library" : "the host keeps the library");
    Chip.LoadWords(kSram, {kWord});
    Library = std::make_shared<SimJlinkLibrary>(file.Path);
    HostDriver = AttachJlinkProbe(*Board, Library);
    Attach(true);
    ASSERT_EQ(S_OK, CallModule(Driver, served::Driver_ProcessorIsPaused).Result);
    std::uint32_t cells[4] = {};
    ASSERT_TRUE(hostsim::ReadMemory(Memory, cells, kSram, 4));
    ASSERT_GT(Library->TotalCalls(), 0);
    // The port answers no driver; the host may then free the library.
    Board->Port().Serve(hostsim::disp::JlinkPort_GetJlinkDriver, "", [](std::vector<VARIANT*>&, VARIANT* result) {
      hostsim::SetResultObject(result, nullptr);
      return S_OK;
    });
    HostDriver->SetLibrary(nullptr);
    if (hostFreesLibrary) {
      Library.reset();
      HostDriver = SimRef<SimJlinkDriver>();
      ASSERT_EQ(nullptr, GetModuleHandleW(file.Path.c_str()));
    }
    if (Library) Library->ResetCounts();
    const std::uint64_t scans = Scans();
    std::fill(std::begin(cells), std::end(cells), 0u);
    EXPECT_TRUE(hostsim::ReadMemory(Memory, cells, kSram, 4));
    EXPECT_EQ((std::vector<std::uint32_t>{0x44, 0x33, 0x22, 0x11}), std::vector<std::uint32_t>(cells, cells + 4));
    const hostsim::ModuleAnswer paused = CallModule(Driver, served::Driver_ProcessorIsPaused);
    EXPECT_EQ(S_OK, paused.Result);
    EXPECT_EQ(Chip.Halted(), paused.Bool());
    // A breakpoint answered as set stops the core, and goes with its remove.
    const hostsim::ModuleAnswer added = CallModule(Driver, kAddSoftBreakpoint, {ArgInt(0), ArgInt64(a)});
    EXPECT_EQ(added.Result == S_OK ? 1 : 0, Matching(a));
    CallModule(Driver, kRemoveSoftBreakpoint, {ArgInt(0), ArgInt64(a), ArgInt(long(added.Unsigned().value_or(0)))});
    EXPECT_EQ(0, Matching(a));
    // Over the port's channel, as a fresh driver goes; the library is not called.
    EXPECT_GT(Scans(), scans);
    if (Library) {
      EXPECT_EQ(0, Library->TotalCalls());
    }
    // The port offers a driver again: its library is used again.
    if (!Library) Library = std::make_shared<SimJlinkLibrary>(file.Path);
    HostDriver = AttachJlinkProbe(*Board, Library);
    std::fill(std::begin(cells), std::end(cells), 0u);
    EXPECT_TRUE(hostsim::ReadMemory(Memory, cells, kSram, 4));
    EXPECT_EQ(0x44u, cells[0]);
    EXPECT_GT(Library->TotalCalls(), 0);
    Detach();
  }
  // The copy goes before its file.
  Library = std::make_shared<SimJlinkLibrary>(StandInPath());
  HostDriver = AttachJlinkProbe(*Board, Library);
}

}  // namespace

}  // namespace jlink_test
