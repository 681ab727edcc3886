/*
 * Wraps GDI drawing for the library: regions, a canvas with stacks of saved state, text placement,
 * and bitmaps whose pixels are changed as arrays. The canvas draws through a TCanvas set with
 * SetCanvas, and its save and restore calls must come in pairs. Larger jobs are first cut down to
 * what the device shows, with sums in 64 bits, so that huge rectangles cost little. Blending goes
 * through AlphaBlendDC, which chooses between the system, GDI+ and software, and DrawGlyphOrImage
 * ends there after composing its picture in shared bitmaps. cxGraphicsUnitStart has to run first,
 * as it loads the blend entry, the screen resolution and the checker brush; cxGraphicsUnitStop
 * releases them with the shared objects.
 */
#include "cxGraphics.h"

#include "cxImageList.h"

#include "Application.h"
#include "ClassRegistry.h"
#include "Convert.h"
#include "dxCore.h"
#include "cxControls.h"
#include "dxGDIPlusAPI.h"
#include "dxGDIPlusClasses.h"
#include "dxUxTheme.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <iterator>
#include <numbers>
#include <string_view>

namespace tvk {

namespace {

bool gFinalizing = false;  // the unit's shut-down began: no shared canvas is made again
// Both shared canvases are made on the first request by GetScreenCanvas and GetPaintCanvas and
// deleted in cxGraphicsUnitStop.
TcxScreenCanvas* gScreenCanvas = nullptr;
TcxPaintCanvas* gPaintCanvas = nullptr;

constexpr int kNoClipExtent = 30000;
// The characters a wrapped line measures at first (the window doubles while a
// line fills it).
constexpr std::size_t kLineMeasureWindow = 64;

// A rectangle's side moved by a line's width, in 64 bits and held within an
// int: a width near an int's end does not wrap the side round.
LONG ShiftedSide(LONG ASide, std::int64_t ABy) { return ClampSize(std::int64_t(ASide) + ABy, INT_MIN, INT_MAX); }

// GetClipRgn needs an existing region to write into. It answers 1 only when the context has a clip
// region, 0 when it has none and -1 on failure, so a failure counts here as having none.
bool HasClipRegion(HDC ADC) {
  const TGdiObject<HRGN> region(CreateRectRgn(0, 0, 0, 0));
  return GetClipRgn(ADC, region) == 1;
}

// Division rounded towards minus infinity: tiles left of or above the origin
// belong to the grid cell they lie in.
int FloorDiv(int A, int B) { return A / B - ((A % B != 0) && ((A < 0) != (B < 0)) ? 1 : 0); }

RECT Bounds(int X, int Y, int W, int H) { return {X, Y, X + W, Y + H}; }

// IntersectRect answers zero when the two do not overlap; the result is then the all-zero
// rectangle, which IsRectEmpty recognises.
RECT IntersectOf(const RECT& A, const RECT& B) {
  RECT r;
  return ::IntersectRect(&r, &A, &B) ? r : RECT{};
}

// How text is placed along one side of its rectangle.
enum class TTextAnchor { Start, Centre, End };

// The system places text in a rectangle by sums of its ends in 32 bits. Along
// one side, from Low to High, cuts the span the text is placed in toward what
// shows (Shown widened by the drawing reach), from the side or sides the text
// is not placed against, keeping at least Extent, so the text keeps its place
// and its breaks while the sums stay within an int. False when the text, at
// most Extent long, lies wholly off what shows.
bool CutTextSpan(LONG& ALow, LONG& AHigh, TTextAnchor AAnchor, std::int64_t AExtent, LONG AShownLow,
                 LONG AShownHigh) {
  const std::int64_t low = std::int64_t(AShownLow) - kDrawingReach, high = std::int64_t(AShownHigh) + kDrawingReach;
  std::int64_t a = ALow, b = AHigh;
  std::int64_t from = a, to = a + AExtent;
  // The centred place is taken one pixel wider on either side, so that a different rounding of the
  // half does not matter: a text of 10 between 0 and 25 is assumed to lie from 6 to 18.
  if (AAnchor == TTextAnchor::End) from = b - AExtent, to = b;
  else if (AAnchor == TTextAnchor::Centre) from = (a + b - AExtent) / 2 - 1, to = from + AExtent + 2;
  if (to <= low || from >= high) return false;
  // What the span holds beyond the text; no cut takes more than this. A text of 100 at the start
  // of 0 to 1000000, with a high limit of 5000, has 999900 to spare and passes the limit by
  // 995000, so the high end comes down to 5000.
  const std::int64_t spare = std::max<std::int64_t>(0, b - a - AExtent);
  const std::int64_t beforeLow = std::max<std::int64_t>(0, low - a), pastHigh = std::max<std::int64_t>(0, b - high);
  if (AAnchor == TTextAnchor::Start) b -= std::min(spare, pastHigh);
  else if (AAnchor == TTextAnchor::End) a += std::min(spare, beforeLow);
  else {
    // Centred text has to lose the same amount on both sides or its middle would move, so the
    // smallest of the three limits is used for both.
    const std::int64_t cut = std::min({spare / 2, beforeLow, pastHigh});
    a += cut, b -= cut;
  }
  // Both ends have only moved towards each other from LONG values, so they still fit a LONG.
  ALow = LONG(a), AHigh = LONG(b);
  return true;
}

}  // namespace

// ---- TcxRegion

TcxRegion::TcxRegion(HRGN AHandle) : FHandle(AHandle) {}

TcxRegion::TcxRegion(const RECT& ABounds) : FHandle(CreateRectRgnIndirect(&ABounds)) {}

TcxRegion::TcxRegion(int ALeft, int ATop, int ARight, int ABottom)
    : FHandle(CreateRectRgn(ALeft, ATop, ARight, ABottom)) {}

// The object owns its handle, so a handle given to the constructor must not be deleted or handed
// to another owner afterwards.
TcxRegion::~TcxRegion() {
  if (FHandle) DeleteObject(FHandle);
}

std::unique_ptr<TcxRegion> TcxRegion::CreateRoundCorners(const RECT& ABounds, int AWidthEllipse,
                                                         int AHeightEllipse) {
  // With bounds 0, 0, 10, 10 the region is made for 1, 1, 10, 10, so the first column and the
  // first row stay outside it.
  return std::make_unique<TcxRegion>(CreateRoundRectRgn(ABounds.left + 1, ABounds.top + 1, ABounds.right,
                                                        ABounds.bottom, AWidthEllipse, AHeightEllipse));
}

RECT TcxRegion::BoundsRect() const {
  RECT r{};
  return GetRgnBox(FHandle, &r) == NULLREGION ? RECT{} : r;
}

bool TcxRegion::IsEmpty() const {
  RECT r;
  return GetRgnBox(FHandle, &r) == NULLREGION;
}

// kModes is indexed by the operation, so its order has to follow TcxRegionOperation. RGN_COPY
// copies the first source, which is why roSet passes ARegion there; the other modes keep this
// region as the first source, so a difference is this region less ARegion. With ADestroyRegion the
// argument must come from new and is gone after the call.
void TcxRegion::Combine(TcxRegion* ARegion, TcxRegionOperation AOperation, bool ADestroyRegion) {
  static constexpr int kModes[] = {RGN_COPY, RGN_OR, RGN_DIFF, RGN_AND};
  if (AOperation == roSet) CombineRgn(FHandle, ARegion->Handle(), nullptr, RGN_COPY);
  else CombineRgn(FHandle, FHandle, ARegion->Handle(), kModes[AOperation]);
  if (ADestroyRegion) delete ARegion;
}

// Two empty regions count as equal without asking the system. Null is equal to nothing, not even
// to an empty region.
bool TcxRegion::IsEqual(const TcxRegion* ARegion) const {
  if (!ARegion) return false;
  return (IsEmpty() && ARegion->IsEmpty()) || IsEqual(ARegion->Handle());
}

bool TcxRegion::IsEqual(HRGN ARegionHandle) const { return EqualRgn(FHandle, ARegionHandle) != 0; }

void TcxRegion::Offset(int DX, int DY) { OffsetRgn(FHandle, DX, DY); }

bool TcxRegion::PtInRegion(int X, int Y) const { return ::PtInRegion(FHandle, X, Y) != 0; }

bool TcxRegion::RectInRegion(const RECT& R) const { return ::RectInRegion(FHandle, &R) != 0; }

// ---- Text flags

UINT TextFlagsToDrawTextFlags(int AFlags) {
  struct TRow {
    int Flag;
    UINT DrawText;
  };
  static constexpr TRow kRows[] = {
      {cxTextAlignLeft, DT_LEFT},         {cxTextAlignRight, DT_RIGHT},         {cxTextAlignHCenter, DT_CENTER},
      {cxTextAlignTop, DT_TOP},           {cxTextAlignBottom, DT_BOTTOM},       {cxTextAlignVCenter, DT_VCENTER},
      {cxTextSingleLine, DT_SINGLELINE},  {cxTextDontClip, DT_NOCLIP},          {cxTextExpandTabs, DT_EXPANDTABS},
      {cxTextShowEndEllipsis, DT_END_ELLIPSIS}, {cxTextCalcRect, DT_CALCRECT}, {cxTextShowPathEllipsis, DT_PATH_ELLIPSIS},
  };
  // The prefix rule is the reverse of the system's: DT_NOPREFIX is on unless cxTextShowPrefix is
  // given, so an ampersand in ordinary text is drawn as it stands.
  UINT result = DT_NOPREFIX;
  for (const TRow& row : kRows)
    if (AFlags & row.Flag) result |= row.DrawText;
  if (AFlags & cxTextShowPrefix) result &= ~UINT(DT_NOPREFIX);
  // Without cxTextDontBreakChars a word too long for the line may be broken inside, which is what
  // DT_EDITCONTROL adds to DT_WORDBREAK. cxTextNoFullWidthCharBreak counts only together with
  // cxTextDontBreakChars and is ignored otherwise.
  if (AFlags & cxTextWordBreak) {
    result |= DT_WORDBREAK;
    if (!(AFlags & cxTextDontBreakChars)) result |= DT_EDITCONTROL;
    else if (AFlags & cxTextNoFullWidthCharBreak) result |= DT_NOFULLWIDTHCHARBREAK;
  }
  return result;
}

namespace {
using AlphaBlendEntry = BOOL(WINAPI*)(HDC, int, int, int, int, HDC, int, int, int, int, BLENDFUNCTION);
// Declared ahead because TransparentDraw needs the blend entry, whose variable is defined further
// down.
AlphaBlendEntry gAlphaBlendEntry();
}  // namespace

// ---- TcxCanvas: origins and stacks

TcxCanvas::~TcxCanvas() = default;

POINT TcxCanvas::ViewportOrg() const {
  POINT p{};
  GetViewportOrgEx(Handle(), &p);
  return p;
}

void TcxCanvas::SetViewportOrg(POINT P) { SetViewportOrgEx(Handle(), P.x, P.y, nullptr); }

POINT TcxCanvas::WindowOrg() const {
  POINT p{};
  GetWindowOrgEx(Handle(), &p);
  return p;
}

void TcxCanvas::SetWindowOrg(POINT P) { SetWindowOrgEx(Handle(), P.x, P.y, nullptr); }

// The device point where logical 0, 0 lands at a scale of one: a viewport origin of 10 and a
// window origin of 3 give 7. Clip regions are kept in device units, so the region methods shift by
// this amount in one direction or the other.
POINT TcxCanvas::DCOrigin() const {
  POINT viewport = ViewportOrg(), window = WindowOrg();
  return {viewport.x - window.x, viewport.y - window.y};
}

// The canvas stays locked until the matching RestoreDC. The handle is stored with the state number
// because such a number means something only to its own context, and the canvas may hold another
// handle by the time it is restored.
void TcxCanvas::SaveDC() {
  FCanvas->Lock();
  HDC dc = FCanvas->Handle();
  FSavedDCs.push_back({dc, ::SaveDC(dc)});
}

// With nothing saved it does nothing. The saved handle goes back into the canvas before the
// context's state is restored, and the lock taken by SaveDC is released last.
void TcxCanvas::RestoreDC() {
  if (FSavedDCs.empty()) return;
  TDCState state = FSavedDCs.back();
  FSavedDCs.pop_back();
  FCanvas->SetHandle(state.Handle);
  ::RestoreDC(state.Handle, state.State);
  FCanvas->Unlock();
}

void TcxCanvas::SaveClipRegion() {
  // A context without a clip region is saved as none: the stand-in rectangle
  // put back would cut off whatever lies beyond it.
  FSavedRegions.push_back(HasClipRegion(Handle()) ? GetClipRegion(true) : nullptr);
}

void TcxCanvas::RestoreClipRegion() {
  if (FSavedRegions.empty()) return;
  std::unique_ptr<TcxRegion> region = std::move(FSavedRegions.back());
  FSavedRegions.pop_back();
  // The region was saved in logical units, so it is put back against the origin in force now.
  // SetClipRegion deletes it, hence the release from the pointer. An empty entry means there was
  // no clip region, and clipping is removed altogether.
  if (region) SetClipRegion(region.release(), roSet, true, true);
  else SelectClipRgn(Handle(), nullptr);
}

void TcxCanvas::AdoptDCObjects(TCanvas& ACanvas, HDC ADC) {
  // Everything is read before the canvas lets go of its own objects.
  const HGDIOBJ font = GetCurrentObject(ADC, OBJ_FONT), brush = GetCurrentObject(ADC, OBJ_BRUSH),
                pen = GetCurrentObject(ADC, OBJ_PEN);
  // The text colour and the raster mode are properties of the context rather than objects, so they
  // are read here and compared apart from the font and the pen.
  const COLORREF textColor = GetTextColor(ADC);
  const int rop2 = GetROP2(ADC);
  LOGFONTW logFont{};
  LOGBRUSH logBrush{};
  LOGPEN logPen{};
  // An object is adopted only when its handle is not the canvas's own and its data can be read; in
  // the other cases the canvas keeps what it has.
  const bool adoptFont = font != ACanvas.Font().Handle() && GetFontObjectData(HFONT(font), logFont);
  const bool adoptBrush = brush != ACanvas.Brush().Handle() && GetBrushObjectData(HBRUSH(brush), logBrush);
  const bool adoptPen = pen != ACanvas.Pen().Handle() && GetPenObjectData(HPEN(pen), logPen);
  // The canvas gets a new font made from the description, not the selected handle, which belongs
  // to whoever selected it. If the font cannot be created, the canvas keeps its own.
  if (adoptFont)
    if (HFONT handle = CreateFontIndirectW(&logFont)) ACanvas.Font().SetHandle(handle);
  if (ColorToRGB(ACanvas.Font().Color()) != textColor) ACanvas.Font().SetColor(TColor(textColor));
  if (adoptBrush) {
    // Hatch numbers are added to bsHorizontal, which relies on both lists having the same order:
    // HS_VERTICAL, being 1, gives the style after bsHorizontal. A brush that is neither empty nor
    // hatched, such as a pattern, becomes a solid one.
    TBrushStyle style = TBrushStyle::bsSolid;
    if (logBrush.lbStyle == BS_NULL) style = TBrushStyle::bsClear;
    else if (logBrush.lbStyle == BS_HATCHED && logBrush.lbHatch <= HS_DIAGCROSS)
      style = TBrushStyle(int(TBrushStyle::bsHorizontal) + int(logBrush.lbHatch));
    if (ColorToRGB(ACanvas.Brush().Color()) != logBrush.lbColor) ACanvas.Brush().SetColor(TColor(logBrush.lbColor));
    ACanvas.Brush().SetStyle(style);
  }
  if (adoptPen) {
    if (ColorToRGB(ACanvas.Pen().Color()) != logPen.lopnColor) ACanvas.Pen().SetColor(TColor(logPen.lopnColor));
    // The style numbers up to PS_INSIDEFRAME are taken over as TPenStyle values, so the two lists
    // must agree; anything beyond them is drawn solid.
    const UINT style = logPen.lopnStyle & PS_STYLE_MASK;
    ACanvas.Pen().SetStyle(style <= PS_INSIDEFRAME ? TPenStyle(style) : TPenStyle::psSolid);
    ACanvas.Pen().SetWidth(int(logPen.lopnWidth.x));
  }
  ACanvas.Pen().SetMode(PenModeOfRop2(rop2));
}

void TcxCanvas::SaveState() {
  // Changes not yet selected are made current first, so that only objects
  // someone else selected into the context are adopted (the canvas's text
  // colour is its font's); the context's background and raster modes stay.
  HDC dc = FCanvas->Handle();
  const int bkMode = GetBkMode(dc), rop2 = GetROP2(dc);
  const COLORREF bkColor = GetBkColor(dc);
  FCanvas->StateHandle();
  SetBkMode(dc, bkMode);
  SetBkColor(dc, bkColor);
  SetROP2(dc, rop2);
  AdoptDCObjects(*FCanvas, dc);
  // Everything that can fail comes before the context's state is pushed, so
  // a failure leaves no saved state behind.
  TCanvasState state{std::make_unique<TFont>(), std::make_unique<TBrush>(), std::make_unique<TPen>()};
  state.Font->Assign(Font());
  state.Brush->Assign(Brush());
  state.Pen->Assign(Pen());
  // The room for the push_back is made now, since an allocation that failed after SaveDC would
  // come too late.
  FSavedStates.reserve(FSavedStates.size() + 1);
  SaveDC();
  FSavedStates.push_back(std::move(state));
}

// The objects are put back by value, so changes made to them since SaveState are lost. RestoreDC
// then undoes the context's side, its clip region and origins included.
void TcxCanvas::RestoreState() {
  if (FSavedStates.empty()) return;
  TCanvasState state = std::move(FSavedStates.back());
  FSavedStates.pop_back();
  Font().Assign(*state.Font);
  Brush().Assign(*state.Brush);
  Pen().Assign(*state.Pen);
  RestoreDC();
}

// AParams.Font points at the canvas's own font, so it is good only while the canvas lives and
// follows later changes to that font. Bitmap is left as it was.
void TcxCanvas::GetParams(TcxViewParams& AParams) const {
  AParams.Color = Brush().Color();
  AParams.Font = &Font();
  AParams.TextColor = Font().Color();
}

// The text colour goes last, so that it holds whatever colour the assigned font carries. A null
// font keeps the current one.
void TcxCanvas::SetParams(const TcxViewParams& AParams) {
  SetBrushColor(AParams.Color);
  if (AParams.Font) Font().Assign(*AParams.Font);
  Font().SetColor(AParams.TextColor);
}

void TcxCanvas::SetBrushColor(TColor AValue) { Brush().SetColor(AValue); }

// The angle is in degrees while lfEscapement counts tenths, so 90 becomes 900. For a turned font
// only TrueType is accepted, because raster fonts cannot be relied on to rotate. If the present
// font cannot be read or the new one created, nothing changes.
void TcxCanvas::SetFontAngle(int AValue) {
  LOGFONTW logFont{};
  if (!GetFontObjectData(Font().Handle(), logFont)) return;
  logFont.lfEscapement = AValue * 10;
  if (AValue != 0) logFont.lfOutPrecision = OUT_TT_ONLY_PRECIS;
  if (HFONT handle = CreateFontIndirectW(&logFont)) Font().SetHandle(handle);
}

void TcxCanvas::BeginPath() { ::BeginPath(Handle()); }

void TcxCanvas::EndPath() { ::EndPath(Handle()); }

// The path is widened by the selected pen, so StateHandle is used: it makes the canvas's current
// pen the selected one first.
void TcxCanvas::WidenPath() { ::WidenPath(FCanvas->StateHandle()); }

// The result is never null: when the system has no closed path to convert, a default region object
// stands in. The system's region is in device units; AConsiderOrigin shifts it back to logical
// ones, as GetClipRegion does.
std::unique_ptr<TcxRegion> TcxCanvas::PathToRegion(bool AConsiderOrigin) {
  HRGN handle = ::PathToRegion(Handle());
  auto region = handle ? std::make_unique<TcxRegion>(handle) : std::make_unique<TcxRegion>();
  if (AConsiderOrigin) {
    const POINT origin = DCOrigin();
    region->Offset(-origin.x, -origin.y);
  }
  return region;
}

void TcxCanvas::DrawGlyph(int X, int Y, TBitmap& AGlyph, bool AEnabled, TColor ABackgroundColor) {
  if (AGlyph.Empty()) return;
  const int w = AGlyph.Width(), h = AGlyph.Height();
  if (AEnabled) {
    // The glyph's transparent colour gives way to the brush (to nothing when clear).
    const TBrushStyle style = Brush().Style();
    // With clNone the brush is made clear, so the fill below is skipped and only the glyph's
    // non-transparent pixels reach the canvas.
    if (ABackgroundColor == clNone) Brush().SetStyle(TBrushStyle::bsClear);
    else Brush().SetColor(ABackgroundColor);
    if (Brush().Style() != TBrushStyle::bsClear) FCanvas->FillRect(RECT{X, Y, X + w, Y + h});
    TransparentBlt(FCanvas->StateHandle(), X, Y, w, h, AGlyph.Canvas().Handle(), 0, 0, w, h,
                   ColorToRGB(AGlyph.TransparentColor()));
    Brush().SetStyle(style);
    return;
  }
  // The library's list, so that the disabled look is the library's.
  TcxImageList images;
  images.SetSize(w, h);
  images.AddMasked(&AGlyph, AGlyph.TransparentColor());
  // With a background colour the disabled picture is composed on a buffer already filled with it,
  // and the finished buffer is copied once. With clNone the list draws straight onto the canvas.
  if (ABackgroundColor != clNone) {
    TBitmap background;
    background.SetPixelFormat(TPixelFormat::pf32bit);
    background.SetSize(w, h);
    background.Canvas().Brush().SetColor(ABackgroundColor);
    background.Canvas().FillRect(RECT{0, 0, w, h});
    images.Draw(background.Canvas(), 0, 0, 0, false);
    FCanvas->Draw(X, Y, background);
  } else {
    images.Draw(*FCanvas, X, Y, 0, false);
  }
}

// A null list or an index outside it draws nothing. The save and restore around the call undo
// whatever the list changes in the context.
void TcxCanvas::DrawImage(TCustomImageList* AImages, int X, int Y, int AIndex, bool AEnabled) {
  if (!IsImageIndexValid(AImages, AIndex)) return;
  WithinBracket([this] { SaveDC(); }, [this] { RestoreDC(); },
                [&] { AImages->Draw(*FCanvas, X, Y, AIndex, AEnabled); });
}

void TcxCanvas::SetPixel(int X, int Y, TColor AColor) { FCanvas->SetPixel(X, Y, AColor); }

// ---- Clipping

std::unique_ptr<TcxRegion> TcxCanvas::GetClipRegion(bool AConsiderOrigin) {
  // GetClipRgn writes into an existing region, in device units. Without a clip region the square
  // from 0 to kNoClipExtent is returned instead, so the caller always gets an object, but one that
  // leaves out negative coordinates. SaveClipRegion therefore asks HasClipRegion first.
  auto region = std::make_unique<TcxRegion>(0, 0, kNoClipExtent, kNoClipExtent);
  if (GetClipRgn(Handle(), region->Handle()) != 1)
    SetRectRgn(region->Handle(), 0, 0, kNoClipExtent, kNoClipExtent);
  if (AConsiderOrigin) {
    POINT origin = DCOrigin();
    region->Offset(-origin.x, -origin.y);
  }
  return region;
}

void TcxCanvas::SetClipRegion(TcxRegion* ARegion, TcxRegionOperation AOperation, bool ADestroyRegion,
                              bool AConsiderOrigin) {
  // Any other operation is worked out on a copy of the present clip, and the result is then set
  // through the roSet branch. That copy is always given up, while ADestroyRegion decides the fate
  // of ARegion inside Combine.
  if (AOperation != roSet) {
    std::unique_ptr<TcxRegion> clip = GetClipRegion(AConsiderOrigin);
    clip->Combine(ARegion, AOperation, ADestroyRegion);
    SetClipRegion(clip.release(), roSet, true, AConsiderOrigin);
    return;
  }
  // The region is shifted to device units only for the call. SelectClipRgn takes a copy, so
  // afterwards the region can be deleted or shifted back at once.
  POINT origin = AConsiderOrigin ? DCOrigin() : POINT{};
  ARegion->Offset(origin.x, origin.y);
  SelectClipRgn(Handle(), ARegion->Handle());
  if (ADestroyRegion) delete ARegion;
  else ARegion->Offset(-origin.x, -origin.y);
}

void TcxCanvas::ExcludeClipRect(const RECT& R) { ::ExcludeClipRect(Handle(), R.left, R.top, R.right, R.bottom); }

void TcxCanvas::IntersectClipRect(const RECT& R) {
  ::IntersectClipRect(Handle(), R.left, R.top, R.right, R.bottom);
}

bool TcxCanvas::RectVisible(const RECT& R) { return ::RectVisible(Handle(), &R) != 0; }

// R is fully visible when the clip region cut down to R is still the whole of R: for R from 0 to
// 10 and a clip from 0 to 8 the cut leaves 0 to 8, and the two regions differ. A rectangle without
// width or height gives true, as two empty regions are equal.
bool TcxCanvas::RectFullyVisible(const RECT& R) {
  std::unique_ptr<TcxRegion> clip = GetClipRegion(true);
  clip->Combine(new TcxRegion(R), roIntersect, true);
  TcxRegion whole(R);
  return clip->IsEqual(&whole);
}

// ---- Fills and frames

void TcxCanvas::FillRect(const RECT& R, TColor AColor) {
  // A range that came out empty (right before left, bottom above top) fills
  // nothing: the system would fill it turned round, outside where it was meant.
  if (AColor == clNone || IsRectEmpty(&R)) return;
  // clDefault keeps the brush's present colour.
  if (AColor != clDefault) SetBrushColor(AColor);
  FCanvas->FillRect(R);
}

void TcxCanvas::FillRect(const RECT& R, TBitmap* ABitmap, bool AExcludeRect) {
  if (IsRectEmpty(&R)) return;
  if (ABitmap && !ABitmap->Empty()) {
    const int w = ABitmap->Width(), h = ABitmap->Height();
    // Only tiles the device can show are copied: on the grid's own places,
    // so the pixels are the same, and a rectangle as large as coordinates
    // reach costs what the clip box holds rather than millions of copies.
    RECT area = R;
    // When the clip box cannot be read, the whole of R is tiled.
    RECT clip{};
    if (GetClipBox(Handle(), &clip) != ERROR) area = IntersectOf(R, clip);  // an empty clip: nothing
    // The far side is exclusive, so an area that ends exactly on a cell border does not touch the
    // next cell: with tiles 8 wide, a right side of 16 makes column 1 the last, and 17 makes it
    // column 2.
    const int lastColumn = FloorDiv(area.right, w) - (area.right % w == 0 ? 1 : 0);
    const int lastRow = FloorDiv(area.bottom, h) - (area.bottom % h == 0 ? 1 : 0);
    // Cells are counted from logical zero, not from R, so neighbouring fills with the same bitmap
    // join without a seam. A left side of -3 with tiles 8 wide starts in column -1.
    for (int column = FloorDiv(area.left, w); !IsRectEmpty(&area) && column <= lastColumn; ++column)
      for (int row = FloorDiv(area.top, h); row <= lastRow; ++row) {
        const RECT tile = Bounds(column * w, row * h, w, h);
        const RECT part = IntersectOf(tile, area);
        if (IsRectEmpty(&part)) continue;
        // The part moved back by its tile's corner gives the place in the bitmap: columns 10 to 14
        // in the tile that starts at 8 are read from 2 to 6.
        const RECT source = OffsetRectBy(part, tile.left, tile.top, false);
        FCanvas->CopyRect(part, ABitmap->Canvas(), source);
      }
  } else {
    FCanvas->FillRect(R);
  }
  // Done after the fill, since the rectangle takes no more drawing once it is out of the clip
  // region.
  if (AExcludeRect) ExcludeClipRect(R);
}

void TcxCanvas::FillRect(RECT& R, const TcxViewParams& AParams, TcxBorders ABorders, TColor ABorderColor,
                         int ALineWidth, bool AExcludeRect) {
  // The frame is drawn on the full rectangle; then R loses each side named in ABorders and goes
  // back to the caller as the inner area. The sides are taken off even when the border colour is
  // clNone and no frame was drawn. With AExcludeRect the frame strips as well as the filled inside
  // leave the clip region.
  FrameRect(R, ABorderColor, ALineWidth, ABorders, AExcludeRect);
  if (ABorders & bLeft) R.left = ShiftedSide(R.left, ALineWidth);
  if (ABorders & bTop) R.top = ShiftedSide(R.top, ALineWidth);
  if (ABorders & bRight) R.right = ShiftedSide(R.right, -std::int64_t(ALineWidth));
  if (ABorders & bBottom) R.bottom = ShiftedSide(R.bottom, -std::int64_t(ALineWidth));
  SetBrushColor(AParams.Color);
  FillRect(R, AParams.Bitmap, AExcludeRect);
}

namespace {

// The strips of a frame in their order: left, right, top, bottom, each clipped
// to R (its inner edges summed in 64 bits: a width near an int's end is as
// wide as R, not wrapped round to nothing).
template <class F>
void ForEachFrameStrip(const RECT& R, int W, TcxBorders ABorders, F&& f) {
  // A sign of 1 measures inwards from the left or top, -1 from the right or bottom, with the
  // opposite side as the limit: from 0 towards 10 with a width of 15 the strip ends at 10.
  const auto inner = [W](LONG AFrom, LONG ALimit, int ASign) {
    const std::int64_t edge = std::int64_t(AFrom) + std::int64_t(ASign) * W;
    return LONG(ASign > 0 ? std::min<std::int64_t>(edge, ALimit) : std::max<std::int64_t>(edge, ALimit));
  };
  if (ABorders & bLeft) f(RECT{R.left, R.top, inner(R.left, R.right, 1), R.bottom});
  if (ABorders & bRight) f(RECT{inner(R.right, R.left, -1), R.top, R.right, R.bottom});
  if (ABorders & bTop) f(RECT{R.left, R.top, R.right, inner(R.top, R.bottom, 1)});
  if (ABorders & bBottom) f(RECT{R.left, inner(R.bottom, R.top, -1), R.right, R.bottom});
}

}  // namespace

void TcxCanvas::FrameRect(const RECT& R, TColor AColor, int ALineWidth, TcxBorders ABorders, bool AExcludeFrame) {
  if (IsRectEmpty(&R) || AColor == clNone) return;
  if (AColor != clDefault) SetBrushColor(AColor);
  // The null bitmap picks the overload that fills with the brush, whose colour is already set, and
  // that can take each strip out of the clip region once it is painted. The vertical strips run
  // the full height, so with all borders they cover the corners as well.
  ForEachFrameStrip(R, ALineWidth, ABorders, [&](const RECT& strip) { FillRect(strip, nullptr, AExcludeFrame); });
}

void TcxCanvas::ExcludeFrameRect(const RECT& R, int ALineWidth, TcxBorders ABorders) {
  ForEachFrameStrip(R, ALineWidth, ABorders, [&](const RECT& strip) { ExcludeClipRect(strip); });
}

void TcxCanvas::DrawComplexFrame(const RECT& R, TColor ALeftTopColor, TColor ARightBottomColor, TcxBorders ABorders,
                                 int ABorderWidth) {
  const std::int64_t w = ABorderWidth;
  // Right and bottom are painted after left and top, so at the two corners where the colours meet
  // ARightBottomColor wins.
  if (ABorders & bLeft) FillRect(RECT{R.left, R.top, ShiftedSide(R.left, w), R.bottom}, ALeftTopColor);
  if (ABorders & bTop) FillRect(RECT{R.left, R.top, R.right, ShiftedSide(R.top, w)}, ALeftTopColor);
  if (ABorders & bRight) FillRect(RECT{ShiftedSide(R.right, -w), R.top, R.right, R.bottom}, ARightBottomColor);
  if (ABorders & bBottom) FillRect(RECT{R.left, ShiftedSide(R.bottom, -w), R.right, R.bottom}, ARightBottomColor);
}

// The light is taken to come from the top left: a sunken edge has its dark colour there and a
// raised one its light colour. AOuter picks the colours for the outer of the two lines that make
// up a classic edge.
void TcxCanvas::DrawEdge(const RECT& R, bool ASunken, bool AOuter, TcxBorders ABorders) {
  if (ASunken) {
    if (AOuter) DrawComplexFrame(R, clBtnShadow, clBtnHighlight, ABorders);
    else DrawComplexFrame(R, cl3DDkShadow, cl3DLight, ABorders);
  } else {
    if (AOuter) DrawComplexFrame(R, cl3DLight, cl3DDkShadow, ABorders);
    else DrawComplexFrame(R, clBtnHighlight, clBtnShadow, ABorders);
  }
}

void TcxCanvas::InvertRect(const RECT& R) {
  // DSTINVERT ignores the source, so copying the canvas onto itself flips the pixels, and a second
  // call brings them back. The copy mode is SRCCOPY afterwards, whatever it was before.
  SetCopyMode(DSTINVERT);
  FCanvas->CopyRect(R, *FCanvas, R);
  SetCopyMode(SRCCOPY);
}

void TcxCanvas::InvertFrame(const RECT& R, int ABorderSize) {
  const std::int64_t s = ABorderSize;
  const LONG left = ShiftedSide(R.left, s), right = ShiftedSide(R.right, -s);
  InvertRect(RECT{R.left, R.top, left, R.bottom});
  InvertRect(RECT{right, R.top, R.right, R.bottom});
  // The top and bottom strips run only between the side strips. A corner inverted twice would look
  // as if it had not been touched.
  InvertRect(RECT{left, R.top, right, ShiftedSide(R.top, s)});
  InvertRect(RECT{left, ShiftedSide(R.bottom, -s), right, R.bottom});
}

void TcxCanvas::FillRegion(TcxRegion* ARegion, TColor AColor) {
  if (AColor == clNone) return;
  SetBrushColor(AColor);
  FillRgn(FCanvas->StateHandle(), ARegion->Handle(), Brush().Handle());
}

void TcxCanvas::FrameRegion(TcxRegion* ARegion, TColor AColor, int ABorderWidth, int ABorderHeight) {
  if (AColor == clNone) return;
  SetBrushColor(AColor);
  FrameRgn(FCanvas->StateHandle(), ARegion->Handle(), Brush().Handle(), ABorderWidth, ABorderHeight);
}

void TcxCanvas::DrawRegion(TcxRegion* ARegion, TColor AContentColor, TColor ABorderColor, int ABorderWidth,
                           int ABorderHeight) {
  // Either colour may be clNone, which leaves that step out. The frame comes last, so that it lies
  // over the edge of the fill.
  FillRegion(ARegion, AContentColor);
  FrameRegion(ARegion, ABorderColor, ABorderWidth, ABorderHeight);
}

void TcxCanvas::DrawFocusRect(const RECT& R) {
  // The system's dotted pattern depends on the context's colours, so white and black are set
  // first. It is drawn by exclusive or: a second call at the same place removes it.
  SetBrushColor(clWhite);
  Font().SetColor(clBlack);
  ::DrawFocusRect(FCanvas->StateHandle(), &R);
}

void TcxCanvas::DrawFocusRectEx(const RECT& R, TcxBorders ABorders, bool AExclude) {
  if (ABorders == 0) return;
  {
    SaveClipRegion();
    TFinally restoreClip([this] { RestoreClipRegion(); });
    // The system draws all four sides, so the ones not wanted are clipped away first. The clip
    // goes back at the end of the block, before AExclude is served, as otherwise that exclusion
    // would be undone with it.
    ExcludeFrameRect(R, 1, cxBordersAll & ~ABorders);
    DrawFocusRect(R);
  }
  if (AExclude) ExcludeFrameRect(R, 1, ABorders);
}

void TcxCanvas::DrawDesignSelection(RECT& ARect, int AWidth) {
  // Frame i lies i pixels inside the rectangle: none is left once the rectangle is used up.
  const std::int64_t left = ARect.left, top = ARect.top, right = ARect.right, bottom = ARect.bottom;
  // Each frame uses up two pixels of the shorter side, and an odd last pixel still makes a frame:
  // a side of 5 holds (5 + 1) / 2 = 3 of them, so a width of 10 draws 3.
  const std::int64_t side = std::min(right - left, bottom - top);
  const std::int64_t frames = side <= 0 || AWidth <= 0 ? 0 : std::min<std::int64_t>(AWidth, (side + 1) / 2);
  RECT shown{};
  if (frames > 0 && ShownBox(Handle(), shown)) {
    // Only the frames one of whose sides crosses what shows are walked, each
    // once (a focus frame inverts what it covers).
    TStepSpan spans[] = {{shown.left - left, shown.right - left},
                         {right - shown.right, right - shown.left},
                         {shown.top - top, shown.bottom - top},
                         {bottom - shown.bottom, bottom - shown.top}};
    // The spans hold frame numbers, one span for each side, with the end excluded. The left side
    // of frame i lies at left + i, so with left at 0 and 100 to 200 showing, frames 100 to 199
    // count. Cutting to the range 0 to frames can empty a span, which then gives no steps.
    for (TStepSpan& span : spans) span = TStepSpan{std::max<std::int64_t>(span.From, 0), std::min(span.To, frames)};
    std::sort(std::begin(spans), std::end(spans),
              [](const TStepSpan& a, const TStepSpan& b) { return a.From < b.From; });
    // With the spans sorted by their start, next keeps overlapping ones from repeating a frame:
    // spans 0 to 5 and 3 to 8 draw frames 0 to 4 and then 5 to 7.
    std::int64_t next = 0;
    for (const TStepSpan& span : spans)
      for (std::int64_t i = std::max(span.From, next); i < span.To; ++i) {
        DrawFocusRect(RECT{LONG(left + i), LONG(top + i), LONG(right - i), LONG(bottom - i)});
        next = i + 1;
      }
  }
  // The rectangle shrinks by all the frames, shown or not, so the caller gets the same inner area
  // whatever the clip.
  ARect = RECT{LONG(left + frames), LONG(top + frames), LONG(right - frames), LONG(bottom - frames)};
}

void TcxCanvas::TransparentDraw(int X, int Y, TBitmap& ABitmap, uint8_t AAlpha, TBitmap* ABackground) {
  const int w = ABitmap.Width(), h = ABitmap.Height();
  if (w == 0 || h == 0) return;
  TcxBitmap32 mixed(w, h);
  // The mixing is done in a buffer that starts as ABackground or, without one, as what the canvas
  // shows there. The canvas then changes in a single copy.
  if (ABackground) mixed.Canvas().Draw(0, 0, *ABackground);
  else BitBltRect(mixed.Canvas().Handle(), Handle(), mixed.ClientRect(), SRCCOPY, POINT{X, Y});
  // The last field is 0, so the bitmap's own alpha does not count and AAlpha alone sets the
  // strength.
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, AAlpha, 0};
  if (!(IsSystemAlphaBlendAvailable() &&
        gAlphaBlendEntry()(mixed.Canvas().Handle(), 0, 0, w, h, ABitmap.Canvas().Handle(), 0, 0, w, h, blend))) {
    TRGBColors dest, source;
    ReadBitmapPixels(mixed, dest, true);
    ReadBitmapPixels(ABitmap, source, true);
    // Both shares are rounded separately: with an alpha of 64, a destination of 200 and a source
    // of 100 give 150 + 25 = 175. This path also serves when the system's call is there but fails.
    auto mix = [AAlpha](BYTE d, BYTE s) { return BYTE(MulDiv(d, 255 - AAlpha, 255) + MulDiv(s, AAlpha, 255)); };
    for (std::size_t i = 0; i < dest.size() && i < source.size(); ++i) {
      dest[i].rgbRed = mix(dest[i].rgbRed, source[i].rgbRed);
      dest[i].rgbGreen = mix(dest[i].rgbGreen, source[i].rgbGreen);
      dest[i].rgbBlue = mix(dest[i].rgbBlue, source[i].rgbBlue);
    }
    WriteBitmapPixels(mixed, dest, true);
  }
  BitBltRect(FCanvas->StateHandle(), mixed.Canvas().Handle(), RECT{X, Y, X + w, Y + h}, SRCCOPY);
}

