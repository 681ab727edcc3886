/*
 * Finds the schematic and footprint libraries of a device and shows its symbol and footprint in
 * forms the host supplies. FindLibraries works out the library reference and name, installs the
 * library on request and returns the paths and footprint name that the drawing needs. The symbol
 * painter loads a component to count its parts, keeps one tab page with a host view for each part,
 * and sends every drawing or pin request to those views. The footprint painter has a single host
 * form and reaches the model editor anew for each request. Host calls can free the panel while
 * they run, so a TControlFreeWatch is consulted after them before members are touched again.
 */
#include "Tovik.Form.HardDeviceViewer_Painters.h"

#include "Application.h"
#include "Files.h"
#include "ZUL.HostModules.h"
#include "HostConstants.h"
#include "ZUL.Util.h"

#include <algorithm>

namespace tvk {

namespace {

// A panel that fills Parent and shows a host form, double-buffered.
TExternalFormComponent* MakeFormHolder(TComponent* owner, TWinControl* parent) {
  auto* holder = new TExternalFormComponent(owner);
  holder->SetParent(parent);
  holder->SetAlign(TAlign::alClient);
  holder->SetDoubleBuffered(true);
  return holder;
}

// A page per part, captioned by the part's letter: "Part A" to "Part Z". A
// count the host answers past them (or below none) is no symbol's.
constexpr int32_t kMaxPartPages = 26;

WideString NotFoundText(const wchar_t* picture, const WideString& reference, const WideString& library) {
  return WideString(picture) + L" with library reference " + reference + L" cannot be found in installed libraries." +
         L" Please install library " + library + L" and click here to try again.";
}

}  // namespace

// ---- Libraries

bool IsGenericDevice(const ITovikDevice& Device) {
  // An empty device counts as not generic, so callers may pass one here without a check of their
  // own.
  return Device && SameAsciiText(Device.GetFamilyName(), L"Generic");
}

// The device's own name is the default. For a generic device with a JTAG device, the generic
// device manager is asked by ID code and secondary ID, and its answer replaces the name only when
// it is not empty; a missing manager therefore leaves the default in place.
WideString LibraryReference(const ITovikDevice& Device, const IJTagDevice& JTagDevice) {
  WideString reference = Device.GetDeviceName();
  if (IsGenericDevice(Device) && JTagDevice)
    if (const IDeviceManager manager = GetHostDeviceManager())
      if (const IGenericDeviceManager generic = manager.GetGenericDeviceManager()) {
        const WideString found = generic.GetLibraryReference(JTagDevice.GetIdCode(), JTagDevice.GetSecondaryId());
        if (!found.empty()) reference = found;
      }
  return reference;
}

// The precedence is the reverse of LibraryReference: a library name the device gives itself wins,
// and the generic manager is asked only when that name is empty. The result can still be empty,
// which InstallDeviceLibrary takes as nothing to install.
WideString LibraryName(const ITovikDevice& Device, const IJTagDevice& JTagDevice) {
  WideString name = Device.GetLibraryName();
  if (name.empty() && IsGenericDevice(Device) && JTagDevice)
    if (const IDeviceManager manager = GetHostDeviceManager())
      if (const IGenericDeviceManager generic = manager.GetGenericDeviceManager())
        name = generic.GetLibraryName(JTagDevice.GetIdCode(), JTagDevice.GetSecondaryId());
  return name;
}

void InstallDeviceLibrary(const ITovikDevice& Device, const WideString& LibraryName) {
  if (LibraryName.empty()) return;
  // A relative name is looked for in the vendor's subfolder: vendor V and name Parts.x give the
  // library folder followed by V\Parts.x. No separator is put between the folder and the vendor,
  // so GetLibraryFolder has to end with one. An absolute name is used as it is.
  const WideString file =
      IsRelativePath(LibraryName) ? GetLibraryFolder() + Device.GetVendorName() + L"\\" + LibraryName : LibraryName;
  const IIntegratedLibraryManager manager = GetIntegratedLibraryManager();
  if (!FileExists(file) || !manager) return;
  manager.InstallLibrary(file);
  // A schematic library holds no footprints, so the footprint library of the same path and base
  // name is installed along with it.
  if (SameTextIgnoringCase(ExtractFileExt(file), host::kSchematicLibraryExt))
    manager.InstallLibrary(ChangeFileExt(file, host::kFootprintLibraryExt));
}

// Every return hands back what was found so far, so a caller can get a result with empty fields.
// That happens without a library manager, and also when Alive reports its window freed, after
// which neither the devices nor the manager are asked again. A null Alive means there is no window
// to watch.
TDeviceLibraries FindLibraries(const ITovikDevice& Device, const IJTagDevice& JTagDevice, bool AutoInstall,
                               const TControlFreeWatch* Alive) {
  const auto gone = [Alive] { return Alive && Alive->Freed(); };
  TDeviceLibraries found;
  const WideString reference = LibraryReference(Device, JTagDevice);
  if (gone()) return found;
  const WideString name = LibraryName(Device, JTagDevice);
  if (gone()) return found;
  // Installation comes before the search below, so that a library installed here can already be
  // found by it.
  if (AutoInstall) InstallDeviceLibrary(Device, name);
  if (gone()) return found;
  const IIntegratedLibraryManager manager = GetIntegratedLibraryManager();
  if (!manager || gone()) return found;
  WideString libraryFile;
  // This call also fills libraryFile, the file the component was found in. The footprint look-ups
  // below take it as input, so the search has to come first.
  found.SchLibraryPath = manager.FindComponentLibrary(name, reference, libraryFile);
  if (gone()) return found;
  found.FootprintName = manager.GetComponentFootprint(reference, libraryFile, host::kFootprintModelType, 0);
  if (gone()) return found;
  // An integrated library has its footprint data located by the manager. For other kinds the path
  // is derived from the library name, not from libraryFile: the same path and base name with the
  // footprint extension, so a relative name gives a relative path.
  if (SameTextIgnoringCase(ExtractFileExt(libraryFile), host::kIntegratedLibraryExt)) {
    WideString unused;
    found.DatafilePath = manager.FindFootprintDatafile(0, found.FootprintName, host::kFootprintModelType,
                                                       reference, libraryFile, unused);
  } else {
    found.DatafilePath = ChangeFileExt(name, host::kFootprintLibraryExt);
  }
  return found;
}

WideString SymbolNotFoundText(const WideString& LibraryReference, const WideString& LibraryName) {
  return NotFoundText(L"Schematic symbol", LibraryReference, LibraryName);
}

WideString FootprintNotFoundText(const WideString& LibraryReference, const WideString& LibraryName) {
  return NotFoundText(L"Footprint model", LibraryReference, LibraryName);
}

// ---- TSchComponentPainter

TSchComponentPainter::TSchComponentPainter(TWinControl* AParent, const IComponentPinSelectionListener& Listener)
    : FParent(AParent), FListener(Listener) {
  // The page control is made without an owner and held by this painter, while AParent is its
  // parent window. Its life also stands for the painter's: the watches in the methods below are
  // set on it.
  FTabSheetsHolder.reset(CreateComponent<TWinXPPageControl>(nullptr));
  FTabSheetsHolder->SetTabPosition(TWinXPTabPosition::tpBottom);
  FTabSheetsHolder->SetParent(AParent);
  FTabSheetsHolder->SetAlign(TAlign::alClient);
  FTabSheetsHolder->SetDoubleBuffered(false);
}

// The order matters: the component still on loan goes back to the server first, then the pages are
// taken off the page control, and only then does the control itself go.
TSchComponentPainter::~TSchComponentPainter() {
  CallGuarded(nullptr, [&] { GiveBackLoadedComponent(); });
  RemovePartPages();
  FTabSheetsHolder.reset();
}

// Pages are rebuilt only when needed, but the drawing at the end runs on every call, so calling
// again with the same names redraws the component.
void TSchComponentPainter::SetComponent(const WideString& AComponentName, const WideString& AComponentLibPath) {
  FComponentName = AComponentName;
  FComponentLibPath = AComponentLibPath;
  // A host call may let the panel go, this painter with it (its pages'
  // holder goes too): nothing of it is touched after.
  const TControlFreeWatch alive(*FTabSheetsHolder);
  // Another component or file (a newer library found at a rebuild) may have
  // other parts: its pages follow it.
  if (FComponentPartCount == 0 || FPagesComponentName != FComponentName || FPagesLibPath != FComponentLibPath) {
    if (IClient client = GetHostClient(); client && !alive.Freed()) client.StartServer(L"Sch");
    if (alive.Freed()) return;
    const int32_t count = LoadComponent();
    if (alive.Freed()) return;
    // Pages carry nothing but a part letter and a view, so they are reused when the count is
    // unchanged: going from one two-part component to another only redraws. A count of 0 removes
    // the pages of the former component, and leaves FComponentPartCount at 0 so that the next call
    // loads again.
    if (count != FComponentPartCount || count == 0) CreatePartPages(count);
    if (alive.Freed()) return;
    // Noted only after loading and page making have succeeded. If either raises an error, the old
    // names stay and the next call for the new component does not mistake the present pages for
    // its own.
    FPagesComponentName = FComponentName;
    FPagesLibPath = FComponentLibPath;
  }
  DrawComponentPart();
}

// Answers the number of part pages to show, 0 when there is no server, no such component or the
// panel has gone. A component left from an earlier load is given back first, so at most one is on
// loan at a time.
int32_t TSchComponentPainter::LoadComponent() {
  const TControlFreeWatch alive(*FTabSheetsHolder);  // as in SetComponent
  GiveBackLoadedComponent();
  if (alive.Freed()) return 0;
  const ISch_ServerInterface server = GetSchematicServer();
  if (!server || alive.Freed()) return 0;
  ISch_Component component = server.LoadComponentFromLibrary(FComponentName, FComponentLibPath);
  if (!component || alive.Freed()) return 0;
  // Only the count stays: the loaded component goes back to the server on
  // every path, or at the next load when the server refuses it now.
  FLoadedComponent = component.ToBasicContainer();
  int32_t count = 0;
  try {
    // The count is held to the letters available: 30 parts give 26 pages, and a negative answer
    // gives 0.
    count = std::clamp(component.GetPartCount(), 0, kMaxPartPages);
  } catch (...) {
    component.Clear();
    // With the panel gone this painter may be gone too, so FLoadedComponent must not be touched
    // and the error is passed on at once.
    if (alive.Freed()) throw;
    try {
      GiveBackLoadedComponent();
    } catch (...) {
      // The count's error is the one reported.
    }
    throw;
  }
  // The local reference is released before the server is asked to destroy the object, so that none
  // is left here pointing at a destroyed component.
  component.Clear();
  if (alive.Freed()) return 0;
  GiveBackLoadedComponent();
  return count;
}

// FLoadedComponent is cleared only after the server has accepted the object. Without a server, or
// when the call raises an error, it stays set and the next load or the destructor tries again.
void TSchComponentPainter::GiveBackLoadedComponent() {
  if (!FLoadedComponent) return;
  const ISch_ServerInterface server = GetSchematicServer();
  if (!server) return;
  server.DestroySchObject(FLoadedComponent);
  FLoadedComponent.Clear();
}

// Replaces all pages with Count new ones. FComponentPartCount is 0 while the work runs and gets
// its value only at the end, so an interrupted build is never taken for a complete set.
void TSchComponentPainter::CreatePartPages(int32_t Count) {
  ++FPagesMade;
  RemovePartPages();
  FComponentPartCount = 0;
  // Room for every page first: the two lists grow together.
  FTabSheetList.reserve(std::size_t(std::max(Count, 0)));
  FExternalFormComponentList.reserve(std::size_t(std::max(Count, 0)));
  // A host call may let the panel go, this painter with it: the pages stop there.
  const TControlFreeWatch alive(*FTabSheetsHolder);
  try {
    const ISch_ServerInterface server = GetSchematicServer();
    for (int32_t i = 0; i < Count && !alive.Freed(); ++i) {
      auto* sheet = new TWinXPTabSheet(FTabSheetsHolder.get());
      TExternalFormComponent* holder = MakeFormHolder(sheet, sheet);
      FTabSheetList.push_back(sheet);
      FExternalFormComponentList.push_back(holder);
      sheet->SetCaption(WideString(L"Part ") + wchar_t(L'A' + i));
      // Without a server the page is still made, but with an empty view, which ForEachView later
      // passes over.
      const IComponentPainterView view = server ? server.CreateComponentPainterView() : IComponentPainterView();
      if (view && !alive.Freed()) view.AddPinSelectionListener(FListener);
      if (alive.Freed()) return;
      holder->SetExternalForm(RecordAs<IExternalForm>(view));
      // The sheet joins the page control last, once its caption and form are in place.
      sheet->SetPageControl(FTabSheetsHolder.get());
    }
    if (alive.Freed()) return;
  } catch (...) {
    // No count without its pages: the next SetComponent loads again.
    if (!alive.Freed()) RemovePartPages();
    throw;
  }
  FComponentPartCount = Count;
}

void TSchComponentPainter::RemovePartPages() {
  while (!FTabSheetList.empty()) {
    // Both pointers leave the lists before anything is removed or deleted, so code reached from
    // those calls does not find a page that is going away.
    TWinXPTabSheet* sheet = FTabSheetList.back();
    TExternalFormComponent* holder = FExternalFormComponentList.back();
    FTabSheetList.pop_back();
    FExternalFormComponentList.pop_back();
    if (FTabSheetsHolder) FTabSheetsHolder->RemovePage(sheet);
    // The holder has the sheet as its owner and parent, so it is deleted first, while the sheet
    // still exists.
    delete holder;
    delete sheet;
  }
}

// An index outside the pages gives an empty view instead of an error.
IComponentPainterView TSchComponentPainter::PainterView(int I) const {
  if (I < 0 || I >= int(FExternalFormComponentList.size())) return IComponentPainterView();
  return RecordAs<IComponentPainterView>(FExternalFormComponentList[std::size_t(I)]->ExternalForm());
}

template <class F>
void TSchComponentPainter::ForEachView(F&& f) const {
  if (!FTabSheetsHolder) return;
  // A view's host call may let the panel go, and this painter with it (its
  // pages' holder goes too): the views stop there.
  const TControlFreeWatch alive(*FTabSheetsHolder);
  // The list size is read again on each pass and the watch is tested before it, because f may
  // change the pages or free the painter.
  for (int i = 0; !alive.Freed() && i < int(FExternalFormComponentList.size()); ++i)
    if (const IComponentPainterView view = PainterView(i)) f(view, i);
}

void TSchComponentPainter::DrawComponentPart() {
  ForEachView([&](const IComponentPainterView& view, int i) {
    // Pages count from 0 and the host's parts from 1: the page "Part A" has i = 0 and draws part
    // 1.
    view.DrawComponentPart(FComponentName, FComponentLibPath, i + 1, true);
  });
}

void TSchComponentPainter::HighlightPins(const WideString& APinNameList) {
  ForEachView([&](const IComponentPainterView& view, int) { view.HighlightPins(APinNameList, 255, 0); });
}

void TSchComponentPainter::ShowAllPins() {
  ForEachView([](const IComponentPainterView& view, int) { view.ShowAllPins(); });
}

void TSchComponentPainter::ShowSpecifiedPinsOnly(const WideString& APinNameList) {
  ForEachView([&](const IComponentPainterView& view, int) { view.ShowSpecifiedPinsOnly(APinNameList); });
}

void TSchComponentPainter::ShowPinsAsSelected(const WideString& APinNameList) {
  ForEachView([&](const IComponentPainterView& view, int) { view.ShowPinsAsSelected(APinNameList); });
}

void TSchComponentPainter::RenameSpecifiedPins(const WideString& APinNamesParam) {
  ForEachView([&](const IComponentPainterView& view, int) { view.RenameSpecifiedPins(APinNamesParam); });
}

void TSchComponentPainter::Hide() { FTabSheetsHolder->SetVisible(false); }

void TSchComponentPainter::Show() { FTabSheetsHolder->SetVisible(true); }

// ---- TPCBFootprintPainter

TPCBFootprintPainter::TPCBFootprintPainter(TWinControl* AParent)
    : FParent(AParent), FModelType(host::kFootprintModelType) {
  // The application is the owner and FParent the parent window, so the holder can go either with
  // the panel or through this painter's destructor.
  FExternalFormComponent = MakeFormHolder(&Application(), FParent);
  // A host call below may let the panel go: the holder goes with its section.
  const TControlFreeWatch alive(*FExternalFormComponent);
  try {
    CreateEditorForm(alive);
  } catch (...) {
    // No destructor runs for a painter that was not made: its holder goes
    // here, unless it went with the panel.
    if (!alive.Freed()) delete FExternalFormComponent;
    throw;
  }
  if (alive.Freed()) {
    // The holder went with the panel. Clearing the pointer keeps the destructor from deleting it a
    // second time and makes Hide and Show do nothing; clearing the form makes DrawFootprintModel
    // do nothing.
    FExternalFormComponent = nullptr;
    FExternalForm.Clear();
  }
}

// The member is already null while the holder is being deleted, so nothing reached from the
// deletion can use it.
TPCBFootprintPainter::~TPCBFootprintPainter() { delete std::exchange(FExternalFormComponent, nullptr); }

// Each step needs the one before: the model type names its server, the server is started, and then
// the type is asked for the editor that supplies the form. When a step yields nothing,
// FExternalForm stays empty.
void TPCBFootprintPainter::CreateEditorForm(const TControlFreeWatch& Alive) {
  const IModelTypeManager manager = GetModelTypeManager();
  const IModelType type = manager ? manager.GetModelType(FModelType) : IModelType();
  if (!type || Alive.Freed()) return;
  if (IClient client = GetHostClient()) client.StartServer(type.GetServerName());
  if (Alive.Freed()) return;
  if (const IModelEditor editor = type.GetModelEditor(); editor && !Alive.Freed()) {
    FExternalForm = editor.GetExternalForm();
    if (!Alive.Freed()) FExternalFormComponent->SetExternalForm(FExternalForm);
  }
}

// The editor is looked up for each use and not stored; the result is empty when the manager or the
// model type is missing, so callers test it.
IModelEditor TPCBFootprintPainter::ModelEditor() const {
  const IModelTypeManager manager = GetModelTypeManager();
  const IModelType type = manager ? manager.GetModelType(FModelType) : IModelType();
  return type ? type.GetModelEditor() : IModelEditor();
}

// Drawing needs both the footprint name and its data file. When either is empty the holder is
// hidden, so that the footprint drawn before does not stay on view. Drawing makes the holder
// visible again, even after Hide.
void TPCBFootprintPainter::DrawFootprintModel() {
  if (!FFootprintName.empty() && !FFootprintDatafilePath.empty()) {
    if (!FExternalForm) return;
    FExternalFormComponent->SetVisible(true);
    // The editor's look-up may let the panel go, this painter with it (its holder goes too).
    const TControlFreeWatch alive(*FExternalFormComponent);
    if (const IModelEditor editor = ModelEditor(); editor && !alive.Freed())
      editor.DrawFootprintModel(FExternalForm, FFootprintName, FFootprintDatafilePath);
  } else if (FExternalForm) {
    FExternalFormComponent->SetVisible(false);
  }
}

void TPCBFootprintPainter::HighlightPins(const WideString& APinNameList) {
  if (const IModelEditor editor = ModelEditor())
    IHighlightedModelEditor::FromModelEditor(editor).HighlightPins(FExternalForm, APinNameList, 0, 255);
}

void TPCBFootprintPainter::ShowSpecifiedPinsOnly(const WideString& APinNameList) {
  if (const IModelEditor editor = ModelEditor())
    IHighlightedModelEditor::FromModelEditor(editor).ShowSpecifiedPinsOnly(FExternalForm, APinNameList);
}

void TPCBFootprintPainter::ShowPinsAsSelected(const WideString& APinNameList) {
  if (const IModelEditor editor = ModelEditor())
    IHighlightedModelEditor::FromModelEditor(editor).ShowPinsAsSelected(FExternalForm, APinNameList);
}

void TPCBFootprintPainter::RegisterSelectionChangedListener(const IModelEditorSelectionListener& AListener) {
  if (const IModelEditor editor = ModelEditor())
    IHighlightedModelEditor::FromModelEditor(editor).RegisterSelectionChangedListener(FExternalForm, AListener);
}

void TPCBFootprintPainter::Hide() {
  if (FExternalFormComponent) FExternalFormComponent->SetVisible(false);
}

void TPCBFootprintPainter::Show() {
  if (FExternalFormComponent) FExternalFormComponent->SetVisible(true);
}

}  // namespace tvk
