/*
 * Keeps the state behind a tab control: the tabs and their list, the image lists, the slants, and
 * the properties object that owns them and chooses the active tab. A changed tab reports through
 * its list to the change handlers; property, image and slant changes end in NotifyChanged, silent
 * while locked or loading. Layout questions run from a tab through list and properties to the
 * owner's view info, which may be absent. Since event handlers may move or free tabs, the code
 * that asks them follows a tab with TFollowedTab and looks its index up again afterwards.
 */
#include "cxPC.h"

#include "Application.h"
#include "Maths.h"
#include "cxControls.h"
#include "cxPCConsts.h"
#include "cxPCViewInfo.h"
#include "dxCore.h"

namespace tvk {

// ---- TcxTab

TcxTab::TcxTab(TcxTabs* ATabs) : FDestroyHandlers(std::make_unique<TcxEventHandlerCollection>()), FTabs(ATabs) {}

TcxTab::~TcxTab() {
  // The tab leaves the list before its destroy handlers run: a handler that
  // frees another tab has the tabs laid out again, and a dying tab must not be
  // among them. The layout notice follows the handlers.
  if (!FNeverDetach) std::erase(FTabs->FTabItems, this);
  // A destructor lets nothing through: a handler's error, or one of the layout
  // the notice causes, goes to the application's handler and the tab still goes.
  FDestroyHandlers->CallEventsGuarded(this);
  FDestroyHandlers.reset();
  // A tab with FNeverDetach set was not among the items, so it leaves without a layout notice.
  if (!FNeverDetach) CallGuarded(nullptr, [this] { Detach(); });
}

// When the destructor calls this, the erase inside ExtractTab finds nothing more to remove; the
// call is made for the layout notice it sends. While the list is being cleared that notice is left
// to Clear.
void TcxTab::Detach() {
  // The tab has left the list already; a clearing collection notifies once.
  if (!FTabs->IsTabsCleaning()) FTabs->ExtractTab(this);
}

// The kind tells the change handlers what sort of change took place. The setters store the new
// value first, so a handler that reads the tab back sees the new state.
void TcxTab::TabChanged(int AKind) { FTabs->NotifyTabChanged(this, AKind); }

void TcxTab::SetCaption(const WideString& AValue) {
  if (FCaption == AValue) return;
  FCaption = AValue;
  TabChanged(tpcLayout);
}

void TcxTab::SetColor(TColor AValue) {
  if (FColor == AValue) return;
  FColor = AValue;
  TabChanged(tpcColor);
}

void TcxTab::SetEnabled(bool AValue) {
  if (FEnabled == AValue) return;
  FEnabled = AValue;
  TabChanged(tpcEnabled);
}

void TcxTab::SetHighlighted(bool AValue) {
  if (FHighlighted == AValue) return;
  FHighlighted = AValue;
  TabChanged(tpcHighlighted);
}

// All negative values mean "no image" and are folded into -1 before the comparison, so setting -5
// on a tab that holds -1 changes nothing and sends no notice.
void TcxTab::SetImageIndex(int AValue) {
  if (AValue < 0) AValue = -1;
  if (FImageIndex == AValue) return;
  FImageIndex = AValue;
  TabChanged(tpcLayout);
}

void TcxTab::SetVisible(bool AValue) {
  if (FVisible == AValue) return;
  FVisible = AValue;
  TabChanged(tpcVisible);
}

// Without a view info the flag is stored unchecked and unannounced. With one, a tab that is not
// multi-selectable can be selected only if it is the active tab: with TabIndex 0, selecting tab 2
// is ignored. Clearing the flag is not restricted.
void TcxTab::SetSelected(bool AValue) {
  if (FSelected == AValue) return;
  TcxTabViewInfo* viewInfo = GetViewInfo();
  if (!viewInfo) {
    FSelected = AValue;
    return;
  }
  if (AValue && !viewInfo->IsMultiSelectable() && GetProperties()->TabIndex() != Index()) return;
  FSelected = AValue;
  TabChanged(tpcSelected);
}

// Searched for on each call, so it follows moves and deletions. The result is -1 for a tab that is
// not among the items, such as the new button or a tab whose destroy handlers are running.
int TcxTab::Index() const { return FTabs->IndexOfTab(this); }

TcxCustomTabControlProperties* TcxTab::GetProperties() const { return FTabs->Properties(); }
TcxCustomTabControlViewInfo* TcxTab::GetControlViewInfo() const { return FTabs->GetControlViewInfo(); }

// Null when the owner supplies no view info or has none for this tab. The getters below turn that
// null into -1, an empty rectangle or false, so they can be called before any layout exists.
TcxTabViewInfo* TcxTab::GetViewInfo() const {
  TcxTabsViewInfo* tabsViewInfo = FTabs->GetTabsViewInfo();
  return tabsViewInfo ? tabsViewInfo->FindViewInfo(this) : nullptr;
}

int TcxTab::VisibleIndex() const {
  TcxTabViewInfo* viewInfo = GetViewInfo();
  return viewInfo ? viewInfo->VisibleIndex() : -1;
}
int TcxTab::VisibleRow() const {
  TcxTabViewInfo* viewInfo = GetViewInfo();
  return viewInfo ? viewInfo->VisibleRow() : -1;
}
RECT TcxTab::FullRect() const {
  TcxTabViewInfo* viewInfo = GetViewInfo();
  return viewInfo ? viewInfo->FullRect() : RECT{};
}
RECT TcxTab::VisibleRect() const {
  TcxTabViewInfo* viewInfo = GetViewInfo();
  return viewInfo ? viewInfo->VisibleRect() : RECT{};
}
bool TcxTab::HotTrack() const {
  TcxTabViewInfo* viewInfo = GetViewInfo();
  return viewInfo && viewInfo->IsHotTrack();
}
bool TcxTab::IsMainTab() const {
  TcxTabViewInfo* viewInfo = GetViewInfo();
  return viewInfo && viewInfo->IsMainTab();
}
bool TcxTab::Pressed() const {
  TcxTabViewInfo* viewInfo = GetViewInfo();
  return viewInfo && viewInfo->IsPressed();
}
bool TcxTab::Tracking() const {
  TcxTabViewInfo* viewInfo = GetViewInfo();
  return viewInfo && viewInfo->IsTracking();
}
// Differs from the FVisible flag: a tab may be set visible and still have an empty visible
// rectangle. Without a view info the rectangle is all zeros, which gives false.
bool TcxTab::RealVisible() const {
  const RECT r = VisibleRect();
  return r.right > r.left && r.bottom > r.top;
}

std::unique_ptr<TcxTabViewInfo> TcxTab::CreateViewInfo(TcxTabsViewInfo* ATabsViewInfo) {
  return std::make_unique<TcxTabViewInfo>(this, ATabsViewInfo);
}

// A tab followed through its destroy notice: a tab made later at its address is another tab.
struct TcxCustomTabControlProperties::TFollowedTab {
  // A null tab is accepted and simply not followed. The handler is registered with this object's
  // address, which is why copying is ruled out and the object must stay in place while it is in
  // use.
  explicit TFollowedTab(TcxTab* ATab) : Tab(ATab) {
    if (Tab) Tab->DestroyHandlers().Add(EventHandlerOf<&TFollowedTab::TabDestroyed>(this));
  }
  // Unregisters only from a tab that still lives. For a destroyed one TabDestroyed has already set
  // Tab to null, and the handler collection went with the tab.
  ~TFollowedTab() {
    if (Tab) Tab->DestroyHandlers().Remove(EventHandlerOf<&TFollowedTab::TabDestroyed>(this));
  }
  TFollowedTab(const TFollowedTab&) = delete;
  TFollowedTab& operator=(const TFollowedTab&) = delete;
  void TabDestroyed(TObject*, const void*) { Tab = nullptr; }
  TcxTab* Tab;  // null once destroyed
};

// Copies onto another tab in two ways: caption, enabled, highlighted and data are written straight
// to the fields without notices, while image, visibility and selection go through the setters. Any
// other kind of destination is left to the base class.
void TcxTab::AssignTo(TPersistent& Dest) const {
  auto* dest = Dest.Is<TcxTab>() ? static_cast<TcxTab*>(&Dest) : nullptr;
  if (!dest) return TPersistent::AssignTo(Dest);
  // The program's image index is asked before anything is written, and each setter
  // notifies: a handler that frees either tab ends the copy there.
  using TFollowedTab = TcxCustomTabControlProperties::TFollowedTab;
  TFollowedTab source(const_cast<TcxTab*>(this)), target(dest);
  // Takes the index the program's handler settles on, not the stored one. If the tab stores 3 and
  // the handler answers 7, the copy stores 7, provided one of the image lists has an image 7;
  // otherwise it stores -1.
  const int imageIndex = GetProperties()->GetTabImageIndex(this);
  if (!source.Tab || !target.Tab) return;
  // Read into locals now, because the setters below run handlers that may free the source tab.
  // After that point only the target has to be checked.
  const bool visible = FVisible, selected = FSelected;
  dest->FCaption = FCaption;
  dest->FEnabled = FEnabled;
  dest->FHighlighted = FHighlighted;
  dest->FObject = FObject;
  dest->SetImageIndex(imageIndex);
  if (!target.Tab) return;
  dest->SetVisible(visible);
  if (target.Tab) dest->SetSelected(selected);
}

// ---- TcxPCNewButton

TcxPCNewButton::TcxPCNewButton(TcxTabs* ATabs) : TcxTab(ATabs) {
  FNeverDetach = true;  // never among the items
  // Hidden until SetNewButtonMode shows it.
  SetVisible(false);
}

// Compared after clamping, so a request that ends up at the width already held causes no new
// layout.
void TcxPCNewButton::SetWidth(int AValue) {
  AValue = ClampSize(AValue);
  if (FWidth == AValue) return;
  FWidth = AValue;
  TabChanged(tpcLayout);
}

std::unique_ptr<TcxTabViewInfo> TcxPCNewButton::CreateViewInfo(TcxTabsViewInfo* ATabsViewInfo) {
  return std::make_unique<TcxPCNewButtonViewInfo>(this, ATabsViewInfo);
}

// ---- TcxTabs

TcxTabs::TcxTabs(TcxCustomTabControlProperties* AProperties)
    : FChangedHandlers(std::make_unique<TcxEventHandlerCollection>()),
      FDestroyHandlers(std::make_unique<TcxEventHandlerCollection>()),
      FProperties(AProperties) {
  // Made in the body, after the members are set up: the button's constructor calls SetVisible,
  // whose notice reads FProperties and FChangedHandlers through this list.
  CreateNewButton();
}

// The order matters. The destroy handlers run while all tabs and the new button still exist.
// FIsTabsCleaning is then set so that the dying tabs skip their own layout notices.
// FChangedHandlers goes last, and NotifyTabChanged tests it for null.
TcxTabs::~TcxTabs() {
  FDestroyHandlers->CallEventsGuarded(this);
  FDestroyHandlers.reset();
  DestroyNewButton();
  FIsTabsCleaning = true;
  FreeTabItems();
  FChangedHandlers.reset();
}

std::unique_ptr<TcxTabsViewInfo> TcxTabs::CreateTabsViewInfo(TcxCustomTabControlViewInfo* AControlViewInfo) {
  return std::make_unique<TcxTabsViewInfo>(this, AControlViewInfo);
}

void TcxTabs::CreateNewButton() { FNewButton = std::make_unique<TcxPCNewButton>(this); }
void TcxTabs::DestroyNewButton() { FNewButton.reset(); }

// Valid indexes run from 0 to Count() - 1; anything else is reported through Error. The string and
// object accessors below rely on this check and make none of their own.
TcxTab* TcxTabs::Tabs(int AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) Error(L"List index out of bounds (%d)", AIndex);
  return FTabItems[std::size_t(AIndex)];
}

