// The parallel flash family finds its flash among the embedded design's
// memories: the first named "pflash" gives its base address and size.
#include "FakeHostObject.h"
#include "Tovik.Classes.FlashDevices.h"
#include "ZUL.DispatchFix.h"
#include "support/FakeHost.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace tvk;
using namespace testsupport;

using TSetObject = void(__stdcall*)(IDispatch*);

// The workspace that the stand-in workspace manager hands out.
TSetObject WorkspaceHook() {
  // LoadLibraryW gets an absolute path, so the DLL that loads does not depend on the search order.
  // The module is never freed here, which keeps the returned function pointer valid.
  wchar_t folder[MAX_PATH + 1] = {};
  GetFullPathNameW(HOSTSIM_SYSTEM_DIR, MAX_PATH + 1, folder, nullptr);
  HMODULE module = LoadLibraryW((std::wstring(folder) + L"\\HostWorkspace.dll").c_str());
  return module ? reinterpret_cast<TSetObject>(reinterpret_cast<void*>(GetProcAddress(module, "HostSim_SetWorkspace")))
                : nullptr;
}

struct Memory {
  const wchar_t* Name;
  long long Base, Size;
};

// SetUp chains the fakes: the workspace hands out Memories, which hands out MemoryObjects by
// index. The handlers capture this and read the members when called, so a test may fill or replace
// the list after SetUp.
class ParallelFlashData : public ::testing::Test {
protected:
  void SetUp() override {
    DispatchFixStartup();
    SetWorkspace = WorkspaceHook();
    ASSERT_NE(nullptr, SetWorkspace);
    Workspace->Serve(508622, "i", [this](std::vector<VARIANT*>& args, VARIANT* r) {  // GetMemories(kind)
      KindAsked = args[0]->lVal;
      hostsim::SetResultObject(r, AsDispatch(Memories));
      return S_OK;
    });
    // Loaded turns true only when this very Project arrives with a true flag; another project or a
    // false flag leaves it false.
    Memories->Serve(508617, "ob", [this](std::vector<VARIANT*>& args, VARIANT*) {  // LoadFromProject
      Loaded = args[0]->pdispVal == AsDispatch(Project) && args[1]->boolVal != VARIANT_FALSE;
      return S_OK;
    });
    Memories->Serve(508614, "i", [this](std::vector<VARIANT*>& args, VARIANT* r) {
      hostsim::SetResultObject(r, AsDispatch(MemoryObjects.at(std::size_t(args[0]->lVal))));
      return S_OK;
    });
    SetWorkspace(AsDispatch(Workspace));
  }
  // TearDown also runs after the assertion in SetUp has failed, hence the null check. The
  // workspace is withdrawn while the fixture's fakes still exist.
  void TearDown() override {
    if (SetWorkspace) SetWorkspace(nullptr);
  }
  // Each call makes new fakes, so a fault set on an earlier memory is gone afterwards. The count
  // at 508615 is served again to match the new list.
  void SetMemories(std::initializer_list<Memory> memories) {
    MemoryObjects.clear();
    for (const Memory& m : memories) {
      Fake memory = MakeFake();
      memory->ReturnString(508602, m.Name);
      memory->ReturnInt64(508609, m.Base);
      memory->ReturnInt64(508610, m.Size);
      MemoryObjects.push_back(memory);
    }
    Memories->ReturnInt(508615, long(MemoryObjects.size()));
  }

  TSetObject SetWorkspace = nullptr;
  Fake Workspace = MakeFake(), Memories = MakeFake(), Project = MakeFake();
  std::vector<Fake> MemoryObjects;
  long KindAsked = -1;
  bool Loaded = false;
  ComRef<TRemoteExecuteBaseDriverParallelFlash> Parallel{
      New<TRemoteExecuteBaseDriverParallelFlash>(ITovikDriver(), true)};
};

