/*
 * Closes open popup windows when something happens around them: a press outside, the owner hiding,
 * the application losing activation, or a close or destroy message. Sent messages arrive in one
 * hook and go on to the Handle functions, retrieved messages are filtered for system keys in a
 * second, and mouse presses go through a third to HandleOutsideMouseClick, whose false answer
 * swallows the press. All share one list of open popups in the order they were added, so its back
 * is the newest. cxContainerUnitStart has to run before a popup is registered, because adding
 * without a list does nothing.
 */
#include "cxContainerHooks.h"

#include "Application.h"
#include "ClassRegistry.h"
#include "cxContainer.h"
#include "cxControls.h"
#include "dxHooks.h"

#include <algorithm>
#include <memory>

namespace tvk {

namespace {

// Null before cxContainerUnitStart and after cxContainerUnitStop, so code here tests it before
// use. The list does not own its popups: removing an entry or deleting the list frees no window.
std::vector<TcxCustomPopupWindow*>* gPopupWindowList = nullptr;
// True while ClosePopupByClick closes a popup. HandleNCDeactivate then blocks caption deactivation
// for whichever window gets it, not just for an owner form.
bool gPopupHookBusy = false;

bool IsPopupDestroying(TcxCustomPopupWindow* APopup) { return APopup->IsDestroying(); }

TWinControl* PopupOwner(TcxCustomPopupWindow* APopup) { return APopup->OwnerControl(); }

// A popup without an owner answers true as well. A false answer therefore also promises that
// PopupOwner is not null, and callers dereference it on that basis.
bool IsOwnerDestroying(TcxCustomPopupWindow* APopup) {
  TWinControl* owner = PopupOwner(APopup);
  return !owner || owner->IsDestroying();
}

TCustomForm* OwnerForm(TcxCustomPopupWindow* APopup) {
  TWinControl* owner = PopupOwner(APopup);
  return owner ? GetParentForm(owner) : nullptr;
}

bool IsInPopupList(TcxCustomPopupWindow* APopup) {
  return gPopupWindowList &&
         std::find(gPopupWindowList->begin(), gPopupWindowList->end(), APopup) != gPopupWindowList->end();
}

// IsChild does not count a window as its own child, hence the separate equality test. A null
// handle on either side answers false.
bool IsWindowOrChildOf(HWND AParent, HWND AWnd) { return AParent && AWnd && (AParent == AWnd || IsChild(AParent, AWnd)); }

// Raises a counter for the scope (restored also when a close fails).
using TScopedRaise = TCountScope<int>;

// The popups now open; closing one changes the list, so scans work on copies.
std::vector<TcxCustomPopupWindow*> PopupsNow() { return gPopupWindowList ? *gPopupWindowList : std::vector<TcxCustomPopupWindow*>{}; }

// Walks the open popups from the first; AVisit answers whether it asked the
// popup to close. Each popup is asked at most once per event, so one whose
// close is refused or deferred cannot hold the thread; the walk starts again
// from the first only when a close really changed the list.
template <class F>
void AskPopupsOnce(F&& AVisit) {
  // These pointers are only compared, not dereferenced, so an entry may stay here after its popup
  // has gone.
  std::vector<TcxCustomPopupWindow*> asked;
  for (bool restart = true; restart;) {
    restart = false;
    const std::vector<TcxCustomPopupWindow*> popups = PopupsNow();
    for (TcxCustomPopupWindow* popup : popups) {
      if (std::find(asked.begin(), asked.end(), popup) != asked.end()) continue;
      if (!AVisit(popup)) continue;
      asked.push_back(popup);
      // Closing one popup can take others with it. With A, B, C open, if closing B also removes C,
      // the list is now A while the copy still holds C; starting again avoids visiting that stale
      // pointer. Each restart follows a new entry in the asked list, so a fixed set of popups
      // cannot loop forever.
      if (PopupsNow() != popups) {
        restart = true;
        break;
      }
    }
  }
}

void HandleDestroy(HWND AWnd) {
  for (TcxCustomPopupWindow* popup : PopupsNow()) {
    if (IsPopupDestroying(popup) || !popup->HandleAllocated() || popup->Handle() != AWnd) continue;
    popup->Close();
    // A popup still in the list did not close, so the application goes on running.
    if (!IsInPopupList(popup) && !IsPopupDestroying(popup) && popup->TerminateOnDestroy) Application().Terminate();
    return;
  }
}

void HandleClose(HWND AWnd) {
  for (TcxCustomPopupWindow* popup : PopupsNow()) {
    if (IsPopupDestroying(popup) || !popup->HandleAllocated() || popup->Handle() != AWnd) continue;
    // Looked up before the popup closes, while the owner has just been checked. It stays null for
    // a popup without its own activation, and then nothing is forwarded.
    HWND topLevel = nullptr;
    if (popup->OwnActivation && !IsOwnerDestroying(popup) && PopupOwner(popup)->HandleAllocated())
      topLevel = GetTopLevelAncestor(PopupOwner(popup)->Handle());
    if (popup->CloseQuery()) popup->ClosePopup();
    // The close request moves on to the owner's top-level window only once the popup has left the
    // list; a refused CloseQuery normally keeps it there and ends the matter.
    if (topLevel && !IsInPopupList(popup)) SendMessageW(topLevel, WM_CLOSE, 0, 0);
    return;
  }
  // Reached when the message was for a window other than a listed popup. The first popup without
  // its own activation and with a living owner decides: it closes if its form is the one being
  // closed or has no window, and later popups are not looked at.
  for (TcxCustomPopupWindow* popup : PopupsNow()) {
    if (popup->OwnActivation || IsOwnerDestroying(popup)) continue;
    TCustomForm* form = OwnerForm(popup);
    if (!form || !form->HandleAllocated() || form->Handle() == AWnd) popup->ClosePopup();
    return;
  }
}

// The owner hides: its popup and every newer one close, newest first.
void HandleHide(HWND AWnd) {
  std::vector<TcxCustomPopupWindow*> popups = PopupsNow();
  for (std::size_t i = popups.size(); i-- > 0;) {
    TcxCustomPopupWindow* popup = popups[i];
    if (IsPopupDestroying(popup) || IsOwnerDestroying(popup)) continue;
    if (!PopupOwner(popup)->HandleAllocated() || PopupOwner(popup)->Handle() != AWnd) continue;
    // With A, B, C open and the owner of B hiding, i is 1 and j runs 2, 1: C closes, then B, and A
    // stays. Membership is tested each time because closing C may already have removed B.
    for (std::size_t j = popups.size(); j-- > i;)
      if (IsInPopupList(popups[j])) popups[j]->ClosePopup();
    return;
  }
}

void HandleOwnerPosChanged(HWND AWnd) {
  AskPopupsOnce([AWnd](TcxCustomPopupWindow* popup) {
    if (IsPopupDestroying(popup) || !popup->HandleAllocated() || IsOwnerDestroying(popup)) return false;
    TWinControl* owner = PopupOwner(popup);
    // A move or resize that leaves the owner visible is ignored. IsWindowVisible also answers
    // false when a parent of the owner is hidden.
    if (!owner->HandleAllocated() || owner->Handle() != AWnd || IsWindowVisible(AWnd)) return false;
    popup->ClosePopup();
    return true;
  });
}

void HandleDeactivateApp() {
  AskPopupsOnce([](TcxCustomPopupWindow* popup) {
    // HandleNCDeactivate has been holding the form's caption active, so it must now be told to go
    // inactive. The message is posted because posted messages do not pass through the hook for
    // sent ones, where it would be blocked again.
    if (TCustomForm* form = OwnerForm(popup); form && form->HandleAllocated())
      PostMessageW(form->Handle(), WM_NCACTIVATE, 0, 0);
    if (popup->OwnActivation && popup->IsActive()) return false;
    // A disabled popup stays open, as happens while a modal dialog runs on top of it.
    if (popup->HandleAllocated() && !IsWindowEnabled(popup->Handle())) return false;
    // Read before the close, so that the popup itself need not be touched afterwards.
    TWinControl* owner = PopupOwner(popup);
    popup->ClosePopup();
    // The owner drew itself focused while its popup was open.
    if (auto* container = dynamic_cast<TcxContainer*>(owner); container && !container->IsDestroying())
      container->InnerControlFocusChanged();
    return true;
  });
}

// The owner form keeps its active caption while its popup is open.
void HandleNCDeactivate(HWND AWnd) {
  TdxMessagesController* controller = GetMessagesController();
  if (!controller || controller->BlockPending()) return;
  if (gPopupHookBusy) {
    controller->BlockMessage(AWnd);
    return;
  }
  for (TcxCustomPopupWindow* popup : PopupsNow()) {
    if (IsPopupDestroying(popup)) continue;
    TCustomForm* form = OwnerForm(popup);
    if (form && form->HandleAllocated() && form->Handle() == AWnd) {
      controller->BlockMessage(AWnd);
      return;
    }
  }
}

// The second press of a quick pair arrives as a double-click message instead of a down message, so
// both kinds are listed. Wheel and extra-button messages answer false and leave popups open.
bool IsMouseDownMessage(WPARAM AMsg) {
  switch (AMsg) {
    case WM_NCLBUTTONDOWN: case WM_NCLBUTTONDBLCLK: case WM_NCRBUTTONDOWN: case WM_NCRBUTTONDBLCLK:
    case WM_NCMBUTTONDOWN: case WM_NCMBUTTONDBLCLK: case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK: case WM_MBUTTONDOWN: case WM_MBUTTONDBLCLK:
      return true;
    default:
      return false;
  }
}

// The click closes APopup. AResult is the answer so far (false: the click is
// already swallowed, and the popup is not asked again); answers the new one.
bool ClosePopupByClick(TcxCustomPopupWindow* APopup, HWND AWnd, UINT AMsg, POINT P, bool AResult) {
  TWinControl* owner = PopupOwner(APopup);
  bool result = AResult;
  // Cleared for a press inside the owner's click bounds, where SwallowsClosingClick has already
  // been called, so the popup is not asked twice about one press.
  bool ask = true;
  bool ownerPress = false;
  if (owner && owner->HandleAllocated() && IsWindowOrChildOf(owner->Handle(), AWnd) &&
      (AMsg == WM_LBUTTONDOWN || AMsg == WM_LBUTTONDBLCLK)) {
    RECT bounds = APopup->GetOwnerClickBounds();
    if (PtInRect(&bounds, P)) {
      ownerPress = true;
      // Only raised here; clearing it is the popup's own business.
      if (APopup->SwallowsClosingClick(AWnd, AMsg, P, KeyboardShiftState())) APopup->OwnerRectClicked = true;
      // The popup's wish to swallow an owner press is recorded in OwnerRectClicked alone; the
      // press itself still goes to the owner unless an earlier popup swallowed it.
      ask = false;
    }
  }
  // Both scopes must cover ClosePopup: the flag for deactivations caused by the close, the counter
  // for code that looks at the close lock. The popup object has to outlive this function's close,
  // since its counter is lowered at the end.
  TValueScope busy(gPopupHookBusy, true);
  TScopedRaise lock(APopup->CloseLockCount);
  if (result && ask) result = !APopup->SwallowsClosingClick(AWnd, AMsg, P, KeyboardShiftState());
  APopup->ClosePopup();
  // A press on the owner's button reaches the owner only while it can take it.
  if (ownerPress && (!owner || owner->IsDestroying() || !owner->Visible() ||
                     (owner->HandleAllocated() && !IsWindowVisible(owner->Handle()))))
    result = false;
  return result;
}

}  // namespace

// ---- TcxCustomPopupWindow

void TcxCustomPopupWindow::SetOwnerControl(TWinControl* AControl) {
  if (FOwnerControl == AControl) return;
  if (FOwnerControl) FOwnerControl->RemoveFreeNotification(this);
  FOwnerControl = AControl;
  // Registering for the owner's free notification is what lets Notification clear the pointer when
  // the owner is freed first. The popup then counts as having a destroyed owner.
  if (FOwnerControl) FOwnerControl->FreeNotification(this);
}

bool TcxCustomPopupWindow::IsActive() { return HandleAllocated() && GetActiveWindow() == Handle(); }

void TcxCustomPopupWindow::Notification(TComponent* AComponent, TOperation AOperation) {
  TForm::Notification(AComponent, AOperation);
  if (AOperation == TOperation::opRemove && AComponent == FOwnerControl) FOwnerControl = nullptr;
}

// ---- Windows of controls and popups

bool IsWindowOnControlForm(TComponent* AComponent, HWND AWnd) {
  // A null component and one that is not a control both end up with no form and answer false.
  auto* control = dynamic_cast<TControl*>(AComponent);
  TCustomForm* form = control ? GetParentForm(control) : nullptr;
  if (!form || !form->HandleAllocated() || !AWnd) return false;
  if (IsWindowOrChildOf(form->Handle(), AWnd)) return true;
  // Only a form without a parent control goes on to the outermost window; a nested form is judged
  // by its own window alone.
  if (form->Parent()) return false;
  // A form placed in a window of another owner: that window's outermost host counts too.
  HWND host = GetAncestor(form->Handle(), GA_ROOT);
  return host && host != form->Handle() && IsWindowOrChildOf(host, AWnd);
}

// The control's own window does not count as inside it. The search goes from real child windows to
// child controls, recursively, and then to open popups, so a popup opened by a nested control is
// found through that control.
bool IsWindowInsideControl(TWinControl* AControl, HWND AWnd) {
  if (!AControl || !AWnd || !AControl->HandleAllocated() || AWnd == AControl->Handle()) return false;
  if (IsChild(AControl->Handle(), AWnd)) return true;
  for (int i = 0; i < AControl->ControlCount(); ++i) {
    auto* child = dynamic_cast<TWinControl*>(AControl->Controls(i));
    if (child && child->HandleAllocated() && (child->Handle() == AWnd || IsWindowInsideControl(child, AWnd)))
      return true;
  }
  auto* asPopup = dynamic_cast<TcxCustomPopupWindow*>(AControl);
  for (TcxCustomPopupWindow* popup : PopupsNow()) {
    if (!popup->HandleAllocated() || !IsWindowOrChildOf(popup->Handle(), AWnd)) continue;
    TWinControl* owner = popup->OwnerControl();
    if (owner == AControl) return true;
    // When the control is itself a popup, a second popup opened from anything on it counts as
    // inside too.
    if (asPopup && owner && GetParentForm(owner) == asPopup) return true;
  }
  return false;
}

bool OwnsWindowHandle(TWinControl* AControl, HWND AWnd, bool ACheckChildren) {
  if (!AControl || !AControl->HandleAllocated()) return false;
  return AControl->Handle() == AWnd || (ACheckChildren && IsWindowInsideControl(AControl, AWnd));
}

// Climbs until it meets a popup's window and answers the owner's window instead. GetParent gives
// the owner for a top-level popup window, so the climb can leave the window it began in. AWnd
// comes back unchanged if no popup is met or its owner has no handle.
HWND ResolvePopupOwnerWindow(HWND AWnd) {
  for (HWND wnd = AWnd; wnd; wnd = GetParent(wnd)) {
    auto* popup = dynamic_cast<TcxCustomPopupWindow*>(TWinControl::FindControl(wnd));
    if (!popup) continue;
    TWinControl* owner = popup->OwnerControl();
    return owner && owner->HandleAllocated() ? owner->Handle() : AWnd;
  }
  return AWnd;
}

// ---- The list

std::vector<TcxCustomPopupWindow*>* PopupWindowList() { return gPopupWindowList; }

// New popups go to the back, the order HandleHide and the system key filter depend on. Adding a
// listed popup again keeps its place.
void PopupWindowListAdd(TcxCustomPopupWindow* APopup) {
  if (gPopupWindowList && !IsInPopupList(APopup)) gPopupWindowList->push_back(APopup);
}

void PopupWindowListRemove(TcxCustomPopupWindow* APopup) {
  if (gPopupWindowList) std::erase(*gPopupWindowList, APopup);
}

bool PopupHookBusy() { return gPopupHookBusy; }

bool IsOpenPopupWindow(TCustomForm* AForm) {
  return gPopupWindowList && std::ranges::find(*gPopupWindowList, AForm) != gPopupWindowList->end();
}

// Calls must come in pairs, since the count is not held at zero and is also raised by
// ClosePopupByClick.
void ChangePopupCloseLock(TcxCustomPopupWindow* APopup, bool ALock) { APopup->CloseLockCount += ALock ? 1 : -1; }

// ---- The hooks

void ContainerWndProcHook(int Code, WPARAM, LPARAM lParam, LRESULT&) {
  if (Code != HC_ACTION) return;
  auto& call = *reinterpret_cast<CWPSTRUCT*>(lParam);
  // One block at a time: a locked message while one is pending goes through.
  if (TdxMessagesController* controller = GetMessagesController(); controller && !controller->BlockPending())
    controller->BlockLockedMessage(call.hwnd, call.message);
  // Tested only after the locked messages above, because those are blocked whether or not a popup
  // is open.
  if (!gPopupWindowList || gPopupWindowList->empty()) return;
  // For the three messages tested for a zero wParam, zero means hiding, deactivating or drawing
  // the caption inactive; the opposite case needs no work.
  switch (call.message) {
    case WM_DESTROY: HandleDestroy(call.hwnd); break;
    case WM_CLOSE: HandleClose(call.hwnd); break;
    case WM_SHOWWINDOW: if (call.wParam == 0) HandleHide(call.hwnd); break;
    case WM_WINDOWPOSCHANGED: HandleOwnerPosChanged(call.hwnd); break;
    case WM_ACTIVATEAPP: if (call.wParam == 0) HandleDeactivateApp(); break;
    case WM_NCACTIVATE: if (call.wParam == 0) HandleNCDeactivate(call.hwnd); break;
    default: break;
  }
}

void ContainerGetMessageHook(int Code, WPARAM wParam, LPARAM lParam, LRESULT&) {
  // A message that is only peeked at stays in the queue and comes by again, so it is handled just
  // when it is removed.
  if (Code != HC_ACTION || wParam != PM_REMOVE || !gPopupWindowList || gPopupWindowList->empty()) return;
  auto& msg = *reinterpret_cast<MSG*>(lParam);
  if (msg.message != WM_SYSKEYDOWN) return;
  TcxCustomPopupWindow* newest = gPopupWindowList->back();
  if (newest->OwnActivation && newest->IgnoresSysKeys) return;
  // This hook can change a message but not drop it, so a key the newest popup does not pass on
  // becomes WM_NULL, which windows ignore.
  if (!newest->PassesSysKey(LOWORD(msg.wParam))) msg.message = WM_NULL;
}

void ContainerMouseHook(int Code, WPARAM wParam, LPARAM lParam, LRESULT& HookResult) {
  if (Code != HC_ACTION || !IsMouseDownMessage(wParam)) return;
  if (!gPopupWindowList || gPopupWindowList->empty()) return;
  const auto& mouse = *reinterpret_cast<const MOUSEHOOKSTRUCT*>(lParam);
  // A nonzero hook result keeps the press from reaching its target window.
  if (!HandleOutsideMouseClick(mouse.hwnd, UINT(wParam), mouse.pt)) HookResult = 1;
}

bool IsWindowInMDIFamily(TcxCustomPopupWindow* APopup, HWND AWnd) {
  TCustomForm* form = APopup ? OwnerForm(APopup) : nullptr;
  if (!form || !form->HandleAllocated() || !AWnd) return false;
  const HWND child = form->Handle();
  // The owner's form must itself be an MDI child; its parent window is then the MDI client.
  if (!(GetWindowLongPtrW(child, GWL_EXSTYLE) & WS_EX_MDICHILD)) return false;
  const HWND client = GetParent(child);
  if (!client) return false;
  if (AWnd == client) return true;
  // The frame is the client's parent when it is one of this library's forms.
  if (auto* frame = dynamic_cast<TCustomForm*>(TWinControl::FindControl(GetParent(client)));
      frame && IsWindowOrChildOf(frame->Handle(), AWnd))
    return true;
  // Still finds the other MDI children when the frame is not one of this library's forms.
  for (HWND other = GetWindow(client, GW_CHILD); other; other = GetWindow(other, GW_HWNDNEXT))
    if (other != child && (GetWindowLongPtrW(other, GWL_EXSTYLE) & WS_EX_MDICHILD) && IsWindowOrChildOf(other, AWnd))
      return true;
  return false;
}

bool HandleOutsideMouseClick(HWND AWnd, UINT AMsg, POINT P) {
  // True lets the press through. Once a popup turns it false it stays false for the remaining
  // popups, though they are still closed.
  bool result = true;
  AskPopupsOnce([&](TcxCustomPopupWindow* popup) {
    if (popup->OwnActivation && !popup->IsActive()) return false;
    if (popup->HandleAllocated() && IsWindowOrChildOf(popup->Handle(), AWnd)) return false;
    TWinControl* owner = PopupOwner(popup);
    if (!owner) return false;
    auto* ownerPopup = dynamic_cast<TcxCustomPopupWindow*>(GetParentForm(owner));
    // The second test catches popups left behind by their host. If B was opened from a control on
    // popup A and this press closes A, the walk restarts, finds A no longer listed, and closes B
    // wherever the press landed outside B.
    if (IsWindowOnControlForm(owner, AWnd) || (ownerPopup && !IsInPopupList(ownerPopup))) {
      result = ClosePopupByClick(popup, AWnd, AMsg, P, result);
    } else if (IsWindowInMDIFamily(popup, AWnd)) {
      // A click elsewhere in the owner's MDI frame closes the popup too.
      result = result && !popup->SwallowsClosingClick(AWnd, AMsg, P, KeyboardShiftState());
      popup->ClosePopup();
    } else {
      return false;
    }
    return true;
  });
  return result;
}

void InstallContainerHooks() {
  dxSetHook(htWndProc, &ContainerWndProcHook);
  dxSetHook(htGetMessage, &ContainerGetMessageHook);
  dxSetHook(htMouse, &ContainerMouseHook);
}

void RemoveContainerHooks() {
  dxReleaseHook(&ContainerMouseHook);
  dxReleaseHook(&ContainerGetMessageHook);
  dxReleaseHook(&ContainerWndProcHook);
}

void cxContainerUnitStart() {
  IsScrollBarInfoAvailable();  // binds GetScrollBarInfo once
  StartClassGroup(&TControl::StaticClassInfo());
  GroupDescendentsWith(&TcxStyleController::StaticClassInfo(), &TControl::StaticClassInfo());
  // Created before the hooks go in, so they have a list from their first call.
  gPopupWindowList = new std::vector<TcxCustomPopupWindow*>();
  InstallContainerHooks();
  cxPopupOwnerWindowProc = &ResolvePopupOwnerWindow;
}

void cxContainerUnitStop() {
  // Undoes the start in reverse. The hooks must be gone before the list is deleted, and the null
  // pointer turns later adds and removes into no-ops.
  cxPopupOwnerWindowProc = nullptr;
  RemoveContainerHooks();
  delete gPopupWindowList;
  gPopupWindowList = nullptr;
}

}  // namespace tvk
