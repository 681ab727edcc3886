#include "SimScript.h"

#include "SimInput.h"
#include "SimRack.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace hostsim {

namespace {

SimScript* gRunning = nullptr;  // the one script a thread timer drives

struct TTopLevel {
  std::vector<HWND> Windows;
};

BOOL CALLBACK AddVisible(HWND window, LPARAM data) {
  if (IsWindowVisible(window)) reinterpret_cast<TTopLevel*>(data)->Windows.push_back(window);
  return TRUE;
}

std::vector<HWND> ThreadWindows() {
  TTopLevel found;
  EnumThreadWindows(GetCurrentThreadId(), &AddVisible, reinterpret_cast<LPARAM>(&found));
  return found.Windows;
}

bool IsMessageBox(HWND window) {
  wchar_t name[16] = {};
  GetClassNameW(window, name, 16);
  return std::wstring(name) == L"#32770";
}

// The visible top-level windows of this thread but message boxes, enabled
// ones first: a modal window comes before the owner it disabled.
std::vector<HWND> FormWindows() {
  std::vector<HWND> windows;
  for (HWND top : ThreadWindows())
    if (!IsMessageBox(top)) windows.push_back(top);
  std::stable_partition(windows.begin(), windows.end(), [](HWND window) { return IsWindowEnabled(window) != FALSE; });
  return windows;
}

std::wstring DurationText(std::chrono::milliseconds duration) {
  const long long ms = duration.count();
  return ms % 1000 == 0 ? std::to_wstring(ms / 1000) + L" s" : std::to_wstring(ms) + L" ms";
}

bool Holds(HWND window, HWND part) { return part && (part == window || IsChild(window, part)); }

// Whether keys from the input queue reach Window's top-level window: it is
// the foreground one. A window of this program shown while another program
// was in front is brought forward, as the user does before typing into it.
bool KeysReach(HWND window) {
  const HWND root = GetAncestor(window, GA_ROOT);
  if (GetForegroundWindow() == root) return true;
  SetForegroundWindow(root);
  return false;
}

// A left click where a user presses Window's control of Bounds: the pointer
// moved over it, the button pressed and released. Null when no part of the
// control shows there.
std::vector<INPUT> ClickOver(HWND window, const RECT& bounds) {
  POINT at{};
  if (!input::PointOver(window, bounds, at)) return {};
  return {input::MoveInput(at), input::ButtonInput(TInputButton::Left, true),
          input::ButtonInput(TInputButton::Left, false)};
}

RECT ClientBounds(HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  return r;
}

// Puts Text on the clipboard, as the program the user copied it from does.
bool CopyToClipboard(HWND owner, const std::wstring& text) {
  if (!OpenClipboard(owner)) return false;
  EmptyClipboard();
  bool copied = false;
  if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t))) {
    if (void* bytes = GlobalLock(memory)) {
      std::copy_n(text.c_str(), text.size() + 1, static_cast<wchar_t*>(bytes));
      GlobalUnlock(memory);
      copied = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    }
    if (!copied) GlobalFree(memory);
  }
  CloseClipboard();
  return copied;
}

}  // namespace

SimScript::SimScript(std::chrono::milliseconds stepBound, UINT intervalMs)
    : FStepBound(stepBound), FInterval(intervalMs) {}

SimScript::~SimScript() {
  if (FTimer) KillTimer(nullptr, FTimer);
  if (gRunning == this) gRunning = nullptr;
}

HWND SimScript::FindWindowOf(const std::wstring& component) {
  for (HWND top : FormWindows())
    if (FindModuleControl(top, component, nullptr)) return top;
  return nullptr;
}

HWND SimScript::FindControl(const std::wstring& component, RECT* bounds, const std::wstring& holder) {
  if (!holder.empty()) {
    const HWND top = FindWindowOf(holder);
    return top ? FindModuleControl(top, component, bounds) : nullptr;
  }
  for (HWND top : FormWindows())
    if (HWND window = FindModuleControl(top, component, bounds)) return window;
  return nullptr;
}

std::wstring SimScript::WindowText(HWND window) {
  const int length = int(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0));
  std::wstring text(std::size_t(length) + 1, L'\0');
  SendMessageW(window, WM_GETTEXT, WPARAM(text.size()), reinterpret_cast<LPARAM>(text.data()));
  text.resize(wcslen(text.c_str()));
  return text;
}

