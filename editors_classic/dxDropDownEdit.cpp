/*
 * Lays out and paints the buttons inside an in-place editor's border, and opens, feeds and closes
 * the pop-up that hangs below it. The editor gathers its state into a view data object in
 * CreateViewData; the shared editor class object then turns that into a button list and client
 * bounds, which painting, hit testing and pop-up placement use in the same way. On the mouse side,
 * the hit test sets FActiveButton, a press copies it to FPressedButton, and the release decides
 * whether that was a click. Events raised during an opening run under FDropping, so that a close
 * requested by a handler is remembered in FDropCancelled. The second half keeps a collection of
 * buttons, addressed by visible or by absolute index, and the editor that shows them.
 */
#include "dxDropDownEdit.h"

#include <windowsx.h>

#include "Maths.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>

namespace tvk {

namespace {

void FillSquare(HDC dc, int x, int y, int size, int colorIndex) {
  RECT r{x, y, x + size, y + size};
  FillRect(dc, &r, GetSysColorBrush(colorIndex));
}

}  // namespace

// Centred in 64 bits and kept within an int: a rectangle at either end of an
// int keeps its glyph off the canvas.
void DrawEllipsisDots(HDC dc, const RECT& r, int size, int colorIndex) {
  // The three squares are spaced two sizes apart: with size 2 they start at x - 4, x and x + 4,
  // which leaves gaps of 2 pixels. An odd height moves the row up by one pixel.
  const std::int64_t x = CenteredStart(r.left, r.right, size);
  const std::int64_t y = CenteredStart(r.top, r.bottom, size / 2) - ((std::int64_t(r.bottom) - r.top) & 1);
  // The upper clamp is INT_MAX - size because FillSquare adds size to both coordinates, and that
  // sum has to fit an int.
  for (const std::int64_t dx : {-2 * std::int64_t(size), std::int64_t(0), 2 * std::int64_t(size)})
    FillSquare(dc, ClampSize(x + dx, INT_MIN, INT_MAX - size), ClampSize(y, INT_MIN, INT_MAX - size), size, colorIndex);
}

void DrawDownArrow(HDC dc, const RECT& r, int dx, int dy, int colorIndex) {
  // h is the length of the arrow's base, half the width made odd so that the tip sits under a
  // middle pixel. A width of 16 gives 8, then 9: the base runs from x to x + 8 and the tip lies at
  // x + 4, y + 4.
  std::int64_t h = (std::int64_t(r.right) - r.left) / 2;
  if (h % 2 == 0) ++h;
  const std::int64_t x = CenteredStart(r.left, r.right, ClampSize(h, INT_MIN, INT_MAX)) + std::int64_t(dx);
  const std::int64_t y =
      CenteredStart(r.top, r.bottom, ClampSize(h / 2, INT_MIN, INT_MAX)) - ((std::int64_t(r.bottom) - r.top) & 1) + dy;
  const auto at = [](std::int64_t v) { return LONG(ClampSize(v, INT_MIN, INT_MAX)); };
  const POINT points[3] = {{at(x), at(y)}, {at(x + h - 1), at(y)}, {at(x + h / 2), at(y + h / 2)}};
  // Declared before the selections because locals are destroyed in reverse order: a GDI pen must
  // not be deleted while it is still selected into a device context.
  const TGdiObject<HPEN> pen(CreatePen(PS_SOLID, 1, GetSysColor(colorIndex)));
  const TSelectedObject selectedPen(dc, pen);
  const TSelectedObject selectedBrush(dc, GetSysColorBrush(colorIndex));
  Polygon(dc, points, 3);
}

namespace {

bool IsFlatOrSimple(TdxEditButtonViewStyle style) { return style == btsFlat || style == btsSimple; }

// An unchecked cast: the view data must come from the CreateViewDataObject of the drop-down class
// or of one derived from it.
TdxDropDownEditViewData& AsDropDownData(TdxEditViewData& viewData) {
  return static_cast<TdxDropDownEditViewData&>(viewData);
}

// Alt+Up, Alt+Down and plain F4 toggle the pop-up. F4 with Alt is left out because that
// combination closes the window.
bool IsDropDownKey(WORD key, TShiftState shift) {
  const bool alt = (shift & ssAlt) != 0;
  return ((key == VK_UP || key == VK_DOWN) && alt) || (key == VK_F4 && !alt);
}

bool IsNavigationKey(WORD key) {
  switch (key) {
    case VK_PRIOR: case VK_NEXT: case VK_END: case VK_HOME: case VK_LEFT: case VK_UP: case VK_RIGHT: case VK_DOWN:
      return true;
    default: return false;
  }
}

}  // namespace

// --- class functions

const TdxInplaceDropDownEditClass& TdxInplaceDropDownEditClass::Instance() {
  // Built on the first call and shared by the editors. It is const, so whatever differs from one
  // editor to the next has to travel in the view data.
  static const TdxInplaceDropDownEditClass instance;
  return instance;
}

std::unique_ptr<TdxEditViewData> TdxInplaceDropDownEditClass::CreateViewDataObject() const {
  return std::make_unique<TdxDropDownEditViewData>();
}

// The additions to a glyph's width match the borders DrawEditButton takes off an opaque button. A
// 16 pixel glyph gives 20 for bts3D (two pixels a side), 19 for flat and simple (one a side and a
// column on the left) and 18 for btsHotFlat, leaving 16 inside each time. Without a usable glyph
// the width follows the system's vertical scroll bar.
int TdxInplaceDropDownEditClass::CalcDefaultButtonWidth(const TdxDropDownEditViewData& viewData,
                                                        const TdxEditButtonInfo& buttonInfo) const {
  const bool flatOrSimple = IsFlatOrSimple(viewData.ButtonStyle);
  if (buttonInfo.Kind == bkGlyph && buttonInfo.Glyph && buttonInfo.Glyph->Width() > 0)
    return buttonInfo.Glyph->Width() + 2 + (flatOrSimple ? 1 : 0) + (viewData.ButtonStyle == bts3D ? 2 : 0);
  return GetSystemMetrics(SM_CXVSCROLL) - (flatOrSimple ? 1 : 0);
}

void TdxInplaceDropDownEditClass::CalcButtonsInfo(TdxDropDownEditViewData& viewData) const {
  // Starts from an empty list, so nothing from an earlier calculation on the same view data
  // survives, even when the buttons are hidden.
  viewData.Buttons = TdxEditButtonsInfo{};
  if (viewData.HideButtons) {
    viewData.ButtonCount = 0;
    return;
  }
  viewData.ButtonCount = 1;
  TdxEditButtonInfo& button = viewData.Buttons[0];
  button.Index = 0;
  button.LeftAlignment = false;
  button.Glyph = viewData.ButtonGlyph;
  button.Kind = viewData.ButtonGlyph ? bkGlyph : bkDown;
  // Comes last because the width depends on the Kind and Glyph set just above.
  button.Width = CalcDefaultButtonWidth(viewData, button);
}

void TdxInplaceDropDownEditClass::CalcViewInfo(TdxEditViewData& viewData, bool autoSize,
                                               TdxEditViewInfo& viewInfo) const {
  // The inherited step has to run first: it fills ClientBounds, from which the button widths are
  // then taken. CalcButtonsInfo also writes the button list into viewData, so CalcButtonRects
  // gives useful results only after this method has run on the same view data.
  TdxInplaceMaskEditClass::CalcViewInfo(viewData, autoSize, viewInfo);
  TdxDropDownEditViewData& data = AsDropDownData(viewData);
  CalcButtonsInfo(data);
  for (int i = 0; i < data.ButtonCount; ++i) {
    const TdxEditButtonInfo& button = data.Buttons[static_cast<std::size_t>(i)];
    if (button.LeftAlignment)
      viewInfo.ClientBounds.left += button.Width;
    else
      viewInfo.ClientBounds.right -= button.Width;
  }
}

// Hands out strips of the border's interior from the last button to the first, so the last one
// ends up outermost on its side. With an interior from 0 to 100 and two right-hand buttons 16 and
// 20 wide, button 1 gets 80 to 100 and button 0 gets 64 to 80. Entries past the button count are
// left as they were, so callers pass a zeroed array.
void TdxInplaceDropDownEditClass::CalcButtonRects(const TdxDropDownEditViewData& viewData,
                                                  const TdxEditViewInfo& viewInfo,
                                                  std::array<RECT, kMaxEditButtons>& rects) {
  RECT rest = viewInfo.BorderRect;
  AdjustRectByBorder(rest, viewInfo, false);
  const int count = std::clamp<int>(viewData.ButtonCount, 0, kMaxEditButtons);
  for (int i = count - 1; i >= 0; --i) {
    const TdxEditButtonInfo& button = viewData.Buttons[static_cast<std::size_t>(i)];
    RECT& r = rects[static_cast<std::size_t>(i)];
    r = rest;
    if (button.LeftAlignment) {
      r.right = r.left + button.Width;
      rest.left = r.right;
    } else {
      r.left = r.right - button.Width;
      rest.right = r.left;
    }
  }
}

void TdxInplaceDropDownEditClass::DrawBorder(HDC dc, const TdxEditViewInfo& viewInfo,
                                             TdxEditViewData& viewData) const {
  TdxInplaceMaskEditClass::DrawBorder(dc, viewInfo, viewData);
  const TdxDropDownEditViewData& data = AsDropDownData(viewData);
  std::array<RECT, kMaxEditButtons> rects{};
  CalcButtonRects(data, viewInfo, rects);
  for (int i = std::min<int>(data.ButtonCount, kMaxEditButtons) - 1; i >= 0; --i) {
    // A button looks pressed only while the mouse is also over it: dragging off it raises it again
    // although FPressedButton still holds its index.
    const bool hot = data.ActiveButtonIndex == i;
    DrawEditButton(dc, rects[static_cast<std::size_t>(i)], data, data.Buttons[static_cast<std::size_t>(i)],
                   hot && data.PressedButtonIndex == i, hot);
  }
}

// Works inwards on its own copy of r: the border of the style shrinks it, a press moves it, and
// the symbol is centred in what is left. Glyph buttons leave the background to DrawGlyphOverBrush,
// so the steps that fill the interior skip them.
void TdxInplaceDropDownEditClass::DrawEditButton(HDC dc, RECT r, const TdxDropDownEditViewData& viewData,
                                                 const TdxEditButtonInfo& button, bool pressed, bool hot) {
  const bool transparent = viewData.ButtonTransparence;
  const bool isGlyph = button.Kind == bkGlyph;
  // Taken before the borders shrink r, since the size of the ellipsis dots depends on the full
  // button width.
  const int width = r.right - r.left;
  int symbolColor = COLOR_BTNTEXT;
  HBRUSH background = transparent ? viewData.Brush : GetSysColorBrush(COLOR_BTNFACE);
  TdxEditButtonViewStyle style = viewData.ButtonStyle;
  // A simple button takes on the flat look under the mouse. The code below must tell this local
  // style from viewData.ButtonStyle, which keeps the configured one.
  if (style == btsSimple && (hot || pressed)) style = btsFlat;
  if (transparent && !isGlyph) FillRect(dc, &r, viewData.Brush);
  // BF_MIDDLE makes DrawEdge fill the interior too, which is wanted only for an opaque button
  // without a glyph.
  const UINT middle = (!transparent && !isGlyph) ? BF_MIDDLE : 0;
  switch (style) {
    case bts3D:
      if (pressed) {
        // Two calls give the lower right and the upper left different edges. BF_ADJUST shrinks r
        // after each, and the fill goes with the first so that it cannot cover an edge already
        // drawn.
        DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RIGHT | BF_BOTTOM | BF_ADJUST | middle);
        DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_LEFT | BF_TOP | BF_ADJUST);
      } else {
        DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST | middle);
      }
      break;
    case btsFlat:
      if (!transparent) {
        // One column in the face colour separates the button from what lies to its left. It uses
        // up the extra pixel CalcDefaultButtonWidth adds to a flat glyph button.
        RECT column{r.left, r.top, r.left + 1, r.bottom};
        FillRect(dc, &column, GetSysColorBrush(COLOR_BTNFACE));
        ++r.left;
      }
      DrawEdge(dc, &r, pressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT | BF_ADJUST | middle);
      break;
    case btsSimple:
      if (transparent) {
        InflateRect(&r, -1, -1);
      } else {
        FrameRect(dc, &r, viewData.Brush);
        InflateRect(&r, -1, -1);
        RECT column{r.left, r.top, r.left + 1, r.bottom};
        FillRect(dc, &column, viewData.Brush);
        ++r.left;
        if (!isGlyph) FillRect(dc, &r, background);
      }
      break;
    case btsHotFlat:
      FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
      InflateRect(&r, -1, -1);
      // On an opaque button the background turns dark when hot or pressed, so the symbol switches
      // to the window colour. A transparent one keeps its background and shows the state through
      // the symbol's colour alone.
      if (hot || pressed) symbolColor = !transparent ? COLOR_WINDOW : (pressed ? COLOR_BTNTEXT : COLOR_BTNSHADOW);
      if (!transparent) {
        background = GetSysColorBrush(COLOR_BTNFACE);
        if (viewData.Enabled) {
          if (pressed)
            background = GetSysColorBrush(COLOR_BTNTEXT);
          else if (hot)
            background = GetSysColorBrush(COLOR_BTNSHADOW);
        }
        if (!isGlyph) FillRect(dc, &r, background);
      }
      break;
    default: break;
  }
  // Kept before the press moves r, so that the background still covers the whole interior while
  // the glyph shifts within it.
  const RECT glyphBackground = r;
  // btsHotFlat is left out because it shows a press by its colours and not by movement.
  if (pressed && style != btsHotFlat) {
    if (isGlyph) {
      // Moving just the left and top edges shrinks the rectangle, so the centred glyph travels
      // half of d. For bts3D an interior of 16 with a glyph of 10 has the glyph at 3; pressed, it
      // lies at 2 + (14 - 10) / 2 = 4, one pixel further.
      const int d = style == bts3D ? 2 : 1;
      r.left += d;
      r.top += d;
    } else {
      OffsetRect(&r, 1, 1);
    }
  }
  switch (button.Kind) {
    case bkEllipsis: {
      // Tests the configured style, so the dots keep their size when a simple button turns flat
      // under the mouse. The added pixel makes up for the narrower default width: 15 pixels give
      // dots of 2 on a flat button, but of 1 on a 3D one.
      const int size = width + (IsFlatOrSimple(viewData.ButtonStyle) ? 1 : 0) >= 16 ? 2 : 1;
      if (viewData.Enabled) {
        DrawEllipsisDots(dc, r, size, symbolColor);
      } else {
        RECT shifted = r;
        // A disabled symbol is drawn twice for an etched look: first the highlight, one pixel down
        // and right, then the shadow colour over it. The other order would let the highlight cover
        // the symbol.
        OffsetRect(&shifted, 1, 1);
        DrawEllipsisDots(dc, shifted, size, COLOR_BTNHIGHLIGHT);
        DrawEllipsisDots(dc, r, size, COLOR_BTNSHADOW);
      }
      break;
    }
    case bkDown:
      if (viewData.Enabled) {
        DrawDownArrow(dc, r, 0, 0, symbolColor);
      } else {
        DrawDownArrow(dc, r, 1, 1, COLOR_BTNHIGHLIGHT);
        DrawDownArrow(dc, r, 0, 0, COLOR_BTNSHADOW);
      }
      break;
    case bkGlyph: {
      if (!button.Glyph || button.Glyph->Empty()) break;
      const int gw = button.Glyph->Width(), gh = button.Glyph->Height();
      const int bw = r.right - r.left, bh = r.bottom - r.top;
      RECT g{r.left, r.top, r.left + gw, r.top + gh};
      // A glyph as large as the interior or larger stays at the top left corner instead of getting
      // a negative offset.
      if (gw < bw) {
        // Makes up for the half pixel lost in the division below. With an interior of 16 and a
        // glyph of 10 the glyph rests at 3; pressed, the interior is 15 and 1 + 5 / 2 is 3 again,
        // so without this extra pixel the glyph would not move sideways.
        if (pressed && IsFlatOrSimple(style) && (bw - gw) % 2 == 1) OffsetRect(&g, 1, 0);
        OffsetRect(&g, (bw - gw) / 2, 0);
      }
      if (gh < bh) OffsetRect(&g, 0, (bh - gh) / 2);
      DrawGlyphOverBrush(dc, background, glyphBackground, g, *button.Glyph);
      break;
    }
  }
}

