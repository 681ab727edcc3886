#pragma once
// The docked panel "Hard Device Pin States": the pins and boundary cells of a
// device's boundary-scan description in a banded tree list, the details of
// the description, per-pin live-update switches, and each pin's links to the
// ports of the user's FPGA project and the nets of the board project. It is
// registered with the host as a server view of its own; the host reaches it
// (scan timer, pin selections of the symbol and footprint views) through a
// small counted forwarder that the panel detaches when it goes.
#include "Extension.Classes.h"
#include "Menus.h"
#include "StdCtrls.h"
#include "Tovik.Form.HardDeviceViewer_LiveUpdate.h"
#include "Tovik.Form.HardDeviceViewer_Painters.h"
#include "TreeListPublished.h"
#include "WinXPButtons.h"
#include "XPCombo.h"
#include "XPEdits.h"
#include "XPExtCtrls.h"
#include "XPGroups.h"
#include "XPImages.h"
#include "XPPanels.h"
#include "XPSplit.h"
#include "XPSplitButton.h"
#include "ZUL.Classes.h"
#include "dxTLClms.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tvk {

class THardDevicePinsPanel;

// ---- Pin links

enum TNetLinkKind { eNetLink_Wire = 0, eNetLink_Bus = 1 };

class TScanPinLink;
class TDocumentLink;

// One net a pin is linked to.
class TNetLink {
public:
  TNetLink(TScanPinLink* AScanPinLink, TNetLinkKind ANetLinkKind, int32_t ABitIndex, const INet& ATargetNet)
      : ScanPinLink(AScanPinLink), TargetNet(ATargetNet), BitIndex(ABitIndex), NetLinkKind(ANetLinkKind) {}

  // Some object of the target net lies on Document (the same host object);
  // false once Alive has seen the panel go.
  bool ExistsOnDocument(const IDocument& ADocument, const TControlFreeWatch& Alive) const;
  // Writes the pin's value on the net's objects of the document, inside one
  // batch of the unified data model. A host call may let the panel go, and
  // this link with it (Alive watches the panel): nothing more is written then.
  void PerformUpdate(const TDocumentLink& ADocumentLink, const TControlFreeWatch& Alive) const;
  // PerformUpdate's writes, inside its batch.
  void WriteHighlights(const IUnifiedDataModel& AModel, const IDocument& ADocument,
                       const TControlFreeWatch& Alive) const;
  // For a bus bit: sets or clears the bit in the bus value the object shows.
  bool UpdateBusDisplayValue(const ISch_GraphicalObject& AObject) const;

  TScanPinLink* ScanPinLink;
  INet TargetNet;
  int32_t BitIndex;  // -1 for a wire
  INetItem FPGAProject_Port;
  TNetLinkKind NetLinkKind;
};

// The numeric form of a pin number: "P17" gives "17" (and "P" alone an empty
// text); anything else is kept.
WideString NumericPinNumber(const WideString& Number);

// One pin of the description and what it is linked to.
class TScanPinLink : public TObject {
public:
  TVK_CLASS(TScanPinLink, TObject)
  TScanPinLink(const IScanPin& AScanPin, bool AUseFullPinNumberOnly, const IDevicePin& ADevicePin);

  const IScanPin& ScanPin() const { return FScanPin; }
  const IDevicePin& DevicePin() const { return FDevicePin; }
  bool UpdateEnabled() const { return FUpdateEnabled; }
  // Switching off clears the pin's highlights on the documents first: a
  // clearing that raises leaves the pin on.
  void SetUpdateEnabled(bool Value);
  // The switch as it was before an action that failed, without asking the
  // host: back on, the next cycle writes the pin again; back off, nothing was
  // written for it since it went on (no cycle runs inside an action).
  void PutBackUpdateEnabled(bool Value);
  // The value the host last sampled for the pin.
  int32_t CurrentValue() const { return FScanPin.GetCurrentValue(); }
  // Clears what the pin's nets show, wherever a write reached: PCB nets to 0;
  // the nets' schematic objects, their wires and their buses' wires to "".
  void ResetAllObjectsLiveHighlightValue();
  // The same as its panel goes: a clearing the host refuses is owed by the
  // module (made again at once, then before its next batch, panel or
  // handler) for the objects written; the host's error is raised.
  void ResetOrOweHighlights();
  // The nets of its links.
  std::vector<INet> Nets() const;
  // Id noted in Written, once.
  static void NoteWritten(std::vector<WideString>& Written, const WideString& Id);
  WideString PinNumber_Full() const { return FScanPin.GetPinNumber(); }
  WideString PinNumber_Numeric() const;
  // Appends the link; a wire whose net is a bus bit also links the bus. Answers the first.
  TNetLink* AddNetLink(const INet& Net, int32_t BitIndex, TNetLinkKind NetLinkKind);
  // Power and ground pins link nothing; a board net needs another pad, a
  // schematic net a pin that is not a supply pin.
  bool ValidToLinkToNet(const INet& Net) const;
  void ClearNetLinks() { NetLinks.clear(); }

