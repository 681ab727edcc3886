/*
 * Paints a panel whose look is picked by FKind: a themed or hand-drawn frame, a solid or
 * see-through fill, a gradient, a picture, a gradient with a picture, or wavy lines. Paint hands
 * everything to an OnPaint handler when one is set; otherwise PaintKind draws the background and
 * PaintBorder goes over it. The setters store a value and ask for a repaint, many of them only
 * when the current kind draws with that value. A window region, used while UseRegion says so, is
 * rebuilt on each size change and belongs to the system once set. The colour follows the look's
 * face colour until an explicit one is given, which CMColorChanged detects with the help of
 * FApplyingDefaultColor.
 */
#include "XPPanels.h"

#include "InstrumentTypes.h"
#include "Maths.h"
#include "Themes.h"
#include "XPColors.h"
#include "XPControlUtils.h"
#include "XPGraphics.h"

#include <uxtheme.h>
#include <vssym32.h>

#include <algorithm>
#include <cmath>

namespace tvk {

TXPCustomExtPanel::TXPCustomExtPanel(TComponent* owner)
    : TXPCustomControl(owner), FBitmap(std::make_unique<TBitmap>()) {
  FWidth = 185;
  FHeight = 41;
  SetControlStyle((ControlStyle() | csAcceptsControls) & ~csOpaque);
  SetColor(clBtnFace);
  // Comes after SetColor, because a colour change outside SetUseDefaultColor and Loaded can clear
  // FUseDefaultColor.
  SetUseDefaultColor(true);
  SetTabStop(false);
  FBitmap->OnChange = [this](TObject*) { Invalidate(); };
}

TXPCustomExtPanel::~TXPCustomExtPanel() {
  // The callback holds this, so it is unhooked before the members go; a late change of the bitmap
  // must not reach a panel being destroyed.
  FBitmap->OnChange = nullptr;
  RemoveRegion();
}

// Callers list the kinds that paint with the value just set. Under another kind the value is only
// stored, and it shows once SetKind switches to a kind that uses it, since SetKind repaints in any
// case.
void TXPCustomExtPanel::InvalidateIfKind(std::initializer_list<TXPExtPanelKind> kinds) {
  if (std::find(kinds.begin(), kinds.end(), FKind) != kinds.end()) Invalidate();
}

using enum TXPExtPanelKind;

void TXPCustomExtPanel::SetKind(TXPExtPanelKind value) {
  if (value == FKind) return;
  FKind = value;
  UpdateRegion();
  Realign();  // the plain background kind keeps a margin of its own
  Invalidate();
}

void TXPCustomExtPanel::SetBeginColor(TColor value) {
  if (value == FBeginColor) return;
  FBeginColor = value;
  InvalidateIfKind({epkGradient, epkGradientWithBitmap});
}

void TXPCustomExtPanel::SetEndColor(TColor value) {
  if (value == FEndColor) return;
  FEndColor = value;
  InvalidateIfKind({epkGradient, epkGradientWithBitmap});
}

void TXPCustomExtPanel::SetGradientStyle(TGradientPanelStyle value) {
  if (value == FGradientStyle) return;
  FGradientStyle = value;
  InvalidateIfKind({epkGradient, epkGradientWithBitmap});
}

void TXPCustomExtPanel::SetBitmap(const TBitmap& value) {
  FBitmap->Assign(value);
  // The panel's own transparency setting is put on the bitmap again after the assignment, so the
  // result does not depend on how the source was set.
  FBitmap->SetTransparent(FBitmapTransparent);
  Invalidate();
}

void TXPCustomExtPanel::SetBitmapTransparent(bool value) {
  if (value == FBitmapTransparent) return;
  FBitmapTransparent = value;
  FBitmap->SetTransparent(value);
  InvalidateIfKind({epkBitmap, epkGradientWithBitmap});
}

void TXPCustomExtPanel::SetAlignment(TAlignment value) {
  if (value == FAlignment) return;
  FAlignment = value;
  InvalidateIfKind({epkBitmap, epkGradientWithBitmap});
}

void TXPCustomExtPanel::SetLayout(TTextLayout value) {
  if (value == FLayout) return;
  FLayout = value;
  InvalidateIfKind({epkBitmap, epkGradientWithBitmap});
}

void TXPCustomExtPanel::SetStretching(TXPGraphicStretching value) {
  if (value == FStretching) return;
  FStretching = value;
  InvalidateIfKind({epkBitmap, epkGradientWithBitmap});
}

// Border settings repaint at once only for the plain kind; other kinds show
// the change at their next repaint.
#define TVK_BORDER_SETTER(Name, Field, Type)        \
  void TXPCustomExtPanel::Set##Name(Type value) {  \
    if (value == Field) return;                    \
    Field = value;                                 \
    InvalidateIfKind({epkSimple});                 \
  }
