/*
 * Turns mouse input into tree list actions, with FState as the thread that runs through it.
 * MouseDown hit-tests the press, keeps the result in FHitInfo and moves FState out of tsNormal;
 * MouseMove then works by that state, and MouseUp carries out the click, sizing or drop, while
 * CancelMouseState and CaptureLost give it up. Bands and columns are held through FDragFollower,
 * because the program's handlers may move or delete them between two messages, and nodes are
 * watched for the same reason. Node drags go through the library's drag methods, whereas band and
 * header moves draw their own picture and arrows on the screen. The middle button runs a separate
 * message loop until the scroll mode ends.
 */
#include "TreeListMouse.h"

#include "Application.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>

#include "Forms.h"
#include "TreeListRoutines.h"
#include "TreeListScrolling.h"

namespace tvk {

namespace {

// The cast through short keeps the sign: a captured mouse left of the window reports 0xFFFB, which
// has to become -5 and not 65531.
int MouseX(LPARAM lParam) { return short(LOWORD(lParam)); }
int MouseY(LPARAM lParam) { return short(HIWORD(lParam)); }

// The parts of a row that show the node itself: a press there acts on the node.
// Its indent (tree lines) and the empty part right of the columns do not.
bool IsNodeAreaHit(TdxTreeListHitTest kind) {
  // htButton and htIndicator are not in this list; MouseDown tests for them separately because
  // they act on the node in another way.
  switch (kind) {
    case htIcon: case htStateIcon: case htLabel: case htSummaryNodeFooter: case htPreview: case htNewRowItem:
      return true;
    default:
      return false;
  }
}

// The parts of a node row a drag over the list tracks: all of the row.
bool IsNodeRowHit(TdxTreeListHitTest kind) {
  // Wider than IsNodeAreaHit by the button, the indent and the part right of the columns, but
  // without htNewRowItem. DragOver still tests the hit's Node before it uses it.
  switch (kind) {
    case htButton: case htIcon: case htStateIcon: case htIndent: case htLabel: case htRight:
    case htSummaryNodeFooter: case htPreview:
      return true;
    default:
      return false;
  }
}

// Each axis counts by itself and the comparison is strict, so a move of exactly the threshold is
// still a click.
bool MovedPastThreshold(POINT from, int x, int y) {
  return std::abs(x - from.x) > kMouseDragThreshold || std::abs(y - from.y) > kMouseDragThreshold;
}

// MouseUp sends these states to EndSizing. A new sizing state has to be added here, in
// DrawSizingLine and in CancelMouseState as well, or its line stays on the screen.
bool IsSizingState(TdxTreeListState s) {
  return s == tsBandSizing || s == tsColumnSizing || s == tsBandPanelSizing || s == tsHeaderPanelSizing ||
         s == tsRowSizing;
}

int RectWidth(const RECT& r) { return int(r.right - r.left); }

// Shares Total over the widths in proportion (the last takes the rest).
void Distribute(std::vector<int>& widths, int total, int sum) {
  // A sum of zero would leave MulDiv nothing to divide by; the widths then stay as they were.
  if (widths.empty() || sum <= 0) return;
  int given = 0;
  for (std::size_t i = 0; i + 1 < widths.size(); ++i) {
    // MulDiv rounds, so the parts may not add up to the total by themselves. Widths 33, 33 and 34
    // (sum 100) shared over 50 give 17 and 17, and the last takes the remaining 16 instead of a
    // rounded 17.
    widths[i] = MulDiv(widths[i], total, sum);
    given += widths[i];
  }
  widths.back() = total - given;
}

}  // namespace

// ---- unit-level routines of the mouse-scroll mode

TMouseScrollMotion MouseScrollMotion(POINT origin, POINT p, int width, bool horzBar, bool vertBar) {
  // The neutral zone reaches half the marker's width from the origin in both directions; the
  // caller passes no height, so the zone is square.
  const int half = width / 2;
  const int dx = p.x - origin.x, dy = p.y - origin.y;
  // A missing bar widens the neutral zone across the whole screen in its direction.
  const bool inX = !horzBar || std::abs(dx) <= half;
  const bool inY = !vertBar || std::abs(dy) <= half;
  if (inX && inY) return {};
  TMouseScrollMotion motion;
  int distance;
  // With both bars the longer distance decides and a tie goes to the vertical. With a single bar
  // the direction runs along that bar however far the pointer strays sideways.
  if (!horzBar || (vertBar && std::abs(dy) >= std::abs(dx))) {
    motion.Direction = dy < 0 ? TMouseScrollDirection::Up : TMouseScrollDirection::Down;
    distance = std::abs(dy);
  } else {
    motion.Direction = dx < 0 ? TMouseScrollDirection::Left : TMouseScrollDirection::Right;
    distance = std::abs(dx);
  }
  // One speed step for each 5 pixels beyond the neutral zone, up to 12. For a marker 29 wide, half
  // is 14: a distance of 15 gives speed 1, 34 gives 20 / 5 + 1 = 5, and from 69 on it is 12.
  motion.Speed = std::clamp((distance - half) / 5 + 1, 1, 12);
  return motion;
}

// A direction has its own cursor; the neutral zone shows which ways the list can scroll instead.
// With neither bar the vertical cursor is the fallback.
TCursor MouseScrollCursor(TMouseScrollDirection direction, bool horzBar, bool vertBar) {
  switch (direction) {
    case TMouseScrollDirection::Left: return crdxTreeListLeftScroll;
    case TMouseScrollDirection::Up: return crdxTreeListUpScroll;
    case TMouseScrollDirection::Right: return crdxTreeListRightScroll;
    case TMouseScrollDirection::Down: return crdxTreeListDownScroll;
    case TMouseScrollDirection::None: break;
  }
  if (horzBar && vertBar) return crdxTreeListFullScroll;
  return horzBar ? crdxTreeListHorScroll : crdxTreeListVerScroll;
}

// ---- references to nodes

void TCustomdxTreeList::ForgetMouseNode(TdxTreeListNode* node) {
  // The parameter is a reference to the pointer field, so the field itself is cleared. A null node
  // clears all four fields, any other node just the ones that point to it.
  auto forget = [node](TdxTreeListNode*& field) {
    if (!node || field == node) field = nullptr;
  };
  forget(FHotTrackInfo.Node);
  forget(FHitInfo.Node);
  forget(FTooltipNode);
  forget(FDragExpandNode);
}

// ---- double clicks

bool TCustomdxTreeList::WantsDoubleClick(int x, int y) {
  // A check box that a click toggles steps again at the quick second click: a double click
  // means nothing there. Edges, buttons and the rest of a row keep theirs.
  if (ComponentState() & csDesigning) return true;
  // The tests run from cheap to costly and each one that rules out a clickable check box keeps the
  // double click. Only a label cell with a node and a column, outside row select, gets as far as
  // the check box itself.
  const TdxTreeListHitInfo hit = GetHitInfo(POINT{x, y});
  if (hit.hitType != htLabel || !hit.Node || hit.Column < 0 || IsRowSelect()) return true;
  // A single click acts on a check box in two cases: the list's own option, or a column whose
  // editor opens at once. Without either, the second click is an ordinary double click.
  if (!FSingleClickCheckEdit && !IsImmediateEditor(hit.Column)) return true;
  return !IsCheckBoxAt(hit.Column, hit.Node, x, y);
}

// ---- the window procedure

void TCustomdxTreeList::WndProc(TMessage& message) {
  // Sees each message before the base does. A case that breaks passes it on to the base WndProc at
  // the end, one that returns has dealt with it; the move of a band or header and the press in
  // automatic drag mode are of the second kind.
  const bool automatic = DragMode() == TDragMode::dmAutomatic;
  switch (message.Msg) {
    case WM_MOUSEMOVE:
      // A band or header move takes the mouse from the library.
      if (FState == tsBandDragging) return BandDragMove();
      if (FState == tsColumnDragging) return HeaderDragMove();
      break;
    case WM_KEYDOWN:
      if (!Dragging() || !automatic) break;
      // Escape gives the node drag up, plus and minus expand or collapse the node under the
      // pointer. The key still goes on to the base afterwards.
      if (message.WParam == VK_ESCAPE) {
        EndDrag(false);
      } else if (message.WParam == VK_ADD || message.WParam == VK_SUBTRACT) {
        POINT p{};
        // A key message carries no mouse position, so the node is looked up from the cursor.
        GetCursorPos(&p);
        p = ScreenToClient(p);
        if (TdxTreeListNode* node = GetNodeAt(p.x, p.y); node && node->HasChildren())
          node->SetExpanded(message.WParam == VK_ADD);
      }
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // The list begins a node drag itself once the mouse has moved: the
      // press goes straight to the handlers, past the library's drag start.
      if (!(ComponentState() & csDesigning) && !Dragging() && automatic) {
        // True means that the message has been taken; then neither the list's handlers nor its
        // pressed flag may see the press.
        if (IsControlMouseMsg(message)) return;
        DoubleClickAsPress(message);
        // This path goes round the base WndProc, so the pressed flag is set by hand, and before
        // Dispatch so that the handlers already find it set.
        FControlState |= csLButtonDown;
        Dispatch(message);
        return;
      }
      break;
    default:
      break;
  }
  TCustomdxContainer::WndProc(message);
}

void TCustomdxTreeList::WMMButtonDown(TMessage& message) {
  // After the inherited handling the press goes through the list's own MouseDown, which starts the
  // scroll mode for the middle button when FState is tsNormal. ssMiddle is added so that the shift
  // state names the pressed button.
  TVK_INHERITED(message);
  MouseDown(TMouseButton::mbMiddle, KeyboardShiftState() | ssMiddle, MouseX(message.LParam),
            MouseY(message.LParam));
}

// ---- presses

void TCustomdxTreeList::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  // A press works in stages: close the editor, take the focus, hit-test, enter a sizing or pressed
  // state, and otherwise focus and select the node. While the editor has its focus loss disabled
  // the press is dropped whole, before any flag or state changes.
  if (FState == tsEditing && FInplaceEdit && FInplaceEdit->FDisableKillFocus) return;
  // Closing comes before the hit test because it can run handlers that change the rows; FHitInfo
  // has to describe the list as it is afterwards.
  if (FInplaceEdit && !FInplaceEdit->IsCloseEditorDisabled()) CloseEditor();
  bool wasUnfocused = false;
  // These flags carry decisions of the press to the release: a selection made with Ctrl or Shift,
  // a selection still to be reduced to one node, and a press on the new item row. Leftovers of an
  // earlier press must not reach the next release.
  FlagCtrl = FlagSelect = FlagEditor = false;
  if (!(ComponentState() & csDesigning) && (CanFocus() || !GetParentForm(this))) {
    // Read before SetFocus changes it. A click that merely brings the focus to the list must not
    // start the timer that opens an editor.
    wasUnfocused = !Focused();
    SetFocus();
    HWND focus = GetFocus();
    // The focus change runs handlers that can send the focus elsewhere or destroy the window. If
    // neither the list nor a child window of it ends up focused, the press is abandoned and the
    // mouse capture given back.
    if (!HandleAllocated() || (focus != Handle() && !IsChild(Handle(), focus))) {
      SetMouseCapture(false);
      return;
    }
  }
  FHitInfo = GetHitInfo(POINT{x, y});
  // A reference and no copy: when ForgetMouseNode clears FHitInfo.Node because a handler freed the
  // node, hit.Node is null as well. That is why hit.Node is tested again further down.
  const TdxTreeListHitInfo& hit = FHitInfo;
  const bool left = button == TMouseButton::mbLeft;
  const bool dbl = (shift & ssDouble) != 0;
  // A right press during a sizing, a pressed button or a band or header move calls that off, as
  // Escape would, before it is treated as a press of its own.
  if (button == TMouseButton::mbRight && FState != tsNormal) CancelMouseState();

  if (left && FState == tsNormal) {
    // The state is set first because DrawSizingLine picks the line's shape from FState. Both
    // positions start equal, which is how EndSizing recognises a click without a move.
    auto startSizing = [&](TdxTreeListState state, int pos) {
      SetState(state);
      FSizingPos = FPrevSizingPos = pos;
      DrawSizingLine();
    };
    // Here a return ends the press, while a break lets it run on to the base MouseDown at the
    // bottom. Sizing returns; a pressed header, band or button breaks, so the library still hears
    // of the press.
    switch (hit.hitType) {
      case htBandEdge:
        if (hit.Band < 0) break;
        if (dbl) {
          ApplyBandBestFit(hit.Band);
        } else {
          // Hit results name bands by visible index, which shifts when a band before it is hidden.
          // The follower is therefore given the absolute index.
          HoldDragged(true, GetAbsoluteBandIndex(hit.Band));
          startSizing(tsBandSizing, x);
        }
        return;
      case htColumnEdge:
        if (hit.Column < 0) break;
        if (dbl) {
          ApplyColumnBestFit(hit.Column);
        } else {
          HoldDragged(false, hit.Column);
          startSizing(tsColumnSizing, x);
        }
        return;
      case htBandPanelEdge: startSizing(tsBandPanelSizing, y); return;
      case htHeaderPanelEdge: startSizing(tsHeaderPanelSizing, y); return;
      case htRowEdge: startSizing(tsRowSizing, y); return;
      case htBand:
        SetState(tsBandDown);
        FDownBandIndex = hit.Band;
        HoldDragged(true, GetAbsoluteBandIndex(hit.Band));
        FDownBandPushed = true;
        // The start point for MovedPastThreshold: until the pointer has gone far enough from here,
        // the press can still end as a click on the band.
        FPointDragging = POINT{x, y};
        InvalidateBandPanel();
        break;
      case htColumn:
        if (IsHeaderDropDownButtons() && hit.Column >= 0) {
          const TdxTreeListHeaderHotTrack part = HeaderPartAt(hit.Column, x, y);
          // HeaderPartAt gives this answer while the column's list is open. No state is entered,
          // so the release does not open the list again.
          if (part == hhtDropDownButtonDisabled) break;
          if (part == hhtDropDownButton) {
            SetState(tsDropDownButtonDown);
            // A pressed drop-down button keeps its column in this field and leaves
            // FDownColumnIndex alone. Hence the release finds it with FollowPressedColumn and not
            // through FindDragged's update.
            FDropDownButtonColumnIndex = hit.Column;
            HoldDragged(false, hit.Column);
            FDropDownButtonColumnPushed = true;
            InvalidateHeaderPanel();
            break;
          }
        }
        SetState(tsColumnDown);
        FDownColumnIndex = hit.Column;
        HoldDragged(false, hit.Column);
        FDownColumnPushed = true;
        FPointDragging = POINT{x, y};
        InvalidateHeaderPanel();
        break;
      case htBandButton:
        if (!IsBandButtonClicking()) break;
        SetState(tsBandButtonDown);
        FBandButtonPushed = true;
        InvalidateBandButton();
        break;
      case htHeaderButton:
        if (!IsHeaderButtonClicking()) break;
        SetState(tsHeaderButtonDown);
        FHeaderButtonPushed = true;
        InvalidateHeaderButton();
        break;
      case htStatusPanel: {
        RECT close;
        GetStatusCloseButtonRect(close);
        // The rest of the status panel has no pressed state; only the close button's rectangle
        // does.
        if (!PtInRect(&close, POINT{x, y})) break;
        SetState(tsStatusCloseButtonDown);
        FStatusCloseButtonPressed = true;
        InvalidateRect(Handle(), &close, FALSE);
        break;
      }
      default:
        break;
    }
  }

