// Metafile and clipboard export: face names prepared for output, at most 500
// rows, unscrolled positions, both clipboard formats, and nothing changed afterwards.
#include <algorithm>
#include <utility>
#include <vector>

#include "Clipbrd.h"
#include "Forms.h"
#include "PublishedTreeList.h"

namespace treelist_test {
namespace {

// The metafile's wide texts with their x positions, and the faces of its fonts.
struct TMetafileContents {
  std::vector<std::pair<std::wstring, int>> Texts;
  std::vector<std::pair<std::wstring, int>> Faces;  // face name, output precision
  // Gives the x of the first match in record order, or -1 when the text was not drawn. For a text
  // that repeats, such as the M of the second column, that is its first appearance.
  int XOf(const std::wstring& text) const {
    for (const auto& [t, x] : Texts)
      if (t == text) return x;
    return -1;
  }
  int TextsStartingWith(wchar_t first) const {
    // The empty check comes first because t.first[0] is compared next. With the fixture below,
    // counting by R counts rows, as the captions Pin and Net start with other letters.
    return int(std::count_if(Texts.begin(), Texts.end(), [&](const auto& t) { return !t.first.empty() && t.first[0] == first; }));
  }
  bool HasFace(const std::wstring& face) const {
    return std::any_of(Faces.begin(), Faces.end(), [&](const auto& f) { return f.first == face; });
  }
};

int CALLBACK ContentRecord(HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM data) {
  auto& c = *reinterpret_cast<TMetafileContents*>(data);
  if (record->iType == EMR_EXTTEXTOUTW) {
    const auto* text = reinterpret_cast<const EMREXTTEXTOUTW*>(record);
    // offString counts bytes from the start of the record, hence the step through BYTE*. The
    // length comes from nChars because the text in a record need not end in a null.
    const auto* chars =
        reinterpret_cast<const wchar_t*>(reinterpret_cast<const BYTE*>(record) + text->emrtext.offString);
    c.Texts.emplace_back(std::wstring(chars, text->emrtext.nChars), int(text->emrtext.ptlReference.x));
  } else if (record->iType == EMR_EXTCREATEFONTINDIRECTW) {
    const auto* font = reinterpret_cast<const EMREXTCREATEFONTINDIRECTW*>(record);
    c.Faces.emplace_back(font->elfw.elfLogFont.lfFaceName, font->elfw.elfLogFont.lfOutPrecision);
  }
  // A zero here would stop the enumeration after the first record.
  return 1;
}

TMetafileContents Contents(HENHMETAFILE metafile) {
  TMetafileContents contents;
  // With no device context the records are only handed to the callback, not played, so no output
  // rectangle is needed. The metafile stays the caller's.
  EnumEnhMetaFile(nullptr, metafile, &ContentRecord, &contents, nullptr);
  return contents;
}

// A shown tree list, 300 pixels wide over two 300-pixel columns, with 600 rows.
struct TExportTree {
  // Form must stay declared before Tree, whose initializer passes Form.get() as the owner.
  std::unique_ptr<tvk::TForm> Form{tvk::CreateComponent<tvk::TForm>(nullptr, tvk::kCreateNew)};
  tvk::TdxTreeList* Tree = tvk::CreateComponent<tvk::TdxTreeList>(Form.get());
  TExportTree() {
    Form->SetBounds(0, 0, 500, 400);
    Tree->SetBounds(0, 0, 300, 200);
    for (const wchar_t* caption : {L"Pin", L"Net"}) {
      tvk::TdxTreeListColumn* column = Tree->CreateColumnEx(tvk::ComponentClassOf<tvk::TdxTreeListColumn>(), Form.get());
      column->SetCaption(caption);
      // Two columns of 300 in a list 300 wide leave about 300 pixels to scroll, which the tests
      // that set LeftCoord to 120 need.
      column->SetWidth(300);
    }
    Tree->Font().SetName(L"MS Sans Serif");
    Tree->FHeaderFont.SetName(L"Arial");
    Tree->BeginUpdate();
    for (int i = 0; i < 600; ++i) {
      tvk::TdxTreeListNode* node = Tree->Add();
      wchar_t text[8];
      // Three digits keep the texts equally long and exact to look up: row 7 is R007 and the last
      // is R599, four characters and a null in a buffer of eight.
      swprintf(text, 8, L"R%03d", i);
      node->SetString(0, text);
      node->SetString(1, L"M");
    }
    Tree->EndUpdate();
    Tree->SetParent(Form.get());
    // Creates the window without a call to Show; the test that needs the window itself to paint
    // shows the form on its own.
    Tree->HandleNeeded();
  }
};

// Everything an export changes for its paint is as it was before.
void ExpectSettingsPutBack(tvk::TdxTreeList& tree, tvk::TdxTreeListOptions options, bool showRoot,
                           tvk::TdxLookAndFeel look) {
  // The two face names are those TExportTree sets, so this check fits only lists made by it.
  EXPECT_EQ(L"MS Sans Serif", tree.Font().Name());
  EXPECT_EQ(L"Arial", tree.FHeaderFont.Name());
  EXPECT_EQ(OUT_DEFAULT_PRECIS, tree.FHeaderFont.OutputPrecision());
  EXPECT_EQ(options, tree.Options());
  EXPECT_EQ(showRoot, tree.FShowRoot);
  EXPECT_EQ(look, tree.LookAndFeel());
  EXPECT_FALSE(tree.FDrawNonVisibleParts);
  EXPECT_FALSE(tree.FDisableHeaderImages);
}

TEST(TreeListExport, TheMetafileShowsAtMost500RowsInOutputFacesAndPutsEverythingBack) {
  TExportTree shown;
  tvk::TdxTreeList& tree = *shown.Tree;
  const tvk::TdxTreeListOptions options = tree.Options();
  const bool showRoot = tree.FShowRoot;
  tvk::TMetafile metafile;
  tree.DrawTreeListToMetaFile(metafile, false);
  const TMetafileContents contents = Contents(metafile.Handle());
  // Of the rows R000 to R599 the first 500 are drawn, so R499 is the last one present and R500 the
  // first one missing.
  EXPECT_EQ(500, contents.TextsStartingWith(L'R'));
  EXPECT_NE(-1, contents.XOf(L"R499"));
  EXPECT_EQ(-1, contents.XOf(L"R500"));
  EXPECT_NE(-1, contents.XOf(L"Net"));
  EXPECT_TRUE(contents.HasFace(L"Microsoft Sans Serif"));
  EXPECT_FALSE(contents.HasFace(L"MS Sans Serif"));
  // This loop passes when no Arial font was recorded at all, so the HasFace check after it is
  // needed too.
  for (const auto& [face, precision] : contents.Faces) {
    if (face == L"Arial") {
      EXPECT_EQ(OUT_TT_ONLY_PRECIS, precision);
    }
  }
  EXPECT_TRUE(contents.HasFace(L"Arial"));
  EXPECT_GT(metafile.Width(), 300) << "as wide as both columns, not the window";

  ExpectSettingsPutBack(tree, options, showRoot, tvk::lfStandard);

  // Only the selection: the panels and no rows.
  tvk::TMetafile selected;
  tree.DrawTreeListToMetaFile(selected, true);
  const TMetafileContents none = Contents(selected.Handle());
  EXPECT_EQ(0, none.TextsStartingWith(L'R'));
  EXPECT_NE(-1, none.XOf(L"Pin"));
}

// With a footer, the picture holds every row's text and the footer below the last row.
TEST(TreeListExport, AnExportWithAFooterShowsEveryRowAndTheFooterBelowThem) {
  std::unique_ptr<tvk::TForm> form{tvk::CreateComponent<tvk::TForm>(nullptr, tvk::kCreateNew)};
  auto* tree = tvk::CreateComponent<tvk::TdxTreeList>(form.get());
  form->SetBounds(0, 0, 500, 400);
  tree->SetBounds(0, 0, 300, 200);
  for (int i = 0; i < 2; ++i) tree->CreateColumnEx(tvk::ComponentClassOf<tvk::TdxTreeListColumn>(), form.get())->SetWidth(100);
  for (int i = 0; i < 30; ++i) tree->Add()->SetString(0, L"WWWW" + std::to_wstring(i));
  tree->SetShowFooter(true);
  tree->SetParent(form.get());
  tree->HandleNeeded();
  tvk::TMetafile metafile;
  tree->DrawTreeListToMetaFile(metafile, false);
  tvk::TdxGridDrawInfo info;
  // Lays out the whole list and not just the rows in the window; its rectangles then serve as the
  // expected positions inside the picture.
  tree->CalcFullDrawInfo(info, false);
  ASSERT_EQ(30, info.RowCount());
  const int footer = info.FooterRect.bottom - info.FooterRect.top;
  ASSERT_GT(footer, 0);
  EXPECT_EQ(info.CellsRect.bottom, info.FooterRect.top) << "the footer follows the last row";
  EXPECT_EQ(info.CellsRect.bottom + footer, metafile.Height()) << "the picture grows by the footer";
  // The picture played into a bitmap: every row's first cell shows dark text pixels.
  tvk::TBitmap picture;
  picture.SetPixelFormat(tvk::TPixelFormat::pf32bit);
  picture.SetSize(metafile.Width(), metafile.Height());
  HDC dc = picture.Canvas().Handle();
  RECT all{0, 0, metafile.Width(), metafile.Height()};
  // The metafile paints only what it recorded, so the background must be white first: untouched
  // black pixels would count as ink.
  FillRect(dc, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
  // The target is as large as the metafile, so the picture is not scaled and the y positions from
  // info fit the bitmap.
  PlayEnhMetaFile(dc, metafile.Handle(), &all);
  int top = info.CellsRect.top;
  for (int row = 0; row < info.RowCount(); ++row) {
    // Row tops are summed from the heights, so rows may differ. With cells starting at 20 and rows
    // of 17, row 2 would run from 54 to 71.
    const int bottom = top + info.RowsInfo[std::size_t(row)].RowHeight;
    int ink = 0;
    // The first and last pixel lines of the row are left out, and the x range stays inside the
    // 100-pixel column, so lines on the cell's borders are not taken for text.
    for (int y = top + 1; y < bottom - 1; ++y)
      for (int x = info.CellsRect.left + 20; x < info.CellsRect.left + 90; ++x) {
        const COLORREF c = GetPixel(dc, x, y);
        // A pixel is ink when its channels average below 128, a sum under 384: black gives 0 and
        // counts, light grey (192 each) gives 576 and does not.
        ink += GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 128;
      }
    EXPECT_GT(ink, 0) << "row " << row << " at y " << top << ".." << bottom;
    top = bottom;
  }
}

TEST(TreeListExport, TheClipboardGetsTextAndAnUnscrolledPictureAndTheListStaysScrolled) {
  TExportTree shown;
  tvk::TdxTreeList& tree = *shown.Tree;
  tvk::TMetafile unscrolled;
  tree.DrawTreeListToMetaFile(unscrolled, false);
  const int netX = Contents(unscrolled.Handle()).XOf(L"Net");
  tree.SetLeftCoord(120);
  // If the list had refused the scroll, the comparison with the unscrolled picture would prove
  // nothing.
  ASSERT_EQ(120, tree.LeftCoord());
  tree.CopyTreeListToClipboard(false);
  EXPECT_EQ(120, tree.LeftCoord());
  ASSERT_TRUE(tvk::Clipboard().HasFormat(CF_UNICODETEXT));
  ASSERT_TRUE(tvk::Clipboard().HasFormat(CF_ENHMETAFILE));
  EXPECT_EQ(0u, tvk::Clipboard().AsText().find(L"Pin\tNet"));
  tvk::Clipboard().Open();
  // The handle belongs to the clipboard, so it is read between Open and Close and not deleted
  // here.
  const TMetafileContents copied = Contents(static_cast<HENHMETAFILE>(GetClipboardData(CF_ENHMETAFILE)));
  tvk::Clipboard().Close();
  // A picture drawn with the scroll still applied would have Net 120 pixels further left.
  EXPECT_EQ(netX, copied.XOf(L"Net"));
  tvk::Clipboard().Clear();
}

// A cell handler that exports the list it paints: the export asked for in the window's
// paint runs, and the one its own cells ask for is refused, whichever way it is asked.
TEST(TreeListExport, AnExportAskedForInsideAnExportOfTheSameListIsRefused) {
  const std::pair<const char*, void (*)(tvk::TdxTreeList&)> ways[] = {
      {"DrawTreeListToMetaFile", [](tvk::TdxTreeList& tree) {
         tvk::TMetafile metafile;
         tree.DrawTreeListToMetaFile(metafile, false);
       }},
      {"CopyTreeListToClipboardAsMetafile",
       [](tvk::TdxTreeList& tree) { tree.CopyTreeListToClipboardAsMetafile(false); }},
      {"CopyTreeListToClipboard", [](tvk::TdxTreeList& tree) { tree.CopyTreeListToClipboard(false); }},
  };
  for (const auto& [name, exportList] : ways) {
    SCOPED_TRACE(name);
    TExportTree shown;
    shown.Form->Show();
    tvk::TdxTreeList& tree = *shown.Tree;
    tree.SetLeftCoord(120);
    const tvk::TdxTreeListOptions options = tree.Options();
    const bool showRoot = tree.FShowRoot;
    // Each nesting level asks once; the bound keeps an endless chain off the stack.
    constexpr int kBound = 8;
    int depth = 0, deepest = 0;
    std::vector<bool> asked(kBound + 1, false);
    tree.OnCustomDrawCell = [&](tvk::TObject*, tvk::TCanvas&, RECT, tvk::TdxTreeListNode*, tvk::TdxTreeListColumn*,
                                bool, bool, bool, tvk::WideString&, tvk::TColor&, tvk::TFont&, tvk::TAlignment&,
                                bool&) {
      // The window's cells run at depth 0 and record 1; the export they ask for runs its cells at
      // depth 1 and records 2. If the export asked for there were not refused, its cells would
      // record 3.
      deepest = std::max(deepest, depth + 1);
      if (depth >= kBound || asked[std::size_t(depth)]) return;
      // Marked before the call, so the remaining cells of the same level do not start further
      // exports.
      asked[std::size_t(depth)] = true;
      ++depth;
      exportList(tree);
      --depth;
    };
    InvalidateRect(tree.Handle(), nullptr, TRUE);
    UpdateWindow(tree.Handle());
    // The handler holds references to depth, deepest and asked, which are destroyed before the
    // list is, so it must be gone by then.
    tree.OnCustomDrawCell = nullptr;
    EXPECT_EQ(2, deepest) << "the window's cells (1), the export's cells (2), and no export inside that";
    EXPECT_EQ(120, tree.LeftCoord());
    ExpectSettingsPutBack(tree, options, showRoot, tvk::lfStandard);
    tvk::Clipboard().Clear();
    shown.Form->Hide();
  }
}

TEST(TreeListExport, AFailingPaintStillPutsTheFontsOptionsLookAndScrollBack) {
  TExportTree shown;
  tvk::TdxTreeList& tree = *shown.Tree;
  // A look other than the standard one, so that putting back the old value can be told from
  // resetting to the default.
  tree.SetLookAndFeel(tvk::lfFlat);
  tree.SetLeftCoord(120);
  const tvk::TdxTreeListOptions options = tree.Options();
  const bool showRoot = tree.FShowRoot;
  tree.OnCustomDrawCell = [](tvk::TObject*, tvk::TCanvas&, RECT, tvk::TdxTreeListNode*, tvk::TdxTreeListColumn*, bool,
                             bool, bool, tvk::WideString&, tvk::TColor&, tvk::TFont&, tvk::TAlignment&, bool&) {
    throw tvk::Exception(L"the cell cannot be drawn");
  };
  EXPECT_THROW(tree.CopyTreeListToClipboard(false), tvk::Exception);
  EXPECT_EQ(120, tree.LeftCoord());
  ExpectSettingsPutBack(tree, options, showRoot, tvk::lfFlat);
  // This looks at the whole clipboard, so a picture left there by an earlier test would fail it;
  // the other clipboard tests end with Clear.
  EXPECT_FALSE(tvk::Clipboard().HasFormat(CF_ENHMETAFILE)) << "no half picture";
  tvk::Clipboard().Clear();
}

}  // namespace
}  // namespace treelist_test