TVK_BORDER_SETTER(BorderColor, FBorderColor, TColor)
TVK_BORDER_SETTER(ShowBorder, FShowBorder, bool)
TVK_BORDER_SETTER(ShowBottom, FShowBottom, bool)
TVK_BORDER_SETTER(ShowLeft, FShowLeft, bool)
TVK_BORDER_SETTER(ShowRight, FShowRight, bool)
TVK_BORDER_SETTER(RoundCorners, FRoundCorners, bool)
#undef TVK_BORDER_SETTER

void TXPCustomExtPanel::SetRadius(int value) {
  // Clamped before the comparison, so an out-of-range value that clamps to the present radius
  // counts as no change.
  value = ClampSize(value);
  if (value == FRadius) return;
  FRadius = value;
  InvalidateIfKind({epkSimple});
}

// Unlike the other sides of the border, the top one repaints the panel whatever its kind.
void TXPCustomExtPanel::SetShowTop(bool value) {
  if (value == FShowTop) return;
  FShowTop = value;
  Invalidate();
}

void TXPCustomExtPanel::SetTransparent(bool value) {
  if (value == FTransparent) return;
  FTransparent = value;
  if (FKind == epkBitmap || FKind == epkGradientWithBitmap) {
    if (value) SetControlStyle(ControlStyle() & ~csOpaque);
    else SetControlStyle(ControlStyle() | csOpaque);
  }
  Invalidate();
}

void TXPCustomExtPanel::SetAlphaBlendValue(std::uint8_t value) {
  if (value == FAlphaBlendValue) return;
  FAlphaBlendValue = value;
  Invalidate();
}

void TXPCustomExtPanel::SetUseDefaultColor(bool value) {
  // Only false on false is skipped. Setting true again is let through on purpose of the test, so
  // that the face colour is applied afresh.
  if (value == FUseDefaultColor && !value) return;
  if (value) {
    // The flag tells CMColorChanged that this colour is the default one; without it the change
    // would count as explicit and clear FUseDefaultColor. Setting false leaves the present colour
    // in place.
    FApplyingDefaultColor = true;
    SetColor(SubstBtnFaceColor);
    FApplyingDefaultColor = false;
  }
  FUseDefaultColor = value;
  Invalidate();
}

void TXPCustomExtPanel::SetBorderWidth(int value) {
  value = ClampSize(value);
  if (value == FBorderWidth) return;
  FBorderWidth = value;
  // Children are laid out inside the rectangle that AdjustClientRect shrinks by this width, so
  // they have to be aligned again.
  Realign();
  Invalidate();
}

// The room left for aligned children. With a border width of 2 and the kind epkBackground, each
// side gives up 2 + 3 = 5 pixels, so a client area of 185 by 41 leaves 175 by 31.
void TXPCustomExtPanel::AdjustClientRect(RECT& rect) {
  InflateRect(&rect, -FBorderWidth, -FBorderWidth);
  if (FKind == epkBackground) InflateRect(&rect, -3, -3);
}

void TXPCustomExtPanel::Loaded() {
  TXPCustomControl::Loaded();
  // The streamed colour gives way to the face colour of this machine's look.
  if (FUseDefaultColor) {
    // The guard is needed here too: once loading is over, CMColorChanged would take this colour
    // for an explicit one.
    FApplyingDefaultColor = true;
    SetColor(SubstBtnFaceColor);
    FApplyingDefaultColor = false;
  }
}