  int32_t LastValue = -1;
  // The documents are to show the pin again at the next cycle, whatever its
  // value does. Counted: a cycle under way when it is asked does not hand
  // the pin the value it sampled (AskedRewrites tells it).
  void AskRewrite() {
    LastValue = -1;
    ++AskedRewrites;
  }
  uint32_t AskedRewrites = 0;
  // Some document may show a value this pin's links wrote: set before a
  // write, cleared once its highlights are all cleared.
  bool HighlightsWritten = false;
  // The model's identifiers of the schematic objects and board nets a cycle
  // wrote since the last clearing.
  std::vector<WideString> WrittenSchematicIds, WrittenBoardNetKeys;
  // The panel's record of the batch closes the host refused (none: not kept).
  TOwedBatchCloses* OwedBatchCloses = nullptr;
  // The panel that owns the link (none: nothing watched): a host call may let
  // it go, and the link with it.
  TControl* Panel = nullptr;
  TdxTreeListNode* TreeNode = nullptr;
  WideString NetName_FPGA, NetName_PCB, PortDirection, IOStandard, SlewRate, DriveStrength;
  std::vector<std::unique_ptr<TNetLink>> NetLinks;

private:
  bool FUpdateEnabled = true;
  IScanPin FScanPin;
  IDevicePin FDevicePin;
  bool FUseFullPinNumberOnly;
};

// The document's kind as the client reports it for its full path is "PCB".
bool IsPCBDocument(const IDocument& Document);
// The project's kind as the client reports it for its full path is "PCBPROJECT".
bool IsPCBProject(const IProject& Project);

// A document on which some linked net has an object.
class TDocumentLink : public TObject {
public:
  TVK_CLASS(TDocumentLink, TObject)
  explicit TDocumentLink(const IDocument& ADocument) : Document(ADocument) {}
  // The client's server document for the document's full path.
  IHighlightedDocument GetHighlightedDocument() const;
  IDocument Document;
};

// A board component that carries the device: its board project and designator.
class TPCBComponentInfo : public TObject {
public:
  TVK_CLASS(TPCBComponentInfo, TObject)
  TPCBComponentInfo(const WideString& AProjectPath, const WideString& AComponentDesignator)
      : FProjectPath(AProjectPath), FComponentDesignator(AComponentDesignator) {}
  // "Board.PrjPcb / U3": the project's file name and the designator.
  WideString GetDescription() const;
  WideString FProjectPath, FComponentDesignator;
};

// The board components of the workspace's board projects that are the device.
class TPCBComponentInfoManager {
public:
  TPCBComponentInfoManager();
  // Lists the matching components again; the FPGA project's own component
  // comes first. Stops where a host call let Owner (the panel that holds the
  // list) go. The list is made aside: one a host call cut short is not kept.
  void UpdateComponentsList(const TControlFreeWatch& Owner);
  // A copy of the list and what it was made for.
  std::unique_ptr<TPCBComponentInfoManager> Copy() const;
  TPCBComponentInfo* GetPCBComponentInfoFromDescription(const WideString& ADescription) const;
  void FillComponentDescriptions(TStrings* AStringList) const;
  int Count() const { return FComponentInfos->Count(); }

