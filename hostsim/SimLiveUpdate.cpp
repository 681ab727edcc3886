/*
 * Answers a plug-in's live-highlight calls in a simulated host and records them for a test. The
 * data model keeps a list of keyed objects; a plug-in finds one by key and writes to it, and each
 * write looks at the model's batch depth to see whether a batch was open. The PCB server and the
 * notifications are plain objects built from fixed answers.
 */
#include "SimLiveUpdate.h"


namespace hostsim {

namespace {

bool SameLiveKey(const std::wstring& a, const std::wstring& b) { return _wcsicmp(a.c_str(), b.c_str()) == 0; }

}  // namespace

SimRef<SimUnifiedDataModel> SimUnifiedDataModel::Make() {
  return SimRef<SimUnifiedDataModel>::Adopt(new SimUnifiedDataModel);
}

SimUnifiedDataModel::SimUnifiedDataModel() {
  using Args = std::vector<VARIANT*>;
  // A nested begin counts as a batch of its own: two begins and then two ends leave Batches at 2
  // and OpenBatches at 0.
  On(disp::DataModel_BeginUpdate, [this](Args&, VARIANT*) {
    ++FBatches;
    ++FDepth;
    return S_OK;
  });
  On(disp::DataModel_EndUpdate, [this](Args&, VARIANT*) {
    if (FDepth == 0) return E_UNEXPECTED;  // closed more often than opened
    --FDepth;
    return S_OK;
  });
  On(disp::DataModel_FindObject, [this](Args& a, VARIANT* r) {
    if (a.size() != 2 || a[0]->vt != VT_BSTR || a[1]->vt != (VT_BYREF | VT_DISPATCH)) return DISP_E_TYPEMISMATCH;
    const std::wstring id = ArgString(a[0]);
    // The scan runs to the end, so of two keys that differ only in case the object added last
    // wins. An empty id matches nothing.
    SimLiveObject* found = nullptr;
    for (auto& [key, object] : FObjects)
      if (!id.empty() && SameLiveKey(key, id)) found = object;
    if (found) {
      // The caller's reference is taken before the old content of its variable is released, so
      // finding the same object again cannot destroy it. When nothing is found, the variable keeps
      // what it held.
      found->AddRef();
      if (*a[1]->ppdispVal) (*a[1]->ppdispVal)->Release();
      *a[1]->ppdispVal = found;
    }
    SetResultBool(r, found != nullptr);
    return S_OK;
  });
}

SimUnifiedDataModel::~SimUnifiedDataModel() {
  // Gives back the reference the list has held since AddSchObject or AddPCBNet made the object.
  for (auto& [key, object] : FObjects) object->Release();
}

SimLiveObject& SimUnifiedDataModel::AddSchObject(const std::wstring& id, const std::wstring& text) {
  auto* object = new SimLiveObject;
  object->Text = text;
  // The handlers hold the object by plain pointer: they belong to it, and a counted reference
  // would keep it alive forever.
  object->On(disp::SchObject_GetLiveHighlightValue, [object](std::vector<VARIANT*>&, VARIANT* r) {
    SetResultString(r, object->Text);
    return S_OK;
  });
  object->Serve(disp::SchObject_SetLiveHighlightValue, "s", [this, object](std::vector<VARIANT*>& a, VARIANT*) {
    object->Text = ArgString(a[0]);
    object->Writes.push_back(object->Text);
    // One write outside a batch clears the flag, and later batched writes do not set it again.
    if (FDepth == 0) object->WasBatched = false;
    return S_OK;
  });
  FObjects.emplace_back(id, object);
  return *object;
}

SimLiveObject& SimUnifiedDataModel::AddPCBNet(const std::wstring& key) {
  auto* object = new SimLiveObject;
  object->Serve(disp::PCBNet_SetLiveHighlightValue, "i", [this, object](std::vector<VARIANT*>& a, VARIANT*) {
    object->Value = a[0]->lVal;
    object->Writes.push_back(std::to_wstring(object->Value));
    if (FDepth == 0) object->WasBatched = false;
    return S_OK;
  });
  FObjects.emplace_back(key, object);
  return *object;
}

long SimUnifiedDataModel::Writes() const {
  long writes = 0;
  for (const auto& [key, object] : FObjects) writes += long(object->Writes.size());
  return writes;
}

SimRef<FakeHostObject> MakePCBServer() {
  auto server = SimRef<FakeHostObject>::Adopt(new FakeHostObject);
  for (DISPID id : {disp::PCBServer_StartLiveHighlight, disp::PCBServer_StopLiveHighlight,
                    disp::PCBServer_RefreshDocument})
    server->Serve(id, "s", [](std::vector<VARIANT*>&, VARIANT*) { return S_OK; });
  return server;
}

SimRef<FakeHostObject> MakeNotification(const std::wstring& kind, long code, const std::wstring& fileName,
                                        const std::wstring& documentKind) {
  auto notification = SimRef<FakeHostObject>::Adopt(new FakeHostObject);
  notification->ReturnString(disp::Notification_GetKind, kind);
  notification->ReturnInt(disp::Notification_GetCode, code);
  // Each holds what it hands out: the notification its data, the data its document.
  auto data = SimRef<FakeHostObject>::Adopt(new FakeHostObject);
  SimRef<FakeHostObject> document;
  // Without a file name the document stays null, so GetServerDocument answers with a null object
  // and documentKind goes unused.
  if (!fileName.empty()) {
    document = SimRef<FakeHostObject>::Adopt(new FakeHostObject);
    document->ReturnString(disp::ServerDocument_GetFileName, fileName);
    document->ReturnString(disp::ServerDocument_GetKind, documentKind);
  }
  data->On(disp::NotificationData_GetServerDocument, [document](std::vector<VARIANT*>&, VARIANT* r) {
    SetResultObject(r, document.Get());
    return S_OK;
  });
  notification->On(disp::Notification_GetNotificationData, [data](std::vector<VARIANT*>&, VARIANT* r) {
    SetResultObject(r, data.Get());
    return S_OK;
  });
  return notification;
}

}  // namespace hostsim
