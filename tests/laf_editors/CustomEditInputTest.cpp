// The editor's input as the user gives it, through the input queue: the click key with a
// default button, the clear key with immediate posting, Tab and Shift+Tab
// on a form (Ctrl+Tab left alone), Enter validating, Escape restoring,
// navigation keys consumed, refused characters; and in-place use: activation
// by key and by mouse, the double click after a mouse activation,
// deactivation raising, and the in-place editor list.
#include "CustomEditTest.h"

#include "Application.h"
#include "Dialogs.h"
#include "Panels.h"
#include "support/RealInput.h"

using namespace tvk;

namespace laf_editors_test {

namespace {

// A file-level counter, because the beep handler is a plain function that carries no context of
// its own. A test sets it to zero before it types.
int gInputBeeps = 0;
BOOL CountInputBeep(UINT) {
  ++gInputBeeps;
  return TRUE;
}

// Three controls that can take the focus stand in one form, Before, Edit and After, and Edit's
// handlers record into the fields below what reached the user's events. The tests press a key
// through Key and then read those fields.
class CustomEditInput : public EditorsUnits {
protected:
  void SetUp() override {
    EditorsUnits::SetUp();
    Form = std::make_unique<TForm>(nullptr);
    Form->SetBounds(0, 0, 300, 200);
    // Made before the editor, as After is made behind it: the order of creation gives the Tab
    // order that the focus test relies on.
    Before = MakeOther(10);
    Edit = CreateComponent<TTestEdit>(Form.get(), false);
    Edit->SetParent(Form.get());
    Edit->SetBounds(10, 40, 140, 24);
    After = MakeOther(100);
    // The presses of the modifiers held aside.
    Edit->OnKeyDown = [this](TObject*, WORD& Key, TShiftState) {
      // Ctrl+Enter sends a key-down for Ctrl first. Counted, it would turn the expected 0 into 1
      // although the click key itself never arrived.
      if (Key != VK_SHIFT && Key != VK_CONTROL && Key != VK_MENU) ++KeyDowns;
    };
    Edit->OnKeyPress = [this](TObject*, wchar_t& Key) { Chars += Key; };
    Edit->OnAfterKeyDown = [this](TObject*, WORD&, TShiftState) { ++AfterKeyDowns; };
    Form->Show();
    // The form has to be on screen before it can take real key presses. A failure here ends SetUp,
    // and the test body is then not run.
    ASSERT_TRUE(testsupport::TakeKeyboard(Edit->Handle()));
    // Collects the errors that reach the application's handler, so that a test can compare their
    // texts.
    Application().OnException = [this](TObject*, const std::exception_ptr& e) { Errors.push_back(ExceptionMessage(e)); };
  }
  void TearDown() override {
    // The handler holds this fixture and the application object outlives it, so it is removed
    // before anything is torn down.
    Application().OnException = nullptr;
    // The form owns Before, Edit and After. The raw pointers to them are dead from here on.
    Form.reset();
    EditorsUnits::TearDown();
  }
  TWinControl* MakeOther(int ATop) {
    auto* control = new TWinControl(Form.get());
    control->SetParent(Form.get());
    control->SetBounds(10, ATop, 50, 20);
    control->SetTabStop(true);
    return control;
  }
  // The user presses AKey with the AModifiers held on the focused editor.
  void Key(WORD AKey, std::initializer_list<WORD> AModifiers = {}) {
    testsupport::PressKey(AKey, AModifiers);
    // The press goes through the message queue, so nothing has happened in the editor until the
    // waiting messages are pumped. Without this the expectations would run too early.
    PumpWaiting();
  }
  testsupport::TUserHand Hand;
  std::unique_ptr<TForm> Form;
  TWinControl* Before = nullptr;
  TWinControl* After = nullptr;
  TTestEdit* Edit = nullptr;
  int KeyDowns = 0;
  int AfterKeyDowns = 0;
  WideString Chars;
  std::vector<WideString> Errors;
};

TEST_F(CustomEditInput, TheClickKeyClicksTheDefaultButtonAndNothingElse) {
  std::vector<int> clicks;
  Edit->Properties().OnButtonClick = [&](TObject*, int AIndex) { clicks.push_back(AIndex); };
  Edit->Properties().Buttons().Add();
  // The second button is the default one, so that the expected index 1 cannot be confused with a
  // click on the first button, index 0.
  Edit->Properties().Buttons().Add()->SetDefault(true);
  // Brings the view info up to date with the two buttons just added.
  Edit->ShortRefreshContainer(false);
  ASSERT_EQ(2, Edit->ViewInfo().ButtonCount());
  Key(VK_RETURN, {VK_CONTROL});
  EXPECT_EQ(std::vector<int>{1}, clicks);
  EXPECT_EQ(0, KeyDowns) << "no OnKeyDown for the click key";
  EXPECT_EQ(L"", Chars) << "its character never arrives";

  // KeyDowns is still 0 from the first press, so the 1 expected below is this second Ctrl+Enter
  // alone.
  Edit->Properties().Buttons().Items(1)->SetEnabled(false);
  Edit->ShortRefreshContainer(false);
  Key(VK_RETURN, {VK_CONTROL});
  EXPECT_EQ(1, KeyDowns) << "a disabled default button leaves the key to the control";
}

TEST_F(CustomEditInput, TheClearKeyClearsAndPostsAtOnceWithImmediatePost) {
  Edit->Properties().SetClearKey(ShortCut(VK_DELETE, ssCtrl));
  Edit->Properties().SetImmediatePost(true);
  Edit->SetEditValue(Variant(L"full"));
  Key(VK_DELETE, {VK_CONTROL});
  EXPECT_TRUE(VarIsNull(Edit->EditValue()));
  // The focus has not left the editor and no Enter was pressed: the one post comes from the clear
  // key itself, and what it stored is Null.
  EXPECT_EQ(1, Edit->Binding().Posts);
  EXPECT_TRUE(VarIsNull(Edit->Binding().Stored));
  EXPECT_TRUE(Edit->IsEditValidated());
}

TEST_F(CustomEditInput, TabMovesTheFocusBothWaysAndCtrlTabIsLeftAlone) {
  struct Case {
    const char* Way;
    std::initializer_list<WORD> Held;
    TWinControl* Expected;
  };
  // A null Expected means that the focus stays on the editor.
  const Case cases[] = {{"Tab", {}, After}, {"Shift+Tab", {VK_SHIFT}, Before}, {"Ctrl+Tab", {VK_CONTROL}, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Way);
    // The row before may have moved the focus to After or Before, so each row starts again from
    // the editor.
    ASSERT_TRUE(testsupport::TakeKeyboard(Edit->Handle()));
    Key(VK_TAB, c.Held);
    EXPECT_EQ(c.Expected ? c.Expected->Handle() : Edit->Handle(), GetFocus());
  }
}

TEST_F(CustomEditInput, EnterValidatesAnInvalidValueWithoutPosting) {
  Edit->Properties().SetValidateOnEnter(true);
  // Refuses whatever is typed, with a text of its own that can be recognised in Errors.
  Edit->Properties().OnValidate = [](TObject*, Variant&, TCaption& ErrorText, bool& Error) {
    Error = true;
    ErrorText = L"No";
  };
  Edit->Type(L"bad");
  Key(VK_RETURN);
  EXPECT_EQ(std::vector<WideString>{L"No"}, Errors) << "through the application's handler";
  EXPECT_EQ(0, Edit->Binding().Posts);
  // The error leaves the validation as an exception. A lock on the change events left behind by it
  // would outlast the failed Enter.
  EXPECT_FALSE(Edit->AreChangeEventsLocked());
  EXPECT_EQ(Edit->Handle(), GetFocus());

  // The refused text is still in the editor. With the validator gone the same Enter accepts it,
  // and Posts goes from 0 to 1.
  Edit->Properties().OnValidate = nullptr;
  Key(VK_RETURN);
  EXPECT_EQ(1, Edit->Binding().Posts);
  EXPECT_EQ(L"bad", VarToStr(Edit->Binding().Stored));
}

TEST_F(CustomEditInput, EscapeRestoresTheEntryValueAndSwallowsItsCharacter) {
  Edit->SetEditValue(Variant(L"entry"));
  Before->SetFocus();
  Edit->SetFocus();  // entering remembers the value
  Edit->Type(L"typed");
  // Makes the typed text the edit value as well, so that Escape has a changed value to undo and
  // not just a changed text. The assertion below confirms it.
  Edit->SetValidatableEditValue(Variant(L"typed"));
  ASSERT_EQ(L"typed", VarToStr(Edit->EditValue()));
  Key(VK_ESCAPE);  // its character comes after it
  EXPECT_EQ(L"entry", VarToStr(Edit->EditValue()));
  EXPECT_EQ(L"entry", Edit->Text);
  // The two marks part here: Escape takes back the one made since entering, while EditModified
  // stays set.
  EXPECT_TRUE(Edit->EditModified());
  EXPECT_FALSE(Edit->ModifiedAfterEnter());
  EXPECT_EQ(L"", Chars) << "the Escape character is dropped";

  // With a data storage behind it, Escape goes back to the stored value.
  Edit->Binding().Provider().DataStorage = true;
  Edit->Binding().Stored = Variant(L"stored");
  Before->SetFocus();
  Edit->SetFocus();
  Edit->Type(L"typed again");
  Edit->SetValidatableEditValue(Variant(L"typed again"));
  Key(VK_ESCAPE);
  EXPECT_EQ(L"stored", VarToStr(Edit->EditValue()));
  EXPECT_EQ(L"stored", Edit->Text);
}

TEST_F(CustomEditInput, NavigationKeysAreConsumedAndRefusedCharactersBeep) {
  // Both counters reach 8 only if the focus stays put. An arrow that moved it to a neighbour would
  // take the remaining presses away from this editor.
  for (const WORD key : {VK_PRIOR, VK_NEXT, VK_END, VK_HOME, VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN}) Key(key);
  EXPECT_EQ(8, AfterKeyDowns);
  EXPECT_EQ(8, KeyDowns);

  // The former handler is kept and put back before the expectations, so a failing one cannot leave
  // the counter installed for other tests.
  TMessageBeepHandler saved = SetMessageBeepHandler(&CountInputBeep);
  gInputBeeps = 0;
  testsupport::TypeText(L"#a");
  SetMessageBeepHandler(saved);
  // Of the two characters the editor refuses the # and takes the a, hence one beep.
  EXPECT_EQ(1, gInputBeeps);
  EXPECT_EQ(L"#a", Chars) << "OnKeyPress sees both; the editor drops the refused one after it";

  Edit->Properties().SetReadOnly(true);
  wchar_t typed = L'b';
  Chars.clear();
  Edit->OnKeyPress = [&](TObject*, wchar_t& Key) { typed = Key; };
  testsupport::TypeText(L"b");
  EXPECT_EQ(L'b', typed);
  EXPECT_FALSE(Edit->ModifiedAfterEnter()) << "a read-only editor takes no character";
}

// Alt with a button caption's letter clicks that button only where the user
// sees the editor and may use it: not on a hidden editor, not inside a hidden
// or disabled parent, not a disabled button.
TEST_F(CustomEditInput, AnAcceleratorClicksOnlyAButtonTheUserSeesAndMayUse) {
  // The first row has everything on and expects a click. Each row after it switches off one
  // condition, so a failing row points at that condition.
  const struct {
    const char* What;
    bool EditVisible, ButtonEnabled, PanelVisible, PanelEnabled;
    int Clicks;
  } cases[] = {{"shown", true, true, true, true, 1},
               {"the button disabled", true, false, true, true, 0},
               {"the editor hidden", false, true, true, true, 0},
               {"its parent hidden", true, true, false, true, 0},
               {"its parent disabled", true, true, true, false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    auto* panel = new TPanel(Form.get());
    panel->SetParent(Form.get());
    panel->SetBounds(80, 10, 200, 60);
    auto* edit = CreateComponent<TTestEdit>(Form.get(), false);
    edit->SetParent(panel);
    edit->SetBounds(10, 10, 150, 24);
    TcxEditButton* button = edit->Properties().Buttons().Add();
    button->SetKind(bkText);
    // The ampersand makes G the accelerator, which the test presses as Alt+G.
    button->SetCaption(L"&Go");
    button->SetEnabled(c.ButtonEnabled);
    int clicks = 0;
    edit->Properties().OnButtonClick = [&](TObject*, int) { ++clicks; };
    edit->SetVisible(c.EditVisible);
    panel->SetVisible(c.PanelVisible);
    panel->SetEnabled(c.PanelEnabled);
    // The keyboard is on a control outside the panel. The accelerator has to find the button from
    // there, and a hidden or disabled editor need not take the focus.
    ASSERT_TRUE(testsupport::TakeKeyboard(Before->Handle()));
    Key('G', {VK_MENU});
    EXPECT_EQ(c.Clicks, clicks);
    // Removed before the next row, or two buttons would answer to Alt+G. The click handler also
    // refers to a counter that ends with this pass.
    delete panel;
  }
}

// ---- In place

class CustomEditInplace : public EditorsUnits {
protected:
  void SetUp() override {
    EditorsUnits::SetUp();
    Form = std::make_unique<TForm>(nullptr);
    Form->SetBounds(0, 0, 300, 200);
    Form->Show();
    List = std::make_unique<TcxInplaceEditList>(Form.get());
  }
  void TearDown() override {
    // The list was made for the form, so it goes first.
    List.reset();
    Form.reset();
    EditorsUnits::TearDown();
  }
  TTestEdit* Place(TcxCustomEditProperties& AProperties) {
    // The cast holds only for properties whose editor class is TTestEdit, such as
    // TTestEditProperties. The base properties class gets an editor of another class. The list
    // keeps the editor, so callers do not delete it.
    auto* edit = static_cast<TTestEdit*>(List->GetEdit(&AProperties));
    edit->SetParent(Form.get());
    edit->SetBounds(20, 30, 120, 22);
    return edit;
  }
  std::unique_ptr<TForm> Form;
  std::unique_ptr<TcxInplaceEditList> List;
};

TEST_F(CustomEditInplace, TheListKeepsOneEditorPerPropertiesAndReusesAFreedOnesEditor) {
  auto first = std::make_unique<TTestEditProperties>(nullptr);
  // Set before the editor is asked for, so that finding it in the editor's own properties proves
  // they were assigned.
  first->SetImmediatePost(true);
  TcxCustomEdit* edit = List->GetEdit(first.get());
  EXPECT_EQ(edit, List->GetEdit(first.get()));
  EXPECT_TRUE(edit->IsInplace());
  EXPECT_FALSE(edit->Visible());
  EXPECT_FALSE(edit->AutoSize());
  EXPECT_TRUE(edit->InternalProperties()->ImmediatePost()) << "assigned into its own";
  EXPECT_EQ(&TcxEditStyle::StaticClassInfo(), edit->Style()->ClassType()) << "the properties' style class";
  EXPECT_TRUE(edit->ViewInfo().ClassType()->InheritsFrom(&TcxCustomEditViewInfo::StaticClassInfo()));
  first.reset();  // the list forgets the properties, not the editor
  // Properties of the same class as the freed ones: the list hands out the idle editor again and
  // its count stays 1.
  TTestEditProperties second(nullptr);
  EXPECT_EQ(edit, List->GetEdit(&second));
  EXPECT_EQ(1, List->Count());
  TcxCustomEditProperties other(nullptr);
  EXPECT_NE(edit, List->GetEdit(&other)) << "another editor class";
  EXPECT_EQ(2, List->Count());
}

TEST_F(CustomEditInplace, ActivationByKeyFocusesAndForwardsTheKey) {
  TTestEditProperties properties(nullptr);
  TTestEdit* edit = Place(properties);
  WideString chars;
  // Hung before the activation, because the forwarded character is part of it.
  edit->OnKeyPress = [&](TObject*, wchar_t& Key) { chars += Key; };
  TcxCustomEditData* data = nullptr;
  edit->ActivateByKey(L'x', data);
  PumpWaiting();
  EXPECT_TRUE(edit->Visible());
  EXPECT_EQ(edit->Handle(), GetFocus());
  EXPECT_EQ(L"x", chars);
  EXPECT_GT(edit->SelectAlls, 0) << "AutoSelect";
  EXPECT_FALSE(edit->EditModified());
}

TEST_F(CustomEditInplace, ASecondClickAfterAMouseActivationIsADoubleClick) {
  TTestEditProperties properties(nullptr);
  TTestEdit* edit = Place(properties);
  int doubles = 0;
  edit->OnDblClick = [&](TObject*) { ++doubles; };
  TcxCustomEditData* data = nullptr;
  edit->ActivateByMouse(ssLeft, 40, 40, data);  // the parent's point (20, 10) in the editor
  EXPECT_TRUE(edit->IsDblClickTimerEnabled());
  EXPECT_EQ(edit->Handle(), GetFocus());
  EXPECT_NE(edit->Handle(), GetCapture()) << "no button is down";
  testsupport::TUserHand hand;
  // The same point that the activation named, clicked while the timer still runs. One real click
  // is therefore enough for a double click.
  testsupport::ClickAt(edit->ClientToScreen(POINT{20, 10}));
  EXPECT_EQ(1, doubles);
  EXPECT_FALSE(edit->IsDblClickTimerEnabled());
  // Beyond the system's double-click square, so that only the editor's own
  // window could make it a double click.
  testsupport::ClickAt(edit->ClientToScreen(POINT{20 + GetSystemMetrics(SM_CXDOUBLECLK) + 10, 10}));
  EXPECT_EQ(1, doubles) << "the window closed with the first click";
}

TEST_F(CustomEditInplace, DeactivateHandsAValidationErrorToTheHostAndPostsNothing) {
  TTestEditProperties properties(nullptr);
  TTestEdit* edit = Place(properties);
  int posts = 0;
  edit->OnPostEditValue = [&](TObject*) { ++posts; };
  // Set on the editor's internal properties, since the editor works with its own copy and not with
  // the object passed to Place.
  edit->InternalProperties()->OnValidate = [](TObject*, Variant&, TCaption& ErrorText, bool& Error) {
    Error = true;
    ErrorText = L"Cell";
  };
  TcxCustomEditData* data = nullptr;
  edit->Activate(data);
  edit->Type(L"bad");
  EXPECT_THROW(edit->Deactivate(), EcxEditValidationError);
  EXPECT_EQ(0, posts);
  // The failed attempt left the text in place, so a second Deactivate without the validator
  // succeeds and keeps it as the value.
  edit->InternalProperties()->OnValidate = nullptr;
  EXPECT_TRUE(edit->Deactivate());
  EXPECT_EQ(L"bad", VarToStr(edit->EditValue()));
  EXPECT_TRUE(edit->IsEditValidated());
}

}  // namespace

}  // namespace laf_editors_test
