// A node stream that fails to load leaves the list unlocked and working: it
// takes nodes, tells of its changes and saves what it holds.
#include "PublishedTreeList.h"
#include "Streams.h"

namespace treelist_test {
namespace {

std::vector<uint8_t> Int32s(std::initializer_list<int32_t> values) {
  std::vector<uint8_t> bytes;
  for (int32_t v : values)
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(uint32_t(v) >> (8 * i)));
  return bytes;
}

}  // namespace

TEST(TreeListDamagedLoads, TheListIsUnlockedAndWorksAfterEachDamagedStream) {
  const struct {
    const char* What;
    std::vector<uint8_t> Bytes;
  } cases[] = {
      {"junk", {0x12, 0x34}},
      {"a negative node count", Int32s({-1, -7})},
      {"a record length below 24", Int32s({-1, 1, 20, 0, 0, 0, 0, 0})},
      {"a huge child count", Int32s({-1, 1, 24, 0, -1, -1, 0, 0x7FFFFFFF, 0})},
      {"a string past the end", Int32s({-1, 1, 24, 0, -1, -1, 0, 0, 1, 0x7FFFFFF0})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TTreeForm form(1);
    form.AddNode({L"before"});
    tvk::TMemoryStream stream(c.Bytes);
    EXPECT_THROW(form.Tree->LoadFromStream(stream), tvk::EReadError);
    EXPECT_EQ(0, form.Tree->LockUpdate()) << "every update closed";

    // Used as before: a node added is there and told, and what the list holds saves and loads back.
    const int count = form.Tree->Count();
    int changes = 0;
    form.Tree->OnChangeNode = [&](tvk::TObject*, tvk::TdxTreeListNode*, tvk::TdxTreeListNode*) { ++changes; };
    tvk::TdxTreeListNode* added = form.AddNode({L"after"});
    tvk::TdxTreeListNode* other = form.AddNode({L"other"});
    EXPECT_EQ(count + 2, form.Tree->Count());
    added->SetFocused(true);
    changes = 0;
    other->SetFocused(true);
    EXPECT_EQ(1, changes) << "the focus change is told";
    tvk::TMemoryStream saved;
    form.Tree->SaveToStream(saved);
    saved.SetPosition(0);
    TTreeForm copy(1);
    copy.Tree->LoadFromStream(saved);
    ASSERT_EQ(count + 2, copy.Tree->Count());
    EXPECT_EQ(L"after", copy.Tree->GetItem(count)->GetString(0));
  }
}

}  // namespace treelist_test
