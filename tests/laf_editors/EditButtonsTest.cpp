// Editor buttons: the notices each write sends through the collection, the
// one default button, captions as drawn, the glyph made on demand, Assign
// and the visible count.
#include "Application.h"
#include "EditorsTest.h"
#include "cxEditButtons.h"
#include "support/FreedObjectWatch.h"

using namespace tvk;

namespace laf_editors_test {

namespace {

// Checks editor buttons mainly by counting the notices their collection sends, zeroing the counter
// just before the write being measured. A bound button takes its values from the action through a
// link, so the action tests change, move or destroy either side and then look at the values, the
// link and the action's client list. Where an object is freed partway through, guarded classes and
// a TFreedObjectWatch count touches of freed memory. The handler captures the address of this
// struct, so an instance has to stay where it was made.
struct TCountedButtons {
  // Set in the constructor's body, when both members exist, so no notice can reach Changes before
  // it is initialised.
  TCountedButtons() : Buttons(nullptr) { Buttons.OnChange = [this](TObject*) { ++Changes; }; }
  TcxEditButtons Buttons;
  int Changes = 0;
};

}  // namespace

TEST(EditButtons, AddIsOneChangeWithTheDefaults) {
  TCountedButtons set;
  TcxEditButton* button = set.Buttons.Add();
  EXPECT_EQ(1, set.Changes);
  EXPECT_EQ(bkDown, button->Kind());
  EXPECT_EQ(TAlignment::taCenter, button->ContentAlignment());
  EXPECT_TRUE(button->Enabled() && button->Visible() && button->Stretchable());
  EXPECT_EQ(-1, button->ImageIndex());
  EXPECT_EQ(clBtnText, button->TextColor());
  EXPECT_FALSE(button->HasGlyph());
  // The constructor enters the button in the collection it is given, so the pointer need not be
  // kept; the button is found again as item 1.
  new TcxEditButton(&set.Buttons);
  EXPECT_EQ(2, set.Changes) << "a button made directly is one change too";
  EXPECT_STREQ(L"TcxEditButton", set.Buttons.Items(1)->ClassName().c_str());
}

TEST(EditButtons, WritesNotifyOnRealChangesOnly) {
  TCountedButtons set;
  TcxEditButton* button = set.Buttons.Add();
  struct TCase {
    const char* Name;
    // Plain function pointers are enough here because the lambdas in the table capture nothing.
    void (*Write)(TcxEditButton&);
    int Changes;  // on the first write; a second equal write sends none
  } cases[] = {
      {"Kind", [](TcxEditButton& b) { b.SetKind(bkGlyph); }, 1},
      {"Enabled", [](TcxEditButton& b) { b.SetEnabled(false); }, 1},
      {"ImageIndex", [](TcxEditButton& b) { b.SetImageIndex(3); }, 1},
      {"LeftAlignment", [](TcxEditButton& b) { b.SetLeftAlignment(true); }, 1},
      {"Stretchable", [](TcxEditButton& b) { b.SetStretchable(false); }, 1},
      {"TextColor", [](TcxEditButton& b) { b.SetTextColor(clRed); }, 1},
      {"Visible", [](TcxEditButton& b) { b.SetVisible(false); }, 1},
      {"ContentAlignment", [](TcxEditButton& b) { b.SetContentAlignment(TAlignment::taLeftJustify); }, 1},
      {"Width", [](TcxEditButton& b) { b.SetWidth(20); }, 1},
      {"Caption", [](TcxEditButton& b) { b.SetCaption(L"&Save"); }, 1},
      {"Hint", [](TcxEditButton& b) { b.SetHint(L"tip"); }, 0},
      {"Tag", [](TcxEditButton& b) { b.SetTag(7); }, 0},
      {"negative Width", [](TcxEditButton& b) { b.SetWidth(-5); }, 1},  // clamped to 0, the automatic width
  };
  // The rows share one button and build on each other: "Width" leaves 20, so the later negative
  // width is a real change from 20 to 0.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    set.Changes = 0;
    c.Write(*button);
    EXPECT_EQ(c.Changes, set.Changes);
    // The same write again must be silent. For the negative width this means comparing after the
    // clamp: -5 becomes 0, which equals the stored 0, while comparing -5 itself would send a
    // second notice.
    c.Write(*button);
    EXPECT_EQ(c.Changes, set.Changes);
  }
  EXPECT_EQ(0, button->Width()) << "a negative width becomes the automatic width";
  set.Changes = 0;
  // Both writes inside are real changes, from bkGlyph to bkText and from "&Save" to "x", so one
  // notice at the end shows that they were merged.
  set.Buttons.BeginUpdate();
  button->SetKind(bkText);
  button->SetCaption(L"x");
  EXPECT_EQ(0, set.Changes) << "held inside the bracket";
  set.Buttons.EndUpdate();
  EXPECT_EQ(1, set.Changes) << "one notice after the bracket";
}

