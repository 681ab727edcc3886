/*
 * Turns keys into focus moves, selection changes, folding, editor calls and an incremental search.
 * KeyDown tries its stages in a fixed order: mouse tracking, the open editor, the new item row,
 * the running search, Ctrl commands and then plain keys. KeyPress takes typed characters, which
 * open the editor or extend FSearchText, and DoSearch moves the focus to a matching row. Shift
 * ranges run from FSelectionAnchor to the focus, and FSelecting tells whether one is being
 * extended. Handlers may free nodes along the way, so FFocused is tested again after several of
 * the calls.
 */
#include "TreeListKeyboard.h"

#include "Application.h"
#include "Convert.h"

#include <algorithm>
#include <iterator>

#include "Files.h"

namespace tvk {

namespace {

// Holds one selection bracket for a scope, so OnSelectedCountChange fires at most once per key.
auto KeySelectionScope(TCustomdxTreeList& tree) {
  tree.BeginSelection();
  // The bracket closes when the returned guard is destroyed, so KeyDown can return early at any
  // point but has to keep the guard in a variable.
  return TFinally([&tree] { tree.EndSelection(); }, &tree);
}

// Raises the search-in-progress count for a scope: the search's own focus changes keep it going.
using TSearchLockScope = TCountScope<int>;

// The states of a mouse sizing or move, in which only Esc (to cancel it) counts.
constexpr TdxTreeListState kMouseTrackingStates[] = {tsColumnSizing,    tsColumnDragging,    tsBandSizing, tsBandDragging,
                                                     tsBandPanelSizing, tsHeaderPanelSizing, tsRowSizing};

bool IsMouseTrackingState(TdxTreeListState state) {
  return std::find(std::begin(kMouseTrackingStates), std::end(kMouseTrackingStates), state) !=
         std::end(kMouseTrackingStates);
}

// Shift (or Ctrl) down without Alt.
bool Held(TShiftState shift, TShiftFlag flag) { return (shift & flag) && !(shift & ssAlt); }
// Asks the keyboard itself, since MoveFocus is given no shift state; a negative key state means
// that the key is down.
bool ShiftKeyHeld() { return KeyState(VK_SHIFT) < 0 && KeyState(VK_MENU) >= 0; }

// Ctrl with a letter arrives as the letter's place in the alphabet.
constexpr wchar_t kCtrlA = 1, kCtrlC = 3;

// Does Cell start with Wanted (already upper-cased), compared upper-cased in the user's locale?
bool StartsWithUpper(const WideString& cell, const WideString& wanted) {
  if (cell.size() < wanted.size()) return false;
  // Only as many characters as wanted has are upper-cased: for "Berlin" and "BER", "Ber" becomes
  // "BER" and matches.
  return UpperCaseText(std::wstring_view(cell).substr(0, wanted.size())) == wanted;
}

}  // namespace

// ---- moving the focus

void TCustomdxTreeList::PrepareMoveSelection(int delta) {
  // A move that leads nowhere must not cost the user the selection. Down on the last node keeps it
  // whole; Up on the first node keeps it only if a single node is selected.
  const bool blocked = (delta < 0 && IsFirstNode(FFocused) && SelectedCount() == 1) ||
                       (delta > 0 && IsLastNode(FFocused));
  if (!blocked) ClearSelection();
}

void TCustomdxTreeList::MoveFocus(int delta) {
  // The new node can be selected only once the focus is on it, so the branches below just note the
  // wish.
  bool selectNew = false;
  if (IsMultiSelect() && FFocused) {
    // Without Shift both selection and anchor go; KeyDown's last line selects the newly focused
    // node if nothing else is selected by then.
    if (!ShiftKeyHeld()) {
      PrepareMoveSelection(delta);
      FSelectionAnchor = nullptr;
    } else if (FSelecting) {
      // With the focus above the anchor the comparison gives -1. Down (1) makes the sum 0, so the
      // node being left is deselected; Up (-1) makes it -2, so the range grows.
      const int s = delta + CompareWithAnchor(FFocused);
      if (s == 0) FFocused->SetSelected(false);  // the move goes back towards the anchor
      selectNew = s != 0;
    } else {
      // The selection's handlers may empty the list (the focus goes with it).
      PrepareMoveSelection(delta);
      if (!FFocused) return;
      if (CanRangeSelect() && FSelectionAnchor) {
        SelectRange(FSelectionAnchor, FFocused);
        if (!FFocused) return;
        // Negative when the anchor lies above the focus. With the anchor at 2 and the focus at 5
        // this is -3: Down leads away and keeps the focused node selected, Up leads back and
        // deselects it.
        const int towardsFocus = GetAbsoluteIndex(FSelectionAnchor) - FocusedNumber();
        // The anchor itself (focused after a click) stays in the range it begins.
        const bool away = towardsFocus == 0 || (towardsFocus < 0) == (delta > 0);
        FFocused->SetSelected(away);
      } else {
        // Without an anchor the range begins at the node the focus is about to leave.
        FSelectionAnchor = FFocused;
        FFocused->SetSelected(true);
      }
      FSelecting = true;
      selectNew = true;
    }
  }
  SetFocusedNumber(FocusedNumber() + delta);
  if (selectNew && FFocused) FFocused->SetSelected(true);
}

void TCustomdxTreeList::PageMove(int delta) {
  if (!FFocused) return;
  const int f = FocusedNumber();
  if (AbsoluteCount() < 2) {
    if ((delta < 0 && IsFirstNode(FFocused)) || (delta > 0 && IsLastNode(FFocused))) return;
    SetFocusedNumber(f + delta);
    return;
  }
  // A top node without an index counts as row 0.
  const int t = std::max(GetAbsoluteIndex(FTopVisibleNode), 0);
  const int b = std::min(t + FRowCount - 1, AbsoluteCount() - 1);
  // With 10 rows shown from 20 on, t is 20 and b is 29. From 25, Page Down stops at 29; the next
  // press goes 9 rows further, to 38, so that one row stays as context.
  if (t < f && f < b) {
    SetFocusedNumber(delta < 0 ? t : b);  // first to the edge of the shown page
    return;
  }
  // The lower limit of 1 keeps the focus moving when only a single row fits.
  SetFocusedNumber(f + delta * std::max(FRowCount - 1, 1));
}

// Moves the focus between the header rows of a band whose columns are stacked. True means that the
// move stayed within the node. After a wrap the column is already set but the result is false, so
// KeyDown goes on to the neighbouring node: Down on the lower of two rows focuses the upper row,
// then the next node.
bool TCustomdxTreeList::MoveInBandRows(bool up) {
  if (IsRowSelect() || !FFocused || IsGroupNode(FFocused)) return false;
  const int column = GetFocusedAbsoluteIndex(FocusedColumn());
  if (column < 0) return false;
  const int band = GetVisibleBandIndex(GetColumnBandIndex(column));
  const int rows = GetHeaderRowCount(band);
  if (rows < 2) return false;
  int r = -1, c = -1;
  for (int row = 0; row < rows && r < 0; ++row)
    for (int col = 0; col < GetHeaderColCount(band, row); ++col)
      if (GetHeaderAbsoluteIndex(band, row, col) == column) {
        r = row;
        c = col;
        break;
      }
  if (r < 0) return false;
  bool wrapped = false;
  if (up) {
    // Refused before the column changes, because a wrap here would have no neighbouring node to
    // continue on.
    if (r == 0 && IsFirstNode(FFocused)) return false;
    wrapped = r == 0;
    r = wrapped ? rows - 1 : r - 1;
  } else {
    if (r == rows - 1 && IsLastNode(FFocused)) return false;
    wrapped = r == rows - 1;
    r = wrapped ? 0 : r + 1;
  }
  // The row reached may be shorter: from position 3 into a row of two columns, the focus lands on
  // position 1.
  c = std::min(c, GetHeaderColCount(band, r) - 1);
  const int target = GetHeaderAbsoluteIndex(band, r, c);
  if (target < 0) return false;
  SetFocusedColumn(GetFocusedVisibleIndex(target));
  return !wrapped;
}

// The start column itself is tested too. When no tab stop is left, the result lies just outside
// the columns, at count or -1, and callers test for that.
int TCustomdxTreeList::FindTabStopColumn(int start, bool forward) {
  const int count = GetVisibleColumnCount();
  for (int i = start; i >= 0 && i < count; i += forward ? 1 : -1)
    if (IsColumnTabStop(GetFocusedAbsoluteIndex(i))) return i;
  return forward ? count : -1;
}

void TCustomdxTreeList::PrevRowLastColumn() {
  ClearSelection();
  SetFocusedNumber(FocusedNumber() - 1);
  SetFocusedColumn(FindTabStopColumn(GetVisibleColumnCount() - 1, false));
}

void TCustomdxTreeList::NextRowFirstColumn() {
  ClearSelection();
  SetFocusedNumber(FocusedNumber() + 1);
  const int first = FindTabStopColumn(0, true);
  // With no tab stop in the row, the focused column stays as it is.
  if (first < GetVisibleColumnCount()) SetFocusedColumn(first);
}

// ---- incremental search

bool TCustomdxTreeList::StartSearch(int column, const WideString& text) {
  // A column the list lacks is refused before search mode could swallow every typed key.
  if (column >= GetValueCount()) return false;
  HideEditor();
  // And once more after the editor's store, whose handlers may delete columns.
  if (column >= GetValueCount()) return false;
  SetNewItemRowActive(false);
  // A negative column stands for the focused one. It is looked up only now, since closing the
  // editor may have changed the columns.
  if (column < 0) column = GetFocusedAbsoluteIndex(FocusedColumn());
  FSearchColumnIndex = column;
  SetFocusedColumn(GetFocusedVisibleIndex(column));
  FSearching = true;
  FSearchText = text;
  DoSearch(FSearchText, smFromFocused, true);
  // An empty text gives false although search mode is on. KeyPress starts a search that way and
  // adds the typed character afterwards.
  return !FSearchText.empty();
}

void TCustomdxTreeList::EndSearch() {
  if (!FSearching) return;
  // Cleared ahead of the tests below, so the search ends even when no repaint is possible.
  FSearching = false;
  if (FLockUpdate != 0 || !FFocused || IsDestroying()) return;
  RECT r;
  GetNodeRowRect(FFocused, r);
  InvalidateRows(r, false);
}

// Text typed for one column has no meaning in another, so it is emptied when the focused column
// has changed. With row select the search column stays put.
void TCustomdxTreeList::ResetSearchColumn() {
  if (IsRowSelect()) return;
  const int focused = GetFocusedAbsoluteIndex(FocusedColumn());
  if (focused == FSearchColumnIndex) return;
  FSearchColumnIndex = focused;
  FSearchText.clear();
}

// Looks at each row at most once, wrapping around at the end. With rows A to E and the focus on C,
// a forward search tests D, E, A and B and stops on reaching C; smFromFocused tests C first. On
// failure node is left untouched.
bool TCustomdxTreeList::SearchNode(int column, const WideString& text, TdxTreeListNode*& node, int mode) {
  if (text.empty()) return false;
  const WideString wanted = UpperCaseText(text);
  const bool all = FAutoExpandOnSearch;
  TdxTreeListNode* current = FFocused;
  TdxTreeListNode* stop = nullptr;
  auto step = [&] {
    if (mode == smBackward)
      current = all ? current->GetPrev() : current->GetPriorNode();
    else
      current = all ? current->GetNext() : current->GetNextNode();
    if (!current && !stop) {
      // Off the end: once more from the other end, up to where the search began.
      current = mode == smBackward ? LastNode() : TopNode();
      stop = FFocused;
    }
  };
  if (current && mode != smFromFocused) step();
  while (current && current != stop) {
    ++FListStats.SearchComparisons;
    // The text may come from the program's code, which may free rows: the search ends then, as
    // what it holds (the row, the one it began at) may be gone.
    TNodeFreeWatch watch(FNodeFreeWatch, current);
    const bool found = StartsWithUpper(GetNodeString(current, column), wanted);
    if (watch.AnyFreed) return false;
    if (found) {
      node = current;
      return true;
    }
    step();
  }
  return false;
}

// Changes the caller's text when nothing matches: clearOnFail empties it, smFromFocused drops the
// last character, and the other modes keep it. If "Be" matches but "Bex" does not, "Be" remains.
void TCustomdxTreeList::DoSearch(WideString& text, int mode, bool clearOnFail) {
  TSearchLockScope lock(FLockSearching);
  // Without a search column or any node, the text is left as it is.
  if (FSearchColumnIndex >= 0 && TopNode()) {
    TdxTreeListNode* found = nullptr;
    if (SearchNode(FSearchColumnIndex, text, found, mode))
      found->SetFocused(true);
    else if (clearOnFail)
      text.clear();
    else if (mode == smFromFocused && !text.empty())
      // A typed character that matches nothing is dropped, a surrogate pair whole.
      text.resize(PrevCharStart(text, text.size()));
  }
  if (!FFocused) return;
  // Runs after a failed search as well, so the focused node ends up as the selection either way.
  if (IsMultiSelect()) {
    // The selection's handlers may free the focused node or empty the list.
    ClearSelection();
    if (!FFocused) return;
    FFocused->SetSelected(true);
    if (!FFocused) return;
  }
  // Has to come before the rectangle is taken, as scrolling moves the row.
  FFocused->MakeVisible();
  RECT r;
  GetNodeRowRect(FFocused, r);
  InvalidateRows(r, false);
}

// ---- keys

void TCustomdxTreeList::KeyDown(WORD& key, TShiftState shift) {
  auto bracket = KeySelectionScope(*this);
  // The inherited handler goes first and can use up the key by setting it to zero, which ends the
  // work here.
  TCustomdxContainer::KeyDown(key, shift);
  if (key != 0 && !CanProcessKey(key, shift)) key = 0;
  if (key == 0) return;
  if (IsMouseTrackingState(FState)) {
    if (key == VK_ESCAPE) CancelMouseState();
    return;
  }
  // The stages below rely on the list having at least one node.
  if (!TopNode()) return;
  const bool shiftHeld = Held(shift, ssShift), ctrl = Held(shift, ssCtrl);

  if (FState == tsEditing) {
    // These keys would leave the cell, so the editor closes first. Esc ends there, while the
    // others go on to their normal work: Down closes the editor and then moves the focus.
    switch (key) {
      case VK_TAB: case VK_RETURN: case VK_ESCAPE: case VK_PRIOR: case VK_NEXT: case VK_UP: case VK_DOWN:
        CloseEditor();
        if (key == VK_ESCAPE) return;
        break;
      default: break;
    }
  }

  if (IsNewItemRowActive() && (key == VK_NEXT || key == VK_DOWN)) {
    SetNewItemRowActive(false);
    // The focus goes to the first row on show, not to the one after the node focused before.
    if (FTopVisibleNode) SetFocusedNode(FTopVisibleNode);
    if (!ctrl && !shiftHeld) {
      ClearSelection();
      FSelectionAnchor = nullptr;
      if (FFocused) FFocused->SetSelected(true);
    }
    return;
  }

  if (FSearching) {
    int mode = -1;
    switch (key) {
      case VK_BACK:
        FSearchText.resize(PrevCharStart(FSearchText, FSearchText.size()));  // a surrogate pair whole
        mode = smFromFocused;
        break;
      case VK_DELETE:
        FSearchText.clear();
        mode = smFromFocused;
        break;
      case VK_RETURN:
        // Plain Return leaves mode at -1 and so passes on to the normal handling below.
        if (ctrl) mode = smForward;
        else if (shiftHeld) mode = smBackward;
        break;
      case VK_ESCAPE:
        EndSearch();
        return;
      default: break;
    }
    if (mode >= 0) {
      ResetSearchColumn();
      // After Backspace the shorter text is searched from the focused node again. After Delete the
      // text is empty, which matches nothing and leaves the focus in place.
      DoSearch(FSearchText, mode, false);
      return;
    }
  }

  const bool rangeKey = key == VK_PRIOR || key == VK_NEXT || key == VK_END || key == VK_HOME || key == VK_UP ||
                        key == VK_DOWN;
  // Ctrl+Shift with a range key is left to the range code below. The commands here return before
  // the closing line that selects the focused node, so Ctrl+Space can leave nothing selected.
  if (ctrl && !(rangeKey && shiftHeld && CanRangeSelect())) {
    FSelecting = false;
    switch (key) {
      case VK_SPACE:
        if (FFocused && (IsRowSelect() || !IsEditing())) {
          FFocused->SetSelected(!FFocused->Selected());
          // The toggled node becomes the anchor from which a later Shift range extends.
          FSelectionAnchor = FFocused;
        }
        break;
      case VK_PRIOR: PageMove(-1); break;
      case VK_NEXT: PageMove(1); break;
      case VK_HOME: SetFocusedNumber(0); break;
      case VK_END: SetFocusedNumber(AbsoluteCount() - 1); break;
      case VK_UP:
        if (IsFirstNode(FFocused))
          SetNewItemRowActive(true);
        else
          SetFocusedNumber(FocusedNumber() - 1);
        break;
      case VK_DOWN: SetFocusedNumber(FocusedNumber() + 1); break;
      case VK_LEFT: SetFocusedColumn(0); break;
      case VK_RIGHT: SetFocusedColumn(GetVisibleColumnCount() - 1); break;
      case VK_INSERT: CopySelectedToClipboard(); break;
      default: break;
    }
    return;
  }

  // The anchor of a Shift range: kept, or the focused node when there is none yet.
  auto prepareRange = [&] {
    // Called before the focus moves, with selectToAnchor after it. With the anchor at 4 and the
    // focus at 9, Shift+Home clears 4 to 9, moves to 0 and then selects 0 to 4.
    ClearSelection();
    if (!shiftHeld)
      FSelectionAnchor = nullptr;
    else if (!FSelectionAnchor && CanRangeSelect())
      FSelectionAnchor = FFocused;
  };
  auto selectToAnchor = [&] {
    if (shiftHeld && FSelectionAnchor) SelectRange(FSelectionAnchor, FFocused);
  };
  // With whole rows selected, or a single column, there is no cell to move to sideways, so Left
  // and Right fold and unfold nodes instead.
  const bool rowMode = IsRowSelect() || GetVisibleColumnCount() < 2;
  const int columns = GetVisibleColumnCount();
  switch (key) {
    case VK_TAB: {
      if (shift & ssAlt) break;
      const bool back = (shift & ssShift) != 0;
      if (IsRowSelect()) {
        ClearSelection();
        SetFocusedNumber(FocusedNumber() + (back ? -1 : 1));
        break;
      }
      // A result outside the columns means that the row has no further tab stop on that side; the
      // focus then changes rows only if IsTabThrough allows it.
      const int next = FindTabStopColumn(FocusedColumn() + (back ? -1 : 1), !back);
      if (next >= 0 && next < columns)
        SetFocusedColumn(next);
      else if (IsTabThrough())
        back ? PrevRowLastColumn() : NextRowFirstColumn();
      break;
    }
    case VK_RETURN:
      if (IsEnterThrough()) {
        const int next = FindTabStopColumn(FocusedColumn() + 1, true);
        if (next < columns)
          SetFocusedColumn(next);
        else
          NextRowFirstColumn();
      }
      // When Enter also moves on, the editor opens on the cell just reached, not on the one left.
      ShowEditor();
      break;
    case VK_ESCAPE:
      ClearSelection();
      FInplaceColumn = -1;
      FInplaceNode = nullptr;
      if (FInplaceEdit) FInplaceEdit->Deselect();
      CloseEditor();
      break;
    case VK_PRIOR:
    case VK_NEXT:
      prepareRange();
      if (key == VK_PRIOR && IsFirstNode(FFocused))
        SetNewItemRowActive(true);
      else
        PageMove(key == VK_PRIOR ? -1 : 1);
      selectToAnchor();
      break;
    case VK_HOME:
    case VK_END: {
      const int target = key == VK_HOME ? 0 : AbsoluteCount() - 1;
      if (IsRowSelect() || shiftHeld) {
        ClearSelection();
        if (shiftHeld && CanRangeSelect()) {
          prepareRange();
          SetFocusedNumber(target);
          selectToAnchor();
        } else {
          FSelectionAnchor = nullptr;
          SetFocusedNumber(target);
        }
      } else {
        // Without row select or Shift, Home and End stay in the row and go to its first or last
        // column.
        SetFocusedColumn(key == VK_HOME ? 0 : columns - 1);
      }
      break;
    }
    case VK_LEFT:
      if (rowMode) {
        if (!FFocused || !ScrollFocusedIntoView()) break;
        if (IsNewItemRowActive()) break;
        // The first press folds an open node; only on a folded one does Left climb to the parent.
        if (FFocused->Expanded()) {
          FFocused->Collapse(false);
        } else if (TdxTreeListNode* parent = FFocused->Parent()) {
          ClearSelection();
          // The focus change's handler may free the parent: it is then not selected.
          if (FollowNode(parent, [parent] { parent->SetFocused(true); })) parent->SetSelected(true);
        }
      } else if (FocusedColumn() == 0 && IsHorzThrough()) {
        PrevRowLastColumn();
      } else {
        SetFocusedColumn(FocusedColumn() - 1);
      }
      break;
    case VK_RIGHT:
      if (rowMode) {
        if (!FFocused || !ScrollFocusedIntoView()) break;
        if (IsNewItemRowActive() || !FFocused->HasChildren()) break;
        // The counterpart of Left: the first press unfolds the node, the next one steps to its
        // first child.
        if (!FFocused->Expanded()) {
          FFocused->Expand(false);
        } else if (TdxTreeListNode* child = FFocused->GetFirstChild()) {
          ClearSelection();
          // The child is selected only if it outlived the focus change, as with the parent above.
          if (FollowNode(child, [child] { child->SetFocused(true); })) child->SetSelected(true);
        }
      } else if (FocusedColumn() == columns - 1 && IsHorzThrough()) {
        NextRowFirstColumn();
      } else {
        SetFocusedColumn(FocusedColumn() + 1);
      }
      break;
    case VK_UP:
      if (IsVertThrough() && MoveInBandRows(true)) break;
      if (IsFirstNode(FFocused))
        SetNewItemRowActive(true);
      else
        MoveFocus(-1);
      break;
    case VK_DOWN:
      if (IsVertThrough() && MoveInBandRows(false)) break;
      MoveFocus(1);
      break;
    case VK_F2:
      ShowEditor();
      break;
    default: break;
  }
  // Many branches clear the selection before moving the focus; this selects the node they arrive
  // at.
  if (SelectedCount() == 0 && FFocused) FFocused->SetSelected(true);
}

void TCustomdxTreeList::KeyPress(wchar_t& key) {
  // Ctrl with Alt is AltGr: typing, not a command.
  const bool ctrl = KeyState(VK_CONTROL) < 0 && KeyState(VK_MENU) >= 0;
  // Every character from the space up, not only the ANSI range: letters above #255 are typed too.
  const bool typed = key >= L' ' && !ctrl;
  // Auto search comes before the editor: once StartSearch has set FSearching, the branch that
  // opens an editor is skipped and the character is added to the search text below.
  if (FState == tsNormal && !FSearching && IsAutoSearch() && key != VK_BACK && key != VK_TAB && key != VK_RETURN &&
      key != VK_ESCAPE && !ctrl)
    StartSearch(GetFocusedAbsoluteIndex(FocusedColumn()), WideString());

  if (FSearching || !IsEnterShowEditor() || FState == tsEditing) {
    TCustomdxContainer::KeyPress(key);
  } else if (key == VK_RETURN) {
    ShowEditor();
  } else if (key == VK_BACK || key == kCtrlV || key == kCtrlX || (key >= L' ' && key != kDeleteChar)) {
    ShowEditorChar(key);
    // If no editor opened, the character still gets its inherited handling.
    if (FState != tsEditing) TCustomdxContainer::KeyPress(key);
  } else {
    TCustomdxContainer::KeyPress(key);
  }
  if (key == 0 || FState == tsEditing) return;

  // Ctrl+C and Ctrl+Shift+C arrive as the same character, so Shift has to be read from the
  // keyboard.
  if (key == kCtrlC && KeyState(VK_SHIFT) < 0) {
    CopyTreeListToClipboard(false);
  } else if (FFocused) {
    switch (key) {
      case kCtrlA: SelectAll(); break;
      case kCtrlC: CopyTreeListToClipboard(IsMultiSelect() && SelectedCount() > 0); break;
      case L'*':
        if (FFocused->HasChildren()) FFocused->Expand(true);
        break;
      case L'+':
      case L'-': {
        // The scroll's handlers may free the node, or empty the list: then nothing folds.
        TdxTreeListNode* node = FFocused;
        if (!FollowNode(node, [node] { node->MakeVisible(); })) break;
        if (key == L'+')
          node->Expand(false);
        else
          node->Collapse(false);
        break;
      }
      default: break;
    }
  }

  if (FSearching && typed) {
    // Has to precede the append: it may empty the text, which would lose the first character typed
    // in a new column.
    ResetSearchColumn();
    FSearchText.push_back(key);
    // Starting at the focused node lets the row already found keep the focus as long as the longer
    // text still fits it.
    DoSearch(FSearchText, smFromFocused, false);
  }
}

}  // namespace tvk
