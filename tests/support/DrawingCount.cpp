// The system's drawing functions, as this program imports them, routed
// through counters for as long as a TDrawingCount lives.
#include "support/DrawingCount.h"

#include "hostsim/ModuleImports.h"

#include <windows.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string_view>
#include <tuple>
#include <utility>

namespace testsupport {

namespace drawing_count_detail {

// The one tally every replacement adds to. It outlives the TDrawingCount that fills it: the
// constructor zeroes it, Take zeroes it again, and the destructor leaves it as it is. The
// additions take no lock, so the figures presume drawing from one thread at a time.
TDrawingWork gWork;

// Sizes the table, the saved addresses and the patches alike. A new row needs this raised by one:
// with too many rows the table does not compile, with too few its last entries hold null names and
// replacements.
constexpr std::size_t kHookCount = 44;
std::array<void*, kHookCount> gOriginals{};

// A drawing call: counted, then made.
template <std::size_t I, class R, class... A>
R WINAPI Counted(A... args) {
  ++gWork.Calls;
  // R and A must spell the system function's signature exactly: the address is cast back to a
  // function of these types, and nothing checks that they fit.
  return reinterpret_cast<R(WINAPI*)(A...)>(gOriginals[I])(args...);
}

// A block transfer: counted, its destination's pixels added, then made.
template <std::size_t I, class R, class... A>
R WINAPI Blitted(A... args) {
  ++gWork.Calls;
  const auto arguments = std::make_tuple(args...);
  // Only for functions whose arguments 3 and 4, counted from 0, are the destination's width and
  // height, after the DC, x and y. A negative size mirrors the picture, so magnitudes are
  // multiplied: -20 by 10 adds 200. Widening to 64 bits first keeps the product from overflowing
  // an int. The full rectangle counts, however much of it is clipped.
  gWork.BlitPixels += std::uint64_t(std::llabs(std::int64_t(std::get<3>(arguments)))) *
                      std::uint64_t(std::llabs(std::int64_t(std::get<4>(arguments))));
  return reinterpret_cast<R(WINAPI*)(A...)>(gOriginals[I])(args...);
}

// A text measure: counted apart from the drawing, then made.
template <std::size_t I>
BOOL WINAPI Measured(HDC dc, LPCWSTR text, int length, LPSIZE size) {
  ++gWork.TextMeasures;
  return reinterpret_cast<BOOL(WINAPI*)(HDC, LPCWSTR, int, LPSIZE)>(gOriginals[I])(dc, text, length, size);
}

// A text drawn, or only measured (DT_CALCRECT draws nothing): counted as such, then made.
template <std::size_t I>
int WINAPI TextDrawn(HDC dc, LPCWSTR text, int length, LPRECT rect, UINT format) {
  // The conditional picks the counter itself, not a copy of its value, so the increment lands in
  // exactly one of the two.
  ++((format & DT_CALCRECT) ? gWork.TextMeasures : gWork.Calls);
  return reinterpret_cast<int(WINAPI*)(HDC, LPCWSTR, int, LPRECT, UINT)>(gOriginals[I])(dc, text, length, rect, format);
}
template <std::size_t I>
int WINAPI TextDrawnEx(HDC dc, LPWSTR text, int length, LPRECT rect, UINT format, LPDRAWTEXTPARAMS params) {
  ++((format & DT_CALCRECT) ? gWork.TextMeasures : gWork.Calls);
  return reinterpret_cast<int(WINAPI*)(HDC, LPWSTR, int, LPRECT, UINT, LPDRAWTEXTPARAMS)>(gOriginals[I])(
      dc, text, length, rect, format, params);
}

void AddPixels(std::int64_t width, std::int64_t height) {
  // A DIB's height is negative when its rows run from the top down, hence the magnitudes: 100 by
  // -50 adds 5000.
  gWork.BitmapPixels += std::uint64_t(std::llabs(width)) * std::uint64_t(std::llabs(height));
}

// Bitmaps made: their pixels are counted, whether or not the system made them.
template <std::size_t I>
HBITMAP WINAPI CompatibleBitmap(HDC dc, int width, int height) {
  AddPixels(width, height);
  return reinterpret_cast<HBITMAP(WINAPI*)(HDC, int, int)>(gOriginals[I])(dc, width, height);
}
template <std::size_t I>
HBITMAP WINAPI PlainBitmap(int width, int height, UINT planes, UINT bits, const void* data) {
  AddPixels(width, height);
  return reinterpret_cast<HBITMAP(WINAPI*)(int, int, UINT, UINT, const void*)>(gOriginals[I])(width, height, planes,
                                                                                                bits, data);
}
template <std::size_t I>
HBITMAP WINAPI DibSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset) {
  // The header is read before the system sees it, so a null one is passed on without adding
  // pixels.
  if (info) AddPixels(info->bmiHeader.biWidth, info->bmiHeader.biHeight);
  return reinterpret_cast<HBITMAP(WINAPI*)(HDC, const BITMAPINFO*, UINT, void**, HANDLE, DWORD)>(gOriginals[I])(
      dc, info, usage, bits, section, offset);
}
template <std::size_t I>
HBITMAP WINAPI DiBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* data, const BITMAPINFO* info,
                        UINT usage) {
  if (header) AddPixels(header->biWidth, header->biHeight);
  return reinterpret_cast<HBITMAP(WINAPI*)(HDC, const BITMAPINFOHEADER*, DWORD, const void*, const BITMAPINFO*,
                                           UINT)>(gOriginals[I])(dc, header, init, data, info, usage);
}

