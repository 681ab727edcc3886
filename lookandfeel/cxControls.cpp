/*
 * Supports custom-drawn windowed controls: shared services created on demand, window-procedure
 * chains, mouse-leave polling, the drag image window and the control base with its scroll bars,
 * drags and painting. cxControlsUnitStart must run first and cxControlsUnitStop last; once the
 * stop begins, the getters of the shared services create nothing, so their callers test for null.
 * In the control, messages pass through WndProc to the handlers, and its size and scroll data meet
 * in ClientBounds, from which the bars are placed. A library drag goes from press to move to
 * release through one state field, and FinishDragAndDrop is where it ends. Handlers may free the
 * control in the middle of a call, so code that goes on after one first asks a TcxObjectLinkScope
 * whether the control is still alive.
 */
#include "cxControls.h"

#include "Application.h"
#include "ClassRegistry.h"
#include "Forms.h"
#include "Lists.h"
#include "Menus.h"
#include "cxDWMApi.h"
#include "dxUxTheme.h"
#include "Themes.h"
#include "Threads.h"
#include "dxCore.h"
#include "dxHooks.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace tvk {

// Registration at start-up turns these two strings into message numbers. Windows gives the same
// number to whoever registers the same string in the session, so changing a character separates
// this module from any other that uses the name.
const wchar_t* const kcxMessageName1 = L"{B2CE3777-44D8-4998-9701-47BBBC10B656}";
const wchar_t* const kcxMessageName2 = L"{B2CE3777-44D8-1321-4656-12C54AA613BB}";

namespace {

// The cursors of the screen's table, in the order they are loaded: the
// module's cursor resources and, between the drag cursor and the colour
// picker, the system's hand.
struct TCursorRow {
  // The index under which the screen's table keeps the cursor. GetAutoScrollCursor returns some of
  // these numbers literally, so a renumbering has to be made there too.
  int Id;
  const wchar_t* ResourceName;  // null: the system's hand cursor
};
constexpr TCursorRow kCursors[] = {
    {2100, L"CX_DRAGCOPYCURSOR"},   {2101, L"CX_FULLSCROLLCURSOR"}, {2102, L"CX_HORSCROLLCURSOR"},
    {2103, L"CX_VERSCROLLCURSOR"},  {2104, L"CX_UPSCROLLCURSOR"},   {2105, L"CX_RIGHTSCROLLCURSOR"},
    {2106, L"CX_DOWNSCROLLCURSOR"}, {2107, L"CX_LEFTSCROLLCURSOR"}, {2108, L"CX_REMOVECURSOR"},
    {2109, L"CX_VERTSIZECURSOR"},   {2110, L"CX_HORZSIZECURSOR"},   {2111, L"CX_MULTIDRAGCURSOR"},
    {2112, L"CX_NODROPCURSOR"},     {2113, L"CX_DRAGCURSOR"},       {-2099, nullptr},
    {2114, L"CX_COLORPICKERCURSOR"}, {2115, L"CX_MULTIDRAGCOPYCURSOR"}};

bool gControlsFinalizing = false;  // the unit's shut-down began: the getters make nothing new
// Zero until the start-up registers the names. Registered message numbers lie between 0xC000 and
// 0xFFFF, which is why 16 bits hold them.
uint16_t gMessage1 = 0, gMessage2 = 0;
// The system controller is made by the start-up; the four objects below it are made by their
// getters at first use. cxControlsUnitStop deletes all five.
TcxSystemController* gSystemController = nullptr;
TdxMessagesController* gMessagesController = nullptr;
TcxWindowProcController* gWindowProcController = nullptr;
TcxSettingsController* gSettingsController = nullptr;
TcxObjectList* gMouseTrackingTimers = nullptr;

// The window property through which ChainProcedure, a plain function with no object of its own,
// finds the chain of the window it is called for.
constexpr const wchar_t* kChainProperty = L"TvkWindowProcChain";

HCURSOR LoadLibraryCursor(const TCursorRow& row) {
  // Copies that the screen's table owns and destroys at shut-down.
  if (!row.ResourceName) return CopyCursor(LoadCursorW(nullptr, IDC_HAND));
  // Without LR_SHARED the cursor loaded from the resource is a separate one that may be destroyed.
  // The system's hand is shared, hence the copy made for it above.
  return static_cast<HCURSOR>(LoadImageW(ClassLibraryInstance(), row.ResourceName, IMAGE_CURSOR, 0, 0, LR_DEFAULTSIZE));
}

// A tracking timer's tick under way. Ending its tracking then only takes the timer off the
// list; the tick frees it as it returns, so that no timer begun meanwhile takes its address.
struct TTrackingTick {
  // Ticks nest when a handler called by one runs a message loop in which another timer, or the
  // same one, fires. Outer links the ticks from the innermost outwards; the records live on the
  // stack of DoTimer.
  TMouseTrackingTimer* Timer;
  TTrackingTick* Outer;
  bool Ended = false;
};
TTrackingTick* gTrackingTicks = nullptr;

// Finds the innermost tick of the timer. DoTimer returns at once for a timer that is off the list,
// so a timer ended in an inner tick is marked there and freed when that tick returns.
TTrackingTick* TickOf(const TMouseTrackingTimer* ATimer) {
  for (TTrackingTick* tick = gTrackingTicks; tick; tick = tick->Outer)
    if (tick->Timer == ATimer) return tick;
  return nullptr;
}

// Takes the timer off the list in both cases, so FindTrackingTimer no longer sees it and its
// caller may begin a new tracking straight away. The difference is who frees it: the list at once
// when no tick is running, otherwise the tick.
void EndTracking(TMouseTrackingTimer* ATimer) {
  if (TTrackingTick* tick = TickOf(ATimer)) {
    gMouseTrackingTimers->Remove(ATimer);
    tick->Ended = true;
  } else {
    gMouseTrackingTimers->FreeAndRemove(ATimer);
  }
}

// A caller is the key of a tracking: BeginMouseTracking refuses a second one for the same caller,
// so the first match is the sole one. Before the first tracking there is no list, and the answer
// is null.
TMouseTrackingTimer* FindTrackingTimer(IcxMouseTrackingCaller* ACaller) {
  if (!gMouseTrackingTimers) return nullptr;
  for (int i = 0; i < gMouseTrackingTimers->Count(); ++i) {
    auto* timer = static_cast<TMouseTrackingTimer*>(gMouseTrackingTimers->Items(i));
    if (timer->Caller == ACaller) return timer;
  }
  return nullptr;
}

}  // namespace

uint16_t cxRegisteredMessage1() { return gMessage1; }
uint16_t cxRegisteredMessage2() { return gMessage2; }

// ---- TcxSystemController

TcxSystemController::TcxSystemController() {
  // The wake hook goes in just when unit loading is deferred. Otherwise the controller leaves the
  // main-thread wake-up as it found it, and the destructor has nothing to take back.
  if (IsUnitLoadingDeferred()) InstallWakeHook();
}

TcxSystemController::~TcxSystemController() {
  if (FWakeHookInstalled) RemoveWakeHook();
}

void TcxSystemController::InstallWakeHook() {
  // The earlier hook is kept so that RemoveWakeHook can put it back. The two calls must pair: a
  // second install would save this controller's own hook as the earlier one.
  FPrevWakeMainThread = WakeMainThread();
  // A thread may have taken the hook just before this controller is freed and call it after: the
  // hook holds the window's handle, never the controller (a message to a destroyed window is lost).
  SetWakeMainThread([window = Handle()](TObject*) { PostWakeMessage(window); });
  FWakeHookInstalled = true;
}

void TcxSystemController::RemoveWakeHook() {
  SetWakeMainThread(FPrevWakeMainThread);
  FWakeHookInstalled = false;
}

// Posting does not wait, so a thread that hands over a call is not held up here. The window
// receives the message on the thread that made it and runs the waiting calls there, in
// HandleMessage.
void TcxSystemController::PostWakeMessage(HWND window) { PostMessageW(window, WM_CX_WAKEMAINTHREAD, 0, 0); }

void TcxSystemController::HandleMessage(TMessage& Message) {
  if (Message.Msg == WM_CX_WAKEMAINTHREAD) {
    CheckSynchronize();
    Message.Result = 0;
  } else {
    TcxMessageWindow::HandleMessage(Message);
  }
}

TcxSystemController* SystemController() { return gSystemController; }

// ---- TdxMessagesController

TdxMessagesController::~TdxMessagesController() {
  // A block still pending would leave the window on a procedure of this module.
  if (FOldWndProc && IsWindow(FBlockedWindow)) SetWindowProcOf(FBlockedWindow, FOldWndProc);
}

// The window is compared as well because a peek for AWnd also finds messages of its child windows,
// and WM_QUIT can come back whatever the filter. The message stays in the queue.
bool TdxMessagesController::IsMessageInQueue(HWND AWnd, UINT AMessage) const {
  MSG msg;
  return PeekMessageW(&msg, AWnd, AMessage, AMessage, PM_NOREMOVE) && msg.hwnd == AWnd;
}

// An upper bound of zero means the single message AMsgFilterMin: (WM_KEYDOWN, 0) becomes
// WM_KEYDOWN to WM_KEYDOWN. The peek also covers the child windows of AWnd, so their messages in
// the range go too. Without AKillAllMessages it stops after the first one removed.
bool TdxMessagesController::KillMessages(HWND AWnd, UINT AMsgFilterMin, UINT AMsgFilterMax, bool AKillAllMessages) {
  if (AMsgFilterMax == 0) AMsgFilterMax = AMsgFilterMin;
  // The system reads no window as every window of the thread, and the range
  // 0..0 as every message: neither removes only AWnd's WM_NULL, so nothing goes.
  if (!AWnd || AMsgFilterMax == 0) return false;
  bool removed = false;
  MSG msg;
  while (PeekMessageW(&msg, AWnd, AMsgFilterMin, AMsgFilterMax, PM_REMOVE)) {
    // WM_QUIT comes through any filter, and taking it off the queue would keep the program's main
    // loop from ending. It is posted again with its exit code, and the loop stops because it would
    // fetch it again at once. It does not count as removed.
    if (msg.message == WM_QUIT) {
      PostQuitMessage(int(msg.wParam));
      break;
    }
    // A paint is not in the queue: the system hands it out again until the
    // window is painted, and only timers come after it.
    if (msg.message == WM_PAINT) break;
    removed = true;
    if (!AKillAllMessages) break;
  }
  return removed;
}

bool TdxMessagesController::IsMessageLocked(UINT AMessage) const {
  return std::find(FLockedMessages.begin(), FLockedMessages.end(), AMessage) != FLockedMessages.end();
}

// Locks are counted by repetition: locking a message twice puts it in the list twice, and it stays
// locked until it has been unlocked twice.
void TdxMessagesController::LockMessages(std::initializer_list<UINT> AMessages) {
  FLockedMessages.insert(FLockedMessages.end(), AMessages.begin(), AMessages.end());
}

// Takes out one entry per message named, so nested locks of the same message keep their own. A
// message that is not locked is passed over.
void TdxMessagesController::UnlockMessages(std::initializer_list<UINT> AMessages) {
  for (UINT message : AMessages) {
    auto it = std::find(FLockedMessages.begin(), FLockedMessages.end(), message);
    if (it != FLockedMessages.end()) FLockedMessages.erase(it);
  }
}

// Puts a one-shot procedure on the window that swallows the next message it gets. There is room
// for one saved procedure, so a second block before the first has been used up throws instead of
// losing the window's own procedure.
void TdxMessagesController::BlockMessage(HWND AHandle) {
  if (FOldWndProc) throw EdxException(L"dxLockMessage fails");
  FBlockedWindow = AHandle;
  FOldWndProc = SetWindowProcOf(AHandle, &BlockNextMessageProc);
}

// For a locked message, the caller's copy becomes message 0 and the window is set to ignore what
// is delivered to it next. An unlocked message passes without any change.
void TdxMessagesController::BlockLockedMessage(HWND AHandle, UINT& AMessage) {
  if (!IsMessageLocked(AMessage)) return;
  BlockMessage(AHandle);
  AMessage = 0;
}

// Gives the window its procedure back before it answers, so just this one message is dropped,
// whatever it is. The saved procedure is cleared as well, which lets BlockMessage be used again.
LRESULT CALLBACK TdxMessagesController::BlockNextMessageProc(HWND AWnd, UINT, WPARAM, LPARAM) {
  if (TdxMessagesController* controller = gMessagesController; controller && controller->FOldWndProc) {
    SetWindowProcOf(AWnd, controller->FOldWndProc);
    controller->FOldWndProc = nullptr;
    controller->FBlockedWindow = nullptr;
  }
  return 1;
}

// Made at first use. Once the shut-down has begun a missing controller stays missing, so null is
// an answer callers must expect; the other getters of this kind follow the same rule.
TdxMessagesController* GetMessagesController() {
  if (!gMessagesController && !gControlsFinalizing) gMessagesController = new TdxMessagesController();
  return gMessagesController;
}

// ---- Window-procedure chains

void TcxWindowProcLinkedObject::DefaultProc(TMessage& Message) const {
  // Hands the message to the link added just before this one. The first link has no predecessor,
  // so the call does nothing there: that link holds the original procedure and ends the chain.
  if (auto* previous = static_cast<TcxWindowProcLinkedObject*>(Prev()); previous && previous->FWindowProc)
    previous->FWindowProc(Message);
}

// The control's procedure is read before it is replaced. The chain's first link later takes it as
// its own, so a message that passes all links still reaches the control.
void TcxVCLSubclassingHelper::StoreAndReplaceDefaultProc(TcxWindowProcLinkedObjectList* AList) {
  FDefaultWindowProc = FControl->WindowProc();
  FControl->SetWindowProc(WndMethodOf<&TcxWindowProcLinkedObjectList::WndProc>(AList));
}

// The control may have been freed while it was chained; then there is no procedure left to put
// back.
void TcxVCLSubclassingHelper::RestoreDefaultProc() {
  if (TControl* control = FControl.Get()) control->SetWindowProc(FDefaultWindowProc);
}

// The property is set before the procedure is exchanged, because ChainProcedure may be called as
// soon as it is in place and looks for the list there. RestoreDefaultProc undoes the two in the
// reverse order for the same reason.
void TcxWin32SubclassingHelper::StoreAndReplaceDefaultProc(TcxWindowProcLinkedObjectList* AList) {
  FDefaultWindowProc = WndMethodOf<&TcxWin32SubclassingHelper::CallDefault>(this);
  SetPropW(FHandle, kChainProperty, AList);
  FAPIDefaultWndProc = SetWindowProcOf(FHandle, &ChainProcedure);
}

void TcxWin32SubclassingHelper::RestoreDefaultProc() {
  if (!IsWindow(FHandle)) return;
  SetWindowProcOf(FHandle, FAPIDefaultWndProc);
  RemovePropW(FHandle, kChainProperty);
}

// The end of a window's chain. CallWindowProcW is required rather than a direct call, since the
// value read from a window may be a handle standing for a procedure of the other character set.
void TcxWin32SubclassingHelper::CallDefault(TMessage& Message) {
  Message.Result = CallWindowProcW(FAPIDefaultWndProc, FHandle, Message.Msg, Message.WParam, Message.LParam);
}