// The list presents itself as a list of strings: a tab's caption is the string and its data
// pointer the object that goes with it.
WideString TcxTabs::Get(int AIndex) const { return Tabs(AIndex)->Caption(); }
void TcxTabs::Put(int AIndex, const WideString& S) { Tabs(AIndex)->SetCaption(S); }
TObject* TcxTabs::Objects(int AIndex) const { return Tabs(AIndex)->Data(); }
void TcxTabs::PutObject(int AIndex, TObject* AObject) { Tabs(AIndex)->SetData(AObject); }

int TcxTabs::IndexOfTab(const TcxTab* ATab) const {
  for (std::size_t i = 0; i < FTabItems.size(); ++i)
    if (FTabItems[i] == ATab) return int(i);
  return -1;
}

// An index equal to Count() is accepted and appends. With three tabs, 0 to 3 are valid here,
// whereas Tabs takes only 0 to 2.
void TcxTabs::Insert(int AIndex, const WideString& S) {
  if (AIndex < 0 || AIndex > Count()) Error(L"List index out of bounds (%d)", AIndex);
  WithinUpdate(*this, [&] {
    auto tab = std::make_unique<TcxTab>(this);
    // The list takes the pointer before the unique_ptr gives it up, so if the insertion throws,
    // the tab is still freed. From the release on, the list owns it.
    FTabItems.insert(FTabItems.begin() + AIndex, tab.get());
    TcxTab* inserted = tab.release();
    // A new tab starts with the image that has its own position: inserted at 2, it gets image 2.
    // Tabs pushed back by it keep the indexes they had. Both fields are written directly, as the
    // update already covers the notice.
    inserted->FImageIndex = AIndex;
    inserted->FCaption = S;
    // The first tab put into an empty list becomes the active one. The field is set directly, so
    // neither OnChanging nor OnChange is raised for it. While loading, the index is left alone.
    if (!FProperties->InLoading() && FProperties->FTabIndex == -1 && Count() == 1) FProperties->FTabIndex = 0;
  });
}

