#pragma once
// Where text of one colour lies in a picture: the rows its pixels take and
// how many there are, and the same for a text drawn alone in a given font, to
// tell whether something was painted in the font and colour it should be.
#include "Graphics.h"

#include <windows.h>

namespace testsupport {

struct ColourInk {
  int Top = -1, Bottom = -1, Pixels = 0;  // rows; -1: no pixel of the colour
  int Rows() const { return Top < 0 ? 0 : Bottom - Top + 1; }
};

// The pixels of Colour in R of what Dc holds.
inline ColourInk InkOf(HDC dc, const RECT& r, COLORREF colour) {
  ColourInk ink;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      if (GetPixel(dc, x, y) == colour) {
        ++ink.Pixels;
        if (ink.Top < 0) ink.Top = y;
        ink.Bottom = y;
      }
  return ink;
}

// The ink of Text drawn alone in Font, in red on white.
inline ColourInk DrawnInk(const tvk::TFont& font, const tvk::WideString& text) {
  tvk::TBitmap bitmap;
  bitmap.SetPixelFormat(tvk::TPixelFormat::pf24bit);
  bitmap.SetSize(400, 100);
  tvk::TCanvas& canvas = bitmap.Canvas();
  canvas.Brush().SetColor(tvk::clWhite);
  canvas.FillRect(RECT{0, 0, 400, 100});
  canvas.Font().Assign(font);
  canvas.Font().SetColor(tvk::clRed);
  canvas.Brush().SetStyle(tvk::TBrushStyle::bsClear);
  canvas.TextOut(0, 0, text);
  return InkOf(canvas.Handle(), RECT{0, 0, 400, 100}, RGB(255, 0, 0));
}

}  // namespace testsupport
