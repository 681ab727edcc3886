#include "Tovik.Form.HardDeviceViewer_PinsPanel.h"
#include "FormDesign.h"

#include "Application.h"
#include "Extension.Images.h"
#include "Extension.Util.h"
#include "Files.h"
#include "Convert.h"
#include "Extension.XCeedApi.h"
#include "HostConstants.h"
#include "Tovik.Classes.BSDL.h"
#include "Tovik.Utils.h"
#include "WindowClasses.h"
#include "ZUL.HostModules.h"
#include "ZUL.Util.h"
#include "ZUL.VFS.h"
#include "ZUL.Param.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <optional>
#include <span>
#include <utility>

namespace tvk {

namespace {

// The client area the panel is designed in.
constexpr int kDesignClientWidth = 1059, kDesignClientHeight = 727;
// Pictures of the shared image list: a pin and a pad.
constexpr int kPinImage = 19, kCellImage = 41;
// The panel's own pictures, drawn at build time: the three state lamps in one
// strip (dark, lit, toggling) and the Update button's glyph.
constexpr wchar_t kPinStateLampsResource[] = L"PINSTATELAMPS";
constexpr wchar_t kUpdateGlyphResource[] = L"PINSPANELUPDATE";
constexpr TColor kGreyText = TColor(0xFF000011);  // the system's grey-text colour
constexpr wchar_t kLiveUpdateOn[] = L"True", kLiveUpdateOff[] = L"False", kLiveUpdateNone[] = L"None";
constexpr wchar_t kInstructionNotDefined[] = L"Not Defined";  // an instruction edit's design text

constexpr const wchar_t* kDirectionNames[] = {L"Input", L"I/O", L"Output", L"Open Collector",
                                              L"Passive", L"HiZ", L"Open Emitter", L"Power"};
constexpr const wchar_t* kKindNames[] = {L"Normal", L"TRST", L"TCK", L"TDO", L"TDI", L"TMS", L"Power", L"Ground"};
constexpr const wchar_t* kHaltModeNames[] = {L"None", L"Low", L"Both"};

template <std::size_t N>
WideString NameOf(const wchar_t* const (&names)[N], int32_t index) {
  return index >= 0 && std::size_t(index) < N ? WideString(names[index]) : WideString();
}

WideString CellKindName(int32_t kind) { return kind >= 1 && kind <= 11 ? L"BC_" + IntToStr(kind - 1) : WideString(); }
WideString BoolText(bool value) { return value ? L"True" : L"False"; }

// Both name the same host object.
template <class A, class B>
bool SameHostObject(const A& First, const B& Second) {
  return First && Second && First.ToPointer() == Second.ToPointer();
}

// A row's cell of Column, wherever the user moved the column: the list moves
// a column's texts with it.
WideString CellText(const TdxTreeListNode* row, const TdxTreeListColumn* column) { return column->GetNodeText(row); }
void SetCellText(TdxTreeListNode* row, const TdxTreeListColumn* column, const WideString& text) {
  row->SetString(column->CellIndex(), text);
}

// Panels made so far: each gets its own component name.
std::atomic<int> gPanelCounter{0};

// The column table: component, band, caption, width (0: default), read-only,
// menu caption and check state at design.
struct TColumnRow {
  TdxTreeListColumn* THardDevicePinsPanel::*Column;
  TMenuItem* THardDevicePinsPanel::*Item;
  int Band;
  const wchar_t* Caption;
  int Width;
  bool ReadOnly;
  const wchar_t* ItemCaption;
  bool Checked;
  const wchar_t* ColumnName;
  const wchar_t* ItemName;
};

#define TVK_PIN_COLUMN(Column, Item, Band, Caption, Width, ReadOnly, ItemCaption, Checked) \
  TColumnRow{&THardDevicePinsPanel::Column, &THardDevicePinsPanel::Item, Band, Caption, Width, ReadOnly,  \
             ItemCaption, Checked, L## #Column, L## #Item}

// Every column with a menu item, in column order (the live-update check and
// the value image column stand apart).
const TColumnRow kTextColumns[] = {
    TVK_PIN_COLUMN(PinColumn_PinName, MenuItem_PinName, 0, L"Pin Name", 97, false, L"Pin Name", true),
    TVK_PIN_COLUMN(PinColumn_IO, MenuItem_PinDirection, 0, L"Direction", 97, false, L"Pin Direction", true),
    TVK_PIN_COLUMN(PinColumn_Kind, MenuItem_PinType, 0, L"Type", 95, false, L"Pin Type", true),
    TVK_PIN_COLUMN(PinColumn_BankNumber, MenuItem_BankNumber, 0, L"IO Bank #", 0, true, L"IO Bank #", false),
    TVK_PIN_COLUMN(PinColumn_IOPin, MenuItem_IOPin, 0, L"IO Pin", 0, false, L"IO Pin", false),
    TVK_PIN_COLUMN(PinColumn_VREFPin, MenuItem_VREFPin, 0, L"VREF Pin", 0, false, L"VREF Pin", false),
    TVK_PIN_COLUMN(PinColumn_CLKPin, MenuItem_CLKPin, 0, L"Clock Pin", 0, false, L"Clock Pin", false),
    TVK_PIN_COLUMN(PinColumn_ConfigPin, MenuItem_ConfigPin, 0, L"Config Pin", 0, false, L"Config Pin", false),
    TVK_PIN_COLUMN(PinColumn_Number, MenuItem_PinNumber, 1, L"Pin Number", 81, false, L"Pin Number", true),
    TVK_PIN_COLUMN(PinColumn_PortName, MenuItem_PortName, 2, L"Port Name", 149, true, L"Port Name", true),
    TVK_PIN_COLUMN(PinColumn_PortDirection, MenuItem_PortDirection, 2, L"Direction", 67, true, L"Port Direction",
                   true),
    TVK_PIN_COLUMN(PinColumn_IOStandard, MenuItem_IOStandard, 2, L"IO Standard", 0, true, L"IO Standard", false),
    TVK_PIN_COLUMN(PinColumn_SlewRate, MenuItem_SlewRate, 2, L"Slew Rate", 0, false, L"Slew Rate", false),
    TVK_PIN_COLUMN(PinColumn_DriveStrength, MenuItem_DriveStrength, 2, L"Drive Strength", 0, false,
                   L"Drive Strength", false),
};
#undef TVK_PIN_COLUMN

// The submenu's order differs from the columns' (VREF before IO, live update after config).
constexpr const wchar_t* kMenuOrder[] = {L"Pin Name",    L"Pin Direction", L"Pin Type",    L"IO Bank #",
                                         L"VREF Pin",    L"IO Pin",        L"Clock Pin",   L"Config Pin",
                                         L"Enable Live Update", L"Pin Number", L"Port Name", L"Port Direction",
                                         L"IO Standard", L"Slew Rate",     L"Drive Strength"};

WideString WithoutAccelerators(const WideString& caption) {
  WideString text = caption;
  std::erase(text, L'&');
  return text;
}

// A field the user only reads: its text from the first character, as a
// text set in code would otherwise leave it scrolled to the caret at its end.
void ShowText(TXPEdit& edit, const WideString& text) {
  edit.SetText(text);
  edit.SetSelStart(0);
}

TXPEdit* DetailEdit(THardDevicePinsPanel& f, TWinControl* group, const wchar_t* name, const wchar_t* label,
                    int row, int labelWidth, int editWidth, int left = 0) {
  const int top = 18 + row * 22;
  auto* caption =
      PlaceControl<TLabel>(f, group, (WideString(name) + L"_Label").c_str(), left + 6, top + 3, labelWidth, 14);
  caption->SetCaption(label);
  caption->SetAlignment(TAlignment::taRightJustify);
  auto* edit = PlaceControl<TXPEdit>(f, group, name, left + labelWidth + 10, top, editWidth, 20);
  return edit;
}

void SetFont(TFont& font, const wchar_t* name, int height, TColor color = clBlack, TFontStyles style = {}) {
  font.SetName(name);
  font.SetHeight(height);
  font.SetColor(color);
  font.SetStyle(style);
}

void BuildPinsPanel(TComponent& root) {
  auto& f = static_cast<THardDevicePinsPanel&>(root);
  f.SetCaption(L"Hard Device Pin States");
  f.SetClientSize(kDesignClientWidth, kDesignClientHeight);
  f.Font().SetName(L"MS Sans Serif");
  f.Font().SetHeight(-11);

  f.Panel_Overlay =
      PlaceControl<TXPExtPanel>(f, &f, L"Panel_Overlay", 0, 0, kDesignClientWidth, kDesignClientHeight);
  f.Panel_Overlay->SetAlign(TAlign::alClient);
  f.Panel_Overlay->SetBorderWidth(6);
  // A plain panel: its parts lie the border width inside it and no more.
  f.Panel_Overlay->SetKind(TXPExtPanelKind::epkSimple);

  // Top bar.
  f.Panel_Top = PlaceControl<TXPExtPanel>(f, f.Panel_Overlay, L"Panel_Top", 6, 6, 1047, 59);
  f.Panel_Top->SetAlign(TAlign::alTop);
  f.Label23 = PlaceControl<TLabel>(f, f.Panel_Top, L"Label23", 8, 8, 220, 14);
  f.Label23->SetCaption(L"FPGA Project Top Level Document");
  SetFont(f.Label23->Font(), L"Verdana", -11);
  f.Edit_TopDocumentFileName = PlaceControl<TXPEdit>(f, f.Panel_Top, L"Edit_TopDocumentFileName", 230, 5, 560, 20);
  f.Edit_TopDocumentFileName->SetEnabled(false);
  f.Edit_TopDocumentFileName->SetAnchors(akLeft | akTop | akRight);
  f.Button_BSDL = PlaceControl<TXPSplitButton>(f, f.Panel_Top, L"Button_BSDL", 900, 4, 140, 24);
  f.Button_BSDL->SetCaption(L"BSDL Information");
  f.Button_BSDL->SetAnchors(akTop | akRight);
  f.Label_PCBComponent = PlaceControl<TLabel>(f, f.Panel_Top, L"Label_PCBComponent", 8, 36, 220, 14);
  f.Label_PCBComponent->SetCaption(L"PCB Project And  Component Link");
  SetFont(f.Label_PCBComponent->Font(), L"Verdana", -11);
  f.ComboBox_PCBComponent = PlaceControl<TXPComboBox>(f, f.Panel_Top, L"ComboBox_PCBComponent", 230, 32, 300, 21);
  f.ComboBox_PCBComponent->SetStyle(TComboBoxStyle::csDropDownList);
  f.ComboBox_PCBComponent->OnChange = [&f](TObject* s) { f.ComboBox_PCBComponentChange(s); };
  f.Button_RebuildPCBLinks = PlaceControl<TXPBitBtn>(f, f.Panel_Top, L"Button_RebuildPCBLinks", 540, 31, 100, 23);
  f.Button_RebuildPCBLinks->SetCaption(L"Rebuild Links");
  f.Button_RebuildPCBLinks->OnClick = [&f](TObject* s) { f.Button_RebuildPCBLinksClick(s); };

  // Bottom bar, its splitter, the symbols on the right, then the list filling the rest.
  f.Panel_Bottom = PlaceControl<TXPExtPanel>(f, f.Panel_Overlay, L"Panel_Bottom", 6, 695, 1047, 26);
  f.Panel_Bottom->SetAlign(TAlign::alBottom);
  f.Button_Update = PlaceControl<TXPBitBtn>(f, f.Panel_Bottom, L"Button_Update", 2, 2, 80, 22);
  f.Button_Update->SetCaption(L"  &Update");
  f.Button_Update->Glyph().LoadFromResourceName(ClassLibraryInstance(), kUpdateGlyphResource);
  f.Button_Update->OnClick = [&f](TObject* s) { f.Button_UpdateClick(s); };
  f.CheckBox_ScanPins = PlaceControl<TXPCheckBox>(f, f.Panel_Bottom, L"CheckBox_ScanPins", 96, 5, 90, 17);
  f.CheckBox_ScanPins->SetCaption(L"Live Update");
  f.CheckBox_ScanPins->OnClick = [&f](TObject* s) { f.CheckBox_ScanPinsClick(s); };
  f.CheckBox_HideUnassignedPins =
      PlaceControl<TXPCheckBox>(f, f.Panel_Bottom, L"CheckBox_HideUnassignedPins", 196, 5, 170, 17);
  f.CheckBox_HideUnassignedPins->SetCaption(L"Hide Unassigned I/O Pins");
  f.CheckBox_HideUnassignedPins->OnClick = [&f](TObject* s) { f.CheckBox_HideUnassignedPinsClick(s); };
  f.CheckBox_InstallLibrary = PlaceControl<TXPCheckBox>(f, f.Panel_Bottom, L"CheckBox_InstallLibrary", 840, 5, 200, 17);
  f.CheckBox_InstallLibrary->SetCaption(L"Auto Install Component Library ");
  f.CheckBox_InstallLibrary->SetAnchors(akTop | akRight);
  f.Splitter_Horizontal = PlaceControl<TXPSplitter>(f, f.Panel_Overlay, L"Splitter_Horizontal", 6, 689, 1047, 6);
  f.Splitter_Horizontal->SetAlign(TAlign::alBottom);

  f.Panel_Symbols = PlaceControl<TXPExtPanel>(f, f.Panel_Overlay, L"Panel_Symbols", 732, 65, 321, 624);
  f.Panel_Symbols->SetAlign(TAlign::alRight);
  f.CollapseSectionsPanel_Symbols = PlaceControl<TXPCollapseSectionsPanel>(f, f.Panel_Symbols,
                                                                           L"CollapseSectionsPanel_Symbols", 0, 0, 321, 624);
  f.CollapseSectionsPanel_Symbols->SetAlign(TAlign::alClient);
  f.CollapseSectionsPanel_Symbols->SetMargin(1);
  f.CollapseSection_SchematicSymbol = static_cast<TXPCollapseSection*>(f.CollapseSectionsPanel_Symbols->AddNewSection());
  f.CollapseSection_SchematicSymbol->SetName(L"CollapseSection_SchematicSymbol");
  f.CollapseSection_SchematicSymbol->SetCaption(L"CollapseSection_SchematicSymbol");
  f.CollapseSection_PCBFootprint = static_cast<TXPCollapseSection*>(f.CollapseSectionsPanel_Symbols->AddNewSection());
  f.CollapseSection_PCBFootprint->SetName(L"CollapseSection_PCBFootprint");
  f.CollapseSection_PCBFootprint->SetCaption(L"CollapseSection_PCBFootprint");
  for (TXPCollapseSection* section : {f.CollapseSection_SchematicSymbol, f.CollapseSection_PCBFootprint})
    section->OnExpand = [&f](TObject* s) { f.SectionExpanded(s); };
  const auto notFound = [&f](TXPCollapseSection* section, const wchar_t* panelName, const wchar_t* labelName,
                             TPanel*& panel, TLabel*& label) {
    panel = PlaceControl<TPanel>(f, section, panelName, 0, 0, 300, 200);
    label = PlaceControl<TLabel>(f, panel, labelName, 8, 8, 284, 120);
    label->SetAlignment(TAlignment::taCenter);
    // Fills its panel: a word-wrapped label that sized itself to an empty
    // caption would wrap every later one word by word.
    label->SetAutoSize(false);
    label->SetAlign(TAlign::alClient);
    label->SetWordWrap(true);
    panel->OnClick = [&f](TObject* s) { f.Panel_SchematicSymbolNotFoundClick(s); };
    label->OnClick = [&f](TObject* s) { f.Panel_SchematicSymbolNotFoundClick(s); };
  };
  notFound(f.CollapseSection_SchematicSymbol, L"Panel_SchematicSymbolNotFound", L"Label_SchematicSymbolNotFound",
           f.Panel_SchematicSymbolNotFound, f.Label_SchematicSymbolNotFound);
  notFound(f.CollapseSection_PCBFootprint, L"Panel_PCBFootprintNotFound", L"Label_PCBFootprintNotFound",
           f.Panel_PCBFootprintNotFound, f.Label_PCBFootprintNotFound);
  f.Splitter_Vertical = PlaceControl<TXPSplitter>(f, f.Panel_Overlay, L"Splitter_Vertical", 726, 65, 6, 624);
  f.Splitter_Vertical->SetAlign(TAlign::alRight);

  f.Panel_Pins = PlaceControl<TXPExtPanel>(f, f.Panel_Overlay, L"Panel_Pins", 6, 65, 720, 624);
  f.Panel_Pins->SetAlign(TAlign::alClient);
  f.Panel_Pins->SetKind(TXPExtPanelKind::epkGradient);

  // The list.
  TdxTreeList* list = f.PinList = PlaceControl<TdxTreeList>(f, f.Panel_Pins, L"PinList", 0, 0, 720, 624);
  list->SetAlign(TAlign::alClient);
  list->SetOptions(OptionBit(aoColumnSizing) | OptionBit(aoColumnMoving) | OptionBit(aoEditing) |
                   OptionBit(aoTabThrough) | OptionBit(aoMultiSelect) | OptionBit(aoExtMultiSelect) |
                   OptionBit(aoImmediateEditor) | OptionBit(aoAutoWidth) | OptionBit(aoAutoSort));
  list->SetOptionsEx(OptionBit(aoBandHeaderWidth) | OptionBit(aoBandSizing) | OptionBit(aoBandMoving) |
                     OptionBit(aoDragScroll) | OptionBit(aoDragExpand) | OptionBit(aoMultiSort) |
                     OptionBit(aoAutoSearch) | OptionBit(aoUseBitmap) | OptionBit(aoAutoCalcPreviewLines));
  list->SetLookAndFeel(lfUltraFlat);
  list->SetShowBands(true);
  list->SetShowGrid(true);
  list->SetShowLines(false);
  list->SetShowIndicator(false);
  list->SetHideSelection(false);
  list->SetGridLineColor(clBtnFace);
  list->SetBandColor(clBtnShadow);
  SetFont(list->Font(), L"Arial", -11);
  TFont bandFont;
  SetFont(bandFont, L"Verdana", -9, clWhite, fsBold);
  list->SetBandFont(bandFont);
  TFont headerFont;
  SetFont(headerFont, L"Verdana", -9);
  list->SetHeaderFont(headerFont);
  f.Band_Device = list->Bands().GetItem(0);
  f.Band_Device->SetCaption(L"From BSDL File For Device");
  f.Band_Device->SetWidth(332);
  f.Band_LinkedBy = list->Bands().Add();
  f.Band_LinkedBy->SetCaption(L"Linked By");
  f.Band_LinkedBy->SetWidth(97);
  f.Band_Project = list->Bands().Add();
  f.Band_Project->SetCaption(L"To: No Project");
  f.Band_Project->SetWidth(216);

  f.ImageList_PinStates = new TXPImageList(&f);
  f.ImageList_PinStates->SetName(L"ImageList_PinStates");
  f.ImageList_PinStates->SetSize(18, 18);
  // As a DIB section, so that the list keeps the pictures' colours.
  if (!f.ImageList_PinStates->GetResource(TImageResType::rtBitmap, kPinStateLampsResource, 18, LR_CREATEDIBSECTION,
                                          clFuchsia))
    throw EResNotFound(WideString(L"Resource ") + kPinStateLampsResource + L" not found");

  // Columns in order: the text columns up to "Config Pin", the live-update check, the value, the rest.
  const auto addText = [&f, list](const TColumnRow& row) {
    TdxTreeListColumn* column = list->CreateColumnEx(ComponentClassOf<TdxTreeListColumn>(), &f);
    column->SetName(row.ColumnName);
    column->SetCaption(row.Caption);
    column->SetBandIndex(row.Band);
    if (row.Width) column->SetWidth(row.Width);
    column->SetReadOnly(row.ReadOnly);
    column->SetDisableEditor(true);
    f.*row.Column = column;
  };
  for (std::size_t i = 0; i < 8; ++i) addText(kTextColumns[i]);
  f.PinColumn_LiveUpdate = static_cast<TdxTreeListCheckColumn*>(
      list->CreateColumnEx(ComponentClassOf<TdxTreeListCheckColumn>(), &f));
  f.PinColumn_LiveUpdate->SetName(L"PinColumn_LiveUpdate");
  f.PinColumn_LiveUpdate->SetCaption(L"Enable Live Update");
  f.PinColumn_LiveUpdate->SetWidth(99);
  f.PinColumn_LiveUpdate->SetValueChecked(kLiveUpdateOn);
  f.PinColumn_LiveUpdate->SetValueUnchecked(kLiveUpdateOff);
  f.PinColumn_LiveUpdate->SetValueGrayed(kLiveUpdateNone);
  f.PinColumn_LiveUpdate->SetShowNullFieldStyle(nsInactive);
  f.PinColumn_LiveUpdate->OnToggleClick = [&f](TObject* s, const WideString& text, TdxCheckBoxState state) {
    f.PinColumn_LiveUpdateToggleClick(s, text, state);
  };
  f.PinColumn_Value = static_cast<TdxTreeListImageColumn*>(
      list->CreateColumnEx(ComponentClassOf<TdxTreeListImageColumn>(), &f));
  f.PinColumn_Value->SetName(L"PinColumn_Value");
  f.PinColumn_Value->SetBandIndex(1);
  f.PinColumn_Value->SetDisableCustomizing(true);
  f.PinColumn_Value->SetDisableDragging(true);
  f.PinColumn_Value->SetDisableEditor(true);
  f.PinColumn_Value->SetSizing(false);
  f.PinColumn_Value->SetMinWidth(18);
  f.PinColumn_Value->SetWidth(18);
  f.PinColumn_Value->SetVertAlignment(TTextLayout::tlCenter);
  f.PinColumn_Value->SetImages(f.ImageList_PinStates);
  f.PinColumn_Value->SetShowDescription(true);
  {
    TStringList values, indexes, descriptions;
    values.SetCommaText(L"0,1,2");
    indexes.SetCommaText(L"0,1,2");
    descriptions.SetCommaText(L"0,1,Toggling");
    f.PinColumn_Value->SetValues(values);
    f.PinColumn_Value->SetImageIndexes(indexes);
    f.PinColumn_Value->SetDescriptions(descriptions);
  }
  for (std::size_t i = 8; i < std::size(kTextColumns); ++i) addText(kTextColumns[i]);

  list->OnEditing = [&f](TObject* s, TdxTreeListNode* n, bool& allow) { f.PinListEditing(s, n, allow); };
  list->OnCustomDrawCell = [&f](TObject* s, TCanvas& c, RECT r, TdxTreeListNode* n, TdxTreeListColumn* col, bool sel,
                                bool foc, bool nr, WideString& t, TColor& color, TFont& font, TAlignment& a,
                                bool& done) {
    f.PinListCustomDrawCell(s, c, r, n, col, sel, foc, nr, t, color, font, a, done);
  };
  list->OnMouseDown = [&f](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    f.PinListMouseDown(s, b, sh, x, y);
  };
  list->OnMouseUp = [&f](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    f.PinListMouseUp(s, b, sh, x, y);
  };
  list->OnKeyUp = [&f](TObject* s, WORD& key, TShiftState sh) { f.PinListKeyUp(s, key, sh); };
  list->OnCaptureLost = [&f](TObject* s) { f.PinListCaptureLost(s); };
  f.FPinListWindowProc = list->WindowProc();
  list->SetWindowProc(WndMethodOf<&THardDevicePinsPanel::PinListWindowProc>(&f));
  list->OnSelectionChanged = [&f](TObject* s, TdxTreeListNode* n) { f.PinListSelectionChanged(s, n); };

  // The list's menu.
  f.PopupMenu_PinList = new TPopupMenu(&f);
  f.PopupMenu_PinList->SetName(L"PopupMenu_PinList");
  TMenuItem& items = f.PopupMenu_PinList->Items();
  const auto item = [&f](TMenuItem& parent, const wchar_t* name, const wchar_t* caption, TNotifyEvent click) {
    auto* entry = new TMenuItem(&f);
    if (*name) entry->SetName(name);
    entry->SetCaption(caption);
    entry->OnClick = std::move(click);
    parent.Add(entry);
    return entry;
  };
  f.SubMenuItem_ShowHideColumn = item(items, L"SubMenuItem_ShowHideColumn", L"Hide/Show Column...", {});
  for (const wchar_t* caption : kMenuOrder) {
    TMenuItem* entry = nullptr;
    bool checked = false;
    const wchar_t* name = L"MenuItem_LiveUpdate";
    TMenuItem* THardDevicePinsPanel::*field = &THardDevicePinsPanel::MenuItem_LiveUpdate;
    checked = true;  // "Enable Live Update" is shown at design
    for (const TColumnRow& row : kTextColumns)
      if (WideString(row.ItemCaption) == caption) {
        name = row.ItemName;
        field = row.Item;
        checked = row.Checked;
      }
    entry = item(*f.SubMenuItem_ShowHideColumn, name, caption, [&f](TObject* s) { f.MenuItem_ShowHideColumnsClick(s); });
    entry->SetAutoCheck(true);
    entry->SetChecked(checked);
    f.*field = entry;
  }
  item(items, L"", L"-", {});
  f.MenuItem_EnableSelected = item(items, L"MenuItem_EnableSelected", L"&Enable Selected",
                                   [&f](TObject* s) { f.MenuItem_EnableSelectedClick(s); });
  f.MenuItem_DisableSelected = item(items, L"MenuItem_DisableSelected", L"&Disable Selected",
                                    [&f](TObject* s) { f.MenuItem_DisableSelectedClick(s); });
  f.MenuItem_EnableAll = item(items, L"MenuItem_EnableAll", L"Enable &All", [&f](TObject* s) { f.MenuItem_EnableAllClick(s); });
  f.MenuItem_DisableAll = item(items, L"MenuItem_DisableAll", L"Disa&ble All",
                               [&f](TObject* s) { f.MenuItem_DisableAllClick(s); });
  item(items, L"", L"-", {});
  f.MenuItem_ClearSelections = item(items, L"MenuItem_ClearSelections", L"Clear Selections",
                                    [&f](TObject* s) { f.MenuItem_ClearSelectionsClick(s); });

  // The details, shown only as the split button's pop-up.
  f.Panel_Details = PlaceControl<TXPExtPanel>(f, &f, L"Panel_Details", 0, 0, 506, 297);
  f.Panel_Details->SetBorderWidth(10);
  f.Panel_Details->SetColor(TColor(0xDEEDDC));
  f.Panel_Details->SetVisible(false);
  f.Group_Others = PlaceControl<TXPGroupBox>(f, f.Panel_Details, L"Group_Others", 10, 10, 250, 277);
  f.Group_Others->SetCaption(L"General");
  struct TDetailRow {
    TXPEdit* THardDevicePinsPanel::*Edit;
    const wchar_t* Name;
    const wchar_t* Label;
  };
  const TDetailRow general[] = {
      {&THardDevicePinsPanel::Edit_EntityName, L"Edit_EntityName", L"Entity Name"},
      {&THardDevicePinsPanel::Edit_ScanClockHaltMode, L"Edit_ScanClockHaltMode", L"Clock Halt Mode"},
      {&THardDevicePinsPanel::Edit_ConformanceStatement, L"Edit_ConformanceStatement", L"Conformance"},
      {&THardDevicePinsPanel::Edit_ScanClockMaxSpeed, L"Edit_ScanClockMaxSpeed", L"Max Clock Speed"},
      {&THardDevicePinsPanel::Edit_CompliancePattern, L"Edit_CompliancePattern", L"Compliance"},
      {&THardDevicePinsPanel::Edit_InstructionLength, L"Edit_InstructionLength", L"Instruction Length"},
      {&THardDevicePinsPanel::Edit_BoundaryLength, L"Edit_BoundaryLength", L"Boundary Length"},
      {&THardDevicePinsPanel::Edit_BSDLFilename, L"Edit_BSDLFilename", L"BSDL Filename"},
      {&THardDevicePinsPanel::Edit_PinCount, L"Edit_PinCount", L"Pin Count"},
      {&THardDevicePinsPanel::Edit_IdCode, L"Edit_IdCode", L"ID-Code"},
  };
  for (std::size_t i = 0; i < std::size(general); ++i)
    f.*general[i].Edit = DetailEdit(f, f.Group_Others, general[i].Name, general[i].Label, int(i), 100, 130);
  f.Group_Instructions = PlaceControl<TXPGroupBox>(f, f.Panel_Details, L"Group_Instructions", 266, 10, 230, 155);
  f.Group_Instructions->SetCaption(L"Instructions");
  const TDetailRow instructions[] = {
      {&THardDevicePinsPanel::Edit_Instruction_SAMPLE, L"Edit_Instruction_SAMPLE", L"SAMPLE"},
      {&THardDevicePinsPanel::Edit_Instruction_EXTEST, L"Edit_Instruction_EXTEST", L"EXTEST"},
      {&THardDevicePinsPanel::Edit_Instruction_IDCODE, L"Edit_Instruction_IDCODE", L"IDCODE"},
      {&THardDevicePinsPanel::Edit_Instruction_USERCODE, L"Edit_Instruction_USERCODE", L"USERCODE"},
      {&THardDevicePinsPanel::Edit_Instruction_CLAMP, L"Edit_Instruction_CLAMP", L"CLAMP"},
      {&THardDevicePinsPanel::Edit_Instruction_HIGHZ, L"Edit_Instruction_HIGHZ", L"HIGHZ"},
  };
  for (std::size_t i = 0; i < std::size(instructions); ++i) {
    TXPEdit* edit = f.*instructions[i].Edit =
        DetailEdit(f, f.Group_Instructions, instructions[i].Name, instructions[i].Label, int(i), 60, 150);
    edit->Font().SetName(L"Courier New");
    ShowText(*edit, kInstructionNotDefined);
  }
  f.Group_TAP = PlaceControl<TXPGroupBox>(f, f.Panel_Details, L"Group_TAP", 266, 170, 230, 117);
  f.Group_TAP->SetCaption(L"TAP Controller Pins");
  const TDetailRow tap[] = {
      {&THardDevicePinsPanel::Edit_Pin_TDI, L"Edit_Pin_TDI", L"TDI"},
      {&THardDevicePinsPanel::Edit_Pin_TDO, L"Edit_Pin_TDO", L"TDO"},
      {&THardDevicePinsPanel::Edit_Pin_TMS, L"Edit_Pin_TMS", L"TMS"},
      {&THardDevicePinsPanel::Edit_Pin_TCK, L"Edit_Pin_TCK", L"TCK"},
      {&THardDevicePinsPanel::Edit_Pin_TRST, L"Edit_Pin_TRST", L"TRST"},
  };
  for (std::size_t i = 0; i < std::size(tap); ++i)
    // Two columns of three rows: TDI, TDO, TMS, then TCK and TRST.
    f.*tap[i].Edit = DetailEdit(f, f.Group_TAP, tap[i].Name, tap[i].Label, int(i) % 3, 40, 60, int(i) / 3 * 110);
  f.Button_BSDL->SetPopupControl(f.Panel_Details);
  f.OnShow = [&f](TObject* s) { f.FormShow(s); };
}

}  // namespace

TVK_DESIGN(THardDevicePinsPanel, BuildPinsPanel);

// ---- Pin links

WideString NumericPinNumber(const WideString& Number) {
  if (Number.empty() || Number[0] != L'P') return Number;
  const WideString rest = Number.substr(1);
  int32_t value = 0;
  return rest.empty() || TryParseInt(rest, value) ? rest : Number;
}

TScanPinLink::TScanPinLink(const IScanPin& AScanPin, bool AUseFullPinNumberOnly, const IDevicePin& ADevicePin)
    : FScanPin(AScanPin), FDevicePin(ADevicePin), FUseFullPinNumberOnly(AUseFullPinNumberOnly) {}

WideString TScanPinLink::PinNumber_Numeric() const {
  return FUseFullPinNumberOnly ? PinNumber_Full() : NumericPinNumber(PinNumber_Full());
}

TNetLink* TScanPinLink::AddNetLink(const INet& Net, int32_t BitIndex, TNetLinkKind NetLinkKind) {
  // The host is asked first: it may let the panel go, this link with it.
  INet bus;
  int32_t bit = -1;
  if (NetLinkKind == eNetLink_Wire) {
    std::optional<TControlFreeWatch> alive;
    if (Panel) alive.emplace(*Panel);
    bus = Net.GetBusNet();
    if (alive && alive->Freed()) return nullptr;
    bit = bus ? Net.GetBusIndex() : -1;
    if (alive && alive->Freed()) return nullptr;
  }
  TNetLink* first = NetLinks.emplace_back(std::make_unique<TNetLink>(this, NetLinkKind, BitIndex, Net)).get();
  if (bus && bit >= 0) NetLinks.push_back(std::make_unique<TNetLink>(this, eNetLink_Bus, bit, bus));
  return first;
}

bool IsSupplyPin(const IScanPin& Pin) {
  const int32_t kind = Pin.GetKind();
  return kind == eScanPinKind_Power || kind == eScanPinKind_Ground;
}

bool TScanPinLink::ValidToLinkToNet(const INet& Net) const {
  if (IsSupplyPin(FScanPin)) return false;
  if (IsPCBDocument(Net.GetDocument())) return Net.GetPCBPinCount() > 1;
  for (int32_t i = 0, n = Net.GetPinCount(); i < n; ++i) {
    const INetItem pin = Net.GetPin(i);
    if (!pin) continue;
    const WideString name = pin.GetPinName();
    if (!SameTextIgnoringCase(name, L"GND") && !SameTextIgnoringCase(name, L"VCC") && !pin.GetIsPowerPin())
      return true;
  }
  return false;
}

namespace {

// Starts of live update, by any panel. A stop the host refused is owed, and
// made later only if nothing started live update since: a start since owns
// the live mode, and its own end stops it.
uint64_t gLiveStarts = 0;

// Makes Stop; one the host refuses is owed, and its error raised.
void StopOrOwe(std::function<void()> Stop) {
  CloseOrOweAndRaise([Stop = std::move(Stop), starts = gLiveStarts] {
    if (starts == gLiveStarts) Stop();
  });
}

// The schematic server's live update ends; asked again later when refused.
void StopSchematicLiveUpdate() {
  StopOrOwe([] {
    if (const ISch_ServerInterface sch = GetSchematicServer()) sch.SetLiveUpdate(false);
  });
}

// The board's live highlighting ends, and the board is drawn again; asked
// again later when refused. Only the host's objects are asked: the panel may
// have gone meanwhile.
void StopBoardLiveHighlight(const IDocument& Board) {
  StopOrOwe([Board] {
    const WideString board = Board.GetFullPath();
    if (board.empty()) return;
    if (const IPCB_ServerInterface pcb = GetPCBServer()) {
      pcb.StopLiveHighlight(board);
      pcb.RefreshDocument(board);
    }
  });
}

WideString KindOfPath(const WideString& Path) {
  const IClient client = GetHostClient();
  return client ? client.GetDocumentKind(Path) : WideString();
}

}  // namespace

bool IsPCBDocument(const IDocument& Document) {
  return Document && SameTextIgnoringCase(KindOfPath(Document.GetFullPath()), WideString(host::kDocumentKindPCB));
}

bool IsPCBProject(const IProject& Project) {
  return Project && SameTextIgnoringCase(KindOfPath(Project.GetFullPath()), WideString(host::kDocumentKindPCBProject));
}

IHighlightedDocument TDocumentLink::GetHighlightedDocument() const {
  const IClient client = GetHostClient();
  return client && Document ? RecordAs<IHighlightedDocument>(client.GetDocumentByPath(Document.GetFullPath()))
                            : IHighlightedDocument();
}

WideString TPCBComponentInfo::GetDescription() const {
  return ExtractFileName(FProjectPath) + L" / " + FComponentDesignator;
}

namespace {

std::unique_ptr<TStringList> NewComponentInfos() {
  auto infos = std::make_unique<TStringList>();
  infos->SetOwnsObjects(true);
  infos->SetCaseSensitive(false);
  return infos;
}

}  // namespace

TPCBComponentInfoManager::TPCBComponentInfoManager() : FComponentInfos(NewComponentInfos()) {}

std::unique_ptr<TPCBComponentInfoManager> TPCBComponentInfoManager::Copy() const {
  auto copy = std::make_unique<TPCBComponentInfoManager>();
  for (int i = 0; i < FComponentInfos->Count(); ++i) {
    const auto* info = static_cast<const TPCBComponentInfo*>(FComponentInfos->Objects(i));
    auto kept = std::make_unique<TPCBComponentInfo>(info->FProjectPath, info->FComponentDesignator);
    copy->FComponentInfos->AddObject(FComponentInfos->Get(i), kept.get());
    kept.release();  // the list owns it now
  }
  copy->FLibraryReference = FLibraryReference;
  copy->FTargetProjectPath = FTargetProjectPath;
  return copy;
}

void TPCBComponentInfoManager::UpdateComponentsList(const TControlFreeWatch& Owner) {
  std::unique_ptr<TStringList> infos = NewComponentInfos();
  FillComponentsList(*infos, Owner);
  // Owner gone, this list went with it.
  if (!Owner.Freed()) FComponentInfos = std::move(infos);
}

void TPCBComponentInfoManager::FillComponentsList(TStringList& infos, const TControlFreeWatch& Owner) const {
  if (FLibraryReference.empty()) return;
  const WideString libraryReference = FLibraryReference;
  const IWorkspace workspace = GetHostWorkspace();
  if (!workspace || Owner.Freed()) return;
  const IDeviceManager devices = GetHostDeviceManager();
  // The descriptions of the FPGA project's own boards listed so far.
  std::vector<WideString> targets;
  for (int32_t p = 0, projects = Owner.Freed() ? 0 : workspace.GetProjectCount(); p < projects && !Owner.Freed(); ++p) {
    const IProject project = workspace.GetProject(p);
    if (Owner.Freed()) return;
    const bool board = IsPCBProject(project);
    if (!board || Owner.Freed()) continue;
    if (!project.GetTopLevelDocument() && !Owner.Freed()) project.Compile();
    const IDocument top = Owner.Freed() ? IDocument() : project.GetTopLevelDocument();
    if (!top || Owner.Freed()) continue;
    const WideString projectPath = project.GetFullPath();
    for (int32_t c = 0, components = Owner.Freed() ? 0 : top.GetComponentCount(); c < components && !Owner.Freed(); ++c) {
      const IComponent component = top.GetComponent(c);
      if (!component || Owner.Freed()) continue;
      const WideString reference = component.GetLibraryReference();
      if (Owner.Freed()) return;
      const bool matches = (devices && devices.IsEquivalentDevice(reference, libraryReference)) ||
                           SameTextIgnoringCase(reference, libraryReference);
      if (!matches || Owner.Freed()) continue;
      WideString subProject = component.GetSubProjectPath();
      if (Owner.Freed()) return;
      if (!subProject.empty() && IsRelativePath(subProject)) {
        WideString full;
        ExpandRelativePath(projectPath, subProject, full);
        subProject = full;
      }
      const WideString designator = component.GetDesignator();
      if (Owner.Freed()) return;
      auto info = std::make_unique<TPCBComponentInfo>(projectPath, designator);
      const WideString description = info->GetDescription();
      const bool target = !FTargetProjectPath.empty() && SameTextIgnoringCase(subProject, FTargetProjectPath);
      const auto isListedTarget = [&] {
        return std::any_of(targets.begin(), targets.end(),
                           [&](const WideString& listed) { return SameTextIgnoringCase(listed, description); });
      };
      if (const int listed = infos.IndexOf(description); listed >= 0) {
        // Boards of projects of one file name read alike: of those, the FPGA
        // project's own board is the one listed, whichever came first.
        if (!target || isListedTarget()) continue;
        infos.Delete(listed);
      }
      if (target) {
        targets.push_back(description);
        infos.Insert(0, description);
        infos.PutObject(0, info.release());
      } else {
        infos.AddObject(description, info.release());
      }
    }
  }
}

TPCBComponentInfo* TPCBComponentInfoManager::GetPCBComponentInfoFromDescription(const WideString& ADescription) const {
  const int i = FComponentInfos->IndexOf(ADescription);
  return i >= 0 ? static_cast<TPCBComponentInfo*>(FComponentInfos->Objects(i)) : nullptr;
}

void TPCBComponentInfoManager::FillComponentDescriptions(TStrings* AStringList) const {
  if (!AStringList) return;
  for (int i = 0; i < FComponentInfos->Count(); ++i) AStringList->Add(FComponentInfos->Get(i));
}

// ---- The host's callbacks

HRESULT TMyTimerHandler::HandleTimer(uint32_t id) {
  return Guard([&] { F->HandleTimerEvent(id); });
}

HRESULT TMyComponentPinSelectionListener::SelectionChanged(const WideString& pins) {
  return Guard([&] { F->SelectPins(true, pins); });
}

HRESULT TMyModelEditorSelectionListener::SelectionChanged(const WideString& pins) {
  return Guard([&] { F->SelectPins(false, pins); });
}

HRESULT TPinsPanelDispatch::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch)) {
    *out = static_cast<IDispatch*>(this);
  } else if (IsEqualIID(iid, IID_ISupportService)) {
    *out = static_cast<ISupportService*>(this);
  } else {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG TPinsPanelDispatch::Release() {
  const LONG count = InterlockedDecrement(&FRefCount);
  if (count == 0) delete this;
  return ULONG(count);
}

HRESULT TPinsPanelDispatch::Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO* excep, UINT* argErr) {
  if (!FPanel) return kE_UNEXPECTED;
  try {
    return FPanel->Invoke(id, iid, lcid, flags, params, result, excep, argErr);
  } catch (...) {
    return kE_UNEXPECTED;
  }
}

