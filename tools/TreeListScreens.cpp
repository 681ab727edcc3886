// Renders the tree list's drawing routines, painted lists, the customizing
// form and an incremental search into PNG files; first header cells in
// the three looks (plain, pushed, with sort marks, with a drop-down button in
// its three states), the tree buttons of both kinds, and the indicator glyphs;
// then the mouse at work (a header and a band on the move with drag image and
// drop arrows, a band sizing line, a hot-tracked cell's tooltip, the
// mouse-scroll marker) and open editors (a dropped-down pick list, a check box);
// a column fitted by a double click on its edge above row footers.
#include <array>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "EditorSteps.h"
#include "ScreenshotImages.h"
#include "ScreenshotProgram.h"
#include "../tests/support/PointParam.h"
#include "ComCtrls.h"
#include "TreeListCustomize.h"
#include "TreeListMouse.h"
#include "TreeListPublished.h"
#include "TreeListSteps.h"
#include "dxTLClms.h"

#include "Forms.h"
#include "ImageLists.h"

using namespace tvk;

namespace {

// The element type and count are deduced from the expanded lists, so both macros have to yield
// steps of one type, and the comma between them has to come from the macros themselves.
constexpr std::array kScreenSteps = {TVK_EDITORS_CLASSIC_STEPS TVK_TREELIST_STEPS};

// One sample of the header sheet. The fields go to DrawHeaderCell unchanged, and main draws the
// sample once for each of the three looks.
struct THeaderLook {
  const wchar_t* Caption;
  bool Pushed;
  TdxTreeListColumnSort Sorted;
  // 0 for the samples without a drop-down button. The samples captioned Normal, Hot and Pressed
  // use 1, 3 and 7, each value keeping the bits of the one before it.
  int DropDownState;
};

// Main loops over these with a literal 7 and sizes its bitmap with the same 7, so adding or
// removing an entry means changing both places there.
const THeaderLook kHeaders[] = {
    {L"Name", false, csNone, 0},   {L"Pushed", true, csNone, 0},  {L"Sort up", false, csUp, 0},
    {L"Sort down", false, csDown, 0}, {L"Normal", false, csNone, 1}, {L"Hot", false, csNone, 3},
    {L"Pressed", false, csNone, 7},
};

// Main puts 4 pixels between cells and 6 between rows. Seven cells therefore take 7 * (96 + 4) =
// 700 pixels, plus 20 for the margins.
constexpr int kCellWidth = 96, kCellHeight = 20;

// A tree list with two bands and a fixed one, answered from small arrays.
class TScreenTree : public TCustomdxTreeList {
public:
  explicit TScreenTree(TComponent* owner) : TCustomdxTreeList(owner) {}
  // Called here because the overrides and Selection still exist in this destructor's body. Once
  // the base destructor runs, virtual calls no longer reach this class.
  ~TScreenTree() override { PrepareDestroy(); }
  // The selection that IsNodeSelected reports. It holds plain pointers that are compared but not
  // followed or owned, and PaintTreeShot fills it directly.
  std::set<const TdxTreeListNode*> Selection;
  TdxTreeListNode* CreateNode() override { return new TdxTreeListNode(this); }
  int GetNodeStateIndex(const TdxTreeListNode*) override { return -1; }
  int GetNodeImageIndex(const TdxTreeListNode*) override { return -1; }
  int GetNodeSelectedIndex(const TdxTreeListNode*) override { return -1; }
  // Matches the header cells of the three bands: 2 + 2 + 1 = 5, numbered 0 to 4 by
  // GetHeaderAbsoluteIndex.
  int GetValueCount() override { return 5; }
  int GetVisibleBandCount() override { return 3; }
  int GetBandCount() override { return 3; }
  // The last of the three bands, the one named "State". It has to stay below GetBandCount.
  int GetFixedRightBandIndex() override { return 2; }
  void GetBandCaption(int band, WideString& text) override {
    static const wchar_t* names[] = {L"Pin", L"Net", L"State"};
    // The band is used as an index without a check, so the array needs as many names as
    // GetBandCount reports.
    text = names[band];
  }
  int GetHeaderRowCount(int) override { return 1; }
  int GetHeaderColCount(int band, int) override { return band == 0 ? 2 : band == 1 ? 2 : 1; }
  // Gives every band two numbers: band 1, col 1 is column 3, and band 2, col 0 is column 4.
  // GetColumnBandIndex and GetColumnColIndex undo this (3 / 2 = 1, 3 % 2 = 1), so the three have
  // to change together.
  int GetHeaderAbsoluteIndex(int band, int, int col) override { return band * 2 + col; }
  int GetColumnBandIndex(int column) override { return column / 2; }
  int GetColumnColIndex(int column) override { return column % 2; }
  int GetColumnWidth(int column) override { return column == 0 ? 110 : 80; }
  int GetColumnMinWidth(int) override { return 20; }
  void GetHeaderCaption(int column, WideString& text) override { text = L"Column " + std::to_wstring(column); }
  bool IsExistFooterCell(int) override { return true; }
  // Row footer cells exist under columns 0 and 1, which are the two columns of band 0.
  bool IsExistRowFooterCell(TdxTreeListNode*, int column, int) override { return column < 2; }
  // Level 0 alone has a footer, so the groups made by the root nodes get one and deeper levels do
  // not.
  bool IsLevelFooter(int level) override { return level == 0; }
  void GetPreviewText(TdxTreeListNode*, WideString& text) override { text = L"A preview line under the row"; }
  bool IsNodeSelected(const TdxTreeListNode* node) override { return Selection.count(node) != 0; }
  bool IsMultiSelect() override { return true; }
  bool IsPaintFocused() override { return true; }
  // Columns paint through their editors in the full control; here the cell's background only.
  void DrawCellValue(HDC dc, const RECT& rect, TdxTreeListCellViewData& cell, int) override {
    // No text is drawn, so the value cells in these pictures stay blank and show just the brush
    // chosen for their state.
    FillRect(dc, &rect, cell.Cell_Brush);
  }
  TdxGridIndicatorKind GetRowIndicatorKind(TdxTreeListNode* node, bool selected) override {
    // Focus is tested before selection. A focused and selected node gets ikMultiArrow, a focused
    // one alone ikArrow, a selected one alone ikMultiDot, and the rest ikNone.
    return node == FocusedNode() ? (selected ? ikMultiArrow : ikArrow) : selected ? ikMultiDot : ikNone;
  }
};

void PaintTreeShot(const std::string& folder, TdxLookAndFeel look, TdxTreeListPaintStyle style, const char* file,
                   const char* what) {
  // The form is not shown. The list paints straight into a bitmap, so the picture does not depend
  // on what covers the screen.
  std::unique_ptr<TForm> form{CreateComponent<TForm>(nullptr, kCreateNew)};
  form->SetBounds(0, 0, 620, 400);
  // Owned by the form passed to the constructor, which frees it, so there is no delete here.
  auto* tree = new TScreenTree(form.get());
  tree->FBorderStyle = TdxBorderStyle::bsNone;
  tree->SetParent(form.get());
  tree->SetBounds(0, 0, 520, 300);
  tree->FShowBands = true;
  tree->FShowGrid = true;
  tree->FShowIndicator = true;
  tree->SetIndicatorWidth(12);
  tree->FShowFooter = true;
  tree->FShowRowFooter = true;
  tree->SetOptions(tree->Options() | OptionBit(aoPreview));
  tree->FPreviewLines = 1;
  // With the automatic line count switched off, the single preview line set above decides the
  // height of the preview.
  tree->SetOptionsEx(tree->OptionsEx() & ~OptionBit(aoAutoCalcPreviewLines));
  tree->SetLookAndFeel(look);
  tree->SetPaintStyle(style);
  // The nodes are added between BeginUpdate and EndUpdate, so the list handles them as one change.
  tree->BeginUpdate();
  for (int i = 0; i < 3; ++i) {
    TdxTreeListNode* parent = tree->Add();
    // Three roots with two children each make nine nodes, and expanding the roots brings the
    // children into view.
    for (int k = 0; k < 2; ++k) parent->AddChild();
    parent->SetExpanded(true);
  }
  tree->EndUpdate();
  TdxTreeListNode* second = tree->GetItem(0)->GetItem(1);
  tree->SetFocusedNode(second);
  // Selection is a plain set, so assigning it tells the list nothing; the LayoutChanged call comes
  // after it for that reason. The second child is both focused and selected and gets the
  // multi-arrow indicator, while the first gets the multi-dot.
  tree->Selection = {tree->GetItem(0)->GetItem(0), second};
  tree->LayoutChanged();
  TBitmap shot;
  shot.SetPixelFormat(TPixelFormat::pf32bit);
  // The same size as the list's bounds. The list has no border, so its client area fills the whole
  // picture.
  shot.SetSize(520, 300);
  TdxGridDrawInfo info;
  // PaintArea draws from the positions computed here, so this has to come after the last change to
  // the list.
  tree->CalcDrawInfo(info);
  tree->PaintArea(info, shot.Canvas());
  SavePng(shot, folder, file, what);
}

// Saves the tree list's client area as the list paints it.
void SaveClientArea(TdxTreeList& tree, const std::string& folder, const char* file, const char* what) {
  TBitmap shot;
  shot.SetPixelFormat(TPixelFormat::pf32bit);
  // A client rectangle starts at 0,0, so its right and bottom are the width and height, without
  // the border.
  const RECT client = tree.ClientRect();
  shot.SetSize(client.right, client.bottom);
  TdxGridDrawInfo info;
  tree.CalcDrawInfo(info);
  tree.PaintArea(info, shot.Canvas());
  SavePng(shot, folder, file, what);
}

// A published tree list: two bands and a band fixed at the right, text and
// mask columns, text nodes painted through the columns' editors, the names
// sorted, two nodes selected and one of them focused.
void PaintPublishedShot(const std::string& folder, TdxLookAndFeel look, const char* file, const char* what) {
  std::unique_ptr<TForm> form{CreateComponent<TForm>(nullptr, kCreateNew)};
  form->SetBounds(0, 0, 620, 300);
  auto* tree = CreateComponent<TdxTreeList>(form.get());
  tree->SetParent(form.get());
  tree->SetBounds(0, 0, 520, 200);
  tree->FShowBands = true;
  tree->FShowGrid = true;
  tree->FShowIndicator = true;
  tree->SetIndicatorWidth(12);
  tree->SetLookAndFeel(look);
  tree->SetOptions(tree->Options() | OptionBit(aoMultiSelect));
  tree->FHideSelection = false;  // the selection shows without the focus
  // A new list already has one band, which is renamed here. The two Add calls then create bands 1
  // and 2, the numbers that the column table below refers to.
  tree->Bands().GetItem(0)->SetCaption(L"Pin");
  tree->Bands().Add()->SetCaption(L"Connection");
  TdxTreeListBand* state = tree->Bands().Add();
  state->SetCaption(L"State");
  state->SetFixed(bfRight);
  struct TColumnLook {
    const wchar_t* Caption;
    int Band, Width;
    bool Mask;
  };
  // The order gives the columns their indices, which the code below relies on: 1 is right-aligned,
  // 0 and 2 are sorted, and the four texts of a row follow the same order.
  const TColumnLook columns[] = {
      {L"Name", 0, 110, false}, {L"Number", 0, 70, false}, {L"Net", 1, 160, false}, {L"Level", 2, 90, true}};
  for (const TColumnLook& c : columns) {
    // The column class is chosen at run time by passing a class reference. The form is the owner
    // of the new column.
    TdxTreeListColumn* column = tree->CreateColumnEx(
        c.Mask ? ComponentClassOf<TdxTreeListMaskColumn>() : ComponentClassOf<TdxTreeListColumn>(), form.get());
    column->SetCaption(c.Caption);
    column->SetBandIndex(c.Band);
    column->SetWidth(c.Width);
    // The cast holds because the same flag chose the mask column class above.
    if (c.Mask) static_cast<TdxTreeListMaskColumn*>(column)->SetEditMask(L"L;1;_");
  }
  tree->Columns(1)->SetAlignment(TAlignment::taRightJustify);
  const wchar_t* rows[][4] = {{L"TDI", L"1", L"JTAG_TDI", L"H"}, {L"TDO", L"2", L"JTAG_TDO", L"L"},
                              {L"TCK", L"3", L"JTAG_TCK", L"H"}, {L"TMS", L"4", L"JTAG_TMS", L"Z"},
                              {L"VCC", L"5", L"+3V3", L"H"}};
  tree->BeginUpdate();
  TdxTreeListNode* group = tree->Add();
  // The group row has text in column 0 alone; the pin rows below it fill all four columns.
  group->SetString(0, L"Port A");
  for (const auto& row : rows) {
    TdxTreeListNode* node = group->AddChild();
    for (int i = 0; i < 4; ++i) node->SetString(i, row[i]);
  }
  group->SetExpanded(true);
  tree->Add()->SetString(0, L"Port B");
  tree->EndUpdate();
  // Sorting is set once the rows exist. The node indices used below are read after it, so they
  // need not follow the order of the rows array.
  tree->Columns(0)->SetSorted(csUp);
  tree->Columns(2)->SetSorted(csDown);
  // Called for its effect and not its result: the list needs a window of its own although the form
  // is not shown.
  tree->Handle();
  tree->SetFocusedNode(group->GetItem(1));
  // The focused node is selected as well, so the picture holds one row that is both focused and
  // selected and one, node 3, that is selected only.
  group->GetItem(1)->SetSelected(true);
  group->GetItem(3)->SetSelected(true);
  tree->LayoutChanged();
  SaveClientArea(*tree, folder, file, what);
}

// A published list whose first column was fitted to its widest text by a double
// click on its header's right edge, with a row footer under each port's last pin.
void PaintBestFitAndRowFooterShot(const std::string& folder, const char* file, const char* what) {
  // The list is driven by messages sent to its window while the form stays hidden, then painted
  // into a bitmap by SaveClientArea.
  std::unique_ptr<TForm> form{CreateComponent<TForm>(nullptr, kCreateNew)};
  form->SetBounds(0, 0, 620, 320);
  auto* tree = CreateComponent<TdxTreeList>(form.get());
  tree->SetParent(form.get());
  tree->SetBounds(0, 0, 520, 240);
  tree->FShowGrid = true;
  tree->SetShowRowFooter(true);
  for (const wchar_t* caption : {L"Pin", L"Net"}) {
    TdxTreeListColumn* column = tree->CreateColumnEx(ComponentClassOf<TdxTreeListColumn>(), form.get());
    column->SetCaption(caption);
    // Narrower than "PA0_JTAG_TDI_alternate" needs, so that the fit done by the double click shows
    // as a change in width.
    column->SetWidth(80);
  }
  // Level 0 alone has row footers, which puts one below the pins of each expanded port.
  tree->OnIsLevelFooter = [](TObject*, int level, bool& exists) { exists = level == 0; };
  tree->OnIsExistRowFooterCell = [](TObject*, TdxTreeListNode*, TdxTreeListColumn* column, int, bool& exists) {
    // Just the "Net" column, index 1, has a footer cell; under "Pin" the footer row stays empty.
    exists = column->Index() == 1;
  };
  tree->OnGetFooterCellText = [](TObject*, TdxTreeListNode* node, TdxTreeListColumn*, int, WideString& text) {
    // Counts the siblings of the node through its parent. A pin under "Port A" has a parent with
    // two children and gives "2 pins"; a root node has no parent and gives "0 pins".
    text = std::to_wstring(node->Parent() ? node->Parent()->Count() : 0) + L" pins";
  };
  const wchar_t* ports[][3] = {{L"Port A", L"PA0_JTAG_TDI_alternate", L"PA1"}, {L"Port B", L"PB0", L"PB1_SWO"}};
  tree->BeginUpdate();
  for (const auto& port : ports) {
    TdxTreeListNode* group = tree->Add();
    group->SetString(0, port[0]);
    // Entry 0 is the port's own caption, so the pins start at 1 and their nets read "net 1" and
    // "net 2".
    for (int i = 1; i < 3; ++i) {
      TdxTreeListNode* pin = group->AddChild();
      pin->SetString(0, port[i]);
      pin->SetString(1, L"net " + std::to_wstring(i));
    }
    group->SetExpanded(true);
  }
  tree->EndUpdate();
  // The window has to exist before its layout is computed and before messages can be sent to it.
  tree->Handle();
  TdxGridDrawInfo info;
  tree->CalcDrawInfo(info);
  // A reference into info, which therefore has to outlive it.
  const RECT& header = info.HeadersInfo.at(0).HeaderRect;
  // One pixel inside the right edge, halfway down the header. The right side of a rectangle is
  // exclusive, so header.right itself would already lie outside.
  const LPARAM edge = MAKELPARAM(header.right - 1, (header.top + header.bottom) / 2);
  // Windows reports a double click as down, up, double click, up, and the same order is sent here.
  // SendMessageW returns after the window has handled the message, so the column has its new width
  // before the picture is taken.
  SendMessageW(tree->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, edge);
  SendMessageW(tree->Handle(), WM_LBUTTONUP, 0, edge);
  SendMessageW(tree->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, edge);
  SendMessageW(tree->Handle(), WM_LBUTTONUP, 0, edge);
  SaveClientArea(*tree, folder, file, what);
}

// One column of each type, three rows each with the middle one focused, laid
// out side by side; drop-down buttons shown always on the focused row.
void PaintColumnTypesShot(const std::string& folder, TdxLookAndFeel look, const char* file, const char* what) {
  struct TTypeLook {
    const wchar_t* Caption;
    TComponentClass Class;
    const wchar_t* Rows[3];
  };
  // Fifteen entries fill three rows of kPerRow = 5. The sheet's height is fixed for three rows, so
  // a sixteenth entry would land below its bottom edge.
  const TTypeLook types[] = {
      {L"Memo", ComponentClassOf<TdxTreeListMemoColumn>(), {L"First line", L"Second", L"Third"}},
      {L"Drop-down", ComponentClassOf<TdxTreeListDropDownColumn>(), {L"In", L"Out", L"Both"}},
      {L"Date", ComponentClassOf<TdxTreeListDateColumn>(), {L"1/2/2003", L"3/4/2005", L""}},
      {L"Button", ComponentClassOf<TdxTreeListButtonColumn>(), {L"file.hex", L"boot.bin", L""}},
      {L"Check", ComponentClassOf<TdxTreeListCheckColumn>(), {L"True", L"False", L"?"}},
      {L"Image", ComponentClassOf<TdxTreeListImageColumn>(), {L"a", L"b", L"c"}},
      {L"Spin", ComponentClassOf<TdxTreeListSpinColumn>(), {L"12", L"-3", L"0"}},
      {L"Pick", ComponentClassOf<TdxTreeListPickColumn>(), {L"High", L"Low", L"Z"}},
      {L"Calculator", ComponentClassOf<TdxTreeListCalcColumn>(), {L"3.25", L"1E3", L""}},
      {L"Hyperlink", ComponentClassOf<TdxTreeListHyperLinkColumn>(), {L"www.example.com", L"", L"mail"}},
      {L"Time", ComponentClassOf<TdxTreeListTimeColumn>(), {L"10:30:00", L"23:59:59", L""}},
      {L"Currency", ComponentClassOf<TdxTreeListCurrencyColumn>(), {L"1234.5", L"-7", L""}},
      {L"MRU", ComponentClassOf<TdxTreeListMRUColumn>(), {L"COM1", L"COM3", L"USB"}},
      {L"Blob", ComponentClassOf<TdxTreeListBlobColumn>(), {L"notes", L"", L"more"}},
      {L"Wrapper", ComponentClassOf<TdxTreeListWrapperColumn>(), {L"plain", L"text", L"cells"}},
  };
  constexpr int kTreeWidth = 150, kTreeHeight = 84, kPerRow = 5;
  TBitmap shot;
  shot.SetPixelFormat(TPixelFormat::pf32bit);
  // Comes to 10 + 5 * 160 = 810 by 10 + 3 * 94 = 292 pixels, with a 10 pixel gap around and
  // between the lists.
  shot.SetSize(10 + kPerRow * (kTreeWidth + 10), 10 + 3 * (kTreeHeight + 10));
  shot.Canvas().Brush().SetColor(clBtnFace);
  shot.Canvas().FillRect(RECT{0, 0, shot.Width(), shot.Height()});
  std::unique_ptr<TForm> form{CreateComponent<TForm>(nullptr, kCreateNew)};
  form->SetBounds(0, 0, 400, 300);
  // Declared after the form so that it is destroyed first. In the other order the form would try
  // to free an owned component that lives on the stack.
  TImageList images(form.get());
  images.SetSize(12, 12);
  for (TColor colour : {clRed, clLime, clBlue}) {
    TBitmap glyph;
    glyph.SetSize(12, 12);
    glyph.Canvas().Brush().SetColor(colour);
    // An 8 by 8 square inside the 12 by 12 glyph, leaving a 2 pixel margin.
    glyph.Canvas().FillRect(RECT{2, 2, 10, 10});
    images.Add(glyph, nullptr);
  }
  for (std::size_t i = 0; i < std::size(types); ++i) {
    const TTypeLook& type = types[i];
    // Every list sits at 0,0 on the same hidden form, one over the other. That does no harm, as
    // each is painted into its own bitmap and then copied to its place on the sheet.
    auto* tree = CreateComponent<TdxTreeList>(form.get());
    tree->SetParent(form.get());
    tree->SetBounds(0, 0, kTreeWidth, kTreeHeight);
    tree->FShowGrid = true;
    tree->SetLookAndFeel(look);
    // Keeps the editors' buttons visible without an open editor, since no editor is opened for
    // these pictures.
    tree->SetOptionsEx(tree->OptionsEx() | OptionBit(aoShowButtonAlways));
    TdxTreeListColumn* column = tree->CreateColumnEx(type.Class, form.get());
    column->SetCaption(type.Caption);
    column->SetWidth(kTreeWidth - 4);
    // Three types need settings of their own before their cells show anything typical; the others
    // are painted with their defaults.
    if (column->Is<TdxTreeListImageColumn>()) {
      auto* image = static_cast<TdxTreeListImageColumn*>(column);
      TStringList values, descriptions;
      // The values and descriptions are matched by position, so "b" goes with "Output". The rows
      // of the image entry in the table use the same three values.
      for (const wchar_t* v : {L"a", L"b", L"c"}) values.Add(v);
      for (const wchar_t* d : {L"Input", L"Output", L"Bidirectional"}) descriptions.Add(d);
      image->SetValues(values);
      image->SetDescriptions(descriptions);
      image->SetImages(&images);
      image->SetShowDescription(true);
    } else if (column->Is<TdxTreeListHyperLinkColumn>()) {
      static_cast<TdxTreeListHyperLinkColumn*>(column)->SetSingleClick(true);
    } else if (column->Is<TdxTreeListCurrencyColumn>()) {
      static_cast<TdxTreeListCurrencyColumn*>(column)->SetDisplayFormat(L"$,0.00");
    }
    for (const wchar_t* text : type.Rows) tree->Add()->SetString(0, text);
    tree->Handle();
    // The middle of the three rows, which shows the focused state between two ordinary ones.
    tree->SetFocusedNode(tree->GetItem(1));
    tree->LayoutChanged();
    TBitmap cell;
    cell.SetPixelFormat(TPixelFormat::pf32bit);
    RECT client = tree->ClientRect();
    cell.SetSize(client.right, client.bottom);
    TdxGridDrawInfo info;
    tree->CalcDrawInfo(info);
    tree->PaintArea(info, cell.Canvas());
    // Entries run from left to right, then down. Entry 7 is in column 2 of row 1, so x = 10 + 2 *
    // 160 = 330 and y = 10 + 94 = 104.
    int x = 10 + int(i % kPerRow) * (kTreeWidth + 10), y = 10 + int(i / kPerRow) * (kTreeHeight + 10);
    BitBlt(shot.Canvas().Handle(), x, y, client.right, client.bottom, cell.Canvas().Handle(), 0, 0, SRCCOPY);
  }
  SavePng(shot, folder, file, what);
}

}  // namespace