// No erase is needed here, because the tab's destructor takes it out of the list and sends the
// layout notice.
void TcxTabs::Delete(int AIndex) { delete Tabs(AIndex); }

void TcxTabs::Clear() {
  // Restored rather than cleared: a clear may run inside the destructor's.
  const bool wasCleaning = std::exchange(FIsTabsCleaning, true);
  // Runs even if freeing the tabs throws. The flag is put back before the notice, so handlers see
  // a list that is no longer being cleared, and one notice stands for all the tabs.
  TFinally cleaned([this, wasCleaning] {
    FIsTabsCleaning = wasCleaning;
    NotifyTabChanged(nullptr, tpcLayout);
  });
  FreeTabItems();
}

void TcxTabs::FreeTabItems() {
  // A tab leaves the list as its freeing begins: the destroy handlers, which may
  // look at the list or free tabs themselves, never meet a freed tab there.
  while (!FTabItems.empty()) delete FTabItems.front();
}

// ATo is the position the tab has afterwards. Moving 0 to 2 in A, B, C, D first leaves B, C, D and
// then gives B, C, A, D.
void TcxTabs::Move(int AFrom, int ATo) {
  if (AFrom == ATo) return;
  TcxTab* tab = Tabs(AFrom);
  // Called only for its range check, so that a bad target is reported before the list has been
  // touched.
  Tabs(ATo);
  FTabItems.erase(FTabItems.begin() + AFrom);
  FTabItems.insert(FTabItems.begin() + ATo, tab);
  NotifyTabChanged(nullptr, tpcLayout);
}

// Changes made during an update are summed up in a single layout notice when it ends.
void TcxTabs::SetUpdateState(bool AUpdating) {
  if (!AUpdating) NotifyTabChanged(nullptr, tpcLayout);
}

// A null ATab means the list as a whole changed. Nothing is sent while the owner is loading or
// being destroyed, or once the handlers are gone. The arguments live on the stack, so a handler
// must not keep the pointer past the call.
void TcxTabs::NotifyTabChanged(TcxTab* ATab, int AKind) {
  if (FProperties->InLoading() || FProperties->InDestruction() || !FChangedHandlers) return;
  const TcxTabChangedArgs args{ATab, AKind};
  FChangedHandlers->CallEvents(this, &args);
}

void TcxTabs::ExtractTab(TcxTab* ATab) {
  std::erase(FTabItems, ATab);
  NotifyTabChanged(nullptr, tpcLayout);
}

TcxCustomTabControlViewInfo* TcxTabs::GetControlViewInfo() const { return FProperties->GetOwnerViewInfo(); }

TcxTabsViewInfo* TcxTabs::GetTabsViewInfo() const {
  TcxCustomTabControlViewInfo* viewInfo = GetControlViewInfo();
  return viewInfo ? viewInfo->TabsViewInfo() : nullptr;
}

// A visible index counts the view infos, not the items, so it can differ from Index() for the same
// tab. Without a view info the result is null, and callers must allow for that.
TcxTab* TcxTabs::GetTabByVisibleIndex(int AVisibleIndex) const {
  TcxTabsViewInfo* tabsViewInfo = GetTabsViewInfo();
  TcxTabViewInfo* viewInfo = tabsViewInfo ? tabsViewInfo->ViewInfos(AVisibleIndex) : nullptr;
  return viewInfo ? viewInfo->Tab() : nullptr;
}

int TcxTabs::VisibleTabsCount() const {
  TcxTabsViewInfo* tabsViewInfo = GetTabsViewInfo();
  return tabsViewInfo ? tabsViewInfo->ViewInfoCount() : 0;
}

// ---- TcxPCImageList

