#pragma once
// What the host offers for live highlighting of the user's documents and for
// telling plug-ins what happened:
//   the workspace's unified data model: 510196 BeginUpdate / 510197
//   EndUpdate (batches counted, nesting kept) and 510209 FindObject(id,
//   &found), which answers recording schematic objects (501999 / 502014
//   live highlight text) and PCB nets (505484 live highlight value) by the
//   identifier or model key the test gave them;
//   the PCB server ("PCB"): 506417 StartLiveHighlight, 506418
//   StopLiveHighlight, 506419 RefreshDocument, each logged;
//   notifications with the identity the test holds: 723 GetKind, 1851 GetCode,
//   734 GetNotificationData -> 735 GetServerDocument -> 82 GetFileName / 84 GetKind.
#include "FakeHostObject.h"
#include "SimHost.h"

#include <string>
#include <vector>

namespace hostsim {

namespace disp {
constexpr DISPID DataModel_BeginUpdate = 510196;
constexpr DISPID DataModel_EndUpdate = 510197;
constexpr DISPID Workspace_GetUnifiedDataModel = 510208;
constexpr DISPID DataModel_FindObject = 510209;
constexpr DISPID SchObject_GetLiveHighlightValue = 501999;
constexpr DISPID SchObject_SetLiveHighlightValue = 502014;
constexpr DISPID PCBNet_SetLiveHighlightValue = 505484;
constexpr DISPID PCBServer_StartLiveHighlight = 506417;
constexpr DISPID PCBServer_StopLiveHighlight = 506418;
constexpr DISPID PCBServer_RefreshDocument = 506419;
constexpr DISPID Notification_GetKind = 723;
constexpr DISPID Notification_GetNotificationData = 734;
constexpr DISPID NotificationData_GetServerDocument = 735;
constexpr DISPID Notification_GetCode = 1851;
constexpr DISPID ServerDocument_GetFileName = 82;
constexpr DISPID ServerDocument_GetKind = 84;
}  // namespace disp

// A schematic object or a PCB net as the data model hands it out: what it
// shows now and every highlight written to it, in order.
class SimLiveObject : public FakeHostObject {
public:
  std::wstring Text;            // a schematic object's highlight text
  long Value = 0;               // a PCB net's highlight value
  std::vector<std::wstring> Writes;  // texts, or values in decimal
  bool WasBatched = true;       // every write came inside a batch

private:
  friend class SimUnifiedDataModel;
  SimLiveObject() = default;
};

class SimUnifiedDataModel : public FakeHostObject {
public:
  static SimRef<SimUnifiedDataModel> Make();
  ~SimUnifiedDataModel() override;
  // A schematic object that FindObject answers for Id.
  SimLiveObject& AddSchObject(const std::wstring& id, const std::wstring& text = {});
  // A PCB net that FindObject answers for Key.
  SimLiveObject& AddPCBNet(const std::wstring& key);
  long Batches() const { return FBatches; }  // BeginUpdate calls
  long OpenBatches() const { return FDepth; }
  // Highlights written, on every object.
  long Writes() const;

private:
  SimUnifiedDataModel();
  std::vector<std::pair<std::wstring, SimLiveObject*>> FObjects;  // counted
  long FBatches = 0, FDepth = 0;
};

// The PCB server: answers the three live-highlight calls and logs them.
SimRef<FakeHostObject> MakePCBServer();

// A host notification of Kind and Code; with a file name, its data names a
// server document of that file and kind.
SimRef<FakeHostObject> MakeNotification(const std::wstring& kind, long code, const std::wstring& fileName = {},
                                        const std::wstring& documentKind = {});

}  // namespace hostsim
