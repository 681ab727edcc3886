#include "Controls.h"

#include <imm.h>

#include "ActnList.h"
#include "Chains.h"
#include "ComponentWatch.h"

#include "Application.h"
#include "Forms.h"
#include "ImageLists.h"
#include "Lists.h"
#include "Maths.h"
#include "Menus.h"
#include "WindowClasses.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace tvk {

namespace {

// The control whose window is being created: the first messages of a new
// window (before CreateWindowEx returns) belong to it.
thread_local TWinControl* gCreationControl = nullptr;

// The control's address is the last pointer of the window memory: behind
// the memory of a system class that a window class is made from.
int ControlSlot(HWND window) {
  const ULONG_PTR extra = GetClassLongPtrW(window, GCL_CBWNDEXTRA);
  return extra >= sizeof(LONG_PTR) ? static_cast<int>(extra - sizeof(LONG_PTR)) : 0;
}

bool IsLibraryMessage(UINT msg) { return msg >= CM_BASE && msg < 0xC000; }

// The messages being handled on this thread, innermost first, and the messages that wait until
// none of their window is.
struct THandlingStack {
  THandlingScope* Innermost = nullptr;
  TThreadList<std::pair<HWND, UINT>> Waiting;
};
static_assert(std::is_trivially_destructible_v<THandlingStack>, "thread-local state must not hold the module loaded");
THandlingStack& HandlingStack() {
  thread_local THandlingStack stack;
  return stack;
}

// The control that holds the capture, graphic controls included.
TControl* gCaptureControl = nullptr;

// While a control of the library holds the mouse (a windowless one through
// its parent's window), the messages sent to the thread's windows are
// watched: the program losing the activation to another program, the
// holding window's top-level window losing it, or the holding window or one
// that holds it being disabled (its host gone busy), ends the press (or drag)
// as a capture taken by another window ends it: the holding window is told to
// cancel its mode, which gives the mouse back, so the release, which may come
// to it all the same, clicks nothing. A control that takes no focus has no
// other way to learn of it.
HHOOK gDeactivationHook = nullptr;

LRESULT CALLBACK EndPressOnDeactivation(int code, WPARAM wParam, LPARAM lParam) {
  const HHOOK hook = gDeactivationHook;
  if (code == HC_ACTION && gCaptureControl) {
    const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
    const bool programGoes = sent->message == WM_ACTIVATEAPP && !sent->wParam;
    const bool windowGoes = sent->message == WM_ACTIVATE && LOWORD(sent->wParam) == WA_INACTIVE;
    // The capture still brings it the release, which would click a control that shows disabled.
    const bool windowDisabled = sent->message == WM_ENABLE && !sent->wParam;
    auto* holder = dynamic_cast<TWinControl*>(gCaptureControl);
    if (!holder) holder = gCaptureControl->Parent();
    if ((programGoes || windowGoes || windowDisabled) && holder && holder->HandleAllocated()) {
      const HWND window = holder->Handle();
      const bool reaches = programGoes || (windowGoes && GetAncestor(window, GA_ROOT) == sent->hwnd) ||
                           (windowDisabled && (sent->hwnd == window || IsChild(sent->hwnd, window)));
      if (GetCapture() == window && reaches) SendMessageW(window, WM_CANCELMODE, 0, 0);
    }
  }
  return CallNextHookEx(hook, code, wParam, lParam);
}

// The watch is on exactly while a control holds the capture.
void WatchCaptureControl() {
  if (gCaptureControl && !gDeactivationHook) {
    gDeactivationHook = SetWindowsHookExW(WH_CALLWNDPROC, &EndPressOnDeactivation, nullptr, GetCurrentThreadId());
  } else if (!gCaptureControl && gDeactivationHook) {
    UnhookWindowsHookEx(std::exchange(gDeactivationHook, nullptr));
  }
}

void SetCaptureControlValue(TControl* control) {
  gCaptureControl = control;
  WatchCaptureControl();
}

bool IsMouseMessage(UINT msg) { return msg >= WM_MOUSEFIRST && msg <= WM_MBUTTONDBLCLK; }

// The one drag in progress: its source, whether the mouse has moved far
// enough to make it a drag, the target last told, what the drag carries and
// the picture that follows the mouse.
struct TDragObjectState {
  TControl* Source = nullptr;
  bool Started = false;
  POINT Start{};
  int Threshold = 0;
  TControl* Target = nullptr;
  bool Accepted = false;
  TDragObject* Object = nullptr;
  std::unique_ptr<TDragObject> OwnObject;  // the library's own object, when none was supplied
  TDragImageList* Images = nullptr;        // while its image drag runs
  std::unique_ptr<TThreadKeyHook> Keys;    // Escape, wherever the thread's keys go
};
TDragObjectState gDrag;
// While a drag's end tells its target and source: a drag begun then is refused,
// so each end cleans up after the drag it ended only.
int gDragEnding = 0;
void DragTo(POINT pos);
void StartDragImage();
bool DragMessage(HWND window, TMessage& message);

POINT MessagePoint(LPARAM lParam) {
  return POINT{short(LOWORD(lParam)), short(HIWORD(lParam))};
}

// A mouse message carries its point in two 16-bit halves, which wrap past
// 32767: on a control wider or higher than that, the pointer says where.
POINT MouseMessagePoint(TControl& control, LPARAM lParam) {
  POINT cursor{};
  if ((control.Width() > 32768 || control.Height() > 32768) && GetCursorPos(&cursor))
    return control.ScreenToClient(cursor);
  return MessagePoint(lParam);
}

// The same for a message to a window: its point on the screen.
POINT WindowMessageScreenPoint(HWND window, LPARAM lParam) {
  RECT client{};
  POINT p{};
  if (GetClientRect(window, &client) && (client.right > 32768 || client.bottom > 32768) && GetCursorPos(&p)) return p;
  p = MessagePoint(lParam);
  ClientToScreen(window, &p);
  return p;
}

LPARAM PointParam(POINT p) { return MAKELPARAM(WORD(short(p.x)), WORD(short(p.y))); }

// Paint runs on Canvas lent Dc, with the control's font and colour; the
// context is taken back whatever happens.
template <class F>
void PaintWithCanvas(TCanvas& canvas, HDC dc, TControl& control, F&& paint) {
  canvas.SetHandle(dc);
  TFinally giveBack([&canvas] { canvas.SetHandle(nullptr); });
  canvas.Font().Assign(control.Font());
  canvas.Brush().SetColor(control.Color());
  paint();
}

TShiftState MouseShiftState(WPARAM keys) {
  TShiftState s = 0;
  if (keys & MK_SHIFT) s |= ssShift;
  if (keys & MK_CONTROL) s |= ssCtrl;
  if (GetKeyState(VK_MENU) < 0) s |= ssAlt;
  // The buttons held during the message belong to its shift state too.
  if (keys & MK_LBUTTON) s |= ssLeft;
  if (keys & MK_RBUTTON) s |= ssRight;
  if (keys & MK_MBUTTON) s |= ssMiddle;
  return s;
}

bool IsArrowKey(WORD key) { return key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN; }

bool IsDialogKeyCode(WORD key) {
  return key == VK_TAB || IsArrowKey(key) || key == VK_RETURN || key == VK_ESCAPE || key == VK_EXECUTE ||
         key == VK_CANCEL;
}

// A dialog key the form took is the form's: the character that the message
// loop's translation queued for it (Enter's, Escape's, Tab's) goes too, so
// that no control acts on the same key a second time as a dialog character.
void DropCharacterOf(HWND window, WORD key) {
  const wchar_t c = key == VK_RETURN ? L'\r' : key == VK_ESCAPE ? wchar_t(27) : key == VK_TAB ? L'\t' : 0;
  MSG next;
  if (c && PeekMessageW(&next, window, WM_CHAR, WM_CHAR, PM_NOREMOVE | PM_NOYIELD) && next.wParam == WPARAM(c))
    PeekMessageW(&next, window, WM_CHAR, WM_CHAR, PM_REMOVE | PM_NOYIELD);
}

}  // namespace

// The library's side of a drag object: where the drag is and how it ended.
struct TDragObjectAccess {
  static void Place(TDragObject& object, POINT pos, TControl* target, POINT targetPos) {
    object.FDragPos = pos;
    object.FDragTarget = target;
    object.FDragTargetPos = targetPos;
  }
  static void SetDropped(TDragObject& object, bool dropped) { object.FDropped = dropped; }
};

TShiftState KeyboardShiftState(LPARAM keyData) {
  TShiftState s = 0;
  if (GetKeyState(VK_SHIFT) < 0) s |= ssShift;
  if (GetKeyState(VK_CONTROL) < 0) s |= ssCtrl;
  if (GetKeyState(VK_MENU) < 0 || (keyData & (LPARAM(1) << 29))) s |= ssAlt;
  return s;
}

namespace {

// A component query (ComponentQueryMessage) for Control's window: its own
// name, then its windowless children's.
LRESULT AnswerComponentQuery(TWinControl& control, WPARAM wParam) noexcept {
  auto* query = reinterpret_cast<TComponentQuery*>(wParam);
  if (!query || !query->Name) return 0;
  const std::wstring_view name(query->Name);
  if (name.empty()) return 0;
  if (SameAsciiText(control.Name(), name)) {
    query->Bounds = control.ClientRect();
    return 1;
  }
  for (int i = 0; i < control.ControlCount(); ++i) {
    TControl* child = control.Controls(i);
    if (!dynamic_cast<TWinControl*>(child) && SameAsciiText(child->Name(), name)) {
      query->Bounds = child->BoundsRect();
      return 1;
    }
  }
  return 0;
}

}  // namespace

LRESULT CALLBACK ControlWindowProcedure(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  const int slot = ControlSlot(window);
  auto* control = reinterpret_cast<TWinControl*>(GetWindowLongPtrW(window, slot));
  if (!control && gCreationControl) {
    control = std::exchange(gCreationControl, nullptr);
    control->FHandle = window;
    SetWindowLongPtrW(window, slot, reinterpret_cast<LONG_PTR>(control));
  }
  if (!control) return DefWindowProcW(window, msg, wParam, lParam);
  if (msg == ComponentQueryMessage()) return AnswerComponentQuery(*control, wParam);
  TMessage message{msg, wParam, lParam, 0};
  THandlingScope handling(window);
  // A click, a key or the application's deactivation hides the hint, before
  // any control's own handling can take the message.
  if (msg != WM_MOUSEMOVE) CallGuarded(control, [&] { Application().HintMouseMessage(control, message); });
  // While a drag runs, the mouse and Escape belong to it.
  if (gDrag.Source && CallGuarded(control, false, [&] { return DragMessage(window, message); }))
    return message.Result;
  CallGuarded(control, [&] { control->WindowProc()(message); });
  if (msg == WM_NCDESTROY) {
    // The window is gone: the control keeps its state for the next one.
    SetWindowLongPtrW(window, slot, 0);
    if (control->FHandle == window) control->FHandle = nullptr;
    HandlingStack().Waiting.EraseIf([window](const auto& waiting) { return waiting.first == window; });
  }
  return message.Result;
}

// Windows, not controls: a handler may free the control whose message it handles.
bool THandlingScope::Handles(const THandlingScope* scope, HWND window) {
  for (; scope; scope = scope->FOuter)
    if (scope->FWindow == window || IsChild(window, scope->FWindow)) return true;
  return false;
}

THandlingScope::THandlingScope(HWND window) noexcept : FWindow(window) {
  THandlingStack& stack = HandlingStack();
  FOuter = stack.Innermost;
  stack.Innermost = this;
}

THandlingScope::~THandlingScope() {
  THandlingStack& stack = HandlingStack();
  stack.Innermost = FOuter;
  for (std::size_t i = 0; i < stack.Waiting.Count();) {
    const auto [window, msg] = stack.Waiting[i];
    if (Handles(stack.Innermost, window)) {
      ++i;
      continue;
    }
    stack.Waiting.EraseAt(i);
    PostMessageW(window, msg, 0, 0);
  }
}

bool THandlingScope::Active() { return HandlingStack().Innermost != nullptr; }

bool THandlingScope::PostOnceUnhandled(HWND window, UINT msg) {
  THandlingStack& stack = HandlingStack();
  if (!stack.Innermost || !Handles(stack.Innermost->FOuter, window)) return false;
  const std::pair<HWND, UINT> waiting{window, msg};
  if (!stack.Waiting.Contains(waiting)) stack.Waiting.Add(waiting);
  return true;
}

// ---- Cursors, capture and drag targets

HCURSOR CursorHandle(TCursor cursor) {
  const wchar_t* id = nullptr;
  switch (cursor) {
    case crArrow: id = IDC_ARROW; break;
    case crCross: id = IDC_CROSS; break;
    case crIBeam: id = IDC_IBEAM; break;
    case crSizeNS: case crVSplit: id = IDC_SIZENS; break;
    case crSizeWE: case crHSplit: id = IDC_SIZEWE; break;
    case crNo: id = IDC_NO; break;
    case crHourGlass: id = IDC_WAIT; break;
    case crHandPoint: id = IDC_HAND; break;
    default: return nullptr;
  }
  return LoadCursorW(nullptr, id);
}

TControl* GetCaptureControl() {
  HWND capture = GetCapture();
  if (gCaptureControl) {
    auto* w = dynamic_cast<TWinControl*>(gCaptureControl);
    TWinControl* holder = w ? w : gCaptureControl->Parent();
    if (holder && holder->HandleAllocated() && holder->Handle() == capture) return gCaptureControl;
    SetCaptureControlValue(nullptr);
  }
  return TWinControl::FindControl(capture);
}

void SetCaptureControl(TControl* control) {
  SetCaptureControlValue(nullptr);
  if (!control) {
    if (GetCapture()) ReleaseCapture();
    return;
  }
  auto* w = dynamic_cast<TWinControl*>(control);
  TWinControl* holder = w ? w : control->Parent();
  if (!holder) return;
  SetCapture(holder->Handle());
  SetCaptureControlValue(control);
}

void CancelCaptureModeWithin(std::initializer_list<TWinControl*> controls) {
  const HWND capture = GetCapture();
  if (!capture) return;
  for (TWinControl* control : controls) {
    if (!control || !control->HandleAllocated()) continue;
    const HWND window = control->Handle();
    if (capture == window || IsChild(window, capture)) {
      SendMessageW(capture, WM_CANCELMODE, 0, 0);
      return;
    }
  }
}

// The system's loop that sizes or moves a window's frame (one at a time on a
// thread: the loop is modal), and whether another window took the mouse from it.
struct TSizeMoveLoop {
  HWND Window = nullptr;
  bool Lost = false;
};
static thread_local TSizeMoveLoop gSizeMoveLoop;

// The capture this control held went to another window (a windowless
// control hears of it from its parent only then), or the system ended the
// control's mode. A release by the control itself hands the capture to no
// window and is no loss.
static bool IsCaptureLoss(TControl& control, const TMessage& message) {
  if (message.Msg == WM_CANCELMODE) return true;
  if (message.Msg != WM_CAPTURECHANGED) return false;
  auto* window = dynamic_cast<TWinControl*>(&control);
  if (!window) return true;
  const HWND taker = reinterpret_cast<HWND>(message.LParam);
  return taker && !(window->HandleAllocated() && taker == window->Handle());
}

