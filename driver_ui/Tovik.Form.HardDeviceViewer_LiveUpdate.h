#pragma once
// What of the pin-state panel's live update stands on its own:
// what the documents are given for a pin's value, a bus's shared display,
// the data-model batch every net update runs in, and the memory of the last
// debug-framework notification handled.
#include "Controls.h"
#include "ORV.SCH.RecordInterfaces.h"

#include <cstdint>
#include <vector>

namespace tvk {

// The widest bus whose value its objects show: bits past it are shown nowhere.
constexpr int32_t kBusDisplayBits = 64;
// A bus's display value as its objects show it: at least four upper-case
// hexadecimal digits.
WideString BusDisplayText(uint64_t Value);
// The bus value that Current shows (0 when it is not hexadecimal of at most
// 16 digits) with bit BitIndex set for a PinValue other than 0, else cleared;
// a bit outside 0..63 leaves the value as it is.
uint64_t UpdatedBusValue(const WideString& Current, int32_t BitIndex, int32_t PinValue);
// A PCB net's highlight for a pin's value: 2 when it reads high (1), else 1.
int32_t PCBHighlightValue(int32_t PinValue);
// Writes a bus bit into Object's shown bus value: bit BitIndex of what it
// shows now set or cleared by PinValue, written back as BusDisplayText.
// False, and nothing done, for a bit index below 0 or an empty object; a bit
// past the shown width is handled by writing nothing.
bool WriteBusBit(const ISch_GraphicalObject& Object, int32_t BitIndex, int32_t PinValue);

// The batches of the unified data model the host refused to close: each is
// closed again before another batch opens, so the host's batches stay
// balanced once it answers again.
class TOwedBatchCloses {
public:
  // Closes the batches owed, in order; the host's error is raised, and what
  // was not closed stays owed. With Alive (the watch of the window that keeps
  // this record), a close that let that window go ends it, nothing written.
  void Settle(const TControlFreeWatch* Alive = nullptr);
  void Owe(const IUnifiedDataModel& Model) { FModels.push_back(Model); }
  // The window that keeps this record goes: each close still owed is made,
  // or owed by the module from then on (made before its next batch or host
  // handler, or at its release). Raises nothing.
  void HandOver() noexcept;
  bool Empty() const { return FModels.empty(); }

private:
  std::vector<IUnifiedDataModel> FModels;  // one per close owed
};

// A batch of the workspace's unified data model: opened when made, after the
// closes owed (the module's, then Owed's, when given) are made. Close ends it and raises the host's
// error; a batch left by an error is closed when it goes, that close's error
// not raised over the first. A close the host refused is owed, unless Alive
// (the watch of the window that keeps Owed) has seen that window go. An empty
// model opens nothing.
class TDataModelBatch {
public:
  explicit TDataModelBatch(const IUnifiedDataModel& Model, TOwedBatchCloses* Owed = nullptr,
                           const TControlFreeWatch* Alive = nullptr);
  ~TDataModelBatch();
  TDataModelBatch(const TDataModelBatch&) = delete;
  TDataModelBatch& operator=(const TDataModelBatch&) = delete;
  void Close();

private:
  IUnifiedDataModel FModel;  // empty once closed
  TOwedBatchCloses* FOwed;
  const TControlFreeWatch* FAlive;
};

// The last debug-framework notification handled. It is held by a counted
// reference: while held, the host cannot free it and hand out a new one at
// its address, which would be taken for it and lost.
class TLastNotification {
public:
  // Notification is the one handled last (the same host object).
  bool IsSame(const INotification& Notification) const {
    return FLast && Notification && FLast.ToPointer() == Notification.ToPointer();
  }
  void Remember(const INotification& Notification) { FLast = Notification; }
  void Forget() { FLast.Clear(); }

private:
  INotification FLast;
};

}  // namespace tvk
