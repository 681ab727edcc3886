// The in-place editor protocol over a stand-in host: keys pressed through the
// input queue; characters, the wheel and the dialog code sent to the editor's
// handlers by hand.
#include "support/VariantValues.h"
#include "Application.h"
#include "FlatSB.h"
#include "InplaceTest.h"
#include "Streams.h"
#include "support/FormSwitch.h"
#include "support/RealInput.h"

#include <algorithm>
#include <climits>

using namespace tvk;
namespace inplace_test {

namespace {

// A text-class editor that records what the protocol lets through.
class ProbeEdit : public TdxInplaceEdit {
public:
  explicit ProbeEdit(TComponent* owner) : TdxInplaceEdit(owner) {}
  const TdxInplaceEditClass& EditClass() const override { return TdxInplaceTextEditClass::Instance(); }
  void ActivateEdit() override { ++Activations; }
  bool WantTabs() override { return Tabs; }
  void MarkStored(TdxEditStoredValues values) { FStoredValues |= values; }
  int Activations = 0;
  bool Tabs = false;
  std::vector<wchar_t> Passed;  // characters that reach the editor's own handling
  std::vector<WORD> OwnKeys;    // keys that reach the editor's own handling

protected:
  void KeyPress(wchar_t& key) override {
    TdxInplaceEdit::KeyPress(key);
    if (key) Passed.push_back(key);
  }
};

struct Protocol : HostFixture {
  ProbeEdit* Edit = nullptr;
  std::vector<std::exception_ptr> Errors;

  void SetUp() override {
    HostFixture::SetUp();
    Edit = new ProbeEdit(Host);
    Edit->SetParent(Host);
    Edit->OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
      if (key != VK_SHIFT && key != VK_CONTROL && key != VK_MENU) Edit->OwnKeys.push_back(key);
    };
    Host->Editor = Edit;
    Form->HandleNeeded();
    Application().OnException = [this](TObject*, const std::exception_ptr& e) { Errors.push_back(e); };
  }
  void TearDown() override { Application().OnException = nullptr; }
  // The user's key on the editor holding the focus, through the input queue,
  // with the modifiers Hold chose held down.
  void Focus() {
    if (GetFocus() != Edit->Handle()) {
      Form->Show();
      ASSERT_TRUE(testsupport::TakeKeyboard(Edit->Handle()));
    }
  }
  void Key(WORD key) {
    Focus();
    for (WORD m : Held) testsupport::KeyDown(m);
    testsupport::PressKey(key);
    for (WORD m : Held) testsupport::KeyUp(m);
  }
  // A character sent by hand to the editor's character handler (control
  // characters and characters no key of the keyboard gives among them).
  void Char(wchar_t c) { SendMessageW(Edit->Handle(), WM_CHAR, c, 1); }
  // Holds Shift (and Ctrl) down with the keys that follow.
  void Hold(bool shift, bool ctrl) {
    Held.clear();
    if (shift) Held.push_back(VK_SHIFT);
    if (ctrl) Held.push_back(VK_CONTROL);
  }
  std::vector<WORD> Held;
  testsupport::TUserHand Hand;
  bool CharPending() {
    MSG m{};
    return PeekMessageW(&m, Edit->Handle(), WM_CHAR, WM_CHAR, PM_REMOVE) != FALSE;
  }
};

RECT WindowRectInParent(TWinControl& c) { return c.BoundsRect(); }

}  // namespace

