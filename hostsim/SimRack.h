#pragma once
// The host's rack: a real window that holds an instrument view's form (the
// host's IExternalFormHolder: 69 GetHandle, 71 CaptionChanged) and notes the
// mouse presses it gets. And the host's way to drive a module's windows as
// the user does: a control is found by its component name through the
// module's component query, then clicked where it shows on the screen,
// through the system's input queue (SimInput.h).
//
//   hostsim::SimRef<hostsim::SimRack> rack = hostsim::SimRack::Make();
//   CallModule(view, 49, {ArgObject(rack.Get())});   // SetParentWindow
//   hostsim::ClickModuleControl(rack->Window(), L"Button_Continue");
#include "SimHost.h"
#include "SimInput.h"

#include <string>
#include <vector>

namespace hostsim {

struct RackMouseMessage {
  UINT Msg;
  WPARAM WParam;
  LPARAM LParam;
};

class SimRack : public FakeHostObject {
public:
  // A top-level window of Width x Height client pixels, shown when Visible.
  static SimRef<SimRack> Make(int width = 760, int height = 160, bool visible = true);
  ~SimRack() override;

  HWND Window() const { return FWindow; }
  // The presses (left, right, middle button down) the window got, in order.
  const std::vector<RackMouseMessage>& MouseMessages() const { return FMouse; }
  void ClearMouseMessages() { FMouse.clear(); }

private:
  SimRack(int width, int height, bool visible);
  static LRESULT CALLBACK WindowProcedure(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

  HWND FWindow = nullptr;
  std::vector<RackMouseMessage> FMouse;
};

// The module's component query, as the host knows it: a registered message
// whose WParam points at the name and the bounds answered; a window answers 1
// when its control (or a windowless child) has the name.
struct ComponentQuery {
  const wchar_t* Name;
  RECT Bounds;
};
UINT ComponentQueryMessage();

// The window under Root (or Root) whose module control, or one of its
// windowless controls, is named Name; Bounds gets where the control lies in
// that window's client area. Null when no window answers.
HWND FindModuleControl(HWND root, const std::wstring& name, RECT* bounds = nullptr);
// A click of Button at the middle of what shows of the named control: the
// pointer moved there and the button pressed and released through the input
// queue, and this thread's messages run until the input has arrived. False
// when the control is not found, does not show, or another window covers it.
bool ClickModuleControl(HWND root, const std::wstring& name, TInputButton button = TInputButton::Left);

// Runs the window messages waiting now (and posted while they run).
void PumpMessages();

}  // namespace hostsim