TcxPCImageList::TcxPCImageList(TcxCustomTabControlProperties* AProperties)
    : FBaseHotImageChangeLink(std::make_unique<TChangeLink>()),
      FBaseImageChangeLink(std::make_unique<TChangeLink>()),
      FFreeNotificator(std::make_unique<TcxFreeNotificator>(nullptr)),
      FProperties(AProperties) {
  // Both links lead to the same notice, since a change in either list can affect the size or the
  // look of the tabs.
  FBaseHotImageChangeLink->OnChange = [this](TObject*) { ImagesChanged(); };
  FBaseImageChangeLink->OnChange = [this](TObject*) { ImagesChanged(); };
  FFreeNotificator->OnFreeNotification = [this](TComponent* AComponent) { FreeNotification(AComponent); };
}

TcxPCImageList::~TcxPCImageList() {
  // Unlinked from the lists first, so that neither calls back into a half-gone object.
  if (FBaseImages) FBaseImages->UnRegisterChanges(FBaseImageChangeLink.get());
  if (FBaseHotImages) FBaseHotImages->UnRegisterChanges(FBaseHotImageChangeLink.get());
  FFreeNotificator.reset();
  FBaseImageChangeLink.reset();
  FBaseHotImageChangeLink.reset();
}

void TcxPCImageList::FreeNotification(TComponent* AComponent) {
  // The list is already half gone (its own part destroyed): it is only
  // forgotten, never asked to drop the link. One list may be both.
  if (AComponent != FBaseImages && AComponent != FBaseHotImages) return;
  if (AComponent == FBaseImages) FBaseImages = nullptr;
  if (AComponent == FBaseHotImages) FBaseHotImages = nullptr;
  // Announced once, even if the freed list served as both the plain and the hot one.
  ImagesChanged();
}

// Both setters share the one free notificator, and the same list may be held in both fields; that
// is why the other field's list is handed over as well.
void TcxPCImageList::SetBaseImages(TCustomImageList* AValue) {
  ReplaceImageListLink(AValue, FBaseImages, FBaseImageChangeLink.get(), FFreeNotificator.get(), {FBaseHotImages});
}

void TcxPCImageList::SetBaseHotImages(TCustomImageList* AValue) {
  ReplaceImageListLink(AValue, FBaseHotImages, FBaseHotImageChangeLink.get(), FFreeNotificator.get(), {FBaseImages});
}

void TcxPCImageList::ImagesChanged() {
  if (OnChange) CallHandler(OnChange, this);
}

// The plain list decides the size and the hot list only stands in when there is no plain one. If
// both are set with different sizes, the hot size is ignored.
SIZE TcxPCImageList::BaseImageSize() const {
  if (FBaseImages) return {FBaseImages->Width(), FBaseImages->Height()};
  if (FBaseHotImages) return {FBaseHotImages->Width(), FBaseHotImages->Height()};
  return {0, 0};
}

// The room an image takes up once turned: on its side, a 16 by 24 image needs 24 by 16.
SIZE TcxPCImageList::RotatedImageSize() const {
  SIZE size = BaseImageSize();
  if (FImageRotationAngle != ra0) std::swap(size.cx, size.cy);
  return size;
}

// Hot falls back to the plain list, but not the other way round. With only a hot list set, a call
// for the plain state returns null, which Draw answers with an exception.
TCustomImageList* TcxPCImageList::GetImages(bool AHot) const {
  return AHot && FBaseHotImages ? FBaseHotImages : FBaseImages;
}

void TcxPCImageList::Draw(TcxCanvas& ACanvas, int X, int Y, bool AHot, bool AEnabled, bool ANativePainting,
                          TColor ABkColor, int AIndex) {
  (void)ABkColor;
  // Both checks come before any painting, so a failed call leaves the canvas as it was. For index
  // 5 in a list of three images the message is given 5 and 2, the index and the highest valid one.
  TCustomImageList* images = GetImages(AHot);
  const WideString prefix = L"TcxPCImageList.Draw: ";
  if (!images) throw EdxException(prefix + LoadResString(&scxPCNoBaseImages));
  if (AIndex < 0 || AIndex >= images->Count())
    throw EdxException(prefix + FormatPageControlText(LoadResString(&scxPCImageListIndexError),
                                                      {IntToStr(AIndex), IntToStr(images->Count() - 1)}));
  if (FImageRotationAngle == ra0) {
    images->Draw(*ACanvas.Canvas(), X, Y, AIndex, AEnabled);
    return;
  }
  // An image list is drawn upright, so a turned image is put together in a bitmap of the unrotated
  // size, then rotated and copied to the canvas. What the canvas already shows is copied in before
  // the image is drawn over it.
  const SIZE size = BaseImageSize();
  TcxBitmap32 bitmap(size.cx, size.cy);
  if (ANativePainting) bitmap.SetTransparent(true);
  BitBlt(bitmap.Canvas().Handle(), 0, 0, size.cx, size.cy, ACanvas.Handle(), X, Y, SRCCOPY);
  images->Draw(bitmap.Canvas(), 0, 0, AIndex, AEnabled);
  bitmap.Rotate(FImageRotationAngle);
  ACanvas.Canvas()->Draw(X, Y, bitmap);
}

// ---- TcxTabSlants

void TcxTabSlants::Assign(const TPersistent& Source) {
  // A source of another class is left to the base class. Otherwise the setters run one after the
  // other, and since each raises OnChange only for a real difference, one assignment can raise it
  // twice, once or not at all.
  if (!Source.Is<TcxTabSlants>()) return TPersistent::Assign(Source);
  const auto& source = static_cast<const TcxTabSlants&>(Source);
  SetKind(source.FKind);
  SetPositions(source.FPositions);
}

void TcxTabSlants::SetKind(TcxTabSlantKind AValue) {
  if (FKind == AValue) return;
  FKind = AValue;
  Changed();
}

void TcxTabSlants::SetPositions(TcxTabSlantPositions AValue) {
  if (FPositions == AValue) return;
  FPositions = AValue;
  Changed();
}

void TcxTabSlants::Changed() {
  if (OnChange) CallHandler(OnChange, this);
}

// ---- TcxCustomTabControlProperties

