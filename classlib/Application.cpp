/*
 * Runs the module's boundary with Windows: it pumps messages, lets registered procedures look at
 * the application window's messages first, shares thread-wide mouse and keyboard hooks among many
 * objects, and turns escaped exceptions into a handler call or a message box. Window hooks sit in
 * a keyed list behind one subclass, which is installed with the first hook and removed with the
 * last. Thread hooks follow the same pattern with thread-local lists, so a hook object has to be
 * destroyed on the thread that created it. Both kinds are walked newest first over a copy, because
 * a callback may change the list.
 */
#include "Application.h"
#include "Hints.h"

#include "Dialogs.h"
#include "Lists.h"

#include <algorithm>
#include <type_traits>

namespace tvk {

TApplication& Application() {
  static TApplication application;
  return application;
}

// The count is read afresh on each turn, as freeing one component may free others with it. The
// hint controller goes after the components.
void DestroyApplicationComponents() {
  TApplication& application = Application();
  while (application.ComponentCount() > 0) delete application.Components(application.ComponentCount() - 1);
  DestroyHintController();
}

HWND TApplication::Handle() const { return ApplicationHandle(); }

void TApplication::SetHandle(HWND handle) {
  SetApplicationHandle(handle);
  // Without hooks the new window is left unsubclassed; the first HookMainWindow attaches to it
  // then.
  if (!FWindowHooks.empty()) AttachWindowHooks();
}

int TApplication::HookMainWindow(TWindowHook hook) {
  const int key = ++FNextHookKey;
  FWindowHooks.emplace_back(key, std::move(hook));
  // Also true when an earlier install did not take or the handle has changed since, so adding a
  // hook retries the attachment.
  if (!FMainWindowSubclass.Installed() || FMainWindowSubclass.Window() != Handle()) AttachWindowHooks();
  return key;
}

void TApplication::UnhookMainWindow(int key) {
  std::erase_if(FWindowHooks, [key](const auto& entry) { return entry.first == key; });
  if (FWindowHooks.empty()) FMainWindowSubclass.Remove();
}

void TApplication::AttachWindowHooks() {
  // A window of another thread cannot be subclassed: the hooks then wait.
  FMainWindowSubclass.Install(Handle(), [this](TMessage& message) { return RunWindowHooks(message); }, this);
}

bool TApplication::RunWindowHooks(TMessage& message) {
  // A hook may unhook itself or another: walk a copy, skipping the removed.
  const auto hooks = FWindowHooks;
  for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) {
    const int key = it->first;
    // The test is by key against the live list. With hooks 1, 2 and 3, number 3 runs first; if it
    // unhooks 2, the walk goes on to 1. A hook added meanwhile is not in the copy and waits for
    // the next message.
    if (std::none_of(FWindowHooks.begin(), FWindowHooks.end(), [key](const auto& e) { return e.first == key; }))
      continue;
    if (it->second(message)) return true;
  }
  return false;
}

// ---- TThreadMouseHook, TThreadKeyHook

namespace {

// One system hook per thread and kind serves all of the thread's hooks of that kind.
template <class Hook>
struct TThreadHooks {
  // Null while the thread has no hook object of this kind.
  HHOOK Handle = nullptr;
  TThreadList<Hook*> Hooks;  // the latest last
};
static_assert(std::is_trivially_destructible_v<TThreadHooks<TThreadMouseHook>>,
              "thread-local state must not hold the module loaded");
thread_local TThreadHooks<TThreadMouseHook> tMouseHooks;
thread_local TThreadHooks<TThreadKeyHook> tKeyHooks;

template <class Hook>
HHOOK JoinThreadHooks(TThreadHooks<Hook>& hooks, Hook* hook, int kind, HOOKPROC procedure, const wchar_t* failure) {
  if (!hooks.Handle) {
    hooks.Handle = SetWindowsHookExW(kind, procedure, nullptr, GetCurrentThreadId());
    // Raised before the object is listed: a constructor that throws gets no destructor call, so a
    // listed pointer would stay behind dangling.
    if (!hooks.Handle) RaiseLastOSError(failure);
  }
  hooks.Hooks.Add(hook);
  return hooks.Handle;
}

template <class Hook>
void LeaveThreadHooks(TThreadHooks<Hook>& hooks, Hook* hook) {
  hooks.Hooks.EraseIf([hook](const Hook* held) { return held == hook; });
  // The system hook outlives single objects and goes with the last one; clearing the handle makes
  // the next join install a new one.
  if (hooks.Hooks.Empty() && hooks.Handle) {
    UnhookWindowsHookEx(hooks.Handle);
    hooks.Handle = nullptr;
  }
}

// Offers a message to the thread's hooks, newest first, each inside the guard;
// true when one swallowed it. A handler may free its own hook or another: the
// walk goes over a copy, and nothing of a hook is read after its call.
template <class Hook, class Handler>
bool OfferToThreadHooks(TThreadHooks<Hook>& hooks, TObject* Hook::*sender, Handler Hook::*handler,
                        const auto&... arguments) {
  const auto held = hooks.Hooks.Snapshot();
  for (auto it = held.rbegin(); it != held.rend(); ++it) {
    // Compares the pointer with the live list without dereferencing it, since an earlier handler
    // may have freed that hook.
    if (!hooks.Hooks.Contains(*it)) continue;
    Hook* hook = *it;
    // A handler that throws counts as false, so its message still goes on to older hooks.
    if (((*hook).*handler) && CallGuarded((*hook).*sender, false, [&] {
          return CallHandler((*hook).*handler, arguments...);
        }))
      return true;
  }
  return false;
}

}  // namespace