// --- the drop-down editor

TdxInplaceDropDownEdit::TdxInplaceDropDownEdit(TComponent* owner) : TdxInplaceMaskEdit(owner) {}

TdxInplaceDropDownEdit::~TdxInplaceDropDownEdit() = default;

// Asks the windows themselves, unlike FListVisible, which is the editor's own flag. The list must
// be visible and hold the focus, unless FSendChildrenStyle is set: then the editor keeps the focus
// and visibility is enough.
bool TdxInplaceDropDownEdit::DroppedDown() {
  if (!FActiveList || !FActiveList->HandleAllocated()) return false;
  HWND list = FActiveList->Handle();
  return IsWindowVisible(list) && (GetFocus() == list || FSendChildrenStyle);
}

void TdxInplaceDropDownEdit::SetDroppedDown(bool value) {
  // While an opening's events run the list may not be visible yet, so a request to close would end
  // at the comparison below. Noting it here is what lets OpeningGoesOn stop the opening; a later
  // request to open withdraws it.
  if (FDropping) FDropCancelled = !value;
  if (value == DroppedDown()) return;
  // Opening is posted, so DropDown runs after the message being handled, such as a button press or
  // an activation, has finished. Closing takes effect at once.
  if (value)
    PostMessageW(Handle(), WM_DROPDOWNPOPUP, 0, 0);
  else
    CloseUp(false);
}

