/*
 * Builds the host's object tree out of FakeHostObjects and keeps the state behind their answers.
 * The constructor binds dispatch identifiers to fixed values or to lambdas that look into this
 * object's lists, so what a test adds later is seen by the next call. Handlers and server modules
 * handed in are held by one counted reference each until they are removed or the client is
 * destroyed. FireTimer and Notify go the other way and call into the registered handlers. The
 * lambdas capture this, so the SimClient has to outlive every call made through its objects;
 * Install and Uninstall decide which client the host hands out.
 */
#include "SimClient.h"

#include "HostExports.h"

namespace hostsim {

namespace {

// An absent argument, or one that does not convert to a 32-bit integer, counts as 0.
long ArgInt(const VARIANT* v) {
  VARIANT i;
  VariantInit(&i);
  if (!v || FAILED(VariantChangeType(&i, const_cast<VARIANT*>(v), 0, VT_I4))) return 0;
  return i.lVal;
}

// The object's identity: its IUnknown (no reference kept).
IUnknown* Identity(IUnknown* object) {
  if (!object) return nullptr;
  IUnknown* unknown = nullptr;
  // COM compares objects by the pointer answered for IID_IUnknown; other interface pointers of one
  // object may differ. An object that refuses is compared by the pointer at hand.
  if (FAILED(object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown))) || !unknown) return object;
  // Released at once, as the pointer serves only for comparison while the caller holds the object.
  unknown->Release();
  return unknown;
}

// Invokes Id on Object with Args (host order), as a method call.
HRESULT CallHandler(IDispatch* object, DISPID id, VARIANT arg) {
  // One positional argument and no named ones. It is not cleared here, so what it refers to stays
  // the caller's.
  DISPPARAMS params{&arg, nullptr, 1, 0};
  VARIANT result;
  VariantInit(&result);
  object->AddRef();  // the call keeps the handler alive, as a caller's variable would
  HRESULT hr = object->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
  object->Release();
  VariantClear(&result);
  return hr;
}

// The first entry of that name wins, compared without regard to case; null when there is none.
// Lists are searched in the order of adding.
template <class T>
T Find(const std::vector<std::pair<std::wstring, T>>& items, const std::wstring& name) {
  for (const auto& [key, value] : items)
    if (_wcsicmp(key.c_str(), name.c_str()) == 0) return value;
  return nullptr;
}

}  // namespace

