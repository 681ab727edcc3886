/*
 * Provides a real top-level window to hold a module's form, and the means to find and click
 * controls inside it. A search sends the component query to the root and then its descendants
 * until one answers 1; a click takes the bounds from that answer, queues input and pumps messages
 * while it is pending. Call these on the thread that owns the windows, since pumping serves only
 * the calling thread's.
 */
#include "SimRack.h"

#include "SimInput.h"

namespace hostsim {

UINT ComponentQueryMessage() {
  // Registering the same text gives the same number to every program in the session, so both sides
  // agree on it without sharing a constant.
  static const UINT message = RegisterWindowMessageW(L"Tovik.ComponentQuery");
  return message;
}

namespace {

constexpr wchar_t kRackClass[] = L"HostSimRack";
constexpr DISPID kHolder_GetHandle = 69, kHolder_CaptionChanged = 71;

void RegisterRackClass() {
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
    wc.lpszClassName = kRackClass;
    return RegisterClassW(&wc) != 0;
  }();
  (void)registered;
}

}  // namespace

SimRef<SimRack> SimRack::Make(int width, int height, bool visible) {
  return SimRef<SimRack>::Adopt(new SimRack(width, height, visible));
}

SimRack::SimRack(int width, int height, bool visible) {
  RegisterRackClass();
  SetServices({L"ExternalFormHolder"});
  RECT frame{0, 0, width, height};
  const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | (visible ? WS_VISIBLE : 0);
  // Grows the client size to the outer size; left and top become negative, hence the differences
  // below.
  AdjustWindowRect(&frame, style, FALSE);
  FWindow = CreateWindowExW(0, kRackClass, L"Rack", style, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                            nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  // The object is stored before the procedure that looks it up is installed.
  SetWindowLongPtrW(FWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(FWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SimRack::WindowProcedure));
  // Window handles go to the module as 32 bits.
  Serve(kHolder_GetHandle, "", [this](std::vector<VARIANT*>&, VARIANT* r) {
    SetResultInt(r, long(static_cast<int32_t>(reinterpret_cast<intptr_t>(FWindow))));
    return S_OK;
  });
  Accept(kHolder_CaptionChanged);
}

SimRack::~SimRack() {
  if (FWindow) {
    // Messages sent while the window is destroyed then find no object.
    SetWindowLongPtrW(FWindow, GWLP_USERDATA, 0);
    DestroyWindow(FWindow);
  }
}

LRESULT CALLBACK SimRack::WindowProcedure(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* rack = reinterpret_cast<SimRack*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (rack && (msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN))
    rack->FMouse.push_back({msg, wParam, lParam});
  return DefWindowProcW(window, msg, wParam, lParam);
}

namespace {

struct Search {
  const std::wstring& Name;
  ComponentQuery Query{};
  HWND Found = nullptr;
  bool Ask(HWND window) {
    // Starts afresh for each window, so bounds left by one that did not answer 1 are not kept.
    Query = ComponentQuery{Name.c_str(), RECT{}};
    if (SendMessageW(window, ComponentQueryMessage(), reinterpret_cast<WPARAM>(&Query), 0) != 1) return false;
    Found = window;
    return true;
  }
};

BOOL CALLBACK AskWindow(HWND window, LPARAM data) { return reinterpret_cast<Search*>(data)->Ask(window) ? FALSE : TRUE; }

}  // namespace

HWND FindModuleControl(HWND root, const std::wstring& name, RECT* bounds) {
  if (!root) return nullptr;
  Search search{name};
  if (!search.Ask(root)) EnumChildWindows(root, &AskWindow, reinterpret_cast<LPARAM>(&search));
  if (search.Found && bounds) *bounds = search.Query.Bounds;
  return search.Found;
}

bool ClickModuleControl(HWND root, const std::wstring& name, TInputButton button) {
  RECT bounds{};
  POINT at{};
  HWND window = FindModuleControl(root, name, &bounds);
  if (!window || !input::PointOver(window, bounds, at)) return false;
  input::Queue({input::MoveInput(at), input::ButtonInput(button, true), input::ButtonInput(button, false)});
  // Input only queues: the host's loop takes it and runs what it sets off.
  const ULONGLONG start = GetTickCount64();
  // The five-second bound keeps input that never arrives from hanging the caller.
  while (input::InputPending() && GetTickCount64() - start < 5000) {
    PumpMessages();
    Sleep(1);
  }
  // Handles messages that came after the loop's last pass.
  PumpMessages();
  return !input::InputPending();
}

void PumpMessages() {
  MSG msg;
  // The null window filter takes messages for each window of this thread and those with no window,
  // such as a thread timer's.
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

}  // namespace hostsim