// Keeps a copy, so the caller's bitmap stays the caller's. Null or an empty bitmap brings the
// arrow back, and since the glyph sets the button's width, the layout is calculated anew.
void TdxInplaceDropDownEdit::SetButtonGlyph(TBitmap* value) {
  if (!value || value->Empty()) {
    FButtonGlyph.reset();
  } else {
    if (!FButtonGlyph) FButtonGlyph = std::make_unique<TBitmap>();
    FButtonGlyph->Assign(*value);
  }
  LayoutChanged();
}

std::unique_ptr<TdxEditViewData> TdxInplaceDropDownEdit::CreateViewData(bool isPaintCopy) {
  auto vd = TdxInplaceMaskEdit::CreateViewData(isPaintCopy);
  if (auto* data = dynamic_cast<TdxDropDownEditViewData*>(vd.get())) {
    // A borrowed pointer: the view data must not be used after the glyph is replaced or the editor
    // is gone.
    data->ButtonGlyph = FButtonGlyph && !FButtonGlyph->Empty() ? FButtonGlyph.get() : nullptr;
    const TdxEditButtonTransparence t = FStyle->ButtonTransparence();
    // With ebtHideInactive the button appears only while the editor is selected, so a change of
    // selection also changes the width left for the text.
    data->HideButtons = t == ebtHideAlways || (t == ebtHideInactive && !IsSelected());
    data->ActiveButtonIndex = FActiveButton;
    data->PressedButtonIndex = FPressedButton;
  }
  return vd;
}

// Puts the pop-up under the editor's border in screen coordinates. For an editor from 100 to 220
// and a pop-up 80 wide, the left edge goes to 100 by default, to 140 when right justified and to
// 120 when centred.
void TdxInplaceDropDownEdit::PlacePopup(TControl* popup, bool adjustWidth) {
  RECT r{};
  GetWindowRect(Handle(), &r);
  auto vd = CreateViewData(false);
  TdxEditViewInfo vi;
  EditClass().CalcViewInfo(*vd, false, vi);
  const int width = vi.BorderRect.right - vi.BorderRect.left + (vd->Shadow ? 2 : 0);
  // Widened before the position is worked out, because right and centred alignment read the
  // pop-up's width. A pop-up that is already wider keeps its width.
  if (adjustWidth && popup->Width() < width) popup->SetWidth(width);
  r.left += vi.BorderRect.left;
  r.right = r.left + width;
  // Pulls the bottom up by one pixel, so that with a thin border or none the pop-up overlaps the
  // editor's last line instead of starting below it.
  if (vd->BorderStyle == xbsNone || vd->BorderStyle == xbsSingle) InflateRect(&r, 0, -1);
  POINT p{r.left, r.bottom};
  switch (FPopupAlignment) {
    case TAlignment::taRightJustify: p.x = r.right - popup->Width(); break;
    case TAlignment::taCenter: p.x = (r.left + r.right) / 2 - popup->Width() / 2; break;
    default: break;
  }
  FitPopupToWorkArea(p, popup->Width(), popup->Height(), r.bottom - r.top);
  popup->SetBounds(p.x, p.y, popup->Width(), popup->Height());
}

