/*
 * Turns a point into the part of the tree list under it, and runs the cycle of the single in-place
 * editor that moves from cell to cell. Hit testing walks a freshly computed layout from the outer
 * panels down to the cells, so an earlier panel wins where areas overlap. Editing goes from
 * ShowEditor through the tsEditing state to ShowInplaceEditor, which prepares the editor for the
 * focused cell, and ends in HideInplaceEditor, which saves the value before the editor leaves.
 * FInplaceNode and FInplaceColumn name the edited cell; clearing them first makes the hide drop
 * the text. Program handlers can run at many steps and free nodes, columns or the editor, so state
 * is checked again after them.
 */
#include "TreeListEditing.h"

#include "Application.h"

#include <algorithm>
#include <exception>

#include "TreeListEditors.h"

namespace tvk {

namespace {

// The right and bottom edges lie outside, so neighbours never both claim a point: with cells 0 to
// 10 and 10 to 20, x = 10 belongs to the second.
bool HitInside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }
// An inverted rectangle counts as empty too; callers use this to pass over panels that take no
// room.
bool HitEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
// X within the sizing tolerance of the edge E.
bool NearEdge(int x, int e) { return x >= e - kSizingEdgeWidth && x <= e + kSizingEdgeWidth; }

// A span [Left, Right) of the tree area; empty when Right <= Left.
struct TTreeSpan {
  int Left = 0;
  int Right = 0;
  bool Exists = false;
  bool Contains(int x) const { return Exists && x >= Left && x < Right; }
};

// Raises the editors' initialising flag for a scope.
auto EditInitScope(TCustomdxContainer& host) {
  // The flag goes up at once and comes down when the returned object dies, so the caller must keep
  // it in a named variable for as long as the editor is being loaded.
  host.BeginInitEdit();
  return TFinally([&host] { host.EndInitEdit(); }, &host);
}

}  // namespace

// ---- hit test

bool TCustomdxTreeList::CanSizeBand(int band) {
  // Where IsBandHeaderWidth() holds, a band can be sized just while the band panel is shown.
  return Ex(aoBandSizing) && IsBandSizing(band) && (!IsBandHeaderWidth() || FShowBands);
}