TcxCustomTabControlProperties::TcxCustomTabControlProperties(TPersistent* AOwner) : TcxOwnedPersistent(AOwner) {
  // While the list is being built its new button may already call InLoading on this object. That
  // works because it needs only the owner; FTabs itself is still null at that moment.
  FTabs = std::make_unique<TcxTabs>(this);
  FImages = std::make_unique<TcxPCImageList>(this);
  FImages->OnChange = [this](TObject* Sender) { ImagesChanged(Sender); };
  FTabSlants = std::make_unique<TcxTabSlants>(this);
  FTabSlants->OnChange = [this](TObject*) { TabSlantsChanged(); };
  FDragImage = std::make_unique<TBitmap>();
}

TcxCustomTabControlProperties::~TcxCustomTabControlProperties() {
  FDragImage.reset();
  FTabSlants.reset();
  FImages.reset();
  // reset() clears the pointer before it destroys the list, so code reached from the tabs' destroy
  // handlers at this point must not go through this object's FTabs.
  FTabs.reset();
}

// The owner is asked for the interface rather than cast to a class. An owner without it yields
// null, and InDesignMode, InDestruction and InLoading then answer false.
IcxControlComponentState* TcxCustomTabControlProperties::ComponentState() const {
  return Supports<IcxControlComponentState>(static_cast<TObject*>(Owner()), IID_IcxControlComponentState);
}

IcxTabControl* TcxCustomTabControlProperties::GetOwnerControl() const {
  return Supports<IcxTabControl>(static_cast<TObject*>(Owner()), IID_IcxTabControl);
}

TcxCustomTabControlViewInfo* TcxCustomTabControlProperties::GetOwnerViewInfo() const {
  IcxTabControl* control = GetOwnerControl();
  return control ? control->QueryViewInfo() : nullptr;
}

bool TcxCustomTabControlProperties::InDesignMode() const {
  IcxControlComponentState* state = ComponentState();
  return state && state->QueryDesigning();
}
bool TcxCustomTabControlProperties::InDestruction() const {
  IcxControlComponentState* state = ComponentState();
  return state && state->QueryDestroying();
}
bool TcxCustomTabControlProperties::InLoading() const {
  IcxControlComponentState* state = ComponentState();
  return state && state->QueryLoading();
}

// Raises a hard notice whether or not anything changed, but NotifyChanged lets it through only
// when no lock is left. With two nested updates, the inner end lowers the count from 2 to 1 and
// stays silent; the outer one brings it to 0 and is heard.
void TcxCustomTabControlProperties::EndUpdate() {
  LowerLock(FUpdateLockCount);
  NotifyChanged(pctHard);
}

bool TcxCustomTabControlProperties::IsUpdateLocked() const { return FUpdateLockCount > 0 || InLoading(); }

// A notice that falls into a lock is dropped and its type is not remembered. That is why EndUpdate
// announces the strongest type, pctHard, which covers whatever was missed.
void TcxCustomTabControlProperties::NotifyChanged(TcxCustomTabControlPropertiesChangedType AType) {
  if (!IsUpdateLocked()) RaiseTabPropertiesChanged(AType);
}

void TcxCustomTabControlProperties::RaiseTabPropertiesChanged(TcxCustomTabControlPropertiesChangedType AType) {
  if (OnChanged) CallHandler(OnChanged, this, AType);
}

// Compares, stores and notifies for most of the setters below. Callers clamp before calling, so
// the comparison is made with the value that would really be kept.
template <class T>
void TcxCustomTabControlProperties::SetValue(T& AField, T AValue, TcxCustomTabControlPropertiesChangedType AType) {
  if (AField == AValue) return;
  AField = AValue;
  NotifyChanged(AType);
}

// Only switching it on is announced; switching it off just stores the value.
void TcxCustomTabControlProperties::SetActivateFocusedTab(bool AValue) {
  if (FActivateFocusedTab == AValue) return;
  FActivateFocusedTab = AValue;
  if (AValue) NotifyChanged(pctHard);
}
void TcxCustomTabControlProperties::SetAllowDisabledTabAccess(bool AValue) {
  SetValue(FAllowDisabledTabAccess, AValue, pctHard);
}
void TcxCustomTabControlProperties::SetCloseButtonMode(TcxPCCloseButtonMode AValue) {
  SetValue(FCloseButtonMode, AValue, pctHard);
}
void TcxCustomTabControlProperties::SetHideTabs(bool AValue) { SetValue(FHideTabs, AValue, pctHard); }
void TcxCustomTabControlProperties::SetHotTrack(bool AValue) { SetValue(FHotTrack, AValue, pctHard); }
void TcxCustomTabControlProperties::SetIsTabsContainer(bool AValue) { SetValue(FIsTabsContainer, AValue, pctHard); }
void TcxCustomTabControlProperties::SetImageBorder(int AValue) {
  SetValue(FImageBorder, ClampSize(AValue), pctHard);
}
void TcxCustomTabControlProperties::SetMultiLine(bool AValue) { SetValue(FMultiLine, AValue, pctHard); }
void TcxCustomTabControlProperties::SetNavigatorPosition(TcxPCNavigatorPosition AValue) {
  SetValue(FNavigatorPosition, AValue, pctHard);
}
void TcxCustomTabControlProperties::SetOwnerDraw(bool AValue) { SetValue(FOwnerDraw, AValue, pctLight); }
// Stored at any time, but announced only with multi-line tabs. SetMultiLine sends its own hard
// notice, so a value stored earlier is taken up then.
void TcxCustomTabControlProperties::SetRaggedRight(bool AValue) {
  if (FRaggedRight == AValue) return;
  FRaggedRight = AValue;
  if (FMultiLine) NotifyChanged(pctHard);
}
void TcxCustomTabControlProperties::SetRotate(bool AValue) { SetValue(FRotate, AValue, pctHard); }
void TcxCustomTabControlProperties::SetRotatedTabsMaxWidth(int AValue) {
  SetValue(FRotatedTabsMaxWidth, ClampSize(AValue), pctMedium);
}
void TcxCustomTabControlProperties::SetScrollOpposite(bool AValue) { SetValue(FScrollOpposite, AValue, pctHard); }
void TcxCustomTabControlProperties::SetShowFrame(bool AValue) { SetValue(FShowFrame, AValue, pctHard); }
void TcxCustomTabControlProperties::SetTabCaptionAlignment(TAlignment AValue) {
  SetValue(FTabCaptionAlignment, AValue, pctHard);
}
void TcxCustomTabControlProperties::SetTabPosition(TcxTabPosition AValue) {
  SetValue(FTabPosition, AValue, pctHard);
}
void TcxCustomTabControlProperties::SetTabsScroll(bool AValue) { SetValue(FTabsScroll, AValue, pctHard); }
void TcxCustomTabControlProperties::SetTabHeight(int AValue) {
  // Kept in 16 bits: clamped there, never wrapped.
  SetValue(FTabSize.y, int16_t(ClampSize(AValue, 0, INT16_MAX)), pctHard);
}
// Limited like the height: 40000 is kept as 32767 and -5 as 0.
void TcxCustomTabControlProperties::SetTabWidth(int AValue) {
  SetValue(FTabSize.x, int16_t(ClampSize(AValue, 0, INT16_MAX)), pctHard);
}

