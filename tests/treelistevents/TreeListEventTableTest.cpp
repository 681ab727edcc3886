// Every event of the tree list, its columns and its column types against the
// library's own operations: a row per event names the user's action that
// raises it; each cell runs one operation inside the event's handler on a
// tree list whose nodes, columns and bands live on guarded pages. After each
// cell nothing freed was touched, a re-entered operation nested no deeper
// than once, the list's references (focus, top, selection, hot-tracked and
// edited node) are nodes it holds, a drag landed its own column or band, and
// the list paints, takes a key and a click.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "EventTable.h"
#include "TreeListCustomize.h"
#include "TreeListPublished.h"
#include "dxTLClms.h"
#include "support/CaptureTaker.h"
#include "support/HandedEvents.h"

namespace treelistevents_test {
namespace {

using namespace tvk;
using testsupport::TGuarded;

const std::vector<testsupport::TDeclaredEvent> kTreeListDeclared = {
#include "DeclaredEvents_TreeList.inc"
};

// The kind of the second column, the one the user's actions take.
enum class TKind { Text, Date, Pick, Image, Button, Check, HyperLink, MRU, Graphic, Blob, Wrapper };

// What a row's list shows beyond three columns and fourteen rows.
enum TSetup : unsigned {
  kBands = 1,        // a band per column, shown and movable
  kFooter = 2,       // the summary footer
  kRowFooter = 4,    // row footers under the level-0 nodes
  kPreview = 8,      // a preview under each row
  kImages = 16,      // node and state images
  kHotTrack = 32,    // hot tracking
  kTooltips = 64,    // cell tooltips, the second column's texts too long for it
  kIndicator = 128,  // the indicator column
  kWide = 256,       // columns wider than the list
  kAutoHeight = 512, // rows as high as their texts
  kBox = 1024,       // the customizing box open, the second column (band) hidden in it
  kNodeDrag = 2048,  // nodes drag automatically
  kSorted = 4096,    // the second column's header sorts
  kOutlook = 8192,   // the outlook paint style: levels painted in their colours
  kToolbar = 16384,  // the picture editor's toolbar shows as it takes the focus, with a custom button
};

// The user's actions, through the system's input queue.
enum class TAct {
  Down,             // Down on the focused row (repaints two rows)
  ShiftDown,        // Shift+Down: the selection grows
  ClickCell,        // a click on another row's cell of the second column
  Right,            // Right: the focus to the third column
  Collapse,         // '-' on the focused parent row
  Expand,           // '+' on the collapsed focused parent row
  CollapseAboveTop, // '-' on the focused parent while its child is the top row
  Wheel,            // a wheel notch down over the rows
  Edit,             // F2 on the second column, a character typed, Enter
  DropDown,         // F2, then F4: the editor's pop-up opens; Escape
  Pick,             // F2, F4, Down, Enter: an entry of the pop-up taken
  CtrlEnter,        // F2, then Ctrl+Enter: the editor's button
  Space,            // F2, then Space: the check box toggles
  HeaderClick,      // a click on the second header
  HeaderDrag,       // the second header dragged past the third
  HeaderToBox,      // the second header dragged onto the customizing box
  HeaderFromBox,    // the hidden second column dragged from the box onto the header row
  BandClick,        // a click on the second band
  BandDrag,         // the second band dragged past the third
  BandToBox,        // the second band dragged onto the customizing box
  BandFromBox,      // the hidden second band dragged from the box onto the band row
  SizeColumn,       // the second header's right edge dragged
  NodeDrag,         // a row dragged a little and let go over the list
  Hover,            // the pointer moved over a row's second cell
  ClickHover,       // a click on the focused cell, the editor opening after a pause
  CloseBox,         // Alt+F4 on the customizing box
  DeleteKey,        // Delete, whose OnKeyUp (the program's) deletes the focused row
  Rename,           // the program renames the second column (no user's action raises it)
  GotoNext,         // the program's GotoNext (no user's action raises it)
  Repaint,          // the program's Invalidate and UpdateWindow: the whole list paints
  PressTaken,       // a press on a cell, another window taking the mouse before the release
  ToolbarCustom,    // F2, then a click on the custom button of the picture editor's toolbar
};

const char* NameOf(TAct a) {
  static const char* const names[] = {
      "Down", "Shift+Down", "a click on a cell", "Right", "'-'", "'+'", "'-' under the top row", "a wheel notch",
      "F2, a character, Enter", "F2, F4, Escape", "F2, F4, Down, Enter", "F2, Ctrl+Enter", "F2, Space",
      "a header click", "a header drag", "a header dragged onto the box",
      "a header dragged from the box", "a band click", "a band drag", "a band dragged onto the box",
      "a band dragged from the box", "a column's edge dragged", "a row dragged", "the pointer over a cell",
      "a click on the focused cell, then a pause", "Alt+F4 on the box",
      "Delete (the program deletes the row)", "the program's rename", "the program's GotoNext",
      "the program's repaint", "a press taken by another window", "F2, a click on the toolbar's custom button"};
  return names[int(a)];
}

bool Edits(TAct a) {
  switch (a) {
    case TAct::Edit: case TAct::DropDown: case TAct::Pick: case TAct::CtrlEnter: case TAct::Space:
    case TAct::ClickHover: case TAct::ToolbarCustom:
      return true;
    default: return false;
  }
}

class TListCell;
using TReenter = std::function<void(TListCell&, const TNamed&)>;

struct TRow {
  std::string Class, Event;
  std::function<void(TListCell&)> Hook;
  bool NamesNode = false, NamesColumn = false;
  TKind Kind = TKind::Text;
  unsigned Setup = 0;
  std::vector<TAct> Acts;
  TReenter Reenter;       // null: only the user's input raises the event
  TOps Not = 0;           // columns that do not apply
  const char* Why = "";   // and why
  TOpenCells Open;        // cells of faults not mended yet
  bool AboutTarget = false;  // the event's column is the one the action takes, though it names none
  testsupport::TQuiet Quiet = testsupport::TQuiet::None;  // a row without actions: what it says of its event
  testsupport::TQuietTap Tap = nullptr;                   // and, quiet, where its recorder hangs
};

// ---- one cell: a fresh list on the shared form (or on a form of its own
// for the columns that close the form), the row's handler, the action

using TGuardedTree = TGuarded<TdxTreeList>;

class TListCell : public TCellBase, public TCellForm {
public:
  TListCell(TStage& stage, const TRow& row, TOp op) : TCellForm(stage, op), FRow(row) {
    Op = op;
    Build();
  }
  ~TListCell() override {
    CurrentCell() = nullptr;
    if (!OwnForm) delete Tree;
  }

  TdxTreeList* Tree = nullptr;
  TdxTreeListColumn* Columns[3]{};
  TdxTreeListBand* Bands[3]{};
  TdxTreeListNode* Parent = nullptr;  // n0, with two children
  std::vector<TdxTreeListNode*> Top;  // the level-0 rows
  bool TreeGone() const { return FormFreed; }
  TdxTreeListColumn* Target() const { return Columns[1]; }

