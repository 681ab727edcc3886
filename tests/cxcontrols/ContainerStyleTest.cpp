// Container styles: the resolution chain (own value, controller chain,
// fallback), the fallback table by state, controllers with cycles refused,
// change events and update brackets, and values that live on the normal style.
#include "Streams.h"
#include "cxContainer.h"
#include "lookandfeel/LookAndFeelTest.h"
#include "support/FreedObjectWatch.h"

#include <gtest/gtest.h>

#include <utility>

using namespace tvk;

namespace {

// Stands for a container: a persistent owner that answers the style's questions.
class TStyleHost : public TPersistent, public TcxContainerStyleHost {
public:
  // These flags script the host: the matching overrides hand them back unchanged, so a test writes
  // a field to choose the answer a style gets. ParentColored alone decides the by-default
  // question; ParentColorOn is a separate switch.
  bool ParentColored = false;
  bool ParentColorOn = false;
  bool ParentFontOn = false;
  // Red is none of the colours the fallback table expects, so a style that took the parent's
  // colour where a fallback belongs would fail the comparison.
  TColor ParentColorValue = clRed;
  bool UsesParentColorByDefault() override { return ParentColored; }
  bool ParentColor() override { return ParentColorOn; }
  void SetParentColor(bool AValue) override { ParentColorOn = AValue; }
  bool ParentFont() override { return ParentFontOn; }
  void SetParentFont(bool AValue) override { ParentFontOn = AValue; }
  // Succeeds whatever ParentColorOn says; whether the parent's colour applies is asked through
  // ParentColor, not through this result.
  bool GetParentColor(TColor& AColor) override {
    AColor = ParentColorValue;
    return true;
  }
  bool IsInplace() override { return false; }
  // With everything published, nothing is held back on the host's account. The test of what gets
  // stored builds a real TcxContainer instead.
  bool IsStylePropertyPublished(const WideString&, bool) override { return true; }
};

class ContainerStyles : public laf_test::LookAndFeel {
protected:
  // The default controller is a global, while the controller a test points it at is a local of the
  // test body. Clearing it here keeps one test's default out of the styles of the next.
  void TearDown() override {
    ContainerDefaultStyleController = nullptr;
    laf_test::LookAndFeel::TearDown();
  }
  // The style sets are given this object's address. As a fixture member it outlives the sets,
  // which are locals of the test bodies.
  TStyleHost Host;
};

// Replaces the style's OnChanged handler. The counter is captured by reference, so it must live as
// long as the style can raise events, and it is not reset here. The returned value is the count at
// the time of the call, so later events are read from the variable itself.
int CountChanges(TcxContainerStyle* AStyle, int& ACounter) {
  AStyle->OnChanged = [&ACounter](TObject*) { ++ACounter; };
  return ACounter;
}

}  // namespace

// Builds a new style set per row, so no value is assigned except the font colour and what comes
// back is the fallback. The parent's colouring matters in the normal state, where clWindow becomes
// clBtnFace; the disabled state gives clBtnFace with or without it.
TEST_F(ContainerStyles, FallbacksByState) {
  struct Case {
    TcxContainerStateItem State;
    bool ParentColored;
    TColor BorderColor, Color, TextColor;
  };
  for (const Case c : {Case{csNormal, false, TColor(kSystemColor | COLOR_WINDOWFRAME), clWindow, clWindowText},
                       Case{csNormal, true, TColor(kSystemColor | COLOR_WINDOWFRAME), clBtnFace, clWindowText},
                       Case{csActive, false, TColor(kSystemColor | COLOR_WINDOWFRAME), clWindow, clWindowText},
                       Case{csHotTrack, false, TColor(kSystemColor | COLOR_WINDOWFRAME), clWindow, clWindowText},
                       Case{csDisabled, false, clBtnShadow, clBtnFace, clBtnShadow},
                       Case{csDisabled, true, clBtnShadow, clBtnFace, clBtnShadow}}) {
    // Set before the style set is built, so the host gives the row's answer no matter when the
    // style asks.
    Host.ParentColored = c.ParentColored;
    TcxContainerStyles styles(&Host);
    TcxContainerStyle* style = styles.GetStyleByState(c.State);
    // Pins the text colour to a known value, whatever colour the default font has. The active and
    // hot styles read it through the normal style's font, while the disabled style still answers
    // clBtnShadow.
    styles.Style()->Font()->SetColor(clWindowText);
    EXPECT_EQ(c.BorderColor, style->BorderColor()) << c.State;
    EXPECT_EQ(c.Color, style->Color()) << c.State << " parent coloured " << c.ParentColored;
    EXPECT_EQ(c.TextColor, style->TextColor()) << c.State;
    EXPECT_EQ(cxBordersAll, style->Edges());
    EXPECT_TRUE(style->HotTrack());
    EXPECT_FALSE(style->Shadow());
    EXPECT_TRUE(style->TransparentBorder());
  }
}