// A window without the property gets the system's default handling. Otherwise the parameters are
// packed into a TMessage, the links work on it, and its Result becomes the window's answer.
LRESULT CALLBACK TcxWin32SubclassingHelper::ChainProcedure(HWND AWnd, UINT AMsg, WPARAM wParam, LPARAM lParam) {
  auto* list = static_cast<TcxWindowProcLinkedObjectList*>(GetPropW(AWnd, kChainProperty));
  if (!list) return DefWindowProcW(AWnd, AMsg, wParam, lParam);
  TMessage message{AMsg, wParam, lParam, 0};
  CallGuarded(list, [&] { list->WndProc(message); });
  return message.Result;
}

// Built for a control or for a bare window, with the other argument null. The helper takes over
// the procedure first, because the first link needs the original one from it. That link remains
// for the life of the chain, so a count of one means nobody is hooked in.
TcxWindowProcLinkedObjectList::TcxWindowProcLinkedObjectList(TControl* AControl, HWND AHandle) : FHandle(AHandle) {
  FControl = AControl;
  if (AControl) FHelper = std::make_unique<TcxVCLSubclassingHelper>(AControl);
  else FHelper = std::make_unique<TcxWin32SubclassingHelper>(AHandle);
  FHelper->StoreAndReplaceDefaultProc(this);
  auto* first = static_cast<TcxWindowProcLinkedObject*>(Add());
  first->FControl = AControl;
  first->FHandle = AHandle;
  first->FWindowProc = FHelper->DefaultWindowProc();
}

// The original procedure goes back before the links are freed, so no message can be sent into a
// chain that is being emptied.
TcxWindowProcLinkedObjectList::~TcxWindowProcLinkedObjectList() {
  FHelper->RestoreDefaultProc();
  Clear();
}

// Compares addresses and does not look into ALink, so a link that was freed together with its
// chain can be asked about and is simply not found.
bool TcxWindowProcLinkedObjectList::Holds(const TcxDoublyLinkedObject* ALink) const {
  for (const TcxDoublyLinkedObject* link = Last(); link; link = link->Prev())
    if (link == ALink) return true;
  return false;
}

// Starts at the newest link. With the original procedure D and links A and B added in that order,
// a message reaches B; when B calls DefaultProc it goes to A, and from A in the same way to D. A
// link that does not call DefaultProc stops it there.
void TcxWindowProcLinkedObjectList::WndProc(TMessage& Message) {
  if (auto* last = static_cast<TcxWindowProcLinkedObject*>(Last()); last && last->FWindowProc)
    last->FWindowProc(Message);
}

// A control's chain is made with a null handle. When its control has been freed, the chain
// therefore has neither key and does not match a search for a window.
TcxWindowProcLinkedObjectList* TcxWindowProcController::FindList(TControl* AControl, HWND AHandle) const {
  for (int i = 0; i < FWindowProcObjects.Count(); ++i) {
    auto* list = static_cast<TcxWindowProcLinkedObjectList*>(FWindowProcObjects.Items(i));
    if (AControl ? list->Control() == AControl : !list->Control() && list->Handle() == AHandle) return list;
  }
  return nullptr;
}

TcxWindowProcLinkedObjectList* TcxWindowProcController::ListOf(const TcxWindowProcLinkedObject* ALink) const {
  for (int i = 0; i < FWindowProcObjects.Count(); ++i)
    if (auto* list = static_cast<TcxWindowProcLinkedObjectList*>(FWindowProcObjects.Items(i)); list->Holds(ALink))
      return list;
  return nullptr;
}

TcxWindowProcLinkedObject* TcxWindowProcController::AddLink(TcxWindowProcLinkedObjectList* AList,
                                                            const TWndMethod& AWndProc) {
  auto* link = static_cast<TcxWindowProcLinkedObject*>(AList->Add());
  link->FControl = AList->Control();
  link->FHandle = AList->Handle();
  link->FWindowProc = AWndProc;
  return link;
}

// The first link for a control creates its chain and with it the replacement of the window
// procedure; later ones join that chain. A null control gives a null link, which Remove accepts.
TcxWindowProcLinkedObject* TcxWindowProcController::Add(TControl* AControl, const TWndMethod& AWndProc) {
  if (!AControl) return nullptr;
  TcxWindowProcLinkedObjectList* list = FindList(AControl, nullptr);
  if (!list) {
    list = new TcxWindowProcLinkedObjectList(AControl, nullptr);
    FWindowProcObjects.Add(list);
  }
  return AddLink(list, AWndProc);
}

TcxWindowProcLinkedObject* TcxWindowProcController::Add(HWND AHandle, const TWndMethod& AWndProc) {
  if (!AHandle) return nullptr;
  TcxWindowProcLinkedObjectList* list = FindList(nullptr, AHandle);
  if (!list) {
    list = new TcxWindowProcLinkedObjectList(nullptr, AHandle);
    FWindowProcObjects.Add(list);
  }
  return AddLink(list, AWndProc);
}

// Clears the caller's pointer after removing the link, so a second call does nothing. If no chain
// holds the link, the pointer is left as it is.
void TcxWindowProcController::Remove(TcxWindowProcLinkedObject*& AWndProcObject) {
  if (!AWndProcObject) return;
  // Found by the link itself: the control may be gone, and its chain with it forgets it.
  TcxWindowProcLinkedObjectList* list = ListOf(AWndProcObject);
  if (!list) return;
  TcxDoublyLinkedObject* link = AWndProcObject;
  list->Remove(link);
  AWndProcObject = nullptr;
  // One link left is the original procedure alone. The chain is freed then, and its destructor
  // gives the control or window its own procedure back.
  if (list->Count() == 1) FWindowProcObjects.FreeAndRemove(list);
}

TcxWindowProcController* GetWindowProcController() {
  if (!gWindowProcController && !gControlsFinalizing) gWindowProcController = new TcxWindowProcController();
  return gWindowProcController;
}

// ---- TcxSettingsController

void TcxSettingsController::AddListener(TWinControl* AControl) {
  // A control listens once however often it is added, so a single RemoveListener is enough. The
  // window that receives the system's broadcasts exists as long as somebody listens.
  if (std::find(FList.begin(), FList.end(), AControl) != FList.end()) return;
  FList.push_back(AControl);
  if (!FWindow)
    FWindow = std::make_unique<TMessageWindow>(
        this,
        [this](TMessage& message) {
          // Answering false leaves any other message to the window's ordinary handling. Among the
          // setting changes, just the one for the non-client metrics is passed to the listeners.
          if (message.Msg != WM_SETTINGCHANGE || message.WParam != SPI_SETNONCLIENTMETRICS) return false;
          NotifyListeners();
          message.Result = 0;
          return true;
        },
        true);
}

void TcxSettingsController::RemoveListener(TWinControl* AControl) {
  std::erase(FList, AControl);
  if (FList.empty()) FWindow.reset();
}

void TcxSettingsController::NotifyListeners() {
  // A notice to a window of this thread is handled at once, and its handler may free other listeners.
  TellListed(FList, TListOrder::FirstToLast, [](TWinControl* control) {
    if (control->HandleAllocated()) SendNotifyMessageW(control->Handle(), WM_CX_NCSIZECHANGED, 0, 0);
  });
}

TcxSettingsController* GetSettingsController() {
  if (!gSettingsController && !gControlsFinalizing) gSettingsController = new TcxSettingsController();
  return gSettingsController;
}

// ---- Mouse tracking

TMouseTrackingTimer::TMouseTrackingTimer() : TcxTimer(nullptr) {
  // The mouse is polled a hundred times a second at most, because Windows does not tell a control
  // when the cursor leaves an arbitrary part of it.
  SetInterval(10);
  // The handler is DoTimer itself; an assigned event only lets the timer start.
  SetOnTimer([](TObject*) {});
}

void TMouseTrackingTimer::DoTimer() {
  // A tick that a handler's message loop runs inside another, after the tracking ended.
  if (!gMouseTrackingTimers || gMouseTrackingTimers->IndexOf(this) < 0) return;
  // The caller's and the control's handlers below may end this tracking (the caller freed, or
  // tracking anew): this timer then stays allocated, off the list, until the tick returns.
  TTrackingTick tick{this, gTrackingTicks};
  // From here until the scope ends, EndTracking finds this record and leaves the timer allocated.
  // The record is taken off and an ended timer deleted however the function is left, also by an
  // exception.
  gTrackingTicks = &tick;
  const TFinally untick([&tick] {
    gTrackingTicks = tick.Outer;
    if (tick.Ended) delete tick.Timer;
  });
  IcxMouseTrackingCaller* caller = Caller;
  TWinControl* control = Control;
  const RECT bounds = Bounds;
  const POINT cursor = SafeGetCursorPos();
  const bool controlGone = ControlGone;
  const bool hasWindow = control && control->HandleAllocated();
  const HWND window = hasWindow ? control->Handle() : nullptr;

  bool inside;
  // Two ways to tell whether the mouse is still there. A caller that describes its own region is
  // asked with the point in client coordinates, which needs a control with a window; any other is
  // judged by the screen rectangle fixed when the tracking began.
  if (auto* region = dynamic_cast<IcxMouseTrackingRegion*>(caller); control && region) {
    POINT p = cursor;
    inside = hasWindow && ScreenToClient(window, &p) && region->ContainsPoint(p);
  } else {
    inside = IsPointInRect(bounds, cursor.x, cursor.y);
  }
  // A freed control has left the mouse as a disabled one does.
  const bool disabled = controlGone || (control && (!hasWindow || !IsWindowEnabledWithParents(window)));
  // While the mouse stays inside an enabled control the timer just waits for its next tick.
  // ContainsPoint is the caller's code and may have ended the tracking itself, and then nobody is
  // told.
  if ((inside && !disabled) || tick.Ended) return;

  if (hasWindow) {
    POINT p = cursor;
    // Leaving the tracked part is not leaving the control. With bounds covering x 0 to 20 of a
    // control 100 wide and the cursor at 50, the caller hears of the leave but the control gets no
    // CM_MOUSELEAVE. A disabled control gets it wherever the cursor is.
    RECT client = GetWindowClientRect(window);
    const bool outsideClient = !ScreenToClient(window, &p) || !IsPointInRect(client, p.x, p.y);
    if (outsideClient || disabled) SendMessageW(window, CM_MOUSELEAVE, 0, reinterpret_cast<LPARAM>(control));
    if (tick.Ended) return;
  }
  // This tracking ends before the caller hears of the leave, so a tracking it begins then stands.
  EndTracking(this);
  if (caller) caller->MouseLeave();
}

// ControlGone keeps a freed control apart from a tracking begun without one. Both have a null
// Control, but the first counts as left at the next tick and the second goes on by its bounds.
void TMouseTrackingTimer::Notification(TComponent* AComponent, TOperation AOperation) {
  TcxTimer::Notification(AComponent, AOperation);
  if (AOperation == TOperation::opRemove && Control && AComponent == Control) {
    Control = nullptr;
    ControlGone = true;
  }
}

// A caller that is already tracked keeps its first control and bounds; to change them it must end
// the tracking first. The caller is held by a plain pointer, so it has to call EndMouseTracking
// before it is freed.
void BeginMouseTracking(TWinControl* AControl, const RECT& ABounds, IcxMouseTrackingCaller* ACaller) {
  if (gControlsFinalizing || FindTrackingTimer(ACaller)) return;
  TcxObjectList* list = GetMouseTrackingTimerList();
  if (!list) return;
  auto* timer = new TMouseTrackingTimer();
  timer->Control = AControl;
  // Has the timer notified when the control is freed, so that Notification can drop the pointer
  // before the next tick uses it.
  if (AControl) AControl->FreeNotification(timer);
  timer->Caller = ACaller;
  RECT bounds = ABounds;
  // Bounds are given in the control's client coordinates and turned into screen ones once. They do
  // not follow a control that moves later. Without a window there is nothing to convert by, and
  // they are taken as screen coordinates.
  if (AControl && AControl->HandleAllocated()) MapRectPoints(AControl->Handle(), nullptr, bounds);
  timer->Bounds = bounds;
  list->Add(timer);
}

void EndMouseTracking(IcxMouseTrackingCaller* ACaller) {
  if (TMouseTrackingTimer* timer = FindTrackingTimer(ACaller)) EndTracking(timer);
}

bool IsMouseTracking(IcxMouseTrackingCaller* ACaller) { return !gControlsFinalizing && FindTrackingTimer(ACaller); }

TcxObjectList* GetMouseTrackingTimerList() {
  // The list owns its timers: freeing an item or the whole list frees them. That is why
  // EndTracking uses Remove for a timer that must outlive its entry.
  if (!gMouseTrackingTimers && !gControlsFinalizing) gMouseTrackingTimers = new TcxObjectList(true);
  return gMouseTrackingTimers;
}

// ---- Free routines

// Asked up the parent chain a level at a time, without a call per level.
bool CanControlHaveHandle(TWinControl* AControl) {
  for (; AControl; AControl = AControl->Parent()) {
    if (AControl->HandleAllocated()) return true;
    if (AControl->IsDestroying()) return false;
    if (AControl->ParentWindow()) return true;
    // At the top of the chain just a form can make a window without a parent, and here that also
    // takes an application window. An existing window or a ParentWindow further down has already
    // answered yes, a control being destroyed no.
    if (!AControl->Parent()) return AControl->Is<TCustomForm>() && Application().Handle() != nullptr;
  }
  return false;
}

bool AreThemeServicesEnabled() { return ThemeServices().ThemesEnabled(); }

UINT GetSystemDoubleClickTime() { return GetDoubleClickTime(); }

// The cursor cannot be read in some states, for instance on another desktop. Then (-1, -1) comes
// back instead of undefined values.
POINT SafeGetCursorPos() {
  POINT p;
  return GetCursorPos(&p) ? p : POINT{-1, -1};
}

bool IsPlainMouseMove(TShiftState Shift) {
  return (Shift & (ssShift | ssAlt | ssCtrl | ssLeft | ssRight | ssMiddle | ssDouble)) == 0;
}

// The left button must be down and nothing else. Left with ssDouble passes if
// ACanIncludeDoubleClick is set; left with ssShift fails either way.
bool IsLeftButtonOnly(TShiftState Shift, bool ACanIncludeDoubleClick) {
  TShiftState allowed = ssLeft | (ACanIncludeDoubleClick ? ssDouble : 0u);
  return (Shift & ssLeft) && (Shift & ~allowed) == 0;
}

bool IsChildStyleWindow(HWND AWnd) { return (GetWindowLongPtrW(AWnd, GWL_STYLE) & WS_CHILD) != 0; }

bool IsWindowOrChild(HWND AParent, HWND AWnd) { return AParent && (AWnd == AParent || IsChild(AParent, AWnd)); }

// Reads the key as it is now. ControlBaseCtrlDown uses GetKeyState instead, which gives the state
// as of the last message taken from the queue, so the two can differ while messages wait.
bool IsCtrlKeyDown() { return GetAsyncKeyState(VK_CONTROL) < 0; }