TControl* FindDragTarget(POINT pos, bool allowDisabled) {
  TWinControl* window = TWinControl::FindControl(WindowFromPoint(pos));
  if (!window) return nullptr;
  POINT client = pos;
  ScreenToClient(window->Handle(), &client);
  if (TControl* c = window->ControlAtPos(client, allowDisabled)) return c;
  return window;
}

// ---- TControl

TMouse& Mouse() {
  static TMouse mouse;
  return mouse;
}

int TMouse::WheelScrollLines() const {
  if (WheelScrollLinesOverride) return *WheelScrollLinesOverride;
  UINT lines = 3;
  SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  return static_cast<int>(lines);
}

TControl::TControl(TComponent* owner) : TComponent(owner), FWindowProc(WndMethodOf<&TControl::WndProc>(this)) {
  FControlStyle = csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks;
  FFont.OnChange = [this](TObject*) {
    if (!FApplyingFont) FParentFont = false;
    // What the control does on its new font may free it (its resize handler): the children
    // of a freed control hear nothing, and the font's setter ends quietly.
    if (LivesThrough(*this, [this] { Perform(CM_FONTCHANGED); })) NotifyChildren(CM_PARENTFONTCHANGED);
  };
  // New limits hold the present size at once.
  FConstraints.OnChange = [this](TObject*) { SetBounds(FLeft, FTop, FWidth, FHeight); };
}

// Out of line: the control keeps the watch's address only while the watch lives.
TControlFreeWatch::TControlFreeWatch(TControl& control)
    : FControl(control), FOuter(std::exchange(control.FFreeWatch, this)) {}

TControlFreeWatch::~TControlFreeWatch() {
  if (!FFreed) FControl.FFreeWatch = FOuter;
}

TControl::~TControl() {
  for (TControlFreeWatch* watch = FFreeWatch; watch; watch = watch->FOuter) watch->FFreed = true;
  if (gDrag.Target == this) gDrag.Target = nullptr;
  if (gDrag.Source == this) {
    // Nothing is told: the source is half gone. The library's own object goes with the state.
    TDragObjectState drag = std::exchange(gDrag, TDragObjectState{});
    if (drag.Images) drag.Images->EndDrag();
    SetCaptureControl(nullptr);
    Screen().SetCursor(crDefault);
  }
  FFont.OnChange = nullptr;
  FActionLink.reset();
  if (gCaptureControl == this) SetCaptureControlValue(nullptr);
  if (FParent) FParent->RemoveControl(this);
}

POINT TControl::ClientToScreen(POINT point) {
  if (auto* w = dynamic_cast<TWinControl*>(this)) {
    ::ClientToScreen(w->Handle(), &point);
    return point;
  }
  if (!FParent) return point;
  return FParent->ClientToScreen(POINT{point.x + FLeft, point.y + FTop});
}

POINT TControl::ScreenToClient(POINT point) {
  POINT origin = ClientToScreen(POINT{0, 0});
  return POINT{point.x - origin.x, point.y - origin.y};
}

POINT TControl::ClientToParent(POINT point, TWinControl* parent) {
  if (!parent) parent = FParent;
  if (!parent) throw EInvalidOperation(L"Control '" + Name() + L"' has no parent window");
  // Bounds are relative to the parent's client area: add them up the chain.
  TControl* c = this;
  while (c && c != parent) {
    point.x += c->FLeft;
    point.y += c->FTop;
    c = c->FParent;
  }
  if (!c) throw EInvalidOperation(L"Control '" + parent->Name() + L"' is not a parent of '" + Name() + L"'");
  return point;
}

void TControl::Update() {
  if (TWinControl* parent = Parent()) parent->Update();
}

// ---- Hints (shown by the application: Hints.cpp)

void TControl::SetShowHint(bool value) {
  FParentShowHint = false;
  ApplyShowHint(value);
}

void TControl::ApplyShowHint(bool value) {
  if (value == FShowHint) return;
  FShowHint = value;
  Perform(CM_SHOWHINTCHANGED);
  NotifyChildren(CM_PARENTSHOWHINTCHANGED);
}

void TControl::SetParentShowHint(bool value) {
  if (value == FParentShowHint) return;
  FParentShowHint = value;
  if (FParent && !(ComponentState() & csLoading)) Perform(CM_PARENTSHOWHINTCHANGED);
}

void TControl::CMParentShowHintChanged(TMessage&) {
  if (FParentShowHint && FParent) ApplyShowHint(FParent->ShowHint());
}

void TControl::SetCursor(TCursor cursor) {
  if (cursor == FCursor) return;
  FCursor = cursor;
  Perform(CM_CURSORCHANGED);
}

bool TControl::MouseCapture() { return GetCaptureControl() == this; }

void TControl::SetMouseCapture(bool value) {
  if (value == MouseCapture()) return;
  SetCaptureControl(value ? this : nullptr);
}

TBasicAction* TControl::Action() const { return FActionLink ? FActionLink->Action() : nullptr; }

void TControl::SetAction(TBasicAction* action) {
  if (!action) {
    if (FActionLink) {
      if (TBasicAction* old = FActionLink->Action()) old->RemoveFreeNotification(this);
      FActionLink.reset();
    }
    return;
  }
  if (!FActionLink) FActionLink = CreateActionLink();
  if (TBasicAction* old = FActionLink->Action()) old->RemoveFreeNotification(this);
  FActionLink->SetAction(action);
  action->FreeNotification(this);
  ActionChange(action, Loading());
}

std::unique_ptr<TControlActionLink> TControl::CreateActionLink() {
  return std::make_unique<TControlActionLink>(this);
}

void TControl::InitiateAction() {
  if (FActionLink) FActionLink->Update();
}

void TControl::ActionChange(TObject* sender, bool checkDefaults) {
  auto* action = dynamic_cast<TCustomAction*>(sender);
  if (!action) return;
  if (!checkDefaults || FText.empty()) SetCaption(action->Caption());
  if (!checkDefaults || FEnabled) SetEnabled(action->Enabled());
  if (!checkDefaults || FHint.empty()) SetHint(action->Hint());
  if (!checkDefaults || FVisible) SetVisible(action->Visible());
}

void TControl::SetPopupMenu(TPopupMenu* menu) {
  if (menu == FPopupMenu) return;
  ReleaseFreeNotification(std::exchange(FPopupMenu, menu));
  if (menu) FreeNotification(menu);
}

bool TControl::HoldsReferenceTo(const TComponent* component) const {
  return component == FPopupMenu || component == Action() || (gDrag.Source == this && component == gDrag.Images) ||
         TComponent::HoldsReferenceTo(component);
}

void TControl::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == TOperation::opRemove && component == FPopupMenu) FPopupMenu = nullptr;
  if (operation == TOperation::opRemove && gDrag.Source == this && component == gDrag.Images) gDrag.Images = nullptr;
  if (operation == TOperation::opRemove && FActionLink && component == FActionLink->Action()) FActionLink.reset();
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseDown) CallHandler(OnMouseDown, this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int x, int y) {
  if (OnMouseMove) CallHandler(OnMouseMove, this, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseUp) CallHandler(OnMouseUp, this, button, shift, x, y);
}

void TControl::DblClick() {
  if (OnDblClick) CallHandler(OnDblClick, this);
}

bool TControl::WantsDoubleClick(int, int) { return static_cast<bool>(OnDblClick); }

// A double click means nothing to most controls and parts (a button, an
// arrow that steps): their user's quick second click is a click.
void TControl::DoubleClickAsPress(TMessage& message) {
  // The double click events are the left button's: the others' quick second
  // press is always a press.
  if (message.Msg == WM_RBUTTONDBLCLK) message.Msg = WM_RBUTTONDOWN;
  if (message.Msg == WM_MBUTTONDBLCLK) message.Msg = WM_MBUTTONDOWN;
  if (message.Msg != WM_LBUTTONDBLCLK) return;
  const POINT p = MouseMessagePoint(*this, message.LParam);
  if (!(FControlStyle & csDoubleClicks) || !WantsDoubleClick(p.x, p.y)) message.Msg = WM_LBUTTONDOWN;
}

void TControl::DoMouseDown(TMessage& message, TMouseButton button, TShiftState extra) {
  POINT p = MouseMessagePoint(*this, message.LParam);
  MouseDown(button, MouseShiftState(message.WParam) | extra, p.x, p.y);
}

void TControl::DoMouseUp(TMessage& message, TMouseButton button) {
  POINT p = MouseMessagePoint(*this, message.LParam);
  MouseUp(button, MouseShiftState(message.WParam), p.x, p.y);
}

void TControl::CMMouseEnter(TMessage&) {
  if (OnMouseEnter) CallHandler(OnMouseEnter, this);
}

void TControl::CMMouseLeave(TMessage&) {
  if (OnMouseLeave) CallHandler(OnMouseLeave, this);
}

// A press anywhere on the form but its active control ends what that control
// has open, before the press is handled, as the system's own lists close.
// Closing it may free this control (a handler of the closing list): the press
// then ends silently, before any handler of this control reads it again.
void TControl::SendCancelMode() {
  TCustomForm* form = GetParentForm(this);
  TWinControl* active = form ? form->ActiveControl() : nullptr;
  if (!active || active == this) return;
  TControlFreeWatch watch(*this);
  active->Perform(CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(this));
  if (watch.Freed()) throw EAbort();
}

namespace {

// The window's own handling of a press focuses it (a system control): a
// handler of that focus may free, hide or disable the pressed control. A freed
// one is not touched again; one it took out of the user's reach lets go of the
// mouse its window took and is told of no press.
bool WithinReach(TControl& control) {
  auto* window = dynamic_cast<TWinControl*>(&control);
  if (!window) return control.Visible() && control.Enabled() && control.Parent() && WithinReach(*control.Parent());
  // The window's own state: pop-ups are shown by their window alone.
  if (!window->HandleAllocated() || !IsWindowVisible(window->Handle())) return false;
  for (HWND w = window->Handle(); w; w = GetParent(w)) {
    if (!IsWindowEnabled(w)) return false;
    if (!(GetWindowLongPtrW(w, GWL_STYLE) & WS_CHILD)) break;
  }
  return true;
}

bool PressStillReaches(TControl& control, bool reachedBefore, const TControlFreeWatch& watch) {
  if (watch.Freed()) return false;
  if (!reachedBefore || WithinReach(control)) return true;
  if (control.MouseCapture()) control.SetMouseCapture(false);
  return false;
}

}  // namespace

// The window's own handling of a button goes first (a system control's press,
// release and context menu), then the library's state and events.
void TControl::WMLButtonDown(TMessage& message) {
  SendCancelMode();
  {
    const bool reachable = WithinReach(*this);
    TControlFreeWatch watch(*this);
    TVK_INHERITED(message);
    if (!PressStillReaches(*this, reachable, watch)) return;
  }
  if (FControlStyle & csCaptureMouse) SetMouseCapture(true);
  if (FControlStyle & csClickEvents) FControlState |= csClicked;
  DoMouseDown(message, TMouseButton::mbLeft, 0);
}

void TControl::WMLButtonUp(TMessage& message) {
  TVK_INHERITED(message);
  if (FControlStyle & csCaptureMouse) SetMouseCapture(false);
  if (FControlState & csClicked) {
    FControlState &= ~csClicked;
    POINT p = MouseMessagePoint(*this, message.LParam);
    RECT r = ClientRect();
    if (PtInRect(&r, p)) {
      // A click may free the control (a choice that closes its form).
      TControlFreeWatch watch(*this);
      Click();
      if (watch.Freed()) return;
    }
  }
  DoMouseUp(message, TMouseButton::mbLeft);
}

void TControl::WMLButtonDblClk(TMessage& message) {
  SendCancelMode();
  const bool reachable = WithinReach(*this);
  TControlFreeWatch watch(*this);
  TVK_INHERITED(message);
  if (!PressStillReaches(*this, reachable, watch)) return;
  if (FControlStyle & csCaptureMouse) SetMouseCapture(true);
  if (FControlStyle & csClickEvents) {
    DblClick();
    if (watch.Freed()) return;
  }
  DoMouseDown(message, TMouseButton::mbLeft, ssDouble);
}

void TControl::WMRButtonDown(TMessage& message) {
  SendCancelMode();
  const bool reachable = WithinReach(*this);
  TControlFreeWatch watch(*this);
  TVK_INHERITED(message);
  if (!PressStillReaches(*this, reachable, watch)) return;
  DoMouseDown(message, TMouseButton::mbRight, 0);
}

void TControl::WMRButtonUp(TMessage& message) {
  // The window's own handling shows the context menu, whose loop runs the
  // program's messages: the control may be gone when the menu closes.
  TControlFreeWatch watch(*this);
  TVK_INHERITED(message);
  if (watch.Freed()) return;
  DoMouseUp(message, TMouseButton::mbRight);
}

void TControl::WMButtonPress(TMessage& message) {
  SendCancelMode();
  TVK_INHERITED(message);
}

void TControl::WMMouseMoveEvent(TMessage& message) {
  POINT p = MouseMessagePoint(*this, message.LParam);
  {
    // A move handler may free the control: then the move ends here.
    TControlFreeWatch watch(*this);
    MouseMove(MouseShiftState(message.WParam), p.x, p.y);
    if (watch.Freed()) return;
  }
  if (dynamic_cast<TWinControl*>(this)) TVK_INHERITED(message);
}

namespace {

// A parent inside the control would make a loop of parents; only a control
// holding others can be above its parent.
void RefuseParentLoop(TControl& control, TWinControl* parent) {
  if (!parent) return;
  const auto* holder = dynamic_cast<const TWinControl*>(&control);
  if (parent == holder ||
      (holder && holder->ControlCount() > 0 &&
       ChainReaches(static_cast<TControl*>(parent), &control, [](TControl* c) -> TControl* { return c->Parent(); })))
    throw EInvalidOperation(L"A control cannot be placed inside itself");
}

}  // namespace

void TControl::SetParent(TWinControl* parent) {
  if (parent == FParent) return;
  if (parent == this) throw EInvalidOperation(L"A control cannot have itself as its parent");
  RefuseParentLoop(*this, parent);
  if (FParent) FParent->RemoveControl(this);
  if (parent) parent->InsertControl(this);
}

TControl* TControl::TopParent() {
  TControl* c = this;
  while (c->FParent) c = c->FParent;
  return c;
}

// ---- Size constraints

void TSizeConstraints::SetMinWidth(int value) {
  SetLimits(value, FMinHeight, FMaxWidth > 0 ? std::max(FMaxWidth, value) : 0, FMaxHeight);
}

void TSizeConstraints::SetMinHeight(int value) {
  SetLimits(FMinWidth, value, FMaxWidth, FMaxHeight > 0 ? std::max(FMaxHeight, value) : 0);
}

void TSizeConstraints::SetMaxWidth(int value) {
  SetLimits(value > 0 ? std::min(FMinWidth, value) : FMinWidth, FMinHeight, value, FMaxHeight);
}

