// Rows nested a hundred thousand levels deep, as a program may build them:
// every operation that walks the whole row tree (expanding, painting, storing
// and restoring the order, copying, hiding, freeing) ends with the stack it
// started with.
#include <cstdint>
#include <string>

#include "RowsFixture.h"

namespace inspector_deep_test {
namespace {

using namespace inspector_test;

constexpr int kLevels = 100000;

int DepthOf(const tvk::TCustomdxInspector& inspector) {
  int depth = 0;
  for (TdxInspectorNode* node = inspector.GetNode(0); node; node = node->Items(0)) ++depth;
  return depth;
}

// An inspector named "Insp" on the fixture's form, owned by nobody (its rows
// then need no names checked against an owner's), with Levels rows InspRow1,
// InspRow2, ... either nested one in the next or all at the top level.
TRowInspector* MakeInspector(tvk::TForm& form, bool nested) {
  auto* inspector = tvk::CreateComponent<TRowInspector>(nullptr);
  inspector->SetName(L"Insp");
  inspector->SetParent(&form);
  inspector->SetBounds(0, 0, 200, 180);
  tvk::WithinUpdate(*inspector, [&] {
    TdxInspectorNode* node = nullptr;
    for (int i = 0; i < kLevels; ++i) node = nested && node ? node->AddChild() : inspector->Add();
  });
  return inspector;
}

TEST_F(RowsFixture, AHundredThousandNestedRowsExpandPaintStoreCopyHideAndFreeWithTheStackTheyStartedWith) {
  std::unique_ptr<TRowInspector> deep(MakeInspector(*Form, true));
  ASSERT_EQ(kLevels, DepthOf(*deep));
  ASSERT_EQ(kLevels, deep->TotalRowCount());

  deep->FullExpand();
  EXPECT_EQ(kLevels, deep->GetVisibleCount());
  TdxInspectorNode* deepest = deep->GetNode(0);
  while (deepest->Count() > 0) deepest = deepest->Items(0);
  deep->MakeNodeVisible(deepest);
  EXPECT_GT(deep->TopIndex(), kLevels - 20);
  deep->Stats = {};
  {
    // Into a picture of its own: the window may show nothing where it lies.
    tvk::TBitmap picture;
    picture.SetPixelFormat(tvk::TPixelFormat::pf32bit);
    picture.SetSize(deep->Width(), deep->Height());
    SendMessageW(deep->Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(picture.Canvas().Handle()), PRF_CLIENT);
  }
  EXPECT_GT(deep->Stats.RowsPainted, 0) << "the deepest rows painted";

  // The order goes into a stream and comes back onto rows of the same names.
  tvk::TMemoryStream order;
  deep->SaveNodesToStream(order);
  order.SetPosition(0);
  std::unique_ptr<TRowInspector> flat(MakeInspector(*Form, false));
  ASSERT_EQ(kLevels, flat->Count());
  flat->LoadNodesFromStream(order);
  EXPECT_EQ(kLevels, DepthOf(*flat));

  std::unique_ptr<TRowInspector> copy(MakeInspector(*Form, false));
  copy->AssignRows(deep.get());
  EXPECT_EQ(kLevels, DepthOf(*copy));
  EXPECT_EQ(kLevels, copy->TotalRowCount());

  // Hiding a row takes its rows' nodes away with its own; the rows stay.
  deep->FullCollapse();
  static_cast<tvk::TdxInspectorRowNode*>(deep->GetNode(0)->Items(0))->Row()->SetVisible(false);
  EXPECT_EQ(1, DepthOf(*deep));
  EXPECT_EQ(1, deep->VisibleTotalRowCount());
  EXPECT_EQ(kLevels, deep->TotalRowCount());

  // Freeing the top node frees the chain's rows with it; clearing frees them all.
  delete flat->GetNode(0);
  EXPECT_EQ(0, flat->Count());
  EXPECT_EQ(0, flat->TotalRowCount());
  copy->ClearRows();
  EXPECT_EQ(0, copy->Count());
  deep->ClearNodes();
  EXPECT_EQ(0, deep->Count());
  // The inspector goes with the rows its hidden row kept.
  deep.reset();
  EXPECT_EQ(0, Errors);
}

// Laying out and painting a chain of rows each the child of the one before, its rows as high as
// their texts: the parents climbed for the rows' levels grow with the depth, not with its square.
// In one column the deepest rows are shown; spread over bands the distribution walks every row,
// and the first band is shown (how many rows the last band holds changes with the depth).
TEST_F(RowsFixture, LayingOutAndPaintingADeepChainClimbsInStepsThatGrowWithTheDepth) {
  struct TCase {
    const char* Name;
    bool Banded;
  };
  const TCase cases[] = {{"one column, the deepest rows shown", false}, {"bands, the first shown", true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::int64_t steps[2] = {};
    const int depths[2] = {1000, 2000};
    for (int i = 0; i < 2; ++i) {
      auto* chain = tvk::CreateComponent<TRowInspector>(nullptr);
      std::unique_ptr<TRowInspector> owned(chain);
      chain->SetParent(Form.get());
      chain->SetBounds(0, 0, 200, 180);
      tvk::TdxInspectorOptions options = chain->Options() | tvk::InspectorOptionBit(tvk::ioRowAutoHeight);
      if (c.Banded) options |= tvk::InspectorOptionBit(tvk::ioAutoBandCount);
      chain->SetOptions(options);
      TdxInspectorNode* deepest = nullptr;
      tvk::WithinUpdate(*chain, [&] {
        for (int k = 0; k < depths[i]; ++k) deepest = deepest ? deepest->AddChild() : chain->Add();
      });
      chain->FullExpand();
      if (!c.Banded) chain->MakeNodeVisible(deepest);
      UpdateWindow(chain->Handle());
      chain->Stats = {};
      chain->LayoutChanged();
      chain->Invalidate();
      chain->Update();
      steps[i] = chain->Stats.LevelSteps;
    }
    // Twice the depth: twice the steps, with room to spare; its square would be four times.
    EXPECT_LE(steps[1], 5 * steps[0] / 2) << steps[0] << " parents climbed at " << depths[0] << " levels, "
                                          << steps[1] << " at " << depths[1];
  }
}

}  // namespace
}  // namespace inspector_deep_test
