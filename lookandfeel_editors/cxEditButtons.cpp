/*
 * Keeps the buttons of an editor as collection items that can take caption, hint, image and state
 * from an action. Binding an action creates a link, counts the action in the owning collection and
 * copies its values; later changes come through the link, value by value, while button and action
 * still agree. Setters end in Changed, which the collection turns into its OnChange. Since that
 * handler may free buttons, code that goes on after a notice first checks that the button lives.
 * The collection watches each bound action once, however many buttons share it, and has the
 * buttons unbind when it is freed.
 */
#include "cxEditButtons.h"

#include "Application.h"
#include "Maths.h"
#include "cxControls.h"

namespace tvk {

namespace {

// A collection's update bracket for a scope (none without a collection).
using TCollectionUpdate = TUpdateScope<TCollection>;

}  // namespace

// ---- TcxCustomEditButton

TcxCustomEditButton::TcxCustomEditButton(TCollection* ACollection) : TCollectionItem(ACollection) {
  // Joining the collection told nothing: closing the bracket tells of the
  // whole button once.
  TCollectionUpdate update(ACollection);
}

TcxCustomEditButton::~TcxCustomEditButton() {
  // Links end before the unbinding, so an ApplyActionValues still running further up the stack
  // finds the button gone and stops writing.
  ClearObjectLinks(this);
  SetAction(nullptr);
}

// ---- The action link

TcxEditButtonActionLink::TcxEditButtonActionLink(TObject* AClient)
    : FClient(dynamic_cast<TcxCustomEditButton*>(AClient)) {
  // The cast gives null for a client of another class; refusing it here lets the other methods use
  // FClient unchecked.
  if (!FClient) InvalidCastError();
}

void TcxEditButtonActionLink::Change() {
  if (OnChange) CallHandler(OnChange, Action());
}

// A caption follows the action only while both are equal. If the action says "Open" and the button
// was set to "Browse", later caption changes of the action leave "Browse" alone. The four tests
// below work the same way.
bool TcxEditButtonActionLink::IsCaptionLinked() {
  return TActionLink::IsCaptionLinked() && FClient->Caption() == CustomAction()->Caption();
}
bool TcxEditButtonActionLink::IsEnabledLinked() {
  return TActionLink::IsEnabledLinked() && FClient->Enabled() == CustomAction()->Enabled();
}
bool TcxEditButtonActionLink::IsHintLinked() {
  return TActionLink::IsHintLinked() && FClient->Hint() == CustomAction()->Hint();
}
bool TcxEditButtonActionLink::IsImageIndexLinked() {
  return TActionLink::IsImageIndexLinked() && FClient->ImageIndex() == CustomAction()->ImageIndex();
}
bool TcxEditButtonActionLink::IsVisibleLinked() {
  return TActionLink::IsVisibleLinked() && FClient->Visible() == CustomAction()->Visible();
}

void TcxEditButtonActionLink::SetCaption(const WideString& AValue) {
  if (IsCaptionLinked()) FClient->SetCaption(AValue);
}
void TcxEditButtonActionLink::SetEnabled(bool AValue) {
  if (IsEnabledLinked()) FClient->SetEnabled(AValue);
}
void TcxEditButtonActionLink::SetHint(const WideString& AValue) {
  // The hint goes straight into the field, so unlike the other values it raises no change notice.
  if (IsHintLinked()) FClient->FHint = AValue;
}
void TcxEditButtonActionLink::SetImageIndex(int AValue) {
  if (IsImageIndexLinked()) FClient->SetImageIndex(AValue);
}
void TcxEditButtonActionLink::SetVisible(bool AValue) {
  if (IsVisibleLinked()) FClient->SetVisible(AValue);
}

bool TcxEditButtonActionLink::PrepareHint(WideString& HintStr) {
  TCustomAction* action = CustomAction();
  // DoHint runs first because it may change HintStr; the shortcut is added to its result. A hint
  // "Save" with Ctrl+S becomes "Save (Ctrl+S)", while an empty hint stays empty.
  if (action && action->DoHint(HintStr) && Application().HintShortCuts() && action->ShortCut() != 0 &&
      !HintStr.empty())
    HintStr = HintStr + L" (" + ShortCutToText(action->ShortCut()) + L")";
  return true;
}

// ---- Binding actions

TBasicAction* TcxCustomEditButton::Action() const { return FActionLink ? FActionLink->Action() : nullptr; }

TcxEditButtonActionLinkClass TcxCustomEditButton::ActionLinkClass() const {
  return EditButtonActionLinkClassOf<TcxEditButtonActionLink>();
}

void TcxCustomEditButton::SetAction(TBasicAction* AValue) { BindAction(AValue, true); }

void TcxCustomEditButton::BindAction(TBasicAction* AValue, bool AWithdraw) {
  // Both pointers must match. After an action is freed, Action() is already null but FBoundAction
  // still holds the old pointer, so a call with null has to go on and clean up.
  if (AValue == Action() && AValue == FBoundAction) return;
  auto* buttons = dynamic_cast<TcxCustomEditButtons*>(Collection());
  if (FActionLink) {
    // The count falls in either case. AWithdraw is false when the action itself is being freed,
    // and then the notificator is not asked to drop it.
    if (buttons && FBoundAction) buttons->RemoveActionSender(FBoundAction, AWithdraw);
    FActionLink.reset();
    FBoundAction = nullptr;
  }
  if (!AValue) return;
  FActionLink = ActionLinkClass()->Create(this);
  FActionLink->SetAction(AValue);
  FBoundAction = AValue;
  // Hooked after SetAction, so a notice raised in there does not reach the button and the first
  // values come from ApplyActionValues below.
  FActionLink->OnChange = [this](TObject* ASender) { ActionValuesChanged(ASender); };
  // Counted before the values are taken: their notices may free the button,
  // whose going withdraws it, or move it to other buttons, which take it over.
  if (buttons) buttons->AddActionSender(AValue);
  // While the action is still loading, values already set on the button are kept.
  ApplyActionValues(AValue, AValue->Loading());
}

void TcxCustomEditButton::SetCollection(TCollection* ACollection) {
  if (ACollection == Collection()) return;
  TBasicAction* action = Action();
  // An action that went while the button was in no collection told no one.
  if (FActionLink && !action) {
    FActionLink.reset();
    FBoundAction = nullptr;
  }
  // The old collection gives up its count before the move and the new one takes it after, so the
  // binding itself survives. A null collection on either side fails the cast and is skipped.
  if (auto* buttons = dynamic_cast<TcxCustomEditButtons*>(Collection()); buttons && action)
    buttons->RemoveActionSender(action);
  TCollectionItem::SetCollection(ACollection);
  if (auto* buttons = dynamic_cast<TcxCustomEditButtons*>(ACollection); buttons && action)
    buttons->AddActionSender(action);
}

void TcxCustomEditButton::ActionValuesChanged(TObject* Sender) {
  if (Sender && Sender == Action()) ApplyActionValues(static_cast<TBasicAction*>(Sender), false);
}

void TcxCustomEditButton::ApplyActionValues(TBasicAction* AAction, bool ACheckDefaults) {
  auto* action = dynamic_cast<TCustomAction*>(AAction);
  if (!action) return;
  // Each write tells the editor's properties, whose handler may free the
  // button (the buttons cleared) or the action, or unbind it: the writes
  // after that are not made.
  const TcxObjectLinkScope self(this);
  const auto goesOn = [&] { return self.Alive() && Action() == AAction; };
  // With ACheckDefaults a value is taken only where the button still has its default: a caption
  // "Find" stays, an empty one is filled. For Enabled and Visible the default is true, so a button
  // already disabled stays disabled.
  if (!ACheckDefaults || FCaption.empty()) SetCaption(action->Caption());
  if (goesOn() && (!ACheckDefaults || FEnabled)) SetEnabled(action->Enabled());
  if (goesOn() && (!ACheckDefaults || FHint.empty())) FHint = action->Hint();
  if (goesOn() && (!ACheckDefaults || FVisible)) SetVisible(action->Visible());
  if (goesOn() && (!ACheckDefaults || FImageIndex == -1)) SetImageIndex(action->ImageIndex());
}

void TcxCustomEditButton::UpdateFromAction() {
  if (FActionLink) FActionLink->Update();
}

void TcxCustomEditButton::ComponentFreed(TComponent* AComponent) {
  // The action has already let go of its links: the button remembers it.
  if (AComponent && AComponent == FBoundAction) BindAction(nullptr, false);
}

template <class T>
void TcxCustomEditButton::SetField(T& AField, const T& AValue) {
  // An equal value returns early, so repeated writes raise no notice.
  if (AField == AValue) return;
  AField = AValue;
  Changed(false);
}

void TcxCustomEditButton::SetCaption(const WideString& AValue) {
  if (FCaption == AValue) return;
  FCaption = AValue;
  // Derived before Changed, so a handler sees both captions in step.
  FVisibleCaption = RemoveAcceleratorPrefixes(AValue, true);
  Changed(false);
}

void TcxCustomEditButton::SetContentAlignment(TAlignment AValue) { SetField(FContentAlignment, AValue); }
void TcxCustomEditButton::SetEnabled(bool AValue) { SetField(FEnabled, AValue); }
void TcxCustomEditButton::SetImageIndex(int AValue) { SetField(FImageIndex, AValue); }
void TcxCustomEditButton::SetKind(TcxEditButtonKind AValue) { SetField(FKind, AValue); }
void TcxCustomEditButton::SetLeftAlignment(bool AValue) { SetField(FLeftAlignment, AValue); }
void TcxCustomEditButton::SetStretchable(bool AValue) { SetField(FStretchable, AValue); }
void TcxCustomEditButton::SetTextColor(TColor AValue) { SetField(FTextColor, AValue); }
void TcxCustomEditButton::SetVisible(bool AValue) { SetField(FVisible, AValue); }

void TcxCustomEditButton::SetWidth(int AValue) {
  if (FWidth < 0) return;
  SetField(FWidth, ClampSize(AValue));
}

void TcxCustomEditButton::SetDefault(bool AValue) {
  if (FDefault == AValue) return;
  // At most one button in a collection is the default. The others are cleared through the field,
  // without notices, and a single Changed follows. Setting false touches no other button.
  if (AValue && Collection())
    for (int i = 0; i < Collection()->Count(); ++i) static_cast<TcxCustomEditButton*>(Collection()->Items(i))->FDefault = false;
  FDefault = AValue;
  Changed(true);
}

TBitmap* TcxCustomEditButton::Glyph() {
  // Created on first use, so callers never get null; the change hook is set again on each call.
  if (!FGlyph) FGlyph = std::make_unique<TBitmap>();
  FGlyph->OnChange = [this](TObject* ASender) { GlyphChanged(ASender); };
  return FGlyph.get();
}

void TcxCustomEditButton::SetGlyph(const TBitmap* AValue) {
  if (AValue) {
    // The copy tells the button once, below: its own notice, whose handler
    // may free the button and the picture with it, would come from inside
    // the picture's copy.
    TBitmap* glyph = Glyph();
    auto notice = std::exchange(glyph->OnChange, nullptr);
    // Puts the hook back at the end of this block, also when Assign throws, and before Changed
    // below can free the picture.
    TFinally rehook([&] { glyph->OnChange = std::move(notice); });
    glyph->Assign(*AValue);
  } else {
    FGlyph.reset();
  }
  Changed(false);
}

void TcxCustomEditButton::Assign(const TPersistent& Source) {
  // The const is cast away because Glyph() may create the source's picture.
  auto* source = const_cast<TcxCustomEditButton*>(dynamic_cast<const TcxCustomEditButton*>(&Source));
  if (!source) {
    TCollectionItem::Assign(Source);
    return;
  }
  // Holds the notices of all the setters below until the copy is complete.
  TCollectionUpdate update(Collection());
  SetCaption(source->FCaption);
  SetAction(source->Action());
  // From here on the source's own image index, enabled and visible state and hint replace those
  // just taken from the action.
  SetImageIndex(source->FImageIndex);
  FVisibleCaption = source->FVisibleCaption;
  SetContentAlignment(source->FContentAlignment);
  SetDefault(source->FDefault);
  SetEnabled(source->FEnabled);
  SetGlyph(source->Glyph());
  SetKind(source->FKind);
  SetLeftAlignment(source->FLeftAlignment);
  SetStretchable(source->FStretchable);
  FTag = source->FTag;
  SetTextColor(source->FTextColor);
  SetVisible(source->FVisible);
  SetWidth(source->FWidth);
  FHint = source->FHint;
}

// ---- The collections

TcxCustomEditButtons::TcxCustomEditButtons(TPersistent* AOwner, TCollectionItemClass AButtonClass)
    : TCollection(AButtonClass), FOwner(AOwner) {
  FFreeNotificator = std::make_unique<TcxFreeNotificator>(nullptr);
  FFreeNotificator->OnFreeNotification = [this](TComponent* AComponent) { ComponentFreed(AComponent); };
}

TcxCustomEditButtons::~TcxCustomEditButtons() {
  // The buttons that go next withdraw nothing.
  FFreeNotificator.reset();
  // Cleared here rather than left to the base destructor: the buttons' destructors still look for
  // this class through Collection() and change FActionCounts.
  Clear();
}

void TcxCustomEditButtons::AddActionSender(TBasicAction* AAction) {
  // Three buttons sharing one action make one entry with count 3 and one registration.
  for (auto& entry : FActionCounts)
    if (entry.first == AAction) {
      ++entry.second;
      return;
    }
  FActionCounts.emplace_back(AAction, 1);
  if (FFreeNotificator) FFreeNotificator->AddSender(AAction);
}

void TcxCustomEditButtons::RemoveActionSender(TBasicAction* AAction, bool AWithdraw) {
  for (auto it = FActionCounts.begin(); it != FActionCounts.end(); ++it)
    if (it->first == AAction) {
      // The registration goes only with the last button; an action that was not counted is
      // ignored.
      if (--it->second > 0) return;
      FActionCounts.erase(it);
      if (FFreeNotificator && AWithdraw) FFreeNotificator->RemoveSender(AAction);
      return;
    }
}

void TcxCustomEditButtons::UpdateFromActions() {
  for (int i = 0; i < Count(); ++i) Button(i)->UpdateFromAction();
}

void TcxCustomEditButtons::ComponentFreed(TComponent* Sender) {
  // Buttons bound to other actions ignore the call; those bound to this one unbind and bring its
  // count down to zero.
  for (int i = 0; i < Count(); ++i) Button(i)->ComponentFreed(Sender);
}

int TcxCustomEditButtons::VisibleCount() const {
  int count = 0;
  for (int i = 0; i < Count(); ++i) count += Button(i)->Visible() ? 1 : 0;
  return count;
}

void TcxCustomEditButtons::Update(TCollectionItem*) {
  // The changed item is not passed on: the handler gets the whole collection.
  if (OnChange) CallHandler(OnChange, this);
}

TcxEditButton* TcxEditButtons::Add() {
  // Joins the notices of creating and adding into one, sent when the bracket closes.
  TCollectionUpdate update(this);
  return static_cast<TcxEditButton*>(TCollection::Add());
}

}  // namespace tvk