// Tests run from the outermost panel inwards and the first match returns. Sizing edges overlap the
// areas beside them, so each is tested before the area it would otherwise be lost to; keep that
// order when adding a part.
TdxTreeListHitInfo TCustomdxTreeList::GetHitInfo(POINT pos) {
  TdxTreeListHitInfo hit;
  const int x = pos.x, y = pos.y;
  hit.X = x;
  hit.Y = y;
  TdxGridDrawInfo d;
  CalcDrawInfo(d);
  if (!HitInside(d.CRect, x, y)) return hit;
  hit.hitType = htNowhere;
  if (!HitEmpty(d.GroupPanelRect) && HitInside(d.GroupPanelRect, x, y)) {
    hit.hitType = htGroupPanel;
    return hit;
  }
  // The right end of a panel's scrolling span: left of a fixed right band.
  auto spanRight = [&](const RECT& panel) {
    // Cells scroll beneath a fixed right band, so the scrolling part ends where that band begins.
    int right = panel.right;
    if (!HitEmpty(d.FixedBandRightRect)) right = std::min(right, int(d.FixedBandRightRect.left));
    return right;
  };
  // The right edge of a cell that may run past the span's right end.
  auto onRightEdge = [&](const RECT& cell, const RECT& panel) {
    // There is no upper bound on x, because callers have already found the point inside the cell.
    // A cell cut off by the span's end can be grabbed at the cut: one from 80 to 150 in a span
    // ending at 100 reports its edge from 100 - kSizingEdgeWidth on.
    int right = spanRight(panel);
    return x >= cell.right - kSizingEdgeWidth ||
           (cell.right > right && cell.left < right && x >= right - kSizingEdgeWidth);
  };
  // The strip straddles the panel's bottom border, reaching into whatever lies below. It also
  // covers the button when there is one, which is why it is asked before the button and before the
  // next panel.
  auto panelEdge = [&](const RECT& button, const RECT& panel) {
    int left = HitEmpty(button) ? panel.left : button.left;
    return x >= left && x < panel.right && y >= panel.bottom - kSizingEdgeWidth && y < panel.bottom + kSizingEdgeWidth;
  };
  // The last column of a visible band's last header row, -1 when none.
  auto lastColumnOf = [&](int band) {
    // Takes the last header row, whose last column ends at the band's right border; a negative
    // band or a band with no headers gives -1.
    int rows = band >= 0 ? GetHeaderRowCount(band) : 0;
    if (rows <= 0) return -1;
    int cols = GetHeaderColCount(band, rows - 1);
    return cols > 0 ? GetHeaderAbsoluteIndex(band, rows - 1, cols - 1) : -1;
  };
  // The band or column a header edge at a band border sizes; false when none may be sized.
  auto bandBorder = [&](int band) {
    // Fills in the hit when it returns true and leaves it untouched when it returns false, so a
    // caller can go on with what it had found.
    if (!IsHeaderBandSizing()) {
      if (!CanSizeBand(band)) return false;
      hit.Band = band;
      hit.hitType = htBandEdge;
      return true;
    }
    int column = lastColumnOf(band);
    if (column < 0 || !CanSizeColumn(column)) return false;
    hit.Band = band;
    hit.Column = column;
    hit.hitType = htColumnEdge;
    return true;
  };

  // Band panel.
  if (!HitEmpty(d.BandRect) && IsBandPanelSizing() && panelEdge(d.BandButtonRect, d.BandRect)) {
    hit.hitType = htBandPanelEdge;
    return hit;
  }
  if (!HitEmpty(d.BandButtonRect) && HitInside(d.BandButtonRect, x, y)) {
    hit.hitType = htBandButton;
    return hit;
  }
  if (!HitEmpty(d.BandRect)) {
    if (HitInside(d.BandRect, x, y)) {
      hit.hitType = htBand;
      for (std::size_t k = 0; k < d.BandsInfo.size(); ++k) {
        const TdxGridBandDrawInfo& band = d.BandsInfo[k];
        if (HitInside(band.BandRect, x, y) && HitInside(band.BandClipRect, x, y)) {
          hit.Band = band.Index;
          // The band's own right edge is tried before the left neighbour's, so on a very narrow
          // band, where both tolerances overlap, its own edge wins if it can be sized.
          if (CanSizeBand(band.Index) && onRightEdge(band.BandRect, d.BandRect)) {
            hit.hitType = htBandEdge;
          } else if (k > 0 && NearEdge(x, d.BandsInfo[k - 1].BandRect.right) &&
                     CanSizeBand(d.BandsInfo[k - 1].Index)) {
            // The border at a band's left side sizes the band before it, so the hit names that one
            // and not the band under the point.
            hit.Band = d.BandsInfo[k - 1].Index;
            hit.hitType = htBandEdge;
          }
          break;
        }
        // Bands are tried in drawing order, so a point just past a border is claimed here before
        // the next band is looked at. With a band ending at 100 and a tolerance of at least 2, x =
        // 102 sizes that band.
        if (x > band.BandRect.right && x <= band.BandRect.right + kSizingEdgeWidth && CanSizeBand(band.Index)) {
          hit.Band = band.Index;
          hit.hitType = htBandEdge;
          break;
        }
      }
      return hit;
    }
    // The last band can also be grabbed from just outside the panel, which matters when it fills
    // the panel up to its right end.
    if (!d.BandsInfo.empty() && x >= d.BandRect.right && x < d.BandRect.right + kSizingEdgeWidth &&
        y >= d.BandRect.top && y < d.BandRect.bottom && CanSizeBand(d.BandsInfo.back().Index)) {
      hit.Band = d.BandsInfo.back().Index;
      hit.hitType = htBandEdge;
      return hit;
    }
  }

  // Header panel.
  if (!HitEmpty(d.HeaderRect) && IsHeaderPanelSizing() && panelEdge(d.HeaderButtonRect, d.HeaderRect)) {
    hit.hitType = htHeaderPanelEdge;
    return hit;
  }
  if (!HitEmpty(d.HeaderButtonRect) && HitInside(d.HeaderButtonRect, x, y)) {
    hit.hitType = htHeaderButton;
    return hit;
  }
  if (!HitEmpty(d.HeaderRect)) {
    if (HitInside(d.HeaderRect, x, y)) {
      hit.hitType = htColumn;
      for (std::size_t k = 0; k < d.HeadersInfo.size(); ++k) {
        const TdxGridHeaderDrawInfo& header = d.HeadersInfo[k];
        if (!HitInside(header.HeaderRect, x, y) || !HitInside(header.HeaderClipRect, x, y)) continue;
        hit.Band = header.BandIndex;
        hit.Column = header.AbsoluteIndex;
        if (onRightEdge(header.HeaderRect, d.HeaderRect)) {
          // The last column of a band shares its right edge with the band. That edge sizes the
          // column when headers size bands; otherwise it falls through to the band test below.
          if (CanSizeColumn(hit.Column) && (!header.LastColumn || IsHeaderBandSizing())) {
            hit.hitType = htColumnEdge;
            return hit;
          }
          if (header.LastColumn && CanSizeBand(hit.Band)) {
            hit.hitType = htBandEdge;
            return hit;
          }
        }
        // The left edge sizes the header before this one, provided that it is in the same band and
        // header row; the previous entry of the array may belong to another row.
        if (!header.FirstColumn && k > 0) {
          const TdxGridHeaderDrawInfo& prev = d.HeadersInfo[k - 1];
          if (prev.BandIndex == header.BandIndex && prev.RowIndex == header.RowIndex &&
              NearEdge(x, prev.HeaderRect.right) && CanSizeColumn(prev.AbsoluteIndex)) {
            hit.Column = prev.AbsoluteIndex;
            hit.hitType = htColumnEdge;
            return hit;
          }
        }
        // The left edge of a band's first column is the border of the band before it. Band 0 has
        // no such neighbour and is left out.
        if (header.FirstColumn && header.BandIndex != 0 && x < header.HeaderRect.left + kSizingEdgeWidth &&
            !bandBorder(header.BandIndex - 1)) {
          hit.Band = header.BandIndex;
          hit.Column = header.AbsoluteIndex;
        }
        return hit;
      }
      hit.hitType = htNowhere;
      return hit;
    }
    if (!d.BandsInfo.empty() && x >= d.HeaderRect.right && x < d.HeaderRect.right + kSizingEdgeWidth &&
        y >= d.HeaderRect.top && y < d.HeaderRect.bottom && bandBorder(d.BandsInfo.back().Index))
      return hit;
  }

  // New item row.
  if (!HitEmpty(d.NewItemRowRect) && HitInside(d.NewItemRowRect, x, y)) {
    hit.hitType = htNewRowItem;
    // A point on the separator strip at the bottom still hits the new item row, but without a band
    // or column.
    if (y < d.NewItemRowRect.bottom - FNewItemRowSeparatorHeight)
      for (const TdxGridHeaderDrawInfo& header : d.HeadersInfo)
        if (x >= header.HeaderRect.left && x < header.HeaderRect.right && x >= header.HeaderClipRect.left &&
            x < header.HeaderClipRect.right) {
          hit.Band = header.BandIndex;
          hit.Column = header.AbsoluteIndex;
          break;
        }
    return hit;
  }

  // Indicator column; without an indicator its row edges run along the whole rows.
  RECT indicator = d.IndicatorRect;
  if (!FShowIndicator) indicator.right = d.CellsRect.right;
  if (!HitEmpty(indicator)) {
    if (HitInside(indicator, x, y)) {
      hit.hitType = htIndicator;
      int t = d.CellsRect.top;
      for (std::size_t k = 0; k < d.RowsInfo.size(); ++k) {
        int h = d.RowsInfo[k].RowHeight;
        if (y >= t && y < t + h) {
          hit.Row = int(k);
          hit.Node = d.RowsInfo[k].Node;
          hit.NodeTop = t;
          if (IsRowSizing()) {
            // The top pixels of a row size the row above it: with rows of 20 starting at 0, y = 20
            // lies in row 1 but reports the edge of row 0. The first row has nothing above it and
            // skips this.
            if (k > 0 && y >= t && y <= t + kSizingEdgeWidth) {
              hit.Row = int(k) - 1;
              hit.Node = d.RowsInfo[k - 1].Node;
              hit.hitType = htRowEdge;
            } else if (y >= t + h - kSizingEdgeWidth && y <= t + h) {
              hit.hitType = htRowEdge;
            }
          }
          break;
        }
        t += h;
      }
      // With no indicator shown, this pass was looking for row edges alone. Any other point has
      // its row data cleared again and goes on to the tests for footers and cells.
      if (hit.hitType == htRowEdge || FShowIndicator) return hit;
      hit.hitType = htNowhere;
      hit.Row = -1;
      hit.Node = nullptr;
      hit.NodeTop = 0;
    } else if (x >= indicator.left && x < indicator.right && y >= indicator.bottom &&
               y < indicator.bottom + kSizingEdgeWidth && !d.RowsInfo.empty() && IsRowSizing()) {
      // The bottom edge of the last row reaches below the rows, where the loop above finds no row.
      hit.Row = d.RowCount() - 1;
      hit.Node = d.RowsInfo.back().Node;
      hit.hitType = htRowEdge;
      return hit;
    }
  }

  if (!HitEmpty(d.StatusRect) && HitInside(d.StatusRect, x, y)) {
    hit.hitType = htStatusPanel;
    return hit;
  }

  // Footer.
  if (!HitEmpty(d.FooterRect) && HitInside(d.FooterRect, x, y)) {
    hit.hitType = htSummaryFooter;
    for (const TdxGridHeaderDrawInfo& header : d.HeadersInfo) {
      int top = LinesDown(d.FooterRect.top, header.RowIndex, FFooterRowHeight);
      RECT cell{header.HeaderRect.left, top - (header.RowIndex == 0 ? 1 : 0), header.HeaderRect.right,
                LinesDown(top, header.LineCount, FFooterRowHeight) + 3};
      if (HitInside(cell, x, y) && x >= header.HeaderClipRect.left && x < header.HeaderClipRect.right) {
        hit.Band = header.BandIndex;
        hit.Column = header.AbsoluteIndex;
        break;
      }
    }
    return hit;
  }

  // Rows.
  if (d.RowsInfo.empty() || d.BandsInfo.empty()) return hit;
  int t = d.CellsRect.top, k = 0;
  // Rows may differ in height, so the row is found by adding heights up; running off the end means
  // the point lies below the last row and over nothing.
  for (; k < d.RowCount(); ++k) {
    if (y >= t && y < t + d.RowsInfo[std::size_t(k)].RowHeight) break;
    t += d.RowsInfo[std::size_t(k)].RowHeight;
  }
  if (k == d.RowCount()) return hit;
  const TdxGridRowDrawInfo& row = d.RowsInfo[std::size_t(k)];
  TdxTreeListNode* node = row.Node;
  const int h = row.RowHeight;
  hit.Row = k;
  hit.Node = node;
  // A first answer, which the footer, tree part and preview tests below may replace.
  hit.hitType = x < d.EdgeX ? htLabel : htRight;
  // Footers lie at the bottom of the row, just above the separator line: a row at 100 of height 60
  // with a separator of 1 and footers of 18 has them start at 100 + 60 - 1 - 18 = 141.
  const int footerTop = t + h - d.RowSeparatorLineWidth - row.RowFooterHeight;
  for (int f = 0; f < int(row.FooterLevels.size()); ++f) {
    const RECT r =
        RowFooterRect(row.FooterLevels[std::size_t(f)], f, d, FShowGrid ? 1 : 0, footerTop, row.RowFooterHeight);
    if (HitInside(r, x, y)) {
      hit.hitType = htSummaryNodeFooter;
      hit.FooterRow = f;
      break;
    }
  }
  const bool fixedLeft = d.FixedBandLeftIndex != -1;
  // The tree parts ask the program's handlers for the node's images: one that frees the node (or
  // any other) ends the test there, and the point lies over nothing.
  const bool treePartsAsked = FPaintWalks.RunOutermost([&] {
    if (hit.hitType != htSummaryNodeFooter) {
      int indent = 0, imageIndent = 0;
      GetNodeIndent(node, indent, imageIndent);
      // The tree parts cannot reach past IndentLimit. They scroll sideways with the cells unless a
      // fixed left band holds them still.
      imageIndent = std::min(imageIndent, d.IndentLimit);
      if (!fixedLeft) imageIndent -= FLeftCoord;
      if (x < d.CellsRect.left + imageIndent) {
        // The tree parts, in the row's own coordinates.
        const int local = x - d.CellsRect.left + (fixedLeft ? 0 : FLeftCoord);
        const int level = node->Level(), i = FIndent;
        const bool outlookLeaf = !node->HasChildren() && FPaintStyle == psOutlook;
        TTreeSpan button, state, image, indentArea;
        // Levels times the indent in 64 bits: a deep level's parts lie past the limit, not wrapped before it.
        const int at = ClampSize(std::int64_t(level) * i, 0, kMaxExtent);
        const int next = ClampSize((std::int64_t(level) + 1) * i, 0, kMaxExtent);
        // The button fills the node's own indent step and the images start after it: at level 2
        // with an indent of 16 the button spans 32 to 48 and the first image begins at 48.
        if (node->HasChildren() && FShowButtons) button = {at, next, true};
        if (node->StateIndex() != -1) {
          // A node without children has no button in this style, so its images move one step left
          // into the button's place: 32 instead of 48 in the example above.
          int left = next - (outlookLeaf ? i : 0);
          state = {left, left + FImageStateW, true};
        }
        if (node->SelectedIndex() != -1 || node->ImageIndex() != -1) {
          int w = GetNodeImageWidth(node);
          if (state.Exists) {
            image = {state.Right, state.Right + w, true};
          } else {
            int left = next - (outlookLeaf ? i : 0);
            image = {left, left + w - 1, true};
          }
        }
        // The indent area runs from 0 to the first part that exists. A node with no button and no
        // images gets none, and a point there is over nothing.
        const TTreeSpan* first = button.Exists ? &button : state.Exists ? &state : image.Exists ? &image : nullptr;
        if (first && first->Left > 0) indentArea = {0, first->Left, true};
        for (TTreeSpan* span : {&indentArea, &button, &state, &image}) {
          if (!span->Exists) continue;
          // Without a root level, everything moves one step left: a level 0 button at 0 to 16 ends
          // up at -16 to 0, out of view.
          if (!ShowRoot()) {
            span->Left -= i;
            span->Right -= i;
          }
          // A part starting past the limit is dropped and one crossing it is cut, so that hidden
          // parts cannot be hit.
          if (span->Left >= d.IndentLimit)
            span->Exists = false;
          else
            span->Right = std::min(span->Right, d.IndentLimit);
        }
        hit.hitType = indentArea.Contains(local) ? htIndent
                      : button.Contains(local)   ? htButton
                      : state.Contains(local)    ? htStateIcon
                      : image.Contains(local)    ? htIcon
                                                 : htNowhere;
      }
    }
  });
  if (!treePartsAsked) {
    // The row and node found earlier are cleared, since the node may have been freed and the
    // caller must not receive it.
    hit.hitType = htNowhere;
    hit.Row = -1;
    hit.Node = nullptr;
    return hit;
  }
  const int previewHeight = PreviewLinesHeight(row.PreviewLineCount);
  if (hit.hitType == htLabel && row.PreviewLineCount > 0) {
    int bottom = t + h - d.RowSeparatorLineWidth - row.RowFooterHeight;
    if (y >= bottom - previewHeight - 2 && y < bottom) hit.hitType = htPreview;
  }
  if (hit.hitType == htLabel || hit.hitType == htSummaryNodeFooter) {
    const bool oneRow = GetHeaderPanelRowCount() == 1;
    for (const TdxGridHeaderDrawInfo& header : d.HeadersInfo) {
      RECT cell;
      if (hit.hitType == htLabel) {
        int top = LinesDown(t, header.RowIndex, FRowHeight);
        cell = RECT{header.HeaderRect.left, top, header.HeaderRect.right, LinesDown(top, header.LineCount, FRowHeight)};
        // With a single header row the cells stretch over the whole row down to the preview and
        // footers, instead of ending after their own lines.
        if (oneRow) cell.bottom = t + h - previewHeight - row.RowFooterHeight;
      } else {
        int c = LinesDown(LinesDown(t + h - row.RowFooterHeight, hit.FooterRow, FFooterRowNodeHeight), header.RowIndex,
                          FFooterRowHeight);
        cell = RECT{header.HeaderRect.left, c - (header.RowIndex == 0 ? 1 : 0), header.HeaderRect.right,
                    LinesDown(c, header.LineCount, FFooterRowHeight) + 2};
      }
      if (HitInside(cell, x, y) && x >= header.HeaderClipRect.left && x < header.HeaderClipRect.right) {
        // The clip test beside the cell test keeps a column scrolled beneath a fixed band from
        // claiming the point.
        hit.Band = header.BandIndex;
        hit.Column = header.AbsoluteIndex;
        break;
      }
    }
  }
  return hit;
}

