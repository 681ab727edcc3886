/*
 * Paints and runs a three-state check box, either as a live window or as the picture of one in a
 * cell. Both ways gather state, caption and colours into view data, and the same class functions
 * measure, lay out and paint from it. In the live editor the mouse, Space and the caption's
 * accelerator end in Toggle, which changes the state through SetState; a value from the host takes
 * that road too, but with FInternalChanging up, so that Click stays silent. The standard box size
 * and the default style controller are kept file-wide and shared by all check editors.
 */
#include "dxCheckEdit.h"

#include "Application.h"
#include "dxExUtils.h"

#include <windowsx.h>

#include <algorithm>
#include <cwctype>

namespace tvk {

namespace {

constexpr UINT kCheckBoxesBitmap = 32759;  // the system bitmap of check boxes: 4 columns by 3 rows

// Zero means not measured yet: the two getters below then measure on demand.
int gCheckWidth = 0, gCheckHeight = 0;
// Not owned: setting another controller deletes nothing. While it is null, check styles fall back
// to the common controller.
TdxCheckEditStyleController* gCheckEditStyleController = nullptr;

// An unchecked cast: the view data must come from this class's CreateViewDataObject or a
// descendant's.
TdxCheckEditViewData& AsCheckData(TdxEditViewData& viewData) { return static_cast<TdxCheckEditViewData&>(viewData); }

// A value as a check state: Null is the grayed state (no value); a number or a
// text of digits its state, clamped to 0..2; anything else unchecked.
int StateOf(const Variant& data) {
  if (VarIsNull(data)) return cbsGrayed;
  if (VarIsArray(data) || VarIsEmpty(data)) return cbsUnchecked;
  int state = 0;
  if (VarIsStr(data)) {
    // Reading ends at the first character that is no digit: "1x" gives 1, while "x1" and "-1" give
    // 0.
    for (wchar_t c : VarToStr(data)) {
      if (c < L'0' || c > L'9') break;
      state = state * 10 + (c - L'0');
      // Stopping above 2 keeps a long row of digits from overflowing: "999" ends at 9, which the
      // clamp turns into 2.
      if (state > 2) break;
    }
  } else {
    Variant number;
    // A value that does not convert leaves the state at 0, unchecked.
    if (SUCCEEDED(VariantChangeType(number.Ptr(), const_cast<VARIANT*>(data.Ptr()), 0, VT_I4)))
      state = number.Ptr()->lVal;
  }
  // The clamp lets callers cast the result to TdxCheckBoxState and use it as an image index.
  return std::clamp(state, 0, 2);
}

// The flags of the caption's text: layout, prefix, focus, transparency.
WORD CaptionFlags(const TdxCheckEditViewData& data) {
  static constexpr WORD kHorizontal[] = {0, 2, 1};  // by TAlignment: left, right, centre
  WORD flags = kHorizontal[static_cast<int>(data.Alignment)] | static_cast<WORD>(data.DrawAlignment) | kDrawTextPrefix;
  if (data.Focused) flags |= kDrawTextFocusRect;
  if (data.ExactFocusRect) flags |= kDrawTextFocusOnText;
  if (data.Transparent) flags |= kDrawTextNoFill;
  return flags;
}

// Image Index of a strip of CheckWidth-wide images, its transparent colour showing Brush.
void DrawStripImage(HDC dc, const RECT& target, TBitmap& strip, int index, int checkWidth, int checkHeight,
                    HBRUSH brush) {
  // The brush goes down first, because the loop leaves out the transparent pixels and those
  // outside the strip.
  FillRect(dc, &target, brush);
  const COLORREF transparent = ColorToRGB(strip.TransparentColor());
  HDC source = strip.Canvas().Handle();
  for (int y = 0; y < checkHeight; ++y)
    for (int x = 0; x < checkWidth; ++x) {
      // GetPixel answers CLR_INVALID outside the bitmap, so an index beyond the strip's end draws
      // nothing over the brush.
      const COLORREF c = GetPixel(source, index * checkWidth + x, y);
      if (c != CLR_INVALID && c != transparent) SetPixelV(dc, target.left + x, target.top + y, c);
    }
}

}  // namespace

// Divides the bitmap by its grid: 52 by 39 pixels would give a box of 13 by 13. If the bitmap
// cannot be loaded the sizes stay as they were, and a size still at zero is tried again at the
// next question.
void MeasureStandardCheckSize() {
  HBITMAP bitmap = LoadBitmapW(nullptr, MAKEINTRESOURCEW(kCheckBoxesBitmap));
  BITMAP info{};
  if (bitmap && GetObjectW(bitmap, sizeof info, &info)) {
    gCheckWidth = info.bmWidth / 4;
    gCheckHeight = info.bmHeight / 3;
  }
  if (bitmap) DeleteObject(bitmap);
}

int StandardCheckWidth() {
  if (gCheckWidth == 0) MeasureStandardCheckSize();
  return gCheckWidth;
}

int StandardCheckHeight() {
  if (gCheckHeight == 0) MeasureStandardCheckSize();
  return gCheckHeight;
}

// --- style

TdxCheckEditStyleController::TdxCheckEditStyleController(TComponent* owner) : TdxEditStyleController(owner) {
  SetBorderStyle(xbsNone);
  SetButtonStyle(bts3D);
}

// The base sets a 3-D border and default buttons, so the check box's own two values must follow
// it.
void TdxCheckEditStyleController::RestoreDefaults() {
  TdxEditStyleController::RestoreDefaults();
  WithinUpdate(*this, [&] {
    SetBorderStyle(xbsNone);
    SetButtonStyle(bts3D);
  });
}

TdxCheckEditStyleController* DefaultCheckEditStyleController() { return gCheckEditStyleController; }

// Only the pointer changes; editors linked to the former controller are not moved to the new one.
void SetDefaultCheckEditStyleController(TdxCheckEditStyleController* controller) {
  gCheckEditStyleController = controller;
}

// The base style links the editor to the common default controller; a check style follows its own.
TdxCheckEditStyle::TdxCheckEditStyle(TdxInplaceEdit* edit) : TdxEditStyle(edit) {
  // Without an editor the base constructor linked nothing either.
  if (!edit) return;
  if (auto* common = DefaultEditStyleController()) common->RemoveLink(edit);
  if (gCheckEditStyleController) gCheckEditStyleController->AddLink(edit);
}

// The base destructor unlinks from the common controller as well, which does no harm, since
// RemoveLink ignores an item it does not list.
TdxCheckEditStyle::~TdxCheckEditStyle() {
  if (gCheckEditStyleController && Edit()) gCheckEditStyleController->RemoveLink(Edit());
}

// Reached through Source when the editor has no controller of its own; values not assigned in the
// style are then read from here.
TdxEditStyleController* TdxCheckEditStyle::GetDefaultEditStyleController() const {
  return gCheckEditStyleController ? gCheckEditStyleController : DefaultEditStyleController();
}

// --- class functions

const TdxInplaceCheckEditClass& TdxInplaceCheckEditClass::Instance() {
  static const TdxInplaceCheckEditClass instance;
  return instance;
}

// The type matters: CreateViewData, drawing and measuring all cast what this returns to the check
// view data.
std::unique_ptr<TdxEditViewData> TdxInplaceCheckEditClass::CreateViewDataObject() const {
  return std::make_unique<TdxCheckEditViewData>();
}

bool TdxInplaceCheckEditClass::CalcCheckSize(TBitmap* glyph, int glyphCount, int& checkWidth, int& checkHeight) {
  if (glyphCount > 0 && glyph && !glyph->Empty()) {
    // Columns left over by the division are not used: a strip 80 wide with 6 images gives 13 for
    // each and leaves 2.
    checkWidth = glyph->Width() / glyphCount;
    checkHeight = glyph->Height();
    return true;
  }
  checkWidth = StandardCheckWidth();
  checkHeight = StandardCheckHeight();
  return false;
}

// Places the box in textRect and shrinks textRect to what remains for the caption. For
// {0,0,100,20} and a 13 by 13 box, left alignment first insets by 2, puts the box at {2,3,15,16}
// and starts the text at 18; right alignment puts it at {85,3,98,16} and ends the text at 82.
// Centred, the box goes to {43,3,56,16} and textRect is left alone.
void TdxInplaceCheckEditClass::CalcCheckRects(int checkWidth, int checkHeight, TAlignment alignment,
                                              RECT& textRect, RECT& checkRect) {
  if (alignment == TAlignment::taCenter) {
    const int left = (textRect.left + textRect.right - checkWidth) / 2;
    const int top = (textRect.top + textRect.bottom - checkHeight) / 2;
    checkRect = RECT{left, top, left + checkWidth, top + checkHeight};
    return;
  }
  InflateRect(&textRect, -2, -2);
  const int top = (textRect.top + textRect.bottom - checkHeight) / 2;
  if (alignment == TAlignment::taRightJustify) {
    checkRect = RECT{textRect.right - checkWidth, top, textRect.right, top + checkHeight};
    textRect.right -= checkWidth + 3;
  } else {
    checkRect = RECT{textRect.left, top, textRect.left + checkWidth, top + checkHeight};
    textRect.left += checkWidth + 3;
  }
}

// A disabled box ignores the null style and the press: it is drawn pushed in, with a mark for both
// the checked and the grayed state.
UINT TdxInplaceCheckEditClass::FrameControlFlags(int state, TdxShowNullFieldStyle nullStyle, bool pressed,
                                                 bool enabled) {
  if (!enabled)
    return DFCS_BUTTON3STATE | DFCS_PUSHED | (state != cbsUnchecked ? DFCS_CHECKED : DFCS_INACTIVE);
  UINT flags = 0;
  if (state == cbsChecked) flags = DFCS_CHECKED;
  if (state == cbsGrayed) {
    static constexpr UINT kNullFlags[] = {0, DFCS_INACTIVE, DFCS_CHECKED};  // by TdxShowNullFieldStyle
    // The null style indexes the table, so the enum's order and the table's must stay the same.
    flags = DFCS_BUTTON3STATE | kNullFlags[nullStyle];
  }
  if (pressed) flags |= DFCS_PUSHED;
  return flags;
}

// The images run unchecked, checked, grayed, then the same three pressed. Pressed and checked is 1
// + 3 = 4; in a strip of 3 that folds back to 4 % 3 = 1, the plain checked image.
int TdxInplaceCheckEditClass::GlyphIndex(int state, bool pressed, int glyphCount) {
  int index = state + (pressed ? 3 : 0);
  if (index >= glyphCount && index > 2) index %= 3;
  return index;
}

// Works in layers: the caption with its background first, then the box over it. The state is read
// from the view data's value, so a cell without a window paints by the same path.
void TdxInplaceCheckEditClass::DrawClientArea(HDC dc, const RECT& rect, TdxEditViewData& viewData,
                                              bool isControl) const {
  (void)isControl;
  TdxCheckEditViewData& data = AsCheckData(viewData);
  int cw = 0, ch = 0;
  const bool useGlyph = CalcCheckSize(data.Glyph, data.GlyphCount, cw, ch);
  // Asked only to measure, it reports one line as tall as the box and paints nothing.
  if (data.CalcHeight) {
    data.LineCount = 1;
    data.LineHeight = ch;
    return;
  }
  RECT textRect = rect, checkRect{};
  CalcCheckRects(cw, ch, data.Alignment, textRect, checkRect);
  // A centred box has no caption, so the background that would come with the text is filled
  // separately below.
  if (data.Alignment != TAlignment::taCenter) {
    const WORD flags = CaptionFlags(data);
    const int length = static_cast<int>(data.Caption.size());
    if (data.Enabled) {
      DrawAlignedText(dc, data.Caption, length, rect, textRect, flags, data.Brush, data.Font, data.BkColor,
                      data.TextColor, nullptr);
    } else {
      // Disabled text is etched: a highlight copy one pixel down and right, then the
      // shadow-coloured text in its place.
      RECT shifted = textRect;
      OffsetRect(&shifted, 1, 1);
      DrawAlignedText(dc, data.Caption, length, rect, shifted, flags, data.Brush, data.Font, data.BkColor,
                      GetSysColor(COLOR_BTNHIGHLIGHT), nullptr);
      // Without the no-fill flag this second pass would wipe out the highlight copy.
      DrawAlignedText(dc, data.Caption, length, rect, textRect, flags | kDrawTextNoFill, data.Brush, data.Font,
                      data.BkColor, GetSysColor(COLOR_BTNSHADOW), nullptr);
    }
  } else if (!data.Transparent) {
    FillRect(dc, &rect, data.Brush);
  }
  const int state = StateOf(data.Data);
  // With a strip the images alone give the look: button style, null style and the disabled state
  // play no part in the box.
  if (useGlyph) {
    DrawStripImage(dc, checkRect, *data.Glyph, GlyphIndex(state, data.Pressed, data.GlyphCount), cw, ch, data.Brush);
    return;
  }
  const UINT flags = FrameControlFlags(state, data.NullStyle, data.Pressed, data.Enabled);
  RECT r = checkRect;
  switch (data.ButtonStyle) {
    case bts3D: DrawFrameControl(dc, &r, DFC_BUTTON, flags); break;
    case btsFlat: {
      {
        // The clip cuts the control's outermost pixel away, and must end with this block, since
        // the edges drawn next lie in that pixel.
        TSavedClip clip(dc);
        InflateRect(&r, -1, -1);
        IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
        InflateRect(&r, 1, 1);
        DrawFrameControl(dc, &r, DFC_BUTTON, flags | DFCS_FLAT);
      }
      DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
      DrawEdge(dc, &r, BDR_SUNKENINNER, BF_RECT | BF_FLAT);
      break;
    }
    case btsSimple: {
      {
        TSavedClip clip(dc);
        IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
        // Drawn one pixel larger than the clip, the control loses its own border; the
        // single-coloured frame below takes its place.
        InflateRect(&r, 1, 1);
        DrawFrameControl(dc, &r, DFC_BUTTON, flags | DFCS_FLAT);
      }
      InflateRect(&r, -1, -1);
      FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
      break;
    }
    default: DrawFrameControl(dc, &r, DFC_BUTTON, flags | DFCS_FLAT); break;
  }
}

// The largest of the font's line, the standard box, the glyph and, unless the box is centred, the
// measured caption.
int TdxInplaceCheckEditClass::GetMinHeight(TdxEditViewData& viewData) const {
  TdxCheckEditViewData& data = AsCheckData(viewData);
  int height = std::max(TdxInplaceEditClass::GetMinHeight(viewData), StandardCheckHeight());
  if (data.Glyph && !data.Glyph->Empty()) height = std::max(height, data.Glyph->Height());
  if (data.Alignment != TAlignment::taCenter) {
    int cw = 0, ch = 0;
    CalcCheckSize(data.Glyph, data.GlyphCount, cw, ch);
    TdxEditViewInfo vi;
    CalcBoundsInfo(viewData, vi);
    RECT textRect = vi.ClientBounds, checkRect{};
    // The box takes its share of the width first, so that a caption of several lines is measured
    // in the width it will be drawn in.
    CalcCheckRects(cw, ch, data.Alignment, textRect, checkRect);
    WORD flags = CaptionFlags(data) | kDrawTextMeasure;
    if (data.DrawAlignment == daMultiLine || data.DrawAlignment == daMultiLineVCenter) flags |= 0x10;
    TScreenCanvas screen;
    // Without a font in the view data the default GUI font is measured, as the base does.
    const int text = DrawAlignedText(screen.Handle(), data.Caption, static_cast<int>(data.Caption.size()), textRect, textRect,
                                     flags, data.Brush, data.Font ? data.Font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)),
                                     data.BkColor, data.TextColor, nullptr);
    // The 4 gives back the 2 pixels that CalcCheckRects takes off at the top and at the bottom:
    // text 26 high needs 30.
    height = std::max(height, text + 4);
  }
  return height;
}

