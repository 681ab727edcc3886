#include "Hints.h"

#include "Application.h"
#include "HintWindow.h"
#include "Timers.h"

#include <windowsx.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace tvk {

WideString GetShortHint(const WideString& hint) { return hint.substr(0, hint.find(L'|')); }

WideString GetLongHint(const WideString& hint) {
  const std::size_t bar = hint.find(L'|');
  return bar == WideString::npos ? hint : hint.substr(bar + 1);
}

TControl* GetHintControl(TControl* control) {
  while (control && !control->ShowHint()) control = control->Parent();
  if (control && (control->ComponentState() & csDesigning)) return nullptr;
  return control;
}

namespace {

// The text a control's hint shows: its own, else its nearest parent's.
WideString HintTextOf(TControl* control) {
  for (; control; control = control->Parent())
    if (!control->Hint().empty()) return control->Hint();
  return {};
}

// The rows of Mask (1 bit per pixel) down to the last one with a pixel the
// cursor shows: an AND bit 0, or an XOR bit 1 in a monochrome cursor's lower half.
int VisibleCursorRows(HBITMAP mask, bool monochrome) {
  BITMAP info{};
  if (!GetObjectW(mask, sizeof info, &info) || info.bmWidth <= 0 || info.bmHeight <= 0) return 0;
  const int width = info.bmWidth, height = monochrome ? info.bmHeight / 2 : info.bmHeight;
  const int stride = ((width + 31) / 32) * 4;
  std::vector<BYTE> bits(std::size_t(stride) * std::size_t(info.bmHeight));
  BITMAPINFO header{};
  header.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), width, -info.bmHeight, 1, 1, BI_RGB, 0, 0, 0, 0, 0};
  TWindowDC dc(nullptr);
  const int read = GetDIBits(dc, mask, 0, UINT(info.bmHeight), bits.data(), &header, DIB_RGB_COLORS);
  if (read <= 0) return 0;
  const auto bit = [&](int row, int x) { return (bits[std::size_t(row * stride + x / 8)] >> (7 - x % 8)) & 1; };
  for (int row = height - 1; row >= 0; --row)
    for (int x = 0; x < width; ++x)
      if (!bit(row, x) || (monochrome && bit(row + height, x))) return row + 1;
  return 0;
}

// How far below the mouse's hot spot the hint starts: under the cursor's picture.
int CursorHeightMargin() {
  int margin = GetSystemMetrics(SM_CYCURSOR);
  CURSORINFO info{};
  info.cbSize = sizeof info;
  ICONINFO icon{};
  // No cursor set yet (no mouse input so far): the arrow's.
  HCURSOR cursor = GetCursorInfo(&info) && info.hCursor ? info.hCursor : LoadCursorW(nullptr, IDC_ARROW);
  if (cursor && GetIconInfo(cursor, &icon)) {
    // The icon's bitmaps are copies of our own.
    const TGdiObject<HBITMAP> mask(icon.hbmMask), color(icon.hbmColor);
    if (mask) {
      if (const int rows = VisibleCursorRows(mask, !color)) margin = rows;
    }
    margin -= int(icon.yHotspot);
  }
  return std::max(margin, 1);
}

// Moves Rect onto the work area of the monitor at Cursor; a hint that does
// not fit below the mouse goes above it.
void KeepOnScreen(RECT& rect, POINT cursor) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (!GetMonitorInfoW(MonitorFromPoint(cursor, MONITOR_DEFAULTTONEAREST), &monitor)) return;
  const RECT& work = monitor.rcWork;
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  if (rect.right > work.right) OffsetRect(&rect, work.right - rect.right, 0);
  if (rect.left < work.left) OffsetRect(&rect, work.left - rect.left, 0);
  if (rect.bottom > work.bottom) OffsetRect(&rect, 0, cursor.y - height - rect.top);
  if (rect.top < work.top) OffsetRect(&rect, 0, work.top - rect.top);
  rect.right = rect.left + width;
  rect.bottom = rect.top + height;
}

// Whether the mouse is over Control, or a part of it that shows Control's
// hint, with nothing of another window in between.
bool UnderCursor(TControl* control) {
  POINT cursor{};
  GetCursorPos(&cursor);
  TControl* under = FindDragTarget(cursor, true);
  return under && GetHintControl(under) == control;
}

bool CancelsHint(UINT msg) {
  switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_XBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_MOUSEWHEEL:
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case CM_CANCELMODE:
      return true;
    default:
      return false;
  }
}

// The one hint controller of the application: which control's hint waits or
// shows, the timer of its pauses and the window it shows in. It goes at the
// module's shut-down with the application's components (not one of them, so
// that they are the program's own), and the windows it holds with it.
class THintController : public TComponent {
public:
  TVK_CLASS(THintController, TComponent)
  THintController();
  ~THintController() override;

