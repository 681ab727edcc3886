/*
 * Builds an in-memory design and serves it through dispatch handlers, each property being an id
 * with an answer attached. The builder methods create items that FItems keeps, then link them with
 * plain pointers: Append for counted lists, Refer for single objects. They take their parents as
 * arguments, so work runs from project to document to net, then to ports, pins and lines. The
 * constructor publishes the workspace, schematic server and kind lookup to the outside, and the
 * destructor withdraws them, so the design must outlive any use of its items.
 */
#include "SimDesign.h"

#include "SimLiveUpdate.h"
#include "sdk/HostConstants.h"

#include <cwctype>

namespace hostsim {

namespace {

// Compares without regard to case but does not normalise separators: C:\a.x matches c:\A.X, while
// C:/a.x does not. The size check comes first so that indexing b by a's length stays in range.
bool SamePath(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::towupper(a[i]) != std::towupper(b[i])) return false;
  return true;
}

// Accepts either separator and takes what follows the last one; a path without any is returned
// whole, and one that ends in a separator gives an empty name.
std::wstring FileNameOf(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

using TSetWorkspace = void(__stdcall*)(IDispatch*);

// Answers null both when the module cannot be loaded and when it lacks the export, so callers have
// one test to make.
TSetWorkspace WorkspaceSetter(const std::wstring& systemFolder) {
  // The module stays loaded: the module under test finds it by name.
  HMODULE module = LoadLibraryW((systemFolder + L"\\HostWorkspace.dll").c_str());
  return module ? reinterpret_cast<TSetWorkspace>(reinterpret_cast<void*>(GetProcAddress(module, "HostSim_SetWorkspace")))
                : nullptr;
}

}  // namespace

// The first child under itemId registers the count and item handlers, which take over from a fixed
// count of 0 set earlier; later children just join the list. The countId of those later calls is
// not looked at, so a pair of ids must be used consistently.
void SimDesignItem::Append(DISPID countId, DISPID itemId, SimDesignItem* child) {
  for (auto& [id, list] : FLists)
    if (id == itemId) {
      list.push_back(child);
      return;
    }
  FLists.emplace_back(itemId, std::vector<SimDesignItem*>{child});
  // The handler captures the id and looks the list up when called. A captured reference to the
  // list would dangle once FLists grows, and a captured size would miss later children.
  Serve(countId, "", [this, itemId](std::vector<VARIANT*>&, VARIANT* result) {
    SetResultInt(result, long(List(itemId).size()));
    return S_OK;
  });
  Serve(itemId, "i", [this, itemId](std::vector<VARIANT*>& args, VARIANT* result) {
    const auto& list = List(itemId);
    const long index = args[0]->lVal;
    // An index outside the list answers a null object with S_OK, not an error. With two children,
    // 0 and 1 give items, while 2 and -1 give null.
    SetResultObject(result, index >= 0 && std::size_t(index) < list.size() ? list[std::size_t(index)] : nullptr);
    return S_OK;
  });
}

// An unknown id gives a shared empty list, so callers need no separate case. The reference holds
// until Append starts a list for another id, which may move the entries of FLists.
const std::vector<SimDesignItem*>& SimDesignItem::List(DISPID itemId) const {
  static const std::vector<SimDesignItem*> none;
  for (const auto& [id, list] : FLists)
    if (id == itemId) return list;
  return none;
}

// The handler keeps a bare pointer, so the object must live as long as this item can be asked.
// Null is a valid answer for "no such object", and calling again with the same id points it
// elsewhere.
void SimDesignItem::Refer(DISPID id, SimDesignItem* object) {
  Serve(id, "", [object](std::vector<VARIANT*>&, VARIANT* result) {
    SetResultObject(result, object);
    return S_OK;
  });
}

SimDesign::SimDesign(SimClient& client, const std::wstring& systemFolder)
    : FClient(client), FSystemFolder(systemFolder), FWorkspace(SimRef<SimDesignItem>::Adopt(new SimDesignItem)),
      FSchematicServer(SimRef<FakeHostObject>::Adopt(new FakeHostObject)),
      FDataModel(SimUnifiedDataModel::Make()) {
  using Args = std::vector<VARIANT*>;
  FWorkspace->SetServices({L"Workspace"});
  // Counted here so that an empty workspace answers 0 projects.
  FWorkspace->ReturnInt(tvk::host::kDispWorkspace_GetProjectCount, 0);
  FWorkspace->Serve(tvk::host::kDispWorkspace_GetProjectByPath, "s", [this](Args& args, VARIANT* result) {
    SetResultObject(result, FindPath(tvk::host::kDispWorkspace_GetProject, ArgString(args[0])));
    return S_OK;
  });
  FWorkspace->Serve(tvk::host::kDispWorkspace_GetDocumentByPath, "s", [this](Args& args, VARIANT* result) {
    SimDesignItem* found = nullptr;
    // The loop runs on after a match, so of two documents with the same path the one added last is
    // found; FindPath, used for projects, stops at the first.
    for (SimDesignItem* document : FDocuments)
      if (SamePath(document->Path, ArgString(args[0]))) found = document;
    SetResultObject(result, found);
    return S_OK;
  });
  FClient.Client().Serve(tvk::host::kDispClient_GetDocumentKind, "s", [this](Args& args, VARIANT* result) {
    std::wstring kind;
    // The last matching entry wins, which lets a later SetKind override an earlier one for the
    // same path.
    for (const auto& [path, known] : FKinds)
      if (SamePath(path, ArgString(args[0]))) kind = known;
    SetResultString(result, kind);
    return S_OK;
  });
  FClient.AddServerModule(std::wstring(tvk::host::kSchematicServer), FSchematicServer.Get());
  FSchematicServer->Serve(disp::SchServer_SetLiveUpdateOn, "b", [](Args&, VARIANT*) { return S_OK; });
  FWorkspace->ReturnObject(disp::Workspace_GetUnifiedDataModel, FDataModel.Get());
  // Comes last, when the workspace already has its handlers. FInstalled records that a workspace
  // was handed over, so the destructor clears it only in that case.
  if (TSetWorkspace set = WorkspaceSetter(FSystemFolder)) {
    set(FWorkspace.Get());
    FInstalled = true;
  }
}

SimDesign::~SimDesign() {
  // The workspace's handlers capture this design, so the module is given null before the design
  // goes away.
  if (FInstalled)
    if (TSetWorkspace set = WorkspaceSetter(FSystemFolder)) set(nullptr);
  // Nothing of this design stays with the client: its schematic server would
  // answer in place of one added later, and the kind handler would call a
  // design that is gone.
  FClient.RemoveServerModule(std::wstring(tvk::host::kSchematicServer), FSchematicServer.Get());
  FClient.Client().Forget(tvk::host::kDispClient_GetDocumentKind);
}

// The reference is to the heap object, not to the slot in FItems, so it stays valid as further
// items are added.
SimDesignItem& SimDesign::Make() { return *FItems.emplace_back(SimRef<SimDesignItem>::Adopt(new SimDesignItem)); }

void SimDesign::SetKind(const std::wstring& path, const std::wstring& kind) { FKinds.emplace_back(path, kind); }

SimDesignItem* SimDesign::FindPath(DISPID listId, const std::wstring& path) const {
  for (SimDesignItem* item : FWorkspace->List(listId))
    if (SamePath(item->Path, path)) return item;
  return nullptr;
}

// Starts the project with working defaults: no documents, no top-level document and a compile that
// succeeds. AddDocument and SetTopLevelAfterCompile replace these later.
SimDesignItem& SimDesign::AddProject(const std::wstring& path, const std::wstring& kind) {
  SimDesignItem& project = Make();
  project.Path = path;
  project.ReturnString(disp::Project_GetFullPath, path);
  project.ReturnString(disp::Project_GetFileName, FileNameOf(path));
  project.ReturnInt(disp::Project_GetDocumentCount, 0);
  project.Refer(disp::Project_GetTopLevelDocument, nullptr);
  project.ReturnBool(disp::Project_Compile, true);
  project.Serve(disp::Project_SetTarget, "s", [](std::vector<VARIANT*>&, VARIANT*) { return S_OK; });
  project.Serve(disp::Project_GetComponentMappings, "s", [](std::vector<VARIANT*>&, VARIANT* result) {
    SetResultObject(result, nullptr);
    return S_OK;
  });
  FWorkspace->Append(tvk::host::kDispWorkspace_GetProjectCount, tvk::host::kDispWorkspace_GetProject, &project);
  SetKind(path, kind);
  return project;
}

SimDesignItem& SimDesign::AddDocument(SimDesignItem& project, const std::wstring& path, const std::wstring& kind,
                                      bool topLevel) {
  SimDesignItem& document = Make();
  document.Path = path;
  document.ReturnString(disp::Document_GetFullPath, path);
  document.ReturnString(disp::Document_GetFileName, FileNameOf(path));
  document.ReturnString(disp::Document_GetKind, kind);
  document.Refer(disp::Document_GetProject, &project);
  document.ReturnInt(disp::Document_GetPortCount, 0);
  document.ReturnInt(disp::Document_GetComponentCount, 0);
  project.Append(disp::Project_GetDocumentCount, disp::Project_GetDocument, &document);
  // A later top-level document displaces an earlier one, since the project holds a single
  // reference.
  if (topLevel) project.Refer(disp::Project_GetTopLevelDocument, &document);
  FDocuments.push_back(&document);
  SetKind(path, kind);
  return document;
}

// Until Compile is called the project keeps answering its earlier top-level document, null by
// default; the call itself switches the answer. This imitates a project whose hierarchy is known
// only after compiling.
void SimDesign::SetTopLevelAfterCompile(SimDesignItem& project, SimDesignItem& document) {
  project.Serve(disp::Project_Compile, "", [&project, &document](std::vector<VARIANT*>&, VARIANT* result) {
    project.Refer(disp::Project_GetTopLevelDocument, &document);
    SetResultBool(result, true);
    return S_OK;
  });
}

// The net is not listed in the document; it is reached through the ports, pins or buses that refer
// to it.
SimDesignItem& SimDesign::AddNet(SimDesignItem& document, const std::wstring& name) {
  SimDesignItem& net = Make();
  // Path holds the net's name here, and AddPin reads it back as the pin's net name.
  net.Path = name;
  net.Document = &document;
  net.Refer(disp::Net_GetDocument, &document);
  net.Refer(disp::Net_GetBusNet, nullptr);
  // Index -1 and a null bus net describe a net outside any bus, until AddMemberNet sets both.
  net.ReturnInt(disp::Net_GetBusIndex, -1);
  for (DISPID count : {disp::Net_GetPinCount, disp::Net_GetObjectCount, disp::Net_GetMemberNetCount,
                       disp::Net_GetPCBPinCount, disp::Net_GetLineCount})
    net.ReturnInt(count, 0);
  net.ReturnString(disp::Net_GetModelKeyText, L"");
  net.ReturnString(disp::Item_GetUniqueId, L"");
  return net;
}

SimDesignItem& SimDesign::AddLine(SimDesignItem& net, const std::wstring& id) {
  SimDesignItem& line = Make();
  line.Document = net.Document;
  SetUniqueId(line, id);
  net.Append(disp::Net_GetLineCount, disp::Net_GetLineItem, &line);
  return line;
}

// The index is independent of the list position, which follows call order: members added with
// indexes 7 and then 6 sit at positions 0 and 1.
void SimDesign::AddMemberNet(SimDesignItem& bus, SimDesignItem& member, long index) {
  bus.Append(disp::Net_GetMemberNetCount, disp::Net_GetMemberNet, &member);
  member.Refer(disp::Net_GetBusNet, &bus);
  member.ReturnInt(disp::Net_GetBusIndex, index);
}

// Without a net the port answers null for both net properties and is listed in the document alone.
// With one it also joins the net's objects, but not its pins.
SimDesignItem& SimDesign::AddPort(SimDesignItem& document, const std::wstring& name, SimDesignItem* net,
                                  long busWidth, long busIndex, long busOrder, const std::wstring& direction) {
  SimDesignItem& port = Make();
  SetUniqueId(port, L"");
  port.ReturnString(disp::NetItem_GetPortName, name);
  port.ReturnString(disp::NetItem_GetPinName, name);
  port.ReturnString(disp::NetItem_GetPortDirection, direction);
  port.ReturnInt(disp::NetItem_GetBusWidth, busWidth);
  port.ReturnInt(disp::NetItem_GetBusIndex, busIndex);
  port.ReturnInt(disp::NetItem_GetBusOrder, busOrder);
  port.ReturnInt(disp::NetItem_GetParameterCount, 0);
  port.ReturnBool(disp::NetItem_GetIsPowerPin, false);
  port.Refer(disp::NetItem_GetHigherLevelNet, net);
  port.Refer(disp::NetItem_GetNet, net);
  port.Refer(disp::NetItem_GetDocument, &document);
  if (net) net->Append(disp::Net_GetObjectCount, disp::Net_GetObject, &port);
  document.Append(disp::Document_GetPortCount, disp::Document_GetPort, &port);
  return port;
}

void SimDesign::AddParameter(SimDesignItem& item, const std::wstring& name, const std::wstring& value) {
  SimDesignItem& parameter = Make();
  parameter.ReturnString(disp::Parameter_GetName, name);
  parameter.ReturnString(disp::Parameter_GetValue, value);
  item.Append(disp::NetItem_GetParameterCount, disp::NetItem_GetParameter, &parameter);
}

SimDesignItem& SimDesign::AddComponent(SimDesignItem& document, const std::wstring& designator,
                                       const std::wstring& libraryReference, const std::wstring& subProjectPath) {
  SimDesignItem& component = Make();
  component.ReturnString(disp::Component_GetDesignator, designator);
  component.ReturnString(disp::Component_GetLibraryReference, libraryReference);
  component.ReturnString(disp::Component_GetSubProjectPath, subProjectPath);
  component.ReturnInt(disp::Component_GetPinCount, 0);
  // AddPin copies this pointer to give the component's pins their document.
  component.Document = &document;
  document.Append(disp::Document_GetComponentCount, disp::Document_GetComponent, &component);
  return component;
}

// Component and net are both optional, and the pin is listed under whichever is given.
SimDesignItem& SimDesign::AddPin(SimDesignItem* component, const std::wstring& number, SimDesignItem* net,
                                 const std::wstring& name, bool powerPin) {
  SimDesignItem& pin = Make();
  pin.ReturnString(disp::NetItem_GetPinNumber, number);
  SetUniqueId(pin, L"");
  pin.ReturnString(disp::NetItem_GetPinName, name);
  pin.ReturnString(disp::NetItem_GetNetName, net ? net->Path : std::wstring());
  pin.ReturnBool(disp::NetItem_GetIsPowerPin, powerPin);
  pin.Refer(disp::NetItem_GetNet, net);
  pin.Refer(disp::NetItem_GetHigherLevelNet, nullptr);
  // The component's document takes precedence over the net's; with neither, the pin has no
  // document.
  pin.Document = component ? component->Document : net ? net->Document : nullptr;
  pin.Refer(disp::NetItem_GetDocument, pin.Document);
  if (net) {
    // A pin counts twice, as a pin and as an object: a net with one port and one pin answers 1 pin
    // and 2 objects.
    net->Append(disp::Net_GetPinCount, disp::Net_GetPin, &pin);
    net->Append(disp::Net_GetObjectCount, disp::Net_GetObject, &pin);
  }
  if (component) component->Append(disp::Component_GetPinCount, disp::Component_GetPin, &pin);
  return pin;
}

}  // namespace hostsim