TEST_F(Protocol, MoveLaysTheWindowOverTheCellWithATwoPixelMargin) {
  Edit->Move(RECT{10, 10, 10, 30});  // empty: nothing
  EXPECT_FALSE(Edit->IsVisible());
  EXPECT_EQ(0, Edit->Activations);
  Edit->Move(RECT{10, 10, 110, 30});
  RECT r = WindowRectInParent(*Edit);
  EXPECT_EQ(8, r.left);
  EXPECT_EQ(8, r.top);
  EXPECT_EQ(112, r.right);
  EXPECT_EQ(32, r.bottom);
  EXPECT_TRUE(Edit->IsVisible());
  EXPECT_TRUE(GetWindowLongW(Edit->Handle(), GWL_STYLE) & WS_VISIBLE);
  EXPECT_EQ(1, Edit->Activations);
  Edit->Move(RECT{10, 30, 110, 50});  // already visible: no second activation
  EXPECT_EQ(1, Edit->Activations);

  Edit->Hide();
  EXPECT_FALSE(Edit->IsVisible());
  EXPECT_FALSE(GetWindowLongW(Edit->Handle(), GWL_STYLE) & WS_VISIBLE);
  RECT w{};
  GetWindowRect(Edit->Handle(), &w);
  EXPECT_TRUE(IsRectEmpty(&w));

  Edit->LockActivate();
  Edit->Move(RECT{0, 0, 100, 20});
  Edit->UnLockActivate();
  EXPECT_TRUE(Edit->IsVisible());
  EXPECT_EQ(1, Edit->Activations);
}

// A cell reaching the ends of the int range gives the widest editor there
// is, never a sliver or a wrapped place; so does a button wider than any.
TEST_F(Protocol, MoveAndCheckWidthClampACellAtTheEndsOfTheRange) {
  struct MoveCase {
    const char* Name;
    RECT Loc;
    int Left, Top, Width, Height;
  };
  for (const MoveCase& c : {MoveCase{"whole range", {INT_MIN, 0, INT_MAX, 20}, INT_MIN, -2, kMaxSize, 24},
                            MoveCase{"right at INT_MAX", {0, 0, INT_MAX, 20}, -2, -2, kMaxSize, 24},
                            MoveCase{"left at INT_MIN", {INT_MIN, 0, 100, 20}, INT_MIN, -2, kMaxSize, 24},
                            MoveCase{"tall", {0, INT_MIN, 100, INT_MAX}, -2, INT_MIN, 104, kMaxSize}}) {
    SCOPED_TRACE(c.Name);
    Edit->Move(c.Loc);
    // The system keeps a window's place and size within 16 bits; the editor
    // reads them back from its window.
    auto onScreen = [](int v) { return std::clamp(v, -32768, 32767); };
    EXPECT_EQ(onScreen(c.Left), Edit->Left());
    EXPECT_EQ(onScreen(c.Top), Edit->Top());
    EXPECT_EQ(onScreen(c.Width), Edit->Width());
    EXPECT_EQ(onScreen(c.Height), Edit->Height());
    Edit->Hide();
  }
  Edit->SetBounds(0, 0, 50, 20);
  struct WidthCase {
    int Button, Width;
  };
  for (const WidthCase c : {WidthCase{10, 50}, WidthCase{31, 51}, WidthCase{kMaxSize, kMaxSize},
                            WidthCase{INT_MAX - 19, kMaxSize}, WidthCase{INT_MAX, kMaxSize}, WidthCase{INT_MIN, 50}})
    EXPECT_EQ(c.Width, Edit->CheckWidth(c.Button)) << c.Button;
}

TEST_F(Protocol, NavigationKeysGoToTheHostAndNoFurther) {
  Host->EditCell(1);
  for (WORD key : {VK_TAB, VK_RETURN, VK_ESCAPE, VK_PRIOR, VK_NEXT, VK_UP, VK_DOWN, VK_INSERT}) Key(key);
  EXPECT_EQ((std::vector<WORD>{VK_TAB, VK_RETURN, VK_ESCAPE, VK_PRIOR, VK_NEXT, VK_UP, VK_DOWN, VK_INSERT}),
            Host->KeysDown);
  EXPECT_TRUE(Edit->OwnKeys.empty());
  Key('A');
  EXPECT_EQ((std::vector<WORD>{'A'}), Edit->OwnKeys);
}

TEST_F(Protocol, ReadOnlyHostDropsDeleteAndShiftInsertButNotCopy) {
  Host->EditCell(0);
  Host->EditModify = false;
  Key(VK_DELETE);
  Hold(true, false);
  Key(VK_INSERT);
  Hold(false, true);
  Key('C');
  EXPECT_EQ((std::vector<WORD>{'C'}), Edit->OwnKeys);
  EXPECT_TRUE(Host->KeysDown.empty());
  Host->EditModify = true;
  Hold(false, false);
  Key(VK_DELETE);
  EXPECT_EQ((std::vector<WORD>{'C', VK_DELETE}), Edit->OwnKeys);
}