// An explicit choice wins, then the host's default for the editor's border. The mapping below
// serves an editor without a host.
TdxPopupBorderStyle TdxInplaceDropDownEdit::PopupBorderStyle() {
  if (FPopupBorder != pbDefault) return FPopupBorder;
  if (TCustomdxContainer* host = Container()) return host->GetDefaultPopupBorderStyle(FStyle->BorderStyle());
  switch (FStyle->BorderStyle()) {
    case xbsSingle: case xbs3D: return pbSingle;
    case xbsFlat: return pbFlat;
    default: return pbFrame3D;
  }
}

// Handles a press on a button, or on the text when byClientClick is true. If the list is already
// open a press does not open it again, and with FSendChildrenStyle it closes it, so the button
// works as a toggle.
void TdxInplaceDropDownEdit::ButtonDown(bool byClientClick, int index) {
  if (FListVisible) {
    if (FSendChildrenStyle) CloseUp(false);
    return;
  }
  // Set before the capture is taken: SetSelected and WMNCHitTest read FPressedButton to tell the
  // editor's own capture from somebody else's.
  FPressedButton = FActiveButton;
  if (!byClientClick) SetCapture(Handle());
  // The buttons lie in the non-client area, so InvalidateRect would not repaint them. A wParam of
  // 1 asks for the whole frame.
  if (HandleAllocated()) SendMessageW(Handle(), WM_NCPAINT, 1, 0);
  if (index != -1) SetDroppedDown(true);
}

void TdxInplaceDropDownEdit::DoCloseUp(WideString& value, bool& accept) {
  if (FOnCloseUp) CallHandler(FOnCloseUp, this, value, accept);
}

void TdxInplaceDropDownEdit::DoDropDown() {
  if (FOnEditButtonClick) CallHandler(FOnEditButtonClick, this);
  if (FOnDropDown) CallHandler(FOnDropDown, this);
}

namespace {

// Raises an opening's events (Raise) and answers whether the opening goes on:
// a handler may have closed the editor or closed its list again (Cancelled).
template <class F>
bool OpeningGoesOn(TWinControl& edit, int& dropping, bool& cancelled, F raise) {
  // Reset for each opening, so that a cancel left over from an earlier one does not stop this one.
  cancelled = false;
  {
    TCountScope<int> scope(dropping);
    raise();
  }
  // The flag covers what the window cannot show: a handler may hide the editor and show it again
  // elsewhere, and by now it looks visible as before.
  return !cancelled && edit.HandleAllocated() && IsWindowVisible(edit.Handle());
}

}  // namespace

bool TdxInplaceDropDownEdit::DropDownGoesOn() {
  return OpeningGoesOn(*this, FDropping, FDropCancelled, [this] { DoDropDown(); });
}

// Lets the handler change the value or refuse it, then answers whether the value may still be
// written. The mark is taken first, because the handler may move the editor on to another cell or
// free it. Freed() must be tested before StillEdits, which needs a living editor.
bool TdxInplaceDropDownEdit::CloseUpApplies(WideString& value, bool& accept) {
  const unsigned edit = EditMark();
  TControlFreeWatch watch(*this);
  DoCloseUp(value, accept);
  return !watch.Freed() && accept && StillEdits(edit);
}

// Sets key to 0 when it has used the key, which is how WndProc knows to go no further. Enter
// closes the list with its value and Escape without it, and both pass through untouched while the
// list is closed.
void TdxInplaceDropDownEdit::DropDownKeyDown(WORD& key, TShiftState shift) {
  if (IsDropDownKey(key, shift)) {
    if (FListVisible)
      CloseUp(true);
    else
      DropDown();
    key = 0;
  } else if ((key == VK_RETURN || key == VK_ESCAPE) && !(shift & ssAlt) && FListVisible) {
    const bool enter = key == VK_RETURN;
    CloseUp(enter);
    // The WM_CHAR for Enter may already be queued behind the key press, and would otherwise arrive
    // after the list has closed. The handle is checked again because closing may have run handlers
    // that destroyed the window.
    if (enter && HandleAllocated()) RemovePendingMessage(Handle(), WM_CHAR);
    key = 0;
  }
}

void TdxInplaceDropDownEdit::PopupMouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
  (void)sender;
  (void)shift;
  if (button != TMouseButton::mbLeft) return;
  bool inside = false;
  if (FActiveList) {
    // x and y are relative to the list's client area. Releasing inside it accepts the value;
    // releasing anywhere else closes the list without it.
    RECT client = FActiveList->ClientRect();
    inside = PtInRect(&client, POINT{x, y}) != FALSE;
  }
  CloseUp(inside);
}

void TdxInplaceDropDownEdit::FocusEditor() {
  if (!Focused() && CanFocus() && HandleAllocated() && IsWindowVisible(Handle()) && ApplicationActive())
    SetFocus();
}

void TdxInplaceDropDownEdit::ActivateEdit() {
  TdxInplaceMaskEdit::ActivateEdit();
  // SetDroppedDown posts the request, so the list opens after the activation has run its course.
  if (FImmediatePopup) SetDroppedDown(true);
}

// Focus in the pop-up counts as the editor's own, so opening the list does not look like leaving
// the editor.
bool TdxInplaceDropDownEdit::IsFocused() {
  return TdxInplaceMaskEdit::IsFocused() ||
         (FActiveList && FActiveList->HandleAllocated() && GetFocus() == FActiveList->Handle());
}

void TdxInplaceDropDownEdit::Hide() {
  // The host closing the editor ends an opening under way, also when it opens
  // the editor again over another cell.
  if (FDropping) FDropCancelled = true;
  // Posted, not sent, so the list can finish a message it is in the middle of before it closes.
  // The flag below is cleared at once all the same.
  if (FListVisible && FActiveList && FActiveList->HandleAllocated())
    PostMessageW(FActiveList->Handle(), WM_CLOSE, 0, 0);
  FListVisible = false;
  TdxInplaceMaskEdit::Hide();
}

void TdxInplaceDropDownEdit::Show() {
  FListVisible = false;
  TdxInplaceMaskEdit::Show();
}

