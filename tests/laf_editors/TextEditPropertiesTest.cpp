// Text editor properties: the derived view style, display texts (password,
// letter case, null text), number formatting and the edit format through a
// numeric subclass, thousand separators, bounds, Assign of lookup items and
// format flags, format-controller notifications, streaming, and the unit's
// registration.
#include "EditorsTest.h"
#include "LocaleFormats.h"
#include "Streams.h"
#include "Variants.h"
#include "cxEditConsts.h"
#include "cxTextEdit.h"

#include <algorithm>
#include <functional>

using namespace tvk;

namespace laf_editors_test {

namespace {

// The numbers-only behaviour descendants give: numeric edit values, thousand
// separators on request.
class TNumericProperties : public TcxCustomTextEditProperties {
public:
  // TVK_CLASS gives the subclass its own StaticClassInfo, the record the tests compare by address
  // when they check which class a property answers.
  TVK_CLASS(TNumericProperties, TcxCustomTextEditProperties)
  using TcxCustomTextEditProperties::TcxCustomTextEditProperties;
  // Numeric values turn on number formatting and the bounds check in ValidateDisplayValue. Plain
  // TcxTextEditProperties lets 5 pass below a minimum of 10.
  bool IsEditValueNumeric() override { return true; }
  // The argument is ignored, so a test switches grouping on and off for the same object through
  // the field alone.
  bool UseThousandSeparators(bool) override { return Separators; }
  bool Separators = false;
};

// A provider with the number settings a test sets.
class TNumberProvider : public TcxCustomEditDefaultValuesProvider {
public:
  TVK_CLASS(TNumberProvider, TcxCustomEditDefaultValuesProvider)
  TNumberProvider() : TcxCustomEditDefaultValuesProvider(nullptr) {}
  WideString DefaultDisplayFormat() override { return DisplayFormat; }
  WideString DefaultEditFormat() override { return EditFormat; }
  bool IsCurrency() override { return Currency; }
  // 7 differs from the unassigned default of 0, so a MaxLength of 7 can only have come from the
  // provider.
  int DefaultMaxLength() override { return 7; }
  int DefaultPrecision() override { return Precision; }
  // Constantly true, so a false flag after GetEditFormatEx shows that the provider was not asked
  // or its answer was not used.
  bool IsOnGetTextAssigned() override { return true; }
  WideString DisplayFormat, EditFormat;
  bool Currency = false;
  // Significant digits for the general form; the currency case lowers it to 10.
  int Precision = 15;
};

// Fixed separators make the expected texts independent of the machine's locale. The settings take
// effect only while a TFormatSettingsScope holds them.
TFormatSettings PointAndComma() {
  TFormatSettings settings;
  settings.DecimalSeparator = L'.';
  settings.ThousandSeparator = L',';
  settings.CurrencyDecimals = 2;
  return settings;
}

// Runs a value through PrepareDisplayValue and returns the result as text. VarToStr turns a null
// into an empty string, so an expected empty text does not tell a null display value from an empty
// one.
WideString Display(TcxCustomTextEditProperties& AProperties, const Variant& AValue, bool AFocused) {
  Variant display;
  AProperties.PrepareDisplayValue(AValue, display, AFocused);
  return VarToStr(display);
}

}  // namespace

using TextEditProperties = EditorsUnits;

TEST_F(TextEditProperties, DefaultsClassesAndTheDerivedViewStyle) {
  TcxTextEditProperties p(nullptr);
  EXPECT_TRUE(p.AutoSelect() && p.HideSelection() && p.IncrementalSearch() && p.FixedListSelection());
  EXPECT_EQ(TEditCharCase::ecNormal, p.CharCase());
  EXPECT_EQ(eemNormal, p.EchoMode());
  EXPECT_EQ(0, p.MaxLength());
  EXPECT_EQ(8, p.GetDropDownRowCount());
  // Class references are compared by the address of their class info, so a derived view data class
  // would fail here, not only an unrelated one.
  EXPECT_EQ(&TcxCustomTextEditViewData::StaticClassInfo(), p.ViewDataClass()->Info);
  EXPECT_EQ(&TcxCustomTextEditViewInfo::StaticClassInfo(), p.GetViewInfoClass()->Info);
  ASSERT_NE(nullptr, p.GetLookupDataClass());
  EXPECT_EQ(&TcxCustomTextEditLookupData::StaticClassInfo(), p.GetLookupDataClass()->Info);
  EXPECT_TRUE(p.UseLookupData());
  EXPECT_TRUE(p.LookupItems().Duplicates() == TDuplicates::dupAccept);
  EXPECT_TRUE(p.GetSupportedOperations() & cxOperationBit(esoEditingAutoHeight)) << "no buttons";
  // One button is enough to withdraw the auto-height operation, while incremental search stays
  // supported.
  p.Buttons().Add();
  EXPECT_FALSE(p.GetSupportedOperations() & cxOperationBit(esoEditingAutoHeight));
  EXPECT_TRUE(p.GetSupportedOperations() & cxOperationBit(esoIncSearch));

  int changes = 0;
  p.OnPropertiesChanged = [&](TObject*) { ++changes; };
  // Each row differs from the style before it, so each SetViewStyle is a real change. vsNormal
  // comes last so that the repeated call after the loop finds the style already set.
  const struct {
    TcxTextEditViewStyle Style;
    TcxEditButtonsViewStyle Buttons;
    bool HideCursor;
    TcxEditEditingStyle Editing;
  } cases[] = {{vsHideCursor, bvsNormal, true, esNoEdit},
               {vsButtonsOnly, bvsButtonsOnly, true, esNoEdit},
               {vsButtonsAutoWidth, bvsButtonsAutoWidth, true, esNoEdit},
               {vsNormal, bvsNormal, false, esEdit}};
  for (const auto& c : cases) {
    // The count restarts for each row; otherwise the second style would report 2 and hide a
    // doubled notification.
    changes = 0;
    p.SetViewStyle(c.Style);
    EXPECT_EQ(c.Style, p.ViewStyle());
    EXPECT_EQ(c.Buttons, p.ButtonsViewStyle());
    EXPECT_EQ(c.HideCursor, p.HideCursor());
    EXPECT_EQ(c.Editing, p.GetEditingStyle());
    // Only the vsNormal row edits, so it is the only one that expects the edit class to be reset.
    EXPECT_EQ(c.Editing != esNoEdit, p.IsResetEditClass());
    // A style change also moves the button style and the hidden cursor, yet listeners hear of it
    // once.
    EXPECT_EQ(1, changes) << "one bracket";
  }
  changes = 0;
  // Setting the current style again must not notify.
  p.SetViewStyle(vsNormal);
  EXPECT_EQ(0, changes);
}

TEST_F(TextEditProperties, PasswordAndLetterCaseInTheDisplayText) {
  TcxTextEditProperties p(nullptr);
  p.SetEchoMode(eemPassword);
  // The mask repeats the password character once for each character of the value, so three letters
  // give three stars and an empty value stays empty.
  EXPECT_EQ(L"***", p.GetDisplayText(Variant(L"abc")));
  EXPECT_EQ(L"", p.GetDisplayText(Variant(L"")));
  p.SetPasswordChar(L'#');
  EXPECT_EQ(L"####", p.GetDisplayText(Variant(L"abcd")));
  p.SetEchoMode(eemNormal);
  p.SetCharCase(TEditCharCase::ecUpperCase);
  // Letters outside ASCII change case too: U+00E4 becomes U+00C4.
  EXPECT_EQ(L"\u00C4BC", p.GetDisplayText(Variant(L"\u00E4bc")));
  // IsDisplayValueValid takes its value by reference and replaces it with the cased text, so the
  // test needs a variable here, not a temporary.
  Variant value(L"mixed Case");
  EXPECT_TRUE(p.IsDisplayValueValid(value, false));
  EXPECT_EQ(L"MIXED CASE", VarToStr(value)) << "the valid text is written back";
  p.SetCharCase(TEditCharCase::ecLowerCase);
  EXPECT_EQ(L"abc", p.DisplayValueToDisplayText(L"ABC"));
  // Values are compared by the text they show. With lower case both sides become abc and match;
  // with normal case ABC and abc stay different.
  EXPECT_TRUE(p.CompareDisplayValues(Variant(L"ABC"), Variant(L"abc"))) << "both shown in lower case";
  p.SetCharCase(TEditCharCase::ecNormal);
  EXPECT_FALSE(p.CompareDisplayValues(Variant(L"ABC"), Variant(L"abc")));
}

TEST_F(TextEditProperties, NullTextShowsUnfocusedOnly) {
  TcxTextEditProperties p(nullptr);
  // The text alone has no effect: a null shows it only once SetUseNullString has switched it on.
  p.SetNullstring(L"<none>");
  EXPECT_EQ(L"", Display(p, Null(), false)) << "not used yet";
  p.SetUseNullString(true);
  EXPECT_EQ(L"<none>", Display(p, Null(), false));
  // A focused editor shows an empty text for a null, ready for typing; GetDisplayText below
  // answers as for an unfocused one.
  EXPECT_EQ(L"", Display(p, Null(), true));
  EXPECT_EQ(L"<none>", p.GetDisplayText(Null()));
  EXPECT_EQ(L"x", Display(p, Variant(L"x"), false));
}

TEST_F(TextEditProperties, ListStylesAcceptOnlyLookupItemsWithLookupData) {
  // A subclass with a list style and lookup data, as list editors have.
  class TListProperties : public TcxCustomTextEditProperties {
  public:
    using TcxCustomTextEditProperties::TcxCustomTextEditProperties;
    // A fixed list restricts the text to the lookup items, provided GetLookupDataClass answers
    // something other than null.
    TcxEditEditingStyle GetEditingStyle() override { return esFixedList; }
    TcxTextEditLookupDataClass GetLookupDataClass() override {
      // Static because its address is returned and must outlive the call. It names no class and no
      // creating function: here the pointer only has to be non-null.
      static const TcxTextEditLookupDataClassRef ref{nullptr, nullptr};
      return &ref;
    }
  } p(nullptr);
  p.LookupItems().Add(L"Apple");
  // APPLE is accepted for the item Apple, so the match ignores letter case.
  Variant value(L"APPLE");
  EXPECT_TRUE(p.IsDisplayValueValid(value, false));
  Variant other(L"pear");
  EXPECT_FALSE(p.IsDisplayValueValid(other, false));
  // An empty text is valid although no item is empty, so a list editor can be cleared.
  Variant empty(L"");
  EXPECT_TRUE(p.IsDisplayValueValid(empty, false));
  EXPECT_TRUE(p.CanIncrementalSearch());
}

TEST_F(TextEditProperties, NumbersFocusedAndUnfocused) {
  TFormatSettingsScope scope(PointAndComma());
  TNumericProperties p(nullptr);
  EXPECT_EQ(L"", Display(p, Variant(L""), true)) << "a soft null";
  EXPECT_EQ(L"", Display(p, Null(), false));
  // Neither a format nor separators are set, so focused and unfocused give the same digits.
  EXPECT_EQ(L"1234.5", Display(p, Variant(1234.5), false)) << "no display format: the plain form";
  EXPECT_EQ(L"1234.5", Display(p, Variant(1234.5), true)) << "general form while editing";
  EXPECT_EQ(L"abc", Display(p, Variant(L"abc"), true)) << "not a number: the text stays";
  p.Separators = true;
  EXPECT_EQ(L"-1,234,567.5", Display(p, Variant(-1234567.5), true));
  // Grouping goes off again so that the following texts show the effect of the formats alone.
  p.Separators = false;
  p.SetDisplayFormat(L"0.00");
  EXPECT_EQ(L"1234.50", Display(p, Variant(1234.5), false));
  EXPECT_EQ(L"1234.5", Display(p, Variant(1234.5), true)) << "the display format is not the edit format";
  // From here the display format also serves as the edit format: focused, 1234.5 changes from
  // 1234.5 to 1234.50.
  p.SetUseDisplayFormatWhenEditing(true);
  EXPECT_EQ(L"1234.50", Display(p, Variant(1234.5), true));
  p.SetEditFormat(L"#,##0.0");
  EXPECT_EQ(L"1,234.5", Display(p, Variant(L"1234.5"), true)) << "a numeric text through the edit format";
  // A date is refused both focused and unfocused. The second call uses try and catch because its
  // message is checked as well.
  EXPECT_THROW(Display(p, VarFromDateTime(1.5), true), EConvertError);
  try {
    Display(p, VarFromDateTime(1.5), false);
    ADD_FAILURE() << "a date is no number";
  } catch (const EConvertError& e) {
    EXPECT_EQ(L"Could not convert to numeric value", WideString(e.Message()));
  }

  // A new object, because the formats assigned to p above would take precedence over the
  // provider's currency setting.
  TNumericProperties money(nullptr);
  TNumberProvider provider;
  provider.Currency = true;
  provider.Precision = 10;
  money.SetIDefaultValuesProvider(&provider);
  // No format is assigned, so the currency flag decides: 12.5 gets the two CurrencyDecimals of
  // PointAndComma.
  EXPECT_EQ(L"12.50", Display(money, Variant(12.5), true)) << "currency decimals while editing";
}

// A text that is no number keeps its own form through a display or edit
// format, as it does without one; a numeric text is formatted.
TEST_F(TextEditProperties, ATextThatIsNoNumberKeepsItsFormThroughTheFormats) {
  TFormatSettingsScope scope(PointAndComma());
  TNumericProperties p(nullptr);
  p.SetDisplayFormat(L"0.00");
  p.SetEditFormat(L"0.0");
  // Unfocused goes through the display format 0.00 and focused through the edit format 0.0, so
  // 12.5 gives 12.50 and then 12.5, while abc passes both unchanged.
  for (bool focused : {false, true}) {
    SCOPED_TRACE(focused);
    EXPECT_EQ(L"abc", Display(p, Variant(L"abc"), focused));
    EXPECT_EQ(focused ? L"12.5" : L"12.50", Display(p, Variant(L"12.5"), focused));
  }
  EXPECT_EQ(L"abc", p.GetDisplayText(Variant(L"abc")));
}

TEST_F(TextEditProperties, TheEditFormatAndItsFlags) {
  TNumericProperties p(nullptr);
  TNumberProvider provider;
  // Both start true so that the false values after the call prove that GetEditFormatEx writes them
  // even without a provider.
  bool currency = true, onGetText = true;
  EXPECT_EQ(L"", p.GetEditFormatEx(currency, onGetText));
  EXPECT_FALSE(currency || onGetText) << "both start false";
  p.SetIDefaultValuesProvider(&provider);
  provider.Currency = true;
  EXPECT_EQ(L"", p.GetEditFormatEx(currency, onGetText));
  EXPECT_TRUE(currency);
  EXPECT_TRUE(onGetText);
  // The third argument marks an in-place editor; the provider still answers true, but the flag
  // comes back false.
  EXPECT_EQ(L"", p.GetEditFormatEx(currency, onGetText, true));
  EXPECT_FALSE(onGetText) << "not asked of an in-place editor";
  // Once there is a display format, the currency flag goes false even though the provider still
  // reports currency, and even though that format is not used for editing.
  provider.DisplayFormat = L"0.0";
  EXPECT_EQ(L"", p.GetEditFormatEx(currency, onGetText)) << "dropped unless used when editing";
  EXPECT_FALSE(currency);
  EXPECT_EQ(L"0.0", p.DisplayFormat()) << "the provider's";
  p.SetUseDisplayFormatWhenEditing(true);
  EXPECT_EQ(L"0.0", p.GetEditFormatEx(currency, onGetText));
  // From here each step adds a source that outranks the last: the provider's display format, the
  // object's own display format, the provider's edit format, the object's own edit format.
  p.SetDisplayFormat(L"0.000");
  EXPECT_EQ(L"0.000", p.EditFormat());
  provider.EditFormat = L"#";
  EXPECT_EQ(L"#", p.EditFormat());
  p.SetEditFormat(L"0");
  EXPECT_EQ(L"0", p.EditFormat()) << "an assigned edit format first";
  EXPECT_EQ(7, p.MaxLength()) << "the provider's until assigned";
  // A negative length is stored as 0 and still counts as assigned, so the provider's 7 no longer
  // shows through.
  p.SetMaxLength(-3);
  EXPECT_EQ(0, p.MaxLength());
  EXPECT_TRUE(p.AssignedValues().MaxLength());
}

TEST_F(TextEditProperties, ThousandSeparators) {
  TFormatSettingsScope scope(PointAndComma());
  // Separators already present are dropped before grouping: 1,2,34 becomes 1234 and then 1,234.
  // Only the integer digits are grouped; the sign, outer blanks, fraction and exponent stay as
  // they were.
  const struct {
    const wchar_t* In;
    const wchar_t* Out;
  } cases[] = {
      {L"-1234567.5", L"-1,234,567.5"}, {L"123", L"123"},         {L"1234", L"1,234"},
      {L"1,2,34", L"1,234"},            {L" 12345E10 ", L" 12,345E10 "}, {L"0.12345", L"0.12345"},
      {L"", L""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.Out, InsertThousandSeparators(c.In)) << c.In;
  TFormatSettings spaced = PointAndComma();
  spaced.ThousandSeparator = L' ';
  spaced.DecimalSeparator = L',';
  // Nested in the outer scope. Locals are destroyed in reverse order, so these settings end before
  // the outer ones do.
  TFormatSettingsScope other(spaced);
  EXPECT_EQ(L"-1 234 567,5", InsertThousandSeparators(L"-1234567,5"));
}

TEST_F(TextEditProperties, BoundsOfANumericSubclass) {
  TNumericProperties p(nullptr);
  // ValidateDisplayValue reports through its reference arguments, so each call gets fresh ones: a
  // true error or a message can only come from that call.
  const auto validate = [&](double AValue) {
    Variant value(AValue);
    TCaption text;
    bool error = false;
    p.ValidateDisplayValue(value, text, error, nullptr);
    return std::pair<bool, TCaption>(error, text);
  };
  EXPECT_FALSE(p.IsValueBoundsDefined());
  p.SetMinValue(10);
  // Index 0 asks for the minimum and 1 for the maximum. With the minimum alone, 5 fails against 10
  // while 1e9 passes.
  EXPECT_TRUE(p.IsValueBoundDefined(0));
  EXPECT_FALSE(p.IsValueBoundDefined(1)) << "only the minimum is assigned";
  EXPECT_TRUE(validate(5).first);
  EXPECT_EQ(L"Value out of bounds", validate(5).second);
  EXPECT_FALSE(validate(1e9).first);
  // With 10 and 10 the range is empty and neither bound is enforced, so 5 passes although it is
  // below the minimum. Raising the maximum to 20 brings both back: 25 fails and 15 passes.
  p.SetMaxValue(10);
  EXPECT_FALSE(p.IsValueBoundsDefined()) << "both assigned, the maximum not above the minimum";
  EXPECT_FALSE(validate(5).first);
  p.SetMaxValue(20);
  EXPECT_TRUE(validate(25).first);
  EXPECT_FALSE(validate(15).first);

  TcxTextEditProperties text(nullptr);
  text.SetMinValue(10);
  Variant value(5.0);
  TCaption message;
  bool error = false;
  text.ValidateDisplayValue(value, message, error, nullptr);
  EXPECT_FALSE(error) << "a text editor checks no bounds";
}

TEST_F(TextEditProperties, AssignCopiesItemsInOrderAndFlagsOnlyWhenSet) {
  TcxTextEditProperties source(nullptr), target(nullptr);
  source.LookupItems().Add(L"pear");
  source.LookupItems().Add(L"apple");
  source.SetCharCase(TEditCharCase::ecUpperCase);
  source.SetPasswordChar(L'x');
  source.SetNullstring(L"-");
  source.SetMaxLength(12);
  TcxTextEditChars chars;
  chars.set('z');
  source.SetValidChars(chars);
  // The target alone has a display format, so the check below shows that Assign also clears a flag
  // the source never set.
  target.SetDisplayFormat(L"0.0");
  target.Assign(source);
  EXPECT_EQ(L"pear\r\napple\r\n", target.LookupItems().Text()) << "an unsorted source keeps its order";
  EXPECT_FALSE(target.LookupItemsSorted());
  EXPECT_EQ(TEditCharCase::ecUpperCase, target.CharCase());
  EXPECT_EQ(L'x', target.PasswordChar());
  EXPECT_EQ(L"-", target.Nullstring());
  EXPECT_EQ(12, target.MaxLength());
  EXPECT_TRUE(target.ValidChars().test('z'));
  EXPECT_FALSE(target.AssignedValues().DisplayFormat()) << "the source never set one";

  // Sorting reorders the items already in the list, and Assign then carries both the order and the
  // sorted setting.
  source.SetLookupItemsSorted(true);
  target.Assign(source);
  EXPECT_EQ(L"apple\r\npear\r\n", target.LookupItems().Text());
  EXPECT_TRUE(target.LookupItemsSorted());
}

TEST_F(TextEditProperties, AssigningToItselfKeepsEveryValue) {
  TcxCustomEditProperties base(nullptr);
  TcxTextEditProperties text(nullptr);
  // One row for each property: Set gives it a value, and Kept checks the value together with its
  // assigned flag where it has one.
  struct Row {
    const char* Name;
    std::function<void()> Set;
    std::function<bool()> Kept;
  };
  const Row rows[] = {
      {"MaxValue", [&] { base.SetMaxValue(7); },
       [&] { return base.AssignedValues().MaxValue() && base.MaxValue() == 7; }},
      {"MinValue", [&] { base.SetMinValue(2); },
       [&] { return base.AssignedValues().MinValue() && base.MinValue() == 2; }},
      {"ReadOnly", [&] { base.SetReadOnly(true); },
       [&] { return base.AssignedValues().ReadOnly() && base.ReadOnly(); }},
      {"DisplayFormat", [&] { text.SetDisplayFormat(L"0.00"); },
       [&] { return text.AssignedValues().DisplayFormat() && text.DisplayFormat() == L"0.00"; }},
      {"EditFormat", [&] { text.SetEditFormat(L"0.0"); },
       [&] { return text.AssignedValues().EditFormat() && text.EditFormat() == L"0.0"; }},
      {"MaxLength", [&] { text.SetMaxLength(5); },
       [&] { return text.AssignedValues().MaxLength() && text.MaxLength() == 5; }},
      {"sorted lookup items",
       [&] {
         text.LookupItems().Add(L"pear");
         text.LookupItems().Add(L"apple");
         text.SetLookupItemsSorted(true);
       },
       [&] { return text.LookupItemsSorted() && text.LookupItems().Text() == L"apple\r\npear\r\n"; }},
  };
  // All values are set before the self-assignment and checked after it, so a property that Assign
  // resets before copying from itself shows up by name.
  for (const Row& row : rows) row.Set();
  base.Assign(base);
  text.Assign(text);
  for (const Row& row : rows) EXPECT_TRUE(row.Kept()) << row.Name;
}

TEST_F(TextEditProperties, FormatChangesReachEveryPropertiesObjectUntilItGoes) {
  // Both locals are declared before the properties object, so they outlive it and the handler's
  // references stay valid.
  int changes = 0;
  bool changing = false;
  auto p = std::make_unique<TcxTextEditProperties>(nullptr);
  p->OnPropertiesChanged = [&](TObject* ASender) {
    ++changes;
    // FormatChanging is true only during the notification, so it has to be read inside the
    // handler; after NotifyListeners returns it is false again.
    changing = static_cast<TcxCustomTextEditProperties*>(ASender)->FormatChanging();
  };
  GetFormatController()->NotifyListeners();
  EXPECT_EQ(1, changes);
  EXPECT_TRUE(changing);
  EXPECT_FALSE(p->FormatChanging());
  // Destruction must take the object off the controller's list, or the next NotifyListeners would
  // call into freed memory.
  p.reset();
  GetFormatController()->NotifyListeners();  // the listener left: nothing is told
  EXPECT_EQ(1, changes);
}

TEST_F(TextEditProperties, StreamingKeepsTheFlagsRules) {
  TcxTextEditProperties p(nullptr);
  p.SetCharCase(TEditCharCase::ecLowerCase);
  p.SetNullstring(L"n/a");
  p.SetPasswordChar(L'%');
  TMemoryStream stream;
  WriteProperties(p, stream);
  // Writing leaves the position at the end, so the stream is rewound before each pass: once for
  // the names and again for reading the copy.
  stream.SetPosition(0);
  std::vector<WideString> names = BinaryPropertyNames(stream);
  // Captures names by reference, so the same lambda searches the second stream's names after the
  // reassignment below.
  const auto has = [&](const wchar_t* AName) { return std::find(names.begin(), names.end(), AName) != names.end(); };
  EXPECT_TRUE(has(L"CharCase") && has(L"Nullstring") && has(L"PasswordChar"));
  EXPECT_FALSE(has(L"MaxLength")) << "stored only when assigned";
  EXPECT_FALSE(has(L"IsDisplayFormatAssigned")) << "never written";
  stream.SetPosition(0);
  TcxTextEditProperties copy(nullptr);
  ReadProperties(copy, stream);
  EXPECT_EQ(TEditCharCase::ecLowerCase, copy.CharCase());
  EXPECT_EQ(L"n/a", copy.Nullstring());
  EXPECT_EQ(L'%', copy.PasswordChar());

  // 0 is also the unassigned value, so only the assigned flag can cause MaxLength to be written
  // and come back as assigned in the copy.
  p.SetMaxLength(0);
  TMemoryStream withLength;
  WriteProperties(p, withLength);
  withLength.SetPosition(0);
  names = BinaryPropertyNames(withLength);
  EXPECT_TRUE(has(L"MaxLength")) << "assigned, even at 0";
  withLength.SetPosition(0);
  TcxTextEditProperties lengthCopy(nullptr);
  ReadProperties(lengthCopy, withLength);
  EXPECT_TRUE(lengthCopy.AssignedValues().MaxLength());

  // An older stream's flag is read.
  TMemoryStream old;
  {
    // Writes nothing but the flag, which the current writer no longer emits. The reader must then
    // mark the display format as assigned although no format text came with it.
    struct TOld : TPersistent {
      void DefineProperties(TFiler& AFiler) override {
        AFiler.DefineProperty(L"IsDisplayFormatAssigned", nullptr,
                              [](TWriter& AWriter) { AWriter.WriteBoolean(true); }, true);
      }
    } writer;
    WriteProperties(writer, old);
  }
  old.SetPosition(0);
  TcxTextEditProperties reader(nullptr);
  ReadProperties(reader, old);
  EXPECT_TRUE(reader.AssignedValues().DisplayFormat());
}

TEST_F(TextEditProperties, TheUnitRegistersTheTextKindAndItsFilterHelperAndStopsTwice) {
  // The first round uses the units the fixture started; the second starts them again here, proving
  // that a stop leaves nothing behind that prevents a new registration.
  for (int round = 0; round < 2; ++round) {
    if (round == 1) {
      for (const TInitStep& step : LookAndFeelEditorsSteps()) ASSERT_TRUE(step.Startup());
      // Keeps the fixture's flag in step with the units started and stopped by hand in this test.
      FEditorsStarted = true;
    }
    TcxRegisteredClasses* registered = RegisteredEditProperties();
    ASSERT_NE(nullptr, registered);
    const int index = registered->GetIndexByClass(&TcxTextEditProperties::StaticClassInfo());
    ASSERT_GE(index, 0);
    // Description and hint are joined with a bar so that one comparison covers both.
    EXPECT_EQ(L"TextEdit|Represents a single line text editor",
              registered->GetDescriptionByClass(&TcxTextEditProperties::StaticClassInfo()) + L"|" +
                  registered->GetHintByClass(&TcxTextEditProperties::StaticClassInfo()));
    ASSERT_NE(nullptr, FindFilterEditsController());
    EXPECT_EQ(FilterEditHelperClassOf<TcxFilterTextEditHelper>(),
              FindFilterEditsController()->FindHelper(EditPropertiesClassOf<TcxTextEditProperties>()));
    StopSteps(LookAndFeelEditorsSteps());
    FEditorsStarted = false;
    EXPECT_EQ(nullptr, RegisteredEditProperties());
    EXPECT_EQ(nullptr, FindFilterEditsController()) << "the pair went, and the emptied registry with it";
  }
}

}  // namespace laf_editors_test
