#pragma once
// The modal flash memory utility dialog: download, verify, erase and blank
// check through the driver's flash writers, which it reaches only through
// their dispatch records. It serves the writers' progress and abort callback
// itself.
#include "StdCtrls.h"
#include "Tovik.Classes.DataChunkImage.h"
#include "Tovik.DriverUI.h"
#include "Tovik.FlashWriterFace.h"
#include "WinXPButtons.h"
#include "XPExtEdits.h"
#include "XPGroups.h"
#include "XPPanels.h"
#include "XPProgress.h"
#include "ZUL.Classes.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tvk {

// A unit of a size or frequency list: its value in bytes or Hz.
class TUnitConvertor : public TObject {
public:
  TVK_CLASS(TUnitConvertor, TObject)
  // 0 for 0 or less.
  int64_t Convert(int64_t Value) const { return Value <= 0 ? 0 : InternalConvert(Value); }

protected:
  virtual int64_t InternalConvert(int64_t Value) const = 0;
};

enum TControllerState { eControlState_Idle = 0, eControlState_Working = 1 };
enum TDownloadMode { eDownloadMode_Project = 0, eDownloadMode_File = 1 };

class TFlashMemoryUtilityForm;

// The writers' callback: the dialog's own automation interface, not counted.
class TFlashUtilityCallback final : public TUncountedDispatch {
public:
  explicit TFlashUtilityCallback(TFlashMemoryUtilityForm& form) : FForm(form) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                                   UINT*) override;

private:
  TFlashMemoryUtilityForm& FForm;
};

class TFlashMemoryUtilityForm : public TServerDialog, public TDriverDialog {
  friend class TFlashUtilityTransaction;
  friend class TFlashUtilityCallback;

public:
  TVK_CLASS(TFlashMemoryUtilityForm, TServerDialog)
  explicit TFlashMemoryUtilityForm(TComponent* owner);
  ~TFlashMemoryUtilityForm() override;

  // Create(FlashWriters, DeviceLink): the dialog set up for the writers.
  static std::unique_ptr<TFlashMemoryUtilityForm> Create(const IFlashWriters& FlashWriters,
                                                         const IDeviceLink& DeviceLink);
  int ShowModal() override { return TServerDialog::ShowModal(); }

  // ---- Components
  TXPExtPanel* panelADVANCED = nullptr;
  TXPGroupBox* XPGroupBox1 = nullptr;
  TLabel* FlashDeviceLabel = nullptr;
  TXPComboBox* FlashDeviceDropDownList = nullptr;
  TLabel* FlashBaseAddressLabel = nullptr;
  TXPHistoryEdit* EditFlashBaseAddress = nullptr;
  TButton* ButtonCfiQuery = nullptr;
  TLabel* SPIBaseAddressLabel = nullptr;
  TXPHistoryEdit* EditSPIBaseAddress = nullptr;
  TLabel* SPIInstanceLabel = nullptr;
  TXPComboBox* SPIInstanceDropDownList = nullptr;
  TLabel* SPIClockFreqLabel = nullptr;
  TXPHistoryEdit* EditSPIClockFreq = nullptr;
  TXPComboBox* comboSPIClockFreqUnits = nullptr;
  TLabel* ProcClockFreqLabel = nullptr;
  TXPHistoryEdit* EditProcessorClockFreq = nullptr;
  TXPComboBox* comboProcClockFreqUnits = nullptr;
  TLabel* FlashSizeLabel = nullptr;
  TXPHistoryEdit* EditFlashSize = nullptr;
  TXPComboBox* comboFlashSizeUnits = nullptr;
  TLabel* FlashWidthLabel = nullptr;
  TXPComboBox* comboFlashWidths = nullptr;
  TXPExtPanel* panelMAIN = nullptr;
  TXPGroupBox* groupDownload = nullptr;
  TXPRadioButton* RadioDownloadCurrentProject = nullptr;
  TXPRadioButton* radioDownloadFile = nullptr;
  TXPHistoryEdit* EditFilename = nullptr;
  TLabel* TargetAddressLabel = nullptr;
  TXPHistoryEdit* editTargetAddress = nullptr;
  TXPCheckBox* CheckVerifyWrite = nullptr;
  TXPCheckBox* CheckAutoChecksum = nullptr;
  TXPCheckBox* CheckResetDeviceAfterLoad = nullptr;
  TXPCheckBox* CheckPreserveSectorData = nullptr;
  TButton* ButtonDownloadToFlash = nullptr;
  TButton* ButtonVerify = nullptr;
  TXPGroupBox* groupEraseRange = nullptr;
  TButton* ButtonEraseAddressRange = nullptr;
  TLabel* EraseStartAddressLabel = nullptr;
  TXPHistoryEdit* EditEraseStartAddress = nullptr;
  TLabel* EraseArrowLabel = nullptr;
  TLabel* EraseEndAddressLabel = nullptr;
  TXPHistoryEdit* EditEraseEndAddress = nullptr;
  TXPCheckBox* CheckPreserveData = nullptr;
  TButton* ButtonEraseSectorRange = nullptr;
  TLabel* StartSectorLabel = nullptr;
  TXPHistoryEdit* EditStartSectorNumber = nullptr;
  TLabel* EndSectorLabel = nullptr;
  TXPHistoryEdit* EditEndSectorNumber = nullptr;
  TButton* ButtonEraseEntireDevice = nullptr;
  TXPGroupBox* groupUtility = nullptr;
  TButton* ButtonBlankCheck = nullptr;
  TLabel* BlankStartLabel = nullptr;
  TXPHistoryEdit* EditBlankCheckStart = nullptr;
  TLabel* BlankEndLabel = nullptr;
  TXPHistoryEdit* EditBlankCheckEnd = nullptr;
  TXPExtPanel* panelStatus = nullptr;
  TXPProgressBar* progressMainProgressBar = nullptr;
  TXPBitBtn* buttonClose = nullptr;
  TXPBitBtn* buttonAbort = nullptr;

