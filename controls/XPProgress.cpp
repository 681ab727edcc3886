/*
 * Draws a progress bar as separate chunks or as one continuous fill, and keeps its position inside
 * the range. Property changes store a value and invalidate; Paint then works the geometry out
 * afresh from the fields. It chooses inset, chunk size and chunk count for the current look and
 * theme mode and passes them to one of four painters. Each painter draws the surround first, then
 * clips to the bar area and fills from the left or, when vertical, from the bottom. The skin
 * pictures sit in one cache shared by the bars until XPProgressShutdown releases it.
 */
#include "XPProgress.h"

#include "XPControlUtils.h"
#include "XPGraphics.h"
#include "XPSystem.h"

#include "Themes.h"

#include <uxtheme.h>
#include <vssym32.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace tvk {

namespace {

// PaintSkin picks rows by position: 0 and 1 are the horizontal and vertical frame, 2 and 3 the
// chunks. Reordering the rows means changing those indices too.
constexpr TSkinRow kProgressSkinRows[] = {
    {L"XPPROGRESSBARHORZ", TSkinKind::skAlphaImage},
    {L"XPPROGRESSBARVERT", TSkinKind::skAlphaImage},
    {L"XPPROGRESSCHUNKHORZ", TSkinKind::skAlphaImage},
    {L"XPPROGRESSCHUNKVERT", TSkinKind::skAlphaImage},
};
TSkinCache gProgressSkins(kProgressSkinRows);

constexpr int kChunkSpacing = 2;

void FillWith(HDC dc, const RECT& r, TColor color) {
  // Callers rely on empty or inverted rectangles being skipped: the fill after the last chunk may
  // start beyond the bar's end, and a full bar has no empty remainder.
  if (r.right <= r.left || r.bottom <= r.top) return;
  HBRUSH brush = CreateSolidBrush(ColorToRGB(color));
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// FrameRect draws an edge one unit thick and leaves the inside alone, so PaintPlain can nest two
// frames without painting over the bar.
void FrameWithColor(HDC dc, const RECT& r, TColor color) {
  HBRUSH brush = CreateSolidBrush(ColorToRGB(color));
  FrameRect(dc, &r, brush);
  DeleteObject(brush);
}

// A picture drawn nine-grid over Dest, with fixed margins on each side.
void DrawNineGrid(HDC dc, const RECT& dest, TAlphaImage& image, int left, int top, int right, int bottom) {
  int w = int(image.Width()), h = int(image.Height());
  // Margins count inward from the picture's edges: with 0, 6, 0, 5 the stretchable middle spans
  // the full width and runs from row 6 to h - 5.
  DrawSkinBitmap(dest, RECT{left, top, w - right, h - bottom}, RECT{0, 0, w, h}, dc, image.Handle(), true);
}

}  // namespace

bool XPProgressStartup() { return true; }
void XPProgressShutdown() { gProgressSkins.Release(); }

TXPProgressBar::TXPProgressBar(TComponent* owner) : TXPCustomControl(owner) {
  SetBounds(Left(), Top(), 150, GetScrollBarSize());
  SetColor(SubstWindowColor);
  SetTabStop(false);
  auto changed = [this](TObject*) {
    // Paint ignores both pictures under xlfNative, so changing them there needs no repaint.
    if (FLookAndFeel == TXPLookAndFeel::xlfCustom) Invalidate();
  };
  FBackImage = std::make_unique<TAlphaBitmap>();
  FBarImage = std::make_unique<TAlphaBitmap>();
  FBackImage->OnChange = changed;
  FBarImage->OnChange = changed;
}

TXPProgressBar::~TXPProgressBar() {
  // The handlers capture this. Detaching them first keeps the images, destroyed after this body,
  // from calling back into a control that is being torn down.
  FBackImage->OnChange = nullptr;
  FBarImage->OnChange = nullptr;
}

void TXPProgressBar::SetBackgroundColor(TColor value) {
  if (value == FBackgroundColor) return;
  FBackgroundColor = value;
  Invalidate();
}

void TXPProgressBar::SetBarColor(TColor value) {
  if (value == FBarColor) return;
  FBarColor = value;
  Invalidate();
}

void TXPProgressBar::SetFrameColor(TColor value) {
  if (value == FFrameColor) return;
  FFrameColor = value;
  Invalidate();
}

void TXPProgressBar::SetLookAndFeel(TXPLookAndFeel value) {
  if (value == FLookAndFeel) return;
  FLookAndFeel = value;
  Invalidate();
}

void TXPProgressBar::SetSmooth(bool value) {
  if (value == FSmooth) return;
  FSmooth = value;
  Invalidate();
}

void TXPProgressBar::SetState(TProgressBarState value) {
  if (value == FState) return;
  FState = value;
  Invalidate();
}

void TXPProgressBar::Clamp() {
  // The bounds may be given in either order: with FMin 10 and FMax 0, a position of 15 becomes 10.
  // While both are 0 there is no range yet and the position is kept as it is.
  if (FMin != 0 || FMax != 0) FPosition = std::clamp(FPosition, std::min(FMin, FMax), std::max(FMin, FMax));
}

void TXPProgressBar::SetMin(int value) {
  FMin = value;
  // A new bound can push the position out of range: at position 20, a minimum of 30 moves it to
  // 30. Lowering the minimum again does not bring the 20 back.
  Clamp();
  Invalidate();
}

void TXPProgressBar::SetMax(int value) {
  FMax = value;
  Clamp();
  Invalidate();
}

void TXPProgressBar::SetPosition(int value) {
  FPosition = value;
  Clamp();
  Invalidate();
}

void TXPProgressBar::StepBy(int delta) {
  // The sum is made in 64 bits and cut to the int range, so stepping up from INT_MAX cannot wrap
  // to a negative number. SetPosition then applies the bar's own range.
  SetPosition(int(std::clamp<std::int64_t>(std::int64_t(FPosition) + delta, INT_MIN, INT_MAX)));
}

void TXPProgressBar::SetOrientation(TProgressBarOrientation value) {
  if (value == FOrientation) return;
  FOrientation = value;
  // Turning the bar swaps its sides, so 150 by 16 becomes 16 by 150. During loading the stored
  // bounds are left alone, and an aligned bar leaves its size to the alignment.
  if (!Loading() && Align() == TAlign::alNone) SetBounds(Left(), Top(), Height(), Width());
  Invalidate();
}

int TXPProgressBar::ChunkCount(int min, int max, int position, int length, int chunkLength, int spacing) {
  // A chunk and its gap take at least a pixel, and no more chunks start than the bar has pixels.
  const std::int64_t pitch = std::max<std::int64_t>(std::int64_t(chunkLength) + spacing, 1);
  // Equal bounds would make the divisor below zero.
  if (min == max || length <= 0) return 0;
  // The differences are taken in 64 bits because two ints can lie further apart than an int holds.
  // In a reversed range both differences are negative, so the quotient is still positive.
  double filled = double(std::int64_t(position) - min) * double(length);
  double whole = double(std::int64_t(max) - min) * double(pitch);
  // Adding just under 1 before truncating rounds up, so a chunk counts once it is begun. For 0 to
  // 100, length 120 and pitch 12, position 50 gives 5 chunks, 51 gives 6 and 0 gives none.
  // Clamping happens before the cast, so a huge quotient never reaches int; the ceiling here is
  // 11.
  return int(std::clamp(std::trunc(filled / whole + 1 - 0.000001), 0.0, double(length / pitch + 1)));
}

int TXPProgressBar::FilledLength(int length) const {
  if (FMin == FMax) return length;
  // Rounded to the nearest pixel: position 33 of 0 to 100 over 146 pixels is 48.18, so 48. The
  // 64-bit differences serve the same purpose as in ChunkCount.
  return int(std::lround(double(std::int64_t(FPosition) - FMin) * length / double(std::int64_t(FMax) - FMin)));
}

void TXPProgressBar::Paint() {
  bool vertical = FOrientation == TProgressBarOrientation::pbVertical;
  int mode = GetThemeMode();
  bool native = FLookAndFeel == TXPLookAndFeel::xlfNative;
  // p and q are the horizontal and vertical inset of the bar area; cw and ch are the width and
  // height of a chunk.
  int p, q, cw, ch;
  if (native && mode != 0) {
    p = 4;
    q = 3;
    // Here the bar area is the whole client rectangle, so nothing is inset before the theme draws
    // its fill.
    if (mode == 2 && IsVistaOrLater()) p = q = 0;
    cw = 10;
    ch = 12;
    if (vertical) {
      std::swap(p, q);
      cw = 12;
      ch = 10;
    }
  } else {
    p = q = 2;
    // A bar thinner than its frame still has chunks of a pixel.
    if (!vertical) {
      ch = std::max(Height() - 4, 1);
      // Chunks are three fifths as long as they are thick. A bar 20 pixels high gets ch 16 and cw
      // 10, as MulDiv rounds 9.6 up.
      cw = std::max(MulDiv(ch, 3, 5), 1);
    } else {
      cw = std::max(Width() - 4, 1);
      ch = std::max(MulDiv(cw, 3, 5), 1);
    }
  }
  RECT bar = ClientRect();
  InflateRect(&bar, -p, -q);
  // From here c and length are measured along the direction of progress, whichever way the bar
  // lies.
  int c = vertical ? ch : cw;
  int length = vertical ? bar.bottom - bar.top : bar.right - bar.left;
  int s = kChunkSpacing;
  // Without a window handle no theme is opened, and Paint then falls through to PaintPlain.
  TThemeHandle theme(native && mode == 2 && HandleAllocated() ? Handle() : nullptr, L"PROGRESS");
  if (theme) {
    // The theme's chunk and gap, unless it answers neither.
    int chunk = 0, space = 0;
    const int part = vertical ? PP_CHUNKVERT : PP_CHUNK;
    ThemeInt(theme, part, 1, TMT_PROGRESSCHUNKSIZE, chunk);
    ThemeInt(theme, part, 1, TMT_PROGRESSSPACESIZE, space);
    // One nonzero answer replaces both values. A theme that reports a chunk but no gap therefore
    // sets s to 0, which PaintThemed takes as a request for one continuous fill.
    if (chunk != 0 || space != 0) {
      c = chunk;
      s = space;
    }
  }
  int n = ChunkCount(FMin, FMax, FPosition, length, c, s);
  // Both pictures are needed; with just one set, the bar is drawn plain.
  bool pictures = !native && !IsGraphicEmpty(FBackImage.get()) && !IsGraphicEmpty(FBarImage.get());
  // Painters set this only when they draw chunks, so after a continuous fill it stays 0.
  FPaintedChunks = 0;
  // The first match wins. Mode 2 without an open theme goes to PaintPlain with chunks that span
  // the full thickness of the bar.
  if (native && mode == 1)
    // The chunk picture carries its own gap and the chunks are laid edge to
    // edge: counted with the gap, a full bar would show only five sixths.
    PaintSkin(bar, ChunkCount(FMin, FMax, FPosition, length, c, 0), cw, ch, p, q);
  else if (theme)
    PaintThemed(theme, bar, n, c, s);
  else if (native && mode == 2)
    PaintPlain(bar, n, c, s, vertical ? bar.right - bar.left : c, vertical ? c : bar.bottom - bar.top);
  else if (pictures)
    PaintPictures(bar, n, c, s, cw, ch);
  else
    PaintPlain(bar, n, c, s, cw, ch);
  // Runs last, so whatever the handler draws lands on top of the finished bar.
  DoPostPaint();
}

void TXPProgressBar::PaintPlain(const RECT& bar, int n, int, int s, int cw, int ch) {
  HDC dc = Canvas().Handle();
  RECT client = ClientRect();
  // The classic look always has the sunken edge; the custom one unless it has a frame colour.
  bool classic = FLookAndFeel == TXPLookAndFeel::xlfNative;
  TColor frame = Enabled() ? FFrameColor : SubstBtnShadowColor;
  if (FFrameColor == clDefault || classic)
    DrawEdge(dc, &client, BDR_SUNKENOUTER, BF_RECT);
  else
    FrameWithColor(dc, client, frame);
  TColor empty = Enabled() ? (FBackgroundColor == clDefault ? clBtnFace : FBackgroundColor) : SubstBtnFaceColor;
  TColor filled = Enabled() ? (FBarColor == clDefault ? clHighlight : FBarColor) : SubstGrayTextColor;
  RECT inner = client;
  InflateRect(&inner, -1, -1);
  // With an inset of 2, the outer frame takes the first pixel and this ring the second, which
  // leaves no unpainted line before the bar area.
  FrameWithColor(dc, inner, empty);
  // The last chunk may be only partly reached or overhang the end; clipping cuts it at the bar's
  // edge.
  TClipRect clip(dc, bar, !(ControlState() & csPaintCopy));
  bool vertical = FOrientation == TProgressBarOrientation::pbVertical;
  if (FSmooth) {
    // The two fills meet at f and do not overlap, so each pixel is painted once.
    int f = FilledLength(vertical ? bar.bottom - bar.top : bar.right - bar.left);
    if (!vertical) {
      FillWith(dc, RECT{bar.left, bar.top, bar.left + f, bar.bottom}, filled);
      FillWith(dc, RECT{bar.left + f, bar.top, bar.right, bar.bottom}, empty);
    } else {
      FillWith(dc, RECT{bar.left, bar.bottom - f, bar.right, bar.bottom}, filled);
      FillWith(dc, RECT{bar.left, bar.top, bar.right, bar.bottom - f}, empty);
    }
    return;
  }
  FPaintedChunks = n;
  if (!vertical) {
    for (int i = 0; i < n; ++i) {
      // Each chunk is followed by its own gap in the empty colour. With cw 10 and s 2, chunks
      // start 0, 12 and 24 pixels in, and the fill after the loop covers what is left.
      int x = bar.left + i * (cw + s);
      FillWith(dc, RECT{x, bar.top, x + cw, bar.top + ch}, filled);
      FillWith(dc, RECT{x + cw, bar.top, x + cw + s, bar.top + ch}, empty);
    }
    FillWith(dc, RECT{bar.left + n * (cw + s), bar.top, bar.right, bar.bottom}, empty);
  } else {
    for (int i = 1; i <= n; ++i) {
      // Adding s back puts the first chunk flush with the bottom. For bottom 100, ch 10 and s 2,
      // chunk 1 covers 90 to 100 and its gap 88 to 90; chunk 2 starts at 78.
      int y = bar.bottom + s - i * (ch + s);
      FillWith(dc, RECT{bar.left, y, bar.left + cw, y + ch}, filled);
      FillWith(dc, RECT{bar.left, y - s, bar.left + cw, y}, empty);
    }
    FillWith(dc, RECT{bar.left, bar.top, bar.right, bar.bottom - n * (ch + s)}, empty);
  }
}

void TXPProgressBar::PaintSkin(const RECT& bar, int n, int cw, int ch, int p, int q) {
  HDC dc = Canvas().Handle();
  bool vertical = FOrientation == TProgressBarOrientation::pbVertical;
  // The frame picture has an alpha channel, so the parent must already be underneath where it lets
  // pixels through.
  DrawParentBackground(*this, dc, nullptr);
  TAlphaImage& frame = gProgressSkins.AlphaImage(vertical ? 1 : 0);
  DrawNineGrid(dc, ClientRect(), frame, p, q, p, q);
  TAlphaImage& chunk = gProgressSkins.AlphaImage(vertical ? 3 : 2);
  TClipRect clip(dc, bar, !(ControlState() & csPaintCopy));
  FPaintedChunks = n;
  for (int i = 0; i < n; ++i) {
    if (!vertical) {
      // Slots touch, 0 to 10 and then 10 to 20, which fits the count Paint made with a gap of 0.
      RECT r{bar.left + i * cw, bar.top, bar.left + (i + 1) * cw, bar.bottom};
      DrawNineGrid(dc, r, chunk, 0, 6, 0, 5);
    } else {
      RECT r{bar.left, bar.bottom - (i + 1) * ch, bar.right, bar.bottom - i * ch};
      DrawNineGrid(dc, r, chunk, 6, 0, 5, 0);
    }
  }
}

void TXPProgressBar::PaintThemed(HTHEME theme, const RECT& bar, int n, int c, int s) {
  HDC dc = Canvas().Handle();
  bool vertical = FOrientation == TProgressBarOrientation::pbVertical;
  RECT client = ClientRect();
  // Must come before the bar part, which may be partly transparent.
  DrawThemeParentBackground(Handle(), dc, &client);
  DrawThemeBackground(theme, dc, vertical ? PP_BARVERT : PP_BAR, 0, &client, nullptr);
  TClipRect clip(dc, bar, !(ControlState() & csPaintCopy));
  if (s > 0) {
    FPaintedChunks = n;
    for (int i = 0; i < n; ++i) {
      RECT r = vertical ? RECT{bar.left, bar.bottom - c - s - i * (c + s), bar.right, bar.bottom - i * (c + s)}
                        : RECT{bar.left + i * (c + s), bar.top, bar.left + i * (c + s) + c, bar.bottom};
      DrawThemeBackground(theme, dc, vertical ? PP_CHUNKVERT : PP_CHUNK, 0, &r, nullptr);
    }
  } else {
    RECT r = bar;
    // With no gap the chunks would merge anyway, so one rectangle is cut to the filled length
    // instead.
    int f = FilledLength(vertical ? bar.bottom - bar.top : bar.right - bar.left);
    if (vertical)
      r.top = r.bottom - f;
    else
      r.right = r.left + f;
    // From Vista on, the fill part takes a state, and theme states count from 1 while FState
    // counts from 0, hence the added 1. Older systems stretch the chunk part over the same
    // rectangle.
    if (f <= 0) {
      // Nothing filled: the theme would still draw a sliver.
    } else if (IsVistaOrLater())
      DrawThemeBackground(theme, dc, vertical ? PP_FILLVERT : PP_FILL, int(FState) + 1, &r, nullptr);
    else
      DrawThemeBackground(theme, dc, vertical ? PP_CHUNKVERT : PP_CHUNK, 0, &r, nullptr);
  }
}

void TXPProgressBar::PaintPictures(const RECT& bar, int n, int, int s, int cw, int ch) {
  HDC dc = Canvas().Handle();
  bool vertical = FOrientation == TProgressBarOrientation::pbVertical;
  DrawParentBackground(*this, dc, nullptr);
  auto nine = [&](TAlphaBitmap& image, const RECT& dest) {
    int w = image.Width(), h = image.Height();
    // The outer 2 pixels on each side keep their size: a 20 by 10 picture stretches only columns 2
    // to 18 and rows 2 to 8.
    DrawSkinBitmap(dest, RECT{2, 2, w - 2, h - 2}, RECT{0, 0, w, h}, dc, image.Handle(), true);
  };
  nine(*FBackImage, ClientRect());
  TClipRect clip(dc, bar, !(ControlState() & csPaintCopy));
  if (FSmooth) {
    int f = FilledLength(vertical ? bar.bottom - bar.top : bar.right - bar.left);
    if (f > 0)
      nine(*FBarImage, vertical ? RECT{bar.left, bar.bottom - f, bar.right, bar.bottom}
                                : RECT{bar.left, bar.top, bar.left + f, bar.bottom});
    return;
  }
  FPaintedChunks = n;
  for (int i = 0; i < n; ++i) {
    if (!vertical) {
      // Nothing is painted between chunks, so the background picture shows in the gaps.
      int x = bar.left + i * (cw + s);
      nine(*FBarImage, RECT{x, bar.top, x + cw, bar.top + ch});
    } else {
      // Same layout as in PaintPlain, but i starts at 0: for bottom 100, ch 10 and s 2 the chunks
      // begin at 90, then 78.
      int y = bar.bottom + s - (i + 1) * (ch + s);
      nine(*FBarImage, RECT{bar.left, y, bar.left + cw, y + ch});
    }
  }
}

void TXPProgressBar::DoPostPaint() {
  if (OnPostPaint) CallHandler(OnPostPaint, this);
}

}  // namespace tvk
