// The text editor's lookup items on real windows: locating typed text in the
// items per editing style, stepping through them, the current key following
// the text, completion while typing with the completed tail selected,
// Backspace stepping back, list styles refusing characters, Enter applying
// the item, navigation keys and the wheel of list editors, and new texts.
#include "Application.h"
#include "Clipbrd.h"
#include "EditorsTest.h"
#include "Forms.h"
#include "Variants.h"
#include "cxControls.h"
#include "cxTextEdit.h"
#include "support/RealInput.h"

#include <algorithm>
#include <string>

using namespace tvk;

namespace laf_editors_test {

namespace {

// Text properties whose editing style a test chooses (list editors have the others).
class TLookupStyleProperties : public TcxCustomTextEditProperties {
public:
  TVK_CLASS(TLookupStyleProperties, TcxCustomTextEditProperties)
  TVK_EDIT_PROPERTIES_CLASS(TLookupStyleProperties)
  using TcxCustomTextEditProperties::TcxCustomTextEditProperties;
  // Only declared here, because the body needs the editor class, which in turn names this
  // properties class. The definition follows once both are complete.
  static TcxCustomEditClass ContainerClass();
  // Reads the field at each call, so a test can change the style of a living editor between two
  // steps without building a new one.
  TcxEditEditingStyle GetEditingStyle() override { return Style; }
  TcxEditEditingStyle Style = esEdit;
};

// A text editor that, like a list editor, may step through its items by keys and wheel.
class TLookupTextEdit : public TcxCustomTextEdit {
public:
  TVK_CLASS(TLookupTextEdit, TcxCustomTextEdit)
  explicit TLookupTextEdit(TComponent* AOwner, bool AIsInplace = false)
      : TcxCustomTextEdit(AOwner, AIsInplace, EditPropertiesClassOf<TLookupStyleProperties>()) {}
  // Must name the same class as the constructor passes on, since StyleProperties casts to it
  // without a check.
  TcxCustomEditPropertiesClass GetPropertiesClass() const override {
    return EditPropertiesClassOf<TLookupStyleProperties>();
  }
  TLookupStyleProperties& StyleProperties() { return static_cast<TLookupStyleProperties&>(Properties()); }
  // Ignores its argument and gives the same answer for whatever kind of navigation is asked about.
  bool CanNavigateLookupList(bool) override { return Navigates; }
  bool Navigates = false;

protected:
  // Lets a derived editor bring its own properties class. TListLookupEdit uses it, and its class
  // must derive from TLookupStyleProperties for the cast in StyleProperties to hold.
  TLookupTextEdit(TComponent* AOwner, bool AIsInplace, TcxCustomEditPropertiesClass APropertiesClass)
      : TcxCustomTextEdit(AOwner, AIsInplace, APropertiesClass) {}
};

TcxCustomEditClass TLookupStyleProperties::ContainerClass() { return EditClassOf<TLookupTextEdit>(); }

// Lookup data of a list editor: it shows its items in a drop-down list box.
class TListLookupData : public TcxCustomTextEditLookupData {
public:
  TVK_CLASS(TListLookupData, TcxCustomTextEditLookupData)
  using TcxCustomTextEditLookupData::TcxCustomTextEditLookupData;

protected:
  // The lambda captures nothing and serves as the factory for the list. With a list class to build
  // from, GetActiveControl can return a list box, where the plain text editor gives null.
  TcxCustomEditListBoxClass GetListClass() override {
    return [](TComponent* AOwner) -> TcxCustomEditListBox* { return new TcxCustomEditListBox(AOwner); };
  }
};

// Adds nothing but the lookup data class. The chosen editing style is inherited, so the list tests
// can switch it in the same way.
class TListLookupProperties : public TLookupStyleProperties {
public:
  TVK_CLASS(TListLookupProperties, TLookupStyleProperties)
  TVK_EDIT_PROPERTIES_CLASS(TListLookupProperties)
  using TLookupStyleProperties::TLookupStyleProperties;
  static TcxCustomEditClass ContainerClass();
  // The reference is static because its address is returned and has to stay valid after the call.
  // It pairs the class information with the function that creates the object.
  TcxTextEditLookupDataClass GetLookupDataClass() override {
    static const TcxTextEditLookupDataClassRef ref{
        &TListLookupData::StaticClassInfo(),
        [](TPersistent* AOwner) -> TcxInterfacedPersistent* { return new TListLookupData(AOwner); }};
    return &ref;
  }
};

class TListLookupEdit : public TLookupTextEdit {
public:
  TVK_CLASS(TListLookupEdit, TLookupTextEdit)
  explicit TListLookupEdit(TComponent* AOwner, bool AIsInplace = false)
      : TLookupTextEdit(AOwner, AIsInplace, EditPropertiesClassOf<TListLookupProperties>()) {}
  TcxCustomEditPropertiesClass GetPropertiesClass() const override {
    return EditPropertiesClassOf<TListLookupProperties>();
  }
};

TcxCustomEditClass TListLookupProperties::ContainerClass() { return EditClassOf<TListLookupEdit>(); }

// The drop-down list with its drawing in reach: right-to-left when asked, and the states it drew.
class TProbeListBox : public TcxCustomEditListBox {
public:
  TVK_CLASS(TProbeListBox, TcxCustomEditListBox)
  using TcxCustomEditListBox::TcxCustomEditListBox;
  // Read in CreateParams, so it has to be set before the window handle is created. A later change
  // has no effect on the existing window.
  bool RightToLeft = false;
  std::vector<TOwnerDrawState> DrawnStates;
  // Notes the state first and then draws as usual. The list of states keeps growing until a test
  // clears it.
  void DrawItem(int AIndex, const RECT& ARect, TOwnerDrawState AState) override {
    DrawnStates.push_back(AState);
    TcxCustomEditListBox::DrawItem(AIndex, ARect, AState);
  }

protected:
  void CreateParams(TCreateParams& AParams) override {
    // The base fills in the parameters first, so the extended styles are added to its result and
    // cannot be overwritten by it.
    TcxCustomEditListBox::CreateParams(AParams);
    if (RightToLeft) AParams.ExStyle |= WS_EX_RIGHT | WS_EX_RTLREADING;
  }
};

// The common ground of the tests: a shown form with an editor whose three items have the keys 0, 1
// and 2. The first two both begin with "ap" but differ in letter case, which many expectations
// below rest on.
class TextEditLookup : public EditorsUnits {
protected:
  void SetUp() override {
    EditorsUnits::SetUp();
    Form = std::make_unique<TForm>(nullptr);
    Form->SetBounds(0, 0, 320, 200);
    Edit = CreateComponent<TLookupTextEdit>(Form.get(), false);
    Edit->SetParent(Form.get());
    Edit->SetBounds(10, 10, 121, 21);
    for (const wchar_t* item : {L"Apple", L"apricot", L"Banana"}) Edit->Properties().LookupItems().Add(item);
    Form->Show();
    PumpWaiting();
  }
  void TearDown() override {
    // The form owns the editor, so Edit dangles from here on. Both must be gone before the base
    // fixture stops the editors' steps.
    Form.reset();
    EditorsUnits::TearDown();
  }
  testsupport::TUserHand Hand;
  IcxTextEditLookupData& Data() { return *Edit->ILookupData(); }
  int Key() { return Edit->GetItemIndex(); }
  // Changes the answer of GetEditingStyle and nothing else. Text, key and selection stay as they
  // were until the next action asks for the style.
  void SetStyle(TcxEditEditingStyle AStyle) { Edit->StyleProperties().Style = AStyle; }
  HWND InnerWindow() { return Edit->InnerTextEditControl()->Handle(); }
  // The editor takes the keyboard: its native edit has the focus of the
  // active form.
  void Focus() {
    // An assertion that fails in a helper leaves the helper only, so the test goes on after a
    // failed Focus and its later failures may be mere consequences.
    Edit->SetFocus();
    ASSERT_TRUE(testsupport::TakeKeyboard(InnerWindow()));
  }
  // The user's text and key on the focused window.
  void Type(const WideString& AText) {
    testsupport::TypeText(AText);
    PumpWaiting();
  }
  void Press(WORD AKey) {
    testsupport::PressKey(AKey);
    PumpWaiting();
  }
  // The text with the selection in brackets.
  WideString Shown() {
    // For the text "Apple" with 3 characters selected from position 2 this gives "Ap[ple]".
    // Without a selection the empty brackets mark the caret, as in "a[]pricot".
    const WideString text = Edit->Text();
    const auto start = std::size_t(Edit->SelStart());
    const auto length = std::size_t(Edit->SelLength());
    return text.substr(0, start) + L"[" + text.substr(start, length) + L"]" + text.substr(start + length);
  }
  std::unique_ptr<TForm> Form;
  TLookupTextEdit* Edit = nullptr;
};

}  // namespace

// A key outside the items, above or below, gives an empty text and no error. Find wants the whole
// text, ignoring letter case, so "Ban" fails here although Locate would accept it as a beginning.
TEST_F(TextEditLookup, TheTextEditorsLookupDataAnswersItsInterface) {
  TcxTextEdit* plain = CreateComponent<TcxTextEdit>(Form.get(), false);
  ASSERT_NE(nullptr, plain->ILookupData());
  EXPECT_TRUE(plain->ILookupData()->IsEmpty());
  EXPECT_EQ(nullptr, plain->ILookupData()->GetActiveControl()) << "the plain editor makes no list";
  EXPECT_FALSE(Data().IsEmpty());
  EXPECT_EQ(L"apricot", Data().GetDisplayText(Variant(int32_t(1))));
  EXPECT_EQ(L"", Data().GetDisplayText(Variant(int32_t(3))));
  EXPECT_EQ(L"", Data().GetDisplayText(Variant(int32_t(-1))));
  EXPECT_TRUE(Data().Find(L"BANANA"));
  EXPECT_FALSE(Data().Find(L"Ban"));
}

// Locate changes both of its strings: the text may take on the item's letter case, and the tail
// receives what is missing. "APR" in a fixed list becomes "apr" with the tail "icot", because
// "Apple" does not start that way and "apricot" is the first that does.
TEST_F(TextEditLookup, LocateFindsTheFirstItemTheTextStartsWith) {
  struct TCase {
    TcxEditEditingStyle Style;
    const wchar_t* Text;
    bool Found;
    const wchar_t* TextAfter;
    const wchar_t* Tail;
    int Key;
  };
  const TCase cases[] = {
      {esEdit, L"ap", true, L"ap", L"ple", 0},         // the typed letters kept
      {esEditList, L"ap", true, L"Ap", L"ple", 0},     // the item's letter case
      {esFixedList, L"APR", true, L"apr", L"icot", 1},
      {esEdit, L"b", true, L"b", L"anana", 2},
      {esEdit, L"", false, L"", L"", -1},              // an empty text finds nothing and resets
      {esEdit, L"x", false, L"x", L"", -1},
      {esEditList, L"x", false, L"x", L"", 2},         // a list style keeps its key for a text
      {esEditList, L"", false, L"", L"", -1},
      {esFixedList, L"", false, L"", L"", 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(WideString(c.Text) + L" in style " + std::to_wstring(int(c.Style)));
    SetStyle(c.Style);
    // Starting from key 2 tells a reset from a kept key: after a failed search, -1 means reset and
    // 2 means left alone.
    Data().SetCurrentKey(Variant(int32_t(2)));
    ASSERT_EQ(2, Key());
    // The tail starts with a leftover, so the cases that find nothing also prove that Locate
    // clears it.
    WideString text = c.Text, tail = L"stale";
    EXPECT_EQ(c.Found, Data().Locate(text, tail, false));
    EXPECT_EQ(c.TextAfter, text);
    EXPECT_EQ(c.Tail, tail);
    EXPECT_EQ(c.Key, Key());
  }
}

// Circular movement wraps only from an end: page down from 0 stops at the last item, and from 2 it
// goes on to 0. With three items and no list a page reaches the end in one step. From -1, no item
// at all, next leads to the first.
TEST_F(TextEditLookup, GoStepsWithAndWithoutWrapping) {
  struct TCase {
    int From;
    TcxEditLookupDataGoDirection Direction;
    bool Circular;
    int To;
  };
  const TCase cases[] = {
      {2, egdNext, false, 2}, {2, egdNext, true, 0},     {0, egdPrev, false, 0},     {0, egdPrev, true, 2},
      {1, egdNext, false, 2}, {1, egdBegin, false, 0},   {1, egdEnd, false, 2},      {0, egdPageDown, false, 2},
      {2, egdPageDown, true, 0}, {2, egdPageUp, false, 0}, {0, egdPageUp, true, 2}, {-1, egdNext, false, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.From) + " direction " + std::to_string(int(c.Direction)));
    Data().SetCurrentKey(Variant(int32_t(c.From)));
    // Makes sure that the starting key was accepted, including -1 for no item, before the step is
    // judged.
    ASSERT_EQ(c.From, Key());
    Data().Go(c.Direction, c.Circular);
    EXPECT_EQ(c.To, Key());
    // Without a visible list the item goes straight into the editor.
    EXPECT_EQ(c.To < 0 ? WideString() : Edit->Properties().LookupItems().Get(c.To), Edit->Text());
  }
}

TEST_F(TextEditLookup, TheCurrentKeyFollowsTheTextUnlessTheMarkedItemMatches) {
  // The new item has key 3 and equals item 0 except for letter case. A search from the top would
  // therefore answer 0, which makes a needless search visible in the check below.
  Edit->Properties().LookupItems().Add(L"apple");
  Data().SetCurrentKey(Variant(int32_t(3)));
  ASSERT_EQ(L"apple", Edit->Text());
  Edit->SetEditValue(Variant(L"APPLE"));
  Data().TextChanged();
  EXPECT_EQ(3, Key()) << "the marked item equals the text ignoring case: no search for the first match";
  Edit->SetEditValue(Variant(L"Ban"));
  Data().TextChanged();
  EXPECT_EQ(2, Key());
  Edit->SetEditValue(Variant(L"pear"));
  Data().TextChanged();
  EXPECT_EQ(-1, Key());
}

TEST_F(TextEditLookup, TheCurrentKeyFollowsAPasteADeletionAndTypingThatCompletesNothing) {
  Focus();
  Clipboard().SetAsText(L"ban");
  // The paste goes straight to the native edit as a message. No key or character is involved, so
  // the key can follow only from the change of the text.
  SendMessageW(InnerWindow(), WM_PASTE, 0, 0);
  PumpWaiting();
  ASSERT_EQ(L"ban", Edit->Text());
  EXPECT_EQ(2, Key()) << "pasted";

  Edit->SetEditValue(Variant(L"apx"));
  ASSERT_EQ(-1, Key());
  // Puts the caret in front of the "x". Delete then leaves "ap", whose first match is "Apple" with
  // key 0.
  Edit->SetSelection(2, 0);
  Press(VK_DELETE);
  ASSERT_EQ(L"ap", Edit->Text());
  EXPECT_EQ(0, Key()) << "deleted";

  Edit->SetEditValue(Variant(L"pricot"));
  ASSERT_EQ(-1, Key());
  // With the caret at the start, the typed letter turns "pricot" into "apricot". The whole text
  // now matches item 1, although nothing was completed.
  Edit->SetSelection(0, 0);
  Type(L"a");
  ASSERT_EQ(L"a[]pricot", Shown()) << "typed inside the text: no completion";
  EXPECT_EQ(1, Key()) << "typed";

  // The editor's own completion sets the key itself and is not located again.
  Edit->SetEditValue(Variant(L""));
  Type(L"ap");
  EXPECT_EQ(L"ap[ple]", Shown());
  EXPECT_EQ(0, Key());
}

TEST_F(TextEditLookup, SetCurrentKeySelectsTheItemAgainWhenTheTextDiffers) {
  int selects = 0;
  // Keeps the handler the editor installed, so the replacement can count and still pass the event
  // on. Without that call the text would no longer follow the key, and the text checks below would
  // fail.
  const TNotifyEvent bound = Data().GetOnSelectItem();
  ASSERT_TRUE(bound);
  Data().SetOnSelectItem([&](TObject* Sender) {
    ++selects;
    bound(Sender);
  });
  Data().SetCurrentKey(Variant(int32_t(0)));
  EXPECT_EQ(1, selects);
  EXPECT_EQ(L"Apple", Edit->Text());
  Data().SetCurrentKey(Variant(int32_t(0)));
  EXPECT_EQ(1, selects) << "same key, same text";
  // Setting this text leaves the key at 0 but differs from the item in its first letter. The
  // comparison that decides whether to select again is thus sensitive to case, unlike the one that
  // finds items.
  Edit->SetEditValue(Variant(L"apple"));
  Data().SetCurrentKey(Variant(int32_t(0)));
  EXPECT_EQ(2, selects) << "same key, the text differs in letter case";
  EXPECT_EQ(L"Apple", Edit->Text());
  Data().SetCurrentKey(Variant(int32_t(7)));
  EXPECT_EQ(0, Key()) << "a key outside the items is ignored";
}

TEST_F(TextEditLookup, TypingCompletesAndBackspaceStepsBack) {
  Focus();
  Type(L"a");
  EXPECT_EQ(L"a[pple]", Shown());
  // Tells that the selected part is a completion and not a selection made in some other way.
  // Backspace relies on the difference: it shortens the typed part and does not just delete the
  // tail.
  EXPECT_TRUE(Edit->FindSelection());
  Type(L"p");
  EXPECT_EQ(L"ap[ple]", Shown());
  // The third letter rules out "Apple", so the completion moves to the next item and the key
  // changes from 0 to 1.
  Type(L"r");
  EXPECT_EQ(L"apr[icot]", Shown());
  EXPECT_EQ(1, Key());
  Type(L"\b");
  EXPECT_EQ(L"ap[ple]", Shown()) << "back to the shorter prefix, completed again";
  EXPECT_EQ(0, Key());
  Type(L"\b");
  EXPECT_EQ(L"a[pple]", Shown());
  Type(L"z");
  EXPECT_EQ(L"az[]", Shown()) << "no item: the character is typed as it is";
  EXPECT_FALSE(Edit->FindSelection());
  EXPECT_EQ(-1, Key());
}

// A character outside the basic plane is two UTF-16 units: Backspace takes
// both, never leaving half of it to complete.
TEST_F(TextEditLookup, BackspaceStepsBackOverACharacterOfTwoUnitsWhole) {
  // In UTF-16 this item has six units: three letters, a pair for the symbol and the "s". Backspace
  // must take the typed part from 5 units to 3. Stopping at 4 would split the pair.
  Edit->Properties().LookupItems().Add(L"Cat\U0001F600s");
  Focus();
  Type(L"Cat\U0001F600");
  ASSERT_EQ(L"Cat\U0001F600[s]", Shown());
  Type(L"\b");
  EXPECT_EQ(L"Cat[\U0001F600s]", Shown());
  Type(L"\b");
  EXPECT_EQ(L"Ca[t\U0001F600s]", Shown());
}

TEST_F(TextEditLookup, ACharacterTypedInsideTheTextCompletesNothing) {
  Edit->Properties().LookupItems().Add(L"Apple pie");
  // Typing "A" in front makes "Apple", the start of two items. What holds the completion back is
  // therefore the caret inside the text, not a lack of matches.
  Edit->SetEditValue(Variant(L"pple"));
  Focus();
  Edit->SetSelection(0, 0);
  Type(L"A");
  EXPECT_EQ(L"A[]pple", Shown());
  EXPECT_FALSE(Edit->FindSelection());
  // Position 5 is the end of "Apple". The space makes "Apple ", which only the added item
  // continues, so the tail is "pie".
  Edit->SetSelection(5, 0);
  Type(L" ");
  EXPECT_EQ(L"Apple [pie]", Shown()) << "at the end of the text the completion runs";
}

TEST_F(TextEditLookup, AFixedListRefusesACharacterNoItemStartsWith) {
  SetStyle(esFixedList);
  Focus();
  Type(L"z");
  EXPECT_EQ(L"", Edit->Text());
  Type(L"b");
  EXPECT_EQ(L"B[anana]", Shown()) << "the item's letter case";
  Type(L"z");
  // Compares the text and not the selection, so this shows which item remains but not which part
  // of it is marked.
  EXPECT_EQ(L"Banana", Edit->Text());
  EXPECT_EQ(2, Key());
  Type(L"\b");
  EXPECT_EQ(L"Banana", Edit->Text()) << "Backspace without a fixed-list selection is dropped";
}

// With its selection (the default) a fixed list keeps the completion through a
// refused character, so Backspace still steps back.
TEST_F(TextEditLookup, AFixedListKeepsItsCompletionThroughARefusedCharacter) {
  SetStyle(esFixedList);
  // The outcome below depends on this property, so its default is asserted and not just assumed.
  ASSERT_TRUE(Edit->Properties().FixedListSelection());
  Focus();
  Type(L"apr");
  ASSERT_EQ(L"apr[icot]", Shown());
  Type(L"x");
  EXPECT_EQ(L"apr[icot]", Shown());
  EXPECT_TRUE(Edit->FindSelection());
  // The typed part shrinks from "apr" to "ap", which finds "Apple" first. The list style then
  // takes the item's capital letter, where the plain style would show "ap[ple]".
  Type(L"\b");
  EXPECT_EQ(L"Ap[ple]", Shown());
  EXPECT_EQ(0, Key());
}

TEST_F(TextEditLookup, AnEditListKeepsTheTextWithinTheItems) {
  SetStyle(esEditList);
  Focus();
  Type(L"ap");
  EXPECT_EQ(L"Ap[ple]", Shown());
  // "Apx" begins no item, so the character is refused, and the completion stays. In the plain
  // style the same key would have replaced the tail.
  Type(L"x");
  EXPECT_EQ(L"Ap[ple]", Shown()) << "a character no item continues with is dropped";
}

TEST_F(TextEditLookup, EnterAppliesTheCompletedItem) {
  Focus();
  Type(L"ap");
  ASSERT_EQ(L"ap[ple]", Shown());
  Press(VK_RETURN);
  EXPECT_EQ(L"[Apple]", Shown()) << "the item's own text, all selected";
  EXPECT_EQ(0, Key());
  // The text is fully selected now, yet this is false: the flag stands for a running completion,
  // not for just any selection.
  EXPECT_FALSE(Edit->FindSelection());
}

TEST_F(TextEditLookup, ANewTextIsAnnouncedWhenValidated) {
  std::vector<WideString> announced;
  Edit->Properties().OnNewLookupDisplayText = [&](TObject* Sender, const TCaption& AText) {
    EXPECT_EQ(Edit, Sender);
    announced.push_back(AText);
  };
  // Makes Enter validate the text, which is what raises the event. No change of focus is needed.
  Edit->Properties().SetValidateOnEnter(true);
  Focus();
  Type(L"pear");
  Press(VK_RETURN);
  // The backspaces empty the editor whether Enter left the text selected or not. Typing then ends
  // on the text of an existing item.
  Type(L"\b\b\b\bBanana");
  Press(VK_RETURN);
  EXPECT_EQ(std::vector<WideString>{L"pear"}, announced) << "a lookup item is no new text";
}

TEST_F(TextEditLookup, NavigationKeysAndTheWheelStepOnlyInListEditors) {
  Focus();
  Edit->SetItemIndex(0);
  ASSERT_EQ(L"Apple", Edit->Text());
  Press(VK_DOWN);
  EXPECT_EQ(0, Key()) << "the plain text editor does not navigate its items";

  // Switched on in the living editor, so the same key on the same item now gives a different
  // result for this reason alone.
  Edit->Navigates = true;
  int clicks = 0;
  Edit->OnClick = [&](TObject*) { ++clicks; };
  Press(VK_DOWN);
  EXPECT_EQ(1, Key());
  EXPECT_EQ(L"apricot", Edit->Text());
  EXPECT_TRUE(Edit->ModifiedAfterEnter());
  EXPECT_EQ(1, clicks);
  // This is the Page Down key. From 1 it reaches the last item and clicks once more, so the count
  // of 2 below includes it and shows that the final Down added nothing.
  Press(VK_NEXT);
  EXPECT_EQ(2, Key());
  Press(VK_DOWN);
  EXPECT_EQ(2, Key()) << "no wrap at the last item";
  EXPECT_EQ(2, clicks) << "an unchanged item clicks nothing";
  // The system gives the wheel to the focused native edit.
  ASSERT_EQ(InnerWindow(), GetFocus());
  testsupport::MoveMouseTo(Edit->ClientToScreen(POINT{20, 10}));
  testsupport::TurnWheel(1);
  PumpWaiting();
  EXPECT_EQ(1, Key()) << "a wheel notch away from the user steps back";
  testsupport::TurnWheel(-1);
  PumpWaiting();
  EXPECT_EQ(2, Key());
}

TEST_F(TextEditLookup, ARealWheelOverTheFocusedListEditorStepsOneItemANotch) {
  testsupport::TUserHand hand;
  Edit->Navigates = true;
  Focus();
  Edit->SetItemIndex(0);
  const POINT over = Edit->ClientToScreen(POINT{20, 10});
  testsupport::MoveMouseTo(over);
  PumpWaiting();
  testsupport::TurnWheel(-1);
  PumpWaiting();
  EXPECT_EQ(1, Key()) << "a notch toward the user: the next item";
  EXPECT_EQ(L"apricot", Edit->Text());
  testsupport::TurnWheel(1);
  PumpWaiting();
  EXPECT_EQ(0, Key()) << "and back";
  EXPECT_EQ(L"Apple", Edit->Text());
}

TEST_F(TextEditLookup, AnInPlaceEditorWithoutTheWheelStepsOnlyForAWheelWithShift) {
  // The second argument makes the editor an in-place one. The wheel property set below matters for
  // such an editor, and the fixture's own editor stays out of the test.
  auto* inplace = CreateComponent<TLookupTextEdit>(Form.get(), true);
  inplace->SetParent(Form.get());
  inplace->SetBounds(10, 40, 121, 21);
  for (const wchar_t* item : {L"Apple", L"apricot", L"Banana"}) inplace->Properties().LookupItems().Add(item);
  inplace->Properties().SetUseMouseWheel(false);
  inplace->Navigates = true;
  inplace->SetItemIndex(0);
  PumpWaiting();
  // The wheel message is sent by hand to the unfocused in-place editor: the
  // key-state flags it carries are the subject.
  const auto wheelDown = [&](WORD AKeyState) {
    // The low word carries the key state and the high word the signed turn. One notch toward the
    // user is -120, which the cast stores as 65416, to be read back as a signed value.
    SendMessageW(inplace->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(AKeyState, WORD(-WHEEL_DELTA)), 0);
    PumpWaiting();
  };
  wheelDown(0);
  EXPECT_EQ(0, inplace->GetItemIndex()) << "the wheel is off in place";
  wheelDown(MK_SHIFT);
  EXPECT_EQ(1, inplace->GetItemIndex()) << "the key state's flag 4 lets it step";
  wheelDown(MK_CONTROL);
  EXPECT_EQ(1, inplace->GetItemIndex());
}

TEST_F(TextEditLookup, TheDropDownListDrawsRightToLeftScrollsByWheelLinesAndLooksFocusedWhenShown) {
  const auto makeList = [&](bool ARightToLeft) {
    auto* list = new TProbeListBox(Form.get());
    // Has to come before the handle is made, because the list reads it while building its window
    // parameters.
    list->RightToLeft = ARightToLeft;
    list->SetStyle(TListBoxStyle::lbOwnerDrawFixed);  // as a list editor's list draws its items
    list->SetParent(Form.get());
    // Three rows for twenty items leave room to scroll, which the wheel check further down needs.
    list->SetBounds(150, 10, 120, 3 * list->GetItemHeight());
    for (int i = 0; i < 20; ++i) list->Items().Add(L"W" + std::to_wstring(i));
    list->HandleNeeded();
    return list;
  };
  // Where the ink of item 0 starts, drawn into a white bitmap of the list's width.
  const auto firstInk = [](TProbeListBox& AList) {
    const RECT item{0, 0, AList.ClientWidth(), AList.GetItemHeight()};
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made from the screen and not from the new memory device context, which starts with a
    // monochrome bitmap and would give a monochrome one in turn.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, item.right, item.bottom);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    TCanvas& canvas = static_cast<TListBox&>(AList).Canvas();
    // Diverts the list's canvas into the bitmap for one drawing. It is detached again below,
    // before the device context is deleted, so the canvas keeps no dead handle.
    canvas.SetHandle(dc);
    // White is the colour the search below takes for blank, so the background must be painted in
    // exactly this colour.
    canvas.Brush().SetColor(clWhite);
    canvas.Font().SetColor(clBlack);
    AList.DrawItem(0, item, 0);
    canvas.SetHandle(nullptr);
    // Stays -1 when no pixel differs from white. The callers assert that the result is not
    // negative, so an empty drawing cannot pass as text at the left edge.
    int first = -1;
    for (int x = 0; x < item.right && first < 0; ++x)
      for (int y = 0; y < item.bottom; ++y)
        if (GetPixel(dc, x, y) != RGB(255, 255, 255)) {
          first = x;
          break;
        }
    // A bitmap cannot be deleted while it is selected into a device context, so the old one is put
    // back first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return first;
  };
  TProbeListBox* leftToRight = makeList(false);
  TProbeListBox* rightToLeft = makeList(true);
  const int width = leftToRight->ClientWidth();
  const int ltrInk = firstInk(*leftToRight);
  const int rtlInk = firstInk(*rightToLeft);
  ASSERT_GE(ltrInk, 0);
  ASSERT_GE(rtlInk, 0);
  // The bounds are wide on purpose, since the exact place depends on font and margins. In a width
  // of 116, left-to-right ink must start before 29 and right-to-left ink after 58.
  EXPECT_LT(ltrInk, width / 4) << "from the left";
  EXPECT_GT(rtlInk, width / 2) << "from the right";

  auto& queries = cxControlSystemQueries();
  const auto savedLines = queries.WheelScrollLines;
  // One line a notch: not what the native list scrolls by itself (the system's setting, cut to its page).
  queries.WheelScrollLines = [] { return 1; };
  // Puts the shared query back in its destructor, so later tests see the old one even if a failed
  // assertion leaves this test early.
  struct TRestore {
    TcxControlSystemQueries& Queries;
    int (*Lines)();
    ~TRestore() { Queries.WheelScrollLines = Lines; }
  } restore{queries, savedLines};
  // The wheel messages are sent by hand to the list that has not the focus.
  SendMessageW(leftToRight->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-WHEEL_DELTA)), 0);
  EXPECT_EQ(1, SendMessageW(leftToRight->Handle(), LB_GETTOPINDEX, 0, 0)) << "a line per wheel line";
  SendMessageW(leftToRight->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
  EXPECT_EQ(0, SendMessageW(leftToRight->Handle(), LB_GETTOPINDEX, 0, 0));

  // Shown while another window keeps the focus, the list draws its marked item focused.
  Focus();
  // The list is hidden, marked and cleared of its noted states first, so whatever is recorded
  // afterwards comes from showing it.
  leftToRight->SetVisible(false);
  leftToRight->SetItemIndex(0);
  leftToRight->DrawnStates.clear();
  leftToRight->SetVisible(true);
  // Paints at once what is due, so the states are there when they are examined.
  UpdateWindow(leftToRight->Handle());
  PumpWaiting();
  EXPECT_EQ(InnerWindow(), GetFocus()) << "the editor keeps the focus";
  EXPECT_TRUE(std::any_of(leftToRight->DrawnStates.begin(), leftToRight->DrawnStates.end(),
                          [](TOwnerDrawState AState) { return (AState & odFocused) != 0; }));
}

