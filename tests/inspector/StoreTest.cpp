// The node-order stream, the form's "Data", the registry layout and complex rows.
#include "RowsFixture.h"

#include <functional>

#include "Registry.h"
#include "Streams.h"
#include "WindowClasses.h"
#include "support/RealInput.h"

namespace inspector_test {
namespace {

using tvk::TdxInspectorRow;

std::vector<uint8_t> Int32(int32_t v) {
  return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(uint32_t(v) >> 24)};
}
void Append(std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }
// One record: fixed part of RecordSize (8 by default), then the name.
void Record(std::vector<uint8_t>& to, int32_t second, const std::wstring& name, int32_t recordSize = 8,
            int32_t nameLength = -1) {
  Append(to, Int32(recordSize));
  Append(to, Int32(second));
  Append(to, Int32(nameLength < 0 ? int32_t(name.size()) : nameLength));
  for (int i = 8; i < recordSize; ++i) to.push_back(0);
  for (wchar_t ch : name) Append(to, {uint8_t(ch), uint8_t(ch >> 8)});
}
// TotalSize ahead of Body.
std::vector<uint8_t> Framed(const std::vector<uint8_t>& body) {
  std::vector<uint8_t> all = Int32(int32_t(body.size()));
  Append(all, body);
  return all;
}

struct StoreFixture : RowsFixture {
  std::vector<uint8_t> Save() {
    tvk::TMemoryStream stream;
    Insp->SaveNodesToStream(stream);
    return stream.Bytes();
  }
  void Load(std::vector<uint8_t> bytes) {
    tvk::TMemoryStream stream(std::move(bytes));
    Insp->LoadNodesFromStream(stream);
  }
  // Every row in list order: category, shown, and where its node lies.
  std::vector<std::wstring> Layout() {
    std::vector<std::wstring> lines;
    for (int i = 0; i < Insp->TotalRowCount(); ++i) {
      TdxInspectorRow* row = Insp->Rows(i);
      std::wstring line = row->Name() + (row->IsCategory() ? L" category" : L"") + (row->Visible() ? L" shown" : L" hidden");
      if (tvk::TdxInspectorNode* node = row->Node()) {
        auto* parent = static_cast<tvk::TdxInspectorRowNode*>(node->Parent());
        line += L" under " + (parent && parent->Row() ? parent->Row()->Name() : std::wstring(L"top")) + L" at " +
                std::to_wstring(node->Index()) + (node->Expanded() ? L" expanded" : L"");
      }
      lines.push_back(line);
    }
    return lines;
  }
};

TEST_F(StoreFixture, TheStreamIsLittleEndianWithUtf16NamesAndItsSizePatched) {
  EXPECT_EQ((std::vector<uint8_t>{8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), Save());
  auto* a = Text(L"a");
  auto* b = Text(L"b");
  a->SetName(L"Abcd");
  b->Node()->MoveTo(a->Node(), tvk::inaAddChild);
  a->Node()->SetExpanded(true);
  std::vector<uint8_t> body = Int32(1);
  Record(body, 1, L"Abcd");
  Record(body, 0, b->Name());
  Append(body, Int32(1));
  Record(body, 0, L"Abcd");
  EXPECT_EQ(Framed(body), Save());
  // NameLength 4 and 8 name bytes.
  const std::vector<uint8_t> saved = Save();
  EXPECT_EQ(4, saved[16]);
  EXPECT_EQ('A', saved[20]);
  EXPECT_EQ(0, saved[21]);
  EXPECT_EQ('d', saved[26]);
}

TEST_F(StoreFixture, RestoringPutsNamedNodesAfterTheOthersAndStopsAtAnUnknownName) {
  auto* a = Text(L"a");
  auto* b = Text(L"b");
  auto* c = Text(L"c");
  auto* d = Text(L"d");
  c->Node()->MoveTo(b->Node(), tvk::inaAddChild);
  b->Node()->SetExpanded(true);
  const std::vector<uint8_t> saved = Save();
  d->Node()->MoveTo(a->Node(), tvk::inaInsert);
  c->Node()->MoveTo(a->Node(), tvk::inaAddChild);
  a->SetVisible(false);
  Load(saved);
  EXPECT_EQ((std::vector<std::wstring>{a->Name(), b->Name(), d->Name()}), Order());
  EXPECT_EQ((std::vector<std::wstring>{c->Name()}), Order(b->Node()));
  EXPECT_TRUE(b->Node()->Expanded());
  // A renamed row stops the restore at its record; what came before stays.
  c->Node()->MoveTo(d->Node(), tvk::inaAddChild);
  d->Node()->MoveTo(a->Node(), tvk::inaInsert);
  b->SetName(L"Renamed");
  Load(saved);
  EXPECT_EQ((std::vector<std::wstring>{d->Name(), L"Renamed", a->Name()}), Order());
}

TEST_F(StoreFixture, AnItemOfAComplexRowIsPassedOverWithItsSubtree) {
  auto* a = Text(L"a");
  auto* b = Text(L"b");
  auto* c = Text(L"c");
  c->Node()->MoveTo(b->Node(), tvk::inaAddChild);
  const std::vector<uint8_t> saved = Save();
  auto* complex = static_cast<tvk::TdxInspectorComplexRow*>(Insp->CreateRow(tvk::ComponentClassOf<tvk::TdxInspectorComplexRow>()));
  complex->Items().Add()->SetRow(b);
  EXPECT_EQ(nullptr, b->Node());
  a->Node()->MoveTo(complex->Node(), tvk::inaAdd);
  Load(saved);
  EXPECT_EQ(nullptr, b->Node());
  EXPECT_EQ((std::vector<std::wstring>{complex->Name(), c->Name(), a->Name()}), Order());
}

TEST_F(StoreFixture, ExpandedRecordsApplyUnderCollapsedParents) {
  auto* a = Text(L"a");
  auto* b = Text(L"b");
  auto* c = Text(L"c");
  b->Node()->MoveTo(a->Node(), tvk::inaAddChild);
  c->Node()->MoveTo(b->Node(), tvk::inaAddChild);
  b->Node()->SetExpanded(true);
  a->Node()->SetExpanded(false);
  const std::vector<uint8_t> saved = Save();
  Insp->FullExpand();
  Load(saved);
  EXPECT_FALSE(a->Node()->Expanded());
  EXPECT_TRUE(b->Node()->Expanded());
}

TEST_F(StoreFixture, DamagedStreamsAreRefusedBeforeAnythingHugeIsMadeOrDeepIsWalked) {
  auto* a = Text(L"a");
  const std::wstring name = a->Name();
  struct Case {
    const char* What;
    std::vector<uint8_t> Bytes;
    bool Raises;
  };
  std::vector<Case> cases;
  cases.push_back({"total size past the end", Int32(0x7FFFFFF0), true});
  {
    std::vector<uint8_t> body = Int32(0x10000000);  // a root count no stream of this size holds
    cases.push_back({"root count", Framed(body), true});
  }
  {
    std::vector<uint8_t> body = Int32(1);
    Record(body, 0, name, 8, 0x40000000);
    cases.push_back({"name length", Framed(body), true});
  }
  {
    std::vector<uint8_t> body = Int32(1);
    Record(body, -5, name);
    cases.push_back({"negative child count", Framed(body), true});
  }
  {
    std::vector<uint8_t> body = Int32(1);
    Record(body, 0, name, 4);
    cases.push_back({"record size below 8 stops quietly", Framed(body), false});
  }
  {
    std::vector<uint8_t> body = Int32(1);
    Record(body, 0, name, 12);
    cases.push_back({"larger fixed part accepted", Framed(body), false});
  }
  {
    // Each record has one child, 5,000 deep, and the chain is cut before its last record.
    std::vector<uint8_t> body = Int32(1);
    for (int i = 0; i < 5000; ++i) Record(body, 1, name);
    cases.push_back({"a deep chain cut short", Framed(body), true});
  }
  for (Case& c : cases) {
    SCOPED_TRACE(c.What);
    if (c.Raises)
      EXPECT_THROW(Load(c.Bytes), tvk::EReadError);
    else
      EXPECT_NO_THROW(Load(c.Bytes));
    EXPECT_EQ(1, Insp->TotalRowCount());
    EXPECT_NE(nullptr, a->Node());
  }
}

// A stream that fails to load is read whole first: the error reaches the caller
// and no row has moved, shown, collapsed or expanded.
TEST_F(StoreFixture, AStreamThatFailsToLoadLeavesEveryRowAsItWas) {
  auto* a = Text(L"a");
  auto* b = Text(L"b");
  auto* c = Text(L"c");
  auto* hidden = Text(L"h");
  b->Node()->MoveTo(a->Node(), tvk::inaAddChild);
  a->Node()->SetExpanded(true);
  const std::vector<uint8_t> good = Save();
  const std::vector<std::wstring> saved = Layout();
  // A different arrangement, which a load would disturb.
  c->Node()->MoveTo(a->Node(), tvk::inaInsert);
  b->Node()->MoveTo(c->Node(), tvk::inaAddChild);
  a->Node()->SetExpanded(false);
  hidden->SetVisible(false);
  const std::vector<std::wstring> before = Layout();
  ASSERT_NE(saved, before);

  struct Case {
    std::string What;
    std::vector<uint8_t> Bytes;
  };
  std::vector<Case> cases;
  // Every cut of the stream, its TotalSize left as it was.
  for (std::size_t length = 0; length < good.size(); ++length)
    cases.push_back({"cut to " + std::to_string(length), {good.begin(), good.begin() + std::ptrdiff_t(length)}});
  // Single bits flipped: offsets in the stream of three top records, a's child b, one expanded record.
  const struct {
    const char* What;
    std::size_t Offset;
    uint8_t Bit;
  } flips[] = {
      {"root count negative", 7, 0x80},
      {"a's child count negative", 15, 0x80},
      {"a's name longer than the stream", 19, 0x40},
      {"total size's lowest bit", 0, 0x01},
  };
  for (const auto& flip : flips) {
    std::vector<uint8_t> bytes = good;
    ASSERT_LT(flip.Offset, bytes.size());
    bytes[flip.Offset] ^= flip.Bit;
    cases.push_back({flip.What, std::move(bytes)});
  }
  {
    // The expanded count past what the stream holds.
    std::vector<uint8_t> bytes = good;
    const std::size_t expandedCount = bytes.size() - 4 - 12 - 2 * a->Name().size();
    bytes[expandedCount + 3] ^= 0x40;
    cases.push_back({"expanded count", std::move(bytes)});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_THROW(Load(c.Bytes), tvk::EReadError);
    EXPECT_EQ(before, Layout());
  }
  // The sample itself loads.
  Load(good);
  EXPECT_EQ(saved, Layout());
}

// A form whose design holds an inspector with rows and the saved "Data".
class TInspectorTestForm : public tvk::TForm {
public:
  TVK_CLASS(TInspectorTestForm, tvk::TForm)
  explicit TInspectorTestForm(tvk::TComponent* owner) : TForm(owner) {}
  static std::vector<uint8_t> Properties;
};
std::vector<uint8_t> TInspectorTestForm::Properties;

void BuildInspectorTestForm(tvk::TComponent& root) {
  auto* insp = tvk::CreateComponent<TRowInspector>(&root);
  insp->SetName(L"Insp");
  for (const wchar_t* name : {L"First", L"Second", L"Hidden"}) {
    auto* row = tvk::CreateComponent<tvk::TdxInspectorTextRow>(&root);
    row->SetName(name);
    if (std::wstring(name) == L"Hidden") row->SetVisible(false);
    row->SetParentComponent(insp);
  }
  tvk::TMemoryStream stream(TInspectorTestForm::Properties);
  tvk::ReadProperties(*insp, stream);
}
TVK_DESIGN(TInspectorTestForm, BuildInspectorTestForm);

TEST_F(StoreFixture, TheFormsDataKeepsTheOrderUntilLoadedAndAnEmptyInspectorWritesNone) {
  {
    tvk::TMemoryStream empty;
    tvk::WriteProperties(*Insp, empty);
    empty.SetPosition(0);
    EXPECT_TRUE(tvk::BinaryPropertyNames(empty).empty());
  }
  auto* first = Text(L"1");
  auto* second = Text(L"2");
  first->SetName(L"First");
  second->SetName(L"Second");
  second->Node()->MoveTo(first->Node(), tvk::inaInsert);
  tvk::TMemoryStream props;
  tvk::WriteProperties(*Insp, props);
  TInspectorTestForm::Properties = props.Bytes();
  std::unique_ptr<TInspectorTestForm> form(tvk::CreateComponent<TInspectorTestForm>(nullptr));
  auto* loaded = static_cast<TRowInspector*>(form->FindComponent(L"Insp"));
  ASSERT_NE(nullptr, loaded);
  ASSERT_EQ(3, loaded->TotalRowCount());
  EXPECT_EQ(2, loaded->Count());
  EXPECT_EQ(L"Second", static_cast<tvk::TdxInspectorRowNode*>(loaded->GetNode(0))->Row()->Name());
  EXPECT_EQ(loaded->GetNode(0), loaded->FocusedNode());
  EXPECT_EQ(nullptr, loaded->RowByName(L"Hidden")->Node());
}

TEST_F(StoreFixture, TheRegistryLayoutKeepsCategoriesOrderHeightsAndVisibility) {
  const std::wstring path = L"Software\\TovikTests\\Inspector57";
  RegDeleteTreeW(HKEY_CURRENT_USER, path.c_str());
  auto* a = Text(L"a");
  auto* b = Text(L"b");
  auto* category = Text(L"Cat");
  category->SetIsCategory(true);
  b->SetRowHeight(40);
  b->Node()->MoveTo(a->Node(), tvk::inaInsert);
  Insp->SaveToRegistry(path);
  // Changes the layout forgets; a category the layout does not list is freed.
  auto* extra = Text(L"Extra");
  extra->SetIsCategory(true);
  const std::wstring extraName = extra->Name();  // the load frees the row
  ASSERT_FALSE(extraName.empty());
  a->Node()->MoveTo(b->Node(), tvk::inaInsert);
  b->SetRowHeight(5);
  a->SetVisible(false);
  {
    tvk::TRegIniFile store(L"");
    store.WriteString(L"\\" + path + L"\\Rows\\" + a->Name(), L"Visible", L"0");
    store.WriteString(L"\\" + path + L"\\Categories", L"NewCat", L"New category");
    store.WriteString(L"\\" + path + L"\\Rows\\NewCat", L"Visible", L"0");
  }
  Insp->LoadFromRegistry(path);
  EXPECT_EQ(nullptr, Insp->RowByName(extraName));
  ASSERT_NE(nullptr, Insp->RowByName(L"NewCat"));
  EXPECT_EQ(L"New category", Insp->RowByName(L"NewCat")->Caption());
  EXPECT_FALSE(Insp->RowByName(L"NewCat")->Visible());
  EXPECT_EQ(40, b->RowHeight());
  EXPECT_FALSE(a->Visible());  // "Visible" 0 after the nodes step showed it
  EXPECT_EQ((std::vector<std::wstring>{b->Name(), category->Name()}), Order());
  EXPECT_EQ(ERROR_SUCCESS, RegDeleteTreeW(HKEY_CURRENT_USER, path.c_str()));
  EXPECT_FALSE(tvk::TRegistry().OpenKey(L"\\" + path, false));
}

// A layout whose row is as high as an int allows: that row takes a band of its
// own, the rows after it the next, and its rectangle ends where an int does.
TEST_F(StoreFixture, ARowAsHighAsAnIntFromTheRegistryTakesABandOfItsOwn) {
  const std::wstring path = L"Software\\TovikTests\\InspectorHigh" + std::to_wstring(GetCurrentProcessId());
  RegDeleteTreeW(HKEY_CURRENT_USER, path.c_str());
  auto* a = Text(L"a");
  auto* b = Text(L"b");
  auto* c = Text(L"c");
  auto* d = Text(L"d");
  Insp->SetBandWidth(60);
  Insp->SaveToRegistry(path);
  {
    tvk::TRegIniFile store(L"");
    store.WriteString(L"\\" + path + L"\\Rows\\" + b->Name(), L"RowHeight", L"2147483647");
  }
  Insp->LoadFromRegistry(path);
  Pump();
  ASSERT_EQ(tvk::kMaxSize, b->RowHeight()) << "clamped to the size bound";
  const RECT high = Insp->GetNodeRect(b->Node());
  EXPECT_EQ(a->RowHeight(), high.top);
  EXPECT_EQ(a->RowHeight() + tvk::kMaxSize, high.bottom);
  Insp->SetOptions(Insp->Options() | tvk::InspectorOptionBit(tvk::ioAutoBandCount));
  Pump();
  tvk::TdxInspectorContentDrawInfo info;
  Insp->CalcContentDrawInfo(info);
  std::vector<std::vector<std::wstring>> bands;
  for (const tvk::TdxInspectorBandInfo& band : info.BandsInfo) {
    bands.emplace_back();
    for (const tvk::TdxInspectorRowInfo& row : band.RowsInfo)
      bands.back().push_back(static_cast<tvk::TdxInspectorRowNode*>(row.Node)->Row()->Name());
  }
  EXPECT_EQ((std::vector<std::vector<std::wstring>>{{a->Name()}, {b->Name()}, {c->Name(), d->Name()}}), bands);
  EXPECT_EQ(3, Insp->BandCount());
  RegDeleteTreeW(HKEY_CURRENT_USER, path.c_str());
}

// An order however deep loads back from the registry, and so does what is read after it.
TEST_F(StoreFixture, ADeepChainsOrderLoadsBackFromTheRegistryWithTheRowsAndTheBandWidth) {
  const std::wstring path = L"Software\\TovikTests\\InspectorDeep" + std::to_wstring(GetCurrentProcessId());
  RegDeleteTreeW(HKEY_CURRENT_USER, path.c_str());
  constexpr int kDepth = 1100;
  std::vector<tvk::TdxInspectorTextRow*> chain;
  auto* hidden = tvk::WithinUpdate(*Insp, [&] {
    for (int i = 0; i < kDepth; ++i) {
      chain.push_back(Text(L"r" + std::to_wstring(i)));
      if (i > 0) chain[std::size_t(i)]->Node()->MoveTo(chain[std::size_t(i) - 1]->Node(), tvk::inaAddChild);
    }
    return Text(L"hidden");
  });
  chain[7]->SetRowHeight(40);
  hidden->SetVisible(false);
  Insp->SetBandWidth(150);
  Insp->SaveToRegistry(path);
  // Undone before the load: the chain flattened, the height, the visibility and the width.
  tvk::WithinUpdate(*Insp, [&] {
    for (std::size_t i = 1; i < chain.size(); ++i) chain[i]->Node()->MoveTo(Insp->GetNode(0), tvk::inaAdd);
  });
  chain[7]->SetRowHeight(5);
  hidden->SetVisible(true);
  Insp->SetBandWidth(120);
  Insp->LoadFromRegistry(path);
  EXPECT_EQ(1, Insp->Count()) << "one chain at the top";
  int depth = 0;
  for (tvk::TdxInspectorNode* node = Insp->GetNode(0); node; node = node->Count() ? node->Items(0) : nullptr) ++depth;
  EXPECT_EQ(kDepth, depth);
  EXPECT_EQ(40, chain[7]->RowHeight());
  EXPECT_FALSE(hidden->Visible());
  EXPECT_EQ(150, Insp->BandWidth());
  EXPECT_EQ(ERROR_SUCCESS, RegDeleteTreeW(HKEY_CURRENT_USER, path.c_str()));
}

// A registry layout whose "Nodes" is damaged raises before anything is applied:
// no category freed or made, no row shown, moved or resized, the band width kept.
TEST_F(StoreFixture, ADamagedRegistryLayoutRaisesWithTheCategoriesAndRowsAsTheyWere) {
  const std::wstring path = L"Software\\TovikTests\\InspectorDamaged" + std::to_wstring(GetCurrentProcessId());
  RegDeleteTreeW(HKEY_CURRENT_USER, path.c_str());
  auto* a = Text(L"a");
  auto* b = Text(L"b");
  Insp->SetBandWidth(150);
  Insp->SaveToRegistry(path);
  std::vector<uint8_t> nodes = Save();
  nodes.pop_back();  // the stored order cut short by a byte
  ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueW(HKEY_CURRENT_USER, path.c_str(), L"Nodes", REG_BINARY, nodes.data(),
                                           DWORD(nodes.size())));
  {
    tvk::TRegIniFile store(L"");
    store.WriteString(L"\\" + path + L"\\Categories", L"NewCat", L"New category");
  }
  auto* category = Text(L"Cat");  // not listed: a load that goes through frees it
  category->SetIsCategory(true);
  b->Node()->MoveTo(a->Node(), tvk::inaInsert);
  a->SetVisible(false);
  b->SetRowHeight(40);
  Insp->SetBandWidth(200);
  const std::vector<std::wstring> before = Layout();
  EXPECT_THROW(Insp->LoadFromRegistry(path), tvk::EReadError);
  EXPECT_EQ(before, Layout());
  EXPECT_EQ(40, b->RowHeight());
  EXPECT_EQ(200, Insp->BandWidth());
  EXPECT_EQ(0, Insp->LockUpdate());
  EXPECT_EQ(ERROR_SUCCESS, RegDeleteTreeW(HKEY_CURRENT_USER, path.c_str()));
}

TEST_F(StoreFixture, AnInvalidCategoryNameInTheRegistryIsAnErrorThatLeavesNothingLocked) {
  const std::wstring path = L"Software\\TovikTests\\InspectorBadCategory";
  RegDeleteTreeW(HKEY_CURRENT_USER, path.c_str());
  auto* a = Text(L"a");
  auto* category = Text(L"Cat");  // not listed: a load that goes through frees it
  category->SetIsCategory(true);
  {
    tvk::TRegIniFile store(L"");
    store.WriteString(L"\\" + path + L"\\Categories", L"GoodName", L"Good");
    store.WriteString(L"\\" + path + L"\\Categories", L"not a name", L"Bad");
  }
  const std::vector<std::wstring> before = Layout();
  EXPECT_THROW(Insp->LoadFromRegistry(path), tvk::EComponentError);
  EXPECT_EQ(before, Layout()) << "no category freed, the ones made for the names gone again";
  EXPECT_EQ(0, Insp->LockUpdate());
  EXPECT_TRUE(a->Visible());
  EXPECT_EQ(ERROR_SUCCESS, RegDeleteTreeW(HKEY_CURRENT_USER, path.c_str()));
}

// ---- complex rows

struct ComplexFixture : RowsFixture {
  tvk::TdxInspectorComplexRow* Complex = nullptr;
  void SetUp() override {
    RowsFixture::SetUp();
    Complex = static_cast<tvk::TdxInspectorComplexRow*>(Insp->CreateRow(tvk::ComponentClassOf<tvk::TdxInspectorComplexRow>()));
  }
  tvk::TdxInspectorComplexRowItem* Item(TdxInspectorRow* row, int width, int minWidth = 20, bool fixed = false) {
    auto* item = Complex->Items().Add();
    item->SetRow(row);
    item->SetMinWidth(minWidth);
    item->SetWidth(width);
    item->SetFixed(fixed);
    return item;
  }
  std::vector<std::pair<int, int>> Bounds(int left, int right, int separator = 3) {
    tvk::TdxInspectorComplexRowViewInfo info(Complex, separator);
    info.Calculate(RECT{left, 0, right, 10});
    std::vector<std::pair<int, int>> bounds;
    for (int i = 0; i < info.Count(); ++i) bounds.push_back({info.Items(i).Bounds().left, info.Items(i).Bounds().right});
    return bounds;
  }
};

TEST_F(ComplexFixture, ItemsShareTheWidthWithMinimaPinnedFirst) {
  using B = std::vector<std::pair<int, int>>;
  Item(Text(L"a"), 50);
  Item(Text(L"b"), 150);
  EXPECT_EQ((B{{0, 50}, {50, 53}, {53, 203}}), Bounds(0, 203));
  EXPECT_EQ(B{}, Bounds(10, 10));
  Complex->Items().Clear();
  for (int i = 0; i < 3; ++i) Item(Text(L"m"), 50, 40);
  EXPECT_EQ((B{{0, 40}, {40, 40}, {40, 80}, {80, 80}, {80, 120}}), Bounds(0, 100, 0));
  // Narrower than the fixed parts: every proportional item gets its minimum.
  Complex->Items().Clear();
  Item(Text(L"f"), 80, 20, true);
  Item(Text(L"p"), 50, 25);
  EXPECT_EQ((B{{0, 80}, {80, 83}, {83, 108}}), Bounds(0, 60));
  // Weights that sum to 0 share equally, the remainder to the last.
  Complex->Items().Clear();
  Item(Text(L"z"), 0, 0);
  Item(Text(L"z"), 0, 0);
  EXPECT_EQ((B{{0, 48}, {48, 51}, {51, 100}}), Bounds(0, 100));
}

// As many items at the size bound as take their sum past 2^31, and twice that, fixed and
// proportional: they run on past the cell one after another, none inverted, and the last reaches
// no less far than fewer did.
TEST_F(ComplexFixture, ManyItemsAtTheBoundRunOnInOrder) {
  int64_t reach = 0;
  for (int count : {1, 2049, 4098}) {
    SCOPED_TRACE(count);
    Complex->Items().Clear();
    tvk::WithinUpdate(Complex->Items(), [&] {
      for (int i = 0; i < count; ++i) Item(nullptr, INT_MAX, INT_MAX, i % 2 == 0);
    });
    const std::vector<std::pair<int, int>> bounds = Bounds(0, 200);
    ASSERT_EQ(std::size_t(2 * count - 1), bounds.size());
    for (std::size_t i = 0; i < bounds.size(); ++i) {
      ASSERT_LE(bounds[i].first, bounds[i].second) << i;
      if (i > 0) {
        ASSERT_EQ(bounds[i - 1].second, bounds[i].first) << i;
      }
    }
    EXPECT_GE(bounds.back().second, reach);
    reach = bounds.back().second;
  }
}

// Runs at most Limit of the thread's waiting messages; answers how many ran. A message loop that
// feeds itself (a paint that invalidates again) reaches the limit.
int RunWaitingMessages(int limit) {
  int ran = 0;
  for (MSG msg; ran < limit && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++ran) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return ran;
}

// An editor wider than a window may be (a wide item of a complex row, a wide band) is placed once,
// where the user clicked: painting the inspector again leaves it where it is.
TEST_F(ComplexFixture, AnEditorWiderThanAWindowMayBeIsPlacedOnce) {
  struct TCase {
    const char* Name;
    std::function<tvk::TdxInspectorNode*(ComplexFixture&)> Make;
  };
  const auto complexItem = [](int width) {
    return [width](ComplexFixture& f) -> tvk::TdxInspectorNode* {
      f.Item(f.Text(L"A", L"wide"), width, 20, true);
      f.Item(f.Text(L"B", L"next"), 50);
      return f.Complex->Node();
    };
  };
  const TCase cases[] = {
      {"a complex item 40000 wide", complexItem(40000)},
      {"a complex item at the bound", complexItem(INT_MAX)},
      {"a band 40000 wide", [](ComplexFixture& f) -> tvk::TdxInspectorNode* {
         f.Insp->SetOptions(f.Insp->Options() | tvk::InspectorOptionBit(tvk::ioAutoBandCount));
         f.Insp->SetBandWidth(40000);
         f.Insp->SetDividerPos(40);
         return f.Text(L"Plain", L"value")->Node();
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Insp->ClearRows();
    Insp->SetOptions(Insp->Options() & ~tvk::InspectorOptionBit(tvk::ioAutoBandCount));
    Complex = static_cast<tvk::TdxInspectorComplexRow*>(Insp->CreateRow(tvk::ComponentClassOf<tvk::TdxInspectorComplexRow>()));
    tvk::TdxInspectorNode* node = c.Make(*this);
    ASSERT_NE(nullptr, node);
    tvk::TdxInspectorNode* before = Text(L"Before", L"b")->Node();
    Insp->Update();
    // The user clicks a value cell near its left edge, then the wide one: the editor moves there.
    for (tvk::TdxInspectorNode* target : {before, node}) {
      const RECT cell = Insp->GetNodeEditRect(target);
      POINT at{cell.left + 5, (cell.top + cell.bottom) / 2};
      ClientToScreen(Insp->Handle(), &at);
      testsupport::WaitOutDoubleClick();
      {
        // Only a bounded loop runs the click's messages: a paint that feeds itself never ends.
        testsupport::TInputLeftToLoop bounded;
        testsupport::ClickAt(at);
      }
      RunWaitingMessages(2000);
    }
    ASSERT_EQ(node, Insp->FocusedNode());
    tvk::TdxInplaceEdit* editor = Insp->InplaceEditor();
    ASSERT_NE(nullptr, editor);
    ASSERT_TRUE(editor->HandleAllocated());
    int moves = 0;
    tvk::TWindowSubclass watch;
    watch.Install(editor->Handle(), [&](tvk::TMessage& m) {
      if (m.Msg == WM_WINDOWPOSCHANGED) ++moves;
      return false;
    });
    Insp->Invalidate();
    EXPECT_LT(RunWaitingMessages(2000), 2000);
    EXPECT_EQ(0, moves);
    EXPECT_TRUE(editor->IsVisible());
    watch.Remove();
    Insp->ClearRows();
    RunWaitingMessages(2000);
  }
}

TEST_F(ComplexFixture, AnItemTakesItsRowOutOfViewAndFromAnyOtherComplexRow) {
  auto* a = Text(L"A");
  auto* b = Text(L"B");
  tvk::TdxInspectorComplexRowItem* item = Item(a, 50);
  EXPECT_EQ(nullptr, a->Node());
  EXPECT_EQ(Complex, Insp->ComplexRowByRow(a));
  auto* other = static_cast<tvk::TdxInspectorComplexRow*>(Insp->CreateRow(tvk::ComponentClassOf<tvk::TdxInspectorComplexRow>()));
  other->Items().Add()->SetRow(a);
  EXPECT_EQ(nullptr, item->Row());
  EXPECT_EQ(other, Insp->ComplexRowByRow(a));
  item->SetRow(other);  // a complex row is refused
  EXPECT_EQ(nullptr, item->Row());
  item->SetRow(b);
  item->SetMinWidth(80);
  EXPECT_EQ(80, item->Width());
  item->SetMinWidth(-3);
  EXPECT_EQ(0, item->MinWidth());
  EXPECT_EQ(L"B-A", [&] {
    Complex->RestoreDefaults();
    other->Items().Item(0)->SetRow(nullptr);
    Complex->Items().Add()->SetRow(a);
    return Insp->RowDisplayCaption(Complex);
  }());
  // Showing an item's row takes it out of its complex row.
  a->SetVisible(true);
  EXPECT_FALSE(Insp->RowInComplexRow(a));
}

TEST_F(ComplexFixture, TabMovesBetweenItemsAndTheHitTestNamesTheItem) {
  auto* a = Text(L"A", L"first");
  auto* b = Text(L"B", L"second");
  Item(a, 50);
  Item(b, 50);
  Insp->SetFocus();
  Insp->SetFocusedNode(Complex->Node());
  EXPECT_EQ(a, Insp->EditRowOf(Complex->Node()));
  EXPECT_FALSE(Insp->CanTabInComplexRow(false));
  EXPECT_TRUE(Insp->CanTabInComplexRow(true));
  EXPECT_TRUE(Insp->TabInComplexRow(true));
  EXPECT_EQ(1, Insp->ComplexRowIndex());
  EXPECT_EQ(b, Insp->EditRowOf(Complex->Node()));
  EXPECT_FALSE(Insp->TabInComplexRow(true));
  const RECT row = Insp->GetNodeRect(Complex->Node());
  const RECT value = Insp->CalcRowParts(Complex->Node(), row).Value;
  const tvk::TdxInspectorHitInfo left = Insp->GetHitInfo(POINT{value.left + 2, (row.top + row.bottom) / 2});
  EXPECT_EQ(0, left.ComplexRowIndex);
  const tvk::TdxInspectorHitInfo right = Insp->GetHitInfo(POINT{value.right - 2, (row.top + row.bottom) / 2});
  EXPECT_EQ(1, right.ComplexRowIndex);
  EXPECT_EQ(value.right, right.ComplexRowRect.right);
  // The editor sits over the focused item.
  Insp->ShowEditor();
  ASSERT_NE(nullptr, Insp->InplaceEditor());
  EXPECT_EQ(L"second", Insp->InplaceEditor()->GetEditingText());
}

// A fixed item wider than a narrow value cell pushes the next item partly or wholly past the
// cell. The user tabs to it from the first item: its editor stands only where it shows, and an
// item that does not show at all takes none of what is typed after.
TEST_F(ComplexFixture, TabToAnItemPastTheCellEditsItOnlyWhereItShows) {
  const struct {
    const char* What;
    int FirstWidth;
    bool Shows;
    const wchar_t* Second;  // the second row's text after "zz" and Enter
  } cases[] = {
      {"partly in the cell", 100, true, L"zz"},
      {"wholly past the cell", 300, false, L"second"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    auto* a = Text(L"A", L"first");
    auto* b = Text(L"B", L"second");
    Complex->Items().Clear();
    Item(a, c.FirstWidth, 20, true);
    Item(b, 60, 60);
    const RECT row = Insp->GetNodeRect(Complex->Node());
    const RECT value = Insp->CalcRowParts(Complex->Node(), row).Value;
    ASSERT_EQ(Insp->ClientWidth(), value.right);
    const POINT onFirst = Insp->ClientToScreen(POINT{value.left + 10, (row.top + row.bottom) / 2});
    for (int click = 0; click < 2; ++click) {
      testsupport::WaitOutDoubleClick();
      testsupport::ClickAt(onFirst);
      Pump();
    }
    ASSERT_TRUE(Insp->IsEditorShown());
    ASSERT_EQ(L"first", std::wstring(Insp->GetEditingText()));
    testsupport::PressKey(VK_TAB);
    Pump();
    EXPECT_EQ(b, Insp->EditRowOf(Complex->Node()));
    tvk::TdxInplaceEdit* editor = Insp->InplaceEditor();
    const bool shown = editor && editor->HandleAllocated() && IsWindowVisible(editor->Handle());
    EXPECT_EQ(c.Shows, shown);
    if (shown) {
      RECT bounds{};
      GetWindowRect(editor->Handle(), &bounds);
      MapWindowPoints(nullptr, Insp->Handle(), reinterpret_cast<POINT*>(&bounds), 2);
      // The editor's window stands 2 pixels out around the rectangle it edits.
      EXPECT_GE(bounds.left + 2, value.left);
      EXPECT_LE(bounds.right - 2, value.right);
      EXPECT_EQ(L"second", std::wstring(Insp->GetEditingText())) << "the editor shows the second item's value";
    }
    EXPECT_TRUE(IsWindowVisible(GetFocus())) << "no hidden window keeps the keyboard";
    testsupport::TypeText(L"zz");
    testsupport::PressKey(VK_RETURN);
    Pump();
    EXPECT_EQ(L"first", a->Text());
    EXPECT_EQ(c.Second, b->Text());
    Insp->HideEditor();
    Complex->Items().Clear();
    delete a;
    delete b;
  }
  EXPECT_EQ(0, Errors);
}

// The program rearranges the items of a complex row while the user edits one of them (from a
// timer, say): what the user typed goes to the row it was typed for, never to the row whose item
// took the edited one's place, and the focused item follows the edited row where the items tell
// of the change.
TEST_F(ComplexFixture, AValueTypedIntoAnItemGoesToItsRowWhenTheProgramMovesTheItems) {
  const struct {
    const char* What;
    std::function<void(tvk::TdxInspectorComplexRow&)> Move;
    bool Told;  // the items report the change (a deletion does; a new index is not reported)
  } cases[] = {
      {"the item before it moved after it", [](tvk::TdxInspectorComplexRow& c) { c.Items().Item(0)->SetIndex(1); }, false},
      {"the edited item moved first", [](tvk::TdxInspectorComplexRow& c) { c.Items().Item(1)->SetIndex(0); }, false},
      {"the item before it deleted", [](tvk::TdxInspectorComplexRow& c) { delete c.Items().Item(0); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    auto* a = Text(L"A", L"first");
    auto* b = Text(L"B", L"second");
    Complex->Items().Clear();
    Item(a, 50);
    Item(b, 50);
    Insp->SetFocus();
    Insp->SetFocusedNode(Complex->Node());
    Insp->TabInComplexRow(true);
    Insp->ShowEditor();
    Pump();
    ASSERT_NE(nullptr, Insp->InplaceEditor());
    ASSERT_TRUE(testsupport::TakeKeyboard(Insp->InplaceEditor()->Handle()));
    SendMessageW(GetFocus(), EM_SETSEL, 0, -1);
    testsupport::TypeText(L"zz");
    Pump();
    c.Move(*Complex);
    Pump();
    if (c.Told) {
      EXPECT_EQ(b, Insp->EditRowOf(Complex->Node())) << "the focused item is the edited row's";
    }
    const bool kept = Insp->InplaceEditor() && std::wstring(Insp->GetEditingText()) == L"zz";
    testsupport::PressKey(VK_RETURN);
    Pump();
    EXPECT_EQ(L"first", a->Text()) << "no other row takes the typed value";
    if (kept) {
      EXPECT_EQ(L"zz", b->Text());
    }
    if (!c.Told) {
      EXPECT_TRUE(kept) << "nothing reloaded the editor";
    }
    Insp->HideEditor();
    Complex->Items().Clear();
    delete a;
    delete b;
  }
  EXPECT_EQ(0, Errors);
}

TEST_F(ComplexFixture, ItemsPaintWithASeparatorTextOrLineAndAnEmptyItemStaysBlank) {
  Item(Text(L"A", L"WWWW"), 50);
  Complex->Items().Add()->SetWidth(50);  // an item without a row
  Item(Text(L"B", L"WWWW"), 50);
  Insp->SetFocusedNode(Text(L"other")->Node());
  const RECT row = Insp->GetNodeRect(Complex->Node());
  const RECT value = Insp->CalcRowParts(Complex->Node(), row).Value;
  // The value cell painted; the bounds of its view items as the inspector lays them out.
  auto paint = [&](tvk::TBitmap& bitmap) {
    PrintClient(*Insp, bitmap);
    tvk::TdxInspectorComplexRowViewInfo info(Complex, Insp->ComplexRowSeparatorWidth());
    info.Calculate(value);
    std::vector<RECT> bounds;
    for (int i = 0; i < info.Count(); ++i) bounds.push_back(info.Items(i).Bounds());
    return bounds;
  };
  // Pixels of R above the grid line in the given colour, or (with Other) in any other colour.
  auto inkIn = [&](tvk::TBitmap& bitmap, RECT r, COLORREF colour, bool other = false) {
    int n = 0;
    for (int y = r.top + 1; y < r.bottom - Insp->GridSize() - 1; ++y)
      for (int x = r.left; x < r.right; ++x) n += (GetPixel(bitmap.Canvas().Handle(), x, y) == colour) != other;
    return n;
  };
  const COLORREF light = GetSysColor(COLOR_3DHILIGHT);
  {
    tvk::TBitmap bitmap;
    const std::vector<RECT> b = paint(bitmap);
    ASSERT_EQ(5u, b.size());
    const COLORREF background = GetPixel(bitmap.Canvas().Handle(), b[2].left + 2, b[2].top + 2);
    EXPECT_GT(inkIn(bitmap, b[0], background, true), 0);
    EXPECT_EQ(0, inkIn(bitmap, b[2], background, true)) << "the empty item";
    EXPECT_GT(inkIn(bitmap, b[4], background, true), 0);
    const int centre = (b[1].left + b[1].right) / 2;
    EXPECT_GT(inkIn(bitmap, RECT{centre - 1, b[1].top, centre + 2, b[1].bottom}, light), 0) << "a 3D line";
  }
  Insp->SetComplexRowSeparator(L"|");
  {
    tvk::TBitmap bitmap;
    const std::vector<RECT> b = paint(bitmap);
    ASSERT_EQ(5u, b.size());
    const COLORREF background = GetPixel(bitmap.Canvas().Handle(), b[2].left + 2, b[2].top + 2);
    EXPECT_GT(inkIn(bitmap, b[1], background, true), 0) << "the separator text";
    EXPECT_EQ(0, inkIn(bitmap, b[1], light)) << "and no line";
  }
}

TEST_F(ComplexFixture, APressAndAHintOnTheCaptionCellGoToTheItemUnderThePointer) {
  auto* a = Text(L"A", L"first");
  auto* b = Text(L"B, with a caption far too long for its part of the cell", L"second");
  Item(a, 50);
  Item(b, 50);
  Insp->SetShowRowHint(true);
  Insp->SetFocus();
  Pump();
  const RECT row = Insp->GetNodeRect(Complex->Node());
  const RECT caption = Insp->CalcRowParts(Complex->Node(), row).Caption;
  const POINT onB{caption.right - 3, (row.top + row.bottom) / 2};
  EXPECT_EQ(1, Insp->GetHitInfo(onB).ComplexRowIndex);
  const POINT screen = Insp->ClientToScreen(onB);
  testsupport::ClickAt(screen);
  EXPECT_EQ(Complex->Node(), Insp->FocusedNode());
  EXPECT_EQ(1, Insp->ComplexRowIndex());
  // The item's cut caption is hinted over its part of the caption cell, at once.
  testsupport::MoveMouseTo(Insp->ClientToScreen(POINT{onB.x, onB.y + 1}));
  ASSERT_NE(nullptr, Insp->HintWindow());
  EXPECT_TRUE(IsWindowVisible(Insp->HintWindow()->Handle()));
  EXPECT_EQ(b->Caption(), Insp->HintWindow()->Caption());
  EXPECT_EQ(0, Errors);
}

}  // namespace
}  // namespace inspector_test

