#pragma once
// Where a window's paint puts ink: the paint goes into a black bitmap of the
// window's client size, and the columns holding a pixel other than the
// background are found.
#include "Graphics.h"

#include <windows.h>

#include <functional>

namespace testsupport {

struct InkColumns {
  int First = -1, Last = -1;  // -1: no column got ink
  COLORREF Background = 0;    // the pixel at the point given as background
};

// Paint draws Window's client area into the context it is given.
inline InkColumns PaintedInkColumns(HWND window, const std::function<void(HDC)>& paint, POINT backgroundAt) {
  RECT client{};
  GetClientRect(window, &client);
  tvk::TScreenCanvas screen;
  tvk::TMemoryContext context(screen.Handle(), client.right, client.bottom);
  const HDC dc = context.Handle();
  FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  paint(dc);
  InkColumns ink;
  ink.Background = GetPixel(dc, backgroundAt.x, backgroundAt.y);
  for (int x = 0; x < client.right; ++x)
    for (int y = 0; y < client.bottom; ++y)
      if (GetPixel(dc, x, y) != ink.Background) {
        if (ink.First < 0) ink.First = x;
        ink.Last = x;
        break;
      }
  return ink;
}

}  // namespace testsupport