TEST_F(Protocol, ARefusingHostRefusesEveryCharacterAlsoAbove255) {
  Host->EditCell(0);
  Host->AcceptKey = false;
  Host->EditModify = false;
  for (wchar_t c : {L'a', L'\x00E9', L'\x0436', L'\x4E2D'}) Char(c);
  EXPECT_TRUE(Edit->Passed.empty());
  EXPECT_EQ(4u, Host->CharsSeen.size());  // the host saw each first
  Host->AcceptKey = true;
  Host->EditModify = true;
  Char(L'\x0436');
  Char(L'\x1B');  // Escape never passes
  EXPECT_EQ((std::vector<wchar_t>{L'\x0436'}), Edit->Passed);
}

// The key handler's own test: the character a key's translation leaves
// pending is posted by hand ahead of the key, sent by hand too, so the test
// sees whether the handler takes it along.
TEST_F(Protocol, EnterAndTabTakeTheirPendingCharacterAlongInTheKeyHandler) {
  Host->EditCell(0);
  const auto keyDown = [&](WORD key) { SendMessageW(Edit->Handle(), WM_KEYDOWN, key, 1); };
  PostMessageW(Edit->Handle(), WM_CHAR, L'\r', 1);
  keyDown(VK_RETURN);
  EXPECT_FALSE(CharPending());
  PostMessageW(Edit->Handle(), WM_CHAR, L'\t', 1);
  keyDown(VK_TAB);
  EXPECT_FALSE(CharPending());
  Edit->Tabs = true;
  PostMessageW(Edit->Handle(), WM_CHAR, L'\t', 1);
  keyDown(VK_TAB);
  EXPECT_TRUE(CharPending());
  Char(L'\t');
  EXPECT_EQ((std::vector<wchar_t>{L'\t'}), Edit->Passed);
}

TEST_F(Protocol, BlockedKeysAreDroppedBeforeAnyHandling) {
  Host->EditCell(0);
  Host->KeyBlocked = true;
  Key(VK_DOWN);
  Char(L'x');
  EXPECT_TRUE(Host->KeysDown.empty());
  EXPECT_TRUE(Host->CharsSeen.empty());
}

TEST_F(Protocol, DialogCodeAsksTheHostForTabs) {
  Host->EditCell(0);
  LRESULT code = SendMessageW(Edit->Handle(), WM_GETDLGCODE, 0, 0);
  EXPECT_TRUE(code & DLGC_WANTALLKEYS);
  EXPECT_TRUE(code & DLGC_WANTCHARS);
  EXPECT_FALSE(code & DLGC_WANTTAB);
  Host->WantTabsAnswer = true;
  EXPECT_TRUE(SendMessageW(Edit->Handle(), WM_GETDLGCODE, 0, 0) & DLGC_WANTTAB);
}

TEST_F(Protocol, EscapeRestoresTheEntrySnapshotAndReachesTheHost) {
  Host->EditCell(2);
  Focus();
  Edit->SetTextValue(L"changed");
  Edit->SetEditModified(true);
  Edit->OnValidate = [](TObject*, WideString&, bool& accept) { accept = false; };
  Key(VK_ESCAPE);
  EXPECT_EQ(L"gamma", Edit->GetEditValue());
  EXPECT_FALSE(Edit->GetEditModified());
  EXPECT_EQ((std::vector<WORD>{VK_ESCAPE}), Host->KeysDown);
  EXPECT_TRUE(Errors.empty());
}

TEST_F(Protocol, RefusedValidationStopsTheKeyAndReachesTheApplicationsHandler) {
  Host->EditCell(2);
  Focus();
  Edit->SetTextValue(L"bad");
  Edit->SetEditModified(true);
  WideString shown;
  Edit->OnValidate = [&](TObject*, WideString& text, bool& accept) {
    shown = text;
    accept = false;
  };
  Key(VK_DOWN);
  EXPECT_TRUE(Host->KeysDown.empty());
  ASSERT_EQ(1u, Errors.size());
  try {
    std::rethrow_exception(Errors[0]);
  } catch (const EdxEditInvalidInput& e) {
    EXPECT_EQ(L"Invalid input value. Use escape key to abandon changes", e.Message());
  } catch (...) {
    ADD_FAILURE() << "another error";
  }
  EXPECT_EQ(L"Invalid input value. Use escape key to abandon changes", shown);
}

