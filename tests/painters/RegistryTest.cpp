// The painter registry after start-up: the five styles in name order, lookups
// by name and style, refused duplicates, the order of what a removal tells,
// and the base painter's answers for every metric and default colour.
#include "PaintersTest.h"
#include "cxControls.h"
#include "support/FreedObjectWatch.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace tvk;
using painters_test::LookAndFeel;
using laf_test::StopSteps;

namespace {

// Records what it is told, with the name the painter still answers.
class TRecordingPainterListener : public IcxLookAndFeelPainterListener {
public:
  // The log is held by reference, so several listeners can write into one vector and the test
  // reads the order between them. The name put in front tells their entries apart.
  TRecordingPainterListener(std::vector<std::wstring>& ALog, std::wstring AName) : FLog(ALog), FName(std::move(AName)) {}
  void PainterRegistered(TcxCustomLookAndFeelPainter* APainter) override {
    // The name is read through the pointer at the moment of the notice, so the entry also shows
    // that the painter can be used by then.
    FLog.push_back(FName + L" registered " + APainter->LookAndFeelName());
  }
  void PainterUnregistering(TcxCustomLookAndFeelPainter* APainter) override {
    // This call needs a living painter, so the removal has to tell its listeners before it frees
    // the object.
    FLog.push_back(FName + L" unregistering " + APainter->LookAndFeelName());
  }

private:
  // A reference, not a copy: the vector has to outlive the listener.
  std::vector<std::wstring>& FLog;
  std::wstring FName;
};

// A painter that says when it is freed.
class TProbePainter : public TcxCustomLookAndFeelPainter {
public:
  // AFreed is a variable of the test and must outlive the painter, because the destructor writes
  // to it.
  TProbePainter(std::wstring AName, bool& AFreed) : FName(std::move(AName)), FFreed(AFreed) {}
  // The flag is set and never cleared here, so a test that reuses one variable for a second
  // painter has to put it back to false first.
  ~TProbePainter() override { FFreed = true; }
  // This is the name the registry sorts and finds by. The style is not overridden, so a probe
  // answers the base painter's lfsStandard.
  WideString LookAndFeelName() override { return FName; }

private:
  std::wstring FName;
  // Bound to the caller's flag, which stays readable after the painter itself is gone.
  bool& FFreed;
};

using PainterRegistry = LookAndFeel;

// The fixture is laf_test::LookAndFeel under an alias, which gives these tests a suite name of
// their own while they share its start-up and shut-down.
TEST_F(PainterRegistry, HoldsTheFiveStylesInNameOrder) {
  TcxLookAndFeelPaintersManager* manager = cxLookAndFeelPaintersManager();
  // An ASSERT rather than an EXPECT, because the loop below would go through a null manager.
  ASSERT_NE(nullptr, manager);
  std::vector<std::wstring> names;
  for (int i = 0; i < manager->Count(); ++i) names.push_back(manager->Items(i)->LookAndFeelName());
  // Comparing whole vectors checks the count, the names and their order at once. The order is that
  // of the names, not of the style values.
  EXPECT_EQ((std::vector<std::wstring>{L"Flat", L"Native", L"Office11", L"Standard", L"UltraFlat"}), names);
}

TEST_F(PainterRegistry, EachStyleHasItsIdentityAndDerivation) {
  // One expected painter: the style to look it up by, the name it answers, its exact class and a
  // class it must descend from.
  struct TRow {
    TcxLookAndFeelStyle Style;
    const wchar_t* Name;
    TClass Class;
    TClass Parent;
  };
  // Three styles derive straight from the base painter. Native builds on Standard and Office11 on
  // UltraFlat, so a change to either of those two parents also reaches the painter derived from
  // it.
  const TRow rows[] = {
      {lfsFlat, L"Flat", &TcxFlatLookAndFeelPainter::StaticClassInfo(), &TcxCustomLookAndFeelPainter::StaticClassInfo()},
      {lfsStandard, L"Standard", &TcxStandardLookAndFeelPainter::StaticClassInfo(),
       &TcxCustomLookAndFeelPainter::StaticClassInfo()},
      {lfsUltraFlat, L"UltraFlat", &TcxUltraFlatLookAndFeelPainter::StaticClassInfo(),
       &TcxCustomLookAndFeelPainter::StaticClassInfo()},
      {lfsNative, L"Native", &TcxWinXPLookAndFeelPainter::StaticClassInfo(),
       &TcxStandardLookAndFeelPainter::StaticClassInfo()},
      {lfsOffice11, L"Office11", &TcxOffice11LookAndFeelPainter::StaticClassInfo(),
       &TcxUltraFlatLookAndFeelPainter::StaticClassInfo()},
  };
  for (const TRow& row : rows) {
    TcxCustomLookAndFeelPainter* painter = cxLookAndFeelPaintersManager()->GetPainter(row.Style);
    // Stops the test at a missing style, since the lines below dereference the painter.
    ASSERT_NE(nullptr, painter) << row.Name;
    EXPECT_EQ(row.Name, painter->LookAndFeelName());
    // ClassType has to be the very class of the row, while the InheritsFrom check that follows
    // accepts an ancestor at any depth.
    EXPECT_EQ(row.Class, painter->ClassType()) << row.Name;
    EXPECT_TRUE(painter->InheritsFrom(row.Parent)) << row.Name;
  }
  EXPECT_TRUE(cxLookAndFeelPaintersManager()->GetPainter(lfsOffice11)->NeedRedrawOnResize());
  EXPECT_FALSE(cxLookAndFeelPaintersManager()->GetPainter(lfsFlat)->NeedRedrawOnResize());
  // The answer for Native depends on the machine: it wants a redraw on resize exactly when themes
  // are available, so it is compared with that query and not with a constant.
  EXPECT_EQ(AreThemesAvailable(), cxLookAndFeelPaintersManager()->GetPainter(lfsNative)->NeedRedrawOnResize());
  // A bare base painter can be made on the stack without being registered. It has an empty name
  // and counts as lfsStandard.
  TcxCustomLookAndFeelPainter base;
  EXPECT_EQ(L"", base.LookAndFeelName());
  EXPECT_EQ(lfsStandard, base.LookAndFeelStyle());
}

TEST_F(PainterRegistry, FindsByNameIgnoringAsciiCaseAndByStyle) {
  TcxLookAndFeelPaintersManager* manager = cxLookAndFeelPaintersManager();
  TcxCustomLookAndFeelPainter* painter = nullptr;
  // The painter comes back through the second argument. ASSERT keeps the next line from using a
  // null pointer when the lookup fails.
  ASSERT_TRUE(manager->GetPainter(L"office11", painter));
  EXPECT_EQ(L"Office11", painter->LookAndFeelName());
  ASSERT_TRUE(manager->GetPainter(L"NATIVE", painter));
  // Lookup by name and lookup by style must lead to the same object, not merely to painters of the
  // same name.
  EXPECT_EQ(manager->GetPainter(lfsNative), painter);
  // Part of a name is no match: "Office" does not find "Office11".
  EXPECT_FALSE(manager->GetPainter(L"Office", painter));
  // The variable still held the Native painter from the lookup before, so null here proves that a
  // failed lookup clears it.
  EXPECT_EQ(nullptr, painter);
  // No painter is registered for lfsSkin after start-up. The form with an output argument answers
  // false and the short form answers null.
  EXPECT_FALSE(manager->GetPainter(lfsSkin, painter));
  EXPECT_EQ(nullptr, manager->GetPainter(lfsSkin));
}

TEST_F(PainterRegistry, RefusesAndFreesADuplicateWithoutTellingAnyone) {
  TcxLookAndFeelPaintersManager* manager = cxLookAndFeelPaintersManager();
  std::vector<std::wstring> log;
  TRecordingPainterListener listener(log, L"L");
  manager->AddListener(&listener);
  int rootChanges = 0;
  // The root look and feel reports changes here. The lambda refers to a local counter, so it has
  // to be taken off before the test returns.
  GetRootLookAndFeel()->OnChanged = [&](TcxLookAndFeel*, TcxLookAndFeelValues) { ++rootChanges; };
  bool freed = false;
  // "flat" collides with "Flat" because names are compared without regard to case. Register takes
  // the painter over even when it refuses it, so the caller must not delete it.
  EXPECT_FALSE(manager->Register(new TProbePainter(L"flat", freed)));
  // The refused painter is already gone when Register returns.
  EXPECT_TRUE(freed);
  EXPECT_EQ(5, manager->Count());
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(0, rootChanges);
  // The handler and the listener both refer to locals of this test, while the root and the manager
  // live on after it, so both are detached here.
  GetRootLookAndFeel()->OnChanged = nullptr;
  manager->RemoveListener(&listener);
}

TEST_F(PainterRegistry, RemovalRefreshesTheRootThenTellsListenersLastFirstWhileThePainterLives) {
  TcxLookAndFeelPaintersManager* manager = cxLookAndFeelPaintersManager();
  std::vector<std::wstring> log;
  TRecordingPainterListener first(log, L"L1"), second(log, L"L2");
  manager->AddListener(&first);
  manager->AddListener(&second);
  // Adding a listener again changes neither the count nor its place. Were it kept twice, L1 would
  // show up twice in the logs below.
  manager->AddListener(&first);  // kept once
  EXPECT_EQ(2, manager->ListenerCount());
  // The root writes into the same log as the listeners, which makes its place among their notices
  // visible.
  GetRootLookAndFeel()->OnChanged = [&](TcxLookAndFeel*, TcxLookAndFeelValues AValues) {
    log.push_back(L"root refreshed " + std::to_wstring(AValues));
  };
  EXPECT_TRUE(manager->Unregister(L"Office11"));
  // The root comes first, so look and feels have moved off the painter before the listeners hear
  // of it. Then L2, added last, is told before L1. Both entries carry the name, so the painter was
  // still alive.
  EXPECT_EQ((std::vector<std::wstring>{L"root refreshed 7", L"L2 unregistering Office11", L"L1 unregistering Office11"}),
            log);
  EXPECT_EQ(4, manager->Count());
  // No other painter answers this style, so the lookup gives null and does not fall back to
  // another one.
  EXPECT_EQ(nullptr, manager->GetPainter(lfsOffice11));
  // Removing an unknown name is no error; it just answers false.
  EXPECT_FALSE(manager->Unregister(L"Office11"));

  // Emptied so that the next comparison sees the notices of the registration alone.
  log.clear();
  bool freed = false;
  EXPECT_TRUE(manager->Register(new TProbePainter(L"Probe", freed)));
  // A registration follows the same order as a removal: the root refresh first, then the listeners
  // from last to first.
  EXPECT_EQ((std::vector<std::wstring>{L"root refreshed 7", L"L2 registered Probe", L"L1 registered Probe"}), log);
  // With Office11 gone the list reads Flat 0, Native 1, Probe 2, Standard 3, UltraFlat 4.
  EXPECT_EQ(L"Probe", manager->Items(2)->LookAndFeelName()) << "sorted between Native and Standard";
  // Removal ignores case too. The notices it causes go into the log as well, but nothing reads
  // them any more.
  EXPECT_TRUE(manager->Unregister(L"PROBE"));
  EXPECT_TRUE(freed);
  GetRootLookAndFeel()->OnChanged = nullptr;
  // One removal is enough for a listener that was added twice, as the count of 0 below confirms.
  manager->RemoveListener(&first);
  manager->RemoveListener(&second);
  EXPECT_EQ(0, manager->ListenerCount());
}

namespace {

// A listener that runs a program's action when told.
class TActingPainterListener : public IcxLookAndFeelPainterListener {
public:
  // May be left empty; the listener then just records.
  std::function<void()> OnTold;
  // Registered holds the painters from registrations, Told those from both kinds of notice. The
  // pointers may outlive their painters, so they may be counted but not followed.
  std::vector<TcxCustomLookAndFeelPainter*> Registered, Told;
  void PainterRegistered(TcxCustomLookAndFeelPainter* APainter) override {
    // Recorded before the action runs, because the action may unregister this very painter, and
    // then APainter is no longer valid when Tell returns.
    Registered.push_back(APainter);
    Tell(APainter);
  }
  void PainterUnregistering(TcxCustomLookAndFeelPainter* APainter) override { Tell(APainter); }

private:
  void Tell(TcxCustomLookAndFeelPainter* APainter) {
    // Also noted before the action, so a notice counts even when the action changes the registry.
    Told.push_back(APainter);
    if (OnTold) OnTold();
  }
};

}  // namespace

TEST_F(PainterRegistry, ListenersChangingTheRegistryWhileToldHearEachNoticeOnceAndNeverOfAFreedPainter) {
  TcxLookAndFeelPaintersManager* manager = cxLookAndFeelPaintersManager();
  bool freed = false;
  // This painter is used up by the removal in the first block.
  ASSERT_TRUE(manager->Register(new TProbePainter(L"Probe", freed)));
  {  // told last to first: the last stops an earlier one listening; the one between is told once
    TActingPainterListener a, b, c;
    // Added as a, b, c and therefore told as c, b, a.
    for (auto* listener : {&a, &b, &c}) manager->AddListener(listener);
    // c is told first and takes a off the list before its turn. The walk over the listeners has to
    // notice that, and must neither skip b nor tell it twice.
    c.OnTold = [&] { manager->RemoveListener(&a); };
    EXPECT_TRUE(manager->Unregister(L"Probe"));
    EXPECT_EQ(0u, a.Told.size());
    EXPECT_EQ(1u, b.Told.size());
    EXPECT_EQ(1u, c.Told.size());
    // a has already been taken off by the action of c.
    for (auto* listener : {&b, &c}) manager->RemoveListener(listener);
  }
  {  // the first told unregisters the new painter: the rest are not handed the freed one
    TActingPainterListener later, remover;
    // Added first and so told last: by its turn the remover has already had the new painter freed.
    manager->AddListener(&later);
    manager->AddListener(&remover);
    // The remover listens to removals as well, so its own call brings it a second notice, in which
    // the action asks for the same removal again. That nested request must not tell the others
    // once more, which the single entry in later.Told checks.
    remover.OnTold = [&] { manager->Unregister(L"Probe"); };
    freed = false;
    // Register still answers true, although the painter has been removed and freed before the call
    // returns. A caller therefore cannot count on the pointer it passed in once listeners have had
    // their say.
    EXPECT_TRUE(manager->Register(new TProbePainter(L"Probe", freed)));
    EXPECT_TRUE(freed);
    EXPECT_EQ(nullptr, manager->GetPainter(L"Probe"));
    // The rest of the registration round is dropped once its painter is gone.
    EXPECT_TRUE(later.Registered.empty()) << "told of a painter already freed";
    EXPECT_EQ(1u, later.Told.size()) << "the removal, while the painter lived";
    manager->RemoveListener(&later);
    manager->RemoveListener(&remover);
  }
  {  // the registered painter offered again stays registered and whole
    // The block before left the flag true, so it is reset before a new painter is tied to it.
    freed = false;
    auto* painter = new TProbePainter(L"Probe", freed);
    ASSERT_TRUE(manager->Register(painter));
    // Refused like any duplicate, but this object is the registered one. Freeing it, as is done
    // with a different painter of the same name, would leave the manager holding a dead pointer.
    EXPECT_FALSE(manager->Register(painter));
    EXPECT_FALSE(freed);
    EXPECT_EQ(painter, manager->GetPainter(L"Probe"));
    // Shows that the entry still works after the refusal: it can be removed, and the removal frees
    // the painter.
    EXPECT_TRUE(manager->Unregister(L"Probe"));
    EXPECT_TRUE(freed);
  }
  // All the probes have gone again and the five painters from start-up remain.
  EXPECT_EQ(5, manager->Count());
}

namespace {

// A control that shows both of its own bars.
class TBarredControl : public TcxControl {
public:
  using TcxControl::TcxControl;

protected:
  // Both bars get the same numbers, because the test works with the horizontal bar, the vertical
  // bar and the size grip of this control.
  void InitScrollBarsParameters() override {
    SetScrollBarInfo(sbHorizontal, 0, 999, 1, 100, 0, true, true);
    SetScrollBarInfo(sbVertical, 0, 999, 1, 100, 0, true, true);
  }
};

}  // namespace

// Removing a painter that look and feels use: a control of its kind (with its
// bars and grip) and a look and feel that assigns every value itself, naming
// the painter as its skin, both fall back to a registered painter and paint.
TEST_F(PainterRegistry, RemovingAPainterInUseLeavesNoLookAndFeelWithIt) {
  TcxLookAndFeelPaintersManager* manager = cxLookAndFeelPaintersManager();
  TcxCustomLookAndFeelPainter* const office11 = manager->GetPainter(lfsOffice11);
  ASSERT_NE(nullptr, office11);
  // The control needs a real parent window. STATIC is a class Windows itself provides, so none has
  // to be registered for the test.
  HWND host = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr, nullptr, nullptr,
                              nullptr);
  auto control = std::make_unique<TBarredControl>(nullptr);
  control->SetBounds(0, 0, 200, 150);
  control->SetParentWindow(host);
  // Native style is switched off so that the kind decides on the painter; the assertions below
  // confirm that it does.
  control->LookAndFeel()->SetNativeStyle(false);
  control->LookAndFeel()->SetKind(lfOffice11);
  control->HandleNeeded();
  control->CheckUpdateScrollBars();
  // These assertions make sure that the control and its bar really use the painter. Without that,
  // the checks after the removal would pass without proving anything.
  ASSERT_TRUE(control->VScrollBar()->Visible());
  ASSERT_EQ(office11, control->LookAndFeelPainter());
  ASSERT_EQ(office11, control->VScrollBar()->GetPainter());