  // ---- Operations
  void UpdateFlashInformation();
  // False, the writer's space unchanged, when the space would run past 0xFFFFFFFF.
  bool ConfigureFlashMemorySpace(int64_t Base, int64_t Size, int64_t Width);
  void EnableFlashControls(bool Enable);
  void SetControllerState(TControllerState State, bool Force);
  void SetProgress(int Position);
  // A writer's progress (0 to 1000) on the share of the bar its run has.
  void WriterProgress(int Position);
  bool ValidateSPISettings();
  void FindProjectProgramFile(WideString& FileName);
  bool ChooseFileForDownload(WideString& FileName);
  void ShowAdvancedPanel(bool Visible);
  void SetDownloadMode(TDownloadMode Mode);
  int RunDownloadOrVerify(bool Verify);

  // ---- Handlers
  void FlashDeviceChange(TObject* Sender);
  void EditFlashBaseAddressChange(TObject* Sender);
  void EditFlashBaseAddressExit(TObject* Sender);
  void comboFlashWidthsChange(TObject* Sender);
  void comboFlashSizeUnitsChange(TObject* Sender);
  void SPIInstancesDropDownListChange(TObject* Sender);
  void RadioDownloadCurrentProjectClick(TObject* Sender);
  void radioDownloadFileClick(TObject* Sender);
  void EditFilenameButton2Click(TObject* Sender);
  void ButtonCfiQueryClick(TObject* Sender);
  void ButtonDownloadToFlashClick(TObject* Sender);
  void ButtonVerifyClick(TObject* Sender);
  void ButtonEraseAddressRangeClick(TObject* Sender);
  void ButtonEraseSectorRangeClick(TObject* Sender);
  void EditStartSectorNumberChange(TObject* Sender);
  void ButtonEraseEntireDeviceClick(TObject* Sender);
  void ButtonBlankCheckClick(TObject* Sender);
  void EditBlankCheckStartChange(TObject* Sender);
  void buttonAbortClick(TObject* Sender);

