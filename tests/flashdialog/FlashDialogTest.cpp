// The flash memory utility dialog over recording writers: construction and
// settings, refused input, every job with its transaction and callback, abort.
#include "FlashDialogFixture.h"
#include "ExtDlgs.h"
#include "Extension.Util.h"
#include "SimHost.h"
#include "SimScript.h"
#include "support/RealInput.h"
#include "support/SpiStack.h"
#include "Tovik.Classes.FlashDevices.h"

#include <algorithm>
#include <utility>

namespace flashdialog_test {

using tvk::TFlashMemoryUtilityForm;
using Log = std::vector<std::wstring>;

// The last flash space the writer was given.
Space LastSpace(const Writer& w) { return w.Spaces.empty() ? Space{-1, 0, 0, 0} : w.Spaces.back(); }

TEST_F(FlashDialog, OneWriterFillsTheFieldsFromItsSpaceAndServesTheCallbackUntilFreed) {
  TFlashMemoryUtilityForm& f = Open();
  EXPECT_TRUE(f.Initialized());
  EXPECT_EQ(1, List->Selections);  // the only entry selects writer 0
  EXPECT_EQ(0, f.FlashDeviceDropDownList->ItemIndex());
  for (auto* edit : {f.EditFlashBaseAddress, f.editTargetAddress, f.EditEraseStartAddress, f.EditEraseEndAddress})
    EXPECT_EQ(L"0x08000000", edit->Text());
  EXPECT_EQ(L"131072", f.EditFlashSize->Text());
  EXPECT_EQ(2, f.comboFlashWidths->Items().Count());  // 8 and 16; 32 unsupported
  EXPECT_EQ(L"16", f.comboFlashWidths->Text());
  for (auto* edit : {f.EditStartSectorNumber, f.EditEndSectorNumber, f.EditBlankCheckStart, f.EditBlankCheckEnd})
    EXPECT_EQ(L"0", edit->Text());
  EXPECT_EQ(L"Flash Memory Controller", f.Caption());
  EXPECT_EQ(670, f.Height());
  EXPECT_EQ(f.CallbackDispatch(), Main.Callback);
  EXPECT_EQ(L"KByte", f.comboFlashSizeUnits->Items().Get(1));
  EXPECT_EQ(0, f.comboFlashSizeUnits->ItemIndex());
  EXPECT_TRUE(Main.Log.empty());  // nothing is installed before a job
  Form.reset();
  EXPECT_EQ(nullptr, Main.Callback);  // an empty callback on every writer
}

// A list whose first place holds no writer lists the one writer it has:
// that writer is the one selected, and the fields are its own.
TEST_F(FlashDialog, TheOnlyEntryOfAListWithAnEmptyFirstPlaceSelectsItsOwnWriter) {
  TFlashMemoryUtilityForm& f = Open({nullptr, &Main});
  ASSERT_EQ(1, f.FlashDeviceDropDownList->Items().Count());
  EXPECT_EQ(&Main, List->Selected);
  EXPECT_EQ(static_cast<IDispatch*>(&Main), f.FlashUtility().ToPointer());
  EXPECT_EQ(0, f.FlashDeviceDropDownList->ItemIndex());
  EXPECT_EQ(L"0x08000000", f.EditFlashBaseAddress->Text());
  EXPECT_EQ(L"131072", f.EditFlashSize->Text());
}

// The writers' call logs keep the first dialog's callback, which goes with
// that dialog: a second dialog over the same writers works as the first.
TEST_F(FlashDialog, TwoDialogsMadeAndFreedInTurnOverTheSameWritersEachServeTheirJobs) {
  std::vector<IDispatch*> callbacks;
  for (int round = 0; round < 2; ++round) {
    TFlashMemoryUtilityForm& f = Open();
    EXPECT_EQ(f.CallbackDispatch(), Main.Callback) << round;
    callbacks.push_back(f.CallbackDispatch());
    std::vector<long> bar;
    Main.DuringJob = [&](Writer& w) {
      w.Progress(250 + round);
      bar.push_back(f.progressMainProgressBar->Position());
    };
    Main.Log.clear();
    f.ButtonEraseSectorRangeClick(nullptr);
    EXPECT_EQ((Log{L"install", L"erase 0 0 0", L"uninstall"}), Main.Log) << round;
    EXPECT_EQ(std::vector<long>{250 + round}, bar) << round;
    Main.DuringJob = nullptr;
    Form.reset();
    EXPECT_EQ(nullptr, Main.Callback) << round;
  }
  // Both callbacks are in the log by identity; the log goes with the writer.
  std::size_t logged = 0;
  for (const hostsim::LoggedCall& call : Main.Calls())
    if (call.Id == 508732 && call.Type(0) == VT_DISPATCH && call.Args[0].pdispVal)
      logged += std::find(callbacks.begin(), callbacks.end(), call.Args[0].pdispVal) != callbacks.end();
  EXPECT_EQ(2u, logged);
}

TEST_F(FlashDialog, AWriterWithoutSpacesGivesZeroAddressesAndAChangeOfWriterRereadsItsSpace) {
  Writer bare{L"Bare", {}};
  Writer other{L"Other", {{0, 0x10000000, 0x10400000, 16}}};
  TFlashMemoryUtilityForm& f = Open({&bare, &other});
  for (auto* edit : {f.EditFlashBaseAddress, f.editTargetAddress, f.EditEraseStartAddress, f.EditEraseEndAddress})
    EXPECT_EQ(L"0x00000000", edit->Text());
  EXPECT_EQ(0, List->Selections);  // two entries: nothing selected for the user
  f.FlashDeviceDropDownList->SetItemIndex(1);
  f.FlashDeviceChange(nullptr);
  EXPECT_EQ(&other, List->Selected);
  EXPECT_EQ(L"0x10000000", f.EditFlashBaseAddress->Text());
  EXPECT_EQ(L"4194304", f.EditFlashSize->Text());
  Form.reset();  // before its writers
}

// The user picks another writer (Down in the device list) whose flash
// information cannot be read: its space count, its first space or its
// default width fails once. The change does not take: the error box shows,
// and the list, the driver's selection, the fields and the jobs are the
// writer's the dialog had, so that a size typed next goes to that writer at
// its own base. Picked again, healed, the other writer is shown. Each
// writer's own space is the oracle of what the fields show.
TEST_F(FlashDialog, AWriterChangeWhoseReadFailsKeepsTheWriterTheDialogHad) {
  struct TShownErrors {
    decltype(tvk::Application().OnException) Saved = std::exchange(tvk::Application().OnException, nullptr);
    ~TShownErrors() { tvk::Application().OnException = Saved; }
  } shown;
  const auto expectShowing = [&](TFlashMemoryUtilityForm& f, Writer& w, int entry, const wchar_t* width) {
    EXPECT_EQ(entry, f.FlashDeviceDropDownList->ItemIndex());
    EXPECT_EQ(&w, List->Selected);
    EXPECT_EQ(tvk::IFlashWriter(&w).ToPointer(), f.FlashUtility().ToPointer());
    const Space space = LastSpace(w);
    const tvk::WideString base = tvk::FormatHex0x(space.Start, 8);
    for (auto* edit : {f.EditFlashBaseAddress, f.editTargetAddress, f.EditEraseStartAddress, f.EditEraseEndAddress})
      EXPECT_EQ(base, edit->Text()) << edit->Name();
    EXPECT_EQ(std::to_wstring(space.End - space.Start), f.EditFlashSize->Text());
    EXPECT_EQ(width, f.comboFlashWidths->Text());
    for (tvk::TButton* job : {f.ButtonEraseSectorRange, f.ButtonBlankCheck})
      EXPECT_TRUE(job->Enabled()) << job->Name();
  };
  struct Row {
    const char* Read;
    DISPID Id;
  } rows[] = {{"the space count", 508726}, {"the first space", 508746}, {"the default width", 508734}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Read);
    Main.Spaces = {{0, 0x08000000, 0x08020000, 16}};
    Writer other{L"Other", {{0, 0x10000000, 0x10400000, 8}}};
    other.ReturnInt(508734, 8);
    TFlashMemoryUtilityForm& f = Open({&Main, &other});
    f.Show();
    testsupport::Settle();
    expectShowing(f, Main, 0, L"16");

    ASSERT_TRUE(testsupport::TakeKeyboard(f.FlashDeviceDropDownList->Handle()));
    Boxes.Clear();
    other.FailWith(row.Id, hostsim::Fault{});
    testsupport::PressKey(VK_DOWN);
    testsupport::Settle();
    other.Heal(row.Id);
    EXPECT_EQ(1u, Boxes.All().size());
    expectShowing(f, Main, 0, L"16");

    ASSERT_TRUE(testsupport::TakeKeyboard(f.EditFlashSize->Handle()));
    testsupport::PressKey(VK_END);
    testsupport::KeyDown(VK_SHIFT);  // held while the edit handles Home
    testsupport::PressKey(VK_HOME);
    testsupport::KeyUp(VK_SHIFT);
    testsupport::TypeText(L"1024");
    testsupport::Settle();
    EXPECT_EQ(0x08000000u, LastSpace(Main).Start);
    EXPECT_EQ(0x08000400u, LastSpace(Main).End);
    EXPECT_EQ(0x10000000u, LastSpace(other).Start);
    EXPECT_EQ(0x10400000u, LastSpace(other).End);

    ASSERT_TRUE(testsupport::TakeKeyboard(f.FlashDeviceDropDownList->Handle()));
    testsupport::PressKey(VK_DOWN);
    testsupport::Settle();
    expectShowing(f, other, 1, L"8");
    EXPECT_EQ(1u, Boxes.All().size());
    f.Hide();
    Form.reset();  // before its writers
  }
}

// The user types a size while the writer refuses once the call that clears
// its spaces or the one that adds the new space: the writer keeps the space
// it had, which the fields still show, and the next keystroke gives it the
// space typed.
TEST_F(FlashDialog, ASpaceChangeRefusedPartwayLeavesTheWriterTheSpaceItHad) {
  struct TShownErrors {
    decltype(tvk::Application().OnException) Saved = std::exchange(tvk::Application().OnException, nullptr);
    ~TShownErrors() { tvk::Application().OnException = Saved; }
  } shown;
  DISPID refuseNext = 0;  // the writer's next call of it fails, once
  Main.On(508725, [&](std::vector<VARIANT*>&, VARIANT*) {
    if (refuseNext == 508725) {
      refuseNext = 0;
      return E_FAIL;
    }
    Main.Spaces.clear();
    return S_OK;
  });
  Main.On(508727, [&](std::vector<VARIANT*>& a, VARIANT* r) {
    if (refuseNext == 508727) {
      refuseNext = 0;
      return E_FAIL;
    }
    Main.Spaces.push_back({ArgLong(a[0]), (unsigned long)ArgLong(a[1]), (unsigned long)ArgLong(a[2]), ArgLong(a[3])});
    hostsim::SetResultInt(r, 0);
    return S_OK;
  });
  for (const DISPID refused : {508725, 508727}) {
    SCOPED_TRACE(refused);
    Main.Spaces = {{0, 0x08000000, 0x08020000, 16}};
    TFlashMemoryUtilityForm& f = Open();
    f.Show();
    testsupport::Settle();
    ASSERT_TRUE(testsupport::TakeKeyboard(f.EditFlashSize->Handle()));
    testsupport::PressKey(VK_END);
    testsupport::KeyDown(VK_SHIFT);
    testsupport::PressKey(VK_HOME);
    testsupport::KeyUp(VK_SHIFT);
    Boxes.Clear();
    refuseNext = refused;
    testsupport::TypeText(L"1");
    testsupport::Settle();
    EXPECT_EQ(0, refuseNext) << "refused once";
    EXPECT_EQ(1u, Boxes.All().size());
    ASSERT_EQ(1u, Main.Spaces.size());
    EXPECT_EQ(0x08000000u, LastSpace(Main).Start);
    EXPECT_EQ(0x08020000u, LastSpace(Main).End);
    EXPECT_EQ(16, LastSpace(Main).Width);

    testsupport::TypeText(L"0");
    testsupport::Settle();
    ASSERT_EQ(1u, Main.Spaces.size());
    EXPECT_EQ(0x08000000u, LastSpace(Main).Start);
    EXPECT_EQ(0x0800000Au, LastSpace(Main).End);
    f.Hide();
    Form.reset();
  }
}