// The focused and hot borders are worked out from the normal one and are not assigned here. With
// hot tracking on, cbsNone becomes cbsFlat, cbsSingle becomes cbsThick and cbsFlat becomes cbs3D;
// the other four stay as they are.
TEST_F(ContainerStyles, FocusedAndHotBordersThickenWhileHotTracking) {
  struct Case {
    TcxContainerBorderStyle Normal, Focused;
  };
  TcxContainerStyles styles(&Host);
  for (const Case c : {Case{cbsNone, cbsFlat}, Case{cbsSingle, cbsThick}, Case{cbsThick, cbsThick},
                       Case{cbsFlat, cbs3D}, Case{cbs3D, cbs3D}, Case{cbsUltraFlat, cbsUltraFlat},
                       Case{cbsOffice11, cbsOffice11}}) {
    // One style set serves all the rows, and the previous row left hot tracking off, so both
    // values are written again before anything is read.
    styles.Style()->SetBorderStyle(c.Normal);
    styles.Style()->SetHotTrack(true);
    EXPECT_EQ(c.Focused, styles.StyleFocused()->BorderStyle()) << c.Normal;
    EXPECT_EQ(c.Focused, styles.StyleHot()->BorderStyle()) << c.Normal;
    EXPECT_EQ(c.Normal, styles.StyleDisabled()->BorderStyle()) << c.Normal;
    // Without hot tracking the focused border falls back to the normal one: cbsSingle now reads
    // cbsSingle where it read cbsThick just before.
    styles.Style()->SetHotTrack(false);
    EXPECT_EQ(c.Normal, styles.StyleFocused()->BorderStyle()) << c.Normal;
  }
}

TEST_F(ContainerStyles, NormalBorderFollowsTheLookAndFeelKind) {
  TcxContainerStyles styles(&Host);
  // Indexed by the kind's own value, so the entries must keep the order of the enumeration,
  // starting at lfFlat as 0. No border style is assigned in this test; an assigned one would hide
  // the kind's.
  const TcxContainerBorderStyle expected[] = {cbsFlat, cbs3D, cbsUltraFlat, cbsOffice11};
  for (int kind = lfFlat; kind <= lfOffice11; ++kind) {
    styles.Style()->LookAndFeel()->SetKind(TcxLookAndFeelKind(kind));
    EXPECT_EQ(expected[kind], styles.Style()->BorderStyle()) << kind;
  }
}

// Links outer to inner and inner to two style sets, then assigns one colour at a time to see which
// link wins. The controllers are declared first, so the sets that use them are destroyed before
// them.
TEST_F(ContainerStyles, ControllerValuesReachEveryUserUnlessAssignedThere) {
  TcxStyleController outer(nullptr), inner(nullptr);
  inner.Style()->SetStyleController(&outer);
  outer.Styles().StyleFocused()->SetColor(clYellow);
  TcxContainerStyles first(&Host), second(&Host);
  first.Style()->SetStyleController(&inner);
  second.Style()->SetStyleController(&inner);
  EXPECT_EQ(clYellow, first.StyleFocused()->Color()) << "through both controllers";
  EXPECT_EQ(clYellow, second.StyleFocused()->Color());
  // The bit is answered through the chain: the first set has assigned nothing itself, yet the
  // value counts as assigned because a controller supplies it.
  EXPECT_TRUE(first.StyleFocused()->IsValueAssigned(svColor));
  EXPECT_EQ(clWindow, first.Style()->Color()) << "other states keep their own chain";
  second.StyleFocused()->SetColor(clLime);
  EXPECT_EQ(clLime, second.StyleFocused()->Color());
  // Inner now has a colour of its own, which stands in front of outer's yellow for the first set.
  // The second set's lime is its own value and was already out of the controllers' reach.
  inner.Styles().StyleFocused()->SetColor(clAqua);
  EXPECT_EQ(clAqua, first.StyleFocused()->Color()) << "the nearer controller wins";
  // Two sets use inner, so there are two listeners: a set counts once although it holds a style
  // for several states.
  EXPECT_EQ(2, inner.ListenerCount());
}