int TcxCanvas::FontHeight(TFont& AFont) {
  // AFont becomes the canvas's font and stays so after the call; StateHandle selects it before the
  // height is read.
  Font().Assign(AFont);
  return GetDCTextHeight(FCanvas->StateHandle());
}

void TcxCanvas::Pie(const RECT& R, int AStartAngle, int ASweepAngle) {
  if (IsRectEmpty(&R) || ASweepAngle == 0) return;
  const int a = int((std::int64_t(R.right) - R.left) / 2), b = int((std::int64_t(R.bottom) - R.top) / 2);
  const POINT centre{R.left + a, R.top + b};
  auto pointAt = [&](int degrees) {
    const double theta = degrees * std::numbers::pi / 180.0;
    const double s = std::sin(theta), c = std::cos(theta);
    // The distance from the centre to the ellipse in that direction: with half axes 20 and 10 it
    // is 200 / 10 = 20 at 0 degrees and 200 / 20 = 10 at 90. A half axis of zero gives 0 instead
    // of a division by zero. The vertical part is subtracted below because y grows downwards while
    // angles turn anticlockwise.
    const double e = (a == 0 || b == 0) ? 0.0 : double(a) * b / std::sqrt(double(a) * a * s * s + double(b) * b * c * c);
    return POINT{centre.x + int(std::nearbyint(c * e)), centre.y - int(std::nearbyint(s * e))};
  };
  const POINT first = pointAt(AStartAngle);
  // A full turn uses the very same point twice, as GDI draws the whole ellipse when both radials
  // coincide.
  const POINT second = ASweepAngle == 360 ? first : pointAt(AStartAngle + ASweepAngle);
  // For the same reason a slice so thin that its two points round to one pixel is not drawn: it
  // would come out as the whole ellipse. Equal points are let through only for a sweep above 180
  // degrees.
  if (first.x != second.x || first.y != second.y || ASweepAngle > 180)
    FCanvas->Pie(R.left, R.top, R.right, R.bottom, first.x, first.y, second.x, second.y);
}