TEST(EditButtons, CaptionsAreDrawnWithoutTheirPrefixes) {
  TCountedButtons set;
  TcxEditButton* button = set.Buttons.Add();
  const struct {
    const wchar_t* Caption;
    const wchar_t* Visible;
  } cases[] = {{L"&Save", L"Save"}, {L"a&&b", L"a&b"}, {L"Save&", L"Save_"}, {L"", L""}, {L"plain", L"plain"}};
  // Caption keeps the text as written and VisibleCaption is derived from it: a single ampersand
  // goes, a doubled one becomes one, and one at the very end, with no letter to mark, turns into
  // an underscore.
  for (const auto& c : cases) {
    button->SetCaption(c.Caption);
    EXPECT_EQ(c.Caption, button->Caption());
    EXPECT_EQ(c.Visible, button->VisibleCaption()) << c.Caption;
  }
}

TEST(EditButtons, OnlyOneDefaultButtonAndOneNoticeForIt) {
  TCountedButtons set;
  for (int i = 0; i < 3; ++i) set.Buttons.Add();
  set.Buttons.Items(0)->SetDefault(true);
  set.Changes = 0;
  // Two buttons change here, since item 0 loses the flag as item 2 gains it, yet just one notice
  // may go out.
  set.Buttons.Items(2)->SetDefault(true);
  EXPECT_EQ(1, set.Changes);
  EXPECT_FALSE(set.Buttons.Items(0)->Default());
  EXPECT_FALSE(set.Buttons.Items(1)->Default());
  EXPECT_TRUE(set.Buttons.Items(2)->Default());
  set.Buttons.Items(2)->SetDefault(false);
  // The counter was not zeroed again, so 2 means one further notice for switching the flag off. No
  // other button takes over as default.
  EXPECT_EQ(2, set.Changes);
  EXPECT_FALSE(set.Buttons.Items(2)->Default());
}

TEST(EditButtons, TheGlyphIsMadeOnDemandAndReportsChangesInPlace) {
  TCountedButtons set;
  TcxEditButton* button = set.Buttons.Add();
  set.Changes = 0;
  // Glyph creates the bitmap when there is none, so code that only wants to know whether one
  // exists asks HasGlyph.
  TBitmap* glyph = button->Glyph();
  ASSERT_NE(nullptr, glyph);
  EXPECT_TRUE(glyph->Empty());
  EXPECT_EQ(0, set.Changes) << "reading makes the glyph without a notice";
  glyph->SetSize(8, 8);
  // At least one, because a single SetSize may report more than one change of the bitmap.
  EXPECT_GE(set.Changes, 1) << "a change in place is reported";
  set.Changes = 0;
  button->SetGlyph(nullptr);
  EXPECT_FALSE(button->HasGlyph());
  EXPECT_EQ(1, set.Changes);
  // There is no glyph left to remove, but unlike the properties in the table above, SetGlyph does
  // not compare before it notifies.
  button->SetGlyph(nullptr);
  EXPECT_EQ(2, set.Changes) << "a write always notifies";
}