// After the first two links c asks b and b asks a. Linking a to c would close the ring and make a
// lookup endless, so the call leaves a without a controller and raises nothing. A controller given
// to itself is turned away the same way.
TEST_F(ContainerStyles, ControllerCycleIsRefusedSilently) {
  TcxStyleController a(nullptr), b(nullptr), c(nullptr);
  b.Style()->SetStyleController(&a);
  c.Style()->SetStyleController(&b);
  a.Style()->SetStyleController(&c);
  EXPECT_EQ(nullptr, a.Style()->StyleController());
  a.Style()->SetStyleController(&a);
  EXPECT_EQ(nullptr, a.Style()->StyleController());
  // The refusal leaves the earlier links alone: a colour set on a still reaches c by way of b.
  a.Styles().Style()->SetBorderColor(clRed);
  EXPECT_EQ(clRed, c.Style()->BorderColor());
}

TEST_F(ContainerStyles, FreedControllerHandsItsUsersBackToTheDefault) {
  TcxContainerStyles styles(&Host);
  {
    TcxStyleController controller(nullptr);
    styles.Style()->SetStyleController(&controller);
    controller.Style()->SetColor(clYellow);
    EXPECT_EQ(clYellow, styles.Style()->Color());
  }
  EXPECT_EQ(nullptr, styles.Style()->StyleController());
  // The yellow belonged to the controller and goes with it. The set has no colour of its own and
  // no default controller is in place, so the lookup ends at the fallback.
  EXPECT_EQ(clWindow, styles.Style()->Color());
}

// Covers a list of users that grows while it is being walked: the controller's destruction tells
// the second set, whose handler links a third set to the same dying controller.
TEST_F(ContainerStyles, AStyleGivenTheGoingControllerWhileItsUsersAreToldIsToldToo) {
  testsupport::TFreedObjectWatch watch;
  TcxContainerStyles first(&Host), second(&Host), late(&Host);
  auto* controller = new testsupport::TGuarded<TcxStyleController>(nullptr);
  first.Style()->SetStyleController(controller);
  second.Style()->SetStyleController(controller);
  bool handedOver = false;
  second.Style()->OnChanged = [&](TObject*) {
    // Linking happens on the first event alone. The exchange sets the flag before the link is
    // made, so an event raised again during the call cannot link a second time.
    if (std::exchange(handedOver, true)) return;
    late.Style()->SetStyleController(controller);
  };
  delete controller;
  EXPECT_TRUE(handedOver);
  // The late set must end without a controller like the other two, although it joined after the
  // telling had begun; otherwise it would keep a pointer to freed memory, which the watch counts
  // when it is touched.
  for (TcxContainerStyles* styles : {&first, &second, &late}) EXPECT_EQ(nullptr, styles->Style()->StyleController());
  EXPECT_EQ(0, watch.Touches());
}

TEST_F(ContainerStyles, DefaultControllerVariableFeedsStylesWithoutAController) {
  TcxStyleController defaults(nullptr);
  defaults.Style()->SetColor(clFuchsia);
  // Assigned before the style set is built, so the set finds the default from its start.
  ContainerDefaultStyleController = &defaults;
  TcxContainerStyles styles(&Host);
  EXPECT_EQ(clFuchsia, styles.Style()->Color());
  EXPECT_EQ(nullptr, styles.Style()->StyleController()) << "the default controller reads as none";
  ContainerDefaultStyleController = nullptr;
  // A second set is built after the variable is cleared, so this check does not depend on the
  // first set hearing of the change.
  TcxContainerStyles later(&Host);
  EXPECT_EQ(clWindow, later.Style()->Color()) << "no default: straight to the fallback";
}