  TcxLookAndFeel skinned(nullptr);
  skinned.SetKind(lfFlat);
  skinned.SetNativeStyle(false);
  skinned.SetSkinName(L"Office11");
  // After the three setters above, every value is assigned by the look and feel itself, so none is
  // left for it to take over from the root when the root is refreshed.
  ASSERT_EQ(cxLookAndFeelAllValues, skinned.AssignedValues());
  ASSERT_EQ(office11, skinned.SkinPainter());
  // The skin wins over the kind: the look and feel is set to lfFlat but draws with Office11.
  ASSERT_EQ(office11, skinned.GetAvailablePainter());

  // From here on office11 is a dangling pointer and must not be used again.
  ASSERT_TRUE(manager->Unregister(L"Office11"));
  // Compares addresses and never follows APainter, so it can be asked about a pointer to a freed
  // painter without touching that memory.
  const auto registered = [manager](TcxCustomLookAndFeelPainter* APainter) {
    for (int i = 0; i < manager->Count(); ++i)
      if (manager->Items(i) == APainter) return true;
    return false;
  };
  // Goes through the control, the three parts it owns and the skinned look and feel, since each
  // holds its own choice of painter.
  for (TcxLookAndFeel* laf : {control->LookAndFeel(), control->HScrollBar()->LookAndFeel(),
                              control->VScrollBar()->LookAndFeel(), control->SizeGrip()->LookAndFeel(), &skinned}) {
    EXPECT_TRUE(registered(laf->Painter())) << "the painter in force";
    EXPECT_TRUE(registered(laf->GetAvailablePainter())) << "the painter drawn with";
    EXPECT_EQ(nullptr, laf->SkinPainter());
  }
  // With the skin gone, the lfFlat set earlier takes effect again.
  EXPECT_EQ(manager->GetPainter(lfsFlat), skinned.GetAvailablePainter()) << "the skin gone, its own kind draws";
  // The control still has the kind lfOffice11, for which no painter is left, so it ends up with
  // Standard.
  EXPECT_EQ(manager->GetPainter(lfsStandard), control->LookAndFeelPainter()) << "a style without a painter";

