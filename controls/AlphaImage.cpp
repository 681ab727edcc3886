/*
 * Loads, edits, draws and saves 32-bit pictures with an alpha channel, kept in memory as bottom-up
 * sections. Stored data has straight alpha: ReadAlphaImageData premultiplies it, and SaveToStream
 * divides the alpha out again. TAlphaImage owns one section outright, while TAlphaBitmap reaches
 * its section through a shared record and replaces that record through SetImage. The bitmap's
 * canvas selects the section into a memory context, which has to be released before the section is
 * handed out or exchanged. Code that touches pixels directly calls GdiFlush first, because GDI may
 * still hold drawing back.
 */
#include "AlphaImage.h"

#include "PngImage.h"
#include "WindowClasses.h"
#include "XPColors.h"
#include "XPGraphics.h"
#include "ZStreams.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace tvk {

namespace {

constexpr std::uint8_t kZLibMaxHeader[2] = {0x78, 0xDA};  // zlib at the highest level
// Serves as a fill and as a mask: ORed into a pixel it sets alpha to 255 and leaves the colour
// alone.
constexpr std::uint32_t kOpaqueBlack = 0xFF000000;
// Larger alpha-image data than this is taken as damaged rather than allocated.
constexpr std::uint32_t kMaxAlphaImageBytes = 1u << 28;
// Alpha-image data is read this much at a time.
constexpr std::size_t kAlphaImageChunk = 1u << 20;

[[noreturn]] void InvalidAlphaImage() { throw EInvalidGraphic(L"Alpha image is not valid"); }

// The system's text for the last error (at most 256 characters), else the
// library's "Out of system resources".
[[noreturn]] void RaiseOutOfResources() {
  // Read before anything else, as a later system call could replace it.
  DWORD code = GetLastError();
  wchar_t text[256] = L"";
  DWORD length = code ? FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                                       MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, 256, nullptr)
                      : 0;
  while (length > 0 && text[length - 1] <= L' ') --length;
  // System messages end in a line break, which the loop above has cut off together with trailing
  // blanks.
  throw EOutOfResources(length ? WideString(text, length) : WideString(L"Out of system resources"));
}

// Describes new sections and also supplies the header that SaveToStream writes, with both sizes 0
// for an empty image.
BITMAPINFO SectionInfo(int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;  // bottom row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  info.bmiHeader.biSizeImage = DWORD(PictureBytes(width, height, 32));
  return info;
}

// A new 32-bit section filled with Fill.
TAlphaImageData NewSection(int width, int height, std::uint32_t fill) {
  // Needs a width and height above zero: Windows makes no section of no size, and the call would
  // raise. The caller owns the handle in the answer.
  TAlphaImageData data;
  BITMAPINFO info = SectionInfo(width, height);
  TWindowDC screen(nullptr);
  data.Handle = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &data.Bits, nullptr, 0);
  if (!data.Handle) RaiseOutOfResources();
  data.Width = width;
  data.Height = height;
  std::fill_n(static_cast<std::uint32_t*>(data.Bits), std::size_t(width) * std::size_t(height), fill);
  return data;
}

// Widened before multiplying: 50000 by 50000 is 2,500,000,000, more than an int holds.
std::size_t PixelCount(int width, int height) { return std::size_t(width) * std::size_t(height); }

}  // namespace