HWND SimScript::FindMessageBox() {
  for (HWND top : ThreadWindows())
    if (IsMessageBox(top)) return top;
  return nullptr;
}

bool SimScript::AnswerMessageBox(std::vector<std::wstring>& seen, HWND& answered) {
  const HWND box = FindMessageBox();
  if (!box) {
    answered = nullptr;
    return false;
  }
  if (box != answered && GetActiveWindow() == box) {
    seen.push_back(WindowText(GetDlgItem(box, 0xFFFF)));
    answered = box;
    Send(input::Chord(VK_RETURN));
  }
  return true;
}

SimScript& SimScript::Add(std::wstring what, Step step) {
  FSteps.push_back({std::move(what), std::move(step)});
  return *this;
}

void SimScript::Send(const std::vector<INPUT>& inputs) {
  input::Queue(inputs);
  FSent = true;
}

SimScript& SimScript::Click(const std::wstring& component, const std::wstring& holder) {
  const std::wstring where = holder.empty() ? L"" : L" in the window of " + holder;
  return Add(L"click " + component + where, [component, holder](SimScript& script) {
    RECT r{};
    HWND window = FindControl(component, &r, holder);
    // A window that a modal one disabled takes no click; and a user's press
    // activates its window before the control sees it (a button takes the
    // focus on its press and ignores a press that cannot), so the click waits
    // until its window is the active one, as a window just shown may not be,
    // and until the control shows where the pointer goes.
    const HWND root = window ? GetAncestor(window, GA_ROOT) : nullptr;
    if (!window || !IsWindowEnabled(window) || !IsWindowEnabled(root) || GetActiveWindow() != root || FindMessageBox())
      return false;
    const std::vector<INPUT> click = ClickOver(window, r);
    if (click.empty()) return false;
    script.Send(click);
    return true;
  });
}

namespace {

// What a step that types into a field has done so far.
enum class TTyping { Focusing, Clicked, AtHome, ShiftHeld, Extended, Selected, Entered, Completed };

}  // namespace

SimScript& SimScript::Enter(std::wstring what, const std::wstring& component, Text later, bool paste) {
  auto state = std::make_shared<TTyping>(TTyping::Focusing);
  auto text = std::make_shared<std::wstring>();
  return Add(std::move(what), [component, later = std::move(later), text, paste, state](SimScript& script) {
    if (*state == TTyping::Focusing) {
      const std::optional<std::wstring> given = later();
      if (!given) return true;
      *text = *given;
    }
    HWND window = FindControl(component);
    if (!window) return false;
    // What the field does with the text (a box that refuses it) is the next
    // step's to see.
    if (*state < TTyping::Entered && (!IsWindowEnabled(window) || FindMessageBox())) return false;
    switch (*state) {
      case TTyping::Focusing: {
        // The user clicks into the field.
        const HWND root = GetAncestor(window, GA_ROOT);
        if (!IsWindowEnabled(root) || GetActiveWindow() != root || !KeysReach(window)) return false;
        const std::vector<INPUT> click = ClickOver(window, ClientBounds(window));
        if (click.empty()) return false;
        script.Send(click);
        *state = TTyping::Clicked;
        return false;
      }
      case TTyping::Clicked:
        // Then selects the whole text, which what comes next replaces: Home,
        // and End with Shift held while End is handled. An edit may read
        // Shift from the keyboard as each key is handled, so each goes in a
        // tick of its own, as a user's hand does: Shift pressed with Home
        // would find Home extending from the clicked caret.
        if (!Holds(window, GetFocus()) || !KeysReach(window)) return false;
        script.Send(input::Chord(VK_HOME));
        *state = TTyping::AtHome;
        return false;
      case TTyping::AtHome:
        script.Send({input::KeyInput(VK_SHIFT, true)});
        *state = TTyping::ShiftHeld;
        return false;
      case TTyping::ShiftHeld:
        script.Send(input::Chord(VK_END));
        *state = TTyping::Extended;
        return false;
      case TTyping::Extended:
        script.Send({input::KeyInput(VK_SHIFT, false)});
        *state = TTyping::Selected;
        return false;
      case TTyping::Selected:
        if (text->empty()) {
          script.Send(input::Chord(VK_DELETE));
        } else if (paste) {
          if (!CopyToClipboard(window, *text)) return false;
          script.Send(input::Chord('V', {VK_CONTROL}));
        } else {
          script.Send(input::TextInputs(*text));
        }
        *state = TTyping::Entered;
        return false;
      case TTyping::Entered: {
        // A field that completes the text from its history ("1" to a saved
        // "12") proposes the rest selected: the user deletes it before going
        // on, so nothing acts on an entry an earlier run left behind.
        const std::wstring typed = WindowText(window);
        *state = TTyping::Completed;
        if (!paste && typed.size() > text->size() && typed.starts_with(*text) && !FindMessageBox()) {
          script.Send(input::Chord(VK_DELETE));
          return false;
        }
        [[fallthrough]];
      }
      case TTyping::Completed:
        if (WindowText(window) != *text)
          script.FFailure = std::wstring(paste ? L"pasted" : L"typed") + L" \"" + *text + L"\" into " + component +
                            L", which reads \"" + WindowText(window) + L"\"";
        return true;
    }
    return true;
  });
}

