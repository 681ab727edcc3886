/*
 * Two host objects answer from handlers set up in their constructors: the callback records
 * progress and counts abort questions, and the image hands out bytes its handler owns.
 */
#include "SimFlashCallback.h"

namespace hostsim {

SimFlashCallback::SimFlashCallback() {
  Serve(kSetProgress, "i", [this](std::vector<VARIANT*>& args, VARIANT*) {
    FProgress.push_back(args[0]->lVal);
    if (FOnProgress) FOnProgress(args[0]->lVal);
    return S_OK;
  });
  Serve(kIsAbortRequested, "", [this](std::vector<VARIANT*>&, VARIANT* result) {
    ++FQuestions;
    // The count has already risen, so AbortFromQuestion(1) aborts at the very first question.
    SetResultBool(result, FAbortFrom != 0 && FQuestions >= FAbortFrom);
    return S_OK;
  });
}

SimFlashImage::SimFlashImage(std::uint32_t address, std::vector<std::uint8_t> bytes) {
  ReturnInt(508709, long(address));
  ReturnInt(508711, long(bytes.size()));
  Serve(508713, "i", [bytes = std::move(bytes)](std::vector<VARIANT*>& args, VARIANT* result) {
    const long index = args[0]->lVal;
    SetResultInt(result, index >= 0 && std::size_t(index) < bytes.size() ? bytes[std::size_t(index)] : 0);
    return S_OK;
  });
}

}  // namespace hostsim
