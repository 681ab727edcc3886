// The tree list's own handling of window messages on a shown list: focus, the
// dialog code, split cursors, the flat border, the parent font, size changes,
// cancel mode and the settings that re-create the window. The messages under
// test are sent by hand; what the user types or presses goes through the input
// queue.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Forms.h"
#include "StdCtrls.h"
#include "TreeListPublished.h"
#include "support/PointParam.h"
#include "support/RealInput.h"

namespace treelist_test {
namespace {

using namespace tvk;

class TMessageTree : public TdxTreeList {
public:
  TVK_CLASS(TMessageTree, TdxTreeList)
  explicit TMessageTree(TComponent* owner) : TdxTreeList(owner) {}
  ~TMessageTree() override { PrepareDestroy(); }
  using TdxTreeList::SetTopVisibleNode;
};

using testsupport::PointParam;

// A shown form with a 300 x 200 list of two 100-pixel columns and four nodes,
// row selection off, and an edit box beside it to take the focus.
struct TMessageForm {
  testsupport::TUserHand Hand;
  std::unique_ptr<TForm> Form{CreateComponent<TForm>(nullptr, kCreateNew)};
  TMessageTree* Tree;
  TEdit* Other;
  std::vector<TdxTreeListNode*> Nodes;

  TMessageForm() {
    Form->SetBounds(100, 100, 520, 320);
    Tree = CreateComponent<TMessageTree>(Form.get());
    Tree->SetParent(Form.get());
    Tree->SetBounds(0, 0, 300, 200);
    for (int i = 0; i < 2; ++i) Tree->CreateColumn(ComponentClassOf<TdxTreeListColumn>())->SetWidth(100);
    for (int i = 0; i < 4; ++i) {
      TdxTreeListNode* node = Tree->Add();
      node->SetString(0, L"n" + std::to_wstring(i));
      Nodes.push_back(node);
    }
    Tree->SetOptions(Tree->Options() & ~OptionBit(aoRowSelect));
    Other = new TEdit(Form.get());
    Other->SetParent(Form.get());
    Other->SetBounds(350, 0, 100, 24);
    Form->HandleNeeded();
    SetWindowPos(Form->Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    Form->Show();
  }
  ~TMessageForm() { Form->Hide(); }
  // The user types into the open editor, on the active form.
  void TypeInEditor(std::wstring_view text) {
    const HWND editor = Tree->InplaceEditor()->Handle();
    if (GetFocus() != editor || GetForegroundWindow() != Form->Handle()) {
      ASSERT_TRUE(testsupport::TakeKeyboard(editor));
    }
    testsupport::TypeText(text);
  }
  // The user's pointer at the list's client point P.
  void MoveTo(POINT p) { testsupport::MoveMouseTo(Tree->ClientToScreen(p)); }
  POINT Cell(TdxTreeListNode* node, int column) {
    const RECT r = Tree->CellRect(node, column);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  // The cursor WM_SETCURSOR leaves over the client point P.
  HCURSOR CursorOver(POINT p) {
    const POINT screen = Tree->ClientToScreen(p);
    SetCursorPos(screen.x, screen.y);
    SendMessageW(Tree->Handle(), WM_NCHITTEST, 0, PointParam(screen));
    ::SetCursor(nullptr);
    SendMessageW(Tree->Handle(), WM_SETCURSOR, WPARAM(Tree->Handle()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    return GetCursor();
  }
  // The first client point of the kind scanning the columns X and the rows Y (fails when none is).
  POINT Find(TdxTreeListHitTest kind) {
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 300; ++x)
        if (Tree->GetHitInfo(POINT{x, y}).hitType == kind) return POINT{x, y};
    ADD_FAILURE() << "no such part";
    return POINT{0, 0};
  }
};

TEST(TreeListMessages, GainingTheFocusWithNoFocusedNodeFocusesTheTopRow) {
  TMessageForm f;
  f.Other->SetFocus();
  f.Tree->ResetNodeReferences();  // the focus cleared, the rows kept
  f.Tree->SetTopVisibleNode(f.Nodes[1]);
  ASSERT_EQ(nullptr, f.Tree->FocusedNode());
  f.Tree->SetFocus();
  EXPECT_EQ(f.Nodes[1], f.Tree->FocusedNode());
}

TEST(TreeListMessages, LosingTheFocusHidesTheEditorWithItsValueAndEndsAPress) {
  TMessageForm f;
  f.Tree->SetFocus();
  ASSERT_EQ(f.Nodes[0], f.Tree->FocusedNode());
  // An open editor closes with its value when the focus leaves.
  f.Tree->ShowEditor();
  ASSERT_EQ(tsEditing, f.Tree->State());
  f.TypeInEditor(L"x");
  f.Other->SetFocus();
  EXPECT_EQ(tsNormal, f.Tree->State());
  EXPECT_FALSE(IsWindowVisible(f.Tree->InplaceEditor()->Handle()));
  EXPECT_EQ(L"x", f.Nodes[0]->GetString(0));
  // A press still held when the focus leaves is over.
  f.Tree->SetFocus();
  const POINT cell = f.Cell(f.Nodes[2], 0);
  f.MoveTo(cell);
  testsupport::WaitOutDoubleClick();
  testsupport::MouseDown();
  ASSERT_EQ(tsNodeDown, f.Tree->State());
  f.Other->SetFocus();
  EXPECT_EQ(tsNormal, f.Tree->State());
  testsupport::MouseUp();
}

TEST(TreeListMessages, TheDialogCodeAsksForCharactersAndTabsOnlyWhenTheListUsesThem) {
  struct Case {
    const char* What;
    bool Editing, AutoSearch, Tabs, Alt, Ctrl;
    bool Chars, Tab;
  };
  const Case cases[] = {
      {"nothing on", false, false, false, false, false, false, false},
      {"editing", true, false, false, false, false, true, false},
      {"editing, Alt held", true, false, false, true, false, true, false},
      {"auto search", false, true, false, false, false, true, false},
      {"auto search, Alt held", false, true, false, true, false, false, false},
      {"tabs", false, false, true, false, false, false, true},
      {"tabs, Ctrl held", false, false, true, false, true, false, false},
  };
  for (const Case& c : cases) {
    TMessageForm f;
    TdxTreeListOptions options = f.Tree->Options() & ~(OptionBit(aoEditing) | OptionBit(aoTabs));
    if (c.Editing) options |= OptionBit(aoEditing);
    if (c.Tabs) options |= OptionBit(aoTabs);
    f.Tree->SetOptions(options);
    TdxTreeListOptionsEx ex = f.Tree->OptionsEx() & ~OptionBit(aoAutoSearch);
    if (c.AutoSearch) ex |= OptionBit(aoAutoSearch);
    f.Tree->SetOptionsEx(ex);
    // The query is sent by hand, and the held Alt and Ctrl set by hand in the thread's key
    // state: a real Alt let go alone would open the form's window menu.
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_MENU] = c.Alt ? 0x80 : 0;
    keys[VK_CONTROL] = c.Ctrl ? 0x80 : 0;
    SetKeyboardState(keys);
    const LRESULT code = SendMessageW(f.Tree->Handle(), WM_GETDLGCODE, 0, 0);
    keys[VK_MENU] = keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
    EXPECT_TRUE(code & DLGC_WANTARROWS) << c.What;
    EXPECT_EQ(c.Chars, (code & DLGC_WANTCHARS) != 0) << c.What;
    EXPECT_EQ(c.Tab, (code & DLGC_WANTTAB) != 0) << c.What;
  }
  // A running search wants the characters whatever the options.
  TMessageForm f;
  f.Tree->SetOptions(f.Tree->Options() & ~OptionBit(aoEditing));
  f.Tree->SetFocusedNode(f.Nodes[0]);
  ASSERT_TRUE(f.Tree->StartSearch(0, L"n"));
  EXPECT_TRUE(SendMessageW(f.Tree->Handle(), WM_GETDLGCODE, 0, 0) & DLGC_WANTCHARS);
}

TEST(TreeListMessages, EdgesShowTheSplitCursors) {
  TMessageForm f;
  f.Tree->SetShowBands(true);
  f.Tree->SetOptionsEx(f.Tree->OptionsEx() | OptionBit(aoBandPanelSizing) | OptionBit(aoRowSizing));
  const HCURSOR horizontal = Screen().Cursors(crHSplit), vertical = Screen().Cursors(crVSplit);
  ASSERT_NE(horizontal, vertical);
  const struct {
    const char* What;
    TdxTreeListHitTest Kind;
    HCURSOR Cursor;
  } cases[] = {
      {"band edge", htBandEdge, horizontal},
      {"column edge", htColumnEdge, horizontal},
      {"band panel edge", htBandPanelEdge, vertical},
      {"row edge", htRowEdge, vertical},
  };
  for (const auto& c : cases) EXPECT_EQ(c.Cursor, f.CursorOver(f.Find(c.Kind))) << c.What;
  const HCURSOR overCell = f.CursorOver(f.Cell(f.Nodes[1], 0));
  EXPECT_NE(horizontal, overCell);
  EXPECT_NE(vertical, overCell);
}

TEST(TreeListMessages, TheFlatLooksDrawAOnePixelBorderOfTheirOwn) {
  for (TdxLookAndFeel look : {lfFlat, lfUltraFlat}) {
    TMessageForm f;
    f.Tree->SetLookAndFeel(look);
    const RECT client = f.Tree->ClientRect();
    const LONG style = GetWindowLongW(f.Tree->Handle(), GWL_STYLE);
    const int bars = (style & WS_VSCROLL) ? GetSystemMetrics(SM_CXVSCROLL) : 0;
    EXPECT_EQ(f.Tree->Width() - 2 - bars, client.right) << "look " << int(look);
    f.Tree->SetBorderStyle(TdxBorderStyle::bsNone);
    EXPECT_EQ(f.Tree->Width() - bars, f.Tree->ClientRect().right) << "no border, no frame";
  }
}

TEST(TreeListMessages, AParentFontChangeReachesTheBandAndHeaderFontsAndABluePreviewFont) {
  TMessageForm f;
  ASSERT_TRUE(f.Tree->ParentFont());
  f.Form->Font().SetName(L"Courier New");
  f.Form->Font().SetHeight(-17);
  EXPECT_EQ(L"Courier New", f.Tree->Font().Name());
  EXPECT_EQ(L"Courier New", f.Tree->FBandFont.Name());
  EXPECT_EQ(-17, f.Tree->FHeaderFont.Height());
  EXPECT_EQ(L"Courier New", f.Tree->FPreviewFont.Name());
  EXPECT_EQ(-17, f.Tree->FPreviewFont.Height());
  EXPECT_EQ(TColor(0xFF0000), f.Tree->FPreviewFont.Color());
  EXPECT_TRUE(f.Tree->ParentFont()) << "the list's own font changes keep it following";
}

TEST(TreeListMessages, ASizeChangeClosesTheEditorWithItsValue) {
  TMessageForm f;
  f.Tree->SetFocus();
  f.Tree->ShowEditor();
  ASSERT_EQ(tsEditing, f.Tree->State());
  f.TypeInEditor(L"z");
  f.Tree->SetBounds(0, 0, 280, 180);
  EXPECT_EQ(tsNormal, f.Tree->State());
  EXPECT_EQ(L"z", f.Nodes[0]->GetString(0));
}

// The user's press and move size a column; the cancel message is sent by hand.
TEST(TreeListMessages, CancelModeEndsASizingWithoutAChange) {
  for (UINT message : {UINT(WM_CANCELMODE), UINT(CM_CANCELMODE)}) {
    TMessageForm f;
    const int width = f.Tree->Columns(0)->Width();
    const POINT edge = f.Find(htColumnEdge);
    f.MoveTo(edge);
    testsupport::WaitOutDoubleClick();
    testsupport::MouseDown();
    ASSERT_EQ(tsColumnSizing, f.Tree->State());
    f.MoveTo(POINT{edge.x + 30, edge.y});
    SendMessageW(f.Tree->Handle(), message, 0, 0);
    EXPECT_EQ(tsNormal, f.Tree->State()) << message;
    testsupport::MouseUp();
    EXPECT_EQ(width, f.Tree->Columns(0)->Width()) << message;
  }
}

TEST(TreeListMessages, ALookChangeCancelsTheEditorAndTheBorderAndScrollBarsRecreateTheWindow) {
  TMessageForm f;
  f.Tree->SetFocus();
  f.Tree->ShowEditor();
  ASSERT_EQ(tsEditing, f.Tree->State());
  f.TypeInEditor(L"q");
  HWND window = f.Tree->Handle();
  f.Tree->SetLookAndFeel(lfFlat);
  EXPECT_EQ(tsNormal, f.Tree->State());
  EXPECT_EQ(L"n0", f.Nodes[0]->GetString(0)) << "cancelled: nothing written";
  EXPECT_NE(window, f.Tree->Handle());
  window = f.Tree->Handle();
  f.Tree->SetBorderStyle(TdxBorderStyle::bsNone);
  EXPECT_FALSE(IsWindow(window)) << "the border re-creates the window";
  window = f.Tree->Handle();
  f.Tree->SetScrollBars(TdxScrollBars::ssNone);
  EXPECT_FALSE(IsWindow(window)) << "so do the scroll bars";
  EXPECT_FALSE(GetWindowLongW(f.Tree->Handle(), GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL));
}

}  // namespace
}  // namespace treelist_test