  // Reached in tsNormal only, so a press that has just entered a sizing or pressed state skips the
  // node part. A right press counts on a node's own parts alone; a left one may also hit the
  // button or the indicator.
  if (FState == tsNormal && (left || (button == TMouseButton::mbRight && IsNodeAreaHit(hit.hitType)))) {
    if (hit.hitType == htNewRowItem) {
      if (FFocused) {
        const int column = GetFocusedVisibleIndex(hit.Column);
        const bool columnChanged = hit.Column >= 0 && column != FFocusedColumn;
        if (columnChanged) SetFocusedColumn(column);
        // Asked before the row is made active. The timer that opens an editor starts only if the
        // row was active already, the column is the same and the list had the focus, so the first
        // click selects and a later one edits.
        const bool wasActive = IsNewItemRowActive();
        SetNewItemRowActive(true);
        // This press does not enter tsNodeDown, so the flag tells MouseUp that the release may
        // still open an editor.
        FlagEditor = true;
        if (left)
          StartClickHoverEditTimer(!IsRowSelect() && hit.Column >= 0 && wasActive && !columnChanged && !wasUnfocused);
      }
    } else if (hit.Node && (hit.hitType == htButton || (dbl && IsNodeAreaHit(hit.hitType)))) {
      // Expanding comes first and ends the press: a single click on the button changes neither
      // focus nor selection. FDblClkExpanding limits the double click on the node's other parts,
      // not the button.
      StopClickHoverEditTimer();
      if (FDblClkExpanding || hit.hitType == htButton) hit.Node->SetExpanded(!hit.Node->Expanded());
      if (!dbl) return;
      // A double click on the button has toggled the node at this second press too, and is not
      // told as a double click.
      if (hit.hitType != htButton && CanDblClick()) DblClick();
      return;
    } else if (hit.Node && (IsNodeAreaHit(hit.hitType) || hit.hitType == htIndicator)) {
      // A press on the indicator, or with the right button, focuses and selects the node but does
      // not enter tsNodeDown: moving the mouse then neither drags nor extends anything.
      if (left && hit.hitType != htIndicator) SetState(tsNodeDown);
      FDragNode = hit.Node;
      SetNewItemRowActive(false);
      const int oldColumn = FFocusedColumn;
      // The focus change and the selection are one selection bracket, closed however they end.
      const auto beginSelection = [this] { BeginSelection(); };
      const auto endSelection = [this] { EndSelection(); };
      // The function's result says whether the press is finished. True comes from a Ctrl or Shift
      // selection, which must not go on to open an editor; false lets the code below look at the
      // cell.
      const bool done = WithinBracket(beginSelection, endSelection, [&] {
        OldFocusedNode = FFocused;
        // Taken before ChangeFocus, which may scroll the cell into view. MouseUp compares it with
        // FLeftCoord to find how far the cell moved under the pointer.
        FMouseDownLeftCoord = FLeftCoord;
        ChangeFocus(hit.Node, hit.Column >= 0 ? GetFocusedVisibleIndex(hit.Column) : oldColumn, true);
        FPointDragging = POINT{x, y};
        if (!FFocused || !IsMultiSelect()) return false;
        FSelecting = false;
        if (shift & (ssCtrl | ssShift)) {
          WithinBracket(beginSelection, endSelection, [&] {
            FlagCtrl = true;
            TdxTreeListNode* start = nullptr;
            if (shift & ssShift) {
              // Without an anchor the range starts at the node that was focused before this press,
              // which is why OldFocusedNode was saved before the focus moved.
              if (!FSelectionAnchor) FSelectionAnchor = OldFocusedNode;
              // Shift alone replaces the selection by the range from the anchor. With Ctrl held
              // too, start stays null, so the node is toggled like with Ctrl alone but the anchor
              // stays where it was.
              if (!(shift & ssCtrl) && FSelectionAnchor) {
                ClearSelection();
                start = FSelectionAnchor;
              }
            }
            if (!FFocused) return;  // the clearing's handlers emptied the list
            if (start) {
              SelectRange(start, FFocused);
            } else {
              FFocused->SetSelected(!FFocused->Selected());
              if (!(shift & ssShift)) FSelectionAnchor = FFocused;
            }
          });
          return true;
        }
        if (FFocused->Selected()) {
          // The node belongs to the selection already, so reducing the selection to it waits for
          // the release. If a drag starts first, MouseMove clears the flag and the whole selection
          // is dragged.
          if (left) FlagSelect = true;
        } else {
          WithinBracket(beginSelection, endSelection, [&] {
            ClearSelection();
            if (FFocused) FFocused->SetSelected(true);
            FSelectionAnchor = FFocused;
          });
        }
        return false;
      });
      if (done) return;
      if (left && hit.hitType == htLabel && hit.Column >= 0 && !IsRowSelect()) {
        const int absolute = FocusedColumnAbsoluteIndex();
        // A press on an editor's button opens the editor and works the button in one go. The state
        // goes back to tsNormal first, so that the release is not taken for a click on the node.
        if (IsEditButtonHit(FFocused, absolute, FFocused == OldFocusedNode)) {
          SetState(tsNormal);
          ShowButtonEditorMouse(x, y);
        } else if (FFocused == OldFocusedNode && FFocusedColumn == oldColumn) {
          StartClickHoverEditTimer(!wasUnfocused);
        }
      }
    }
  } else if (FState == tsEditing) {
    // The state can still be tsEditing here when the closing at the top was skipped because the
    // editor did not allow it then.
    CloseEditor();
  }

  // A double click on a node's own parts has been told in the node branch, which returned, so
  // DblClick does not run twice. This one serves the empty areas, the indent and similar places.
  if (left && dbl && CanDblClick()) {
    switch (hit.hitType) {
      case htNowhere: case htIcon: case htStateIcon: case htIndent: case htLabel: case htRight: case htOutside:
        DblClick();
        break;
      default:
        break;
    }
  }
  // A list freed during the mode is left alone from here on.
  if (button == TMouseButton::mbMiddle && FState == tsNormal && !MouseScroll()) return;
  TCustomdxContainer::MouseDown(button, shift, x, y);
}

// ---- moves

void TCustomdxTreeList::MouseMove(TShiftState shift, int x, int y) {
  // A move runs in two passes over FState: the first does the state's work (sizing line, start of
  // a drag, selecting), the second updates the pressed look. The hit is taken once, before the
  // handlers that the first pass may call.
  const TdxTreeListHitInfo hit = GetHitInfo(POINT{x, y});
  // If the button came up without the list hearing of it, the press would otherwise go on as a
  // drag with no button down.
  if (!(shift & ssLeft) && FState == tsNodeDown) SetState(tsNormal);
  int min = 0, max = 0, left = 0;
  switch (FState) {
    // The handlers on the way may move or take the sized band or column: the line follows it, and
    // a sizing whose own went ends as Escape ends it.
    case tsBandSizing:
      if (!FindSized(FState)) {
        CancelMouseState();
        break;
      }
      // The limits come back in the order max, min, left, while UpdateSizingLine takes min before
      // max. Mixing them up would pin the line to one end.
      GetBandSizingLimits(FHitInfo.Band, x, max, min, left);
      UpdateSizingLine(x, min, max);
      break;
    case tsColumnSizing:
      if (!FindSized(FState)) {
        CancelMouseState();
        break;
      }
      GetHeaderSizingLimits(FHitInfo.Column, x, max, min, left);
      UpdateSizingLine(x, min, max);
      break;
    case tsBandPanelSizing:
      // Both limits come back as the same row edge, so the line jumps from edge to edge instead of
      // following each pixel.
      SnapBandPanelSizing(y, min, max);
      UpdateSizingLine(y, min, max);
      break;
    case tsHeaderPanelSizing:
      SnapHeaderPanelSizing(y, min, max);
      UpdateSizingLine(y, min, max);
      break;
    case tsRowSizing:
      GetRowSizingLimits(FHitInfo.Node, y, max, min);
      UpdateSizingLine(y, min, max);
      break;
    // The handlers asked on the way may delete bands and columns: the pressed one is found
    // again after each, and a press or move whose own went ends as Escape ends it.
    case tsBandDown: {
      const bool can = CanBandDragging(FDownBandIndex);
      if (!FindDragged()) {
        CancelMouseState();
      } else if (can && MovedPastThreshold(FPointDragging, x, y)) {
        // The absolute index is set before StartBandDragging, which builds the drag picture from
        // it. The parameter alone would not do, since a visible index does not exist for a hidden
        // band.
        FDragAbsoluteBandIndex = GetAbsoluteBandIndex(FDownBandIndex);
        StartBandDragging(FDownBandIndex);
        if (FState == tsBandDragging && !FindDragged()) CancelMouseState();
      }
      break;
    }
    case tsColumnDown: {
      const bool can = CanHeaderDragging(FDownColumnIndex);
      if (!FindDragged()) {
        CancelMouseState();
      } else if (can && MovedPastThreshold(FPointDragging, x, y)) {
        // Columns are named by absolute index in both fields, so unlike for bands there is nothing
        // to convert.
        FDragAbsoluteHeaderIndex = FDownColumnIndex;
        StartHeaderDragging(FDownColumnIndex);
        if (FState == tsColumnDragging && !FindDragged()) CancelMouseState();
      }
      break;
    }
    case tsNodeDown:
      // In automatic drag mode a press that moves far enough becomes a node drag. Otherwise,
      // including every move still within the threshold, the focus and selection may follow the
      // mouse instead.
      if (DragMode() == TDragMode::dmAutomatic && MovedPastThreshold(FPointDragging, x, y)) {
        TdxTreeListNode* node = FDragNode ? FDragNode : hit.Node;
        if (node) {
          // The dragged node has to be focused and selected first. Clearing and focusing run
          // handlers that may free it; a false answer from FollowNode ends the move at once,
          // without touching the node again. After a Ctrl press the existing selection is kept.
          if (node != FFocused &&
              !FollowNode(node, [&] {
                if (!FlagCtrl) ClearSelection();
                ChangeFocus(node, FFocusedColumn, true);
              }))
            return;
          node->SetSelected(true);
          // Must happen before the drag ends in a release: with FlagSelect still set, MouseUp
          // would reduce the dragged selection to the focused node.
          FlagCtrl = FlagSelect = false;
          BeginDrag(false);
        }
      } else if (IsMouseSelectScroll() && AbsoluteCount() > 0) {
        MouseSelectScroll(y);
      }
      break;
    default:
      break;
  }
  // Pressed feedback follows the mouse.
  auto follow = [&](bool& pushed, bool now, auto invalidate) {
    // Moves come in a steady stream; repainting just when the pointer enters or leaves the pressed
    // part keeps the panel from flickering.
    if (pushed == now) return;
    pushed = now;
    (this->*invalidate)();
  };
  // FState is read afresh: the first pass may have cancelled the press or turned it into a drag,
  // and then there is no pressed look left to update.
  switch (FState) {
    case tsBandDown:
      follow(FDownBandPushed, hit.hitType == htBand && hit.Band == FDownBandIndex,
             &TCustomdxTreeList::InvalidateBandPanel);
      break;
    case tsColumnDown:
      follow(FDownColumnPushed, hit.hitType == htColumn && hit.Column == FDownColumnIndex,
             &TCustomdxTreeList::InvalidateHeaderPanel);
      break;
    case tsDropDownButtonDown:
      // The handlers may have inserted or deleted columns since the press. The index is brought up
      // to date before it is compared with the hit; it is -1 when the column went, which matches
      // no header.
      FDropDownButtonColumnIndex = FollowPressedColumn(FDropDownButtonColumnIndex);
      follow(FDropDownButtonColumnPushed,
             hit.hitType == htColumn && hit.Column == FDropDownButtonColumnIndex &&
                 HeaderPartAt(hit.Column, x, y) == hhtDropDownButton,
             &TCustomdxTreeList::InvalidateHeaderPanel);
      break;
    case tsBandButtonDown:
      follow(FBandButtonPushed, hit.hitType == htBandButton, &TCustomdxTreeList::InvalidateBandButton);
      break;
    case tsHeaderButtonDown:
      follow(FHeaderButtonPushed, hit.hitType == htHeaderButton, &TCustomdxTreeList::InvalidateHeaderButton);
      break;
    default:
      break;
  }
  UpdateHotTrack(hit);
  TCustomdxContainer::MouseMove(shift, x, y);
}

// Focus follows the mouse along the rows; above or below them a timer scrolls on.
void TCustomdxTreeList::MouseSelectScroll(int y) {
  // Used while the button is held and no drag begins. Over the rows the focus jumps to the row at
  // the pointer's height; past the edge it first goes to the outermost visible row and a timer
  // takes over the scrolling.
  TdxGridDrawInfo info;
  CalcRectInfo(info, false);
  const RECT& cells = info.CellsRect;
  TTreeListUnitState& unit = TreeListUnitState();
  if (y < cells.top || y >= cells.bottom) {
    const bool up = y < cells.top;
    // Above the cells the focus goes to the top visible node unless it is there already. Below
    // them it goes to the last visible row, and the first branch handles this case too.
    if (!up || FFocused == FTopVisibleNode) {
      // The last visible row, or the last node if the rows do not fill the area: with TopIndex 10,
      // room for 8 rows and 15 nodes it is min(17, 14) = 14.
      TdxTreeListNode* last = GetAbsoluteNode(std::min(TopIndex() + FRowCount - 1, AbsoluteCount() - 1));
      if (!up && last && last != FFocused) ChangeFocus(last, FFocusedColumn, true);
    } else if (FTopVisibleNode && FFocused != FTopVisibleNode) {
      ChangeFocus(FTopVisibleNode, FFocusedColumn, true);
    }
    unit.ScrollUp = up;
    // Setting a timer with the same window and id replaces the running one, so repeated moves
    // outside the rows do not pile up timers.
    unit.VertScrollTimerId = INT_PTR(SetTimer(Handle(), kAutoScrollTimer, kSelectScrollInterval, MouseSelectScrollTimer));
    // The shared state uses -1 for no timer, whereas SetTimer reports failure with 0.
    if (unit.VertScrollTimerId == 0) unit.VertScrollTimerId = -1;
    return;
  }
  // The pointer is back among the rows, so the timer must not scroll on beside the direct
  // following.
  if (unit.VertScrollTimerId != -1) {
    KillTimer(Handle(), kAutoScrollTimer);
    unit.VertScrollTimerId = -1;
  }
  // The probe is at the left edge of the cells: only the height counts, and the pointer may be
  // anywhere sideways.
  TdxTreeListNode* node = GetHitInfo(POINT{cells.left, y}).Node;
  if (!node) return;
  ChangeFocus(node, FFocusedColumn, true);
  if (IsMultiSelect())
    WithinBracket([this] { BeginSelection(); }, [this] { EndSelection(); }, [&] {
      // The selection shrinks to the node under the pointer at each step. Clearing may free that
      // node, hence the check before it is selected.
      if (FollowNode(node, [this] { ClearSelection(); })) node->SetSelected(true);
    });
}

