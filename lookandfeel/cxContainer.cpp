/*
 * Resolves the look of a bordered control that may wrap one inner window control, and paints it.
 * Each style keeps values with an assigned bit; a read tries the style, then its chain of
 * controllers, then a fallback. A change travels from a style to its owner: a controller passes it
 * to the styles listening to it, a container refreshes itself. A refresh computes the view info
 * first, then places and colours the inner control, sets the window region and invalidates;
 * painting reads that view info. Counters hold refreshes and notices back, because most steps
 * raise events that lead back here.
 */
#include "cxContainer.h"

#include "Application.h"
#include "Files.h"
#include "Forms.h"
#include "Lists.h"
#include "Streams.h"
#include "Themes.h"
#include "dxOffice11.h"
#include "dxUxTheme.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

namespace tvk {

namespace {

// An event lock raised for a scope and lowered again only while its owner
// lives (a handler run inside the lock may free it); a count whose owner
// cannot go meanwhile is a TCountScope.
struct TCountedLock {
  TCountedLock(int& ACount, const TcxObjectLinkScope* AOwner) : Count(ACount), Owner(AOwner) { ++Count; }
  ~TCountedLock() {
    // Count is a reference into the owner's memory, so lowering it after the owner is gone would
    // write to freed memory. A null owner means the count is lowered without asking.
    if (!Owner || Owner->Alive()) --Count;
  }
  // A copy would lower the count a second time.
  TCountedLock(const TCountedLock&) = delete;
  TCountedLock& operator=(const TCountedLock&) = delete;
  int& Count;
  const TcxObjectLinkScope* Owner;
};

}  // namespace

// Stands in for the controller of a normal style that is given none. It is a plain pointer that
// owns nothing: setting it tells no style, and styles read it when they are made or when their
// controller is set to null.
TcxStyleController* ContainerDefaultStyleController = nullptr;

namespace {

// One controller of a walk telling controllers' listeners: how far the walk
// through them got, of the count they had when it was raised.
struct TControllerWalkLevel {
  TcxStyleController* Controller;  // null once freed
  // The next listener to tell.
  std::size_t Index;
  // Listeners added at the end of the list while the walk runs lie beyond this count and are not
  // told by this level.
  std::size_t Count;
};

// A change walked down a chain of controllers on a list of its own: a
// controller whose style the walk is telling raises its own change, and the
// walk takes that up next, as a call a level deeper would have.
struct TControllerWalk {
  // Used as a stack: the back is the controller being walked now, and the one below it goes on
  // when the back is done.
  std::vector<TControllerWalkLevel> Levels;
  // The controller owning the style that is being told at this moment, null when that style
  // belongs to something else. ControllerChanged compares itself with it to choose between
  // queueing its change and starting a walk.
  TcxStyleController* Telling = nullptr;
  // Changes that came in while a style was told. They move to Levels once that call has returned.
  std::vector<TControllerWalkLevel> Raised;
  // The walk this one was started inside of, so a dying controller can be struck out of all
  // running walks and not just the innermost.
  TControllerWalk* Outer;
  // Links itself in as the innermost walk; the destructor puts the outer one back. This holds as
  // long as walks end in the reverse order of their start, which local variables guarantee.
  explicit TControllerWalk(TControllerWalk*& AInnermost) : Outer(AInnermost), Innermost(AInnermost) { Innermost = this; }
  ~TControllerWalk() { Innermost = Outer; }
  TControllerWalk(const TControllerWalk&) = delete;
  TControllerWalk& operator=(const TControllerWalk&) = delete;

private:
  TControllerWalk*& Innermost;
};

// Head of the list of running walks, null when none runs.
TControllerWalk* gControllerWalk = nullptr;

}  // namespace

namespace {

// Fixed when compiled: the unit's shut-down has no table of names to clear.
constexpr std::array<const wchar_t*, 10> kContainerStyleValueNames = {
    L"BorderColor", L"BorderStyle", L"Color", L"Edges", L"Font", L"HotTrack", L"Shadow", L"TextColor", L"TextStyle",
    L"TransparentBorder"};

// The values that exist on the normal style only.
constexpr TcxContainerStyleValues kContainerBaseOnlyValues =
    cxStyleValueBit(svEdges) | cxStyleValueBit(svFont) | cxStyleValueBit(svHotTrack) | cxStyleValueBit(svShadow) |
    cxStyleValueBit(svTransparentBorder);

// A focused or hot style's border when the normal style hot-tracks, by the
// normal style's border; normal and disabled rows keep it.
constexpr TcxContainerBorderStyle kContainerStateBorderStyles[4][7] = {
    {cbsNone, cbsSingle, cbsThick, cbsFlat, cbs3D, cbsUltraFlat, cbsOffice11},
    {cbsFlat, cbsThick, cbsThick, cbs3D, cbs3D, cbsUltraFlat, cbsOffice11},
    {cbsNone, cbsSingle, cbsThick, cbsFlat, cbs3D, cbsUltraFlat, cbsOffice11},
    {cbsFlat, cbsThick, cbsThick, cbs3D, cbs3D, cbsUltraFlat, cbsOffice11}};

// Indexed by the look and feel's Kind(), so the order here has to follow that enumeration.
constexpr TcxContainerBorderStyle kContainerKindBorderStyles[] = {cbsFlat, cbs3D, cbsUltraFlat, cbsOffice11};

}  // namespace

// ---- TcxContainerStyle

TcxContainerStyle::TcxContainerStyle(TPersistent* AOwner, bool ADirectAccessMode, TcxContainerStyle* AParentStyle,
                                     TcxContainerStateItem AState)
    : TcxInterfacedPersistent(AOwner), FDirectAccessMode(ADirectAccessMode), FState(AState) {
  // A parent handed to the normal style is dropped, because the normal style is itself the base
  // the other states refer to.
  if (AState != csNormal) FParentStyle = AParentStyle;
  // In direct access mode values are read straight from StyleData without any lookup, so the
  // assigned bits are set in advance.
  if (ADirectAccessMode) FAssignedValues = cxDirectAccessAssignedValues;
  // Only a normal style outside direct access mode owns a font; the other states reach it through
  // BaseStyle(). StyleData.Font merely borrows the pointer, and the change event turns an edit of
  // the font into a change of the style.
  if (AState == csNormal && !ADirectAccessMode) {
    FOwnFont = std::make_unique<TFont>();
    FOwnFont->OnChange = [this](TObject*) { FontChangeHandler(); };
    StyleData.Font = FOwnFont.get();
  }
  // A working copy for GetVisibleFont. Text colour and text style are written here and not into
  // the owned font, where they would raise its change event and mark the font as assigned.
  FVisibleFont = std::make_unique<TFont>();
  if (AState == csNormal) {
    FLookAndFeel = std::make_unique<TcxLookAndFeel>(this);
    FLookAndFeel->OnChanged = [this](TcxLookAndFeel* ALookAndFeel, TcxLookAndFeelValues) {
      // A change the controller's look and feel passes down reaches this
      // style through the controller as well, once that one hears it: told
      // here too, each link of a chain of controllers would hear it again
      // for every link above it.
      TcxLookAndFeel* master = ALookAndFeel->MasterLookAndFeel();
      if (master && master->IsPassingAChangeDown() && FStyleController &&
          master == FStyleController->Style()->LookAndFeel())
        return;
      NotifyStyleChanged();
    };
    // Comes last because joining a controller links this style's look and feel to the controller's
    // and copies a font into FOwnFont; both must exist by then.
    SetStyleController(FallbackStyleController());
  }
}

bool TcxContainerStyle::GetInterface(REFIID iid, void** object) {
  if (!IsEqualGUID(iid, IID_IcxSkinSupportMarker)) return TcxInterfacedPersistent::GetInterface(iid, object);
  *object = static_cast<IUnknown*>(this);
  return true;
}

TcxContainerStyle::~TcxContainerStyle() {
  // Set before anything is taken down: FlushChanges tests it, so changes raised while the members
  // go are not reported to the owner.
  FIsDestroying = true;
  // Must precede the reset of the look and feel, since leaving the controller also detaches that
  // look and feel from its master.
  if (FState == csNormal && FStyleController) FStyleController->RemoveStyleListener(this);
  FLookAndFeel.reset();
  FVisibleFont.reset();
  FOwnFont.reset();
}

TcxStyleController* TcxContainerStyle::FallbackStyleController() { return ContainerDefaultStyleController; }

// Asks the normal style's owner, whatever state this style is for. The result is null when the
// owner is no host, as callers have to expect for a style that stands alone or belongs to
// something else.
TcxContainerStyleHost* TcxContainerStyle::Container() {
  return dynamic_cast<TcxContainerStyleHost*>(BaseStyle()->Owner());
}

// Delivers what piled up since BeginUpdate: three setters called in between give one OnChanged.
// With updates nested twice, the inner EndUpdate lowers the count from 2 to 1 and FlushChanges
// still holds the notice back. An unmatched call leaves the count at 0.
void TcxContainerStyle::EndUpdate() {
  if (FUpdateCount > 0) --FUpdateCount;
  FlushChanges();
}

void TcxContainerStyle::NotifyStyleChanged() {
  FModified = true;
  FlushChanges();
}

void TcxContainerStyle::FlushChanges() {
  // While updates are locked FModified stays true, so the notice is postponed and not lost.
  if (!FModified || FUpdateCount > 0 || FIsDestroying || FDirectAccessMode) return;
  // Cleared before the handler runs: a change the handler makes to this style counts as a new one
  // and is reported in its own right.
  FModified = false;
  if (OnChanged) CallHandler(OnChanged, this);
}

// Callers list the names by counting up from 0 until this returns false. The name table is indexed
// by the value, so its order must match the numbering of the values.
bool TcxContainerStyle::GetStyleValueName(TcxContainerStyleValue AValue, WideString& AName) {
  const bool known = AValue >= 0 && AValue < int(kContainerStyleValueNames.size());
  AName = known ? WideString(kContainerStyleValueNames[AValue]) : WideString();
  return known;
}

// Compares without regard to case. AValue is left untouched when no name matches.
bool TcxContainerStyle::GetStyleValue(const WideString& APropertyName, TcxContainerStyleValue& AValue) {
  WideString name;
  for (int i = 0; i < GetStyleValueCount(); ++i)
    if (GetStyleValueName(i, name) && SameTextIgnoringCase(name, APropertyName)) {
      AValue = i;
      return true;
    }
  return false;
}

TcxContainerStyleValues TcxContainerStyle::HiddenExtendedStyleValues() { return kContainerBaseOnlyValues; }

// Names that are no style value count as published. For the others the hidden set decides: "Edges"
// is in it and gives false, "Color" is not and gives true.
bool TcxContainerStyle::IsExtendedStylePropertyPublished(const WideString& APropertyName) {
  if (SameTextIgnoringCase(APropertyName, L"LookAndFeel") || SameTextIgnoringCase(APropertyName, L"StyleController")) return false;
  TcxContainerStyleValue value = 0;
  if (!GetStyleValue(APropertyName, value)) return true;
  return (HiddenExtendedStyleValues() & cxStyleValueBit(value)) == 0;
}

// A known value is stored only if this style itself holds it, not when it comes from a controller
// or a fallback, and if the host agrees. The controller is stored by the normal style alone, and
// not when it is merely the default one.
bool TcxContainerStyle::IsPropertyStored(const WideString& APropertyName) {
  if (SameTextIgnoringCase(APropertyName, L"StyleController")) return FState == csNormal && StyleController();
  TcxContainerStyleValue value = 0;
  if (!GetStyleValue(APropertyName, value)) return true;
  if (!Has(value)) return false;
  TcxContainerStyleHost* host = Container();
  return !host || host->IsStylePropertyPublished(APropertyName, FState != csNormal);
}

// Registers one value with its reader, its writer and a way back. The getter runs once right here,
// for a value that is not stored, to remember what the field held before a load.
void TcxContainerStyle::DefineStreamedValue(TFiler& AFiler, const WideString& AName, TcxContainerStyleValue AValue,
                                            bool AIsBoolean, int32_t AMin, int32_t AMax,
                                            std::function<int32_t()> AGet, std::function<void(int32_t)> ASet,
                                            bool ANormalOnly) {
  const bool stored = IsPropertyStored(AName);
  // A failed load that set a value this style did not hold puts the field
  // back and takes the value's bit away again.
  TUnsetProc unset;
  if (!stored)
    unset = [this, AValue, ASet, held = AGet()] {
      ASet(held);
      FAssignedValues &= ~cxStyleValueBit(AValue);
      NotifyStyleChanged();
    };
  AFiler.DefineProperty(
      AName,
      [this, AValue, AIsBoolean, AMin, AMax, ASet, ANormalOnly](TReader& AReader) {
        const int32_t read = AIsBoolean ? int32_t(AReader.ReadBoolean()) : AReader.ReadInteger();
        if (read < AMin || read > AMax) throw EReadError(L"Invalid property value");
        // The value has been taken from the stream by now, so the reader stands at the next item
        // even though this one is dropped.
        if (ANormalOnly && FState != csNormal) return;
        ASet(read);
        Assigned(AValue);
        NotifyStyleChanged();
      },
      [AIsBoolean, AGet](TWriter& AWriter) {
        if (AIsBoolean)
          AWriter.WriteBoolean(AGet() != 0);
        else
          AWriter.WriteInteger(AGet());
      },
      stored, std::move(unset));
}

void TcxContainerStyle::DefineProperties(TFiler& AFiler) {
  TcxInterfacedPersistent::DefineProperties(AFiler);
  // Each value is streamed as this style's own field with its assigned bit, so
  // a style read back holds exactly the bits it was written with.
  struct TStreamedValue {
    TcxContainerStyleValue Value;
    bool IsBoolean;
    int32_t Min, Max;
    int32_t (*Get)(TcxContainerStyle&);
    void (*Set)(TcxContainerStyle&, int32_t);
  };
  // Colours may use all 32 bits, so no range can be checked for them. Enumerations, sets and flags
  // get limits, which keeps a damaged stream from casting an unknown number into them.
  constexpr int32_t kAnyMin = std::numeric_limits<int32_t>::min(), kAnyMax = std::numeric_limits<int32_t>::max();
  static constexpr TStreamedValue kStreamedValues[] = {
      {svBorderColor, false, kAnyMin, kAnyMax, [](TcxContainerStyle& s) { return int32_t(s.FBorderColor); },
       [](TcxContainerStyle& s, int32_t v) { s.FBorderColor = TColor(v); }},
      {svBorderStyle, false, cbsNone, cbsOffice11, [](TcxContainerStyle& s) { return int32_t(s.FBorderStyle); },
       [](TcxContainerStyle& s, int32_t v) { s.FBorderStyle = TcxContainerBorderStyle(v); }},
      {svColor, false, kAnyMin, kAnyMax, [](TcxContainerStyle& s) { return int32_t(s.StyleData.Color); },
       [](TcxContainerStyle& s, int32_t v) { s.StyleData.Color = TColor(v); }},
      {svEdges, false, 0, int32_t(cxBordersAll), [](TcxContainerStyle& s) { return int32_t(s.FEdges); },
       [](TcxContainerStyle& s, int32_t v) { s.FEdges = TcxBorders(v); }},
      {svHotTrack, true, 0, 1, [](TcxContainerStyle& s) { return int32_t(s.FHotTrack); },
       [](TcxContainerStyle& s, int32_t v) { s.FHotTrack = v != 0; }},
      {svShadow, true, 0, 1, [](TcxContainerStyle& s) { return int32_t(s.FShadow); },
       [](TcxContainerStyle& s, int32_t v) { s.FShadow = v != 0; }},
      {svTextColor, false, kAnyMin, kAnyMax, [](TcxContainerStyle& s) { return int32_t(s.StyleData.FontColor); },
       [](TcxContainerStyle& s, int32_t v) { s.StyleData.FontColor = TColor(v); }},
      {svTextStyle, false, 0, fsBold | fsItalic | fsUnderline | fsStrikeOut,
       [](TcxContainerStyle& s) { return int32_t(s.FTextStyle); },
       [](TcxContainerStyle& s, int32_t v) { s.FTextStyle = TFontStyles(v); }},
      {svTransparentBorder, true, 0, 1, [](TcxContainerStyle& s) { return int32_t(s.FTransparentBorder); },
       [](TcxContainerStyle& s, int32_t v) { s.FTransparentBorder = v != 0; }},
  };
  WideString name;
  // The bound on svTransparentBorder ends the loop should more names be known than there are rows
  // in the table above.
  for (TcxContainerStyleValue value = 0; GetStyleValueName(value, name) && value <= svTransparentBorder; ++value) {
    if (value == svFont) {
      // Only the style that owns a font keeps one to read into.
      if (FOwnFont) {
        // Copied while the properties are being defined, before any read, and shared with the undo
        // callback so it lives as long as that does.
        auto held = std::make_shared<TFont>();
        held->Assign(*FOwnFont);
        AFiler.DefineProperty(
            name,
            [this](TReader& AReader) {
              // The font keeps itself whole when its read fails: only a whole one is assigned.
              {
                // The lock keeps the font's change event from setting the assigned bit during the
                // read. The bit is set afterwards, once the read has gone through without an
                // exception.
                TCountScope lock(FFontAssignedValueLockCount);
                AReader.ReadPersistent(*FOwnFont);
              }
              Assigned(svFont);
              NotifyStyleChanged();
            },
            [this](TWriter& AWriter) { AWriter.WritePersistent(*FOwnFont); }, IsPropertyStored(name),
            [this, held, assigned = Has(svFont)] {
              {
                TCountScope lock(FFontAssignedValueLockCount);
                FOwnFont->Assign(*held);
              }
              if (!assigned) FAssignedValues &= ~cxStyleValueBit(svFont);
              NotifyStyleChanged();
            });
      }
      continue;
    }
    // The callbacks below keep a reference to this entry, which is sound because the table is
    // static and outlives the call. The search result is used unchecked, so each value the loop
    // reaches, except the font, needs a row.
    const TStreamedValue& entry =
        *std::find_if(std::begin(kStreamedValues), std::end(kStreamedValues),
                      [value](const TStreamedValue& e) { return e.Value == value; });
    // The normal style's own values read into another state's style are passed over.
    DefineStreamedValue(
        AFiler, name, entry.Value, entry.IsBoolean, entry.Min, entry.Max, [this, &entry] { return entry.Get(*this); },
        [this, &entry](int32_t v) { entry.Set(*this, v); }, (kContainerBaseOnlyValues & cxStyleValueBit(value)) != 0);
  }
  // A failed load puts back the look and feel, the controller and the font's
  // bit this style held, whether or not they were stored.
  if (FLookAndFeel)
    AFiler.DefineProperty(
        L"LookAndFeel", [this](TReader& AReader) { AReader.ReadPersistent(*FLookAndFeel); },
        [this](TWriter& AWriter) { AWriter.WritePersistent(*FLookAndFeel); }, FLookAndFeel->AssignedValues() != 0,
        [this, held = FLookAndFeel->OwnValues()] { FLookAndFeel->RestoreOwnValues(held); });
  // The controller is streamed by name and not by content. Reading it goes through
  // SetStyleController, so the style joins the listeners and takes over the font just as it would
  // at run time.
  AFiler.DefineProperty(
      L"StyleController",
      [this](TReader& AReader) { SetStyleController(FindStreamedStyleController(AReader.ReadString())); },
      [this](TWriter& AWriter) {
        // Without a name the reference could never be found again.
        if (StyleController()->Name().empty()) throw EWriteError(L"A style controller without a name cannot be stored");
        AWriter.WriteString(StyleController()->Name());
      },
      IsPropertyStored(L"StyleController"), [this, held = BaseStyle()->FStyleController] { SetStyleController(held); });
  // The mere presence of this entry carries the information: the byte is read to move the stream
  // on, but its value is not looked at.
  AFiler.DefineBinaryProperty(
      L"IsFontAssigned", [this](TStream& AStream) {
        (void)AStream.ReadValue<std::uint8_t>();
        Assigned(svFont);
      },
      [](TStream& AStream) { AStream.WriteValue<std::uint8_t>(1); }, IsPropertyStored(L"Font"),
      [this, held = Has(svFont)] {
        if (!held) FAssignedValues &= ~cxStyleValueBit(svFont);
      });
}

// Goes from the style to its component and from there to that component's owner, where the name is
// searched. For an edit on a form the edit is the owner and the form the root. A missing owner, an
// unknown name and a component of another class all end in the same read error.
TcxStyleController* TcxContainerStyle::FindStreamedStyleController(const WideString& AName) {
  // A controller is a sibling of the component the style belongs to.
  auto* owner = dynamic_cast<TComponent*>(BaseStyle()->Owner());
  TComponent* root = owner ? owner->Owner() : nullptr;
  auto* controller = dynamic_cast<TcxStyleController*>(root ? root->FindComponent(AName) : nullptr);
  if (!controller) throw EReadError(L"Style controller \"" + AName + L"\" not found");
  return controller;
}

// The controller's style for the same state: a hot style asks the controller's hot style, not its
// normal one. Null ends the lookup.
TcxContainerStyle* TcxContainerStyle::ControllerStyle() {
  TcxStyleController* controller = ActiveStyleController();
  return controller ? controller->Styles().GetStyleByState(FState) : nullptr;
}

// Climbs from this style to the controller's style of the same state, then to that controller's
// own controller, and takes the first that holds the value. Values kept by the normal style only
// are read from the base at each step: Shadow asked of a hot style looks at the normal style, then
// at the controller's normal style. On false AResult is unchanged and the caller turns to its
// fallback.
template <class T, class F>
bool TcxContainerStyle::FindAssigned(TcxContainerStyleValue AValue, F AOwn, T& AResult) {
  for (TcxContainerStyle* style = this; style; style = style->ControllerStyle()) {
    TcxContainerStyle* holder = (kContainerBaseOnlyValues & cxStyleValueBit(AValue)) ? style->BaseStyle() : style;
    if (holder->Has(AValue)) {
      AResult = AOwn(holder);
      return true;
    }
    // A style that is its own controller's style would repeat for ever.
    if (style->ControllerStyle() == style) break;
  }
  return false;
}

// Tells whether a value was set here or by a controller, as opposed to coming from a fallback. In
// direct access mode each known value counts as set. The transparent border counts only when the
// normal style itself holds it.
bool TcxContainerStyle::IsValueAssigned(TcxContainerStyleValue AValue) {
  if (FDirectAccessMode) return AValue >= 0 && AValue < GetStyleValueCount();
  if (AValue == svTransparentBorder) return BaseStyle()->Has(svTransparentBorder);
  if (AValue < 0 || AValue > svTextStyle) return false;
  // The lookup is run just for its yes or no; the getter hands back a dummy.
  int unused = 0;
  return FindAssigned(AValue, [](TcxContainerStyle*) { return 0; }, unused);
}

TColor TcxContainerStyle::BorderColor() {
  if (FDirectAccessMode) return clDefault;
  TColor result = clDefault;
  if (FindAssigned(svBorderColor, [](TcxContainerStyle* s) { return s->FBorderColor; }, result)) return result;
  return FallbackBorderColor();
}

TcxContainerBorderStyle TcxContainerStyle::BorderStyle() {
  if (FDirectAccessMode) return Has(svBorderStyle) ? FBorderStyle : FallbackBorderStyle();
  TcxContainerBorderStyle result = cbsNone;
  if (FindAssigned(svBorderStyle, [](TcxContainerStyle* s) { return s->FBorderStyle; }, result)) return result;
  return FallbackBorderStyle();
}

// The parent's colour goes before an assigned one while the host has ParentColor on. ResolveColor
// takes the two the other way round.
TColor TcxContainerStyle::Color() {
  if (FDirectAccessMode) return StyleData.Color;
  TcxContainerStyleHost* host = FState == csNormal ? Container() : nullptr;
  TColor parent = clDefault;
  if (host && host->ParentColor() && host->GetParentColor(parent)) return parent;
  TColor result = clDefault;
  if (FindAssigned(svColor, [](TcxContainerStyle* s) { return s->StyleData.Color; }, result)) return result;
  return FallbackColor();
}

// An assigned colour wins here, and the parent's is asked only when there is none and the host is
// not in place. ContainerStyleChanged writes this result to the control, where a colour set on the
// style must beat the parent's.
TColor TcxContainerStyle::ResolveColor() {
  if (FDirectAccessMode) return StyleData.Color;
  TColor result = clDefault;
  if (FindAssigned(svColor, [](TcxContainerStyle* s) { return s->StyleData.Color; }, result)) return result;
  TcxContainerStyleHost* host = FState == csNormal ? Container() : nullptr;
  if (host && !host->IsInplace() && host->ParentColor() && host->GetParentColor(result)) return result;
  return FallbackColor();
}

TcxBorders TcxContainerStyle::Edges() {
  if (FDirectAccessMode) return 0;
  TcxBorders result = 0;
  if (FindAssigned(svEdges, [](TcxContainerStyle* s) { return s->FEdges; }, result)) return result;
  return BaseStyle()->FallbackEdges();
}

// The disabled, focused and hot styles hand out the normal style's font, so a change made through
// any of them shows in all. In direct access mode the pointer is borrowed and may be null.
TFont* TcxContainerStyle::Font() {
  if (FDirectAccessMode) return StyleData.Font;
  return BaseStyle()->FOwnFont.get();
}

bool TcxContainerStyle::HotTrack() {
  if (FDirectAccessMode) return Has(svHotTrack) ? FHotTrack : FallbackHotTrack();
  bool result = false;
  // Being a value of the normal style only, it is looked up on the base at each link, and the
  // fallback is the base's as well.
  if (FindAssigned(svHotTrack, [](TcxContainerStyle* s) { return s->FHotTrack; }, result)) return result;
  return BaseStyle()->FallbackHotTrack();
}

bool TcxContainerStyle::Shadow() {
  if (FDirectAccessMode) return false;
  bool result = false;
  if (FindAssigned(svShadow, [](TcxContainerStyle* s) { return s->FShadow; }, result)) return result;
  return BaseStyle()->FallbackShadow();
}

TColor TcxContainerStyle::TextColor() {
  if (FDirectAccessMode) return StyleData.FontColor;
  TColor result = clDefault;
  if (FindAssigned(svTextColor, [](TcxContainerStyle* s) { return s->StyleData.FontColor; }, result)) return result;
  return FallbackTextColor();
}

// In direct access mode the style comes from the borrowed font, and no font means no style bits.
TFontStyles TcxContainerStyle::TextStyle() {
  if (FDirectAccessMode) return StyleData.Font ? StyleData.Font->Style() : 0;
  TFontStyles result = 0;
  if (FindAssigned(svTextStyle, [](TcxContainerStyle* s) { return s->FTextStyle; }, result)) return result;
  return FallbackTextStyle();
}

bool TcxContainerStyle::TransparentBorder() {
  if (FDirectAccessMode) return true;
  bool result = false;
  if (FindAssigned(svTransparentBorder, [](TcxContainerStyle* s) { return s->FTransparentBorder; }, result))
    return result;
  return BaseStyle()->FallbackTransparentBorder();
}

// Builds the font to draw with: the font first, then colour and style over it, since copying the
// font last would wipe them out. The result belongs to this style and is overwritten by the next
// call, so callers should copy what they need to keep.
TFont* TcxContainerStyle::GetVisibleFont() {
  if (TFont* font = Font()) FVisibleFont->Assign(*font);
  FVisibleFont->SetColor(TextColor());
  FVisibleFont->SetStyle(TextStyle());
  return FVisibleFont.get();
}

// ---- Fallbacks

TColor TcxContainerStyle::FallbackBorderColor() {
  // The default branch serves the focused and hot styles. They take what the normal style resolves
  // to, controllers included, and the normal case ends the recursion because it asks no other
  // style.
  switch (FState) {
    case csNormal: return TColor(kSystemColor | COLOR_WINDOWFRAME);
    case csDisabled: return clBtnShadow;
    default: return BaseStyle()->BorderColor();
  }
}

TcxContainerBorderStyle TcxContainerStyle::FallbackBorderStyle() {
  if (FState == csNormal) {
    TcxLookAndFeel* lookAndFeel = LookAndFeel();
    return lookAndFeel ? kContainerKindBorderStyles[lookAndFeel->Kind()] : cbs3D;
  }
  const TcxContainerBorderStyle base = BaseStyle()->BorderStyle();
  if (FState == csDisabled || !BaseStyle()->HotTrack()) return base;
  // Reached by the focused and hot styles alone. With hot tracking on and a normal border of
  // cbsFlat the hot style gets cbs3D, and from cbsNone it gets cbsFlat, so a border appears under
  // the mouse; cbs3D stays as it is. State and border serve as plain indexes, so the table has to
  // follow the order of both enumerations.
  return kContainerStateBorderStyles[FState][base];
}

// Without a host the style counts as parent coloured. A disabled container of that kind keeps its
// normal colour, while one with a window background turns to clBtnFace to show that it is
// disabled.
TColor TcxContainerStyle::FallbackColor() {
  TcxContainerStyleHost* host = Container();
  const bool parentColored = !host || host->UsesParentColorByDefault();
  switch (FState) {
    case csNormal: return parentColored ? clBtnFace : clWindow;
    case csDisabled: return parentColored ? BaseStyle()->Color() : clBtnFace;
    default: return BaseStyle()->Color();
  }
}

TColor TcxContainerStyle::FallbackTextColor() {
  switch (FState) {
    // With no text colour assigned, the owned font's colour is the text colour. That is how a font
    // passed down from a controller brings its colour along.
    case csNormal: return FOwnFont ? FOwnFont->Color() : clWindowText;
    case csDisabled: return clBtnShadow;
    default: return BaseStyle()->TextColor();
  }
}

TFontStyles TcxContainerStyle::FallbackTextStyle() {
  if (FState == csNormal) return FOwnFont ? FOwnFont->Style() : 0;
  return BaseStyle()->TextStyle();
}

// ---- Writing

void TcxContainerStyle::SetBorderColor(TColor AValue) {
  // The bit is tested along with the value: setting a colour equal to the inherited one still
  // makes it this style's own, and it stays when the controller changes later.
  if (Has(svBorderColor) && FBorderColor == AValue) return;
  FBorderColor = AValue;
  Assigned(svBorderColor);
  NotifyStyleChanged();
}

void TcxContainerStyle::SetBorderStyle(TcxContainerBorderStyle AValue) {
  if (Has(svBorderStyle) && FBorderStyle == AValue) return;
  FBorderStyle = AValue;
  Assigned(svBorderStyle);
  NotifyStyleChanged();
}

void TcxContainerStyle::SetColor(TColor AValue) {
  if (Has(svColor) && StyleData.Color == AValue) return;
  StyleData.Color = AValue;
  Assigned(svColor);
  NotifyStyleChanged();
}

void TcxContainerStyle::SetTextColor(TColor AValue) {
  if (Has(svTextColor) && TextColor() == AValue) return;
  StyleData.FontColor = AValue;
  Assigned(svTextColor);
  NotifyStyleChanged();
}

void TcxContainerStyle::SetTextStyle(TFontStyles AValue) {
  if (Has(svTextStyle) && TextStyle() == AValue) return;
  FTextStyle = AValue;
  Assigned(svTextStyle);
  NotifyStyleChanged();
}

// Edges live on the normal style, so setting them through the hot style changes the normal one.
// The notice is raised on the base as well, whose OnChanged the owner listens to. The setters for
// hot tracking, shadow and transparent border follow the same pattern.
void TcxContainerStyle::SetEdges(TcxBorders AValue) {
  TcxContainerStyle* base = BaseStyle();
  if (base->Has(svEdges) && base->FEdges == AValue) return;
  base->FEdges = AValue;
  base->Assigned(svEdges);
  base->NotifyStyleChanged();
}

void TcxContainerStyle::SetHotTrack(bool AValue) {
  TcxContainerStyle* base = BaseStyle();
  if (base->Has(svHotTrack) && base->FHotTrack == AValue) return;
  base->FHotTrack = AValue;
  base->Assigned(svHotTrack);
  base->NotifyStyleChanged();
}

void TcxContainerStyle::SetShadow(bool AValue) {
  TcxContainerStyle* base = BaseStyle();
  if (base->Has(svShadow) && base->FShadow == AValue) return;
  base->FShadow = AValue;
  base->Assigned(svShadow);
  base->NotifyStyleChanged();
}

void TcxContainerStyle::SetTransparentBorder(bool AValue) {
  TcxContainerStyle* base = BaseStyle();
  if (base->Has(svTransparentBorder) && base->FTransparentBorder == AValue) return;
  base->FTransparentBorder = AValue;
  base->Assigned(svTransparentBorder);
  base->NotifyStyleChanged();
}

void TcxContainerStyle::SetFont(TFont* AValue) {
  // Only the pointer is stored in this mode: the caller keeps the font and has to keep it alive
  // while the style uses it.
  if (FDirectAccessMode) {
    StyleData.Font = AValue;
    return;
  }
  TcxContainerStyle* base = BaseStyle();
  if (!AValue || !base->FOwnFont) return;
  // The font's change event marks the font as assigned and reports it.
  base->FOwnFont->Assign(*AValue);
  // Sets the bit whether or not the assignment raised a change event.
  base->Assigned(svFont);
}

// While the lock count is above 0 the font is being filled from elsewhere, from a controller, a
// stream or another style, and must not count as chosen here. The change is reported either way.
void TcxContainerStyle::FontChangeHandler() {
  if (FFontAssignedValueLockCount == 0) Assigned(svFont);
  NotifyStyleChanged();
}

void TcxContainerStyle::SetAssignedValues(TcxContainerStyleValues AValue) {
  if (FAssignedValues == AValue) return;
  FAssignedValues = AValue;
  // Taking the font's bit away makes the normal style fetch the font from its controllers again.
  // If the bit is still set, RefreshFont leaves the font alone.
  if (FState == csNormal) RefreshFont();
  NotifyStyleChanged();
}

// Fills the owned font from the nearest controller holding one and notes the outcome in
// FFontLookup, which spares the styles below the same climb. If controller A has a font and B
// follows A, B ends up with a copy marked FromController; a style following B takes that copy
// without going on to A.
void TcxContainerStyle::RefreshFont() {
  FFontLookup = TFontLookup::None;
  if (FState != csNormal || FDirectAccessMode || !FOwnFont || Has(svFont)) return;
  // Copying a controller's font must not turn it into a font of this style's own, or the next
  // change of the controller would be ignored.
  TCountScope lock(FFontAssignedValueLockCount);
  for (TcxContainerStyle* style = ControllerStyle(); style; style = style->ControllerStyle()) {
    // A controller's style that looked its font up already holds what lies
    // above it: a chain told from its head down is looked up once a link.
    if ((style->Has(svFont) || style->FFontLookup == TFontLookup::FromController) && style->FOwnFont) {
      FOwnFont->Assign(*style->FOwnFont);
      FFontLookup = TFontLookup::FromController;
      return;
    }
    // This controller has already looked and found no font above it, so climbing further is
    // pointless.
    if (style->FFontLookup == TFontLookup::Unassigned) break;
    if (style->ControllerStyle() == style) break;
  }
  FFontLookup = TFontLookup::Unassigned;
  TcxContainerStyleHost* host = Container();
  // With ParentFont on, the font is left as it is, because the parent supplies it. Otherwise a
  // font left over from a former controller is replaced by the default one.
  if (!host || !host->ParentFont()) FOwnFont->Assign(TFont());
}

// ---- Controllers

TcxStyleController* TcxContainerStyle::StyleController() {
  TcxStyleController* controller = ActiveStyleController();
  return controller == FallbackStyleController() ? nullptr : controller;
}

void TcxContainerStyle::SetStyleController(TcxStyleController* AValue) {
  TcxContainerStyle* base = BaseStyle();
  if (base != this) {
    base->SetStyleController(AValue);
    return;
  }
  TcxStyleController* fallback = FallbackStyleController();
  // The default controller's own style follows nobody, which gives the chains that lead to it an
  // end.
  if (fallback && Owner() == fallback) return;
  if (!AValue) AValue = fallback;
  // A controller whose chain leads back to this style would never end a lookup.
  for (TcxStyleController* c = AValue; c; c = c->Style()->FStyleController) {
    // Example: B's style is to follow A while A's style already follows B. The walk starts at A,
    // goes on to B, finds this very style there and refuses the change.
    if (c->Style() == this) return;
    if (c->Style()->FStyleController == c) break;
  }
  if (AValue == FStyleController) return;
  // The old controller is left before the new one is joined. Leaving sets the look and feel's
  // master to null and joining sets the new one; the other way round the style would end up
  // without a master.
  if (FStyleController) FStyleController->RemoveStyleListener(this);
  FStyleController = AValue;
  if (FStyleController) FStyleController->AddStyleListener(this);
  ControllerStyleChanged();
}

void TcxContainerStyle::ControllerStyleChanged() {
  // The font taken again and the controller's change are one notice.
  TUpdateScope update(this);
  RefreshFont();
  NotifyStyleChanged();
}

void TcxContainerStyle::ControllerDestroying(TcxStyleController* AController) {
  // Null turns into the default controller. The dying controller has already withdrawn itself from
  // that role, so the style cannot land on it again.
  if (ActiveStyleController() == AController) SetStyleController(nullptr);
}

// ---- Assignment and defaults

void TcxContainerStyle::Assign(const TPersistent& Source) {
  const auto* source = dynamic_cast<const TcxContainerStyle*>(&Source);
  if (!source) {
    TcxInterfacedPersistent::Assign(Source);
    return;
  }
  // Nothing in the source is meant to change; the cast is needed because the getters used below
  // are not const.
  auto* src = const_cast<TcxContainerStyle*>(source);
  TUpdateScope update(this);
  if (FState == csNormal) {
    // A source on the default controller hands over null, which puts this style on the default as
    // well.
    SetStyleController(src->StyleController());
    if (FLookAndFeel && src->LookAndFeel()) FLookAndFeel->Assign(*src->LookAndFeel());
  }
  // The raw fields are copied whether or not their bits are set. Those without a bit have no
  // effect on a lookup until the bit comes.
  FBorderColor = src->FBorderColor;
  FBorderStyle = src->FBorderStyle;
  FEdges = src->FEdges;
  FHotTrack = src->FHotTrack;
  FShadow = src->FShadow;
  FTransparentBorder = src->FTransparentBorder;
  StyleData.Color = src->StyleData.Color;
  if (FDirectAccessMode) {
    StyleData.Font = src->Font();
    StyleData.FontColor = src->TextColor();
  } else {
    if (FOwnFont && src->Font()) {
      TCountScope lock(FFontAssignedValueLockCount);
      FOwnFont->Assign(*src->Font());
      // A direct access source keeps its text colour beside the font. It is moved into the font
      // here, since that is where the text colour fallback reads it.
      if (src->FDirectAccessMode) FOwnFont->SetColor(src->TextColor());
    }
    StyleData.FontColor = src->TextColor();
    FTextStyle = src->TextStyle();
  }
  // Copied after the values, so the result holds exactly the source's bits, whatever the steps
  // above have set or cleared.
  FAssignedValues = src->FAssignedValues;
  NotifyStyleChanged();
}

void TcxContainerStyle::RestoreDefaults() {
  TUpdateScope update(this);
  // Clearing the bits is all the disabled, focused and hot styles need. The look and feel and the
  // host's parent settings below are handled by the normal style.
  SetAssignedValues(0);
  if (FState != csNormal) return;
  if (FLookAndFeel) FLookAndFeel->Reset();
  TcxContainerStyleHost* host = Container();
  if (host) {
    host->SetParentColor(false);
    host->SetParentFont(true);
  } else if (!FDirectAccessMode && FOwnFont) {
    TCountScope lock(FFontAssignedValueLockCount);
    FOwnFont->Assign(TFont());
  }
  if (host && host->UsesParentColorByDefault()) {
    TcxContainerStyle* controllerStyle = ControllerStyle();
    TColor unused = clDefault;
    // ParentColor goes back on only if no controller in the chain supplies a colour. Color()
    // prefers the parent's, so switching it on regardless would hide the controller's colour.
    const bool controllerColor =
        controllerStyle && controllerStyle->FindAssigned(svColor, [](TcxContainerStyle* s) { return s->StyleData.Color; }, unused);
    if (!controllerColor) host->SetParentColor(true);
  }
}

// ---- TcxContainerStyles

TcxContainerStyles::TcxContainerStyles(TPersistent* AOwner, TcxContainerStyleClass AStyleClass) {
  if (!AStyleClass) AStyleClass = ContainerStyleClassOf<TcxContainerStyle>();
  // The normal style is made in the first round, as the others take it as their parent. In that
  // first round the slot passed as parent belongs to the style being made, and the constructor
  // ignores it.
  for (int state = csNormal; state <= csHotTrack; ++state)
    FStyles[state] = AStyleClass->Create(AOwner, false, FStyles[csNormal], TcxContainerStateItem(state));
}

TcxContainerStyles::~TcxContainerStyles() {
  // Runs backwards so that the normal style goes last, since the others refer to it. The slot is
  // emptied before the style in it is deleted.
  for (int state = csHotTrack; state >= csNormal; --state) delete std::exchange(FStyles[state], nullptr);
}

void TcxContainerStyles::SetOnChanged(const TNotifyEvent& AEvent) {
  for (TcxContainerStyle* style : FStyles) style->OnChanged = AEvent;
}

void TcxContainerStyles::RestoreDefaults() {
  for (TcxContainerStyle* style : FStyles) style->RestoreDefaults();
}

// ---- TcxStyleController

TcxStyleController::TcxStyleController(TComponent* AOwner) : TcxStyleController(AOwner, nullptr) {}

TcxStyleController::TcxStyleController(TComponent* AOwner, TcxContainerStyleClass AStyleClass)
    : TcxScalableComponent(AOwner) {
  FStyles = std::make_unique<TcxContainerStyles>(this, AStyleClass);
  // A change in any state's style tells all listeners, which then look their values up anew; which
  // value changed is not passed on.
  FStyles->SetOnChanged([this](TObject*) { ControllerChanged(); });
}

TcxStyleController::~TcxStyleController() {
  // Freed by a program as the default: its users, told below, fall back to
  // none, as do the styles made later.
  if (ContainerDefaultStyleController == this) ContainerDefaultStyleController = nullptr;
  // The destructor may run inside a handler that a walk has called. Those walks still hold this
  // pointer in their levels, so it is struck out, and the loop drops a null level.
  for (TControllerWalk* walk = gControllerWalk; walk; walk = walk->Outer) {
    for (TControllerWalkLevel& level : walk->Levels)
      if (level.Controller == this) level.Controller = nullptr;
    for (TControllerWalkLevel& level : walk->Raised)
      if (level.Controller == this) level.Controller = nullptr;
    if (walk->Telling == this) walk->Telling = nullptr;
  }
  // From here on ControllerChanged calls its event handler but tells no listeners.
  FIsDestruction = true;
  // Each listener leaves as it is told, and its handlers may free or add others: rounds until every
  // one listed was told once, so none keeps this controller.
  std::vector<TcxContainerStyle*> told;
  const auto untold = [&](TcxContainerStyle* style) {
    return std::find(told.begin(), told.end(), style) == told.end();
  };
  while (std::any_of(FListeners.begin(), FListeners.end(), untold))
    TellListed(FListeners, TListOrder::LastToFirst, [&](TcxContainerStyle* style) {
      if (!untold(style)) return;
      told.push_back(style);
      style->ControllerDestroying(this);
    });
  // The styles outlive the telling, because each listener's look and feel has this controller's as
  // its master until that listener has left.
  FStyles.reset();
  FListeners.clear();
}

void TcxStyleController::Loaded() {
  TcxScalableComponent::Loaded();
  // Tells the listeners again once the whole controller has been read, so they see its final
  // values.
  ControllerChanged();
}

// Tells the listeners depth first without recursion. Say A is followed by the style of controller
// B and by a container's style, and B by one more style. B's style is told, B raises its own
// change, which is queued; B's level goes on top and its listener is told, then A's walk goes on
// with the container's style.
void TcxStyleController::ControllerChanged() {
  if (OnStyleChanged) CallHandler(OnStyleChanged, this);
  if (FIsDestruction) return;
  // This change is the echo of what the running walk has just told this controller's style.
  // Queueing it keeps the call depth flat however long the chain of controllers is.
  if (gControllerWalk && gControllerWalk->Telling == this) {
    gControllerWalk->Raised.push_back({this, 0, FListeners.size()});
    return;
  }
  TControllerWalk walk(gControllerWalk);
  walk.Levels.push_back({this, 0, FListeners.size()});
  while (!walk.Levels.empty()) {
    // This reference is good only until Levels grows below, so nothing after the pushes may use
    // it.
    TControllerWalkLevel& level = walk.Levels.back();
    TcxStyleController* const controller = level.Controller;
    // A level ends when its controller was freed, when all listeners it started with have had
    // their turn, or when the list has become shorter than the position reached.
    if (!controller || level.Index >= level.Count || level.Index >= controller->FListeners.size()) {
      walk.Levels.pop_back();
      continue;
    }
    TcxContainerStyle* const style = controller->FListeners[level.Index++];
    // Null for a style that belongs to a container. A controller whose change is raised during
    // that call then starts a nested walk of its own.
    walk.Telling = dynamic_cast<TcxStyleController*>(style->Owner());
    style->ControllerStyleChanged();
    walk.Telling = nullptr;
    // Walked in the order raised, each before this level's next listener.
    for (auto raised = walk.Raised.rbegin(); raised != walk.Raised.rend(); ++raised)
      if (raised->Controller) walk.Levels.push_back(*raised);
    walk.Raised.clear();
  }
}

// Null and styles already listed are passed over, so joining twice does not bring a second notice.
// The list does not own the styles: each has to leave before it is freed, as the style's
// destructor does.
void TcxStyleController::AddStyleListener(TcxContainerStyle* AStyle) {
  if (!AStyle || std::find(FListeners.begin(), FListeners.end(), AStyle) != FListeners.end()) return;
  FListeners.push_back(AStyle);
  if (AStyle->LookAndFeel()) AStyle->LookAndFeel()->SetMasterLookAndFeel(Style()->LookAndFeel());
}

// Undoes both halves of joining. A style that is not listed is left alone, including its look and
// feel's master, which may belong to another controller.
void TcxStyleController::RemoveStyleListener(TcxContainerStyle* AStyle) {
  auto it = std::find(FListeners.begin(), FListeners.end(), AStyle);
  if (it == FListeners.end()) return;
  FListeners.erase(it);
  if (AStyle->LookAndFeel()) AStyle->LookAndFeel()->SetMasterLookAndFeel(nullptr);
}

void TcxStyleController::DoChangeScale(int M, int D) {
  if (M <= 0 || D <= 0) return;  // no scale
  for (int state = csNormal; state <= csHotTrack; ++state) {
    TcxContainerStyle* style = FStyles->GetStyleByState(TcxContainerStateItem(state));
    // Scales just the fonts set on this controller; inherited ones are scaled where they are held.
    // With M 144 and D 96 a height of -12 becomes -18. The new height raises the font's change
    // event, which tells the listeners.
    if (style->Has(svFont) && style->Font()) style->Font()->SetHeight(MulDiv(style->Font()->Height(), M, D));
  }
}

// ---- Free routines

namespace {

// Counts the attempts to set a window region, refused ones included, and is read through
// cxContainerWindowRegionSetCount.
int gContainerRegionSets = 0;

using TGetScrollBarInfoFunc = BOOL(WINAPI*)(HWND, LONG, PSCROLLBARINFO);
// Looked up by name when first needed and kept. The result is null where user32.dll does not
// export the function, so callers test it before the call.
TGetScrollBarInfoFunc ContainerScrollBarInfoEntry() {
  static const TGetScrollBarInfoFunc entry = reinterpret_cast<TGetScrollBarInfoFunc>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetScrollBarInfo")));
  return entry;
}

// Crossed sides count as empty too. They arise when a control is smaller than the borders taken
// off it.
bool ContainerRectEmpty(const RECT& R) { return R.right <= R.left || R.bottom <= R.top; }

// The four strips between AOuter and AInner.
std::array<RECT, 4> ContainerFrameStrips(const RECT& AOuter, const RECT& AInner) {
  // The left and right strips take the full height, the top and bottom ones just the width between
  // them, so no pixel lies in two strips. For outer {0,0,100,50} and inner {2,2,98,48} they are
  // {0,0,2,50}, {2,0,98,2}, {98,0,100,50} and {2,48,98,50}.
  return {RECT{AOuter.left, AOuter.top, AInner.left, AOuter.bottom}, RECT{AInner.left, AOuter.top, AInner.right, AInner.top},
          RECT{AInner.right, AOuter.top, AOuter.right, AOuter.bottom},
          RECT{AInner.left, AInner.bottom, AInner.right, AOuter.bottom}};
}

}  // namespace

TColor GetHotTrackBorderColor(bool AHot, bool AOffice11) {
  if (!AHot) return clBtnShadow;
  return AOffice11 ? Office11SchemeColor(22) : clHighlight;
}

// Measured with the standard painter, whatever painter the container draws with; 0 when there is
// no painter.
int GetStandardContainerBorderWidth(TcxContainerBorderStyle ABorderStyle) {
  TcxLookAndFeelPaintersManager* manager = cxLookAndFeelPaintersManager();
  TcxCustomLookAndFeelPainter* painter = manager ? manager->GetPainter(lfsStandard) : nullptr;
  return painter ? painter->GetContainerBorderWidth(ABorderStyle) : 0;
}

// Moves in the sides that have no border. With a width of 2 and just the left and top edges,
// {0,0,100,20} becomes {0,0,98,18}.
void ShrinkRectOutsideEdges(RECT& R, int AWidth, TcxBorders AEdges) {
  if (!(AEdges & bLeft)) R.left += AWidth;
  if (!(AEdges & bTop)) R.top += AWidth;
  if (!(AEdges & bRight)) R.right -= AWidth;
  if (!(AEdges & bBottom)) R.bottom -= AWidth;
}

void PaintContainerShadow(TcxCanvas& ACanvas, const RECT& R) {
  const int w = cxContainerShadowWidth;
  for (const RECT strip : {RECT{R.left + w, R.bottom, R.right, R.bottom + w}, RECT{R.right, R.top + w, R.right + w, R.bottom + w}}) {
    RECT r = strip;
    ACanvas.FillRect(r, clBtnShadow);
    // Taking the strip out of the clip area keeps later drawing on this canvas from covering the
    // shadow.
    ACanvas.ExcludeClipRect(strip);
  }
}

// Fills what lies between the two rectangles. Equal rectangles leave nothing to fill, and an empty
// inner one means the whole outer rectangle is frame.
void FillRectFrame(TcxCanvas& ACanvas, const RECT& AOuter, const RECT& AInner, TColor AColor) {
  if (ContainerRectEmpty(AOuter) || EqualRect(&AOuter, &AInner)) return;
  if (ContainerRectEmpty(AInner)) {
    RECT r = AOuter;
    ACanvas.FillRect(r, AColor);
    return;
  }
  for (RECT strip : ContainerFrameStrips(AOuter, AInner))
    if (!ContainerRectEmpty(strip)) ACanvas.FillRect(strip, AColor);
}

// Marks the frame alone for repainting, so what lies inside AInner is not redrawn along with it.
void InvalidateRectFrame(HWND AWnd, const RECT& AOuter, const RECT& AInner, bool AErase) {
  if (ContainerRectEmpty(AOuter) || EqualRect(&AOuter, &AInner)) return;
  if (ContainerRectEmpty(AInner)) {
    InvalidateRect(AWnd, &AOuter, AErase);
    return;
  }
  for (const RECT& strip : ContainerFrameStrips(AOuter, AInner))
    if (!ContainerRectEmpty(strip)) InvalidateRect(AWnd, &strip, AErase);
}

// The result is the bounds joined with a copy of them moved right and down by the shadow width,
// less AExcluded. The caller owns it. Null means that no region is needed for a shadow.
TcxRegion* BuildShadowRegion(const RECT& ABounds, const RECT& AExtent, const RECT& AExcluded, bool AShadow,
                             bool ANativeBorder) {
  if (!AShadow || ANativeBorder) return nullptr;
  auto* region = new TcxRegion(CreateRectRgnIndirect(&ABounds));
  RECT moved = ABounds;
  OffsetRect(&moved, cxContainerShadowWidth, cxContainerShadowWidth);
  // AExtent trims the moved copy on each side before the two are joined.
  moved.left += AExtent.left;
  moved.top += AExtent.top;
  moved.right -= AExtent.right;
  moved.bottom -= AExtent.bottom;
  HRGN shadow = CreateRectRgnIndirect(&moved);
  CombineRgn(region->Handle(), region->Handle(), shadow, RGN_OR);
  DeleteObject(shadow);
  if (!ContainerRectEmpty(AExcluded)) {
    HRGN excluded = CreateRectRgnIndirect(&AExcluded);
    CombineRgn(region->Handle(), region->Handle(), excluded, RGN_DIFF);
    DeleteObject(excluded);
  }
  return region;
}

// Takes ownership of ARegion, null included, and frees it on each way out.
void AssignRegionToWindow(HWND AWnd, TcxRegion* ARegion) {
  std::unique_ptr<TcxRegion> region(ARegion);
  // The window's region, left empty when it has none (some systems answer so
  // for an empty region too). A new region is compared with it even when
  // empty: a container smaller than its borders has one, and set again it
  // would be set on every refresh its own paint causes.
  HRGN current = CreateRectRgn(0, 0, 0, 0);
  const int kind = GetWindowRgn(AWnd, current);
  const bool differs =
      region ? !EqualRgn(current, region->Handle()) : (kind == SIMPLEREGION || kind == COMPLEXREGION);
  DeleteObject(current);
  if (!differs) return;
  HRGN handle = nullptr;
  if (region) {
    // The window gets a copy, because it keeps the handle it accepts while the region object
    // deletes its own at the end of this function.
    handle = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(handle, region->Handle(), nullptr, RGN_COPY);
  }
  ++gContainerRegionSets;
  if (!SetWindowRgn(AWnd, handle, TRUE) && handle) DeleteObject(handle);
}

void ApplyInnerControlRegion(TWinControl* AControl, const TcxContainerInnerControlBounds& APart) {
  if (!AControl || !AControl->HandleAllocated()) return;
  // IsEmpty means that nothing is cut off. The window then gets no region and shows in full.
  HRGN region = APart.IsEmpty ? nullptr : CreateRectRgnIndirect(&APart.Rect);
  ++gContainerRegionSets;
  // The window owns a region it took; one it refused is ours to delete.
  if (!SetWindowRgn(AControl->Handle(), region, TRUE) && region) DeleteObject(region);
}

int cxContainerWindowRegionSetCount() { return gContainerRegionSets; }

bool IsScrollBarInfoAvailable() { return ContainerScrollBarInfoEntry() != nullptr; }

bool QueryScrollBarInfo(HWND AWnd, LONG AObjectId, SCROLLBARINFO& AInfo) {
  TGetScrollBarInfoFunc entry = ContainerScrollBarInfoEntry();
  // The size has to be filled in before the call, as the function uses it to recognise the
  // structure.
  AInfo.cbSize = sizeof(SCROLLBARINFO);
  return entry && entry(AWnd, AObjectId, &AInfo);
}

// Climbs while the window is a child window and stops at the first that is not. Null in gives null
// out.
HWND GetTopLevelAncestor(HWND AWnd) {
  while (AWnd && (GetWindowLongPtrW(AWnd, GWL_STYLE) & WS_CHILD)) AWnd = GetParent(AWnd);
  return AWnd;
}

RECT GetControlSizeRect(TControl* AControl) { return {0, 0, AControl->Width(), AControl->Height()}; }

bool CompareStringsCase(std::wstring_view S1, std::wstring_view S2, bool ACaseSensitive) {
  if (!ACaseSensitive) return UpperCaseText(S1) == UpperCaseText(S2);
  // The lengths are passed along because a string view need not end in a null character. A failed
  // comparison returns 0 and therefore counts as not equal.
  return CompareStringW(LOCALE_USER_DEFAULT, 0, S1.data(), int(S1.size()), S2.data(), int(S2.size())) == CSTR_EQUAL;
}

bool IsWindowVisibleControl(TWinControl* AControl) {
  return AControl->HandleAllocated() && IsWindowVisible(AControl->Handle());
}

// ---- TcxContainerViewInfo

void TcxContainerViewInfo::DrawBorder(TcxCanvas& ACanvas, const RECT& R) {
  if (Painter) Painter->DrawContainerBorder(ACanvas, R, BorderStyle, BorderWidth, BorderColor, Edges);
}

void TcxContainerViewInfo::Assign(TObject* ASource) {
  if (auto* source = dynamic_cast<TcxContainerViewInfo*>(ASource)) ClientRect = source->ClientRect;
}

std::unique_ptr<TcxRegion> TcxContainerViewInfo::GetUpdateRegion(TcxContainerViewInfo*) {
  return std::make_unique<TcxRegion>();
}

void TcxContainerViewInfo::Offset(int DX, int DY) {
  OffsetRect(&BorderRect, DX, DY);
  OffsetRect(&Bounds, DX, DY);
  OffsetRect(&ClientRect, DX, DY);
}

// Without a look and feel there is no painter; DrawBorder then draws nothing and the border width
// is taken as 0.
void TcxContainerViewInfo::UpdateStyle(TcxContainerStyle* AStyle) {
  TcxLookAndFeel* lookAndFeel = AStyle->LookAndFeel();
  Painter = lookAndFeel ? lookAndFeel->Painter() : nullptr;
  UseSkins = lookAndFeel && lookAndFeel->SkinPainter();
}

void TcxContainerViewInfo::InternalDrawBackground(TcxCanvas& ACanvas) {
  if (NativeStyle) {
    DrawNativeBackground(ACanvas);
    return;
  }
  // BorderRect is the area inside the border, so it is widened to the border's outer edge. The
  // right and bottom sides grow at first just where an edge is drawn, which puts the shadow
  // directly against what is visible.
  RECT r = BorderRect;
  r.left -= BorderWidth;
  r.top -= BorderWidth;
  if (Edges & bRight) r.right += BorderWidth;
  if (Edges & bBottom) r.bottom += BorderWidth;
  if (Shadow) PaintContainerShadow(ACanvas, r);
  // The painter gets the full rectangle and the edges separately. For BorderRect {2,2,98,18},
  // width 2 and no right edge, the shadow used {0,0,98,20} and the border now uses {0,0,100,20}.
  if (!(Edges & bRight)) r.right += BorderWidth;
  if (!(Edges & bBottom)) r.bottom += BorderWidth;
  DrawBorder(ACanvas, r);
  RECT inner = BorderRect;
  ACanvas.FillRect(inner, FBackgroundColor);
}

namespace {

constexpr int kThemeBorderColorProp = 3801;  // TMT_BORDERCOLOR
constexpr int kThemeFillColorProp = 3802;    // TMT_FILLCOLOR

// The frame colour of a themed container: the list box's under desktop
// composition, the combo box's otherwise; clBtnShadow when the theme has none.
TColor NativeContainerFrameColor() {
  const bool composed = cxControlSystemQueries().CompositionOn();
  HTHEME theme = GetThemeHandleForType(composed ? totListBox : totComboBox);
  COLORREF color = 0;
  if (theme && SUCCEEDED(GetThemeColor(theme, composed ? 3 : 1, 1, kThemeBorderColorProp, color))) return TColor(color);
  return clBtnShadow;
}

}  // namespace

void TcxContainerViewInfo::DrawNativeBackground(TcxCanvas& ACanvas) {
  if (BorderStyle == cbsNone) {
    ACanvas.FillRect(Bounds, FBackgroundColor);
    return;
  }
  RECT content = Bounds;
  if (HTHEME theme = GetThemeHandleForType(ThemedObjectType))
    if (FAILED(GetThemeBackgroundContentRect(theme, ACanvas.Handle(), 1, NativeState, Bounds, content))) content = Bounds;
  ACanvas.FillRect(content, FBackgroundColor);
  // If there is no theme or its query failed, content equals Bounds, the fill above has covered
  // everything, and this call finds no frame to draw.
  FillRectFrame(ACanvas, Bounds, content, NativeContainerFrameColor());
}

// ---- TcxContainer

TcxContainer::TcxContainer(TComponent* AOwner) : TcxContainer(AOwner, nullptr, nullptr) {}

TcxContainer::TcxContainer(TComponent* AOwner, TcxContainerStyleClass AStyleClass,
                           std::unique_ptr<TcxContainerViewInfo> AViewInfo)
    : TcxControl(AOwner) {
  FStyles = std::make_unique<TcxContainerStyles>(this, AStyleClass);
  FStyles->SetOnChanged([this](TObject* AStyle) { ContainerStyleChanged(AStyle); });
  FActiveStyle = FStyles->Style();
  FViewInfo = AViewInfo ? std::move(AViewInfo) : std::make_unique<TcxContainerViewInfo>();
  // Makes the control's look and feel follow its normal style's, which in turn follows that of the
  // style's controller.
  LookAndFeel()->SetMasterLookAndFeel(Style()->LookAndFeel());
  SetControlStyle(ControlStyle() | csCaptureMouse | csSetCaption);
  SetTabStop(true);
  // A colour already supplied, for instance by the default controller, keeps ParentColor off,
  // since the parent's colour would take precedence over it.
  SetParentColor(UsesParentColorByDefault() && !IsInplace() && !Style()->IsValueAssigned(svColor));
  if (!ParentColor()) TControl::SetColor(clWindow);
  ClearSavedChildControlRegions();
  // Style notices and refreshes are ignored until this point, so none of them meets a half-built
  // container.
  FIsCreating = false;
}

TcxContainer::~TcxContainer() {
  // Mouse tracking holds this container, so it ends before any part is taken down.
  EndMouseTracking(this);
  if (FInnerControl) std::exchange(FInnerControl, nullptr)->RemoveFreeNotification(this);
  FViewInfo.reset();
  // The styles are cut off from the container before they are freed, so nothing they raise on the
  // way can call back into it.
  FStyles->SetOnChanged(nullptr);
  FStyles.reset();
}

// The inner control is referred to but not owned. The free notification is what lets Notification
// clear the pointer when that control goes first, so registering and unregistering must stay in
// pairs.
void TcxContainer::SetInnerControl(TWinControl* AValue) {
  if (FInnerControl == AValue) return;
  if (FInnerControl) FInnerControl->RemoveFreeNotification(this);
  FInnerControl = AValue;
  if (FInnerControl) FInnerControl->FreeNotification(this);
  // The new inner control's window may carry a region from before.
  ClearSavedChildControlRegions();
  if (HandleAllocated() && !(ComponentState() & csDestroying)) ShortRefreshContainer(false);
}

void TcxContainer::Notification(TComponent* AComponent, TOperation AOperation) {
  TcxControl::Notification(AComponent, AOperation);
  if (AOperation == TOperation::opRemove && AComponent == FInnerControl) FInnerControl = nullptr;
}

// AColor is left untouched when there is no parent, so the result has to be tested.
bool TcxContainer::GetParentColor(TColor& AColor) {
  if (!Parent()) return false;
  AColor = Parent()->Color();
  return true;
}

void TcxContainer::DefineProperties(TFiler& AFiler) {
  TcxControl::DefineProperties(AFiler);
  static constexpr std::pair<const wchar_t*, TcxContainerStateItem> kStreamedStyles[] = {
      {L"Style", csNormal}, {L"StyleDisabled", csDisabled}, {L"StyleFocused", csActive}, {L"StyleHot", csHotTrack}};
  for (const auto& [name, state] : kStreamedStyles) {
    TcxContainerStyle* style = FStyles->GetStyleByState(state);
    // Each style is offered without condition. What it writes is settled value by value in its own
    // DefineProperties, so a style without assigned values adds none of them to the stream.
    AFiler.DefineProperty(
        name, [style](TReader& AReader) { AReader.ReadPersistent(*style); },
        [style](TWriter& AWriter) { AWriter.WritePersistent(*style); }, true);
  }
}

bool TcxContainer::IsStylePropertyPublished(const WideString& AName, bool AExtended) {
  // The focused, disabled and hot styles show only their own values.
  return !AExtended || StyleHot()->IsExtendedStylePropertyPublished(AName);
}

bool TcxContainer::IsContainerFocused() { return HandleAllocated() && Focused(); }

// The container counts as focused while its inner control is. A test of the container's own window
// alone would show it unfocused whenever the user types in the inner control.
bool TcxContainer::Focused() const {
  if (ComponentState() & csDesigning) return false;
  return TcxControl::Focused() || (FInnerControl && FInnerControl->Focused());
}

void TcxContainer::SetFocus() {
  if ((ComponentState() & csDesigning) || Focused()) return;
  // The focus change's handlers may free the container.
  TcxObjectLinkScope link(this);
  TcxControl::SetFocus();
  // The focus is passed on only if it really arrived at this window, as a handler may have sent it
  // elsewhere. The form is told that the inner control is now its active one.
  if (link.Alive() && HasInnerControlHandle() && HandleAllocated() && GetFocus() == Handle()) {
    FocusInnerControl();
    if (TCustomForm* form = GetParentForm(this)) form->FocusControl(FInnerControl);
  }
}

void TcxContainer::FocusInnerControl() { FInnerControl->SetFocus(); }

void TcxContainer::Invalidate() {
  TcxControl::Invalidate();
  if (FInnerControl) FInnerControl->Invalidate();
}

void TcxContainer::Update() {
  TcxControl::Update();
  if (FInnerControl) FInnerControl->Update();
}

void TcxContainer::Loaded() {
  TcxControl::Loaded();
  {
    // The move may raise size messages, each asking for a refresh; the lock holds them back.
    TCountScope lock(FRefreshLockCount);
    PlaceInnerControl();
  }
  // Style notices are ignored while loading, so the streamed values are applied here in one go.
  ContainerStyleChanged(Style());
}

// A press handed on from the inner control must not pull the focus to the container, which is what
// FInnerControlMouseDown guards against.
bool TcxContainer::CanFocusOnClick() {
  return TcxControl::CanFocusOnClick() && !(HasInnerControlHandle() && FInnerControl->Focused()) &&
         !FInnerControlMouseDown;
}

bool TcxContainer::MayFocus() { return !FInnerControl || !FInnerControl->Focused(); }

void TcxContainer::LockAlignControls(bool ALock) {
  if (ALock)
    ++FLockAlignControlsCount;
  else if (FLockAlignControlsCount > 0)
    --FLockAlignControlsCount;
}

void TcxContainer::LockPopupMenu(bool ALock) {
  if (ALock)
    ++FPopupMenuLockCount;
  else if (FPopupMenuLockCount > 0)
    --FPopupMenuLockCount;
}

// The first match wins: disabled before focused before hot, so a focused container under the mouse
// uses the focused style. The hot style needs hot tracking on the normal style.
TcxContainerStyle* TcxContainer::GetStyleForState(TcxContainerState AState) {
  if (AState & cxStateBit(csDisabled)) return StyleDisabled();
  if (AState & cxStateBit(csActive)) return StyleFocused();
  if (Style()->HotTrack() && (AState & cxStateBit(csHotTrack))) return StyleHot();
  return Style();
}

// Keeps the answer for the last ContainerState seen and looks again only when that differs. A new
// state must therefore be in the view info before this is asked for its style.
TcxContainerStyle* TcxContainer::GetActiveStyle() {
  if (FViewInfo->ContainerState != FActiveState || !FActiveStyle) {
    FActiveState = FViewInfo->ContainerState;
    FActiveStyle = GetStyleForState(FActiveState);
  }
  return FActiveStyle;
}

bool TcxContainer::HasShadow() { return GetActiveStyle()->Shadow() && !IsNativeStyle(); }

bool TcxContainer::HasTransparentBorderRegion() {
  return GetActiveStyle()->TransparentBorder() && !(IsNativeStyle() && Style()->BorderStyle() != cbsNone);
}

// The space the border and shadow take on each side. A transparent border reserves the same fixed
// width all round, whatever is drawn in it. Without one, a width of 2 and all edges but the bottom
// give {2,2,2,0}; a shadow adds its width at the right and bottom.
RECT TcxContainer::GetBorderExtent() {
  TcxContainerStyle* style = GetActiveStyle();
  const int t = cxContainerTransparentBorder;
  RECT r{};
  if (style->TransparentBorder()) {
    r = {t, t, t, t};
  } else if (!style->HasBorder()) {
  } else if (IsNativeStyle()) {
    if (Style()->BorderStyle() != cbsNone) r = {t, t, t, t};
  } else {
    // Reads the border style from the view info, so ComputeViewInfo has to settle that before it
    // asks for the extent.
    const int w = GetStandardContainerBorderWidth(FViewInfo->BorderStyle);
    const TcxBorders edges = style->Edges();
    r = {edges & bLeft ? w : 0, edges & bTop ? w : 0, edges & bRight ? w : 0, edges & bBottom ? w : 0};
  }
  if (HasShadow()) {
    r.right += cxContainerShadowWidth;
    r.bottom += cxContainerShadowWidth;
  }
  return r;
}

// The part of the control that reacts to the mouse: ComputeState tests the pointer against it. In
// place the whole area counts; otherwise the shadow and the empty part of a transparent border are
// left out.
RECT TcxContainer::GetVisibleBounds() {
  RECT r{0, 0, Width(), Height()};
  if (IsInplace()) return r;
  if (FViewInfo->Shadow) {
    r.right -= cxContainerShadowWidth;
    r.bottom -= cxContainerShadowWidth;
  }
  TcxContainerStyle* normal = Style();
  const int t = cxContainerTransparentBorder;
  if (normal->HasBorder()) {
    if (IsNativeStyle() && normal->TransparentBorder() && normal->BorderStyle() == cbsNone) {
      InflateRect(&r, -t, -t);
    } else if (!IsNativeStyle() && normal->TransparentBorder()) {
      const int w = GetStandardContainerBorderWidth(FViewInfo->BorderStyle);
      // With a border thinner than the transparent width this shrinks the area by the difference,
      // leaving the border line inside it. The next step takes off the sides where no line is
      // drawn.
      InflateRect(&r, w - t, w - t);
      ShrinkRectOutsideEdges(r, w, FViewInfo->Edges);
    }
  } else if (normal->TransparentBorder()) {
    InflateRect(&r, -t, -t);
  }
  // A control lower than its borders would give crossed sides; it gets a rectangle of no height,
  // which contains no point.
  if (r.bottom < r.top) r = {r.left, 0, r.right, 0};
  return r;
}

// Takes the extent off the bounds and adds the drawn border again. For 100 by 20 with an extent of
// 2 all round and a border of 1, {2,2,98,18} grows to {1,1,99,19}; without a right edge its right
// side goes back to 98.
RECT TcxContainer::GetVisibleRegionBounds() {
  RECT r = FViewInfo->Bounds;
  const RECT extent = GetBorderExtent();
  r = {r.left + extent.left, r.top + extent.top, r.right - extent.right, r.bottom - extent.bottom};
  const int w = FViewInfo->Painter ? FViewInfo->Painter->GetContainerBorderWidth(FViewInfo->BorderStyle) : 0;
  InflateRect(&r, w, w);
  ShrinkRectOutsideEdges(r, w, GetActiveStyle()->Edges());
  return r;
}

// Disabled excludes all other states. In the designer a container never shows as focused. Hot is
// added to the normal or focused bit and does not replace it.
TcxContainerState TcxContainer::ComputeState(POINT P, bool AHot) {
  TcxContainerState state;
  if (!Enabled()) return cxStateBit(csDisabled);
  if (ComponentState() & csDesigning)
    state = cxStateBit(csNormal);
  else
    state = IsContainerFocused() ? cxStateBit(csActive) : cxStateBit(csNormal);
  const RECT visible = GetVisibleBounds();
  if (AHot && PtInRect(&visible, P)) state |= cxStateBit(csHotTrack);
  return state;
}

void TcxContainer::ComputeViewInfo(POINT P, bool AHot) {
  TcxContainerViewInfo& vi = *FViewInfo;
  vi.NativeStyle = IsNativeStyle();
  vi.UpdateStyle(Style());
  const int previousWidth = GetStandardContainerBorderWidth(vi.BorderStyle);
  // State and border depend on each other: the border style follows from the state, and the area
  // that makes the state hot follows from the border style. If the border has become thinner than
  // before, say 1 after 2, the area has changed and the state is worked out once more. Two passes
  // are the limit, so the result cannot swing back and forth.
  for (int pass = 0; pass < 2; ++pass) {
    vi.ContainerState = ComputeState(P, AHot);
    TcxContainerStyle* active = GetActiveStyle();
    vi.HotState = !active->HotTrack() ? chsNoHotTrack
                  : (vi.ContainerState & (cxStateBit(csActive) | cxStateBit(csHotTrack))) ? chsSelected
                                                                                           : chsNormal;
    if (vi.NativeStyle) {
      vi.BorderStyle = Style()->BorderStyle();
    } else {
      const TcxContainerBorderStyle style = active->BorderStyle();
      // Ultra-flat and Office 2003 borders are single lines in the hot-track colour.
      vi.BorderStyle = style == cbsUltraFlat || style == cbsOffice11 ? cbsSingle : style;
    }
    if (vi.NativeStyle || GetStandardContainerBorderWidth(vi.BorderStyle) >= previousWidth) break;
  }
  if (vi.NativeStyle) {
    vi.ThemedObjectType = GetThemedObjectType();
    vi.NativePart = GetNativePart();
    vi.NativeState = GetNativeState();
  }
  // From here on the order matters: the extent needs the active style and the border style settled
  // above, and the rectangles follow from the extent.
  vi.Bounds = {0, 0, Width(), Height()};
  const RECT extent = GetBorderExtent();
  vi.BorderRect = {extent.left, extent.top, vi.Bounds.right - extent.right, vi.Bounds.bottom - extent.bottom};
  vi.ClientRect = vi.BorderRect;
  vi.BorderWidth = vi.Painter ? vi.Painter->GetContainerBorderWidth(vi.BorderStyle) : 0;
  vi.Edges = GetActiveStyle()->Edges();
  vi.Shadow = HasShadow();
  vi.BorderColor = GetContainerBorderColor();
  // Comes after the native part and state are set, because the background of a disabled themed
  // container is read from the theme with them.
  vi.AssignBackgroundColor(GetBackgroundColor());
}

TColor TcxContainer::GetContainerBorderColor() {
  TcxContainerStyle* active = GetActiveStyle();
  const TcxContainerState state = FViewInfo->ContainerState;
  const bool hot = (state & cxStateBit(csActive)) || ((state & cxStateBit(csHotTrack)) && active->HotTrack()) ||
                   ((ComponentState() & csDesigning) && Enabled());
  const TColor skin = GetSkinBorderColor(hot);
  // clDefault is the skin's way of having no say. Then the single-line styles take the hot-track
  // colours, and the others the style's own border colour.
  if (skin != clDefault) return skin;
  const TcxContainerBorderStyle style = active->BorderStyle();
  if (style == cbsUltraFlat || style == cbsOffice11) return GetHotTrackBorderColor(hot, style == cbsOffice11);
  return active->BorderColor();
}

// The skin's colour comes first. A disabled native container then takes the theme's fill colour,
// unless the active style itself holds a colour. In all remaining cases the active style's colour
// is used.
TColor TcxContainer::GetBackgroundColor() {
  TColor background = clDefault, text = clDefault;
  GetSkinColors(background, text);
  if (background != clDefault) return background;
  TcxContainerStyle* active = GetActiveStyle();
  const TColor color = active->Color();
  const TcxContainerViewInfo& vi = *FViewInfo;
  if (vi.NativeStyle && (vi.ContainerState & cxStateBit(csDisabled)) && !(active->AssignedValues() & cxStyleValueBit(svColor))) {
    COLORREF fill = 0;
    if (HTHEME theme = GetThemeHandleForType(vi.ThemedObjectType))
      if (SUCCEEDED(GetThemeColor(theme, vi.NativePart, vi.NativeState, kThemeFillColorProp, fill))) return TColor(fill);
  }
  return color;
}

bool CanUseThemedDrawing(bool ANativeStyle, TdxThemedObjectType AType) {
  return ANativeStyle && GetThemeHandleForType(AType) != nullptr;
}

bool TcxContainer::IsNativeStyle() {
  TcxLookAndFeel* lookAndFeel = Style()->LookAndFeel();
  return lookAndFeel && CanUseThemedDrawing(lookAndFeel->NativeStyle(), GetThemedObjectType());
}

int TcxContainer::GetNativePart() { return Win32MajorVersion() >= 6 ? 3 : 1; }

// The first match wins: a focused container in the read-only state gets 6, not 5. ContainerState
// must have been computed before.
int TcxContainer::GetNativeState() {
  const TcxContainerState state = FViewInfo->ContainerState;
  if (state & cxStateBit(csDisabled)) return 4;
  if (ShowsReadOnlyState()) return 6;
  if (state & cxStateBit(csActive)) return 5;
  if (state & cxStateBit(csHotTrack)) return 2;
  return 1;
}

// The result is cast to TcxEditStateColorKind in GetSkinColors, so the numbers have to follow that
// enumeration.
int TcxContainer::GetFocusStateIndex() {
  if (!Enabled()) return 1;
  return IsContainerFocused() ? 0 : 2;
}

void TcxContainer::GetSkinColors(TColor& ABackground, TColor& AText) {
  ABackground = clDefault;
  AText = clDefault;
  if (!FViewInfo->UseSkins || !FViewInfo->Painter) return;
  TcxContainerStyle* normal = Style();
  TcxContainerStyle* active = GetActiveStyle();
  // A value set on either the normal or the active style keeps the skin out. Asking just the
  // active one would let the skin override a colour set for the normal state.
  auto assigned = [&](TcxContainerStyleValue AValue) {
    return normal->IsValueAssigned(AValue) || active->IsValueAssigned(AValue);
  };
  const auto kind = TcxEditStateColorKind(GetFocusStateIndex());
  if (!assigned(svTextColor)) AText = FViewInfo->Painter->DefaultEditorTextColorEx(kind);
  if (!ParentColor() && !assigned(svColor)) ABackground = FViewInfo->Painter->DefaultEditorBackgroundColorEx(kind);
}

TColor TcxContainer::GetSkinBorderColor(bool AHot) {
  if (!FViewInfo->UseSkins || !FViewInfo->Painter) return clDefault;
  // A border colour set by the user goes before the skin's. It is read through the active style,
  // so a hot or focused colour shows in its own state.
  if (Style()->IsValueAssigned(svBorderColor) || GetActiveStyle()->IsValueAssigned(svBorderColor))
    return GetActiveStyle()->BorderColor();
  return FViewInfo->Painter->GetContainerBorderColor(AHot);
}

// Writes the skin's text colour into the active style's working font, not into the font the style
// owns. The pointer is good until that style builds its visible font again.
TFont* TcxContainer::GetVisibleFontWithTextColor() {
  TFont* font = GetActiveStyle()->GetVisibleFont();
  TColor background = clDefault, text = clDefault;
  GetSkinColors(background, text);
  if (font && text != clDefault) font->SetColor(text);
  return font;
}

// The one test for whether a refresh may run. Without a window there is nothing to place or
// repaint, and during creation or destruction some parts do not exist.
bool TcxContainer::CanRefreshContainer() {
  return FRefreshLockCount == 0 && !FIsCreating && !(ComponentState() & csDestroying) && HandleAllocated();
}

bool TcxContainer::TabOrderEnters(std::vector<TWinControl*>& AList) const {
  if (UsesStandardChildHandling()) return TcxControl::TabOrderEnters(AList);
  auto* self = const_cast<TcxContainer*>(this);
  TCustomForm* form = GetParentForm(self);
  if (!form || !FInnerControl || form->ActiveControl() != FInnerControl || form->ActiveControl() == self ||
      !CanFocus())
    return false;
  // While the inner control is the form's active one, it stands in the tab order in place of the
  // container, so a step to the next control starts from where the focus is.
  AList.push_back(FInnerControl);
  std::erase(AList, self);
  return false;
}

void TcxContainer::ShortRefreshContainer(bool AIsMouseEvent) {
  POINT p{-1, -1};
  const POINT cursor = SafeGetCursorPos();
  HWND under = WindowFromPoint(cursor);
  // The pointer's position is used only if the window under it is this one or a child of it. A
  // container covered by another window keeps {-1,-1} and does not turn hot, though the pointer
  // lies within its rectangle.
  if (HandleAllocated() && under && (under == Handle() || IsChild(Handle(), under))) p = GetMouseCursorClientPos();
  UpdateHotTrackState(p, cxmbNone, AIsMouseEvent, KeyboardShiftState());
}

TcxMouseButton MapMouseButton(TMouseButton AButton) {
  switch (AButton) {
    case TMouseButton::mbLeft: return cxmbLeft;
    case TMouseButton::mbRight: return cxmbRight;
    case TMouseButton::mbMiddle: return cxmbMiddle;
  }
  return cxmbNone;
}

void TcxContainer::UpdateHotTrackState(POINT P, TcxMouseButton AButton, bool AIsMouseEvent, TShiftState AShift) {
  // Stays true when no refresh can run now, which marks the view info as out of date.
  FHasChanges = true;
  bool refreshed = false;
  if (CanRefreshContainer()) {
    // The refresh moves the inner control and changes its font and colour, and the messages this
    // causes come back here. The lock turns them into a mere note in FHasChanges.
    TCountScope lock(FRefreshLockCount);
    FHasChanges = false;
    refreshed = RefreshContainerView(P, AButton, AIsMouseEvent, AShift);
  }
  if (AIsMouseEvent && FProcessEventsLockCount == 0 && CanRefreshContainer()) {
    // A button's click may free the container.
    TcxObjectLinkScope link(this);
    {
      // Keeps AfterMouseRefresh from being entered again through mouse events that its own work
      // sets off.
      const TCountedLock lock(FProcessEventsLockCount, &link);
      AfterMouseRefresh();
    }
    if (!link.Alive()) return;
  }
  // The view info counts as current only if the refresh ran and nothing called in again meanwhile.
  // Otherwise DoPaint computes it anew before it draws.
  FIsViewInfoCalculated = refreshed && !FHasChanges;
}

// The order is fixed: placing, colouring, the region and the invalidation all read what
// ComputeViewInfo has just worked out. Hot tracking is judged by the style that was active before
// this refresh.
bool TcxContainer::RefreshContainerView(POINT P, TcxMouseButton, bool, TShiftState AShift) {
  const bool hot = IsPlainMouseMove(AShift) && GetActiveStyle()->HotTrack();
  ComputeViewInfo(P, hot);
  PlaceInnerControl();
  SyncInnerControlAppearance();
  UpdateWindowRegion();
  if (HandleAllocated()) {
    const RECT whole{0, 0, Width(), Height()};
    // With an inner control only the frame around BorderRect is repainted, as that control covers
    // the rest and paints itself.
    if (FInnerControl)
      InvalidateRectFrame(Handle(), whole, FViewInfo->BorderRect);
    else
      ::InvalidateRect(Handle(), &whole, FALSE);
  }
  // While hot, the mouse is tracked so that its leaving is noticed and the container can turn
  // normal again.
  if (FViewInfo->ContainerState & cxStateBit(csHotTrack)) BeginMouseTracking(this, Bounds(), this);
  return true;
}

void TcxContainer::InnerControlMouseDown(TMouseButton AButton, TShiftState AShift, int X, int Y) {
  TcxObjectLinkScope link(this);
  FInnerControlMouseDown = true;
  // Lowers the flag on each way out, also by an exception, but only while the container lives: the
  // flag is one of its members, and a mouse handler may free it.
  struct TReset {
    bool& Flag;
    const TcxObjectLinkScope& Link;
    ~TReset() {
      if (Link.Alive()) Flag = false;
    }
  } reset{FInnerControlMouseDown, link};
  MouseDown(AButton, AShift, X, Y);
}

void TcxContainer::MouseDown(TMouseButton AButton, TShiftState AShift, int X, int Y) {
  TcxObjectLinkScope link(this);
  TcxControl::MouseDown(AButton, AShift, X, Y);
  if (!link.Alive()) return;
  // A press where no move came first (a window over the pointer went away) is a press all the same.
  BeginMouseTracking(this, Bounds(), this);
  // The refresh is skipped if tracking could not be started, since nothing would then report the
  // mouse leaving.
  if (IsMouseTracking(this)) UpdateHotTrackState({X, Y}, MapMouseButton(AButton), true, AShift);
}

void TcxContainer::MouseMove(TShiftState AShift, int X, int Y) {
  TcxObjectLinkScope link(this);
  TcxControl::MouseMove(AShift, X, Y);
  if (!link.Alive()) return;
  UpdateHotTrackState({X, Y}, cxmbNone, true, AShift);
  BeginMouseTracking(this, Bounds(), this);
}

void TcxContainer::MouseUp(TMouseButton AButton, TShiftState AShift, int X, int Y) {
  TcxObjectLinkScope link(this);
  TcxControl::MouseUp(AButton, AShift, X, Y);
  if (link.Alive()) UpdateHotTrackState({X, Y}, MapMouseButton(AButton), true, AShift);
}

void TcxContainer::CMMouseEnter(TMessage& Message) {
  TVK_INHERITED(Message);
  if (ComponentState() & csDestroying) return;
  ShortRefreshContainer(true);
  BeginMouseTracking(this, Bounds(), this);
}

void TcxContainer::CMMouseLeave(TMessage& Message) {
  TVK_INHERITED(Message);
  if (ComponentState() & csDestroying) return;
  ShortRefreshContainer(true);
  EndMouseTracking(this);
}

// ---- Mirrored scroll bars

void TcxContainer::CheckUpdateScrollBars() {
  TcxControl::CheckUpdateScrollBars();
  SetScrollBarsParameters(false);
}

// Posted and not done at once, so the bars are matched after the current message has run its
// course and the inner control has settled its own scroll bars.
void TcxContainer::UpdateScrollBarsParameters() {
  if (!(ComponentState() & csDestroying) && HandleAllocated() && FInnerControl)
    PostMessageW(Handle(), cxContainerUpdateScrollBarsMessage, 0, 0);
}

void TcxContainer::CMUpdateScrollBars(TMessage&) { SetScrollBarsParameters(false); }

// Lays the container's bar over the inner control's native one, with the same place and enabled
// state. It is hidden when the native bar cannot be queried, is invisible or has no usable bounds.
void TcxContainer::AdjustScrollBarFromInnerControl(TcxScrollBar* ABar) {
  SCROLLBARINFO info{};
  RECT bounds{};
  bool visible = GetInnerScrollBarInfo(info, ABar->Kind()) && IsScrollBarInfoVisible(info);
  if (visible) {
    ABar->SetEnabled(IsScrollBarEnabled(ABar, info));
    visible = GetScrollBarBounds(info, bounds);
    if (visible) ABar->SetBounds(bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top);
  }
  SetScrollBarVisible(ABar, visible);
}

bool TcxContainer::GetInnerScrollBarInfo(SCROLLBARINFO& AInfo, TScrollBarKind AKind) {
  if ((ComponentState() & csDestroying) || !(Parent() || ParentWindow()) || !HandleAllocated() ||
      !HasInnerControlHandle())
    return false;
  return QueryScrollBarInfo(FInnerControl->Handle(), AKind == sbHorizontal ? OBJID_HSCROLL : OBJID_VSCROLL, AInfo);
}

bool TcxContainer::IsScrollBarInfoVisible(const SCROLLBARINFO& AInfo) {
  return !(AInfo.rgstate[0] & (STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_OFFSCREEN));
}

bool TcxContainer::IsScrollBarEnabled(TcxScrollBar* ABar, const SCROLLBARINFO& AInfo) {
  return ABar->Parent() && ABar->Parent()->Enabled() && !(AInfo.rgstate[0] & STATE_SYSTEM_UNAVAILABLE);
}

// Turns the screen rectangle into the container's client coordinates. False is returned for an
// empty bar, one that starts left of or above the client area, and one larger than the container.
bool TcxContainer::GetScrollBarBounds(const SCROLLBARINFO& AInfo, RECT& ABounds) {
  POINT topLeft{AInfo.rcScrollBar.left, AInfo.rcScrollBar.top};
  ::ScreenToClient(Handle(), &topLeft);
  const int width = AInfo.rcScrollBar.right - AInfo.rcScrollBar.left;
  const int height = AInfo.rcScrollBar.bottom - AInfo.rcScrollBar.top;
  ABounds = {topLeft.x, topLeft.y, topLeft.x + width, topLeft.y + height};
  return topLeft.x >= 0 && topLeft.y >= 0 && width <= Width() && height <= Height() && width > 0 && height > 0;
}

void TcxContainer::SetScrollBarVisible(TcxScrollBar* ABar, bool AVisible) {
  ABar->SetVisible(AVisible);
  if (!AVisible) return;
  ABar->SetCtl3D(false);
  // Brings the bar to the front so that it covers the inner control's own, without moving,
  // resizing or activating it.
  if (ABar->HandleAllocated())
    SetWindowPos(ABar->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// Swallows the key press that opens the popup menu, so the inner control does not act on it as
// well; a result of 1 marks it as handled.
bool TcxContainer::InnerControlMenuHandler(TMessage& Message) {
  if ((Message.Msg != CN_KEYDOWN && Message.Msg != CN_SYSKEYDOWN) || !IsPopupMenuShortCut(Message)) return false;
  Message.Result = 1;
  return true;
}

bool TcxContainer::InnerControlDefaultHandler(TMessage& Message) {
  return HasInnerControlHandle() && !(ComponentState() & csDestroying) && DoInnerControlDefaultHandler(Message);
}

RECT TcxContainer::GetInnerSizeGripBounds() {
  return HasInnerControlHandle() ? CalculateSizeGripBounds(FInnerControl) : RECT{};
}

// The grip is the corner where both bars meet, given relative to the inner control's window. With
// bars at left 83 and top 83, each 17 thick, a client origin at (100,100) and the inner window at
// (102,102), the corner lies at (183,183) and the result is {81,81,98,98}. It is empty unless both
// bars show.
RECT TcxContainer::CalculateSizeGripBounds(TWinControl* AInnerControl) {
  TcxScrollBar* h = HScrollBar();
  TcxScrollBar* v = VScrollBar();
  if (!h || !v || !h->Visible() || !v->Visible() || !AInnerControl || !AInnerControl->HandleAllocated() ||
      !HandleAllocated())
    return RECT{};
  POINT corner{v->Left(), h->Top()};
  ::ClientToScreen(Handle(), &corner);
  RECT window{};
  GetWindowRect(AInnerControl->Handle(), &window);
  const int left = corner.x - window.left, top = corner.y - window.top;
  return RECT{left, top, left + v->Width(), top + h->Height()};
}

void TcxContainer::SetScrollBarsParameters(bool AIsScrolling) {
  if (!FInnerControl || !HasScrollBars() || !HScrollBar() || (ComponentState() & csDestroying) ||
      !IsScrollBarInfoAvailable() || FScrollBarsCalculating)
    return;
  // Moving or showing a bar can lead back here, and the flag ends such an inner call at once.
  TValueScope calculating(FScrollBarsCalculating, true);
  for (TcxScrollBar* bar : {static_cast<TcxScrollBar*>(HScrollBar()), static_cast<TcxScrollBar*>(VScrollBar())}) {
    // While scrolling, the bars keep their place and only range, page and position are taken over.
    if (!AIsScrolling) AdjustScrollBarFromInnerControl(bar);
    if (!bar->Visible() || !HasInnerControlHandle()) continue;
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    if (!GetScrollInfo(FInnerControl->Handle(), bar->Kind() == sbHorizontal ? SB_HORZ : SB_VERT, &si)) continue;
    // Keeps the page within the range. With 0 to 9 and a page of 20 the page becomes 9, and with
    // an upper end of -1 it becomes 0. An ordinary 0 to 99 with a page of 10 passes unchanged.
    if (si.nMax < int(si.nPage)) si.nPage = UINT(std::max(si.nMax, 0));
    const int page = std::min(int(si.nPage), std::max(0, si.nMax - si.nMin));
    bar->SetScrollParams(si.nMin, std::max(si.nMin, si.nMax), si.nPos, page, true);
  }
  // The grip is painted only into an inner control that knows its container.
  auto* innerControl = HasInnerControlHandle()
                           ? Supports<IcxContainerInnerControl>(FInnerControl, IID_IcxContainerInnerControl)
                           : nullptr;
  const RECT grip = innerControl ? tvk::GetSizeGripBounds(innerControl) : RECT{};
  const bool visible = !IsRectEmpty(&grip);
  // The grip is painted again only when it has just appeared or moved, not on each scroll step.
  if (visible && (!FSizeGripVisible || !EqualRect(&grip, &FSizeGripBounds))) {
    RECT window{};
    GetWindowRect(FInnerControl->Handle(), &window);
    // The region sent with WM_NCPAINT is in screen coordinates, so the window's origin is added to
    // the grip.
    HRGN region = CreateRectRgn(window.left + grip.left, window.top + grip.top, window.left + grip.right,
                                window.top + grip.bottom);
    SendMessageW(FInnerControl->Handle(), WM_NCPAINT, WPARAM(region), 0);
    DeleteObject(region);
  }
  FSizeGripVisible = visible;
  FSizeGripBounds = grip;
}

bool TcxContainer::GetInterface(const GUID& iid, void** obj) {
  if (IsEqualGUID(iid, IID_IcxContainerActiveControl)) {
    *obj = static_cast<IcxContainerActiveControl*>(this);
    return true;
  }
  return TcxControl::GetInterface(iid, obj);
}

RECT GetSizeGripBounds(IcxContainerInnerControl* AInnerControl) {
  TcxContainer* container = AInnerControl ? AInnerControl->GetOwnerContainer() : nullptr;
  return container ? container->CalculateSizeGripBounds(AInnerControl->GetInnerControl()) : RECT{};
}

void TcxContainer::InnerMouseEnter(TControl*) {
  if (!(ComponentState() & csDestroying)) ShortRefreshContainer(true);
}

void TcxContainer::InnerMouseLeave(TControl*) {
  if (!(ComponentState() & csDestroying)) ShortRefreshContainer(true);
}

void TcxContainer::FillSizeGripArea(TcxCanvas& ACanvas, const RECT& R) {
  ACanvas.FillRect(R, LookAndFeelPainter()->DefaultSizeGripAreaColor());
}

void TcxContainer::MouseLeave() {
  EndMouseTracking(this);
  ShortRefreshContainer(true);
}

// Bounds are set only when they differ. Otherwise each refresh would raise another round of size
// events.
void TcxContainer::PlaceInnerControl() {
  if (!FInnerControl) return;
  const RECT& r = FViewInfo->ClientRect;
  const RECT now = FInnerControl->BoundsRect();
  if (!EqualRect(&now, &r)) FInnerControl->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

void TcxContainer::SyncInnerControlAppearance() {
  if (!FInnerControl) return;
  FInnerControl->SetColor(FViewInfo->BackgroundColor());
  if (TFont* font = GetVisibleFontWithTextColor()) FInnerControl->Font().Assign(*font);
}

// Joins the shadow's region, if there is one, with the visible part. Null means that neither
// applies and the window shows in full. The region passes to the caller, here
// AssignRegionToWindow, which frees it.
TcxRegion* TcxContainer::CreateWindowRegion() {
  const RECT bounds = GetVisibleRegionBounds();
  TcxRegion* region = BuildShadowRegion(bounds, GetShadowBoundsExtent(), RECT{}, FViewInfo->Shadow,
                                        FViewInfo->NativeStyle && FViewInfo->BorderStyle != cbsNone);
  if (HasTransparentBorderRegion()) {
    HRGN rect = CreateRectRgnIndirect(&bounds);
    if (!region)
      region = new TcxRegion(rect);
    else {
      CombineRgn(region->Handle(), region->Handle(), rect, RGN_OR);
      DeleteObject(rect);
    }
  }
  return region;
}

void TcxContainer::UpdateWindowRegion() {
  if (HandleAllocated()) AssignRegionToWindow(Handle(), CreateWindowRegion());
}

// Carries the style over to the control. Notices during creation and loading are dropped, as the
// constructor and Loaded bring the control up to date at their end.
void TcxContainer::ContainerStyleChanged(TObject*) {
  if (FIsCreating || (ComponentState() & csLoading)) return;
  ShortRefreshContainer(false);
  // What the style sets on the control must not flow back into the style.
  TValueScope internal(FInternalSetting, true);
  // With ParentColor on and no colour held by the style, the control keeps the colour its parent
  // gave it.
  if (!ParentColor() || (Style()->AssignedValues() & cxStyleValueBit(svColor))) TControl::SetColor(Style()->ResolveColor());
  // Taking the style's font leaves ParentFont on, unless the style holds a font of its own.
  if (TFont* font = Style()->Font()) ApplyFont(*font);
  if (Style()->IsValueAssigned(svFont)) TControl::SetParentFont(false);
}

void TcxContainer::CMParentColorChanged(TMessage& Message) {
  TcxContainerStyle* style = Style();
  // Read before the inherited handler, because taking the parent's colour changes the control's,
  // and CMColorChanged then stores that in the style as if it had been set on purpose. The bit is
  // taken away again below, unless it was there before and ParentColor is off.
  const bool wasAssigned = style->AssignedValues() & cxStyleValueBit(svColor);
  TVK_INHERITED(Message);
  if (!wasAssigned || ParentColor()) style->SetAssignedValues(style->AssignedValues() & ~cxStyleValueBit(svColor));
  if (style->Color() != Color()) ContainerStyleChanged(style);
  if (RepaintsOnParentColorChange() && !ParentColor()) Invalidate();
}

void TcxContainer::CMParentFontChanged(TMessage& Message) {
  TcxContainerStyle* style = Style();
  const bool wasAssigned = style->AssignedValues() & cxStyleValueBit(svFont);
  TVK_INHERITED(Message);
  // With ParentFont off the font no longer comes from the parent, so it is fetched from the
  // controllers or reset to the default, unless the style holds its own.
  if (!ParentFont()) style->RefreshFont();
  if (!wasAssigned || ParentFont()) style->SetAssignedValues(style->AssignedValues() & ~cxStyleValueBit(svFont));
}

// The visible part is given in the child's own coordinates. A child at {-5,0,95,20} in a visible
// area of {0,0,90,20} gives {5,0,95,20}: 5 cut off on the left and 5 on the right of its 100.
// IsEmpty set means that nothing was cut.
void TcxContainer::GetChildControlVisiblePart(const RECT& AVisibleBounds, TWinControl* AChild,
                                              TcxContainerInnerControlBounds& APart) {
  const RECT bounds = AChild->BoundsRect();
  RECT part{0, 0, AChild->Width(), AChild->Height()};
  bool cut = false;
  if (bounds.left < AVisibleBounds.left) {
    part.left = AVisibleBounds.left - bounds.left;
    cut = true;
  }
  if (bounds.top < AVisibleBounds.top) {
    part.top = AVisibleBounds.top - bounds.top;
    cut = true;
  }
  if (bounds.right > AVisibleBounds.right) {
    part.right -= bounds.right - AVisibleBounds.right;
    cut = true;
  }
  if (bounds.bottom > AVisibleBounds.bottom) {
    part.bottom -= bounds.bottom - AVisibleBounds.bottom;
    cut = true;
  }
  APart.IsEmpty = !cut;
  APart.Rect = cut ? part : RECT{};
}

void TcxContainer::AdjustClientRect(RECT& ARect) {
  // Before the first computation the view info has empty bounds, and the rectangle is then left as
  // it came.
  if (FViewInfo && !(ComponentState() & csDestroying) && !IsRectEmpty(&FViewInfo->Bounds)) ARect = FViewInfo->ClientRect;
}

// Children are not aligned here but clipped: each gets a window region that hides what reaches
// beyond the visible area. The scroll bars and the size grip are left alone.
void TcxContainer::AlignControls(TControl* AControl, RECT& ARect) {
  if (UsesStandardChildHandling()) {
    TcxControl::AlignControls(AControl, ARect);
    return;
  }
  if (FLockAlignControlsCount > 0) return;
  if (AControl && (AControl == HScrollBar() || AControl == VScrollBar() || AControl == SizeGrip())) return;
  if (!AControl) {
    TcxControl::AlignControls(AControl, ARect);
    return;
  }
  auto* child = dynamic_cast<TWinControl*>(AControl);
  if (FIsCreating || !child || !child->HandleAllocated()) return;
  TcxContainerInnerControlBounds part;
  GetChildControlVisiblePart(ARect, child, part);
  const auto same = [](const TcxContainerInnerControlBounds& A, const TcxContainerInnerControlBounds& B) {
    if (A.IsEmpty || B.IsEmpty) return A.IsEmpty == B.IsEmpty;
    return EqualRect(&A.Rect, &B.Rect) != 0;
  };
  // Another child's part is applied every time and never kept: kept, it
  // could pass for the inner control's and hold back the inner one's change.
  if (child != FInnerControl) {
    ApplyInnerControlRegion(child, part);
    return;
  }
  // An unchanged part is not applied again, which spares the redraw that setting a region brings.
  if (FInnerControlRegionKnown && same(part, FInnerControlBounds)) return;
  ApplyInnerControlRegion(child, part);
  FInnerControlBounds = part;
  FInnerControlRegionKnown = true;
}

void TcxContainer::FocusChanged() {
  TcxObjectLinkScope link(this);
  TcxControl::FocusChanged();
  if (link.Alive()) ShortRefreshContainer(false);
}

void TcxContainer::DoPaint() {
  // Calculated first: a view never calculated has no bounds to test.
  if (!FIsViewInfoCalculated) ShortRefreshContainer(false);
  TcxCanvas& canvas = Canvas();
  if (!canvas.RectVisible(FViewInfo->Bounds)) return;
  // A paint copy goes to a foreign device context where the window region does not clip, so that
  // clipping is done by hand.
  if (ControlState() & csPaintCopy) ClipPaintCopy(canvas);
  FViewInfo->Paint(canvas);
}

void TcxContainer::ClipPaintCopy(TcxCanvas& ACanvas) {
  TcxRegion* region = BuildShadowRegion(GetVisibleRegionBounds(), GetShadowBoundsExtent(), RECT{}, FViewInfo->Shadow,
                                        !HasTransparentBorderRegion());
  if (region) ACanvas.SetClipRegion(region, roIntersect);
}

void TcxContainer::CreateWindowHandle(const TCreateParams& AParams) {
  // Window creation cannot carry a caption this long: it is set afterwards.
  if (AParams.Caption.size() < 0x10000) {
    TcxControl::CreateWindowHandle(AParams);
    return;
  }
  TCreateParams params = AParams;
  params.Caption.clear();
  TcxControl::CreateWindowHandle(params);
  // Given straight to the default procedure, so the text is stored without passing through the
  // control's own handling of WM_SETTEXT.
  if (HandleAllocated()) DefWindowProcW(Handle(), WM_SETTEXT, 0, LPARAM(AParams.Caption.c_str()));
}

void TcxContainer::CreateHandle() {
  TcxControl::CreateHandle();
  if (!HandleAllocated()) return;  // a handler moved it where no window is made yet
  // The inner control's window is made before the refresh, which places, colours and clips it.
  if (FInnerControl && CanControlHaveHandle(FInnerControl)) FInnerControl->HandleNeeded();
  ShortRefreshContainer(false);
}

void TcxContainer::CMColorChanged(TMessage& Message) {
  if (FInternalSetting || FIsCreating) {
    TVK_INHERITED(Message);
    ShortRefreshContainer(false);
    return;
  }
  // A colour set on the control is the normal style's own from now on.
  Style()->SetColor(Color());
}

void TcxContainer::CMFontChanged(TMessage& Message) {
  if (FInternalSetting || FIsCreating) {
    TVK_INHERITED(Message);
    // The inner control is moved under the lock; the refresh that follows from it is done once, at
    // the end.
    TCountScope lock(FRefreshLockCount);
    PlaceInnerControl();
  } else {
    // A font set on the control becomes the normal style's. Only a font that
    // came with ParentFont on stays the parent's: with ParentFont off the
    // style's next refresh would otherwise reset it to the default font.
    // One change of the style: it must not see the parent's font as its own
    // on the way (that would take ParentFont away).
    TcxContainerStyle* style = Style();
    const bool wasAssigned = style->AssignedValues() & cxStyleValueBit(svFont);
    style->BeginUpdate();
    {
      // Runs also when setting the font throws. Left locked, the style would hold back each later
      // change.
      TFinally end([style] { style->EndUpdate(); });
      style->SetFont(&Font());
      if (!wasAssigned && ParentFont()) style->SetAssignedValues(style->AssignedValues() & ~cxStyleValueBit(svFont));
    }
    TVK_INHERITED(Message);
    return;
  }
  SetScrollBarsParameters(false);
  ShortRefreshContainer(false);
}

void TcxContainer::WMSetCursor(TMessage& Message) {
  if (HandleAllocated() && HWND(Message.WParam) == Handle() && FInnerControl && LOWORD(Message.LParam) == HTCLIENT) {
    const POINT p = GetMouseCursorClientPos();
    // Over the border and outside the client part the arrow is shown, not the cursor meant for the
    // inner control. The result of 1 stops further handling of the message.
    if (!PtInRect(&FViewInfo->ClientRect, p)) {
      ::SetCursor(LoadCursorW(nullptr, IDC_ARROW));
      Message.Result = 1;
      return;
    }
  }
  TVK_INHERITED(Message);
}

TDragImageList* TcxContainer::GetDragImages() {
  return FInnerControl ? FInnerControl->GetDragImages() : TcxControl::GetDragImages();
}

void TcxContainer::HandleDragCancel() {
  TcxControl::HandleDragCancel();
  if (FInnerControl) FInnerControl->HandleDragCancel();
}

void TcxContainer::AssignDragMode(TDragMode AValue) {
  TcxControl::AssignDragMode(AValue);
  if (FInnerControl) FInnerControl->SetDragMode(AValue);
}

void TcxContainer::ApplyDragKind(TDragKind AValue) {
  TcxControl::ApplyDragKind(AValue);
  if (FInnerControl) FInnerControl->SetDragKind(AValue);
}

// Uses the window procedure saved for the inner control when there is one, and the control's own
// otherwise.
void TcxContainer::CallSavedInnerControlWndProc(TMessage& Message) {
  if (FSaveInnerControlWndProc)
    FSaveInnerControlWndProc(Message);
  else if (FInnerControl)
    FInnerControl->WndProc(Message);
}

void TcxContainer::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // In automatic drag mode a press starts a drag and goes no further, so neither the focus nor
      // the mouse handlers see it.
      if (DragMode() == TDragMode::dmAutomatic && !(ComponentState() & csDesigning)) {
        BeginDrag(false, -1);
        return;
      }
      break;
    case WM_SETFOCUS:
      if (!Visible()) return;
      if (HasInnerControlHandle() && HWND(Message.WParam) == FInnerControl->Handle()) {
        // The focus came back from the inner control: nothing changes.
        Message.Msg = 0;
        Message.Result = 0;
        return;
      }
      {
        // The focus change's handlers may free the container.
        TcxObjectLinkScope link(this);
        TcxControl::WndProc(Message);
        // Passes the focus on to the inner control, but only if it is still here after the
        // handlers have run.
        if (link.Alive() && HasInnerControlHandle() && HandleAllocated() && GetFocus() == Handle() &&
            FInnerControl->CanFocus())
          FInnerControl->SetFocus();
      }
      return;
    case WM_KILLFOCUS:
      // Losing the focus to the inner control is no loss for the container: it still counts as
      // focused, so the message is dropped.
      if (HasInnerControlHandle() && HWND(Message.WParam) == FInnerControl->Handle()) {
        Message.Msg = 0;
        Message.Result = 0;
        return;
      }
      break;
    case WM_NCCALCSIZE:
      // The inherited frame calculation is left out while a refresh is running or held back.
      if (FRefreshLockCount > 0) {
        Message.Result = 0;
        return;
      }
      break;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case CN_KEYDOWN:
    case CN_KEYUP:
    case CN_CHAR:
      if (HasInnerControlHandle()) {
        // Reflected key messages are the plain ones raised by CN_BASE: taking it off CN_KEYDOWN
        // gives WM_KEYDOWN, which the inner window understands. Pressing Tab is the exception and
        // stays with the container, whose KeyDown moves the focus.
        const UINT msg = Message.Msg >= CN_BASE ? Message.Msg - CN_BASE : Message.Msg;
        if (!(msg == WM_KEYDOWN && Message.WParam == VK_TAB)) {
          Message.Result = SendMessageW(FInnerControl->Handle(), msg, Message.WParam, Message.LParam);
          return;
        }
      }
      break;
    default: break;
  }
  TcxControl::WndProc(Message);
}

void TcxContainer::KeyDown(WORD& Key, TShiftState Shift) {
  TcxObjectLinkScope link(this);
  TcxControl::KeyDown(Key, Shift);
  if (!link.Alive() || Key != VK_TAB || !HandlesTabKey() || !IsContainerFocused() || (Shift & (ssCtrl | ssAlt)))
    return;
  if (TCustomForm* form = GetParentForm(this)) {
    // Cleared so that the key, once used for moving the focus, is not acted on again by the
    // caller.
    Key = 0;
    TWinControl* current = form->ActiveControl() ? form->ActiveControl() : this;
    form->SelectNext(current, !(Shift & ssShift), true);
    // The focus change runs OnExit and the next control's OnEnter, which may free this container.
    if (!link.Alive()) return;
    // If no other control took the focus and it is still on this window, it goes to the inner
    // control.
    if (HandleAllocated() && GetFocus() == Handle() && HasInnerControlHandle()) FInnerControl->SetFocus();
  }
}

// Nothing is painted outside the client area; the border is drawn as part of the client area by
// the view info.
void TcxContainer::WMNCPaint(TMessage& Message) { Message.Result = 0; }

void TcxContainer::WMWindowPosChanging(TMessage& Message) {
  if (ComponentState() & csDestroying) {
    Message.Result = 0;
    return;
  }
  TVK_INHERITED(Message);
  // A moved or resized container that holds the focus hands it on to the inner control.
  if (HandleAllocated() && GetFocus() == Handle() && HasInnerControlHandle() && FInnerControl->CanFocus() &&
      !(ControlState() & csFocusing))
    if (TCustomForm* form = GetParentForm(this)) form->FocusControl(FInnerControl);
}

void TcxContainer::WMWindowPosChanged(TMessage& Message) {
  TVK_INHERITED(Message);
  if (!(ComponentState() & csDestroying)) ShortRefreshContainer(false);
}

void TcxContainer::CMShortRefresh(TMessage&) { ShortRefreshContainer(false); }

void STDMETHODCALLTYPE TcxContainer::TranslationChanged() {
  TcxControl::TranslationChanged();
  ShortRefreshContainer(false);
}

void TcxContainer::CMEnabledChanged(TMessage& Message) {
  TVK_INHERITED(Message);
  EnabledChanged();
}

void TcxContainer::EnabledChanged() {
  // The scroll bars are windows of their own and do not follow the container's enabled state by
  // themselves.
  for (int i = 0; i < ControlCount(); ++i)
    if (auto* bar = dynamic_cast<TcxScrollBar*>(Controls(i))) bar->SetEnabled(Enabled());
  ShortRefreshContainer(false);
}

void TcxContainer::CMCursorChanged(TMessage& Message) {
  TVK_INHERITED(Message);
  if (FInnerControl) FInnerControl->SetCursor(Cursor());
}

void TcxContainer::CMCtl3DChanged(TMessage& Message) {
  TVK_INHERITED(Message);
  ShortRefreshContainer(false);
}

void TcxContainer::HandleContextPopup(POINT AMousePos, bool& AHandled) {
  // A position of {-1,-1} means the menu was asked for by the keyboard, so there is no point to
  // check. When the menu is locked or not allowed at the point, the request is marked as handled
  // and no menu opens.
  const bool fromKeyboard = AMousePos.x == -1 && AMousePos.y == -1;
  if (FPopupMenuLockCount == 0 && (fromKeyboard || CanShowContextPopupAt(AMousePos)))
    TcxControl::HandleContextPopup(AMousePos, AHandled);
  else
    AHandled = true;
}

void TcxContainer::CMSysColorChange(TMessage& Message) {
  TVK_INHERITED(Message);
  ShortRefreshContainer(false);
}

void TcxContainer::ScaleControl(int M, int D) {
  TcxContainerStyle* style = Style();
  // Read before the inherited scaling clears the flags.
  const bool scaleStyleFont = M > 0 && D > 0 && M != D && style->IsValueAssigned(svFont) &&
                              (!(ComponentState() & csLoading) || (ScalingFlags() & sfFont));
  // A resize on the way (the container's own, or its inner control's) may free
  // the container: nothing of it, its style included, is touched then.
  TcxObjectLinkScope link(this);
  {
    // Unless the font is the parent's, the font change caused by scaling is not written into the
    // style here. The style's own font is scaled separately below, and doing both would scale it
    // twice.
    TcxFlagScope internal(FInternalSetting, !ParentFont(), &link);
    TcxControl::ScaleControl(M, D);
  }
  if (!link.Alive()) return;
  // With M 144 and D 96 a size of 8 becomes 12. The new size raises the font's change event, which
  // brings the control into line with the style.
  if (scaleStyleFont)
    if (TFont* font = style->Font()) font->SetSize(MulDiv(font->Size(), M, D));
}

// cxContainerUpdateScrollBarsMessage is what UpdateScrollBarsParameters posts to the window;
// without its row here the posted update would never reach CMUpdateScrollBars.
TVK_MESSAGE_MAP(TcxContainer, {WM_NCPAINT, &TcxContainer::WMNCPaint},
                {WM_WINDOWPOSCHANGING, &TcxContainer::WMWindowPosChanging},
                {WM_WINDOWPOSCHANGED, &TcxContainer::WMWindowPosChanged},
                {cxContainerShortRefreshMessage, &TcxContainer::CMShortRefresh},
                {CM_ENABLEDCHANGED, &TcxContainer::CMEnabledChanged},
                {CM_CURSORCHANGED, &TcxContainer::CMCursorChanged},
                {CM_CTL3DCHANGED, &TcxContainer::CMCtl3DChanged},
                {CM_SYSCOLORCHANGE, &TcxContainer::CMSysColorChange},
                {WM_SETCURSOR, &TcxContainer::WMSetCursor}, {CM_COLORCHANGED, &TcxContainer::CMColorChanged},
                {CM_FONTCHANGED, &TcxContainer::CMFontChanged},
                {CM_PARENTCOLORCHANGED, &TcxContainer::CMParentColorChanged},
                {CM_PARENTFONTCHANGED, &TcxContainer::CMParentFontChanged},
                {CM_MOUSEENTER, &TcxContainer::CMMouseEnter}, {CM_MOUSELEAVE, &TcxContainer::CMMouseLeave},
                {cxContainerUpdateScrollBarsMessage, &TcxContainer::CMUpdateScrollBars})

}  // namespace tvk
