/*
 * Turns scroll-bar messages and position requests into a new top row or left offset, and answers
 * the tree list's sizing, focus, cursor, border and timer messages. The scroll handlers only
 * compute a wanted position; SetTopIndex and SetLeftCoord bring it into range, refresh the bars,
 * then shift the window's pixels or repaint it. Vertical positions count rows, while horizontal
 * ones count pixels. FRowCount, the whole rows that fit, serves as page size and as scroll limit,
 * so it must be recounted after the top row or the height changes; UpdateScrollBars does that as
 * its first step once a window exists.
 */
#include "TreeListScrolling.h"

#include "Application.h"

#include <algorithm>
#include <cstdlib>
#include <exception>

#include <windowsx.h>

#include "Forms.h"
#include "TreeListEditing.h"

namespace tvk {

namespace {

int CellsAreaHeight(TCustomdxTreeList& tree) {
  TdxGridDrawInfo info;
  tree.CalcRectInfo(info, false);
  return std::max(0, int(info.CellsRect.bottom - info.CellsRect.top));
}

// A step's error comes back only once the rest of a message's handling ran.
using TDeferredError = TFirstError;

// Info as the window keeps it: the page at most the range, the position within what the page leaves.
bool SameScrollInfo(const SCROLLINFO& current, SCROLLINFO info) {
  // Example: range 0 to 9 with a page of 4 gives a last position of 9 - 3 = 6, so a requested 8
  // compares as 6. Without this adjustment the stored values would look different and the bar
  // would be rewritten for nothing.
  const int range = info.nMax - info.nMin + 1;
  if (range > 0 && int(info.nPage) > range) info.nPage = UINT(range);
  const int last = info.nMax - std::max(int(info.nPage) - 1, 0);
  info.nPos = std::max(info.nMin, std::min(info.nPos, last));
  return current.nMin == info.nMin && current.nMax == info.nMax && current.nPage == info.nPage &&
         current.nPos == info.nPos;
}

}  // namespace

// ---- visible rows

int TCustomdxTreeList::CountRows(TdxTreeListNode* node, int height, int& whole, int& partial) {
  // Walks down from the node adding row heights until one no longer fits. With 20-pixel rows and a
  // height of 50, two rows fit and the third is cut, giving whole 2, partial 3 and a returned sum
  // of 60, which includes the cut row's full height.
  int sum = 0;
  whole = partial = 0;
  // One row: answers whether the walk goes on.
  auto take = [&](TdxTreeListNode* n) {
    ++FScrollStats.RowsWalked;
    int h = GetRowHeight(n, FRowHeight, false);
    if (sum + h <= height) {
      ++whole;
      ++partial;
      sum += h;
      return true;
    }
    if (sum <= height) ++partial;  // a row whose top lies on the bottom edge counts too
    sum += h;
    return false;
  };
  bool full = false;
  // Moving to the next row happens only after a row was taken, and the walk ends at the first row
  // that does not fit, so the cost follows the height of the area rather than the size of the
  // tree.
  for (TdxTreeListNode* n = node; n && !full; n = GetNextVisible(n)) full = !take(n);
  // Room left below the last row: the rows above fill it.
  if (!full && node)
    for (TdxTreeListNode* n = node->GetPriorNode(); n && !full; n = n->GetPriorNode()) full = !take(n);
  // At least one row is reported even for a null node or a row taller than the area. Page
  // scrolling therefore still moves, and the scroll bar's page is not zero.
  whole = std::max(whole, 1);
  partial = std::max(partial, 1);
  return sum;
}

void TCustomdxTreeList::UpdateRowCount() {
  CountRows(FTopVisibleNode, CellsAreaHeight(*this), FRowCount, FVisibleRowCount);
}

// Relies on FRowCount being current. With 10 rows and a page of 4 the maximum is 9, so the thumb
// stops at 6, the top index that shows the last four rows. When all rows fit, the maximum is 0 and
// nothing is left to scroll.
void TCustomdxTreeList::GetVScrollInfo(int& min, int& max, int& pos, UINT& page, UINT& mask) {
  (void)mask;
  int count = AbsoluteCount();
  min = 0;
  page = UINT(FRowCount);
  max = FRowCount >= count ? 0 : count - 1;
  pos = TopIndex();
}

int TCustomdxTreeList::GetVisibleScrollingWidth() {
  RECT area;
  GetScrollingArea(area);
  return std::max(0, int(area.right - area.left));
}

// Rows is the old top index minus the new one. Going from 5 to 7 gives -2: the heights of rows 5
// and 6 are added and negated, as the picture moves up. A positive count adds the rows just above
// the old top instead.
int TCustomdxTreeList::ScrollDistance(TdxTreeListNode* top, int rows) {
  int distance = 0;
  TdxTreeListNode* n = rows < 0 ? top : (top ? top->GetPriorNode() : nullptr);
  for (int i = 0; i < std::abs(rows) && n; ++i) {
    ++FScrollStats.RowsWalked;
    distance += GetRowHeight(n, FRowHeight, false);
    n = rows < 0 ? GetNextVisible(n) : n->GetPriorNode();
  }
  return rows < 0 ? -distance : distance;
}

// ---- positions

void TCustomdxTreeList::SetTopIndex(int value) {
  auto scroll = [&] {
    const int old = TopIndex();
    if (value == old) return;
    value = std::max(value, 0);
    const int count = AbsoluteCount();
    if (count < 2) return;
    int whole = 0, partial = 0;
    CountRows(GetAbsoluteNode(value), CellsAreaHeight(*this), whole, partial);
    // Compared without adding to the value, which may be as large as an int goes.
    if (value > count - whole) value = std::max(count - FRowCount, 0);
    // Taken before the top changes, since TopIndex gives the new position afterwards.
    const int rows = old - value;
    TdxTreeListNode* oldTop = FTopVisibleNode;
    if (value != old) {
      RECT focused;
      // The focused row's rectangle depends on the top row, so the old place has to be read before
      // the switch and the new one after it.
      GetNodeRowRect(FFocused, focused);
      TdxTreeListNode* top = GetAbsoluteNode(value);
      // The top row's handler may free nodes, the old top among them, or scroll again: the
      // rows shown are then no longer the old ones moved, and all of them are painted anew.
      TNodeFreeWatch watch(FNodeFreeWatch, oldTop);
      try {
        SetTopVisibleNode(top);
      } catch (...) {
        // The bars and the rows still follow the new top; the handler's error goes on.
        auto follow = [this] {
          UpdateScrollBars();
          if (FLockUpdate == 0) Invalidate();
        };
        CloseAfterError(follow);
        throw;
      }
      // Runs before the lock test, so the row counts and bars match the new top even while
      // repainting is held back.
      UpdateScrollBars();
      if (FLockUpdate != 0) return;
      if (watch.AnyFreed || FTopVisibleNode != top) {
        ++FScrollStats.FullRepaints;
        Invalidate();
        return;
      }
      // The focus frame is repainted where it was and where it is.
      if (HandleAllocated() && focused.left >= 0) {
        ValidateRect(Handle(), &focused);
        InvalidateRect(Handle(), &focused, FALSE);
      }
      GetNodeRowRect(FFocused, focused);
      InvalidateRows(focused, false);
    }
    // A request for -1 while the top is 0 passes the first comparison and is then raised to 0,
    // which leaves no rows to move.
    if (rows == 0 || !HandleAllocated()) return;
    // A jump of exactly FRowCount rows still shifts pixels: with four whole rows and a cut fifth,
    // moving by four makes the fifth row the top, and part of it is already on screen.
    if (std::abs(rows) > FRowCount) {
      ++FScrollStats.FullRepaints;
      Invalidate();
      return;
    }
    // Only a scroll the window shows needs the distance; it is taken from the old top row.
    int distance = ScrollDistance(oldTop, rows);
    ++FScrollStats.WindowScrolls;
    // The drag image is taken off the window while its pixels move. Both the normal and the error
    // path show it again, which keeps the hide and show calls paired.
    HideDragImages();
    try {
      ScrollVert(distance);
    } catch (...) {
      ShowDragImages();
      throw;
    }
    ShowDragImages();
  };
  WithEditorWindowHidden(scroll);
}

void TCustomdxTreeList::SetLeftCoord(int value) {
  auto scroll = [&] {
    if (value == FLeftCoord) return;
    const int visible = GetVisibleScrollingWidth();
    // With 500 pixels of columns and 200 visible, the offset is held to 0 through 300. When the
    // columns are narrower than the view the upper limit is negative, and the outer maximum turns
    // it into 0.
    value = std::max(0, std::min(value, GetScrollingWidth() - visible));
    if (value == FLeftCoord) return;
    const int old = FLeftCoord;
    FLeftCoord = value;
    UpdateScrollBars();
    // While updates are locked the new offset and the bars are kept, but neither painting nor
    // DoChangeLeftCoord takes place.
    if (FLockUpdate != 0) return;
    if (HandleAllocated()) {
      // Shifting pixels is used only when the whole width moves together. A footer or fixed bands
      // rule that out, and after a move wider than the view none of the old picture can be reused.
      if (FShowFooter || std::abs(old - value) > visible || GetFixedLeftBandIndex() != -1 ||
          GetFixedRightBandIndex() != -1) {
        ++FScrollStats.FullRepaints;
        Invalidate();
      } else {
        ++FScrollStats.WindowScrolls;
        HideDragImages();
        try {
          ScrollHorz(old - value);
        } catch (...) {
          ShowDragImages();
          throw;
        }
        ShowDragImages();
      }
    }
    DoChangeLeftCoord();
  };
  WithEditorWindowHidden(scroll);
}

void TCustomdxTreeList::WithEditorWindowHidden(const std::function<void()>& move) {
  // The editor comes back to its cell also when a handler of the move raises.
  WithinBracket([this] { HideEditorWindow(); }, [this] { RestoreEditorWindow(); }, move);
}

// Pulls the positions back when rows or columns have shrunk. With 10 rows, a page of 4 and a top
// index of 8, 10 is less than 12, so the top becomes 6 and the page is full again. A negative top
// index is left alone.
void TCustomdxTreeList::CorrectPositions() {
  const int count = AbsoluteCount(), top = TopIndex();
  if (top >= 0 && count < top + FRowCount) {
    int corrected = std::max(0, count - FRowCount);
    if (corrected != top) SetTopIndex(corrected);
  }
  const int width = GetScrollingWidth(), visible = GetVisibleScrollingWidth();
  if (visible < width) {
    if (width < visible + FLeftCoord) {
      FLeftCoord = width - visible;
      Invalidate();
    }
  } else if (FLeftCoord != 0) {
    SetLeftCoord(0);
  }
}

// ---- scroll bars

void TCustomdxTreeList::UpdateVertScrollBar() {
  // Must come first and run even without a vertical bar: GetVScrollInfo takes its page from this
  // count, and paging and position limits use it too.
  UpdateRowCount();
  if (!IsVertScrollBar()) return;
  SCROLLINFO current{};
  current.cbSize = sizeof(current);
  current.fMask = SIF_ALL;
  GetFlatScrollInfo(SB_VERT, current);
  int min = 0, max = 0, pos = 0;
  UINT page = 0, mask = SIF_ALL;
  GetVScrollInfo(min, max, pos, page, mask);
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = mask;
  info.nMin = min;
  info.nMax = max;
  info.nPage = page;
  info.nPos = pos;
  if (SameScrollInfo(current, info)) return;
  ++FScrollStats.BarWrites;
  HideDragImages();
  SetFlatScrollInfo(SB_VERT, info, true);
  ShowDragImages();
}

void TCustomdxTreeList::UpdateHorzScrollBar() {
  if (!IsHorzScrollBar()) return;
  SCROLLINFO current{};
  current.cbSize = sizeof(current);
  current.fMask = SIF_ALL;
  GetFlatScrollInfo(SB_HORZ, current);
  const int width = GetScrollingWidth(), visible = GetVisibleScrollingWidth();
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SIF_ALL;
  info.nMin = 0;
  info.nPage = UINT(visible);
  // The maximum is the last pixel, not the width: 500 pixels with a page of 200 give 499, and the
  // thumb's last position is then 499 - 199 = 300, the same limit SetLeftCoord applies.
  info.nMax = visible < width ? width - 1 : 0;
  info.nPos = FLeftCoord;
  if (SameScrollInfo(current, info)) return;
  ++FScrollStats.BarWrites;
  HideDragImages();
  SetFlatScrollInfo(SB_HORZ, info, true);
  ShowDragImages();
}

void TCustomdxTreeList::UpdateScrollBars() {
  if (!HandleAllocated()) return;
  // Each bar may change the other's page.
  UpdateVertScrollBar();
  UpdateHorzScrollBar();
  // The second pass picks up a page changed by the first. Where nothing changed, the comparison
  // with the bar's current values ends it before any write.
  UpdateVertScrollBar();
  UpdateHorzScrollBar();
}

void TCustomdxTreeList::RemoveSuperfluousScrollBars() {
  if (!HandleAllocated()) return;
  const LONG style = GetWindowLongW(Handle(), GWL_STYLE);
  if (!(style & WS_HSCROLL) || !(style & WS_VSCROLL) || KeepBothScrollBars()) return;
  // Measures the area as if both bars were already gone, by adding the space they occupy. They are
  // removed only if every row and the full column width fit into that larger area.
  int height = CellsAreaHeight(*this) + GetSystemMetrics(SM_CYHSCROLL);
  int width = GetVisibleScrollingWidth() + GetSystemMetrics(SM_CXVSCROLL);
  int whole = 0, partial = 0;
  CountRows(FTopVisibleNode, height, whole, partial);
  if (whole < AbsoluteCount() || width < GetScrollingWidth()) return;
  // Both go at once: either alone could make the other necessary again.
  SetWindowLongW(Handle(), GWL_STYLE, style & ~(WS_HSCROLL | WS_VSCROLL));
  // A changed window style does not alter the frame by itself; SWP_FRAMECHANGED makes Windows
  // recalculate the client area without moving, resizing or activating the window.
  SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// ---- window messages

void TCustomdxTreeList::WMDestroy(TMessage& message) {
  // Hints are closed while the window still exists, ahead of the inherited destruction.
  HideStatusHint();
  CloseCellTooltip();
  TVK_INHERITED(message);
}

void TCustomdxTreeList::WMSize(TMessage& message) {
  ResetNodeRowHeights();
  TDeferredError refused;
  // An error from closing the editor is held until the end, because the window has its new size
  // regardless and the bars and positions must still be fitted to it.
  refused.Run([&] { CloseEditor(); });
  RemoveSuperfluousScrollBars();
  TVK_INHERITED(message);
  UpdateScrollBars();
  // Needs the row count that UpdateScrollBars has just refreshed, so the two calls cannot be
  // swapped.
  CorrectPositions();
  refused.Raise();
}

bool TCustomdxTreeList::IsEditorWindow(HWND wnd) {
  if (!wnd || !FInplaceEdit || !FInplaceEdit->HandleAllocated()) return false;
  HWND editor = FInplaceEdit->Handle();
  return wnd == editor || IsChild(editor, wnd);
}

void TCustomdxTreeList::WMSetFocus(TMessage& message) {
  TVK_INHERITED(message);
  if (!FFocused && FTopVisibleNode) ChangeFocus(FTopVisibleNode, FFocusedColumn, false);
  if (!IsRowSelect() && FFocusedColumn == -1) FFocusedColumn = 0;
  // WParam is the window losing the focus. Coming back from the in-place editor is a move within
  // the control, so the rows need no repaint.
  if (IsEditorWindow(reinterpret_cast<HWND>(message.WParam))) return;
  RECT r;
  GetNodeRowRect(FFocused, r);
  InvalidateRows(r, false);
  if (FState == tsEditing) ShowInplaceEditor(true);
  if (IsMultiSelect() && SelectedCount() > 0) InvalidateSelection();
  if (IsShowNewItemRow()) InvalidateNewItemRow();
}

void TCustomdxTreeList::WMKillFocus(TMessage& message) {
  TVK_INHERITED(message);
  // Here WParam is the window receiving the focus. If that is the editor, hiding it would close it
  // just as it becomes active.
  if (IsEditorWindow(reinterpret_cast<HWND>(message.WParam))) return;
  RECT r;
  GetNodeRowRect(FFocused, r);
  InvalidateRows(r, false);
  TDeferredError refused;
  // Any error from hiding the editor waits until the selection is repainted and a half-finished
  // node press is reset.
  refused.Run([&] { HideEditor(); });
  if (IsMultiSelect() && SelectedCount() > 0) InvalidateSelection();
  if (IsShowNewItemRow()) InvalidateNewItemRow();
  if (FState == tsNodeDown) SetState(tsNormal);
  refused.Raise();
}

// A nonzero result tells Windows that the background is dealt with, which avoids an erase before
// each paint and the flicker it causes.
void TCustomdxTreeList::WMEraseBkgnd(TMessage& message) { message.Result = 1; }

void TCustomdxTreeList::WMCancelMode(TMessage& message) {
  CancelMouseState();
  TVK_INHERITED(message);
}

void TCustomdxTreeList::WMSetCursor(TMessage& message) {
  if (LOWORD(message.LParam) == HTCLIENT) {
    TdxTreeListState state = FState;
    if (state == tsNormal || state == tsEditing) {
      // FHitTest holds the screen point of the last WM_NCHITTEST, which Windows sends ahead of the
      // cursor message. Only the local state is changed, so hovering over an edge shows the sizing
      // cursor without starting a sizing.
      TdxTreeListHitInfo hit = GetHitInfo(ScreenToClient(FHitTest));
      if ((hit.hitType == htBandEdge && hit.Band >= 0) || hit.hitType == htColumnEdge)
        state = tsColumnSizing;
      else if (hit.hitType == htBandPanelEdge || hit.hitType == htHeaderPanelEdge || hit.hitType == htRowEdge)
        state = tsRowSizing;
    }
    int cursor = 0;
    switch (state) {
      case tsColumnSizing: case tsBandSizing: cursor = crHSplit; break;
      case tsBandPanelSizing: case tsHeaderPanelSizing: case tsRowSizing: cursor = crVSplit; break;
      default: break;
    }
    if (cursor != 0) {
      ::SetCursor(Screen().Cursors(cursor));
      message.Result = 1;
      return;
    }
  }
  TVK_INHERITED(message);
}

// LParam points either to a rectangle or to a structure that begins with one, so the same cast
// serves both forms. Shrinking it before the inherited handling places the scroll bars inside the
// border.
void TCustomdxTreeList::WMNCCalcSize(TMessage& message) {
  // The flat looks draw a one-pixel border of their own.
  if (FBorderStyle != TdxBorderStyle::bsNone && FLookAndFeel != lfStandard && message.LParam != 0)
    InflateRect(reinterpret_cast<RECT*>(message.LParam), -1, -1);
  TVK_INHERITED(message);
}

void TCustomdxTreeList::WMNCHitTest(TMessage& message) {
  TVK_INHERITED(message);
  // The coordinates are signed, as a monitor left of or above the primary one yields negative
  // values.
  FHitTest = POINT{GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam)};
}

void TCustomdxTreeList::WMNCPaint(TMessage& message) {
  TVK_INHERITED(message);
  if (FLookAndFeel == lfStandard || FBorderStyle == TdxBorderStyle::bsNone || !HandleAllocated()) return;
  HDC dc = GetWindowDC(Handle());
  if (!dc) return;
  TFinally release([wnd = Handle(), dc] { ReleaseDC(wnd, dc); });
  RECT window;
  GetWindowRect(Handle(), &window);
  // A window DC has its origin at the window's own corner, so the screen rectangle is reduced to
  // its size.
  RECT r{0, 0, window.right - window.left, window.bottom - window.top};
  DrawBorder(dc, r);
  const LONG style = GetWindowLongW(Handle(), GWL_STYLE);
  if ((style & WS_HSCROLL) && (style & WS_VSCROLL)) {
    // The square where the two bars meet belongs to neither of them. With a width of 200 and
    // 17-pixel bars it spans 182 to 199, leaving the border's last pixel untouched.
    RECT corner{r.right - 1 - GetSystemMetrics(SM_CXVSCROLL), r.bottom - 1 - GetSystemMetrics(SM_CYHSCROLL),
                r.right - 1, r.bottom - 1};
    FillRect(dc, &corner, GetSysColorBrush(COLOR_BTNFACE));
  }
}

void TCustomdxTreeList::WMGetDlgCode(TMessage& message) {
  LRESULT code = DLGC_WANTARROWS;
  // A nonnegative key state means the key is up. Automatic search thus leaves Alt combinations to
  // the dialog, and the next test does the same for Ctrl+Tab.
  if (Op(aoEditing) || FSearching || (IsAutoSearch() && GetKeyState(VK_MENU) >= 0)) code |= DLGC_WANTCHARS;
  if (Op(aoTabs) && GetKeyState(VK_CONTROL) >= 0) code |= DLGC_WANTTAB;
  message.Result = code;
}

void TCustomdxTreeList::WMIMEStartComposition(TMessage& message) {
  TVK_INHERITED(message);
  ShowEditor();
}

void TCustomdxTreeList::WMTimer(TMessage& message) {
  TVK_INHERITED(message);
  switch (message.WParam) {
    case kClickHoverEditTimer: {
      // Window timers repeat, so this one is stopped first to act once per start.
      StopClickHoverEditTimer();
      if (FState != tsNormal) break;
      // The editor opens by default, also when no handler is assigned; a handler can prevent it
      // through this flag.
      bool edit = true;
      if (OnClickHoverEdit) CallHandler(OnClickHoverEdit, this, FocusedColumn(), edit);
      if (edit) ShowEditor();
      break;
    }
    case kDragExpandTimer: DragExpandTimer(); break;
    case kShowStatusHintTimer: ShowStatusHint(); break;
    case kHideStatusHintTimer: HideStatusHint(); break;
    default: break;
  }
}

void TCustomdxTreeList::WMHScroll(TMessage& message) {
  message.Result = 0;
  const int code = LOWORD(message.WParam);
  // SB_ENDSCROLL lies above SB_RIGHT and carries no movement, so it is dropped here.
  if (GetVisibleColumnCount() == 0 || code > SB_RIGHT) return;
  const int width = GetScrollingWidth(), visible = GetVisibleScrollingWidth();
  int value = FLeftCoord;
  switch (code) {
    case SB_LINELEFT: value -= FDeltaHScroll; break;
    case SB_LINERIGHT: value += FDeltaHScroll; break;
    case SB_PAGELEFT: value -= visible; break;
    case SB_PAGERIGHT: value += visible; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
      SCROLLINFO info{};
      info.cbSize = sizeof(info);
      // The message itself carries only 16 bits of thumb position; asking the bar returns the full
      // 32-bit value.
      info.fMask = SIF_TRACKPOS;
      GetFlatScrollInfo(SB_HORZ, info);
      // With a width of 500 and 200 visible, a thumb at 101 gives 102 / 4 * 4 = 100. At 299 the
      // sum 200 + 300 is no longer below 500, so the value becomes 300, the exact right end.
      const int t = info.nTrackPos;
      // The thumb moves in steps of 4 pixels, except to reach the right end.
      if (t < 1)
        value = 0;
      else if (t < width)
        value = visible + t + 1 < width ? (t + 1) / 4 * 4 : t + 1;
      else
        value = width;
      break;
    }
    case SB_LEFT: value = 0; break;
    // Deliberately past the end; SetLeftCoord cuts it back to the last valid offset.
    case SB_RIGHT: value = width; break;
    default: break;
  }
  SetLeftCoord(value);
}

