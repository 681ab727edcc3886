#pragma once
// The splitter: a bar aligned beside another control that the user drags
// to resize that control, with the drag shown as an inverted line, limits,
// a last say for the program (OnCanResize) and OnMoved when it is done.
#include "Controls.h"

namespace tvk {

enum class TResizeStyle { rsNone, rsLine, rsUpdate, rsPattern };
using TCanResizeEvent = std::function<void(TObject* Sender, int& NewSize, bool& Accept)>;

// What a splitter drag holds while it runs: its parent's context for the
// inverted line (with a halftone brush for the pattern style) and the key
// handler of the form's focused control, lent to the drag so that Escape can
// end it (a form without a focused control lends nothing).
class TSplitterDrag {
public:
  TSplitterDrag() = default;
  TSplitterDrag(const TSplitterDrag&) = delete;
  TSplitterDrag& operator=(const TSplitterDrag&) = delete;
  void Begin(TControl& control, bool pattern, TKeyEvent onKey);
  // Inverts Rect of the parent (the line drawn, or taken away again).
  void Invert(const RECT& rect);
  // Gives the context, the brush and the key handler back.
  void End() { FHeld.reset(); }
  bool Active() const { return FHeld && FHeld->DC; }
  // The focused control's own handler, for the keys the drag does not take.
  void PassKey(TObject* sender, WORD& key, TShiftState shift);

private:
  struct TReleaseDC {
    HWND Window;
    void operator()(HDC dc) const { ReleaseDC(Window, dc); }
  };
  // The brush selected into the context until the selection goes.
  struct TSelection {
    HDC DC = nullptr;
    HGDIOBJ Previous = nullptr;
    TSelection() = default;
    TSelection(const TSelection&) = delete;
    TSelection& operator=(const TSelection&) = delete;
    ~TSelection() {
      if (DC) SelectObject(DC, Previous);
    }
  };
  // The focused control's key handler, given back when this goes (to a
  // control still there: the drag may outlive it).
  struct TBorrowedKeyDown {
    TComponentRef<TWinControl> Control;
    TKeyEvent Own;
    TBorrowedKeyDown() = default;
    TBorrowedKeyDown(const TBorrowedKeyDown&) = delete;
    TBorrowedKeyDown& operator=(const TBorrowedKeyDown&) = delete;
    ~TBorrowedKeyDown() {
      if (TWinControl* control = Control.Get()) control->OnKeyDown = std::move(Own);
    }
  };
  // Given back in the reverse order of taking: the handler, the brush's
  // selection, the context, the brush.
  struct THeld {
    std::optional<TGdiObject<HBRUSH>> Brush;
    std::unique_ptr<HDC__, TReleaseDC> DC{nullptr, TReleaseDC{nullptr}};
    TSelection Selection;
    TBorrowedKeyDown Borrowed;
  };
  std::optional<THeld> FHeld;
};

class TSplitter : public TGraphicControl {
public:
  TVK_CLASS(TSplitter, TGraphicControl)
  explicit TSplitter(TComponent* owner);
  ~TSplitter() override;

  bool Beveled() const { return FBeveled; }
  void SetBeveled(bool value);
  int MinSize() const { return FMinSize; }
  void SetMinSize(int value) { FMinSize = ClampSize(value, 1); }
  TResizeStyle ResizeStyle() const { return FResizeStyle; }
  void SetResizeStyle(TResizeStyle value) { FResizeStyle = value; }
  // A size at or under MinSize collapses the control to 0.
  bool AutoSnap() const { return FAutoSnap; }
  void SetAutoSnap(bool value) { FAutoSnap = value; }
  // The control being resized while a drag runs, else null.
  TControl* ResizeControl() const { return FControl.Get(); }
  bool Sizing() const { return ResizeControl() != nullptr; }

  TCanResizeEvent OnCanResize;
  TNotifyEvent OnMoved;
  TNotifyEvent OnPaint;

protected:
  // The control the splitter resizes: the sibling touching its aligned side.
  TControl* FindResizeControl();
  virtual bool DoCanResize(int& newSize);
  virtual void StopSizing();
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void RequestAlign();

private:
  void CalcSplitSize(int x, int y, int& newSize, int& split);
  void UpdateSize(int x, int y);
  void UpdateControlSize();
  void DrawLine();
  // Escape ends the drag; other keys go to the focused control.
  void KeyDuringDrag(TObject* sender, WORD& key, TShiftState shift);
  // The capture taken by another window ends the drag as Escape does.
  void CaptureLost() override;

  // Null once it is freed: a drag ends with the control it resizes.
  TComponentRef<TControl> FControl;
  bool FInDrag = false;  // from the press to the drag's end, its control gone or not
  POINT FDownPos{};
  TSplitterDrag FDrag;
  bool FLineVisible = false;
  int FMinSize = 30, FMaxSize = 0, FNewSize = 0, FOldSize = -1, FSplit = 0;
  int FStartSize = 0;  // the control's size when the drag began
  TResizeStyle FResizeStyle = TResizeStyle::rsPattern;
  bool FBeveled = false, FAutoSnap = true;
};

// An etched line or frame; the top-line shape draws one etched line along its top.
enum class TBevelShape { bsBox, bsTopLine };
class TBevel : public TGraphicControl {
public:
  TVK_CLASS(TBevel, TGraphicControl)
  explicit TBevel(TComponent* owner);
  TBevelShape Shape() const { return FShape; }
  void SetShape(TBevelShape value);

protected:
  void Paint() override;

private:
  TBevelShape FShape = TBevelShape::bsBox;
};

}  // namespace tvk