HRESULT TPinsPanelDispatch::SupportsService(BSTR ServiceName, ByteBool* Supported) {
  if (!FPanel) return kE_UNEXPECTED;
  try {
    return FPanel->SupportsService(ServiceName, Supported);
  } catch (...) {
    return kE_UNEXPECTED;
  }
}

// ---- The panel

THardDevicePinsPanel::THardDevicePinsPanel(const ITovikDevice& ATovikDevice, const IJTagDevice& AJTagDevice)
    : TServerPanelForm(nullptr), JTagDevice(AJTagDevice), FTovikDevice(ATovikDevice) {}

void THardDevicePinsPanel::AfterDesign() {
  TServerPanelForm::AfterDesign();
  Impl_TimerHandler = ComRef<TMyTimerHandler>(New<TMyTimerHandler>(this));
  Impl_ComponentPinSelectionListener =
      ComRef<TMyComponentPinSelectionListener>(New<TMyComponentPinSelectionListener>(this));
  Impl_ModelEditorSelectionListener =
      ComRef<TMyModelEditorSelectionListener>(New<TMyModelEditorSelectionListener>(this));
  FHostDispatch = ComRef<TPinsPanelDispatch>(new TPinsPanelDispatch(this));
  FHostDispatch->Release();  // the record above holds the one reference

  Splitter_Vertical->SetTransparent(true);
  Splitter_Horizontal->SetTransparent(true);
  for (TPanel* panel : {Panel_SchematicSymbolNotFound, Panel_PCBFootprintNotFound}) {
    panel->SetColor(clWindow);
    panel->SetAlign(TAlign::alClient);
  }
  ReadOptions();
  ApplyColumnVisibility();
  FHasSelectionChangesToHandle = false;
  FPanelName = L"HardDeviceViewer_PinPanels_" + IntToStr(int64_t(reinterpret_cast<intptr_t>(Handle())));
  // Attached only now: reading the option must not install anything.
  CheckBox_InstallLibrary->OnClick = [this](TObject* s) { CheckBox_InstallLibraryClick(s); };
  CreateViews();
  RebuildRequired = false;
  IgnoreNotifications = false;
  for (TXPExtPanel* panel : {Panel_Bottom, Panel_Pins, Panel_Symbols}) panel->SetDoubleBuffered(true);
  SetName(L"TJTagDeviceFrame" + IntToStr(++gPanelCounter));
  BSDLEntity = JTagDevice ? JTagDevice.GetBSDLEntity() : IBSDLEntity();
  if (GetMainImageList()) PinList->SetImages(GetMainImageList());
  FPGAProjectPath.clear();
  Target.clear();
  Band_Device->SetCaption(L"From JTAG Device: " + (JTagDevice ? JTagDevice.GetName() : WideString()));
  ScanPinLinks_ByDesignator_Full = std::make_unique<TSortedUniqueStringList>();
  ScanPinLinks_ByDesignator_Numeric = std::make_unique<TSortedUniqueStringList>();
  ScanPinLinks_ByFPGAPortName = std::make_unique<TSortedUniqueStringList>();
  DocumentLinks = std::make_unique<TSortedUniqueStringList>();
  DocumentLinks->SetOwnsObjects(true);
  FPCBComponentInfoManager = std::make_unique<TPCBComponentInfoManager>();
  SettleOwedHostCloses();
  if (const IClient client = GetHostClient()) {
    if (const ITimerManager timers = client.GetTimerManager())
      ScanPinTimerID = uint32_t(timers.CreateTimer(ITimerHandler(FHostDispatch.Get()), 100, false));
  }
  BuildScanPinLinks();
  FPrevNotification.Forget();
  SetWidth(1200);
  SetIOAttributeItemsVisible(false);
  FDevicePinDefaultIOStandard = L"LVTTL 3.3V";
  if (const IDeviceManager devices = GetHostDeviceManager()) {
    const IDeviceInformation information = JTagDevice ? JTagDevice.GetDeviceInformation() : IDeviceInformation();
    const IDeviceFamilyManager families = devices.GetDeviceFamilyManager();
    if (information && families) {
      const IDeviceFamily family = families.GetDeviceFamily(information.GetFamilyName());
      if (family && family.HasProperty(WideString(host::kDefaultIOStandardProperty)))
        FDevicePinDefaultIOStandard = family.GetPropertyValue(WideString(host::kDefaultIOStandardProperty));
    }
  }
  RebuildPCBComponentLinksRequired = true;
}