void TSizeConstraints::SetMaxHeight(int value) {
  SetLimits(FMinWidth, value > 0 ? std::min(FMinHeight, value) : FMinHeight, FMaxWidth, value);
}

void TSizeConstraints::SetLimits(int minWidth, int minHeight, int maxWidth, int maxHeight) {
  minWidth = ClampSize(minWidth);
  minHeight = ClampSize(minHeight);
  maxWidth = ClampSize(maxWidth);
  maxHeight = ClampSize(maxHeight);
  if (minWidth == FMinWidth && minHeight == FMinHeight && maxWidth == FMaxWidth && maxHeight == FMaxHeight) return;
  FMinWidth = minWidth;
  FMinHeight = minHeight;
  FMaxWidth = maxWidth;
  FMaxHeight = maxHeight;
  if (OnChange) CallHandler(OnChange, this);
}

void TSizeConstraints::Assign(const TPersistent& source) {
  const auto* other = dynamic_cast<const TSizeConstraints*>(&source);
  if (!other) {
    TPersistent::Assign(source);
    return;
  }
  SetLimits(other->FMinWidth, other->FMinHeight, other->FMaxWidth, other->FMaxHeight);
}

TPersistent* TSizeConstraints::GetOwner() const { return FControl; }

namespace {

// Value × M / D rounded as MulDiv rounds (halves away from 0), in 64 bits:
// MulDiv answers -1 where the result leaves the int.
std::int64_t ScaledBy(std::int64_t value, std::int64_t M, std::int64_t D) {
  if (D == 0) return value;
  std::int64_t n = value * M, d = D;
  if (d < 0) n = -n, d = -d;
  return n >= 0 ? (n + d / 2) / d : -((-n + d / 2) / d);
}

}  // namespace

void TSizeConstraints::Scale(int M, int D, bool widths, bool heights) {
  if (widths) {
    FMinWidth = ClampSize(ScaledBy(FMinWidth, M, D));
    FMaxWidth = ClampSize(ScaledBy(FMaxWidth, M, D));
  }
  if (heights) {
    FMinHeight = ClampSize(ScaledBy(FMinHeight, M, D));
    FMaxHeight = ClampSize(ScaledBy(FMaxHeight, M, D));
  }
}

bool TControl::CanResize(int& newWidth, int& newHeight) {
  bool resize = true;
  if (OnCanResize) CallHandler(OnCanResize, this, newWidth, newHeight, resize);
  return resize;
}

void TControl::ConstrainedResize(int& minWidth, int& minHeight, int& maxWidth, int& maxHeight) {
  if (OnConstrainedResize) CallHandler(OnConstrainedResize, this, minWidth, minHeight, maxWidth, maxHeight);
}

void TControl::ConstraintLimits(int& minWidth, int& minHeight, int& maxWidth, int& maxHeight) {
  minWidth = FConstraints.MinWidth();
  minHeight = FConstraints.MinHeight();
  maxWidth = FConstraints.MaxWidth();
  maxHeight = FConstraints.MaxHeight();
  ConstrainedResize(minWidth, minHeight, maxWidth, maxHeight);
}

void TControl::ApplyConstraints(int& width, int& height) {
  int minWidth, minHeight, maxWidth, maxHeight;
  ConstraintLimits(minWidth, minHeight, maxWidth, maxHeight);
  width = TSizeConstraints::Held(width, minWidth, maxWidth);
  height = TSizeConstraints::Held(height, minHeight, maxHeight);
}

bool TControl::CheckNewSize(int& width, int& height) {
  // Sizes are clamped, never refused; a handler's answer too.
  int w = ClampSize(width), h = ClampSize(height);
  if (FCheckingSize) {
    width = w;
    height = h;
    return true;
  }
  const RECT before = BoundsRect();
  TControlFreeWatch watch(*this);
  FCheckingSize = true;
  TClearUnlessFreed checked{FCheckingSize, watch};
  if (CanResize(w, h)) {
    ApplyConstraints(w, h);
    width = ClampSize(w);
    height = ClampSize(h);
  } else {
    width = FWidth;
    height = FHeight;
  }
  if (watch.Freed()) return false;
  const RECT now = BoundsRect();
  return EqualRect(&before, &now) != FALSE;
}

void TControl::SetBounds(int left, int top, int width, int height) {
  if (!CheckNewSize(width, height)) return;
  if (left == FLeft && top == FTop && width == FWidth && height == FHeight) return;
  FLeft = left;
  FTop = top;
  FWidth = width;
  FHeight = height;
  UpdateAnchorRules();
  if (FParent) FParent->Invalidate();
  // Its resize handler may free it: the caller's placing goes on.
  if (!LivesThrough(*this, [this] { Resize(); })) return;
  RequestAlign();
}

void TControl::SetAnchors(TAnchors value) {
  if (value == FAnchors) return;
  FAnchors = value;
  UpdateAnchorRules();
}

void TControl::UpdateAnchorRules() {
  if (FAnchorMove || (ComponentState() & csLoading)) return;
  FAnchorBounds = BoundsRect();
  FAnchorParentSize = FParent ? SIZE{FParent->Width(), FParent->Height()} : SIZE{};
}

void TControl::Loaded() {
  TComponent::Loaded();
  UpdateAnchorRules();
}

RECT TControl::AnchoredBounds() const {
  // One direction at a time: the near edge, the far edge, or both.
  // In 64 bits: a place far out plus a size must not wrap.
  auto place = [](bool nearEdge, bool farEdge, std::int64_t from, std::int64_t to, std::int64_t oldSize,
                  std::int64_t newSize) {
    const std::int64_t size = to - from;
    if (nearEdge && farEdge) return std::pair{from, size + newSize - oldSize};
    if (farEdge) return std::pair{from + newSize - oldSize, size};
    if (nearEdge || oldSize <= 0) return std::pair{from, size};
    return std::pair{ScaledBy(from + size / 2, newSize, oldSize) - size / 2, size};
  };
  const auto [left, width] = place(FAnchors & akLeft, FAnchors & akRight, FAnchorBounds.left, FAnchorBounds.right,
                                   FAnchorParentSize.cx, FParent->Width());
  const auto [top, height] = place(FAnchors & akTop, FAnchors & akBottom, FAnchorBounds.top, FAnchorBounds.bottom,
                                   FAnchorParentSize.cy, FParent->Height());
  const auto at = [](std::int64_t v) { return LONG(ClampSize(v, INT_MIN, INT_MAX)); };
  return RECT{at(left), at(top), at(left + std::max<std::int64_t>(width, 0)),
              at(top + std::max<std::int64_t>(height, 0))};
}

void TControl::SetAlign(TAlign value) {
  if (value == FAlign) return;
  FAlign = value;
  RequestAlign();
}

void TControl::RequestAlign() {
  // Every change of a child is the parent's to see (it may shape or clip the
  // child); its own alignment moves only the aligned ones.
  if (FParent) FParent->AlignControl(this);
}

namespace {

bool PassFocusOn(TWinControl& control);

// The focus a windowed control holds is handed on before the control is hidden or disabled, so
// that the handlers it wakes (the program's OnExit and OnEnter) run before any step of the
// change, not in the middle of a class's own handling of it. Answers false when they freed
// Control.
bool FocusHandedOnFrom(TControl& control) {
  auto* windowed = dynamic_cast<TWinControl*>(&control);
  return !windowed || PassFocusOn(*windowed);
}

}  // namespace

void TControl::SetVisible(bool visible) {
  if (visible == FVisible) return;
  if (!visible && !FocusHandedOnFrom(*this)) return;
  if (visible == FVisible) return;  // the handlers made the change already
  FVisible = visible;
  Perform(CM_VISIBLECHANGED, visible ? 1 : 0);
  RequestAlign();
}

bool TControl::Showing() { return FVisible && FParent && FParent->Showing(); }

void TControl::SetEnabled(bool enabled) {
  if (enabled == FEnabled) return;
  if (!enabled && !FocusHandedOnFrom(*this)) return;
  if (enabled == FEnabled) return;  // the handlers made the change already
  FEnabled = enabled;
  Perform(CM_ENABLEDCHANGED);
}

void TControl::SetText(const WideString& text) {
  if (text == FText) return;
  SetTextValue(text);
}

void TControl::SetTextValue(const WideString& text) {
  FText = text;
  Perform(CM_TEXTCHANGED);
}

void TControl::SetColor(TColor color) {
  FParentColor = false;
  ApplyColor(color);
}

void TControl::ApplyColor(TColor color) {
  if (color == FColor) return;
  FColor = color;
  Perform(CM_COLORCHANGED);
  NotifyChildren(CM_PARENTCOLORCHANGED);
}

void TControl::ApplyFont(const TFont& font) {
  TValueScope applying(FApplyingFont, true);
  FFont.Assign(font);
}

void TControl::SetParentColor(bool value) {
  if (value == FParentColor) return;
  FParentColor = value;
  if (FParent && !(ComponentState() & csLoading)) Perform(CM_PARENTCOLORCHANGED);
}

void TControl::SetParentFont(bool value) {
  if (value == FParentFont) return;
  FParentFont = value;
  if (FParent && !(ComponentState() & csLoading)) Perform(CM_PARENTFONTCHANGED);
}

void TControl::ScaleControl(int M, int D) {
  FScaleWalk = 0;
  // Left alone while loading, a value the design did not set keeps what the design gave.
  const TScalingFlags flags = (ComponentState() & csLoading) ? FScalingFlags : sfAll;
  FScalingFlags = 0;
  if (M <= 0 || D <= 0 || M == D) return;
  const auto scaled = [&](TScalingFlag flag, int value) {
    return (flags & flag) ? ClampSize(ScaledBy(value, M, D), INT_MIN, INT_MAX) : value;
  };
  // The limits scale with the size they hold, before they hold it.
  FConstraints.Scale(M, D, flags & sfWidth, flags & sfHeight);
  // Its resize handler may free it: its font is not touched then.
  const TControlFreeWatch watch(*this);
  SetBounds(scaled(sfLeft, FLeft), scaled(sfTop, FTop), scaled(sfWidth, FWidth), scaled(sfHeight, FHeight));
  if (!watch.Freed() && !FParentFont && (flags & sfFont)) FFont.SetSize(::MulDiv(FFont.Size(), M, D));
}

namespace {

// The scaling walks under way, outermost first: the control each began on and its number.
struct TScalingWalk {
  TControl* Root;
  unsigned Walk;
};
std::vector<TScalingWalk> gScalingWalks;
unsigned gLastScalingWalk = 0;

// The walk whose marks ScaleControls follows; 0 outside every walk.
unsigned CurrentScalingWalk() { return gScalingWalks.empty() ? 0 : gScalingWalks.back().Walk; }

}  // namespace

namespace {

// The control and all it holds, depth first in their order, until Visit
// answers true: the control it answered for, or null.
template <class Visit>
TControl* FindHeld(TControl* root, Visit&& visit) {
  std::vector<TControl*> left{root};
  while (!left.empty()) {
    TControl* control = left.back();
    left.pop_back();
    if (visit(control)) return control;
    if (auto* window = dynamic_cast<TWinControl*>(control))
      for (int i = window->ControlCount() - 1; i >= 0; --i) left.push_back(window->Controls(i));
  }
  return nullptr;
}

}  // namespace

void TControl::MarkForScaling(unsigned walk) {
  FindHeld(this, [walk](TControl* control) {
    control->FScaleWalk = walk;
    return false;
  });
}

TControl* TControl::FirstWaitingForScaling(unsigned walk) {
  return FindHeld(this, [walk](TControl* control) { return control->FScaleWalk == walk; });
}

void TControl::ScaleBy(int M, int D) {
  // A handler's ScaleBy of a control a walk under way holds: that walk scales it, once.
  for (TControl* control = this; control; control = control->FParent)
    for (const TScalingWalk& walk : gScalingWalks)
      if (walk.Root == control) return;
  unsigned walk = ++gLastScalingWalk;
  if (walk == 0) walk = ++gLastScalingWalk;
  MarkForScaling(walk);
  gScalingWalks.push_back({this, walk});
  const TFinally leave([] { gScalingWalks.pop_back(); });
  // A handler may free, hide or move controls on the way, this one too: nothing freed is
  // touched, and one moved into a branch already scaled is found there and scaled now.
  const TControlFreeWatch watch(*this);
  const int left = FLeft, top = FTop;
  ScaleControl(M, D);
  while (!watch.Freed()) {
    TControl* waiting = FirstWaitingForScaling(walk);
    if (!waiting) break;
    waiting->ScaleControl(M, D);
  }
  if (!watch.Freed()) SetBounds(left, top, FWidth, FHeight);
}

namespace {

// A notice a child passes on to its own children (a colour or font taken from
// its parent) is told by calls a level at a time down to this depth; below it,
// the holder waits in the outermost notice's list.
constexpr int kNestedNoticeCalls = 32;
thread_local int gNoticeCalls = 0;
struct TNoticesToTell {
  std::vector<std::pair<TWinControl*, UINT>> Holders;  // their children are yet to be told
  TComponentWatchSet Held;
};
thread_local TNoticesToTell* gNoticesToTell = nullptr;

void TellChildren(TWinControl& holder, UINT msg) {
  // A child may leave while it is told.
  std::vector<TControl*> children;
  for (int i = 0; i < holder.ControlCount(); ++i) children.push_back(holder.Controls(i));
  const auto stillChild = [&holder](TControl* child) {
    for (int i = 0; i < holder.ControlCount(); ++i)
      if (holder.Controls(i) == child) return true;
    return false;
  };
  const TControlFreeWatch watch(holder);
  for (TControl* child : children)
    if (!watch.Freed() && stillChild(child)) child->Perform(msg);
}

}  // namespace

void TControl::NotifyChildren(UINT msg) {
  auto* self = dynamic_cast<TWinControl*>(this);
  if (!self || self->ControlCount() == 0) return;
  if (gNoticesToTell && gNoticeCalls >= kNestedNoticeCalls) {
    gNoticesToTell->Holders.push_back({self, msg});
    gNoticesToTell->Held.Add(self);
    return;
  }
  const TCountScope calls(gNoticeCalls);
  std::optional<TNoticesToTell> list;
  std::optional<TValueScope<TNoticesToTell*>> outermost;
  if (!gNoticesToTell) outermost.emplace(gNoticesToTell, &list.emplace());
  TellChildren(*self, msg);
  if (!list) return;
  while (!list->Holders.empty()) {
    const auto [holder, notice] = list->Holders.back();
    list->Holders.pop_back();
    if (list->Held.Holds(holder)) TellChildren(*holder, notice);
  }
}

LRESULT TControl::Perform(UINT msg, WPARAM wParam, LPARAM lParam) {
  TMessage message{msg, wParam, lParam, 0};
  FWindowProc(message);
  return message.Result;
}