TEST_F(Protocol, LeavingARefusingEditorKeepsTheFocusAndTheErrorGoesToTheHandler) {
  auto* other = new TWinControl(Form.get());
  other->SetParent(Form.get());
  other->SetBounds(150, 0, 40, 20);
  Form->Show();
  Host->EditCell(2);
  SetFocus(Edit->Handle());
  ASSERT_EQ(Edit, Form->FocusedControl());
  Edit->SetTextValue(L"bad");
  Edit->SetEditModified(true);
  Edit->OnValidate = [](TObject*, WideString&, bool& accept) { accept = false; };
  SetFocus(other->Handle());
  EXPECT_EQ(Edit->Handle(), GetFocus());
  EXPECT_EQ(Edit, Form->FocusedControl());
  ASSERT_EQ(1u, Errors.size());
  EXPECT_THROW(std::rethrow_exception(Errors[0]), EdxEditInvalidInput);
  Edit->OnValidate = nullptr;
  SetFocus(other->Handle());
  EXPECT_EQ(other->Handle(), GetFocus());
  EXPECT_EQ(other, Form->FocusedControl());
  EXPECT_EQ(1u, Errors.size());
}

TEST_F(Protocol, ARefusingEditorValidatesNothingWhenItsFormIsLeftAndComesBack) {
  testsupport::TUserHand hand;
  Form->Show();
  SetForegroundWindow(Form->Handle());
  ASSERT_TRUE(testsupport::PumpUntil([this] { return GetActiveWindow() == Form->Handle(); }));
  Host->EditCell(2);
  SetFocus(Edit->Handle());
  ASSERT_EQ(Edit, Form->FocusedControl());
  Edit->SetTextValue(L"bad");
  Edit->SetEditModified(true);
  int validations = 0;
  Edit->OnValidate = [&](TObject*, WideString&, bool& accept) {
    ++validations;
    accept = false;
  };
  std::size_t errorsAway = 0;
  ASSERT_TRUE(testsupport::SwitchAwayAndBack(*Form, POINT{250, 250}, [&] { errorsAway = Errors.size(); }));
  EXPECT_EQ(0u, errorsAway) << "another form active";
  EXPECT_EQ(0, validations);
  EXPECT_TRUE(Errors.empty()) << "back in the editor's form";
  EXPECT_EQ(Edit->Handle(), GetFocus());
  EXPECT_EQ(L"bad", Edit->GetEditValue());
}

TEST_F(Protocol, TheCursorOverTheClientIsTheEditorClasssOwn) {
  auto* plain = new TdxInplaceEdit(Host);  // not an edit class: an arrow unless it names a cursor
  plain->SetParent(Host);
  plain->SetBounds(0, 100, 60, 20);
  struct Row {
    TCursor Cursor;
    const wchar_t* Expected;
  };
  const Row rows[] = {{crDefault, IDC_ARROW}, {crHandPoint, IDC_HAND}, {crIBeam, IDC_IBEAM}};
  for (const Row& row : rows) {
    plain->SetCursor(row.Cursor);
    SetCursor(nullptr);
    EXPECT_EQ(1, SendMessageW(plain->Handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(plain->Handle()),
                              MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)));
    EXPECT_EQ(LoadCursorW(nullptr, row.Expected), GetCursor()) << row.Cursor;
  }
}

TEST_F(Protocol, TheWheelOverTheEditorScrollsTheHostByTheSystemsLines) {
  Mouse().WheelScrollLinesOverride = 2;
  Form->Show();
  Host->EditCell(1);
  ASSERT_TRUE(testsupport::TakeKeyboard(Edit->Handle()));
  testsupport::MoveMouseTo(Edit->ClientToScreen(POINT{3, 3}));
  testsupport::TurnWheel(1);
  testsupport::TurnWheel(-1);
  Mouse().WheelScrollLinesOverride.reset();
  EXPECT_EQ((std::vector<int>{-2, 2}), Host->LineScrolls);
}

