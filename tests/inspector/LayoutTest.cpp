// Layout: row and band distribution, row counts, scrolling, the divider and
// the sizes that follow the font and the images.
#include "ImageLists.h"
#include "InspectorTest.h"

namespace inspector_test {
namespace {

struct LayoutFixture : InspectorFixture {
  std::vector<TdxInspectorNode*> Rows;
  void AddRows(int count) {
    for (int i = 0; i < count; ++i) Rows.push_back(Insp->Row(L"row " + std::to_wstring(i), L"v"));
  }
  tvk::TdxInspectorBandInfo Band(int index = 0) {
    tvk::TdxInspectorContentDrawInfo info;
    Insp->CalcContentDrawInfo(info);
    return info.BandsInfo.at(std::size_t(index));
  }
};

TEST_F(LayoutFixture, ExactlyAsHighAsItsRowsAndOnePixelLower) {
  AddRows(10);
  struct Case {
    int extra, rowCount, visibleRowCount;
    bool partRow;
  };
  for (const Case& c : {Case{0, 4, 4, false}, Case{-1, 3, 4, true}, Case{5, 4, 5, true}}) {
    SCOPED_TRACE(c.extra);
    SetRowsHigh(4, c.extra);
    const tvk::TdxInspectorBandInfo band = Band();
    EXPECT_EQ(c.partRow, band.PartRowVisible);
    EXPECT_EQ(c.visibleRowCount, band.RowCount);
    EXPECT_EQ(c.rowCount, Insp->RowCount());
    EXPECT_EQ(c.visibleRowCount, Insp->VisibleRowCount());
    EXPECT_TRUE(IsRectEmpty(&band.EmptyRect));
  }
  // Rows that end above the bottom leave the rest as the empty area.
  for (int i = 0; i < 8; ++i) delete Rows[std::size_t(i)];
  const tvk::TdxInspectorBandInfo band = Band();
  EXPECT_EQ(2 * Insp->RowHeight(), band.EmptyRect.top);
}

TEST_F(LayoutFixture, BandedModeCutsOnlyABandsFirstRowAndAddsAnEmptyBandAfterAnExactFit) {
  AddRows(8);
  Insp->SetOptions(Insp->Options() | tvk::InspectorOptionBit(tvk::ioAutoBandCount));
  Insp->SetBounds(0, 0, 600, Insp->Height());
  SetRowsHigh(4);
  // Two full bands of four and the empty band the exact fit adds.
  EXPECT_EQ(3, Insp->BandCount());
  EXPECT_EQ(4, Band(0).RowCount);
  EXPECT_EQ(4, Band(1).RowCount);
  // A row taller than the band is still its only (cut) row.
  Insp->RowHeights[Rows[1]] = 1000;
  Insp->LayoutChanged();
  EXPECT_EQ(1, Band(0).RowCount);
  EXPECT_EQ(1, Band(1).RowCount);
  EXPECT_TRUE(Band(1).PartRowVisible);
  EXPECT_EQ(Rows[1], Band(1).RowsInfo[0].Node);
  EXPECT_FALSE(Band(0).PartRowVisible);
  // The separator strip is the band's right edge.
  EXPECT_EQ(Insp->BandWidth() - Insp->BandSeparatorWidth(), Band(0).BandSeparatorRect.left);
}

TEST_F(LayoutFixture, LeftBandIndexPastTheEndShowsTheLastBands) {
  AddRows(20);
  Insp->SetOptions(Insp->Options() | tvk::InspectorOptionBit(tvk::ioAutoBandCount));
  Insp->SetBandWidth(100);
  Insp->SetBounds(0, 0, 250, Insp->Height());
  SetRowsHigh(4);
  ASSERT_EQ(2, Insp->VisibleBandCount());
  Insp->SetLeftBandIndex(100);
  EXPECT_EQ(Insp->BandCount() - Insp->VisibleBandCount(), Insp->LeftBandIndex());
  EXPECT_EQ(Insp->LeftBandIndex() * 4, Insp->TopIndex());
  SendMessageW(Wnd(), WM_HSCROLL, SB_PAGEUP, 0);
  EXPECT_EQ(Insp->BandCount() - 4, Insp->LeftBandIndex());
  // The band width never goes below its minimum.
  Insp->SetBandWidth(10);
  EXPECT_EQ(43, Insp->BandWidth());
}

// Scrolled by the bar's arrow to a band, the empty one an exact fit adds included,
// and banded mode then left: the view keeps a top row and shows that band's rows.
TEST_F(LayoutFixture, LeavingBandedModeFromAnyBandKeepsATopRowAndShowsItsRows) {
  AddRows(8);
  struct Case {
    int Clicks;
    int Shown;  // a row of the band scrolled to (for the empty band: the last row)
  };
  for (const Case& c : {Case{0, 0}, Case{1, 4}, Case{2, 7}}) {
    SCOPED_TRACE(c.Clicks);
    Insp->SetOptions(Insp->Options() | tvk::InspectorOptionBit(tvk::ioAutoBandCount));
    Insp->SetBandWidth(150);
    SetRowsHigh(4);
    ASSERT_EQ(3, Insp->BandCount());
    ASSERT_EQ(1, Insp->VisibleBandCount());
    ASSERT_NE(0, GetWindowLongW(Wnd(), GWL_STYLE) & WS_HSCROLL);
    const POINT rightArrow = Insp->ClientToScreen(
        POINT{Insp->ClientWidth() - GetSystemMetrics(SM_CXHSCROLL) / 2, Insp->ClientHeight() + GetSystemMetrics(SM_CYHSCROLL) / 2});
    for (int i = 0; i < c.Clicks; ++i) {
      // The bar's own loop reads the press and the release from the queue.
      testsupport::TInputLeftToLoop toTheLoop;
      testsupport::MoveMouseTo(rightArrow);
      testsupport::WaitOutDoubleClick();
      testsupport::Click();
    }
    testsupport::Settle();
    ASSERT_EQ(c.Clicks, Insp->LeftBandIndex());
    Insp->SetOptions(Insp->Options() & ~tvk::InspectorOptionBit(tvk::ioAutoBandCount));
    Pump();
    ASSERT_NE(nullptr, Insp->TopVisibleNode());
    EXPECT_EQ(Insp->TopVisibleNode(), Insp->GetNodeByVisibleIndex(Insp->TopIndex()));
    const tvk::TdxInspectorBandInfo band = Band();
    ASSERT_GT(band.RowCount, 0);
    EXPECT_EQ(Insp->TopVisibleNode(), band.RowsInfo[0].Node);
    bool shown = false;
    for (const tvk::TdxInspectorRowInfo& row : band.RowsInfo) shown = shown || row.Node == Rows[std::size_t(c.Shown)];
    EXPECT_TRUE(shown) << "row " << c.Shown;
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    Insp->GetFlatScrollInfo(SB_VERT, info);
    EXPECT_EQ(Insp->TopIndex(), info.nPos);
  }
}

TEST_F(LayoutFixture, ScrollMessagesMoveTheTopRowAndStopAtTheEnd) {
  AddRows(10);
  SetRowsHigh(4);
  SendMessageW(Wnd(), WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(1, Insp->TopIndex());
  SendMessageW(Wnd(), WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_EQ(5, Insp->TopIndex());
  SendMessageW(Wnd(), WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_EQ(6, Insp->TopIndex());  // the last four rows stay shown
  SendMessageW(Wnd(), WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(6, Insp->TopIndex());
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
  Insp->GetFlatScrollInfo(SB_VERT, info);
  EXPECT_EQ(9, info.nMax);
  EXPECT_EQ(4u, info.nPage);
  EXPECT_EQ(6, info.nPos);
  SendMessageW(Wnd(), WM_VSCROLL, SB_PAGEUP, 0);
  EXPECT_EQ(2, Insp->TopIndex());
}

TEST_F(LayoutFixture, DraggingTheThumbToTheEndLeavesTheLastRowsShown) {
  AddRows(10);
  SetRowsHigh(4);
  ASSERT_NE(0, GetWindowLongW(Wnd(), GWL_STYLE) & WS_VSCROLL);
  // The system's thumb tracking reads the pointer from the queue: the user's press on the
  // thumb, the move to the end of the bar and the release there wait in it for its loop.
  const int barX = Insp->ClientWidth() + GetSystemMetrics(SM_CXVSCROLL) / 2;
  const int thumbY = GetSystemMetrics(SM_CYVSCROLL) + 3, endY = Insp->ClientHeight() - 1;
  {
    testsupport::TInputLeftToLoop toTheLoop;
    testsupport::MoveMouseTo(Insp->ClientToScreen(POINT{barX, thumbY}));
    testsupport::MouseDown();
    testsupport::MoveMouseTo(Insp->ClientToScreen(POINT{barX, endY}));
    testsupport::MouseUp();
  }
  testsupport::Settle();
  EXPECT_EQ(6, Insp->TopIndex()) << "the last four rows";
  EXPECT_EQ(Rows.back(), Insp->GetNodeByVisibleIndex(Insp->TopIndex() + 3));
}

TEST_F(LayoutFixture, ALineScrollVisitsTheRowsItShowsWhateverTheRowCount) {
  auto visitedByOneLineDown = [&] {
    Insp->Stats = {};
    SendMessageW(Wnd(), WM_VSCROLL, SB_LINEDOWN, 0);
    return Insp->Stats.RowsVisited;
  };
  AddRows(10);
  SetRowsHigh(4);
  const int64_t few = visitedByOneLineDown();
  AddRows(190);
  SetRowsHigh(4);
  EXPECT_EQ(few, visitedByOneLineDown());
  EXPECT_GT(few, 0);
  EXPECT_LE(few, 5) << "the four rows shown and at most one cut below";
}

TEST_F(LayoutFixture, CollapsingNearTheEndScrollsBackSoNoSpaceIsLeftBelow) {
  AddRows(6);
  TdxInspectorNode* parent = Rows.back();
  for (int i = 0; i < 4; ++i) Insp->Row(L"child", L"", parent);
  parent->Expand(false);
  SetRowsHigh(4);
  Insp->SetTopIndex(100);
  ASSERT_EQ(6, Insp->TopIndex());
  parent->Collapse(false);
  EXPECT_EQ(2, Insp->TopIndex());
  const tvk::TdxInspectorBandInfo band = Band();
  EXPECT_TRUE(IsRectEmpty(&band.EmptyRect));
}

TEST_F(LayoutFixture, DividerIsClampedFromBothEndsAndKeepsItsProportion) {
  AddRows(2);
  const int width = Insp->Width();
  Insp->SetDividerPos(5);
  EXPECT_EQ(30, Insp->DividerPos());
  Insp->SetDividerPos(10000);
  EXPECT_EQ(width - 30, Insp->DividerPos());
  Insp->SetDividerPos(width / 4);
  Insp->SetBounds(0, 0, width * 2, Insp->Height());
  Pump();
  EXPECT_EQ(width / 2, Insp->DividerPos());
  // The proportion is cut to a whole pixel, not rounded: 100 of the doubled width taken to a
  // width where it falls at .5 or more of a pixel stays on the pixel left of it.
  Insp->SetDividerPos(100);
  int wider = width * 2 + 1;
  while ((wider * 100) % (width * 2) * 2 < width * 2) ++wider;
  Insp->SetBounds(0, 0, wider, Insp->Height());
  Pump();
  EXPECT_EQ(wider * 100 / (width * 2), Insp->DividerPos());
  // Without the automatic width only the clamp applies; the lower bound wins.
  Insp->SetOptions(Insp->Options() & ~tvk::InspectorOptionBit(tvk::ioAutoWidth));
  Insp->SetBounds(0, 0, 40, Insp->Height());
  Pump();
  EXPECT_EQ(30, Insp->DividerPos());
}

// Banded mode on or off changes the width the divider divides (the band's or the control's):
// the divider is held to the new width at once, as a resize holds it, so that every row keeps
// its value cell; with the automatic width the proportion comes back when the switch is undone.
TEST_F(LayoutFixture, SwitchingBandedModeHoldsTheDividerToTheWidthItThenDivides) {
  AddRows(3);
  Insp->SetBounds(0, 0, 400, Insp->Height());
  Pump();
  const auto banded = tvk::InspectorOptionBit(tvk::ioAutoBandCount), autoWidth = tvk::InspectorOptionBit(tvk::ioAutoWidth);
  struct Case {
    const char* Name;
    int BandWidth, Divider;
    bool AutoWidth, FromBanded;
  };
  for (const Case& c : {Case{"into bands narrower than the divider", 100, 250, true, false},
                        Case{"the same, a fixed width", 100, 250, false, false},
                        Case{"out of bands wider than the control", 800, 700, true, true},
                        Case{"the same, a fixed width", 800, 700, false, true}}) {
    SCOPED_TRACE(c.Name);
    Insp->SetOptions((Insp->Options() & ~banded & ~autoWidth) | (c.AutoWidth ? autoWidth : 0) |
                     (c.FromBanded ? banded : 0));
    Insp->SetBandWidth(c.BandWidth);
    Insp->SetDividerPos(c.Divider);
    Pump();
    ASSERT_EQ(c.Divider, Insp->DividerPos());
    Insp->SetOptions(Insp->Options() ^ banded);
    Pump();
    const int width = c.FromBanded ? Insp->Width() : c.BandWidth - Insp->BandSeparatorWidth();
    EXPECT_LE(Insp->DividerPos(), width - Insp->MinColumnWidth());
    const tvk::TdxInspectorRowParts parts = Insp->CalcRowParts(Rows[0], Insp->GetNodeRect(Rows[0]));
    EXPECT_LT(parts.Value.left, parts.Value.right) << "the value cell shows";
    Insp->SetOptions(Insp->Options() ^ banded);
    Pump();
    if (c.AutoWidth) {
      EXPECT_EQ(c.Divider, Insp->DividerPos()) << "the proportion kept";
    }
  }
}

// Before the window exists the width is unknown: the divider is held to a size, and the
// proportion it gives later is worked out without overflow.
TEST(DividerBeforeTheWindow, IsClampedAndTheProportionDoesNotWrap) {
  std::unique_ptr<tvk::TForm> form{tvk::CreateComponent<tvk::TForm>(nullptr, tvk::kCreateNew)};
  form->SetBounds(0, 0, 400, 400);
  struct Case {
    int given, stored;
    bool atRight;  // shown, it sits at the right end, else at the left
  };
  for (const Case& c : {Case{INT_MAX, tvk::kMaxSize, true}, Case{tvk::kMaxSize + 1, tvk::kMaxSize, true},
                        Case{5000, 5000, true}, Case{-1, 0, false}, Case{INT_MIN, 0, false}}) {
    SCOPED_TRACE(c.given);
    std::unique_ptr<TTestInspector> insp{new TTestInspector(form.get())};
    insp->SetBorderStyle(tvk::TdxInspectorBorderStyle::bsNone);
    insp->SetBounds(0, 0, 200, 180);
    insp->SetOptions(insp->Options() | tvk::InspectorOptionBit(tvk::ioAutoWidth));
    insp->SetDividerPos(c.given);
    EXPECT_EQ(c.stored, insp->DividerPos());
    insp->SetParent(form.get());
    form->Show();
    Pump();
    insp->SetBounds(0, 0, 300, 180);
    Pump();
    EXPECT_EQ(c.atRight ? insp->ClientWidth() - insp->MinColumnWidth() : insp->MinColumnWidth(), insp->DividerPos());
  }
}

TEST_F(LayoutFixture, RowHeightFollowsTheFontAndTheImagesUnlessSetHigher) {
  AddRows(2);
  const int normal = Insp->RowHeight();
  EXPECT_EQ(normal, Insp->MinRowHeight());
  Insp->Font().SetHeight(-30);
  EXPECT_GT(Insp->RowHeight(), normal);
  EXPECT_EQ(Insp->TextHeight() + 1, Insp->RowHeight());
  Insp->SetRowHeight(200);
  Insp->Font().SetHeight(-11);
  EXPECT_EQ(200, Insp->RowHeight());
  EXPECT_TRUE(Insp->RowHeightAssigned());
  // An assigned height below the minimum is raised and no longer assigned.
  Insp->SetRowHeight(3);
  EXPECT_EQ(Insp->MinRowHeight(), Insp->RowHeight());
  EXPECT_FALSE(Insp->RowHeightAssigned());
  tvk::TImageList images(nullptr);
  images.SetSize(16, 40);
  Insp->SetImages(&images);
  EXPECT_EQ(1 + 40, Insp->RowHeight());
  Insp->SetImages(nullptr);
  EXPECT_EQ(Insp->MinRowHeight(), Insp->RowHeight());
}

TEST_F(LayoutFixture, IndentAndFrameFollowThePaintStyle) {
  AddRows(1);
  struct Case {
    tvk::TdxInspectorPaintStyle style;
    int indent, gridSize, frameSize;
  };
  for (const Case& c : {Case{tvk::ipsSimple, 15, 1, 0}, Case{tvk::ipsNET, 15, 1, 0}, Case{tvk::ipsExtended, 14, 1, 0},
                        Case{tvk::ipsCategorized, 14, 0, 2}}) {
    Insp->SetPaintStyle(c.style);
    EXPECT_EQ(c.indent, Insp->Indent()) << c.style;
    EXPECT_EQ(c.gridSize, Insp->GridSize()) << c.style;
    EXPECT_EQ(c.frameSize, Insp->RowFrameSize()) << c.style;
    EXPECT_EQ(Insp->TextHeight() + c.gridSize + 2 * c.frameSize, Insp->MinRowHeight()) << c.style;
  }
}

}  // namespace
}  // namespace inspector_test