void TControl::WndProc(TMessage& message) {
  // Where a double click means nothing the second press is a press, for
  // windowless controls too: their parent hands them the system's message as it came.
  DoubleClickAsPress(message);
  // The mouse over this control, windowless ones too, may bring up a hint;
  // hiding the control (or its form) takes its hint away.
  if (message.Msg == WM_MOUSEMOVE || message.Msg == CM_MOUSELEAVE || message.Msg == CM_VISIBLECHANGED)
    Application().HintMouseMessage(this, message);
  // An automatic drag takes the press instead of the control.
  if ((message.Msg == WM_LBUTTONDOWN || message.Msg == WM_LBUTTONDBLCLK) && FDragMode == TDragMode::dmAutomatic &&
      FDragKind == TDragKind::dkDrag && !(ComponentState() & csDesigning) && !Dragging()) {
    BeginDrag(false);
    return;
  }
  // Held while the press is handled, so a focus it gives knows it came from the mouse.
  if (message.Msg == WM_LBUTTONDOWN || message.Msg == WM_LBUTTONDBLCLK)
    FControlState |= csLButtonDown;
  else if (message.Msg == WM_LBUTTONUP)
    FControlState &= ~csLButtonDown;
  if (IsCaptureLoss(*this, message)) {
    EndTrackingOnCaptureLoss(message);
    return;
  }
  Dispatch(message);
}

void TControl::EndTrackingOnCaptureLoss(TMessage& message) {
  FControlState &= ~(csClicked | csLButtonDown);
  if (auto* window = dynamic_cast<TWinControl*>(this); window && message.Msg == WM_CAPTURECHANGED &&
      window->HandleAllocated() && window->Handle() == gSizeMoveLoop.Window)
    gSizeMoveLoop.Lost = true;
  TControlFreeWatch watch(*this);
  Dispatch(message);
  if (!watch.Freed()) CaptureLost();
}

void TControl::Click() {
  // An own handler wins over the action's; without one the action runs.
  if (OnClick) CallHandler(OnClick, this);
  else if (FActionLink && !(ComponentState() & csDesigning)) FActionLink->Execute(this);
}

void TControl::Resize() {
  if (!OnResize) return;
  // A resize handler may free the control: what resized it goes no further
  // (EAbort, which the window procedure keeps, and so does SetBounds).
  bool freed = false;
  {
    const TControlFreeWatch watch(*this);
    CallHandler(OnResize, this);
    freed = watch.Freed();
  }
  if (freed) throw EAbort();
}

void TControl::CMColorChanged(TMessage&) { Invalidate(); }
void TControl::CMFontChanged(TMessage&) { Invalidate(); }

// What the control does on the colour (font) it takes may set one of its own
// on the way: the flag stays on all the same.
void TControl::CMParentColorChanged(TMessage&) {
  if (!FParentColor || !FParent) return;
  ApplyColor(FParent->Color());
  FParentColor = true;
}

void TControl::CMParentFontChanged(TMessage&) {
  if (!FParentFont || !FParent) return;
  ApplyFont(FParent->Font());
  FParentFont = true;
}

TVK_MESSAGE_MAP(TControl, {CM_COLORCHANGED, &TControl::CMColorChanged}, {CM_FONTCHANGED, &TControl::CMFontChanged},
                {CM_PARENTCOLORCHANGED, &TControl::CMParentColorChanged},
                {CM_PARENTFONTCHANGED, &TControl::CMParentFontChanged},
                {CM_PARENTSHOWHINTCHANGED, &TControl::CMParentShowHintChanged},
                {CM_MOUSEENTER, &TControl::CMMouseEnter}, {CM_MOUSELEAVE, &TControl::CMMouseLeave},
                {WM_LBUTTONDOWN, &TControl::WMLButtonDown}, {WM_LBUTTONUP, &TControl::WMLButtonUp},
                {WM_LBUTTONDBLCLK, &TControl::WMLButtonDblClk}, {WM_RBUTTONDOWN, &TControl::WMRButtonDown},
                {WM_RBUTTONUP, &TControl::WMRButtonUp}, {WM_MOUSEMOVE, &TControl::WMMouseMoveEvent},
                {WM_RBUTTONDBLCLK, &TControl::WMButtonPress}, {WM_MBUTTONDOWN, &TControl::WMButtonPress},
                {WM_MBUTTONDBLCLK, &TControl::WMButtonPress}, {WM_XBUTTONDOWN, &TControl::WMButtonPress},
                {WM_XBUTTONDBLCLK, &TControl::WMButtonPress})

// ---- Dragging

void TControl::BeginDrag(bool immediate, int threshold) {
  // No docking: a dock drag starts nothing.
  if (gDrag.Source || gDragEnding || FDragKind == TDragKind::dkDock) return;
  gDrag = {};
  gDrag.Source = this;
  GetCursorPos(&gDrag.Start);
  gDrag.Threshold = threshold < 0 ? Mouse().DragThreshold : threshold;
  SetCaptureControl(this);
  TDragObject* object = nullptr;
  try {
    // Keys go to the focus, which may be a window of no control (a system
    // control's child): Escape ends the drag wherever it goes.
    gDrag.Keys = std::make_unique<TThreadKeyHook>(this, [](int code, WORD key, LPARAM flags) {
      const bool pressed = (DWORD(flags) & 0x80000000u) == 0;
      if (code != HC_ACTION || key != VK_ESCAPE || !pressed || !gDrag.Source) return false;
      gDrag.Source->EndDrag(false);
      return true;
    });
    HandleDragStart(object);
    // The start may have cancelled the drag (or begun another).
    if (gDrag.Source != this) return;
    if (!object) {
      gDrag.OwnObject.reset(GetDragObjectClass()(this));
      object = gDrag.OwnObject.get();
    }
  } catch (...) {
    // A failed start leaves no half drag holding the mouse.
    if (gDrag.Source == this) {
      gDrag = {};
      SetCaptureControl(nullptr);
    }
    throw;
  }
  gDrag.Object = object;
  if (immediate) {
    gDrag.Started = true;
    StartDragImage();
    DragTo(gDrag.Start);
  }
}

bool TControl::Dragging() const { return gDrag.Source == this; }

void TControl::EndDrag(bool drop) {
  if (gDrag.Source != this) return;
  TDragObjectState drag = std::exchange(gDrag, TDragObjectState{});
  drag.Keys.reset();
  const TCountScope ending(gDragEnding);
  if (drag.Images) {
    drag.Images->EndDrag();
    ReleaseFreeNotification(drag.Images);
  }
  // A drag ended by another window taking the mouse leaves that window its capture.
  SetMouseCapture(false);
  Screen().SetCursor(crDefault);
  POINT pos{};
  GetCursorPos(&pos);
  TControl* target = drag.Started ? drag.Target : nullptr;
  POINT at{};
  if (target) at = target->ScreenToClient(pos);
  // The target's handlers may free the source: the library's own drag object,
  // made for it, is told nothing then; a program's own object still hears the end.
  const bool sourceGone = [&] {
    TControlFreeWatch watch(*this);
    if (target && !(drop && drag.Accepted)) {
      bool ignored = false;
      target->DragOver(this, at.x, at.y, TDragState::dsDragLeave, ignored);
      target = nullptr;
    }
    if (target) target->DragDrop(this, at.x, at.y);
    return watch.Freed();
  }();
  if (sourceGone && (!drag.Object || drag.Object == drag.OwnObject.get())) return;
  if (drag.Object) {
    TDragObjectAccess::Place(*drag.Object, pos, target, at);
    TDragObjectAccess::SetDropped(*drag.Object, target != nullptr);
    // The last call: the object may free itself here (the library's own goes with Drag).
    drag.Object->Finished(target, at.x, at.y, target != nullptr);
  } else {
    DoEndDrag(target, at.x, at.y);
  }
}

void TControl::HandleDragStart(TDragObject*& dragObject) {
  if (OnStartDrag) CallHandler(OnStartDrag, this, dragObject);
}

TDragControlObjectClass TControl::GetDragObjectClass() { return &MakeDragObject<TDragControlObject>; }

void TControl::DragOver(TObject* source, int x, int y, TDragState state, bool& accept) {
  accept = false;
  if (OnDragOver) {
    accept = true;
    CallHandler(OnDragOver, this, source, x, y, state, accept);
  }
}

void TControl::DragDrop(TObject* source, int x, int y) {
  if (OnDragDrop) CallHandler(OnDragDrop, this, source, x, y);
}

void TControl::DoEndDrag(TObject* target, int x, int y) {
  if (OnEndDrag) CallHandler(OnEndDrag, this, target, x, y);
}

// ---- Drag objects

void TDragObject::Finished(TObject*, int, int, bool) {}

TCursor TDragObject::DragCursorFor(bool accepted, int, int) { return accepted ? crDrag : crNoDrop; }

// Only the picture of this object's running drag is shown or hidden: asking
// GetDragImages here could make a list that no drag shows.
void TDragObject::ShowDragImage() {
  if (gDrag.Source && gDrag.Object == this && gDrag.Images) gDrag.Images->ShowDragImage();
}

void TDragObject::HideDragImage() {
  if (gDrag.Source && gDrag.Object == this && gDrag.Images) gDrag.Images->HideDragImage();
}

void TDragControlObject::Finished(TObject* target, int x, int y, bool accepted) {
  if (!accepted) FControl->HandleDragCancel();
  FControl->DoEndDrag(target, x, y);
}

TDragImageList* TDragControlObject::GetDragImages() { return FControl->GetDragImages(); }

TCursor TDragControlObject::DragCursorFor(bool accepted, int, int) {
  return accepted ? FControl->DragCursor() : crNoDrop;
}

TDragObject* DragObject() { return gDrag.Source ? gDrag.Object : nullptr; }

void CancelDrag() {
  if (gDrag.Source) gDrag.Source->EndDrag(false);
}

namespace {

// The drag has become one: the drag object's picture, when it has one,
// starts following the mouse over the whole screen.
void StartDragImage() {
  if (!gDrag.Object) return;
  TDragImageList* images = gDrag.Object->GetDragImages();
  if (!images || !images->BeginDrag(GetDesktopWindow(), gDrag.Start.x, gDrag.Start.y)) return;
  gDrag.Images = images;
  // A list freed during the drag is forgotten (TControl::Notification).
  gDrag.Source->FreeNotification(images);
}

// Moves the drag to a screen point: the targets left and entered are told,
// the picture shows over a target that displays it, and the cursor is the
// drag object's.
void DragTo(POINT pos) {
  TControl* target = FindDragTarget(pos, false);
  TControl* source = gDrag.Source;
  if (target != gDrag.Target && gDrag.Target) {
    POINT at = gDrag.Target->ScreenToClient(pos);
    bool ignored = false;
    gDrag.Target->DragOver(source, at.x, at.y, TDragState::dsDragLeave, ignored);
    if (gDrag.Source != source) return;
  }
  const TDragState state = target == gDrag.Target ? TDragState::dsDragMove : TDragState::dsDragEnter;
  gDrag.Target = target;
  gDrag.Accepted = false;
  POINT at{};
  if (target) at = target->ScreenToClient(pos);
  if (gDrag.Object) TDragObjectAccess::Place(*gDrag.Object, pos, target, at);
  if (TDragImageList* images = gDrag.Images) {
    const bool display = target && (target->ControlStyle() & csDisplayDragImage);
    if (!display) images->HideDragImage();
    images->DragMove(pos.x, pos.y);
    if (display) images->ShowDragImage();
  }
  if (target) target->DragOver(source, at.x, at.y, state, gDrag.Accepted);
  if (gDrag.Source == source && gDrag.Object)
    Screen().SetCursor(gDrag.Object->DragCursor(gDrag.Accepted, at.x, at.y));
}

bool DragMessage(HWND window, TMessage& message) {
  TControl* source = gDrag.Source;
  switch (message.Msg) {
    case WM_MOUSEMOVE: {
      POINT pos = WindowMessageScreenPoint(window, message.LParam);
      if (!gDrag.Started) {
        if (std::abs(pos.x - gDrag.Start.x) < gDrag.Threshold && std::abs(pos.y - gDrag.Start.y) < gDrag.Threshold)
          return false;
        gDrag.Started = true;
        StartDragImage();
      }
      DragTo(pos);
      return true;
    }
    case WM_LBUTTONUP:
      if (!gDrag.Started) {
        // Released before it became a drag: an ordinary click.
        source->EndDrag(false);
        return false;
      }
      source->EndDrag(true);
      return true;
    case WM_KEYDOWN:
      if (message.WParam != VK_ESCAPE) return false;
      source->EndDrag(false);
      return true;
    case WM_CAPTURECHANGED: {
      // Taking the capture for the drag tells the previous holder; only a
      // capture taken from the drag ends it.
      auto* holder = dynamic_cast<TWinControl*>(source);
      if (!holder) holder = source->Parent();
      if (!holder || !holder->HandleAllocated() || window != holder->Handle() ||
          reinterpret_cast<HWND>(message.LParam) == window)
        return false;
      source->EndDrag(false);
      return false;
    }
    case WM_CANCELMODE:
      source->EndDrag(false);
      return false;
    default:
      return false;
  }
}

}  // namespace

// ---- TWinControl

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

TBrush& TWinControl::Brush() {
  if (FBrush.Color() != Color()) FBrush.SetColor(Color());
  return FBrush;
}

TWinControl::~TWinControl() {
  Destroying();
  if (Parent()) Parent()->RemoveControl(this);
  DestroyHandle();
  // A control placed in a parent is freed with it, last first, each with what
  // it holds. Inside another freeing they are handed on to the outermost one,
  // which frees them one after another, so no destructor frees the level below it.
  if (FControls.empty()) return;
  TFreeingWalk walk;
  if (walk.Outermost()) {
    while (!FControls.empty()) {
      TControl* child = FControls.back();
      RemoveControl(child);
      delete child;
      walk.Run();
    }
    return;
  }
  std::vector<TComponent*> held;
  while (!FControls.empty()) {
    TControl* child = FControls.back();
    RemoveControl(child);
    held.push_back(child);
  }
  std::reverse(held.begin(), held.end());  // the last placed is freed first
  walk.HandOn(this, held);
}

HWND TWinControl::Handle() {
  if (FHandle) return FHandle;
  // The parents' windows first, from the outermost down (one made may make
  // this one too): a list of those still without one, not a call per level.
  std::vector<TWinControl*> waiting;
  for (TWinControl* p = Parent(); p && !p->FHandle; p = p->Parent()) waiting.push_back(p);
  if (!waiting.empty()) {
    TComponentWatchSet held;
    for (TWinControl* w : waiting) held.Add(w);
    held.Add(this);
    for (auto it = waiting.rbegin(); it != waiting.rend(); ++it)
      if (held.Holds(*it) && !(*it)->FHandle) (*it)->CreateHandle();
  }
  if (!FHandle) CreateHandle();
  return FHandle;
}

void TWinControl::CreateParams(TCreateParams& params) {
  params.Caption = FText;
  params.Style = WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  if (FVisible) params.Style |= WS_VISIBLE;
  if (!FEnabled) params.Style |= WS_DISABLED;
  if (FTabStop) params.Style |= WS_TABSTOP;
  params.X = FLeft;
  params.Y = FTop;
  params.Width = FWidth;
  params.Height = FHeight;
  params.WndParent = Parent() ? Parent()->Handle() : FParentWindow;
  params.WinClassName = ClassName();
}