  void MouseMessage(TControl* control, const TMessage& message);
  void Cancel();
  THintWindow* ShownWindow() const;
  TControl* Control() const { return FHintControl; }

protected:
  void Notification(TComponent* component, TOperation operation) override;

private:
  // Show: the pause before the hint ends; Hide: the hint's time is up;
  // Expire: the mouse left a shown hint, and the next one shows after the
  // short pause only until this runs out.
  enum class TTimerMode { Show, Hide, Expire };
  void StartTimer(int milliseconds, TTimerMode mode);
  void TimerExpired();
  void SetHintControl(TControl* control);
  void HideWindow();
  // The mouse left the hint or its control: hidden, the short pause kept a while.
  void Leave();
  void Activate();

  TControl* FHintControl = nullptr;
  bool FHintActive = false;  // a hint shows, or showed just now: the next shows after the short pause
  RECT FCursorRect{};        // where the mouse keeps the hint (screen)
  // Where the pointer rested when a click or key took the hint away: a move
  // that does not leave it (the one the system sends as a click's capture
  // ends) brings no hint back.
  std::optional<POINT> FQuietAt;
  std::unique_ptr<THintWindow> FWindow;
  TComponentClass FWindowClass = nullptr;
  TTimer FTimer;
  TTimerMode FMode = TTimerMode::Show;
};

THintController* gController = nullptr;

THintController::THintController() : TComponent(nullptr), FTimer(nullptr) {
  FTimer.SetEnabled(false);
  FTimer.SetOnTimer([this](TObject*) { TimerExpired(); });
  gController = this;
}

THintController::~THintController() {
  if (gController == this) gController = nullptr;
  SetHintControl(nullptr);
}

THintController& Controller() {
  if (!gController) new THintController();
  return *gController;
}

void THintController::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation != TOperation::opRemove) return;
  if (component == FHintControl) {
    FHintControl = nullptr;
    Cancel();
  }
}

void THintController::SetHintControl(TControl* control) {
  if (control == FHintControl) return;
  if (FHintControl) FHintControl->RemoveFreeNotification(this);
  FHintControl = control;
  if (control) control->FreeNotification(this);
}

void THintController::StartTimer(int milliseconds, TTimerMode mode) {
  FTimer.SetEnabled(false);
  FMode = mode;
  FTimer.SetInterval(unsigned(std::max(milliseconds, 1)));
  FTimer.SetEnabled(true);
}

void THintController::HideWindow() {
  if (FWindow && FWindow->HandleAllocated()) FWindow->ReleaseHandle();
}

THintWindow* THintController::ShownWindow() const {
  return FWindow && FWindow->HandleAllocated() && IsWindowVisible(FWindow->Handle()) ? FWindow.get() : nullptr;
}

void THintController::Cancel() {
  FTimer.SetEnabled(false);
  HideWindow();
  FHintActive = false;
  SetHintControl(nullptr);
  FCursorRect = {};
}

void THintController::Leave() {
  if (!FHintActive) {
    Cancel();
    return;
  }
  HideWindow();
  SetHintControl(nullptr);
  FCursorRect = {};
  StartTimer(std::max(Application().HintPause(), Application().HintShortPause()), TTimerMode::Expire);
}

void THintController::MouseMessage(TControl* control, const TMessage& message) {
  if (message.Msg == WM_MOUSEMOVE) {
    // The hint window itself is nothing to hint about.
    if (dynamic_cast<THintWindow*>(control)) return;
    if (!Application().ShowHint()) return Cancel();
    const POINT screen = control->ClientToScreen(POINT{GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam)});
    if (FQuietAt && FQuietAt->x == screen.x && FQuietAt->y == screen.y) return;
    FQuietAt.reset();
    TControl* under = FindDragTarget(screen, true);
    TControl* hintControl = GetHintControl(under ? under : control);
    if (!hintControl) return Leave();
    if (hintControl == FHintControl && PtInRect(&FCursorRect, screen)) return;
    const bool wasActive = FHintActive;
    const int pause = wasActive ? Application().HintShortPause() : Application().HintPause();
    Cancel();
    FHintActive = wasActive;
    SetHintControl(hintControl);
    StartTimer(pause, TTimerMode::Show);
    return;
  }
  if (message.Msg == CM_MOUSELEAVE) {
    if (!FHintControl) return;
    // The hint control, a parent of it, or a control inside it that shows
    // its hint was left: the hint goes unless its control is still under the
    // mouse (a parent left for one of its children keeps their hint). The
    // hint control hears no leave of its own while the mouse is on a child.
    const auto inside = [](TControl* inner, TControl* outer) {
      while (inner && inner != outer) inner = inner->Parent();
      return inner != nullptr;
    };
    if (!inside(FHintControl, control) && !inside(control, FHintControl)) return;
    if (!UnderCursor(FHintControl)) Leave();
    return;
  }
  // Hiding or disabling the control or a parent of it (its form, disabled
  // by a modal box that comes up) takes its hint away.
  if (message.Msg == CM_VISIBLECHANGED || message.Msg == WM_ENABLE) {
    if (message.WParam) return;
    for (TControl* c = FHintControl; c; c = c->Parent())
      if (c == control) return Cancel();
    return;
  }
  if (message.Msg == WM_ACTIVATEAPP && !message.WParam) return Cancel();
  if (CancelsHint(message.Msg)) {
    Cancel();
    POINT cursor{};
    if (GetCursorPos(&cursor)) FQuietAt = cursor;
  }
}

