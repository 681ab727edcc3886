// The column types: the cell text an editor gets and the text it leaves,
// the settings each type hands to its own kind of editor only, and the cells
// each type paints without a window.
#include <gtest/gtest.h>

#include <functional>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ClassRegistry.h"
#include "Forms.h"
#include "ImageLists.h"
#include "LocaleFormats.h"
#include "ResStrings.h"
#include "TreeListResources.h"
#include "TreeListPublished.h"
#include "dxExUtils.h"
#include "dxTLClms.h"
#include "support/RealInput.h"
#include "support/RedPicture.h"

namespace treelist_test {
namespace {

using namespace tvk;

// A form with a published tree list holding one column of type T (and a
// text column before it) and one node per given text.
template <class T>
struct TTypedForm {
  // The form is declared first and owns the tree and the columns, so the pointers below are not
  // deleted here.
  std::unique_ptr<TForm> Form{CreateComponent<TForm>(nullptr, kCreateNew)};
  TdxTreeList* Tree;
  TdxTreeListColumn* Text;
  T* Column;
  // The text column gets index 0 and the typed one index 1, so the tests read and write the typed
  // cell as string 1. The default argument makes one node with an empty cell.
  explicit TTypedForm(const std::vector<std::wstring>& texts = {L""}) {
    Form->SetBounds(0, 0, 400, 300);
    Tree = CreateComponent<TdxTreeList>(Form.get());
    Tree->SetParent(Form.get());
    Tree->SetBounds(0, 0, 300, 200);
    Text = Tree->CreateColumnEx(ComponentClassOf<TdxTreeListColumn>(), Form.get());
    // The cast holds because the column is created from the class of T.
    Column = static_cast<T*>(Tree->CreateColumnEx(ComponentClassOf<T>(), Form.get()));
    Column->SetWidth(120);
    for (const std::wstring& text : texts) Tree->Add()->SetString(1, text);
    // Asking for the handle creates the tree's window, although the form is not shown.
    Tree->Handle();
  }
  TdxTreeListNode* Node(int i = 0) { return Tree->GetItem(i); }
  // The column's own editor, set up as the tree list sets up its editors.
  TdxInplaceEdit* Editor() {
    // Each call makes a new editor and gives it the settings the column has at that moment, so a
    // test sets up the column before it calls this.
    TdxInplaceEdit* editor = Column->GetEditorClass()->Create(Tree);
    Column->InitEditor(editor);
    return editor;
  }
};

TEST(TreeListColumnTypes, FifteenClassesAreRegisteredAndTheCheckTextsLoaded) {
  const wchar_t* names[] = {L"TdxTreeListMemoColumn",    L"TdxTreeListDateColumn",   L"TdxTreeListButtonColumn",
                            L"TdxTreeListCheckColumn",   L"TdxTreeListImageColumn",  L"TdxTreeListSpinColumn",
                            L"TdxTreeListPickColumn",    L"TdxTreeListCalcColumn",   L"TdxTreeListHyperLinkColumn",
                            L"TdxTreeListTimeColumn",    L"TdxTreeListCurrencyColumn", L"TdxTreeListGraphicColumn",
                            L"TdxTreeListBlobColumn",    L"TdxTreeListMRUColumn",    L"TdxTreeListWrapperColumn"};
  // The message shows the length of the name, because a wide string does not print in a narrow
  // message.
  for (const wchar_t* name : names) EXPECT_NE(GetClass(name), nullptr) << std::wstring(name).size();
  // The drop-down column can be created and used in these tests, but its name is not found in the
  // registry.
  EXPECT_EQ(GetClass(L"TdxTreeListDropDownColumn"), nullptr);
  // The texts are the module's string-table texts, which the table really holds.
  TResStringRec checked(IDS_dxTreeListCheckTrue), unchecked(IDS_dxTreeListCheckFalse);
  EXPECT_EQ(LoadResString(&checked), L"True");
  EXPECT_EQ(LoadResString(&unchecked), L"False");
  EXPECT_EQ(DefaultCheckedText(), LoadResString(&checked));
  EXPECT_EQ(DefaultUncheckedText(), LoadResString(&unchecked));
  // Entered again, the unit does its work once; the pair stays balanced.
  EXPECT_TRUE(ColumnTypesUnitStartup());
  // Undoes only the second entry. The first one still stands, so the classes stay registered, as
  // the next line checks.
  ColumnTypesUnitShutdown();
  EXPECT_NE(GetClass(L"TdxTreeListCheckColumn"), nullptr);
}

TEST(TreeListColumnTypes, SpinCellsRoundHalvesToEvenOrKeepFifteenDigits) {
  // before is the cell's text, loaded the value the editor is given, typed the number set in the
  // editor, and after the text that goes back to the cell.
  struct TCase {
    std::wstring before;
    std::wstring loaded;
    TdxValueType type;
    double typed;
    std::wstring after;
  } cases[] = {
      {L"7", L"7", vtInt, 2.5, L"2"},     {L"", L"0", vtInt, 3.5, L"4"},
      {L"abc", L"0", vtInt, -2.5, L"-2"}, {L"1.25", L"1.25", vtFloat, 2.5, L"2.5"},
      {L"3", L"3", vtFloat, 1.0 / 3, L"0.333333333333333"},
  };
  // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2, where rounding
  // away from zero would give 3 and -3. Empty text and "abc" load as 0. A float keeps its
  // fraction, and a third is cut to fifteen digits.
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::string(c.before.begin(), c.before.end()));
    TTypedForm<TdxTreeListSpinColumn> form({c.before});
    // The value type has to be set before Editor() is called, since that is when the column's
    // settings reach the editor.
    form.Column->SetValueType(c.type);
    auto* spin = static_cast<TdxInplaceSpinEdit*>(form.Editor());
    Variant value;
    form.Column->InitEditValue(form.Node(), spin, value);
    EXPECT_EQ(VarToStr(value), c.loaded);
    spin->SetValue(c.typed);
    // The result goes into the node's cell and into value alike, and both are checked.
    form.Column->AssignEditValue(form.Node(), spin, value);
    EXPECT_EQ(form.Node()->GetString(1), c.after);
    EXPECT_EQ(VarToStr(value), c.after);
  }
}

