// Hit test, mouse presses, sizing, row hints and row drags, through the user's mouse.
#include "InspectorTest.h"
#include "support/FreedObjectWatch.h"

namespace inspector_test {
namespace {

using tvk::TdxInspectorHitTest;

struct MouseFixture : InspectorFixture {
  TdxInspectorNode *category = nullptr, *parent = nullptr, *child = nullptr, *plain = nullptr;
  void SetUp() override {
    InspectorFixture::SetUp();
    category = Insp->Row(L"Category");
    Insp->Categories.insert(category);
    parent = Insp->Row(L"parent", L"p");
    child = Insp->Row(L"child", L"c", parent);
    plain = Insp->Row(L"plain", L"x");
    parent->Expand(false);
    Insp->SetDividerPos(100);
  }
  TdxInspectorHitTest HitAt(int x, int y) { return Insp->GetHitTestInfoAt(x, y); }
};

TEST_F(MouseFixture, HitTestAroundTheDividerAndOnCategories) {
  Insp->SetOptions(Insp->Options() | tvk::InspectorOptionBit(tvk::ioRowSizing));
  const int d = Insp->DividerPos(), y = RowY(1), h = Insp->RowHeight();
  struct Case {
    int x, y;
    TdxInspectorHitTest hit;
  };
  const Case cases[] = {
      {d - 3, y, tvk::ihtDisplayLabel}, {d - 2, y, tvk::ihtColumnEdge}, {d + 1, y, tvk::ihtColumnEdge},
      {d + 2, y, tvk::ihtLabel},        {d - 2, RowY(0), tvk::ihtDisplayLabel},  // a category has no edge
      {d + 10, RowY(0), tvk::ihtDisplayLabel}, {1, y, tvk::ihtIndent},
      {Insp->Indent(), y, tvk::ihtButton},  // the button is the indent's last Indent pixels
      {d + 10, 2 * h - 1, tvk::ihtRowEdge},   {10, 10 * h, tvk::ihtNowhere},
      {-1, 5, tvk::ihtOutside},
  };
  for (const Case& c : cases) EXPECT_EQ(c.hit, HitAt(c.x, c.y)) << c.x << "," << c.y;
  EXPECT_EQ(parent, Insp->GetNodeAt(d + 10, y));
  EXPECT_EQ(1, Insp->GetHitInfo(POINT{d + 10, y}).Row);
  // The designer's hit test takes the edges and the buttons only.
  EXPECT_TRUE(Insp->DesignHitTest(POINT{d, y}));
  EXPECT_FALSE(Insp->DesignHitTest(POINT{d + 20, y}));
}

// The cursor WM_SETCURSOR leaves over the divider and a row's bottom edge: the split cursors
// while the option allows the sizing, the control's own otherwise.
TEST_F(MouseFixture, TheDividerAndARowEdgeShowTheSplitCursorsTheirOptionsAllow) {
  const auto cursorOver = [&](POINT p) {
    const POINT screen = Insp->ClientToScreen(p);
    SetCursorPos(screen.x, screen.y);
    SendMessageW(Wnd(), WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
    ::SetCursor(nullptr);
    SendMessageW(Wnd(), WM_SETCURSOR, WPARAM(Wnd()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    return GetCursor();
  };
  const int h = Insp->RowHeight();
  const POINT divider{Insp->DividerPos(), RowY(1)}, rowEdge{Insp->DividerPos() + 10, 2 * h - 1},
      value{Insp->DividerPos() + 10, RowY(1)};
  const HCURSOR horizontal = tvk::Screen().Cursors(tvk::crHSplit), vertical = tvk::Screen().Cursors(tvk::crVSplit);
  const HCURSOR plainCursor = cursorOver(value);
  ASSERT_NE(horizontal, plainCursor);
  ASSERT_NE(vertical, plainCursor);
  struct Case {
    const char* What;
    tvk::TdxInspectorOption Option;
    bool On;
    POINT At;
    HCURSOR Expected;
  } cases[] = {
      {"divider", tvk::ioColumnSizing, true, divider, horizontal},
      {"divider without sizing", tvk::ioColumnSizing, false, divider, plainCursor},
      {"row edge", tvk::ioRowSizing, true, rowEdge, vertical},
      {"row edge without sizing", tvk::ioRowSizing, false, rowEdge, plainCursor},
  };
  for (const Case& c : cases) {
    const auto bit = tvk::InspectorOptionBit(c.Option);
    Insp->SetOptions(c.On ? Insp->Options() | bit : Insp->Options() & ~bit);
    EXPECT_EQ(c.Expected, cursorOver(c.At)) << c.What;
  }
}

// Hot tracking through real pointer moves: only the categorized style follows the pointer,
// and only while nothing is pressed; leaving the control forgets the row.
TEST_F(MouseFixture, OnlyTheCategorizedStyleHotTracksTheRowUnderThePointer) {
  Insp->SetPaintStyle(tvk::ipsStandard);
  Mouse(WM_MOUSEMOVE, 40, RowY(3));
  EXPECT_FALSE(Insp->IsHotTrackNode(plain)) << "the standard style tracks nothing";
  Insp->SetPaintStyle(tvk::ipsCategorized);
  Mouse(WM_MOUSEMOVE, 40, RowY(3));
  EXPECT_TRUE(Insp->IsHotTrackNode(plain));
  Mouse(WM_MOUSEMOVE, 40, RowY(1));
  EXPECT_TRUE(Insp->IsHotTrackNode(parent));
  EXPECT_FALSE(Insp->IsHotTrackNode(plain));
  // A press holds the tracked row while the pointer moves on.
  Mouse(WM_LBUTTONDOWN, 40, RowY(1), MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, 40, RowY(3), MK_LBUTTON);
  EXPECT_FALSE(Insp->IsHotTrackNode(plain));
  Mouse(WM_LBUTTONUP, 40, RowY(3));
  Mouse(WM_MOUSEMOVE, 40, RowY(3));
  EXPECT_TRUE(Insp->IsHotTrackNode(plain));
  Mouse(WM_MOUSEMOVE, 300, 300);  // the pointer leaves for the form beside the control
  EXPECT_FALSE(Insp->IsHotTrackNode(plain));
}

TEST_F(MouseFixture, PressingBelowTheRowsFocusesTheLastAndOpensItsEditor) {
  Insp->SetFocus();
  Click(150, 10 * Insp->RowHeight());
  EXPECT_EQ(plain, Insp->FocusedNode());
  ASSERT_NE(nullptr, Insp->InplaceEditor());
  EXPECT_EQ(plain, Insp->InplaceNode());
  EXPECT_TRUE(Insp->InplaceEditor()->IsVisible());
}

TEST_F(MouseFixture, ButtonAndDoubleClickToggleTheRow) {
  Click(Insp->Indent() + 1, RowY(1));
  EXPECT_FALSE(parent->Expanded());
  EXPECT_EQ(tvk::isNormal, Insp->State());
  DoubleClick(50, RowY(1));
  EXPECT_TRUE(parent->Expanded());
}

TEST_F(MouseFixture, ADoubleClickRaisesOnDblClickOnce) {
  int doubleClicks = 0;
  Insp->OnDblClick = [&doubleClicks](tvk::TObject*) { ++doubleClicks; };
  const struct {
    const char* Where;
    int X, Y;
  } cases[] = {{"a row's label", 50, RowY(1)}, {"below the rows", 150, 10 * Insp->RowHeight()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Where);
    testsupport::WaitOutDoubleClick();
    doubleClicks = 0;
    DoubleClick(c.X, c.Y);
    EXPECT_EQ(1, doubleClicks);
  }
  Insp->OnDblClick = nullptr;
}

TEST_F(MouseFixture, DividerSizingWithAndWithoutDynamicSizingAndEsc) {
  struct Case {
    bool dynamic;
    int whileMoving;
  };
  for (const Case& c : {Case{true, 140}, Case{false, 100}}) {
    SCOPED_TRACE(c.dynamic);
    auto options = Insp->Options() & ~tvk::InspectorOptionBit(tvk::ioDynamicColumnSizing);
    if (c.dynamic) options |= tvk::InspectorOptionBit(tvk::ioDynamicColumnSizing);
    Insp->SetOptions(options);
    Insp->SetDividerPos(100);
    Insp->SetFocus();
    Mouse(WM_LBUTTONDOWN, 100, RowY(3), MK_LBUTTON);
    EXPECT_EQ(tvk::isColumnSizing, Insp->State());
    Mouse(WM_MOUSEMOVE, 140, RowY(3), MK_LBUTTON);
    EXPECT_EQ(c.whileMoving, Insp->DividerPos());
    Key(VK_ESCAPE);
    EXPECT_EQ(tvk::isNormal, Insp->State());
    EXPECT_EQ(100, Insp->DividerPos());
    Mouse(WM_LBUTTONUP, 140, RowY(3));
    // Released after a fresh press: the divider lands where the pointer is.
    Mouse(WM_LBUTTONDOWN, 100, RowY(3), MK_LBUTTON);
    Mouse(WM_MOUSEMOVE, 60, RowY(3), MK_LBUTTON);
    Mouse(WM_LBUTTONUP, 60, RowY(3));
    EXPECT_EQ(60, Insp->DividerPos());
    EXPECT_EQ(tvk::isNormal, Insp->State());
  }
}

// Bands of 100 pixels side by side, as many as 30 more rows need in a short, wide inspector.
void ShowBandsOf100(MouseFixture& f) {
  for (int i = 0; i < 30; ++i) f.Insp->Row(L"more", L"m");
  f.Insp->SetOptions(f.Insp->Options() | tvk::InspectorOptionBit(tvk::ioAutoBandCount));
  f.Insp->SetBandWidth(100);
  f.Insp->SetBounds(0, 0, 380, 4 * f.Insp->RowHeight());
  Pump();
  f.Insp->SetFocus();
}

TEST_F(MouseFixture, BandSizingOnTheThirdBandDividesThePointerByThree) {
  ShowBandsOf100(*this);
  const int edge = 3 * 100 - 2;  // the separator of band 2
  ASSERT_EQ(tvk::ihtBandSeparator, HitAt(edge, 5));
  Mouse(WM_LBUTTONDOWN, edge, 5, MK_LBUTTON);
  EXPECT_EQ(tvk::isBandSizing, Insp->State());
  Mouse(WM_MOUSEMOVE, 360, 5, MK_LBUTTON);
  EXPECT_EQ(120, Insp->BandWidth());
  Mouse(WM_RBUTTONDOWN, 360, 5, MK_LBUTTON | MK_RBUTTON);  // a right press cancels
  EXPECT_EQ(100, Insp->BandWidth());
  EXPECT_EQ(tvk::isNormal, Insp->State());
  Mouse(WM_RBUTTONUP, 360, 5);
  Mouse(WM_LBUTTONUP, 360, 5);
}

TEST_F(MouseFixture, BandSizingKeepsItsLeftBandWhenAHandlerScrollsTheBands) {
  ShowBandsOf100(*this);
  const int edge = 100 - 2;  // the separator of band 0, held 2 pixels left of the band's edge
  ASSERT_EQ(tvk::ihtBandSeparator, HitAt(edge, 5));
  bool scrolled = false;
  Insp->OnMouseMove = [&](tvk::TObject*, tvk::TShiftState, int, int) {
    if (Insp->State() == tvk::isBandSizing && !scrolled) {
      scrolled = true;
      Insp->SetLeftBandIndex(1);  // band 0, the sized one, leaves the view
    }
  };
  Mouse(WM_LBUTTONDOWN, edge, 5, MK_LBUTTON);
  ASSERT_EQ(tvk::isBandSizing, Insp->State());
  Mouse(WM_MOUSEMOVE, 110, 5, MK_LBUTTON);
  ASSERT_TRUE(scrolled);
  EXPECT_EQ(1, Insp->LeftBandIndex());
  // The width still follows the pointer over the one band the sizing began with.
  Mouse(WM_MOUSEMOVE, 120, 5, MK_LBUTTON);
  EXPECT_EQ(122, Insp->BandWidth());
  Mouse(WM_LBUTTONUP, 120, 5);
  EXPECT_EQ(tvk::isNormal, Insp->State());
  EXPECT_EQ(122, Insp->BandWidth());
  Insp->OnMouseMove = nullptr;
}

// An inspector whose row height, which a program's descendant may answer, fails at one band width.
class TRaisingRowHeightInspector : public TTestInspector {
public:
  using TTestInspector::TTestInspector;
  int RaisesAtBandWidth = -1;
  int GetNodeRowHeight(TdxInspectorNode* node) override {
    if (BandWidth() == RaisesAtBandWidth) throw tvk::Exception(L"the program's row height failed");
    return TTestInspector::GetNodeRowHeight(node);
  }
};

struct RaisingLayoutFixture : MouseFixture {
  TTestInspector* MakeInspector(tvk::TComponent* owner) override { return new TRaisingRowHeightInspector(owner); }
  TRaisingRowHeightInspector& Raising() { return static_cast<TRaisingRowHeightInspector&>(*Insp); }
};

// A band sizing whose new width's layout raises ends all the same, at its release and at its
// cancel: the error reaches the application, and the pointer moved afterwards sizes nothing.
TEST_F(RaisingLayoutFixture, ABandSizingEndsWhenTheLayoutOfItsWidthRaises) {
  ShowBandsOf100(*this);
  const int edge = 3 * 100 - 2;  // the separator of band 2
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancelled by a right press" : "released");
    Insp->SetBandWidth(100);
    Pump();
    Errors = 0;
    Mouse(WM_LBUTTONDOWN, edge, 5, MK_LBUTTON);
    ASSERT_EQ(tvk::isBandSizing, Insp->State());
    Mouse(WM_MOUSEMOVE, 360, 5, MK_LBUTTON);
    ASSERT_EQ(120, Insp->BandWidth());
    // The program's own width between: the release sets the pointer's width again, whose
    // layout raises; the cancel's is the width from before the sizing.
    if (!cancel) Insp->SetBandWidth(110);
    Raising().RaisesAtBandWidth = cancel ? 100 : 120;
    if (cancel)
      Mouse(WM_RBUTTONDOWN, 360, 5, MK_LBUTTON | MK_RBUTTON);
    else
      Mouse(WM_LBUTTONUP, 360, 5);
    Raising().RaisesAtBandWidth = -1;
    EXPECT_GE(Errors, 1);
    EXPECT_EQ(tvk::isNormal, Insp->State());
    const int width = Insp->BandWidth();
    Mouse(WM_MOUSEMOVE, 250, 5, cancel ? MK_LBUTTON : 0);
    EXPECT_EQ(width, Insp->BandWidth()) << "the pointer sizes nothing after the end";
    if (cancel) {
      Mouse(WM_RBUTTONUP, 250, 5);
      Mouse(WM_LBUTTONUP, 250, 5);
    }
  }
}

TEST_F(MouseFixture, RowSizingKeepsTheMinimumAndStoresTheHeight) {
  Insp->SetOptions(Insp->Options() | tvk::InspectorOptionBit(tvk::ioRowSizing));
  Insp->SetFocus();
  const int h = Insp->RowHeight();
  const int bottom = 2 * h - 1;
  ASSERT_EQ(tvk::ihtRowEdge, HitAt(150, bottom));
  Mouse(WM_LBUTTONDOWN, 150, bottom, MK_LBUTTON);
  EXPECT_EQ(tvk::isRowSizing, Insp->State());
  Mouse(WM_MOUSEMOVE, 150, bottom + 20, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, 150, bottom + 20);
  EXPECT_EQ(h + 20, Insp->RowHeights[parent]);
  Mouse(WM_LBUTTONDOWN, 150, 2 * h + 19, MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, 150, 0, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, 150, 0);
  EXPECT_EQ(Insp->MinRowHeight(), Insp->RowHeights[parent]);
}

// The user presses a row's bottom edge and, still holding, turns the wheel: the row moves away
// under the sizing line. The sizing ends as Escape ends it; the release sizes nothing.
TEST_F(MouseFixture, ARowSizingTheRowsScrollUnderEndsUnchanged) {
  Insp->SetOptions(Insp->Options() | tvk::InspectorOptionBit(tvk::ioRowSizing));
  for (int i = 0; i < 40; ++i) Insp->Row(L"more" + std::to_wstring(i), L"m");
  Insp->SetFocus();
  const int h = Insp->RowHeight();
  const int bottom = 2 * h - 1;
  ASSERT_EQ(tvk::ihtRowEdge, HitAt(150, bottom));
  Mouse(WM_LBUTTONDOWN, 150, bottom, MK_LBUTTON);
  ASSERT_EQ(tvk::isRowSizing, Insp->State());
  testsupport::TurnWheel(-1);
  testsupport::Settle();
  tvk::Application().ProcessMessages();
  ASSERT_GT(Insp->TopIndex(), 0) << "the rows scrolled";
  EXPECT_EQ(tvk::isNormal, Insp->State());
  Mouse(WM_MOUSEMOVE, 150, bottom + 20, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, 150, bottom + 20);
  EXPECT_TRUE(Insp->RowHeights.empty()) << "a row's height was set";
}

// A click on the divider or on a row's bottom edge, with no move between press and release,
// changes nothing: not at any pixel of the edge, not as a quick second click.
TEST_F(MouseFixture, AnEdgeClickedWithoutAMoveLeavesTheDividerAndTheRowHeight) {
  Insp->SetOptions(Insp->Options() | tvk::InspectorOptionBit(tvk::ioRowSizing));
  Insp->SetFocus();
  const int h = Insp->RowHeight();
  struct TEdge {
    const char* Name;
    TdxInspectorHitTest Hit;
    POINT From;
    POINT Step;
  };
  for (const TEdge& edge : {TEdge{"divider", tvk::ihtColumnEdge, {90, RowY(3)}, {1, 0}},
                            TEdge{"row edge", tvk::ihtRowEdge, {150, h + h / 2}, {0, 1}}}) {
    SCOPED_TRACE(edge.Name);
    std::vector<POINT> points;
    for (int i = 0; i < 3 * h; ++i) {
      const POINT p{edge.From.x + i * edge.Step.x, edge.From.y + i * edge.Step.y};
      if (HitAt(p.x, p.y) == edge.Hit) points.push_back(p);
    }
    ASSERT_FALSE(points.empty());
    for (const POINT p : points) {
      SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
      testsupport::WaitOutDoubleClick();
      Click(p.x, p.y);
      EXPECT_EQ(tvk::isNormal, Insp->State());
      EXPECT_EQ(100, Insp->DividerPos());
      EXPECT_TRUE(Insp->RowHeights.empty()) << "a row's height was set";
    }
    testsupport::WaitOutDoubleClick();
    DoubleClick(points.front().x, points.front().y);
    EXPECT_EQ(100, Insp->DividerPos()) << "after a double click";
    EXPECT_TRUE(Insp->RowHeights.empty()) << "after a double click";
  }
}

TEST_F(MouseFixture, RowHintsByTimersTwoAndThree) {
  Insp->SetShowRowHint(true);
  Insp->CaptionHints[plain] = L"caption hint";
  Insp->ValueHints[plain] = L"value hint";
  // A caption hint waits for timer 2.
  Mouse(WM_MOUSEMOVE, 30, RowY(3));
  EXPECT_NE(0u, Insp->ShowHintTimerId());
  ASSERT_TRUE(Insp->HintWindow() == nullptr || !IsWindowVisible(Insp->HintWindow()->Handle()));
  SendMessageW(Wnd(), WM_TIMER, tvk::kInspectorShowHintTimer, 0);
  ASSERT_NE(nullptr, Insp->HintWindow());
  EXPECT_TRUE(IsWindowVisible(Insp->HintWindow()->Handle()));
  EXPECT_EQ(L"caption hint", Insp->HintWindow()->Caption());
  EXPECT_NE(0u, Insp->HideHintTimerId());
  SendMessageW(Wnd(), WM_TIMER, tvk::kInspectorHideHintTimer, 0);
  EXPECT_FALSE(IsWindowVisible(Insp->HintWindow()->Handle()));
  // A value hint shows at once.
  Mouse(WM_MOUSEMOVE, 150, RowY(3));
  EXPECT_TRUE(IsWindowVisible(Insp->HintWindow()->Handle()));
  EXPECT_EQ(L"value hint", Insp->HintWindow()->Caption());
  Mouse(WM_MOUSEMOVE, 300, 300);  // the pointer leaves for the form beside the control
  EXPECT_FALSE(IsWindowVisible(Insp->HintWindow()->Handle()));
  // The control's own hints and the row hints exclude each other.
  Insp->SetShowHint(true);
  EXPECT_FALSE(Insp->ShowRowHint());
  Insp->SetShowRowHint(true);
  EXPECT_FALSE(Insp->ShowHint());
}

struct DragFixture : MouseFixture {
  // The user's hand at the inspector's client point P: what Msg names done there.
  void MouseAt(UINT msg, POINT p, WPARAM keys) { Mouse(msg, p.x, p.y, keys); }
  // Presses the row's caption, moves past the drag threshold, then to To, and releases there.
  void Drag(TdxInspectorNode* node, POINT to) {
    if (IsWindow(Wnd())) SetWindowPos(Form->Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    const RECT from = Insp->GetNodeRect(node);
    const POINT start{Insp->DividerPos() - 20, (from.top + from.bottom) / 2};
    MouseAt(WM_LBUTTONDOWN, start, MK_LBUTTON);
    MouseAt(WM_MOUSEMOVE, POINT{start.x + 6, start.y}, MK_LBUTTON);
    ASSERT_TRUE(Insp->Dragging());
    MouseAt(WM_MOUSEMOVE, POINT{start.x + 20, start.y}, MK_LBUTTON);
    MouseAt(WM_MOUSEMOVE, to, MK_LBUTTON);
    MouseAt(WM_LBUTTONUP, to, 0);
    Pump();
    EXPECT_FALSE(Insp->Dragging());
  }
  std::wstring Order() {
    std::wstring s;
    for (TdxInspectorNode* n = Insp->TopNode(); n; n = Insp->GetNextVisible(n)) s += Insp->Captions[n].substr(0, 2);
    return s;
  }
};

TEST_F(DragFixture, RowDragsToEachPlaceAndNeverOntoADescendant) {
  Insp->Customizing = true;
  struct Case {
    const char* name;
    TdxInspectorNode* MouseFixture::*node;
    int toRow;
    bool indent;
    const wchar_t* order;
    TdxInspectorNode* MouseFixture::*parentAfter;  // null: the top level
  };
  // Order before: Ca pa ch pl.
  const Case cases[] = {
      {"below the rows: the end of the top level", &MouseFixture::category, 8, false, L"pachplCa", nullptr},
      {"onto a caption: its last child", &MouseFixture::category, 3, false, L"pachplCa", &MouseFixture::plain},
      {"onto an indent: before that row", &MouseFixture::plain, 0, true, L"plCapach", nullptr},
      {"onto its own descendant: refused", &MouseFixture::parent, 2, false, L"Capachpl", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    delete Insp;  // a fresh inspector in its place, none left under the pointer
    SetUp();
    Insp->Customizing = true;
    Insp->SetFocus();
    Pump();
    Drag(this->*c.node, POINT{c.indent ? 1 : 40, RowY(c.toRow)});
    EXPECT_EQ(c.order, Order());
    EXPECT_EQ(c.parentAfter ? this->*c.parentAfter : nullptr, (this->*c.node)->Parent());
    EXPECT_EQ(tvk::isNormal, Insp->State());
    EXPECT_EQ(nullptr, Insp->DragNode());
  }
}

// A drag the program begins from the end of a row drag is refused: the inspector's own end,
// after the program's handler, clears the drag it ended, and no drag runs on past it.
TEST_F(DragFixture, ADragBegunAsTheLastRowDragEndsIsRefused) {
  Insp->SetDragMode(tvk::TDragMode::dmAutomatic);
  Insp->SetFocus();
  Pump();
  int ended = 0;
  Insp->OnEndDrag = [&](tvk::TObject*, tvk::TObject*, int, int) {
    if (ended++ == 0) Insp->BeginDrag(true);
  };
  Drag(plain, POINT{40, RowY(0)});
  EXPECT_EQ(1, ended);
  EXPECT_EQ(tvk::isNormal, Insp->State());
  EXPECT_EQ(nullptr, Insp->DragNode());
  EXPECT_EQ(nullptr, GetCapture());
}

TEST_F(DragFixture, WithoutDraggingAllowedThePressFollowsThePointer) {
  Insp->SetFocus();
  Mouse(WM_LBUTTONDOWN, 40, RowY(1), MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, 40, RowY(3), MK_LBUTTON);
  EXPECT_EQ(plain, Insp->FocusedNode());
  Mouse(WM_LBUTTONUP, 40, RowY(3));
  EXPECT_EQ(L"Capachpl", Order());
}

// Rows on guarded pages: a touch of one freed is counted.
class TGuardedRowsInspector : public TTestInspector {
public:
  using TTestInspector::TTestInspector;
  TdxInspectorNode* CreateNode() override { return new testsupport::TGuarded<tvk::TdxInspectorRowNode>(this); }
};

// The presses that focus a node and then go on with it.
enum class TPressPath { Button, BelowTheRows, DragStart };

struct FocusFreesThePressedNode : MouseFixture, ::testing::WithParamInterface<TPressPath> {
  testsupport::TFreedObjectWatch Watch;  // made before SetUp: the rows go on guarded pages
  TTestInspector* MakeInspector(tvk::TComponent* owner) override { return new TGuardedRowsInspector(owner); }
  void TearDown() override {
    MouseFixture::TearDown();
    Form.reset();  // the rows go while the watch stands
  }
};

TEST_P(FocusFreesThePressedNode, ThePressEndsWithoutTouchingIt) {
  const TPressPath path = GetParam();
  ASSERT_EQ(tvk::ihtButton, HitAt(Insp->Indent() + 1, RowY(1)));
  // The node the press focuses, and which of its focus changes the program answers by freeing it:
  // on the drag path the press's click moves the focus away and the drag start brings it back.
  TdxInspectorNode* const pressed = path == TPressPath::Button ? parent : plain;
  const int freedOn = path == TPressPath::DragStart ? 2 : 1;
  Insp->Customizing = path == TPressPath::DragStart;  // dragging allowed
  int focused = 0;
  bool movedAway = false;
  Insp->OnChangeNode = [&](tvk::TObject*, TdxInspectorNode*, TdxInspectorNode* node) {
    if (node == pressed && ++focused == freedOn) delete node;
  };
  Insp->OnClick = [&](tvk::TObject*) {
    if (path == TPressPath::DragStart && !movedAway) {
      movedAway = true;
      Insp->SetFocusedNode(category);
    }
  };
  Insp->SetFocus();
  bool draggedFreed = false;
  switch (path) {
    case TPressPath::Button: Click(Insp->Indent() + 1, RowY(1)); break;
    case TPressPath::BelowTheRows: Click(150, 10 * Insp->RowHeight()); break;
    case TPressPath::DragStart:
      Mouse(WM_LBUTTONDOWN, 40, RowY(3), MK_LBUTTON);
      Mouse(WM_MOUSEMOVE, 46, RowY(3), MK_LBUTTON);  // past the threshold
      draggedFreed = Insp->Dragging() || Insp->DragNode();
      if (Insp->Dragging()) Key(VK_ESCAPE);  // a drop of the freed node is not waited for
      Mouse(WM_LBUTTONUP, 46, RowY(3));
      Pump();
      break;
  }
  EXPECT_FALSE(draggedFreed) << "no drag of the freed node";
  EXPECT_EQ(freedOn, focused) << "the handler freed the pressed node";
  EXPECT_EQ(0, Watch.Touches());
  EXPECT_EQ(tvk::isNormal, Insp->State());
  EXPECT_FALSE(Insp->Dragging());
  EXPECT_EQ(nullptr, Insp->DragNode());
  EXPECT_EQ(0, Errors);
  Insp->OnChangeNode = nullptr;
  Insp->OnClick = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Paths, FocusFreesThePressedNode,
                         ::testing::Values(TPressPath::Button, TPressPath::BelowTheRows, TPressPath::DragStart),
                         [](const ::testing::TestParamInfo<TPressPath>& info) -> std::string {
                           switch (info.param) {
                             case TPressPath::Button: return "Button";
                             case TPressPath::BelowTheRows: return "BelowTheRows";
                             default: return "DragStart";
                           }
                         });

TEST_F(MouseFixture, RegistryValuesRoundTripUnderANormalisedPath) {
  const std::wstring key = L"Software\\TovikTests\\Inspector" + std::to_wstring(GetCurrentProcessId()) + L"\\";
  Insp->SetBandWidth(150);
  Insp->SetDividerPos(70);
  // A path that does not exist changes nothing.
  Insp->LoadFromRegistry(key + L"missing");
  EXPECT_EQ(150, Insp->BandWidth());
  Insp->SaveToRegistry(key);
  Insp->SetBandWidth(300);
  Insp->SetDividerPos(120);
  Insp->LoadFromRegistry(L"\\" + key.substr(0, key.size() - 1));
  EXPECT_EQ(150, Insp->BandWidth());
  EXPECT_EQ(70, Insp->DividerPos());
  EXPECT_EQ(0, Insp->LockUpdate());
  EXPECT_EQ(L"\\a\\b", std::wstring(tvk::TCustomdxInspector::NormalizeRegistryPath(L"a\\b\\\\")));
  RegDeleteTreeW(HKEY_CURRENT_USER, (L"Software\\TovikTests\\Inspector" + std::to_wstring(GetCurrentProcessId())).c_str());
}

}  // namespace
}  // namespace inspector_test
