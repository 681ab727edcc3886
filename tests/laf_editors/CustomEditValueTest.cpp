// The editor's value of record: change events with and without value
// comparison and under locks, the locks' floors, editing rights against the
// provider, the repository item link, validation and its errors, and the
// validation error of a focus change, which must stay inside the window
// procedure and keep the focus.
#include "CustomEditTest.h"

#include "Application.h"
#include "Dialogs.h"

using namespace tvk;

namespace laf_editors_test {

// Drives a TTestEdit through value sets, typing, validation and real focus changes, then reads
// counters, the shown text and the stored value. The fixture's handlers count change notices, and
// the public switches of the test classes (Compares, CanModify, Fails, TracksItsEdits) choose the
// behaviour before the step being measured. Type changes the text and marks the edit as the
// user's; ValidateEdit or leaving the editor then turns that text into the value. The
// application's OnException and the beep handler are shared by the whole process, so a test that
// sets one restores or clears it.
TcxCustomEditClass TTestEditProperties::ContainerClass() { return EditClassOf<TTestEdit>(); }

namespace {

// CountEditBeep captures nothing, so its count lives at namespace scope and the beep test zeroes
// it before use.
int gEditBeeps = 0;
BOOL CountEditBeep(UINT) {
  ++gEditBeeps;
  return TRUE;
}

// An item whose properties class is the one the test editor works with, which is what lets
// SetRepositoryItem accept it. CreateProperties is called from this constructor because a virtual
// call to GetEditPropertiesClass reaches the override here, and would not from the base
// constructor.
class TTestItem : public TcxEditRepositoryItem {
public:
  TVK_CLASS(TTestItem, TcxEditRepositoryItem)
  explicit TTestItem(TComponent* AOwner) : TcxEditRepositoryItem(AOwner) { CreateProperties(); }
  TcxCustomEditPropertiesClass GetEditPropertiesClass() const override {
    return EditPropertiesClassOf<TTestEditProperties>();
  }
};

class CustomEdit : public EditorsUnits {
protected:
  void SetUp() override {
    EditorsUnits::SetUp();
    Edit.reset(CreateComponent<TTestEdit>(nullptr, false));
    // Attached after construction, so notices sent while the editor is being built are not
    // counted.
    Edit->Properties().OnChange = [this](TObject*) { ++Changes; };
    Edit->Properties().OnEditValueChanged = [this](TObject*) { ++ValueChanges; };
  }
  void TearDown() override {
    // Edit has no owner component and is freed by its own pointer, so it goes first, while the
    // form that may be its parent still exists.
    Edit.reset();
    Form.reset();
    EditorsUnits::TearDown();
  }
  // The editor on a shown form beside another focusable control.
  void PlaceOnForm() {
    Other = MakeFormWithOther(Form, 300, 200, 100);
    Edit->SetParent(Form.get());
    Edit->SetBounds(10, 10, 120, 24);
    // Windows gives the focus to a visible window, so the form is shown before SetFocus.
    Form->Show();
    Edit->SetFocus();
  }
  std::unique_ptr<TTestEdit> Edit;
  std::unique_ptr<TForm> Form;
  // Null until PlaceOnForm has run; a test that moves the focus calls that first.
  TWinControl* Other = nullptr;
  int Changes = 0;
  int ValueChanges = 0;
};

TEST_F(CustomEdit, ASetValueRaisesEventsOnlyWhenThePropertiesCompareValues) {
  struct Case {
    bool Compares;
    int Events;
  };
  for (const Case c : {Case{true, 1}, Case{false, 0}}) {
    SCOPED_TRACE(c.Compares);
    // Zeroed for each row because the reset to Null at the end of the row before may itself have
    // raised events.
    Changes = ValueChanges = 0;
    Edit->Properties().Compares = c.Compares;
    Edit->SetEditValue(Variant(L"one"));
    EXPECT_EQ(c.Events, Changes);
    EXPECT_EQ(c.Events, ValueChanges);
    EXPECT_EQ(L"one", Edit->Text) << "the display follows either way";
    Edit->SetEditValue(Variant(L"one"));
    EXPECT_EQ(c.Events, Changes) << "an equal value is no change";
    // Without this the next row would set "one" over "one", and its zero events would prove
    // nothing about Compares.
    Edit->SetEditValue(Null());
  }
}

// Currencies beyond what a double tells apart: the last unit still changes the value.
TEST_F(CustomEdit, ACurrencyValueThatDiffersInItsLastUnitIsAChange) {
  // Writes the raw 64-bit count of ten-thousandths straight into the variant, so no conversion
  // through a double can round it.
  const auto currency = [](int64_t AUnits) {
    Variant v;
    v.Ptr()->vt = varCurrency;
    v.Ptr()->cyVal.int64 = AUnits;
    return v;
  };
  // As doubles, INT64_MAX and INT64_MAX - 1 both round to 2^63, so a comparison through doubles
  // would call the next set equal and raise nothing.
  Edit->SetEditValue(currency(INT64_MAX));
  ValueChanges = 0;
  Edit->SetEditValue(currency(INT64_MAX - 1));
  EXPECT_EQ(1, ValueChanges);
  Edit->SetEditValue(currency(INT64_MAX - 1));
  EXPECT_EQ(1, ValueChanges) << "the same value again is no change";
  // This is 900000000000000.0001. Doubles near that size are 0.125 apart, so the fraction would
  // vanish in a double and the integer set below would look equal.
  Edit->SetEditValue(currency(900000000000000 * 10000 + 1));
  ValueChanges = 0;
  Edit->SetEditValue(Variant(int64_t(900000000000000)));
  EXPECT_EQ(1, ValueChanges) << "the whole number below it";
}

TEST_F(CustomEdit, ChangesUnderALockReplayOnceOrNotAtAll) {
  for (const bool replay : {true, false}) {
    SCOPED_TRACE(replay);
    Changes = ValueChanges = 0;
    Edit->LockChangeEvents(true);
    // The second pass uses "c" and "d" because the first leaves "b" behind; both of its sets are
    // thus real changes, and a zero count comes from the lock alone.
    Edit->SetEditValue(Variant(replay ? L"a" : L"c"));
    Edit->SetEditValue(Variant(replay ? L"b" : L"d"));
    EXPECT_EQ(0, Changes);
    // Two sets were held back, yet the replay is a single notice. With replay false they are
    // dropped for good.
    Edit->LockChangeEvents(false, replay);
    EXPECT_EQ(replay ? 1 : 0, Changes);
    EXPECT_EQ(replay ? 1 : 0, ValueChanges);
  }
  // No lock is held at this point. Changes is still 0 from the pass without replay, so the 1
  // expected below comes from "e" alone.
  Edit->LockChangeEvents(false);
  Edit->SetEditValue(Variant(L"e"));
  EXPECT_EQ(1, Changes) << "an unlock beyond the last lock leaves the events free";
}

TEST_F(CustomEdit, ValueChangingLockIgnoresSetsAndNeverGoesBelowZero) {
  // Unlocking at zero must leave the count at 0. If it fell to -1, the lock on the next line would
  // only bring it back to 0 and "ignored" would be stored.
  Edit->LockEditValueChanging(false);
  Edit->LockEditValueChanging(true);
  Edit->SetEditValue(Variant(L"ignored"));
  EXPECT_TRUE(VarIsNull(Edit->EditValue()));
  Edit->LockEditValueChanging(false);
  // One lock against two unlocks: the count goes 1, 0, 0.
  Edit->LockEditValueChanging(false);
  EXPECT_EQ(0, Edit->EditValueChangingLockCount());
  Edit->SetEditValue(Variant(L"taken"));
  EXPECT_EQ(L"taken", VarToStr(Edit->EditValue()));
}

TEST_F(CustomEdit, ExplicitReadOnlyFalseOutweighsARefusingProvider) {
  Edit->Binding().Provider().CanModify = false;
  EXPECT_FALSE(Edit->DoEditing()) << "the provider decides while ReadOnly is not assigned";
  // The provider still refuses, so the true answer below can come only from the assigned ReadOnly.
  // Unassigned and false are therefore two different states.
  Edit->Properties().SetReadOnly(false);
  EXPECT_TRUE(Edit->DoEditing());
  Edit->Properties().SetReadOnly(true);
  EXPECT_FALSE(Edit->DoEditing());
  EXPECT_EQ(3, Edit->GetFocusStateIndex()) << "read-only and enabled";
}

TEST_F(CustomEdit, AnOnEditingRefusalStopsAUserChange) {
  bool allow = false;
  Edit->OnEditing = [&](TObject*, bool& CanEdit) { CanEdit = allow; };
  // Marks the next sets as the user's own, which is what brings OnEditing into play. The flag
  // stays on until it is cleared below.
  Edit->FKeyboardAction = true;
  Edit->SetEditValue(Variant(L"typed"));
  EXPECT_TRUE(VarIsNull(Edit->EditValue()));
  allow = true;
  Edit->SetEditValue(Variant(L"typed"));
  Edit->FKeyboardAction = false;
  EXPECT_EQ(L"typed", VarToStr(Edit->EditValue()));
  EXPECT_TRUE(Edit->ModifiedAfterEnter()) << "a user change";
  EXPECT_TRUE(Edit->EditModified());
}

// An OnEditing handler that sets a value as the user's is not asked again
// inside itself: the value it sets goes through as its answer says.
TEST_F(CustomEdit, AnOnEditingThatSetsAUsersValueIsNotAskedAgainInsideItself) {
  const struct {
    bool InPlace;
    bool Allow;
    const wchar_t* Value;
  } rows[] = {
      {false, true, L"outer"}, {false, false, L""}, {true, true, L"outer"}, {true, false, L""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.InPlace ? "in-place" : "stand-alone") + (row.Allow ? ", allowing" : ", refusing"));
    std::unique_ptr<TTestEdit> edit(CreateComponent<TTestEdit>(nullptr, row.InPlace));
    int depth = 0, deepest = 0;
    edit->OnEditing = [&](TObject*, bool& CanEdit) {
      // Depth counts the handler calls now running and deepest keeps the peak; 1 means the nested
      // set did not ask the question again.
      deepest = std::max(deepest, ++depth);
      CanEdit = row.Allow;
      // A runaway stops here rather than on the stack's end.
      if (depth < 8) edit->SetValidatableEditValue(Variant(L"inner"));
      --depth;
    };
    edit->SetValidatableEditValue(Variant(L"outer"));
    EXPECT_EQ(1, deepest) << "the question asked inside itself";
    // Whatever the nested set stored, the outer call resumes after the handler returns and has the
    // last word: "outer" when allowed. When refused the value is still Null, which reads as an
    // empty string.
    EXPECT_EQ(row.Value, VarToStr(edit->EditValue()));
  }
}

TEST_F(CustomEdit, RepositoryItemsOfOtherPropertiesAreRefusedAndOwnOnesFollowed) {
  TcxEditRepository repository(nullptr);
  TcxEditRepositoryItem* plain = repository.CreateItem(EditRepositoryItemClassOf<TcxEditRepositoryItem>());
  try {
    Edit->SetRepositoryItem(plain);
    // FAIL returns from the test, so the checks after the catch run only when the expected error
    // came.
    FAIL() << "no error";
  } catch (const EcxEditError& e) {
    EXPECT_EQ(L"The repository item is not acceptable", e.Message());
  }
  EXPECT_EQ(nullptr, Edit->RepositoryItem());
  // A refused item must not keep the editor as a listener, or it would go on notifying an editor
  // that does not use it.
  EXPECT_EQ(0, plain->ListenerCount());

  TcxEditRepositoryItem* own = repository.CreateItem(EditRepositoryItemClassOf<TTestItem>());
  Edit->SetRepositoryItem(own);
  EXPECT_EQ(&own->Properties(), Edit->ActiveProperties());
  EXPECT_EQ(1, own->ListenerCount());
  own->Properties().SetReadOnly(true);
  EXPECT_FALSE(Edit->DoEditing()) << "the item's properties rule";
  // Deleted while the editor still listens to it: the editor has to drop its pointer and fall back
  // on its own properties.
  delete own;
  EXPECT_EQ(nullptr, Edit->RepositoryItem()) << "a freed item is forgotten";
  EXPECT_EQ(Edit->InternalProperties(), Edit->ActiveProperties());
}

TEST_F(CustomEdit, AnUnmodifiedEditorIsValidWithoutAsking) {
  int asked = 0;
  Edit->Properties().OnValidate = [&](TObject*, Variant&, TCaption&, bool&) { ++asked; };
  EXPECT_TRUE(Edit->ValidateEdit(true));
  EXPECT_EQ(0, asked);
  // Type changes the text but not EditValue. The validation that follows is what carries "new"
  // over into the value.
  Edit->Type(L"new");
  EXPECT_TRUE(Edit->ValidateEdit(true));
  EXPECT_EQ(1, asked);
  EXPECT_EQ(L"new", VarToStr(Edit->EditValue())) << "the display value became the value";
  EXPECT_TRUE(Edit->ValidateEdit(true));
  EXPECT_EQ(1, asked) << "validated once per change";
}

TEST_F(CustomEdit, AFailingHandlersTextStaysShownSelectedAndFocused) {
  PlaceOnForm();
  ASSERT_TRUE(Edit->Focused());
  Edit->Properties().OnValidate = [](TObject*, Variant& DisplayValue, TCaption& ErrorText, bool& Error) {
    Error = true;
    ErrorText = L"Bad value";
    DisplayValue = Variant(L"fixed");
  };
  Edit->Type(L"wrong");
  // Taking the focus may already have selected the text, so the check below compares with this
  // count rather than with zero.
  const int selects = Edit->SelectAlls;
  try {
    Edit->ValidateEdit(true);
    FAIL() << "no error";
  } catch (const EcxEditValidationError& e) {
    EXPECT_EQ(L"Bad value", e.Message());
  }
  EXPECT_EQ(L"fixed", Edit->Text);
  EXPECT_GT(Edit->SelectAlls, selects);
  EXPECT_TRUE(Edit->Focused());
  EXPECT_TRUE(VarIsNull(Edit->EditValue())) << "nothing posted";
  // A failed validation leaves the edit unvalidated, so this call asks the handler again instead
  // of reporting an earlier result.
  EXPECT_FALSE(Edit->ValidateEdit(false)) << "without raising: just the answer";
}

TEST_F(CustomEdit, ValidationAsksTheOwnThenTheItemsHandlerWithTheDefaultText) {
  TcxEditRepository repository(nullptr);
  TcxEditRepositoryItem* item = repository.CreateItem(EditRepositoryItemClassOf<TTestItem>());
  Edit->SetRepositoryItem(item);
  std::vector<WideString> asked;
  // These are the editor's own properties, although the item's are the active ones. The handler
  // leaves Error alone and records the text it was given, which shows that the default message is
  // in place before a handler is asked.
  Edit->Properties().OnValidate = [&](TObject*, Variant&, TCaption& ErrorText, bool&) {
    asked.push_back(L"own: " + ErrorText);
  };
  struct Case {
    const char* Name;
    const wchar_t* Handed;  // what the item's handler leaves as the display value
    const wchar_t* Shown;
  };
  // Left unchanged, the typed text is shown again; a change (of case too) stays.
  const Case cases[] = {{"unchanged", L"Typed", L"Typed"}, {"other case", L"typed", L"typed"}};
  // If the comparison ignored case, "typed" would pass for unchanged and the second row would show
  // "Typed" again.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    asked.clear();
    item->Properties().OnValidate = [&](TObject*, Variant& DisplayValue, TCaption&, bool& Error) {
      asked.push_back(L"item");
      Error = true;
      DisplayValue = Variant(c.Handed);
    };
    Edit->Type(L"Typed");
    try {
      Edit->ValidateEdit(true);
      FAIL() << "no error";
    } catch (const EcxEditValidationError& e) {
      EXPECT_EQ(L"Invalid input value. Use escape key to abandon changes", e.Message());
    }
    EXPECT_EQ((std::vector<WideString>{L"own: Invalid input value. Use escape key to abandon changes", L"item"}), asked);
    EXPECT_EQ(WideString(c.Shown), Edit->Text);
  }
  // The repository is a local and goes before the fixture's editor does, so the editor lets go of
  // the item while it still exists.
  Edit->SetRepositoryItem(nullptr);
}

