// Header-click sorting, re-sort requests, best fit and measured line counts.
#include <climits>
#include <memory>

#include "Forms.h"
#include "Maths.h"
#include "PublishedTreeList.h"
#include "support/RealInput.h"

namespace treelist_test {
namespace {

using tvk::OptionBit;
using tvk::TdxTreeListColumnSort;

// Three columns under aoAutoSort, four rows of (letter, digit, word), shown in a window.
struct TSortForm : TTreeForm {
  // Members are destroyed in reverse order, so the hand is made before the window and is still
  // there when the window goes.
  testsupport::TUserHand Hand;
  std::unique_ptr<tvk::TForm> Window{tvk::CreateComponent<tvk::TForm>(nullptr, tvk::kCreateNew)};
  // Turns automatic sorting on before any row exists, then fills the tree and puts it into a shown
  // window, because Click finds its headers by their place on the screen.
  TSortForm() : TTreeForm(3) {
    Tree->SetOptions(Tree->Options() | OptionBit(tvk::aoAutoSort));
    // No column is in order at first: the letters run b, a, b, a, the digits 1, 2, 0, 1 and the
    // words x, y, w, z. The letters and digits hold ties and the words none, which is why a test
    // of two keys starts with the letter.
    for (auto [a, b, c] : {std::tuple{L"b", L"1", L"x"}, {L"a", L"2", L"y"}, {L"b", L"0", L"w"}, {L"a", L"1", L"z"}})
      AddNode({a, b, c});
    Window->SetBounds(0, 0, 400, 300);
    Tree->SetParent(Window.get());
    Tree->SetBounds(0, 0, 360, 200);
    Window->Show();
  }
  // The tree belongs to the base, which is destroyed after Window. This body runs before both, so
  // the tree leaves the window while the window still exists.
  ~TSortForm() { Tree->SetParent(nullptr); }
  // The user's click on the header of Column with Shift and Ctrl held.
  void Click(int column, bool shift = false, bool ctrl = false) {
    // The layout is calculated anew for each click, so the header is looked up where it is now.
    // The match is by AbsoluteIndex, not by position in HeadersInfo.
    tvk::TdxGridDrawInfo info;
    Tree->CalcDrawInfo(info);
    for (const tvk::TdxGridHeaderDrawInfo& h : info.HeadersInfo) {
      if (h.AbsoluteIndex != column) continue;
      // HeaderRect is in the tree's client coordinates and the mouse moves in screen coordinates,
      // so both corners are converted first.
      const POINT topLeft = Tree->ClientToScreen(POINT{h.HeaderRect.left, h.HeaderRect.top});
      const POINT bottomRight = Tree->ClientToScreen(POINT{h.HeaderRect.right, h.HeaderRect.bottom});
      testsupport::MoveMouseTo(testsupport::SpotOfItsOwn(RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y}));
      if (shift) testsupport::KeyDown(VK_SHIFT);
      if (ctrl) testsupport::KeyDown(VK_CONTROL);
      // The tests click the same header several times in a row. Without the wait, two such clicks
      // could arrive as one double click and the sort would not take its next step.
      testsupport::WaitOutDoubleClick();
      testsupport::Click();
      // The keys are held until the click is over and then let go, or they would still count for
      // the next click.
      if (ctrl) testsupport::KeyUp(VK_CONTROL);
      if (shift) testsupport::KeyUp(VK_SHIFT);
      return;
    }
    // Reached only if no header with this index is in the layout, since a match returns from
    // inside the loop.
    ADD_FAILURE() << "no header " << column;
  }
  std::vector<TdxTreeListColumnSort> Sorts() const {
    std::vector<TdxTreeListColumnSort> sorts;
    // The result is in column order and says nothing of priority; Keys follows the priority.
    for (int i = 0; i < Tree->ColumnCount(); ++i) sorts.push_back(Tree->Columns(i)->Sorted());
    return sorts;
  }
  // Each row's texts in the sorted columns, by sort priority (ties may come in any order).
  std::vector<std::wstring> Keys() const {
    std::vector<std::wstring> rows;
    for (int i = 0; i < Tree->Count(); ++i) {
      std::wstring key;
      // The texts are joined from the first sort key to the last: with columns 0 and 1 sorted, the
      // row (a, 2, y) gives "a2". With no sorted column the loop does not run and the key is
      // empty, as the step with Ctrl expects.
      for (int k = 0; k < Tree->SortedColumnCount(); ++k)
        key += Tree->GetItem(i)->GetString(Tree->SortedColumnIndex(k));
      rows.push_back(key);
    }
    return rows;
  }
};

TEST(TreeListColumnSort, HeaderClicksToggleTheSortAndCtrlClearsIt) {
  using tvk::csDown;
  using tvk::csNone;
  using tvk::csUp;
  // One click with its modifiers, and the sort marks and row keys expected after it. The steps
  // build on each other, so their order in a table matters.
  struct Step {
    int Column;
    bool Shift, Ctrl;
    std::vector<TdxTreeListColumnSort> Sorts;
    std::vector<std::wstring> Keys;
  };
  // Repeated clicks on column 0 go up, down and up again, with no unsorted step between. A click
  // on column 2 takes the sort away from column 0, and Ctrl then leaves no key, so the four row
  // keys are empty.
  const Step single[] = {
      {0, false, false, {csUp, csNone, csNone}, {L"a", L"a", L"b", L"b"}},
      {0, false, false, {csDown, csNone, csNone}, {L"b", L"b", L"a", L"a"}},
      {0, false, false, {csUp, csNone, csNone}, {L"a", L"a", L"b", L"b"}},
      {2, false, false, {csNone, csNone, csUp}, {L"w", L"x", L"y", L"z"}},
      {2, false, true, {csNone, csNone, csNone}, {L"", L"", L"", L""}},
  };
  TSortForm form;
  for (const Step& s : single) {
    form.Click(s.Column, s.Shift, s.Ctrl);
    EXPECT_EQ(s.Sorts, form.Sorts()) << s.Column << s.Shift << s.Ctrl;
    EXPECT_EQ(s.Keys, form.Keys()) << s.Column << s.Shift << s.Ctrl;
  }

  // With aoMultiSort, Shift adds a key and a plain click starts over.
  const Step multi[] = {
      {0, false, false, {csUp, csNone, csNone}, {L"a", L"a", L"b", L"b"}},
      {1, true, false, {csUp, csUp, csNone}, {L"a1", L"a2", L"b0", L"b1"}},
      {1, true, false, {csUp, csDown, csNone}, {L"a2", L"a1", L"b1", L"b0"}},
      {2, false, false, {csNone, csNone, csUp}, {L"w", L"x", L"y", L"z"}},
  };
  // A second form, so that these steps start from unsorted rows and not from what the first table
  // left.
  TSortForm multiForm;
  multiForm.Tree->SetOptionsEx(multiForm.Tree->OptionsEx() | OptionBit(tvk::aoMultiSort));
  // Shift and column 1 order the digits within each letter: a1, a2, b0, b1. The same click again
  // turns only the second key round, giving a2, a1, b1, b0, while the letters stay ascending.
  for (const Step& s : multi) {
    multiForm.Click(s.Column, s.Shift, s.Ctrl);
    EXPECT_EQ(s.Sorts, multiForm.Sorts()) << s.Column << s.Shift;
    EXPECT_EQ(s.Keys, multiForm.Keys()) << s.Column << s.Shift;
  }
  // The last plain click replaced both earlier keys, so one is left and not three.
  EXPECT_EQ(1, multiForm.Tree->SortedColumnCount());
}

TEST(TreeListColumnSort, TheSortingEventMayRefuseAndAutoSortClearsOldSorts) {
  TSortForm form;
  form.Click(0);
  // The handler allows every column except the one with index 1. It is set after the first click,
  // so column 0 already carries a sort when the refusal comes.
  form.Tree->OnColumnSorting = [](tvk::TObject*, tvk::TdxTreeListColumn* column, bool& allow) {
    allow = column->Index() != 1;
  };
  form.Click(1);
  // A refused click changes nothing: column 1 gets no sort and column 0 keeps the one it had.
  EXPECT_EQ((std::vector<TdxTreeListColumnSort>{tvk::csUp, tvk::csNone, tvk::csNone}), form.Sorts());
  // Switching aoAutoSort off leaves the sort; switching it on clears it.
  form.Tree->SetOptions(form.Tree->Options() & ~OptionBit(tvk::aoAutoSort));
  EXPECT_EQ(tvk::csUp, form.Tree->Columns(0)->Sorted());
  // The option has to be off first, because it is the change from off to on that clears the sort.
  form.Tree->SetOptions(form.Tree->Options() | OptionBit(tvk::aoAutoSort));
  EXPECT_EQ(tvk::csNone, form.Tree->Columns(0)->Sorted());
  EXPECT_EQ(0, form.Tree->SortedColumnCount());
}

TEST(TreeListColumnSort, CaseInsensitiveKeysAndReSortsAfterAnUpdate) {
  TSortForm form;
  tvk::Variant upper, lower;
  form.Tree->SetOptions(form.Tree->Options() | OptionBit(tvk::aoCaseInsensitive));
  // Nothing is sorted yet, so items 0 and 1 are still the first two rows added.
  form.Tree->GetItem(0)->SetString(2, L"abc");
  form.Tree->GetItem(1)->SetString(2, L"ABC");
  form.Tree->GetNodeSortValue(form.Tree->GetItem(0), 2, lower);
  form.Tree->GetNodeSortValue(form.Tree->GetItem(1), 2, upper);
  // The sort values are compared, not the cell texts, which still differ in case. The check does
  // not depend on which case the values are brought to.
  EXPECT_EQ(tvk::VarToStr(upper), tvk::VarToStr(lower));

  form.Tree->SetOptionsEx(form.Tree->OptionsEx() | OptionBit(tvk::aoAutoSortRefresh));
  form.Click(1);  // by the digit: 0, 1, 1, 2
  ASSERT_EQ(L"0", form.Tree->GetItem(0)->GetString(1));
  // The row moves as soon as its text changes: 9, 1, 1, 2 becomes 1, 1, 2, 9, so the same row is
  // found at index 3 afterwards.
  form.Tree->GetItem(0)->SetString(1, L"9");  // re-sorted at once
  EXPECT_EQ(L"9", form.Tree->GetItem(3)->GetString(1));
  // Inside an update the re-sort is only noted in NeededSortRefresh. The row given "0" stays at
  // index 3 until EndUpdate, which sorts once, clears the flag and brings the row to index 0.
  form.Tree->BeginUpdate();
  form.Tree->GetItem(3)->SetString(1, L"0");
  EXPECT_TRUE(form.Tree->NeededSortRefresh);
  EXPECT_EQ(L"0", form.Tree->GetItem(3)->GetString(1));  // waits for the update
  form.Tree->EndUpdate();
  EXPECT_FALSE(form.Tree->NeededSortRefresh);
  EXPECT_EQ(L"0", form.Tree->GetItem(0)->GetString(1));
}

// A shown published tree list on a form, for the measuring tests.
struct TShownTree {
  // Form has to be declared before Tree, whose initialiser uses it. The tree is created with the
  // form as its owner and is not deleted here.
  std::unique_ptr<tvk::TForm> Form{tvk::CreateComponent<tvk::TForm>(nullptr, tvk::kCreateNew)};
  tvk::TdxTreeList* Tree = tvk::CreateComponent<tvk::TdxTreeList>(Form.get());
  TShownTree() {
    Form->SetBounds(0, 0, 400, 300);
    Tree->SetBounds(0, 0, 300, 200);
  }
  tvk::TdxTreeListColumn* AddColumn(const wchar_t* caption) {
    tvk::TdxTreeListColumn* column = Tree->CreateColumnEx(tvk::ComponentClassOf<tvk::TdxTreeListColumn>(), Form.get());
    column->SetCaption(caption);
    return column;
  }
  // Kept apart from the constructor so that a test can set up columns and nodes, or ask for a best
  // fit, while the tree has no window. HandleNeeded makes the window; the form itself is not
  // shown.
  void Show() {
    Tree->SetParent(Form.get());
    Tree->HandleNeeded();
  }
  // Measures on a bitmap's canvas, so an expected width can be worked out without the tree's own
  // measuring. The one-pixel bitmap only provides a canvas; the text width comes from the font.
  int TextWidth(tvk::TFont& font, const wchar_t* text) {
    tvk::TBitmap bitmap;
    bitmap.SetSize(1, 1);
    bitmap.Canvas().Font().Assign(font);
    return bitmap.Canvas().TextWidth(text);
  }
};

TEST(TreeListBestFit, TheWiderOfCaptionAndCellsPlusTheMarginsAndTheFilterButton) {
  TShownTree shown;
  tvk::TdxTreeListColumn* filtered = shown.AddColumn(L"A fairly long caption");
  tvk::TdxTreeListColumn* plain = shown.AddColumn(L"A fairly long caption");
  tvk::TdxTreeListColumn* cells = shown.AddColumn(L"C");
  // The two long captions are equal, so the filter button is what separates the width expected of
  // this column from that of the one before it.
  plain->SetDisableFilter(true);
  tvk::TdxTreeListNode* node = shown.Tree->Add();
  for (int i = 0; i < 3; ++i) node->SetString(i, L"ab");
  node->SetString(2, L"A much longer cell text than the caption");
  shown.Show();
  // Half a zero's width, rounded down, plus one pixel, taken once on each side. A zero 7 pixels
  // wide gives 7 / 2 + 1 = 4, so 8 pixels are added to a column.
  const int margin = shown.TextWidth(shown.Tree->Font(), L"0") / 2 + 1;
  // Captions are measured in the header font and cells in the tree's font, so the two widths may
  // only be compared after each is measured in its own.
  const int caption = shown.TextWidth(shown.Tree->FHeaderFont, L"A fairly long caption");
  // The first column carries the tree's indent (one root level).
  const int indent = shown.Tree->Indent();
  shown.Tree->ApplyBestFit(nullptr);
  // The filter button adds 15 pixels to the caption only, and the indent adds to the cell text
  // only. The wider sum wins and then gets both margins.
  EXPECT_EQ(std::max(caption + 15, shown.TextWidth(shown.Tree->Font(), L"ab") + indent) + 2 * margin,
            filtered->Width());
  EXPECT_EQ(caption + 2 * margin, plain->Width());
  EXPECT_EQ(shown.TextWidth(shown.Tree->Font(), L"A much longer cell text than the caption") + 2 * margin,
            cells->Width());
  EXPECT_FALSE(shown.Tree->NeedToApplyBestFit);
}

TEST(TreeListBestFit, WithoutAWindowTheFitWaitsForIt) {
  TShownTree shown;
  tvk::TdxTreeListColumn* column = shown.AddColumn(L"A fairly long caption");
  const int before = column->Width();
  // The tree has no parent yet, so the request is kept in NeedToApplyBestFit and the width stays.
  // Show carries it out and clears the flag.
  shown.Tree->ApplyBestFit(column);
  EXPECT_EQ(before, column->Width());
  EXPECT_TRUE(shown.Tree->NeedToApplyBestFit);
  shown.Show();
  EXPECT_NE(before, column->Width());
  EXPECT_FALSE(shown.Tree->NeedToApplyBestFit);
}

// The displayed widths of the list's columns.
std::vector<int> DisplayedWidths(tvk::TdxTreeList& tree) {
  std::vector<int> widths;
  for (int i = 0; i < tree.ColumnCount(); ++i) widths.push_back(tree.GetHeaderWidth(i));
  return widths;
}

TEST(TreeListAutoWidth, TheWidthsFittedToTheClientAreKeptWhenAutoWidthGoesOff) {
  // kAdjust switches aoAutoWidth off and then calls AdjustColumnsWidth; kKeepOption sets
  // aoKeepColumnWidth beforehand and needs no call.
  enum TWay { kAdjust, kKeepOption };
  struct Case {
    const char* What;
    std::vector<int> Bands;  // the band of each column
    TWay Way;
  };
  const Case cases[] = {
      {"one band, adjusted", {0, 0, 0}, kAdjust},
      {"two bands, adjusted", {0, 0, 1}, kAdjust},
      {"three bands, adjusted", {0, 1, 2}, kAdjust},
      {"one band, kept by the option", {0, 0, 0}, kKeepOption},
      {"two bands, kept by the option", {0, 1, 1}, kKeepOption},
  };
  for (const Case& c : cases) {
    TShownTree shown;
    // Without the indicator the columns have the whole client width to themselves, so their widths
    // can add up to exactly 300.
    shown.Tree->SetShowIndicator(false);
    // These add up to 200, so fitting them to 300 pixels has to change them, and falling back to
    // them later would be noticed.
    const int widths[] = {50, 70, 80};
    // Bands are added until the wanted index exists: band 2 needs a count of 3. The column can
    // then be put into it.
    for (std::size_t i = 0; i < c.Bands.size(); ++i) {
      while (shown.Tree->Bands().Count() <= c.Bands[i]) shown.Tree->Bands().Add();
      tvk::TdxTreeListColumn* column = shown.AddColumn(L"C");
      column->SetBandIndex(c.Bands[i]);
      column->SetWidth(widths[i]);
    }
    shown.Show();
    // A 300-pixel client.
    const RECT client = shown.Tree->ClientRect();
    // SetWidth sets the outer width, so the missing client pixels are added to it: an outer width
    // of 300 with a client of 296 becomes 304.
    shown.Tree->SetWidth(shown.Tree->Width() + 300 - (client.right - client.left));
    ASSERT_EQ(300, shown.Tree->ClientRect().right) << c.What;
    shown.Tree->SetOptions(shown.Tree->Options() | tvk::OptionBit(tvk::aoAutoWidth));
    const std::vector<int> fitted = DisplayedWidths(*shown.Tree);
    int total = 0;
    for (int w : fitted) total += w;
    // Makes sure that the fit took place; otherwise the comparison at the end could pass with
    // widths that were never changed.
    ASSERT_EQ(300, total) << c.What;
    if (c.Way == kAdjust) {
      shown.Tree->SetOptions(shown.Tree->Options() & ~tvk::OptionBit(tvk::aoAutoWidth));
      shown.Tree->AdjustColumnsWidth();
    } else {
      // The keep option must be on before aoAutoWidth goes off, since it acts at that switch.
      shown.Tree->SetOptionsEx(shown.Tree->OptionsEx() | tvk::OptionBit(tvk::aoKeepColumnWidth));
      shown.Tree->SetOptions(shown.Tree->Options() & ~tvk::OptionBit(tvk::aoAutoWidth));
    }
    EXPECT_FALSE(shown.Tree->Options() & tvk::OptionBit(tvk::aoAutoWidth)) << c.What;
    EXPECT_EQ(fitted, DisplayedWidths(*shown.Tree)) << c.What;
  }
}

TEST(TreeListRowAutoHeight, ANodeImageNarrowsTheTextSoAJustFittingTextWrapsOnceMore) {
  enum TMeasure { kRowLines, kPreviewLines };
  for (TMeasure measure : {kRowLines, kPreviewLines}) {
    TShownTree shown;
    shown.AddColumn(L"C")->SetWidth(150);
    tvk::TdxTreeListNode* node = shown.Tree->Add();
    WideString preview;
    // The handler reads preview by reference, so the lambda below can change the text before each
    // count.
    shown.Tree->OnGetPreviewText = [&](tvk::TObject*, tvk::TdxTreeListNode*, WideString& text) { text = preview; };
    shown.Tree->SetOptionsEx(shown.Tree->OptionsEx() | tvk::OptionBit(tvk::aoRowAutoHeight) |
                             tvk::OptionBit(tvk::aoAutoCalcPreviewLines));
    shown.Tree->SetOptions(shown.Tree->Options() | tvk::OptionBit(tvk::aoPreview));
    shown.Tree->SetPreviewLines(10);
    shown.Show();
    // Puts the text where the current measure looks for it, in the cell or in the preview, and
    // returns the lines it takes there.
    auto lines = [&](const WideString& text) {
      if (measure == kRowLines) {
        node->SetString(0, text);
        int height = shown.Tree->RowHeight();
        return shown.Tree->GetRowLineCount(node, height);
      }
      preview = text;
      return shown.Tree->GetPreviewLineCount(node);
    };
    // The longest run of words that still takes one line without images.
    WideString fits = L"w";
    while (lines(fits + L" w") == 1) fits += L" w";
    // Guards the search: more than ten characters means at least six words, so the text really
    // came close to the column's edge.
    ASSERT_GT(fits.size(), 10u);
    // The search ended on a longer text, so the fitting one is put back and counted again before
    // the image is added.
    ASSERT_EQ(1, lines(fits));
    // The image list is destroyed before the tree at the end of the round, so it is detached below
    // while it still exists.
    tvk::TImageList images(nullptr);
    images.SetSize(16, 16);
    shown.Tree->SetImages(&images);
    node->SetImageIndex(0);
    EXPECT_EQ(2, lines(fits)) << (measure == kRowLines ? "row lines" : "preview lines");
    shown.Tree->SetImages(nullptr);
  }
}

// The tree indent comes off the first header in the visible order, whatever its index: the
// same words in the first shown column of band 0 take as many lines when that column is the
// list's second as when it is its first.
TEST(TreeListRowAutoHeight, TheTreeIndentNarrowsTheFirstShownHeaderWhateverItsIndex) {
  struct TMeasured {
    int Lines = 0, Height = 0;
  };
  // Builds a new tree for each call, so no measured height carries over. With secondFirst, column
  // 1 is put into band 0 and column 0 into band 1, and the words go into whichever column is in
  // band 0.
  auto measure = [](bool secondFirst, const WideString& words) {
    TShownTree shown;
    shown.Tree->Bands().Add();
    for (int i = 0; i < 2; ++i) shown.Tree->Bands().GetItem(i)->SetWidth(120);
    tvk::TdxTreeListColumn* a = shown.AddColumn(L"A");
    tvk::TdxTreeListColumn* b = shown.AddColumn(L"B");
    a->SetBandIndex(secondFirst ? 1 : 0);
    b->SetBandIndex(secondFirst ? 0 : 1);
    a->SetWidth(120);
    b->SetWidth(120);
    shown.Tree->SetOptionsEx(shown.Tree->OptionsEx() | tvk::OptionBit(tvk::aoRowAutoHeight));
    tvk::TdxTreeListNode* parent = shown.Tree->Add();
    tvk::TdxTreeListNode* child = parent->AddChild();
    parent->SetExpanded(true);
    child->SetString(secondFirst ? 1 : 0, words);
    shown.Show();
    // Without an indent both arrangements would agree for the wrong reason.
    EXPECT_GT(shown.Tree->GetNodeImageIndent(child), 0);
    int lineHeight = shown.Tree->RowHeight();
    TMeasured measured;
    measured.Lines = shown.Tree->GetRowLineCount(child, lineHeight);
    measured.Height = shown.Tree->GetRowHeight(child, shown.Tree->RowHeight(), true);
    return measured;
  };
  // Words that just wrap beside the indent (and would fit the header's whole width).
  WideString words = L"w";
  while (measure(false, words).Lines < 2) words += L" w";
  // The texts are one that just wraps, the same with eight more words, and one more than twice as
  // long, so agreement is checked at several lengths.
  for (const WideString& text : {words, words + L" w w w w w w w w", words + words + L" w w"}) {
    const TMeasured first = measure(false, text), second = measure(true, text);
    EXPECT_EQ(first.Lines, second.Lines) << text.size() << " characters";
    EXPECT_EQ(first.Height, second.Height) << text.size() << " characters";
  }
}

// A handler may answer any line height: the grid line and the inverted frame are added to it
// without wrapping, so the tallest answer still gives the tallest row.
TEST(TreeListRowAutoHeight, ALineHeightAtTheTopOfAnIntGivesTheTallestRow) {
  TShownTree shown;
  shown.AddColumn(L"C");
  shown.Tree->SetShowGrid(true);
  shown.Tree->SetShowPreviewGrid(true);
  shown.Tree->SetOptionsEx(shown.Tree->OptionsEx() | tvk::OptionBit(tvk::aoRowAutoHeight) |
                           tvk::OptionBit(tvk::aoInvertSelect));
  tvk::TdxTreeListNode* nodes[3];
  for (tvk::TdxTreeListNode*& node : nodes) node = shown.Tree->Add();
  for (tvk::TdxTreeListNode* node : nodes) node->SetString(0, L"a line");
  for (int answer : {INT_MAX, INT_MAX - 1, INT_MAX - 2, tvk::kMaxSize}) {
    SCOPED_TRACE(answer);
    // Only the middle node gets the extreme height; its neighbours answer 20. The handler is set
    // again in each round because it refers to that round's answer.
    shown.Tree->OnCalcRowLineHeight = [&](tvk::TObject*, tvk::TdxTreeListNode* node, tvk::TdxTreeListColumn*,
                                          const std::wstring&, int, int, int, bool, bool, int& count, int& height,
                                          bool& done) {
      count = 1;
      height = node == nodes[1] ? answer : 20;
      done = true;
    };
    shown.Show();
    // The heights are reset so that the rows are measured with the new answer and not with the one
    // from the round before.
    shown.Tree->ResetNodeRowHeights();
    int heights[3];
    for (int i = 0; i < 3; ++i) heights[i] = shown.Tree->GetRowHeight(nodes[i], shown.Tree->RowHeight(), true);
    // If adding the grid line to INT_MAX wrapped, the sum would be negative and this row would
    // come out lower than its neighbours at 20.
    EXPECT_GT(heights[1], heights[0]);
    EXPECT_EQ(heights[0], heights[2]);
    EXPECT_LE(heights[1], tvk::kMaxSize);
  }
}

// A cell the editor does not measure keeps the height passed in, three pixels taller, however
// tall (no wrap past the top of an int); a line limit below none (-1) cuts nothing.
TEST(TreeListBestFit, AnUnmeasuredCellAtTheTopOfAnIntAndALimitBelowNoneKeepTheirSense) {
  TShownTree shown;
  shown.AddColumn(L"C");
  tvk::TdxTreeListNode* node = shown.Tree->Add();
  shown.Show();
  // A WantHeight of -1 means that no exact height is expected, because it depends on the font. For
  // the empty text 17 gives 17 + 3 = 20, while INT_MAX - 1 stops at INT_MAX.
  const struct {
    const wchar_t* Text;
    int Height, MaxLines, WantHeight, WantLines;
  } cases[] = {
      {L"", INT_MAX, -1, INT_MAX, 1},
      {L"", INT_MAX - 1, -1, INT_MAX, 1},
      {L"", 17, -1, 20, 1},
      {L"one\r\ntwo", 0, INT_MIN, -1, 2},
      {L"one\r\ntwo", 0, -2, -1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Height << ", limit " << c.MaxLines);
    int height = c.Height, lines = 0;
    // Height goes in as the starting value and comes back as the result. The 13 stands where the
    // next test passes its measured line height.
    ASSERT_TRUE(shown.Tree->ColumnCalcLineCount(node, 0, height, lines, false, false, c.MaxLines, 13, 200, c.Text));
    EXPECT_EQ(c.WantLines, lines);
    if (c.WantHeight >= 0) {
      EXPECT_EQ(c.WantHeight, height);
    } else {
      EXPECT_GT(height, 3);
    }
  }
}

TEST(TreeListBestFit, FiveWrappedLinesAreCappedAtTheLineLimit) {
  TShownTree shown;
  shown.AddColumn(L"C");
  tvk::TdxTreeListNode* node = shown.Tree->Add();
  shown.Show();
  const std::wstring text = L"one\r\ntwo\r\nthree\r\nfour\r\nfive";
  tvk::TBitmap bitmap;
  bitmap.SetSize(1, 1);
  bitmap.Canvas().Font().Assign(shown.Tree->Font());
  const int lineHeight = bitmap.Canvas().TextHeight(L"Wg");
  struct Case {
    int MaxLines, Lines;
  };
  // With -1 the five lines are counted in full; with 3 the count stops there.
  for (Case c : {Case{-1, 5}, Case{3, 3}}) {
    int height = 0, lines = 0;
    ASSERT_TRUE(shown.Tree->ColumnCalcLineCount(node, 0, height, lines, false, false, c.MaxLines, lineHeight, 200, text));
    EXPECT_EQ(c.Lines, lines) << c.MaxLines;
    const int oneLine = shown.Tree->Columns(0)->GetViewData()->LineTextHeight;
    EXPECT_EQ(lineHeight, oneLine);
    if (c.MaxLines == 3) {
      // The capped height is three text lines plus three pixels: a line of 13 gives 3 * 13 + 3 =
      // 42.
      EXPECT_EQ(3 * oneLine + 3, height);
    }
  }
  // Measuring leaves no current node behind in the column.
  EXPECT_EQ(nullptr, shown.Tree->Columns(0)->ActualNode());
  bool asked = false;
  // An answer marked done is taken as it is: 7 lines pass the limit of 3 given in the call, and 70
  // gets no extra pixels.
  shown.Tree->OnCalcRowLineHeight = [&](tvk::TObject*, tvk::TdxTreeListNode*, tvk::TdxTreeListColumn*,
                                        const std::wstring&, int, int, int, bool, bool, int& count, int& height,
                                        bool& done) {
    asked = true;
    count = 7;
    height = 70;
    done = true;
  };
  int height = 0, lines = 0;
  shown.Tree->ColumnCalcLineCount(node, 0, height, lines, false, false, 3, lineHeight, 200, text);
  EXPECT_TRUE(asked);
  EXPECT_EQ(7, lines);
  EXPECT_EQ(70, height);
}

}  // namespace
}  // namespace treelist_test
