// The editor's automatic size around its anchors (right-anchored and
// centred, odd widths) and within its size constraints, the anchors'
// streaming and scaling, its hints, the
// drag kind reaching the inner control, the key-up chain, and what the view
// data asks of the editor: the focus look, hot tracking, the button holding
// the capture, buttons the editor paints itself, a custom background, and
// the rest of what only the editor knows, row by row.
#include "ActnList.h"
#include "Application.h"
#include "Convert.h"
#include "CustomEditTest.h"
#include "Streams.h"
#include "support/ApplicationErrors.h"
#include "support/RealInput.h"

using namespace tvk;

namespace laf_editors_test {

namespace {

// An editor whose width follows its buttons, anchored on X.
class TAnchoredEdit : public TTestEdit {
public:
  TVK_CLASS(TAnchoredEdit, TTestEdit)
  using TTestEdit::TTestEdit;
  using TComponent::SetComponentState;
  // Answers UsesAnchorX. A test may change it on a living editor, which also decides whether
  // AnchorX is streamed.
  bool Anchored = true;

protected:
  bool UsesAnchorX() override { return Anchored; }
};

// An editor whose look a test decides, with an inner control.
class TLookEdit : public TTestEdit {
public:
  TVK_CLASS(TLookEdit, TTestEdit)
  using TTestEdit::TTestEdit;
  using TcxCustomEdit::ApplyTransparent;
  // The overrides return public flags, so a test changes the editor's answer by setting a field.
  // Answers that the view info keeps from its last layout need a ShortRefreshContainer before they
  // show.
  bool HasCustomBackground() override { return CustomBackground; }
  bool PaintsButtonsItself() override { return OwnButtons; }
  bool NeedsEraseBackground() override { return EraseBackground; }
  bool UsesParentColorByDefault() override { return ParentColored; }
  // Adds one interface to those of the base class, and only while InnerOfContainer is set. The
  // pointer handed out leads into this editor, so it must not be used after the editor is gone.
  bool GetInterface(const GUID& iid, void** obj) override {
    if (InnerOfContainer && IsEqualGUID(iid, IID_IcxContainerInnerControl)) {
      *obj = static_cast<IcxContainerInnerControl*>(&FAsInner);
      return true;
    }
    return TTestEdit::GetInterface(iid, obj);
  }
  bool CustomBackground = false;
  bool OwnButtons = false;
  bool EraseBackground = false;
  bool InnerOfContainer = false;
  bool ParentColored = false;

private:
  // Both answers are null because the test needs the interface to be found, not to be used.
  struct TAsInner : IcxContainerInnerControl {
    TWinControl* GetInnerControl() override { return nullptr; }
    TcxContainer* GetOwnerContainer() override { return nullptr; }
  } FAsInner;
};

// ceil(n / 2) as the centring rule has it.
int HalfUpOf(int N) { return N / 2 + N % 2; }

class CustomEditLayout : public EditorsUnits {
protected:
  void SetUp() override {
    EditorsUnits::SetUp();
    Form = std::make_unique<TForm>(nullptr);
    Form->SetBounds(0, 0, 400, 200);
    Form->Show();
  }
  void TearDown() override {
    // The hint test switches this off for the whole application, so it is put back for the tests
    // that follow, also when that test failed halfway.
    Application().SetShowHint(true);
    Form.reset();
    EditorsUnits::TearDown();
  }
  // Auto-sized to one button of AButtonWidth, placed at (100, 40).
  TAnchoredEdit* MakeAnchored(TAlignment AHorz, int AButtonWidth, bool AAnchored = true) {
    auto* edit = CreateComponent<TAnchoredEdit>(Form.get(), false);
    // Set before the parent and the bounds, so that the sizing below already finds the anchor in
    // use or not.
    edit->Anchored = AAnchored;
    edit->Properties().SetButtonsViewStyle(bvsButtonsAutoWidth);
    edit->Properties().Alignment().SetHorz(AHorz);
    edit->Properties().Buttons().Add()->SetWidth(AButtonWidth);
    edit->SetParent(Form.get());
    // The 80 is merely a starting width. The refresh brings it down to what the button needs, so
    // tests read Width() afterwards instead of counting on 80.
    edit->SetBounds(100, 40, 80, 24);
    edit->ShortRefreshContainer(false);
    return edit;
  }
  std::unique_ptr<TForm> Form;
};

TEST_F(CustomEditLayout, AnAutoSizedEditorKeepsItsAnchorWhenItsContentGrows) {
  struct Case {
    const char* Name;
    TAlignment Horz;
    int From, To;  // button widths
  };
  // One right-anchored growth and two centred ones, whose changes of 9 and 11 pixels are odd, so
  // that the rounding of the half width matters.
  const Case cases[] = {{"right-anchored", TAlignment::taRightJustify, 20, 31},
                        {"centred, odd to even", TAlignment::taCenter, 21, 30},
                        {"centred, even to odd", TAlignment::taCenter, 20, 31}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TAnchoredEdit* edit = MakeAnchored(c.Horz, c.From);
    const int w0 = edit->Width();
    ASSERT_LT(w0, 80) << "the width follows the buttons";
    ASSERT_EQ(100, edit->Left());
    edit->Properties().Buttons().Items(0)->SetWidth(c.To);
    const int w1 = edit->Width();
    // Compares the growth and not the width itself, so the room taken by the borders does not
    // matter: from 20 to 31 the editor must gain 11.
    ASSERT_EQ(c.To - c.From, w1 - w0);
    if (c.Horz == TAlignment::taCenter) {
      // With w0 = 25 and a growth of 9, for example, w1 is 34. The anchor is at 100 + 13 = 113 and
      // the new left edge at 113 - 17 = 96.
      EXPECT_EQ(100 + HalfUpOf(w0), edit->AnchorX());
      EXPECT_EQ(100 + HalfUpOf(w0) - HalfUpOf(w1), edit->Left()) << "an odd pixel goes to the left";
    } else {
      // With w0 = 24 and a growth of 11, for example, the anchor is at 124, the width becomes 35
      // and the left edge moves to 89.
      EXPECT_EQ(100 + w0, edit->AnchorX());
      EXPECT_EQ(100 + w0, edit->Left() + w1) << "the right edge stays";
    }
    // Every row builds its own editor at the same place, so the old one goes first.
    delete edit;
  }
}

TEST_F(CustomEditLayout, AnEditorWithoutAnchorsGrowsToTheRight) {
  TAnchoredEdit* edit = MakeAnchored(TAlignment::taRightJustify, 20, false);
  // Read before the growth, since the test expects the old anchor to stay although the right edge
  // moves.
  const int w0 = edit->Width(), anchor = edit->AnchorX();
  edit->Properties().Buttons().Items(0)->SetWidth(40);
  EXPECT_EQ(100, edit->Left());
  EXPECT_EQ(w0 + 20, edit->Width());
  EXPECT_EQ(anchor, edit->AnchorX()) << "kept as it was";
}

TEST_F(CustomEditLayout, AnAutoSizedEditorIsHeldByItsMaximumWidthAndKeepsItsAnchor) {
  TAnchoredEdit* edit = MakeAnchored(TAlignment::taRightJustify, 20);
  const int w0 = edit->Width();
  // The limit lies between the present width and the w0 + 20 that the wider button asks for, so it
  // really cuts the growth short.
  edit->Constraints().SetMaxWidth(w0 + 5);
  edit->Properties().Buttons().Items(0)->SetWidth(40);
  EXPECT_EQ(w0 + 5, edit->Width());
  // With w0 = 24, for example, the width stops at 29 and the left edge goes to 95, which keeps the
  // right edge at 124. The anchor has to work with the limited width, not with the wanted one.
  EXPECT_EQ(100 + w0, edit->Left() + edit->Width()) << "the right edge stays";
  // Zero means no limit. The button is not touched again: lifting the limit alone must make the
  // editor size itself anew.
  edit->Constraints().SetMaxWidth(0);
  EXPECT_EQ(w0 + 20, edit->Width()) << "without the limit the content decides again";
}

// Streams the object and returns the names of the properties that were written, so a test can see
// what is stored without reading any values.
std::vector<WideString> EditStoredNames(TPersistent& AObject) {
  TMemoryStream stream;
  WriteProperties(AObject, stream);
  // Writing leaves the position at the end, so the stream is rewound before the names are read
  // from it.
  stream.SetPosition(0);
  return BinaryPropertyNames(stream);
}

bool HasName(const std::vector<WideString>& ANames, const WideString& AName) {
  return std::find(ANames.begin(), ANames.end(), AName) != ANames.end();
}

TEST_F(CustomEditLayout, TheSizeIsStoredOnlyWhenItIsNotAutomatic) {
  TAnchoredEdit* edit = MakeAnchored(TAlignment::taRightJustify, 20);
  std::vector<WideString> names = EditStoredNames(*edit);
  EXPECT_TRUE(HasName(names, L"AnchorX"));
  // TAnchoredEdit turns on the horizontal anchor alone, so the vertical one has nothing to store.
  EXPECT_FALSE(HasName(names, L"AnchorY"));
  EXPECT_FALSE(HasName(names, L"Height")) << "an automatic height";
  EXPECT_FALSE(HasName(names, L"Width")) << "a width that follows the buttons";

  // Both are switched off, because an editor that still sized itself or kept its anchor would go
  // on leaving its size out or storing AnchorX.
  edit->SetAutoSize(false);
  edit->Anchored = false;
  names = EditStoredNames(*edit);
  EXPECT_TRUE(HasName(names, L"Height"));
  EXPECT_TRUE(HasName(names, L"Width"));
  EXPECT_FALSE(HasName(names, L"AnchorX"));
}

TEST_F(CustomEditLayout, StreamedAnchorsAreScaledOnceAndKeptAnchorsNot) {
  TAnchoredEdit* source = MakeAnchored(TAlignment::taRightJustify, 20);
  const int anchor = source->AnchorX();
  TMemoryStream stream;
  WriteProperties(*source, stream);

  auto* read = CreateComponent<TAnchoredEdit>(Form.get(), false);
  // The states a form reader would set are set by hand. They mark the anchor as coming from a
  // stream, which is the kind that ScaleControl scales.
  read->SetComponentState(csLoading | csReading, true);
  stream.SetPosition(0);
  ReadProperties(*read, stream);
  EXPECT_EQ(anchor, read->AnchorX());
  read->ScaleControl(3, 2);
  // MulDiv rounds to the nearest whole number: an anchor of 124 becomes 186, and 125 becomes 188.
  EXPECT_EQ(MulDiv(anchor, 3, 2), read->AnchorX()) << "a streamed anchor follows the form's scale";
  // The same scaling again must find nothing left to scale. Otherwise an anchor of 124 would go
  // from 186 on to 279.
  read->ScaleControl(3, 2);
  EXPECT_EQ(MulDiv(anchor, 3, 2), read->AnchorX()) << "once";
  // Nothing else ends the loading that was begun by hand, so the states are cleared before the
  // editor is destroyed with the form.
  read->SetComponentState(csLoading | csReading, false);

  // The source was never read from a stream, so its anchor belongs to its bounds.
  source->ScaleControl(2, 1);
  EXPECT_NE(2 * anchor, source->AnchorX()) << "a kept anchor is taken from the bounds again, not scaled";
}

// ---- Hints

TEST_F(CustomEditLayout, HintsNameTheButtonTheEditorOrNothing) {
  auto* edit = CreateComponent<TTestEdit>(Form.get(), false);
  edit->SetAutoSize(false);  // the base editor has no content to size to
  edit->SetParent(Form.get());
  edit->SetBounds(20, 20, 150, 24);
  // The part before the bar is the short hint, which is what the rows expect as the text. The part
  // after it must not show up.
  edit->SetHint(L"Body|The editor");
  edit->Properties().Buttons().Add()->SetHint(L"Open|Opens a file");
  edit->Properties().Buttons().Add();  // no hint of its own
  edit->ShortRefreshContainer(false);
  ASSERT_EQ(2, edit->ViewInfo().ButtonCount());
  const RECT first = edit->ViewInfo().Button(0).Bounds, second = edit->ViewInfo().Button(1).Bounds;
  const RECT border = edit->ViewInfo().BorderRect;
  // The last row points at (0, 0) and expects to hit the border. Without a border that point would
  // be inside the editor.
  ASSERT_GT(border.left, 0) << "a border to point at";
  const auto centre = [](const RECT& R) { return POINT{(R.left + R.right) / 2, (R.top + R.bottom) / 2}; };
  struct Case {
    const char* Name;
    POINT At;
    bool ShowHint, AppShowHint;
    LRESULT Result;
    const wchar_t* Text;
    RECT Area;
  };
  // The area of the editor's own hint ends where the first button starts, so that moving on to a
  // button asks for a new hint.
  const RECT body{border.left, border.top, first.left, border.bottom};
  // Result is the answer to CM_HINTSHOW: 0 lets the hint appear and -1 refuses it.
  const Case cases[] = {
      {"a button's own hint", centre(first), true, true, 0, L"Open", first},
      {"a button without one: the editor's", centre(second), true, true, 0, L"Body", second},
      {"inside the border: the editor's", POINT{border.left + 2, 12}, true, true, 0, L"Body", body},
      {"the editor's only with its ShowHint", POINT{border.left + 2, 12}, false, true, 0, L"", body},
      {"and with the application's", POINT{border.left + 2, 12}, true, false, 0, L"", body},
      {"on the border: none", POINT{0, 0}, true, true, -1, L"", RECT{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Both switches are set in every row, so no row inherits them from the one before.
    edit->SetShowHint(c.ShowHint);
    Application().SetShowHint(c.AppShowHint);
    const POINT screen = edit->ClientToScreen(c.At);
    // The message carries the control but no position, so the real cursor has to stand at the
    // point in question.
    SetCursorPos(screen.x, screen.y);
    THintInfo info;
    info.HintControl = edit;
    EXPECT_EQ(c.Result, edit->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)));
    // A refused hint has no text or area worth comparing.
    if (c.Result != 0) continue;
    EXPECT_EQ(WideString(c.Text), info.HintStr);
    EXPECT_TRUE(EqualRect(&c.Area, &info.CursorRect));
  }
}

// ---- Drag kind and key up

TEST_F(CustomEditLayout, TheDragKindReachesTheInnerControlAndADockDragStartsNothing) {
  auto* edit = CreateComponent<TLookEdit>(Form.get(), false);
  edit->SetParent(Form.get());
  auto* inner = new TWinControl(edit);
  inner->SetParent(edit);
  // Made known to the editor before the drag kind is set, because the test is about the editor
  // passing that setting on.
  edit->SetInnerControl(inner);
  edit->SetDragKind(TDragKind::dkDock);
  EXPECT_EQ(TDragKind::dkDock, edit->DragKind());
  EXPECT_EQ(TDragKind::dkDock, inner->DragKind());
  // An immediate drag is asked for, yet Dragging stays false as long as the kind is dkDock.
  edit->BeginDrag(true);
  EXPECT_FALSE(edit->Dragging());
  edit->SetDragKind(TDragKind::dkDrag);
  EXPECT_EQ(TDragKind::dkDrag, inner->DragKind());
}

TEST_F(CustomEditLayout, AKeyUpReachesOnKeyUpUnlessTheKeyWasCleared) {
  auto* edit = CreateComponent<TTestEdit>(Form.get(), false);
  edit->SetParent(Form.get());
  std::vector<WORD> ups;
  edit->OnKeyUp = [&](TObject*, WORD& Key, TShiftState) {
    // Recorded before the key is cleared, so F2 is in the list too. F3 after it shows that
    // clearing one key does not affect the next.
    ups.push_back(Key);
    if (Key == VK_F2) Key = 0;
  };
  // The key-ups alone are sent by hand: the handler is the subject.
  SendMessageW(edit->Handle(), WM_KEYUP, VK_F1, 0xC0000001);
  SendMessageW(edit->Handle(), WM_KEYUP, VK_F2, 0xC0000001);
  // The value adds bit 29 to the one used above, the bit that says Alt was down. Such a key-up has
  // to reach the same handler as a plain one.
  SendMessageW(edit->Handle(), WM_SYSKEYUP, VK_F3, 0xE0000001);
  EXPECT_EQ((std::vector<WORD>{VK_F1, VK_F2, VK_F3}), ups);
}

// ---- What the view data asks of the editor

class CustomEditView : public CustomEditLayout {
protected:
  void SetUp() override {
    CustomEditLayout::SetUp();
    Edit = CreateComponent<TLookEdit>(Form.get(), false);
    // With a fixed size the editor stays 150 wide whatever its buttons are, so that x = 10 is a
    // point in its body.
    Edit->SetAutoSize(false);
    Edit->SetParent(Form.get());
    Edit->SetBounds(20, 20, 150, 24);
    Edit->Properties().Buttons().Add();
    Edit->ShortRefreshContainer(false);
  }
  // The user's pointer moved to the editor's client point P.
  void MoveTo(POINT P) { testsupport::MoveMouseTo(Edit->ClientToScreen(P)); }
  testsupport::TUserHand Hand;
  // Reads the state from the view info at each call, so a test sees what the last refresh or mouse
  // move made of it.
  TcxContainerState State() { return Edit->ViewInfo().ContainerState; }
  TLookEdit* Edit = nullptr;
};

TEST_F(CustomEditView, TheEditorLooksActiveUnlessItsLookDependsOnTheFocus) {
  struct Case {
    bool DependsOnFocus, Focused, Active;
  };
  // Without the dependency the editor looks active even unfocused. With it the focus decides, so
  // the two rows that depend on it differ in nothing else.
  const Case cases[] = {{false, false, true}, {true, false, false}, {true, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "depends " << c.DependsOnFocus << ", focused " << c.Focused);
    Edit->Properties().FocusDependent = c.DependsOnFocus;
    if (c.Focused)
      Edit->SetFocus();
    else
      Form->SetFocus();
    // The state is worked out in the layout, so it is refreshed after both the property and the
    // focus have changed.
    Edit->ShortRefreshContainer(false);
    EXPECT_EQ(c.Active, (State() & cxStateBit(csActive)) != 0);
  }
}

TEST_F(CustomEditView, HotTrackingFollowsTheVisibleBounds) {
  MoveTo(POINT{10, 10});
  EXPECT_TRUE(State() & cxStateBit(csHotTrack));
  // The body is hot and no button is: -1 stands for none, as 0 is already the first button.
  EXPECT_EQ(-1, Edit->ViewInfo().SelectedButton);
  const RECT button = Edit->ViewInfo().Button(0).Bounds;
  MoveTo(POINT{(button.left + button.right) / 2, 10});
  EXPECT_EQ(0, Edit->ViewInfo().SelectedButton) << "the button under the mouse is hot";
}

TEST_F(CustomEditView, TheButtonThatTookTheCaptureIsPressedAgainWhenTheMouseComesBack) {
  const RECT button = Edit->ViewInfo().Button(0).Bounds;
  // Both points are at the same height. One is in the middle of the button and the other in the
  // editor's body.
  const POINT on{(button.left + button.right) / 2, 10}, off{10, 10};
  ASSERT_TRUE(testsupport::TakeKeyboard(Form->Handle()));
  MoveTo(on);
  testsupport::MouseDown();
  ASSERT_EQ(Edit->Handle(), GetCapture());
  ASSERT_EQ(ebsPressed, Edit->ViewInfo().Button(0).Data.State);
  MoveTo(off);
  // The button shows as normal while the mouse is away, but the editor keeps the capture. That is
  // how it can be pressed again on the way back.
  EXPECT_EQ(ebsNormal, Edit->ViewInfo().Button(0).Data.State);
  EXPECT_TRUE(State() & cxStateBit(csHotTrack)) << "the capture holder stays hot with a button down";
  MoveTo(on);
  EXPECT_EQ(ebsPressed, Edit->ViewInfo().Button(0).Data.State);
  int clicks = 0;
  // Hung on only now, so the one click counted is the one made by the release over the button.
  Edit->Properties().OnButtonClick = [&](TObject*, int) { ++clicks; };
  testsupport::MouseUp();
  EXPECT_EQ(1, clicks);
  EXPECT_NE(Edit->Handle(), GetCapture());
}

// A program's question about a button's state that clears the buttons, in the
// layout a user's click makes: the layout ends there and is made again from
// what is left, with no error in front of the user; and the action hint's
// question, its sibling in the same layout, the same.
TEST_F(CustomEditView, AButtonQuestionWhoseHandlerClearsTheButtonsEndsTheLayout) {
  TAction action(nullptr);
  action.OnHint = [](WideString&, bool&) {};
  struct TQuestion {
    // Hang attaches the given clearing function to one of the questions asked during the layout.
    // The rest of the test is the same for both.
    const char* What;
    std::function<void(std::function<void()>)> Hang;
  };
  const TQuestion questions[] = {
      {"OnGetButtonState",
       [&](std::function<void()> AClear) {
         // The function is copied into the handler, because the parameter is gone as soon as Hang
         // returns.
         Edit->ViewInfo().OnGetButtonState = [AClear](TcxCustomEditViewInfo*, int, TcxEditButtonState&) { AClear(); };
       }},
      {"the action's OnHint",
       [&](std::function<void()> AClear) {
         // The middle one of three buttons, so when they vanish the layout has one button behind
         // it and still one to come.
         Edit->Properties().Buttons().Items(1)->SetAction(&action);
         action.OnHint = [AClear](WideString&, bool&) { AClear(); };
       }},
  };
  for (const TQuestion& question : questions) {
    SCOPED_TRACE(question.What);
    TcxEditButtons& buttons = Edit->Properties().Buttons();
    while (buttons.Count() < 3) buttons.Add();
    Edit->ShortRefreshContainer(false);
    ASSERT_EQ(3, Edit->ViewInfo().ButtonCount());
    const RECT button = Edit->ViewInfo().Button(0).Bounds;
    int cleared = 0;
    question.Hang([&] {
      // Clearing leads to a new layout, which may ask again, so just the first question clears.
      // The count rises for each question asked while buttons exist, and the expected 1 therefore
      // also says that none came after the clearing.
      if (buttons.Count() > 0 && cleared++ == 0) buttons.Clear();
    });
    testsupport::TApplicationErrors errors;
    // The second row clicks at the same place as the first, and soon after it. Without the wait
    // the two could be taken for a double click.
    testsupport::WaitOutDoubleClick();
    testsupport::ClickAt(Edit->ClientToScreen(POINT{(button.left + button.right) / 2, 10}));
    testsupport::Settle();
    // The handlers refer to variables of this pass, so they are taken off before it ends. Clearing
    // the buttons also lets every row start from an empty collection, which is then filled up to
    // three.
    Edit->ViewInfo().OnGetButtonState = nullptr;
    Edit->Properties().Buttons().Clear();
    action.OnHint = nullptr;
    EXPECT_EQ(1, cleared);
    EXPECT_TRUE(errors.Messages.empty()) << WideToAnsi(errors.Messages.empty() ? L"" : errors.Messages.back());
    EXPECT_EQ(0, Edit->ViewInfo().ButtonCount()) << "laid out again without the buttons";
  }
}

TEST_F(CustomEditView, ButtonsTheEditorPaintsItselfAreNotDrawnAndACustomBackgroundIsNotOpaque) {
  int drawn = 0;
  Edit->ViewInfo().OnDrawButton = [&](TcxCustomEditViewInfo*, TcxCanvas&, int, bool& Handled) {
    ++drawn;
    // Tells the view info that the button is dealt with, so the handler serves as a pure counter.
    Handled = true;
  };
  TcxBitmap bitmap(Edit->Width(), Edit->Height(), TPixelFormat::pf24bit);
  Edit->ViewInfo().Paint(bitmap.cxCanvas());
  EXPECT_EQ(1, drawn);
  Edit->OwnButtons = true;
  Edit->ViewInfo().Paint(bitmap.cxCanvas());
  // The count staying at 1 means that the second painting did not even ask for the button.
  EXPECT_EQ(1, drawn);

  EXPECT_FALSE(Edit->ViewInfo().IsBackgroundTransparent());
  Edit->CustomBackground = true;
  EXPECT_TRUE(Edit->ViewInfo().IsBackgroundTransparent());
}

// Each row switches one thing the editor knows on and off and reads what the
// view info made of it.
TEST_F(CustomEditView, TheViewInfoTakesWhatOnlyTheEditorKnows) {
  // The second argument makes this an in-place editor. The rows below need both sorts, since some
  // options show only in place and transparency ends in a different mode there.
  auto* inplace = CreateComponent<TLookEdit>(Form.get(), true);
  inplace->SetParent(Form.get());
  inplace->SetBounds(20, 60, 150, 24);
  inplace->Properties().Buttons().Add();
  // Where the content of the pressed button starts, against a normal one.
  auto contentShift = [](TLookEdit& AEdit) {
    // Native style is switched off and the 3D button style chosen, so that the content comes out
    // in the button text colour that the search below looks for.
    AEdit.Style()->LookAndFeel()->SetNativeStyle(false);
    AEdit.Style()->SetButtonStyle(bts3D);
    POINT first[2]{};
    // The normal state is painted first and the pressed one second, and the flag itself is the
    // index into the two results.
    for (const bool pressed : {false, true}) {
      AEdit.ViewInfo().OnGetButtonState = [&](TcxCustomEditViewInfo*, int, TcxEditButtonState& AState) {
        AState = pressed ? ebsPressed : ebsNormal;
      };
      AEdit.ShortRefreshContainer(false);
      TcxBitmap bitmap(AEdit.Width(), AEdit.Height(), TPixelFormat::pf24bit);
      AEdit.ViewInfo().Paint(bitmap.cxCanvas());
      RECT inside = AEdit.ViewInfo().Button(0).Bounds;
      // Leaves out the two outer pixels, so that the button's edges are not taken for its content.
      InflateRect(&inside, -2, -2);
      POINT& p = first[pressed];
      // Starts beyond any real pixel. The smallest x and the smallest y are then sought
      // separately, which gives the top left corner of the content, not necessarily a pixel that
      // was drawn.
      p = POINT{INT_MAX, INT_MAX};
      for (int y = inside.top; y < inside.bottom; ++y)
        for (int x = inside.left; x < inside.right; ++x)
          if (GetPixel(bitmap.cxCanvas().Handle(), x, y) == ColorToRGB(clBtnText)) {
            p.x = std::min(p.x, LONG(x));
            p.y = std::min(p.y, LONG(y));
          }
    }
    // The handler refers to the loop's flag, so it must not stay on the view info.
    AEdit.ViewInfo().OnGetButtonState = nullptr;
    EXPECT_NE(INT_MAX, first[0].x) << "no content drawn";
    // True when the pressed content lies exactly one pixel further right and down, such as (130,
    // 8) moving to (131, 9).
    return first[1].x == first[0].x + 1 && first[1].y == first[0].y + 1;
  };
  auto options = [](TLookEdit& AEdit, unsigned AOption, bool AOn) {
    // Sets or clears the one option and leaves the others as they are.
    AEdit.ContentParams.Options = AOn ? AEdit.ContentParams.Options | AOption : AEdit.ContentParams.Options & ~AOption;
  };
  struct Row {
    const char* What;
    bool Inplace;
    // Set switches the thing on or off in the editor, and Answer reads it back from the view info
    // after a refresh.
    std::function<void(TLookEdit&, bool)> Set;
    std::function<bool(TLookEdit&)> Answer;
  };
  const Row rows[] = {
      {"pressed content offset", false, [&](TLookEdit& e, bool on) { options(e, ecoOffsetButtonContent, on); },
       contentShift},
      {"external border", true,
       [](TLookEdit& e, bool on) { e.ContentParams.ExternalBorderBounds = on ? RECT{0, 0, 150, 24} : RECT{}; },
       [](TLookEdit& e) { return (e.ViewInfo().PaintOptions & epoHasExternalBorder) != 0; }},
      {"focus rectangle in place", true,
       [&](TLookEdit& e, bool on) { options(e, ecoShowFocusRectWhenInplace, on); },
       [](TLookEdit& e) { return (e.ViewInfo().PaintOptions & epoShowFocusRectWhenInplace) != 0; }},
      {"own transparency, stand-alone", false, [](TLookEdit& e, bool on) { e.ApplyTransparent(on); },
       [](TLookEdit& e) { return e.ViewInfo().BackgroundPaintingMode() == 4; }},
      {"own transparency, in place", true, [](TLookEdit& e, bool on) { e.ApplyTransparent(on); },
       [](TLookEdit& e) { return e.ViewInfo().BackgroundPaintingMode() == 2; }},
      {"erases its background", false, [](TLookEdit& e, bool on) { e.EraseBackground = on; },
       [](TLookEdit& e) { return e.ViewInfo().HasBackground; }},
      {"inner control of a container", false, [](TLookEdit& e, bool on) { e.InnerOfContainer = on; },
       [](TLookEdit& e) { return e.ViewInfo().IsContainerInnerControl; }},
      // A disabled native editor takes the theme's fill (the prefix has a live visual style)
      // unless it follows its parent.
      {"parent colour, disabled and native", true,
       [](TLookEdit& e, bool on) {
         e.ParentColored = on;
         // Disabled in both passes, because the theme's fill appears only then and the parent
         // colour alone must make the difference. Nothing enables the editor again, so this row
         // comes last.
         e.SetEnabled(false);
       },
       [](TLookEdit& e) { return e.ViewInfo().BackgroundColor() == e.GetEditActiveStyle()->Color(); }},
  };
  for (const Row& row : rows) {
    TLookEdit& edit = row.Inplace ? *inplace : *Edit;
    // On comes first, so the second pass also shows that the setting can be taken back, and it
    // leaves the shared editor clean for the next row.
    for (const bool on : {true, false}) {
      SCOPED_TRACE(testing::Message() << row.What << (on ? " on" : " off"));
      row.Set(edit, on);
      edit.ShortRefreshContainer(false);
      EXPECT_EQ(on, row.Answer(edit));
    }
  }
  // Asked first because Handle() may create a window on demand, and the comparison would then be
  // about a new one.
  ASSERT_TRUE(Edit->HandleAllocated());
  EXPECT_EQ(Edit->Handle(), Edit->ViewInfo().WindowHandle);
}

TEST_F(CustomEditView, TheInnerEditRectIsTheShownInnerControls) {
  auto* inner = new TWinControl(Edit);
  inner->SetParent(Edit);
  inner->SetBounds(5, 3, 60, 15);
  Edit->SetInnerControl(inner);
  Edit->ShortRefreshContainer(false);
  // The inner control's bounds as edges: 5 + 60 = 65 and 3 + 15 = 18.
  const RECT expected{5, 3, 65, 18};
  EXPECT_TRUE(Edit->ViewInfo().HasInnerEdit);
  EXPECT_TRUE(EqualRect(&expected, &Edit->ViewInfo().InnerEditRect));
  inner->Hide();
  // Hiding the control is not enough for this test: the rectangle is worked out in the layout, so
  // that has to be run again.
  Edit->ShortRefreshContainer(false);
  EXPECT_FALSE(Edit->ViewInfo().HasInnerEdit);
  EXPECT_TRUE(EqualRect(&Edit->ViewInfo().ClientRect, &Edit->ViewInfo().InnerEditRect)) << "a hidden one: the client";
  // Detached while the control still exists, so the editor does not keep a pointer to it when its
  // parts are destroyed.
  Edit->SetInnerControl(nullptr);
}

TEST_F(CustomEditView, InitiateActionUpdatesTheEditorsAndItsButtonsActions) {
  TActionList actions(nullptr);
  auto* own = new TAction(&actions);
  auto* forButton = new TAction(&actions);
  int ownUpdates = 0, buttonUpdates = 0;
  own->OnUpdate = [&](TObject*) { ++ownUpdates; };
  forButton->OnUpdate = [&](TObject*) { ++buttonUpdates; };
  Edit->SetAction(own);
  Edit->Properties().Buttons().Items(0)->SetAction(forButton);
  // One call has to reach both actions, the editor's and the button's, and update each of them
  // once.
  Edit->InitiateAction();
  EXPECT_EQ(1, ownUpdates);
  EXPECT_EQ(1, buttonUpdates);
  // The actions end with this test while the editor lives on until TearDown, so both links are cut
  // here first.
  Edit->Properties().Buttons().Items(0)->SetAction(nullptr);
  Edit->SetAction(nullptr);
}

}  // namespace

}  // namespace laf_editors_test