// A base or size typed key by key whose first keys parse ("0" of "0xZZ",
// "12" of "12x") but which is refused as a whole: the writer holds the space
// it had, while typing and once the user leaves the field and is told; a text
// that parses whole gives the writer its space as it is typed.
TEST_F(FlashDialog, AHalfTypedSettingThatIsRefusedWholeLeavesTheWriterTheSpaceItHad) {
  struct TRow {
    const char* Name;
    tvk::TXPHistoryEdit* TFlashMemoryUtilityForm::*Field;
    const wchar_t* Typed;
    unsigned long Start, End;  // the writer's space after the typing
    std::size_t Told;          // boxes once the field is left
  };
  using F = TFlashMemoryUtilityForm;
  const TRow rows[] = {
      {"base 0xZZ", &F::EditFlashBaseAddress, L"0xZZ", 0x08000000, 0x08020000, 1},
      {"base 0x0800100Z", &F::EditFlashBaseAddress, L"0x0800100Z", 0x08000000, 0x08020000, 1},
      {"size 12x", &F::EditFlashSize, L"12x", 0x08000000, 0x08020000, 1},
      {"base 0x08001000", &F::EditFlashBaseAddress, L"0x08001000", 0x08001000, 0x08021000, 0},
      {"size 1024", &F::EditFlashSize, L"1024", 0x08000000, 0x08000400, 0},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    Main.Spaces = {{0, 0x08000000, 0x08020000, 16}};
    TFlashMemoryUtilityForm& f = Open();
    f.Show();
    testsupport::Settle();
    ASSERT_TRUE(testsupport::TakeKeyboard((f.*row.Field)->Handle()));
    testsupport::PressKey('A', {VK_CONTROL});
    Boxes.Clear();
    testsupport::TypeText(row.Typed);
    testsupport::Settle();
    ASSERT_EQ(row.Typed, (f.*row.Field)->Text());
    EXPECT_EQ(0u, Boxes.All().size()) << "typing is not interrupted";
    ASSERT_EQ(1u, Main.Spaces.size());
    EXPECT_EQ(row.Start, LastSpace(Main).Start);
    EXPECT_EQ(row.End, LastSpace(Main).End);

    testsupport::PressKey(VK_TAB);
    testsupport::Settle();
    EXPECT_EQ(row.Told, Boxes.All().size());
    ASSERT_EQ(1u, Main.Spaces.size());
    EXPECT_EQ(row.Start, LastSpace(Main).Start);
    EXPECT_EQ(row.End, LastSpace(Main).End);
    f.Hide();
    Form.reset();
  }
}

// The module's serial writer (no design behind the link): one entry per
// device it knows, the SPI rows with their start values in place of the base
// address, the dialog 56 pixels taller and the size fixed.
TEST_F(FlashDialog, ASerialWriterShowsItsSPIRowsAndItsDevices) {
  TFlashMemoryUtilityForm& f = OpenSerial();
  const tvk::TStrings& devices = f.FlashDeviceDropDownList->Items();
  ASSERT_LT(1, devices.Count());
  EXPECT_EQ(0, SerialList->CallCount(508743)) << "several entries: the user chooses";
  EXPECT_NE(-1, devices.IndexOf(L"Embedded Flash - M25P80"));
  EXPECT_EQ(devices.IndexOf(tvk::IFlashWriter(SerialDispatch()).GetDriverDeviceTitle()),
            f.FlashDeviceDropDownList->ItemIndex());
  ExpectShown({{f.SPIBaseAddressLabel, true, true},      {f.EditSPIBaseAddress, true, true},
               {f.SPIInstanceDropDownList, false, true}, {f.EditSPIClockFreq, true, true},
               {f.comboSPIClockFreqUnits, true, true},   {f.EditProcessorClockFreq, true, true},
               {f.comboProcClockFreqUnits, true, true},  {f.EditFlashBaseAddress, false, true},
               {f.ButtonCfiQuery, false, true},          {f.EditFlashSize, true, false},
               {f.comboFlashSizeUnits, true, false},     {f.comboFlashWidths, true, false}});
  EXPECT_EQ(L"0xFF000000", f.EditSPIBaseAddress->Text());
  EXPECT_EQ(L"2500000", f.EditSPIClockFreq->Text());
  EXPECT_EQ(L"50000000", f.EditProcessorClockFreq->Text());
  EXPECT_EQ(670 + 56, f.Height());
  EXPECT_EQ(132, f.FlashSizeLabel->Top());
  EXPECT_EQ(f.XPGroupBox1->Top() + 134 + 56, f.XPGroupBox1->Top() + f.XPGroupBox1->Height());
  Form.reset();  // before its writer
}

// The device manager's driver for the link decides the flash information:
// a driver of processors ("PROC") shows it for two or more writers only, and
// with one the dialog is as tall as the main and status panels plus 40.
TEST_F(FlashDialog, AProcessorDriverWithOneWriterHidesTheFlashInformation) {
  const std::wstring system = SystemFolder();
  Writer other{L"Other"};
  struct Row {
    bool Processor;
    std::vector<Writer*> Writers;
    bool Shown;
    int Height;
  } rows[] = {{true, {&Main}, false, 449 + 40 + 40},
              {true, {&Main, &other}, true, 141 + 449 + 40 + 40},
              {false, {&Main}, true, 141 + 449 + 40 + 40}};
  for (const Row& row : rows) {
    auto driver = hostsim::SimRef<hostsim::FakeHostObject>::Adopt(new hostsim::FakeHostObject);
    driver->On(503761, [&row](std::vector<VARIANT*>& a, VARIANT* r) {
      hostsim::SetResultBool(r, row.Processor && hostsim::ArgString(a[0]) == L"PROC");
      return S_OK;
    });
    auto device = hostsim::SimRef<hostsim::FakeHostObject>::Adopt(new hostsim::FakeHostObject);
    device->ReturnObject(hostsim::disp::TovikDevice_GetDriver, driver.Get());
    ASSERT_TRUE(hostsim::SetDriverManagerDevice(system, L"STM32F103RB", device.Get()));
    TFlashMemoryUtilityForm& f = Open(row.Writers);
    EXPECT_EQ(row.Shown, f.panelADVANCED->Visible()) << row.Processor << " " << row.Writers.size();
    EXPECT_EQ(row.Height, f.Height()) << row.Processor << " " << row.Writers.size();
    EXPECT_EQ(row.Shown ? 141 : 0, f.panelMAIN->Top());
    EXPECT_EQ(f.panelMAIN->Top() + 449 + 3, f.panelStatus->Top());
    Form.reset();
    hostsim::SetDriverManagerDevice(system, L"STM32F103RB", nullptr);
  }
}

// The SPI rows typed into, shown modally: the first step of a job (here the
// blank check's start field, which takes it at every change) hands the
// writer's selected controller the base address as the dialog parsed it, in
// a form the controller's own integer reading takes, and both clocks in Hz,
// converted from the units chosen beside them.
TEST_F(FlashDialog, TheSerialWritersControllerGetsTheParsedBaseAndTheClocksInHz) {
  OpenSerial();
  tvk::TRemoteExecuteBaseDriverSerialFlash* writer = Serial.Get();
  struct Row {
    const wchar_t *Base, *SpiClock, *SpiUnit, *CpuClock, *CpuUnit;
    const wchar_t *SpiHz, *CpuHz, *StartSector, *Handed;
    std::int64_t Value;
  } rows[] = {{L"0xFF000400", L"2500", L"KHz", L"72", L"MHz", L"2500000", L"72000000", L"1", L"0xFF000400", 0xFF000400},
              {L"0x4001_3000", L"1", L"MHz", L"8000000", L"Hz", L"1000000", L"8000000", L"2", L"0x40013000", 0x40013000},
              {L"64k", L"1", L"MHz", L"8000000", L"Hz", L"1000000", L"8000000", L"3", L"0x00010000", 0x10000}};
  for (const Row& row : rows) {
    hostsim::SimScript script;
    script.Paste(L"EditSPIBaseAddress", row.Base)
        .Paste(L"EditSPIClockFreq", row.SpiClock)
        .Choose(L"comboSPIClockFreqUnits", row.SpiUnit)
        .Paste(L"EditProcessorClockFreq", row.CpuClock)
        .Choose(L"comboProcClockFreqUnits", row.CpuUnit)
        .Paste(L"EditBlankCheckStart", row.StartSector)
        .Click(L"buttonClose");
    script.Start();
    Form->ShowModal();
    EXPECT_TRUE(script.Finished()) << testing::PrintToString(script.Failure());
    const tvk::TSPIData& selected = writer->SelectedSPI();
    EXPECT_EQ(row.Handed, selected.FSPIBaseAddress) << row.Base;
    std::int64_t read = 0;
    EXPECT_TRUE(tvk::TryParseInt64(selected.FSPIBaseAddress, read)) << row.Base;
    EXPECT_EQ(row.Value, read) << row.Base;
    EXPECT_EQ(row.SpiHz, selected.FSPIClockFreq);
    EXPECT_EQ(row.CpuHz, selected.FProcessorClockFreq);
  }
  EXPECT_TRUE(Boxes.All().empty());
  Form.reset();  // before its writer
}

// A clock that fits 32 bits as typed but not once converted to Hz is refused
// with its field's message, and the controller keeps the clocks it had.
TEST_F(FlashDialog, AClockPastThirtyTwoBitsInHzIsRefusedAndTheControllerKeepsItsClocks) {
  OpenSerial();
  tvk::TRemoteExecuteBaseDriverSerialFlash* writer = Serial.Get();
  struct Row {
    const wchar_t *Edit, *Units, *Message, *StartSector;  // a new sector each row: its change starts the step
  } rows[] = {{L"EditSPIClockFreq", L"comboSPIClockFreqUnits", L"Please enter a valid SPI clock frequency!", L"1"},
              {L"EditProcessorClockFreq", L"comboProcClockFreqUnits", L"Please enter a valid system clock frequency!",
               L"2"}};
  for (const Row& row : rows) {
    const tvk::TSPIData before = writer->SelectedSPI();
    Boxes.Clear();
    hostsim::SimScript script;
    script.Paste(row.Edit, L"5000")
        .Choose(row.Units, L"MHz")
        .Paste(L"EditBlankCheckStart", row.StartSector)
        .Click(L"buttonClose");
    script.Start();
    Form->ShowModal();
    EXPECT_TRUE(script.Finished()) << testing::PrintToString(script.Failure());
    EXPECT_EQ(std::vector<std::wstring>{row.Message}, Boxes.Texts()) << row.Edit;
    EXPECT_EQ(before.FSPIClockFreq, writer->SelectedSPI().FSPIClockFreq) << row.Edit;
    EXPECT_EQ(before.FProcessorClockFreq, writer->SelectedSPI().FProcessorClockFreq) << row.Edit;
    // Back to a clock that fits, for the next row.
    hostsim::SimScript reset;
    reset.Choose(row.Units, L"Hz").Click(L"buttonClose");
    reset.Start();
    Form->ShowModal();
  }
  Form.reset();  // before its writer
}

