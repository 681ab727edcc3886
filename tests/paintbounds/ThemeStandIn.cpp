/*
 * Swaps the table of theme library entries for functions that return fixed metrics and paint
 * computed patterns, for as long as a TThemeStandIn lives. The constructor keeps the real table in
 * gStandIn and the destructor puts it back, closing the cached handles before each swap and
 * refreshing the style after it. Background, edge and text drawing all end in PaintPart, whose
 * pattern depends on the theme handle, part and state.
 */
#include "ThemeStandIn.h"

#include "Graphics.h"
#include "dxOffice11.h"
#include "dxThemeManager.h"
#include "dxUxTheme.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>

namespace paintbounds_test {
namespace {

using namespace tvk;

struct TStandInState {
  TUxThemeEntries Real;
  // Keyed by class list and never erased, so its size yields the next unused handle.
  std::map<std::wstring, HTHEME> Handles;
};
TStandInState* gStandIn = nullptr;

// The picture of Seed stretched over R, drawn on DC where its clip and Clip let it.
void PaintPart(HDC dc, const RECT& r, const RECT* clip, std::uint32_t seed) {
  // The box is cut to r and clip before the bitmap is made, so a huge r costs only the pixels
  // left.
  RECT box{};
  if (!ShownBox(dc, box) || !IntersectRect(&box, &box, &r)) return;
  if (clip && !IntersectRect(&box, &box, clip)) return;
  // In 64 bits because INT_MIN to INT_MAX overflows an int. Neither is zero: IntersectRect has
  // already turned away an empty r.
  const std::int64_t width = std::int64_t(r.right) - r.left, height = std::int64_t(r.bottom) - r.top;
  TBitmap picture;
  picture.SetPixelFormat(TPixelFormat::pf32bit);
  picture.SetSize(box.right - box.left, box.bottom - box.top);
  for (int y = 0; y < picture.Height(); ++y) {
    auto* row = static_cast<std::uint32_t*>(picture.ScanLine(y));
    const std::int64_t v = std::int64_t(box.top) + y - r.top;
    for (int x = 0; x < picture.Width(); ++x) {
      // Measured from r, not from the box, so a pixel keeps its colour whatever the clip. With r
      // from -30 to 90 and the box at 0, the first u is 30 and its red is 30 * 256 / 120 = 64
      // before the seed.
      const std::int64_t u = std::int64_t(box.left) + x - r.left;
      const std::uint32_t red = std::uint32_t(u * 256 / width) ^ seed;
      const std::uint32_t green = std::uint32_t(v * 256 / height) + seed * 7;
      const std::uint32_t blue = std::uint32_t(u * 3 + v * 5) + seed;
      row[x] = (blue & 0xFF) | (green & 0xFF) << 8 | (red & 0xFF) << 16;
    }
  }
  BitBlt(dc, box.left, box.top, picture.Width(), picture.Height(), picture.Canvas().Handle(), 0, 0, SRCCOPY);
}

std::uint32_t Seed(HTHEME theme, int part, int state) {
  return std::uint32_t(reinterpret_cast<std::uintptr_t>(theme) * 31 + std::uintptr_t(part) * 17 +
                       std::uintptr_t(state));
}

HTHEME WINAPI StandInOpen(HWND, LPCWSTR classes) {
  // Counted from 0x300, so never null. A class list seen before keeps its first handle, as emplace
  // leaves an existing entry alone.
  const auto next = reinterpret_cast<HTHEME>(INT_PTR(0x300 + gStandIn->Handles.size()));
  return gStandIn->Handles.emplace(classes, next).first->second;
}
HRESULT WINAPI StandInClose(HTHEME) { return S_OK; }
BOOL WINAPI StandInActive() { return TRUE; }
HRESULT WINAPI StandInName(LPWSTR file, int fileChars, LPWSTR colour, int colourChars, LPWSTR, int) {
  lstrcpynW(file, L"standin.msstyles", fileChars);
  lstrcpynW(colour, L"StandIn", colourChars);
  return S_OK;
}
HRESULT WINAPI StandInBackground(HTHEME theme, HDC dc, int part, int state, const RECT* r, const RECT* clip) {
  PaintPart(dc, *r, clip, Seed(theme, part, state));
  return S_OK;
}
HRESULT WINAPI StandInEdge(HTHEME theme, HDC dc, int part, int state, const RECT* r, UINT edge, UINT flags,
                           RECT* content) {
  PaintPart(dc, *r, nullptr, Seed(theme, part, state) ^ edge);
  // The caller may pass no content; without BF_ADJUST it gets the whole of r back.
  if (content) *content = (flags & BF_ADJUST) ? RECT{r->left + 2, r->top + 2, r->right - 2, r->bottom - 2} : *r;
  return S_OK;
}
// The characters are ignored: two different strings with equal flags and rectangle give the same
// picture.
HRESULT WINAPI StandInText(HTHEME theme, HDC dc, int part, int state, LPCWSTR, int, DWORD flags, DWORD, const RECT* r) {
  PaintPart(dc, *r, nullptr, Seed(theme, part, state) ^ flags);
  return S_OK;
}
HRESULT WINAPI StandInPartSize(HTHEME, HDC, int, int, RECT*, THEMESIZE, SIZE* size) {
  *size = SIZE{13, 11};
  return S_OK;
}
HRESULT WINAPI StandInColor(HTHEME, int part, int state, int property, COLORREF* colour) {
  *colour = RGB(part * 40, state * 50, property & 0xFF);
  return S_OK;
}
HRESULT WINAPI StandInContent(HTHEME, HDC, int, int, const RECT* bounds, RECT* content) {
  *content = RECT{bounds->left + 3, bounds->top + 2, bounds->right - 3, bounds->bottom - 2};
  return S_OK;
}
HRESULT WINAPI StandInMargins(HTHEME, HDC, int, int, int, LPCRECT, MARGINS* margins) {
  *margins = MARGINS{2, 2, 3, 3};
  return S_OK;
}
BOOL WINAPI StandInPartlyTransparent(HTHEME, int, int) { return FALSE; }

template <class F>
FARPROC Entry(F f) {
  // The cast drops all type checking, so each function's signature and calling convention must
  // match what callers of its entry expect.
  return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(f));
}

// The theme manager and the Office colours read the style afresh.
void StyleChanged() {
  SendMessageW(ThemeChangedReceiverHandle(), WM_THEMECHANGED, 0, 0);
  CloseAllThemeHandles();
  CalculateOffice11Colors();
}

}  // namespace

