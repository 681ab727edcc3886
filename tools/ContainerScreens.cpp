// Containers of the look-and-feel library on one form, as one PNG file: every
// border style in the normal, hot, focused and disabled state, with and
// without a shadow; a control with both of its own scroll bars and the grip
// between them; the middle-button scroll's round anchor; and an inner list
// box with its own bars over the native ones.
#include "ScreenshotProgram.h"
#include "Forms.h"
#include "LookAndFeelSteps.h"
#include "PngImage.h"
#include "cxContainer.h"
#include "cxControls.h"
#include "cxInnerListBox.h"
#include "dxCore.h"
#include "ScreenshotImages.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace tvk;

namespace {

// Content of 800 x 600 pixels in a smaller control: both bars and the grip show.
class TScrolledSample : public TcxControl {
public:
  using TcxControl::TcxControl;

protected:
  // Ranges are inclusive, so 0 to 799 stands for 800 pixels. The page is the client size, which
  // keeps each thumb in proportion to what is visible, and the positions 120 and 300 put the
  // thumbs away from their ends.
  void InitScrollBarsParameters() override {
    const RECT r = ClientBounds();
    SetScrollBarInfo(sbHorizontal, 0, 799, 8, r.right - r.left, 120, true, true);
    SetScrollBarInfo(sbVertical, 0, 599, 8, r.bottom - r.top, 300, true, true);
  }
  void DoPaint() override {
    const RECT r = ClientBounds();
    Canvas().FillRect(r, clWindow);
    // One-pixel lines every 16 pixels, so the picture shows where the client area ends and the
    // bars begin.
    for (int x = r.left; x < r.right; x += 16) Canvas().FillRect(RECT{x, r.top, x + 1, r.bottom}, clBtnFace);
  }
};

const wchar_t* const kBorderNames[] = {L"None", L"Single", L"Thick", L"Flat", L"3D", L"UltraFlat", L"Office11"};
const wchar_t* const kStateNames[] = {L"normal", L"hot", L"focused", L"disabled", L"shadow"};

void DrawContainers(const std::string& AFolder) {
  constexpr int kWidth = 700, kHeight = 600, kCellW = 96, kCellH = 44;
  TForm form(nullptr, kCreateNew);
  form.SetBounds(0, 0, kWidth, kHeight);
  form.Show();
  TcxBitmap32 shot(kWidth, kHeight, true);
  shot.Canvas().Brush().SetColor(TColor(0xE0E0E0));
  shot.Canvas().FillRect(shot.ClientRect());
  HDC dc = shot.Canvas().Handle();

  Label(dc, 10, 8, L"Container border styles by state");
  for (int state = 0; state < 5; ++state) Label(dc, 110 + state * (kCellW + 16), 28, kStateNames[state]);
  // Declared after the form, so the containers are destroyed before the parent they sit on, also
  // when an exception leaves the function.
  std::vector<std::unique_ptr<TcxContainer>> containers;
  // The enum value also picks the name and the row, so kBorderNames must keep the order of the
  // styles.
  for (int style = cbsNone; style <= cbsOffice11; ++style) {
    const int y = 48 + style * (kCellH + 12);
    Label(dc, 10, y + 12, kBorderNames[style]);
    for (int state = 0; state < 5; ++state) {
      auto container = std::make_unique<TcxContainer>(nullptr);
      const int x = 110 + state * (kCellW + 16);
      container->SetBounds(x, y, kCellW, kCellH);
      container->SetParent(&form);
      container->Style()->SetBorderStyle(TcxContainerBorderStyle(style));
      container->Style()->SetTransparentBorder(false);
      container->Style()->SetShadow(state == 4);
      container->HandleNeeded();
      if (state == 3) container->SetEnabled(false);
      if (state == 2) {
        // The form is made active first, so that the container gets the focus in an active window.
        SetActiveWindow(form.Handle());
        container->SetFocus();
      }
      // The mouse position is handed in rather than read from the screen: the cell's centre, (48,
      // 22), for the hot column and a point outside for the others.
      container->UpdateHotTrackState(state == 1 ? POINT{kCellW / 2, kCellH / 2} : POINT{-1, -1}, cxmbNone, true, 0);
      // Painted at once, while the state holds: the focus moves on when the next row's focused
      // cell is made.
      PaintAt(dc, *container, x, y);
      containers.push_back(std::move(container));
    }
  }

  // Below the seven style rows of 56 pixels each: 48 + 7 * 56 = 440.
  const int lowerY = 48 + 7 * (kCellH + 12);
  Label(dc, 10, lowerY, L"Own scroll bars and grip");
  TScrolledSample scrolled(nullptr);
  scrolled.SetBounds(10, lowerY + 20, 180, 100);
  scrolled.SetParent(&form);
  scrolled.HandleNeeded();
  scrolled.CheckUpdateScrollBars();
  PaintAt(dc, scrolled, 10, lowerY + 20);
  // The bars and the grip are windows of their own and are painted separately, each at its place
  // inside the sample. A part may be null or hidden, and is then left out.
  for (TWinControl* part : {static_cast<TWinControl*>(scrolled.HScrollBar()),
                            static_cast<TWinControl*>(scrolled.VScrollBar()),
                            static_cast<TWinControl*>(scrolled.SizeGrip())})
    if (part && part->Visible()) PaintAt(dc, *part, 10 + part->Left(), lowerY + 20 + part->Top());

  Label(dc, 220, lowerY, L"Auto-scroll anchor");
  HBITMAP full = static_cast<HBITMAP>(
      LoadImageW(ClassLibraryInstance(), GetAutoScrollAnchorBitmapName(true, true), IMAGE_BITMAP, 0, 0, 0));
  if (full) {
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, full);
    // The bitmap has to be selected out of the memory DC before it can be deleted, hence the order
    // of the calls that follow.
    BitBlt(dc, 250, lowerY + 40, 28, 28, source, 0, 0, SRCCOPY);
    SelectObject(source, old);
    DeleteDC(source);
    DeleteObject(full);
    // A region leaves out its right and bottom edges, so the ellipse is given 29 pixels to go
    // round the 28-pixel picture.
    HRGN ellipse = CreateEllipticRgn(250, lowerY + 40, 279, lowerY + 69);
    FrameRgn(dc, ellipse, GetSysColorBrush(COLOR_WINDOWTEXT), 1, 1);
    DeleteObject(ellipse);
  }