TEST_F(CustomEdit, AnEmptyErrorTextIsTheSilentAbortAndBeepsWhenAsked) {
  TMessageBeepHandler saved = SetMessageBeepHandler(&CountEditBeep);
  gEditBeeps = 0;
  Edit->Properties().SetBeepOnError(true);
  Edit->Properties().OnValidate = [](TObject*, Variant&, TCaption& ErrorText, bool& Error) {
    Error = true;
    ErrorText.clear();
  };
  Edit->Type(L"x");
  EXPECT_THROW(Edit->ValidateEdit(true), EAbort);
  EXPECT_EQ(1, gEditBeeps);
  Edit->Properties().SetBeepOnError(false);
  // The failed edit is still pending, so validation runs and aborts again; only the beep is
  // missing.
  EXPECT_THROW(Edit->ValidateEdit(true), EAbort);
  EXPECT_EQ(1, gEditBeeps);
  SetMessageBeepHandler(saved);

  // The application's handler passes the silent abort over.
  int shown = 0;
  Application().OnException = [&](TObject*, const std::exception_ptr&) { ++shown; };
  try {
    throw EAbort();
  } catch (...) {
    // HandleException is not handed the exception, so it is called inside the catch block, while
    // the exception is still the current one.
    Application().HandleException(nullptr);
  }
  Application().OnException = nullptr;
  EXPECT_EQ(0, shown);
}