// Follows one counter through single writes, repeated writes and a bracket; the expected numbers
// are running totals, so a new step shifts the ones after it.
TEST_F(ContainerStyles, ChangesAreReportedOnceAndOnlyWhenSomethingChanged) {
  TcxContainerStyles styles(&Host);
  int changes = 0;
  CountChanges(styles.Style(), changes);
  styles.Style()->SetBorderColor(clRed);
  styles.Style()->SetBorderColor(clRed);
  EXPECT_EQ(1, changes);
  // Writes back the colour that was already being resolved. Nothing visible changes, but the value
  // turns from a fallback into an own one, and that counts as a change.
  styles.Style()->SetTextColor(styles.Style()->TextColor());
  EXPECT_EQ(2, changes) << "a first write assigns the value";
  styles.Style()->SetTextColor(styles.Style()->TextColor());
  EXPECT_EQ(2, changes) << "an assigned text colour equal to the resolved one";
  // Three values change inside the bracket and the total stays at 2 until it closes; then a single
  // event brings it to 3.
  styles.Style()->BeginUpdate();
  styles.Style()->SetColor(clYellow);
  styles.Style()->SetBorderStyle(cbsSingle);
  styles.Style()->SetShadow(true);
  EXPECT_EQ(2, changes);
  styles.Style()->EndUpdate();
  EXPECT_EQ(3, changes) << "one event for the bracket";
  // This call has no BeginUpdate to match, and it raises no event.
  styles.Style()->EndUpdate();
  EXPECT_EQ(3, changes);
}

// Edges, font, hot tracking, shadow and transparent border exist once per style set, on the normal
// style. A setter called on the hot style passes the value there, so all the states see it.
TEST_F(ContainerStyles, BaseOnlyValuesWrittenOnTheHotStyleChangeTheNormalStyle) {
  TcxContainerStyles styles(&Host);
  TcxContainerStyle* hot = styles.StyleHot();
  hot->SetEdges(bLeft | bTop);
  hot->SetHotTrack(false);
  hot->SetShadow(true);
  hot->SetTransparentBorder(false);
  TFont font;
  font.SetSize(17);
  hot->SetFont(&font);
  TcxContainerStyle* normal = styles.Style();
  EXPECT_EQ(bLeft | bTop, normal->Edges());
  EXPECT_FALSE(normal->HotTrack());
  EXPECT_TRUE(normal->Shadow());
  EXPECT_FALSE(normal->TransparentBorder());
  EXPECT_EQ(17, normal->Font()->Size());
  // Compared as a whole mask, so the test also fails when a write marks some further value. The
  // hot style's own mask stays 0, while IsValueAssigned on it answers for the normal style's
  // value.
  EXPECT_EQ(cxStyleValueBit(svEdges) | cxStyleValueBit(svFont) | cxStyleValueBit(svHotTrack) |
                cxStyleValueBit(svShadow) | cxStyleValueBit(svTransparentBorder),
            normal->AssignedValues());
  EXPECT_EQ(0u, hot->AssignedValues());
  EXPECT_TRUE(hot->IsValueAssigned(svTransparentBorder)) << "the bit is answered";
  EXPECT_FALSE(hot->IsExtendedStylePropertyPublished(L"Shadow"));
  EXPECT_TRUE(hot->IsExtendedStylePropertyPublished(L"BorderColor"));
  EXPECT_FALSE(hot->IsExtendedStylePropertyPublished(L"stylecontroller"));
}

TEST_F(ContainerStyles, ValueNamesAndLookups) {
  TcxContainerStyles styles(&Host);
  WideString name = L"x";
  // The value indexes run from 0 to 9. Ten is the first one out of range: the call fails and
  // empties the name instead of leaving the old text in it.
  EXPECT_FALSE(styles.Style()->GetStyleValueName(10, name));
  EXPECT_TRUE(name.empty());
  EXPECT_TRUE(styles.Style()->GetStyleValueName(9, name));
  EXPECT_EQ(WideString(L"TransparentBorder"), name);
  // Starts at a number that is no value, so a lookup that succeeds without writing its result is
  // noticed. Names are matched without regard to case.
  TcxContainerStyleValue value = -1;
  EXPECT_TRUE(styles.Style()->GetStyleValue(L"textcolor", value));
  EXPECT_EQ(svTextColor, value);
  EXPECT_FALSE(styles.Style()->GetStyleValue(L"Nothing", value));
}

// A style built for direct access, with neither owner nor host, is a plain holder of values: it
// has no chain to resolve through and tells nobody of changes.
TEST_F(ContainerStyles, DirectAccessStyleHoldsValuesWithoutEvents) {
  TFont font;
  font.SetStyle(fsBold);
  TcxContainerStyle style(nullptr, true, nullptr, csNormal);
  int changes = 0;
  CountChanges(&style, changes);
  style.SetFont(&font);
  style.SetColor(clRed);
  // The style hands back the caller's own font object, not a copy, so the font must outlive the
  // style; it is declared first for that reason.
  EXPECT_EQ(&font, style.Font());
  EXPECT_EQ(clRed, style.Color());
  EXPECT_EQ(TFontStyles(fsBold), style.TextStyle());
  // A value that was not set reads as clDefault here instead of going to the fallback table, and
  // IsValueAssigned says yes even for a shadow nobody wrote.
  EXPECT_EQ(clDefault, style.BorderColor());
  EXPECT_TRUE(style.IsValueAssigned(svShadow));
  EXPECT_EQ(0, changes);
}

