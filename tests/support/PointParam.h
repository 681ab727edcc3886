#pragma once
// A client or screen point as the lParam of a mouse message: each coordinate
// a signed 16-bit word, as the system packs it.
#include <windows.h>

namespace testsupport {

inline LPARAM PointParam(POINT p) { return MAKELPARAM(WORD(short(p.x)), WORD(short(p.y))); }

}  // namespace testsupport