  void Build() {
    Tree = new TGuardedTree(Form);
    Tree->AfterConstruction();
    Tree->DefaultNodeClass = NodeClassOf<TGuarded<TdxTreeListTextNode>>();
    Tree->BeginUpdate();
    const bool wide = FRow.Setup & kWide;
    Tree->SetBounds(0, 0, 330, 200);
    for (int i = 0; i < 3; ++i) {
      TComponentClass cls = ComponentClassOf<TGuarded<TdxTreeListColumn>>();
      if (i == 1) cls = ClassOfKind(FRow.Kind);
      Columns[i] = Tree->CreateColumnEx(cls, Tree);
      Columns[i]->SetCaption(std::wstring(1, wchar_t(L'A' + i)));
      Columns[i]->SetWidth(wide ? 220 : 90);
    }
    if (FRow.Setup & kBands) {
      for (int i = 0; i < 3; ++i) {
        Bands[i] = new TGuarded<TdxTreeListBand>(&Tree->Bands());
        Bands[i]->SetCaption(std::wstring(1, wchar_t(L'A' + i)));
        Bands[i]->SetWidth(90);
        Columns[i]->SetBandIndex(i);
      }
      Tree->SetShowBands(true);
    }
    FillNodes();
    TdxTreeListOptions options = Tree->Options() | OptionBit(aoMultiSelect) | OptionBit(aoEditing) |
                                 OptionBit(aoColumnMoving) | OptionBit(aoColumnSizing);
    options &= ~(OptionBit(aoRowSelect) | OptionBit(aoImmediateEditor) | OptionBit(aoAutoSort));
    if (FRow.Setup & kPreview) options |= OptionBit(aoPreview);
    if (FRow.Setup & kTooltips) options |= OptionBit(aoShowTooltips);
    if (FRow.Setup & kSorted) options |= OptionBit(aoAutoSort);
    Tree->SetOptions(options);
    TdxTreeListOptionsEx ex = Tree->OptionsEx() | OptionBit(aoBandMoving);
    if (FRow.Setup & kHotTrack) ex |= OptionBit(aoHotTrack);
    if (FRow.Setup & kAutoHeight) ex |= OptionBit(aoRowAutoHeight);
    Tree->SetOptionsEx(ex);
    if (FRow.Setup & kFooter) {
      Tree->SetShowFooter(true);
      Tree->OnIsExistFooterCell = [](TObject*, TdxTreeListColumn*, bool& exist) { exist = true; };
    }
    if (FRow.Setup & kPreview)
      Tree->OnGetPreviewText = [](TObject*, TdxTreeListNode*, WideString& text) { text = L"preview"; };
    if (FRow.Setup & kOutlook) Tree->SetPaintStyle(psOutlook);
    if (FRow.Setup & kRowFooter) {
      Tree->SetShowRowFooter(true);
      Tree->OnIsLevelFooter = [](TObject*, int level, bool& exist) { exist = level == 0; };
      Tree->OnIsExistRowFooterCell = [](TObject*, TdxTreeListNode*, TdxTreeListColumn*, int, bool& exist) {
        exist = true;
      };
    }
    if (FRow.Setup & kIndicator) {
      Tree->SetShowIndicator(true);
      Tree->SetIndicatorWidth(12);
    }
    if (FRow.Setup & kImages) {
      Images = std::make_unique<TImageList>(nullptr);
      Images->SetSize(8, 8);
      TBitmap glyph;
      glyph.SetSize(8, 8);
      Images->Add(glyph, nullptr);
      Images->Add(glyph, nullptr);
      Tree->SetImages(Images.get());
      Tree->SetStateImages(Images.get());
      for (TdxTreeListNode* n : Top) {
        n->SetImageIndex(0);
        n->SetSelectedIndex(1);
        n->SetStateIndex(0);
      }
    }
    if (FRow.Setup & kNodeDrag) Tree->SetDragMode(TDragMode::dmAutomatic);
    PrepareKind();
    Tree->EndUpdate();
    Tree->SetParent(Form);
    if (OwnForm) Form->Show();
    Tree->SetFocus();
    Tree->SetFocusedNode(Top[2]);
    Tree->SetFocusedColumn(1);
    if (FRow.Setup & kBox) {
      if (FRow.Setup & kBands)
        Bands[1]->SetVisible(false);
      else
        Target()->SetVisible(false);
      Tree->ColumnsCustomizing();
    }
    RunPosted();
    UpdateWindow(Tree->Handle());
  }

  // Level-0 rows n0..n15, n0 expanded over two children.
  void FillNodes() {
    Top.clear();
    for (int i = 0; i < 16; ++i) {
      TdxTreeListNode* node = Tree->Add();
      for (int c = 0; c < 3; ++c) node->SetString(c, L"n" + std::to_wstring(i) + wchar_t(L'a' + c));
      Top.push_back(node);
    }
    Parent = Top[0];
    for (int i = 0; i < 2; ++i) Parent->AddChild()->SetString(0, L"c" + std::to_wstring(i));
    Parent->SetExpanded(true);
  }

  static TComponentClass ClassOfKind(TKind kind) {
    switch (kind) {
      case TKind::Date: return ComponentClassOf<TGuarded<TdxTreeListDateColumn>>();
      case TKind::Pick: return ComponentClassOf<TGuarded<TdxTreeListPickColumn>>();
      case TKind::Image: return ComponentClassOf<TGuarded<TdxTreeListImageColumn>>();
      case TKind::Button: return ComponentClassOf<TGuarded<TdxTreeListButtonColumn>>();
      case TKind::Check: return ComponentClassOf<TGuarded<TdxTreeListCheckColumn>>();
      case TKind::HyperLink: return ComponentClassOf<TGuarded<TdxTreeListHyperLinkColumn>>();
      case TKind::MRU: return ComponentClassOf<TGuarded<TdxTreeListMRUColumn>>();
      case TKind::Graphic: return ComponentClassOf<TGuarded<TdxTreeListGraphicColumn>>();
      case TKind::Blob: return ComponentClassOf<TGuarded<TdxTreeListBlobColumn>>();
      case TKind::Wrapper: return ComponentClassOf<TGuarded<TdxTreeListWrapperColumn>>();
      case TKind::Text: break;
    }
    return ComponentClassOf<TGuarded<TdxTreeListColumn>>();
  }

  void PrepareKind() {
    const auto cells = [&](const wchar_t* text) {
      for (TdxTreeListNode* n : Top) n->SetString(1, text);
    };
    switch (FRow.Kind) {
      case TKind::Date: cells(L"1/2/2003"); break;
      case TKind::Pick:
        for (const wchar_t* item : {L"Alpha", L"Beta"}) static_cast<TdxTreeListPickColumn*>(Target())->Items().Add(item);
        break;
      case TKind::Image: {
        auto* image = static_cast<TdxTreeListImageColumn*>(Target());
        for (const wchar_t* value : {L"1", L"2"}) image->Values().Add(value);
        for (const wchar_t* text : {L"One", L"Two"}) image->Descriptions().Add(text);
        cells(L"1");
        break;
      }
      case TKind::Check: cells(L"False"); break;
      case TKind::HyperLink:
        static_cast<TdxTreeListHyperLinkColumn*>(Target())->SetSingleClick(true);
        cells(L"http://example.org");
        break;
      case TKind::MRU: static_cast<TdxTreeListMRUColumn*>(Target())->SetShowEllipsis(true); break;
      case TKind::Graphic:
        cells(L"");
        if (FRow.Setup & kToolbar) {
          ToolbarWithCustomButton(static_cast<TdxTreeListGraphicColumn*>(Target())->PopupToolBar());
          static_cast<TdxTreeListGraphicColumn*>(Target())->SetDblClickActivate(false);
        }
        break;
      case TKind::Blob: static_cast<TdxTreeListBlobColumn*>(Target())->SetBlobEditKind(bekPict); break;
      case TKind::Wrapper:
        static_cast<TdxTreeListWrapperColumn*>(Target())->OnGetReferenceColumn =
            [this](TObject*, TdxTreeListNode*, TdxTreeListColumn*& column) { column = Columns[0]; };
        break;
      default: break;
    }
    if (FRow.Setup & kTooltips)
      for (TdxTreeListNode* n : Top) n->SetString(1, L"a text far too long for a cell of ninety pixels");
  }

  // The columns in the order they show, or the bands: what a drag moves.
  std::vector<TObject*> DragOrder(bool bands) const {
    std::vector<std::pair<int, TObject*>> order;
    if (bands) {
      for (int i = 0; i < Tree->Bands().Count(); ++i) order.push_back({i, Tree->Bands().GetItem(i)});
    } else {
      for (int i = 0; i < Tree->ColumnCount(); ++i) order.push_back({Tree->Columns(i)->ColIndex(), Tree->Columns(i)});
    }
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<TObject*> objects;
    for (const auto& [at, object] : order) objects.push_back(object);
    return objects;
  }

  // ---- where things show, in screen coordinates
  POINT Screen(int x, int y) const { return Tree->ClientToScreen(POINT{x, y}); }
  static POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
  // A column or band that a handler of the layout freed has no rectangle: an empty one.
  bool Holds(const TdxTreeListColumn* column) const {
    for (int i = 0; i < Tree->ColumnCount(); ++i)
      if (Tree->Columns(i) == column) return true;
    return false;
  }
  bool Holds(const TdxTreeListBand* band) const {
    for (int i = 0; i < Tree->Bands().Count(); ++i)
      if (Tree->Bands().GetItem(i) == band) return true;
    return false;
  }
  RECT HeaderRect(const TdxTreeListColumn* column) {
    TdxGridDrawInfo info;
    Tree->CalcDrawInfo(info);
    if (!Holds(column)) return {};
    for (const TdxGridHeaderDrawInfo& h : info.HeadersInfo)
      if (h.AbsoluteIndex == column->Index()) return h.HeaderRect;
    ADD_FAILURE() << "no header " << column->Index();
    return {};
  }
  RECT BandRect(const TdxTreeListBand* band) {
    TdxGridDrawInfo info;
    Tree->CalcDrawInfo(info);
    if (!Holds(band)) return {};
    for (const TdxGridBandDrawInfo& b : info.BandsInfo)
      if (b.Index == band->VisibleIndex()) return b.BandRect;
    ADD_FAILURE() << "no band " << band->Index();
    return {};
  }
  POINT Cell(TdxTreeListNode* node, int visibleColumn) {
    return Screen(Centre(Tree->CellRect(node, visibleColumn)).x - 15, Centre(Tree->CellRect(node, visibleColumn)).y);
  }
  POINT BoxItem(TdxCustomizingListBox* list) {
    list->SetItemIndex(0);
    const RECT item = list->ItemRect(0);
    return list->ClientToScreen(POINT{item.left + 10, item.top + 2});
  }
  POINT BoxCentre() {
    RECT box = Tree->CustomizingForm()->ClientRect();
    MapWindowPoints(Tree->CustomizingForm()->Handle(), nullptr, reinterpret_cast<POINT*>(&box), 2);
    return Centre(box);
  }

