#pragma once
// Helpers of the tab styles' tests: an owner of a registered style with
// classic drawing, its painter, and pixels of what it painted.
#include "TabControlTest.h"
#include "cxPCPainters.h"
#include "dxCore.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace tabcontrol_test {

class TabStyle : public TabControl {
protected:
  // An owner of AStyle with ACount tabs ("Tab0" ...), the first active; ASetup
  // runs inside the update bracket.
  TTabOwner& StyleOwner(tvk::TcxPCStyleID AStyle, int ACount, int AWidth = 300, int AHeight = 120,
                        const std::function<void(TTabOwner&)>& ASetup = {}) {
    FOwner = std::make_unique<TTabOwner>(AWidth, AHeight);
    FOwner->OwnLookAndFeel().SetNativeStyle(false);
    FOwner->OwnColor = tvk::TColor(0x30A050);  // apart from every system colour
    tvk::TcxCustomTabControlProperties& p = FOwner->Properties();
    p.BeginUpdate();
    p.SetStyle(AStyle);
    for (int i = 0; i < ACount; ++i) p.Tabs().Add(L"Tab" + std::to_wstring(i));
    if (ASetup) ASetup(*FOwner);
    p.EndUpdate();
    FOwner->Relayout();
    return *FOwner;
  }
  template <class T>
  T& Painter() {
    T* painter = dynamic_cast<T*>(FOwner->QueryPainter());
    EXPECT_NE(nullptr, painter);
    return *painter;
  }
  void Paint() { FOwner->PaintSurface(); }
  COLORREF Pixel(int X, int Y) { return tvk::ColorToRGB(FOwner->Surface().Canvas().Pixel(X, Y)); }
  COLORREF Pixel(POINT P) { return Pixel(P.x, P.y); }
  static COLORREF Rgb(tvk::TColor AColor) { return tvk::ColorToRGB(AColor); }
  // Paints the control on its surface with only AClip drawn to.
  void PaintClipped(const RECT& AClip) {
    tvk::TcxCanvas& canvas = FOwner->Surface().cxCanvas();
    canvas.FillRect(FOwner->Surface().ClientRect(), tvk::TColor(0x123456));
    canvas.SaveClipRegion();
    tvk::TFinally restoreClip([&] { canvas.RestoreClipRegion(); });
    canvas.IntersectClipRect(AClip);
    FOwner->QueryPainter()->Paint(canvas);
  }
  tvk::TRGBColors SurfacePixels() {
    tvk::TRGBColors pixels;
    EXPECT_TRUE(tvk::ReadBitmapPixels(FOwner->Surface(), pixels, true));
    return pixels;
  }
  // Paints clipped to each of AClips: every pixel inside equals the whole paint's. Answers
  // where the first pixel differs, or the empty text.
  std::string ClippedPaintDiffers(std::initializer_list<RECT> AClips) {
    Paint();
    const tvk::TRGBColors whole = SurfacePixels();
    const int width = FOwner->Surface().Width();
    for (const RECT& clip : AClips) {
      PaintClipped(clip);
      const tvk::TRGBColors clipped = SurfacePixels();
      for (int y = clip.top; y < clip.bottom; ++y)
        for (int x = clip.left; x < clip.right; ++x) {
          const std::size_t at = std::size_t(y) * std::size_t(width) + std::size_t(x);
          if (std::memcmp(&whole[at], &clipped[at], sizeof(RGBQUAD)) != 0)
            return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") of the paint clipped to (" +
                   std::to_string(clip.left) + ", " + std::to_string(clip.top) + ", " + std::to_string(clip.right) +
                   ", " + std::to_string(clip.bottom) + ")";
        }
    }
    return {};
  }
};

// A white bitmap to draw single elements on.
struct TSheet {
  tvk::TcxBitmap32 Bitmap{40, 40};
  TSheet() { Bitmap.cxCanvas().FillRect(Bitmap.ClientRect(), tvk::clWhite); }
  tvk::TcxCanvas& Canvas() { return Bitmap.cxCanvas(); }
  COLORREF Pixel(int X, int Y) { return tvk::ColorToRGB(Bitmap.Canvas().Pixel(X, Y)); }
};

}  // namespace tabcontrol_test