// ---- Text

SIZE TcxCanvas::TextExtent(const WideString& AText) { return FCanvas->TextExtent(AText); }

void TcxCanvas::TextExtent(const WideString& AText, RECT& R, int AFlags) {
  const std::int64_t width = std::int64_t(R.right) - R.left, height = std::int64_t(R.bottom) - R.top;
  const UINT flags = TextFlagsToDrawTextFlags(AFlags);
  // The measuring needs at least one pixel of width to break lines in. The alignment below still
  // uses the width the caller gave, which was read before this line.
  if (width <= 0 && !AText.empty()) R.right = R.left + 1;
  HDC dc = FCanvas->StateHandle();
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  // The system only measures here, with DT_VCENTER left out; the alignment is worked out below
  // from the room that is left.
  const int result = DrawTextW(dc, AText.c_str(), int(AText.size()), &R, (flags & ~UINT(DT_VCENTER)) | DT_CALCRECT);
  SetBkMode(dc, oldMode);
  if (result == 0) R = RECT{R.left, R.top, R.left, R.top};
  // The room left over: a centred text 40 wide in a width of 100 has a dx of 60, so both of its
  // sides move right by 30. For a text larger than R the difference is negative and the rectangle
  // moves the other way.
  const std::int64_t dx = width - (std::int64_t(R.right) - R.left), dy = height - (std::int64_t(R.bottom) - R.top);
  const auto offset = [](LONG& from, LONG& to, std::int64_t by) {
    from = ClampSize(from + by, INT_MIN, INT_MAX), to = ClampSize(to + by, INT_MIN, INT_MAX);
  };
  if (flags & DT_CENTER) offset(R.left, R.right, dx / 2);
  else if (flags & DT_RIGHT) offset(R.left, R.right, dx);
  if (flags & DT_VCENTER) offset(R.top, R.bottom, dy / 2);
  else if (flags & DT_BOTTOM) offset(R.top, R.bottom, dy);
}

void TcxCanvas::AlignMultiLineTextRectVertically(RECT& R, const WideString& AText, TcxAlignmentVert AAlignmentVert,
                                                 bool AWordBreak, bool AShowPrefix, bool AEnabled,
                                                 bool ADontBreakChars, bool AEndEllipsis) {
  // Only R.top is moved. DrawText aligns vertically on single lines alone, so a multi-line text is
  // drawn from the top of a rectangle whose top has been put in the right place.
  if (AAlignmentVert == TcxAlignmentVert::vaTop) return;
  // Disabled text is drawn twice, one pixel apart, so it needs one pixel more each way.
  const int d = AEnabled ? 0 : 1;
  int textHeight;
  // With an end ellipsis the text is taken to fill the whole rows that fit: rows 16 high in a
  // height of 50 give 3 rows, or 48. One row is counted even when R is lower than that.
  if (AEndEllipsis && AWordBreak) {
    const int h = TextHeight(L"Zq");
    textHeight =
        h > 0 ? ClampSize(std::max<std::int64_t>(h, h * ((std::int64_t(R.bottom) - R.top - d) / h)), 0, INT_MAX) : 0;
  } else {
    // Otherwise the text is measured at R's width with the breaking flags the drawing will use, so
    // the height is that of the same rows. A text taller than R puts the top above R.
    RECT measure{0, 0, ClampSize(std::int64_t(R.right) - R.left - d, INT_MIN, INT_MAX), 0};
    int flags = cxTextAlignLeft | cxTextAlignTop;
    if (AWordBreak) flags |= cxTextWordBreak;
    if (AShowPrefix) flags |= cxTextShowPrefix;
    if (ADontBreakChars) flags |= cxTextDontBreakChars;
    TextExtent(AText, measure, flags);
    textHeight = measure.bottom - measure.top;
  }
  if (AAlignmentVert == TcxAlignmentVert::vaBottom)
    R.top = ClampSize(std::int64_t(R.bottom) - textHeight - d, INT_MIN, INT_MAX);
  else
    R.top = CenteredStart(R.top, R.bottom, textHeight);
}

void TcxCanvas::DrawTextPass(const WideString& AText, RECT R, int AFlags, bool ATextOut,
                             TcxRotationAngle ARotationAngle) {
  // The plain path draws at R's top-left corner, which DrawTexT has already moved to the aligned
  // place. The other path leaves the alignment within R to DrawText.
  if (ATextOut) {
    HDC dc = FCanvas->StateHandle();
    const UINT options = (AFlags & cxTextDontClip) ? 0 : ETO_CLIPPED;
    TextOutOnDC(dc, AText, POINT{R.left, R.top}, -1, options | FCanvas->TextFlags, &R);
  } else {
    DrawRotatedText(*this, AText, R, ARotationAngle, clDefault, TextFlagsToDrawTextFlags(AFlags));
  }
}

void TcxCanvas::DrawTexT(const WideString& AText, RECT R, int AFlags, bool AEnabled,
                         TcxRotationAngle ARotationAngle) {
  if (AText.empty()) return;
  // ExtTextOut can serve only an unrotated single line without prefixes or ellipses; everything
  // else goes through DrawText.
  const bool drawTextPath = !(AFlags & cxTextSingleLine) || ARotationAngle != ra0 ||
                            (AFlags & (cxTextShowPrefix | cxTextShowEndEllipsis | cxTextShowPathEllipsis));
  const SIZE extent = TextExtent(AText);
  const std::int64_t width = std::int64_t(R.right) - R.left, height = std::int64_t(R.bottom) - R.top;
  // Text that fits is drawn without clipping. The extent is that of the text on one line, so it is
  // a simple test that a wrapped text may fail although its rows would fit.
  if (extent.cx <= width && extent.cy <= height) AFlags |= cxTextDontClip;
  const int d = AEnabled ? 0 : 1;
  if (drawTextPath) {
    const bool singleLine = (AFlags & cxTextSingleLine) != 0;
    if (!singleLine && (AFlags & (cxTextAlignBottom | cxTextAlignVCenter)))
      AlignMultiLineTextRectVertically(
          R, AText, (AFlags & cxTextAlignBottom) ? TcxAlignmentVert::vaBottom : TcxAlignmentVert::vaCenter,
          (AFlags & cxTextWordBreak) != 0, (AFlags & cxTextShowPrefix) != 0, AEnabled,
          (AFlags & cxTextDontBreakChars) != 0, (AFlags & cxTextShowEndEllipsis) != 0);
    if (ARotationAngle == ra0) {
      // The text is no wider than on one line (a tab widens to a tab stop at most), and no
      // taller than a row a character; rows run down from the top but on a single line.
      const std::int64_t tabs = std::count(AText.begin(), AText.end(), L'\t');
      const std::int64_t across = extent.cx + tabs * 8 * std::int64_t(extent.cy) + d;
      // For 10 characters in rows 16 high the multi-line bound is 11 * 16 = 176. A bound that is
      // too large only makes the cut smaller, never wrong.
      const std::int64_t down = (singleLine ? 1 : std::int64_t(AText.size()) + 1) * extent.cy + d;
      const auto anchor = [AFlags](int AEnd, int ACentre) {
        return (AFlags & AEnd) ? TTextAnchor::End : (AFlags & ACentre) ? TTextAnchor::Centre : TTextAnchor::Start;
      };
      RECT shown{};
      // Vertically a multi-line text counts as placed at the start, because the step above has
      // already moved its top. When nothing of the text can show, the method returns here, before
      // the brush or the font is changed. Rotated text skips this, as DrawRotatedText does its own
      // cutting.
      if (!ShownBox(FCanvas->StateHandle(), shown) ||
          !CutTextSpan(R.left, R.right, anchor(cxTextAlignRight, cxTextAlignHCenter), across, shown.left,
                       shown.right) ||
          !CutTextSpan(R.top, R.bottom, singleLine ? anchor(cxTextAlignBottom, cxTextAlignVCenter) : TTextAnchor::Start,
                       down, shown.top, shown.bottom))
        return;
    }
  } else {
    // ExtTextOut draws at a point, so the alignment is worked out here. Text that does not fit in
    // a direction keeps the left or top edge there, so its beginning stays in view.
    if (extent.cx < width) {
      if (AFlags & cxTextAlignRight) R.left = R.right - extent.cx - d;
      else if (AFlags & cxTextAlignHCenter) R.left = CenteredStart(R.left, R.right, extent.cx);
    }
    if (extent.cy < height) {
      if (AFlags & cxTextAlignBottom) R.top = R.bottom - extent.cy - d;
      else if (AFlags & cxTextAlignVCenter) R.top = CenteredStart(R.top, R.bottom, extent.cy);
    }
  }
  const TBrushStyle brushStyle = Brush().Style();
  const TColor fontColor = Font().Color();
  // Disabled text is a light copy one pixel to the right and below, with the shadow-coloured text
  // over it. The brush is made clear so that the background of the second pass does not cover the
  // first.
  if (!AEnabled) {
    Brush().SetStyle(TBrushStyle::bsClear);
    Font().SetColor(clBtnHighlight);
    DrawTextPass(AText, OffsetRectBy(R, 1, 1), AFlags, !drawTextPath, ARotationAngle);
    Font().SetColor(clBtnShadow);
  }
  DrawTextPass(AText, R, AFlags, !drawTextPath, ARotationAngle);
  if (Brush().Style() != brushStyle) Brush().SetStyle(brushStyle);
  Font().SetColor(fontColor);
}

void TcxCanvas::DrawTexT(const WideString& AText, RECT R, TAlignment AAlignmentHorz, TcxAlignmentVert AAlignmentVert,
                         bool AMultiLine, bool AShowEndEllipsis) {
  if (AText.empty()) return;
  // Both tables are indexed by the enum values, so their order has to follow TAlignment (left,
  // right, centre) and TcxAlignmentVert (top, bottom, centre).
  static constexpr int kHorz[] = {cxTextAlignLeft, cxTextAlignRight, cxTextAlignHCenter};
  static constexpr int kVert[] = {cxTextAlignTop, cxTextAlignBottom, cxTextAlignVCenter};
  int flags = kHorz[int(AAlignmentHorz)] | kVert[int(AAlignmentVert)] | (AMultiLine ? cxTextWordBreak : cxTextSingleLine);
  if (AShowEndEllipsis) flags |= cxTextShowEndEllipsis;
  DrawTexT(AText, R, flags, true);
}

