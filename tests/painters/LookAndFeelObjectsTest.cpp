// Look-and-feel objects: values inherited along the master chain, what
// listeners hear and when, controllers on the root, streaming of an assigned
// empty skin name, and system colour changes reaching the painters first.
#include "Forms.h"
#include "PaintersTest.h"
#include "Streams.h"
#include "support/FreedObjectWatch.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace tvk;
using painters_test::LookAndFeel;
using painters_test::Rgb;
using painters_test::TDib;

namespace {

// A listener object that records what it hears and may leave mid-walk.
class TRecordingLafListener : public TObject, public IcxLookAndFeelListener {
public:
  // The log is held by reference, so it has to outlive the listener. Several listeners can share
  // one log, and its order is then the order in which they were told.
  TRecordingLafListener(std::vector<std::wstring>& ALog, std::wstring AName) : FLog(ALog), FName(std::move(AName)) {}
  TObject* GetListenerObject() override { return this; }
  // An entry is the name, a space and the changed values as a decimal mask. As the tests read
  // them, Kind counts 1, NativeStyle 2 and SkinName 4, so Kind and SkinName together appear as "L
  // 5".
  void MasterChanged(TcxLookAndFeel* Sender, TcxLookAndFeelValues AChangedValues) override {
    FLog.push_back(FName + L" " + std::to_wstring(AChangedValues));
    // The entry is pushed before leaving, so the log still shows the call during which the
    // listener took itself off. Sender is in the middle of telling its listeners at this point.
    if (LeaveOnChange) Sender->RemoveChangeListener(this);
  }
  void MasterDestroying(TcxLookAndFeel*) override { FLog.push_back(FName + L" destroying"); }
  // A change listener is handed over as a plain TObject, and this is how its listener interface is
  // found. Any other id is passed on to TObject.
  bool GetInterface(const GUID& iid, void** obj) override {
    if (IsEqualGUID(iid, IID_IcxLookAndFeelListener)) {
      *obj = static_cast<IcxLookAndFeelListener*>(this);
      // The cast above matters because the interface is the second base: its address differs from
      // that of the object, and a bare this stored in a void pointer would give the wrong one. No
      // reference is counted.
      return true;
    }
    return TObject::GetInterface(iid, obj);
  }
  // Set to true, it makes the listener remove itself from the sender the first time it hears a
  // change.
  bool LeaveOnChange = false;

private:
  std::vector<std::wstring>& FLog;
  std::wstring FName;
};

// Collects the masks given to one look and feel's OnChanged, one element per call, so a test can
// check both how often it was called and with what.
struct TChangeLog {
  explicit TChangeLog(TcxLookAndFeel& ALaf) {
    // This takes the single OnChanged slot and replaces a handler set earlier. It captures this,
    // so the log must stay at the address where it was constructed.
    ALaf.OnChanged = [this](TcxLookAndFeel*, TcxLookAndFeelValues AValues) { Values.push_back(AValues); };
  }
  std::vector<TcxLookAndFeelValues> Values;
};

using LookAndFeelObjects = LookAndFeel;

TEST_F(LookAndFeelObjects, RootDefaultsAndItsPainter) {
  TcxLookAndFeel* root = GetRootLookAndFeel();
  ASSERT_NE(nullptr, root);
  EXPECT_TRUE(root->IsRootLookAndFeel());
  EXPECT_EQ(nullptr, root->MasterLookAndFeel());
  EXPECT_EQ(lfUltraFlat, root->Kind());
  EXPECT_TRUE(root->NativeStyle());
  // NativeStyle is only a wish: without themes the active style comes from Kind, which is
  // lfUltraFlat here. The expectation asks for the theme state so that it holds on either kind of
  // system.
  EXPECT_EQ(AreThemesAvailable() ? lfsNative : lfsUltraFlat, root->ActiveStyle());
  EXPECT_EQ(root->Painter(), cxLookAndFeelPaintersManager()->GetPainter(root->ActiveStyle()));
  // With the native style off the answer no longer depends on themes, so the style and the
  // painter's name can be checked exactly.
  root->SetNativeStyle(false);
  EXPECT_EQ(lfsUltraFlat, root->ActiveStyle());
  EXPECT_EQ(L"UltraFlat", root->Painter()->LookAndFeelName());
  EXPECT_NE(nullptr, SkinSupportQuery());
}

TEST_F(LookAndFeelObjects, InheritsFromTheRootUnlessAssigned) {
  TcxLookAndFeel* root = GetRootLookAndFeel();
  root->SetKind(lfFlat);
  root->SetSkinName(L"Nothing");
  // No master is named, so the new look and feel follows the root and reads the root's values
  // through it.
  TcxLookAndFeel laf(nullptr);
  EXPECT_EQ(root, laf.MasterLookAndFeel());
  EXPECT_EQ(lfFlat, laf.Kind());
  EXPECT_EQ(L"Nothing", laf.SkinName());
  // Values that are merely inherited do not count as assigned, even though the getters above
  // return them.
  EXPECT_EQ(0u, laf.AssignedValues());

  // Kind becomes an own value here, while NativeStyle and SkinName stay inherited. The two root
  // changes below show both sides of that.
  laf.SetKind(lfOffice11);
  std::vector<std::wstring> log;
  TRecordingLafListener listener(log, L"L");
  laf.AddChangeListener(&listener);
  root->SetKind(lfStandard);
  EXPECT_EQ(lfOffice11, laf.Kind()) << "an assigned value ignores the master";
  EXPECT_TRUE(log.empty()) << "nothing changed here, so nothing is told";
  // NativeStyle is still inherited, so this root change does reach the listener. The mask is 2,
  // NativeStyle alone, with nothing left over from the Kind change that was held back before.
  root->SetNativeStyle(false);
  EXPECT_EQ((std::vector<std::wstring>{L"L 2"}), log);
  // Reset drops the assigned Kind, and the value the root was given in the meantime, lfStandard,
  // shows through.
  laf.Reset();
  EXPECT_EQ(lfStandard, laf.Kind());
  // The listener is declared after the look and feel and so is destroyed before it. It is taken
  // off first, so that no destroyed object stays in the list.
  laf.RemoveChangeListener(&listener);
}

TEST_F(LookAndFeelObjects, MasterChanges) {
  TcxLookAndFeel laf(nullptr);
  TChangeLog changes(laf);
  // A null master means the root. As that is already the master, the call changes nothing and must
  // stay silent.
  laf.SetMasterLookAndFeel(nullptr);
  EXPECT_TRUE(changes.Values.empty()) << "the root already is the master";
  // A look and feel cannot be its own master, since reading an inherited value would then never
  // end. The request leaves it on the root.
  laf.SetMasterLookAndFeel(&laf);
  EXPECT_EQ(GetRootLookAndFeel(), laf.MasterLookAndFeel());

  auto master = std::make_unique<TcxLookAndFeel>(nullptr);
  master->SetKind(lfOffice11);
  master->SetNativeStyle(false);
  // The new master differs from the root in Kind (Office11 against UltraFlat) and in NativeStyle
  // (false against true), but not in the skin name. Both differences arrive in one call, as the
  // mask 1 | 2 = 3.
  laf.SetMasterLookAndFeel(master.get());
  EXPECT_EQ(master.get(), laf.MasterLookAndFeel());
  EXPECT_EQ(lfOffice11, laf.Kind());
  ASSERT_EQ(1u, changes.Values.size());
  EXPECT_EQ(TcxLookAndFeelValues(lfvKind | lfvNativeStyle), changes.Values[0]);
  EXPECT_EQ(L"Office11", laf.Painter()->LookAndFeelName());

  changes.Values.clear();
  master.reset();  // the look and feel falls back to the root and reports what differs
  EXPECT_EQ(GetRootLookAndFeel(), laf.MasterLookAndFeel());
  EXPECT_EQ(lfUltraFlat, laf.Kind());
  ASSERT_EQ(1u, changes.Values.size());
  EXPECT_EQ(TcxLookAndFeelValues(lfvKind | lfvNativeStyle), changes.Values[0]);
  // A look and feel is itself a change listener of its master. The freed master has left the
  // root's list and the follower has joined it again, which makes one.
  EXPECT_EQ(1, GetRootLookAndFeel()->ChangeListenerCount());
}

TEST_F(LookAndFeelObjects, AssignCopiesValuesAndMaster) {
  // The master is declared first and so destroyed last, after the two that follow it.
  TcxLookAndFeel master(nullptr), source(nullptr), target(nullptr);
  master.SetKind(lfFlat);
  source.SetMasterLookAndFeel(&master);
  source.SetNativeStyle(false);
  target.Assign(source);
  EXPECT_EQ(&master, target.MasterLookAndFeel());
  // The Flat kind belongs to the master and is not copied as a value of the target's own. It
  // reaches the target through the copied master link, which is why the next line still sees
  // lfFlat.
  EXPECT_EQ(TcxLookAndFeelValues(lfvNativeStyle), target.AssignedValues());
  EXPECT_EQ(lfFlat, target.Kind());
  EXPECT_FALSE(target.NativeStyle());
}

TEST_F(LookAndFeelObjects, SetStyleTable) {
  struct TRow {
    TcxLookAndFeelStyle Style;
    bool NativeStyle;
    TcxLookAndFeelKind Kind;
  };
  // lfsNative turns the native style on and leaves Kind as it was. The other styles turn it off
  // and set Kind, where lfsSkin, having no kind of its own, gives lfUltraFlat.
  const TRow rows[] = {{lfsNative, true, lfOffice11},     {lfsSkin, false, lfUltraFlat}, {lfsFlat, false, lfFlat},
                       {lfsStandard, false, lfStandard}, {lfsOffice11, false, lfOffice11}};
  for (const TRow& row : rows) {
    TcxLookAndFeel laf(nullptr);
    // Starting from Office11 makes a Kind left alone distinguishable from one that was set: the
    // native row keeps it, while the skin, flat and standard rows replace it.
    laf.SetKind(lfOffice11);
    laf.SetStyle(row.Style);
    EXPECT_EQ(row.NativeStyle, laf.NativeStyle()) << row.Style;
    EXPECT_EQ(row.Kind, laf.Kind()) << row.Style;
  }
}

TEST_F(LookAndFeelObjects, OneCombinedNotificationPerUpdateBracket) {
  TcxLookAndFeel laf(nullptr);
  // Done before the change log and the listener are attached, so it is not recorded. It also lets
  // the painter follow Kind, which the check inside the bracket relies on.
  laf.SetNativeStyle(false);
  TChangeLog changes(laf);
  std::vector<std::wstring> log;
  TRecordingLafListener listener(log, L"L");
  laf.AddChangeListener(&listener);
  laf.BeginUpdate();
  // Brackets nest and are counted. The first EndUpdate below brings the count from 2 to 1 and
  // tells nothing, the second brings it to 0 and tells everything at once.
  laf.BeginUpdate();
  laf.SetKind(lfFlat);
  EXPECT_EQ(L"Flat", laf.Painter()->LookAndFeelName()) << "the painter follows at once";
  laf.SetSkinName(L"Some");
  laf.EndUpdate();
  EXPECT_TRUE(changes.Values.empty());
  laf.EndUpdate();
  // Two setters give one call with the masks combined: Kind 1 and SkinName 4 make 5, for OnChanged
  // and for the listener alike.
  EXPECT_EQ((std::vector<TcxLookAndFeelValues>{lfvKind | lfvSkinName}), changes.Values);
  EXPECT_EQ((std::vector<std::wstring>{L"L 5"}), log);
  laf.EndUpdate();  // unbalanced: nothing more
  EXPECT_EQ(1u, changes.Values.size());
  laf.RemoveChangeListener(&listener);
}

TEST_F(LookAndFeelObjects, AListenerLeavingMidWalkDoesNotMakeItSkipTheNext) {
  TcxLookAndFeel laf(nullptr);
  std::vector<std::wstring> log;
  // A is first in the list and removes itself while being told. In a walk by plain index B would
  // then move from slot 1 to slot 0, the walk would go on at slot 1 with C, and B would never
  // hear.
  TRecordingLafListener a(log, L"A"), b(log, L"B"), c(log, L"C");
  a.LeaveOnChange = true;
  for (TObject* listener : {static_cast<TObject*>(&a), static_cast<TObject*>(&b), static_cast<TObject*>(&c)})
    laf.AddChangeListener(listener);
  laf.AddChangeListener(&b);  // kept once
  laf.AddChangeListener(nullptr);
  TObject plain;
  laf.AddChangeListener(&plain);  // no listener interface: ignored
  // Five further things could have gone wrong by now, but the repeated B, the null and the plain
  // object add nothing, so A, B and C remain.
  EXPECT_EQ(3, laf.ChangeListenerCount());
  // Refresh reports every value as changed whether or not one differs, hence the mask 1 | 2 | 4 =
  // 7.
  laf.Refresh();
  EXPECT_EQ((std::vector<std::wstring>{L"A 7", L"B 7", L"C 7"}), log);
  // A's leaving is permanent and not just for the current walk, so B and C are left.
  EXPECT_EQ(2, laf.ChangeListenerCount());
  laf.RemoveChangeListener(&b);
  laf.RemoveChangeListener(&c);
}

// A change walks the tree depth first: a look and feel below hears it before
// the listeners after it, and each OnChanged comes after its own listeners.
TEST_F(LookAndFeelObjects, AChangeWalksTheTreeDepthFirstEachOnChangedAfterItsListeners) {
  std::vector<std::wstring> log;
  TcxLookAndFeel a(nullptr), b(nullptr), c(nullptr), d(nullptr);
  TRecordingLafListener x(log, L"x"), y(log, L"y");
  // The order of these calls fixes the order of the walk. A's list becomes B, y, D, and B's list
  // becomes C, x.
  b.SetMasterLookAndFeel(&a);
  c.SetMasterLookAndFeel(&b);
  b.AddChangeListener(&x);
  a.AddChangeListener(&y);
  d.SetMasterLookAndFeel(&a);
  d.SetKind(lfFlat);  // assigned: hears nothing of a Kind
  // The handlers are attached after the tree is built, so neither joining a master nor D's own
  // Kind is logged.
  const std::pair<TcxLookAndFeel*, const wchar_t*> named[] = {{&a, L"A"}, {&b, L"B"}, {&c, L"C"}, {&d, L"D"}};
  for (auto [laf, name] : named)
    laf->OnChanged = [&log, name](TcxLookAndFeel*, TcxLookAndFeelValues AValues) {
      log.push_back(std::wstring(name) + L" " + std::to_wstring(AValues));
    };
  // A tells B first, and B goes through its own list before its OnChanged: C, x, then B. Next A
  // tells y, then D, which is silent because its Kind is assigned, and A's own OnChanged comes
  // last.
  a.SetKind(lfOffice11);
  EXPECT_EQ((std::vector<std::wstring>{L"C 1", L"x 1", L"B 1", L"y 1", L"A 1"}), log);
  // Both listeners are destroyed before the look and feels, having been declared later, so they
  // are taken off here.
  b.RemoveChangeListener(&x);
  a.RemoveChangeListener(&y);
}

// A handler that frees a look and feel a walk is inside of: the walk goes no further into it and
// still reaches the look and feels after it. A and S listen to T, B to A; B's OnChanged frees A.
TEST_F(LookAndFeelObjects, ALookAndFeelFreedByAHandlerMidWalkIsLeftAndTheRestStillHear) {
  struct TRow {
    // Names the row in the trace of a failure and has no effect on the walk.
    const char* Walk;
    bool HoldTheSkin;  // A and S assign every value, the skin Office11 among them
    std::vector<std::wstring> Heard;
  };
  // A painter leaving: T hears the root's refresh (A and S assign all, so hear nothing of it), then
  // the holders let the painter go; B hears A's change, and again on falling back to the root.
  for (const TRow& row : {TRow{"a change", false, {L"B", L"S", L"T"}},
                          TRow{"a painter leaving", true, {L"T", L"B", L"B", L"S"}}}) {
    SCOPED_TRACE(row.Walk);
    std::vector<std::wstring> heard;
    // They live on the heap because a handler has to destroy one of them during the walk.
    auto t = std::make_unique<TcxLookAndFeel>(nullptr);
    auto a = std::make_unique<TcxLookAndFeel>(nullptr);
    auto b = std::make_unique<TcxLookAndFeel>(nullptr);
    auto s = std::make_unique<TcxLookAndFeel>(nullptr);
    // A joins T before S does, so T's walk is inside A when B frees it and S is still to come. B
    // hangs below A.
    a->SetMasterLookAndFeel(t.get());
    s->SetMasterLookAndFeel(t.get());
    b->SetMasterLookAndFeel(a.get());
    // Done before any handler is attached, so these settings are not heard. Assigning all three
    // values cuts A and S off from T's changes, leaving the departing skin as their reason to
    // change.
    if (row.HoldTheSkin)
      for (TcxLookAndFeel* holder : {a.get(), s.get()}) {
        holder->SetKind(lfFlat);
        holder->SetNativeStyle(false);
        holder->SetSkinName(L"Office11");
      }
    const std::pair<TcxLookAndFeel*, const wchar_t*> named[] = {{t.get(), L"T"}, {a.get(), L"A"}, {s.get(), L"S"}};
    for (auto [laf, name] : named)
      laf->OnChanged = [&heard, name](TcxLookAndFeel*, TcxLookAndFeelValues) { heard.emplace_back(name); };
    // A is captured by reference to its owning pointer, so the handler frees the very object whose
    // list is being walked.
    b->OnChanged = [&heard, &a](TcxLookAndFeel*, TcxLookAndFeelValues) {
      heard.emplace_back(L"B");
      // In the second row freeing A makes B fall back to the root and hear again, from inside this
      // call. unique_ptr::reset stores null before it deletes, so the inner call finds nothing
      // left to free.
      a.reset();
    };
    if (row.HoldTheSkin)
      ASSERT_TRUE(cxLookAndFeelPaintersManager()->Unregister(L"Office11"));
    else
      t->Refresh();
    // A's own OnChanged must not run after this, which is why no row expects an "A".
    EXPECT_EQ(nullptr, a);
    EXPECT_EQ(row.Heard, heard);
    EXPECT_EQ(t.get(), s->MasterLookAndFeel());
    // S alone is still on T's list: A left it when it was freed, and B never was on it but moved
    // from A to the root.
    EXPECT_EQ(1, t->ChangeListenerCount());
  }
}

// A master going tells each follower while it still follows: one whose
// OnChanged (on falling back to the root) frees another follower leaves that
// one untold, and nothing of it is read. M leads A, B and C; A's handler frees B.
TEST_F(LookAndFeelObjects, AFollowerFreedByAHandlerOfTheMastersGoingIsNotToldOfIt) {
  // Counts accesses to guarded objects after they were freed, which would otherwise often go
  // unnoticed because the old memory tends to look intact.
  testsupport::TFreedObjectWatch watch;
  auto master = std::make_unique<TcxLookAndFeel>(nullptr);
  // Without a value that differs from the root's, the fall back would change nothing and no
  // follower would be told.
  master->SetKind(lfFlat);
  std::vector<std::wstring> heard;
  // Plain pointers, because one follower is deleted by another's handler and the rest by hand at
  // the end.
  TcxLookAndFeel* followers[3] = {};
  for (TcxLookAndFeel*& follower : followers) {
    follower = new testsupport::TGuarded<TcxLookAndFeel>(nullptr);
    follower->SetMasterLookAndFeel(master.get());
  }
  const wchar_t* names[] = {L"A", L"B", L"C"};
  for (int i = 0; i < 3; ++i)
    followers[i]->OnChanged = [&heard, name = names[i]](TcxLookAndFeel*, TcxLookAndFeelValues) {
      heard.emplace_back(name);
    };
  // Replaces the handler the loop gave to A with one that also deletes B, the follower next in
  // line.
  followers[0]->OnChanged = [&](TcxLookAndFeel*, TcxLookAndFeelValues) {
    heard.emplace_back(L"A");
    // The slot is emptied before the delete, so nothing can reach B through the array while it is
    // being destroyed or afterwards.
    delete std::exchange(followers[1], nullptr);
  };
  master.reset();
  EXPECT_EQ(0, watch.Touches()) << "the freed follower was read";
  EXPECT_EQ((std::vector<std::wstring>{L"A", L"C"}), heard);
  // Slot 1 is null by now, so the two survivors are named instead of looping over the array.
  for (TcxLookAndFeel* follower : {followers[0], followers[2]}) {
    EXPECT_EQ(GetRootLookAndFeel()->Kind(), follower->Kind()) << "fell back to the root";
    delete follower;
  }
}

// A follower's OnChanged that raises as its master goes (told from the
// master's destructor): the error goes to the application's handler, the
// other followers are told all the same, and each falls back to the root.
TEST_F(LookAndFeelObjects, AnErrorOfAHandlerOfTheMastersGoingGoesToTheApplication) {
  int errors = 0;
  // Counts what is handed to the application instead of being thrown on to the caller.
  Application().OnException = [&errors](TObject*, const std::exception_ptr&) { ++errors; };
  auto master = std::make_unique<TcxLookAndFeel>(nullptr);
  master->SetKind(lfFlat);
  std::vector<std::unique_ptr<TcxLookAndFeel>> followers;
  int heard = 0;
  for (int i = 0; i < 2; ++i) {
    followers.push_back(std::make_unique<TcxLookAndFeel>(nullptr));
    followers.back()->SetMasterLookAndFeel(master.get());
    followers.back()->OnChanged = [&heard](TcxLookAndFeel*, TcxLookAndFeelValues) {
      ++heard;
      // This is thrown while the master's destructor runs. A destructor does not let exceptions
      // out by default, and one that escaped would end the process, so it has to be caught for
      // each follower.
      throw Exception(L"the program's own error");
    };
  }
  master.reset();
  // The handler refers to a local counter, so it is removed before the test can return.
  Application().OnException = nullptr;
  // Two followers heard and two errors were reported: the first error neither stopped the walk nor
  // hid the second.
  EXPECT_EQ(2, heard);
  EXPECT_EQ(2, errors);
  for (const auto& follower : followers)
    EXPECT_EQ(GetRootLookAndFeel()->Kind(), follower->Kind()) << "fell back to the root";
}

// A handler that raises as an update bracket closes: the values it collected
// are told once and gone, and the next bracket tells only its own.
TEST_F(LookAndFeelObjects, AnUpdateBracketWhoseHandlerRaisesLeavesNoCollectedValues) {
  TcxLookAndFeel laf(nullptr);
  // Set before the handler exists, so it is not among the values told.
  laf.SetNativeStyle(false);
  std::vector<TcxLookAndFeelValues> told;
  bool raise = true;
  laf.OnChanged = [&](TcxLookAndFeel*, TcxLookAndFeelValues AValues) {
    told.push_back(AValues);
    // The mask is recorded before the throw, so the failed call is in the list too. The exchange
    // lets just the first call raise.
    if (std::exchange(raise, false)) throw std::runtime_error("handler");
  };
  // The bracket's close raises: WithinUpdate closes it and hands the raise on.
  EXPECT_THROW(WithinUpdate(laf, [&] { laf.SetKind(lfFlat); }), std::runtime_error);
  // If the raise had left Kind among the collected values, this bracket would tell 1 | 4 = 5
  // instead of 4.
  WithinUpdate(laf, [&] { laf.SetSkinName(L"Some"); });
  EXPECT_EQ((std::vector<TcxLookAndFeelValues>{lfvKind, lfvSkinName}), told);
}

TEST_F(LookAndFeelObjects, UnknownSkinNameFallsBackToTheKindsStyle) {
  TcxLookAndFeel laf(nullptr);
  laf.SetNativeStyle(false);
  laf.SetKind(lfStandard);
  // A name without a registered painter counts as no skin. With the native style off as well, Kind
  // is what remains to choose the painter.
  laf.SetSkinName(L"NoSuchSkin");
  EXPECT_EQ(nullptr, laf.SkinPainter());
  EXPECT_EQ(lfsStandard, laf.ActiveStyle());
  EXPECT_EQ(L"Standard", laf.Painter()->LookAndFeelName());
  // The choice made for a single kind of object has to come to the same painter.
  EXPECT_EQ(L"Standard", laf.GetAvailablePainter(totButton)->LookAndFeelName());
}

TEST_F(LookAndFeelObjects, ControllersEditTheRootAndTheLastOneLeavingResetsIt) {
  TcxLookAndFeel* root = GetRootLookAndFeel();
  auto first = std::make_unique<TcxLookAndFeelController>(nullptr);
  auto second = std::make_unique<TcxLookAndFeelController>(nullptr);
  EXPECT_EQ(2, LookAndFeelControllerCount());
  TcxLookAndFeel other(nullptr);
  // The controller offers itself as a listener here and is refused without an error.
  other.AddChangeListener(first.get());
  EXPECT_EQ(0, other.ChangeListenerCount()) << "only the root takes a controller";

  // The controllers hold no look of their own but write to the root, which is why the second one
  // reads the Kind set through the first.
  first->SetKind(lfOffice11);
  first->SetNativeStyle(false);
  second->SetSkinName(L"Skin");
  EXPECT_EQ(lfOffice11, root->Kind());
  EXPECT_EQ(lfOffice11, second->Kind());
  first.reset();
  EXPECT_EQ(lfOffice11, root->Kind()) << "another controller remains";
  EXPECT_EQ(1, LookAndFeelControllerCount());
  // With the count at 0 the root returns to its defaults, and its values are no longer assigned
  // rather than assigned with the default.
  second.reset();
  EXPECT_EQ(0, LookAndFeelControllerCount());
  EXPECT_EQ(lfUltraFlat, root->Kind());
  EXPECT_TRUE(root->NativeStyle());
  EXPECT_EQ(L"", root->SkinName());
  EXPECT_EQ(0u, root->AssignedValues());
}

TEST_F(LookAndFeelObjects, ControllerFindsItsOwningForm) {
  TForm form(nullptr);
  // The form is given as the owner and the test does not delete the controller itself.
  auto* controller = new TcxLookAndFeelController(&form);
  EXPECT_EQ(&form, controller->GetOwnerForm());
  TcxLookAndFeelController alone(nullptr);
  EXPECT_EQ(nullptr, alone.GetOwnerForm());
}

TEST_F(LookAndFeelObjects, AnAssignedEmptySkinNameSurvivesStreaming) {
  TcxLookAndFeel written(nullptr);
  {
    TMemoryStream stream;
    WriteBinaryProperties(written, stream);
    // Writing leaves the position at the end, so it is set back before the names are read.
    stream.SetPosition(0);
    EXPECT_TRUE(BinaryPropertyNames(stream).empty()) << "nothing assigned, nothing stored";
  }
  // The root's skin name is empty too, so the value does not change. What changes is the mask, and
  // that is what must be stored: a test for a non-empty string would lose it.
  written.SetSkinName(L"");
  EXPECT_EQ(TcxLookAndFeelValues(lfvSkinName), written.AssignedValues());
  TMemoryStream stream;
  WriteBinaryProperties(written, stream);
  stream.SetPosition(0);
  EXPECT_EQ(std::vector<WideString>{L"SkinName"}, BinaryPropertyNames(stream));
  // Listing the names consumed the stream, so it is rewound once more for the actual read.
  stream.SetPosition(0);
  TcxLookAndFeel read(nullptr);
  ReadBinaryProperties(read, stream);
  EXPECT_EQ(TcxLookAndFeelValues(lfvSkinName), read.AssignedValues());
  EXPECT_EQ(L"", read.SkinName());
}

TEST_F(LookAndFeelObjects, AssignedValuesRoundTripByNameAndOnlyThey) {
  struct Case {
    TcxLookAndFeelValues Assigned;
    std::vector<WideString> Names;
  };
  for (const Case& c : {Case{lfvKind, {L"Kind"}}, Case{lfvNativeStyle, {L"NativeStyle"}},
                        Case{lfvSkinName, {L"SkinName"}},
                        Case{cxLookAndFeelAllValues, {L"Kind", L"NativeStyle", L"SkinName"}}}) {
    TcxLookAndFeel written(nullptr);
    // Each value set here differs from the root's default, so one that got lost on the way would
    // show up in the comparisons below.
    if (c.Assigned & lfvKind) written.SetKind(lfOffice11);
    if (c.Assigned & lfvNativeStyle) written.SetNativeStyle(false);
    if (c.Assigned & lfvSkinName) written.SetSkinName(L"Blue");
    TMemoryStream stream;
    WriteProperties(written, stream);
    stream.SetPosition(0);
    EXPECT_EQ(c.Names, BinaryPropertyNames(stream)) << c.Assigned;
    stream.SetPosition(0);
    TcxLookAndFeel read(nullptr);
    ReadProperties(read, stream);
    // The mask shows a value lost as well as one too many. The getters alone could not, because an
    // unassigned value is read from the root on both sides.
    EXPECT_EQ(c.Assigned, read.AssignedValues());
    EXPECT_EQ(written.Kind(), read.Kind()) << c.Assigned;
    EXPECT_EQ(written.NativeStyle(), read.NativeStyle()) << c.Assigned;
    EXPECT_EQ(written.SkinName(), read.SkinName()) << c.Assigned;
  }
}

// A name longer than a read takes back is held to that length as it is set,
// so what is written reads back.
TEST_F(LookAndFeelObjects, ASkinNamePastTheReadersBoundIsHeldToItAndReadsBack) {
  TcxLookAndFeel written(nullptr);
  // One character more than the bound: 0x100001 is 1,048,577, and 0x100000 of them are kept.
  written.SetSkinName(WideString(0x100001, L's'));
  EXPECT_EQ(0x100000u, written.SkinName().size());
  TMemoryStream stream;
  WriteProperties(written, stream);
  stream.SetPosition(0);
  TcxLookAndFeel read(nullptr);
  ReadProperties(read, stream);
  // Comparing the whole strings shows that the cut was made when the name was set, and that the
  // read accepts a name of exactly the longest length.
  EXPECT_EQ(written.SkinName(), read.SkinName());
}

// Keeps the reader a look and feel declares for its skin name.
class TCapturingFiler : public TFiler {
public:
  void DefineBinaryProperty(const WideString& name, TStreamProc readData, TStreamProc, bool, TUnsetProc) override {
    // Other properties, and the writer of this one, are passed over.
    if (name == L"SkinName") Reader = readData;
  }
  TStreamProc Reader;
};

TEST_F(LookAndFeelObjects, ADamagedSkinNameIsRefusedAndChangesNothing) {
  TcxLookAndFeel laf(nullptr);
  TCapturingFiler filer;
  // The look and feel hands its reader to the filer here. Calling that reader directly allows
  // damaged bytes to be fed to it without building a whole property stream.
  laf.DefineProperties(filer);
  ASSERT_TRUE(filer.Reader);
  TMemoryStream stream;
  // The data starts with a four-byte length. This one is far above the 0x100000 characters a name
  // may have, and nothing at all follows it.
  const uint32_t hugeLength = 0xFFFFFFF0u;
  stream.WriteBuffer(&hugeLength, sizeof(hugeLength));
  stream.SetPosition(0);
  EXPECT_THROW(filer.Reader(stream), EReadError);
  TMemoryStream shortStream;
  // Here the length is acceptable by itself, but 8 are announced and just four bytes, two wide
  // characters, follow.
  const uint32_t length = 8;
  shortStream.WriteBuffer(&length, sizeof(length));
  shortStream.WriteBuffer(L"ab", 4);
  shortStream.SetPosition(0);
  EXPECT_THROW(filer.Reader(shortStream), EReadError);
  // Both reads failed before anything was set, so SkinName does not even count as assigned.
  EXPECT_EQ(0u, laf.AssignedValues());
}

TEST_F(LookAndFeelObjects, SystemColourChangeReachesPrimaryNotifiersFirst) {
  std::vector<std::wstring> log;
  TcxSystemPaletteChangedNotifier primary(true), ordinary(false);
  primary.OnSystemPaletteChanged = [&] { log.push_back(L"primary"); };
  // clNone stands for "not measured yet" and is set again just before the message that counts.
  TColor bodyAfterChange = clNone;
  const int element = COLOR_WINDOW;
  const COLORREF oldWindow = GetSysColor(element);
  // The new colour must differ from the current one, or a picture that was never rebuilt would
  // pass. If the window already is RGB(10, 200, 30), the other colour is taken.
  const COLORREF newWindow = oldWindow == RGB(10, 200, 30) ? RGB(40, 100, 60) : RGB(10, 200, 30);
  ordinary.OnSystemPaletteChanged = [&] {
    log.push_back(L"ordinary");
    // Later notifications are logged but do not measure again, so restoring the old colour cannot
    // overwrite the result.
    if (bodyAfterChange != clNone) return;
    // The radio images were already rebuilt with the new window colour.
    TcxRadioButtonImageList* list = GetRadioButtonImageList();
    const SIZE size = list->GetSize();
    TDib dib(size.cx, size.cy);
    // An unchecked button in its normal state shows the plain body in the middle, where the window
    // colour is expected.
    list->Draw(dib.Canvas(), 0, 0, clDefault, lfStandard, cxbsNormal, false, false, false);
    bodyAfterChange = dib.At(size.cx / 2, size.cy / 2);
  };
  TcxLookAndFeel laf(nullptr);
  TChangeLog changes(laf);
  ASSERT_NE(nullptr, GetRadioButtonImageList());
  ASSERT_GE(GetRadioButtonImageList()->PatternCode(GetRadioButtonImageList()->GetSize().cy / 2,
                                                   GetRadioButtonImageList()->GetSize().cx / 2),
            5)
      << "the middle of an unchecked radio button takes the body colour";

  // This changes the real system colour, and Windows broadcasts that to the top-level windows. The
  // waiting messages are handled and the records cleared, so that the next message starts from
  // nothing.
  SetSysColors(1, &element, &newWindow);
  laf_test::PumpWaiting();
  log.clear();
  changes.Values.clear();
  bodyAfterChange = clNone;
  // Sent and not posted, so the notifiers have run by the time the call returns.
  SendMessageW(SystemPaletteListener()->Handle(), WM_SYSCOLORCHANGE, 0, 0);
  // The user's colour is put back before the first assertion that could leave the test early.
  SetSysColors(1, &element, &oldWindow);
  laf_test::PumpWaiting();
  // Restoring the colour may add more entries, so a minimum is asked for and the first two are
  // compared.
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(L"primary", log[0]);
  EXPECT_EQ(L"ordinary", log[1]);
  EXPECT_EQ(TColor(newWindow), bodyAfterChange);
  ASSERT_FALSE(changes.Values.empty());
  // A look and feel passes a system colour change on as a change of NativeStyle, although that
  // value itself is the same as before.
  EXPECT_EQ(TcxLookAndFeelValues(lfvNativeStyle), changes.Values[0]);
}

TEST_F(LookAndFeelObjects, ThePaletteListenerIsSharedAndCounted) {
  // The count depends on what is alive in the process, so the test compares with this starting
  // value instead of a fixed number.
  const int users = SystemPaletteListenerRefCount();
  EXPECT_GE(users, 2) << "the painters' notifier and the root's";
  {
    TcxLookAndFeel laf(nullptr);
    EXPECT_EQ(users + 1, SystemPaletteListenerRefCount());
    // Each user is registered either as a primary or as an ordinary notifier, so the two lists
    // together must match the count.
    EXPECT_EQ(users + 1, SystemPaletteListener()->NotifierCount() + SystemPaletteListener()->PrimaryNotifierCount());
  }
  // The look and feel gave up its share when it was destroyed at the end of the block.
  EXPECT_EQ(users, SystemPaletteListenerRefCount());
  EXPECT_EQ(1, SystemPaletteListener()->PrimaryNotifierCount());
}

}  // namespace