// ---- releases

void TCustomdxTreeList::EndSizing(const TdxTreeListHitInfo& hit) {
  (void)hit;
  // The line is drawn by inverting, so drawing it once more removes it. This needs the sizing
  // state and the old FSizingPos still in place, so it comes before SetState.
  DrawSizingLine();
  int min = 0, max = 0, left = 0;
  const TdxTreeListState state = FState;
  SetState(tsNormal);
  // Looks the band or column up by the saved state, because FState is tsNormal by now. The
  // follower is dropped right after, as its answer now stands in FHitInfo.
  const bool found = FindSized(state);
  FDragFollower = nullptr;
  switch (state) {
    case tsBandSizing: {
      if (!found || FHitInfo.Band < 0) break;
      // The limits are worked out again from the present layout, since widths and minimums may
      // have changed after the last move.
      GetBandSizingLimits(FHitInfo.Band, FSizingPos, max, min, left);
      FSizingPos = std::clamp(FSizingPos, min, std::max(min, max));
      // The line is where it was pressed: a click on the edge and no sizing. Setting the width
      // anyway could turn a displayed width into a fixed one.
      if (FSizingPos == FPrevSizingPos) break;
      // The inverse of the limit in GetBandSizingLimits. A band starting at 100 with the line at
      // 198 becomes 198 - 100 + 2 = 100 wide. The first band's displayed width includes the extra
      // width, which is not part of its own and is taken off.
      const int width = FSizingPos - left + 2 - (FHitInfo.Band == 0 ? GetBandsExtraWidth() : 0);
      // Under auto width the other bands have to give or take the difference; otherwise just this
      // band changes and its headers are scaled along.
      if (IsAutoWidth()) SetBandWidthAuto(FHitInfo.Band, width); else SetBandWidthByHeaders(FHitInfo.Band, width);
      DoChangedColumnsWidth();
      break;
    }
    case tsColumnSizing: {
      const int column = FHitInfo.Column;
      if (!found || column < 0) break;
      GetHeaderSizingLimits(column, FSizingPos, max, min, left);
      FSizingPos = std::clamp(FSizingPos, min, std::max(min, max));
      if (FSizingPos == FPrevSizingPos) break;
      const int band = GetVisibleBandIndex(GetColumnBandIndex(column));
      // As the header's limit counts it: with the left edge at 100 and the line at 179 the column
      // is 80 wide.
      const int width = FSizingPos - left + 1;
      // With a single header row the band may simply grow or shrink with its column. With several
      // rows, or under auto width, the neighbours in the row absorb the change instead.
      if (IsBandHeaderWidth() && !IsAutoWidth() && GetHeaderRowCount(band) <= 1)
        SetHeaderWidthInBand(band, column, width);
      else
        SetHeaderWidthAuto(band, column, width);
      DoChangedColumnsWidth();
      break;
    }
    // A click is no sizing: the line stands where it was pressed, not snapped to a whole row.
    case tsBandPanelSizing:
      if (FSizingPos != FPrevSizingPos) SetBandRowCount(GetBandRowCountAt(FSizingPos));
      break;
    case tsHeaderPanelSizing:
      if (FSizingPos != FPrevSizingPos) SetHeaderPanelRowCount(GetHeaderRowCountAt(FSizingPos));
      break;
    case tsRowSizing:
      // The line marks the row's lower edge, so the distance from the row's top is its whole
      // height, which is converted to a line height. The result is the default row height, not a
      // height of this row alone.
      if (FSizingPos != FPrevSizingPos && FHitInfo.Node && FHitInfo.Row >= 0) {
        RECT row;
        GetNodeRowRect(FHitInfo.Node, row);
        SetDefaultRowHeight(GetLineHeightForRowHeight(FHitInfo.Node, FSizingPos - row.top));
      }
      break;
    default:
      break;
  }
}

void TCustomdxTreeList::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  // The release's handler may let the list go (its form freed from a loop
  // the handler runs): the selection bracket then has nothing to close.
  TControlFreeWatch alive(*this);
  BeginSelection();
  TFinally end([this, &alive] {
    if (!alive.Freed()) EndSelection();
  });
  const TdxTreeListHitInfo hit = GetHitInfo(POINT{x, y});
  // Saved because the branches below call CancelMouseState, which resets FState before the click
  // is told.
  const TdxTreeListState state = FState;
  if (IsSizingState(state)) {
    EndSizing(hit);
  } else {
    switch (state) {
      case tsBandDown: {
        // FindDragged brings FDownBandIndex up to date, so it runs before the index is read. The
        // index is then copied, because cancelling sets it to -1, and cancelling comes before
        // BandClick so that the click's handlers meet a list in tsNormal.
        const bool held = FindDragged();
        const int band = FDownBandIndex;
        CancelMouseState();
        if (held && hit.hitType == htBand && hit.Band == band) BandClick(band);
        break;
      }
      case tsBandDragging: EndBandDragging(true); break;
      case tsColumnDragging: EndHeaderDragging(true); break;
      case tsStatusCloseButtonDown:
        CancelMouseState();
        // UpdateHotTrack keeps this flag true while the pointer is over the button; a release
        // elsewhere closes nothing.
        if (FStatusCloseButtonActive) StatusCloseButtonClick();
        break;
      case tsDropDownButtonDown: {
        // The pressed column where the handlers on the way left it; -1 once it went.
        const int column = FollowPressedColumn(FDropDownButtonColumnIndex);
        // The column was asked for above because cancelling drops the follower and clears the
        // index.
        CancelMouseState();
        if (hit.hitType == htColumn && hit.Column == column && HeaderPartAt(column, x, y) == hhtDropDownButton &&
            !(ComponentState() & csDesigning)) {
          // The index marks the column's list as open while the click shows it.
          FDropDownButtonColumnIndex = column;
          TFinally closed([this] { FDropDownButtonColumnIndex = -1; });
          DropDownButtonClick(column);
        }
        break;
      }
      case tsColumnDown: {
        const bool held = FindDragged();
        const int column = FDownColumnIndex;
        CancelMouseState();
        if (held && hit.hitType == htColumn && hit.Column == column) {
          // Shift on a list that allows it adds the column to the sorting, Ctrl asks to clear it.
          // ColumnClick has no parameters for this, so the flags carry it and are reset even if a
          // handler raises.
          FlagMultiSort = IsMultiSort() && (shift & ssShift);
          FlagClearSort = (shift & ssCtrl) != 0;
          TFinally clear([this] { FlagMultiSort = FlagClearSort = false; });
          ColumnClick(column);
        }
        break;
      }
      case tsBandButtonDown:
      case tsHeaderButtonDown: {
        // Read before cancelling, which clears both flags. The button clicks only if the pointer
        // was still over it at the last move.
        const bool pushed = state == tsBandButtonDown ? FBandButtonPushed : FHeaderButtonPushed;
        CancelMouseState();
        if (pushed) {
          if (state == tsBandButtonDown) BandButtonClick(); else HeaderButtonClick();
        }
        break;
      }
      default:
        break;
    }
  }
  // The delayed half of a press on a node that was selected already: no drag came, so the
  // selection now shrinks to the focused node, which also becomes the anchor.
  if (FlagSelect) {
    ClearSelection();
    if (FFocused) FFocused->SetSelected(true);
    FSelectionAnchor = FFocused;
    FlagSelect = false;
  }
  // Read before the editor code below changes the state. A press that ended as a node press, an
  // editor or a node drag is told as a click further down.
  const bool wasClick = FState == tsEditing || FState == tsNodeDragging || FState == tsNodeDown;
  // A press that scrolled its cell into view moved the cell under the pointer: the release,
  // and the click handed to a check editor, are taken where the pressed point lies now.
  const int scrolledBy = FMouseDownLeftCoord - FLeftCoord;
  // If focusing scrolled FLeftCoord from 0 to 40, scrolledBy is -40 and a release at 300 is judged
  // at 260, where the pressed point of the cell lies now.
  const int releaseX = x + scrolledBy;
  // The editor opens only if press and release met the same cell and the same part of it, with the
  // left button, in a column that edits at a click, and the press really left its node focused.
  // The new item row is exempt from the last test.
  if ((wasClick || FlagEditor) && FHitInfo.Column >= 0 &&
      (IsImmediateEditor(FHitInfo.Column) || IsClickEdit(FHitInfo.Column, FHitInfo.Node, releaseX, y)) &&
      !IsRowSelect() && hit.Column == FHitInfo.Column && hit.Node == FHitInfo.Node &&
      hit.hitType == FHitInfo.hitType && (hit.hitType == htLabel || hit.hitType == htNewRowItem) &&
      button == TMouseButton::mbLeft && (FFocused == hit.Node || hit.hitType == htNewRowItem)) {
    SetState(tsNormal);
    // With Shift or Ctrl held, the click was meant for the selection and opens no editor.
    if (!(shift & (ssShift | ssCtrl))) {
      if (FSingleClickCheckEdit) {
        ShowEditor();
        if (FState == tsEditing && FInplaceEdit && FInplaceEdit->HandleAllocated()) {
          // The point is that of the press, shifted by the scrolling, converted from the list's
          // coordinates to the editor's own through the screen.
          POINT p = ClientToScreen(POINT{FPointDragging.x + scrolledBy, FPointDragging.y});
          ::ScreenToClient(FInplaceEdit->Handle(), &p);
          // The editor did not exist when the button went down, so it is handed the click
          // afterwards. One click thus opens the editor and acts in it.
          FInplaceEdit->MouseClick(p.x, p.y);
        }
      } else {
        ShowEditorMouse(x, y);
      }
    }
  }
  FlagEditor = false;
  if (FState == tsNodeDown) SetState(tsNormal);
  if (wasClick) {
    // A release that a step of the auto-scroll let through is told after that step.
    if (FAutoScrollSteps.Running())
      FAutoScrollSteps.End([this] { Click(); });
    else
      Click();
  }
  TCustomdxContainer::MouseUp(button, shift, x, y);
}

void TCustomdxTreeList::CaptureLost() {
  CancelMouseState();
  // CancelMouseState leaves tsNodeDown alone, so that state is ended here.
  if (FState == tsNodeDown) SetState(tsNormal);
  FlagCtrl = FlagSelect = FlagEditor = false;
  StopAutoScrollTimers();
  EndDragExpand();
  // A press whose capture went is no click: the focused cell opens no editor after it.
  StopClickHoverEditTimer();
  if (OnCaptureLost) CallHandler(OnCaptureLost, this);
}

void TCustomdxTreeList::UpdateSizingLine(int pos, int min, int max) {
  // When the limits cross, the upper one is raised to the lower: std::clamp must not be called
  // with a high end below its low end.
  pos = std::clamp(pos, min, std::max(min, max));
  if (pos == FSizingPos) return;
  // The first call erases the line at the old place, the second draws it at the new one. Changing
  // FSizingPos before the first call would leave the old line on the screen.
  DrawSizingLine();
  FSizingPos = pos;
  DrawSizingLine();
}

void TCustomdxTreeList::CancelMouseState() {
  // Puts the list back from a sizing, a pressed part or a band or header move without carrying it
  // out. tsEditing, tsNodeDown and tsNodeDragging fall to the default and stay as they are. The
  // follower has to go along with the state, or a later press could be judged by an old band or
  // column.
  switch (FState) {
    case tsColumnSizing: case tsBandSizing: case tsBandPanelSizing: case tsHeaderPanelSizing: case tsRowSizing:
      // Erases the line while FState still tells which shape it has.
      DrawSizingLine();
      SetState(tsNormal);
      FDragFollower = nullptr;
      // Asks for the cursor again, since otherwise the sizing cursor would stay until the next
      // move.
      if (HandleAllocated()) Perform(WM_SETCURSOR, WPARAM(Handle()), HTCLIENT);
      break;
    case tsBandDown:
      SetState(tsNormal);
      FDownBandIndex = -1;
      FDragFollower = nullptr;
      InvalidateBandPanel();
      break;
    case tsBandDragging: EndBandDragging(false); break;
    // The header body and its drop-down button share this cleanup; each uses its own index, so
    // both are cleared.
    case tsDropDownButtonDown:
    case tsColumnDown:
      SetState(tsNormal);
      FDownColumnIndex = -1;
      FDragFollower = nullptr;
      FDropDownButtonColumnIndex = -1;
      FDropDownButtonColumnPushed = false;
      InvalidateHeaderPanel();
      break;
    case tsStatusCloseButtonDown: {
      SetState(tsNormal);
      FStatusCloseButtonPressed = false;
      RECT close;
      GetStatusCloseButtonRect(close);
      if (HandleAllocated()) InvalidateRect(Handle(), &close, FALSE);
      break;
    }
    case tsColumnDragging: EndHeaderDragging(false); break;
    case tsBandButtonDown:
      SetState(tsNormal);
      FBandButtonPushed = false;
      InvalidateBandButton();
      break;
    case tsHeaderButtonDown:
      SetState(tsNormal);
      FHeaderButtonPushed = false;
      InvalidateHeaderButton();
      break;
    default:
      break;
  }
  // Runs in every state, also when there was nothing to cancel.
  HideStatusHint();
  CloseCellTooltip();
}

// ---- sizing limits and snapping

int TCustomdxTreeList::GetBandPanelHeight(int rows) { return LinesDown(5 + (FFlat ? 0 : 1), rows, FBandTextHeight); }

int TCustomdxTreeList::GetBandRowCountAt(int y) {
  TdxGridDrawInfo info;
  CalcRectInfo(info, false);
  // Counts the rows whose lower edge lies at or above y. If one, two and three rows end 26, 46 and
  // 66 below the panel's top, then y at 50 gives 2. Above the first edge the answer is still 1.
  int count = 0;
  for (int r = 1; r <= GetMaxBandRowCount(); ++r)
    if (y >= info.BandRect.top + GetBandPanelHeight(r)) count = r;
  return std::max(count, 1);
}

void TCustomdxTreeList::SnapBandPanelSizing(int y, int& pos, int& pos2) {
  pos = pos2 = y;
  TdxGridDrawInfo info;
  CalcRectInfo(info, false);
  // An empty panel has no edges to snap to; the line then follows the mouse.
  if (IsZeroRect(info.BandRect) && info.BandRect.bottom == info.BandRect.top) return;
  const int top = info.BandRect.top;
  // Moves on to the next edge once y reaches the middle between two. With the edges at 26 and 46
  // the middle is 36: y at 35 stays at one row, 36 goes to two. The sum is formed in 64 bits so
  // that large heights cannot overflow.
  int r = 1;
  while (r < GetMaxBandRowCount() &&
         y >= (std::int64_t(top) + GetBandPanelHeight(r) + top + GetBandPanelHeight(r + 1)) / 2)
    ++r;
  pos = pos2 = top + GetBandPanelHeight(r);
}