// Hit-tests the box at its standard size; a point on the caption answers false.
bool TdxInplaceCheckEditClass::DoesEditorNeedActivating(const RECT& rect, TAlignment alignment, int x,
                                                        int y) const {
  RECT textRect = rect, checkRect{};
  CalcCheckRects(StandardCheckWidth(), StandardCheckHeight(), alignment, textRect, checkRect);
  return PtInRect(&checkRect, POINT{x, y}) != FALSE;
}

// --- the editor

TdxInplaceCheckEdit::TdxInplaceCheckEdit(TComponent* owner) : TdxInplaceEdit(owner) {
  // Takes the place of the style the base constructor made, whose destructor then drops its own
  // link to the common controller.
  FStyle = std::make_unique<TdxCheckEditStyle>(this);
  SetControlStyle(csSetCaption | csDoubleClicks);
}

TdxInplaceCheckEdit::~TdxInplaceCheckEdit() = default;

// An unchanged state raises nothing. While the form is loading the box is repainted but Click is
// not called.
void TdxInplaceCheckEdit::SetState(TdxCheckBoxState value) {
  if (value == FState) return;
  FState = value;
  InvalidateCheck();
  if (!Loading()) Click();
}

// The editor keeps a bitmap of its own, so the caller's stays the caller's; null goes back to the
// standard box.
void TdxInplaceCheckEdit::SetGlyph(TBitmap* value) {
  if (!value) {
    FGlyph.reset();
  } else {
    if (!FGlyph) FGlyph = std::make_unique<TBitmap>();
    FGlyph->Assign(*value);
  }
  LayoutChanged();
}