SimScript& SimScript::Type(const std::wstring& component, const std::wstring& text) {
  return Enter(L"type \"" + text + L"\" into " + component, component, [text] { return text; }, false);
}

SimScript& SimScript::Paste(const std::wstring& component, const std::wstring& text) {
  return Enter(L"paste \"" + text + L"\" into " + component, component, [text] { return text; }, true);
}

SimScript& SimScript::TypeLater(const std::wstring& component, Text text) {
  return Enter(L"type into " + component, component, std::move(text), false);
}

SimScript& SimScript::PasteLater(const std::wstring& component, Text text) {
  return Enter(L"paste into " + component, component, std::move(text), true);
}

SimScript& SimScript::Choose(const std::wstring& component, const std::wstring& text) {
  struct TChoosing {
    int Tabs = 0;
    int Entries = 0;  // the entries seen, from Home on
    std::wstring Before;
  };
  auto state = std::make_shared<TChoosing>();
  return Add(L"choose \"" + text + L"\" in " + component, [component, text, state](SimScript& script) {
    HWND window = FindControl(component);
    if (!window || !IsWindowEnabled(window) || FindMessageBox()) return false;
    if (!KeysReach(window)) return false;
    // The user goes to the list with Tab (a click would open it), then
    // moves through it with Home and Down.
    if (!Holds(window, GetFocus())) {
      // More Tabs than a window has stops would have gone round it.
      if (++state->Tabs > 200) {
        script.FFailure = L"Tab never reaches " + component;
        return true;
      }
      script.Send(input::Chord(VK_TAB));
      return false;
    }
    if (state->Entries == 0) {
      state->Entries = 1;
      script.Send(input::Chord(VK_HOME));
      return false;
    }
    const std::wstring now = WindowText(window);
    if (now == text) return true;
    // A list longer than this is not one a user scrolls through by hand.
    if ((state->Entries > 1 && now == state->Before) || state->Entries > 64) {
      script.FFailure = L"no entry \"" + text + L"\" in " + component;
      return true;
    }
    ++state->Entries;
    state->Before = now;
    script.Send(input::Chord(VK_DOWN));
    return false;
  });
}

SimScript& SimScript::Read(const std::wstring& component, Reader reader) {
  return Add(L"read " + component, [component, reader = std::move(reader)](SimScript& script) {
    HWND window = FindControl(component);
    if (!window || !IsWindowVisible(window)) return false;
    script.FReadings.push_back(reader(window));
    for (const std::wstring& line : script.FReadings.back()) script.Log(L"line: " + line);
    return true;
  });
}

SimScript& SimScript::Key(WORD virtualKey, const std::wstring& holder) {
  const std::wstring where = holder.empty() ? L"" : L" in the window of " + holder;
  return Add(L"key " + std::to_wstring(virtualKey) + where, [virtualKey, holder](SimScript& script) {
    // With nothing focused (a disabled control lost it) keys go to the active window.
    HWND window = GetFocus();
    if (!window) window = GetActiveWindow();
    if (!window) return false;
    if (!holder.empty()) {
      const HWND top = FindWindowOf(holder);
      if (!top || GetAncestor(window, GA_ROOT) != top) return false;
    }
    if (!KeysReach(window)) return false;
    script.Send(input::Chord(virtualKey));
    return true;
  });
}

