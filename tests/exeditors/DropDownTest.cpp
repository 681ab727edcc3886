// The drop-down editor's buttons and pop-up protocol, and the button editor.
#include "ExEditorsTest.h"
#include "Streams.h"
#include "Panels.h"
#include "dxDropDownEdit.h"
#include "dxImageEdit.h"
#include "dxPopupEdits.h"
#include "support/HintMouse.h"
#include "support/RealInput.h"

using namespace tvk;
namespace exeditors_test {
using namespace inplace_test;

namespace {

// A pop-up that records the messages the editor hands it.
class RecordingPopup : public TCustomControl {
public:
  // The pop-up and the editor share one owner (see ProbeDropDown), so the window does not belong
  // to the editor that shows it.
  explicit RecordingPopup(TComponent* owner) : TCustomControl(owner) {}
  std::vector<std::pair<UINT, WPARAM>> Received;

protected:
  // The base class fills the parameters first and these lines then overwrite them. The result is a
  // top-level window with no parent, so the host cannot clip it, and the tool-window style keeps
  // it off the taskbar.
  void CreateParams(TCreateParams& params) override {
    TCustomControl::CreateParams(params);
    params.Style = WS_POPUP;
    params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
    params.WndParent = nullptr;
  }
  // Messages are noted in order of arrival and then handled as usual, so recording changes nothing
  // in the window's behaviour. Any other message passes through unrecorded.
  void WndProc(TMessage& message) override {
    if (message.Msg == WM_KEYDOWN || message.Msg == WM_SYSKEYDOWN || message.Msg == WM_CHAR ||
        message.Msg == WM_VSCROLL)
      Received.emplace_back(message.Msg, message.WParam);
    TCustomControl::WndProc(message);
  }
};

// A drop-down editor whose pop-up is a recording window.
class ProbeDropDown : public TdxInplaceDropDownEdit {
public:
  explicit ProbeDropDown(TComponent* owner) : TdxInplaceDropDownEdit(owner), Popup(new RecordingPopup(owner)) {}
  RecordingPopup* Popup;
  int DropDowns = 0;
  // One entry for each real closing, holding the accept flag it was closed with.
  std::vector<bool> CloseUps;