  std::unique_ptr<TStringList> FComponentInfos;  // by description; owns the infos
  WideString FLibraryReference;
  WideString FTargetProjectPath;

private:
  void FillComponentsList(TStringList& infos, const TControlFreeWatch& Owner) const;
};

// A boundary cell behind a cell row.
class TCellWrapper : public TObject {
public:
  TVK_CLASS(TCellWrapper, TObject)
  explicit TCellWrapper(const IBoundaryCell& ACell) : FCell(ACell) {}
  const IBoundaryCell& Cell() const { return FCell; }

private:
  IBoundaryCell FCell;
};

// ---- The host's callbacks

// The three served objects the panel's dispatch passes each call to, in turn.
class TMyTimerHandler : public TAbstractTimerHandler {
public:
  explicit TMyTimerHandler(THardDevicePinsPanel* APanel) : F(APanel) {}
  HRESULT HandleTimer(uint32_t id) override;
  THardDevicePinsPanel* F;
};

class TMyComponentPinSelectionListener : public TAbstractComponentPinSelectionListener {
public:
  explicit TMyComponentPinSelectionListener(THardDevicePinsPanel* APanel) : F(APanel) {}
  HRESULT SelectionChanged(const WideString& pins) override;
  THardDevicePinsPanel* F;
};

class TMyModelEditorSelectionListener : public TAbstractModelEditorSelectionListener {
public:
  explicit TMyModelEditorSelectionListener(THardDevicePinsPanel* APanel) : F(APanel) {}
  HRESULT SelectionChanged(const WideString& pins) override;
  THardDevicePinsPanel* F;
};

// What the host holds as the panel's handler (scan timer, symbol views,
// footprint editor): a counted object that passes every call to the panel
// until the panel detaches it; afterwards it answers E_UNEXPECTED.
class TPinsPanelDispatch final : public IDispatch, public ISupportService {
public:
  explicit TPinsPanelDispatch(THardDevicePinsPanel* APanel) : FPanel(APanel) {}
  void Detach() { FPanel = nullptr; }
  bool Attached() const { return FPanel != nullptr; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&FRefCount)); }
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO* excep, UINT* argErr) override;
  HRESULT STDMETHODCALLTYPE SupportsService(BSTR ServiceName, ByteBool* Supported) override;

private:
  LONG FRefCount = 1;
  THardDevicePinsPanel* FPanel;
};

// ---- The panel

class THardDevicePinsPanel : public TServerPanelForm {
public:
  TVK_CLASS(THardDevicePinsPanel, TServerPanelForm)
  THardDevicePinsPanel(const ITovikDevice& ATovikDevice, const IJTagDevice& AJTagDevice);
  // Writes the options, removes the scan timer, detaches the host's handler,
  // ends live update and frees the links.
  ~THardDevicePinsPanel() override;

  // ---- Operations of the viewer
  void SetState_Controls();
  void SetProjectDetails(const WideString& AProjectPath, const WideString& ATarget);
  void SetVisible();
  void SetHidden();
  int GetPreferredWidth();
  int GetPreferredHeight();
  void SetMouseHandler(const TMouseEvent& AnEvent);
  // True when some pin is linked to Net: its live update is switched.
  bool LiveUpdateNet(const INet& ANet, bool AUpdateEnabled);
  void ReceiveNotification(const INotification& ANotification);
  void Rebuild();
  void ResetLinks();
  void RebuildLinks(bool RefillCombo);

  // ---- Look-ups
  TScanPinLink* FindScanPinLinkByDesignator(const WideString& Number) const;
  TScanPinLink* FindScanPinLinkByPortName(const WideString& Name) const;
  TDocumentLink* FindDocumentLink(const IDocument& Document) const;
  WideString LibraryReference();
  WideString LibraryName();
  bool IsGenericDevice();

  // ---- The pictures and the selection they share with the list
  void CreateViews();
  void RefreshViews();
  void HighlightActivePins();
  void ShowLiveUpdatePinsOnly();
  void ShowSelectionInViews(bool ToSymbol, bool ToFootprint);
  // A section expanded: its picture shows the levels of the last update.
  void SectionExpanded(TObject* Section);
  TSchComponentPainter* SchSymbol() const { return FSchSymbol.get(); }
  TPCBFootprintPainter* PCBFootprint() const { return FPCBFootprint.get(); }