THardDevicePinsPanel::~THardDevicePinsPanel() {
  // The list outlives the panel's fields: its messages no longer come here.
  if (PinList && FPinListWindowProc) PinList->SetWindowProc(FPinListWindowProc);
  // What the host asks of a panel that goes (a notification, a rebuild) waits
  // as inside a write, and is dropped.
  FWriting = true;
  // Nothing leaves a destructor: a host that fails here goes to the
  // application's handler, and the rest still runs.
  CallGuarded(this, [&] { WriteOptions(); });
  KillHostTimer(std::exchange(ScanPinTimerID, 0u));  // owed when the host refuses it
  if (FHostDispatch) FHostDispatch->Detach();
  EndLiveUpdate();
  FDeferred.clear();
  // The pictures hold host forms in the panel's sections: they go while the sections stand.
  Guard([&] {
    FSchSymbol.reset();
    FPCBFootprint.reset();
  });
  // Rows point at the links: they go first.
  if (PinList) Guard([&] { PinList->ClearNodes(); });
  ClearScanPinLinks();
  ClearDocumentLinks();
  CellWrappers.clear();
}

std::vector<std::pair<TMenuItem*, TdxTreeListColumn*>> THardDevicePinsPanel::ColumnItems() const {
  std::vector<std::pair<TMenuItem*, TdxTreeListColumn*>> items;
  for (const TColumnRow& row : kTextColumns) items.emplace_back(this->*row.Item, this->*row.Column);
  items.emplace_back(MenuItem_LiveUpdate, PinColumn_LiveUpdate);
  return items;
}

void THardDevicePinsPanel::ReadOptions() {
  const IClient client = GetHostClient();
  const IOptionsManager options = client ? client.GetOptionsManager() : IOptionsManager();
  const IOptionsReader reader = options ? options.GetOptionsReader(WideString(host::kOptionsServer), L"") : IOptionsReader();
  if (!reader) {
    CheckBox_InstallLibrary->SetChecked(true);
    FOptionsRead = true;
    return;
  }
  const WideString section(host::kPinStatesSection);
  CheckBox_InstallLibrary->SetChecked(reader.ReadBoolean(section, L"Auto Install Library", true));
  for (int i = 0; i < SubMenuItem_ShowHideColumn->Count(); ++i) {
    TMenuItem* item = SubMenuItem_ShowHideColumn->Items(i);
    item->SetChecked(reader.ReadBoolean(section, WithoutAccelerators(item->Caption()), item->Checked()));
  }
  FOptionsRead = true;
}

void THardDevicePinsPanel::WriteOptions() {
  if (!SubMenuItem_ShowHideColumn || !CheckBox_InstallLibrary) return;  // the design never finished
  // Half read, the marks are partly the design's: written, they would replace the user's.
  if (!FOptionsRead) return;
  const IClient client = GetHostClient();
  const IOptionsManager options = client ? client.GetOptionsManager() : IOptionsManager();
  const IOptionsWriter writer = options ? options.GetOptionsWriter(WideString(host::kOptionsServer)) : IOptionsWriter();
  if (!writer) return;
  const WideString section(host::kPinStatesSection);
  writer.WriteBoolean(section, L"Auto Install Library", CheckBox_InstallLibrary->Checked());
  for (int i = 0; i < SubMenuItem_ShowHideColumn->Count(); ++i) {
    TMenuItem* item = SubMenuItem_ShowHideColumn->Items(i);
    writer.WriteBoolean(section, WithoutAccelerators(item->Caption()), item->Checked());
  }
}

void THardDevicePinsPanel::SetIOAttributeItemsVisible(bool Visible) {
  for (TMenuItem* item : {MenuItem_IOStandard, MenuItem_SlewRate, MenuItem_DriveStrength}) item->SetVisible(Visible);
  // Their columns follow at once, not only at the next rebuild.
  ApplyColumnVisibility();
}

void THardDevicePinsPanel::ApplyColumnVisibility() {
  for (auto [item, column] : ColumnItems()) column->SetVisible(item->Checked() && item->Visible());
  PinColumn_Value->SetVisible(true);
}

void THardDevicePinsPanel::MenuItem_ShowHideColumnsClick(TObject*) { ApplyColumnVisibility(); }

WideString THardDevicePinsPanel::FormatOpcode(int64_t Opcode, int32_t Bits) {
  if (Opcode == -1 || Opcode == 0xFFFFFFFF) return L"Undefined";
  const uint32_t value = uint32_t(Opcode);
  WideString hex;
  IntToHexMinDigits(value, Bits, hex);
  WideString binary;
  FormatBinaryGrouped(value, Bits, binary);
  return hex + L"H  " + binary;
}

void THardDevicePinsPanel::SetStateOfDetails() {
  // Every detail is asked of the description before one is shown: a call
  // that fails on the way leaves the details as they were, none of them new.
  const IBSDLEntity& e = BSDLEntity;
  std::vector<std::pair<TXPEdit*, WideString>> details;
  const int32_t bits = e.GetInstructionLength();
  details.emplace_back(Edit_InstructionLength, IntToStr(bits));
  WideString idCode;
  IntToHexMinDigits(e.GetIdCode(), 32, idCode);
  details.emplace_back(Edit_IdCode, idCode);
  details.emplace_back(Edit_BoundaryLength, IntToStr(e.GetBoundaryLength()));
  details.emplace_back(Edit_PinCount, IntToStr(e.GetPinCount()));
  const std::pair<TXPEdit*, IScanPin> tapPins[] = {{Edit_Pin_TDI, e.GetPin_TDI()},
                                                   {Edit_Pin_TDO, e.GetPin_TDO()},
                                                   {Edit_Pin_TMS, e.GetPin_TMS()},
                                                   {Edit_Pin_TCK, e.GetPin_TCK()},
                                                   {Edit_Pin_TRST, e.GetPin_TRST()}};
  // A pin the description does not name shows nothing: an earlier
  // description's pin is no pin of this one.
  for (const auto& [edit, pin] : tapPins) details.emplace_back(edit, pin ? pin.GetPinNumber() : WideString());
  const std::pair<TXPEdit*, uint32_t> opcodes[] = {{Edit_Instruction_SAMPLE, e.GetInstruction_SAMPLE()},
                                                   {Edit_Instruction_EXTEST, e.GetInstruction_EXTEST()},
                                                   {Edit_Instruction_IDCODE, e.GetInstruction_IDCODE()},
                                                   {Edit_Instruction_USERCODE, e.GetInstruction_USERCODE()},
                                                   {Edit_Instruction_CLAMP, e.GetInstruction_CLAMP()},
                                                   {Edit_Instruction_HIGHZ, e.GetInstruction_HIGHZ()}};
  for (const auto& [edit, opcode] : opcodes)
    details.emplace_back(edit, FormatOpcode(opcode == 0xFFFFFFFF ? -1 : opcode, bits));
  WideString speed;
  FloatToFixed2(e.GetScanClockMaxSpeed() / 1000000.0, speed);
  details.emplace_back(Edit_ScanClockMaxSpeed, speed + L" MHz");
  details.emplace_back(Edit_ScanClockHaltMode, NameOf(kHaltModeNames, e.GetScanClockHaltMode()));
  details.emplace_back(Edit_ConformanceStatement, e.GetConformanceStatement());
  details.emplace_back(Edit_CompliancePattern, e.GetCompliancePattern());
  details.emplace_back(Edit_BSDLFilename, ExtractFileName(e.GetFilename()));
  details.emplace_back(Edit_EntityName, e.GetName());
  for (const auto& [edit, text] : details) ShowText(*edit, text);
}

void THardDevicePinsPanel::ShowDetailsOfNoDescription() {
  for (TXPEdit* edit : {Edit_EntityName, Edit_ScanClockHaltMode, Edit_ConformanceStatement, Edit_ScanClockMaxSpeed,
                        Edit_CompliancePattern, Edit_InstructionLength, Edit_BoundaryLength, Edit_BSDLFilename,
                        Edit_PinCount, Edit_IdCode, Edit_Pin_TDI, Edit_Pin_TDO, Edit_Pin_TMS, Edit_Pin_TCK,
                        Edit_Pin_TRST})
    ShowText(*edit, WideString());
  for (TXPEdit* edit : {Edit_Instruction_SAMPLE, Edit_Instruction_EXTEST, Edit_Instruction_IDCODE,
                        Edit_Instruction_USERCODE, Edit_Instruction_CLAMP, Edit_Instruction_HIGHZ})
    ShowText(*edit, kInstructionNotDefined);
}

void THardDevicePinsPanel::SetState_Controls() {
  // A description reloaded to none leaves nothing of the old one in the details.
  if (!BSDLEntity) {
    ShowDetailsOfNoDescription();
    return;
  }
  // It remakes the rows a write may be working through: it waits for its end.
  if (PutOffWhileWriting([this] { SetState_Controls(); })) return;
  WhileWriting([&] { SetState_ControlsNow(); });
}

void THardDevicePinsPanel::SetState_ControlsNow() {
  // A host call may let the panel go (a link's clearing, a device pin, the
  // pictures, the caption): nothing of it is touched after.
  TControlFreeWatch alive(*this);
  SetStateOfDetails();
  const bool hideUnassigned = CheckBox_HideUnassignedPins->Checked();
  const auto shown = [hideUnassigned](const TScanPinLink& link) {
    return !hideUnassigned || !link.NetName_FPGA.empty();
  };
  // The host's device pins are asked, and the pins switched as their rows
  // will show them, before any row changes: a host call that fails on the way
  // leaves the rows and the switches as they were.
  std::vector<TDevicePinFacts> devices;
  devices.reserve(ScanPinLinks_UnSorted.size());
  for (const auto& link : ScanPinLinks_UnSorted) {
    devices.push_back(shown(*link) ? AskDevicePin(*link) : TDevicePinFacts{});
    if (alive.Freed()) return;
  }
  // So are the scan pins and their cells, whose rows are made afresh below.
  std::vector<TPinRowFacts> pinRows;
  pinRows.reserve(ScanPinLinks_UnSorted.size());
  for (const auto& link : ScanPinLinks_UnSorted) {
    pinRows.push_back(shown(*link) ? AskPinRow(*link, alive) : TPinRowFacts{});
    if (alive.Freed()) return;
  }
  std::vector<std::pair<TScanPinLink*, bool>> switched;  // each pin switched, and how it was
  try {
    for (const auto& link : ScanPinLinks_UnSorted) {
      const bool was = link->UpdateEnabled();
      link->SetUpdateEnabled(shown(*link));
      if (alive.Freed()) return;
      switched.emplace_back(link.get(), was);
    }
  } catch (...) {
    if (!alive.Freed())
      for (const auto& [link, was] : switched) link->PutBackUpdateEnabled(was);
    throw;
  }
  PinList->BeginUpdate();
  try {
    PinList->ClearNodes();
    // None keeps a freed row when a row below fails to be made.
    for (const auto& link : ScanPinLinks_UnSorted) link->TreeNode = nullptr;
    ApplyColumnVisibility();
    CellWrappers.clear();
    for (std::size_t i = 0; i < ScanPinLinks_UnSorted.size(); ++i) {
      TScanPinLink& link = *ScanPinLinks_UnSorted[i];
      link.AskRewrite();
      if (shown(link)) AddPinNode(link, devices[i], pinRows[i]);
      if (alive.Freed()) return;
    }
    // The rows come in the description's order: the column the user sorted by orders them again.
    PinList->RefreshSorting();
  } catch (...) {
    if (!alive.Freed()) PinList->EndUpdate();
    throw;
  }
  PinList->EndUpdate();
  FSchLibraryPath.clear();
  RefreshViews();
  if (alive.Freed()) return;
  // The rows are new and none is selected: neither is a pin in the pictures.
  if (FPicturesShowSelection) ShowSelectionInViews(true, true);
  if (!alive.Freed()) UpdateCaption();
}

