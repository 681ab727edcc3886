/*
 * Sends theme calls to a replacement function held in a global pointer or, while that pointer is
 * null, to uxtheme itself. A TThemeHandle settles its source once, on construction, and remembers
 * whether it has to close what it got, so a later change of opener does not disturb handles
 * already open. The version getters follow the same pattern, with an override taking precedence
 * over the system's answer. The pointers and the override are plain globals without a lock, so a
 * setter must not run while another thread uses them.
 */
#include "Themes.h"

#include <uxtheme.h>

#include <utility>

namespace tvk {

namespace {

struct TVersion {
  int Major = 0, Minor = 0;
};

TVersion SystemVersion() {
  // Asked once, on first use, and then kept. Windows answers GetVersionExW according to the
  // application's manifest: without an entry for it, Windows 10 reads as 6.2.
  static const TVersion version = [] {
    OSVERSIONINFOW info{};
    // GetVersionExW fails unless the size is filled in first; the zeroed structure would then give
    // version 0.0.
    info.dwOSVersionInfoSize = sizeof info;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    GetVersionExW(&info);
#pragma GCC diagnostic pop
    return TVersion{int(info.dwMajorVersion), int(info.dwMinorVersion)};
  }();
  return version;
}

bool gVersionOverridden = false;
TVersion gVersionOverride;

TThemeIntReader gThemeIntReader = nullptr;
TThemeOpener gThemeOpener = nullptr;
TThemeBackgroundPainter gThemeBackgroundPainter = nullptr;

TVersion CurrentVersion() { return gVersionOverridden ? gVersionOverride : SystemVersion(); }

}  // namespace

bool TThemeServices::ThemesAvailable() const { return GetModuleHandleW(L"uxtheme.dll") != nullptr; }

bool TThemeServices::ThemesEnabled() const {
  return !FSwitchedOff && ThemesAvailable() && IsThemeActive() && IsAppThemed();
}

TThemeServices& ThemeServices() {
  static TThemeServices services;
  return services;
}

// Without a window neither opener is called and the handle is null.
TThemeHandle::TThemeHandle(HWND window, const wchar_t* classList)
    : FTheme(!window ? nullptr : gThemeOpener ? gThemeOpener(window, classList) : OpenThemeData(window, classList)),
      FOwned(gThemeOpener == nullptr) {}

TThemeHandle TThemeHandle::System(HWND window, const wchar_t* classList) {
  return TThemeHandle(OpenThemeData(window, classList), true);
}

TThemeHandle::~TThemeHandle() {
  if (FTheme && FOwned) CloseThemeData(FTheme);
}

// Answers the opener that was in place, so that a caller can put it back afterwards.
TThemeOpener SetThemeOpener(TThemeOpener opener) { return std::exchange(gThemeOpener, opener); }

HRESULT ThemeBackground(HTHEME theme, HDC dc, int part, int state, const RECT& rect) {
  if (gThemeBackgroundPainter) return gThemeBackgroundPainter(theme, dc, part, state, rect);
  return DrawThemeBackground(theme, dc, part, state, &rect, nullptr);
}

TThemeBackgroundPainter SetThemeBackgroundPainter(TThemeBackgroundPainter painter) {
  return std::exchange(gThemeBackgroundPainter, painter);
}

HRESULT ThemeInt(HTHEME theme, int part, int state, int property, int& value) {
  if (gThemeIntReader) return gThemeIntReader(theme, part, state, property, &value);
  return GetThemeInt(theme, part, state, property, &value);
}

TThemeIntReader SetThemeIntReader(TThemeIntReader reader) { return std::exchange(gThemeIntReader, reader); }

int Win32MajorVersion() { return CurrentVersion().Major; }
int Win32MinorVersion() { return CurrentVersion().Minor; }

void OverrideWin32Version(int major, int minor) {
  gVersionOverride = {major, minor};
  gVersionOverridden = true;
}

void ClearWin32VersionOverride() { gVersionOverridden = false; }

}  // namespace tvk