// Handles whatever is waiting and returns as soon as the queue is empty, without blocking.
// Painting and activation caused by earlier calls are done by then, so the captures call it first.
void PumpScreenMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// A shown window and its children as the screen holds them.
void CaptureShownWindow(HWND window, const std::string& folder, const char* file, const char* what) {
  PumpScreenMessages();
  // Sends the paint message directly if part of the window is still invalid. The pumping before it
  // settles pending changes, and the pumping after it handles what the painting posted.
  UpdateWindow(window);
  PumpScreenMessages();
  RECT r{};
  // Takes in the frame and caption as well as the client area, in screen coordinates; the bitmap's
  // size is the difference of the edges.
  GetWindowRect(window, &r);
  TBitmap shot;
  shot.SetPixelFormat(TPixelFormat::pf32bit);
  shot.SetSize(r.right - r.left, r.bottom - r.top);
  CopyWindow(window, shot.Canvas(), 0, 0);
  SavePng(shot, folder, file, what);
}

// A shown tree list with bands, hidden bands and headers: the customizing form on
// both pages (flat lists), and the list itself while "TC" is being searched.
void CustomizingAndSearchShots(const std::string& folder) {
  // This form is really shown, because the search and the customizing form are captured from live
  // windows.
  std::unique_ptr<TForm> form{CreateComponent<TForm>(nullptr, kCreateNew)};
  form->SetBounds(40, 40, 560, 320);
  auto* tree = CreateComponent<TdxTreeList>(form.get());
  tree->SetParent(form.get());
  tree->SetBounds(0, 0, 420, 220);
  tree->FShowBands = true;
  tree->FShowGrid = true;
  tree->SetLookAndFeel(lfFlat);
  // Without row selection a single cell can hold the focus, and the search below works in the
  // focused column.
  tree->SetOptions(tree->Options() & ~OptionBit(aoRowSelect));
  tree->SetOptionsEx(tree->OptionsEx() | OptionBit(aoAutoSearch));
  tree->Bands().GetItem(0)->SetCaption(L"Pin");
  tree->Bands().Add()->SetCaption(L"Connection");
  for (const wchar_t* hidden : {L"Package", L"Bank"}) {
    TdxTreeListBand* band = tree->Bands().Add();
    band->SetCaption(hidden);
    // The two hidden bands are what the first page of the customizing form has to list.
    band->SetVisible(false);
  }
  struct TColumnLook {
    const wchar_t* Caption;
    int Band;
    bool Visible;
  };
  // The three invisible columns supply the entries of the headers page; the two visible ones take
  // the texts of the rows below.
  const TColumnLook columns[] = {{L"Name", 0, true},     {L"Net", 1, true},          {L"Number", 0, false},
                                 {L"Direction", 1, false}, {L"Drive strength", 1, false}};
  for (const TColumnLook& c : columns) {
    TdxTreeListColumn* column = tree->CreateColumnEx(ComponentClassOf<TdxTreeListColumn>(), form.get());
    column->SetCaption(c.Caption);
    column->SetBandIndex(c.Band);
    column->SetWidth(180);
    column->SetVisible(c.Visible);
  }
  const wchar_t* rows[][2] = {{L"TDI", L"JTAG_TDI"}, {L"TDO", L"JTAG_TDO"}, {L"TCK", L"JTAG_TCK"},
                              {L"TMS", L"JTAG_TMS"}, {L"VCC", L"+3V3"}};
  for (const auto& row : rows) {
    TdxTreeListNode* node = tree->Add();
    node->SetString(0, row[0]);
    node->SetString(1, row[1]);
  }
  tree->FHideSelection = false;
  form->Show();
  SetForegroundWindow(form->Handle());
  tree->SetFocus();
  // Focus is set on the first row and column 0 before typing, so the search runs over the pin
  // names.
  tree->SetFocusedNode(tree->GetItem(0));
  tree->SetFocusedColumn(0);
  // The characters go straight to the window procedure as WM_CHAR, so no key messages have to be
  // translated. Lower-case "tc" is sent although the row reads "TCK". The last argument is a
  // repeat count of 1.
  for (wchar_t ch : std::wstring(L"tc")) SendMessageW(tree->Handle(), WM_CHAR, ch, 1);
  CaptureShownWindow(tree->Handle(), folder, "treelist_search.png",
                     "an incremental search: \"TC\" typed, the matched part of \"TCK\" highlighted");

  tree->ColumnsCustomizing();
  // Asked for after ColumnsCustomizing, which opens the form.
  TCustomizeForm* window = tree->CustomizingForm();
  // Found by its component name, so renaming the page control in the form would break the step to
  // the second page.
  auto* pages = static_cast<TPageControl*>(window->FindComponent(L"PageControl"));
  // Picks an entry in both lists ahead of the captures, so each page shows a selected item.
  tree->CustomizingBandListBox()->SetItemIndex(0);
  tree->CustomizingHeaderListBox()->SetItemIndex(1);
  SetForegroundWindow(window->Handle());
  CaptureShownWindow(window->Handle(), folder, "treelist_customize_bands.png",
                     "the customizing form, hidden bands (flat look)");
  pages->SetActivePageIndex(1);
  CaptureShownWindow(window->Handle(), folder, "treelist_customize_headers.png",
                     "the customizing form, hidden headers (flat look)");
  // Closes the customizing form while its list still exists, and the pumping then handles the
  // messages this leaves behind.
  tree->EndColumnsCustomizing();
  PumpScreenMessages();
}

