#pragma once
// A row of an event table without cells says why none applies; a quiet row
// says that nothing raises its event: nothing in the library at all, or
// nothing but the program's own calls. A quiet row is proven by running:
// while a cell of its table runs, a recorder hangs on the row's event
// wherever the cell's objects hold it (again before each input of the
// user's hand and as each window is made, so that what the user's action
// makes has it too), and a quiet event that is raised is told with the
// cell and the part of it where it was raised. The rows that say the
// library holds the event, or that it is raised before any handler can
// hang, carry a recorder too: one chained behind the library's own handler
// tells an event raised where the library's handler is not there, or raised
// other than the row's reason says; one hung on an object already made
// tells any raising at all; one hung, as it is made, on an object the
// library makes for one call and frees before it returns (a descendant's
// hook) tells an Unreachable row's event that no such call raises, and such
// an object still alive when the user's hand next moves or the cell ends.
#include "Application.h"
#include "Controls.h"
#include "support/RealInput.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace testsupport {

// What a row without cells says of its event.
enum class TQuiet {
  None,         // the row has cells
  Never,        // nothing in the library raises it
  NotByUser,    // only the program's own calls raise it, never the user's input
  Owned,        // the library hangs its own handler there: a program's would replace it
  Unreachable,  // raised only where no program's handler can be hung first (an object made for the call)
  HandedOn,     // rows of another table drive it (support/HandedEvents.h names them)
};

inline bool IsQuiet(TQuiet claim) { return claim == TQuiet::Never || claim == TQuiet::NotByUser; }
// Whether a row without cells carries a recorder on its event: all but a handing row.
inline bool IsRecorded(TQuiet claim) { return claim != TQuiet::None && claim != TQuiet::HandedOn; }

// Hangs quiet row Index's recorder on its event wherever Object holds it;
// called once with null for the library's objects that no window holds.
using TQuietTap = void (*)(tvk::TObject* object, int index);

namespace quiet_detail {

// Where a recorder hangs: behind a handler (the library's), on a free slot
// of an object the cell's set-up holds (where a program's handler would
// hang), on a free slot of an object the user's action made, or on an
// object the library makes for one call, as it is made.
enum class TSlot { Behind, FreeBeforeAction, FreeSinceAction, MadeForCall };

// Lives as long as some recorder hung on an object made for one call: the
// object holds its recorders until it is freed.
struct TMadeLife {};

inline void Heard(int index, TSlot slot);
inline void Held(int index);
inline void Hung(int index);
inline void Uncarried(int index);
inline bool InSetUp();
inline void HungOnMade(int index, const std::shared_ptr<TMadeLife>& life);
inline void ExpectMade(int index);

// The recorder: notes the firing (and where it hangs), then calls the
// handler that hung there before it.
template <class F>
struct TRecorder;
template <class R, class... A>
struct TRecorder<std::function<R(A...)>> {
  std::function<R(A...)> Before;
  int Index = 0;
  TSlot Slot = TSlot::Behind;
  std::shared_ptr<TMadeLife> Life;  // on an object made for one call only
  R operator()(A... args) const {
    Heard(Index, Slot);
    if (Before) return Before(std::forward<A>(args)...);
    if constexpr (!std::is_void_v<R>) return R();
  }
};

template <class T>
struct TMemberOf;
template <class C, class F>
struct TMemberOf<F C::*> {
  using Class = C;
};

}  // namespace quiet_detail

// Hangs row Index's recorder on Slot, once, chained behind what hangs there.
template <class F>
void HangRecorder(F& slot, int index) {
  using TRecorder = quiet_detail::TRecorder<F>;
  if (slot.template target<TRecorder>()) return;
  using quiet_detail::TSlot;
  const TSlot where = slot ? TSlot::Behind : quiet_detail::InSetUp() ? TSlot::FreeBeforeAction : TSlot::FreeSinceAction;
  if (slot) quiet_detail::Held(index);
  quiet_detail::Hung(index);
  slot = TRecorder{std::move(slot), index, where, nullptr};
}

// Hangs row Index's recorder on Slot of an object the library made for one
// call, as it is made (from a descendant's hook), chained behind what hangs there.
template <class F>
void HangRecorderOnMade(F& slot, int index) {
  using TRecorder = quiet_detail::TRecorder<F>;
  if (slot.template target<TRecorder>()) return;
  auto life = std::make_shared<quiet_detail::TMadeLife>();
  quiet_detail::HungOnMade(index, life);
  slot = TRecorder{std::move(slot), index, quiet_detail::TSlot::MadeForCall, std::move(life)};
}