// With the link's project an embedded design of two SPI controllers: the
// SPI instance list in place of the base address, the base fixed, both
// clocks the design's and disabled; choosing the other instance selects its
// controller, and a job's first step hands that controller its own base.
TEST_F(FlashDialog, ADesignsSPIControllersAreListedAndTheChosenOneKeepsItsOwnBase) {
  const std::wstring platform = L"C:\\Design\\Platform.SwPlatform";
  testsupport::Controller second;
  second.Base = L"0xFF100000";
  testsupport::FakeStack stack(testsupport::StackItems({testsupport::Controller{}, second}));
  auto project = hostsim::SimRef<hostsim::SimProject>::Adopt(new hostsim::SimProject(L"C:\\Design\\Out.hex"));
  project->ReturnString(501469, platform);  // the software platform file
  Link->SetProject(project);
  Host.AddDocument(platform).ReturnObject(508788, testsupport::AsDispatch(stack.Sync));
  TFlashMemoryUtilityForm& f = OpenSerial();
  tvk::TRemoteExecuteBaseDriverSerialFlash* writer = Serial.Get();
  EXPECT_EQ(2, f.SPIInstanceDropDownList->Items().Count());
  ExpectShown({{f.SPIInstanceDropDownList, true, true}, {f.EditSPIBaseAddress, false, false},
               {f.EditSPIClockFreq, true, false},        {f.comboSPIClockFreqUnits, true, false},
               {f.EditProcessorClockFreq, true, false},  {f.comboProcClockFreqUnits, true, false}});
  EXPECT_EQ(L"1000000", f.EditSPIClockFreq->Text());
  EXPECT_EQ(L"50000000", f.EditProcessorClockFreq->Text());
  EXPECT_EQ(L"0xFF100000", writer->SelectedSPI().FSPIBaseAddress) << "the last controller found";
  EXPECT_EQ(L"L2", f.SPIInstanceDropDownList->Text()) << "the list shows the writer's controller";

  hostsim::SimScript script;
  script.Choose(L"SPIInstanceDropDownList", L"L1")
      .Paste(L"EditBlankCheckStart", L"1")  // a job's first step, taken at every change
      .Click(L"buttonClose");
  script.Start();
  Form->ShowModal();
  EXPECT_TRUE(script.Finished()) << testing::PrintToString(script.Failure());
  EXPECT_EQ(L"0xFF000000", writer->SelectedSPI().FSPIBaseAddress);
  EXPECT_EQ(L"1000000", writer->SelectedSPI().FSPIClockFreq);
  EXPECT_EQ(L"50000000", writer->SelectedSPI().FProcessorClockFreq);
  EXPECT_TRUE(Boxes.All().empty());
  Form.reset();  // before its writer
}

// A controller whose base the design writes so that it names no 32-bit
// address (past 32 bits, a stray letter): a job's first step refuses it,
// whether the list starts on it or the user chooses it, and never hands that
// controller the start value or the base of the controller shown before.
struct UnreadableBaseRow {
  const wchar_t *First, *Second, *Choose;  // the controllers' bases; the one the user chooses
};
class FlashDialogUnreadableBase : public FlashDialog, public ::testing::WithParamInterface<UnreadableBaseRow> {};

TEST_P(FlashDialogUnreadableBase, IsRefusedNotTakenFromAnotherController) {
  const UnreadableBaseRow& row = GetParam();
  const std::wstring platform = L"C:\\Design\\Platform.SwPlatform";
  testsupport::Controller first, second;
  first.Base = row.First;
  second.Base = row.Second;
  testsupport::FakeStack stack(testsupport::StackItems({first, second}));
  auto project = hostsim::SimRef<hostsim::SimProject>::Adopt(new hostsim::SimProject(L"C:\\Design\\Out.hex"));
  project->ReturnString(501469, platform);
  Link->SetProject(project);
  Host.AddDocument(platform).ReturnObject(508788, testsupport::AsDispatch(stack.Sync));
  OpenSerial();
  tvk::TRemoteExecuteBaseDriverSerialFlash* writer = Serial.Get();
  Boxes.Clear();
  hostsim::SimScript script;
  if (row.Choose) script.Choose(L"SPIInstanceDropDownList", row.Choose);
  script.Paste(L"EditBlankCheckStart", L"1").Click(L"buttonClose");  // a job's first step
  script.Start();
  Form->ShowModal();
  EXPECT_TRUE(script.Finished()) << testing::PrintToString(script.Failure());
  const std::wstring unreadable = row.Choose ? row.First : row.Second;
  EXPECT_EQ(std::vector<std::wstring>{L"Please enter a valid base SPI address!"}, Boxes.Texts()) << unreadable;
  EXPECT_EQ(unreadable, writer->SelectedSPI().FSPIBaseAddress) << "the controller keeps the design's own base";
  Form.reset();  // before its writer
}

INSTANTIATE_TEST_SUITE_P(Rows, FlashDialogUnreadableBase,
                         ::testing::Values(UnreadableBaseRow{L"0x1_0000_0000", L"0xFF100000", L"L1"},  // past 32 bits
                                           UnreadableBaseRow{L"0xFF00000G", L"0xFF100000", L"L1"},     // a stray letter
                                           UnreadableBaseRow{L"0xFF000000", L"0xFF10000G", nullptr}));  // the list's own

// The SPI clock field shows the chosen controller's own clock, never the
// one shown before it (nor its unit): a clock the design leaves empty is the
// start value in Hz, editable; one it gives but that is no number stays as
// written, and a job's first step refuses it rather than run the controller
// at another's rate.
struct DesignClockRow {
  const wchar_t *First, *Second;        // the controllers' spi_frequency options
  std::vector<std::wstring> Choices;    // the instances the user chooses, in turn
  const wchar_t* UnitAfterFirstChoice;  // the user's unit for the clock shown then
  const wchar_t* Shown;                 // the field, and the clock the controller is handed
  bool Editable;
  const wchar_t* Refusal;  // the job's box, if any
};
class FlashDialogDesignClock : public FlashDialog, public ::testing::WithParamInterface<DesignClockRow> {};

TEST_P(FlashDialogDesignClock, IsTheChosenControllersOwn) {
  const DesignClockRow& row = GetParam();
  const std::wstring platform = L"C:\\Design\\Platform.SwPlatform";
  testsupport::Controller first, second;
  second.Base = L"0xFF100000";
  first.Driver->Options[L"spi_frequency"] = row.First;
  second.Driver->Options[L"spi_frequency"] = row.Second;
  testsupport::FakeStack stack(testsupport::StackItems({first, second}));
  auto project = hostsim::SimRef<hostsim::SimProject>::Adopt(new hostsim::SimProject(L"C:\\Design\\Out.hex"));
  project->ReturnString(501469, platform);
  Link->SetProject(project);
  Host.AddDocument(platform).ReturnObject(508788, testsupport::AsDispatch(stack.Sync));
  TFlashMemoryUtilityForm& f = OpenSerial();
  tvk::TRemoteExecuteBaseDriverSerialFlash* writer = Serial.Get();
  Boxes.Clear();
  hostsim::SimScript script;
  for (const std::wstring& choice : row.Choices) {
    script.Choose(L"SPIInstanceDropDownList", choice);
    if (row.UnitAfterFirstChoice && &choice == &row.Choices.front())
      script.Choose(L"comboSPIClockFreqUnits", row.UnitAfterFirstChoice);
  }
  script.Paste(L"EditBlankCheckStart", L"1").Click(L"buttonClose");  // a job's first step
  script.Start();
  Form->ShowModal();
  EXPECT_TRUE(script.Finished()) << testing::PrintToString(script.Failure());
  const std::wstring chosen = row.Choices.empty() ? L"L2" : row.Choices.back();
  EXPECT_EQ(chosen, f.SPIInstanceDropDownList->Text());
  EXPECT_EQ(row.Shown, f.EditSPIClockFreq->Text());
  EXPECT_EQ(L"Hz", f.comboSPIClockFreqUnits->Text());
  EXPECT_EQ(row.Editable, f.EditSPIClockFreq->Enabled());
  EXPECT_EQ(row.Editable, f.comboSPIClockFreqUnits->Enabled());
  EXPECT_EQ(row.Refusal ? std::vector<std::wstring>{row.Refusal} : std::vector<std::wstring>{}, Boxes.Texts());
  EXPECT_EQ(row.Shown, writer->SelectedSPI().FSPIClockFreq) << "the clock the controller is handed";
  EXPECT_EQ(chosen == L"L1" ? L"0xFF000000" : L"0xFF100000", writer->SelectedSPI().FSPIBaseAddress);
  Form.reset();  // before its writer
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FlashDialogDesignClock,
    ::testing::Values(
        // empty or blank: the start value in Hz, editable
        DesignClockRow{L"1000000", L"", {L"L1", L"L2"}, L"KHz", L"2500000", true, nullptr},
        DesignClockRow{L"1000000", L"  ", {L"L1", L"L2"}, nullptr, L"2500000", true, nullptr},
        DesignClockRow{L"", L"1000000", {L"L1"}, nullptr, L"2500000", true, nullptr},
        DesignClockRow{L"", L"1000000", {L"L1", L"L2"}, nullptr, L"1000000", false, nullptr},
        // no number: as written, and refused, chosen or the list's own
        DesignClockRow{L"1000000", L"2_500_00G", {L"L1", L"L2"}, nullptr, L"2_500_00G", false,
                       L"Please enter a valid SPI clock frequency!"},
        DesignClockRow{L"1000000", L"2_500_00G", {}, nullptr, L"2_500_00G", false,
                       L"Please enter a valid SPI clock frequency!"}));

TEST_F(FlashDialog, SettingsConfigureTheSpaceInBytesWithUnderscoresAndUnits) {
  TFlashMemoryUtilityForm& f = Open();
  struct Row {
    const wchar_t *Base, *Size;
    int Unit;
    unsigned long Start, End;
  } rows[] = {{L"0x0800_0000", L"1024", 0, 0x08000000, 0x08000400}, {L"0x20000000", L"2", 1, 0x20000000, 0x20000800},
              {L"0", L"1", 2, 0, 0x100000},         {L"0", L"16", 3, 0, 2},
              {L"0", L"1", 4, 0, 128},              {L"0", L"1", 5, 0, 131072}};
  for (const Row& row : rows) {
    f.comboFlashSizeUnits->SetItemIndex(row.Unit);
    f.EditFlashSize->SetText(row.Size);
    f.EditFlashBaseAddress->SetText(row.Base);
    f.EditFlashBaseAddressChange(nullptr);
    const Space s = LastSpace(Main);
    EXPECT_EQ(0, s.Index) << row.Base;
    EXPECT_EQ(row.Start, s.Start) << row.Base << " " << row.Size;
    EXPECT_EQ(row.End, s.End) << row.Base << " " << row.Size;
    EXPECT_EQ(16, s.Width);
    EXPECT_EQ(row.Base, f.editTargetAddress->Text());  // erase and target follow the base as typed
    EXPECT_EQ(row.Base, f.EditEraseEndAddress->Text());
  }
  EXPECT_TRUE(Boxes.All().empty());
}

