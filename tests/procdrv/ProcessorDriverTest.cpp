// The processor level of a driver: its writer list served under the driver's
// own identifiers, the flash memory utility dialog through the driver-UI
// seam, the fall-through of unanswered identifiers to its three services, its
// service names and the reload of its memory map.
#include "Embedded.h"
#include "FakeHostObject.h"

#include "Tovik.Classes.h"
#include "support/HostCall.h"

#include <memory>
#include <tuple>
#include <vector>

namespace procdrv_test {
namespace {

using namespace testsupport;
using hostsim::FakeHostObject;
using tvk::ComRef;

// These are the standard E_NOTIMPL and E_UNEXPECTED. The tests keep them apart because the first
// lets a call move on to the next service, while the second is a final answer, expected here for a
// bad index, a missing argument or an exception.
constexpr HRESULT kNotImpl = HRESULT(0x80004001L), kUnexpected = HRESULT(0x8000FFFFL);
constexpr DISPID kShowDialog = 508736, kAddWriter = 508741, kGetWriter = 508742, kSelectWriter = 508743,
                 kGetSelectedWriter = 508744, kGetWriterCount = 508745;

// ---- Writer classes whose writers are fake host objects, noted as they are made

struct TMadeWriter {
  // Points at the literal inside the writer class constant, so it needs no freeing and stays valid
  // after the driver is gone.
  const wchar_t* ClassName;
  IDispatch* Driver;
  bool Enable;
  ComRef<IDispatch> Writer;  // the test's own reference
};
// CreateWriter appends here, so the order is the order of creation, which the tests compare with
// the driver's writer list index by index. Each entry owns a reference, so a writer outlives its
// driver until the vector is cleared.
std::vector<TMadeWriter> gMade;

// Declared ahead of its body because the class constants below take its address, while the body
// reads kClassesByIndex, which in turn points at those constants.
template <int N>
IDispatch* CreateWriter(IDispatch* driver, bool enable);

constexpr tvk::TFlashWriterClass kWriterA{L"A", &CreateWriter<0>};
constexpr tvk::TFlashWriterClass kWriterB{L"B", &CreateWriter<1>};
constexpr tvk::TFlashWriterClass kWriterCFI{L"TCFI_FLASH_ARM_CORTEX_M3", &CreateWriter<2>};
// A null creator marks a class the driver skips without an error. That differs from kFailing
// below, whose creator runs and returns null, which makes the construction throw.
constexpr tvk::TFlashWriterClass kNotBuilt{L"TFLASH_NOT_BUILT", nullptr};
constexpr tvk::TFlashWriterClass kFailing{L"TFLASH_FAILING", [](IDispatch*, bool) -> IDispatch* { return nullptr; }};
// The position must equal the template argument of the CreateWriter used by that class: kWriterCFI
// uses CreateWriter<2> and so stands at index 2. A mismatch would note the writer under another
// class's name.
constexpr const tvk::TFlashWriterClass* kClassesByIndex[] = {&kWriterA, &kWriterB, &kWriterCFI};

template <int N>
IDispatch* CreateWriter(IDispatch* driver, bool enable) {
  auto* writer = new FakeHostObject;  // its one reference is the test's: the driver takes its own
  // Adopt takes over the reference that came with new and adds none, so the count is still 1 when
  // the pointer is returned. The reference counts checked later rest on this.
  gMade.push_back({kClassesByIndex[N]->Name.data(), driver, enable, ComRef<IDispatch>::Adopt(writer)});
  return writer;
}

// ---- A driver above the processor level that answers what the search asks

class TTestDriver : public tvk::TTovikProcessorDriver {
public:
  using TTovikProcessorDriver::TTovikProcessorDriver;

  // A failure code set here is returned before the result string is touched. Tests use it to make
  // the driver's own operation fail outright, or answer as though it were not implemented.
  HRESULT ParameterResult = S_OK;  // of GetDeviceParameter (503424)