  // The call is counted before the guard, so DropDowns also counts calls made while the list is
  // already open. FListVisible is set last, once the window is placed and shown.
  void DropDown() override {
    ++DropDowns;
    if (FListVisible) return;
    FActiveList = Popup;
    Popup->SetBounds(0, 0, 60, 40);
    PlacePopup(Popup, true);
    // SWP_NOACTIVATE leaves the keyboard focus in the editor. The key tests depend on that: keys
    // must arrive at the editor first and be handed on to the list.
    SetWindowPos(Popup->Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    FListVisible = true;
  }
  // Closing a closed list does nothing and records nothing, so tests can compare CloseUps exactly.
  // The window is only hidden and serves again at the next DropDown.
  void CloseUp(bool accept) override {
    if (!FListVisible) return;
    ShowWindow(Popup->Handle(), SW_HIDE);
    FListVisible = false;
    CloseUps.push_back(accept);
  }
};

// Fixture for tests that need a live host and form. Start puts an editor into cell 1, and the
// static helpers turn the editor's computed layout into points the mouse can be sent to.
struct DropDowns : HostFixture {
  void SetUp() override {
    HostFixture::SetUp();
    FailOnException();
  }
  // The application object outlives the test, so its exception handler is taken off here rather
  // than left for the next test.
  void TearDown() override { tvk::Application().OnException = nullptr; }
  template <class Edit>
  Edit* Start(Edit* edit) {
    // The host must know its editor before EditCell opens it, and the form is shown first so that
    // the editor has a visible window. The pointer comes back with its own type, so callers can
    // create and start an editor in one expression.
    edit->SetParent(Host);
    Host->Editor = edit;
    Form->Show();
    Host->EditCell(1);
    return edit;
  }
  // The screen point at window point P of the editor.
  static POINT ScreenPoint(TWinControl* edit, POINT p) {
    RECT w{};
    GetWindowRect(edit->Handle(), &w);
    return POINT{w.left + p.x, w.top + p.y};
  }
  // Mouse messages carry screen points as two signed 16-bit halves. The casts keep negative
  // coordinates intact, as found on a monitor left of or above the main one.
  static LPARAM At(POINT screen) { return MAKELPARAM(static_cast<short>(screen.x), static_cast<short>(screen.y)); }
  // Where the editor's buttons lie, in its window.
  static std::array<RECT, kMaxEditButtons> ButtonRects(TdxInplaceDropDownEdit& edit) {
    // The order counts: CalcViewInfo lays out the buttons in the view data and fills vi, and
    // CalcButtonRects then needs both. The cast holds because the editor is a drop-down editor or
    // descends from one.
    auto vd = edit.CreateViewData(false);
    TdxEditViewInfo vi;
    edit.EditClass().CalcViewInfo(*vd, false, vi);
    std::array<RECT, kMaxEditButtons> rects{};
    TdxInplaceDropDownEditClass::CalcButtonRects(static_cast<TdxDropDownEditViewData&>(*vd), vi, rects);
    return rects;
  }
};

// The laid-out widths of a cell's buttons.
std::vector<int> ButtonWidths(TdxEditViewData& vd, const TdxInplaceEditClass& editClass) {
  TdxEditViewInfo vi;
  // The widths are read from the view data, not from vi, but they are settled only by this call.
  // Reading them before it would miss the style and glyph set by the test.
  editClass.CalcViewInfo(vd, false, vi);
  auto& data = static_cast<TdxDropDownEditViewData&>(vd);
  std::vector<int> widths;
  for (int i = 0; i < data.ButtonCount; ++i) widths.push_back(data.Buttons[static_cast<std::size_t>(i)].Width);
  return widths;
}

}  // namespace

TEST(DropDownButtons, DefaultWidthFollowsTheStyleAndTheGlyph) {
  // Without a glyph the width follows the system's scroll bar, so the expected value is read at
  // run time. With a glyph it is the glyph's width plus an allowance for the style: 16 + 4 for
  // bts3D, 16 + 3 for btsFlat and btsSimple, 16 + 2 for btsHotFlat.
  const int scroll = GetSystemMetrics(SM_CXVSCROLL);
  struct Case {
    TdxEditButtonViewStyle Style;
    int GlyphWidth;  // 0: no glyph
    int Width;
  } const cases[] = {
      {bts3D, 0, scroll},      {btsFlat, 0, scroll - 1}, {btsSimple, 0, scroll - 1}, {btsHotFlat, 0, scroll},
      {bts3D, 16, 20},         {btsFlat, 16, 19},        {btsSimple, 16, 19},        {btsHotFlat, 16, 18},
  };
  const auto& cls = TdxInplaceDropDownEditClass::Instance();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "style " << c.Style << " glyph " << c.GlyphWidth);
    TBitmap glyph;
    MakeBitmap(glyph, c.GlyphWidth, 10, clRed);
    auto vd = CellViewData(cls, RECT{0, 0, 120, 24}, c.Style);
    static_cast<TdxDropDownEditViewData&>(*vd).ButtonGlyph = c.GlyphWidth ? &glyph : nullptr;
    EXPECT_EQ(std::vector<int>{c.Width}, ButtonWidths(*vd, cls));
    TdxEditViewInfo vi;
    cls.CalcViewInfo(*vd, false, vi);
    // The 2 is the margin kept at the cell's edge even without a border. With the 16-pixel glyph
    // and bts3D the text ends at 120 - 2 - 20 = 98.
    EXPECT_EQ(120 - 2 - c.Width, vi.ClientBounds.right);  // the button comes off the text's right side
  }
}

TEST(DropDownButtons, ButtonOnlyStretchesTheLastVisibleButtonOverTheText) {
  TComponent owner(nullptr);
  TdxInplaceEditButtons buttons(&owner, CollectionItemClassOf<TdxEditButton>());
  buttons.Add()->SetWidth(20);
  buttons.Add()->SetWidth(30);
  const auto& cls = TdxInplaceButtonEditClass::Instance();
  // The margin takes 2 pixels from each side: 104 - 4 = 100.
  auto vd = CellViewData(cls, RECT{0, 0, 104, 24}, bts3D);  // a 100-pixel client area
  auto& data = static_cast<TdxButtonEditViewData&>(*vd);
  data.EditButtons = &buttons;
  data.ButtonOnly = true;
  // Button 0 keeps its 20 pixels and the last one grows from 30 to 80, so that together they fill
  // the 100 pixels and leave the text no width.
  EXPECT_EQ((std::vector<int>{20, 80}), ButtonWidths(*vd, cls));
  TdxEditViewInfo vi;
  cls.CalcViewInfo(*vd, false, vi);
  EXPECT_EQ(vi.ClientBounds.left, vi.ClientBounds.right);
  std::array<RECT, kMaxEditButtons> rects{};
  TdxInplaceDropDownEditClass::CalcButtonRects(data, vi, rects);
  // Traced through: button 0 runs from 2 to 22 and button 1 from 22 to 102, without a gap or an
  // overlap.
  EXPECT_EQ(2, rects[0].left);   // button 0 next to the (empty) text
  EXPECT_EQ(102, rects[1].right);  // the last one outermost
  EXPECT_EQ(rects[0].right, rects[1].left);

  // With both hidden there is no last visible button to stretch, so ButtonOnly yields no buttons
  // at all.
  buttons.GetItem(0)->SetVisible(false);
  buttons.GetItem(1)->SetVisible(false);
  EXPECT_TRUE(ButtonWidths(*vd, cls).empty());
}