// Windows marks just the window that was disabled, not its children, so the parents must be asked
// too. The climb ends with the first window that is not a child; an owner behind a top-level
// window is not looked at. A null window counts as disabled.
bool IsWindowEnabledWithParents(HWND AWnd) {
  for (HWND window = AWnd;; window = GetParent(window)) {
    if (!window || !IsWindowEnabled(window)) return false;
    if (!IsChildStyleWindow(window)) return true;
  }
}

// The comparison is strict: with a threshold of 5, a move by 4 pixels in either direction is still
// a click, and 5 pixels is a drag.
bool IsPointInDragArea(POINT ADownPos, int X, int Y) {
  // Distances in 64 bits: a point at the far end of an int is far from the press, not wrapped near it.
  const std::int64_t threshold = Mouse().DragThreshold;
  return std::abs(std::int64_t(ADownPos.x) - X) < threshold && std::abs(std::int64_t(ADownPos.y) - Y) < threshold;
}

bool IsNonControlChar(wchar_t AChar) { return (GetCharTypeFlags(AChar) & C1_CNTRL) == 0; }

// A rectangle is laid out as two points, so both corners are converted in one call. A null window
// stands for the screen.
void MapRectPoints(HWND AFrom, HWND ATo, RECT& R) { MapWindowPoints(AFrom, ATo, reinterpret_cast<POINT*>(&R), 2); }

// With AClient the coordinates count from the client areas, otherwise from the outer corners of
// the windows. In the second case, with windows at x 100 and x 30, a left edge of 10 becomes 10 +
// 100 - 30 = 80.
RECT MapWindowRect(HWND AFrom, HWND ATo, const RECT& R, bool AClient) {
  RECT result = R;
  if (AClient) {
    MapRectPoints(AFrom, ATo, result);
  } else {
    RECT from = GetWindowRectSafe(AFrom), to = GetWindowRectSafe(ATo);
    result = OffsetRectBy(OffsetRectBy(result, from.left, from.top), to.left, to.top, false);
  }
  return result;
}

POINT ClientToScreenPoint(HWND AWnd, POINT P) { return ClientToScreen(AWnd, &P) ? P : POINT{}; }

RECT GetWindowClientRect(HWND AWnd) {
  RECT r;
  return GetClientRect(AWnd, &r) ? r : RECT{};
}

RECT GetWindowRectSafe(HWND AWnd) {
  RECT r;
  return GetWindowRect(AWnd, &r) ? r : RECT{};
}

// How far the client area starts inside the window, in other words the left border and the top
// border with the caption. A window at (100, 100) whose client origin is at (108, 131) gives (8,
// 31).
POINT GetWindowClientOffset(HWND AWnd) {
  POINT client = ClientToScreenPoint(AWnd, POINT{0, 0});
  RECT window = GetWindowRectSafe(AWnd);
  return {client.x - window.left, client.y - window.top};
}

RECT GetControlWindowRect(TWinControl* AControl) {
  return AControl && AControl->HandleAllocated() ? GetWindowRectSafe(AControl->Handle()) : RECT{};
}

RECT GetControlWindowBounds(TWinControl* AControl) {
  RECT r = GetControlWindowRect(AControl);
  return OffsetRectBy(r, r.left, r.top, false);
}

RECT GetWindowBoundsAtOrigin(HWND AWnd) {
  RECT r = GetWindowRectSafe(AWnd);
  return OffsetRectBy(r, r.left, r.top, false);
}

// An ampersand is dropped and the character after it is taken as it stands, even a second
// ampersand: "&File" gives "File" and "A && B" gives "A & B". One at the very end has nothing to
// mark; it vanishes, or becomes an underscore with AReplaceLast.
WideString RemoveAcceleratorPrefixes(const WideString& ACaption, bool AReplaceLast) {
  WideString result;
  result.reserve(ACaption.size());
  for (std::size_t i = 0; i < ACaption.size(); ++i) {
    if (ACaption[i] != L'&') {
      result += ACaption[i];
    } else if (i + 1 < ACaption.size()) {
      result += ACaption[++i];
    } else if (AReplaceLast) {
      result += L'_';
    }
  }
  return result;
}

bool IsComponentReady(TComponent* AComponent) {
  return AComponent && (AComponent->ComponentState() & (csLoading | csReading | csDestroying)) == 0;
}

// One control in the parent chain that is loading or being destroyed is enough for false. So is a
// null control, which has no chain to check.
bool IsControlChainReady(TControl* AControl) {
  for (TControl* control = AControl; control; control = control->Parent())
    if (!IsComponentReady(control)) return false;
  return AControl != nullptr;
}

// Alt and the double-click mark have no counterpart among the mouse key flags, so they are lost in
// the conversion.
WPARAM ShiftStateToMouseKeyFlags(TShiftState Shift) {
  WPARAM flags = 0;
  if (Shift & ssShift) flags |= MK_SHIFT;
  if (Shift & ssCtrl) flags |= MK_CONTROL;
  if (Shift & ssLeft) flags |= MK_LBUTTON;
  if (Shift & ssRight) flags |= MK_RBUTTON;
  if (Shift & ssMiddle) flags |= MK_MBUTTON;
  return flags;
}

WORD NormalizeEditKey(WORD AKey) { return AKey; }

// The control's own erase is marked by passing the same device context in both parameters, as
// PaintBuffered and PaintOffScreen do. WMEraseBkgnd tells it from the system's erase by this.
bool IsSelfEraseMessage(const TMessage& Message) {
  return Message.Msg == WM_ERASEBKGND && Message.WParam == WPARAM(Message.LParam);
}

// A control that implements the interface decides for itself. Otherwise a windowed control counts
// as transparent when it does not declare itself opaque, and a graphic control does not.
bool IsControlTransparent(TControl* AControl) {
  if (auto* transparent = Supports<IcxTransparentControl>(AControl, IID_IcxTransparentControl))
    return transparent->IsTransparent();
  return dynamic_cast<TWinControl*>(AControl) && !(AControl->ControlStyle() & csOpaque);
}

// Returns the procedure that was in place, which the caller needs both to pass messages on and to
// restore it later.
WNDPROC SetWindowProcOf(HWND AWnd, WNDPROC AProc) {
  return reinterpret_cast<WNDPROC>(SetWindowLongPtrW(AWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(AProc)));
}

// ---- Unit start-up and shut-down

// ---- TcxDragImage

TcxDragImage::TcxDragImage(TComponent* AOwner) : TCustomControl(AOwner), FImage(std::make_unique<TcxBitmap>()) {
  FVisible = false;
}

TcxDragImage::~TcxDragImage() = default;

// The styles are replaced, not extended, so the child style of an ordinary control is gone and the
// image stands on the desktop above other windows. It does not take the activation from the window
// the user is dragging in.
void TcxDragImage::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  Params.Style = WS_POPUP;
  Params.ExStyle = WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE | WS_EX_LAYERED;
  Params.WndParent = nullptr;
}

void TcxDragImage::CreateWnd() {
  TCustomControl::CreateWnd();
  // The layer attributes belong to the window, not to the control, so they have to be set again
  // each time the window is created. Changes made while there is no window are kept in the fields
  // until then.
  UpdateColorKey();
}

void TcxDragImage::UpdateColorKey() {
  if (!HandleAllocated()) return;
  // A layered window shows nothing until its attributes are set: fully opaque
  // without transparency, the colour key with it.
  if (FTransparent && FTransparentColor != clNone)
    SetLayeredWindowAttributes(Handle(), ColorToRGB(FTransparentColor), 255, LWA_COLORKEY);
  else
    SetLayeredWindowAttributes(Handle(), 0, 255, LWA_ALPHA);
}

void TcxDragImage::SetTransparent(bool AValue) {
  if (FTransparent == AValue) return;
  FTransparent = AValue;
  UpdateColorKey();
}

void TcxDragImage::SetTransparentColor(TColor AValue) {
  if (FTransparentColor == AValue) return;
  FTransparentColor = AValue;
  UpdateColorKey();
}

void TcxDragImage::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  // Changing the bounds can run handlers, and one of them may free the image control. Its bitmap
  // is touched only if the control survived.
  if (!LivesThrough(*this, [&] { TCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight); })) return;
  FImage->SetSize(Width(), Height());  // as the control took it
}

void TcxDragImage::ShowImage() {
  FVisible = true;
  // Asking for Handle creates the window if there is none yet. Position and size are given again
  // so that the window matches the control when it appears, and the activation stays where it was.
  SetWindowPos(Handle(), HWND_TOPMOST, Left(), Top(), Width(), Height(), SWP_SHOWWINDOW | SWP_NOACTIVATE);
  Invalidate();
}

// Unlike ShowImage it does not create a window just to hide it.
void TcxDragImage::HideImage() {
  FVisible = false;
  if (HandleAllocated()) ShowWindow(Handle(), SW_HIDE);
}

void TcxDragImage::MoveTo(POINT APosition) { SetBounds(APosition.x, APosition.y, Width(), Height()); }

bool TcxDragImage::Showing() const { return HandleAllocated() && IsWindowVisible(const_cast<TcxDragImage*>(this)->Handle()); }

void TcxDragImage::Paint() { Canvas().Draw(0, 0, *FImage); }

TcxCanvas& GetDragImageCanvas(TcxDragImage& AForm) { return AForm.Image().cxCanvas(); }

// The finalizing flag is cleared first, so the getters work again if the unit is started after a
// stop. The system controller exists before synchronized calls are accepted, since it is the one
// that runs them.
void cxControlsUnitStart() {
  gControlsFinalizing = false;
  for (const TCursorRow& row : kCursors) Screen().SetCursors(row.Id, LoadLibraryCursor(row));
  gMessage1 = uint16_t(RegisterWindowMessageW(kcxMessageName1));
  gMessage2 = uint16_t(RegisterWindowMessageW(kcxMessageName2));
  GroupDescendentsWith(&TcxControlChildComponent::StaticClassInfo(), &TControl::StaticClassInfo());
  gSystemController = new TcxSystemController();
  AcceptSynchronizedCalls();
}

void cxControlsUnitStop() {
  // Set before anything is freed: objects being destroyed below may ask for a service, and the
  // getters must not make a new one that nobody would delete.
  gControlsFinalizing = true;
  // The controller runs the calls other threads hand to the main thread; with
  // it gone nothing would, and a thread waiting for one would wait for ever.
  RefuseSynchronizedCalls();
  delete std::exchange(gSystemController, nullptr);
  // Timers still running are freed with the list, so that nothing of the
  // module outlives it; that any were left is a fault of their owners.
  TcxObjectList* timers = std::exchange(gMouseTrackingTimers, nullptr);
  const bool timersLeft = timers && timers->Count() != 0;
  delete timers;
  delete std::exchange(gSettingsController, nullptr);
  delete std::exchange(gWindowProcController, nullptr);
  delete std::exchange(gMessagesController, nullptr);
  SpellCheckerService().Reset();
  KeyboardHookService().Reset();
  // Thrown last, so that everything above has been released by the time the error is reported.
  if (timersLeft) throw EdxException(L"MouseTrackingTimerList.Count <> 0");
}

}  // namespace tvk

// ---- The custom-drawn control base

