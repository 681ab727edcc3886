/*
 * Runs the splitter's drag and paints the splitter and the bevel. A press finds the neighbour to
 * resize, works out its limits and borrows the drawing context and key handler. Each move computes
 * a size, asks the program and shifts the inverted line or, with rsUpdate, resizes at once; the
 * release applies the last accepted size. Release, Escape, lost capture and a vanished neighbour
 * all end in StopSizing. Handlers of the program run in between and may free the splitter, which
 * is why the resize and the release watch for that.
 */
#include "ExtCtrls.h"

#include "Forms.h"

#include <algorithm>

namespace tvk {

namespace {

bool Sideways(TAlign align) { return align == TAlign::alLeft || align == TAlign::alRight; }

// The halftone brush of the drag line.
HBRUSH CreateHalftoneBrush() {
  WORD pattern[8];
  // Even rows are 0x5555 and odd rows 0xAAAA, a checkerboard of single pixels.
  for (int i = 0; i < 8; ++i) pattern[i] = WORD(0x5555 << (i & 1));
  HBITMAP bits = CreateBitmap(8, 8, 1, 1, pattern);
  HBRUSH brush = CreatePatternBrush(bits);
  // The brush keeps its own copy of the pattern, so the bitmap can go at once.
  DeleteObject(bits);
  return brush;
}

}  // namespace

// ---- TSplitterDrag

void TSplitterDrag::Begin(TControl& control, bool pattern, TKeyEvent onKey) {
  // Whatever an earlier drag still holds goes back first, even when there is no parent to start a
  // new one on.
  End();
  if (!control.Parent()) return;
  THeld& held = FHeld.emplace();
  const HWND window = control.Parent()->Handle();
  // Children are not clipped out, so the line also shows across windowed siblings; the lock flag
  // lets it draw while window updates are locked.
  held.DC = std::unique_ptr<HDC__, TReleaseDC>(
      GetDCEx(window, nullptr, DCX_CACHE | DCX_CLIPSIBLINGS | DCX_LOCKWINDOWUPDATE), TReleaseDC{window});
  if (pattern && held.DC) {
    held.Brush.emplace(CreateHalftoneBrush());
    held.Selection.Previous = SelectObject(held.DC.get(), held.Brush->Get());
    held.Selection.DC = held.DC.get();
  }
  if (TCustomForm* form = GetParentForm(&control); form && form->ActiveControl()) {
    held.Borrowed.Control = form->ActiveControl();
    // The focused control now calls the drag's handler, and its own waits in Own for PassKey and
    // for the return at the end.
    held.Borrowed.Own = std::exchange(held.Borrowed.Control->OnKeyDown, std::move(onKey));
  }
}

void TSplitterDrag::Invert(const RECT& rect) {
  // PATINVERT combines brush and screen by exclusive or, so the same call repeated on the same
  // rectangle restores the pixels.
  if (Active()) PatBlt(FHeld->DC.get(), rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, PATINVERT);
}

void TSplitterDrag::PassKey(TObject* sender, WORD& key, TShiftState shift) {
  if (FHeld && FHeld->Borrowed.Own) CallHandler(FHeld->Borrowed.Own, sender, key, shift);
}

// ---- TSplitter

TSplitter::TSplitter(TComponent* owner) : TGraphicControl(owner) {
  SetAlign(TAlign::alLeft);
  FWidth = 3;
  FHeight = 100;
  SetCursor(crHSplit);
}

// Freed in mid-drag, the splitter gives the key handler back through FDrag's destructor, so the
// focused control is not left with a handler pointing at a dead object.
TSplitter::~TSplitter() = default;

void TSplitter::SetBeveled(bool value) {
  if (value == FBeveled) return;
  FBeveled = value;
  Invalidate();
}

void TSplitter::RequestAlign() {
  SetCursor(Sideways(Align()) ? crHSplit : crVSplit);
}

// Tests the point one pixel beyond the splitter's aligned side, level with its top left corner. An
// alLeft splitter at x 100 looks at x 99, which a neighbour spanning 0 to 100 contains. Hidden and
// disabled siblings are passed over.
TControl* TSplitter::FindResizeControl() {
  if (!Parent()) return nullptr;
  POINT p{Left(), Top()};
  switch (Align()) {
    case TAlign::alLeft: --p.x; break;
    case TAlign::alRight: p.x += Width(); break;
    case TAlign::alTop: --p.y; break;
    case TAlign::alBottom: p.y += Height(); break;
    default: return nullptr;
  }
  for (int i = 0; i < Parent()->ControlCount(); ++i) {
    TControl* c = Parent()->Controls(i);
    if (c == this || !c->Visible() || !c->Enabled()) continue;
    RECT r = c->BoundsRect();
    // A control of no size still counts on its aligned edge.
    if (r.right == r.left) {
      // PtInRect leaves out the right and bottom edges, so an empty rectangle would contain
      // nothing. A left neighbour collapsed at x 100 is tested as 99 to 100, and can therefore be
      // dragged open again.
      if (Align() == TAlign::alTop || Align() == TAlign::alLeft) --r.left;
      else ++r.right;
    }
    if (r.bottom == r.top) {
      if (Align() == TAlign::alTop || Align() == TAlign::alLeft) --r.top;
      else ++r.bottom;
    }
    if (PtInRect(&r, p)) return c;
  }
  return nullptr;
}

// The program may change newSize, and snapping judges the changed value. With MinSize 30, a
// control that started at 100 and reaches 30 becomes 0, while one that started at 0 stays at 30.
bool TSplitter::DoCanResize(int& newSize) {
  bool accept = true;
  if (OnCanResize) CallHandler(OnCanResize, this, newSize, accept);
  // Snapping closes a control the drag makes smaller; one already under the
  // minimum that the drag widens grows instead of closing.
  if (accept && newSize <= FMinSize && newSize < FStartSize && FAutoSnap) newSize = 0;
  return accept;
}

// Split is the mouse's distance from the press point, in the splitter's coordinates. It is applied
// to the control's present size, not to FStartSize, because with rsUpdate the control changes
// during the drag.
void TSplitter::CalcSplitSize(int x, int y, int& newSize, int& split) {
  split = Sideways(Align()) ? x - FDownPos.x : y - FDownPos.y;
  int s = 0;
  switch (Align()) {
    case TAlign::alLeft: s = FControl->Width() + split; break;
    case TAlign::alRight: s = FControl->Width() - split; break;
    case TAlign::alTop: s = FControl->Height() + split; break;
    case TAlign::alBottom: s = FControl->Height() - split; break;
    default: break;
  }
  // In a cramped parent FMaxSize can fall below FMinSize; ordering the two keeps the bounds valid
  // for std::clamp.
  newSize = std::clamp(s, std::min(FMinSize, FMaxSize), std::max(FMinSize, FMaxSize));
  // An alLeft control 100 wide dragged by -90 gives 10, is held at 30, and split goes from -90 to
  // -70. For alRight the signs turn round: 90 becomes 70.
  if (s != newSize) {
    // The line stops where the size stops.
    if (Align() == TAlign::alRight || Align() == TAlign::alBottom) split += s - newSize;
    else split += newSize - s;
  }
}

void TSplitter::UpdateSize(int x, int y) { CalcSplitSize(x, y, FNewSize, FSplit); }

// Each call toggles the line, so it must be taken away with the same FSplit and splitter position
// it was drawn with.
void TSplitter::DrawLine() {
  if (!FDrag.Active()) return;
  FLineVisible = !FLineVisible;
  POINT p{Left(), Top()};
  if (Sideways(Align())) p.x += FSplit;
  else p.y += FSplit;
  FDrag.Invert(RECT{p.x, p.y, p.x + Width(), p.y + Height()});
}

void TSplitter::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TGraphicControl::MouseDown(button, shift, x, y);
  if (button != TMouseButton::mbLeft) return;
  FControl = FindResizeControl();
  FDownPos = POINT{x, y};
  if (!FControl) return;
  FInDrag = true;
  const bool sideways = Sideways(Align());
  FStartSize = sideways ? FControl->Width() : FControl->Height();
  // Applied is what shows now, whatever an earlier drag left.
  FOldSize = FStartSize;
  // What remains after the other visible controls on this axis, the splitter included, must still
  // leave MinSize free. With a client width of 500, MinSize 30, a splitter of 3 and another side
  // panel of 100, the limit is 367.
  FMaxSize = (sideways ? Parent()->ClientWidth() : Parent()->ClientHeight()) - FMinSize;
  for (int i = 0; i < Parent()->ControlCount(); ++i) {
    TControl* c = Parent()->Controls(i);
    if (!c->Visible() || c == FControl.Get()) continue;
    TAlign a = c->Align();
    if (sideways && (a == TAlign::alLeft || a == TAlign::alRight)) FMaxSize -= c->Width();
    if (!sideways && (a == TAlign::alTop || a == TAlign::alBottom)) FMaxSize -= c->Height();
  }
  // Sets FNewSize and FSplit before the first line is drawn. The program is not asked here.
  UpdateSize(x, y);
  // Only a call: ending the drag frees this handler while it runs.
  FDrag.Begin(*this, FResizeStyle == TResizeStyle::rsPattern,
              [this](TObject* sender, WORD& key, TShiftState sh) { KeyDuringDrag(sender, key, sh); });
  if (FResizeStyle == TResizeStyle::rsLine || FResizeStyle == TResizeStyle::rsPattern) DrawLine();
}