// Expects a 32-bit length, then that many bytes: a bitmap header of biSize bytes and the pixels,
// blue first and alpha last. Answers a new section owned by the caller, or an empty record for an
// empty image.
TAlphaImageData ReadAlphaImageData(TStream& stream) {
  auto n = stream.ReadValue<std::int32_t>();
  // The first comparison is signed, so a negative length fails there and never reaches the
  // unsigned one.
  if (n < std::int32_t(sizeof(BITMAPINFOHEADER)) || std::uint32_t(n) > kMaxAlphaImageBytes) InvalidAlphaImage();
  // Grown as the data arrives: damaged data that claims far more than it
  // holds fails having taken about what it held.
  std::vector<std::uint8_t> buffer;
  while (buffer.size() < std::size_t(n)) {
    const std::size_t at = buffer.size(), chunk = std::min<std::size_t>(std::size_t(n) - at, kAlphaImageChunk);
    buffer.resize(at + chunk);
    stream.ReadBuffer(buffer.data() + at, chunk);
  }
  BITMAPINFOHEADER header;
  // Copied out, as the byte buffer promises no alignment for a header.
  std::memcpy(&header, buffer.data(), sizeof header);
  // An empty image is saved as a header of no size: it reads back empty.
  if (header.biSize >= sizeof header && header.biBitCount == 32 && header.biWidth == 0 && header.biHeight == 0)
    return TAlphaImageData{};
  // Nothing outside the buffer is read, whatever the header claims.
  if (header.biSize < sizeof header || header.biSize > std::uint32_t(n) || header.biBitCount != 32 ||
      header.biWidth <= 0 || header.biHeight <= 0)
    InvalidAlphaImage();
  // Both sizes are positive and below 2^31, so four times their product, even with the header size
  // added, stays below 2^64 and cannot wrap round.
  std::uint64_t pixelBytes = std::uint64_t(header.biWidth) * std::uint64_t(header.biHeight) * 4;
  if (std::uint64_t(header.biSize) + pixelBytes > std::uint64_t(n)) InvalidAlphaImage();

  TAlphaImageData data = NewSection(header.biWidth, header.biHeight, 0);
  // Skips the header by its claimed size, so a longer header than BITMAPINFOHEADER is accepted
  // too.
  const std::uint8_t* in = buffer.data() + header.biSize;
  auto* out = static_cast<std::uint8_t*>(data.Bits);
  for (std::size_t i = 0; i < PixelCount(data.Width, data.Height); ++i, in += 4, out += 4) {
    std::uint8_t a = in[3];
    // Premultiplies, rounding down: alpha 128 and channel 200 give 25600 / 255 = 100.
    // SaveToStream's rounding relies on this.
    for (int ch = 0; ch < 3; ++ch) out[ch] = std::uint8_t(a * in[ch] / 255);
    out[3] = a;
  }
  return data;
}

// ---- TAlphaImage

TAlphaImage::TAlphaImage(const WideString& resName) { LoadFromResource(resName); }

TAlphaImage::~TAlphaImage() { Free(); }

// Leaves the object empty, so calling it twice does no harm.
void TAlphaImage::Free() {
  if (FHandle) DeleteObject(FHandle);
  FHandle = nullptr;
  FBits = nullptr;
  FWidth = FHeight = 0;
}

void TAlphaImage::LoadFromResource(const WideString& resName) {
  // Looks in the module that holds the library's code, which need not be the program.
  TResourceStream stream(ClassLibraryInstance(), resName, RT_RCDATA);
  LoadFromStream(stream);
  // Recorded only once the picture has loaded.
  FResName = resName;
}

void TAlphaImage::LoadFromFile(const WideString& fileName) {
  TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(stream);
}

void TAlphaImage::LoadFromStream(TStream& stream) {
  // Read whole before the old picture goes: damaged data leaves it as it was.
  TDecompressionStream unzip(stream);
  TAlphaImageData data = ReadAlphaImageData(unzip);
  Free();
  // The section passes to this object here; Free deletes it later.
  FHandle = data.Handle;
  FBits = data.Bits;
  FWidth = unsigned(data.Width);
  FHeight = unsigned(data.Height);
}

void TAlphaImage::ReplaceColor(TColor src, TColor dst) {
  const TColorReplacement row{src, dst};
  ReplaceColors(std::span(&row, 1));
}

// Compares colours as stored, premultiplied, and changes them in place without touching alpha.
void TAlphaImage::ReplaceColors(std::span<const TColorReplacement> rows) {
  if (!FBits) return;
  GdiFlush();
  std::vector<std::pair<COLORREF, COLORREF>> resolved;
  // Resolved once before the pixel loop, so system colours are not looked up again for each pixel.
  for (const TColorReplacement& row : rows) resolved.emplace_back(ColorToRGB(row.Src), ColorToRGB(row.Dst));
  auto* p = static_cast<std::uint8_t*>(FBits);
  for (std::size_t i = 0; i < PixelCount(int(FWidth), int(FHeight)); ++i, p += 4)
    for (const auto& [from, to] : resolved)
      if (p[0] == GetBValue(from) && p[1] == GetGValue(from) && p[2] == GetRValue(from)) {
        p[0] = GetBValue(to);
        p[1] = GetGValue(to);
        p[2] = GetRValue(to);
        // The first matching row wins and its result is not matched again: with red to blue and
        // blue to green, a red pixel ends up blue.
        break;
      }
}