void TcxCanvas::GetTextStringsBounds(WideString AText, RECT R, int AFlags, bool AEnabled,
                                     std::vector<RECT>& ABounds) {
  if (AText.empty()) return;
  // The prefix marks are removed up front, because the line measuring below counts characters as
  // they stand. The flag goes with them, so that TextExtent does not look for marks either.
  if (AFlags & cxTextShowPrefix) {
    AText = RemoveAcceleratorPrefixes(AText, false);
    AFlags &= ~cxTextShowPrefix;
  }
  if (!AEnabled) --R.right, --R.bottom;
  RECT measured = R;
  TextExtent(AText, measured, AFlags);
  if (AFlags & cxTextAlignBottom) OffsetRect(&measured, 0, R.bottom - measured.bottom);
  else if (AFlags & cxTextAlignVCenter) OffsetRect(&measured, 0, (R.bottom - measured.bottom) / 2);
  HDC dc = FCanvas->StateHandle();
  int top = measured.top;
  const int width = ClampSize(std::int64_t(R.right) - R.left, 0, INT_MAX);
  // The text is walked by an index, and each line measures a window of it that
  // ends at the next line break or grows until the line fills before its end:
  // a line costs about what it holds, never the rest of the text.
  const std::wstring_view all(AText);
  std::size_t window = kLineMeasureWindow;
  for (std::size_t pos = 0; pos < all.size();) {
    const std::wstring_view rest = all.substr(pos);
    std::size_t fit = 0, lineBreak = std::wstring_view::npos, measure = 0;
    for (;;) {
      const std::wstring_view part = rest.substr(0, window);
      lineBreak = part.find_first_of(L"\r\n");
      // With the break character itself: what fits of it is what fits of the whole rest.
      measure = lineBreak == std::wstring_view::npos ? part.size() : lineBreak + 1;
      int fitted = 0;
      SIZE size{};
      // Answers in fitted how many of the characters go into the width, which makes one call
      // enough for a line that ends within the window.
      GetTextExtentExPointW(dc, rest.data(), int(measure), width, &fitted, nullptr, &size);
      fit = std::size_t(std::max(fitted, 0));
      // The search stops when the line fills before the end of what was measured, when a line
      // break was found, or when the window already holds the rest of the text. Otherwise the
      // window doubles: 64, 128, 256 and so on.
      if (fit < measure || lineBreak != std::wstring_view::npos || part.size() == rest.size()) break;
      window *= 2;
    }
    // The next line starts with twice what this one held, but not under 64 characters, so similar
    // lines are measured in one try.
    window = std::max(kLineMeasureWindow, 2 * fit);
    // Whole characters, at least one: a surrogate pair is never parted.
    std::size_t count = WholeCharCut(rest, fit);
    // A width too small for a single character still takes one, as otherwise the walk would not
    // advance.
    if (count == 0) count = NextCharEnd(rest, 0);
    std::size_t next = count;  // where the next line begins
    // A CR LF or LF CR pair is one break, while two equal characters are two: for ab, CR, LF, cd
    // the line keeps 2 characters and the next one starts at 4. A break beyond what fits is left
    // for a later line.
    if (lineBreak != std::wstring_view::npos && lineBreak < count) {
      count = lineBreak;
      const wchar_t other = rest[lineBreak] == L'\r' ? L'\n' : L'\r';
      next = lineBreak + (lineBreak + 1 < rest.size() && rest[lineBreak + 1] == other ? 2 : 1);
    } else if (rest.size() > count) {
      // The search reaches one character past the line: if that one is a space, the line already
      // ends at the end of a word and is kept whole. Otherwise it goes back to the last space
      // inside it. For hello world with 8 characters fitting, a left-aligned line keeps 6 and the
      // next starts at 6. Without any space the word is broken where the width ends.
      const std::size_t space = rest.substr(0, count + 1).find_last_of(L' ');
      if (space != std::wstring_view::npos && space < count) {
        // Centred or right-aligned, the line leaves out the space it breaks at.
        count = (AFlags & (cxTextAlignRight | cxTextAlignHCenter)) ? space : space + 1;
        next = space + 1;
      }
    }
    SIZE line{};
    GetTextExtentPoint32W(dc, rest.data(), int(count), &line);
    // Placed in 64 bits and held within an int: the rectangle may lie at either end of one.
    int left = measured.left;
    if (AFlags & cxTextAlignRight) left = ClampSize(std::int64_t(measured.right) - line.cx, INT_MIN, INT_MAX);
    else if (AFlags & cxTextAlignHCenter) left = CenteredStart(measured.left, measured.right, line.cx);
    ABounds.push_back(RECT{left, top, ClampSize(std::int64_t(left) + line.cx, INT_MIN, INT_MAX),
                           ClampSize(std::int64_t(top) + line.cy, INT_MIN, INT_MAX)});
    top = ClampSize(std::int64_t(top) + line.cy, INT_MIN, INT_MAX);
    pos += std::min(rest.size(), next);
  }
}

// ---- Bitmaps

void TcxCanvas::RotateBitmap(TBitmap& ABitmap, TcxRotationAngle ARotationAngle, bool AFlipVertically) {
  // The turn is done on a copy of the pixels: each goes to its new index in dest, the bitmap takes
  // its new sides, and dest is written back. Without a turn or a flip nothing is touched, and a
  // bitmap that cannot be read stays as it was.
  if (ARotationAngle == ra0 && !AFlipVertically) return;
  const int W = ABitmap.Width(), H = ABitmap.Height();
  TRGBColors source;
  if (!ReadBitmapPixels(ABitmap, source, true)) return;
  TRGBColors dest(source.size());
  for (int r = 0; r < H; ++r)
    for (int c = 0; c < W; ++c) {
      int index = 0;
      // Each case gives the place in the turned array, whose rows are H long for a quarter turn.
      // With W 3 and H 2, raPlus90 sends c 0, r 0 to 0 + (3 - 0 - 1) * 2 = 4, the first pixel of
      // the last row; raMinus90 sends it to 2 * 1 - 0 - 1 = 1, the last pixel of the first row.
      switch (ARotationAngle) {
        case ra0: index = c + W * (H - r - 1); break;
        case raPlus90: index = r + (AFlipVertically ? c : W - c - 1) * H; break;
        case raMinus90: index = H * (AFlipVertically ? W - c : c + 1) - r - 1; break;
        case ra180: index = AFlipVertically ? W + W * r - c - 1 : W * (H - r) - c - 1; break;
      }
      dest[std::size_t(index)] = source[std::size_t(c + W * r)];
    }
  // A quarter turn swaps the sides. The height drops to 0 in between so that no picture with one
  // old and one new side is made on the way; the pixels are already in dest.
  if (ARotationAngle == raPlus90 || ARotationAngle == raMinus90) {
    ABitmap.SetHeight(0);
    ABitmap.SetWidth(H);
    ABitmap.SetHeight(W);
  }
  WriteBitmapPixels(ABitmap, dest, true);
}

void TcxCanvas::FlipHorizontally(TBitmap& ABitmap) {
  const int W = ABitmap.Width(), H = ABitmap.Height();
  TRGBColors pixels;
  if (!ReadBitmapPixels(ABitmap, pixels, true)) return;
  // Pixels are swapped in pairs from both ends of a row inwards. With a width of 5, i runs from 0
  // to 2 and the middle pixel is swapped with itself; with 4 it runs from 0 to 1.
  for (int r = 0; r < H; ++r)
    for (int i = 0; i <= (W - 1) / 2; ++i) std::swap(pixels[std::size_t(r * W + i)], pixels[std::size_t(r * W + W - 1 - i)]);
  WriteBitmapPixels(ABitmap, pixels, true);
}

// ---- Compressed bitmap data

namespace {

// Tells compressed data from a plain bitmap: DecompressBitmapData compares bytes 4 to 7 of the
// header with it.
constexpr uint8_t kSignature[4] = {0x58, 0x44, 0x42, 0x4D};
// The longest run written. The count shares its byte with the kLiteral bit, so it must stay below
// 128.
constexpr int kMaxRun = 125;
constexpr uint8_t kLiteral = 0x80;

// Writes the low byte first on any machine, which is the order in which DecompressBitmapData puts
// the size together.
void PutU32(std::vector<uint8_t>& out, std::size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + std::size_t(i)] = uint8_t(v >> (8 * i));
}

}  // namespace

// The layout is a header of ten bytes (size of what follows, signature, version), then the element
// size, the number of leftover bytes, those bytes, and the runs. A run starts with a control byte:
// with the kLiteral bit, that many elements follow as they are; without it, one element follows
// that is repeated so many times.
std::vector<uint8_t> CompressBitmapData(std::span<const uint8_t> APlain, int AElementSize) {
  const std::size_t e = std::size_t(std::max(AElementSize, 1));
  // Bytes that do not make up a whole element go raw in front of the runs: 11 bytes with elements
  // of 4 leave 3 in front and 2 elements. The reader needs this count to find the first control
  // byte.
  const std::size_t r = APlain.size() % e;
  std::vector<uint8_t> out(10);
  out.push_back(uint8_t(e));
  out.push_back(uint8_t(r));
  out.insert(out.end(), APlain.begin(), APlain.begin() + std::ptrdiff_t(r));
  const uint8_t* elements = APlain.data() + r;
  const std::size_t count = (APlain.size() - r) / e;
  auto same = [&](std::size_t a, std::size_t b) { return std::equal(elements + a * e, elements + (a + 1) * e, elements + b * e); };
  auto put = [&](std::size_t first, std::size_t n) { out.insert(out.end(), elements + first * e, elements + (first + n) * e); };
  // The elements A A A B C C come out as 3 A, then 0x81 B, then 2 C. A literal run at first counts
  // the C after B too, sees the next C equal to it and gives it back, so the pair becomes a repeat
  // run.
  for (std::size_t i = 0; i < count;) {
    std::size_t n = 1;
    // The last element has no neighbour to compare with, so it is written as a literal run of one.
    if (i + 1 >= count) {
      out.push_back(kLiteral | 1);
      put(i, 1);
    } else if (same(i, i + 1)) {
      while (n < kMaxRun && i + n < count && same(i + n, i + n - 1)) ++n;
      out.push_back(uint8_t(n));
      put(i, 1);
    } else {
      while (n < kMaxRun && i + n < count && !same(i + n, i + n - 1)) ++n;
      // Two equal neighbours stopped the run: the last counted one begins the repeat run.
      if (n < kMaxRun && i + n < count) --n;
      out.push_back(uint8_t(kLiteral | n));
      put(i, n);
    }
    i += n;
  }
  // The size is known only now; the header's ten bytes were kept free at the start for it.
  PutU32(out, 0, uint32_t(out.size() - 10));
  std::copy(std::begin(kSignature), std::end(kSignature), out.begin() + 4);
  out[8] = 2;
  out[9] = 0;
  return out;
}

// False means that the data is not in this format, and the stream is put back where it was, so the
// caller can read it as a plain bitmap. True means that the format was recognised, even when the
// data is cut short; APlain then holds what could be unpacked.
bool DecompressBitmapData(TStream& AStream, std::vector<uint8_t>& APlain) {
  APlain.clear();
  const std::int64_t start = AStream.Position();
  uint8_t header[10];
  if (AStream.Read(header, sizeof header) != sizeof header || !std::equal(header + 4, header + 8, kSignature)) {
    AStream.SetPosition(start);
    return false;
  }
  const uint32_t size = uint32_t(header[0]) | uint32_t(header[1]) << 8 | uint32_t(header[2]) << 16 |
                        uint32_t(header[3]) << 24;
  const int version = header[8] | header[9] << 8;
  // The data ends at the header's size or at the stream's end, whichever comes first.
  const std::int64_t end = std::min<std::int64_t>(start + 10 + std::int64_t(size), AStream.Size());
  auto left = [&] { return std::size_t(std::max<std::int64_t>(0, end - AStream.Position())); };
  // Appends up to Count bytes of the data to Out; answers how many came.
  auto readUpTo = [&](std::size_t count, std::vector<uint8_t>& out) {
    // The count asked for is first cut to what is left, so damaged numbers in the data cannot make
    // the buffer larger than what the stream holds. The room is then trimmed to the bytes that
    // came.
    const std::size_t n = std::min(count, left());
    const std::size_t at = out.size();
    out.insert(out.end(), n, 0);
    const std::size_t got = n ? AStream.Read(out.data() + at, n) : 0;
    out.erase(out.begin() + std::ptrdiff_t(at + got), out.end());
    return got;
  };
  // A version that is not known is stepped over to its end and gives an empty result.
  if (version != 1 && version != 2) {
    AStream.SetPosition(std::max(AStream.Position(), end));
    return true;
  }
  std::size_t e = 1;
  std::vector<uint8_t> bytes;
  // Only version 2 carries an element size and leftover bytes; version 1 starts with the first
  // control byte and repeats single bytes. A stored element size of 0 is read as 1, so that each
  // repeat run takes up data.
  if (version == 2) {
    if (readUpTo(2, bytes) < 2) return true;
    e = std::max<std::size_t>(bytes[0], 1);
    readUpTo(bytes[1], APlain);
  }
  while (left() > 0) {
    bytes.clear();
    if (readUpTo(1, bytes) < 1) break;
    const uint8_t control = bytes[0];
    // The low seven bits are the count. Each turn uses up at least the control byte, so the loop
    // ends even when counts are zero.
    const std::size_t n = control & 0x7F;
    if (control & kLiteral) {
      readUpTo(n * e, APlain);
    } else {
      // A repeat run cut off inside its element is dropped, while a literal run above keeps the
      // bytes it got.
      bytes.clear();
      if (readUpTo(e, bytes) < e) break;
      for (std::size_t i = 0; i < n; ++i) APlain.insert(APlain.end(), bytes.begin(), bytes.end());
    }
  }
  return true;
}

// ---- TcxBitmap

TcxBitmap::TcxBitmap(int AWidth, int AHeight, TPixelFormat APixelFormat)
    : FcxCanvas(std::make_unique<TcxCanvas>(&Canvas())) {
  // Format and size are set in one bracket, so the bitmap tells of one change, forced at the end.
  // The format goes first, while there are no pixels to convert.
  BeginUpdate();
  SetPixelFormat(APixelFormat);
  SetSize(AWidth, AHeight);
  EndUpdate(true);
}

void TcxBitmap::EndUpdate(bool AForceUpdate) {
  // Brackets nest, and only the end of the outermost one tells: at once when forced, otherwise
  // only if a change was noted meanwhile. A call without a bracket is ignored.
  if (FLockCount <= 0) return;
  if (--FLockCount == 0 && (AForceUpdate || FModified)) Changed();
}

void TcxBitmap::Changed() {
  if (FLockCount > 0) {
    FModified = true;
    return;
  }
  // Cleared before it is told: a handler that raises leaves no change behind for the next bracket.
  FModified = false;
  // The base class tells first; BitmapChanged then lets a descendant check the new state, as
  // TcxBitmap32 does with the pixel format.
  TBitmap::Changed();
  BitmapChanged();
}

void TcxBitmap::SetSize(int AWidth, int AHeight) {
  AWidth = ClampSize(AWidth);
  AHeight = ClampSize(AHeight);
  // A size that is the same after clamping returns early: the pixels stay and no change is told.
  if (AWidth == Width() && AHeight == Height()) return;
  // A size too large raises, the update closed and the bitmap as it was.
  WithinBracket([this] { BeginUpdate(); }, [this] { EndUpdate(false); },
                [&] { TBitmap::SetSize(AWidth, AHeight); });
}

void TcxBitmap::CopyBitmap(TBitmap& ASrcBitmap, DWORD ACopyMode) {
  CopyBitmap(ASrcBitmap, ClientRect(), POINT{0, 0}, ACopyMode);
}

void TcxBitmap::CopyBitmap(TBitmap& ASrcBitmap, const RECT& ADestRect, POINT ASrcTopLeft, DWORD ACopyMode) {
  // StateHandle makes the canvas's brush the selected one, which matters for the raster operations
  // that mix in a brush, as DrawShadow uses. BitBlt writes past the TBitmap object, so the change
  // has to be told by hand.
  BitBlt(Canvas().StateHandle(), ADestRect.left, ADestRect.top, ADestRect.right - ADestRect.left,
         ADestRect.bottom - ADestRect.top, ASrcBitmap.Canvas().Handle(), ASrcTopLeft.x, ASrcTopLeft.y, ACopyMode);
  Changed();
}

void TcxBitmap::Rotate(TcxRotationAngle ARotationAngle, bool AFlipVertically) {
  TcxCanvas::RotateBitmap(*this, ARotationAngle, AFlipVertically);
}

void TcxBitmap::ReadData(TStream& AStream) {
  std::vector<uint8_t> plain;
  // Both forms are accepted, whatever FCompressData says: data without the signature goes to the
  // base class from the same position.
  if (!DecompressBitmapData(AStream, plain)) {
    TBitmap::ReadData(AStream);
    return;
  }
  // Recognised data that unpacked to nothing gives an empty bitmap rather than a failed read.
  if (plain.empty()) {
    SetSize(0, 0);
    return;
  }
  TMemoryStream data(std::move(plain));
  TBitmap::ReadData(data);
}

void TcxBitmap::WriteData(TStream& AStream) {
  if (!FCompressData) {
    TBitmap::WriteData(AStream);
    return;
  }
  TMemoryStream plain;
  TBitmap::WriteData(plain);
  // From 16 bits a pixel on, an element is a whole pixel (24 bits give 3 bytes), so equal
  // neighbouring pixels form repeat runs. Below that several pixels share a byte, and single bytes
  // are compared.
  const int bits = GetBitmapBitsPerPixel(*this);
  const std::vector<uint8_t> packed = CompressBitmapData(
      std::span<const uint8_t>(plain.Memory(), std::size_t(plain.Size())), bits >= 16 ? bits / 8 : 1);
  AStream.WriteBuffer(packed.data(), packed.size());
}

// ---- TcxBitmap32

TcxBitmap32::TcxBitmap32(int AWidth, int AHeight, bool AClear) : TcxBitmap(AWidth, AHeight, TPixelFormat::pf32bit) {
  if (AClear) Clear();
}

void TcxBitmap32::GetBitmapColors(TRGBColors& AColors) { ReadBitmapPixels(*this, AColors, false); }

void TcxBitmap32::SetBitmapColors(const TRGBColors& AColors) {
  WriteBitmapPixels(*this, AColors, false);
  Changed();
}