  // Presses at From and moves past the drag threshold, then to To, and lets go.
  // Drags of one row's cells start three pixels apart by turns, so that a
  // press is never the second of a double click and waits for none.
  static void Drag(POINT from, POINT to, bool release = true) {
    static bool aside = false;
    aside = !aside;
    if (aside) from.y += 3;
    testsupport::MoveMouseTo(from);
    testsupport::WaitOutDoubleClick();
    testsupport::MouseDown();
    testsupport::MoveMouseTo(POINT{from.x + (to.x >= from.x ? 8 : -8), from.y + (to.y > from.y ? 8 : 0)});
    testsupport::MoveMouseTo(POINT{(from.x + to.x) / 2, (from.y + to.y) / 2});
    testsupport::MoveMouseTo(to);
    if (release) testsupport::MouseUp();
  }
  void Keyboard() {
    if (TreeGone()) return;
    HWND target = Tree->InplaceEditor() && Tree->InplaceEditor()->HandleAllocated() &&
                          IsWindowVisible(Tree->InplaceEditor()->Handle())
                      ? Tree->InplaceEditor()->Handle()
                      : Tree->Handle();
    // Keys reach the focus of the foreground window only: a form freed by the
    // cell before may have taken the activation with it.
    if (GetFocus() != target || GetForegroundWindow() != GetAncestor(target, GA_ROOT))
      testsupport::TakeKeyboard(target);
  }
  void Key(WORD key, std::initializer_list<WORD> modifiers = {}) {
    if (TreeGone()) return;
    Keyboard();
    testsupport::PressKey(key, modifiers);
  }

  // The state an action starts from, set before the handler is hung.
  void Prepare(TAct act) {
    switch (act) {
      case TAct::Expand: Parent->SetExpanded(false); [[fallthrough]];
      case TAct::Collapse: Tree->SetFocusedNode(Parent); break;
      case TAct::CollapseAboveTop:
        Tree->SetFocusedNode(Parent);
        Tree->SetTopIndex(1);
        break;
      case TAct::ClickHover: Tree->SetFocusedNode(Top[3]); break;
      case TAct::HeaderFromBox: case TAct::BandFromBox:
        // A drag from the box needs its column (band) hidden there and the box open.
        if (!(FRow.Setup & kBox)) {
          if (act == TAct::BandFromBox)
            Bands[1]->SetVisible(false);
          else
            Target()->SetVisible(false);
          Tree->ColumnsCustomizing();
        }
        break;
      case TAct::DeleteKey:
        Tree->OnKeyUp = [this](TObject*, WORD& key, TShiftState) {
          if (key == VK_DELETE && Tree->FocusedNode()) delete Tree->FocusedNode();
        };
        break;
      case TAct::ShiftDown:
        Tree->ClearSelection();
        Top[2]->SetSelected(true);
        break;
      default: Top[5]->SetSelected(true); break;
    }
    RunPosted();
    UpdateWindow(Tree->Handle());
  }

  void Drive(TAct act) {
    testsupport::TUserHand hand;
    switch (act) {
      case TAct::Down: Key(VK_DOWN); break;
      case TAct::ShiftDown:
        // Shift held while Down is handled: the list reads the key's state as it handles it.
        Keyboard();
        testsupport::KeyDown(VK_SHIFT);
        testsupport::PressKey(VK_DOWN);
        testsupport::KeyUp(VK_SHIFT);
        break;
      case TAct::ClickCell: testsupport::ClickAt(Cell(Top[4], 1)); break;
      case TAct::Right: Key(VK_RIGHT); break;
      case TAct::Collapse: case TAct::CollapseAboveTop: Key(VK_SUBTRACT); break;
      case TAct::Expand: Key(VK_ADD); break;
      case TAct::Wheel:
        testsupport::MoveMouseTo(Cell(Top[4], 0));
        testsupport::TurnWheel(-1);
        break;
      case TAct::Edit:
        Key(VK_F2);
        if (!TreeGone()) testsupport::TypeText(L"x");
        Key(VK_RETURN);
        break;
      case TAct::DropDown:
        Key(VK_F2);
        Key(VK_F4);
        SettleAndPump();
        Key(VK_ESCAPE);
        break;
      case TAct::Pick:
        Key(VK_F2);
        Key(VK_F4);
        SettleAndPump();
        Key(VK_DOWN);
        Key(VK_RETURN);
        break;
      case TAct::CtrlEnter:
        Key(VK_F2);
        Key(VK_RETURN, {VK_CONTROL});
        break;
      case TAct::Space:
        Key(VK_F2);
        Key(VK_SPACE);
        break;
      case TAct::HeaderClick: testsupport::ClickAt(Screen(Centre(HeaderRect(Target())).x, Centre(HeaderRect(Target())).y)); break;
      case TAct::HeaderDrag: {
        const RECT from = HeaderRect(Target()), past = HeaderRect(Columns[2]);
        Drag(Screen(Centre(from).x, Centre(from).y), Screen(past.right - 8, Centre(past).y));
        break;
      }
      case TAct::HeaderToBox: {
        Tree->ColumnsCustomizing();
        SettleAndPump();
        const RECT from = HeaderRect(Target());
        Drag(Screen(Centre(from).x, Centre(from).y), BoxCentre());
        break;
      }
      case TAct::HeaderFromBox: {
        const POINT item = BoxItem(Tree->CustomizingHeaderListBox());
        const RECT onto = HeaderRect(Columns[0]);
        Drag(item, Screen(onto.right - 5, Centre(onto).y));
        break;
      }
      case TAct::BandClick: {
        const RECT band = BandRect(Bands[1]);
        testsupport::ClickAt(Screen(Centre(band).x, Centre(band).y));
        break;
      }
      case TAct::BandDrag: {
        const RECT from = BandRect(Bands[1]), past = BandRect(Bands[2]);
        Drag(Screen(Centre(from).x, Centre(from).y), Screen(past.right - 8, Centre(past).y));
        break;
      }
      case TAct::BandToBox: {
        Tree->ColumnsCustomizing();
        SettleAndPump();
        const RECT from = BandRect(Bands[1]);
        Drag(Screen(Centre(from).x, Centre(from).y), BoxCentre());
        break;
      }
      case TAct::BandFromBox: {
        Tree->ShowCustomizingPage(true);
        SettleAndPump();
        const POINT item = BoxItem(Tree->CustomizingBandListBox());
        const RECT onto = BandRect(Bands[0]);
        Drag(item, Screen(onto.right - 5, Centre(onto).y));
        break;
      }
      case TAct::SizeColumn: {
        const RECT h = HeaderRect(Target());
        if (!IsRectEmpty(&h)) Drag(Screen(h.right - 1, Centre(h).y), Screen(h.right + 30, Centre(h).y));
        break;
      }
      // The press focuses the cell it lands on: the drag's column is the second, as the other actions'.
      case TAct::NodeDrag: Drag(Cell(Top[4], 1), Cell(Top[6], 1)); break;
      case TAct::Hover: {
        // Both points first: a handler may free the form as the pointer reaches the first.
        const POINT first = Cell(Top[4], 0), second = Cell(Top[4], 1);
        testsupport::MoveMouseTo(first);
        testsupport::MoveMouseTo(second);
        testsupport::PumpFor(50);
        break;
      }
      case TAct::ClickHover:
        testsupport::ClickAt(Cell(Top[3], 1));
        testsupport::PumpUntil([this] { return TreeGone() || !Tree->ClickHoverEditTimerActive(); }, 3000);
        break;
      case TAct::CloseBox:
        Tree->ColumnsCustomizing();
        SettleAndPump();
        if (Tree->CustomizingForm()) {
          testsupport::TakeKeyboard(Tree->CustomizingForm()->Handle());
          testsupport::PressKey(VK_F4, {VK_MENU});
        }
        break;
      case TAct::DeleteKey: Key(VK_DELETE); break;
      case TAct::Rename: Target()->SetName(L"Renamed"); break;
      case TAct::GotoNext: Tree->GotoNext(false); break;
      case TAct::Repaint:
        InvalidateRect(Tree->Handle(), nullptr, TRUE);
        UpdateWindow(Tree->Handle());
        break;
      case TAct::PressTaken: {
        testsupport::MoveMouseTo(Cell(Top[4], 1));
        testsupport::WaitOutDoubleClick();
        testsupport::MouseDown();
        { testsupport::TCaptureTaker taker; }
        testsupport::MouseUp();
        break;
      }
      case TAct::ToolbarCustom:
        Key(VK_F2);
        SettleAndPump();
        if (!TreeGone()) ClickToolbarCustomButton(Tree->InplaceEditor());
        break;
    }
    SettleAndPump();
  }