THardDevicePinsPanel::TDevicePinFacts THardDevicePinsPanel::AskDevicePin(const TScanPinLink& Link) {
  TDevicePinFacts facts;
  // Its own reference: a host call may let the panel go, and the link with it.
  const IDevicePin device = Link.DevicePin();
  if (!device) return facts;
  facts.Bank = device.GetIOBank();
  facts.Flags = {device.GetIsIOPin(), device.GetIsVREFPin(), device.GetIsCLKPin(), device.GetIsSpecialPin()};
  facts.Known = true;
  return facts;
}

TdxTreeListNode* THardDevicePinsPanel::AddNode(TdxTreeListNode* Parent, TObject* Data, int Image,
                                               const WideString& Name) {
  TdxTreeListNode* node = Parent ? Parent->AddChild() : PinList->Add();
  SetCellText(node, PinColumn_PinName, Name);
  SetCellText(node, PinColumn_LiveUpdate, kLiveUpdateNone);
  node->SetData(Data);
  node->SetImageIndex(Image);
  node->SetSelectedIndex(Image);
  return node;
}

THardDevicePinsPanel::TPinRowFacts THardDevicePinsPanel::AskPinRow(const TScanPinLink& Link,
                                                                  const TControlFreeWatch& Alive) {
  TPinRowFacts row;
  // Its own reference: a host call may let the panel go, and the link with it.
  const IScanPin pin = Link.ScanPin();
  row.Name = pin.GetPinName();
  row.Direction = NameOf(kDirectionNames, pin.GetDirection());
  row.Kind = NameOf(kKindNames, pin.GetKind());
  row.Number = pin.GetPinNumber();
  const int32_t cells = pin.GetBoundaryCellCount();
  for (int32_t i = 0; i < cells && !Alive.Freed(); ++i) {
    TCellFacts& facts = row.Cells.emplace_back();
    facts.Cell = pin.GetBoundaryCell(i);
    facts.Number = facts.Cell.GetCellNumber();
    facts.PortId = facts.Cell.GetPortId();
    facts.Kind = CellKindName(facts.Cell.GetCellKind());
    const std::pair<IBoundaryCell, const wchar_t*> related[] = {{facts.Cell.GetControlCell(), L"Control Cell "},
                                                                {facts.Cell.GetTargetCell(), L"Target Cell "}};
    for (const auto& [other, caption] : related)
      if (other) facts.Related.emplace_back(other, caption + IntToStr(other.GetCellNumber()));
  }
  return row;
}

void THardDevicePinsPanel::AddPinNode(TScanPinLink& Link, const TDevicePinFacts& Device, const TPinRowFacts& Facts) {
  TdxTreeListNode* row = AddNode(nullptr, &Link, kPinImage, Facts.Name);
  Link.TreeNode = row;
  SetCellText(row, PinColumn_IO, Facts.Direction);
  SetCellText(row, PinColumn_Kind, Facts.Kind);
  SetCellText(row, PinColumn_LiveUpdate, kLiveUpdateOn);
  SetCellText(row, PinColumn_Number, Facts.Number);
  SetCellText(row, PinColumn_PortName, Link.NetName_FPGA);
  SetCellText(row, PinColumn_PortDirection, Link.PortDirection);
  if (Device.Known) {
    SetCellText(row, PinColumn_BankNumber, Device.Bank);
    const TdxTreeListColumn* const columns[] = {PinColumn_IOPin, PinColumn_VREFPin, PinColumn_CLKPin,
                                               PinColumn_ConfigPin};
    for (std::size_t i = 0; i < std::size(columns); ++i) SetCellText(row, columns[i], BoolText(Device.Flags[i]));
  }
  SetCellText(row, PinColumn_IOStandard, Link.IOStandard);
  SetCellText(row, PinColumn_SlewRate, Link.SlewRate);
  SetCellText(row, PinColumn_DriveStrength, Link.DriveStrength);
  for (const TCellFacts& cell : Facts.Cells) {
    AddCellNode(row, cell);
    if (CellText(row, PinColumn_PinName).empty() && !cell.PortId.empty()) SetCellText(row, PinColumn_PinName, cell.PortId);
  }
}

void THardDevicePinsPanel::AddCellNode(TdxTreeListNode* PinRow, const TCellFacts& Cell) {
  TCellWrapper* wrapper = CellWrappers.emplace_back(std::make_unique<TCellWrapper>(Cell.Cell)).get();
  TdxTreeListNode* row = AddNode(PinRow, wrapper, kCellImage, L"Cell " + IntToStr(Cell.Number));
  SetCellText(row, PinColumn_IO, Cell.PortId);
  SetCellText(row, PinColumn_Kind, Cell.Kind);
  for (const auto& [other, name] : Cell.Related) {
    TCellWrapper* otherWrapper = CellWrappers.emplace_back(std::make_unique<TCellWrapper>(other)).get();
    AddNode(row, otherWrapper, kCellImage, name);
  }
}

bool THardDevicePinsPanel::IsGenericDevice() {
  return FTovikDevice && SameTextIgnoringCase(FTovikDevice.GetFamilyName(), WideString(host::kGenericDeviceFamily));
}

WideString THardDevicePinsPanel::LibraryReference() {
  // Its own records: a host call may let the panel go, and the host is then
  // asked nothing more.
  TControlFreeWatch alive(*this);
  const ITovikDevice device = FTovikDevice;
  const IJTagDevice jtag = JTagDevice;
  WideString reference = device ? device.GetDeviceName() : WideString();
  if (!device || alive.Freed()) return reference;
  const bool generic = SameTextIgnoringCase(device.GetFamilyName(), WideString(host::kGenericDeviceFamily));
  if (!generic || !jtag || alive.Freed()) return reference;
  const IDeviceManager devices = GetHostDeviceManager();
  const IGenericDeviceManager manager = devices && !alive.Freed() ? devices.GetGenericDeviceManager() : IGenericDeviceManager();
  if (!manager || alive.Freed()) return reference;
  const auto idCode = jtag.GetIdCode();
  if (alive.Freed()) return reference;
  const auto secondary = jtag.GetSecondaryId();
  if (alive.Freed()) return reference;
  const WideString found = manager.GetLibraryReference(idCode, secondary);
  if (!found.empty()) reference = found;
  return reference;
}

void THardDevicePinsPanel::UpdateCaption() {
  TControlFreeWatch alive(*this);  // the host's answers may come after the panel went
  const WideString reference = LibraryReference();
  if (alive.Freed()) return;
  const int32_t index = FTovikDevice ? FTovikDevice.GetJTagIndex() : 0;
  if (!alive.Freed()) SetCaption(reference + L" Pin States on JTAG " + IntToStr(index));
}

void THardDevicePinsPanel::FormShow(TObject*) {
  const IDeviceInformation information = JTagDevice ? JTagDevice.GetDeviceInformation() : IDeviceInformation();
  if (!information) return;
  WideString path;
  if (IsGenericDevice()) {
    if (const IDeviceManager devices = GetHostDeviceManager())
      if (const IGenericDeviceManager generic = devices.GetGenericDeviceManager())
        path = generic.GetBSDLFileName(JTagDevice.GetIdCode(), JTagDevice.GetSecondaryId());
  } else {
    const WideString expected = TBSDLEntity::DetermineFullPath(
        information.GetBSDLFilename(), information.GetVendorName(), information.GetFamilyName(), GetLibraryFolder());
    // A zipped copy the host's zip library cannot unpack is no description:
    // the button stays off and the panel shows all the same.
    try {
      path = TBSDLEntity::FindFullBSDLPath(expected);
    } catch (const EZipLibraryError&) {
      path.clear();
    }
  }
  Button_BSDL->SetEnabled(!path.empty() && FileExists(path));
}

// ---- Switches and the menu

void THardDevicePinsPanel::SwitchLink(TScanPinLink& Link, bool On) {
  if (On) {
    Link.SetUpdateEnabled(true);
    return;
  }
  // What the clearing clears and pins still updated share (a net, a bus's
  // wires and shown value): those pins write it again at the next cycle, also
  // when the host cuts the clearing short. Any two bus bits count as sharing,
  // which costs at most a rewrite.
  const auto onBus = [](const TScanPinLink& pin) {
    return std::any_of(pin.NetLinks.begin(), pin.NetLinks.end(),
                       [](const auto& net) { return net->NetLinkKind == eNetLink_Bus; });
  };
  const bool clearedBus = onBus(Link);
  for (const auto& other : ScanPinLinks_UnSorted) {
    if (other.get() == &Link || !other->UpdateEnabled()) continue;
    const bool shares =
        (clearedBus && onBus(*other)) ||
        std::any_of(other->NetLinks.begin(), other->NetLinks.end(), [&](const auto& mine) {
          return std::any_of(Link.NetLinks.begin(), Link.NetLinks.end(),
                             [&](const auto& theirs) { return SameHostObject(mine->TargetNet, theirs->TargetNet); });
        });
    if (shares) other->AskRewrite();
  }
  Link.SetUpdateEnabled(false);
}

bool THardDevicePinsPanel::SwitchPinRows(const std::vector<TdxTreeListNode*>& Rows, bool On) {
  // A switch-off asks the host, which may let the panel go: the switches stop there.
  TControlFreeWatch alive(*this);
  std::vector<std::pair<TdxTreeListNode*, bool>> switched;  // each row switched, and how its pin was
  try {
    for (TdxTreeListNode* row : Rows) {
      auto* link = static_cast<TScanPinLink*>(row->Data());
      const bool was = link->UpdateEnabled();
      // Switched on, it is written again at the next cycle.
      if (On) link->AskRewrite();
      SwitchLink(*link, On);
      if (alive.Freed()) return false;
      // The cell follows the pin, once it is switched.
      SetCellText(row, PinColumn_LiveUpdate, On ? kLiveUpdateOn : kLiveUpdateOff);
      switched.emplace_back(row, was);
    }
  } catch (...) {
    if (alive.Freed()) throw;
    // A failed switch leaves the action's pins as they were: those it
    // switched off are back on and written again at the next cycle.
    for (const auto& [row, was] : switched) {
      static_cast<TScanPinLink*>(row->Data())->PutBackUpdateEnabled(was);
      SetCellText(row, PinColumn_LiveUpdate, was ? kLiveUpdateOn : kLiveUpdateOff);
    }
    PinList->Invalidate();
    throw;
  }
  return true;
}

void THardDevicePinsPanel::DropSwitchEdit(const std::vector<TdxTreeListNode*>& Rows) {
  if (PinList->State() != tsEditing ||
      PinList->FocusedColumn() != PinList->GetFocusedVisibleIndex(PinColumn_LiveUpdate->Index()))
    return;
  if (std::find(Rows.begin(), Rows.end(), PinList->FocusedNode()) != Rows.end()) PinList->CancelEditor();
}

void THardDevicePinsPanel::SwitchRows(bool SelectedOnly, bool On) {
  TControlFreeWatch alive(*this);
  WhileWriting([&] {
    std::vector<TdxTreeListNode*> rows;
    if (SelectedOnly) {
      TdxTreeListNodeList selected;
      PinList->GetSelectedNodes(selected);
      for (TdxTreeListNode* row : selected)
        if (row->Level() == 0) rows.push_back(row);
    } else {
      for (int i = 0; i < PinList->Count(); ++i) rows.push_back(PinList->GetItem(i));
    }
    DropSwitchEdit(rows);
    if (alive.Freed()) return;
    if (!SwitchPinRows(rows, On)) return;
    ShowLiveUpdatePinsOnly();
    if (!alive.Freed()) PinList->Invalidate();
  });
}

void THardDevicePinsPanel::PinListEditing(TObject*, TdxTreeListNode* Node, bool& Allow) {
  if (Node && Node->Level() > 0 &&
      PinList->FocusedColumn() == PinList->GetFocusedVisibleIndex(PinColumn_LiveUpdate->Index()))
    Allow = false;
}

void THardDevicePinsPanel::PinColumn_LiveUpdateToggleClick(TObject*, const WideString&, TdxCheckBoxState State) {
  WhileWriting([&] {
    TdxTreeListNode* row = PinList->FocusedNode();
    if (!row || row->Level() != 0) return;
    // Each step may ask the host, which may let the panel go meanwhile.
    TControlFreeWatch alive(*this);
    try {
      if (!SwitchPinRows({row}, State == cbsChecked)) return;
    } catch (...) {
      // The check the user clicked is not written back: the cell keeps the pin's switch.
      if (!alive.Freed() && PinList->State() == tsEditing) PinList->CancelEditor();
      throw;
    }
    ShowLiveUpdatePinsOnly();
    if (!alive.Freed()) PinList->Invalidate();
  });
}

void THardDevicePinsPanel::UpdateMenuItems() {
  TdxTreeListNodeList selected;
  PinList->GetSelectedNodes(selected);
  const bool anyPin = std::any_of(selected.begin(), selected.end(), [](TdxTreeListNode* n) { return n->Level() == 0; });
  MenuItem_EnableSelected->SetEnabled(anyPin);
  MenuItem_DisableSelected->SetEnabled(anyPin);
  MenuItem_ClearSelections->SetEnabled(!selected.empty());
}

void THardDevicePinsPanel::PinListMouseDown(TObject*, TMouseButton Button, TShiftState, int, int) {
  if (Button != TMouseButton::mbRight) return;
  UpdateMenuItems();
  POINT cursor{};
  GetCursorPos(&cursor);
  PopupMenu_PinList->SetPopupComponent(PinList);
  PopupMenu_PinList->Popup(cursor.x, cursor.y);
}


void THardDevicePinsPanel::PinListCustomDrawCell(TObject*, TCanvas&, RECT, TdxTreeListNode* ANode, TdxTreeListColumn*,
                                                 bool, bool, bool, WideString&, TColor&, TFont& AFont, TAlignment&,
                                                 bool&) {
  if (ANode && SameTextIgnoringCase(CellText(ANode, PinColumn_LiveUpdate), kLiveUpdateOff)) AFont.SetColor(kGreyText);
}

void THardDevicePinsPanel::CheckBox_HideUnassignedPinsClick(TObject*) {
  // As Live Update: a switch made from inside one of the rows' host calls
  // raises no click of its own, and the rows are made again for it.
  TControlFreeWatch alive(*this);
  for (;;) {
    const bool hide = CheckBox_HideUnassignedPins->Checked();
    SetState_Controls();
    if (alive.Freed() || CheckBox_HideUnassignedPins->Checked() == hide) return;
  }
}

// ---- Links

void THardDevicePinsPanel::ClearScanPinLinks() {
  for (auto* list : {ScanPinLinks_ByDesignator_Full.get(), ScanPinLinks_ByDesignator_Numeric.get(),
                     ScanPinLinks_ByFPGAPortName.get()})
    if (list) list->Clear();
  ScanPinLinks_UnSorted.clear();
}

void THardDevicePinsPanel::BuildScanPinLinks() {
  // No document keeps a value that only the old links knew.
  if (!ClearWrittenHighlights()) return;
  if (!BSDLEntity) {
    PinList->ClearNodes();
    ClearScanPinLinks();
    FLinkedEntity = IBSDLEntity();
    return;
  }
  // Everything is asked first, the links made after: a host call may let the
  // panel go, and one that fails leaves the device's pins listed as they were.
  TControlFreeWatch alive(*this);
  const IBSDLEntity entity = BSDLEntity;
  const IDeviceInformation information = JTagDevice ? JTagDevice.GetDeviceInformation() : IDeviceInformation();
  if (alive.Freed()) return;
  const int32_t count = entity.GetPinCount();
  std::vector<IScanPin> pins;
  std::vector<WideString> numbers;
  bool fullOnly = false;
  for (int32_t i = 0; i < count && !alive.Freed(); ++i) {
    pins.push_back(entity.GetPin(i));
    numbers.push_back(pins.back().GetPinNumber());
    if (!numbers.back().starts_with(L"P")) fullOnly = true;
  }
  std::vector<std::pair<IDevicePin, WideString>> devicePins;
  if (information)
    for (int32_t i = 0, n = alive.Freed() ? 0 : information.GetDevicePinCount(); i < n && !alive.Freed(); ++i) {
      const IDevicePin device = information.GetDevicePin(i);
      if (!alive.Freed()) devicePins.emplace_back(device, device.GetPinNumber());
    }
  if (alive.Freed()) return;
  // No row may keep a freed link.
  PinList->ClearNodes();
  ClearScanPinLinks();
  FLinkedEntity = entity;
  for (std::size_t p = 0; p < pins.size(); ++p) {
    const IScanPin& pin = pins[p];
    const WideString numeric = NumericPinNumber(numbers[p]);
    IDevicePin device;
    for (const auto& [candidate, number] : devicePins)
      if (SameTextIgnoringCase(number, numeric)) {
        device = candidate;
        break;
      }
    TScanPinLink* link = ScanPinLinks_UnSorted.emplace_back(std::make_unique<TScanPinLink>(pin, fullOnly, device)).get();
    link->OwedBatchCloses = &FOwedBatchCloses;
    link->Panel = this;
    ScanPinLinks_ByDesignator_Full->AddObject(link->PinNumber_Full(), link);
    ScanPinLinks_ByDesignator_Numeric->AddObject(link->PinNumber_Numeric(), link);
  }
}

TScanPinLink* THardDevicePinsPanel::FindScanPinLinkByDesignator(const WideString& Number) const {
  // An empty number (a port not placed on a pin yet, a pad without one) names
  // no pin, not a port the package leaves without one.
  if (Number.empty()) return nullptr;
  for (auto* list : {ScanPinLinks_ByDesignator_Full.get(), ScanPinLinks_ByDesignator_Numeric.get()}) {
    const int i = list->IndexOf(Number);
    if (i >= 0) return static_cast<TScanPinLink*>(list->Objects(i));
  }
  return nullptr;
}

TScanPinLink* THardDevicePinsPanel::FindScanPinLinkByPortName(const WideString& Name) const {
  const int i = ScanPinLinks_ByFPGAPortName->IndexOf(Name);
  return i >= 0 ? static_cast<TScanPinLink*>(ScanPinLinks_ByFPGAPortName->Objects(i)) : nullptr;
}

TDocumentLink* THardDevicePinsPanel::FindDocumentLink(const IDocument& Document) const {
  if (!Document) return nullptr;
  const int i = DocumentLinks->IndexOf(Document.GetFullPath());
  return i >= 0 ? static_cast<TDocumentLink*>(DocumentLinks->Objects(i)) : nullptr;
}