TEST_F(CustomEdit, AValidationErrorOnLeavingStaysInsideTheWindowProcedureAndKeepsTheFocus) {
  PlaceOnForm();
  // Asks Windows itself which window has the focus, not the control's own idea of it.
  ASSERT_EQ(Edit->Handle(), GetFocus());
  Edit->Properties().OnValidate = [](TObject*, Variant&, TCaption& ErrorText, bool& Error) {
    Error = true;
    ErrorText = L"Not here";
  };
  Edit->Type(L"wrong");
  std::vector<WideString> errors;
  Application().OnException = [&](TObject*, const std::exception_ptr& e) { errors.push_back(ExceptionMessage(e)); };
  ::SetFocus(Other->Handle());  // the real focus change: WM_KILLFOCUS, WM_SETFOCUS, then the form's exit protocol
  PumpWaiting();
  // Cleared before the ASSERT, which may return early: the handler holds a reference to the local
  // errors vector.
  Application().OnException = nullptr;
  ASSERT_EQ(1u, errors.size()) << "handed to the application's handler, not thrown through Windows";
  EXPECT_EQ(L"Not here", errors[0]);
  EXPECT_TRUE(Edit->Focused()) << "the focus went back to the editor";
  // Leaving ended in an exception, so the hiding state and the event lock taken on the way must
  // have been undone on that path too.
  EXPECT_FALSE(Edit->IsHiding());
  EXPECT_FALSE(Edit->AreChangeEventsLocked());

  // The typed text is still pending; with no handler to refuse it, the next focus change validates
  // and takes it.
  Edit->Properties().OnValidate = nullptr;
  ::SetFocus(Other->Handle());
  PumpWaiting();
  EXPECT_EQ(Other->Handle(), GetFocus()) << "a valid value lets the focus go";
  EXPECT_EQ(L"wrong", VarToStr(Edit->EditValue())) << "and becomes the value";
  EXPECT_FALSE(Edit->ModifiedAfterEnter());
}