TEST(DropDownButtons, ANinthButtonIsRefusedBeforeItJoins) {
  TComponent owner(nullptr);
  TdxEditButtons buttons(&owner, CollectionItemClassOf<TdxEditButton>());
  // Fills the collection to its limit, so that the next Add is the first one too many.
  for (int i = 0; i < kMaxEditButtons; ++i) buttons.Add();
  try {
    buttons.Add();
    FAIL() << "a ninth button was added";
  } catch (const Exception& e) {
    EXPECT_EQ(L"Too many buttons ( >= 8)", e.Message());
  }
  // The count must still be the limit: the exception has to come before the item is inserted, or a
  // caller that catches it would be left with an oversized collection.
  EXPECT_EQ(kMaxEditButtons, buttons.Count());
}

TEST(DropDownButtons, TheOneRemainingButtonBecomesTheDefault) {
  TComponent owner(nullptr);
  TdxEditButtons buttons(&owner, CollectionItemClassOf<TdxEditButton>());
  TdxEditButton* first = buttons.Add();
  EXPECT_TRUE(first->Default());  // alone
  TdxEditButton* second = buttons.Add();
  second->SetDefault(true);
  EXPECT_FALSE(first->Default());  // one default at a time
  // The second button gives up the default before it is deleted, so the first one becomes the
  // default by being the only one left, not by inheriting the mark from the deleted one.
  second->SetDefault(false);
  buttons.Delete(1);
  EXPECT_TRUE(first->Default());
  EXPECT_EQ(0, buttons.GetVisibleIndex(0));
  first->SetVisible(false);
  // A hidden button has no place among the visible ones. With none visible, both index lookups
  // answer -1 and the item lookup answers null, so callers must check before using the result.
  EXPECT_EQ(-1, buttons.GetVisibleIndex(0));
  EXPECT_EQ(-1, buttons.GetAbsoluteIndex(0));
  EXPECT_EQ(nullptr, buttons.GetVisibleItem(0));
}

TEST_F(DropDowns, HideInactiveButtonsGiveTheirWidthToTheTextUntilTheMouseComes) {
  auto* edit = new TdxInplaceDropDownEdit(Host);  // not focused: selected only by the mouse
  edit->SetBounds(0, 0, 100, 24);
  edit->Style().SetButtonTransparence(ebtHideInactive);
  // Builds fresh view data at each call, so every measurement reflects the style and selection of
  // that moment.
  auto textWidth = [&] {
    auto vd = edit->CreateViewData(false);
    TdxEditViewInfo vi;
    edit->EditClass().CalcViewInfo(*vd, false, vi);
    return vi.ClientBounds.right - vi.ClientBounds.left;
  };
  // The width with the button hidden is the baseline. Selecting the editor must take exactly one
  // default button width from it, and deselecting must give it back.
  const int hidden = textWidth();
  edit->SetSelected(true);
  EXPECT_EQ(hidden - GetSystemMetrics(SM_CXVSCROLL), textWidth());
  edit->SetSelected(false);
  EXPECT_EQ(hidden, textWidth());
  // Under ebtHideAlways the selection no longer matters: the text keeps the full width even while
  // the editor is selected.
  edit->Style().SetButtonTransparence(ebtHideAlways);
  edit->SetSelected(true);
  EXPECT_EQ(hidden, textWidth());
}

TEST_F(DropDowns, HotAndPressedButtonsFollowTheMouseAndAReleaseAwayClicksNothing) {
  auto* edit = Start(new TdxInplaceButtonEdit(Host));
  edit->Buttons().Add();  // button 1 is outermost, button 0 left of it
  std::vector<int> clicks;
  edit->FOnButtonClick = [&](TObject*, int index) { clicks.push_back(index); };
  const std::array<RECT, kMaxEditButtons> rects = ButtonRects(*edit);
  const POINT over0 = ScreenPoint(edit, POINT{rects[0].left + 2, rects[0].top + 2});
  const POINT over1 = ScreenPoint(edit, POINT{rects[1].left + 2, rects[1].top + 2});
  const POINT text = ScreenPoint(edit, POINT{4, 4});

  testsupport::TUserHand hand;
  using testsupport::MoveMouseTo;
  // The button area answers as border, not as client area, so Windows reports the mouse there
  // through non-client messages.
  EXPECT_EQ(HTBORDER, SendMessageW(edit->Handle(), WM_NCHITTEST, 0, At(over0)));
  MoveMouseTo(over0);
  EXPECT_EQ(0, edit->ActiveButton());
  testsupport::MouseDown();
  EXPECT_EQ(0, edit->PressedButton());
  // The capture lets the editor hear of the release even when the mouse has left its window.
  EXPECT_EQ(edit->Handle(), GetCapture());
  MoveMouseTo(over1);
  EXPECT_EQ(-1, edit->ActiveButton());  // another button never gets hot while one is pressed
  // Coming back to the pressed button before the release is what makes this a click. The next
  // press, on button 1, is released over the text and adds none.
  MoveMouseTo(over0);
  testsupport::MouseUp();
  EXPECT_EQ(std::vector<int>{0}, clicks);
  EXPECT_EQ(-1, edit->PressedButton());
  EXPECT_NE(edit->Handle(), GetCapture());

  MoveMouseTo(over1);
  // Without the wait this press could count as the second half of a double click with the one
  // before.
  testsupport::WaitOutDoubleClick();
  testsupport::MouseDown();
  EXPECT_EQ(1, edit->PressedButton());
  MoveMouseTo(text);  // the mouse left the buttons
  EXPECT_EQ(-1, edit->ActiveButton());
  testsupport::MouseUp();
  EXPECT_EQ(std::vector<int>{0}, clicks);

  // A quick second click on a button is a second press.
  MoveMouseTo(over1);
  testsupport::WaitOutDoubleClick();
  testsupport::Click();
  EXPECT_EQ((std::vector<int>{0, 1}), clicks);
  // No wait here on purpose: the press falls within the double-click time of the click just made,
  // and must still press the button and click it on release.
  testsupport::MouseDown();
  EXPECT_EQ(1, edit->PressedButton());
  testsupport::MouseUp();
  EXPECT_EQ((std::vector<int>{0, 1, 1}), clicks);
}