void TcxBitmap32::Clear() {
  if (Empty()) return;
  // A black GDI fill sets all four bytes of a 32-bit pixel to zero, the alpha byte included.
  RECT r = ClientRect();
  ::FillRect(Canvas().StateHandle(), &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  Changed();
}

template <class F>
void TcxBitmap32::ForEachPixel(F&& f) {
  // The pixels are read once, changed in the array and written back with a single change told. If
  // they cannot be read, the bitmap stays as it is.
  TRGBColors colors;
  if (!ReadBitmapPixels(*this, colors, false)) return;
  for (RGBQUAD& pixel : colors) f(pixel);
  SetBitmapColors(colors);
}

// APercent is the share of brightness that is kept: 75 turns 200 into 150. Alpha is not touched.
void TcxBitmap32::Darken(int APercent) {
  ForEachPixel([APercent](RGBQUAD& p) {
    for (BYTE* c : {&p.rgbBlue, &p.rgbGreen, &p.rgbRed}) *c = BYTE(APercent * *c / 100);
  });
}

// APercent is the share of the distance to white that is kept: 75 turns 200 into 255 - 0.75 * 55 =
// 213.75, cut to 213. So 100 changes nothing and 0 gives white.
void TcxBitmap32::Lighten(int APercent) {
  ForEachPixel([APercent](RGBQUAD& p) {
    for (BYTE* c : {&p.rgbBlue, &p.rgbGreen, &p.rgbRed}) *c = BYTE(std::trunc(255 - APercent / 100.0 * (255 - *c)));
  });
}

void TcxBitmap32::Filter(TBitmap& AMaskBitmap) {
  BitBlt(Canvas().StateHandle(), 0, 0, Width(), Height(), AMaskBitmap.Canvas().Handle(), 0, 0, 0x00220326);
  Changed();
}

void TcxBitmap32::Invert() {
  HDC dc = Canvas().StateHandle();
  BitBlt(dc, 0, 0, Width(), Height(), dc, 0, 0, NOTSRCCOPY);
  Changed();
}

void TcxBitmap32::SetAlphaChannel(uint8_t AAlpha) {
  ForEachPixel([AAlpha](RGBQUAD& p) { p.rgbReserved = AAlpha; });
}

void TcxBitmap32::RecoverTransparency(TColor ATransparentColor) {
  const uint32_t rgb = ColorToQuad(ATransparentColor) & 0x00FFFFFF;
  // The colours are compared without alpha. Matching pixels become all zero; the others are made
  // opaque only where their alpha is 0, so partly transparent pixels keep theirs.
  ForEachPixel([rgb](RGBQUAD& p) {
    uint32_t value;
    std::memcpy(&value, &p, 4);
    if ((value & 0x00FFFFFF) == rgb) p = RGBQUAD{};
    else if (p.rgbReserved == 0) p.rgbReserved = 255;
  });
}

void TcxBitmap32::LoadFromStream(TStream& AStream) {
  // A load that fails closes the update without a change: the bitmap stays as it was.
  WithinBracket([this] { BeginUpdate(); }, [this] { EndUpdate(false); }, [&] {
    TBitmap::LoadFromStream(AStream);
    SetPixelFormat(TPixelFormat::pf32bit);
    Changed();  // told once at the end, whatever the load changed
  });
}

// Runs at the end of each change, so another format is noticed at the outermost EndUpdate. This is
// why LoadFromStream may pass through the loaded format inside its bracket and convert it before
// the bracket closes.
void TcxBitmap32::BitmapChanged() {
  if (PixelFormat() != TPixelFormat::pf32bit) throw EdxException(L"Wrong PixelFormat");
}

// ---- TcxAlphaBitmap

TcxAlphaBitmap::TcxAlphaBitmap(int AWidth, int AHeight, RGBQUAD ATransparentBkColor)
    : TcxBitmap32(AWidth, AHeight), FTransparentBkColor(ATransparentBkColor) {}

void TcxAlphaBitmap::Clear() {
  // The plain clear leaves alpha at zero, so a background whose alpha is not zero has to be
  // written pixel by pixel.
  if (FTransparentBkColor.rgbReserved != 0) TransformBitmap(btmClear);
  else TcxBitmap32::Clear();
}

// Makes a used bitmap ready for the next picture. SetSize keeps the old pixels when the size is
// the same, so Clear is still needed, and transparent colours left from the last use are forgotten
// first.
void TcxAlphaBitmap::RefreshImage(int AWidth, int AHeight) {
  SetSize(AWidth, AHeight);
  ClearTransparentColors();
  Clear();
}

void TcxAlphaBitmap::RecoverAlphaChannel(TColor ATransparentColor) {
  ClearTransparentColors();
  AddTransparentColor(ATransparentColor);
  // The background colour is stored with an alpha of 0, as Clear and IsTransparentPixel will then
  // use it. The transform gives every other pixel whose alpha is 0 full opacity.
  const uint32_t quad = ColorToQuad(ATransparentColor, 0);
  std::memcpy(&FTransparentBkColor, &quad, 4);
  TransformBitmap(btmCorrectBlend);
}

void TcxAlphaBitmap::AddTransparentColor(TColor AColor) {
  // Stored without the alpha byte, because IsTransparentPixel compares these colours without it.
  FTransparentPixels.push_back(ColorToQuad(AColor, 0) & 0x00FFFFFF);
}

void TcxAlphaBitmap::DrawShadow(TcxAlphaBitmap& AMaskBitmap, int AShadowSize, TColor AShadowColor,
                                bool AInflateSize) {
  const int s = AShadowSize, w = Width(), h = Height();
  // The mask on a white field, drawn onto itself moved by s: the brush colour
  // lands where the moved shape covers the white field, black elsewhere.
  TcxAlphaBitmap shadow(w + 2 * s, h + 2 * s, RGBQUAD{0xFF, 0xFF, 0xFF, 0xFF});
  shadow.Clear();
  shadow.CopyBitmap(AMaskBitmap, RECT{s, s, s + AMaskBitmap.Width(), s + AMaskBitmap.Height()}, POINT{0, 0});
  shadow.Canvas().Brush().SetColor(AShadowColor);
  shadow.CopyBitmap(shadow, RECT{s, s, s + shadow.Width(), s + shadow.Height()}, POINT{0, 0}, 0x00200F09);
  // With the background set to zero, all-zero pixels count as transparent and stay so, and
  // btmCorrectBlend makes the coloured shadow pixels opaque where their alpha is 0.
  shadow.FTransparentBkColor = RGBQUAD{};
  shadow.TransformBitmap(btmCorrectBlend);

  // Picture and shadow are put together on a field s larger each way. The shadow is read from its
  // point s, s, which skips the margin it was built with, and SRCPAINT adds its bits to the
  // picture, so it shows where the picture is zero.
  TcxAlphaBitmap result(w + s, h + s);
  result.Clear();
  result.CopyBitmap(*this, RECT{0, 0, w, h}, POINT{0, 0});
  result.CopyBitmap(shadow, result.ClientRect(), POINT{s, s}, SRCPAINT);
  // Without AInflateSize the final copy is cut to the old size, and the part of the shadow that
  // falls outside it is lost.
  if (AInflateSize) SetSize(w + s, h + s);
  CopyBitmap(result);
}

void TcxAlphaBitmap::Shade(TcxAlphaBitmap& AMaskBitmap) {
  const RECT mask = AMaskBitmap.ClientRect();
  AMaskBitmap.Canvas().CopyMode = PATINVERT;
  AMaskBitmap.CopyBitmap(AMaskBitmap, mask, POINT{0, 0}, PATINVERT);
  Canvas().CopyMode = SRCCOPY;
  CopyBitmap(AMaskBitmap, RECT{1, 1, mask.right + 1, mask.bottom + 1}, POINT{0, 0}, SRCCOPY);
  // The brush where the mask is white, the picture elsewhere.
  Canvas().CopyMode = 0x00E20746;
  Canvas().Brush().SetColor(clBtnShadow);
  CopyBitmap(AMaskBitmap, mask, POINT{0, 0}, 0x00E20746);
  TransformBitmap(btmCorrectBlend);
}

void TcxAlphaBitmap::DrawHatch(TColor AColor1, TColor AColor2, uint8_t AStep, uint8_t AAlpha1, uint8_t AAlpha2) {
  // The settings are kept in FHatchData, where TransformBitmap finds them when it runs btmHatch;
  // they have to be complete before that call.
  const uint32_t c1 = ColorToQuad(AColor1, 255), c2 = ColorToQuad(AColor2, 255);
  std::memcpy(&FHatchData.Color1, &c1, 4);
  std::memcpy(&FHatchData.Color2, &c2, 4);
  FHatchData.Alpha1 = AAlpha1;
  FHatchData.Alpha2 = AAlpha2;
  FHatchData.Step = AStep;
  TransformBitmap(btmHatch);
}

bool TcxAlphaBitmap::IsTransparentPixel(RGBQUAD APixel) const {
  uint32_t value, background;
  std::memcpy(&value, &APixel, 4);
  std::memcpy(&background, &FTransparentBkColor, 4);
  // The background must match with its alpha, while the listed colours match whatever alpha the
  // pixel has.
  return value == background ||
         std::find(FTransparentPixels.begin(), FTransparentPixels.end(), value & 0x00FFFFFF) != FTransparentPixels.end();
}

// All modes share one loop over a copy of the pixels, written back as one change. Whether a pixel
// is transparent is decided before the mode alters it, so the order of pixels does not matter.
void TcxAlphaBitmap::TransformBitmap(TcxBitmapTransformationMode AMode) {
  TRGBColors colors;
  if (!ReadBitmapPixels(*this, colors, false)) return;
  const int w = Width(), h = Height();
  auto grey = [](const RGBQUAD& p, double r, double g, double b) {
    return BYTE(std::clamp(std::nearbyint(r * p.rgbRed + g * p.rgbGreen + b * p.rgbBlue), 0.0, 255.0));
  };
  for (int x = 0; x < w; ++x)
    for (int y = 0; y < h; ++y) {
      RGBQUAD& p = colors[std::size_t(y * w + x)];
      const bool transparent = IsTransparentPixel(p);
      switch (AMode) {
        case btmDingy:
          if (transparent) break;
          // An opaque channel goes three tenths of the way to white: 155 lacks 100 and becomes
          // 185. Other pixels are scaled down with their alpha by 200 / 255, since colours already
          // multiplied by alpha must shrink along with it.
          if (p.rgbReserved == 255) {
            for (BYTE* c : {&p.rgbBlue, &p.rgbGreen, &p.rgbRed}) *c = BYTE(*c + MulDiv(255 - *c, 3, 10));
          } else {
            for (BYTE* c : {&p.rgbBlue, &p.rgbGreen, &p.rgbRed, &p.rgbReserved}) *c = BYTE(MulDiv(*c, 200, 255));
          }
          break;
        case btmGrayScale:
          if (!transparent) p.rgbRed = p.rgbGreen = p.rgbBlue = BYTE((p.rgbRed + p.rgbGreen + p.rgbBlue) / 3);
          break;
        case btmSetOpaque: p.rgbReserved = 255; break;
        case btmResetAlpha: p.rgbReserved = 0; break;
        // Transparent pixels become white and the picture all zero; the glyph drawing's shadow
        // routine looks for the black ones.
        case btmMakeMask: p = transparent ? RGBQUAD{255, 255, 255, 255} : RGBQUAD{}; break;
        // The three weights add up to one, so a grey pixel keeps its value, while a pure green of
        // 255 becomes 150. Alpha stays as it is. btmDisable works alike with other weights.
        case btmFade:
          if (!transparent) p.rgbRed = p.rgbGreen = p.rgbBlue = grey(p, 0.299, 0.587, 0.114);
          break;
        case btmDisable:
          if (!transparent) p.rgbRed = p.rgbGreen = p.rgbBlue = grey(p, 0.0729, 0.7146, 0.2125);
          break;
        // GDI drawing commonly leaves alpha at 0, which blending would treat as invisible. Such
        // pixels are made opaque unless they count as transparent.
        case btmCorrectBlend:
          if (p.rgbReserved == 0 && !transparent) p.rgbReserved = 255;
          break;
        case btmClear: p = FTransparentBkColor; break;
        case btmDirty: {
          if (transparent) break;
          // The pixel turns grey first, and the button shadow colour is then laid over it, so that
          // only differences in brightness remain, and those weakened.
          p.rgbRed = p.rgbGreen = p.rgbBlue = grey(p, 0.299, 0.587, 0.114);
          const uint32_t shadow = ColorToQuad(clBtnShadow, 0xC0);
          RGBQUAD over;
          std::memcpy(&over, &shadow, 4);
          BlendPixelPremultiplied(p, over, 238);
          break;
        }
        case btmHatch: {
          // Square cells of step pixels alternate like a chess board: with a step of 4, pixel 5, 2
          // has 1 + 0, which is odd, and takes the second colour. A step of 0 counts as 1, which
          // avoids dividing by zero.
          const int step = std::max<int>(FHatchData.Step, 1);
          if ((x / step + y / step) % 2 == 1) BlendPixelPremultiplied(p, FHatchData.Color2, FHatchData.Alpha2);
          else BlendPixelPremultiplied(p, FHatchData.Color1, FHatchData.Alpha1);
          break;
        }
      }
    }
  SetBitmapColors(colors);
}

// ---- Colour and drawing routines

namespace {

using AlphaBlendProc = BOOL(WINAPI*)(HDC, int, int, int, int, HDC, int, int, int, int, BLENDFUNCTION);

TcxGraphicsPlatform gPlatform;
// cxGraphicsUnitStart replaces both with the screen's values; until then scaling by DPI changes
// nothing.
int gPixelsPerInchX = 96, gPixelsPerInchY = 96;
HMODULE gMsImg32 = nullptr;
AlphaBlendProc gAlphaBlend = nullptr;
HBRUSH gCheckerBrush = nullptr;

// The destination area's copy, a 32-bit bitmap of R's size.
std::unique_ptr<TcxBitmap32> CopyDCAreaToBitmap32(HDC ASrcDC, const RECT& R) {
  auto bitmap = std::make_unique<TcxBitmap32>(R.right - R.left, R.bottom - R.top, true);
  BitBltRect(bitmap->Canvas().Handle(), ASrcDC, bitmap->ClientRect(), SRCCOPY, POINT{R.left, R.top});
  return bitmap;
}

double Sinc(double x) {
  if (x == 0) return 1;
  x *= std::numbers::pi;
  return std::sin(x) / x;
}

// The kernel is zero from a distance of 3 on, so each result pixel draws on three source pixels to
// either side at full size.
double Lanczos3(double x) { return std::abs(x) < 3 ? Sinc(x) * Sinc(x / 3) : 0; }

struct TContribution {
  int Index;
  int Weight;  // 8 fractional bits
};

// The source pixels and weights of the destination indices [AFrom, ATo)
// along one axis of ADest (which may pass an int).
std::vector<std::vector<TContribution>> LanczosWeights(int ASource, std::int64_t ADest, std::int64_t AFrom,
                                                       std::int64_t ATo) {
  // A side of 1 (either way) scales by dest / source: (dest - 1) / (source - 1)
  // would make a one-pixel destination infinitely wide.
  const double s = (ASource == 1 || ADest == 1) ? double(ADest) / ASource : double(ADest - 1) / (ASource - 1);
  // When shrinking, the kernel is widened by the same factor so that no source pixel is passed
  // over: a scale of 0.5 gives w 2 and a reach of 6 source pixels on each side.
  const double w = s < 1 ? 1 / s : 1, r = 3 * w;
  std::vector<std::vector<TContribution>> result;
  result.resize(std::size_t(ATo - AFrom));
  std::vector<std::pair<int, double>> taps;
  for (std::int64_t i = AFrom; i < ATo; ++i) {
    const double f = double(i) / s;
    taps.clear();
    double sum = 0;
    for (int j = int(std::floor(f - r)); j <= int(std::ceil(f + r)); ++j) {
      const double weight = Lanczos3((f - j) / w);
      if (weight == 0) continue;
      // Taps beyond an end are mirrored back: -2 reads pixel 2, and with 10 source pixels 11 reads
      // pixel 8. For a very small source the mirrored index can pass the other end, which the
      // clamp catches.
      int index = j < 0 ? -j : j >= ASource ? 2 * ASource - 1 - j : j;
      index = std::clamp(index, 0, ASource - 1);
      taps.emplace_back(index, weight);
      sum += weight;
    }
    if (sum == 0) continue;
    // The weights add up to one (256), however many a strong shrink gives: rounded
    // one by one, hundreds of small ones would each round to nothing. What each
    // rounding leaves goes on to the next.
    double carried = 0;
    for (const auto& [index, weight] : taps) {
      // Three equal weights are 85.33 each: the first rounds to 85 and carries 0.33, the second
      // reaches 85.67 and gives 86, and the third falls back to 85, so the sum is 256.
      const double exact = weight / sum * 256 + carried;
      const int rounded = int(std::nearbyint(exact));
      carried = exact - rounded;
      if (rounded != 0) result[std::size_t(i - AFrom)].push_back({index, rounded});
    }
  }
  return result;
}

// Drops the 8 fractional bits of the weights. The kernel has negative parts, so next to a sharp
// edge a sum can fall below 0 or pass 255.
uint8_t ShiftAndClamp(int ASum) { return uint8_t(std::clamp(ASum >> 8, 0, 255)); }

}  // namespace

TcxGraphicsPlatform& GraphicsPlatform() { return gPlatform; }

int GetScreenPixelsPerInch() { return gPixelsPerInchX; }
int GetScreenDPI() { return gPixelsPerInchY; }
// A resolution of 96 means no scaling; at 120 a value of 16 becomes 20.
int ScaleByScreenDPI(int AValue) { return MulDiv(AValue, GetScreenDPI(), 96); }
RECT ScaleRectByScreenDPI(const RECT& R) {
  return {ScaleByScreenDPI(R.left), ScaleByScreenDPI(R.top), ScaleByScreenDPI(R.right), ScaleByScreenDPI(R.bottom)};
}

void DeflateRectByMargins(RECT& R, const RECT& AMargins) {
  R.left += AMargins.left;
  R.top += AMargins.top;
  R.right -= AMargins.right;
  R.bottom -= AMargins.bottom;
}

bool IsBitmapNonEmpty(TBitmap* ABitmap) { return ABitmap && !ABitmap->Empty(); }

bool RectSizesEqual(const RECT& R1, const RECT& R2) {
  return R1.right - R1.left == R2.right - R2.left && R1.bottom - R1.top == R2.bottom - R2.top;
}

void BitBltRect(HDC ADestDC, HDC ASrcDC, const RECT& ADestRect, DWORD ARop, POINT ASrcTopLeft) {
  BitBlt(ADestDC, ADestRect.left, ADestRect.top, ADestRect.right - ADestRect.left, ADestRect.bottom - ADestRect.top,
         ASrcDC, ASrcTopLeft.x, ASrcTopLeft.y, ARop);
}

uint8_t ClampToByte(int AValue) { return uint8_t(std::clamp(AValue, 0, 255)); }

uint8_t RoundToByte(float AValue) { return uint8_t(std::clamp(std::nearbyint(AValue), 0.0f, 255.0f)); }

bool SameColorValue(TColor A, TColor B) { return ColorToRGB(A) == ColorToRGB(B); }

TColor MixSystemColors(int ABtnFacePercent, int AHighlightPercent, int AWindowPercent) {
  const COLORREF f = ColorToRGB(clBtnFace), h = ColorToRGB(clHighlight), w = ColorToRGB(clWindow);
  // When the button face is pure black or pure white, a mix with it is replaced by the plain
  // highlight colour, unless that is black.
  if ((f == 0 || f == 0xFFFFFF) && h != 0) return TColor(h);
  // Terms and sum in 64 bits: a percentage far past 100 saturates the channel, never wraps it.
  return MixChannels(
      [&](int cf, int ch, int cw) {
        return MulDiv64(cf, ABtnFacePercent, 100) + MulDiv64(ch, AHighlightPercent, 100) +
               MulDiv64(cw, AWindowPercent, 100);
      },
      f, h, w);
}

TColor GetLightPressedColor() {
  TWindowDC dc(nullptr);
  // The mixed colour is replaced by the nearest one the screen can show, so a fill with it comes
  // out even.
  COLORREF c = GetNearestColor(dc, ColorToRGB(MixSystemColors(14, 44, 40)));
  return TColor(c);
}

TColor GetLightHotColor() {
  TWindowDC dc(nullptr);
  // The negative share takes a little of the button face away. A channel of 200 in the face, 100
  // in the highlight and 250 in the window gives -4 + 30 + 180 = 206.
  COLORREF c = GetNearestColor(dc, ColorToRGB(MixSystemColors(-2, 30, 72)));
  return TColor(c);
}

// Both the loaded entry and the platform switch have to be there, so clearing SystemAlphaBlend in
// GraphicsPlatform() turns the system's routine off.
bool IsSystemAlphaBlendAvailable() { return gAlphaBlend != nullptr && gPlatform.SystemAlphaBlend; }

bool SystemAlphaBlend(HDC ADestDC, HDC ASrcDC, const RECT& ADestRect, const RECT& ASrcRect, uint8_t AConstantAlpha) {
  if (!IsSystemAlphaBlendAvailable()) return false;
  // AC_SRC_ALPHA makes the system use the source's own alpha, with its colours expected to be
  // multiplied by it already. A false answer, whether the routine is missing or refused the call,
  // lets BlendBitmaps32 go on in software.
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, AConstantAlpha, AC_SRC_ALPHA};
  return gAlphaBlend(ADestDC, ADestRect.left, ADestRect.top, ADestRect.right - ADestRect.left,
                     ADestRect.bottom - ADestRect.top, ASrcDC, ASrcRect.left, ASrcRect.top,
                     ASrcRect.right - ASrcRect.left, ASrcRect.bottom - ASrcRect.top, blend) != FALSE;
}

