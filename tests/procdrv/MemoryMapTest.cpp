// The memory map's acceptance rules, its default sections and the links
// between sections, driven as the host drives them (by dispatch identifier).
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Convert.h"
#include "FakeHostObject.h"
#include "Tovik.Classes.h"
#include "ZUL.DispatchFix.h"
#include "support/FakeHost.h"
#include "support/HostCall.h"

namespace {

using namespace testsupport;
using tvk::ComRef;

constexpr DISPID kAddArchitectureSection = 503945, kAddLogicalSection = 503946, kAddDefaultSection = 503947;
constexpr DISPID kGetDefaultROM = 503938, kGetDefaultRAM = 503939, kGetDefaultFlash = 503940;
constexpr DISPID kGetArchitectureSectionCount = 503941, kGetLogicalSectionCount = 503942;
constexpr DISPID kGetLogicalSection = 503943;
constexpr DISPID kLogicalGetBusName = 503892, kLogicalGetIndex = 503891, kLogicalGetParentMap = 503900;
constexpr DISPID kLogicalSetParentMap = 503909;
constexpr DISPID kArchGetChildMapCount = 503936, kArchGetChildMap = 503937, kArchAddLogicalSection = 503935;

struct TArea {
  const wchar_t* BusType;
  uint32_t Start, Size;
};

class MemoryMap : public ::testing::Test {
protected:
  void SetUp() override {
    tvk::DispatchFixStartup();  // the module's start-up installs the dispatcher
    Map = ComRef<IDispatch>(static_cast<IDispatch*>(tvk::New<tvk::TDeviceMemoryInformation>()));
  }

  static ComRef<IDispatch> Arch(TArea a, const wchar_t* busName = L"", int32_t index = 0) {
    auto* s = tvk::New<tvk::TDeviceMemoryArchitectureSection>();
    ComRef<IDispatch> ref(static_cast<IDispatch*>(s));
    s->SetBusType(a.BusType);
    s->SetStartAddress(a.Start);
    s->SetSize(a.Size);
    s->SetBusName(busName);
    s->SetDeviceMemoryIndex(uint32_t(index));
    return ref;
  }
  static ComRef<IDispatch> Logical(TArea a, const wchar_t* physical = L"", bool isDefault = false) {
    auto* s = tvk::New<tvk::TDeviceMemoryLogicalSection>();
    ComRef<IDispatch> ref(static_cast<IDispatch*>(s));
    s->SetBusType(a.BusType);
    s->SetStartAddress(a.Start);
    s->SetSize(a.Size);
    s->SetPhysicalType(physical);
    s->SetIsDefault(isDefault);
    s->SetBusName(L"own name");
    return ref;
  }
  long Add(DISPID id, const ComRef<IDispatch>& section) {
    TCall c = Call(Map.Get(), id, {Obj(section.Get())});
    EXPECT_EQ(S_OK, c.Hr);
    return c.Int();
  }
  long Count(DISPID id) { return Call(Map.Get(), id).Int(); }
  // The message of the error AddLogicalSection raises for Section; empty when none.
  std::wstring AddLogicalSectionError(IDispatch* section) {
    int32_t index = 0;
    try {
      static_cast<tvk::TDeviceMemoryInformation*>(Map.Get())
          ->AddLogicalSection(tvk::IDeviceMemoryLogicalSection(section), index);
    } catch (const tvk::Exception& e) {
      return e.Message();
    }
    return {};
  }