void TXPCustomExtPanel::DefineProperties(TFiler& filer) {
  TXPCustomControl::DefineProperties(filer);
  // Older forms: read, never written; a failed load puts back what the panel held.
  filer.DefineBinaryProperty(
      L"Stretch",
      [this](TStream& stream) {
        // The old property is a single byte: any value but zero becomes xgsStandard, zero becomes
        // xgsNone.
        std::uint8_t value = 0;
        stream.ReadBuffer(&value, 1);
        SetStretching(value ? TXPGraphicStretching::xgsStandard : TXPGraphicStretching::xgsNone);
      },
      nullptr, false, [this, held = FStretching] { SetStretching(held); });
  filer.DefineBinaryProperty(
      L"Caption",
      [this](TStream& stream) {
        // The text has no length in front of it: whatever is left in the stream is taken as
        // two-byte characters. An odd last byte is dropped, so 7 bytes give 3 characters, and an
        // empty stream gives an empty caption.
        WideString text(std::size_t(stream.Size() - stream.Position()) / sizeof(wchar_t), L'\0');
        if (!text.empty()) stream.ReadBuffer(text.data(), text.size() * sizeof(wchar_t));
        SetCaption(text);
      },
      nullptr, false, [this, held = Caption()] { SetCaption(held); });
}

// The extra 1 is there because a round-rectangle region leaves out its right and bottom edges;
// without it the last column and row of the client area would be cut off.
HRGN TXPCustomExtPanel::CreateRegion() { return CreateRoundRectRgn(0, 0, ClientWidth() + 1, ClientHeight() + 1, 5, 5); }

void TXPCustomExtPanel::UpdateRegion() {
  if (UseRegion()) ApplyRegion();
  else RemoveRegion();
}

// Does nothing before the window exists. Afterwards FRegion serves only as a mark that a region is
// set: the handle must be neither deleted nor changed here, as the system owns it.
void TXPCustomExtPanel::ApplyRegion() {
  if (!HandleAllocated()) return;
  FRegion = CreateRegion();
  SetWindowRgn(Handle(), FRegion, TRUE);  // the system owns it from here
}

void TXPCustomExtPanel::RemoveRegion() {
  if (!HandleAllocated() || !FRegion) return;
  // No redraw is asked for here; when WMSize replaces the region, the ApplyRegion that follows
  // asks for one.
  SetWindowRgn(Handle(), nullptr, FALSE);
  FRegion = nullptr;  // freed by the system with the window's region
}

// Tells whether the parent should show through. At run time FTransparent alone decides. In the
// designer, unless FDesignTransparent is set, only the bitmap kind and a plain panel with a blend
// value up to 254 count as see-through; other kinds are drawn solid there.
bool TXPCustomExtPanel::SeeThrough() {
  if (!FTransparent) return false;
  if ((ComponentState() & csDesigning) && !FDesignTransparent)
    return FKind == epkBitmap || (FKind == epkSimple && FAlphaBlendValue <= 254);
  return true;
}

void TXPCustomExtPanel::Paint() {
  if (OnPaint) {
    CallHandler(OnPaint, this);
    return;
  }
  HDC dc = Canvas().Handle();
  PaintKind(dc);
  PaintBorder(dc);
}