// Replays a click that the host received, in the host's client coordinates, as a press on the
// editor's frame.
void TdxInplaceDropDownEdit::MouseButtonClick(int x, int y) {
  TdxInplaceMaskEdit::MouseButtonClick(x, y);
  TCustomdxContainer* host = Container();
  if (!host || !host->HandleAllocated()) return;
  POINT p{x, y};
  MapWindowPoints(host->Handle(), nullptr, &p, 1);
  // WMNCHitTest ignores the buttons while another window holds the capture, so it has to be let go
  // before the hit test below.
  ReleaseCapture();
  const LPARAM at = MAKELPARAM(static_cast<short>(p.x), static_cast<short>(p.y));
  // The hit test must come before the press: it sets FActiveButton, which WMNCLButtonDown relies
  // on. Both messages carry screen coordinates, and the casts to short keep the sign of positions
  // left of or above the main monitor.
  const LRESULT hit = SendMessageW(Handle(), WM_NCHITTEST, 0, at);
  SendMessageW(Handle(), WM_NCLBUTTONDOWN, static_cast<WPARAM>(hit), at);
}

void TdxInplaceDropDownEdit::MouseClick(int x, int y) {
  if (FImmediatePopupStyle && !FListVisible) DropDown();
  TdxInplaceMaskEdit::MouseClick(x, y);
}

void TdxInplaceDropDownEdit::SetSelected(bool value) {
  TdxInplaceMaskEdit::SetSelected(value);
  // Taking the capture for a pressed button reads as the mouse leaving: the
  // button stays hot until a move under the capture says otherwise.
  if (!value && FPressedButton == -1) SetActiveButton(-1);
}

void TdxInplaceDropDownEdit::SetActiveButton(int index) {
  if (index == FActiveButton) return;
  FActiveButton = index;
  if (HandleAllocated()) SendMessageW(Handle(), WM_NCPAINT, 1, 0);
}

// FPressedButton is cleared before the capture goes, because ReleaseCapture sends
// WM_CAPTURECHANGED straight back to WMCancelMode. With the old index still in place that would
// call this method again.
void TdxInplaceDropDownEdit::ReleasePressedButton() {
  FPressedButton = -1;
  if (HandleAllocated()) {
    if (GetCapture() == Handle()) ReleaseCapture();
    SendMessageW(Handle(), WM_NCPAINT, 1, 0);
  }
}

// The result is relative to the window's outer corner, the origin the button rectangles use, and
// not to the client area.
POINT TdxInplaceDropDownEdit::ScreenToWindowPoint(POINT p) {
  RECT window{};
  GetWindowRect(Handle(), &window);
  return POINT{p.x - window.left, p.y - window.top};
}

void TdxInplaceDropDownEdit::KeyDown(WORD& key, TShiftState shift) {
  // With FSendChildrenStyle these keys were already handled in WndProc by DropDownKeyDown.
  if (!FSendChildrenStyle && IsDropDownKey(key, shift)) {
    DropDown();
    key = 0;
  }
  if (key) TdxInplaceMaskEdit::KeyDown(key, shift);
}

void TdxInplaceDropDownEdit::MouseMove(TShiftState shift, int x, int y) {
  // Covers a drag that starts on the button, or on the text of an editor that opens at a click,
  // and moves into the open list.
  const bool dragging = FPressedButton != -1 || (FImmediatePopupStyle && (shift & ssLeft));
  if (dragging && FListVisible && FActiveList && FActiveList->HandleAllocated()) {
    POINT p{x, y};
    MapWindowPoints(Handle(), FActiveList->Handle(), &p, 1);
    RECT client{};
    GetClientRect(FActiveList->Handle(), &client);
    if (PtInRect(&client, p)) {
      // The editor gives up its press and its capture before the list sees a button-down, so the
      // list can take the capture itself and go on with the same drag.
      ReleasePressedButton();
      SendMessageW(FActiveList->Handle(), WM_LBUTTONDOWN, MK_LBUTTON,
                   MAKELPARAM(static_cast<short>(p.x), static_cast<short>(p.y)));
      return;
    }
  }
  TdxInplaceMaskEdit::MouseMove(shift, x, y);
}