// The user sizes one writer's flash in KByte, then picks another writer: its
// size is shown in bytes, so the unit beside it reads Byte, and a width
// chosen next gives that writer its own space at the new width.
TEST_F(FlashDialog, AnotherWritersSizeIsShownInTheUnitBesideIt) {
  Writer other{L"Other", {{0, 0x10000000, 0x10400000, 16}}};
  TFlashMemoryUtilityForm& f = Open({&Main, &other});
  f.Show();
  testsupport::Settle();
  ASSERT_TRUE(testsupport::TakeKeyboard(f.comboFlashSizeUnits->Handle()));
  testsupport::PressKey(VK_DOWN);
  ASSERT_TRUE(testsupport::TakeKeyboard(f.EditFlashSize->Handle()));
  testsupport::PressKey('A', {VK_CONTROL});
  testsupport::TypeText(L"64");
  testsupport::Settle();
  ASSERT_EQ(L"KByte", f.comboFlashSizeUnits->Text());
  ASSERT_EQ(0x08010000u, LastSpace(Main).End);

  ASSERT_TRUE(testsupport::TakeKeyboard(f.FlashDeviceDropDownList->Handle()));
  testsupport::PressKey(VK_DOWN);
  testsupport::Settle();
  ASSERT_EQ(&other, List->Selected);
  EXPECT_EQ(L"4194304", f.EditFlashSize->Text());
  EXPECT_EQ(L"Byte", f.comboFlashSizeUnits->Text());

  ASSERT_TRUE(testsupport::TakeKeyboard(f.comboFlashWidths->Handle()));
  testsupport::PressKey(VK_UP);
  testsupport::Settle();
  const Space s = LastSpace(other);
  EXPECT_EQ(0x10000000u, s.Start);
  EXPECT_EQ(0x10400000u, s.End);
  EXPECT_EQ(8, s.Width);
  EXPECT_EQ(std::vector<std::wstring>{}, Boxes.Texts());
  Form.reset();  // before its writers
}

// Each refused input shows its exact message, starts no job and leaves the
// writer's flash space as it was. A number beyond 32 bits is refused in
// decimal as in hexadecimal, as the writer would take only its low bits. A
// sector at or past the space's count (128 sectors of 1 KB) is refused before
// the question: a writer may map it onto another sector. The blank check
// reads its fields before its transaction too: nothing is installed.
TEST_F(FlashDialog, RefusedInputShowsItsMessageAndCallsNoWriter) {
  const std::wstring file = HexFile();
  const std::wstring noData = HexFile(":00000001FF\r\n");
  wchar_t folder[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, folder);
  const std::wstring tempFolder = folder;
  // A file of its own: HexFile's is written over by each call.
  const std::wstring notAProgram = tempFolder + L"tvk_flashdialog_bad.hex";
  testsupport::WriteBytes(notAProgram, ":0400000001020304\r\n");  // no checksum
  // Four bytes at Target, then Button: the writer is handed nothing that
  // does not fit flash space 0 (0x08000000 to 0x08020000, 128 sectors).
  const std::wstring fourBytes = tempFolder + L"tvk_flashdialog_four.hex";
  testsupport::WriteBytes(fourBytes, ":0400000001020304F2\r\n:00000001FF\r\n");
  // Each refusal names the limit the file passes.
  const std::wstring pastSpace = L"The file ends at 0x08020001, past the end of the flash memory space at "
                                 L"0x08020000!\r\nMake Flash Size larger, or choose a shorter file or a lower target "
                                 L"address.";
  const std::wstring pastSector =
      L"The file ends at 0x08020000, in sector 128, past the last sector of the flash memory space, sector 127!";
  auto fitRow = [fourBytes](const wchar_t* target, tvk::TButton* TFlashMemoryUtilityForm::*button) {
    return [=](TFlashMemoryUtilityForm& f) {
      Click(*f.radioDownloadFile);
      f.EditFilename->SetText(fourBytes);
      f.editTargetAddress->SetText(target);
      Click(*(f.*button));
    };
  };
  auto fileRow = [](std::wstring name) {
    return [name](TFlashMemoryUtilityForm& f) {
      Click(*f.radioDownloadFile);
      f.EditFilename->SetText(name);
      Click(*f.ButtonDownloadToFlash);
    };
  };
  auto targetRow = [](const wchar_t* text) {
    return [text](TFlashMemoryUtilityForm& f) {
      Click(*f.radioDownloadFile);
      f.editTargetAddress->SetText(text);
      Click(*f.ButtonDownloadToFlash);
    };
  };
  using F = TFlashMemoryUtilityForm;
  // Text typed into Edit, then a click on Button (none: the edit's own change acts).
  auto typed = [](tvk::TXPHistoryEdit* F::*edit, const wchar_t* text, tvk::TButton* F::*button = nullptr) {
    return [edit, text, button](F& f) {
      (f.*edit)->SetText(text);
      if (button) Click(*(f.*button));
    };
  };
  auto eraseRow = [typed](tvk::TXPHistoryEdit* F::*edit, const wchar_t* text) {
    return typed(edit, text, &F::ButtonEraseAddressRange);
  };
  auto sectorRow = [typed](tvk::TXPHistoryEdit* F::*edit, const wchar_t* text) {
    return typed(edit, text, &F::ButtonEraseSectorRange);
  };
  auto blankRow = [typed](tvk::TXPHistoryEdit* F::*edit, const wchar_t* text) {
    return typed(edit, text, &F::ButtonBlankCheck);
  };
  // Both fields of a sector pair, then its button.
  auto pairRow = [](tvk::TXPHistoryEdit* F::*start, tvk::TXPHistoryEdit* F::*end, const wchar_t* text,
                    tvk::TButton* F::*button) {
    return [=](F& f) {
      (f.*start)->SetText(text);
      (f.*end)->SetText(text);
      Click(*(f.*button));
    };
  };
  // The size typed with a unit chosen first (at a size of 1, taken in that
  // unit as the user leaving the field takes it); the row's own change
  // follows, and a job refuses it.
  auto sizeRow = [this](int unit, const wchar_t* text) {
    return [=, this](F& f) {
      f.EditFlashSize->SetText(L"1");
      f.comboFlashSizeUnits->SetItemIndex(unit);
      f.EditFlashBaseAddressExit(f.EditFlashSize);
      Main.ClearCalls();
      Boxes.Clear();
      f.EditFlashSize->SetText(text);
      Click(*f.ButtonEraseSectorRange);
    };
  };
  const std::wstring startPast = L"Start sector is not within the flash memory space: its sectors are 0 to 127!";
  const std::wstring endPast = L"End sector is not within the flash memory space: its sectors are 0 to 127!";
  struct Row {
    std::string Name;
    std::function<void(TFlashMemoryUtilityForm&)> Act;
    std::wstring Message;
    Log Calls = {};
  };
  std::vector<Row> rows = {
      {"erase end at the space's end, past its last sector", eraseRow(&F::EditEraseEndAddress, L"0x08020000"),
       L"End address is not within the flash memory space: its sectors are 0 to 127!"},
      {"start sector past the space", sectorRow(&F::EditStartSectorNumber, L"128"), startPast},
      {"end sector past the space", sectorRow(&F::EditEndSectorNumber, L"128"), endPast},
      {"both sectors at the top of 32 bits",
       pairRow(&F::EditStartSectorNumber, &F::EditEndSectorNumber, L"2147483647", &F::ButtonEraseSectorRange),
       startPast},
      {"blank start past the space", blankRow(&F::EditBlankCheckStart, L"128"), startPast},
      {"blank end past the space", blankRow(&F::EditBlankCheckEnd, L"128"), endPast},
      {"blank sectors at the top of 32 bits",
       pairRow(&F::EditBlankCheckStart, &F::EditBlankCheckEnd, L"2147483647", &F::ButtonBlankCheck), startPast},
      {"size past 64 bits once in bytes", sizeRow(0, L"9223372036854775807"), L"Please enter a valid Flash size!"},
      {"size past 32 bits before its unit", sizeRow(2, L"9000000000000"), L"Please enter a valid Flash size!"},
      {"size negative", sizeRow(1, L"-5"), L"Please enter a valid Flash size!"},
      {"target beyond 32 bits", targetRow(L"4429185024"), L"Please enter a valid memory address!"},
      {"target negative", targetRow(L"-16"), L"Please enter a valid memory address!"},
      {"target whose unit wraps it past 64 bits", targetRow(L"18014398509481985k"),
       L"Please enter a valid memory address!"},
      {"size whose unit wraps it past 64 bits", sectorRow(&F::EditFlashSize, L"18014398509481985k"),
       L"Please enter a valid Flash size!"},
      {"target empty", targetRow(L""), L"Please enter a valid memory address!"},
      {"erase start beyond 32 bits", eraseRow(&F::EditEraseStartAddress, L"4429185024"),
       L"Please enter a valid memory address!"},
      {"erase end beyond 32 bits in hex", eraseRow(&F::EditEraseEndAddress, L"0x1_0800_0000"),
       L"Please enter a valid memory address!"},
      {"erase end negative", eraseRow(&F::EditEraseEndAddress, L"-1"), L"Please enter a valid memory address!"},
      {"base beyond 32 bits", sectorRow(&F::EditFlashBaseAddress, L"4429185024"),
       L"Please enter a valid base Flash address!"},
      {"base empty", blankRow(&F::EditFlashBaseAddress, L""), L"Please enter a valid base Flash address!"},
      {"size past the end of the address range", typed(&F::EditFlashSize, L"4294967295", &F::ButtonVerify),
       L"Please enter a valid Flash size!"},
      {"size empty", eraseRow(&F::EditFlashSize, L""), L"Please enter a valid Flash size!"},
      {"spi base negative", sectorRow(&F::EditSPIBaseAddress, L"-1"), L"Please enter a valid base SPI address!"},
      {"spi clock beyond 32 bits", sectorRow(&F::EditSPIClockFreq, L"4429185024"),
       L"Please enter a valid SPI clock frequency!"},
      {"cpu clock empty", sectorRow(&F::EditProcessorClockFreq, L""), L"Please enter a valid system clock frequency!"},
      {"start sector empty", sectorRow(&F::EditStartSectorNumber, L""), L"Please enter a valid start sector number!"},
      {"start sector beyond 32 bits", sectorRow(&F::EditStartSectorNumber, L"4429185024"),
       L"Please enter a valid start sector number!"},
      {"file is a folder", fileRow(tempFolder), L"Please enter a valid file path!"},
      {"file holds no data", fileRow(noData), L"The file \"" + noData + L"\" holds no data!"},
      {"file not a program file", fileRow(notAProgram), L"Hex File Error : Line 1"},
      {"base", typed(&F::EditFlashBaseAddress, L"0xZZ", &F::ButtonDownloadToFlash),
       L"Please enter a valid base Flash address!"},
      {"size", typed(&F::EditFlashSize, L"12q", &F::ButtonEraseEntireDevice), L"Please enter a valid Flash size!"},
      {"spi base", sectorRow(&F::EditSPIBaseAddress, L"?"), L"Please enter a valid base SPI address!"},
      {"spi clock", typed(&F::EditSPIClockFreq, L"?", &F::ButtonBlankCheck),
       L"Please enter a valid SPI clock frequency!"},
      {"cpu clock", typed(&F::EditProcessorClockFreq, L"?", &F::ButtonVerify),
       L"Please enter a valid system clock frequency!"},
      {"target text", targetRow(L"0xZ1"), L"Please enter a valid memory address!"},
      {"target outside", typed(&F::editTargetAddress, L"0x20000000", &F::ButtonVerify),
       L"Target address is not within a valid flash memory space!"},
      {"erase start text", eraseRow(&F::EditEraseStartAddress, L"0xG"), L"Please enter a valid memory address!"},
      {"erase start outside", eraseRow(&F::EditEraseStartAddress, L"0x0"),
       L"Start address is not within a valid flash memory space!"},
      {"erase end outside", eraseRow(&F::EditEraseEndAddress, L"0x09000000"),
       L"End address is not within a valid flash memory space!"},
      {"erase order", eraseRow(&F::EditEraseStartAddress, L"0x08000800"),
       L"Start address must be less then or equal to END address!"},
      {"start sector", sectorRow(&F::EditStartSectorNumber, L"x"), L"Please enter a valid start sector number!"},
      {"negative start sector", sectorRow(&F::EditStartSectorNumber, L"-1"),
       L"Please enter a valid start sector number!"},
      {"negative end sector", sectorRow(&F::EditEndSectorNumber, L"-2"), L"Please enter a valid end sector number!"},
      {"negative start", sectorRow(&F::EditStartSectorNumber, L"-3"), L"Please enter a valid start sector number!"},
      {"negative blank start", blankRow(&F::EditBlankCheckStart, L"-3"), L"Please enter a valid start sector number!"},
      {"missing file", fileRow(L"C:\\nowhere\\none.hex"), L"Please enter a valid file path!"},
      {"download past the space", fitRow(L"0x0801FFFE", &F::ButtonDownloadToFlash), pastSpace},
      {"verify past the space", fitRow(L"0x0801FFFE", &F::ButtonVerify), pastSpace},
      {"download ending in the sector past the last", fitRow(L"0x0801FFFD", &F::ButtonDownloadToFlash), pastSector},
      {"verify ending in the sector past the last", fitRow(L"0x0801FFFD", &F::ButtonVerify), pastSector},
  };
  // No digit left once the prefix, separators and unit are gone: refused as
  // the emptied field is, in every field that takes a size or an address.
  for (const wchar_t* t : {L"k", L"_", L"0x", L"0xk"}) {
    const std::string name = " " + testing::PrintToString(std::wstring(t));
    const Row digitless[] = {
        {"size" + name, sectorRow(&F::EditFlashSize, t), L"Please enter a valid Flash size!"},
        {"base" + name, blankRow(&F::EditFlashBaseAddress, t), L"Please enter a valid base Flash address!"},
        {"target" + name, targetRow(t), L"Please enter a valid memory address!"},
        {"erase start" + name, eraseRow(&F::EditEraseStartAddress, t), L"Please enter a valid memory address!"},
        {"spi base" + name, sectorRow(&F::EditSPIBaseAddress, t), L"Please enter a valid base SPI address!"},
        {"spi clock" + name, sectorRow(&F::EditSPIClockFreq, t), L"Please enter a valid SPI clock frequency!"},
        {"cpu clock" + name, sectorRow(&F::EditProcessorClockFreq, t), L"Please enter a valid system clock frequency!"},
    };
    rows.insert(rows.end(), std::begin(digitless), std::end(digitless));
  }
  TFlashMemoryUtilityForm& f = Open();
  for (const Row& row : rows) {
    // Each row starts from the dialog as it opened.
    BackAsOpened(f, L"0");
    row.Act(f);
    EXPECT_EQ(0u, Main.CallCount(508725)) << row.Name << ": the flash space was not touched";
    ASSERT_FALSE(Boxes.All().empty()) << row.Name;
    EXPECT_EQ(row.Message, Boxes.All().front().Text) << row.Name;
    EXPECT_EQ(L"Error", Boxes.All().front().Caption) << row.Name;
    EXPECT_EQ(row.Calls, Main.Log) << row.Name;
    EXPECT_EQ(tvk::eControlState_Idle, f.CurrentState()) << row.Name;
  }
  DeleteFileW(fourBytes.c_str());
}