int TCustomdxTreeList::GetHeaderRowCountAt(int y) {
  TdxGridDrawInfo info;
  CalcRectInfo(info, false);
  // At least 1, as the next line divides by it.
  const int h = std::max(FHeaderRowHeight, 1);
  // Half a row is added to round to the nearest count. With rows of 20 and the panel's top at 30,
  // y at 79 gives 59 / 20 = 2 and y at 80 gives 60 / 20 = 3. The result is at least one row, also
  // for a y above the panel.
  return int(std::clamp<std::int64_t>((std::int64_t(y) + h / 2 - info.HeaderRect.top) / h, 1, INT_MAX));
}

void TCustomdxTreeList::SnapHeaderPanelSizing(int y, int& pos, int& pos2) {
  pos = pos2 = y;
  TdxGridDrawInfo info;
  CalcRectInfo(info, false);
  if (info.HeaderRect.bottom == info.HeaderRect.top) return;
  // The pointer may go far below the panel; the count is cut to the greatest the panel allows.
  const int n = std::min(GetHeaderRowCountAt(y), GetMaxHeaderPanelRowCount());
  pos = pos2 = LinesDown(info.HeaderRect.top, n, FHeaderRowHeight);
}

void TCustomdxTreeList::GetRowSizingLimits(TdxTreeListNode* node, int y, int& max, int& min) {
  // Without a node both limits are y itself, so the line follows the mouse freely.
  max = min = y;
  if (!node) return;
  RECT row;
  GetNodeRowRect(node, row);
  // The row may shrink until its lines have the least row height; GetRowHeight works out the whole
  // row for that height.
  min = row.top + GetRowHeight(node, FMinRowHeight, true);
  TdxGridDrawInfo info;
  CalcRectInfo(info, false);
  // The line stays above the footer, or inside the window if no footer is shown.
  max = (info.FooterRect.bottom > info.FooterRect.top ? info.FooterRect.top : ClientRect().bottom) - 1;
}

void TCustomdxTreeList::GetBandSizingLimits(int band, int x, int& max, int& min, int& left) {
  // The values for a band that is not displayed. left is written only when the band is found, so
  // the callers start it at 0.
  max = min = x;
  TdxGridDrawInfo info;
  CalcDrawInfo(info);
  for (const TdxGridBandDrawInfo& b : info.BandsInfo) {
    if (b.Index != band) continue;
    left = b.BandRect.left;
    // The line's least position gives the least width (width = position - left + 2): a band at its
    // minimum dragged narrower stays as it is rather than growing.
    min = left + GetBandMinWidth(band) - 2 + (band == 0 ? GetBandsExtraWidth() : 0);
    // Full sizing lets the band grow past the window. Otherwise the line stops 2 pixels before the
    // right edge, as it is itself 2 pixels wide.
    max = IsFullSizing() ? 100000 : int(ClientRect().right) - 2;
    return;
  }
}

void TCustomdxTreeList::GetHeaderSizingLimits(int column, int x, int& max, int& min, int& left) {
  max = min = x;
  TdxGridDrawInfo info;
  CalcDrawInfo(info);
  for (const TdxGridHeaderDrawInfo& h : info.HeadersInfo) {
    if (h.AbsoluteIndex != column) continue;
    left = h.HeaderRect.left;
    // The extra width belongs to the first header of the first band and to no other.
    const bool first = h.BandIndex == 0 && h.ColIndex == 0;
    // As for bands: the least position gives the least width (width = position - left + 1).
    min = left + GetColumnMinWidth(column) - 1 + (first ? GetBandsExtraWidth() : 0);
    // Three upper limits: practically none with full sizing, the window's edge when a header may
    // widen its band, and otherwise the right end of the headers in the same band, since the
    // column can then take no more than its neighbours give.
    if (!IsAutoWidth() && IsFullSizing()) {
      max = 100000;
    } else if (IsHeaderBandSizing()) {
      max = int(ClientRect().right) - 1;
    } else {
      max = left;
      for (const TdxGridHeaderDrawInfo& other : info.HeadersInfo)
        if (other.BandIndex == h.BandIndex) max = std::max(max, int(other.HeaderRect.right));
    }
    return;
  }
}

// ---- width distributions

void TCustomdxTreeList::SetBandWidthAuto(int band, int newWidth) {
  // The bands are counted once the update began: its start stores an open editor's value through
  // the program's handlers, which may delete bands or columns.
  TUpdateScope update(this);
  const int count = GetVisibleBandCount();
  if (band < 0 || band >= count) return;
  const int extra = GetBandsExtraWidth();
  std::vector<int> widths(static_cast<std::size_t>(count));
  // The sharing below works on the bands' own widths, so the first band's extra part is left out.
  for (int j = 0; j < count; ++j) widths[std::size_t(j)] = GetBandWidth(j) - (j == 0 ? extra : 0);
  // The bands right of it absorb the change; left of the last one, all before it.
  std::vector<int> absorbing;
  if (band < count - 1)
    for (int j = band + 1; j < count; ++j) absorbing.push_back(j);
  else
    for (int j = 0; j < band; ++j) absorbing.push_back(j);
  int d = 0;
  for (int j : absorbing) d += widths[std::size_t(j)];
  // With no other band, or with others of no width, there is nothing to share and just the band's
  // own width is set.
  if (d > 0) {
    // What remains for the absorbing bands so that the total stays the same. Widths 100, 60 and 40
    // with the first set to 120: d is 100, n is 100 + 100 - 120 = 80, and the other two become 48
    // and 32.
    const int n = d + widths[std::size_t(band)] - newWidth;
    std::vector<int> part;
    for (int j : absorbing) part.push_back(widths[std::size_t(j)]);
    Distribute(part, n, d);
    for (std::size_t i = 0; i < absorbing.size(); ++i) widths[std::size_t(absorbing[i])] = part[i];
    ScaleBandWidthsBy(n, d);
  }
  widths[std::size_t(band)] = newWidth;
  if (IsBandHeaderWidth()) MakeBandHeaderList();
  // Every band is set, including those that kept their width, so the stored widths together match
  // what was displayed. If the headers make up the band, they are scaled with it.
  for (int j = 0; j < count; ++j) {
    if (IsBandHeaderWidth())
      SetBandWidthByHeaders(j, widths[std::size_t(j)]);
    else
      SetBandWidth(j, widths[std::size_t(j)]);
  }
}

void TCustomdxTreeList::SetHeaderWidthAuto(int band, int column, int newWidth) {
  TUpdateScope update(this);
  MakeBandHeaderList();
  const int row = GetColumnRowIndex(column);
  const int cols = GetHeaderColCount(band, row);
  // Read before any header is set; the other rows are scaled against it at the end.
  const int oldBandWidth = GetBandWidth(band) - (band == 0 ? GetBandsExtraWidth() : 0);
  std::vector<int> headers, widths;
  int at = -1;
  for (int col = 0; col < cols; ++col) {
    const int h = GetHeaderAbsoluteIndex(band, row, col);
    if (h == column) at = col;
    headers.push_back(h);
    widths.push_back(GetHeaderWidth(h) - (band == 0 && col == 0 ? GetBandsExtraWidth() : 0));
  }
  // The column is not in this band's row any more, so nothing is changed.
  if (at < 0) return;
  // The same rule as for the bands, within one header row: the columns to the right give or take
  // the difference, and for the last column the ones before it do.
  std::vector<int> absorbing;
  if (at < cols - 1)
    for (int j = at + 1; j < cols; ++j) absorbing.push_back(j);
  else
    for (int j = 0; j < at; ++j) absorbing.push_back(j);
  int d = 0;
  for (int j : absorbing) d += widths[std::size_t(j)];
  if (d > 0) {
    const int n = d + widths[std::size_t(at)] - newWidth;
    std::vector<int> part;
    for (int j : absorbing) part.push_back(widths[std::size_t(j)]);
    Distribute(part, n, d);
    for (std::size_t i = 0; i < absorbing.size(); ++i) widths[std::size_t(absorbing[i])] = part[i];
    ScaleHeaderWidthsBy(band, n, d);
  }
  widths[std::size_t(at)] = newWidth;
  int total = 0;
  for (int col = 0; col < cols; ++col) {
    SetHeaderWidth(headers[std::size_t(col)], widths[std::size_t(col)]);
    total += widths[std::size_t(col)];
  }
  // The other rows have to stay as wide as the changed one. If the row's total goes from 300 to
  // 330, a header of 100 in another row becomes 110.
  if (IsBandHeaderWidth() && oldBandWidth > 0) {
    for (int r = 0, rows = GetHeaderRowCount(band); r < rows; ++r) {
      if (r == row) continue;
      for (int col = 0, n = GetHeaderColCount(band, r); col < n; ++col) {
        const int h = GetHeaderAbsoluteIndex(band, r, col);
        SetHeaderWidth(h, MulDiv(GetColumnWidth(h), total, oldBandWidth));
      }
    }
  }
}

void TCustomdxTreeList::SetBandWidthByHeaders(int band, int newWidth) {
  // SetBandWidthAuto calls this within its own update. A new one is begun only if none is running,
  // and it is closed even if a handler raises.
  const bool own = FLockUpdate == 0;
  if (own) BeginUpdate();
  TFinally end([this, own] {
    if (own) EndUpdate();
  });
  const int extra = band == 0 ? GetBandsExtraWidth() : 0;
  const int oldWidth = GetBandWidth(band) - extra;
  if (oldWidth > 0) {
    // Every displayed width is read before any is set: under auto width a set
    // width moves the displayed widths of its neighbours.
    std::vector<std::pair<int, int>> scaled;
    for (int row = 0, rows = GetHeaderRowCount(band); row < rows; ++row)
      for (int col = 0, cols = GetHeaderColCount(band, row); col < cols; ++col) {
        const int h = GetHeaderAbsoluteIndex(band, row, col);
        const int w = GetHeaderWidth(h) - (col == 0 ? extra : 0);
        // Each header keeps its share of the band: going from 200 to 150 makes a header of 80 into
        // one of 60.
        scaled.emplace_back(h, MulDiv(w, newWidth, oldWidth));
      }
    for (const auto& [h, w] : scaled) SetHeaderWidth(h, w);
  }
  ScaleHeaderWidthsBy(band, newWidth, oldWidth);
  SetBandWidth(band, newWidth);
}

void TCustomdxTreeList::SetHeaderWidthInBand(int band, int column, int newWidth) {
  TUpdateScope update(this);
  const int extra = band == 0 ? GetBandsExtraWidth() : 0;
  const int bandWidth = GetBandWidth(band) - extra;
  // The band changes by as much as the header does. A band of 300 whose header goes from 100 to
  // 130 gets 130 + 300 - 100 = 330, less the extra width in the first band.
  const int n = newWidth + GetBandWidth(band) - GetHeaderWidth(column) - extra;
  const int ownRow = GetColumnRowIndex(column);
  for (int row = 0, rows = GetHeaderRowCount(band); row < rows; ++row) {
    const int cols = GetHeaderColCount(band, row);
    std::vector<int> widths;
    int given = 0;
    for (int col = 0; col < cols; ++col) {
      const int h = GetHeaderAbsoluteIndex(band, row, col);
      const int w = GetHeaderWidth(h) - (col == 0 ? extra : 0);
      int value;
      if (row == ownRow)
        value = h == column ? newWidth - (col == 0 ? extra : 0) : w;
      else
        value = bandWidth > 0 ? MulDiv(w, n, bandWidth) : w;
      // In the other rows the last header takes what rounding left over, so that each row adds up
      // to n. In the column's own row it does the same, unless the sized column is the last one
      // and must keep the requested width.
      if (col == cols - 1 && !(row == ownRow && h == column)) value = n - given;
      widths.push_back(value);
      given += value;
    }
    // The row's widths are set after all of them were read, since setting one can change what its
    // neighbours display.
    for (int col = 0; col < cols; ++col) SetHeaderWidth(GetHeaderAbsoluteIndex(band, row, col), widths[std::size_t(col)]);
  }
  ScaleHeaderWidthsBy(band, n, bandWidth);
}

// ---- the drag: source side

TCursor TCustomdxTreeList::NodeDragCursor() {
  // A negative value means the key is down at this moment. Copying is shown only when the list
  // allows it, and from two selected nodes on the cursor is the one for several.
  const bool copy = CanDragCopy() && GetAsyncKeyState(VK_CONTROL) < 0;
  if (SelectedCount() < 2) return copy ? crdxTreeListDragCopy : crDrag;
  return copy ? crdxTreeListMultiDragCopy : crMultiDrag;
}

void TCustomdxTreeList::HandleDragStart(TDragObject*& dragObject) {
  // The editor and the timer that would open one go first; either could otherwise show up in the
  // middle of the drag.
  if (FState == tsEditing) HideEditor();
  StopClickHoverEditTimer();
  SetDragCursor(NodeDragCursor());
  TCustomdxContainer::HandleDragStart(dragObject);
  // A drag that did not begin with a press on a node takes the node under the pointer.
  if (!FDragNode) {
    POINT p{};
    GetCursorPos(&p);
    p = ScreenToClient(p);
    FDragNode = GetNodeAt(p.x, p.y);
  }
  if (FDragNode) {
    DoBeginDragNode(FDragNode);
    // Checked again because the handler of the drag's start may have freed the node. Without a
    // node, the state stays as it was and DoEndDrag cleans it up.
    if (FDragNode) {
      CreateNodeDragImage(FDragNode, FocusedColumnAbsoluteIndex());
      // Its handlers may have freed the node (and forgotten it).
      if (FDragNode) SetState(tsNodeDragging);
    }
  }
  // From here on the list drags by itself, so a drag object kept from outside no longer applies.
  SetDragObject(nullptr);
}

void TCustomdxTreeList::DoEndDrag(TObject* target, int x, int y) {
  TCustomdxContainer::DoEndDrag(target, x, y);
  EndDragExpand();
  FDragNode = nullptr;
  SetDragObject(nullptr);
  // A drag whose node a handler freed as it began never left the press's state.
  if (FState == tsNodeDragging || FState == tsNodeDown) SetState(tsNormal);
  FDragImageList.reset();
}

void TCustomdxTreeList::AddDragImage(TBitmap& bitmap, TColor mask) {
  // The first picture sets the size of the list's images. The list is freed at the end of each
  // drag, so the next one starts with its own size.
  if (!FDragImageList) {
    FDragImageList = std::make_unique<TDragImageList>(nullptr);
    FDragImageList->SetSize(bitmap.Width(), bitmap.Height());
  }
  FDragImageList->AddMasked(bitmap, mask);
}

