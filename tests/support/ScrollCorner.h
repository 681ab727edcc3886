#pragma once
// A window's scroll bars as the system lays them out, in the window's own
// coordinates (its top-left corner at 0, 0), and the places on the screen a
// user's pointer takes hold of them.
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

// The middle of the last arrow (down, right) of a window's bar, on the screen.
inline POINT LastArrow(HWND window, LONG bar) {
  RECT r = ScrollBarRect(window, bar);
  RECT bounds{};
  GetWindowRect(window, &bounds);
  OffsetRect(&r, bounds.left, bounds.top);
  if (bar == OBJID_VSCROLL) return POINT{(r.left + r.right) / 2, r.bottom - GetSystemMetrics(SM_CYVSCROLL) / 2};
  return POINT{r.right - GetSystemMetrics(SM_CXHSCROLL) / 2, (r.top + r.bottom) / 2};
}

// The middle of the thumb of a window's bar, on the screen.
inline POINT ThumbOf(HWND window, LONG bar) {
  SCROLLBARINFO info{};
  info.cbSize = sizeof info;
  GetScrollBarInfo(window, bar, &info);
  const int middle = (info.xyThumbTop + info.xyThumbBottom) / 2;
  if (bar == OBJID_VSCROLL)
    return POINT{(info.rcScrollBar.left + info.rcScrollBar.right) / 2, info.rcScrollBar.top + middle};
  return POINT{info.rcScrollBar.left + middle, (info.rcScrollBar.top + info.rcScrollBar.bottom) / 2};
}

}  // namespace testsupport
