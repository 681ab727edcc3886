/*
 * Shows instrument keys from four 32-bit face pictures, one for each mix of pressed and lit, so
 * that a press or a backlight change needs just a repaint with another picture. Changes of font,
 * caption, size or plate style go through RedrawButton to UpdateBitmaps, which draws the four
 * again. A very large key keeps its pictures empty; FFacesOnPaint then makes Paint and
 * PaintToBackground draw the needed part each time. Paint puts the current face on the control's
 * canvas, PaintToBackground puts it into the plate's bitmap.
 */
#include "InstrumentButtons.h"

#include "InstrumentPanels.h"
#include "XPBitmapUtils.h"
#include "XPColors.h"
#include "XPGraphics.h"

#include <algorithm>
#include <climits>
#include <cwchar>

namespace tvk {

namespace {

std::unique_ptr<TBitmap> NewFace(TCustomInstrumentButton* button) {
  auto face = std::make_unique<TBitmap>();
  face->SetPixelFormat(TPixelFormat::pf32bit);
  // The handler holds a plain pointer to the button, so it must be cleared before the button goes.
  face->OnChange = [button](TObject*) { button->Invalidate(); };
  return face;
}

// The keys' own font: Arial 6, bold italic, white.
void SetInstrumentKeyFont(TFont& font) {
  font.SetName(L"Arial");
  font.SetSize(6);
  font.SetStyle(fsBold | fsItalic);
  font.SetColor(clWhite);
}

// The whole description the system makes the font from.
LOGFONTW InstrumentFontDescription(TFont& font) {
  // Zeroed first, so a failed GetObjectW still leaves defined fields to compare.
  LOGFONTW description{};
  GetObjectW(font.Handle(), sizeof description, &description);
  return description;
}

}  // namespace

TCustomInstrumentButton::TCustomInstrumentButton(TComponent* owner) : TXPCustomSpeedButton(owner) {
  FBackground_UpOff = NewFace(this);
  FBackground_DownOff = NewFace(this);
  FBackground_UpOn = NewFace(this);
  FBackground_DownOn = NewFace(this);
  // While the count is above zero RedrawButton builds no faces, so setting the font here cannot
  // start a build in a half-made button.
  ++FLockAppearanceChanged;
  SetInstrumentKeyFont(Font());
  FBacklight = false;
  FDown2 = false;
  --FLockAppearanceChanged;
}

TCustomInstrumentButton::~TCustomInstrumentButton() {
  for (auto* face : {&FBackground_UpOff, &FBackground_DownOff, &FBackground_UpOn, &FBackground_DownOn}) {
    (*face)->OnChange = nullptr;
    face->reset();
  }
}

bool TCustomInstrumentButton::GetInterface(const GUID& iid, void** obj) {
  return AnswerInterfaces<IInstrumentPostPaint, IInstrumentStyleClient>(this, iid, obj) ||
         TXPCustomSpeedButton::GetInterface(iid, obj);
}

void TCustomInstrumentButton::SetBacklight(bool value) {
  if (value == FBacklight) return;
  FBacklight = value;
  Invalidate();
}

void TCustomInstrumentButton::SetButtonDown(bool value) {
  if (value == FDown2) return;
  FDown2 = value;
  Invalidate();
}

TBitmap& TCustomInstrumentButton::Face(bool down, bool lit) {
  if (down) return lit ? *FBackground_DownOn : *FBackground_DownOff;
  return lit ? *FBackground_UpOn : *FBackground_UpOff;
}

bool TCustomInstrumentButton::Pressed() {
  // FDown2 holds the key down whatever the mouse does; otherwise the button's own state decides.
  return FDown2 || FState == TButtonState::bsDown || FState == TButtonState::bsExclusive;
}

TBitmap& TCustomInstrumentButton::CurrentFace() { return Face(Pressed(), FBacklight); }

TColor TCustomInstrumentButton::GetFaceTextColor(bool, bool) { return Font().Color(); }

std::uint8_t TCustomInstrumentButton::GetFaceFlags(bool down, bool lit) {
  std::uint8_t flags = iffNoise;
  if (down) flags |= iffPressed;
  if (lit) flags |= iffLit;
  if (!Enabled()) flags |= iffDisabled;
  // The enabled state is read at drawing time, so a kept face shows it as it was at the last
  // build.
  return flags;
}

void TCustomInstrumentButton::DrawFace(TBitmap& bitmap, bool down, bool lit, const RECT& rect) {
  DrawInstrumentButtonFace(bitmap, Color(), ScaleColor(Color(), 0.4), rect, Caption(), Font(),
                           GetFaceTextColor(down, lit), GetFaceFlags(down, lit), GetFaceTextMode(),
                           GetFaceGlowLevel());
}

// The area is multiplied in 64 bits: 50000 by 50000 is 2,500,000,000, more than an int holds.
void TCustomInstrumentButton::UpdateBitmaps() {
  const RECT r = ClientRect();
  const int w = Width(), h = Height();
  const bool sized = w > 0 && h > 0;
  // Four pictures of a key far larger than any screen would take time and
  // memory growing with its area, for pixels that never show at once.
  FFacesOnPaint = sized && std::int64_t(w) * h > kMaxKeptFacePixels;
  const bool kept = sized && !FFacesOnPaint;
  for (auto [down, lit] : {std::pair{false, false}, std::pair{true, false}, std::pair{false, true}, std::pair{true, true}}) {
    TBitmap& face = Face(down, lit);
    // Sizing and drawing would fire OnChange again and again; it is silenced here, and the one
    // Invalidate at the end covers all four faces.
    TValueScope<TNotifyEvent> quiet(face.OnChange, nullptr);
    // Size 0 by 0 drops the old pixels when the key has no area or has grown too large to keep.
    face.SetSize(kept ? w : 0, kept ? h : 0);
    if (kept) DrawFace(face, down, lit, r);
  }
  ++FBuildCount;
  Invalidate();
}

// Part is in the key's own coordinates. For part (100, 50, 300, 150) of a 5000 by 4000 key the
// bitmap is 200 by 100 and the face rectangle (-100, -50, 4900, 3950), so face pixel (100, 50)
// lands at the bitmap's corner and is drawn at origin + (100, 50).
void TCustomInstrumentButton::DrawFacePart(TCanvas& canvas, POINT origin, const RECT& part) {
  if (part.right <= part.left || part.bottom <= part.top) return;
  TBitmap bitmap;
  bitmap.SetPixelFormat(TPixelFormat::pf32bit);
  bitmap.SetSize(part.right - part.left, part.bottom - part.top);
  // The whole face's rectangle, placed so that the part lands on the bitmap.
  DrawFace(bitmap, Pressed(), FBacklight, RECT{-part.left, -part.top, Width() - part.left, Height() - part.top});
  canvas.Draw(origin.x + part.left, origin.y + part.top, bitmap);
}

void TCustomInstrumentButton::RedrawButton(int reason) {
  TXPCustomSpeedButton::RedrawButton(reason);
  // Pressing and moving switch faces; only appearance and size redraw them.
  if ((reason == 0 || reason == 2) && !(ComponentState() & (csLoading | csReading)) && FLockAppearanceChanged == 0)
    UpdateBitmaps();
}

void TCustomInstrumentButton::Loaded() {
  TXPCustomSpeedButton::Loaded();
  // RedrawButton skips builds during loading, so the faces are built here once, from the final
  // properties.
  UpdateBitmaps();
}

void TCustomInstrumentButton::Resize() {
  TXPCustomSpeedButton::Resize();
  RedrawButton(2);
}

void TCustomInstrumentButton::CMFontChanged(TMessage& message) {
  // Caption and font are drawn into the faces, so a repaint alone would still show the old text.
  TVK_INHERITED(message);
  RedrawButton(0);
}

void TCustomInstrumentButton::CMTextChanged(TMessage& message) {
  TVK_INHERITED(message);
  RedrawButton(0);
}

void TCustomInstrumentButton::Paint() {
  if (FFacesOnPaint) {
    DrawFacePart(Canvas(), POINT{0, 0}, RectWithinReach(Canvas().Handle(), ClientRect(), 0));
    return;
  }
  TBitmap& face = CurrentFace();
  // Before the first build, or at zero size, there is nothing to draw.
  if (face.Empty()) return;
  Canvas().Draw(0, 0, face);
}

void TCustomInstrumentButton::CalcLayout(const RECT& rect, RECT& textRect, POINT& glyphPos) {
  TBitmap& face = CurrentFace();
  // The face takes the glyph's place in the layout. An empty face normally means the inherited
  // layout, but with FFacesOnPaint the faces are empty by design and the control's size stands in.
  if (face.Empty() && !FFacesOnPaint) {
    TXPCustomSpeedButton::CalcLayout(rect, textRect, glyphPos);
    return;
  }
  const POINT faceSize = FFacesOnPaint ? POINT{Width(), Height()} : POINT{face.Width(), face.Height()};
  CalcGlyphCaptionLayout(Canvas(), rect, Font(), Caption(), faceSize, Layout(), Margin(), Spacing(), GetTextFlags(),
                         glyphPos, textRect);
}

void TCustomInstrumentButton::SetParent(TWinControl* parent) {
  TXPCustomSpeedButton::SetParent(parent);
  // Under a plate the key takes the plate's style at once, replacing its own Color; without one it
  // keeps its colour.
  if (auto* plate = FindInstrumentBackgroundPanel(this, true)) PanelStyleChanged(plate->Style());
}

void TCustomInstrumentButton::PanelStyleChanged(TInstrumentPanelStyle style) {
  // The colour comes first, since DrawFace reads Color during the rebuild.
  SetColor(InstrumentButtonColor(style));
  RedrawButton(0);
}

void TCustomInstrumentButton::PaintToBackground(TCustomInstrumentBackgroundPanel* plate) {
  TBitmap& face = CurrentFace();
  const RECT bounds = plate->PicturePlace(this);
  const POINT p{bounds.left, bounds.top};
  TCanvas& canvas = plate->Bitmap().Canvas();
  const auto at = [](std::int64_t v) { return int(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX)); };
  if (FFacesOnPaint) {
    const RECT shown = RectWithinReach(canvas.Handle(), bounds, 0);
    // Turns the shown rectangle from the plate's coordinates into the key's: with the key at left
    // 40 and shown.left 45, the part begins at 5, and DrawFacePart adds the 40 back.
    DrawFacePart(canvas, p, RECT{LONG(std::int64_t(shown.left) - p.x), LONG(std::int64_t(shown.top) - p.y),
                                 LONG(std::int64_t(shown.right) - p.x), LONG(std::int64_t(shown.bottom) - p.y)});
  } else if (!face.Empty()) {
    canvas.Draw(p.x, p.y, face);
  }
  // Runs after the key is drawn, so that its edge is in the bitmap, and reaches 2 pixels past each
  // side: (40, 30, 100, 60) gives (38, 28, 102, 62). The sums are made in 64 bits and clamped, so
  // bounds near the int limits cannot wrap.
  SmoothBitmapRect(plate->Bitmap(), at(std::int64_t(bounds.left) - 2), at(std::int64_t(bounds.top) - 2),
                   at(std::int64_t(bounds.right) + 2), at(std::int64_t(bounds.bottom) + 2), 30);
}