  // This name and the next two feed the search for the constraint file, so the file names placed
  // by the tests, such as STM32F103RB.Constraint and STM32F103.Constraint, must agree with them.
  HRESULT GetDeviceName(tvk::WideString& r) override { return Answer(r, L"STM32F103RB"); }
  HRESULT GetBaseName(tvk::WideString& r) override { return Answer(r, L"STM32F103"); }
  HRESULT GetFamilyName(tvk::WideString& r) override { return Answer(r, L"STM32F1"); }
  HRESULT GetDeviceParameter(const tvk::WideString&, tvk::WideString& r) override {
    return FAILED(ParameterResult) ? ParameterResult : Answer(r, L"");
  }
  HRESULT GetMemorySpaceCount(int32_t& r) override {
    r = 1;
    return S_OK;
  }
  // Fails once ShortNamesLeft answers were given (none left: every one fails).
  HRESULT GetMemorySpaceShortName(int32_t, tvk::WideString& r) override {
    // Only a positive count is lowered, so -1 never reaches zero and the answers go on without
    // end. With 1, the first request is answered and lowers the count to 0, and the second returns
    // E_FAIL.
    if (ShortNamesLeft == 0) return E_FAIL;
    if (ShortNamesLeft > 0) --ShortNamesLeft;
    return Answer(r, L"Mem");
  }
  int ShortNamesLeft = -1;  // -1: no end

private:
  static HRESULT Answer(tvk::WideString& r, const wchar_t* v) {
    r = v;
    return S_OK;
  }
};

// The driver belongs to the returned unique_ptr and ends by delete, not by its last Release, so
// dispatch pointers taken from it must not be used after that pointer is reset or leaves its
// scope.
template <class... A>
std::unique_ptr<TTestDriver> MakeDriver(A&&... args) {
  return std::unique_ptr<TTestDriver>(tvk::New<TTestDriver>(std::forward<A>(args)...));
}

constexpr auto kCortexM3 = tvk::eDeviceProcessor_CORE_ARM_CORTEX_M3;
constexpr auto kHard = tvk::eDeviceProcessor_TYPE_HARD;

class ProcessorDriver : public EmbeddedFolders {
protected:
  void SetUp() override {
    EmbeddedFolders::SetUp();
    // Indexes into gMade are compared with list positions, so entries left by another test would
    // shift every comparison.
    gMade.clear();
  }
  void TearDown() override {
    // Drops the test's own references. Drivers local to the test body are already gone by now, so
    // these are normally the last ones.
    gMade.clear();
    EmbeddedFolders::TearDown();
  }
  static IDispatch* Disp(TTestDriver& d) { return static_cast<IDispatch*>(&d); }
};

// ---- Constructor forms and the writer list

struct TFormCase {
  const char* Label;
  std::function<std::unique_ptr<TTestDriver>()> Make;
  std::vector<const wchar_t*> Writers;  // made, in list order; the first is selected
  // Separate from an empty Writers, because it also decides whether a writer can be added later:
  // without a list, kAddWriter fails although the count still answers 0.
  bool HasList;
};

TEST_F(ProcessorDriver, EachConstructorFormMakesItsWriterList) {
  // Static storage lets the lambdas in the table name these arrays without capturing them, and
  // keeps the spans made from them valid.
  static constexpr const tvk::TFlashWriterClass* kThree[] = {&kWriterA, &kWriterB, &kWriterCFI};
  static constexpr const tvk::TFlashWriterClass* kOne[] = {&kWriterA};
  static constexpr const tvk::TFlashWriterClass* kWithUnbuilt[] = {&kWriterA, &kNotBuilt, &kWriterCFI};
  // Two rows are easy to misread. A span of one class makes no writer and no list, unlike the same
  // class passed as a plain pointer. A class without a creator leaves no gap: from A, the unbuilt
  // one and the CFI class, the CFI writer ends up at index 1.
  const TFormCase cases[] = {
      {"no arguments", [] { return MakeDriver(); }, {}, false},
      {"core and type", [] { return MakeDriver(kCortexM3, kHard); }, {}, false},
      {"one class", [] { return MakeDriver(kCortexM3, kHard, &kWriterB); }, {L"B"}, true},
      {"no class", [] { return MakeDriver(kCortexM3, kHard, static_cast<const tvk::TFlashWriterClass*>(nullptr)); },
       {}, false},
      {"three classes", [] { return MakeDriver(kCortexM3, kHard, std::span(kThree)); },
       {L"A", L"B", L"TCFI_FLASH_ARM_CORTEX_M3"}, true},
      {"an array of one", [] { return MakeDriver(kCortexM3, kHard, std::span(kOne)); }, {}, false},
      {"a class not built yet is passed over", [] { return MakeDriver(kCortexM3, kHard, std::span(kWithUnbuilt)); },
       {L"A", L"TCFI_FLASH_ARM_CORTEX_M3"}, true},
  };
  for (const auto& c : cases) {
    // Each row counts from zero; the previous row's driver has already been destroyed at the end
    // of its iteration.
    gMade.clear();
    auto driver = c.Make();
    IDispatch* d = Disp(*driver);
    ASSERT_EQ(c.Writers.size(), gMade.size()) << c.Label;
    EXPECT_EQ(long(c.Writers.size()), Call(d, kGetWriterCount).Int()) << c.Label;
    for (std::size_t i = 0; i < gMade.size(); ++i) {
      EXPECT_STREQ(c.Writers[i], gMade[i].ClassName) << c.Label;
      EXPECT_EQ(d, gMade[i].Driver) << c.Label << ": a writer gets the driver's dispatch interface";
      EXPECT_TRUE(gMade[i].Enable) << c.Label;
      TCall w = Call(d, kGetWriter, {I4(long(i))});
      ASSERT_EQ(S_OK, w.Hr) << c.Label;
      EXPECT_EQ(gMade[i].Writer.Get(), w.Dispatch()) << c.Label << " " << i;
    }
    // The index equal to the count is the first invalid one: 3 after three writers, and 0 when
    // there are none. Both ends of the range give an error, not a null writer.
    EXPECT_EQ(kUnexpected, Call(d, kGetWriter, {I4(long(gMade.size()))}).Hr) << c.Label;
    EXPECT_EQ(kUnexpected, Call(d, kGetWriter, {I4(-1)}).Hr) << c.Label;
    // Asking for the selection succeeds even when there are no writers. The answer then still has
    // the dispatch type but holds a null pointer, so callers must test the pointer and not the
    // result code.
    TCall selected = Call(d, kGetSelectedWriter);
    ASSERT_EQ(S_OK, selected.Hr) << c.Label;
    EXPECT_EQ(VT_DISPATCH, selected.Type()) << c.Label;
    EXPECT_EQ(gMade.empty() ? nullptr : gMade[0].Writer.Get(), selected.Dispatch()) << c.Label;
    EXPECT_EQ(c.HasList, driver->HasWriterList()) << c.Label;
    FakeHostObject extra;
    EXPECT_EQ(c.HasList ? S_OK : kUnexpected, Call(d, kAddWriter, {Obj(&extra)}).Hr) << c.Label;
  }
}

// The list and the selection are separate state. Selecting does not append to the list, adding
// does not move the selection, and the selected writer need not be in the list.
TEST_F(ProcessorDriver, SelectingAndAddingWritersDoNotTouchTheOther) {
  static constexpr const tvk::TFlashWriterClass* kTwo[] = {&kWriterA, &kWriterB};
  auto driver = MakeDriver(kCortexM3, kHard, std::span(kTwo));
  IDispatch* d = Disp(*driver);
  auto* outsider = new FakeHostObject;
  ComRef<IDispatch> outsiderRef = ComRef<IDispatch>::Adopt(outsider);

  ASSERT_EQ(S_OK, Call(d, kSelectWriter, {Obj(outsider)}).Hr);
  EXPECT_EQ(outsider, Call(d, kGetSelectedWriter).Dispatch()) << "a writer outside the list may be selected";
  EXPECT_EQ(2, Call(d, kGetWriterCount).Int());

  // The list held writers 0 and 1, so the second copy of writer 1 lands at index 2 and the count
  // goes from 2 to 3.
  ASSERT_EQ(S_OK, Call(d, kAddWriter, {Obj(gMade[1].Writer.Get())}).Hr);  // a duplicate is kept
  EXPECT_EQ(3, Call(d, kGetWriterCount).Int());
  EXPECT_EQ(gMade[1].Writer.Get(), Call(d, kGetWriter, {I4(2)}).Dispatch());
  EXPECT_EQ(outsider, Call(d, kGetSelectedWriter).Dispatch());

  // Selecting null is the way to clear the selection; it is accepted and not treated as a missing
  // argument.
  ASSERT_EQ(S_OK, Call(d, kSelectWriter, {Obj(nullptr)}).Hr);
  TCall none = Call(d, kGetSelectedWriter);
  EXPECT_EQ(VT_DISPATCH, none.Type());
  EXPECT_EQ(nullptr, none.Dispatch());
}

TEST_F(ProcessorDriver, TheDriverHoldsOneReferenceToEachWriterAndReleasesThemWhenItGoes) {
  static constexpr const tvk::TFlashWriterClass* kTwo[] = {&kWriterA, &kWriterB};
  auto driver = MakeDriver(kCortexM3, kHard, std::span(kTwo));
  // The downcast holds because every entry in gMade was made as a FakeHostObject by CreateWriter.
  // The first writer is selected during construction, which gives it one reference more than the
  // second: 3 against 2.
  auto* a = static_cast<FakeHostObject*>(gMade[0].Writer.Get());
  auto* b = static_cast<FakeHostObject*>(gMade[1].Writer.Get());
  EXPECT_EQ(3, a->RefCount()) << "the test's, the list's and the selection's";
  EXPECT_EQ(2, b->RefCount());
  driver.reset();
  EXPECT_EQ(1, a->RefCount());
  EXPECT_EQ(1, b->RefCount());
}

// kWriterA is created before kFailing returns null, so the constructor throws while it already
// holds a writer. The count of 1 that remains is the test's own reference, which shows that the
// half-built driver released what it had taken.
TEST_F(ProcessorDriver, AWriterThatCannotBeMadeFailsTheConstruction) {
  static constexpr const tvk::TFlashWriterClass* kBad[] = {&kWriterA, &kFailing};
  EXPECT_THROW(MakeDriver(kCortexM3, kHard, std::span(kBad)), tvk::Exception);
  ASSERT_EQ(1u, gMade.size());
  EXPECT_EQ(1, static_cast<FakeHostObject*>(gMade[0].Writer.Get())->RefCount()) << "the failed driver let go";
}

// ---- Fall-through to the services

class TFakeDebugManagers {
public:
  // Binding returns the class bound before, which the destructor puts back. A driver takes its
  // manager while it is being constructed, so this object must be declared before the driver; it
  // is then also destroyed after it.
  TFakeDebugManagers() : FPrevious(tvk::BindDeviceDebugManagerClass(&kClass)) {}
  ~TFakeDebugManagers() {
    tvk::BindDeviceDebugManagerClass(FPrevious);
    Last = nullptr;
  }
  TFakeDebugManagers(const TFakeDebugManagers&) = delete;
  TFakeDebugManagers& operator=(const TFakeDebugManagers&) = delete;