  for (TWinControl* part : std::initializer_list<TWinControl*>{control->HScrollBar(), control->VScrollBar()}) {
    painters_test::TDib dib(part->Width(), part->Height());
    // WM_PAINT is sent with a device context in WPARAM, so the bar draws into the bitmap and not
    // on the screen. A bitmap that is still all sentinel colour means that nothing was painted.
    part->Perform(WM_PAINT, WPARAM(dib.Bitmap.Canvas().Handle()), 0);
    EXPECT_FALSE(dib.Untouched()) << part->ClassName();
  }
  painters_test::TDib dib(40, 20);
  // The fallback painter is also called directly, as the skinned look and feel belongs to no
  // control that could paint with it.
  skinned.GetAvailablePainter()->DrawButton(dib.Canvas(), RECT{0, 0, 40, 20}, L"", cxbsNormal);
  EXPECT_FALSE(dib.Untouched());
  // The control goes before its host, because DestroyWindow also destroys the child windows.
  control.reset();
  DestroyWindow(host);
}

// OnChanged handlers that raise, first in the removal's refresh and then while
// a look and feel the refresh never reached lets go: every one still lets go
// before the painter is freed, and the first error reaches the caller.
namespace {

class TOffice11ProbePainter : public TProbePainter {
public:
  using TProbePainter::TProbePainter;
  // A plain probe would answer lfsStandard. With this override the painter stands in for the
  // Office11 style, so look and feels of kind lfOffice11 pick it up.
  TcxLookAndFeelStyle LookAndFeelStyle() override { return lfsOffice11; }
};

}  // namespace