// The user's two quick clicks on an editor's button are two clicks of it.
TEST_F(DropDowns, AQuickSecondClickOnAButtonClicksItAgain) {
  auto* edit = Start(new TdxInplaceButtonEdit(Host));
  std::vector<int> clicks;
  edit->FOnButtonClick = [&](TObject*, int index) { clicks.push_back(index); };
  const std::array<RECT, kMaxEditButtons> rects = ButtonRects(*edit);
  const POINT middle{(rects[0].left + rects[0].right) / 2, (rects[0].top + rects[0].bottom) / 2};
  {
    testsupport::TUserHand hand;
    ASSERT_TRUE(testsupport::ClickTwiceQuicklyAt(ScreenPoint(edit, middle)));
  }
  EXPECT_EQ((std::vector<int>{0, 0}), clicks);
  // After the pair of clicks nothing may stay pressed and the capture must be given back, or the
  // editor would go on taking the mouse.
  EXPECT_EQ(-1, edit->PressedButton());
  EXPECT_NE(edit->Handle(), GetCapture());
}

TEST_F(DropDowns, DroppingDownWaitsForTheCurrentMessageAndKeysReachTheOpenList) {
  testsupport::TUserHand hand;
  auto* edit = Start(new ProbeDropDown(Host));
  ASSERT_TRUE(testsupport::TakeKeyboard(edit->Handle()));
  edit->Style().SetBorderStyle(xbsNone);
  edit->SetDroppedDown(true);
  EXPECT_FALSE(edit->DroppedDown());  // posted
  EXPECT_EQ(0, edit->DropDowns);
  EXPECT_EQ(0, HintShowAnswer(*edit));  // closed: hints show
  MSG posted{};
  // Only the opening message is taken from the queue and dispatched, so whatever else is pending
  // cannot be the cause of the opening checked next.
  ASSERT_TRUE(PeekMessageW(&posted, edit->Handle(), WM_DROPDOWNPOPUP, WM_DROPDOWNPOPUP, PM_REMOVE));
  DispatchMessageW(&posted);
  EXPECT_EQ(1, edit->DropDowns);
  ASSERT_TRUE(edit->DroppedDown());
  EXPECT_NE(0, HintShowAnswer(*edit));  // open: no hint over the list

  // Placed under the cell, overlapping the editor's last pixel row (no border).
  RECT editRect{}, popupRect{};
  GetWindowRect(edit->Handle(), &editRect);
  GetWindowRect(edit->Popup->Handle(), &popupRect);
  EXPECT_EQ(editRect.bottom - 1, popupRect.top);
  // The list is inset by 2 pixels on each side, hence the editor's width less 4. The probe asked
  // for only 60, so the width comes from PlacePopup.
  EXPECT_EQ(editRect.left + 2, popupRect.left);
  EXPECT_EQ(editRect.right - editRect.left - 4, popupRect.right - popupRect.left);  // widened to the editor

  // Forgets the keys from before the opening, so that an empty list later speaks only for keys
  // pressed since.
  Host->KeysDown.clear();
  testsupport::PressKey(VK_DOWN);
  testsupport::PressKey(VK_NEXT);
  EXPECT_EQ((std::vector<std::pair<UINT, WPARAM>>{{WM_KEYDOWN, VK_DOWN}, {WM_KEYDOWN, VK_NEXT}}),
            edit->Popup->Received);
  EXPECT_TRUE(Host->KeysDown.empty());  // the host does not move while the list is open
  testsupport::MoveMouseTo(ScreenPoint(edit, POINT{4, 4}));
  testsupport::TurnWheel(1);
  // A wheel turn over the editor reaches the list as a line scroll. Only the last message is
  // compared, so the test does not depend on how many lines a notch scrolls.
  EXPECT_EQ((std::pair<UINT, WPARAM>{WM_VSCROLL, SB_LINEUP}), edit->Popup->Received.back());

  testsupport::PressKey(VK_RETURN);
  // Enter closes the list with accept set and, as the last check of this test shows, is not passed
  // on to the host.
  EXPECT_EQ(std::vector<bool>{true}, edit->CloseUps);
  EXPECT_FALSE(edit->DroppedDown());
  EXPECT_EQ(0, HintShowAnswer(*edit));
  testsupport::PressKey(VK_DOWN, {VK_MENU});  // Alt+Down opens at once
  EXPECT_TRUE(edit->DroppedDown());
  // Alt+F4 with the list open reaches the form, not the list: the key handler's
  // own case, sent by hand (a real Alt+F4 would close the test's form).
  edit->Popup->Received.clear();
  // Bit 29 of the key message's lParam is the context code: it says that Alt is held.
  SendMessageW(edit->Handle(), WM_SYSKEYDOWN, VK_F4, 1 << 29);
  EXPECT_TRUE(edit->Popup->Received.empty());
  MSG close{};
  // The command is removed from the form's queue without being dispatched, so the form stays open
  // for the rest of the test.
  const bool closing = PeekMessageW(&close, Form->Handle(), WM_SYSCOMMAND, WM_SYSCOMMAND, PM_REMOVE) != FALSE;
  // The system uses the low four bits of WM_SYSCOMMAND's wParam itself, so they are masked off
  // before the comparison.
  EXPECT_TRUE(closing && (close.wParam & 0xFFF0) == SC_CLOSE);
  testsupport::PressKey(VK_F4);
  // F4 closes an open list with accept set, just as Enter did.
  EXPECT_EQ((std::vector<bool>{true, true}), edit->CloseUps);
  EXPECT_TRUE(Host->KeysDown.empty());
}