// Says row Index's recorder is to hang on objects made for one call: a run
// in which none was made with it hung proves nothing of the row.
inline void ExpectRecorderOnMade(int index) { quiet_detail::ExpectMade(index); }

// Hangs row Index's recorder on a slot reached only through Get and Set.
template <class TGet, class TSet>
void HangRecorderThrough(TGet get, TSet set, int index) {
  auto slot = get();
  if (slot.template target<quiet_detail::TRecorder<decltype(slot)>>()) return;
  HangRecorder(slot, index);
  set(std::move(slot));
}

// The class that declares the event Member.
template <auto Member>
using TMemberClass = typename quiet_detail::TMemberOf<decltype(Member)>::Class;

// The tap of an event declared on the class of the objects that hold it.
template <auto Member>
void TapOn(tvk::TObject* object, int index) {
  using C = TMemberClass<Member>;
  if (auto* holder = dynamic_cast<C*>(object)) HangRecorder(holder->*Member, index);
}

// The tap of a quiet row whose event no object a cell makes carries (the
// row's reason says why none does): a run where one turned up and the
// recorder hung fails the row, so that its tap becomes a plain one.
template <auto Member>
void TapNoneCarry(tvk::TObject* object, int index) {
  if (!object) quiet_detail::Uncarried(index);
  TapOn<Member>(object, index);
}

// The recorders of one cell's run: hung on what the cell's objects hold,
// they note the quiet events raised and where.
class TQuietWatch {
public:
  struct TRow {
    std::string Name;  // "TClass::OnEvent"
    TQuiet Claim;
    TQuietTap Tap;
    // What an Owned row's reason says raises its event behind the library's
    // handler: None anything, the user's action too; NotByUser or Never as
    // for a quiet row.
    TQuiet Raised = TQuiet::None;
  };

  explicit TQuietWatch(std::vector<TRow> rows) : FRows(std::move(rows)) {
    Current() = this;
    input_detail::BeforeInput() = [] {
      if (TQuietWatch* watch = Current()) {
        watch->CheckMadeFreed("the user's next input");
        watch->HangOnAll();
      }
    };
    FMadeHook = SetWindowsHookExW(WH_CALLWNDPROC, &OnCallWndProc, nullptr, GetCurrentThreadId());
  }
  ~TQuietWatch() {
    UnhookWindowsHookEx(FMadeHook);
    input_detail::BeforeInput() = nullptr;
    Current() = nullptr;
  }
  TQuietWatch(const TQuietWatch&) = delete;
  TQuietWatch& operator=(const TQuietWatch&) = delete;

  // Hangs the recorders on what the windows of the thread hold, now.
  void HangNow() { HangOnAll(); }
  // The part of the cell under way, for the report: its set-up until the
  // user's hand first moves, the user's action after that, unless set.
  void SetPart(std::string part) { FPart = std::move(part); }
  // The program's own call inside a handler: only a Never row's event counts there.
  void EnterProgram() { ++FInProgram; }
  void LeaveProgram() { --FInProgram; }

  // The quiet events raised, one line each: "TClass::OnEvent<TAB>part"; an
  // object made for one call still alive at the cell's end is told too.
  std::string Raised() {
    CheckMadeFreed("the cell's end");
    std::string lines;
    for (const auto& [index, part] : FRaised) lines += FRows[std::size_t(index)].Name + "\t" + part + "\n";
    return lines;
  }
  // The Owned rows whose recorder hung behind a handler, one name a line.
  std::string HeldLines() const {
    std::string lines;
    for (int index : FHeld) lines += FRows[std::size_t(index)].Name + "\n";
    return lines;
  }

  // The Unreachable rows whose recorder hung on an object made for one call,
  // and those whose event such an object raised, one name a line.
  std::string MadeLines() const { return NamesOf(FMadeHung); }
  std::string ReachedLines() const { return NamesOf(FReached); }
  std::string ExpectedLines() const { return NamesOf(FMadeExpected); }
  // The Never and NotByUser rows whose recorder hung somewhere, one name a line.
  std::string HungLines() const { return NamesOf(FHung); }
  std::string UncarriedLines() const { return NamesOf(FUncarried); }

  static TQuietWatch*& Current() {
    static TQuietWatch* current = nullptr;
    return current;
  }

