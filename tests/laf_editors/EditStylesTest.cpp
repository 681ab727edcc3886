// Edit styles: the six editor values, their resolution through controllers
// and fallbacks, the values only the normal style holds, what a state style
// streams, Assign's one notice; the edit unit's cursor and default
// controller, twice.
#include "EditorsTest.h"
#include "cxEditViewInfo.h"
#include "Forms.h"
#include "cxEdit.h"
#include "cxTextEdit.h"
#include "support/FreedObjectWatch.h"

#include <algorithm>

using namespace tvk;

namespace laf_editors_test {

namespace {

// A container owner that says whether it is an in-place editor.
class TStyleOwner : public TPersistent, public TcxContainerStyleHost {
public:
  // The flag passed in is what IsInplace answers, and the styles choose their fallback controller
  // by that answer.
  explicit TStyleOwner(bool AInplace) : FInplace(AInplace) {}
  bool UsesParentColorByDefault() override { return false; }
  bool ParentColor() override { return false; }
  void SetParentColor(bool) override {}
  bool ParentFont() override { return false; }
  void SetParentFont(bool) override {}
  // Answers that there is no parent colour and leaves the argument untouched.
  bool GetParentColor(TColor&) override { return false; }
  bool IsInplace() override { return FInplace; }
  // Allows every style property, so what is missing from a state style's stream is left out by the
  // style's own rules and not by its owner.
  bool IsStylePropertyPublished(const WideString&, bool) override { return true; }

private:
  bool FInplace;
};

// The four edit styles of an owner, with the notices of their changes counted.
struct TEditStyles {
  // The handler set here captures this struct's address, so an instance must not be copied or
  // moved.
  explicit TEditStyles(TPersistent* AOwner) : Styles(AOwner, ContainerStyleClassOf<TcxEditStyle>()) {
    Styles.SetOnChanged([this](TObject*) { ++Notices; });
  }
  // The cast holds because the constructor asks for TcxEditStyle as the class of the styles.
  TcxEditStyle& Get(TcxContainerStateItem AState) { return *static_cast<TcxEditStyle*>(Styles.GetStyleByState(AState)); }
  TcxContainerStyles Styles;
  int Notices = 0;
};

std::vector<WideString> StreamedNames(TPersistent& AStyle) {
  TMemoryStream stream;
  WriteProperties(AStyle, stream);
  stream.SetPosition(0);
  return BinaryPropertyNames(stream);
}

}  // namespace

using EditStyles = EditorsUnits;

// The second round repeats the checks after a stop and a new start, which shows that stopping
// leaves nothing behind that keeps the steps from setting everything up again.
TEST_F(EditStyles, TheUnitSetsTheCursorAndTheDefaultControllerOnlyWhileItRuns) {
  for (int round = 0; round < 2; ++round) {
    ASSERT_NE(nullptr, cxDefaultEditStyleController());
    EXPECT_EQ(cxDefaultEditStyleController(), ContainerDefaultStyleController);
    EXPECT_TRUE(Screen().HasCursor(crcxEditMouseWheel));
    EXPECT_NE(nullptr, Screen().Cursors(crcxEditMouseWheel));
    for (auto state : {csNormal, csActive, csDisabled, csHotTrack})
      EXPECT_STREQ(L"TcxEditStyle", cxDefaultEditStyleController()->Styles().GetStyleByState(state)->ClassName().c_str());
    EXPECT_NE(nullptr, cxEditResourceStringGetter());
    EXPECT_NE(nullptr, RegisteredEditProperties());
    EXPECT_NE(nullptr, cxEditHintWindow());
    // These properties are still alive when the steps are stopped. The list is emptied all the
    // same, and the object is destroyed later, at the end of the round, when it is no longer in
    // it.
    TcxCustomEditProperties properties(nullptr);
    EXPECT_EQ(&properties, EditPropertiesList().back());
    StopSteps(LookAndFeelEditorsSteps());
    EXPECT_TRUE(EditPropertiesList().empty());
    EXPECT_EQ(nullptr, RegisteredEditProperties());
    EXPECT_EQ(nullptr, cxEditHintWindow()) << "freed and not made again";
    EXPECT_EQ(nullptr, cxEditResourceStringGetter());
    EXPECT_EQ(nullptr, cxDefaultEditStyleController());
    EXPECT_EQ(nullptr, ContainerDefaultStyleController);
    EXPECT_FALSE(Screen().HasCursor(crcxEditMouseWheel));
    // Starts everything again for the next round, and after the last one leaves the steps running
    // as the test found them.
    for (const TInitStep& step : LookAndFeelEditorsSteps()) ASSERT_TRUE(step.Startup());
  }
}

TEST_F(EditStyles, ValuesHaveTheirNamesAndResolveThroughTwoControllers) {
  TStyleOwner owner(false);
  TEditStyles styles(&owner);
  TcxEditStyle& style = styles.Get(csNormal);
  // The valid numbers run from 0 to 15, so the name lookup for 16 further down has to fail.
  EXPECT_EQ(16, style.GetStyleValueCount());
  const wchar_t* names[] = {L"ButtonStyle", L"ButtonTransparency", L"PopupBorderStyle", L"GradientButtons", L"Gradient",
                            L"GradientDirection"};
  for (int value = svButtonStyle; value <= svGradientDirection; ++value) {
    WideString name;
    EXPECT_TRUE(style.GetStyleValueName(value, name));
    // The table is indexed by the distance from svButtonStyle, so its names must stay in the order
    // of the values.
    EXPECT_EQ(names[value - svButtonStyle], name);
  }
  WideString none;
  EXPECT_FALSE(style.GetStyleValueName(16, none));

  // Unassigned everywhere: the fallbacks.
  EXPECT_EQ(btsDefault, style.ButtonStyle());
  EXPECT_EQ(dirDown, style.GradientDirection());
  EXPECT_FALSE(style.IsValueAssigned(svButtonStyle));
  // The qualified call selects the base class's function, which also reports the default
  // controller. StyleController gives null in that case, as a later test shows.
  EXPECT_EQ(cxDefaultEditStyleController(), style.TcxContainerStyle::ActiveStyleController()) << "a stand-alone style";

  // The style -> a near controller -> a far one; only the far one assigns.
  TcxEditStyleController nearController(nullptr), farController(nullptr);
  // A controller is linked to the next one through its own normal style, which gives the chain its
  // second step.
  nearController.Style()->SetStyleController(&farController);
  style.SetStyleController(&nearController);
  farController.Style()->SetButtonStyle(btsFlat);
  farController.StyleFocused()->SetButtonStyle(btsUltraFlat);
  // The style and the near controller assign nothing, so the search goes on to the far one. The
  // value counts as assigned although it was set two steps away.
  EXPECT_EQ(btsFlat, style.ButtonStyle());
  EXPECT_TRUE(style.IsValueAssigned(svButtonStyle));
  EXPECT_EQ(btsUltraFlat, styles.Get(csActive).ButtonStyle()) << "the controller's style of the same state";
  nearController.Style()->SetButtonStyle(bts3D);
  EXPECT_EQ(bts3D, style.ButtonStyle()) << "the nearer controller wins";
  style.SetButtonStyle(btsSimple);
  EXPECT_EQ(btsSimple, style.ButtonStyle());
  // The controllers were declared after the styles and are destroyed before them, so the style is
  // detached first.
  style.SetStyleController(nullptr);
}

TEST_F(EditStyles, NormalOnlyValuesGoToTheNormalStyleAndAreNotStreamedByAStateStyle) {
  TStyleOwner owner(false);
  TEditStyles styles(&owner);
  TcxEditStyle& normal = styles.Get(csNormal);
  TcxEditStyle& focused = styles.Get(csActive);
  // Gradient and ButtonTransparency exist once for all states: a state style passes both the write
  // and the read on to the normal style. ButtonStyle is kept by each state.
  focused.SetGradient(true);
  focused.SetButtonTransparency(ebtHideInactive);
  focused.SetButtonStyle(btsHotFlat);
  EXPECT_TRUE(normal.Gradient()) << "written on the normal style";
  EXPECT_TRUE(focused.Gradient()) << "read back through the normal style";
  EXPECT_EQ(ebtHideInactive, normal.ButtonTransparency());
  EXPECT_EQ(btsDefault, normal.ButtonStyle()) << "each state keeps its own button style";
  EXPECT_EQ(btsHotFlat, focused.ButtonStyle());
  EXPECT_EQ(btsHotFlat, focused.ButtonStyle());
  EXPECT_EQ(btsDefault, styles.Get(csHotTrack).ButtonStyle()) << "a state style falls back on the normal one";

  const auto focusedNames = StreamedNames(focused);
  // Counting, unlike a mere search, would also show a name written twice.
  EXPECT_EQ(1, std::count(focusedNames.begin(), focusedNames.end(), L"ButtonStyle"));
  EXPECT_EQ(0, std::count(focusedNames.begin(), focusedNames.end(), L"ButtonTransparency"));
  EXPECT_EQ(0, std::count(focusedNames.begin(), focusedNames.end(), L"Gradient"));
  const auto normalNames = StreamedNames(normal);
  EXPECT_EQ(1, std::count(normalNames.begin(), normalNames.end(), L"Gradient"));
  EXPECT_EQ(1, std::count(normalNames.begin(), normalNames.end(), L"ButtonTransparency"));

  // Read back into fresh styles: the same values with their bits.
  TMemoryStream stream;
  WriteProperties(normal, stream);
  stream.SetPosition(0);
  TEditStyles other(&owner);
  ReadProperties(other.Get(csNormal), stream);
  EXPECT_TRUE(other.Get(csNormal).Gradient());
  EXPECT_EQ(ebtHideInactive, other.Get(csNormal).ButtonTransparency());
  // Reading must restore the assigned bit along with the value. Without the bit the style would
  // look to its controller again.
  EXPECT_TRUE(other.Get(csNormal).IsValueAssigned(svGradient));

  EXPECT_FALSE(focused.IsExtendedStylePropertyPublished(L"ButtonTransparency"));
  EXPECT_FALSE(focused.IsExtendedStylePropertyPublished(L"GradientDirection"));
  EXPECT_TRUE(focused.IsExtendedStylePropertyPublished(L"ButtonStyle"));
  EXPECT_TRUE(focused.IsExtendedStylePropertyPublished(L"BorderStyle"));
}

TEST_F(EditStyles, ANormalOnlyValueReadIntoAnEditorsFocusedStyleIsSkipped) {
  TStyleOwner owner(false);
  TEditStyles source(&owner);
  // The stream is taken from a normal style, so it holds a Gradient that a focused style would not
  // have written itself.
  source.Get(csNormal).SetGradient(true);
  source.Get(csNormal).SetButtonStyle(btsHotFlat);
  TMemoryStream stream;
  WriteProperties(source.Get(csNormal), stream);
  stream.SetPosition(0);

  std::unique_ptr<TcxTextEdit> edit(CreateComponent<TcxTextEdit>(nullptr, false));
  auto* focused = static_cast<TcxCustomEditStyle*>(edit->StyleFocused());
  // A focused style passes Gradient writes on to the normal one, so taking this value in would
  // change the editor's normal style. It is skipped instead, and ButtonStyle is still read.
  ReadProperties(*focused, stream);
  EXPECT_FALSE(edit->Style()->Gradient());
  EXPECT_EQ(edit->Style()->Gradient(), focused->Gradient()) << "the focused style shows the normal style's value";
  EXPECT_FALSE(focused->IsValueAssigned(svGradient));
  EXPECT_EQ(btsHotFlat, focused->ButtonStyle()) << "the read went on past the skipped value";
}

TEST_F(EditStyles, WritesNotifyOnRealChangesAndAssignOnce) {
  TStyleOwner owner(false);
  TEditStyles styles(&owner);
  TcxEditStyle& normal = styles.Get(csNormal);
  normal.SetPopupBorderStyle(epbsFlat);
  EXPECT_EQ(1, styles.Notices);
  // The value is equal and already assigned, so there is no notice.
  normal.SetPopupBorderStyle(epbsFlat);
  EXPECT_EQ(1, styles.Notices) << "an assigned equal value";

  TEditStyles source(&owner);
  source.Get(csNormal).SetButtonStyle(btsOffice11);
  source.Get(csNormal).SetGradientDirection(dirLeft);
  source.Get(csNormal).SetColor(clYellow);
  styles.Notices = 0;
  // Button style, gradient direction and colour all change, yet the count is 1. The assigned bits
  // are replaced and not merged, so the popup border set at the start of the test is unassigned
  // afterwards.
  normal.Assign(source.Get(csNormal));
  EXPECT_EQ(1, styles.Notices);
  EXPECT_EQ(btsOffice11, normal.ButtonStyle());
  EXPECT_EQ(dirLeft, normal.GradientDirection());
  EXPECT_EQ(clYellow, normal.Color());
  EXPECT_FALSE(normal.IsValueAssigned(svPopupBorderStyle)) << "the source's bits came along";

  TFont font;
  font.SetColor(clRed);
  styles.Notices = 0;
  // Colour, font and text colour are set with one notice as well. The text colour is the clGreen
  // given separately and not the clRed of the font.
  normal.Init(TcxViewParams{nullptr, clAqua, &font, clGreen});
  EXPECT_EQ(1, styles.Notices);
  EXPECT_EQ(clAqua, normal.Color());
  EXPECT_EQ(clGreen, normal.TextColor());
}

TEST_F(EditStyles, FallbackControllerByKindOfOwner) {
  TStyleOwner standAlone(false), inplace(true);
  TEditStyles plain(&standAlone), cell(&inplace);
  EXPECT_EQ(cxDefaultEditStyleController(), plain.Get(csNormal).TcxContainerStyle::ActiveStyleController());
  EXPECT_EQ(nullptr, plain.Get(csNormal).StyleController()) << "the default controller reads as none";
  EXPECT_EQ(nullptr, cell.Get(csNormal).TcxContainerStyle::ActiveStyleController()) << "in-place styles follow none";
  // The owner is not an in-place editor, but the true passed here is enough to leave the style
  // without a fallback controller.
  TcxEditStyle direct(&standAlone, true, nullptr, csNormal);
  EXPECT_EQ(nullptr, direct.TcxContainerStyle::ActiveStyleController());
  // Changes the controller that stand-alone styles share. The plain style follows it at once, the
  // in-place one keeps its default.
  cxDefaultEditStyleController()->Style()->SetButtonStyle(btsUltraFlat);
  EXPECT_EQ(btsUltraFlat, plain.Get(csNormal).ButtonStyle());
  EXPECT_EQ(btsDefault, cell.Get(csNormal).ButtonStyle());
  // The default controller outlives this test, so its assigned bits are cleared to keep the button
  // style from reaching later ones.
  cxDefaultEditStyleController()->Style()->SetAssignedValues(0);
}

// A program that frees the default controller leaves no one naming it: the
// styles that fell back to it, and those made later, read none and paint.
TEST_F(EditStyles, FreeingTheDefaultControllerLeavesNoOneNamingIt) {
  TcxEditStyleController* const started = cxDefaultEditStyleController();
  // Puts the started controller back under both names, also when the ASSERT below leaves early.
  // Declared ahead of the form, it runs after the form and its editors have been destroyed.
  const TFinally restore([started] {
    SetcxDefaultEditStyleController(started);
    ContainerDefaultStyleController = started;
  });
  testsupport::TFreedObjectWatch watch;
  auto* controller = new testsupport::TGuarded<TcxEditStyleController>(nullptr);
  // An unusual colour, so an editor showing it must have got it from this controller.
  controller->Style()->SetColor(clFuchsia);
  SetcxDefaultEditStyleController(controller);
  // The edit unit and the container code each keep a pointer to the default controller. Both are
  // set here, and both must be null after the delete.
  ContainerDefaultStyleController = controller;
  TForm form(nullptr);
  form.SetBounds(0, 0, 200, 120);
  auto* before = CreateComponent<TcxTextEdit>(&form, false);
  before->SetParent(&form);
  before->SetBounds(10, 10, 150, 21);
  form.Show();
  // Makes sure that the first editor really uses the controller. Without that, the checks after
  // the delete would prove nothing about it.
  ASSERT_EQ(clFuchsia, before->Style()->Color());
  delete controller;
  EXPECT_EQ(nullptr, cxDefaultEditStyleController());
  EXPECT_EQ(nullptr, ContainerDefaultStyleController);
  auto* after = CreateComponent<TcxTextEdit>(&form, false);
  after->SetParent(&form);
  after->SetBounds(10, 40, 150, 21);
  // One editor fell back on the controller while it existed, the other was made after it was gone.
  // Both must now follow none and show clWindow in place of clFuchsia.
  for (TcxTextEdit* edit : {before, after}) {
    EXPECT_EQ(nullptr, edit->Style()->TcxContainerStyle::ActiveStyleController());
    EXPECT_EQ(clWindow, edit->Style()->Color());
    edit->Invalidate();
    // Invalidate only marks the window; UpdateWindow has it painted at once, so a use of the freed
    // controller during painting happens before the watch is read.
    UpdateWindow(edit->Handle());
  }
  EXPECT_EQ(0, watch.Touches());
}

}  // namespace laf_editors_test
