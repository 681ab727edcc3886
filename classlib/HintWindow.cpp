#include "HintWindow.h"

namespace tvk {

namespace {
// The border and the margin around the text, on each side.
constexpr int kHintBorder = 1;
constexpr int kHintMargin = 2;
}  // namespace

THintWindow::THintWindow(TComponent* owner) : TCustomControl(owner) {
  FVisible = false;
  SetColor(kSystemColor | COLOR_INFOBK);
  // The system's hint font is its status font.
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
    Font().SetName(metrics.lfStatusFont.lfFaceName);
    Font().SetHeight(metrics.lfStatusFont.lfHeight);
    Font().SetCharset(metrics.lfStatusFont.lfCharSet);
  }
  Font().SetColor(kSystemColor | COLOR_INFOTEXT);
}

void THintWindow::CreateParams(TCreateParams& params) {
  TCustomControl::CreateParams(params);
  params.Style = WS_POPUP | WS_BORDER;
  params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
  params.WndParent = nullptr;
  LetMouseThrough(params);
}

void THintWindow::CreateWnd() {
  TCustomControl::CreateWnd();
  if (!HandleAllocated()) return;  // a handler moved it where no window is made yet
  ShowMouseThroughWindowOpaque(Handle());
}

void LetMouseThrough(TCreateParams& params) { params.ExStyle |= WS_EX_LAYERED | WS_EX_TRANSPARENT; }

void ShowMouseThroughWindowOpaque(HWND window) { SetLayeredWindowAttributes(window, 0, 255, LWA_ALPHA); }

void THintWindow::ActivateHint(const RECT& rect, const WideString& hint) {
  SetCaption(hint);
  FLeft = rect.left;
  FTop = rect.top;
  FWidth = rect.right - rect.left;
  FHeight = rect.bottom - rect.top;
  FVisible = true;
  SetWindowPos(Handle(), HWND_TOPMOST, FLeft, FTop, FWidth, FHeight, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  Invalidate();
}

void THintWindow::ReleaseHandle() {
  FVisible = false;
  DestroyHandle();
}

RECT THintWindow::CalcHintRect(int maxWidth, const WideString& hint) {
  RECT r{0, 0, maxWidth, 0};
  TCompatibleDC dc(nullptr);
  HGDIOBJ old = SelectObject(dc, Font().Handle());
  DrawTextW(dc, hint.c_str(), int(hint.size()), &r, DT_CALCRECT | DT_LEFT | DT_NOPREFIX | DT_WORDBREAK);
  SelectObject(dc, old);
  // The border and the margins Paint leaves.
  r.right += 2 * (kHintBorder + kHintMargin);
  r.bottom += 2 * (kHintBorder + kHintMargin);
  return r;
}

namespace {
TComponentClass gHintWindowClass = nullptr;
}  // namespace

TComponentClass HintWindowClass() { return gHintWindowClass ? gHintWindowClass : ComponentClassOf<THintWindow>(); }
void SetHintWindowClass(TComponentClass windowClass) { gHintWindowClass = windowClass; }

std::unique_ptr<THintWindow> CreateHintWindow(TComponentClass windowClass) {
  if (!windowClass) windowClass = HintWindowClass();
  std::unique_ptr<TComponent> made(windowClass->Create(nullptr));
  if (auto* window = dynamic_cast<THintWindow*>(made.get())) {
    made.release();
    return std::unique_ptr<THintWindow>(window);
  }
  return std::make_unique<THintWindow>(nullptr);
}

TVK_MESSAGE_MAP(THintWindow, {WM_NCHITTEST, &THintWindow::WMNCHitTest},
                {WM_MOUSEACTIVATE, &THintWindow::WMMouseActivate})

// A click where the hint lies belongs to the control beneath it (said here
// too for the system's own hit tests, which the window's styles already skip).
void THintWindow::WMNCHitTest(TMessage& message) { message.Result = HTTRANSPARENT; }

void THintWindow::WMMouseActivate(TMessage& message) { message.Result = MA_NOACTIVATE; }

void THintWindow::Paint() {
  RECT r = ClientRect();
  InflateRect(&r, -kHintMargin, -kHintMargin);
  Canvas().Brush().SetStyle(TBrushStyle::bsClear);
  Canvas().Font().Assign(Font());
  Canvas().DrawText(r, Caption(), DT_LEFT | DT_NOPREFIX | DT_WORDBREAK);
}

}  // namespace tvk