void TdxInplaceCheckEdit::SetGlyphCount(int value) {
  value = ClampSize(value);  // 0: the standard check box
  if (value == FGlyphCount) return;
  FGlyphCount = value;
  if (FGlyph) LayoutChanged();
}

// This changes only how the grayed state looks, never a size, so repainting the box is enough.
void TdxInplaceCheckEdit::SetNullStyle(TdxShowNullFieldStyle value) {
  if (value == FNullStyle) return;
  FNullStyle = value;
  InvalidateCheck();
}

// With grayed allowed the round is unchecked, grayed, checked, unchecked; without it a grayed box
// still goes to checked and then never back to grayed.
void TdxInplaceCheckEdit::Toggle() {
  if (!CanEditValue()) return;
  const unsigned edit = EditMark();
  switch (FState) {
    case cbsChecked: SetState(cbsUnchecked); break;
    case cbsGrayed: SetState(cbsChecked); break;
    case cbsUnchecked: SetState(FAllowGrayed ? cbsGrayed : cbsChecked); break;
  }
  // A change handler that closed the editor, or moved it to another cell, leaves that edit alone.
  if (!StillEdits(edit)) return;
  SetEditModified(true);
  // A text that reads True or False, in any case, is kept in step with the state; any other
  // caption is left alone.
  if (FState != cbsGrayed && (CompareStringOrdinal(Text().c_str(), -1, L"True", -1, TRUE) == CSTR_EQUAL ||
                              CompareStringOrdinal(Text().c_str(), -1, L"False", -1, TRUE) == CSTR_EQUAL))
    SetText(FState == cbsChecked ? L"True" : L"False");
  // The Enter comes last because the host's handling of it may close or even free this editor.
  if (TCustomdxContainer* host = Container(); host && host->FSingleClickCheckEdit) {
    WORD enter = VK_RETURN;
    KeyDown(enter, 0);
  }
}