  // Borrowed, not owned: Create gives its reference away, so the pointer is good only while the
  // driver that received the manager is alive.
  static inline FakeHostObject* Last = nullptr;  // the manager made last

private:
  static tvk::IDeviceDebugManager Create(tvk::TTovikProcessorDriver&) {
    auto* manager = new FakeHostObject;
    // Identifiers without a prepared answer return E_NOTIMPL, as a real service would for an
    // identifier it does not know. The call is still recorded, which lets the tests see that the
    // manager was asked.
    manager->SetUnknownResult(HRESULT(0x80004001L));
    manager->ReturnInt(503972, 7);       // GetHardBreakpointCount
    manager->ReturnInt(503941, 99);      // never asked: the memory map answers first
    manager->ReturnString(503424, L"from the manager");
    hostsim::Fault fault;
    fault.Description = L"manager failed";
    manager->FailWith(503960, fault);
    Last = manager;
    tvk::IDeviceDebugManager record(manager);
    // The record took a reference of its own, so the one from new is given back here. Without this
    // the manager would outlive its driver.
    manager->Release();
    return record;
  }
  static constexpr tvk::TDeviceDebugManagerClass kClass{L"TDeviceDebugManager", &TFakeDebugManagers::Create};
  const tvk::TDeviceDebugManagerClass* FPrevious;
};

// The two BUS_LAYOUT_INFO records give two architecture sections and the one TOVIK_CORE record
// gives one logical section, which is where the expected 2 and 1 in later tests come from. The
// last record is split over two literals and ends only at the final line break.
const char kTwoSections[] =
    "Record=BUS_LAYOUT_INFO|Memory_BusName=Mem|Memory_BusType=AHB|ProgramDownloadAddress=0|Memory_Depth=64k\r\n"
    "Record=BUS_LAYOUT_INFO|Memory_BusName=Mem|Memory_BusType=AHB|ProgramDownloadAddress=0x20000000|Memory_Depth=8k\r\n"
    "Record=TOVIK_CORE|Memory_BusType=AHB|ProgramDownloadAddress=0x20000000|Memory_Depth=8k|Default=True|"
    "Memory_PhysicalType=ram\r\n";

TEST_F(ProcessorDriver, IdentifiersNoLevelAnswersGoToTheServicesInOrder) {
  TFakeDebugManagers managers;
  // Must come before the driver is made, because the memory map is loaded during construction.
  Place(TWhere::Module, L"STM32F103RB.Constraint", kTwoSections);
  auto driver = MakeDriver(kCortexM3, kHard);
  IDispatch* d = Disp(*driver);
  ASSERT_NE(nullptr, TFakeDebugManagers::Last);
  FakeHostObject& manager = *TFakeDebugManagers::Last;

  const struct {
    DISPID Id;
    HRESULT Hr;
    // Compared only when the call succeeds and Text is null, so the 0 in the string and failure
    // rows is just a filler.
    long Int;               // for integer answers
    const wchar_t* Text;    // for string answers
  } cases[] = {
      {503941, S_OK, 2, nullptr},                 // the memory map's architecture-section count
      {503942, S_OK, 1, nullptr},                 // its logical-section count
      {503886, S_OK, 0, L"CORTEX"},               // the processor information's family
      {503890, S_OK, 0, L"BRELMOX ARM"},          // its toolchain
      {503972, S_OK, 7, nullptr},                 // the debug manager's
      {503960, DISP_E_EXCEPTION, 0, nullptr},     // the manager's failure comes back unchanged
      {503380, S_OK, 0, L"STM32F103RB"},          // the driver's own
      {999999, kNotImpl, 0, nullptr},             // no one's
  };
  for (const auto& c : cases) {
    TCall call = Call(d, c.Id);
    EXPECT_EQ(c.Hr, call.Hr) << c.Id;
    if (c.Text) {
      EXPECT_EQ(c.Text, call.Text()) << c.Id;
    } else if (c.Hr == S_OK) {
      EXPECT_EQ(c.Int, call.Int()) << c.Id;
    }
  }
  // The manager was prepared to answer 99 for this identifier, so both the 2 in the table and the
  // zero calls here show that the search stops at the first service that answers.
  EXPECT_EQ(0u, manager.CallCount(503941)) << "the memory map answered first";
  EXPECT_EQ(0u, manager.CallCount(503380)) << "the driver answered itself";
  // The identifier nobody knows did travel to the manager, and its E_NOTIMPL became the driver's
  // own answer.
  EXPECT_EQ(1u, manager.CallCount(999999));

  // The same arguments reach the service.
  manager.ClearCalls();
  EXPECT_EQ(kNotImpl, Call(d, 503990, {I4(5), Str(L"x")}).Hr);
  // The earlier calls were cleared, so this is the only record. Argument 0 is the 5 and argument 1
  // the string, which means that they arrive in the caller's order.
  ASSERT_EQ(1u, manager.Calls().size());
  EXPECT_EQ(5, manager.Calls()[0].Int(0));
  EXPECT_EQ(L"x", manager.Calls()[0].Str(1));
}

TEST_F(ProcessorDriver, OnlyNotImplementedIsPassedOn) {
  TFakeDebugManagers managers;
  auto driver = MakeDriver(kCortexM3, kHard);
  IDispatch* d = Disp(*driver);
  FakeHostObject& manager = *TFakeDebugManagers::Last;

  // E_FAIL means that the operation exists and was tried, so it is returned as it is. Passing it
  // on would hide the failure behind the manager's prepared string.
  driver->ParameterResult = E_FAIL;  // the driver's own operation ran and failed
  EXPECT_EQ(E_FAIL, Call(d, 503424, {Str(L"Any")}).Hr);
  EXPECT_EQ(0u, manager.CallCount(503424));

  // The result code alone decides: the driver has a row for this identifier, yet E_NOTIMPL from
  // its method still sends the call on to the services.
  driver->ParameterResult = kNotImpl;  // as if no level implemented it
  TCall c = Call(d, 503424, {Str(L"Any")});
  EXPECT_EQ(S_OK, c.Hr);
  EXPECT_EQ(L"from the manager", c.Text());

  // An argument error of the driver's own row is a failure, not "unknown".
  EXPECT_EQ(kUnexpected, Call(d, 503754).Hr);
  // The identifier was called without arguments and failed in the driver's own argument check, so
  // no service was asked.
  EXPECT_EQ(0u, manager.CallCount(503754));
}

// No fake class is bound here, so the driver gets the manager that the module itself provides.
TEST_F(ProcessorDriver, EachDriverGetsTheModulesDebugManagerReachedThroughTheDriver) {
  auto driver = MakeDriver(kCortexM3, kHard);
  IDispatch* manager = driver->DeviceDebugManager().ToPointer();
  ASSERT_NE(nullptr, manager);
  EXPECT_TRUE(Supports(manager, L"DeviceDebugManager"));
  TCall count = Call(Disp(*driver), 503972);  // GetHardBreakpointCount
  EXPECT_EQ(S_OK, count.Hr);
  EXPECT_EQ(0, count.Int());
  // The second driver is a temporary that lives until the whole comparison is done. Both managers
  // therefore exist at the same time, and differing addresses really mean two objects.
  EXPECT_NE(manager, MakeDriver(kCortexM3, kHard)->DeviceDebugManager().ToPointer()) << "one per driver";
  EXPECT_EQ(0, Call(Disp(*driver), 503941).Int()) << "no constraint file: an empty map";
}

TEST_F(ProcessorDriver, TheDebugManagersBreakpointsPlantThroughTheDriversOwnOperations) {
  // Stands in for the hardware side. Enabling the breakpoint should end in AddSoftBreakpoint,
  // which hands out a replaced word, and disabling it should bring that same word back to
  // RemoveSoftBreakpoint.
  struct TPlanting : TTestDriver {
    using TTestDriver::TTestDriver;
    // Space, address and replaced word, in that order. The word is 0 in Added because it is not
    // known until the call returns it.
    std::vector<std::tuple<int32_t, int64_t, uint32_t>> Added, Removed;
    HRESULT AddSoftBreakpoint(int32_t space, int64_t address, uint32_t& replaced) override {
      Added.emplace_back(space, address, 0);
      // A recognisable non-zero word, so that finding it in Removed proves that the breakpoint
      // kept it between the two calls.
      replaced = 0xE7F0DEFEu;
      return S_OK;
    }
    HRESULT RemoveSoftBreakpoint(int32_t space, int64_t address, uint32_t replaced, bool& done) override {
      Removed.emplace_back(space, address, replaced);
      done = true;
      return S_OK;
    }
  };
  std::unique_ptr<TPlanting> driver(tvk::New<TPlanting>(kCortexM3, kHard));
  IDispatch* d = static_cast<IDispatch*>(driver.get());
  TCall breakpoint = Call(d, 503950);  // GetNewSoftBreakpoint, through the driver
  ASSERT_EQ(S_OK, breakpoint.Hr);
  ASSERT_NE(nullptr, breakpoint.Dispatch());
  ASSERT_EQ(S_OK, Call(breakpoint.Dispatch(), 508548, {I8(0x08000100)}).Hr);  // SetAddress
  EXPECT_TRUE(Call(breakpoint.Dispatch(), 503453).Bool());                    // Enable
  EXPECT_TRUE(Call(breakpoint.Dispatch(), 503454).Bool());                    // Disable
  ASSERT_EQ(1u, driver->Added.size());
  EXPECT_EQ(0x08000100, std::get<1>(driver->Added[0]));
  ASSERT_EQ(1u, driver->Removed.size());
  EXPECT_EQ(0x08000100, std::get<1>(driver->Removed[0]));
  EXPECT_EQ(0xE7F0DEFEu, std::get<2>(driver->Removed[0])) << "the replaced instruction goes back";
  // Lets go of the breakpoint while the driver it plants through still exists.
  breakpoint.Result.Clear();
}

TEST_F(ProcessorDriver, WithoutADebugManagerClassItsIdentifiersAreNotImplemented) {
  static constexpr tvk::TDeviceDebugManagerClass kNone{L"None", nullptr};
  // The binding matters only while the driver is being constructed, so the previous class is put
  // back right after MakeDriver and before the checks. The driver keeps the empty manager it was
  // given.
  const tvk::TDeviceDebugManagerClass* previous = tvk::BindDeviceDebugManagerClass(&kNone);
  auto driver = MakeDriver(kCortexM3, kHard);
  tvk::BindDeviceDebugManagerClass(previous);
  EXPECT_TRUE(driver->DeviceDebugManager().IsEmpty());
  EXPECT_EQ(kNotImpl, Call(Disp(*driver), 503972).Hr);
}

// ---- Service names and processor kinds

TEST_F(ProcessorDriver, SupportsTheServiceNamesOfItsLevelsAndServices) {
  auto driver = MakeDriver(kCortexM3, kHard);
  // The all-lower and all-upper spellings show that case does not matter. The match is on the
  // whole name: FlashWriter is refused although it is the beginning of a supported name, and so is
  // the empty string.
  const std::pair<const wchar_t*, bool> names[] = {
      {L"TovikDriver", true},          {L"DeviceInformation", true},    {L"DeviceProcessorInformation", true},
      {L"DeviceMemoryInformation", true}, {L"DeviceDebugManager", true}, {L"flashwriters", true},
      {L"FLASHMEMORYUTILITYDIALOG", true}, {L"FlashWriter", false},      {L"DeviceMemoryLogicalSection", false},
      {L"JlinkDriver", false},         {L"", false},
  };
  for (auto [name, expected] : names) EXPECT_EQ(expected, Supports(Disp(*driver), name)) << name;
}

// Each known type answers exactly one of the three kinds, and the unknown type answers none of
// them. A kind that does not apply is a successful call with the answer false, not an error.
TEST_F(ProcessorDriver, TheProcessorTypeAnswersTheProcessorKinds) {
  const struct {
    tvk::TDeviceProcessor_Type Type;
    bool Hard, Soft, Generic;
  } cases[] = {
      {tvk::eDeviceProcessor_TYPE_UNKNOWN, false, false, false},
      {tvk::eDeviceProcessor_TYPE_HARD, true, false, false},
      {tvk::eDeviceProcessor_TYPE_SOFT, false, true, false},
      {tvk::eDeviceProcessor_TYPE_GENERIC, false, false, true},
  };
  for (const auto& c : cases) {
    auto driver = MakeDriver(kCortexM3, c.Type);
    for (auto [name, expected] : {std::pair{L"PROC", c.Hard}, {L"SPROC", c.Soft}, {L"GPROC", c.Generic}}) {
      TCall s = Call(Disp(*driver), 503761, {Str(name)});  // Supports
      ASSERT_EQ(S_OK, s.Hr);
      EXPECT_EQ(expected, s.Bool()) << name << " for type " << c.Type;
    }
  }
}

// ---- The flash memory utility dialog

class TRecordingUI : public tvk::TDriverUI {
public:
  struct TDialog : tvk::TDriverDialog {
    TRecordingUI& Ui;
    // The constructor and destructor keep Alive in balance, so a value of 0 after the call proves
    // that the dialog was destroyed, whether showing it returned or threw.
    explicit TDialog(TRecordingUI& ui) : Ui(ui) { ++Ui.Alive; }
    ~TDialog() override { --Ui.Alive; }
    int ShowModal() override {
      // Counted before the possible throw, so a failed showing is counted too; the dialog test
      // reaches 2 that way.
      ++Ui.Shown;
      if (Ui.ShowFails) throw tvk::Exception(L"the dialog failed");
      return 1;
    }
  };

