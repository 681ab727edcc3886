// Edit properties: update brackets and locks, bounds and their flags, the
// alignment others read, CanModify against a provider, Assign, storage,
// validation, the live list, and the repository with its listeners.
#include "EditorsTest.h"
#include "Streams.h"
#include "cxEdit.h"
#include "cxEditViewInfo.h"
#include "support/FreedObjectWatch.h"

#include <algorithm>
#include <memory>

using namespace tvk;

namespace laf_editors_test {

namespace {

// Counts the OnPropertiesChanged notices. The handler captures this struct's own address, so an
// instance must not be copied or moved. It is installed in the constructor's body, after Changes
// has been set to 0.
struct TCountedProperties {
  TCountedProperties() : Properties(nullptr) {
    Properties.OnPropertiesChanged = [this](TObject*) { ++Changes; };
  }
  TcxCustomEditProperties Properties;
  int Changes = 0;
};

// A provider whose answers a test sets.
class TTestProvider : public TcxCustomEditDefaultValuesProvider {
public:
  TVK_CLASS(TTestProvider, TcxCustomEditDefaultValuesProvider)
  TTestProvider() : TcxCustomEditDefaultValuesProvider(nullptr) {}
  TAlignment DefaultAlignment() override { return Alignment; }
  bool DefaultReadOnly() override { return ReadOnly; }
  bool DefaultCanModify() override { return CanModify; }
  bool CanSetEditMode() override { return EditMode; }
  // The bounds test expects this 50 from a properties object whose upper bound was not assigned.
  double DefaultMaxValue() override { return 50; }
  TAlignment Alignment = TAlignment::taRightJustify;
  bool ReadOnly = false, CanModify = true, EditMode = true;
};

// A properties class that publishes what the text editor's would.
class TPublishedProperties : public TcxCustomEditProperties {
public:
  TVK_CLASS(TPublishedProperties, TcxCustomEditProperties)
  TVK_EDIT_PROPERTIES_CLASS(TPublishedProperties)
  using TcxCustomEditProperties::TcxCustomEditProperties;
  // The names the stream writer may store. AssignedValues has to stand beside the two bounds,
  // because a bound of zero is stored through its flag there and would be lost without it.
  bool IsPublishedProperty(std::wstring_view AName) const override {
    static constexpr std::wstring_view kNames[] = {L"Alignment", L"AssignedValues", L"MaxValue", L"MinValue",
                                                   L"ReadOnly",  L"AutoSelect",     L"ClickKey"};
    return std::find(std::begin(kNames), std::end(kNames), AName) != std::end(kNames);
  }
  // The validation test relies on this answer: with it ValidateDisplayValue fills in the standard
  // error text, while the plain base class leaves the text empty.
  bool CanValidate() override { return true; }
};

// Streams the object into memory and returns the names of the properties that were written.
// Writing leaves the position at the end, so the stream is rewound before the names are read.
std::vector<WideString> WrittenNames(TPersistent& AObject) {
  TMemoryStream stream;
  WriteProperties(AObject, stream);
  stream.SetPosition(0);
  return BinaryPropertyNames(stream);
}

// The name is turned into a WideString first, so the characters are compared and not the address
// of the literal.
bool Has(const std::vector<WideString>& ANames, const wchar_t* AName) {
  return std::find(ANames.begin(), ANames.end(), WideString(AName)) != ANames.end();
}

// An owner component whose state a test sets.
class TOwnerComponent : public TComponent {
public:
  TVK_CLASS(TOwnerComponent, TComponent)
  TOwnerComponent() : TComponent(nullptr) {}
  using TComponent::SetComponentState;
};

// The editor's answers to the properties' questions.
class TEditStandIn : public TComponent, public TcxEditPropertiesHost {
public:
  TVK_CLASS(TEditStandIn, TComponent)
  TEditStandIn() : TComponent(nullptr), Own(this) {}
  // Both questions get the same object, so the editor's own properties and its active ones do not
  // differ in these tests.
  TcxCustomEditProperties* GetProperties() override { return &Own; }
  TcxCustomEditProperties* GetActiveProperties() override { return &Own; }
  TcxEditRepositoryItem* GetRepositoryItem() override { return nullptr; }
  void DoOnValidate(Variant& ADisplayValue, TCaption& AErrorText, bool& AError) override {
    if (Own.OnValidate) Own.OnValidate(this, ADisplayValue, AErrorText, AError);
  }
  // The text that replaces the value when a handler reports an error but leaves the value as it
  // was.
  WideString GetInnerEditText() override { return L"inner text"; }
  TPublishedProperties Own;
};

}  // namespace

using EditProperties = EditorsUnits;

TEST_F(EditProperties, DefaultsAndClassFunctions) {
  TcxCustomEditProperties p(nullptr);
  EXPECT_EQ(16397, p.ClickKey()) << "Ctrl+Enter";
  // The same key built from its parts: the Ctrl bit 0x4000 is 16384, and VK_RETURN is 13, which
  // gives 16397.
  EXPECT_EQ(ShortCut(VK_RETURN, ssCtrl), p.ClickKey());
  EXPECT_EQ(0, p.ClearKey());
  EXPECT_TRUE(p.AutoSelect() && p.UseMouseWheel() && p.UseLeftAlignmentOnEditing());
  EXPECT_FALSE(p.BeepOnError() || p.ImmediatePost() || p.Transparent() || p.ValidateOnEnter() || p.ReadOnly());
  EXPECT_EQ(0u, p.GetSupportedOperations()) << "no buttons";
  // One button is enough to change the answer: without buttons the set of operations is 0, with
  // one it holds the hot-track bit.
  p.Buttons().Add();
  EXPECT_EQ(cxOperationBit(esoHotTrack), p.GetSupportedOperations());
  // Class infos are compared by address, so this and the next two lines ask for the exact class
  // and not for one of the same name.
  EXPECT_EQ(&TcxCustomEditViewData::StaticClassInfo(), p.ViewDataClass()->Info);
  EXPECT_EQ(&TcxCustomEditViewInfo::StaticClassInfo(), p.GetViewInfoClass()->Info);
  EXPECT_EQ(&TcxEditStyle::StaticClassInfo(), p.GetStyleClass()->Info);

  TPublishedProperties published(nullptr);
  published.SetReadOnly(true);
  // The static type of the result is the base class, so the class name checked below shows that
  // Clone creates the run-time class. ReadOnly shows that it also copies the values.
  std::unique_ptr<TcxCustomEditProperties> clone = published.Clone(nullptr);
  EXPECT_STREQ(L"TPublishedProperties", clone->ClassName().c_str());
  EXPECT_TRUE(clone->ReadOnly());
  EXPECT_FALSE(published.CreatePreviewProperties()->ReadOnly()) << "a preview object is not assigned";
  EXPECT_EQ(published.PropertiesClass(), FindEditPropertiesClass(&TPublishedProperties::StaticClassInfo()))
      << "a class maps back to its class-reference object";
}

TEST_F(EditProperties, BracketsAndLocks) {
  // Each row runs on properties of its own, so the expected count of one row does not include
  // notices from another.
  struct TCase {
    const char* Name;
    void (*Run)(TcxCustomEditProperties&);
    int Changes;
  };
  const TCase cases[] = {
      {"EndUpdate(true) tells once",
       [](TcxCustomEditProperties& p) {
         // The brackets nest. The inner EndUpdate only closes its own level, and the two changes
         // made inside come out as a single notice when the outer one closes.
         p.BeginUpdate();
         p.BeginUpdate();
         p.SetTransparent(true);
         p.SetAutoSelect(false);
         p.EndUpdate(true);
         p.EndUpdate(true);
       },
       1},
      {"EndUpdate(false) tells nothing",
       [](TcxCustomEditProperties& p) {
         // The change itself is made, but closing with false drops the notice for it.
         p.BeginUpdate();
         p.SetTransparent(true);
         p.EndUpdate(false);
       },
       0},
      {"an unmatched EndUpdate is ignored",
       [](TcxCustomEditProperties& p) {
         // The stray call must not push the nesting depth below zero. The setter after it shows
         // this: 0 notices from the call and 1 from the change make 1.
         p.EndUpdate(true);
         p.SetTransparent(true);
       },
       1},
      {"a locked change is not replayed",
       [](TcxCustomEditProperties& p) {
         // The lock drops the notice instead of postponing it. The empty bracket at the end would
         // bring out a change that had been remembered, and the count stays 0.
         p.LockUpdate(true);
         p.SetTransparent(true);
         p.LockUpdate(false);
         p.BeginUpdate();
         p.EndUpdate(true);
       },
       0},
      {"plain fields tell nothing",
       [](TcxCustomEditProperties& p) {
         // These four setters store their value without any notice, so code that depends on such a
         // value is not told when it changes.
         p.SetBeepOnError(true);
         p.SetClickKey(0);
         p.SetImmediatePost(true);
         p.SetValidateOnEnter(true);
       },
       0},
  };
  for (const TCase& c : cases) {
    TCountedProperties counted;
    c.Run(counted.Properties);
    EXPECT_EQ(c.Changes, counted.Changes) << c.Name;
  }

  // The owner going swallows the change, and it is not replayed.
  TOwnerComponent owner;
  TcxCustomEditProperties owned(&owner);
  int changes = 0;
  owned.OnPropertiesChanged = [&](TObject*) { ++changes; };
  // Marks the owner as being destroyed, which is the state in which the properties keep quiet
  // about a change.
  owner.Destroying();
  owned.SetTransparent(true);
  // The flag is taken off again by hand. Otherwise the zero below could come from the owner still
  // being destroyed and would say nothing about a replay.
  owner.SetComponentState(csDestroying, false);
  owned.BeginUpdate();
  owned.EndUpdate(true);
  EXPECT_EQ(0, changes);

  // IsChanging while the owner is told, also when the handler fails.
  TcxCustomEditProperties p(nullptr);
  bool changing = false;
  // The flag is recorded before the throw, since nothing after the throw would run.
  p.OnPropertiesChanged = [&](TObject*) {
    changing = p.IsChanging();
    throw Exception(L"handler");
  };
  // The exception passes out through the setter, and IsChanging has to be false again afterwards.
  // A flag set before the notice and cleared only on the normal way out would stay set here.
  EXPECT_THROW(p.SetTransparent(true), Exception);
  EXPECT_TRUE(changing);
  EXPECT_FALSE(p.IsChanging());
}

TEST_F(EditProperties, BoundsAndReadOnlyFlags) {
  TCountedProperties counted;
  TcxCustomEditProperties& p = counted.Properties;
  // The unassigned bound already reads 0, yet this is a change: an assigned zero and an unassigned
  // bound are different states.
  p.SetMaxValue(0);
  EXPECT_EQ(1, counted.Changes) << "the flag changes";
  EXPECT_TRUE(p.AssignedValues().MaxValue());
  p.SetMaxValue(0);
  EXPECT_EQ(1, counted.Changes) << "flag set and value equal";
  // The arguments are the upper bound first, then the lower one. The upper goes from 0 to 10 and
  // the lower from unassigned to 1, but the count only rises from 1 to 2.
  p.SetMinMaxValuesRaw(10, 1);
  EXPECT_EQ(2, counted.Changes) << "both bounds, one change";
  p.SetMinMaxValuesRaw(10, 1);
  EXPECT_EQ(2, counted.Changes);
  EXPECT_EQ(10, p.MaxValue());
  EXPECT_EQ(1, p.MinValue());

  TTestProvider provider;
  TcxCustomEditProperties q(nullptr);
  q.SetIDefaultValuesProvider(&provider);
  EXPECT_EQ(50, q.MaxValue()) << "an unassigned bound reads the provider's";
  provider.ReadOnly = true;
  EXPECT_TRUE(q.ReadOnly());
  // An explicit false is a value of its own: it hides the provider's true. It is not the same as
  // leaving ReadOnly unassigned.
  q.SetReadOnly(false);
  EXPECT_FALSE(q.ReadOnly());
  // Clears the assigned flags, so the next read goes to the provider again and gives true.
  q.AssignedValues().RestoreDefaults();
  EXPECT_TRUE(q.ReadOnly());
}

// An assigned ReadOnly decides alone. Unassigned, with a provider, modification needs all three
// answers: not read-only by default, modifiable by default, and able to enter edit mode.
// Unassigned without a provider allows it.
TEST_F(EditProperties, CanModifyMatrix) {
  struct TCase {
    int ReadOnly;  // -1 unassigned
    bool WithProvider, DefaultReadOnly, DefaultCanModify, EditMode;
    bool Expected;
  };
  // The rows with a provider and an unassigned ReadOnly spoil one answer at a time. For example
  // {-1, true, false, true, false, false} fails only because edit mode is refused, and the row
  // after it, with edit mode allowed, gives true.
  const TCase cases[] = {
      {-1, false, false, true, true, true},  {1, false, false, true, true, false},
      {0, true, true, false, false, true},   // explicitly writable, whatever the provider says
      {-1, true, true, true, true, false},   {-1, true, false, false, true, false},
      {-1, true, false, true, false, false}, {-1, true, false, true, true, true},
      {1, true, false, true, true, false},
  };
  for (const TCase& c : cases) {
    // Declared before the properties, so it is destroyed after them and the pointer they hold
    // stays valid for their whole life.
    TTestProvider provider;
    provider.ReadOnly = c.DefaultReadOnly;
    provider.CanModify = c.DefaultCanModify;
    provider.EditMode = c.EditMode;
    TcxCustomEditProperties p(nullptr);
    // In the rows without a provider the three default columns are set on an object that the
    // properties are not connected to, so they have no effect.
    if (c.WithProvider) p.SetIDefaultValuesProvider(&provider);
    if (c.ReadOnly >= 0) p.SetReadOnly(c.ReadOnly != 0);
    EXPECT_EQ(c.Expected, p.CanModify()) << c.ReadOnly << c.WithProvider << c.DefaultReadOnly << c.DefaultCanModify
                                         << c.EditMode;
  }
}

// Two objects are in play. InnerAlignment holds what was set and is the one stored; Alignment is
// what others read, with the provider's default filled in but not marked as assigned.
TEST_F(EditProperties, TheReadAlignmentCarriesTheProviderDefaultUnassigned) {
  TTestProvider provider;
  TPublishedProperties p(nullptr);
  int changes = 0;
  p.OnPropertiesChanged = [&](TObject*) { ++changes; };
  // Connecting the provider changes what Alignment returns, but neither this nor the reads below
  // raise a notice, as the zero further down checks.
  p.SetIDefaultValuesProvider(&provider);
  EXPECT_EQ(TAlignment::taRightJustify, p.Alignment().Horz());
  EXPECT_FALSE(p.InnerAlignment().IsHorzAssigned());
  EXPECT_FALSE(p.IsAlignmentStored());
  EXPECT_FALSE(Has(WrittenNames(p), L"Alignment")) << "nothing streamed";
  EXPECT_EQ(0, changes);

  // A change through the read object goes to the inner one.
  p.Alignment().SetVert(taVCenter);
  EXPECT_EQ(1, changes);
  EXPECT_EQ(taVCenter, p.InnerAlignment().Vert());
  EXPECT_FALSE(p.InnerAlignment().IsHorzAssigned());
  EXPECT_TRUE(Has(WrittenNames(p), L"Alignment"));

  // While the owning component is written, the stored alignment is what was set.
  TOwnerComponent owner;
  TPublishedProperties owned(&owner);
  owned.SetIDefaultValuesProvider(&provider);
  owned.InnerAlignment().SetVert(taBottomJustify);
  {
    // Within this scope the owner counts as being written, so Alignment leaves out the provider's
    // default and the unassigned horizontal part reads taLeftJustify. After the scope it reads
    // taRightJustify again.
    TComponentWriting writing(owner);
    EXPECT_EQ(TAlignment::taLeftJustify, owned.Alignment().Horz());
  }
  EXPECT_EQ(TAlignment::taRightJustify, owned.Alignment().Horz());

  // What was streamed reads back.
  p.Alignment().SetHorz(TAlignment::taCenter);
  TMemoryStream stream;
  WriteProperties(p, stream);
  stream.SetPosition(0);
  // This object has no provider, so the centred alignment read below can only have come from the
  // stream.
  TPublishedProperties read(nullptr);
  ReadProperties(read, stream);
  EXPECT_TRUE(read.InnerAlignment().IsHorzAssigned());
  EXPECT_EQ(TAlignment::taCenter, read.Alignment().Horz());
  EXPECT_EQ(taVCenter, read.Alignment().Vert());
}

TEST_F(EditProperties, StorageRules) {
  TPublishedProperties p(nullptr);
  EXPECT_TRUE(WrittenNames(p).empty()) << "defaults store nothing";
  // MaxValue 0 and ReadOnly false are also what a fresh object reads, so only their assigned flags
  // can cause them to be stored. ClickKey 0 is stored because it differs from the default of
  // 16397.
  p.SetMaxValue(0);
  p.SetMinValue(-2.5);
  p.SetReadOnly(false);
  p.SetClickKey(0);
  const std::vector<WideString> names = WrittenNames(p);
  EXPECT_TRUE(Has(names, L"MaxValue") && Has(names, L"MinValue") && Has(names, L"ReadOnly") && Has(names, L"ClickKey"));
  EXPECT_TRUE(Has(names, L"AssignedValues")) << "a zero bound is stored by its flag";
  EXPECT_TRUE(p.AssignedValues().IsMaxValueStored());
  EXPECT_FALSE(p.AssignedValues().IsMinValueStored()) << "a non-zero bound stores itself";

  TMemoryStream stream;
  WriteProperties(p, stream);
  stream.SetPosition(0);
  TPublishedProperties read(nullptr);
  ReadProperties(read, stream);
  // MinValue's flag is set as well, although it was not stored through the flags: reading the
  // value -2.5 assigns the bound and so marks it.
  EXPECT_TRUE(read.AssignedValues().MaxValue() && read.AssignedValues().MinValue() && read.AssignedValues().ReadOnly());
  // An exact comparison is right here, since -2.5 has an exact binary form and goes through the
  // stream unchanged.
  EXPECT_EQ(-2.5, read.MinValue());
  EXPECT_EQ(0, read.ClickKey());

  // The same zero bound as above, but on a class that publishes none of these names, so neither
  // the value nor its flag has a place in the stream.
  TcxCustomEditProperties base(nullptr);
  base.SetMaxValue(0);
  EXPECT_FALSE(base.AssignedValues().IsMaxValueStored()) << "the base class publishes no bound";
  EXPECT_TRUE(WrittenNames(base).empty());
}

TEST_F(EditProperties, AssignCopiesInOneBracketAndLeavesTwoEvents) {
  TTestProvider provider;
  TcxCustomEditProperties source(nullptr);
  source.SetAutoSelect(false);
  source.Buttons().Add()->SetCaption(L"x");
  source.SetButtonsViewStyle(bvsButtonsOnly);
  source.SetClickKey(0);
  // The provider makes the source's Alignment read taRightJustify without assigning it. The checks
  // below follow that value and its missing flag into the target.
  source.SetIDefaultValuesProvider(&provider);
  source.InnerAlignment().SetVert(taVCenter);
  source.SetMinValue(3);
  source.SetTransparent(true);
  int validates = 0;
  source.OnValidate = [&](TObject*, Variant&, TCaption&, bool&) { ++validates; };
  source.OnClosePopup = [](TObject*, TcxEditCloseUpReason) {};

  TCountedProperties target;
  // Gives the target a bound that the source lacks, to show that Assign takes over the missing
  // flag too and does not merge the two objects. It also accounts for the first of the two
  // notices.
  target.Properties.SetMaxValue(7);
  target.Properties.Assign(source);
  TcxCustomEditProperties& p = target.Properties;
  EXPECT_EQ(2, target.Changes) << "one before, one for the whole Assign";
  EXPECT_FALSE(p.AutoSelect());
  EXPECT_EQ(1, p.Buttons().Count());
  EXPECT_EQ(bvsButtonsOnly, p.ButtonsViewStyle());
  EXPECT_EQ(0, p.ClickKey());
  EXPECT_EQ(&provider, p.IDefaultValuesProvider());
  EXPECT_EQ(taVCenter, p.InnerAlignment().Vert());
  EXPECT_FALSE(p.InnerAlignment().IsHorzAssigned()) << "the source's read alignment: the default, unassigned";
  EXPECT_EQ(TAlignment::taRightJustify, p.InnerAlignment().Horz());
  EXPECT_FALSE(p.AssignedValues().MaxValue()) << "an unflagged bound is cleared";
  EXPECT_TRUE(p.AssignedValues().MinValue());
  EXPECT_EQ(3, p.MinValue());
  EXPECT_TRUE(p.Transparent());
  ASSERT_TRUE(bool(p.OnValidate));
  EXPECT_FALSE(bool(p.OnClosePopup)) << "not copied";
  // The source has no such handler. Copying this event as well would have cut the target off from
  // whoever listens to it.
  EXPECT_TRUE(bool(p.OnPropertiesChanged)) << "kept";
}

TEST_F(EditProperties, AGoingProviderClearsItsUsers) {
  auto provider = std::make_unique<TTestProvider>();
  // These are declared after the provider but outlive it, since reset destroys it early. That is
  // the order in which a pointer left behind would dangle.
  TcxCustomEditProperties a(nullptr), b(nullptr), other(nullptr);
  TTestProvider otherProvider;
  a.SetIDefaultValuesProvider(provider.get());
  b.SetIDefaultValuesProvider(provider.get());
  // A user of another provider, to show that only the references to the one being destroyed are
  // cleared.
  other.SetIDefaultValuesProvider(&otherProvider);
  void* found = nullptr;
  EXPECT_TRUE(provider->QueryInterface(IID_IcxEditDefaultValuesProvider, &found) == S_OK && found);
  provider.reset();
  EXPECT_EQ(nullptr, a.IDefaultValuesProvider());
  EXPECT_EQ(nullptr, b.IDefaultValuesProvider());
  EXPECT_EQ(&otherProvider, other.IDefaultValuesProvider());
  EXPECT_EQ(TAlignment::taLeftJustify, a.Alignment().Horz()) << "reads without a provider";
}

TEST_F(EditProperties, LiveListAndRegisteredClasses) {
  // The test compares with the size found here, because the list may already hold properties made
  // elsewhere.
  const std::size_t before = EditPropertiesList().size();
  {
    TcxCustomEditProperties p(nullptr);
    ASSERT_EQ(before + 1, EditPropertiesList().size());
    // New properties are appended, so the newest is at the back.
    EXPECT_EQ(&p, EditPropertiesList().back());
  }
  EXPECT_EQ(before, EditPropertiesList().size());
  ASSERT_NE(nullptr, RegisteredEditProperties());
  EXPECT_TRUE(RegisteredEditProperties()->Sorted());
  StopSteps(LookAndFeelEditorsSteps());
  // The steps were stopped by hand on the line above, so the fixture's flag is brought into line
  // with that.
  FEditorsStarted = false;
  // Calling the getter must not create the object on demand once the steps have been stopped.
  EXPECT_EQ(nullptr, RegisteredEditProperties()) << "not made again after shut-down";
  EXPECT_TRUE(EditPropertiesList().empty());
  EXPECT_EQ(nullptr, cxEditResourceStringGetter());
}

// An in-place edit list that a program's handler frees while going properties
// are taken out of the lists is not told afterwards.
TEST_F(EditProperties, GoingPropertiesTellNoEditListFreedMeanwhile) {
  // Enters itself in the global list when made and leaves it when destroyed. Freeing a link from
  // inside a notice therefore shortens the list while it is being walked, which is the case this
  // test is about.
  struct TListLink : TcxInplaceEditListLink {
    TListLink() { InplaceEditLists().push_back(this); }
    virtual ~TListLink() { std::erase(InplaceEditLists(), static_cast<TcxInplaceEditListLink*>(this)); }
    void DisconnectProperties(TcxCustomEditProperties&) override {
      ++Told;
      // The pointer is emptied before the delete, so a further call would delete null, which does
      // nothing.
      delete std::exchange(Frees, nullptr);
    }
    TListLink* Frees = nullptr;
    int Told = 0;
  };
  testsupport::TFreedObjectWatch watch;
  // Freed by the first link's handler and not by the test. Its guarded memory lets the watch
  // notice an access after that.
  auto* later = new testsupport::TGuarded<TListLink>();
  TListLink first;
  // Told first, the first link frees the other, which was made before it.
  std::erase(InplaceEditLists(), static_cast<TcxInplaceEditListLink*>(&first));
  // The links entered the list in the order they were made, with the other one ahead. Moving this
  // one to the front lets it free a link that is still waiting for its notice.
  InplaceEditLists().insert(InplaceEditLists().begin(), &first);
  first.Frees = later;
  { TcxCustomEditProperties going(nullptr); }
  EXPECT_EQ(1, first.Told);
  EXPECT_EQ(0, watch.Touches());
}

TEST_F(EditProperties, ValidationFillsTheErrorTextAndTakesTheInnerTextBack) {
  TcxCustomEditProperties base(nullptr);
  TCaption text;
  bool error = false;
  Variant value(WideString(L"v"));
  // A null editor is accepted here, as the base class finishes without asking for one.
  base.ValidateDisplayValue(value, text, error, nullptr);
  EXPECT_TRUE(text.empty()) << "the base class validates nothing";

  TEditStandIn edit;
  Variant display(WideString(L"typed"));
  edit.Own.ValidateDisplayValue(display, text, error, &edit);
  EXPECT_EQ(L"Invalid input value. Use escape key to abandon changes", text);
  EXPECT_EQ(L"typed", VarToStr(display)) << "no handler: nothing more";

  // The inner text comes back only when the handler reports an error and has not changed the
  // value. A changed value stays even with the error set, and without an error nothing is
  // replaced.
  struct TCase {
    const wchar_t* NewValue;  // null: the handler keeps the value
    bool Error;
    const wchar_t* Result;
    bool Changed;
  };
  const TCase cases[] = {{nullptr, true, L"inner text", false},
                         {L"Typed", true, L"Typed", true},  // case counts
                         {nullptr, false, L"typed", false}};
  for (const TCase& c : cases) {
    // The row is captured by reference. That holds because the event runs within the same pass of
    // the loop and the next pass sets a new handler.
    edit.Own.OnValidate = [&c](TObject*, Variant& AValue, TCaption&, bool& AError) {
      if (c.NewValue) AValue = Variant(WideString(c.NewValue));
      AError = c.Error;
    };
    Variant v(WideString(L"typed"));
    TCaption errorText = L"mine";
    // Starts as true, so the rows that expect false show that RunValidateEvent writes the result
    // itself and does not merely leave it alone.
    bool changed = true, flagged = false;
    edit.Own.RunValidateEvent(v, errorText, changed, &edit, flagged);
    EXPECT_EQ(c.Result, VarToStr(v));
    EXPECT_EQ(c.Changed, changed);
  }
}

TEST_F(EditProperties, CompareDisplayValuesAndVariantEquality) {
  TcxCustomEditProperties p(nullptr);
  EXPECT_TRUE(p.CompareDisplayValues(Variant(int32_t(2)), Variant(2.0))) << "both numeric";
  EXPECT_FALSE(p.CompareDisplayValues(Variant(int32_t(2)), Variant(WideString(L"2")))) << "number and text";
  EXPECT_TRUE(VarEqualsEx(Variant(WideString(L"a")), Variant(WideString(L"a"))));
  // The pair that CompareDisplayValues accepts above, an integer 2 and a floating-point 2.0, is
  // unequal here because the types differ.
  EXPECT_FALSE(VarSameTypeEquals(Variant(int32_t(2)), Variant(2.0)));
  EXPECT_TRUE(VarSameTypeEquals(Variant(2.0), Variant(2.0)));
}

// ---- Repository

namespace {

// The class name is part of the test. The item's base name is the repository's name followed by
// what remains after TcxEditRepository, so "Repo" and "TextItem" give "RepoTextItem". Renaming the
// class breaks that check.
class TcxEditRepositoryTextItem : public TcxEditRepositoryItem {
public:
  TVK_CLASS(TcxEditRepositoryTextItem, TcxEditRepositoryItem)
  using TcxEditRepositoryItem::TcxEditRepositoryItem;
};

// Its name does not begin with TcxEditRepository, so it adds nothing and the base name is just
// "Repo".
class TPlainItem : public TcxEditRepositoryItem {
public:
  TVK_CLASS(TPlainItem, TcxEditRepositoryItem)
  using TcxEditRepositoryItem::TcxEditRepositoryItem;
};

// Several listeners write to one log, which makes the order of the notices visible across them.
// The log is held by reference and must outlive the listeners.
class TItemListener : public IcxEditRepositoryItemListener {
public:
  TItemListener(std::vector<std::pair<int, char>>& ALog, int AId) : FLog(ALog), FId(AId) {}
  void RepositoryItemRemoved(TcxEditRepositoryItem*) override { FLog.emplace_back(FId, 'r'); }
  void RepositoryItemPropertiesChanged(TcxEditRepositoryItem*) override { FLog.emplace_back(FId, 'c'); }

private:
  std::vector<std::pair<int, char>>& FLog;
  int FId;
};

}  // namespace

TEST_F(EditProperties, RepositoryNamesItemsAndRefusesAWrongParent) {
  TOwnerComponent root;
  auto* repository = new TcxEditRepository(&root);
  repository->SetName(L"Repo");
  TcxEditRepositoryItem* text = repository->CreateItem(EditRepositoryItemClassOf<TcxEditRepositoryTextItem>());
  // Here the root is the item's owner, while the repository is its parent. That difference decides
  // below which of the two items GetChildren reports for the root.
  TcxEditRepositoryItem* plain = repository->CreateItemEx(EditRepositoryItemClassOf<TPlainItem>(), &root);
  EXPECT_EQ(L"RepoTextItem", text->GetBaseName());
  EXPECT_EQ(L"Repo", plain->GetBaseName());
  text->SetName(L"TextItem1");
  // The lookup ignores case: the name was set as "TextItem1".
  EXPECT_EQ(text, repository->ItemByName(L"textitem1"));
  EXPECT_EQ(nullptr, repository->ItemByName(L"none"));
  ASSERT_EQ(2, repository->Count());
  EXPECT_EQ(repository, text->GetParentComponent());
  EXPECT_TRUE(text->HasParent());
  EXPECT_EQ(text, text->Properties().Owner());

  std::vector<TComponent*> children;
  repository->GetChildren([&](TComponent* AChild) { children.push_back(AChild); }, &root);
  EXPECT_EQ(std::vector<TComponent*>{plain}, children) << "only the items the root owns";

  // The root is a component but not a repository. The cast fails before anything is changed, so
  // the item stays where it was.
  EXPECT_THROW(text->SetParentComponent(&root), EInvalidCast);
  EXPECT_EQ(repository, text->Repository()) << "unchanged";
  TcxEditRepository second(nullptr);
  // Setting a new parent moves the item: the first repository goes from 2 items to 1 and the
  // second from 0 to 1.
  text->SetParentComponent(&second);
  EXPECT_EQ(1, repository->Count());
  EXPECT_EQ(1, second.Count());
  text->SetRepository(nullptr);
  EXPECT_EQ(0, second.Count());
  // The item now belongs to no repository, so the test deletes it itself.
  delete text;
  repository->Clear();
  EXPECT_EQ(0, repository->Count());
}

TEST_F(EditProperties, RepositoryItemTellsListenersLastToFirst) {
  std::vector<std::pair<int, char>> log;
  TItemListener first(log, 1), second(log, 2);
  auto* item = new TcxEditRepositoryTextItem(nullptr);
  item->AddListener(&first);
  item->AddListener(&second);
  // Adding a listener a second time is ignored. A duplicate entry would show up below as a second
  // notice for listener 1.
  item->AddListener(&first);
  EXPECT_EQ(2, item->ListenerCount()) << "added once";
  // The change starts at the properties, which tell their item, and the item passes it on to its
  // listeners.
  item->Properties().SetTransparent(true);
  EXPECT_EQ((std::vector<std::pair<int, char>>{{2, 'c'}, {1, 'c'}}), log);
  log.clear();
  // The listeners live on the stack and are still alive here, as they have to be: the item calls
  // each of them from its destruction.
  delete item;
  EXPECT_EQ((std::vector<std::pair<int, char>>{{1, 'r'}, {2, 'r'}}), log) << "removal goes first to last";
}

TEST_F(EditProperties, AListenerRemovingOthersWhileToldLeavesEachRemainingOneToldOnce) {
  struct TRemovingListener : IcxEditRepositoryItemListener {
    std::vector<int>* Log = nullptr;
    int Id = 0;
    std::vector<TRemovingListener*> Removes;
    void RepositoryItemRemoved(TcxEditRepositoryItem*) override {}
    void RepositoryItemPropertiesChanged(TcxEditRepositoryItem* AItem) override {
      // Logged before the removals, so the entry shows who was told at the moment it was told.
      Log->push_back(Id);
      for (TRemovingListener* other : Removes) AItem->RemoveListener(other);
    }
  };
  struct Case {
    int Remover;
    std::vector<int> Removed;
    std::vector<int> Told;  // listeners 1, 2, 3 are told from the last
  };
  // In {3, {2}, {3, 1}} the list 1, 2, 3 shrinks to 1, 3 while 3 is being told. A walk that simply
  // went on to the middle place would find 3 again. In the last row 3 appears because it was told
  // before 2 removed it.
  const Case cases[] = {{3, {1, 2}, {3}}, {3, {1}, {3, 2}}, {3, {2}, {3, 1}}, {2, {1, 3}, {3, 2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "listener " << c.Remover << " removes " << testing::PrintToString(c.Removed));
    std::vector<int> log;
    // Declared before the item, so the listeners are destroyed after it and can still take its
    // removal notice.
    TRemovingListener listeners[3];
    auto item = std::make_unique<TcxEditRepositoryTextItem>(nullptr);
    for (int i = 0; i < 3; ++i) {
      listeners[i].Log = &log;
      listeners[i].Id = i + 1;
      item->AddListener(&listeners[i]);
    }
    // The ids start at 1 and the array at 0, hence the two subtractions.
    for (int id : c.Removed) listeners[c.Remover - 1].Removes.push_back(&listeners[id - 1]);
    item->Properties().SetTransparent(true);
    EXPECT_EQ(c.Told, log);
  }
}

namespace {

// Properties on guarded pages, so a touch after their item went is seen.
struct TGuardedPropertiesRef final : TcxCustomEditPropertiesClassRef {
  // Reports the ordinary properties class, although Create returns the guarded variant, so the
  // item is dealing with the usual class as far as class information goes.
  TClass Info() const override { return &TcxCustomEditProperties::StaticClassInfo(); }
  TcxCustomEditProperties* Create(TPersistent* AOwner) const override {
    return new testsupport::TGuarded<TcxCustomEditProperties>(AOwner);
  }
  TcxCustomEditClass GetContainerClass() const override { return TcxCustomEditProperties::ContainerClass(); }
};

class TGuardedPropertiesItem : public TcxEditRepositoryItem {
public:
  // CreateProperties is called from this constructor because a virtual call made while the base
  // class is being constructed would not yet reach the override below.
  TGuardedPropertiesItem() : TcxEditRepositoryItem(nullptr) { CreateProperties(); }
  TcxCustomEditPropertiesClass GetEditPropertiesClass() const override {
    // The caller gets a pointer, so the object is static and stays valid after the function
    // returns.
    static const TGuardedPropertiesRef ref;
    return &ref;
  }
};

}  // namespace

TEST_F(EditProperties, AListenerFreeingTheItemEndsTheRoundWithoutTouchingIt) {
  struct TFreeingListener : IcxEditRepositoryItemListener {
    std::vector<int>* Log = nullptr;
    int Id = 0;
    bool Frees = false;
    void RepositoryItemRemoved(TcxEditRepositoryItem*) override {}
    void RepositoryItemPropertiesChanged(TcxEditRepositoryItem* AItem) override {
      Log->push_back(Id);
      // Deletes the item in the middle of its own round of notices. When control returns, neither
      // the item nor the properties that started the round exist any more, so the code up the call
      // chain must not use them.
      if (Frees) delete AItem;
    }
  };
  testsupport::TFreedObjectWatch watch;
  std::vector<int> log;
  TFreeingListener first, second;
  first.Log = second.Log = &log;
  first.Id = 1;
  second.Id = 2;
  second.Frees = true;
  // The item is guarded here and its properties through their class reference, so the watch covers
  // both.
  auto* item = new testsupport::TGuarded<TGuardedPropertiesItem>();
  item->AddListener(&first);
  item->AddListener(&second);
  item->Properties().SetTransparent(true);
  // The round goes from last to first, so listener 2 is told first and frees the item before
  // listener 1 has its turn.
  EXPECT_EQ(std::vector<int>{2}, log) << "the listener after the one that freed the item is not told";
  EXPECT_EQ(0, watch.Touches()) << "neither the item nor its properties touched once freed";
}

TEST_F(EditProperties, UnitRoutines) {
  EXPECT_EQ(8u, MouseButtonShiftFlag(TMouseButton::mbLeft));
  EXPECT_EQ(16u, MouseButtonShiftFlag(TMouseButton::mbRight));
  EXPECT_EQ(32u, MouseButtonShiftFlag(TMouseButton::mbMiddle));
  SIZE size{3, 9};
  // Each side takes the larger of the two values: 3 and 5 give 5, 9 and 4 give 9.
  EnlargeSize(size, SIZE{5, 4});
  EXPECT_EQ(5, size.cx);
  EXPECT_EQ(9, size.cy);
  TcxRegion empty, box(0, 0, 4, 4);
  EXPECT_TRUE(RegionIsEmpty(empty.Handle()));
  // The first region is both an operand and the result, so the one that was empty now holds the
  // box.
  UniteRegionsInto(empty.Handle(), box.Handle());
  EXPECT_FALSE(RegionIsEmpty(empty.Handle()));

  TcxBitmap bitmap(10, 10);
  TcxCanvas& canvas = bitmap.cxCanvas();
  canvas.FillRect(RECT{0, 0, 10, 10}, clWhite);
  RECT r{0, 0, 10, 10};
  // The first colour is used for the left edge and the second for the right. The rectangle is
  // passed by reference and comes back one pixel smaller on each side: 0 to 10 becomes 1 to 9, a
  // width of 8.
  DrawEditFrameComplex(canvas, r, clRed, clBlue);
  EXPECT_EQ((RECT{1, 1, 9, 9}.left), r.left);
  EXPECT_EQ(8, r.right - r.left);
  EXPECT_EQ(ColorToRGB(clRed), GetPixel(canvas.Handle(), 0, 5));
  EXPECT_EQ(ColorToRGB(clBlue), GetPixel(canvas.Handle(), 9, 5));
  // Drawn along the already reduced rectangle. Its right side is 9 and does not belong to it, so
  // the rightmost column is x = 8, while the pixel at (2, 2) lies inside the frame and keeps the
  // white fill.
  DrawEditFrameSingle(canvas, r, clLime);
  EXPECT_EQ(ColorToRGB(clLime), GetPixel(canvas.Handle(), 8, 1));
  EXPECT_EQ(ColorToRGB(clWhite), GetPixel(canvas.Handle(), 2, 2));

  TOwnerComponent owner;
  TcxCustomEditProperties p(&owner);
  // The search goes up from the alignment through the properties to the component that owns them.
  // With ownerless properties it ends in null.
  EXPECT_EQ(&owner, OwnerComponentOf(&p.InnerAlignment()));
  EXPECT_EQ(nullptr, OwnerComponentOf(&TcxCustomEditProperties(nullptr).InnerAlignment()));
}

TEST_F(EditProperties, DamagedStoredPropertiesRaiseAndLeaveThePropertiesTellingTheirChanges) {
  TPublishedProperties source(nullptr);
  source.SetAutoSelect(false);
  source.SetMaxValue(7);
  source.SetReadOnly(true);
  TMemoryStream good;
  WriteProperties(source, good);
  const std::vector<uint8_t> bytes = good.Bytes();
  // Each cut ends inside a property's frame or value.
  for (std::size_t cut : {std::size_t(3), bytes.size() / 2, bytes.size() - 2}) {
    SCOPED_TRACE(cut);
    // Each cut is read into fresh properties, so nothing from a shorter read is left over.
    TPublishedProperties read(nullptr);
    int changes = 0;
    read.OnPropertiesChanged = [&](TObject*) { ++changes; };
    TMemoryStream damaged(std::vector<uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(cut)));
    EXPECT_THROW(ReadProperties(read, damaged), EReadError);
    // The values read before the stream broke off may already have raised notices, so the count
    // starts again.
    changes = 0;
    // Flips whatever the value is now, which makes it a real change no matter how far the damaged
    // read got.
    read.SetTransparent(!read.Transparent());
    EXPECT_EQ(1, changes) << "no bracket left open";
    read.BeginUpdate();
    // Setting true and then false gives at least one real change whichever value the damaged read
    // left, and it ends on false, the value checked after the round trip.
    read.SetAutoSelect(true);
    read.SetAutoSelect(false);
    read.EndUpdate();
    EXPECT_EQ(2, changes) << "one notice for the bracket";
    TMemoryStream saved;
    WriteProperties(read, saved);
    saved.SetPosition(0);
    TPublishedProperties again(nullptr);
    ReadProperties(again, saved);
    EXPECT_FALSE(again.AutoSelect());
  }
}

}  // namespace laf_editors_test