// No field of its own stands behind this mode; it is read from the new button's visibility. When
// setting it, 1 shows the button and every other value hides it, and the change is reported
// through the tab list.
int TcxCustomTabControlProperties::NewButtonMode() const { return FTabs->NewButton()->Visible() ? 1 : 0; }
void TcxCustomTabControlProperties::SetNewButtonMode(int AValue) { FTabs->NewButton()->SetVisible(AValue == 1); }

void TcxCustomTabControlProperties::SetOptions(TcxPCOptions AValue) {
  if (FOptions == AValue) return;
  constexpr TcxPCOptions kHard =
      PCOptions({pcoAlwaysShowGoDialogButton, pcoCloseButton, pcoFixedTabWidthWhenRotated, pcoGoDialog, pcoGradient,
                 pcoGradientClientArea, pcoNoArrows, pcoTopToBottomText});
  constexpr TcxPCOptions kLight = PCOptions({pcoGradient, pcoGradientClientArea, pcoUsePageColorForTab});
  // The exclusive or leaves just the options that differ. Going from close button and gradient to
  // close button and page colour leaves gradient and page colour; gradient is in the hard set,
  // which is tested first, so the notice is hard. An option in neither set is stored without a
  // notice.
  const TcxPCOptions changed = TcxPCOptions(FOptions ^ AValue);
  FOptions = AValue;
  if (changed & kHard)
    NotifyChanged(pctHard);
  else if (changed & kLight)
    NotifyChanged(pctLight);
}

void TcxCustomTabControlProperties::SetStyle(TcxPCStyleID AValue) {
  // Compared before an unknown identifier becomes the default, so that asking
  // for an unknown style is announced even while the default is stored.
  if (FStyle == AValue) return;
  TcxPCPaintersFactory* factory = PaintersFactory();
  if (!factory || !factory->GetPainterClass(AValue)) AValue = cxPCDefaultStyle;
  FStyle = AValue;
  // Not held back by an update lock: a style set between the start and end of an update is
  // announced at once, unlike the other properties.
  CallNotifyEventIfAssigned(OnStyleChanged, this);
}

// The checks run in a fixed order: range, hidden tab, no change, then the program's consent. The
// new index is stored only after all of them. A refused or invalid request returns silently, so
// callers that must know the outcome have to read TabIndex afterwards.
void TcxCustomTabControlProperties::SetTabIndex(int AValue) {
  // While loading, the index is taken as it comes, without comparing it with the tab count and
  // without events.
  if (InLoading()) {
    FTabIndex = AValue;
    return;
  }
  // With three tabs, -1 to 2 are accepted; -1 means no active tab.
  if (AValue < -1 || AValue >= FTabs->Count()) return;
  if (AValue >= 0 && RejectsHiddenTabIndex() && !FTabs->Tabs(AValue)->Visible()) AValue = -1;
  if (AValue == FTabIndex) return;
  // A call made from inside OnChanging does not ask again but activates its tab directly. The
  // outer call then sees that FTabIndex has changed and gives way.
  if (!FAskingTabChange) {
    const int asked = FTabIndex;
    // Followed: the handler may move or delete tabs; the tab asked for is activated where it is then.
    TFollowedTab chosen(AValue >= 0 ? FTabs->Tabs(AValue) : nullptr);
    bool allowed;
    {
      TValueScope<bool> asking(FAskingTabChange, true);
      allowed = CanChangeTab();
    }
    // The handler may have chosen a tab itself, or taken the one asked for away.
    if (!allowed || FTabIndex != asked) return;
    if (AValue >= 0) {
      // Suppose tab 0 is active, tab 2 is asked for and the handler deletes tab 1: the wanted tab
      // now stands at 1, and 1 is activated. If the tab itself is gone, the active tab stays as it
      // is.
      AValue = chosen.Tab ? FTabs->IndexOfTab(chosen.Tab) : -1;
      if (AValue < 0 || AValue == FTabIndex) return;
    }
  }
  // The fields are cleared directly so that the tabs do not send a notice each; the hard notice at
  // the end covers them.
  for (int i = 0; i < FTabs->Count(); ++i) FTabs->Tabs(i)->FSelected = false;
  FTabIndex = AValue;
  if (IcxTabControl* control = GetOwnerControl()) control->NotifyModified();
  // OnChange comes after the index is stored, so its handler reads the new one. Both this call and
  // the notice below are silent during an update.
  DoChange();
  NotifyChanged(pctHard);
}

