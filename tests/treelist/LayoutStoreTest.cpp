// The layout store: band order by ID, column places by name, ini sections of
// neighbouring controls, the registry, and the automatic save at destruction.
#include "classlib/ClassLibTest.h"
#include "Forms.h"
#include "IniFiles.h"
#include "PublishedTreeList.h"
#include "Registry.h"
#include "support/FreedObjectWatch.h"

#include <climits>
#include <tuple>

namespace treelist_test {
namespace {

using tvk::OptionBit;
using tvk::TdxTreeList;

// The tests build their trees in code rather than streaming them from a form, so nothing calls
// Loaded for them. RunLoaded calls it by hand at the moment a test chooses, once options and
// registry path are set.
class TLoadableTreeList : public TdxTreeList {
public:
  TVK_CLASS(TLoadableTreeList, TdxTreeList)
  using TdxTreeList::TdxTreeList;
  void RunLoaded() { Loaded(); }
};

// A form named Form1 whose tree lists have three bands (IDs 0, 1, 2) and a column in each.
struct TLayoutForm {
  // The form owns the trees and columns created below, so destroying this struct destroys them
  // too. The tests of the automatic save rely on that.
  std::unique_ptr<tvk::TForm> Form{tvk::CreateComponent<tvk::TForm>(nullptr, tvk::kCreateNew)};
  // The form's name is half of the default section name: Form1 and TL1 give \Form1_TL1.
  TLayoutForm() { Form->SetName(L"Form1"); }
  // The column class is a parameter so that a test can pass a guarded one that reports use after
  // it is freed.
  template <class TColumn = tvk::TdxTreeListColumn>
  TLoadableTreeList* AddTree(const wchar_t* name) {
    auto* tree = tvk::CreateComponent<TLoadableTreeList>(Form.get());
    // The tree is named before its columns are created, because their names carry it: TL1 gives
    // TL1Column1 to TL1Column3.
    tree->SetName(name);
    tree->SetParent(Form.get());
    // A new tree already has one band, so two more make three.
    tree->Bands().Add();
    tree->Bands().Add();
    for (int i = 0; i < 3; ++i) tree->CreateColumnEx(tvk::ComponentClassOf<TColumn>(), Form.get());
    for (int i = 0; i < 3; ++i) tree->Columns(i)->SetBandIndex(i);
    return tree;
  }
};

// An ID stays with its band while its index changes, so listing IDs by index shows how the bands
// were moved.
std::vector<int> BandIds(TdxTreeList& tree) {
  std::vector<int> ids;
  for (int i = 0; i < tree.Bands().Count(); ++i) ids.push_back(tree.Bands().GetItem(i)->ID());
  return ids;
}

std::vector<std::wstring> ColumnNames(TdxTreeList& tree) {
  std::vector<std::wstring> names;
  for (int i = 0; i < tree.ColumnCount(); ++i) names.push_back(tree.Columns(i)->Name());
  return names;
}

// A file in the temporary folder, removed (read-only or not) when the test ends.
struct TTempFile {
  std::wstring Path;
  explicit TTempFile(const wchar_t* name) {
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    // GetTempPathW returns a folder ending in a backslash, so the name is appended directly. The
    // process ID keeps test runs going on at the same time apart.
    Path = std::wstring(folder) + name + std::to_wstring(GetCurrentProcessId()) + L".ini";
    // A file left behind under the same process ID would otherwise be read as if this test had
    // saved it.
    DeleteFileW(Path.c_str());
  }
  ~TTempFile() {
    // DeleteFileW refuses a read-only file, so the attribute is cleared first.
    SetFileAttributesW(Path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(Path.c_str());
  }
};

// Reads the file anew from disk, so the result is what a save really wrote. Sorting makes it
// independent of the order of sections in the file.
std::vector<std::wstring> Sections(const std::wstring& file) {
  tvk::TMemIniFile ini(file);
  tvk::TStringList list;
  ini.ReadSections(list);
  std::vector<std::wstring> names;
  for (int i = 0; i < list.Count(); ++i) names.push_back(list.Get(i));
  std::sort(names.begin(), names.end());
  return names;
}

// Bands in the order 2, 0, 1, the first column hidden and 80 wide, the last one first and sorted.
void Arrange(TdxTreeList& tree) {
  // The band is found by ID and moved to the front, turning 0, 1, 2 into 2, 0, 1. From here on
  // index 1 means the band with ID 0, which is the one that gets the width of 123.
  static_cast<tvk::TdxTreeListBand*>(tree.Bands().FindItemID(2))->SetIndex(0);
  tree.Bands().GetItem(1)->SetWidth(123);
  tree.Columns(0)->SetVisible(false);
  tree.Columns(0)->SetWidth(80);
  tree.Columns(2)->SetSorted(tvk::csDown);
  // The move comes last because it shifts the indexes: done earlier, Columns(0) above would mean
  // Column3 instead of Column1.
  tree.Columns(2)->SetIndex(0);
  tree.SetShowGrid(true);
}

// The counterpart of Arrange. Columns are looked up by name because their positions have changed,
// and the name argument is the tree's name, which begins each column name.
void ExpectArranged(TdxTreeList& tree, const std::wstring& name) {
  EXPECT_EQ((std::vector<int>{2, 0, 1}), BandIds(tree));
  EXPECT_EQ(123, tree.Bands().GetItem(1)->Width());
  EXPECT_EQ((std::vector<std::wstring>{name + L"Column3", name + L"Column1", name + L"Column2"}), ColumnNames(tree));
  EXPECT_FALSE(tree.ColumnByName(name + L"Column1")->Visible());
  EXPECT_EQ(80, tree.ColumnByName(name + L"Column1")->Width());
  EXPECT_EQ(tvk::csDown, tree.ColumnByName(name + L"Column3")->Sorted());
  EXPECT_TRUE(tree.FShowGrid);
}

TEST(TreeListLayoutStore, AnIniLayoutRestoresBandsByIdAndColumnsByNameBesideANeighbour) {
  TTempFile file(L"tvk_layout_");
  {
    TLayoutForm form;
    TLoadableTreeList* tl1 = form.AddTree(L"TL1");
    TLoadableTreeList* tl10 = form.AddTree(L"TL10");
    // TL10 is saved first, so its sections must survive both later saves of TL1. The names are
    // chosen so that \Form1_TL1 is a prefix of \Form1_TL10: erasing by bare prefix would take the
    // neighbour's layout as well.
    tl10->SaveToIniFile(file.Path);
    tl1->SetOptionsEx(tl1->OptionsEx() | OptionBit(tvk::aoAutoHeaderPanelHeight));
    Arrange(*tl1);
    tl1->SaveToIniFile(file.Path);
    tl1->SaveToIniFile(file.Path);  // a second save leaves no stale section behind
    const std::vector<std::wstring> sections = Sections(file.Path);
    EXPECT_NE(sections.end(), std::find(sections.begin(), sections.end(), L"\\Form1_TL10\\Columns\\TL10Column1"));
    EXPECT_NE(sections.end(), std::find(sections.begin(), sections.end(), L"\\Form1_TL1\\Band\\Band0"));
    for (const std::wstring& section : sections) EXPECT_EQ(L'\\', section[0]) << section;
    // The question mark is the default returned when the value is absent, so a missing entry
    // cannot pass for -1.
    EXPECT_EQ(L"-1", tvk::TMemIniFile(file.Path).ReadString(L"\\Form1_TL1", L"HeaderPanelRowCount", L"?"))
        << "the automatic header height is stored as -1";
  }
  // A second form with the same names stands in for the next run of a program: names are what lead
  // the load back to the stored sections.
  TLayoutForm form;
  TLoadableTreeList* tl1 = form.AddTree(L"TL1");
  TLoadableTreeList* tl10 = form.AddTree(L"TL10");
  // The option is set before the load, since the stored -1 is expected to leave it on.
  tl1->SetOptionsEx(tl1->OptionsEx() | OptionBit(tvk::aoAutoHeaderPanelHeight));
  tl1->LoadFromIniFile(file.Path);
  ExpectArranged(*tl1, L"TL1");
  EXPECT_TRUE(tl1->OptionsEx() & OptionBit(tvk::aoAutoHeaderPanelHeight)) << "-1 keeps the automatic height";
  tl10->LoadFromIniFile(file.Path);
  // TL10 was saved without being arranged, so its bands stay in their first order although TL1
  // stored another one in the same file.
  EXPECT_EQ((std::vector<int>{0, 1, 2}), BandIds(*tl10));
}

TEST(TreeListLayoutStore, TheSectionFollowsTheFormTheControlWasLastPlacedOn) {
  TTempFile file(L"tvk_layout_form_");
  TLayoutForm form;
  TLoadableTreeList* tree = form.AddTree(L"TL1");
  // Without a parent the tree still belongs to the form as its owner, so it stays alive. The form
  // name it reports is then the one remembered from its last parent.
  tree->SetParent(nullptr);
  tree->SaveToIniFile(file.Path);
  EXPECT_EQ(L"Form1", tree->ParentFormName());
  const std::vector<std::wstring> sections = Sections(file.Path);
  EXPECT_NE(sections.end(), std::find(sections.begin(), sections.end(), L"\\Form1_TL1"));
  // A section name of its own replaces the whole Form1_TL1 part, and the column branches move
  // below it.
  tree->SetIniSectionName(L"Own");
  tree->SaveToIniFile(file.Path);
  const std::vector<std::wstring> after = Sections(file.Path);
  EXPECT_NE(after.end(), std::find(after.begin(), after.end(), L"\\Own\\Columns\\TL1Column2"));
}

const wchar_t kLayoutKey[] = L"Software\\TovikTests\\TreeListLayout";

// Opening, unlike creating, leaves the registry as it is, so the check can prove that a load made
// no key. A failure of whatever kind counts as absent.
bool KeyExists(const std::wstring& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

TEST(TreeListLayoutStore, ARegistryLayoutRoundTripsAndAMissingKeyChangesNothing) {
  const std::wstring key = kLayoutKey + std::to_wstring(GetCurrentProcessId());
  // Starts from a missing key, which the first load below depends on.
  RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
  {
    TLayoutForm form;
    TLoadableTreeList* tree = form.AddTree(L"TL1");
    tree->LoadFromRegistry(key);
    EXPECT_FALSE(KeyExists(key)) << "loading creates no key";
    EXPECT_EQ((std::vector<int>{0, 1, 2}), BandIds(*tree));
    Arrange(*tree);
    tree->SaveToRegistry(key);
    EXPECT_TRUE(KeyExists(key + L"\\Columns\\TL1Column3"));
  }
  {
    TLayoutForm form;
    TLoadableTreeList* tree = form.AddTree(L"TL1");
    // The same key is written with one backslash before it and two after it; the load must still
    // find the layout saved under the plain path.
    tree->LoadFromRegistry(L"\\" + key + L"\\\\");
    ExpectArranged(*tree, L"TL1");
    // Erasing removes the Columns and Band branches but leaves the key itself in place.
    tree->EraseRegistryEntries(key);
    EXPECT_FALSE(KeyExists(key + L"\\Columns"));
    EXPECT_FALSE(KeyExists(key + L"\\Band"));
    EXPECT_TRUE(KeyExists(key));
  }
  RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
}

TEST(TreeListLayoutStore, TheAutomaticLoadReadsErasesAndLeavesTheAutomaticHeaderHeightOff) {
  const std::wstring key = kLayoutKey + std::to_wstring(GetCurrentProcessId()) + L"Auto";
  RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
  {
    TLayoutForm form;
    TLoadableTreeList* tree = form.AddTree(L"TL1");
    // This option makes the tree save itself when destroyed and load itself in Loaded. Without it
    // neither half of this test would touch the registry.
    tree->SetOptions(tree->Options() | OptionBit(tvk::aoStoreToRegistry));
    tree->SetRegistryPath(key);
    Arrange(*tree);
  }  // saved as the control goes
  EXPECT_TRUE(KeyExists(key + L"\\Band\\Band0"));
  TLayoutForm form;
  TLoadableTreeList* tree = form.AddTree(L"TL1");
  tree->SetOptions(tree->Options() | OptionBit(tvk::aoStoreToRegistry));
  tree->SetRegistryPath(key);
  tree->RunLoaded();
  EXPECT_TRUE(tree->LoadedLayout());
  ExpectArranged(*tree, L"TL1");
  EXPECT_FALSE(KeyExists(key + L"\\Band")) << "the layout entries are erased once read";
  EXPECT_TRUE(KeyExists(key));
  EXPECT_FALSE(tree->OptionsEx() & OptionBit(tvk::aoAutoHeaderPanelHeight));
  // The form outlives the last statement of the test, and a tree that still stores to the registry
  // would save again as it is destroyed, bringing back the key deleted on the next line.
  tree->SetOptions(tree->Options() & ~OptionBit(tvk::aoStoreToRegistry));
  RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
}

// Layouts damaged by hand: values that no save writes, set over a saved layout.
struct TDamage {
  const char* Name;
  std::vector<std::tuple<std::wstring, std::wstring, int>> Values;  // section below the path, value, number
  // The list loading it fits its header panel to the columns' stored rows, and then has the
  // panel's most rows with the first column in the last of them.
  bool AutoHeaderHeight = false;
};
// Each case breaks a rule that ExpectWholeAfterDamage checks: a column's row lies from 0 to the
// row count less one, and its stored row is not above its row. The second case, for instance, puts
// a column in row 2 of 3 with stored row 0. The registry test uses the first value of the first
// case, so that entry must remain a single column value.
const TDamage kDamages[] = {
    {"a stored row below the first", {{L"\\Columns\\TLColumn1", L"StoredRowIndex", -1}}},
    {"a stored row above the row",
     {{L"", L"HeaderPanelRowCount", 3},
      {L"\\Columns\\TLColumn1", L"RowIndex", 2},
      {L"\\Columns\\TLColumn1", L"StoredRowIndex", 0}}},
    {"a stored row as deep as an integer goes, under the automatic header height",
     {{L"", L"HeaderPanelRowCount", -1}, {L"\\Columns\\TLColumn1", L"StoredRowIndex", INT_MAX}},
     true},
};

// The damaged layout only moves columns between header rows: the list lays out and paints.
void ExpectWholeAfterDamage(TdxTreeList& tree) {
  const int rows = tree.GetHeaderPanelRowCount();
  for (int i = 0; i < tree.ColumnCount(); ++i) {
    EXPECT_GE(tree.Columns(i)->RowIndex(), 0) << tree.Columns(i)->Name();
    EXPECT_LT(tree.Columns(i)->RowIndex(), rows) << tree.Columns(i)->Name();
    EXPECT_GE(tree.Columns(i)->StoredRowIndex(), tree.Columns(i)->RowIndex()) << tree.Columns(i)->Name();
  }
  // One node gives the painting below a row of cells besides the headers.
  tree.Add()->SetString(0, L"row");
  tvk::TBitmap picture;
  picture.SetSize(tree.Width(), tree.Height());
  tvk::TdxGridDrawInfo info;
  // PaintArea works from the measured draw info, so it is calculated first. Painting goes to a
  // bitmap and needs no visible form.
  tree.CalcDrawInfo(info);
  tree.PaintArea(info, picture.Canvas());
  EXPECT_EQ(3u, info.HeadersInfo.size()) << "every column keeps a header";
}

TEST(TreeListLayoutStore, ADamagedRowInAnIniFileOrTheRegistryOnlyMovesTheColumn) {
  for (const TDamage& damage : kDamages) {
    SCOPED_TRACE(damage.Name);
    TTempFile file(L"tvk_layout_damaged_");
    {
      TLayoutForm form;
      form.AddTree(L"TL")->SaveToIniFile(file.Path);
      tvk::TMemIniFile ini(file.Path);
      for (const auto& [section, value, number] : damage.Values) ini.WriteInteger(L"\\Form1_TL" + section, value, number);
      // The ini object holds its changes in memory; until this call the file still has the
      // undamaged layout.
      ini.UpdateFile();
    }
    TLayoutForm form;
    TLoadableTreeList* tree = form.AddTree(L"TL");
    tree->SetBounds(0, 0, 400, 200);
    if (damage.AutoHeaderHeight) tree->SetOptionsEx(tree->OptionsEx() | OptionBit(tvk::aoAutoHeaderPanelHeight));
    tree->LoadFromIniFile(file.Path);
    if (damage.AutoHeaderHeight) {
      // The stored row of INT_MAX is held to the largest panel the list allows, and the first
      // column lands in its last row, the row count less one.
      EXPECT_EQ(tree->GetMaxHeaderPanelRowCount(), tree->GetHeaderPanelRowCount());
      EXPECT_EQ(tree->GetHeaderPanelRowCount() - 1, tree->Columns(0)->RowIndex());
    }
    ExpectWholeAfterDamage(*tree);
  }
  const std::wstring key = kLayoutKey + std::to_wstring(GetCurrentProcessId()) + L"Damaged";
  RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
  {
    TLayoutForm form;
    form.AddTree(L"TL")->SaveToRegistry(key);
    const auto& [section, value, number] = kDamages[0].Values[0];
    const std::wstring text = std::to_wstring(number);
    // The number is written as text, with a size in bytes that includes the closing null: "-1"
    // takes (2 + 1) * 2 = 6 bytes.
    ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueW(HKEY_CURRENT_USER, (key + section).c_str(), value.c_str(), REG_SZ,
                                             text.c_str(), DWORD((text.size() + 1) * sizeof(wchar_t))));
  }
  TLayoutForm form;
  TLoadableTreeList* tree = form.AddTree(L"TL");
  tree->SetBounds(0, 0, 400, 200);
  tree->LoadFromRegistry(key);
  ExpectWholeAfterDamage(*tree);
  RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
}

TEST(TreeListLayoutStore, SizesPastAnyScreenInAnIniFileStillAddUpSoTheListScrollsPaintsAndExports) {
  TTempFile file(L"tvk_layout_wide_");
  {
    TLayoutForm form;
    form.AddTree(L"TL")->SaveToIniFile(file.Path);
    tvk::TMemIniFile ini(file.Path);
    // Three columns of INT_MAX each cannot be summed in an int, so the load has to bring every
    // width down far enough for the total to fit.
    for (const wchar_t* column : {L"TLColumn1", L"TLColumn2", L"TLColumn3"})
      ini.WriteInteger(std::wstring(L"\\Form1_TL\\Columns\\") + column, L"Width", INT_MAX);
    for (int band = 0; band < 3; ++band)
      ini.WriteInteger(L"\\Form1_TL\\Band\\Band" + std::to_wstring(band), L"Width", INT_MAX);
    ini.WriteInteger(L"\\Form1_TL", L"DefaultRowHeight", INT_MAX);
    ini.UpdateFile();
  }
  TLayoutForm form;
  form.Form->SetBounds(0, 0, 500, 300);
  TLoadableTreeList* tree = form.AddTree(L"TL");
  tree->SetBounds(0, 0, 400, 200);
  tree->Add()->SetString(0, L"row");
  form.Form->Show();
  tree->LoadFromIniFile(file.Path);
  // The sum is kept in a wider type, so that the test itself cannot overflow while checking that
  // the total fits an int.
  long long columns = 0;
  for (int i = 0; i < tree->ColumnCount(); ++i) {
    // Bounding must not go too far either: each column stays wider than the list, so there is
    // something to scroll.
    EXPECT_GT(tree->Columns(i)->Width(), tree->Width()) << tree->Columns(i)->Name();
    columns += tree->Columns(i)->Width();
  }
  EXPECT_LE(columns, INT_MAX) << "the widths add up within an int";
  EXPECT_GE(tree->GetScrollingWidth(), columns);
  // The right end is reachable: the left coordinate goes as far as the widths reach.
  tree->SetLeftCoord(INT_MAX);
  // The left coordinate stops where the last visible part begins: content 1000 wide with 400 in
  // view would stop at 600.
  EXPECT_EQ(tree->GetScrollingWidth() - tree->GetVisibleScrollingWidth(), tree->LeftCoord());
  EXPECT_GT(tree->LeftCoord(), 0);
  tvk::TBitmap picture;
  picture.SetSize(tree->ClientWidth(), tree->ClientHeight());
  tvk::TdxGridDrawInfo info;
  tree->CalcDrawInfo(info);
  EXPECT_NO_THROW(tree->PaintArea(info, picture.Canvas()));
  // The rows of an export, one below the other, end below their top.
  EXPECT_GT(tree->DefaultRowHeight(), tree->Height());
  tvk::TMetafile metafile;
  tree->DrawTreeListToMetaFile(metafile, false);
  EXPECT_GT(metafile.Height(), tree->DefaultRowHeight());
  EXPECT_GT(metafile.Width(), tree->Width());
}

// The loaded sort runs the program's OnCompare, which frees a column: the load goes on with the
// others, in their stored order, and touches nothing freed.
TEST(TreeListLayoutStore, AColumnFreedByAHandlerDuringALoadIsSkippedAndTheOthersTakeTheirPlaces) {
  TTempFile file(L"tvk_layout_freed_");
  {
    TLayoutForm form;
    TLoadableTreeList* tree = form.AddTree(L"TL1");
    // The stored sort on Column1 is what makes the later load compare rows, and moving Column2 to
    // the front gives the stored order 2, 1, 3.
    tree->Columns(0)->SetSorted(tvk::csDown);
    tree->Columns(1)->SetIndex(0);
    tree->SaveToIniFile(file.Path);
  }
  // Declared before the form, so it is still watching when the guarded columns are destroyed.
  testsupport::TFreedObjectWatch watch;
  TLayoutForm form;
  TLoadableTreeList* tree = form.AddTree<testsupport::TGuarded<tvk::TdxTreeListColumn>>(L"TL1");
  tree->SetOptions(tree->Options() | OptionBit(tvk::aoAutoSort));
  // A sort needs at least two rows before it calls the comparison.
  for (const wchar_t* text : {L"b", L"a", L"c"}) tree->Add()->SetString(0, text);
  tvk::TdxTreeListColumn* victim = tree->Columns(2);
  tree->OnCompare = [&](tvk::TObject*, tvk::TdxTreeListNode* a, tvk::TdxTreeListNode* b, int& result) {
    // The exchange clears the pointer before the delete, so only the first comparison frees the
    // column; later ones delete null, which does nothing.
    delete std::exchange(victim, nullptr);
    result = a->GetString(0).compare(b->GetString(0));
  };
  tree->LoadFromIniFile(file.Path);
  // The handler refers to the local victim, which goes out of scope before the form does.
  tree->OnCompare = nullptr;
  EXPECT_EQ(nullptr, victim) << "the handler ran during the load";
  EXPECT_EQ(0, watch.Touches());
  EXPECT_EQ((std::vector<std::wstring>{L"TL1Column2", L"TL1Column1"}), ColumnNames(*tree));
  EXPECT_EQ(tvk::csDown, tree->ColumnByName(L"TL1Column1")->Sorted());
  // The load has to release each update lock it took, even though a column vanished on the way; a
  // lock left over would show here as a value other than 0.
  EXPECT_EQ(0, tree->LockUpdate());
}

// A section name of the separator alone puts the layout at the root: its save erases its own
// branches there, never every control's layout.
TEST(TreeListLayoutStore, ALayoutAtTheRootLeavesOtherControlsSections) {
  TTempFile file(L"tvk_layout_root_");
  TLayoutForm form;
  form.AddTree(L"TL2")->SaveToIniFile(file.Path);
  TLoadableTreeList* tree = form.AddTree(L"TL1");
  // With the separator as its section name, the tree writes \Columns and \Band directly, next to
  // \Form1_TL2 and not above it.
  tree->SetIniSectionName(L"\\");
  tree->SaveToIniFile(file.Path);
  Arrange(*tree);
  tree->SaveToIniFile(file.Path);  // a second save leaves no stale section behind
  const std::vector<std::wstring> sections = Sections(file.Path);
  EXPECT_NE(sections.end(), std::find(sections.begin(), sections.end(), L"\\Form1_TL2\\Columns\\TL2Column1"));
  EXPECT_NE(sections.end(), std::find(sections.begin(), sections.end(), L"\\Columns\\TL1Column1"));
  TLayoutForm other;
  TLoadableTreeList* loaded = other.AddTree(L"TL1");
  // The loading tree needs the same section name, otherwise it would look below \Form1_TL1.
  loaded->SetIniSectionName(L"\\");
  loaded->LoadFromIniFile(file.Path);
  ExpectArranged(*loaded, L"TL1");
}

TEST(TreeListLayoutStore, AFailingSaveAtDestructionGoesToTheHandlerAndTheControlStillGoes) {
  // An ini file that cannot be written: a folder stands where the file would be.
  TTempFile file(L"tvk_layout_unwritable_");
  ASSERT_TRUE(CreateDirectoryW(file.Path.c_str(), nullptr));
  classlib_test::ExceptionRecorder recorder;
  // Held by pointer so that the form can be destroyed in the middle of the test, while the
  // recorder is still in place.
  auto form = std::make_unique<TLayoutForm>();
  TLoadableTreeList* tree = form->AddTree(L"TL1");
  tree->SetOptions(tree->Options() | OptionBit(tvk::aoStoreToIniFile));
  tree->SetIniFileName(file.Path);
  form.reset();  // the save raises inside the destructor; the form and its controls still go
  // The temporary file's destructor deletes files only, so the folder is removed here, before an
  // assertion can leave the test early.
  RemoveDirectoryW(file.Path.c_str());
  ASSERT_EQ(1u, recorder.Messages.size());
  EXPECT_NE(std::wstring::npos, recorder.Messages[0].find(file.Path));
}

}  // namespace
}  // namespace treelist_test