  // ---- Live update
  // One cycle: the host samples the pins, the list, the pictures and the documents follow.
  void ScanPins();

  // ---- The host's callbacks (the chain of the three handler objects)
  HRESULT Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                 UINT* argErr);
  HRESULT SupportsService(BSTR ServiceName, ByteBool* Supported);
  // What the host holds: the counted forwarder (borrowed).
  IDispatch* HostDispatch() const { return FHostDispatch.Get(); }
  virtual void HandleTimerEvent(uint32_t TimerID);
  virtual void SelectPins(bool FromSymbol, const WideString& Pins);
  void GetHelpKeyword(TControl* control, WideString& keyword) override;

  // ---- Event handlers
  void FormShow(TObject* Sender);
  void CheckBox_HideUnassignedPinsClick(TObject* Sender);
  void PinListEditing(TObject* Sender, TdxTreeListNode* Node, bool& Allow);
  void PinListCustomDrawCell(TObject* Sender, TCanvas& ACanvas, RECT ARect, TdxTreeListNode* ANode,
                             TdxTreeListColumn* AColumn, bool ASelected, bool AFocused, bool ANewItemRow,
                             WideString& AText, TColor& AColor, TFont& AFont, TAlignment& AAlignment, bool& ADone);
  void PinColumn_LiveUpdateToggleClick(TObject* Sender, const WideString& Text, TdxCheckBoxState State);
  void PinListMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void MenuItem_ShowHideColumnsClick(TObject* Sender);
  void MenuItem_EnableSelectedClick(TObject*) { SwitchRows(true, true); }
  void MenuItem_DisableSelectedClick(TObject*) { SwitchRows(true, false); }
  void MenuItem_EnableAllClick(TObject*) { SwitchRows(false, true); }
  void MenuItem_DisableAllClick(TObject*) { SwitchRows(false, false); }
  void MenuItem_ClearSelectionsClick(TObject* Sender);
  void ComboBox_PCBComponentChange(TObject*) { RebuildLinks(false); }
  void Panel_SchematicSymbolNotFoundClick(TObject*) { RefreshViews(); }
  void CheckBox_InstallLibraryClick(TObject* Sender);
  void PinListSelectionChanged(TObject*, TdxTreeListNode*) { FHasSelectionChangesToHandle = true; }
  void PinListKeyUp(TObject* Sender, WORD& Key, TShiftState Shift);
  void PinListMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  // Another window took the mouse from the list: a selection its press made
  // reaches the pictures as at a release.
  void PinListCaptureLost(TObject* Sender);
  // Every message of the list: when the keyboard leaves it (for another
  // control of the panel, or another program's window, where the panel's
  // form keeps the list as its active control), a selection a key made
  // reaches the pictures as at its release, which the list never sees.
  void PinListWindowProc(TMessage& Message);
  void Button_UpdateClick(TObject*) { ScanPins(); }
  void CheckBox_ScanPinsClick(TObject* Sender);
  void Button_RebuildPCBLinksClick(TObject*) { RebuildLinks(true); }
  // Sets the enabling of the menu's items from the list's selection.
  void UpdateMenuItems();
  void ApplyColumnVisibility();
  static WideString FormatOpcode(int64_t Opcode, int32_t Bits);

  // ---- Components
  TXPExtPanel *Panel_Overlay = nullptr, *Panel_Top = nullptr, *Panel_Pins = nullptr, *Panel_Symbols = nullptr,
              *Panel_Bottom = nullptr, *Panel_Details = nullptr;
  TLabel *Label23 = nullptr, *Label_PCBComponent = nullptr;
  TXPEdit* Edit_TopDocumentFileName = nullptr;
  TXPSplitButton* Button_BSDL = nullptr;
  TXPComboBox* ComboBox_PCBComponent = nullptr;
  TXPBitBtn *Button_RebuildPCBLinks = nullptr, *Button_Update = nullptr;
  TdxTreeList* PinList = nullptr;
  TXPSplitter *Splitter_Vertical = nullptr, *Splitter_Horizontal = nullptr;
  TXPCollapseSectionsPanel* CollapseSectionsPanel_Symbols = nullptr;
  TXPCollapseSection *CollapseSection_SchematicSymbol = nullptr, *CollapseSection_PCBFootprint = nullptr;
  TPanel *Panel_SchematicSymbolNotFound = nullptr, *Panel_PCBFootprintNotFound = nullptr;
  TLabel *Label_SchematicSymbolNotFound = nullptr, *Label_PCBFootprintNotFound = nullptr;
  TXPCheckBox *CheckBox_ScanPins = nullptr, *CheckBox_HideUnassignedPins = nullptr, *CheckBox_InstallLibrary = nullptr;
  TXPGroupBox *Group_Others = nullptr, *Group_Instructions = nullptr, *Group_TAP = nullptr;
  TXPEdit *Edit_EntityName = nullptr, *Edit_ScanClockHaltMode = nullptr, *Edit_ConformanceStatement = nullptr,
          *Edit_ScanClockMaxSpeed = nullptr, *Edit_CompliancePattern = nullptr, *Edit_InstructionLength = nullptr,
          *Edit_BoundaryLength = nullptr, *Edit_BSDLFilename = nullptr, *Edit_PinCount = nullptr,
          *Edit_IdCode = nullptr;
  TXPEdit *Edit_Instruction_SAMPLE = nullptr, *Edit_Instruction_EXTEST = nullptr, *Edit_Instruction_IDCODE = nullptr,
          *Edit_Instruction_USERCODE = nullptr, *Edit_Instruction_CLAMP = nullptr, *Edit_Instruction_HIGHZ = nullptr;
  TXPEdit *Edit_Pin_TDI = nullptr, *Edit_Pin_TDO = nullptr, *Edit_Pin_TMS = nullptr, *Edit_Pin_TCK = nullptr,
          *Edit_Pin_TRST = nullptr;
  TXPImageList* ImageList_PinStates = nullptr;
  TPopupMenu* PopupMenu_PinList = nullptr;
  TMenuItem *SubMenuItem_ShowHideColumn = nullptr, *MenuItem_EnableSelected = nullptr,
            *MenuItem_DisableSelected = nullptr, *MenuItem_EnableAll = nullptr, *MenuItem_DisableAll = nullptr,
            *MenuItem_ClearSelections = nullptr;
  // The column items, in the order of the columns they show.
  TMenuItem *MenuItem_PinName = nullptr, *MenuItem_PinDirection = nullptr, *MenuItem_PinType = nullptr,
            *MenuItem_BankNumber = nullptr, *MenuItem_VREFPin = nullptr, *MenuItem_IOPin = nullptr,
            *MenuItem_CLKPin = nullptr, *MenuItem_ConfigPin = nullptr, *MenuItem_LiveUpdate = nullptr,
            *MenuItem_PinNumber = nullptr, *MenuItem_PortName = nullptr, *MenuItem_PortDirection = nullptr,
            *MenuItem_IOStandard = nullptr, *MenuItem_SlewRate = nullptr, *MenuItem_DriveStrength = nullptr;
  TdxTreeListColumn *PinColumn_PinName = nullptr, *PinColumn_IO = nullptr, *PinColumn_Kind = nullptr,
                    *PinColumn_BankNumber = nullptr, *PinColumn_IOPin = nullptr, *PinColumn_VREFPin = nullptr,
                    *PinColumn_CLKPin = nullptr, *PinColumn_ConfigPin = nullptr, *PinColumn_Number = nullptr,
                    *PinColumn_PortName = nullptr, *PinColumn_PortDirection = nullptr,
                    *PinColumn_IOStandard = nullptr, *PinColumn_SlewRate = nullptr,
                    *PinColumn_DriveStrength = nullptr;
  TdxTreeListCheckColumn* PinColumn_LiveUpdate = nullptr;
  TdxTreeListImageColumn* PinColumn_Value = nullptr;
  // The bands, wherever the user moved them: the device's, the links', the project's.
  TdxTreeListBand *Band_Device = nullptr, *Band_LinkedBy = nullptr, *Band_Project = nullptr;

  // ---- State
  ComRef<TMyTimerHandler> Impl_TimerHandler;
  ComRef<TMyComponentPinSelectionListener> Impl_ComponentPinSelectionListener;
  ComRef<TMyModelEditorSelectionListener> Impl_ModelEditorSelectionListener;
  bool RebuildRequired = false;
  IBSDLEntity BSDLEntity;
  // The description whose pins the pin links were made from (none: no links).
  IBSDLEntity FLinkedEntity;
  IJTagDevice JTagDevice;
  WideString FPGAProjectPath;
  WideString FDevicePinDefaultIOStandard;
  IDocument FPGALevel_SCHDocument;
  IProject FPGALevel_Project;
  IProject BoardLevel_Project;
  IComponent BoardLevel_SCHComponent, BoardLevel_PCBComponent;
  IDocument BoardLevel_SCHDocument, BoardLevel_PCBDocument;
  std::vector<std::unique_ptr<TScanPinLink>> ScanPinLinks_UnSorted;
  std::unique_ptr<TSortedUniqueStringList> ScanPinLinks_ByDesignator_Full, ScanPinLinks_ByDesignator_Numeric,
      ScanPinLinks_ByFPGAPortName;
  std::vector<std::unique_ptr<TCellWrapper>> CellWrappers;
  std::unique_ptr<TSortedUniqueStringList> DocumentLinks;  // by full path; owns the links
  std::unique_ptr<TPCBComponentInfoManager> FPCBComponentInfoManager;
  WideString Target;
  bool IgnoreNotifications = false;
  uint32_t ScanPinTimerID = 0;
  bool RebuildPCBComponentLinksRequired = false;
  // Live Update that a rebuild stopped and the host then refused to start
  // again: the next rebuild starts it.
  bool FResumeLiveUpdate = false;
  // Counted: the viewer may replace its device while the panel lives.
  ITovikDevice FTovikDevice;
  WideString FPanelName;
  WideString FSchLibraryPath, FFootprintName, FDatafilePath;
  bool FHasSelectionChangesToHandle = false;
  // The list's own window method, which PinListWindowProc passes every message on to.
  TWndMethod FPinListWindowProc;
  // The pictures are being told the list's selection.
  bool FShowingSelection = false;
  // A picture was told to show only some pins (or may have been, by a call
  // that failed): showing every pin again takes a call of its own.
  bool FSymbolShowsSome = false, FFootprintShowsSome = false;
  // A picture shows pins as selected (told so, or selected there by its user).
  bool FPicturesShowSelection = false;
  // The pins the last update found high, and what each picture was last told of them.
  WideString FHighPins, FSymbolHighPins, FFootprintHighPins;
  // The symbol's pages (its painter's PagesMade) whose views were told the
  // list's selection and the high pins; other pages are told at their next drawing.
  uint32_t FSymbolPagesTold = 0;
  // Counted, so a freed notification's address is never taken for it.
  TLastNotification FPrevNotification;
  // A scan cycle, another write to the host's documents or a call into the
  // pictures is under way: a notification, a rebuild or a reset of the links
  // that comes in through one of its host calls waits for its end (it may
  // free the links, rows and painters the call is working through).
  bool FWriting = false;
  // A rebuild is making the links: a rebuild, a reset of the links or new
  // project details that come in through one of its host calls (the user's
  // click, the host's call) would free the links it is working through: they
  // wait for its end, as what comes in during a write waits for the write's.
  bool FRebuilding = false;
  // The stored options were read whole (or the host keeps none).
  bool FOptionsRead = false;
  // What came in during the last write, in order.
  std::vector<std::function<void()>> FDeferred;
  // Closes of data-model batches the host refused, made again first thing in
  // the next cycle or batch.
  TOwedBatchCloses FOwedBatchCloses;