namespace tvk {

namespace {

bool ControlBaseCompositionOn() { return IsDwmCompositionOn(); }
bool ControlBaseWin7OrLater() { return IsWin7OrLater; }
bool ControlBaseCtrlDown() { return GetKeyState(VK_CONTROL) < 0; }
int ControlBaseWheelScrollLines() {
  // Three lines stand if the system does not answer. The setting for scrolling by screens is the
  // largest unsigned value, which becomes -1 as an int, and HandleMouseWheel takes a negative
  // count as a page.
  UINT lines = 3;
  SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  return int(lines);
}

POINT ControlBaseMessagePoint(TControl* AControl, LPARAM lParam) {
  // A mouse message holds 16-bit coordinates: x = 40000 would arrive as -25536. For a control that
  // large the cursor is asked instead, which gives its position now and not at the time of the
  // message.
  if (AControl->Width() > 32768 || AControl->Height() > 32768) return AControl->ScreenToClient(SafeGetCursorPos());
  return {short(LOWORD(lParam)), short(HIWORD(lParam))};
}

}  // namespace

// Handed out by reference, so the four questions to the system can be given other answers by
// replacing the functions in the table.
TcxControlSystemQueries& cxControlSystemQueries() {
  static TcxControlSystemQueries queries{&ControlBaseCompositionOn, &ControlBaseWin7OrLater, &ControlBaseCtrlDown,
                                         &ControlBaseWheelScrollLines};
  return queries;
}

// Waits in a message loop of its own and answers 1 when the mouse left the square around P, 0 when
// a button was released inside it, and 2 when Escape, a lost capture or the program's end broke it
// off. P is a screen point, as it is compared with the screen position of the messages.
int DetectDragStart(HWND AWnd, POINT P) {
  const int threshold = Mouse().DragThreshold;
  // The extra 1 makes up for PtInRect leaving out the right and bottom edges. With a threshold of
  // 5 and P.x = 100 the square runs from 95 to 106, so 95 to 105 still count as no drag.
  const RECT square{P.x - threshold, P.y - threshold, P.x + threshold + 1, P.y + threshold + 1};
  SetCapture(AWnd);
  int result = 2;
  bool done = false;
  while (!done && GetCapture() == AWnd) {
    MSG msg;
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      WaitMessage();
      continue;
    }
    if (msg.message == WM_QUIT) {
      PostQuitMessage(int(msg.wParam));
      break;
    }
    switch (msg.message) {
      case WM_KEYDOWN:
      case WM_KEYUP:
        if (msg.wParam == VK_ESCAPE) done = true;
        break;
      case WM_MOUSEMOVE:
        // The message's own screen point: its 16-bit client point wraps on a window past 32767 pixels.
        if (msg.hwnd == AWnd) {
          if (!PtInRect(&square, msg.pt)) {
            result = 1;
            done = true;
          }
        }
        break;
      case WM_LBUTTONUP:
      case WM_RBUTTONUP:
      case WM_MBUTTONUP:
        result = 0;
        done = true;
        break;
      default: break;
    }
    // The message that decided the outcome is dispatched too, so the control gets its button
    // release or its move in the ordinary way. Its handler may take the capture elsewhere, hence
    // the test before the release below.
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  if (GetCapture() == AWnd) ReleaseCapture();
  return result;
}

// ---- Library drag and drop

void TcxDragAndDropObject::CursorClientPosition(POINT& P) { P = FControl->GetMouseCursorClientPos(); }

// DirtyFlagChanged runs just on a real change, so a descendant can draw or remove its drag picture
// there without keeping track of repeated calls.
void TcxDragAndDropObject::SetDirty(bool AValue) {
  if (FDirty == AValue) return;
  FDirty = AValue;
  DirtyFlagChanged();
}

void TcxDragAndDropObject::DoBeginDragAndDrop() {
  POINT p{};
  CursorClientPosition(p);
  // Both positions start at the same point, so a distance computed between them is zero until the
  // first move.
  CurMousePos = PrevMousePos = p;
  BeginDragAndDrop();
}

void TcxDragAndDropObject::DoDragAndDrop(POINT P, bool& Accepted) {
  UpdateMousePositions(P);
  DragAndDrop(P, Accepted);
}

// The default answer to a move: clear the dirty flag and show the cursor for whether a drop here
// would be accepted. Accepted must therefore be settled before this is called;
// TcxControl::MouseMove starts it at false.
void TcxDragAndDropObject::DragAndDrop(POINT, bool& Accepted) {
  SetDirty(false);
  Screen().SetCursor(DragAndDropCursorFor(Accepted));
}

void TcxDragAndDropObject::DoEndDragAndDrop(bool Accepted) {
  EndDragAndDrop(Accepted);
  DragAndDropEnded(Accepted);
}

namespace {

// Keys go to the focus, not to the drag's capture: while a library drag runs,
// a key press anywhere in the thread ends it, not dropped.
TcxControl* gKeyWatchedDrag = nullptr;

// Bit 31 of the key data is set on release, so the release of a key that was down before the drag
// does not end it. The press that ends the drag is swallowed and does not reach the focused
// control.
void DragKeyHook(int Code, WPARAM, LPARAM lParam, LRESULT& HookResult) {
  const bool pressed = (DWORD(lParam) & 0x80000000u) == 0;
  if (Code != HC_ACTION || !pressed || !gKeyWatchedDrag) return;
  HookResult = 1;  // the key was the drag's
  gKeyWatchedDrag->FinishDragAndDrop(false);
}

// The hook is installed for the first control and kept when another takes over the watch. A
// control that is no longer the watched one cannot take it away through StopWatchingDragKeys.
void WatchDragKeys(TcxControl* AControl) {
  if (!gKeyWatchedDrag) dxSetHook(htKeyboard, &DragKeyHook);
  gKeyWatchedDrag = AControl;
}

void StopWatchingDragKeys(TcxControl* AControl) {
  if (gKeyWatchedDrag != AControl) return;
  gKeyWatchedDrag = nullptr;
  dxReleaseHook(&DragKeyHook);
}

}  // namespace

// Made when first asked for and freed by FinishDragAndDrop, so each drag works with a new object
// and nothing is left over from the last one.
TcxDragAndDropObject* TcxControl::DragAndDropObject() {
  if (!FDragAndDropObject) FDragAndDropObject.reset(CreateDragAndDropObject());
  return FDragAndDropObject.get();
}

void TcxControl::SetDragAndDropState(TcxDragAndDropState AValue) {
  if (FDragAndDropState == AValue) return;
  // A running drag set to none ends as its cancel does: the cursor, the mouse
  // and the object it took are given back, and the object hears it ended.
  if (AValue == ddsNone && FDragAndDropState == ddsInProcess && !FFinishingDragAndDrop) {
    TryFinally([&] { FinishDragAndDrop(false); }, [&] { CancelMouseOperations(); });
    return;
  }
  // What arrives here is any change other than the end of a running drag. Going to none, for
  // example from a press that was waiting, also ends the key watch and lets the mouse go, unless
  // FinishDragAndDrop is at work and does that itself.
  FDragAndDropState = AValue;
  if (AValue == ddsNone) StopWatchingDragKeys(this);
  if (AValue == ddsNone && !FFinishingDragAndDrop) CancelMouseOperations();
}

void TcxControl::BeginDragAndDrop() {
  // A drag begun while the last one ends, or while one runs, is refused: the
  // end frees what it ended, and a running drag ends before another begins.
  if (FFinishingDragAndDrop || FDragAndDropState == ddsInProcess) return;
  // A begin that fails, or that the program's own begin ends, leaves no drag
  // behind: the press's next moves do not begin it again, its release drops nothing.
  const unsigned finishes = FDragAndDropFinishes;
  try {
    DragAndDropObject()->DoBeginDragAndDrop();
  } catch (...) {
    if (FDragAndDropFinishes == finishes) FinishDragAndDrop(false);
    throw;
  }
  if (FDragAndDropFinishes != finishes) return;
  WatchDragKeys(this);
  SetMouseCapture(true);
  // The cursor is saved before the first move of the drag changes it, and EndDragAndDrop puts it
  // back. The state is set last: until then an end has no cursor to restore and simply drops the
  // object.
  FSavedScreenCursor = Screen().Cursor();
  FDragAndDropState = ddsInProcess;
}

void TcxControl::DragAndDrop(POINT P, bool& Accepted) { DragAndDropObject()->DoDragAndDrop(P, Accepted); }

void TcxControl::EndDragAndDrop(bool Accepted) {
  // The state is cleared first, because releasing the mouse below can send the control messages,
  // and their handlers must not see a drag that is still running. The object is told last, when
  // the cursor and the mouse are already free.
  FDragAndDropState = ddsNone;
  Screen().SetCursor(FSavedScreenCursor);
  SetMouseCapture(false);
  SetMouseCaptureObject(nullptr);
  DragAndDropObject()->DoEndDragAndDrop(Accepted);
}

// The single way out of a drag, whether dropped, cancelled or not yet begun. A drag in progress is
// ended properly; a press that was merely waiting just returns to none, so a plain click gets here
// through MouseUp with true and drops nothing. Calls made from inside the end are ignored.
void TcxControl::FinishDragAndDrop(bool Accepted) {
  if (FFinishingDragAndDrop) return;
  ++FDragAndDropFinishes;
  TValueScope reset(FFinishingDragAndDrop, true);
  // The object goes however its end ends (the end clears the state first): the
  // next drag makes its own.
  TryFinally(
      [&] {
        if (FDragAndDropState == ddsInProcess)
          EndDragAndDrop(Accepted);
        else
          FDragAndDropState = ddsNone;
      },
      [&] {
        StopWatchingDragKeys(this);
        FDragAndDropObject.reset();
      });
}

// ---- Class-library drag

TCursor TcxDragControlObject::DragCursorFor(bool Accepted, int X, int Y) {
  auto* control = dynamic_cast<TcxControl*>(Control());
  // The copying cursor is shown when the drop would be accepted and the source control says the
  // drag copies. In the other cases the inherited choice stands.
  if (Accepted && control && control->IsCopyDragDrop()) return crcxDragCopy;
  return TDragControlObject::DragCursorFor(Accepted, X, Y);
}

void TcxDragControlObject::Finished(TObject* Target, int X, int Y, bool Accepted) {
  // The drag object owns itself and is freed when its drag is finished, even if the inherited call
  // throws. Nothing may use it after this call.
  std::unique_ptr<TcxDragControlObject> self(this);
  TDragControlObject::Finished(Target, X, Y, Accepted);
}

void TcxControl::HandleDragStart(TDragObject*& ADragObject) {
  // What waits to be painted is painted before the drag's picture locks the screen.
  if (HandleAllocated()) UpdateWindow(Handle());
  TCustomControl::HandleDragStart(ADragObject);
  // A handler of the inherited start may have supplied its own drag object; the class's own is
  // made just when there is none.
  if (!ADragObject) ADragObject = GetDragObjectClass()(this);
  // A refused start leaves the caller a null object, so nobody can go on with the freed one, and
  // then cancels the drag.
  if (!StartDrag(ADragObject)) {
    delete std::exchange(ADragObject, nullptr);
    CancelDrag();
  }
}

TDragObject* TcxControl::DragObjectOver() const {
  // A drop leaves no dsDragLeave behind: only the drag still running counts.
  return FDragObject && FDragObject == tvk::DragObject() ? FDragObject : nullptr;
}

namespace {
// The TcxControl the class-library drag was last over (null once it left).
TcxControl* gcxDragOverControl = nullptr;
}  // namespace

// Asks the control last dragged over rather than storing the object here. DragObjectOver compares
// with the running drag, so an object that has been freed since is not handed out.
TDragObject* GetCurrentDragObject() {
  return gcxDragOverControl ? gcxDragOverControl->DragObjectOver() : nullptr;
}

// The inherited handling, with the program's handler, runs before the drag is noted. A leave
// clears the global note only if this control still holds it, since the next control may already
// have been entered.
void TcxControl::DragOver(TObject* ASource, int X, int Y, TDragState AState, bool& AAccept) {
  TCustomControl::DragOver(ASource, X, Y, AState, AAccept);
  FDragObject = AState == TDragState::dsDragLeave ? nullptr : tvk::DragObject();
  if (FDragObject) gcxDragOverControl = this;
  else if (gcxDragOverControl == this) gcxDragOverControl = nullptr;
}

void TcxControl::DragDrop(TObject* ASource, int X, int Y) {
  // Forgotten before the drop is handled: the drag is over for this control, and a handler that
  // paints it must not hide or show the drag's picture.
  FDragObject = nullptr;
  if (gcxDragOverControl == this) gcxDragOverControl = nullptr;
  TCustomControl::DragDrop(ASource, X, Y);
}

void TcxControl::DoEndDrag(TObject* ATarget, int X, int Y) {
  TCustomControl::DoEndDrag(ATarget, X, Y);
  FDragImages.reset();
}

// The list is made and filled once per drag, and DoEndDrag frees it, so the next drag gets a fresh
// picture. A list that stayed empty, for instance because the size was zero, is answered as null.
TDragImageList* TcxControl::GetDragImages() {
  if (!HasDragImages()) return nullptr;
  if (!FDragImages) {
    FDragImages.reset(GetDragImagesClass()());
    InitDragImages(FDragImages.get());
  }
  return FDragImages->Count() > 0 ? FDragImages.get() : nullptr;
}

void TcxControl::InitDragImages(TcxDragImageList* AImages) {
  const SIZE size = GetDragImagesSize();
  if (size.cx <= 0 || size.cy <= 0) return;
  AImages->SetSize(size.cx, size.cy);
  TcxBitmap bitmap(size.cx, size.cy);
  DrawDragImage(bitmap.cxCanvas(), RECT{0, 0, size.cx, size.cy});
  // The bitmap's transparent colour becomes the mask, so whatever DrawDragImage leaves in that
  // colour lets the screen show through.
  AImages->AddMasked(bitmap, bitmap.TransparentColor());
}

void TcxControl::AfterConstruction() {
  TCustomControl::AfterConstruction();
  ApplyDragImageStyle();
}

// Needs the descendant's HasDragImages, so it runs after construction, or
// with the first window for a control made without CreateComponent.
void TcxControl::ApplyDragImageStyle() {
  // The flag is raised before anything else, so the style is applied once even though both
  // AfterConstruction and CreateWnd come here.
  if (std::exchange(FDragImageStyleApplied, true)) return;
  if (HasDragImages()) SetControlStyle(ControlStyle() | csDisplayDragImage);
}

namespace {

// Takes the picture of the class-library drag over a control away while the
// control paints or scrolls under it. Only a control that shows the picture
// (csDisplayDragImage) has it over itself.
class TcxDragImageHider {
public:
  explicit TcxDragImageHider(TcxControl& AControl)
      : FDragObject((AControl.ControlStyle() & csDisplayDragImage) ? AControl.DragObjectOver() : nullptr) {
    if (FDragObject) FDragObject->HideDragImage();
  }
  ~TcxDragImageHider() {
    // The picture is shown again only if the same drag is still running; painting may have run
    // code that ended it, and the pointer would then be stale.
    if (FDragObject && FDragObject == DragObject()) FDragObject->ShowDragImage();
  }
  TcxDragImageHider(const TcxDragImageHider&) = delete;
  TcxDragImageHider& operator=(const TcxDragImageHider&) = delete;

private:
  TDragObject* FDragObject;
};

}  // namespace

TcxControl::TcxControl(TComponent* AOwner) : TCustomControl(AOwner) {
  FCanvas = std::make_unique<TcxCanvas>(&TCustomControl::Canvas());
  // The cursor to return to when no part of the control asks for its own. CursorChanged keeps it
  // up to date, except for changes that MouseMove makes itself.
  FDefaultCursor = Cursor();
  FLookAndFeel = std::make_unique<TcxLookAndFeel>(this);
  FLookAndFeel->OnChanged = [this](TcxLookAndFeel* ASender, TcxLookAndFeelValues AValues) {
    // The look and feel can report a change while the control is being taken down, when
    // descendants no longer have what they would need to react.
    if (!(ComponentState() & csDestroying)) LookAndFeelChanged(ASender, AValues);
  };
  CreateInternalControls();
  SetTabStop(MayFocus());
  GetResourceStringsRepository().AddListener(this);
}

TcxControl::~TcxControl() {
  // Not through the getter: a control outliving the core services' shut-down
  // must not make a new repository.
  if (TdxResourceStringsRepository* repository = FindResourceStringsRepository()) repository->RemoveListener(this);
  // Children belong to their owner; they only lose their control.
  for (TcxControlChildComponent* child : std::exchange(FChildComponents, {})) child->FControl = nullptr;
  // A class-library drag of the control ends here, not dropped, while the control is whole.
  EndDrag(false);
  // EndDrag may not have cleared this pointer, since the control need not be the source of the
  // drag over it. GetCurrentDragObject would otherwise ask a freed control.
  if (gcxDragOverControl == this) gcxDragOverControl = nullptr;
  if (FDragAndDropState == ddsInProcess) FinishDragAndDrop(false);
  StopWatchingDragKeys(this);
  FDragAndDropObject.reset();
  // The bars and the grip go before the look and feel, because theirs have it as master.
  DestroyInternalControls();
  FFontListenerList.clear();
  SetPopupMenu(nullptr);
  FScreenCanvas.reset();
  FLookAndFeel.reset();
  // Scopes further up the stack that guard this control learn here that it is gone, and the
  // methods holding them return without touching it.
  ClearObjectLinks(this);
}

HRESULT STDMETHODCALLTYPE TcxControl::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  return GetInterface(iid, object) ? S_OK : E_NOINTERFACE;
}

bool TcxControl::GetInterface(const GUID& iid, void** obj) {
  // A COM object must give the same pointer for IUnknown whenever it is asked, so that identity is
  // taken through one fixed base.
  if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IdxLocalizerListener)) {
    *obj = static_cast<IdxLocalizerListener*>(this);
    return true;
  }
  return TCustomControl::GetInterface(iid, obj);
}

// The designer is told only if the control and all its parents are in design mode and none is
// loading or being destroyed; the first that is not ends the call. The last control reached is the
// root, which must be a form with a designer.
void TcxControl::DesignerModified() {
  TControl* root = nullptr;
  for (TControl* control = this; control; control = control->Parent()) {
    auto* cx = dynamic_cast<TcxControl*>(control);
    const bool designing = cx ? cx->IsDesigning() : (control->ComponentState() & csDesigning) != 0;
    if (!designing || !IsComponentReady(control)) return;
    root = control;
  }
  if (auto* form = dynamic_cast<TCustomForm*>(root); form && form->Designer()) form->Designer()->Modified();
}

// A component belongs to one control at a time, so it leaves the earlier one first. This method
// and RemoveChildComponent change the list and the component's FControl together; setting one
// alone would leave a stale pointer when either side is freed.
void TcxControl::AddChildComponent(TcxControlChildComponent* AComponent) {
  if (!AComponent || AComponent->FControl == this) return;
  if (AComponent->FControl) AComponent->FControl->RemoveChildComponent(AComponent);
  FChildComponents.push_back(AComponent);
  AComponent->FControl = this;
}

void TcxControl::RemoveChildComponent(TcxControlChildComponent* AComponent) {
  if (!AComponent || AComponent->FControl != this) return;
  std::erase(FChildComponents, AComponent);
  AComponent->FControl = nullptr;
}