void TWinControl::CreateWnd() {
  TCreateParams params;
  CreateParams(params);
  if ((params.Style & WS_CHILD) && !params.WndParent)
    throw EInvalidOperation(L"Control '" + Name() + L"' has no parent window");
  if (!params.SubClassName.empty()) {
    // A system control under our own name: its procedure gets what ours leaves.
    params.WinClassName = params.WinClassName.substr(0, 63);
    FDefWndProc =
        EnsureSuperclass(params.WinClassName, params.SubClassName, &ControlWindowProcedure, params.SubClassStyle);
  } else {
    // A window of a class of our own: a system procedure an earlier window of the control was
    // superclassed from (a style may decide the class) is not this one's.
    FDefWndProc = nullptr;
    EnsureWindowClass(params.WinClassName, &ControlWindowProcedure, params.WindowClassStyle, nullptr,
                      int(sizeof(LONG_PTR)));
  }
  CreateWindowHandle(params);
  if (FHandle) ApplyImeMode();
}

void TWinControl::SetImeMode(TImeMode value) {
  if (value == FImeMode) return;
  FImeMode = value;
  if (FHandle) ApplyImeMode();
}

void TWinControl::ApplyImeMode() {
  if (FImeMode == TImeMode::imDontCare) return;
  if (FImeMode == TImeMode::imDisable) {
    ImmAssociateContextEx(FHandle, nullptr, 0);
    return;
  }
  // A window that had its context taken gets the thread's default one back.
  ImmAssociateContextEx(FHandle, nullptr, IACE_DEFAULT);
  if (FImeMode != TImeMode::imOpen && FImeMode != TImeMode::imClose) return;
  if (HIMC context = ImmGetContext(FHandle)) {
    ImmSetOpenStatus(context, FImeMode == TImeMode::imOpen);
    ImmReleaseContext(FHandle, context);
  }
}

void TWinControl::CreateWindowHandle(const TCreateParams& params) {
  gCreationControl = this;
  HWND window = CreateWindowExW(params.ExStyle, params.WinClassName.c_str(), params.Caption.c_str(), params.Style,
                                params.X, params.Y, params.Width, params.Height, params.WndParent, nullptr,
                                ClassLibraryInstance(), nullptr);
  // The window's first messages (its first WM_SIZE) run the program's handlers, which may move
  // the control to another parent or make its window anew: that destroys the window being made,
  // and the system answers no window. The control keeps what the handler left (a window made
  // meanwhile, or none until its new parent needs one); only a window that never was is an error.
  const bool made = !gCreationControl;
  gCreationControl = nullptr;
  if (!window && made && (FHandle || params.WndParent != (Parent() ? Parent()->FHandle : FParentWindow))) return;
  if (!window) RaiseLastOSError(L"Cannot create window");
  FHandle = window;
  UpdateBounds();  // the system may have adjusted the size
}

namespace {

// The windows of children are made by calls a level at a time down to this
// depth; below it, a control's children wait in the outermost call's list.
constexpr int kNestedCreationCalls = 32;
thread_local int gCreationCalls = 0;
struct TWindowsToMake {
  std::vector<TWinControl*> Holders;  // their children's windows are yet to be made
  TComponentWatchSet Held;
};
thread_local TWindowsToMake* gWindowsToMake = nullptr;

}  // namespace

void TWinControl::CreateHandle() {
  if (!FHandle) CreateWnd();
  // A handler run as the window was made moved the control where no window is needed yet.
  if (!FHandle) return;
  if (gWindowsToMake && gCreationCalls >= kNestedCreationCalls) {
    gWindowsToMake->Holders.push_back(this);
    gWindowsToMake->Held.Add(this);
    return;
  }
  const TCountScope calls(gCreationCalls);
  std::optional<TWindowsToMake> list;
  std::optional<TValueScope<TWindowsToMake*>> outermost;
  if (!gWindowsToMake) outermost.emplace(gWindowsToMake, &list.emplace());
  const auto makeChildren = [](TWinControl& holder) {
    // A handler run as a window is made may change the list.
    for (std::size_t i = 0; i < holder.FControls.size(); ++i)
      if (auto* w = dynamic_cast<TWinControl*>(holder.FControls[i]); w && w->FVisible && !w->FHandle)
        w->CreateHandle();
  };
  makeChildren(*this);
  if (!list) return;
  while (!list->Holders.empty()) {
    TWinControl* holder = list->Holders.back();
    list->Holders.pop_back();
    if (list->Held.Holds(holder) && holder->FHandle) makeChildren(*holder);
  }
}

void TWinControl::DestroyWindowHandle() {
  HWND window = FHandle;
  DestroyWindow(window);
  if (FHandle == window) {
    // Not destroyed through our procedure (another thread's window): forget it.
    SetWindowLongPtrW(window, ControlSlot(window), 0);
    FHandle = nullptr;
  }
}

void TWinControl::DestroyHandle() {
  if (!FHandle) return;
  // The children's windows first, the deepest first: a list of the holders on
  // the way down with the next child each is to look at, not a call per level.
  std::vector<std::pair<TWinControl*, std::size_t>> path{{this, 0}};
  while (!path.empty()) {
    auto& [holder, next] = path.back();
    if (next < holder->FControls.size()) {
      if (auto* w = dynamic_cast<TWinControl*>(holder->FControls[next++]); w && w->FHandle) path.push_back({w, 0});
      continue;
    }
    TWinControl* done = holder;
    path.pop_back();
    done->DestroyWindowHandle();
  }
}

namespace {

// Whether Target is Root or lies inside it; Target is compared, never read.
bool HoldsControl(const TWinControl& root, const TControl* target) {
  if (&root == target) return true;
  for (int i = 0; i < root.ControlCount(); ++i) {
    const TControl* child = root.Controls(i);
    if (child == target) return true;
    if (auto* w = dynamic_cast<const TWinControl*>(child); w && HoldsControl(*w, target)) return true;
  }
  return false;
}

}  // namespace

void TWinControl::RecreateWnd() {
  if (!FHandle) return;
  // The control (or a child of it) that holds the focus keeps it on the new window: the focus
  // is parked nowhere meanwhile, so no parent takes it and nobody is told of an exit or an enter.
  TWinControl* focused = nullptr;
  if (HWND focus = GetFocus(); focus && (focus == FHandle || IsChild(FHandle, focus))) {
    for (HWND w = focus; w && !focused; w = w == FHandle ? nullptr : ::GetParent(w)) focused = FindControl(w);
    ::SetFocus(nullptr);
  }
  FRecreating = true;
  try {
    DestroyHandle();
  } catch (...) {
    FRecreating = false;
    throw;
  }
  FRecreating = false;
  UpdateControlState();
  if (!focused || GetFocus()) return;
  // A child the new windows no longer show (an in-place editor closed meanwhile) cannot have it
  // back: the nearest control around it that can takes it, so the keys still reach this control.
  // Losing the focus may have freed that child: it is looked for among the children, not asked.
  for (TWinControl* c = HoldsControl(*this, focused) ? focused : this; c; c = c == this ? nullptr : c->Parent())
    if (c->FHandle && IsWindowVisible(c->FHandle) && IsWindowEnabled(c->FHandle)) {
      ::SetFocus(c->FHandle);
      return;
    }
}

void TWinControl::SetParentWindow(HWND window) {
  if (Parent() || window == FParentWindow) return;
  if (FHandle && FParentWindow && window) {
    FParentWindow = window;
    ::SetParent(FHandle, window);
  } else {
    DestroyHandle();
    FParentWindow = window;
  }
  UpdateControlState();
}

void TWinControl::UpdateControlState() {
  if (FVisible && (!Parent() || Parent()->HandleAllocated())) HandleNeeded();
  if (FHandle) Perform(CM_SHOWINGCHANGED);
}

TControl* TWinControl::Controls(int index) const {
  if (index < 0 || index >= ControlCount())
    throw EListError(L"List index out of bounds (" + std::to_wstring(index) + L")");
  return FControls[std::size_t(index)];
}

bool TWinControl::ContainsControl(const TControl* control) const {
  for (const TControl* c = control; c; c = c->Parent())
    if (c == this) return true;
  return false;
}

void TWinControl::InsertControl(TControl* control) {
  // Refused before anything changes.
  RefuseParentLoop(*control, this);
  control->ValidateContainer(this);
  ValidateInsert(control);
  control->FParent = this;
  FControls.push_back(control);
  control->UpdateAnchorRules();
  if (auto* w = dynamic_cast<TWinControl*>(control)) {
    FTabList.push_back(w);
    // A window made under a host window (ParentWindow) moves into this one, or
    // is made anew once this one exists: left there, it would take the focus
    // and the keys away from this control's form.
    if (w->FHandle && ::GetParent(w->FHandle) != FHandle) {
      if (FHandle)
        ::SetParent(w->FHandle, FHandle);
      else
        w->DestroyHandle();
    }
    if (FHandle) w->UpdateControlState();
  }
  control->Perform(CM_PARENTCOLORCHANGED);
  control->Perform(CM_PARENTFONTCHANGED);
  control->Perform(CM_PARENTSHOWHINTCHANGED);
  control->Perform(CM_PARENTCTL3DCHANGED);
  AlignControl(control);
  Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(control), 1);
  Invalidate();
}

void TWinControl::RemoveControl(TControl* control) {
  auto it = std::find(FControls.begin(), FControls.end(), control);
  if (it == FControls.end()) return;
  Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(control), 0);
  if (auto* w = dynamic_cast<TWinControl*>(control)) {
    w->DestroyHandle();  // made anew when it is put somewhere again
    std::erase(FTabList, w);
  }
  FControls.erase(std::find(FControls.begin(), FControls.end(), control));
  if (FMouseControl == control) FMouseControl = nullptr;
  control->FParent = nullptr;
  if (control->Align() != TAlign::alNone) Realign();
  Invalidate();
}

TWinControl* TWinControl::FindControl(HWND window) {
  if (!window) return nullptr;
  // Only windows of our procedure carry a control address in their memory.
  if (reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC)) != &ControlWindowProcedure) return nullptr;
  return reinterpret_cast<TWinControl*>(GetWindowLongPtrW(window, ControlSlot(window)));
}

TControl* TWinControl::ControlAtPos(POINT point, bool allowDisabled, bool allowWinControls) const {
  for (auto it = FControls.rbegin(); it != FControls.rend(); ++it) {
    TControl* c = *it;
    if (!allowWinControls && dynamic_cast<TWinControl*>(c)) continue;
    bool designVisible = !(c->ComponentState() & csDesigning) || !(c->ControlStyle() & csNoDesignVisible);
    if (!c->Visible() || !designVisible || (!allowDisabled && !c->Enabled())) continue;
    RECT r = c->BoundsRect();
    if (PtInRect(&r, point)) return c;
  }
  return nullptr;
}

void TWinControl::PaintControls(HDC dc) {
  RECT clip;
  bool clipped = GetClipBox(dc, &clip) != NULLREGION;
  for (std::size_t i = 0; i < FControls.size(); ++i) {
    auto* g = dynamic_cast<TGraphicControl*>(FControls[i]);
    if (!g || !g->Visible()) continue;
    if ((g->ComponentState() & csDesigning) && (g->ControlStyle() & csNoDesignVisible)) continue;
    RECT bounds = g->BoundsRect(), overlap;
    if (!clipped || !IntersectRect(&overlap, &bounds, &clip)) continue;
    int saved = 0;
    WithinBracket([&] { saved = SaveDC(dc); }, [&] { RestoreDC(dc, saved); }, [&] {
      MoveWindowOrg(dc, g->Left(), g->Top());
      IntersectClipRect(dc, 0, 0, g->Width(), g->Height());
      g->PaintTo(dc);
    });
  }
}

void TWinControl::WndProc(TMessage& message) {
  if (IsMouseMessage(message.Msg) && message.Msg != WM_MOUSEWHEEL && IsControlMouseMsg(message)) return;
  // A windowless child holding the capture through this window hears of its
  // loss to another window, as a window would (a drag it runs ends).
  if (message.Msg == WM_CAPTURECHANGED && gCaptureControl && gCaptureControl->Parent() == this &&
      !dynamic_cast<TWinControl*>(gCaptureControl) && reinterpret_cast<HWND>(message.LParam) != FHandle) {
    TControl* lost = gCaptureControl;
    SetCaptureControlValue(nullptr);
    TControlFreeWatch watch(*this);
    lost->Perform(WM_CAPTURECHANGED, message.WParam, message.LParam);
    if (watch.Freed()) return;
  }
  // A key going down is offered to the control as a notification first
  // (menu short cuts, ending a drag); a non-zero answer takes it.
  if ((message.Msg == WM_KEYDOWN || message.Msg == WM_SYSKEYDOWN) &&
      Perform(CN_BASE + message.Msg, message.WParam, message.LParam) != 0) {
    message.Result = 0;
    return;
  }
  // Sizing and moving the frame run in the system's loop inside this message.
  // When another window takes the mouse from the loop, the window gets back
  // the bounds it had at the press, as Escape gives them back.
  const WPARAM command = message.WParam & 0xFFF0;
  if (message.Msg == WM_SYSCOMMAND && FHandle && (command == SC_SIZE || command == SC_MOVE)) {
    const HWND window = FHandle;
    RECT start;
    GetWindowRect(window, &start);
    TValueScope loop(gSizeMoveLoop, TSizeMoveLoop{window, false});
    TControl::WndProc(message);
    if (!gSizeMoveLoop.Lost || !IsWindow(window)) return;
    if (GetWindowLongW(window, GWL_STYLE) & WS_CHILD)
      MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&start), 2);
    SetWindowPos(window, nullptr, start.left, start.top, start.right - start.left, start.bottom - start.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  TControl::WndProc(message);
}

bool TWinControl::WantsDoubleClick(int x, int y) { return FDefWndProc || TControl::WantsDoubleClick(x, y); }

bool TWinControl::IsControlMouseMsg(TMessage& message) {
  TControl* target = nullptr;
  TControl* capture = GetCaptureControl();
  POINT p = MouseMessagePoint(*this, message.LParam);
  if (capture && capture != this) {
    if (capture->Parent() == this && !dynamic_cast<TWinControl*>(capture)) target = capture;
  } else if (!capture) {
    target = ControlAtPos(p, false);
  }
  if (message.Msg == WM_MOUSEMOVE && !capture) {
    // Enter and leave for the graphic children the mouse crosses.
    if (FHandle && !FMouseInControl) {
      FMouseInControl = true;
      TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, FHandle, 0};
      TrackMouseEvent(&track);
      Perform(CM_MOUSEENTER);
    }
    TrackMouseControl(target);
  }
  if (!target) return false;
  POINT local{p.x - target->Left(), p.y - target->Top()};
  TMessage forwarded{message.Msg, message.WParam, PointParam(local), 0};
  target->WindowProc()(forwarded);
  message.Result = forwarded.Result;
  return true;
}