  Label(dc, 340, lowerY, L"Inner list box in a container");
  TcxContainer host(nullptr);
  host.SetBounds(340, lowerY + 20, 200, 110);
  host.SetParent(&form);
  host.Style()->SetBorderStyle(cbsSingle);
  // The list has no owner, so this function frees it, and it is linked to the host in both
  // directions: the list knows its container, the host its inner control.
  auto list = std::make_unique<TcxCustomInnerListBox>(nullptr);
  list->SetParent(&host);
  list->SetContainer(&host);
  host.SetInnerControl(list.get());
  host.HandleNeeded();
  for (int i = 0; i < 30; ++i) list->Items().Add(L"Item number " + std::to_wstring(i + 1) + L" of a long list");
  // An extent of 400 pixels in a host 200 wide calls for the horizontal bar, as thirty items in
  // 110 pixels of height call for the vertical one.
  SendMessageW(list->Handle(), LB_SETHORIZONTALEXTENT, 400, 0);
  // Zero-based: the first line shown is "Item number 5".
  list->SetTopIndex(4);
  PaintAt(dc, host, 340, lowerY + 20);
  SaveDC(dc);
  // The list draws from its own (0, 0), so the origin is moved to its place in the picture.
  // RestoreDC then undoes the shift before the bars are painted.
  MoveWindowOrg(dc, 340 + list->Left(), lowerY + 20 + list->Top());
  SendMessageW(list->Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
  RestoreDC(dc, -1);
  for (TcxScrollBar* bar : {list->HScrollBar(), list->VScrollBar()})
    if (bar && bar->Visible()) PaintAt(dc, *bar, 340 + bar->Left(), lowerY + 20 + bar->Top());

  shot.MakeOpaque();
  SavePng(shot, AFolder, "lookandfeel_containers.png", "containers");
  // The host lets go of the list before the list is freed, so it is not left with a pointer to a
  // dead control.
  host.SetInnerControl(nullptr);
  list.reset();
}

}  // namespace

int main(int argc, char** argv) {
  return RunScreenshotProgram(argc, argv, "container_screens", LookAndFeelSteps(), &DrawContainers, {}, [] {
    ScreenUnitShutdown();
    DxCoreUnitShutdown();
  });
}
