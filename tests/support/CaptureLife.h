#pragma once
// A capture that knows whether it still lives: a handler holding one asks,
// after it cleared or replaced its own event, whether what it captured is
// still there. Every copy records itself while it lives, so asking reads no
// member of a copy that went.
#include <set>

namespace testsupport {

class TCaptureLife {
public:
  TCaptureLife() { Living().insert(this); }
  TCaptureLife(const TCaptureLife&) { Living().insert(this); }
  TCaptureLife& operator=(const TCaptureLife&) { return *this; }
  ~TCaptureLife() { Living().erase(this); }

  bool Lives() const { return Living().count(this) != 0; }

private:
  static std::set<const TCaptureLife*>& Living() {
    static std::set<const TCaptureLife*> living;
    return living;
  }
};

}  // namespace testsupport