TThreadMouseHook::TThreadMouseHook(TObject* sender, THandler handler)
    : FSender(sender), FHandler(std::move(handler)),
      FHandle(JoinThreadHooks(tMouseHooks, this, WH_MOUSE, &Procedure, L"Cannot install a mouse hook")) {}

TThreadMouseHook::~TThreadMouseHook() { LeaveThreadHooks(tMouseHooks, this); }

LRESULT(WINAPI* TThreadMouseHook::CallNext)(HHOOK, int, WPARAM, LPARAM) = &CallNextHookEx;

LRESULT CALLBACK TThreadMouseHook::Procedure(int code, WPARAM wParam, LPARAM lParam) {
  // Read before the handlers run: one that frees the last hook object clears tMouseHooks.Handle,
  // and the message must still be passed on with the old value.
  const HHOOK handle = tMouseHooks.Handle;
  // Windows requires a negative code to be passed on unprocessed. The lParam test guards the
  // dereference below.
  if (code >= 0 && lParam &&
      OfferToThreadHooks(tMouseHooks, &TThreadMouseHook::FSender, &TThreadMouseHook::FHandler, code, UINT(wParam),
                         *reinterpret_cast<const MOUSEHOOKSTRUCT*>(lParam)))
    return 1;
  // Whatever is not swallowed reaches the hooks installed before ours.
  return CallNext(handle, code, wParam, lParam);
}

TThreadKeyHook::TThreadKeyHook(TObject* sender, THandler handler)
    : FSender(sender), FHandler(std::move(handler)) {
  JoinThreadHooks(tKeyHooks, this, WH_KEYBOARD, &Procedure, L"Cannot install a keyboard hook");
}

TThreadKeyHook::~TThreadKeyHook() { LeaveThreadHooks(tKeyHooks, this); }

LRESULT CALLBACK TThreadKeyHook::Procedure(int code, WPARAM wParam, LPARAM lParam) {
  const HHOOK handle = tKeyHooks.Handle;
  // Here lParam carries key flags rather than a pointer, so zero is no reason to skip the
  // handlers.
  if (code >= 0 &&
      OfferToThreadHooks(tKeyHooks, &TThreadKeyHook::FSender, &TThreadKeyHook::FHandler, code, WORD(wParam), lParam))
    return 1;
  return CallNextHookEx(handle, code, wParam, lParam);
}

// Rethrows the exception to sort it by type; the module's own class is tried before the standard
// one.
WideString ExceptionMessage(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const Exception& error) {
    return error.Message();
  } catch (const std::exception& error) {
    const char* text = error.what();
    // The length counts the terminating null: "abc" gives 4 and a string of 3 characters. A failed
    // conversion gives 0 and ends as an empty text.
    int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    WideString wide(std::size_t(length > 0 ? length - 1 : 0), L'\0');
    if (length > 1) MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), length);
    return wide;
  } catch (...) {
    return L"Unknown error";
  }
}

void HandleBracketCloseError() noexcept { Application().HandleException(nullptr); }

void TApplication::HandleException(TObject* sender) noexcept {
  try {
    // Null outside a catch block, where there is nothing to report.
    std::exception_ptr e = std::current_exception();
    if (!e) return;
    try {
      std::rethrow_exception(e);
    } catch (const EAbort&) {
      return;  // silent by design
    } catch (...) {
    }
    if (OnException) CallHandler(OnException, sender, e);
    else ShowException(e);
  } catch (...) {
    // The handler itself failed: nothing more can be done at a boundary.
  }
}

void TApplication::ShowException(const std::exception_ptr& e) {
  WideString text = ExceptionMessage(e);
  // Compares character codes: letters and digits lie above the full stop and get one added, while
  // a text ending in "." or "!" stays as it is.
  if (!text.empty() && text.back() > L'.') text += L'.';
  RunMessageDialog(text, L"Error", MB_OK | MB_ICONERROR);
}

bool TApplication::ProcessMessage() {
  MSG msg;
  if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
  if (msg.message == WM_QUIT) {
    FTerminated = true;
    PostQuitMessage(int(msg.wParam));  // the host's own loop must see it too
    return false;
  }
  // The handle may outlive its window, hence IsWindow. A message that IsDialogMessageW took is
  // already processed and must not be translated or dispatched again.
  if (FDialogHandle && IsWindow(FDialogHandle) && IsDialogMessageW(FDialogHandle, &msg)) return true;
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
  return true;
}

// Stops at an empty queue and also at WM_QUIT, for which ProcessMessage answers false.
void TApplication::ProcessMessages() {
  while (ProcessMessage()) {
  }
}

void TApplication::HandleMessage() {
  // False from ProcessMessage can also mean WM_QUIT; the FTerminated test keeps the loop from
  // going to sleep then.
  if (!ProcessMessage() && !FTerminated) WaitMessage();
}

}  // namespace tvk
