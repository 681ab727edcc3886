// Text nodes, their strings following the columns, and the node stream.
#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>

#include "PublishedTreeList.h"
#include "Streams.h"

namespace treelist_test {
namespace {

using tvk::TdxTreeListNode;

// Little-endian stream bytes written by hand.
struct TBytes {
  std::vector<uint8_t> Data;
  TBytes& Int(int32_t value) {
    // The cast to uint32_t comes first so that shifting a negative value is well defined: -1 goes
    // out as FF FF FF FF, and 24 as 18 00 00 00.
    for (int i = 0; i < 4; ++i) Data.push_back(uint8_t(uint32_t(value) >> (8 * i)));
    return *this;
  }
  TBytes& Byte(uint8_t value) {
    Data.push_back(value);
    return *this;
  }
  // Appends the bare characters with neither length nor terminator; the caller writes the length
  // first, with Int for the current form or Byte for the older one.
  TBytes& Text(const char* text) {
    Data.insert(Data.end(), text, text + std::strlen(text));
    return *this;
  }
  // A record without strings: length, the three indexes, data, children, strings.
  TBytes& Record(int32_t children, int32_t strings = 0, int32_t length = 24) {
    // The length counts the bytes after itself, six integers of four bytes, hence the default of
    // 24. A smaller value such as 20 still writes the six integers, so just the stated length is
    // wrong.
    Int(length).Int(0).Int(-1).Int(-1).Int(0).Int(children).Int(strings);
    // A length above 24 is made true with filler: 32 adds eight bytes of 0xEE, which would show up
    // as odd values if a reader took them for data.
    for (int32_t i = 24; i < length; ++i) Byte(0xEE);
    return *this;
  }
};

// The bytes serve as a fingerprint of the whole tree: the tests compare two lists by comparing
// what they save.
std::vector<uint8_t> Saved(tvk::TdxTreeList& tree) {
  tvk::TMemoryStream stream;
  tree.SaveToStream(stream);
  return stream.Bytes();
}

void Load(tvk::TdxTreeList& tree, const std::vector<uint8_t>& bytes) {
  tvk::TMemoryStream stream(bytes);
  tree.LoadFromStream(stream);
}

TEST(TreeListTextNodes, StartWithTheirIndexesAndPadTheirStrings) {
  TTreeForm form(3);
  TdxTreeListNode* node = form.Tree->Add();
  ASSERT_TRUE(node->Is<tvk::TdxTreeListTextNode>());
  EXPECT_EQ(0, node->ImageIndex());
  EXPECT_EQ(-1, node->SelectedIndex());
  EXPECT_EQ(-1, node->StateIndex());
  node->SetString(2, L"c");
  // The node had no strings yet, so setting column 2 first fills columns 0 and 1 with empty texts.
  EXPECT_EQ((std::vector<std::wstring>{L"", L"", L"c"}), Strings(node));
  EXPECT_EQ(L"", node->GetString(7));
  EXPECT_EQ(L"", node->GetString(-1));
  // A text for a column past the size bound names no column: it is ignored, as an index below
  // zero is, rather than padding the node with millions of empty texts until memory runs out.
  for (const int column : {INT_MAX, tvk::kMaxSize}) {
    node->SetString(column, L"far");
    EXPECT_EQ((std::vector<std::wstring>{L"", L"", L"c"}), Strings(node)) << column;
  }
  // The handler gets the stored index by reference and the getter returns what it leaves there: 0
  // + 10 = 10.
  form.Tree->OnGetImageIndex = [](tvk::TObject*, TdxTreeListNode*, int& index) { index += 10; };
  EXPECT_EQ(10, node->ImageIndex());
}

TEST(TreeListTextNodes, StringsFollowAMovedColumn) {
  TTreeForm form(3);
  TdxTreeListNode* node = form.AddNode({L"A", L"B", L"C"});
  TdxTreeListNode* shortNode = form.AddNode({L"x"}, node);
  tvk::TdxTreeListColumn* first = form.Tree->Columns(0);
  // Column 0 goes to the end and the others move down one place, so the node's texts must turn
  // from A, B, C into B, C, A. A node holding fewer texts than there are columns has to be padded
  // before the move, or its text would have no place to go.
  first->SetIndex(2);
  EXPECT_EQ((std::vector<std::wstring>{L"B", L"C", L"A"}), Strings(node));
  EXPECT_EQ((std::vector<std::wstring>{L"", L"", L"x"}), Strings(shortNode));  // padded first
  EXPECT_EQ(L"A", first->GetNodeText(node));
  first->SetIndex(0);
  EXPECT_EQ((std::vector<std::wstring>{L"A", L"B", L"C"}), Strings(node));
}

TEST(TreeListNodeStream, WritesTheHeaderAndEachRecord) {
  TTreeForm form(3);
  // An empty list still writes eight bytes, the marker -1 and a node count of zero.
  EXPECT_EQ(TBytes().Int(-1).Int(0).Data, Saved(*form.Tree));
  TdxTreeListNode* node = form.AddNode({L"a", L"bc", L""});
  // The record keeps the data pointer in four bytes, so the test uses a value that fits in 32
  // bits.
  node->SetData(reinterpret_cast<void*>(uintptr_t(0x12345678)));
  node->SetImageIndex(3);
  std::vector<uint8_t> bytes = Saved(*form.Tree);
  // Eight bytes of marker and count, then 28 for the record's seven integers, 12 for three string
  // lengths and 3 for the characters of "a" and "bc".
  ASSERT_EQ(8u + 43u, bytes.size());
  TBytes expected;
  // In order: marker, node count, record length, image, selected and state index, data, child
  // count, string count. The strings follow the record, and an empty one is just a zero length.
  expected.Int(-1).Int(1).Int(24).Int(3).Int(-1).Int(-1).Int(0x12345678).Int(0).Int(3);
  expected.Int(1).Text("a").Int(2).Text("bc").Int(0);
  EXPECT_EQ(expected.Data, bytes);
}

TEST(TreeListNodeStream, ReadsBackTreesOldStreamsAndLongRecords) {
  TTreeForm form(2);
  TdxTreeListNode* top = form.AddNode({L"top", L"1"});
  form.AddNode({L"child"}, top)->SetData(reinterpret_cast<void*>(uintptr_t(0xCAFE)));
  form.AddNode({L"second"});
  std::vector<uint8_t> saved = Saved(*form.Tree);
  TTreeForm copy(2);
  Load(*copy.Tree, saved);
  ASSERT_EQ(2, copy.Tree->Count());
  EXPECT_EQ(-1, copy.Tree->StreamVersion());
  EXPECT_EQ((std::vector<std::wstring>{L"top", L"1"}), Strings(copy.Tree->GetItem(0)));
  ASSERT_EQ(1, copy.Tree->GetItem(0)->Count());
  EXPECT_EQ(reinterpret_cast<void*>(uintptr_t(0xCAFE)), copy.Tree->GetItem(0)->GetItem(0)->Data());
  EXPECT_EQ(saved, Saved(*copy.Tree));

  // The older form: no marker, one-byte string lengths; a longer record keeps only its first 24 bytes.
  TBytes old;
  // Without the marker the first integer is the node count itself, here 2.
  old.Int(2).Record(0, 1).Byte(2).Text("hi").Record(0, 0, 32);
  // The copy still holds the two top nodes loaded above, so a load that added to them would end
  // with four.
  Load(*copy.Tree, old.Data);
  EXPECT_EQ(0, copy.Tree->StreamVersion());
  ASSERT_EQ(2, copy.Tree->Count());
  EXPECT_EQ(L"hi", copy.Tree->GetItem(0)->GetString(0));
  EXPECT_EQ(-1, copy.Tree->GetItem(1)->StateIndex());

  // Another tree list's nodes, through the same stream.
  TTreeForm target(2);
  target.AddNode({L"gone"});
  target.Tree->AssignNodes(*form.Tree);
  EXPECT_EQ(saved, Saved(*target.Tree));
  // A column is no source of nodes, and assigning from one throws.
  EXPECT_THROW(target.Tree->AssignNodes(*form.Tree->Columns(0)), tvk::Exception);
}

TEST(TreeListNodeStream, TheFormPropertyDataIsStoredOnlyWithNodes) {
  TTreeForm form(1);
  tvk::TMemoryStream empty;
  tvk::WriteProperties(*form.Tree, empty);
  // Writing leaves the position at the end, so it is set back before the names are read.
  empty.SetPosition(0);
  for (const std::wstring& name : tvk::BinaryPropertyNames(empty)) EXPECT_NE(L"Data", name);
  form.AddNode({L"kept"});
  tvk::TMemoryStream properties;
  tvk::WriteProperties(*form.Tree, properties);
  properties.SetPosition(0);
  TTreeForm copy(1);
  tvk::ReadProperties(*copy.Tree, properties);
  ASSERT_EQ(1, copy.Tree->Count());
  EXPECT_EQ(L"kept", copy.Tree->GetItem(0)->GetString(0));
}

// A chain of records nested Depth deep, each with one child but the last.
std::vector<uint8_t> NestedStream(int depth) {
  TBytes bytes;
  bytes.Int(-1).Int(1);
  // A child's record directly follows its parent's. A depth of 3 gives the child counts 1, 1, 0.
  for (int i = 0; i < depth; ++i) bytes.Record(i + 1 < depth ? 1 : 0);
  return bytes.Data;
}

TEST(TreeListNodeStream, DamagedStreamsAreRefusedLeavingTheNodesAsTheyWere) {
  struct Case {
    const char* What;
    std::vector<uint8_t> Bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"a huge node count", TBytes().Int(-1).Int(0x7FFFFFFF).Data});
  cases.push_back({"a record length below 24", TBytes().Int(-1).Int(1).Record(0, 0, 20).Data});
  cases.push_back(
      {"a record length past the end", TBytes().Int(-1).Int(1).Int(1000000).Int(0).Int(0).Int(0).Int(0).Int(0).Int(0).Data});
  cases.push_back({"a huge string count", TBytes().Int(-1).Int(1).Record(0, 0x7FFFFFFF).Data});
  cases.push_back({"a huge child count", TBytes().Int(-1).Int(1).Record(0x7FFFFFFF).Data});
  cases.push_back({"a huge string length", TBytes().Int(-1).Int(1).Record(0, 1).Int(0x7FFFFFF0).Data});
  cases.push_back({"a negative string length", TBytes().Int(-1).Int(1).Record(0, 1).Int(-5).Data});
  cases.push_back(
      {"a stream that ends early", TBytes().Int(-1).Int(2).Record(0, 1).Int(3).Text("abc").Record(0, 1).Int(3).Text("abc").Data});
  // Two bytes less leaves one of the second node's three characters, so the failure comes after a
  // first node that reads well.
  cases.back().Bytes.resize(cases.back().Bytes.size() - 2);
  cases.push_back({"three nodes cut after two", TBytes().Int(-1).Int(3).Record(0).Record(0).Data});
  cases.push_back({"a deep chain cut short", NestedStream(1100)});
  // The cut falls in the string count of the deepest record, so the load fails with 1099 ancestors
  // already read.
  cases.back().Bytes.resize(cases.back().Bytes.size() - 2);
  cases.push_back({"a child cut off", TBytes().Int(-1).Int(1).Record(2).Record(0).Data});
  for (Case& c : cases) {
    TTreeForm form(1);
    TdxTreeListNode* before = form.AddNode({L"before"});
    form.AddNode({L"child"}, before);
    tvk::TMemoryStream stream(c.Bytes);
    EXPECT_THROW(form.Tree->LoadFromStream(stream), tvk::EReadError) << c.What;
    ASSERT_EQ(1, form.Tree->Count()) << c.What;
    // Comparing the pointer, not just the text, rules out nodes that were freed and rebuilt alike.
    EXPECT_EQ(before, form.Tree->GetItem(0)) << c.What << ": the very node the program holds";
    EXPECT_EQ(L"before", before->GetString(0)) << c.What;
    EXPECT_EQ(1, before->Count()) << c.What;
  }
}

// Follows first children alone, so it measures the depth only of a tree that is a single chain; an
// empty list gives 0.
int ChainDepth(tvk::TdxTreeList& tree) {
  int depth = 0;
  for (TdxTreeListNode* node = tree.Count() ? tree.GetItem(0) : nullptr; node; node = node->GetFirstChild()) ++depth;
  return depth;
}

// A list whose cells refuse one text: a copy that meets it fails half way.
class TRefusingTreeList : public tvk::TdxTreeList {
public:
  TVK_CLASS(TRefusingTreeList, tvk::TdxTreeList)
  using TdxTreeList::TdxTreeList;
  // AssignNodes passes the copied texts through this override, which lets a source text stop the
  // copy part way; other texts go on to the base class.
  void SetNodeString(TdxTreeListNode* node, int column, const tvk::WideString& value) override {
    if (value == L"refused") throw tvk::Exception(L"refused");
    TdxTreeList::SetNodeString(node, column, value);
  }
};

// What a list saves loads back whole, however deep; a copy gives the whole tree or leaves the target as it was.
TEST(TreeListNodeStream, DeepChainsLoadBackAndCopyWhole) {
  for (const int depth : {1100, 3000}) {
    SCOPED_TRACE(depth);
    TTreeForm form(1);
    TdxTreeListNode* node = form.AddNode({L"level 0"});
    // Each new node becomes the parent of the next, which builds one chain.
    for (int i = 1; i < depth; ++i) node = form.AddNode({L"level " + std::to_wstring(i)}, node);
    ASSERT_EQ(depth, ChainDepth(*form.Tree));
    TTreeForm loaded(1);
    Load(*loaded.Tree, Saved(*form.Tree));
    EXPECT_EQ(depth, ChainDepth(*loaded.Tree));
    TTreeForm copy(1);
    copy.AddNode({L"gone"});
    copy.Tree->AssignNodes(*form.Tree);
    EXPECT_EQ(depth, ChainDepth(*copy.Tree));
    EXPECT_EQ(Saved(*form.Tree), Saved(*copy.Tree));
  }
  TTreeForm source(1);
  TdxTreeListNode* top = source.AddNode({L"fine"});
  // The parent's text is accepted before the child's throws, so part of the copy exists when it
  // fails.
  source.AddNode({L"refused"}, top);
  TTreeForm form(1);
  auto* target = tvk::CreateComponent<TRefusingTreeList>(form.Form.get());
  // The columns of the form's own list don't serve this second one, so it gets a column of its
  // own.
  target->CreateColumnEx(tvk::ComponentClassOf<tvk::TdxTreeListColumn>(), form.Form.get());
  target->Add()->SetString(0, L"kept");
  EXPECT_THROW(target->AssignNodes(*source.Tree), tvk::Exception);
  ASSERT_EQ(1, target->Count());
  EXPECT_EQ(L"kept", target->GetItem(0)->GetString(0));
  EXPECT_EQ(0, target->GetItem(0)->Count());
}

TEST(TreeListNodeStream, FilesSaveAndLoadAndAMissingFileClearsNothing) {
  TTreeForm form(1);
  form.AddNode({L"on disk"});
  wchar_t dir[MAX_PATH];
  GetTempPathW(MAX_PATH, dir);
  std::wstring path = std::wstring(dir) + L"tvk_treelist_nodes.bin";
  form.Tree->SaveToFile(path);
  TTreeForm copy(1);
  copy.Tree->LoadFromFile(path);
  EXPECT_EQ(L"on disk", copy.Tree->GetItem(0)->GetString(0));
  DeleteFileW(path.c_str());
  // The file was just deleted, so opening fails, and the node from the first load must still be
  // there.
  EXPECT_THROW(copy.Tree->LoadFromFile(path), tvk::EFOpenError);
  EXPECT_EQ(1, copy.Tree->Count());
}

// A load or a copy of nodes whose OnDeletion handler (raised as the old nodes
// go) loads or copies the same nodes again, each time: the inner one runs
// inside the outer's clearing and leaves no second copy; the list ends
// holding the source once.
TEST(TreeListNodeStream, ALoadOrCopyInsideTheDeletionsOfAnotherEndsWithOneCopy) {
  TTreeForm source(1);
  // The inner call adds a top node and the outer one a child with the same text: three top nodes,
  // six nodes in all.
  for (const wchar_t* text : {L"new 0", L"new 1", L"new 2"}) source.AddNode({text}, source.AddNode({text}));
  const std::vector<uint8_t> bytes = Saved(*source.Tree);
  const std::pair<const char*, std::function<void(tvk::TdxTreeList&)>> ways[] = {
      {"LoadFromStream", [&](tvk::TdxTreeList& tree) { Load(tree, bytes); }},
      {"AssignNodes", [&](tvk::TdxTreeList& tree) { tree.AssignNodes(*source.Tree); }},
  };
  for (const auto& [outerName, outer] : ways)
    for (const auto& [innerName, inner] : ways) {
      SCOPED_TRACE(testing::Message() << outerName << " outside, " << innerName << " inside");
      TTreeForm form(1);
      for (int i = 0; i < 4; ++i) form.AddNode({L"old " + std::to_wstring(i)});
      int depth = 0, deepest = 0, runs = 0;
      form.Tree->OnDeletion = [&](tvk::TObject*, TdxTreeListNode*) {
        if (++runs > 50) return;  // keeps an endless chain off the stack
        // Counts handler calls that are active at once. It would reach 2 if the inner load or copy
        // raised OnDeletion again before returning.
        deepest = std::max(deepest, ++depth);
        inner(*form.Tree);
        --depth;
      };
      outer(*form.Tree);
      // The counters are declared after the form and so are destroyed before it; a handler left in
      // place could use them after their end.
      form.Tree->OnDeletion = nullptr;
      EXPECT_LE(1, runs);
      EXPECT_EQ(1, deepest) << "no load ran inside another's clearing";
      // Three top nodes are one copy of the source; if the inner and the outer call both left
      // theirs, there would be six or more. The byte comparison covers the children too.
      EXPECT_EQ(3, form.Tree->Count());
      EXPECT_EQ(bytes, Saved(*form.Tree));
    }
}

}  // namespace
}  // namespace treelist_test
