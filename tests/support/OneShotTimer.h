#pragma once
// A one-shot timer's handler: it clears its own OnTimer (or puts another in
// its place) and then goes on with what it captured, which must live until
// it returns. What it saw is kept outside it, so a check reads nothing of a
// handler that went.
#include "Classes.h"
#include "LiveCapture.h"

#include <utility>

namespace testsupport {

struct TOneShotSeen {
  int Fired = 0, ReplacementFired = 0;
  bool CapturesLived = false;
};

inline TOneShotSeen& OneShotSeen() {
  static TOneShotSeen seen;
  return seen;
}

// The handler for a timer of class Timer; Replace: it sets a new handler
// rather than none.
template <class Timer>
tvk::TNotifyEvent OneShotHandler(bool replace) {
  return [replace, life = TLiveCapture()](tvk::TObject* sender) {
    ++OneShotSeen().Fired;
    tvk::TNotifyEvent next;
    if (replace) next = [](tvk::TObject*) { ++OneShotSeen().ReplacementFired; };
    static_cast<Timer*>(sender)->SetOnTimer(std::move(next));
    OneShotSeen().CapturesLived = TLiveCapture::IsAlive(&life);
  };
}

}  // namespace testsupport