// White space typed or pasted around a value, or between a size and its
// unit, is no part of it: the job does with the text what it does with the
// value alone.
TEST_F(FlashDialog, BlanksAroundATypedValueAreNoPartOfIt) {
  using F = TFlashMemoryUtilityForm;
  struct Row {
    const char* Name;
    tvk::TXPHistoryEdit* F::*Edit;
    const wchar_t* Plain;
    const wchar_t* Padded;
    tvk::TButton* F::*Button;
  } rows[] = {
      {"start sector", &F::EditStartSectorNumber, L"5", L"5 ", &F::ButtonEraseSectorRange},
      {"end sector", &F::EditEndSectorNumber, L"6", L" 6\t", &F::ButtonEraseSectorRange},
      {"blank check start", &F::EditBlankCheckStart, L"4", L"\t4 ", &F::ButtonBlankCheck},
      {"erase start in decimal", &F::EditEraseStartAddress, L"134217744", L"134217744 ", &F::ButtonEraseAddressRange},
      {"erase start in hex", &F::EditEraseStartAddress, L"0x08000010", L"\t0x08000010", &F::ButtonEraseAddressRange},
      {"size", &F::EditFlashSize, L"131072", L"131072 ", &F::ButtonEraseSectorRange},
      {"size and its unit", &F::EditFlashSize, L"128k", L"128 k ", &F::ButtonEraseSectorRange},
      {"base", &F::EditFlashBaseAddress, L"134217728", L"134217728\t", &F::ButtonEraseSectorRange},
  };
  TFlashMemoryUtilityForm& f = Open();
  // The writer's calls and the boxes' captions of the job with Text in the row's field.
  auto job = [&](const Row& row, const wchar_t* text) {
    f.EditEraseStartAddress->SetText(L"0x08000010");
    f.EditEraseEndAddress->SetText(L"0x08000020");
    BackAsOpened(f, L"5");
    (f.*row.Edit)->SetText(text);
    Click(*(f.*row.Button));
    Log told = Main.Log;
    for (const auto& box : Boxes.All()) told.push_back(box.Caption);
    return told;
  };
  for (const Row& row : rows) {
    const Log plain = job(row, row.Plain);
    ASSERT_NE(Log{}, plain) << row.Name;
    EXPECT_EQ(plain, job(row, row.Padded)) << row.Name;
  }
}

TEST_F(FlashDialog, ANegativeBlankCheckSectorIsRefusedBeforeItsTransaction) {
  TFlashMemoryUtilityForm& f = Open();
  f.EditBlankCheckEnd->SetText(L"-1");
  f.ButtonBlankCheckClick(nullptr);
  EXPECT_EQ((std::vector<std::wstring>{L"Please enter a valid END sector number!"}), Boxes.Texts());
  EXPECT_EQ(Log{}, Main.Log);
}

TEST_F(FlashDialog, BadFilesGoThroughTheRealLoaderWhichReportsThem) {
  wchar_t folder[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, folder);
  const std::wstring elf = std::wstring(folder) + L"tvk_flashdialog.elf";
  testsupport::WriteBytes(elf, std::string("\x7F" "ELF\x01\x01\x01", 7));
  TFlashMemoryUtilityForm& f = Open();
  for (const std::wstring& file : {HexFile(":0400000001020304F3\r\n:00000001FF\r\n"), elf}) {
    f.radioDownloadFile->SetChecked(true);
    f.radioDownloadFileClick(nullptr);
    f.EditFilename->SetText(file);
    Boxes.Clear();
    Main.Log.clear();
    f.ButtonDownloadToFlashClick(nullptr);
    EXPECT_FALSE(Boxes.All().empty()) << "the loader tells the user";
    for (const std::wstring& text : Boxes.Texts()) EXPECT_EQ(std::wstring::npos, text.find(L"valid file path"));
    EXPECT_EQ(Log{}, Main.Log);
  }
}

// A file the loader reads but whose bytes cannot be handed to a writer (they
// reach past the end of the address space), or a file another program holds
// open without sharing it: clicked by the user, the job is refused with the
// file's name and the reason in the dialog's own box; nothing reaches the
// writer and the dialog stays idle.
TEST_F(FlashDialog, AFileThatCannotBeReadWholeIsRefusedByNameBeforeTheJob) {
  Main.Spaces = {{0, 0xFFFF0000, 0xFFFFFFFF, 16}};
  TFlashMemoryUtilityForm& f = Open();
  f.Show();
  Click(*f.radioDownloadFile);
  const struct {
    const char* Name;
    std::string Text;
    bool Locked;
  } rows[] = {
      {"bytes past the end of the address space",
       testsupport::HexLinear(0xFFFF) + testsupport::HexData(0xFFF0, std::vector<std::uint8_t>(32, 0xAB)) +
           testsupport::HexEnd(),
       false},
      {"held open by another program", ":0400000001020304F2\r\n:00000001FF\r\n", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    const std::wstring file = HexFile(row.Text);
    const std::wstring reason = row.Locked ? L"Cannot open file \"" + file + L"\""
                                           : L"The file names bytes past the end of the address space";
    const HANDLE holder = row.Locked ? CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)
                                     : INVALID_HANDLE_VALUE;
    f.EditFilename->SetText(file);
    f.editTargetAddress->SetText(L"0xFFFFFFF0");
    Boxes.Clear();
    Main.Log.clear();
    Click(*f.ButtonDownloadToFlash);
    if (holder != INVALID_HANDLE_VALUE) CloseHandle(holder);
    EXPECT_EQ((std::vector<std::wstring>{L"The file \"" + file + L"\" cannot be programmed: " + reason + L"!"}),
              Boxes.Texts());
    EXPECT_EQ(Log{}, Main.Log);
    EXPECT_FALSE(f.buttonAbort->Visible());
  }
  f.Hide();
}

TEST_F(FlashDialog, SectorRangeFiveToThreeErasesSectorFiveWithTheBarAtThousand) {
  TFlashMemoryUtilityForm& f = Open();
  std::vector<int> bar;
  std::vector<bool> abortShown;
  Main.DuringJob = [&](Writer&) {
    bar.push_back(f.progressMainProgressBar->Position());
    abortShown.push_back(f.buttonAbort->Visible() && !f.buttonClose->Visible() && !f.ButtonEraseSectorRange->Enabled());
  };
  f.EditStartSectorNumber->SetText(L"5");
  f.EditEndSectorNumber->SetText(L"3");
  f.ButtonEraseSectorRangeClick(nullptr);
  EXPECT_EQ(L"5", f.EditEndSectorNumber->Text());
  EXPECT_EQ((std::vector<std::wstring>{L"Confirm erase sectors:  5  ->  5?"}), Boxes.Texts());
  EXPECT_EQ((Log{L"install", L"erase 0 5 5", L"uninstall"}), Main.Log);
  EXPECT_EQ(std::vector<int>{0}, bar);
  EXPECT_EQ(std::vector<bool>{true}, abortShown);
  EXPECT_EQ(0, f.progressMainProgressBar->Position());
  EXPECT_FALSE(f.progressMainProgressBar->Visible());
  EXPECT_FALSE(f.buttonAbort->Visible());
  EXPECT_TRUE(f.ButtonEraseSectorRange->Enabled());
  EXPECT_TRUE(f.buttonClose->Enabled());
  EXPECT_TRUE(f.buttonClose->Visible());
}