void BlendPixelPremultiplied(RGBQUAD& ADest, const RGBQUAD& ASource, uint8_t AAlpha) {
  const float a = AAlpha / 255.0f;
  // The source colours already contain their alpha, so they are scaled by AAlpha only, and k is
  // the share of the destination that shows through. With AAlpha 255, a source red of 40 with
  // alpha 51 over 100 has a k of 0.8 and gives 40 + 80 = 120.
  const float sa = a * ASource.rgbReserved;
  const float k = 1 - sa / 255.0f;
  ADest.rgbRed = RoundToByte(a * ASource.rgbRed + k * ADest.rgbRed);
  ADest.rgbGreen = RoundToByte(a * ASource.rgbGreen + k * ADest.rgbGreen);
  ADest.rgbBlue = RoundToByte(a * ASource.rgbBlue + k * ADest.rgbBlue);
  ADest.rgbReserved = RoundToByte(sa + k * ADest.rgbReserved);
}

void BlendBitmaps32(TcxBitmap32& ADest, TcxBitmap32& ASource, uint8_t AConstantAlpha) {
  if (SystemAlphaBlend(ADest.Canvas().Handle(), ASource.Canvas().Handle(), ADest.ClientRect(), ASource.ClientRect(),
                       AConstantAlpha))
    return;
  TRGBColors dest, source;
  ADest.GetBitmapColors(dest);
  ASource.GetBitmapColors(source);
  // Pixels are paired by their index, so the software path expects two bitmaps of the same size,
  // as AlphaBlendDC passes. The smaller count only keeps the loop inside both arrays.
  const std::size_t count = std::min(dest.size(), source.size());
  for (std::size_t i = 0; i < count; ++i) BlendPixelPremultiplied(dest[i], source[i], AConstantAlpha);
  ADest.SetBitmapColors(dest);
}

void AlphaBlendBitmaps(TBitmap& ADestBitmap, TBitmap& ASrcBitmap, const RECT& ADestRect, const RECT& ASrcRect,
                       bool ASmoothImage, uint8_t AConstantAlpha) {
  AlphaBlendDC(ADestBitmap.Canvas().Handle(), ASrcBitmap.Canvas().Handle(), ADestRect, ASrcRect, ASmoothImage,
               AConstantAlpha);
}

void TcxBitmap32::AlphaBlend(TcxBitmap32& ADestBitmap, const RECT& ARect, bool ASmoothImage, uint8_t AConstantAlpha) {
  AlphaBlendBitmaps(ADestBitmap, *this, ARect, ClientRect(), ASmoothImage, AConstantAlpha);
}

void StretchBitmapPlain(TBitmap& ADest, TBitmap& ASource) {
  StretchBlt(ADest.Canvas().Handle(), 0, 0, ADest.Width(), ADest.Height(), ASource.Canvas().Handle(), 0, 0,
             ASource.Width(), ASource.Height(), SRCCOPY);
}

// The part AWindow (in ADestWidth x ADestHeight) of the source resized to that whole size.
TRGBColors ResampleLanczosPart(const TRGBColors& ASource, int sw, int sh, std::int64_t ADestWidth,
                               std::int64_t ADestHeight, const RECT& AWindow) {
  const int dw = AWindow.right - AWindow.left, dh = AWindow.bottom - AWindow.top;
  // The weights are worked out for the full destination size and only for the indices in the
  // window, so the part has the same pixels as if it were cut from the whole resized picture. Rows
  // are resized first, then columns, each with its own weights.
  const auto horizontal = LanczosWeights(sw, ADestWidth, AWindow.left, AWindow.right),
             vertical = LanczosWeights(sh, ADestHeight, AWindow.top, AWindow.bottom);
  // Horizontal pass: destination width x source height.
  TRGBColors middle(std::size_t(dw) * std::size_t(sh));
  for (int y = 0; y < sh; ++y)
    for (int x = 0; x < dw; ++x) {
      int b = 0, g = 0, r = 0, a = 0;
      for (const TContribution& c : horizontal[std::size_t(x)]) {
        const RGBQUAD& p = ASource[std::size_t(y) * std::size_t(sw) + std::size_t(c.Index)];
        b += p.rgbBlue * c.Weight, g += p.rgbGreen * c.Weight, r += p.rgbRed * c.Weight, a += p.rgbReserved * c.Weight;
      }
      middle[std::size_t(y) * std::size_t(dw) + std::size_t(x)] =
          RGBQUAD{ShiftAndClamp(b), ShiftAndClamp(g), ShiftAndClamp(r), ShiftAndClamp(a)};
    }
  // The vertical pass mixes rows of the intermediate picture, which is already as wide as the
  // window.
  TRGBColors dest(std::size_t(dw) * std::size_t(dh));
  for (int y = 0; y < dh; ++y)
    for (int x = 0; x < dw; ++x) {
      int b = 0, g = 0, r = 0, a = 0;
      for (const TContribution& c : vertical[std::size_t(y)]) {
        const RGBQUAD& p = middle[std::size_t(c.Index) * std::size_t(dw) + std::size_t(x)];
        b += p.rgbBlue * c.Weight, g += p.rgbGreen * c.Weight, r += p.rgbRed * c.Weight, a += p.rgbReserved * c.Weight;
      }
      dest[std::size_t(y) * std::size_t(dw) + std::size_t(x)] =
          RGBQUAD{ShiftAndClamp(b), ShiftAndClamp(g), ShiftAndClamp(r), ShiftAndClamp(a)};
    }
  return dest;
}

void ResampleBitmapLanczos(TBitmap& ASource, TBitmap& ADest, bool AHighQuality) {
  const int sw = ASource.Width(), sh = ASource.Height(), dw = ADest.Width(), dh = ADest.Height();
  // Leaves before the scales are worked out, as those would divide by zero.
  if (sw == 0 || sh == 0 || dw == 0 || dh == 0) return;
  // On NT the system's HALFTONE mode, which averages source pixels when shrinking, is used unless
  // high quality is asked for. The stretch mode is put back because the context belongs to the
  // destination bitmap.
  if (gPlatform.WinNT && !AHighQuality) {
    HDC dc = ADest.Canvas().Handle();
    const int mode = SetStretchBltMode(dc, HALFTONE);
    StretchBlt(dc, 0, 0, dw, dh, ASource.Canvas().Handle(), 0, 0, sw, sh, SRCCOPY);
    SetStretchBltMode(dc, mode);
    return;
  }
  TRGBColors source;
  if (!ReadBitmapPixels(ASource, source, true)) return;
  WriteBitmapPixels(ADest, ResampleLanczosPart(source, sw, sh, dw, dh, RECT{0, 0, dw, dh}), true);
}

namespace {

// Whether Rect passes the bitmap of the memory context DC; Held is its part on the bitmap.
bool SourcePassesItsBitmap(HDC dc, const RECT& rect, RECT& held) {
  BITMAP info{};
  // Only a memory context has a bitmap to measure against; for any other the answer is false and
  // the rectangle is used as it is.
  if (GetObjectType(dc) != OBJ_MEMDC || !GetObjectW(GetCurrentObject(dc, OBJ_BITMAP), sizeof info, &info)) return false;
  POINT corners[2]{{0, 0}, {info.bmWidth, info.bmHeight}};
  // The bitmap's corners are in device pixels while rect is in logical units, so they are
  // converted before the two are compared. When rect lies wholly off the bitmap, held comes out
  // empty or inverted, which the caller tests.
  DPtoLP(dc, corners, 2);
  held = RECT{std::max(rect.left, corners[0].x), std::max(rect.top, corners[0].y), std::min(rect.right, corners[1].x),
              std::min(rect.bottom, corners[1].y)};
  return !EqualRect(&held, &rect);
}

}  // namespace

// Three ways lead to the destination: the system's blend, GDI+ under Wow64, or software on copies
// of both areas. The system's is used unless something speaks against it and GDI+ is present, so
// without GDI+ it is tried even when smoothing was asked for.
void AlphaBlendDC(HDC ADestDC, HDC ASrcDC, const RECT& ADestRect, const RECT& ASrcRect, bool ASmoothImage,
                  uint8_t AConstantAlpha) {
  if (IsRectEmptyOrInverted(ADestRect) || IsRectEmptyOrInverted(ASrcRect)) return;
  // A source rectangle past its bitmap holds nothing there: only the part on
  // the bitmap is copied, and blended onto the part of the destination it maps to.
  if (RECT held; SourcePassesItsBitmap(ASrcDC, ASrcRect, held)) {
    if (IsRectEmptyOrInverted(held)) return;
    // The held part is mapped with the scale of the whole: a source from -10 to 40 drawn to 0 to
    // 100 has a scale of 2, and a bitmap that starts at 0 begins 10 into it, so the destination
    // starts at 20. Rounding goes outwards, so that no edge pixel is lost.
    const double sx = (double(ADestRect.right) - ADestRect.left) / (double(ASrcRect.right) - ASrcRect.left),
                 sy = (double(ADestRect.bottom) - ADestRect.top) / (double(ASrcRect.bottom) - ASrcRect.top);
    const auto at = [](double v) { return LONG(std::clamp(v, double(INT_MIN), double(INT_MAX))); };
    const RECT dest{at(std::floor(ADestRect.left + (double(held.left) - ASrcRect.left) * sx)),
                    at(std::floor(ADestRect.top + (double(held.top) - ASrcRect.top) * sy)),
                    at(std::ceil(ADestRect.left + (double(held.right) - ASrcRect.left) * sx)),
                    at(std::ceil(ADestRect.top + (double(held.bottom) - ASrcRect.top) * sy))};
    // The held part lies on the bitmap, so the inner call does not come back here.
    AlphaBlendDC(ADestDC, ASrcDC, dest, held, ASmoothImage, AConstantAlpha);
    return;
  }
  // Smoothing makes a difference only when the picture is resized; at equal sizes the quicker ways
  // stay open.
  const bool smoothing = ASmoothImage && !RectSizesEqual(ADestRect, ASrcRect);
  const bool withoutSystem = gPlatform.Wow64 || gPlatform.Win9x || !IsSystemAlphaBlendAvailable() || smoothing;
  if (!(withoutSystem && CheckGdiPlusAvailable(false))) {
    SystemAlphaBlend(ADestDC, ASrcDC, ADestRect, ASrcRect, AConstantAlpha);
    return;
  }
  std::unique_ptr<TcxBitmap32> source = CopyDCAreaToBitmap32(ASrcDC, ASrcRect);
  if (gPlatform.Wow64) {
    // Through GDI+ on the destination (high-quality bicubic when smoothing).
    TdxGPPaintCanvas* canvas = GetSharedGdipPaintCanvas();
    WithinBracket([&] { canvas->BeginPaint(ADestDC, ADestRect); }, [&] { canvas->EndPaint(); }, [&] {
      canvas->SetInterpolationMode(smoothing ? 7 : 1);
      canvas->DrawBitmap(*source, ADestRect, AConstantAlpha);
    });
    return;
  }
  // In software: the copy of the destination's part that shows blended with
  // that part of the source resized to the whole destination rectangle.
  const RECT part = RectWithinReach(ADestDC, ADestRect, 0);
  if (IsRectEmptyOrInverted(part)) return;
  std::unique_ptr<TcxBitmap32> dest = CopyDCAreaToBitmap32(ADestDC, part);
  TcxBitmap32 sized(dest->Width(), dest->Height(), true);
  const std::int64_t dw = std::int64_t(ADestRect.right) - ADestRect.left,
                     dh = std::int64_t(ADestRect.bottom) - ADestRect.top;
  // The part's place in the destination rectangle: within it, so within an int.
  const RECT window{LONG(std::int64_t(part.left) - ADestRect.left), LONG(std::int64_t(part.top) - ADestRect.top),
                    LONG(std::int64_t(part.right) - ADestRect.left), LONG(std::int64_t(part.bottom) - ADestRect.top)};
  // When the whole rectangle shows, the source is resized in one go. Otherwise only the pixels of
  // the window are worked out, so the cost follows what shows and not the full destination.
  if (EqualRect(&part, &ADestRect)) {
    if (smoothing) ResampleBitmapLanczos(*source, sized, true);
    else StretchBitmapPlain(sized, *source);
  } else if (TRGBColors pixels; ReadBitmapPixels(*source, pixels, true)) {
    const int sw = source->Width(), sh = source->Height();
    if (smoothing) {
      WriteBitmapPixels(sized, ResampleLanczosPart(pixels, sw, sh, dw, dh, window), true);
    } else {
      // The source pixel under each destination pixel's centre.
      TRGBColors nearest(std::size_t(sized.Width()) * std::size_t(sized.Height()));
      for (int y = 0; y < sized.Height(); ++y) {
        // Counting in doubled units keeps the half of the pixel's centre in whole numbers. With 2
        // rows drawn to 4, row 1 reads 3 * 2 / 8 = 0 and row 2 reads 5 * 2 / 8 = 1.
        const std::int64_t sy = std::min<std::int64_t>((2 * (std::int64_t(window.top) + y) + 1) * sh / (2 * dh), sh - 1);
        for (int x = 0; x < sized.Width(); ++x) {
          const std::int64_t sx =
              std::min<std::int64_t>((2 * (std::int64_t(window.left) + x) + 1) * sw / (2 * dw), sw - 1);
          nearest[std::size_t(y) * std::size_t(sized.Width()) + std::size_t(x)] =
              pixels[std::size_t(sy) * std::size_t(sw) + std::size_t(sx)];
        }
      }
      WriteBitmapPixels(sized, nearest, true);
    }
  }
  // The blend happens on the copy of the destination, so the screen changes in a single copy.
  BlendBitmaps32(*dest, sized, AConstantAlpha);
  BitBltRect(ADestDC, dest->Canvas().Handle(), part, SRCCOPY);
}

bool GetTextExtentOnDC(HDC ADC, const WideString& AText, SIZE& ASize, int ALength) {
  ASize = SIZE{};
  // A negative length stands for the whole text. The size is zeroed first, so a failed call leaves
  // no old values in it.
  const int length = ALength < 0 ? int(AText.size()) : ALength;
  return GetTextExtentPoint32W(ADC, AText.c_str(), length, &ASize) != FALSE;
}

int DrawTextOnDC(HDC ADC, const WideString& AText, RECT& R, int ABkMode, TColor ATextColor, int ALength,
                 UINT AFormat) {
  // An empty text still reaches DrawTextW, so a call that calculates the rectangle works on R in
  // that case too.
  if (AText.empty()) return DrawTextW(ADC, L"", 0, &R, AFormat);
  // clDefault keeps the context's text colour; CLR_INVALID then records that there is nothing to
  // put back.
  const COLORREF oldColor = ATextColor != clDefault ? SetTextColor(ADC, ColorToRGB(ATextColor)) : CLR_INVALID;
  const int oldMode = SetBkMode(ADC, ABkMode);
  const int result = DrawTextW(ADC, AText.c_str(), ALength < 0 ? int(AText.size()) : ALength, &R, AFormat);
  SetBkMode(ADC, oldMode);
  if (oldColor != CLR_INVALID) SetTextColor(ADC, oldColor);
  return result;
}