void TWinControl::TrackMouseControl(TControl* control) {
  if (control == FMouseControl) return;
  TControl* old = std::exchange(FMouseControl, control);
  if (old) old->Perform(CM_MOUSELEAVE);
  if (control) control->Perform(CM_MOUSEENTER);
}

int TWinControl::TabOrder() const {
  if (!Parent()) return -1;
  const auto& list = Parent()->FTabList;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : int(it - list.begin());
}

void TWinControl::SetTabOrder(int order) {
  if (!Parent()) return;
  auto& list = Parent()->FTabList;
  std::erase(list, this);
  order = std::clamp(order, 0, int(list.size()));
  list.insert(list.begin() + order, this);
}

void TWinControl::GetTabOrderList(std::vector<TWinControl*>& list) const {
  // The holders on the way down with the next of each one's tab list, not a call per level.
  if (!TabOrderEnters(list)) {
    TabOrderLeaves(list);
    return;
  }
  std::vector<std::pair<const TWinControl*, std::size_t>> path{{this, 0}};
  while (!path.empty()) {
    auto& [holder, next] = path.back();
    if (next < holder->FTabList.size()) {
      TWinControl* c = holder->FTabList[next++];
      list.push_back(c);
      if (c->TabOrderEnters(list)) path.push_back({c, 0});
      else c->TabOrderLeaves(list);
      continue;
    }
    const TWinControl* done = holder;
    path.pop_back();
    done->TabOrderLeaves(list);
  }
}

bool TWinControl::TabOrderEnters(std::vector<TWinControl*>&) const { return true; }

void TWinControl::TabOrderLeaves(std::vector<TWinControl*>&) const {}

TWinControl* TWinControl::FindNextControl(TWinControl* current, bool forward, bool checkTabStop,
                                          bool checkParent) const {
  std::vector<TWinControl*> list;
  GetTabOrderList(list);
  int n = int(list.size());
  if (n == 0) return nullptr;
  auto found = std::find(list.begin(), list.end(), current);
  int index = found == list.end() ? (forward ? n - 1 : 0) : int(found - list.begin());
  for (int step = 0; step < n; ++step) {
    index = forward ? (index + 1) % n : (index + n - 1) % n;
    TWinControl* c = list[std::size_t(index)];
    if (c == current) break;
    if ((!checkTabStop || c->FTabStop) && (!checkParent || c->Parent() == this) && c->CanFocus()) return c;
  }
  return nullptr;
}

bool TWinControl::SelectNext(TWinControl* current, bool forward, bool checkTabStop) {
  TWinControl* next = FindNextControl(current, forward, checkTabStop, false);
  if (!next) return false;
  next->SetFocus();
  return true;
}

bool TControl::ShownAndEnabled() const {
  // The outermost parent (a form, shown or not) is not asked.
  for (const TControl* c = this; c->Parent(); c = c->Parent())
    if (!c->FVisible || !c->FEnabled) return false;
  return true;
}

bool TControl::HasAccel(wchar_t) { return false; }

bool TWinControl::CanFocus() const { return ShownAndEnabled(); }

bool TWinControl::Focused() const { return FHandle && GetFocus() == FHandle; }

void TWinControl::SetFocus() {
  if (!CanFocus()) throw EInvalidOperation(L"Cannot focus a disabled or invisible window");
  // The handlers of the control the focus leaves may free this one: what
  // asked for the focus goes no further (EAbort, which a window procedure keeps).
  TControlFreeWatch watch(*this);
  ::SetFocus(Handle());
  if (watch.Freed()) throw EAbort();
}

bool TWinControl::Showing() { return FHandle && IsWindowVisible(FHandle); }

void TWinControl::SetBounds(int left, int top, int width, int height) {
  if (!CheckNewSize(width, height)) return;
  if (left == FLeft && top == FTop && width == FWidth && height == FHeight) return;
  FLeft = left;
  FTop = top;
  FWidth = width;
  FHeight = height;
  UpdateAnchorRules();
  // The resize handler (inside WM_SIZE for a window) may free the control.
  TControlFreeWatch watch(*this);
  if (FHandle) {
    SetWindowPos(FHandle, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  } else if (LivesThrough(*this, [this] { Resize(); })) {
    Realign();  // a window's own size change realigns through WM_SIZE
  }
  if (!watch.Freed()) RequestAlign();
}

namespace {

// The control whose ScaleControl the walk of ScaleControls runs once it has
// scaled the control's children: the control scales itself alone.
thread_local const TControl* gScalingItselfAlone = nullptr;

}  // namespace

void TWinControl::ScaleControl(int M, int D) {
  FScaleWalk = 0;
  const bool childrenScaled = gScalingItselfAlone == this;
  if (childrenScaled) gScalingItselfAlone = nullptr;
  // The children's new bounds are aligned once, at the end. A handler on the way may free
  // this control: nothing of it is touched then.
  const TControlFreeWatch watch(*this);
  WithinAlignLock(*this, [&] {
    if (!childrenScaled) ScaleControls(M, D);
    if (watch.Freed()) return;
    TControl::ScaleControl(M, D);
    if (watch.Freed()) return;
    // The children were scaled with this control: no anchor moves them again.
    for (TControl* child : FControls) child->UpdateAnchorRules();
  });
}

void TWinControl::ScaleControls(int M, int D) {
  // Inside a ScaleBy only the children still waiting for it are scaled: not one a handler
  // moved here from a branch already scaled (nor one it added); the round ends with this control.
  const unsigned walk = CurrentScalingWalk();
  // Depth first, each control after its children, as each one's ScaleControl would go, but
  // the holders on the way down are listed, not a call per level: each with its children as
  // its round began and the next of them, its alignment put off until it is scaled itself.
  struct TRound {
    TWinControl* Holder;
    std::vector<TControl*> Children;
    std::size_t Next = 0;
  };
  std::vector<TRound> path;
  TComponentWatchSet held;  // a handler may free a holder, the children with it
  const auto enter = [&path, &held](TWinControl& holder) {
    path.push_back({&holder, {holder.FControls.begin(), holder.FControls.end()}});
    held.Add(&holder);
  };
  enter(*this);
  try {
    while (!path.empty()) {
      TRound& round = path.back();
      TWinControl* holder = round.Holder;
      if (held.Holds(holder) && round.Next < round.Children.size()) {
        TControl* child = round.Children[round.Next++];
        // One that left meanwhile, or that the walk of a ScaleBy scaled or did not mark, is passed over.
        if (std::find(holder->FControls.begin(), holder->FControls.end(), child) == holder->FControls.end()) continue;
        if (walk != 0 && child->FScaleWalk != walk) continue;
        auto* w = dynamic_cast<TWinControl*>(child);
        if (w && !w->FControls.empty()) {
          // Listed first, so that the lock taken is one the walk's error path ends.
          enter(*w);
          w->DisableAlign();
        } else {
          child->ScaleControl(M, D);
        }
        continue;
      }
      // This control's own ScaleControl scales it and ends its lock.
      if (path.size() == 1 || !held.Holds(holder)) {
        path.pop_back();
        continue;
      }
      {
        const TValueScope itself(gScalingItselfAlone, static_cast<const TControl*>(holder));
        holder->ScaleControl(M, D);
      }
      path.pop_back();
      if (held.Holds(holder)) holder->EnableAlign();
    }
  } catch (...) {
    // The locks still held end as their ScaleControl's would, the innermost first.
    for (std::size_t i = path.size(); i-- > 1;)
      if (TWinControl* holder = path[i].Holder; held.Holds(holder)) {
        auto unlock = [holder] { holder->EnableAlign(); };
        CloseAfterError(unlock);
      }
    throw;
  }
}

void TWinControl::SetCtl3D(bool value) {
  FParentCtl3D = false;
  ApplyCtl3D(value);
}

void TWinControl::ApplyCtl3D(bool value) {
  if (value == FCtl3D) return;
  FCtl3D = value;
  Perform(CM_CTL3DCHANGED);
  NotifyChildren(CM_PARENTCTL3DCHANGED);
}

void TWinControl::SetParentCtl3D(bool value) {
  if (value == FParentCtl3D) return;
  FParentCtl3D = value;
  if (Parent() && !(ComponentState() & csLoading)) Perform(CM_PARENTCTL3DCHANGED);
}

void TWinControl::CMCtl3DChanged(TMessage&) { Invalidate(); }

void TWinControl::DoEnter() {
  if (OnEnter) CallHandler(OnEnter, this);
}

void TWinControl::DoExit() {
  if (OnExit) CallHandler(OnExit, this);
}

void TWinControl::CMEnter(TMessage&) { DoEnter(); }
void TWinControl::CMExit(TMessage&) { DoExit(); }

void TWinControl::CMParentCtl3DChanged(TMessage&) {
  if (!FParentCtl3D || !Parent()) return;
  ApplyCtl3D(Parent()->Ctl3D());
  FParentCtl3D = true;
}

void TWinControl::EnableAlign() {
  if (FAlignLevel > 0 && --FAlignLevel == 0 && FAlignPending) Realign();
}

namespace {

// A child placed by its parent's alignment aligns its own children: by calls a
// level at a time down to this depth; below it, the holder waits in the
// outermost alignment's list, with the child that moved in it.
constexpr int kNestedAlignCalls = 32;
thread_local int gAlignCalls = 0;
struct TAlignsToRun {
  std::vector<std::pair<TWinControl*, TControl*>> Holders;
  TComponentWatchSet Held;
};
thread_local TAlignsToRun* gAlignsToRun = nullptr;

}  // namespace

void TWinControl::AlignControl(TControl* control) {
  if (IsDestroying()) return;
  if (FAlignLevel > 0) {
    FAlignPending = true;
    return;
  }
  FAlignPending = false;
  // A child moved by this pass (or by an override of AlignControls) asks
  // again: one pass at a time.
  if (FAlignRequested) return;
  if (gAlignsToRun && gAlignCalls >= kNestedAlignCalls) {
    gAlignsToRun->Holders.push_back({this, control});
    gAlignsToRun->Held.Add(this);
    if (control) gAlignsToRun->Held.Add(control);
    return;
  }
  const TCountScope calls(gAlignCalls);
  std::optional<TAlignsToRun> list;
  std::optional<TValueScope<TAlignsToRun*>> outermost;
  if (!gAlignsToRun) outermost.emplace(gAlignsToRun, &list.emplace());
  {
    TValueScope requested(FAlignRequested, true);
    RECT rect = ClientRect();
    AdjustClientRect(rect);
    AlignControls(control, rect);
  }
  if (!list) return;
  // In the order they waited: the outer ones first.
  for (std::size_t i = 0; i < list->Holders.size(); ++i) {
    const auto [holder, moved] = list->Holders[i];
    if (list->Held.Holds(holder)) holder->AlignControl(moved && list->Held.Holds(moved) ? moved : nullptr);
  }
}

void TWinControl::AlignControls(TControl* control, RECT& rect) {
  // Placing a child asks again: one pass at a time.
  if (FAligning) return;
  TValueScope aligning(FAligning, true);
  // A child's resize handler may free a sibling: only those still held are placed.
  TellListed(FControls, TListOrder::FirstToLast, [](TControl* c) {
    // A child whose design is being read takes its distances at Loaded.
    if (c->Align() != TAlign::alNone || c->Anchors() == kDefaultAnchors || (c->ComponentState() & csLoading)) return;
    const RECT r = c->AnchoredBounds();
    const TControlFreeWatch watch(*c);  // its resize handler may free it
    c->FAnchorMove = true;
    const TClearUnlessFreed anchorMove{c->FAnchorMove, watch};
    c->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
  });
  if (std::none_of(FControls.begin(), FControls.end(), [](TControl* c) { return c->Align() != TAlign::alNone; })) return;
  for (TAlign align : {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight, TAlign::alClient}) {
    std::vector<TControl*> list;
    for (TControl* c : FControls)
      if (c->Align() == align && c->Visible()) list.push_back(c);
    // In their order along the edge; the control that moved goes first among equals.
    auto key = [align](TControl* c) -> std::int64_t {
      switch (align) {
        case TAlign::alBottom: return -(std::int64_t(c->Top()) + c->Height());
        case TAlign::alLeft: return c->Left();
        case TAlign::alRight: return -(std::int64_t(c->Left()) + c->Width());
        default: return c->Top();
      }
    };
    std::stable_sort(list.begin(), list.end(), [&](TControl* a, TControl* b) {
      return key(a) < key(b) || (key(a) == key(b) && a == control && b != control);
    });
    for (TControl* c : list) {
      if (std::find(FControls.begin(), FControls.end(), c) == FControls.end()) continue;  // freed meanwhile
      const int w = rect.right - rect.left, h = rect.bottom - rect.top;
      // A child its own resize handler freed takes no room.
      const TControlFreeWatch watch(*c);
      switch (align) {
        case TAlign::alTop:
          c->SetBounds(rect.left, rect.top, w, c->Height());
          if (!watch.Freed()) rect.top += c->Height();
          break;
        case TAlign::alBottom:
          c->SetBounds(rect.left, rect.bottom - c->Height(), w, c->Height());
          if (!watch.Freed()) rect.bottom -= c->Height();
          break;
        case TAlign::alLeft:
          c->SetBounds(rect.left, rect.top, c->Width(), h);
          if (!watch.Freed()) rect.left += c->Width();
          break;
        case TAlign::alRight:
          c->SetBounds(rect.right - c->Width(), rect.top, c->Width(), h);
          if (!watch.Freed()) rect.right -= c->Width();
          break;
        default:
          c->SetBounds(rect.left, rect.top, w, h);
          break;
      }
    }
  }
}

void TWinControl::UpdateBounds() {
  if (!FHandle) return;
  RECT r;
  GetWindowRect(FHandle, &r);
  if (GetWindowLongPtrW(FHandle, GWL_STYLE) & WS_CHILD)
    MapWindowPoints(HWND_DESKTOP, GetParent(FHandle), reinterpret_cast<POINT*>(&r), 2);
  const RECT old = BoundsRect();
  FLeft = r.left;
  FTop = r.top;
  FWidth = r.right - r.left;
  FHeight = r.bottom - r.top;
  if (!EqualRect(&old, &r) || !FParent) UpdateAnchorRules();
}

int TWinControl::ClientWidth() {
  if (!FHandle) return Width();
  RECT r;
  GetClientRect(FHandle, &r);
  return r.right;
}

int TWinControl::ClientHeight() {
  if (!FHandle) return Height();
  RECT r;
  GetClientRect(FHandle, &r);
  return r.bottom;
}

void TWinControl::Invalidate() {
  if (FHandle) InvalidateRect(FHandle, nullptr, TRUE);
}

void TWinControl::Update() {
  if (FHandle) UpdateWindow(FHandle);
}

void TWinControl::SetTextValue(const WideString& text) {
  if (FHandle) SetWindowTextW(FHandle, text.c_str());  // WM_SETTEXT stores it
  else TControl::SetTextValue(text);
}

void TWinControl::DefaultHandler(TMessage& message) {
  if (message.Msg == CN_CTLCOLOREDIT || message.Msg == CN_CTLCOLORSTATIC) {
    HDC dc = reinterpret_cast<HDC>(message.WParam);
    SetTextColor(dc, ColorToRGB(Font().Color()));
    SetBkColor(dc, ColorToRGB(Color()));
    message.Result = reinterpret_cast<LRESULT>(Brush().Handle());
    return;
  }
  if (IsLibraryMessage(message.Msg) || !FHandle) {
    message.Result = 0;
    return;
  }
  message.Result = FDefWndProc ? CallWindowProcW(FDefWndProc, FHandle, message.Msg, message.WParam, message.LParam)
                               : DefWindowProcW(FHandle, message.Msg, message.WParam, message.LParam);
}

bool TWinControl::DoKeyDown(TMessage& message) {
  WORD key = WORD(message.WParam);
  TShiftState shift = KeyboardShiftState(message.LParam);
  TControl* top = TopParent();
  if (top != this && top->Perform(CM_CHILDKEY, key, reinterpret_cast<LPARAM>(this)) != 0) return true;
  KeyDown(key, shift);
  if (key == 0) return true;
  if (message.Msg == WM_KEYDOWN && IsDialogKeyCode(key)) {
    LRESULT code = Perform(WM_GETDLGCODE, key);
    bool wanted = (code & DLGC_WANTALLKEYS) || (key == VK_TAB && (code & DLGC_WANTTAB)) ||
                  (IsArrowKey(key) && (code & DLGC_WANTARROWS)) || Perform(CM_WANTSPECIALKEY, key) != 0;
    if (!wanted) {
      // The form's action on the key may free this control (a page change
      // whose handler removes the page holding it): nothing of it is left
      // to act on the key, and its window's character went with the window.
      TControlFreeWatch watch(*this);
      const bool taken = top->Perform(CM_DIALOGKEY, key, message.LParam) != 0;
      if (watch.Freed()) return true;
      if (taken) {
        if (FHandle) DropCharacterOf(FHandle, key);
        return true;
      }
    }
  }
  return false;
}

namespace {

// A child told of a broadcast passes it on to its own children: by calls a
// level at a time down to this depth; below it, the outermost deep round walks
// the levels, going into a child's children once the child passed it on.
constexpr int kNestedBroadcastCalls = 32;
thread_local int gBroadcastCalls = 0;
struct TBroadcastWalk {
  const TMessage* Message;
  TWinControl* Told = nullptr;  // the child being told
  bool PassedOn = false;        // it passed the message on to its children
};
thread_local TBroadcastWalk* gBroadcastWalk = nullptr;

}  // namespace

void TWinControl::Broadcast(TMessage& message) {
  if (TBroadcastWalk* walk = gBroadcastWalk; walk && walk->Message == &message && walk->Told == this) {
    walk->PassedOn = true;  // the walk goes into the children once this control's handler is done
    return;
  }
  if (gBroadcastCalls < kNestedBroadcastCalls) {
    ++gBroadcastCalls;
    const struct TLeave {
      ~TLeave() { --gBroadcastCalls; }
    } leave;
    // A child's program may free others, or this control: each is told only while
    // still held, and the round ends once one answered or this control went.
    const TControlFreeWatch watch(*this);
    TellListed(
        FControls, TListOrder::FirstToLast, [&message](TControl* child) { child->WindowProc()(message); },
        [&] { return !watch.Freed() && message.Result == 0; });
    return;
  }
  // The levels on the way down, each with the children it held when the walk
  // reached it and the next one to tell; a holder freed meanwhile ends its level.
  struct TLevel {
    std::unique_ptr<TControlFreeWatch> Watch;
    TWinControl* Holder;
    std::vector<TControl*> Round;
    std::size_t Next = 0;
  };
  struct TLevels {
    std::vector<TLevel> List;
    ~TLevels() {
      while (!List.empty()) List.pop_back();  // watches close innermost first
    }
  } levels;
  levels.List.push_back({std::make_unique<TControlFreeWatch>(*this), this, FControls, 0});
  TBroadcastWalk walk{&message};
  const struct TRestore {
    TBroadcastWalk* Outer;
    ~TRestore() { gBroadcastWalk = Outer; }
  } restore{std::exchange(gBroadcastWalk, &walk)};
  while (!levels.List.empty() && message.Result == 0) {
    TLevel& level = levels.List.back();
    if (level.Watch->Freed() || level.Next >= level.Round.size()) {
      levels.List.pop_back();
      continue;
    }
    TControl* child = level.Round[level.Next++];
    const auto& held = level.Holder->FControls;
    if (std::find(held.begin(), held.end(), child) == held.end()) continue;
    auto* windowed = dynamic_cast<TWinControl*>(child);
    auto childWatch = windowed ? std::make_unique<TControlFreeWatch>(*windowed) : nullptr;
    walk.Told = windowed;
    walk.PassedOn = false;
    child->WindowProc()(message);
    walk.Told = nullptr;
    if (walk.PassedOn && !childWatch->Freed())
      levels.List.push_back({std::move(childWatch), windowed, windowed->FControls, 0});
  }
}

void TWinControl::WMWindowPosChanged(TMessage& message) {
  UpdateBounds();  // before WM_SIZE reaches Resize
  TVK_INHERITED(message);
}

void TWinControl::WMSize(TMessage& message) {
  TVK_INHERITED(message);
  // Raises EAbort when the resize handler freed the control: neither this nor
  // an override goes on with it.
  Resize();
  Realign();
}

void TWinControl::WMSetText(TMessage& message) {
  // The window's change notice runs the program's change handler, which may free the control.
  TControlFreeWatch watch(*this);
  TVK_INHERITED(message);
  if (watch.Freed()) return;
  const auto* text = reinterpret_cast<const wchar_t*>(message.LParam);
  FText = text ? text : L"";
  Perform(CM_TEXTCHANGED);
}

void TWinControl::WMKeyDown(TMessage& message) {
  if (DoKeyDown(message)) {
    message.Result = 0;
    return;
  }
  TVK_INHERITED(message);
}

void TWinControl::WMSetFocus(TMessage& message) {
  // The form tells the controls the focus leaves and enters; a control that
  // refuses to be left cancels the change, and this window hears no more of it.
  if (TCustomForm* form = GetParentForm(this)) {
    // A handler of a control the focus leaves may free this one: then no
    // handling of this window's focus runs on (EAbort, which the window procedure keeps).
    TControlFreeWatch watch(*this);
    const bool entered = form->SetFocusedControl(this);
    if (watch.Freed()) throw EAbort();
    if (!entered) {
      message.Result = 0;
      return;
    }
    TVK_INHERITED(message);
    return;
  }
  TVK_INHERITED(message);
  TControl* top = TopParent();
  if (top != this) top->Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(this));
  Perform(CM_ENTER);
}