TEST(EditButtons, AssignCopiesAndGivesTheSourceAGlyph) {
  TCountedButtons from, to;
  TcxEditButton* source = from.Buttons.Add();
  source->SetCaption(L"&Go");
  source->SetKind(bkText);
  source->SetWidth(30);
  source->SetHint(L"runs it");
  source->SetTag(9);
  source->SetTextColor(clBlue);
  source->SetLeftAlignment(true);
  // The target lives in a second collection, so its counter sees nothing of the writes that set up
  // the source.
  TcxEditButton* target = to.Buttons.Add();
  to.Changes = 0;
  target->Assign(*source);
  EXPECT_EQ(1, to.Changes) << "inside one bracket";
  EXPECT_EQ(L"&Go", target->Caption());
  EXPECT_EQ(L"Go", target->VisibleCaption());
  EXPECT_EQ(bkText, target->Kind());
  EXPECT_EQ(30, target->Width());
  EXPECT_EQ(L"runs it", target->Hint());
  EXPECT_EQ(9, target->Tag());
  EXPECT_EQ(clBlue, target->TextColor());
  EXPECT_TRUE(target->LeftAlignment());
  // Assign reads the source through Glyph, which creates an empty bitmap on a button that had
  // none. Assigning therefore changes the source as well.
  EXPECT_TRUE(source->HasGlyph()) << "the source's glyph was read";
  EXPECT_TRUE(target->HasGlyph());
  // The two buttons hold separate bitmaps, so changing or freeing one leaves the other as it was.
  EXPECT_NE(source->Glyph(), target->Glyph());
}

TEST(EditButtons, VisibleCountAndOwner) {
  // Declared before the collection so that it outlives it.
  TPersistent owner;
  TcxEditButtons buttons(&owner);
  for (int i = 0; i < 3; ++i) buttons.Add();
  buttons.Items(0)->SetVisible(false);
  buttons.Items(2)->SetVisible(false);
  EXPECT_EQ(1, buttons.VisibleCount());
  EXPECT_EQ(&owner, buttons.GetOwner());
}

// ---- Actions

namespace {

// An action whose loading state a test sets.
class TLoadingAction : public TAction {
public:
  TVK_CLASS(TLoadingAction, TAction)
  using TAction::TAction;
  // Sets by hand the state a component carries while it is being read from a stream, so no form
  // file is needed.
  void SetLoading(bool AValue) { SetComponentState(csLoading, AValue); }
};

}  // namespace

TEST(EditButtons, ABoundActionPassesItsValuesAndDecidesWhatIsStored) {
  TCountedButtons set;
  TcxEditButton* button = set.Buttons.Add();
  TAction action(nullptr);
  action.SetCaption(L"&Open");
  action.SetHint(L"Opens");
  action.SetImageIndex(3);
  set.Changes = 0;
  // Binding copies the action's values at once. The hint sends no notice, and enabled and visible
  // already match the button's defaults, which leaves the two notices counted below.
  button->SetAction(&action);
  EXPECT_EQ(&action, button->Action());
  EXPECT_EQ(L"&Open", button->Caption());
  EXPECT_EQ(L"Open", button->VisibleCaption());
  EXPECT_EQ(L"Opens", button->Hint());
  EXPECT_EQ(3, button->ImageIndex());
  EXPECT_EQ(2, set.Changes) << "caption and image index, each its own notice";
  // While a value is still the action's, the button reports it as not stored, since the link can
  // supply it again.
  EXPECT_FALSE(button->IsCaptionStored());
  EXPECT_FALSE(button->IsHintStored());
  EXPECT_FALSE(button->IsImageIndexStored());

  action.SetCaption(L"Save");
  EXPECT_EQ(L"Save", button->Caption());
  action.SetEnabled(false);
  EXPECT_FALSE(button->Enabled());
  // A change of the hint alone also passes through the link, although the button sends no notice
  // for it.
  action.SetHint(L"Saves");
  EXPECT_EQ(L"Saves", button->Hint());
  button->SetCaption(L"Mine");
  EXPECT_TRUE(button->IsCaptionStored()) << "no longer the action's";
  // A caption of the button's own lasts only until the action next changes: "Mine" is overwritten
  // here.
  action.SetCaption(L"Other");
  EXPECT_EQ(L"Other", button->Caption()) << "every change of the action applies its values again";

  // Update pulls through the action's update handler.
  action.OnUpdate = [&](TObject*) { action.SetVisible(false); };
  // Runs the action's OnUpdate, which hides the action; that change then reaches the button
  // through the link like any other.
  set.Buttons.UpdateFromActions();
  EXPECT_FALSE(button->Visible());

  button->SetAction(nullptr);
  EXPECT_EQ(nullptr, button->ActionLink());
  // With the link gone nothing can supply the caption, so the button has to store it itself.
  EXPECT_TRUE(button->IsCaptionStored());
}

