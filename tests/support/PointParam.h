#pragma once
// A client or screen point as the lParam of a mouse message: each coordinate
// a signed 16-bit word, as the system packs it; and such a message sent with
// the pointer where it says.
#include <windows.h>

namespace testsupport {

inline LPARAM PointParam(POINT p) { return MAKELPARAM(WORD(short(p.x)), WORD(short(p.y))); }

// A mouse message at Window's client point with the real pointer put there
// first, as a user's hand would have it: what the window asks of the cursor
// (GetCursorPos, a leave, a drag's target) agrees with the message.
inline LRESULT SendAtPointer(HWND window, UINT msg, POINT client, WPARAM keys) {
  POINT screen = client;
  ClientToScreen(window, &screen);
  SetCursorPos(screen.x, screen.y);
  return SendMessageW(window, msg, keys, PointParam(client));
}

// The pointer put back where it was when the scope ends: a test that moves it keeps that to itself.
class TPointerKept {
public:
  TPointerKept() { GetCursorPos(&FSaved); }
  ~TPointerKept() { SetCursorPos(FSaved.x, FSaved.y); }
  TPointerKept(const TPointerKept&) = delete;
  TPointerKept& operator=(const TPointerKept&) = delete;

private:
  POINT FSaved{};
};

}  // namespace testsupport