  // ---- State (read by tests)
  bool Initialized() const { return FInitialized; }
  TControllerState CurrentState() const { return FCurrentState; }
  TDownloadMode CurrentDownloadMode() const { return FCurrentDownloadMode; }
  bool AbortRequested() const { return FAbort; }
  const IFlashWriter& FlashUtility() const { return FFlashUtility; }
  IDispatch* CallbackDispatch() { return &FCallback; }

protected:
  void AfterDesign() override;
  TVK_MESSAGES();
  // While a job runs, Enter presses Abort only as a fresh press: the repeats
  // of a key held down since it answered one of the job's boxes are dropped.
  void CMDialogKey(TMessage& message);
  void CMDialogChar(TMessage& message);

private:
  void Construct(const IFlashWriters& FlashWriters, const IDeviceLink& DeviceLink);
  void FillFlashDeviceList();
  void FillUnitLists();
  void ClearUnitLists();
  // Installs Callback (empty: none) on every writer of the list.
  void SetCallbackOnWriters(IDispatch* Callback) noexcept(false);
  // The base address, size and width fields to the writer's flash space 0.
  // A text that does not parse changes nothing; Tell: the user is told
  // (leaving the field, choosing from a list), else it is taken silently
  // (each keystroke, where a half-typed value is no mistake).
  void ApplyFlashSettings(bool Tell);
  // Whether the base address and size fields hold values (false, and the
  // user told, when one does not parse): the first check of every job.
  bool FlashSettingsTaken();
  // The size field in bytes and the width list's width for a space at Base:
  // false (and, with Tell, the user told) when either is refused.
  bool ReadFlashSizeAndWidth(uint32_t Base, int64_t& Size, int64_t& Width, bool Tell = true);
  // One of the writer's flash spaces, as read back to be given again.
  struct TKeptSpace {
    int32_t Space = 0, Width = 0;
    uint32_t Start = 0, End = 0;
  };
  std::vector<TKeptSpace> ReadSpaces();
  // The writer's spaces cleared, then Spaces given to it.
  void PutSpaces(const std::vector<TKeptSpace>& Spaces);
  // The writer gets back the spaces it had before the keystrokes that gave
  // it a half-typed text's space, when they did.
  void GiveBackSpacesBeforeTyping();
  // The controller's clocks shown, in Hz (the units back to Hz), the SPI
  // clock's field locked where the design fixes it: on opening and at each
  // choice of controller alike.
  void ShowClocks(const WideString& SpiClock, bool SpiClockFixed, const WideString& ProcessorClock);
  // Whether the writer's flash space 0 starts at Base.
  bool SpaceStartsAt(uint32_t Base);
  // Where Writer's flash space 0 starts and ends, and its width when asked.
  static void FirstSpaceBounds(const IFlashWriter& Writer, uint32_t& Start, uint32_t& End, int32_t* Width = nullptr);
  // What the Flash Information shows of a writer, read whole before any of
  // it is shown, so that a read that fails changes nothing.
  struct TFlashInformation {
    TFlashWriterKind Kind = TFlashWriterKind::fwkOther;
    int64_t Base = -1, Size = -1;  // the flash the writer found in the link's project
    bool HasSpace = false;         // else its flash space 0
    uint32_t SpaceStart = 0, SpaceEnd = 0;
    int32_t SpaceWidth = 0;
    // A serial writer's SPI settings, from the design where it found them.
    // The start values stand where the design gives none; the clocks are
    // the texts their fields show (in Hz where they are numbers).
    WideString SpiBase = L"0xFF000000";
    WideString SpiClock = L"2500000", ProcessorClock = L"50000000";
    bool SpiFixed = false, DesignFile = false;
    bool DesignSPIClock = false;     // the design supplies the SPI clocks
    bool SPIClockFixed = false;      // and gives the selected controller one
    std::vector<WideString> Controllers;
    int SelectedController = -1;
    std::vector<int> Widths;  // of 8, 16 and 32, those it takes
    int32_t DefaultWidth = 0;
    bool KnowsFlash() const { return Base >= 0 && Size >= 0; }
  };
  TFlashInformation ReadFlashInformation(const IFlashWriter& Writer);
  void ShowFlashInformation(const TFlashInformation& Info);
  // The device list shows Entry (-1: none) without it being a user's change.
  void ShowDeviceEntry(int Entry);
  // The writer's private face (null: a writer of no family of the module).
  ComRef<IFlashWriterFace> Face(const IFlashWriter& Writer) const;
  TFlashWriterKind Kind() const;
  bool CheckAbort();
  // A sector number from Edit: false (and Message shown) when it does not
  // parse or is negative.
  bool ReadSector(TXPHistoryEdit& Edit, const wchar_t* Message, int32_t& Sector);
  // The sectors of flash space 0, counted as the whole-device erase counts
  // them: the sector number of the space's end address, and no more than
  // the chip has (DeviceLimits: the chip's count is the smaller).
  int64_t SectorCount(bool* DeviceLimits = nullptr);
  // The sector of Address in Space: from the end of the chip's flash on
  // (where the writer knows it, and converts no address past it), the
  // sector after the chip's last.
  int64_t SectorOf(int32_t Space, uint32_t Address);
  // The flash the chip really has, where the writer knows it.
  bool DeviceFlash(TDeviceFlash& Flash) const;
  // Status is a module writer's time-out.
  bool TimedOut(int32_t Status) const;
  // Status is the writer's answer to the user's abort: nothing it says of the flash.
  bool Aborted(int32_t Status) const { return FAbort && Status == kRemoteUnloadedOrAborted; }
  // False (and the user told, Field named) when Sector lies past Count, the
  // chip's count where DeviceLimits.
  bool SectorInSpace(int64_t Sector, const wchar_t* Field, int64_t Count, bool DeviceLimits);
  // Erases one sector; a failure ends the job (EndJobOnFailedErase).
  void EraseSector(int32_t Space, int64_t Sector);
  // An erase of Erased ("sector 5") that answered Status ends the job: with
  // a time-out's words, silently after the user's abort, else with the status.
  void EndJobOnFailedErase(int32_t Status, const WideString& Erased);
  // The CFI writer takes jobs only at the base its query answered for.
  bool CfiJobsAllowed(int64_t Base) const;
  // Whether the writer takes jobs now: every writer but a CFI writer whose
  // query has not answered for the base shown, which its space starts at.
  bool WriterTakesJobs();
  void SectorEditChange(TXPHistoryEdit& StartEdit, TXPHistoryEdit& EndEdit);
  // The write, erase and utility groups; enabled, the file fields follow the download mode.
  void EnableJobGroups(bool Enable);
  // The Flash Information controls take no input while a job runs; idle, each
  // gets back the state it had.
  void LockFlashInformation(bool Lock);
  // A program file loaded for a job: false (and the user told) when there is
  // none, it does not load or it holds no data.
  bool LoadJobFile(WideString FileName, std::vector<TDataBlock>& Blocks);
  // False (and the user told which limit they pass) when Length bytes at
  // Address run past the chip's flash, outside flash space 0 or past its
  // last sector.
  bool FileFitsFlashSpace(uint32_t Address, uint64_t Length);
  // The blocks (placed, in address order) that each write takes, as [first,
  // end) ranges: blocks sharing a sector together where ErasesGaps, else
  // each alone.
  std::vector<std::pair<std::size_t, std::size_t>> ProgramGroups(const std::vector<TDataBlock>& Blocks, bool ErasesGaps);
  // Runs Run(k) for each share k of the bar, Weights[k] of their sum, while
  // the writer's 0 to 1000 fills that share only; stops when Run answers
  // false. The writer fills the whole bar again afterwards.
  template <class TRun>
  void ForEachProgressShare(const std::vector<uint64_t>& Weights, TRun&& Run);
  bool Working() const { return FCurrentState == eControlState_Working; }