TEST(TreeListColumnTypes, CheckCellsTakeTheirStateFromTheValueTexts) {
  // loaded and shown are what the cell's text gives in the editor and on display; set is the state
  // put into the editor, and after the text it leaves in the cell.
  struct TCase {
    std::wstring before;
    TdxCheckBoxState loaded;
    std::wstring shown;
    TdxCheckBoxState set;
    std::wstring after;
  } cases[] = {
      {L"TRUE", cbsChecked, L"True", cbsUnchecked, L"False"},
      {L"false", cbsUnchecked, L"False", cbsChecked, L"True"},
      {L"yes", cbsGrayed, L"", cbsGrayed, L""},
      {L"", cbsGrayed, L"", cbsChecked, L"True"},
  };
  // "TRUE" matches the checked text whatever its case and is displayed as the column's own "True".
  // "yes" matches neither text, so it is grayed and displayed as nothing. Writing the grayed state
  // back empties the cell, so the "yes" is lost.
  for (const TCase& c : cases) {
    TTypedForm<TdxTreeListCheckColumn> form({c.before});
    auto* check = static_cast<TdxInplaceCheckEdit*>(form.Editor());
    EXPECT_EQ(check->Alignment(), TAlignment::taCenter);
    Variant value;
    form.Column->InitEditValue(form.Node(), check, value);
    EXPECT_EQ(check->State(), c.loaded);
    EXPECT_EQ(VarToStr(form.Column->GetDisplayValue(form.Node(), Variant(c.before))), c.shown);
    check->SetState(c.set);
    form.Column->AssignEditValue(form.Node(), check, value);
    EXPECT_EQ(form.Node()->GetString(1), c.after);
  }
}

TEST(TreeListColumnTypes, ToggleClicksAreReportedButNotWhileTheEditorIsLoaded) {
  TTypedForm<TdxTreeListCheckColumn> form({L"False"});
  auto* check = static_cast<TdxInplaceCheckEdit*>(form.Editor());
  std::vector<std::pair<std::wstring, TdxCheckBoxState>> toggles;
  // Each report is kept in order with its text and state, so the test can tell which of the two
  // changes came through.
  form.Column->OnToggleClick = [&](TObject* sender, const WideString& text, TdxCheckBoxState state) {
    EXPECT_EQ(sender, form.Column);
    toggles.emplace_back(text, state);
  };
  check->SetState(cbsChecked);  // the editor reports its change
  // Between BeginInitEdit and EndInitEdit a change counts as loading and not as the user's, so
  // unchecking the box here raises no event.
  form.Tree->BeginInitEdit();
  check->SetState(cbsUnchecked);
  form.Tree->EndInitEdit();
  // Stops the test if the count is wrong, since the next lines read the first entry.
  ASSERT_EQ(toggles.size(), 1u);
  EXPECT_EQ(toggles[0].first, L"True");
  EXPECT_EQ(toggles[0].second, cbsChecked);
  // The cell needs room for the box and two more pixels.
  EXPECT_EQ(form.Column->GetMinCellHeight(form.Tree->Canvas()), StandardCheckHeight() + 2);
}

TEST(TreeListColumnTypes, TimeAndCurrencyZeroLeaveAnEmptyCell) {
  {
    TTypedForm<TdxTreeListTimeColumn> form({L"10:30:00"});
    auto* time = static_cast<TdxInplaceTimeEdit*>(form.Editor());
    Variant value;
    form.Column->InitEditValue(form.Node(), time, value);
    // A time other than midnight is loaded as a nonzero value, so writing it back leaves text in
    // the cell.
    EXPECT_NE(time->GetValue(), 0);
    form.Column->AssignEditValue(form.Node(), time, value);
    EXPECT_FALSE(form.Node()->GetString(1).empty());
    // Midnight has the value zero, which stands for no time, so the cell is emptied and not given
    // "00:00:00".
    time->SetText(L"00:00:00");
    form.Column->AssignEditValue(form.Node(), time, value);
    EXPECT_EQ(form.Node()->GetString(1), L"");
  }
  struct TCase {
    std::wstring before;
    double loaded;
    std::wstring editorText;
  } cases[] = {{L"12.5", 12.5, L"12.5"}, {L"", 0, L""}, {L"0", 0, L""}, {L"abc", 0, L""}};
  // Empty text, "0" and "abc" all load as zero, show an empty editor and leave an empty cell, even
  // where the cell held text before. Only 12.5 comes back as it was.
  for (const TCase& c : cases) {
    TTypedForm<TdxTreeListCurrencyColumn> form({c.before});
    auto* currency = static_cast<TdxInplaceCurrencyEdit*>(form.Editor());
    EXPECT_EQ(currency->DisplayFormat(), L"");  // the editor shows plain numbers
    Variant value;
    form.Column->InitEditValue(form.Node(), currency, value);
    EXPECT_DOUBLE_EQ(currency->GetValue(), c.loaded);
    EXPECT_EQ(currency->EditText(), c.editorText);
    form.Column->AssignEditValue(form.Node(), currency, value);
    EXPECT_EQ(form.Node()->GetString(1), c.loaded != 0 ? c.before : L"");
  }
}

TEST(TreeListColumnTypes, CurrencyCellsShowTheDisplayFormatWhichFollowsTheLocaleUntilSet) {
  TTypedForm<TdxTreeListCurrencyColumn> form;
  TdxTreeListCellViewData cell;
  TdxTextEditViewData data;
  struct TCase {
    std::wstring text, shown;
  } cases[] = {{L"1234.5", L"1234.50"}, {L"", L"0.00"}, {L"n/a", L"n/a"}};
  // With this format 1234.5 is shown as 1234.50 and an empty cell as zero, 0.00. Text that is not
  // a number is shown unchanged.
  form.Column->SetDisplayFormat(L"0.00");
  for (const TCase& c : cases) {
    cell.Cell_Text = c.text;
    form.Column->PrepareViewData(data, cell);
    EXPECT_EQ(VarToStr(data.Data), c.shown);
  }
  // A format never set follows the locale; a set one stays.
  TTypedForm<TdxTreeListCurrencyColumn> plain;
  // A copy of the current settings, so only the currency fields differ from the user's own.
  TFormatSettings euro = FormatSettings();
  euro.CurrencyString = L"EUR";
  euro.CurrencyFormat = 3;
  {
    // The changed settings hold only inside this block. The checks after it show that the set
    // format was kept once they are gone.
    TFormatSettingsScope scope(euro);
    // Heard through the tree list, as a change of the user's settings reaches it.
    plain.Tree->Perform(CM_WININICHANGE, 0, 0);
    // Both lists get the message, so the different outcome comes from the columns: one had its
    // format set and the other did not.
    form.Tree->Perform(CM_WININICHANGE, 0, 0);
    EXPECT_EQ(plain.Column->DisplayFormat(), BuildCurrencyDisplayFormat());
    EXPECT_NE(plain.Column->DisplayFormat().find(L"EUR"), std::wstring::npos);
  }
  EXPECT_EQ(form.Column->DisplayFormat(), L"0.00");
  // Only a format that was set counts as stored; one that follows the locale does not, even after
  // it has changed.
  EXPECT_TRUE(form.Column->DisplayFormatStored());
  EXPECT_FALSE(plain.Column->DisplayFormatStored());
}