bool TCustomdxTreeList::DesignHitTest(POINT p) {
  if (!(ComponentState() & csDesigning)) return false;
  // While a sizing or drag is under way, every point is accepted, so the operation goes on when
  // the pointer leaves the edge or header it began on.
  switch (FState) {
    case tsColumnSizing: case tsColumnDragging: case tsColumnDown: case tsBandSizing: case tsBandDragging:
    case tsBandDown: case tsBandPanelSizing: case tsHeaderPanelSizing: case tsRowSizing:
      return true;
    default:
      break;
  }
  switch (GetHitInfo(p).hitType) {
    case htColumn: case htColumnEdge: case htBand: case htBandEdge: case htBandPanelEdge: case htHeaderPanelEdge:
    case htRowEdge:
      return true;
    default:
      return false;
  }
}

// ---- in-place editing

int TCustomdxTreeList::FocusedColumn() {
  // Answers 0 for row select and for an index that is out of range, including -1. A caller that
  // must know whether a column is focused at all has to test FFocusedColumn itself.
  if (IsRowSelect()) return 0;
  return FFocusedColumn >= 0 && FFocusedColumn < GetVisibleColumnCount() ? FFocusedColumn : 0;
}

void TCustomdxTreeList::SetFocusedColumn(int value) {
  // An index outside the visible columns is ignored and not clamped, so a step past either end
  // leaves the focus where it is.
  if (value == FFocusedColumn || value < 0 || value >= GetVisibleColumnCount()) return;
  ChangeFocus(FFocused, value, true);
}