// While a pop-up is open the editor keeps the focus: keys it does not keep for its text go to the pop-up.
void TdxInplaceDropDownEdit::WndProc(TMessage& message) {
  if (message.Msg == WM_MOUSEWHEEL) {
    const short delta = GET_WHEEL_DELTA_WPARAM(message.WParam);
    // The wheel goes to the parent, to the open list or to the editor's own items, in that order.
    // One message moves one line or one item whatever the size of delta: 120 and 240 both go up by
    // one.
    if (fPassMouseWheelToGrid && Parent()) {
      message.Result = Parent()->Perform(message.Msg, message.WParam, message.LParam);
    } else if (DroppedDown()) {
      SendMessageW(FActiveList->Handle(), WM_VSCROLL, delta > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
      message.Result = 0;
    } else {
      SelectNext(delta > 0 ? -1 : 1, false);
      message.Result = 0;
    }
    return;
  }
  const bool keyMessage = message.Msg == WM_KEYDOWN || message.Msg == WM_CHAR || message.Msg == WM_SYSKEYDOWN;
  if (!keyMessage || !FSendChildrenStyle) return TdxInplaceMaskEdit::WndProc(message);
  WORD key = static_cast<WORD>(message.WParam);
  // WM_CHAR carries a character and not a key code: 's' has the same value as VK_F4, so without
  // this test typing it would toggle the list.
  if (message.Msg != WM_CHAR) {
    DropDownKeyDown(key, KeyboardShiftState(message.LParam));
    if (key == 0) {
      message.Result = 0;
      return;
    }
  }
  // Alt+F4 closes the form, not a pop-up that is a window of its own.
  if (!DroppedDown() || (message.Msg == WM_SYSKEYDOWN && key == VK_F4)) return TdxInplaceMaskEdit::WndProc(message);
  HWND list = FActiveList->Handle();
  // Without FSearchStyle the list gets every key that comes this far, and the editor's text stays
  // as it is.
  if (!FSearchStyle) {
    message.Result = SendMessageW(list, message.Msg, message.WParam, message.LParam);
    return;
  }
  // Keys that change the text go to the editor first, so that SearchList then looks for the text
  // as it stands after the key.
  if (message.Msg == WM_CHAR || (message.Msg == WM_KEYDOWN && (key == VK_BACK || key == VK_DELETE))) {
    TControlFreeWatch watch(*this);
    TdxInplaceMaskEdit::WndProc(message);
    if (watch.Freed()) return;
    // A change handler the key ran may have hidden the editor, or what it sits
    // on: the list does not stay open over the form without it.
    if (FListVisible && !IsWindowVisible(Handle())) {
      CloseUp(false);
      return;
    }
    SearchList(GetTextValue());
    return;
  }
  if (message.Msg == WM_KEYDOWN) {
    // In an editable text these four move the caret, so only Up, Down, Page Up and Page Down reach
    // the list. Without editable text all eight do.
    const bool keptForText = IsEditClass() && (key == VK_END || key == VK_HOME || key == VK_LEFT || key == VK_RIGHT);
    if (keptForText) return TdxInplaceMaskEdit::WndProc(message);
    if (IsNavigationKey(key)) SendMessageW(list, message.Msg, message.WParam, message.LParam);
    // Other keys end here, reaching neither the editor nor the list.
    message.Result = 0;
    return;
  }
  message.Result = 0;
}

// A double click on the text is handled as another press, so a fast second click is not lost.
// Losing the capture takes the same path as WM_CANCELMODE and lets go of a pressed button.
TVK_MESSAGE_MAP(TdxInplaceDropDownEdit, {WM_NCHITTEST, &TdxInplaceDropDownEdit::WMNCHitTest},
                {WM_NCLBUTTONDOWN, &TdxInplaceDropDownEdit::WMNCLButtonDown},
                {WM_NCLBUTTONDBLCLK, &TdxInplaceDropDownEdit::WMNCLButtonDblClk},
                {WM_LBUTTONDOWN, &TdxInplaceDropDownEdit::WMLButtonDown},
                {WM_LBUTTONDBLCLK, &TdxInplaceDropDownEdit::WMLButtonDown},
                {WM_LBUTTONUP, &TdxInplaceDropDownEdit::WMLButtonUp},
                {WM_CANCELMODE, &TdxInplaceDropDownEdit::WMCancelMode},
                {WM_CAPTURECHANGED, &TdxInplaceDropDownEdit::WMCancelMode},
                {WM_KILLFOCUS, &TdxInplaceDropDownEdit::WMKillFocus},
                {WM_GETDLGCODE, &TdxInplaceDropDownEdit::WMGetDlgCode},
                {WM_DROPDOWNPOPUP, &TdxInplaceDropDownEdit::WMDropDownPopup},
                {WM_POPUPCLOSED, &TdxInplaceDropDownEdit::WMPopupClosed},
                {CM_CANCELMODE, &TdxInplaceDropDownEdit::CMCancelMode},
                {CM_HINTSHOW, &TdxInplaceDropDownEdit::CMHintShow})

void TdxInplaceDropDownEdit::WMNCHitTest(TMessage& message) {
  TVK_INHERITED(message);
  if (ComponentState() & csDesigning) {
    FActiveButton = -1;
    return;
  }
  const POINT p = ScreenToWindowPoint(POINT{GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam)});
  auto vd = CreateViewData(false);
  TdxEditViewInfo vi;
  EditClass().CalcViewInfo(*vd, false, vi);
  const TdxDropDownEditViewData& data = AsDropDownData(*vd);
  std::array<RECT, kMaxEditButtons> rects{};
  TdxInplaceDropDownEditClass::CalcButtonRects(data, vi, rects);
  // A capture while no button is pressed belongs to another action, such as a drag across the
  // editor, and the buttons must not light up during it.
  const bool foreignCapture = GetCapture() != nullptr && FPressedButton == -1;
  for (int i = std::min<int>(data.ButtonCount, kMaxEditButtons) - 1; i >= 0; --i) {
    if (!PtInRect(&rects[static_cast<std::size_t>(i)], p) || foreignCapture) continue;
    // While a button is held no other can become hot: with button 0 pressed and the mouse over
    // button 1 the active index is -1, so releasing there clicks nothing.
    SetActiveButton(FPressedButton == -1 || FPressedButton == i ? i : -1);
    // Reporting the border makes Windows deliver the press as WM_NCLBUTTONDOWN, which is where
    // buttons are handled.
    message.Result = HTBORDER;
    return;
  }
  SetActiveButton(-1);
}

void TdxInplaceDropDownEdit::WMNCLButtonDown(TMessage& message) {
  TVK_INHERITED(message);
  // Trusts the index left by the hit test that comes before a press; -1 means the press missed the
  // buttons.
  if (FActiveButton == -1) return;
  ButtonDown(false, FActiveButton);
  // The pop-up was only posted by ButtonDown, so the editor has the focus by the time it opens.
  if (!Focused() && CanFocus()) SetFocus();
}

// Windows turns the second of two quick presses into a double click. It is sent on as a plain
// press, so that fast clicking on a button counts each time.
void TdxInplaceDropDownEdit::WMNCLButtonDblClk(TMessage& message) {
  DefaultHandler(message);
  SendMessageW(Handle(), WM_NCLBUTTONDOWN, message.WParam, message.LParam);
}

void TdxInplaceDropDownEdit::WMLButtonDown(TMessage& message) {
  // A click on the text opens the list as button 0 would, but without ButtonDown taking the
  // capture.
  if (FImmediatePopupStyle) ButtonDown(true, 0);
  TVK_INHERITED(message);
}

void TdxInplaceDropDownEdit::WMLButtonUp(TMessage& message) {
  if (FPressedButton != -1) {
    // Worked out before ReleasePressedButton clears the index. Dragging off the button has set
    // FActiveButton to -1, and the release is then no click.
    const int released = FActiveButton != -1 ? FPressedButton : -1;
    ReleasePressedButton();
    if (released != -1) ButtonClick(released);
  }
  TVK_INHERITED(message);
}

void TdxInplaceDropDownEdit::WMCancelMode(TMessage& message) {
  if (FPressedButton != -1) ReleasePressedButton();
  TVK_INHERITED(message);
}

void TdxInplaceDropDownEdit::WMKillFocus(TMessage& message) {
  TVK_INHERITED(message);
  CloseUp(false);
}

void TdxInplaceDropDownEdit::WMGetDlgCode(TMessage& message) {
  TVK_INHERITED(message);
  // Keeps a dialog from using Enter, Escape and Tab for itself, so that they reach the key
  // handling above.
  message.Result |= DLGC_WANTALLKEYS;
}

void TdxInplaceDropDownEdit::WMDropDownPopup(TMessage& message) {
  DropDown();
  message.Result = 0;
}

void TdxInplaceDropDownEdit::WMPopupClosed(TMessage& message) {
  FListVisible = false;
  message.Result = 0;
}

// No hint over the editor while its pop-up is open.
void TdxInplaceDropDownEdit::CMHintShow(TMessage& message) { message.Result = DroppedDown() ? 1 : 0; }

void TdxInplaceDropDownEdit::CMCancelMode(TMessage& message) {
  auto* sender = reinterpret_cast<TControl*>(message.LParam);
  // The message names the control that was pressed. A press in the editor or in its own list
  // leaves the list open; one elsewhere closes it without taking the value.
  if (sender != this && sender != FActiveList) CloseUp(false);
  TVK_INHERITED(message);
}

// --- buttons

TCollection* TdxEditButton::CheckRoom(TCollection* collection) {
  // Called while the arguments for the base constructor are evaluated, so a full collection throws
  // before the new button can join it.
  if (collection && collection->Count() >= kMaxEditButtons)
    throw Exception(L"Too many buttons ( >= " + std::to_wstring(kMaxEditButtons) + L")");
  return collection;
}