// ---- The popup-owner rule

TcxPopupOwnerWindowProc cxPopupOwnerWindowProc = nullptr;

// Without a rule installed a window is its own owner. The pointer lets a higher unit supply the
// rule for popups without this one depending on it.
HWND cxGetPopupOwnerWindow(HWND AWnd) { return cxPopupOwnerWindowProc ? cxPopupOwnerWindowProc(AWnd) : AWnd; }

// Holds the service as long as one is registered; the reference may be empty, so users test it
// first. The shut-down of the unit resets it, since a static object itself lasts until the process
// ends.
ComRef<IcxSpellCheckerService>& SpellCheckerService() {
  static ComRef<IcxSpellCheckerService> service;
  return service;
}

ComRef<IcxKeyboardHookService>& KeyboardHookService() {
  static ComRef<IcxKeyboardHookService> service;
  return service;
}

// ---- TcxControlChildComponent

TcxControlChildComponent::TcxControlChildComponent(TComponent* AOwner) : TcxComponent(AOwner) { Initialize(); }

// The owner is the control's owner, typically the form, and not the control. Freeing the control
// therefore leaves the component alive with its control set to null.
TcxControlChildComponent::TcxControlChildComponent(TcxControl* AControl, bool AAssignOwner)
    : TcxControlChildComponent(AAssignOwner && AControl ? AControl->Owner() : nullptr) {
  SetControl(AControl);
}

TcxControlChildComponent::~TcxControlChildComponent() {
  if (FControl) FControl->RemoveChildComponent(this);
}

void TcxControlChildComponent::SetControl(TcxControl* AValue) {
  if (AValue == FControl) return;
  if (FControl) FControl->RemoveChildComponent(this);
  // AddChildComponent sets FControl, so it is not assigned here. With null the component has
  // already been detached and stays without a control.
  if (AValue) AValue->AddChildComponent(this);
}

// A parent of another kind is ignored, and the component keeps the control it had.
void TcxControlChildComponent::SetParentComponent(TComponent* AValue) {
  if (auto* control = dynamic_cast<TcxControl*>(AValue)) control->AddChildComponent(this);
}

TComponent* TcxControlChildComponent::GetParentComponent() const { return FControl; }

// Gives a canvas to work with even before the control has a window, by way of the screen. Once
// there is a window the substitute is freed, so a pointer obtained earlier should not be kept.
TcxCanvas* TcxControl::ActiveCanvas() {
  if (HandleAllocated()) {
    FScreenCanvas.reset();
    return FCanvas.get();
  }
  if (!FScreenCanvas) FScreenCanvas = std::make_unique<TcxScreenCanvas>();
  return FScreenCanvas.get();
}

void TcxControl::SetBorderStyle(TcxControlBorderStyle AValue) {
  if (FBorderStyle == AValue) return;
  FBorderStyle = AValue;
  Invalidate();
}

void TcxControl::SetPopupMenu(TComponent* AValue) {
  // Accepted are the class library's popup menu and components that implement the popup interface.
  // Anything else is treated as null and so clears the present menu.
  if (AValue && !dynamic_cast<TPopupMenu*>(AValue) && !Supports(AValue, IID_IcxPopupMenu)) AValue = nullptr;
  if (FPopupMenu == AValue) return;
  // The capture object may be the same component, through the same notification.
  ReleaseFreeNotification(std::exchange(FPopupMenu, AValue), {FMouseCaptureObject});
  if (FPopupMenu) FPopupMenu->FreeNotification(this);
}

void TcxControl::Notification(TComponent* AComponent, TOperation AOperation) {
  TCustomControl::Notification(AComponent, AOperation);
  if (AOperation == TOperation::opRemove && AComponent == FPopupMenu) FPopupMenu = nullptr;
  // The object that owned the mouse went: it hears no cancel, and the mouse is let go.
  if (AOperation == TOperation::opRemove && AComponent == FMouseCaptureObject) {
    FMouseCaptureObject = nullptr;
    SetMouseCapture(false);
  }
}

void TcxControl::SetMouseCaptureObject(TObject* AValue) {
  if (FMouseCaptureObject == AValue) return;
  // A component is watched while it owns the mouse: it may be freed meanwhile.
  // The popup menu may be the same component, through the same notification.
  const auto watched = [this](TObject* AObject) {
    auto* component = dynamic_cast<TComponent*>(AObject);
    return component != this ? component : nullptr;
  };
  // Kept because the field changes before the old object is told. The local functions leave out
  // the control itself, which may be its own capture object and needs no notice of its own end.
  TObject* const old = FMouseCaptureObject;
  ReleaseFreeNotification(watched(old), {FPopupMenu});
  // The field changes before the old object hears it lost the mouse: what it
  // sets from its cancel is a change of its own, and it is told once.
  FMouseCaptureObject = AValue;
  if (TComponent* component = watched(AValue)) component->FreeNotification(this);
  if (auto* cancelled = old ? Supports<IcxMouseCaptureObject>(old, IID_IcxMouseCaptureObject) : nullptr) {
    TcxObjectLinkScope link(this);
    cancelled->DoCancelMode();
    // Its cancel handed the mouse on (that change did the rest), or freed the control.
    if (!link.Alive() || FMouseCaptureObject != AValue) return;
  }
  const bool wasCaptured = MouseCapture();
  // The mouse is held exactly as long as some object owns it: null lets it go, anything else
  // captures it.
  SetMouseCapture(AValue != nullptr);
  // A press waiting to become a library drag is over once the mouse is let go.
  if (wasCaptured && !MouseCapture() && FDragAndDropState == ddsStarting && CancelModeOnCaptureRelease() &&
      HandleAllocated())
    SendMessageW(Handle(), WM_CANCELMODE, 0, 0);
}

RECT TcxControl::Bounds() {
  // An explicit rectangle takes precedence if it has an area. Otherwise the client area of the
  // window counts, and before there is a window the control's own width and height.
  if (FBounds.right > FBounds.left && FBounds.bottom > FBounds.top) return FBounds;
  if (HandleAllocated()) return ClientRect();
  return {0, 0, Width(), Height()};
}

int TcxControl::BorderSize() { return FBorderStyle == cxcbsNone ? 0 : LookAndFeelPainter()->BorderSize(); }

// What is left inside the border and the visible bars. A control of 200 by 100 with a border of 2
// and bars 17 thick gives (2, 2, 181, 81). While the bars are being calculated IsScrollBarShown
// answers with the planned state, so this is then the planned area.
RECT TcxControl::ClientBounds() {
  RECT r = Bounds();
  const int border = BorderSize();
  InflateRect(&r, -border, -border);
  if (IsScrollBarShown(sbHorizontal)) r.bottom -= FHScrollBar->Height();
  if (IsScrollBarShown(sbVertical)) r.right -= FVScrollBar->Width();
  // Smaller than its border and bars, the control has an empty client area at its top left, not an
  // inverted one (the bars are placed from it).
  r.right = std::max(r.right, r.left);
  r.bottom = std::max(r.bottom, r.top);
  return r;
}

// ---- Own scroll bars

TcxControlScrollBar::TcxControlScrollBar(TComponent* AOwner) : TcxScrollBar(AOwner) {
  SetColor(clBtnFace);
  SetControlStyle((ControlStyle() & ~csFramed) | csNoDesignVisible);
  SetTabStop(false);
  SetVisible(false);
}

TcxControlScrollBar::~TcxControlScrollBar() { ClearObjectLinks(this); }

// Carries the calculated data over to the bar in one go. The range is set before the bar is shown,
// so it does not appear with old values; a bar that is to be hidden keeps its last range.
void TcxControlScrollBar::ApplyData() {
  if (Data.Visible) {
    SetScrollParams(Data.Min, Data.Max, Data.Position, Data.PageSize, true);
    SetSmallChange(Data.SmallChange);
    SetLargeChange(Data.LargeChange);
  }
  SetEnabled(Data.Enabled);
  if (Visible() != Data.Visible) {
    SetVisible(Data.Visible);
    // Changing the property alone is not enough for a bar that already has a window; this message
    // makes the window follow it.
    Perform(CM_SHOWINGCHANGED);
  }
}

void TcxControlScrollBar::WndProc(TMessage& Message) {
  TcxObjectLinkScope link(this);
  // A press on the bar counts as a press on the control, so the control gets the focus before the
  // bar handles it. Taking the focus runs handlers, and if one frees the bar the press ends here.
  if (Message.Msg == WM_LBUTTONDOWN && Parent()) {
    auto* control = dynamic_cast<TcxControl*>(Parent());
    if (control ? control->FocusOnChildClick() : Parent()->CanFocus()) Parent()->SetFocus();
    if (!link.Alive()) return;
  }
  TcxScrollBar::WndProc(Message);
}

void TcxControlScrollBar::Paint() {
  TcxCanvas canvas(&Canvas());
  // While the control shows a frozen picture, the bar paints its part of that picture instead of
  // its current state, so the two do not disagree.
  if (!PaintFrozenImage(Parent(), this, canvas)) TcxScrollBar::Paint();
}

TcxAutoScrollStep CalculateAutoScrollStep(POINT ACentre, int AAnchorWidth, bool ACanScrollHorz, bool ACanScrollVert,
                                          POINT P) {
  const int half = AAnchorWidth / 2;
  RECT dead{ACentre.x - half, ACentre.y - half, ACentre.x - half + AAnchorWidth, ACentre.y - half + AAnchorWidth};
  // In a direction that cannot scroll, the dead zone is stretched without practical limit. Moving
  // the mouse that way then does not leave the zone and starts no scrolling.
  if (!ACanScrollHorz) {
    dead.left = LONG_MIN / 2;
    dead.right = LONG_MAX / 2;
  }
  if (!ACanScrollVert) {
    dead.top = LONG_MIN / 2;
    dead.bottom = LONG_MAX / 2;
  }
  TcxAutoScrollStep step;
  if (PtInRect(&dead, P)) return step;
  step.LeftAnchor = true;
  const int dx = std::abs(P.x - ACentre.x), dy = std::abs(P.y - ACentre.y);
  // The longer distance decides when both directions can scroll, and a tie goes to the vertical.
  // With one direction available that one is taken whatever the distances.
  const bool vertical = !ACanScrollHorz || (ACanScrollVert && dy >= dx);
  step.Direction = vertical ? (P.y < ACentre.y ? dirUp : dirDown) : (P.x < ACentre.x ? dirLeft : dirRight);
  // Speed grows by one for every 5 pixels beyond the anchor's edge, up to 12. With an anchor 28
  // wide and the mouse 30 below the centre it is (30 - 14) / 5 + 1 = 4, and the limit is reached
  // at 69 pixels.
  step.Speed = std::min((std::max(vertical ? dy : dx, half) - half) / 5 + 1, 12);
  return step;
}

TcxSizeGrip::TcxSizeGrip(TComponent* AOwner) : TCustomControl(AOwner) {
  SetColor(clBtnFace);
  SetControlStyle(ControlStyle() | csNoDesignVisible);
  FLookAndFeel = std::make_unique<TcxLookAndFeel>(this);
  FLookAndFeel->OnChanged = [this](TcxLookAndFeel*, TcxLookAndFeelValues) { Invalidate(); };
  SetVisible(false);
}

void TcxSizeGrip::Paint() {
  RECT r = ClientRect();
  TcxCanvas canvas(&Canvas());
  if (PaintFrozenImage(Parent(), this, canvas)) return;
  canvas.FillRect(r, FLookAndFeel->GetAvailablePainter()->DefaultSizeGripAreaColor());
}

// Reports the background as done, because Paint fills the whole grip; erasing first would only
// flicker.
void TcxSizeGrip::WMEraseBkgnd(TMessage& Message) { Message.Result = 1; }

TVK_MESSAGE_MAP(TcxSizeGrip, {WM_ERASEBKGND, &TcxSizeGrip::WMEraseBkgnd})

RECT TcxControl::GetSizeGripBounds() {
  // The corner where the two bars meet. With the horizontal bar at (2, 81, 181, 98) and the
  // vertical one at (181, 2, 198, 81) it is (181, 81, 198, 98).
  const RECT h = GetHScrollBarBounds(), v = GetVScrollBarBounds();
  return {v.left, h.top, v.right, h.bottom};
}

void TcxControl::CreateInternalControls() {
  // The bars and the grip are made together or not at all, so the horizontal bar alone tells
  // whether they exist. Many methods below rely on that single test.
  if (!HasScrollBars() || FHScrollBar) return;
  FHScrollBar = std::make_unique<TcxControlScrollBar>(nullptr);
  FHScrollBar->SetKind(sbHorizontal);
  FVScrollBar = std::make_unique<TcxControlScrollBar>(nullptr);
  FVScrollBar->SetKind(sbVertical);
  FSizeGrip = std::make_unique<TcxSizeGrip>(nullptr);
  FSizeGrip->LookAndFeel()->SetMasterLookAndFeel(FLookAndFeel.get());
  // Placed in the control at once: a bar shown before the control has a
  // window must not try to make a window of its own without a parent.
  FHScrollBar->SetParent(this);
  FVScrollBar->SetParent(this);
  FSizeGrip->SetParent(this);
  for (TcxControlScrollBar* bar : {FHScrollBar.get(), FVScrollBar.get()}) {
    bar->LookAndFeel()->SetMasterLookAndFeel(FLookAndFeel.get());
    // The bar passes its own kind along, so both share one handler and Scroll learns which of them
    // moved. The position goes by reference, so Scroll can correct it.
    bar->OnScroll = [this](TObject* ASender, TScrollCode ACode, int& APos) {
      Scroll(static_cast<TcxScrollBar*>(ASender)->Kind(), ACode, APos);
    };
  }
  // The bars follow the system's scroll-bar size when the user changes it.
  if (TcxSettingsController* settings = GetSettingsController()) settings->AddListener(this);
}

void TcxControl::DestroyInternalControls() {
  if (!FSizeGrip) return;
  // Not through the getter: after the unit's shut-down there is none to leave.
  if (gSettingsController) gSettingsController->RemoveListener(this);
  FSizeGrip.reset();
  FVScrollBar.reset();
  FHScrollBar.reset();
}

void TcxControl::SetScrollBars(TScrollStyle AValue) {
  if (FScrollBars == AValue) return;
  FScrollBars = AValue;
  BoundsChanged();
}

// During a calculation the bar on the screen still shows the old state, so the planned one is
// answered. ClientBounds depends on this: it must shrink for a bar that is about to appear.
bool TcxControl::IsScrollBarShown(TScrollBarKind AKind) const {
  const TcxControlScrollBar* bar = AKind == sbHorizontal ? FHScrollBar.get() : FVScrollBar.get();
  if (!bar) return false;
  return FCalculatingScrollBarsParams ? bar->Data.Visible : bar->Visible();
}