TEST(TreeListColumnTypes, ImageCellsMapTheirTextsToPicturesAndDescriptions) {
  TTypedForm<TdxTreeListImageColumn> form;
  // The lists are matched by position and differ on purpose: "x" is not a number, and the second
  // value has no description.
  TStringList values, indexes, descriptions;
  values.Add(L"a");
  values.Add(L"b");
  indexes.Add(L"5");
  indexes.Add(L"x");
  descriptions.Add(L"Alpha");
  form.Column->SetValues(values);
  form.Column->SetImageIndexes(indexes);
  form.Column->SetDescriptions(descriptions);
  EXPECT_EQ(form.Column->GetImageIndex(L"a"), 0);  // default images: the position
  // From here on the image comes from the index list: "a" gives 5 and no longer its position 0.
  form.Column->SetDefaultImages(false);
  struct TCase {
    std::wstring text;
    int image, description;
    std::wstring shown;
  } cases[] = {{L"a", 5, 0, L"Alpha"}, {L"b", -1, -1, L"b"}, {L"c", -1, -1, L"c"}};
  // "b" is a known value, but "x" gives no image and its description is missing, so both are -1
  // and the text is shown as it is. "c" is not among the values and ends the same way.
  for (const TCase& c : cases) {
    // The outputs start at -2, which no case expects, so a value left untouched would be noticed.
    int image = -2, description = -2;
    form.Column->GetIndexes(c.text, image, description);
    EXPECT_EQ(image, c.image);
    EXPECT_EQ(description, c.description);
    EXPECT_EQ(VarToStr(form.Column->GetDisplayValue(nullptr, Variant(c.text))), c.shown);
  }
  // A freed image list leaves the column.
  auto* images = new TImageList(form.Form.get());
  images->SetSize(16, 20);
  form.Column->SetImages(images);
  // The cell has to be as high as the pictures, here 20 pixels.
  EXPECT_EQ(form.Column->GetMinCellHeight(form.Tree->Canvas()), 20);
  // The column must let go of the list when it is destroyed, or it would be left with a pointer to
  // freed memory.
  delete images;
  EXPECT_EQ(form.Column->Images(), nullptr);
}

TEST(TreeListColumnTypes, ButtonStylesMakeAndClearTheFirstButton) {
  TTypedForm<TdxTreeListButtonColumn> form;
  // A new column already has one button, so the simple style below has something to clear.
  EXPECT_EQ(form.Column->Buttons().Count(), 1);
  form.Column->SetEditButtonStyle(ebsSimple);
  EXPECT_EQ(form.Column->Buttons().Count(), 0);
  // The style makes the button again after the simple style removed it, and gives it the matching
  // kind.
  form.Column->SetEditButtonStyle(ebsDown);
  ASSERT_EQ(form.Column->Buttons().Count(), 1);
  EXPECT_EQ(form.Column->Buttons().GetItem(0)->Kind(), bkDown);
  form.Column->SetButtonOnly(true);
  // The editor is made after the settings, and has to take over both the view style and the
  // button.
  auto* editor = static_cast<TdxInplaceButtonEdit*>(form.Editor());
  EXPECT_EQ(editor->ViewStyle(), vsButtonOnly);
  EXPECT_EQ(editor->Buttons().Count(), 1);
  // The default is one ellipsis button beside the text, so both the kind and the button-only
  // setting go back.
  form.Column->RestoreDefaults();
  EXPECT_EQ(form.Column->Buttons().Count(), 1);
  EXPECT_EQ(form.Column->Buttons().GetItem(0)->Kind(), bkEllipsis);
  EXPECT_FALSE(form.Column->ButtonOnly());
}

TEST(TreeListColumnTypes, DropDownButtonsShowByTheOptionsStyleAndFocus) {
  struct TCase {
    bool always;
    TdxShowButtonStyle style;
    bool focused;
    bool visible, editButton;
  } cases[] = {
      {false, sbAlways, false, false, true}, {true, sbAlways, false, true, true},
      {true, sbDefault, false, false, false}, {true, sbDefault, true, true, false},
      {true, sbNone, true, false, false},
  };
  // Without aoShowButtonAlways even sbAlways shows nothing in an unfocused cell. With it, sbAlways
  // shows the button there, sbDefault only in the focused row, and sbNone not even in that one.
  // The editor's own button follows the style: of these it is there for sbAlways only.
  for (const TCase& c : cases) {
    TTypedForm<TdxTreeListDropDownColumn> form({L"x", L"y"});
    if (c.always) form.Tree->SetOptionsEx(form.Tree->OptionsEx() | OptionBit(aoShowButtonAlways));
    form.Column->SetShowButtonStyle(c.style);
    // The cell under test is the one of node 0; focusing node 1 instead makes it an unfocused row.
    form.Tree->SetFocusedNode(form.Node(c.focused ? 0 : 1));
    EXPECT_EQ(form.Column->IsButtonVisible(form.Node()), c.visible);
    EXPECT_EQ(form.Column->ShowEditButton(false), c.editButton);
    TdxTreeListCellViewData cell;
    // The view data depends on the row, so the cell has to name its node before it is prepared.
    cell.Cell_Node = form.Node();
    TdxDropDownEditViewData data;
    form.Column->PrepareViewData(data, cell);
    EXPECT_EQ(data.HideButtons, !c.visible);
  }
}

TEST(TreeListColumnTypes, EditorsOfAnotherKindGetOnlyTheBaseSettings) {
  // A Unicode tree list gives the drop-down and pick columns the combo box
  // editors: the drop-down one takes nothing of its own, the pick one its items.
  TTypedForm<TdxTreeListPickColumn> form;
  // Set before the editor is made, because the column chooses its editor class by this flag.
  form.Tree->FEnableUnicodeSupport = true;
  TStringList items;
  items.Add(L"one");
  items.Add(L"two");
  form.Column->SetItems(items);
  form.Column->SetItemsSorted(true);
  form.Column->SetReadOnly(true);
  TdxInplaceEdit* editor = form.Editor();
  // Has to hold before the cast below, which does not check the type itself.
  ASSERT_TRUE(editor->Is<TdxInplaceTreeListPickEditW>());
  auto* combo = static_cast<TXPDXCombobox*>(editor);
  EXPECT_EQ(combo->Items().Count(), 2);
  EXPECT_TRUE(combo->GetSorted());
  // Read-only belongs to the settings every kind of editor takes, so it arrives although this is a
  // combo box.
  EXPECT_TRUE(editor->ReadOnly());
  TTypedForm<TdxTreeListDropDownColumn> dropDown;
  dropDown.Tree->FEnableUnicodeSupport = true;
  EXPECT_TRUE(dropDown.Editor()->Is<TdxInplaceTreeListDropDownEditW>());
  // A spin column given a plain text editor sets it up as a text column would.
  TTypedForm<TdxTreeListSpinColumn> spin({L"4"});
  // The editor is made from another class than the spin column would choose, so InitEditor meets a
  // kind that has no place for the spin settings.
  TdxInplaceEdit* text = EditorClassOf<TdxInplaceTreeListTextEdit>()->Create(spin.Tree);
  spin.Column->InitEditor(text);
  Variant value;
  spin.Column->InitEditValue(spin.Node(), text, value);
  EXPECT_EQ(text->Text(), L"4");
}