bool TextOutOnDC(HDC ADC, const WideString& AText, POINT AOrigin, int ALength, UINT AOptions, const RECT* AClipRect) {
  return ExtTextOutW(ADC, AOrigin.x, AOrigin.y, AOptions, AClipRect, AText.c_str(),
                     UINT(ALength < 0 ? int(AText.size()) : ALength), nullptr) != FALSE;
}

int GetDCTextHeight(HDC ADC) {
  TEXTMETRICW metric{};
  GetTextMetricsW(ADC, &metric);
  return metric.tmHeight;
}

int DrawTextOnCanvas(TCanvas& ACanvas, const WideString& AText, RECT R, TColor ATextColor, UINT AFormat) {
  return DrawTextOnDC(ACanvas.StateHandle(), AText, R, TRANSPARENT, ATextColor, -1, AFormat);
}

int DrawRotatedText(TcxCanvas& ACanvas, const WideString& AText, const RECT& ADestRect,
                    TcxRotationAngle ARotationAngle, TColor ATextColor, UINT AFormat) {
  if (ARotationAngle == ra0) return DrawTextOnCanvas(*ACanvas.Canvas(), AText, ADestRect, ATextColor, AFormat);
  // Only the part that shows is buffered and turned upright. The text is laid out in the whole
  // upright rectangle, the buffer's origin moved to the part's place in it, so that the system
  // places it with the very numbers the whole would take; then the part is turned back.
  const std::int64_t width = std::int64_t(ADestRect.right) - ADestRect.left;
  const std::int64_t height = std::int64_t(ADestRect.bottom) - ADestRect.top;
  RECT shown{};
  if (width <= 0 || height <= 0 || !ShownBox(ACanvas.Handle(), shown)) return 0;
  // The shown part is counted from the rectangle's corner and cut to it, so all four values lie
  // between 0 and the sides.
  const std::int64_t x0 = std::max<std::int64_t>(ADestRect.left, shown.left) - ADestRect.left;
  const std::int64_t y0 = std::max<std::int64_t>(ADestRect.top, shown.top) - ADestRect.top;
  const std::int64_t x1 = std::min<std::int64_t>(ADestRect.right, shown.right) - ADestRect.left;
  const std::int64_t y1 = std::min<std::int64_t>(ADestRect.bottom, shown.bottom) - ADestRect.top;
  if (x1 <= x0 || y1 <= y0) return 0;
  // The part's top-left in the upright picture, and that picture's size.
  std::int64_t ux = 0, uy = 0, uw = width, uh = height;
  // For raPlus90 on a rectangle 100 wide and 40 high, of which x 20 to 50 shows at full height,
  // the upright picture is 40 wide and 100 high, and the part begins at column 40 - 40 = 0, row
  // 20.
  switch (ARotationAngle) {
    case raPlus90: ux = height - y1, uy = x0, uw = height, uh = width; break;
    case raMinus90: ux = y0, uy = width - x1, uw = height, uh = width; break;
    default: ux = width - x1, uy = height - y1; break;
  }
  const auto within = [](std::int64_t v) { return int(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX)); };
  const int w = int(x1 - x0), h = int(y1 - y0);
  const int left = int(ADestRect.left + x0), top = int(ADestRect.top + y0);
  TcxBitmap bitmap(w, h, TPixelFormat::pf32bit);
  // What is on the canvas is copied in first and turned with the buffer, so the text, drawn with a
  // transparent background, keeps it behind the letters.
  BitBltRect(bitmap.Canvas().Handle(), ACanvas.Handle(), bitmap.ClientRect(), SRCCOPY, POINT{left, top});
  // The opposite of each angle, indexed by the angle itself: the quarter turns undo each other and
  // a half turn undoes itself.
  static constexpr TcxRotationAngle kUpright[] = {ra0, raMinus90, raPlus90, ra180};
  bitmap.Rotate(kUpright[ARotationAngle]);
  bitmap.Canvas().Font().Assign(ACanvas.Font());
  int result = 0;
  {
    HDC dc = bitmap.Canvas().StateHandle();
    // The moved origin is undone at the end of the block, so the turning and the final copy work
    // from 0, 0 again.
    const TSavedDC saved(dc);
    SetWindowOrgEx(dc, within(ux), within(uy), nullptr);
    result = DrawTextOnCanvas(bitmap.Canvas(), AText, RECT{0, 0, within(uw), within(uh)}, ATextColor, AFormat);
  }
  bitmap.Rotate(ARotationAngle);
  BitBltRect(ACanvas.Canvas()->StateHandle(), bitmap.Canvas().Handle(), RECT{left, top, left + w, top + h}, SRCCOPY);
  return result;
}

// Finds the narrowest width at which the text, wrapped at words, stays within ARowCount rows. A
// single row is just measured, without wrapping.
RECT GetTextRectForRowCount(HDC ADC, const WideString& AText, int ARowCount, bool AReturnMaxRectHeight) {
  auto measure = [&](int width, UINT flags) {
    RECT r{0, 0, width, 0};
    DrawTextW(ADC, AText.c_str(), int(AText.size()), &r, DT_CALCRECT | flags);
    return r;
  };
  if (ARowCount == 1) return measure(0, DT_SINGLELINE);
  const int limit =
      ARowCount <= 0 ? 32000 : ClampSize(std::int64_t(ARowCount) * GetDCTextHeight(ADC), 0, INT_MAX);
  constexpr UINT kWrap = DT_WORDBREAK | DT_NOFULLWIDTHCHARBREAK;
  auto height = [&](int width) {
    RECT r = measure(width, kWrap);
    return r.bottom - r.top;
  };
  // The narrowest useful width is that of the widest piece that cannot be broken, found by
  // measuring at one pixel; the widest is the whole text on one line.
  int lo = measure(1, kWrap).right, hi = measure(0, DT_SINGLELINE).right;
  // Wrapped text gets no higher as it gets wider, so the width is found by halving: with 20 and
  // 100 the first try is 60, and if the text is too high there, 60 becomes the lower end. hi is
  // not measured until the end.
  while (hi - lo > 1) {
    const int mid = (lo + hi) / 2;
    if (height(mid) > limit) lo = mid;
    else hi = mid;
  }
  RECT result = measure(lo, kWrap);
  // lo is measured first, since the smallest width may already do; if it is too high, its
  // neighbour hi is taken.
  if (result.bottom - result.top > limit) result = measure(hi, kWrap);
  // Gives the full height allowed for the rows instead of the height the text needs.
  if (AReturnMaxRectHeight) result.bottom = limit;
  return result;
}

SIZE GetTextSizeOnDC(HDC ADC, const WideString& AText) {
  RECT r = GetTextRectForRowCount(ADC, AText, 1);
  return {r.right - r.left, r.bottom - r.top};
}

SIZE GetCurrentCursorSize() {
  // The system's cursor size is the answer whenever the cursor's picture cannot be read.
  SIZE size{GetSystemMetrics(SM_CXCURSOR), GetSystemMetrics(SM_CYCURSOR)};
  ICONINFO info{};
  if (!GetIconInfo(GetCursor(), &info)) return size;
  BITMAP mask{};
  if (info.hbmMask && GetObjectW(info.hbmMask, sizeof mask, &mask) && mask.bmBitsPixel == 1 && mask.bmWidth > 0) {
    // The AND half (and for a colour-less cursor the XOR half below it).
    const bool colourless = info.hbmColor == nullptr;
    const int rows = colourless ? mask.bmHeight / 2 : mask.bmHeight;
    // Bitmap rows are padded to 32 bits, so a mask 33 pixels wide takes 8 bytes a row.
    const int stride = ((mask.bmWidth + 31) / 32) * 4;
    std::vector<uint8_t> bits(std::size_t(stride) * std::size_t(mask.bmHeight));
    // BITMAPINFO declares a single colour entry, but a one-bit picture gets two written, so the
    // structure is laid out here with room for both.
    struct {
      BITMAPINFOHEADER Header;
      RGBQUAD Colors[2];
    } bmi{};
    // The negative height asks for the rows from the top down, so row 0 in bits is the top row.
    bmi.Header = {sizeof(BITMAPINFOHEADER), mask.bmWidth, -mask.bmHeight, 1, 1, BI_RGB, 0, 0, 0, 0, 0};
    TWindowDC dc(nullptr);
    const bool read = GetDIBits(dc, info.hbmMask, 0, UINT(mask.bmHeight), bits.data(),
                                reinterpret_cast<BITMAPINFO*>(&bmi), DIB_RGB_COLORS) != 0;
    if (read) {
      auto rowHolds = [&](int row, bool xorHalf) {
        const uint8_t* line = bits.data() + std::size_t(row) * std::size_t(stride);
        // In the AND half a set bit leaves the screen as it is, so a byte other than 0xFF holds
        // ink. In the XOR half a set bit inverts the screen, so a byte other than 0 does.
        for (int i = 0; i < (mask.bmWidth + 7) / 8; ++i)
          if (xorHalf ? line[i] != 0 : line[i] != 0xFF) return true;
        return false;
      };
      int last = -1;
      for (int row = 0; row < rows; ++row)
        if (rowHolds(row, false)) last = row;
      // A cursor that only inverts the screen has nothing in its AND half; its rows are then
      // looked up in the XOR half.
      if (last < 0 && colourless)
        for (int row = 0; row < rows; ++row)
          if (rowHolds(rows + row, true)) last = row;
      size.cx = mask.bmWidth;
      // A hot spot below the last row with ink leaves nothing below it.
      size.cy = std::max(0, last + 1 - int(info.yHotspot));
    }
  }
  // GetIconInfo makes new bitmaps for the caller, who has to delete them.
  if (info.hbmMask) DeleteObject(info.hbmMask);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  return size;
}

namespace {
// The parents whose painting is under way; PaintParentIntoCanvas refuses to start on one of them
// again.
std::vector<TWinControl*> gParentsBeingPainted;
}

// Has a control paint itself into another context by sending it the paint messages. ABounds is the
// part wanted in the control's own coordinates, and its corner is made to land on AOrigin. A
// control without a window handle, or one being destroyed, is left out.
void PaintControlTo(TWinControl* AControl, TcxCanvas& ACanvas, POINT AOrigin, TWinControl* AExcludedControl,
                    bool ANonClient, bool APaintChildren, const RECT& ABounds) {
  if (!AControl || AControl->IsDestroying() || !AControl->HandleAllocated()) return;
  HWND window = AControl->Handle();
  ACanvas.SaveDC();
  TFinally restore([&] { ACanvas.RestoreDC(); });
  HDC dc = ACanvas.Handle();
  MoveWindowOrg(dc, AOrigin.x - ABounds.left, AOrigin.y - ABounds.top);
  ACanvas.IntersectClipRect(ABounds);
  HRGN windowRegion = CreateRectRgn(0, 0, 0, 0);
  TFinally dropRegion([&] {
    if (windowRegion) DeleteObject(windowRegion);
  });
  const int regionKind = GetWindowRgn(window, windowRegion);
  // A window without a region of its own gives another answer and needs no further clipping. The
  // combined clip is set without considering a null region, and SetClipRegion deletes the new
  // object.
  if (regionKind == SIMPLEREGION || regionKind == COMPLEXREGION) {
    auto* region = new TcxRegion(windowRegion);  // the region's own from here
    windowRegion = nullptr;
    ACanvas.SetClipRegion(region, roIntersect);
  }
  if (ACanvas.RectVisible(ABounds)) {
    const TControlState state = AControl->ControlState();
    // The flag is set only while the messages are handled, and the state read before is then put
    // back whole.
    AControl->SetControlState(state | csPaintCopy);
    TFinally copyEnds([&] { AControl->SetControlState(state); });
    ACanvas.SaveState();
    TFinally restoreState([&] { ACanvas.RestoreState(); });
    // When only the client area is wanted, the origin moves to it, because client painting counts
    // from the client area's corner.
    if (!ANonClient) {
      const POINT offset = GetWindowClientOffset(window);
      MoveWindowOrg(dc, offset.x, offset.y);
    }
    const WPARAM context = reinterpret_cast<WPARAM>(dc);
    if (AControl->DoubleBuffered()) SendMessageW(window, WM_ERASEBKGND, context, LPARAM(context));
    if (ANonClient) {
      SendMessageW(window, WM_PRINT, context, PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND);
      SendMessageW(window, WM_NCPAINT, 0, 0);
    } else {
      SendMessageW(window, WM_PRINT, context, PRF_CLIENT | PRF_ERASEBKGND);
    }
  }
  // Children are painted after their parent and so lie over it, each with its frame. A child at
  // 30, 10 to 80, 30 gets AOrigin 30, 10 and the bounds 0, 0 to 50, 20. Those that are hidden, out
  // of view or equal to AExcludedControl are passed over, together with their own children.
  if (APaintChildren)
    for (int i = 0; i < AControl->ControlCount(); ++i) {
      auto* child = dynamic_cast<TWinControl*>(AControl->Controls(i));
      if (!child || child == AExcludedControl || !child->HandleAllocated() || !child->Visible()) continue;
      const RECT bounds = child->BoundsRect();
      if (!ACanvas.RectVisible(bounds)) continue;
      PaintControlTo(child, ACanvas, POINT{bounds.left, bounds.top}, AExcludedControl, true, APaintChildren,
                     OffsetRectBy(bounds, bounds.left, bounds.top, false));
    }
}

void PaintParentIntoCanvas(TWinControl* AControl, TcxCanvas& ACanvas, const RECT& R, bool APaintChildren) {
  if (!AControl || !AControl->Parent()) return;
  TWinControl* parent = AControl->Parent();
  // Painting a parent can lead a child to ask for its parent's background again. A parent already
  // on the list returns at once, which ends the circle.
  if (std::find(gParentsBeingPainted.begin(), gParentsBeingPainted.end(), parent) != gParentsBeingPainted.end())
    return;
  gParentsBeingPainted.push_back(parent);
  try {
    // R is in the control's coordinates and is turned into the parent's. The control itself is
    // excluded, so it is not painted into its own background.
    const RECT mapped = MapWindowRect(AControl->Handle(), parent->Handle(), R, true);
    PaintControlTo(parent, ACanvas, POINT{0, 0}, AControl, false, APaintChildren, mapped);
  } catch (...) {
    // The entry is removed on this way out too; left behind, it would block each later painting of
    // that parent.
    std::erase(gParentsBeingPainted, parent);
    throw;
  }
  std::erase(gParentsBeingPainted, parent);
  if (gParentsBeingPainted.empty()) gParentsBeingPainted.shrink_to_fit();
}

void DrawControlParentBackground(TWinControl* AControl, TcxCanvas& ACanvas, const RECT& R) {
  if (!AControl) return;
  // The parent is painted by hand when it is double buffered or when themes are not loaded;
  // otherwise the theme service draws the background.
  if ((AControl->Parent() && AControl->Parent()->DoubleBuffered()) || !IsUxThemeLoaded())
    PaintParentIntoCanvas(AControl, ACanvas, R, false);
  else
    DrawThemeParentBackground(AControl->Handle(), ACanvas.Handle(), &R);
}

namespace {
AlphaBlendEntry gAlphaBlendEntry() { return gAlphaBlend; }
}  // namespace

HBRUSH CheckerPatternBrush() { return gCheckerBrush; }

// The brushes belong to the system and must not be deleted. An index outside 0 to 30 gives null.
HBRUSH SystemColorBrush(int AIndex) { return AIndex >= 0 && AIndex <= 30 ? GetSysColorBrush(AIndex) : nullptr; }

// ---- Shared canvases

namespace {

// A canvas on the desktop's cached device context.
class TScreenDCCanvas : public TCanvas {
public:
  TVK_CLASS(TScreenDCCanvas, TCanvas)
  ~TScreenDCCanvas() override { FreeHandle(); }
  // The canvas gives up the handle before the context is released, so it never holds one that is
  // no longer valid. The next use gets a new context through CreateHandle.
  void FreeHandle() {
    if (!FDeviceContext) return;
    SetHandle(nullptr);
    ReleaseDC(FWindowHandle, FDeviceContext);
    FDeviceContext = nullptr;
    FWindowHandle = nullptr;
  }

protected:
  void CreateHandle() override {
    FWindowHandle = GetDesktopWindow();
    // DCX_LOCKWINDOWUPDATE lets the drawing through even while LockWindowUpdate holds other output
    // back.
    FDeviceContext = GetDCEx(FWindowHandle, nullptr, DCX_CACHE | DCX_LOCKWINDOWUPDATE);
    SetHandle(FDeviceContext);
  }

private:
  HDC FDeviceContext = nullptr;
  HWND FWindowHandle = nullptr;
};

}  // namespace

TcxScreenCanvas::TcxScreenCanvas() : TcxCanvas(nullptr), FScreen(std::make_unique<TScreenDCCanvas>()) {
  // FScreen is made only after the base class, so the base starts with null and gets its canvas
  // here.
  SetCanvas(FScreen.get());
}

TcxScreenCanvas::~TcxScreenCanvas() { Dormant(); }

// Releases the desktop's context between uses; the canvas object stays, and so do its font and
// brush settings.
void TcxScreenCanvas::Dormant() { static_cast<TScreenDCCanvas*>(FScreen.get())->FreeHandle(); }

TcxPaintCanvas::~TcxPaintCanvas() {
  while (!FStates.empty()) EndPaint();
}

void TcxPaintCanvas::BeginPaint(HDC ADC) {
  // Until the state is pushed for EndPaint, a failure lets go of the
  // context and restores it, in EndPaint's order.
  TSavedDC saved(ADC);
  auto own = std::make_unique<TCanvas>();
  own->SetHandle(ADC);
  AdoptDCObjects(*own, ADC);
  TCanvas* canvas = own.get();
  // The entry goes in with a state of 0, and the real number follows once push_back has succeeded.
  // Until then the local object still restores the context.
  FStates.push_back({Canvas(), 0, std::move(own)});
  FStates.back().SaveDC = saved.Release();
  SetCanvas(canvas);
  SaveState();
}