void TWinControl::WMContextMenu(TMessage& message) {
  TControl* owner = this;
  while (owner && !owner->PopupMenu()) owner = owner->Parent();
  if (!owner) {
    TVK_INHERITED(message);
    return;
  }
  POINT p{static_cast<short>(LOWORD(message.LParam)), static_cast<short>(HIWORD(message.LParam))};
  if (p.x == -1 && p.y == -1) p = ClientToScreen(POINT{0, 0});
  owner->PopupMenu()->SetPopupComponent(this);
  owner->PopupMenu()->Popup(p.x, p.y);
  message.Result = 1;
}

void TWinControl::KeyDown(WORD& key, TShiftState shift) {
  if (OnKeyDown) CallHandler(OnKeyDown, this, key, shift);
}

void TWinControl::KeyUp(WORD& key, TShiftState shift) {
  if (OnKeyUp) CallHandler(OnKeyUp, this, key, shift);
}

void TWinControl::WMKeyUp(TMessage& message) {
  auto key = WORD(message.WParam);
  KeyUp(key, KeyboardShiftState(message.LParam));
  if (key == 0) {
    message.Result = 0;
    return;
  }
  TVK_INHERITED(message);
}

void TWinControl::KeyPress(wchar_t& key) {
  if (OnKeyPress) CallHandler(OnKeyPress, this, key);
}

void TWinControl::WMChar(TMessage& message) {
  auto key = wchar_t(message.WParam);
  KeyPress(key);
  if (key == 0) {
    message.Result = 0;
    return;
  }
  TControl* top = TopParent();
  if (top != this && !(Perform(WM_GETDLGCODE, key) & (DLGC_WANTCHARS | DLGC_WANTALLKEYS)) &&
      top->Perform(CM_DIALOGCHAR, key, message.LParam) != 0) {
    message.Result = 0;
    return;
  }
  TVK_INHERITED(message);
}

void TWinControl::WMSysChar(TMessage& message) {
  TControl* top = TopParent();
  if (top->Perform(CM_DIALOGCHAR, message.WParam, message.LParam) != 0) {
    message.Result = 0;
    return;
  }
  TVK_INHERITED(message);
}

namespace {

// Every control under Parent, in the order a dialog character reaches them.
// Each is listed before the ones it holds; the way down is kept as a list of
// the holders with the next child each is to list, not a call per level.
void CollectControls(const TWinControl& parent, std::vector<TControl*>& controls) {
  std::vector<std::pair<const TWinControl*, int>> path{{&parent, 0}};
  while (!path.empty()) {
    auto& [holder, next] = path.back();
    if (next >= holder->ControlCount()) {
      path.pop_back();
      continue;
    }
    TControl* control = holder->Controls(next++);
    controls.push_back(control);
    if (const auto* windowed = dynamic_cast<const TWinControl*>(control)) path.push_back({windowed, 0});
  }
}

// When several controls under Top have Key, the focus moves to the next of
// them after the focused control, round again after the last, and none acts:
// the platform's dialogs do so with a letter several of their controls mark.
// False when fewer have it, or none of them can take the focus.
bool FocusNextSharingAccel(const TWinControl& top, wchar_t key) {
  std::vector<TControl*> controls;
  CollectControls(top, controls);
  std::vector<std::size_t> sharing;
  for (std::size_t i = 0; i < controls.size(); ++i)
    if (controls[i]->HasAccel(key)) sharing.push_back(i);
  if (sharing.size() < 2) return false;
  // The focused control's place among them (before all when it is none of them).
  TWinControl* const holder = TWinControl::FindControl(GetFocus());
  std::size_t at = controls.size();
  for (TControl* c = holder; c && at == controls.size(); c = c->Parent())
    at = std::size_t(std::find(controls.begin(), controls.end(), c) - controls.begin());
  const std::size_t start =
      at == controls.size() ? 0 : std::size_t(std::upper_bound(sharing.begin(), sharing.end(), at) - sharing.begin());
  for (std::size_t n = 0; n < sharing.size(); ++n) {
    const std::size_t k = (start + n) % sharing.size();
    TWinControl* target = controls[sharing[k]]->AccelFocusTarget();
    if (!target || target == holder || !target->CanFocus()) continue;
    target->SetFocus();
    return true;
  }
  return false;
}

}  // namespace

void TWinControl::CMDialogChar(TMessage& message) {
  // Where the character enters the controls, a letter several of them have moves the focus.
  if (!Parent() && FocusNextSharingAccel(*this, wchar_t(message.WParam))) {
    message.Result = 1;
    return;
  }
  Broadcast(message);
}

void TWinControl::CMFocusChanged(TMessage& message) { Broadcast(message); }

void TWinControl::WMSysColorChange(TMessage& message) {
  Perform(CM_SYSCOLORCHANGE);
  TVK_INHERITED(message);
}

void TWinControl::CMSysColorChange(TMessage& message) {
  // Every child hears it, whatever one of them answers.
  for (std::size_t i = 0; i < FControls.size(); ++i) {
    TMessage copy = message;
    FControls[i]->WindowProc()(copy);
  }
}

void TWinControl::WMWinIniChange(TMessage& message) {
  Perform(CM_WININICHANGE, message.WParam, message.LParam);
  TVK_INHERITED(message);
}

void TWinControl::CMWinIniChange(TMessage& message) {
  for (std::size_t i = 0; i < FControls.size(); ++i) {
    TMessage copy = message;
    FControls[i]->WindowProc()(copy);
  }
}

void TWinControl::SelectFirst() {
  if (TWinControl* first = FindNextControl(nullptr, true, true, false)) first->SetFocus();
}

bool IsAccel(wchar_t key, const WideString& caption) {
  for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != L'&') continue;
    if (caption[i + 1] == L'&') {
      ++i;  // "&&" is a plain ampersand
      continue;
    }
    return CharUpperW(reinterpret_cast<LPWSTR>(std::uintptr_t(key))) ==
           CharUpperW(reinterpret_cast<LPWSTR>(std::uintptr_t(caption[i + 1])));
  }
  return false;
}

void TWinControl::WMEraseBkgnd(TMessage& message) {
  auto dc = reinterpret_cast<HDC>(message.WParam);
  // A double-buffered control paints its background into the buffer only.
  if (FDoubleBuffered && message.WParam != WPARAM(message.LParam)) {
    message.Result = 1;
    return;
  }
  RECT r;
  GetClientRect(FHandle, &r);
  HBRUSH brush = CreateSolidBrush(ColorToRGB(Color()));
  FillRect(dc, &r, brush);
  DeleteObject(brush);
  message.Result = 1;
}

void TWinControl::WMCommand(TMessage& message) {
  TWinControl* child = FindControl(reinterpret_cast<HWND>(message.LParam));
  if (child && child != this) {
    message.Result = child->Perform(CN_COMMAND, message.WParam, message.LParam);
    return;
  }
  TVK_INHERITED(message);
}

void TWinControl::WMDrawItem(TMessage& message) {
  const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(message.LParam);
  TWinControl* child = item ? FindControl(item->hwndItem) : nullptr;
  if (child && child != this) {
    message.Result = child->Perform(CN_DRAWITEM, message.WParam, message.LParam);
    return;
  }
  TVK_INHERITED(message);
}

void TWinControl::WMScroll(TMessage& message) {
  TWinControl* child = message.LParam ? FindControl(reinterpret_cast<HWND>(message.LParam)) : nullptr;
  if (child && child != this) {
    message.Result = child->Perform(CN_BASE + message.Msg, message.WParam, message.LParam);
    return;
  }
  TVK_INHERITED(message);
}

void TWinControl::WMCtlColor(TMessage& message) {
  TWinControl* child = FindControl(reinterpret_cast<HWND>(message.LParam));
  if (child && child != this) {
    message.Result = child->Perform(CN_BASE + message.Msg, message.WParam, message.LParam);
    return;
  }
  TVK_INHERITED(message);
}

void TWinControl::WMNotify(TMessage& message) {
  const auto* header = reinterpret_cast<const NMHDR*>(message.LParam);
  TWinControl* child = header ? FindControl(header->hwndFrom) : nullptr;
  if (child && child != this) {
    message.Result = child->Perform(CN_NOTIFY, message.WParam, message.LParam);
    return;
  }
  TVK_INHERITED(message);
}