// ---- TAlphaBitmapImage and its canvas

void TAlphaBitmapImage::FreeHandle() {
  if (FHandle) DeleteObject(FHandle);
  FHandle = nullptr;
  // The pixel memory belongs to the section and went with it.
  FBits = nullptr;
}

// Takes the context apart in a fixed order: the canvas's own objects are deselected, the earlier
// bitmap goes back in, then the context is deleted. A bitmap still selected in a context cannot be
// deleted or selected into another.
void TAlphaBitmapCanvas::FreeContext() {
  HDC dc = HandleAllocated() ? Handle() : nullptr;
  if (!dc) return;
  TCanvasLock lock(*this);
  DeselectHandles();
  if (FOldBitmap) SelectObject(dc, FOldBitmap);
  FOldBitmap = nullptr;
  DeleteDC(dc);
}

void TAlphaBitmapCanvas::CreateHandle() {
  if (!FBitmap) return;
  TCanvasLock lock(*this);
  FreeContext();
  TCompatibleDC dc(nullptr);
  if (!dc) RaiseLastOSError(L"Cannot create a memory context");
  // Without a section the context keeps the bitmap it was created with, and FreeContext has
  // nothing to put back.
  FOldBitmap = FBitmap->FImage->FHandle ? SelectObject(dc, FBitmap->FImage->FHandle) : nullptr;
  SetHandle(dc.Release());
}

// ---- TAlphaBitmap

TAlphaBitmap::TAlphaBitmap() : FImage(std::make_shared<TAlphaBitmapImage>(nullptr, nullptr, 0, 0)) {}

TAlphaBitmap::~TAlphaBitmap() {
  // The section must leave the canvas's context before the image record is let go.
  FreeContext();
  FCanvas.reset();
}

void TAlphaBitmap::FreeContext() {
  if (FCanvas) FCanvas->FreeContext();
}

bool TAlphaBitmap::Empty() const { return !FImage->FHandle || FImage->FWidth == 0 || FImage->FHeight == 0; }

TCanvas& TAlphaBitmap::Canvas() {
  if (!FCanvas) {
    FCanvas = std::make_unique<TAlphaBitmapCanvas>(this);
    // Drawing on the canvas is reported through Changed, so BeginUpdate holds it back as well.
    FCanvas->OnChange = [this](TObject*) { Changed(); };
  }
  return *FCanvas;
}

HBITMAP TAlphaBitmap::Handle() {
  // A bitmap can be selected into only one context at a time, so it is taken out of the canvas's
  // before the caller gets it.
  FreeContext();
  return FImage->FHandle;
}

// Takes over the bitmap: a fitting section is adopted as it is, its bits taken as premultiplied;
// any other kind is copied and then deleted. Null clears the image.
void TAlphaBitmap::SetHandle(HBITMAP bitmap) {
  if (!bitmap) return Clear();
  DIBSECTION ds{};
  // GetObjectW answers the full DIBSECTION size only for a section. It must also have 32 bits a
  // pixel and a positive height to match the layout used here.
  bool section = GetObjectW(bitmap, sizeof ds, &ds) == int(sizeof ds) && ds.dsBm.bmBits &&
                 ds.dsBm.bmBitsPixel == 32 && ds.dsBmih.biHeight > 0;
  if (section) {
    SetImage(bitmap, ds.dsBm.bmWidth, true, ds.dsBm.bmBits, ds.dsBm.bmHeight);
  } else {
    // Another kind of bitmap: its picture, opaque, in a section of our own.
    BITMAP bm{};
    if (!GetObjectW(bitmap, sizeof bm, &bm)) throw EInvalidGraphic(L"Invalid bitmap");
    int height = bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight;
    TAlphaImageData data = NewSection(bm.bmWidth, height, 0);
    {
      TCompatibleDC src(nullptr), dst(nullptr);
      HGDIOBJ oldSrc = SelectObject(src, bitmap), oldDst = SelectObject(dst, data.Handle);
      BitBlt(dst, 0, 0, bm.bmWidth, height, src, 0, 0, SRCCOPY);
      // Both bitmaps leave their contexts here, since the source is deleted below and the new
      // section is selected again by the canvas.
      SelectObject(src, oldSrc);
      SelectObject(dst, oldDst);
    }
    GdiFlush();
    auto* p = static_cast<std::uint32_t*>(data.Bits);
    // The copy brings no usable alpha, so each pixel is made opaque.
    for (std::size_t i = 0; i < PixelCount(data.Width, data.Height); ++i) p[i] |= kOpaqueBlack;
    DeleteObject(bitmap);
    SetImage(data.Handle, data.Width, true, data.Bits, data.Height);
  }
  Changed();
}