// A job that goes sector by sector shows, when each sector's turn comes, the
// share of the range already done: the last of 128 sectors finds the bar at
// 992, not at 127 steps of 7, and a range of 1,500 sectors moves it at all.
TEST_F(FlashDialog, ASectorBySectorJobsBarShowsTheShareOfTheSectorsDone) {
  for (const long count : {3L, 128L, 1500L}) {
    SCOPED_TRACE(count);
    Main.Spaces = {{0, 0x08000000, 0x08000000 + unsigned(count) * 1024, 16}};
    TFlashMemoryUtilityForm& f = Open();
    std::vector<int> bar;
    Main.DuringJob = [&](Writer&) { bar.push_back(f.progressMainProgressBar->Position()); };
    const std::wstring last = std::to_wstring(count - 1);
    const struct {
      const char* Name;
      std::function<void()> Run;
    } jobs[] = {
        {"sector range",
         [&] {
           f.EditStartSectorNumber->SetText(L"0");
           f.EditEndSectorNumber->SetText(last);
           f.ButtonEraseSectorRangeClick(nullptr);
         }},
        {"blank check",
         [&] {
           f.EditBlankCheckStart->SetText(L"0");
           f.EditBlankCheckEnd->SetText(last);
           f.ButtonBlankCheckClick(nullptr);
         }},
        {"entire device", [&] { f.ButtonEraseEntireDeviceClick(nullptr); }},
    };
    for (const auto& job : jobs) {
      SCOPED_TRACE(job.Name);
      bar.clear();
      job.Run();
      ASSERT_EQ(std::size_t(count), bar.size());
      std::string wrong;
      for (long k = 0; k < count && wrong.empty(); ++k)
        if (bar[std::size_t(k)] != int(k * 1000 / count))
          wrong = "sector " + std::to_string(k) + ": bar at " + std::to_string(bar[std::size_t(k)]) + ", not " +
                  std::to_string(k * 1000 / count);
      EXPECT_EQ("", wrong);
      EXPECT_EQ(0, f.progressMainProgressBar->Position());
    }
    Main.DuringJob = nullptr;
    Form.reset();
  }
}

TEST_F(FlashDialog, AddressRangeErasesWholeSectorsOrWritesBackAroundTheRange) {
  TFlashMemoryUtilityForm& f = Open();
  f.EditEraseStartAddress->SetText(L"0x08000010");
  f.EditEraseEndAddress->SetText(L"0x08000020");
  f.ButtonEraseAddressRangeClick(nullptr);
  EXPECT_EQ((std::vector<std::wstring>{L"Confirm erase address range:0x08000010 -> 0x08000020 ?"}), Boxes.Texts());
  EXPECT_EQ((Log{L"install", L"erase 0 0 0", L"uninstall"}), Main.Log);

  Main.Log.clear();
  f.CheckPreserveData->SetChecked(true);
  f.ButtonEraseAddressRangeClick(nullptr);
  // 0xFF over the range, preserve and verify on, checksum and reset off.
  EXPECT_EQ((Log{L"install", L"program 0 0101", L"uninstall"}), Main.Log);
  EXPECT_EQ(0x11, Main.ImageLength);

  Main.Log.clear();
  Boxes.AnswerNext({IDCANCEL});
  f.ButtonEraseAddressRangeClick(nullptr);
  EXPECT_EQ(Log{}, Main.Log);
}

TEST_F(FlashDialog, WholeDeviceErasesEverySpaceInOneCommandOrSectorBySector) {
  Main.Spaces = {{0, 0x08000000, 0x08000C00, 16}, {3, 0x08000000, 0x08000800, 16}};
  TFlashMemoryUtilityForm& f = Open();
  Main.Spaces = {{0, 0x08000000, 0x08000C00, 16}, {3, 0x08000000, 0x08000800, 16}};
  Main.EraseDeviceInOne = true;
  f.ButtonEraseEntireDeviceClick(nullptr);
  EXPECT_EQ((std::vector<std::wstring>{L"Erase entire device ?"}), Boxes.Texts());
  EXPECT_EQ((Log{L"install", L"erase device 0", L"erase device 3", L"uninstall"}), Main.Log);

  Main.Log.clear();
  Main.EraseDeviceInOne = false;
  f.ButtonEraseEntireDeviceClick(nullptr);
  EXPECT_EQ((Log{L"install", L"erase 0 0 0", L"erase 0 1 1", L"erase 0 2 2", L"erase 3 0 0", L"erase 3 1 1",
                 L"uninstall"}),
            Main.Log);

  Main.Log.clear();
  Main.Spaces = {{0, 0x08000000, 0x08000100, 16}, {3, 0x08000000, 0x08000800, 16}};  // ends in sector 0
  f.ButtonEraseEntireDeviceClick(nullptr);
  EXPECT_EQ((Log{L"install", L"uninstall"}), Main.Log);
}

TEST_F(FlashDialog, BlankCheckAsksForEachNonBlankSectorAndOnlyThenSaysAllBlank) {
  TFlashMemoryUtilityForm& f = Open();
  Main.NonBlank = {1, 3};
  f.EditBlankCheckStart->SetText(L"0");
  f.EditBlankCheckEnd->SetText(L"3");
  f.ButtonBlankCheckClick(nullptr);
  EXPECT_EQ((std::vector<std::wstring>{L"Sector [1] not blank!\r\nContinue checking ?",
                                       L"Sector [3] not blank!\r\nContinue checking ?"}),
            Boxes.Texts());
  EXPECT_EQ((Log{L"install", L"blank 0", L"blank 1", L"blank 2", L"blank 3", L"uninstall"}), Main.Log);

  Boxes.Clear();
  Main.Log.clear();
  Boxes.AnswerNext({IDCANCEL});
  f.ButtonBlankCheckClick(nullptr);
  EXPECT_EQ((Log{L"install", L"blank 0", L"blank 1", L"uninstall"}), Main.Log);

  Boxes.Clear();
  Main.NonBlank.clear();
  f.ButtonBlankCheckClick(nullptr);
  EXPECT_EQ((std::vector<std::wstring>{L"All valid sectors within the selected range are blank."}), Boxes.Texts());
  EXPECT_EQ(L"Information", Boxes.All().back().Caption);
}

TEST_F(FlashDialog, VerifyReportsComparedBytesAndDifferences) {
  TFlashMemoryUtilityForm& f = Open();
  f.radioDownloadFile->SetChecked(true);
  f.radioDownloadFileClick(nullptr);
  f.EditFilename->SetText(L"  " + HexFile() + L" ");
  for (long differences : {0L, 3L}) {
    Boxes.Clear();
    Main.Log.clear();
    Main.Differences = differences;
    f.ButtonVerifyClick(nullptr);
    ASSERT_EQ(1u, Boxes.All().size());
    EXPECT_EQ(L"Compare File to Flash", Boxes.All()[0].Caption);
    EXPECT_EQ(differences == 0 ? L"Compared Bytes: 4\r\nFile and Flash are identical"
                               : L"Compared Bytes: 4\r\nThere are (3) differences.",
              Boxes.All()[0].Text);
    EXPECT_EQ((Log{L"install", L"compare 0 134217728 4", L"uninstall"}), Main.Log);
    EXPECT_EQ(4, Main.ImageLength);
  }
}

TEST_F(FlashDialog, DownloadPassesTheOptionsInOrderAndReportsAFailedStatus) {
  TFlashMemoryUtilityForm& f = Open();
  f.radioDownloadFile->SetChecked(true);
  f.radioDownloadFileClick(nullptr);
  f.EditFilename->SetText(HexFile());
  f.CheckVerifyWrite->SetChecked(true);
  f.ButtonDownloadToFlashClick(nullptr);
  // File mode: checksum off; preserve off, reset on, verify on.
  EXPECT_EQ((Log{L"install", L"program 0 0011", L"uninstall"}), Main.Log);
  EXPECT_TRUE(Boxes.All().empty());

  Main.ProgramStatus = 7;
  f.CheckPreserveSectorData->SetChecked(true);
  f.CheckResetDeviceAfterLoad->SetChecked(false);
  f.ButtonDownloadToFlashClick(nullptr);
  EXPECT_EQ(L"program 0 0101", Main.Log[4]);
  EXPECT_EQ((std::vector<std::wstring>{L"Download failed (status 7)!"}), Boxes.Texts());
}

TEST_F(FlashDialog, ProjectModeWithoutAProjectEndsSilently) {
  TFlashMemoryUtilityForm& f = Open();
  EXPECT_EQ(tvk::eDownloadMode_Project, f.CurrentDownloadMode());
  EXPECT_TRUE(f.CheckAutoChecksum->Checked());
  EXPECT_FALSE(f.editTargetAddress->Enabled());
  f.ButtonDownloadToFlashClick(nullptr);
  EXPECT_TRUE(Boxes.All().empty());
  EXPECT_EQ(Log{}, Main.Log);
}

TEST_F(FlashDialog, AWriterThatRaisesStillEndsTheTransaction) {
  TFlashMemoryUtilityForm& f = Open();
  Main.FailEraseWith = E_FAIL;
  EXPECT_ANY_THROW(f.ButtonEraseSectorRangeClick(nullptr));
  EXPECT_EQ((Log{L"install", L"erase 0 0 0", L"uninstall"}), Main.Log);
  EXPECT_EQ(tvk::eControlState_Idle, f.CurrentState());
  EXPECT_FALSE(f.buttonAbort->Visible());
  EXPECT_FALSE(f.progressMainProgressBar->Visible());
}

// A writer that fails without words of its own (a dead debug port, or a
// refused file or address, answers E_UNEXPECTED): the user reads what failed,
// that no reason was given and what may be behind it, with the code kept.
// The removal of the program that fails so reads alike, never as a bare code.
TEST_F(FlashDialog, AWriterFailingWithoutWordsIsReportedByWhatFailedWithItsCode) {
  TFlashMemoryUtilityForm& f = Open();
  // The application's own handling of an error in a window procedure: its box.
  struct TShownErrors {
    decltype(tvk::Application().OnException) Saved = std::exchange(tvk::Application().OnException, nullptr);
    ~TShownErrors() { tvk::Application().OnException = Saved; }
  } shown;
  const std::wstring why = L" failed: the writer gave no reason; the target may not have responded.\r\n"
                           L"(error code 0x8000FFFF)";
  struct Row {
    const char* Name;
    HRESULT Erase, Uninstall;
    std::vector<std::wstring> After;  // the boxes after the question
  } rows[] = {
      {"the erase", E_UNEXPECTED, S_OK, {L"Erase" + why}},
      {"the removal", S_OK, E_UNEXPECTED, {L"Removing the flash program" + why}},
      {"both: the removal's first, as it ends the job", E_UNEXPECTED, E_UNEXPECTED,
       {L"Removing the flash program" + why, L"Erase" + why}},
  };
  for (const Row& row : rows) {
    Main.FailEraseWith = row.Erase;
    Main.FailUninstallWith = row.Uninstall;
    Main.Log.clear();
    Boxes.Clear();
    Click(*f.ButtonEraseSectorRange);
    std::vector<std::wstring> expected{L"Confirm erase sectors:  0  ->  0?"};
    expected.insert(expected.end(), row.After.begin(), row.After.end());
    EXPECT_EQ(expected, Boxes.Texts()) << row.Name;
    EXPECT_EQ((Log{L"install", L"erase 0 0 0", L"uninstall"}), Main.Log) << row.Name;
    EXPECT_EQ(tvk::eControlState_Idle, f.CurrentState()) << row.Name;
    EXPECT_TRUE(f.buttonClose->Visible()) << row.Name;
  }
}