void THardDevicePinsPanel::AddDocumentLink(const IDocument& Document, const TControlFreeWatch& Alive) {
  if (!Document) return;
  const WideString path = Document.GetFullPath();
  if (Alive.Freed() || DocumentLinks->IndexOf(path) >= 0) return;
  auto link = std::make_unique<TDocumentLink>(Document);
  DocumentLinks->AddObject(path, link.release());
}

void THardDevicePinsPanel::ClearDocumentLinks() {
  if (DocumentLinks) DocumentLinks->Clear();
}

TNetLink* THardDevicePinsPanel::LinkNet(TScanPinLink& Link, const INet& Net, TNetLinkKind Kind, int32_t BitIndex,
                                        const TControlFreeWatch& Alive) {
  TNetLink* netLink = Link.AddNetLink(Net, BitIndex, Kind);
  if (Alive.Freed()) return nullptr;
  for (int32_t i = 0, n = Net.GetObjectCount(); i < n && !Alive.Freed(); ++i)
    if (const IDMObject object = Net.GetObject(i); object && !Alive.Freed()) {
      const IDocument document = RecordAs<INetItem>(object).GetDocument();
      if (!Alive.Freed()) AddDocumentLink(document, Alive);
    }
  return Alive.Freed() ? nullptr : netLink;
}

namespace {

bool IsParameterNamed(const WideString& Name, std::initializer_list<std::wstring_view> Names) {
  return std::any_of(Names.begin(), Names.end(), [&](std::wstring_view n) { return SameTextIgnoringCase(Name, WideString(n)); });
}

// The parameter's value split as comma text (commas and blanks separate, quotes group).
std::vector<WideString> SplitValue(const WideString& Value) {
  TStringList items;
  items.SetCommaText(Value);
  std::vector<WideString> result;
  for (int i = 0; i < items.Count(); ++i) result.push_back(items.Get(i));
  return result;
}

// The name of bit Item of a bus port: D(0), D(1)... upwards for bus order 1,
// else downwards. The index runs in 64 bits: a bus may start at either end
// of the host's range.
WideString BusBitName(const INetItem& Port, int32_t Item, int64_t& BitIndex) {
  BitIndex = int64_t(Port.GetBusIndex()) + (Port.GetBusOrder() == 1 ? int64_t(Item) : -int64_t(Item));
  return Port.GetPortName() + L"(" + IntToStr(BitIndex) + L")";
}

bool FitsBitIndex(int64_t BitIndex) {
  return BitIndex >= std::numeric_limits<int32_t>::min() && BitIndex <= std::numeric_limits<int32_t>::max();
}

}  // namespace

void THardDevicePinsPanel::LinkPortPinNumbers(const INetItem& Port, TScanPinLink*& Current,
                                              std::vector<TScanPinLink*>& Bits, const TControlFreeWatch& Alive) {
  // Every host call may let the panel go: nothing of it is written after.
  const auto name = [](const IParameter& p) { return p.GetName(); };
  for (int32_t k = 0, n = Port.GetParameterCount(); k < n && !Alive.Freed(); ++k) {
    const IParameter parameter = Port.GetParameter(k);
    if (!parameter || !IsParameterNamed(name(parameter), {host::kParameterPinNumber, host::kParameterPinNumberShort}))
      continue;
    const WideString value = parameter.GetValue();
    const std::vector<WideString> items = SplitValue(value);
    const int32_t width = Port.GetBusWidth();
    if (Alive.Freed()) return;
    const auto take = [&](TScanPinLink& link, const WideString& portName) {
      const WideString direction = Port.GetPortDirection();
      if (Alive.Freed()) return;
      link.NetName_FPGA = portName;
      link.PortDirection = direction;
      link.IOStandard = FDevicePinDefaultIOStandard;
      ScanPinLinks_ByFPGAPortName->AddObject(portName, &link);
    };
    if (width > 1 && int32_t(items.size()) == width) {
      const INet bus = Port.GetHigherLevelNet();
      const int32_t members = bus && !Alive.Freed() ? bus.GetMemberNetCount() : 0;
      for (int32_t i = 0; i < width && !Alive.Freed(); ++i) {
        const INet member = i < members ? bus.GetMemberNet(i) : INet();
        int64_t bit = 0;
        const WideString bitName = Alive.Freed() ? WideString() : BusBitName(Port, i, bit);
        if (Alive.Freed()) return;
        Current = FindScanPinLinkByDesignator(items[std::size_t(i)]);
        if (!Current || !member || IsSupplyPin(Current->ScanPin())) continue;
        // A bit past the range a bus bit link holds is named but has no bit to follow.
        if (FitsBitIndex(bit))
          if (TNetLink* link = LinkNet(*Current, member, eNetLink_Bus, int32_t(bit), Alive)) link->FPGAProject_Port = Port;
        if (Alive.Freed()) return;
        take(*Current, bitName);
        if (Alive.Freed()) return;
        Bits.push_back(Current);
      }
    } else {
      Current = FindScanPinLinkByDesignator(value);
      if (!Current || IsSupplyPin(Current->ScanPin())) continue;
      // A port not wired yet is still placed on the pin; it only has no net to follow.
      if (const INet net = Port.GetHigherLevelNet(); net && !Alive.Freed()) LinkNet(*Current, net, eNetLink_Wire, -1, Alive);
      if (Alive.Freed()) return;
      const WideString pinName = Port.GetPinName();
      if (!Alive.Freed()) take(*Current, pinName);
    }
  }
}

void THardDevicePinsPanel::LinkPortAttributes(const INetItem& Port, TScanPinLink* Current,
                                              const std::vector<TScanPinLink*>& Bits, const TControlFreeWatch& Alive) {
  struct TAttribute {
    std::wstring_view Name;
    WideString TScanPinLink::*Field;
  };
  static constexpr TAttribute kAttributes[] = {{host::kParameterIOStandard, &TScanPinLink::IOStandard},
                                               {host::kParameterSlew, &TScanPinLink::SlewRate},
                                               {host::kParameterDrive, &TScanPinLink::DriveStrength}};
  for (int32_t k = 0, n = Port.GetParameterCount(); k < n && !Alive.Freed(); ++k) {
    const IParameter parameter = Port.GetParameter(k);
    if (!parameter) continue;
    const WideString name = parameter.GetName();
    for (const TAttribute& attribute : kAttributes) {
      if (Alive.Freed()) return;
      if (!SameTextIgnoringCase(name, WideString(attribute.Name))) continue;
      const WideString value = parameter.GetValue();
      const std::vector<WideString> items = SplitValue(value);
      const int32_t width = Port.GetBusWidth();
      if (Alive.Freed()) return;
      if (width > 1 && int32_t(items.size()) == width) {
        for (int32_t i = 0; i < width; ++i) {
          int64_t bit = 0;
          const WideString bitName = BusBitName(Port, i, bit);
          if (Alive.Freed()) return;
          Current = FindScanPinLinkByPortName(bitName);
          if (Current) Current->*attribute.Field = items[std::size_t(i)];
        }
      } else if (!Bits.empty()) {
        // A single value of a bus port is the whole port's: every bit placed on a pin takes it.
        for (TScanPinLink* bit : Bits) bit->*attribute.Field = value;
      } else if (Current) {
        Current->*attribute.Field = value;
      }
    }
  }
}

void THardDevicePinsPanel::LinkComponentPins(const IComponent& Component, const TControlFreeWatch& Alive) {
  for (int32_t i = 0, n = Component.GetPinCount(); i < n && !Alive.Freed(); ++i) {
    const INetItem pin = Component.GetPin(i);
    if (!pin || Alive.Freed()) continue;
    const WideString number = pin.GetPinNumber();
    if (Alive.Freed()) return;
    TScanPinLink* link = FindScanPinLinkByDesignator(number);
    if (!link) continue;
    const WideString netName = pin.GetNetName();
    if (Alive.Freed()) return;
    link->NetName_PCB = netName;
    INet net = pin.GetNet();
    if (!net || Alive.Freed()) continue;
    if (const INet higher = pin.GetHigherLevelNet()) net = higher;
    if (Alive.Freed()) return;
    const bool valid = link->ValidToLinkToNet(net);
    if (valid && !Alive.Freed()) LinkNet(*link, net, eNetLink_Wire, -1, Alive);
  }
}

void THardDevicePinsPanel::LinkNets() {
  if (!BSDLEntity) return;
  // Every host call may let the panel go: the linking stops there.
  TControlFreeWatch alive(*this);
  if (FPGALevel_Project) IFPGAProject::FromProject(FPGALevel_Project).SetTarget(Target);
  if (alive.Freed()) return;
  if (const IDocument sheet = FPGALevel_SCHDocument) {
    for (int32_t i = 0, n = sheet.GetPortCount(); i < n && !alive.Freed(); ++i) {
      const INetItem port = sheet.GetPort(i);
      if (!port || alive.Freed()) continue;
      TScanPinLink* current = nullptr;
      std::vector<TScanPinLink*> bits;
      LinkPortPinNumbers(port, current, bits, alive);
      // A bus's bits keep their attributes though its last pin number found no pin.
      const bool placed = !bits.empty() || (current && !current->NetName_FPGA.empty());
      if (!alive.Freed() && placed) LinkPortAttributes(port, current, bits, alive);
    }
  }
  for (IComponent* component : {&BoardLevel_SCHComponent, &BoardLevel_PCBComponent}) {
    if (alive.Freed()) return;
    if (const IComponent held = *component) LinkComponentPins(held, alive);
  }
}

void THardDevicePinsPanel::FindBoardComponents() {
  BoardLevel_Project.Clear();
  BoardLevel_SCHDocument.Clear();
  BoardLevel_SCHComponent.Clear();
  BoardLevel_PCBDocument.Clear();
  BoardLevel_PCBComponent.Clear();
  const TPCBComponentInfo* info = FPCBComponentInfoManager->GetPCBComponentInfoFromDescription(ComboBox_PCBComponent->Text());
  if (!info) return;
  const WideString projectPath = info->FProjectPath, designator = info->FComponentDesignator;
  // Found into locals: each host call may let the panel go, and nothing of it
  // is written after.
  TControlFreeWatch alive(*this);
  const IWorkspace workspace = GetHostWorkspace();
  if (alive.Freed()) return;
  const IProject project = workspace ? workspace.GetProjectByPath(projectPath) : IProject();
  if (alive.Freed()) return;
  BoardLevel_Project = project;
  if (!project) return;
  IDocument pcbDocument;
  for (int32_t i = project.GetDocumentCount() - 1; i >= 0 && !alive.Freed(); --i) {
    const IDocument document = project.GetDocument(i);
    if (!alive.Freed() && IsPCBDocument(document)) {
      pcbDocument = document;
      break;
    }
  }
  if (alive.Freed()) return;
  BoardLevel_PCBDocument = pcbDocument;
  const auto findComponent = [&](const IDocument& document) {
    for (int32_t i = 0, n = document.GetComponentCount(); i < n && !alive.Freed(); ++i) {
      const IComponent component = document.GetComponent(i);
      if (component && !alive.Freed() && SameTextIgnoringCase(component.GetDesignator(), designator)) return component;
    }
    return IComponent();
  };
  if (const IDocument top = project.GetTopLevelDocument(); top && !alive.Freed()) {
    BoardLevel_SCHDocument = top;
    const IComponent component = findComponent(top);
    if (alive.Freed()) return;
    BoardLevel_SCHComponent = component;
  }
  if (pcbDocument && !alive.Freed()) {
    // A board that has not been read yet lists its components after the mappings are asked for.
    if (pcbDocument.GetComponentCount() == 0 && !alive.Freed()) {
      const WideString path = pcbDocument.GetFullPath();
      if (!alive.Freed()) project.GetComponentMappings(path);
    }
    const IComponent component = alive.Freed() ? IComponent() : findComponent(pcbDocument);
    if (!alive.Freed()) BoardLevel_PCBComponent = component;
  }
}

void THardDevicePinsPanel::UpdatePCBComponentList() {
  TNotifyEvent change = std::move(ComboBox_PCBComponent->OnChange);
  ComboBox_PCBComponent->OnChange = nullptr;
  const WideString remembered = ComboBox_PCBComponent->Text();
  // A host call may let the panel go, the list with it: nothing is written after.
  TControlFreeWatch alive(*this);
  const auto restore = [&] { ComboBox_PCBComponent->OnChange = std::move(change); };
  try {
    const WideString reference = LibraryReference();
    if (alive.Freed()) return;
    FPCBComponentInfoManager->FLibraryReference = reference;
    FPCBComponentInfoManager->FTargetProjectPath = FPGAProjectPath;
    FPCBComponentInfoManager->UpdateComponentsList(alive);
    if (alive.Freed()) return;
    TStrings& items = ComboBox_PCBComponent->Items();
    items.Clear();
    FPCBComponentInfoManager->FillComponentDescriptions(&items);
    const int index = remembered.empty() ? -1 : items.IndexOf(remembered);
    ComboBox_PCBComponent->SetItemIndex(index >= 0 ? index : (items.Count() > 0 ? 0 : -1));
  } catch (...) {
    if (!alive.Freed()) restore();
    throw;
  }
  restore();
  ComboBox_PCBComponent->SetEnabled(ComboBox_PCBComponent->Items().Count() > 0);
}

void THardDevicePinsPanel::ShowBoardItems(const std::vector<WideString>& items, int index) {
  TNotifyEvent change = std::move(ComboBox_PCBComponent->OnChange);
  ComboBox_PCBComponent->OnChange = nullptr;
  const auto restore = [&] { ComboBox_PCBComponent->OnChange = std::move(change); };
  try {
    TStrings& shown = ComboBox_PCBComponent->Items();
    shown.Clear();
    for (const WideString& item : items) shown.Add(item);
    ComboBox_PCBComponent->SetItemIndex(index);
  } catch (...) {
    restore();
    throw;
  }
  restore();
  ComboBox_PCBComponent->SetEnabled(!items.empty());
}

void THardDevicePinsPanel::ResolveFPGAProject() {
  // Each host call may let the panel go: nothing of it is written after.
  TControlFreeWatch alive(*this);
  FPGALevel_SCHDocument.Clear();
  const IWorkspace workspace = GetHostWorkspace();
  if (alive.Freed()) return;
  const IProject project = workspace && !FPGAProjectPath.empty() ? workspace.GetProjectByPath(FPGAProjectPath) : IProject();
  if (alive.Freed()) return;
  FPGALevel_Project = project;
  const bool schematics = project && GetSchematicServer();
  if (!schematics || alive.Freed()) return;
  const IDocument top = project.GetTopLevelDocument();
  if (!alive.Freed()) FPGALevel_SCHDocument = top;
}

void THardDevicePinsPanel::Rebuild() {
  // A write or a rebuild under way may be working through the links this frees.
  if (PutOffWhileLinksInUse([this] { Rebuild(); })) return;
  RunMarked(FRebuilding, [this] { RebuildNow(); });
}

void THardDevicePinsPanel::RebuildNow() {
  // Every step asks the host, which may let the panel go: the rebuild stops there.
  TControlFreeWatch alive(*this);
  for (const auto& link : ScanPinLinks_UnSorted) link->AskRewrite();
  ResolveFPGAProject();
  if (alive.Freed()) return;
  WideString caption = L"No Project Assigned", topDocument;
  if (FPGALevel_Project) {
    caption = L"To Project: " + FPGALevel_Project.GetFileName();
    if (alive.Freed()) return;
    if (FPGALevel_SCHDocument) topDocument = FPGALevel_SCHDocument.GetFileName();
    if (alive.Freed()) return;
  }
  Band_Project->SetCaption(caption);
  ShowText(*Edit_TopDocumentFileName, topDocument);
  for (void (THardDevicePinsPanel::*step)() :
       {&THardDevicePinsPanel::UpdatePCBComponentList, &THardDevicePinsPanel::FindBoardComponents,
        &THardDevicePinsPanel::BuildScanPinLinks, &THardDevicePinsPanel::LinkNets,
        &THardDevicePinsPanel::SetState_Controls,
        // Live update goes on over the new links: the board a reset stopped is live again.
        &THardDevicePinsPanel::StartPCBLiveHighlight}) {
    if (step != &THardDevicePinsPanel::UpdatePCBComponentList || RebuildPCBComponentLinksRequired) {
      try {
        (this->*step)();
      } catch (...) {
        // The new links have no rows until SetState_Controls makes them: a
        // linking the host cut short still lists the device's pins (unlinked
        // as far as it got; the links wait for a rebuild). The host's error
        // is the one reported.
        if (step == &THardDevicePinsPanel::LinkNets && !alive.Freed()) {
          try {
            SetState_Controls();
          } catch (...) {
          }
        }
        throw;
      }
    }
    if (alive.Freed()) return;
  }
  RebuildRequired = false;
}

void THardDevicePinsPanel::ResetLinks() {
  if (PutOffWhileLinksInUse([this] { ResetLinks(); })) return;
  // As a write: what a clearing's host call brings in waits until the links are reset.
  WhileWriting([&] {
    // What the links wrote is cleared before the links that know it go; a
    // host that fails here leaves every link as it was.
    if (!ClearWrittenHighlights()) return;
    for (const auto& link : ScanPinLinks_UnSorted) link->ClearNetLinks();
    ClearDocumentLinks();
    const IDocument board = BoardLevel_PCBDocument;
    FPGALevel_SCHDocument.Clear();
    FPGALevel_Project.Clear();
    BoardLevel_Project.Clear();
    BoardLevel_SCHComponent.Clear();
    BoardLevel_SCHDocument.Clear();
    BoardLevel_PCBComponent.Clear();
    BoardLevel_PCBDocument.Clear();
    // Before the host is asked anything: links it fails to reset still wait
    // for a rebuild.
    RebuildRequired = true;
    StopPCBLiveHighlight(board);
  });
}

void THardDevicePinsPanel::SetProjectDetails(const WideString& AProjectPath, const WideString& ATarget) {
  if (PutOffWhileLinksInUse([this, AProjectPath, ATarget] { SetProjectDetails(AProjectPath, ATarget); })) return;
  if (SameTextIgnoringCase(AProjectPath, FPGAProjectPath) && SameTextIgnoringCase(ATarget, Target)) return;
  const WideString previousPath = std::exchange(FPGAProjectPath, AProjectPath);
  const WideString previousTarget = std::exchange(Target, ATarget);
  // The rebuild names the new project before its later steps ask the host.
  const WideString previousCaption = Band_Project->Caption();
  const WideString previousTopDocument = Edit_TopDocumentFileName->Text();
  // And refills the board list for the new project (its own board first).
  std::unique_ptr<TPCBComponentInfoManager> previousBoards = FPCBComponentInfoManager->Copy();
  std::vector<WideString> previousBoardItems;
  for (int i = 0; i < ComboBox_PCBComponent->Items().Count(); ++i)
    previousBoardItems.push_back(ComboBox_PCBComponent->Items().Get(i));
  const int previousBoardIndex = ComboBox_PCBComponent->ItemIndex();
  TControlFreeWatch alive(*this);
  try {
    SetIOAttributeItemsVisible(!AProjectPath.empty());
    ResetLinks();
    RebuildIgnoringNotifications();
  } catch (...) {
    if (alive.Freed()) throw;
    // Not made: the same details asked again make them. The panel names the
    // project whose details it keeps.
    FPGAProjectPath = previousPath;
    Target = previousTarget;
    SetIOAttributeItemsVisible(!previousPath.empty());
    Band_Project->SetCaption(previousCaption);
    ShowText(*Edit_TopDocumentFileName, previousTopDocument);
    FPCBComponentInfoManager = std::move(previousBoards);
    ShowBoardItems(previousBoardItems, previousBoardIndex);
    throw;
  }
}