void TCustomdxTreeList::ShowEditor() {
  // FShowingEditor stops a handler called from here from starting the same opening again.
  if (!IsEditing() || IsRowSelect() || !FFocused || FShowingEditor) return;
  TValueScope<bool> showing(FShowingEditor, true);
  bool allow = true;
  // The handler is asked about the focused node: one that deletes it, empties the list or moves
  // the focus away leaves nothing of what was asked to edit, and no other node opens unasked.
  TdxTreeListNode* const asked = FFocused;
  TNodeFreeWatch watch(FNodeFreeWatch, asked);
  if (IsNewItemRowActive())
    CanEditNewItemRow(allow);
  else
    DoEditing(FFocused, allow);
  if (watch.Freed || FFocused != asked) return;
  if (!allow) {
    FInplaceEdit = nullptr;  // the editor objects stay the control's
    return;
  }
  // Checked after the handlers, which may have changed the state or the columns.
  if (FState != tsNormal || FFocusedColumn == -1 || GetVisibleColumnCount() == 0) return;
  // Scrolling comes before the editor is placed, so its rectangle is taken from the final
  // position. The state must be tsEditing before the last call, because CanShowEditor refuses any
  // other.
  MakeColumnVisible(GetFocusedAbsoluteIndex(FocusedColumn()));
  MakeNodeVisible(FFocused);
  SetState(tsEditing);
  ShowInplaceEditor(true);
}