TEST_F(TextEditLookup, AListEditorsListMarksItemsUntilOneIsApplied) {
  auto* edit = CreateComponent<TListLookupEdit>(Form.get(), false);
  edit->SetParent(Form.get());
  edit->SetBounds(10, 40, 121, 21);
  for (const wchar_t* item : {L"Apple", L"apricot", L"Banana"}) edit->Properties().LookupItems().Add(item);
  IcxTextEditLookupData& data = *edit->ILookupData();
  data.SetCurrentKey(Variant(int32_t(0)));
  // Creates the list for this editor. GetActiveControl is asked only afterwards, and the list
  // still has to be positioned before it is seen.
  data.Initialize(Form.get());
  auto* list = dynamic_cast<TcxCustomEditListBox*>(data.GetActiveControl());
  ASSERT_NE(nullptr, list);
  // Places the list and shows it, 121 wide and 80 high. From here on the list is visible, which
  // changes what Go does.
  data.PositionVisualArea(RECT{10, 70, 131, 150});
  PumpWaiting();
  ASSERT_TRUE(list->IsVisible());
  EXPECT_EQ(3, list->Items().Count());
  EXPECT_EQ(0, data.GetListItemIndex());
  EXPECT_EQ(3 * list->GetItemHeight(), list->GetHeight(3, 1000));
  EXPECT_FALSE(list->NeedDrawFocusRect());
  // The list asks the editor's style each time, so switching the style is enough and the list need
  // not be built again.
  edit->StyleProperties().Style = esFixedList;
  EXPECT_TRUE(list->NeedDrawFocusRect());
  edit->StyleProperties().Style = esEdit;

  // Compare the earlier test of Go, where no list was visible and the same call wrote the item
  // into the editor. Here mark and editor part until SelectItem joins them.
  data.Go(egdNext, false);
  EXPECT_EQ(1, data.GetListItemIndex()) << "a visible list only moves its mark";
  EXPECT_EQ(0, edit->GetItemIndex());
  EXPECT_EQ(L"Apple", edit->Text());
  data.SelectItem();
  EXPECT_EQ(1, edit->GetItemIndex());
  EXPECT_EQ(L"apricot", edit->Text());

  // With this property set, moving the mark applies the item as well, so no SelectItem is needed
  // and key and text change together.
  edit->Properties().SetImmediateUpdateText(true);
  data.Go(egdNext, false);
  EXPECT_EQ(2, edit->GetItemIndex()) << "the text follows at once";
  EXPECT_EQ(L"Banana", edit->Text());

  // Hot tracking marks the item under the mouse.
  const int itemHeight = int(SendMessageW(list->Handle(), LB_GETITEMHEIGHT, 0, 0));
  testsupport::TUserHand hand;
  const POINT overFirst = list->ClientToScreen(POINT{5, itemHeight / 2});
  // Another window covering the list would receive the mouse instead, so this stops the test
  // before a misleading result.
  ASSERT_EQ(list->Handle(), WindowFromPoint(overFirst));
  testsupport::MoveMouseTo(overFirst);
  PumpWaiting();
  EXPECT_EQ(0, data.GetListItemIndex());

  edit->Properties().LookupItems().Add(L"Cherry");
  EXPECT_EQ(4, list->Items().Count()) << "the list follows the items";
}

