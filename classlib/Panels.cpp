/*
 * Paints a panel from the outside in and repaints it when a property that shows changes. Paint
 * hands one shrinking rectangle through the outer bevel, the border and the inner bevel, then
 * fills what is left and writes the caption there. With a parent background, the erase message
 * draws the parent's pixels beforehand and Paint leaves the interior alone.
 */
#include "Panels.h"

namespace tvk {

// The bottom and right edges are drawn last, so the top-right and bottom-left corner pixels take
// bottomColor. One ring turns 0,0,185,41 into 1,1,184,40; the loop ends early once the rectangle
// is used up.
void Frame3D(TCanvas& canvas, RECT& rect, TColor topColor, TColor bottomColor, int width) {
  for (int i = 0; i < width && rect.right > rect.left && rect.bottom > rect.top; ++i) {
    canvas.Brush().SetColor(topColor);
    canvas.FillRect(RECT{rect.left, rect.top, rect.right, rect.top + 1});
    canvas.FillRect(RECT{rect.left, rect.top, rect.left + 1, rect.bottom});
    canvas.Brush().SetColor(bottomColor);
    canvas.FillRect(RECT{rect.left, rect.bottom - 1, rect.right, rect.bottom});
    canvas.FillRect(RECT{rect.right - 1, rect.top, rect.right, rect.bottom});
    InflateRect(&rect, -1, -1);
  }
}

TCustomPanel::TCustomPanel(TComponent* owner) : TCustomControl(owner) { SetBounds(0, 0, 185, 41); }

void TCustomPanel::SetBevelOuter(TBevelCut bevel) {
  if (bevel == FBevelOuter) return;
  FBevelOuter = bevel;
  Invalidate();
}

void TCustomPanel::SetBevelInner(TBevelCut bevel) {
  if (bevel == FBevelInner) return;
  FBevelInner = bevel;
  Invalidate();
}

void TCustomPanel::SetBevelWidth(int width) {
  width = ClampSize(width, 1);
  if (width == FBevelWidth) return;
  FBevelWidth = width;
  Invalidate();
}

void TCustomPanel::SetBorderWidth(int width) {
  width = ClampSize(width);
  if (width == FBorderWidth) return;
  FBorderWidth = width;
  Invalidate();
}

void TCustomPanel::SetAlignment(TAlignment alignment) {
  if (alignment == FAlignment) return;
  FAlignment = alignment;
  Invalidate();
}

void TCustomPanel::SetParentBackground(bool value) {
  if (value == FParentBackground) return;
  FParentBackground = value;
  Invalidate();
}

void TCustomPanel::Paint() {
  TCanvas& canvas = Canvas();
  RECT rect{0, 0, ClientWidth(), ClientHeight()};
  auto bevel = [&](TBevelCut cut) {
    if (cut == TBevelCut::bvNone) return;
    bool lowered = cut == TBevelCut::bvLowered;
    TColor top = cut == TBevelCut::bvSpace ? Color() : (lowered ? clBtnShadow : clBtnHighlight);
    TColor bottom = cut == TBevelCut::bvSpace ? Color() : (lowered ? clBtnHighlight : clBtnShadow);
    Frame3D(canvas, rect, top, bottom, FBevelWidth);
  };
  bevel(FBevelOuter);
  Frame3D(canvas, rect, Color(), Color(), FBorderWidth);
  bevel(FBevelInner);
  // Filling here would cover the parent's pixels that WMEraseBkgnd has just drawn.
  if (!FParentBackground) {
    canvas.Brush().SetColor(Color());
    canvas.FillRect(rect);
  }
  if (Caption().empty()) return;
  // Indexed by the number of FAlignment, so the order must match the enumerators of TAlignment.
  static constexpr UINT kAlign[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
  canvas.Brush().SetStyle(TBrushStyle::bsClear);
  canvas.DrawText(rect, Caption(), kAlign[int(FAlignment)] | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void TCustomPanel::WMEraseBkgnd(TMessage& message) {
  if (FParentBackground) {
    DrawParentBackground(*this, reinterpret_cast<HDC>(message.WParam));
    // Non-zero tells Windows the background is done; the inherited handler is skipped so it cannot
    // paint over it.
    message.Result = 1;
    return;
  }
  TVK_INHERITED(message);
}

void TCustomPanel::CMTextChanged(TMessage& message) {
  Invalidate();
  TVK_INHERITED(message);
}

TVK_MESSAGE_MAP(TCustomPanel, {WM_ERASEBKGND, &TCustomPanel::WMEraseBkgnd}, {CM_TEXTCHANGED, &TCustomPanel::CMTextChanged})

}  // namespace tvk
