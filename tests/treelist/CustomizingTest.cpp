// The columns customizing form: where it opens, its lists of hidden bands and
// headers, its system menu, its layer and owner, the drag threshold of its
// lists, refreshes, and the tree list going while it is open.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ComCtrls.h"
#include "Forms.h"
#include "PublishedTreeList.h"
#include "TreeListCustomize.h"
#include "TreeListRoutines.h"
#include "dxInsCus.h"
#include "support/ApplicationErrors.h"
#include "support/FreedObjectWatch.h"
#include "support/PointParam.h"
#include "support/RealInput.h"

namespace treelist_test {
namespace {

using namespace tvk;

void PumpCustomizing() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// A shown form with a tree list of the columns named, those starting with "-" hidden.
struct TCustomizingForm {
  testsupport::TUserHand Hand;
  std::unique_ptr<TForm> Form{CreateComponent<TForm>(nullptr, kCreateNew)};
  TCountingTreeList* Tree = CreateComponent<TCountingTreeList>(Form.get());
  int Ends = 0;

  explicit TCustomizingForm(std::vector<std::wstring> columns) {
    Form->SetBounds(100, 80, 500, 400);
    Tree->SetParent(Form.get());
    Tree->SetBounds(0, 0, 300, 200);
    for (const std::wstring& name : columns) {
      TdxTreeListColumn* column = Tree->CreateColumnEx(ComponentClassOf<TdxTreeListColumn>(), Form.get());
      const bool hidden = name[0] == L'-';
      column->SetCaption(hidden ? name.substr(1) : name);
      column->SetVisible(!hidden);
    }
    Tree->OnEndColumnsCustomizing = [this](TObject*) { ++Ends; };
    Form->Show();
  }
  ~TCustomizingForm() {
    Tree->EndColumnsCustomizing();
    PumpCustomizing();
  }
  TCustomizeForm* Window() { return Tree->CustomizingForm(); }
  // The centre of the open box, in the tree list's client coordinates.
  POINT BoxCentre() {
    RECT box = Window()->ClientRect();
    MapWindowPoints(Window()->Handle(), nullptr, reinterpret_cast<POINT*>(&box), 2);
    return Tree->ScreenToClient(POINT{(box.left + box.right) / 2, (box.top + box.bottom) / 2});
  }
  // The user's pointer goes to the tree list's client point P, then Message's left button goes
  // down or up there.
  void Send(UINT message, POINT p, WPARAM) {
    testsupport::MoveMouseTo(Tree->ClientToScreen(p));
    if (message == WM_LBUTTONDOWN) {
      testsupport::WaitOutDoubleClick();
      testsupport::MouseDown();
    } else if (message == WM_LBUTTONUP) {
      testsupport::MouseUp();
    } else if (message != WM_MOUSEMOVE) {
      ADD_FAILURE() << "no hand for message " << message;
    }
  }
  // The user drags the box's header item Item (selected first) out of the box and over the
  // right end of the first header shown, the button still held; answers that screen point.
  POINT DragFromBoxOverFirstHeader(int item) {
    Tree->ColumnsCustomizing();
    PumpCustomizing();
    TdxHeadersListBox* list = Tree->CustomizingHeaderListBox();
    list->SetItemIndex(item);
    const RECT r = list->ItemRect(item);
    const POINT at = list->ClientToScreen(POINT{r.left + 10, r.top + 2});
    testsupport::MoveMouseTo(at);
    testsupport::MouseDown();
    testsupport::MoveMouseTo(POINT{at.x, at.y + 6});
    EXPECT_EQ(tsColumnDragging, Tree->State());
    TdxGridDrawInfo info;
    Tree->CalcDrawInfo(info);
    EXPECT_FALSE(info.HeadersInfo.empty());
    if (info.HeadersInfo.empty()) return at;
    const RECT first = info.HeadersInfo[0].HeaderRect;
    const POINT over = Tree->ClientToScreen(POINT{first.right - 5, (first.top + first.bottom) / 2});
    testsupport::MoveMouseTo(over);
    return over;
  }
  static std::vector<std::wstring> ItemsOf(TdxCustomizingListBox* list) {
    std::vector<std::wstring> items;
    for (int i = 0; i < list->Items().Count(); ++i) items.push_back(list->Items().Get(i));
    return items;
  }
};

int ZeroWidth(TFont& font) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font.Handle());
  SIZE size{};
  GetTextExtentPoint32W(dc, L"0", 1, &size);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return size.cx;
}

