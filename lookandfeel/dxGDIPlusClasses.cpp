/*
 * Draws shapes and images through the GDI+ flat functions and keeps pictures as GDI+ bitmaps.
 * Drawing goes through GpCall, which loads GDI+ on demand and turns a bad status into an
 * exception, while destructors call the entries directly. An image owns its handle together with
 * the memory the bitmap reads from, and a paint canvas wraps a device context, buffered where
 * needed, between BeginPaint and EndPaint. Canvases, images and the shared attributes register as
 * stop listeners, so that they are told before GDI+ shuts down. The picture formats are registered
 * at the unit's start when GDI+ is available.
 */
#include "dxGDIPlusClasses.h"

#include "ClassRegistry.h"
#include "ComRef.h"
#include "Streams.h"

#include <objidl.h>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace tvk {

namespace gdip_classes {

// The flat API's types as this unit calls them.
using GpStatus = int;
struct GpPointI {
  INT X, Y;
};
constexpr int kUnitPixel = 2;
constexpr int kFillModeAlternate = 0, kFillModeWinding = 1;
constexpr int kColorAdjustTypeBitmap = 1;
constexpr INT kPixelFormat32bppPARGB = 0x000E200B;

// Calls entry `name` of the given signature with the arguments that follow and checks its status.
template <class... Params, class... Args>
void GpCall(TGdipEntry AEntry, Args... AArgs) {
  // Whatever asks GDI+ first loads it.
  CheckGdipCondition(CheckGdiPlusAvailable(false));
  // Params are spelled out by the caller and Args are deduced, so each argument is converted to
  // the entry's real parameter type here. They are evaluated before the load above: a handle
  // dropped at an earlier stop still arrives as null.
  CheckGdipStatus(TdxGpStatus(GdipEntry<GpStatus(WINAPI*)(Params...)>(AEntry)(AArgs...)));
}

TdxGPAlphaBlendAttributes* gAlphaBlendAttributes = nullptr;
TdxGPPaintCanvas* gSharedPaintCanvas = nullptr;

void FreeSharedGdipObjects();

// The shared objects go with the GDI+ that made them; the next use makes them again.
struct TSharedObjectsStop final : IdxGdipStopListener {
  bool Listening = false;
  void Listen() {
    if (!std::exchange(Listening, true)) AddGdipStopListener(this);
  }
  void GdiPlusStopping() override { FreeSharedGdipObjects(); }
} gSharedObjectsStop;

void FreeSharedGdipObjects() {
  // Each pointer is nulled before its object is deleted, so nothing can pick up a half-destroyed
  // one. The attributes object leaves the listener list in its destructor, which is why
  // ShutdownGdiPlus checks that a listener still listens before calling it.
  delete std::exchange(gAlphaBlendAttributes, nullptr);
  delete std::exchange(gSharedPaintCanvas, nullptr);
  if (std::exchange(gSharedObjectsStop.Listening, false)) RemoveGdipStopListener(&gSharedObjectsStop);
}

// The raw-format identifiers share all but their first part.
constexpr GUID kRawFormatBase = {0, 0x0728, 0x11D3, {0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
enum : unsigned long {
  kRawMemoryBMP = 0xB96B3CAA, kRawBMP = 0xB96B3CAB, kRawEMF = 0xB96B3CAC, kRawWMF = 0xB96B3CAD, kRawJPEG = 0xB96B3CAE,
  kRawPNG = 0xB96B3CAF, kRawGIF = 0xB96B3CB0, kRawTIFF = 0xB96B3CB1, kRawIcon = 0xB96B3CB5
};

// The last three parts must match the shared base before the first one decides. Icons and
// metafiles count as bitmaps, so SaveToStream writes them with the BMP encoder.
TdxImageDataFormat FormatOfRawGuid(const GUID& AGuid) {
  if (AGuid.Data2 != kRawFormatBase.Data2 || AGuid.Data3 != kRawFormatBase.Data3 ||
      std::memcmp(AGuid.Data4, kRawFormatBase.Data4, 8) != 0)
    return dxImageUnknown;
  switch (AGuid.Data1) {
    case kRawMemoryBMP: case kRawBMP: case kRawEMF: case kRawWMF: case kRawIcon: return dxImageBitmap;
    case kRawJPEG: return dxImageJpeg;
    case kRawPNG: return dxImagePng;
    case kRawTIFF: return dxImageTiff;
    case kRawGIF: return dxImageGif;
    default: return dxImageUnknown;
  }
}

// A solid brush of the colour with its alpha (null for clNone); deleted by the caller.
void* GpCreateSolidBrush(TColor AColor, uint8_t AAlpha) {
  if (AColor == clNone) return nullptr;
  void* brush = nullptr;
  GpCall<uint32_t, void**>(gpGdipCreateSolidFill, ColorToGdipARGB(AColor, AAlpha), &brush);
  return brush;
}

// Deletes the brush on every way out of a scope; a null handle is ignored. GpCall would not do
// here: it may throw, and an exception leaving a destructor ends the process.
struct TGpBrushHolder {
  void* Handle;
  ~TGpBrushHolder() {
    if (Handle) GdipEntry<GpStatus(WINAPI*)(void*)>(gpGdipDeleteBrush)(Handle);
  }
};
struct TGpPenHolder {
  void* Handle;
  ~TGpPenHolder() {
    if (Handle) GdipEntry<GpStatus(WINAPI*)(void*)>(gpGdipDeletePen)(Handle);
  }
};
struct TGpPathHolder {
  void* Handle;
  ~TGpPathHolder() {
    if (Handle) GdipEntry<GpStatus(WINAPI*)(void*)>(gpGdipDeletePath)(Handle);
  }
};

std::vector<GpPointI> ToGpPointArray(std::span<const POINT> APoints) {
  std::vector<GpPointI> points;
  points.reserve(APoints.size());
  for (const POINT& p : APoints) points.push_back(GpPointI{p.x, p.y});
  return points;
}

void GpDisposeImage(void* AImage) {
  if (AImage) GdipEntry<GpStatus(WINAPI*)(void*)>(gpGdipDisposeImage)(AImage);
}

// A stream's bytes in a movable block, locked for GDI+ to read, freed unless released.
struct TImageBlock {
  TImageBlock() = default;
  ~TImageBlock() {
    if (!Handle) return;
    GlobalUnlock(Handle);
    GlobalFree(Handle);
  }
  TImageBlock(const TImageBlock&) = delete;
  TImageBlock& operator=(const TImageBlock&) = delete;
  HGLOBAL Release() { return std::exchange(Handle, nullptr); }
  HGLOBAL Handle = nullptr;
  void* Memory = nullptr;
};

}  // namespace gdip_classes

using namespace gdip_classes;

TdxGPDashStyle GdipDashStyleOf(TPenStyle AStyle) {
  static constexpr TdxGPDashStyle kStyles[] = {gpdsSolid, gpdsDash, gpdsDot, gpdsDashDot, gpdsDashDotDot,
                                               gpdsCustom, gpdsCustom};
  // Indexed by the style's ordinal, so the table must keep the order of TPenStyle; the last two
  // styles share gpdsCustom.
  return kStyles[int(AStyle)];
}

// ---- TdxGPCanvas

TdxGPCanvas::TdxGPCanvas(void* AHandle) : FHandle(AHandle) { AddGdipStopListener(this); }

TdxGPCanvas::TdxGPCanvas(HDC DC) : FOwnsHandle(true) {
  CheckGdipCondition(CheckGdiPlusAvailable(false));
  GpCall<HDC, void**>(gpGdipCreateFromHDC, DC, &FHandle);
  // Registered last: if creating the Graphics raises, the destructor does not run and nothing
  // would take this object off the list.
  AddGdipStopListener(this);
}

TdxGPCanvas::~TdxGPCanvas() {
  RemoveGdipStopListener(this);
  if (FOwnsHandle && FHandle) GdipEntry<GpStatus(WINAPI*)(void*)>(gpGdipDeleteGraphics)(FHandle);
}

// Only an owned Graphics is deleted, but the handle is forgotten either way, so the destructor
// finds null and does not delete it again.
void TdxGPCanvas::GdiPlusStopping() {
  if (FOwnsHandle && FHandle) GdipEntry<GpStatus(WINAPI*)(void*)>(gpGdipDeleteGraphics)(FHandle);
  FHandle = nullptr;
}

// Until ReleaseHDC is called with this DC, GDI+ treats the Graphics as busy and other calls on it
// fail with ObjectBusy.
HDC TdxGPCanvas::GetHDC() {
  HDC dc = nullptr;
  GpCall<void*, HDC*>(gpGdipGetDC, FHandle, &dc);
  return dc;
}

void TdxGPCanvas::ReleaseHDC(HDC DC) { GpCall<void*, HDC>(gpGdipReleaseDC, FHandle, DC); }

int TdxGPCanvas::InterpolationMode() const {
  int mode = 0;
  GpCall<void*, int*>(gpGdipGetInterpolationMode, FHandle, &mode);
  return mode;
}

void TdxGPCanvas::SetInterpolationMode(int AValue) { GpCall<void*, int>(gpGdipSetInterpolationMode, FHandle, AValue); }

int TdxGPCanvas::SmoothingMode() const {
  int mode = 0;
  GpCall<void*, int*>(gpGdipGetSmoothingMode, FHandle, &mode);
  return mode;
}

void TdxGPCanvas::SetSmoothingMode(int AValue) { GpCall<void*, int>(gpGdipSetSmoothingMode, FHandle, AValue); }

// clNone converts to 0, which clears to fully transparent; any other colour is written opaque.
void TdxGPCanvas::Clear(TColor AColor) {
  GpCall<void*, uint32_t>(gpGdipGraphicsClear, FHandle, ColorToGdipARGB(AColor, 255));
}

void TdxGPCanvas::Draw(TdxGPImage& AGraphic, const RECT& R, uint8_t AAlpha) {
  Draw(AGraphic, R, AGraphic.ClientRect(), AAlpha);
}

void TdxGPCanvas::Draw(TdxGPImage& AGraphic, const RECT& ADestRect, const RECT& ASourceRect, uint8_t AAlpha) {
  if (AGraphic.Handle()) DrawGdipImage(FHandle, ADestRect, ASourceRect, AAlpha, AGraphic.Handle());
}

void TdxGPCanvas::DrawBitmap(TBitmap& ABitmap, const RECT& R, uint8_t AAlpha) {
  if (ABitmap.Empty()) return;
  std::unique_ptr<TdxGPImage> image = TdxGPImage::CreateFromBitmap(ABitmap);
  Draw(*image, R, AAlpha);
}

// Creates a pen whose width is in pixels; the caller deletes it. The guard holds it while the dash
// style is set, because that call can raise, and lets go just before the return.
void* TdxGPCanvas::CreateGdipPen(TColor AColor, TPenStyle APenStyle, uint8_t AAlpha, float AWidth) {
  void* pen = nullptr;
  GpCall<uint32_t, float, int, void**>(gpGdipCreatePen1, ColorToGdipARGB(AColor, AAlpha), AWidth, kUnitPixel, &pen);
  TGpPenHolder guard{pen};
  GpCall<void*, int>(gpGdipSetPenDashStyle, pen, int(GdipDashStyleOf(APenStyle)));
  guard.Handle = nullptr;
  return pen;
}

// The fill comes first so that the outline lies on top of its edge; clNone leaves out either part.
// The holders free brush and pen even when a draw call raises.
void TdxGPCanvas::Ellipse(const RECT& R, TColor APenColor, TColor ABrushColor, float APenWidth, TPenStyle APenStyle,
                          uint8_t APenColorAlpha, uint8_t ABrushColorAlpha) {
  const INT x = R.left, y = R.top, w = R.right - R.left, h = R.bottom - R.top;
  if (ABrushColor != clNone) {
    TGpBrushHolder brush{GpCreateSolidBrush(ABrushColor, ABrushColorAlpha)};
    GpCall<void*, void*, INT, INT, INT, INT>(gpGdipFillEllipseI, FHandle, brush.Handle, x, y, w, h);
  }
  if (APenColor != clNone) {
    TGpPenHolder pen{CreateGdipPen(APenColor, APenStyle, APenColorAlpha, APenWidth)};
    GpCall<void*, void*, INT, INT, INT, INT>(gpGdipDrawEllipseI, FHandle, pen.Handle, x, y, w, h);
  }
}

// GDI+ fills up to but not including the right and bottom edges, while the outline runs along
// them: for R 0,0,10,10 and a one-pixel pen the fill covers 0 to 9 and the outline reaches column
// and row 10.
void TdxGPCanvas::Rectangle(const RECT& R, TColor APenColor, TColor ABrushColor, float APenWidth,
                            TPenStyle APenStyle, uint8_t APenColorAlpha, uint8_t ABrushColorAlpha) {
  const INT x = R.left, y = R.top, w = R.right - R.left, h = R.bottom - R.top;
  if (ABrushColor != clNone) {
    TGpBrushHolder brush{GpCreateSolidBrush(ABrushColor, ABrushColorAlpha)};
    GpCall<void*, void*, INT, INT, INT, INT>(gpGdipFillRectangleI, FHandle, brush.Handle, x, y, w, h);
  }
  if (APenColor != clNone) {
    TGpPenHolder pen{CreateGdipPen(APenColor, APenStyle, APenColorAlpha, APenWidth)};
    GpCall<void*, void*, INT, INT, INT, INT>(gpGdipDrawRectangleI, FHandle, pen.Handle, x, y, w, h);
  }
}

// Both angles change sign: a start of 0 and a sweep of 90 become 0 and -90, which runs from three
// o'clock up to twelve o'clock.
void TdxGPCanvas::Pie(const RECT& R, int AStartAngle, int ASweepAngle, TColor APenColor, TColor ABrushColor,
                      float APenWidth, TPenStyle APenStyle, uint8_t APenColorAlpha, uint8_t ABrushColorAlpha) {
  const INT x = R.left, y = R.top, w = R.right - R.left, h = R.bottom - R.top;
  // Counter-clockwise degrees become GDI+'s clockwise ones.
  const float start = float(-AStartAngle), sweep = float(-ASweepAngle);
  if (ABrushColor != clNone) {
    TGpBrushHolder brush{GpCreateSolidBrush(ABrushColor, ABrushColorAlpha)};
    GpCall<void*, void*, INT, INT, INT, INT, float, float>(gpGdipFillPieI, FHandle, brush.Handle, x, y, w, h, start,
                                                          sweep);
  }
  if (APenColor != clNone) {
    TGpPenHolder pen{CreateGdipPen(APenColor, APenStyle, APenColorAlpha, APenWidth)};
    GpCall<void*, void*, INT, INT, INT, INT, float, float>(gpGdipDrawPieI, FHandle, pen.Handle, x, y, w, h, start,
                                                          sweep);
  }
}

void TdxGPCanvas::Polygon(std::span<const POINT> APoints, TColor APenColor, TColor ABrushColor, float APenWidth,
                          TPenStyle APenStyle, uint8_t APenColorAlpha, uint8_t ABrushColorAlpha) {
  const std::vector<GpPointI> points = ToGpPointArray(APoints);
  if (points.empty()) return;
  if (ABrushColor != clNone) {
    TGpBrushHolder brush{GpCreateSolidBrush(ABrushColor, ABrushColorAlpha)};
    // Winding fill also covers areas the outline encloses more than once, such as the middle of a
    // five-pointed star drawn in one stroke; alternate fill would leave it open.
    GpCall<void*, void*, const GpPointI*, INT, int>(gpGdipFillPolygonI, FHandle, brush.Handle, points.data(),
                                                   INT(points.size()), kFillModeWinding);
  }
  if (APenColor != clNone) {
    TGpPenHolder pen{CreateGdipPen(APenColor, APenStyle, APenColorAlpha, APenWidth)};
    GpCall<void*, void*, const GpPointI*, INT>(gpGdipDrawPolygonI, FHandle, pen.Handle, points.data(),
                                              INT(points.size()));
  }
}

// The pen is made here without a dash style, so the outline is solid. Fill and outline use one
// path, which keeps them aligned, and the path holder deletes it at the end.
void TdxGPCanvas::RoundRect(const RECT& R, TColor APenColor, TColor ABrushColor, int ARadiusX, int ARadiusY,
                            int APenWidth, uint8_t APenColorAlpha, uint8_t ABrushColorAlpha) {
  TGpPathHolder path{CreateRoundRectPath(R, ARadiusX, ARadiusY)};
  if (ABrushColor != clNone) {
    TGpBrushHolder brush{GpCreateSolidBrush(ABrushColor, ABrushColorAlpha)};
    GpCall<void*, void*, void*>(gpGdipFillPath, FHandle, brush.Handle, path.Handle);
  }
  if (APenColor != clNone) {
    void* pen = nullptr;
    GpCall<uint32_t, float, int, void**>(gpGdipCreatePen1, ColorToGdipARGB(APenColor, APenColorAlpha), float(APenWidth),
                                        kUnitPixel, &pen);
    TGpPenHolder guard{pen};
    GpCall<void*, void*, void*>(gpGdipDrawPath, FHandle, pen, path.Handle);
  }
}

void TdxGPCanvas::Line(int X1, int Y1, int X2, int Y2, TColor APenColor, float APenWidth, TPenStyle APenStyle,
                       uint8_t APenColorAlpha) {
  if (APenColor == clNone) return;
  TGpPenHolder pen{CreateGdipPen(APenColor, APenStyle, APenColorAlpha, APenWidth)};
  GpCall<void*, void*, INT, INT, INT, INT>(gpGdipDrawLineI, FHandle, pen.Handle, X1, Y1, X2, Y2);
}

void TdxGPCanvas::Polyline(std::span<const POINT> APoints, TColor APenColor, float APenWidth, TPenStyle APenStyle,
                           uint8_t APenColorAlpha) {
  const std::vector<GpPointI> points = ToGpPointArray(APoints);
  if (APenColor == clNone || points.empty()) return;
  TGpPenHolder pen{CreateGdipPen(APenColor, APenStyle, APenColorAlpha, APenWidth)};
  GpCall<void*, void*, const GpPointI*, INT>(gpGdipDrawLinesI, FHandle, pen.Handle, points.data(), INT(points.size()));
}

void* CreateRoundRectPath(const RECT& R, int ARadiusX, int ARadiusY) {
  // Each radius is held to a third of its side: a 30 by 12 rectangle with radii of 20 gets 10 and
  // 4. Two corners then take at most two thirds of a side, so they do not meet.
  const int rx = std::min<int>(ARadiusX, (R.right - R.left) / 3), ry = std::min<int>(ARadiusY, (R.bottom - R.top) / 3);
  const float l = float(R.left), t = float(R.top), r = float(R.right), b = float(R.bottom);
  const float x = float(rx), y = float(ry);
  void* path = nullptr;
  GpCall<int, void**>(gpGdipCreatePath, kFillModeAlternate, &path);
  TGpPathHolder guard{path};
  auto line = [&](float x1, float y1, float x2, float y2) {
    GpCall<void*, float, float, float, float>(gpGdipAddPathLine, path, x1, y1, x2, y2);
  };
  // Adds a quarter turn clockwise inside the given box; 270 starts at the top, 0 at the right, 90
  // at the bottom and 180 at the left.
  auto arc = [&](float ax, float ay, float aw, float ah, float start) {
    GpCall<void*, float, float, float, float, float, float>(gpGdipAddPathArc, path, ax, ay, aw, ah, start, 90.0f);
  };
  GpCall<void*>(gpGdipStartPathFigure, path);
  // GDI+ joins the pieces of one figure with straight segments. With l 0, r 30 and x 5 this line
  // ends at 20, and the arc, in the box from 20 to 30, starts at 25; such a segment closes the gap
  // between them.
  line(l + x, t, r - 2 * x, t);
  arc(r - 2 * x, t, 2 * x, 2 * y, 270);
  line(r, t + y, r, b - 2 * y);
  arc(r - 2 * x, b - 2 * y, 2 * x, 2 * y, 0);
  line(r - 2 * x, b, l + x, b);
  arc(l, b - 2 * y, 2 * x, 2 * y, 90);
  line(l, b - 2 * y, l, t + y);
  arc(l, t, 2 * x, 2 * y, 180);
  GpCall<void*>(gpGdipClosePathFigure, path);
  guard.Handle = nullptr;
  return path;
}

// Each axis is decided alone: 10 source pixels over 20 give 9, over 10 or fewer they stay 10, and
// a single pixel stays 1, since 0 would read nothing.
SIZE GdipSourceSizeForDraw(const RECT& ADest, const RECT& ASource) {
  LONG sw = ASource.right - ASource.left, sh = ASource.bottom - ASource.top;
  // Enlarging reads one pixel less, so that the last row and column are not blended with nothing.
  if (sw > 1 && sw < ADest.right - ADest.left) --sw;
  if (sh > 1 && sh < ADest.bottom - ADest.top) --sh;
  return SIZE{sw, sh};
}

void DrawGdipImage(void* AGraphics, const RECT& ADest, const RECT& ASource, uint8_t AAlpha, void* AImage) {
  const int dw = ADest.right - ADest.left, dh = ADest.bottom - ADest.top;
  if (ASource.right - ASource.left < 1 || ASource.bottom - ASource.top < 1 || dw < 1) return;
  const SIZE source = GdipSourceSizeForDraw(ADest, ASource);
  const int sw = source.cx, sh = source.cy;
  if (dh <= 0) return;
  BOOL visible = FALSE;
  GpCall<void*, INT, INT, INT, INT, BOOL*>(gpGdipIsVisibleRectI, AGraphics, ADest.left, ADest.top, dw, dh, &visible);
  if (!visible) return;
  // Full opacity needs no attributes. The attributes object is shared, so its alpha holds only
  // until the next GetAlphaBlendAttributes call with another value, and it is used right away.
  void* attributes = AAlpha == 255 ? nullptr : GetAlphaBlendAttributes(AAlpha)->Handle();
  GpCall<void*, void*, INT, INT, INT, INT, INT, INT, INT, INT, int, void*, void*, void*>(
      gpGdipDrawImageRectRectI, AGraphics, AImage, ADest.left, ADest.top, dw, dh, ASource.left, ASource.top, sw, sh,
      kUnitPixel, attributes, nullptr, nullptr);
}

// ---- Paint canvases

bool GdipNeedsDoubleBuffer(HDC DC) {
  // A memory context is as deep as the bitmap selected into it.
  BITMAP selected{};
  const int depth = GetObjectType(DC) == OBJ_MEMDC && GetObjectW(GetCurrentObject(DC, OBJ_BITMAP), sizeof selected, &selected)
                        ? selected.bmBitsPixel * selected.bmPlanes
                        : GetDeviceCaps(DC, BITSPIXEL) * GetDeviceCaps(DC, PLANES);
  // Targets of 16 bits or fewer, printers and palette devices are painted through a 32-bit buffer.
  // A 16-bit bitmap in a memory context gives 16 * 1 and so takes the buffer even on a 32-bit
  // screen.
  if (depth <= 16) return true;
  if (GetDeviceCaps(DC, TECHNOLOGY) == DT_RASPRINTER) return true;
  return (GetDeviceCaps(DC, RASTERCAPS) & RC_PALETTE) != 0 && GetDeviceCaps(DC, SIZEPALETTE) > 1;
}

TdxGPCustomPaintCanvas::~TdxGPCustomPaintCanvas() {
  if (FOwnsHandle && FHandle) GdipEntry<GpStatus(WINAPI*)(void*)>(gpGdipDeleteGraphics)(FHandle);
  FHandle = nullptr;
}

void TdxGPCustomPaintCanvas::BeginPaint(HDC DC, const RECT& R) {
  CheckGdipCondition(CheckGdiPlusAvailable(false));
  SaveState();
  FDrawRect = R;
  FDrawDC = DC;
  HDC target = DC;
  if (GdipNeedsDoubleBuffer(DC)) {
    // Only what shows is buffered: the rest would be copied back to nowhere, and a huge
    // rectangle on a small surface would cost a huge buffer.
    RECT clip{};
    // A 10000 by 10000 rectangle with a clip of 800 by 600 at its corner takes a buffer of 800 by
    // 600. With nothing visible, or a failed clip query, the rectangle becomes empty at R's
    // corner.
    if (GetClipBox(DC, &clip) == ERROR || !IntersectRect(&FDrawRect, &R, &clip))
      FDrawRect = RECT{R.left, R.top, R.left, R.top};
    const int width = FDrawRect.right - FDrawRect.left, height = FDrawRect.bottom - FDrawRect.top;
    FBuffer = std::make_unique<TBitmap>();
    FBuffer->SetPixelFormat(TPixelFormat::pf32bit);
    FBuffer->SetSize(width, height);
    FBuffer->Canvas().Lock();
    target = FBuffer->Canvas().Handle();
    // What is already on the target is copied in first, because translucent drawing blends with
    // it.
    BitBlt(target, 0, 0, width, height, DC, FDrawRect.left, FDrawRect.top, SRCCOPY);
    // Shifts the buffer's origin so that callers keep the target's coordinates: with a left of
    // 100, drawing at x 100 lands in buffer column 0.
    SetWindowOrgEx(target, FDrawRect.left, FDrawRect.top, nullptr);
  }
  FHandle = nullptr;
  GpCall<HDC, void**>(gpGdipCreateFromHDC, target, &FHandle);
  FOwnsHandle = true;
}

// Paints on a Graphics of the caller's, who keeps and deletes it; with FDrawDC null, EndPaint only
// forgets the handle.
void TdxGPCustomPaintCanvas::BeginPaint(void* AHandle) {
  SaveState();
  FDrawRect = RECT{};
  FDrawDC = nullptr;
  FHandle = AHandle;
  FOwnsHandle = false;
}

void TdxGPCustomPaintCanvas::EndPaint() {
  // The Graphics goes before the copy, since deleting it flushes drawing that GDI+ still holds
  // back.
  if (FDrawDC && FHandle) GdipEntry<GpStatus(WINAPI*)(void*)>(gpGdipDeleteGraphics)(FHandle);
  FHandle = nullptr;
  if (FBuffer) {
    HDC buffer = FBuffer->Canvas().Handle();
    // BitBlt reads its source in logical units, so the shifted origin must return to 0,0 or the
    // copy would start at the wrong place.
    SetWindowOrgEx(buffer, 0, 0, nullptr);
    {
      TSavedDC saved(FDrawDC);
      BitBlt(FDrawDC, FDrawRect.left, FDrawRect.top, FBuffer->Width(), FBuffer->Height(), buffer, 0, 0, SRCCOPY);
    }
    FBuffer->Canvas().Unlock();
    FBuffer.reset();
  }
  RestoreState();
}

// One canvas can serve nested paints: BeginPaint pushes the outer paint's handle, buffer and
// target here, and RestoreState pops them in reverse order. The buffer is moved, so FBuffer is
// empty for the inner paint.
void TdxGPPaintCanvas::SaveState() {
  ++FCounter;
  FSavedStates.push_back(TdxGPPaintCanvasState{FHandle, FOwnsHandle, std::move(FBuffer), FDrawRect, FDrawDC});
}

void TdxGPPaintCanvas::GdiPlusStopping() {
  // The paints this one nests in keep their Graphics here: they go too, while
  // GDI+ still runs, and none comes back as the inner paints end.
  for (TdxGPPaintCanvasState& state : FSavedStates) {
    if (state.OwnsHandle && state.Handle) GdipEntry<GpStatus(WINAPI*)(void*)>(gpGdipDeleteGraphics)(state.Handle);
    state.Handle = nullptr;
  }
  TdxGPCustomPaintCanvas::GdiPlusStopping();
}

void TdxGPPaintCanvas::RestoreState() {
  if (FSavedStates.empty()) return;
  --FCounter;
  TdxGPPaintCanvasState& state = FSavedStates.back();
  FHandle = state.Handle;
  FOwnsHandle = state.OwnsHandle;
  FBuffer = std::move(state.Buffer);
  FDrawRect = state.DrawRect;
  FDrawDC = state.DC;
  FSavedStates.pop_back();
}

// Makes a canvas for a single paint. It has to be passed to EndGdipPaint, because a buffered
// result reaches the DC only there.
std::unique_ptr<TdxGPCustomPaintCanvas> BeginGdipPaint(HDC DC, const RECT& R) {
  auto canvas = std::make_unique<TdxGPCustomPaintCanvas>();
  canvas->BeginPaint(DC, R);
  return canvas;
}

void EndGdipPaint(std::unique_ptr<TdxGPCustomPaintCanvas>& ACanvas) {
  if (!ACanvas) return;
  ACanvas->EndPaint();
  ACanvas.reset();
}

// ---- Alpha-blend attributes

TdxGPAlphaBlendAttributes::TdxGPAlphaBlendAttributes() {
  // Starts from the identity matrix, which leaves colours as they are; SetAlpha then changes only
  // the alpha-to-alpha cell at [3][3].
  for (int i = 0; i < 5; ++i) FColorMatrix[std::size_t(i)][std::size_t(i)] = 1.0f;
  GpCall<void**>(gpGdipCreateImageAttributes, &FHandle);
  AddGdipStopListener(this);
  SetAlpha(255);
}

TdxGPAlphaBlendAttributes::~TdxGPAlphaBlendAttributes() {
  RemoveGdipStopListener(this);
  GdiPlusStopping();
}

void TdxGPAlphaBlendAttributes::GdiPlusStopping() {
  if (FHandle) GdipEntry<GpStatus(WINAPI*)(void*)>(gpGdipDisposeImageAttributes)(std::exchange(FHandle, nullptr));
}

// Alpha 128 stores 128 / 255, about 0.502, and the alpha of each drawn pixel is scaled by it. An
// unchanged value returns before the GDI+ call, which spares work when many images are drawn with
// the same alpha.
void TdxGPAlphaBlendAttributes::SetAlpha(uint8_t AValue) {
  if (AValue == FAlpha) return;
  FAlpha = AValue;
  FColorMatrix[3][3] = float(AValue) / 255.0f;
  Apply();
}

void TdxGPAlphaBlendAttributes::Apply() {
  GpCall<void*, int, BOOL, const void*, const void*, int>(gpGdipSetImageAttributesColorMatrix, FHandle,
                                                         kColorAdjustTypeBitmap, TRUE, FColorMatrix.data(), nullptr,
                                                         0);
}

TdxGPAlphaBlendAttributes* GetAlphaBlendAttributes(uint8_t AAlpha) {
  if (!gAlphaBlendAttributes) {
    gAlphaBlendAttributes = new TdxGPAlphaBlendAttributes();
    gSharedObjectsStop.Listen();
  }
  gAlphaBlendAttributes->SetAlpha(AAlpha);
  return gAlphaBlendAttributes;
}

TdxGPPaintCanvas* GetSharedGdipPaintCanvas() {
  if (!gSharedPaintCanvas) {
    gSharedPaintCanvas = new TdxGPPaintCanvas();
    gSharedObjectsStop.Listen();
  }
  return gSharedPaintCanvas;
}

// ---- Images

void TdxGPImageData::Clear() {
  // Releases the memory a GDI+ bitmap may still read from, so the bitmap has to be disposed first,
  // as FreeHandle does.
  FBits.clear();
  if (FData) {
    GlobalUnlock(FData);
    GlobalFree(FData);
  }
  FData = nullptr;
}

TdxGPImage::TdxGPImage() { AddGdipStopListener(this); }

TdxGPImage::~TdxGPImage() {
  RemoveGdipStopListener(this);
  FreeHandle();
}

std::unique_ptr<TdxGPImage> TdxGPImage::CreateFromBitmap(TBitmap& ABitmap) {
  auto image = std::make_unique<TdxGPImage>();
  image->SetBitmap(ABitmap);
  return image;
}

std::unique_ptr<TdxGPImage> TdxGPImage::CreateFromBits(int AWidth, int AHeight, const TRGBColors& ABits,
                                                       bool AHasAlphaChannel) {
  auto image = std::make_unique<TdxGPImage>();
  image->LoadFromBits(AWidth, AHeight, ABits, AHasAlphaChannel);
  return image;
}

std::unique_ptr<TdxGPImage> TdxGPImage::CreateFromStream(TStream& AStream) {
  auto image = std::make_unique<TdxGPImage>();
  image->LoadFromStream(AStream);
  return image;
}

void TdxGPImage::FreeHandle() {
  GpDisposeImage(std::exchange(FHandle, nullptr));
  FImageData.Clear();
  FImageDataFormat = dxImageUnknown;
}

// Takes over the handle without disposing of the one held, so an image that has one needs
// FreeHandle first. Null is allowed and makes the image empty.
void TdxGPImage::SetHandle(void* AHandle) {
  FHandle = AHandle;
  DetectImageDataFormat();
  Changed();
}

// Drops the cached alpha answer before the base class is told, so that whoever reacts to the
// change measures the new pixels.
void TdxGPImage::Changed() {
  FIsAlphaUsedAssigned = false;
  TGraphic::Changed();
}

void TdxGPImage::DetectImageDataFormat() {
  FImageDataFormat = dxImageUnknown;
  if (!FHandle) return;
  GUID raw{};
  GpCall<void*, GUID*>(gpGdipGetImageRawFormat, FHandle, &raw);
  FImageDataFormat = FormatOfRawGuid(raw);
}

bool TdxGPImage::Empty() const { return Width() < 1 || Height() < 1; }

int TdxGPImage::Width() const {
  if (!FHandle) return 0;
  float w = 0, h = 0;
  GpCall<void*, float*, float*>(gpGdipGetImageDimension, FHandle, &w, &h);
  return int(w);
}

int TdxGPImage::Height() const {
  if (!FHandle) return 0;
  float w = 0, h = 0;
  GpCall<void*, float*, float*>(gpGdipGetImageDimension, FHandle, &w, &h);
  return int(h);
}

void TdxGPImage::LoadFromBits(int AWidth, int AHeight, const TRGBColors& ABits, bool AHasAlphaChannel) {
  FreeHandle();
  // GDI+ does not copy pixels given this way, so the image keeps its own copy for as long as the
  // bitmap lives. ABits must not be this image's own FBits, which FreeHandle has just cleared.
  FImageData.FBits = ABits;
  // Without an alpha channel the fourth byte has no meaning and is set to opaque; left at 0 it
  // would make the pixels invisible.
  if (!AHasAlphaChannel)
    for (RGBQUAD& p : FImageData.FBits) p.rgbReserved = 255;
  void* bitmap = nullptr;
  // Too few pixels would let GDI+ read past the vector: 100 by 50 needs 5000. In that case, or
  // with a side below 1, the handle stays null and the image ends up empty. The product is taken
  // in 64 bits so that it cannot wrap.
  if (AWidth > 0 && AHeight > 0 &&
      std::uint64_t(FImageData.FBits.size()) >= std::uint64_t(AWidth) * std::uint64_t(AHeight))
    GpCall<INT, INT, INT, INT, BYTE*, void**>(gpGdipCreateBitmapFromScan0, AWidth, AHeight, AWidth * 4,
                                              kPixelFormat32bppPARGB,
                                              reinterpret_cast<BYTE*>(FImageData.FBits.data()), &bitmap);
  SetHandle(bitmap);
}

void TdxGPImage::SetBitmap(TBitmap& ABitmap) {
  TRGBColors colors;
  if (!ReadBitmapPixels(ABitmap, colors, true)) colors.clear();
  // Alpha is taken over only from a 32-bit bitmap; other depths become opaque. Unreadable pixels
  // leave the list empty, which gives an empty image.
  LoadFromBits(ABitmap.Width(), ABitmap.Height(), colors, GetBitmapBitsPerPixel(ABitmap) == 32);
}

void TdxGPImage::LoadFromStream(TStream& AStream) {
  // Read and decoded whole before the old picture goes: damaged data, or a
  // source that fails, leaves the image as it was.
  const int64_t size = std::max<int64_t>(0, AStream.Size() - AStream.Position());
  void* bitmap = nullptr;
  TImageBlock data;
  if (size > 0) {
    CheckGdipCondition(CheckGdiPlusAvailable(false));
    data.Handle = GlobalAlloc(GMEM_MOVEABLE, SIZE_T(size));
    CheckGdipCondition(data.Handle != nullptr);
    data.Memory = GlobalLock(data.Handle);
    AStream.ReadBuffer(data.Memory, std::size_t(size));
    // The library's own stream over the block: it reads nothing past the end,
    // wherever a decoder seeks in damaged data.
    auto stream = ComRef<IStream>::Adopt(
        TStreamAdapter::Create(*new TMemoryView(data.Memory, std::size_t(size)), TStreamOwnership::soOwned));
    const GpStatus status =
        GdipEntry<GpStatus(WINAPI*)(IStream*, void**)>(gpGdipCreateBitmapFromStream)(stream.Get(), &bitmap);
    // Checked by hand instead of through GpCall, so that a bitmap handed out with a failed status
    // is disposed before the exception.
    if (TdxGpStatus(status) != Ok) GpDisposeImage(std::exchange(bitmap, nullptr));
    CheckGdipStatus(TdxGpStatus(status));
  }
  FreeHandle();
  // The block stays with the image because GDI+ may go back to the stream's data as long as the
  // bitmap exists. Until this release, an exception would have freed it.
  FImageData.FData = data.Release();
  SetHandle(bitmap);
}

void TdxGPImage::LoadFromResource(HINSTANCE AInstance, const WideString& AResName, const wchar_t* AResType) {
  TResourceStream stream(AInstance, AResName, AResType);
  LoadFromStream(stream);
}

void TdxGPImage::SaveToStream(TStream& AStream) { SaveToStreamByCodec(AStream, FImageDataFormat); }

void TdxGPImage::LoadFromClipboardFormat(UINT AFormat, HANDLE AData) {
  TBitmap bitmap;
  bitmap.LoadFromClipboardFormat(AFormat, AData);
  bitmap.SetPixelFormat(TPixelFormat::pf32bit);
  // A clipboard bitmap without alpha is opaque, not invisible.
  TRGBColors colors;
  if (!ReadBitmapPixels(bitmap, colors, true)) colors.clear();
  LoadFromBits(bitmap.Width(), bitmap.Height(), colors, BitmapHasAlpha(bitmap));
}

void TdxGPImage::SaveToClipboardFormat(UINT& AFormat, HANDLE& AData) {
  TBitmap bitmap;  // 24 bits: nothing on the clipboard claims alpha
  bitmap.SetSize(Width(), Height());
  // The white ground shows where the picture is transparent, as the copy carries no alpha.
  bitmap.Canvas().Brush().SetColor(clWhite);
  bitmap.Canvas().FillRect(ClientRect());
  StretchDraw(bitmap.Canvas().Handle(), ClientRect());
  bitmap.SaveToClipboardFormat(AFormat, AData);
}

void TdxGPImage::SaveToStreamByCodec(TStream& AStream, TdxImageDataFormat AImageFormat) {
  if (!FHandle) return;
  CLSID* encoder = nullptr;
  const wchar_t* mime = nullptr;
  switch (AImageFormat) {
    case dxImageBitmap: encoder = &BMPEncoder, mime = L"image/bmp"; break;
    case dxImageJpeg: encoder = &JPEGEncoder, mime = L"image/jpeg"; break;
    case dxImagePng: encoder = &PNGEncoder, mime = L"image/png"; break;
    case dxImageTiff: encoder = &TIFFEncoder, mime = L"image/tiff"; break;
    case dxImageGif: encoder = &GIFEncoder, mime = L"image/gif"; break;
    // Reached for an image whose raw format was not recognised; SaveToStream passes that format
    // on, so it raises as well.
    default: throw EdxException(L"dxGetImageEncoder fails");
  }
  EnsureImageEncoder(mime, *encoder);
  // The encoder writes to memory first: if it fails, the exception comes before AStream has
  // received a byte.
  TMemoryStream memory;
  {
    auto adapter = ComRef<IStream>::Adopt(TStreamAdapter::Create(memory));
    GpCall<void*, IStream*, const CLSID*, const void*>(gpGdipSaveImageToStream, FHandle, adapter.Get(), encoder,
                                                       nullptr);
  }
  memory.SetPosition(0);
  AStream.CopyFrom(memory, 0);
}

// True when at least one pixel is not fully opaque, and false when there are none. Reading all the
// pixels is costly, so the answer is kept until Changed drops it.
bool TdxGPImage::IsAlphaUsed() {
  if (!FIsAlphaUsedAssigned) {
    const TRGBColors bits = GetBitmapBits();
    FIsAlphaUsed = std::any_of(bits.begin(), bits.end(), [](const RGBQUAD& p) { return p.rgbReserved != 255; });
    FIsAlphaUsedAssigned = true;
  }
  return FIsAlphaUsed;
}

// Measured once and kept, as IsAlphaUsed does.
bool TdxGPImage::Transparent() const { return const_cast<TdxGPImage*>(this)->IsAlphaUsed(); }

void TdxGPImage::Draw(TCanvas& ACanvas, const RECT& R) { StretchDraw(ACanvas.Handle(), R, 255); }

void TdxGPImage::StretchDraw(HDC DC, const RECT& ADest, uint8_t AAlpha) { StretchDraw(DC, ADest, ClientRect(), AAlpha); }

void TdxGPImage::StretchDraw(HDC DC, const RECT& ADest, const RECT& ASource, uint8_t AAlpha) {
  if (!FHandle) return;
  TdxGPPaintCanvas* canvas = GetSharedGdipPaintCanvas();
  // The shared canvas may already be painting: BeginPaint saves that outer paint and EndPaint
  // restores it, which is why the two are bracketed around the draw.
  WithinBracket([&] { canvas->BeginPaint(DC, ADest); }, [&] { canvas->EndPaint(); }, [&] {
    canvas->Draw(*this, ADest, ASource, AAlpha);
  });
}

std::unique_ptr<TBitmap> TdxGPImage::GetAsBitmap() {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(TPixelFormat::pf32bit);
  if (!FHandle) return bitmap;
  HBITMAP handle = nullptr;
  GpCall<void*, HBITMAP*, uint32_t>(gpGdipCreateHBITMAPFromBitmap, FHandle, &handle, 0);
  bitmap->SetHandle(handle);
  bitmap->SetPixelFormat(TPixelFormat::pf32bit);
  return bitmap;
}

TRGBColors TdxGPImage::GetBitmapBits() {
  TRGBColors colors;
  if (!FHandle) return colors;
  std::unique_ptr<TBitmap> bitmap = GetAsBitmap();
  if (!ReadBitmapPixels(*bitmap, colors, true)) colors.clear();
  return colors;
}

void TdxGPImage::Assign(const TPersistent& ASource) {
  if (auto* bitmap = dynamic_cast<const TBitmap*>(&ASource)) {
    SetBitmap(const_cast<TBitmap&>(*bitmap));
  } else if (auto* image = dynamic_cast<const TdxGPImage*>(&ASource)) {
    if (image != this) AssignFromImage(const_cast<TdxGPImage&>(*image));
  } else {
    TGraphic::Assign(ASource);
  }
}

void TdxGPImage::AssignTo(TPersistent& ADest) const {
  auto& self = const_cast<TdxGPImage&>(*this);
  if (auto* image = dynamic_cast<TdxGPImage*>(&ADest)) {
    image->AssignFromImage(self);
  } else if (auto* bitmap = dynamic_cast<TBitmap*>(&ADest)) {
    std::unique_ptr<TBitmap> copy = self.GetAsBitmap();
    bitmap->Assign(*copy);
  } else {
    TGraphic::AssignTo(ADest);
  }
}

void TdxGPImage::AssignFromImage(TdxGPImage& AImage) {
  if (&AImage == this) return;
  if (AImage.Empty()) {
    Clear();
  } else if (!AImage.FImageData.FBits.empty()) {
    // Kept bits already hold their final alpha, opaque included, so they are passed as having an
    // alpha channel, which leaves them unchanged.
    const TRGBColors bits = AImage.FImageData.FBits;
    LoadFromBits(AImage.Width(), AImage.Height(), bits, true);
  } else if (AImage.FImageDataFormat == dxImageBitmap) {
    std::unique_ptr<TBitmap> bitmap = AImage.GetAsBitmap();
    SetBitmap(*bitmap);
  } else {
    TMemoryStream stream;
    // Encoded pictures travel through a stream of their own format, so the copy keeps that format;
    // a JPEG is compressed anew on the way.
    AImage.SaveToStreamByCodec(stream, AImage.FImageDataFormat);
    stream.SetPosition(0);
    LoadFromStream(stream);
  }
}

std::unique_ptr<TdxGPImage> TdxGPImage::Clone() {
  std::unique_ptr<TdxGPImage> copy = NewInstance();
  copy->Assign(*this);
  return copy;
}

bool TdxGPImage::Compare(TdxGPImage& AImage) {
  if (Width() != AImage.Width() || Height() != AImage.Height()) return false;
  if (!FImageData.FBits.empty() && !AImage.FImageData.FBits.empty()) {
    return FImageData.FBits.size() == AImage.FImageData.FBits.size() &&
           std::memcmp(FImageData.FBits.data(), AImage.FImageData.FBits.data(),
                       FImageData.FBits.size() * sizeof(RGBQUAD)) == 0;
  }
  return true;
}

void TdxGPImage::Clear() {
  if (Empty() && !FHandle) return;
  FreeHandle();
  Changed();
}

void TdxGPImage::Resize(int AWidth, int AHeight) {
  AWidth = ClampSize(AWidth);
  AHeight = ClampSize(AHeight);
  PictureBytes(AWidth, AHeight, 32);  // too large: raised, the image as it was
  void* bitmap = CreateGdipBitmap(AWidth, AHeight);
  {
    void* graphics = nullptr;
    GpCall<void*, void**>(gpGdipGetImageGraphicsContext, bitmap, &graphics);
    // The old picture is stretched into the new bitmap before it is freed; an image without one
    // gets a bitmap that stays blank.
    if (FHandle) DrawGdipImage(graphics, RECT{0, 0, AWidth, AHeight}, ClientRect(), 255, FHandle);
    GdipEntry<GpStatus(WINAPI*)(void*)>(gpGdipDeleteGraphics)(graphics);
  }
  FreeHandle();
  SetHandle(bitmap);
}

// The product is formed in 64 bits before the division: 5 pixels at 1/2 give 2, since the fraction
// is cut off. A zero divisor changes nothing.
void TdxGPImage::Scale(int M, int D) {
  if (D == 0) return;
  Resize(ClampSize(std::int64_t(Width()) * M / D), ClampSize(std::int64_t(Height()) * M / D));
}

std::unique_ptr<TdxGPImage> TdxGPImage::MakeComposition(TdxGPImage& AOverlayImage, uint8_t AOverlayAlpha,
                                                        uint8_t ASourceAlpha) {
  auto result = std::make_unique<TdxGPImage>();
  if (Empty()) return result;  // no bitmap has no size
  void* bitmap = CreateGdipBitmap(Width(), Height());
  result->SetHandle(bitmap);
  void* graphics = nullptr;
  GpCall<void*, void**>(gpGdipGetImageGraphicsContext, bitmap, &graphics);
  TdxGPPaintCanvas* canvas = GetSharedGdipPaintCanvas();
  WithinBracket([&] { canvas->BeginPaint(graphics); },
                [&] {
                  // This paint ran on a Graphics the canvas does not own, so it is deleted here,
                  // after the canvas has let go of it.
                  canvas->EndPaint();
                  GdipEntry<GpStatus(WINAPI*)(void*)>(gpGdipDeleteGraphics)(graphics);
                },
                [&] {
                  canvas->Draw(*this, ClientRect(), ASourceAlpha);
                  canvas->Draw(AOverlayImage, ClientRect(), AOverlayImage.ClientRect(), AOverlayAlpha);
                });
  return result;
}

// ---- Registration

void RegisterGdiPlusGraphicClasses() {
  // Without GDI+ nothing is registered and the program runs on without these formats. When it is
  // not running yet, this check starts it.
  if (!CheckGdiPlusAvailable(false)) return;
  InitImageEncoders();
  RegisterClass(&TdxPNGImage::StaticClassInfo());
  RegisterClass(&TdxSmartImage::StaticClassInfo());
  TPicture::RegisterFileFormat(L"PNG", L"Component library PNG graphics", GraphicClassOf<TdxPNGImage>());
  TPicture::RegisterFileFormat(L"TIF;*.GIF;*.PNG", L"All graphics", GraphicClassOf<TdxSmartImage>());
}

void UnregisterGdiPlusGraphicClasses() {
  FreeSharedGdipObjects();
  TPicture::UnregisterGraphicClass(GraphicClassOf<TdxPNGImage>());
  TPicture::UnregisterGraphicClass(GraphicClassOf<TdxSmartImage>());
  UnRegisterClass(&TdxPNGImage::StaticClassInfo());
  UnRegisterClass(&TdxSmartImage::StaticClassInfo());
}

void dxGDIPlusClassesUnitStart() {
  GetUnitsLoader().AddUnit(&RegisterGdiPlusGraphicClasses, &UnregisterGdiPlusGraphicClasses);
}

void dxGDIPlusClassesUnitStop() { GetUnitsLoader().RemoveUnit(&UnregisterGdiPlusGraphicClasses); }

}  // namespace tvk
