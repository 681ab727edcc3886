#pragma once
// A window's scroll bars as the system lays them out, in the window's own
// coordinates (its top-left corner at 0, 0).
#include <windows.h>

namespace testsupport {

// The rectangle of one bar (OBJID_VSCROLL or OBJID_HSCROLL); empty without it.
inline RECT ScrollBarRect(HWND window, LONG bar) {
  SCROLLBARINFO info{};
  info.cbSize = sizeof info;
  if (!GetScrollBarInfo(window, bar, &info)) return RECT{};
  RECT bounds{};
  GetWindowRect(window, &bounds);
  OffsetRect(&info.rcScrollBar, -bounds.left, -bounds.top);
  return info.rcScrollBar;
}

// The square between the two bars; empty when the window lacks either.
inline RECT ScrollBarCorner(HWND window) {
  const RECT vertical = ScrollBarRect(window, OBJID_VSCROLL), horizontal = ScrollBarRect(window, OBJID_HSCROLL);
  if (IsRectEmpty(&vertical) || IsRectEmpty(&horizontal)) return RECT{};
  return RECT{vertical.left, horizontal.top, vertical.right, horizontal.bottom};
}

}  // namespace testsupport
