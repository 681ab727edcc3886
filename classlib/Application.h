#pragma once
// The application object of the module: the window that owns the module's
// windows (the host's), the dialog handle, message pumping for modal loops,
// and the one place where an exception that reaches a boundary Windows calls
// (window procedure, timer, hook) is caught and handed to the handler.
#include "Classes.h"
#include "Maths.h"
#include "WindowClasses.h"

#include <climits>
#include <exception>
#include <type_traits>

namespace tvk {

class TControl;

class TApplication : public TComponent {
public:
  TVK_CLASS(TApplication, TComponent)
  TApplication() : TComponent(nullptr) {}

  // The window that owns the module's top-level windows (the host's main
  // window once a driver is made); the same value as Dialogs' ApplicationHandle.
  HWND Handle() const;
  void SetHandle(HWND handle);
  // Procedures that see the application window's messages first (in the
  // plug-in: the host's main window), the latest first; one answering true
  // took the message. HookMainWindow answers the key UnhookMainWindow takes;
  // unhooking is safe at any time, inside a hook too. The hooks move with
  // SetHandle.
  using TWindowHook = std::function<bool(TMessage& message)>;
  int HookMainWindow(TWindowHook hook);
  void UnhookMainWindow(int key);
  // A window whose dialog-key navigation the message pump serves (IsDialogMessage).
  HWND DialogHandle() const { return FDialogHandle; }
  void SetDialogHandle(HWND handle) { FDialogHandle = handle; }

  // Runs inside a catch block: hands the exception being handled to OnException,
  // or shows it (ShowException). Nothing leaves it.
  void HandleException(TObject* sender) noexcept;
  using TExceptionEvent = std::function<void(TObject* Sender, const std::exception_ptr& E)>;
  TExceptionEvent OnException;
  // A modal "Error" message with the exception's text.
  void ShowException(const std::exception_ptr& e);

  // Takes and dispatches one waiting message; false when none was waiting or
  // WM_QUIT came (which is put back for the host's own loop, and Terminated set).
  bool ProcessMessage();
  void ProcessMessages();
  // One message, or waits for one: the step of a modal loop.
  void HandleMessage();
  bool Terminated() const { return FTerminated; }
  // Ends the application: the thread's message loop gets WM_QUIT.
  void Terminate() { PostQuitMessage(0); }

  // Whether hints of actions show their shortcut (on by default).
  bool HintShortCuts() const { return FHintShortCuts; }
  void SetHintShortCuts(bool value) { FHintShortCuts = value; }

  // Hints (the machinery is the Hints unit's): whether controls show hints
  // at all (on by default; off hides a showing one); the rest of the mouse
  // before the first hint shows, before the next one when the mouse moves on
  // from a shown hint, and how long a hint stays (milliseconds).
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool value);
  int HintPause() const { return FHintPause; }
  // Never negative; a long pause is the program's to choose.
  void SetHintPause(int value) { FHintPause = ClampSize(value, 0, INT_MAX); }
  int HintShortPause() const { return FHintShortPause; }
  void SetHintShortPause(int value) { FHintShortPause = ClampSize(value, 0, INT_MAX); }
  int HintHidePause() const { return FHintHidePause; }
  void SetHintHidePause(int value) { FHintHidePause = ClampSize(value, 0, INT_MAX); }
  // Hides the hint that shows and forgets the one waiting to show.
  void CancelHint();
  // Every control hands its mouse moves and leaves and its hiding here
  // (TControl::WndProc), the library's window procedure every other message
  // of its windows: the mouse resting on a control starts its hint; a click,
  // a key, the application's deactivation, hiding the control or disabling
  // it or its form hides it.
  void HintMouseMessage(TControl* control, const TMessage& message);

  // A window of the thread is active.
  bool Active() const { return GetActiveWindow() != nullptr; }

  int ModalLevel() const { return FModalLevel; }
  void ModalStarted() { ++FModalLevel; }
  // A finish without its start leaves the level at 0.
  void ModalFinished() {
    if (FModalLevel > 0) --FModalLevel;
  }

private:
  void AttachWindowHooks();
  bool RunWindowHooks(TMessage& message);
  HWND FDialogHandle = nullptr;
  std::vector<std::pair<int, TWindowHook>> FWindowHooks;
  int FNextHookKey = 0;
  TWindowSubclass FMainWindowSubclass;
  bool FTerminated = false;
  int FModalLevel = 0;
  bool FHintShortCuts = true;
  bool FShowHint = true;
  int FHintPause = 500;
  int FHintShortPause = 50;
  int FHintHidePause = 2500;
};

