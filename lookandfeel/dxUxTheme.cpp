#include "dxUxTheme.h"

#include "Graphics.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>

namespace tvk {

namespace {

HMODULE gUxTheme = nullptr;

constexpr const char* kUxThemeEntryNames[] = {
#define TVK_UXTHEME_NAME(name) #name,
    TVK_UXTHEME_ENTRIES(TVK_UXTHEME_NAME)
#undef TVK_UXTHEME_NAME
};
static_assert(std::size(kUxThemeEntryNames) == uxEntryCount);

// The bound entry of the system's declaration Name, typed as the system declares it.
template <class F>
F Bound(TUxThemeEntry AEntry) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(UxThemeEntries().Entry[AEntry]));
}
#define TVK_UX(name) Bound<decltype(&::name)>(ux##name)

// The longest axis of a part handed to the system whole: some parts (a
// header item, a scroll arrow, a tooltip, a tiled thumb) cost the system time
// for every pixel of their rectangle, whatever shows of it.
constexpr std::int64_t kWholePartLength = 1024;

// One axis [From, To) of a part the system lays out over its whole rectangle,
// against what shows of that axis [Low, High). Left whole while both ends lie
// within kWholePartReach of it and it is no longer than kWholePartLength, so a
// part of an ordinary size keeps its look (a stretched picture, a tile's
// phase). Past that, the system's work would grow with the part: it is cut to
// kDrawingReach of what shows, evenly about the middle while the middle is in
// reach, so what the system centres (a glyph, a true-size image) stays where
// it was, else with the middle kept out of sight. False when nothing of it can
// show.
bool PartAxisWithinReach(std::int64_t& from, std::int64_t& to, std::int64_t low, std::int64_t high) {
  const std::int64_t reachLow = low - kDrawingReach, reachHigh = high + kDrawingReach;
  if (to <= reachLow || from >= reachHigh) return false;
  if (from >= low - kWholePartReach && to <= high + kWholePartReach && to - from <= kWholePartLength) return true;
  if (from + to < 2 * reachLow) {
    to = std::min(to, reachHigh);
    from = std::max(from, 2 * reachLow - to);
  } else if (from + to > 2 * reachHigh) {
    from = std::max(from, reachLow);
    to = std::min(to, 2 * reachHigh - from);
  } else {
    const std::int64_t cut = std::max<std::int64_t>(0, std::min(reachLow - from, to - reachHigh));
    from += cut;
    to -= cut;
  }
  return true;
}

// Rect cut as reachHigh as drawing it on DC (within Clip, when given) can matter;
// false when nothing of it can show. An empty or inverted Rect stays as it is.
bool PartWithinReach(HDC DC, const RECT* AClip, RECT& ARect) {
  if (ARect.right <= ARect.left || ARect.bottom <= ARect.top) return true;
  RECT shown{};
  if (!ShownBox(DC, shown)) return false;
  if (AClip && !IntersectRect(&shown, &shown, AClip)) return false;
  std::int64_t left = ARect.left, top = ARect.top, right = ARect.right, bottom = ARect.bottom;
  if (!PartAxisWithinReach(left, right, shown.left, shown.right) ||
      !PartAxisWithinReach(top, bottom, shown.top, shown.bottom))
    return false;
  ARect = RECT{LONG(left), LONG(top), LONG(right), LONG(bottom)};
  return true;
}

// Whether the system must draw a part handed whole into a picture of its own:
// where the context's clip cuts it, the system's stretching lays its pixels
// out from what is left of it, so a part drawn under two clips would differ
// where both show. A context that cannot be read back (a metafile), or that
// turns or scales what is drawn, is left to the system.
bool CutByTheClip(HDC DC, const RECT& APart) {
  if (APart.right <= APart.left || APart.bottom <= APart.top) return false;  // nothing to lay out
  if (GetDeviceCaps(DC, TECHNOLOGY) == DT_METAFILE || GetMapMode(DC) != MM_TEXT) return false;
  XFORM turn{};
  if (GetGraphicsMode(DC) == GM_ADVANCED && GetWorldTransform(DC, &turn) &&
      (turn.eM11 != 1 || turn.eM12 != 0 || turn.eM21 != 0 || turn.eM22 != 1 || turn.eDx != 0 || turn.eDy != 0))
    return false;
  RECT box{};
  const int region = GetClipBox(DC, &box);
  if (region == ERROR) return false;
  RECT within{};
  return region == COMPLEXREGION || !IntersectRect(&within, &box, &APart) || !EqualRect(&within, &APart);
}

}  // namespace

