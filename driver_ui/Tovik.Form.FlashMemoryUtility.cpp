#include "Tovik.Form.FlashMemoryUtility.h"
#include "FormDesign.h"
#include "Tovik.Form.CfiFlashQuery.h"

#include "Application.h"
#include "Classes.h"
#include "Controls.h"
#include "Convert.h"
#include "ExtDlgs.h"
#include "Extension.SCH.Util.h"
#include "Extension.Util.h"
#include "Files.h"
#include "ORV.Embedded.RecordInterfaces.h"
#include "ServedCall.h"
#include "Tovik.Classes.DataChunkImage.h"
#include "ZUL.HostModules.h"
#include "ZUL.Util.h"

#include <algorithm>

namespace tvk {

namespace {

// Where the bar stands with Done of Total in (sectors, or bytes written): the
// share of the whole, not a fixed step of 1000 / Total, which falls short of
// the end by up to a step each and is 0 past 1000 steps.
int ShareOfBar(uint64_t Done, uint64_t Total) {
  return Total == 0 ? 0 : int(std::min(Done, Total) * 1000 / Total);
}

// ---- Unit converters: each list entry carries one; the caller wants bytes or Hz.

template <int64_t Multiplier, int64_t Divisor = 1>
class TScaleConvertor : public TUnitConvertor {
protected:
  int64_t InternalConvert(int64_t Value) const override { return Value * Multiplier / Divisor; }
};

#define TVK_UNIT_CONVERTOR(Name, Multiplier, Divisor)           \
  class Name final : public TScaleConvertor<Multiplier, Divisor> { \
  public:                                                        \
    TVK_CLASS(Name, TUnitConvertor)                              \
  };
TVK_UNIT_CONVERTOR(TUC_Byte2Byte, 1, 1)
TVK_UNIT_CONVERTOR(TUC_KByte2Byte, 1024, 1)
TVK_UNIT_CONVERTOR(TUC_MByte2Byte, 1048576, 1)
TVK_UNIT_CONVERTOR(TUC_Bit2Byte, 1, 8)
TVK_UNIT_CONVERTOR(TUC_KBit2Byte, 128, 1)
TVK_UNIT_CONVERTOR(TUC_MBit2Byte, 131072, 1)
TVK_UNIT_CONVERTOR(TUC_Hz2Hz, 1, 1)
TVK_UNIT_CONVERTOR(TUC_KHz2Hz, 1000, 1)
TVK_UNIT_CONVERTOR(TUC_MHz2Hz, 1000000, 1)
#undef TVK_UNIT_CONVERTOR

struct TUnitRow {
  const wchar_t* Caption;
  std::unique_ptr<TUnitConvertor> (*Make)();
};

// The dialogs made and not yet freed, the latest last: the host may open the
// dialog again while one shows, and the writers serve one callback only.
std::vector<TFlashMemoryUtilityForm*>& LiveForms() {
  static std::vector<TFlashMemoryUtilityForm*> forms;
  return forms;
}

template <class T>
std::unique_ptr<TUnitConvertor> MakeConvertor() {
  return std::make_unique<T>();
}

const TUnitRow kSizeUnits[] = {{L"Byte", &MakeConvertor<TUC_Byte2Byte>},   {L"KByte", &MakeConvertor<TUC_KByte2Byte>},
                               {L"MByte", &MakeConvertor<TUC_MByte2Byte>}, {L"Bit", &MakeConvertor<TUC_Bit2Byte>},
                               {L"KBit", &MakeConvertor<TUC_KBit2Byte>},   {L"MBit", &MakeConvertor<TUC_MBit2Byte>}};
const TUnitRow kFrequencyUnits[] = {
    {L"Hz", &MakeConvertor<TUC_Hz2Hz>}, {L"KHz", &MakeConvertor<TUC_KHz2Hz>}, {L"MHz", &MakeConvertor<TUC_MHz2Hz>}};

// A space the writer can hold: its end, one past its last byte, still a 32-bit address above its base.
bool FlashSpaceFits(int64_t Base, int64_t Size) {
  return Base >= 0 && Base <= int64_t(UINT32_MAX) && Size >= 0 && Size <= int64_t(UINT32_MAX) - Base;
}

const TUnitConvertor* SelectedConvertor(TXPComboBox& list) {
  const int index = list.ItemIndex();
  return index < 0 ? nullptr : dynamic_cast<const TUnitConvertor*>(list.Items().Objects(index));
}

// ---- The design

template <class T>
T* WithHint(T* control, const wchar_t* hint) {
  control->SetHint(hint);
  control->SetShowHint(true);
  return control;
}

TLabel* Label(TComponent& owner, TWinControl* parent, const wchar_t* name, const wchar_t* caption, int left, int top,
              int width = 150) {
  auto* label = PlaceControl<TLabel>(owner, parent, name, left, top, width, 17);
  label->SetCaption(caption);
  return label;
}

TXPHistoryEdit* History(TComponent& owner, TWinControl* parent, const wchar_t* name, const wchar_t* text,
                        const wchar_t* hint, int left, int top, int width) {
  auto* edit = WithHint(PlaceControl<TXPHistoryEdit>(owner, parent, name, left, top, width, 21), hint);
  edit->SetText(text);
  return edit;
}

TXPComboBox* List(TComponent& owner, TWinControl* parent, const wchar_t* name, const wchar_t* hint, int left, int top,
                  int width) {
  auto* list = WithHint(PlaceControl<TXPComboBox>(owner, parent, name, left, top, width, 21), hint);
  list->SetStyle(TComboBoxStyle::csDropDownList);
  return list;
}

TButton* Button(TComponent& owner, TWinControl* parent, const wchar_t* name, const wchar_t* caption,
                const wchar_t* hint, int left, int top, int width) {
  auto* button = WithHint(PlaceControl<TButton>(owner, parent, name, left, top, width, 25), hint);
  button->SetCaption(caption);
  return button;
}

template <class T>
T* Check(TComponent& owner, TWinControl* parent, const wchar_t* name, const wchar_t* caption, const wchar_t* hint,
         int left, int top, int width) {
  auto* check = PlaceControl<T>(owner, parent, name, left, top, width, 17);
  check->SetCaption(caption);
  if (hint) WithHint(check, hint);
  return check;
}

TXPGroupBox* Group(TComponent& owner, TWinControl* parent, const wchar_t* name, const wchar_t* caption, int top,
                   int height) {
  auto* group = PlaceControl<TXPGroupBox>(owner, parent, name, 6, top, 431, height);
  group->SetCaption(caption);
  return group;
}

// A start and an end sector at Top: the labels over their edits.
struct TSectorRow {
  TLabel *&StartLabel, *&EndLabel;
  TXPHistoryEdit *&StartEdit, *&EndEdit;
};

void PlaceSectorRow(TComponent& owner, TWinControl* parent, int top, const TSectorRow& row,
                    const wchar_t* const (&names)[4]) {
  row.StartLabel = Label(owner, parent, names[0], L"Start Sector", 12, top, 120);
  row.EndLabel = Label(owner, parent, names[1], L"End Sector", 160, top, 120);
  row.StartEdit = History(owner, parent, names[2], L"0", L"Sector number to range", 12, top + 18, 115);
  row.EndEdit = History(owner, parent, names[3], L"0", L"Sector number to range", 160, top + 18, 115);
}

using F = TFlashMemoryUtilityForm;

TNotifyEvent On(F& form, void (F::*handler)(TObject*)) {
  return [&form, handler](TObject* sender) { (form.*handler)(sender); };
}

void BuildFlashMemoryUtilityForm(TComponent& root) {
  auto& f = static_cast<F&>(root);
  f.SetName(L"FlashMemoryUtilityForm");
  f.SetCaption(L"Flash Memory Controller");
  f.SetBorderStyle(TFormBorderStyle::bsDialog);
  f.SetPosition(TPosition::poDesigned);
  // Client 443 x 688 inside the dialog frame; the layout sets the height again.
  f.SetBounds(0, 0, 449, 714);

  // Flash information
  f.panelADVANCED = PlaceControl<TXPExtPanel>(f, &f, L"panelADVANCED", 0, 0, 443, 141);
  f.XPGroupBox1 = Group(f, f.panelADVANCED, L"XPGroupBox1", L"Flash Information", 2, 134);
  auto* g = f.XPGroupBox1;
  f.FlashDeviceLabel = Label(f, g, L"FlashDeviceLabel", L"Flash Device:", 12, 23);
  f.FlashDeviceDropDownList = List(f, g, L"FlashDeviceDropDownList", L"Flash device", 160, 20, 258);
  f.FlashBaseAddressLabel = Label(f, g, L"FlashBaseAddressLabel", L"Flash Base Address:", 12, 51);
  f.EditFlashBaseAddress =
      History(f, g, L"EditFlashBaseAddress", L"0x00000000", L"Base address of flash", 160, 48, 170);
  f.ButtonCfiQuery = Button(f, g, L"ButtonCfiQuery", L"Query...", L"Perform CFI query", 338, 46, 80);
  f.SPIBaseAddressLabel = Label(f, g, L"SPIBaseAddressLabel", L"SPI Base Address:", 12, 51);
  f.EditSPIBaseAddress = History(f, g, L"EditSPIBaseAddress", L"0x00000000", L"Base address of SPI", 160, 48, 170);
  f.SPIInstanceLabel = Label(f, g, L"SPIInstanceLabel", L"SPI Instance:", 12, 51);
  f.SPIInstanceDropDownList = List(f, g, L"SPIInstanceDropDownList", L"SPI instance name", 160, 48, 170);
  f.SPIClockFreqLabel = Label(f, g, L"SPIClockFreqLabel", L"SPI Clock Frequency :", 12, 79);
  f.EditSPIClockFreq = History(f, g, L"EditSPIClockFreq", L"0x00000000", L"SPI clock frequency", 160, 76, 170);
  f.comboSPIClockFreqUnits = List(f, g, L"comboSPIClockFreqUnits", L"SPI clock frequency", 338, 76, 80);
  f.ProcClockFreqLabel = Label(f, g, L"ProcClockFreqLabel", L"Processor Clock Frequency:", 12, 107);
  f.EditProcessorClockFreq =
      History(f, g, L"EditProcessorClockFreq", L"50000000", L"Processor clock frequency", 160, 104, 170);
  f.comboProcClockFreqUnits = List(f, g, L"comboProcClockFreqUnits", L"Processor clock frequency", 338, 104, 80);
  for (TControl* c : std::initializer_list<TControl*>{f.SPIBaseAddressLabel, f.EditSPIBaseAddress, f.SPIInstanceLabel,
                                                      f.SPIInstanceDropDownList, f.SPIClockFreqLabel, f.EditSPIClockFreq,
                                                      f.comboSPIClockFreqUnits, f.ProcClockFreqLabel,
                                                      f.EditProcessorClockFreq, f.comboProcClockFreqUnits})
    c->SetVisible(false);
  f.FlashSizeLabel = Label(f, g, L"FlashSizeLabel", L"Flash Size:", 12, 76);
  f.EditFlashSize = History(f, g, L"EditFlashSize", L"0", L"Size of flash", 160, 73, 170);
  f.comboFlashSizeUnits = List(f, g, L"comboFlashSizeUnits", L"Size of flash", 338, 73, 80);
  f.FlashWidthLabel = Label(f, g, L"FlashWidthLabel", L"Flash Width:", 12, 104);
  f.comboFlashWidths = List(f, g, L"comboFlashWidths", L"Width of flash", 160, 101, 80);

  // Write, erase, utility
  f.panelMAIN = PlaceControl<TXPExtPanel>(f, &f, L"panelMAIN", 0, 144, 443, 449);
  f.groupDownload = g = Group(f, f.panelMAIN, L"groupDownload", L"Write Flash", 2, 190);
  f.RadioDownloadCurrentProject =
      Check<TXPRadioButton>(f, g, L"RadioDownloadCurrentProject", L"Download current project",
                            L"Download the current project hex file(irom) to flash.", 12, 22, 200);
  f.radioDownloadFile = Check<TXPRadioButton>(f, g, L"radioDownloadFile", L"Download file", nullptr, 12, 44, 200);
  f.EditFilename = PlaceControl<TXPHistoryEdit>(f, g, L"EditFilename", 30, 64, 388, 21);
  f.EditFilename->SetShowButton2(true);
  f.TargetAddressLabel = Label(f, g, L"TargetAddressLabel", L"Target Memory Address", 12, 95);
  f.editTargetAddress =
      History(f, g, L"editTargetAddress", L"0x00000000", L"Target flash address", 160, 92, 170);
  f.CheckVerifyWrite = Check<TXPCheckBox>(f, g, L"CheckVerifyWrite", L"Verify Write",
                                          L"Verify written data to ensure integrity", 12, 122, 130);
  f.CheckAutoChecksum = Check<TXPCheckBox>(f, g, L"CheckAutoChecksum", L"Auto Checksum",
                                           L"Enable any available checksum algorithms ", 150, 122, 130);
  f.CheckAutoChecksum->SetChecked(true);
  f.CheckAutoChecksum->SetVisible(false);
  f.CheckResetDeviceAfterLoad = Check<TXPCheckBox>(f, g, L"CheckResetDeviceAfterLoad", L"Reset Device",
                                                   L"After download, restart the device", 150, 122, 130);
  f.CheckResetDeviceAfterLoad->SetChecked(true);
  f.CheckPreserveSectorData =
      Check<TXPCheckBox>(f, g, L"CheckPreserveSectorData", L"Preserve Lead/Trail Data",
                         L"Leading/Trailing data within sector boundries will be preserved", 12, 142, 200);
  f.ButtonDownloadToFlash = Button(f, g, L"ButtonDownloadToFlash", L"Download to Flash",
                                   L"Download current project or a selected file to flash", 110, 158, 150);
  f.ButtonVerify = Button(f, g, L"ButtonVerify", L"Verify against Flash",
                          L"Verify current project or a selected file against flash memory", 268, 158, 150);

  f.groupEraseRange = g = Group(f, f.panelMAIN, L"groupEraseRange", L"Erase Flash", 196, 170);
  f.EraseStartAddressLabel = Label(f, g, L"EraseStartAddressLabel", L"Start Address", 12, 20, 120);
  f.EraseEndAddressLabel = Label(f, g, L"EraseEndAddressLabel", L"End Address", 160, 20, 120);
  f.EditEraseStartAddress =
      History(f, g, L"EditEraseStartAddress", L"0x00000000", L"Address to range", 12, 38, 115);
  f.EraseArrowLabel = Label(f, g, L"EraseArrowLabel", L"-->", 134, 41, 22);
  f.EditEraseEndAddress = History(f, g, L"EditEraseEndAddress", L"0x00000000", L"Address to range", 160, 38, 115);
  f.ButtonEraseAddressRange = Button(f, g, L"ButtonEraseAddressRange", L"Erase Address Range",
                                     L"Erase the given address range", 288, 36, 130);
  f.CheckPreserveData =
      Check<TXPCheckBox>(f, g, L"CheckPreserveData", L"Preserve lead/trail data",
                         L"Preserve lead/trail data bytes when address range is not sector aligned", 12, 66, 250);
  PlaceSectorRow(f, g, 88, {f.StartSectorLabel, f.EndSectorLabel, f.EditStartSectorNumber, f.EditEndSectorNumber},
                 {L"StartSectorLabel", L"EndSectorLabel", L"EditStartSectorNumber", L"EditEndSectorNumber"});
  f.ButtonEraseSectorRange = Button(f, g, L"ButtonEraseSectorRange", L"Erase Sector Range",
                                    L"Erase the given sector range", 288, 104, 130);
  f.ButtonEraseEntireDevice = Button(f, g, L"ButtonEraseEntireDevice", L"&Erase Entire Device",
                                     L"Erase all standard flash memory associated with this device", 288, 136, 130);

  f.groupUtility = g = Group(f, f.panelMAIN, L"groupUtility", L"Utility", 370, 74);
  PlaceSectorRow(f, g, 20, {f.BlankStartLabel, f.BlankEndLabel, f.EditBlankCheckStart, f.EditBlankCheckEnd},
                 {L"BlankStartLabel", L"BlankEndLabel", L"EditBlankCheckStart", L"EditBlankCheckEnd"});
  f.ButtonBlankCheck = Button(f, g, L"ButtonBlankCheck", L"Blank Check", L"Check sector range if blank", 288, 36, 130);

  // Status
  f.panelStatus = PlaceControl<TXPExtPanel>(f, &f, L"panelStatus", 0, 596, 443, 40);
  f.panelStatus->SetGradientStyle(TGradientPanelStyle::gsTopToBottom);
  f.progressMainProgressBar = PlaceControl<TXPProgressBar>(f, f.panelStatus, L"progressMainProgressBar", 8, 11, 330, 18);
  f.progressMainProgressBar->SetMax(1000);
  f.progressMainProgressBar->SetPosition(0);
  f.progressMainProgressBar->SetVisible(false);
  for (TXPBitBtn** button : {&f.buttonClose, &f.buttonAbort}) {
    const bool close = button == &f.buttonClose;
    *button = PlaceControl<TXPBitBtn>(f, f.panelStatus, close ? L"buttonClose" : L"buttonAbort", 356, 8, 80, 25);
    (*button)->SetCaption(close ? L"Close" : L"Abort");
    (*button)->SetModalResult(close ? mrOk : mrNone);
    (*button)->SetDefault(true);
    (*button)->SetCancel(true);
    (*button)->SetVisible(close);
  }

  // Events
  f.FlashDeviceDropDownList->OnChange = On(f, &F::FlashDeviceChange);
  f.EditFlashBaseAddress->OnChange = On(f, &F::EditFlashBaseAddressChange);
  f.EditFlashSize->OnChange = On(f, &F::EditFlashBaseAddressChange);
  f.EditFlashBaseAddress->OnExit = On(f, &F::EditFlashBaseAddressExit);
  f.EditFlashSize->OnExit = On(f, &F::EditFlashBaseAddressExit);
  f.comboFlashWidths->OnChange = On(f, &F::comboFlashWidthsChange);
  for (TXPComboBox* units : {f.comboFlashSizeUnits, f.comboSPIClockFreqUnits, f.comboProcClockFreqUnits})
    units->OnChange = On(f, &F::comboFlashSizeUnitsChange);
  f.SPIInstanceDropDownList->OnChange = On(f, &F::SPIInstancesDropDownListChange);
  f.RadioDownloadCurrentProject->OnClick = On(f, &F::RadioDownloadCurrentProjectClick);
  f.radioDownloadFile->OnClick = On(f, &F::radioDownloadFileClick);
  f.EditFilename->OnButton2Click = On(f, &F::EditFilenameButton2Click);
  f.ButtonCfiQuery->OnClick = On(f, &F::ButtonCfiQueryClick);
  f.ButtonDownloadToFlash->OnClick = On(f, &F::ButtonDownloadToFlashClick);
  f.ButtonVerify->OnClick = On(f, &F::ButtonVerifyClick);
  f.ButtonEraseAddressRange->OnClick = On(f, &F::ButtonEraseAddressRangeClick);
  f.ButtonEraseSectorRange->OnClick = On(f, &F::ButtonEraseSectorRangeClick);
  f.EditStartSectorNumber->OnChange = On(f, &F::EditStartSectorNumberChange);
  f.ButtonEraseEntireDevice->OnClick = On(f, &F::ButtonEraseEntireDeviceClick);
  f.ButtonBlankCheck->OnClick = On(f, &F::ButtonBlankCheckClick);
  f.EditBlankCheckStart->OnChange = On(f, &F::EditBlankCheckStartChange);
  f.buttonAbort->OnClick = On(f, &F::buttonAbortClick);
}

// A 32-bit address or size as typed: an empty text, a value below zero or
// one beyond 32 bits is refused (the writer would take only its low bits).
bool TryParseWord(const WideString& text, uint32_t& value) {
  uint64_t parsed = 0;  // whole: a unit that grows it past 64 bits does not wrap it back
  if (TrimBlanks(text).empty() || !TryParseWholeSizeValue(text, parsed) || parsed > UINT32_MAX) return false;
  value = uint32_t(parsed);
  return true;
}

// The base a design gives an SPI controller, as the base field shows it. A
// text that names no 32-bit address is shown as written, for a job's first
// step to refuse: the field must never keep the start value or the base of
// the controller shown before, which that step would hand this controller.
WideString DesignSPIBaseText(const WideString& text) {
  uint32_t base = 0;
  return TryParseWord(text, base) ? FormatHex0x(base, 8) : text;
}

// The SPI clock a design gives a controller, as the clock field shows it:
// the number in Hz; where the design gives none (an empty or blank option),
// the start value, for the user to set; a text that is no number as
// written, for a job's first step to refuse. Never the clock of the
// controller shown before, which that step would hand this controller.
WideString DesignSPIClockText(const WideString& text, const WideString& start) {
  if (TrimBlanks(text).empty()) return start;
  int64_t value = 0;
  return TryParseSizeValue(text, value) ? IntToStr(value) : text;
}

// The field is the design's where the design supplies the SPI clocks and
// gives this controller one; else the user sets it.
bool SPIClockFixedByDesign(bool designSuppliesClocks, const WideString& text) {
  return designSuppliesClocks && !TrimBlanks(text).empty();
}

// The design's processor clock is its stack's name, rarely a number: where
// it is none, the start value.
WideString DesignProcessorClockText(const WideString& text, const WideString& start) {
  int64_t value = 0;
  return TryParseSizeValue(text, value) ? IntToStr(value) : start;
}

// Runs Call; a writer that fails without words of its own is reported as
// Operation failing. Its bare code says nothing of the cause: a refused file
// or address comes back as the same code as a target that never answered.
template <class TCall>
void WordWriterFailure(const wchar_t* operation, TCall&& call) {
  try {
    call();
  } catch (const EOleException&) {
    throw;  // the writer's own words
  } catch (const EOleSysError& error) {
    throw Exception(WideString(operation) +
                    L" failed: the writer gave no reason; the target may not have responded.\r\n(error code " +
                    FormatHex0x(uint32_t(error.ErrorCode()), 8) + L")");
  }
}

void EnableTree(TWinControl& parent, bool enable) {
  for (int i = 0; i < parent.ControlCount(); ++i) {
    TControl* child = parent.Controls(i);
    child->SetEnabled(enable);
    if (auto* inner = dynamic_cast<TWinControl*>(child)) EnableTree(*inner, enable);
  }
}

}  // namespace

TVK_DESIGN(TFlashMemoryUtilityForm, BuildFlashMemoryUtilityForm);

// ---- The callback

HRESULT STDMETHODCALLTYPE TFlashUtilityCallback::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IDispatch)) return E_NOINTERFACE;
  *out = static_cast<IDispatch*>(this);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TFlashUtilityCallback::GetTypeInfoCount(UINT* count) {
  if (count) *count = 0;
  return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE TFlashUtilityCallback::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params,
                                                       VARIANT* result, EXCEPINFO*, UINT*) {
  if (id != 508715 && id != 508716) return E_NOTIMPL;
  try {
    if (id == 508715) {
      if (!params || params->cArgs != 1) return E_UNEXPECTED;
      // Taken as every served call takes an integer: an argument array or a
      // reference to nothing is not read, and an object is not asked for its value.
      FForm.WriterProgress(ServedArgInt(TServedArgs(params).Arg(1)));
      return S_OK;
    }
    const bool abort = FForm.CheckAbort();
    if (result) {
      VariantClear(result);
      result->vt = VT_BOOL;
      result->boolVal = abort ? VARIANT_TRUE : VARIANT_FALSE;
    }
    return S_OK;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

// ---- Construction

TFlashMemoryUtilityForm::TFlashMemoryUtilityForm(TComponent* owner) : TServerDialog(owner) {}

void TFlashMemoryUtilityForm::AfterDesign() {
  TServerDialog::AfterDesign();
  // Centred, with the size the layout gives.
}

std::unique_ptr<TFlashMemoryUtilityForm> TFlashMemoryUtilityForm::Create(const IFlashWriters& FlashWriters,
                                                                         const IDeviceLink& DeviceLink) {
  std::unique_ptr<TFlashMemoryUtilityForm> form(CreateComponent<TFlashMemoryUtilityForm>(nullptr));
  form->Construct(FlashWriters, DeviceLink);
  return form;
}

void TFlashMemoryUtilityForm::Construct(const IFlashWriters& FlashWriters, const IDeviceLink& DeviceLink) {
  FInitialized = false;
  FAbort = false;
  FDeviceLink = DeviceLink;
  FFlashWriters = FlashWriters;
  FillFlashDeviceList();
  FFlashUtility = FFlashWriters.GetSelectedFlashWriter();
  if (FFlashUtility) {
    const WideString title = FFlashUtility.GetDriverDeviceTitle();
    for (int i = 0; i < FlashDeviceDropDownList->Items().Count(); ++i)
      if (FlashDeviceDropDownList->Items().Get(i) == title) {
        ShowDeviceEntry(i);
        break;
      }
  }
  FCurrentState = eControlState_Idle;
  SetDownloadMode(eDownloadMode_Project);
  FillUnitLists();
  UpdateFlashInformation();
  for (TXPHistoryEdit* edit : {EditStartSectorNumber, EditEndSectorNumber, EditBlankCheckStart, EditBlankCheckEnd})
    edit->SetText(L"0");
  LiveForms().push_back(this);
  try {
    SetCallbackOnWriters(&FCallback);
    if (IDeviceManager manager = GetHostDeviceManager()) {
      if (ITovikDriver driver = FindDeviceLinkDriver(FDeviceLink, manager))
        ShowAdvancedPanel(driver.Supports(L"PROC") ? FFlashWriters.GetFlashWriterCount() >= 2 : true);
    }
  } catch (...) {
    // The seam promises no form: the writers must not keep calling it.
    try {
      SetCallbackOnWriters(nullptr);
    } catch (...) {
    }
    throw;
  }
  FInitialized = true;
}

TFlashMemoryUtilityForm::~TFlashMemoryUtilityForm() {
  // The controls go with the base dialog, after this level: their last
  // changes and clicks must not reach it.
  FInitialized = false;
  for (int i = 0; i < ComponentCount(); ++i) {
    if (auto* edit = dynamic_cast<TCustomXPEdit*>(Components(i))) edit->OnChange = nullptr;
    if (auto* combo = dynamic_cast<TXPCustomComboBox*>(Components(i))) combo->OnButton2Click = nullptr;
    if (auto* control = dynamic_cast<TControl*>(Components(i))) control->OnClick = nullptr;
    if (auto* control = dynamic_cast<TWinControl*>(Components(i))) control->OnExit = nullptr;
  }
  // The writers go back to the dialog shown before this one over the same
  // list (its jobs still ask for the user's abort), or to none.
  auto& forms = LiveForms();
  forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
  IDispatch* earlier = nullptr;
  for (TFlashMemoryUtilityForm* form : forms)
    if (FFlashWriters && form->FFlashWriters.ToPointer() == FFlashWriters.ToPointer()) earlier = &form->FCallback;
  try {
    SetCallbackOnWriters(earlier);
  } catch (...) {
    // A writer that cannot be told keeps nothing of ours it may call: the
    // callback is not counted and goes with the dialog.
  }
  // The windows go while the dialog is whole: each history edit then adds
  // its text (closed with Close) and saves its list, which it cannot do once
  // the base dialog tears the windows down.
  try {
    if (HandleAllocated()) DestroyHandle();
  } catch (...) {
  }
  ClearUnitLists();
}

void TFlashMemoryUtilityForm::SetCallbackOnWriters(IDispatch* Callback) {
  if (!FFlashWriters) return;
  const int32_t count = FFlashWriters.GetFlashWriterCount();
  for (int32_t i = 0; i < count; ++i)
    if (IFlashWriter writer = FFlashWriters.GetFlashWriter(i))
      writer.SetFlashWriterCallback(IFlashWriterCallback(Callback));
}

ComRef<IFlashWriterFace> TFlashMemoryUtilityForm::Face(const IFlashWriter& Writer) const {
  ComRef<IFlashWriterFace> face;
  if (IDispatch* dispatch = Writer.ToPointer())
    if (FAILED(dispatch->QueryInterface(IID_IFlashWriterFace, reinterpret_cast<void**>(face.Receive()))))
      face.Reset();
  return face;
}

TFlashWriterKind TFlashMemoryUtilityForm::Kind() const {
  ComRef<IFlashWriterFace> face = Face(FFlashUtility);
  return face ? face->WriterKind() : TFlashWriterKind::fwkOther;
}

void TFlashMemoryUtilityForm::FillFlashDeviceList() {
  TStrings& items = FlashDeviceDropDownList->Items();
  items.Clear();
  FEntryWriters.clear();
  const int32_t count = FFlashWriters.GetFlashWriterCount();
  for (int32_t i = 0; i < count; ++i) {
    IFlashWriter writer = FFlashWriters.GetFlashWriter(i);
    if (!writer) continue;
    // The list's entries own their objects, so the writers of the entries are kept beside them.
    auto add = [&](const WideString& name) {
      items.Add(name);
      FEntryWriters.push_back(writer);
    };
    ComRef<IFlashWriterFace> face = Face(writer);
    if (face && face->WriterKind() == TFlashWriterKind::fwkSerial) {
      bool designFile = false, spiClock = false;
      if (face->GetSPIData(FDeviceLink, designFile, spiClock) || !designFile)
        if (IStrings names = writer.GetSupportedDevicesList()) {
          const int32_t n = names.GetCount();
          for (int32_t k = 0; k < n; ++k) add(names.Get(k));
        }
      continue;
    }
    add(writer.GetDriverDeviceTitle());
  }
  // The one entry's writer: the list's first place may hold none.
  if (items.Count() == 1) FFlashWriters.SelectFlashWriter(FEntryWriters.front());
}

void TFlashMemoryUtilityForm::FillUnitLists() {
  auto fill = [this](TXPComboBox& list, const auto& rows) {
    // The entry owns its converter.
    for (const TUnitRow& row : rows) list.Items().AddObject(row.Caption, row.Make().release());
    list.SetItemIndex(0);
  };
  FUpdating = true;
  fill(*comboFlashSizeUnits, kSizeUnits);
  fill(*comboSPIClockFreqUnits, kFrequencyUnits);
  fill(*comboProcClockFreqUnits, kFrequencyUnits);
  FUpdating = false;
}

void TFlashMemoryUtilityForm::ClearUnitLists() {
  for (TXPComboBox* list : {comboFlashSizeUnits, comboSPIClockFreqUnits, comboProcClockFreqUnits})
    if (list) list->Items().Clear();
}

// ---- Layout and settings

void TFlashMemoryUtilityForm::ShowAdvancedPanel(bool Visible) {
  panelADVANCED->SetVisible(Visible);
  panelMAIN->SetTop(Visible ? panelADVANCED->Top() + panelADVANCED->Height() : 0);
  panelStatus->SetTop(panelMAIN->Top() + panelMAIN->Height() + 3);
  SetHeight(panelMAIN->Height() + (Visible ? panelADVANCED->Height() : 0) + panelStatus->Height() + 40);
}

void TFlashMemoryUtilityForm::SetDownloadMode(TDownloadMode Mode) {
  FCurrentDownloadMode = Mode;
  const bool file = Mode == eDownloadMode_File;
  RadioDownloadCurrentProject->SetChecked(!file);
  radioDownloadFile->SetChecked(file);
  EditFilename->SetEnabled(file);
  editTargetAddress->SetEnabled(file);
  editTargetAddress->SetText(EditFlashBaseAddress->Text());
  CheckAutoChecksum->SetChecked(!file);
}

TFlashMemoryUtilityForm::TFlashInformation TFlashMemoryUtilityForm::ReadFlashInformation(const IFlashWriter& Writer) {
  TFlashInformation info;
  ComRef<IFlashWriterFace> face = Face(Writer);
  info.Kind = face ? face->WriterKind() : TFlashWriterKind::fwkOther;
  if (info.Kind == TFlashWriterKind::fwkSerial) {
    bool spiClockFound = false;
    if (face->GetSPIData(FDeviceLink, info.DesignFile, spiClockFound)) {
      const TSPIData& selected = face->SelectedSPI();
      info.SpiBase = DesignSPIBaseText(selected.FSPIBaseAddress);
      info.SpiClock = DesignSPIClockText(selected.FSPIClockFreq, info.SpiClock);
      info.ProcessorClock = DesignProcessorClockText(selected.FProcessorClockFreq, info.ProcessorClock);
      info.SpiFixed = true;
      info.DesignSPIClock = spiClockFound;
      info.SPIClockFixed = SPIClockFixedByDesign(spiClockFound, selected.FSPIClockFreq);
      for (const auto& [id, data] : face->SPIList()) {
        info.Controllers.push_back(id);
        if (data.FSPIBaseAddress == selected.FSPIBaseAddress && data.FSPIClockFreq == selected.FSPIClockFreq)
          info.SelectedController = int(info.Controllers.size()) - 1;
      }
    }
  } else if (info.Kind == TFlashWriterKind::fwkParallel || info.Kind == TFlashWriterKind::fwkCFI) {
    if (face->GetFlashData(FDeviceLink ? FDeviceLink.GetProject() : IProject())) {
      info.Base = face->BaseAddress();
      info.Size = face->Size();
    }
  }
  if (!Writer) return info;
  if (!info.KnowsFlash() && Writer.GetFlashMemorySpaceCount() > 0) {
    info.HasSpace = true;
    FirstSpaceBounds(Writer, info.SpaceStart, info.SpaceEnd, &info.SpaceWidth);
  }
  for (int width : {8, 16, 32})
    if (Writer.IsFlashWidthSupported(width)) info.Widths.push_back(width);
  info.DefaultWidth = Writer.GetDefaultFlashWidth();
  return info;
}

void TFlashMemoryUtilityForm::UpdateFlashInformation() { ShowFlashInformation(ReadFlashInformation(FFlashUtility)); }

void TFlashMemoryUtilityForm::ShowFlashInformation(const TFlashInformation& Info) {
  FUpdating = true;
  struct TReset {
    bool& Flag;
    ~TReset() { Flag = false; }
  } reset{FUpdating};
  // The fields show the writer's space as it is, none of it typed.
  FSpacesBeforeTyping.reset();

  panelADVANCED->SetHeight(141);
  XPGroupBox1->SetHeight(134);
  panelMAIN->SetTop(panelADVANCED->Top() + panelADVANCED->Height() + 3);
  panelStatus->SetTop(panelMAIN->Top() + panelMAIN->Height() + 3);
  SetHeight(670);

  const TFlashWriterKind kind = Info.Kind;
  const bool serial = kind == TFlashWriterKind::fwkSerial;
  int sizeRow = 76;
  if (serial) {
    for (TControl* c : std::initializer_list<TControl*>{panelADVANCED, XPGroupBox1})
      c->SetHeight(c->Height() + 56);
    panelMAIN->SetTop(panelMAIN->Top() + 56);
    panelStatus->SetTop(panelStatus->Top() + 56);
    SetHeight(Height() + 56);
    sizeRow = 132;
  }
  const bool baseRow = !serial;

  int64_t shownBase = 0;
  if (Info.KnowsFlash()) {
    shownBase = Info.Base;
    EditFlashSize->SetText(IntToStr(Info.Size));
  } else if (Info.HasSpace) {
    shownBase = Info.SpaceStart;
    EditFlashSize->SetText(IntToStr(int64_t(Info.SpaceEnd) - int64_t(Info.SpaceStart)));
  }
  // A size shown is in bytes: a unit the user chose for another writer's
  // size would read it as that many units, and the next change of a setting
  // would give the writer that space (or refuse it, the fields disabled).
  if (Info.KnowsFlash() || Info.HasSpace) comboFlashSizeUnits->SetItemIndex(0);
  FTargetAddressSave = FormatHex0x(shownBase, 8);

  FlashSizeLabel->SetTop(sizeRow);
  EditFlashSize->SetTop(sizeRow - 3);
  comboFlashSizeUnits->SetTop(sizeRow - 3);
  FlashWidthLabel->SetTop(sizeRow + 28);
  comboFlashWidths->SetTop(sizeRow + 25);
  FlashBaseAddressLabel->SetVisible(baseRow);
  EditFlashBaseAddress->SetVisible(baseRow);
  ButtonCfiQuery->SetVisible(baseRow && kind == TFlashWriterKind::fwkCFI);

  const bool hasList = !Info.Controllers.empty();
  SPIBaseAddressLabel->SetVisible(serial && !hasList);
  EditSPIBaseAddress->SetVisible(serial && !hasList);
  SPIInstanceLabel->SetVisible(serial && hasList);
  SPIInstanceDropDownList->SetVisible(serial && hasList);
  SPIInstanceDropDownList->Items().Clear();
  for (const WideString& name : Info.Controllers) SPIInstanceDropDownList->Items().Add(name);
  // The list shows the controller the writer has selected, whose settings the fields show.
  SPIInstanceDropDownList->SetItemIndex(Info.SelectedController);
  EditSPIBaseAddress->SetEnabled(!Info.SpiFixed && !hasList);
  EditSPIBaseAddress->SetText(Info.SpiBase);
  for (TControl* c : std::initializer_list<TControl*>{SPIClockFreqLabel, EditSPIClockFreq, comboSPIClockFreqUnits,
                                                      ProcClockFreqLabel, EditProcessorClockFreq,
                                                      comboProcClockFreqUnits})
    c->SetVisible(serial);
  FDesignSPIClock = Info.DesignSPIClock;
  EditProcessorClockFreq->SetEnabled(!Info.DesignFile);
  comboProcClockFreqUnits->SetEnabled(!Info.DesignFile);
  ShowClocks(Info.SpiClock, Info.SPIClockFixed, Info.ProcessorClock);

  for (TXPHistoryEdit* edit : {EditEraseStartAddress, EditEraseEndAddress, editTargetAddress, EditFlashBaseAddress})
    edit->SetText(FTargetAddressSave);
  FBaseGivenToAddresses = FTargetAddressSave;

  comboFlashWidths->Items().Clear();
  for (int width : Info.Widths) comboFlashWidths->Items().Add(IntToStr(width));
  // The width of the writer's space where the list holds it: one the user
  // chose before (in this dialog or an earlier one) is the width its jobs
  // still run at, and the next change of a setting would give the space the
  // width shown.
  const bool spaceWidthListed =
      Info.HasSpace && std::find(Info.Widths.begin(), Info.Widths.end(), Info.SpaceWidth) != Info.Widths.end();
  const int32_t shownWidth = spaceWidthListed ? Info.SpaceWidth : Info.DefaultWidth;
  comboFlashWidths->SetItemIndex(comboFlashWidths->Items().IndexOf(IntToStr(shownWidth)));
  if (Info.KnowsFlash()) ConfigureFlashMemorySpace(Info.Base, Info.Size, Info.DefaultWidth);

  // Every writer but the CFI writer (until its query answers for the base
  // shown) takes jobs; a serial writer's size and width are its device's.
  EnableFlashControls(kind != TFlashWriterKind::fwkCFI || CfiJobsAllowed(shownBase));
  if (serial)
    for (TControl* c : std::initializer_list<TControl*>{EditFlashSize, comboFlashSizeUnits, comboFlashWidths})
      c->SetEnabled(false);
}

void TFlashMemoryUtilityForm::ApplyFlashSettings(bool Tell) {
  if (!FFlashUtility || !FInitialized || FUpdating || Working()) return;
  // Texts refused once as the user left them are not refused again: the box
  // hands the focus back to the field, which the user then leaves again.
  const std::pair<WideString, WideString> typed(EditFlashBaseAddress->Text(), EditFlashSize->Text());
  if (FRefusedSettings == typed) Tell = false;
  int64_t size = 0, width = 0;
  uint32_t base = 0;
  const bool baseRead = TryParseWord(EditFlashBaseAddress->Text(), base);
  if (!baseRead && Tell) ShowErrorMessage(L"Please enter a valid base Flash address!");
  if (!baseRead || !ReadFlashSizeAndWidth(base, size, width, Tell)) {
    if (Tell) FRefusedSettings = typed;
    // The keys that parsed on the way ("0" of "0xZZ") gave the writer their
    // space: the text refused whole, it gets back the one it had before them.
    GiveBackSpacesBeforeTyping();
    // The writer keeps the space it had: the CFI writer's jobs would reach
    // it, not the base shown, so they go on only while the two are one.
    if (Kind() == TFlashWriterKind::fwkCFI) EnableJobGroups(baseRead && CfiJobsAllowed(base) && SpaceStartsAt(base));
    return;
  }
  FRefusedSettings.reset();
  // The addresses follow a new base; leaving the base or size field, or a
  // change of size or width, does not undo the target the user typed.
  if (EditFlashBaseAddress->Text() != FBaseGivenToAddresses) {
    FBaseGivenToAddresses = EditFlashBaseAddress->Text();
    for (TXPHistoryEdit* edit : {EditEraseStartAddress, EditEraseEndAddress, editTargetAddress})
      edit->SetText(FBaseGivenToAddresses);
  }
  // A keystroke's space may be a half-typed text's: the space from before
  // the typing is kept until the text is taken whole or refused.
  std::optional<std::vector<TKeptSpace>> before;
  if (!Tell) before = FSpacesBeforeTyping ? *FSpacesBeforeTyping : ReadSpaces();
  ConfigureFlashMemorySpace(base, size, width);
  FSpacesBeforeTyping = std::move(before);
  if (Kind() == TFlashWriterKind::fwkCFI) EnableFlashControls(CfiJobsAllowed(base));
}

std::vector<TFlashMemoryUtilityForm::TKeptSpace> TFlashMemoryUtilityForm::ReadSpaces() {
  // A writer's list is a few spaces; a count past that is no list to copy.
  constexpr int32_t kMostSpacesKept = 64;
  std::vector<TKeptSpace> kept(std::size_t(std::clamp(FFlashUtility.GetFlashMemorySpaceCount(), 0, kMostSpacesKept)));
  for (std::size_t k = 0; k < kept.size(); ++k)
    FFlashUtility.GetFlashMemorySpace(int32_t(k), kept[k].Space, kept[k].Start, kept[k].End, kept[k].Width);
  return kept;
}

void TFlashMemoryUtilityForm::PutSpaces(const std::vector<TKeptSpace>& Spaces) {
  FFlashUtility.ClearFlashMemorySpaces();
  for (const TKeptSpace& space : Spaces)
    FFlashUtility.AddFlashMemorySpace(space.Space, space.Start, space.End, space.Width);
}

void TFlashMemoryUtilityForm::GiveBackSpacesBeforeTyping() {
  if (!FSpacesBeforeTyping || !FFlashUtility) return;
  // Kept until the writer has them back: a writer that refuses is asked again at the next refusal.
  PutSpaces(*FSpacesBeforeTyping);
  FSpacesBeforeTyping.reset();
}

bool TFlashMemoryUtilityForm::ReadFlashSizeAndWidth(uint32_t Base, int64_t& Size, int64_t& Width, bool Tell) {
  auto refuse = [Tell](const wchar_t* message) {
    if (Tell) ShowErrorMessage(message);
    return false;
  };
  // An emptied size is no size of 0, and a negative one none at all. A size
  // past 32 bits is refused before its unit grows it past 64.
  uint64_t typed = 0;
  if (TrimBlanks(EditFlashSize->Text()).empty() || !TryParseWholeSizeValue(EditFlashSize->Text(), typed) ||
      typed > UINT32_MAX)
    return refuse(L"Please enter a valid Flash size!");
  Size = int64_t(typed);
  // A list without entries (a writer that names no width yet) is width 0;
  // one whose entries leave out the writer's default width opens with none
  // chosen, and the writer keeps that default until the user chooses one.
  Width = 0;
  if (comboFlashWidths->Text().empty()) {
    if (FFlashUtility && comboFlashWidths->Items().Count() > 0) Width = FFlashUtility.GetDefaultFlashWidth();
  } else if (!TryParseSizeValue(comboFlashWidths->Text(), Width)) {
    return refuse(L"Please enter a valid base Flash width!");
  }
  if (const TUnitConvertor* unit = SelectedConvertor(*comboFlashSizeUnits)) Size = unit->Convert(Size);
  // The space's end would wrap round to the bottom of the address range.
  if (!FlashSpaceFits(Base, Size)) {
    // A size the user cannot change is the dialog's (the CFI writer's before
    // its query at this base): the user is not told to mend it, and the
    // space ends with the address space.
    if (EditFlashSize->Enabled()) return refuse(L"Please enter a valid Flash size!");
    Size = int64_t(UINT32_MAX) - Base;
  }
  return true;
}

bool TFlashMemoryUtilityForm::FlashSettingsTaken() {
  // Only fields the user can type into: a hidden base row or a disabled size
  // holds what the dialog put there.
  uint32_t base = 0;
  if (EditFlashBaseAddress->Visible() && !TryParseWord(EditFlashBaseAddress->Text(), base)) {
    ShowErrorMessage(L"Please enter a valid base Flash address!");
    return false;
  }
  int64_t size = 0, width = 0;
  return !EditFlashSize->Enabled() || ReadFlashSizeAndWidth(base, size, width);
}

bool TFlashMemoryUtilityForm::SpaceStartsAt(uint32_t Base) {
  if (FFlashUtility.GetFlashMemorySpaceCount() <= 0) return false;
  uint32_t start = 0, end = 0;
  FirstSpaceBounds(FFlashUtility, start, end);
  return start == Base;
}

void TFlashMemoryUtilityForm::FirstSpaceBounds(const IFlashWriter& Writer, uint32_t& Start, uint32_t& End,
                                               int32_t* Width) {
  int32_t space = 0, width = 0;
  Writer.GetFlashMemorySpace(0, space, Start, End, width);
  if (Width) *Width = width;
}

bool TFlashMemoryUtilityForm::CfiJobsAllowed(int64_t Base) const {
  ComRef<IFlashWriterFace> face = Face(FFlashUtility);
  // A flash that runs past the address space was never given to the writer.
  return face && face->QueryOk() && face->BaseAddress() == Base && FlashSpaceFits(Base, face->Size());
}

bool TFlashMemoryUtilityForm::WriterTakesJobs() {
  if (Kind() != TFlashWriterKind::fwkCFI) return true;
  uint32_t base = 0;
  return TryParseWord(EditFlashBaseAddress->Text(), base) && CfiJobsAllowed(base) && SpaceStartsAt(base);
}

bool TFlashMemoryUtilityForm::ConfigureFlashMemorySpace(int64_t Base, int64_t Size, int64_t Width) {
  // A wrapped end would leave the writer an empty or backward space: it keeps the one it had.
  if (!FFlashUtility || !FlashSpaceFits(Base, Size)) return false;
  // A change that fails partway gives the writer back the spaces it had:
  // left with none, every job would miss the space the fields show.
  const std::vector<TKeptSpace> kept = ReadSpaces();
  try {
    FFlashUtility.ClearFlashMemorySpaces();
    FFlashUtility.AddFlashMemorySpace(0, uint32_t(Base), uint32_t(Base + Size), int32_t(uint32_t(Width)));
  } catch (...) {
    try {
      PutSpaces(kept);
    } catch (...) {
      // Refused again: the first error is the one reported.
    }
    throw;
  }
  // The space set is the writer's own now, not a half-typed text's.
  FSpacesBeforeTyping.reset();
  return true;
}

void TFlashMemoryUtilityForm::EnableJobGroups(bool Enable) {
  for (TXPGroupBox* group : {groupDownload, groupEraseRange, groupUtility}) EnableTree(*group, Enable);
  if (!Enable) return;
  const bool file = FCurrentDownloadMode == eDownloadMode_File;
  EditFilename->SetEnabled(file);
  editTargetAddress->SetEnabled(file);
}

void TFlashMemoryUtilityForm::LockFlashInformation(bool Lock) {
  if (Lock) {
    FLockedInformation.clear();
    for (int i = 0; i < XPGroupBox1->ControlCount(); ++i) {
      TControl* control = XPGroupBox1->Controls(i);
      FLockedInformation.emplace_back(control, control->Enabled());
      control->SetEnabled(false);
    }
    return;
  }
  for (const auto& [control, enabled] : FLockedInformation) control->SetEnabled(enabled);
  FLockedInformation.clear();
}

void TFlashMemoryUtilityForm::EnableFlashControls(bool Enable) {
  EnableJobGroups(Enable);
  for (TControl* c : std::initializer_list<TControl*>{FlashSizeLabel, EditFlashSize, comboFlashSizeUnits,
                                                      FlashWidthLabel, comboFlashWidths})
    c->SetEnabled(Enable);
}

void TFlashMemoryUtilityForm::SetControllerState(TControllerState State, bool Force) {
  if (Force || State != FCurrentState) {
    const bool idle = State == eControlState_Idle;
    // The control the keyboard is in when the job starts: disabling it hands
    // the focus on to the next control that takes it, Close, which is no
    // place to give it back to.
    if (!idle && !FFocusBeforeJob) FFocusBeforeJob = ActiveControl();  // a job's later steps find Close there
    // Idle again, a CFI writer whose query failed or never ran keeps its jobs off.
    EnableJobGroups(idle && WriterTakesJobs());
    LockFlashInformation(!idle);
    // Abort takes Close's place: Close's window would stay above it, and
    // Enter and Escape are Abort's meanwhile.
    buttonClose->SetEnabled(idle);
    buttonClose->SetVisible(idle);
    buttonAbort->SetVisible(!idle);
    // No button of the dialog holds the focus while a job runs, whichever
    // control had it last (Close, disabled last, leaves Abort passed over):
    // each button takes Enter as its default says, so Abort answers Enter.
    if (!idle) Perform(CM_FOCUSCHANGED, 0, 0);
    FCurrentState = State;
    // The control the user pressed lost the focus when the job disabled it:
    // it gets it back, so that the keyboard reaches the dialog again. The
    // focus may have walked on meanwhile to a control the job disabled later
    // (a box of the job gives it back there): no place of the user's either,
    // as nothing but Abort takes a press while a job runs.
    const HWND focus = GetFocus();
    if (idle && HandleAllocated() && GetActiveWindow() == Handle()) {
      const bool starterBack = FFocusBeforeJob && FFocusBeforeJob->CanFocus();
      if (!focus || focus == Handle()) {
        TWinControl* control = starterBack ? FFocusBeforeJob : ActiveControl();
        if (control && control->CanFocus())
          control->SetFocus();
        else
          SelectFirst();
      } else if (starterBack && focus != FFocusBeforeJob->Handle() && IsChild(Handle(), focus)) {
        FFocusBeforeJob->SetFocus();
      }
    }
    if (idle) FFocusBeforeJob = nullptr;
  }
  Application().ProcessMessages();
}

void TFlashMemoryUtilityForm::SetProgress(int Position) {
  progressMainProgressBar->SetPosition(Position);
  progressMainProgressBar->Update();
}

bool TFlashMemoryUtilityForm::ValidateSPISettings() {
  uint32_t spiBase = 0, spiClockWord = 0, processorClockWord = 0;
  if (!TryParseWord(EditSPIBaseAddress->Text(), spiBase)) {
    ShowErrorMessage(L"Please enter a valid base SPI address!");
    return false;
  }
  if (!TryParseWord(EditSPIClockFreq->Text(), spiClockWord)) {
    ShowErrorMessage(L"Please enter a valid SPI clock frequency!");
    return false;
  }
  int64_t spiClock = spiClockWord, processorClock = 0;
  if (!TryParseWord(EditProcessorClockFreq->Text(), processorClockWord)) {
    ShowErrorMessage(L"Please enter a valid system clock frequency!");
    return false;
  }
  processorClock = processorClockWord;
  ComRef<IFlashWriterFace> face = Face(FFlashUtility);
  if (face && face->WriterKind() == TFlashWriterKind::fwkSerial) {
    if (const TUnitConvertor* unit = SelectedConvertor(*comboSPIClockFreqUnits)) spiClock = unit->Convert(spiClock);
    if (const TUnitConvertor* unit = SelectedConvertor(*comboProcClockFreqUnits))
      processorClock = unit->Convert(processorClock);
    // The controller takes its clocks as 32-bit words: a value that grows past one in Hz would wrap.
    if (spiClock > int64_t(UINT32_MAX)) {
      ShowErrorMessage(L"Please enter a valid SPI clock frequency!");
      return false;
    }
    if (processorClock > int64_t(UINT32_MAX)) {
      ShowErrorMessage(L"Please enter a valid system clock frequency!");
      return false;
    }
    TSPIData data;
    // As parsed: the controller reads plain integers, not the size parser's forms.
    data.FSPIBaseAddress = FormatHex0x(spiBase, 8);
    data.FSPIClockFreq = IntToStr(spiClock);
    data.FProcessorClockFreq = IntToStr(processorClock);
    face->SetSelectedSPIData(data);
  }
  return true;
}

void TFlashMemoryUtilityForm::FindProjectProgramFile(WideString& FileName) {
  FileName.clear();
  IProject project = FDeviceLink ? FDeviceLink.GetProject() : IProject();
  if (!project) return;
  std::vector<WideString> files;
  if (IEmbeddedMemoryManager manager = GetEmbeddedMemoryManager())
    if (IEmbeddedMemories memories = manager.GetMemories(3)) {
      memories.LoadFromProject(project, true);
      const int32_t count = memories.GetCount();
      for (int32_t i = 0; i < count; ++i)
        if (IEmbeddedMemory memory = memories.GetMemory(i)) {
          WideString file = memory.GetDataFileName(project);
          if (FileExists(file)) files.push_back(file);
        }
    }
  if (files.size() == 1) {
    FileName = files.front();
    return;
  }
  WideString chosen = project.GetOutputFileName(L"");
  if (ChooseFileForDownload(chosen)) FileName = chosen;
}

bool TFlashMemoryUtilityForm::ChooseFileForDownload(WideString& FileName) {
  TOpenDialog dialog;
  dialog.SetFilter(WideString(L"Intel Hex Files (*.hex)|*.hex") + L"|" + L"All files (*.*)|*.*");
  dialog.SetFilterIndex(1);
  dialog.SetTitle(L"Choose File For Download");
  dialog.SetInitialDir(FileName);
  if (!dialog.Execute()) return false;
  FileName = dialog.FileName();
  return true;
}

// ---- Handlers of the settings

void TFlashMemoryUtilityForm::ShowDeviceEntry(int Entry) {
  const bool updating = std::exchange(FUpdating, true);  // not a user's change
  TFinally restore([this, updating] { FUpdating = updating; });
  FlashDeviceDropDownList->SetItemIndex(Entry);
  FShownEntry = FlashDeviceDropDownList->ItemIndex();
}

void TFlashMemoryUtilityForm::FlashDeviceChange(TObject*) {
  if (FUpdating || !FInitialized || Working()) return;
  const int index = FlashDeviceDropDownList->ItemIndex();
  if (index < 0 || std::size_t(index) >= FEntryWriters.size()) return;
  const IFlashWriter writer = FEntryWriters[std::size_t(index)];
  // The writer picked is read whole before the dialog shows any of it: when
  // the driver or the writer fails, the change does not take, and the
  // dialog stays on the writer it had, its entry shown and the driver's
  // selection on it; the error goes on to the user.
  IFlashWriter selected;
  TFlashInformation info;
  try {
    FFlashWriters.SelectFlashWriter(writer);
    if (ComRef<IFlashWriterFace> face = Face(writer); face && face->WriterKind() == TFlashWriterKind::fwkSerial)
      face->SetSelectedDevice(FlashDeviceDropDownList->Items().Get(index));
    selected = FFlashWriters.GetSelectedFlashWriter();
    info = ReadFlashInformation(selected);
  } catch (...) {
    ShowDeviceEntry(FShownEntry);
    if (FFlashUtility) CallGuarded(this, [&] { FFlashWriters.SelectFlashWriter(FFlashUtility); });
    throw;
  }
  FFlashUtility = selected;
  FShownEntry = index;
  ShowFlashInformation(info);
}

void TFlashMemoryUtilityForm::EditFlashBaseAddressChange(TObject*) { ApplyFlashSettings(false); }

void TFlashMemoryUtilityForm::EditFlashBaseAddressExit(TObject*) { ApplyFlashSettings(true); }

void TFlashMemoryUtilityForm::comboFlashWidthsChange(TObject*) { ApplyFlashSettings(true); }

void TFlashMemoryUtilityForm::comboFlashSizeUnitsChange(TObject*) { ApplyFlashSettings(true); }

void TFlashMemoryUtilityForm::SPIInstancesDropDownListChange(TObject*) {
  if (FUpdating || Working()) return;
  ComRef<IFlashWriterFace> face = Face(FFlashUtility);
  if (!face || face->WriterKind() != TFlashWriterKind::fwkSerial) return;
  // The entry chosen (the list's text may follow only after this event).
  const int index = SPIInstanceDropDownList->ItemIndex();
  face->SetSelectedSPI(index >= 0 ? SPIInstanceDropDownList->Items().Get(index) : SPIInstanceDropDownList->Text());
  // The fields show the chosen controller's settings (the clocks in Hz), as
  // a freshly opened dialog would: a job's first step hands them back to it,
  // and must not hand it another's base or clocks.
  const TSPIData& selected = face->SelectedSPI();
  const TFlashInformation start;
  EditSPIBaseAddress->SetText(DesignSPIBaseText(selected.FSPIBaseAddress));
  ShowClocks(DesignSPIClockText(selected.FSPIClockFreq, start.SpiClock),
             SPIClockFixedByDesign(FDesignSPIClock, selected.FSPIClockFreq),
             DesignProcessorClockText(selected.FProcessorClockFreq, start.ProcessorClock));
}

void TFlashMemoryUtilityForm::ShowClocks(const WideString& SpiClock, bool SpiClockFixed,
                                         const WideString& ProcessorClock) {
  EditSPIClockFreq->SetEnabled(!SpiClockFixed);
  comboSPIClockFreqUnits->SetEnabled(!SpiClockFixed);
  EditSPIClockFreq->SetText(SpiClock);
  EditProcessorClockFreq->SetText(ProcessorClock);
  comboSPIClockFreqUnits->SetItemIndex(0);
  comboProcClockFreqUnits->SetItemIndex(0);
}

void TFlashMemoryUtilityForm::RadioDownloadCurrentProjectClick(TObject*) {
  if (FInitialized && FCurrentDownloadMode != eDownloadMode_Project && RadioDownloadCurrentProject->Checked())
    SetDownloadMode(eDownloadMode_Project);
}

void TFlashMemoryUtilityForm::radioDownloadFileClick(TObject*) {
  if (FInitialized && FCurrentDownloadMode != eDownloadMode_File && radioDownloadFile->Checked()) SetDownloadMode(eDownloadMode_File);
}

void TFlashMemoryUtilityForm::EditFilenameButton2Click(TObject*) {
  WideString name = EditFilename->Text();
  if (!FileExists(name))
    if (IProject project = FDeviceLink ? FDeviceLink.GetProject() : IProject()) name = project.GetOutputFileName(L"");
  if (ChooseFileForDownload(name)) EditFilename->SetText(name);
}

void TFlashMemoryUtilityForm::ButtonCfiQueryClick(TObject*) {
  if (Working() || !FFlashUtility) return;
  ComRef<IFlashWriterFace> face = Face(FFlashUtility);
  if (!face || face->WriterKind() != TFlashWriterKind::fwkCFI) return;
  uint32_t address = 0;
  if (!TryParseWord(EditFlashBaseAddress->Text(), address)) {
    ShowErrorMessage(L"Please enter a valid memory address!");
    return;
  }
  // The writer queries at the start of its space: set from the address
  // shown, which a refused settings change may not have given it.
  int64_t size = 0, width = 0;
  if (!ReadFlashSizeAndWidth(address, size, width)) return;
  ConfigureFlashMemorySpace(address, size, width);
  // An error of the writer or of the report leaves through here with the
  // transaction ended and nothing refreshed.
  TFlashUtilityTransaction::Run(*this, L"CFI query", [&] {
    // The chip answers the query before the writer asks whether the user
    // aborted: an abort asked while the program was installed ends the job
    // here, and the writer keeps what its last query found.
    if (CheckAbort()) throw EAbort();
    TRemoteCommandResult result;
    if (face->QueryFlash(result)) {
      // Owned by the dialog: each query shows a report of its own.
      TCfiFlashQueryForm::Create(this, result)->ShowModal();
      if (!ConfigureFlashMemorySpace(face->BaseAddress(), face->Size(), FFlashUtility.GetDefaultFlashWidth()))
        ShowErrorMessage(L"The CFI flash detected at address " + FormatHex0x(address, 8) +
                         L" runs past the end of the address space!");
    } else if (result.statusCode == 0) {
      // The flash answered from inside itself: the writer did not take it.
      const uint32_t size = uint32_t(1) << result.resultArray[1];
      ShowErrorMessage(L"The CFI flash that answers at " + FormatHex0x(address, 8) + L" is " + IntToStr(int64_t(size)) +
                       L" bytes long: its base address is " + FormatHex0x(address & ~(size - 1), 8) +
                       L"!\r\nQuery the flash at its base address.");
    } else if (TimedOut(int32_t(result.statusCode))) {
      throw Exception(RemoteTimedOutText(L"the CFI query"));
    } else if (Aborted(int32_t(result.statusCode))) {
      // Stopped by the user: nothing was learnt of the flash, and the writer
      // keeps what its last query found.
    } else if (const int32_t status = int32_t(result.statusCode);
               status == kRemoteFlashAddressError || status == kRemoteFlashAddressNotMapped) {
      ShowErrorMessage(L"No CFI flash detected at address " + FormatHex0x(address, 8) + L" !");
    } else {
      // The program failed: that says nothing of a flash at the address.
      ShowErrorMessage(L"CFI query at address " + FormatHex0x(address, 8) + L" failed (" +
                       RemoteStatusName(uint32_t(status)) + L")!");
    }
  });
  UpdateFlashInformation();
}

// ---- Jobs

TFlashUtilityTransaction::TFlashUtilityTransaction(TFlashMemoryUtilityForm& Form)
    : FFlashUtilityForm(Form), FWriter(Form.FFlashUtility) {
  Form.FAbort = false;
  // A writer of the module whose program file is missing or damaged answers
  // every job with a status that would read as a fact of the flash ("1
  // difference", "failed"): the user hears what is wrong, and nothing runs.
  if (ComRef<IFlashWriterFace> face = Form.Face(FWriter)) {
    WideString file;
    if (!face->ProgramLoaded(file))
      throw Exception(L"The flash writer's program file \"" + file +
                      L"\" is missing or could not be read: nothing was done on the chip.");
  }
  Form.SetControllerState(eControlState_Working, false);
  int32_t installed = 0;
  try {
    installed = FWriter.InstallDriver();
  } catch (...) {
    // The writer takes out again what a failed install put in, but its answer
    // cannot say whether that went through: asked once more, it puts back the
    // RAM it still owes, or the user hears that it could not, before the
    // install's own error.
    try {
      WordWriterFailure(L"Removing the flash program", [this] { FWriter.UninstallDriver(); });
    } catch (...) {
      Application().HandleException(&Form);
    }
    Form.SetControllerState(eControlState_Idle, false);
    throw;
  }
  // A program that never answered its start-up is out again, RAM put back:
  // the job does not run.
  if (Form.TimedOut(installed)) {
    Form.SetControllerState(eControlState_Idle, false);
    throw Exception(RemoteTimedOutText(L"its start-up"));
  }
  Form.SetProgress(0);
  Form.progressMainProgressBar->SetVisible(true);
}

TFlashUtilityTransaction::~TFlashUtilityTransaction() {
  TFlashMemoryUtilityForm& form = FFlashUtilityForm;
  form.FAbort = false;
  // The program leaves the writer it went to before the dialog takes input
  // again: a click queued meanwhile starts its job on a clean writer.
  try {
    WordWriterFailure(L"Removing the flash program", [this] { FWriter.UninstallDriver(); });
  } catch (...) {
    // An error is already on its way, or the removal failed: the user hears of it.
    Application().HandleException(&form);
  }
  try {
    form.SetControllerState(eControlState_Idle, false);
  } catch (...) {
    Application().HandleException(&form);
  }
  form.SetProgress(0);
  form.progressMainProgressBar->SetVisible(false);
}

template <class TJob>
void TFlashUtilityTransaction::Run(TFlashMemoryUtilityForm& Form, const wchar_t* Operation, TJob&& Job) {
  WordWriterFailure(Operation, [&] {
    TFlashUtilityTransaction transaction(Form);
    Job();
  });
}

bool TFlashMemoryUtilityForm::CheckAbort() {
  Application().ProcessMessages();
  if (KeyState(VK_ESCAPE) < 0) FAbort = true;
  return FAbort;
}

void TFlashMemoryUtilityForm::buttonAbortClick(TObject*) { FAbort = true; }

void TFlashMemoryUtilityForm::CMDialogKey(TMessage& message) {
  // A key-down whose key was already down (bit 30) is a repeat: an Enter
  // held since it answered a box of the job, or the confirmation that
  // started it, is no press of Abort.
  constexpr LPARAM kPreviousKeyState = LPARAM(1) << 30;
  if (Working() && WORD(message.WParam) == VK_RETURN && (message.LParam & kPreviousKeyState)) {
    message.Result = 1;
    return;
  }
  TVK_INHERITED(message);
}

void TFlashMemoryUtilityForm::CMDialogChar(TMessage& message) {
  // An Enter that presses a job's button leaves its character queued until
  // the button's click, the whole job, is over: met by the job's own message
  // processing, it would press Abort (the default button then) and stop the
  // job the user just started. An Enter pressed during the job is seen at
  // its key-down (CMDialogKey), its character dropped.
  if (Working() && message.WParam == WPARAM(L'\r')) {
    message.Result = 1;
    return;
  }
  TVK_INHERITED(message);
}

TVK_MESSAGE_MAP(TFlashMemoryUtilityForm, {CM_DIALOGKEY, &TFlashMemoryUtilityForm::CMDialogKey},
                {CM_DIALOGCHAR, &TFlashMemoryUtilityForm::CMDialogChar})

bool TFlashMemoryUtilityForm::LoadJobFile(WideString FileName, std::vector<TDataBlock>& Blocks) {
  TLoadFileCallBackHelper loader(&LoadProgramFile);
  // A file that cannot be opened (another program holds it) or whose bytes
  // cannot be placed (past the end of the address space, more than can be
  // held) is refused by its name before any job: its error never leaves
  // the button's click unhandled. The loader's own refusals it has told.
  enum class TRead { Loaded, Refused, Told };
  const auto read = [&loader](const WideString& name) {
    try {
      return loader.ProcessFile(name) ? TRead::Loaded : TRead::Refused;
    } catch (const Exception& error) {
      ShowErrorMessage(L"The file \"" + name + L"\" cannot be programmed: " + error.Message() + L"!");
      return TRead::Told;
    }
  };
  if (FCurrentDownloadMode == eDownloadMode_Project) {
    FindProjectProgramFile(FileName);
    if (FileName.empty()) return false;
    const TRead result = read(FileName);
    if (result == TRead::Refused) ShowErrorMessage(L"No valid rom file was found!");
    if (result != TRead::Loaded) return false;
  } else {
    if (FileName.empty()) FindProjectProgramFile(FileName);
    if (!FileExists(FileName)) {
      ShowErrorMessage(L"Please enter a valid file path!");
      return false;
    }
    if (read(FileName) != TRead::Loaded) return false;  // the user is told
  }
  if (loader.Blocks().empty()) {
    ShowErrorMessage(L"The file \"" + FileName + L"\" holds no data!");
    return false;
  }
  Blocks = loader.Blocks();
  return true;
}

bool TFlashMemoryUtilityForm::FileFitsFlashSpace(uint32_t Address, uint64_t Length) {
  // The writer's erase of a range past the chip's flash fails: the whole
  // file must fit first, in the chip and in the space the user set.
  const int64_t last = int64_t(Address) + int64_t(Length) - 1;
  const WideString ends = L"The file ends at " + FormatHex0x(last, 8);
  // The Flash Size typed may claim more flash than the chip has.
  TDeviceFlash device;
  if (DeviceFlash(device)) {
    if (Address < device.Start) {
      ShowErrorMessage(L"The file starts at " + FormatHex0x(Address, 8) + L", before the start of the device's flash at " +
                       FormatHex0x(device.Start, 8) + L"!\r\nChoose a target address within the device's flash.");
      return false;
    }
    if (uint64_t(last) >= device.End) {
      ShowErrorMessage(ends + L", past the end of the device's flash at " + FormatHex0x(int64_t(device.End), 8) +
                       L"!\r\nChoose a shorter file or a lower target address.");
      return false;
    }
  }
  if (last > int64_t(UINT32_MAX) || !FFlashUtility.IsAddressInFlashMemorySpace(0, uint32_t(last))) {
    uint32_t start = 0, end = 0;
    FirstSpaceBounds(FFlashUtility, start, end);
    ShowErrorMessage(ends + L", past the end of the flash memory space at " + FormatHex0x(end, 8) + L"!\r\n" +
                     (EditFlashSize->Enabled() ? L"Make Flash Size larger, or choose a shorter file or a lower target address."
                                               : L"Choose a shorter file or a lower target address."));
    return false;
  }
  bool deviceLimits = false;
  const int64_t count = SectorCount(&deviceLimits);
  const int64_t sector = int64_t(uint32_t(FFlashUtility.GetFlashSectorFromAddress(0, uint32_t(last))));
  if (sector < count) return true;
  // The space's end address is in it, but its sector is past the last.
  ShowErrorMessage(ends + L", in sector " + IntToStr(sector) + L", past the last sector of the " +
                   (deviceLimits ? L"device's flash" : L"flash memory space") +
                   (count == 0 ? WideString(L"!") : L", sector " + IntToStr(count - 1) + L"!"));
  return false;
}

bool TFlashMemoryUtilityForm::DeviceFlash(TDeviceFlash& Flash) const {
  ComRef<IFlashWriterFace> face = Face(FFlashUtility);
  return face && face->DeviceFlash(Flash);
}

bool TFlashMemoryUtilityForm::TimedOut(int32_t Status) const {
  if (Status != kRemoteTimedOut) return false;
  ComRef<IFlashWriterFace> face = Face(FFlashUtility);
  return face && face->CommandTimedOut();
}

namespace {

// An image served to the writer: Cells at Address.
struct TServedImage {
  ComRef<TDataChunkImageInterface> Served;
  IDataChunkImageInterface Record;

  TServedImage(uint32_t Address, std::vector<uint32_t> Cells) {
    TDataChunkImage image;
    image.TargetAddr = Address;
    image.DataLen = uint32_t(Cells.size());
    image.DataArray = TDynamicLongWordArray(std::move(Cells));
    Served = ComRef<TDataChunkImageInterface>(New<TDataChunkImageInterface>(image));
    Record = IDataChunkImageInterface(static_cast<IDispatch*>(static_cast<TAbstractSupportService*>(Served.Get())));
  }
};

}  // namespace

void TFlashMemoryUtilityForm::WriterProgress(int Position) {
  SetProgress(FProgressFrom + int(int64_t(Position) * FProgressSpan / 1000));
}

template <class TRun>
void TFlashMemoryUtilityForm::ForEachProgressShare(const std::vector<uint64_t>& Weights, TRun&& Run) {
  // Each write's share of the bar, the whole bar again however the run ends.
  const TValueScope<int> from(FProgressFrom, 0), span(FProgressSpan, 1000);
  uint64_t total = 0, done = 0;
  for (uint64_t weight : Weights) total += weight;
  for (std::size_t k = 0; k < Weights.size(); ++k) {
    FProgressFrom = ShareOfBar(done, total);
    done += Weights[k];
    FProgressSpan = (total == 0 ? 1000 : ShareOfBar(done, total)) - FProgressFrom;
    if (!Run(k)) break;
    SetProgress(FProgressFrom + FProgressSpan);
  }
}

std::vector<std::pair<std::size_t, std::size_t>> TFlashMemoryUtilityForm::ProgramGroups(
    const std::vector<TDataBlock>& Blocks, bool ErasesGaps) {
  // Blocks that share a sector go in one image, the bytes between them
  // erased: two writes would each erase the shared sector. A block whose
  // first sector lies past the last sector of the one before it is written
  // alone, so that a sector holding no byte of the file is never erased.
  // Bytes between two blocks that must keep their values ("preserve") are
  // kept by writing each block alone: only the writer keeps bytes, those
  // around its image, and puts them back however the write ends; handed to
  // it as image bytes they would be lost with a write that fails once the
  // sector is erased.
  std::vector<std::pair<std::size_t, std::size_t>> groups;  // first block, one past the last
  auto sectorOf = [this](uint64_t address) { return uint32_t(SectorOf(0, uint32_t(address))); };
  uint32_t lastSector = 0;
  for (std::size_t k = 0; k < Blocks.size(); ++k) {
    if (!groups.empty() && ErasesGaps && sectorOf(Blocks[k].Address) <= lastSector)
      groups.back().second = k + 1;
    else
      groups.emplace_back(k, k + 1);
    lastSector = sectorOf(Blocks[k].End() - 1);
  }
  return groups;
}

int TFlashMemoryUtilityForm::RunDownloadOrVerify(bool Verify) {
  if (Working() || !FFlashUtility) return 0;
  if (!FlashSettingsTaken() || !ValidateSPISettings()) return 0;
  uint32_t address = 0;
  if (!TryParseWord(editTargetAddress->Text(), address)) {
    ShowErrorMessage(L"Please enter a valid memory address!");
    return 0;
  }
  if (!FFlashUtility.IsAddressInFlashMemorySpace(0, address)) {
    ShowErrorMessage(L"Target address is not within a valid flash memory space!");
    return 0;
  }
  std::vector<TDataBlock> blocks;
  if (!LoadJobFile(WideString(TrimBlanks(EditFilename->Text())), blocks)) return 0;
  // Each block goes to the typed address plus its distance from the file's
  // first byte; the file's last byte so placed must fit before anything runs.
  const uint32_t fileFirst = blocks.front().Address;
  // The project's file is programmed where it was linked when that lies in
  // the flash (a program behind a boot loader must not land on the loader);
  // a file of addresses outside the flash starts at the base, as the target
  // field shows.
  if (FCurrentDownloadMode == eDownloadMode_Project) {
    if (FFlashUtility.IsAddressInFlashMemorySpace(0, fileFirst)) address = fileFirst;
    // The field the user cannot type in shows where the file goes, now that it is read.
    editTargetAddress->SetText(FormatHex0x(address, 8));
  }
  if (!FileFitsFlashSpace(address, blocks.back().End() - fileFirst)) return 0;
  for (TDataBlock& block : blocks) block.Address = address + (block.Address - fileFirst);

  int result = 0;
  if (Verify) {
    // Only the bytes the file names are compared, each at its place.
    std::vector<uint64_t> weights;
    uint64_t compared = 0;
    for (const TDataBlock& block : blocks) {
      weights.push_back(block.Cells.size());
      compared += block.Cells.size();
    }
    TFlashUtilityTransaction::Run(*this, L"Verify", [&] {
      int64_t differences = 0;
      ForEachProgressShare(weights, [&](std::size_t k) {
        // An abort asked while the program was installed, or one the writer's
        // compare answered (1, which would read as a difference), ends the
        // verify before its count is told.
        if (CheckAbort()) throw EAbort();
        const TServedImage image(blocks[k].Address, blocks[k].Cells);
        differences += FFlashUtility.CompareImage(0, image.Record, blocks[k].Address, uint32_t(blocks[k].Cells.size()),
                                                  CheckAutoChecksum->Checked());
        return true;
      });
      if (CheckAbort()) throw EAbort();
      WideString text = L"Compared Bytes: " + IntToStr(int64_t(compared)) + L"\r\n";
      text += differences == 0 ? WideString(L"File and Flash are identical")
                               : L"There are (" + IntToStr(differences) + L") differences.";
      ShowInformationMessage(text, L"Compare File to Flash");
    });
    return 0;
  }

  const bool preserve = CheckPreserveSectorData->Checked();
  const auto groups = ProgramGroups(blocks, !preserve);
  std::vector<uint64_t> weights;
  for (const auto& [first, end] : groups) weights.push_back(blocks[end - 1].End() - blocks[first].Address);
  TFlashUtilityTransaction::Run(*this, L"Download", [&] {
    ForEachProgressShare(weights, [&](std::size_t g) {
      const auto [first, end] = groups[g];
      const uint32_t start = blocks[first].Address;
      std::vector<uint32_t> cells(std::size_t(blocks[end - 1].End() - start), 0xFF);
      for (std::size_t k = first; k < end; ++k)
        std::copy(blocks[k].Cells.begin(), blocks[k].Cells.end(), cells.begin() + (blocks[k].Address - start));
      const TServedImage image(start, std::move(cells));
      // The device restarts once, after the last part is in.
      result = FFlashUtility.ProgramImage(0, image.Record, CheckAutoChecksum->Checked(), preserve,
                                          CheckResetDeviceAfterLoad->Checked() && g + 1 == groups.size(),
                                          CheckVerifyWrite->Checked());
      return result == 0;
    });
    // The user's own abort, which the writer answers with a failure: what the
    // chip holds depends on where it stopped (the file may be all in), so
    // nothing is said of it.
    if (Aborted(result)) throw EAbort();
  });
  return result;
}

void TFlashMemoryUtilityForm::ButtonDownloadToFlashClick(TObject*) {
  const int status = RunDownloadOrVerify(false);
  // A time-out the writer has named, with its step.
  if (status != 0 && !TimedOut(status)) ShowErrorMessage(L"Download failed (status " + IntToStr(status) + L")!");
}

void TFlashMemoryUtilityForm::ButtonVerifyClick(TObject*) { RunDownloadOrVerify(true); }

void TFlashMemoryUtilityForm::ButtonEraseAddressRangeClick(TObject*) {
  if (Working() || !FFlashUtility) return;
  if (!FlashSettingsTaken() || !ValidateSPISettings()) return;
  uint32_t start = 0, end = 0;
  if (!TryParseWord(EditEraseStartAddress->Text(), start) || !TryParseWord(EditEraseEndAddress->Text(), end)) {
    ShowErrorMessage(L"Please enter a valid memory address!");
    return;
  }
  if (!FFlashUtility.IsAddressInFlashMemorySpace(0, start)) {
    ShowErrorMessage(L"Start address is not within a valid flash memory space!");
    return;
  }
  if (!FFlashUtility.IsAddressInFlashMemorySpace(0, end)) {
    ShowErrorMessage(L"End address is not within a valid flash memory space!");
    return;
  }
  // The space's end address is in it, but its sector is past the last (or the chip's).
  bool deviceLimits = false;
  const int64_t count = SectorCount(&deviceLimits);
  if (!SectorInSpace(SectorOf(0, start), L"Start address", count, deviceLimits) ||
      !SectorInSpace(SectorOf(0, end), L"End address", count, deviceLimits))
    return;
  if (end < start) {
    ShowErrorMessage(L"Start address must be less then or equal to END address!");
    return;
  }
  if (!ConfirmOkCancel(L"Confirm erase address range:" + EditEraseStartAddress->Text() + L" -> " +
                       EditEraseEndAddress->Text() + L" ?"))
    return;
  int status = 0;
  TFlashUtilityTransaction::Run(*this, L"Erase", [&] {
    // 64-bit sector counts: a writer's numbers near the top of 32 bits
    // must neither wrap the count nor the loop.
    const int64_t first = SectorOf(0, start);
    const int64_t last = SectorOf(0, end);
    const int64_t count = last - first + 1;
    if (count <= 0) return;
    // With "preserve", a sector the range only cuts is written back: 0xFF
    // over its part of the range, the writer reading its other bytes back.
    // Every sector the range holds whole is erased by command.
    const bool preserve = CheckPreserveData->Checked();
    const bool cutsFirst = preserve && uint32_t(FFlashUtility.GetFlashAddressFromSector(0, uint32_t(first))) != start;
    const bool cutsLast = preserve && end != UINT32_MAX && SectorOf(0, end + 1) == last;
    std::vector<uint64_t> weights(std::size_t(count), 1);
    ForEachProgressShare(weights, [&](std::size_t k) {
      const int64_t sector = first + int64_t(k);
      if (!(sector == first && cutsFirst) && !(sector == last && cutsLast)) {
        EraseSector(0, sector);
        return true;
      }
      const uint32_t from = sector == first ? start : uint32_t(FFlashUtility.GetFlashAddressFromSector(0, uint32_t(sector)));
      const uint32_t to = sector == last ? end : uint32_t(FFlashUtility.GetFlashAddressFromSector(0, uint32_t(sector + 1)) - 1);
      const TServedImage erased(from, std::vector<uint32_t>(std::size_t(uint64_t(to) - from + 1), 0xFFu));
      status = FFlashUtility.ProgramImage(0, erased.Record, false, true, false, true);
      return status == 0;
    });
    // Stopped by the user, as an aborted sector erase: the range may be
    // erased already (an abort at the write-back's verify), so no failure is told.
    if (Aborted(status)) throw EAbort();
  });
  // As a download does: the write-back's status is the user's to see.
  if (status != 0 && !TimedOut(status)) ShowErrorMessage(L"Erase failed (status " + IntToStr(status) + L")!");
}

bool TFlashMemoryUtilityForm::ReadSector(TXPHistoryEdit& Edit, const wchar_t* Message, int32_t& Sector) {
  // A negative number would reach the writer as a huge unsigned sector, and
  // an empty field is no sector 0. Blanks typed around the number are no part of it.
  const WideString text(TrimBlanks(Edit.Text()));
  if (!text.empty() && TryParseInt(text, Sector) && Sector >= 0) return true;
  ShowErrorMessage(Message);
  return false;
}

int64_t TFlashMemoryUtilityForm::SectorCount(bool* DeviceLimits) {
  if (DeviceLimits) *DeviceLimits = false;
  if (FFlashUtility.GetFlashMemorySpaceCount() <= 0) return 0;
  int32_t space = 0, width = 0;
  uint32_t start = 0, end = 0;
  FFlashUtility.GetFlashMemorySpace(0, space, start, end, width);
  // A Flash Size of 0 holds no byte, so no sector: neither the chip's.
  if (end <= start) return 0;
  TDeviceFlash device;
  if (!DeviceFlash(device) || (end > device.Start && end <= device.End)) return SectorOf(space, end);
  // A space that reaches past the chip's flash, or lies below it (a base
  // typed at the chip's boot alias): the sectors are the chip's.
  if (DeviceLimits) *DeviceLimits = true;
  return device.Sectors;
}

int64_t TFlashMemoryUtilityForm::SectorOf(int32_t Space, uint32_t Address) {
  // The writer converts no address outside the chip's flash: one below it is
  // in no sector of the chip, as one past its end.
  TDeviceFlash device;
  if (DeviceFlash(device) && (Address < device.Start || Address >= device.End)) return device.Sectors;
  return int64_t(uint32_t(FFlashUtility.GetFlashSectorFromAddress(Space, Address)));
}

void TFlashMemoryUtilityForm::EraseSector(int32_t Space, int64_t Sector) {
  const int32_t status = FFlashUtility.EraseSectorRange(Space, int32_t(Sector), int32_t(Sector));
  EndJobOnFailedErase(status, L"sector " + IntToStr(Sector));
}

void TFlashMemoryUtilityForm::EndJobOnFailedErase(int32_t Status, const WideString& Erased) {
  if (Status == 0) return;
  // The core is halted mid-erase: the job ends here, and the user hears where.
  if (TimedOut(Status)) throw Exception(RemoteTimedOutText(L"the erase of " + Erased));
  // The user's own abort, which the writer answers with a failure.
  if (FAbort) throw EAbort();
  // Nothing tells the user otherwise that the flash kept its old contents.
  throw Exception(L"Erase of " + Erased + L" failed (status " + IntToStr(Status) + L")!");
}

bool TFlashMemoryUtilityForm::SectorInSpace(int64_t Sector, const wchar_t* Field, int64_t Count, bool DeviceLimits) {
  // A writer may map a sector past its last to another (the CFI writer's is
  // the flash base): only the sectors the space and the chip hold reach it.
  if (Sector < Count) return true;
  ShowErrorMessage(WideString(Field) + (DeviceLimits ? L" is not within the device's flash: "
                                                     : L" is not within the flash memory space: ") +
                   (Count == 0 ? WideString(L"it holds no whole sector!")
                               : L"its sectors are 0 to " + IntToStr(Count - 1) + L"!"));
  return false;
}

void TFlashMemoryUtilityForm::ButtonEraseSectorRangeClick(TObject*) {
  if (Working() || !FFlashUtility) return;
  if (!FlashSettingsTaken() || !ValidateSPISettings()) return;
  int32_t start = 0, end = 0;
  if (!ReadSector(*EditStartSectorNumber, L"Please enter a valid start sector number!", start)) return;
  if (!ReadSector(*EditEndSectorNumber, L"Please enter a valid end sector number!", end)) return;
  bool deviceLimits = false;
  const int64_t count = SectorCount(&deviceLimits);
  if (!SectorInSpace(start, L"Start sector", count, deviceLimits) ||
      !SectorInSpace(end, L"End sector", count, deviceLimits))
    return;
  if (end < start) {
    EditEndSectorNumber->SetText(EditStartSectorNumber->Text());
    end = start;
  }
  if (!ConfirmOkCancel(L"Confirm erase sectors:  " + EditStartSectorNumber->Text() + L"  ->  " +
                       EditEndSectorNumber->Text() + L"?"))
    return;
  TFlashUtilityTransaction::Run(*this, L"Erase", [&] {
    // Counted in 64 bits: a range that ends at the top of 32 bits must not wrap.
    const int64_t count = int64_t(end) - start + 1;
    SetProgress(0);
    for (int64_t sector = start; sector <= end; ++sector) {
      EraseSector(0, sector);
      SetProgress(ShareOfBar(uint64_t(sector - start + 1), uint64_t(count)));
    }
  });
}

void TFlashMemoryUtilityForm::SectorEditChange(TXPHistoryEdit& StartEdit, TXPHistoryEdit& EndEdit) {
  int32_t start = 0, end = 0;
  // A text that is no sector yet (emptied, a sign typed first) is one the
  // user is still typing: the job refuses what is left of it.
  if (!TryParseInt(TrimBlanks(StartEdit.Text()), start) || start < 0) return;
  if (!TryParseInt(TrimBlanks(EndEdit.Text()), end)) end = 0;
  if (end < start) EndEdit.SetText(StartEdit.Text());
}

void TFlashMemoryUtilityForm::EditStartSectorNumberChange(TObject*) {
  if (!FInitialized) return;
  SectorEditChange(*EditStartSectorNumber, *EditEndSectorNumber);
}

void TFlashMemoryUtilityForm::EditBlankCheckStartChange(TObject*) {
  if (!FInitialized || !ValidateSPISettings()) return;
  SectorEditChange(*EditBlankCheckStart, *EditBlankCheckEnd);
}

void TFlashMemoryUtilityForm::ButtonEraseEntireDeviceClick(TObject*) {
  if (Working() || !FFlashUtility) return;
  if (!FlashSettingsTaken()) return;
  if (!ConfirmOkCancel(L"Erase entire device ?")) return;
  if (!ValidateSPISettings()) return;
  TFlashUtilityTransaction::Run(*this, L"Erase", [&] {
    const int32_t count = FFlashUtility.GetFlashMemorySpaceCount();
    for (int32_t i = 0; i < count; ++i) {
      int32_t space = 0, width = 0;
      uint32_t start = 0, end = 0;
      FFlashUtility.GetFlashMemorySpace(i, space, start, end, width);
      if (FFlashUtility.SupportsAction(58)) {
        EndJobOnFailedErase(FFlashUtility.EraseDevice(space), L"the whole device");
        continue;
      }
      // A Flash Size past the chip's: only the sectors the chip has.
      const int32_t sectors = int32_t(SectorOf(space, end));
      if (sectors == 0) return;
      SetProgress(0);
      for (int32_t sector = 0; sector < sectors; ++sector) {
        EraseSector(space, sector);
        SetProgress(ShareOfBar(uint64_t(sector) + 1, uint64_t(sectors)));
      }
    }
  });
}

void TFlashMemoryUtilityForm::ButtonBlankCheckClick(TObject*) {
  if (Working() || !FFlashUtility) return;
  if (!FlashSettingsTaken() || !ValidateSPISettings()) return;
  // Both fields are read and checked before the transaction, as the erase
  // reads its own: installing the writer's program resets the core and
  // writes target RAM, which a refused sector must not cost the user.
  int32_t start = 0, end = 0;
  if (!ReadSector(*EditBlankCheckStart, L"Please enter a valid start sector number!", start)) return;
  bool deviceLimits = false;
  const int64_t count = SectorCount(&deviceLimits);
  if (!SectorInSpace(start, L"Start sector", count, deviceLimits)) return;
  if (!ReadSector(*EditBlankCheckEnd, L"Please enter a valid END sector number!", end)) return;
  if (!SectorInSpace(end, L"End sector", count, deviceLimits)) return;
  TFlashUtilityTransaction::Run(*this, L"Blank check", [&] {
    uint32_t spaceStart = 0, spaceEnd = 0;
    FirstSpaceBounds(FFlashUtility, spaceStart, spaceEnd);
    if (FFlashUtility.GetFlashAddressFromSector(0, start) > spaceEnd &&
        !ConfirmOkCancel(
            L"Entered start sector number exceeds total sectors reported for this device!\r\nContinue anyway?"))
      return;
    if (FFlashUtility.GetFlashAddressFromSector(0, end) > spaceEnd &&
        !ConfirmOkCancel(
            L"Entered end sector number exceeds total sectors reported for this device!\r\nContinue anyway?"))
      return;
    if (end < start) {
      EditBlankCheckEnd->SetText(EditBlankCheckStart->Text());
      end = start;
    }
    const int64_t count = int64_t(end) - start + 1;
    const ComRef<IFlashWriterFace> face = Face(FFlashUtility);
    int notBlank = 0;
    for (int64_t sector = start; sector <= end; ++sector) {
      const int32_t status = FFlashUtility.BlankCheckSectors(0, int32_t(sector), int32_t(sector));
      if (TimedOut(status)) throw Exception(RemoteTimedOutText(L"the blank check of sector " + IntToStr(sector)));
      // The user's abort: this sector was not checked, nor are the rest.
      if (Aborted(status)) throw EAbort();
      // The module's writers say "not blank" in the programs' own word; any
      // other status is a check that failed, which says nothing of the
      // sector. A writer from elsewhere answers non-zero for "not blank".
      if (status != 0 && face && status != kRemoteSectorNotBlank)
        throw Exception(L"Blank check of sector " + IntToStr(sector) + L" failed (" + RemoteStatusName(uint32_t(status)) +
                        L")!");
      if (status != 0) {
        ++notBlank;
        if (!ConfirmOkCancel(L"Sector [" + IntToStr(sector) + L"] not blank!\r\nContinue checking ?")) return;
      }
      SetProgress(ShareOfBar(uint64_t(sector - start + 1), uint64_t(count)));
    }
    if (notBlank == 0) ShowInformationMessage(L"All valid sectors within the selected range are blank.");
  });
}

}  // namespace tvk
