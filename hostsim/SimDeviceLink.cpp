#include "SimDeviceLink.h"

namespace hostsim {

namespace {

// F has to match the export's real parameters and calling convention, since the cast cannot check
// either. A module that does not load and a name that is not exported both give null, so callers
// test one thing.
template <class F>
F SystemExport(const std::wstring& systemFolder, const wchar_t* dll, const char* name) {
  // The module stays loaded: the driver keeps the handle it found.
  HMODULE module = LoadLibraryW((systemFolder + L"\\" + dll).c_str());
  return module ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

// Hands Object to a stand-in host module's setter of the object it hands out.
bool SetModuleObject(const std::wstring& systemFolder, const wchar_t* dll, const char* setter, IDispatch* object) {
  using TSet = void(__stdcall*)(IDispatch*);
  auto set = SystemExport<TSet>(systemFolder, dll, setter);
  // True tells only that the setter was called; it returns void, so its own outcome is not known
  // here.
  if (!set) return false;
  set(object);
  return true;
}

// Id answers the object at its index argument in the list List() gives; an
// index outside it fails.
template <class List>
void ServeIndexed(FakeHostObject& object, DISPID id, List list) {
  // List is called afresh on each query and has to return a reference to storage that outlives the
  // call. The handler reads lVal without testing vt, so it relies on the "i" signature, unlike a
  // handler registered with On.
  object.Serve(id, "i", [list](std::vector<VARIANT*>& args, VARIANT* result) {
    const auto& items = list();
    const long index = args[0]->lVal;
    // The sign is tested before the conversion to an unsigned type. With two items, indexes 0 and
    // 1 answer, while 2 and -1 give E_INVALIDARG.
    if (index < 0 || std::size_t(index) >= items.size()) return E_INVALIDARG;
    SetResultObject(result, items[std::size_t(index)].Get());
    return S_OK;
  });
}

// One memory of a collection: its data file (kind 3) or its initial values (kind 2).
SimRef<FakeHostObject> Memory(const std::wstring& file, const std::vector<SimInitialValue>& values) {
  auto memory = SimRef<FakeHostObject>::Adopt(new FakeHostObject);
  memory->Serve(disp::EmbeddedMemory_GetDataFileName, "o", [file](std::vector<VARIANT*>&, VARIANT* r) {
    SetResultString(r, file);
    return S_OK;
  });
  // The count includes entries whose Answered is false, so a caller looping up to it also meets
  // those.
  memory->ReturnInt(disp::EmbeddedMemory_GetInitializerCount, long(values.size()));
  // Entry index, then by reference the name, address, value and width.
  memory->On(disp::EmbeddedMemory_GetInitializer, [values](std::vector<VARIANT*>& args, VARIANT* r) {
    // This handler checks the argument count and types itself before it touches the union members;
    // the out arguments are written through their pointers, so a wrong type must be turned away
    // first.
    if (args.size() != 5 || args[0]->vt != VT_I4 || args[1]->vt != (VT_BSTR | VT_BYREF)) return DISP_E_TYPEMISMATCH;
    for (std::size_t k = 2; k < 5; ++k)
      if (args[k]->vt != (VT_I8 | VT_BYREF)) return DISP_E_TYPEMISMATCH;
    const long index = args[0]->lVal;
    // An index past the end is a successful call that answers false, not a failure as in
    // ServeIndexed.
    if (index < 0 || std::size_t(index) >= values.size()) {
      SetResultBool(r, false);
      return S_OK;
    }
    const SimInitialValue& v = values[std::size_t(index)];
    // The caller's string is freed before it is replaced, so the argument must hold null or a
    // valid BSTR on entry; SysFreeString accepts null.
    SysFreeString(*args[1]->pbstrVal);
    *args[1]->pbstrVal = SysAllocString(v.Name.c_str());
    *args[2]->pllVal = v.Address;
    *args[3]->pllVal = v.Value;
    *args[4]->pllVal = v.Width;
    // The out arguments are filled even when the answer is false, so only this result tells
    // whether the entry counts as existing.
    SetResultBool(r, v.Answered);
    return S_OK;
  });
  return memory;
}

// The memories LoadFromProject read last.
class SimMemories : public FakeHostObject {
public:
  explicit SimMemories(long kind) {
    Serve(disp::EmbeddedMemories_LoadFromProject, "ob", [this, kind](std::vector<VARIANT*>& args, VARIANT*) {
      // Clearing first makes each load replace the previous one. An object that is no SimProject,
      // or a kind other than 2 and 3, leaves the collection empty and still succeeds.
      FMemories.clear();
      // The static_cast presumes that the argument is a FakeHostObject; the dynamic_cast then
      // gives null for one that is not a SimProject.
      auto* project = dynamic_cast<SimProject*>(static_cast<FakeHostObject*>(args[0]->pdispVal));
      if (project && kind == 3)
        for (const std::wstring& file : project->MemoryFiles) FMemories.push_back(Memory(file, {}));
      // One memory is made per inner list, even an empty one: lists of 3 and 0 values give two
      // memories with initializer counts 3 and 0.
      if (project && kind == 2)
        for (const std::vector<SimInitialValue>& values : project->InitialValues)
          FMemories.push_back(Memory({}, values));
      return S_OK;
    });
    Serve(disp::EmbeddedMemories_GetCount, "", [this](std::vector<VARIANT*>&, VARIANT* result) {
      SetResultInt(result, long(FMemories.size()));
      return S_OK;
    });
    // The explicit reference return matters: a plain auto would copy the vector on each call.
    ServeIndexed(*this, disp::EmbeddedMemories_GetMemory, [this]() -> const auto& { return FMemories; });
  }

private:
  std::vector<SimRef<FakeHostObject>> FMemories;
};

}  // namespace

// Registering through SetOutputFile gives the id an answer from the start, an empty name by
// default.
SimProject::SimProject(std::wstring outputFile) { SetOutputFile(outputFile); }

void SimProject::SetOutputFile(const std::wstring& file) {
  Serve(disp::Project_GetOutputFileName, "s", [file](std::vector<VARIANT*>&, VARIANT* result) {
    SetResultString(result, file);
    return S_OK;
  });
}

void SimProject::SetSoftwarePlatformFile(const std::wstring& file) {
  ReturnString(disp::EmbeddedProject_GetSoftwarePlatformFile, file);
}

SimDeviceLink::SimDeviceLink(std::wstring deviceName) {
  ReturnString(disp::DeviceLink_GetDeviceName, deviceName);
  Serve(disp::DeviceLink_GetProject, "", [this](std::vector<VARIANT*>&, VARIANT* result) {
    // The project is looked up at query time, so SetProject may be called after the link has been
    // handed out.
    if (FProject)
      SetResultObject(result, FProject.Get());
    else
      SetResultObject(result, nullptr);
    return S_OK;
  });
  Serve(disp::DeviceLink_GetTovikDevice, "", [this](std::vector<VARIANT*>&, VARIANT* result) {
    SetResultObject(result, FDevice.Get());
    return S_OK;
  });
}

SimWorkbench::SimWorkbench() {
  SetServices({L"TovikWorkbench"});
  Serve(disp::Workbench_GetPortCount, "", [this](std::vector<VARIANT*>&, VARIANT* result) {
    SetResultInt(result, long(FPorts.size()));
    return S_OK;
  });
  ServeIndexed(*this, disp::Workbench_GetPort, [this]() -> const auto& { return FPorts; });
}

void SimWorkbench::AddPort(IDispatch* jtagPort, std::vector<SimRef<SimDeviceLink>> links) {
  auto port = SimRef<FakeHostObject>::Adopt(new FakeHostObject);
  port->Serve(disp::Port_GetJtagPort, "",
              [held = SimRef<IDispatch>::Hold(jtagPort)](std::vector<VARIANT*>&, VARIANT* result) {
                SetResultObject(result, held.Get());
                return S_OK;
              });
  // The count has to be taken before links is moved into the next handler. It is fixed from then
  // on, as is the list that the handler owns.
  port->ReturnInt(disp::Port_GetDeviceLinkCount, long(links.size()));
  ServeIndexed(*port, disp::Port_GetDeviceLink, [links = std::move(links)]() -> const auto& { return links; });
  FPorts.push_back(std::move(port));
}

SimStackSync::SimStackSync(std::vector<std::pair<std::wstring, SimStackItem>> items) : FItems(std::move(items)) {
  ReturnString(508773, L"50000000");  // GetStackName
  // Reads the member because the parameter items has already been moved from.
  ReturnInt(508754, long(FItems.size()));  // GetItemCount
  Serve(508755, "i", [this](std::vector<VARIANT*>& a, VARIANT* r) {  // GetItemId
    const long index = a[0]->lVal;
    if (index < 0 || std::size_t(index) >= FItems.size()) return E_INVALIDARG;
    SetResultString(r, FItems[std::size_t(index)].first);
    return S_OK;
  });
  // The questions about one item.
  const struct {
    DISPID Id;
    void (*Answer)(const SimStackItem&, VARIANT*);
  } aboutItem[] = {
      {508758, [](const SimStackItem& i, VARIANT* r) { SetResultBool(r, i.Valid); }},                // IsValidItem
      {508763, [](const SimStackItem& i, VARIANT* r) { SetResultInt(r, long(i.Links.size())); }},    // GetLinkCount
      {508767, [](const SimStackItem& i, VARIANT* r) { SetResultString(r, i.Type); }},               // GetItemType
      {508770, [](const SimStackItem& i, VARIANT* r) { SetResultInt(r, long(i.Stacked.size())); }},  // GetStackedItemCount
      {508772, [](const SimStackItem& i, VARIANT* r) { SetResultString(r, i.Name); }},               // GetItemName
  };
  // Each table row becomes one handler that finds the item by its identifier and lets the row's
  // function write the answer. A new question about a single item needs only a new row.
  for (const auto& question : aboutItem)
    Serve(question.Id, "s", [this, answer = question.Answer](std::vector<VARIANT*>& a, VARIANT* r) {
      answer(Find(a[0]), r);
      return S_OK;
    });
  // An item's Nth link or stacked item.
  const struct {
    DISPID Id;
    std::vector<std::wstring> SimStackItem::*List;
  } nth[] = {{508764, &SimStackItem::Links}, {508771, &SimStackItem::Stacked}};  // GetLink, GetStackedItem
  for (const auto& question : nth)
    Serve(question.Id, "si", [this, list = question.List](std::vector<VARIANT*>& a, VARIANT* r) {
      // The member pointer selects Links or Stacked. An unknown identifier yields empty lists, so
      // every index then fails with E_INVALIDARG.
      const std::vector<std::wstring>& items = Find(a[0]).*list;
      const long index = a[1]->lVal;
      if (index < 0 || std::size_t(index) >= items.size()) return E_INVALIDARG;
      SetResultString(r, items[std::size_t(index)]);
      return S_OK;
    });
  Serve(508768, "ss", [this](std::vector<VARIANT*>& a, VARIANT* r) {  // GetItemOption
    const SimStackItem& item = Find(a[0]);
    const auto option = item.Options.find(ArgString(a[1]));
    // A missing option answers an empty string, just like an option stored with an empty value.
    SetResultString(r, option == item.Options.end() ? L"" : option->second);
    return S_OK;
  });
}

const SimStackItem& SimStackSync::Find(const VARIANT* id) const {
  const std::wstring name = ArgString(id);
  // The comparison is exact, including case, and the first of several equal identifiers wins.
  for (const auto& [n, item] : FItems)
    if (n == name) return item;
  // Static because a reference to it is returned. Valid keeps its default of true, so 508758
  // answers true for an unknown identifier too, with empty texts and zero counts.
  static const SimStackItem none;
  return none;
}

bool SetDriverManagerDevice(const std::wstring& systemFolder, const std::wstring& name, IDispatch* device) {
  using TSet = void(__stdcall*)(const wchar_t*, IDispatch*);
  auto set = SystemExport<TSet>(systemFolder, L"TovikManager.dll", "HostSim_SetDriverManagerDevice");
  // Without the export nothing has been registered, so a caller should check the result before
  // relying on the name.
  if (!set) return false;
  set(name.c_str(), device);
  return true;
}

bool SetDeviceFamilyProperty(const std::wstring& systemFolder, const std::wstring& family, const std::wstring& name,
                             const std::wstring& value) {
  using TSet = void(__stdcall*)(const wchar_t*, const wchar_t*, const wchar_t*);
  auto set = SystemExport<TSet>(systemFolder, L"TovikManager.dll", "HostSim_SetDeviceFamilyProperty");
  if (!set) return false;
  set(family.c_str(), name.c_str(), value.c_str());
  // The setter gets pointers into the caller's strings, which are guaranteed only for the length
  // of the call.
  return true;
}

bool SetGenericDevice(const std::wstring& systemFolder, std::uint32_t idcode, std::uint32_t secondaryId,
                      const std::wstring& bsdlFile, const std::wstring& libraryReference,
                      const std::wstring& libraryName) {
  using TSet = void(__stdcall*)(std::uint32_t, std::uint32_t, const wchar_t*, const wchar_t*, const wchar_t*);
  auto set = SystemExport<TSet>(systemFolder, L"TovikManager.dll", "HostSim_SetGenericDevice");
  if (!set) return false;
  set(idcode, secondaryId, bsdlFile.c_str(), libraryReference.c_str(), libraryName.c_str());
  return true;
}

void ServeStackSync(FakeHostObject& document, SimRef<SimStackSync> sync) {
  document.Serve(disp::EmbeddedStack_GetStackSync, "", [sync](std::vector<VARIANT*>&, VARIANT* result) {
    SetResultObject(result, sync.Get());
    return S_OK;
  });
}

void ServeEmbeddedMemories(FakeHostObject& workspace) {
  workspace.Serve(disp::EmbeddedMemoryManager_GetMemories, "i", [](std::vector<VARIANT*>& args, VARIANT* result) {
    // Each request creates a new, empty collection bound to the requested kind. Its count is 0
    // until LoadFromProject is called on that same object, and what one collection loaded does not
    // show in another.
    auto memories = SimRef<SimMemories>::Adopt(new SimMemories(args[0]->lVal));
    SetResultObject(result, memories.Get());
    return S_OK;
  });
}

bool SetHostWorkspace(const std::wstring& systemFolder, IDispatch* workspace) {
  // A null workspace is passed on to the setter like any other, so false still means only that the
  // setter could not be reached.
  return SetModuleObject(systemFolder, L"HostWorkspace.dll", "HostSim_SetWorkspace", workspace);
}

bool SetHostWorkbench(const std::wstring& systemFolder, IDispatch* workbench) {
  return SetModuleObject(systemFolder, L"HostFpgaFlow.dll", "HostSim_SetTovikWorkbench", workbench);
}

}  // namespace hostsim