void TCustomdxTreeList::CreateNodeDragImage(TdxTreeListNode* node, int column) {
  // The picture is never larger than the cells area either way (nor than a
  // small one when that area is empty): rows and columns may be far larger.
  const RECT cells = CellsRect();
  // The differences are formed in 64 bits because the rectangle's coordinates may be far apart. An
  // empty cells area counts as 16 by 16.
  const int64_t widest = std::max<int64_t>(int64_t(cells.right) - cells.left, 16),
                tallest = std::max<int64_t>(int64_t(cells.bottom) - cells.top, 16);
  // The fallback for a list without columns or a cell of no size: as wide as a row is high, within
  // the cells area, and 16 high.
  const RECT plain{0, 0, LONG(std::min<int64_t>(FRowHeight, widest)), 16};
  RECT cell = plain;
  WideString text;
  // The cell's and the text's handlers may free the node: a node gone has no picture.
  TNodeFreeWatch watch(FNodeFreeWatch, node);
  if (GetValueCount() > 0 && column >= 0) {
    cell = CellRect(node, GetFocusedVisibleIndex(column));
    if (watch.Freed) return;
    // The picture holds what shows of the cell: a column far wider than the list is cut to the
    // cells area (a cell scrolled out of it to that area's size).
    if (RECT shown; IntersectRect(&shown, &cell, &cells)) cell = shown;
    cell.right = cell.left + LONG(std::min<int64_t>(int64_t(cell.right) - cell.left, widest));
    cell.bottom = cell.top + LONG(std::min<int64_t>(int64_t(cell.bottom) - cell.top, tallest));
    if (cell.right <= cell.left || cell.bottom <= cell.top) cell = plain;
    text = GetNodeDragText(node, column);
    if (watch.Freed) return;
  }
  TBitmap bitmap;
  // Room for the 20 pixels left free at the side and three frames of one pixel at each edge. A
  // cell of 100 by 18 gives a bitmap of 126 by 24, and after the frames exactly 100 by 18 remain
  // for the text.
  bitmap.SetSize(RectWidth(cell) + 26, int(cell.bottom - cell.top) + 6);
  TCanvas& canvas = bitmap.Canvas();
  canvas.Font().Assign(Font());
  canvas.Brush().SetColor(Color());
  RECT r{0, 0, bitmap.Width(), bitmap.Height()};
  canvas.FillRect(r);
  r.left += 20;
  for (int i = 0; i < 3; ++i) {
    DrawFocusRect(canvas.Handle(), &r);
    InflateRect(&r, -1, -1);
  }
  const int state = node->StateIndex();
  // Any of the getters here can run a handler that frees the node, so the watch is read after each
  // one before the node is used again.
  if (watch.Freed) return;
  if (state != -1 && FStateImages) {
    FStateImages->Draw(canvas, r.left, r.top, state);
    // Each image moves the left edge on, so that the next image and the text start behind it.
    r.left += FStateImages->Width();
  }
  TImageList* images = GetNodeImages(node);
  if (watch.Freed) return;
  const int image = node->ImageIndex();
  if (watch.Freed) return;
  if (image != -1 && images) {
    images->Draw(canvas, r.left, r.top, image);
    r.left += images->Width();
  }
  SetBkMode(canvas.Handle(), TRANSPARENT);
  DrawTextW(canvas.Handle(), text.c_str(), int(text.size()), &r,
            DT_END_ELLIPSIS | DT_NOPREFIX | DT_EXPANDTABS | DT_WORDBREAK);
  // The background colour is also the mask, so the picture's empty part is transparent.
  AddDragImage(bitmap, Color());
}

// ---- the drag: target side

TDragObject* TCustomdxTreeList::OutsideDragObject() const {
  // Only compared: a drag that ended may have freed the object kept here.
  TDragObject* running = tvk::DragObject();
  // Null stands for two cases, no drag from outside and one that has ended. EndGoneOutsideDrag
  // tells them apart by FDragObject, which is still set in the second.
  return FDragObject && FDragObject == static_cast<TObject*>(running) ? running : nullptr;
}

void TCustomdxTreeList::SetDragObject(TObject* value) {
  if (value == FDragObject) return;
  // Fetched before FDragObject changes, because OutsideDragObject compares with that field.
  TDragObject* old = OutsideDragObject();
  FDragObject = value;
  // When the drag leaves, its picture is taken off the screen while the focused row is repainted
  // and put back below. Painting under a visible picture would leave traces of it.
  if (!value && old) old->HideDragImage();
  if (HandleAllocated() && FFocused) {
    RECT r;
    GetNodeRowRect(FFocused, r);
    InvalidateRows(r, false);
    UpdateWindow(Handle());
  }
  if (!FDragObject && old) old->ShowDragImage();
  // A waiting expansion belongs to the drag and ends with it.
  if (!FDragObject) FDragExpandNode = nullptr;
}

void TCustomdxTreeList::EndGoneOutsideDrag() {
  // Acts only if an object is kept but is no longer the running drag; a drag still under way is
  // left alone.
  if (!FDragObject || OutsideDragObject()) return;
  StopAutoScrollTimers();
  EndDragExpand();
  SetDragObject(nullptr);
}

void TCustomdxTreeList::StopAutoScrollTimers() {
  TTreeListUnitState& unit = TreeListUnitState();
  // Horizontal and vertical scrolling use the same timer id on the window, so one call stops
  // whichever runs.
  if ((unit.HorzScrollTimerId != -1 || unit.VertScrollTimerId != -1) && HandleAllocated())
    KillTimer(Handle(), kAutoScrollTimer);
  unit.HorzScrollTimerId = unit.VertScrollTimerId = -1;
}

void TCustomdxTreeList::StartHorzAutoScroll(int x, const TdxGridDrawInfo& info) {
  // The bands that scroll lie between the fixed ones, so the scroll margins are measured from the
  // inner edges of the fixed bands.
  const int l = IsZeroRect(info.FixedBandLeftRect) ? info.CellsRect.left : info.FixedBandLeftRect.right;
  const int r = IsZeroRect(info.FixedBandRightRect) ? info.CellsRect.right : info.FixedBandRightRect.left;
  TTreeListUnitState& unit = TreeListUnitState();
  // Near the left edge the columns scroll left, near the right edge right. Anywhere else no timer
  // starts, and the one the caller stopped stays off.
  if (l < x && x < l + kAutoScrollMargin)
    unit.ScrollLeft = true;
  else if (r - kAutoScrollMargin < x && x <= r)
    unit.ScrollLeft = false;
  else
    return;
  unit.HorzScrollTimerId = INT_PTR(SetTimer(Handle(), kAutoScrollTimer, kDragScrollInterval, HorzScrollTimer));
  if (unit.HorzScrollTimerId == 0) unit.HorzScrollTimerId = -1;
}

void TCustomdxTreeList::DragOver(TObject* source, int x, int y, TDragState state, bool& accept) {
  // The list's own drag shows the cursor of the selected count.
  if (Dragging()) SetDragCursor(NodeDragCursor());
  TCustomdxContainer::DragOver(source, x, y, state, accept);
  // OnDragOver may have freed the drag's source, and the drag with it.
  EndGoneOutsideDrag();
  // Noted before the lines below clear FDragObject, because a leaving drag still has to stop the
  // timers it started.
  const bool tracking = Dragging() || FDragObject;
  if (FState != tsNodeDragging && !Dragging()) {
    // A drag from elsewhere is kept only if the program handles OnDragOver; without that nothing
    // here scrolls or expands for it.
    if (state == TDragState::dsDragEnter && OnDragOver) SetDragObject(DragObject());
    if (state == TDragState::dsDragLeave) SetDragObject(nullptr);
  }
  if (state == TDragState::dsDragLeave) {
    // A drag that leaves the list (or ends without a drop there) leaves its
    // auto-scroll and its waiting expansion behind, and starts none. The drag's
    // end has cleared Dragging() already: the list's own expansion stops anyway.
    if (tracking) StopAutoScrollTimers();
    EndDragExpand();
    return;
  }
  if (!Dragging() && !FDragObject) return;
  // Each move starts from rest: the timers go off and are started again below if the pointer is
  // still near an edge.
  StopAutoScrollTimers();
  const TdxTreeListHitInfo hit = GetHitInfo(POINT{x, y});
  if (IsDragExpand() && hit.hitType == htButton) {
    FDragExpandNode = hit.Node;
    // The wait begins anew with each move over the button, so the node expands once the pointer
    // has rested there.
    if (FDragExpandTimerId != 0) KillTimer(Handle(), kDragExpandTimer);
    FDragExpandTimerId = SetTimer(Handle(), kDragExpandTimer, UINT(FWaitForExpandNodeTime), nullptr);
  }
  if (!IsDragScroll()) return;
  TdxGridDrawInfo info;
  CalcDrawInfo(info);
  StartHorzAutoScroll(x, info);
  if (!IsNodeRowHit(hit.hitType) || !hit.Node) return;
  // Over a part of the row that belongs to no column, the focused column is kept and just the row
  // changes.
  const int column = hit.Column == -1 ? FocusedColumnAbsoluteIndex() : hit.Column;
  const int visible = column >= 0 ? GetFocusedVisibleIndex(column) : FFocusedColumn;
  if (hit.Node != FFocused)
    ChangeFocus(hit.Node, visible, true);
  else if (!IsRowSelect() && column != -1 && visible != FFocusedColumn)
    SetFocusedColumn(visible);
  // Paints the new focus now; during a drag the ordinary paint message might wait for a long time.
  UpdateWindow(Handle());
  TTreeListUnitState& unit = TreeListUnitState();
  auto startVertical = [&](bool up) {
    unit.ScrollUp = up;
    // The same window and id as for the horizontal timer, so a vertical start takes the place of a
    // horizontal one made just before.
    unit.VertScrollTimerId = INT_PTR(SetTimer(Handle(), kAutoScrollTimer, kDragScrollInterval, VertScrollTimer));
    if (unit.VertScrollTimerId == 0) unit.VertScrollTimerId = -1;
  };
  // Scrolling starts from the outermost visible rows and only while there are nodes beyond them.
  // With TopIndex 10 and 8 rows, index 17 or more starts the scrolling down.
  if (hit.Node == FTopVisibleNode && !IsFirstNode(hit.Node)) startVertical(true);
  if (GetAbsoluteIndex(hit.Node) >= TopIndex() + FRowCount - 1 && !IsLastNode(hit.Node)) startVertical(false);
}

void TCustomdxTreeList::DragDrop(TObject* source, int x, int y) {
  TCustomdxContainer::DragDrop(source, x, y);
  EndDragExpand();
  // A foreign drag ends with its drop. The list's own drag is cleared later, in DoEndDrag, because
  // its node is still needed until then.
  if (FState != tsNodeDragging && !Dragging()) SetDragObject(nullptr);
}

void TCustomdxTreeList::StopDragExpandTimer() {
  // The window's timers go with its handle, so without one just the id has to be reset.
  if (FDragExpandTimerId != 0 && HandleAllocated()) KillTimer(Handle(), kDragExpandTimer);
  FDragExpandTimerId = 0;
}

void TCustomdxTreeList::EndDragExpand() {
  StopDragExpandTimer();
  FDragExpandNode = nullptr;
}

void TCustomdxTreeList::DragExpandTimer() {
  EndGoneOutsideDrag();
  // The system's timer repeats; stopping it at the first tick makes it a single wait. The
  // collapsing case below starts it again itself.
  StopDragExpandTimer();
  // A tick left over from a drag that ended expands nothing.
  if (!Dragging() && !FDragObject && FState != tsNodeDragging) FDragExpandNode = nullptr;
  POINT p{};
  GetCursorPos(&p);
  p = ScreenToClient(p);
  const TdxTreeListHitInfo hit = GetHitInfo(p);
  // The pointer has to be on the button of the same node as when the wait began; a short stop on
  // the way elsewhere expands nothing.
  if (hit.hitType != htButton || !hit.Node || hit.Node != FDragExpandNode) return;
  if (IsDragCollapse()) {
    // With collapsing allowed, the node opens and closes in turn as long as the pointer rests
    // there. The next wait is twice as long, 2000 ms for a setting of 1000, to give time to move
    // into the opened rows.
    hit.Node->SetExpanded(!hit.Node->Expanded());
    // Twice the wait in 64 bits: past the timer's longest it waits that long, not a wrapped few milliseconds.
    const UINT twice = UINT(ClampSize(std::int64_t(FWaitForExpandNodeTime) * 2, 0, USER_TIMER_MAXIMUM));
    FDragExpandTimerId = SetTimer(Handle(), kDragExpandTimer, twice, nullptr);
  } else {
    hit.Node->SetExpanded(true);
  }
}

// ---- on-screen feedback

namespace {

// The screen under the arrows, kept for all tree lists (grown, never shrunk).
struct TArrowsScreen {
  HBITMAP Bitmap = nullptr;
  SIZE Size{};
  ~TArrowsScreen() {
    if (Bitmap) DeleteObject(Bitmap);
  }
  void Ensure(HDC screen, int width, int height) {
    // A bitmap that is large enough is used again, even for a smaller request.
    if (Bitmap && Size.cx >= width && Size.cy >= height) return;
    // Neither side gets smaller than before: a request of 11 by 60 after one of 20 by 40 makes 20
    // by 60.
    width = std::max(width, int(Size.cx));
    height = std::max(height, int(Size.cy));
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    // On failure the old bitmap and its size stay together as they were.
    if (!bitmap) return;
    if (Bitmap) DeleteObject(Bitmap);
    Bitmap = bitmap;
    Size = SIZE{width, height};
  }
};
TArrowsScreen gArrowsScreen;

}  // namespace

void PaintDropArrows(HDC dc, const RECT& rect, TColor color) {
  // Two arrows of seven points pointing at each other, one at the top edge and one at the bottom,
  // each 9 pixels high and 11 wide. The space between them is the header or band they mark, and it
  // is not painted.
  const int l = rect.left, t = rect.top, b = rect.bottom;
  const POINT down[] = {{l + 5, t + 8}, {l, t + 3},  {l + 3, t + 3}, {l + 3, t},
                        {l + 7, t},     {l + 7, t + 3}, {l + 10, t + 3}};
  const POINT up[] = {{l + 5, b - 9}, {l + 10, b - 4}, {l + 7, b - 4}, {l + 7, b - 1},
                      {l + 3, b - 1}, {l + 3, b - 4},  {l, b - 4}};
  HBRUSH brush = CreateSolidBrush(ColorToRGB(color));
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
  Polygon(dc, down, 7);
  Polygon(dc, up, 7);
  // The old objects go back first, because a brush still selected in a device context cannot be
  // deleted.
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(brush);
}

