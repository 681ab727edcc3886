#include "cxLookAndFeels.h"

#include "Chains.h"
#include "ClassRegistry.h"
#include "Forms.h"
#include "Locks.h"
#include "Streams.h"
#include "dxOffice11.h"

#include <algorithm>
#include <vector>

namespace tvk {

namespace {

TcxLookAndFeel* gRootLookAndFeel = nullptr;
int gControllerCount = 0;
TcxSystemPaletteChangedListener* gSystemPaletteListener = nullptr;
int gSystemPaletteListenerRefCount = 0;
TcxSkinSupportQuery gSkinSupportQuery = nullptr;

// One look and feel of a walk down the tree: the values it was told of and
// how far the walk through its listeners got.
struct TLafWalkLevel {
  TcxLookAndFeel* LookAndFeel;  // null once freed
  TcxLookAndFeelValues Values = 0;
  int Index = 0;
  int CountBefore = -1;  // the list's count while the listener at Index is told
  bool Entered = false;  // its own part done: the walk is to leave it or, ended early, abandon it
};

// The walks under way (a handler may start another): a look and feel freed
// meanwhile is taken out of them.
std::vector<std::vector<TLafWalkLevel>*> gLafWalks;

struct TLafWalk {
  std::vector<TLafWalkLevel> Levels;
  TLafWalk() { gLafWalks.push_back(&Levels); }
  ~TLafWalk() { gLafWalks.erase(std::find(gLafWalks.begin(), gLafWalks.end(), &Levels)); }
  TLafWalk(const TLafWalk&) = delete;
  TLafWalk& operator=(const TLafWalk&) = delete;