// Copies the shown top-level windows of the thread that lie over Area (screen
// coordinates) into Target, the lowest first, each within its window region:
// the forms with their tooltips, pop-ups and markers as they stand on screen.
void CopyThreadWindows(HDC target, const RECT& area, DWORD thread) {
  std::vector<HWND> windows;  // top first
  // The walk starts at the top of the z-order and goes down, so the vector is copied in reverse
  // below to let upper windows cover lower ones.
  for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT))
    if (IsWindowVisible(w) && GetWindowThreadProcessId(w, nullptr) == thread) windows.push_back(w);
  for (auto w = windows.rbegin(); w != windows.rend(); ++w) {
    RECT r{}, both{};
    GetWindowRect(*w, &r);
    if (!IntersectRect(&both, &r, &area)) continue;
    // Saved and restored around each window, so the clipping set for one does not carry over to
    // the next.
    const int saved = SaveDC(target);
    // GetWindowRgn copies into an existing region, so an empty one is created first. It returns
    // ERROR for a window without a region, and that window is copied as a full rectangle.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    if (GetWindowRgn(*w, region) != ERROR) {
      // The region is relative to the window's own corner and has to be moved to the target's
      // coordinates: with the window at x = 100 and the area starting at 60, it shifts by 40.
      OffsetRgn(region, r.left - area.left, r.top - area.top);
      SelectClipRgn(target, region);
    }
    // The window DC takes in the frame and caption, which matches the size taken from
    // GetWindowRect.
    HDC source = GetWindowDC(*w);
    BitBlt(target, r.left - area.left, r.top - area.top, r.right - r.left, r.bottom - r.top, source, 0, 0, SRCCOPY);
    ReleaseDC(*w, source);
    RestoreDC(target, saved);
    // SelectClipRgn works on a copy of the region, so this handle still belongs to the function
    // and has to be deleted.
    DeleteObject(region);
  }
}