// The system's "one screen at a time" setting: the wheel over the host or
// over its editor scrolls the host a page in the wheel's direction, and no
// count of lines reaches the host.
TEST_F(Protocol, TheWheelWithThePageSettingScrollsTheHostAPage) {
  struct TOverrideEnd {
    ~TOverrideEnd() { Mouse().WheelScrollLinesOverride.reset(); }
  } overrideEnd;
  Mouse().WheelScrollLinesOverride = static_cast<int>(WHEEL_PAGESCROLL);
  Form->Show();
  Host->EditCell(1);
  std::vector<WPARAM> codes;
  TWindowSubclass hook;
  hook.Install(Host->Handle(), [&](TMessage& m) {
    if (m.Msg == WM_VSCROLL) codes.push_back(LOWORD(m.WParam));
    return false;
  });
  for (bool overEditor : {false, true}) {
    SCOPED_TRACE(overEditor ? "over the editor" : "over the host");
    codes.clear();
    Host->LineScrolls.clear();
    ASSERT_TRUE(testsupport::TakeKeyboard(overEditor ? Edit->Handle() : Host->Handle()));
    testsupport::MoveMouseTo(overEditor ? Edit->ClientToScreen(POINT{3, 3}) : Host->ClientToScreen(POINT{50, 150}));
    testsupport::TurnWheel(-1);
    testsupport::TurnWheel(1);
    EXPECT_EQ((std::vector<WPARAM>{SB_PAGEDOWN, SB_PAGEUP}), codes);
    EXPECT_EQ(std::vector<int>{}, Host->LineScrolls) << "no count of lines reaches the host";
  }
}

TEST_F(Protocol, HostScrollBarsAreSetAndReadThroughTheFlatBinding) {
  Host->SetScrollBarStyle(TScrollBarStyle::ssFlat);
  SCROLLINFO info{sizeof info, SIF_ALL, 0, 100, 10, 30, 0};
  EXPECT_EQ(30, Host->SetFlatScrollInfo(SB_VERT, info, false));
  SCROLLINFO back{sizeof back, SIF_ALL, 0, 0, 0, 0, 0};
  Host->GetFlatScrollInfo(SB_VERT, back);
  EXPECT_EQ(100, back.nMax);
  EXPECT_EQ(10u, back.nPage);
  EXPECT_EQ(30, back.nPos);
  // A library without flat bars: the plain functions stand in.
  const TFlatScrollBarApi plain = BindFlatScrollBars(GetModuleHandleW(L"kernel32.dll"));
  EXPECT_FALSE(plain.Flat);
  EXPECT_TRUE(BindFlatScrollBars(GetModuleHandleW(L"comctl32.dll")).Flat);
  info.nPos = 55;
  EXPECT_EQ(55, plain.FlatSB_SetScrollInfo(Host->Handle(), SB_VERT, &info, FALSE));
  EXPECT_EQ(55, GetScrollPos(Host->Handle(), SB_VERT));
  EXPECT_FALSE(plain.InitializeFlatSB(Host->Handle()));
}

TEST_F(Protocol, StoredValuesAndHeightStreamAndReadBack) {
  Edit->SetAlignment(TAlignment::taRightJustify);
  Edit->MarkStored(Bit(svDisplayFormat));
  Edit->SetHeight(33);
  TMemoryStream stream;
  WriteBinaryProperties(*Edit, stream);
  stream.SetPosition(0);
  auto* copy = new ProbeEdit(Host);
  ReadBinaryProperties(*copy, stream);
  EXPECT_EQ(Bit(svAlignment) | Bit(svDisplayFormat), copy->StoredValues());
  EXPECT_EQ(33, copy->Height());
  // Nothing stored writes no "StoredValues".
  auto* plain = new ProbeEdit(Host);
  TMemoryStream empty;
  WriteBinaryProperties(*plain, empty);
  empty.SetPosition(0);
  auto names = BinaryPropertyNames(empty);
  EXPECT_EQ(std::find(names.begin(), names.end(), L"StoredValues"), names.end());
}