SimScript& SimScript::Box(int button) {
  return Add(L"answer the next message box", [button](SimScript& script) {
    HWND box = FindMessageBox();
    if (!box) return false;
    HWND pressed = GetDlgItem(box, button);
    if (!pressed || GetActiveWindow() != box) return false;
    const std::vector<INPUT> click = ClickOver(pressed, ClientBounds(pressed));
    if (click.empty()) return false;
    TBox seen{WindowText(box), WindowText(GetDlgItem(box, 0xFFFF))};
    script.FBoxes.push_back(seen);
    script.Log(L"box \"" + seen.Caption + L"\": " + seen.Text);
    script.Send(click);
    return true;
  });
}

SimScript& SimScript::WaitFor(std::wstring what, std::function<bool()> ready) {
  return Add(L"wait for " + what, [ready = std::move(ready)](SimScript&) { return ready(); });
}

SimScript& SimScript::Do(std::function<void()> action) {
  return Add(L"act", [action = std::move(action)](SimScript&) {
    action();
    return true;
  });
}

void SimScript::Start() {
  gRunning = this;
  FStepBegan = Now();
  FTimer = SetTimer(nullptr, 0, FInterval, &SimScript::TimerProc);
}

void CALLBACK SimScript::TimerProc(HWND, UINT, UINT_PTR, DWORD) {
  // Nothing may leave a timer procedure.
  try {
    if (gRunning) gRunning->Tick();
  } catch (...) {
    if (gRunning) gRunning->FFailure = L"a script step raised";
  }
  // The next tick is timed from the end of this one: a step that costs more
  // than the interval would otherwise find the next tick already due, and a
  // loop that runs until its queue is empty (a job's own pumping) would never
  // see it empty.
  if (gRunning && gRunning->FTimer)
    gRunning->FTimer = SetTimer(nullptr, gRunning->FTimer, gRunning->FInterval, &SimScript::TimerProc);
}

void SimScript::Tick() {
  ++FTicks;
  if (Failed()) return Unwind();
  if (Finished()) return;
  // Input only queues: the loop that runs takes what a step sent before the
  // next step looks at the windows.
  if (FSent) {
    if (input::InputPending()) return FailAfterBound(FNext, FStepBegan);
    FSent = false;
  }
  // The step is taken before it runs: steps of the loops it starts follow on,
  // each timed from when it became the current one.
  const std::size_t index = FNext++;
  const ULONGLONG began = std::exchange(FStepBegan, Now());
  FProgressed = false;
  if (FSteps[index].Run(*this)) return Log(FSteps[index].What);
  if (FNext != index + 1) return;
  FNext = index;
  if (!std::exchange(FProgressed, false)) FStepBegan = began;
  // Asked after the step, which may have run loops of its own meanwhile.
  FailAfterBound(index, FStepBegan);
}

void SimScript::FailAfterBound(std::size_t index, ULONGLONG began) {
  if (Now() - began <= ULONGLONG(FStepBound.count())) return;
  FFailure = L"not done within " + DurationText(FStepBound) + L" at: " + FSteps[index].What;
  Log(FFailure);
  Unwind();
}

// Closing what a failed script left open is no user's doing: the windows are
// told to close.
void SimScript::Unwind() {
  if (HWND box = FindMessageBox()) {
    if (HWND cancel = GetDlgItem(box, IDCANCEL))
      PostMessageW(cancel, BM_CLICK, 0, 0);
    else if (HWND ok = GetDlgItem(box, IDOK))
      PostMessageW(ok, BM_CLICK, 0, 0);
    return;
  }
  if (HWND focus = GetFocus()) PostMessageW(focus, WM_KEYDOWN, VK_ESCAPE, 1);
  for (HWND top : ThreadWindows()) PostMessageW(top, WM_CLOSE, 0, 0);
}

void SimScript::Log(const std::wstring& text) {
  if (OnLog) OnLog(text);
}

}  // namespace hostsim