// The windows over Rect, with the tree list's move feedback where the screen
// shows it: the drop arrows and the drag image at the cursor.
void CaptureScreen(RECT rect, const std::string& folder, const char* file, const char* what,
                   TCustomdxTreeList* moving = nullptr) {
  PumpScreenMessages();
  TBitmap shot;
  shot.SetPixelFormat(TPixelFormat::pf32bit);
  shot.SetSize(rect.right - rect.left, rect.bottom - rect.top);
  // Gray stays visible wherever none of the thread's windows lie over the area, instead of
  // whatever else is on the screen.
  shot.Canvas().Brush().SetColor(clGray);
  shot.Canvas().FillRect(RECT{0, 0, shot.Width(), shot.Height()});
  HDC dc = shot.Canvas().Handle();
  CopyThreadWindows(dc, rect, GetCurrentThreadId());
  // The arrows and the drag image are drawn on top of the copied windows, so this has to follow
  // CopyThreadWindows. Without a moving list both steps are skipped.
  if (moving && moving->ArrowsShown()) {
    RECT arrows = moving->ArrowsScreenRect();
    // Turns screen coordinates into bitmap coordinates by subtracting the corner of the captured
    // area.
    OffsetRect(&arrows, -rect.left, -rect.top);
    PaintDropArrows(dc, arrows, moving->ArrowsColor());
  }
  if (TDragImageList* images = moving ? moving->DragImageList() : nullptr; images && images->Dragging()) {
    const POINT at = images->DragPosition(), hot = images->DragHotspot();
    // The image's corner is the cursor less the hotspot less the area's origin. With the cursor at
    // 300, a hotspot of 10 and an area starting at 20, it is drawn at 270.
    ImageList_DrawEx(images->Handle(), 0, dc, at.x - hot.x - rect.left, at.y - hot.y - rect.top, 0, 0, CLR_NONE,
                     CLR_NONE, ILD_NORMAL);
  }
  SavePng(shot, folder, file, what);
}