// Fills the client area behind a picture. A see-through panel shows its parent, except in the
// designer with designHatch set, where a cross hatch over the panel's colour marks it instead.
void TXPCustomExtPanel::PaintBackgroundStep(HDC dc, bool designHatch) {
  RECT r = ClientRect();
  if (SeeThrough()) {
    if (designHatch && (ComponentState() & csDesigning)) {
      HBRUSH face = CreateSolidBrush(ColorToRGB(Color()));
      FillRect(dc, &r, face);
      DeleteObject(face);
      FillHatch(dc, r, TBrushStyle::bsDiagCross, Color());
    } else {
      DrawParentBackground(*this, dc, nullptr);
    }
    return;
  }
  HBRUSH brush = CreateSolidBrush(ColorToRGB(Color()));
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

void TXPCustomExtPanel::PaintGradient(HDC dc) {
  RECT r = ClientRect();
  if (FGradientStyle != TGradientPanelStyle::gsTopShadow) {
    DrawGradientRect(dc, r, ColorToRGB(FBeginColor), ColorToRGB(FEndColor),
                     FGradientStyle == TGradientPanelStyle::gsLeftToRight);
    return;
  }
  // The shadow is up to four one-pixel lines, each mixing the two gradient colours by its own
  // weight. Below them the panel's Color fills the rest, not the end colour; a panel of 4 pixels
  // or less has no rest to fill.
  constexpr double kShadow[4] = {0, 0.6, 0.8, 0.95};
  const int w = ClientWidth(), h = ClientHeight();
  for (int y = 0; y < 4 && y < h; ++y) {
    HBRUSH b = CreateSolidBrush(ColorToRGB(BlendColors(FBeginColor, FEndColor, kShadow[y])));
    RECT line{0, y, w, y + 1};
    FillRect(dc, &line, b);
    DeleteObject(b);
  }
  if (h > 4) {
    HBRUSH b = CreateSolidBrush(ColorToRGB(Color()));
    RECT rest{0, 4, w, h};
    FillRect(dc, &rest, b);
    DeleteObject(b);
  }
}

void TXPCustomExtPanel::PaintWavy(HDC dc, bool vertical) {
  std::uint8_t hue, sat, light;
  ColorToHSL(Color(), hue, sat, light);
  const int w = ClientWidth(), h = ClientHeight(), n = vertical ? w : h;
  // One brush per line: only the lines the clip lets through.
  const RECT shown = RectWithinReach(dc, ClientRect(), 0);
  const int from = vertical ? shown.left : shown.top, to = vertical ? shown.right : shown.bottom;
  for (int i = std::max(from, 0); i < std::min(to, n); ++i) {
    double l = 3 * std::sin(i - n / 2.0) + light - 20.0 * i / n;
    auto level = std::uint8_t(std::clamp<std::int64_t>(Round(std::clamp(l, 0.0, 255.0)), 0, 255));
    HBRUSH b = CreateSolidBrush(ColorToRGB(HSLToColor(hue, sat, level)));
    RECT line = vertical ? RECT{i, 0, i + 1, h} : RECT{0, i, w, i + 1};
    FillRect(dc, &line, b);
    DeleteObject(b);
  }
}

void TXPCustomExtPanel::PaintPicture(HDC dc, bool withBackground) {
  const int cw = ClientWidth(), ch = ClientHeight();
  const int bw = FBitmap->Width(), bh = FBitmap->Height();
  // Also guards the divisions by bw and bh below. With no picture to show, only the background
  // step remains, and that only if the caller wants it.
  if (FBitmap->Empty() || bw <= 0 || bh <= 0 || SkipBitmap()) {
    if (withBackground) PaintBackgroundStep(dc, true);
    return;
  }
  int w = bw, h = bh;
  switch (FStretching) {
    case TXPGraphicStretching::xgsNone: break;
    case TXPGraphicStretching::xgsStandard: w = cw; h = ch; break;
    case TXPGraphicStretching::xgsProportional: {
      // The smaller ratio wins, so the whole picture fits. A 100 by 50 bitmap in a 150 by 200
      // client area gets f = min(1.5, 4) = 1.5 and becomes 150 by 75.
      double f = std::min(double(cw) / bw, double(ch) / bh);
      w = int(bw * f);
      h = int(bh * f);
      break;
    }
    // Width fills the panel and height keeps the proportion, possibly running past the bottom. The
    // product is taken in 64 bits so that large sizes do not overflow.
    case TXPGraphicStretching::xgsHorizontal: w = cw; h = int(std::int64_t(bh) * cw / bw); break;
    case TXPGraphicStretching::xgsVertical: w = int(std::int64_t(bw) * ch / bh); h = ch; break;
  }
  // A picture larger than the panel gets a negative offset when centred or set right or bottom:
  // 200 pixels centred in 100 start at -50, cutting 50 off each side.
  int x = FAlignment == TAlignment::taRightJustify ? cw - w : FAlignment == TAlignment::taCenter ? (cw - w) / 2 : 0;
  int y = FLayout == TTextLayout::tlBottom ? ch - h : FLayout == TTextLayout::tlCenter ? (ch - h) / 2 : 0;
  RECT pic{x, y, x + w, y + h};
  if (withBackground) {
    // An opaque picture needs no background under it, so its rectangle is clipped out of the fill.
    // The clip object must end with this block, because the picture itself is drawn into that
    // rectangle afterwards. A transparent picture needs the background beneath it.
    if (!FBitmapTransparent) {
      // The picture covers its own rectangle.
      const TClipRectOut clip(dc, pic);
      PaintBackgroundStep(dc, true);
    } else {
      PaintBackgroundStep(dc, true);
    }
  }
  HDC src = FBitmap->Canvas().Handle();
  if (FStretching != TXPGraphicStretching::xgsNone) {
    // The bitmap's top-left pixel gives the transparent colour, so pixels of that colour elsewhere
    // in the picture are left out as well.
    if (FBitmapTransparent)
      StretchTransparentBlit(dc, x, y, w, h, src, 0, 0, bw, bh, FBitmap->Canvas().Pixel(0, 0));
    else
      StretchBlt(dc, x, y, w, h, src, 0, 0, bw, bh, SRCCOPY);
  } else if (FBitmapTransparent) {
    TransparentBlit(dc, x, y, w, h, src, 0, 0, FBitmap->Canvas().Pixel(0, 0));
  } else {
    BitBlt(dc, x, y, w, h, src, 0, 0, SRCCOPY);
  }
}

void TXPCustomExtPanel::PaintKind(HDC dc) {
  RECT r = ClientRect();
  const int w = ClientWidth(), h = ClientHeight();
  switch (FKind) {
    case epkBackground:
      switch (GetThemeMode()) {
        case 0:
          DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH);
          break;
        case 2:
          if (auto theme = TThemeHandle::System(Handle(), L"TAB")) {
            DrawThemeBackground(theme, dc, TABP_PANE, 0, &r, nullptr);
          }
          break;
        // Nested one-pixel frames, drawn from the outside in. This branch draws through Canvas()
        // rather than dc; Paint passes that canvas's handle, so both reach the same surface.
        default: {
          TCanvas& c = Canvas();
          c.Brush().SetStyle(TBrushStyle::bsClear);
          c.Pen().SetStyle(TPenStyle::psSolid);
          c.Pen().SetColor(0xF7F7FF);
          c.Rectangle(0, 0, w, h);
          c.Rectangle(1, 1, w - 1, h - 1);
          auto line = [&](TColor color, std::initializer_list<POINT> points) {
            c.Pen().SetColor(color);
            auto it = points.begin();
            c.MoveTo(it->x, it->y);
            for (++it; it != points.end(); ++it) c.LineTo(it->x, it->y);
          };
          line(0x9C9FA0, {{2, 2}, {w - 2, 2}});
          line(0x9C9FA0, {{2, h - 3}, {w - 2, h - 3}});
          line(0xB8BABB, {{2, 3}, {2, h - 3}});
          line(0xB8BABB, {{w - 3, 3}, {w - 3, h - 3}});
          line(clWhite, {{3, h - 4}, {3, 3}, {w - 3, 3}});
          line(0xD8D8D8, {{w - 4, 4}, {w - 4, h - 4}, {3, h - 4}});
          // Without a pen, Rectangle fills one pixel less at the right and bottom. For a width of
          // 185 it covers x from 4 to 180 and leaves the edge line at 181 alone.
          c.Pen().SetStyle(TPenStyle::psClear);
          c.Brush().SetColor(0xD8E9EC);
          c.Rectangle(4, 4, w - 3, h - 3);
          break;
        }
      }
      break;
    case epkBitmap:
      PaintPicture(dc, true);
      break;
    case epkGradient:
      PaintGradient(dc);
      break;
    case epkSimple:
      // Three outcomes: a solid fill, a hatch in the designer when the blend value is 0, or the
      // parent's background tinted with Color. A blend value of 0 at run time leaves the parent's
      // background untinted.
      if (!SeeThrough()) {
        HBRUSH b = CreateSolidBrush(ColorToRGB(Color()));
        FillRect(dc, &r, b);
        DeleteObject(b);
      } else if ((ComponentState() & csDesigning) && FAlphaBlendValue == 0) {
        FillHatch(dc, r, TBrushStyle::bsDiagCross, Color());
      } else {
        DrawParentBackground(*this, dc, nullptr);
        // The tint is one colour: a bitmap of the part that shows will do.
        const RECT shown = RectWithinReach(dc, r, 0);
        const int tw = shown.right - shown.left, th = shown.bottom - shown.top;
        if (FAlphaBlendValue != 0 && tw > 0 && th > 0) {
          TBitmap tint;
          tint.SetPixelFormat(TPixelFormat::pf32bit);
          tint.SetSize(tw, th);
          tint.Canvas().Brush().SetColor(Color());
          tint.Canvas().FillRect(RECT{0, 0, tw, th});
          // The source starts at 0, 0 because the tint bitmap is only as large as the visible
          // part, not the whole panel.
          AlphaBlitConst(dc, shown.left, shown.top, tw, th, tint.Canvas().Handle(), 0, 0, FAlphaBlendValue, 0);
        }
      }
      break;
    case epkWavy:
      PaintWavy(dc, false);
      break;
    case epkVerticalWavy:
      PaintWavy(dc, true);
      break;
    case epkGradientWithBitmap:
      PaintGradient(dc);
      // Passing false keeps the picture step from painting a background over the gradient just
      // drawn.
      PaintPicture(dc, false);
      break;
  }
}