// A value from the host: neither modified nor an event.
void TdxInplaceCheckEdit::SetEditValue(const Variant& value) {
  // Kept and put back even when something raises, because the value coming in is not an edit by
  // the user.
  const bool modified = GetEditModified();
  FInternalChanging = true;
  TFinally restore([this, modified] {
    FInternalChanging = false;
    SetEditModified(modified);
  });
  SetState(static_cast<TdxCheckBoxState>(StateOf(value)));
}

Variant TdxInplaceCheckEdit::GetEditValue() { return Variant(static_cast<std::int32_t>(FState)); }

// The base makes the object through EditClass, which is what makes the cast valid. The glyph
// pointer is borrowed, so the view data must not outlive a change of the glyph.
std::unique_ptr<TdxEditViewData> TdxInplaceCheckEdit::CreateViewData(bool isPaintCopy) {
  auto vd = TdxInplaceEdit::CreateViewData(isPaintCopy);
  TdxCheckEditViewData& data = AsCheckData(*vd);
  data.DrawAlignment = FMultiLine ? daMultiLine : daVCenter;
  data.Caption = GetReadOnly() ? WideString() : Text();
  data.ExactFocusRect = !FFullFocusRect;
  data.Glyph = FGlyph.get();
  data.GlyphCount = FGlyphCount;
  data.NullStyle = FNullStyle;
  data.Pressed = FPressed;
  data.Alignment = FAlignment;
  data.Data = GetDisplayValue(isPaintCopy);
  return vd;
}