void TcxCustomTabControlProperties::Assign(const TPersistent& Source) {
  if (!Source.Is<TcxCustomTabControlProperties>()) return TPersistent::Assign(Source);
  const auto& source = static_cast<const TcxCustomTabControlProperties&>(Source);
  // Under the lock the setters run without notices, and a single hard one follows at the end.
  // SetTabIndex raises neither OnChanging nor OnChange here, because both are tied to the same
  // lock.
  WithinUpdate(*this, [&] {
    SetActivateFocusedTab(source.FActivateFocusedTab);
    SetAllowDisabledTabAccess(source.FAllowDisabledTabAccess);
    FAllowTabDragDrop = source.FAllowTabDragDrop;
    SetCloseButtonMode(source.FCloseButtonMode);
    SetHideTabs(source.FHideTabs);
    SetHotTrack(source.FHotTrack);
    SetImageBorder(source.FImageBorder);
    SetIsTabsContainer(source.FIsTabsContainer);
    SetMultiLine(source.FMultiLine);
    SetNavigatorPosition(source.FNavigatorPosition);
    SetNewButtonMode(source.NewButtonMode());
    SetOptions(source.FOptions);
    SetOwnerDraw(source.FOwnerDraw);
    SetRaggedRight(source.FRaggedRight);
    SetRotate(source.FRotate);
    SetRotatedTabsMaxWidth(source.FRotatedTabsMaxWidth);
    SetScrollOpposite(source.FScrollOpposite);
    SetShowFrame(source.FShowFrame);
    SetStyle(source.FStyle);
    SetTabCaptionAlignment(source.FTabCaptionAlignment);
    SetTabHeight(source.FTabSize.y);
    // Checked against this object's own tabs, which this method does not copy. An index of 5 taken
    // from the source is ignored here if there are only three tabs.
    SetTabIndex(source.FTabIndex);
    SetTabPosition(source.FTabPosition);
    FTabSlants->Assign(*source.FTabSlants);
    SetTabsScroll(source.FTabsScroll);
    SetTabWidth(source.FTabSize.x);
  });
}

// Multi-line tabs get no navigator buttons at all. With pcoCloseButton and pcoGoDialog set, tabs
// that all fit get only the close button; if they do not fit, the two arrows and the dialog button
// join it. pcoAlwaysShowGoDialogButton keeps the dialog button even when they fit, but has no
// effect without pcoGoDialog.
TcxPCNavigatorButtons TcxCustomTabControlProperties::CalcNavigatorButtons(bool AAllTabsFit) const {
  if (FMultiLine) return 0;
  TcxPCNavigatorButtons result = 0;
  if (HasOption(FOptions, pcoCloseButton)) result |= NavButtons({nbClose});
  if (!AAllTabsFit && !HasOption(FOptions, pcoNoArrows)) result |= NavButtons({nbTopLeft, nbBottomRight});
  if (HasOption(FOptions, pcoGoDialog) && (!AAllTabsFit || HasOption(FOptions, pcoAlwaysShowGoDialogButton)))
    result |= NavButtons({nbGoDialog});
  return result;
}

void TcxCustomTabControlProperties::NewTabButtonClick() {
  // A click that arrives while the handler is still being asked is ignored; otherwise a handler
  // that triggers the button again would be entered anew.
  if (FAskingNewTab) return;
  bool handled;
  {
    TValueScope<bool> asking(FAskingNewTab, true);
    handled = DoNewTabButtonClick();
  }
  // A handler that reports the click as handled takes over completely: no tab is added and
  // OnNewTabCreate is not raised.
  if (handled) return;
  const int index = AddNewTab();
  // With no tab at the returned index there is nothing to follow, so the index is passed on
  // unchanged. SetTabIndex makes its own range check.
  if (index < 0 || index >= FTabs->Count()) {
    SetTabIndex(index);
    DoNewTabCreate(index);
    return;
  }
  // Followed: OnChanging may move or delete tabs; the new tab is announced where it is then.
  TFollowedTab created(FTabs->Tabs(index));
  SetTabIndex(index);
  if (const int now = created.Tab ? FTabs->IndexOfTab(created.Tab) : -1; now >= 0) DoNewTabCreate(now);
}

// The handler starts from the stored index and may replace it. The result counts if it is valid in
// either list, as a hot list may hold images the plain one lacks; otherwise the tab has no image
// and -1 is returned.
int TcxCustomTabControlProperties::GetTabImageIndex(const TcxTab* ATab) const {
  int index = ATab->FImageIndex;
  if (OnGetImageIndex)
    CallHandler(OnGetImageIndex, const_cast<TcxCustomTabControlProperties*>(this), ATab->Index(), index);
  if (IsImageIndexValid(FImages->BaseImages(), index)) return index;
  if (IsImageIndexValid(FImages->BaseHotImages(), index)) return index;
  return -1;
}

bool TcxCustomTabControlProperties::PaintDragImage(TcxDragImage& AForm) {
  TBitmap bitmap;
  bool done = false;
  if (OnPaintDragImage) CallHandler(OnPaintDragImage, this, bitmap, done);
  // The handler has the first say, and the stored drag image is used only if it painted nothing.
  // If neither supplies a picture, the form is left untouched and false is returned.
  if (!done && !FDragImage->Empty()) {
    bitmap.Assign(*FDragImage);
    done = true;
  }
  if (done) {
    // The form takes the bitmap's size before its client rectangle is read, so that the copy below
    // is made without stretching.
    AForm.SetBounds(0, 0, bitmap.Width(), bitmap.Height());
    AForm.SetTransparentColor(bitmap.TransparentColor());
    AForm.SetTransparent(true);
    TcxCanvas& canvas = GetDragImageCanvas(AForm);
    const RECT client = AForm.ClientRect();
    canvas.SetCopyMode(SRCCOPY);
    canvas.Canvas()->CopyRect(client, bitmap.Canvas(), {0, 0, bitmap.Width(), bitmap.Height()});
  }
  return done;
}

void TcxCustomTabControlProperties::DoPrepareTabCanvasFont(TcxTab* ATab, TcxCanvas& ACanvas) {
  if (OnPrepareTabCanvasFont) CallHandler(OnPrepareTabCanvasFont, ATab, ACanvas);
}

void TcxCustomTabControlProperties::CloseActiveTab() { CloseTab(FTabIndex); }

