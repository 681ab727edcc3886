/*
 * Draws the text labels and section headings of an instrument plate. On a plate at run time a
 * plain label does not paint itself: the plate calls PaintToBackground while making its picture,
 * and a change of the label's text, place, visibility or parent marks that picture stale.
 * Elsewhere Paint draws straight to the control's canvas. Both ways end in PaintLabel, which the
 * heading replaces with its bar and end pieces. Labels also take their text colour from the
 * instrument panel they are put in.
 */
#include "InstrumentLabels.h"

#include "InstrumentPanels.h"
#include "XPBitmapUtils.h"
#include "XPColors.h"
#include "XPControls.h"
#include "XPGraphics.h"

namespace tvk {

namespace {

// The order matters: Header(0) is drawn as the left end piece, Header(1) as the right one.
constexpr TSkinRow kLabelSkins[] = {{L"INSTRUMENT_HEADER1", TSkinKind::skBitmap},
                               {L"INSTRUMENT_HEADER2", TSkinKind::skBitmap}};
TSkinCache gLabelSkins(kLabelSkins);

// The heading's end pieces, white as their transparent colour.
TBitmap& Header(std::size_t index) {
  TBitmap& b = gLabelSkins.Bitmap(index);
  // Set at each call, as the cache may have been released and loaded again since the last one.
  b.SetTransparent(true);
  return b;
}

}  // namespace

void InstrumentLabelsShutdown() { gLabelSkins.Release(); }

TCustomInstrumentLabel::TCustomInstrumentLabel(TComponent* owner) : TCustomLabel(owner) {
  Font().SetName(L"Arial Black");
  Font().SetSize(7);
  Font().SetStyle(0);
  Font().SetColor(clWhite);
  SetTransparent(true);
}

TCustomInstrumentLabel::~TCustomInstrumentLabel() {
  if (Parent() && Visible()) InvalidateInstrumentBackground(this);
}

bool TCustomInstrumentLabel::GetInterface(const GUID& iid, void** obj) {
  // The plate's walk finds the label by the first interface, a display window's walk by the
  // second.
  return AnswerInterfaces<IInstrumentPrePaint, IInstrumentDisplayClient>(this, iid, obj) ||
         TCustomLabel::GetInterface(iid, obj);
}

void TCustomInstrumentLabel::SetEllipsisPosition(TEllipsisPosition value) {
  if (value == FEllipsisPosition) return;
  FEllipsisPosition = value;
  Invalidate();
}

// Painting asks for several lines, the auto-size measurement for one. The other flags are shared,
// so that the measured size fits the text as drawn.
TXPDrawCaptionFlags TCustomInstrumentLabel::TextFlags(bool multiline) {
  TXPDrawCaptionFlags flags = dcfSmoothText | (multiline ? unsigned(dcfMultiline) : 0u);
  if (!Enabled()) flags |= dcfSunkenDisabled;
  if (!ShowAccelChar()) flags |= dcfNoPrefix;
  return flags;
}

void TCustomInstrumentLabel::PaintLabel(TCanvas& canvas, const RECT& rect) {
  DrawXPCaption(canvas, rect, GetLabelText(), Font(), clDefault, Alignment(), Layout(), TextFlags(true),
                FEllipsisPosition, 100);
}

bool TCustomInstrumentLabel::BakedIntoPlate() {
  return FindInstrumentBackgroundPanel(this, false) && !(ComponentState() & csDesigning);
}

void TCustomInstrumentLabel::Invalidate() {
  if (BakedIntoPlate()) InvalidateInstrumentBackground(this);
  TCustomLabel::Invalidate();
}

void TCustomInstrumentLabel::SetBounds(int left, int top, int width, int height) {
  // The bounds are compared before and after, not with the arguments, as the inherited call may
  // settle on others. It may also free the label; LivesThrough then returns false and nothing more
  // is touched.
  const RECT was = BoundsRect();
  if (!LivesThrough(*this, [&] { TCustomLabel::SetBounds(left, top, width, height); })) return;
  const RECT now = BoundsRect();
  // The picture still shows the label where it was.
  if (!EqualRect(&was, &now) && BakedIntoPlate()) InvalidateInstrumentBackground(this);
}

void TCustomInstrumentLabel::Paint() {
  // On a plate the label lives in the plate's picture.
  if (BakedIntoPlate()) return;
  if (!Transparent()) {
    Canvas().Brush().SetColor(Color());
    Canvas().FillRect(ClientRect());
  }
  PaintLabel(Canvas(), ClientRect());
}

void TCustomInstrumentLabel::PaintToBackground(TCustomInstrumentBackgroundPanel* plate) {
  const RECT r = plate->PicturePlace(this);
  PaintLabel(plate->Bitmap().Canvas(), r);
  SmoothBitmapRect(plate->Bitmap(), r.left - 1, r.top - 1, r.right + 1, r.bottom + 1, 10);
}

// Overwrites the font's colour, so one chosen by the program lasts only until the next display
// style arrives.
void TCustomInstrumentLabel::DisplayStyleChanged(TDisplayStyle style) { Font().SetColor(InstrumentLabelColor(style)); }

void TCustomInstrumentLabel::SetParent(TWinControl* parent) {
  // Worked out first, because after the inherited call Parent() is already the new one. The old
  // plate is told before the change, the new one after it. The display style is applied even when
  // the parent stays the same.
  const bool moves = parent != Parent();
  if (moves) InvalidateInstrumentBackground(this);
  TCustomLabel::SetParent(parent);
  if (auto* panel = FindInstrumentPanel(this)) DisplayStyleChanged(panel->DisplayStyle());
  if (moves) InvalidateInstrumentBackground(this);
}

void TCustomInstrumentLabel::AdjustBounds() {
  // While a form is being read the text and font may still change; Loaded makes up for the sizing
  // skipped here.
  if ((ComponentState() & (csLoading | csReading)) || !AutoSize()) return;
  TScreenCanvas screen;
  POINT size{};
  MeasureXPCaption(screen.Canvas(), ClientRect(), GetLabelText(), Font(), TextFlags(false), TEllipsisPosition::epNone,
                   100, size);
  // Sunken text needs one more pixel each way.
  int extra = Enabled() ? 0 : 1;
  // A disabled text measured as 40 by 11 gets bounds of 41 by 12.
  SetBounds(Left(), Top(), size.x + extra, size.y + extra);
}

void TCustomInstrumentLabel::Loaded() {
  TCustomLabel::Loaded();
  AdjustBounds();
}

void TCustomInstrumentLabel::CMEnabledChanged(TMessage& message) {
  // The extra pixel for sunken text comes and goes with Enabled, so the size is settled before the
  // repaint.
  AdjustBounds();
  TVK_INHERITED(message);
  InvalidateInstrumentBackground(this);
}

void TCustomInstrumentLabel::CMTextChanged(TMessage& message) {
  TVK_INHERITED(message);
  InvalidateInstrumentBackground(this);
}

// Shown or hidden on a plate: the plate's picture gains or loses the text.
void TCustomInstrumentLabel::CMVisibleChanged(TMessage& message) {
  TVK_INHERITED(message);
  InvalidateInstrumentBackground(this);
}

TVK_MESSAGE_MAP(TCustomInstrumentLabel, {CM_ENABLEDCHANGED, &TCustomInstrumentLabel::CMEnabledChanged},
                {CM_TEXTCHANGED, &TCustomInstrumentLabel::CMTextChanged},
                {CM_VISIBLECHANGED, &TCustomInstrumentLabel::CMVisibleChanged})

// ---- TCustomInstrumentCaption

TCustomInstrumentCaption::TCustomInstrumentCaption(TComponent* owner) : TCustomInstrumentLabel(owner) {
  // With auto-size on, AdjustBounds would replace the 200 by 14 given below with the size of the
  // text.
  SetAutoSize(false);
  Font().SetSize(9);
  SetBounds(Left(), Top(), 200, 14);
}

TColor TCustomInstrumentCaption::HeadingTextColor() {
  auto* plate = FindInstrumentBackgroundPanel(this, true);
  if (!plate) return Font().Color();
  TColor color = plate->BackgroundColor();
  std::uint8_t h, s, l;
  ColorToHSL(color, h, s, l);
  // A plate colour of lightness below 150 is scaled by 1.2 and then by 1.1, about 1.32 in all; a
  // lighter one by 1.1 only.
  if (l < 150) color = ScaleColor(color, 1.2);
  return ScaleColor(color, 1.1);
}

void TCustomInstrumentCaption::PaintLabel(TCanvas& canvas, const RECT& rect) {
  TXPDrawCaptionFlags flags = TextFlags(true);
  POINT size{};
  MeasureXPCaption(canvas, rect, GetLabelText(), Font(), flags, EllipsisPosition(), 100, size);
  TBitmap& left = Header(0);
  TBitmap& right = Header(1);
  const int x = rect.left, y = rect.top, w1 = left.Width(), h1 = left.Height();
  // Places right of and below the rectangle's corner in 64 bits, held within an int: the
  // rectangle may reach either end of one.
  const auto at = [](LONG from, std::int64_t by) { return ClampSize(from + by, INT_MIN, INT_MAX); };
  // A text as wide as the caption puts the end piece past its right edge: the
  // heading stays within the caption, in a plate's picture as on its own
  // (the text, one pixel lower, may reach one row below).
  const TClipRect clip(canvas.Handle(), RECT{rect.left, rect.top, rect.right, at(rect.bottom, 1)});
  canvas.Draw(x, y, left);
  // Where the bar ends and the right piece starts, counted from the caption's left edge. With a
  // left piece 6 wide and a text of 50, e is 64: the bar fills columns 6 to 63 and the right piece
  // begins at 64.
  const std::int64_t e = std::int64_t(w1) + size.x + 8;
  canvas.Draw(at(x, e), y, right);
  canvas.Brush().SetColor(0x202020);
  // With a clear pen GDI fills one column and one row less than the rectangle given, hence the
  // ones added to the right and bottom edges below.
  canvas.Pen().SetStyle(TPenStyle::psClear);
  canvas.Rectangle(at(x, w1), y, at(x, e + 1), at(y, std::int64_t(h1) + 1));
  // A strip three rows high from the right piece to the caption's right edge; it also covers the
  // top rows of that piece.
  canvas.Rectangle(at(x, e), y, at(x, std::int64_t(Width()) + 1), at(y, 4));
  // The canvas may be that of the plate's picture, so the pen goes back to solid for whatever is
  // drawn next.
  canvas.Pen().SetStyle(TPenStyle::psSolid);
  RECT text{at(rect.left, w1), at(rect.top, 1), rect.right, at(rect.bottom, 1)};
  DrawXPCaption(canvas, text, GetLabelText(), Font(), HeadingTextColor(), TAlignment::taLeftJustify,
                TTextLayout::tlCenter, flags, EllipsisPosition(), 100);
}

// Unlike a plain label, a heading also draws itself when it sits on a plate, over its copy in the
// picture.
void TCustomInstrumentCaption::Paint() { PaintLabel(Canvas(), ClientRect()); }

}  // namespace tvk