TEST_F(CustomEdit, AStandAloneEditorPostsWhenTheFocusLeavesAndAFailedPostKeepsTheFocus) {
  PlaceOnForm();
  ASSERT_EQ(Edit->Handle(), GetFocus());
  // Modified now answers from the binding's Dirty flag, which EnterEditMode sets and
  // SetStoredValue clears, so the edit is pending from typing until the store takes it.
  Edit->Binding().TracksItsEdits = true;
  Edit->Type(L"kept");
  ::SetFocus(Other->Handle());
  PumpWaiting();
  EXPECT_EQ(1, Edit->Binding().Posts);
  EXPECT_EQ(L"kept", VarToStr(Edit->Binding().Stored));

  Edit->SetFocus();
  Edit->Type(L"refused");
  Edit->Binding().Fails = true;
  std::vector<WideString> errors;
  Application().OnException = [&](TObject*, const std::exception_ptr& e) { errors.push_back(ExceptionMessage(e)); };
  ::SetFocus(Other->Handle());
  PumpWaiting();
  Application().OnException = nullptr;
  ASSERT_EQ(1u, errors.size()) << "the store's error reaches the application";
  EXPECT_EQ(L"The store refused the value", errors[0]);
  EXPECT_TRUE(Edit->Focused()) << "the editor took the focus back before the error went on";
  // SetStoredValue throws before it writes Stored, so the value of the first post is still there.
  EXPECT_EQ(L"kept", VarToStr(Edit->Binding().Stored));
}

TEST_F(CustomEdit, AnInPlaceEditorSwallowsAFailedPost) {
  std::unique_ptr<TTestEdit> inplace(CreateComponent<TTestEdit>(nullptr, true));
  int posts = 0;
  inplace->OnPostEditValue = [&](TObject*) {
    ++posts;
    throw Exception(L"The host refused the value");
  };
  inplace->Type(L"value");
  EXPECT_NO_THROW(inplace->PostEditValue());
  // Shows that the handler ran and threw; without it, a PostEditValue that did nothing would also
  // pass the check above.
  EXPECT_EQ(1, posts) << "the host was asked";
}

}  // namespace

}  // namespace laf_editors_test