  void Heard(int index, quiet_detail::TSlot slot) {
    using quiet_detail::TSlot;
    if (index < 0 || std::size_t(index) >= FRows.size()) return;
    const TRow& row = FRows[std::size_t(index)];
    // An Unreachable row's event raised on the object made for the call is
    // what its reason says.
    if (slot == TSlot::MadeForCall && row.Claim == TQuiet::Unreachable) {
      FReached.insert(index);
      return;
    }
    if (FRaised.count(index)) return;
    // What may raise it: an Owned row's event, behind the library's handler,
    // as its reason says; on a free slot the program could hang its handler
    // on before the user acted, only the program's own calls (a program's
    // handler there would run inside the user's action); an object the
    // user's action made holds no program's handler yet. An event raised
    // before any handler can hang is never heard by a recorder hung afterwards.
    TQuiet rule = row.Claim;
    const bool ownerGone = row.Claim == TQuiet::Owned && slot != TSlot::Behind;
    if (row.Claim == TQuiet::Owned) {
      if (slot == TSlot::FreeSinceAction) return;
      rule = !ownerGone || row.Raised == TQuiet::Never ? row.Raised : TQuiet::NotByUser;
    } else if (row.Claim == TQuiet::Unreachable) {
      rule = TQuiet::Never;
    }
    if (rule == TQuiet::None) return;
    if (rule == TQuiet::NotByUser && (input_detail::InputsSent() == FInputsAtStart || FInProgram > 0)) return;
    std::string part = FPart;
    if (part.empty()) part = input_detail::InputsSent() == FInputsAtStart ? "the cell's set-up" : "the user's action";
    if (FInProgram > 0) part += " (in the program's call inside the handler)";
    if (ownerGone) part += ", where no handler of the library's hung";
    FRaised[index] = part;
  }
  // Whether the cell is still in its set-up: the user's hand has not moved.
  bool InSetUp() const { return input_detail::InputsSent() == FInputsAtStart; }
  void Held(int index) {
    if (index >= 0 && std::size_t(index) < FRows.size() && FRows[std::size_t(index)].Claim == TQuiet::Owned)
      FHeld.insert(index);
  }
  void Hung(int index) {
    if (index >= 0 && std::size_t(index) < FRows.size() && IsQuiet(FRows[std::size_t(index)].Claim))
      FHung.insert(index);
  }
  void Uncarried(int index) {
    if (index >= 0 && std::size_t(index) < FRows.size()) FUncarried.insert(index);
  }
  void HungOnMade(int index, const std::shared_ptr<quiet_detail::TMadeLife>& life) {
    if (index < 0 || std::size_t(index) >= FRows.size()) return;
    FMadeHung.insert(index);
    FMade.emplace_back(index, life);
  }
  void ExpectMade(int index) {
    if (index >= 0 && std::size_t(index) < FRows.size()) FMadeExpected.insert(index);
  }
  // An object made for one call is freed before the call returns: one
  // still alive at Part (no call of the library's under way) outlived its call.
  void CheckMadeFreed(const std::string& part) {
    for (const auto& [index, life] : FMade)
      if (!life.expired() && !FRaised.count(index))
        FRaised[index] = "an object made for one call, its recorder hung, still alive at " + part;
    std::erase_if(FMade, [](const auto& made) { return made.second.expired(); });
  }

private:
  std::string NamesOf(const std::set<int>& indices) const {
    std::string lines;
    for (int index : indices) lines += FRows[std::size_t(index)].Name + "\n";
    return lines;
  }
  void HangOnAll() {
    // The windows' controls only: a form freed since holds nothing to hang on.
    std::set<tvk::TComponent*> seen;
    HangOn(&tvk::Application(), seen);
    EnumThreadWindows(GetCurrentThreadId(), HangOnWindow, reinterpret_cast<LPARAM>(&seen));
    for (std::size_t i = 0; i < FRows.size(); ++i)
      if (FRows[i].Tap) FRows[i].Tap(nullptr, int(i));
  }
  static BOOL CALLBACK HangOnWindow(HWND window, LPARAM context) {
    auto& found = *reinterpret_cast<std::set<tvk::TComponent*>*>(context);
    if (tvk::TWinControl* control = tvk::TWinControl::FindControl(window)) Current()->HangOn(control, found);
    return TRUE;
  }
  // Hangs the recorders on Object and everything it owns or parents.
  void HangOn(tvk::TComponent* object, std::set<tvk::TComponent*>& seen) {
    if (!object || !seen.insert(object).second) return;
    for (std::size_t i = 0; i < FRows.size(); ++i)
      if (FRows[i].Tap) FRows[i].Tap(object, int(i));
    for (int i = 0; i < object->ComponentCount(); ++i) HangOn(object->Components(i), seen);
    if (auto* parent = dynamic_cast<tvk::TWinControl*>(object))
      for (int i = 0; i < parent->ControlCount(); ++i) HangOn(parent->Controls(i), seen);
  }
  // A window made: its control is whole, and may hold a quiet event.
  static LRESULT CALLBACK OnCallWndProc(int code, WPARAM wParam, LPARAM lParam) {
    const CWPSTRUCT& call = *reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code >= 0 && Current() && call.message == WM_CREATE) {
      // Forms and pop-ups only: a child's window may be made while the
      // control that owns it is still being built.
      const auto& made = *reinterpret_cast<const CREATESTRUCTW*>(call.lParam);
      if (!(made.style & WS_CHILD) && made.hwndParent != HWND_MESSAGE) Current()->HangOnAll();
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }

