/*
 * Measures and draws a label with an optional glyph beside its caption, level or turned either
 * way, and adds hot tracking, links and a hint that shows a caption too wide for its label.
 * DoDrawText does both jobs: AdjustBounds calls it with DT_CALCRECT for the size, and without that
 * flag it draws. Resizing can run a handler that frees the label, so several setters repaint only
 * if it lived through AdjustBounds. Mouse entry applies the hot font and cursor and mouse leave
 * puts the remembered ones back; FInternalHotTrack marks these changes as the label's own, so the
 * change notices don't record them.
 */
#include "XPLabels.h"

#include "ActnList.h"
#include "AlphaImage.h"
#include "Shell.h"
#include "Themes.h"
#include "XPBitmapUtils.h"
#include "XPGraphics.h"

#include <uxtheme.h>
#include <vssym32.h>

#include <algorithm>

namespace tvk {

// Shared by all labels; while a handler is unset, links of its style do nothing.
std::function<void(const WideString& address)> OnLabelNavigate;
std::function<void(const WideString& address)> OnLabelNavigateInNewWindow;

namespace {

bool IsVertical(TXPTextOrientation o) { return o != TXPTextOrientation::xtoDefault; }

// Smooth text is asked for only when enabled and the sunken look only when disabled, so the two
// never meet. Clockwise text needs both vertical flags.
TXPDrawCaptionFlags FlagsFor(bool enabled, bool sunkenDisabled, bool wordWrap, bool showAccelChar, bool smoothDraw,
                             TXPTextOrientation orientation) {
  TXPDrawCaptionFlags flags = 0;
  if (!enabled && sunkenDisabled) flags |= dcfSunkenDisabled;
  if (wordWrap) flags |= dcfMultiline;
  if (!showAccelChar) flags |= dcfNoPrefix;
  if (smoothDraw && enabled) flags |= dcfSmoothText | dcfCustomUnderline;
  if (orientation == TXPTextOrientation::xtoVertical) flags |= dcfVertical;
  if (orientation == TXPTextOrientation::xtoVerticalClockwise) flags |= dcfVertical | dcfVertClockwise;
  return flags;
}

// The caption's rectangle from Rect's corner, grown for a glyph in use.
RECT MeasureWithGlyph(TCanvas& canvas, const RECT& rect, const WideString& caption, TFont& font,
                      TXPDrawCaptionFlags flags, TEllipsisPosition ellipsis, TGraphic* glyph, bool vertical) {
  POINT size{};
  MeasureXPCaption(canvas, rect, caption, font, flags, ellipsis, 100, size);
  // A caption of 60 x 13 beside a 16 x 16 glyph gives 60 + 16 + 3 = 79 by 16. The 3 pixels must
  // match the space DoDrawText leaves between glyph and text.
  if (!IsGraphicEmpty(glyph)) {
    if (!vertical) {
      size.y = std::max<LONG>(size.y, glyph->Height());
      size.x += glyph->Width() + 3;
    } else {
      size.x = std::max<LONG>(size.x, glyph->Width());
      size.y += glyph->Width() + 3;
    }
  }
  return RECT{rect.left, rect.top, rect.left + size.x, rect.top + size.y};
}

}  // namespace

// Copies plain values and tells no label, so SetHotTrack repaints after calling it. A source of
// another type is left to the base class.
void TXPHotTrack::Assign(const TPersistent& source) {
  if (auto* other = dynamic_cast<const TXPHotTrack*>(&source)) {
    TrackFontColor = other->TrackFontColor;
    HotFontColor = other->HotFontColor;
    TrackFontStyle = other->TrackFontStyle;
    HotFontStyle = other->HotFontStyle;
    TrackCursor = other->TrackCursor;
    HotCursor = other->HotCursor;
    return;
  }
  TPersistent::Assign(source);
}

// ---- TLabelHintWindow

void TLabelHintWindow::Paint() {
  RECT client = ClientRect();
  HDC dc = Canvas().Handle();
  bool themed = false;
  // The theme's tooltip needs Windows version 6 or later, active themes and a theme that opens; if
  // one of these is missing, the window is filled with its own colour.
  if (Win32MajorVersion() >= 6 && ThemeServices().ThemesEnabled())
    if (auto theme = TThemeHandle::System(Handle(), L"TOOLTIP")) {
      DrawThemeBackground(theme, dc, TTP_STANDARD, TTSS_NORMAL, &client, nullptr);
      themed = true;
    }
  if (!themed) {
    Canvas().Brush().SetColor(Color());
    Canvas().FillRect(client);
  }
  // Without a label only the background is shown.
  if (!ALabel) return;
  RECT text{client.left + BorderWidth, client.top + BorderWidth, client.right, client.bottom};
  DrawXPCaption(Canvas(), text, ALabel->Caption(), ALabel->Font(), ALabel->Font().Color(), ALabel->Alignment(),
                ALabel->Layout(), ALabel->WordWrap() ? unsigned(dcfMultiline) : 0u, TEllipsisPosition::epNone, 100);
}

// Paint covers the whole client area, so erasing first would only add flicker.
void TLabelHintWindow::WMEraseBkgnd(TMessage& message) { message.Result = 1; }

TVK_MESSAGE_MAP(TLabelHintWindow, {WM_ERASEBKGND, &TLabelHintWindow::WMEraseBkgnd})

// ---- TXPCustomLabel

TXPCustomLabel::TXPCustomLabel(TComponent* owner)
    : TCustomLabel(owner),
      FGlyph(std::make_unique<TPicture>()),
      FGlyphDisabled(std::make_unique<TPicture>()),
      FHotTrack(std::make_unique<TXPHotTrack>()) {
  SetControlStyle(ControlStyle() | csDisplayDragImage);
  SetTransparent(true);
  // Gives hot tracking values to put back even if no font or cursor notice ever arrives.
  RememberFont();
  FOrigCursor = Cursor();
}

// The hint window points back to this label through ALabel, so it goes first, while the label is
// still whole.
TXPCustomLabel::~TXPCustomLabel() { FRevealHintWindow.reset(); }

// Stores the state that CMMouseLeave puts back. It must not run while hot values are in the font,
// or those would become permanent.
void TXPCustomLabel::RememberFont() {
  FOrigFontColor = Font().Color();
  FOrigFontStyle = Font().Style();
  // A font set from outside is the label's own: ParentFont went off with it.
  FOrigParentFont = ParentFont();
}

TXPDrawCaptionFlags TXPCustomLabel::CaptionFlags() {
  return FlagsFor(Enabled(), FSunkenDisabled, WordWrap(), ShowAccelChar(), FSmoothDraw, FOrientation);
}

// The disabled picture is a copy made by UpdateGlyphs, so each change to FGlyph must be followed
// by that call or a disabled label shows the old glyph.
TGraphic* TXPCustomLabel::GlyphInUse() { return Enabled() ? FGlyph->Graphic() : FGlyphDisabled->Graphic(); }

void TXPCustomLabel::SetGlyph(const TPicture& value) {
  FGlyph->Assign(value);
  // Comes before AdjustBounds, which for a disabled label measures the copy made here.
  UpdateGlyphs();
  if (LivesThrough(*this, [this] { AdjustBounds(); })) Invalidate();
}

void TXPCustomLabel::SetGlyphLayout(TXPGlyphLayout value) {
  if (value == FGlyphLayout) return;
  FGlyphLayout = value;
  // Its resize handler may free the label: nothing of it is painted then.
  if (LivesThrough(*this, [this] { AdjustBounds(); })) Invalidate();
}

void TXPCustomLabel::SetHotTrack(const TXPHotTrack& value) {
  FHotTrack->Assign(value);
  Invalidate();
}

void TXPCustomLabel::SetOrientation(TXPTextOrientation value) {
  if (value == FOrientation) return;
  // Turning between horizontal and vertical swaps the sides.
  const bool turned = IsVertical(value) != IsVertical(FOrientation) && !Loading();
  // The sides are swapped while the old orientation still stands: 80 x 13 becomes 13 x 80, and
  // AdjustBounds then measures anew with the new one. While loading there is no swap, so the
  // bounds that were read stay. If a resize handler frees the label, nothing more may be stored.
  if (turned && !LivesThrough(*this, [this] { SetBounds(Left(), Top(), Height(), Width()); })) return;
  FOrientation = value;
  if (LivesThrough(*this, [this] { AdjustBounds(); })) Invalidate();
}

void TXPCustomLabel::SetSmoothDraw(bool value) {
  if (value == FSmoothDraw) return;
  FSmoothDraw = value;
  if (LivesThrough(*this, [this] { AdjustBounds(); })) Invalidate();
}

void TXPCustomLabel::SetSunkenDisabled(bool value) {
  if (value == FSunkenDisabled) return;
  FSunkenDisabled = value;
  // FSunkenDisabled decides which grey version the disabled glyph gets, so the copy is made again
  // before measuring.
  UpdateGlyphs();
  if (LivesThrough(*this, [this] { AdjustBounds(); })) Invalidate();
}

void TXPCustomLabel::SetEllipsisPosition(TEllipsisPosition value) {
  if (value == FEllipsisPosition) return;
  FEllipsisPosition = value;
  Invalidate();
}

void TXPCustomLabel::Loaded() {
  TCustomLabel::Loaded();
  // Once all properties are read, the disabled copy matches the glyph and FSunkenDisabled,
  // whatever order they came in.
  UpdateGlyphs();
}

// Converts the label's own bitmap in place, then derives the disabled picture from it. The copy is
// taken afresh at each call, so greying never adds up over repeated calls.
void TXPCustomLabel::UpdateGlyphs() {
  TGraphic* glyph = FGlyph->Graphic();
  if (auto* bitmap = dynamic_cast<TBitmap*>(glyph); bitmap && !bitmap->Empty()) {
    bitmap->SetPixelFormat(TPixelFormat::pf32bit);
    bitmap->SetTransparent(true);
  }
  FGlyphDisabled->Assign(*FGlyph);
  TGraphic* disabled = FGlyphDisabled->Graphic();
  // Bitmaps are greyed pixel by pixel and alpha bitmaps switched to monochrome; a graphic of
  // another kind looks the same when disabled.
  if (auto* bitmap = dynamic_cast<TBitmap*>(disabled); bitmap && !bitmap->Empty()) {
    bitmap->SetPixelFormat(TPixelFormat::pf32bit);
    if (FSunkenDisabled) GrayscaleBitmap(*bitmap);
    else DisabledGrayBitmap(*bitmap);
    bitmap->SetTransparent(true);
  } else if (auto* alpha = dynamic_cast<TAlphaBitmap*>(disabled)) {
    alpha->SetMonochrome(true);
  }
}

void TXPCustomLabel::Click() {
  // OnClick may free the label (a choice that closes its form): then there is no link to follow.
  TControlFreeWatch watch(*this);
  TCustomLabel::Click();
  if (watch.Freed()) return;
  // The inherited Click has already run OnClick; following a custom link here would run it a
  // second time.
  if (FLinkStyle != TXPLinkStyle::xlsCustom) NavigateLink();
}

// An empty address ends the call for every style, so even the custom style doesn't reach OnClick
// without one.
void TXPCustomLabel::NavigateLink() {
  if (FLinkAddress.empty()) return;
  switch (FLinkStyle) {
    case TXPLinkStyle::xlsCustom:
      if (OnClick) CallHandler(OnClick, this);
      break;
    case TXPLinkStyle::xlsNavigate:
      if (OnLabelNavigate) CallHandler(OnLabelNavigate, FLinkAddress);
      break;
    case TXPLinkStyle::xlsNavigateInNewWindow:
      if (OnLabelNavigateInNewWindow) CallHandler(OnLabelNavigateInNewWindow, FLinkAddress);
      break;
    case TXPLinkStyle::xlsOpenExternally:
      ShellExecuteDocument(nullptr, nullptr, FLinkAddress.c_str(), nullptr, nullptr, SW_SHOW);
      break;
  }
}

// Gives the size a label with these settings would need, without having one. It measures as if
// enabled, and the height passed in is zero because only the width limits the text.
SIZE TXPCustomLabel::CalculateAutoSize(const WideString& caption, int width, TFont& font, bool wordWrap,
                                       bool smoothDraw, TEllipsisPosition ellipsis, TXPTextOrientation orientation,
                                       bool showAccelChar, bool sunkenDisabled, TGraphic* glyph) {
  TScreenCanvas screen;
  RECT out = MeasureWithGlyph(screen.Canvas(), RECT{0, 0, width, 0}, caption, font,
                              FlagsFor(true, sunkenDisabled, wordWrap, showAccelChar, smoothDraw, orientation),
                              ellipsis, glyph, IsVertical(orientation));
  return SIZE{out.right - out.left, out.bottom - out.top};
}

// With DT_CALCRECT, Rect is replaced by the measured rectangle and nothing is drawn. Otherwise
// Rect is ignored and the whole client area is used, the glyph first and the caption in what it
// leaves.
void TXPCustomLabel::DoDrawText(RECT& rect, UINT flags) {
  TCanvas& canvas = Canvas();
  const bool vertical = IsVertical(FOrientation);
  if (flags & DT_CALCRECT) {
    rect = MeasureWithGlyph(canvas, rect, Caption(), Font(), CaptionFlags(), FEllipsisPosition, GlyphInUse(), vertical);
    return;
  }
  canvas.Font().Assign(Font());
  TColor color = !Enabled() && !FSunkenDisabled ? clBtnFace : Font().Color();
  RECT text = ClientRect();
  TGraphic* glyph = GlyphInUse();
  if (!IsGraphicEmpty(FGlyph->Graphic()) && glyph) {
    const int gw = glyph->Width(), gh = glyph->Height();
    POINT at{text.left, text.top};
    // Left means the start of the reading direction: the left edge for level text, the bottom for
    // vertical text, which reads upwards, and the top for clockwise text.
    const bool left = FGlyphLayout == TXPGlyphLayout::xglLeft;
    switch (FOrientation) {
      case TXPTextOrientation::xtoDefault:
        // In a client area 100 wide with a glyph of 16, a left glyph sits at 0 and the text starts
        // at 19; a right glyph sits at 84 and the text ends at 81.
        if (left) text.left += gw + 3;
        else { at.x = text.right - gw; text.right -= gw + 3; }
        break;
      case TXPTextOrientation::xtoVertical:
        if (left) { at.y = text.bottom - gh; text.bottom -= gh + 3; }
        else text.top += gh + 3;
        break;
      case TXPTextOrientation::xtoVerticalClockwise:
        // Clockwise text has the top of its lines at the right edge, so the glyph starts from
        // there on both ends.
        if (left) { at.x = text.right - gw; text.top += gh + 3; }
        else { at.x = text.right - gw; at.y = text.bottom - gh; text.bottom -= gh + 3; }
        break;
    }
    // Across the reading direction the glyph follows Layout.
    const int d = vertical ? (text.right - text.left) - gw : (text.bottom - text.top) - gh;
    const int shift = Layout() == TTextLayout::tlCenter ? d / 2 : Layout() == TTextLayout::tlBottom ? d : 0;
    // The shift leads away from the top of the line: down for level text, right for vertical and
    // left for clockwise.
    if (!vertical) at.y += shift;
    else if (FOrientation == TXPTextOrientation::xtoVertical) at.x += shift;
    else at.x -= shift;
    canvas.Draw(at.x, at.y, *glyph);
  }
  DrawXPCaption(canvas, text, Caption(), Font(), color, Alignment(), Layout(), CaptionFlags(), FEllipsisPosition, 100);
}

void TXPCustomLabel::AdjustBounds() {
  // While the form is being read, caption, font and glyph may still be incomplete, so the size
  // isn't touched.
  if (!AutoSize() || (ComponentState() & csReading)) return;
  RECT rect = ClientRect();
  {
    // The inner block ends the use of the screen before the bounds are set, since a resize handler
    // may free the label and its canvas with it.
    TScreenCanvas screen(&Canvas());
    DoDrawText(rect, DT_EXPANDTABS | DT_CALCRECT | WordWrapTextFlags(WordWrap()));
  }
  // Must stay the last step: the label may be gone when it returns.
  SetAutoSizeBounds(rect.right - rect.left, rect.bottom - rect.top);
}

void TXPCustomLabel::Resize() {
  TCustomLabel::Resize();
  // A wrapped caption breaks differently at another width, so its size is measured again.
  AdjustBounds();
}

void TXPCustomLabel::ActionChange(TObject* sender, bool checkDefaults) {
  TCustomLabel::ActionChange(sender, checkDefaults);
  if (auto* action = dynamic_cast<TCustomAction*>(sender)) {
    TActionList* list = action->ActionList();
    TCustomImageList* images = list ? list->Images() : nullptr;
    // An index of -1 or beyond the list leaves the present glyph as it is.
    if (images && action->ImageIndex() >= 0 && action->ImageIndex() < images->Count()) {
      TBitmap& bitmap = FGlyph->Bitmap();
      bitmap.SetSize(images->Width(), images->Height());
      // Filled first so that the pixels the image doesn't cover have one known colour;
      // UpdateGlyphs then makes the bitmap transparent.
      bitmap.Canvas().Brush().SetColor(0xFF00FF);
      bitmap.Canvas().FillRect(RECT{0, 0, images->Width(), images->Height()});
      images->Draw(bitmap.Canvas(), 0, 0, action->ImageIndex());
      UpdateGlyphs();
    }
  }
  Invalidate();
}

void TXPCustomLabel::CMEnabledChanged(TMessage& message) {
  TVK_INHERITED(message);
  // The enabled state selects both the glyph and the caption flags, so the measured size can
  // change.
  AdjustBounds();
}

void TXPCustomLabel::CMFontChanged(TMessage& message) {
  TVK_INHERITED(message);
  // These are the label's own hot values; recorded, they would be what the leave puts back.
  if (FInternalHotTrack) return;
  // Changes from outside become what hot tracking puts back.
  if (!FHotFontHeld) {
    RememberFont();
    return;
  }
  // Under the pointer the font shows the hot items: only what this change set
  // is taken; a hot item it left alone keeps its value from before the entry.
  if (Font().Color() != FHeldFontColor) FOrigFontColor = FHeldFontColor = Font().Color();
  // Say the entry turned a black font red and a handler then sets only bold: the colour still
  // equals the held one, so black returns at the leave, while bold stays.
  if (Font().Style() != FHeldFontStyle) FOrigFontStyle = FHeldFontStyle = Font().Style();
  FOrigParentFont = ParentFont();
}

void TXPCustomLabel::CMParentFontChanged(TMessage& message) {
  TVK_INHERITED(message);
  // While tracking holds its font the label reads as not following its parent:
  // what is put back at the leave stays what it was before the entry.
  if (!FInternalHotTrack && !FHotFontHeld) FOrigParentFont = ParentFont();
  AdjustBounds();
}

void TXPCustomLabel::CMCursorChanged(TMessage& message) {
  TVK_INHERITED(message);
  // A cursor set from outside while the pointer is over the label is thus the one it keeps
  // afterwards.
  if (!FInternalHotTrack) FOrigCursor = Cursor();
}

void TXPCustomLabel::ShowRevealHint() {
  RECT client = ClientRect();
  POINT size{};
  {
    TScreenCanvas screen;
    MeasureXPCaption(screen.Canvas(), client, Caption(), Font(), WordWrap() ? unsigned(dcfMultiline) : 0u,
                     TEllipsisPosition::epNone, 100, size);
  }
  // Only a caption wider than the label opens the window; one cut off in height alone does not.
  if (size.x <= Width()) return;
  FRevealHintWindow = std::make_unique<TLabelHintWindow>(nullptr);
  FRevealHintWindow->ALabel = this;
  FRevealHintWindow->BorderWidth = 2;
  POINT origin = ClientToScreen(POINT{0, 0});
  // With the label at (100, 50) and a caption of 200 x 13 this gives (97, 47, 301, 64): the text
  // plus 2 pixels on each side, shifted one pixel up and left. The 2 must equal BorderWidth.
  RECT r{origin.x - 1 - 2, origin.y - 1 - 2, origin.x - 1 + size.x + 2, origin.y - 1 + size.y + 2};
  FRevealHintWindow->ActivateHint(r, Caption());
}

void TXPCustomLabel::CMMouseEnter(TMessage& message) {
  TVK_INHERITED(message);
  // Comes before the Enabled check, so a disabled label shows its full caption too.
  if (FRevealCaptionInHint) ShowRevealHint();
  if (!Enabled()) return;
  // Lasts to the end of the handler, so the notices sent by the font and cursor changes below are
  // seen as internal.
  TValueScope internal(FInternalHotTrack, true);
  if (FHotTrack->TrackFontColor) Font().SetColor(FHotTrack->HotFontColor);
  if (FHotTrack->TrackFontStyle) Font().SetStyle(FHotTrack->HotFontStyle);
  FHotFontHeld = FHotTrack->TrackFontColor || FHotTrack->TrackFontStyle;
  // Read back from the font, not from FHotTrack, because an item that isn't tracked keeps its own
  // value. CMFontChanged compares against these to find what an outside change touched.
  FHeldFontColor = Font().Color();
  FHeldFontStyle = Font().Style();
  if (FHotTrack->TrackCursor) SetCursor(FHotTrack->HotCursor);
}

// Doesn't ask for Enabled, so a label disabled under the pointer still gets its font and cursor
// back.
void TXPCustomLabel::CMMouseLeave(TMessage& message) {
  TVK_INHERITED(message);
  FRevealHintWindow.reset();
  TValueScope internal(FInternalHotTrack, true);
  if (FHotTrack->TrackFontColor) Font().SetColor(FOrigFontColor);
  if (FHotTrack->TrackFontStyle) Font().SetStyle(FOrigFontStyle);
  if (FHotTrack->TrackCursor) SetCursor(FOrigCursor);
  // Tracking set a font of its own: the label follows its parent's again when it did before.
  if (FHotTrack->TrackFontColor || FHotTrack->TrackFontStyle) SetParentFont(FOrigParentFont);
  FHotFontHeld = false;
}

TVK_MESSAGE_MAP(TXPCustomLabel, {CM_ENABLEDCHANGED, &TXPCustomLabel::CMEnabledChanged},
                {CM_FONTCHANGED, &TXPCustomLabel::CMFontChanged}, {CM_CURSORCHANGED, &TXPCustomLabel::CMCursorChanged},
                {CM_PARENTFONTCHANGED, &TXPCustomLabel::CMParentFontChanged},
                {CM_MOUSEENTER, &TXPCustomLabel::CMMouseEnter}, {CM_MOUSELEAVE, &TXPCustomLabel::CMMouseLeave})

}  // namespace tvk