TEST_F(ContainerStyles, OnlyOwnValuesTheContainerPublishesAreStored) {
  TcxContainer container(nullptr);
  TcxContainerStyle* normal = container.Style();
  TcxContainerStyle* focused = container.StyleFocused();
  normal->SetBorderColor(clRed);
  // Written through the hot style but held by the normal one, which is why the table below expects
  // Edges to be stored for the normal style and not for the hot one.
  container.StyleHot()->SetEdges(bLeft);
  focused->SetTextColor(clBlue);
  // A base-only value marked on a state style is still not that style's to store.
  focused->SetAssignedValues(focused->AssignedValues() | cxStyleValueBit(svEdges));
  struct Case {
    TcxContainerStyle* Style;
    const wchar_t* Name;
    bool Stored;
  };
  // Color was not assigned, so it is not stored. LookAndFeel is stored on the normal style without
  // having been touched, and StyleController waits until one is set.
  for (const Case c : {Case{normal, L"BorderColor", true}, Case{normal, L"Color", false},
                       Case{normal, L"edges", true}, Case{container.StyleHot(), L"Edges", false},
                       Case{focused, L"TextColor", true}, Case{focused, L"Edges", false},
                       Case{normal, L"StyleController", false}, Case{normal, L"LookAndFeel", true}}) {
    EXPECT_EQ(c.Stored, c.Style->IsPropertyStored(c.Name)) << c.Name << " of state " << int(c.Style->State());
  }
  TcxStyleController controller(nullptr);
  normal->SetStyleController(&controller);
  EXPECT_TRUE(normal->IsPropertyStored(L"StyleController"));
  EXPECT_FALSE(focused->IsPropertyStored(L"StyleController"));
  // Unlinked by hand, so that the container's style no longer refers to the controller when the
  // locals are destroyed.
  normal->SetStyleController(nullptr);
}

// The font is stored elsewhere than in the style, so the style writes a marker that says the font
// is its own. Without it a reloaded style would take its font for an inherited one.
TEST_F(ContainerStyles, IsFontAssignedIsWrittenWithAStoredFontAndReadingItMakesTheFontOwn) {
  TcxContainerStyles written(&Host);
  TMemoryStream withoutFont;
  WriteBinaryProperties(*written.Style(), withoutFont);
  withoutFont.SetPosition(0);
  EXPECT_TRUE(BinaryPropertyNames(withoutFont).empty());

  // Changing the style's font object in place is enough to mark the font as assigned; no SetFont
  // call is needed.
  written.Style()->Font()->SetSize(21);
  ASSERT_TRUE(written.Style()->AssignedValues() & cxStyleValueBit(svFont));
  TMemoryStream stream;
  WriteBinaryProperties(*written.Style(), stream);
  stream.SetPosition(0);
  EXPECT_EQ(std::vector<WideString>{L"IsFontAssigned"}, BinaryPropertyNames(stream));

  TcxContainerStyles read(&Host);
  ASSERT_FALSE(read.Style()->AssignedValues() & cxStyleValueBit(svFont));
  // Listing the names has read the stream to its end, so it is rewound before the properties are
  // read from it.
  stream.SetPosition(0);
  ReadBinaryProperties(*read.Style(), stream);
  EXPECT_TRUE(read.Style()->AssignedValues() & cxStyleValueBit(svFont));
}

TEST_F(ContainerStyles, AStyleCarriesTheSkinSupportMarker) {
  TcxContainerStyles styles(&Host);
  EXPECT_TRUE(IsSkinSupportedBy(styles.Style()));
  EXPECT_TRUE(IsSkinSupportedBy(styles.StyleHot()));
  TcxStyleController controller(nullptr);
  // The marker belongs to the style and not to whatever holds one: the controller answers no
  // although it has styles inside.
  EXPECT_FALSE(IsSkinSupportedBy(&controller)) << "a controller is no style";
}