TUxThemeEntries& UxThemeEntries() {
  static TUxThemeEntries entries;
  return entries;
}

const char* UxThemeEntryName(TUxThemeEntry AEntry) { return kUxThemeEntryNames[AEntry]; }

void BindEntriesByName(HMODULE AModule, std::span<const char* const> ANames, FARPROC* AEntries) {
  for (std::size_t i = 0; i < ANames.size(); ++i) AEntries[i] = AModule ? GetProcAddress(AModule, ANames[i]) : nullptr;
}

bool IsUxThemeLoaded() { return gUxTheme != nullptr; }

HTHEME OpenThemeData(HWND AWnd, LPCWSTR AClassList) {
  auto entry = TVK_UX(OpenThemeData);
  return entry ? entry(AWnd, AClassList) : nullptr;
}

HRESULT CloseThemeData(HTHEME ATheme) {
  auto entry = TVK_UX(CloseThemeData);
  return entry ? entry(ATheme) : E_FAIL;
}

HRESULT DrawThemeBackground(HTHEME ATheme, HDC DC, int APartId, int AStateId, const RECT& ARect,
                            const RECT* AClipRect) {
  auto entry = TVK_UX(DrawThemeBackground);
  if (!entry) return E_FAIL;
  RECT reachable = ARect;
  if (!PartWithinReach(DC, AClipRect, reachable)) return S_OK;
  // A part cut to what shows looks as what shows lets it in any case.
  if (!EqualRect(&reachable, &ARect) || !CutByTheClip(DC, reachable))
    return entry(ATheme, DC, APartId, AStateId, &reachable, AClipRect);
  // Drawn whole over a copy of what lies under it, in the same coordinates,
  // and copied back through the clip: what shows is what the whole part shows there.
  const int width = reachable.right - reachable.left, height = reachable.bottom - reachable.top;
  TCompatibleDC picture(DC);
  BITMAPINFO info{};
  info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  TGdiObject<HBITMAP> bitmap(CreateDIBSection(DC, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!picture || !bitmap) return entry(ATheme, DC, APartId, AStateId, &reachable, AClipRect);
  TSelectedObject selected(picture, bitmap);
  BitBlt(picture, 0, 0, width, height, DC, reachable.left, reachable.top, SRCCOPY);
  SetWindowOrgEx(picture, reachable.left, reachable.top, nullptr);
  const HRESULT result = entry(ATheme, picture, APartId, AStateId, &reachable, AClipRect);
  SetWindowOrgEx(picture, 0, 0, nullptr);
  BitBlt(DC, reachable.left, reachable.top, width, height, picture, 0, 0, SRCCOPY);
  return result;
}

HRESULT DrawThemeBackground(HTHEME ATheme, HDC DC, int APartId, int AStateId, RECT ARect, RECT AClipRect) {
  return DrawThemeBackground(ATheme, DC, APartId, AStateId, ARect, &AClipRect);
}

HRESULT DrawThemeEdge(HTHEME ATheme, HDC DC, int APartId, int AStateId, const RECT& ADestRect, UINT AEdge,
                      UINT AFlags, RECT* AContentRect) {
  auto entry = TVK_UX(DrawThemeEdge);
  if (!entry) {
    if (AContentRect) *AContentRect = RECT{};
    return E_FAIL;
  }
  RECT handed = ADestRect;
  if (!PartWithinReach(DC, nullptr, handed)) {
    // Nothing of it can show: a piece of it no longer than the reach, laid
    // just out of sight left of what shows, still answers the content
    // rectangle, and the system's own sums stay far from the ends of an int.
    const std::int64_t width = std::min<std::int64_t>(std::int64_t(handed.right) - handed.left, 4 * kDrawingReach);
    const std::int64_t height = std::min<std::int64_t>(std::int64_t(handed.bottom) - handed.top, 4 * kDrawingReach);
    RECT shown{};
    if (!ShownBox(DC, shown)) shown = RECT{};
    const std::int64_t right = std::int64_t(shown.left) - kDrawingReach, top = shown.top;
    handed = RECT{LONG(right - width), LONG(top), LONG(right), LONG(top + height)};
  }
  const HRESULT result = entry(ATheme, DC, APartId, AStateId, &handed, AEdge, AFlags, AContentRect);
  // The edges are as wide on any length: the content rectangle is the whole
  // rectangle's, its sides as far in from the whole's as from the handed one's.
  if (AContentRect && (AFlags & BF_ADJUST)) {
    auto moved = [](LONG AContent, LONG AWhole, LONG AHanded) {
      const std::int64_t side = std::int64_t(AContent) + AWhole - AHanded;
      return LONG(std::clamp<std::int64_t>(side, INT32_MIN, INT32_MAX));
    };
    *AContentRect = RECT{moved(AContentRect->left, ADestRect.left, handed.left),
                         moved(AContentRect->top, ADestRect.top, handed.top),
                         moved(AContentRect->right, ADestRect.right, handed.right),
                         moved(AContentRect->bottom, ADestRect.bottom, handed.bottom)};
  }
  return result;
}

HRESULT DrawThemeText(HTHEME ATheme, HDC DC, int APartId, int AStateId, LPCWSTR AText, int ACharCount,
                      DWORD ATextFlags, DWORD ATextFlags2, const RECT& ARect) {
  auto entry = TVK_UX(DrawThemeText);
  return entry ? entry(ATheme, DC, APartId, AStateId, AText, ACharCount, ATextFlags, ATextFlags2, &ARect) : E_FAIL;
}

HRESULT DrawThemeText(HTHEME ATheme, HDC DC, int APartId, int AStateId, const std::string& AText,
                      DWORD ATextFlags, DWORD ATextFlags2, const RECT& ARect) {
  std::wstring wide;
  if (!AText.empty()) {
    int length = MultiByteToWideChar(CP_ACP, 0, AText.data(), int(AText.size()), nullptr, 0);
    wide.resize(std::size_t(length > 0 ? length : 0));
    if (length > 0) MultiByteToWideChar(CP_ACP, 0, AText.data(), int(AText.size()), wide.data(), length);
  }
  return DrawThemeText(ATheme, DC, APartId, AStateId, wide.c_str(), int(wide.size()), ATextFlags, ATextFlags2, ARect);
}

HRESULT GetThemeBackgroundContentRect(HTHEME ATheme, HDC DC, int APartId, int AStateId, const RECT& ABoundingRect,
                                      RECT& AContentRect) {
  auto entry = TVK_UX(GetThemeBackgroundContentRect);
  if (entry) return entry(ATheme, DC, APartId, AStateId, &ABoundingRect, &AContentRect);
  AContentRect = RECT{};
  return E_FAIL;
}

HRESULT GetThemePartSize(HTHEME ATheme, HDC DC, int APartId, int AStateId, const RECT* ARect, THEMESIZE ASizeKind,
                         SIZE& ASize) {
  auto entry = TVK_UX(GetThemePartSize);
  // The system's declaration takes the rectangle as a writable pointer; it only reads it.
  if (entry) return entry(ATheme, DC, APartId, AStateId, const_cast<RECT*>(ARect), ASizeKind, &ASize);
  ASize = SIZE{};
  return E_FAIL;
}

HRESULT GetThemePartSize(HTHEME ATheme, HDC DC, int APartId, int AStateId, THEMESIZE ASizeKind, SIZE& ASize) {
  return GetThemePartSize(ATheme, DC, APartId, AStateId, nullptr, ASizeKind, ASize);
}

HRESULT GetThemeBackgroundRegion(HTHEME ATheme, HDC DC, int APartId, int AStateId, const RECT& ARect,
                                 HRGN& ARegion) {
  auto entry = TVK_UX(GetThemeBackgroundRegion);
  if (entry) return entry(ATheme, DC, APartId, AStateId, &ARect, &ARegion);
  ARegion = nullptr;
  return E_FAIL;
}

BOOL IsThemeBackgroundPartiallyTransparent(HTHEME ATheme, int APartId, int AStateId) {
  auto entry = TVK_UX(IsThemeBackgroundPartiallyTransparent);
  return entry ? entry(ATheme, APartId, AStateId) : FALSE;
}

HRESULT DrawThemeParentBackground(HWND AWnd, HDC DC, const RECT* ARect) {
  auto entry = TVK_UX(DrawThemeParentBackground);
  if (!entry) return E_FAIL;
  // The parent's painting may leave its own font selected.
  HGDIOBJ font = GetCurrentObject(DC, OBJ_FONT);
  HRESULT result = entry(AWnd, DC, const_cast<RECT*>(ARect));
  SelectObject(DC, font);
  return result;
}

HRESULT GetThemeColor(HTHEME ATheme, int APartId, int AStateId, int APropId, COLORREF& AColor) {
  auto entry = TVK_UX(GetThemeColor);
  if (entry) return entry(ATheme, APartId, AStateId, APropId, &AColor);
  AColor = 0;
  return E_FAIL;
}

HRESULT GetThemeMargins(HTHEME ATheme, HDC DC, int APartId, int AStateId, int APropId, const RECT* ARect,
                        MARGINS& AMargins) {
  auto entry = TVK_UX(GetThemeMargins);
  if (entry) return entry(ATheme, DC, APartId, AStateId, APropId, const_cast<RECT*>(ARect), &AMargins);
  AMargins = MARGINS{};
  return E_FAIL;
}

BOOL IsThemeActive() {
  auto entry = TVK_UX(IsThemeActive);
  return entry ? entry() : FALSE;
}

HRESULT GetCurrentThemeName(LPWSTR AFileName, int AFileNameChars, LPWSTR AColor, int AColorChars, LPWSTR ASize,
                            int ASizeChars) {
  auto entry = TVK_UX(GetCurrentThemeName);
  if (entry) return entry(AFileName, AFileNameChars, AColor, AColorChars, ASize, ASizeChars);
  for (auto [text, chars] : {std::pair{AFileName, AFileNameChars}, {AColor, AColorChars}, {ASize, ASizeChars}})
    if (text && chars > 0) *text = L'\0';
  return E_FAIL;
}

HPAINTBUFFER BeginBufferedPaint(HDC ATargetDC, const RECT& ATargetRect, BP_BUFFERFORMAT AFormat,
                                BP_PAINTPARAMS* APaintParams, HDC& ADC) {
  auto entry = TVK_UX(BeginBufferedPaint);
  ADC = nullptr;
  return entry ? entry(ATargetDC, &ATargetRect, AFormat, APaintParams, &ADC) : nullptr;
}

HRESULT EndBufferedPaint(HPAINTBUFFER ABufferedPaint, BOOL AUpdateTarget) {
  auto entry = TVK_UX(EndBufferedPaint);
  return entry ? entry(ABufferedPaint, AUpdateTarget) : E_FAIL;
}

HRESULT BufferedPaintSetAlpha(HPAINTBUFFER ABufferedPaint, const RECT* ARect, BYTE AAlpha) {
  auto entry = TVK_UX(BufferedPaintSetAlpha);
  return entry ? entry(ABufferedPaint, ARect, AAlpha) : E_FAIL;
}

void dxUxThemeUnitStart() {
  InitCommonControls();
  gUxTheme = LoadLibraryW(L"UxTheme.dll");
  BindEntriesByName(gUxTheme, kUxThemeEntryNames, UxThemeEntries().Entry);
}

void dxUxThemeUnitStop() {
  UxThemeEntries() = TUxThemeEntries{};
  if (gUxTheme) FreeLibrary(gUxTheme);
  gUxTheme = nullptr;
}

}  // namespace tvk
