/*
 * Draws a captioned frame around child controls over the parent's background and keeps the room
 * left for those children in step with caption, font and border. Paint passes its canvas to
 * PaintOn, which asks for the look mode anew and then draws either the system theme's group box or
 * a frame of its own. In each look the strip behind the caption is clipped out while the frame is
 * drawn, and the caption goes in once the clip is gone. The size handler keeps most of the old
 * picture on a resize, so only a narrow band is repainted.
 */
#include "XPGroups.h"

#include "Themes.h"
#include "XPControlUtils.h"
#include "XPGraphics.h"

#include <algorithm>
#include <optional>
#include <vector>
#include <uxtheme.h>
#include <vssym32.h>

namespace tvk {

namespace {

constexpr TColor kGroupCaptionColor = 0xD54600;
// The text starts 8 pixels in and the frame breaks off 4 pixels before it: a caption 50 pixels
// wide leaves a gap from 4 to 62.
constexpr int kCaptionLeft = 8;
constexpr int kCaptionGap = 4;

// Measures a digit instead of the caption, so the result depends on the font alone and a box with
// an empty caption still reserves a line in AdjustClientRect.
int DigitHeight(TFont& font) {
  TMeasureCanvas canvas;
  canvas.Font().Assign(font);
  return canvas.TextHeight(L"0");
}

// FrameRect takes the brush as an argument and never selects it into the DC, so it can be deleted
// at once. ColorToRGB comes first because system colours such as clBtnShadow are no RGB values.
void FrameWith(HDC dc, const RECT& r, TColor color) {
  HBRUSH brush = CreateSolidBrush(ColorToRGB(color));
  FrameRect(dc, &r, brush);
  DeleteObject(brush);
}

}  // namespace

TXPCustomGroupBox::TXPCustomGroupBox(TComponent* owner) : TXPCustomControl(owner) {
  SetControlStyle(ControlStyle() | csAcceptsControls | csDisplayDragImage);
  SetParentColor(true);
  SetBounds(Left(), Top(), 185, 105);
}

void TXPCustomGroupBox::SetOptions(TXPGroupBoxOptions value) {
  if (value == FOptions) return;
  FOptions = value;
  // The option matters to the themed drawing alone; in the other looks the value is just stored.
  if (GetThemeMode() == 2) Invalidate();
}

// With a digit height of 13 and Ctl3D on, a rectangle of (0, 0, 185, 105) from the inherited step
// becomes (2, 15, 183, 103).
void TXPCustomGroupBox::AdjustClientRect(RECT& rect) {
  TXPCustomControl::AdjustClientRect(rect);
  rect.top += DigitHeight(Font());
  // One pixel for the frame, one more for the 3-D look's second line.
  const int inset = Ctl3D() ? 2 : 1;
  InflateRect(&rect, -inset, -inset);
}

void TXPCustomGroupBox::CreateParams(TCreateParams& params) {
  TXPCustomControl::CreateParams(params);
  params.Style |= WS_CLIPCHILDREN;
  // With these class styles Windows would repaint the whole window at each size change, and the
  // picture kept by WMNCCalcSize would be lost.
  params.WindowClassStyle &= ~UINT(CS_HREDRAW | CS_VREDRAW);
}

// Serves the looks without a theme; the themed branch of PaintOn measures with the theme's font
// instead. An empty caption gives an empty rectangle. Ampersands are removed first, since
// accelerator marks take no room on screen.
RECT TXPCustomGroupBox::CaptionGap() {
  if (Caption().empty()) return RECT{};
  TMeasureCanvas canvas;
  canvas.Font().Assign(Font());
  SIZE extent = canvas.TextExtent(RemoveAmpersands(Caption()));
  return RECT{kCaptionLeft - kCaptionGap, 0, kCaptionLeft + extent.cx + kCaptionGap, extent.cy};
}

void TXPCustomGroupBox::Paint() { PaintOn(Canvas()); }

void TXPCustomGroupBox::PaintOn(TCanvas& canvas) {
  HDC dc = canvas.Handle();
  RECT client = ClientRect();
  int mode = GetThemeMode();
  TXPDrawCaptionFlags flags = SmoothDraw() ? TXPDrawCaptionFlags(dcfSmoothText) : 0u;
  canvas.Font().Assign(Font());
  // The theme calls need a window handle. Without one, mode 2 falls through to the emulated XP
  // frame below.
  if (mode == 2 && HandleAllocated()) {
    int state = Enabled() ? int(GBS_NORMAL) : int(GBS_DISABLED);
    auto theme = TThemeHandle::System(Handle(), L"BUTTON");
    DrawThemeParentBackground(Handle(), dc, &client);
    RECT extent{};
    if (theme) GetThemeTextExtent(theme, dc, BP_GROUPBOX, state, Caption().c_str(), -1, 0, &client, &extent);
    RECT frame = client;
    // Lowers the frame's top line to the middle of the caption: a text 16 pixels high moves it
    // down by 8.
    frame.top += (extent.bottom - extent.top) / 2;
    RECT gap{};
    if (!Caption().empty())
      gap = RECT{kCaptionLeft - kCaptionGap, 0, kCaptionLeft + (extent.right - extent.left) + kCaptionGap,
                 extent.bottom - extent.top};
    {
      // The inner block ends the clip before the caption is drawn; still active, it would cut the
      // caption away.
      const TClipRectOut clip(dc, gap, !Caption().empty());
      if (theme) DrawThemeBackground(theme, dc, BP_GROUPBOX, state, &frame, nullptr);
    }
    if (!Caption().empty()) {
      // Takes the 4 pixels on both sides off again, so the text starts at kCaptionLeft.
      InflateRect(&gap, -kCaptionGap, 0);
      if ((FOptions & xgbIgnoreThemeFont) || !theme)
        DrawXPCaption(canvas, gap, Caption(), Font(), Font().Color(), TAlignment::taLeftJustify, TTextLayout::tlCenter,
                      flags, TEllipsisPosition::epNone, 100);
      else
        DrawThemeText(theme, dc, BP_GROUPBOX, state, Caption().c_str(), -1, DT_LEFT | DT_VCENTER | DT_SINGLELINE,
                      Enabled() ? 1 : 0, &gap);
    }
    return;
  }
  DrawParentBackground(*this, dc, nullptr);
  RECT gap = CaptionGap();
  // Held in an optional so that one clip covers both frame branches and can still be ended before
  // the caption is drawn.
  std::optional<TClipRectOut> clip(std::in_place, dc, gap, !Caption().empty());
  TColor captionColor = Font().Color();
  if (mode == 0) {
    int half = (gap.bottom - gap.top) / 2;
    if (Caption().empty()) half = 0;
    // The highlight goes first, one pixel right and down; the shadow frame then covers it where
    // they cross, which gives the etched line.
    FrameWith(dc, RECT{client.left + 1, client.top + half + 1, client.right, client.bottom}, clBtnHighlight);
    FrameWith(dc, RECT{client.left, client.top + half, client.right - 1, client.bottom - 1}, clBtnShadow);
    if (!Enabled()) captionColor = clGrayText;
  } else {
    TColor frameColor = SubstBtnShadowColor;
    int l = 0, t = DigitHeight(Font()) / 2 - 1, r = Width(), b = Height();
    // Steps two pixels in at each corner. Polyline neither closes a figure nor draws its last
    // pixel, so the path ends on its first point, which is already drawn.
    const POINT points[] = {{l + 2, t},     {r - 3, t},     {r - 3, t + 1}, {r - 2, t + 1}, {r - 2, t + 2},
                            {r - 1, t + 2}, {r - 1, b - 3}, {r - 2, b - 3}, {r - 2, b - 2}, {r - 3, b - 2},
                            {r - 3, b - 1}, {l + 2, b - 1}, {l + 2, b - 2}, {l + 1, b - 2}, {l + 1, b - 3},
                            {l, b - 3},     {l, t + 2},     {l + 1, t + 2}, {l + 1, t + 1}, {l + 2, t + 1},
                            {l + 2, t}};
    HPEN pen = CreatePen(PS_SOLID, 1, ColorToRGB(frameColor));
    HGDIOBJ old = SelectObject(dc, pen);
    ::Polyline(dc, points, int(std::size(points)));
    // A pen can't be deleted properly while it is selected, so the old one goes back first.
    SelectObject(dc, old);
    DeleteObject(pen);
    captionColor = Enabled() ? kGroupCaptionColor : frameColor;
  }
  clip.reset();
  if (!Caption().empty()) {
    InflateRect(&gap, -kCaptionGap, 0);
    DrawXPCaption(canvas, gap, Caption(), Font(), captionColor, TAlignment::taLeftJustify, TTextLayout::tlCenter,
                  flags, TEllipsisPosition::epNone, 100);
  }
}

namespace {

// Answers WM_NCCALCSIZE's request for valid rectangles (Params after the
// default handling, OldClient the old client rectangle it came with): the top
// left Kept of the old client picture is copied to the new client's top left,
// wherever the window moved; the rest is painted anew.
void KeepOldClientPicture(NCCALCSIZE_PARAMS& params, const RECT& oldClient, SIZE kept) {
  // A box 3 pixels wide would ask for 3 - 5 = -2; at zero nothing is kept and the rectangles stay
  // well formed.
  kept.cx = std::max<LONG>(kept.cx, 0);
  kept.cy = std::max<LONG>(kept.cy, 0);
  const RECT newClient = params.rgrc[0];
  // The source is the old picture where it was: a move takes it along, not
  // the pixels that lay beside it.
  params.rgrc[1] = RECT{newClient.left, newClient.top, newClient.left + kept.cx, newClient.top + kept.cy};
  params.rgrc[2] = RECT{oldClient.left, oldClient.top, oldClient.left + kept.cx, oldClient.top + kept.cy};
}

}  // namespace

void TXPCustomGroupBox::WMNCCalcSize(TMessage& message) {
  auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(message.LParam);
  // Read before the inherited handler, which may overwrite the array. Without WParam, LParam
  // points to a single RECT and there is no third entry to read.
  const RECT oldClient = message.WParam ? params->rgrc[2] : RECT{};
  TVK_INHERITED(message);
  if (!message.WParam) return;
  // The inside is kept, only a 5-pixel band at the right and bottom is redrawn.
  const RECT& newClient = params->rgrc[0];
  // From 185 x 105 to 200 x 100 the common part is 185 x 100, of which 180 x 95 is kept.
  const LONG width = std::min(oldClient.right - oldClient.left, newClient.right - newClient.left);
  const LONG height = std::min(oldClient.bottom - oldClient.top, newClient.bottom - newClient.top);
  KeepOldClientPicture(*params, oldClient, SIZE{width - 5, height - 5});
  message.Result = WVR_VALIDRECTS;
}

// A double-buffered box outside the designer paints nothing here and just reports the background
// as erased, leaving the work to Paint.
void TXPCustomGroupBox::WMEraseBkgnd(TMessage& message) {
  if (!DoubleBuffered() || (ComponentState() & csDesigning)) {
    TCanvas canvas;
    canvas.SetHandle(reinterpret_cast<HDC>(message.WParam));
    if (GetThemeMode() == 2)
      PaintOn(canvas);
    else
      DrawParentBackground(*this, canvas.Handle(), nullptr);
    // The DC came with the message and isn't the canvas's own, so it is detached before the canvas
    // goes.
    canvas.SetHandle(nullptr);
  }
  message.Result = 1;
}

void TXPCustomGroupBox::CMEnabledChanged(TMessage& message) {
  TVK_INHERITED(message);
  Invalidate();
  // A child's handler of the notice may free or move other children: each
  // child the box had is told once if it is still one, never found by its old index.
  std::vector<TControl*> children;
  for (int i = 0; i < ControlCount(); ++i) children.push_back(Controls(i));
  const TControlFreeWatch watch(*this);
  for (TControl* child : children) {
    bool stillOne = false;
    // Compares pointers only, so a child that has been freed meanwhile is never touched.
    for (int i = 0; i < ControlCount() && !stillOne; ++i) stillOne = Controls(i) == child;
    if (stillOne) child->Perform(CM_ENABLEDCHANGED);
    // A child's handler may free the box itself; after that not even ControlCount may be called.
    if (watch.Freed()) return;
  }
}

void TXPCustomGroupBox::CMDialogChar(TMessage& message) {
  if (HasAccel(wchar_t(message.WParam))) {
    SelectFirst();
    message.Result = 1;
    return;
  }
  TVK_INHERITED(message);
}

// The caption's height and Ctl3D's second line both move the client rectangle.
void TXPCustomGroupBox::CMFrameChanged(TMessage& message) {
  TVK_INHERITED(message);
  Invalidate();
  Realign();
}

TVK_MESSAGE_MAP(TXPCustomGroupBox, {WM_NCCALCSIZE, &TXPCustomGroupBox::WMNCCalcSize},
                {WM_ERASEBKGND, &TXPCustomGroupBox::WMEraseBkgnd},
                {CM_ENABLEDCHANGED, &TXPCustomGroupBox::CMEnabledChanged},
                {CM_DIALOGCHAR, &TXPCustomGroupBox::CMDialogChar},
                {CM_TEXTCHANGED, &TXPCustomGroupBox::CMFrameChanged},
                {CM_CTL3DCHANGED, &TXPCustomGroupBox::CMFrameChanged})

}  // namespace tvk