void TCustomdxTreeList::DrawArrows(bool hideDragImage) {
  // Works as a switch: one call saves the screen under the arrows and paints them, the next puts
  // the saved part back. FFlagSaveArrowsRect tells which is due. Since the place is taken from
  // FArrowsPos, the arrows must be removed before that position changes.
  FSaveArrowsRect = RECT{FArrowsPos.x, FArrowsPos.y, FArrowsPos.x + FArrowsRect.right - FArrowsRect.left,
                         FArrowsPos.y + FArrowsRect.bottom - FArrowsRect.top};
  TDragImageList* images = FDragImageList.get();
  // The drag picture is hidden only if it overlaps the arrows. Otherwise it would be saved as part
  // of the screen and come back later as a stray copy.
  if (hideDragImage && images && images->DragImageVisible()) {
    const POINT at = images->DragPosition();
    const POINT hot = images->DragHotspot();
    RECT image{at.x - hot.x, at.y - hot.y, at.x - hot.x + images->Width(), at.y - hot.y + images->Height()};
    RECT both;
    hideDragImage = IntersectRect(&both, &image, &FSaveArrowsRect) != 0;
  } else {
    hideDragImage = false;
  }
  if (hideDragImage) images->HideDragImage();
  HDC screen = GetDC(nullptr);
  if (screen) {
    TFinally release([screen] { ReleaseDC(nullptr, screen); });
    const int w = RectWidth(FSaveArrowsRect), h = int(FSaveArrowsRect.bottom - FSaveArrowsRect.top);
    gArrowsScreen.Ensure(screen, w, h);
    HDC memory = CreateCompatibleDC(screen);
    TFinally freeMemory([memory] { DeleteDC(memory); });
    TSelectedObject selected(memory, gArrowsScreen.Bitmap);
    if (FFlagSaveArrowsRect) {
      BitBlt(screen, FSaveArrowsRect.left, FSaveArrowsRect.top, w, h, memory, 0, 0, SRCCOPY);
      FFlagSaveArrowsRect = false;
    } else {
      // The screen is copied before the arrows are painted, or they would be part of what is put
      // back.
      BitBlt(memory, 0, 0, w, h, screen, FSaveArrowsRect.left, FSaveArrowsRect.top, SRCCOPY);
      FFlagSaveArrowsRect = true;
      PaintDropArrows(screen, FSaveArrowsRect, FArrowsColor);
    }
  }
  if (hideDragImage) images->ShowDragImage();
}

void TCustomdxTreeList::DrawSizingLine() {
  if (!HandleAllocated()) return;
  TdxGridDrawInfo info;
  CalcRectInfo(info, false);
  TWindowDC dc(Handle());
  if (!dc) return;
  // With this mode a second drawing in the same place restores the pixels, so there is no separate
  // erasing. It holds only if FState and FSizingPos are the same at both calls.
  const int oldRop = SetROP2(dc, R2_NOTXORPEN);
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
  auto line = [dc = dc.Get()](int x1, int y1, int x2, int y2) {
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
  };
  const bool emptyBand = info.BandRect.bottom <= info.BandRect.top;
  const bool emptyHeader = info.HeaderRect.bottom <= info.HeaderRect.top;
  switch (FState) {
    case tsColumnSizing:
    case tsBandSizing: {
      int top;
      if (FState == tsBandSizing)
        top = !emptyBand ? info.BandRect.top : info.HeaderRect.top;
      else
        top = !emptyHeader ? info.HeaderRect.top : info.CellsRect.top;
      // A band's line is 2 pixels wide and a column's 1, matching the + 2 and + 1 with which
      // EndSizing turns the position into a width.
      const int lines = FState == tsBandSizing ? 2 : 1;
      for (int i = 0; i < lines; ++i) line(FSizingPos + i, top, FSizingPos + i, info.CellsRect.bottom);
      break;
    }
    // The remaining sizings draw a horizontal line. The one for a row also crosses the indicator,
    // if there is one.
    default: {
      const bool row = FState == tsRowSizing;
      const int left = row && !IsZeroRect(info.IndicatorRect) ? info.IndicatorRect.left : info.CellsRect.left;
      const int lines = row ? 1 : 2;
      for (int i = 0; i < lines; ++i) line(left, FSizingPos + i, info.CellsRect.right, FSizingPos + i);
      break;
    }
  }
  SelectObject(dc, oldPen);
  SetROP2(dc, oldRop);
}

// ---- moving bands and headers

void TCustomdxTreeList::SetArrowsRect(bool band) {
  // The 18 are 9 pixels for each arrow, above and below the row. A band 20 high gives a rectangle
  // of 38, and the drop positions start 9 above the band so that the arrows just touch it.
  FArrowsRect = RECT{0, 0, 11, (band ? FBandHeight : FHeaderRowHeight) + 18};
}

void TCustomdxTreeList::BuildBandDragImage(int band) {
  // A hidden band, dragged in from the customizing form, has no visible index and so no displayed
  // width; its own width is used.
  const int visible = GetVisibleBandIndex(band);
  int width = visible >= 0 ? GetBandWidth(visible) : GetAbsoluteBandWidth(band);
  if (band == 0) width += GetBandsExtraWidth();
  width = std::clamp(width, 1, GetSystemMetrics(SM_CXSCREEN));
  TBitmap bitmap;
  // Cut to the screen both ways: a panel a program made tall shows no more than that.
  bitmap.SetSize(width, std::clamp(FBandHeight, 1, GetSystemMetrics(SM_CYSCREEN)));
  TCanvas& canvas = bitmap.Canvas();
  canvas.Font().Assign(FBandFont);
  canvas.Brush().SetColor(FBandColor);
  WideString caption;
  GetAbsoluteBandCaption(band, caption);
  DrawHeaderCell(canvas.Handle(), RECT{0, 0, bitmap.Width(), bitmap.Height()}, canvas.Brush().Handle(), 0,
                 FLookAndFeel, 0, nullptr, csNone, GetAbsoluteBandAlignment(band), FBandRowCount > 1, false, caption);
  AddDragImage(bitmap, clNone);
}

void TCustomdxTreeList::BuildHeaderDragImage(int column) {
  TdxGridDrawInfo info;
  CalcDrawInfo(info);
  int width = GetColumnWidth(column);
  for (const TdxGridHeaderDrawInfo& h : info.HeadersInfo)
    if (h.AbsoluteIndex == column) width = RectWidth(h.HeaderRect);
  // A column with no width still needs a picture that can be seen. The next line keeps it at least
  // as wide as a cursor and no wider than the screen.
  if (width < 1) width = 20;
  width = std::max(std::min(width, GetSystemMetrics(SM_CXSCREEN)), GetSystemMetrics(SM_CXCURSOR));
  TBitmap bitmap;
  bitmap.SetSize(width, std::clamp(FHeaderRowHeight, 1, GetSystemMetrics(SM_CYSCREEN)));
  TCanvas& canvas = bitmap.Canvas();
  canvas.Font().Assign(FHeaderFont);
  canvas.Brush().SetColor(FHeaderColor);
  const RECT r{0, 0, bitmap.Width(), bitmap.Height()};
  WideString caption;
  GetHeaderCaption(column, caption);
  TdxTreeListColumnSort sorted = GetHeaderSorted(column);
  TAlignment alignment = GetHeaderAlignment(column);
  TColor color = FHeaderColor;
  bool done = false;
  // The program may draw the header itself and set done; otherwise the standard drawing uses the
  // colour, alignment, sorting and caption as the handler left them.
  DoCustomDrawHeader(column, canvas, done, sorted, alignment, canvas.Font(), color, caption, r, r);
  if (!done) {
    canvas.Brush().SetColor(color);
    DrawHeaderCell(canvas.Handle(), r, canvas.Brush().Handle(), 0, FLookAndFeel, 0, nullptr, sorted, alignment,
                   false, false, caption);
  }
  AddDragImage(bitmap, clNone);
}

void TCustomdxTreeList::StartBandDragging(int band) {
  (void)band;  // the dragged band is already the absolute one: a hidden band has no visible index
  Application().CancelHint();
  SetArrowsRect(true);
  BuildBandDragImage(FDragAbsoluteBandIndex);
  // A point off the screen stands for no drop place. The drop calculations return the same point,
  // so the arrows wait there until a real place is found.
  FArrowsPos = POINT{-100, -100};
  FFlagSaveArrowsRect = false;
  DrawArrows(false);
  if (FDragImageList) {
    // The picture is held at its middle, as MoveDragImage assumes for the ordinary cursor.
    FDragImageList->SetDragImage(0, FDragImageList->Width() / 2, FDragImageList->Height() / 2);
    POINT p{};
    GetCursorPos(&p);
    FDragImageList->BeginDrag(GetDesktopWindow(), p.x, p.y);
  }
  SetState(tsBandDragging);
  ShowCustomizingPage(true);
}

void TCustomdxTreeList::StartHeaderDragging(int column) {
  Application().CancelHint();
  SetArrowsRect(false);
  BuildHeaderDragImage(column);
  // As for a band, the arrows begin off the screen and are marked as not yet drawn, so the first
  // call saves before it paints.
  FArrowsPos = POINT{-100, -100};
  FFlagSaveArrowsRect = false;
  DrawArrows(false);
  if (FDragImageList) {
    FDragImageList->SetDragImage(0, FDragImageList->Width() / 2, FDragImageList->Height() / 2);
    POINT p{};
    GetCursorPos(&p);
    FDragImageList->BeginDrag(GetDesktopWindow(), p.x, p.y);
  }
  SetState(tsColumnDragging);
  ShowCustomizingPage(false);
}

void TCustomdxTreeList::CalcBandDropPosition(POINT& screenPoint, int& target, int dragIndex, int downIndex) {
  (void)dragIndex;
  // The target tells the kind of place: -1 lies outside the band panel, where a drop may hide the
  // band, -2 is in the panel but changes nothing, and from 0 on it is the band's new index.
  // screenPoint comes in as the pointer and goes out as the place for the arrows.
  target = -1;
  const POINT p = ScreenToClient(screenPoint);
  screenPoint = POINT{-100, -100};
  if (PointInCustomizingForm(ClientToScreen(p))) return;
  TdxGridDrawInfo info;
  CalcDrawInfo(info);
  const RECT& panel = info.BandRect;
  if (p.y < panel.top || p.y >= panel.bottom) return;
  target = -2;
  if (info.BandsInfo.empty()) {
    target = 0;
    screenPoint = ClientToScreen(POINT{panel.left - 5, panel.top - 9});
    return;
  }
  const TdxGridBandDrawInfo* chosen = nullptr;
  bool before = false;
  for (const TdxGridBandDrawInfo& b : info.BandsInfo)
    if (p.x >= b.BandRect.left && p.x < b.BandRect.right) {
      chosen = &b;
      before = p.x <= (b.BandRect.left + b.BandRect.right) / 2;
    }
  const TdxGridBandDrawInfo& last = info.BandsInfo.back();
  // The empty space right of the last band means a drop behind it, unless that band is the dragged
  // one or is fixed at the right.
  if (!chosen && p.x >= last.BandRect.right && last.Index != downIndex && last.Index != info.FixedBandRightIndex) {
    chosen = &last;
    before = false;
  }
  if (!chosen || chosen->Index == downIndex) return;
  const int index = chosen->Index;
  // Next to its own place nothing would change: band 2 dropped before band 3 or behind band 1
  // stays where it is.
  if (downIndex >= 0 && ((before && index == downIndex + 1) || (!before && index == downIndex - 1))) return;
  // No band may go before the one fixed at the left or behind the one fixed at the right.
  if ((before && index == info.FixedBandLeftIndex && index >= 0) ||
      (!before && index == info.FixedBandRightIndex && index >= 0))
    return;
  target = index;
  // The index is counted with the dragged band taken out. Band 1 dropped before band 3 gets index
  // 2, dropped behind it 3; band 3 dropped behind band 1 gets 2.
  if (before && downIndex >= 0 && downIndex < index) target -= 1;
  if (!before && (downIndex < 0 || downIndex > index)) target += 1;
  // The arrows are 11 wide, so 5 to the left centres them on the edge. The clamp keeps them at the
  // panel when the band is partly scrolled out.
  const int x = std::clamp(int(before ? chosen->BandClipRect.left : chosen->BandClipRect.right) - 5,
                           int(panel.left) - 5, int(panel.right));
  screenPoint = ClientToScreen(POINT{x, chosen->BandRect.top - 9});
}

void TCustomdxTreeList::CalcHeaderDropPosition(POINT& screenPoint, TdxHeaderDropTarget& target, int dragIndex,
                                               int downIndex) {
  target = {};
  const POINT p = ScreenToClient(screenPoint);
  screenPoint = POINT{-100, -100};
  if (PointInCustomizingForm(ClientToScreen(p))) return;
  TdxGridDrawInfo info;
  CalcDrawInfo(info);
  const RECT& panel = info.HeaderRect;
  if (info.HeadersInfo.empty() || p.y < panel.top || p.y >= panel.bottom) return;
  // From here the pointer is in the header panel. Kind -2 means that a drop there changes nothing,
  // -3 that the band, row and column name a place to drop.
  target.Kind = -2;
  const int ownBand = dragIndex >= 0 ? GetVisibleBandIndex(GetColumnBandIndex(dragIndex)) : -1;
  // A column may always move within its band. Into another one it may go only if neither of the
  // two is limited to its own columns; a column whose band is hidden has no such limit.
  auto allowed = [&](int band) {
    return ownBand < 0 || band == ownBand ||
           (!IsBandOnlyOwnColumns(GetAbsoluteBandIndex(band)) && !IsBandOnlyOwnColumns(GetAbsoluteBandIndex(ownBand)));
  };
  const TdxGridHeaderDrawInfo* chosen = nullptr;
  bool before = false;
  for (const TdxGridHeaderDrawInfo& h : info.HeadersInfo) {
    if (!PtInRect(&h.HeaderClipRect, p)) continue;
    if (!allowed(h.BandIndex) || h.AbsoluteIndex == dragIndex) {
      target = {h.BandIndex, h.RowIndex, h.ColIndex, -2};
      return;
    }
    chosen = &h;
    before = p.x <= (h.HeaderClipRect.left + h.HeaderClipRect.right) / 2;
    // The place just before or just behind the column's own, in the same band and row, would not
    // move it: Kind stays -2 and the arrows stay away.
    if (downIndex >= 0 && GetColumnBandIndex(downIndex) == GetColumnBandIndex(h.AbsoluteIndex) &&
        GetColumnRowIndex(downIndex) == h.RowIndex &&
        ((before && h.ColIndex == GetColumnColIndex(downIndex) + 1) ||
         (!before && h.ColIndex == GetColumnColIndex(downIndex) - 1)))
      return;
  }
  if (!chosen) {
    const TdxGridBandDrawInfo* lastBand = info.BandsInfo.empty() ? nullptr : &info.BandsInfo.back();
    const int lastRight = lastBand ? int(lastBand->BandRect.right) : int(panel.right);
    if (p.x < lastRight) {
      // Under an existing header: a new row below it.
      for (auto h = info.HeadersInfo.rbegin(); h != info.HeadersInfo.rend(); ++h) {
        if (!allowed(h->BandIndex) || p.x < h->HeaderClipRect.left || p.x >= h->HeaderClipRect.right) continue;
        target = {h->BandIndex, h->RowIndex + 1, h->ColIndex, -3};
        const int x = std::clamp(int(h->HeaderClipRect.left) - 5, int(h->HeaderRect.left) - 5, int(h->HeaderRect.right));
        screenPoint = ClientToScreen(POINT{x, h->HeaderRect.top + FHeaderRowHeight - 9});
        return;
      }
      // No header above the pointer, but a band: the column becomes the first one of that band's
      // first row.
      for (const TdxGridBandDrawInfo& b : info.BandsInfo) {
        if (!allowed(b.Index) || p.x < b.BandClipRect.left || p.x >= b.BandClipRect.right) continue;
        target = {b.Index, 0, 0, -3};
        const int x = std::clamp(int(b.BandClipRect.left) - 5, int(panel.left) - 5, int(panel.right));
        screenPoint = ClientToScreen(POINT{x, panel.bottom - 9});
        return;
      }
      return;
    }
    chosen = &info.HeadersInfo.back();
    // Right of the last band the drop counts as behind the header that ends the pointer's row. It
    // is found with a probe one pixel inside the band's right edge; if no header is there, the
    // last one is used.
    for (auto h = info.HeadersInfo.rbegin(); h != info.HeadersInfo.rend(); ++h) {
      POINT probe{lastRight - 1, p.y};
      if (PtInRect(&h->HeaderClipRect, probe)) {
        chosen = &*h;
        break;
      }
    }
    before = false;
    if (!allowed(chosen->BandIndex)) {
      target = {chosen->BandIndex, chosen->RowIndex, chosen->ColIndex, -2};
      return;
    }
  }
  const int c = chosen->ColIndex;
  const bool sameBand = downIndex >= 0 && GetVisibleBandIndex(GetColumnBandIndex(downIndex)) == chosen->BandIndex;
  int col;
  if (before) {
    // Taking the column out of its old place moves the later ones up by one. For a header in place
    // 2 with absolute index 6, column 4 of the same band lands in place 1, while a column from
    // another band lands in place 2.
    col = c >= 1 && downIndex >= 0 && dragIndex < chosen->AbsoluteIndex && sameBand ? c - 1 : c;
  } else if (downIndex < 0 || dragIndex >= chosen->AbsoluteIndex) {
    col = c;
    if (dragIndex >= 0 && ownBand == chosen->BandIndex)
      col = (GetColumnRowIndex(dragIndex) != chosen->RowIndex || downIndex < 0) ? c + 1 : c;
    else if (dragIndex != -1)
      col = c + 1;
  } else {
    col = c + 1;
  }
  target = {chosen->BandIndex, chosen->RowIndex, col, -3};
  const int x = std::clamp(int(before ? chosen->HeaderClipRect.left : chosen->HeaderClipRect.right) - 5,
                           int(panel.left) - 5, int(panel.right));
  screenPoint = ClientToScreen(POINT{x, chosen->HeaderRect.top - 9});
}