protected:
  void AfterDesign() override;
  // Hidden, the panel samples nothing: what it wrote goes from the documents.
  void DoHide() override;

private:
  void ReadOptions();
  // Writes the options back, once they were read whole: a panel whose
  // reading the host failed writes nothing over what the user stored.
  void WriteOptions();
  // The cycle of ScanPins, inside the scanning mark.
  void ScanPinsCycle();
  void ShowNoPinValues();
  // Runs Write with notifications, rebuilds and link resets put off until it
  // ends, then handles them in order; inside another write it simply runs.
  void WhileWriting(const std::function<void()>& Write);
  // Inside a write: Later waits for the write's end and the answer is true.
  bool PutOffWhileWriting(std::function<void()> Later);
  // Inside a write or a rebuild: Later waits for its end and the answer is true.
  bool PutOffWhileLinksInUse(std::function<void()> Later);
  // Runs Work with Mark set, then handles what was put off meanwhile (also
  // when Work raises: its error is the one reported).
  void RunMarked(bool& Mark, const std::function<void()>& Work);
  // Rebuild's steps, inside the rebuilding mark.
  void RebuildNow();
  // What came in during the last write, in order.
  void HandleDeferred();
  void SetState_ControlsNow();
  bool LiveUpdateNetNow(const INet& ANet, bool AUpdateEnabled);
  TdxTreeListNode* AddNode(TdxTreeListNode* Parent, TObject* Data, int Image, const WideString& Name);
  // What a pin's row shows of the host's device pin.
  struct TDevicePinFacts {
    bool Known = false;  // the pin has a device pin
    WideString Bank;
    std::array<bool, 4> Flags{};  // IO, VREF, clock and config pin
  };
  TDevicePinFacts AskDevicePin(const TScanPinLink& Link);
  // What a cell's row shows, and its control and target cells' rows.
  struct TCellFacts {
    IBoundaryCell Cell;
    int32_t Number = 0;
    WideString PortId, Kind;
    std::vector<std::pair<IBoundaryCell, WideString>> Related;  // each with its row's name
  };
  // What a pin's row and the rows under it show of its scan pin.
  struct TPinRowFacts {
    WideString Name, Direction, Kind, Number;
    std::vector<TCellFacts> Cells;
  };
  // Asked of the host before any row changes; stops where the panel goes.
  TPinRowFacts AskPinRow(const TScanPinLink& Link, const TControlFreeWatch& Alive);
  void AddPinNode(TScanPinLink& Link, const TDevicePinFacts& Device, const TPinRowFacts& Row);
  void AddCellNode(TdxTreeListNode* PinRow, const TCellFacts& Cell);
  void UpdateCaption();
  void SetStateOfDetails();
  // The details as designed: what they show without a description.
  void ShowDetailsOfNoDescription();
  void BuildScanPinLinks();
  void ClearScanPinLinks();
  void ResolveFPGAProject();
  // Helpers handed Alive stop where a host call let the panel go (null answered).
  TNetLink* LinkNet(TScanPinLink& Link, const INet& Net, TNetLinkKind Kind, int32_t BitIndex,
                    const TControlFreeWatch& Alive);
  void AddDocumentLink(const IDocument& Document, const TControlFreeWatch& Alive);
  void ClearDocumentLinks();
  void LinkNets();
  // Bits: the links a bus port's pin numbers placed, in bit order.
  void LinkPortPinNumbers(const INetItem& Port, TScanPinLink*& Current, std::vector<TScanPinLink*>& Bits,
                          const TControlFreeWatch& Alive);
  void LinkPortAttributes(const INetItem& Port, TScanPinLink* Current, const std::vector<TScanPinLink*>& Bits,
                          const TControlFreeWatch& Alive);
  void LinkComponentPins(const IComponent& Component, const TControlFreeWatch& Alive);
  void FindBoardComponents();
  void UpdatePCBComponentList();
  // Puts Items back in the board list, Index chosen, without its change event.
  void ShowBoardItems(const std::vector<WideString>& items, int index);
  // Switches the pins of Rows (pin rows) and their cells, in order; a host
  // call failing on the way puts back every pin and cell of Rows, and
  // raises. False when a host call let the panel go.
  bool SwitchPinRows(const std::vector<TdxTreeListNode*>& Rows, bool On);
  // An edit of the switch of one of Rows, still open since the user's click
  // (whose switch is made), ends without writing its check back: the switch
  // about to be made is the newer one.
  void DropSwitchEdit(const std::vector<TdxTreeListNode*>& Rows);
  // The link's live update switched; switched off, pins that share a net with
  // it are written again at the next cycle.
  void SwitchLink(TScanPinLink& Link, bool On);
  void SwitchRows(bool SelectedOnly, bool On);
  void SetIOAttributeItemsVisible(bool Visible);
  // The column items and their columns, in menu order.
  std::vector<std::pair<TMenuItem*, TdxTreeListColumn*>> ColumnItems() const;

  // Views and selection.
  void FindLibraries();
  void RefreshViewsNow();
  void DrawSymbol();
  void DrawFootprint();
  // ",n" for each pin link with an FPGA net name, by numeric pin number; and their renamings.
  WideString AssignedPinList(WideString* Renamings = nullptr) const;
  // ",n" for each top-level row that passes Wanted, in row order.
  template <class F>
  WideString RowPinList(F&& Wanted) const;
  // ",n" for each pin the pictures show, and whether that is every pin.
  bool ShownPinList(WideString& Pins) const;
  // The pictures named show the pins of ShownPinList.
  void ShowShownPins(bool ToSymbol, bool ToFootprint);
  // No picture keeps a pin marked high.
  void ClearPictureHighlights();

  // The list's selection, when it changed since, shown in both pictures.
  void HandleSelectionChanges();

  // Live update.
  void UpdatePinValues();
  void UpdateLinkedDocuments();
  // Every pin link's highlights cleared; no last values.
  void ClearAllHighlights();
  // What unticking Live Update clears: the documents' values and the pictures' highlights.
  void ClearUnticked();
  // Switches the timer, the servers and the board to On; false when the panel went meanwhile.
  bool SwitchLiveUpdate(bool On);
  // No last values: the next cycle writes every pin (before a clearing the host may cut short).
  void MarkEveryPinToBeWrittenAgain();
  // As ClearAllHighlights, when a cycle wrote anything and the panel is still hidden.
  void ClearHighlightsWhileHidden();
  // The highlights of every pin link that wrote some cleared; false when a
  // host call let the panel go meanwhile.
  bool ClearWrittenHighlights();
  // The board PCB document's full path, empty without one.
  WideString BoardPCBDocumentPath() const;
  // While Live Update is ticked: the board PCB document's live highlighting started.
  void StartPCBLiveHighlight();
  // While Live Update is ticked: the live highlighting of Board stopped and the document refreshed.
  void StopPCBLiveHighlight(const IDocument& Board);
  void ReceiveFrameworkNotification(const INotification& ANotification);
  void ReceiveDocumentNotification(const INotification& ANotification);
  void ReloadGenericDescription();
  // Rebuild with IgnoreNotifications set for its duration.
  void RebuildIgnoringNotifications();
  // The panel goes: what unticking Live Update ends is ended, each step
  // guarded, and the batch closes owed are made.
  void EndLiveUpdate();

  ComRef<TPinsPanelDispatch> FHostDispatch;
  std::unique_ptr<TSchComponentPainter> FSchSymbol;
  std::unique_ptr<TPCBFootprintPainter> FPCBFootprint;
};

// The panel and its view, registered with the host and sized; the panel.
THardDevicePinsPanel* CreatePinStatesPanel(const ITovikDevice& ATovikDevice, const IJTagDevice& AJTagDevice);
// The same for a panel already made; the panel is gone when this raises.
THardDevicePinsPanel* RegisterPinStatesPanel(std::unique_ptr<THardDevicePinsPanel> Panel);
// Removes the panel's view from the host (which then frees the panel) and clears APanel.
void DestroyPinStatesPanel(THardDevicePinsPanel*& APanel);
// The host's calls by the panel's name (its FPanelName), which need no panel:
// the view of that name removed, when the host still knows one; the docked
// panel of that name shown or hidden.
void RemovePinStatesPanelView(const WideString& PanelName);
void SetPinStatesPanelVisible(const WideString& PanelName, bool Visible);

// The panel's server view: filed under "&Instruments".
class THardDevicePinsPanelView : public TServerPanelView {
public:
  TVK_SERVED_LEVEL();
  using TServerPanelView::TServerPanelView;
  HRESULT GetCategory(WideString& category);
  HRESULT GetSubcategory(WideString& subcategory);
};

}  // namespace tvk