// One pending message of the named window goes; another window's and other
// messages stay. No window (which the system reads as every window) and WM_NULL
// (whose range 0..0 it reads as every message) remove nothing.
TEST_F(Protocol, OnlyThePendingMessageOfTheNamedWindowGoes) {
  HWND edit = Edit->Handle(), host = Host->Handle();
  // Whether W has M with Wp pending; takes every M of W out.
  const auto pending = [](HWND w, UINT m, WPARAM wp) {
    MSG msg{};
    bool found = false;
    while (PeekMessageW(&msg, w, m, m, PM_REMOVE)) found = found || msg.wParam == wp;
    return found;
  };
  const struct {
    const char* What;
    bool NoWindow;
    UINT Message;
    bool EditCharGoes;
  } cases[] = {{"the edit's WM_CHAR", false, WM_CHAR, true},
               {"no window", true, WM_CHAR, false},
               {"WM_NULL", false, WM_NULL, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    PostMessageW(edit, WM_CHAR, 'a', 0);
    PostMessageW(edit, WM_USER + 5, 1, 0);
    PostMessageW(host, WM_CHAR, 'b', 0);
    RemovePendingMessage(c.NoWindow ? nullptr : edit, c.Message);
    EXPECT_EQ(!c.EditCharGoes, pending(edit, WM_CHAR, 'a'));
    EXPECT_TRUE(pending(edit, WM_USER + 5, 1)) << "the edit's other message stays";
    EXPECT_TRUE(pending(host, WM_CHAR, 'b')) << "another window's message stays";
  }
}

TEST_F(Protocol, TheHostPaintsTheOtherCellsWithoutAWindow) {
  Host->EditCell(1);
  TBitmap b;
  MakeBitmap(b, 100, 100, clWhite);
  Host->PaintCells(b.Canvas().Handle());
  EXPECT_TRUE(HasInk(b, RECT{1, 1, 99, 19}, RGB(255, 255, 255)));    // cell 0
  EXPECT_FALSE(HasInk(b, RECT{0, 20, 100, 40}, RGB(255, 255, 255)));  // the edited cell is left alone
  EXPECT_EQ(RGB(0, 0, 0), Pixel(b, 50, 41));                          // cell 2's single border
  Host->CloseEditor();
  EXPECT_FALSE(Edit->IsVisible());
  EXPECT_EQ(L"beta", tvk::VarToStr(Host->Cells[1]));
}

TEST_F(Protocol, RefreshingDefaultsKeepsOnlyWhatWasSetExplicitly) {
  Edit->ApplyReadOnly(true);  // a derived value, not a setting
  Edit->RefreshDefaults();
  EXPECT_FALSE(Edit->ReadOnly());
  Edit->SetReadOnly(true);
  Edit->RefreshDefaults();
  EXPECT_TRUE(Edit->ReadOnly());
}

TEST_F(Protocol, TheQuestionsOfButtonsAndCtrlFollowTheHostAndTheKeyboard) {
  EXPECT_FALSE(Edit->IsQuickButtonClick());
  Host->ShowButtonAlways = true;
  EXPECT_TRUE(Edit->IsQuickButtonClick());
  EXPECT_FALSE(Edit->IsNeededRedraw());
  struct Case {
    bool Ctrl, Alt, CtrlOnly;
  };
  Form->Show();
  Host->EditCell(0);
  ASSERT_TRUE(testsupport::TakeKeyboard(Edit->Handle()));
  for (const Case c : {Case{false, false, false}, Case{true, false, true}, Case{true, true, false}}) {
    if (c.Ctrl) testsupport::KeyDown(VK_CONTROL);
    if (c.Alt) testsupport::KeyDown(VK_MENU);
    EXPECT_EQ(c.CtrlOnly, Edit->IsCtrlOnlyDown()) << c.Ctrl << c.Alt;
    if (c.Alt) testsupport::KeyUp(VK_MENU);
    if (c.Ctrl) testsupport::KeyUp(VK_CONTROL);
  }
}

}  // namespace inplace_test