  bool FInitialized = false;
  TControllerState FCurrentState = eControlState_Idle;
  TDownloadMode FCurrentDownloadMode = eDownloadMode_Project;
  IFlashWriters FFlashWriters;
  IFlashWriter FFlashUtility;
  IDeviceLink FDeviceLink;
  bool FAbort = false;
  WideString FTargetAddressSave;
  bool FUpdating = false;
  int FProgressFrom = 0, FProgressSpan = 1000;  // the bar's share of the writer's run
  TFlashUtilityCallback FCallback{*this};
  std::vector<IFlashWriter> FEntryWriters;  // the writer of each device-list entry
  int FShownEntry = -1;                      // the entry of the writer shown
  bool FDesignSPIClock = false;              // the shown writer's design supplies the SPI clocks
  std::vector<std::pair<TControl*, bool>> FLockedInformation;  // each locked control and its enabled state
  TWinControl* FFocusBeforeJob = nullptr;  // one of the dialog's own controls, while a job runs
  // The writer's spaces before the keystrokes that gave it the space of a
  // text the user is still typing; none while its space is one taken whole
  // (its own, from a text the user left the field with or a list's choice).
  std::optional<std::vector<TKeptSpace>> FSpacesBeforeTyping;
  // The base address and size texts last refused as the user left a field.
  std::optional<std::pair<WideString, WideString>> FRefusedSettings;
  // The base address text the erase and target fields last took: a field
  // left without a change of the base keeps the addresses the user typed.
  WideString FBaseGivenToAddresses;
};

// The transaction of one job: the dialog busy, the writer's program installed.
class TFlashUtilityTransaction : public TObject {
public:
  TVK_CLASS(TFlashUtilityTransaction, TObject)
  explicit TFlashUtilityTransaction(TFlashMemoryUtilityForm& Form);
  // Nothing leaves: an error of the removal is reported, the dialog idle.
  ~TFlashUtilityTransaction() override;

  // Runs Job inside a transaction; a writer that fails without words of its
  // own is reported as Operation failing, with the code it gave.
  template <class TJob>
  static void Run(TFlashMemoryUtilityForm& Form, const wchar_t* Operation, TJob&& Job);

private:
  TFlashMemoryUtilityForm& FFlashUtilityForm;
  IFlashWriter FWriter;  // the writer whose program is installed
};

}  // namespace tvk
