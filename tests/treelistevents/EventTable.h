#pragma once
// What the tree list's and the inspector's event tables share: the library's
// operations a handler runs (the table's columns), the handler hung on any
// event, which tells the cell under way what the event named, and how a
// cell's handler runs its operation: once, at the event's first firing that
// names no first column, or, for the re-entry column, again and again while
// the event nests less deep than a bound, so that an endless recursion shows
// as a depth past it rather than as a dead stack.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Application.h"
#include "Exception.h"
#include "Controls.h"
#include "Forms.h"
#include "dxGraphicEdit.h"
#include "support/BracketColumn.h"
#include "support/CellRuns.h"
#include "support/DeclaredEvents.h"
#include "support/FolderTests.h"
#include "support/FreedObjectWatch.h"
#include "support/OverrideRows.h"
#include "support/QuietRows.h"
#include "support/RealInput.h"

namespace treelistevents_test {

using testsupport::CheckRaised;
using testsupport::EHandlerRaised;
using testsupport::ListedInsideBrackets;
using testsupport::TBracketEntry;
using testsupport::TChecks;
using testsupport::TErrorCount;

enum class TOp {
  ClearNodes,        // ClearNodes; the inspector's ClearRows
  DeleteFocused,     // the focused node (row) deleted
  DeleteTop,         // the top visible node deleted
  DeleteSelection,   // DeleteSelection
  DeleteEventNode,   // the node the event names deleted
  DestroyColumns,    // DestroyColumns
  DeleteEventColumn, // the column or band the event names (or acts on) deleted
  DeleteEarlier,     // a column or band before it deleted
  HideEditor,
  CancelEditor,
  CloseFree,         // the form closed with caFree
  Release,           // the form's Release
  Reenter,           // the operation the event came from, called again
  Raise,             // the handler raises while the control holds a bracket open
  Count
};

inline const char* NameOf(TOp op) {
  static const char* const names[] = {"ClearNodes",  "the focused deleted", "the top deleted", "DeleteSelection",
                                      "the event's node deleted", "DestroyColumns", "the event's column deleted",
                                      "an earlier column deleted", "HideEditor", "CancelEditor",
                                      "Close with caFree", "Release", "re-entered",
                                      "a raising handler"};
  return names[int(op)];
}

using TOps = unsigned;
constexpr TOps Bit(TOp op) { return 1u << int(op); }
// The raising column runs in a table of its own: only where a bracket is open.
constexpr TOps kAllOps = ((1u << int(TOp::Count)) - 1) & ~Bit(TOp::Raise);

// What one firing of an event named: its node and its column or band (the
// last of each among its arguments), as opaque objects.
struct TNamed {
  tvk::TObject* Node = nullptr;
  tvk::TObject* Column = nullptr;
};

// The cell under way: what its handlers report to.
class TCellBase {
public:
  virtual ~TCellBase() = default;
  // Called by every firing of the row's event.
  void Fire(const TNamed& named) {
    ++Heard;
    ++Depth;
    if (Depth > MaxDepth) MaxDepth = Depth;
    struct TLeave {
      int& Depth;
      ~TLeave() { --Depth; }
    } leave{Depth};
    if (Op == TOp::Reenter) {
      if (Depth < kDepthBound) Act(named);
      return;
    }
    if (Acted || SkipFiring(named)) return;
    Acted = true;
    Act(named);
  }
  static constexpr int kDepthBound = 4;
  TOp Op = TOp::ClearNodes;
  int Heard = 0;
  int Depth = 0;
  int MaxDepth = 0;
  bool Acted = false;

protected:
  // A firing the cell lets pass (one that names the first column, so that an
  // earlier column exists to delete).
  virtual bool SkipFiring(const TNamed& named) = 0;
  virtual void Act(const TNamed& named) = 0;
};

inline TCellBase*& CurrentCell() {
  static TCellBase* cell = nullptr;
  return cell;
}

// The handler of an event of type F: reports each firing to the current cell.
// Node and Column are the classes whose pointers the cell takes as the
// event's node and column (or band); Band a second class of the latter.
template <class F, class Node, class Column, class Band>
struct THandlerOf;
template <class R, class... A, class Node, class Column, class Band>
struct THandlerOf<std::function<R(A...)>, Node, Column, Band> {
  template <class T>
  static constexpr bool kIsNode = std::is_same_v<std::remove_cvref_t<T>, Node*>;
  template <class T>
  static constexpr bool kIsColumn =
      std::is_same_v<std::remove_cvref_t<T>, Column*> || std::is_same_v<std::remove_cvref_t<T>, Band*>;
  static constexpr bool kNamesNode = (kIsNode<A> || ...);
  static constexpr bool kNamesColumn = (kIsColumn<A> || ...);

