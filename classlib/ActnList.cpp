/*
 * Lets several controls share one action: a change to the action reaches the controls through
 * their links, and a link's Execute or Update runs the action's handlers. An action and its links
 * point at each other without ownership, as do an action list and its actions, so every attach or
 * detach goes through SetAction or SetActionList, which keep both sides in step. A property setter
 * hands the new value to the links, stores it, then calls Change, which ends in the client's
 * ActionChange.
 */
#include "ActnList.h"

#include "Application.h"
#include "Lists.h"

#include <algorithm>

namespace tvk {

// ---- TBasicActionLink

TBasicActionLink::~TBasicActionLink() { SetAction(nullptr); }

// The early return also keeps a link from being listed twice in FClients. Attaching does not call
// Change, so the client is not told from here.
void TBasicActionLink::SetAction(TBasicAction* action) {
  if (action == FAction) return;
  if (FAction) std::erase(FAction->FClients, this);
  FAction = action;
  if (FAction) FAction->FClients.push_back(this);
}

// The result says whether an OnExecute handler was there to run, not what it achieved. The lambda
// holds its own copy of the action pointer, so the component is reset on the action that ran even
// if the handler gives this link another one.
bool TBasicActionLink::Execute(TComponent* component) {
  if (!FAction) return false;
  FAction->SetActionComponent(component);
  TFinally reset([action = FAction] { action->SetActionComponent(nullptr); });
  return FAction->Execute();
}

bool TBasicActionLink::Update() { return FAction && FAction->Update(); }

// ---- TBasicAction

TBasicAction::~TBasicAction() {
  // Clients forget the action before it goes.
  while (!FClients.empty()) FClients.back()->SetAction(nullptr);
}

bool TBasicAction::Execute() {
  if (!OnExecute) return false;
  CallHandler(OnExecute, this);
  return true;
}

bool TBasicAction::Update() {
  if (!OnUpdate) return false;
  CallHandler(OnUpdate, this);
  return true;
}

void TBasicAction::Change() {
  TellListed(FClients, TListOrder::FirstToLast, [](TBasicActionLink* link) { link->Change(); });
}

// ---- TCustomAction

namespace {

// Calls F on every action link of Action. Links hear a new value while the
// action still holds the old one, so that they can tell whether they follow it.
template <class F>
void ForEachControlLink(TBasicAction& action, F&& f) {
  // A link's client may free another client, and its link with it.
  TellListed(action.Clients(), TListOrder::FirstToLast, [&](TBasicActionLink* link) {
    if (auto* c = dynamic_cast<TActionLink*>(link)) f(*c);
  });
}

}  // namespace

TCustomAction::~TCustomAction() { SetActionList(nullptr); }

// Setting an equal value ends here, with no notice to anyone. Change comes last so that whoever
// reads the action during it finds the new value.
void TCustomAction::SetCaption(const WideString& value) {
  if (value == FCaption) return;
  ForEachControlLink(*this, [&](TActionLink& l) { l.SetCaption(value); });
  FCaption = value;
  Change();
}

void TCustomAction::SetChecked(bool value) {
  if (value == FChecked) return;
  ForEachControlLink(*this, [&](TActionLink& l) { l.SetChecked(value); });
  FChecked = value;
  // One checked action per group of a list.
  if (value && FGroupIndex > 0 && FActionList)
    TellListed(FActionList->FActions, TListOrder::FirstToLast, [this](TCustomAction* a) {
      // The recursion stops after one level, because a call with false skips this loop. With A
      // checked in group 2, checking B stores B's state, then unchecks A, whose Change runs before
      // B's. Group 0 excludes nothing.
      if (a != this && a->FGroupIndex == FGroupIndex) a->SetChecked(false);
    });
  Change();
}

void TCustomAction::SetEnabled(bool value) {
  if (value == FEnabled) return;
  ForEachControlLink(*this, [&](TActionLink& l) { l.SetEnabled(value); });
  FEnabled = value;
  Change();
}

void TCustomAction::SetGroupIndex(int value) {
  if (value == FGroupIndex) return;
  ForEachControlLink(*this, [&](TActionLink& l) { l.SetGroupIndex(value); });
  FGroupIndex = value;
  Change();
}

void TCustomAction::SetHint(const WideString& value) {
  if (value == FHint) return;
  ForEachControlLink(*this, [&](TActionLink& l) { l.SetHint(value); });
  FHint = value;
  Change();
}

void TCustomAction::SetImageIndex(int value) {
  if (value == FImageIndex) return;
  ForEachControlLink(*this, [&](TActionLink& l) { l.SetImageIndex(value); });
  FImageIndex = value;
  Change();
}

void TCustomAction::SetVisible(bool value) {
  if (value == FVisible) return;
  ForEachControlLink(*this, [&](TActionLink& l) { l.SetVisible(value); });
  FVisible = value;
  Change();
}

void TCustomAction::SetShortCut(TShortCut value) {
  if (value == FShortCut) return;
  ForEachControlLink(*this, [&](TActionLink& l) { l.SetShortCut(value); });
  FShortCut = value;
  Change();
}

// Without a handler the answer is true and the text stays as passed in.
bool TCustomAction::DoHint(WideString& hintStr) {
  bool canShow = true;
  if (OnHint) CallHandler(OnHint, hintStr, canShow);
  return canShow;
}

void TCustomAction::SetActionList(TActionList* list) {
  if (list == FActionList) return;
  if (FActionList) std::erase(FActionList->FActions, this);
  FActionList = list;
  if (FActionList) FActionList->FActions.push_back(this);
}

// ---- TActionList

TActionList::~TActionList() {
  while (!FActions.empty()) FActions.back()->SetActionList(nullptr);
  // The actions have left by now, so this only withdraws the free notification and tells none of
  // them.
  SetImages(nullptr);
}

void TActionList::SetImages(TCustomImageList* images) {
  if (images == FImages) return;
  if (FImages) FImages->RemoveFreeNotification(this);
  FImages = images;
  if (FImages) FImages->FreeNotification(this);
  TellListed(FActions, TListOrder::FirstToLast, [](TCustomAction* a) { a->Change(); });
}

void TActionList::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  // The pointer is cleared directly rather than through SetImages, so the actions get no Change
  // and the departing image list is not called back.
  if (operation == TOperation::opRemove && component == FImages) FImages = nullptr;
}