// Called from InitScrollBarsParameters with the range, the page and the position. A range of 0 to
// 99 has 100 positions: a page of 100 shows everything and the bar is hidden, or shown disabled
// without AAllowHide, while a page of 99 makes it work. A bar that FScrollBars does not include
// stays hidden in any case.
void TcxControl::SetScrollBarInfo(TScrollBarKind AScrollBarKind, int AMin, int AMax, int AStep, int APage, int APos,
                                  bool AAllowShow, bool AAllowHide) {
  TcxControlScrollBar* bar = AScrollBarKind == sbHorizontal ? FHScrollBar.get() : FVScrollBar.get();
  if (!bar) return;
  TcxScrollBarData& data = bar->Data;
  APage = std::max(APage, 0);  // a page below zero is no page, as on the bar itself
  const TScrollStyle own = AScrollBarKind == sbHorizontal ? TScrollStyle::ssHorizontal : TScrollStyle::ssVertical;
  data.AllowShow = AAllowShow && (FScrollBars == own || FScrollBars == TScrollStyle::ssBoth);
  data.AllowHide = AAllowHide;
  if (!data.AllowShow) {
    data.Visible = false;
  } else if (AMax < AMin || APage >= int64_t(AMax) - AMin + 1 || APos < AMin) {
    data.Visible = !AAllowHide;
    if (!AAllowHide) data.Enabled = false;
  } else {
    data.Min = AMin;
    data.Max = AMax;
    data.Position = APos;
    data.PageSize = APage;
    // The steps are 16-bit: a larger one stops at the largest step rather
    // than wrapping to a small one (or to none).
    data.SmallChange = uint16_t(std::clamp(AStep, 0, 32767));
    data.LargeChange = uint16_t(std::clamp(APage, 0, 32767));
    data.Visible = true;
    data.Enabled = true;
  }
}

void TcxControl::CalculateScrollBarsParams() {
  if (FCalculatingScrollBarsParams) return;
  TValueScope reset(FCalculatingScrollBarsParams, true);
  FHScrollBar->Data.Visible = false;
  FVScrollBar->Data.Visible = false;
  // Showing one bar narrows the client area, which may need the other one:
  // repeat until the visibilities settle.
  for (;;) {
    const bool h = FHScrollBar->Data.Visible, v = FVScrollBar->Data.Visible;
    // The descendant measures its content against ClientBounds and reports through
    // SetScrollBarInfo. It must give the same answer for the same area, as the loop ends when a
    // pass changes nothing.
    InitScrollBarsParameters();
    if (h == FHScrollBar->Data.Visible && v == FVScrollBar->Data.Visible) break;
  }
  CorrectScrollBarPages();
}

// Removes two bars that are there just because of each other. If 100 positions show a page of 90
// beside a bar 17 wide, the page without that bar would be 107 and no bar needed. When this holds
// in both directions, the larger pages are set and SetScrollBarInfo hides both.
void TcxControl::CorrectScrollBarPages() {
  TcxScrollBarData& h = FHScrollBar->Data;
  TcxScrollBarData& v = FVScrollBar->Data;
  auto usable = [](const TcxScrollBarData& d) { return d.Visible && d.Enabled && d.AllowHide; };
  if (!usable(h) || !usable(v)) return;
  const int hExtra = FVScrollBar->Width(), vExtra = FHScrollBar->Height();
  // In 64 bits: a range of the full int span holds more positions than an int counts.
  const int64_t hPage = int64_t(h.PageSize) + hExtra, vPage = int64_t(v.PageSize) + vExtra;
  const bool hMarked = AllowScrollBarPageCorrection(sbHorizontal) && hPage >= int64_t(h.Max) - h.Min + 1;
  const bool vMarked = AllowScrollBarPageCorrection(sbVertical) && vPage >= int64_t(v.Max) - v.Min + 1;
  if (!hMarked || !vMarked) return;
  const auto asInt = [](int64_t page) { return int(std::min<int64_t>(page, INT_MAX)); };
  SetScrollBarInfo(sbHorizontal, h.Min, h.Max, h.SmallChange, asInt(hPage), h.Position, h.AllowShow, h.AllowHide);
  SetScrollBarInfo(sbVertical, v.Min, v.Max, v.SmallChange, asInt(vPage), v.Position, v.AllowShow, v.AllowHide);
}

void TcxControl::UpdateScrollBars() {
  if (!FHScrollBar) return;
  if (!FUpdatingScrollBars) {
    // What was visible before the outermost update. Nested updates compare with it to recognise
    // that they are about to undo what the outer one has just done.
    FInitialHScrollBarVisible = FHScrollBar->Visible();
    FInitialVScrollBarVisible = FVScrollBar->Visible();
  }
  const bool outer = !FUpdatingScrollBars;
  FUpdatingScrollBars = true;
  struct TRestore {
    TcxControl& Control;
    bool Outer;
    ~TRestore() {
      Control.FUpdatingScrollBars = !Outer;
      if (Outer) Control.FIsInitialScrollBarsParams = false;
    }
  } restore{*this, outer};
  const bool hWas = FHScrollBar->Visible(), vWas = FVScrollBar->Visible();
  // Once a nested update has found the bars flipping, the flag stops further calculation until the
  // outermost update ends and clears it. Without that, showing and hiding a bar could call each
  // other for ever.
  if (!FIsInitialScrollBarsParams) {
    CalculateScrollBarsParams();
    if (!outer && FHScrollBar->Data.Visible == FInitialHScrollBarVisible &&
        FVScrollBar->Data.Visible == FInitialVScrollBarVisible) {
      // A nested update that would flip a bar back: keep it shown, disabled.
      FIsInitialScrollBarsParams = true;
      for (TcxControlScrollBar* bar : {FHScrollBar.get(), FVScrollBar.get()}) {
        const bool initial = bar == FHScrollBar.get() ? FInitialHScrollBarVisible : FInitialVScrollBarVisible;
        if (bar->Visible() != initial) {
          bar->Data.Enabled = false;
          bar->Data.Visible = true;
          bar->ApplyData();
        }
      }
    } else {
      FHScrollBar->ApplyData();
      FVScrollBar->ApplyData();
    }
  }
  // A bar that came or went changes the client area, so the work is done again as a nested update.
  // That one places the bars, which is why this one returns without doing it.
  if (hWas != FHScrollBar->Visible() || vWas != FVScrollBar->Visible()) {
    BoundsChanged();
    return;
  }
  SetInternalControlsBounds();
  if (NeedsInternalControlsOnTop()) BringInternalControlsToFront();
}

void TcxControl::BringInternalControlsToFront() {
  if (!FHScrollBar) return;
  // Just the order of the windows changes; position and size are kept. A bar without a window is
  // skipped rather than given one.
  for (TWinControl* child : {static_cast<TWinControl*>(FHScrollBar.get()), static_cast<TWinControl*>(FVScrollBar.get()),
                             static_cast<TWinControl*>(FSizeGrip.get())})
    if (child->HandleAllocated())
      SetWindowPos(child->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_DEFERERASE);
}

void TcxControl::UpdateInternalControlsState() {
  if (!FHScrollBar) return;
  if (FHScrollBar->Visible()) FHScrollBar->UpdateControlState();
  if (FVScrollBar->Visible()) FVScrollBar->UpdateControlState();
  if (FSizeGrip->Visible()) FSizeGrip->UpdateControlState();
}

void TcxControl::BoundsChanged() {
  CheckUpdateScrollBars();
  // What shows through the control moved with it.
  if (HasTransparency()) Invalidate();
}

void TcxControl::Resize() {
  TCustomControl::Resize();
  BoundsChanged();
}

// The entrance for all reasons to recalculate. While locked, any number of requests leave one
// mark, and the last UnlockScrollBars does the work once.
void TcxControl::CheckUpdateScrollBars() {
  if (!HasScrollBars() || !FHScrollBar) return;
  if (FScrollBarsLockCount > 0)
    FScrollBarsUpdateNeeded = true;
  else
    UpdateScrollBars();
}

void TcxControl::LockScrollBars() {
  // A new outermost lock starts with no request pending, so the unlock updates only for what
  // happened in between.
  if (FScrollBarsLockCount++ == 0) FScrollBarsUpdateNeeded = false;
}

void TcxControl::UnlockScrollBars() {
  // An unlock without a lock is ignored, so the count cannot go below zero and leave later locks
  // without effect.
  if (FScrollBarsLockCount == 0) return;
  if (--FScrollBarsLockCount == 0 && FScrollBarsUpdateNeeded) CheckUpdateScrollBars();
}

RECT TcxControl::GetHScrollBarBounds() {
  RECT r = ClientBounds();
  // The bar lies directly below the client area, which has already been reduced by its height, so
  // it ends at the inner edge of the border.
  r.top = r.bottom;
  r.bottom = r.top + FHScrollBar->Height();
  return r;
}

RECT TcxControl::GetVScrollBarBounds() {
  RECT r = ClientBounds();
  r.left = r.right;
  r.right = r.left + FVScrollBar->Width();
  return r;
}

void TcxControl::SetInternalControlsBounds() {
  if (!FHScrollBar) return;
  if (FHScrollBar->Visible()) {
    const RECT r = GetHScrollBarBounds();
    FHScrollBar->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
  }
  if (FVScrollBar->Visible()) {
    const RECT r = GetVScrollBarBounds();
    FVScrollBar->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
  }
  // The grip fills the corner that stays empty when both bars are there. With one bar there is no
  // such corner.
  FSizeGrip->SetVisible(FHScrollBar->Visible() && FVScrollBar->Visible());
  if (FSizeGrip->Visible()) {
    const RECT r = GetSizeGripBounds();
    FSizeGrip->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
  }
}

void TcxControl::UpdateScrollBarSizes() {
  if (!HasScrollBars() || !FHScrollBar) return;
  const TScrollStyle sized = GetSystemSizedScrollBars();
  bool changed = false;
  if (sized == TScrollStyle::ssHorizontal || sized == TScrollStyle::ssBoth) {
    // Bars the control sizes by the system's setting take it anew. Whether something changed is
    // noted before the new size is set, and the bounds are worked out once for both.
    const int height = GetSystemMetrics(SM_CYHSCROLL);
    changed |= FHScrollBar->Height() != height;
    FHScrollBar->SetHeight(height);
  }
  if (sized == TScrollStyle::ssVertical || sized == TScrollStyle::ssBoth) {
    const int width = GetSystemMetrics(SM_CXVSCROLL);
    changed |= FVScrollBar->Width() != width;
    FVScrollBar->SetWidth(width);
  }
  if (changed) BoundsChanged();
}

// Arrives from the settings controller when the user changes the system's metrics, and from
// WMNCCalcSize after the window's frame was calculated.
void TcxControl::CMNCSizeChanged(TMessage&) { UpdateScrollBarSizes(); }

void TcxControl::ScrollContent(TcxDirection ADirection) { ScrollContentBy(ADirection, false); }

void TcxControl::ScrollContentBy(TcxDirection ADirection, bool APage) {
  if (ADirection == dirNone) return;
  // Without bars a control can still be scrolled if it allows that direction; the position passed
  // on is then 0. The direction none is refused before it could be taken as a vertical step.
  if (!FHScrollBar && !AllowScrollWithoutScrollBars(ADirection)) return;
  const TScrollBarKind kind = ADirection == dirLeft || ADirection == dirRight ? sbHorizontal : sbVertical;
  int pos = 0;
  if (FHScrollBar) pos = (kind == sbHorizontal ? FHScrollBar : FVScrollBar)->Position();
  const bool back = ADirection == dirLeft || ADirection == dirUp;
  Scroll(kind, APage ? (back ? scPageUp : scPageDown) : (back ? scLineUp : scLineDown), pos);
  // Painted at once, so that several steps in a row, as from the wheel, are seen as movement and
  // not as one jump.
  if (HandleAllocated()) UpdateWindow(Handle());
}

// HandleMouseWheel reads 0 as no wheel scrolling, 2 as vertical and any other value as horizontal.
int TcxControl::GetWheelScrollKind() { return FVScrollBar && FVScrollBar->Visible() ? 2 : 0; }

bool TcxControl::HandleMouseWheel(int ADelta) {
  const int kind = GetWheelScrollKind();
  if (kind == 0) return false;
  // Only the sign of the delta matters: away from the user goes up or left. The amount comes from
  // the system's line setting; with 0 lines nothing moves, but the message still counts as
  // handled.
  const bool positive = ADelta > 0;
  const TcxDirection direction = kind == 2 ? (positive ? dirUp : dirDown) : (positive ? dirLeft : dirRight);
  const int lines = cxControlSystemQueries().WheelScrollLines();
  // The system's "one screen at a time" setting answers no count of lines: a page.
  if (lines < 0) {
    ScrollContentBy(direction, true);
    return true;
  }
  for (int i = 0; i < lines; ++i) ScrollContent(direction);
  return true;
}

bool TcxControl::DoMouseWheel(int ADelta, WPARAM AKeyState) {
  // What the wheel changes may run a handler that frees the control.
  TcxObjectLinkScope link(this);
  // Puts the key state back for an outer wheel message when one is handled inside another, but not
  // into a control that has been freed meanwhile.
  struct TKeyStateScope {
    WPARAM& State;
    WPARAM Saved;
    const TcxObjectLinkScope& Link;
    ~TKeyStateScope() {
      if (Link.Alive()) State = Saved;
    }
  } keyState{FWheelKeyState, FWheelKeyState, link};
  FWheelKeyState = AKeyState;
  return HandleMouseWheel(ADelta);
}

void TcxControl::WMMouseWheel(TMessage& Message) {
  if (!DoMouseWheel(short(HIWORD(Message.WParam)), LOWORD(Message.WParam))) {
    TVK_INHERITED(Message);
    return;
  }
  Message.Result = 1;
}

POINT TcxControl::GetMouseCursorClientPos() { return ScreenToClient(SafeGetCursorPos()); }

void TcxControl::InvalidateRect(const RECT& R, bool AEraseBackground) {
  if (HandleAllocated()) ::InvalidateRect(Handle(), &R, AEraseBackground);
}

void TcxControl::InvalidateRgn(TcxRegion* ARegion, bool AEraseBackground) {
  if (HandleAllocated() && ARegion && !ARegion->IsEmpty()) ::InvalidateRgn(Handle(), ARegion->Handle(), AEraseBackground);
}

void TcxControl::InvalidateWithChildren() {
  if (HandleAllocated()) RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_NOERASE);
}

