#pragma once
// A client or screen point as the lParam of a mouse message: each coordinate
// a signed 16-bit word, as the system packs it; and such a message sent with
// the pointer where it says (RealInput.h's TUserHand puts it back).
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

}  // namespace testsupport