void TCustomdxTreeList::AdjustDragCursor(POINT p, TCursor& cursor) {
  if (PointInCustomizingForm(ClientToScreen(p))) {
    // The box takes what it can hide; the last shown header keeps the cursor of a
    // refused drop outside the panel.
    const bool lastHeader = FState == tsColumnDragging && FDownColumnIndex >= 0 && GetVisibleHeaderCount() == 1;
    if (!lastHeader) cursor = crDrag;
    if (FState == tsColumnDragging && IsHeaderCustomizingDisabled(FDragAbsoluteHeaderIndex))
      cursor = crdxTreeListDeleteCursor;
  }
  // Without a visible band there is no place for a header at all.
  if (FState == tsColumnDragging && GetVisibleBandCount() == 0) cursor = crdxTreeListDeleteCursor;
}

void TCustomdxTreeList::MoveDragImage(TCursor cursor) {
  POINT p{};
  GetCursorPos(&p);
  // The screen's cursor is set only when it changes, not at each move.
  if (cursor != FMoveCursor) {
    FMoveCursor = cursor;
    Screen().SetCursor(cursor == crDefault ? crArrow : cursor);
  }
  TDragImageList* images = FDragImageList.get();
  if (!images) return;
  POINT hot{images->Width() / 2, images->Height() / 2};
  // The delete cursor is held 16 pixels further left, and the hot spot is moved by the same
  // amount. For a picture 100 wide the hot spot is 34 instead of 50, so its left edge stays 50
  // pixels left of the pointer either way.
  if (cursor == crdxTreeListDeleteCursor) {
    hot = POINT{(images->Width() - 32) / 2, images->Height() / 2};
    p.x -= 16;
  }
  const POINT now = images->DragHotspot();
  // A new hot spot takes effect only with a new start of the picture's drag; while it stays the
  // same, moving is enough.
  if (!images->Dragging() || now.x != hot.x || now.y != hot.y) {
    images->EndDrag();
    images->SetDragImage(0, hot.x, hot.y);
    images->BeginDrag(GetDesktopWindow(), p.x, p.y);
  } else {
    images->DragMove(p.x, p.y);
  }
}

void TCustomdxTreeList::HoldDragged(bool band, int absoluteIndex) {
  // The follower is asked later for the present absolute index and answers below zero once the
  // band or column is gone. FDragFollowsBand records which kind it is, because the index alone
  // does not show it.
  FDragFollowsBand = band;
  FDragFollower = band ? FollowBand(absoluteIndex) : FollowColumn(absoluteIndex);
}

bool TCustomdxTreeList::FindDragged() {
  // With nothing held there is nothing that could have gone, so this is no reason to cancel.
  if (!FDragFollower) return true;
  const int index = CallHandler(FDragFollower);
  if (index < 0) return false;
  if (FDragFollowsBand) {
    // Only indexes in use are refreshed; -1 marks an unused one and has to stay. If band 3 is
    // pressed and a handler deletes band 0, the absolute index becomes 2 and the visible one is
    // worked out anew from it.
    if (FDragAbsoluteBandIndex >= 0) FDragAbsoluteBandIndex = index;
    if (FDownBandIndex >= 0) {
      FDownBandIndex = GetVisibleBandIndex(index);
      // A band that was hidden in the meantime still exists but cannot go on as the pressed one.
      return FDownBandIndex >= 0;
    }
  } else {
    if (FDragAbsoluteHeaderIndex >= 0) FDragAbsoluteHeaderIndex = index;
    if (FDownColumnIndex >= 0) FDownColumnIndex = index;
  }
  return true;
}

int TCustomdxTreeList::FollowPressedColumn(int column) {
  // Without a column follower the index passed in is returned as it was.
  return FDragFollower && !FDragFollowsBand ? CallHandler(FDragFollower) : column;
}

bool TCustomdxTreeList::FindSized(TdxTreeListState state) {
  if (state == tsBandSizing) {
    const int band = FDragFollower ? CallHandler(FDragFollower) : GetAbsoluteBandIndex(FHitInfo.Band);
    // The visible index is written back to the hit, so the limits and the final width are taken
    // for the band where it stands now.
    FHitInfo.Band = band < 0 ? -1 : GetVisibleBandIndex(band);
    return FHitInfo.Band >= 0;
  }
  if (state == tsColumnSizing) {
    if (FDragFollower) FHitInfo.Column = CallHandler(FDragFollower);
    // A column that exists but was hidden has no edge on the screen to size.
    return FHitInfo.Column >= 0 && IsHeaderVisible(FHitInfo.Column);
  }
  // The panel and row sizings follow no band or column.
  return true;
}

void TCustomdxTreeList::BandDragMove() { DragMoveStep(true); }

void TCustomdxTreeList::HeaderDragMove() { DragMoveStep(false); }

// One move step of a band or header drag: the drop arrows follow the drop position, and the
// drag is accepted while the pointer stays in the band or header row.
void TCustomdxTreeList::DragMoveStep(bool band) {
  if (FState != (band ? tsBandDragging : tsColumnDragging)) return;
  // What ran since the last step (a timer, a paint) may have moved or deleted the dragged one.
  if (!FindDragged()) return CancelMouseState();
  StopAutoScrollTimers();
  POINT screen{};
  GetCursorPos(&screen);
  const POINT p = ScreenToClient(screen);
  POINT arrows = screen;
  const int dragged = band ? FDragAbsoluteBandIndex : FDragAbsoluteHeaderIndex;
  if (band) {
    int target = -1;
    CalcBandDropPosition(arrows, target, dragged, FDownBandIndex);
  } else {
    TdxHeaderDropTarget target;
    CalcHeaderDropPosition(arrows, target, dragged, FDownColumnIndex);
  }
  // The arrows are redrawn only at a new place. They are removed while FArrowsPos still holds the
  // old one, and then painted at the new one.
  if (arrows.x != FArrowsPos.x || arrows.y != FArrowsPos.y) {
    if (FFlagSaveArrowsRect) DrawArrows(true);
    FArrowsPos = arrows;
    DrawArrows(true);
  }
  TdxGridDrawInfo info;
  CalcDrawInfo(info);
  const RECT& row = band ? info.BandRect : info.HeaderRect;
  // Outside its row the move shows the delete cursor. The answer given to the handler starts from
  // that cursor, and whatever the handler leaves in accept decides the cursor in the end.
  TCursor cursor = p.y >= row.top && p.y < row.bottom ? Cursor() : crdxTreeListDeleteCursor;
  AdjustDragCursor(p, cursor);
  bool accept = cursor != crdxTreeListDeleteCursor;
  if (band)
    DoDragOverBandAt(p, dragged, accept);
  else
    DoDragOverHeaderAt(p, dragged, accept);
  // The handler may have ended the move, or deleted bands or columns: the move follows its own.
  if (FState != (band ? tsBandDragging : tsColumnDragging)) return;
  if (!FindDragged()) return CancelMouseState();
  MoveDragImage(accept ? Cursor() : crdxTreeListDeleteCursor);
  // Over the customizing form the list behind it must not scroll.
  if (!PointInCustomizingForm(screen)) StartHorzAutoScroll(p.x, info);
}

void TCustomdxTreeList::EndDragMove() {
  SetState(tsNormal);
  // The picture leaves the screen before the saved pixels under the arrows are put back.
  if (FDragImageList) FDragImageList->EndDrag();
  FDragImageList.reset();
  if (FFlagSaveArrowsRect) DrawArrows(false);
  StopAutoScrollTimers();
  Screen().SetCursor(crDefault);
  FMoveCursor = crDefault;
}

void TCustomdxTreeList::EndBandDragging(bool accept) {
  // A band gone since the last step drops nowhere.
  if (!FindDragged()) accept = false;
  FDragFollower = nullptr;
  EndDragMove();
  // The indexes are taken and cleared together before any handler runs, so that a handler finds no
  // move under way.
  int downIndex = std::exchange(FDownBandIndex, -1);
  InvalidateBandPanel();
  int band = std::exchange(FDragAbsoluteBandIndex, -1);
  if (!accept || band == -1) return;
  POINT screen{};
  GetCursorPos(&screen);
  int target = -1;
  // Over the customizing form the target stays -1, the value for a drop that hides the band.
  if (!PointInCustomizingForm(screen)) {
    POINT arrows = screen;
    CalcBandDropPosition(arrows, target, band, downIndex);
  }
  bool allow = true;
  DoDragEndBandAt(ScreenToClient(screen), band, allow, target, downIndex);
  if (!allow) return;
  // No pressed band in the panel: it came from the customizing form as a hidden band and can only
  // be shown, at a valid place.
  if (downIndex == -1) {
    if (IsCustomizing() && target != -1 && target != -2) ShowBandAtPosition(band, target);
    return;
  }
  if (target != -1 && target != -2 && target != downIndex) {
    MoveBand(downIndex, target);
    MakeBandVisible(target);
    return;
  }
  if (!IsCustomizing() && !IsExtCustomizing()) return;
  // Reached for a drop outside the panel, or one that changes nothing. Only the first, -1, hides
  // the band, and only if it may be customized.
  if (target == -1 && !IsBandCustomizingDisabled(band)) HideBand(GetVisibleBandIndex(band));
}

void TCustomdxTreeList::EndHeaderDragging(bool accept) {
  // A column gone since the last step drops nowhere.
  if (!FindDragged()) accept = false;
  FDragFollower = nullptr;
  EndDragMove();
  const int downIndex = std::exchange(FDownColumnIndex, -1);
  InvalidateHeaderPanel();
  int column = std::exchange(FDragAbsoluteHeaderIndex, -1);
  if (!accept || column == -1) return;
  POINT screen{};
  GetCursorPos(&screen);
  TdxHeaderDropTarget target;
  if (!PointInCustomizingForm(screen)) {
    POINT arrows = screen;
    CalcHeaderDropPosition(arrows, target, column, downIndex);
  }
  bool allow = true;
  DoDragEndHeaderAt(ScreenToClient(screen), column, allow, target);
  if (!allow) return;
  // Only a place to drop counts: -1 is outside the panel and -2 a place that changes nothing.
  const bool moves = target.Kind != -1 && target.Kind != -2;
  // A hidden column was dragged in from the customizing form. Dropping it anywhere but on a valid
  // place leaves it hidden.
  if (!IsHeaderVisible(column)) {
    if (IsCustomizing() && moves) ShowHeaderAtPosition(column, target.Band, target.Row, target.Col);
    return;
  }
  if (moves) {
    MoveHeaderToPosition(column, target.Band, target.Row, target.Col);
    MakeColumnVisible(column);
    return;
  }
  // The last visible header stays.
  if (target.Kind == -1 && (IsCustomizing() || IsExtCustomizing()) && !IsHeaderCustomizingDisabled(column) &&
      GetVisibleHeaderCount() > 1)
    HideHeader(column);
}

// ---- hot tracking, tooltips and the status hint

TdxTreeListHeaderHotTrack TCustomdxTreeList::HeaderPartAt(int column, int x, int y) {
  const TdxTreeListHeaderHotTrack part = GetHeaderHotTrack(column, x, y);
  // FDropDownButtonColumnIndex has two meanings: in tsDropDownButtonDown it is the pressed
  // button's column, in any other state the column whose list is open. The second case makes the
  // button answer as disabled.
  const bool listOpen = FState != tsDropDownButtonDown && FDropDownButtonColumnIndex == column;
  return part == hhtDropDownButton && listOpen ? hhtDropDownButtonDisabled : part;
}

TdxTreeListHeaderHotTrack TCustomdxTreeList::GetHeaderHotTrack(int column, int x, int y) {
  TdxGridDrawInfo info;
  CalcDrawInfo(info);
  for (const TdxGridHeaderDrawInfo& h : info.HeadersInfo) {
    if (h.AbsoluteIndex != column) continue;
    RECT r = h.HeaderRect;
    InflateRect(&r, -2, -2);
    // The button is the 15 pixels at the right of the header, inside a margin of 2. For a header
    // from 100 to 180 it covers x from 163 to 177. Headers less than 20 wide have no button.
    if (RectWidth(r) >= 16 && x >= r.right - 15 && x < r.right && y >= r.top && y < r.bottom)
      return hhtDropDownButton;
    break;
  }
  return hhtBody;
}

void TCustomdxTreeList::DoHotTrackNode(const TdxTreeListHotTrackInfo& info, TCursor& cursor) {
  // The handler gets a copy, so it can change the cursor but not the tracked cell.
  if (OnHotTrackNode) CallHandler(OnHotTrackNode, this, TdxTreeListHotTrackInfo(info), cursor);
}