void TcxControl::UpdateWithChildren() {
  if (HandleAllocated()) RedrawWindow(Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void TcxControl::PostMouseMove() { PostMouseMove(GetMouseCursorClientPos()); }

void TcxControl::PostMouseMove(POINT AMousePos) {
  // Skipped while a window of this thread has the mouse captured, as moves then belong to that
  // window. The message makes the control look at the cursor again after its content changed under
  // a resting mouse.
  if (HandleAllocated() && !GetCapture())
    PostMessageW(Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(WORD(short(AMousePos.x)), WORD(short(AMousePos.y))));
}

void TcxControl::ScrollWindow(int DX, int DY, const RECT& AScrollRect) {
  // The drag picture must be off the screen before the pixels are moved, or the scroll would copy
  // it along with the content. The hider shows it again at the end.
  TcxDragImageHider hider(*this);
  if (HandleAllocated())
    ScrollWindowEx(Handle(), DX, DY, &AScrollRect, nullptr, nullptr, nullptr, SW_INVALIDATE | SW_ERASE);
}

bool TcxControl::IsMouseInPressedArea(int X, int Y) const { return IsPointInDragArea(FMouseDownPos, X, Y); }

bool TcxControl::AcceptMousePosForClick(int X, int Y) const { return IsMouseInPressedArea(X, Y); }

bool TcxControl::CanFocusEx() const {
  if (!CanFocus()) return false;
  TCustomForm* form = GetParentForm(const_cast<TcxControl*>(this));
  // CanFocus answers for the control; the form around it may still be hidden or disabled, and then
  // the focus could not be given either. A control without a form passes on its own account.
  return !form || (form->CanFocus() && form->Enabled() && form->Visible());
}

bool TcxControl::CanFocusOnClick() {
  return !(ComponentState() & csDesigning) && FFocusOnClick && MayFocus() && CanFocus();
}

void TcxControl::AddFontListener(IcxFontListener* AListener) { FFontListenerList.push_back(AListener); }

void TcxControl::RemoveFontListener(IcxFontListener* AListener) {
  std::erase(FFontListenerList, AListener);
}

// Looks for the shortcut in the menu of this control and then in those of its parents, so a grid's
// menu also works from a control on it. A parent that is not a TcxControl is passed over, not
// taken as the end.
bool TcxControl::IsPopupMenuShortCut(TMessage& Message) {
  if (ComponentState() & csDesigning) return false;
  for (TControl* control = this; control; control = control->Parent()) {
    auto* cx = dynamic_cast<TcxControl*>(control);
    if (!cx || !cx->FPopupMenu) continue;
    if (auto* menu = Supports<IcxPopupMenu>(cx->FPopupMenu, IID_IcxPopupMenu)) {
      if (menu->IsShortCut(Message)) return true;
    } else if (auto* popup = dynamic_cast<TPopupMenu*>(cx->FPopupMenu)) {
      if (popup->IsShortCut(Message)) return true;
    }
  }
  return false;
}

bool TcxControl::DoShowPopupMenu(TComponent* AMenu, int X, int Y) {
  if (!AMenu) return false;
  // The interface is tried before the class, as a menu may have both. A menu of the class library
  // is also told which control it opens for.
  if (auto* menu = Supports<IcxPopupMenu>(AMenu, IID_IcxPopupMenu)) {
    menu->Popup(X, Y);
    return true;
  }
  if (auto* menu = dynamic_cast<TPopupMenu*>(AMenu)) {
    menu->SetPopupComponent(this);
    menu->Popup(X, Y);
    return true;
  }
  return false;
}

void TcxControl::WMContextMenu(TMessage& Message) {
  // The shorts keep the sign: on a screen left of the main one the coordinates are negative. The
  // pair (-1, -1) means the keyboard and must not be converted to client coordinates, or
  // HandleContextPopup would not recognise it.
  POINT p{short(LOWORD(Message.LParam)), short(HIWORD(Message.LParam))};
  const bool fromKeyboard = p.x == -1 && p.y == -1;
  bool handled = false;
  HandleContextPopup(fromKeyboard ? p : ScreenToClient(p), handled);
  if (handled)
    Message.Result = 1;
  else
    TVK_INHERITED(Message);
}

void TcxControl::HandleContextPopup(POINT AMousePos, bool& AHandled) {
  // A keyboard request carries (-1, -1): the menu opens at the client origin.
  const bool fromKeyboard = AMousePos.x == -1 && AMousePos.y == -1;
  const POINT p = ClientToScreen(fromKeyboard ? POINT{0, 0} : AMousePos);
  // The spell checker comes first and may show its own menu in place of the control's. If it does,
  // the request is done.
  if (const auto& checker = SpellCheckerService(); checker && checker->QueryPopup(FPopupMenu, p)) {
    AHandled = true;
    return;
  }
  AHandled = DoShowPopupMenu(FPopupMenu, p.x, p.y);
}

void TcxControl::WMGetDlgCode(TMessage& Message) {
  LRESULT code = 0;
  if (FKeys & kAll) code |= DLGC_WANTALLKEYS;
  if (FKeys & kArrows) code |= DLGC_WANTARROWS;
  if (FKeys & kChars) code |= DLGC_WANTCHARS;
  // With Ctrl held the Tab key is not claimed, so Ctrl+Tab remains available to move out of a
  // control that uses Tab itself.
  if ((FKeys & kTab) && !cxControlSystemQueries().CtrlDown()) code |= DLGC_WANTTAB;
  Message.Result = code;
}

// Shortcuts of the popup menus come first, then the end of a library drag, and only then the
// ordinary key handling.
void TcxControl::CNKeyDown(TMessage& Message) {
  if (IsPopupMenuShortCut(Message)) {
    Message.Result = 1;
  } else if (FDragAndDropState != ddsNone) {
    // Any key ends a library drag, not dropped.
    FinishDragAndDrop(false);
    Message.Result = 1;
  } else {
    TVK_INHERITED(Message);
  }
}

void TcxControl::CNSysKeyDown(TMessage& Message) {
  if (IsPopupMenuShortCut(Message))
    Message.Result = 1;
  else
    TVK_INHERITED(Message);
}

void TcxControl::CancelMouseOperations() {
  FMouseButtonPressed = false;
  SetMouseCaptureObject(nullptr);
}

void TcxControl::WMNCCalcSize(TMessage& Message) {
  TVK_INHERITED(Message);
  // Posted, not called: the system is in the middle of calculating the frame here, and resizing
  // the bars would change the layout during it.
  if (HandleAllocated()) PostMessageW(Handle(), WM_CX_NCSIZECHANGED, 0, 0);
}

// Somebody else took the mouse. A library drag cannot go on without it and ends undropped, and
// then the capture object is told.
void TcxControl::CaptureLost() {
  FinishDragAndDrop(false);
  CancelMouseOperations();
}

void TcxControl::CMFontChanged(TMessage& Message) {
  TVK_INHERITED(Message);
  if (auto* sink = Supports<IcxControlFontSink>(this, IID_IcxControlFontSink)) sink->HandleFontChange(&Font());
  // A listener may remove and free others: only those still listed are told.
  TellListed(FFontListenerList, TListOrder::FirstToLast,
             [this](IcxFontListener* listener) { listener->Changed(this, &Font()); });
  Invalidate();
}

void TcxControl::LookAndFeelChanged(TcxLookAndFeel*, TcxLookAndFeelValues) {}

void TcxControl::FocusChanged() { CallNotifyEventIfAssigned(OnFocusChanged, this); }

void TcxControl::CursorChanged() {
  // MouseMove sets a cursor for the part under the mouse and raises the flag while it does. Such a
  // cursor is temporary and must not become the default.
  if (!FShowingCurrentCursor) FDefaultCursor = Cursor();
}

// Goes through a message with 0 in WParam, which means the control itself has changed.
// CMInvalidate sends 1 to the parent to say that just a child did.
void TcxControl::Invalidate() { Perform(CM_INVALIDATE, 0, 0); }

void TcxControl::CMInvalidate(TMessage& Message) {
  if (!HandleAllocated() || (ComponentState() & csDestroying)) return;
  // The notice climbs to the top through the parents. They see WParam 1 and pass it on, but do not
  // invalidate their own windows, so one control's change does not repaint the whole form.
  if (TWinControl* parent = Parent()) parent->Perform(CM_INVALIDATE, 1, 0);
  if (Message.WParam != 0) return;
  ::InvalidateRect(Handle(), nullptr, !(ControlStyle() & csOpaque));
  if (!HasTransparency()) return;
  // A transparent child shows part of this control behind it and would keep the old background
  // without a repaint.
  for (int i = 0; i < ControlCount(); ++i)
    if (TControl* child = Controls(i); IsControlTransparent(child)) child->Invalidate();
}

void TcxControl::CMCursorChanged(TMessage& Message) {
  CursorChanged();
  TVK_INHERITED(Message);
}

void TcxControl::CreateWnd() {
  ApplyDragImageStyle();
  TCustomControl::CreateWnd();
  if (!HandleAllocated()) return;  // a handler moved it where no window is made yet
  if (FHScrollBar) {
    for (TCustomControl* child : {static_cast<TCustomControl*>(FHScrollBar.get()),
                                  static_cast<TCustomControl*>(FVScrollBar.get()),
                                  static_cast<TCustomControl*>(FSizeGrip.get())}) {
      // Done again for each new window of the control, so that the bars and the grip have windows
      // in it before InitControl can use them.
      child->SetParent(this);
      child->HandleNeeded();
    }
  }
  InitControl();
}

void TcxControl::WndProc(TMessage& Message) {
  TcxObjectLinkScope link(this);
  // The flag is up exactly while the right button's release is handled, so code called from there
  // can tell. It is not lowered if the control is freed or being destroyed by then.
  if (Message.Msg == WM_RBUTTONUP) FMouseRightButtonReleased = true;
  if (IsOwnAutomaticDragPress(Message)) {
    // The control takes the press itself (focus, MouseDown, its own drag
    // detection) instead of the class library's automatic drag start.
    DoubleClickAsPress(Message);
    SetControlState(ControlState() | csLButtonDown);
    struct TClearLButtonDown {
      TcxObjectLinkScope& Link;
      TcxControl* Control;
      ~TClearLButtonDown() {
        if (Link.Alive()) Control->SetControlState(Control->ControlState() & ~csLButtonDown);
      }
    } clear{link, this};
    // Dispatch leads straight to the message handlers and goes around the inherited WndProc, where
    // the automatic drag would begin. The button state set before it is what the inherited code
    // would have kept.
    Dispatch(Message);
  } else {
    TCustomControl::WndProc(Message);
  }
  // The message may have freed the control or started its destruction, and the steps below would
  // then work on an object that is no longer whole.
  if (!link.Alive() || (ComponentState() & csDestroying)) return;
  switch (Message.Msg) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS: FocusChanged(); break;
    case WM_RBUTTONUP: FMouseRightButtonReleased = false; break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
      const POINT p = ControlBaseMessagePoint(this, Message.LParam);
      const TMouseButton button = Message.Msg == WM_LBUTTONDOWN   ? TMouseButton::mbLeft
                                  : Message.Msg == WM_RBUTTONDOWN ? TMouseButton::mbRight
                                                                  : TMouseButton::mbMiddle;
      AfterMouseDown(button, p.x, p.y);
      break;
    }
    default: break;
  }
}

bool TcxControl::IsOwnAutomaticDragPress(TMessage& Message) {
  if (Message.Msg != WM_LBUTTONDOWN && Message.Msg != WM_LBUTTONDBLCLK) return false;
  // In design mode the press belongs to the designer, and during a drag no second one starts.
  if (DragMode() != TDragMode::dmAutomatic || (ComponentState() & csDesigning) || Dragging()) return false;
  // A press on a child graphic control stays that child's.
  const POINT p = ControlBaseMessagePoint(this, Message.LParam);
  return ControlAtPos(p, false) == nullptr;
}

// Runs after the press has been handled. If the mouse is no longer captured, the handler released
// it or opened something, and no drag is looked for.
void TcxControl::AfterMouseDown(TMouseButton AButton, int X, int Y) {
  if (AButton == TMouseButton::mbMiddle) {
    RunContentAutoScroll();
    return;
  }
  if (AButton != TMouseButton::mbLeft || DragMode() != TDragMode::dmAutomatic || !MouseCapture() || !HandleAllocated()) return;
  if ((ComponentState() & csDesigning) || !CanDrag(X, Y)) return;
  // The wait has already passed the drag threshold, so the drag begins at once instead of
  // measuring the distance again. The other two outcomes leave a plain click or a cancelled press.
  if (DetectDragStart(Handle(), ClientToScreen(POINT{X, Y})) == 1) BeginDrag(true);
}

const wchar_t* GetAutoScrollAnchorBitmapName(bool ACanScrollHorz, bool ACanScrollVert) {
  if (ACanScrollHorz && ACanScrollVert) return L"CX_FULLSCROLLBITMAP";
  // Called with at least one direction that can scroll; RunContentAutoScroll returns earlier if
  // there is none.
  return ACanScrollVert ? L"CX_VERSCROLLBITMAP" : L"CX_HORSCROLLBITMAP";
}

TCursor GetAutoScrollCursor(TcxDirection ADirection, bool ACanScrollHorz, bool ACanScrollVert) {
  // The cursor shows the direction while the content moves, and the possible directions while the
  // mouse is in the dead zone.
  switch (ADirection) {
    case dirLeft: return 2107;
    case dirRight: return 2105;
    case dirUp: return 2104;
    case dirDown: return 2106;
    default: break;
  }
  if (ACanScrollHorz && ACanScrollVert) return 2101;
  return ACanScrollHorz ? 2102 : 2103;
}

TcxAutoScrollAnchor::TcxAutoScrollAnchor(HWND AOwner, const wchar_t* ABitmapName, POINT ACentre) {
  FBitmap = static_cast<HBITMAP>(LoadImageW(ClassLibraryInstance(), ABitmapName, IMAGE_BITMAP, 0, 0, 0));
  BITMAP info{};
  if (FBitmap && GetObjectW(FBitmap, sizeof info, &info)) FSize = {info.bmWidth, info.bmHeight};
  // The window is centred on the cursor, half its size to the left and above. Without the bitmap
  // the size is zero, and the object still works as an anchor without a picture.
  FWnd = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, L"STATIC", L"", WS_POPUP, ACentre.x - FSize.cx / 2,
                         ACentre.y - FSize.cy / 2, FSize.cx, FSize.cy, AOwner, nullptr, nullptr, nullptr);
  if (!FWnd) return;
  // One is added because the region leaves out its right and bottom edge; Paint uses the same
  // ellipse for the frame, so the line follows the shape.
  SetWindowRgn(FWnd, CreateEllipticRgn(0, 0, FSize.cx + 1, FSize.cy + 1), FALSE);  // the window owns the region
  SetWindowPos(FWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  Paint();
}

TcxAutoScrollAnchor::~TcxAutoScrollAnchor() {
  if (FWnd) DestroyWindow(FWnd);
  if (FBitmap) DeleteObject(FBitmap);
}

void TcxAutoScrollAnchor::Paint() {
  if (!FWnd) return;
  TWindowDC dc(FWnd, true);
  if (!dc) return;
  if (FBitmap) {
    TCompatibleDC source(dc);
    HGDIOBJ old = SelectObject(source, FBitmap);
    BitBlt(dc, 0, 0, FSize.cx, FSize.cy, source, 0, 0, SRCCOPY);
    SelectObject(source, old);
  }
  HRGN ellipse = CreateEllipticRgn(0, 0, FSize.cx + 1, FSize.cy + 1);
  FrameRgn(dc, ellipse, GetSysColorBrush(COLOR_WINDOWTEXT), 1, 1);
  DeleteObject(ellipse);
}

namespace {

// Covers the mouse messages from the left press to the horizontal wheel with one gap:
// WM_MBUTTONUP, which the loop judges by whether the mouse has left the anchor.
bool IsAutoScrollEndingButton(UINT AMsg) {
  return (AMsg >= WM_LBUTTONDOWN && AMsg <= WM_MBUTTONDOWN) || (AMsg >= WM_MBUTTONDBLCLK && AMsg <= WM_MOUSEHWHEEL);
}

}  // namespace