TVK_MESSAGE_MAP(TCustomInstrumentButton, {CM_FONTCHANGED, &TCustomInstrumentButton::CMFontChanged},
                {CM_TEXTCHANGED, &TCustomInstrumentButton::CMTextChanged})

bool TInstrumentButton::IsFontStored() {
  // Any difference from the keys' own font stores it: the whole description, and the colour.
  TFont& f = Font();
  TFont own;
  // The resolution must be set before the size, because points become pixels by it: 6 points are 8
  // pixels at 96 per inch and 12 at 144. Otherwise an untouched font could seem different.
  own.SetPixelsPerInch(f.PixelsPerInch());
  SetInstrumentKeyFont(own);
  // LOGFONTW carries no colour, so it is compared apart.
  if (f.Color() != own.Color()) return true;
  const LOGFONTW a = InstrumentFontDescription(f), b = InstrumentFontDescription(own);
  // Compared field by field, since bytes after the face name's terminator may differ between equal
  // fonts.
  return a.lfHeight != b.lfHeight || a.lfWidth != b.lfWidth || a.lfEscapement != b.lfEscapement ||
         a.lfOrientation != b.lfOrientation || a.lfWeight != b.lfWeight || a.lfItalic != b.lfItalic ||
         a.lfUnderline != b.lfUnderline || a.lfStrikeOut != b.lfStrikeOut || a.lfCharSet != b.lfCharSet ||
         a.lfOutPrecision != b.lfOutPrecision || a.lfClipPrecision != b.lfClipPrecision ||
         a.lfQuality != b.lfQuality || a.lfPitchAndFamily != b.lfPitchAndFamily ||
         std::wcscmp(a.lfFaceName, b.lfFaceName) != 0;
}

}  // namespace tvk