// A shown published tree list with two bands of two columns each on its own form.
struct TShownTree {
  std::unique_ptr<TForm> Form{CreateComponent<TForm>(nullptr, kCreateNew)};
  // Owned by the form, so it is valid as long as Form is.
  TdxTreeList* Tree;
  // More rows than the six pins repeat them (i % 6). The scroll shot asks for 60 so that there is
  // something to scroll.
  explicit TShownTree(int rows = 6) {
    Form->SetBounds(40, 40, 480, 300);
    Tree = CreateComponent<TdxTreeList>(Form.get());
    Tree->SetParent(Form.get());
    Tree->SetAlign(TAlign::alClient);
    Tree->FShowBands = true;
    Tree->FShowGrid = true;
    Tree->SetLookAndFeel(lfFlat);
    Tree->SetOptions(Tree->Options() & ~OptionBit(aoRowSelect));
    Tree->Bands().GetItem(0)->SetCaption(L"Pin");
    Tree->Bands().Add()->SetCaption(L"Connection");
    const wchar_t* captions[] = {L"Name", L"Number", L"Net", L"Direction"};
    for (int i = 0; i < 4; ++i) {
      TdxTreeListColumn* column = Tree->CreateColumnEx(ComponentClassOf<TdxTreeListColumn>(), Form.get());
      column->SetCaption(captions[i]);
      // Columns 0 and 1 go to the first band, 2 and 3 to the second.
      column->SetBandIndex(i / 2);
      column->SetWidth(i == 2 ? 150 : 90);
    }
    const wchar_t* pins[][4] = {{L"TDI", L"12", L"JTAG_TDI", L"In"},   {L"TDO", L"13", L"JTAG_TDO", L"Out"},
                                {L"TCK", L"14", L"JTAG_TCK", L"In"},   {L"TMS", L"15", L"JTAG_TMS", L"In"},
                                {L"VCC", L"1", L"+3V3", L"Power"},     {L"GND", L"2", L"GND", L"Power"}};
    for (int i = 0; i < rows; ++i) {
      TdxTreeListNode* node = Tree->Add();
      for (int k = 0; k < 4; ++k) node->SetString(k, pins[i % 6][k]);
    }
    Form->Show();
    // Topmost keeps windows of other programs from covering the form. The zeros for position and
    // size are ignored because of SWP_NOMOVE and SWP_NOSIZE.
    SetWindowPos(Form->Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    SetForegroundWindow(Form->Handle());
    Tree->SetFocus();
    PumpScreenMessages();
  }
  // The body runs before the members are destroyed, so the form is hidden and its messages handled
  // while the window still exists.
  ~TShownTree() {
    Form->Hide();
    PumpScreenMessages();
  }
  // The form's rectangle on the screen. A positive margin widens it on all sides, for drag images
  // and arrows that reach past the form.
  RECT Screen(int margin = 0) {
    RECT r{};
    GetWindowRect(Form->Handle(), &r);
    InflateRect(&r, margin, margin);
    return r;
  }
  // The cursor goes to the client point and the message follows it.
  void Mouse(UINT msg, POINT p, WPARAM keys) { testsupport::SendAtPointer(Tree->Handle(), msg, p, keys); }
  void Cancel() {
    // Escape comes before the button is released. In the other order the release would drop the
    // dragged header or band, and later shots would start from a changed layout.
    SendMessageW(Tree->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
    Mouse(WM_LBUTTONUP, POINT{0, 0}, 0);
    PumpScreenMessages();
  }
  // Computed afresh on each call. Rectangles from an earlier call may no longer hold after the
  // layout changes, so callers ask again after Cancel.
  TdxGridDrawInfo Info() {
    TdxGridDrawInfo info;
    Tree->CalcDrawInfo(info);
    return info;
  }
  // The first client point along the line from A stepping by D whose hit is Kind.
  POINT Find(POINT a, POINT d, TdxTreeListHitTest kind) {
    // D needs a positive component, or the loop would not reach the control's edge. If no point
    // matches, the start point A is returned, which callers cannot tell from a hit there.
    for (POINT p = a; p.x < Tree->Width() && p.y < Tree->Height(); p.x += d.x, p.y += d.y)
      if (Tree->GetHitInfo(p).hitType == kind) return p;
    return a;
  }
};

POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// A header and a band on the move with their drag images and drop arrows, a band
// sizing line, a hot-tracked cell with its tooltip, and the mouse-scroll marker.
void MoveAndTrackingShots(const std::string& folder) {
  {
    // Each block has its own list, and leaving the block hides it before the next one is shown, so
    // the shots do not affect each other.
    TShownTree t;
    TdxGridDrawInfo info = t.Info();
    const POINT name = Centre(info.HeadersInfo.at(0).HeaderRect);
    const RECT net = info.HeadersInfo.at(2).HeaderRect;
    t.Mouse(WM_LBUTTONDOWN, name, MK_LBUTTON);
    // A short move with the button held begins the drag, as a hand would, before the jump to the
    // target.
    t.Mouse(WM_MOUSEMOVE, POINT{name.x + 10, name.y}, MK_LBUTTON);
    // "Net" is 150 wide, so 20 pixels from its right edge is well into its right half, the side
    // for a drop after it.
    t.Mouse(WM_MOUSEMOVE, POINT{net.right - 20, name.y + 2}, MK_LBUTTON);
    CaptureScreen(t.Screen(20), folder, "treelist_header_move.png",
                  "the \"Name\" header dragged after \"Net\": its drag image and the green drop arrows", t.Tree);
    t.Cancel();

    // Taken again because the drag has been cancelled since the last layout was read.
    info = t.Info();
    const POINT pin = Centre(info.BandsInfo.at(0).BandRect);
    const RECT connection = info.BandsInfo.at(1).BandRect;
    t.Mouse(WM_LBUTTONDOWN, pin, MK_LBUTTON);
    t.Mouse(WM_MOUSEMOVE, POINT{pin.x + 10, pin.y}, MK_LBUTTON);
    t.Mouse(WM_MOUSEMOVE, POINT{connection.right - 30, pin.y + 2}, MK_LBUTTON);
    CaptureScreen(t.Screen(20), folder, "treelist_band_move.png",
                  "the \"Pin\" band dragged after \"Connection\": its drag image and the drop arrows", t.Tree);
    // The same drag goes on, with the button still down. The pointer moves into the cells, 30
    // pixels above their bottom, away from the band panel.
    t.Mouse(WM_MOUSEMOVE, POINT{pin.x, info.CellsRect.bottom - 30}, MK_LBUTTON);
    CaptureScreen(t.Screen(20), folder, "treelist_band_move_remove.png",
                  "the band dragged below its panel: no arrows, the image beside the remove cursor", t.Tree);
    t.Cancel();

    info = t.Info();
    const int bandY = Centre(info.BandsInfo.at(0).BandRect).y;
    // Walks right pixel by pixel from 6 pixels inside the first band's right edge until the hit
    // test reports the band edge, so the width of the sizing zone is not fixed here.
    const POINT edge = t.Find(POINT{info.BandsInfo.at(0).BandRect.right - 6, bandY}, POINT{1, 0}, htBandEdge);
    t.Mouse(WM_LBUTTONDOWN, edge, MK_LBUTTON);
    t.Mouse(WM_MOUSEMOVE, POINT{edge.x + 60, edge.y}, MK_LBUTTON);
    // No list is passed, as there are no arrows or drag image to add; the sizing line is already
    // in the window's own pixels.
    CaptureScreen(t.Screen(), folder, "treelist_band_sizing.png", "the band sizing line (two pixels, inverted)");
    t.Cancel();
  }
  {
    TShownTree t;
    t.Tree->SetOptionsEx(t.Tree->OptionsEx() | OptionBit(aoHotTrack));
    t.Tree->SetOptions(t.Tree->Options() | OptionBit(aoShowTooltips));
    // Longer than the 150 pixel "Net" column can show, so the cell is cut and has a reason for a
    // tooltip.
    t.Tree->GetItem(2)->SetString(2, L"JTAG_TCK through the level shifter to the header");
    t.Tree->GetItem(2)->SetString(0, L"TCK (boundary scan clock)");
    // The pointer visits another cell first and then enters the long one, so the hot cell changes
    // as it does in real use.
    t.Mouse(WM_MOUSEMOVE, Centre(t.Tree->CellRect(t.Tree->GetItem(1), 0)), 0);
    t.Mouse(WM_MOUSEMOVE, Centre(t.Tree->CellRect(t.Tree->GetItem(2), 2)), 0);
    RECT r = t.Screen(10);
    // Extra room on the right, because the tooltip may run past the form's edge.
    r.right += 200;
    CaptureScreen(r, folder, "treelist_hottrack_tooltip.png",
                  "a hot-tracked cell whose cut text shows in a tooltip");
  }
  {
    TShownTree t(60);
    const TdxGridDrawInfo info = t.Info();
    const POINT start = t.Tree->ClientToScreen(Centre(info.CellsRect));
    // The real cursor is placed over the middle of the cells before the mode starts.
    SetCursorPos(start.x, start.y);
    TBitmap shot;
    shot.SetPixelFormat(TPixelFormat::pf32bit);
    const RECT area = t.Screen();
    shot.SetSize(area.right - area.left, area.bottom - area.top);
    // All that the helper thread uses is prepared here and copied into its lambda. From its start
    // until the join, this thread leaves the bitmap alone.
    const HDC target = shot.Canvas().Handle();
    const HWND tree = t.Tree->Handle();
    // Read on the thread that owns the windows; the same call inside the helper would return the
    // helper's own id.
    const DWORD thread = GetCurrentThreadId();
    // The windows are copied while the mode's own loop runs, then the mode ends.
    std::thread taker([=] {
      // Gives MouseScroll on the main thread 300 milliseconds to start and show its marker before
      // the copy is taken.
      Sleep(300);
      CopyThreadWindows(target, area, thread);
      // Posted, not sent, so the helper does not wait for an answer. The loop in MouseScroll picks
      // the message up and ends the mode.
      PostMessageW(tree, WM_LBUTTONDOWN, 0, 0);
    });
    // Does not return until the posted click arrives, so the helper has to be started before it
    // and joined after it. Joining first would take the copy before the mode had begun.
    t.Tree->MouseScroll();
    taker.join();
    SavePng(shot, folder, "treelist_mouse_scroll.png", "the middle-button scroll mode's marker (a vertical bar only)");
  }
}

// A pick column's editor with its list dropped down, and an open check editor.
void OpenEditorShots(const std::string& folder) {
  std::unique_ptr<TForm> form{CreateComponent<TForm>(nullptr, kCreateNew)};
  form->SetBounds(40, 40, 420, 240);
  auto* tree = CreateComponent<TdxTreeList>(form.get());
  tree->SetParent(form.get());
  tree->SetAlign(TAlign::alClient);
  tree->FShowGrid = true;
  tree->SetOptions(tree->Options() & ~OptionBit(aoRowSelect));
  tree->FHideSelection = false;  // the row stays highlighted around the open editor
  TdxTreeListColumn* name = tree->CreateColumnEx(ComponentClassOf<TdxTreeListColumn>(), form.get());
  name->SetCaption(L"Pin");
  name->SetWidth(110);
  // The cast matches the class that was asked for in the same call.
  auto* pick = static_cast<TdxTreeListPickColumn*>(
      tree->CreateColumnEx(ComponentClassOf<TdxTreeListPickColumn>(), form.get()));
  pick->SetCaption(L"Direction");
  pick->SetWidth(130);
  for (const wchar_t* item : {L"In", L"Out", L"Bidirectional", L"Power", L"Unused"}) pick->Items().Add(item);
  auto* check = static_cast<TdxTreeListCheckColumn*>(
      tree->CreateColumnEx(ComponentClassOf<TdxTreeListCheckColumn>(), form.get()));
  check->SetCaption(L"Linked");
  check->SetWidth(80);
  const wchar_t* rows[][3] = {{L"TDI", L"In", L"True"}, {L"TDO", L"Out", L"False"}, {L"TCK", L"In", L"True"},
                              {L"TMS", L"In", L"False"}};
  for (const auto& row : rows) {
    TdxTreeListNode* node = tree->Add();
    for (int k = 0; k < 3; ++k) node->SetString(k, row[k]);
  }
  form->Show();
  SetWindowPos(form->Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  SetForegroundWindow(form->Handle());
  tree->SetFocus();
  RECT area{};
  GetWindowRect(form->Handle(), &area);
  // Adds 60 pixels below the form, as the dropped-down list may hang over its bottom edge.
  area.bottom += 60;

  // The focused node and column choose the cell that ShowEditor opens: here row "TDO", column
  // "Direction".
  tree->SetFocusedNode(tree->GetItem(1));
  tree->SetFocusedColumn(1);
  tree->ShowEditor();
  // The list is dropped down only if the open editor is of the drop-down kind; a null or other
  // editor leaves the cast null and the picture is taken as it stands.
  if (auto* dropDown = dynamic_cast<TdxInplaceDropDownEdit*>(tree->InplaceEditor())) dropDown->SetDroppedDown(true);
  CaptureScreen(area, folder, "treelist_open_dropdown.png", "a pick column's editor open with its list dropped down");
  // Ends the first editor and its list before the focus moves to the check cell.
  tree->CancelEditor();

  tree->SetOptions(tree->Options() | OptionBit(aoMultiSelect));
  tree->SetFocusedNode(tree->GetItem(2));
  tree->SetFocusedColumn(2);
  // Clears what the earlier focus may have left selected, so row 2 is the one selected row around
  // the open editor.
  tree->ClearSelection();
  tree->GetItem(2)->SetSelected(true);
  tree->ShowEditor();
  CaptureScreen(area, folder, "treelist_open_check.png",
                "a check column's editor open (white) on the focused cell of the selected row");
  tree->CancelEditor();
  form->Hide();
  PumpScreenMessages();
}

int main(int argc, char** argv) {
  // The folder comes from RunScreenshotProgram, which also gets the step list; its result becomes
  // the exit code.
  return RunScreenshotProgram(argc, argv, "treelist_screens", kScreenSteps, [](const std::string& folder) {
    TBitmap shot;
    shot.SetPixelFormat(TPixelFormat::pf32bit);
    shot.SetSize(20 + 7 * (kCellWidth + 4), 200);
    TCanvas& canvas = shot.Canvas();
    canvas.Brush().SetColor(clWindow);
    canvas.FillRect(RECT{0, 0, shot.Width(), shot.Height()});
    HDC dc = canvas.Handle();
    // The header routines get the bare DC and not the canvas, so the canvas font is selected into
    // it by hand.
    SelectObject(dc, canvas.Font().Handle());
    // A system colour brush belongs to Windows and must not be deleted.
    HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
    const TdxLookAndFeel looks[] = {lfStandard, lfFlat, lfUltraFlat};
    for (int row = 0; row < 3; ++row)
      for (int i = 0; i < 7; ++i) {
        const THeaderLook& h = kHeaders[i];
        // One row per look, one column per sample. The last cell starts at 10 + 6 * 100 = 610 and
        // the last row at 10 + 2 * 26 = 62, ending at 82, clear of the buttons drawn from 100
        // down.
        int x = 10 + i * (kCellWidth + 4), y = 10 + row * (kCellHeight + 6);
        DrawHeaderCell(dc, RECT{x, y, x + kCellWidth, y + kCellHeight}, face, h.DropDownState, looks[row], 0,
                       nullptr, h.Sorted, TAlignment::taLeftJustify, false, h.Pushed, h.Caption);
      }
    // Tree buttons, expanded and collapsed, and the flat buttons.
    for (int i = 0; i < 2; ++i) {
      // The tree buttons start at 10 and 34, the flat ones 60 pixels further at 70 and 94, so the
      // two pairs do not overlap.
      int x = 10 + i * 24;
      DrawTreeButton(canvas, RECT{x, 100, x + 20, 120}, 110, nullptr, i == 1);
      DrawFlatTreeButton(dc, RECT{x + 60, 100, x + 80, 120}, i == 1);
    }
    // The indicator glyphs, centred in cells of the indicator's width.
    TImageList* images = GetIndicatorImages();
    for (int i = 0; i < images->Count(); ++i) {
      // Cells are 12 wide at steps of 16. Nine of them end at 150 + 8 * 16 + 12 = 290; a tenth
      // would run into the focus frame at 300.
      RECT cell{150 + i * 16, 100, 150 + i * 16 + 12, 120};
      DrawHeaderFrame(dc, cell, face, lfStandard, 0, false);
      DrawImageCentered(canvas, RECT{150 + i * 16, 100, 150 + i * 16 + 12, 120}, images, i);
    }
    RECT focus{300, 100, 400, 120};
    DrawFocusFrame(dc, focus);
    InvertFrame(dc, RECT{420, 100, 520, 120});
    // Saved before the list pictures, which use forms and bitmaps of their own.
    SavePng(shot, folder, "treelist_drawing.png", "header cells, tree buttons and indicator glyphs");
    PaintTreeShot(folder, lfStandard, psStandard, "treelist_standard.png", "a painted tree list, standard look");
    PaintTreeShot(folder, lfFlat, psStandard, "treelist_flat.png", "a painted tree list, flat look");
    // The one call of the three with psOutlook; the first two keep psStandard, so they differ in
    // the look alone.
    PaintTreeShot(folder, lfUltraFlat, psOutlook, "treelist_ultraflat_outlook.png",
                  "a painted tree list, ultra-flat look in the Outlook style");
    PaintPublishedShot(folder, lfStandard, "treelist_published_standard.png",
                       "a published tree list with bands (one fixed), text and mask columns, sort marks and a multi-selection, standard look");
    PaintPublishedShot(folder, lfFlat, "treelist_published_flat.png",
                       "a published tree list with bands (one fixed), text and mask columns, sort marks and a multi-selection, flat look");
    PaintPublishedShot(folder, lfUltraFlat, "treelist_published_ultraflat.png",
                       "a published tree list with bands (one fixed), text and mask columns, sort marks and a multi-selection, ultra-flat look");
    PaintColumnTypesShot(folder, lfStandard, "treelist_column_types_standard.png",
                         "one column of each type with a focused row, standard look");
    PaintColumnTypesShot(folder, lfFlat, "treelist_column_types_flat.png",
                         "one column of each type with a focused row, flat look");
    PaintColumnTypesShot(folder, lfUltraFlat, "treelist_column_types_ultraflat.png",
                         "one column of each type with a focused row, ultra-flat look");
    PaintBestFitAndRowFooterShot(folder, "treelist_bestfit_rowfooter.png",
                                 "a first column fitted by a double click on its edge, and row footers");
    // From here on the forms are really shown and take the foreground, so these shots need a
    // desktop on which windows can be displayed.
    CustomizingAndSearchShots(folder);
    MoveAndTrackingShots(folder);
    OpenEditorShots(folder);
  });
}