TdxEditButton::TdxEditButton(TCollection* collection) : TCollectionItem(CheckRoom(collection)) {}

TdxEditButton::~TdxEditButton() = default;

// Keeps at most one default button in a collection. The others are cleared through the field,
// which gives one change notice in place of one per button. Passing false may leave the collection
// without a default.
void TdxEditButton::SetDefault(bool value) {
  if (value == FDefault) return;
  if (value && Collection()) {
    for (int i = 0; i < Collection()->Count(); ++i)
      if (auto* other = static_cast<TdxEditButton*>(Collection()->Items(i)); other != this) other->FDefault = false;
  }
  FDefault = value;
  Changed(true);
}

// Creates the bitmap on first use, so callers get a valid reference, and a button without a
// picture has an empty bitmap. Code that draws or measures must therefore test for emptiness as
// well as for null.
TBitmap& TdxEditButton::Glyph() {
  if (!FGlyph) FGlyph = std::make_unique<TBitmap>();
  return *FGlyph;
}

void TdxEditButton::SetGlyph(TBitmap* value) {
  if (!value) {
    FGlyph.reset();
  } else {
    Glyph().Assign(*value);
  }
  Changed(true);
}

void TdxEditButton::SetKind(TdxEditButtonKind value) {
  if (value == FKind) return;
  FKind = value;
  Changed(true);
}

void TdxEditButton::SetLeftAlignment(bool value) {
  if (value == FLeftAlignment) return;
  FLeftAlignment = value;
  Changed(true);
}

void TdxEditButton::SetVisible(bool value) {
  if (value == FVisible) return;
  FVisible = value;
  Changed(true);
}

void TdxEditButton::SetWidth(int value) {
  value = ClampSize(value);  // 0: the default width
  if (value == FWidth) return;
  FWidth = value;
  Changed(true);
}

// Writes the fields directly and sends no change notice, so callers wrap it in an update. FDefault
// is not among the fields it resets.
void TdxEditButton::RestoreDefaults() {
  FGlyph.reset();
  FKind = bkEllipsis;
  FLeftAlignment = false;
  FVisible = true;
  FWidth = 0;
}

void TdxEditButton::Assign(const TPersistent& source) {
  const auto* other = dynamic_cast<const TdxEditButton*>(&source);
  if (!other) return TCollectionItem::Assign(source);
  if (other == this) return;  // the defaults first would lose what it copies
  WithinUpdate(Collection(), [&] {
    RestoreDefaults();
    // Goes through the setters and not the fields: SetDefault also has to clear the flag on the
    // other buttons of this collection.
    SetDefault(other->FDefault);
    SetGlyph(other->FGlyph.get());
    SetKind(other->FKind);
    SetLeftAlignment(other->FLeftAlignment);
    SetVisible(other->FVisible);
    SetWidth(other->FWidth);
  });
}

TdxEditButtons::TdxEditButtons(TComponent* owner, TCollectionItemClass buttonClass)
    : TCollection(buttonClass), FOwner(owner) {}

int TdxEditButtons::VisibleCount() const {
  int count = 0;
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->Visible()) ++count;
  return count;
}

TdxEditButton* TdxEditButtons::GetVisibleItem(int visibleIndex) const {
  const int index = GetAbsoluteIndex(visibleIndex);
  return index < 0 ? nullptr : GetItem(index);
}

// A visible index counts shown buttons only. With the middle one of three hidden, visible index 1
// is absolute index 2, and visible index 2 gives -1.
int TdxEditButtons::GetAbsoluteIndex(int visibleIndex) const {
  if (visibleIndex < 0) return -1;
  for (int i = 0, seen = 0; i < Count(); ++i) {
    if (!GetItem(i)->Visible()) continue;
    if (seen++ == visibleIndex) return i;
  }
  return -1;
}

// The reverse of GetAbsoluteIndex. In the same example absolute index 2 gives 1, while the hidden
// button at 1 and any index out of range give -1.
int TdxEditButtons::GetVisibleIndex(int absoluteIndex) const {
  if (absoluteIndex < 0 || absoluteIndex >= Count() || !GetItem(absoluteIndex)->Visible()) return -1;
  int visible = 0;
  for (int i = 0; i <= absoluteIndex; ++i)
    if (GetItem(i)->Visible()) ++visible;
  return visible - 1;
}

void TdxEditButtons::RestoreDefaults() {
  WithinUpdate(*this, [&] {
    for (int i = 0; i < Count(); ++i) GetItem(i)->RestoreDefaults();
  });
}

void TdxEditButtons::Assign(const TPersistent& source) {
  const auto* other = dynamic_cast<const TdxEditButtons*>(&source);
  if (!other) return TCollection::Assign(source);
  if (other == this) return;
  // The copies are made outside: the buttons held count against the limit.
  WithinUpdate(*this, [&] { CopyItemsFrom(*other, true); });
}

void TdxEditButtons::Update(TCollectionItem* item) {
  (void)item;
  // A button on its own becomes the default. The field is set directly because SetDefault would
  // announce a change and lead back here, and loading is left out so that the stored setting
  // stands.
  if (FOwner && !FOwner->Loading() && Count() == 1) GetItem(0)->FDefault = true;
}

void TdxInplaceEditButtons::Update(TCollectionItem* item) {
  TdxEditButtons::Update(item);
  if (auto* edit = dynamic_cast<TdxInplaceButtonEdit*>(Owner()); edit && !edit->IsDestroying()) edit->LayoutChanged();
}

// --- the button editor

const TdxInplaceButtonEditClass& TdxInplaceButtonEditClass::Instance() {
  static const TdxInplaceButtonEditClass instance;
  return instance;
}

const TdxInplaceButtonEditNoTextClass& TdxInplaceButtonEditNoTextClass::Instance() {
  static const TdxInplaceButtonEditNoTextClass instance;
  return instance;
}

std::unique_ptr<TdxEditViewData> TdxInplaceButtonEditClass::CreateViewDataObject() const {
  return std::make_unique<TdxButtonEditViewData>();
}