TEST(EditButtons, ALoadingActionOnlyFillsDefaults) {
  TCountedButtons set;
  TcxEditButton* own = set.Buttons.Add();
  own->SetCaption(L"Own");
  own->SetHint(L"own hint");
  own->SetImageIndex(1);
  own->SetEnabled(false);
  TcxEditButton* blank = set.Buttons.Add();
  TLoadingAction action(nullptr);
  action.SetCaption(L"Act");
  action.SetHint(L"act hint");
  action.SetImageIndex(5);
  // Switched on before either button binds, because binding is the moment when the values are
  // taken over or left alone.
  action.SetLoading(true);
  own->SetAction(&action);
  blank->SetAction(&action);
  EXPECT_EQ(L"Own", own->Caption());
  EXPECT_EQ(L"own hint", own->Hint());
  EXPECT_EQ(1, own->ImageIndex());
  // The action is enabled, so a normal bind would have enabled the button.
  EXPECT_FALSE(own->Enabled()) << "a disabled button stays so";
  EXPECT_EQ(L"Act", blank->Caption());
  EXPECT_EQ(L"act hint", blank->Hint());
  // The blank button's -1 counts as not set and takes the action's 5, while the other button's own
  // 1 was kept above.
  EXPECT_EQ(5, blank->ImageIndex());
}

TEST(EditButtons, AGoingActionUnbindsEveryButtonThatNamesIt) {
  TCountedButtons set;
  TcxEditButton* a = set.Buttons.Add();
  TcxEditButton* b = set.Buttons.Add();
  TcxEditButton* c = set.Buttons.Add();
  // Held by pointer so that the action can be destroyed while buttons are still bound to it.
  auto action = std::make_unique<TAction>(nullptr);
  action->SetCaption(L"Go");
  a->SetAction(action.get());
  b->SetAction(action.get());
  c->SetAction(action.get());
  // One button leaving must not leave the others without the notification.
  c->SetAction(nullptr);
  action.reset();
  EXPECT_EQ(nullptr, a->Action());
  // The link object itself goes too, not just its reference to the action.
  EXPECT_EQ(nullptr, a->ActionLink());
  EXPECT_EQ(nullptr, b->Action());
  EXPECT_EQ(L"Go", a->Caption()) << "the values taken over stay";

  // A button going while bound leaves the action alone.
  TAction kept(nullptr);
  TcxEditButton* d = set.Buttons.Add();
  d->SetAction(&kept);
  delete d;
  // The deleted button's link has to leave the client list, or the next change of the action would
  // call into freed memory.
  EXPECT_TRUE(kept.Clients().empty());
}