// Uses the painter's own size and layout functions, so clicks and repaints meet the box where it
// is drawn.
RECT TdxInplaceCheckEdit::CheckRect() {
  int cw = 0, ch = 0;
  TdxInplaceCheckEditClass::CalcCheckSize(FGlyph.get(), FGlyphCount, cw, ch);
  RECT textRect = ClientRect(), checkRect{};
  TdxInplaceCheckEditClass::CalcCheckRects(cw, ch, FAlignment, textRect, checkRect);
  return checkRect;
}

// Only a host with single-click check boxes wants the box itself hit; otherwise the whole editor
// counts, caption included.
bool TdxInplaceCheckEdit::InCheck(int x, int y) {
  TCustomdxContainer* host = Container();
  if (!host || !host->FSingleClickCheckEdit) return true;
  RECT r = CheckRect();
  return PtInRect(&r, POINT{x, y}) != FALSE;
}

void TdxInplaceCheckEdit::InvalidateCheck() {
  if (!HandleAllocated()) return;
  RECT r = CheckRect();
  InvalidateRect(Handle(), &r, FALSE);
}

// The press follows the client area, not the box: dragging out lifts the box, dragging back in
// presses it again.
void TdxInplaceCheckEdit::TrackPressed(int x, int y) {
  RECT client = ClientRect();
  const bool pressed = PtInRect(&client, POINT{x, y}) != FALSE;
  if (pressed == FPressed) return;
  FPressed = pressed;
  InvalidateCheck();
}