// Escape applies no pending size, but sizes rsUpdate has already applied stay.
void TSplitter::KeyDuringDrag(TObject* sender, WORD& key, TShiftState shift) {
  if (key == VK_ESCAPE) StopSizing();
  else FDrag.PassKey(sender, key, shift);
}

void TSplitter::CaptureLost() { StopSizing(); }

void TSplitter::MouseMove(TShiftState shift, int x, int y) {
  TGraphicControl::MouseMove(shift, x, y);
  if (!FInDrag || !MouseCapture()) return;
  // The control it resized is gone: the drag ends as Escape ends it.
  if (!FControl) {
    StopSizing();
    return;
  }
  int newSize = 0, split = 0;
  CalcSplitSize(x, y, newSize, split);
  // A refused size leaves the line and FNewSize at the last accepted position, which is what a
  // release then applies.
  if (!DoCanResize(newSize)) return;
  const bool line = FResizeStyle == TResizeStyle::rsLine || FResizeStyle == TResizeStyle::rsPattern;
  // The old line goes while FSplit still describes it; the new one is drawn after the change.
  if (line) DrawLine();
  FNewSize = newSize;
  FSplit = split;
  if (FResizeStyle == TResizeStyle::rsUpdate) UpdateControlSize();
  if (line) DrawLine();
}