TEST_F(ParallelFlashData, TheFirstMemoryNamedPflashGivesBaseAndSize) {
  // "PFlash" at index 1 wins over "pflash" at index 2, so case is ignored and list order decides.
  // Its base cut to 32 bits would be 0.
  SetMemories({{L"sram", 0x1000, 0x100}, {L"PFlash", 0x100000000LL, 0x800000}, {L"pflash", 0x2000, 0x10}});
  EXPECT_TRUE(Parallel->GetFlashData(IProject(AsDispatch(Project))));
  EXPECT_EQ(2, KindAsked);
  EXPECT_TRUE(Loaded) << "filled from the project";
  EXPECT_EQ(0x100000000LL, Parallel->BaseAddress()) << "64-bit";
  EXPECT_EQ(0x800000, Parallel->Size());
}

TEST_F(ParallelFlashData, WithoutSuchAMemoryNothingChanges) {
  EXPECT_EQ(-1, Parallel->BaseAddress());
  EXPECT_EQ(-1, Parallel->Size());
  // "pflash2" shows that the whole name must match, not just its beginning.
  SetMemories({{L"sram", 0x1000, 0x100}, {L"pflash2", 0x2000, 0x10}});
  EXPECT_FALSE(Parallel->GetFlashData(IProject(AsDispatch(Project))));
  EXPECT_FALSE(Parallel->GetFlashData(IProject()));
  EXPECT_EQ(-1, Parallel->BaseAddress());
  EXPECT_EQ(-1, Parallel->Size());
}

// The host failing the memory's base or its size once: the look-up fails and
// the writer keeps the flash it knew, both halves; healed, the next finds it.
TEST_F(ParallelFlashData, ABaseOrSizeTheHostFailsLeavesTheFlashItKnew) {
  SetMemories({{L"pflash", 0x2000, 0x10}});
  ASSERT_TRUE(Parallel->GetFlashData(IProject(AsDispatch(Project))));
  // 508609 serves the base and 508610 the size. In the second pass the base reads well before or
  // after the size fails: storing it at once would leave 0x40000000 beside the old 0x10.
  for (const DISPID failing : {508609, 508610}) {
    SCOPED_TRACE(failing);
    SetMemories({{L"pflash", 0x40000000, 0x800000}});
    MemoryObjects[0]->FailWith(failing, hostsim::Fault{});
    EXPECT_ANY_THROW(Parallel->GetFlashData(IProject(AsDispatch(Project))));
    EXPECT_EQ(0x2000, Parallel->BaseAddress());
    EXPECT_EQ(0x10, Parallel->Size());
    MemoryObjects[0]->Heal(failing);
    EXPECT_TRUE(Parallel->GetFlashData(IProject(AsDispatch(Project))));
    EXPECT_EQ(0x40000000, Parallel->BaseAddress());
    EXPECT_EQ(0x800000, Parallel->Size());
    // Puts the old flash back, so the next pass again starts from values that differ from the ones
    // being looked up.
    SetMemories({{L"pflash", 0x2000, 0x10}});
    ASSERT_TRUE(Parallel->GetFlashData(IProject(AsDispatch(Project))));
  }
}

// The CFI writer is a parallel flash too: before a query the design's memory
// gives it a base and size to query at.
TEST_F(ParallelFlashData, AnUnqueriedCFIWriterTakesTheDesignsFlashToo) {
  SetMemories({{L"pflash", 0x10000000, 0x400000}});
  // A separate writer that never runs a query, so both values below can only come from the memory
  // list.
  ComRef<TRemoteExecuteBaseDriverCFIFlash> cfi{New<TRemoteExecuteBaseDriverCFIFlash>(ITovikDriver(), true)};
  EXPECT_TRUE(cfi->GetFlashData(IProject(AsDispatch(Project))));
  EXPECT_EQ(0x10000000, cfi->BaseAddress());
  EXPECT_EQ(0x400000, cfi->Size());
}

}  // namespace