TEST(TreeListColumnTypes, PickAndMruColumnsTakeBackTheClosedUpValueAndTheList) {
  TTypedForm<TdxTreeListPickColumn> form({L"a"});
  // The handler changes the value and turns accept on, so the test can see that both come back to
  // the caller.
  form.Column->OnCloseUp = [](TObject*, Variant& value, bool& accept) {
    value = Variant(VarToStr(value) + L"!");
    accept = true;
  };
  WideString text = L"two";
  bool accept = false;
  // The text and accept are passed in and out: "two" returns as "two!" and false as true.
  form.Column->DoCloseUp(nullptr, text, accept);
  EXPECT_EQ(text, L"two!");
  EXPECT_TRUE(accept);

  TTypedForm<TdxTreeListMRUColumn> mru({L"old"});
  EXPECT_FALSE(mru.Column->ImmediateDropDown());
  auto* editor = static_cast<TdxInplaceMRUEdit*>(mru.Editor());
  EXPECT_EQ(editor->MaxItemCount(), 7);
  editor->AddItem(L"first");
  editor->AddItem(L"second");
  Variant value;
  // Writing the value back also copies the editor's list into the column. The item added last
  // comes first, so "second" is at index 0.
  mru.Column->AssignEditValue(mru.Node(), editor, value);
  ASSERT_EQ(mru.Column->Items().Count(), 2);
  EXPECT_EQ(mru.Column->Items().Get(0), L"second");
}

TEST(TreeListColumnTypes, HyperlinksShowTheHandAndTheirColourWhenSingleClicked) {
  TTypedForm<TdxTreeListHyperLinkColumn> form({L"http://x", L""});
  // GetHotTrackCursor changes the cursor only if the link would be followed. It stays at the
  // default with single click off, and then over the empty cell of node 1.
  TCursor cursor = crDefault;
  form.Column->GetHotTrackCursor(form.Node(0), cursor);
  EXPECT_EQ(cursor, crDefault);
  form.Column->SetSingleClick(true);
  form.Column->SetEditFontColor(clRed);
  form.Column->GetHotTrackCursor(form.Node(1), cursor);
  EXPECT_EQ(cursor, crDefault);  // an empty cell
  form.Column->GetHotTrackCursor(form.Node(0), cursor);
  EXPECT_EQ(cursor, crdxHandPoint);
  // The link font is underlined without any setting made here.
  EXPECT_NE(form.Column->LinkFont().Style() & fsUnderline, 0u);
  TdxTreeListCellViewData cell;
  TdxHyperLinkEditViewData data;
  form.Column->PrepareViewData(data, cell);
  // ColorToRGB turns a system colour into the actual one, so both sides compare as plain RGB
  // values.
  EXPECT_EQ(data.TextColor, ColorToRGB(clRed));
  // In a selected cell the cell's own text colour replaces the link colour, which is chosen for
  // the normal background.
  cell.Cell_Selected = true;
  cell.Cell_TextColor = clHighlightText;
  form.Column->PrepareViewData(data, cell);
  EXPECT_EQ(data.TextColor, ColorToRGB(clHighlightText));
}

TEST(TreeListColumnTypes, PictureAndBlobColumns) {
  TTypedForm<TdxTreeListGraphicColumn> picture({L""});
  // A stretched picture fits a column of any width, so it asks for none; 0 says that there is no
  // best width.
  EXPECT_EQ(picture.Column->GetBestFit(picture.Tree->Canvas(), picture.Node()), 0);  // stretched
  picture.Column->PopupToolbarPos = POINT{5, 6};
  // Marking the position as not stored also puts both coordinates back to -10000, whatever they
  // were.
  picture.Column->SetPopupToolbarPosStored(false);
  EXPECT_EQ(picture.Column->PopupToolbarPos.x, -10000);
  EXPECT_EQ(picture.Column->PopupToolbarPos.y, -10000);
  // A picture goes into the cell as text and comes back.
  auto* graphic = static_cast<TdxInplaceGraphicEdit*>(picture.Editor());
  // The picture is 7 wide and 5 high, so the 7 checked below cannot be mistaken for its height.
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetSize(7, 5);
  graphic->Picture().SetGraphic(std::move(bitmap));
  Variant value;
  picture.Column->AssignEditValue(picture.Node(), graphic, value);
  EXPECT_FALSE(picture.Node()->GetString(1).empty());
  // Without stretching the best width is the picture's own, read back from the text in the cell.
  picture.Column->SetStretch(false);
  EXPECT_EQ(picture.Column->GetBestFit(picture.Tree->Canvas(), picture.Node()), 7);
  // The editor is emptied first, so the width of 7 afterwards can only come from the cell.
  graphic->Picture().SetGraphic(nullptr);
  picture.Column->InitEditValue(picture.Node(), graphic, value);
  EXPECT_EQ(graphic->Picture().Width(), 7);

  TTypedForm<TdxTreeListBlobColumn> blob({L"", L"memo text"});
  // Node 0 is empty and node 1 holds a memo. Only the empty one counts as null, while both get the
  // icon style and an image list.
  for (int i = 0; i < 2; ++i) {
    TdxTreeListCellViewData cell;
    cell.Cell_Node = blob.Node(i);
    cell.Cell_Text = blob.Node(i)->GetString(1);
    TdxBlobEditViewData data;
    blob.Column->PrepareViewData(data, cell);
    EXPECT_EQ(data.IsNull, i == 0);
    EXPECT_EQ(data.BlobPaintStyle, bpsIcon);
    EXPECT_NE(data.Images, nullptr);
  }
  auto* blobEditor = static_cast<TdxInplaceBlobEdit*>(blob.Editor());
  blob.Column->InitEditValue(blob.Node(1), blobEditor, value);
  EXPECT_EQ(blobEditor->BlobData(), L"memo text");
  // Sets the editor's size fields directly, as a resized pop-up would leave them, to test the
  // copying to the column alone.
  blobEditor->FPopupWidth = 321;
  blobEditor->FPopupHeight = 123;
  blob.Column->DoSavePopupSize(blobEditor);
  EXPECT_EQ(blob.Column->PopupWidth(), 321);
  EXPECT_EQ(blob.Column->PopupHeight(), 123);
}