void TdxInplaceButtonEditClass::CalcButtonsInfo(TdxDropDownEditViewData& viewData) const {
  // The inherited result, one button or none, remains in force when there is no collection or the
  // buttons are hidden.
  TdxInplaceDropDownEditClass::CalcButtonsInfo(viewData);
  auto* data = dynamic_cast<TdxButtonEditViewData*>(&viewData);
  if (!data || !data->EditButtons || data->HideButtons) return;
  TdxEditButtons& buttons = *data->EditButtons;
  // The view data has room for kMaxEditButtons entries, so the loop below must not run past that.
  data->ButtonCount = std::min(buttons.VisibleCount(), kMaxEditButtons);
  int total = 0;
  for (int a = 0; a < data->ButtonCount; ++a) {
    TdxEditButton* button = buttons.GetVisibleItem(a);
    TdxEditButtonInfo& info = data->Buttons[static_cast<std::size_t>(a)];
    info.Glyph = &button->Glyph();
    info.Index = a;
    info.Kind = button->Kind();
    info.LeftAlignment = button->LeftAlignment();
    // A width of 0 stands for the default, which reads the Kind and Glyph filled in above. A
    // reads-as-set width is taken as it is.
    info.Width = button->Width() != 0 ? button->Width() : CalcDefaultButtonWidth(viewData, info);
    total += info.Width;
  }
  if (data->ButtonOnly && data->ButtonCount > 0) {
    TdxEditViewInfo bounds;
    // CalcViewInfo would call back into this method, so the bounds come from CalcBoundsInfo. The
    // last button takes up what is left over: with 100 pixels and two buttons of 17, the spare 66
    // make it 83 wide.
    CalcBoundsInfo(viewData, bounds);
    const int spare = bounds.ClientBounds.right - bounds.ClientBounds.left - total;
    if (spare > 0) data->Buttons[static_cast<std::size_t>(data->ButtonCount - 1)].Width += spare;
  }
}

void TdxInplaceButtonEditClass::CalcViewInfo(TdxEditViewData& viewData, bool autoSize,
                                             TdxEditViewInfo& viewInfo) const {
  TdxInplaceDropDownEditClass::CalcViewInfo(viewData, autoSize, viewInfo);
  // The buttons take the whole width here, so the text area is reduced to nothing.
  if (auto* data = dynamic_cast<TdxButtonEditViewData*>(&viewData); data && data->ButtonOnly)
    viewInfo.ClientBounds.right = viewInfo.ClientBounds.left;
}

void TdxInplaceButtonEditClass::DrawClientArea(HDC dc, const RECT& rect, TdxEditViewData& viewData,
                                               bool isControl) const {
  auto* data = dynamic_cast<TdxButtonEditViewData*>(&viewData);
  TdxInplaceDropDownEditClass::DrawClientArea(dc, rect, viewData, isControl && !(data && data->HideEditCursor));
}

TdxInplaceButtonEdit::TdxInplaceButtonEdit(TComponent* owner)
    : TdxInplaceDropDownEdit(owner),
      FButtons(std::make_unique<TdxInplaceEditButtons>(this, CollectionItemClassOf<TdxEditButton>())) {
  // Gives a new editor one button to start with; Loaded removes it again when the stored form had
  // none.
  FButtons->Add();
}

// The buttons go before the editor's other members and bases are torn down, because their Update
// reaches back to the editor through Owner().
TdxInplaceButtonEdit::~TdxInplaceButtonEdit() { FButtons.reset(); }

const TdxInplaceEditClass& TdxInplaceButtonEdit::EditClass() const {
  if (FViewStyle == vsStandard) return TdxInplaceButtonEditClass::Instance();
  return TdxInplaceButtonEditNoTextClass::Instance();
}

void TdxInplaceButtonEdit::SetViewStyle(TdxButtonEditViewStyle value) {
  if (value == FViewStyle) return;
  FViewStyle = value;
  // EditClass gives a different answer for vsStandard than for the other styles, so an existing
  // window is built again to match.
  if (HandleAllocated()) RecreateWnd();
}

std::unique_ptr<TdxEditViewData> TdxInplaceButtonEdit::CreateViewData(bool isPaintCopy) {
  auto vd = TdxInplaceDropDownEdit::CreateViewData(isPaintCopy);
  if (auto* data = dynamic_cast<TdxButtonEditViewData*>(vd.get())) {
    data->EditButtons = FButtons.get();
    // Without a button in the collection the text area is kept, since nothing else would fill the
    // editor.
    data->ButtonOnly = FViewStyle == vsButtonOnly && FButtons->Count() > 0;
    data->HideEditCursor = !IsEditClass();
  }
  return vd;
}

// A default button that is hidden is not found here, and nothing is clicked.
void TdxInplaceButtonEdit::ClickDefaultButton() {
  for (int v = 0, n = FButtons->VisibleCount(); v < n; ++v) {
    if (FButtons->GetVisibleItem(v)->Default()) {
      ButtonClick(v);
      return;
    }
  }
}

// Takes a visible index but gives the handler the absolute one, so hidden buttons do not shift the
// numbers it sees. An index out of range skips the handler and goes straight to the drop-down
// events.
void TdxInplaceButtonEdit::ButtonClick(int visibleIndex) {
  // The host may close the editor in the button's handler: the opening's
  // events then do not follow.
  if (FOnButtonClick && visibleIndex >= 0 && visibleIndex < FButtons->VisibleCount() &&
      !OpeningGoesOn(*this, FDropping, FDropCancelled,
                     [&] { CallHandler(FOnButtonClick, this, FButtons->GetAbsoluteIndex(visibleIndex)); }))
    return;
  DoDropDown();
}

void TdxInplaceButtonEdit::KeyDown(WORD& key, TShiftState shift) {
  if (!IsEditClass()) {
    if (key == VK_LEFT) GoToNeighbourCell(true);
    if (key == VK_RIGHT) GoToNeighbourCell(false);
  }
  if (FButtons->Count() > 0 && ShortCut(key, shift) == FClickKey && CanModify()) {
    // Done before the click, because its handler may open a dialog whose message loop would
    // deliver the waiting character.
    if (HandleAllocated()) RemovePendingMessage(Handle(), WM_CHAR);
    ClickDefaultButton();
    key = 0;
    return;
  }
  TdxInplaceDropDownEdit::KeyDown(key, shift);
}

void TdxInplaceButtonEdit::DefineProperties(TFiler& filer) {
  TdxInplaceDropDownEdit::DefineProperties(filer);
  // One byte says whether buttons existed. It is written only when there are some, so an empty
  // collection leaves no entry, and Loaded acts on the flag.
  filer.DefineBinaryProperty(
      L"ExistButtons",
      [this](TStream& s) {
        std::uint8_t exist = 0;
        s.ReadBuffer(&exist, sizeof exist);
        FExistButtons = exist != 0;
      },
      [this](TStream& s) {
        std::uint8_t exist = FButtons->Count() > 0 ? 1 : 0;
        s.WriteBuffer(&exist, sizeof exist);
      },
      // What is written is the buttons' count, not the flag: a failed load puts the flag back.
      FButtons->Count() > 0, [this, held = FExistButtons] { FExistButtons = held; });
}

void TdxInplaceButtonEdit::Loaded() {
  TdxInplaceDropDownEdit::Loaded();
  // The constructor has already added a button, so a form stored without any needs it taken out
  // here.
  if (!FExistButtons) FButtons->Clear();
}

TVK_MESSAGE_MAP(TdxInplaceButtonEdit, {WM_GETDLGCODE, &TdxInplaceButtonEdit::WMGetDlgCode})

void TdxInplaceButtonEdit::WMGetDlgCode(TMessage& message) {
  TVK_INHERITED(message);
  message.Result |= DLGC_WANTARROWS;
}

}  // namespace tvk