void TdxInplaceCheckEdit::StopTracking() {
  if (!FTracking) return;
  // A point outside every client area lifts the box.
  TrackPressed(-1, -1);
  // Cleared before the capture is let go, so that a call coming back through CaptureLost finds
  // nothing left to stop.
  FTracking = false;
  SetMouseCapture(false);
}

void TdxInplaceCheckEdit::ReleasePress() {
  FSpaceHandedOn = false;
  StopTracking();
  // StopTracking has lifted a press by the mouse; what is still down here was pressed by Space.
  if (!FPressed) return;
  FPressed = false;
  InvalidateCheck();
}

void TdxInplaceCheckEdit::DoKillFocus(TMessage& message) {
  ReleasePress();
  TdxInplaceEdit::DoKillFocus(message);
}

void TdxInplaceCheckEdit::MouseClick(int x, int y) {
  TdxInplaceEdit::MouseClick(x, y);
  if (InCheck(x, y)) Toggle();
}

void TdxInplaceCheckEdit::Click() {
  if (FInternalChanging) return;
  TdxInplaceEdit::Click();
  if (OnChange) CallHandler(OnChange, this);
}

// Space only presses the box, and KeyUp toggles it; the key's repeats find FPressed set and do
// nothing.
void TdxInplaceCheckEdit::KeyDown(WORD& key, TShiftState shift) {
  if (key == VK_SPACE && !FPressed && !FSpaceHandedOn) {
    FPressed = true;
    InvalidateCheck();
  }
  if (key == VK_LEFT) GoToNeighbourCell(true);
  if (key == VK_RIGHT) GoToNeighbourCell(false);
  TdxInplaceEdit::KeyDown(key, shift);
}