namespace {

// Whether Control can take the focus that leaves Leaving: outside it, with a window that is
// shown and enabled.
bool TakesFocusFrom(const TWinControl& leaving, TWinControl* control) {
  return control && !leaving.ContainsControl(control) && control->HandleAllocated() && control->CanFocus() &&
         IsWindowVisible(control->Handle()) && IsWindowEnabled(control->Handle());
}

// The focus that Control's window, or a window inside it, holds as the control goes out of
// sight or is disabled: handed on, so that the user's keys never reach a control nobody sees
// (the system leaves it there when a window is hidden by its position, and takes it only from
// the very window disabled). It goes to the control the program made the form's active one (a
// page control's new page), else to the next control of the form in tab order, else to the
// form. Answers false when the handlers of the control the focus leaves freed Control.
bool PassFocusOn(TWinControl& control) {
  if (!control.HandleAllocated()) return true;
  const HWND focus = GetFocus();
  if (!focus || (focus != control.Handle() && !IsChild(control.Handle(), focus))) return true;
  auto* top = dynamic_cast<TWinControl*>(control.TopParent());
  if (!top || top == &control || !top->HandleAllocated()) return true;
  auto* form = dynamic_cast<TCustomForm*>(top);
  TWinControl* next = form && TakesFocusFrom(control, form->ActiveControl()) ? form->ActiveControl() : nullptr;
  std::vector<TWinControl*> list;
  top->GetTabOrderList(list);
  const auto at = std::find(list.begin(), list.end(), &control);
  const std::size_t n = list.size(), from = at == list.end() ? 0 : std::size_t(at - list.begin());
  for (std::size_t step = 1; !next && step <= n; ++step)
    if (TWinControl* c = list[(from + step) % n]; c->TabStop() && TakesFocusFrom(control, c)) next = c;
  TControlFreeWatch watch(control);
  ::SetFocus(next ? next->Handle() : top->Handle());
  return !watch.Freed();
}

}  // namespace

void TWinControl::CMShowingChanged(TMessage&) {
  if (!FHandle) return;
  if (!FVisible && !PassFocusOn(*this)) return;
  SetWindowPos(FHandle, nullptr, 0, 0, 0, 0,
               SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE |
                   (FVisible ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

void TWinControl::CMVisibleChanged(TMessage&) { UpdateControlState(); }

void TWinControl::CMEnabledChanged(TMessage&) {
  if (!FEnabled && !PassFocusOn(*this)) return;
  if (FHandle) EnableWindow(FHandle, FEnabled);
  Invalidate();
}

void TWinControl::CMDialogKey(TMessage& message) { Broadcast(message); }

void TWinControl::CMRecreateWnd(TMessage&) { RecreateWnd(); }

void TWinControl::WMMouseMove(TMessage& message) {
  if (!FMouseInControl && FHandle) {
    FMouseInControl = true;
    TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, FHandle, 0};
    TrackMouseEvent(&track);
    Perform(CM_MOUSEENTER);
  }
  TVK_INHERITED(message);
}

void TWinControl::WMMouseLeave(TMessage& message) {
  TrackMouseControl(nullptr);
  if (FMouseInControl) {
    FMouseInControl = false;
    Perform(CM_MOUSELEAVE);
  }
  TVK_INHERITED(message);
}

void TWinControl::WMSetCursor(TMessage& message) {
  if (reinterpret_cast<HWND>(message.WParam) == FHandle && LOWORD(message.LParam) == HTCLIENT) {
    POINT p;
    GetCursorPos(&p);
    ::ScreenToClient(FHandle, &p);
    TControl* c = ControlAtPos(p, false);
    if (HCURSOR cursor = CursorHandle(c ? c->Cursor() : Cursor())) {
      ::SetCursor(cursor);
      message.Result = 1;
      return;
    }
  }
  TVK_INHERITED(message);
}

void TWinControl::WMNCButtonPress(TMessage& message) {
  SendCancelMode();
  TVK_INHERITED(message);
}

TVK_MESSAGE_MAP(TWinControl, {WM_WINDOWPOSCHANGED, &TWinControl::WMWindowPosChanged},
                {WM_SIZE, &TWinControl::WMSize}, {WM_SETTEXT, &TWinControl::WMSetText},
                {WM_KEYDOWN, &TWinControl::WMKeyDown}, {WM_SYSKEYDOWN, &TWinControl::WMKeyDown},
                {WM_KEYUP, &TWinControl::WMKeyUp}, {WM_SYSKEYUP, &TWinControl::WMKeyUp},
                {WM_CHAR, &TWinControl::WMChar}, {WM_SYSCHAR, &TWinControl::WMSysChar},
                {CM_DIALOGCHAR, &TWinControl::CMDialogChar}, {CM_FOCUSCHANGED, &TWinControl::CMFocusChanged},
                {WM_SETFOCUS, &TWinControl::WMSetFocus}, {WM_CONTEXTMENU, &TWinControl::WMContextMenu}, {WM_ERASEBKGND, &TWinControl::WMEraseBkgnd},
                {WM_COMMAND, &TWinControl::WMCommand}, {WM_NOTIFY, &TWinControl::WMNotify},
                {WM_DRAWITEM, &TWinControl::WMDrawItem},
                {WM_HSCROLL, &TWinControl::WMScroll}, {WM_VSCROLL, &TWinControl::WMScroll},
                {WM_CTLCOLOREDIT, &TWinControl::WMCtlColor}, {WM_CTLCOLORSTATIC, &TWinControl::WMCtlColor},
                {CM_SHOWINGCHANGED, &TWinControl::CMShowingChanged},
                {CM_VISIBLECHANGED, &TWinControl::CMVisibleChanged},
                {CM_ENABLEDCHANGED, &TWinControl::CMEnabledChanged}, {CM_DIALOGKEY, &TWinControl::CMDialogKey},
                {CM_RECREATEWND, &TWinControl::CMRecreateWnd}, {WM_MOUSEMOVE, &TWinControl::WMMouseMove},
                {CM_ENTER, &TWinControl::CMEnter}, {CM_EXIT, &TWinControl::CMExit},
                {CM_CTL3DCHANGED, &TWinControl::CMCtl3DChanged},
                {CM_PARENTCTL3DCHANGED, &TWinControl::CMParentCtl3DChanged},
                {WM_SYSCOLORCHANGE, &TWinControl::WMSysColorChange},
                {CM_SYSCOLORCHANGE, &TWinControl::CMSysColorChange},
                {WM_WININICHANGE, &TWinControl::WMWinIniChange}, {CM_WININICHANGE, &TWinControl::CMWinIniChange},
                {WM_MOUSELEAVE, &TWinControl::WMMouseLeave}, {WM_SETCURSOR, &TWinControl::WMSetCursor},
                {WM_NCLBUTTONDOWN, &TWinControl::WMNCButtonPress}, {WM_NCLBUTTONDBLCLK, &TWinControl::WMNCButtonPress},
                {WM_NCRBUTTONDOWN, &TWinControl::WMNCButtonPress}, {WM_NCRBUTTONDBLCLK, &TWinControl::WMNCButtonPress},
                {WM_NCMBUTTONDOWN, &TWinControl::WMNCButtonPress}, {WM_NCMBUTTONDBLCLK, &TWinControl::WMNCButtonPress},
                {WM_NCXBUTTONDOWN, &TWinControl::WMNCButtonPress}, {WM_NCXBUTTONDBLCLK, &TWinControl::WMNCButtonPress})

// ---- TCustomControl

void TCustomControl::Paint() {
  if (OnPaint) CallHandler(OnPaint, this);
}

void TCustomControl::PaintOn(HDC dc) {
  PaintWithCanvas(FCanvas, dc, *this, [this] { Paint(); });
  PaintControls(dc);
}

void TCustomControl::WMPaint(TMessage& message) {
  message.Result = 0;
  if (auto given = reinterpret_cast<HDC>(message.WParam)) {
    PaintOn(given);
    return;
  }
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(Handle(), &ps);
  TFinally endPaint([window = Handle(), &ps] { EndPaint(window, &ps); });
  if (!DoubleBuffered()) {
    PaintOn(dc);
    return;
  }
  PaintBuffered(dc);
}

void TCustomControl::PaintBuffered(HDC dc) {
  // The clip of a paint's context is the update less what children cover.
  RECT area{};
  const int region = GetClipBox(dc, &area);
  if (region == NULLREGION) return;
  const RECT client = ClientRect();
  if (region == ERROR) area = client;
  if (!IntersectRect(&area, &area, &client)) return;
  const int width = area.right - area.left, height = area.bottom - area.top;
  TMemoryContext buffer(dc, width, height);
  HDC mem = buffer.Handle();
  // The buffer's corner is the area's: the painters go on in client
  // coordinates, and a pattern brush keeps the window's phase.
  SetViewportOrgEx(mem, -area.left, -area.top, nullptr);
  SetBrushOrgEx(mem, (-area.left % 8 + 8) % 8, (-area.top % 8 + 8) % 8, nullptr);
  Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(mem), reinterpret_cast<LPARAM>(mem));
  PaintOn(mem);
  BitBlt(dc, area.left, area.top, width, height, mem, area.left, area.top, SRCCOPY);
}

void TCustomControl::WMPrintClient(TMessage& message) {
  if (message.WParam) message.Result = Perform(WM_PAINT, message.WParam);
}

TVK_MESSAGE_MAP(TCustomControl, {WM_PAINT, &TCustomControl::WMPaint},
                {WM_PRINTCLIENT, &TCustomControl::WMPrintClient})

// ---- TGraphicControl

TGraphicControl::TGraphicControl(TComponent* owner) : TControl(owner) {}

TGraphicControl::~TGraphicControl() {
  // Its pixels go with it.
  if (Parent() && Visible()) Invalidate();
}

void TGraphicControl::Invalidate() {
  TWinControl* parent = Parent();
  if (!parent || !parent->HandleAllocated()) return;
  RECT r = BoundsRect();
  InvalidateRect(parent->Handle(), &r, TRUE);
}

void TGraphicControl::SetBounds(int left, int top, int width, int height) {
  // The size asked for may change by the constraints: what it was is compared afterwards.
  const RECT was = BoundsRect();
  const TControlFreeWatch watch(*this);  // its resize handler may free it
  TControl::SetBounds(left, top, width, height);
  if (watch.Freed()) return;
  const RECT now = BoundsRect();
  if (EqualRect(&was, &now)) return;
  TWinControl* parent = Parent();
  if (parent && parent->HandleAllocated()) InvalidateRect(parent->Handle(), &was, TRUE);
  Invalidate();
}

void TGraphicControl::PaintTo(HDC dc) {
  PaintWithCanvas(FCanvas, dc, *this, [this] { Paint(); });
}

void TGraphicControl::CMVisibleChanged(TMessage&) {
  TWinControl* parent = Parent();
  if (parent && parent->HandleAllocated()) {
    RECT r = BoundsRect();
    InvalidateRect(parent->Handle(), &r, TRUE);
  }
}

void TGraphicControl::CMTextChanged(TMessage&) { Invalidate(); }
void TGraphicControl::CMEnabledChanged(TMessage&) { Invalidate(); }

TVK_MESSAGE_MAP(TGraphicControl, {CM_VISIBLECHANGED, &TGraphicControl::CMVisibleChanged},
                {CM_TEXTCHANGED, &TGraphicControl::CMTextChanged},
                {CM_ENABLEDCHANGED, &TGraphicControl::CMEnabledChanged})

void DrawParentBackground(TWinControl& control, HDC dc) {
  HWND parent = control.HandleAllocated() ? GetParent(control.Handle()) : nullptr;
  if (!parent || !dc) return;
  TSavedDC saved(dc);
  POINT origin;
  OffsetViewportOrgEx(dc, -control.Left(), -control.Top(), &origin);
  SendMessageW(parent, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  SendMessageW(parent, WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
  SetViewportOrgEx(dc, origin.x, origin.y, nullptr);
}

// ---- TControlCanvas and the input method's result

void TControlCanvas::SetControl(TControl* control) {
  if (control == FControl) return;
  FreeHandle();
  FControl = control;
}

void TControlCanvas::FreeHandle() {
  if (!FOwnDC) return;
  SetHandle(nullptr);
  ReleaseDC(FWindow, FOwnDC);
  FOwnDC = nullptr;
  FWindow = nullptr;
}

void TControlCanvas::CreateHandle() {
  if (!FControl) return;
  POINT origin{0, 0};
  TControl* windowed = FControl;
  while (windowed && !dynamic_cast<TWinControl*>(windowed)) {
    origin.x += windowed->Left();
    origin.y += windowed->Top();
    windowed = windowed->Parent();
  }
  auto* control = dynamic_cast<TWinControl*>(windowed);
  if (!control || !control->HandleAllocated()) return;
  FWindow = control->Handle();
  FOwnDC = GetDC(FWindow);
  if (!FOwnDC) return;
  SetWindowOrgEx(FOwnDC, -origin.x, -origin.y, nullptr);
  SetHandle(FOwnDC);
}

namespace {

WideString SystemImeResultString(HWND window) {
  WideString result;
  if (HIMC context = ImmGetContext(window)) {
    LONG bytes = ImmGetCompositionStringW(context, GCS_RESULTSTR, nullptr, 0);
    if (bytes > 0) {
      result.assign(std::size_t(bytes) / sizeof(wchar_t), L'\0');
      ImmGetCompositionStringW(context, GCS_RESULTSTR, result.data(), DWORD(bytes));
    }
    ImmReleaseContext(window, context);
  }
  return result;
}

TImeResultReader gImeResultReader = &SystemImeResultString;

}  // namespace

WideString ImeResultString(HWND window) { return gImeResultReader(window); }

void SetImeResultReader(TImeResultReader reader) { gImeResultReader = reader ? reader : &SystemImeResultString; }

namespace {
SHORT SystemKeyState(int virtualKey) { return GetKeyState(virtualKey); }
TKeyStateReader gKeyStateReader = &SystemKeyState;
}  // namespace

SHORT KeyState(int virtualKey) { return gKeyStateReader(virtualKey); }

void SetKeyStateReader(TKeyStateReader reader) { gKeyStateReader = reader ? reader : &SystemKeyState; }

// ---- Components found by name from outside

UINT ComponentQueryMessage() {
  static const UINT message = RegisterWindowMessageW(L"Tovik.ComponentQuery");
  return message;
}

namespace {

struct TComponentSearch {
  std::wstring Name;
  TComponentQuery Query{};
  HWND Found = nullptr;
  bool Ask(HWND window) {
    Query = TComponentQuery{Name.c_str(), RECT{}};
    if (SendMessageW(window, ComponentQueryMessage(), reinterpret_cast<WPARAM>(&Query), 0) != 1) return false;
    Found = window;
    return true;
  }
};

// A window procedure's calling convention, which a lambda lacks on i686.
BOOL CALLBACK AskComponentWindow(HWND window, LPARAM data) {
  return reinterpret_cast<TComponentSearch*>(data)->Ask(window) ? FALSE : TRUE;
}

}  // namespace

HWND FindComponentWindow(HWND root, std::wstring_view name, RECT* bounds) {
  if (!root || name.empty()) return nullptr;
  TComponentSearch search{std::wstring(name)};
  if (!search.Ask(root)) EnumChildWindows(root, &AskComponentWindow, reinterpret_cast<LPARAM>(&search));
  if (search.Found && bounds) *bounds = search.Query.Bounds;
  return search.Found;
}

}  // namespace tvk