struct THook {
  const char* Library;
  const char* Name;
  // The replacement's address with its type erased, so that functions of different signatures fit
  // in one table.
  void* Replacement;
};

// The name is turned into the text the import is looked up by, so it must be the exported name,
// the W of the wide functions included. The arguments after R are the parameter types in order.
#define TVK_COUNTED(i, library, name, R, ...) \
  THook { library, #name, reinterpret_cast<void*>(&Counted<i, R, __VA_ARGS__>) }
#define TVK_BLITTED(i, library, name, R, ...) \
  THook { library, #name, reinterpret_cast<void*>(&Blitted<i, R, __VA_ARGS__>) }

// The number in a row must be the row's own position: the constructor saves row i's address in
// slot i, and the replacement calls the slot of its template argument. A row out of step would
// call a different function with the wrong arguments. Pixels are added only by the blitted rows
// and the four bitmap makers; StretchDIBits, for one, counts as a call alone.
const std::array<THook, kHookCount> kHooks = {{
    TVK_COUNTED(0, "gdi32.dll", PatBlt, BOOL, HDC, int, int, int, int, DWORD),
    TVK_BLITTED(1, "gdi32.dll", BitBlt, BOOL, HDC, int, int, int, int, HDC, int, int, DWORD),
    TVK_BLITTED(2, "gdi32.dll", StretchBlt, BOOL, HDC, int, int, int, int, HDC, int, int, int, int, DWORD),
    TVK_BLITTED(3, "gdi32.dll", MaskBlt, BOOL, HDC, int, int, int, int, HDC, int, int, HBITMAP, int, int, DWORD),
    TVK_COUNTED(4, "gdi32.dll", SetPixel, COLORREF, HDC, int, int, COLORREF),
    TVK_COUNTED(5, "gdi32.dll", SetPixelV, BOOL, HDC, int, int, COLORREF),
    TVK_COUNTED(6, "gdi32.dll", LineTo, BOOL, HDC, int, int),
    TVK_COUNTED(7, "gdi32.dll", Polyline, BOOL, HDC, const POINT*, int),
    TVK_COUNTED(8, "gdi32.dll", Polygon, BOOL, HDC, const POINT*, int),
    TVK_COUNTED(9, "gdi32.dll", PolyPolygon, BOOL, HDC, const POINT*, const INT*, int),
    TVK_COUNTED(10, "gdi32.dll", PolyPolyline, BOOL, HDC, const POINT*, const DWORD*, DWORD),
    TVK_COUNTED(11, "gdi32.dll", PolyBezier, BOOL, HDC, const POINT*, DWORD),
    TVK_COUNTED(12, "gdi32.dll", Rectangle, BOOL, HDC, int, int, int, int),
    TVK_COUNTED(13, "gdi32.dll", RoundRect, BOOL, HDC, int, int, int, int, int, int),
    TVK_COUNTED(14, "gdi32.dll", Ellipse, BOOL, HDC, int, int, int, int),
    TVK_COUNTED(15, "gdi32.dll", Pie, BOOL, HDC, int, int, int, int, int, int, int, int),
    TVK_COUNTED(16, "gdi32.dll", Arc, BOOL, HDC, int, int, int, int, int, int, int, int),
    TVK_COUNTED(17, "gdi32.dll", Chord, BOOL, HDC, int, int, int, int, int, int, int, int),
    TVK_COUNTED(18, "gdi32.dll", ExtTextOutW, BOOL, HDC, int, int, UINT, const RECT*, LPCWSTR, UINT, const INT*),
    TVK_COUNTED(19, "gdi32.dll", TextOutW, BOOL, HDC, int, int, LPCWSTR, int),
    TVK_COUNTED(20, "gdi32.dll", FillRgn, BOOL, HDC, HRGN, HBRUSH),
    TVK_COUNTED(21, "gdi32.dll", FrameRgn, BOOL, HDC, HRGN, HBRUSH, int, int),
    TVK_COUNTED(22, "gdi32.dll", PaintRgn, BOOL, HDC, HRGN),
    TVK_COUNTED(23, "gdi32.dll", StretchDIBits, int, HDC, int, int, int, int, int, int, int, int, const void*,
                const BITMAPINFO*, UINT, DWORD),
    TVK_COUNTED(24, "gdi32.dll", SetDIBitsToDevice, int, HDC, int, int, DWORD, DWORD, int, int, UINT, UINT,
                const void*, const BITMAPINFO*, UINT),
    TVK_COUNTED(25, "gdi32.dll", FillPath, BOOL, HDC),
    TVK_COUNTED(26, "gdi32.dll", StrokePath, BOOL, HDC),
    TVK_COUNTED(27, "gdi32.dll", StrokeAndFillPath, BOOL, HDC),
    TVK_COUNTED(28, "user32.dll", FillRect, int, HDC, const RECT*, HBRUSH),
    TVK_COUNTED(29, "user32.dll", FrameRect, int, HDC, const RECT*, HBRUSH),
    TVK_COUNTED(30, "user32.dll", InvertRect, BOOL, HDC, const RECT*),
    TVK_COUNTED(31, "user32.dll", DrawEdge, BOOL, HDC, LPRECT, UINT, UINT),
    TVK_COUNTED(32, "user32.dll", DrawFrameControl, BOOL, HDC, LPRECT, UINT, UINT),
    THook{"user32.dll", "DrawTextW", reinterpret_cast<void*>(&TextDrawn<33>)},
    THook{"user32.dll", "DrawTextExW", reinterpret_cast<void*>(&TextDrawnEx<34>)},
    TVK_COUNTED(35, "user32.dll", DrawFocusRect, BOOL, HDC, const RECT*),
    TVK_COUNTED(36, "user32.dll", DrawIconEx, BOOL, HDC, int, int, HICON, int, int, UINT, HBRUSH, UINT),
    TVK_BLITTED(37, "msimg32.dll", AlphaBlend, BOOL, HDC, int, int, int, int, HDC, int, int, int, int, BLENDFUNCTION),
    TVK_BLITTED(38, "msimg32.dll", TransparentBlt, BOOL, HDC, int, int, int, int, HDC, int, int, int, int, UINT),
    THook{"gdi32.dll", "CreateCompatibleBitmap", reinterpret_cast<void*>(&CompatibleBitmap<39>)},
    THook{"gdi32.dll", "CreateBitmap", reinterpret_cast<void*>(&PlainBitmap<40>)},
    THook{"gdi32.dll", "CreateDIBSection", reinterpret_cast<void*>(&DibSection<41>)},
    THook{"gdi32.dll", "CreateDIBitmap", reinterpret_cast<void*>(&DiBitmap<42>)},
    THook{"gdi32.dll", "GetTextExtentPoint32W", reinterpret_cast<void*>(&Measured<43>)},
}};

#undef TVK_COUNTED
#undef TVK_BLITTED

// One set for the whole program, so only one TDrawingCount may live at a time: a second would
// replace these entries, and the end of either empties them all.
std::array<std::unique_ptr<hostsim::ImportPatch>, kHookCount>& Patches() {
  static std::array<std::unique_ptr<hostsim::ImportPatch>, kHookCount> patches;
  return patches;
}

}  // namespace drawing_count_detail

TDrawingCount::TDrawingCount() {
  namespace detail = drawing_count_detail;
  detail::gWork = {};
  for (std::size_t i = 0; i < detail::kHookCount; ++i) {
    detail::Patches()[i] = std::make_unique<hostsim::ImportPatch>(GetModuleHandleW(nullptr), detail::kHooks[i].Library,
                                                                  detail::kHooks[i].Name, detail::kHooks[i].Replacement);
    // Slot i has to be filled before the first call through replacement i, which would otherwise
    // jump to the null the slot starts with.
    detail::gOriginals[i] = detail::Patches()[i]->Original();
  }
}

TDrawingCount::~TDrawingCount() {
  // Emptied here rather than at program exit, since the static array outlives the object.
  for (auto& patch : drawing_count_detail::Patches()) patch.reset();
}

// The name is compared whole and by case, as the table spells it: "TextOutW" is found, "TextOut"
// is not and answers false.
bool TDrawingCount::Routes(const char* name) const {
  namespace detail = drawing_count_detail;
  for (std::size_t i = 0; i < detail::kHookCount; ++i)
    if (std::string_view(detail::kHooks[i].Name) == name) return detail::Patches()[i] && detail::Patches()[i]->Active();
  return false;
}

std::string WorkText(const TDrawingWork& work) {
  std::ostringstream s;
  // Transfer pixels and text measures are left out of the text; three calls and a 100 by 50 bitmap
  // read "3 drawing calls, 5000 bitmap pixels".
  s << work.Calls << " drawing calls, " << work.BitmapPixels << " bitmap pixels";
  return s.str();
}

// Reading also zeroes the tally while the routing stays, so each of several calls in a row answers
// only for the work since the one before.
TDrawingWork TDrawingCount::Take() { return std::exchange(drawing_count_detail::gWork, TDrawingWork{}); }

}  // namespace testsupport