TEST_F(PainterRegistry, RemovalWhoseChangeHandlersRaiseLeavesNoLookAndFeelWithTheFreedPainter) {
  TcxLookAndFeelPaintersManager* manager = cxLookAndFeelPaintersManager();
  // Frees the name and the style for the probe; with the original still registered, the probe
  // would be refused as a duplicate.
  ASSERT_TRUE(manager->Unregister(L"Office11"));
  testsupport::TFreedObjectWatch watch;
  bool freed = false;
  auto* painter = new testsupport::TGuarded<TOffice11ProbePainter>(L"Office11", freed);
  ASSERT_TRUE(manager->Register(painter));
  ASSERT_EQ(painter, manager->GetPainter(lfsOffice11));

  // Shared by the copies of the handler below, because the lambda captures it by reference. The
  // calls are thus counted across all three look and feels.
  int calls = 0;
  const auto raiser = [&calls](TcxLookAndFeel*, TcxLookAndFeelValues) {
    // The first two calls raise "handler 1" and "handler 2", and later calls return normally. The
    // number shows which of the errors reached the caller.
    if (++calls <= 2) throw std::runtime_error("handler " + std::to_string(calls));
  };
  TcxLookAndFeel lafs[3] = {TcxLookAndFeel(nullptr), TcxLookAndFeel(nullptr), TcxLookAndFeel(nullptr)};
  for (TcxLookAndFeel& laf : lafs) {
    laf.SetNativeStyle(false);
    laf.SetKind(lfOffice11);
    // The cast gives both sides of the comparison the same pointer type.
    ASSERT_EQ(static_cast<TcxCustomLookAndFeelPainter*>(painter), laf.Painter());
    // Attached after the kind is set, so the changes made during set-up neither raise nor use up
    // one of the two errors.
    laf.OnChanged = raiser;
  }
  try {
    manager->Unregister(L"Office11");
    // Reached when Unregister returns without raising, which would mean that the error had been
    // swallowed.
    ADD_FAILURE() << "the handler's error is lost";
  } catch (const std::runtime_error& error) {
    // The second error must not replace the first one.
    EXPECT_STREQ("handler 1", error.what());
  }
  // The painter is freed although the call ended with an exception, so a caller that catches the
  // error must treat the removal as done.
  EXPECT_TRUE(freed);
  EXPECT_EQ(nullptr, manager->GetPainter(L"Office11"));
  for (TcxLookAndFeel& laf : lafs) {
    // Takes the raising handler off before the look and feel is used further.
    laf.OnChanged = nullptr;
    EXPECT_NE(nullptr, laf.Painter());
    // No painter has the style lfsOffice11 any more, so all three land on Standard, just as the
    // control in the test before. The message gives the index of the look and feel in the array.
    EXPECT_EQ(laf.Painter(), manager->GetPainter(lfsStandard)) << "look and feel " << &laf - lafs;
  }
  // Checked last, so that reads of the freed painter during the loop above would be counted too.
  EXPECT_EQ(0, watch.Touches());
}