TEST(TreeListColumnTypes, ABlobPopupResizedByTheUserGivesItsSizeToTheColumnWhenItCloses) {
  TTypedForm<TdxTreeListBlobColumn> blob({L"memo text"});
  // Row selection is switched off before the cell is focused, so that the cell can be edited by
  // itself.
  blob.Tree->SetOptions(blob.Tree->Options() & ~OptionBit(aoRowSelect));
  blob.Form->Show();
  blob.Tree->SetFocus();
  blob.Tree->SetFocusedNode(blob.Node());
  blob.Tree->SetFocusedColumn(1);
  blob.Tree->ShowEditor();
  // Without an open editor none of the following steps would mean anything, so the test stops
  // here.
  ASSERT_EQ(tsEditing, blob.Tree->State());
  auto* editor = dynamic_cast<TdxInplaceBlobEdit*>(blob.Tree->InplaceEditor());
  ASSERT_NE(editor, nullptr);
  testsupport::TUserHand hand;
  // The keys below go to the window with the focus, so it is taken only if the editor does not
  // have it already.
  if (GetFocus() != editor->Handle()) {
    ASSERT_TRUE(testsupport::TakeKeyboard(editor->Handle()));
  }
  testsupport::PressKey(VK_F4);  // the drop-down key
  ASSERT_NE(editor->Popup(), nullptr);
  ASSERT_TRUE(IsWindowVisible(editor->Popup()->Handle()));
  RECT r;
  GetWindowRect(editor->Popup()->Handle(), &r);
  // The user drags the pop-up's corner 40 pixels wider and 25 higher.
  SetWindowPos(editor->Popup()->Handle(), nullptr, 0, 0, r.right - r.left + 40, r.bottom - r.top + 25,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The size is read back after the drag, so what is expected is the size the pop-up really took.
  const int width = editor->Popup()->Width(), height = editor->Popup()->Height();
  // The column's width must differ beforehand, or the check after closing could pass without any
  // copying.
  ASSERT_NE(blob.Column->PopupWidth(), width);
  // Escape closes the pop-up without accepting the text, and the new size is kept all the same.
  testsupport::PressKey(VK_ESCAPE);
  EXPECT_FALSE(IsWindowVisible(editor->Popup()->Handle()));
  EXPECT_EQ(blob.Column->PopupWidth(), width);
  EXPECT_EQ(blob.Column->PopupHeight(), height);
  blob.Tree->CancelEditor();
}

TEST(TreeListColumnTypes, AWrapperLendsItsCellsToTheColumnItsEventNames) {
  TTypedForm<TdxTreeListWrapperColumn> form({L"True", L"plain"});
  auto* check = static_cast<TdxTreeListCheckColumn*>(
      form.Tree->CreateColumnEx(ComponentClassOf<TdxTreeListCheckColumn>(), form.Form.get()));
  // The handler leaves column alone for the other node, which therefore has no reference.
  form.Column->OnGetReferenceColumn = [&](TObject*, TdxTreeListNode* node, TdxTreeListColumn*& column) {
    if (node == form.Node(0)) column = check;
  };
  EXPECT_EQ(form.Column->GetReferenceColumn(form.Node(0)), check);
  EXPECT_EQ(form.Column->GetReferenceColumn(form.Node(1)), nullptr);
  // The check column reads and writes the wrapper's cell of the node.
  auto* editor = static_cast<TdxInplaceCheckEdit*>(check->GetEditorClass()->Create(form.Tree));
  Variant value;
  form.Column->InitEditValue(form.Node(0), editor, value);
  EXPECT_EQ(editor->State(), cbsChecked);
  editor->SetState(cbsUnchecked);
  form.Column->AssignEditValue(form.Node(0), editor, value);
  EXPECT_EQ(form.Node(0)->GetString(1), L"False");
  // The check column's own cell at index 2 stays empty: the state went to the wrapper's cell.
  EXPECT_EQ(form.Node(0)->GetString(2), L"");
  // The cell is lent only for the length of a call; -1 means that the check column is back at its
  // own index.
  EXPECT_EQ(check->ActualIndex(), -1);
  // Painted: check view data for the first node, text view data for the second.
  form.Column->SetActualNode(form.Node(0));
  // The kind of view data is chosen by the node set just before. The node is set back to null at
  // the end, so that none stays behind.
  EXPECT_TRUE(form.Column->GetViewData()->Is<TdxCheckEditViewData>());
  form.Column->SetActualNode(form.Node(1));
  EXPECT_FALSE(form.Column->GetViewData()->Is<TdxCheckEditViewData>());
  form.Column->SetActualNode(nullptr);
}

TEST(TreeListColumnTypes, AssignCopiesTheTypesSettingsAndRestoreDefaultsResetsThem) {
  TTypedForm<TdxTreeListSpinColumn> form;
  form.Column->SetIncrement(0.5);
  form.Column->SetValueType(vtFloat);
  form.Column->SetCaption(L"Volts");
  auto* copy = static_cast<TdxTreeListSpinColumn*>(
      form.Tree->CreateColumnEx(ComponentClassOf<TdxTreeListSpinColumn>(), form.Form.get()));
  // Assign takes over the settings of the spin type and those of the base column, here the
  // caption.
  copy->Assign(*form.Column);
  EXPECT_EQ(copy->Increment(), 0.5);
  EXPECT_EQ(copy->ValueType(), vtFloat);
  EXPECT_EQ(copy->Caption(), L"Volts");
  copy->RestoreDefaults();
  EXPECT_EQ(copy->Increment(), 1.0);
  EXPECT_EQ(copy->ValueType(), vtInt);

  TTypedForm<TdxTreeListCheckColumn> check;
  check.Column->SetValueChecked(L"On");
  check.Column->SetBorder3D(true);
  // Restoring has to bring back the loaded text "True" and not leave "On" or an empty text.
  check.Column->RestoreDefaults();
  EXPECT_EQ(check.Column->ValueChecked(), L"True");
  EXPECT_FALSE(check.Column->Border3D());
  EXPECT_EQ(check.Column->MinWidth(), 16);
}

// ---- windowless painting

// The column's cells painted into a 32-bit picture.
template <class T>
std::unique_ptr<TBitmap> PaintColumn(TTypedForm<T>& form) {
  // Paints the whole client area, not just one cell, so one picture can serve several calls of
  // CellPixels.
  RECT client = form.Tree->ClientRect();
  auto picture = std::make_unique<TBitmap>();
  picture->SetPixelFormat(TPixelFormat::pf32bit);
  picture->SetSize(client.right, client.bottom);
  // The picture starts in a colour of its own, so places the painting leaves out do not pass for
  // window background.
  picture->Canvas().Brush().SetColor(TColor(0xFF00FF));
  picture->Canvas().FillRect(client);
  TdxGridDrawInfo info;
  // PaintArea draws from this layout, so it has to be calculated first.
  form.Tree->CalcDrawInfo(info);
  form.Tree->PaintArea(info, picture->Canvas());
  return picture;
}

// The pixels of the column's cell in a row, as one list.
template <class T>
std::vector<COLORREF> CellPixels(TTypedForm<T>& form, TBitmap& picture, int row) {
  // The layout is calculated again, so the tree must not change between painting and reading, or
  // the cell would be looked for in the wrong place.
  TdxGridDrawInfo info;
  form.Tree->CalcDrawInfo(info);
  // The typed column starts where the text column before it ends.
  int left = info.CellsRect.left + form.Text->Width();
  int top = info.CellsRect.top;
  // Adds the heights of the rows above: with rows of 20 pixels, row 2 starts 40 below the first. A
  // row outside the layout makes at() throw instead of reading past the end.
  for (int i = 0; i < row; ++i) top += info.RowsInfo.at(std::size_t(i)).RowHeight;
  int bottom = top + info.RowsInfo.at(std::size_t(row)).RowHeight;
  std::vector<COLORREF> pixels;
  // One pixel is left out on every side, so grid lines do not count as cell content. A column 120
  // wide gives 118 pixels a line.
  for (int y = top + 1; y < bottom - 1; ++y)
    for (int x = left + 1; x < left + form.Column->Width() - 1; ++x)
      pixels.push_back(GetPixel(picture.Canvas().Handle(), x, y));
  return pixels;
}

int CountPixels(const std::vector<COLORREF>& pixels, COLORREF colour) {
  return int(std::count(pixels.begin(), pixels.end(), colour));
}

TEST(TreeListColumnTypes, CheckCellsPaintTheirThreeStates) {
  TTypedForm<TdxTreeListCheckColumn> form({L"True", L"False", L"maybe", L"TRUE"});
  // Gives the third state a look of its own for "maybe", which matches neither value text.
  form.Column->SetShowNullFieldStyle(nsGrayedChecked);
  auto picture = PaintColumn(form);
  auto checked = CellPixels(form, *picture, 0), unchecked = CellPixels(form, *picture, 1),
       grayed = CellPixels(form, *picture, 2), checkedAgain = CellPixels(form, *picture, 3);
  EXPECT_NE(checked, unchecked);
  EXPECT_NE(checked, grayed);
  EXPECT_NE(unchecked, grayed);
  // The cells hold "True" and "TRUE", so equal pixels show that the state is painted and not the
  // text.
  EXPECT_EQ(checked, checkedAgain);
}

TEST(TreeListColumnTypes, DropDownCellsPaintTheirButtonOnlyWhereTheOptionsShowIt) {
  TTypedForm<TdxTreeListDropDownColumn> form({L"x"});
  // The temporary picture lives until the end of this statement; CellPixels returns a copy of the
  // colours, so nothing refers to it later.
  auto without = CellPixels(form, *PaintColumn(form), 0);
  form.Tree->SetOptionsEx(form.Tree->OptionsEx() | OptionBit(aoShowButtonAlways));
  form.Column->SetShowButtonStyle(sbAlways);
  auto with = CellPixels(form, *PaintColumn(form), 0);
  // Asks for more than 20 additional pixels in the button colour, so that a few stray ones do not
  // count as a button.
  EXPECT_GT(CountPixels(with, ColorToRGB(clBtnFace)), CountPixels(without, ColorToRGB(clBtnFace)) + 20);
}

TEST(TreeListColumnTypes, HyperlinkBlobAndImageCellsPaintTheirKinds) {
  {
    TTypedForm<TdxTreeListHyperLinkColumn> form({L"link"});
    form.Column->SetSingleClick(true);
    form.Column->SetEditFontColor(clRed);
    EXPECT_GT(CountPixels(CellPixels(form, *PaintColumn(form), 0), ColorToRGB(clRed)), 10);
  }
  {
    TTypedForm<TdxTreeListBlobColumn> form({L"", L"memo", L"other memo"});
    auto picture = PaintColumn(form);
    auto empty = CellPixels(form, *picture, 0), full = CellPixels(form, *picture, 1),
         other = CellPixels(form, *picture, 2);
    EXPECT_NE(empty, full);
    EXPECT_EQ(full, other);  // the icon, not the text
  }
  {
    TTypedForm<TdxTreeListImageColumn> form({L"a", L"b"});
    // Declared after the form and so destroyed before it; the column has to let go of the list
    // then.
    TImageList images(form.Form.get());
    images.SetSize(8, 8);
    auto glyph = std::make_unique<TBitmap>();
    glyph->SetSize(8, 8);
    glyph->Canvas().Brush().SetColor(clLime);
    RECT all{0, 0, 8, 8};
    glyph->Canvas().FillRect(all);
    images.Add(*glyph, nullptr);
    TStringList values, descriptions;
    values.Add(L"a");
    values.Add(L"b");
    descriptions.Add(L"Alpha");
    // The image columns use positions by default: "a" is image 0, and "b" is image 1, which a list
    // with one picture does not hold.
    form.Column->SetValues(values);
    form.Column->SetDescriptions(descriptions);
    form.Column->SetImages(&images);
    form.Column->SetShowDescription(true);
    auto picture = PaintColumn(form);
    auto a = CellPixels(form, *picture, 0), b = CellPixels(form, *picture, 1);
    // The picture has 8 * 8 = 64 pixels; at least 48 must be visible, which leaves room for a cell
    // that cuts off its edge.
    EXPECT_GE(CountPixels(a, ColorToRGB(clLime)), 48);
    EXPECT_EQ(CountPixels(b, ColorToRGB(clLime)), 0);  // b has no image
    EXPECT_GT(CountPixels(a, ColorToRGB(clWindowText)), 10);  // the description
  }
}

using testsupport::RedPictureText;

TEST(TreeListColumnTypes, PictureCellsPaintTheirPictureStretchedOrAtItsSize) {
  TTypedForm<TdxTreeListGraphicColumn> form({RedPictureText(), L""});
  auto stretched = CellPixels(form, *PaintColumn(form), 0);
  EXPECT_GT(CountPixels(stretched, ColorToRGB(clRed)), 4 * 16);  // fitted to the row, far past its 16 pixels
  EXPECT_EQ(CountPixels(CellPixels(form, *PaintColumn(form), 1), ColorToRGB(clRed)), 0);  // no picture
  // Without stretching and centring the picture keeps its size, so no more than its 16 red pixels
  // can appear.
  form.Column->SetStretch(false);
  form.Column->SetCenter(false);
  auto natural = CellPixels(form, *PaintColumn(form), 0);
  EXPECT_GT(CountPixels(natural, ColorToRGB(clRed)), 0);
  EXPECT_LE(CountPixels(natural, ColorToRGB(clRed)), 16);
}

TEST(TreeListColumnTypes, ADamagedPictureCellPaintsEmptyAndTheCellsBelowItStillPaint) {
  const std::wstring damaged(64, L'x');  // long enough to be read as a picture, and not one
  TTypedForm<TdxTreeListGraphicColumn> form({RedPictureText(), damaged, RedPictureText()});
  std::unique_ptr<TBitmap> picture;
  // The damaged text must not raise an error out of the painting, since that would also stop the
  // rows below it.
  ASSERT_NO_THROW(picture = PaintColumn(form));
  EXPECT_EQ(CountPixels(CellPixels(form, *picture, 1), ColorToRGB(clRed)), 0);
  // The row after the damaged one has to show a stretched picture, which has more than the natural
  // 16 red pixels.
  EXPECT_GT(CountPixels(CellPixels(form, *picture, 2), ColorToRGB(clRed)), 16);
}

TEST(TreeListColumnTypes, EveryTypePaintsItsCellsWithoutAWindow) {
  // Each type paints a cell that is more than its background, and leaves no node behind.
  auto check = [](auto& form, const char* name) {
    SCOPED_TRACE(name);
    auto pixels = CellPixels(form, *PaintColumn(form), 0);
    // If every pixel had the window colour, nothing would have been painted in the cell.
    EXPECT_LT(CountPixels(pixels, ColorToRGB(clWindow)), int(pixels.size())) << name;
    // Painting sets the column's current node for each cell and has to clear it again afterwards.
    EXPECT_EQ(form.Column->ActualNode(), nullptr);
  };
// Each case gets a block and a form of its own, so no setting passes from one type to the next.
// The type's name is also the trace text.
#define TVK_PAINT_CASE(Type, Text)          \
  {                                         \
    TTypedForm<Type> form({Text});          \
    check(form, #Type);                     \
  }
  TVK_PAINT_CASE(TdxTreeListMemoColumn, L"memo")
  TVK_PAINT_CASE(TdxTreeListDropDownColumn, L"drop")
  TVK_PAINT_CASE(TdxTreeListDateColumn, L"1/2/2003")
  TVK_PAINT_CASE(TdxTreeListButtonColumn, L"button")
  TVK_PAINT_CASE(TdxTreeListCheckColumn, L"True")
  TVK_PAINT_CASE(TdxTreeListSpinColumn, L"12")
  TVK_PAINT_CASE(TdxTreeListPickColumn, L"pick")
  TVK_PAINT_CASE(TdxTreeListCalcColumn, L"3.5")
  TVK_PAINT_CASE(TdxTreeListHyperLinkColumn, L"www")
  TVK_PAINT_CASE(TdxTreeListTimeColumn, L"10:30")
  TVK_PAINT_CASE(TdxTreeListCurrencyColumn, L"12.5")
  TVK_PAINT_CASE(TdxTreeListMRUColumn, L"mru")
  TVK_PAINT_CASE(TdxTreeListBlobColumn, L"blob")
  TVK_PAINT_CASE(TdxTreeListWrapperColumn, L"wrapped")
#undef TVK_PAINT_CASE
}

// Two wrappers and a check column after the typed form's wrapper; the cells of
// each row are given wrapper by wrapper.
struct TWrapperChainForm : TTypedForm<TdxTreeListWrapperColumn> {
  // The columns have the indexes 0 for the text, 1 for the first wrapper, 2 for Second and 3 for
  // Check.
  TdxTreeListWrapperColumn* Second;
  TdxTreeListCheckColumn* Check;
  // The base gets as many empty texts as there are rows and so makes the nodes. The cells are
  // filled only after Second exists, because the second text belongs to its column.
  explicit TWrapperChainForm(const std::vector<std::pair<std::wstring, std::wstring>>& rows)
      : TTypedForm<TdxTreeListWrapperColumn>(std::vector<std::wstring>(rows.size())) {
    Second = static_cast<TdxTreeListWrapperColumn*>(
        Tree->CreateColumnEx(ComponentClassOf<TdxTreeListWrapperColumn>(), Form.get()));
    Second->SetWidth(120);
    Check = static_cast<TdxTreeListCheckColumn*>(
        Tree->CreateColumnEx(ComponentClassOf<TdxTreeListCheckColumn>(), Form.get()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
      Node(int(i))->SetString(1, rows[i].first);
      Node(int(i))->SetString(2, rows[i].second);
    }
  }
  // The check state an editor gets, and the texts left behind, when the wrapper
  // edits the node's cell through its chain.
  TdxCheckBoxState Edit(TdxTreeListWrapperColumn* wrapper, TdxTreeListNode* node, TdxCheckBoxState set) {
    auto* editor = static_cast<TdxInplaceCheckEdit*>(Check->GetEditorClass()->Create(Tree));
    // Deletes the editor when the call ends, so repeated calls do not pile up editors in the tree.
    std::unique_ptr<TdxInplaceCheckEdit> owned(editor);
    Variant value;
    wrapper->InitEditValue(node, editor, value);
    // The state is read before the new one is set, so the caller learns what the chain loaded from
    // the cell.
    const TdxCheckBoxState loaded = editor->State();
    editor->SetState(set);
    wrapper->AssignEditValue(node, editor, value);
    return loaded;
  }
  bool PaintsACheck(TdxTreeListWrapperColumn* wrapper, TdxTreeListNode* node) {
    // The wrapper chooses its view data by the current node, which is set only for this question
    // and then cleared.
    wrapper->SetActualNode(node);
    const bool check = wrapper->GetViewData()->Is<TdxCheckEditViewData>();
    wrapper->SetActualNode(nullptr);
    return check;
  }
  // The pixels of a wrapper's cell in a row of the picture.
  std::vector<COLORREF> Cell(TBitmap& picture, TdxTreeListWrapperColumn* wrapper, int row) {
    TdxGridDrawInfo info;
    Tree->CalcDrawInfo(info);
    // The second wrapper lies one column further right, so the first one's width is added for it.
    int left = info.CellsRect.left + Text->Width() + (wrapper == Second ? Column->Width() : 0);
    int top = info.CellsRect.top;
    for (int i = 0; i < row; ++i) top += info.RowsInfo.at(std::size_t(i)).RowHeight;
    const int bottom = top + info.RowsInfo.at(std::size_t(row)).RowHeight;
    std::vector<COLORREF> pixels;
    for (int y = top + 1; y < bottom - 1; ++y)
      for (int x = left + 1; x < left + wrapper->Width() - 1; ++x)
        pixels.push_back(GetPixel(picture.Canvas().Handle(), x, y));
    return pixels;
  }
};

// Wrappers that name each other have no reference: they paint and edit their
// cells as text, while a wrapper whose chain ends at a column still lends it.
TEST(TreeListColumnTypes, WrappersThatNameEachOtherServeTheirCellsAsText) {
  TWrapperChainForm form({{L"True", L"False"}, {L"one", L"two"}});
  TdxTreeListWrapperColumn *first = form.Column, *second = form.Second;
  // In row 0 the first wrapper names the check column. In row 1 it names the second wrapper, which
  // names the first in every row, so only row 1 goes in a circle.
  first->OnGetReferenceColumn = [&](TObject*, TdxTreeListNode* node, TdxTreeListColumn*& column) {
    column = node == form.Node(0) ? static_cast<TdxTreeListColumn*>(form.Check) : second;
  };
  second->OnGetReferenceColumn = [&](TObject*, TdxTreeListNode*, TdxTreeListColumn*& column) { column = first; };
  form.Form->Show();
  UpdateWindow(form.Tree->Handle());  // the list's own first paint
  // This picture is kept for the comparison at the end, after the events have been removed.
  auto looped = PaintColumn(form);
  EXPECT_FALSE(form.PaintsACheck(first, form.Node(1)));
  EXPECT_FALSE(form.PaintsACheck(second, form.Node(1)));
  // A chain that returns to a wrapper it has passed has no end, so the answer is null from either
  // side.
  EXPECT_EQ(first->ReferenceChainEnd(form.Node(1)), nullptr);
  EXPECT_EQ(second->ReferenceChainEnd(form.Node(1)), nullptr);
  // Row 0: the first wrapper lends its cell to the check column, the second
  // reaches it through the first and lends its own.
  EXPECT_TRUE(form.PaintsACheck(first, form.Node(0)));
  EXPECT_TRUE(form.PaintsACheck(second, form.Node(0)));
  // The second wrapper's cell holds "False", so the editor loads unchecked. Its new state goes to
  // index 2, while "True" at index 1 is the first wrapper's text, left as it was.
  EXPECT_EQ(form.Edit(second, form.Node(0), cbsChecked), cbsUnchecked);
  EXPECT_EQ(form.Node(0)->GetString(2), L"True");
  EXPECT_EQ(form.Node(0)->GetString(1), L"True");
  // The looping row paints as wrappers without an event paint it.
  first->OnGetReferenceColumn = nullptr;
  second->OnGetReferenceColumn = nullptr;
  // Only row 1 is compared, so the edit made in row 0 in between does not matter.
  auto plain = PaintColumn(form);
  for (TdxTreeListWrapperColumn* wrapper : {first, second}) {
    auto pixels = form.Cell(*looped, wrapper, 1);
    // Some text must be visible, or two equally empty cells would pass the next check.
    EXPECT_GT(CountPixels(pixels, ColorToRGB(clWindowText)), 0);
    EXPECT_EQ(pixels, form.Cell(*plain, wrapper, 1));
  }
  form.Form->Hide();
}

// Wrapper, wrapper, check column: the check column works on the cell the chain
// started from, never on the middle wrapper's.
TEST(TreeListColumnTypes, AChainOfWrappersLendsTheFirstWrappersCellToItsEnd) {
  TWrapperChainForm form(std::vector<std::pair<std::wstring, std::wstring>>{{L"True", L""}});
  form.Column->OnGetReferenceColumn = [&](TObject*, TdxTreeListNode*, TdxTreeListColumn*& column) {
    column = form.Second;
  };
  form.Second->OnGetReferenceColumn = [&](TObject*, TdxTreeListNode*, TdxTreeListColumn*& column) {
    column = form.Check;
  };
  // GetReferenceColumn gives the next column only, while ReferenceChainEnd follows the wrappers to
  // the column at the end.
  EXPECT_EQ(form.Column->GetReferenceColumn(form.Node()), form.Second);
  EXPECT_EQ(form.Column->ReferenceChainEnd(form.Node()), form.Check);
  EXPECT_TRUE(form.PaintsACheck(form.Column, form.Node()));
  // "True" is loaded from index 1, and "False" goes back there. The cells at 2 and 3 stay empty,
  // so neither the middle wrapper nor the check column worked on its own cell.
  EXPECT_EQ(form.Edit(form.Column, form.Node(), cbsUnchecked), cbsChecked);
  EXPECT_EQ(form.Node()->GetString(1), L"False");
  EXPECT_EQ(form.Node()->GetString(2), L"");
  EXPECT_EQ(form.Node()->GetString(3), L"");
  // Both columns the cell passed through are back at their own index once the edit is over.
  EXPECT_EQ(form.Check->ActualIndex(), -1);
  EXPECT_EQ(form.Second->ActualIndex(), -1);
}


// The check column's editor as it runs open in the list: Space and a click on
// the box toggle the cell; a click beside the box only with the box anywhere.
TEST(TreeListColumnTypes, AnOpenCheckEditorTogglesItsCellBySpaceAndByAClickOnTheBox) {
  testsupport::TUserHand hand;
  // The user's click at the editor's client point, one of its own.
  const auto clickIn = [](TdxInplaceCheckEdit* editor, POINT p) {
    testsupport::MoveMouseTo(editor->ClientToScreen(p));
    // Keeps a click from forming a double click with the one before it.
    testsupport::WaitOutDoubleClick();
    testsupport::Click();
  };
  // Each step starts from the text the last one left. With the flag off the cell goes True, False,
  // True, False; with it on True, False, False, True, because the click beside the box then
  // changes nothing.
  for (bool singleClick : {false, true}) {
    TTypedForm<TdxTreeListCheckColumn> form({L"False"});
    form.Form->Show();
    form.Tree->FSingleClickCheckEdit = singleClick;
    form.Tree->SetOptions(form.Tree->Options() & ~OptionBit(aoRowSelect));
    form.Tree->SetFocus();
    form.Tree->SetFocusedNode(form.Node());
    form.Tree->SetFocusedColumn(1);
    // Opens the editor anew for every step, since text() closes it. The returned pointer is good
    // only until then.
    auto open = [&] {
      form.Tree->ShowEditor();
      EXPECT_EQ(tsEditing, form.Tree->State());
      return static_cast<TdxInplaceCheckEdit*>(form.Tree->InplaceEditor());
    };
    auto text = [&] {
      // The editor has to be closed before the cell is read, because its state is written to the
      // node then. The check skips this if it has closed by itself.
      if (form.Tree->State() == tsEditing) form.Tree->CloseEditor();
      return std::wstring(form.Node()->GetString(1));
    };
    TdxInplaceCheckEdit* editor = open();
    ASSERT_NE(nullptr, editor);
    ASSERT_TRUE(editor->HandleAllocated());
    if (GetFocus() != editor->Handle()) {
      ASSERT_TRUE(testsupport::TakeKeyboard(editor->Handle()));
    }
    testsupport::PressKey(VK_SPACE);
    EXPECT_EQ(L"True", text()) << "Space, single click " << singleClick;

    editor = open();
    // The box is centred in the editor.
    const RECT client = editor->ClientRect();
    const POINT mid{client.right / 2, client.bottom / 2};
    clickIn(editor, mid);
    EXPECT_EQ(L"False", text()) << "a click on the box, single click " << singleClick;

    editor = open();
    // Two pixels from the left edge is inside the editor but far from the box in the middle.
    clickIn(editor, POINT{2, mid.y});
    EXPECT_EQ(singleClick ? L"False" : L"True", text()) << "a click beside the box, single click " << singleClick;

    editor = open();
    // Calls the handler directly with the point, without mouse input, for the case where the click
    // that opens the editor is passed on to it. The box toggles with either setting of the flag.
    editor->MouseClick(mid.x, mid.y);
    EXPECT_EQ(singleClick ? L"True" : L"False", text()) << "the click that opened the editor";
    form.Form->Hide();
  }
}

}  // namespace
}  // namespace treelist_test
