/*
 * Draws a lamp or key cap with a caption as a clickable two-state box, and keeps the glyph images
 * that the boxes share. The glyphs are loaded together at the first request into one cache that
 * lives until shutdown, with a key cap recoloured for each panel style. A box paints itself and,
 * through IInstrumentPrePaint, also draws into the picture of the plate it sits on; both ways go
 * through DrawBox. A change of state, place, parent or visibility therefore has to invalidate the
 * plate's picture as well as the box. Clicks and program changes meet in SetChecked, which blocks
 * re-entry while its handlers run.
 */
#include "InstrumentChecks.h"

#include "InstrumentPanels.h"
#include "XPBitmapUtils.h"
#include "XPColors.h"
#include "XPControlUtils.h"
#include "WindowClasses.h"
#include "XPGraphics.h"

#include <array>
#include <memory>

namespace tvk {

namespace {

// Resource of each check style; the alpha ones are compressed alpha images.
struct TGlyphRow {
  const wchar_t* Name;
  bool Alpha;
};
// Indexed by the number of the TInstrumentCheckStyle value, so the rows must keep the order of
// that enumeration.
constexpr std::array<TGlyphRow, 15> kGlyphs = {{
    {L"INSTRUMENT_CHECK_MIXED", true},       {L"INSTRUMENT_CHECK_RED", true},
    {L"INSTRUMENT_CHECK_GREEN", true},       {L"INSTRUMENT_CHECK_BUTTON", false},
    {L"INSTRUMENT_CHECK_RECT_AMBER", false}, {L"INSTRUMENT_CHECK_RECT_BLUE", false},
    {L"INSTRUMENT_CHECK_RECT_GREEN", false}, {L"INSTRUMENT_CHECK_RECT_PURPLE", false},
    {L"INSTRUMENT_CHECK_RECT_RED", false},   {L"INSTRUMENT_CHECK_RECT_YELLOW", false},
    {L"INSTRUMENT_CHECK_ORANGE", true},      {L"INSTRUMENT_CHECK_BLUE", true},
    {L"INSTRUMENT_CHECK_PURPLE", true},      {L"INSTRUMENT_CHECK_YELLOW", true},
    {L"INSTRUMENT_CHECK_WHITE", true},
}};

// KeyCaps holds the button glyph once for each panel style, indexed by the style's number.
// LoadCount outlives a release of the images.
struct TCheckGlyphCache {
  std::array<std::unique_ptr<TAlphaBitmap>, 15> Glyphs;
  std::array<std::unique_ptr<TAlphaBitmap>, kInstrumentPanelStyleCount> KeyCaps;
  bool Loaded = false;
  int LoadCount = 0;
};
TCheckGlyphCache gGlyphs;

// A plain bitmap resource as a premultiplied alpha image; Hue (when given)
// recolours every pixel to it, keeping saturation and lightness.
std::unique_ptr<TAlphaBitmap> LoadBitmapGlyph(const wchar_t* name, const TColor* hueOf) {
  TBitmap bitmap;
  bitmap.LoadFromResourceName(ClassLibraryInstance(), name);
  bitmap.SetPixelFormat(TPixelFormat::pf32bit);
  bitmap.SetTransparent(false);
  if (hueOf) {
    std::uint8_t hue, s, l;
    ColorToHSL(*hueOf, hue, s, l);
    for (int y = 0; y < bitmap.Height(); ++y) {
      auto* row = static_cast<std::uint8_t*>(bitmap.ScanLine(y));
      for (int x = 0; x < bitmap.Width(); ++x) {
        std::uint8_t* p = row + x * 4;
        std::uint8_t ph, ps, pl;
        // A 32-bit pixel lies in memory as blue, green, red, while a TColor has red in its low
        // byte: the bytes 10 20 30 (hex) make the colour 0x102030. The fourth byte is left as it
        // was.
        ColorToHSL(TColor(p[2] | (p[1] << 8) | (p[0] << 16)), ph, ps, pl);
        COLORREF c = ColorToRGB(HSLToColor(hue, ps, pl));
        p[0] = GetBValue(c);
        p[1] = GetGValue(c);
        p[2] = GetRValue(c);
      }
    }
  }
  auto glyph = std::make_unique<TAlphaBitmap>();
  glyph->Assign(bitmap);
  PremultiplyAlpha(*glyph);
  return glyph;
}

void EnsureGlyphs() {
  if (gGlyphs.Loaded) return;
  // Filled aside and moved into place as the last step: when a resource raises while loading,
  // gGlyphs stays unloaded and the next call starts again. The move replaces the count too, so the
  // new one is worked out from the old one first.
  TCheckGlyphCache cache;
  for (std::size_t i = 0; i < kGlyphs.size(); ++i) {
    if (kGlyphs[i].Alpha) {
      cache.Glyphs[i] = std::make_unique<TAlphaBitmap>();
      cache.Glyphs[i]->LoadFromResource(kGlyphs[i].Name);
    } else {
      cache.Glyphs[i] = LoadBitmapGlyph(kGlyphs[i].Name, nullptr);
    }
  }
  for (int s = 0; s < kInstrumentPanelStyleCount; ++s) {
    TColor plate = InstrumentStyleColor(TInstrumentPanelStyle(s));
    cache.KeyCaps[std::size_t(s)] = LoadBitmapGlyph(L"INSTRUMENT_CHECK_BUTTON", &plate);
  }
  cache.LoadCount = gGlyphs.LoadCount + 1;
  cache.Loaded = true;
  gGlyphs = std::move(cache);
}

}  // namespace

// The reference holds until InstrumentChecksShutdown frees the images. A style outside the tables
// falls back to glyph row 1 or to the first key cap; a negative one does too, since the cast to an
// unsigned size makes it huge.
TAlphaBitmap& InstrumentCheckGlyph(TInstrumentCheckStyle style, TInstrumentPanelStyle panelStyle) {
  EnsureGlyphs();
  if (style == TInstrumentCheckStyle::icsButton) {
    auto p = std::size_t(panelStyle);
    return *gGlyphs.KeyCaps[p < gGlyphs.KeyCaps.size() ? p : 0];
  }
  auto i = std::size_t(style);
  return *gGlyphs.Glyphs[i < gGlyphs.Glyphs.size() ? i : 1];
}

int InstrumentCheckGlyphLoadCount() { return gGlyphs.LoadCount; }
// Carries the count over the release, so a later request loads again and counts on: 1 before, 2
// after.
void InstrumentChecksShutdown() {
  int count = gGlyphs.LoadCount;
  gGlyphs = TCheckGlyphCache{};
  gGlyphs.LoadCount = count;
}

// ---- TCustomInstrumentCheckBox

TCustomInstrumentCheckBox::TCustomInstrumentCheckBox(TComponent* owner) : TGraphicControl(owner) {
  // Without double clicks a fast second click arrives as an ordinary one and toggles the box back.
  SetControlStyle(ControlStyle() & ~csDoubleClicks);
  Font().SetName(L"Arial Black");
  Font().SetSize(7);
  Font().SetStyle(0);
  Font().SetColor(clWhite);
  FWidth = 150;
  FHeight = 17;
}

TCustomInstrumentCheckBox::~TCustomInstrumentCheckBox() {
  if (Parent() && Visible()) InvalidateInstrumentBackground(this);
}

bool TCustomInstrumentCheckBox::GetInterface(const GUID& iid, void** obj) {
  return AnswerInterfaces<IInstrumentPrePaint, IInstrumentStyleClient>(this, iid, obj) ||
         TGraphicControl::GetInterface(iid, obj);
}

void TCustomInstrumentCheckBox::SetAlignment(TAlignment value) {
  if (value == FAlignment) return;
  FAlignment = value;
  Invalidate();
}

// FInChanging is held until the handlers return, so an OnClick that sets the box again changes
// nothing: a box going from off to on whose handler calls SetChecked(false) stays on.
void TCustomInstrumentCheckBox::SetChecked(bool value) {
  if (FInChanging) return;
  FInChanging = true;
  // OnClick may free the box (a choice that closes its form): then nothing of it is touched.
  TControlFreeWatch watch(*this);
  // Clears FInChanging on every way out, the early return below included, but does not write into
  // a box that was freed meanwhile.
  TClearUnlessFreed guard{FInChanging, watch};
  if (value == FChecked) return;
  FChecked = value;
  // Repainted before the change is announced: the lamp shows its value also when an
  // announcement raises (the plate's picture, glyph baked in, is rebuilt with it).
  Invalidate();
  CheckStateChanged();
  // The inherited Click fires the event. The box's own Click would call SetChecked again, which
  // the guard turns away, and OnClick would not run.
  TGraphicControl::Click();
}

void TCustomInstrumentCheckBox::SetGlyphStyle(TInstrumentCheckStyle value) {
  if (value == FGlyphStyle) return;
  FGlyphStyle = value;
  // Asked for directly, because Invalidate leaves the plate alone at design time.
  InvalidateInstrumentBackground(this);
  Invalidate();
}

void TCustomInstrumentCheckBox::Click() {
  // A read-only box ignores the click and fires nothing.
  if (!FReadOnly) SetChecked(!FChecked);
}

void TCustomInstrumentCheckBox::DrawBox(TCanvas& canvas, const RECT& r, TInstrumentPanelStyle style) {
  TAlphaBitmap& glyph = InstrumentCheckGlyph(FGlyphStyle, style);
  // The left half of the glyph is the off picture, the right half the on one. With a glyph 26 wide
  // in a box 150 wide, half is 13: a right-justified caption runs from 16 to 148 beside a glyph at
  // 0, the other one from 1 to 134 with the glyph at 136. Only the top-left corner of r is used;
  // the size comes from the box.
  const int half = glyph.Width() / 2, w = Width(), h = Height();
  if (half > 0) {
    int x = FAlignment == TAlignment::taRightJustify ? r.left : r.left + w - half - 1;
    int y = r.top + (h - glyph.Height()) / 2;
    AlphaBlit(canvas.Handle(), x, y, half, glyph.Height(), glyph.Canvas().Handle(), FChecked ? half : 0, 0);
  }
  RECT text = FAlignment == TAlignment::taRightJustify ? RECT{half + 3, 1, w - 2, h - 2}
                                                       : RECT{1, 1, w - half - 3, h - 2};
  OffsetRect(&text, r.left, r.top);
  TColor color = Font().Color();
  if (!Enabled()) color = GetThemeMode() == 0 ? clGrayText : SubstGrayTextColor;
  DrawXPCaption(canvas, text, Caption(), Font(), color, TAlignment::taLeftJustify, TTextLayout::tlCenter,
                dcfSmoothText, TEllipsisPosition::epNone, 100);
}

void TCustomInstrumentCheckBox::Paint() {
  auto* plate = FindInstrumentBackgroundPanel(this, true);
  DrawBox(Canvas(), ClientRect(), plate ? plate->Style() : TInstrumentPanelStyle::ipsDarkGray);
}

void TCustomInstrumentCheckBox::Invalidate() {
  // At design time no widget is baked into the picture, so it need not be rebuilt.
  if (!(ComponentState() & csDesigning)) InvalidateInstrumentBackground(this);
  TGraphicControl::Invalidate();
}

void TCustomInstrumentCheckBox::SetBounds(int left, int top, int width, int height) {
  const RECT was = BoundsRect();
  if (!LivesThrough(*this, [&] { TGraphicControl::SetBounds(left, top, width, height); })) return;
  const RECT now = BoundsRect();
  // The picture still has the box where it was.
  if (!EqualRect(&was, &now)) InvalidateInstrumentBackground(this);
}

void TCustomInstrumentCheckBox::SetParent(TWinControl* parent) {
  if (parent == Parent()) return;
  // The plate is found through the parent, so the old one must be told before the change and the
  // new one after it.
  InvalidateInstrumentBackground(this);
  TGraphicControl::SetParent(parent);
  InvalidateInstrumentBackground(this);
}

void TCustomInstrumentCheckBox::PaintToBackground(TCustomInstrumentBackgroundPanel* plate) {
  const RECT r = plate->PicturePlace(this);
  DrawBox(plate->Bitmap().Canvas(), r, plate->Style());
  SmoothBitmapRect(plate->Bitmap(), r.left - 1, r.top - 1, r.right + 1, r.bottom + 1, 10);
}

void TCustomInstrumentCheckBox::PanelStyleChanged(TInstrumentPanelStyle) { Invalidate(); }

void TCustomInstrumentCheckBox::CMTextChanged(TMessage&) { Invalidate(); }

// The box is also baked into its plate's picture: hiding it must take it out.
void TCustomInstrumentCheckBox::CMVisibleChanged(TMessage& message) {
  TVK_INHERITED(message);
  InvalidateInstrumentBackground(this);
}

void TCustomInstrumentCheckBox::CMDialogChar(TMessage& message) {
  if (!HasAccel(wchar_t(message.WParam))) return;
  // HasAccel has already turned away read-only, hidden and disabled boxes. Result 1 marks the key
  // as taken.
  Click();
  message.Result = 1;
}

TVK_MESSAGE_MAP(TCustomInstrumentCheckBox, {CM_TEXTCHANGED, &TCustomInstrumentCheckBox::CMTextChanged},
                {CM_VISIBLECHANGED, &TCustomInstrumentCheckBox::CMVisibleChanged},
                {CM_DIALOGCHAR, &TCustomInstrumentCheckBox::CMDialogChar})

}  // namespace tvk