  // Registers itself for its own lifetime and puts the previous interface back at the end, so
  // tests that run later do not find a pointer to a destroyed object.
  TRecordingUI() : FPrevious(tvk::RegisterDriverUI(this)) {}
  ~TRecordingUI() { tvk::RegisterDriverUI(FPrevious); }
  TRecordingUI(const TRecordingUI&) = delete;
  TRecordingUI& operator=(const TRecordingUI&) = delete;

  std::unique_ptr<tvk::TDriverDialog> CreateFlashMemoryUtilityForm(const tvk::IFlashWriters& writers,
                                                                   const tvk::IDeviceLink& link) override {
    // Kept as plain pointers without a reference, for comparing identity only; they must not be
    // called through after the dialog call has returned.
    WritersGiven = writers.ToPointer();
    LinkGiven = link.ToPointer();
    SelectedSeen = writers.GetSelectedFlashWriter().ToPointer();  // what the real dialog asks first
    return std::make_unique<TDialog>(*this);
  }
  std::unique_ptr<tvk::TDriverForm> CreateHardDeviceViewerForm(const tvk::ITovikDevice&,
                                                               const tvk::IJTagDevice&) override {
    // The dialog tests have no business here, so a stray call raises an exception and cannot pass
    // unnoticed.
    throw tvk::Exception(L"not used");
  }
  std::unique_ptr<tvk::TDriverForm> CreateARMInstrumentForm(const tvk::ITovikDevice&,
                                                            const tvk::IJTagDevice&) override {
    throw tvk::Exception(L"not used");
  }
  const tvk::TInstrumentViewClass& RackInstrumentView() const override { throw tvk::Exception(L"not used"); }