  ComRef<IDispatch> Map;
};

TEST_F(MemoryMap, ArchitectureSectionsOfOneBusTypeMustNotShareAnAddress) {
  const struct {
    TArea First, Second;
    long Expected;  // of the second
  } cases[] = {
      {{L"AHB", 0, 0x100}, {L"AHB", 0x100, 0x100}, 0},          // adjacent
      {{L"AHB", 0, 0x101}, {L"AHB", 0x100, 0x100}, -1},         // share 0x100
      {{L"AHB", 0x100, 0x100}, {L"AHB", 0, 0x101}, -1},         // the same, other order
      {{L"AHB", 0x100, 0x100}, {L"AHB", 0x140, 0x10}, -1},      // inside
      {{L"AHB", 0x140, 0x10}, {L"AHB", 0x100, 0x100}, -1},      // around
      {{L"AHB", 0, 0x1000}, {L"APB", 0x10, 0x10}, 0},           // other bus type
      {{L"AHB", 0, 0x1000}, {L"ahb", 0x10, 0x10}, 0},           // bus types compare exactly
      {{L"AHB", 0xFFFFFF00u, 0x100}, {L"AHB", 0, 0x10}, 0},     // ends at 4 GiB: no wrap to 0
      {{L"APB", 0, 0x10}, {L"AHB", 0xFFFFFF00u, 0x101}, -1},    // runs past 4 GiB: refused
      {{L"AHB", 0x1000, 0x10}, {L"AHB", 0, 0}, -1},             // empty: refused
      {{L"AHB", 0, 0}, {L"AHB", 0x1000, 0x10}, 0},              // the empty first was refused, not "everything"
  };
  for (const auto& c : cases) {
    SetUp();
    Add(kAddArchitectureSection, Arch(c.First));
    EXPECT_EQ(c.Expected, Add(kAddArchitectureSection, Arch(c.Second)))
        << c.First.Start << "+" << c.First.Size << " then " << c.Second.Start << "+" << c.Second.Size;
  }
}

TEST_F(MemoryMap, ALogicalSectionNeedsAnArchitectureSectionOfItsBusTypeThatContainsIt) {
  const TArea parent{L"AHB", 0x1000, 0x1000};
  const struct {
    TArea Parent, Section;
    long Expected;
  } cases[] = {
      {parent, {L"AHB", 0x1000, 0x1000}, 0},               // the whole parent
      {parent, {L"AHB", 0x1F00, 0x100}, 0},                // ends exactly at the parent's end
      {parent, {L"AHB", 0x1F00, 0x101}, -1},               // one unit further
      {parent, {L"AHB", 0x0FFF, 0x10}, -1},                // starts below
      {parent, {L"ahb", 0x1100, 0x10}, -1},                // bus type differs in case
      {parent, {L"AHB", 0x1100, 0}, -1},                   // empty: refused
      {{L"AHB", 0xFFFFFF00u, 0x100}, {L"AHB", 0xFFFFFF80u, 0x80}, 0},  // up to 4 GiB
      {{L"AHB", 0xFFFFFF00u, 0x100}, {L"AHB", 0xFFFFFF80u, 0x40}, 0},  // inside a parent that ends at 4 GiB
      {{L"AHB", 0xFFFFFF00u, 0x100}, {L"AHB", 0xFFFFFF80u, 0x100}, -1}, // past 4 GiB
  };
  for (const auto& c : cases) {
    SetUp();
    ASSERT_EQ(0, Add(kAddArchitectureSection, Arch(c.Parent)));
    EXPECT_EQ(c.Expected, Add(kAddLogicalSection, Logical(c.Section))) << std::hex << c.Section.Start << "+"
                                                                       << c.Section.Size << " " << c.Section.BusType;
    EXPECT_EQ(c.Expected == 0 ? 1 : 0, Count(kGetLogicalSectionCount));
  }
}

TEST_F(MemoryMap, AnAttachedSectionTakesItsParentsNameAndIndexAndBecomesItsChild) {
  ComRef<IDispatch> other = Arch({L"APB", 0, 0x100}, L"Periph", 1);
  ComRef<IDispatch> parent = Arch({L"AHB", 0, 0x100}, L"Mem", 4);
  ComRef<IDispatch> section = Logical({L"AHB", 0x10, 0x10});
  Add(kAddArchitectureSection, other);
  Add(kAddArchitectureSection, parent);
  ASSERT_EQ(0, Add(kAddLogicalSection, section));

  EXPECT_EQ(L"Mem", Call(section.Get(), kLogicalGetBusName).Text());
  EXPECT_EQ(4, Call(section.Get(), kLogicalGetIndex).Int());
  EXPECT_TRUE(SameObject(parent.Get(), Call(section.Get(), kLogicalGetParentMap).Dispatch()));
  EXPECT_EQ(1, Call(parent.Get(), kArchGetChildMapCount).Int());
  EXPECT_TRUE(SameObject(section.Get(), Call(parent.Get(), kArchGetChildMap, {I4(0)}).Dispatch()));
  EXPECT_EQ(nullptr, Call(parent.Get(), kArchGetChildMap, {I4(1)}).Dispatch());
  EXPECT_EQ(0, Call(other.Get(), kArchGetChildMapCount).Int());
  EXPECT_TRUE(SameObject(section.Get(), Call(Map.Get(), kGetLogicalSection, {I4(0)}).Dispatch()));
  EXPECT_EQ(2, Count(kGetArchitectureSectionCount));
}

TEST_F(MemoryMap, ALogicalSectionBeforeItsArchitectureSectionIsDropped) {
  EXPECT_EQ(-1, Add(kAddLogicalSection, Logical({L"AHB", 0, 0x10})));
  Add(kAddArchitectureSection, Arch({L"AHB", 0, 0x100}));
  EXPECT_EQ(0, Count(kGetLogicalSectionCount));
}

TEST_F(MemoryMap, TheLastDefaultSectionOfEachKindWins) {
  Add(kAddArchitectureSection, Arch({L"AHB", 0, 0x10000}));
  ComRef<IDispatch> flash1 = Logical({L"AHB", 0, 0x100}, L"flash", true);
  ComRef<IDispatch> flash2 = Logical({L"AHB", 0x100, 0x100}, L"FLASH", true);
  ComRef<IDispatch> rom = Logical({L"AHB", 0x200, 0x100}, L"Rom", true);
  ComRef<IDispatch> notDefault = Logical({L"AHB", 0x300, 0x100}, L"ram", false);
  ComRef<IDispatch> otherKind = Logical({L"AHB", 0x400, 0x100}, L"nvram", true);
  for (auto* s : {&flash1, &flash2, &rom, &notDefault, &otherKind}) EXPECT_EQ(0, Add(kAddLogicalSection, *s));

  EXPECT_TRUE(SameObject(flash2.Get(), Call(Map.Get(), kGetDefaultFlash).Dispatch()));
  EXPECT_TRUE(SameObject(rom.Get(), Call(Map.Get(), kGetDefaultROM).Dispatch()));
  TCall ram = Call(Map.Get(), kGetDefaultRAM);
  EXPECT_EQ(VT_DISPATCH, ram.Type());
  EXPECT_EQ(nullptr, ram.Dispatch());

  // The host may name a default that is in no map; the answer is always 0.
  ComRef<IDispatch> loose = Logical({L"XYZ", 0, 1}, L"ram", true);
  EXPECT_EQ(0, Add(kAddDefaultSection, loose));
  EXPECT_TRUE(SameObject(loose.Get(), Call(Map.Get(), kGetDefaultRAM).Dispatch()));
  EXPECT_EQ(0, Add(kAddDefaultSection, Logical({L"XYZ", 0, 1}, L"flash", false)));
  EXPECT_TRUE(SameObject(flash2.Get(), Call(Map.Get(), kGetDefaultFlash).Dispatch()));
}

TEST_F(MemoryMap, AnArchitectureSectionAttachesAnyChildAndAnswersZero) {
  ComRef<IDispatch> arch = Arch({L"AHB", 0, 0x10});
  ComRef<IDispatch> distant = Logical({L"APB", 0x1000, 0x10});
  EXPECT_EQ(0, Call(arch.Get(), kArchAddLogicalSection, {Obj(distant.Get())}).Int());
  EXPECT_EQ(0, Call(arch.Get(), kArchAddLogicalSection, {Obj(distant.Get())}).Int());
  EXPECT_EQ(2, Call(arch.Get(), kArchGetChildMapCount).Int());
}

TEST_F(MemoryMap, DroppingAMapFreesItsSectionsAndEmptiesParentLinks) {
  ComRef<IDispatch> parent = Arch({L"AHB", 0, 0x100});
  auto* section = tvk::New<tvk::TDeviceMemoryLogicalSection>();
  ComRef<IDispatch> sectionRef(static_cast<IDispatch*>(section));
  section->SetBusType(L"AHB");
  section->SetSize(0x10);
  Add(kAddArchitectureSection, parent);
  ASSERT_EQ(0, Add(kAddLogicalSection, sectionRef));
  parent.Reset();
  Map.Reset();  // the map held the parent, the parent its child

  EXPECT_EQ(1, section->RefCount()) << "the dropped parent still holds its child";
  TCall c = Call(sectionRef.Get(), kLogicalGetParentMap);
  ASSERT_EQ(S_OK, c.Hr);
  EXPECT_EQ(VT_DISPATCH, c.Type());
  EXPECT_EQ(nullptr, c.Dispatch());
}

TEST_F(MemoryMap, AParentLinkMovesWithSetParentMapAndOwnsOnlyAForeignParent) {
  ComRef<IDispatch> first = Arch({L"AHB", 0, 0x100});
  ComRef<IDispatch> second = Arch({L"AHB", 0, 0x100});
  ComRef<IDispatch> section = Logical({L"AHB", 0, 0x10});
  auto* firstObj = static_cast<tvk::TDeviceMemoryArchitectureSection*>(first.Get());
  const LONG before = firstObj->RefCount();
  ASSERT_EQ(S_OK, Call(section.Get(), kLogicalSetParentMap, {Obj(first.Get())}).Hr);
  EXPECT_EQ(before, firstObj->RefCount()) << "a link to this module's section counts no reference";
  ASSERT_EQ(S_OK, Call(section.Get(), kLogicalSetParentMap, {Obj(second.Get())}).Hr);
  first.Reset();  // no longer linked: its going must not touch the section
  EXPECT_TRUE(SameObject(second.Get(), Call(section.Get(), kLogicalGetParentMap).Dispatch()));

  auto* foreign = new hostsim::FakeHostObject;
  const LONG held = foreign->RefCount();
  ASSERT_EQ(S_OK, Call(section.Get(), kLogicalSetParentMap, {Obj(foreign)}).Hr);
  EXPECT_EQ(held + 1, foreign->RefCount()) << "a foreign parent is held counted";
  second.Reset();
  EXPECT_TRUE(SameObject(static_cast<IDispatch*>(foreign), Call(section.Get(), kLogicalGetParentMap).Dispatch()));
  ASSERT_EQ(S_OK, Call(section.Get(), kLogicalSetParentMap, {Obj(nullptr)}).Hr);
  EXPECT_EQ(held, foreign->RefCount());
  EXPECT_EQ(nullptr, Call(section.Get(), kLogicalGetParentMap).Dispatch());
  foreign->Release();
}

// A section the host made is asked by dispatch identifier like the module's own.
TEST_F(MemoryMap, AHostMadeArchitectureSectionTakesPartInTheRules) {
  auto* host = new hostsim::FakeHostObject;
  host->ReturnString(503920, L"AHB");     // GetBusType
  host->ReturnInt(503921, 0x100);          // GetStartAddress
  host->ReturnInt(503922, 0x100);          // GetSize
  host->ReturnString(503918, L"HostBus");  // GetBusName
  host->ReturnInt(503917, 2);              // GetDeviceMemoryIndex
  host->ReturnInt(503935, 0);              // AddLogicalSection
  ComRef<IDispatch> hostRef = ComRef<IDispatch>::Adopt(host);

  EXPECT_EQ(0, Add(kAddArchitectureSection, hostRef));
  EXPECT_EQ(-1, Add(kAddArchitectureSection, Arch({L"AHB", 0x1FF, 1})));
  ComRef<IDispatch> section = Logical({L"AHB", 0x180, 0x80});
  ASSERT_EQ(0, Add(kAddLogicalSection, section));
  EXPECT_EQ(L"HostBus", Call(section.Get(), kLogicalGetBusName).Text());
  EXPECT_EQ(2, Call(section.Get(), kLogicalGetIndex).Int());
  EXPECT_EQ(1u, host->CallCount(503935));
}

// A section moved after it was accepted, by the host or through its own
// identifiers, is taken where it lies now by the next add.
TEST_F(MemoryMap, ASectionMovedAfterItWasAcceptedIsTakenWhereItLiesNow) {
  constexpr DISPID kArchSetStartAddress = 503930;
  for (bool hostMade : {false, true}) {
    SCOPED_TRACE(hostMade ? "host-made" : "the module's");
    SetUp();
    ComRef<IDispatch> moved;
    hostsim::FakeHostObject* host = nullptr;
    if (hostMade) {
      host = new hostsim::FakeHostObject;
      host->ReturnString(503920, L"AHB");
      host->ReturnInt(503921, 0x100);
      host->ReturnInt(503922, 0x100);
      host->ReturnString(503918, L"HostBus");
      host->ReturnInt(503917, 2);
      host->ReturnInt(503935, 0);
      moved = ComRef<IDispatch>::Adopt(host);
    } else {
      moved = Arch({L"AHB", 0x100, 0x100});
    }
    ASSERT_EQ(0, Add(kAddArchitectureSection, Arch({L"AHB", 0, 0x100})));
    ASSERT_EQ(0, Add(kAddArchitectureSection, moved));
    if (hostMade) host->ReturnInt(503921, 0x1000);
    else ASSERT_EQ(S_OK, Call(moved.Get(), kArchSetStartAddress, {I4(0x1000)}).Hr);

    EXPECT_EQ(0, Add(kAddArchitectureSection, Arch({L"AHB", 0x100, 0x100}))) << "where it was";
    EXPECT_EQ(-1, Add(kAddArchitectureSection, Arch({L"AHB", 0x1080, 0x10}))) << "where it is";
    ComRef<IDispatch> section = Logical({L"AHB", 0x1010, 0x10});
    ASSERT_EQ(0, Add(kAddLogicalSection, section));
    EXPECT_TRUE(SameObject(moved.Get(), Call(section.Get(), kLogicalGetParentMap).Dispatch()));

    // Moved on to run past 4 GiB, it holds no section past the end.
    constexpr long kNearTheEnd = long(int32_t(0xFFFFFF80u));
    if (hostMade) host->ReturnInt(503921, kNearTheEnd);
    else ASSERT_EQ(S_OK, Call(moved.Get(), kArchSetStartAddress, {I4(kNearTheEnd)}).Hr);
    EXPECT_EQ(0, Add(kAddLogicalSection, Logical({L"AHB", 0xFFFFFF80u, 0x80})));
    EXPECT_EQ(-1, Add(kAddLogicalSection, Logical({L"AHB", 0xFFFFFF80u, 0x81})));
  }
}

// A host that passes a section's start or size as a 64-bit value past 32
// bits is refused with the value kept: cut, it would be another section.
// Below 0 it is the host's signed form of the same 32 bits.
TEST_F(MemoryMap, ASectionValuePast32BitsFromTheHostIsRefused) {
  constexpr DISPID kArchSetStartAddress = 503930, kArchSetSize = 503931, kArchGetStartAddress = 503921,
                   kArchGetSize = 503922;
  const struct Row {
    const char* What;
    VARIANT Value;
    HRESULT Answer;
    std::uint32_t Kept;
  } rows[] = {
      {"nine hexadecimal digits", I8(0x120000000LL), E_UNEXPECTED, 0x100},
      {"2^32", I8(0x100000000LL), E_UNEXPECTED, 0x100},
      {"below -2^31", I8(-0x80000001LL), E_UNEXPECTED, 0x100},
      {"the top as a 64-bit value", I8(0xFFFFFFFFLL), S_OK, 0xFFFFFFFFu},
      {"the top as a signed 32-bit value", I4(-1), S_OK, 0xFFFFFFFFu},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.What);
    for (const auto& [set, get] :
         {std::pair{kArchSetStartAddress, kArchGetStartAddress}, std::pair{kArchSetSize, kArchGetSize}}) {
      ComRef<IDispatch> section = Arch({L"AHB", 0x100, 0x100});
      EXPECT_EQ(row.Answer, Call(section.Get(), set, {row.Value}).Hr);
      EXPECT_EQ(row.Kept, std::uint32_t(Call(section.Get(), get).Int()));
    }
  }
}