// Sector numbers at the top of 32 bits, from a writer whose sectors reach
// there: each job calls the writer once for that sector and comes back, its
// loop neither wrapping to negative sectors nor running on.
TEST_F(FlashDialog, SectorLoopsEndAtTheTopOfThirtyTwoBits) {
  TFlashMemoryUtilityForm& f = Open();
  // Every address in sector 2147483647; the space's end past it (a count
  // above every 32-bit sector number).
  Main.On(508730, [this](std::vector<VARIANT*>& a, VARIANT* r) {
    hostsim::SetResultInt(r, (unsigned long)ArgLong(a[1]) == Main.Spaces[0].End ? -1L : 2147483647L);
    return S_OK;
  });
  // A loop that ran on ends at its second call.
  int calls = 0;
  Main.DuringJob = [&](Writer& w) {
    if (++calls > 1) w.FailEraseWith = E_FAIL;
  };
  Main.On(508720, [&](std::vector<VARIANT*>& a, VARIANT* r) {
    Main.Log.push_back(L"blank " + std::to_wstring(ArgLong(a[1])));
    hostsim::SetResultInt(r, 0);
    return ++calls > 1 ? E_FAIL : S_OK;
  });
  using F = TFlashMemoryUtilityForm;
  struct Row {
    const char* Name;
    tvk::TButton* F::*Button;
    Log Calls;
  } rows[] = {
      {"address range", &F::ButtonEraseAddressRange, {L"install", L"erase 0 2147483647 2147483647", L"uninstall"}},
      {"sector range", &F::ButtonEraseSectorRange, {L"install", L"erase 0 2147483647 2147483647", L"uninstall"}},
      {"blank check", &F::ButtonBlankCheck, {L"install", L"blank 2147483647", L"uninstall"}},
  };
  for (const Row& row : rows) {
    for (auto* edit : {f.EditStartSectorNumber, f.EditEndSectorNumber, f.EditBlankCheckStart, f.EditBlankCheckEnd})
      edit->SetText(L"2147483647");
    calls = 0;
    Main.FailEraseWith = S_OK;
    Main.Log.clear();
    Click(*(f.*row.Button));
    EXPECT_EQ(row.Calls, Main.Log) << row.Name;
    EXPECT_EQ(1, calls) << row.Name;
  }
}

TEST_F(FlashDialog, APreservingAddressEraseReportsTheWriteBacksStatus) {
  TFlashMemoryUtilityForm& f = Open();
  f.CheckPreserveData->SetChecked(true);
  Main.ProgramStatus = 7;
  Click(*f.ButtonEraseAddressRange);
  EXPECT_EQ((std::vector<std::wstring>{L"Confirm erase address range:0x08000000 -> 0x08000000 ?",
                                       L"Erase failed (status 7)!"}),
            Boxes.Texts());
  EXPECT_EQ(L"Error", Boxes.All().back().Caption);
  EXPECT_EQ((Log{L"install", L"program 0 0101", L"uninstall"}), Main.Log);
}

// An erase the writer answers with a failure ends the job with its status,
// in every job that erases: the user is not left to take the old contents
// for erased, nor are the sectors after it erased. The user's own abort,
// which the writer answers with a failure too, ends the job without a word.
TEST_F(FlashDialog, AFailedEraseEndsTheJobWithItsStatusAndTheUsersAbortWithoutAWord) {
  testsupport::TUserHand hand;
  Main.Spaces = {{0, 0x08000000, 0x08000C00, 16}};  // sectors 0 to 2
  TFlashMemoryUtilityForm& f = Open();
  // The application's own handling of an error in a window procedure: its box.
  struct TShownErrors {
    decltype(tvk::Application().OnException) Saved = std::exchange(tvk::Application().OnException, nullptr);
    ~TShownErrors() { tvk::Application().OnException = Saved; }
  } shown;
  f.Show();
  ASSERT_TRUE(testsupport::TakeKeyboard(f.buttonClose->Handle()));
  auto clickOn = [](tvk::TWinControl& c) {
    testsupport::ClickAt(c.ClientToScreen(POINT{c.Width() / 2, c.Height() / 2}));
  };
  f.EditStartSectorNumber->SetText(L"0");
  f.EditEndSectorNumber->SetText(L"2");
  f.EditEraseStartAddress->SetText(L"0x08000000");
  f.EditEraseEndAddress->SetText(L"0x08000BFF");
  using F = TFlashMemoryUtilityForm;
  struct Row {
    const char* Name;
    tvk::TButton* F::*Button;
    bool InOne;
    std::wstring Failing;
    bool Abort;  // the user clicks Abort while the failing erase runs
    Log Calls;
    std::wstring Error;  // shown after the question; none when empty
  } rows[] = {
      {"sector range", &F::ButtonEraseSectorRange, false, L"erase 0 1 1", false,
       {L"install", L"erase 0 0 0", L"erase 0 1 1", L"uninstall"}, L"Erase of sector 1 failed (status 9)!"},
      {"address range", &F::ButtonEraseAddressRange, false, L"erase 0 0 0", false,
       {L"install", L"erase 0 0 0", L"uninstall"}, L"Erase of sector 0 failed (status 9)!"},
      {"device by sectors", &F::ButtonEraseEntireDevice, false, L"erase 0 1 1", false,
       {L"install", L"erase 0 0 0", L"erase 0 1 1", L"uninstall"}, L"Erase of sector 1 failed (status 9)!"},
      {"device in one", &F::ButtonEraseEntireDevice, true, L"erase device 0", false,
       {L"install", L"erase device 0", L"uninstall"}, L"Erase of the whole device failed (status 9)!"},
      {"aborted", &F::ButtonEraseSectorRange, false, L"erase 0 1 1", true,
       {L"install", L"erase 0 0 0", L"erase 0 1 1", L"uninstall"}, L""},
  };
  for (const Row& row : rows) {
    Main.EraseDeviceInOne = row.InOne;
    Main.EraseStatus = {{row.Failing, row.Abort ? 1 : 9}};
    Main.DuringJob = [&](Writer&) {
      if (row.Abort && Main.Log.back() == row.Failing) clickOn(*f.buttonAbort);
    };
    Main.Log.clear();
    Boxes.Clear();
    clickOn(*(f.*row.Button));
    testsupport::PumpUntil([&] { return f.CurrentState() == tvk::eControlState_Idle && !Main.Log.empty(); }, 2000);
    EXPECT_EQ(row.Calls, Main.Log) << row.Name;
    const std::vector<std::wstring> boxes = Boxes.Texts();
    ASSERT_FALSE(boxes.empty()) << row.Name << ": the question";
    EXPECT_EQ(row.Error.empty() ? std::vector<std::wstring>{}
                                : std::vector<std::wstring>{row.Error},
              std::vector<std::wstring>(boxes.begin() + 1, boxes.end()))
        << row.Name;
    if (!row.Error.empty()) {
      EXPECT_EQ(L"Error", Boxes.All().back().Caption) << row.Name;
    }
    EXPECT_EQ(tvk::eControlState_Idle, f.CurrentState()) << row.Name;
    EXPECT_TRUE(f.buttonClose->Visible()) << row.Name;
  }
  f.Hide();
}

// While a job runs, and the writer's abort query pumps messages, the Flash
// Information controls take no input; changes that still reach them neither
// reselect the writer nor rewrite its space, and the program leaves the
// writer it went to. Idle again, each control has its former state.
TEST_F(FlashDialog, AJobLocksTheFlashInformationAndEndsOnTheWriterItStartedOn) {
  Writer other{L"Other", {{0, 0x10000000, 0x10400000, 16}}};
  TFlashMemoryUtilityForm& f = Open({&Main, &other});
  std::vector<tvk::TControl*> fields;
  std::vector<bool> before;
  for (int i = 0; i < f.XPGroupBox1->ControlCount(); ++i) {
    fields.push_back(f.XPGroupBox1->Controls(i));
    before.push_back(fields.back()->Enabled());
  }
  std::vector<std::wstring> live;
  Main.DuringJob = [&](Writer& w) {
    for (tvk::TControl* c : fields)
      if (c->Enabled()) live.push_back(c->Name());
    for (tvk::TXPHistoryEdit* edit : {f.EditFlashBaseAddress, f.EditFlashSize, f.EditSPIBaseAddress,
                                      f.EditSPIClockFreq, f.EditProcessorClockFreq})
      SendMessageW(edit->Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"0x20000000"));
    f.FlashDeviceDropDownList->SetItemIndex(1);
    f.FlashDeviceChange(nullptr);
    for (tvk::TXPComboBox* list : {f.comboFlashWidths, f.comboFlashSizeUnits}) {
      list->SetItemIndex(0);
      list->OnChange(list);
    }
    w.AbortRequested();
  };
  Click(*f.ButtonEraseSectorRange);
  EXPECT_EQ(std::vector<std::wstring>{}, live);
  EXPECT_EQ((Log{L"install", L"erase 0 0 0", L"uninstall"}), Main.Log);
  EXPECT_EQ(Log{}, other.Log);
  EXPECT_EQ(&Main, List->Selected);
  ASSERT_EQ(1u, Main.Spaces.size());
  EXPECT_EQ(0x08000000u, Main.Spaces[0].Start);
  EXPECT_EQ(0x08020000u, Main.Spaces[0].End);
  EXPECT_EQ((std::vector<std::wstring>{L"Confirm erase sectors:  0  ->  0?"}), Boxes.Texts());
  for (std::size_t i = 0; i < fields.size(); ++i) EXPECT_EQ(before[i], fields[i]->Enabled()) << fields[i]->Name();
  Form.reset();  // before its writers
}

// A click that waits in the queue when a job ends runs its own job only after
// the first program left the writer: installs and removals strictly paired.
TEST_F(FlashDialog, AClickQueuedDuringAJobRunsAfterTheProgramIsRemoved) {
  TFlashMemoryUtilityForm& f = Open();
  int jobs = 0;
  Main.DuringJob = [&](Writer&) {
    if (++jobs == 1) PostClick(*f.ButtonEraseSectorRange);
  };
  Click(*f.ButtonEraseSectorRange);
  tvk::Application().ProcessMessages();
  EXPECT_EQ(2, jobs);
  EXPECT_EQ((Log{L"install", L"erase 0 0 0", L"uninstall", L"install", L"erase 0 0 0", L"uninstall"}), Main.Log);
}

// The dialog's question owns the input: while it is up the dialog takes no
// click, so a second click cannot stack a second question.
TEST_F(FlashDialog, TheDialogTakesNoInputWhileItsMessageBoxIsShown) {
  TFlashMemoryUtilityForm& f = Open();
  f.Show();
  std::vector<bool> dialogEnabled;
  Boxes.WhileShown = [&] { dialogEnabled.push_back(IsWindowEnabled(f.Handle()) != FALSE); };
  Click(*f.ButtonEraseSectorRange);
  ASSERT_EQ(1u, Boxes.All().size());
  EXPECT_EQ(std::vector<bool>{false}, dialogEnabled);
  EXPECT_FALSE(Boxes.All()[0].OwnerEnabled);
  EXPECT_TRUE(IsWindowEnabled(f.Handle()));
  EXPECT_EQ((Log{L"install", L"erase 0 0 0", L"uninstall"}), Main.Log);
  f.Hide();
}