void TCustomdxTreeList::WMVScroll(TMessage& message) {
  message.Result = 0;
  const int code = LOWORD(message.WParam);
  if (code > SB_BOTTOM) return;
  const int count = AbsoluteCount();
  int value = TopIndex();
  switch (code) {
    case SB_LINEUP: value -= 1; break;
    case SB_LINEDOWN: value += 1; break;
    case SB_PAGEUP: value -= FRowCount; break;
    case SB_PAGEDOWN: value += FRowCount; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
      SCROLLINFO info{};
      info.cbSize = sizeof(info);
      info.fMask = SIF_TRACKPOS;
      GetFlatScrollInfo(SB_VERT, info);
      const int t = info.nTrackPos;
      value = t < 1 ? 0 : std::min(t, count);
      break;
    }
    case SB_TOP: value = 0; break;
    // One past the last row. CountRows reports at least one whole row, so SetTopIndex finds this
    // too large and replaces it with the count less the page.
    case SB_BOTTOM: value = count; break;
    default: break;
  }
  SetTopIndex(value);
}

void TCustomdxTreeList::WMLButtonDown(TMessage& message) {
  // A new press cancels a pending hover edit, which could otherwise open the editor in the middle
  // of the click.
  StopClickHoverEditTimer();
  TVK_INHERITED(message);
  if (FInplaceEdit) FInplaceEdit->SetClickTime(int(GetMessageTime()));
}