void THintController::TimerExpired() {
  FTimer.SetEnabled(false);
  switch (FMode) {
    case TTimerMode::Show:
      Activate();
      break;
    case TTimerMode::Hide:
      // Hidden, not forgotten: resting on the control does not bring it back.
      HideWindow();
      break;
    case TTimerMode::Expire:
      Cancel();
      break;
  }
}

void THintController::Activate() {
  TControl* control = FHintControl;
  if (!control || !control->Showing() || !Application().ShowHint()) return Cancel();
  // Only where the user is looking: over this program while it is active
  // (any window of the thread, so a pop-up that never activates keeps its
  // hints), and over the control itself, not a window that came up over it.
  if (!Application().Active() || !UnderCursor(control)) return Cancel();
  POINT cursor{};
  GetCursorPos(&cursor);
  THintInfo info;
  info.HintControl = control;
  info.HintPos = POINT{cursor.x, cursor.y + CursorHeightMargin()};
  info.HintMaxWidth = GetSystemMetrics(SM_CXSCREEN);
  info.CursorRect = control->ClientRect();
  info.CursorPos = control->ScreenToClient(cursor);
  info.HintStr = GetShortHint(HintTextOf(control));
  info.HideTimeout = Application().HintHidePause();
  info.HintWindowClass = HintWindowClass();
  const bool canShow = control->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)) == 0;
  // The control may be gone or another hint started while it answered.
  if (FHintControl != control) return;
  FHintActive = canShow;
  if (canShow && !info.HintStr.empty()) {
    if (!FWindow || FWindowClass != info.HintWindowClass) {
      FWindow.reset();
      FWindowClass = info.HintWindowClass ? info.HintWindowClass : ComponentClassOf<THintWindow>();
      FWindow = CreateHintWindow(FWindowClass);
    }
    RECT rect = FWindow->CalcHintRect(std::max(info.HintMaxWidth, 1), info.HintStr);
    OffsetRect(&rect, info.HintPos.x, info.HintPos.y);
    KeepOnScreen(rect, cursor);
    const POINT topLeft = control->ClientToScreen(POINT{info.CursorRect.left, info.CursorRect.top});
    FCursorRect = RECT{topLeft.x, topLeft.y, topLeft.x + info.CursorRect.right - info.CursorRect.left,
                       topLeft.y + info.CursorRect.bottom - info.CursorRect.top};
    FWindow->ActivateHint(rect, info.HintStr);
    if (info.ReshowTimeout > 0) StartTimer(info.ReshowTimeout, TTimerMode::Show);
    else if (info.HideTimeout > 0) StartTimer(info.HideTimeout, TTimerMode::Hide);
    return;
  }
  if (info.ReshowTimeout > 0) StartTimer(info.ReshowTimeout, TTimerMode::Show);
  else HideWindow();
}

}  // namespace

THintWindow* ActiveHintWindow() { return gController ? gController->ShownWindow() : nullptr; }
TControl* PendingHintControl() { return gController ? gController->Control() : nullptr; }
void DestroyHintController() { delete gController; }

// ---- The application's hint members

void TApplication::SetShowHint(bool value) {
  FShowHint = value;
  if (!value) CancelHint();
}

void TApplication::CancelHint() {
  if (gController) gController->Cancel();
}

void TApplication::HintMouseMessage(TControl* control, const TMessage& message) {
  const UINT msg = message.Msg;
  if (msg != WM_MOUSEMOVE && msg != CM_MOUSELEAVE && msg != CM_VISIBLECHANGED && msg != WM_ENABLE &&
      msg != WM_ACTIVATEAPP && !CancelsHint(msg))
    return;
  // Nothing to hide or start when no hint ever was, and no control shows one.
  if (!gController && (msg != WM_MOUSEMOVE || !FShowHint)) return;
  Controller().MouseMessage(control, message);
}

}  // namespace tvk
