#pragma once
// Drives a module's modal windows the way a user would, through windows
// alone: a thread timer of the user-interface thread runs one step per tick
// inside whatever message loop is running (the dialog's, a message box's, a
// job's own pumping), each tick timed from the end of the one before, so
// that the loop handles its other messages between any two steps. Controls
// are found by their component name; the user's hand is the system's input
// queue (SendInput, hostsim/SimInput.h): a click moves the pointer over the
// control as it shows on the screen and presses there, keys and typed text
// go to the window with the focus, and message boxes are read and answered
// with a click on their buttons. SendInput only queues: the loop that runs
// takes the input before the next step runs. Each step has a bound in wall
// time, not in ticks, so a slow or busy machine only waits longer: a step
// still not done when its time is up fails the script under its name, which
// then closes what is open.
#include <windows.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace hostsim {

class SimScript {
public:
  explicit SimScript(std::chrono::milliseconds stepBound = std::chrono::seconds(60), UINT intervalMs = 5);
  ~SimScript();
  SimScript(const SimScript&) = delete;
  SimScript& operator=(const SimScript&) = delete;

  // A step answers true when done; false tries again on the next tick.
  using Step = std::function<bool(SimScript&)>;

  // Clicks the enabled control named Component (waits for it) once its window
  // is the active one: with Holder named, in the window that holds that
  // control (where two windows have a control of the name, such as a modal
  // report and the dialog beneath it).
  SimScript& Click(const std::wstring& component, const std::wstring& holder = {});
  // Clicks into the edit named Component, selects its text (Home, Shift+End)
  // and types Text over it (Delete when Text is empty); a rest that the field
  // proposes from its history is deleted, and a field that then reads other
  // than Text fails the script.
  SimScript& Type(const std::wstring& component, const std::wstring& text);
  // The same, with Text put on the clipboard and pasted over the selection
  // with Ctrl+V: one change of the field.
  SimScript& Paste(const std::wstring& component, const std::wstring& text);
  // The same with the text known only when the step comes to it; none: the
  // step is done without typing.
  using Text = std::function<std::optional<std::wstring>()>;
  SimScript& TypeLater(const std::wstring& component, Text text);
  SimScript& PasteLater(const std::wstring& component, Text text);
  // Goes to the list named Component with Tab (a click would open it) and
  // moves through it with Home and Down until it shows Text; fails when it
  // reaches its end first.
  SimScript& Choose(const std::wstring& component, const std::wstring& text);
  // A key pressed and released (to the focused window; none focused: the
  // active one);
  // with Holder named, once the focus is in the window that holds that
  // control, as a window just shown may not have taken it yet.
  SimScript& Key(WORD virtualKey, const std::wstring& holder = {});
  // Waits for the shown control named Component and notes the lines Reader
  // reads from its window (a self-painted list: the program that links the
  // window's code knows how to read it).
  using Reader = std::function<std::vector<std::wstring>(HWND)>;
  SimScript& Read(const std::wstring& component, Reader reader);
  // Waits for the next message box, notes its caption and text and clicks
  // Button (IDOK, IDCANCEL).
  SimScript& Box(int button);
  // Waits until Ready answers true.
  SimScript& WaitFor(std::wstring what, std::function<bool()> ready);
  // Runs Action once.
  SimScript& Do(std::function<void()> action);
  SimScript& Add(std::wstring what, Step step);

  // Times the steps by Clock (milliseconds) rather than by the system's tick
  // count; a script's tests give it one of their own.
  using Clock = std::function<ULONGLONG()>;
  void SetClock(Clock clock) { FClock = std::move(clock); }

  // Starts the timer; the steps run in the loops that follow.
  void Start();
  bool Finished() const { return FNext >= FSteps.size(); }
  bool Failed() const { return !FFailure.empty(); }
  const std::wstring& Failure() const { return FFailure; }
  int Ticks() const { return FTicks; }

  struct TBox {
    std::wstring Caption, Text;
  };
  const std::vector<TBox>& Boxes() const { return FBoxes; }
  // What each Read step read, in order.
  const std::vector<std::vector<std::wstring>>& Readings() const { return FReadings; }
  // Told of every step as it is done and of every box.
  std::function<void(const std::wstring&)> OnLog;

  // For steps of the caller's own (Add): hands Inputs to the queue; no step
  // runs until a loop has taken them.
  void Send(const std::vector<INPUT>& inputs);
  // For steps of the caller's own (Add): the current step has seen the work
  // it waits on move on, so its bound counts again from now.
  void Progressed() { FProgressed = true; }
  // Fails the script with Why: what is open is then closed.
  void Fail(std::wstring why) { FFailure = std::move(why); }

  // The window of the control named Component in a visible top-level window
  // of this thread, enabled ones first (null: none), and the control's
  // rectangle in it; with Holder named, only in the window that holds that.
  static HWND FindControl(const std::wstring& component, RECT* bounds = nullptr, const std::wstring& holder = {});
  // The visible top-level window of this thread that holds the control named
  // Component, enabled ones first (null: none).
  static HWND FindWindowOf(const std::wstring& component);
  // A window's text (WM_GETTEXT).
  static std::wstring WindowText(HWND window);
  // The message box of this thread now shown (null: none).
  static HWND FindMessageBox();
  // For a step that waits out a job's boxes: while a message box shows,
  // notes its text once, when it is active, and answers it with Enter (the
  // last answered is kept in Answered). False when no box shows.
  bool AnswerMessageBox(std::vector<std::wstring>& seen, HWND& answered);

private:
  static void CALLBACK TimerProc(HWND, UINT, UINT_PTR, DWORD);
  void Tick();
  SimScript& Enter(std::wstring what, const std::wstring& component, Text text, bool paste);
  // Fails the script when step Index, current since Began, is out of time.
  void FailAfterBound(std::size_t index, ULONGLONG began);
  void Log(const std::wstring& text);
  ULONGLONG Now() const { return FClock ? FClock() : GetTickCount64(); }
  // After a failure: every box is cancelled and every window closed.
  void Unwind();

  struct TStep {
    std::wstring What;
    Step Run;
  };
  std::vector<TStep> FSteps;
  std::size_t FNext = 0;
  int FTicks = 0;
  std::chrono::milliseconds FStepBound;
  ULONGLONG FStepBegan = 0;  // when the current step became the current one
  Clock FClock;
  UINT FInterval;
  UINT_PTR FTimer = 0;
  bool FProgressed = false;  // the current step said it saw progress (Progressed)
  bool FSent = false;  // input was sent that a loop may not have taken yet
  std::wstring FFailure;
  std::vector<TBox> FBoxes;
  std::vector<std::vector<std::wstring>> FReadings;
};

}  // namespace hostsim
