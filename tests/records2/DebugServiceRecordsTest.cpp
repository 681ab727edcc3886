// Memory maps, breakpoints, flash writers and the device manager through their
// records: what the host (or the module's own served object) receives, and
// what comes back.
#include "ORV.SCH.RecordInterfaces.h"
#include "WireCheck.h"
#include "writers/WritersFixture.h"
#include "support/StoringProgram.h"
#include "ZUL.Types.h"

#include <array>

using namespace tvk;
namespace records2_test {

namespace {

// ---- Memory maps and breakpoints

using Breakpoints = RecordFamily;

// The values are chosen so that a cut to 32 bits would show: 0x1'0000'0004 would come back as 4.
// The small address 0x0800'0100 covers the other side, where a value that fits 32 bits must still
// be sent with the wide type.
TEST_F(Breakpoints, AddressesAndDataTravelAs64BitValues) {
  Fake soft = MakeFake(), hard = MakeFake();
  for (DISPID id : {503457, 503456, 508548}) soft->Accept(id);
  soft->ReturnInt64(508547, 0x1'0000'0004);
  // The top bit is set, so as a signed 64-bit number this is negative. The check below casts the
  // same literal the same way, which compares all the bits.
  hard->ReturnInt64(508557, int64_t(0xDEAD'BEEF'0000'0001));
  const ISoftBreakpoint breakpoint(AsDispatch(soft));

  // How the debug manager hands a breakpoint out.
  breakpoint.Reset();
  breakpoint.SetMemorySpace(1);
  breakpoint.SetAddress(0x0800'0100);  // fits in 32 bits, still VT_I8
  breakpoint.SetAddress(0x1'2345'6789);
  EXPECT_EQ(0x1'0000'0004, breakpoint.GetAddress());
  EXPECT_EQ(int64_t(0xDEAD'BEEF'0000'0001), IHardBreakpoint(AsDispatch(hard)).GetData());

  ExpectCalls({{503457, {}},
               {503456, {I4(1)}},
               {508548, {I8(0x0800'0100)}},
               {508548, {I8(0x1'2345'6789)}},
               {508547, {}}},
              soft);
}

// The counts 0 and 3 are simply the answers the fake was given, so they show that the record hands
// the host's integer back unchanged. The breakpoint travels as an object argument.
TEST_F(Breakpoints, DebugManagerSetUp) {
  Fake manager = MakeFake(), hard = MakeFake();
  manager->Accept(503968);
  manager->ReturnInt(503972, 0);
  manager->ReturnInt(503948, 3);
  const IDeviceDebugManager debugManager(AsDispatch(manager));

  debugManager.SetSoftbreakpointsRequireHardware(false);
  EXPECT_EQ(0, debugManager.GetHardBreakpointCount());
  EXPECT_EQ(3, debugManager.AddHardBreakPoint(IHardBreakpoint(AsDispatch(hard))));

  ExpectCalls({{503968, {Bool(false)}}, {503972, {}}, {503948, {Obj(AsDispatch(hard))}}}, manager);
  // The recorded calls are dropped before counting, so that a reference held by the record of the
  // call cannot be mistaken for one the manager's record kept.
  manager->ClearCalls();
  EXPECT_EQ(1, hard->RefCount());  // lent for the call only
}

using MemoryMaps = RecordFamily;

// Values flow from one fake to another: the index and bus name read from the architecture section
// are written into the logical one, which is then added both to that section and to the device's
// memory information. The expected I4(2) and AHB on the logical fake are thus the answers of the
// architecture fake.
TEST_F(MemoryMaps, SectionsAreJoinedAndReadBack) {
  Fake info = MakeFake(), arch = MakeFake(), logical = MakeFake();
  info->ReturnInt(503945, 0);
  info->ReturnInt(503946, 4);
  arch->ReturnInt(503917, 2);
  arch->ReturnString(503918, L"AHB");
  arch->ReturnInt(503935, 0);
  for (DISPID id : {503904, 503907, 503909}) logical->Accept(id);
  // On the wire the address is a signed 32-bit integer, here -536870912. The record must return
  // the same bits as the unsigned 0xE000'0000.
  logical->ReturnInt(503896, int32_t(0xE000'0000));
  logical->ReturnInt(503897, 0x1000);
  const IDeviceMemoryInformation memory(AsDispatch(info));
  const IDeviceMemoryArchitectureSection section(AsDispatch(arch));
  const IDeviceMemoryLogicalSection child(AsDispatch(logical));

  // A logical section made from an architecture section takes its index and bus.
  EXPECT_EQ(0, memory.AddArchitectureSection(section));
  child.SetDeviceMemoryIndex(section.GetDeviceMemoryIndex());
  child.SetBusName(section.GetBusName());
  child.SetParentMap(section);
  EXPECT_EQ(0, section.AddLogicalSection(child));
  // The two additions go to different objects, and their different answers, 0 from the section and
  // 4 from the memory information, tell them apart.
  EXPECT_EQ(4, memory.AddLogicalSection(child));
  EXPECT_EQ(0xE000'0000u, child.GetStartAddress());  // an address, unsigned
  EXPECT_EQ(0x1000u, child.GetSize());

  ExpectCalls({{503945, {Obj(AsDispatch(arch))}}, {503946, {Obj(AsDispatch(logical))}}}, info);
  ExpectCalls({{503917, {}}, {503918, {}}, {503935, {Obj(AsDispatch(logical))}}}, arch);
  ExpectCalls({{503904, {I4(2)}}, {503907, {Str(L"AHB")}}, {503909, {Obj(AsDispatch(arch))}}, {503896, {}}, {503897, {}}},
              logical);
}

// ---- Flash writers, reached through their record as the flash dialog does

// A writer served the way the module serves its flash writers: outputs go by
// reference.
class TWriterStandIn : public TAbstractSupportService {
public:
  // Declares what the matching TVK_SERVED_LEVEL_IMPL further down defines; the two belong
  // together, along with the table of rows.
  TVK_SERVED_LEVEL();

  // These fields keep the arguments of the last CompareImage call, so that a test can see which
  // parameter each value landed in.
  uint32_t Space = 0, StartAddress = 0, ByteCount = 0;
  // A bare pointer without a reference of its own: once the call is over it is good for comparing,
  // not for calling through.
  IDispatch* Image = nullptr;
  bool AutomaticChecksum = false;

  // The HRESULT tells whether the call worked, while the answer itself leaves through the last
  // parameter. A caller of the record sees that output as the return value.
  HRESULT InstallDriver(int32_t& installed) {
    installed = 1;  // installed: the reverse of a status
    return S_OK;
  }
  // The parameter order here is the served order that the record has to match. Start address and
  // byte count share a type, so the compiler would not notice if they were exchanged.
  HRESULT CompareImage(uint32_t space, IDataChunkImageInterface image, uint32_t startAddress, uint32_t byteCount,
                       bool automaticChecksum, int32_t& differences) {
    Space = space;
    Image = image.ToPointer();
    StartAddress = startAddress;
    ByteCount = byteCount;
    AutomaticChecksum = automaticChecksum;
    differences = 3;
    return S_OK;
  }
  // Serves a single memory space at index 0, running from 0x0800'0000 to 0x0801'FFFF inclusive,
  // which is 0x20000 bytes or 128 KB. An index out of range still succeeds, so a caller can tell
  // the difference only by what it put into the outputs beforehand.
  HRESULT GetFlashMemorySpace(uint32_t index, int32_t* space, uint32_t* start, uint32_t* end, int32_t* width) {
    if (index != 0) return S_OK;  // out of range: the outputs stay as they are
    *space = 1;
    *start = 0x0800'0000;
    *end = 0x0801'FFFF;
    *width = 32;
    return S_OK;
  }
};

// Ties dispatch ids to the methods above. The ids must be the ones the IFlashWriter record sends,
// or calls through the record would not reach these methods.
constexpr TServedRow<TWriterStandIn> kWriterRows[] = {
    TVK_SERVED_ROW(TWriterStandIn, 508717, InstallDriver),
    TVK_SERVED_ROW(TWriterStandIn, 508724, CompareImage),
    TVK_SERVED_ROW(TWriterStandIn, 508746, GetFlashMemorySpace),
};

}  // namespace

// Expanded between the two unnamed namespaces, at the scope of records2_test, where the class and
// its rows can still be named. It has to follow kWriterRows, which it takes as an argument.
TVK_SERVED_LEVEL_IMPL(TWriterStandIn, TAbstractSupportService, kWriterRows, L"FlashWriter")

namespace {

// Holds a served writer together with a record that talks to it, so a test can call through Record
// and then look at the fields of Writer. Members are initialised in the order they are declared,
// so Writer must stay ahead of Record, which is built from its pointer.
class FlashWriters : public RecordFamily {
protected:
  FlashWriters() : Writer(New<TWriterStandIn>()), Record(static_cast<IDispatch*>(Writer.Get())) {}
  ComRef<TWriterStandIn> Writer;
  IFlashWriter Record;
  Fake Image = MakeFake();
};

// The module's own writer over the simulated chip, through its record as the
// flash dialog calls it: each option alone reaches the writer's option of the
// same name. Only verify makes the writer compare, only preserve keeps the
// bytes after the image in its flash page, only reset after load leaves the
// programmed code running (this chip's writers add no checksum).
class ModuleWriter : public writers_test::DriverOnChip {};

TEST_F(ModuleWriter, ProgramOptionsArriveInTheirServedPositions) {
  namespace program = testsupport::storing_program;
  // Each row switches on one option and leaves the other three off. All four are booleans, so a
  // mix-up of positions compiles cleanly and shows only as the wrong effect on the chip.
  struct Row {
    const char* Name;
    bool AutomaticChecksum, PreserveSectorData, ResetAfterLoad, Verify;
  } rows[] = {{"automatic checksum", true, false, false, false},
              {"preserve sector data", false, true, false, false},
              {"reset after load", false, false, true, false},
              {"verify", false, false, false, true}};
  const IFlashWriter writer(Writer(0));
  const auto image = Image(program::kAddress, program::Bytes());
  // The first address past the image, where the neighbouring bytes are placed and looked at.
  const std::uint32_t after = program::kAddress + std::uint32_t(program::Bytes().size());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    // Written anew for each row, because programming without the preserve option wipes these bytes
    // and the next row needs them back.
    Preload(after, std::vector<std::uint8_t>(16, 0x11));
    // Drops the commands gathered so far, including those of the preload, so that the list taken
    // after programming belongs to this row alone.
    TakeCommands();
    EXPECT_EQ(0, writer.ProgramImage(0, IDataChunkImageInterface(ImageDispatch(image)), row.AutomaticChecksum,
                                     row.PreserveSectorData, row.ResetAfterLoad, row.Verify));
    // The host asks a few times; a running core goes on meanwhile.
    bool running = !row.ResetAfterLoad;
    // The variable starts as the opposite of the expected answer. A driver that left its output
    // untouched would therefore fail the check below instead of passing by luck.
    for (int poll = 0; poll < 4; ++poll) ASSERT_EQ(S_OK, Driver->ProcessorIsRunning(running));
    const auto commands = TakeCommands();
    // Command 56 has to appear when verify is set and must be absent in the other rows, so both
    // sides are compared as booleans.
    EXPECT_EQ(row.Verify, std::any_of(commands.begin(), commands.end(), [](const auto& c) { return c.Command == 56; }));
    // Erased flash reads 0xFF, so that value shows that the page was erased and its old contents
    // not put back.
    EXPECT_EQ(row.PreserveSectorData ? 0x11 : 0xFF, Peek(after, 1)[0]);
    EXPECT_EQ(row.ResetAfterLoad, running);
    // Whatever the option, the image itself must have been written in full.
    EXPECT_EQ(program::Bytes(), Peek(program::kAddress, program::Bytes().size()));
  }
}

// The start address and the byte count are given clearly different values, so an exchange would
// show in the writer's fields. The result 3 is the writer's differences output coming back as the
// return value.
TEST_F(FlashWriters, CompareTakesTheStartAddressBeforeTheByteCount) {
  EXPECT_EQ(3, Record.CompareImage(1, IDataChunkImageInterface(AsDispatch(Image)), 0x0800'0000, 0x400, true));
  EXPECT_EQ(1u, Writer->Space);
  EXPECT_EQ(0x0800'0000u, Writer->StartAddress);
  EXPECT_EQ(0x400u, Writer->ByteCount);
  EXPECT_TRUE(Writer->AutomaticChecksum);
}

// Looks at the same operations from the wire instead of from a served writer. The results are
// ignored; what counts is that spaces, addresses and counts go as 32-bit integers and the options
// as real booleans, not as integers 0 and 1.
TEST_F(FlashWriters, ImageOptionsGoAsBooleansAfterSpaceAndImage) {
  Fake host = MakeFake();
  host->ReturnInt(508719, 0);
  host->ReturnInt(508724, 0);
  const IFlashWriter writer(AsDispatch(host));
  const IDataChunkImageInterface image(AsDispatch(Image));
  writer.ProgramImage(0, image, /*AutomaticChecksum*/ true, /*PreserveSectorData*/ false, /*ResetAfterLoad*/ false,
                      /*Verify*/ true);
  writer.CompareImage(0, image, /*StartAddress*/ 0x0800'0000, /*ByteCount*/ 0x80, /*AutomaticChecksum*/ false);
  ExpectCalls({{508719, {I4(0), Obj(AsDispatch(Image)), Bool(true), Bool(false), Bool(false), Bool(true)}},
               {508724, {I4(0), Obj(AsDispatch(Image)), I4(0x0800'0000), I4(0x80), Bool(false)}}},
              host);
}

// The served writer answers 1 and the fake host 0, and both must arrive unchanged: the record does
// not turn the number into a status or a boolean.
TEST_F(FlashWriters, InstallAnswersOneWhenInstalled) {
  EXPECT_EQ(1, Record.InstallDriver());
  Fake host = MakeFake();
  host->ReturnInt(508717, 0);  // no program loaded
  EXPECT_EQ(0, IFlashWriter(AsDispatch(host)).InstallDriver());
}

// The outputs begin with values the writer does not produce, -1 and 7. Index 5 must leave them
// alone, which shows that the record neither clears them beforehand nor copies stray values back;
// index 0 then fills all four.
TEST_F(FlashWriters, FlashMemorySpaceComesBackThroughTheOutputs) {
  int32_t space = -1, width = -1;
  uint32_t start = 7, end = 7;
  Record.GetFlashMemorySpace(5, space, start, end, width);
  EXPECT_EQ(-1, space);
  EXPECT_EQ(7u, start);
  EXPECT_EQ(7u, end);
  EXPECT_EQ(-1, width);
  Record.GetFlashMemorySpace(0, space, start, end, width);
  EXPECT_EQ(1, space);
  EXPECT_EQ(0x0800'0000u, start);
  EXPECT_EQ(0x0801'FFFFu, end);
  EXPECT_EQ(32, width);
}

// The writer obtained from the list is handed back to it for selection and then asked for again,
// so the same object has to survive the trip out and in. The callback is called directly here; the
// fake writer merely records that it was given one.
TEST_F(FlashWriters, WriterListAndCallback) {
  Fake list = MakeFake(), writer = MakeFake(), callback = MakeFake();
  list->ReturnInt(508745, 1);
  list->ReturnObject(508742, AsDispatch(writer));
  list->Accept(508743);
  list->ReturnObject(508744, AsDispatch(writer));
  writer->ReturnString(508695, L"STM32F103 internal flash");
  writer->ReturnInt(508732, 0);
  callback->Accept(508715);
  callback->ReturnBool(508716, true);
  const IFlashWriters writers(AsDispatch(list));

  ASSERT_EQ(1, writers.GetFlashWriterCount());
  const IFlashWriter first = writers.GetFlashWriter(0);
  EXPECT_EQ(L"STM32F103 internal flash", first.GetDriverDeviceTitle());
  writers.SelectFlashWriter(first);
  // Compares object identity, not contents: both records must wrap the very pointer the list
  // returned.
  EXPECT_EQ(first.ToPointer(), writers.GetSelectedFlashWriter().ToPointer());
  const IFlashWriterCallback progress(AsDispatch(callback));
  EXPECT_EQ(0, first.SetFlashWriterCallback(progress));
  progress.SetProgress(0);
  progress.SetProgress(1000);
  EXPECT_TRUE(progress.IsAbortRequested());

  ExpectCalls({{508745, {}}, {508742, {I4(0)}}, {508743, {Obj(AsDispatch(writer))}}, {508744, {}}}, list);
  ExpectCalls({{508695, {}}, {508732, {Obj(AsDispatch(callback))}}}, writer);
  ExpectCalls({{508715, {I4(0)}}, {508715, {I4(1000)}}, {508716, {}}}, callback);
}

// ---- Device manager and vendor tools

using DeviceManager = RecordFamily;

// Two lookups go through a manager that is itself returned by the device manager, so the calls
// spread over several fakes. The fakes answer by dispatch id whatever the arguments are, which
// leaves the order of arguments to be proved by the call lists at the end.
TEST_F(DeviceManager, LookUpsCarryTheirArgumentsInOrder) {
  Fake manager = MakeFake(), generic = MakeFake(), families = MakeFake(), tools = MakeFake();
  manager->ReturnString(504001, L"");
  manager->ReturnBool(504007, false);
  manager->ReturnObject(504015, AsDispatch(generic));
  manager->ReturnObject(504014, AsDispatch(families));
  generic->ReturnString(503975, L"C:\\BSDL\\STM32F1_Medium.bsd");
  // The call succeeds but yields no object, which is different from an operation that fails.
  families->ReturnObject(503996, nullptr);
  tools->ReturnString(509004, L"C:\\Actel\\bin\\designer.exe");
  const IDeviceManager devices(AsDispatch(manager));

  devices.ShowDeviceInformation(L"GenericDevice", L"Mode=Browse");
  // Both spellings go out as given, and the host's answer is returned as it is; the record does no
  // comparing of its own.
  EXPECT_FALSE(devices.IsEquivalentDevice(L"STM32F103C8", L"stm32f103c8"));
  EXPECT_EQ(L"C:\\BSDL\\STM32F1_Medium.bsd", devices.GetGenericDeviceManager().GetBSDLFileName(0x4BA0'0477, 0x0641'0041));
  const IDeviceFamily family = devices.GetDeviceFamilyManager().GetDeviceFamily(L"Unknown");
  EXPECT_FALSE(family);  // an unknown family is an empty record, and asks nothing
  EXPECT_THROW(family.HasProperty(L"WM_DefaultIOStandard"), EEmptyRecord);
  EXPECT_EQ(L"C:\\Actel\\bin\\designer.exe", IVendorToolManager(AsDispatch(tools)).GetVendorToolPath(L"Actel", L"Designer"));

  ExpectCalls({{504001, {Str(L"GenericDevice"), Str(L"Mode=Browse")}},
               {504007, {Str(L"STM32F103C8"), Str(L"stm32f103c8")}},
               {504015, {}},
               {504014, {}}},
              manager);
  ExpectCalls({{503975, {I4(0x4BA0'0477), I4(0x0641'0041)}}}, generic);
  ExpectCalls({{503996, {Str(L"Unknown")}}}, families);
  ExpectCalls({{509004, {Str(L"Actel"), Str(L"Designer")}}}, tools);
}

}  // namespace

}  // namespace records2_test