  std::vector<TRow> FRows;
  std::string FPart;
  int FInProgram = 0;
  unsigned FInputsAtStart = input_detail::InputsSent();
  std::map<int, std::string> FRaised;  // by row: the part where it was first raised
  std::set<int> FHeld;                 // the Owned rows found behind a handler
  std::set<int> FMadeHung, FReached;   // rows hung on objects made for a call; Unreachable ones raised there
  std::set<int> FMadeExpected;         // rows whose recorder is to hang on objects made for a call
  std::set<int> FHung;                 // the Never and NotByUser rows whose recorder hung
  std::set<int> FUncarried;            // rows whose tap says no cell's object carries the event
  std::vector<std::pair<int, std::weak_ptr<quiet_detail::TMadeLife>>> FMade;
  HHOOK FMadeHook = nullptr;
};

inline void quiet_detail::Heard(int index, TSlot slot) {
  if (TQuietWatch* watch = TQuietWatch::Current()) watch->Heard(index, slot);
}
inline bool quiet_detail::InSetUp() {
  TQuietWatch* watch = TQuietWatch::Current();
  return !watch || watch->InSetUp();
}
inline void quiet_detail::Held(int index) {
  if (TQuietWatch* watch = TQuietWatch::Current()) watch->Held(index);
}
inline void quiet_detail::Hung(int index) {
  if (TQuietWatch* watch = TQuietWatch::Current()) watch->Hung(index);
}
inline void quiet_detail::Uncarried(int index) {
  if (TQuietWatch* watch = TQuietWatch::Current()) watch->Uncarried(index);
}
inline void quiet_detail::HungOnMade(int index, const std::shared_ptr<TMadeLife>& life) {
  if (TQuietWatch* watch = TQuietWatch::Current()) watch->HungOnMade(index, life);
}
inline void quiet_detail::ExpectMade(int index) {
  if (TQuietWatch* watch = TQuietWatch::Current()) watch->ExpectMade(index);
}

// A scope of the program's own call inside a handler.
class TProgramsCall {
public:
  TProgramsCall() {
    if (TQuietWatch* watch = TQuietWatch::Current()) watch->EnterProgram();
  }
  ~TProgramsCall() {
    if (TQuietWatch* watch = TQuietWatch::Current()) watch->LeaveProgram();
  }
  TProgramsCall(const TProgramsCall&) = delete;
  TProgramsCall& operator=(const TProgramsCall&) = delete;
};

