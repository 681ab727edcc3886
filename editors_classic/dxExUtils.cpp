/*
 * Paints the close button and size grip of pop-ups sized by one corner, and moves pictures between
 * a TPicture and the byte or text values that store them. The value loaders funnel into
 * LoadPictureFromBytes, which strips an optional header and replaces the graphic after a
 * successful load; the cell variants wrap them and turn a raised Exception into an empty picture.
 * The blob glyph list is shared state, built on first use and kept until FreeBlobGlyphImages.
 */
#include "dxExUtils.h"

#include "Maths.h"
#include "Variants.h"
#include "WindowClasses.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace tvk {

namespace {

// The blob glyphs in image order; olive is their mask colour.
constexpr const wchar_t* kBlobGlyphNames[] = {
    L"DXINPLACE_BLOB_NULL", L"DXINPLACE_BLOB", L"DXINPLACE_MEMO_NULL", L"DXINPLACE_MEMO",
    L"DXINPLACE_PICT_NULL", L"DXINPLACE_PICT", L"DXINPLACE_OLE_NULL",  L"DXINPLACE_OLE"};
constexpr TColor kBlobGlyphMaskColor = 0x00008080;

std::unique_ptr<TImageList> gBlobGlyphImages;

// The glyph of a close button is drawn one pixel lower except at the one
// caption-button width whose glyph already sits centred.
constexpr int kCloseGlyphCentredWidth = 22;

void FillFace(HDC dc, int left, int top, int right, int bottom) {
  RECT r{left, top, right, bottom};
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
}

}  // namespace

// Takes the larger of the scroll bar height plus 2 and the caption button height, then adds 1:
// metrics of 17 and 22 give max(19, 22) + 1 = 23.
int GetPopupCaptionHeight() {
  int h = GetSystemMetrics(SM_CYHSCROLL) + 2;
  h = std::max(h, GetSystemMetrics(SM_CYSIZE));
  return h + 1;
}

int CornerToHitTest(TdxCorner corner) {
  switch (corner) {
    case coTopLeft: return HTTOPLEFT;
    case coTopRight: return HTTOPRIGHT;
    case coBottomLeft: return HTBOTTOMLEFT;
    // Leaves the switch instead of returning, so a value outside the enumeration also gets the
    // bottom right answer.
    case coBottomRight: break;
  }
  return HTBOTTOMRIGHT;
}

bool IsRightCorner(TdxCorner corner) { return corner == coTopRight || corner == coBottomRight; }
bool IsBottomCorner(TdxCorner corner) { return corner == coBottomLeft || corner == coBottomRight; }

void DrawPopupCloseButton(HDC dc, RECT& rect, bool hot, TdxCorner corner, int pressed) {
  DrawPopupCloseButtonSized(dc, rect, hot, corner, pressed, GetSystemMetrics(SM_CXSIZE));
}

// Puts the button at the end of the strip away from the sizing corner, where DrawCornerSizeGrip
// draws the grip. A width of 22 makes a 22 by 23 box, and the first InflateRect leaves 20 by 19,
// which is the rectangle the caller gets back for its hit tests.
void DrawPopupCloseButtonSized(HDC dc, RECT& rect, bool hot, TdxCorner corner, int pressed, int buttonWidth) {
  const int w = buttonWidth;
  const int h = w + 1;
  if (IsRightCorner(corner))
    rect.right = rect.left + w;
  else
    rect.left = rect.right - w;
  rect.top = CenteredStart(rect.top, rect.bottom, h);
  if (IsBottomCorner(corner)) ++rect.top;
  rect.bottom = rect.top + h;
  InflateRect(&rect, -1, -2);
  if (hot)
    DrawEdge(dc, &rect, pressed == 0 ? BDR_RAISEDINNER : BDR_SUNKENOUTER, BF_RECT);
  else
    FrameRect(dc, &rect, GetSysColorBrush(COLOR_BTNFACE));
  InflateRect(&rect, -1, -1);
  FrameRect(dc, &rect, GetSysColorBrush(COLOR_BTNFACE));
  {
    // DrawFrameControl paints a whole caption button, border included. The clip keeps its output
    // inside the two frames just drawn, and the guard restores the caller's clip at the end of the
    // block.
    TSavedClip clip(dc);
    const TGdiObject<HRGN> inner(CreateRectRgn(rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1));
    SelectClipRgn(dc, inner);
    InflateRect(&rect, 1, 1);
    const int shift = w != kCloseGlyphCentredWidth ? 1 : 0;
    rect.top += shift;
    UINT state = DFCS_CAPTIONCLOSE | DFCS_FLAT;
    if (pressed == 1) state |= DFCS_PUSHED;
    DrawFrameControl(dc, &rect, DFC_CAPTION, state);
    // Undoes the glyph's one-pixel drop, so that the caller's rectangle matches the frame and not
    // the shifted glyph.
    rect.top -= shift;
  }
}