  // ---- the operation a handler runs
  bool SkipFiring(const TNamed& named) override {
    if (named.Column == Columns[0] || (Bands[0] && named.Column == Bands[0])) return true;
    return false;
  }
  void Act(const TNamed& named) override {
    if (TreeGone()) return;
    switch (Op) {
      case TOp::ClearNodes: Tree->ClearNodes(); break;
      case TOp::DeleteFocused: delete Tree->FocusedNode(); break;
      case TOp::DeleteTop: delete Tree->TopVisibleNode(); break;
      case TOp::DeleteSelection: Tree->DeleteSelection(); break;
      case TOp::DeleteEventNode: delete static_cast<TdxTreeListNode*>(named.Node); break;
      case TOp::DestroyColumns:
        Tree->DestroyColumns();
        if (Bands[0]) Tree->Bands().Clear();
        break;
      case TOp::DeleteEventColumn: delete (named.Column ? named.Column : Target()); break;
      case TOp::DeleteEarlier:
        if (FRow.Setup & kBands)
          delete Bands[0];
        else
          delete Columns[0];
        break;
      case TOp::HideEditor: Tree->HideEditor(); break;
      case TOp::CancelEditor: Tree->CancelEditor(); break;
      case TOp::CloseFree: Form->Close(); break;
      case TOp::Release: Form->Release(); break;
      case TOp::Reenter: FRow.Reenter(*this, named); break;
      case TOp::Raise: RaiseInsideABracket(); break;
      case TOp::Count: break;
    }
  }

  // The brackets the list holds open now, by name ("" when none).
  std::string OpenBrackets() const {
    std::string open;
    const auto add = [&open](bool held, const char* what) {
      if (held) open += (open.empty() ? "" : ", ") + std::string(what);
    };
    const TdxTreeListState state = Tree->State();
    add(Tree->LockUpdate() > 0, "update");
    add(Tree->LockSelection() > 0, "selection");
    add(Tree->LockSorting() > 0, "sorting");
    add(Tree->HandleAllocated() && GetCapture() == Tree->Handle(), "capture");
    add(state == tsColumnDragging || state == tsBandDragging || state == tsNodeDragging || DragObject(), "drag");
    add(Tree->Canvas().HandleAllocated(), "paint");
    return open;
  }
  // Raises at the first firing inside a bracket; firings outside one pass.
  void RaiseInsideABracket() {
    const std::string open = OpenBrackets();
    if (open.empty()) {
      Acted = false;
      return;
    }
    RaisedInside = open;
    throw EHandlerRaised();
  }
  std::string RaisedInside;  // the brackets open when the handler raised