void THardDevicePinsPanel::RebuildLinks(bool RefillCombo) {
  if (PutOffWhileLinksInUse([this, RefillCombo] { RebuildLinks(RefillCombo); })) return;
  // Live update stops while the links are rebuilt and resumes after (its click
  // runs both ways); one an earlier rebuild could not resume resumes now.
  // Each step asks the host, which may let the panel go: it stops there.
  TControlFreeWatch alive(*this);
  const bool live = CheckBox_ScanPins->Checked() || FResumeLiveUpdate;
  // Live update as it was, or left to resume at the next rebuild when the host refuses it.
  const auto resume = [&] {
    try {
      CheckBox_ScanPins->SetChecked(live);
    } catch (...) {
      if (!alive.Freed()) FResumeLiveUpdate = live && !CheckBox_ScanPins->Checked();
      throw;
    }
  };
  try {
    CheckBox_ScanPins->SetChecked(false);
    if (alive.Freed()) return;
    IgnoreNotifications = true;
    RebuildPCBComponentLinksRequired = RefillCombo;
    ResetLinks();
    if (alive.Freed()) return;
    Rebuild();
    if (alive.Freed()) return;
  } catch (...) {
    if (alive.Freed()) throw;
    IgnoreNotifications = false;
    RebuildPCBComponentLinksRequired = true;
    // The rebuild's error is the one reported; the box and its timer go back
    // together, or stay together when the host refuses that too.
    try {
      resume();
    } catch (...) {
    }
    throw;
  }
  IgnoreNotifications = false;
  RebuildPCBComponentLinksRequired = true;
  resume();
}

// ---- The host's side

HRESULT THardDevicePinsPanel::Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO* excep, UINT* argErr) {
  IDispatch* const chain[] = {Impl_TimerHandler.Get(), Impl_ComponentPinSelectionListener.Get(),
                              Impl_ModelEditorSelectionListener.Get()};
  HRESULT hr = kE_NOTIMPL;
  // A handler's work may let the panel go, the other handlers with it.
  TControlFreeWatch alive(*this);
  for (IDispatch* handler : chain) {
    hr = handler->Invoke(id, iid, lcid, flags, params, result, excep, argErr);
    if (hr == S_OK || alive.Freed()) break;
  }
  return hr;
}

HRESULT THardDevicePinsPanel::SupportsService(BSTR ServiceName, ByteBool* Supported) {
  ISupportService* const chain[] = {Impl_TimerHandler.Get(), Impl_ComponentPinSelectionListener.Get(),
                                    Impl_ModelEditorSelectionListener.Get()};
  if (Supported) *Supported = 0;
  for (ISupportService* handler : chain) {
    ByteBool supported = 0;
    const HRESULT hr = handler->SupportsService(ServiceName, &supported);
    if (FAILED(hr)) return hr;
    if (supported) {
      if (Supported) *Supported = 1;
      break;
    }
  }
  return S_OK;
}

void THardDevicePinsPanel::GetHelpKeyword(TControl* control, WideString& keyword) {
  if (control == this) keyword = L"HardDevicePinsPanel";
  else TServerPanelForm::GetHelpKeyword(control, keyword);
}

void THardDevicePinsPanel::SetMouseHandler(const TMouseEvent& AnEvent) { Panel_Pins->OnMouseDown = AnEvent; }

int THardDevicePinsPanel::GetPreferredWidth() {
  return Panel_Pins->Width() + Splitter_Vertical->Width() + Panel_Symbols->Width() + 12;
}

int THardDevicePinsPanel::GetPreferredHeight() {
  return Panel_Pins->Height() + Splitter_Horizontal->Height() + Panel_Bottom->Height() + 12;
}

void THardDevicePinsPanel::SetVisible() { SetPinStatesPanelVisible(FPanelName, true); }

void THardDevicePinsPanel::SetHidden() { SetPinStatesPanelVisible(FPanelName, false); }

// ---- Registration

#define TVK_PINS_PANEL_VIEW_OPERATIONS(X) \
  X(577, GetCategory)                    \
  X(578, GetSubcategory)
#define TVK_ROW_PinsPanelView(Id, Name) TVK_SERVED_ROW(THardDevicePinsPanelView, Id, Name),
static constexpr TServedRow<THardDevicePinsPanelView> kPinsPanelViewRows[] = {
    TVK_PINS_PANEL_VIEW_OPERATIONS(TVK_ROW_PinsPanelView)};
#undef TVK_ROW_PinsPanelView
static_assert(kPinsPanelViewRows[0].Id == host::kDispServerView_Category &&
              kPinsPanelViewRows[1].Id == host::kDispServerView_Subcategory);
TVK_SERVED_LEVEL_IMPL(THardDevicePinsPanelView, TServerPanelView, kPinsPanelViewRows,
                      host::kCategorizedServerViewService)

HRESULT THardDevicePinsPanelView::GetCategory(WideString& category) {
  category = WideString(host::kInstrumentsCategory);
  return S_OK;
}

HRESULT THardDevicePinsPanelView::GetSubcategory(WideString& subcategory) {
  subcategory.clear();
  return S_OK;
}

THardDevicePinsPanel* CreatePinStatesPanel(const ITovikDevice& ATovikDevice, const IJTagDevice& AJTagDevice) {
  return RegisterPinStatesPanel(
      std::unique_ptr<THardDevicePinsPanel>(CreateComponent<THardDevicePinsPanel>(ATovikDevice, AJTagDevice)));
}

THardDevicePinsPanel* RegisterPinStatesPanel(std::unique_ptr<THardDevicePinsPanel> panel) {
  // The view owns the panel from here on.
  THardDevicePinsPanel* result = panel.get();
  // Docked without a frame (the view takes it away), the panel is laid out
  // in its design's client size, so that the dock gets the size the design's
  // parts make; the width of 1200 it was made with is for a window of its own.
  result->SetBorderStyle(TFormBorderStyle::bsNone);
  result->SetClientSize(kDesignClientWidth, kDesignClientHeight);
  const WideString panelName = result->FPanelName;
  ComRef<THardDevicePinsPanelView> view(New<THardDevicePinsPanelView>(panelName, panel.get()));
  panel.release();
  const IClient client = GetHostClient();
  if (!client) throw Exception(L"No host client");
  client.AddServerView(IServerView(view.Get()));
  try {
    WideString name;
    view->GetViewName(name);
    client.GetGUIManager().SetPanelSize(name, result->GetPreferredWidth(), result->GetPreferredHeight());
  } catch (...) {
    // The caller gets no panel: the host lets go of its view, which takes the
    // panel with it (owed when the host refuses).
    CloseOrOwe([client, view] { client.RemoveServerView(IServerView(view.Get())); });
    throw;
  }
  return result;
}

void DestroyPinStatesPanel(THardDevicePinsPanel*& APanel) {
  if (!APanel) return;
  // The reference goes with the view only: when the host fails to let go of
  // it, the caller still holds the panel and may try again.
  RemovePinStatesPanelView(WideString(APanel->FPanelName));
  APanel = nullptr;
}

void RemovePinStatesPanelView(const WideString& PanelName) {
  const IClient client = GetHostClient();
  if (!client) return;
  if (const IServerView view = client.GetServerViewByName(PanelName)) client.RemoveServerView(view);
}

void SetPinStatesPanelVisible(const WideString& PanelName, bool Visible) {
  if (const IClient client = GetHostClient()) client.GetGUIManager().SetPanelVisible(PanelName, Visible);
}

}  // namespace tvk

// ---- The pictures and the selection they share with the list