TThemeStandIn::TThemeStandIn() {
  CloseAllThemeHandles();  // the system's handles go back to the system's library
  // The real table is copied before it is cleared below, and gStandIn is set before StyleChanged
  // can lead to StandInOpen.
  gStandIn = new TStandInState{UxThemeEntries(), {}};
  // Entries left empty answer failure, so no call of the system's sees a stand-in handle.
  UxThemeEntries() = TUxThemeEntries{};
  auto& e = UxThemeEntries().Entry;
  e[uxOpenThemeData] = Entry(&StandInOpen);
  e[uxCloseThemeData] = Entry(&StandInClose);
  e[uxIsThemeActive] = Entry(&StandInActive);
  e[uxGetCurrentThemeName] = Entry(&StandInName);
  e[uxDrawThemeBackground] = Entry(&StandInBackground);
  e[uxDrawThemeEdge] = Entry(&StandInEdge);
  e[uxDrawThemeText] = Entry(&StandInText);
  e[uxGetThemePartSize] = Entry(&StandInPartSize);
  e[uxGetThemeColor] = Entry(&StandInColor);
  e[uxGetThemeBackgroundContentRect] = Entry(&StandInContent);
  e[uxGetThemeMargins] = Entry(&StandInMargins);
  e[uxIsThemeBackgroundPartiallyTransparent] = Entry(&StandInPartlyTransparent);
  StyleChanged();
}

TThemeStandIn::~TThemeStandIn() {
  CloseAllThemeHandles();  // the stand-in's handles never reach the system's library
  // Restored before gStandIn is deleted, so the table no longer leads to StandInOpen once the
  // pointer is null.
  UxThemeEntries() = gStandIn->Real;
  delete gStandIn;
  gStandIn = nullptr;
  StyleChanged();
}

}  // namespace paintbounds_test