void TAlphaBitmap::Changed() {
  if (FUpdateCount == 0) TGraphic::Changed();
}

void TAlphaBitmap::BeginUpdate() {
  // Only the outermost call copies, so the edits that follow touch no record shared with another
  // bitmap.
  if (FUpdateCount == 0) CopyImage();
  ++FUpdateCount;
}

void TAlphaBitmap::EndUpdate() {
  // Calls nest: after two BeginUpdate calls the first EndUpdate is silent and the second tells the
  // change. One without a matching BeginUpdate does nothing.
  if (FUpdateCount > 0 && --FUpdateCount == 0) Changed();
}

void TAlphaBitmap::Draw(TCanvas& canvas, const RECT& rect) {
  DrawSourceRect(canvas, RECT{0, 0, Width(), Height()}, rect);
}

void TAlphaBitmap::DrawBit(TCanvas& canvas, int left, int top) {
  DrawSourceRect(canvas, RECT{0, 0, Width(), Height()}, RECT{left, top, left + Width(), top + Height()});
}

void TAlphaBitmap::DrawStretch(TCanvas& canvas, const RECT& rect) {
  DrawSourceRect(canvas, RECT{0, 0, Width(), Height()}, rect);
}

void TAlphaBitmap::DrawSourceRect(TCanvas& canvas, const RECT& source, const RECT& dest) {
  if (Empty()) return;
  HDC target = canvas.Handle();
  SetStretchBltMode(target, HALFTONE);
  HDC own = Canvas().Handle();
  const int dw = dest.right - dest.left, dh = dest.bottom - dest.top;
  const int sw = source.right - source.left, sh = source.bottom - source.top;
  if (FIsAlpha) {
    AlphaStretchBlit(target, dest.left, dest.top, dw, dh, own, source.left, source.top, sw, sh);
  } else {
    // Without real alpha, the colour of the bottom-left pixel is the one left out; the canvas
    // counts rows from the top, so that is row Height() - 1.
    TColor transparent = Canvas().Pixel(0, Height() - 1);
    StretchTransparentBlit(target, dest.left, dest.top, dw, dh, own, source.left, source.top, sw, sh, transparent);
  }
}

void* TAlphaBitmap::ScanLine(int row) {
  if (row < 0 || row >= Height() || !FImage->FBits) throw EInvalidOperation(L"Scan line index out of range");
  GdiFlush();
  // Rows are counted as they lie in memory, so row 0 is the bottom of the picture. Four bytes a
  // pixel need no padding: at width 10, row 2 starts at byte 80.
  return static_cast<std::uint8_t*>(FImage->FBits) + std::size_t(row) * std::size_t(Width()) * 4;
}

// Puts in a new record instead of changing the old one, so another holder of the old record keeps
// its picture. The canvas goes too, which ends any reference got from Canvas() before. Nothing is
// told here; callers call Changed themselves.
void TAlphaBitmap::SetImage(HBITMAP handle, int width, bool isAlpha, void* bits, int height) {
  FreeContext();
  FCanvas.reset();
  FImage = std::make_shared<TAlphaBitmapImage>(handle, bits, width, height);
  FIsAlpha = isAlpha;
}

void TAlphaBitmap::CopyImage() {
  if (!FImage->FHandle) {
    // No pixels to copy, but the record (its flag) may be another bitmap's: one of its own.
    auto own = std::make_shared<TAlphaBitmapImage>(nullptr, nullptr, Width(), Height());
    own->FMonochrome = FImage->FMonochrome;
    FImage = std::move(own);
    return;
  }
  GdiFlush();
  TAlphaImageData copy = NewSection(Width(), Height(), 0);
  std::memcpy(copy.Bits, FImage->FBits, PixelCount(Width(), Height()) * 4);
  // SetImage makes a fresh record, so the flag is carried across by hand.
  bool monochrome = FImage->FMonochrome;
  SetImage(copy.Handle, copy.Width, FIsAlpha, copy.Bits, copy.Height);
  FImage->FMonochrome = monochrome;
}