TEST_F(MemoryMap, AFailingHostSectionFailsTheCallWithUnexpected) {
  auto* host = new hostsim::FakeHostObject;  // answers no identifier
  ComRef<IDispatch> hostRef = ComRef<IDispatch>::Adopt(host);
  EXPECT_EQ(HRESULT(0x8000FFFFL), Call(Map.Get(), kAddArchitectureSection, {Obj(host)}).Hr);
  EXPECT_EQ(HRESULT(0x8000FFFFL), Call(Map.Get(), kAddLogicalSection, {Obj(nullptr)}).Hr);
  EXPECT_EQ(0, Count(kGetArchitectureSectionCount));
}

// A host section whose one read or write fails: the call fails and neither the
// map nor the parent holds the section, nor does it become a default.
TEST_F(MemoryMap, AHostSectionThatFailsOneCallIsNeitherListedNorAChild) {
  const struct {
    DISPID Failing;  // 0: none fails
    const char* What;
  } cases[] = {
      {0, "none"},
      {503893, "bus type"},
      {503896, "start"},
      {kLogicalGetParentMap, "parent"},
      {kLogicalGetBusName, "bus name"},
      {kLogicalGetIndex, "index"},
      {503909, "set parent"},
      {503907, "set bus name"},
      {503904, "set index"},
      {503899, "is default"},
      {503895, "physical type"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    SetUp();
    ComRef<IDispatch> parent = Arch({L"AHB", 0x1000, 0x1000});
    ASSERT_EQ(0, Add(kAddArchitectureSection, parent));
    Fake host = MakeFake();
    host->ReturnString(503893, L"AHB");
    host->ReturnInt(503896, 0x1000);
    host->ReturnInt(503897, 0x10);
    host->ReturnString(503895, L"ram");
    host->ReturnBool(503899, true);
    host->ReturnObject(kLogicalGetParentMap, nullptr);
    host->ReturnString(kLogicalGetBusName, L"");
    host->ReturnInt(kLogicalGetIndex, 0);
    for (DISPID id : {503904, 503907, 503909}) host->Accept(id);
    hostsim::Fault fault;
    fault.Result = E_FAIL;
    if (c.Failing) host->FailWith(c.Failing, fault);

    const TCall add = Call(Map.Get(), kAddLogicalSection, {Obj(AsDispatch(host))});
    const long expected = c.Failing ? 0 : 1;
    EXPECT_EQ(c.Failing ? HRESULT(0x8000FFFFL) : S_OK, add.Hr);
    EXPECT_EQ(expected, Count(kGetLogicalSectionCount));
    EXPECT_EQ(expected, Call(parent.Get(), kArchGetChildMapCount).Int());
    EXPECT_EQ(!c.Failing, Call(Map.Get(), kGetDefaultRAM).Dispatch() != nullptr);
  }
}

// A host logical section that keeps what it is given. Set, in its order,
// fails from its Nth call on (0: never), so a put-back may fail too.
struct THostSection {
  Fake Object = MakeFake();
  ComRef<IDispatch> Parent;
  std::wstring BusName = L"host bus";
  long Index = 7;

  THostSection() {
    Object->ReturnString(503893, L"AHB");
    Object->ReturnInt(503896, 0x1000);
    Object->ReturnInt(503897, 0x10);
    Object->ReturnString(503895, L"ram");
    Object->ReturnBool(503899, true);
    Object->On(kLogicalGetParentMap, [this](auto&, VARIANT* r) {
      hostsim::SetResultObject(r, Parent.Get());
      return S_OK;
    });
    Object->On(kLogicalGetBusName, [this](auto&, VARIANT* r) {
      hostsim::SetResultString(r, BusName);
      return S_OK;
    });
    Object->On(kLogicalGetIndex, [this](auto&, VARIANT* r) {
      hostsim::SetResultInt(r, Index);
      return S_OK;
    });
    Set(kLogicalSetParentMap, [this](const VARIANT* v) { Parent = ComRef<IDispatch>(v->vt == VT_DISPATCH ? v->pdispVal : nullptr); });
    Set(503907, [this](const VARIANT* v) { BusName = hostsim::ArgString(v); });
    Set(503904, [this](const VARIANT* v) { Index = v->lVal; });
  }
  void FailFrom(DISPID id, int nth) { FailingFrom[id] = nth; }

private:
  void Set(DISPID id, std::function<void(const VARIANT*)> keep) {
    Object->On(id, [this, id, keep](std::vector<VARIANT*>& a, VARIANT*) {
      const int call = ++Calls[id];
      if (FailingFrom[id] && call >= FailingFrom[id]) return E_FAIL;
      keep(a.at(0));
      return S_OK;
    });
  }
  std::map<DISPID, int> Calls, FailingFrom;
};

// A host architecture section on AHB 0x1000..0x1FFF, bus "parent bus", index 3.
Fake HostParent() {
  Fake parent = MakeFake();
  parent->ReturnString(503920, L"AHB");
  parent->ReturnInt(503921, 0x1000);
  parent->ReturnInt(503922, 0x1000);
  parent->ReturnString(503918, L"parent bus");
  parent->ReturnInt(503917, 3);
  parent->ReturnInt(kArchAddLogicalSection, 0);
  return parent;
}

// A setter that fails part-way leaves the host's section as it was: the
// setters before it are put back. A put-back that fails too is named in the
// error, the section holding what the call changed.
TEST_F(MemoryMap, AHostSectionWhoseSetterFailsIsPutBackAsItWas) {
  const struct {
    const char* What;
    std::vector<std::pair<DISPID, int>> Failing;  // a setter and the call it fails from
    bool ParentFails;                             // the parent's AddLogicalSection
    const wchar_t* Left;                          // what the error names as left changed
  } cases[] = {
      {"set parent", {{kLogicalSetParentMap, 1}}, false, nullptr},
      {"set bus name", {{503907, 1}}, false, nullptr},
      {"set index", {{503904, 1}}, false, nullptr},
      {"the parent's add", {}, true, nullptr},
      {"set index, and the parent's put-back", {{503904, 1}, {kLogicalSetParentMap, 2}}, false, L"parent"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    SetUp();
    Fake hostParent = HostParent();
    hostsim::Fault fault;
    fault.Result = E_FAIL;
    if (c.ParentFails) hostParent->FailWith(kArchAddLogicalSection, fault);
    ASSERT_EQ(0, Add(kAddArchitectureSection, ComRef<IDispatch>(AsDispatch(hostParent))));

    THostSection section;
    ComRef<IDispatch> earlier = Arch({L"APB", 0, 0x10});
    section.Parent = earlier;
    for (const auto& [id, from] : c.Failing) section.FailFrom(id, from);
    const std::wstring error = AddLogicalSectionError(AsDispatch(section.Object));
    EXPECT_FALSE(error.empty()) << "the call fails";
    EXPECT_EQ(0, Count(kGetLogicalSectionCount));
    EXPECT_EQ(0u, hostParent->CallCount(kArchAddLogicalSection) - (c.ParentFails ? 1 : 0)) << "no child";
    EXPECT_EQ(L"host bus", section.BusName);
    EXPECT_EQ(7, section.Index);
    if (c.Left) {
      EXPECT_TRUE(SameObject(AsDispatch(hostParent), section.Parent.Get()));
      EXPECT_NE(std::wstring::npos, error.find(c.Left)) << tvk::UTF8Encode(error);
    } else {
      EXPECT_TRUE(SameObject(earlier.Get(), section.Parent.Get()));
    }
  }
}

// A host section need serve none of the getters of what attaching sets: it
// is attached all the same. A value it could not tell is one no failure
// later can put back, and the error names it.
TEST_F(MemoryMap, AHostSectionWithoutTheGettersIsAttachedAndPutBackWhereItCanBe) {
  const struct {
    const char* What;
    std::vector<DISPID> Unserved;
    HRESULT UnservedAnswer;
    std::vector<std::pair<DISPID, int>> Failing;
    const wchar_t* Left;  // nullptr: attached
  } cases[] = {
      {"no getters", {kLogicalGetParentMap, kLogicalGetBusName, kLogicalGetIndex}, DISP_E_MEMBERNOTFOUND, {}, nullptr},
      {"getters not implemented", {kLogicalGetParentMap, kLogicalGetBusName, kLogicalGetIndex}, E_NOTIMPL, {}, nullptr},
      {"no bus name getter, set index fails", {kLogicalGetBusName}, DISP_E_MEMBERNOTFOUND, {{503904, 1}}, L"bus name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    SetUp();
    Fake hostParent = HostParent();
    ASSERT_EQ(0, Add(kAddArchitectureSection, ComRef<IDispatch>(AsDispatch(hostParent))));
    THostSection section;
    ComRef<IDispatch> earlier = Arch({L"APB", 0, 0x10});
    section.Parent = earlier;
    for (DISPID getter : c.Unserved) section.Object->Forget(getter);
    section.Object->SetUnknownResult(c.UnservedAnswer);
    for (const auto& [id, from] : c.Failing) section.FailFrom(id, from);
    if (!c.Left) {
      const TCall add = Call(Map.Get(), kAddLogicalSection, {Obj(AsDispatch(section.Object))});
      EXPECT_EQ(S_OK, add.Hr);
      EXPECT_EQ(0, add.Int());
      EXPECT_EQ(1, Count(kGetLogicalSectionCount));
      EXPECT_EQ(1u, hostParent->CallCount(kArchAddLogicalSection));
      EXPECT_TRUE(SameObject(AsDispatch(hostParent), section.Parent.Get()));
      EXPECT_EQ(L"parent bus", section.BusName);
      EXPECT_EQ(3, section.Index);
      continue;
    }
    const std::wstring error = AddLogicalSectionError(AsDispatch(section.Object));
    EXPECT_NE(std::wstring::npos, error.find(c.Left)) << tvk::UTF8Encode(error);
    EXPECT_EQ(0, Count(kGetLogicalSectionCount));
    EXPECT_TRUE(SameObject(earlier.Get(), section.Parent.Get())) << "what was read is put back";
    EXPECT_EQ(7, section.Index);
  }
}


// The module's sections and maps the ring tests make, each counted while it lives.
int gLiveObjects = 0;

template <class Object>
class TCounted : public Object {
public:
  TCounted() { ++gLiveObjects; }
  ~TCounted() override { --gLiveObjects; }
};

// Logical sections 0-2, architecture sections 3-5 and a map, made as the
// host is given them: a default flash section, and memory on "AHB".
struct TRingObjects {
  enum : int { L0, L1, L2, A0, A1, A2, M, Count };
  TRingObjects() {
    for (int i = L0; i <= L2; ++i) {
      auto* s = tvk::New<TCounted<tvk::TDeviceMemoryLogicalSection>>();
      Objects[i] = ComRef<IDispatch>(static_cast<IDispatch*>(s));
      s->SetBusType(L"AHB");
      s->SetSize(0x10);
      s->SetPhysicalType(L"flash");
      s->SetIsDefault(true);
    }
    for (int i = A0; i <= A2; ++i) {
      auto* s = tvk::New<TCounted<tvk::TDeviceMemoryArchitectureSection>>();
      Objects[i] = ComRef<IDispatch>(static_cast<IDispatch*>(s));
      s->SetBusType(L"AHB");
      s->SetSize(0x100);
    }
    Objects[M] = ComRef<IDispatch>(static_cast<IDispatch*>(tvk::New<TCounted<tvk::TDeviceMemoryInformation>>()));
  }
  ComRef<IDispatch> Objects[Count];
};

// One link the host asks for: Holder's operation Id given Target.
struct TLink {
  int Holder;
  DISPID Id;
  int Target;
};

// What a link's holder answers about the link: the parent, a child count or
// a default section (by pointer or number).
std::pair<IDispatch*, long> LinkState(IDispatch* holder, DISPID id) {
  const DISPID getter = id == kLogicalSetParentMap       ? kLogicalGetParentMap
                        : id == kArchAddLogicalSection   ? kArchGetChildMapCount
                        : id == kAddArchitectureSection ? kGetArchitectureSectionCount
                                                         : kGetDefaultFlash;
  const TCall c = Call(holder, getter);
  return {c.Dispatch(), c.Dispatch() ? 0 : c.Int()};
}

// Objects holding each other in a ring would keep each other for good: the
// link that would close one is refused and changes nothing, and once the host
// lets go every object is freed. Links that close no ring are all kept.
TEST_F(MemoryMap, ALinkThatWouldCloseARingIsRefusedAndEveryObjectIsFreed) {
  using O = TRingObjects;
  constexpr DISPID kParent = kLogicalSetParentMap, kChild = kArchAddLogicalSection;
  const struct {
    const char* What;
    std::vector<TLink> Links;
    bool LastClosesARing;
  } rows[] = {
      {"a logical section as its own parent", {{O::L0, kParent, O::L0}}, true},
      {"an architecture section as its own child", {{O::A0, kChild, O::A0}}, true},
      {"two logical sections, each the other's parent", {{O::L0, kParent, O::L1}, {O::L1, kParent, O::L0}}, true},
      {"two architecture sections, each the other's child", {{O::A0, kChild, O::A1}, {O::A1, kChild, O::A0}}, true},
      {"three logical sections in a ring",
       {{O::L0, kParent, O::L1}, {O::L1, kParent, O::L2}, {O::L2, kParent, O::L0}},
       true},
      {"three architecture sections in a ring",
       {{O::A0, kChild, O::A1}, {O::A1, kChild, O::A2}, {O::A2, kChild, O::A0}},
       true},
      {"a map, its section and that one's child, which names the map its parent",
       {{O::M, kAddArchitectureSection, O::A0}, {O::A0, kChild, O::L0}, {O::L0, kParent, O::M}},
       true},
      {"a map given as the child of its own section", {{O::M, kAddArchitectureSection, O::A0}, {O::A0, kChild, O::M}},
       true},
      {"a section that names the map its parent, made the map's default",
       {{O::L0, kParent, O::M}, {O::M, kAddDefaultSection, O::L0}},
       true},
      {"a section holding the map, added to it", {{O::A0, kChild, O::M}, {O::M, kAddArchitectureSection, O::A0}},
       true},
      {"one child under two sections, one under the other",
       {{O::A0, kChild, O::A1}, {O::A0, kChild, O::L0}, {O::A1, kChild, O::L0}},
       false},
      {"a chain of logical sections", {{O::L0, kParent, O::L1}, {O::L1, kParent, O::L2}}, false},
      {"a section and its child, each naming the other",
       {{O::M, kAddArchitectureSection, O::A0}, {O::A0, kChild, O::L0}, {O::L0, kParent, O::A0}},
       false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.What);
    {
      TRingObjects o;
      for (std::size_t i = 0; i < row.Links.size(); ++i) {
        const TLink& link = row.Links[i];
        IDispatch* holder = o.Objects[link.Holder].Get();
        const bool refused = row.LastClosesARing && i + 1 == row.Links.size();
        const auto before = LinkState(holder, link.Id);
        EXPECT_EQ(refused ? E_UNEXPECTED : S_OK, Call(holder, link.Id, {Obj(o.Objects[link.Target].Get())}).Hr)
            << "link " << i;
        if (refused) {
          EXPECT_EQ(before, LinkState(holder, link.Id)) << "the refused link changed its holder";
        }
      }
    }
    EXPECT_EQ(0, gLiveObjects) << "objects still held after the host let go";
    gLiveObjects = 0;
  }
}

// A chain of a great many sections, each the parent of the next: closing it
// into a ring is refused, and letting it go frees every one, neither walking
// nor freeing a level at a time on the stack.
TEST_F(MemoryMap, ALongChainIsRefusedAsARingAndFreedWhole) {
  constexpr int kLength = 200000;
  {
    std::vector<ComRef<IDispatch>> chain;
    for (int i = 0; i < kLength; ++i) {
      auto* s = tvk::New<TCounted<tvk::TDeviceMemoryLogicalSection>>();
      chain.emplace_back(static_cast<IDispatch*>(s));
      if (i > 0) {
        ASSERT_EQ(S_OK, Call(chain[i - 1].Get(), kLogicalSetParentMap, {Obj(s)}).Hr) << i;
      }
    }
    EXPECT_EQ(E_UNEXPECTED, Call(chain.back().Get(), kLogicalSetParentMap, {Obj(chain.front().Get())}).Hr);
    ComRef<IDispatch> first = chain.front();
    chain.clear();  // the first holds the rest
    EXPECT_EQ(kLength, gLiveObjects);
  }
  EXPECT_EQ(0, gLiveObjects);
  gLiveObjects = 0;
}

}  // namespace