namespace tvk {

namespace {

// One entry of a pin list for the pictures.
WideString PinListItem(const TScanPinLink& Link) { return L"," + Link.PinNumber_Numeric(); }

}  // namespace

WideString THardDevicePinsPanel::LibraryName() {
  const ITovikDevice device = FTovikDevice;  // its own: a host call may let the panel go
  return device ? tvk::LibraryName(device, IJTagDevice(JTagDevice)) : WideString();
}

void THardDevicePinsPanel::CreateViews() {
  // Painters are freed only here, and never while a call into them is open:
  // every entry into them below runs as a write, which puts off what could
  // come back here (a generic device's description reloaded).
  WhileWriting([&] {
    FSchSymbol.reset();
    FPCBFootprint.reset();
    // Both painters or none: a failure here leaves the next refresh to make them.
    auto symbol = std::make_unique<TSchComponentPainter>(CollapseSection_SchematicSymbol,
                                                         IComponentPinSelectionListener(FHostDispatch.Get()));
    // The footprint's host calls may let the panel go: its sections free the
    // painters' controls then, and the painters are left to them.
    TControlFreeWatch alive(*this);
    const auto leftWithThePanel = [&](auto&... painters) {
      if (!alive.Freed()) return false;
      (static_cast<void>(painters.release()), ...);
      return true;
    };
    std::unique_ptr<TPCBFootprintPainter> footprint;
    try {
      footprint = std::make_unique<TPCBFootprintPainter>(CollapseSection_PCBFootprint);
    } catch (...) {
      leftWithThePanel(symbol);
      throw;
    }
    if (leftWithThePanel(symbol, footprint)) return;
    try {
      footprint->RegisterSelectionChangedListener(IModelEditorSelectionListener(FHostDispatch.Get()));
    } catch (...) {
      leftWithThePanel(symbol, footprint);
      throw;
    }
    if (leftWithThePanel(symbol, footprint)) return;
    FSchSymbol = std::move(symbol);
    FPCBFootprint = std::move(footprint);
    // New pictures show every pin, none selected.
    FSymbolShowsSome = FFootprintShowsSome = FPicturesShowSelection = false;
    FSymbolHighPins.clear();
    FFootprintHighPins.clear();
    FSymbolPagesTold = FSchSymbol->PagesMade();
  });
}

void THardDevicePinsPanel::FindLibraries() {
  if (!FTovikDevice) return;
  TControlFreeWatch alive(*this);  // the look-up may let the panel go: nothing is kept then
  const TDeviceLibraries found = tvk::FindLibraries(ITovikDevice(FTovikDevice), IJTagDevice(JTagDevice),
                                                    CheckBox_InstallLibrary->Checked(), &alive);
  if (alive.Freed()) return;
  FSchLibraryPath = found.SchLibraryPath;
  FFootprintName = found.FootprintName;
  FDatafilePath = found.DatafilePath;
}

void THardDevicePinsPanel::RefreshViews() {
  WhileWriting([&] { RefreshViewsNow(); });
}

void THardDevicePinsPanel::RefreshViewsNow() {
  // Each step asks the host, which may let the panel go: it stops there.
  TControlFreeWatch alive(*this);
  if (!FSchSymbol || !FPCBFootprint) CreateViews();
  if (alive.Freed()) return;
  if (FSchLibraryPath.empty() || FFootprintName.empty() || FDatafilePath.empty()) FindLibraries();
  if (alive.Freed()) return;
  const WideString reference = LibraryReference();
  if (alive.Freed()) return;
  const WideString library = LibraryName();
  if (alive.Freed()) return;
  Label_SchematicSymbolNotFound->SetCaption(SymbolNotFoundText(reference, library));
  Label_PCBFootprintNotFound->SetCaption(FootprintNotFoundText(reference, library));
  // A picture that did not show before and that a host call keeps from
  // being drawn leaves its message showing: the user's click on it tries again.
  const auto offerRetry = [&](TPanel* message, auto&& hide) {
    if (alive.Freed()) return;
    hide();
    message->SetVisible(true);
  };
  if (!FSchLibraryPath.empty()) {
    const bool wasShown = FSchSymbol->TabSheetsHolder()->Visible() && !Panel_SchematicSymbolNotFound->Visible();
    Panel_SchematicSymbolNotFound->SetVisible(false);
    FSchSymbol->Show();
    try {
      DrawSymbol();
    } catch (...) {
      if (!wasShown) offerRetry(Panel_SchematicSymbolNotFound, [&] { FSchSymbol->Hide(); });
      throw;
    }
    if (alive.Freed()) return;
  } else {
    FSchSymbol->Hide();
    Panel_SchematicSymbolNotFound->SetVisible(true);
  }
  if (!FFootprintName.empty() && !FDatafilePath.empty()) {
    const TExternalFormComponent* holder = FPCBFootprint->ExternalFormComponent();
    const bool wasShown = holder && holder->Visible() && !Panel_PCBFootprintNotFound->Visible();
    Panel_PCBFootprintNotFound->SetVisible(false);
    FPCBFootprint->Show();
    try {
      DrawFootprint();
    } catch (...) {
      if (!wasShown) offerRetry(Panel_PCBFootprintNotFound, [&] { FPCBFootprint->Hide(); });
      throw;
    }
  } else {
    FPCBFootprint->Hide();
    Panel_PCBFootprintNotFound->SetVisible(true);
  }
}

WideString THardDevicePinsPanel::AssignedPinList(WideString* Renamings) const {
  WideString pins;
  TParameterList names;
  for (int i = 0; i < ScanPinLinks_ByDesignator_Numeric->Count(); ++i) {
    const auto* link = static_cast<const TScanPinLink*>(ScanPinLinks_ByDesignator_Numeric->Objects(i));
    if (!link || link->NetName_FPGA.empty()) continue;
    pins += PinListItem(*link);
    names.SetState_AddParameterAsString(link->PinNumber_Numeric(), link->NetName_FPGA);
  }
  if (Renamings) *Renamings = names.GetState();
  return pins;
}

template <class F>
WideString THardDevicePinsPanel::RowPinList(F&& Wanted) const {
  WideString pins;
  for (int i = 0; i < PinList->Count(); ++i) {
    TdxTreeListNode* row = PinList->GetItem(i);
    if (const auto* link = static_cast<const TScanPinLink*>(row->Data()); link && Wanted(row)) pins += PinListItem(*link);
  }
  return pins;
}

void THardDevicePinsPanel::DrawSymbol() {
  // Each picture's host call may let the panel go, the picture with it.
  TControlFreeWatch alive(*this);
  const WideString reference = LibraryReference();
  if (alive.Freed()) return;
  FSchSymbol->SetComponent(reference, FSchLibraryPath);
  if (alive.Freed()) return;
  // New views show every pin, none high and none selected: so do views whose
  // telling a host call cut short.
  const bool newViews = FSchSymbol->PagesMade() != FSymbolPagesTold;
  if (newViews) {
    FSymbolShowsSome = false;
    FSymbolHighPins.clear();
  }
  FSchSymbol->DrawComponentPart();
  if (alive.Freed()) return;
  ShowShownPins(true, false);
  if (alive.Freed()) return;
  WideString renamings;
  AssignedPinList(&renamings);
  FSchSymbol->RenameSpecifiedPins(renamings);
  if (!newViews || alive.Freed()) return;
  // A symbol found by a retry that kept the rows: its views are told what
  // the footprint already shows, the high pins as an expanding brings them.
  if (!CollapseSection_SchematicSymbol->Collapsed()) SectionExpanded(CollapseSection_SchematicSymbol);
  if (alive.Freed()) return;
  if (PinList->SelectedCount() > 0) ShowSelectionInViews(true, false);
  if (!alive.Freed()) FSymbolPagesTold = FSchSymbol->PagesMade();
}

void THardDevicePinsPanel::DrawFootprint() {
  TControlFreeWatch alive(*this);
  FPCBFootprint->SetFootprint(FFootprintName, FDatafilePath);
  FPCBFootprint->DrawFootprintModel();
  // Footprint pins keep their names.
  if (!alive.Freed()) ShowShownPins(false, true);
}

bool THardDevicePinsPanel::ShownPinList(WideString& Pins) const {
  // The assigned pins switched on, by numeric pin number, while the
  // unassigned ones are hidden; else the rows switched on, in row order.
  if (CheckBox_HideUnassignedPins->Checked()) {
    Pins.clear();
    for (int i = 0; i < ScanPinLinks_ByDesignator_Numeric->Count(); ++i) {
      const auto* link = static_cast<const TScanPinLink*>(ScanPinLinks_ByDesignator_Numeric->Objects(i));
      if (link && !link->NetName_FPGA.empty() && link->UpdateEnabled()) Pins += PinListItem(*link);
    }
    return false;
  }
  bool every = true;
  Pins = RowPinList([&](TdxTreeListNode* row) {
    const bool on = SameTextIgnoringCase(CellText(row, PinColumn_LiveUpdate), kLiveUpdateOn);
    every = every && on;
    return on;
  });
  return every;
}

void THardDevicePinsPanel::ShowShownPins(bool ToSymbol, bool ToFootprint) {
  // A picture keeps what it was last told: one that shows only some pins is
  // told when every pin shows again. A call that fails may still have landed.
  WideString pins;
  const bool every = ShownPinList(pins);
  TControlFreeWatch alive(*this);  // a picture's host call may let the panel go
  if (ToSymbol) {
    if (!every) {
      FSymbolShowsSome = true;
      FSchSymbol->ShowSpecifiedPinsOnly(pins);
    } else if (FSymbolShowsSome) {
      FSchSymbol->ShowAllPins();
      if (!alive.Freed()) FSymbolShowsSome = false;
    }
    if (alive.Freed()) return;
  }
  if (ToFootprint) {
    if (!every) {
      FFootprintShowsSome = true;
      FPCBFootprint->ShowSpecifiedPinsOnly(pins);
    } else if (FFootprintShowsSome) {
      // The footprint editor has no call for every pin: it is given every row's.
      FPCBFootprint->ShowSpecifiedPinsOnly(RowPinList([](TdxTreeListNode*) { return true; }));
      if (!alive.Freed()) FFootprintShowsSome = false;
    }
  }
}

void THardDevicePinsPanel::ClearPictureHighlights() {
  if (!FSchSymbol || !FPCBFootprint) return;
  TControlFreeWatch alive(*this);  // a picture's host call may let the panel go
  WhileWriting([&] {
    // A collapsed section's too: expanded later, it would show the old levels.
    FHighPins.clear();
    FSchSymbol->HighlightPins(WideString());
    if (alive.Freed()) return;
    FSymbolHighPins.clear();
    FPCBFootprint->HighlightPins(WideString());
    if (!alive.Freed()) FFootprintHighPins.clear();
  });
}

void THardDevicePinsPanel::HighlightActivePins() {
  if (!FSchSymbol || !FPCBFootprint) return;
  // Each call out may let the panel go (the host runs its messages there).
  TControlFreeWatch alive(*this);
  WideString pins;
  for (int i = 0; i < ScanPinLinks_ByDesignator_Numeric->Count(); ++i) {
    const auto* link = static_cast<const TScanPinLink*>(ScanPinLinks_ByDesignator_Numeric->Objects(i));
    const bool high = link && link->CurrentValue() == 1;
    if (alive.Freed()) return;
    if (high) pins += PinListItem(*link);
  }
  FHighPins = pins;
  WhileWriting([&] {
    // A collapsed section's picture is left as it is, until it is expanded.
    if (!CollapseSection_SchematicSymbol->Collapsed()) {
      FSchSymbol->HighlightPins(pins);
      if (alive.Freed()) return;
      FSymbolHighPins = pins;
    }
    if (!CollapseSection_PCBFootprint->Collapsed()) {
      FPCBFootprint->HighlightPins(pins);
      if (!alive.Freed()) FFootprintHighPins = pins;
    }
  });
}

void THardDevicePinsPanel::SectionExpanded(TObject* Section) {
  if (!FSchSymbol || !FPCBFootprint) return;
  TControlFreeWatch alive(*this);  // a picture's host call may let the panel go
  WhileWriting([&] {
    if (Section == CollapseSection_SchematicSymbol && FSymbolHighPins != FHighPins) {
      FSchSymbol->HighlightPins(FHighPins);
      if (!alive.Freed()) FSymbolHighPins = FHighPins;
    } else if (Section == CollapseSection_PCBFootprint && FFootprintHighPins != FHighPins) {
      FPCBFootprint->HighlightPins(FHighPins);
      if (!alive.Freed()) FFootprintHighPins = FHighPins;
    }
  });
}

void THardDevicePinsPanel::ShowLiveUpdatePinsOnly() {
  if (!FSchSymbol || !FPCBFootprint) return;
  WhileWriting([&] { ShowShownPins(true, true); });
}

void THardDevicePinsPanel::ShowSelectionInViews(bool ToSymbol, bool ToFootprint) {
  if (!FSchSymbol || !FPCBFootprint) return;
  // In row order: the list keeps its selection in no order a user would know.
  const WideString pins = RowPinList([](TdxTreeListNode* row) { return row->Selected(); });
  // A picture's host call may let the panel go: nothing of it is touched after.
  TControlFreeWatch alive(*this);
  WhileWriting([&] {
    const bool was = std::exchange(FShowingSelection, true);
    if (!pins.empty()) FPicturesShowSelection = true;
    try {
      if (ToSymbol) FSchSymbol->ShowPinsAsSelected(pins);
      if (ToFootprint && !alive.Freed()) FPCBFootprint->ShowPinsAsSelected(pins);
    } catch (...) {
      if (!alive.Freed()) FShowingSelection = was;
      throw;
    }
    if (alive.Freed()) return;
    FShowingSelection = was;
    if (pins.empty() && ToSymbol && ToFootprint) FPicturesShowSelection = false;
  });
}

void THardDevicePinsPanel::HandleSelectionChanges() {
  if (!FHasSelectionChangesToHandle) return;
  TControlFreeWatch alive(*this);
  ShowSelectionInViews(true, true);
  if (!alive.Freed()) FHasSelectionChangesToHandle = false;
}

void THardDevicePinsPanel::PinListKeyUp(TObject*, WORD&, TShiftState) { HandleSelectionChanges(); }

void THardDevicePinsPanel::PinListMouseUp(TObject*, TMouseButton, TShiftState, int, int) { HandleSelectionChanges(); }

void THardDevicePinsPanel::PinListCaptureLost(TObject*) { HandleSelectionChanges(); }

void THardDevicePinsPanel::PinListWindowProc(TMessage& Message) {
  if (Message.Msg != WM_KILLFOCUS) {
    FPinListWindowProc(Message);
    return;
  }
  // The panel may go inside the list's own handling: nothing of it is touched after.
  TControlFreeWatch alive(*this);
  FPinListWindowProc(Message);
  if (!alive.Freed()) HandleSelectionChanges();
}

void THardDevicePinsPanel::MenuItem_ClearSelectionsClick(TObject*) {
  PinList->ClearSelection();
  ShowSelectionInViews(true, true);
}

void THardDevicePinsPanel::CheckBox_InstallLibraryClick(TObject*) {
  if (CheckBox_InstallLibrary->Checked() &&
      (Panel_SchematicSymbolNotFound->Visible() || Panel_PCBFootprintNotFound->Visible()))
    RefreshViews();
}

void THardDevicePinsPanel::SelectPins(bool FromSymbol, const WideString& Pins) {
  if (!Pins.empty()) FPicturesShowSelection = true;  // the reporting picture shows it
  TStringList items;
  items.SetCaseSensitive(false);
  items.SetCommaText(Pins);
  // The list's own selection event stays quiet: this selection came from a picture.
  TdxTreeListNodeEvent changed = std::move(PinList->OnSelectionChanged);
  PinList->OnSelectionChanged = nullptr;
  const auto restore = [&] { PinList->OnSelectionChanged = std::move(changed); };
  try {
    PinList->BeginUpdate();
    try {
      for (int i = 0; i < PinList->Count(); ++i) {
        TdxTreeListNode* row = PinList->GetItem(i);
        const auto* link = static_cast<const TScanPinLink*>(row->Data());
        // A list's leading comma leaves an empty item, which names no pin: a
        // row without a pin number is never among the pins a picture picked.
        const WideString number = link ? link->PinNumber_Numeric() : WideString();
        const bool wanted = !number.empty() && items.IndexOf(number) >= 0;
        row->SetSelected(wanted);
        if (wanted) row->SetFocused(true);
      }
    } catch (...) {
      PinList->EndUpdate();
      throw;
    }
    PinList->EndUpdate();
  } catch (...) {
    restore();
    throw;
  }
  restore();
  // A selection a picture reports while the pictures are being told (its echo
  // of what it was shown) selects the rows and goes no further: passed on, it
  // would bounce between the pictures.
  if (FShowingSelection) return;
  ShowSelectionInViews(!FromSymbol, FromSymbol);
}

// ---- Live update

namespace {

IUnifiedDataModel UnifiedDataModel() {
  const IWorkspace workspace = GetHostWorkspace();
  return workspace ? workspace.GetUnifiedDataModel() : IUnifiedDataModel();
}

// The model's object of that identifier or key; empty when it has none.
IDMObject FindModelObject(const IUnifiedDataModel& Model, const WideString& Id) {
  IDMObject found;
  return Model.FindObject(Id, found) ? found : IDMObject();
}

}  // namespace

bool TNetLink::ExistsOnDocument(const IDocument& ADocument, const TControlFreeWatch& Alive) const {
  // Its own record of the net: a host call may let the link go meanwhile.
  const INet net = TargetNet;
  for (int32_t i = 0, n = net.GetObjectCount(); i < n && !Alive.Freed(); ++i)
    if (const IDMObject object = net.GetObject(i))
      if (SameHostObject(RecordAs<INetItem>(object).GetDocument(), ADocument)) return true;
  return false;
}

bool TNetLink::UpdateBusDisplayValue(const ISch_GraphicalObject& AObject) const {
  if (NetLinkKind != eNetLink_Bus) return false;
  return WriteBusBit(AObject, BitIndex, ScanPinLink->CurrentValue());
}

void TNetLink::PerformUpdate(const TDocumentLink& ADocumentLink, const TControlFreeWatch& Alive) const {
  const IDocument document = ADocumentLink.Document;
  const IUnifiedDataModel model = UnifiedDataModel();
  if (Alive.Freed()) return;
  // Closed whatever happens: the host's batches stay balanced when the panel went too.
  TDataModelBatch batch(model, ScanPinLink->OwedBatchCloses, &Alive);
  if (!Alive.Freed()) WriteHighlights(model, document, Alive);
  batch.Close();
}

void TNetLink::WriteHighlights(const IUnifiedDataModel& AModel, const IDocument& ADocument,
                               const TControlFreeWatch& Alive) const {
  if (!AModel || !ExistsOnDocument(ADocument, Alive) || Alive.Freed()) return;
  // What the writes need, taken first: any of them may let the link go.
  const INet targetNet = TargetNet;
  const TScanPinLink* const pin = ScanPinLink;
  const int32_t value = pin->CurrentValue();
  if (Alive.Freed()) return;
  const WideString kind = ADocument.GetKind();
  if (Alive.Freed()) return;
  // Marked before the first write: a write the host fails half-way may still have landed.
  ScanPinLink->HighlightsWritten = true;
  if (SameTextIgnoringCase(kind, WideString(host::kDocumentKindSCH))) {
    const auto write = [&](const WideString& id) {
      if (Alive.Freed() || !pin->UpdateEnabled()) return;
      ScanPinLink->NoteWritten(ScanPinLink->WrittenSchematicIds, id);
      const auto object = RecordAs<ISch_GraphicalObject>(FindModelObject(AModel, id));
      if (!Alive.Freed() && object && !UpdateBusDisplayValue(object)) object.SetLiveHighlightValue(IntToStr(value));
    };
    for (int32_t i = 0, n = targetNet.GetObjectCount(); i < n && !Alive.Freed(); ++i)
      if (const IDMObject object = targetNet.GetObject(i)) write(object.GetUniqueId());
    const auto writeLines = [&](const INet& net) {
      for (int32_t i = 0, n = Alive.Freed() ? 0 : net.GetLineCount(); i < n && !Alive.Freed(); ++i)
        if (const ILine line = net.GetLine(i)) write(line.ToDMObject().GetUniqueId());
    };
    writeLines(targetNet);
    if (Alive.Freed()) return;
    const INet bus = targetNet.GetBusNet();
    if (!bus || Alive.Freed()) return;
    // A wire on a bit of a bus links the bus too: that link writes the bus's
    // wires with the bus value, which a single pin's value would spoil.
    const bool busLinked =
        NetLinkKind == eNetLink_Wire &&
        std::any_of(pin->NetLinks.begin(), pin->NetLinks.end(), [&](const auto& link) {
          return link->NetLinkKind == eNetLink_Bus && SameHostObject(link->TargetNet, bus);
        });
    if (!busLinked) writeLines(bus);
  } else if (SameTextIgnoringCase(kind, WideString(host::kDocumentKindPCB))) {
    const WideString key = targetNet.GetModelKey();
    if (Alive.Freed()) return;
    ScanPinLink->NoteWritten(ScanPinLink->WrittenBoardNetKeys, key);
    const IDMObject net = FindModelObject(AModel, key);
    if (net && !Alive.Freed()) RecordAs<IPCB_Net>(net).SetLiveHighlightValue(PCBHighlightValue(value));
  }
}

void TScanPinLink::SetUpdateEnabled(bool Value) {
  if (Value) {
    FUpdateEnabled = true;
    return;
  }
  // Off once its highlights are cleared: a clearing the host fails leaves it
  // on, and the next cycle writes again what the clearing reached.
  std::optional<TControlFreeWatch> alive;
  if (Panel) alive.emplace(*Panel);
  ResetAllObjectsLiveHighlightValue();
  if (!alive || !alive->Freed()) FUpdateEnabled = false;
}

void TScanPinLink::PutBackUpdateEnabled(bool Value) {
  FUpdateEnabled = Value;
  AskRewrite();
}

namespace {

// Clears what a cycle writes for Nets, inside one batch: a board net to 0; a
// net's schematic objects, its wires and its bus's wires to "". With Alive
// (the watch of the window whose host calls may let it go), the clearing
// stops there (its batch still closed). False when there was nothing to
// clear on (no data model) or the window went.
bool ClearNetHighlights(const std::vector<INet>& Nets, TOwedBatchCloses* Owed, const TControlFreeWatch* Alive) {
  const auto gone = [&] { return Alive && Alive->Freed(); };
  const IUnifiedDataModel model = UnifiedDataModel();
  if (!model || gone()) return false;
  TDataModelBatch batch(model, Owed, Alive);
  const auto clear = [&](const WideString& id) {
    if (gone()) return;
    if (const IDMObject found = FindModelObject(model, id); found && !gone())
      RecordAs<ISch_GraphicalObject>(found).SetLiveHighlightValue(L"");
  };
  const auto clearLines = [&](const INet& net) {
    for (int32_t i = 0, n = gone() ? 0 : net.GetLineCount(); i < n && !gone(); ++i)
      if (const ILine line = net.GetLine(i)) clear(line.ToDMObject().GetUniqueId());
  };
  for (std::size_t l = 0; l < Nets.size() && !gone(); ++l) {
    const INet& net = Nets[l];
    if (const IDMObject pcbNet = FindModelObject(model, net.GetModelKey())) {
      if (!gone()) RecordAs<IPCB_Net>(pcbNet).SetLiveHighlightValue(0);
      continue;
    }
    for (int32_t i = 0, n = gone() ? 0 : net.GetObjectCount(); i < n && !gone(); ++i)
      if (const IDMObject object = net.GetObject(i)) clear(object.GetUniqueId());
    clearLines(net);
    if (gone()) break;
    if (const INet bus = net.GetBusNet()) clearLines(bus);
  }
  batch.Close();
  return !gone();
}

}  // namespace

std::vector<INet> TScanPinLink::Nets() const {
  std::vector<INet> nets;
  for (const auto& link : NetLinks) nets.push_back(link->TargetNet);
  return nets;
}

void TScanPinLink::ResetAllObjectsLiveHighlightValue() {
  if (NetLinks.empty()) {
    HighlightsWritten = false;
    return;
  }
  // The documents no longer show the last value written: the next cycle
  // writes the pin again, also when the host cuts this clearing short.
  AskRewrite();
  // Each host call may let the panel go, this link with it: the clearing stops there.
  std::optional<TControlFreeWatch> alive;
  if (Panel) alive.emplace(*Panel);
  if (!ClearNetHighlights(Nets(), OwedBatchCloses, alive ? &*alive : nullptr)) return;
  HighlightsWritten = false;
  WrittenSchematicIds.clear();
  WrittenBoardNetKeys.clear();
}

void TScanPinLink::NoteWritten(std::vector<WideString>& Written, const WideString& Id) {
  if (std::find(Written.begin(), Written.end(), Id) == Written.end()) Written.push_back(Id);
}

void TScanPinLink::ResetOrOweHighlights() {
  try {
    ResetAllObjectsLiveHighlightValue();
  } catch (...) {
    // What the link wrote, by the model's identifiers: the link goes with the
    // panel, and the objects are looked up afresh (those gone are skipped).
    // Outside a batch: one the host would not close would be opened again at
    // every try.
    CloseOrOwe([schematic = WrittenSchematicIds, boards = WrittenBoardNetKeys] {
      const IUnifiedDataModel model = UnifiedDataModel();
      if (!model) return;
      for (const WideString& id : schematic)
        if (const IDMObject found = FindModelObject(model, id)) RecordAs<ISch_GraphicalObject>(found).SetLiveHighlightValue(L"");
      for (const WideString& key : boards)
        if (const IDMObject found = FindModelObject(model, key)) RecordAs<IPCB_Net>(found).SetLiveHighlightValue(0);
    });
    throw;
  }
}

void THardDevicePinsPanel::HandleTimerEvent(uint32_t TimerID) {
  // A tick the host queued before Live Update was unticked would write every
  // highlight again, their last values having been cleared.
  const bool liveUpdate = CheckBox_ScanPins && CheckBox_ScanPins->Checked();
  // A rebuild still pending holds the documents (their links are gone until
  // it runs), not the pins: the list and the pictures keep showing the chip.
  if (TimerID == ScanPinTimerID && liveUpdate) ScanPins();
}

void THardDevicePinsPanel::ScanPins() {
  if (!Visible() || !JTagDevice || FWriting) return;
  // Links still of another description than the one the device samples (a
  // reload the host cut short) would show its values as the old pins': they
  // show none until the links are made again.
  if (FLinkedEntity.ToPointer() != BSDLEntity.ToPointer()) {
    WhileWriting([&] { ShowNoPinValues(); });
    return;
  }
  if (!BSDLEntity) return;
  WhileWriting([&] { ScanPinsCycle(); });
}

void THardDevicePinsPanel::ShowNoPinValues() {
  const auto empty = [&](auto& self, TdxTreeListNode* row) -> void {
    SetCellText(row, PinColumn_Value, WideString());
    for (int i = 0; i < row->Count(); ++i) self(self, row->GetItem(i));
  };
  for (int i = 0; i < PinList->Count(); ++i) empty(empty, PinList->GetItem(i));
  // A clearing's host call may let the panel go: the pictures are left then.
  TControlFreeWatch alive(*this);
  if (!ClearWrittenHighlights() || alive.Freed()) return;
  if (!FHighPins.empty() || !FSymbolHighPins.empty() || !FFootprintHighPins.empty()) ClearPictureHighlights();
}

void THardDevicePinsPanel::WhileWriting(const std::function<void()>& Write) {
  if (FWriting) {
    Write();
    return;
  }
  RunMarked(FWriting, Write);
}

void THardDevicePinsPanel::RunMarked(bool& Mark, const std::function<void()>& Work) {
  // A host call inside the work may let the panel go (its messages run
  // there): then nothing of it is left to mark or to hand what waited.
  TControlFreeWatch alive(*this);
  Mark = true;
  try {
    Work();
  } catch (...) {
    if (alive.Freed()) throw;
    // The work's error is the one reported; what waited is still handled,
    // and an error of its own is not raised over it.
    Mark = false;
    try {
      HandleDeferred();
    } catch (...) {
    }
    throw;
  }
  if (alive.Freed()) return;
  Mark = false;
  HandleDeferred();
}

bool THardDevicePinsPanel::PutOffWhileWriting(std::function<void()> Later) {
  if (!FWriting) return false;
  FDeferred.push_back(std::move(Later));
  return true;
}

bool THardDevicePinsPanel::PutOffWhileLinksInUse(std::function<void()> Later) {
  if (!FWriting && !FRebuilding) return false;
  FDeferred.push_back(std::move(Later));
  return true;
}

void THardDevicePinsPanel::ScanPinsCycle() {
  // Any host call of the cycle may let the panel go (the host runs its
  // messages there, as one that shows progress does): the cycle stops there.
  TControlFreeWatch alive(*this);
  FOwedBatchCloses.Settle(&alive);
  if (alive.Freed()) return;
  // The host samples the device and stores every value in the description before it returns.
  (void)JTagDevice.AssignBSDLEntity(BSDLEntity);
  if (alive.Freed()) return;
  UpdatePinValues();
  if (alive.Freed()) return;
  HighlightActivePins();
  if (alive.Freed()) return;
  UpdateLinkedDocuments();
}

void THardDevicePinsPanel::HandleDeferred() {
  // A write inside a rebuild leaves what waited to the rebuild's end.
  if (FWriting || FRebuilding) return;
  // One that raises leaves none of the others waiting; the first error is handed on.
  TControlFreeWatch alive(*this);  // what waited may let the panel go
  TFirstError first;
  while (!FDeferred.empty()) {
    const std::function<void()> next = std::move(FDeferred.front());
    FDeferred.erase(FDeferred.begin());
    first.Run(next);
    if (alive.Freed()) break;
  }
  first.Raise();
}

void THardDevicePinsPanel::UpdatePinValues() {
  // A value is read from the description, which the host may serve: the
  // read may let the panel go, and the rows stop there.
  TControlFreeWatch alive(*this);
  const auto update = [&](auto& self, TdxTreeListNode* row) -> bool {
    if (SameTextIgnoringCase(CellText(row, PinColumn_LiveUpdate), kLiveUpdateOn)) {
      const int32_t value = row->Level() == 0 ? static_cast<TScanPinLink*>(row->Data())->CurrentValue()
                                              : static_cast<TCellWrapper*>(row->Data())->Cell().GetCurrentValue();
      if (alive.Freed()) return false;
      SetCellText(row, PinColumn_Value, IntToStr(value));
    }
    for (int i = 0; i < row->Count(); ++i)
      if (!self(self, row->GetItem(i))) return false;
    return true;
  };
  for (int i = 0; i < PinList->Count(); ++i)
    if (!update(update, PinList->GetItem(i))) return;
}

void THardDevicePinsPanel::UpdateLinkedDocuments() {
  // Each host call may let the panel go, its links with it: the writes stop there.
  TControlFreeWatch alive(*this);
  std::vector<TScanPinLink*> wentLow, wentHigh;
  std::vector<int32_t> values;
  std::vector<uint32_t> asked;  // each pin's rewrites asked before the cycle's writes
  values.reserve(ScanPinLinks_UnSorted.size());
  asked.reserve(ScanPinLinks_UnSorted.size());
  for (const auto& link : ScanPinLinks_UnSorted) {
    asked.push_back(link->AskedRewrites);
    const int32_t value = values.emplace_back(link->CurrentValue());
    if (alive.Freed()) return;
    // A pin is updated while its row shows it on: a pin whose row a rebuild
    // the host cut short did not make yet is not.
    if (link->UpdateEnabled() && link->TreeNode && value != link->LastValue)
      (value == 0 ? wentLow : wentHigh).push_back(link.get());
  }
  if (!wentLow.empty() || !wentHigh.empty()) {
    try {
      // A pin that went high is written after one that went low: it wins on a shared net.
      for (int d = 0; d < DocumentLinks->Count(); ++d) {
        const auto* document = static_cast<const TDocumentLink*>(DocumentLinks->Objects(d));
        for (const auto* pins : {&wentLow, &wentHigh})
          for (const TScanPinLink* link : *pins)
            for (const auto& netLink : link->NetLinks) {
              // A pin the host switched off inside the cycle stays cleared.
              if (link->UpdateEnabled()) netLink->PerformUpdate(*document, alive);
              if (alive.Freed()) return;
            }
      }
    } catch (...) {
      // Objects written before the failure show values the last values do
      // not: the next cycle writes every pin again.
      if (!alive.Freed()) MarkEveryPinToBeWrittenAgain();
      throw;
    }
  }
  // A pin asked to be written again meanwhile (switched on, or cleared, from
  // inside a host call of the writes) keeps the ask for the next cycle.
  for (std::size_t i = 0; i < ScanPinLinks_UnSorted.size(); ++i)
    if (ScanPinLinks_UnSorted[i]->AskedRewrites == asked[i]) ScanPinLinks_UnSorted[i]->LastValue = values[i];
  const WideString board = BoardPCBDocumentPath();
  if (alive.Freed() || board.empty()) return;
  if (const IPCB_ServerInterface pcb = GetPCBServer(); pcb && !alive.Freed()) pcb.RefreshDocument(board);
}

WideString THardDevicePinsPanel::BoardPCBDocumentPath() const {
  return BoardLevel_PCBDocument ? BoardLevel_PCBDocument.GetFullPath() : WideString();
}

bool THardDevicePinsPanel::ClearWrittenHighlights() {
  if (std::none_of(ScanPinLinks_UnSorted.begin(), ScanPinLinks_UnSorted.end(),
                   [](const auto& link) { return link->HighlightsWritten; }))
    return true;
  TControlFreeWatch alive(*this);  // a clearing's host call may let the panel go
  WhileWriting([&] {
    MarkEveryPinToBeWrittenAgain();
    for (const auto& link : ScanPinLinks_UnSorted)
      if (link->HighlightsWritten) {
        link->ResetAllObjectsLiveHighlightValue();
        if (alive.Freed()) return;
      }
  });
  return !alive.Freed();
}

void THardDevicePinsPanel::MarkEveryPinToBeWrittenAgain() {
  // A clearing the host cuts short may have cleared what pins not yet
  // cleared share with those it reached (a bus's wire holds every bit): each
  // pin writes its objects again at the next cycle, whatever its value did.
  for (const auto& link : ScanPinLinks_UnSorted) link->AskRewrite();
}

void THardDevicePinsPanel::ClearAllHighlights() {
  WhileWriting([&] {
    MarkEveryPinToBeWrittenAgain();
    for (const auto& link : ScanPinLinks_UnSorted) {
      link->ResetAllObjectsLiveHighlightValue();
      link->AskRewrite();
    }
  });
}

void THardDevicePinsPanel::DoHide() {
  TServerPanelForm::DoHide();
  // The documents would go on showing values the pins no longer have. A host
  // that fails the clearing fails the hiding: the panel stays shown and live.
  ClearHighlightsWhileHidden();
  // The details dropped down float in a window of their own, which hiding
  // the panel leaves on the screen: they are put away with it.
  if (Button_BSDL->PopupHolder() || Button_BSDL->ArrowButtonPressed())
    Button_BSDL->Perform(TXPSplitButton::WM_HIDEPOPUP);
}

void THardDevicePinsPanel::ClearHighlightsWhileHidden() {
  // A hide inside a write (the host runs its messages in a call) clears once it ends.
  if (PutOffWhileWriting([this] { ClearHighlightsWhileHidden(); })) return;
  if (Visible()) return;
  // What an "Update" wrote with Live Update unticked too; the first cycle once
  // shown writes every pin again.
  if (std::any_of(ScanPinLinks_UnSorted.begin(), ScanPinLinks_UnSorted.end(),
                  [](const auto& link) { return link->LastValue != -1 || link->HighlightsWritten; }))
    ClearAllHighlights();
}

void THardDevicePinsPanel::StartPCBLiveHighlight() {
  if (!CheckBox_ScanPins->Checked()) return;
  TControlFreeWatch alive(*this);
  const WideString board = BoardPCBDocumentPath();
  if (board.empty() || alive.Freed()) return;
  const IPCB_ServerInterface pcb = GetPCBServer();
  if (!pcb || alive.Freed()) return;
  ++gLiveStarts;
  pcb.StartLiveHighlight(board);
}

void THardDevicePinsPanel::StopPCBLiveHighlight(const IDocument& Board) {
  if (!Board || !CheckBox_ScanPins || !CheckBox_ScanPins->Checked()) return;
  StopBoardLiveHighlight(Board);
}

void THardDevicePinsPanel::EndLiveUpdate() {
  // Each step is made whatever the others answer; a host that fails is
  // reported once, by its first error.
  TFirstError first;
  const bool live = CheckBox_ScanPins && CheckBox_ScanPins->Checked();
  // As unticking does: no pin value stays on the user's documents (those an
  // "Update" wrote with Live Update unticked neither), and the servers leave
  // their live modes.
  const bool written = std::any_of(ScanPinLinks_UnSorted.begin(), ScanPinLinks_UnSorted.end(),
                                   [](const auto& link) { return link->LastValue != -1 || link->HighlightsWritten; });
  if (live || written)
    for (const auto& link : ScanPinLinks_UnSorted) first.Run([&] { link->ResetOrOweHighlights(); });
  if (live) {
    // A stop the host refuses is asked again later: the panel is going.
    first.Run([&] { StopSchematicLiveUpdate(); });
    if (const IDocument board = BoardLevel_PCBDocument) first.Run([&] { StopBoardLiveHighlight(board); });
  }
  // The batches the host refused to close are closed, as the next cycle would
  // have; those it still refuses the module owes from here on.
  first.Run([&] { FOwedBatchCloses.Settle(); });
  FOwedBatchCloses.HandOver();
  CallGuarded(this, [&] { first.Raise(); });
}

void THardDevicePinsPanel::RebuildIgnoringNotifications() {
  if (PutOffWhileLinksInUse([this] { RebuildIgnoringNotifications(); })) return;
  IgnoreNotifications = true;
  try {
    Rebuild();
  } catch (...) {
    IgnoreNotifications = false;
    throw;
  }
  IgnoreNotifications = false;
}

void THardDevicePinsPanel::ClearUnticked() {
  TControlFreeWatch alive(*this);
  ClearAllHighlights();  // the next cycle writes them again
  if (!alive.Freed()) ClearPictureHighlights();
}

void THardDevicePinsPanel::CheckBox_ScanPinsClick(TObject*) {
  // The box switched again from inside one of the switch's host calls raises
  // no click of its own (it is still in this one): the switch is made again
  // for the state the box ends in.
  for (;;) {
    const bool on = CheckBox_ScanPins->Checked();
    if (!SwitchLiveUpdate(on) || CheckBox_ScanPins->Checked() == on) return;
  }
}

bool THardDevicePinsPanel::SwitchLiveUpdate(bool on) {
  const int32_t timerId = int32_t(ScanPinTimerID);
  // Each step asks the host, which may let the panel go meanwhile: it stops there.
  TControlFreeWatch alive(*this);
  // What was switched so far, switched back when a later step fails.
  ITimerManager switchedTimers;
  ISch_ServerInterface switchedSch;
  IPCB_ServerInterface stoppedPCB;
  WideString board;
  try {
    if (!on) {
      // Unticked inside a write (the host runs its messages in a call): the
      // write's own values would land after the clearing, which therefore
      // comes once the write ends, as a hiding's does.
      if (!PutOffWhileWriting([this] { ClearUnticked(); })) ClearUnticked();
    }
    if (alive.Freed()) return false;
    if (const IClient client = GetHostClient())
      if (const ITimerManager timers = client.GetTimerManager()) {
        timers.SetTimerEnabled(timerId, on);
        switchedTimers = timers;
      }
    if (alive.Freed()) return false;
    if (const ISch_ServerInterface sch = GetSchematicServer()) {
      if (on) ++gLiveStarts;
      sch.SetLiveUpdate(on);
      switchedSch = sch;
    }
    if (alive.Freed()) return false;
    board = BoardPCBDocumentPath();
    if (alive.Freed()) return false;
    if (!board.empty())
      if (const IPCB_ServerInterface pcb = GetPCBServer()) {
        if (on) {
          // Links pending: the rebuild below starts the board it links.
          if (!RebuildRequired) {
            ++gLiveStarts;
            pcb.StartLiveHighlight(board);
          }
        } else {
          pcb.StopLiveHighlight(board);
          stoppedPCB = pcb;
          pcb.RefreshDocument(board);
        }
      }
  } catch (...) {
    // Live update stays as it was, all its parts together; the first error
    // is the one reported. Inside its own click, the box changes back without
    // another click.
    if (stoppedPCB || (switchedSch && !on)) ++gLiveStarts;
    if (stoppedPCB) Guard([&] { stoppedPCB.StartLiveHighlight(board); });
    if (switchedSch) Guard([&] { switchedSch.SetLiveUpdate(!on); });
    if (switchedTimers) Guard([&] { switchedTimers.SetTimerEnabled(timerId, !on); });
    if (!alive.Freed()) CheckBox_ScanPins->SetChecked(!on);
    throw;
  }
  if (alive.Freed()) return false;
  // Switched: nothing is left for a rebuild to resume.
  FResumeLiveUpdate = false;
  if (RebuildRequired) RebuildIgnoringNotifications();
  return !alive.Freed();
}

bool THardDevicePinsPanel::LiveUpdateNet(const INet& ANet, bool AUpdateEnabled) {
  bool matched = false;
  WhileWriting([&] { matched = LiveUpdateNetNow(ANet, AUpdateEnabled); });
  return matched;
}

bool THardDevicePinsPanel::LiveUpdateNetNow(const INet& ANet, bool AUpdateEnabled) {
  std::vector<TdxTreeListNode*> rows;
  for (int i = 0; i < PinList->Count(); ++i) {
    TdxTreeListNode* row = PinList->GetItem(i);
    const auto* link = static_cast<const TScanPinLink*>(row->Data());
    if (link && std::any_of(link->NetLinks.begin(), link->NetLinks.end(),
                            [&](const auto& netLink) { return SameHostObject(netLink->TargetNet, ANet); }))
      rows.push_back(row);
  }
  if (rows.empty()) return false;
  TControlFreeWatch alive(*this);
  DropSwitchEdit(rows);
  if (alive.Freed()) return true;
  if (SwitchPinRows(rows, AUpdateEnabled) && !alive.Freed()) PinList->Invalidate();
  return true;
}

// ---- Host notifications

namespace {

// What a document notification names: projects of the three kinds and a document.
struct TNotified {
  IProject FPGAProject, PCBProject, EmbeddedProject;
  IDocument Document;
  bool AnyProject() const { return FPGAProject || PCBProject || EmbeddedProject; }
  bool Any() const { return AnyProject() || Document; }
};

void TakeProject(TNotified& Found, const IWorkspace& Workspace, const WideString& Path, const WideString& Kind) {
  const std::pair<std::wstring_view, IProject TNotified::*> kinds[] = {
      {host::kDocumentKindFPGAProject, &TNotified::FPGAProject},
      {host::kDocumentKindPCBProject, &TNotified::PCBProject},
      {host::kDocumentKindEmbeddedProject, &TNotified::EmbeddedProject}};
  for (const auto& [name, field] : kinds)
    if (SameTextIgnoringCase(Kind, WideString(name))) Found.*field = Workspace.GetProjectByPath(Path);
}

// The project or document the notification's server document is.
TNotified NotifiedObjects(const IServerDocument& Document) {
  TNotified found;
  const IWorkspace workspace = GetHostWorkspace();
  if (!workspace) return found;
  const WideString path = Document.GetFileName(), kind = Document.GetKind();
  TakeProject(found, workspace, path, kind);
  if (SameTextIgnoringCase(kind, WideString(host::kDocumentKindSCH)) ||
      SameTextIgnoringCase(kind, WideString(host::kDocumentKindPCB)))
    found.Document = workspace.GetDocumentByPath(path);
  return found;
}

// The project the notification's server document is, or the project of the document it is.
TNotified NotifiedProjects(const IServerDocument& Document) {
  TNotified found;
  const IWorkspace workspace = GetHostWorkspace();
  if (!workspace) return found;
  const WideString path = Document.GetFileName();
  TakeProject(found, workspace, path, Document.GetKind());
  if (found.AnyProject()) return found;
  const IDocument document = workspace.GetDocumentByPath(path);
  const IProject project = document ? document.GetProject() : IProject();
  const IClient client = GetHostClient();
  if (!project || !client) return found;
  const WideString projectPath = project.GetFullPath();
  const IServerDocument projectDocument = client.GetDocumentByPath(projectPath);
  if (projectDocument) TakeProject(found, workspace, projectPath, projectDocument.GetKind());
  return found;
}

}  // namespace

void THardDevicePinsPanel::ReceiveNotification(const INotification& ANotification) {
  if (!ANotification) return;
  if (PutOffWhileWriting([this, ANotification] { ReceiveNotification(ANotification); })) return;
  const WideString kind = ANotification.GetKind();
  if (SameTextIgnoringCase(kind, WideString(host::kNotificationKindDocument)))
    ReceiveDocumentNotification(ANotification);
  else if (SameTextIgnoringCase(kind, WideString(host::kNotificationKindFramework)))
    ReceiveFrameworkNotification(ANotification);
}

void THardDevicePinsPanel::ReloadGenericDescription() {
  // In this order: nothing of the old description is used once the new one is fetched.
  JTagDevice.ResetBSDLEntity();
  BSDLEntity = JTagDevice.GetBSDLEntity();
  FSchLibraryPath.clear();
  CreateViews();
  ResetLinks();
  Rebuild();
}

void THardDevicePinsPanel::ReceiveFrameworkNotification(const INotification& ANotification) {
  if (IgnoreNotifications || FPrevNotification.IsSame(ANotification)) return;
  IgnoreNotifications = true;
  try {
    switch (ANotification.GetCode()) {
      case 3:  // relink when links are pending
        if (RebuildRequired) Rebuild();
        break;
      case 6:  // a generic device's description may have changed
        if (IsGenericDevice() && JTagDevice) ReloadGenericDescription();
        break;
      default:
        break;
    }
  } catch (...) {
    IgnoreNotifications = false;
    throw;
  }
  IgnoreNotifications = false;
  // Only a notification handled to its end counts as handled: one whose
  // handling a host call failed is handled again when the host gives it again.
  FPrevNotification.Remember(ANotification);
}

void THardDevicePinsPanel::ReceiveDocumentNotification(const INotification& ANotification) {
  if (IgnoreNotifications) return;
  const IDataForDocumentNotification data = ANotification.GetNotificationData();
  const IServerDocument document = data ? data.GetServerDocument() : IServerDocument();
  if (!document) return;
  IgnoreNotifications = true;
  // The codes are the host's; the panel knows only what each asks of it.
  try {
    switch (ANotification.GetCode()) {
      case 1: {  // a board document of the combo's component project
        const TNotified found = NotifiedObjects(document);
        // The board's path, not the board: a host call below may carry a
        // rebuild that makes the board list anew.
        const TPCBComponentInfo* board =
            FPCBComponentInfoManager->GetPCBComponentInfoFromDescription(ComboBox_PCBComponent->Text());
        const std::optional<WideString> boardPath = board ? std::optional(board->FProjectPath) : std::nullopt;
        const IProject project = found.Document ? found.Document.GetProject() : IProject();
        if (boardPath && project && SameTextIgnoringCase(project.GetFullPath(), *boardPath) &&
            SameTextIgnoringCase(found.Document.GetKind(), WideString(host::kDocumentKindPCB)))
          ResetLinks();
        break;
      }
      case 4:
      case 8: {  // a linked project or document
        const TNotified found = NotifiedObjects(document);
        if (SameHostObject(found.FPGAProject, FPGALevel_Project)) ResetLinks();
        if (SameHostObject(found.PCBProject, BoardLevel_Project)) ResetLinks();
        if (found.Document && FindDocumentLink(found.Document)) ResetLinks();
        break;
      }
      case 6: {  // a project, or a project's document: relink now
        const TNotified found = NotifiedProjects(document);
        if (!found.Any()) break;
        if (RebuildRequired || !FPGALevel_Project) ResolveFPGAProject();
        if (SameHostObject(found.FPGAProject, FPGALevel_Project)) ResetLinks();
        if (SameHostObject(found.PCBProject, BoardLevel_Project)) ResetLinks();
        if (RebuildRequired) Rebuild();
        break;
      }
      case 7: {  // a project, or a project's document: relink later
        const TNotified found = NotifiedProjects(document);
        if (SameHostObject(found.FPGAProject, FPGALevel_Project)) ResetLinks();
        if (SameHostObject(found.PCBProject, BoardLevel_Project)) ResetLinks();
        break;
      }
      default:
        break;
    }
  } catch (...) {
    IgnoreNotifications = false;
    throw;
  }
  IgnoreNotifications = false;
}

}  // namespace tvk