// A button bound to an action that moves to another collection, or out of
// any, takes the action's free notification with it: the action going later
// clears its link and touches nothing freed, whatever the button did since.
TEST(EditButtons, AButtonThatChangesCollectionLeavesItsActionsBookkeepingWhole) {
  struct TRoad {
    const char* Name;
    bool Outside;    // moved out of any collection rather than to the other one
    bool BackAfter;  // back in the first collection and unbound after the action went
  };
  // Four roads: the button moves to the second collection or out of both, and either stays there
  // or comes back after the action has gone.
  for (const TRoad& road : {TRoad{"to the other collection", false, false},
                            TRoad{"out of any collection", true, false},
                            TRoad{"to the other and back after the action went", false, true},
                            TRoad{"out of any and back after the action went", true, true}}) {
    SCOPED_TRACE(road.Name);
    testsupport::TFreedObjectWatch watch;
    TCountedButtons first, second;
    TcxEditButton* button = first.Buttons.Add();
    // A second button bound in the first collection keeps that collection interested in the action
    // after the other one has moved away.
    TcxEditButton* stays = first.Buttons.Add();
    auto* action = new testsupport::TGuarded<TAction>(nullptr);
    action->SetCaption(L"Go");
    button->SetAction(action);
    stays->SetAction(action);
    button->SetCollection(road.Outside ? nullptr : &second.Buttons);
    EXPECT_EQ(action, button->Action()) << "the move keeps the action";
    // With its last bound button released, the first collection has no reason left to hear of the
    // action. Word of the action's end must now reach the moved button by its new place.
    stays->SetAction(nullptr);
    delete action;
    // For a button outside any collection only Action is checked here; the link is looked at once
    // it has rejoined one.
    if (!road.Outside) {
      EXPECT_EQ(nullptr, button->ActionLink()) << "the action going clears the link";
    }
    EXPECT_EQ(nullptr, button->Action());
    if (road.BackAfter) {
      button->SetCollection(&first.Buttons);
      EXPECT_EQ(nullptr, button->ActionLink());
      button->SetAction(nullptr);
    }
    // Outside a collection nobody else frees the button. On the road that brings it back it is a
    // member again, and deleting it directly takes it out of the collection.
    if (road.Outside) delete button;
    EXPECT_EQ(0, watch.Touches());
  }
}

TEST(EditButtons, AssignBindsTheSourcesActionAndTheLinkRefusesOtherClients) {
  TCountedButtons set;
  TcxEditButton* source = set.Buttons.Add();
  TAction action(nullptr);
  action.SetCaption(L"Run");
  source->SetAction(&action);
  TCountedButtons other;
  TcxEditButton* target = other.Buttons.Add();
  target->Assign(*source);
  // The target follows the same action as the source, though it belongs to another collection; its
  // caption comes with that binding.
  EXPECT_EQ(&action, target->Action());
  EXPECT_EQ(L"Run", target->Caption());
  TAction notAButton(nullptr);
  // The link's constructor casts its client to a button, so any other object is refused at once
  // instead of failing at a later change.
  EXPECT_THROW(TcxEditButtonActionLink link(&notAButton), EInvalidCast);
}