TEST(TreeListCustomizing, OpensAtTheParentFormsCornerAsASingleSortedListAndLaterWhereItWasClosed) {
  TCustomizingForm f({L"Pin", L"-net", L"-Bank", L"-Alias"});
  f.Tree->ColumnsCustomizing();
  TCustomizeForm* window = f.Window();
  ASSERT_NE(nullptr, window);
  EXPECT_TRUE(f.Tree->IsCustomizing());
  EXPECT_TRUE(IsWindowVisible(window->Handle()));
  EXPECT_EQ(nullptr, window->FindComponent(L"PageControl")) << "one band, no band panel: no tabs";
  EXPECT_EQ(nullptr, f.Tree->CustomizingBandListBox());
  TdxHeadersListBox* headers = f.Tree->CustomizingHeaderListBox();
  ASSERT_NE(nullptr, headers);
  EXPECT_EQ((std::vector<std::wstring>{L"Alias", L"Bank", L"net"}), f.ItemsOf(headers));
  EXPECT_EQ(L"Customize", window->Caption());

  RECT parent{}, own{};
  GetWindowRect(f.Form->Handle(), &parent);
  GetWindowRect(window->Handle(), &own);
  EXPECT_EQ(parent.right, own.right);
  EXPECT_EQ(parent.bottom, own.bottom);
  EXPECT_EQ(f.Form->Handle(), GetWindow(window->Handle(), GW_OWNER));
  EXPECT_TRUE(GetWindowLongPtrW(window->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_TRUE(GetWindowLongPtrW(window->Handle(), GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
  HMENU menu = GetSystemMenu(window->Handle(), FALSE);
  for (UINT command : {SC_MAXIMIZE, SC_MINIMIZE, SC_SIZE, SC_RESTORE})
    EXPECT_EQ(UINT(-1), GetMenuState(menu, command, MF_BYCOMMAND)) << command;
  const RECT client = headers->ClientRect();
  EXPECT_EQ(28 * ZeroWidth(headers->Font()), client.right);
  EXPECT_EQ(f.Tree->CustomizingRowCount() * (f.Tree->FTextHeight + 6), client.bottom);

  POINT inside{own.left + (own.right - own.left) / 2, own.top + (own.bottom - own.top) / 2};
  EXPECT_TRUE(f.Tree->PointInCustomizingForm(inside));
  EXPECT_FALSE(f.Tree->PointInCustomizingForm(POINT{own.right + 5, own.top}));

  headers->SetItemIndex(1);
  window->SetBounds(40, 30, window->Width(), window->Height());  // the user moves it
  f.Tree->EndColumnsCustomizing();
  EXPECT_EQ(nullptr, f.Window());
  EXPECT_FALSE(f.Tree->IsCustomizing());
  EXPECT_EQ(1, f.Ends);
  EXPECT_FALSE(f.Tree->PointInCustomizingForm(inside));
  PumpCustomizing();
  f.Tree->ColumnsCustomizing();
  ASSERT_NE(nullptr, f.Window());
  EXPECT_EQ(40, f.Window()->Left());
  EXPECT_EQ(30, f.Window()->Top());
  EXPECT_EQ(1, f.Tree->CustomizingHeaderListBox()->ItemIndex()) << "the last selection comes back";
}

TEST(TreeListCustomizing, WithBandsShownTwoTabsListTheHiddenBandsAndHeaders) {
  TCustomizingForm f({L"Pin", L"-Net"});
  f.Tree->SetShowBands(true);
  f.Tree->Bands().Add()->SetCaption(L"Main");
  TdxTreeListBand* hidden = f.Tree->Bands().Add();
  hidden->SetCaption(L"Extra");
  hidden->SetVisible(false);
  f.Tree->ColumnsCustomizing();
  ASSERT_NE(nullptr, f.Window());
  auto* pages = dynamic_cast<TPageControl*>(f.Window()->FindComponent(L"PageControl"));
  ASSERT_NE(nullptr, pages);
  EXPECT_EQ(L"tsBands", pages->ActivePage()->Name());
  EXPECT_NE(nullptr, f.Window()->FindComponent(L"tsHeaders"));
  EXPECT_EQ((std::vector<std::wstring>{L"Extra"}), f.ItemsOf(f.Tree->CustomizingBandListBox()));
  EXPECT_EQ((std::vector<std::wstring>{L"Net"}), f.ItemsOf(f.Tree->CustomizingHeaderListBox()));

  f.Tree->FSimpleCustomizeBox = true;
  f.Tree->ColumnsCustomizing();
  EXPECT_EQ(nullptr, f.Window()->FindComponent(L"PageControl")) << "SimpleCustomizeBox: one list";
}

TEST(TreeListCustomizing, WithoutBandsAndHeadersNothingOpensAndAnOpenFormCloses) {
  TCustomizingForm f({L"Pin"});
  f.Tree->ColumnsCustomizing();
  ASSERT_NE(nullptr, f.Window());
  f.Tree->SetShowHeader(false);
  f.Tree->ColumnsCustomizing();
  EXPECT_EQ(nullptr, f.Window());
  EXPECT_EQ(1, f.Ends);
}

TEST(TreeListCustomizing, ARefreshThatRemovesTheSelectedLastItemSelectsTheNewLastOne) {
  TCustomizingForm f({L"Pin", L"-a", L"-b", L"-c"});
  f.Tree->ColumnsCustomizing();
  TdxHeadersListBox* list = f.Tree->CustomizingHeaderListBox();
  list->SetItemIndex(2);
  f.Tree->Columns(3)->SetVisible(true);  // "c" shown again
  EXPECT_EQ((std::vector<std::wstring>{L"a", L"b"}), f.ItemsOf(list));
  EXPECT_EQ(1, list->ItemIndex());
}

TEST(TreeListCustomizing, AFlatLookGivesTheListsAThinSunkenEdge) {
  TCustomizingForm f({L"Pin", L"-a"});
  f.Tree->SetLookAndFeel(lfFlat);
  f.Tree->ColumnsCustomizing();
  TdxHeadersListBox* list = f.Tree->CustomizingHeaderListBox();
  ASSERT_TRUE(list->Flat());
  RECT outer{}, inner{};
  GetWindowRect(list->Handle(), &outer);
  GetClientRect(list->Handle(), &inner);
  EXPECT_EQ(2, (outer.right - outer.left) - inner.right);
  EXPECT_EQ(2, (outer.bottom - outer.top) - inner.bottom);
  EXPECT_FALSE(GetWindowLongPtrW(list->Handle(), GWL_STYLE) & WS_BORDER);

  f.Tree->SetLookAndFeel(lfStandard);
  EXPECT_FALSE(list->Flat()) << "the lists follow the look";
}

TEST(TreeListCustomizing, ADragStartsOnlyFromTheSelectedItemAfterMoreThanThreePixels) {
  testsupport::TUserHand hand;
  TCustomizingForm f({L"Pin", L"-a", L"-b"});
  f.Tree->ColumnsCustomizing();
  PumpCustomizing();
  TdxHeadersListBox* list = f.Tree->CustomizingHeaderListBox();
  list->SetItemIndex(0);
  const RECT second = list->ItemRect(1);
  const POINT at = list->ClientToScreen(POINT{second.left + 10, second.top + 2});
  testsupport::MoveMouseTo(at);
  testsupport::MouseDown();
  EXPECT_FALSE(list->DragFlag()) << "a press on another item only selects it";
  testsupport::MouseUp();
  EXPECT_EQ(1, list->ItemIndex());
  testsupport::MouseDown();
  EXPECT_TRUE(list->DragFlag());
  EXPECT_EQ(1, list->DragItemIndex());
  testsupport::MoveMouseTo(POINT{at.x + 3, at.y});
  EXPECT_TRUE(list->DragFlag()) << "3 pixels: no drag yet";
  testsupport::MoveMouseTo(POINT{at.x + 3, at.y + 4});
  EXPECT_FALSE(list->DragFlag()) << "4 pixels: the drag starts";
  EXPECT_EQ(1, list->DragItemIndex());
  testsupport::PressKey(VK_ESCAPE);
  EXPECT_EQ(-1, list->DragItemIndex()) << "Escape cancels";
}

// Opens the box and, with real input, clicks its second hidden header and
// presses on it again at once, moving off: a drag out of the list begins.
void PressAgainOnASelectedHeaderAndMoveOff(TCustomizingForm& f) {
  f.Tree->ColumnsCustomizing();
  PumpCustomizing();
  TdxHeadersListBox* list = f.Tree->CustomizingHeaderListBox();
  const RECT item = list->ItemRect(1);
  const POINT at = list->ClientToScreen(POINT{item.left + 10, item.top + 2});
  testsupport::ClickAt(at);
  ASSERT_EQ(1, list->ItemIndex());
  testsupport::MouseDown();
  testsupport::MoveMouseTo(POINT{at.x, at.y + 8});
}

// The press right after the click that selected an item reaches the list as a
// double click; it starts the drag all the same, and the drop shows the header.
TEST(TreeListCustomizing, APressRightAfterTheClickThatSelectedAnItemDragsIt) {
  testsupport::TUserHand hand;
  TCustomizingForm f({L"Pin", L"-a", L"-b"});
  ASSERT_NO_FATAL_FAILURE(PressAgainOnASelectedHeaderAndMoveOff(f));
  ASSERT_EQ(tsColumnDragging, f.Tree->State()) << "the second press starts the drag";
  TdxGridDrawInfo info;
  f.Tree->CalcDrawInfo(info);
  ASSERT_FALSE(info.HeadersInfo.empty());
  const RECT pin = info.HeadersInfo[0].HeaderRect;
  testsupport::MoveMouseTo(f.Tree->ClientToScreen(POINT{pin.right - 5, (pin.top + pin.bottom) / 2}));
  testsupport::MouseUp();
  EXPECT_EQ(tsNormal, f.Tree->State());
  EXPECT_TRUE(f.Tree->Columns(2)->Visible());
}

// The user closes the box with Alt+F4 while dragging a header out of it and lets go
// away from the tree list: the drag ends with the box and the header stays hidden.
TEST(TreeListCustomizing, ClosingTheBoxDuringADragOutOfItEndsTheDrag) {
  testsupport::TUserHand hand;
  TCustomizingForm f({L"Pin", L"-a", L"-b"});
  ASSERT_NO_FATAL_FAILURE(PressAgainOnASelectedHeaderAndMoveOff(f));
  ASSERT_EQ(tsColumnDragging, f.Tree->State());
  testsupport::PressKey(VK_F4, {VK_MENU});
  PumpCustomizing();
  ASSERT_EQ(nullptr, f.Window()) << "Alt+F4 closed the box";
  EXPECT_EQ(tsNormal, f.Tree->State());
  testsupport::MoveMouseTo(f.Form->ClientToScreen(POINT{400, 300}));
  testsupport::MouseUp();
  PumpCustomizing();
  EXPECT_EQ(tsNormal, f.Tree->State());
  EXPECT_EQ(nullptr, f.Tree->DragImageList());
  EXPECT_FALSE(f.Tree->Columns(2)->Visible());
}

// A hidden header dragged out of the list and released over the header row is shown; the
// list holds the capture, so the moves it hears run the tree list's own header move.
TEST(TreeListCustomizing, AHiddenHeaderDraggedOntoTheHeaderRowIsShownAndEscapeLeavesItHidden) {
  for (bool escape : {true, false}) {
    testsupport::TUserHand hand;
    TCustomizingForm f({L"Pin", L"-a", L"-b"});
    const POINT header = f.DragFromBoxOverFirstHeader(1);
    EXPECT_EQ(tsColumnDragging, f.Tree->State()) << "a move over the header row keeps the drag";
    ASSERT_FALSE(f.Tree->PointInCustomizingForm(header));
    EXPECT_EQ(f.Tree->Cursor(), f.Tree->MoveCursor());
    if (escape)
      testsupport::PressKey(VK_ESCAPE);
    else
      testsupport::MouseUp();
    EXPECT_EQ(tsNormal, f.Tree->State());
    EXPECT_EQ(nullptr, f.Tree->DragImageList());
    EXPECT_EQ(!escape, f.Tree->Columns(2)->Visible()) << (escape ? "Escape" : "drop");
  }
}

// A drag out of the box whose drop handler raises still ends as a release: the error reaches
// the application once, and the box's list lets go of the mouse.
TEST(TreeListCustomizing, ADropFromTheBoxWhoseHandlerRaisesStillLetsTheMouseGo) {
  testsupport::TUserHand hand;
  testsupport::TApplicationErrors errors;
  TCustomizingForm f({L"Pin", L"-a", L"-b"});
  f.Tree->OnDragEndHeader = [](TObject*, TdxTreeListColumn*, POINT, TdxHeaderPosInfo&, bool&) {
    throw Exception(L"the program's drop failed");
  };
  f.DragFromBoxOverFirstHeader(1);
  testsupport::MouseUp();
  testsupport::Settle();
  EXPECT_EQ(1, errors.Take());
  EXPECT_EQ(tsNormal, f.Tree->State());
  EXPECT_NE(f.Tree->CustomizingHeaderListBox()->Handle(), GetCapture());
}

// A shown header dragged from the header row and released over the open box.
TEST(TreeListCustomizing, AShownHeaderDroppedOnTheBoxIsHiddenUnlessItMayNotBe) {
  struct Case {
    const char* What;
    std::vector<std::wstring> Columns;
    bool Disabled;  // the dragged first column is disabled for customizing
    bool Hidden;
  };
  const Case cases[] = {
      {"a header among others", {L"Pin", L"Net"}, false, true},
      {"a header disabled for customizing", {L"Pin", L"Net"}, true, false},
      {"the last shown header", {L"Pin", L"-Net"}, false, false},
  };
  for (const Case& c : cases) {
    TCustomizingForm f(c.Columns);
    f.Tree->Columns(0)->SetDisableCustomizing(c.Disabled);
    f.Tree->ColumnsCustomizing();
    PumpCustomizing();
    TdxGridDrawInfo info;
    f.Tree->CalcDrawInfo(info);
    ASSERT_FALSE(info.HeadersInfo.empty());
    const RECT pin = info.HeadersInfo[0].HeaderRect;
    const POINT press{(pin.left + pin.right) / 2, (pin.top + pin.bottom) / 2};
    const POINT over = f.BoxCentre();
    f.Send(WM_LBUTTONDOWN, press, MK_LBUTTON);
    f.Send(WM_MOUSEMOVE, POINT{press.x + 10, press.y + 2}, MK_LBUTTON);
    ASSERT_EQ(tsColumnDragging, f.Tree->State()) << c.What;
    f.Send(WM_MOUSEMOVE, over, MK_LBUTTON);
    ASSERT_TRUE(f.Tree->PointInCustomizingForm(f.Tree->ClientToScreen(over)));
    EXPECT_EQ(c.Hidden ? f.Tree->Cursor() : crdxTreeListDeleteCursor, f.Tree->MoveCursor()) << c.What;
    f.Send(WM_LBUTTONUP, over, 0);
    EXPECT_EQ(tsNormal, f.Tree->State());
    EXPECT_EQ(!c.Hidden, f.Tree->Columns(0)->Visible()) << c.What;
  }
}

TEST(TreeListCustomizing, AShownBandDroppedOnTheBoxIsHiddenAndAHiddenOneDraggedOutIsShown) {
  TCustomizingForm f({L"Pin"});
  f.Tree->SetShowBands(true);
  TdxTreeListBand* main = f.Tree->Bands().Add();
  main->SetCaption(L"Main");
  TdxTreeListBand* extra = f.Tree->Bands().Add();
  extra->SetCaption(L"Extra");
  extra->SetVisible(false);
  f.Tree->ColumnsCustomizing();
  PumpCustomizing();
  TdxGridDrawInfo info;
  f.Tree->CalcDrawInfo(info);
  ASSERT_EQ(2, info.BandCount());
  const RECT band = info.BandsInfo[1].BandRect;
  const POINT press{(band.left + band.right) / 2, (band.top + band.bottom) / 2};
  const POINT over = f.BoxCentre();
  f.Send(WM_LBUTTONDOWN, press, MK_LBUTTON);
  f.Send(WM_MOUSEMOVE, POINT{press.x + 10, press.y + 2}, MK_LBUTTON);
  ASSERT_EQ(tsBandDragging, f.Tree->State());
  f.Send(WM_MOUSEMOVE, over, MK_LBUTTON);
  EXPECT_EQ(f.Tree->Cursor(), f.Tree->MoveCursor());
  f.Send(WM_LBUTTONUP, over, 0);
  EXPECT_FALSE(main->Visible()) << "dropped on the box";
  // Out of the box's band list onto the band panel.
  PumpCustomizing();
  TdxBandsListBox* list = f.Tree->CustomizingBandListBox();
  ASSERT_NE(nullptr, list);
  ASSERT_TRUE(DragItemOut(*list, L"Extra"));
  ASSERT_EQ(tsBandDragging, f.Tree->State());
  f.Tree->CalcDrawInfo(info);
  const RECT first = info.BandsInfo[0].BandRect;
  testsupport::MoveMouseTo(f.Tree->ClientToScreen(POINT{first.right - 5, (first.top + first.bottom) / 2}));
  testsupport::MouseUp();
  EXPECT_EQ(tsNormal, f.Tree->State());
  EXPECT_TRUE(extra->Visible()) << "dragged out onto the band panel";
}

TEST(TreeListCustomizing, TheTreeListGoingFreesAnOpenForm) {
  TCustomizingForm f({L"Pin", L"-a"});
  f.Tree->ColumnsCustomizing();
  HWND window = f.Window()->Handle();
  delete f.Tree;
  f.Tree = nullptr;
  EXPECT_FALSE(IsWindow(window));
  f.Tree = CreateComponent<TCountingTreeList>(f.Form.get());  // for the fixture's end
}

BOOL CALLBACK CountShownBoxes(HWND window, LPARAM count) {
  wchar_t text[64]{};
  GetWindowTextW(window, text, 64);
  if (IsWindowVisible(window) && std::wstring(text) == L"Customize") ++*reinterpret_cast<int*>(count);
  return TRUE;
}

int ShownBoxes() {
  int count = 0;
  EnumThreadWindows(GetCurrentThreadId(), CountShownBoxes, LPARAM(&count));
  return count;
}

// A program that opens the box again from the end event of the box the list closes keeps that
// one box, which goes with the tree list.
TEST(TreeListCustomizing, ReopenedFromTheEndEventTheBoxIsTheOnlyOneAndGoesWithTheTreeList) {
  TCustomizingForm f({L"Pin", L"-Net"});
  f.Tree->ColumnsCustomizing();
  PumpCustomizing();
  ASSERT_EQ(1, ShownBoxes());
  bool reopen = true;
  f.Tree->OnEndColumnsCustomizing = [&](TObject*) {
    ++f.Ends;
    if (std::exchange(reopen, false)) f.Tree->ColumnsCustomizing();
  };
  f.Tree->ColumnsCustomizing();
  PumpCustomizing();
  EXPECT_EQ(1, f.Ends);
  EXPECT_EQ(1, ShownBoxes());
  ASSERT_NE(nullptr, f.Window());
  EXPECT_TRUE(IsWindowVisible(f.Window()->Handle()));

  f.Tree->OnEndColumnsCustomizing = nullptr;
  delete f.Tree;
  f.Tree = CreateComponent<TCountingTreeList>(f.Form.get());  // for the fixture's end
  PumpCustomizing();
  EXPECT_EQ(0, ShownBoxes()) << "no box outlives its tree list";
}


// ---- the lists of either kind: the tree list's headers and bands, the inspector's rows

class TTextRowInspector : public TCustomdxInspectorControl {
public:
  using TCustomdxInspectorControl::TCustomdxInspectorControl;
  TdxInspectorRowClass GetDefaultRowClass() const override { return ComponentClassOf<TdxInspectorTextRow>(); }
};

TdxInspectorTextRow* AddTextRow(TCustomdxInspectorControl& insp, const std::wstring& caption, bool visible) {
  auto* row = static_cast<TdxInspectorTextRow*>(insp.CreateRow(ComponentClassOf<TdxInspectorTextRow>()));
  row->SetCaption(caption);
  row->SetVisible(visible);
  return row;
}

// A program's own list, bound to a control on guarded pages with one hidden entry.
struct TOwnList {
  const char* Name;
  // Makes the control and the list on Form; answers the list and the control.
  std::pair<TListBox*, TComponent*> (*Make)(TForm& form);
  const TComponent* (*Served)(TListBox& list);
  void (*Refresh)(TListBox& list);
};

template <class TList>
std::pair<TListBox*, TComponent*> OwnTreeListList(TForm& form) {
  auto* tree = CreateComponent<testsupport::TGuarded<TCountingTreeList>>(&form);
  tree->SetParent(&form);
  tree->SetBounds(0, 0, 300, 200);
  tree->SetShowBands(true);
  tree->Bands().Add()->SetCaption(L"Main");
  TdxTreeListBand* hiddenBand = tree->Bands().Add();
  hiddenBand->SetCaption(L"Extra");
  hiddenBand->SetVisible(false);
  for (const wchar_t* caption : {L"Pin", L"Net"})
    tree->CreateColumnEx(ComponentClassOf<TdxTreeListColumn>(), &form)->SetCaption(caption);
  tree->Columns(1)->SetVisible(false);
  auto* list = CreateComponent<TList>(&form);
  list->SetParent(&form);
  list->SetBounds(310, 0, 150, 200);
  list->SetTreeList(tree);
  return {list, tree};
}

std::pair<TListBox*, TComponent*> OwnInspectorList(TForm& form) {
  auto* insp = CreateComponent<testsupport::TGuarded<TTextRowInspector>>(&form);
  insp->SetParent(&form);
  insp->SetBounds(0, 0, 200, 200);
  AddTextRow(*insp, L"hidden", false);
  auto* list = CreateComponent<TdxInspectorRowsCustomizingListBox>(&form);
  list->SetParent(&form);
  list->SetBounds(310, 0, 150, 200);
  list->SetInspector(insp);
  list->Rebuild();
  return {list, insp};
}

const TOwnList kOwnLists[] = {
    {"headers", &OwnTreeListList<TdxHeadersListBox>,
     [](TListBox& list) -> const TComponent* { return static_cast<TdxCustomizingListBox&>(list).TreeList(); },
     [](TListBox& list) { static_cast<TdxCustomizingListBox&>(list).RefreshItems(); }},
    {"bands", &OwnTreeListList<TdxBandsListBox>,
     [](TListBox& list) -> const TComponent* { return static_cast<TdxCustomizingListBox&>(list).TreeList(); },
     [](TListBox& list) { static_cast<TdxCustomizingListBox&>(list).RefreshItems(); }},
    {"inspector rows", &OwnInspectorList,
     [](TListBox& list) -> const TComponent* {
       return static_cast<TdxInspectorCustomizingListBox&>(list).Inspector();
     },
     [](TListBox& list) { static_cast<TdxInspectorCustomizingListBox&>(list).Rebuild(); }},
};

// The program frees the control its own list serves: the list forgets it and its entries,
// and its next paint, press and refresh reach nothing freed.
TEST(CustomizingLists, AListOfTheProgramsOwnForgetsTheControlItServesWhenThatGoes) {
  for (const TOwnList& c : kOwnLists) {
    SCOPED_TRACE(c.Name);
    testsupport::TUserHand hand;
    testsupport::TFreedObjectWatch watch;
    std::unique_ptr<TForm> form(CreateComponent<TForm>(nullptr, kCreateNew));
    form->SetBounds(100, 80, 500, 400);
    const auto [list, served] = c.Make(*form);
    form->Show();
    PumpCustomizing();
    ASSERT_EQ(1, list->Items().Count());
    list->SetItemIndex(0);
    delete served;
    EXPECT_EQ(nullptr, c.Served(*list));
    EXPECT_EQ(0, list->Items().Count());
    list->Invalidate();
    list->Update();
    const POINT at = list->ClientToScreen(POINT{10, 4});
    testsupport::MoveMouseTo(at);
    testsupport::WaitOutDoubleClick();
    testsupport::MouseDown();
    testsupport::MoveMouseTo(POINT{at.x, at.y + 8});
    testsupport::MouseUp();
    c.Refresh(*list);
    PumpCustomizing();
    EXPECT_EQ(0, watch.Touches()) << "the list reached the freed control";
    form.reset();
  }
}

// The customizing window of a tree list or an inspector with the entries named, those
// starting with "-" hidden, open; its list of hidden headers or rows.
class TCustomizingSide {
public:
  virtual ~TCustomizingSide() = default;
  virtual TListBox& List() = 0;
  virtual int PendingItem() = 0;
  virtual void SetShown(const std::wstring& caption, bool shown) = 0;
  // The caption of the entry being dragged, empty when nothing is.
  virtual std::wstring Dragged() = 0;
  virtual void EndDrag() = 0;
};

class TTreeListSide : public TCustomizingSide {
public:
  explicit TTreeListSide(std::vector<std::wstring> entries) : F(std::move(entries)) {
    F.Tree->ColumnsCustomizing();
    PumpCustomizing();
  }
  TListBox& List() override { return *F.Tree->CustomizingHeaderListBox(); }
  int PendingItem() override { return F.Tree->CustomizingHeaderListBox()->DragItemIndex(); }
  void SetShown(const std::wstring& caption, bool shown) override {
    for (int i = 0; i < F.Tree->ColumnCount(); ++i)
      if (F.Tree->Columns(i)->Caption() == caption) F.Tree->Columns(i)->SetVisible(shown);
  }
  std::wstring Dragged() override {
    if (F.Tree->State() != tsColumnDragging) return L"";
    TdxTreeListColumn* column = F.Tree->Columns(F.Tree->DragAbsoluteHeaderIndex());
    return column ? column->Caption() : L"?";
  }
  void EndDrag() override {
    if (F.Tree->State() == tsColumnDragging) testsupport::PressKey(VK_ESCAPE);
  }

private:
  TCustomizingForm F;
};

class TInspectorSide : public TCustomizingSide {
public:
  explicit TInspectorSide(const std::vector<std::wstring>& entries) {
    Form->SetBounds(100, 80, 400, 400);
    Insp->SetParent(Form.get());
    Insp->SetBounds(0, 0, 200, 180);
    for (const std::wstring& name : entries) {
      const bool hidden = name[0] == L'-';
      AddTextRow(*Insp, hidden ? name.substr(1) : name, !hidden);
    }
    Form->Show();
    Insp->ShowCustomizeForm();
    PumpCustomizing();
  }
  ~TInspectorSide() override {
    Insp->HideCustomizeForm();
    PumpCustomizing();
  }
  TdxInspectorCustomizingListBox& Rows() {
    return *static_cast<TdxInspectorCustomizeForm*>(Insp->CustomizeForm())->RowsList();
  }
  TListBox& List() override { return Rows(); }
  int PendingItem() override { return Rows().DragItemIndex(); }
  void SetShown(const std::wstring& caption, bool shown) override {
    for (int i = 0; i < Insp->TotalRowCount(); ++i)
      if (Insp->Rows(i)->Caption() == caption) Insp->Rows(i)->SetVisible(shown);
  }
  std::wstring Dragged() override {
    if (!Insp->Dragging()) return L"";
    return Insp->DragRow() ? Insp->DragRow()->Caption() : L"?";
  }
  void EndDrag() override {
    if (Insp->Dragging()) Insp->EndDrag(false);
  }

private:
  testsupport::TUserHand Hand;
  std::unique_ptr<TForm> Form{CreateComponent<TForm>(nullptr, kCreateNew)};
  TTextRowInspector* Insp = CreateComponent<TTextRowInspector>(Form.get());
};

// The user presses the selected hidden entry "c"; before the move that starts the drag the
// program shows and hides entries, which rebuilds the list: the drag takes the pressed entry,
// or none when the program showed that one.
TEST(CustomizingLists, ARebuildBetweenPressAndMoveDragsThePressedEntryOrNone) {
  const struct {
    const char* Name;
    std::vector<std::pair<std::wstring, bool>> Changes;  // caption, shown
    const wchar_t* Dragged;
  } changes[] = {
      {"the entry above shown, one below hidden", {{L"b", true}, {L"Zed", false}}, L"c"},
      {"an entry above hidden", {{L"Pin", false}}, L"c"},
      {"the pressed entry shown", {{L"c", true}}, L""},
  };
  using TMakeSide = std::unique_ptr<TCustomizingSide> (*)();
  const std::pair<const char*, TMakeSide> sides[] = {
      {"tree list", [] { return std::unique_ptr<TCustomizingSide>(new TTreeListSide({L"Pin", L"-b", L"-c", L"Zed"})); }},
      {"inspector", [] { return std::unique_ptr<TCustomizingSide>(new TInspectorSide({L"Pin", L"-b", L"-c", L"Zed"})); }},
  };
  for (const auto& [sideName, makeSide] : sides)
    for (const auto& c : changes) {
      SCOPED_TRACE(std::string(sideName) + ": " + c.Name);
      testsupport::TUserHand hand;
      std::unique_ptr<TCustomizingSide> side = makeSide();
      TListBox& list = side->List();
      ASSERT_EQ(1, list.Items().IndexOf(L"c"));
      list.SetItemIndex(1);
      RECT item{};
      SendMessageW(list.Handle(), LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
      const POINT at = list.ClientToScreen(POINT{item.left + 10, (item.top + item.bottom) / 2});
      testsupport::MoveMouseTo(at);
      testsupport::WaitOutDoubleClick();
      testsupport::MouseDown();
      ASSERT_EQ(1, side->PendingItem());
      for (const auto& [caption, shown] : c.Changes) side->SetShown(caption, shown);
      PumpCustomizing();
      testsupport::MoveMouseTo(POINT{at.x + 10, at.y + 8});
      EXPECT_EQ(std::wstring(c.Dragged), side->Dragged());
      side->EndDrag();
      testsupport::MouseUp();
      PumpCustomizing();
    }
}

}  // namespace
}  // namespace treelist_test