// Scrolls with the middle button in a message loop of its own. Mouse moves set direction and
// speed, and a timer does the scrolling. The loop ends on a click or wheel, Escape, the loss of
// the capture or the end of the control.
void TcxControl::RunContentAutoScroll() {
  const bool horz = FHScrollBar && FHScrollBar->Visible();
  const bool vert = FVScrollBar && FVScrollBar->Visible();
  if ((!horz && !vert) || !HandleAllocated() || FIsScrollingContent) return;
  TcxObjectLinkScope link(this);
  FIsScrollingContent = true;
  const HWND wnd = Handle();
  const POINT centre = SafeGetCursorPos();
  // Capture, timer, cursor and flag are given back however the loop ends.
  struct TAutoScrollEnd {
    TcxObjectLinkScope& Link;
    TcxControl* Control;
    HWND Wnd;
    UINT_PTR Timer = 0;
    TCursor Cursor = Screen().Cursor();
    ~TAutoScrollEnd() {
      if (GetCapture() == Wnd) ReleaseCapture();
      if (Timer) KillTimer(nullptr, Timer);
      Screen().SetCursor(Cursor);
      if (Link.Alive()) Control->FIsScrollingContent = false;
    }
  } end{link, this, wnd};
  UINT_PTR& timer = end.Timer;
  {
    // On a popup window the anchor belongs to the popup's owner, not to the popup.
    TcxAutoScrollAnchor anchor(cxGetPopupOwnerWindow(wnd), GetAutoScrollAnchorBitmapName(horz, vert), centre);
    TcxDirection direction = dirNone;
    int speed = 1, counter = 0;
    bool leftAnchor = false;
    POINT last = centre;
    Screen().SetCursor(GetAutoScrollCursor(direction, horz, vert));
    // The timer has no window, so its messages come with a null window and are known by the
    // number. It is stored in the end object at once, which stops it on any way out.
    timer = SetTimer(nullptr, 0, 20, nullptr);
    SetCapture(wnd);
    MSG msg;
    for (bool running = true; running && link.Alive() && GetCapture() == wnd;) {
      const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
      if (got == -1) break;
      if (got == 0) {
        PostQuitMessage(int(msg.wParam));
        break;
      }
      if (msg.message == WM_PAINT && msg.hwnd == anchor.Handle()) {
        // The anchor was painted when it was made. Its paint messages are just marked as done,
        // since the window's own class would draw over the picture.
        ValidateRect(anchor.Handle(), nullptr);
        continue;
      }
      if (IsAutoScrollEndingButton(msg.message)) break;  // dropped
      switch (msg.message) {
        case WM_KEYDOWN:
        case WM_KEYUP:
          if (msg.wParam == VK_ESCAPE) running = false;
          break;
        case WM_TIMER:
          // The timer ticks every 20 ms and speed sets how many ticks pass between steps: speed 4
          // scrolls on each 9th tick, 12 on each one. As the speed does not exceed 12, the divisor
          // stays at least 1.
          if (msg.hwnd == nullptr && msg.wParam == timer && ++counter % (13 - speed) == 0 && link.Alive())
            ScrollContent(direction);
          break;
        case WM_MOUSEMOVE: {
          POINT p{short(LOWORD(msg.lParam)), short(HIWORD(msg.lParam))};
          if (msg.hwnd) ::ClientToScreen(msg.hwnd, &p);
          // Windows also sends moves without movement, for example when windows change under the
          // cursor. They leave direction and speed as they are.
          if (p.x == last.x && p.y == last.y) break;
          last = p;
          const TcxAutoScrollStep step = CalculateAutoScrollStep(centre, anchor.Width(), horz, vert, p);
          direction = step.Direction;
          speed = step.Speed;
          leftAnchor = leftAnchor || step.LeftAnchor;
          Screen().SetCursor(GetAutoScrollCursor(direction, horz, vert));
          break;
        }
        // Supports both ways of using it. A click released on the anchor keeps the mode running,
        // and the next click ends it; a button held while the mouse left the anchor ends it on
        // release.
        case WM_MBUTTONUP: running = !leftAnchor; break;
        default: break;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
}

void TcxControl::MouseDown(TMouseButton AButton, TShiftState AShift, int X, int Y) {
  FMouseDownPos = {X, Y};
  TcxObjectLinkScope link(this);
  if (CanFocusOnClickAt(X, Y) && !(AShift & ssDouble)) {
    const RECT before = BoundsRect();
    if (!Focused() && CanFocus()) SetFocus();
    if (!link.Alive()) return;
    TCustomForm* form = GetParentForm(this);
    // The form may already name this control as active while the system's focus is elsewhere, and
    // then the class library's SetFocus changes nothing. The window is given the focus directly.
    if (form && form->ActiveControl() == this && !Focused() && HandleAllocated()) ::SetFocus(Handle());
    if (!Focused() && !AllowUnfocusedMouseDown()) {
      SetMouseCapture(false);
      return;
    }
    if (IsMousePosCorrectionNeeded()) {
      // Getting the focus can move the control, for example when its parent scrolls it into view.
      // A press at x = 10 on a control that went from left 100 to 60 becomes 50, the same point on
      // the screen.
      X += before.left - Left();
      Y += before.top - Top();
      FMouseDownPos = {X, Y};
    }
  }
  if (AButton == TMouseButton::mbLeft && !(AShift & ssDouble)) {
    // A drag the program began ends, not dropped, before the press starts its own.
    if (FDragAndDropState == ddsInProcess) {
      const bool pressHeld = MouseCapture();
      FinishDragAndDrop(false);
      if (!link.Alive()) return;
      if (pressHeld) SetMouseCapture(true);  // the drag's end let go of the press's mouse
    }
    // The control says whether a drag may start at this point. If so, the press is the drag's and
    // the ordinary mouse-down handling is skipped; the drag begins now or after the mouse has left
    // the pressed area.
    if (StartDragAndDrop({X, Y})) {
      if (DragAndDropObject()->ImmediateStart())
        BeginDragAndDrop();
      else {
        WatchDragKeys(this);
        FDragAndDropState = ddsStarting;
      }
      return;
    }
    FinishDragAndDrop(false);
  }
  BeforeMouseDown(AButton, AShift, X, Y);
  if (!link.Alive()) return;
  TCustomControl::MouseDown(AButton, AShift, X, Y);
  if (link.Alive() && MouseCapture()) FMouseButtonPressed = true;
}

void TcxControl::MouseMove(TShiftState AShift, int X, int Y) {
  {
    // Marks the cursor change below as the control's own doing, so that CursorChanged does not
    // store it as the default.
    FShowingCurrentCursor = true;
    TFinally shown([this] { FShowingCurrentCursor = false; });
    SetCursor(GetCurrentCursor(X, Y));
  }
  TcxObjectLinkScope link(this);
  TCustomControl::MouseMove(AShift, X, Y);
  if (!link.Alive()) return;  // its move handler freed it
  // The first move outside the pressed area turns the waiting press into a drag, and the same move
  // is then its first one. If the begin failed or was ended, the state is none and nothing
  // follows.
  if (FDragAndDropState == ddsStarting && !IsMouseInPressedArea(X, Y)) BeginDragAndDrop();
  if (FDragAndDropState == ddsInProcess) {
    bool accepted = false;
    DragAndDrop({X, Y}, accepted);
  }
}

void TcxControl::MouseUp(TMouseButton AButton, TShiftState AShift, int X, int Y) {
  FMouseButtonPressed = false;
  // The drag ends before the release handler runs, so the handler sees a control with the mouse
  // free and no drag. A click that did not become a drag passes through this call without effect.
  FinishDragAndDrop(true);
  SetMouseCaptureObject(nullptr);
  TCustomControl::MouseUp(AButton, AShift, X, Y);
}

// ---- Painting

void TcxControl::WMPaint(TMessage& Message) {
  const TcxControlSystemQueries& system = cxControlSystemQueries();
  // A device context in WParam means somebody wants the picture drawn into it, so no buffer is
  // used. Otherwise the system's buffered paint is preferred when composition is on, then the
  // inherited paint where the control wants it, and last a bitmap of its own.
  if ((!DoubleBuffered() && !system.Win7OrLater()) || Message.WParam)
    PaintNormal(Message);
  else if (system.CompositionOn() && IsBufferedPaintAllowed())
    PaintBuffered(Message);
  else if (UseInheritedPaint())
    TVK_INHERITED(Message);
  else
    PaintOffScreen(Message);
}

void TcxControl::PaintNormal(TMessage& Message) {
  TcxDragImageHider hider(*this);
  TVK_INHERITED(Message);
}

void TcxControl::PaintBuffered(TMessage& Message) {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(Handle(), &ps);
  TFinally endPaint([window = Handle(), &ps] { ::EndPaint(window, &ps); });
  HDC bufferDC = nullptr;
  HPAINTBUFFER buffer = tvk::BeginBufferedPaint(dc, ps.rcPaint, BPBF_TOPDOWNDIB, nullptr, bufferDC);
  if (!buffer) return;
  // Declared after the end of painting, so it runs before it: the buffer is copied to the window
  // while the window's device context is still valid.
  TFinally endBuffer([buffer] { tvk::EndBufferedPaint(buffer, TRUE); });
  Perform(WM_ERASEBKGND, WPARAM(bufferDC), LPARAM(bufferDC));
  Perform(WM_PRINTCLIENT, WPARAM(bufferDC), PRF_CLIENT);
  // GDI drawing leaves the alpha channel at zero, which a composed window would show as
  // transparent. It is set to opaque unless the control has drawn alpha values it wants to keep.
  if (!KeepsPaintAlpha()) tvk::BufferedPaintSetAlpha(buffer, &ps.rcPaint, 255);
  Message.Result = 0;
}

void TcxControl::PaintOffScreen(TMessage& Message) {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(Handle(), &ps);
  TFinally endPaint([window = Handle(), &ps] { ::EndPaint(window, &ps); });
  const RECT r = ps.rcPaint;
  const int width = r.right - r.left, height = r.bottom - r.top;
  if (width <= 0 || height <= 0) return;
  HDC memDC = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
  const HGDIOBJ old = SelectObject(memDC, bitmap);
  TFinally freeBuffer([memDC, bitmap, old] {
    SelectObject(memDC, old);
    DeleteObject(bitmap);
    DeleteDC(memDC);
  });
  // The buffer covers just the part to be painted, while the drawing code works in client
  // coordinates. For a part starting at (50, 20) this shift puts that point on the buffer's first
  // pixel, and the copy below uses the same coordinates on both sides.
  SetWindowOrgEx(memDC, r.left, r.top, nullptr);
  Perform(WM_ERASEBKGND, WPARAM(memDC), LPARAM(memDC));
  // With the buffer's context in WParam this is a request to paint into it, so PaintNormal does
  // not begin a paint of its own on the window.
  TMessage inner{WM_PAINT, WPARAM(memDC), 0, 0};
  PaintNormal(inner);
  BitBlt(dc, r.left, r.top, width, height, memDC, r.left, r.top, SRCCOPY);
  Message.Result = 0;
}

void TcxControl::WMEraseBkgnd(TMessage& Message) {
  const bool own = Message.WParam == WPARAM(Message.LParam);
  if (own || NeedsEraseBackground()) {
    // A double-buffered control paints its background into the buffer; erasing on the window
    // itself would flicker. The system's erase is answered as done without drawing.
    if (!(DoubleBuffered() && !own)) {
      HDC dc = reinterpret_cast<HDC>(Message.WParam);
      int state = 0;
      // The state of the device context is saved and restored around the erase, so clipping or an
      // origin changed there does not affect the painting that follows.
      WithinBracket([&] { state = ::SaveDC(dc); }, [&] { ::RestoreDC(dc, state); }, [&] { EraseBackground(dc); });
    }
    Message.Result = 1;
  } else {
    Message.Result = 0;
  }
}

void TcxControl::EraseBackground(HDC DC) {
  RECT r = ClientRect();
  // With themes on, the parent's background is drawn, so a pattern or gradient goes on under the
  // control. Without a parent, themes or a canvas the control's own colour fills the area.
  if (ThemeServices().ThemesEnabled() && Parent()) {
    TcxPaintCanvas* canvas = GetPaintCanvas();
    if (canvas) {
      WithinBracket([&] { canvas->BeginPaint(DC); }, [&] { canvas->EndPaint(); },
                    [&] { DrawControlParentBackground(this, *canvas, r); });
      return;
    }
  }
  HBRUSH brush = CreateSolidBrush(ColorToRGB(Color()));
  FillRect(DC, &r, brush);
  DeleteObject(brush);
}

void TcxControl::Paint() {
  // A frozen picture replaces the whole painting, including that of descendants in DoPaint.
  if (!PaintFrozenImage(this, this, *ActiveCanvas())) DoPaint();
}

bool PaintFrozenImage(TObject* AProvider, TWinControl* AControl, TcxCanvas& ACanvas) {
  // False at any missing link, whether interface, picture or control, tells the caller to paint as
  // usual. Nothing has been drawn by then.
  auto* provider = AProvider ? Supports<IcxFrozenImageProvider>(AProvider, IID_IcxFrozenImageProvider) : nullptr;
  TcxBitmap* image = provider ? provider->GetFrozenImage() : nullptr;
  TWinControl* frozen = image ? provider->GetFrozenControl() : nullptr;
  if (!frozen || !AControl) return false;
  POINT origin{0, 0};
  // Another control's picture: the part under AControl, by their windows' positions.
  if (frozen != AControl) {
    if (!frozen->HandleAllocated() || !AControl->HandleAllocated()) return false;
    // The offset of AControl inside the frozen control, in pixels of the picture. A bar at (181,
    // 2) in the control takes its pixels from there.
    origin = frozen->ScreenToClient(AControl->ClientToScreen(POINT{0, 0}));
  }
  BitBlt(ACanvas.Handle(), 0, 0, AControl->Width(), AControl->Height(), image->cxCanvas().Handle(), origin.x,
         origin.y, SRCCOPY);
  return true;
}

void TcxControl::DoPaint() {
  if (FBorderStyle == cxcbsDefault) {
    LookAndFeelPainter()->DrawBorder(*FCanvas, Bounds());
    // After the border is drawn the canvas is limited to the area inside it, so a descendant that
    // paints its content next cannot draw over the border or the bars.
    FCanvas->IntersectClipRect(ClientBounds());
  }
  UpdateInternalControlsState();
}

TVK_MESSAGE_MAP(TcxControl, {WM_PAINT, &TcxControl::WMPaint}, {WM_ERASEBKGND, &TcxControl::WMEraseBkgnd},
                {CM_CURSORCHANGED, &TcxControl::CMCursorChanged}, {CM_INVALIDATE, &TcxControl::CMInvalidate},
                {WM_GETDLGCODE, &TcxControl::WMGetDlgCode}, {WM_CONTEXTMENU, &TcxControl::WMContextMenu},
                {WM_NCCALCSIZE, &TcxControl::WMNCCalcSize},
                {CM_FONTCHANGED, &TcxControl::CMFontChanged}, {CN_KEYDOWN, &TcxControl::CNKeyDown},
                {CN_SYSKEYDOWN, &TcxControl::CNSysKeyDown},
                {WM_MOUSEWHEEL, &TcxControl::WMMouseWheel}, {WM_CX_NCSIZECHANGED, &TcxControl::CMNCSizeChanged})

}  // namespace tvk