void TAlphaBitmap::Resize(int width, int height) {
  width = ClampSize(width);
  height = ClampSize(height);
  if (width == Width() && height == Height()) return;
  if (width == 0 || height == 0) {
    // No section, but the other size is remembered: on a new bitmap SetWidth(10) gives 10 by 0,
    // and SetHeight(5) then creates the 10 by 5 section.
    SetImage(nullptr, width, FIsAlpha, nullptr, height);
    Changed();
    return;
  }
  TAlphaImageData data = NewSection(width, height, kOpaqueBlack);
  if (FImage->FBits) {
    GdiFlush();
    // Memory rows from the first stored (the bottom one): the bottom-left part stays.
    const int rows = std::min(height, Height()), columns = std::min(width, Width());
    // From 100 by 50 to 80 by 30, 30 rows of 320 bytes are copied, the source stepping 400 bytes a
    // row and the target 320.
    for (int r = 0; r < rows; ++r)
      std::memcpy(static_cast<std::uint8_t*>(data.Bits) + std::size_t(r) * std::size_t(width) * 4,
                  static_cast<const std::uint8_t*>(FImage->FBits) + std::size_t(r) * std::size_t(Width()) * 4,
                  std::size_t(columns) * 4);
  }
  SetImage(data.Handle, width, FIsAlpha, data.Bits, height);
  Changed();
}

void TAlphaBitmap::SetWidth(int width) { Resize(width, Height()); }
void TAlphaBitmap::SetHeight(int height) { Resize(Width(), height); }

void TAlphaBitmap::SetTransparent(bool value) {
  TGraphic::SetTransparent(value);
  UpdateAlphaFromTransparency();
}

// Gives a picture without real alpha an alpha channel made from its transparency: the bottom-left
// colour becomes alpha 0 and the rest 255, or the whole picture 255 when it is not transparent.
void TAlphaBitmap::UpdateAlphaFromTransparency() {
  if (FIsAlpha || Empty()) return;
  GdiFlush();
  auto* pixels = static_cast<std::uint32_t*>(FImage->FBits);
  const std::size_t count = PixelCount(Width(), Height());
  if (!Transparent()) {
    for (std::size_t i = 0; i < count; ++i) pixels[i] |= kOpaqueBlack;
    return;
  }
  COLORREF key = ColorToRGB(Canvas().Pixel(0, Height() - 1));
  // A COLORREF has red in its lowest byte, a section pixel has blue there, so the two swap: pure
  // red 0x0000FF becomes 0xFF0000.
  std::uint32_t keyPixel = GetBValue(key) | (GetGValue(key) << 8) | (GetRValue(key) << 16);
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t colour = pixels[i] & 0xFFFFFF;
    pixels[i] = colour | (colour == keyPixel ? 0 : kOpaqueBlack);
  }
}

void TAlphaBitmap::SetMonochrome(bool value) {
  if (!value) {
    // Clears the flag only; pixels already turned grey stay grey.
    FImage->FMonochrome = false;
    return;
  }
  // The pixels are about to be overwritten, so they must be this bitmap's own.
  CopyImage();
  FImage->FMonochrome = true;
  MakeMonochrome();
}

void TAlphaBitmap::MakeMonochrome() {
  if (Empty()) return Changed();
  auto* p = static_cast<std::uint8_t*>(FImage->FBits);
  for (std::size_t i = 0; i < PixelCount(Width(), Height()); ++i, p += 4) {
    if (p[3] == 0) continue;
    std::uint8_t grey = GrayLevel(p[2], p[1], p[0]);
    std::uint8_t h = 0, s = 0, l = 0;
    // The multiplication copies the grey into all three channels: 0x64 becomes 0x646464.
    ColorToHSL(TColor(grey * 0x010101), h, s, l);
    // Lightness 55 becomes 255 - (200 >> 1) = 155, 0 becomes 128, and 255 stays as it is.
    COLORREF c = ColorToRGB(HSLToColor(h, s, std::uint8_t(255 - ((255 - l) >> 1))));  // halfway to white
    p[0] = GetBValue(c);
    p[1] = GetGValue(c);
    p[2] = GetRValue(c);
  }
  Changed();
}

void TAlphaBitmap::Clear() {
  SetImage(nullptr, 0, true, nullptr, 0);
  Changed();
}