void TSplitter::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  // The drag ends whatever OnMouseUp, the resize or OnMoved raise; the error goes on.
  // A splitter those handlers freed ended its drag as it went.
  const TControlFreeWatch watch(*this);
  TryFinally(
      [&] {
        TGraphicControl::MouseUp(button, shift, x, y);
        if (watch.Freed() || !FInDrag) return;
        // The line must go before the resize, which can move the splitter that DrawLine measures
        // from.
        if (FLineVisible) DrawLine();
        UpdateControlSize();
      },
      [this, &watch] {
        if (!watch.Freed()) StopSizing();
      });
}

void TSplitter::UpdateControlSize() {
  if (!FControl || FNewSize == FOldSize) return;
  // The neighbour's resize, the repaint and OnMoved run the program's handlers,
  // which may free the splitter: nothing of it is touched after that.
  const TControlFreeWatch watch(*this);
  TWinControl* parent = Parent();
  switch (Align()) {
    case TAlign::alLeft: FControl->SetWidth(FNewSize); break;
    case TAlign::alTop: FControl->SetHeight(FNewSize); break;
    case TAlign::alRight:
      WithinAlignLock(*parent, [&] {
        // The right edge stays put: Left 400 and width 100 resized to 150 give Left 350. The
        // 64-bit sum cannot overflow before it is clamped.
        FControl->SetBounds(ClampSize(std::int64_t(FControl->Left()) + FControl->Width() - FNewSize, INT_MIN, INT_MAX),
                            FControl->Top(), FNewSize, FControl->Height());
      });
      break;
    case TAlign::alBottom:
      WithinAlignLock(*parent, [&] {
        FControl->SetBounds(FControl->Left(),
                            ClampSize(std::int64_t(FControl->Top()) + FControl->Height() - FNewSize, INT_MIN, INT_MAX),
                            FControl->Width(), FNewSize);
      });
      break;
    default: break;
  }
  if (watch.Freed()) return;
  // Paints the parent now instead of when its paint message comes up, so the new layout shows
  // before OnMoved runs.
  if (parent->HandleAllocated()) UpdateWindow(parent->Handle());
  if (watch.Freed()) return;
  if (OnMoved) CallHandler(OnMoved, this);
  if (watch.Freed()) return;
  FOldSize = FNewSize;
}

void TSplitter::StopSizing() {
  if (!FInDrag) return;
  // Cleared first, so a nested call returns at once. The line is removed before End, since
  // DrawLine does nothing without the context.
  FInDrag = false;
  if (FLineVisible) DrawLine();
  FControl = nullptr;
  FDrag.End();
}

void TSplitter::Paint() {
  if (OnPaint) {
    CallHandler(OnPaint, this);
    return;
  }
  RECT r = ClientRect();
  Canvas().Brush().SetColor(Color());
  Canvas().FillRect(r);
  if (FBeveled) {
    // Pushes the two short ends outside the splitter, so only the long edges of the frame show.
    if (Sideways(Align())) InflateRect(&r, 0, 2);
    else InflateRect(&r, 2, 0);
    DrawEdge(Canvas().Handle(), &r, BDR_RAISEDOUTER, BF_RECT | BF_SOFT);
  }
}

// ---- bevel

TBevel::TBevel(TComponent* owner) : TGraphicControl(owner) { SetBounds(Left(), Top(), 50, 50); }

void TBevel::SetShape(TBevelShape value) {
  if (value == FShape) return;
  FShape = value;
  Invalidate();
}

void TBevel::Paint() {
  RECT r{0, 0, Width(), Height()};
  // An etched edge is two pixels thick, so the top line needs no more height than that.
  if (FShape == TBevelShape::bsTopLine) r.bottom = std::min(r.bottom, 2L);
  DrawEdge(Canvas().Handle(), &r, EDGE_ETCHED, FShape == TBevelShape::bsTopLine ? BF_TOP : BF_RECT);
}

}  // namespace tvk