void TdxInplaceCheckEdit::KeyUp(WORD& key, TShiftState shift) {
  if (key == VK_SPACE && FSpaceHandedOn) {
    FSpaceHandedOn = false;
  } else if (key == VK_SPACE && FPressed) {
    // Lifted before the toggle, so change handlers already see the box up. If the value cannot be
    // modified the box just comes up.
    FPressed = false;
    InvalidateCheck();
    if (CanModify()) Toggle();
  }
  TdxInplaceEdit::KeyUp(key, shift);
}

// The Space that started editing arrives without its key going down here;
// while that key is held, its repeats come here and change nothing more.
void TdxInplaceCheckEdit::KeyPress(wchar_t& key) {
  TdxInplaceEdit::KeyPress(key);
  // With FPressed set the key went down here and KeyUp will toggle; doing it here as well would
  // toggle twice.
  if (key != L' ' || FPressed || FSpaceHandedOn || !CanModify()) return;
  const bool held = GetKeyState(VK_SPACE) < 0;
  // A change handler may free the editor, and then the flag must not be written.
  TControlFreeWatch watch(*this);
  Toggle();
  if (!watch.Freed()) FSpaceHandedOn = held;
}

void TdxInplaceCheckEdit::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TdxInplaceEdit::MouseDown(button, shift, x, y);
  if (button == TMouseButton::mbLeft && InCheck(x, y)) {
    SetMouseCapture(true);
    FTracking = true;
    TrackPressed(x, y);
  }
}

void TdxInplaceCheckEdit::MouseMove(TShiftState shift, int x, int y) {
  if (FTracking) TrackPressed(x, y);
  TdxInplaceEdit::MouseMove(shift, x, y);
}

void TdxInplaceCheckEdit::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  // Read first, because StopTracking clears it; it is false when the button was released outside
  // the client area.
  const bool pressed = FPressed;
  StopTracking();
  if (button == TMouseButton::mbLeft && pressed && CanModify() && InCheck(x, y)) Toggle();
  TdxInplaceEdit::MouseUp(button, shift, x, y);
}

TVK_MESSAGE_MAP(TdxInplaceCheckEdit, {WM_GETDLGCODE, &TdxInplaceCheckEdit::WMGetDlgCode},
                {CM_DIALOGCHAR, &TdxInplaceCheckEdit::CMDialogChar},
                {CM_TEXTCHANGED, &TdxInplaceCheckEdit::CMTextChanged})

void TdxInplaceCheckEdit::WMGetDlgCode(TMessage& message) {
  TVK_INHERITED(message);
  // Without the arrows a dialog would use Left and Right to move the focus, and KeyDown would
  // never see them.
  message.Result |= DLGC_WANTARROWS | DLGC_WANTALLKEYS;
}

void TdxInplaceCheckEdit::CMDialogChar(TMessage& message) {
  if (IsAccel(static_cast<wchar_t>(message.WParam), Text()) && CanFocus()) {
    SetFocus();
    // The focus can be refused, for instance by another control's failed validation; the box then
    // stays as it is.
    if (Focused()) Toggle();
    message.Result = 1;
    return;
  }
  TVK_INHERITED(message);
}

void TdxInplaceCheckEdit::CMTextChanged(TMessage& message) {
  TVK_INHERITED(message);
  // The caption is part of the measured height, so a new text may change the editor's size as well
  // as its picture.
  LayoutChanged();
}

}  // namespace tvk