// Tries the most specific source first: a picture is unwrapped to its graphic, another alpha
// bitmap is copied with its alpha, an empty graphic clears. A plain bitmap or other graphic is
// drawn into a new section, and anything else goes to TGraphic.
void TAlphaBitmap::Assign(const TPersistent& source) {
  if (auto* picture = dynamic_cast<const TPicture*>(&source)) {
    if (!picture->Graphic()) return Clear();
    return Assign(*picture->Graphic());
  }
  if (auto* alpha = dynamic_cast<const TAlphaBitmap*>(&source)) {
    if (alpha == this) return;
    FreeContext();
    FImage = alpha->FImage;  // shared, then made private
    FIsAlpha = alpha->FIsAlpha;
    // Replaces the shared record with a copy, so later edits of either bitmap do not show in the
    // other.
    CopyImage();
    Changed();
    return;
  }
  if (auto* graphic = dynamic_cast<const TGraphic*>(&source); graphic && graphic->Empty()) {
    // No pixels: no section (a section of no size is refused).
    return Clear();
  }
  // The source is drawn into the new image, told once at the end: a drawing
  // that raises puts the image held before back and tells nothing.
  const std::shared_ptr<TAlphaBitmapImage> held = FImage;
  const bool heldAlpha = FIsAlpha;
  const auto restore = [&] {
    // The new section must be out of the canvas's context before the held record returns.
    FreeContext();
    FCanvas.reset();
    FImage = held;
    FIsAlpha = heldAlpha;
  };
  if (auto* bitmap = dynamic_cast<const TBitmap*>(&source)) {
    auto& b = const_cast<TBitmap&>(*bitmap);  // reading its pixels needs its context
    TAlphaImageData data = NewSection(b.Width(), b.Height(), kOpaqueBlack);
    SetImage(data.Handle, data.Width, false, data.Bits, data.Height);
    try {
      // With the update count above zero, Changed stays silent while the canvas draws.
      TValueScope quiet(FUpdateCount, FUpdateCount + 1);
      if (!b.Empty()) Canvas().CopyRect(RECT{0, 0, Width(), Height()}, b.Canvas(), RECT{0, 0, b.Width(), b.Height()});
    } catch (...) {
      restore();
      throw;
    }
    // Builds the alpha channel from the bottom-left colour, as FIsAlpha is still false here.
    SetTransparent(true);
    Changed();
    return;
  }
  if (auto* graphic = dynamic_cast<const TGraphic*>(&source)) {
    auto& g = const_cast<TGraphic&>(*graphic);
    TAlphaImageData data = NewSection(g.Width(), g.Height(), 0);
    SetImage(data.Handle, data.Width, false, data.Bits, data.Height);
    try {
      TValueScope quiet(FUpdateCount, FUpdateCount + 1);
      if (auto* png = dynamic_cast<TPngImage*>(&g)) {
        // The picture's colours, premultiplied once by its alpha; memory row r is picture row H - 1 - r.
        for (int r = 0; r < Height(); ++r) {
          const std::uint32_t* in = png->ScanLine(Height() - 1 - r);
          auto* out = static_cast<std::uint8_t*>(FImage->FBits) + std::size_t(r) * std::size_t(Width()) * 4;
          for (int x = 0; x < Width(); ++x, out += 4) {
            std::uint8_t a = png->HasAlpha() ? std::uint8_t(in[x] >> 24) : 255;
            // Rounds to the nearest value, unlike ReadAlphaImageData: channel 1 at alpha 128
            // becomes 1 here and 0 there.
            for (int ch = 0; ch < 3; ++ch) out[ch] = std::uint8_t(MulDiv(int((in[x] >> (8 * ch)) & 0xFF), a, 255));
            out[3] = a;
          }
        }
        // Its alpha is real, opaque where the picture has none: the bottom-left
        // colour rule of plain pictures must not touch it.
        FIsAlpha = true;
      } else if (!Empty()) {
        // Parts the graphic leaves undrawn show this colour; if the bottom-left pixel is one of
        // them, the colour becomes the transparent one below.
        Canvas().Brush().SetColor(FBackgroundColor);
        Canvas().FillRect(RECT{0, 0, Width(), Height()});
        Canvas().Draw(0, 0, g);
      }
    } catch (...) {
      restore();
      throw;
    }
    // For a PNG picture this leaves the pixels alone, because FIsAlpha is already true.
    SetTransparent(true);
    Changed();
    return;
  }
  TGraphic::Assign(source);
}