  IDispatch* WritersGiven = nullptr;
  IDispatch* LinkGiven = nullptr;
  IDispatch* SelectedSeen = nullptr;
  int Shown = 0, Alive = 0;
  bool ShowFails = false;

private:
  tvk::TDriverUI* FPrevious;
};

TEST_F(ProcessorDriver, TheDialogWorksOnTheDriverAsItsWriterListAndIsFreedAfterShowing) {
  static constexpr const tvk::TFlashWriterClass* kTwo[] = {&kWriterA, &kWriterB};
  auto driver = MakeDriver(kCortexM3, kHard, std::span(kTwo));
  TRecordingUI ui;
  FakeHostObject link;

  TCall c = Call(Disp(*driver), kShowDialog, {Obj(&link)});
  EXPECT_EQ(S_OK, c.Hr);
  // Compared as objects and not as addresses, because one COM object may hand out different
  // pointers for its different interfaces.
  EXPECT_TRUE(SameObject(Disp(*driver), ui.WritersGiven));
  EXPECT_EQ(static_cast<IDispatch*>(&link), ui.LinkGiven);
  EXPECT_EQ(gMade[0].Writer.Get(), ui.SelectedSeen);
  EXPECT_EQ(1, ui.Shown);
  EXPECT_EQ(0, ui.Alive);

  // The exception from ShowModal must not leave the dispatch call: it comes back as E_UNEXPECTED,
  // and the dialog is still destroyed on the way out.
  ui.ShowFails = true;
  EXPECT_EQ(kUnexpected, Call(Disp(*driver), kShowDialog, {Obj(&link)}).Hr);
  EXPECT_EQ(2, ui.Shown);
  EXPECT_EQ(0, ui.Alive) << "freed also when showing failed";
}

TEST_F(ProcessorDriver, WithoutTheUserInterfaceTheDialogFails) {
  // Stands for a host where no user interface was registered. The earlier registration is kept and
  // put back at the end, since it is shared by all tests in the process.
  tvk::TDriverUI* previous = tvk::RegisterDriverUI(nullptr);
  auto driver = MakeDriver(kCortexM3, kHard);
  EXPECT_EQ(kUnexpected, Call(Disp(*driver), kShowDialog, {Obj(nullptr)}).Hr);
  tvk::RegisterDriverUI(previous);
}

// ---- The memory map at construction and after SetEmbeddedConstraintFile

// The map is always the one of the file the driver names as its constraint
// file: a name is looked for as the driver's search looks for it, and one
// found nowhere leaves the driver on its device's own file.
TEST_F(ProcessorDriver, SetEmbeddedConstraintFileLoadsTheFileTheDriverThenNames) {
  // Place returns the path that the driver should later name as its constraint file. The three
  // files differ in their section counts, 2 for the device, 1 for the board and 3 for the data
  // file, so the counts alone tell which one was loaded.
  const std::wstring device = Place(TWhere::Module, L"STM32F103RB.Constraint", kTwoSections);
  const std::wstring board = Place(TWhere::Module, L"Board.map",
                                   "Record=BUS_LAYOUT_INFO|Memory_BusType=AHB|ProgramDownloadAddress=0|Memory_Depth=1k\r\n");
  const std::wstring data = Place(TWhere::Data, L"Data.map",
                                  "Record=BUS_LAYOUT_INFO|Memory_BusType=AHB|ProgramDownloadAddress=0|Memory_Depth=1k\r\n"
                                  "Record=BUS_LAYOUT_INFO|Memory_BusType=APB|ProgramDownloadAddress=0|Memory_Depth=1k\r\n"
                                  "Record=BUS_LAYOUT_INFO|Memory_BusType=PPB|ProgramDownloadAddress=0|Memory_Depth=1k\r\n");
  auto driver = MakeDriver(kCortexM3, kHard);
  IDispatch* d = Disp(*driver);
  ASSERT_EQ(2, Call(d, 503941).Int()) << "the device-name file found during construction";
  auto* first = static_cast<tvk::TDeviceMemoryInformation*>(driver->DeviceMemoryInformation().ToPointer());
  // Takes an additional reference, which keeps the old map alive after the driver replaces it.
  // When the loop is done this must be the only one left, hence the expected count of 1.
  ComRef<IDispatch> held(static_cast<IDispatch*>(first));

  // The order of the rows matters: the last two start from a driver that has a custom file or has
  // just fallen back, so they show a return to the device's own file and not merely an unchanged
  // map.
  const struct {
    const wchar_t* Name;
    std::wstring Named;  // what 503821 answers then
    long Sections, Logical;
  } cases[] = {
      {L"Board.map", board, 1, 0},          // found in the module's library folder
      {L"Data.map", data, 3, 0},            // found in the host's data folder
      {board.c_str(), board, 1, 0},         // a full path, as it is
      {L"Nowhere.map", device, 2, 1},       // found nowhere: the device's own file
      {L"", device, 2, 1},                  // no name: the device's own file
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_EQ(S_OK, Call(d, 503822, {Str(c.Name)}).Hr);
    EXPECT_EQ(c.Named, Call(d, 503821).Text());
    EXPECT_EQ(c.Sections, Call(d, 503941).Int());
    EXPECT_EQ(c.Logical, Call(d, 503942).Int());
  }
  EXPECT_EQ(1, first->RefCount()) << "the old map was released";
  EXPECT_EQ(2, Call(held.Get(), 503941).Int()) << "and kept its sections";
}

// A load that fails (a file that cannot be opened, a section that raises
// half-way, one past the end of the address space) fails the call and leaves
// the map and the custom name as they were.
TEST_F(ProcessorDriver, AFailedConstraintLoadLeavesTheMapItReplaces) {
  Place(TWhere::Module, L"STM32F103RB.Constraint", kTwoSections);
  const std::wstring board = Place(TWhere::Module, L"Board.map", kTwoSections);
  const std::wstring held = Place(TWhere::Module, L"Held.map", kTwoSections);
  // The added section starts at 0xFFFFF000 and is 8k, or 0x2000, long. It would end at
  // 0x100001000, which is 0x1000 beyond the 32-bit address space. The valid sections before it
  // make sure that a partly read map is dropped as well.
  const std::wstring pastTheEnd =
      Place(TWhere::Module, L"PastTheEnd.map",
            std::string(kTwoSections) +
                "Record=BUS_LAYOUT_INFO|Memory_BusType=APB|ProgramDownloadAddress=0xFFFFF000|Memory_Depth=8k\r\n");
  auto driver = MakeDriver(kCortexM3, kHard);
  IDispatch* d = Disp(*driver);
  // Used only to tell whether the driver still holds the same map object; a reloaded copy with
  // equal sections would have the same counts.
  const IDispatch* map = driver->DeviceMemoryInformation().ToPointer();
  const std::wstring found = Call(d, 503821).Text();
  ASSERT_EQ(2, Call(d, 503941).Int());

  struct Case {
    const char* Name;
    std::wstring File;
    int ShortNamesLeft;
  } const cases[] = {
      {"a file held open by another", held, -1},
      {"the second section raises", board, 1},
      {"a section past the end of the address space", pastTheEnd, -1},
  };
  // A share mode of 0 refuses every other open of the file until this handle is closed, so the
  // driver cannot read it during the loop.
  const std::unique_ptr<void, decltype(&CloseHandle)> holder(
      CreateFileW(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), &CloseHandle);
  // CreateFileW reports failure with this value and not with null. If the file were not held open,
  // the first row would load normally and prove nothing.
  ASSERT_NE(INVALID_HANDLE_VALUE, holder.get());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Limited to the one call under test and lifted straight after it, so that the name requests
    // of later loads are answered again.
    driver->ShortNamesLeft = c.ShortNamesLeft;
    EXPECT_EQ(kUnexpected, Call(d, 503822, {Str(c.File.c_str())}).Hr);
    driver->ShortNamesLeft = -1;
    EXPECT_EQ(map, driver->DeviceMemoryInformation().ToPointer());
    EXPECT_EQ(2, Call(d, 503941).Int());
    EXPECT_EQ(1, Call(d, 503942).Int());
    EXPECT_EQ(found, Call(d, 503821).Text());
  }
  // The same file failed in the loop when the second name request was refused. Its success now
  // shows that the failed attempt left nothing behind that blocks a retry.
  ASSERT_EQ(S_OK, Call(d, 503822, {Str(board.c_str())}).Hr);
  // The section counts of the old and the new file are equal, so only the changed object and the
  // changed name show that the load took place.
  EXPECT_NE(map, driver->DeviceMemoryInformation().ToPointer());
  EXPECT_EQ(2, Call(d, 503941).Int());
  EXPECT_EQ(board, Call(d, 503821).Text());
}

TEST_F(ProcessorDriver, AFailedNameQueryFailsTheConstruction) {
  struct TFailing : TTestDriver {
    using TTestDriver::TTestDriver;
    HRESULT GetFamilyName(tvk::WideString&) override { return E_FAIL; }
  };
  // No constraint file exists yet, so the search passes the device name and the base name and goes
  // on to ask for the family name. That failure ends the construction instead of counting as a
  // file not found.
  EXPECT_THROW(std::unique_ptr<TFailing>(tvk::New<TFailing>(kCortexM3, kHard)), tvk::Exception);
  Place(TWhere::Tools, L"STM32F103.Constraint", kTwoSections);  // found before the family name is asked
  std::unique_ptr<TFailing> driver(tvk::New<TFailing>(kCortexM3, kHard));
  EXPECT_EQ(2, Call(static_cast<IDispatch*>(driver.get()), 503941).Int());
}

}  // namespace

}  // namespace procdrv_test