  // The listener at the top level's index was told: the walk moves on only
  // when the list kept its count, so that one that left does not make it
  // skip its successor.
  static void Advance(TLafWalkLevel& ALevel, int ACount) {
    if (ALevel.CountBefore >= 0 && ACount == ALevel.CountBefore) ++ALevel.Index;
    ALevel.CountBefore = -1;
  }
};

IcxLookAndFeelListener* LafListenerOf(TObject* AObject) {
  return AObject ? Supports<IcxLookAndFeelListener>(AObject, IID_IcxLookAndFeelListener) : nullptr;
}

// Walks ARoot and the look and feels listening below it depth first, on a list of its own rather
// than a call per level (a chain of any depth). AEnter does a look and feel's own part with the
// values it is told (a listening one: its master's, less those it assigns) and says whether the
// walk goes through its listeners; ATell tells a listener that is no look and feel; ALeave follows
// once a look and feel's listeners were walked, and AAbandon, instead, for each one entered and
// not left when a handler's failure ends the walk early. A look and feel freed meanwhile is walked
// no further, and one leaving its master's list does not make the walk skip the next.
template <class FEnter, class FTell, class FLeave, class FAbandon>
void WalkTree(TcxLookAndFeel* ARoot, TcxLookAndFeelValues AValues, FEnter AEnter, FTell ATell, FLeave ALeave,
              FAbandon AAbandon) {
  TLafWalk walk;
  std::vector<TLafWalkLevel>& levels = walk.Levels;
  struct TAbandonScope {
    std::vector<TLafWalkLevel>& Levels;
    FAbandon& Abandon;
    ~TAbandonScope() {
      for (TLafWalkLevel& level : Levels)
        if (level.Entered && level.LookAndFeel) Abandon(level.LookAndFeel);
    }
  } abandon{levels, AAbandon};
  // Listed before its own part runs, so that a look and feel that part frees is seen freed.
  const auto enter = [&levels, &AEnter](TcxLookAndFeel* ALaf, TcxLookAndFeelValues AToldValues) {
    levels.push_back({ALaf, AToldValues});
    if (AEnter(ALaf, levels.back().Values))
      levels.back().Entered = true;
    else
      levels.pop_back();
  };
  enter(ARoot, AValues);
  while (!levels.empty()) {
    TLafWalkLevel& level = levels.back();
    TcxLookAndFeel* const laf = level.LookAndFeel;
    if (!laf) {
      levels.pop_back();
      continue;
    }
    const int count = laf->ChangeListenerCount();
    TLafWalk::Advance(level, count);
    if (level.Index >= count) {
      const TcxLookAndFeelValues values = level.Values;
      levels.pop_back();
      ALeave(laf, values);
      continue;
    }
    level.CountBefore = count;
    TObject* const object = laf->ChangeListeners(level.Index);
    if (auto* child = dynamic_cast<TcxLookAndFeel*>(object))
      enter(child, level.Values & ~child->AssignedValues());
    else
      ATell(laf, level.Values, object);
  }
}

bool IsControllerListener(IcxLookAndFeelListener* AListener) {
  TObject* object = AListener->GetListenerObject();
  return object && object->Is<TcxLookAndFeelController>();
}

// The painter of AStyle. A style whose painter was unregistered draws with
// the standard painter, or with any still registered, so that no control is
// left without one.
TcxCustomLookAndFeelPainter* RegisteredPainter(const TcxLookAndFeelPaintersManager& AManager,
                                               TcxLookAndFeelStyle AStyle) {
  if (TcxCustomLookAndFeelPainter* painter = AManager.GetPainter(AStyle)) return painter;
  if (TcxCustomLookAndFeelPainter* painter = AManager.GetPainter(lfsStandard)) return painter;
  return AManager.Count() > 0 ? AManager.Items(0) : nullptr;
}

}  // namespace

// ===================================================================== system colour changes

TcxSystemPaletteChangedNotifier::TcxSystemPaletteChangedNotifier(bool AIsPrimary) : FIsPrimary(AIsPrimary) {
  AddSystemPaletteListenerRef();
  gSystemPaletteListener->AddNotifier(this, FIsPrimary);
}

TcxSystemPaletteChangedNotifier::~TcxSystemPaletteChangedNotifier() {
  if (gSystemPaletteListener) gSystemPaletteListener->RemoveNotifier(this, FIsPrimary);
  ReleaseSystemPaletteListenerRef();
}

void TcxSystemPaletteChangedNotifier::NotifyPaletteChange() {
  if (OnSystemPaletteChanged) CallHandler(OnSystemPaletteChanged);
}

// The listener is the scheme colours' standing user: their brushes and bitmaps live as long as it does.
TcxSystemPaletteChangedListener::TcxSystemPaletteChangedListener() { AddOffice11ColorsRef(); }

TcxSystemPaletteChangedListener::~TcxSystemPaletteChangedListener() { ReleaseOffice11ColorsRef(); }

void TcxSystemPaletteChangedListener::AddNotifier(TcxSystemPaletteChangedNotifier* ANotifier, bool AIsPrimary) {
  (AIsPrimary ? FPrimaryNotifierList : FNotifierList).Add(ANotifier);
}

void TcxSystemPaletteChangedListener::RemoveNotifier(TcxSystemPaletteChangedNotifier* ANotifier, bool AIsPrimary) {
  (AIsPrimary ? FPrimaryNotifierList : FNotifierList).Remove(ANotifier);
}

void TcxSystemPaletteChangedListener::DoChange() {
  // The painters' colours are current before any look and feel reacts.
  RefreshOffice11Colors();
  for (TList* list : {&FPrimaryNotifierList, &FNotifierList})
    for (int i = list->Count(); i-- > 0;)
      if (i < list->Count()) static_cast<TcxSystemPaletteChangedNotifier*>(list->Items(i))->NotifyPaletteChange();
}

void TcxSystemPaletteChangedListener::HandleMessage(TMessage& Message) {
  if (Message.Msg == WM_SYSCOLORCHANGE) {
    try {
      DoChange();
    } catch (...) {
      TcxMessageWindow::HandleMessage(Message);
      throw;
    }
  }
  TcxMessageWindow::HandleMessage(Message);
}

void AddSystemPaletteListenerRef() {
  if (gSystemPaletteListenerRefCount == 0) gSystemPaletteListener = new TcxSystemPaletteChangedListener();
  ++gSystemPaletteListenerRefCount;
}

void ReleaseSystemPaletteListenerRef() {
  if (gSystemPaletteListenerRefCount == 0) return;
  if (--gSystemPaletteListenerRefCount == 0) delete std::exchange(gSystemPaletteListener, nullptr);
}

TcxSystemPaletteChangedListener* SystemPaletteListener() { return gSystemPaletteListener; }

int SystemPaletteListenerRefCount() { return gSystemPaletteListenerRefCount; }

// ===================================================================== look and feel

TcxLookAndFeel::TcxLookAndFeel(TPersistent* AOwner) : TcxInterfacedPersistent(AOwner) {
  FCurrentState = FData;
  FSystemPaletteChangedNotifier = std::make_unique<TcxSystemPaletteChangedNotifier>(false);
  FSystemPaletteChangedNotifier->OnSystemPaletteChanged = [this] { SystemPaletteChanged(); };
  if (gRootLookAndFeel) {
    gRootLookAndFeel->AddChangeListener(this);
    UpdateCurrentState();
  }
  UpdatePainter();
}

TcxLookAndFeel::~TcxLookAndFeel() {
  for (std::vector<TLafWalkLevel>* walk : gLafWalks)
    for (TLafWalkLevel& level : *walk)
      if (level.LookAndFeel == this) level.LookAndFeel = nullptr;
  FSystemPaletteChangedNotifier.reset();
  NotifyDestroying();
  FChangeListenerList.Clear();
  if (TcxLookAndFeel* master = MasterLookAndFeel()) master->RemoveChangeListener(this);
  if (FIsRootLookAndFeel) {
    gRootLookAndFeel = nullptr;
    FIsRootLookAndFeel = false;
  }
}

bool TcxLookAndFeel::GetInterface(REFIID iid, void** object) {
  if (IsEqualGUID(iid, IID_IcxLookAndFeelListener)) {
    *object = static_cast<IcxLookAndFeelListener*>(this);
    return true;
  }
  return TcxInterfacedPersistent::GetInterface(iid, object);
}

void TcxLookAndFeel::AddChangeListener(TObject* AListener) {
  IcxLookAndFeelListener* listener = LafListenerOf(AListener);
  if (!listener) return;
  const bool controller = IsControllerListener(listener);
  if (controller && !FIsRootLookAndFeel) return;
  if (FChangeListenerList.IndexOf(AListener) >= 0) return;
  FChangeListenerList.Add(AListener);
  if (controller) ++gControllerCount;
}

void TcxLookAndFeel::RemoveChangeListener(TObject* AListener) {
  IcxLookAndFeelListener* listener = LafListenerOf(AListener);
  const int index = FChangeListenerList.IndexOf(AListener);
  if (!listener || index < 0) return;
  // The destroying round walks the list by index: a listener leaving it then
  // (one its handler freed) leaves a hole the round steps over.
  if (FIsDestruction)
    FChangeListenerList.SetItem(index, nullptr);
  else
    FChangeListenerList.Remove(AListener);
  if (FIsRootLookAndFeel && IsControllerListener(listener)) {
    --gControllerCount;
    // The last controller leaving returns the root to its defaults.
    if (gControllerCount == 0) Reset();
  }
}

void TcxLookAndFeel::Assign(const TPersistent& Source) {
  const auto* source = dynamic_cast<const TcxLookAndFeel*>(&Source);
  if (!source) {
    TcxInterfacedPersistent::Assign(Source);
    return;
  }
  SaveState();
  FData = source->FData;
  FAssignedValues = source->FAssignedValues;
  SetMasterLookAndFeel(source->MasterLookAndFeel());
  ReportChangedValues();
}

void TcxLookAndFeel::RestoreOwnValues(const TOwnValues& AValues) {
  SaveState();
  FData = AValues.Data;
  FAssignedValues = AValues.Assigned;
  ReportChangedValues();
}

void TcxLookAndFeel::DefineProperties(TFiler& Filer) {
  TcxInterfacedPersistent::DefineProperties(Filer);
  // Only what is assigned here is stored; the rest comes from the master. A
  // failed load puts back what this one held, bits with the values.
  const auto undo = [this, held = OwnValues()] { RestoreOwnValues(held); };
  Filer.DefineProperty(
      L"Kind",
      [this](TReader& AReader) {
        const int32_t kind = AReader.ReadInteger();
        if (kind < lfFlat || kind > lfOffice11) throw EReadError(L"Invalid property value");
        SetKind(TcxLookAndFeelKind(kind));
      },
      [this](TWriter& AWriter) { AWriter.WriteInteger(FData.Kind); }, (FAssignedValues & lfvKind) != 0, undo);
  Filer.DefineProperty(
      L"NativeStyle", [this](TReader& AReader) { SetNativeStyle(AReader.ReadBoolean()); },
      [this](TWriter& AWriter) { AWriter.WriteBoolean(FData.NativeStyle); }, (FAssignedValues & lfvNativeStyle) != 0,
      undo);
  // Every assigned name survives streaming, an assigned empty one included.
  Filer.DefineBinaryProperty(
      L"SkinName",
      [this](TStream& AStream) {
        uint32_t length = 0;
        AStream.ReadBuffer(&length, sizeof(length));
        if (length > kMaxSkinNameLength) throw EReadError(L"Invalid skin name");
        WideString name(length, L'\0');
        if (length) AStream.ReadBuffer(name.data(), length * sizeof(wchar_t));
        SetSkinName(name);
      },
      [this](TStream& AStream) {
        const uint32_t length = uint32_t(FData.SkinName.size());
        AStream.WriteBuffer(&length, sizeof(length));
        if (length) AStream.WriteBuffer(FData.SkinName.data(), length * sizeof(wchar_t));
      },
      (FAssignedValues & lfvSkinName) != 0, undo);
}

void TcxLookAndFeel::EndUpdate() {
  // The collected values are taken before they are told: a handler that
  // raises leaves none behind for the next bracket.
  if (LowerLock(FUpdateLockCount)) Changed(std::exchange(FChangedValues, 0));
}

void TcxLookAndFeel::SetStyle(TcxLookAndFeelStyle Value) {
  SetNativeStyle(Value == lfsNative);
  if (!NativeStyle()) SetKind(StyleToKind[Value]);
}

TcxCustomLookAndFeelPainter* TcxLookAndFeel::GetAvailablePainter(TdxThemedObjectType ANeededThemedObjectType) {
  return GetAvailablePainter(ThemedTypes({ANeededThemedObjectType}));
}

TcxCustomLookAndFeelPainter* TcxLookAndFeel::GetAvailablePainter(TdxThemedObjectTypes ANeededThemedObjectTypes) {
  TcxLookAndFeelPaintersManager* manager = cxLookAndFeelPaintersManager();
  if (!manager) return nullptr;
  if (FCurrentState.NativeStyle && AreThemesAvailable(ANeededThemedObjectTypes))
    return RegisteredPainter(*manager, lfsNative);
  if (FSkinPainter) return FSkinPainter;
  // With native style on and a needed theme type missing this is still the
  // native painter, which falls back per element.
  return RegisteredPainter(*manager, ActiveStyle());
}

void TcxLookAndFeel::SetAssignedValues(TcxLookAndFeelValues Value) {
  if (Value == FAssignedValues) return;
  SaveState();
  FAssignedValues = Value;
  ReportChangedValues();
}

void TcxLookAndFeel::SetKind(TcxLookAndFeelKind Value) {
  const TcxLookAndFeelKind old = Kind();
  FAssignedValues |= lfvKind;
  FData.Kind = Value;
  if (GetEffectiveKind() != old) Changed(lfvKind);
}

void TcxLookAndFeel::SetNativeStyle(bool Value) {
  const bool old = NativeStyle();
  FAssignedValues |= lfvNativeStyle;
  FData.NativeStyle = Value;
  if (GetEffectiveNativeStyle() != old) Changed(lfvNativeStyle);
}

void TcxLookAndFeel::SetSkinName(const TdxSkinName& Value) {
  const TdxSkinName old = SkinName();
  FAssignedValues |= lfvSkinName;
  // Held to what a stream read takes back.
  FData.SkinName = Value.substr(0, kMaxSkinNameLength);
  if (GetEffectiveSkinName() != old) Changed(lfvSkinName);
}

TcxLookAndFeelStyle TcxLookAndFeel::ActiveStyle() const {
  if (FCurrentState.NativeStyle && AreThemesAvailable()) return lfsNative;
  if (FSkinPainter) return lfsSkin;
  return KindToStyle[FCurrentState.Kind];
}

TcxLookAndFeel* TcxLookAndFeel::MasterLookAndFeel() const {
  if (FIsRootLookAndFeel) return nullptr;
  return FMasterLookAndFeel ? FMasterLookAndFeel : gRootLookAndFeel;
}

void TcxLookAndFeel::SetMasterLookAndFeel(TcxLookAndFeel* Value) {
  // A master that follows this one (or is it) would make a loop of masters. Only
  // one with a follower of its own can be on another's chain: a chain built a
  // new link at a time is not walked once per link.
  if (FIsRootLookAndFeel || Value == this ||
      (HasFollowers() && ChainReaches(Value, this, [](TcxLookAndFeel* l) { return l->MasterLookAndFeel(); })))
    return;
  if ((Value ? Value : gRootLookAndFeel) == MasterLookAndFeel()) return;
  SaveState();
  if (TcxLookAndFeel* master = MasterLookAndFeel()) master->RemoveChangeListener(this);
  FMasterLookAndFeel = Value;
  if (TcxLookAndFeel* master = MasterLookAndFeel()) master->AddChangeListener(this);
  ReportChangedValues();
}

bool TcxLookAndFeel::HasFollowers() const {
  for (int i = 0; i < FChangeListenerList.Count(); ++i)
    if (dynamic_cast<TcxLookAndFeel*>(FChangeListenerList.Items(i))) return true;
  return false;
}

void TcxLookAndFeel::MasterChanged(TcxLookAndFeel* Sender, TcxLookAndFeelValues AChangedValues) {
  (void)Sender;
  Changed(AChangedValues & ~FAssignedValues);
}

void TcxLookAndFeel::MasterDestroying(TcxLookAndFeel* Sender) {
  SetMasterLookAndFeel(nullptr);
  // The root itself going: nothing to fall back to, and no pointer may stay behind.
  if (FMasterLookAndFeel == Sender) FMasterLookAndFeel = nullptr;
}

TcxCustomLookAndFeelPainter* TcxLookAndFeel::GetSkinPainterByName(const TdxSkinName& AName) const {
  if (!UseSkins || AName.empty()) return nullptr;
  TcxLookAndFeelPaintersManager* manager = cxLookAndFeelPaintersManager();
  return manager ? manager->GetPainter(AName) : nullptr;
}

void TcxLookAndFeel::UpdateCurrentState() {
  FCurrentState.Kind = GetEffectiveKind();
  FCurrentState.NativeStyle = GetEffectiveNativeStyle();
  FCurrentState.SkinName = GetEffectiveSkinName();
  FCurrentState.UseSkins = UseSkins;
  FSkinPainter = FCurrentState.NativeStyle ? nullptr : GetEffectiveSkinPainter();
}

void TcxLookAndFeel::UpdatePainter() { FPainter = GetAvailablePainter(TdxThemedObjectTypes(0)); }

TcxLookAndFeel* TcxLookAndFeel::InheritedSource() const {
  if (FIsRootLookAndFeel) return nullptr;
  return FMasterLookAndFeel ? FMasterLookAndFeel : gRootLookAndFeel;
}

TcxLookAndFeelKind TcxLookAndFeel::GetEffectiveKind() const {
  if (FAssignedValues & lfvKind) return FData.Kind;
  const TcxLookAndFeel* source = InheritedSource();
  return source ? source->Kind() : lfUltraFlat;
}

bool TcxLookAndFeel::GetEffectiveNativeStyle() const {
  if (FAssignedValues & lfvNativeStyle) return FData.NativeStyle;
  const TcxLookAndFeel* source = InheritedSource();
  return source ? source->NativeStyle() : true;
}

TdxSkinName TcxLookAndFeel::GetEffectiveSkinName() const {
  if (FAssignedValues & lfvSkinName) return FData.SkinName;
  const TcxLookAndFeel* source = InheritedSource();
  return source ? source->SkinName() : TdxSkinName();
}

TcxCustomLookAndFeelPainter* TcxLookAndFeel::GetEffectiveSkinPainter() const {
  if (FAssignedValues & lfvSkinName) return GetSkinPainterByName(FData.SkinName);
  const TcxLookAndFeel* source = InheritedSource();
  return source ? source->GetSkinPainterByName(source->SkinName()) : nullptr;
}

bool TcxLookAndFeel::TakeChange(TcxLookAndFeelValues& AChangedValues) {
  if (FIsDestruction) return false;
  if (FCurrentState.UseSkins != UseSkins) AChangedValues |= lfvSkinName;
  if (AChangedValues == 0) return false;
  UpdateCurrentState();
  UpdatePainter();
  if (FUpdateLockCount > 0) {
    FChangedValues |= AChangedValues;
    return false;
  }
  return true;
}

void TcxLookAndFeel::Changed(TcxLookAndFeelValues AChangedValues) {
  if (TakeChange(AChangedValues)) NotifyListeners(AChangedValues);
}

void TcxLookAndFeel::NotifyListeners(TcxLookAndFeelValues AChangedValues) {
  WalkTree(
      this, AChangedValues,
      // This one's own part was taken; those below take theirs as MasterChanged would.
      [this](TcxLookAndFeel* ALaf, TcxLookAndFeelValues& AValues) {
        if (ALaf != this && !ALaf->TakeChange(AValues)) return false;
        ++ALaf->FChangesPassingDown;  // until it is left, or the walk abandons it
        return true;
      },
      [](TcxLookAndFeel* AMaster, TcxLookAndFeelValues AValues, TObject* AObject) {
        if (IcxLookAndFeelListener* listener = LafListenerOf(AObject)) listener->MasterChanged(AMaster, AValues);
      },
      [](TcxLookAndFeel* ALaf, TcxLookAndFeelValues AValues) {
        --ALaf->FChangesPassingDown;
        if (ALaf->OnChanged) CallHandler(ALaf->OnChanged, ALaf, AValues);
      },
      // A walk a handler's failure ended passes nothing down any more.
      [](TcxLookAndFeel* ALaf) { --ALaf->FChangesPassingDown; });
}

void TcxLookAndFeel::ReleaseHeldPainter(TcxCustomLookAndFeelPainter* APainter) {
  if (FPainter == APainter || FSkinPainter == APainter) Changed(cxLookAndFeelAllValues);
}

void TcxLookAndFeel::ReleasePainter(TcxCustomLookAndFeelPainter* APainter) {
  // Every one lets go, also after a handler told of one letting go raised.
  TFirstError error;
  WalkTree(
      this, 0,
      [APainter, &error](TcxLookAndFeel* ALaf, TcxLookAndFeelValues&) {
        error.Run([ALaf, APainter] { ALaf->ReleaseHeldPainter(APainter); });
        return true;
      },
      [](TcxLookAndFeel*, TcxLookAndFeelValues, TObject*) {}, [](TcxLookAndFeel*, TcxLookAndFeelValues) {},
      [](TcxLookAndFeel*) {});
  error.Raise();
}

void TcxLookAndFeel::NotifyDestroying() {
  FIsDestruction = true;
  // Told from the destructor: an error of a listener's handler goes to the
  // application, and the others are told all the same.
  for (int i = 0; i < FChangeListenerList.Count(); ++i)
    if (TObject* object = FChangeListenerList.Items(i))
      if (IcxLookAndFeelListener* listener = LafListenerOf(object))
        CallGuarded(this, [&] { listener->MasterDestroying(this); });
  FIsDestruction = false;
}

void TcxLookAndFeel::SaveState() {
  FPrevState.Kind = Kind();
  FPrevState.NativeStyle = NativeStyle();
  FPrevState.SkinName = SkinName();
}

void TcxLookAndFeel::ReportChangedValues() {
  TcxLookAndFeelValues changed = 0;
  if (GetEffectiveKind() != FPrevState.Kind) changed |= lfvKind;
  if (GetEffectiveNativeStyle() != FPrevState.NativeStyle) changed |= lfvNativeStyle;
  if (GetEffectiveSkinName() != FPrevState.SkinName) changed |= lfvSkinName;
  Changed(changed);
}

TcxLookAndFeel* GetRootLookAndFeel() { return gRootLookAndFeel; }

void CreateRootLookAndFeel() {
  auto* root = new TcxLookAndFeel(nullptr);
  root->FIsRootLookAndFeel = true;
  gRootLookAndFeel = root;
}

// ===================================================================== controller

TcxLookAndFeelController::TcxLookAndFeelController(TComponent* AOwner) : TComponent(AOwner) {
  if (gRootLookAndFeel) gRootLookAndFeel->AddChangeListener(this);
}

TcxLookAndFeelController::~TcxLookAndFeelController() {
  if (gRootLookAndFeel) gRootLookAndFeel->RemoveChangeListener(this);
}

bool TcxLookAndFeelController::GetInterface(const GUID& iid, void** obj) {
  if (IsEqualGUID(iid, IID_IcxLookAndFeelListener)) {
    *obj = static_cast<IcxLookAndFeelListener*>(this);
    return true;
  }
  return TComponent::GetInterface(iid, obj);
}

void TcxLookAndFeelController::BeginUpdate() {
  if (gRootLookAndFeel) gRootLookAndFeel->BeginUpdate();
}

void TcxLookAndFeelController::EndUpdate() {
  if (gRootLookAndFeel) gRootLookAndFeel->EndUpdate();
}

void TcxLookAndFeelController::Reset() {
  if (!gRootLookAndFeel) return;
  gRootLookAndFeel->SetKind(lfUltraFlat);
  gRootLookAndFeel->SetNativeStyle(true);
  gRootLookAndFeel->SetSkinName({});
}

TcxLookAndFeelKind TcxLookAndFeelController::Kind() const {
  return gRootLookAndFeel ? gRootLookAndFeel->Kind() : lfUltraFlat;
}

void TcxLookAndFeelController::SetKind(TcxLookAndFeelKind Value) {
  if (gRootLookAndFeel) gRootLookAndFeel->SetKind(Value);
}

bool TcxLookAndFeelController::NativeStyle() const {
  return gRootLookAndFeel ? gRootLookAndFeel->NativeStyle() : true;
}

void TcxLookAndFeelController::SetNativeStyle(bool Value) {
  if (gRootLookAndFeel) gRootLookAndFeel->SetNativeStyle(Value);
}

TdxSkinName TcxLookAndFeelController::SkinName() const {
  return gRootLookAndFeel ? gRootLookAndFeel->SkinName() : TdxSkinName();
}

void TcxLookAndFeelController::SetSkinName(const TdxSkinName& Value) {
  if (gRootLookAndFeel) gRootLookAndFeel->SetSkinName(Value);
}

void TcxLookAndFeelController::MasterChanged(TcxLookAndFeel* Sender, TcxLookAndFeelValues AChangedValues) {
  (void)Sender, (void)AChangedValues;
  if (ComponentState() & csDesigning) Modified();
}

void TcxLookAndFeelController::MasterDestroying(TcxLookAndFeel* Sender) {
  (void)Sender;
  // Forms of this library carry no designer to tell of the change.
  (void)GetOwnerForm();
}

TComponent* TcxLookAndFeelController::GetOwnerForm() const {
  TComponent* owner = Owner();
  if (!owner) return nullptr;
  if (owner->Is<TCustomForm>()) return owner;
  if (owner->Owner() && owner->Owner()->Is<TCustomForm>() && owner->Is<TWinControl>()) return owner->Owner();
  return nullptr;
}

int LookAndFeelControllerCount() { return gControllerCount; }

// ===================================================================== skin support

bool IsSkinSupportedBy(TObject* AObject) {
  if (!AObject) return false;
  if (auto* support = Supports<IcxSkinSupport>(AObject, IID_IcxSkinSupport)) return support->IsSkinSupported();
  return Supports(AObject, IID_IcxSkinSupportMarker);
}

TcxSkinSupportQuery SkinSupportQuery() { return gSkinSupportQuery; }

// ===================================================================== unit

void cxLookAndFeelsUnitStart() {
  // Streamed with the forms that hold it.
  GroupDescendentsWith(&TcxLookAndFeelController::StaticClassInfo(), &TForm::StaticClassInfo());
  gSkinSupportQuery = &IsSkinSupportedBy;
  CreateRootLookAndFeel();
}

void cxLookAndFeelsUnitStop() {
  delete gRootLookAndFeel;  // its destructor clears the reference
  gRootLookAndFeel = nullptr;
  gControllerCount = 0;
  gSkinSupportQuery = nullptr;
}

}  // namespace tvk