TEST_F(PainterRegistry, ShutDownFreesEveryPainterAndStartUpRegistersThemAgain) {
  StopSteps(LookAndFeelSteps());
  // FStarted belongs to the fixture and is kept in step by hand: it is false from the stop until
  // all steps have run again.
  FStarted = false;
  EXPECT_EQ(nullptr, cxLookAndFeelPaintersManager());
  EXPECT_EQ(nullptr, GetRootLookAndFeel());
  // Asking for the image list at this point must give null and not build a new one, which would be
  // left over after the shut-down.
  EXPECT_EQ(nullptr, GetRadioButtonImageList()) << "no cache is made after shut-down";
  EXPECT_EQ(0, SystemPaletteListenerRefCount());
  // The steps run in the order of the list. If one fails, ASSERT leaves the test with FStarted
  // still false.
  for (const TInitStep& step : LookAndFeelSteps()) ASSERT_TRUE(step.Startup());
  FStarted = true;
  EXPECT_EQ(5, cxLookAndFeelPaintersManager()->Count());
  EXPECT_NE(nullptr, GetRootLookAndFeel());
}

// ---- The base painter's plain answers

struct TAnswerRow {
  // The text of the expression, such as "HeaderHeight(13)", shown when its row fails.
  const char* Name;
  // Runs the expression on the painter it is given, so building the table does not call a painter
  // yet.
  std::function<long long(TcxCustomLookAndFeelPainter&)> Answer;
  // Colours, sizes, enumerations and booleans are all widened to long long, so one table can hold
  // them.
  long long Expected;
};

