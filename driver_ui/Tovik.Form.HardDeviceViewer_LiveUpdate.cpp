#include "Tovik.Form.HardDeviceViewer_LiveUpdate.h"

#include "Convert.h"
#include "ZUL.Classes.h"
#include "ZUL.Util.h"

#include <cwchar>

namespace tvk {

WideString BusDisplayText(uint64_t Value) {
  wchar_t text[24];
  std::swprintf(text, 24, L"%04llX", static_cast<unsigned long long>(Value));
  return WideString(text);
}

uint64_t UpdatedBusValue(const WideString& Current, int32_t BitIndex, int32_t PinValue) {
  int64_t shown = 0;
  if (Current.empty() || !TryStrToInt64(L"$" + Current, shown)) shown = 0;
  const auto value = uint64_t(shown);
  if (BitIndex < 0 || BitIndex >= kBusDisplayBits) return value;
  const uint64_t bit = uint64_t(1) << BitIndex;
  return PinValue != 0 ? value | bit : value & ~bit;
}

int32_t PCBHighlightValue(int32_t PinValue) { return PinValue == 1 ? 2 : 1; }

bool WriteBusBit(const ISch_GraphicalObject& Object, int32_t BitIndex, int32_t PinValue) {
  if (BitIndex < 0 || !Object) return false;
  if (BitIndex >= kBusDisplayBits) return true;
  Object.SetLiveHighlightValue(BusDisplayText(UpdatedBusValue(Object.GetLiveHighlightValue(), BitIndex, PinValue)));
  return true;
}

void TOwedBatchCloses::Settle(const TControlFreeWatch* Alive) {
  const auto gone = [Alive] { return Alive && Alive->Freed(); };
  while (!FModels.empty()) {
    // Taken off first: the close may let this record go, or settle it again from inside.
    const IUnifiedDataModel model = FModels.front();
    FModels.erase(FModels.begin());
    try {
      model.EndUpdate();
    } catch (...) {
      if (!gone()) FModels.insert(FModels.begin(), model);
      throw;
    }
    if (gone()) return;
  }
}

void TOwedBatchCloses::HandOver() noexcept {
  std::vector<IUnifiedDataModel> models;
  models.swap(FModels);
  for (const IUnifiedDataModel& model : models) CloseOrOwe([model] { model.EndUpdate(); });
}

TDataModelBatch::TDataModelBatch(const IUnifiedDataModel& Model, TOwedBatchCloses* Owed,
                                 const TControlFreeWatch* Alive)
    : FOwed(Owed), FAlive(Alive) {
  if (!Model) return;
  // Closes a panel that went still owed come first: the host's batches stay balanced.
  SettleOwedHostCloses();
  if (FAlive && FAlive->Freed()) return;
  if (FOwed) FOwed->Settle(FAlive);
  if (FAlive && FAlive->Freed()) return;  // nothing opened
  Model.BeginUpdate();
  FModel = Model;  // opened: from here on it is closed whatever happens
}

TDataModelBatch::~TDataModelBatch() {
  // Only a batch an error left open comes here: that error is the one reported.
  if (FModel) Guard([&] { Close(); });
}

void TDataModelBatch::Close() {
  if (!FModel) return;
  const IUnifiedDataModel model = FModel;
  FModel.Clear();
  try {
    model.EndUpdate();
  } catch (...) {
    // The record went with its window: nothing is written there.
    if (FOwed && !(FAlive && FAlive->Freed())) FOwed->Owe(model);
    throw;
  }
}

}  // namespace tvk