// Each object created here is matched by one Release in the destructor.
SimClient::SimClient()
    : FClient(new FakeHostObject),
      FClientAPI(new FakeHostObject),
      FPlugins(new FakeHostObject),
      FWorkSpace(new FakeHostObject),
      FMessages(new FakeHostObject),
      FGUIManager(new FakeHostObject),
      FTimerManager(new FakeHostObject) {
  // Handlers set with On test the number of their arguments themselves; those set with Serve and a
  // signature read a[0] and onwards directly, so signature and body must be changed together.
  FClient->ReturnInt(disp::Client_GetApplicationHandle, 0);
  FClient->ReturnInt(disp::Client_GetMainWindowHandle, 0);
  FClient->ReturnString(disp::Client_GetApplicationTitle, L"Tovik Host");
  FClient->ReturnObject(disp::Client_GetClientAPI, FClientAPI);
  FClient->ReturnObject(disp::Client_GetPluginsRegistry, FPlugins);
  FClient->ReturnObject(disp::Client_GetWorkSpace, FWorkSpace);
  FClient->ReturnObject(disp::Client_GetGUIManager, FGUIManager);
  FClient->ReturnObject(disp::Client_GetCurrentView, nullptr);
  FClient->On(disp::Client_GetServerModuleByName, [this](std::vector<VARIANT*>& a, VARIANT* r) {
    // No argument and an unknown name both answer a null object with S_OK, not an error.
    SetResultObject(r, a.empty() ? nullptr : Find(FServerModules, ArgString(a[0])));
    return S_OK;
  });
  FClient->On(disp::Client_GetDocumentByPath, [this](std::vector<VARIANT*>& a, VARIANT* r) {
    SetResultObject(r, a.empty() ? nullptr : Find(FDocuments, ArgString(a[0])));
    return S_OK;
  });
  FClient->On(disp::Client_StartServer, [this](std::vector<VARIANT*>& a, VARIANT* r) {
    // False as long as OnStartServer has set no function; an empty std::function must not be
    // called.
    SetResultBool(r, FStartServer && !a.empty() && FStartServer(ArgString(a[0])));
    return S_OK;
  });
  FClient->Accept(disp::Client_RunProcess);
  FClient->Accept(disp::Client_ShowDocument);
  FClient->ReturnObject(disp::Client_GetTimerManager, FTimerManager);
  SetShuttingDown(false);
  FClient->On(disp::Client_GetWindowKindByName, [this](std::vector<VARIANT*>& a, VARIANT* r) {
    SetResultObject(r, a.empty() ? nullptr : Find(FWindowKinds, ArgString(a[0])));
    return S_OK;
  });
  FClient->Serve(disp::Client_RegisterNotificationHandler, "o", [this](std::vector<VARIANT*>& a, VARIANT*) {
    IDispatch* handler = a[0]->pdispVal;
    if (!handler) return E_INVALIDARG;
    handler->AddRef();  // the host keeps a counted reference while registered
    FNotificationHandlers.push_back(handler);
    return S_OK;
  });
  FClient->Serve(disp::Client_UnregisterNotificationHandler, "o", [this](std::vector<VARIANT*>& a, VARIANT*) {
    IUnknown* wanted = Identity(a[0]->pdispVal);
    for (auto it = FNotificationHandlers.begin(); it != FNotificationHandlers.end(); ++it) {
      // The module may unregister through another interface pointer than the one it registered,
      // hence the comparison by identity.
      if (Identity(*it) != wanted) continue;
      IDispatch* handler = *it;
      // The entry leaves the list before the release, which may run the handler's destructor and
      // come back into this client. The loop ends here because the erase has invalidated its
      // iterator. Of a handler registered twice, one registration goes.
      FNotificationHandlers.erase(it);
      handler->Release();
      break;
    }
    return S_OK;
  });

  FTimerManager->Serve(disp::TimerManager_CreateTimer, "oib", [this](std::vector<VARIANT*>& a, VARIANT* r) {
    IDispatch* handler = a[0]->pdispVal;
    if (!handler) return E_INVALIDARG;
    handler->AddRef();
    // Identifiers count up from 1 and are not used again after KillTimer, so an old one cannot hit
    // a newer timer. Nothing here runs on a clock: the interval is only stored, and FireTimer does
    // the calling.
    FTimers.push_back(SimTimer{FNextTimerId++, handler, a[1]->lVal, a[2]->boolVal != VARIANT_FALSE});
    SetResultInt(r, FTimers.back().Id);
    return S_OK;
  });
  FTimerManager->Serve(disp::TimerManager_KillTimer, "i", [this](std::vector<VARIANT*>& a, VARIANT*) {
    for (auto it = FTimers.begin(); it != FTimers.end(); ++it) {
      if (it->Id != a[0]->lVal) continue;
      IDispatch* handler = it->Handler;
      // Erased before the release, as with the notification handlers. An unknown identifier still
      // answers S_OK.
      FTimers.erase(it);
      handler->Release();
      break;
    }
    return S_OK;
  });
  FTimerManager->Serve(disp::TimerManager_SetTimerEnabled, "ib", [this](std::vector<VARIANT*>& a, VARIANT*) {
    for (SimTimer& t : FTimers)
      if (t.Id == a[0]->lVal) t.Enabled = a[1]->boolVal != VARIANT_FALSE;
    return S_OK;
  });

  // A path's file name without folder and extension.
  FClientAPI->Serve(disp::ClientAPI_ExtractFileBaseName, "s", [](std::vector<VARIANT*>& a, VARIANT* r) {
    std::wstring name = ArgString(a[0]);
    // Without a separator find_last_of gives npos, and npos + 1 is 0, so the whole name stays.
    name = name.substr(name.find_last_of(L"\\/:") + 1);
    // Only the last extension goes: C:\Work\Board.v2.txt becomes Board.v2, and a name with no dot
    // is left as it is.
    if (const auto dot = name.find_last_of(L'.'); dot != std::wstring::npos) name.resize(dot);
    SetResultString(r, name);
    return S_OK;
  });

  // Help: the prefix goes back through the by-reference second argument.
  FClientAPI->On(disp::ClientAPI_GetHelpKeywordPrefix, [this](std::vector<VARIANT*>& a, VARIANT* r) {
    if (a.size() != 2 || a[1]->vt != (VT_BYREF | VT_BSTR)) return DISP_E_TYPEMISMATCH;
    // The argument goes in and out: the old string is freed before the new one takes its place,
    // and the caller then owns that one.
    SysFreeString(*a[1]->pbstrVal);
    *a[1]->pbstrVal = SysAllocString(FHelpPrefix.c_str());
    SetResultBool(r, true);
    return S_OK;
  });
  FClientAPI->On(disp::ClientAPI_FindHelpKeyword, [this](std::vector<VARIANT*>& a, VARIANT* r) {
    if (a.size() != 2 || a[1]->vt != (VT_BYREF | VT_BSTR)) return DISP_E_TYPEMISMATCH;
    // Keywords compare exactly here, unlike the names that Find looks up.
    auto it = FHelpTargets.find(ArgString(a[0]));
    // For an unknown keyword the caller's string is left untouched and only the result says false.
    if (it != FHelpTargets.end()) {
      SysFreeString(*a[1]->pbstrVal);
      *a[1]->pbstrVal = SysAllocString(it->second.c_str());
    }
    SetResultBool(r, it != FHelpTargets.end());
    return S_OK;
  });

  // Gives the folder and silence calls an answer from the start; a test replaces them later
  // through the same methods.
  SetFolders(L"", L"", L"");
  SetSilent(false);

  FPlugins->On(disp::PluginsRegistry_GetCount, [this](std::vector<VARIANT*>&, VARIANT* r) {
    SetResultInt(r, long(FPluginItems.size()));
    return S_OK;
  });
  FPlugins->On(disp::PluginsRegistry_GetItem, [this](std::vector<VARIANT*>& a, VARIANT* r) {
    // A missing index becomes -1 and is refused below, as is one equal to the count.
    long i = a.empty() ? -1 : ArgInt(a[0]);
    if (i < 0 || i >= long(FPluginItems.size())) return DISP_E_BADINDEX;
    SetResultObject(r, FPluginItems[std::size_t(i)]);
    return S_OK;
  });

  FWorkSpace->ReturnObject(disp::WorkSpace_GetMessagesManager, FMessages);
  FMessages->Accept(disp::MessagesManager_AddMessage);
  FGUIManager->ReturnBool(disp::GUIManager_ProcessKeyStroke, false);
  FGUIManager->Accept(disp::GUIManager_UpdateInterfaceState);
  FGUIManager->Accept(disp::GUIManager_SetStatusBarText);
}