// The dialog shown modally: a typed address goes to the top of its history
// when Close ends the dialog, and not when the window's close box does; the
// history is saved either way and read by the next dialog.
TEST_F(FlashDialog, CloseAddsTheTypedTextsToTheHistoriesAndTheCloseBoxDoesNot) {
  struct Row {
    const wchar_t* Typed;
    bool CloseButton;
    bool Kept;
  } rows[] = {{L"0x08000400", true, true}, {L"0x08000800", false, false}};
  for (const Row& row : rows) {
    Open();
    hostsim::SimScript script;
    script.Paste(L"EditEraseStartAddress", row.Typed);
    if (row.CloseButton)
      script.Click(L"buttonClose");
    else
      script.Do([this] { PostMessageW(Form->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0); });
    script.Start();
    const int result = Form->ShowModal();
    EXPECT_TRUE(script.Finished()) << testing::PrintToString(script.Failure());
    EXPECT_EQ(row.CloseButton ? tvk::mrOk : tvk::mrCancel, result);
    Form.reset();
    TFlashMemoryUtilityForm& next = Open();
    EXPECT_EQ(row.Kept, next.EditEraseStartAddress->Items().IndexOf(row.Typed) >= 0) << row.CloseButton;
    Form.reset();
  }
  // The first dialog's entry stays through the second, which added none.
  TFlashMemoryUtilityForm& last = Open();
  EXPECT_EQ(0, last.EditEraseStartAddress->Items().IndexOf(L"0x08000400"));
}

// The browse button of the file field, pressed with the mouse, and the
// project's download without exactly one memory file: both offer the
// open-file dialog (answered here through the file-dialog seam) with its
// title, filters, the first of them shown and the starting name.
TEST_F(FlashDialog, TheOpenFileDialogIsOfferedByTheBrowseButtonAndForAProjectWithoutOneMemoryFile) {
  const std::wstring system = SystemFolder();
  const std::wstring file = HexFile();
  const std::wstring output = L"C:\\nowhere\\Blinky\\Out.hex";
  std::vector<tvk::TFileDialogRequest> asked;
  std::wstring answer;
  tvk::SetFileDialogRunner([&](tvk::TFileDialogRequest& request) {
    asked.push_back(request);
    if (answer.empty()) return false;
    request.FileName = answer;
    return true;
  });
  struct TRunnerReset {
    ~TRunnerReset() { tvk::SetFileDialogRunner(nullptr); }
  } runnerReset;
  auto project = hostsim::SimRef<hostsim::SimProject>::Adopt(new hostsim::SimProject(output));
  Link->SetProject(project);
  auto workspace = hostsim::SimRef<hostsim::FakeHostObject>::Adopt(new hostsim::FakeHostObject);
  hostsim::ServeEmbeddedMemories(*workspace);
  ASSERT_TRUE(hostsim::SetHostWorkspace(system, workspace.Get()));
  struct TWorkspaceReset {
    std::wstring System;
    ~TWorkspaceReset() { hostsim::SetHostWorkspace(System, nullptr); }
  } workspaceReset{system};
  TFlashMemoryUtilityForm& f = Open();
  f.Show();
  auto browse = [&f] {
    tvk::TControl& button = f.EditFilename->Button2();
    PostClick(*f.EditFilename, POINT{button.Left() + button.Width() / 2, button.Top() + button.Height() / 2});
    tvk::Application().ProcessMessages();
  };
  Click(*f.radioDownloadFile);
  ASSERT_EQ(tvk::eDownloadMode_File, f.CurrentDownloadMode());

  struct Row {
    const char* Name;
    std::wstring Typed, Answer, StartsAt, Then;
  } rows[] = {
      {"an existing file starts the dialog", file, L"C:\\chosen.hex", file, L"C:\\chosen.hex"},
      {"no such file: the project's output", L"C:\\gone.hex", file, output, file},
      {"cancelled: the text stays", file, L"", file, file},
  };
  for (const Row& row : rows) {
    f.EditFilename->SetText(row.Typed);
    asked.clear();
    answer = row.Answer;
    browse();
    ASSERT_EQ(1u, asked.size()) << row.Name;
    EXPECT_EQ(L"Choose File For Download", asked[0].Title) << row.Name;
    EXPECT_EQ(L"Intel Hex Files (*.hex)|*.hex|All files (*.*)|*.*", asked[0].Filter) << row.Name;
    EXPECT_EQ(1, asked[0].FilterIndex) << row.Name;
    EXPECT_EQ(row.StartsAt, asked[0].InitialDir) << row.Name;
    EXPECT_EQ(row.Then, f.EditFilename->Text()) << row.Name;
  }

  // Project mode: one existing memory file is programmed without a question;
  // none or two offer the dialog at the project's output, and its choice is
  // programmed; a cancel programs nothing.
  Click(*f.RadioDownloadCurrentProject);
  ASSERT_EQ(tvk::eDownloadMode_Project, f.CurrentDownloadMode());
  struct ProjectRow {
    const char* Name;
    std::vector<std::wstring> Memories;
    std::wstring Answer;
    std::size_t Asked;
    bool Programmed;
  } projectRows[] = {
      {"one memory file", {L"C:\\nowhere\\missing.hex", file}, L"", 0, true},
      {"none", {L"C:\\nowhere\\missing.hex"}, file, 1, true},
      {"two", {file, file}, file, 1, true},
      {"two, cancelled", {file, file}, L"", 1, false},
  };
  for (const ProjectRow& row : projectRows) {
    project->MemoryFiles = row.Memories;
    asked.clear();
    answer = row.Answer;
    Main.Log.clear();
    Boxes.Clear();
    Click(*f.ButtonDownloadToFlash);
    ASSERT_EQ(row.Asked, asked.size()) << row.Name;
    if (!asked.empty()) {
      EXPECT_EQ(output, asked[0].InitialDir) << row.Name;
    }
    // Project mode: checksum on, reset on, preserve and verify off as opened.
    EXPECT_EQ(row.Programmed ? (Log{L"install", L"program 0 1010", L"uninstall"}) : Log{}, Main.Log) << row.Name;
    EXPECT_EQ(std::vector<std::wstring>{}, Boxes.Texts()) << row.Name;
  }
  f.Hide();
  Form.reset();
}

SHORT EscapeDown(int key) { return key == VK_ESCAPE ? SHORT(0x8000) : 0; }

TEST_F(FlashDialog, AbortByButtonOrEscapeReachesTheWriterAndIsClearedForTheNextJob) {
  TFlashMemoryUtilityForm& f = Open();
  std::vector<bool> asked;
  std::vector<long> progress;
  Main.DuringJob = [&](Writer& w) {
    asked.push_back(w.AbortRequested());
    f.buttonAbortClick(nullptr);
    asked.push_back(w.AbortRequested());
    w.Progress(370);
    progress.push_back(f.progressMainProgressBar->Position());
  };
  f.ButtonEraseSectorRangeClick(nullptr);
  EXPECT_EQ((std::vector<bool>{false, true}), asked);
  EXPECT_EQ(std::vector<long>{370}, progress);
  EXPECT_FALSE(f.AbortRequested());

  // The visible Abort button, clicked while the writer works: the click
  // arrives at the writer's next question, which pumps messages.
  asked.clear();
  std::vector<bool> abortShown;
  Main.DuringJob = [&](Writer& w) {
    abortShown.push_back(f.buttonAbort->Visible() && IsWindowVisible(f.buttonAbort->Handle()));
    asked.push_back(w.AbortRequested());
    PostClick(*f.buttonAbort);
    asked.push_back(w.AbortRequested());
  };
  f.Show();
  Click(*f.ButtonEraseSectorRange);
  f.Hide();
  EXPECT_EQ(std::vector<bool>{true}, abortShown);
  EXPECT_EQ((std::vector<bool>{false, true}), asked);
  EXPECT_FALSE(f.AbortRequested());

  asked.clear();
  Main.DuringJob = [&](Writer& w) {
    asked.push_back(w.AbortRequested());
    tvk::SetKeyStateReader(&EscapeDown);
    asked.push_back(w.AbortRequested());
    tvk::SetKeyStateReader(nullptr);
  };
  f.ButtonEraseSectorRangeClick(nullptr);
  EXPECT_EQ((std::vector<bool>{false, true}), asked);
  EXPECT_FALSE(f.AbortRequested());
}

TEST_F(FlashDialog, TheCallbackAnswersOnlyItsTwoIdentifiers) {
  TFlashMemoryUtilityForm& f = Open();
  IDispatch* callback = f.CallbackDispatch();
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  EXPECT_EQ(HRESULT(0x80004001), callback->Invoke(508714, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr));
  EXPECT_EQ(E_UNEXPECTED, callback->Invoke(508715, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr));
  VARIANT text;
  text.vt = VT_BSTR;
  text.bstrVal = SysAllocString(L"many");
  DISPPARAMS one{&text, nullptr, 1, 0};
  EXPECT_EQ(E_UNEXPECTED, callback->Invoke(508715, IID_NULL, 0, DISPATCH_METHOD, &one, nullptr, nullptr, nullptr));
  VariantClear(&text);
  EXPECT_EQ(1u, callback->AddRef());
  EXPECT_EQ(1u, callback->Release());
}

// A progress call whose argument is no number, or is not there at all,
// fails and moves nothing: an empty argument array or a reference to nothing
// is not read, and an object given for the number is not asked for its value.
TEST_F(FlashDialog, TheCallbacksProgressRefusesWhatIsNoNumberWithoutReadingIt) {
  TFlashMemoryUtilityForm& f = Open();
  IDispatch* callback = f.CallbackDispatch();
  hostsim::SimRef<hostsim::FakeHostObject> object =
      hostsim::SimRef<hostsim::FakeHostObject>::Adopt(new hostsim::FakeHostObject);
  object->ReturnInt(DISPID_VALUE, 500);
  VARIANT toNothing;
  toNothing.vt = VT_BYREF | VT_VARIANT;
  toNothing.pvarVal = nullptr;
  VARIANT numberToNothing;
  numberToNothing.vt = VT_BYREF | VT_I4;
  numberToNothing.plVal = nullptr;
  VARIANT host;
  host.vt = VT_DISPATCH;
  host.pdispVal = object.Get();
  VARIANT hostByReference;
  hostByReference.vt = VT_BYREF | VT_VARIANT;
  hostByReference.pvarVal = &host;
  struct Case {
    const char* Name;
    DISPPARAMS Params;
  };
  const Case cases[] = {
      {"no argument array", DISPPARAMS{nullptr, nullptr, 1, 0}},
      {"a variant reference to nothing", DISPPARAMS{&toNothing, nullptr, 1, 0}},
      {"a number reference to nothing", DISPPARAMS{&numberToNothing, nullptr, 1, 0}},
      {"an object", DISPPARAMS{&host, nullptr, 1, 0}},
      {"an object by reference", DISPPARAMS{&hostByReference, nullptr, 1, 0}},
  };
  for (Case c : cases) {
    SCOPED_TRACE(c.Name);
    const int before = f.progressMainProgressBar->Position();
    EXPECT_EQ(E_UNEXPECTED, callback->Invoke(508715, IID_NULL, 0, DISPATCH_METHOD, &c.Params, nullptr, nullptr,
                                             nullptr));
    EXPECT_EQ(before, f.progressMainProgressBar->Position());
  }
  EXPECT_EQ(0u, object->CallCount(DISPID_VALUE));
}

}  // namespace flashdialog_test