TEST_F(DropDowns, AClosedEditorShowsItsHintUnderTheMouseAndAnOpenOneNone) {
  testsupport::TUserHand hand;
  hint_test::TestHintPauses pauses(30, 10);
  auto* edit = Start(new ProbeDropDown(Host));
  // The part before the bar is the short hint, the one shown beside the mouse. The part after it
  // must not appear there.
  edit->SetHint(L"Pick one|Opens the list");
  edit->SetShowHint(true);
  // Keeps the form above other windows, so that the mouse really lies over the editor and not over
  // something covering it.
  SetWindowPos(Form->Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ASSERT_TRUE(testsupport::TakeKeyboard(edit->Handle()));
  hint_test::MoveMouseOnto(*edit, POINT{5, 5});
  EXPECT_EQ(L"Pick one", hint_test::WaitForHint());
  testsupport::PressKey(VK_DOWN, {VK_MENU});  // Alt+Down opens at once
  ASSERT_TRUE(edit->DroppedDown());
  EXPECT_EQ(nullptr, ActiveHintWindow()) << "the key hid it";
  // The mouse moves by one pixel to give the hint a new reason to appear. As hints come with a
  // delay, messages run for a while before their absence is checked.
  hint_test::MoveMouseOnto(*edit, POINT{6, 5});
  hint_test::PumpFor(200);
  EXPECT_EQ(L"", hint_test::ShownHint());
  testsupport::PressKey(VK_RETURN);
  EXPECT_FALSE(edit->DroppedDown());
}

TEST_F(DropDowns, HidingTheEditorClosesItsPopupAndAClosedPopupClearsTheOpenFlag) {
  auto* edit = Start(new ProbeDropDown(Host));
  // Called directly, so the list opens at once without the posted message.
  edit->DropDown();
  ASSERT_TRUE(edit->ListVisible());
  PostMessageW(edit->Handle(), WM_POPUPCLOSED, 0, 0);
  PumpMessages();
  EXPECT_FALSE(edit->ListVisible());
  // This opening works only because the flag was cleared above: the probe's DropDown returns early
  // while FListVisible is set.
  edit->DropDown();
  edit->Hide();
  EXPECT_FALSE(edit->ListVisible());
  MSG m{};
  // Hiding the editor also posts a WM_CLOSE to the pop-up. It is taken from the queue here and not
  // dispatched, so the pop-up is not closed by it.
  EXPECT_TRUE(PeekMessageW(&m, edit->Popup->Handle(), WM_CLOSE, WM_CLOSE, PM_REMOVE));
}

TEST_F(DropDowns, TheClickKeyClicksTheDefaultButtonOnlyWhenTheEditorMayChange) {
  testsupport::TUserHand hand;
  for (bool readOnly : {false, true}) {
    SCOPED_TRACE(readOnly ? "read-only" : "editable");
    auto* edit = new TdxInplaceButtonEdit(Host);
    Start(edit);
    edit->SetReadOnly(readOnly);
    int clicks = 0;
    edit->FOnButtonClick = [&](TObject*, int) { ++clicks; };
    ASSERT_TRUE(testsupport::TakeKeyboard(edit->Handle()));
    // Cleared just before the key, so the search below can find only an Enter passed on by this
    // press.
    Host->KeysDown.clear();
    testsupport::PressKey(VK_RETURN, {VK_CONTROL});
    EXPECT_EQ(readOnly ? 0 : 1, clicks);
    // Refused, the key goes on to the host as any Enter does.
    EXPECT_EQ(readOnly, std::find(Host->KeysDown.begin(), Host->KeysDown.end(), VK_RETURN) != Host->KeysDown.end());
    // The host ends the edit while the editor still exists, and only then is it deleted. Clearing
    // Host->Editor afterwards leaves the host no pointer to the freed editor.
    Host->CloseEditor();
    delete edit;
    Host->Editor = nullptr;
  }
}

TEST_F(DropDowns, ExistButtonsKeepsAnEditorSavedWithoutButtonsButtonless) {
  for (int saved : {0, 2}) {
    SCOPED_TRACE(saved);
    TdxInplaceButtonEdit source(nullptr);
    source.Buttons().Clear();
    for (int i = 0; i < saved; ++i) source.Buttons().Add();
    TMemoryStream stream;
    WriteBinaryProperties(source, stream);
    // Writing leaves the position at the end of the stream, so it must go back to the start before
    // reading.
    stream.SetPosition(0);
    TdxInplaceButtonEdit target(nullptr);  // made with its one button
    ReadBinaryProperties(target, stream);
    target.Loaded();
    // The target starts with one button. A source without any must take it away, while a source
    // with two leaves the target with one: what is checked is whether buttons exist, not how many
    // were saved.
    EXPECT_EQ(saved == 0 ? 0 : 1, target.Buttons().Count());
  }
}

// Pixels of the three kinds under each button style: a 20 x 20 button at the right of a 60 x 20 cell.
TEST(DropDownPainting, ArrowDotsAndGlyphStandWhereTheLayoutPutsThem) {
  const COLORREF text = GetSysColor(COLOR_BTNTEXT);
  TBitmap glyph;
  MakeBitmap(glyph, 6, 6, clRed);
  SetPixel(glyph.Canvas().Handle(), 0, 5, RGB(0, 255, 0));  // bottom-left: the transparent colour
  for (TdxEditButtonViewStyle style : {bts3D, btsFlat, btsSimple, btsHotFlat}) {
    for (TdxEditButtonKind kind : {bkDown, bkEllipsis, bkGlyph}) {
      SCOPED_TRACE(testing::Message() << "style " << style << " kind " << kind);
      // Each combination draws on a fresh white canvas, so pixels from the one before cannot
      // satisfy a check.
      TBitmap canvas;
      MakeBitmap(canvas, 60, 20, clWhite);
      auto vd = CellViewData(TdxInplaceDropDownEditClass::Instance(), RECT{0, 0, 60, 20}, style);
      auto& data = static_cast<TdxDropDownEditViewData&>(*vd);
      TdxEditButtonInfo button;
      button.Kind = kind;
      button.Width = 20;
      button.Glyph = &glyph;
      RECT r{40, 0, 60, 20};
      TdxInplaceDropDownEditClass::DrawEditButton(canvas.Canvas().Handle(), r, data, button, false, false);
      // Works out the area left inside each style's frame. For bts3D it is 42..58 by 2..18, for
      // btsFlat and btsSimple 42..59 by 1..19, and for btsHotFlat 41..59 by 1..19.
      RECT inner = r;
      if (style == bts3D) InflateRect(&inner, -2, -2);
      if (style == btsFlat) { inner.left += 2; inner.top += 1; inner.right -= 1; inner.bottom -= 1; }
      if (style == btsSimple) { inner.left += 2; inner.top += 1; inner.right -= 1; inner.bottom -= 1; }
      if (style == btsHotFlat) InflateRect(&inner, -1, -1);
      const int w = inner.right - inner.left, cx = (inner.left + inner.right) / 2;
      if (kind == bkDown) {
        // The arrow's base is half the inner width, made odd so that it narrows to a single tip
        // pixel. For bts3D, 16 / 2 = 8 becomes 9, so the top row runs from x 45 to 53 at y 8 and
        // the tip is at 49, 12.
        int h = w / 2;
        if (h % 2 == 0) ++h;
        const int x = (inner.left + inner.right - h) / 2;
        const int y = (inner.top + inner.bottom - h / 2) / 2 - ((inner.bottom - inner.top) & 1);
        EXPECT_EQ(text, Pixel(canvas, x, y));          // the top row's ends
        EXPECT_EQ(text, Pixel(canvas, x + h - 1, y));
        EXPECT_EQ(text, Pixel(canvas, x + h / 2, y + h / 2));  // the tip
        // The lower left corner of the arrow's box must be background, which tells a triangle
        // pointing down from a filled block.
        EXPECT_NE(text, Pixel(canvas, x, y + h / 2));
      } else if (kind == bkEllipsis) {
        // The sum is compared before the choice is made: 20 or 21 is at least 16, so the dots are
        // 2 pixels wide in every style here. For bts3D they start at x 45, 49 and 53 and y 9.
        const int s = 20 + (style == btsFlat || style == btsSimple ? 1 : 0) >= 16 ? 2 : 1;
        const int x = (inner.left + inner.right - s) / 2;
        const int y = (inner.top + inner.bottom - s / 2) / 2 - ((inner.bottom - inner.top) & 1);
        for (int dx : {-2 * s, 0, 2 * s}) EXPECT_EQ(text, Pixel(canvas, x + dx + s - 1, y + s - 1));
        EXPECT_NE(text, Pixel(canvas, x + s, y));  // the gap between two dots
      } else {
        EXPECT_EQ(RGB(255, 0, 0), Pixel(canvas, cx, (inner.top + inner.bottom) / 2));
        // The 6 x 6 glyph is centred in the inner area. For bts3D it starts at 47, 7, which puts
        // its transparent corner at 47, 12.
        const int gx = inner.left + (w - 6) / 2, gy = inner.top + (inner.bottom - inner.top - 6) / 2;
        EXPECT_NE(RGB(0, 255, 0), Pixel(canvas, gx, gy + 5));  // the transparent corner shows the background
      }
      EXPECT_EQ(RGB(255, 255, 255), Pixel(canvas, 39, 10));  // nothing beyond the button
    }
  }
}

TEST_F(DropDowns, AHostClickOnTheButtonAreaPressesTheButtonAndDropsDown) {
  auto* edit = Start(new ProbeDropDown(Host));
  const std::array<RECT, kMaxEditButtons> rects = ButtonRects(*edit);
  // The button's middle in the host's coordinates: the editor lies over cell 1.
  const RECT cell = Host->CellRect(1);
  // The editor's window starts 2 pixels left of and above the cell's rectangle, so a point in the
  // window becomes a host point by adding the cell's corner less 2.
  const POINT inHost{cell.left - 2 + (rects[0].left + rects[0].right) / 2, cell.top - 2 + rects[0].top + 3};
  edit->MouseButtonClick(inHost.x, inHost.y);
  EXPECT_EQ(0, edit->ActiveButton());
  EXPECT_EQ(0, edit->PressedButton());
  MSG posted{};
  // The press only posts the opening. Removing the message keeps the list closed and leaves the
  // queue empty of it, so the last check can find only one posted by the click on the text.
  EXPECT_TRUE(PeekMessageW(&posted, edit->Handle(), WM_DROPDOWNPOPUP, WM_DROPDOWNPOPUP, PM_REMOVE));
  SendMessageW(edit->Handle(), WM_LBUTTONUP, 0, 0);  // the host's click ends: its release sent by hand
  EXPECT_EQ(-1, edit->PressedButton());
  // A click on the text is no button's.
  edit->MouseButtonClick(cell.left + 3, cell.top + 3);
  EXPECT_EQ(-1, edit->PressedButton());
  EXPECT_FALSE(PeekMessageW(&posted, edit->Handle(), WM_DROPDOWNPOPUP, WM_DROPDOWNPOPUP, PM_REMOVE));
}

// The user opens an editor's list and presses beside it, where nothing takes
// the focus: the form's empty area (either button), the host's empty area and
// a panel. Each press closes the list and the editor keeps the focus. A click
// in the list still chooses its item.
TEST_F(DropDowns, APressBesideTheEditorClosesItsListAndAClickInTheListChooses) {
  testsupport::TUserHand hand;
  auto* panel = new TPanel(Form.get());
  panel->SetParent(Form.get());
  panel->SetBounds(150, 150, 100, 60);
  auto* image = new TdxInplaceImageEdit(Host);
  for (const wchar_t* value : {L"1", L"2", L"3"}) image->Values().Add(value);
  auto* pick = new TdxInplacePickEdit(Host);
  for (const wchar_t* item : {L"Apple", L"Apricot", L"Banana"}) pick->Items().Add(item);
  struct Case {
    TdxInplaceDropDownEdit* Edit;
    TCustomListBox& List;
    std::vector<Variant> Cells;
    // Differs from the value in cell 1, where the edit starts, so the final comparison cannot pass
    // unless the click really chose something.
    const wchar_t* Chosen;  // by a click on the third item
  } cases[] = {
      {image, image->PopupListBox(), {L"1", L"2"}, L"3"},
      {pick, pick->PickList(), {L"Apple", L"Apricot"}, L"Banana"},
  };
  Form->Show();
  for (Case& c : cases) {
    SCOPED_TRACE(UTF8Encode(c.Edit->ClassName()));
    c.Edit->SetParent(Host);
    Host->Editor = c.Edit;
    Host->Cells = c.Cells;
    Host->EditCell(1);
    ASSERT_TRUE(testsupport::TakeKeyboard(c.Edit->Handle()));
    const struct {
      const char* Where;
      POINT Screen;
      testsupport::TInputButton Button;
    } presses[] = {
        {"the form's empty area", Form->ClientToScreen(POINT{200, 60}), testsupport::TInputButton::Left},
        {"the form's empty area, right button", Form->ClientToScreen(POINT{200, 60}), testsupport::TInputButton::Right},
        {"the host's empty area", Host->ClientToScreen(POINT{50, 170}), testsupport::TInputButton::Left},
        {"a panel", panel->ClientToScreen(POINT{50, 30}), testsupport::TInputButton::Left},
    };
    for (const auto& press : presses) {
      testsupport::PressKey(VK_F4);
      ASSERT_TRUE(c.Edit->ListVisible()) << press.Where;
      testsupport::ClickAt(press.Screen, press.Button);
      EXPECT_FALSE(c.Edit->ListVisible()) << press.Where;
      EXPECT_FALSE(IsWindowVisible(c.List.Handle())) << press.Where;
      // The places pressed take no focus themselves, so the list has to close because of the
      // press, not because the editor lost the focus.
      EXPECT_EQ(c.Edit->Handle(), GetFocus()) << press.Where;
      // Ensures a closed list even if a check above failed. F4 also closes an open list, so one
      // left open would turn the next press's opening into a closing.
      c.Edit->CloseUp(false);
    }
    testsupport::PressKey(VK_F4);
    ASSERT_TRUE(c.Edit->ListVisible());
    // Index 2 is the third item. The click goes to its middle, converted from the list's own
    // coordinates to the screen.
    const RECT item = c.List.ItemRect(2);
    testsupport::ClickAt(c.List.ClientToScreen(POINT{(item.left + item.right) / 2, (item.top + item.bottom) / 2}));
    EXPECT_FALSE(c.Edit->ListVisible());
    EXPECT_EQ(c.Chosen, c.Edit->GetEditValue());
    EXPECT_EQ(c.Edit->Handle(), GetFocus());
    // Ends this edit so that the host is free for the next case's editor.
    Host->CloseEditor();
  }
}

// The user clicks the button editor's button. Its OnButtonClick comes first;
// a handler of it that closes the editor (its host ending the edit, perhaps
// to edit another cell with it) ends the click there: the opening's events
// that follow it come only while the editor stays open.
TEST_F(DropDowns, AButtonClickWhoseHandlerClosesTheEditorRaisesNoOpening) {
  testsupport::TUserHand hand;
  auto* edit = Start(new TdxInplaceButtonEdit(Host));
  std::vector<std::string> heard;
  // Both handlers write to one list, so the comparison checks the order of the events as well as
  // their presence.
  edit->FOnEditButtonClick = [&heard](TObject*) { heard.push_back("OnEditButtonClick"); };
  edit->FOnDropDown = [&heard](TObject*) { heard.push_back("OnDropDown"); };
  struct Case {
    const char* Name;
    std::function<void()> Handler;
    std::vector<std::string> Heard;
  } const cases[] = {
      {"the handler keeps the editor", [] {}, {"OnEditButtonClick", "OnDropDown"}},
      {"the handler closes the editor", [this] { Host->CloseEditor(); }, {}},
      {"the handler edits another cell",
       [this] {
         Host->CloseEditor();
         // The same editor is open again when the handler returns, so finding it open is not
         // enough to go on: the click belonged to the edit that ended, and still no opening events
         // may follow.
         Host->EditCell(0);
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    heard.clear();
    // Start has already opened cell 1 for the first case. Later passes begin closed, because each
    // one ends with CloseEditor, and must open it again.
    if (Host->EditingCell < 0) Host->EditCell(1);
    edit->FOnButtonClick = [&c](TObject*, int) { c.Handler(); };
    const RECT button = ButtonRects(*edit)[0];
    // Each pass clicks the same spot, so without the wait two passes could merge into a double
    // click.
    testsupport::WaitOutDoubleClick();
    testsupport::ClickAt(ScreenPoint(edit, POINT{(button.left + button.right) / 2, (button.top + button.bottom) / 2}));
    // Runs whatever the click posted before comparing, so an event that comes late is still heard.
    PumpMessages();
    EXPECT_EQ(c.Heard, heard);
    Host->CloseEditor();
  }
}

}  // namespace exeditors_test