void TCustomdxTreeList::InvalidateHotTrack(const TdxTreeListHotTrackInfo& info) {
  if (!HandleAllocated()) return;
  if (info.Node && info.Column >= 0) {
    // The cell's image handlers may free the node: a node gone leaves nothing of its own to repaint.
    TNodeFreeWatch watch(FNodeFreeWatch, info.Node);
    RECT cell = CellRect(info.Node, GetFocusedVisibleIndex(info.Column));
    if (watch.Freed) return;
    if (cell.right > cell.left) InvalidateRect(Handle(), &cell, FALSE);
    RECT row;
    GetNodeRowRect(info.Node, row);
    if (row.bottom > row.top) {
      int indent = 0, imageIndent = 0;
      if (!GetNodeIndent(info.Node, indent, imageIndent)) return;
      // Besides the cell, only the row's part up to the end of the node's images is repainted; the
      // rest of the row looks the same.
      row.right = std::min(int(row.right), int(row.left) + imageIndent);
      if (row.right > row.left) InvalidateRect(Handle(), &row, FALSE);
    }
  } else if (info.Column >= 0 && info.HeaderHotTrack != hhtNone) {
    InvalidateHeaderPanel();
  }
}

void TCustomdxTreeList::UpdateHotTrack(const TdxTreeListHitInfo& hit) {
  // The close button is tracked without a press or while it is held. The hint starts just in the
  // first case, when the pointer comes onto the button.
  if (FState == tsNormal || FState == tsStatusCloseButtonDown) {
    RECT close;
    GetStatusCloseButtonRect(close);
    const bool active = PtInRect(&close, POINT{hit.X, hit.Y}) != 0;
    if (active != FStatusCloseButtonActive) {
      FStatusCloseButtonActive = active;
      if (HandleAllocated()) InvalidateRect(Handle(), &close, FALSE);
      if (active && FState == tsNormal) StartStatusHint(); else HideStatusHint();
    }
  }
  // The tooltip's and the hot-track question's handlers may free the node under the pointer:
  // a node gone is no cell to track, and nobody hears of it again.
  TNodeFreeWatch watch(FNodeFreeWatch, hit.Node);
  if (Op(aoShowTooltips) && FState == tsNormal) UpdateTooltip(hit);
  if (!Ex(aoHotTrack) && !IsAlwaysHotTrack()) return;
  const TdxTreeListHotTrackInfo old = FHotTrackInfo;
  TdxTreeListHotTrackInfo now;
  bool cell = false;
  if (hit.Node && hit.Column >= 0 && !watch.Freed &&
      CanHotTrackCellAt(hit.X, hit.Y, FHotTrackInfo.ActiveIndex, hit.Column, hit.Node) && !watch.Freed) {
    cell = true;
    // The handler gets the answer so far and may refuse the cell, for example to leave some nodes
    // untracked.
    if (OnGetIsHotTrackNode) CallHandler(OnGetIsHotTrackNode, this, hit.X, hit.Y, hit.Node, cell);
    if (watch.Freed) cell = false;
  }
  if (cell) {
    now.Node = hit.Node;
    now.Column = hit.Column;
  } else if (hit.hitType == htColumn && hit.Column >= 0) {
    now.Column = hit.Column;
    now.HeaderHotTrack = HeaderPartAt(hit.Column, hit.X, hit.Y);
  }
  now.ActiveIndex = FHotTrackInfo.ActiveIndex;
  // Stored before the handlers below are called, so that a move they cause compares with the new
  // cell and does not tell the same change twice.
  FHotTrackInfo = now;
  if (now.Node != old.Node || now.Column != old.Column) {
    TCursor cursor = FDefaultCursor;
    DoHotTrackNode(now, cursor);
    if (cursor != Cursor()) {
      // Marks the cursor change as the list's own while SetCursor runs. The flag is reset even if
      // that raises.
      FCursorChange = true;
      TFinally done([this] { FCursorChange = false; });
      SetCursor(cursor);
    }
    InvalidateHotTrack(old);
    InvalidateHotTrack(now);
  } else if (now.HeaderHotTrack != old.HeaderHotTrack) {
    // The same header but another part of it: just a repaint, without telling the handler.
    InvalidateHotTrack(old);
    InvalidateHotTrack(now);
  }
}

// The text's width in the control's font, measured on the unit's screen context.
int TCustomdxTreeList::TextWidthOf(const WideString& text) {
  HDC dc = TreeListScreenDC();
  // Without a context the width is 0, so a tooltip does not show for a cell of ordinary width.
  if (!dc) return 0;
  HGDIOBJ old = SelectObject(dc, Font().Handle());
  SIZE extent{};
  GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &extent);
  // The context is shared by the unit, so the font must not stay selected in it.
  SelectObject(dc, old);
  return int(extent.cx);
}

void TCustomdxTreeList::UpdateTooltip(const TdxTreeListHitInfo& hit) {
  // Still the same cell: the tooltip stays as it is, shown or not, instead of being built again at
  // each move.
  if (hit.Node == FTooltipNode && hit.Column == FTooltipColumn) return;
  // Closing also clears the two fields, so they are set after it. They are remembered even when no
  // tooltip follows, which keeps the question from being asked again.
  CloseCellTooltip();
  FTooltipNode = hit.Node;
  FTooltipColumn = hit.Column;
  if (!hit.Node || hit.Column < 0) return;
  TNodeFreeWatch watch(FNodeFreeWatch, hit.Node);
  RECT rect = GetEditRect(hit.Node, GetFocusedVisibleIndex(hit.Column));
  // The cell's image handlers may free the node: no tip for a node gone.
  if (watch.Freed) {
    FTooltipNode = nullptr;
    FTooltipColumn = -1;
    return;
  }
  WideString text;
  GetCellText(hit.Node, hit.Column, text);
  bool show = false, done = false;
  // The handler may change the rectangle and the text. Setting done makes its own show count;
  // otherwise the width decides.
  if (OnGetTooltipInfo) CallHandler(OnGetTooltipInfo, this, hit.Node, hit.Column, rect, text, show, done);
  if (!done) {
    // A tooltip is for text that does not fit, with 4 pixels for the margins: in a cell of 100 a
    // text of 97 shows one, a text of 96 does not.
    show = TextWidthOf(text) + 4 > RectWidth(rect);
  }
  if (!show) return;
  if (!FTooltipWindow) FTooltipWindow = std::make_unique<TdxContainerHintWindow>(nullptr);
  POINT at = ClientToScreen(POINT{rect.left, rect.top});
  at.x -= 1;
  at.y -= 2;
  Application().CancelHint();
  FTooltipWindow->ActivateHintEx(at, GetSystemMetrics(SM_CXSCREEN), text, Font(), true);
}

void TCustomdxTreeList::CloseCellTooltip() {
  FTooltipNode = nullptr;
  FTooltipColumn = -1;
  FTooltipWindow.reset();
}

void TCustomdxTreeList::StartStatusHint() {
  HideStatusHint();
  if (HandleAllocated()) FShowHintTimerId = SetTimer(Handle(), kShowStatusHintTimer, kShowStatusHintDelay, nullptr);
}

void TCustomdxTreeList::ShowStatusHint() {
  HideStatusHint();
  WideString text;
  GetHintText(text);
  RECT close;
  GetStatusCloseButtonRect(close);
  if (!FHintWindow) FHintWindow = std::make_unique<TdxContainerHintWindow>(nullptr);
  SIZE extent{};
  if (HDC dc = TreeListScreenDC()) {
    HGDIOBJ old = SelectObject(dc, Font().Handle());
    // Only the height is used, to place the hint one line above the close button.
    GetTextExtentPoint32W(dc, L"Wg", 2, &extent);
    SelectObject(dc, old);
  }
  const int height = int(extent.cy);
  Application().CancelHint();
  FHintWindow->ActivateHint(ClientToScreen(POINT{close.right + 4, close.top - height}), text, Font());
  // The hint goes by itself after a while; HideStatusHint stops this timer if it goes earlier.
  if (HandleAllocated()) FHideHintTimerId = SetTimer(Handle(), kHideStatusHintTimer, kHideStatusHintDelay, nullptr);
}

void TCustomdxTreeList::HideStatusHint() {
  if (HandleAllocated()) {
    if (FShowHintTimerId != 0) KillTimer(Handle(), kShowStatusHintTimer);
    if (FHideHintTimerId != 0) KillTimer(Handle(), kHideStatusHintTimer);
  }
  // Cleared also without a window, whose timers went with it. Both start and show call this first,
  // so at most one hint and one timer of each kind are under way.
  FShowHintTimerId = FHideHintTimerId = 0;
  FHintWindow.reset();
}

// ---- the mouse-scroll mode

bool TCustomdxTreeList::MouseScroll() {
  // Runs its own message loop until a key, a button, the wheel or a lost capture ends the mode.
  // The result is false if the list was freed meanwhile; the caller must then return without
  // touching any member.
  CloseCellTooltip();
  const LONG style = GetWindowLongW(Handle(), GWL_STYLE);
  const bool horz = (style & WS_HSCROLL) != 0, vert = (style & WS_VSCROLL) != 0;
  POINT origin{};
  GetCursorPos(&origin);
  // With neither scroll bar the vertical picture is used, in line with MouseScrollCursor.
  const wchar_t* name = horz && vert ? L"DXGRID_FULLSCROLLBITMAP" : !horz ? L"DXGRID_VERSCROLLBITMAP"
                                                                          : L"DXGRID_HORSCROLLBITMAP";
  HBITMAP bitmap = HBITMAP(LoadImageW(ClassLibraryInstance(), name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  BITMAP info{};
  if (bitmap) GetObjectW(bitmap, sizeof(info), &info);
  // If the picture cannot be loaded, the marker is 29 by 29 and shows just its frame. Its width
  // also sets the neutral zone.
  const int w = info.bmWidth > 0 ? info.bmWidth : 29, h = info.bmHeight > 0 ? info.bmHeight : 29;
  FMouseScrollMarkerSize = SIZE{w, h};
  // What the mode takes is given back on every path, also when a dispatched message raises
  // or frees the list: the capture, the timer, the marker and the screen's cursor.
  bool alive = true;
  struct TMode {
    TCustomdxTreeList* List;
    bool& Alive;
    HWND Owner;
    // Taken when the object is made, before the mode sets a cursor of its own, so the destructor
    // can put the old one back.
    TCursor Cursor = Screen().Cursor();
    HWND Marker = nullptr;
    UINT_PTR Timer = 0;
    ~TMode() {
      // The capture is released only if the list still has it; another window may have taken it,
      // and that must stay.
      if (GetCapture() == Owner) ReleaseCapture();
      if (Timer) KillTimer(nullptr, Timer);
      if (Marker && IsWindow(Marker)) DestroyWindow(Marker);
      Screen().SetCursor(Cursor);
      // The pointer refers to a local of this call, so it must not outlive the call. If the list
      // is gone, there is no field to clear.
      if (Alive) List->FMouseScrollAlive = nullptr;
    }
  } mode{this, alive, Handle()};
  FMouseScrollAlive = &alive;
  mode.Marker = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, origin.x - w / 2, origin.y - h / 2, w, h, Handle(),
                                nullptr, HINSTANCE(GetModuleHandleW(nullptr)), nullptr);
  if (mode.Marker) {
    // The window owns this region from here on, so it is not deleted, unlike the frame's region
    // below.
    SetWindowRgn(mode.Marker, CreateEllipticRgn(0, 0, w + 1, h + 1), FALSE);
    SetWindowPos(mode.Marker, nullptr, 0, 0, 0, 0,
                 SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
    if (TWindowDC dc(mode.Marker); dc) {
      if (bitmap) {
        TCompatibleDC memory(dc);
        HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(dc, 0, 0, w, h, memory, 0, 0, SRCCOPY);
        SelectObject(memory, old);
      }
      HRGN frame = CreateEllipticRgn(0, 0, w + 1, h + 1);
      FrameRgn(dc, frame, GetSysColorBrush(COLOR_WINDOWTEXT), 1, 1);
      DeleteObject(frame);
    }
  }
  if (bitmap) DeleteObject(bitmap);
  TMouseScrollMotion motion{TMouseScrollDirection::None, 1};
  bool moved = false;
  Screen().SetCursor(MouseScrollCursor(motion.Direction, horz, vert));
  // A timer without a window gets its id from the system, and its messages come with a null
  // window. It must be stopped with a null window too.
  mode.Timer = SetTimer(nullptr, 0, kMouseScrollTick, nullptr);
  SetCapture(Handle());
  int tick = 0;
  POINT last = origin;
  // A message dispatched here may free the list (a form released, a panel closed): the loop
  // then ends without touching it again.
  while (alive && HandleAllocated() && GetCapture() == Handle()) {
    MSG msg;
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == -1) break;
    if (got == 0) {
      // The request to quit was meant for the program's main loop, so it is posted again for that
      // loop to find.
      PostQuitMessage(int(msg.wParam));
      break;
    }
    switch (msg.message) {
      case WM_KEYDOWN:
      case WM_KEYUP:
        // Escape ends the mode whether it is pressed or released; other keys are swallowed while
        // the mode lasts.
        if (msg.wParam == VK_ESCAPE) return true;
        continue;
      case WM_TIMER:
        // Only the mode's own ticks scroll. Other timer messages that arrive here are not passed
        // on.
        if (msg.hwnd == nullptr && msg.wParam == mode.Timer) {
          ++tick;
          // The speed decides which ticks scroll a line, so a faster motion needs no other timer.
          if (IsMouseScrollStep(tick, motion.Speed)) {
            switch (motion.Direction) {
              case TMouseScrollDirection::Left: Perform(WM_HSCROLL, SB_LINELEFT, 0); break;
              case TMouseScrollDirection::Right: Perform(WM_HSCROLL, SB_LINERIGHT, 0); break;
              case TMouseScrollDirection::Up: Perform(WM_VSCROLL, SB_LINEUP, 0); break;
              case TMouseScrollDirection::Down: Perform(WM_VSCROLL, SB_LINEDOWN, 0); break;
              case TMouseScrollDirection::None: break;
            }
          }
        }
        continue;
      case WM_MOUSEMOVE: {
        POINT p{MouseX(msg.lParam), MouseY(msg.lParam)};
        ::ClientToScreen(msg.hwnd, &p);
        // The system also sends moves without a change of place; these would only set the cursor
        // again.
        if (p.x == last.x && p.y == last.y) continue;
        last = p;
        motion = MouseScrollMotion(origin, p, w, horz, vert);
        // Once the pointer has left the neutral zone with the button held, the release ends the
        // mode. A plain click leaves it on until the next button or key.
        if (motion.Direction != TMouseScrollDirection::None) moved = true;
        Screen().SetCursor(MouseScrollCursor(motion.Direction, horz, vert));
        continue;
      }
      case WM_MBUTTONUP:
        if (moved) return true;
        continue;
      case WM_PAINT:
        if (msg.hwnd == mode.Marker) {
          // The marker was painted once when it was made. Passing the message on would let the
          // static control paint over it.
          ValidateRect(mode.Marker, nullptr);
          continue;
        }
        break;
      default:
        // Any other button or wheel message ends the mode and is used up by it, so the click that
        // stops the scrolling does not also act on what lies under it.
        if (msg.message >= WM_LBUTTONDOWN && msg.message <= WM_MOUSEHWHEEL) return true;
        break;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return alive;
}

}  // namespace tvk