void TAlphaBitmap::LoadFromResource(const WideString& resName) {
  TResourceStream stream(ClassLibraryInstance(), resName, RT_RCDATA);
  LoadFromStream(stream);
}

void TAlphaBitmap::ReadImageData(TStream& stream) {
  // Read completely before SetImage, so data that raises leaves the present image in place.
  TAlphaImageData data = ReadAlphaImageData(stream);
  SetImage(data.Handle, data.Width, true, data.Bits, data.Height);
  Changed();
}

void TAlphaBitmap::LoadFromStream(TStream& stream) {
  std::int64_t start = stream.Position();
  std::uint8_t head[2] = {0, 0};
  stream.ReadBuffer(head, sizeof head);
  // The two bytes were only looked at; the reader chosen below must see them again, so the stream
  // has to be able to seek.
  stream.SetPosition(start);
  // SaveToStream compresses with clMax, and its zlib data begins with these two bytes.
  if (head[0] == kZLibMaxHeader[0] && head[1] == kZLibMaxHeader[1]) {
    TDecompressionStream unzip(stream);
    ReadImageData(unzip);
    return;
  }
  // A plain bitmap: a BMP file, or a bitmap's form data (a length first).
  if (head[0] != 'B' || head[1] != 'M') stream.Seek(4, TSeekOrigin::soCurrent);
  TBitmap bitmap;
  bitmap.LoadFromStream(stream);
  // Goes through Assign, so a plain bitmap gets its alpha from the bottom-left colour.
  Assign(bitmap);
}

void TAlphaBitmap::SaveToStream(TStream& stream) {
  // A bitmap of 10 by 0 is saved as 0 by 0, the form ReadAlphaImageData takes as empty.
  const int w = Empty() ? 0 : Width(), h = Empty() ? 0 : Height();
  TCompressionStream zip(TCompressionLevel::clMax, stream);
  // Counts the header and the pixels but not itself: 2 by 2 pixels give 40 + 16 = 56.
  std::int32_t n = std::int32_t(sizeof(BITMAPINFOHEADER) + PixelCount(w, h) * 4);
  zip.WriteValue(n);
  BITMAPINFOHEADER header = SectionInfo(w, h).bmiHeader;
  zip.WriteValue(header);
  if (w > 0) {
    GdiFlush();
    // Straight alpha, divided rounding up: the reader's a * c div 255 then
    // gives every premultiplied channel back exactly, however often it is saved.
    std::vector<std::uint8_t> pixels(PixelCount(w, h) * 4);
    const auto* in = static_cast<const std::uint8_t*>(FImage->FBits);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
      // With alpha 128 and stored channel 100, (25500 + 127) / 128 gives 200, which reads back as
      // 100; rounding down would give 199, which reads back as 99. Alpha 0 is copied as it is,
      // which also avoids a division by zero.
      const int a = in[i + 3];
      for (std::size_t ch = 0; ch < 3; ++ch)
        pixels[i + ch] = a == 0 || a == 255 ? in[i + ch] : std::uint8_t(std::min(255, (in[i + ch] * 255 + a - 1) / a));
      pixels[i + 3] = std::uint8_t(a);
    }
    zip.WriteBuffer(pixels.data(), pixels.size());
  }
  // Called here so that a failed write reaches the caller; the stream's destructor would swallow
  // it.
  zip.Finish();
}

void TAlphaBitmap::LoadFromClipboardFormat(UINT, HANDLE) {
  throw EInvalidGraphicOperation(L"Clipboard does not support alpha images");
}

void TAlphaBitmap::SaveToClipboardFormat(UINT&, HANDLE&) {
  throw EInvalidGraphicOperation(L"Clipboard does not support alpha images");
}

// ---- Picture formats

bool AlphaImageStartup() {
  TPicture::RegisterFileFormat(L"img", L"Compressed bitmaps with alpha channel", GraphicClassOf<TAlphaBitmap>());
  TPicture::RegisterFileFormat(L"png", L"Portable Network Graphics", GraphicClassOf<TPngImage>());
  return true;
}

// The counterpart of AlphaImageStartup: takes both graphic classes out of the picture formats
// again.
void AlphaImageShutdown() {
  TPicture::UnregisterGraphicClass(GraphicClassOf<TAlphaBitmap>());
  TPicture::UnregisterGraphicClass(GraphicClassOf<TPngImage>());
}

}  // namespace tvk
