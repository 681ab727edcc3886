// Filter edit helpers: the operators offered, the properties a filter row
// gets, the filter editor with and without an in-place list, the value and
// its text, and the registry keyed by the parent class, gone when emptied.
#include "CustomEditTest.h"
#include "cxFilterControlUtils.h"
#include "cxMemo.h"
#include "cxTextEdit.h"

using namespace tvk;

namespace laf_editors_test {

namespace {

// Names TTestEdit as the editor to create, which is all that the filter editor test needs beyond
// the base helper; the base names none and raises when asked for an editor.
class TFilterTestHelper : public TcxCustomFilterEditHelper {
public:
  TVK_CLASS(TFilterTestHelper, TcxCustomFilterEditHelper)
  TcxCustomEditClass GetFilterEditClass() const override { return EditClassOf<TTestEdit>(); }
};
// Adds nothing of its own. It is a separate class so that a registry lookup can show which of two
// helpers it found.
class TFilterMemoHelper : public TFilterTestHelper {
public:
  TVK_CLASS(TFilterMemoHelper, TFilterTestHelper)
};

// A properties tree as the text editor's and the memo's.
#define TVK_FILTER_PROPS(Name, Parent)       \
  class Name : public Parent {               \
  public:                                    \
    TVK_CLASS(Name, Parent)                  \
    TVK_EDIT_PROPERTIES_CLASS(Name)          \
    using Parent::Parent;                    \
  };
// Text and custom memo are siblings under the custom text class, and memo sits below custom memo.
// The registry test depends on exactly these parent links.
TVK_FILTER_PROPS(TFilterCustomTextProps, TcxCustomEditProperties)
TVK_FILTER_PROPS(TFilterTextProps, TFilterCustomTextProps)
TVK_FILTER_PROPS(TFilterCustomMemoProps, TFilterCustomTextProps)
TVK_FILTER_PROPS(TFilterMemoProps, TFilterCustomMemoProps)
#undef TVK_FILTER_PROPS

// Shows "#" and the value.
class TFilterShownProps : public TcxCustomEditProperties {
public:
  TVK_CLASS(TFilterShownProps, TcxCustomEditProperties)
  TVK_EDIT_PROPERTIES_CLASS(TFilterShownProps)
  using TcxCustomEditProperties::TcxCustomEditProperties;
  // The prefix marks text made by these properties: a value "v" shown as "#v" cannot have come
  // from the editor's own properties.
  WideString GetDisplayText(const Variant& AEditValue, bool, bool) override { return L"#" + VarToStr(AEditValue); }
};

}  // namespace

using FilterEditHelpers = EditorsUnits;

// Expected sets are built from operator ranges, with the two like operators taken out where the
// value type is not text.
TEST_F(FilterEditHelpers, TheBaseOffersComparisonsLikeOnlyForTextAndNeverDates) {
  const TcxCustomFilterEditHelperClass helper = FilterEditHelperClassOf<TcxCustomFilterEditHelper>();
  const TcxFilterControlOperators like = cxFilterOperatorBit(fcoLike) | cxFilterOperatorBit(fcoNotLike);
  // Both ranges start at fcoEqual; the extended one runs on to fcoNotInList, so it depends on the
  // order of the enumeration.
  const TcxFilterControlOperators basic = cxFilterOperatorRange(fcoEqual, fcoNonBlanks);
  const TcxFilterControlOperators extended = cxFilterOperatorRange(fcoEqual, fcoNotInList);
  struct Case {
    const char* Name;
    TcxValueTypeClass ValueType;
    bool Extended;
    TcxFilterControlOperators Expected;
  };
  // The integer row loses the like operators from the basic range. The row without a value type is
  // treated as not being text, and loses them from the extended range too.
  const Case cases[] = {
      {"string", TcxStringValueType::Class(), false, basic},
      {"integer", TcxIntegerValueType::Class(), false, basic & ~like},
      {"string extended", TcxStringValueType::Class(), true, extended},
      {"none", nullptr, true, extended & ~like},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const TcxFilterControlOperators ops = helper->GetSupportedFilterOperators(nullptr, c.ValueType, c.Extended);
    EXPECT_EQ(c.Expected, ops);
    // Checked apart from the expected sets, so that a wrong range above could not let the empty
    // operator or a date operator through.
    EXPECT_EQ(0u, ops & (cxFilterOperatorBit(fcoNone) | cxFilterOperatorRange(fcoYesterday, fcoInFuture)));
  }
  // Pins the last date operator's number: with one bit for each operator, the set needs more than
  // 32 bits.
  EXPECT_EQ(36, fcoInFuture);
  // A text that reads as a number is valid for an integer field, though the variant holds a
  // string.
  Variant text(L"12");
  EXPECT_TRUE(helper->IsValueValid(TcxIntegerValueType::Class(), text));
}

// The field gets a setting of its own for everything the helper should copy, reset or drop, and
// the row is then compared setting by setting.
TEST_F(FilterEditHelpers, AFilterRowsPropertiesKeepTheFieldsSettingsButTheUsersCode) {
  TcxCustomEditProperties field(nullptr);
  field.Alignment().SetHorz(TAlignment::taRightJustify);
  field.Alignment().SetVert(taBottomJustify);
  field.SetBeepOnError(true);
  field.SetReadOnly(true);
  field.SetAutoSelect(false);
  field.Buttons().Add();
  int closes = 0, userCode = 0;
  field.OnChange = [&](TObject*) { ++userCode; };
  field.OnValidate = [&](TObject*, Variant&, TCaption&, bool&) { ++userCode; };
  field.OnButtonClick = [&](TObject*, int) { ++userCode; };
  field.OnEditValueChanged = [&](TObject*) { ++userCode; };

  // Each round prepares a new row from the same field, so nothing carries over from the round
  // without buttons to the one with them.
  for (const bool hasButtons : {false, true}) {
    SCOPED_TRACE(hasButtons);
    TcxCustomEditProperties row(nullptr);
    // Set before the helper runs, because the point is that the preparation leaves this handler in
    // place.
    row.OnClosePopup = [&](TObject*, TcxEditCloseUpReason) { ++closes; };
    FilterEditHelperClassOf<TcxCustomFilterEditHelper>()->InitializeProperties(row, field, hasButtons);
    // AutoSelect is the proof that the field was copied at all; the alignment, beep and read-only
    // checks below then show values reset after that copy.
    EXPECT_FALSE(row.AutoSelect()) << "copied";
    EXPECT_EQ(TAlignment::taLeftJustify, row.Alignment().Horz());
    EXPECT_EQ(taTopJustify, row.Alignment().Vert());
    EXPECT_FALSE(row.BeepOnError());
    EXPECT_EQ(hasButtons ? 1 : 0, row.Buttons().Count());
    EXPECT_FALSE(row.ReadOnly());
    // A plain false could also mean that nobody set it. The assigned flag tells the two apart.
    EXPECT_TRUE(row.IsReadOnlyAssigned()) << "explicitly not read-only";
    EXPECT_TRUE(row.ValidateOnEnter());
    EXPECT_FALSE(row.OnChange || row.OnValidate || row.OnButtonClick || row.OnEditValueChanged);
    ASSERT_TRUE(row.OnClosePopup) << "the row's own popup handler stays";
    row.OnClosePopup(nullptr, crClose);
  }
  // One call from each of the two rounds.
  EXPECT_EQ(2, closes);
  EXPECT_EQ(0, userCode);
}

// The filter row's own OnPropertiesChanged is told once, when the row is ready: the field's
// handlers are gone by then, and one that raises leaves none of them behind either.
TEST_F(FilterEditHelpers, TheRowsOwnHandlerIsToldOnceTheRowIsReadyAlsoWhenItRaises) {
  // The counter of user code has to stay 0 through all four combinations of helper and raising
  // handler.
  int userCode = 0, errors = 0;
  TcxCustomEditProperties field(nullptr);
  field.Buttons().Add();
  field.SetBeepOnError(true);
  field.SetAutoSelect(false);
  field.OnChange = [&](TObject*) { ++userCode; };
  field.OnValidate = [&](TObject*, Variant&, TCaption&, bool&) { ++userCode; };
  field.OnButtonClick = [&](TObject*, int) { ++userCode; };
  field.OnEditValueChanged = [&](TObject*) { ++userCode; };
  // Counts exceptions that end up at the application. The row's handler raises to the caller of
  // InitializeProperties instead, so this stays 0.
  Application().OnException = [&errors](TObject*, const std::exception_ptr&) { ++errors; };
  for (const bool text : {false, true})
    for (const bool raises : {false, true}) {
      SCOPED_TRACE(testing::Message() << (text ? "text helper" : "base helper") << (raises ? ", raising" : ""));
      // The text helper is given text properties and the base helper plain ones, so each works on
      // a row of its own kind.
      std::unique_ptr<TcxCustomEditProperties> row(text ? new TcxTextEditProperties(nullptr)
                                                         : new TcxCustomEditProperties(nullptr));
      int notices = 0;
      bool fieldCodeSeen = false;
      row->OnPropertiesChanged = [&](TObject*) {
        ++notices;
        // Looks at the row at the moment of the notice and keeps a true result, so a later notice
        // could not hide an earlier sight of the field's handlers.
        fieldCodeSeen = fieldCodeSeen || row->OnChange || row->OnValidate || row->OnButtonClick || row->OnEditValueChanged;
        // Raises only after the notice is counted and the handlers are looked at, so the same
        // checks hold for the raising rounds.
        if (raises) throw EcxEditError(L"the program's handler failed");
      };
      const TcxCustomFilterEditHelperClass helper = text ? FilterEditHelperClassOf<TcxFilterTextEditHelper>()
                                                         : FilterEditHelperClassOf<TcxCustomFilterEditHelper>();
      bool raised = false;
      try {
        helper->InitializeProperties(*row, field, false);
      } catch (const EcxEditError&) {
        raised = true;
      }
      // The exception has to reach the caller, and the checks after it show that the row is
      // completely prepared even then.
      EXPECT_EQ(raises, raised);
      EXPECT_EQ(1, notices);
      EXPECT_FALSE(fieldCodeSeen);
      EXPECT_FALSE(row->OnChange || row->OnValidate || row->OnButtonClick || row->OnEditValueChanged);
      EXPECT_EQ(0, row->Buttons().Count());
      EXPECT_FALSE(row->BeepOnError());
      EXPECT_EQ(TAlignment::taLeftJustify, row->Alignment().Horz());
      EXPECT_FALSE(row->ReadOnly());
      EXPECT_TRUE(row->ValidateOnEnter());
      // The field has AutoSelect off, so true can only come from the text helper.
      if (text) {
        EXPECT_TRUE(row->AutoSelect()) << "the text helper's own setting";
      }
      // The handler refers to locals declared after the row, which are gone by the time the row is
      // destroyed, so it is taken off first.
      row->OnPropertiesChanged = nullptr;
    }
  // The handler holds a reference to the local counter and must not outlive this test.
  Application().OnException = nullptr;
  EXPECT_EQ(0, userCode);
  EXPECT_EQ(0, errors);
}

// With a list the helper hands out one editor again and again; without one it makes a new editor
// on each call, and the caller has to free it.
TEST_F(FilterEditHelpers, TheFilterEditorComesFromTheListOnceOrNewEachTime) {
  const TcxCustomFilterEditHelperClass helper = FilterEditHelperClassOf<TFilterTestHelper>();
  TcxCustomEditProperties field(nullptr);
  field.SetImmediatePost(true);
  TcxInplaceEditList list(nullptr);
  // The second call with the same field finds the editor of the first, so the list still counts 1.
  TcxCustomEdit* first = helper->GetFilterEdit(field, &list);
  TcxCustomEdit* second = helper->GetFilterEdit(field, &list);
  EXPECT_EQ(first, second);
  EXPECT_EQ(1, list.Count());
  EXPECT_TRUE(first->IsInplace());
  EXPECT_TRUE(first->ActiveProperties()->ImmediatePost()) << "prepared from the field's properties";

  // No list and no owner: the unique pointers are what frees these two.
  std::unique_ptr<TcxCustomEdit> own1(helper->GetFilterEdit(field));
  std::unique_ptr<TcxCustomEdit> own2(helper->GetFilterEdit(field));
  EXPECT_NE(own1.get(), own2.get());
  EXPECT_EQ(nullptr, own1->Owner());
  EXPECT_EQ(TTestEdit::StaticClassInfo().Name, own1->ClassType()->Name);

  // The base helper has no editor class to create from, so asking it raises instead of returning
  // null.
  EXPECT_THROW(FilterEditHelperClassOf<TcxCustomFilterEditHelper>()->GetFilterEdit(field), EcxEditError)
      << "the base helper names no editor";
}

TEST_F(FilterEditHelpers, TheValueComesFromTheEditorAndItsTextFromThePropertiesPassed) {
  std::unique_ptr<TTestEdit> edit(CreateComponent<TTestEdit>(nullptr, false));
  edit->SetEditValue(Variant(L"v"));
  TFilterShownProps shown(nullptr);
  Variant V;
  WideString S;
  // The value is read from the editor, but the text is made by the properties passed in, not by
  // those of the editor.
  FilterEditHelperClassOf<TcxCustomFilterEditHelper>()->GetFilterValue(*edit, shown, V, S);
  EXPECT_EQ(L"v", VarToStr(V));
  EXPECT_EQ(L"#v", S);
}

// Registers a text and a memo pair, looks up four classes of the small tree, and empties the
// registry again, watching through FindFilterEditsController, which does not create one, whether
// it exists.
TEST_F(FilterEditHelpers, HelpersAreKeyedByTheParentClassAndTheRegistryGoesWhenEmptied) {
  const auto text = FilterEditHelperClassOf<TFilterTestHelper>();
  const auto memo = FilterEditHelperClassOf<TFilterMemoHelper>();
  const auto textProps = EditPropertiesClassOf<TFilterTextProps>();
  const auto memoProps = EditPropertiesClassOf<TFilterMemoProps>();
  // The started text and memo units' own pairs are out of the way for this registry.
  const auto unitProps = EditPropertiesClassOf<TcxTextEditProperties>();
  const auto unitHelper = FilterEditHelperClassOf<TcxFilterTextEditHelper>();
  // Both pairs of the started units have to go before the first round, which begins by asserting
  // that there is no registry.
  FilterEditsController()->Unregister(unitProps, unitHelper);
  const auto memoUnitProps = EditPropertiesClassOf<TcxMemoProperties>();
  const auto memoUnitHelper = FilterEditHelperClassOf<TcxFilterMemoHelper>();
  FilterEditsController()->Unregister(memoUnitProps, memoUnitHelper);
  // The second round shows that a registry destroyed by its last unregistration can be made and
  // filled again.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(nullptr, FindFilterEditsController());
    // FilterEditsController makes the registry when there is none, so this call succeeds right
    // after the null check.
    FilterEditsController()->Register(textProps, text);
    FilterEditsController()->Register(memoProps, memo);
    struct Case {
      TcxCustomEditPropertiesClass Props;
      TcxCustomFilterEditHelperClass Expected;
    };
    // The lookup goes by the parent of the class asked for. Custom memo has custom text as its
    // parent, as text has, and so finds the text helper rather than the memo's. Custom text has a
    // parent under which nothing is registered, and finds nothing.
    const Case cases[] = {{memoProps, memo},
                          {textProps, text},
                          {EditPropertiesClassOf<TFilterCustomMemoProps>(), text},
                          {EditPropertiesClassOf<TFilterCustomTextProps>(), nullptr}};
    for (const Case& c : cases) EXPECT_EQ(c.Expected, FilterEditsController()->FindHelper(c.Props)) << c.Props->ClassName();
    // Both halves of the pair are registered, but not with each other, so neither is removed.
    FilterEditsController()->Unregister(memoProps, text);
    EXPECT_NE(nullptr, FindFilterEditsController()) << "an unknown pair changes nothing";
    FilterEditsController()->Unregister(memoProps, memo);
    FilterEditsController()->Unregister(textProps, text);
    EXPECT_EQ(nullptr, FindFilterEditsController()) << "destroyed by the last unregistration";
  }
  // The call itself makes a new, empty registry, and the unregistration destroys it although it
  // removes nothing.
  FilterEditsController()->Unregister(textProps, text);
  EXPECT_EQ(nullptr, FindFilterEditsController()) << "an unknown pair still destroys an empty registry";
  // The units' own pairs go back, so that code after this test finds the text and memo helpers as
  // the started units left them.
  FilterEditsController()->Register(unitProps, unitHelper);
  FilterEditsController()->Register(memoUnitProps, memoUnitHelper);
}

}  // namespace laf_editors_test