SimClient::~SimClient() {
  // What the host still holds goes as the host goes.
  for (SimTimer& t : FTimers) t.Handler->Release();
  for (IDispatch* h : FNotificationHandlers) h->Release();
  for (auto& [name, kind] : FWindowKinds) kind->Release();
  FTimerManager->Release();
  for (auto& [name, module] : FServerModules) module->Release();
  for (auto& [path, document] : FDocuments) document->Release();
  for (FakeHostObject* item : FPluginItems) item->Release();
  for (FakeHostObject* o : {FGUIManager, FMessages, FWorkSpace, FPlugins, FClientAPI, FClient}) o->Release();
}

FakeHostObject& SimClient::AddPlugin(const std::wstring& folder, bool disabled) {
  // The registry keeps the reference the object is born with. The caller gets a plain reference to
  // it, valid as long as this client lives.
  auto* item = new FakeHostObject;
  item->ReturnString(disp::PluginsItem_GetFolder, folder);
  item->ReturnInt(disp::PluginsItem_GetIsDisabled, disabled ? 1 : 0);
  FPluginItems.push_back(item);
  return *item;
}

void SimClient::AddServerModule(const std::wstring& name, IDispatch* module) {
  if (!module) return;
  module->AddRef();
  FServerModules.emplace_back(name, module);
}

void SimClient::RemoveServerModule(const std::wstring& name, IDispatch* module) {
  for (auto it = FServerModules.begin(); it != FServerModules.end(); ++it)
    if (it->second == module && _wcsicmp(it->first.c_str(), name.c_str()) == 0) {
      module->Release();
      FServerModules.erase(it);
      return;
    }
}

FakeHostObject& SimClient::AddDocument(const std::wstring& path) {
  auto* document = new FakeHostObject;
  document->Accept(disp::ServerDocument_BeginFileUpdate);
  document->Accept(disp::ServerDocument_EndFileUpdate);
  FDocuments.emplace_back(path, document);
  return *document;
}

// Sets all three at once; an empty string replaces an earlier folder too.
void SimClient::SetFolders(const std::wstring& program, const std::wstring& user, const std::wstring& data) {
  FClientAPI->ReturnString(disp::ClientAPI_GetProgramFolder, program);
  FClientAPI->ReturnString(disp::ClientAPI_GetUserFolder, user);
  FClientAPI->ReturnString(disp::ClientAPI_GetDataFolder, data);
}

HRESULT SimClient::FireTimer(long id) {
  for (const SimTimer& t : FTimers) {
    if (t.Id != id) continue;
    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_I4;
    arg.lVal = id;
    // The timer's entry is not read again after the call, so the handler may kill its own timer or
    // create others. CallHandler's reference keeps the handler alive meanwhile.
    return CallHandler(t.Handler, disp::TimerHandler_HandleTimer, arg);
  }
  return S_FALSE;
}

HRESULT SimClient::Notify(IDispatch* notification) {
  HRESULT first = S_OK;
  // The copy keeps the loop steady, and the references taken next keep each handler alive even if
  // an earlier one unregisters it. Such a handler is still called in this round; one registered
  // during the round waits for the next.
  std::vector<IDispatch*> handlers = FNotificationHandlers;  // a handler may unregister itself
  for (IDispatch* h : handlers) h->AddRef();
  for (IDispatch* h : handlers) {
    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_DISPATCH;
    arg.pdispVal = notification;
    HRESULT hr = CallHandler(h, disp::NotificationHandler_HandleNotification, arg);
    // A failure does not stop the round: the remaining handlers are called, and the first failing
    // code is answered.
    if (FAILED(hr) && SUCCEEDED(first)) first = hr;
  }
  for (IDispatch* h : handlers) h->Release();
  return first;
}

FakeHostObject& SimClient::AddWindowKind(const std::wstring& name, const std::wstring& iconName) {
  auto* kind = new FakeHostObject;
  kind->ReturnString(disp::WindowKind_GetIconName, iconName);
  FWindowKinds.emplace_back(name, kind);
  return *kind;
}

void SimClient::Install() { SetHostClient(FClient); }

void SimClient::Uninstall() { SetHostClient(nullptr); }

}  // namespace hostsim