void TCustomdxTreeList::ShowEditorChar(wchar_t ch) {
  ShowEditor();
  // ShowEditor can refuse without raising, so the state is tested before the character is passed
  // on.
  if (!FInplaceEdit || FState != tsEditing) return;
  PostTypedChar(*FInplaceEdit, ch);
}

void TCustomdxTreeList::ShowEditorMouse(int x, int y) {
  ShowEditor();
  if (FInplaceEdit && FState == tsEditing) FInplaceEdit->MouseClick(x, y);
}

void TCustomdxTreeList::ShowButtonEditorMouse(int x, int y) {
  ShowEditor();
  if (FInplaceEdit && FState == tsEditing) FInplaceEdit->MouseButtonClick(x, y);
}

void TCustomdxTreeList::EndEditing(bool takeFocus) {
  // The flag keeps a handler run by validation or saving from ending the same edit twice; its
  // scope also lowers it when a value is refused.
  if (FState != tsEditing || FEndingEditing) return;
  TValueScope<bool> ending(FEndingEditing, true);
  // A refused value raises here and leaves the editor open.
  if (!IsDestroying() && FInplaceEdit) FInplaceEdit->ValidateEdit();
  // The state changes before the hide, so an OnEdited handler already finds the list in tsNormal
  // and may open an editor again.
  SetState(tsNormal);
  HideInplaceEditor(takeFocus);
}

