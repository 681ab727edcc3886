// Every part a user drags in the styled controls, the tree list and the
// inspector, at every length of its control from 0 to 200 pixels, dragged by
// real input a few pixels each way (support/DragTable.h).
#include "CaptureRows.h"
#include "ExtCtrls.h"
#include "Panels.h"
#include "TreeListPublished.h"
#include "XPExtCtrls.h"
#include "XPScrolls.h"
#include "XPSplit.h"
#include "dxBlobPopup.h"
#include "dxInspct.h"
#include "dxPopupEditForm.h"
#include "support/CellHost.h"
#include "support/DeclaredMembers.h"
#include "support/DragTable.h"
#include "support/FolderTests.h"
#include "support/TestFolder.h"

#include <algorithm>
#include <cctype>
#include <ostream>
#include <set>

namespace dragging_test {
namespace {

using namespace tvk;
using testsupport::TDraggable;
using testsupport::TDragSubject;
using TParts = std::vector<std::pair<std::string, RECT>>;

// Where the two controls of a row lie on the form.
POINT Place(int index) { return POINT{20 + 300 * index, 20}; }

POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// The part of R inside Bounds, where it can be grabbed; none when nothing of it shows.
std::optional<POINT> GripIn(const RECT& r, const RECT& bounds) {
  RECT shown{};
  if (!IntersectRect(&shown, &r, &bounds)) return std::nullopt;
  return Centre(shown);
}

// What shows of R within Bounds; an inverted R as it is, for the check to name.
RECT ShownPart(const RECT& r, const RECT& bounds) {
  if (r.right < r.left || r.bottom < r.top) return r;
  RECT shown{};
  IntersectRect(&shown, &r, &bounds);
  return shown;
}

// A subject whose parts and pointer belong to one control.
class TControlSubject : public TDragSubject {
public:
  explicit TControlSubject(TControl* control) : FControl(control) {}
  RECT Bounds() override { return FControl->ClientRect(); }
  POINT ClientToScreen(POINT p) override { return FControl->ClientToScreen(p); }

protected:
  TControl* FControl;
};

// The styled scroll bar's thumb over 0..100 with a page of 10, from the middle.
class TStyledBarThumb : public TControlSubject {
public:
  TStyledBarThumb(TForm& form, int index, bool vertical)
      : TControlSubject(new TXPScrollBar(&form)), FVertical(vertical), FAt(Place(index)) {
    Bar().SetParent(&form);
    if (vertical) Bar().SetKind(TScrollBarKind::sbVertical);
    Bar().SetPageSize(10);
    Bar().HandleNeeded();
  }
  void SetLength(int length) override {
    Bar().SetBounds(FAt.x, FAt.y, FVertical ? kThickness : length, FVertical ? length : kThickness);
    Bar().SetParams(45, 0, 100);
  }
  std::optional<POINT> Grip() override { return GripIn(Bar().ThumbRect(), Bounds()); }
  std::int64_t Value() override { return Bar().Position(); }
  bool Vertical() override { return FVertical; }
  TParts Parts() override {
    return {{"start button", Bar().StartButtonRect()}, {"end button", Bar().EndButtonRect()},
            {"thumb", Bar().ThumbRect()},              {"area before the thumb", Bar().BeforeThumbRect()},
            {"area after the thumb", Bar().AfterThumbRect()}};
  }

private:
  static constexpr int kThickness = 17;
  TXPScrollBar& Bar() { return static_cast<TXPScrollBar&>(*FControl); }
  bool FVertical;
  POINT FAt;
};

// The styled splitter between a panel aligned left and one filling the rest
// of a container as wide as the length; the value is the left panel's width
// (during the drag, the width the line stands for).
class TSplitterEdge : public TControlSubject {
public:
  TSplitterEdge(TForm& form, int index) : TControlSubject(new TPanel(&form)), FAt(Place(index)) {
    auto* container = static_cast<TPanel*>(FControl);
    container->SetParent(&form);
    container->SetBounds(FAt.x, FAt.y, 100, 80);
    FLeft = new TPanel(container);
    FLeft->SetParent(container);
    FLeft->SetAlign(TAlign::alLeft);
    FSplitter = new TWatchedSplitter(container);
    FSplitter->SetParent(container);
    FSplitter->SetAlign(TAlign::alLeft);
    FRest = new TPanel(container);
    FRest->SetParent(container);
    FRest->SetAlign(TAlign::alClient);
  }
  void SetLength(int length) override {
    FControl->SetWidth(length);
    FLeft->SetWidth(std::min(length / 3, length - FSplitter->Width()));
    FSplitter->SetLeft(FLeft->Width());
  }
  static constexpr int kSplitterWidth = 3;
  std::optional<POINT> Grip() override { return GripIn(FSplitter->BoundsRect(), Bounds()); }
  std::int64_t Value() override { return FSplitter->Sizing() ? FSplitter->Proposed : FLeft->Width(); }
  bool Vertical() override { return false; }
  TParts Parts() override {
    return {{"left panel", FLeft->BoundsRect()},
            {"splitter", FSplitter->BoundsRect()},
            {"panel beyond", FRest->BoundsRect()}};
  }

private:
  // Notes the size each move of the drag proposes.
  class TWatchedSplitter : public TXPSplitter {
  public:
    using TXPSplitter::TXPSplitter;
    int Proposed = 0;

