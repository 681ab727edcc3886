#pragma once
// Pictures the screenshot programs share: a bitmap written as a PNG file into
// the output folder, a shown window copied off the screen, and a control
// painted with its children into a device context.
#include "Application.h"
#include "Controls.h"
#include "Exception.h"
#include "Graphics.h"
#include "HintWindow.h"
#include "Hints.h"
#include "PngImage.h"
#include "../tests/support/HintMouse.h"

#include <windows.h>

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace tvk {

// Writes Text in black at (X, Y), leaving the background as it is.
inline void Label(HDC dc, int x, int y, std::wstring_view text) {
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  TextOutW(dc, x, y, text.data(), int(text.size()));
}

// Paints Control's window (without its children) into DC at (X, Y).
inline void PaintAt(HDC dc, TWinControl& control, int x, int y) {
  SaveDC(dc);
  MoveWindowOrg(dc, x, y);
  SendMessageW(control.Handle(), WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
  RestoreDC(dc, -1);
}

// Writes Shot as Folder\File and says so, naming What.
inline void SavePng(TBitmap& shot, const std::string& folder, const char* file, const char* what) {
  TPngImage png;
  png.Assign(shot);
  std::string name = folder;
  name += '\\';
  name += file;
  png.SaveToFile(WideString(name.begin(), name.end()));
  std::printf("%s: %s\n", what, name.c_str());
}

// Copies what a shown window holds on screen into the canvas at (X, Y).
inline void CopyWindow(HWND window, TCanvas& canvas, int x, int y) {
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
  RECT r{};
  GetWindowRect(window, &r);
  HDC source = GetWindowDC(window);
  BitBlt(canvas.Handle(), x, y, r.right - r.left, r.bottom - r.top, source, 0, 0, SRCCOPY);
  ReleaseDC(window, source);
}

// Rests the mouse on Control's client point At, in a shown top-level
// Window, until the application's hint shows (the window under the mouse
// gets the move, as the system routes it); saves the window with the hint
// over it as Folder\File.
inline void SaveWindowWithHint(HWND window, TControl& control, POINT at, const std::string& folder, const char* file,
                               const char* what) {
  hint_test::MoveMouseOnto(control, at);
  hint_test::PumpUntil([] { return ActiveHintWindow() != nullptr; }, 5000);
  THintWindow* hint = ActiveHintWindow();
  if (!hint) throw Exception(L"No hint showed over " + control.Name());
  RECT frame{}, tip{}, all{};
  GetWindowRect(window, &frame);
  GetWindowRect(hint->Handle(), &tip);
  UnionRect(&all, &frame, &tip);
  TBitmap shot;
  shot.SetPixelFormat(TPixelFormat::pf32bit);
  shot.SetSize(all.right - all.left, all.bottom - all.top);
  shot.Canvas().Brush().SetColor(clWhite);
  shot.Canvas().FillRect(RECT{0, 0, all.right - all.left, all.bottom - all.top});
  CopyWindow(window, shot.Canvas(), frame.left - all.left, frame.top - all.top);
  CopyWindow(hint->Handle(), shot.Canvas(), tip.left - all.left, tip.top - all.top);
  SavePng(shot, folder, file, what);
  Application().CancelHint();
}

// Paints Control and the children Draws accepts (by default the visible
// ones), windowed and windowless, into Dc at (X, Y).
inline void RenderControl(TWinControl& control, HDC dc, int x, int y,
                          const std::function<bool(TControl*)>& draws = [](TControl* child) {
                            return child->Visible();
                          }) {
  int saved = SaveDC(dc);
  MoveWindowOrg(dc, x, y);
  IntersectClipRect(dc, 0, 0, control.Width(), control.Height());
  control.Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(dc));
  control.Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc));
  RestoreDC(dc, saved);
  for (int i = 0; i < control.ControlCount(); ++i) {
    TControl* child = control.Controls(i);
    if (!draws(child)) continue;
    if (auto* windowed = dynamic_cast<TWinControl*>(child)) {
      RenderControl(*windowed, dc, x + child->Left(), y + child->Top(), draws);
    } else if (auto* graphic = dynamic_cast<TGraphicControl*>(child)) {
      int inner = SaveDC(dc);
      MoveWindowOrg(dc, x + child->Left(), y + child->Top());
      IntersectClipRect(dc, 0, 0, child->Width(), child->Height());
      graphic->PaintTo(dc);
      RestoreDC(dc, inner);
    }
  }
}

}  // namespace tvk