void TCustomdxTreeList::HideEditor() { EndEditing(false); }

void TCustomdxTreeList::CloseEditor() { EndEditing(true); }

void TCustomdxTreeList::CancelEditor() {
  // With the cell forgotten first, SaveInplaceValue finds nothing to store and OnEdited is not
  // told. The close still validates the text, so it can raise; DiscardEditor leaves that step out.
  FInplaceColumn = -1;
  FInplaceNode = nullptr;
  if (!IsDestroying()) CloseEditor();
}

void TCustomdxTreeList::DiscardEditor() {
  FInplaceColumn = -1;
  FInplaceNode = nullptr;
  if (IsDestroying() || FState != tsEditing) return;
  SetState(tsNormal);
  HideInplaceEditor(true);
}

bool TCustomdxTreeList::IsActive() {
  HWND focus = GetFocus();
  if (HandleAllocated() && focus && (focus == Handle() || IsChild(Handle(), focus))) return true;
  // Covers an editor that reports the focus although the focused window is neither the list nor a
  // child of it.
  return FState == tsEditing && FInplaceEdit && FInplaceEdit->IsFocused();
}

WideString TCustomdxTreeList::EditingText() {
  return FState == tsEditing && FInplaceEdit ? FInplaceEdit->GetEditingText() : WideString();
}

void TCustomdxTreeList::SetEditingText(const WideString& value) {
  if (FState == tsEditing && FInplaceEdit) FInplaceEdit->SetEditingText(value);
}

// ---- the editor-hosting cycle

bool TCustomdxTreeList::CanShowEditor() {
  return FState == tsEditing && !(ComponentState() & csDesigning) && FLockUpdate == 0 && HandleAllocated();
}

TdxInplaceEdit* TCustomdxTreeList::CreateEditor() {
  if (FEnableUnicodeSupport) return CreateComponent<TdxInplaceTreeListTextEditW>(this);
  return CreateComponent<TdxInplaceTreeListTextEdit>(this);
}

void TCustomdxTreeList::InitEditProperties(TdxInplaceEdit* editor) {
  // A reused editor still carries the close flag that HideInplaceEditor raised.
  editor->SetCloseFlag(false);
  COLORREF nearest = 0;
  {
    TScreenCanvas screen;
    nearest = ::GetNearestColor(screen.Handle(), ColorToRGB(GetInplaceEditColor()));
  }
  editor->SetColor(TColor(nearest));
  editor->Font().Assign(GetInplaceEditFont());
  editor->SetOffsetSize(RECT{1, 0, 0, 0});
}

void TCustomdxTreeList::InitEditValue(TdxTreeListNode* node, TdxInplaceEdit* editor, Variant& value) {
  (void)node;
  value = Variant(WideString());
  editor->SetEditValue(value);  // a reused editor shows nothing of its last cell
}

void TCustomdxTreeList::SaveEditValue(TdxTreeListNode* node, int column, Variant& value, TdxInplaceEdit* editor) {
  (void)node; (void)column; (void)editor;
  value = Variant(WideString());
}

