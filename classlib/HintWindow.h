#pragma once
// The hint window: a small top-level pop-up with a text, shown without
// taking the activation. It is no place to click: the mouse goes through it
// to whatever lies beneath.
#include "Controls.h"

#include <memory>

namespace tvk {

class THintWindow : public TCustomControl {
public:
  TVK_CLASS(THintWindow, TCustomControl)
  explicit THintWindow(TComponent* owner);
  // Shows Hint in Rect (screen coordinates) above every window.
  virtual void ActivateHint(const RECT& rect, const WideString& hint);
  // Hides the window.
  void ReleaseHandle();
  // The rectangle (at 0, 0) the window needs to show Hint at most MaxWidth wide.
  virtual RECT CalcHintRect(int maxWidth, const WideString& hint);

protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void Paint() override;
  TVK_MESSAGES();
  void WMNCHitTest(TMessage& message);
  void WMMouseActivate(TMessage& message);
};

// A window the mouse goes through, for hints and tooltips: layered and
// transparent, so that the system's hit test passes over it everywhere and a
// move or a click reaches the window beneath, whatever its thread or owner.
// (Answering HTTRANSPARENT alone is not enough: Wine drops the input that
// lands on an unowned top-level window answering so.) LetMouseThrough adds
// the styles; a layered window shows nothing until it is told how, so the
// window made from them is made opaque with ShowMouseThroughWindowOpaque.
void LetMouseThrough(TCreateParams& params);
void ShowMouseThroughWindowOpaque(HWND window);

// The hint-window class hints are shown with; a program may put its own in place.
TComponentClass HintWindowClass();
// Null puts THintWindow back.
void SetHintWindowClass(TComponentClass windowClass);
// A window of WindowClass (null: the current class), or a THintWindow when
// that class makes no hint window.
std::unique_ptr<THintWindow> CreateHintWindow(TComponentClass windowClass = nullptr);

}  // namespace tvk
