#pragma once
// The host's objects a flash writer is handed: its callback
// (IFlashWriterCallback, 508715 SetProgress and 508716 IsAbortRequested),
// which keeps every progress value and answers the abort question true from
// its k-th on, as a user who pressed Abort; and the image a program or
// compare operation takes (IDataChunkImageInterface).
#include "FakeHostObject.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace hostsim {

class SimFlashCallback : public FakeHostObject {
public:
  static constexpr DISPID kSetProgress = 508715, kIsAbortRequested = 508716;

  SimFlashCallback();

  // 0: never.
  void AbortFromQuestion(unsigned k) { FAbortFrom = k; }
  // Called with each progress value as it arrives (a benchmark's snapshots).
  void OnProgress(std::function<void(long)> observer) { FOnProgress = std::move(observer); }
  const std::vector<long>& Progress() const { return FProgress; }
  unsigned Questions() const { return FQuestions; }
  void Clear() {
    FProgress.clear();
    FQuestions = 0;
  }

private:
  std::vector<long> FProgress;
  std::function<void(long)> FOnProgress;
  unsigned FQuestions = 0, FAbortFrom = 0;
};

// An image of Bytes at Address: 508709 its target address, 508711 its length,
// 508713 the byte at an index (0 past the end).
class SimFlashImage : public FakeHostObject {
public:
  SimFlashImage(std::uint32_t address, std::vector<std::uint8_t> bytes);
};

}  // namespace hostsim