TEST_F(TextEditLookup, TheMouseIsOverTheListExactlyWhereTheListIs) {
  testsupport::TUserHand hand;
  auto* edit = CreateComponent<TListLookupEdit>(Form.get(), false);
  edit->SetParent(Form.get());
  edit->SetBounds(10, 40, 121, 21);
  for (const wchar_t* item : {L"Apple", L"apricot", L"Banana"}) edit->Properties().LookupItems().Add(item);
  IcxTextEditLookupData& data = *edit->ILookupData();
  data.Initialize(Form.get());
  auto* list = dynamic_cast<TcxCustomEditListBox*>(data.GetActiveControl());
  ASSERT_NE(nullptr, list);
  data.PositionVisualArea(RECT{10, 70, 131, 150});  // away from its parent's origin
  PumpWaiting();
  ASSERT_TRUE(list->IsVisible());
  RECT window{};
  GetWindowRect(list->Handle(), &window);
  // The list is 121 by 80, so 120,79 is its last pixel and still inside. The others lie below it,
  // to the right, to the left and above, so each edge is crossed once.
  const struct {
    POINT At;  // from the list window's top-left
    bool Over;
  } cases[] = {{{5, 5}, true},   {{60, 40}, true},  {{120, 79}, true}, {{100, 100}, false},
               {{125, 40}, false}, {{-3, 40}, false}, {{60, -3}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.At.x << "," << c.At.y);
    SetCursorPos(window.left + c.At.x, window.top + c.At.y);
    // Reads the position back, so the question is put for the place where the pointer really is.
    POINT mouse{};
    GetCursorPos(&mouse);
    EXPECT_EQ(c.Over, data.IsMouseOverList(mouse));
  }
}

