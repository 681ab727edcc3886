#include "Dialogs.h"

#include "Application.h"

namespace tvk {

namespace {

int SystemMessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT flags) {
  return MessageBoxW(owner, text.c_str(), caption.c_str(), flags);
}

TDialogHandler gHandler = &SystemMessageBox;
HWND gApplicationHandle = nullptr;

}  // namespace

TThreadWindowsDisabled::TThreadWindowsDisabled(HWND except) : FExcept(except) {
  EnumThreadWindows(GetCurrentThreadId(), &Collect, reinterpret_cast<LPARAM>(this));
  for (HWND w : FWindows) EnableWindow(w, FALSE);
}

TThreadWindowsDisabled::~TThreadWindowsDisabled() {
  for (HWND w : FWindows)
    if (IsWindow(w)) EnableWindow(w, TRUE);
}

BOOL CALLBACK TThreadWindowsDisabled::Collect(HWND window, LPARAM self) {
  auto* me = reinterpret_cast<TThreadWindowsDisabled*>(self);
  // Called by the system: nothing may leave. Out of memory, the windows
  // collected so far are the ones disabled.
  try {
    if (window != me->FExcept && IsWindowVisible(window) && IsWindowEnabled(window)) me->FWindows.push_back(window);
  } catch (...) {
    return FALSE;
  }
  return TRUE;
}

int RunMessageDialog(const std::wstring& text, const std::wstring& caption, UINT flags) {
  // The active window (a modal dialog that asks) owns the box and, like every
  // other window of the thread, takes no click until the box is answered.
  const HWND active = GetActiveWindow();
  const HWND owner = active && GetWindowThreadProcessId(active, nullptr) == GetCurrentThreadId() ? active
                                                                                                   : gApplicationHandle;
  int answer = 0;
  // A hint shown over a window the box disables would outlive the box.
  Application().CancelHint();
  {
    TThreadWindowsDisabled disabled;
    answer = gHandler(owner, text, caption, flags);
  }
  if (active && IsWindow(active)) SetActiveWindow(active);
  return answer;
}

TDialogHandler SetDialogHandler(TDialogHandler handler) {
  TDialogHandler old = gHandler;
  gHandler = handler ? handler : &SystemMessageBox;
  return old;
}

namespace {
BOOL SystemMessageBeep(UINT type) { return MessageBeep(type); }
TMessageBeepHandler gBeepHandler = &SystemMessageBeep;
}  // namespace

BOOL RunMessageBeep(UINT type) { return gBeepHandler(type); }

TMessageBeepHandler SetMessageBeepHandler(TMessageBeepHandler handler) {
  TMessageBeepHandler old = gBeepHandler;
  gBeepHandler = handler ? handler : &SystemMessageBeep;
  return old;
}

HWND ApplicationHandle() { return gApplicationHandle; }
void SetApplicationHandle(HWND handle) { gApplicationHandle = handle; }

}  // namespace tvk
