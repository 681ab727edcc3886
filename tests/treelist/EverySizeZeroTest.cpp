// A shown tree list with every size a program can set at 0 at once (bands, columns, indents, row and
// line counts, fonts) under auto width, itself 0 x 0 and then ordinary: see support/EverySizeZero.h.
#include "Application.h"
#include "Forms.h"
#include "PublishedTreeList.h"
#include "support/EverySizeZero.h"

namespace treelist_test {
namespace {

using namespace tvk;

// Three bands, the first fixed at the left and the last at the right, a column in each, three
// levels of nodes.
TdxTreeList* MakeZeroSizedTree(TForm& form) {
  auto* tree = CreateComponent<TdxTreeList>(&form);
  tree->SetParent(&form);
  tree->SetBounds(8, 8, 300, 200);
  while (tree->Bands().Count() < 3) tree->Bands().Add();
  tree->Bands().GetItem(0)->SetFixed(bfLeft);
  tree->Bands().GetItem(2)->SetFixed(bfRight);
  // Band and column indexes run together here, so column 1 (Net) sits in the band that is not
  // fixed; the click below goes to that column.
  for (int band = 0; band < 3; ++band) {
    TdxTreeListColumn* column = tree->CreateColumnEx(ComponentClassOf<TdxTreeListColumn>(), &form);
    column->SetCaption(band == 0 ? L"Pin" : band == 1 ? L"Net" : L"Port");
    column->SetBandIndex(band);
  }
  tree->SetShowBands(true);
  tree->SetShowFooter(true);
  tree->SetShowRowFooter(true);
  tree->SetShowGrid(true);
  tree->SetShowIndicator(true);
  tree->SetOptions(tree->Options() | OptionBit(aoPreview) | OptionBit(aoAutoWidth));
  tree->SetOptionsEx(tree->OptionsEx() | OptionBit(aoRowAutoHeight));
  tree->OnGetPreviewText = [](TObject*, TdxTreeListNode*, WideString& text) { text = L"a preview line"; };
  TdxTreeListNode* top = tree->Add();
  top->SetString(0, L"top");
  // The string goes to the grandchild, since SetString runs on the node the second AddChild
  // returns; the child between them gets no text.
  top->AddChild()->AddChild()->SetString(1, L"grandchild");
  tree->Add()->SetString(0, L"second");
  // The levels below top must be open for their nodes to be rows, which makes four: top, its
  // child, the grandchild and second.
  tree->FullExpand();
  // The zeros go in under one update, once the nodes, columns and options exist, so the list meets
  // them together and not one at a time.
  WithinUpdate(*tree, [&] {
    tree->SetIndicatorWidth(0);
    tree->SetIndent(0);
    tree->SetIndentDesc(0);
    tree->SetFixedBandLineWidth(0);
    tree->SetRowSeparatorLineWidth(0);
    tree->SetMaxRowLineCount(0);
    tree->SetPreviewLines(0);
    tree->SetCustomizingRowCount(0);
    tree->SetDefaultRowHeight(0);
    tree->SetBandMaxRowCount(0);
    tree->SetBandRowCount(0);
    tree->SetHeaderMinRowCount(0);
    tree->SetHeaderPanelMaxRowCount(0);
    tree->SetHeaderPanelRowCount(0);
    for (int i = 0; i < tree->Bands().Count(); ++i) {
      tree->Bands().GetItem(i)->SetWidth(0);
      tree->Bands().GetItem(i)->SetMinWidth(0);
    }
    for (int i = 0; i < tree->ColumnCount(); ++i) {
      tree->Columns(i)->SetWidth(0);
      tree->Columns(i)->SetMinWidth(0);
      tree->Columns(i)->SetHeaderMaxLineCount(0);
    }
    tree->Font().SetHeight(0);
    TFont none;
    none.SetHeight(0);
    tree->SetBandFont(none);
    tree->SetHeaderFont(none);
    tree->SetPreviewFont(none);
  });
  return tree;
}

// Takes the panels, bands and headers from one CalcDrawInfo, then asks CellRect for the cells. A
// cell's name holds only its column, so four nodes and three columns give twelve entries under
// three names.
testsupport::TNamedRects TreeLayout(TControl& control) {
  auto& tree = static_cast<TdxTreeList&>(control);
  TdxGridDrawInfo info;
  tree.CalcDrawInfo(info);
  testsupport::TNamedRects rects{{"bands", info.BandRect},       {"headers", info.HeaderRect},
                                 {"indicator", info.IndicatorRect}, {"cells", info.CellsRect},
                                 {"footer", info.FooterRect}};
  for (const TdxGridBandDrawInfo& band : info.BandsInfo) rects.push_back({"band " + std::to_string(band.Index), band.BandRect});
  for (const TdxGridHeaderDrawInfo& header : info.HeadersInfo)
    rects.push_back({"header " + std::to_string(header.AbsoluteIndex), header.HeaderRect});
  // The loops above still read info, so it is released only here; the cell rectangles below do not
  // use it.
  tree.FreeDrawInfo(info);
  for (TdxTreeListNode* node = tree.TopNode(); node; node = node->GetNext())
    for (int column = 0; column < tree.ColumnCount(); ++column)
      rects.push_back({"cell of column " + std::to_string(column), tree.CellRect(node, column)});
  return rects;
}

// A click on the last node's cell focuses it.
bool ClickFocusesTheLastNode(TControl& control) {
  auto& tree = static_cast<TdxTreeList&>(control);
  // The focus starts on the first node, so a click that does nothing leaves it there and the final
  // comparison fails.
  tree.SetFocusedNode(tree.TopNode());
  TdxTreeListNode* last = tree.TopNode();
  // The loop stops when GetNext gives null, which leaves last on the final node, here the one with
  // the text "second".
  for (TdxTreeListNode* n = last; n; n = n->GetNext()) last = n;
  const RECT cell = tree.CellRect(last, 1);
  // A cell with no area has no point to click, so it counts as a failure.
  if (IsRectEmpty(&cell)) return false;
  testsupport::ClickAt(testsupport::ScreenAt(tree, POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2}));
  return tree.FocusedNode() == last;
}

TEST(TreeListEverySizeZero, ATreeListAtEverySizeZeroLaysOutPaintsAndTakesAClickOnceGrown) {
  testsupport::RunZeroSizesRow({"tree list", [](TForm& form) -> TControl* { return MakeZeroSizedTree(form); },
                                TreeLayout, ClickFocusesTheLastNode});
}

}  // namespace
}  // namespace treelist_test
