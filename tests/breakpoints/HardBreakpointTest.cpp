// Hardware breakpoints: the flash patch comparator values and their writes,
// the registration of the comparators with the debug manager, and the
// EmbeddedICE watchpoint against a fake IARMEmbeddedICE host object.
#include "BreakpointTestSupport.h"

using namespace tvk;
namespace bp_test {

namespace {

// Drives breakpoint objects through IDispatch, as a host would, and compares the exact sequence of
// calls that reaches the target side. Comparator and Registration tests read that sequence from a
// RecordingDriver, Watchpoint tests from a fake host object. Creating a comparator already writes
// to the target, so tests that look at a later operation empty the record first, while the
// registration tests use those creation writes to count new comparators. Setting values is
// expected to stay local; Enable and Disable open a channel, write and close it again, also when a
// write fails.
constexpr uint32_t kComp1 = 0xE000200C;

class Comparator : public DispatcherFixture {
protected:
  RecordingDriver driver;
  ComRef<TARM_Cortex_M3HardBreakpoint> MakeComparator(uint32_t reg = kComp1) {
    return ComRef<TARM_Cortex_M3HardBreakpoint>(New<TARM_Cortex_M3HardBreakpoint>(driver, reg));
  }
  static IDispatch* D(const ComRef<TARM_Cortex_M3HardBreakpoint>& c) { return static_cast<IDispatch*>(c.Get()); }
  // The complete trace of one register write. Comparing whole lists also catches a channel left
  // open, a second write or a changed order, which a check of the written value alone would miss.
  std::vector<DriverCall> Write(uint32_t reg, uint32_t value) {
    return {{"OpenJtagChannel", {}}, {"WriteWordChecked", {reg, value}}, {"CloseJtagChannel", {}}};
  }
};

// A comparator matches the code region only (bits 31:29 are not compared):
// an address outside it is never matched, so Enable writes nothing there
// and answers false.
TEST_F(Comparator, EnableWritesTheMatchingComparatorValue) {
  struct Case {
    long long set;
    long long address;  // as GetAddress answers it
    // Zero can mark this case because every enabled comparator value has bit 0 set.
    uint32_t value;     // written to the comparator; 0: nothing written, not enabled
  };
  // The value is the address with bits 31:29 and 1:0 cleared, plus the enable bit 0 and a halfword
  // choice in bits 31:30: 01 for the lower, 10 for the upper. For 0x08000102, bit 1 is set, so
  // 0x08000100 | 0x80000000 | 1 gives 0x88000101; for 0x08000100 it is clear, so 0x40000000 is
  // used and the result is 0x48000101.
  const Case cases[] = {
      {0x08000102, 0x08000102, 0x88000101},           // upper halfword
      {0x08000101, 0x08000100, 0x48000101},           // bit 0 dropped, lower halfword
      {0x1FFFFFFF, 0x1FFFFFFE, 0x9FFFFFFD},           // the last halfword of the code region
      {0x20000100, 0x20000100, 0},                    // SRAM
      {0x64000000, 0x64000000, 0},                    // external memory
      {0xFFFFFFFF, 0xFFFFFFFE, 0},
  };
  for (const Case& c : cases) {
    auto comparator = MakeComparator();
    // Drops the clearing write made by the creation, so that the list holds only what SetAddress
    // and Enable cause.
    driver.Calls.clear();
    ASSERT_EQ(S_OK, Invoke(D(comparator), id::SetAddress, {I8(c.set)}));
    EXPECT_TRUE(driver.Calls.empty()) << "setting a value touches no target";
    EXPECT_EQ(c.address, AskInt64(D(comparator), id::GetAddress)) << std::hex << c.set;
    EXPECT_EQ(c.value != 0, AskBool(D(comparator), id::Enable)) << std::hex << c.set;
    // For an address that cannot be matched the list must be empty: not even the channel is
    // opened.
    EXPECT_EQ(c.value ? Write(kComp1, c.value) : std::vector<DriverCall>{}, driver.Calls) << std::hex << c.set;
  }
}

TEST_F(Comparator, DisableAndResetClearTheComparatorAndAnswerTheWrite) {
  auto comparator = MakeComparator();
  ASSERT_EQ(S_OK, Invoke(D(comparator), id::SetAddress, {I8(0x08000200)}));
  for (bool writeOk : {true, false}) {
    driver.WriteWordAnswer = writeOk;
    driver.Calls.clear();
    EXPECT_EQ(writeOk, AskBool(D(comparator), id::Disable));
    EXPECT_EQ(Write(kComp1, 0), driver.Calls);
    EXPECT_EQ(writeOk, AskBool(D(comparator), id::Enable));
  }
  // Reset clears it as Disable does; a set comparator it could not clear
  // fails it. One cleared before holds nothing: it is reset whatever the
  // write answers.
  for (bool set : {true, false})
    for (bool writeOk : {true, false}) {
      // The preparing write has to succeed, whatever the previous round left in WriteWordAnswer;
      // otherwise the object would not be in the set or cleared state this round is about.
      driver.WriteWordAnswer = true;
      if (set) EXPECT_TRUE(AskBool(D(comparator), id::Enable));
      else EXPECT_TRUE(AskBool(D(comparator), id::Disable));
      driver.WriteWordAnswer = writeOk;
      driver.Calls.clear();
      // The condition groups as (writeOk || !set), so of the four rounds only a set comparator
      // with a failing write expects the error. The write of 0 is still attempted in all four.
      EXPECT_EQ(writeOk || !set ? S_OK : HRESULT(0x8000FFFF), Invoke(D(comparator), id::Reset))
          << (set ? "set" : "clear");
      EXPECT_EQ(Write(kComp1, 0), driver.Calls);
    }
  driver.WriteWordAnswer = true;
  EXPECT_EQ(0x08000200, AskInt64(D(comparator), id::GetAddress)) << "reset keeps the values";
}

TEST_F(Comparator, CreationClearsTheComparator) {
  auto comparator = MakeComparator(0xE0002010);
  EXPECT_EQ(Write(0xE0002010, 0), driver.Calls);
  EXPECT_EQ(0xE0002010u, comparator->ComparatorRegister());

  // Without a channel the write is not made and answers false: the object is
  // still created, reset.
  driver.WriteWordAnswer = false;
  auto unreached = MakeComparator();
  EXPECT_EQ(0, AskInt64(D(unreached), id::GetAddress));
  EXPECT_EQ(0, AskInt(D(unreached), id::GetMemorySpace));

  // A failing channel makes the creation fail.
  driver.FailOn = "OpenJtagChannel";
  // A write that answers false is tolerated, but an exception from the channel leaves the
  // constructor, so the caller gets no object.
  EXPECT_THROW(MakeComparator(), Exception);
}

TEST_F(Comparator, QualifiersKeepTheirLow32Bits) {
  auto comparator = MakeComparator();
  driver.Calls.clear();
  const std::pair<DISPID, DISPID> qualifiers[] = {{id::SetAddressMask, id::GetAddressMask},
                                                  {id::SetData, id::GetData},
                                                  {id::SetDataMask, id::GetDataMask},
                                                  {id::SetControl, id::GetControl},
                                                  {id::SetControlMask, id::GetControlMask}};
  // The value changes for each pair, so a getter that reads another qualifier's field is noticed.
  // The first keeps 0x55667788 of 0x1122334455667788, the second 0x56677889 after the step.
  long long value = 0x1122334455667788LL;
  for (auto [set, get] : qualifiers) {
    ASSERT_EQ(S_OK, Invoke(D(comparator), set, {I8(value)}));
    EXPECT_EQ(value & 0xFFFFFFFF, AskInt64(D(comparator), get)) << get;
    value += 0x0101010101010101LL;
  }
  ASSERT_EQ(S_OK, Invoke(D(comparator), id::SetMemorySpace, {I4(3)}));
  EXPECT_EQ(3, AskInt(D(comparator), id::GetMemorySpace));
  ASSERT_EQ(S_OK, Invoke(D(comparator), id::SetReplaced, {I4(0x4770)}));
  // A comparator replaces no instruction in memory, so SetReplaced is accepted but its value is
  // not kept.
  EXPECT_EQ(0, AskInt(D(comparator), id::GetReplaced));
  EXPECT_TRUE(driver.Calls.empty());
  // The qualifiers play no part in the comparator value.
  ASSERT_EQ(S_OK, Invoke(D(comparator), id::SetAddress, {I8(0x08000000)}));
  EXPECT_TRUE(AskBool(D(comparator), id::Enable));
  EXPECT_EQ(Write(kComp1, 0x48000001), driver.Calls);
}

TEST_F(Comparator, ChannelErrorsFailTheOperationAndCloseTheChannel) {
  auto comparator = MakeComparator();
  driver.Calls.clear();
  driver.FailOn = "WriteWordChecked";
  Variant r;
  *r.Ptr() = I4(3);
  EXPECT_EQ(kE_UNEXPECTED, Invoke(D(comparator), id::Enable, {}, &r));
  // A failed operation leaves the caller's result variant alone; it still has the type it was
  // given before the call.
  EXPECT_EQ(VT_I4, r.Type());
  // The write went out before its check failed: what the comparator held
  // before goes back, in a channel of its own.
  std::vector<DriverCall> calls = Write(kComp1, 0x40000001);
  for (const DriverCall& call : Write(kComp1, 0)) calls.push_back(call);
  EXPECT_EQ(calls, driver.Calls);

  driver.Calls.clear();
  driver.FailOn = "OpenJtagChannel";
  EXPECT_EQ(kE_UNEXPECTED, Invoke(D(comparator), id::Disable));
  // The open itself failed, so there is neither a write nor a close: a channel that was never
  // opened must not be closed.
  EXPECT_EQ((std::vector<DriverCall>{{"OpenJtagChannel", {}}}), driver.Calls);
}

TEST_F(Comparator, AnswersTheDriversDevice) {
  Fake device = MakeFake();
  driver.Device = ITovikDevice(AsDispatch(device));
  auto comparator = MakeComparator();
  EXPECT_EQ(AsDispatch(device), AskObject(D(comparator), id::GetTovikDevice));
}

// ---- Registration with the debug manager

class Registration : public DispatcherFixture {
protected:
  RecordingDriver driver;
  // Built from the driver, which therefore has to be declared above it; members are initialized in
  // declaration order and destroyed in reverse.
  IDeviceDebugManager manager = CreateDeviceDebugManager(driver);
  TFlashPatchRegistration registration;
  // Registers that received a 0, in write order. Creating a comparator writes one 0 to its
  // register, so while nothing is disabled or reset the size of this list is the number of
  // comparators created.
  std::vector<long long> ClearedComparators() {
    std::vector<long long> regs;
    for (const auto& c : driver.CallsOf("WriteWordChecked"))
      if (c.Args[1] == 0) regs.push_back(c.Args[0]);
    return regs;
  }
};

TEST_F(Registration, EachComparatorIsRegisteredOnceHoweverOftenItRuns) {
  // Set beforehand to show that registering comparators turns this requirement off again.
  ASSERT_EQ(S_OK, Invoke(manager.ToPointer(), id::SetSoftbreakpointsRequireHardware, {Bool(true)}));
  registration.Register(driver, manager, 6);
  EXPECT_FALSE(AskBool(manager.ToPointer(), id::GetSoftBreakpointsRequireHardware));
  EXPECT_EQ(6, AskInt(manager.ToPointer(), id::GetHardBreakpointCount));
  EXPECT_EQ((std::vector<long long>{0xE0002008, 0xE000200C, 0xE0002010, 0xE0002014, 0xE0002018, 0xE000201C}),
            ClearedComparators());

  // Again, as the host may ask: nothing is created or added twice.
  registration.Register(driver, manager, 6);
  EXPECT_EQ(6, AskInt(manager.ToPointer(), id::GetHardBreakpointCount));
  // The record was not emptied between the two calls, so a comparator created a second time would
  // make this 7 or more.
  EXPECT_EQ(6u, ClearedComparators().size());
  EXPECT_EQ(6, registration.Registered());

  // More comparators than before: only the new ones are added.
  registration.Register(driver, manager, 8);
  EXPECT_EQ(8, AskInt(manager.ToPointer(), id::GetHardBreakpointCount));
  EXPECT_EQ(8u, ClearedComparators().size());
  // Registers lie four bytes apart from 0xE0002008, so the eighth is 0xE0002008 + 7 * 4 =
  // 0xE0002024.
  EXPECT_EQ(0xE0002024, ClearedComparators().back());
}

TEST_F(Registration, ComparatorsAreLentInRegistrationOrder) {
  registration.Register(driver, manager, 2);
  for (uint32_t reg : {0xE0002008u, 0xE000200Cu}) {
    IDispatch* lent = AskObject(manager.ToPointer(), id::GetNewHardBreakpoint);
    ASSERT_NE(nullptr, lent);
    ASSERT_EQ(S_OK, Invoke(lent, id::SetAddress, {I8(0x08000104)}));
    driver.Calls.clear();
    EXPECT_TRUE(AskBool(lent, id::Enable));
    ASSERT_EQ(1u, driver.CallsOf("WriteWordChecked").size());
    EXPECT_EQ((DriverCall{"WriteWordChecked", {reg, 0x48000105}}), driver.CallsOf("WriteWordChecked")[0]);
  }
  // Both comparators are lent out and none was given back, so the answer is a null object, not an
  // error.
  EXPECT_EQ(nullptr, AskObject(manager.ToPointer(), id::GetNewHardBreakpoint));
}

TEST_F(Registration, AnAbsentManagerRaises) {
  EXPECT_THROW(registration.Register(driver, IDeviceDebugManager(), 2), Exception);
  // The failed call must not count comparators as registered, since a later call adds only those
  // beyond this count.
  EXPECT_EQ(0, registration.Registered());
}

// ---- EmbeddedICE watchpoint

constexpr DISPID kOpenJtagChannel = 509025, kCloseJtagChannel = 509026, kSetICERegister = 509027,
                 kDriverGetTovikDevice = 503753;

class Watchpoint : public DispatcherFixture {
protected:
  // The watchpoint member is created before this runs, when the fake has no answers prepared yet.
  // That works only because creation makes no calls on it.
  void SetUp() override {
    DispatcherFixture::SetUp();
    ice->Accept(kOpenJtagChannel);
    ice->Accept(kCloseJtagChannel);
    ice->Serve(kSetICERegister, "ii", [](std::vector<VARIANT*>&, VARIANT*) { return S_OK; });
    ice->ReturnObject(kDriverGetTovikDevice, AsDispatch(device));
  }
  // (register, value) of each EmbeddedICE register write, opening and closing as (-1, 0) and (-2, 0).
  std::vector<std::pair<long, long>> IceWrites() const {
    std::vector<std::pair<long, long>> r;
    for (const auto& c : ice->Calls()) {
      if (c.Id == kOpenJtagChannel) r.push_back({-1, 0});
      else if (c.Id == kCloseJtagChannel) r.push_back({-2, 0});
      else if (c.Id == kSetICERegister) r.push_back({c.Int(0), c.Int(1)});
    }
    return r;
  }
  Fake ice = MakeFake();
  Fake device = MakeFake();
  // The numbers are the unit's registers in the order control, control mask, data, data mask,
  // address, address mask, as the writes in the Enable test show.
  IHardBreakpoint watchpoint = TARMHardBreakpointPoint::Create(IARMEmbeddedICE(AsDispatch(ice)), 12, 13, 10, 11, 8, 9);
  IDispatch* W() const { return watchpoint.ToPointer(); }
};

TEST_F(Watchpoint, StartsResetWithoutTouchingTheTarget) {
  EXPECT_TRUE(ice->Calls().empty());
  // In EmbeddedICE a set mask bit takes that bit out of the comparison, so a full data mask
  // matches any data value.
  EXPECT_EQ(0xFFFFFFFFLL, AskInt64(W(), id::GetDataMask));
  EXPECT_EQ(0, AskInt64(W(), id::GetData));
  EXPECT_EQ(0, AskInt64(W(), id::GetAddress));
  EXPECT_EQ(0, AskInt64(W(), id::GetAddressMask));
}

TEST_F(Watchpoint, EnableProgramsTheUnitInOrder) {
  ASSERT_EQ(S_OK, Invoke(W(), id::SetAddress, {I8(0x00008001)}));
  ASSERT_EQ(S_OK, Invoke(W(), id::SetAddressMask, {I8(3)}));
  ASSERT_EQ(S_OK, Invoke(W(), id::SetData, {I8(0x1122334455667788LL)}));
  ASSERT_EQ(S_OK, Invoke(W(), id::SetDataMask, {I8(0xFF)}));
  ASSERT_EQ(S_OK, Invoke(W(), id::SetControl, {I8(0x1F)}));
  ASSERT_EQ(S_OK, Invoke(W(), id::SetControlMask, {I8(0xF7)}));
  EXPECT_TRUE(ice->Calls().empty()) << "setting values touches no target";

  EXPECT_TRUE(AskBool(W(), id::Enable));
  // Control is cleared first so that the unit cannot match on a mix of old and new values, and
  // written last with the enable bit added: 0x1F | 0x100 = 0x11F. The address loses bit 0 (0x8001
  // becomes 0x8000), and the data keeps its low 32 bits.
  const std::vector<std::pair<long, long>> enable = {{-1, 0}, {12, 0},          {9, 3},     {8, 0x8000},
                                                     {11, 0xFF}, {10, 0x55667788}, {13, 0xF7}, {12, 0x11F},
                                                     {-2, 0}};
  EXPECT_EQ(enable, IceWrites());
  EXPECT_TRUE(ice->KindErrors().empty());

  ice->ClearCalls();
  EXPECT_TRUE(AskBool(W(), id::Disable));
  EXPECT_EQ((std::vector<std::pair<long, long>>{{-1, 0}, {12, 0}, {-2, 0}}), IceWrites());

  // Reset keeps control and control mask and writes nothing.
  ice->ClearCalls();
  ASSERT_EQ(S_OK, Invoke(W(), id::Reset));
  EXPECT_TRUE(ice->Calls().empty());
  EXPECT_EQ(0x1F, AskInt64(W(), id::GetControl));
  EXPECT_EQ(0xF7, AskInt64(W(), id::GetControlMask));
  EXPECT_EQ(0xFFFFFFFFLL, AskInt64(W(), id::GetDataMask));
  EXPECT_EQ(0, AskInt64(W(), id::GetAddress));
  EXPECT_EQ(0, AskInt(W(), id::GetReplaced));
}

TEST_F(Watchpoint, AnswersTheDeviceOfItsDriver) {
  EXPECT_EQ(AsDispatch(device), AskObject(W(), id::GetTovikDevice));
  EXPECT_EQ(1u, ice->CallCount(kDriverGetTovikDevice));
}

TEST_F(Watchpoint, AHostErrorFailsTheOperationAndClosesTheChannel) {
  ice->FailWith(kSetICERegister, hostsim::Fault{});
  EXPECT_EQ(kE_UNEXPECTED, Invoke(W(), id::Enable));
  // The first register write fails and the remaining six are skipped, yet the channel is still
  // closed once.
  EXPECT_EQ(1u, ice->CallCount(kSetICERegister));
  EXPECT_EQ(1u, ice->CallCount(kCloseJtagChannel));
}

TEST_F(Watchpoint, LivesWhileItsAdapterIsReferenced) {
  // Counted while the watchpoint holds its own reference to the fake, which makes this count a
  // sign of whether the watchpoint is alive.
  const LONG held = ice->RefCount();
  ComRef<IUnknown> extra;
  ASSERT_EQ(S_OK, W()->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(extra.Receive())));
  watchpoint.Clear();
  EXPECT_EQ(held, ice->RefCount()) << "a reference taken through the adapter keeps the watchpoint";
  EXPECT_EQ(S_OK, Invoke(static_cast<IDispatch*>(extra.Get()), id::Disable));
  extra.Reset();
  EXPECT_EQ(held - 1, ice->RefCount()) << "the last reference frees the watchpoint and its record";
}

}  // namespace

}  // namespace bp_test
