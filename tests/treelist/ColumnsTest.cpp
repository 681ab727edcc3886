// Columns: widths, names, header rows and positions, the default layout,
// copying, and a column type's own editor class.
#include "ClassRegistry.h"
#include "PublishedTreeList.h"
#include "TreeListEditors.h"
#include "dxCheckEdit.h"

namespace treelist_test {
namespace {

using tvk::TdxTreeListColumn;

// The steps share one column, so each row starts from the minimum and width the previous row left
// behind. Reordering or inserting rows changes the expected numbers of the rows after it.
TEST(TreeListColumns, WidthFollowsMinWidthAndTheDefaultUntilAssigned) {
  TTreeForm form(1);
  TdxTreeListColumn* column = form.Tree->Columns(0);
  EXPECT_EQ(100, column->Width());
  EXPECT_FALSE(column->IsAssigned(tvk::cvWidth));
  struct Step {
    const char* What;
    int MinWidth, Width;  // -1: leave as it is
    int Expected;
  };
  // Traced: width 5 is raised to the starting minimum of 20, then 60 is taken as given. Minimum 10
  // leaves 60 alone, while minimum 80 lifts it to 80. Minimum -5 is held as 0, so width 3 is
  // accepted. That row uses -5 because -1 would mean no change.
  const Step steps[] = {
      {"below the minimum stores the minimum", -1, 5, 20},
      {"an ordinary width", -1, 60, 60},
      {"lowering the minimum does not widen", 10, -1, 60},
      {"raising it does", 80, -1, 80},
      {"a negative minimum counts as 0", -5, 3, 3},
  };
  for (const Step& step : steps) {
    // The minimum goes in before the width. In the last row, width 3 would otherwise be measured
    // against the old minimum of 80.
    if (step.MinWidth != -1) column->SetMinWidth(step.MinWidth);
    if (step.Width != -1) column->SetWidth(step.Width);
    EXPECT_EQ(step.Expected, column->Width()) << step.What;
  }
  EXPECT_EQ(0, column->MinWidth());
  // Restoring drops the assigned flag as well as the number, so the width reads as the default 100
  // again and not as a stored value that happens to match.
  column->RestoreDefaultWidth();
  EXPECT_EQ(100, column->Width());
  EXPECT_FALSE(column->IsAssigned(tvk::cvWidth));
}

TEST(TreeListColumns, AssignedValuesFollowTheirDefaultsUntilSet) {
  TTreeForm form(1);
  TdxTreeListColumn* column = form.Tree->Columns(0);
  // The tree's colour changes after the column exists, so reading yellow from the column shows
  // that it looks the colour up in the tree and holds no copy from its creation.
  form.Tree->SetColor(tvk::clYellow);
  EXPECT_EQ(tvk::clYellow, column->Color());
  EXPECT_FALSE(column->ColorStored());
  column->SetColor(tvk::clRed);
  EXPECT_TRUE(column->ColorStored());
  column->SetCaption(L"Name");
  EXPECT_EQ(L"Name", column->Caption());
  std::wstring caption;
  column->SetDisableCaption(true);
  form.Tree->GetHeaderCaption(0, caption);
  EXPECT_EQ(L"", caption);
  // One call clears the whole set of assigned flags. The colour then falls back to the tree's
  // current yellow, and the caption is empty again.
  column->RestoreDefaults();
  EXPECT_EQ(0u, column->AssignedValues());
  EXPECT_EQ(tvk::clYellow, column->Color());
  EXPECT_EQ(L"", column->Caption());
}

TEST(TreeListColumns, CreateColumnNamesAfterTheControlSkippingTakenNames) {
  TTreeForm form;
  EXPECT_EQ(L"TLColumn1", form.AddColumn()->Name());
  EXPECT_EQ(L"TLColumn2", form.AddColumn()->Name());
  // This is a plain component, not a column, but it has the same owner as the columns. A generated
  // name must therefore be free among the form's components, not just among the tree's columns.
  auto* other = new tvk::TComponent(form.Form.get());
  other->SetName(L"TLColumn3");
  TdxTreeListColumn* third = form.AddColumn();
  EXPECT_EQ(L"TLColumn4", third->Name());
  // The number in the name and the position drift apart once a name is skipped: TLColumn4 sits at
  // index 2.
  EXPECT_EQ(2, third->Index());
  // The lookup ignores case and searches the tree's columns only, so the component that holds
  // TLColumn3 is not found.
  EXPECT_EQ(third, form.Tree->ColumnByName(L"tlcolumn4"));
  EXPECT_EQ(nullptr, form.Tree->ColumnByName(L"TLColumn3"));
}

TEST(TreeListColumns, RowIndexReadsTheStoredRowWithinTheRowCount) {
  TTreeForm form(4);
  form.Tree->SetHeaderPanelRowCount(4);
  // Column i goes to row i in ascending order, so each row is filled before the next is used and
  // no gap appears that compaction could close.
  for (int i = 0; i < 4; ++i) form.Tree->Columns(i)->SetRowIndex(i);
  form.Tree->SetHeaderPanelRowCount(2);
  TdxTreeListColumn* last = form.Tree->Columns(3);
  // The stored row stays 3 when the count shrinks to 2; only the value read is limited, to the
  // last row, 2 - 1 = 1.
  EXPECT_EQ(3, last->StoredRowIndex());
  EXPECT_EQ(1, last->RowIndex());
  form.Tree->SetHeaderPanelRowCount(4);
  EXPECT_EQ(3, last->RowIndex());  // the user's row comes back
}

TEST(TreeListColumns, EmptyHeaderRowsAreCompacted) {
  TTreeForm form(2);
  form.Tree->SetHeaderPanelRowCount(3);
  // The lock holds compaction back, so the gap at row 1 can be seen before it is closed.
  form.Tree->LockRefreshRowIndexes = 1;
  form.Tree->Columns(1)->SetRowIndex(2);
  EXPECT_EQ(2, form.Tree->Columns(1)->RowIndex());
  form.Tree->LockRefreshRowIndexes = 0;
  // Clearing the lock is a plain assignment, so the refresh is asked for explicitly.
  form.Tree->RefreshRowIndexes();
  EXPECT_EQ(0, form.Tree->Columns(0)->RowIndex());
  EXPECT_EQ(1, form.Tree->Columns(1)->RowIndex());
  // Compaction rewrites the stored row too, unlike a smaller row count, so the old row 2 does not
  // come back later.
  EXPECT_EQ(1, form.Tree->Columns(1)->StoredRowIndex());
  EXPECT_EQ(2, form.Tree->GetHeaderRowCount(0));
}

// A hidden band's rows are closed up as a shown band's are: shown again it has no empty
// header row, whichever rows its columns were put in.
TEST(TreeListColumns, AHiddenBandsRowsAreClosedUpToo) {
  struct TCase {
    int First, Second;  // rows set while the band is hidden
    int ExpectedFirst, ExpectedSecond;
  };
  // Compaction keeps the order of the rows and keeps shared rows shared: 0 and 2 become 0 and 1,
  // while 2 and 2 both become 0.
  const TCase cases[] = {{0, 2, 0, 1}, {2, 2, 0, 0}, {0, 1, 0, 1}, {1, 2, 0, 1}};
  for (const TCase& c : cases) {
    TTreeForm form(3);
    form.Tree->Bands().Add();
    form.Tree->SetHeaderPanelRowCount(3);
    form.Tree->Columns(1)->SetBandIndex(1);
    form.Tree->Columns(2)->SetBandIndex(1);
    form.Tree->Bands().GetItem(1)->SetVisible(false);
    // Both rows must be in place before anything is closed up. With {2, 2}, closing up after the
    // first setter would give rows 1 and 0, and after the second 0 and 1, instead of 0 and 0.
    form.Tree->LockRefreshRowIndexes = 1;
    form.Tree->Columns(1)->SetRowIndex(c.First);
    form.Tree->Columns(2)->SetRowIndex(c.Second);
    form.Tree->LockRefreshRowIndexes = 0;
    form.Tree->RefreshRowIndexes();
    EXPECT_EQ(c.ExpectedFirst, form.Tree->Columns(1)->RowIndex()) << c.First << " " << c.Second;
    EXPECT_EQ(c.ExpectedSecond, form.Tree->Columns(2)->RowIndex()) << c.First << " " << c.Second;
    EXPECT_EQ(c.ExpectedSecond, form.Tree->Columns(2)->StoredRowIndex()) << c.First << " " << c.Second;
    form.Tree->Bands().GetItem(1)->SetVisible(true);
    form.Tree->LayoutChanged();
    // The header queries take a band's position among the visible bands, so the band's own index 1
    // is translated first.
    const int band = form.Tree->Bands().GetVisibleIndex(1);
    for (int r = 0; r < form.Tree->GetHeaderRowCount(band); ++r)
      EXPECT_GT(form.Tree->GetHeaderColCount(band, r), 0) << "row " << r << " of " << c.First << " " << c.Second;
  }
}

TEST(TreeListColumns, ColIndexCountsTheVisibleColumnsOfTheBandAndRow) {
  TTreeForm form(4);
  form.Tree->Columns(1)->SetVisible(false);
  form.Tree->SetHeaderPanelRowCount(2);
  form.Tree->Columns(3)->SetRowIndex(1);
  EXPECT_EQ(0, form.Tree->Columns(0)->ColIndex());
  EXPECT_EQ(0, form.Tree->Columns(1)->ColIndex());  // hidden: the visible ones before it
  // Row 0 shows columns 0 and 2, so column 2 is second there. Column 3 is alone in row 1 and
  // counts from 0 again.
  EXPECT_EQ(1, form.Tree->Columns(2)->ColIndex());
  EXPECT_EQ(0, form.Tree->Columns(3)->ColIndex());
  EXPECT_EQ(2, form.Tree->GetHeaderColCount(0, 0));
  // This is the reverse lookup: band 0, row 0, position 1 leads back to column 2 in the tree's
  // list.
  EXPECT_EQ(2, form.Tree->GetHeaderAbsoluteIndex(0, 0, 1));
  // Moving a column by ColIndex reorders the list.
  form.Tree->Columns(2)->SetColIndex(0);
  EXPECT_EQ(0, form.Tree->Columns(0)->ColIndex());
  // Columns(0) is now the column that used to be Columns(2), so an index taken before such a move
  // may name another column.
  EXPECT_EQ(L"TLColumn3", form.Tree->Columns(0)->Name());
}

TEST(TreeListColumns, HeaderPanelRowCountIsClampedAndEndsTheAutomaticHeight) {
  TTreeForm form;
  // The automatic height is switched on first so that the setter can be seen switching it off. The
  // 9 asked for is cut to 5.
  form.Tree->SetOptionsEx(form.Tree->OptionsEx() | tvk::OptionBit(tvk::aoAutoHeaderPanelHeight));
  form.Tree->SetHeaderPanelRowCount(9);
  EXPECT_EQ(5, form.Tree->HeaderPanelRowCountValue());
  EXPECT_FALSE(form.Tree->IsAutoHeaderPanelHeight());
  EXPECT_TRUE(form.Tree->HeaderPanelRowCountStored());
  EXPECT_FALSE(form.Tree->DefaultLayout());
}

TEST(TreeListColumns, DefaultLayoutKeepsOnePlainBand) {
  TTreeForm form(2);
  EXPECT_EQ(1, form.Tree->Bands().Count());
  EXPECT_TRUE(form.Tree->DefaultLayout());
  form.Tree->Bands().Add();
  // A second band ends the default layout even before a column is placed in it.
  EXPECT_FALSE(form.Tree->DefaultLayout());
  form.Tree->Columns(1)->SetBandIndex(1);
  // Going back to the default layout removes the extra band but not its column, which moves to
  // band 0.
  form.Tree->SetDefaultLayout(true);
  EXPECT_TRUE(form.Tree->DefaultLayout());
  EXPECT_EQ(1, form.Tree->Bands().Count());
  EXPECT_EQ(0, form.Tree->Columns(1)->BandIndex());
}

TEST(TreeListColumns, DeletingAColumnTakesItsStringOutOfEveryNode) {
  TTreeForm form(3);
  tvk::TdxTreeListNode* top = form.AddNode({L"a", L"b", L"c"});
  tvk::TdxTreeListNode* child = form.AddNode({L"d", L"e", L"f"}, top);
  // Node strings are matched to columns by position. Deleting the column must remove its string at
  // both levels, or the third column, now at index 1, would show "b" and "e".
  delete form.Tree->Columns(1);
  EXPECT_EQ(2, form.Tree->ColumnCount());
  EXPECT_EQ((std::vector<std::wstring>{L"a", L"c"}), Strings(top));
  EXPECT_EQ((std::vector<std::wstring>{L"d", L"f"}), Strings(child));
  EXPECT_EQ(L"c", form.Tree->Columns(1)->GetNodeText(top));
}

TEST(TreeListColumns, AssignColumnsCopiesAndKeepsWhatWasMadeBeforeAClash) {
  TTreeForm source(2);
  source.Tree->Columns(0)->SetCaption(L"First");
  source.Tree->Columns(1)->SetWidth(77);
  // A target on the same form: the source's names are taken, so the copies stop at the first.
  TTreeForm target;
  // This target has a form of its own, so the source's column names are free there and are copied
  // along with the captions and widths.
  target.Tree->AssignColumns(source.Tree);
  ASSERT_EQ(2, target.Tree->ColumnCount());
  EXPECT_EQ(L"First", target.Tree->Columns(0)->Caption());
  EXPECT_EQ(77, target.Tree->Columns(1)->Width());
  EXPECT_EQ(L"TLColumn1", target.Tree->Columns(0)->Name());
  auto* clash = tvk::CreateComponent<TCountingTreeList>(source.Form.get());
  clash->SetName(L"Other");
  clash->CreateColumnEx(tvk::ComponentClassOf<TdxTreeListColumn>(), source.Form.get());  // new columns join the form
  // The failure is not rolled back into a full or empty result: a caller that catches the
  // exception finds one column against the source's two.
  EXPECT_THROW(clash->AssignColumns(source.Tree), tvk::EComponentError);
  EXPECT_EQ(1, clash->ColumnCount());
}

// A column narrower than the default minimum (an icon column) keeps its width in the copy.
TEST(TreeListColumns, ACopyOfANarrowColumnKeepsItsWidth) {
  TTreeForm source(1);
  TdxTreeListColumn* icon = source.Tree->Columns(0);
  // The minimum must be lowered before the width is set, or 16 would be raised to 20. A copy has
  // to take the two values over in the same order.
  icon->SetMinWidth(0);
  icon->SetWidth(16);
  ASSERT_EQ(16, icon->Width());
  TdxTreeListColumn* copy = source.AddColumn(tvk::ComponentClassOf<TdxTreeListColumn>());
  copy->Assign(*icon);
  EXPECT_EQ(0, copy->MinWidth());
  EXPECT_EQ(16, copy->Width()) << "Assign";
  TTreeForm target;
  target.Tree->AssignColumns(source.Tree);
  ASSERT_EQ(2, target.Tree->ColumnCount());
  EXPECT_EQ(0, target.Tree->Columns(0)->MinWidth());
  EXPECT_EQ(16, target.Tree->Columns(0)->Width()) << "AssignColumns";
}

TEST(TreeListColumns, AColumnOrBandCopiedFromItselfKeepsWhatItHad) {
  TTreeForm form;
  auto* mask = static_cast<tvk::TdxTreeListMaskColumn*>(form.AddColumn(tvk::ComponentClassOf<tvk::TdxTreeListMaskColumn>()));
  mask->SetEditMask(L"999");
  mask->SetCaption(L"Code");
  mask->SetMinWidth(5);
  mask->SetWidth(40);
  mask->SetAlignment(tvk::TAlignment::taRightJustify);
  // Source and target are the same object here. An Assign that reset the target before reading the
  // source would lose the mask, caption and sizes.
  mask->Assign(*mask);
  EXPECT_EQ(L"999", mask->EditMask());
  EXPECT_EQ(L"Code", mask->Caption());
  EXPECT_EQ(5, mask->MinWidth());
  EXPECT_EQ(40, mask->Width());
  EXPECT_EQ(tvk::TAlignment::taRightJustify, mask->Alignment());
  tvk::TdxTreeListBand* band = form.Tree->Bands().Add();
  band->SetCaption(L"Band");
  band->SetMinWidth(10);
  band->SetWidth(77);
  band->SetAlignment(tvk::TAlignment::taLeftJustify);
  band->Assign(*band);
  EXPECT_EQ(L"Band", band->Caption());
  EXPECT_EQ(10, band->MinWidth());
  EXPECT_EQ(77, band->Width());
  EXPECT_EQ(tvk::TAlignment::taLeftJustify, band->Alignment());
}

TEST(TreeListColumns, MaskColumnsCopyTheirMaskAndUseTheMaskEditor) {
  TTreeForm form;
  auto* mask = static_cast<tvk::TdxTreeListMaskColumn*>(form.AddColumn(tvk::ComponentClassOf<tvk::TdxTreeListMaskColumn>()));
  mask->SetEditMask(L"999");
  auto* copy = static_cast<tvk::TdxTreeListMaskColumn*>(form.AddColumn(tvk::ComponentClassOf<tvk::TdxTreeListMaskColumn>()));
  copy->Assign(*mask);
  EXPECT_EQ(L"999", copy->EditMask());
  EXPECT_EQ(tvk::EditorClassOf<tvk::TdxInplaceTreeListMaskEdit>(), copy->GetEditorClass());
  // The mask belongs to the derived column type, yet restoring the defaults clears it along with
  // the inherited values.
  copy->RestoreDefaults();
  EXPECT_EQ(L"", copy->EditMask());
  EXPECT_NE(nullptr, tvk::GetClass(L"TdxTreeListMaskColumn"));
  EXPECT_NE(nullptr, tvk::GetClass(L"TdxTreeListColumn"));
}

// A column type whose cells are check boxes.
class TCheckColumn : public TdxTreeListColumn {
public:
  TVK_CLASS(TCheckColumn, TdxTreeListColumn)
  using TdxTreeListColumn::TdxTreeListColumn;
  // This override is what decides the view data as well: the tests below get check box view data
  // from this column and text view data from a plain one.
  tvk::TdxInplaceEditClassType GetEditorClass() const override { return tvk::EditorClassOf<tvk::TdxInplaceCheckEdit>(); }
};

TEST(TreeListColumns, AColumnTypeGetsTheViewDataOfItsOwnEditorClass) {
  TTreeForm form;
  TdxTreeListColumn* plain = form.AddColumn();
  TdxTreeListColumn* check = form.AddColumn(tvk::ComponentClassOf<TCheckColumn>());
  EXPECT_TRUE(check->GetViewData()->Is<tvk::TdxCheckEditViewData>());
  EXPECT_TRUE(plain->GetViewData()->Is<tvk::TdxTextEditViewData>());
  // The editor class reference answers the class's own functions and makes its editors.
  tvk::TdxInplaceEditClassType cls = check->GetEditorClass();
  // Addresses are compared, so the class reference must answer the shared instance and not an
  // equal copy.
  EXPECT_EQ(&tvk::TdxInplaceCheckEditClass::Instance(), &cls->Functions());
  // Focusing a node does not open an editor by itself, even with a check box column in the tree.
  form.Tree->SetFocusedNode(form.AddNode({}));
  EXPECT_EQ(nullptr, form.Tree->GetEditor());
}

TEST(TreeListColumns, EditorClassesAnswerTheFunctionsTheirEditorsUse) {
  TTreeForm form;
  struct Row {
    tvk::TdxInplaceEditClassType Class;
  };
  const Row rows[] = {{tvk::EditorClassOf<tvk::TdxInplaceTreeListTextEdit>()},
                      {tvk::EditorClassOf<tvk::TdxInplaceTreeListTextEditW>()},
                      {tvk::EditorClassOf<tvk::TdxInplaceTreeListMaskEdit>()},
                      {tvk::EditorClassOf<tvk::TdxInplaceCheckEdit>()}};
  for (const Row& row : rows) {
    // Each editor is made through its class reference alone, then must report the same class info
    // and the very same function object as that reference.
    tvk::TdxInplaceEdit* editor = row.Class->Create(form.Form.get());
    EXPECT_EQ(row.Class->Info, editor->ClassType());
    EXPECT_EQ(&row.Class->Functions(), &editor->EditClass()) << row.Class->Info->Name;
  }
}

TEST(TreeListColumns, AnAcceptedEditIsStoredInTheFocusedColumnsCell) {
  TTreeForm form(2);
  tvk::TdxTreeListNode* node = form.AddNode({L"old", L"keep"});
  auto* editor = tvk::CreateComponent<tvk::TdxInplaceTreeListTextEdit>(form.Form.get());
  tvk::Variant value;
  form.Tree->Columns(0)->InitEditValue(node, editor, value);
  EXPECT_EQ(L"old", tvk::VarToStr(value));
  editor->SetText(L"new");
  // Saving writes the editor's text to two places, the value passed in and the node's cell for
  // column 0. The neighbouring cell keeps its string.
  form.Tree->SaveEditValue(node, 0, value, editor);
  EXPECT_EQ(L"new", tvk::VarToStr(value));
  EXPECT_EQ((std::vector<std::wstring>{L"new", L"keep"}), Strings(node));
  // No focused column: nothing is stored and the value is empty.
  editor->SetText(L"lost");
  form.Tree->SaveEditValue(node, -1, value, editor);
  // The value still held "new" from the previous save, so an empty result shows that it was reset
  // and not just left alone.
  EXPECT_EQ(L"", tvk::VarToStr(value));
  EXPECT_EQ(L"new", node->GetString(0));
}

}  // namespace
}  // namespace treelist_test