TEST(EditButtons, ActionHintsShowTheShortcut) {
  TCountedButtons set;
  TcxEditButton* button = set.Buttons.Add();
  TAction action(nullptr);
  button->SetAction(&action);
  struct TCase {
    TShortCut ShortCut;
    bool HintShortCuts;
    const wchar_t* Hint;
    const wchar_t* Shown;
  };
  // The shortcut goes in brackets after the hint, Shift before Alt. An empty hint stays empty, so
  // a shortcut never makes a hint on its own, and shortcut 0 adds nothing.
  const TCase cases[] = {
      {ShortCut('S', ssCtrl), true, L"Save", L"Save (Ctrl+S)"},
      {ShortCut(VK_F5, 0), true, L"Run", L"Run (F5)"},
      {ShortCut(VK_RETURN, ssShift | ssAlt), true, L"Go", L"Go (Shift+Alt+Enter)"},
      {ShortCut('S', ssCtrl), true, L"", L""},
      {0, true, L"Save", L"Save"},
      {ShortCut('S', ssCtrl), false, L"Save", L"Save"},
  };
  for (const TCase& c : cases) {
    action.SetShortCut(c.ShortCut);
    // This setting belongs to the whole application, so it carries over from row to row and beyond
    // the loop.
    Application().SetHintShortCuts(c.HintShortCuts);
    WideString hint = c.Hint;
    EXPECT_TRUE(button->ActionLink()->PrepareHint(hint));
    EXPECT_EQ(c.Shown, hint) << c.Hint;
  }
  // The last row left shortcuts off. Turned on again, with Ctrl+S still set on the action, the
  // hint below would read "changed (Ctrl+S)" if the handler's refusal were ignored. Later tests
  // also find the setting on.
  Application().SetHintShortCuts(true);
  action.OnHint = [](WideString& AHint, bool& ACanShow) {
    AHint = L"changed";
    ACanShow = false;
  };
  WideString hint = L"Save";
  button->ActionLink()->PrepareHint(hint);
  EXPECT_EQ(L"changed", hint) << "the action's handler may change it and stop the shortcut";
}

}  // namespace laf_editors_test

// A program's handler of the buttons' notice (an editor's OnPropertiesChanged)
// that clears the buttons at the first one: the button that sent it is gone,
// and nothing of it is written afterwards, on each road that writes several
// values in a row.
TEST(EditButtons, AHandlerThatClearsTheButtonsAtTheirNoticeLeavesTheFreedButtonAlone) {
  struct TRoad {
    const char* What;
    // Before prepares the button while no handler is attached; Act is the step during which the
    // collection is cleared.
    void (*Before)(TcxEditButton&, TAction&);
    void (*Act)(TcxEditButton&, TAction&);
  };
  const TRoad roads[] = {
      {"the action bound", [](TcxEditButton&, TAction&) {},
       [](TcxEditButton& b, TAction& a) { b.SetAction(&a); }},
      {"a later change of the action reaching a button with a caption of its own",
       [](TcxEditButton& b, TAction& a) {
         b.SetAction(&a);
         // A new hint sends no notice by itself. On this road the notice comes from the caption,
         // because the action puts "&Open" back over "Mine".
         b.SetCaption(L"Mine");
       },
       [](TcxEditButton&, TAction& a) { a.SetHint(L"Later"); }},
      {"a glyph given", [](TcxEditButton&, TAction&) {},
       [](TcxEditButton& b, TAction&) {
         TBitmap glyph;
         glyph.SetSize(8, 8);
         b.SetGlyph(&glyph);
       }},
  };
  for (const TRoad& road : roads) {
    SCOPED_TRACE(road.What);
    testsupport::TFreedObjectWatch watch;
    // The collection creates guarded buttons, so any access to one after Clear has freed it is
    // counted by the watch.
    TcxCustomEditButtons buttons(nullptr, CollectionItemClassOf<testsupport::TGuarded<TcxEditButton>>());
    TAction action(nullptr);
    action.SetCaption(L"&Open");
    // Caption, enabled, visible and image index all differ from a new button's defaults, so
    // binding has several values to write and the first notice arrives with others still to come.
    action.SetEnabled(false);
    action.SetVisible(false);
    action.SetImageIndex(2);
    auto* button = static_cast<TcxEditButton*>(buttons.Add());
    road.Before(*button, action);
    int notices = 0;
    buttons.OnChange = [&](TObject*) {
      // The counter moves on before Clear runs, so a notice sent by Clear itself does not clear a
      // second time.
      if (notices++ == 0) buttons.Clear();
    };
    road.Act(*button, action);
    EXPECT_EQ(0, buttons.Count());
    EXPECT_EQ(0, watch.Touches()) << "the freed button was touched";
    // Freeing the button in the middle of a write must also take its link off the action's client
    // list.
    EXPECT_EQ(0, int(action.Clients().size())) << "the freed button's link let go of the action";
  }
}