// TVK_ANSWER(HeaderHeight(13), 17) becomes the text "HeaderHeight(13)", a lambda that returns
// P.HeaderHeight(13), and 17. The lambda captures nothing, so an expression cannot use locals of
// the test. Commas are fine within the parentheses of the call, as in RECT{0, 0, 10, 10}, because
// the preprocessor does not split arguments there.
#define TVK_ANSWER(expr, expected) \
  TAnswerRow { #expr, [](TcxCustomLookAndFeelPainter& P) -> long long { return (long long)(P.expr); }, (long long)(expected) }

TEST_F(PainterRegistry, BasePainterAnswersEveryMetricAndDefaultColour) {
  // Rows with MulDiv scale with the screen: MulDiv(16, GetScreenDPI(), 96) is 16 at 96 DPI and 24
  // at 144. Others ask Windows for a metric or its version, so they hold on any machine. The last
  // two rows fix the edge of the hit test: in a box from 0 to 10 the point (9, 9) is inside, while
  // x = 10 is outside.
  const TAnswerRow rows[] = {
      TVK_ANSWER(DefaultContentColor(), clWindow), TVK_ANSWER(DefaultContentEvenColor(), clWindow),
      TVK_ANSWER(DefaultContentOddColor(), clWindow), TVK_ANSWER(DefaultContentTextColor(), clWindowText),
      TVK_ANSWER(DefaultEditorBackgroundColor(true), clDefault), TVK_ANSWER(DefaultEditorTextColor(false), clDefault),
      TVK_ANSWER(DefaultFilterBoxColor(), clBtnShadow), TVK_ANSWER(DefaultFilterBoxTextColor(), clBtnHighlight),
      TVK_ANSWER(DefaultFixedSeparatorColor(), clBtnText), TVK_ANSWER(DefaultFooterColor(), clBtnFace),
      TVK_ANSWER(DefaultGroupByBoxTextColor(), clBtnFace), TVK_ANSWER(DefaultHeaderBackgroundColor(), clBtnShadow),
      TVK_ANSWER(DefaultHyperlinkTextColor(), clBlue), TVK_ANSWER(DefaultRecordSeparatorColor(), clBtnShadow),
      TVK_ANSWER(DefaultVGridBandLineColor(), clBlack), TVK_ANSWER(DefaultVGridCategoryColor(), clBtnFace),
      TVK_ANSWER(DefaultVGridCategoryTextColor(), clDefault), TVK_ANSWER(DefaultVGridHeaderTextColor(), clBtnText),
      TVK_ANSWER(DefaultDateNavigatorContentColor(), clWindow),
      TVK_ANSWER(DefaultDateNavigatorHeaderTextColor(false), clBtnText),
      TVK_ANSWER(DefaultDateNavigatorHeaderTextColor(true), IsWinVistaOrLater ? 0xCC6600 : clHighlightText),
      TVK_ANSWER(DefaultDateNavigatorHolydayTextColor(), clRed),
      TVK_ANSWER(DefaultDateNavigatorTodayFrameColor(), clMaroon), TVK_ANSWER(DefaultSchedulerBorderColor(), 0x9D9DA1),
      TVK_ANSWER(DefaultSchedulerContentColor(3), clDefault), TVK_ANSWER(DefaultSchedulerTimeRulerTextColor(), clBtnText),
      TVK_ANSWER(DefaultSchedulerViewContentColor(), 0xD5FFFF),
      TVK_ANSWER(DefaultSchedulerViewSelectedTextColor(), clHighlightText),
      TVK_ANSWER(DefaultSchedulerYearViewUnusedContentColor(true), clDefault),
      TVK_ANSWER(DefaultRootTabsBackgroundColor(), clBtnFace), TVK_ANSWER(DefaultTimeGridMajorScaleColor(), clWhite),
      TVK_ANSWER(DefaultChartHistogramGridLineColor(), 0xCFCFCF),
      TVK_ANSWER(DefaultChartPieDiagramSeriesSiteCaptionColor(), 0xF0CAA6),
      TVK_ANSWER(DefaultLayoutViewContentTextColor(), clWindowText),
      TVK_ANSWER(DefaultLayoutViewSelectionTextColor(), clDefault),
      TVK_ANSWER(DefaultGridOptionsTreeViewCategoryColor(true), clHighlight),
      TVK_ANSWER(DefaultGridOptionsTreeViewCategoryTextColor(false), clBtnText),
      TVK_ANSWER(BorderSize(), 0), TVK_ANSWER(SeparatorSize(), 0), TVK_ANSWER(ButtonColor(cxbsHot), clBtnFace),
      TVK_ANSWER(ButtonSymbolColor(cxbsDisabled, clRed), clBtnShadow),
      TVK_ANSWER(ButtonSymbolColor(cxbsNormal, clDefault), clBtnText),
      TVK_ANSWER(ButtonSymbolColor(cxbsHot, clRed), clRed), TVK_ANSWER(ButtonSymbolState(cxbsHot), cxbsHot),
      TVK_ANSWER(GroupExpandButtonSize(), 15), TVK_ANSWER(SmallExpandButtonSize(), 9),
      TVK_ANSWER(HeaderBorders(nLeft), cxBordersAll), TVK_ANSWER(HeaderHeight(13), 17),
      TVK_ANSWER(HeaderControlSectionBorderSize(cxbsNormal), 1), TVK_ANSWER(SortingMarkAreaSize().x, 16),
      TVK_ANSWER(GridGroupRowStyleOffice11ContentColor(true), clWindow),
      TVK_ANSWER(PivotGridHeadersAreaTextColor(), clBtnFace), TVK_ANSWER(ChartToolBoxDataLevelInfoBorderSize(), 1),
      TVK_ANSWER(FooterSeparatorColor(), clBtnShadow), TVK_ANSWER(FooterSeparatorSize(), 1),
      TVK_ANSWER(FilterActivateButtonSize().x, 13), TVK_ANSWER(FilterCloseButtonSize().x, 16),
      TVK_ANSWER(FilterCloseButtonSize().y, 14), TVK_ANSWER(FilterDropDownButtonSize().x, 15),
      TVK_ANSWER(FilterSmartTagSize().cx, 10), TVK_ANSWER(GetEditPopupWindowBorderWidth(epbsFrame3D), 4),
      TVK_ANSWER(GetEditPopupWindowBorderWidth(epbsFlat), 2), TVK_ANSWER(GetEditPopupWindowClientEdgeWidth(epbsSingle), 2),
      TVK_ANSWER(GetEditPopupWindowClientEdgeWidth(epbsFlat), 1), TVK_ANSWER(PopupBorderStyle(), pbsUltraFlat),
      TVK_ANSWER(ScreenTipGetFooterLineSize(), 3), TVK_ANSWER(ScrollBarMinimalThumbSize(true), 8),
      TVK_ANSWER(SizeGripSize().cx, GetSystemMetrics(SM_CXVSCROLL)), TVK_ANSWER(SmallCloseButtonSize().cy, 15),
      TVK_ANSWER(SchedulerEventProgressOffsets().right, 2),
      TVK_ANSWER(SchedulerNavigationButtonTextColor(true, cxbsDisabled, clRed), clBtnShadow),
      TVK_ANSWER(GetContainerBorderColor(true), clBtnText), TVK_ANSWER(GetContainerBorderWidth(cbsThick), 2),
      TVK_ANSWER(GetContainerBorderWidth(cbsOffice11), 1), TVK_ANSWER(ClockSize().cx, 130),
      TVK_ANSWER(NavigatorButtonGlyphPadding().top, 4), TVK_ANSWER(NavigatorButtonMinSize().cy, 19),
      TVK_ANSWER(ProgressBarTextColor(), clWindowText), TVK_ANSWER(ProgressBarTextColorEx(true), clDefault),
      TVK_ANSWER(GroupBoxTextColor(false, cxgpTop), clBtnShadow), TVK_ANSWER(PanelTextColor(), clWindowText),
      TVK_ANSWER(CheckBorderSize(), 2), TVK_ANSWER(CheckButtonColor(cxbsDefault), clWindow),
      TVK_ANSWER(CheckButtonColor(cxbsPressed), clBtnFace), TVK_ANSWER(RadioButtonBodyColor(cxbsDisabled), clBtnFace),
      TVK_ANSWER(RadioButtonBodyColor(cxbsHot), clWindow), TVK_ANSWER(LabelLineHeight(), 2),
      TVK_ANSWER(GetSplitterSize(true).cx, 17), TVK_ANSWER(GetSplitterSize(false).cx, 2),
      TVK_ANSWER(GetSplitterInnerColor(true), clWhite), TVK_ANSWER(PrintPreviewPageBordersWidth().right, 4),
      TVK_ANSWER(BreadcrumbEditButtonAreaSeparatorSize(), 2),
      TVK_ANSWER(BreadcrumbEditDropDownButtonWidth(), GetSystemMetrics(SM_CXHSCROLL)),
      TVK_ANSWER(BreadcrumbEditNodeDelimiterSize(), MulDiv(16, GetScreenDPI(), 96)),
      TVK_ANSWER(BreadcrumbEditNodeTextColor(dxbcbsDisabled), clBtnShadow),
      TVK_ANSWER(BreadcrumbEditNodeTextColor(dxbcbsHot), clBtnText), TVK_ANSWER(DropDownListBoxBordersSize(), 3),
      TVK_ANSWER(DropDownListBoxItemTextColor(true), clHighlightText),
      TVK_ANSWER(AlertWindowButtonGlyphSize(awbkClose).cx, 10), TVK_ANSWER(AlertWindowButtonGlyphSize(awbkCustom).cx, 0),
      TVK_ANSWER(AlertWindowContentOffsets().left, 4), TVK_ANSWER(AlertWindowNavigationPanelTextColor(), clBtnText),
      TVK_ANSWER(GetColorGalleryGlyphFrameColor(), 0xE2E4E6), TVK_ANSWER(GetBevelMinimalShapeSize(dxbsBox).cy, 2),
      TVK_ANSWER(DefaultEditorBackgroundColorEx(esckReadOnly), clDefault),
      TVK_ANSWER(DefaultEditorTextColorEx(esckInactive), clDefault),
      TVK_ANSWER(DefaultFooterTextColor(), clBtnText),
      TVK_ANSWER(DefaultGridDetailsSiteColor(), clBtnFace),
      TVK_ANSWER(DefaultGridLineColor(), clBtnShadow),
      TVK_ANSWER(DefaultGroupByBoxColor(), clBtnShadow),
      TVK_ANSWER(DefaultGroupColor(), clBtnFace),
      TVK_ANSWER(DefaultGroupTextColor(), clBtnText),
      TVK_ANSWER(DefaultHeaderBackgroundTextColor(), clBtnFace),
      TVK_ANSWER(DefaultHeaderColor(), clBtnFace),
      TVK_ANSWER(DefaultHeaderTextColor(), clBtnText),
      TVK_ANSWER(DefaultInactiveColor(), clBtnFace),
      TVK_ANSWER(DefaultInactiveTextColor(), clBtnText),
      TVK_ANSWER(DefaultPreviewTextColor(), clBlue),
      TVK_ANSWER(DefaultSizeGripAreaColor(), clBtnFace),
      TVK_ANSWER(DefaultTreeListGridLineColor(), clBtnShadow),
      TVK_ANSWER(DefaultTreeListTreeLineColor(), clBtnShadow),
      TVK_ANSWER(DefaultVGridHeaderColor(), clBtnFace),
      TVK_ANSWER(DefaultVGridLineColor(), clBlack),
      TVK_ANSWER(DefaultDateNavigatorHeaderColor(), clBtnFace),
      TVK_ANSWER(DefaultDateNavigatorInactiveTextColor(), clGrayText),
      TVK_ANSWER(DefaultDateNavigatorSelectionColor(), clHighlight),
      TVK_ANSWER(DefaultDateNavigatorSelectionTextColor(), clHighlightText),
      TVK_ANSWER(DefaultDateNavigatorSeparator1Color(), clBtnShadow),
      TVK_ANSWER(DefaultDateNavigatorSeparator2Color(), clWindow),
      TVK_ANSWER(DefaultDateNavigatorTextColor(), clWindowText),
      TVK_ANSWER(DefaultDateNavigatorTodayTextColor(), clNavy),
      TVK_ANSWER(DefaultSchedulerBackgroundColor(), clWindow),
      TVK_ANSWER(DefaultSchedulerControlColor(), clBtnFace),
      TVK_ANSWER(DefaultSchedulerNavigatorColor(), clBtnFace),
      TVK_ANSWER(DefaultSchedulerTextColor(), clWindowText),
      TVK_ANSWER(DefaultSchedulerTimeRulerColor(), clBtnFace),
      TVK_ANSWER(DefaultSchedulerViewTextColor(), clWindowText),
      TVK_ANSWER(DefaultSelectionColor(), clHighlight),
      TVK_ANSWER(DefaultSelectionTextColor(), clHighlightText),
      TVK_ANSWER(DefaultSeparatorColor(), clBtnFace),
      TVK_ANSWER(DefaultTabColor(), clBtnFace),
      TVK_ANSWER(DefaultTabTextColor(), clBtnText),
      TVK_ANSWER(DefaultTabsBackgroundColor(), clWindow),
      TVK_ANSWER(DefaultTimeGridMajorScaleTextColor(), clBlack),
      TVK_ANSWER(DefaultTimeGridMinorScaleColor(), clBtnFace),
      TVK_ANSWER(DefaultTimeGridMinorScaleTextColor(), clBtnText),
      TVK_ANSWER(DefaultTimeGridSelectionBarColor(), clWhite),
      TVK_ANSWER(DefaultChartDiagramValueBorderColor(), clBlack),
      TVK_ANSWER(DefaultChartDiagramValueCaptionTextColor(), clBlack),
      TVK_ANSWER(DefaultChartHistogramAxisColor(), clBlack),
      TVK_ANSWER(DefaultChartHistogramPlotColor(), clWhite),
      TVK_ANSWER(DefaultChartPieDiagramSeriesSiteBorderColor(), clBtnShadow),
      TVK_ANSWER(DefaultChartPieDiagramSeriesSiteCaptionTextColor(), clNavy),
      TVK_ANSWER(DefaultChartToolBoxDataLevelInfoBorderColor(), clBtnShadow),
      TVK_ANSWER(DefaultChartToolBoxItemSeparatorColor(), clBtnShadow),
      TVK_ANSWER(DefaultLayoutViewContentColor(), clWindow),
      TVK_ANSWER(DefaultGridOptionsTreeViewCategoryColor(false), clBtnShadow),
      TVK_ANSWER(DefaultGridOptionsTreeViewCategoryTextColor(true), clHighlightText),
      TVK_ANSWER(ButtonBorderSize(cxbsPressed), 0),
      TVK_ANSWER(ButtonTextOffset(), 0),
      TVK_ANSWER(ButtonTextShift(), 0),
      TVK_ANSWER(ExpandButtonSize(), 0),
      TVK_ANSWER(DrawExpandButtonFirst(), true),
      TVK_ANSWER(IsButtonHotTrack(), false),
      TVK_ANSWER(HeaderBorderSize(), 0),
      TVK_ANSWER(HeaderDrawCellsFirst(), true),
      TVK_ANSWER(IsHeaderHotTrack(), false),
      TVK_ANSWER(SortingMarkSize().x, 0),
      TVK_ANSWER(SummarySortingMarkSize().y, 0),
      TVK_ANSWER(GridBordersOverlapSize(), 0),
      TVK_ANSWER(GridDrawHeaderCellsFirst(), true),
      TVK_ANSWER(PivotGridHeadersAreaColor(), clBtnShadow),
      TVK_ANSWER(LayoutViewGetPadding(leItem).right, 0),
      TVK_ANSWER(LayoutViewRecordCaptionTailSize(cxgpTop), 0),
      TVK_ANSWER(FooterBorders(), cxBordersAll),
      TVK_ANSWER(FooterBorderSize(), 0),
      TVK_ANSWER(FooterCellBorderSize(), 0),
      TVK_ANSWER(FooterCellOffset(), 0),
      TVK_ANSWER(FooterDrawCellsFirst(), true),
      TVK_ANSWER(GetHintBorderColor(), clDefault),
      TVK_ANSWER(ScreenTipGetDescriptionTextColor(), clDefault),
      TVK_ANSWER(ScreenTipGetTitleTextColor(), clDefault),
      TVK_ANSWER(IsDrawTabImplemented(true), false),
      TVK_ANSWER(IsTabHotTrack(false), false),
      TVK_ANSWER(TabBorderSize(true), 0),
      TVK_ANSWER(IndicatorDrawItemsFirst(), true),
      TVK_ANSWER(EditButtonTextOffset(), 0),
      TVK_ANSWER(EditButtonSize().cx, 0),
      TVK_ANSWER(EditButtonTextColor(), clDefault),
      TVK_ANSWER(GetContainerBorderWidth(cbsNone), 0),
      TVK_ANSWER(GetContainerBorderWidth(cbsSingle), 1),
      TVK_ANSWER(GetContainerBorderWidth(cbsFlat), 2),
      TVK_ANSWER(GetContainerBorderWidth(cbs3D), 2),
      TVK_ANSWER(GetContainerBorderWidth(cbsUltraFlat), 1),
      TVK_ANSWER(NavigatorBorderOverlap(), false),
      TVK_ANSWER(NavigatorBorderSize(), 0),
      TVK_ANSWER(NavigatorButtonGlyphSize().cy, 11),
      TVK_ANSWER(NavigatorButtonPressedGlyphOffset().x, 1),
      TVK_ANSWER(NavigatorButtonMinSize().cx, 17),
      TVK_ANSWER(ProgressBarBorderSize(true).left, 0),
      TVK_ANSWER(ProgressBarTextColorEx(false), clWindowText),
      TVK_ANSWER(GroupBoxBorderSize(true, cxgpTop).top, 0),
      TVK_ANSWER(GroupBoxCaptionTailSize(cxgpLeft), 0),
      TVK_ANSWER(GroupBoxTextColor(true, cxgpTop), clWindowText),
      TVK_ANSWER(IsGroupBoxTransparent(true, cxgpTop), false),
      TVK_ANSWER(PanelBorderSize().bottom, 0),
      TVK_ANSWER(TrackBarThumbSize(true).cx, 0),
      TVK_ANSWER(TrackBarTicksColor(true), clDefault),
      TVK_ANSWER(TrackBarTrackSize(), 0),
      TVK_ANSWER(GetSplitterOuterColor(false), clBtnShadow),
      TVK_ANSWER(GetSplitterSize(false).cy, 17),
      TVK_ANSWER(LayoutControlEmptyAreaColor(), clBtnFace),
      TVK_ANSWER(PrintPreviewPageBordersWidth().left, 2),
      TVK_ANSWER(GetCustomizationFormListBackgroundColor(), clBtnFace),
      TVK_ANSWER(BreadcrumbEditBackgroundColor(dxbcsHot), clBtnFace),
      TVK_ANSWER(BreadcrumbEditBordersSize().top, 1),
      TVK_ANSWER(BreadcrumbEditIsFadingSupports(), false),
      TVK_ANSWER(BreadcrumbEditProgressChunkOverlaySize().cx, 0),
      TVK_ANSWER(BreadcrumbEditProgressChunkPadding().right, 1),
      TVK_ANSWER(BreadcrumbEditButtonContentOffsets(true, false).left, MulDiv(3, GetScreenDPI(), 96)),
      TVK_ANSWER(BreadcrumbEditNodeTextOffsets().top, MulDiv(4, GetScreenDPI(), 96)),
      TVK_ANSWER(DropDownListBoxSeparatorSize(), MulDiv(8, GetScreenDPI(), 96)),
      TVK_ANSWER(DropDownListBoxItemImageOffsets().left, MulDiv(5, GetScreenDPI(), 96)),
      TVK_ANSWER(DropDownListBoxItemTextOffsets().top, MulDiv(2, GetScreenDPI(), 96)),
      TVK_ANSWER(DropDownListBoxItemTextColor(false), kSystemColor | COLOR_MENUTEXT),
      TVK_ANSWER(AlertWindowButtonContentOffsets(awbkPin).bottom, 3),
      TVK_ANSWER(AlertWindowCornerRadius(), 0),
      TVK_ANSWER(AlertWindowTextColor(), clBtnText),
      TVK_ANSWER(GetGalleryItemImageFrameColor(), clBtnShadow),
      TVK_ANSWER(ChartToolBoxDataLevelInfoBorderSize(), 1),
      TVK_ANSWER(IsInternalPainter(), false),
      TVK_ANSWER(NeedRedrawOnResize(), false),
      TVK_ANSWER(GetPainterData(nullptr), false),
      TVK_ANSWER(GetPainterDetails(nullptr), false),
      TVK_ANSWER(IsPointOverGroupExpandButton(RECT{0, 0, 10, 10}, POINT{9, 9}), true),
      TVK_ANSWER(IsPointOverGroupExpandButton(RECT{0, 0, 10, 10}, POINT{10, 5}), false),
  };
  // A painter of the base class itself, so no derived style can change an answer.
  TcxCustomLookAndFeelPainter painter;
  // EXPECT lets the loop go on after a mismatch, so one run lists all the rows that differ.
  for (const TAnswerRow& row : rows) EXPECT_EQ(row.Expected, row.Answer(painter)) << row.Name;
}

}  // namespace