  protected:
    bool DoCanResize(int& newSize) override {
      const bool accepted = TXPSplitter::DoCanResize(newSize);
      if (accepted) Proposed = newSize;
      return accepted;
    }
  };
  POINT FAt;
  TPanel* FLeft;
  TWatchedSplitter* FSplitter;
  TPanel* FRest;
};

// The bar between the two sections of a sections panel as high as the
// length; the value is the bar's position (during the drag, where its line is).
class TSectionBar : public TControlSubject {
public:
  TSectionBar(TForm& form, int index) : TControlSubject(new TXPSectionsPanel(&form)), FAt(Place(index)) {
    Panel().SetParent(&form);
    Panel().SetBounds(FAt.x, FAt.y, 150, 100);
    for (int i = 0; i < 2; ++i) Panel().AddNewSection()->SetMinSize(kMinSize);
    Panel().HandleNeeded();
  }
  // Sections keep their minimum size: a shorter panel cannot hold them.
  static constexpr int kMinSize = 10;
  static int Fitting() { return 2 * 8 + 2 * kMinSize + 5; }
  void SetLength(int length) override { Panel().SetHeight(length); }
  std::optional<POINT> Grip() override {
    TXPSectionSplitter* bar = Panel().Sections(0)->Splitter();
    if (!bar->Visible()) return std::nullopt;
    return GripIn(bar->BoundsRect(), Bounds());
  }
  std::int64_t Value() override {
    TXPSectionSplitter* bar = Panel().Sections(0)->Splitter();
    return bar->Sizing() ? bar->NewSize() : bar->Position();
  }
  bool Vertical() override { return true; }
  TParts Parts() override {
    TParts parts;
    for (int i = 0; i < Panel().SectionCount(); ++i) {
      TXPCustomSection* section = Panel().Sections(i);
      const std::string n = std::to_string(i);
      parts.push_back({"section " + n, section->BoundsRect()});
      if (section->Splitter()->Visible()) parts.push_back({"bar of section " + n, section->Splitter()->BoundsRect()});
    }
    return parts;
  }

private:
  TXPSectionsPanel& Panel() { return static_cast<TXPSectionsPanel&>(*FControl); }
  POINT FAt;
};

// ---- the tree list's sizing edges

// A tree list as wide as the length (as high, for its rows and panels), its
// first column, first band, first row, band panel or header panel sized by its
// edge. During the drag the value is the size the sizing line stands for, as
// the release applies it.
class TTreeListEdge : public TControlSubject {
public:
  enum TKind { kColumn, kBand, kRow, kBandPanel, kHeaderPanel };
  TTreeListEdge(TForm& form, int index, TKind kind)
      : TControlSubject(CreateComponent<TdxTreeList>(&form)), FKind(kind), FAt(Place(index)) {
    Tree().SetParent(&form);
    Tree().SetBounds(FAt.x, FAt.y, 200, 120);
    for (int i = 0; i < 2; ++i) FColumns[i] = Tree().CreateColumn(ComponentClassOf<TdxTreeListColumn>());
    if (kind == kBand || kind == kBandPanel) {
      Tree().Bands().Add();
      Tree().Bands().Add();
      for (int i = 0; i < 2; ++i) FColumns[i]->SetBandIndex(i);
      Tree().SetShowBands(true);
    }
    if (kind == kRow) Tree().SetOptionsEx(Tree().OptionsEx() | OptionBit(aoRowSizing));
    if (kind == kBandPanel) Tree().SetOptionsEx(Tree().OptionsEx() | OptionBit(aoBandPanelSizing));
    if (kind == kHeaderPanel) Tree().SetOptionsEx(Tree().OptionsEx() | OptionBit(aoHeaderPanelSizing));
    for (int i = 0; i < 3; ++i) {
      TdxTreeListNode* node = Tree().Add();
      node->SetString(0, L"n" + std::to_wstring(i));
      FNodes[i] = node;
    }
    Tree().HandleNeeded();
  }
  void SetLength(int length) override {
    if (Vertical()) return Tree().SetHeight(length);
    Tree().SetWidth(length);
    // The edge stays within the list: the first column or band takes half of it.
    if (FKind == kBand) {
      Tree().Bands().GetItem(0)->SetWidth(length / 2);
      Tree().Bands().GetItem(1)->SetWidth(length / 2);
    }
    for (TdxTreeListColumn* column : FColumns) column->SetWidth(length / 2);
  }
  // The least length whose client holds the first column, band or row at its minimum size and
  // the pointer's steps past its edge: within the frame (2 pixels a side), right of the indicator
  // and, for rows, below the header panel (18) and above the horizontal scroll bar (17) that
  // the two columns of 100 pixels bring. A panel keeps at least one row (18): the band panel's
  // client holds the header panel below it, the header panel's the sizing line's two pixels.
  static int Fitting(TKind kind) {
    constexpr int frame = 2 * 2, step = 3;
    switch (kind) {
      case kColumn: return kDefaultColumnMinWidth + step + frame + 1;
      case kBand: return kDefaultBandMinWidth + step + frame + 1;
      case kRow: return 18 + 16 + step + 17 + frame;
      case kBandPanel: return 18 + 18 + 17 + frame;
      case kHeaderPanel: return 18 + 2 + 17 + frame;
    }
    return 0;
  }
  std::optional<POINT> Grip() override {
    const TdxTreeListHitTest kinds[] = {htColumnEdge, htBandEdge, htRowEdge, htBandPanelEdge, htHeaderPanelEdge};
    const TdxTreeListHitTest kind = kinds[FKind];
    const RECT client = Bounds();
    // The first run of points whose hit is the edge, across the header or down the list.
    std::optional<POINT> first, last;
    const int across = Vertical() ? client.bottom : client.right;
    for (int i = 0; i < across; ++i) {
      const POINT p = Vertical() ? POINT{20, i} : POINT{i, EdgeLine()};
      const TdxTreeListHitInfo hit = Tree().GetHitInfo(p);
      const bool ours = hit.hitType == kind && (FKind == kColumn ? hit.Column == 0
                                                : FKind == kBand ? hit.Band == 0
                                                : FKind == kRow  ? hit.Node == FNodes[0]
                                                                 : true);
      if (ours) {
        if (!first) first = p;
        last = p;
      } else if (first) {
        break;
      }
    }
    if (!first) return std::nullopt;
    return POINT{(first->x + last->x) / 2, (first->y + last->y) / 2};
  }
  std::int64_t Value() override {
    int max = 0, min = 0, left = 0;
    const int pos = Tree().SizingPos();
    switch (FKind) {
      case kColumn:
        if (Tree().State() != tsColumnSizing) return FColumns[0]->Width();
        Tree().GetHeaderSizingLimits(0, pos, max, min, left);
        return pos - left + 1;
      case kBand:
        if (Tree().State() != tsBandSizing) return Tree().Bands().GetItem(0)->Width();
        Tree().GetBandSizingLimits(0, pos, max, min, left);
        return pos - left + 2 - Tree().GetBandsExtraWidth();
      case kRow: {
        if (Tree().State() != tsRowSizing) return Tree().DefaultRowHeight();
        RECT row;
        Tree().GetNodeRowRect(FNodes[0], row);
        return Tree().GetLineHeightForRowHeight(FNodes[0], pos - row.top);
      }
      // A panel's height: its rectangle's at rest, down to the line while it is sized.
      case kBandPanel: case kHeaderPanel: {
        TdxGridDrawInfo info;
        Tree().CalcDrawInfo(info);
        const RECT& panel = FKind == kBandPanel ? info.BandRect : info.HeaderRect;
        const TdxTreeListState sizing = FKind == kBandPanel ? tsBandPanelSizing : tsHeaderPanelSizing;
        return (Tree().State() == sizing ? pos : panel.bottom) - panel.top;
      }
    }
    return 0;
  }
  bool Vertical() override { return FKind == kRow || FKind == kBandPanel || FKind == kHeaderPanel; }
  TParts Parts() override {
    TdxGridDrawInfo info;
    Tree().CalcDrawInfo(info);
    // The area below the rows reaches as far right as the bands, scrolled out of view where
    // they are wider than the list: what shows of it is checked.
    TParts parts = {{"band panel", info.BandRect},   {"header panel", info.HeaderRect},
                    {"indicator", info.IndicatorRect}, {"cells", info.CellsRect},
                    {"empty right", info.EmptyRectRight}, {"empty bottom", ShownPart(info.EmptyRectBottom, Bounds())}};
    for (const TdxGridBandDrawInfo& band : info.BandsInfo)
      parts.push_back({"band " + std::to_string(band.Index), band.BandClipRect});
    for (const TdxGridHeaderDrawInfo& header : info.HeadersInfo)
      parts.push_back({"header " + std::to_string(header.AbsoluteIndex), header.HeaderClipRect});
    const TdxTreeListState state = Tree().State();
    const RECT client = Bounds();
    if (state == tsColumnSizing || state == tsBandSizing)
      parts.push_back({"sizing line", RECT{Tree().SizingPos(), 0, Tree().SizingPos() + 1, client.bottom}});
    // A panel's sizing line is two pixels thick.
    const int thickness = state == tsRowSizing ? 1 : 2;
    if (state == tsRowSizing || state == tsBandPanelSizing || state == tsHeaderPanelSizing)
      parts.push_back({"sizing line", RECT{0, Tree().SizingPos(), client.right, Tree().SizingPos() + thickness}});
    return parts;
  }

private:
  // Where the header or band edge is pressed: the middle of the band panel, else of the header panel.
  int EdgeLine() {
    TdxGridDrawInfo info;
    Tree().CalcDrawInfo(info);
    const RECT& panel = FKind == kBand ? info.BandRect : info.HeaderRect;
    return (panel.top + panel.bottom) / 2;
  }
  TdxTreeList& Tree() { return static_cast<TdxTreeList&>(*FControl); }
  TKind FKind;
  POINT FAt;
  TdxTreeListColumn* FColumns[2] = {};
  TdxTreeListNode* FNodes[3] = {};
};

// ---- the inspector's divider and band edge

class TRowsInspector : public TCustomdxInspector {
public:
  explicit TRowsInspector(TComponent* owner) : TCustomdxInspector(owner) {}
  ~TRowsInspector() override { DestroyNodes(); }
  TdxInspectorNode* CreateNode() override { return new TdxInspectorRowNode(this); }
  void GetNodeTexts(TdxInspectorNode*, WideString& caption, WideString& value) override {
    caption = L"caption";
    value = L"value";
  }
};

// An inspector as wide as the length: the divider between captions and
// values, its pointer started from the middle; or, with bands, the edge of
// the first band, a third of the length wide.
class TInspectorEdge : public TControlSubject {
public:
  TInspectorEdge(TForm& form, int index, bool band)
      : TControlSubject(new TRowsInspector(&form)), FBand(band), FAt(Place(index)) {
    Insp().SetBorderStyle(TdxInspectorBorderStyle::bsNone);
    Insp().SetParent(&form);
    Insp().SetBounds(FAt.x, FAt.y, 200, 80);
    for (int i = 0; i < (band ? 20 : 3); ++i) Insp().Add();
    if (band) Insp().SetOptions(Insp().Options() | InspectorOptionBit(ioAutoBandCount));
    Insp().HandleNeeded();
  }
  void SetLength(int length) override {
    Insp().SetWidth(length);
    if (FBand) Insp().SetBandWidth(length / 3);
    else Insp().SetDividerPos(length / 2);
  }
  std::optional<POINT> Grip() override {
    const TdxInspectorHitTest kind = FBand ? ihtBandSeparator : ihtColumnEdge;
    const int y = 5;
    std::optional<int> first, last;
    for (int x = 0; x < Bounds().right; ++x) {
      const TdxInspectorHitInfo hit = Insp().GetHitInfo(POINT{x, y});
      if (hit.hitType == kind && (!FBand || hit.BandIndex == 0)) {
        if (!first) first = x;
        last = x;
      } else if (first) {
        break;
      }
    }
    if (!first) return std::nullopt;
    return POINT{(*first + *last) / 2, y};
  }
  std::int64_t Value() override { return FBand ? Insp().BandWidth() : Insp().DividerPos(); }
  bool Vertical() override { return false; }
  // Bands follow one another at the band width, the last of them cut by the right edge: what
  // shows of each part is checked.
  TParts Parts() override {
    TdxInspectorContentDrawInfo info;
    Insp().CalcContentDrawInfo(info);
    const RECT client = Bounds();
    TParts parts = {{"empty area", info.EmptyRect}};
    auto add = [&](const std::string& name, const RECT& r) { parts.push_back({name, ShownPart(r, client)}); };
    for (const TdxInspectorBandInfo& band : info.BandsInfo) {
      const std::string n = " " + std::to_string(band.BandIndex);
      add("band" + n, band.BandRect);
      add("content of band" + n, band.BandContentRect);
      add("separator of band" + n, band.BandSeparatorRect);
      int top = band.BandContentRect.top;
      for (const TdxInspectorRowInfo& row : band.RowsInfo) {
        const RECT rowRect{band.BandContentRect.left, top, band.BandContentRect.right, top + row.RowHeight};
        top += row.RowHeight;
        if (rowRect.bottom > band.BandContentRect.bottom) break;
        const TdxInspectorRowParts p = Insp().CalcRowParts(row.Node, rowRect);
        add("caption in band" + n, p.Caption);
        add("value in band" + n, p.Value);
      }
    }
    return parts;
  }

private:
  TRowsInspector& Insp() { return static_cast<TRowsInspector&>(*FControl); }
  bool FBand;
  POINT FAt;
};

// An inspector of text rows as high as the length, its first row's bottom edge
// sized; during the drag the value is the height the sizing line stands for,
// as the release applies it.
class TInspectorRowEdge : public TControlSubject {
public:
  class TTextRowsInspector : public TCustomdxInspectorControl {
  public:
    using TCustomdxInspectorControl::TCustomdxInspectorControl;
    TdxInspectorRowClass GetDefaultRowClass() const override { return ComponentClassOf<TdxInspectorTextRow>(); }
  };
  TInspectorRowEdge(TForm& form, int index) : TControlSubject(CreateComponent<TTextRowsInspector>(&form)) {
    const POINT at = Place(index);
    Insp().SetBorderStyle(TdxInspectorBorderStyle::bsNone);
    Insp().SetParent(&form);
    Insp().SetBounds(at.x, at.y, 200, 80);
    Insp().SetOptions(Insp().Options() | InspectorOptionBit(ioRowSizing));
    for (int i = 0; i < 3; ++i) {
      auto* row = static_cast<TdxInspectorTextRow*>(Insp().CreateRow(ComponentClassOf<TdxInspectorTextRow>()));
      row->SetCaption(L"caption");
      row->SetText(L"value");
    }
    Insp().HandleNeeded();
  }
  void SetLength(int length) override { Insp().SetHeight(length); }
  std::optional<POINT> Grip() override {
    const int x = 10;
    std::optional<int> first, last;
    for (int y = 0; y < Bounds().bottom; ++y) {
      const TdxInspectorHitInfo hit = Insp().GetHitInfo(POINT{x, y});
      if (hit.hitType == ihtRowEdge && hit.Node == First()) {
        if (!first) first = y;
        last = y;
      } else if (first) {
        break;
      }
    }
    if (!first) return std::nullopt;
    return POINT{x, (*first + *last) / 2};
  }
  std::int64_t Value() override {
    if (Insp().State() != isRowSizing) return Insp().GetNodeRowHeight(First());
    const RECT row = Insp().GetNodeRect(First());
    return std::max(std::min(Insp().SizingPos(), Insp().ClientHeight() - 1) - int(row.top) + 1, Insp().MinRowHeight());
  }
  bool Vertical() override { return true; }
  TParts Parts() override {
    TdxInspectorContentDrawInfo info;
    Insp().CalcContentDrawInfo(info);
    const RECT client = Bounds();
    TParts parts = {{"empty area", info.EmptyRect}};
    for (const TdxInspectorBandInfo& band : info.BandsInfo) {
      parts.push_back({"band", band.BandRect});
      parts.push_back({"content", band.BandContentRect});
      int top = band.BandContentRect.top;
      for (const TdxInspectorRowInfo& row : band.RowsInfo) {
        const RECT rowRect{band.BandContentRect.left, top, band.BandContentRect.right, top + row.RowHeight};
        top += row.RowHeight;
        const TdxInspectorRowParts p = Insp().CalcRowParts(row.Node, rowRect);
        parts.push_back({"caption", ShownPart(p.Caption, client)});
        parts.push_back({"value", ShownPart(p.Value, client)});
      }
    }
    if (Insp().State() == isRowSizing)
      parts.push_back({"sizing line", RECT{0, Insp().SizingPos(), client.right, Insp().SizingPos() + 1}});
    return parts;
  }

private:
  TTextRowsInspector& Insp() { return static_cast<TTextRowsInspector&>(*FControl); }
  TdxInspectorNode* First() { return Insp().GetNode(0); }
};

// ---- the pop-up frames' size grips

// A pop-up window whose size grip, in its bottom-right corner, the system's
// sizing loop drags: its width (or height) is the length, and the value; while
// the loop runs, the size its last step proposed, as the window takes it at
// the release. Parts are in window coordinates.
class TFrameGrip : public TDragSubject {
public:
  TFrameGrip(bool vertical, POINT at, TWinControl* window) : FWindow(window), FVertical(vertical), FAt(at) {
    Live().push_back(this);
    if (!FHook) FHook = SetWindowsHookExW(WH_CALLWNDPROCRET, &Watch, nullptr, GetCurrentThreadId());
  }
  // Unwatched before its window goes.
  ~TFrameGrip() override {
    std::erase(Live(), this);
    if (Live().empty() && FHook) UnhookWindowsHookEx(std::exchange(FHook, nullptr));
    FWindow.reset();
  }
  void SetLength(int length) override {
    FWindow->SetBounds(FAt.x, FAt.y, FVertical ? kBreadth : length, FVertical ? length : kBreadth);
    // Shown without taking the activation, which would close the other subject's pop-up.
    if (!IsWindowVisible(Handle()))
      SetWindowPos(Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
  }
  // The middle of the points on the diagonal from the bottom-right corner that
  // the window's hit test answers as its bottom-right grip.
  std::optional<POINT> Grip() override {
    const RECT w = WindowRect();
    std::optional<int> first, last;
    for (int i = 0; i < 40; ++i) {
      const POINT p{w.right - 1 - i, w.bottom - 1 - i};
      if (SendMessageW(Handle(), WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y)) == HTBOTTOMRIGHT) {
        if (!first) first = i;
        last = i;
      } else if (first) {
        break;
      }
    }
    if (!first) return std::nullopt;
    const int i = (*first + *last) / 2;
    // A press there must reach the window, or the drag would move nothing and show nothing wrong.
    EXPECT_EQ(Handle(), WindowFromPoint(POINT{w.right - 1 - i, w.bottom - 1 - i})) << "the grip is covered or hidden";
    return POINT{w.right - w.left - 1 - i, w.bottom - w.top - 1 - i};
  }
  std::int64_t Value() override {
    const RECT r = FProposed ? *FProposed : WindowRect();
    return FVertical ? r.bottom - r.top : r.right - r.left;
  }
  bool Vertical() override { return FVertical; }
  bool DraggedBySystemLoop() override { return true; }
  RECT Bounds() override {
    const RECT w = WindowRect();
    return RECT{0, 0, w.right - w.left, w.bottom - w.top};
  }
  POINT ClientToScreen(POINT p) override {
    const RECT w = WindowRect();
    return POINT{w.left + p.x, w.top + p.y};
  }

protected:
  static constexpr int kBreadth = 220;
  HWND Handle() { return FWindow->Handle(); }
  RECT WindowRect() {
    RECT w;
    GetWindowRect(Handle(), &w);
    return w;
  }
  // A screen rectangle in window coordinates.
  RECT InWindow(RECT r) {
    const RECT w = WindowRect();
    OffsetRect(&r, -w.left, -w.top);
    return r;
  }
  // The client area in window coordinates.
  RECT ClientInWindow() {
    RECT c;
    GetClientRect(Handle(), &c);
    MapWindowPoints(Handle(), nullptr, reinterpret_cast<POINT*>(&c), 2);
    return InWindow(c);
  }
  // The frame painted as it stands, for the parts its painting places.
  void PaintFrame() { RedrawWindow(Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW); }

private:
  static std::vector<TFrameGrip*>& Live() {
    static std::vector<TFrameGrip*> live;
    return live;
  }
  // Notes what each step of the sizing loop proposes, as the window answered it.
  static LRESULT CALLBACK Watch(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION) {
      const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
      for (TFrameGrip* grip : Live()) {
        if (!grip->FWindow->HandleAllocated() || call->hwnd != grip->FWindow->Handle()) continue;
        if (call->message == WM_SIZING) grip->FProposed = *reinterpret_cast<const RECT*>(call->lParam);
        else if (call->message == WM_ENTERSIZEMOVE || call->message == WM_EXITSIZEMOVE) grip->FProposed.reset();
      }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }
  static inline HHOOK FHook = nullptr;
  std::unique_ptr<TWinControl> FWindow;
  bool FVertical;
  POINT FAt;
  std::optional<RECT> FProposed;
};

// The blob editor's memo pop-up, opened below its editor, sized across.
class TBlobPopupGrip : public TFrameGrip {
public:
  TBlobPopupGrip(TForm& form, int index) : TBlobPopupGrip(form, index, new TCustomdxBlobPopup(nullptr)) {}
  int LeastLength() override { return FPopup->MinWidth(); }
  TParts Parts() override {
    TParts parts = {{"client", ClientInWindow()}};
    for (TdxBlobEditButton b : {bebOK, bebCancel, bebClose})
      if (FPopup->Buttons() & BlobButtonBit(b))
        parts.push_back({"button " + std::to_string(int(b)), InWindow(FPopup->ButtonRect(b))});
    return parts;
  }

private:
  TBlobPopupGrip(TForm& form, int index, TCustomdxBlobPopup* popup)
      : TFrameGrip(false, ScreenPlace(form, index), popup), FPopup(popup) {
    FHost = new tvk_test::TCellHost(&form);
    FHost->SetParent(&form);
    const POINT at = Place(index);
    FHost->SetBounds(at.x, at.y, 200, 30);
    FEdit = new TdxInplaceTextEdit(FHost);
    FEdit->SetParent(FHost);
    FEdit->SetBounds(0, 0, 120, 20);
    FPopup->OwnerControl = FEdit;
    FPopup->SetPopupBorderStyle(pbFrame3D);
    RECT r;
    GetWindowRect(FEdit->Handle(), &r);
    // Sizes it once, for its minimum size and the grip's corner.
    FPopup->SetSize(POINT{r.left, r.bottom}, kBreadth, 140);
    FPopup->HandleNeeded();
  }
  // Below the editor, on the screen.
  static POINT ScreenPlace(TForm& form, int index) {
    const POINT at = Place(index);
    return form.ClientToScreen(POINT{at.x, at.y + 40});
  }
  TCustomdxBlobPopup* FPopup;
  tvk_test::TCellHost* FHost;
  TdxInplaceTextEdit* FEdit;
};

// The pop-up editor's form with its system panel: the grip and the close
// button on a strip along its bottom; sized downwards.
class TPopupFormGrip : public TFrameGrip {
public:
  TPopupFormGrip(TForm& form, int index) : TPopupFormGrip(form, index, new TdxPopupEditForm(nullptr)) {}
  int LeastLength() override { return FForm->PopupMinHeight(); }
  TParts Parts() override {
    PaintFrame();
    return {{"client", ClientInWindow()},
            {"grip", InWindow(FForm->GripRect())},
            {"close button", InWindow(FForm->CloseButtonRect())}};
  }

private:
  TPopupFormGrip(TForm& form, int index, TdxPopupEditForm* popupForm)
      : TFrameGrip(true, ScreenPlace(form, index), popupForm), FForm(popupForm) {
    FForm->SetPopupFormBorderStyle(pbsSysPanel);
    FForm->HandleNeeded();
  }
  static POINT ScreenPlace(TForm& form, int index) {
    const POINT at = Place(index);
    return form.ClientToScreen(POINT{at.x, at.y + 40});
  }
  TdxPopupEditForm* FForm;
};

template <class T, class... A>
TDraggable::TMake Making(A... args) {
  return [=](TForm& form, int index) { return std::make_unique<T>(form, index, args...); };
}

// A row of the table and the class whose mouse handling drags its part.
struct TDragRow {
  const char* Class;
  TDraggable Drag;
};

void PrintTo(const TDragRow& row, std::ostream* out) { *out << row.Drag.Name; }

std::vector<TDragRow> DragRows() {
  return {
      {"TCustomXPScrollBar", {"styled scroll bar's thumb, horizontal", Making<TStyledBarThumb>(false), 64, 4}},
      {"TCustomXPScrollBar", {"styled scroll bar's thumb, vertical", Making<TStyledBarThumb>(true), 64, 4}},
      // A container narrower than the splitter cannot hold it.
      {"TSplitter", {"styled splitter", Making<TSplitterEdge>(), 64, 4, TSplitterEdge::kSplitterWidth}},
      {"TXPSectionSplitter", {"section panels' bar", Making<TSectionBar>(), 64, 4, TSectionBar::Fitting()}},
      // A column, band, row or panel is never smaller than its minimum: a list too small to hold it
      // there and the pointer's steps past it has its sizing line beyond its edge.
      {"TCustomdxTreeList",
       {"tree list's column edge", Making<TTreeListEdge>(TTreeListEdge::kColumn), 64, 4,
        TTreeListEdge::Fitting(TTreeListEdge::kColumn)}},
      {"TCustomdxTreeList",
       {"tree list's band edge", Making<TTreeListEdge>(TTreeListEdge::kBand), 64, 4,
        TTreeListEdge::Fitting(TTreeListEdge::kBand)}},
      {"TCustomdxTreeList",
       {"tree list's row edge", Making<TTreeListEdge>(TTreeListEdge::kRow), 64, 4,
        TTreeListEdge::Fitting(TTreeListEdge::kRow)}},
      {"TCustomdxTreeList",
       {"tree list's band panel edge", Making<TTreeListEdge>(TTreeListEdge::kBandPanel), 64, 4,
        TTreeListEdge::Fitting(TTreeListEdge::kBandPanel)}},
      {"TCustomdxTreeList",
       {"tree list's header panel edge", Making<TTreeListEdge>(TTreeListEdge::kHeaderPanel), 64, 4,
        TTreeListEdge::Fitting(TTreeListEdge::kHeaderPanel)}},
      {"TCustomdxInspector", {"inspector's divider", Making<TInspectorEdge>(false), 64, 4}},
      {"TCustomdxInspector", {"inspector's band edge", Making<TInspectorEdge>(true), 64, 4}},
      {"TCustomdxInspector", {"inspector's row edge", Making<TInspectorRowEdge>(), 64, 4}},
      // From their minimum size, which the sizing loop keeps.
      {"TCustomdxBlobPopup", {"blob pop-up's size grip", Making<TBlobPopupGrip>(), 64, 4}},
      {"TdxPopupEditForm", {"pop-up edit form's size grip", Making<TPopupFormGrip>(), 64, 4}},
  };
}

std::string RowName(const ::testing::TestParamInfo<TDragRow>& info) {
  std::string name;
  for (const char* c = info.param.Drag.Name; *c; ++c)
    if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
  return name;
}

class DragsAtEveryLength : public ::testing::TestWithParam<TDragRow> {};

TEST_P(DragsAtEveryLength, ValueFollowsThePointerAndEveryPartStaysWithinItsControl) {
  EXPECT_TRUE(testsupport::DragsFollowThePointer(GetParam().Drag));
}

INSTANTIATE_TEST_SUITE_P(Parts, DragsAtEveryLength, ::testing::ValuesIn(DragRows()), RowName);

// ---- every draggable part of the code has a row

// The libraries of this program's controls; the look-and-feel library and its
// editors, which cannot share a unit with them, have their table in the
// look-and-feel program (tests/cxcontrols).
const std::vector<std::string> kProductFolders = {"classlib", "controls", "editors_classic", "editors_core", "treelist",
                                                  "driver_ui"};

// Each class that handles a press and the moves after it, or answers the
// pointer's hit test, has a row: a part dragged at every length, or a run in
// the capture column.
TEST(DraggableParts, EachClassThatDragsWithThePointerHasARow) {
  const std::filesystem::path root = testsupport::SourceRoot(TVK_TEST_GROUP_DIR);
  const std::set<std::string> tracking = testsupport::ClassesTrackingThePointer(root, kProductFolders);
  ASSERT_TRUE(tracking.count("TCustomdxTreeList")) << "the reading finds the classes it is meant to";

  std::set<std::string> covered;
  for (const TDragRow& row : DragRows()) covered.insert(row.Class);
  for (const auto* rows : {&NoDraggedPartRows(), &PointerDragRows()})
    for (const testsupport::TCaptureRow& row : *rows) covered.insert(row.Class);
  testsupport::ExpectARowForEachTrackingClass(tracking, covered);
}

}  // namespace
}  // namespace dragging_test