bool TCustomdxTreeList::PrepareInplaceEditor() {
  // A step that fails leaves the list out of editing with no cell, so that the next request opens the editor.
  bool prepared = false;
  TFinally undo(
      [this, &prepared] {
        if (prepared) return;
        FInplaceColumn = -1;
        FInplaceNode = nullptr;
        if (FState == tsEditing) SetState(tsNormal);
      },
      this);
  int column = FFocusedColumn == -1 ? 0 : FocusedColumn();
  FInplaceColumn = column;
  // FInplaceColumn is a visible position and goes stale when columns move, so the follower tracks
  // the column from its absolute index.
  FInplaceColumnFollower = FollowColumn(GetFocusedAbsoluteIndex(column));
  FInplaceNode = FFocused;
  // Unlike FInplaceColumn, this copy is not cleared when the editor hides; IsEditorKeyBlocked
  // compares it with the focus.
  FInplaceColumnIndex = column;
  FInplaceEdit->SetParent(this);
  // With no focused node there is no value to load, and this counts as prepared.
  if (!FFocused) {
    prepared = true;
    return true;
  }
  // A handler asked for the editor's colour may free the editor, its node or its column: the
  // load ends there and the editor stays away from the cell.
  prepared = FPaintWalks.Run([this] {
    auto init = EditInitScope(*this);
    InitEditProperties(FInplaceEdit);
    Variant value;
    InitEditValue(FInplaceNode, FInplaceEdit, value);
    // Must follow the load, so that filling in the cell's value does not count as a user's change
    // and get saved.
    FInplaceEdit->SetEditModified(false);
    if (IsHostReadOnly()) FInplaceEdit->SetReadOnly(true);
    FInplaceEdit->SetActive(true);
  });
  return prepared;
}

void TCustomdxTreeList::ShowInplaceEditor(bool activate) {
  if (!CanShowEditor()) return;
  const int column = FocusedColumn();
  TdxInplaceEdit* editor = GetEditor();
  // An editor of another class leaves the cell before the new one takes it.
  if (FInplaceEdit && editor != FInplaceEdit && FInplaceEdit->IsVisible()) HideInplaceEditor(false);
  // An editor prepared for its cell now shows its whole text selected; one shown again on the
  // cell it edits (after a scroll, a layout, the focus back) keeps the user's caret.
  bool prepared = false;
  if (editor) {
    FInplaceEdit = editor;
    // Another cell has the focus now, so the old cell is saved and left before the editor is
    // loaded for the new one.
    if (FInplaceColumn != column || FInplaceNode != FFocused) {
      HideInplaceEditor(false);
      // The hide may run OnEdited, whose handler can change the state, so tsEditing is set anew.
      SetState(tsEditing);
      if (!PrepareInplaceEditor()) return;
      prepared = true;
    }
  } else {
    FInplaceEdit = CreateEditor();
    if (!FInplaceEdit || !PrepareInplaceEditor()) return;
    prepared = true;
  }
  RECT r = GetEditRect(FFocused, column);
  // Handlers run during loading may have ended the editing. Forgetting the cell makes the next
  // request prepare the editor afresh.
  if (!CanShowEditor()) {
    FInplaceColumn = -1;
    FInplaceNode = nullptr;
    return;
  }
  TdxInplaceEdit* edit = FInplaceEdit;
  const auto place = [edit, prepared, &r] { prepared ? edit->Move(r) : edit->ShowAgain(r); };
  if (activate) return place();
  // Keeps the editor from activating while it is placed; the guard lifts the lock even if placing
  // raises.
  edit->LockActivate();
  TFinally unlock([edit] { edit->UnLockActivate(); });
  place();
}

void TCustomdxTreeList::ShowInplaceEditCell() {
  if (FState != tsEditing || !FInplaceEdit || FInplaceColumn == -1 || !FInplaceNode) return;
  MakeColumnVisible(GetFocusedAbsoluteIndex(FInplaceColumn));
  if (FInplaceNode) MakeNodeVisible(FInplaceNode);  // the scroll's handlers may have freed it
  if (FInplaceEdit && !FInplaceEdit->IsVisible()) RestoreEditorWindow();
}

TdxTreeListNode* TCustomdxTreeList::SaveInplaceValue() {
  // Returns the edited node even when its text was unchanged or its column is gone, so OnEdited
  // still follows; null means that there was no cell or that the node was freed while storing.
  if (FInplaceColumn == -1 || !FInplaceNode || !FInplaceEdit) return nullptr;
  TdxTreeListNode* node = FInplaceNode;
  // The store may re-sort through the program's handlers, which may free the node: no OnEdited then.
  // The value goes to the column it was typed in, wherever the program moved it; nowhere once it
  // is hidden or gone.
  const int column = InplaceColumnNow();
  if (FInplaceEdit->GetEditModified() && column >= 0) {
    Variant value;
    if (!FollowNode(node, [&] { SaveEditValue(node, column, value, FInplaceEdit); })) return nullptr;
  }
  return node;
}

int TCustomdxTreeList::InplaceColumnNow() {
  if (!FInplaceColumnFollower) return FInplaceColumn;
  const int absolute = CallHandler(FInplaceColumnFollower);
  if (absolute < 0) return -1;
  // Mapping there and back shows whether the column is still visible. A column typed in at
  // position 2 and since moved to 0 gives 0; a hidden one does not map back to itself and gives
  // -1.
  const int visible = GetFocusedVisibleIndex(absolute);
  return GetFocusedAbsoluteIndex(visible) == absolute ? visible : -1;
}