void TcxCustomTabControlProperties::CloseTab(int AIndex) {
  TcxTab* tab = FTabs->Tabs(AIndex);
  // Stops a handler of OnCanClose from closing the very tab it is being asked about, which would
  // ask it again without end. Closing a different tab from there is allowed; the scope below puts
  // the previous value back when that inner call is done.
  if (FClosingTab && tab == FClosingTab->Tab) return;
  TFollowedTab asked(tab);
  bool allowed;
  {
    TValueScope<TFollowedTab*> closing(FClosingTab, &asked);
    allowed = CanCloseTab(AIndex);
  }
  // The handler may have moved or deleted tabs: the tab asked about closes, if it is still there.
  if (!allowed || !asked.Tab) return;
  // The index is looked up again: if the handler deleted tab 0 while tab 2 was being asked about,
  // the tab to close now stands at 1.
  const int index = FTabs->IndexOfTab(asked.Tab);
  if (index >= 0) DeleteTab(index);
}

int TcxCustomTabControlProperties::AddNewTab() { return FTabs->Add(WideString()); }

bool TcxCustomTabControlProperties::CanCloseTab(int AIndex) {
  bool canClose = true;
  if (OnCanClose) CallHandler(OnCanClose, this, AIndex, canClose);
  return canClose;
}

void TcxCustomTabControlProperties::DoTabClosed(int AIndex) {
  if (OnClose) CallHandler(OnClose, this, AIndex);
}

void TcxCustomTabControlProperties::DeleteTab(int AIndex) {
  WithinUpdate(*this, [&] {
    // Followed: the deleted tab's destroy handlers may delete the active tab too.
    TFollowedTab active(FTabIndex != -1 && FTabIndex != AIndex && FTabIndex < FTabs->Count() ? FTabs->Tabs(FTabIndex)
                                                                                              : nullptr);
    FTabs->Delete(AIndex);
    // The active tab keeps its role under its new number. With tab 3 active and tab 1 deleted, it
    // moves to 2 and FTabIndex follows. The update lock keeps OnChanging out of it, so a handler
    // cannot refuse this correction.
    if (active.Tab) SetTabIndex(active.Tab->Index());
    // The handler gets the index the tab had; the tab is already gone, and another may stand there
    // now.
    DoTabClosed(AIndex);
  });
  // Placed after the update, because DoChange does nothing while the lock is held. Inside a
  // caller's own update it stays silent.
  DoChange();
}

void TcxCustomTabControlProperties::DoCloseButtonClick(int AIndex) { CloseTab(AIndex); }

bool TcxCustomTabControlProperties::DoNewTabButtonClick() {
  bool handled = false;
  if (OnNewTabButtonClick) CallHandler(OnNewTabButtonClick, this, handled);
  return handled;
}

void TcxCustomTabControlProperties::DoNewTabCreate(int AIndex) {
  if (OnNewTabCreate) CallHandler(OnNewTabCreate, this, AIndex);
}

void TcxCustomTabControlProperties::DoTabClick(int AVisibleIndex, TShiftState AShift) {
  if (OnTabClick) CallHandler(OnTabClick, this, AVisibleIndex, AShift);
}

void TcxCustomTabControlProperties::MoveTab(int AFrom, int ATo) { FTabs->Move(AFrom, ATo); }

// The handler is given the tab itself, translated from the visible index. The translation gives
// null if there is no view info for it.
void TcxCustomTabControlProperties::DoDrawTabEx(int AVisibleIndex, TFont& AFont) {
  if (OnDrawTabEx) CallHandler(OnDrawTabEx, this, FTabs->GetTabByVisibleIndex(AVisibleIndex), AFont);
}

void TcxCustomTabControlProperties::ImagesChanged(TObject* Sender) {
  (void)Sender;
  NotifyChanged(pctHard);
}

void TcxCustomTabControlProperties::TabSlantsChanged() { NotifyChanged(pctHard); }

// The change is allowed unless a handler objects. During an update or while loading the handler is
// not asked, so changes made there cannot be refused.
bool TcxCustomTabControlProperties::CanChangeTab() {
  bool allow = true;
  if (!IsUpdateLocked() && OnChanging) CallHandler(OnChanging, this, allow);
  return allow;
}

void TcxCustomTabControlProperties::DoChange() {
  if (!IsUpdateLocked()) CallNotifyEventIfAssigned(OnChange, this);
}

// True means the handler has painted the tab and the usual painting is to be left out. The flag
// passed in starts as true, so a handler that does not touch it keeps the usual painting. Owner
// draw must be on and a handler set, or the program is not asked.
bool TcxCustomTabControlProperties::CustomDrawTab(int AVisibleIndex) {
  if (!FOwnerDraw || !OnDrawTab) return false;
  bool defaultDraw = true;
  CallHandler(OnDrawTab, this, FTabs->GetTabByVisibleIndex(AVisibleIndex), defaultDraw);
  return !defaultDraw;
}

// ---- Names and the unit

namespace {
// Filled by cxPCUnitStart and emptied by cxPCUnitStop; before and after that the two getters
// return empty lists. They hand out references, so a name taken from them must not be used once
// the unit has stopped.
std::vector<WideString> gPCOptionNames;
std::vector<WideString> gPCStandardStyleNames;
}  // namespace

const std::vector<WideString>& PCOptionNames() { return gPCOptionNames; }
const std::vector<WideString>& PCStandardStyleNames() { return gPCStandardStyleNames; }

// The lists are assigned, not appended to, so a second start does not double the names.
void cxPCUnitStart() {
  gPCOptionNames = {L"AlwaysShowGoDialogButton", L"CloseButton", L"FixedTabWidthWhenRotated", L"GoDialog",
                    L"Gradient", L"GradientClientArea", L"NoArrows", L"RedrawOnResize", L"Sort", L"TopToBottomText",
                    L"UsePageColorForTab"};
  gPCStandardStyleNames = {L"tsTabs", L"tsButtons", L"tsFlatButtons"};
}

void cxPCUnitStop() {
  gPCOptionNames.clear();
  gPCStandardStyleNames.clear();
}

}  // namespace tvk