// The pointer over an item far down a drop-down list longer than a list box
// message's 16-bit item numbers marks that item, not one 65,536 places above.
TEST_F(TextEditLookup, ThePointerMarksTheItemUnderItFarDownALongList) {
  // Cut to 16 bits this number becomes 70001 - 65536 = 4465, so a truncated answer would mark a
  // very different item and scroll the list there.
  constexpr int kFar = 70001;
  // Lives on the stack without an owner, so it is destroyed at the end of the test, before
  // TearDown releases the form that is its parent.
  TcxCustomEditListBox list(nullptr);
  list.SetBounds(150, 20, 150, 150);
  list.SetParent(Form.get());
  // Brackets the 70,010 additions as a single update, so the list is not refreshed for each of
  // them.
  tvk::WithinUpdate(list.Items(), [&] {
    for (int i = 0; i < 70010; ++i) list.Items().Add(L"item");
  });
  // Puts the wanted item on the third row, in view with two items above it. The assertion below
  // confirms that the list really scrolled that far.
  list.SetTopIndex(kFar - 2);
  PumpWaiting();
  ASSERT_EQ(kFar - 2, list.TopIndex());
  RECT r{};
  // The item number travels in the full-width parameter and is not cut, so this rectangle is a
  // sound reference for where the item lies.
  ASSERT_NE(LB_ERR, SendMessageW(list.Handle(), LB_GETITEMRECT, WPARAM(kFar), reinterpret_cast<LPARAM>(&r)));
  testsupport::MoveMouseTo(list.ClientToScreen({r.left + 5, (r.top + r.bottom) / 2}));
  // A second move by one pixel makes sure that the pointer really moves, even if it already rested
  // on the first point.
  testsupport::MoveMouseTo(list.ClientToScreen({r.left + 6, (r.top + r.bottom) / 2}));
  EXPECT_EQ(kFar, list.ItemIndex());
  EXPECT_EQ(kFar - 2, list.TopIndex()) << "the list stays where the user sees it";
}

}  // namespace laf_editors_test
