// The customizing window and the "New Category" dialog.
#include "RowsFixture.h"

#include <functional>
#include <map>

#include "dxInCNew.h"
#include "dxInsCus.h"
#include "support/FreedObjectWatch.h"

namespace inspector_test {
namespace {

using namespace tvk;

RECT gWorkArea{0, 0, 1024, 768};
void StandInWorkArea(POINT, RECT& r) { r = gWorkArea; }

struct CustomizeFixture : RowsFixture {
  void SetUp() override {
    RowsFixture::SetUp();
    SetMonitorWorkAreaLookup(&StandInWorkArea);
  }
  void TearDown() override {
    Insp->HideCustomizeForm();
    Pump();
    SetMonitorWorkAreaLookup(nullptr);
    RowsFixture::TearDown();
  }
  TdxInspectorCustomizeForm* Window() { return static_cast<TdxInspectorCustomizeForm*>(Insp->CustomizeForm()); }
  RECT InspectorRect() {
    RECT r{};
    GetWindowRect(Insp->Handle(), &r);
    return r;
  }
  std::vector<std::wstring> ItemsOf(TdxInspectorCustomizingListBox* list) {
    std::vector<std::wstring> items;
    for (int i = 0; i < list->Items().Count(); ++i) items.push_back(list->Items().Get(i));
    return items;
  }
};

TEST_F(CustomizeFixture, TheWindowSitsBesideTheInspectorWithMoreRoomAndComesBackWhereItWasLeft) {
  const RECT r = InspectorRect();
  gWorkArea = RECT{r.left - 50, 0, r.right + 600, 768};  // more room right
  Insp->ShowCustomizeForm();
  ASSERT_NE(nullptr, Window());
  EXPECT_TRUE(Insp->Customization());
  EXPECT_EQ(r.right, Window()->Left());
  EXPECT_EQ(std::max(0L, r.bottom - Window()->Height()), Window()->Top());
  Insp->HideCustomizeForm();
  EXPECT_EQ(nullptr, Window());
  Insp->SetBounds(300, 0, 200, 180);
  Pump();
  const RECT moved = InspectorRect();
  gWorkArea = RECT{moved.left - 600, 0, moved.right + 10, 768};  // more room left
  // A place the user chose wins over the side with more room.
  Insp->ShowCustomizeForm();
  Window()->SetBounds(40, 30, 150, 200);  // the user moves and sizes it
  Insp->HideCustomizeForm();
  EXPECT_EQ(40, Insp->CustomizeFormPos().x);
  EXPECT_EQ(30, Insp->CustomizeFormPos().y);
  Insp->ShowCustomizeForm();
  EXPECT_EQ(40, Window()->Left());
  EXPECT_EQ(30, Window()->Top());
  EXPECT_EQ(150, Window()->Width());
  EXPECT_EQ(200, Window()->Height());
}

TEST_F(CustomizeFixture, TheWindowStaysOnTopAndAFlatListHasAThinSunkenEdge) {
  Insp->ShowCustomizeForm();
  ASSERT_NE(nullptr, Window());
  EXPECT_TRUE(GetWindowLongPtrW(Window()->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
  TdxInspectorCustomizingListBox* list = Window()->RowsList();
  list->SetFlat(true);
  RECT outer{}, inner{};
  GetWindowRect(list->Handle(), &outer);
  GetClientRect(list->Handle(), &inner);
  EXPECT_EQ(2, (outer.bottom - outer.top) - inner.bottom);
  EXPECT_FALSE(GetWindowLongPtrW(list->Handle(), GWL_STYLE) & WS_BORDER);
}

TEST_F(CustomizeFixture, PlacementOnTheLeftWhenThatSideHasMoreRoom) {
  Insp->SetBounds(300, 0, 200, 180);
  Pump();
  const RECT r = InspectorRect();
  gWorkArea = RECT{0, 0, r.right + 10, 768};
  Insp->ShowCustomizeForm();
  ASSERT_NE(nullptr, Window());
  EXPECT_EQ(std::max(0L, r.left - Window()->Width()), Window()->Left());
}

TEST_F(CustomizeFixture, ListsHoldTheHiddenRowsSortedAndDeleteRemovesACategory) {
  auto* zeta = Text(L"Zeta");
  auto* alpha = Text(L"alpha");
  auto* category = Text(L"Group");
  auto* shown = Text(L"Shown");
  (void)shown;
  category->SetIsCategory(true);
  for (TdxInspectorRow* row : std::initializer_list<TdxInspectorRow*>{zeta, alpha, category}) row->SetVisible(false);
  Insp->ShowCustomizeForm();
  Pump();
  EXPECT_EQ((std::vector<std::wstring>{L"alpha", L"Zeta"}), ItemsOf(Window()->RowsList()));
  EXPECT_EQ((std::vector<std::wstring>{L"Group"}), ItemsOf(Window()->CategoriesList()));
  EXPECT_EQ(Insp->IndexOfRow(alpha), Window()->RowsList()->RowIndexOf(0));
  EXPECT_FALSE(Window()->BDelete->Enabled());
  Window()->CategoriesList()->LocateByRowIndex(Insp->IndexOfRow(category));
  EXPECT_TRUE(Window()->BDelete->Enabled());
  Window()->BDeleteClick(nullptr);
  EXPECT_EQ(nullptr, Insp->RowByName(L"InspRow3"));
  EXPECT_TRUE(ItemsOf(Window()->CategoriesList()).empty());
  // The page chosen by the inspector's message.
  SendMessageW(Window()->Handle(), WM_DXINSPECTOR_SELECTPAGE, 1, 0);
  EXPECT_EQ(Window()->tsCategories, Window()->PageControl->ActivePage());
  SendMessageW(Window()->Handle(), WM_DXINSPECTOR_SELECTPAGE, 0, 0);
  EXPECT_EQ(Window()->tsRows, Window()->PageControl->ActivePage());
}

TEST_F(CustomizeFixture, ManyRowChangesRebuildTheListsOnce) {
  std::vector<TdxInspectorTextRow*> rows;
  for (int i = 0; i < 5; ++i) rows.push_back(Text(L"r" + std::to_wstring(i)));
  Insp->ShowCustomizeForm();
  Pump();
  const int before = Window()->RebuildCount;
  for (TdxInspectorTextRow* row : rows) row->SetVisible(false);
  rows[0]->SetVisible(true);
  Pump();
  EXPECT_EQ(before + 1, Window()->RebuildCount);
  EXPECT_EQ(4u, ItemsOf(Window()->RowsList()).size());
}

// Real drags: the user's pointer and button through the input queue; the window
// under the pointer, or the one holding the capture, hears them.
struct CustomizeDragFixture : CustomizeFixture {
  void SetUp() override {
    CustomizeFixture::SetUp();
    SetWindowPos(Form->Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  void TearDown() override {
    if (Insp->Dragging()) Insp->EndDrag(false);
    CustomizeFixture::TearDown();
  }
  // The user's pointer goes to a client point of Control, then Msg's button goes down or up
  // there; a double click's press follows a click at the same point at once.
  void SendAt(TWinControl* control, UINT msg, POINT client, WPARAM) {
    testsupport::MoveMouseTo(control->ClientToScreen(client));
    if (!testsupport::HandFor(msg)) ADD_FAILURE() << "no hand for message " << msg;
  }
  // A screen point as a client point of the inspector, which holds the capture while it drags.
  POINT InInspector(POINT screen) { return Insp->ScreenToClient(screen); }
  void MoveTo(POINT screen) { SendAt(Insp, WM_MOUSEMOVE, InInspector(screen), MK_LBUTTON); }
  void DropAt(POINT screen) {
    SendAt(Insp, WM_LBUTTONUP, InInspector(screen), 0);
    Pump();
  }
  POINT CaptionOf(TdxInspectorRow* row) {
    const RECT r = Insp->GetNodeRect(row->Node());
    return POINT{r.left + Insp->DividerPos() / 2, (r.top + r.bottom) / 2};
  }
  POINT ListScreenPoint(TdxInspectorCustomizingListBox* list, int item) {
    RECT r{};
    SendMessageW(list->Handle(), LB_GETITEMRECT, WPARAM(item), reinterpret_cast<LPARAM>(&r));
    return list->ClientToScreen(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  }
  // Presses the left button on a list's item, which is selected first.
  POINT PressItem(TdxInspectorCustomizingListBox* list, int item) {
    list->SetItemIndex(item);
    const POINT screen = ListScreenPoint(list, item);
    SendAt(list, WM_LBUTTONDOWN, list->ScreenToClient(screen), MK_LBUTTON);
    return screen;
  }
  void MoveInList(TdxInspectorCustomizingListBox* list, POINT screen) {
    SendAt(list, WM_MOUSEMOVE, list->ScreenToClient(screen), MK_LBUTTON);
  }
  POINT WindowPoint() {
    const RECT r = Window()->BoundsRect();
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  POINT BelowTheRows() { return Insp->ClientToScreen(POINT{100, Insp->ClientHeight() - 5}); }
};

TEST_F(CustomizeDragFixture, ARowDraggedOntoTheWindowIsHiddenWithItsPictureAndCursors) {
  auto* first = Text(L"first");
  auto* row = Text(L"dragged");
  Insp->ShowCustomizeForm();
  Pump();
  Window()->PageControl->SetActivePage(Window()->tsCategories);
  const POINT press = CaptionOf(row);
  SendAt(Insp, WM_LBUTTONDOWN, press, MK_LBUTTON);
  const POINT screen = Insp->ClientToScreen(press);
  MoveTo(POINT{screen.x + 5, screen.y});
  EXPECT_FALSE(Insp->Dragging()) << "five pixels start nothing";
  MoveTo(POINT{screen.x + 6, screen.y});
  ASSERT_TRUE(Insp->Dragging());
  EXPECT_EQ(Window()->tsRows, Window()->PageControl->ActivePage()) << "a plain row turns the window to its rows";
  ASSERT_NE(nullptr, Insp->GetDragImages());
  EXPECT_EQ(1, Insp->GetDragImages()->Count());
  EXPECT_EQ(TDrawingStyle::dsSelected, Insp->GetDragImages()->DrawingStyle());
  MoveTo(POINT{screen.x + 20, screen.y + 2});
  const POINT onFirst = Insp->ClientToScreen(CaptionOf(first));
  MoveTo(onFirst);
  EXPECT_EQ(crdxInspectorAddChild, Screen().Cursor()) << "on a caption: as its child";
  const RECT firstRow = Insp->GetNodeRect(first->Node());
  const RECT indent = Insp->CalcRowParts(first->Node(), firstRow).Indent;
  ASSERT_GT(indent.right, indent.left);
  MoveTo(Insp->ClientToScreen(POINT{indent.left, (firstRow.top + firstRow.bottom) / 2}));
  EXPECT_EQ(crdxInspectorInsert, Screen().Cursor()) << "on the indent: before it";
  MoveTo(BelowTheRows());
  EXPECT_EQ(crdxInspectorAdd, Screen().Cursor());
  MoveTo(Insp->ClientToScreen(POINT{100, Insp->Height() + 30}));  // the form below: no target
  EXPECT_EQ(crdxInspectorNoDrag, Screen().Cursor());
  MoveTo(WindowPoint());
  EXPECT_EQ(crdxInspectorHide, Screen().Cursor());
  DropAt(WindowPoint());
  EXPECT_FALSE(Insp->Dragging());
  EXPECT_FALSE(row->Visible());
  EXPECT_EQ((std::vector<std::wstring>{L"dragged"}), ItemsOf(Window()->RowsList()));
}

TEST_F(CustomizeDragFixture, ARowDraggedFromAListOntoTheInspectorIsShownAndTheWindowKeepsItsPage) {
  Text(L"first");
  auto* hidden = Text(L"hidden");
  auto* group = Text(L"Group");
  group->SetIsCategory(true);
  hidden->SetVisible(false);
  group->SetVisible(false);
  Insp->ShowCustomizeForm();
  Pump();
  // From the rows list onto the empty space below the rows: the row joins the end of the top level.
  TdxInspectorCustomizingListBox* rows = Window()->RowsList();
  POINT start = PressItem(rows, 0);
  MoveInList(rows, POINT{start.x + 3, start.y});
  EXPECT_FALSE(Insp->Dragging()) << "three pixels start nothing";
  MoveInList(rows, POINT{start.x + 4, start.y});
  ASSERT_TRUE(Insp->Dragging());
  MoveTo(BelowTheRows());
  ASSERT_NE(nullptr, Insp->GetDragImages()) << "a row from a list has its picture too";
  EXPECT_EQ(1, Insp->GetDragImages()->Count());
  EXPECT_EQ(crdxInspectorAdd, Screen().Cursor());
  DropAt(BelowTheRows());
  EXPECT_TRUE(hidden->Visible());
  EXPECT_EQ(hidden->Node(), Insp->GetNode(Insp->Count() - 1));
  EXPECT_TRUE(ItemsOf(Window()->RowsList()).empty());
  // From the categories list: the window stays on the categories page while the row is dragged.
  Window()->PageControl->SetActivePage(Window()->tsCategories);
  Pump();
  TdxInspectorCustomizingListBox* categories = Window()->CategoriesList();
  start = PressItem(categories, 0);
  MoveInList(categories, POINT{start.x + 10, start.y});
  ASSERT_TRUE(Insp->Dragging());
  MoveTo(BelowTheRows());
  EXPECT_EQ(Window()->tsCategories, Window()->PageControl->ActivePage());
  DropAt(BelowTheRows());
  EXPECT_TRUE(group->Visible());
}

// The shared drag picture, pixel by pixel.
std::vector<TColor> DragPicture() {
  TBitmap* bitmap = TCustomdxInspector::DragBitmap();
  std::vector<TColor> pixels;
  for (int y = 0; y < bitmap->Height(); ++y)
    for (int x = 0; x < bitmap->Width(); ++x) pixels.push_back(bitmap->Canvas().Pixel(x, y));
  return pixels;
}

// A press that ended at once, or by the focus leaving, leaves no row behind for a drag that
// begins in a customizing list: the window keeps its page, the picture is the listed row's and
// dropping it back onto the list hides nothing else.
TEST_F(CustomizeDragFixture, APressThatEndedEarlyLeavesNoRowForADragFromAList) {
  auto* parent = Text(L"Parent");
  parent->SetIsCategory(true);
  auto* child = Text(L"Child");
  child->Node()->MoveTo(parent->Node(), inaAddChild);
  auto* hidden = Text(L"Hidden");
  hidden->SetVisible(false);
  Insp->ShowCustomizeForm();
  Pump();
  TdxInspectorCustomizingListBox* rows = Window()->RowsList();
  // Drags "Hidden" from the rows list onto the list itself and answers the picture it had.
  auto dragHiddenOntoTheList = [&] {
    const POINT start = PressItem(rows, 0);
    MoveInList(rows, POINT{start.x + 10, start.y});
    EXPECT_TRUE(Insp->Dragging());
    const std::vector<TColor> picture = DragPicture();
    EXPECT_EQ(Window()->tsRows, Window()->PageControl->ActivePage()) << "the page is kept";
    MoveTo(start);
    DropAt(start);
    return picture;
  };
  const std::vector<TColor> hiddensPicture = dragHiddenOntoTheList();
  ASSERT_FALSE(hiddensPicture.empty());
  ASSERT_FALSE(hidden->Visible());
  const auto buttonOf = [&] {
    const RECT button = Insp->CalcRowParts(parent->Node(), Insp->GetNodeRect(parent->Node())).Button;
    return POINT{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
  };
  struct Case {
    const char* What;
    void (*Press)(CustomizeDragFixture& f, POINT button, POINT caption);
  } cases[] = {
      {"a click on the expand button",
       [](CustomizeDragFixture& f, POINT button, POINT) {
         f.SendAt(f.Insp, WM_LBUTTONDOWN, button, MK_LBUTTON);
         f.SendAt(f.Insp, WM_LBUTTONUP, button, 0);
       }},
      {"an expanding double click",
       [](CustomizeDragFixture& f, POINT, POINT caption) {
         f.SendAt(f.Insp, WM_LBUTTONDOWN, caption, MK_LBUTTON);
         f.SendAt(f.Insp, WM_LBUTTONUP, caption, 0);
         f.SendAt(f.Insp, WM_LBUTTONDBLCLK, caption, MK_LBUTTON);
         f.SendAt(f.Insp, WM_LBUTTONUP, caption, 0);
       }},
      {"a press the focus left",
       [](CustomizeDragFixture& f, POINT, POINT caption) {
         f.SendAt(f.Insp, WM_LBUTTONDOWN, caption, MK_LBUTTON);
         ASSERT_EQ(isNodeDown, f.Insp->State());
         f.Window()->RowsList()->SetFocus();
         EXPECT_EQ(isNormal, f.Insp->State());
         f.SendAt(f.Insp, WM_LBUTTONUP, caption, 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const bool expanded = parent->Node()->Expanded();
    c.Press(*this, buttonOf(), CaptionOf(parent));
    Pump();
    EXPECT_EQ(nullptr, Insp->DragNode());
    EXPECT_EQ(Window()->tsRows, Window()->PageControl->ActivePage());
    EXPECT_EQ(std::string(c.What) != "a press the focus left", parent->Node()->Expanded() != expanded);
    EXPECT_TRUE(hiddensPicture == dragHiddenOntoTheList()) << "the picture shows Hidden";
    EXPECT_TRUE(parent->Visible()) << "the row only pressed is still shown";
    EXPECT_TRUE(child->Visible());
    EXPECT_FALSE(hidden->Visible());
    EXPECT_EQ((std::vector<std::wstring>{L"Hidden"}), ItemsOf(rows));
    parent->SetVisible(true);
  }
  EXPECT_EQ(0, Errors);
}

TEST_F(CustomizeDragFixture, EscGivesUpAPendingDragFromAList) {
  Text(L"hidden")->SetVisible(false);
  Insp->ShowCustomizeForm();
  Pump();
  TdxInspectorCustomizingListBox* rows = Window()->RowsList();
  const POINT start = PressItem(rows, 0);
  EXPECT_EQ(0, rows->DragItemIndex());
  testsupport::PressKey(VK_ESCAPE);
  EXPECT_EQ(-1, rows->DragItemIndex());
  MoveInList(rows, POINT{start.x + 10, start.y});
  EXPECT_FALSE(Insp->Dragging());
  SendAt(rows, WM_LBUTTONUP, rows->ScreenToClient(start), 0);
}

// Rows a program frees while the window is open, hidden ones too, leave the
// lists; Delete destroys the category the user picked, and never another one
// through items filled before rows came or went.
TEST_F(CustomizeDragFixture, FreedHiddenRowsLeaveTheListsAndDeleteTakesThePickedCategory) {
  std::map<std::wstring, TdxInspectorTextRow*> rows;
  for (const wchar_t* name : {L"Shown", L"Alpha", L"Beta", L"Gamma", L"Hidden1", L"Hidden2"}) rows[name] = Text(name);
  for (const wchar_t* name : {L"Alpha", L"Beta", L"Gamma"}) rows[name]->SetIsCategory(true);
  for (const wchar_t* name : {L"Alpha", L"Beta", L"Gamma", L"Hidden1", L"Hidden2"}) rows[name]->SetVisible(false);
  Insp->ShowCustomizeForm();
  Pump();
  TdxInspectorCustomizingListBox* categories = Window()->CategoriesList();
  delete rows[L"Alpha"];
  delete rows[L"Hidden1"];
  Pump();
  EXPECT_EQ((std::vector<std::wstring>{L"Beta", L"Gamma"}), ItemsOf(categories));
  EXPECT_EQ((std::vector<std::wstring>{L"Hidden2"}), ItemsOf(Window()->RowsList()));
  auto captions = [this] {
    std::vector<std::wstring> left;
    for (int i = 0; i < Insp->TotalRowCount(); ++i) left.push_back(Insp->Rows(i)->Caption());
    return left;
  };
  auto userClicks = [](POINT screen) {
    testsupport::WaitOutDoubleClick();
    testsupport::ClickAt(screen);
    testsupport::Settle();
    Pump();
  };
  auto itemOf = [&categories](const wchar_t* text) {
    for (int i = 0; i < categories->Items().Count(); ++i)
      if (categories->Items().Get(i) == text) return i;
    return -1;
  };
  auto deleteButton = [this] {
    return Window()->BDelete->ClientToScreen(POINT{Window()->BDelete->Width() / 2, Window()->BDelete->Height() / 2});
  };
  SendMessageW(Window()->Handle(), WM_DXINSPECTOR_SELECTPAGE, 1, 0);
  Pump();
  const int beta = itemOf(L"Beta");
  ASSERT_GE(beta, 0);
  userClicks(ListScreenPoint(categories, beta));
  ASSERT_EQ(beta, categories->ItemIndex());
  userClicks(deleteButton());
  EXPECT_EQ((std::vector<std::wstring>{L"Shown", L"Gamma", L"Hidden2"}), captions());
  EXPECT_EQ((std::vector<std::wstring>{L"Gamma"}), ItemsOf(categories));
  // "Gamma" picked; a program frees the row before it and presses Delete before the lists are rebuilt.
  userClicks(ListScreenPoint(categories, 0));
  ASSERT_EQ(0, categories->ItemIndex());
  delete rows[L"Shown"];
  Window()->BDelete->Click();
  EXPECT_EQ((std::vector<std::wstring>{L"Gamma", L"Hidden2"}), captions()) << "another row destroyed";
  EXPECT_EQ((std::vector<std::wstring>{L"Gamma"}), ItemsOf(categories));
  EXPECT_EQ(0, categories->RowIndexOf(0));
}

// Plays the user of the modal "New Category" dialog from a timer: types a caption and presses OK.
BOOL CALLBACK FindNewCategory(HWND window, LPARAM found) {
  wchar_t caption[32]{};
  GetWindowTextW(window, caption, 32);
  if (std::wstring(caption) != L"New Category" || !IsWindowVisible(window)) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

void CALLBACK AnswerNewCategory(HWND, UINT, UINT_PTR id, DWORD) {
  HWND dialog = nullptr;  // this thread's, whatever other programs show
  EnumThreadWindows(GetCurrentThreadId(), &FindNewCategory, reinterpret_cast<LPARAM>(&dialog));
  if (!dialog) return;
  KillTimer(nullptr, id);
  HWND edit = nullptr, ok = nullptr;
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t text[32]{}, cls[64]{};
    GetWindowTextW(child, text, 32);
    GetClassNameW(child, cls, 64);
    if (std::wstring(text) == L"OK") ok = child;
    if (std::wstring(cls).find(L"Edit") != std::wstring::npos) edit = child;
  }
  if (edit) SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"Pins"));
  if (ok) SendMessageW(ok, BM_CLICK, 0, 0);
}

TEST_F(CustomizeFixture, NewCategoryOkAddsAHiddenCategorySelectedInItsList) {
  Text(L"Shown");
  Insp->ShowCustomizeForm();
  Pump();
  Window()->PageControl->SetActivePage(Window()->tsCategories);
  const UINT_PTR timer = SetTimer(nullptr, 0, 50, &AnswerNewCategory);
  SendMessageW(Window()->BNew->Handle(), BM_CLICK, 0, 0);
  KillTimer(nullptr, timer);
  TdxInspectorRow* added = Insp->Rows(Insp->TotalRowCount() - 1);
  EXPECT_EQ(L"Pins", added->Caption());
  EXPECT_TRUE(added->IsCategory());
  EXPECT_FALSE(added->Visible());
  EXPECT_EQ((std::vector<std::wstring>{L"Pins"}), ItemsOf(Window()->CategoriesList()));
  EXPECT_EQ(0, Window()->CategoriesList()->ItemIndex());
  EXPECT_TRUE(Window()->BDelete->Enabled());
  EXPECT_EQ(0, Errors);
}

TEST_F(CustomizeFixture, NewCategoryNeedsACaptionAndIsCentredOnItsOwner) {
  std::unique_ptr<TdxInspectorCustomizeNew> dialog(CreateComponent<TdxInspectorCustomizeNew>(nullptr));
  EXPECT_EQ(L"New Category", dialog->Caption());
  dialog->ECaptionChange(nullptr);
  EXPECT_FALSE(dialog->BOK->Enabled());
  dialog->ECaption->SetCaption(L"Pins");
  EXPECT_TRUE(dialog->BOK->Enabled());
  EXPECT_EQ(L"Pins", dialog->ECaption->Text());
  dialog->ECaption->SetCaption(L"");
  EXPECT_FALSE(dialog->BOK->Enabled());
  EXPECT_EQ(mrOk, dialog->BOK->ModalResult());
  EXPECT_TRUE(dialog->BCancel->Cancel());
  Form->SetBounds(100, 100, 400, 300);
  dialog->CentreOn(Form.get());
  EXPECT_EQ(100 + (400 - dialog->Width()) / 2, dialog->Left());
  EXPECT_EQ(100 + (300 - dialog->Height()) / 2, dialog->Top());
  Form->SetBounds(0, 0, 20, 20);
  dialog->CentreOn(Form.get());
  EXPECT_EQ(0, dialog->Left());
  EXPECT_EQ(0, dialog->Top());
}


// The user of a "New Category" dialog that the program's timer (a step run once the dialog
// shows) interrupts: the user then types "Pins" and presses Enter. It plays from a thread timer
// inside the dialog's modal loop; a dialog still open after a few seconds is closed, so a test
// that goes wrong cannot hang.
struct TInterruptedNewCategory {
  std::function<void()> Meanwhile;
  bool StepRan = false, Typed = false, GaveUp = false;
  int Ticks = 0;
  bool Busy = false;

  static TInterruptedNewCategory*& Current() {
    static TInterruptedNewCategory* current = nullptr;
    return current;
  }
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    TInterruptedNewCategory* hand = Current();
    // The program's step may run messages: a tick inside it waits.
    if (!hand || hand->Busy || hand->GaveUp) return;
    hand->Busy = true;
    hand->Step();
    hand->Busy = false;
  }
  void Step() {
    HWND dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), &FindNewCategory, reinterpret_cast<LPARAM>(&dialog));
    if (++Ticks > 100) {
      GaveUp = true;
      if (dialog) PostMessageW(dialog, WM_CLOSE, 0, 0);
      return;
    }
    if (!dialog) return;
    if (!StepRan) {
      StepRan = true;
      Meanwhile();
      return;
    }
    if (Typed) return;
    HWND edit = nullptr;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      wchar_t cls[64]{};
      GetClassNameW(child, cls, 64);
      if (std::wstring(cls).find(L"Edit") != std::wstring::npos) edit = child;
    }
    if (!edit) return;
    if (GetForegroundWindow() != dialog || GetFocus() != edit) {
      SetForegroundWindow(dialog);
      SetFocus(edit);
      return;
    }
    // The keys are the dialog loop's to handle.
    testsupport::TInputLeftToLoop left;
    testsupport::TypeText(L"Pins");
    testsupport::PressKey(VK_RETURN);
    Typed = true;
  }
};

// While the dialog shows, the program turns customizing off, closes or hides the window, or frees
// the inspector. The confirmed dialog then touches nothing freed: a category is made only while
// the window and its inspector both live (a hidden window still has its inspector).
TEST_F(CustomizeFixture, NewCategoryConfirmedAfterTheWindowOrInspectorWentMeanwhileTouchesNothingFreed) {
  enum class TStep { CustomizingOff, WindowClosed, WindowHidden, InspectorFreed, HiddenThenInspectorFreed };
  struct TCase {
    TStep Step;
    const char* Name;
    bool RowMade;
  };
  const TCase cases[] = {
      {TStep::CustomizingOff, "customizing turned off", false},
      {TStep::WindowClosed, "window closed", false},
      {TStep::WindowHidden, "window hidden", true},
      {TStep::InspectorFreed, "inspector freed", false},
      {TStep::HiddenThenInspectorFreed, "window hidden, then the inspector freed", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    testsupport::TFreedObjectWatch watch;
    auto* insp = CreateComponent<testsupport::TGuarded<TRowInspector>>(Form.get());
    insp->SetParent(Form.get());
    insp->SetBounds(200, 0, 180, 180);
    Pump();
    TComponentRef<TRowInspector> alive;
    alive = insp;
    insp->SetCustomization(true);
    auto* window = static_cast<TdxInspectorCustomizeForm*>(insp->CustomizeForm());
    ASSERT_NE(nullptr, window);
    window->PageControl->SetActivePage(window->tsCategories);
    Pump();
    TComponentRef<TdxInspectorCustomizeForm> windowAlive;
    windowAlive = window;

    TInterruptedNewCategory hand;
    hand.Meanwhile = [&] {
      switch (c.Step) {
        case TStep::CustomizingOff: insp->SetCustomization(false); break;
        case TStep::WindowClosed: window->Close(); break;
        case TStep::WindowHidden: window->Hide(); break;
        case TStep::InspectorFreed: delete insp; break;
        case TStep::HiddenThenInspectorFreed:
          window->Hide();
          delete insp;
          break;
      }
    };
    TInterruptedNewCategory::Current() = &hand;
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, &TInterruptedNewCategory::Tick);
    testsupport::ClickAt(window->BNew->ClientToScreen(POINT{window->BNew->Width() / 2, window->BNew->Height() / 2}));
    testsupport::PumpUntil([&] { return hand.Typed || hand.GaveUp; }, 8000);
    KillTimer(nullptr, timer);
    TInterruptedNewCategory::Current() = nullptr;
    testsupport::Settle();
    Pump();

    EXPECT_TRUE(hand.StepRan);
    EXPECT_TRUE(hand.Typed) << "the dialog never took the user's keys";
    EXPECT_FALSE(hand.GaveUp);
    EXPECT_EQ(0, watch.Touches());
    EXPECT_EQ(0, Errors);
    if (TRowInspector* living = alive.Get()) {
      const bool made = living->TotalRowCount() == 1 && living->Rows(0)->Caption() == L"Pins" &&
                        living->Rows(0)->IsCategory() && !living->Rows(0)->Visible();
      EXPECT_EQ(c.RowMade, made);
      EXPECT_EQ(c.RowMade ? 1 : 0, living->TotalRowCount());
    } else {
      EXPECT_FALSE(c.RowMade);
    }
    // A hidden window is nobody's any more.
    EXPECT_EQ(c.Step == TStep::WindowHidden || c.Step == TStep::HiddenThenInspectorFreed, windowAlive.Get() != nullptr);
    delete windowAlive.Get();
    delete alive.Get();
    Pump();
  }
}

// A program's OnShowCustomizeForm turns customizing off again: the window goes once its
// showing is over, and customizing can be turned on again afterwards.
TEST_F(CustomizeFixture, TurningCustomizingOffWhileTheWindowShowsClosesItAfterTheShow) {
  Text(L"hidden")->SetVisible(false);
  int shows = 0, hides = 0;
  Insp->OnShowCustomizeForm = [this, &shows](TObject*) {
    if (shows++ == 0) Insp->SetCustomization(false);
  };
  Insp->OnHideCustomizeForm = [&hides](TObject*) { ++hides; };
  Insp->SetCustomization(true);
  Pump();
  EXPECT_FALSE(Insp->Customization());
  EXPECT_EQ(nullptr, Window());
  EXPECT_EQ(1, hides);
  Insp->SetCustomization(true);
  Pump();
  ASSERT_NE(nullptr, Window());
  EXPECT_TRUE(IsWindowVisible(Window()->Handle()));
  EXPECT_EQ(2, shows);
  EXPECT_EQ(0, Errors);
  Insp->OnShowCustomizeForm = nullptr;
  Insp->OnHideCustomizeForm = nullptr;
}

BOOL CALLBACK CountCustomizeWindows(HWND window, LPARAM count) {
  wchar_t caption[32]{};
  GetWindowTextW(window, caption, 32);
  if (std::wstring(caption) == L"Customize") ++*reinterpret_cast<int*>(count);
  return TRUE;
}

int CustomizeWindowsOfThisThread() {
  int count = 0;
  EnumThreadWindows(GetCurrentThreadId(), &CountCustomizeWindows, reinterpret_cast<LPARAM>(&count));
  return count;
}

// An inspector without a window parent cannot place the window beside itself: the call raises,
// and neither the window nor customizing stays behind.
TEST(InspectorCustomizeAlone, ShowingTheWindowOfAnInspectorWithoutAParentRaisesAndLeavesNothing) {
  std::unique_ptr<TRowInspector> insp(CreateComponent<TRowInspector>(nullptr));
  const int before = CustomizeWindowsOfThisThread();
  EXPECT_ANY_THROW(insp->SetCustomization(true));
  EXPECT_FALSE(insp->Customization());
  EXPECT_EQ(nullptr, insp->CustomizeForm());
  Pump();
  EXPECT_EQ(before, CustomizeWindowsOfThisThread());
  // Given a parent, the same inspector customizes.
  std::unique_ptr<TForm> form(CreateComponent<TForm>(nullptr, kCreateNew));
  insp->SetParent(form.get());
  form->Show();
  insp->SetCustomization(true);
  EXPECT_TRUE(insp->Customization());
  insp->SetCustomization(false);
  Pump();
  EXPECT_EQ(before, CustomizeWindowsOfThisThread());
  insp->SetParent(nullptr);
}

}  // namespace
}  // namespace inspector_test