void TCustomdxTreeList::HideInplaceEditor(bool takeFocus) {
  TdxInplaceEdit* editor = FInplaceEdit;
  if (!editor) return;
  editor->SetCloseFlag(true);
  // Read before anything is saved or hidden, as both can move the focus. An editor that held it
  // gives it back to the list even if takeFocus is false.
  HWND focus = GetFocus();
  bool hadFocus = editor->HandleAllocated() && focus && (focus == editor->Handle() || IsChild(editor->Handle(), focus));
  // The editor leaves its cell and gives the focus back also when saving fails.
  auto finish = [&] {
    FInplaceColumn = -1;
    FInplaceNode = nullptr;
    editor->Hide();
    if ((takeFocus || hadFocus) && HandleAllocated() && IsWindowVisible(Handle())) ::SetFocus(Handle());
  };
  // A node returned means that finish runs while the node is followed, and DoEdited is called if
  // the node outlives it; null means finish alone.
  TdxTreeListNode* edited = nullptr;
  try {
    if (!editor->IsDestroying()) edited = SaveInplaceValue();
  } catch (...) {
    finish();
    throw;
  }
  // OnEdited is told once the editor has left the cell: a handler that opens it again (on this
  // cell or another) keeps it open.
  if (edited && FollowNode(edited, finish)) DoEdited(edited);
  else if (!edited) finish();
}

void TCustomdxTreeList::HideEditorWindow() {
  // Hides the window but keeps the state, the cell and the unsaved text, so RestoreEditorWindow
  // can bring the editor back to the same cell.
  if (FState == tsEditing && FInplaceEdit && FInplaceEdit->IsVisible()) FInplaceEdit->Hide();
}

void TCustomdxTreeList::RestoreEditorWindow() {
  // Passes false so that bringing the window back, after a scroll for example, does not activate
  // the editor.
  if (FState == tsEditing && FInplaceEdit && FInplaceColumn != -1) ShowInplaceEditor(false);
}

void TCustomdxTreeList::StartClickHoverEditTimer(bool allowed) {
  if (!allowed || FState == tsEditing || FClickHoverTimerActive || !HandleAllocated()) return;
  // Waits for the system's double-click time, leaving room for a second click to arrive first. The
  // flag records whether the timer really started, so a failed start can be tried again.
  FClickHoverTimerActive = SetTimer(Handle(), kClickHoverEditTimer, GetDoubleClickTime(), nullptr) != 0;
}

void TCustomdxTreeList::StopClickHoverEditTimer() {
  if (!FClickHoverTimerActive) return;
  if (HandleAllocated()) KillTimer(Handle(), kClickHoverEditTimer);
  FClickHoverTimerActive = false;
}

void TCustomdxTreeList::Notification(TComponent* component, TOperation operation) {
  TCustomdxContainer::Notification(component, operation);
  if (operation == TOperation::opRemove) {
    if (component == FImages) FImages = nullptr;
    if (component == FStateImages) FStateImages = nullptr;
  }
  if (operation == TOperation::opRemove && component == FInplaceEdit) {
    FPaintWalks.Freed();  // an editor being loaded is gone
    FInplaceEdit = nullptr;
    FInplaceColumn = -1;
    FInplaceNode = nullptr;
  }
}

// ---- answers to the editors

std::unique_ptr<TdxEditStyle> TCustomdxTreeList::CreateEditStyle(TdxInplaceEdit* edit) {
  return std::make_unique<TdxTreeListEditStyle>(edit, this);
}

TColor TCustomdxTreeList::GetInplaceEditColor() {
  TColor color = Color();
  if (FFocusedColumn != -1) {
    int column = GetFocusedAbsoluteIndex(FocusedColumn());
    if (column >= 0) color = GetColumnColor(column);
  }
  // The handler runs last and can override the column's colour. It is raised through FPaintWalks
  // so that PrepareInplaceEditor can stop loading if the handler frees something.
  if (OnGetEditColor) FPaintWalks.Raise([&] { CallHandler(OnGetEditColor, this, color); });
  return color;
}

TFont& TCustomdxTreeList::GetInplaceEditFont() {
  if (FFocusedColumn != -1) {
    int column = GetFocusedAbsoluteIndex(FocusedColumn());
    if (column >= 0 && IsColumnFontAssigned(column)) return GetColumnFont(column);
  }
  return Font();
}

// True once the focus has moved to another column than the one the editor was last prepared for.
bool TCustomdxTreeList::IsEditorKeyBlocked() { return FocusedColumn() != FInplaceColumnIndex; }

void TCustomdxTreeList::MoveToNeighbourCell(bool backward) {
  // Closing comes first, so a refused value raises here and the focus stays on the cell. Stepping
  // back from column 0 asks for -1, which SetFocusedColumn ignores.
  CloseEditor();
  SetFocusedColumn(FocusedColumn() + (backward ? -1 : 1));
}

void TCustomdxTreeList::InplaceEditKillFocus(HWND focusedWnd) {
  (void)focusedWnd;
  RECT r;
  GetNodeRowRect(FFocused, r);
  InvalidateRows(r, false);
  if (SelectedCount() > 0) InvalidateSelection();
}

}  // namespace tvk