void TXPCustomExtPanel::PaintBorder(HDC dc) {
  if (!FShowBorder) return;
  RECT r = ClientRect();
  if (FRoundCorners) {
    PaintRoundBorder(dc, r);
    return;
  }
  HPEN pen = CreatePen(PS_SOLID, 1, ColorToRGB(FBorderColor));
  HGDIOBJ old = SelectObject(dc, pen);
  // LineTo leaves out its end point, so lines may run to r.right and r.bottom, while the right and
  // bottom sides themselves sit one pixel inside: at x = 184 and y = 40 for 185 by 41.
  auto line = [dc](int x1, int y1, int x2, int y2) {
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
  };
  if (FShowTop) line(r.left, r.top, r.right, r.top);
  if (FShowBottom) line(r.left, r.bottom - 1, r.right, r.bottom - 1);
  if (FShowLeft) line(r.left, r.top, r.left, r.bottom);
  if (FShowRight) line(r.right - 1, r.top, r.right - 1, r.bottom);
  // A pen must not be deleted while it is selected into a device context, so the old one goes back
  // first.
  SelectObject(dc, old);
  DeleteObject(pen);
}

void TXPCustomExtPanel::PaintRoundBorder(HDC dc, const RECT& r) {
  // Declared first so that it outlives the graphics, path and pen released at the end. If GDI+
  // cannot be used, the method returns without drawing a border.
  TGdiPlusUse use;
  const TGdiPlusApi* gp = GdiPlus();
  if (!gp || !gp->Complete() || !GdiPlusRunning()) return;
  void* graphics = nullptr;
  if (gp->CreateFromHDC(dc, &graphics) != 0 || !graphics) return;
  void* path = nullptr;
  void* pen = nullptr;
  constexpr int kSmoothingModeAntiAlias = 4, kUnitPixel = 2;
  gp->SetSmoothingMode(graphics, kSmoothingModeAntiAlias);
  if (gp->CreatePath(0, &path) == 0 && path) {
    // The corners' boxes fit the frame two to a side: a radius the rectangle
    // cannot hold (up to the size bound) is drawn as the largest it can.
    const int L = r.left, T = r.top, R = r.right, B = r.bottom;
    // Used below as the side of each arc's box, so the curve itself has half this radius. With a
    // frame of 185 by 41 and FRadius = 30, rr is min(185, 41) / 2 = 20; with FRadius = 5 it stays
    // 5.
    const int rr = int(std::clamp<std::int64_t>(
        std::min<std::int64_t>(std::int64_t(R) - L, std::int64_t(B) - T) / 2, 0, FRadius));
    // Around the frame from the top-left corner: each line where its side
    // shows, each arc where both of its sides do.
    struct TPiece {
      bool Shown;
      bool Arc;
      int X1, Y1;      // a line's start, or the top-left corner of an arc's box
      int X2, Y2;      // a line's end
      float StartAngle;  // an arc's
    };
    const TPiece pieces[] = {
        {FShowLeft && FShowTop, true, L, T, 0, 0, 180},
        {FShowTop, false, L + rr, T, R - rr - 1, T, 0},
        {FShowTop && FShowRight, true, R - rr - 1, T, 0, 0, 270},
        {FShowRight, false, R - 1, T + rr, R - 1, B - rr - 1, 0},
        {FShowRight && FShowBottom, true, R - rr - 1, B - rr - 1, 0, 0, 0},
        {FShowBottom, false, R - rr - 1, B - 1, L + rr, B - 1, 0},
        {FShowBottom && FShowLeft, true, L, B - rr - 1, 0, 0, 90},
        {FShowLeft, false, L, B - rr - 1, L, T + rr, 0},
    };
    constexpr int kCount = int(std::size(pieces));
    // A figure runs from just after a gap; after every gap a new one starts,
    // so no hidden side is drawn as the joint of two shown ones. Only the
    // whole frame is a closed figure.
    int first = 0;
    while (first < kCount && pieces[first].Shown) ++first;
    const bool whole = first == kCount;
    for (int k = 1; k <= kCount; ++k) {
      const TPiece& piece = pieces[whole ? k - 1 : (first + k) % kCount];
      if (!piece.Shown)
        gp->StartPathFigure(path);
      else if (piece.Arc)
        gp->AddPathArcI(path, piece.X1, piece.Y1, rr, rr, piece.StartAngle, 90);
      else
        gp->AddPathLineI(path, piece.X1, piece.Y1, piece.X2, piece.Y2);
    }
    if (whole) gp->ClosePathFigure(path);
    COLORREF c = ColorToRGB(FBorderColor);
    // A blend value of 0 gives an opaque border here, not an invisible one.
    std::uint8_t alpha = FAlphaBlendValue ? FAlphaBlendValue : 255;
    if (gp->CreatePen1(MakeARGB(alpha, GetRValue(c), GetGValue(c), GetBValue(c)), 1.0f, kUnitPixel, &pen) == 0 && pen)
      gp->DrawPath(graphics, pen, path);
  }
  if (pen) gp->DeletePen(pen);
  if (path) gp->DeletePath(path);
  gp->DeleteGraphics(graphics);
}