// A WH_MOUSE hook of the calling thread, held for the object's lifetime.
// Handler sees every mouse message the thread takes from its queue, inside
// the boundary guard; answering true swallows it, false passes it on. Every
// message Handler leaves goes on to the hooks installed before (the host's
// among them).
class TThreadMouseHook {
public:
  using THandler = std::function<bool(int code, UINT message, const MOUSEHOOKSTRUCT& info)>;
  TThreadMouseHook(TObject* sender, THandler handler);
  ~TThreadMouseHook();
  TThreadMouseHook(const TThreadMouseHook&) = delete;
  TThreadMouseHook& operator=(const TThreadMouseHook&) = delete;
  HHOOK Handle() const { return FHandle; }

  // The hook procedure as Windows calls it (for code that must drive it
  // without real input).
  static LRESULT CALLBACK Procedure(int code, WPARAM wParam, LPARAM lParam);
  // How the procedure passes a message on (CallNextHookEx; tests put a
  // recorder in its place).
  static LRESULT(WINAPI* CallNext)(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);

private:
  TObject* FSender;
  THandler FHandler;
  HHOOK FHandle = nullptr;
};

// A WH_KEYBOARD hook of the calling thread, held for the object's lifetime,
// for keys that belong to something other than the focused window (a drag
// that Escape ends wherever the keys go). Handler sees every key message the
// thread takes from its queue (the hook code, the virtual key and the
// message's key flags, bit 31 set for a release), inside the boundary guard;
// answering true swallows it. One system hook per thread serves them all,
// newest first; what none swallows goes on to the hooks installed before.
class TThreadKeyHook {
public:
  using THandler = std::function<bool(int code, WORD key, LPARAM flags)>;
  TThreadKeyHook(TObject* sender, THandler handler);
  ~TThreadKeyHook();
  TThreadKeyHook(const TThreadKeyHook&) = delete;
  TThreadKeyHook& operator=(const TThreadKeyHook&) = delete;

private:
  static LRESULT CALLBACK Procedure(int code, WPARAM wParam, LPARAM lParam);
  TObject* FSender;
  THandler FHandler;
};

// The module's application object.
TApplication& Application();
// Frees the components the application object owns, the latest first: they
// go at the module's shut-down, while the host and the libraries they use are
// still there, not when the process ends.
void DestroyApplicationComponents();

// The text of an exception: the module's message, or the standard library's.
WideString ExceptionMessage(const std::exception_ptr& e);

// Runs Body at a boundary that Windows calls; an exception is handed to the
// application's handler and never leaves. The result form answers OnError then.
template <class F>
void CallGuarded(TObject* sender, F&& body) noexcept {
  try {
    body();
  } catch (...) {
    Application().HandleException(sender);
  }
}

template <class R, class F>
R CallGuarded(TObject* sender, R onError, F&& body) noexcept {
  try {
    return body();
  } catch (...) {
    Application().HandleException(sender);
    return onError;
  }
}

// Runs Step when the scope ends, on an error too, as a finally block does
// (closing an update bracket, say). A destructor lets nothing through, so an
// error of the step goes to the application's handler, as at a boundary; one
// already on its way goes on.
template <class F>
class [[nodiscard]] TFinally {
public:
  explicit TFinally(F step, TObject* sender = nullptr) : FStep(std::move(step)), FSender(sender) {}
  ~TFinally() { CallGuarded(FSender, FStep); }
  TFinally(const TFinally&) = delete;
  TFinally& operator=(const TFinally&) = delete;

private:
  F FStep;
  TObject* FSender;
};

// One BeginUpdate/EndUpdate of Target held for a scope (none without a
// target): what WithinUpdate does for a block, for a scope with several ways
// out. The closing EndUpdate runs as TFinally's step does.
template <class T>
class [[nodiscard]] TUpdateScope {
public:
  // The handler is told Sender, or the target itself when it is an object.
  explicit TUpdateScope(T* target, TObject* sender = nullptr) : FTarget(target), FSender(sender) {
    if constexpr (std::is_base_of_v<TObject, T>)
      if (!FSender) FSender = FTarget;
    if (FTarget) FTarget->BeginUpdate();
  }
  explicit TUpdateScope(T& target, TObject* sender = nullptr) : TUpdateScope(&target, sender) {}
  ~TUpdateScope() {
    if (FTarget) CallGuarded(FSender, [this] { FTarget->EndUpdate(); });
  }
  TUpdateScope(const TUpdateScope&) = delete;
  TUpdateScope& operator=(const TUpdateScope&) = delete;

private:
  T* FTarget;
  TObject* FSender;
};

}  // namespace tvk
