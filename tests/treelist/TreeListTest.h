/*
 * Tests fill plain public fields, and the overrides of the base tree list's virtual calls read
 * them back, so layout, focus, selection and painting run on real base code with made-up data.
 * Bands list their columns by index and each column names its band and header row, so the two
 * sides must agree. Assigning a field tells the base nothing by itself. Other overrides count
 * calls or record the cells handed to painting, for a test to check afterwards.
 */
#pragma once
// A tree list that answers its band, column and value questions from arrays.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "TreeList.h"

namespace treelist_test {

struct TBand {
  int Width = 100;     // stored width
  int MinWidth = 20;   // stored minimum width
  bool Sizable = true;
  // For example {{0, 1}, {2}} is two header rows, with column 2 alone in the second. The numbers
  // index TTestTreeList::Columns, not positions within the band.
  std::vector<std::vector<int>> Rows;  // absolute column indexes per header row
};

struct TColumn {
  int Width = 50;
  int MinWidth = 10;
  bool Sizable = true;
  // Band and Row must point at the entry of Bands that lists this column. GetColumnColIndex looks
  // both up with at(), which throws std::out_of_range when either is too large.
  int Band = 0;
  int Row = 0;
  int MaxLineCount = 1;
  std::wstring Caption;
};

// Without rows the band has no header rows at all, so GetHeaderRowCount answers 0 for it.
inline TBand Band(int width, int minWidth, bool sizable = true, std::vector<std::vector<int>> rows = {}) {
  TBand band;
  band.Width = width;
  band.MinWidth = minWidth;
  band.Sizable = sizable;
  band.Rows = std::move(rows);
  return band;
}

// The column lands in band 0 and can be sized. For another band the caller sets Band afterwards,
// as TTreeWindow::AddBand does.
inline TColumn Column(int width, int minWidth, int row = 0, int maxLineCount = 1) {
  TColumn column;
  column.Width = width;
  column.MinWidth = minWidth;
  column.Row = row;
  column.MaxLineCount = maxLineCount;
  return column;
}

class TTestTreeList : public tvk::TCustomdxTreeList {
public:
  explicit TTestTreeList(tvk::TComponent* owner = nullptr) : TCustomdxTreeList(owner) {}
  // Runs here rather than being left to the base destructor: at this point the maps still exist
  // and virtual calls still reach the overrides below.
  ~TTestTreeList() override { PrepareDestroy(); }

  std::vector<TBand> Bands;
  std::vector<TColumn> Columns;
  // Cell texts by node address, then by column. NodeDeleted drops the entry, so a later node
  // allocated at the same address does not start with old texts.
  std::map<const tvk::TdxTreeListNode*, std::vector<std::wstring>> Texts;
  // Lines a cell's text wraps into (by its text), for the auto-height measure.
  std::map<std::wstring, int> WrappedLines;
  int PanelRows = 1;
  tvk::TImageList* NodeImages = nullptr;
  int Invalidations = 0;
  // Rows measured: each measure of a row's height asks once whether rows keep their heights.
  std::uint64_t RowMeasures = 0;
  int ClearSelections = 0;
  int Selected = 0;
  // Fixed bands (visible indexes), -1 for none.
  int FixedLeft = -1;
  int FixedRight = -1;
  bool StatusPanel = false;
  bool StatusCloseButton = false;
  int PaintFocus = -1;  // 1 or 0 stands in for the input focus; -1 asks the window
  // The selection, when a test keeps one (else Selected counts).
  bool KeepSelection = false;
  std::set<const tvk::TdxTreeListNode*> SelectedNodes;
  std::map<const tvk::TdxTreeListNode*, int> ImageIndexes;
  std::map<int, tvk::TColor> ColumnColors;
  // Painting hooks: the cells handed on, the node brackets, a custom draw.
  struct TDrawnCell {
    const tvk::TdxTreeListNode* Node;
    int Column;
    RECT Rect;
    tvk::TColor BkColor;
    tvk::TColor TextColor;
    bool Selected;
  };
  std::vector<TDrawnCell> DrawnCells;
  int BeginDrawNodes = 0;
  int EndDrawNodes = 0;
  // Setting this function is also the switch: IsCustomDrawCell answers true just while it holds a
  // target. LevelColor works the same way for IsLevelColor.
  std::function<void(int column, tvk::TColor& color, bool& done)> CustomDrawCell;
  bool ThrowInDrawCellValue = false;
  std::function<void(int level, tvk::TColor& color)> LevelColor;