// Reports the background as erased, so the system does not fill it before Paint draws its own,
// which would flicker.
void TXPCustomExtPanel::WMEraseBkgnd(TMessage& message) { message.Result = 1; }

void TXPCustomExtPanel::WMDestroy(TMessage& message) {
  // Done before the inherited handling, while the window handle that RemoveRegion needs still
  // exists.
  if (UseRegion()) RemoveRegion();
  TVK_INHERITED(message);
}

void TXPCustomExtPanel::WMSize(TMessage& message) {
  TVK_INHERITED(message);
  // The region is made from the client size, so a new size needs a new region; the inherited
  // handler runs first.
  if (UseRegion()) {
    RemoveRegion();
    ApplyRegion();
  }
}

void TXPCustomExtPanel::CMColorChanged(TMessage& message) {
  TVK_INHERITED(message);
  // An explicit colour wins over the face colour.
  if (!FApplyingDefaultColor && ((ComponentState() & csDesigning) || !Loading())) FUseDefaultColor = false;
}

TVK_MESSAGE_MAP(TXPCustomExtPanel, {WM_ERASEBKGND, &TXPCustomExtPanel::WMEraseBkgnd},
                {WM_DESTROY, &TXPCustomExtPanel::WMDestroy}, {WM_SIZE, &TXPCustomExtPanel::WMSize},
                {CM_COLORCHANGED, &TXPCustomExtPanel::CMColorChanged})

}  // namespace tvk