void TCustomdxTreeList::CMCancelMode(TMessage& message) {
  CancelMouseState();
  if (FInplaceEdit) FInplaceEdit->Perform(message.Msg, message.WParam, message.LParam);
  TVK_INHERITED(message);
}

void TCustomdxTreeList::CMCtl3DChanged(TMessage& message) {
  TVK_INHERITED(message);
  // Only a single border in the standard look depends on the 3D setting, and the window is
  // recreated to take on the changed border style.
  if (FBorderStyle == TdxBorderStyle::bsSingle && FLookAndFeel == lfStandard) RecreateWnd();
}

void TCustomdxTreeList::CMMouseEnter(TMessage& message) {
  TVK_INHERITED(message);
  // The message brings no position, so the pointer is read from the system.
  POINT p{};
  GetCursorPos(&p);
  UpdateHotTrack(GetHitInfo(ScreenToClient(p)));
}

void TCustomdxTreeList::CMMouseLeave(TMessage& message) {
  TVK_INHERITED(message);
  // A hit on nothing makes UpdateHotTrack drop the element that was highlighted.
  TdxTreeListHitInfo nothing;
  nothing.hitType = htNowhere;
  UpdateHotTrack(nothing);
  HideStatusHint();
  CloseCellTooltip();
}

void TCustomdxTreeList::CMExit(TMessage& message) {
  // A refused value keeps the focus in the control.
  HideEditor();
  TVK_INHERITED(message);
}

}  // namespace tvk