  std::unique_ptr<TImageList> Images;

private:
  const TRow& FRow;
};

// ---- the rows

// A row for the event Member of class C (the class that declares it).
template <class C, class F>
TRow Row(const char* event, F C::*member, TKind kind, unsigned setup, std::vector<TAct> acts, TReenter reenter,
         TOps skip = 0, const char* why = "") {
  using THandler = THandlerOf<F, TdxTreeListNode, TdxTreeListColumn, TdxTreeListBand>;
  TRow row;
  row.Class = ClassName<C>();
  row.Event = event;
  row.Hook = [member](TListCell& cell) {
    C* target = nullptr;
    if constexpr (std::is_base_of_v<TCustomdxTreeList, C>)
      target = static_cast<C*>(cell.Tree);
    else
      target = dynamic_cast<C*>(cell.Target());
    ASSERT_NE(nullptr, target) << "the second column is no " << ClassName<C>();
    target->*member = THandler::Make();
  };
  row.NamesNode = THandler::kNamesNode;
  row.NamesColumn = THandler::kNamesColumn || std::is_base_of_v<TdxTreeListColumn, C>;
  row.Kind = kind;
  row.Setup = setup;
  row.Acts = std::move(acts);
  row.Reenter = std::move(reenter);
  row.Not = skip;
  row.Why = why;
  return row;
}
#define EVENT(Class, Event) #Event, &Class::Event

// The re-entries: the operation an event came from, called from its handler.
const TReenter kRepaint = [](TListCell& c, const TNamed&) { UpdateWindow(c.Tree->Handle()); };
const TReenter kFocusNode = [](TListCell& c, const TNamed& n) {
  c.Tree->SetFocusedNode(n.Node ? static_cast<TdxTreeListNode*>(n.Node) : c.Tree->FocusedNode());
};
const TReenter kCollapse = [](TListCell&, const TNamed& n) {
  if (n.Node) static_cast<TdxTreeListNode*>(n.Node)->Collapse(false);
};
const TReenter kExpand = [](TListCell&, const TNamed& n) {
  if (n.Node) static_cast<TdxTreeListNode*>(n.Node)->Expand(false);
};
const TReenter kTopIndex = [](TListCell& c, const TNamed&) { c.Tree->SetTopIndex(c.Tree->TopIndex()); };
const TReenter kShowEditor = [](TListCell& c, const TNamed&) { c.Tree->ShowEditor(); };
const TReenter kCloseEditor = [](TListCell& c, const TNamed&) { c.Tree->CloseEditor(); };
const TReenter kEditText = [](TListCell& c, const TNamed&) {
  if (c.Tree->State() == tsEditing) c.Tree->SetEditingText(c.Tree->EditingText() + L"y");
};
const TReenter kSelect = [](TListCell& c, const TNamed& n) {
  TdxTreeListNode* node = n.Node ? static_cast<TdxTreeListNode*>(n.Node) : c.Tree->FocusedNode();
  if (node) node->SetSelected(true);
};
const TReenter kSort = [](TListCell& c, const TNamed&) { c.Tree->SortNodes(-1, 1, false); };
const TReenter kColumnClick = [](TListCell& c, const TNamed&) { c.Tree->ColumnClick(c.Target()->Index()); };
const TReenter kBandClick = [](TListCell& c, const TNamed&) { c.Tree->BandClick(c.Bands[1]->VisibleIndex()); };
const TReenter kStartHeaderDrag = [](TListCell& c, const TNamed&) {
  if (c.Tree->State() != tsColumnDragging) c.Tree->StartHeaderDragging(c.Target()->Index());
};
const TReenter kEndHeaderDrag = [](TListCell& c, const TNamed&) {
  if (c.Tree->State() == tsColumnDragging) c.Tree->EndHeaderDragging(true);
};
const TReenter kStartBandDrag = [](TListCell& c, const TNamed&) {
  if (c.Tree->State() != tsBandDragging) c.Tree->StartBandDragging(c.Bands[1]->Index());
};
const TReenter kEndBandDrag = [](TListCell& c, const TNamed&) {
  if (c.Tree->State() == tsBandDragging) c.Tree->EndBandDragging(true);
};
const TReenter kHideHeader = [](TListCell& c, const TNamed&) { c.Tree->HideHeader(c.Target()->Index()); };
const TReenter kShowHeader = [](TListCell& c, const TNamed&) { c.Target()->SetVisible(true); };
const TReenter kHideBand = [](TListCell& c, const TNamed&) { c.Tree->HideBand(c.Bands[1]->Index()); };
const TReenter kShowBand = [](TListCell& c, const TNamed&) { c.Bands[1]->SetVisible(true); };
const TReenter kWidth = [](TListCell& c, const TNamed&) { c.Target()->SetWidth(c.Target()->Width() + 1); };
const TReenter kEndCustomizing = [](TListCell& c, const TNamed&) { c.Tree->EndColumnsCustomizing(); };
const TReenter kLeftCoord = [](TListCell& c, const TNamed&) { c.Tree->SetLeftCoord(c.Tree->LeftCoord()); };
const TReenter kFocusColumn = [](TListCell& c, const TNamed&) { c.Tree->SetFocusedColumn(c.Tree->FocusedColumn()); };
const TReenter kRename = [](TListCell& c, const TNamed&) { c.Target()->SetName(L"Renamed"); };
const TReenter kDropDown = [](TListCell& c, const TNamed&) {
  if (auto* edit = dynamic_cast<TdxInplaceDropDownEdit*>(c.Tree->InplaceEditor())) edit->SetDroppedDown(true);
};
const TReenter kCloseUp = [](TListCell& c, const TNamed&) {
  if (auto* edit = dynamic_cast<TdxInplaceDropDownEdit*>(c.Tree->InplaceEditor())) edit->SetDroppedDown(false);
};
const TReenter kButton = [](TListCell& c, const TNamed&) {
  if (auto* edit = dynamic_cast<TdxInplaceButtonEdit*>(c.Tree->InplaceEditor())) edit->ClickDefaultButton();
};
const TReenter kGotoNext = [](TListCell& c, const TNamed&) { c.Tree->GotoNext(false); };


std::vector<TRow> TreeListRows() {
  using L = TCustomdxTreeList;
  using C = TCustomdxTreeListControl;
  using P = TdxTreeList;
  using K = TKind;
  using A = TAct;
  // Paint-time questions and drawing: one code path, the painter's. A user's
  // key repaints only the rows it changes, never the footers, bands or
  // indicator: the program's repaint of the whole list raises them.
  const std::vector<TAct> paint = {A::Repaint};
  // Row heights are asked again only when the layout changes: the user sizes a column.
  const std::vector<TAct> heights = {A::SizeColumn};
  std::vector<TRow> rows = {
      Row(EVENT(L, OnBeforeSort), K::Text, kSorted, {A::HeaderClick}, kSort),
      Row(EVENT(L, OnBeginDragNode), K::Text, kNodeDrag, {A::NodeDrag}, nullptr),
      Row(EVENT(L, OnCaptureLost), K::Text, 0, {A::PressTaken}, nullptr),
      Row(EVENT(L, OnCanNodeSelected), K::Text, 0, {A::ShiftDown, A::ClickCell}, kSelect),
      Row(EVENT(L, OnChangeColumn), K::Text, 0, {A::Right}, kFocusColumn),
      Row(EVENT(L, OnChangeLeftCoord), K::Text, kWide, {A::Right}, kLeftCoord),
      Row(EVENT(L, OnChangeNode), K::Text, 0, {A::Down, A::ClickCell, A::GotoNext}, kFocusNode),
      Row(EVENT(L, OnChangeTopVisibleNode), K::Text, 0, {A::Wheel, A::CollapseAboveTop}, kTopIndex),
      Row(EVENT(L, OnClickHoverEdit), K::Text, 0, {A::ClickHover}, nullptr),
      Row(EVENT(L, OnCollapsed), K::Text, 0, {A::Collapse}, kCollapse),
      Row(EVENT(L, OnCollapsing), K::Text, 0, {A::Collapse}, kCollapse),
      Row(EVENT(L, OnCompare), K::Text, kSorted, {A::HeaderClick}, kSort),
      // Inside the notice the node is being freed: the list hands out no reference to it (the
      // focused node's is none), and a program's freeing of the node it is told of is refused.
      Row(EVENT(L, OnDeletion), K::Text, 0, {A::DeleteKey}, nullptr),
      Row(EVENT(L, OnEditChange), K::Text, 0, {A::Edit}, kEditText),
      Row(EVENT(L, OnEditValidate), K::Text, 0, {A::Edit}, kCloseEditor),
      Row(EVENT(L, OnEdited), K::Text, 0, {A::Edit}, kCloseEditor),
      Row(EVENT(L, OnEditing), K::Text, 0, {A::Edit}, kShowEditor),
      Row(EVENT(L, OnEndColumnsCustomizing), K::Text, 0, {A::CloseBox}, kEndCustomizing),
      Row(EVENT(L, OnExpanded), K::Text, 0, {A::Expand}, kExpand),
      Row(EVENT(L, OnExpanding), K::Text, 0, {A::Expand}, kExpand),
      Row(EVENT(L, OnGetEditColor), K::Text, 0, {A::Edit}, kShowEditor),
      Row(EVENT(L, OnGetIsHotTrackNode), K::Text, kHotTrack, {A::Hover}, nullptr),
      Row(EVENT(L, OnGetTooltipInfo), K::Text, kTooltips, {A::Hover}, nullptr),
      Row(EVENT(L, OnHotTrackNode), K::Text, kHotTrack, {A::Hover}, nullptr),
      Row(EVENT(L, OnImmediateEdit), K::Text, 0, {A::ClickCell}, nullptr),
      Row(EVENT(L, OnMouseWheelScroll), K::Text, 0, {A::Wheel}, nullptr),
      Row(EVENT(L, OnPostDrawImage), K::Text, kImages, paint, kRepaint),
      Row(EVENT(L, OnSelectedCountChange), K::Text, 0, {A::ShiftDown}, kSelect),
      Row(EVENT(L, OnSelectionChanged), K::Text, 0, {A::ShiftDown, A::ClickCell}, kSelect),
      Row(EVENT(C, OnBandClick), K::Text, kBands, {A::BandClick}, kBandClick),
      Row(EVENT(C, OnCalcRowLineHeight), K::Text, kAutoHeight, heights, kRepaint),
      Row(EVENT(C, OnCanBandDragging), K::Text, kBands, {A::BandDrag}, nullptr),
      Row(EVENT(C, OnCanHeaderDragging), K::Text, 0, {A::HeaderDrag}, nullptr),
      Row(EVENT(C, OnChangedColumnsWidth), K::Text, 0, {A::SizeColumn}, kWidth),
      Row(EVENT(C, OnColumnClick), K::Text, 0, {A::HeaderClick}, kColumnClick),
      Row(EVENT(C, OnColumnMoved), K::Text, 0, {A::HeaderDrag}, kEndHeaderDrag),
      // A paint question (the header's sort glyph), raised as the header paints, not by the click.
      Row(EVENT(C, OnColumnSorted), K::Text, kSorted, {A::HeaderClick}, kRepaint),
      Row(EVENT(C, OnColumnSorting), K::Text, kSorted, {A::HeaderClick}, kColumnClick),
      Row(EVENT(C, OnCustomDraw), K::Text, 0, paint, kRepaint),
      Row(EVENT(C, OnCustomDrawBand), K::Text, kBands, paint, kRepaint),
      Row(EVENT(C, OnCustomDrawCell), K::Text, 0, paint, kRepaint),
      Row(EVENT(C, OnCustomDrawCellWide), K::Text, 0, paint, kRepaint),
      Row(EVENT(C, OnCustomDrawColumnHeader), K::Text, 0, {A::HeaderClick}, kRepaint),
      Row(EVENT(C, OnCustomDrawFooter), K::Text, kFooter, paint, kRepaint),
      Row(EVENT(C, OnCustomDrawFooterNode), K::Text, kRowFooter, paint, kRepaint),
      Row(EVENT(C, OnCustomDrawIndicator), K::Text, kIndicator, paint, kRepaint),
      Row(EVENT(C, OnCustomDrawPreview), K::Text, kPreview, paint, kRepaint),
      Row(EVENT(C, OnCustomDrawPreviewCell), K::Text, kPreview, paint, kRepaint),
      Row(EVENT(C, OnDragEndBand), K::Text, kBands, {A::BandDrag}, kEndBandDrag),
      Row(EVENT(C, OnDragEndHeader), K::Text, 0, {A::HeaderDrag}, kEndHeaderDrag),
      Row(EVENT(C, OnDragOverBand), K::Text, kBands, {A::BandDrag, A::BandFromBox}, nullptr),
      Row(EVENT(C, OnDragOverHeader), K::Text, 0, {A::HeaderDrag}, nullptr),
      Row(EVENT(C, OnEndDragColumn), K::Text, 0, {A::HeaderDrag}, kEndHeaderDrag),
      Row(EVENT(C, OnGetImageIndex), K::Text, kImages, paint, kRepaint),
      Row(EVENT(C, OnGetLevelColor), K::Text, kOutlook, paint, kRepaint),
      Row(EVENT(C, OnGetNodeDragText), K::Text, kNodeDrag, {A::NodeDrag}, nullptr),
      Row(EVENT(C, OnGetSelectedIndex), K::Text, kImages, paint, kRepaint),
      Row(EVENT(C, OnGetStateIndex), K::Text, kImages, paint, kRepaint),
      Row(EVENT(C, OnGetUsedImages), K::Text, kImages, paint, kRepaint),
      Row(EVENT(C, OnHeaderMoved), K::Text, 0, {A::HeaderDrag}, kEndHeaderDrag),
      Row(EVENT(C, OnHideBand), K::Text, kBands, {A::BandToBox}, kHideBand),
      Row(EVENT(C, OnHideHeader), K::Text, 0, {A::HeaderToBox}, kHideHeader),
      Row(EVENT(C, OnIsExistFooterCell), K::Text, kFooter, paint, kRepaint),
      Row(EVENT(C, OnShowBand), K::Text, kBands | kBox, {A::BandFromBox}, kShowBand),
      Row(EVENT(C, OnShowHeader), K::Text, kBox, {A::HeaderFromBox}, kShowHeader),
      Row(EVENT(C, OnStartBandDragging), K::Text, kBands, {A::BandDrag}, kStartBandDrag),
      Row(EVENT(C, OnStartHeaderDragging), K::Text, 0, {A::HeaderDrag}, kStartHeaderDrag),
      Row(EVENT(P, OnGetFooterCellText), K::Text, kRowFooter, paint, kRepaint),
      Row(EVENT(P, OnGetPreviewLineCount), K::Text, kPreview, paint, kRepaint),
      Row(EVENT(P, OnGetPreviewText), K::Text, kPreview, paint, kRepaint),
      Row(EVENT(P, OnGetRowLineCount), K::Text, kAutoHeight, heights, kRepaint),
      Row(EVENT(P, OnIsExistRowFooterCell), K::Text, kRowFooter, paint, kRepaint),
      Row(EVENT(P, OnIsLevelFooter), K::Text, kRowFooter, paint, kRepaint),
      // The columns' own events.
      Row(EVENT(TdxTreeListColumn, OnChange), K::Text, 0, {A::Edit}, kEditText),
      Row(EVENT(TdxTreeListColumn, OnChangeName), K::Text, 0, {A::Rename}, kRename),
      Row(EVENT(TdxTreeListColumn, OnCustomDrawCell), K::Text, 0, paint, kRepaint),
      Row(EVENT(TdxTreeListColumn, OnCustomDrawCellWide), K::Text, 0, paint, kRepaint),
      Row(EVENT(TdxTreeListColumn, OnCustomDrawColumnHeader), K::Text, 0, {A::HeaderClick}, kRepaint),
      Row(EVENT(TdxTreeListColumn, OnCustomDrawInplaceEditor), K::Text, 0, {A::Edit}, kRepaint),
      Row(EVENT(TdxTreeListColumn, OnValidate), K::Text, 0, {A::Edit}, kCloseEditor),
      // The column types' editor events.
      Row(EVENT(TdxTreeListDateColumn, OnDateValidateInput), K::Date, 0, {A::Edit}, kCloseEditor),
      Row(EVENT(TdxTreeListDropDownColumn, OnEditButtonClick), K::Date, 0, {A::DropDown}, kDropDown),
      Row(EVENT(TdxTreeListButtonColumn, OnButtonClick), K::Button, 0, {A::CtrlEnter}, kButton),
      Row(EVENT(TdxTreeListCheckColumn, OnToggleClick), K::Check, 0, {A::Space}, nullptr),
      Row(EVENT(TdxTreeListImageColumn, OnCloseUp), K::Image, 0, {A::Pick}, kCloseUp),
      Row(EVENT(TdxTreeListPickColumn, OnCloseUp), K::Pick, 0, {A::Pick}, kCloseUp),
      Row(EVENT(TdxTreeListHyperLinkColumn, OnStartClick), K::HyperLink, 0, {A::CtrlEnter}, nullptr),
      Row(EVENT(TdxTreeListMRUColumn, OnButtonClick), K::MRU, 0, {A::CtrlEnter}, nullptr),
      // The editor asks for the picture to give only as its value is read; the
      // list takes the editor's picture itself. The custom button sits on the
      // editor's pop-up toolbar.
      Quiet(Row(EVENT(TdxTreeListGraphicColumn, OnAssignPicture), K::Graphic, 0, {}, nullptr, 0, kValueRead),
            testsupport::TQuiet::NotByUser, testsupport::TapOn<&TdxTreeListGraphicColumn::OnAssignPicture>),
      Row(EVENT(TdxTreeListGraphicColumn, OnCustomClick), K::Graphic, kToolbar, {A::ToolbarCustom}, nullptr),
      Row(EVENT(TdxTreeListGraphicColumn, OnGetGraphicClass), K::Graphic, 0, paint, kRepaint),
      Quiet(Row(EVENT(TdxTreeListBlobColumn, OnAssignPicture), K::Blob, 0, {}, nullptr, 0, kValueRead),
            testsupport::TQuiet::NotByUser, testsupport::TapOn<&TdxTreeListBlobColumn::OnAssignPicture>),
      Row(EVENT(TdxTreeListBlobColumn, OnGetGraphicClass), K::Blob, 0, {A::DropDown}, nullptr),
      Row(EVENT(TdxTreeListWrapperColumn, OnGetReferenceColumn), K::Wrapper, 0, paint, kRepaint),
  };
  for (TRow& row : rows)
    if (row.Event == "OnChangeColumn" || row.Event == "OnImmediateEdit" || row.Event == "OnClickHoverEdit" ||
        row.Event == "OnColumnMoved" || row.Event == "OnChangedColumnsWidth")
      row.AboutTarget = true;
  return rows;
}

// The columns that apply to a row and action, with the reason of each that does not.
TOps OpsOf(const TRow& row, TAct act) {
  TOps ops = kAllOps & ~row.Not;
  if (!row.NamesNode) ops &= ~Bit(TOp::DeleteEventNode);
  if (!row.NamesColumn && !row.AboutTarget) ops &= ~Bit(TOp::DeleteEventColumn);
  if (!Edits(act)) ops &= ~(Bit(TOp::HideEditor) | Bit(TOp::CancelEditor));
  if (!row.Reenter) ops &= ~Bit(TOp::Reenter);
  return ops;
}

// ---- the oracle's checks

// Whether Node is one the list holds.
bool Holds(TdxTreeList& tree, const TdxTreeListNode* node) {
  return HoldsNode(node, tree.Count(), [&](int i) { return tree.GetItem(i); },
                   [](TdxTreeListNode* n, int i) { return n->GetItem(i); });
}

// The references the list keeps are to nodes it holds, and the selection reads as it is.
std::string StrayReferences(TdxTreeList& tree) {
  std::string stray;
  const std::pair<const char*, TdxTreeListNode*> refs[] = {
      {"focused", tree.FocusedNode()},     {"top", tree.TopVisibleNode()},
      {"anchor", tree.SelectionAnchor()},  {"drag", tree.DragNode()},
      {"hot-tracked", tree.HotTrackNode()}, {"edited", tree.InplaceNode()},
      {"tooltip", tree.TooltipNode()}};
  for (const auto& [what, node] : refs)
    if (!Holds(tree, node)) stray += std::string(" ") + what;
  for (int i = 0; i < tree.SelectedCount(); ++i)
    if (!Holds(tree, tree.SelectedNodes(i))) stray += " selected";
  if (tree.Count() == 0 && (tree.FocusedNode() || tree.SelectedCount() != 0)) stray += " empty-but-focused";
  return stray;
}

TEST(TreeListEventTable, TheTableHasARowForEveryEventTheHeadersDeclare) {
  std::vector<testsupport::TDeclaredEvent> table;
  const std::vector<TRow> rows = TreeListRows();
  for (const TRow& row : rows) table.push_back({row.Class, row.Event});
  std::vector<testsupport::TDeclaredEvent> listed(kTreeListDeclared);
  std::erase_if(listed, [](const testsupport::TDeclaredEvent& e) { return e.Class.find("Inspector") != std::string_view::npos; });
  EXPECT_EQ("", testsupport::EventTableMismatches(listed, table));
  EXPECT_EQ("", RowClaimMismatches(rows));
  // The rows another table hands its events to, among this table's, drive them through cells.
  for (const testsupport::THandedEvent& handed : testsupport::HandedTo(testsupport::FolderNameOf(__FILE__))) {
    if (handed.Row.find("Inspector") != std::string_view::npos) continue;  // the inspector's
    const bool driven = std::any_of(rows.begin(), rows.end(), [&handed](const TRow& row) {
      return row.Class + "::" + row.Event == handed.Row && !row.Acts.empty();
    });
    EXPECT_TRUE(driven) << handed.Row << ", handed " << handed.Event << ", is no row of this table with cells";
  }
}

// The overrides of the list's classes that raise its events, each with the
// action whose cells drive it through an object of that class.
const std::vector<testsupport::TOverrideRow> kOverrideRows = {
    {"TCustomdxTreeList", "OnBeforeSort", "TdxTreeList", "a header click"},
    {"TCustomdxTreeList", "OnCanNodeSelected", "TdxTreeList", "Shift+Down"},
    {"TCustomdxTreeList", "OnChangeLeftCoord", "TCustomdxTreeListControl", "Right"},
    {"TCustomdxTreeList", "OnChangeLeftCoord", "TdxTreeList", "Right"},
    {"TCustomdxTreeList", "OnChangeTopVisibleNode", "TCustomdxTreeListControl", "'-' under the top row"},
    {"TCustomdxTreeList", "OnChangeTopVisibleNode", "TdxTreeList", "a wheel notch"},
    {"TCustomdxTreeList", "OnEdited", "TCustomdxTreeListControl", "F2, a character, Enter"},
    {"TCustomdxTreeList", "OnEdited", "TdxTreeList", "F2, a character, Enter"},
    {"TCustomdxTreeList", "OnSelectedCountChange", "TCustomdxTreeListControl", "Shift+Down"},
    {"TCustomdxTreeList", "OnSelectedCountChange", "TdxTreeList", "Shift+Down"},
    {"TCustomdxTreeList", "OnSelectionChanged", "TdxTreeList", "a click on a cell"},
};

TEST(TreeListEventTable, EveryOverrideThatRaisesAnEventHasARow) {
  ExpectOverrideRows(kOverrideRows, TreeListRows(), [](TAct act) { return std::string(NameOf(act)); });
}

struct TListCellCase {
  const TRow* Row;
  TAct Act;
  TOp Op;
};

// The cells to run; Open gets those of a fault not mended yet.
std::vector<TListCellCase> ListCells(const std::vector<TRow>& rows, std::vector<TListCellCase>* open = nullptr) {
  std::vector<TListCellCase> cells;
  for (const TRow& row : rows)
    for (TAct act : row.Acts)
      for (int o = 0; o < int(TOp::Count); ++o)
        if (OpsOf(row, act) & Bit(TOp(o))) {
          if (row.Open.Ops() & Bit(TOp(o))) {
            if (open) open->push_back({&row, act, TOp(o)});
          } else {
            cells.push_back({&row, act, TOp(o)});
          }
        }
  return cells;
}

// Runs one cell; answers what went wrong, empty when nothing did.
std::string RunListCell(TStage& stage, const TListCellCase& c) {
  const TRow& row = *c.Row;
  TChecks check;
  testsupport::TFreedObjectWatch watch;
  TErrorCount errors;
  {
    TListCell cell(stage, row, c.Op);
    cell.Prepare(c.Act);
    const std::vector<TObject*> before = cell.DragOrder(c.Act == TAct::BandDrag);
    row.Hook(cell);
    CurrentCell() = &cell;
    HangQuietRecorders();
    testsupport::TRaisers raisers;
    cell.Drive(c.Act);
    CurrentCell() = nullptr;
    check(cell.Heard >= 1, "the event was not raised");
    const std::string unproven =
        testsupport::UnprovenOverrides(ListedOverrides(), kOverrideRows, row.Class, row.Event, NameOf(c.Act), raisers);
    check(unproven.empty(), unproven);
    check(watch.Touches() == 0, "a freed object was touched");
    check(cell.MaxDepth <= 2, "the re-entered operation nested " + std::to_string(cell.MaxDepth) + " deep");
    if (c.Op == TOp::CloseFree || c.Op == TOp::Release) {
      SettleAndPump();
      check(cell.FormFreed, "the form stayed");
    } else if (!cell.TreeGone()) {
      const std::string stray = StrayReferences(*cell.Tree);
      check(stray.empty(), "the list refers to nodes it no longer holds:" + stray);
      if (c.Act == TAct::HeaderDrag || c.Act == TAct::BandDrag) {
        // Nothing but the dragged column (band) moves, and it moves only past the third; a
        // drag whose column a handler deleted, or that a handler's work ended, moves nothing.
        const bool bands = c.Act == TAct::BandDrag;
        const std::vector<TObject*> after = cell.DragOrder(bands);
        std::vector<TObject*> kept;
        for (TObject* object : before)
          if (std::find(after.begin(), after.end(), object) != after.end()) kept.push_back(object);
        TObject* dragged = bands ? static_cast<TObject*>(cell.Bands[1]) : cell.Target();
        TObject* third = bands ? static_cast<TObject*>(cell.Bands[2]) : cell.Columns[2];
        std::vector<TObject*> moved = kept;
        const auto from = std::find(moved.begin(), moved.end(), dragged);
        if (from != moved.end() && std::find(moved.begin(), moved.end(), third) != moved.end()) {
          moved.erase(from);
          moved.insert(std::find(moved.begin(), moved.end(), third) + 1, dragged);
        }
        check(after == kept || after == moved, "the drag moved another column or band than its own");
      }
      // The list paints, takes a key and a click.
      InvalidateRect(cell.Tree->Handle(), nullptr, TRUE);
      UpdateWindow(cell.Tree->Handle());
      cell.Key(VK_UP);
      {
        testsupport::TUserHand hand;
        if (cell.Tree->Count() > 1 && cell.Tree->ColumnCount() > 0)
          testsupport::ClickAt(cell.Cell(cell.Tree->GetItem(1), 0));
        else
          testsupport::ClickAt(cell.Screen(40, 100));
      }
      SettleAndPump();
      check(watch.Touches() == 0, "a freed object was touched after the event");
      const std::string after = StrayReferences(*cell.Tree);
      check(after.empty(), "after the event the list refers to nodes it no longer holds:" + after);
    }
  }
  check(errors.Count == 0, "an error reached the application: " + errors.Last);
  return check.Text;
}

// ---- events raised inside a bracket, under a handler that raises

// The events the list raises while it holds a bracket open (an update, the
// selection, sorting, the mouse's capture, a drag, a paint's context), by the
// user's action, with the brackets open then. Found by searching the library
// for the brackets' openings and the events raised before their close, and
// confirmed by the raising cells, which run every action of every row: one
// raised inside a bracket without an entry here fails, and so does an entry
// whose event comes outside any. A new one gets its entry from that failure.
const TBracketEntry<TAct> kRaisedInsideBrackets[] = {
    {"TCustomdxTreeList::OnBeforeSort", TAct::HeaderClick, "update, selection"},
    {"TCustomdxTreeList::OnBeginDragNode", TAct::NodeDrag, "capture"},
    {"TCustomdxTreeList::OnCanNodeSelected", TAct::ShiftDown, "selection"},
    {"TCustomdxTreeList::OnCanNodeSelected", TAct::ClickCell, "selection, capture"},
    {"TCustomdxTreeList::OnChangeColumn", TAct::Right, "selection"},
    {"TCustomdxTreeList::OnChangeLeftCoord", TAct::Right, "selection"},
    {"TCustomdxTreeList::OnChangeNode", TAct::Down, "selection"},
    {"TCustomdxTreeList::OnChangeNode", TAct::ClickCell, "selection, capture"},
    {"TCustomdxTreeList::OnCollapsed", TAct::Collapse, "update, selection"},
    {"TCustomdxTreeList::OnCollapsing", TAct::Collapse, "update, selection"},
    {"TCustomdxTreeList::OnCompare", TAct::HeaderClick, "update, selection"},
    {"TCustomdxTreeList::OnEdited", TAct::Edit, "selection"},
    {"TCustomdxTreeList::OnEditing", TAct::Edit, "selection"},
    {"TCustomdxTreeList::OnExpanded", TAct::Expand, "update, selection"},
    {"TCustomdxTreeList::OnExpanding", TAct::Expand, "update, selection"},
    {"TCustomdxTreeList::OnGetEditColor", TAct::Edit, "selection"},
    {"TCustomdxTreeList::OnImmediateEdit", TAct::ClickCell, "selection"},
    {"TCustomdxTreeList::OnPostDrawImage", TAct::Repaint, "paint"},
    {"TCustomdxTreeList::OnSelectionChanged", TAct::ShiftDown, "selection"},
    {"TCustomdxTreeList::OnSelectionChanged", TAct::ClickCell, "selection, capture"},
    {"TCustomdxTreeListControl::OnBandClick", TAct::BandClick, "selection"},
    {"TCustomdxTreeListControl::OnCalcRowLineHeight", TAct::SizeColumn, "update, selection"},
    {"TCustomdxTreeListControl::OnCanBandDragging", TAct::BandDrag, "capture"},
    {"TCustomdxTreeListControl::OnCanHeaderDragging", TAct::HeaderDrag, "capture"},
    {"TCustomdxTreeListControl::OnChangedColumnsWidth", TAct::SizeColumn, "selection"},
    {"TCustomdxTreeListControl::OnColumnClick", TAct::HeaderClick, "selection"},
    {"TCustomdxTreeListControl::OnColumnMoved", TAct::HeaderDrag, "selection"},
    {"TCustomdxTreeListControl::OnColumnSorted", TAct::HeaderClick, "capture, paint"},
    {"TCustomdxTreeListControl::OnColumnSorting", TAct::HeaderClick, "selection"},
    {"TCustomdxTreeListControl::OnCustomDraw", TAct::Repaint, "paint"},
    {"TCustomdxTreeListControl::OnCustomDrawBand", TAct::Repaint, "paint"},
    {"TCustomdxTreeListControl::OnCustomDrawCell", TAct::Repaint, "paint"},
    {"TCustomdxTreeListControl::OnCustomDrawCellWide", TAct::Repaint, "paint"},
    {"TCustomdxTreeListControl::OnCustomDrawColumnHeader", TAct::HeaderClick, "capture, paint"},
    {"TCustomdxTreeListControl::OnCustomDrawFooter", TAct::Repaint, "paint"},
    {"TCustomdxTreeListControl::OnCustomDrawFooterNode", TAct::Repaint, "paint"},
    {"TCustomdxTreeListControl::OnCustomDrawIndicator", TAct::Repaint, "paint"},
    {"TCustomdxTreeListControl::OnCustomDrawPreview", TAct::Repaint, "paint"},
    {"TCustomdxTreeListControl::OnCustomDrawPreviewCell", TAct::Repaint, "paint"},
    {"TCustomdxTreeListControl::OnDragEndBand", TAct::BandDrag, "selection"},
    {"TCustomdxTreeListControl::OnDragEndHeader", TAct::HeaderDrag, "selection"},
    {"TCustomdxTreeListControl::OnDragOverBand", TAct::BandDrag, "capture, drag"},
    {"TCustomdxTreeListControl::OnDragOverBand", TAct::BandFromBox, "drag"},
    {"TCustomdxTreeListControl::OnDragOverHeader", TAct::HeaderDrag, "capture, drag"},
    {"TCustomdxTreeListControl::OnEndDragColumn", TAct::HeaderDrag, "selection"},
    {"TCustomdxTreeListControl::OnGetImageIndex", TAct::Repaint, "paint"},
    {"TCustomdxTreeListControl::OnGetLevelColor", TAct::Repaint, "paint"},
    {"TCustomdxTreeListControl::OnGetNodeDragText", TAct::NodeDrag, "capture"},
    {"TCustomdxTreeListControl::OnGetSelectedIndex", TAct::Repaint, "paint"},
    {"TCustomdxTreeListControl::OnGetStateIndex", TAct::Repaint, "paint"},
    {"TCustomdxTreeListControl::OnGetUsedImages", TAct::Repaint, "paint"},
    {"TCustomdxTreeListControl::OnHeaderMoved", TAct::HeaderDrag, "selection"},
    {"TCustomdxTreeListControl::OnHideBand", TAct::BandToBox, "selection"},
    {"TCustomdxTreeListControl::OnHideHeader", TAct::HeaderToBox, "selection"},
    {"TCustomdxTreeListControl::OnIsExistFooterCell", TAct::Repaint, "paint"},
    {"TCustomdxTreeListControl::OnStartBandDragging", TAct::BandDrag, "capture, drag"},
    {"TCustomdxTreeListControl::OnStartHeaderDragging", TAct::HeaderDrag, "capture, drag"},
    {"TdxTreeList::OnGetFooterCellText", TAct::Repaint, "paint"},
    {"TdxTreeList::OnGetPreviewLineCount", TAct::Repaint, "paint"},
    {"TdxTreeList::OnGetPreviewText", TAct::Repaint, "paint"},
    {"TdxTreeList::OnGetRowLineCount", TAct::SizeColumn, "capture"},
    {"TdxTreeList::OnIsExistRowFooterCell", TAct::Repaint, "paint"},
    {"TdxTreeList::OnIsLevelFooter", TAct::Repaint, "paint"},
    {"TdxTreeListColumn::OnCustomDrawCell", TAct::Repaint, "paint"},
    {"TdxTreeListColumn::OnCustomDrawCellWide", TAct::Repaint, "paint"},
    {"TdxTreeListColumn::OnCustomDrawColumnHeader", TAct::HeaderClick, "capture, paint"},
    {"TdxTreeListColumn::OnCustomDrawInplaceEditor", TAct::Edit, "selection"},
    {"TdxTreeListGraphicColumn::OnGetGraphicClass", TAct::Repaint, "paint"},
    {"TdxTreeListWrapperColumn::OnGetReferenceColumn", TAct::Repaint, "paint"},
    // The update that writes an edit back re-sorts as it ends.
    {"TCustomdxTreeList::OnCompare", TAct::Edit, "update, selection"},
};

// Actions only the raising column takes, with what they need first: an edit
// of the sorted column, whose update re-sorts as it ends.
struct TBracketAct {
  const char* Event;
  TAct Act;
  unsigned Setup;
  std::function<void(TListCell&)> Before;
};

const TBracketAct kBracketActs[] = {
    {"OnCompare", TAct::Edit, kSorted,
     [](TListCell& c) {
       c.Tree->SetOptionsEx(c.Tree->OptionsEx() | OptionBit(aoAutoSortRefresh));
       c.Target()->SetSorted(csUp);
     }},
};

// Raising cells of a fault not mended yet: listed by the run, not run.
const std::vector<TBracketEntry<TAct>> kOpenRaises = {};

struct TRaiseCase {
  TRow Row;
  TAct Act;
  std::function<void(TListCell&)> Before;
};

std::vector<TRaiseCase> RaiseCases(const std::vector<TRow>& rows, std::vector<std::string>* open) {
  std::vector<TRaiseCase> cases;
  for (const TRow& row : rows) {
    for (TAct act : row.Acts)
      if (auto fault = std::find_if(kOpenRaises.begin(), kOpenRaises.end(),
                                    [&](const TBracketEntry<TAct>& e) { return e.Act == act && row.Event == e.Event; });
          fault != kOpenRaises.end())
        open->push_back(row.Class + "::" + row.Event + " by " + NameOf(act) + ": " + fault->Brackets);
      else
        cases.push_back({row, act, nullptr});
    for (const TBracketAct& extra : kBracketActs)
      if (row.Event == extra.Event) {
        TRaiseCase c{row, extra.Act, extra.Before};
        c.Row.Setup |= extra.Setup;
        c.Row.Acts = {extra.Act};
        cases.push_back(std::move(c));
      }
  }
  return cases;
}

// Actions the program runs rather than the user: the error comes back to it.
bool ByTheProgram(TAct act) { return act == TAct::Rename || act == TAct::GotoNext; }

// After a raise: the user's click on another row moves the focus and tells it.
void CheckTheNextClicks(TListCell& cell, TChecks& check) {
  TdxTreeList& tree = *cell.Tree;
  if (tree.State() == tsEditing) cell.Key(VK_ESCAPE);
  tree.SetTopIndex(0);
  tree.SetLeftCoord(0);
  RunPosted();
  UpdateWindow(tree.Handle());
  int changed = 0;
  tree.OnChangeNode = [&changed](TObject*, TdxTreeListNode*, TdxTreeListNode*) { ++changed; };
  TdxTreeListNode* first = tree.TopVisibleNode() ? tree.GetNextVisible(tree.TopVisibleNode()) : nullptr;
  if (first == tree.FocusedNode()) first = tree.GetNextVisible(first);
  if (!first || !tree.GetNextVisible(first)) {
    check(false, "no rows left to click");
    return;
  }
  {
    testsupport::TUserHand hand;
    testsupport::WaitOutDoubleClick();
    testsupport::ClickAt(cell.Cell(first, 0));
    SettleAndPump();
    check(tree.FocusedNode() == first && changed >= 1, "the next click did not move the focus, or told nothing");
  }
  tree.OnChangeNode = nullptr;
}

// Runs one raising cell; answers what went wrong, empty when nothing did.
std::string RunRaiseCell(TStage& stage, const TRaiseCase& c) {
  const TRow& row = c.Row;
  TChecks check;
  testsupport::TFreedObjectWatch watch;
  TErrorCount errors;
  const TBracketEntry<TAct>* listed = ListedInsideBrackets(kRaisedInsideBrackets, row.Class, row.Event, c.Act);
  TListCell cell(stage, row, TOp::Raise);
  cell.Prepare(c.Act);
  if (c.Before) {
    c.Before(cell);
    RunPosted();
    UpdateWindow(cell.Tree->Handle());
  }
  row.Hook(cell);
  const int canvasLocks = cell.Tree->Canvas().LockCount();
  CurrentCell() = &cell;
  bool atCaller = false;
  try {
    HangQuietRecorders();
    cell.Drive(c.Act);
  } catch (const EHandlerRaised&) {
    atCaller = true;
  }
  CurrentCell() = nullptr;
  SettleAndPump();
  check(cell.Heard >= 1, "the event was not raised");
  if (!CheckRaised(check, cell.RaisedInside, listed, errors, atCaller, ByTheProgram(c.Act), cell.OpenBrackets()))
    return check.Text;
  check(watch.Touches() == 0, "a freed object was touched");
  check(cell.Tree->Canvas().LockCount() == canvasLocks, "the canvas is still locked");
  CheckTheNextClicks(cell, check);
  check(watch.Touches() == 0, "a freed object was touched after the event");
  check(errors.Count == errors.Raised, "the next clicks raised: " + errors.Last);
  return check.Text;
}

TEST(TreeListEventTable, EveryEventRaisedInsideABracketUnderAHandlerThatRaises) {
  const std::vector<TRow> rows = TreeListRows();
  std::vector<std::string> open;
  const std::vector<TRaiseCase> cases = RaiseCases(rows, &open);
  std::unique_ptr<TStage> stage;
  const auto name = [&](int i) {
    const TRaiseCase& c = cases[std::size_t(i)];
    return c.Row.Class + "::" + c.Row.Event + " by " + NameOf(c.Act) + ", " + NameOf(TOp::Raise);
  };
  const int failed = RunAndReport(
      __FILE__, "TreeListEventTable.EveryEventRaisedInsideABracketUnderAHandlerThatRaises", int(cases.size()),
      [&](int i) {
        if (!stage) stage = std::make_unique<TStage>(SIZE{560, 420});
        return RunRaiseCell(*stage, cases[std::size_t(i)]);
      },
      name, QuietRowsOf(rows));
  if (failed < 0) return;
  std::printf("tree list, raising handlers: %d cells run, %d failed; %d events listed as raised inside a bracket; "
              "%d cells of faults not mended yet:\n",
              int(cases.size()), failed, int(std::size(kRaisedInsideBrackets)), int(open.size()));
  for (const std::string& cell : open) std::printf("  %s\n", cell.c_str());
}

std::string NameOf(const TListCellCase& c) {
  return c.Row->Class + "::" + c.Row->Event + " by " + NameOf(c.Act) + ", " + NameOf(c.Op);
}

TEST(TreeListEventTable, EveryEventUnderEachOfTheLibrarysOperations) {
  const std::vector<TRow> rows = TreeListRows();
  std::vector<TListCellCase> open;
  const std::vector<TListCellCase> cells = ListCells(rows, &open);
  std::unique_ptr<TStage> stage;
  const int failed = RunAndReport(
      __FILE__, "TreeListEventTable.EveryEventUnderEachOfTheLibrarysOperations", int(cells.size()),
      [&](int i) {
        if (!stage) stage = std::make_unique<TStage>(SIZE{560, 420});
        return RunListCell(*stage, cells[std::size_t(i)]);
      },
      [&](int i) { return NameOf(cells[std::size_t(i)]); }, QuietRowsOf(rows));
  if (failed < 0) return;
  std::printf("tree list: %d rows, %d cells run, %d failed; %d cells of faults not mended yet:\n", int(rows.size()),
              int(cells.size()), failed, int(open.size()));
  for (const TListCellCase& c : open) std::printf("  %s: %s\n", NameOf(c).c_str(), c.Row->Open.Why(c.Op));
}

}  // namespace
}  // namespace treelistevents_test