void TcxPaintCanvas::BeginPaint(TCanvas* ACanvas) {
  // The canvas belongs to the caller. The empty Own tells EndPaint that there is no context of its
  // own to restore.
  FStates.push_back({Canvas(), 0, nullptr});
  SetCanvas(ACanvas);
  SaveState();
}

// Undoes BeginPaint from back to front: the canvas's state, then for a bare context the temporary
// canvas and the context's saved state, and last the canvas that was current before. Pairs can
// therefore nest, and a call without a BeginPaint does nothing.
void TcxPaintCanvas::EndPaint() {
  if (FStates.empty()) return;
  RestoreState();
  TPaintState state = std::move(FStates.back());
  FStates.pop_back();
  if (state.Own) {
    // The handle is read before the canvas that holds it is destroyed, and the context is restored
    // only when no canvas uses it any more.
    HDC dc = state.Own->Handle();
    state.Own.reset();
    ::RestoreDC(dc, state.SaveDC);
  }
  SetCanvas(state.PrevCanvas);
}

// ---- Small routines, bitmap creation, object data

bool IsImageIndexValid(TCustomImageList* AImages, int AIndex) {
  return AImages && AIndex >= 0 && AIndex < AImages->Count();
}

void ReplaceImageListLink(TCustomImageList* AValue, TCustomImageList*& AField, TChangeLink* AChangeLink,
                          TComponent* ANotifyComponent, std::initializer_list<const TObject*> AOtherFields) {
  // Setting the same list again does nothing, so no second registration is made and no change is
  // told.
  if (AValue == AField) return;
  if (AField) {
    if (ANotifyComponent) ANotifyComponent->ReleaseFreeNotification(AField, AOtherFields);
    if (AChangeLink) AField->UnRegisterChanges(AChangeLink);
  }
  AField = AValue;
  if (AValue) {
    if (AChangeLink) AValue->RegisterChanges(AChangeLink);
    if (ANotifyComponent) AValue->FreeNotification(ANotifyComponent);
  }
  // Told last, with the field already holding the new list, so a handler that reads the field sees
  // the new one. Setting the field to null tells a change as well.
  if (AChangeLink) AChangeLink->Change();
}

// Character set, name, height, pitch and style go back to those of a new TFont; the colour is not
// reset.
void ResetFontToDefault(TFont& AFont) {
  const TFont defaults;
  AFont.SetCharset(defaults.Charset());
  AFont.SetName(defaults.Name());
  AFont.SetHeight(defaults.Height());
  AFont.SetPitch(defaults.Pitch());
  AFont.SetStyle(defaults.Style());
}

void SetBitmapFormatAndSize(TBitmap& ABitmap, int AWidth, int AHeight, TPixelFormat APixelFormat) {
  ABitmap.SetPixelFormat(APixelFormat);
  ABitmap.SetWidth(AWidth);
  ABitmap.SetHeight(AHeight);
}

std::unique_ptr<TBitmap> CreateBitmapOfSize(int AWidth, int AHeight, TPixelFormat APixelFormat) {
  auto bitmap = std::make_unique<TBitmap>();
  SetBitmapFormatAndSize(*bitmap, AWidth, AHeight, APixelFormat);
  return bitmap;
}

std::unique_ptr<TBitmap> CreateBitmapOfSize(const RECT& ARect, TPixelFormat APixelFormat) {
  return CreateBitmapOfSize(ARect.right - ARect.left, ARect.bottom - ARect.top, APixelFormat);
}

// GetObjectW answers how many bytes it wrote. Anything but the full size, as for an invalid
// handle, counts as a failure, and the caller should not use AData then. The three routines below
// work alike.
bool GetBitmapObjectData(HBITMAP AHandle, BITMAP& AData) {
  return GetObjectW(AHandle, sizeof AData, &AData) == int(sizeof AData);
}
bool GetBrushObjectData(HBRUSH AHandle, LOGBRUSH& AData) {
  return GetObjectW(AHandle, sizeof AData, &AData) == int(sizeof AData);
}
bool GetFontObjectData(HFONT AHandle, LOGFONTW& AData) {
  return GetObjectW(AHandle, sizeof AData, &AData) == int(sizeof AData);
}
bool GetPenObjectData(HPEN AHandle, LOGPEN& AData) {
  return GetObjectW(AHandle, sizeof AData, &AData) == int(sizeof AData);
}

void InvalidateWindowRect(HWND AWnd, const RECT& R, bool AEraseBackground) { InvalidateRect(AWnd, &R, AEraseBackground); }
void InvalidateWindow(HWND AWnd, bool AEraseBackground) { InvalidateRect(AWnd, nullptr, AEraseBackground); }

// Answers 0 once the unit's shut-down has begun. The shared canvas takes over AFont, and its
// desktop context is released again at the end.
int GetFontTextHeight(TFont& AFont) {
  TcxScreenCanvas* canvas = GetScreenCanvas();
  if (!canvas) return 0;
  canvas->Font().Assign(AFont);
  const int height = GetDCTextHeight(canvas->Canvas()->StateHandle());
  canvas->Dormant();
  return height;
}

void CopyBitmapToDC(HDC ADC, TBitmap& ABitmap, const RECT& ADestRect, DWORD ARop, POINT ASrcTopLeft) {
  // On Win9x a bitmap of fewer bits goes to a 32-bit device by way of a 32-bit copy whose alpha
  // bytes are set to zero, so that no stray values reach the device.
  if (gPlatform.Win9x && GetDeviceCaps(ADC, BITSPIXEL) == 32 && GetBitmapBitsPerPixel(ABitmap) < 32) {
    TcxAlphaBitmap copy(ADestRect.right - ADestRect.left, ADestRect.bottom - ADestRect.top);
    BitBltRect(copy.Canvas().Handle(), ABitmap.Canvas().Handle(), copy.ClientRect(), SRCCOPY, ASrcTopLeft);
    copy.TransformBitmap(btmResetAlpha);
    BitBltRect(ADC, copy.Canvas().Handle(), ADestRect, ARop);
    return;
  }
  BitBltRect(ADC, ABitmap.Canvas().Handle(), ADestRect, ARop, ASrcTopLeft);
}

// ---- Glyph drawing

TcxDrawImageHook DrawImageHook = nullptr;

namespace glyph_drawing {

// Work bitmaps kept between calls, made on first use and deleted in cxGraphicsUnitStop. A second
// drawing started while one is under way would overwrite them.
TcxAlphaBitmap* gSharedDraw = nullptr;
TcxAlphaBitmap* gSharedImage = nullptr;
TcxAlphaBitmap* gSharedMask = nullptr;

TcxAlphaBitmap& PrepareSharedAlphaBitmap(TcxAlphaBitmap*& AField, int AWidth, int AHeight) {
  if (!AField) AField = new TcxAlphaBitmap(AWidth, AHeight);
  // Also run on a new bitmap, so the result has the size asked for, is cleared and has no
  // transparent colours left from an earlier picture.
  AField->RefreshImage(AWidth, AHeight);
  return *AField;
}

// ASource's picture into the top-left of ADest (32-bit sources keep their alpha).
void CopyPictureInto(TcxAlphaBitmap& ADest, TBitmap& ASource) {
  BitBlt(ADest.Canvas().Handle(), 0, 0, ASource.Width(), ASource.Height(), ASource.Canvas().Handle(), 0, 0, SRCCOPY);
}

// The picture's silhouette (from AMask) in AColor on ADraw, offset by ASize, or
// with AInflate stamped at every offset from 0 to ASize.
void DrawShadow(TcxAlphaBitmap& ADraw, TcxAlphaBitmap& AMask, const RECT& AGlyphRect, TColor AColor, int ASize,
                bool AInflate, bool AMaskHasAlpha) {
  TRGBColors draw, mask;
  if (!ReadBitmapPixels(ADraw, draw, true) || !ReadBitmapPixels(AMask, mask, true)) return;
  const int dw = ADraw.Width(), dh = ADraw.Height(), mw = AMask.Width(), mh = AMask.Height();
  const uint32_t quad = ColorToQuad(AColor, 255);
  RGBQUAD shade;
  std::memcpy(&shade, &quad, 4);
  // Without AInflate both loops run once, at the offset ASize. With it and a size of 2, each
  // picture pixel is stamped at 3 * 3 = 9 offsets, which spreads the silhouette to the right and
  // downwards.
  const int first = AInflate ? 0 : ASize;
  for (int y = 0; y < mh; ++y)
    for (int x = 0; x < mw; ++x) {
      const RGBQUAD& m = mask[std::size_t(y) * std::size_t(mw) + std::size_t(x)];
      // A mask with alpha marks the picture by any alpha above 0. Without alpha it comes from
      // btmMakeMask, where the picture is black and the rest white.
      const bool picture = AMaskHasAlpha ? m.rgbReserved != 0 : (m.rgbRed | m.rgbGreen | m.rgbBlue) == 0;
      if (!picture) continue;
      for (int dy = first; dy <= ASize; ++dy)
        for (int dx = first; dx <= ASize; ++dx) {
          const int tx = AGlyphRect.left + x + dx, ty = AGlyphRect.top + y + dy;
          // The glyph may lie partly outside the buffer, which holds only the shown part, so each
          // stamp is tested.
          if (tx >= 0 && ty >= 0 && tx < dw && ty < dh) draw[std::size_t(ty) * std::size_t(dw) + std::size_t(tx)] = shade;
        }
    }
  WriteBitmapPixels(ADraw, draw, true);
}

}  // namespace glyph_drawing

TcxSharedAlphaBitmaps SharedAlphaBitmaps() {
  return {glyph_drawing::gSharedDraw, glyph_drawing::gSharedImage, glyph_drawing::gSharedMask};
}

// A glyph that is not empty goes before the image list. The background is put into a buffer, the
// picture prepared beside it with a mask of its transparent places, the draw mode applied, the
// picture blended into the buffer, and the buffer copied to ADC in one step.
void DrawGlyphOrImage(HDC ADC, const RECT& AGlyphRect, const RECT& ADrawRect, TBitmap* AGlyph,
                      TCustomImageList* AImages, int AImageIndex, int ADrawMode, bool ASmoothImage, HBRUSH ABrush,
                      TColor ATransparentColor, bool AUseGlyphTransparentColor) {
  using namespace glyph_drawing;
  const bool useGlyph = IsBitmapNonEmpty(AGlyph);
  if (!useGlyph && !IsImageIndexValid(AImages, AImageIndex)) return;
  // Only the part of the draw rectangle that shows is buffered, the glyph
  // placed where it lies in the whole: a program's rectangle may be far
  // larger than the surface.
  RECT shown{};
  if (!ShownBox(ADC, shown) || !IntersectRect(&shown, &shown, &ADrawRect)) return;
  const std::int64_t dw = std::int64_t(shown.right) - shown.left, dh = std::int64_t(shown.bottom) - shown.top;
  if (dw > kMaxSize || dh > kMaxSize) return;
  TcxAlphaBitmap& draw = PrepareSharedAlphaBitmap(gSharedDraw, int(dw), int(dh));
  const RECT client = draw.ClientRect();
  // With a brush the buffer starts filled with it; otherwise it starts as a copy of what the
  // surface shows, so transparent places keep that.
  if (ABrush) ::FillRect(draw.Canvas().Handle(), &client, ABrush);
  else BitBltRect(draw.Canvas().Handle(), ADC, client, SRCCOPY, POINT{shown.left, shown.top});
  const auto relative = [](LONG AValue, LONG AOrigin) {
    return LONG(ClampSize(std::int64_t(AValue) - AOrigin, INT_MIN, INT_MAX));
  };
  RECT glyphRect{relative(AGlyphRect.left, shown.left), relative(AGlyphRect.top, shown.top),
                 relative(AGlyphRect.right, shown.left), relative(AGlyphRect.bottom, shown.top)};
  // A hook that answers true has drawn the picture itself; the buffer is still copied to the
  // surface afterwards.
  if (!(DrawImageHook && DrawImageHook(draw.cxCanvas(), AImages, AImageIndex, ADrawMode, glyphRect, AGlyph))) {
    const int iw = useGlyph ? AGlyph->Width() : AImages->Width();
    const int ih = useGlyph ? AGlyph->Height() : AImages->Height();
    TcxAlphaBitmap& image = PrepareSharedAlphaBitmap(gSharedImage, iw, ih);
    if (useGlyph) CopyPictureInto(image, *AGlyph);
    else TcxImageList::GetImageInfo(AImages, AImageIndex, &image, nullptr);
    // Alpha is believed only when the source can carry it and some pixel uses it. Otherwise the
    // picture is made opaque, and what is transparent is found from the list's mask and the
    // transparent colours.
    const bool hasAlpha = (!useGlyph || GetBitmapBitsPerPixel(*AGlyph) == 32) && image.IsAlphaUsed();
    if (!hasAlpha) image.TransformBitmap(btmSetOpaque);
    TcxAlphaBitmap& mask = PrepareSharedAlphaBitmap(gSharedMask, iw, ih);
    CopyPictureInto(mask, image);
    if (!hasAlpha) {
      if (!useGlyph) {
        // An image list brings its own mask, which is applied before colours are compared.
        TcxAlphaBitmap listMask(iw, ih);
        TcxImageList::GetImageInfo(AImages, AImageIndex, nullptr, &listMask);
        listMask.TransformBitmap(btmCorrectBlend);
        mask.Filter(listMask);
      }
      if (ATransparentColor != clNone) mask.AddTransparentColor(ATransparentColor);
      if (AUseGlyphTransparentColor && useGlyph) mask.AddTransparentColor(AGlyph->TransparentColor());
      // The transparent colours have to be added before this step, which decides by them what
      // becomes white and what becomes the black of the picture. The finished mask is then applied
      // to the picture.
      mask.TransformBitmap(btmMakeMask);
      image.Filter(mask);
    }
    uint8_t alpha = 255;
    switch (ADrawMode) {
      case idmDisabled:
        // A picture with alpha turns grey and is laid on at 151 of 255, about 59 percent. One
        // without alpha gets the greyed shadow look with a light copy one pixel to the right and
        // below; that copy goes into the buffer first, so the picture lies over it.
        if (hasAlpha) {
          image.TransformBitmap(btmDisable);
          alpha = 151;
        } else {
          image.TransformBitmap(btmDirty);
          DrawShadow(draw, mask, glyphRect, clBtnHighlight, 1, false, hasAlpha);
        }
        break;
      case idmFaded:
        image.TransformBitmap(btmFade);
        alpha = 64;
        break;
      case idmGrayScale: image.TransformBitmap(btmGrayScale); break;
      case idmDingy: image.TransformBitmap(btmDingy); break;
      case idmShadowed:
        // The picture keeps its size, moved up and left by one; its shadow
        // grows two pixels out to the right and below.
        OffsetRect(&glyphRect, -1, -1);
        DrawShadow(draw, mask, glyphRect, clBtnShadow, 2, true, hasAlpha);
        break;
      default: break;
    }
    // The picture is fitted to glyphRect, so it is resized when the two differ. ASmoothImage
    // matters only then.
    image.AlphaBlend(draw, glyphRect, ASmoothImage, alpha);
  }
  CopyBitmapToDC(ADC, draw, shown, SRCCOPY);
}

// Gives null once the shut-down has begun, so callers that may run that late have to test the
// answer.
TcxScreenCanvas* GetScreenCanvas() {
  if (!gScreenCanvas && !gFinalizing) gScreenCanvas = new TcxScreenCanvas();
  return gScreenCanvas;
}

TcxPaintCanvas* GetPaintCanvas() {
  if (!gPaintCanvas && !gFinalizing) gPaintCanvas = new TcxPaintCanvas();
  return gPaintCanvas;
}

void cxGraphicsUnitStart() {
  gFinalizing = false;
  gPlatform = TcxGraphicsPlatform{RunsOnWin9x, RunsOnWinNT, RunsUnderWow64, true};
  // The 50 % checker: rows alternate 0xAA and 0x55.
  static const WORD kChecker[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
  // CreateBitmap reads each row of a one-bit picture from a 16-bit word, which is why the table
  // holds words although eight pixels need one byte.
  HBITMAP pattern = CreateBitmap(8, 8, 1, 1, kChecker);
  gCheckerBrush = CreatePatternBrush(pattern);
  // The brush keeps its own copy of the pattern, so the bitmap can go.
  DeleteObject(pattern);
  gMsImg32 = LoadLibraryW(L"msimg32.dll");
  // Stays null when the library or its entry is missing; IsSystemAlphaBlendAvailable then answers
  // false, and the other ways of blending are used.
  gAlphaBlend = gMsImg32 ? reinterpret_cast<AlphaBlendProc>(reinterpret_cast<void*>(GetProcAddress(gMsImg32, "AlphaBlend")))
                         : nullptr;
  {
    TWindowDC screen(nullptr);
    gPixelsPerInchX = GetDeviceCaps(screen, LOGPIXELSX);
    gPixelsPerInchY = GetDeviceCaps(screen, LOGPIXELSY);
  }
  RegisterClass(&TcxBitmap::StaticClassInfo());
  RegisterClass(&TcxBitmap32::StaticClassInfo());
}

void cxGraphicsUnitStop() {
  // Set before anything is deleted, so that code run by the deletions cannot make a shared canvas
  // again.
  gFinalizing = true;
  delete std::exchange(gScreenCanvas, nullptr);
  delete std::exchange(gPaintCanvas, nullptr);
  delete std::exchange(glyph_drawing::gSharedMask, nullptr);
  delete std::exchange(glyph_drawing::gSharedImage, nullptr);
  delete std::exchange(glyph_drawing::gSharedDraw, nullptr);
  UnRegisterClass(&TcxBitmap::StaticClassInfo());
  UnRegisterClass(&TcxBitmap32::StaticClassInfo());
  if (gCheckerBrush) DeleteObject(gCheckerBrush);
  gCheckerBrush = nullptr;
  // The entry is cleared before the library is unloaded, so that no later blend calls into code
  // that is gone.
  gAlphaBlend = nullptr;
  if (gMsImg32) FreeLibrary(gMsImg32);
  gMsImg32 = nullptr;
}

}  // namespace tvk