  template <class T>
  static void Take(TNamed& named, T&& arg) {
    if constexpr (kIsNode<T>) {
      if (arg) named.Node = arg;
    } else if constexpr (kIsColumn<T>) {
      if (arg) named.Column = arg;
    }
  }
  static std::function<R(A...)> Make() {
    return [](A... args) -> R {
      TNamed named;
      (Take(named, args), ...);
      if (TCellBase* cell = CurrentCell()) {
        testsupport::TRaisers::Note(testsupport::TRaisers::SenderOf(args...));
        cell->Fire(named);
      }
      if constexpr (!std::is_void_v<R>) return R();
    };
  }
};

// Cells of faults of the library not mended yet: the run lists them, and runs
// them not (they would end the process, hang it or touch what is freed).
class TOpenCells {
public:
  void Add(TOps ops, const char* why) { FFaults.push_back({ops, why}); }
  TOps Ops() const {
    TOps ops = 0;
    for (const auto& [open, why] : FFaults) ops |= open;
    return ops;
  }
  const char* Why(TOp op) const {
    for (const auto& [open, why] : FFaults)
      if (open & Bit(op)) return why;
    return "";
  }

private:
  std::vector<std::pair<TOps, const char*>> FFaults;
};

// A fault not mended yet: the events it shows in (any class declaring one, or
// "TClass::OnEvent"), the columns it takes and what goes wrong.
struct TOpenFault {
  std::vector<const char*> Events;
  TOps Ops;
  const char* Why;
};

// Marks the cells of Faults open in Rows (each with Class, Event and Open).
template <class TRow, std::size_t N>
void MarkOpenCells(std::vector<TRow>& rows, const TOpenFault (&faults)[N]) {
  for (TRow& row : rows)
    for (const TOpenFault& fault : faults)
      for (const char* event : fault.Events)
        if (row.Event == event || row.Class + "::" + row.Event == event) row.Open.Add(fault.Ops, fault.Why);
}

// Close with caFree and Release: the form's freeing is posted, and comes at
// the next turn of whatever message loop runs.
constexpr TOps kFormOps = Bit(TOp::CloseFree) | Bit(TOp::Release);

// The name a class of the library gives itself.
template <class T>
std::string ClassName() {
  const std::wstring name = T::StaticClassInfo().Name;
  return std::string(name.begin(), name.end());
}

// Whether Node is in the tree of Roots roots (RootAt(i)), each node's
// children being Node->Count() of ChildAt(node, i); walked without recursion.
template <class TNode, class TRootAt, class TChildAt>
bool HoldsNode(const TNode* node, int roots, TRootAt rootAt, TChildAt childAt) {
  if (!node) return true;
  std::vector<TNode*> pending;
  for (int i = 0; i < roots; ++i) pending.push_back(rootAt(i));
  while (!pending.empty()) {
    TNode* n = pending.back();
    pending.pop_back();
    if (n == node) return true;
    for (int i = 0; i < n->Count(); ++i) pending.push_back(childAt(n, i));
  }
  return false;
}

// A quiet row of a table: nothing but the program's own calls raise its
// event (or nothing at all); a recorder on it rides along with every cell.
struct TQuietRow {
  testsupport::TQuietWatch::TRow Row;
  const char* Why;
};

// The quiet rows of a table's Rows (each with Class, Event, Acts, Why, Quiet
// and Tap): those without actions that say their event is quiet.
template <class TRow>
std::vector<TQuietRow> QuietRowsOf(const std::vector<TRow>& rows) {
  std::vector<TQuietRow> quiet;
  for (const TRow& row : rows)
    if (row.Acts.empty() && testsupport::IsQuiet(row.Quiet))
      quiet.push_back({{row.Class + "::" + row.Event, row.Quiet, row.Tap}, row.Why});
  return quiet;
}

// What the rows without actions say that does not hold: each says which kind
// of row it is, and a quiet one taps its event.
template <class TRow>
std::string RowClaimMismatches(const std::vector<TRow>& rows) {
  std::string text;
  for (const TRow& row : rows) {
    if (!row.Acts.empty()) continue;
    if (row.Quiet == testsupport::TQuiet::None) text += row.Class + "::" + row.Event + " has no cells and says not why\n";
    if (testsupport::IsQuiet(row.Quiet) && !row.Tap)
      text += row.Class + "::" + row.Event + " is quiet, but nothing taps its event\n";
  }
  return text;
}

// The classes whose own overrides raise an event (support/OverrideRows.h).
inline const std::vector<testsupport::TEventOverride>& ListedOverrides() {
  static const std::vector<testsupport::TEventOverride> listed = {
#include "EventOverrides.inc"
  };
  return listed;
}

// A table's override rows set against the listing: the cells a row may name
// are the actions of its event's rows, by Name (each with Class, Event and
// Acts), or "" where that row is a quiet one.
template <class TRow, class TName>
void ExpectOverrideRows(const std::vector<testsupport::TOverrideRow>& overrides, const std::vector<TRow>& rows,
                        TName name) {
  std::set<std::string> events;
  std::set<std::pair<std::string, std::string>> cells;
  for (const TRow& row : rows) {
    events.insert(row.Class + "::" + row.Event);
    for (const auto act : row.Acts) cells.insert({row.Class + "::" + row.Event, name(act)});
    if (row.Acts.empty() && testsupport::IsQuiet(row.Quiet)) cells.insert({row.Class + "::" + row.Event, ""});
  }
  testsupport::ExpectOverrideRowsAgree(ListedOverrides(), overrides, events, cells);
}

// The picture editors ask for the picture to give only as their value is
// read: the tree list and the inspector take the editor's picture itself.
inline constexpr const char* kValueRead =
    "asked only as the program reads the picture editor's value; the control takes the editor's picture itself";

// Row, a row without actions, made quiet: a recorder on its event rides along.
template <class TRow>
TRow Quiet(TRow row, testsupport::TQuiet claim, testsupport::TQuietTap tap) {
  row.Quiet = claim;
  row.Tap = tap;
  return row;
}

// Runs Count cells (Run answers a cell's failures), each child process of
// the test program taking them on after one that ends it, the recorders of
// the Quiet rows on what each cell holds; in the test's own process reports
// each failing cell by Name and each quiet event a cell raised, and answers
// how many cells failed (-1 in a child).
template <class TName>
int RunAndReport(const char* file, const std::string& test, int count, const std::function<std::string(int)>& run,
                 TName name, const std::vector<TQuietRow>& quiet = {}) {
  std::vector<testsupport::TQuietWatch::TRow> recorded;
  for (const TQuietRow& row : quiet) recorded.push_back(row.Row);
  const auto outcomes = testsupport::RunCells(testsupport::FolderNameOf(file), test, count, [&](int i) {
    testsupport::TQuietWatch recorders(recorded);
    const std::string failure = run(i);
    return failure + testsupport::TQuietRaises::Lines(recorders);
  });
  if (testsupport::IsCellRunner()) return -1;
  int failed = 0;
  testsupport::TQuietRaises raises;
  for (const testsupport::TCellOutcome& outcome : outcomes) {
    const std::string failure = raises.Take(outcome.Failure, name(outcome.Index));
    if (failure.empty()) continue;
    ++failed;
    ADD_FAILURE() << name(outcome.Index) << ":\n" << failure;
  }
  raises.Report(recorded, [&quiet](const std::string& event) {
    for (const TQuietRow& row : quiet)
      if (row.Row.Name == event) return std::string(row.Why);
    return std::string();
  });
  return failed;
}

// Hangs the recorders of the quiet rows before a cell's action (one of the
// program's, without input, too).
inline void HangQuietRecorders() {
  if (testsupport::TQuietWatch* quiet = testsupport::TQuietWatch::Current()) quiet->HangNow();
}

// A picture editor's toolbar as a row or column lays it out: shown as the
// editor takes the focus, with a custom button.
inline void ToolbarWithCustomButton(tvk::TdxPopupToolBarWindow& bar) {
  bar.SetIsPopupMenu(false);
  bar.SetVisible(true);
  bar.SetButtons(tvk::PopupToolBarButtonBit(tvk::ptbCustom));
  bar.SetCustomButtonCaption(L"Custom");
}

// The user's click on the custom button of Editor's toolbar, when Editor is a
// picture editor whose toolbar shows.
inline void ClickToolbarCustomButton(tvk::TdxInplaceEdit* editor) {
  auto* graphic = dynamic_cast<tvk::TdxInplaceGraphicEdit*>(editor);
  if (!graphic || !graphic->PopupToolBar().Visible()) return;
  const tvk::TSpeedButton& custom = graphic->PopupToolBar().Button(tvk::ptbCustom);
  testsupport::ClickAt(graphic->PopupToolBar().ClientToScreen(
      POINT{custom.Left() + custom.Width() / 2, custom.Top() + custom.Height() / 2}));
}

inline void SettleAndPump() {
  testsupport::Settle();
  tvk::Application().ProcessMessages();
}

// Runs what is posted, where no input is on its way (a cell's set-up and end).
inline void RunPosted() { tvk::Application().ProcessMessages(); }

// A form on guarded pages that tells when it is freed; closed, it frees itself.
class TWatchedForm : public testsupport::TGuarded<tvk::TForm> {
public:
  TWatchedForm(tvk::TComponent* owner, bool* freed)
      : testsupport::TGuarded<tvk::TForm>(owner, tvk::kCreateNew), FFreed(freed) {
    OnClose = [](tvk::TObject*, tvk::TCloseAction& action) { action = tvk::TCloseAction::caFree; };
  }
  ~TWatchedForm() override { *FFreed = true; }

private:
  bool* FFreed;
};

// The form the cells share: shown, and made the active one by the user's
// click, so that keys reach it.
struct TStage {
  std::unique_ptr<tvk::TForm> Form{tvk::CreateComponent<tvk::TForm>(nullptr, tvk::kCreateNew)};
  explicit TStage(SIZE size) {
    Form->SetBounds(60, 60, size.cx, size.cy);
    Form->Show();
    SettleAndPump();
    testsupport::TUserHand hand;
    testsupport::ClickAt(Form->ClientToScreen(POINT{size.cx - 60, size.cy - 40}));
    SettleAndPump();
  }
};

// Where a cell's control sits: on the stage's form, or, for the columns that
// free the form, on one of the cell's own, of the same size.
class TCellForm {
public:
  TCellForm(TStage& stage, TOp op) {
    if (op == TOp::CloseFree || op == TOp::Release) {
      Form = tvk::CreateComponent<TWatchedForm>(nullptr, &FormFreed);
      Form->SetBounds(60, 60, stage.Form->Width(), stage.Form->Height());
      OwnForm = true;
    } else {
      Form = stage.Form.get();
    }
  }
  ~TCellForm() {
    if (OwnForm && !FormFreed) delete Form;
    RunPosted();
  }
  TCellForm(const TCellForm&) = delete;
  TCellForm& operator=(const TCellForm&) = delete;

  tvk::TForm* Form = nullptr;
  bool OwnForm = false;
  bool FormFreed = false;
};

}  // namespace treelistevents_test
