#pragma once
// A value for a closure to capture that knows which of its copies are alive,
// so a test can ask whether the closure that is running still exists.
#include <cstddef>
#include <set>

namespace testsupport {

class TLiveCapture {
public:
  TLiveCapture() { Live().insert(this); }
  TLiveCapture(const TLiveCapture&) { Live().insert(this); }
  TLiveCapture& operator=(const TLiveCapture&) { return *this; }
  ~TLiveCapture() { Live().erase(this); }

  // Whether the copy at Copy is alive (asked by address: it may have gone).
  static bool IsAlive(const TLiveCapture* copy) { return Live().count(copy) != 0; }
  static std::size_t Count() { return Live().size(); }

private:
  static std::set<const TLiveCapture*>& Live() {
    static std::set<const TLiveCapture*> live;
    return live;
  }
};

}  // namespace testsupport