  void Invalidate() override {
    ++Invalidations;
    TCustomdxTreeList::Invalidate();
  }
  // Empties the kept set and counts the call, but leaves Selected alone, so a count set by hand
  // survives.
  void ClearSelection() override {
    ++ClearSelections;
    SelectedNodes.clear();
  }
  bool UseRowHeightCache() override {
    ++RowMeasures;
    return TCustomdxTreeList::UseRowHeightCache();
  }
  int SelectedCount() override { return KeepSelection ? int(SelectedNodes.size()) : Selected; }
  // Reads the set whatever KeepSelection says; that flag switches SelectedCount alone.
  bool IsNodeSelected(const tvk::TdxTreeListNode* node) override { return SelectedNodes.count(node) != 0; }
  void SelectNode(tvk::TdxTreeListNode* node, bool value) override {
    if (value)
      SelectedNodes.insert(node);
    else
      SelectedNodes.erase(node);
  }
  // Appends in the set's order, which is by address and not by row, so a test should not expect
  // tree order.
  void GetSelectedNodes(tvk::TdxTreeListNodeList& nodes) override {
    for (const tvk::TdxTreeListNode* node : SelectedNodes) nodes.push_back(const_cast<tvk::TdxTreeListNode*>(node));
  }
  // A node without an entry answers -1. The selected index repeats this one, so selecting a node
  // does not change its index.
  int GetNodeImageIndex(const tvk::TdxTreeListNode* node) override {
    auto it = ImageIndexes.find(node);
    return it == ImageIndexes.end() ? -1 : it->second;
  }
  int GetNodeSelectedIndex(const tvk::TdxTreeListNode* node) override { return GetNodeImageIndex(node); }
  int GetNodeStateIndex(const tvk::TdxTreeListNode*) override { return -1; }
  int GetFixedLeftBandIndex() override { return FixedLeft; }
  int GetFixedRightBandIndex() override { return FixedRight; }
  bool IsStatusPanel() override { return StatusPanel; }
  bool IsStatusCloseButton() override { return StatusCloseButton; }
  bool IsPaintFocused() override { return PaintFocus == -1 ? TCustomdxTreeList::IsPaintFocused() : PaintFocus == 1; }
  // Searches the column's own header row for its position. With Rows {{0, 1}, {2, 3}}, column 3 in
  // row 1 answers 1. A column its row does not list answers 0, the same as the first one.
  int GetColumnColIndex(int column) override {
    const TColumn& c = Columns.at(std::size_t(column));
    const auto& row = Bands.at(std::size_t(c.Band)).Rows.at(std::size_t(c.Row));
    for (std::size_t i = 0; i < row.size(); ++i)
      if (row[i] == column) return int(i);
    return 0;
  }
  tvk::TColor GetColumnColor(int column) override {
    auto it = ColumnColors.find(column);
    return it == ColumnColors.end() ? Color() : it->second;
  }
  // Focus wins over selection: a focused node that is also selected gets the arrow.
  tvk::TdxGridIndicatorKind GetRowIndicatorKind(tvk::TdxTreeListNode* node, bool selected) override {
    return node == FocusedNode() ? tvk::ikArrow : selected ? tvk::ikMultiDot : tvk::ikNone;
  }
  // The throw comes before the cell is recorded, so a failing cell leaves no entry in DrawnCells.
  // Otherwise the rectangle is filled with the cell's brush and no text is drawn, which keeps
  // pixel checks down to plain colours.
  void DrawCellValue(HDC dc, const RECT& rect, tvk::TdxTreeListCellViewData& cell, int column) override {
    if (ThrowInDrawCellValue) throw std::runtime_error("cell");
    DrawnCells.push_back({cell.Cell_Node, column, rect, cell.Cell_BkColor, cell.Cell_TextColor, cell.Cell_Selected});
    FillRect(dc, &rect, cell.Cell_Brush);
  }
  void BeginDrawNode(tvk::TdxTreeListNode*) override { ++BeginDrawNodes; }
  void EndDrawNode(tvk::TdxTreeListNode*) override { ++EndDrawNodes; }
  bool IsCustomDrawCell(tvk::TdxTreeListNode*, int) override { return bool(CustomDrawCell); }
  void DoCustomDrawCell(tvk::TCanvas&, const RECT&, bool& done, tvk::TAlignment&, tvk::TFont&, tvk::TColor& color,
                        std::wstring&, HBRUSH, bool, bool, bool, bool, bool, int column, tvk::TdxTreeListNode*) override {
    if (CustomDrawCell) CustomDrawCell(column, color, done);
  }
  bool IsLevelColor() override { return bool(LevelColor); }
  void GetLevelColor(int level, tvk::TColor& color) override {
    if (LevelColor) LevelColor(level, color);
  }