// ---- TControlActionLink

TCustomAction* TActionLink::CustomAction() const { return dynamic_cast<TCustomAction*>(Action()); }

void TControlActionLink::Change() {
  if (FClient && Action()) FClient->ActionChange(Action(), false);
}

// Linked means that the two values are equal at this moment; no flag is kept. If both read "Open"
// and the action is set to "Save", this is true until the client takes "Save", then false until
// the action stores it too.
bool TControlActionLink::IsCaptionLinked() { return FClient && CustomAction() && FClient->Caption() == CustomAction()->Caption(); }
bool TControlActionLink::IsEnabledLinked() { return FClient && CustomAction() && FClient->Enabled() == CustomAction()->Enabled(); }
bool TControlActionLink::IsHintLinked() { return FClient && CustomAction() && FClient->Hint() == CustomAction()->Hint(); }
bool TControlActionLink::IsVisibleLinked() { return FClient && CustomAction() && FClient->Visible() == CustomAction()->Visible(); }

void TControlActionLink::SetCaption(const WideString& value) {
  if (FClient) FClient->SetCaption(value);
}
void TControlActionLink::SetEnabled(bool value) {
  if (FClient) FClient->SetEnabled(value);
}
void TControlActionLink::SetHint(const WideString& value) {
  if (FClient) FClient->SetHint(value);
}
void TControlActionLink::SetVisible(bool value) {
  if (FClient) FClient->SetVisible(value);
}

}  // namespace tvk