void DrawCornerSizeGrip(HDC dc, RECT& rect, TdxCorner corner) {
  const int cx = GetSystemMetrics(SM_CXVSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
  if (IsRightCorner(corner))
    rect.left = rect.right - cx;
  else
    rect.right = rect.left + cx;
  if (IsBottomCorner(corner))
    rect.top = rect.bottom - cy;
  else
    rect.bottom = rect.top + cy;
  // The system draws the grip for a bottom right corner, so the other corners need it flipped
  // across, down or both ways.
  const bool mirrorX = !IsRightCorner(corner), mirrorY = !IsBottomCorner(corner);
  // Two pixels along the outer edges are filled with the face colour and the grip gets the rest:
  // metrics of 17 by 17 leave a 15 by 15 grip.
  RECT r = rect;
  if (mirrorX) {
    r.left += 2;
    FillFace(dc, rect.left, r.top, r.left, r.bottom);
  } else {
    r.right -= 2;
    FillFace(dc, r.right, r.top, rect.right, r.bottom);
  }
  if (mirrorY) {
    r.top += 2;
    FillFace(dc, r.left, rect.top, r.right, r.top);
  } else {
    r.bottom -= 2;
    FillFace(dc, r.left, r.bottom, r.right, rect.bottom);
  }
  const int width = r.right - r.left, height = r.bottom - r.top;
  if (width <= 0 || height <= 0) return;
  TCompatibleDC memDC(dc);
  const TGdiObject<HBITMAP> bitmap(CreateCompatibleBitmap(dc, width, height));
  HGDIOBJ old = SelectObject(memDC, bitmap);
  RECT grip{0, 0, width, height};
  DrawFrameControl(memDC, &grip, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
  // A negative source size reads backwards from the given start. With a width of 15, a mirrored
  // copy starts at source column 14 and ends at column 0.
  StretchBlt(dc, r.left, r.top, width, height, memDC, mirrorX ? width - 1 : 0, mirrorY ? height - 1 : 0,
             mirrorX ? -width : width, mirrorY ? -height : height, SRCCOPY);
  // The bitmap must leave the memory context before its holder deletes it, because GDI does not
  // delete a bitmap that is still selected.
  SelectObject(memDC, old);
}

bool IsPictureEmpty(const TPicture* picture) {
  return !picture || !picture->Graphic() || picture->Graphic()->Empty();
}

// The length passed on is the character count, not the storage size: a text of 10 characters hands
// over 10 bytes.
void LoadPictureFromText(TPicture& picture, TGraphicClass graphicClass, std::wstring_view text) {
  // N characters carry N bytes in the first N bytes of their storage.
  LoadPictureFromBytes(picture, graphicClass, text.data(), text.size());
}

void LoadPictureFromBytes(TPicture& picture, TGraphicClass graphicClass, const void* data, std::size_t n) {
  TMemoryStreamReadOnly stream;
  // With fewer than 8 bytes the stream gets no buffer, and the size test below then clears the
  // picture.
  if (n >= sizeof(TdxPictureGraphicHeader)) {
    stream.SetBuffer(data, n);
    TdxPictureGraphicHeader header{};
    stream.ReadBuffer(&header, sizeof header);
    // The header counts when its three fields all fit: 108 bytes need an HSize of 100. Otherwise
    // the stream goes back to 0 and the eight bytes are read as part of the graphic.
    if (!(header.Count == kPictureHeaderCount && header.HType == kPictureHeaderType &&
          header.HSize == n - sizeof header))
      stream.SetPosition(0);
  }
  if (stream.Size() == 0) {
    picture.SetGraphic(nullptr);
    return;
  }
  if (graphicClass) {
    std::unique_ptr<TGraphic> graphic = graphicClass->Create();
    // Loading comes before SetGraphic, so an error raised here leaves the picture with its former
    // graphic.
    graphic->LoadFromStream(stream);
    picture.SetGraphic(std::move(graphic));
  } else {
    // A bitmap is the default graphic; loaded aside so damaged data leaves
    // the picture as it was.
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->LoadFromStream(stream);
    picture.SetGraphic(std::move(bitmap));
  }
}

void LoadPictureFromValue(TPicture& picture, TGraphicClass graphicClass, const Variant& value) {
  if (VarIsStr(value)) return LoadPictureFromText(picture, graphicClass, VarToStr(value));
  const std::string bytes = VarArrayBytes(value);  // empty for anything but a byte array
  LoadPictureFromBytes(picture, graphicClass, bytes.data(), bytes.size());
}

namespace {

// Runs one of the loads above; damaged data empties the picture.
template <class Load>
void LoadCellPictureBy(TPicture& picture, Load&& load) {
  // Catches Exception and what derives from it; other error types still reach the caller.
  try {
    load();
  } catch (const Exception&) {
    picture.SetGraphic(nullptr);
  }
}

}  // namespace

void LoadCellPicture(TPicture& picture, TGraphicClass graphicClass, const Variant& value) {
  LoadCellPictureBy(picture, [&] { LoadPictureFromValue(picture, graphicClass, value); });
}

void LoadCellPictureFromText(TPicture& picture, TGraphicClass graphicClass, std::wstring_view text) {
  LoadCellPictureBy(picture, [&] { LoadPictureFromText(picture, graphicClass, text); });
}

Variant SavePictureToValue(const TPicture* picture) {
  if (IsPictureEmpty(picture)) return Null();
  TMemoryStream stream;
  picture->Graphic()->SaveToStream(stream);
  return VarArrayOfBytes(stream.Memory(), stream.Bytes().size());
}

WideString SavePictureToText(const TPicture* picture) {
  if (IsPictureEmpty(picture)) return {};
  TMemoryStream stream;
  picture->Graphic()->SaveToStream(stream);
  const std::size_t n = stream.Bytes().size();
  // Each byte of the stream counts as one character, but the bytes are packed at the front of the
  // storage and the rest stays zero. LoadPictureFromText reads the same layout back.
  WideString text(n, L'\0');
  if (n) std::memcpy(text.data(), stream.Memory(), n);
  return text;
}

TImageList& GetBlobGlyphImages() {
  if (!gBlobGlyphImages) {
    // The list is filled aside and stored when complete, so a glyph that fails to load with an
    // error leaves no half-filled list and the next call starts afresh.
    auto list = std::make_unique<TImageList>(nullptr);
    list->SetSize(18, 16);
    for (const wchar_t* name : kBlobGlyphNames) {
      TBitmap glyph;
      glyph.LoadFromResourceName(ClassLibraryInstance(), name);
      list->AddMasked(glyph, kBlobGlyphMaskColor);
    }
    gBlobGlyphImages = std::move(list);
  }
  return *gBlobGlyphImages;
}

bool BlobGlyphImagesCreated() { return gBlobGlyphImages != nullptr; }
// References handed out by GetBlobGlyphImages dangle after this; a later call to it builds a new
// list.
void FreeBlobGlyphImages() { gBlobGlyphImages.reset(); }

}  // namespace tvk