  tvk::TdxTreeListNode* CreateNode() override { return new tvk::TdxTreeListNode(this); }
  // A node without texts, or with fewer texts than the column asks for, reads as empty and gains
  // no entry by being read.
  std::wstring GetNodeString(const tvk::TdxTreeListNode* node, int column) override {
    auto it = Texts.find(node);
    if (it == Texts.end() || column >= int(it->second.size())) return {};
    return it->second[std::size_t(column)];
  }
  // Grows the row as needed: setting column 2 on a node without texts stores two empty strings and
  // then the value.
  void SetNodeString(tvk::TdxTreeListNode* node, int column, const std::wstring& value) override {
    auto& texts = Texts[node];
    if (int(texts.size()) <= column) texts.resize(std::size_t(column) + 1);
    texts[std::size_t(column)] = value;
  }
  void GetCellText(tvk::TdxTreeListNode* node, int column, std::wstring& text) override {
    text = GetNodeString(node, column);
  }
  void NodeDeleted(tvk::TdxTreeListNode* node, tvk::TdxTreeListNode* priorParent, bool wasVisible, bool wasLast,
                   tvk::TdxTreeListNode* nextVisible) override {
    Texts.erase(node);
    TCustomdxTreeList::NodeDeleted(node, priorParent, wasVisible, wasLast, nextVisible);
  }

  int GetHeaderPanelRowCount() override { return PanelRows; }
  tvk::TImageList* GetNodeImages(tvk::TdxTreeListNode*) override { return NodeImages; }
  int GetValueCount() override { return int(Columns.size()); }
  // Every band counts as visible, so visible and absolute band indexes are the same number.
  int GetVisibleBandCount() override { return int(Bands.size()); }
  int GetBandCount() override { return int(Bands.size()); }
  int GetBandWidthStored(int band) override { return Bands.at(std::size_t(band)).Width; }
  int GetBandMinWidthStored(int band) override { return Bands.at(std::size_t(band)).MinWidth; }
  bool IsBandSizing(int band) override { return Bands.at(std::size_t(band)).Sizable; }
  int GetHeaderRowCount(int band) override { return int(Bands.at(std::size_t(band)).Rows.size()); }
  int GetHeaderColCount(int band, int row) override {
    return int(Bands.at(std::size_t(band)).Rows.at(std::size_t(row)).size());
  }
  int GetHeaderAbsoluteIndex(int band, int row, int col) override {
    return Bands.at(std::size_t(band)).Rows.at(std::size_t(row)).at(std::size_t(col));
  }
  int GetColumnWidth(int column) override { return Columns.at(std::size_t(column)).Width; }
  int GetColumnMinWidth(int column) override { return Columns.at(std::size_t(column)).MinWidth; }
  bool GetColumnSizing(int column) override { return Columns.at(std::size_t(column)).Sizable; }
  int GetColumnBandIndex(int column) override { return Columns.at(std::size_t(column)).Band; }
  int GetColumnRowIndex(int column) override { return Columns.at(std::size_t(column)).Row; }
  int GetHeaderMaxLineCount(int column) override { return Columns.at(std::size_t(column)).MaxLineCount; }
  void GetHeaderCaption(int column, std::wstring& text) override { text = Columns.at(std::size_t(column)).Caption; }
  // Looks the line count up by the text alone, ignoring the widths. With WrappedLines[L"long"] =
  // 3, a cell showing "long" takes three lines at any width; an unlisted text takes one.
  bool ColumnCalcLineCount(tvk::TdxTreeListNode*, int, int&, int& lineCount, bool, bool, int, int, int,
                           const std::wstring& text) override {
    auto it = WrappedLines.find(text);
    lineCount = it == WrappedLines.end() ? 1 : it->second;
    return true;
  }
};

}  // namespace treelist_test