// The quiet events a table's cells raised, gathered from the cells' reports:
// each is told once, with the number of cells and the first of them; and the
// Owned rows whose recorder some cell hung behind the library's handler.
class TQuietRaises {
public:
  // Takes the lines of Lines() out of a cell's report, for the cell Name.
  std::string Take(const std::string& report, const std::string& cell) {
    std::string rest;
    std::size_t at = 0;
    while (at < report.size()) {
      std::size_t end = report.find('\n', at);
      if (end == std::string::npos) end = report.size();
      const std::string line = report.substr(at, end - at);
      at = end + 1;
      if (line.rfind(kHeldMark, 0) == 0) {
        FHeld.insert(line.substr(kHeldMark.size()));
        continue;
      }
      if (line.rfind(kMadeMark, 0) == 0) {
        FMadeHung.insert(line.substr(kMadeMark.size()));
        continue;
      }
      if (line.rfind(kReachedMark, 0) == 0) {
        FReached.insert(line.substr(kReachedMark.size()));
        continue;
      }
      if (line.rfind(kExpectedMark, 0) == 0) {
        FMadeExpected.insert(line.substr(kExpectedMark.size()));
        continue;
      }
      if (line.rfind(kHungMark, 0) == 0) {
        FHung.insert(line.substr(kHungMark.size()));
        continue;
      }
      if (line.rfind(kUncarriedMark, 0) == 0) {
        FUncarried.insert(line.substr(kUncarriedMark.size()));
        continue;
      }
      if (line.rfind(kMark, 0) != 0) {
        rest += line + "\n";
        continue;
      }
      const std::string entry = line.substr(kMark.size());
      const std::size_t tab = entry.find('\t');
      auto& [cells, first] = FByEvent[entry.substr(0, tab)];
      if (cells++ == 0) first = cell + ", in " + entry.substr(tab + 1);
    }
    return rest;
  }
  // One failure for each event raised against its row's reason (WhyOf), and,
  // when every cell ran, for each Owned row of Rows whose recorder no cell
  // hung behind a handler of the library's: it proved nothing; and for each
  // Unreachable row whose recorder hung on objects made for a call none of
  // which raised it: its reason says such a call raises it.
  template <class TWhyOf>
  void Report(const std::vector<TQuietWatch::TRow>& rows, TWhyOf whyOf) const {
    for (const auto& [event, raised] : FByEvent)
      ADD_FAILURE() << event << " has no cells (\"" << whyOf(event) << "\"), yet " << raised.first
                    << " cells raised it against that; first " << raised.second;
    if (CellsFiltered()) return;
    for (const TQuietWatch::TRow& row : rows)
      if (row.Claim == TQuiet::Owned && !FHeld.count(row.Name))
        ADD_FAILURE() << row.Name << " says the library holds it (\"" << whyOf(row.Name)
                      << "\"), yet no cell's objects hold a handler there for its recorder to hang behind";
    for (const TQuietWatch::TRow& row : rows)
      if (row.Claim == TQuiet::Unreachable && FMadeHung.count(row.Name) && !FReached.count(row.Name))
        ADD_FAILURE() << row.Name << " says it is raised where no program's handler hangs (\"" << whyOf(row.Name)
                      << "\"), yet no object made for a call that its recorder hung on raised it";
    for (const TQuietWatch::TRow& row : rows)
      if (IsQuiet(row.Claim) && !FHung.count(row.Name) && !FMadeHung.count(row.Name) && !FUncarried.count(row.Name))
        ADD_FAILURE() << row.Name << " says it is quiet (\"" << whyOf(row.Name)
                      << "\"), yet no cell's objects carried the event for its recorder to hang on: the row proved "
                         "nothing";
    for (const TQuietWatch::TRow& row : rows)
      if (FUncarried.count(row.Name) && FHung.count(row.Name))
        ADD_FAILURE() << row.Name << "'s tap says no cell's object carries the event, yet its recorder hung on one: "
                         "make it a plain tap";
    for (const TQuietWatch::TRow& row : rows)
      if (FMadeExpected.count(row.Name) && !FMadeHung.count(row.Name))
        ADD_FAILURE() << row.Name << " (\"" << whyOf(row.Name)
                      << "\") hangs its recorder on objects made for a call, yet no cell made one with it hung: "
                         "the row proved nothing";
  }
  // The lines of a cell's report that tell its quiet events and the Owned rows held.
  static std::string Lines(TQuietWatch& watch) {
    std::string lines;
    const auto mark = [&lines](const std::string& text, const std::string& with) {
      std::size_t at = 0;
      while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        lines += with + text.substr(at, end - at) + "\n";
        at = end + 1;
      }
    };
    mark(watch.Raised(), kMark);
    mark(watch.HeldLines(), kHeldMark);
    mark(watch.MadeLines(), kMadeMark);
    mark(watch.ReachedLines(), kReachedMark);
    mark(watch.ExpectedLines(), kExpectedMark);
    mark(watch.HungLines(), kHungMark);
    mark(watch.UncarriedLines(), kUncarriedMark);
    return lines;
  }
  // Whether the run looks into some cells only (TVK_EVENT_CELLS names them).
  static bool CellsFiltered() { return GetEnvironmentVariableA("TVK_EVENT_CELLS", nullptr, 0) > 0; }

private:
  static inline const std::string kMark = "quiet event raised: ";
  static inline const std::string kHeldMark = "owned event held: ";
  static inline const std::string kMadeMark = "recorder hung on a made object: ";
  static inline const std::string kReachedMark = "raised on a made object: ";
  static inline const std::string kExpectedMark = "recorder to hang on made objects: ";
  static inline const std::string kHungMark = "quiet recorder hung: ";
  static inline const std::string kUncarriedMark = "carried by no cell's object: ";
  std::map<std::string, std::pair<int, std::string>> FByEvent;
  std::set<std::string> FHeld, FMadeHung, FReached, FMadeExpected, FHung, FUncarried;
};

}  // namespace testsupport