// A program that unregisters every painter: the last one stays (no control is
// left without one), and a shown scroll bar repaints with it.
TEST_F(PainterRegistry, TheLastPainterStaysAndAShownScrollBarPaintsWithIt) {
  TcxLookAndFeelPaintersManager* manager = cxLookAndFeelPaintersManager();
  HWND host = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 100, nullptr, nullptr, nullptr,
                              nullptr);
  // The bar is left with its default look and feel, so it has to follow whichever painter remains.
  auto bar = std::make_unique<TcxScrollBar>(nullptr);
  bar->SetBounds(0, 0, 200, 20);
  bar->SetParentWindow(host);
  bar->HandleNeeded();
  // The names are copied first, because each removal shortens the list and shifts the indexes.
  std::vector<std::wstring> names;
  for (int i = 0; i < manager->Count(); ++i) names.push_back(manager->Items(i)->LookAndFeelName());
  int removed = 0;
  // Unregister answers a bool, which adds 1 for a removal and 0 for a refusal.
  for (const std::wstring& name : names) removed += manager->Unregister(name);
  // With the five painters from start-up this is 4: the call for the last name is refused.
  EXPECT_EQ(int(names.size()) - 1, removed);
  ASSERT_EQ(1, manager->Count());
  // The survivor is whichever painter is tried last, here the last in name order, and not a
  // particular default style.
  EXPECT_EQ(names.back(), std::wstring(manager->Items(0)->LookAndFeelName()));
  // The look and feel must have moved to the survivor as the others went, without any call on the
  // bar itself.
  EXPECT_EQ(manager->Items(0), bar->LookAndFeel()->GetAvailablePainter());
  painters_test::TDib dib(bar->Width(), bar->Height());
  // Paints into the bitmap, so the check below shows that the bar still draws with the one painter
  // left.
  bar->Perform(WM_PAINT, WPARAM(dib.Bitmap.Canvas().Handle()), 0);
  EXPECT_FALSE(dib.Untouched());
  bar.reset();
  DestroyWindow(host);
}
